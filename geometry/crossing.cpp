#include "geometry/crossing.h"

#include <cmath>

#include "geometry/bend.h"
#include "geometry/plane2d.h"
#include "geometry/space3d.h"
#include "platform/failure.h"

namespace {

// Appends p to out[0..count) unless an equal point is there already; returns
// the new count. Dropping a point equal to an earlier survivor as it comes
// gives the same survivors, in the same order, as appending everything and
// removing the duplicates afterwards, without a work array.
int AppendDistinct(const Point3d& p, Point3d* out, int count) {
  for (int i = 0; i < count; ++i) {
    if (PointsDiffer3DFixed(out[i], p) == 0) return count;
  }
  out[count] = p;
  return count + 1;
}

// Number of edges of a chain of `count` points: a closed chain has one per
// point, an open one one fewer.
int EdgeCount(int count, bool closed) {
  if (count <= 0) return 0;
  return closed ? count : count - 1;
}

const Point3d& EdgeEnd(const Point3d* points, int count, int i) { return points[i + 1 < count ? i + 1 : 0]; }

int ChainCrossings(const Point3d* a, int count_a, bool closed_a, const Point3d* b, int count_b, bool closed_b,
                   Point3d* out) {
  const int edges_a = EdgeCount(count_a, closed_a);
  const int edges_b = EdgeCount(count_b, closed_b);
  int found = 0;
  for (int i = 0; i < edges_a; ++i) {
    const Point3d& a0 = a[i];
    const Point3d& a1 = EdgeEnd(a, count_a, i);
    for (int j = 0; j < edges_b; ++j) {
      Point3d hit;
      if (SegmentSegmentIntersect3D(a0, a1, b[j], EdgeEnd(b, count_b, j), &hit) == 0) {
        found = AppendDistinct(hit, out, found);
      }
    }
  }
  return found;
}

}  // namespace

int LineLineIntersect3D(const Point3d& p1, const Point3d& d1, const Point3d& p2, const Point3d& d2, Point3d* out) {
  Matrix4d to_frame, from_frame;
  if (PlaneFrameOfDirections(d1, d2, &to_frame, &from_frame) != 0) return kCrossingOffSegment;
  Point3d q1, q2;
  AddPoints(p1, d1, &q1);
  AddPoints(p2, d2, &q2);
  Point3d f1, g1, f2, g2;
  MultiplyPointMatrix(p1, to_frame, &f1);
  MultiplyPointMatrix(q1, to_frame, &g1);
  MultiplyPointMatrix(p2, to_frame, &f2);
  MultiplyPointMatrix(q2, to_frame, &g2);
  Point3d x;
  if (IntersectLineLine2D(f1, g1, f2, g2, &x) != 0) return kCrossingNone;
  // Lines in one plane have equal heights; skew lines get the height
  // interpolated by plan distance from the two given points.
  const double a = Distance2D(f1, x), b = Distance2D(f2, x);
  x.z = a + b > kLengthTolerance ? f1.z + a / (a + b) * (f2.z - f1.z) : f1.z;
  MultiplyPointMatrix(x, from_frame, out);
  return 0;
}

int SegmentSegmentIntersect3D(const Point3d& a0, const Point3d& a1, const Point3d& b0, const Point3d& b1,
                              Point3d* out) {
  Point3d hit;
  const int r = LineLineIntersectByProjection3D(a0, a1, b0, b1, &hit);
  if (r != 0) return r;
  if (PointOnSegment3D(a0, a1, hit) != 0 || PointOnSegment3D(b0, b1, hit) != 0) return kCrossingOffSegment;
  *out = hit;
  return 0;
}

int SegmentLineIntersect3D(const Point3d& a0, const Point3d& a1, const Point3d& b0, const Point3d& b1, Point3d* out) {
  Point3d hit;
  const int r = LineLineIntersectByProjection3D(a0, a1, b0, b1, &hit);
  if (r != 0) return r;
  if (PointOnSegment3D(a0, a1, hit) != 0) return kCrossingOffSegment;
  *out = hit;
  return 0;
}

int SegmentPolygonEdgeHits(const Point3d& s0, const Point3d& s1, const Point3d* vertices, int count, Point3d* hits) {
  int found = 0;
  for (int i = 0; i < count; ++i) {
    Point3d hit;
    if (SegmentSegmentIntersect3D(vertices[i], EdgeEnd(vertices, count, i), s0, s1, &hit) == 0) {
      hits[found++] = hit;
    }
  }
  return found;
}

int LinePlaneIntersect(const Point3d& plane_point, const Point3d& normal, const Point3d& line_point,
                       const Point3d& direction, Point3d* out) {
  Point3d n, d;
  if (NormalizeVector(normal, &n) != 0 || NormalizeVector(direction, &d) != 0) return VAMO_FAIL(kCrossingNone);
  const double c = DotProduct(n, d);
  if (std::fabs(c) <= kLengthTolerance) return kCrossingParallel;
  Point3d to_plane;
  VectorBetween(line_point, plane_point, &to_plane);
  const double t = DotProduct(to_plane, n) / c;
  const Point3d p = line_point;
  *out = {p.x + d.x * t, p.y + d.y * t, p.z + d.z * t};
  return 0;
}

int SegmentPlaneIntersect(const Point3d& plane_point, const Point3d& normal, const Point3d& s0, const Point3d& s1,
                          Point3d* out) {
  Point3d d;
  VectorBetween(s0, s1, &d);
  Point3d hit;
  const int r = LinePlaneIntersect(plane_point, normal, s0, d, &hit);
  if (r != 0) return r;
  if (PointOnSegment3D(s0, s1, hit) != 0) return kCrossingOffSegment;
  *out = hit;
  return 0;
}

int PolygonPolygonCross(const Point3d* a, int count_a, const Point3d* b, int count_b, Point3d* out) {
  return ChainCrossings(a, count_a, true, b, count_b, true, out);
}

int PolygonPolylineCross(const Point3d* polygon, int count_polygon, const Point3d* polyline, int count_polyline,
                         Point3d* out) {
  return ChainCrossings(polygon, count_polygon, true, polyline, count_polyline, false, out);
}

int PolylinePolylineCross(const Point3d* a, int count_a, const Point3d* b, int count_b, Point3d* out) {
  return ChainCrossings(a, count_a, false, b, count_b, false, out);
}

int RemoveDuplicatePoints(const Point3d* in, int count, Point3d* out) {
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    // Read before writing: out may be in, and out[kept] with kept <= i only
    // overwrites points already read.
    const Point3d p = in[i];
    kept = AppendDistinct(p, out, kept);
  }
  return kept;
}
