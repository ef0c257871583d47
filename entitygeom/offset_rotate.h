#pragma once
// Whole-entity moves by an offset and turns about the Z axis, for the
// builders that place the entities they make.
//
// The offset moves touch only points: the point fields of every geometric
// kind that a matrix move maps as points (entitygeom/transform.h), the
// vertices of `spolyline` that are not directions, the used grid points of
// `smesh`, and the placement points of `loc` and `loc2` (mode 1) or `dloc`
// and `dloc2` (mode 0). Directions, lengths, angles and texts stay. Every
// move also moves the entities of the child chains nested in the
// primitives, with the same mode. A null entity (or offset) changes nothing.
// Every call returns 0.
#include <cstdint>

#include "geometry/vector.h"

struct Index;

// Adds (dx, dy, dz) to every point; a plane point gets (dx, dy).
int AddOffsetToEntity(Index* entity, int32_t mode, const Point3d* offset);
// Adds / subtracts (dx, dy) to / from the x and y of every point (the z of
// `offset` is not read; z values stay).
int AddOffset2DToEntity(Index* entity, int32_t mode, const Point3d* offset);
int SubtractOffset2DFromEntity(Index* entity, int32_t mode, const Point3d* offset);

// Turns the entity counter-clockwise (seen from +Z) by `angle` radians
// about the Z axis through the origin, through TransformEntity with `mode`.
// Callers holding degrees pass degrees * kPi / 180.
int RotateEntity(Index* entity, int32_t mode, double angle);
