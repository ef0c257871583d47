// Sections placed in the frame of a direction, and small view constructions.
#include "geometry/section_frame.h"

#include <cmath>

#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "platform/failure.h"

namespace {

// The frame of direction and reference (direction on +X, reference on +Z)
// with the centre's frame coordinates, so that a section can be laid out in
// the frame's XY plane about the centre and carried back.
struct SectionFrame {
  Matrix4d to_frame;
  Matrix4d from_frame;
  Point3d centre;  // in frame coordinates

  SectionFrame(const Point3d& c, const Point3d& direction, const Point3d& reference) {
    AxisFrameMatricesZ(direction, reference, &to_frame, &from_frame);
    TransformPoint(c, to_frame, &centre);
  }

  // The world point at frame offset (u, v) from the centre.
  Point3d Place(double u, double v) const {
    Point3d p{centre.x + u, centre.y + v, centre.z};
    TransformPoint(p, from_frame, &p);
    return p;
  }
};

}  // namespace

int RectCornersInFrame(const Point3d& centre, const Point3d& direction, const Point3d& reference, double w, double h,
                       Point3d out[4]) {
  const SectionFrame frame(centre, direction, reference);
  const double hw = w / 2.0, hh = h / 2.0;
  out[0] = frame.Place(hw, -hh);
  out[1] = frame.Place(hw, hh);
  out[2] = frame.Place(-hw, hh);
  out[3] = frame.Place(-hw, -hh);
  return 0;
}

int RegularPolygonInFrame(const Point3d& centre, const Point3d& direction, const Point3d& reference, double r, int n,
                          Point3d* out) {
  if (n < 3) return VAMO_FAIL(kKernelFailed);
  const SectionFrame frame(centre, direction, reference);
  // A row vector times MatrixRotateZ(-a) turns it by +a: counter-clockwise
  // about the reference. Each vertex is turned from the previous one, as
  // stored outlines were produced that way.
  Matrix4d turn;
  MatrixRotateZ(-k2Pi / n, &turn);
  Point3d rel{r, 0.0, 0.0};
  for (int i = 0; i < n; ++i) {
    out[i] = frame.Place(rel.x, rel.y);
    TransformPoint(rel, turn, &rel);
  }
  return 0;
}

int BoxCornerInFrame(const Point3d& centre, const Point3d& direction, const Point3d& reference, double w, Point3d* p1,
                     Point3d* p2) {
  const SectionFrame frame(centre, direction, reference);
  *p1 = frame.Place(w / 2.0, 0.0);
  *p2 = frame.Place(-w / 2.0, 0.0);
  return 0;
}

int CentredSegmentOnAxis(const Point3d& point, const Point3d& axis, const Point3d& reference, double length, Point3d* a,
                         Point3d* b) {
  return BoxCornerInFrame(point, axis, reference, length, a, b);
}

int ProjectArcToFrame(const Point3d& centre, double r, Point3d* direction, Point3d* reference, double start, double end,
                      Point3d* start_out, Point3d* end_out) {
  // Normalised one after the other: a zero reference still leaves the
  // direction normalised. A zero vector stays zero.
  if (NormalizeVector(*direction, direction) != 0) return VAMO_FAIL(kKernelFailed);
  if (NormalizeVector(*reference, reference) != 0) return VAMO_FAIL(kKernelFailed);
  const Point3d d = *direction, n = *reference;
  if (DirectionsParallel(d, n) == 0) return VAMO_FAIL(kKernelFailed);

  Matrix4d to_frame, from_frame;
  AxisFrameMatricesZ(d, n, &to_frame, &from_frame);
  Point3d c;
  TransformPoint(centre, to_frame, &c);
  Point3d s, e;
  ArcEndPoints(c, r, start, end, &s, &e);
  s.z = c.z;
  e.z = c.z;
  MultiplyPointMatrix(s, from_frame, start_out);
  MultiplyPointMatrix(e, from_frame, end_out);
  return 0;
}

void LineEndsAtAngle(const Point3d& base, const Point3d& target, double along, double half, Point3d* p1, Point3d* p2) {
  const double a = PointAngle2D(target, base);
  const double ux = std::cos(a), uy = std::sin(a);
  // V is U turned +90 degrees: (-uy, ux).
  const double mx = base.x + along * ux, my = base.y + along * uy;
  *p1 = Point3d{mx - half * uy, my + half * ux, base.z};
  *p2 = Point3d{mx + half * uy, my - half * ux, base.z};
}

int SideOfViewDirection(const Point3d& a, const Point3d& b, const Point3d& c, const Point3d& d) {
  const Point3d e{b.x + d.x, b.y + d.y, b.z + d.z};
  Matrix4d to_z, from_z;
  ViewAxisMatrices(Point3d{c.x - a.x, c.y - a.y, c.z - a.z}, &to_z, &from_z);
  Point3d f;
  TransformPoint(e, to_z, &f);
  if (f.z > 0.0) return 1;
  if (f.z < 0.0) return -1;
  return 0;
}

int OffsetPairInView(const Point3d& p, const Point3d& v, double w, const Matrix4d& m, Point3d* p1, Point3d* p2) {
  Point3d q, tip;
  TransformPoint(p, m, &q);
  TransformPoint(Point3d{p.x + v.x, p.y + v.y, p.z + v.z}, m, &tip);
  const Point3d t{tip.x - q.x, tip.y - q.y, 0.0};
  Point3d o{0.0, 0.0, 0.0};
  if (TurnedOffset2D(t, MatrixScaleFactor(m) * w, &o) != 0) return VAMO_FAIL(kKernelFailed);
  *p1 = Point3d{q.x + o.x, q.y + o.y, q.z};
  *p2 = Point3d{q.x - o.x, q.y - o.y, q.z};
  return 0;
}
