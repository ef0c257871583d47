#pragma once
// Questions about the work entities of the conversion (routes, class 91,
// and branch nodes, class 92) that read only the entities themselves:
// ksan markers and route geometry (defined in
// convert/conveyance_attributes.cpp, part_structures.cpp and
// route_fittings.cpp).
struct Index;
struct JktableRecord;  // store/domain_records.h
struct Point3d;

// First value of the entity's first `ksan` (29); 0 without one.
double GetKsanValue(const Index* entity);
bool IsKsanMarker22(const Index* entity);
// The route's first polyline segment is shorter than 0.1 in plan.
bool IsVerticalRoute(const Index* route);
// The route's table size is the figure's size (first `ksizehi` value ==
// first `kazu` value; both values for refrigerant pipes).
bool HasExactRouteSize(const Index* route);
// A later route of the chain bends out of the plan plane of the first.
bool HasVerticalBend(const Index* chain);
// The entity of the chain whose first `jktable` is the record with its
// two keys exchanged; null when none.
Index* FindJointTablePartner(const JktableRecord& record, Index* chain);
// The unit vector along the node's first route's first segment from its
// end to its start (a node without `mkan` with two or more `ekan`: the
// route's ends as its link orients them); without a route in the chain
// the node's first `vec`. 0 or a status (out untouched).
int GetNodeDirection(const Index* node, Index* routes, Point3d* out);
// The meeting point of the first segments of a and b in their plane; it
// must lie on a and be farther than minDistance from a's start or within
// 0.1 of one of a's ends. 0 with *out, else 1.
int IntersectRouteSegments(const Index* a, const Index* b, double minDistance, Point3d* out);
