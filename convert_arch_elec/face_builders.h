#pragma once
// Flat faces of architecture members, appended to an entity.
//
// Members (walls, slabs, beams, columns, openings) keep their solids as
// lists of flat faces. A face is one closed `spolyline` (kind 154) of 3
// vertices (header words 0, so it takes the entity's colour), every vertex
// with pen code 1 and an edge mark: kFaceNoEdge (33) = no edge line from
// this vertex to the next one, kFaceEdge (0) = that edge is drawn. The
// shading build shows only faces of 3 or 4 plain vertices and draws an edge
// line for every vertex whose mark is not 33. A side panel is one
// `srectangle` (kind 142) standing upright: its normal is the unit cross
// product of its width direction and (0, 0, -1).
//
// Outlines are closed point lists (edge i from point i to point i+1, the
// last point back to the first); transforms are row-vector matrices
// (TransformPoint). The triangle builders read the first three points; a
// shorter outline writes nothing. Every builder stops at the first append
// that fails and leaves the faces written before it on the entity; the
// result is that store status, 0 when everything was written. No state is
// kept.
#include <cstdint>
#include <vector>

#include "store/status.h"

struct FPoint;
using FPointArray = std::vector<FPoint>;  // handover/figure_props.h

struct Index;
struct Matrix4d;
struct Point3d;

inline constexpr uint16_t kFaceNoEdge = 33;
inline constexpr uint16_t kFaceEdge = 0;

// Appends one closed face of three vertices, each with its edge mark (the
// mark of a vertex is that of its edge to the next vertex).
DbStatus AddTriangleFaceRecord(Index* entity, const Point3d& a, const Point3d& b, const Point3d& c, uint16_t ma,
                               uint16_t mb, uint16_t mc);

// The triangle of the first three points as given, then the same triangle
// transformed. No edge lines.
DbStatus AddTriangleFaceAndCopy(const FPointArray& outline, const Matrix4d& transform, Index* entity);
// The triangle of the first three points with every z set to height1, then
// with every z set to height2. No edge lines.
DbStatus AddTriangleFacesAtHeights(double height1, double height2, const FPointArray& outline, Index* entity);
// The triangle of the first three points, transformed. No edge lines.
DbStatus AddTriangleFace(const FPointArray& outline, const Matrix4d& transform, Index* entity);

// A fan from the apex over every outline edge: per edge the triangle
// (apex, point i, point i+1) with the apex at point i's z, then that
// triangle transformed. No edge lines.
DbStatus AddFanFacesAndCopy(const FPoint& apex, const FPointArray& outline, const Matrix4d& transform, Index* entity);
// The same fan with every z set to height1, then to height2 (the two caps
// of a member between two heights). No edge lines.
DbStatus BuildTopBottomFaces(double height1, double height2, const FPoint& apex, const FPointArray& outline,
                             Index* entity);
// The fan of a flat outline, every vertex transformed. An edge whose two
// transformed points agree within 0.001 on every axis gives no face. The
// outline edge of a triangle (point i to point i+1) is drawn when it equals,
// in the same direction and within 0.001 per coordinate, an edge of
// `edges` (compared untransformed); the fan's inner edges are never drawn.
DbStatus AddFanFacesWithEdges(const FPoint& apex, const FPointArray& outline, const FPointArray& edges,
                              const Matrix4d& transform, Index* entity);

// One upright side panel per outline edge between the two heights: centre
// at the edge's middle at (upper + lower) / 2, width the edge's plan length,
// height upper - lower, width direction from point i+1 towards point i.
DbStatus BuildSideFaces(double upper, double lower, const FPointArray& outline, Index* entity);
// The side of the outline extruded by the transform. A translation with x
// and y exactly 0 gives one panel per edge as BuildSideFaces, centred at
// the first point's z + tz / 2 with height |tz|. Any other gives two
// triangles per edge, (Pi, Pi+1, M Pi) and (M Pi+1, M Pi, Pi+1), bottom and
// top edges drawn, the diagonal hidden; the vertical edges are all drawn
// for a seam index below 1, else only from the edge ending at the seam
// index (or at point 0) up to the edge ending at seam + 1.
DbStatus BuildExtrusionSideFaces(const FPointArray& outline, const Matrix4d& transform, Index* entity, int seam);
