#pragma once
// Surfaces of outlines of any shape, concave ones included.
//
// An outline is triangulated by a recursive star fan: a point inside it is
// found, the vertices seen from it are fanned from it, and each run of
// vertices it cannot see, with the visible vertex on either side, is a
// pocket that is triangulated the same way one level deeper (a pocket of
// exactly three points is one triangle). A pocket whose inside point lies
// outside the outline is skipped. The outermost call passes depth 0; a call
// at depth 32 or deeper fails, so at most 32 levels are built.
//
// The three builders differ only in how faces are written (face_builders.h):
//   BuildCapFacesByTransform  each triangle as given and transformed (the two
//                             caps of a member extruded along the transform);
//   BuildCapFacesAtHeights    each triangle at both heights;
//   BuildOutlineFanFaces      each triangle transformed, with the outline
//                             edges that match an edge of `edges` drawn (the
//                             fan centre at the first point's z).
// Each returns 1 on success, 0 on failure (depth exceeded, no inside point,
// fewer than three visible vertices, a pocket that wraps onto itself, a
// failed pocket or a failed append); faces written before a failure stay.
#include <vector>

struct FPoint;
using FPointArray = std::vector<FPoint>;  // handover/figure_props.h

struct Index;
struct Matrix4d;

inline constexpr int kOutlineFaceMaxDepth = 32;

int BuildCapFacesByTransform(int depth, const FPointArray& outline, const Matrix4d& transform, Index* entity);
int BuildCapFacesAtHeights(int depth, double height1, double height2, const FPointArray& outline, Index* entity);
int BuildOutlineFanFaces(int depth, const FPointArray& outline, const FPointArray& edges, const Matrix4d& transform,
                         Index* entity);

// A flat surface of an outline lying in any plane. 3 or 4 points: one face
// of all of them with every edge drawn. More: the plane is taken from
// point 0, point 1 and the first later point not on their line (none: 0),
// the outline is laid flat IN PLACE (the caller's points change) and
// triangulated by BuildOutlineFanFaces, the triangles written back in the
// outline's own plane; edge lines are drawn only where a triangle's edge
// agrees with an edge of the laid-flat outline, so for outlines that were
// level already. 1 on success, 0 on failure.
int BuildPlanarOutlineFaces(FPointArray* outline, Index* entity);
