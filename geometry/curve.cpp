#include "geometry/curve.h"

#include <cmath>
#include <cstdlib>

#include "geometry/settings_record.h"
#include "platform/failure.h"

namespace {

// Tension divisor of the generator lines, and of the fixed curve when the
// "SPLINE" setting gives none that can be used.
constexpr double kDefaultTension = 15.0;
constexpr int kMinCurvePoints = 5;

// Widens the difference between the two tangent lengths; both factors come
// from the old values. Lengths within 0.001 of each other stay as they are,
// so the quotients below never divide by a length near 0.
void AdjustTension(double k, double* g, double* v) {
  const double g0 = *g, v0 = *v;
  switch (CompareWithTolerance(g0, v0)) {
    case -1:
      *g = g0 * (1.0 - (g0 / v0) / k);
      *v = v0 * (1.0 + (g0 / v0) / k);
      break;
    case 1:
      *g = g0 * (1.0 + (v0 / g0) / k);
      *v = v0 * (1.0 - (v0 / g0) / k);
      break;
    default:
      break;
  }
}

// Scales both tangent lengths so that the longer one becomes the chord.
// Two zero lengths (both reference points at the midpoint of the ends)
// would divide by zero; the chord is taken for both instead, which gives
// the plain cubic through the two ends along their directions.
void ScaleToChord(double chord, double* g, double* v) {
  if (*v < *g) {
    const double s = chord / *g;
    *g *= s;
    *v *= s;
  } else if (*v != 0.0) {
    const double s = chord / *v;
    *g *= s;
    *v *= s;
  } else {
    *g = chord;
    *v = chord;
  }
}

// The tangent lengths |a - (2 c2 - b)| and |b - (2 c1 - a)|.
void TangentLengths(const Point3d& a, const Point3d& c1, const Point3d& b, const Point3d& c2, double* g, double* v) {
  const Point3d a_opposite = {2.0 * c1.x - a.x, 2.0 * c1.y - a.y, 2.0 * c1.z - a.z};
  const Point3d b_opposite = {2.0 * c2.x - b.x, 2.0 * c2.y - b.y, 2.0 * c2.z - b.z};
  *g = GetDistance3D(a, b_opposite);
  *v = GetDistance3D(b, a_opposite);
}

// Directions of a sampled curve: the end directions as given, the inner
// ones along the chords to the previous point.
void ChordDirections(const Point3d* points, int n, const Point3d& first, const Point3d& last, Point3d* directions) {
  directions[0] = first;
  for (int k = 1; k <= n - 2; ++k) {
    Point3d d;
    VectorBetween(points[k - 1], points[k], &d);
    NormalizeVector(d, &directions[k]);
  }
  directions[n - 1] = last;
}

// trunc(q) limited to lo..hi; a quotient that is not a number gives lo.
int ClampedCount(double q, int lo, int hi) {
  if (!(q >= lo)) return lo;
  if (q >= hi) return hi;
  return static_cast<int>(q);
}

}  // namespace

int HermiteBasisSamples(int n, double m0, double m1, double p0, double p1, double* out) {
  if (n < 0) return VAMO_FAIL(kCurveBadInput);
  const double step = n > 0 ? 1.0 / n : 0.0;
  double s = 0.0;
  for (int i = 0; i <= n; ++i) {
    const double s1 = s - 1.0;
    out[i] = (2.0 * s + 1.0) * s1 * s1 * p0 + s * s1 * s1 * m0 + s * s * (3.0 - 2.0 * s) * p1 + s * s * s1 * m1;
    s += step;
  }
  return 0;
}

int SampleHermiteCurve(const HermiteCurve& curve, Point3d* out) {
  const int n = curve.segments;
  if (n < 0) return VAMO_FAIL(kCurveBadInput);
  const std::size_t count = static_cast<std::size_t>(n) + 1;
  double* xs = static_cast<double*>(std::malloc(count * sizeof(double)));
  double* ys = static_cast<double*>(std::malloc(count * sizeof(double)));
  double* zs = static_cast<double*>(std::malloc(count * sizeof(double)));
  if (xs == nullptr || ys == nullptr || zs == nullptr) {
    std::free(xs);
    std::free(ys);
    std::free(zs);
    return VAMO_FAIL(kCurveNoMemory);
  }
  const Point3d& m0 = curve.startTangent;
  const Point3d& m1 = curve.endTangent;
  const Point3d& p0 = curve.startPoint;
  const Point3d& p1 = curve.endPoint;
  HermiteBasisSamples(n, m0.x, m1.x, p0.x, p1.x, xs);
  HermiteBasisSamples(n, m0.y, m1.y, p0.y, p1.y, ys);
  HermiteBasisSamples(n, m0.z, m1.z, p0.z, p1.z, zs);
  for (int i = 0; i <= n; ++i) out[i] = {xs[i], ys[i], zs[i]};
  std::free(xs);
  std::free(ys);
  std::free(zs);
  return 0;
}

int SampleHermiteBetween(const Point3d& a, const Point3d& u1, double g, const Point3d& b, const Point3d& u2, double v,
                         int n, Point3d* out) {
  HermiteCurve curve;
  curve.segments = n - 1;
  ScaleVector(u1, g, &curve.startTangent);
  curve.startPoint = a;
  ScaleVector(u2, v, &curve.endTangent);
  curve.endPoint = b;
  return SampleHermiteCurve(curve, out);
}

int GeneratorLineCurve(const Point3d& a, const Point3d& d1, const Point3d& c1, const Point3d& b, const Point3d& d2,
                       const Point3d& c2, int n, Point3d* points, Point3d* directions) {
  if (n < 1) return VAMO_FAIL(kCurveBadInput);
  Point3d u1, u2;
  if (NormalizeVector(d1, &u1) != 0 || NormalizeVector(d2, &u2) != 0) return VAMO_FAIL(kCurveBadInput);

  if (PointsDiffer3DFixed(a, b) == 0) {
    for (int k = 0; k <= n - 2; ++k) {
      points[k] = a;
      directions[k] = u1;
    }
    points[n - 1] = b;
    directions[n - 1] = u2;
    return n;
  }

  double g, v;
  TangentLengths(a, c1, b, c2, &g, &v);
  AdjustTension(kDefaultTension, &g, &v);
  ScaleToChord(GetDistance3D(a, b), &g, &v);

  const int r = SampleHermiteBetween(a, u1, g, b, u2, v, n, points);
  if (r != 0) return r;
  ChordDirections(points, n, u1, u2, directions);
  return n;
}

int CurveBetweenEnds(const Point3d& p1, const Point3d& d1, const Point3d& c1, const Point3d& p2, const Point3d& d2,
                     const Point3d& c2, int first, double chord, const Matrix4d& m, const Matrix4d& /*m_inv*/,
                     Point3d* points, Point3d* directions) {
  if (first <= 0 || !(chord > 0.0)) return VAMO_FAIL(kCurveBadInput);
  if (PointsDiffer3DFixed(p1, p2) == 0) {
    points[0] = p1;
    points[1] = p2;
    directions[0] = d1;
    directions[1] = d2;
    return 2;
  }
  const int n1 = ClampedCount(first, kMinCurvePoints, kCurveMaxPoints);
  const int r = GeneratorLineCurve(p1, d1, c1, p2, d2, c2, n1, points, directions);
  if (r < 1) return r;

  double length = 0.0;
  Point3d previous;
  TransformPoint(points[0], m, &previous);
  for (int i = 1; i < r; ++i) {
    Point3d q;
    TransformPoint(points[i], m, &q);
    length += GetDistance3D(previous, q);
    previous = q;
  }
  const int n2 = ClampedCount(std::trunc(length / chord), kMinCurvePoints, kCurveMaxPoints);
  return GeneratorLineCurve(p1, d1, c1, p2, d2, c2, n2, points, directions);
}

int CurveBetweenEndsFixed(const Point3d& p1, const Point3d& d1, const Point3d& c1, const Point3d& p2, const Point3d& d2,
                          const Point3d& c2, Point3d* points, Point3d* directions) {
  const int n = kFixedCurvePoints;
  if (PointsDiffer3DFixed(p1, p2) == 0) {
    for (int i = 0; i < n - 1; ++i) {
      points[i] = p1;
      directions[i] = d1;
    }
    points[n - 1] = p2;
    directions[n - 1] = d2;
    return n;
  }

  double g, v;
  TangentLengths(p1, c1, p2, c2, &g, &v);
  if (CompareWithTolerance(g, 0.0) == 0) g = 1.0;
  if (CompareWithTolerance(v, 0.0) == 0) v = 1.0;

  // A divisor of 0 or below (or not a number) cannot be a tension: the
  // default is used, as for an absent setting.
  double k = kDefaultTension;
  if (const SettingRecord* rec = GetSettingRecord("SPLINE", kSettingDouble)) {
    if (rec->value > 0.0) k = rec->value;
  }
  AdjustTension(k, &g, &v);
  ScaleToChord(GetDistance3D(p1, p2), &g, &v);

  if (SampleHermiteBetween(p1, d1, g, p2, d2, v, n, points) != 0) return kCurveNoMemory;
  ChordDirections(points, n, d1, d2, directions);
  return n;
}
