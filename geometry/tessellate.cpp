#include "geometry/tessellate.h"

#include <cmath>

#include "geometry/plane2d.h"
#include "platform/failure.h"

namespace {

// Upper bound of the segment count under the common rule.
constexpr int kCurveSegmentCap = kMaxCurvePoints - 1;
// The fixed step bound of TessellateArc3D: 8 degrees with the kernel's pi.
constexpr double kArc3DStep = 0.13962634017777778;
constexpr int kArc3DMaxSteps = kMaxArc3DPoints - 1;
// Counts are saturated here: far above any count the routines keep, and far
// enough below INT_MAX that the "one more segment" rules cannot overflow.
constexpr int kCountLimit = 1 << 30;

// q truncated toward zero into an int. Out-of-range quotients (a huge radius,
// a tiny chord) saturate instead of overflowing the conversion; NaN gives 0.
int TruncCount(double q) {
  if (std::isnan(q)) return 0;
  if (q >= kCountLimit) return kCountLimit;
  if (q <= -kCountLimit) return -kCountLimit;
  return static_cast<int>(q);
}

// Segment count of a full turn of radius r for the arc, circle and ellipse
// routines: a multiple of 4 from 4 to 180.
int CurveSegmentCount(double r, const TessellationSettings& t) {
  const double chord = t.chordLength;
  // A chord length that is not above 0 would divide by zero or flip the
  // count's sign; it asks for the finest tessellation the bounds allow.
  int n = chord > 0.0 ? TruncCount(((r * 2.0) * kPi) / chord) : kCountLimit;
  if (n < t.minSegments) n = t.minSegments;
  if (n > t.maxSegments) n = t.maxSegments;
  if (n >= kMaxCurvePoints) n = kCurveSegmentCap;
  n = n / 4 * 4;
  if (n < 4) n = 4;
  return n;
}

// Segment count of a full turn for the body-level routines: here the minimum
// wins over the maximum. `length` is the scaled circumference; the callers
// have checked chord > 0. Settings above kMaxBodySegments count as that many,
// so that a turn always fits the kernel's 182-point rows and paths.
int BodySegmentCount(double length, double chord, const TessellationSettings& t) {
  int m = TruncCount(length / chord);
  if (m < t.minSegments) {
    m = t.minSegments;
  } else if (m > t.maxSegments) {
    m = t.maxSegments;
  }
  if (m > kMaxBodySegments) m = kMaxBodySegments;
  return m / 4 * 4;
}

// Segments of a sweep under the full-turn count m: trunc(m * sweep / 2pi), at
// least 1, raised to a multiple of 4, and for sweeps beyond a turn no more
// than max(m, 2), so that the output stays within the caller's array.
int SweepSegmentCount(int m, double sweep) {
  int k = TruncCount(m * (sweep / k2Pi));
  if (k < 1) k = 1;
  if (k % 4 != 0) k = k + 1;
  const int cap = m > 2 ? m : 2;
  if (k > cap) k = cap;
  return k;
}

bool WithinTolerance(double a, double b) { return CompareWithTolerance(a, b) == 0; }

bool NearQuarterAngle(double t) {
  return WithinTolerance(t, 0.0) || WithinTolerance(t, kHalfPi) || WithinTolerance(t, kPi) ||
         WithinTolerance(t, kThreeHalfPi) || WithinTolerance(t, k2Pi);
}

// The parameter angle of the ellipse point (a cos t, b sin t) that lies in
// the polar direction theta, in the same quadrant.
double EllipsePolarToParameter(double theta, double a, double b) {
  theta = NormalizeAngleRad(theta);
  double t;
  if (b != 0.0) {
    t = std::atan(std::tan(theta) * a / b);
  } else if (a != 0.0) {
    // Flat ellipse: off its axis the ray meets it at the centre only.
    t = std::atan(std::copysign(HUGE_VAL, std::tan(theta) * a));
  } else {
    return theta;  // a point: every parameter gives the centre
  }
  if (kHalfPi < theta && theta < kPi) {
    t -= kPi;
  } else if (kPi < theta && theta < kThreeHalfPi) {
    t += kPi;
  }
  return NormalizeAngleRad(t);
}

// The plane frame of a curve: the centre taken into the frame of X and Y,
// local (u, v) added to it and the sum taken back by the inverse rotation.
struct PlaneFrame {
  Matrix4d from;
  Point3d centre;  // in frame coordinates

  PlaneFrame(const Point3d& c, const Point3d& x, const Point3d& y) {
    Matrix4d to;
    AxisFrameMatrices(x, y, &to, &from);
    TransformPoint(c, to, &centre);
  }

  void Place(double u, double v, Point3d* out) const {
    MultiplyPointMatrix(Point3d{centre.x + u, centre.y + v, centre.z}, from, out);
  }
};

PlaneFrame FrameOf(const Point3d& centre, const Point3d& x, const Point3d& normal) {
  Point3d y;
  UnitCrossProduct(normal, x, &y);
  return PlaneFrame(centre, x, y);
}

// The sweep rule of TessellateArc and TessellateEllipseArc: s and e are
// angles in [0, 2pi) of the curve's parametrisation (a cos, b sin).
int SweepCurve(const PlaneFrame& frame, double s, double e, int n, double a, double b, Point3d* out) {
  if (s > e) e += k2Pi;
  double sweep = e - s;
  if (sweep < 0.0) sweep = 0.0;
  if (sweep > k2Pi) sweep = k2Pi;
  int k = TruncCount(n * (sweep / k2Pi));
  if (k < 1) k = 1;
  const double step = sweep / k;
  if (step == 0.0) {
    frame.Place(a * std::cos(s), b * std::sin(s), &out[0]);
    return 1;
  }
  for (int i = 0; i <= k; ++i) {
    const double t = s + i * step;
    frame.Place(a * std::cos(t), b * std::sin(t), &out[i]);
  }
  return k + 1;
}

int ClosedCurve(const PlaneFrame& frame, int n, double a, double b, Point3d* out) {
  const double step = k2Pi / n;
  for (int i = 0; i <= n; ++i) {
    const double t = i * step;
    frame.Place(a * std::cos(t), b * std::sin(t), &out[i]);
  }
  return n + 1;
}

// Local coordinates of the ellipse (a along X, b along Y) turned by rho.
void TurnedEllipse(double t, double a, double b, double cos_rho, double sin_rho, double* u, double* v) {
  const double ct = std::cos(t), st = std::sin(t);
  *u = a * ct * cos_rho - b * st * sin_rho;
  *v = b * st * cos_rho + a * ct * sin_rho;
}

bool IsFullRing(double start, double end) {
  if (WithinTolerance(start, 0.0) && WithinTolerance(end, k2Pi)) return true;
  return WithinTolerance(end, 0.0) && (WithinTolerance(start, -k2Pi) || WithinTolerance(start, k2Pi));
}

}  // namespace

int TessellateArc(const Point3d& centre, double r, double start, double end, const Point3d& x_dir,
                  const Point3d& normal, const TessellationSettings& tessellation, Point3d* out) {
  const int n = CurveSegmentCount(r, tessellation);
  const PlaneFrame frame = FrameOf(centre, x_dir, normal);
  return SweepCurve(frame, NormalizeAngleRad(start), NormalizeAngleRad(end), n, r, r, out);
}

int TessellateCircle(const Point3d& centre, double r, const Point3d& normal, const TessellationSettings& tessellation,
                     Point3d* out) {
  const int n = CurveSegmentCount(r, tessellation);
  Point3d x{1.0, 0.0, 0.0};
  if (std::fabs(normal.x) > kLengthTolerance || std::fabs(normal.y) > kLengthTolerance) {
    NormalizeVector(Point3d{-normal.y, normal.x, 0.0}, &x);
  }
  return ClosedCurve(FrameOf(centre, x, normal), n, r, r, out);
}

int TessellateEllipseArc(const Point3d& centre, double a, double b, double start, double end, const Point3d& x_dir,
                         const Point3d& normal, const TessellationSettings& tessellation, Point3d* out) {
  const int n = CurveSegmentCount(a > b ? a : b, tessellation);
  const PlaneFrame frame = FrameOf(centre, x_dir, normal);
  double s = NormalizeAngleRad(start);
  double e = NormalizeAngleRad(end);
  if (!NearQuarterAngle(s)) s = EllipsePolarToParameter(s, a, b);
  if (!NearQuarterAngle(e)) e = EllipsePolarToParameter(e, a, b);
  return SweepCurve(frame, s, e, n, a, b, out);
}

int TessellateEllipse(const Point3d& centre, double a, double b, const Point3d& x_dir, const Point3d& normal,
                      const TessellationSettings& tessellation, Point3d* out) {
  const int n = CurveSegmentCount(a > b ? a : b, tessellation);
  return ClosedCurve(FrameOf(centre, x_dir, normal), n, a, b, out);
}

int TessellateArc3D(const Point3d& centre, const Point3d& x_dir, const Point3d& normal, double start, double end,
                    double a, double b, double rho, Point3d* out) {
  const PlaneFrame frame = FrameOf(centre, x_dir, normal);
  const double sweep = (start > end ? end + k2Pi : end) - start;
  int k = 1 + TruncCount(sweep / kArc3DStep);
  // A start more than a turn past the end gives a negative sweep: keep one
  // step rather than divide by zero. A sweep beyond a full turn keeps the
  // point count of a full turn, which is what callers' arrays hold.
  if (k < 1) k = 1;
  if (k > kArc3DMaxSteps) k = kArc3DMaxSteps;
  const double step = sweep / k;
  const double cos_rho = std::cos(rho), sin_rho = std::sin(rho);
  for (int i = 0; i <= k; ++i) {
    double u, v;
    TurnedEllipse(start + i * step, a, b, cos_rho, sin_rho, &u, &v);
    frame.Place(u, v, &out[i]);
  }
  return k + 1;
}

int TessellateBentBody(const Point3d& centre, double start, double end, double r, const Point3d& x_dir,
                       const Point3d& axis, double advance, double chord_length, const Matrix4d& local,
                       const Matrix4d& inv_local, const TessellationSettings& tessellation, Point3d* out) {
  return TessellateBentBodyWithin(centre, start, end, r, x_dir, axis, advance, chord_length, local, inv_local,
                                  tessellation, kMaxBodyPoints, out);
}

int TessellateBentBodyWithin(const Point3d& centre, double start, double end, double r, const Point3d& x_dir,
                             const Point3d& axis, double advance, double chord_length, const Matrix4d& local,
                             const Matrix4d& inv_local, const TessellationSettings& tessellation, int capacity,
                             Point3d* out) {
  if (capacity < 3) return VAMO_FAIL(kTessellateNoRoom);
  Point3d x, n;
  if (NormalizeVector(x_dir, &x) != 0 || NormalizeVector(axis, &n) != 0) return VAMO_FAIL(kTessellateBadInput);
  if (r <= 0.0 || chord_length <= 0x1p-52) return VAMO_FAIL(kTessellateBadInput);

  if (IsFullRing(start, end)) {
    // Move the seam to where the ring is horizontal in the local frame.
    Point3d v;
    MultiplyPointMatrix(axis, local, &v);
    NormalizeVector(v, &v);
    Point3d uw{1.0, 0.0, 0.0};
    PerpendicularOffset2D(v, 1.0, &uw);
    MultiplyPointMatrix(Point3d{uw.x, uw.y, 0.0}, inv_local, &x);
    NormalizeVector(x, &x);
  }
  const PlaneFrame frame = FrameOf(centre, x, n);

  int m = BodySegmentCount(MatrixScaleFactor(local) * (r * k2Pi), chord_length, tessellation);
  const double sweep = (start > end ? end + k2Pi : end) - start;
  int k = SweepSegmentCount(m, sweep);
  // A caller's shorter array takes the sweep more coarsely: the full-turn
  // count steps down by 4 (keeping the rule's multiples of 4) until it fits.
  while (k + 1 > capacity && m > 4) {
    m -= 4;
    k = SweepSegmentCount(m, sweep);
  }
  if (k + 1 > capacity) k = capacity - 1;

  const double step = sweep / k;
  const double rise = advance / k;
  for (int i = 0; i <= k; ++i) {
    const double t = start + i * step;
    Point3d p;
    frame.Place(r * std::cos(t), r * std::sin(t), &p);
    const double h = i * rise;
    out[i] = Point3d{p.x + h * axis.x, p.y + h * axis.y, p.z + h * axis.z};
  }
  return k + 1;
}

int TessellateEllipseArc3D(const Point3d& centre, const Point3d& x_dir, const Point3d& axis, double start, double end,
                           double a, double b, double rho, double advance, double chord_length, const Matrix4d& matrix,
                           const TessellationSettings& tessellation, Point3d* out) {
  Point3d x, n;
  if (NormalizeVector(x_dir, &x) != 0 || NormalizeVector(axis, &n) != 0) return VAMO_FAIL(kTessellateBadInput);
  if (!(a > 0.0) || !(b > 0.0) || !(chord_length > 0.0)) return VAMO_FAIL(kTessellateBadInput);
  const PlaneFrame frame = FrameOf(centre, x, n);

  // 2pi stays a full turn: only angles clearly outside [0, 2pi] are reduced.
  double angles[2] = {start, end};
  for (double& t : angles) {
    if (CompareWithTolerance(t, k2Pi) > 0 || CompareWithTolerance(t, 0.0) < 0) {
      t = NormalizeAngleRad(t);
    }
    if (!NearQuarterAngle(t)) t = EllipsePolarToParameter(t, a, b);
  }
  const double s = angles[0], e = angles[1];

  const int m = BodySegmentCount(a * k2Pi * MatrixScaleFactor(matrix), chord_length, tessellation);
  const double sweep = (s > e ? e + k2Pi : e) - s;
  int k = TruncCount(m * (sweep / k2Pi));
  if (k > tessellation.maxSegments) k = tessellation.maxSegments;
  const double cos_rho = std::cos(rho), sin_rho = std::sin(rho);
  double step, rise;
  int count;
  if (k <= 0) {
    // Too short for one segment of the count: the two ends, the whole
    // advance on the second.
    step = sweep;
    rise = advance;
    count = 2;
  } else {
    if (k % 4 != 0) k = k + 1;
    step = sweep / k;
    rise = advance / k;
    count = k + 1;
  }
  for (int i = 0; i < count; ++i) {
    double u, v;
    TurnedEllipse(s + i * step, a, b, cos_rho, sin_rho, &u, &v);
    Point3d p;
    frame.Place(u, v, &p);
    const double h = i * rise;
    out[i] = Point3d{p.x + h * axis.x, p.y + h * axis.y, p.z + h * axis.z};
  }
  return count;
}
