#pragma once
// Small pieces several primitive-pair rows (interference/row_*.cpp,
// cylinder_box.cpp) share, so each is written once: the in-plane frame of a
// flat record, the vertices of a flat regular polygon, the edge-then-spoke
// walk over such a polygon, the apart codes of the flat kinds and the faces
// of a placed part.
#include <cstdint>
#include <vector>

#include "geometry/body_contact.h"
#include "geometry/vector.h"

struct Brep;
struct SPolygon;

// The second axis of a flat record's plane: unit(normal x x).
Point3d InPlaneY(const Point3d& x, const Point3d& normal);

// The first `count` vertices of a flat regular polygon record (`spolygon`)
// in its own plane, vertex 0 along its x direction. The record's own vertex
// count is not read, so a row can take fewer vertices than it holds.
// RegularPolygonPoints' result: 0, or -1 (nothing written) when count < 3
// or count > capacity.
int SpolygonPoints(const SPolygon& polygon, int count, Point3d* points, int capacity = kRegularPolygonMaxPoints);

// Whether a closed ring of n vertices meets something given by its segment
// test `meets(p, q)`: its edges first (the last back to the first), then,
// when `filled`, the spokes from each vertex to `centre`.
template <class SegmentTest>
bool RingOrSpokesMeet(const Point3d* v, int n, const Point3d& centre, bool filled, const SegmentTest& meets) {
  for (int i = 0; i < n; ++i) {
    if (meets(v[i], v[i + 1 < n ? i + 1 : 0])) return true;
  }
  if (!filled) return false;
  for (int i = 0; i < n; ++i) {
    if (meets(v[i], centre)) return true;
  }
  return false;
}

// The code a row answers for a point, curve or flat sheet it hands to that
// kind's own row and finds apart: ppoint -1, pline -2, pcircle -3, parc -4,
// scircle -5, sarc -6, srectangle -7, sfan -8; any other kind -2.
int FlatKindApartCode(int32_t kind);

// The faces of a placed part as three points a triangle
// (GetPartInstanceFaces); false when they cannot be had, also when memory
// runs out, so no allocation failure leaves a row.
bool PartTriangles(const Brep& brep, std::vector<Point3d>* triangles);
