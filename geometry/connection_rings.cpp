#include "geometry/connection_rings.h"

#include <cmath>

#include "geometry/curve.h"
#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "platform/failure.h"

namespace {

// centre + u * x + v * y.
Point3d ConnectionRingsInFrame(const Point3d& centre, const Point3d& x, const Point3d& y, double u, double v) {
  return Point3d{centre.x + u * x.x + v * y.x, centre.y + u * x.y + v * y.y, centre.z + u * x.z + v * y.z};
}

bool IsQuarterLiteral(double t) { return t == 0.0 || t == kHalfPi || t == kPi || t == kThreeHalfPi || t == k2Pi; }

// The parameter angle of the ellipse point that lies in the polar direction
// theta (already in [0, 2pi)), in the same quadrant, reduced into [0, 2pi).
double PolarToParameter(double theta, double semi_x, double semi_y) {
  if (IsQuarterLiteral(theta)) return theta;
  double t = std::atan(std::tan(theta) * semi_x / semi_y);
  if (kHalfPi < theta && theta < kPi) {
    t -= kPi;
  } else if (kPi < theta && theta < kThreeHalfPi) {
    t += kPi;
  }
  return NormalizeAngleRad(t);
}

}  // namespace

int ArcPointsByCount(const Point3d& centre, double start_angle, double end_angle, double radius,
                     const Point3d& reference_axis, const Point3d& normal, int count, Point3d* out) {
  Point3d x, n;
  if (NormalizeVector(reference_axis, &x) != 0 || NormalizeVector(normal, &n) != 0) return VAMO_FAIL(kKernelFailed);
  if (!(radius > 0.0) || count < 2) return VAMO_FAIL(kKernelFailed);
  Point3d y;
  UnitCrossProduct(n, x, &y);

  if (start_angle > end_angle) end_angle += k2Pi;
  const double step = (end_angle - start_angle) / (count - 1);
  const Point3d c = centre;  // out may overlap the caller's centre
  for (int i = 0; i < count; ++i) {
    const double t = start_angle + i * step;
    out[i] = ConnectionRingsInFrame(c, x, y, radius * std::cos(t), radius * std::sin(t));
  }
  return 0;
}

int EllipseArcPointsByCount(const Point3d& centre, const Point3d& reference_axis, const Point3d& normal,
                            double start_angle, double end_angle, double semi_axis_x, double semi_axis_y, int count,
                            Point3d* out) {
  Point3d x, n;
  if (NormalizeVector(reference_axis, &x) != 0 || NormalizeVector(normal, &n) != 0) return VAMO_FAIL(kKernelFailed);
  if (!(semi_axis_x > 0.0) || !(semi_axis_y > 0.0) || count <= 1) return VAMO_FAIL(kKernelFailed);
  Point3d y;
  UnitCrossProduct(n, x, &y);

  const double s = PolarToParameter(NormalizeAngleRad(start_angle), semi_axis_x, semi_axis_y);
  double e = PolarToParameter(NormalizeAngleRad(end_angle), semi_axis_x, semi_axis_y);
  // A zero-length arc (or a backwards one) runs on round the whole ellipse.
  if (s > e || e - s <= kLengthTolerance) e += k2Pi;

  const double step = (e - s) / (count - 1);
  const Point3d c = centre;
  for (int i = 0; i < count; ++i) {
    const double t = s + i * step;
    out[i] = ConnectionRingsInFrame(c, x, y, semi_axis_x * std::cos(t), semi_axis_y * std::sin(t));
  }
  return 0;
}

int HermiteCurveBetweenEnds(const Point3d& p1, const Point3d& d1, const Point3d& p2, const Point3d& d2, int n,
                            Point3d* out) {
  Point3d u1, u2;
  if (NormalizeVector(d1, &u1) != 0 || NormalizeVector(d2, &u2) != 0) return VAMO_FAIL(kKernelFailed);
  if (n < 2) return VAMO_FAIL(kKernelFailed);

  const double dist = GetDistance3D(p1, p2);
  const int r = SampleHermiteBetween(p1, u1, dist, p2, u2, dist, n, out);
  return r != 0 ? r : n;
}

int CurvePathPoints(const Point3d& p1, const Point3d& d1, const Point3d& p2, const Point3d& d2, int first_count,
                    double chord, const Matrix4d& /*view*/, const Matrix4d& inverse_view, Point3d* out, int capacity) {
  if (first_count <= 0 || !(chord > 0.0)) return VAMO_FAIL(kKernelFailed);
  if (capacity < 2) capacity = 2;
  if (PointsDiffer3DFixed(p1, p2) == 0) {
    const Point3d a = p1, b = p2;
    out[0] = a;
    out[1] = b;
    return 2;
  }
  // out may not overlap the ends: the curve is sampled twice.
  const Point3d a = p1, da = d1, b = p2, db = d2;

  const int n = first_count < capacity ? first_count : capacity;
  const int count = HermiteCurveBetweenEnds(a, da, b, db, n, out);
  if (count < 1) return count;

  double s = MatrixScaleFactor(inverse_view);
  if (s == 0.0) s = 1.0;
  double length = 0.0;
  for (int i = 1; i < count; ++i) length += GetDistance3D(out[i - 1], out[i]);

  // About one point per chord length in the view; the quotient is compared
  // before it is truncated so that a huge length cannot overflow the int.
  const double q = length / (s * chord);
  int h = 0;
  if (q >= capacity) {
    h = capacity;
  } else if (q > 0.0) {
    h = static_cast<int>(q);
  }
  if (n < h) return HermiteCurveBetweenEnds(a, da, b, db, h, out);
  return count;
}
