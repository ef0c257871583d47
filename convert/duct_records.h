#pragma once
// Record exchanges and look-ups on the work entities of duct parts and
// routes (defined in convert/duct_shapes.cpp), shared by the special duct
// shapes, the port records, the structure builders and the route building.
struct Index;
struct Point3d;

// Exchanges the `loc`, `jktable` and `kazu` of connections i and j
// (1-based); nothing unless all six exist. 0 or a store status.
int SwapConnectionRecords(Index* entity, int i, int j);
// Exchanges the first two values of the entity's `ksizehi` (nothing
// without one). 0 or a store status.
[[nodiscard]] int SwapRouteSizes(Index* entity);
// Duct kinds 14 (box) and 18 (chamber) only: exchanges duct values 1 and
// 3 of the entity's `duct`. 0 or a store status.
int SwapBoxDuctValues(Index* entity);
// For an entity of rectangular-duct material (the material code of its
// first `jktype`, CheckMaterial class 0xF00) and a nonzero direction: 3
// when its third `pline` is parallel or antiparallel to the direction
// within 0.1 degree, else 4 when its fourth is, else 0.
int FindDuctSideSegment(const Index* entity, const Point3d& direction);
