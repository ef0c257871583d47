#include "geometry/circle_plane2d.h"

#include <cmath>

#include "geometry/plane2d.h"
#include "platform/failure.h"

namespace {

constexpr double kTol = kLengthTolerance;
constexpr Point3d kZero = {0.0, 0.0, 0.0};

bool Coincide2D(const Point3d& a, const Point3d& b) { return PointsDiffer2D(a, b) == 0; }

// A radius the kernel can work with: above 0.001.
bool RadiusUsable(double r) { return CompareWithTolerance(r, 0.0) == 1; }

Point3d Flat(const Point3d& p) { return {p.x, p.y, 0.0}; }

// base + s * u + t * v in the plane.
Point3d Combine(const Point3d& base, const Point3d& u, double s, const Point3d& v, double t) {
  return {base.x + s * u.x + t * v.x, base.y + s * u.y + t * v.y, 0.0};
}

Point3d Opposite(const Point3d& centre, const Point3d& p) { return {2.0 * centre.x - p.x, 2.0 * centre.y - p.y, 0.0}; }

// The point of the circle in the direction of `toward` seen from the centre.
Point3d CirclePointToward(const Point3d& centre, double r, const Point3d& toward) {
  const double a = NormalizeAngleRad(PointAngle2D(toward, centre));
  return {centre.x + r * std::cos(a), centre.y + r * std::sin(a), 0.0};
}

// Candidates where a circle meets the line ab, from the foot F of the
// perpendicular from the centre (at distance d). When the line runs through
// the centre the candidates are the circle's points towards a and b, or the
// centre itself for an end lying there. Returns whether the line runs
// through the centre.
bool LineCandidates(const Point3d& c, double r, const Point3d& a, const Point3d& b, const Point3d& foot, double d,
                    Point3d* p, Point3d* q) {
  if (d > kTol) {
    const double h = std::sqrt(r * r - d * d);
    const Point3d u = {(foot.x - c.x) / d, (foot.y - c.y) / d, 0.0};
    const Point3d v = {-u.y, u.x, 0.0};
    *p = Combine(c, u, d, v, h);
    *q = Combine(c, u, d, v, -h);
    return false;
  }
  *p = Coincide2D(a, c) ? c : CirclePointToward(c, r, a);
  *q = Coincide2D(b, c) ? c : CirclePointToward(c, r, b);
  return true;
}

// The foot of the perpendicular from c to the line ab and its distance.
double FootOnLine(const Point3d& c, const Point3d& a, const Point3d& b, Point3d* foot) {
  *foot = kZero;
  IntersectLines2D(a, b, c, foot);
  return Distance2D(c, *foot);
}

bool OnArc(const Point3d& pt, const Point3d& centre, double start, double end) {
  return AngleInRange(start, end, PointAngle2D(pt, centre)) == 0;
}

}  // namespace

double TriangleAreaHeron(double a, double b, double c) {
  a = std::fabs(a);
  b = std::fabs(b);
  c = std::fabs(c);
  const double s2 = a + b + c;
  if (!(s2 > 2.0 * a && s2 > 2.0 * b && s2 > 2.0 * c)) return 0.0;
  return std::sqrt((b - a + c) * s2 * (a - b + c) * (a + b - c) * 0.0625);
}

int CircleCircleIntersection2D(const Point3d& centre1, double r1, const Point3d& centre2, double r2, Point3d* p,
                               Point3d* q) {
  *p = kZero;
  *q = kZero;
  if (!RadiusUsable(r1) || !RadiusUsable(r2)) return VAMO_FAIL(kMeetBadRadius);
  // B: the larger circle (circle 2 on a tie), S: the other.
  const bool first_larger = r1 > r2;
  const Point3d big = Flat(first_larger ? centre1 : centre2);
  const Point3d small = Flat(first_larger ? centre2 : centre1);
  const double R = first_larger ? r1 : r2;
  const double rho = first_larger ? r2 : r1;
  const double l = Distance2D(big, small);
  if (l <= kTol) return std::fabs(r1 - r2) <= kTol ? 0 : -1;
  if (R > l + rho + kTol) return kMeetNone;  // the smaller circle lies inside
  const int apart = CompareWithTolerance(l, R + rho);
  if (apart > 0) return kMeetNone;
  const Point3d u = {(small.x - big.x) / l, (small.y - big.y) / l, 0.0};
  if (apart == 0) {
    *p = Combine(big, u, R, u, 0.0);
    return 1;
  }
  const Point3d v = {-u.y, u.x, 0.0};
  const double y = 2.0 * TriangleAreaHeron(l, R, rho) / l;
  // y is a height of a triangle with side R, so y <= R but for rounding.
  const double x = std::sqrt(y < R ? R * R - y * y : 0.0);
  *p = Combine(big, u, x, v, y);
  *q = Combine(big, u, x, v, -y);
  if (Coincide2D(*p, *q)) {
    *q = kZero;
    return 1;
  }
  return 2;
}

int CircumCentre2D(const Point3d& p1, const Point3d& p2, const Point3d& p3, Point3d* centre) {
  const bool c12 = Coincide2D(p1, p2), c13 = Coincide2D(p1, p3), c23 = Coincide2D(p2, p3);
  if (c12 && c13) return VAMO_FAIL(kCircumAllCoincide);
  if (c12) return VAMO_FAIL(kCircumFirstSecondCoincide);
  if (c13) return VAMO_FAIL(kCircumFirstThirdCoincide);
  if (c23) return VAMO_FAIL(kCircumSecondThirdCoincide);

  // The perpendicular bisector of a pair runs through the two meeting points
  // of the circles about both points with the pair's distance as radius.
  const Point3d* pairs[3][2] = {{&p1, &p2}, {&p2, &p3}, {&p3, &p1}};
  Point3d bis[3][2];
  for (int i = 0; i < 3; ++i) {
    const Point3d& a = *pairs[i][0];
    const Point3d& b = *pairs[i][1];
    const double d = Distance2D(a, b);
    if (CircleCircleIntersection2D(a, d, b, d, &bis[i][0], &bis[i][1]) != 2) return VAMO_FAIL(kCircumCollinear);
  }
  Point3d x[3];
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    if (IntersectLineLine2D(bis[i][0], bis[i][1], bis[j][0], bis[j][1], &x[i]) != 0) return VAMO_FAIL(kCircumCollinear);
  }
  *centre = {x[0].x, x[0].y, 0.0};
  return 1;
}

int CircleThroughThreePoints(const Point3d& p1, const Point3d& p2, const Point3d& p3, Point3d* centre, double* radius) {
  Point3d c;
  const int r = CircumCentre2D(p1, p3, p2, &c);
  if (r != 1) return r;
  *centre = c;
  *radius = Distance2D(p1, c);
  return 1;
}

int ArcArcIntersection(const Point3d& centre1, double r1, double start1, double end1, const Point3d& centre2, double r2,
                       double start2, double end2, Point3d* p, Point3d* q) {
  const int k = CircleCircleIntersection2D(centre1, r1, centre2, r2, p, q);
  if (k == 0) return 0;
  if (k < 0) return kMeetNone;
  auto on_both = [&](const Point3d& pt) {
    return OnArc(pt, centre1, start1, end1) && OnArc(pt, centre2, start2, end2);
  };
  if (k == 1) {
    if (on_both(*p)) return 1;
    *p = kZero;
    return kMeetNone;
  }
  const bool first = on_both(*p), second = on_both(*q);
  if (first && second) return 2;
  if (first) {
    *q = kZero;
    return 1;
  }
  if (second) {
    *p = *q;
    *q = kZero;
    return 1;
  }
  *p = kZero;
  *q = kZero;
  return kMeetNone;
}

int CircleLineIntersection2D(const Point3d& centre, double r, const Point3d& a, const Point3d& b, Point3d* p,
                             Point3d* q) {
  *p = kZero;
  *q = kZero;
  if (!RadiusUsable(r) || Coincide2D(a, b)) return kMeetNone;
  const Point3d c = Flat(centre);
  Point3d foot;
  const double d = FootOnLine(c, a, b, &foot);
  if (std::fabs(r - d) <= kTol) {
    *p = Flat(foot);
    return 1;
  }
  if (r < d - kTol) return kMeetNone;
  if (LineCandidates(c, r, a, b, foot, d, p, q)) {
    // Through the centre: always the two opposite points of the line.
    if (Coincide2D(*q, c)) {
      *q = Opposite(c, *p);
    } else if (Coincide2D(*p, c)) {
      *p = Opposite(c, *q);
    }
    if (Coincide2D(*p, *q)) *q = Opposite(c, *p);
  }
  return 2;
}

int CircleSegmentIntersection2D(const Point3d& centre, double r, const Point3d& a, const Point3d& b, Point3d* p,
                                Point3d* q) {
  *p = kZero;
  *q = kZero;
  if (!RadiusUsable(r)) return VAMO_FAIL(kMeetBadRadius);
  const Point3d c = Flat(centre);
  Point3d foot;
  const double d = FootOnLine(c, a, b, &foot);
  if (std::fabs(r - d) <= kTol) {
    const Point3d f = Flat(foot);
    if (PointOnSegment2D(a, b, f) != 0) return kMeetNone;
    *p = f;
    return 1;
  }
  if (r < d - kTol) return kMeetNone;
  Point3d cp, cq;
  const bool through_centre = LineCandidates(c, r, a, b, foot, d, &cp, &cq);
  // A candidate at the centre stands for a segment end lying there.
  auto counts = [&](const Point3d& pt) {
    return PointOnSegment2D(a, b, pt) == 0 && !(through_centre && Coincide2D(pt, c));
  };
  const bool first = counts(cp), second = counts(cq);
  if (first && second) {
    *p = cp;
    if (Coincide2D(cp, cq)) return 1;
    *q = cq;
    return 2;
  }
  if (first || second) {
    *p = first ? cp : cq;
    return 1;
  }
  return kMeetNone;
}
