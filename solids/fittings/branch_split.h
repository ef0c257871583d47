#pragma once
// The split branch (duct kind 1): the rectangular main duct is divided
// across its width into parts lying side by side: the straight-on part,
// which continues into the straight-on route, and one or two branch parts,
// each turning like an elbow into its branch route. BuildDuctKind1
// (solids/fittings/duct_fitting_builders.h) makes one duct entity with the
// main flange, a flange at each outlet, a bent body per branch part and an
// eight-cornered body (`srectangle8`) for the straight-on part whose side
// edges curve into the neighbouring branches; optional flat-side level
// marks; and a port line at every port.
//
// The builder works in a local frame in which the plane of the main and the
// first branch direction is horizontal; the routes of the work record are
// turned into it for the build and always turned back.
//
// Work record parameters of the split branch:
//   param[0], param[1]  bend radius rule of the branch parts of routes[2]
//                       and routes[3] (param[1] = 0 takes param[0]): 0.5..10
//                       times the outlet width less 0.5, or 50..100000 mm
//   param[2]            preset width of the routes[2] part (> 0), or the
//                       split mode (< 0: |param[2]| - 1; 0 area, else airflow)
//   param[3]            preset width of the routes[3] part
//   param[4]            length of the straight-on part, flanges included
//   param[10]           level marks when not 0
// Define symbols: "Dwarizuke" (split mode when param[2] >= 0; 0),
// "DCbunkii" (clearance of a branch bend from the straight-on part; 100),
// "DCgenkaku" (largest taper of a part's side in degrees; 30).
//
// UI thread only.
#include <cstdint>

#include "geometry/vector.h"

struct Index;
struct FittingWorkRecord;
struct HatchRecord;

namespace split_branch_param {
inline constexpr int kRadiusRule = 0;
inline constexpr int kSecondRadiusRule = 1;
inline constexpr int kFirstWidth = 2;  // or the split mode when negative
inline constexpr int kSecondWidth = 3;
inline constexpr int kStraightLength = 4;
inline constexpr int kLevelMarks = 10;
}  // namespace split_branch_param

// Statuses.
inline constexpr int32_t kSplitNoStraightWidth = 221871;    // preset widths leave no straight-on part
inline constexpr int32_t kSplitZeroWeight = 221872;         // proportional split of zero total weight
inline constexpr int32_t kSplitBranchParallel = 221920;     // a branch in line with the main duct
inline constexpr int32_t kSplitBadRadiusRule = 221921;      // radius rule outside 0.5..10 and 50..100000
inline constexpr int32_t kSplitSideLinesParallel = 221922;  // near side lines meet at under 0.1 degree
inline constexpr int32_t kSplitArcCentreOffset = 221881;    // arc centre not equally far from both sides

// The material without flanges (no flange allowance anywhere).
inline constexpr int32_t kSplitMaterialNoFlange = 103;

// The part tables, one entry per outlet slot (index 0: the straight-on
// part of routes[1]; 1: routes[2]; 2: routes[3]), each an inlet value (at
// the main port) and an outlet value.
struct SplitBranchParts {
  double widths[3][2];       // the part's share of the main width / outlet portWidth
  double heights[3][2];      // main portHeight / outlet portHeight
  Point3d crossAxes[3][2];   // see SplitBranchWidths
  Point3d directions[3][2];  // main direction / outlet direction
  Point3d lines[3][2][2];    // inlet axis line (main line2 shifted) / outlet line2
};

// The split of the main width and the part tables. Weights: the outlets'
// airflows in split mode not 0, else their port areas. Preset widths when
// every present branch has one above 0 (kSplitNoStraightWidth when they
// leave nothing); otherwise shares by weight (kSplitZeroWeight). Each
// branch part lies flush with the main duct's side towards its refAxis,
// the straight-on part beside the routes[2] part.
int SplitBranchWidths(const FittingWorkRecord& work, SplitBranchParts* parts);

// Where the parts begin and end and how the branch bends.
struct SplitBranchLayout {
  Point3d partStart[3];  // on each part's inlet line
  Point3d partEnd[3];    // outlet ends: straight-on end, branch leg ends
  Point3d edgeRef[2];    // edge reference points of the two branches
  double bendRadius[2];  // bend radius of each branch body
  double flangeMain;     // flange width of the main port (0 for material 103)
};

// Lays out the parts of a split branch (the work record in the local frame,
// the parts from SplitBranchWidths). 0, or kSplitBranchParallel,
// kSplitBadRadiusRule, kSplitSideLinesParallel, kSplitArcCentreOffset, the
// tangent statuses and the failures of the geometry services.
int LayoutSplitBranch(const FittingWorkRecord& work, const SplitBranchParts& parts, int32_t material,
                      SplitBranchLayout* layout);

// Moves the straight-on part's split side point S downstream until the
// side edge from the branch's outer arc (centre Z, between its feet on the
// near side lines L1 and L2) to S slopes by at most "DCgenkaku" against the
// main direction (L1's second point to its first), in steps of k while S
// lies behind the arc's tangent point. *tangent receives the tangent point.
// 0, kSplitArcCentreOffset, or a tangent status.
int LimitSplitTaper(const Point3d& pm, Point3d* s, const Point3d& z, const Point3d l1[2], const Point3d l2[2],
                    double step, Point3d* tangent);

// Appends one `srectangle8` (kind 157): two rectangular faces (centre,
// width, height, axis U, normal V), per edge j (joining corner j of face 0
// to corner j of face 1) its mode (1 straight, 4 arc), value (the arc
// radius) and its directions at face 0 (edgeDirections[j]) and face 1
// (edgeDirections[4 + j]). The face style word is MakeStyleCode(2,
// "solid"); hatch mode (code - 10 when code >= 10, else 0) & 3; hatch word
// one line with the angle and pitch. The AddSubrecords status.
int AddSrectangle8Solid(const Point3d centres[2], const double widths[2], const double heights[2],
                        const Point3d axisU[2], const Point3d axisV[2], const int32_t edgeModes[4],
                        const double edgeValues[4], const Point3d edgeDirections[8], const HatchRecord& hatch,
                        Index* entity);
