#pragma once
// Design airflow of a duct route, kept in the route's `dfuuryou` (47)
// record: the airflow Q (whole m3/h), the friction loss per metre
// (mm water per metre) and the velocity (m/s) for Q, and the aspect ratio.
//
// Q comes from the duct's size (`ksizehi`, mm) by one of two methods, chosen
// by the define symbol "DCkijun" (0 when missing):
// - 0, equal friction: the velocity at which the friction loss per metre
//   equals "DCseiatu" (Pa/m, divided by 9.80665; 0.1 mm water per metre
//   when missing), found by fixed-point iteration from 6 m/s;
// - anything else, design velocity: Q = "DCfuusoku" (10 when missing) x the
//   duct's cross-section of its (equivalent) diameter.
// The wall roughness is "Pzsodo" (0.00015 m when missing). On any failure
// the route's record is left as it was. UI thread only.
#include <cstdint>

struct Index;

// Statuses of the sizing (the formulas' own statuses of parts/duct_flow.h,
// 5502, 5506 and 951202, pass through).
inline constexpr int kAirflowNoFrictionLoss = 5120;   // a design friction loss of 0
inline constexpr int kAirflowBadDiameter = 1;         // equal friction: diameter not positive
inline constexpr int kAirflowZeroReynolds = 251202;   // the iteration met a Reynolds number of 0
inline constexpr int kAirflowZeroVelocity = 251203;   // the iteration met a velocity of 0
inline constexpr int kAirflowNoConvergence = 251204;  // no settled velocity within the step limit

// The steps the equal-friction iteration may take before it gives up with
// kAirflowNoConvergence. The iteration settles within a few dozen steps for
// every real duct; the limit only keeps a damaged size from looping for ever.
inline constexpr int kAirflowMaxIterations = 10000;

// Recomputes the route's airflow record from its size. 0 without writing
// for a route that is not a duct (no duct class in CheckMaterial mode 3)
// or has no `ksizehi`; the store status of a missing `jktype`; else the
// status of the sizing (written only on 0).
int CalcDuctAirflow(Index* route);

// Equal-friction sizing for the design friction loss `loss` (mm water per
// metre): writes the airflow record. 5120 for a loss of 0; 1 when the
// duct's (equivalent) diameter is not positive or cannot be computed;
// 251202, 251203, 251204 from the iteration; the formula and store
// statuses otherwise.
int SizeDuctAirflowEqualFriction(Index* route, double loss);
