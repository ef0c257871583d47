#pragma once
// Walking and rewiring the conveyance network: routes (class 91 `kan`)
// joined at branch nodes (class 92 `bzi`). A route names its nodes in the
// third and fourth words of its `bidx` (12); a node names its routes in
// `mkan` (31, at most one) and `ekan` (32, any number), each beginning with
// the route's id followed by the id of the entity that carries the
// connection's `jsize` (37) and further connection details.
//
// "Find" below means: first in the chain given (FindEntityInChain), else
// the drawing's live entity (FindEntityByNumber, not a copy). Results are
// 0, the store status of the first failing call or a code listed here.
// Walks over linked entities stop on rings of links. UI thread only.
#include <cstdint>

#include "geometry/vector.h"
#include "store/store.h"

// Codes of these helpers.
inline constexpr int kRouteLinkNotABend = 5187;            // not a usable bend
inline constexpr int kRouteLinkBendTooFewRoutes = 51871;   // bend with fewer than two routes
inline constexpr int kRouteLinkNoConnection = 1160810497;  // node not connected to the route
inline constexpr int kRouteLinkNoNextRoute = 1160839169;   // no route continues the run
// ClipSegmentToBox: both ends outside, a beyond face 1, 2, 4, 8, 16 or 32
// (921171 .. 921176), or a beyond more than one axis (921177).
inline constexpr int kClipSegmentFaceBase = 921170;
inline constexpr int kClipSegmentCorner = 921177;

// ---- Rewiring ------------------------------------------------------------------------------------

// Moves node a's connections to routes of the chain over to node b (b's
// `mkan` when it has none, else an `ekan`) and repoints those routes'
// `bidx` from a to b. Nothing when a and b have the same id. 0, or the
// store status of the first connection that could not be moved (the walk
// stops there).
[[nodiscard]] int RelinkConnection(Index* a, Index* b, Index* routeChain);
// Deletes the node's `mkan` when it names the route, else the first `ekan`
// that does. 0 (also when none names it) or a store status.
int RemoveConnectionTo(Index* node, EntityId route);

// ---- Collecting ----------------------------------------------------------------------------------

// Every route named by the node's `mkan` and `ekan` that is not in *chain
// is copied from the drawing and put at the front of *chain. Always 0.
int CollectRouteNeighbours(const Index* node, Index** chain);
// Adds a copy of the branch node named by the entity's second (first)
// `bidx` node number to the front of *chain unless it is there. 0, or the
// store status of the look-up (a route without `bidx`, a number of 0, no
// such node).
int GetPartSymbolEntity(const Index* entity, Index** chain);
int CollectLinkedSymbol(const Index* entity, Index** chain);
// Gathers the entity groups hanging off a fitting (its joints, duct parts
// and linked groups) into the front of *chain, forgetting them in the
// fitting's records. Always 0.
int CollectRunEntities(Index* fitting, Index** chain);
// Extends a run through its joints: routes joined through bends, or
// through straight joints whose joint flag is 0, are fetched into the
// front of *routes and their end nodes added to *nodes. 0 or the last
// failing status.
int CollectJointLinkedParts(Index** routes, Index** nodes);

// ---- Geometry ------------------------------------------------------------------------------------

// Ranks the rectangle solids (`srectangle`, no `real`) of the chain along
// their axes: each one's id replaces the rank-th `bziidx` of the target,
// rank 1 + the number of others behind it on its axis. 0 or a store status.
int CountCoaxialRectangles(Index* chain, Index* target);
// Where a segment lies against the box of two corners: 0 both ends inside,
// 1 a inside, 2 b inside, 3/4/5 both outside on opposite faces of x/y/z,
// else kClipSegmentFaceBase + a's face bit index (921171..921176) or
// kClipSegmentCorner.
int ClipSegmentToBox(const Point3d& a, const Point3d& b, const Point3d& corner1, const Point3d& corner2);

// ---- Runs and their lengths ----------------------------------------------------------------------

// The joint flag (`jsize` integer of the entity its connection names) of
// the node's connection to the route; kRouteLinkNoConnection when the node
// does not name the route, else a store status.
int GetConnectionJointFlag(const Index* route, const Index* node, int32_t* flag);
// The first other route at the node (`mkan`, then `ekan`) that is found
// and, unless `any` is set, whose own joint flag there is 0;
// kRouteLinkNoNextRoute when there is none (*next null).
int FindNextRunRoute(const Index* route, const Index* node, Index* chain, int any, Index** next);
// Arc and tangent length of the bend at a node (joint file name "bendo"):
// kRouteLinkNotABend for another joint, more than two routes or routes
// folded back onto each other, kRouteLinkBendTooFewRoutes with fewer than two routes, a store
// status without a `joint` or for a route found nowhere.
int GetBendArcMetrics(const Index* node, Index* chain, double* arc, double* tangent);
// Measures the run that a label on the route stands for: kind 0 (not
// measurable from either end), -1 (both ends continue) or 1 with the
// developed length through bends, the last route walked and the last node
// reached. Out entities are found entities, not copies. 0 or a store
// status (then both out entities are null).
int GetLabelTargetParts(Index* route, Index* chain, Index** lastRoute, Index** lastNode, double* length, int* kind);
// Length of the centre lines of the group named by the entity's first
// `bziidx`: lines and arcs. 0 or a store status.
int SumGroupRouteLength(const Index* entity, double* length);
