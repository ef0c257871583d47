#include "geometry/circle_rect.h"

#include <cmath>

#include "geometry/body_contact.h"
#include "geometry/circle_plane2d.h"
#include "geometry/clip.h"
#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "platform/failure.h"

namespace {

constexpr double kRectTol = kLengthTolerance;

bool RectCoincide2D(const Point3d& a, const Point3d& b) { return PointsDiffer2D(a, b) == 0; }

bool RectRadiusUsable(double r) { return CompareWithTolerance(r, 0.0) == 1; }

// The circle's bounding square lies within the rectangle, 0.001 of slack on
// every side.
bool CircleSquareInRect(const Point3d& r1, const Point3d& r2, const Point3d& centre, double radius) {
  Point3d min, max;
  BoundingBoxOfTwoPoints(r1, r2, &min, &max);
  return centre.x + radius <= max.x + kRectTol && centre.x - radius >= min.x - kRectTol &&
         centre.y + radius <= max.y + kRectTol && centre.y - radius >= min.y - kRectTol;
}

// An arc angle as the extents test expects it: negative angles one turn on;
// angles still outside one turn (more than a turn below 0, or above 2pi)
// reduced, so that the axis tests below see where the arc really runs.
double ExtentsAngle(double a) {
  if (a < 0.0) a += k2Pi;
  if (a < 0.0 || a > k2Pi) a = NormalizeAngleRad(a);
  return a;
}

// The angle, in the caller's orientation, of a point of the turned circle.
double TurnedBack(const Point3d& pt, double phi) {
  return NormalizeAngleRad(PointAngle2D(pt, Point3d{0.0, 0.0, 0.0}) + phi);
}

}  // namespace

int CircleBounds2D(const Point3d& centre, double r, Point3d* min, Point3d* max) {
  if (!RectRadiusUsable(r)) return -1;
  *min = {centre.x - r, centre.y - r, 0.0};
  *max = {centre.x + r, centre.y + r, 0.0};
  return 0;
}

void ArcExtents2D(const Point3d& centre, double r, double start, double end, Point3d* min, Point3d* max) {
  double s = ExtentsAngle(start), e = ExtentsAngle(end);
  if (e < s) e += k2Pi;
  const double ra = std::fabs(r);
  const Point3d sp = {ra * std::cos(s), ra * std::sin(s), 0.0};
  const Point3d ep = {ra * std::cos(e), ra * std::sin(e), 0.0};
  Point3d lo, hi;
  BoundingBoxOfTwoPoints(sp, ep, &lo, &hi);
  if ((s <= kHalfPi && e >= kHalfPi) || (s >= kHalfPi && e >= 7.853981635)) hi.y = ra;
  if ((s <= kPi && e >= kPi) || (s >= kPi && e >= 9.424777962)) lo.x = -ra;
  if ((s <= kThreeHalfPi && e >= kThreeHalfPi) || (s >= kThreeHalfPi && e >= 10.995574289)) {
    lo.y = -ra;
  }
  if (e >= k2Pi) hi.x = ra;
  *min = {lo.x + centre.x, lo.y + centre.y, centre.z};
  *max = {hi.x + centre.x, hi.y + centre.y, centre.z};
}

int BoxVsRect2D(const Point3d& p, const Point3d& q, const Point3d& r, const Point3d& s) {
  const int diagonal = ClassifySegmentInRect2D(p, q, r, s);
  if (diagonal < 1) return diagonal;
  Point3d c[4];
  RectCornersFromDiagonal(p, q, &c[0], &c[1], &c[2], &c[3]);
  for (int i = 0; i < 4; ++i) {
    Point3d hit;
    if (SegmentSegmentIntersect2D(c[i], c[(i + 1) % 4], r, s, &hit) == 0) return 1;
  }
  return -1;
}

int CircleVsRect2D(const Point3d& r1, const Point3d& r2, const Point3d& centre, double radius) {
  if (!RectRadiusUsable(radius)) return VAMO_FAIL(kRectBadInput);
  Point3d c[4];
  RectCornersFromDiagonal(r1, r2, &c[0], &c[1], &c[2], &c[3]);
  if (CircleSquareInRect(r1, r2, centre, radius)) return 0;
  for (int i = 0; i < 4; ++i) {
    Point3d p, q;
    if (CircleSegmentIntersection2D(centre, radius, c[i], c[(i + 1) % 4], &p, &q) > 0) return 1;
  }
  // No side meets the outline: the circle lies outside the rectangle or
  // encloses it.
  Point3d min, max;
  CircleBounds2D(centre, radius, &min, &max);
  const int m = BoxVsRect2D(min, max, r1, r2);
  return m == 1 ? -1 : m;
}

int ArcVsRect2D(const Point3d& centre, double start, double end, double radius, const Point3d& r1, const Point3d& r2) {
  if (!RectRadiusUsable(radius) || RectCoincide2D(r1, r2)) return VAMO_FAIL(kRectBadInput);
  const double s = NormalizeAngleRad(start);
  double e = NormalizeAngleRad(end);
  if (std::fabs(s - e) <= kRectTol) return CircleVsRect2D(r1, r2, centre, radius);
  if (s > e) e += k2Pi;
  if (CircleSquareInRect(r1, r2, centre, radius)) return 0;
  Point3d c[4];
  RectCornersFromDiagonal(r1, r2, &c[0], &c[1], &c[2], &c[3]);
  for (int i = 0; i < 4; ++i) {
    Point3d h1, h2;
    if (ArcSegmentIntersection(centre, radius, s, e, c[i], c[(i + 1) % 4], &h1, &h2) > 0) return 1;
  }
  Point3d min, max;
  ArcExtents2D(centre, radius, s, e, &min, &max);
  const int m = BoxVsRect2D(min, max, r1, r2);
  return m < 1 ? m : -1;
}

void PlanePlaneLinePoint(const Point3d& a, const Point3d& n1, const Point3d& b, const Point3d& n2, Point3d* point,
                         Point3d* direction) {
  Point3d dir;
  UnitCrossProduct(n1, n2, &dir);
  // In the frame of the meeting line (along the depth axis) both planes are
  // seen edge-on, as lines.
  Matrix4d w, w_inv;
  ViewAxisMatrices(dir, &w, &w_inv);
  Point3d a1, b1, m1, m2;
  TransformPoint(a, w, &a1);
  TransformPoint(b, w, &b1);
  MultiplyPointMatrix(n1, w, &m1);
  MultiplyPointMatrix(n2, w, &m2);
  const Point3d a2 = {a1.x - m1.y, a1.y + m1.x, 0.0};
  const Point3d b2 = {b1.x - m2.y, b1.y + m2.x, 0.0};
  Point3d x = {0.0, 0.0, 0.0};
  IntersectLineLine2D(a1, a2, b1, b2, &x);  // parallel planes leave x at the origin
  const Point3d flat = {x.x, x.y, 0.0};
  TransformPoint(flat, w_inv, point);
  *direction = dir;
}

int ClipArcToBand2D(const Point3d& l1, const Point3d& l2, const Point3d& d, const Point3d& centre, double r,
                    double start, double end, double starts[kBandSubArcs], double ends[kBandSubArcs]) {
  if (CompareWithTolerance(r, 0.0) != 1) return 0;
  const double s = NormalizeAngleRad(start);
  const double e = NormalizeAngleRad(end);

  // Turn the picture by -phi so that the lines run horizontally; the centre
  // is the origin.
  const Point3d origin = {0.0, 0.0, 0.0};
  const double phi = PointAngle2D(d, origin);
  Point3d t1, t2;
  RotateVector2D(Point3d{l1.x - centre.x, l1.y - centre.y, 0.0}, -phi, &t1);
  RotateVector2D(Point3d{l2.x - centre.x, l2.y - centre.y, 0.0}, -phi, &t2);
  const double w = t1.y, v = t2.y;

  if (std::fabs(w - v) <= kRectTol) return 0;
  if ((w >= r - kRectTol && v <= -r + kRectTol) || (v >= r - kRectTol && w <= -r + kRectTol)) {
    starts[0] = s;
    ends[0] = e;
    return 1;
  }
  if ((w > r + kRectTol && v > r + kRectTol) || (v < -r - kRectTol && w < -r - kRectTol)) return 0;

  // Counter-clockwise from the bottom the circle passes Pr, Qr, Ql, Pl; the
  // band holds the arcs Pr -> Qr and Ql -> Pl.
  const double lower = w < v ? w : v, upper = w < v ? v : w;
  Point3d pl, pr, qr, ql;
  const bool kp =
      CircleLineIntersection2D(origin, r, Point3d{-1.0, lower, 0.0}, Point3d{1.0, lower, 0.0}, &pl, &pr) == 2;
  const bool kq =
      CircleLineIntersection2D(origin, r, Point3d{-1.0, upper, 0.0}, Point3d{1.0, upper, 0.0}, &qr, &ql) == 2;
  if (kp && pl.x > pr.x) SwapPoints(&pl, &pr);
  if (kq && qr.x < ql.x) SwapPoints(&qr, &ql);

  if (s == e) {  // the full circle
    int n = 0;
    if (kp && kq) {
      starts[n] = TurnedBack(pr, phi);
      ends[n++] = TurnedBack(qr, phi);
      starts[n] = TurnedBack(ql, phi);
      ends[n++] = TurnedBack(pl, phi);
    } else if (kp) {
      starts[n] = TurnedBack(pr, phi);
      ends[n++] = TurnedBack(pl, phi);
    } else if (kq) {
      starts[n] = TurnedBack(ql, phi);
      ends[n++] = TurnedBack(qr, phi);
    }
    return n;
  }

  const double a0 = NormalizeAngleRad(s - phi);
  double a1 = NormalizeAngleRad(e - phi);
  const Point3d sp = {r * std::cos(a0), r * std::sin(a0), 0.0};
  const Point3d ep = {r * std::cos(a1), r * std::sin(a1), 0.0};
  if (a0 >= a1) a1 += k2Pi;

  // Crossings strictly inside the arc, away from its ends.
  double cross[4];
  int n = 0;
  const Point3d* candidates[4] = {&pl, &pr, &qr, &ql};
  for (int i = 0; i < 4; ++i) {
    if ((i < 2 && !kp) || (i >= 2 && !kq)) continue;
    const Point3d& c = *candidates[i];
    if (RectCoincide2D(c, sp) || RectCoincide2D(c, ep)) continue;
    double theta = NormalizeAngleRad(PointAngle2D(c, origin));
    if (a0 >= theta) theta += k2Pi;
    if (a0 < theta && theta < a1) cross[n++] = theta;
  }
  for (int i = 1; i < n; ++i) {  // ascending
    for (int j = i; j > 0 && cross[j] < cross[j - 1]; --j) {
      const double t = cross[j];
      cross[j] = cross[j - 1];
      cross[j - 1] = t;
    }
  }

  // Between two events the arc stays on one side of each line, so one point
  // of a stretch tells whether the stretch lies in the band. The point is
  // taken well inside the stretch, away from its ends: an end lying on a line
  // within the tolerance says nothing about where the arc runs from there.
  auto in_band = [&](double theta) {
    const double y = r * std::sin(theta);
    return (!kp || y > pl.y) && (!kq || y < qr.y);
  };
  if (n >= 1) {
    const bool inside = in_band((a0 + cross[0]) / 2.0);
    double list[6];
    list[0] = s;
    for (int i = 0; i < n; ++i) list[i + 1] = NormalizeAngleRad(cross[i] + phi);
    list[n + 1] = e;
    int count = 0;
    for (int i = inside ? 0 : 1; i <= n && count < kBandSubArcs; i += 2) {
      starts[count] = list[i];
      ends[count++] = list[i + 1];
    }
    return count;
  }

  // No crossing: the arc lies wholly inside the band or wholly outside it.
  if (!(kp || kq) || !in_band((a0 + a1) / 2.0)) return 0;
  starts[0] = s;
  ends[0] = e;
  return 1;
}
