// Silhouette rows of a bend in a view, and the side lines between two end
// circles.
#include "geometry/bend_outline.h"

#include <cmath>

#include "geometry/bend.h"
#include "geometry/crossing.h"
#include "geometry/plane2d.h"
#include "geometry/section_frame.h"
#include "geometry/tessellate.h"
#include "platform/failure.h"

namespace {

Point3d ToView(const Point3d& p, const Matrix4d& m) {
  Point3d q;
  TransformPoint(p, m, &q);
  return q;
}

// One station of the bend's centre path: its point and direction of travel.
struct Station {
  Point3d point;
  Point3d direction;
};

}  // namespace

int BendOutlineInView(const Point3d& p1, const Point3d& d1, double r1, const Point3d& p2, const Point3d& d2, double r2,
                      double bend_radius, double chord, const TessellationSettings& tessellation, const Matrix4d& m,
                      const Matrix4d& m_inv, Point3d* row_a, int* count_a, Point3d* row_b, int* count_b) {
  // Side points of the two ends in the view.
  Point3d l1a, l1b, l2a, l2b;
  if (OffsetPairInView(p1, d1, r1, m, &l1a, &l1b) != 0 || OffsetPairInView(p2, d2, r2, m, &l2a, &l2b) != 0) {
    return VAMO_FAIL(kBendOutlineSidePointsFailed);
  }

  // Where the side lines of the two legs meet (in world, then in the view).
  Point3d xa, xb;
  if (LineLineIntersect3D(ToView(l1a, m_inv), d1, ToView(l2a, m_inv), d2, &xa) != 0 ||
      LineLineIntersect3D(ToView(l1b, m_inv), d1, ToView(l2b, m_inv), d2, &xb) != 0) {
    return VAMO_FAIL(kBendOutlineLinesApart);
  }
  xa = ToView(xa, m);
  xb = ToView(xb, m);

  // The bend of the centre line.
  Point3d centre, t1, t2, x_axis, y_axis;
  double start = 0.0, end = 0.0, rise = 0.0, radius = 0.0;
  if (BendBetweenEnds(p1, d1, p2, d2, bend_radius, &centre, &t1, &t2, &start, &end, &x_axis, &y_axis, &rise, &radius) !=
      0) {
    return VAMO_FAIL(kBendOutlineSolverFailed);
  }

  // A side is sharp when its leg side lines meet before the arc begins: the
  // bend is tighter than the body there, and the side is a mitred corner.
  // Side points at the tangent points cannot fail once the ends' did not
  // (same directions); they start as the ends' side points all the same.
  Point3d t1a = l1a, t1b = l1b, t2a = l2a, t2b = l2b;
  OffsetPairInView(t1, d1, r1, m, &t1a, &t1b);
  OffsetPairInView(t2, d2, r2, m, &t2a, &t2b);
  const bool sharp_a = PointOnSegment2D(l1a, t1a, xa) == 0 || PointOnSegment2D(l2a, t2a, xa) == 0;
  const bool sharp_b = PointOnSegment2D(l1b, t1b, xb) == 0 || PointOnSegment2D(l2b, t2b, xb) == 0;

  // Centre path: lead-in, arc, lead-out. The arc is kept two points short of
  // a row so that both leads fit.
  if (end < start) end += k2Pi;
  Point3d normal;
  UnitCrossProduct(x_axis, y_axis, &normal);
  Point3d arc[kBendOutlineMaxPoints];
  const int arc_count = TessellateBentBodyWithin(centre, start, end, radius, x_axis, normal, rise, chord, m, m_inv,
                                                 tessellation, kBendOutlineMaxPoints - 2, arc);
  if (arc_count < 1) return VAMO_FAIL(kBendOutlineNoPoints);

  Station path[kBendOutlineMaxPoints];
  int n = 0;
  if (PointsDiffer3DFixed(p1, arc[0]) != 0) path[n++] = Station{p1, d1};
  Point3d bend_normal;
  UnitCrossProduct(d1, d2, &bend_normal);
  for (int i = 0; i < arc_count; ++i) {
    const Point3d radial{arc[i].x - centre.x, arc[i].y - centre.y, arc[i].z - centre.z};
    Station s{arc[i], {0.0, 0.0, 0.0}};
    UnitCrossProduct(bend_normal, radial, &s.direction);
    path[n++] = s;
  }
  if (PointsDiffer3DFixed(p2, arc[arc_count - 1]) != 0) path[n++] = Station{p2, d2};

  // Side rows: the radius runs linearly from r1 to r2 over the stations. A
  // station seen along the view axis has no side points and is left out; the
  // rows are kept from crossing between consecutive stations.
  const double step = n > 1 ? (r2 - r1) / (n - 1) : 0.0;
  int k = 0;
  for (int i = 0; i < n; ++i) {
    Point3d sa, sb;
    if (OffsetPairInView(path[i].point, path[i].direction, r1 + i * step, m, &sa, &sb) != 0) {
      continue;
    }
    if (k >= 1) {
      Point3d hit;
      if (SegmentSegmentIntersect2D(row_a[k - 1], sa, row_b[k - 1], sb, &hit) == 0) {
        SwapPoints(&sa, &sb);
      }
    }
    row_a[k] = sa;
    row_b[k] = sb;
    ++k;
  }
  *count_a = k;
  *count_b = k;
  if (sharp_a) {
    row_a[0] = l1a;
    row_a[1] = xa;
    row_a[2] = l2a;
    *count_a = 3;
  }
  if (sharp_b) {
    row_b[0] = l1b;
    row_b[1] = xb;
    row_b[2] = l2b;
    *count_b = 3;
  }
  return 0;
}

int TangentLinesOfTwoCircles2D(const Point3d& c1, double r1, const Point3d& c2, double r2, Point3d line1[2],
                               Point3d line2[2]) {
  // A circle whose radius is not above the tolerance is seen as a point:
  // its lines end at its centre.
  if (!(r1 > kLengthTolerance)) r1 = 0.0;
  if (!(r2 > kLengthTolerance)) r2 = 0.0;

  // The offset direction: the unit vector from c2 to c1 turned +90 degrees.
  Point3d u;
  NormalizeVector(Point3d{c1.x - c2.x, c1.y - c2.y, c1.z - c2.z}, &u);
  Matrix4d turn;
  MatrixRotateZ(-kHalfPi, &turn);
  Point3d n;
  MultiplyPointMatrix(u, turn, &n);
  const double theta = VectorAngle2D(n);
  const double ox = std::cos(theta), oy = std::sin(theta);
  const double qx = std::cos(theta + kPi), qy = std::sin(theta + kPi);

  const Point3d a1{c1.x + r1 * ox, c1.y + r1 * oy, c1.z};
  const Point3d a2{c1.x + r1 * qx, c1.y + r1 * qy, c1.z};
  const Point3d b1{c2.x + r2 * ox, c2.y + r2 * oy, c2.z};
  const Point3d b2{c2.x + r2 * qx, c2.y + r2 * qy, c2.z};

  // Each end is moved onto its circle along the line's normal through the
  // circle's centre.
  auto touching = [](const Point3d& p, const Point3d& q, const Point3d& c, double r) {
    Point3d foot{c.x, c.y, 0.0};
    IntersectLines2D(p, q, c, &foot);
    const double phi = PointAngle2D(foot, c);
    return Point3d{c.x + r * std::cos(phi), c.y + r * std::sin(phi), c.z};
  };
  line1[0] = touching(a1, b1, c1, r1);
  line1[1] = touching(a1, b1, c2, r2);
  line2[0] = touching(a2, b2, c1, r1);
  line2[1] = touching(a2, b2, c2, r2);
  return 0;
}
