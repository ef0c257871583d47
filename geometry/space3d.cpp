#include "geometry/space3d.h"

#include <cmath>

#include "geometry/plane2d.h"

namespace {

bool SpaceNearZero(double v) { return std::fabs(v) <= kLengthTolerance; }

double SpaceCoord(const Point3d& p, int axis) {
  switch (axis) {
    case 0:
      return p.x;
    case 1:
      return p.y;
    default:
      return p.z;
  }
}

void SetCoord(Point3d* p, int axis, double v) {
  switch (axis) {
    case 0:
      p->x = v;
      break;
    case 1:
      p->y = v;
      break;
    default:
      p->z = v;
      break;
  }
}

// The projection of a line onto the plane of two axes, as a 2D line.
struct Projection {
  Point3d p0;
  Point3d p1;
};

Projection Project(const Point3d& a, const Point3d& b, int u, int v) {
  return {{SpaceCoord(a, u), SpaceCoord(a, v), 0.0}, {SpaceCoord(b, u), SpaceCoord(b, v), 0.0}};
}

// The coordinate `k` of the line p0p1 at the point whose coordinates on the
// axes `first` and `second` are given: constant when the line keeps k,
// otherwise interpolated along `first` when the line runs along it, else
// along `second`.
double ThirdCoordinate(const Point3d& p0, const Point3d& p1, int k, int first, double at_first, int second,
                       double at_second) {
  const double k0 = SpaceCoord(p0, k), k1 = SpaceCoord(p1, k);
  if (SpaceNearZero(k1 - k0)) return k0;
  const double f0 = SpaceCoord(p0, first), f1 = SpaceCoord(p1, first);
  if (!SpaceNearZero(f1 - f0)) return k0 + (at_first - f0) / (f1 - f0) * (k1 - k0);
  const double s0 = SpaceCoord(p0, second), s1 = SpaceCoord(p1, second);
  return k0 + (at_second - s0) / (s1 - s0) * (k1 - k0);
}

// A projection that is a single point (the line runs along the dropped axis).
bool IsSinglePoint(const Projection& p) { return SpaceNearZero(p.p1.x - p.p0.x) && SpaceNearZero(p.p1.y - p.p0.y); }

// The projection reduced to one number: its intercept on the second axis at
// first = 0 when it runs along the first axis, else its constant first
// coordinate.
double Intercept(const Projection& p) {
  const double du = p.p1.x - p.p0.x;
  if (!SpaceNearZero(du)) return p.p0.y - (p.p1.y - p.p0.y) / du * p.p0.x;
  return p.p0.x;
}

// Two projections that did not meet and are parallel and apart: the lines
// cannot meet at all.
bool ApartInProjection(const Projection& a, const Projection& b) {
  if (IsSinglePoint(a) || IsSinglePoint(b)) return false;
  return !SpaceNearZero(Intercept(a) - Intercept(b));
}

enum class ProjectionResult { kMeet, kMissThirdAxis, kNoPoint };

// Meeting point of the lines in the projection onto axes u and v; the third
// axis k of both lines must agree there. `first` and `second` are the axes
// along which k is interpolated, in order of preference.
ProjectionResult MeetInProjection(const Point3d& a0, const Point3d& a1, const Point3d& b0, const Point3d& b1, int u,
                                  int v, int k, int first, int second, const Projection& pa, const Projection& pb,
                                  Point3d* out) {
  Point3d hit = {0.0, 0.0, 0.0};
  if (IntersectLineLine2D(pa.p0, pa.p1, pb.p0, pb.p1, &hit) != 0) {
    return ProjectionResult::kNoPoint;
  }
  const double at_first = first == u ? hit.x : hit.y;
  const double at_second = second == u ? hit.x : hit.y;
  const double ka = ThirdCoordinate(a0, a1, k, first, at_first, second, at_second);
  const double kb = ThirdCoordinate(b0, b1, k, first, at_first, second, at_second);
  if (!SpaceNearZero(ka - kb)) return ProjectionResult::kMissThirdAxis;
  SetCoord(out, u, hit.x);
  SetCoord(out, v, hit.y);
  SetCoord(out, k, ka);
  return ProjectionResult::kMeet;
}

}  // namespace

int ProjectPointOnLine3D(const Point3d& p0, const Point3d& p1, const Point3d& q, Point3d* foot, double* distance) {
  if (PointsDiffer3DFixed(p0, p1) == 0) return -1;
  const Point3d from = q;
  Point3d d, w;
  VectorBetween(p0, p1, &d);
  VectorBetween(p0, from, &w);
  const double t = DotProduct(w, d) / DotProduct(d, d);
  Point3d f;
  InterpolatePoint(p0, p1, t, &f);
  *foot = f;
  *distance = GetDistance3D(from, f);
  return 0;
}

int PointOnLine3D(const Point3d& a, const Point3d& b, const Point3d& q) {
  Point3d d, u;
  VectorBetween(a, b, &d);
  if (NormalizeVector(d, &u) != 0) return -1;
  if (PointsDiffer3DFixed(q, a) == 0 || PointsDiffer3DFixed(q, b) == 0) return 0;
  Point3d w, v;
  VectorBetween(a, q, &w);
  NormalizeVector(w, &v);
  const Point3d minus_v = {-v.x, -v.y, -v.z};
  if (PointsDiffer3DFixed(u, v) == 0 || PointsDiffer3DFixed(u, minus_v) == 0) return 0;
  return -1;
}

int PointOnSegment3D(const Point3d& a, const Point3d& b, const Point3d& q) {
  const int on_line = PointOnLine3D(a, b, q);
  if (on_line != 0) return on_line;
  for (int axis = 0; axis < 3; ++axis) {
    const double qa = SpaceCoord(q, axis), aa = SpaceCoord(a, axis), ba = SpaceCoord(b, axis);
    if (aa - qa > kLengthTolerance && ba - qa > kLengthTolerance) return -1;
    if (qa - aa > kLengthTolerance && qa - ba > kLengthTolerance) return -1;
  }
  return 0;
}

int PointParamOnSegment(const Point3d& a, const Point3d& b, const Point3d& q, double* t) {
  const int on_segment = PointOnSegment3D(a, b, q);
  if (on_segment != 0) return on_segment;
  const double length = GetDistance3D(a, b);
  if (length == 0.0) return -1;
  *t = GetDistance3D(a, q) / length;
  return 0;
}

void ClosestPointOnSegment3D(const Point3d& a_in, const Point3d& b_in, const Point3d& q_in, Point3d* nearest,
                             double* distance) {
  const Point3d a = a_in, b = b_in, q = q_in;
  if (PointsDiffer3DFixed(a, b) == 0) {
    *nearest = a;
    *distance = GetDistance3D(a, q);
    return;
  }
  Point3d foot;
  double to_foot = 0.0;
  ProjectPointOnLine3D(a, b, q, &foot, &to_foot);
  if (PointOnSegment3D(a, b, foot) == 0) {
    *nearest = foot;
    *distance = to_foot;
    return;
  }
  const double to_a = GetDistance3D(q, a), to_b = GetDistance3D(q, b);
  if (to_a < to_b) {
    *nearest = a;
    *distance = to_a;
  } else {
    *nearest = b;
    *distance = to_b;
  }
}

int LineLineIntersectByProjection3D(const Point3d& a0_in, const Point3d& a1_in, const Point3d& b0_in,
                                    const Point3d& b1_in, Point3d* out) {
  const Point3d a0 = a0_in, a1 = a1_in, b0 = b0_in, b1 = b1_in;
  *out = {0.0, 0.0, 0.0};
  if (PointsDiffer3DFixed(a0, a1) == 0 || PointsDiffer3DFixed(b0, b1) == 0) return -1;

  Point3d hit = {0.0, 0.0, 0.0};
  // XY first; z is interpolated along x, else along y.
  const Projection xy_a = Project(a0, a1, 0, 1), xy_b = Project(b0, b1, 0, 1);
  ProjectionResult r = MeetInProjection(a0, a1, b0, b1, 0, 1, 2, 0, 1, xy_a, xy_b, &hit);
  if (r == ProjectionResult::kMissThirdAxis) return -1;
  if (r == ProjectionResult::kMeet) {
    *out = hit;
    return 0;
  }
  bool apart = ApartInProjection(xy_a, xy_b);

  // XZ; y is interpolated along z, else along x.
  const Projection xz_a = Project(a0, a1, 0, 2), xz_b = Project(b0, b1, 0, 2);
  r = MeetInProjection(a0, a1, b0, b1, 0, 2, 1, 2, 0, xz_a, xz_b, &hit);
  if (r == ProjectionResult::kMissThirdAxis) return -1;
  if (r == ProjectionResult::kMeet) {
    if (apart) return -1;
    *out = hit;
    return 0;
  }
  apart = apart || ApartInProjection(xz_a, xz_b);

  // YZ; x is interpolated along z, else along y.
  const Projection yz_a = Project(a0, a1, 1, 2), yz_b = Project(b0, b1, 1, 2);
  r = MeetInProjection(a0, a1, b0, b1, 1, 2, 0, 2, 1, yz_a, yz_b, &hit);
  if (r != ProjectionResult::kMeet || apart) return -1;
  *out = hit;
  return 0;
}

int VectorsNotParallel(const Point3d& u, const Point3d& v) {
  if (SpaceNearZero(u.x) && SpaceNearZero(u.y) && SpaceNearZero(u.z)) return -1;
  if (SpaceNearZero(v.x) && SpaceNearZero(v.y) && SpaceNearZero(v.z)) return -1;
  double c = DotProduct(u, v) / (std::sqrt(DotProduct(u, u)) * std::sqrt(DotProduct(v, v)));
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  const double angle = std::acos(c);
  return (ParallelAngleTolerance < angle && angle < kPi - ParallelAngleTolerance) ? 0 : -1;
}

int IntersectSegmentAxisPlane(const Point3d& p0, const Point3d& p1, int axis, double value, Point3d* out) {
  if (axis != 0 && axis != 1) axis = 2;
  const double c0 = SpaceCoord(p0, axis), c1 = SpaceCoord(p1, axis);
  const int side0 = CompareWithTolerance(c0, value);
  const int side1 = CompareWithTolerance(c1, value);
  if (side0 == side1) return -1;
  // The sides differ, so c1 - c0 is not 0.
  const double t = (value - c0) / (c1 - c0);
  Point3d hit;
  InterpolatePoint(p0, p1, t, &hit);
  SetCoord(&hit, axis, value);
  *out = hit;
  return 0;
}
