/*
 * Computes offsets, plan directions, angles and rounded values, and fills box and ring-sector
 * records. Results go out through pointers, and a routine that can fail returns a nonzero status.
 * No state is kept, so calls need no order. The longest path is MakeSectorRecord, which halves two
 * arcs, gets the end faces of each half from MakeBoxFrame, then turns the second axis of each face
 * with the helpers in the unnamed namespace.
 */
#include "parts/geometry_helpers.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "geometry/kernel.h"
#include "geometry/plane2d.h"

namespace {

constexpr double kSamePointDistance = 0.1;
// Distance of the probe point from the part's base.
constexpr double kProbeDistance = 100.0;
// Width used to find the tangent of the sector's circle.
constexpr double kTangentProbeWidth = 1000.0;

// Counter-clockwise unit tangent of the circle about `centre` at `point`.
Point3d TangentAt(const Point3d& centre, const Point3d& point) {
  // PointAngle2D takes the far point first. For centre (0, 0) and point (5, 0) the angle is 0, a
  // quarter turn more is 90 degrees, and the tangent is (0, 1, 0).
  const double a = PointAngle2D(point, centre) + kHalfPi;
  return Point3d{std::cos(a), std::sin(a), 0.0};
}

void StoreVector(const Point3d& v, double out[3]) { PointToArray(v, out); }

// The plan axis 90 degrees counter-clockwise of `axis`, turned to agree
// with the tangent m.
void AlignedNormalAxis(const double axis[3], const Point3d& m, double out[3]) {
  const double a = VectorAngle2D(PointFromArray(axis)) + kHalfPi;
  Point3d n{std::cos(a), std::sin(a), 0.0};
  AlignDirection2D(m, &n);
  StoreVector(n, out);
}

// The counter-clockwise tangent, at the frame's centre, of the circle of
// the mean radius about `centre`.
Point3d FrameTangent(const Point3d& centre, double meanRadius, const SRectangle& frame) {
  Point3d left{};
  Point3d right{};
  // The two points lie either side of the ray through the frame's centre, and right minus left
  // runs counter-clockwise. Radius and width cancel out once normalised: centre (0, 0) with the
  // frame at (r, 0) gives (r, -500) and (r, 500), so m is (0, 1, 0).
  OffsetAlongAngle(centre, meanRadius, PointFromArray(frame.o), kTangentProbeWidth, &left, &right);
  Point3d d{};
  SubtractPoints(right, left, &d);
  Point3d m{};
  NormalizeVector(d, &m);
  return m;
}

}  // namespace

int OffsetPointAlong(const Point3d& p, double d, const Point3d& v, Point3d* out) {
  Point3d step{};
  ScaleVector(v, d, &step);
  OffsetPoint(p, step, out);
  return 0;
}

void ClearPoint(Point3d* p) {
  if (p != nullptr) *p = Point3d{0.0, 0.0, 0.0};
}

int GetUnitVector(const Point3d& a, const Point3d& b, Point3d* out) {
  Point3d d{};
  SubtractPoints(a, b, &d);
  return NormalizeVector(d, out);
}

int GetAngleBetweenLines(const Point3d& a1, const Point3d& a2, const Point3d& b1, const Point3d& b2, double* angle) {
  Point3d da{};
  Point3d db{};
  SubtractPoints(a1, a2, &da);
  SubtractPoints(b1, b2, &db);
  const double f = std::sqrt(DotProduct(da, da));
  const double g = std::sqrt(DotProduct(db, db));
  *angle = 0.0;
  // A zero length makes the product 0, which avoids the division and leaves the angle at 0 with
  // the error status.
  if (f * g > 0.0) {
    const double c = DotProduct(da, db) / (f * g);
    if (std::fabs(c) < 1.0) {
      *angle = RadToDeg(std::acos(c));
      return 0;
    }
    // A cosine just beyond 1 is rounding of a parallel pair.
    if (std::fabs(c) < 1.001) {
      *angle = c > 0.0 ? 0.0 : 180.0;
      return 0;
    }
  }
  return kGeomZeroLengthSegment;
}

int GetPlaneAngle(const Point3d& p, const Point3d& q, int plane, double* angle) {
  Point3d pp{};
  Point3d qq{};
  switch (plane) {
    case 0:
      pp = {p.y, p.z, 0.0};
      qq = {q.y, q.z, 0.0};
      break;
    case 1:
      pp = {p.x, p.z, 0.0};
      qq = {q.x, q.z, 0.0};
      break;
    case 2:
      pp = {p.x, p.y, 0.0};
      qq = {q.x, q.y, 0.0};
      break;
    default:
      return kGeomBadPlane;
  }
  *angle = PointAngleDeg(pp, qq);
  return 0;
}

int GetRotatedProbePoint(const Point3d& b, const Point3d& p0, const Point3d& p1, double twist, const Matrix4d& toLocal,
                         const Matrix4d& toWorld, Point3d* out) {
  Point3d base{};
  Point3d q0{};
  Point3d q1{};
  TransformPoint(b, toLocal, &base);
  TransformPoint(p0, toLocal, &q0);
  TransformPoint(p1, toLocal, &q1);

  Point3d probe{};
  if (Distance2D(q0, q1) >= kSamePointDistance) {
    double a2 = 0.0;
    if (const int status = GetPlaneAngle(q0, q1, 2, &a2); status != 0) return status;
    Matrix4d rz;
    MatrixRotateZ(a2 * kRadiansPerDegree, &rz);
    // Both points are turned by a2 about Z first, so that a1, read next in the XZ plane, measures
    // the slope of the turned axis. The base b is not turned.
    TransformPoint(q0, rz, &q0);
    TransformPoint(q1, rz, &q1);
    double a1 = 0.0;
    if (const int status = GetPlaneAngle(q0, q1, 1, &a1); status != 0) return status;
    Matrix4d rx;
    Matrix4d ry;
    Matrix4d r;
    MatrixRotateX(twist * kRadiansPerDegree, &rx);
    MatrixRotateY(a1 * kRadiansPerDegree, &ry);
    MatrixRotateZ(-a2 * kRadiansPerDegree, &rz);
    // With row vectors the leftmost matrix acts first: twist about X, then the slope about Y, then
    // -a2 about Z to undo the earlier turn. Changing this order would roll the probe about the
    // wrong axis. In the next call r is input and output at once, so MatrixMultiply must allow
    // that.
    MatrixMultiply(rx, ry, &r);
    MatrixMultiply(r, rz, &r);
    TransformPoint(Point3d{0.0, 0.0, kProbeDistance}, r, &probe);
  } else {
    // A part vertical in local coordinates: the probe lies along local X
    // turned by the twist.
    Matrix4d rz;
    MatrixRotateZ(-twist * kRadiansPerDegree, &rz);
    TransformPoint(Point3d{kProbeDistance, 0.0, 0.0}, rz, &probe);
  }
  // The probe was built about the origin, so the base is added while still in local coordinates,
  // before toWorld is applied.
  AddPoints(probe, base, &probe);
  TransformPoint(probe, toWorld, out);
  return 0;
}

int RoundToDecimals(double x, int n, int mode, double* out) {
  const double s = std::pow(10.0, n);
  // For a very negative n the power underflows to 0, and the division at the end would fail; x is
  // then returned unchanged.
  if (!(s > 0.0)) {
    *out = x;
    return 0;
  }
  double w = 0.0;
  // The fraction f carries the sign of x and w is cut toward zero, so each mode only has to step w
  // outward. With n = 2, 2.125 gives w = 212 and f = 0.5: mode 1 yields 2.12, the others 2.13.
  // With n = -2, 1260 becomes 12.6 and half rounding yields 1300.
  const double f = std::modf(s * x, &w);
  if (mode == 1) {
    // truncated toward zero
  } else if (mode == 2) {
    if (f > 0.0) w += 1.0;
    if (f < 0.0) w -= 1.0;
  } else {
    if (f >= 0.5) w += 1.0;
    if (f <= -0.5) w -= 1.0;
  }
  *out = w / s;
  return 0;
}

int OffsetPointAtAngle(const Point3d& p, double d, double angle, Point3d* out) {
  *out = Point3d{p.x + d * std::cos(angle), p.y + d * std::sin(angle), p.z};
  return 0;
}

int OffsetAlongAngle(const Point3d& p, double d, const Point3d& q, double w, Point3d* left, Point3d* right) {
  const double angle = PointAngle2D(q, p);
  Point3d m{};
  OffsetPointAtAngle(p, d, angle, &m);
  const double half = w / 2.0;
  *left = Point3d{m.x + half * std::cos(angle - kHalfPi), m.y + half * std::sin(angle - kHalfPi), q.z};
  *right = Point3d{m.x + half * std::cos(angle + kHalfPi), m.y + half * std::sin(angle + kHalfPi), q.z};
  return 0;
}

int MakeDirection2D(double angle, Point3d* out) {
  *out = Point3d{std::cos(angle), std::sin(angle), 0.0};
  return 0;
}

void AlignDirection2D(const Point3d& reference, Point3d* v) {
  // Normalising lets the test work across the zero angle: v at 10 and reference at 350 differ by
  // 20 and v stays, while 200 against 10 differs by 190 and v turns to 20. At exactly 90 or 270 v
  // stays.
  const double diff = NormalizeAngleDeg(VectorAngleDeg(*v) - VectorAngleDeg(reference));
  if (diff > 90.0 && diff < 270.0) {
    v->x = -v->x;
    v->y = -v->y;
  }
}

int MakeBoxFrame(const Point3d& a, const Point3d& b, double z, double h, SRectangle* frame) {
  const double length = GetDistance3D(a, b);
  if (length == 0.0) return kGeomBoxFrameDegenerate;
  Point3d centre{};
  MidPoint(a, b, &centre);
  // The signed h is used here and its absolute value below, so z = 0 with h = -200 gives a centre
  // at -100 and a height of 200.
  centre.z = z + h / 2.0;
  const double angle = PointAngle2D(b, a);
  PointToArray(centre, frame->o);
  PointToArray(Point3d{std::cos(angle), std::sin(angle), 0.0}, frame->x);
  PointToArray(Point3d{std::cos(angle + kHalfPi), std::sin(angle + kHalfPi), 0.0}, frame->z);
  frame->r[0] = length;
  frame->r[1] = std::fabs(h);
  return 0;
}

int MakeRectRecord(const Point3d& centre, double length, double width, const Point3d& secondAxis,
                   const Point3d& firstAxis, SRectangle* out) {
  // Clearing comes before the size check, so a rejected call still leaves a zeroed record.
  std::memset(out, 0, sizeof *out);
  if (!(length > 0.0) || !(width > 0.0)) return kGeomRectSizeNotPositive;
  PointToArray(centre, out->o);
  PointToArray(firstAxis, out->x);
  PointToArray(secondAxis, out->z);
  out->r[0] = length;
  out->r[1] = width;
  return 0;
}

void MakeBoxRecord(const SRectangle& frame, const Point3d& offset, SRectangle2* out) {
  // The frame must not lie inside *out, because this would erase it before it is copied.
  std::memset(out, 0, sizeof *out);
  for (uint32_t& word : out->sur) word = frame.head.sur;
  out->s[0] = frame;
  out->s[1] = frame;
  // Indexing from x relies on x, y and z being adjacent doubles in Point3d.
  for (int i = 0; i < 3; ++i) out->s[1].o[i] += (&offset.x)[i];
  for (int32_t& l : out->l) l = 1;
}

int MakeSectorRecord(const PArc& arcA, const PArc& arcB, double z, int h, int* count, SRectangle8 out[2]) {
  *count = 2;
  std::memset(out, 0, 2 * sizeof(SRectangle8));
  const Point3d centreA = PointFromArray(arcA.o);
  const Point3d centreB = PointFromArray(arcB.o);
  const double rA = arcA.r[0];
  const double rB = arcB.r[0];
  const double meanRadius = (rA + rB) / 2.0;
  // The sweep is normalised before halving so that an arc across zero works: 350 to 10 has a sweep
  // of 20, so the middle is 350 + 10, which is the zero direction, not 180.
  const double midA = NormalizeAngleDeg(arcA.s + NormalizeAngleDeg(arcA.e - arcA.s) / 2.0);
  const double midB = NormalizeAngleDeg(arcB.s + NormalizeAngleDeg(arcB.e - arcB.s) / 2.0);
  const double halvesA[2][2] = {{arcA.s, midA}, {midA, arcA.e}};
  const double halvesB[2][2] = {{arcB.s, midB}, {midB, arcB.e}};

  int result = 0;
  for (int k = 0; k < 2; ++k) {
    SRectangle8& rec = out[k];
    Point3d a1{};
    Point3d a2{};
    Point3d b1{};
    Point3d b2{};
    ArcEndPoints(centreA, rA, halvesA[k][0] * kRadiansPerDegree, halvesA[k][1] * kRadiansPerDegree, &a1, &a2);
    ArcEndPoints(centreB, rB, halvesB[k][0] * kRadiansPerDegree, halvesB[k][1] * kRadiansPerDegree, &b1, &b2);
    int status = MakeBoxFrame(a1, b1, z, h, &rec.base.s[0]);
    if (status == 0) status = MakeBoxFrame(a2, b2, z, h, &rec.base.s[1]);
    if (status != 0) {
      // A failed half keeps its zeroed radii, tangents and integers, but its first face may
      // already be filled. The other half is still built, *count stays 2, and if both fail the
      // second status is returned.
      result = status;
      continue;
    }
    // Both end faces face the counter-clockwise run of the sector.
    for (SRectangle& face : rec.base.s) {
      // This needs the centre and first axis that MakeBoxFrame has just written, and replaces the
      // second axis it chose.
      AlignedNormalAxis(face.x, FrameTangent(centreA, meanRadius, face), face.z);
    }
    for (int32_t& l : rec.base.l) l = 4;
    rec.base.r[0] = rB;
    rec.base.r[1] = rB;
    rec.base.r[2] = rA;
    rec.base.r[3] = rA;
    // Each row is one end face, arc B's tangent before arc A's, matching the order of the radii
    // above.
    const Point3d tangents[2][2] = {{TangentAt(centreB, b1), TangentAt(centreA, a1)},
                                    {TangentAt(centreB, b2), TangentAt(centreA, a2)}};
    for (int section = 0; section < 2; ++section) {
      StoreVector(tangents[section][0], rec.v[section][0]);
      StoreVector(tangents[section][0], rec.v[section][1]);
      StoreVector(tangents[section][1], rec.v[section][2]);
      StoreVector(tangents[section][1], rec.v[section][3]);
    }
  }
  return result;
}

bool IsPointOnSegment(const Point3d& a, const Point3d& b, const Point3d& c) {
  // The slack applies to the sum of the two distances, not to the sideways offset. Beside the
  // middle of a segment 1000 long, a point 7 away adds only about 0.098 and still counts.
  return std::fabs(GetDistance3D(a, b) - (GetDistance3D(a, c) + GetDistance3D(b, c))) < kSamePointDistance;
}

int AlignPointToLine(const Point3d& p0, const Point3d& p1, Point3d* q) {
  const double la = Distance2D(p0, p1);
  if (la < kSamePointDistance) return 0;
  const double lb = Distance2D(p0, *q);
  const double lc = Distance2D(p1, *q);
  // The ratio places q by its distance from p0. With p0 = (0, 0), p1 = (100, 0) and q = (-50, 0),
  // the distances are 100, 50 and 150; as 150 = 50 + 100, t becomes -0.5.
  double t = lb / la;
  // q behind p0: the far side of the line's start.
  if (std::fabs(lc - (lb + la)) < kSamePointDistance) t = -t;
  InterpolatePoint(p0, p1, t, q);
  return 0;
}

void SwapDouble(double* a, double* b) { std::swap(*a, *b); }

void SwapInts(int* a, int* b) { std::swap(*a, *b); }
