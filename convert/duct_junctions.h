#pragma once
// Junctions of converted routes (class 91) and branch nodes (class 92).
//
// The coordinates of converted runs come from a 2D plan and rarely meet
// exactly. These routines make the routes at a node end at one junction
// point, keep the axis lines and centre offsets of box, coil and hagoita
// fittings in step with their routes, switch a hopper to an S-duct and
// back, slide fittings that have a length along their routes and merge two
// nodes joined by a vanishing route.
//
// Routes and nodes live in caller-owned chains. A route or node that is
// needed and is not in the chain is copied from the store (a route only
// when its class is 91, a node only when 92) and put at the chain's front.
// Lines of a route are its `pline` occurrences: 1 centre line, 2 working
// line, 3 and 4 side lines. Statuses are the store's unless said. UI thread
// only.
#include "geometry/vector.h"
#include "store/index.h"

// Flags of ResolveDuctJunction and MergeJoinedNodes.
inline constexpr int kJunctionWorkingLinesOnly = 2;   // no fallback to the centre line
inline constexpr int kJunctionHalfLengthShift = 4;    // half-length shift of the node first
inline constexpr int kJunctionNoElbowShortcut = 8;    // MergeJoinedNodes: no elbow shortcut, hopper mode 1
inline constexpr int kJunctionCopyNamesLinks = 0x20;  // MergeJoinedNodes: names and links to the survivor

// Routes at the node end at one junction point, the node moves onto its
// route and a box, coil or hagoita node gets its axes and offsets. The
// route driver passes 2, fitting drivers 1, older drawings 6. Always 0.
int ResolveDuctJunction(Index* node, Index** routes, int flags);
// A box or coil node without axis lines gets three, built from its route's
// lines and its duct record (which is not changed). 0 or a store status.
[[nodiscard]] int AdjustBoxCoilJunction(Index* node, Index** routes);
// Merges the node pairs joined by a vanishing route. Entities that exist in
// the store go to *removals; copies are freed. 0 or the first failing
// status (the run stops there).
int MergeJoinedNodes(Index** routes, Index** nodes, Index** removals, int flags);
// A hopper whose joined routes are offset becomes an S-duct, an S-duct
// whose routes line up becomes a hopper (mode 0 or 1). 0 or a status.
int ResolveHopperSCurve(Index* node, Index** routes, int mode);
// Moves the node's ends of routes B and A (either may be null, not both)
// and then the node and the extra entities by `distance` along B (or A).
// 0, 1 when a route would turn inside out (nothing further moved), or a
// store status.
int ShiftFittingAlongRoutes(double distance, Index* node, Index* routeA, Index* routeB, Index* extra);
// A fitting that takes half its length from its routes is shifted by half
// its length once (duct value 9 marks it). 0 or a store status.
int ShiftHalfLengthFitting(Index* node, Index** routes);
// Moves the node and its routes' centre-line ends at it by the offset,
// leaving the routes of `excluded` alone. 0 or a store status.
int MoveNodeWithRoutes(const Point3d& offset, Index* node, const Index* excluded, Index** routes);
// The centre line takes the working line's points; the side lines are
// moved so that their midpoints lie on the working line's midpoint.
int RecentreRouteLines(Index* route);

// Second point primitive = first point primitive + v (the first is marked
// 255 in its first byte). 0 or a store status; 1 without a point.
int OffsetEntityPoint(Index* entity, const Point3d& v);
// Display sub-kind 6 on every entity of the chain with a `joint` record.
void SetJointSubKinds(Index* chain);

// Classes of two overlapping segments of half-lengths u0 and u1 whose
// midpoints lie d apart: 0 apart, -1 one contains the other, 1 mostly
// overlapping, 2 partly overlapping.
int ClassifySegmentOverlap(double d, double u0, double u1);
