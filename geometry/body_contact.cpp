#include "geometry/body_contact.h"

#include <cmath>

#include "geometry/circle_plane2d.h"
#include "geometry/clip.h"
#include "geometry/crossing.h"
#include "geometry/plane2d.h"
#include "geometry/space3d.h"
#include "platform/failure.h"

namespace {

// Polygons up to this many vertices are copied into the frame in fixed
// arrays; larger ones are walked edge by edge.
constexpr int kPolygonFrameCopies = 128;

bool ContactNearZero(double v) { return std::fabs(v) <= kLengthTolerance; }

bool IsNullDirection(const Point3d& v) { return ContactNearZero(v.x) && ContactNearZero(v.y) && ContactNearZero(v.z); }

Point3d Along(const Point3d& base, const Point3d& x, double a, const Point3d& y, double b) {
  return {base.x + a * x.x + b * y.x, base.y + a * x.y + b * y.y, base.z + a * x.z + b * y.z};
}

// Newell's normal of a closed polygon: its length is twice the area of the
// projection, so it exists for any polygon that encloses some area,
// whichever three of its vertices happen to be collinear.
Point3d NewellNormal(const Point3d* v, int count) {
  Point3d n{0.0, 0.0, 0.0};
  for (int i = 0; i < count; ++i) {
    const Point3d& a = v[i];
    const Point3d& b = v[(i + 1) % count];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  return n;
}

// The rotation that carries the polygon's plane onto the frame's XY plane.
// The plane comes from the edges at vertex 0; when those are collinear (or
// a vertex repeats) the whole polygon's normal is used instead, and only a
// polygon without area is tested in the world XY plane as it stands.
Matrix4d PolygonPlaneFrame(const Point3d* v, int count) {
  Matrix4d to = UnitMatrix, from = UnitMatrix;
  if (count < 3) return to;
  Point3d u, w, normal;
  SubtractPoints(v[count - 1], v[0], &u);
  SubtractPoints(v[1], v[0], &w);
  if (!IsNullDirection(u) && !IsNullDirection(w) && DirectionsParallel(u, w) != 0) {
    UnitCrossProduct(u, w, &normal);
    ViewAxisMatrices(normal, &to, &from);
    return to;
  }
  const Point3d n = NewellNormal(v, count);
  if (std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) > kLengthTolerance * kLengthTolerance) {
    ViewAxisMatrices(n, &to, &from);
  }
  return to;
}

Point3d InFrame(const Point3d& p, const Matrix4d& to) {
  Point3d q;
  MultiplyPointMatrix(p, to, &q);
  q.z = 0.0;
  return q;
}

// Distinct crossings of the ray with the polygon's edges for polygons too
// large for the fixed copies: the frame points are made edge by edge and
// every crossing is compared with those kept so far. Only the first
// crossings are kept for the comparison; a ray through more edges than that
// is not a shape the bodies produce.
int DistinctCrossingsStreaming(const Point3d* v, int count, const Matrix4d& to, const Point3d& a, const Point3d& b) {
  constexpr int kKept = kPolygonFrameCopies;
  Point3d kept[kKept];
  int stored = 0, distinct = 0;
  Point3d first = InFrame(v[0], to);
  Point3d prev = first;
  for (int i = 0; i < count; ++i) {
    const Point3d next = i + 1 < count ? InFrame(v[i + 1], to) : first;
    Point3d hit;
    if (SegmentSegmentIntersect2D(prev, next, a, b, &hit) == 0) {
      hit.z = 0.0;
      bool repeat = false;
      for (int k = 0; k < stored && !repeat; ++k) repeat = PointsDiffer3DFixed(kept[k], hit) == 0;
      if (!repeat) {
        ++distinct;
        if (stored < kKept) kept[stored++] = hit;
      }
    }
    prev = next;
  }
  return distinct;
}

}  // namespace

int PolygonPointInside(const Point3d* vertices, int count, const Point3d& point) {
  if (vertices == nullptr || count < 1) return -1;
  for (int i = 0; i < count; ++i) {
    if (PointOnSegment3D(vertices[i], vertices[(i + 1) % count], point) == 0) return 1;
  }

  const Matrix4d to = PolygonPlaneFrame(vertices, count);
  const Point3d p = InFrame(point, to);
  double max_x = 0.0, max_y = 0.0;
  for (int i = 0; i < count; ++i) {
    const Point3d q = InFrame(vertices[i], to);
    if (i == 0 || q.x > max_x) max_x = q.x;
    if (i == 0 || q.y > max_y) max_y = q.y;
  }
  // The ray ends beyond the polygon's box, so its far end is outside and
  // the parity of the crossings tells where the point is.
  const Point3d far_end{max_x + 10.0, max_y + 10.0, 0.0};

  int distinct;
  if (count <= kPolygonFrameCopies) {
    Point3d frame[kPolygonFrameCopies];
    Point3d hits[kPolygonFrameCopies];
    for (int i = 0; i < count; ++i) frame[i] = InFrame(vertices[i], to);
    const int found = SegmentPolygonCrossings2D(p, far_end, frame, count, hits);
    // A ray through a vertex is found by both edges there; it counts once.
    distinct = RemoveDuplicatePoints(hits, found, hits);
  } else {
    distinct = DistinctCrossingsStreaming(vertices, count, to, p, far_end);
  }
  return distinct % 2 == 1 ? 0 : -1;
}

int SegmentVsSball(const Point3d& p0, const Point3d& p1, const Point3d& centre, double radius, Point3d hits[2]) {
  if (PointsDiffer3DFixed(p0, p1) == 0 || !(radius > 0.0)) return -1;

  // An orthonormal frame of the plane through the centre that holds the
  // segment: X towards one end, Y towards the other end's perpendicular part.
  Point3d e0, e1;
  SubtractPoints(p0, centre, &e0);
  SubtractPoints(p1, centre, &e1);
  const bool from_p0 = PointsDiffer3DFixed(p0, centre) != 0;
  const Point3d& along = from_p0 ? e0 : e1;
  const Point3d& other = from_p0 ? e1 : e0;
  Point3d x;
  if (NormalizeVector(along, &x) != 0) return VAMO_FAIL(kMeetBadRadius);
  const double t = DotProduct(other, x);
  const Point3d perp{other.x - t * x.x, other.y - t * x.y, other.z - t * x.z};
  const double other_len = std::sqrt(DotProduct(other, other));
  const double perp_len = std::sqrt(DotProduct(perp, perp));
  Point3d y;
  if (perp_len > 1e-9 * other_len && perp_len > 0.0) {
    y = {perp.x / perp_len, perp.y / perp_len, perp.z / perp_len};
  } else {
    // The centre lies on the segment's line: every plane through the line
    // cuts the sphere in the same points, so any perpendicular serves.
    UnitCrossProduct(x, x, &y);
  }
  if (IsNullDirection(y)) return VAMO_FAIL(kMeetBadRadius);

  const Point3d origin{0.0, 0.0, 0.0};
  const Point3d a{DotProduct(e0, x), DotProduct(e0, y), 0.0};
  const Point3d b{DotProduct(e1, x), DotProduct(e1, y), 0.0};
  Point3d h[2];
  const int r = CircleSegmentIntersection2D(origin, radius, a, b, &h[0], &h[1]);
  if (r != 1 && r != 2) return r;
  for (int i = 0; i < r; ++i) hits[i] = Along(centre, x, h[i].x, y, h[i].y);
  return r;
}

int SegmentVsCircle3D(const Point3d& p0, const Point3d& p1, const Point3d& centre, double radius, Point3d* in_plane,
                      Point3d* normal, Point3d hits[2]) {
  if (NormalizeVector(*in_plane, in_plane) != 0) return 0;
  if (NormalizeVector(*normal, normal) != 0) return 0;
  const Point3d axis = *in_plane;
  Point3d reference;
  UnitCrossProduct(*normal, axis, &reference);

  Matrix4d to, from;
  AxisFrameMatrices(axis, reference, &to, &from);
  Point3d a, b, c;
  MultiplyPointMatrix(p0, to, &a);
  MultiplyPointMatrix(p1, to, &b);
  MultiplyPointMatrix(centre, to, &c);

  Point3d h[2];
  const int r = CircleSegmentIntersection2D(c, radius, a, b, &h[0], &h[1]);
  if (r != 1 && r != 2) return r;
  int kept = 0;
  for (int i = 0; i < r; ++i) {
    // The 2D hit lies in the circle's plane, at the centre's frame height.
    h[i].z = c.z;
    Point3d world;
    MultiplyPointMatrix(h[i], from, &world);
    if (PointOnLine3D(p0, p1, world) == 0) hits[kept++] = world;
  }
  return kept;
}

int ArcSegmentIntersection(const Point3d& centre, double radius, double start, double end, const Point3d& s0,
                           const Point3d& s1, Point3d* hit1, Point3d* hit2) {
  *hit1 = {0.0, 0.0, 0.0};
  *hit2 = {0.0, 0.0, 0.0};
  Point3d e0, e1;
  ArcEndPoints(centre, radius, start, end, &e0, &e1);
  if (!(radius > kLengthTolerance) || PointsDiffer2D(s0, s1) == 0) return -1;

  const int r = CircleSegmentIntersection2D(centre, radius, s0, s1, hit1, hit2);
  // The arc's own end points are taken as they are: the angle test could
  // lose them to rounding at the range's edges.
  auto on_arc = [&](const Point3d& h) {
    if (PointsDiffer2D(h, e0) == 0 || PointsDiffer2D(h, e1) == 0) return true;
    return AngleInRange(start, end, PointAngle2D(h, centre)) == 0;
  };
  if (r == 1) return on_arc(*hit1) ? 1 : -1;
  if (r != 2) return r;

  const bool first = on_arc(*hit1);
  const bool second = on_arc(*hit2);
  if (first && second) {
    if (PointsDiffer2D(*hit1, *hit2) == 0) {
      *hit2 = {0.0, 0.0, 0.0};
      return 1;
    }
    return 2;
  }
  if (second) *hit1 = *hit2;
  if (first || second) {
    *hit2 = {0.0, 0.0, 0.0};
    return 1;
  }
  return -1;
}

int PointWithinArcAngles(double start, double end, const Point3d& point, const Point3d& centre) {
  if (PointsDiffer2D(point, centre) == 0) return 1;
  // A sweep of a whole turn or more is the full circle; reduced, its end
  // would fall back onto its start and let only that one angle through.
  if (end - start >= k2Pi) return 0;
  double a = NormalizeAngleRad(PointAngle2D(point, centre));
  const double s = NormalizeAngleRad(start);
  double e = NormalizeAngleRad(end);
  if (a < s) a += k2Pi;
  if (s > e) e += k2Pi;
  return (s <= a && a <= e) ? 0 : -1;
}

int ArcPointsFixedStep(const Point3d& centre, double start, double end, double radius, const Point3d& direction,
                       const Point3d& normal, Point3d* points, int capacity) {
  Point3d d, n;
  if (NormalizeVector(direction, &d) != 0 || NormalizeVector(normal, &n) != 0) return -1;
  if (!(radius > 0.0) || capacity < 2) return -1;
  Point3d r;
  UnitCrossProduct(n, d, &r);

  if (start > end) end += k2Pi;
  const double sweep = end - start;
  if (!std::isfinite(sweep)) return -1;
  // Whole steps in the sweep, counted in units of 2pi/45 so that a full
  // turn is exactly 45 of them.
  const double steps = std::fabs(sweep) * 45.0 / k2Pi;
  const int most = capacity - 1;
  const int m = steps < static_cast<double>(most) ? static_cast<int>(steps) + 1 : most;
  const double step = sweep / m;
  for (int i = 0; i <= m; ++i) {
    const double t = start + i * step;
    points[i] = Along(centre, d, radius * std::cos(t), r, radius * std::sin(t));
  }
  return m + 1;
}

int RegularPolygonPoints(const Point3d& centre, const Point3d& x_direction, const Point3d& y_direction, double radius,
                         int count, Point3d* points, int capacity) {
  if (count < 3 || count > capacity) return -1;
  Matrix4d to, from;
  AxisFrameMatrices(x_direction, y_direction, &to, &from);
  // The frame's axes in world coordinates are the rows of the way back.
  const Point3d x{from.m[0][0], from.m[0][1], from.m[0][2]};
  const Point3d y{from.m[1][0], from.m[1][1], from.m[1][2]};
  for (int k = 0; k < count; ++k) {
    const double t = k2Pi * k / count;
    points[k] = Along(centre, x, radius * std::cos(t), y, radius * std::sin(t));
  }
  return 0;
}

int RectCornersInAxisFrame(const Point3d& centre, const Point3d& axis, const Point3d& reference, double width,
                           double height, Point3d corners[4]) {
  Matrix4d to, from;
  AxisFrameMatrices(axis, reference, &to, &from);
  const Point3d x{from.m[0][0], from.m[0][1], from.m[0][2]};
  const Point3d y{from.m[1][0], from.m[1][1], from.m[1][2]};
  const double w = width / 2.0, h = height / 2.0;
  corners[0] = Along(centre, x, w, y, -h);
  corners[1] = Along(centre, x, w, y, h);
  corners[2] = Along(centre, x, -w, y, h);
  corners[3] = Along(centre, x, -w, y, -h);
  return 0;
}
