#pragma once
// Edits of routes (class 91) and branch nodes (class 92) that touch only
// the entities they are given (defined in convert/part_structures.cpp,
// route_building.cpp, route_fittings.cpp and solid_handover.cpp).
#include <cstdint>

#include "store/status.h"

struct Index;
struct Point3d;

// Brings the routes of an in-line fitting onto its main route; *offset
// gets the last movement (zero when nothing moved). 0 or a store status.
int AlignInlineRouteEnds(Index* fitting, Index* chain, Point3d* offset);
// Limits the bend joint radii of a run to what its segments can hold.
int ClampBendJointRadii(Index* run);
// Field copies between `jktype` records (nothing when one is missing).
void CopyNodeJointTypeToRoute(const Index* node, Index* route);
void CopyRouteMaterialToNode(const Index* route, Index* node);
void CopyRouteAttributes(const Index* source, Index* target);
// The whole `jktype` and the `ksizehi` of the source: 0 (also when there
// is nothing to copy), or the store status of the write that failed (the
// joint type may then be copied without the size).
[[nodiscard]] DbStatus CopyJointTypeAndSize(const Index* source, Index* target);
// The design airflow record of a duct route from its size (nothing for
// other routes): routes made from a figure without an airflow, and routes
// whose material changed.
int CalcRouteAirflow(Index* route);
// Deletes the node's first `mkan` when it names the route, and its first
// `ekan` that names it.
void RemoveRouteReferences(Index* node, uint64_t routeId);
// Stamps the entities from `first` up to `stop` (exclusive; null: to the
// end) with the sheet number of `sheetSource` (when not null) and, when
// the route has an entity kind, gives it to each of them of class 75..77
// without one of its own lying on the route's layer. False when an entity
// could not take the kind (the others still get it).
bool StampRouteSolids(const Index* route, const Index* sheetSource, Index* first, const Index* stop);
