#pragma once
// Branch take-offs on a straight rectangular duct run (duct kind 2).
//
// The run itself is built by the route builders; each branch that leaves
// its side gets a take-off piece from the builder of the fitting's sub
// type (BuildDuctKind2Sub514/515/516, solids/fittings/duct_fitting_builders.h):
// a flange on the run's side, a collar from the run to the branch duct
// (a box, or a rectangle-to-circle transition for a round branch leaving
// square to the run's side), for 514 a straight extension, for 516 a second
// flange at the branch end, and a port line at the branch end. The sub
// types 513, 517 and 518 are collars that the 2D drawing conversion builds
// itself; any other sub type gets no solids.
//
// Work record parameters of the take-offs (the rest are not read):
//   param[0]  collar length along the branch; not above 0: the solids are
//             made and dropped, only the port lines remain
//   param[1]  (514, 516) how far the footprint's far edge reaches along the
//             run beyond the collar
//   param[2]  (514) length of the straight extension
//
// The out chain holds, from its head: the duct entity (when param[0] > 0),
// then the port lines, the last branch's first. UI thread only.
#include <cstdint>

#include "geometry/vector.h"

struct FittingWorkRecord;

namespace takeoff_param {
inline constexpr int kCollarLength = 0;
inline constexpr int kFootprintReach = 1;
inline constexpr int kExtensionLength = 2;
}  // namespace takeoff_param

// The run (main or straight-on route) is not a rectangular duct, by sub
// type.
inline constexpr int32_t kTakeoff514RunNotRect = 5133;
inline constexpr int32_t kTakeoff515RunNotRect = 5134;
inline constexpr int32_t kTakeoff516RunNotRect = 5131;
// Any sub type: the branch's angles leave no footprint (a sine or cosine
// of 0, within 1e-9), or the branch axis does not cross the run's axis ahead of the
// branch's start.
inline constexpr int32_t kTakeoffBadGeometry = 5131;

// The branch route's `line2` start (out[0]) and the point of that line,
// extended, where the main route's `line2` crosses it seen in the plane of
// the branch's refAxis and the main direction (out[1]). 0, or
// kTakeoffBadGeometry when the lines do not cross there or the crossing
// lies behind the branch's start.
int BranchMainIntersection(const FittingWorkRecord& work, int slot, Point3d out[2]);
