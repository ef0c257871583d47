#include "geometry/segments.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this squared sine of the angle between the segments the closed
// form for the nearest points is ill-conditioned and they count as
// parallel.
constexpr double kParallelSineSquared = 1e-12;

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

}  // namespace

int PointsApart2D(const Point3d& a, const Point3d& b, double t) {
  const double tol = std::fabs(t);
  return (std::fabs(a.x - b.x) > tol || std::fabs(a.y - b.y) > tol) ? 1 : 0;
}

int SegmentSegmentClosest(const Point3d& a0, const Point3d& a1, const Point3d& b0, const Point3d& b1, Point3d* out) {
  if (PointsDiffer3D(a0, a1, kLengthTolerance) == 0 || PointsDiffer3D(b0, b1, kLengthTolerance) == 0) {
    return -1;
  }
  Point3d d1;
  Point3d d2;
  Point3d r;
  SubtractPoints(a1, a0, &d1);
  SubtractPoints(b1, b0, &d2);
  SubtractPoints(a0, b0, &r);
  const double a = DotProduct(d1, d1);
  const double e = DotProduct(d2, d2);
  const double b = DotProduct(d1, d2);
  const double c = DotProduct(d1, r);
  const double f = DotProduct(d2, r);
  const double denom = a * e - b * b;

  // Parameters s on a0a1 and t on b0b1 of the nearest points, each kept
  // within its segment: minimise over s, then fit t, and refit s whenever
  // t had to be clamped.
  double s = 0.0;
  if (denom > kParallelSineSquared * a * e) s = Clamp01((b * f - c * e) / denom);
  double t = (b * s + f) / e;
  if (t < 0.0) {
    t = 0.0;
    s = Clamp01(-c / a);
  } else if (t > 1.0) {
    t = 1.0;
    s = Clamp01((b - c) / a);
  }

  Point3d p;
  Point3d q;
  InterpolatePoint(a0, a1, s, &p);
  InterpolatePoint(b0, b1, t, &q);
  MidPoint(p, q, out);
  return GetDistance3D(p, q) <= kLengthTolerance ? 0 : 1;
}
