/*
 * Works out the air flow a duct route can carry from its cross-section and stores it in the route
 * with the matching friction loss and velocity. CalcDuctAirflow picks the method from drawing
 * settings: either a fixed design velocity, or a fixed friction loss per metre, for which
 * SizeDuctAirflowEqualFriction iterates to the velocity. Both end in WriteAirflow, which derives
 * the stored loss and velocity from the rounded flow.
 */
#include "solids/routes/route_airflow.h"

#include <cmath>

#include "handover/material_classes.h"
#include "parts/duct_flow.h"
#include "parts/geometry_helpers.h"
#include "parts/table_files.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/store.h"

namespace {

constexpr int kAnyDuctClass = 0xff00;
constexpr int kRectDuctClass = 0xf00;

constexpr double kPascalPerMmWater = 9.80665;
constexpr double kDefaultFrictionLoss = 0.1;  // mm water per metre
constexpr double kDefaultDesignVelocity = 10.0;
constexpr double kDefaultRoughness = 0.00015;
constexpr double kStartVelocity = 6.0;
constexpr double kAirViscosity = 1.503e-05;  // kinematic, m2/s
constexpr double kTwiceGravity = 19.6;
constexpr double kAirDensity = 1.2;
constexpr double kVelocityTolerance = 0.0001;

double DefineSymbolOr(const char* name, double fallback) {
  double value = fallback;
  if (GetDefineSymbol(name, &value) != 0) return fallback;
  return value;
}

// Q with its loss and velocity, written as the route's airflow record.
int WriteAirflow(Index* route, double a, double b, double q, double aspect) {
  DfuuryouRecord record{};
  record.no = 0;
  record.fuuryou = q;
  record.asupekuto = aspect;
  // A failed loss calculation returns before the write, so the route keeps its former airflow
  // record.
  if (const int st = CalcDuctFrictionLoss(a, b, q, &record.seiathu, &record.fuusoku); st != 0) return st;
  return static_cast<int>(SetSubrecords(route, kKindDfuuryou, {&record}));
}

double WholeFlow(double q) {
  // The unrounded flow is preset, so it is what comes back if rounding sets nothing.
  double whole = q;
  RoundToDecimals(q, 0, 1, &whole);
  return whole;
}

}  // namespace

int CalcDuctAirflow(Index* route) {
  JktypeRecord jk{};
  if (const DbStatus st = GetSubrecord(route, kKindJktype, 1, &jk); st != kDbOk) return static_cast<int>(st);
  const int materialClass = CheckMaterial(jk.dat[jktype_field::kMaterial], 3);
  // Routes that are not ducts, or that have no size record, count as success and are left
  // unchanged.
  if ((materialClass & kAnyDuctClass) == 0) return 0;
  KsizehiRecord size{};
  if (GetSubrecord(route, kKindKsizehi, 1, &size) != kDbOk) return 0;
  const double a = size.ksize[0];
  double b = size.ksize[1];

  double basis = 0.0;
  // A missing setting and the value 0 both choose the equal friction method.
  if (GetDefineSymbol("DCkijun", &basis) != 0 || basis == 0.0) {
    double loss = kDefaultFrictionLoss;
    double pascals = 0.0;
    // The setting is in pascals per metre: 0.980665 / 9.80665 gives 0.1 mm water, the same as the
    // default.
    if (GetDefineSymbol("DCseiatu", &pascals) == 0) loss = pascals / kPascalPerMmWater;
    return SizeDuctAirflowEqualFriction(route, loss);
  }

  const double velocity = DefineSymbolOr("DCfuusoku", kDefaultDesignVelocity);
  double diameter = a;
  double aspect = 1.0;
  if ((materialClass & kRectDuctClass) != 0) {
    if (const int st = CalcEquivalentDiameter(a, b, &diameter); st != 0) return st;
    aspect = b != 0.0 ? a / b : 1.0;
  } else {
    b = 0.0;
  }
  const double metres = diameter / 1000.0;
  // The factor 900 is 3600 seconds per hour times the quarter from the circle's area. At 10 m/s a
  // 200 mm round duct gives 10 * pi * 0.04 * 900, about 1131 cubic metres per hour. A rectangular
  // duct counts as the circle of its equivalent diameter.
  const double q = WholeFlow(velocity * kPi * metres * metres * 900.0);
  return WriteAirflow(route, a, b, q, aspect);
}

int SizeDuctAirflowEqualFriction(Index* route, double loss) {
  const double roughness = DefineSymbolOr("Pzsodo", kDefaultRoughness);
  if (loss == 0.0) return kAirflowNoFrictionLoss;
  KsizehiRecord size{};
  if (const DbStatus st = GetSubrecord(route, kKindKsizehi, 1, &size); st != kDbOk) return static_cast<int>(st);
  JktypeRecord jk{};
  if (const DbStatus st = GetSubrecord(route, kKindJktype, 1, &jk); st != kDbOk) return static_cast<int>(st);
  const bool rectangular = (CheckMaterial(jk.dat[jktype_field::kMaterial], 3) & kRectDuctClass) != 0;
  const double a = size.ksize[0];
  const double b = rectangular ? size.ksize[1] : 0.0;

  double diameter = a / 1000.0;
  if (rectangular) {
    double de = 0.0;
    if (CalcEquivalentDiameter(a, b, &de) != 0) return kAirflowBadDiameter;
    diameter = de / 1000.0;
  }
  // NaN is refused too: it would never settle.
  if (!(diameter > 0.0)) return kAirflowBadDiameter;

  double velocity = kStartVelocity;
  bool settled = false;
  // The friction factor depends on the velocity sought, so the two are computed in turn until the
  // velocity changes by no more than 0.0001; the step limit guarantees an end.
  for (int step = 0; step < kAirflowMaxIterations && !settled; ++step) {
    const double reynolds = velocity * diameter / kAirViscosity;
    if (reynolds == 0.0) return kAirflowZeroReynolds;
    double lambda = 0.0;
    if (const int st = CalcFrictionFactor(diameter, reynolds, roughness, &lambda); st != 0) return st;
    if (velocity == 0.0) return kAirflowZeroVelocity;
    // This is the Darcy friction formula solved for velocity. With a diameter of 0.2 m, a loss of
    // 0.1 and lambda 0.02 it gives the square root of 16.33, about 4.04 m/s.
    const double next = std::sqrt(kTwiceGravity * diameter * loss / kAirDensity / lambda);
    if (std::fabs(next - velocity) <= kVelocityTolerance) {
      settled = true;
    } else {
      velocity = next;
    }
  }
  // A velocity that has not settled is not used, and the route's record stays as it was.
  if (!settled) return kAirflowNoConvergence;

  const double q = WholeFlow(velocity * diameter * diameter * kPi * 0.25 * 3600.0);
  const double aspect = rectangular && b != 0.0 ? a / b : 1.0;
  return WriteAirflow(route, a, b, q, aspect);
}
