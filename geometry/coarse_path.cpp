#include "geometry/coarse_path.h"

#include "geometry/bend.h"
#include "geometry/body_contact.h"
#include "geometry/crossing.h"
#include "geometry/curve.h"
#include "geometry/plane2d.h"
#include "geometry/section_frame.h"

namespace {

// Arc points of a bend below a full turn at the fixed step.
constexpr int kBendArcMaxPoints = kCoarsePathMaxPoints - 2;
static_assert(kFixedCurvePoints + 2 <= kCoarsePathMaxPoints, "a type-6 path fits");

// The ends joined by a bend at the fixed step: `first` in front when it
// differs from the arc's first point, `last` behind when it differs from
// the arc's last. -1 when the bend cannot be solved.
int BendWithEnds(const Point3d& first, const Point3d& d0, const Point3d& last, const Point3d& d1, double radius,
                 Point3d* points) {
  Point3d centre, t1, t2, u, v;
  double start, end, rise, used;
  if (BendBetweenEnds(first, d0, last, d1, radius, &centre, &t1, &t2, &start, &end, &u, &v, &rise, &used) != 0) {
    return -1;
  }
  Point3d axis;
  UnitCrossProduct(u, v, &axis);
  Point3d arc[kBendArcMaxPoints];
  int n = 0;
  if (RisingArcPoints(centre, start, end, used, u, axis, rise, kFixedArcStep, &n, arc, kBendArcMaxPoints) != 0 ||
      n < 1) {
    return -1;
  }
  int k = 0;
  if (PointsDiffer3DFixed(first, arc[0]) != 0) points[k++] = first;
  for (int i = 0; i < n; ++i) points[k++] = arc[i];
  if (PointsDiffer3DFixed(last, arc[n - 1]) != 0) points[k++] = last;
  return k;
}

// The eleven-point curve from (a, d0) to (b, d1); its own ends are the
// reference points of both ends, as on a centre line.
int FixedCurve(const Point3d& a, const Point3d& d0, const Point3d& b, const Point3d& d1, Point3d* points) {
  Point3d directions[kFixedCurvePoints];
  return CurveBetweenEndsFixed(a, d0, a, b, d1, b, points, directions);
}

}  // namespace

int CoarseConnectionPath(const Point3d& p0, const Point3d& d0, const Point3d& p1, const Point3d& d1, double radius,
                         int joint_type, Point3d* points, double offset0, double offset1) {
  switch (joint_type) {
    case 1:
      points[0] = p0;
      points[1] = p1;
      return 2;
    case 2: {
      Point3d corner;
      if (LineLineIntersect3D(p0, d0, p1, d1, &corner) != 0) return 0;
      points[0] = p0;
      points[1] = corner;
      points[2] = p1;
      return 3;
    }
    case 3:
    case 4:
      return BendWithEnds(p0, d0, p1, d1, joint_type == 3 ? 0.0 : radius, points);
    case 5:
      return FixedCurve(p0, d0, p1, d1, points);
    case 6: {
      Point3d centre, foot0, foot1;
      if (FilletByOffsets(p0, d0, p1, d1, offset0, offset1, &centre, &foot0, &foot1, nullptr) != 0) {
        return FixedCurve(p0, d0, p1, d1, points);
      }
      Point3d curve[kFixedCurvePoints];
      const int n = FixedCurve(foot0, d0, foot1, d1, curve);
      if (n < 2) return n;
      int k = 0;
      if (PointsDiffer3DFixed(p0, curve[0]) != 0) points[k++] = p0;
      for (int i = 0; i < n; ++i) points[k++] = curve[i];
      if (PointsDiffer3DFixed(p1, curve[n - 1]) != 0) points[k++] = p1;
      return k;
    }
    default:
      return 0;
  }
}

int ConnectionSideLine(const Point3d& a, const Point3d& d0, const Point3d& c0, const Point3d& b, const Point3d& d1,
                       const Point3d& c1, double bend_radius, int joint_type, Point3d* points) {
  switch (joint_type) {
    case 1:
      points[0] = a;
      points[1] = b;
      return 2;
    case 2: {
      Point3d corner;
      if (LineLineIntersect3D(a, d0, b, d1, &corner) != 0) return 0;
      points[0] = a;
      points[1] = corner;
      points[2] = b;
      return 3;
    }
    case 3:
    case 4:
      return BendWithEnds(a, d0, b, d1, joint_type == 3 ? 0.0 : bend_radius, points);
    case 5: {
      Point3d directions[kFixedCurvePoints];
      return CurveBetweenEndsFixed(a, d0, c0, b, d1, c1, points, directions);
    }
    default:
      return 0;
  }
}

int BandOutline(const Point3d& p0, const Point3d& w0, const Point3d& n0, double width0, const Point3d& p1,
                const Point3d& w1, const Point3d& n1, double width1, const double bend_radii[2],
                const int joint_types[2], Point3d* points) {
  Point3d r0, r1;
  UnitCrossProduct(n0, w0, &r0);
  UnitCrossProduct(n1, w1, &r1);
  Point3d a0, b0, a1, b1;
  CentredSegmentOnAxis(p0, w0, r0, width0, &a0, &b0);
  CentredSegmentOnAxis(p1, w1, r1, width1, &a1, &b1);

  // Seen in the plane of the two path directions, the sides must not cross:
  // end cross-lines given in opposite senses swap the end partners. Equal
  // path directions span no plane; the band's own plane at the start is
  // taken then, which for a band lying flat is the world XY plane, and which
  // still separates the sides of a band standing on edge.
  Matrix4d to, from;
  if (PlaneFrameOfDirections(n0, n1, &to, &from) != 0) ViewAxisMatrices(r0, &to, &from);
  Point3d fa0, fa1, fb0, fb1, hit;
  MultiplyPointMatrix(a0, to, &fa0);
  MultiplyPointMatrix(a1, to, &fa1);
  MultiplyPointMatrix(b0, to, &fb0);
  MultiplyPointMatrix(b1, to, &fb1);
  if (SegmentSegmentIntersect2D(fa0, fa1, fb0, fb1, &hit) == 0) SwapPoints(&a1, &b1);

  int total = 0;
  const int na = ConnectionSideLine(a0, n0, p0, a1, n1, p1, bend_radii[0], joint_types[0], points);
  if (na > 0) total = na;
  Point3d side_b[kCoarsePathMaxPoints];
  const int nb = ConnectionSideLine(b0, n0, p0, b1, n1, p1, bend_radii[1], joint_types[1], side_b);
  for (int i = nb - 1; i >= 0; --i) points[total++] = side_b[i];
  return total;
}
