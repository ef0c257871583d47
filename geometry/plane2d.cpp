#include "geometry/plane2d.h"

#include <cmath>

#include "platform/failure.h"

const double ParallelAngleTolerance = kParallelTolerance;

namespace {

bool PlaneNearZero(double v) { return std::fabs(v) <= kLengthTolerance; }

// Both within 0.001 of each other in x and in y.
bool PlaneCoincide2D(const Point3d& a, const Point3d& b) {
  return PlaneNearZero(a.x - b.x) && PlaneNearZero(a.y - b.y);
}

// v within [lo, hi] widened by 0.001, whichever of lo and hi is the larger.
bool InWidenedRange(double v, double lo, double hi) {
  if (lo > hi) {
    const double t = lo;
    lo = hi;
    hi = t;
  }
  return v >= lo - kLengthTolerance && v <= hi + kLengthTolerance;
}

bool InWidenedBox(const Point3d& q, const Point3d& a, const Point3d& b) {
  return InWidenedRange(q.x, a.x, b.x) && InWidenedRange(q.y, a.y, b.y);
}

// Reduces a by whole turns of `turn` into [0, turn). The count of turns is
// truncated toward zero; a negative remainder gets one more turn.
double NormalizeBy(double a, double turn) {
  // std::trunc rather than a cast to int: the same count for every angle an
  // int can count, and no overflow for the rest.
  const double k = std::trunc(a / turn);
  double r = a - k * turn;
  if (r < 0.0) {
    r += turn;
    // A tiny negative remainder rounds to a whole turn: that angle is 0.
    if (r >= turn) r = 0.0;
  }
  // Once a double no longer holds the angle to within a turn (near 1e18
  // radians and beyond), k * turn is rounded by more than a turn and the
  // remainder lands anywhere, even far outside [0, turn) or at infinity:
  // take the exact remainder then. The angles of real drawings never get
  // here, so their results stay as they were.
  if (!(r >= 0.0 && r < turn) && std::isfinite(a)) {
    r = std::fmod(a, turn);
    if (r < 0.0) r += turn;
    if (r >= turn) r = 0.0;
  }
  return r;
}

}  // namespace

// ---- Angles ---------------------------------------------------------------

double NormalizeAngleRad(double a) { return NormalizeBy(a, k2Pi); }

double NormalizeAngleDeg(double a) { return NormalizeBy(a, 360.0); }

double VectorAngle2D(const Point3d& v) {
  if (PlaneNearZero(v.x) && PlaneNearZero(v.y)) return 0.0;
  return std::atan2(v.y, v.x);
}

double PointAngle2D(const Point3d& a, const Point3d& b) { return VectorAngle2D(Point3d{a.x - b.x, a.y - b.y, 0.0}); }

double VectorAngleDeg(const Point3d& v) { return RadToDeg(VectorAngle2D(v)); }

double PointAngleDeg(const Point3d& a, const Point3d& b) { return RadToDeg(PointAngle2D(a, b)); }

double AngleDifferenceCCW(double a, double b) {
  a = NormalizeAngleRad(a);
  b = NormalizeAngleRad(b);
  if (a < b) return b - a;
  return k2Pi - (a - b);
}

int AngleInRange(double start, double end, double x) {
  const double s = NormalizeAngleRad(start);
  double e = NormalizeAngleRad(end);
  x = NormalizeAngleRad(x);
  if (std::fabs(s - e) <= kLengthTolerance || s > e) e += k2Pi;
  if (s > x + kLengthTolerance) x += k2Pi;
  if (s > x + kLengthTolerance) return -1;
  return x <= e + kLengthTolerance ? 0 : -1;
}

double VertexAngle2D(const Point3d& a, const Point3d& b, const Point3d& vertex, double* angle, double* supplement) {
  double distance, to_a, to_b;
  Point3d point;
  DistanceAndAngles2D(vertex, a, b, &distance, &to_a, &to_b, &point);
  const double d = AngleDifferenceCCW(to_a, to_b);
  const double inner = d <= kPi ? d : k2Pi - d;
  *angle = inner;
  *supplement = kPi - inner;
  return d;
}

void DistanceAndAngles2D(const Point3d& a, const Point3d& b, const Point3d& c, double* distance, double* angle_b,
                         double* angle_c, Point3d* point) {
  const double d = Distance2D(a, b);
  const double ab = VectorAngle2D(Point3d{b.x - a.x, b.y - a.y, 0.0});
  const double ac = VectorAngle2D(Point3d{c.x - a.x, c.y - a.y, 0.0});
  const Point3d p = {a.x + d * std::cos(ac), a.y + d * std::sin(ac), 0.0};
  *distance = d;
  *angle_b = ab;
  *angle_c = ac;
  *point = p;
}

void RotateVector2D(const Point3d& v, double angle, Point3d* out) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double x = v.x, y = v.y;
  out->x = x * c - y * s;
  out->y = x * s + y * c;
}

int PointAtAngle(double angle, double r, Point3d* out) {
  *out = {r * std::cos(angle), r * std::sin(angle), 0.0};
  return 0;
}

void ArcEndPoints(const Point3d& centre, double r, double a0, double a1, Point3d* start, Point3d* end) {
  const double cx = centre.x, cy = centre.y;
  *start = {cx + r * std::cos(a0), cy + r * std::sin(a0), 0.0};
  *end = {cx + r * std::cos(a1), cy + r * std::sin(a1), 0.0};
}

// ---- Lines and segments ---------------------------------------------------

int IntersectLines2D(const Point3d& p0, const Point3d& p1, const Point3d& q, Point3d* foot) {
  const double dx = p1.x - p0.x, dy = p1.y - p0.y;
  const double qx = q.x, qy = q.y;
  if (PlaneNearZero(dx) && PlaneNearZero(dy)) {
    foot->x = p0.x;
    foot->y = p0.y;
    return 0;
  }
  if (PlaneNearZero(dy)) {
    foot->y = p0.y;
    foot->x = qx;
    return 1;
  }
  if (PlaneNearZero(dx)) {
    foot->x = p0.x;
    foot->y = qy;
    return 2;
  }
  const double k = dy / dx;
  const double c = p0.y - p0.x * k;
  const double x = (qx * dx / dy + qy - c) / (dx / dy + dy / dx);
  foot->x = x;
  foot->y = x * k + c;
  return 3;
}

double* DistanceToLine2D(const Point3d& p0, const Point3d& p1, const Point3d& q, Point3d* foot, double* distance) {
  const Point3d from = q;
  IntersectLines2D(p0, p1, from, foot);
  *distance = Distance2D(from, *foot);
  return distance;
}

void DistanceToSegment2D(const Point3d& p0, const Point3d& p1, const Point3d& q, Point3d* nearest, double* distance) {
  const Point3d a = p0, b = p1, from = q;
  Point3d n = {0.0, 0.0, 0.0};
  if (PlaneCoincide2D(a, b)) {
    n = a;
  } else {
    IntersectLines2D(a, b, from, &n);
    const double len = Distance2D(a, b);
    const double m = Distance2D(a, n);
    const double k = Distance2D(b, n);
    // The foot beyond one end of the segment: that end is the nearest point.
    if (len < m && m > k) {
      n = b;
    } else if (len < k && m < k) {
      n = a;
    }
  }
  nearest->x = n.x;
  nearest->y = n.y;
  *distance = Distance2D(from, n);
}

int LinesNotParallel2D(const Point3d& a0, const Point3d& a1, const Point3d& b0, const Point3d& b1, double tol) {
  const double ax = a1.x - a0.x, ay = a1.y - a0.y;
  const double bx = b1.x - b0.x, by = b1.y - b0.y;
  if (PlaneNearZero(ax) && PlaneNearZero(ay)) return -1;
  if (PlaneNearZero(bx) && PlaneNearZero(by)) return -1;
  double c = (ax * bx + ay * by) / (std::sqrt(ax * ax + ay * ay) * std::sqrt(bx * bx + by * by));
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  const double angle = std::acos(c);
  return (tol < angle && angle < kPi - tol) ? 1 : 0;
}

int LineLineIntersect2D(const Point3d& a0_in, const Point3d& a1_in, const Point3d& b0_in, const Point3d& b1_in,
                        double tol, Point3d* out) {
  // Copies first: out may be one of the inputs and is cleared before the tests.
  const Point3d a0 = a0_in, a1 = a1_in, b0 = b0_in, b1 = b1_in;
  *out = {0.0, 0.0, 0.0};
  // The angle test comes first so that the closed form below is never
  // evaluated for nearly parallel lines.
  if (LinesNotParallel2D(a0, a1, b0, b1, tol) < 1) return -1;
  const double dxa = a1.x - a0.x, dya = a1.y - a0.y;
  const double dxb = b1.x - b0.x, dyb = b1.y - b0.y;
  const double h = dyb * dxa, l = dya * dxb;
  const double d = h - l;
  if (std::fabs(d) <= 2.220446049250313e-16) return VAMO_FAIL(kLineLineSingular);
  out->x = (l * a0.x - h * b0.x + (b0.y - a0.y) * dxa * dxb) / -d;
  out->y = (dxa * dyb * a0.y - dxb * dya * b0.y + (b0.x - a0.x) * dya * dyb) / d;
  return 0;
}

int IntersectLineLine2D(const Point3d& a0, const Point3d& a1, const Point3d& b0, const Point3d& b1, Point3d* out) {
  return LineLineIntersect2D(a0, a1, b0, b1, ParallelAngleTolerance, out);
}

int LineLineIntersectOnSegments(const Point3d& a0_in, const Point3d& a1_in, const Point3d& b0_in, const Point3d& b1_in,
                                double tol, Point3d* out) {
  const Point3d a0 = a0_in, a1 = a1_in, b0 = b0_in, b1 = b1_in;
  const int r = LineLineIntersect2D(a0, a1, b0, b1, tol, out);
  if (r != 0) return r;
  if (PointOnSegment2D(a0, a1, *out) != 0 || PointOnSegment2D(b0, b1, *out) != 0) {
    *out = {0.0, 0.0, 0.0};
    return -1;
  }
  return 0;
}

int SegmentSegmentIntersect2D(const Point3d& a0_in, const Point3d& a1_in, const Point3d& b0_in, const Point3d& b1_in,
                              Point3d* out) {
  const Point3d a0 = a0_in, a1 = a1_in, b0 = b0_in, b1 = b1_in;
  const int r = IntersectLineLine2D(a0, a1, b0, b1, out);
  if (r != 0) return r;
  if (!InWidenedBox(*out, a0, a1) || !InWidenedBox(*out, b0, b1)) {
    *out = {0.0, 0.0, 0.0};
    return -1;
  }
  return 0;
}

namespace {

enum class LineKind { kPoint, kVertical, kHorizontal, kSloped };

struct ClassifiedLine {
  LineKind kind;
  double k;  // slope, sloped lines only
  double c;  // intercept, sloped lines only
};

ClassifiedLine ClassifyLine(const Point3d& p0, const Point3d& p1) {
  const double dx = p1.x - p0.x, dy = p1.y - p0.y;
  if (PlaneNearZero(dx) && PlaneNearZero(dy)) return {LineKind::kPoint, 0.0, 0.0};
  if (PlaneNearZero(dx)) return {LineKind::kVertical, 0.0, 0.0};
  if (PlaneNearZero(dy)) return {LineKind::kHorizontal, 0.0, 0.0};
  const double k = dy / dx;
  if (std::fabs(k) <= kLengthTolerance) return {LineKind::kHorizontal, 0.0, 0.0};
  return {LineKind::kSloped, k, p0.y - p0.x * k};
}

// Two lines of the same kind that are parallel: kLinesParallelApart when
// they are apart or their segments do not overlap along the running axis,
// kLinesCollinearOverlap when they overlap.
int ParallelLinesByKind(LineKind kind, const ClassifiedLine& la, const ClassifiedLine& lb, const Point3d& a0,
                        const Point3d& a1, const Point3d& b0, const Point3d& b1) {
  double apart;
  switch (kind) {
    case LineKind::kVertical:
      apart = a0.x - b0.x;
      break;
    case LineKind::kHorizontal:
      apart = a0.y - b0.y;
      break;
    default:
      apart = la.c - lb.c;
      break;
  }
  if (!PlaneNearZero(apart)) return kLinesParallelApart;
  const bool along_y = kind == LineKind::kVertical;
  const double sa0 = along_y ? a0.y : a0.x, sa1 = along_y ? a1.y : a1.x;
  const double sb0 = along_y ? b0.y : b0.x, sb1 = along_y ? b1.y : b1.x;
  const bool overlap = InWidenedRange(sa0, sb0, sb1) || InWidenedRange(sa1, sb0, sb1) ||
                       InWidenedRange(sb0, sa0, sa1) || InWidenedRange(sb1, sa0, sa1);
  return overlap ? kLinesCollinearOverlap : kLinesParallelApart;
}

}  // namespace

int LineLineIntersectByKind2D(const Point3d& a0_in, const Point3d& a1_in, const Point3d& b0_in, const Point3d& b1_in,
                              Point3d* out) {
  const Point3d a0 = a0_in, a1 = a1_in, b0 = b0_in, b1 = b1_in;
  *out = {0.0, 0.0, 0.0};
  const ClassifiedLine la = ClassifyLine(a0, a1);
  const ClassifiedLine lb = ClassifyLine(b0, b1);
  if (la.kind == LineKind::kPoint)
    return VAMO_FAIL(lb.kind == LineKind::kPoint ? kLinesBothPoints : kLinesFirstIsPoint);
  if (lb.kind == LineKind::kPoint) return VAMO_FAIL(kLinesSecondIsPoint);

  double x = 0.0, y = 0.0;
  switch (la.kind) {
    case LineKind::kVertical:
      if (lb.kind == LineKind::kVertical) {
        return ParallelLinesByKind(la.kind, la, lb, a0, a1, b0, b1);
      }
      x = a0.x;
      y = lb.kind == LineKind::kSloped ? lb.k * a0.x + lb.c : b0.y;
      break;
    case LineKind::kHorizontal:
      if (lb.kind == LineKind::kHorizontal) {
        return ParallelLinesByKind(la.kind, la, lb, a0, a1, b0, b1);
      }
      x = lb.kind == LineKind::kSloped ? (a0.y - lb.c) / lb.k : b0.x;
      y = a0.y;
      break;
    default:  // sloped
      if (lb.kind == LineKind::kVertical) {
        x = b0.x;
        y = la.k * b0.x + la.c;
      } else if (lb.kind == LineKind::kHorizontal) {
        x = (b0.y - la.c) / la.k;
        y = b0.y;
      } else if (std::fabs(la.k - lb.k) > kLengthTolerance) {
        x = (lb.c - la.c) / (la.k - lb.k);
        y = x * la.k + la.c;
      } else {
        return ParallelLinesByKind(la.kind, la, lb, a0, a1, b0, b1);
      }
      break;
  }
  out->x = x;
  out->y = y;
  return 0;
}

int SegmentIntersection2D(const Point3d& a0, const Point3d& a1, const Point3d& b0_in, const Point3d& b1_in,
                          Point3d* out) {
  const Point3d b0 = b0_in, b1 = b1_in;
  const int r = LineLineIntersectByKind2D(a0, a1, b0, b1, out);
  if (r != 0) return r;
  if (!InWidenedBox(*out, b0, b1)) {
    *out = {0.0, 0.0, 0.0};
    return -1;
  }
  return 0;
}

int PointOnSegment2D(const Point3d& a, const Point3d& b, const Point3d& q) {
  if (PlaneCoincide2D(q, a) || PlaneCoincide2D(q, b)) return 0;
  if (PlaneCoincide2D(a, b)) return -1;
  Point3d foot = {0.0, 0.0, 0.0};
  double distance = 0.0;
  DistanceToLine2D(a, b, q, &foot, &distance);
  if (!(distance < kLengthTolerance)) return -1;
  const double along = Distance2D(a, foot) + Distance2D(b, foot);
  return PlaneNearZero(Distance2D(a, b) - along) ? 0 : -1;
}

int PerpendicularOffset2D(const Point3d& v, double len, Point3d* out) {
  const double n = std::sqrt(v.x * v.x + v.y * v.y);
  if (n <= kLengthTolerance) return -1;
  const double x = v.y * len / n, y = -v.x * len / n;
  out->x = x;
  out->y = y;
  return 0;
}

int TurnedOffset2D(const Point3d& v, double len, Point3d* out) {
  const double n = std::sqrt(v.x * v.x + v.y * v.y);
  if (!(n > 0.0)) return -1;
  const double x = v.y * len / n, y = -v.x * len / n;
  out->x = x;
  out->y = y;
  return 0;
}

int CircleTangentPoints2D(const Point3d& centre, double r, const Point3d& p, Point3d* t1, Point3d* t2) {
  const double cx = centre.x, cy = centre.y;
  const double dx = p.x - cx, dy = p.y - cy;
  t1->z = 0.0;
  t2->z = 0.0;
  const double g = dx * dx + dy * dy;
  if (g <= r * r + kLengthTolerance || r <= kLengthTolerance) return -1;
  // Relative to the centre a tangent point u satisfies |u| = r and
  // u.(p - centre) = r^2. Solve the quadratic for the coordinate whose
  // partner can then be found from the linear equation without a tiny
  // divisor.
  const double root = r * std::sqrt(g - r * r);
  const double rr = r * r;
  double u1x, u1y, u2x, u2y;
  if (std::fabs(dx) > kLengthTolerance) {
    const double w = root * std::fabs(dx);
    u1y = (rr * dy + w) / g;
    u2y = (rr * dy - w) / g;
    u1x = (rr - u1y * dy) / dx;
    u2x = (rr - u2y * dy) / dx;
  } else {
    const double w = root * std::fabs(dy);
    u1x = (rr * dx + w) / g;
    u2x = (rr * dx - w) / g;
    u1y = (rr - u1x * dx) / dy;
    u2y = (rr - u2x * dx) / dy;
  }
  t1->x = cx + u1x;
  t1->y = cy + u1y;
  t2->x = cx + u2x;
  t2->y = cy + u2y;
  return 0;
}
