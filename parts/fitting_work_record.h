#pragma once
// The work record of one duct fitting being built and the record of one
// route connected to it: plain data, filled and used by the fitting
// builders (solids/common/fitting_record.h has the routines that load,
// check and measure them), read by the part look-ups that classify a
// fitting's routes and load one route.
//
// Route orientation inside a work record: the main route (`routes[0]`)
// starts at the fitting, every other route ends at it.
#include <cstdint>

#include "geometry/vector.h"

// ---- Sizes ----------------------------------------------------------------------------------------

inline constexpr int kFittingRouteSlots = 4;     // routes[0..3]
inline constexpr int kFittingParamCount = 20;    // param[0..19]
inline constexpr int kFittingPartTextSize = 51;  // partText, NUL included
inline constexpr int kFittingTailCount = 4;      // tail[0..3]
inline constexpr int kRouteZflagCount = 10;      // zflag[0..9]
inline constexpr int kPortEntityViews = 6;       // portEntityIds[0..5], one per view

// Route slots.
inline constexpr int kMainRouteSlot = 0;          // starts at the fitting
inline constexpr int kStraightRouteSlot = 1;      // continues the main route in line
inline constexpr int kBranchRouteSlot = 2;        // first branch (or the only other route)
inline constexpr int kSecondBranchRouteSlot = 3;  // second branch

// ---- Records --------------------------------------------------------------------------------------

// A cross line of a duct end chosen as width or height line: its two ends
// and unit(start - end).
struct RouteCrossLine {
  Point3d start;
  Point3d end;
  Point3d direction;
};

// One route connected to a fitting; all zero when the slot is empty. Lines
// are [0] start, [1] end.
struct RouteRecord {
  uint64_t routeId;                          // route entity (class 91); 0 = empty slot
  int32_t material;                          // fourth int of `jktype`
  int32_t zflag[kRouteZflagCount];           // first `zflag`, indexed by zflag_field
  double size1;                              // width, or diameter of a round route
  double size2;                              // height; size1 for round materials
  double airflow;                            // first real of `dfuuryou`; 0 when absent
  Point3d centreLine[2];                     // first `pline`, oriented by CollectFittingRoutes
  Point3d line2[2];                          // second `pline` (duct axis), duct materials only
  Point3d sizeLineA[2];                      // third `pline` (a cross line), duct materials only
  Point3d sizeLineB[2];                      // fourth `pline` (the other cross line), duct materials only
  Point3d direction;                         // unit(centreLine start - end)
  double portWidth;                          // |widthLine|, rounded to a whole number
  double portHeight;                         // |heightLine|, rounded to a whole number
  RouteCrossLine widthLine;                  // cross line most nearly in the fitting plane
  RouteCrossLine heightLine;                 // the other cross line
  Point3d refAxis;                           // main route's cross axis chosen for this route
  Point3d ownAxis;                           // this route's own width axis
  uint64_t portEntityIds[kPortEntityViews];  // entities made at this port, per view
};

// The work record of one fitting: zero-filled, loaded from the `duct`
// subrecord, completed by the route routines, amended by the builder and
// written back afterwards. What each of `param` means depends on the duct
// kind; each builder's header names the ones of its kinds (hopper_param,
// s_duct_param, ...).
struct FittingWorkRecord {
  int32_t ductType;                        // duct type code
  double param[kFittingParamCount];        // the `duct` reals; builders may change them
  char partText[kFittingPartTextSize];     // text of the `duct` subrecord (read only)
  uint64_t mainEntityId;                   // main solid entity the builder made
  RouteRecord routes[kFittingRouteSlots];  // main, straight-on, branch, second branch
  uint64_t tail[kFittingTailCount];        // last 32 bytes of `duct`, carried through
};
