/*
 * Supplies the geometry behind part symbols, arcs and routes as functions that share only the
 * constant tables below and keep no state between calls. Placing a symbol runs from the axis order
 * through the table lookups to a base matrix, which is then multiplied by a turn taken from the
 * two given points. The arc functions that take 3D points rotate them into the arc's own plane,
 * work there in plan and rotate the results back. The route functions read subrecords from the
 * store and fill caller-owned records or points. A returned int may be a status, a count or a
 * class, so its meaning has to be checked for each function before it is compared with 0.
 */
#include "parts/part_frames.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "geometry/segments.h"
#include "geometry/space3d.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/field_accessors.h"
#include "parts/fitting_work_record.h"
#include "parts/geometry_helpers.h"
#include "parts/size_tables.h"
#include "parts/table_files.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

// Points closer than this count as the same point; distances that differ
// by less count as equal.
constexpr double kPointTolerance = 0.1;
// 90.5 degrees: a direction turned further than this reads upside down.
constexpr double kUprightLimit = 1.5795229732611114;
// The plan-angle bounds of AngleIsVertical: 45, 135, 225 and 315 degrees.
constexpr double kVerticalLow1 = 0.7853981635;
constexpr double kVerticalHigh1 = 2.3561944905;
constexpr double kVerticalLow2 = 3.9269908175;
constexpr double kVerticalHigh2 = 5.4977871445;
// Radii up to this are no radius at all.
constexpr double kMinRadius = 0.001;
// The material whose size-step table gives the outside size of a round
// flexible duct.
constexpr int kFlexSizeTableMaterial = 29;
// Sleeve lengths: a define symbol of at least this many units is a length,
// one of at most kSleeveFactorMax a factor on the pipe size.
constexpr double kSleeveLengthMin = 50.0;
constexpr double kSleeveFactorMax = 5.0;

// The rotation triples (degrees: x, y, z) of the axis orders 1..5.
constexpr double kRotationTriples[5][3] = {{0, 0, 0}, {90, 0, 0}, {-90, -180, 0}, {0, 90, 90}, {0, -90, -90}};
// Each triple is the negation of the one in kRotationTriples. Together with the reversed
// multiplication order in PartRotationMatrixAlt this makes the two matrices of an order undo each
// other, so a change in one table needs its counterpart in the other.
constexpr double kRotationTriplesAlt[5][3] = {{0, 0, 0}, {-90, 0, 0}, {90, 180, 0}, {0, -90, -90}, {0, 90, 90}};
// Axis indices (first, second, third) of the axis orders 1..5.
constexpr int kAxisIndices[5][3] = {{0, 1, 2}, {0, 2, 1}, {0, 2, 1}, {1, 2, 0}, {1, 2, 0}};

// Has to pass before any table is read, because the tables are indexed with order - 1.
bool IsAxisOrder(int order) { return order >= kPartAxisOrderFirst && order <= kPartAxisOrderLast; }

Point3d LineStart(const PLine& line) { return PointFromArray(line.s); }
Point3d LineEnd(const PLine& line) { return PointFromArray(line.e); }

// p + s * v.
Point3d Along(const Point3d& p, double s, const Point3d& v) {
  return Point3d{p.x + s * v.x, p.y + s * v.y, p.z + s * v.z};
}

// The point of the circle (centre, r) at the plan angle a, at the centre's
// height.
Point3d CirclePoint(const Point3d& centre, double r, double a) {
  return Point3d{centre.x + r * std::cos(a), centre.y + r * std::sin(a), centre.z};
}

// Returns 1 and leaves *out untouched when the two distances differ by less than 0.1, for example
// 5.00 and 5.05. Callers must therefore test the result before they use the point.
int PickNearer(double da, double db, const Point3d& a, const Point3d& b, Point3d* out) {
  if (std::fabs(da - db) < kPointTolerance) return 1;
  *out = da < db ? a : b;
  return 0;
}

// v turned by `angle` radians about the unit axis k (right-hand rule).
Point3d RotateAboutAxis(const Point3d& v, const Point3d& k, double angle) {
  // Rodrigues' formula: the part of v along k stays and the part across it turns. It holds only
  // for a k of length 1.
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double kv = DotProduct(k, v);
  const Point3d kxv{k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
  return Point3d{v.x * c + kxv.x * s + k.x * kv * (1 - c), v.y * c + kxv.y * s + k.y * kv * (1 - c),
                 v.z * c + kxv.z * s + k.z * kv * (1 - c)};
}

// True when the node (found in the drawing by id) is a branch node one of
// whose routes, named by `mkan` (main) or `ekan`, is a route parallel in
// plan to `line` in the sense SegmentsNotParallel2D gives. The route's own
// id never counts as its continuation.
bool ContinuesStraight(EntityId nodeId, int32_t linkKind, EntityId self, const PLine& line) {
  if (nodeId == 0) return false;
  Index* node = nullptr;
  if (FindEntityByNumber(nodeId, &node) != 0 || node == nullptr) return false;
  int32_t classNo = 0;
  if (GetEntityClass(node, &classNo) != 0 || classNo != kClassBranch) return false;
  // The main link is read once, while links of the other kind are counted first. Both kinds are
  // read into the same record type, so kanidx must sit at the same place in both.
  const int32_t count = linkKind == kKindMkan ? 1 : CountSubrecords(node, linkKind);
  for (int32_t n = 1; n <= count; ++n) {
    MkanRecord link{};
    if (GetSubrecord(node, linkKind, n, &link) != 0) break;
    // The route under test is itself linked to the node and is parallel to itself; without the
    // self test every linked end would count as continuing.
    if (link.kanidx == 0 || link.kanidx == self) continue;
    Index* other = nullptr;
    if (FindEntityByNumber(link.kanidx, &other) != 0 || other == nullptr) continue;
    int32_t otherClass = 0;
    if (GetEntityClass(other, &otherClass) != 0 || otherClass != kClassRoute) continue;
    PLine otherLine{};
    if (GetSubrecord(other, kKindPline, 1, &otherLine) != 0) continue;
    // 0 means parallel here. Only the plan direction is compared, so a parallel route that is
    // offset sideways or in height also counts.
    if (SegmentsNotParallel2D(LineStart(line), LineEnd(line), LineStart(otherLine), LineEnd(otherLine)) == 0) {
      return true;
    }
  }
  return false;
}

// The rotations about X, Y and Z by the three angles (degrees) of a triple.
void AxisRotations(const double t[3], Matrix4d* rx, Matrix4d* ry, Matrix4d* rz) {
  MatrixRotateX(DegToRad(t[0]), rx);
  MatrixRotateY(DegToRad(t[1]), ry);
  MatrixRotateZ(DegToRad(t[2]), rz);
}

}  // namespace

// ---- Points and matrices of part symbols ------------------------------------------------------------

int PolarOffsetPoint(const Point3d& base, double angle, double r, Point3d* out) {
  *out = Point3d{base.x + r * std::cos(angle), base.y + r * std::sin(angle), base.z};
  return 0;
}

// Multiplies the turns in the order Y, X, Z. Turns about different axes do not commute, so the
// order belongs to the table values and cannot be changed alone. A bad order leaves *out
// unwritten.
int PartRotationMatrix(int order, Matrix4d* out) {
  if (!IsAxisOrder(order)) return kPartRotationBadOrder;
  Matrix4d rx, ry, rz;
  AxisRotations(kRotationTriples[order - 1], &rx, &ry, &rz);
  Matrix4d m;
  MatrixMultiply(ry, rx, &m);
  MatrixMultiply(m, rz, out);
  return 0;
}

// Multiplies in the order Z, X, Y, the reverse of PartRotationMatrix, with the negated angles. The
// result is the inverse of that function's matrix for the same order.
int PartRotationMatrixAlt(int order, Matrix4d* out) {
  if (!IsAxisOrder(order)) return kPartRotationAltBadOrder;
  Matrix4d rx, ry, rz;
  AxisRotations(kRotationTriplesAlt[order - 1], &rx, &ry, &rz);
  Matrix4d m;
  MatrixMultiply(rz, rx, &m);
  MatrixMultiply(m, ry, out);
  return 0;
}

// The third index is the axis normal to the plane the part is measured in. Order 3, for example,
// gives 0, 2, 1: the plane is XZ and Y is its normal. A bad order returns -1 and leaves the
// outputs unwritten.
int PartAxisOrder(int order, int* first, int* second, int* third) {
  if (!IsAxisOrder(order)) return -1;
  *first = kAxisIndices[order - 1][0];
  *second = kAxisIndices[order - 1][1];
  *third = kAxisIndices[order - 1][2];
  return 0;
}

// Combines the inverse axis-order matrix with a turn about the third axis by the plane angle of p1
// and p2. *out is written only when every step succeeds.
int PartPlacementMatrix(int order, const Point3d& p1, const Point3d& p2, int symbol, Matrix4d* out) {
  int first = 0;
  int second = 0;
  int third = 0;
  int status = PartAxisOrder(order, &first, &second, &third);
  if (status != 0) return status;
  Matrix4d m;
  status = PartRotationMatrixAlt(order, &m);
  if (status != 0) return status;
  double degrees = 0.0;
  status = GetPlaneAngle(p1, p2, third, &degrees);
  if (status != 0) return status;
  // The base matrices of orders 3 and 5 differ from those of 2 and 4 by a half turn, which is
  // added here before the angle is folded.
  if (order == 3 || order == 5) degrees += 180.0;
  double a = DegToRad(degrees);
  // These symbols keep their true direction. The others may be turned by 180 degrees so that they
  // do not read upside down, which would reverse a symbol whose two ends differ.
  const bool keepsAngle = symbol == 52 || symbol == 61 || (symbol >= 80 && symbol <= 89);
  if (!keepsAngle) a = FoldAngleUpright(a);
  Matrix4d turn;
  // The turn about Y has the opposite sign to those about X and Z. The signs must stay matched to
  // the sense in which GetPlaneAngle measures each plane. The third index comes from kAxisIndices
  // and is therefore 0, 1 or 2.
  switch (third) {
    case 0:
      MatrixRotateX(-a, &turn);
      break;
    case 1:
      MatrixRotateY(a, &turn);
      break;
    case 2:
      MatrixRotateZ(-a, &turn);
      break;
    default:
      return kPartPlacementBadPlane;
  }
  MatrixMultiply(m, turn, out);
  return 0;
}

double FoldAngleUpright(double angle) {
  double a = NormalizeAngleRad(angle);
  if (a >= kPi) a -= kPi;
  if (a > kUprightLimit) a += kPi;
  return a;
}

// Walks round the rectangle from the +u, -v corner. With w = 4, h = 2 and the centre at the origin
// the corners in (u, v) are (2, -1), (2, 1), (-2, 1), (-2, -1). Both u and v must be unit vectors
// and perpendicular, or the sides do not come out as w and h.
int RectangleCorners(const Point3d& centre, double w, double h, const Point3d& u, const Point3d& v, Point3d out[4]) {
  out[0] = Along(Along(centre, w / 2, u), -h / 2, v);
  out[1] = Along(out[0], h, v);
  out[2] = Along(out[1], -w, u);
  out[3] = Along(out[2], -h, v);
  return 0;
}

int SwapPointers(void** a, void** b) {
  void* t = *a;
  *a = *b;
  *b = t;
  return 0;
}

// Measures the distance with the coordinate numbered by `plane` left out. A difference of (3, 4,
// 12) with plane 2 gives 5. Another plane number returns an error and leaves *distance unwritten.
int PartEndDistance(const Point3d& p, const Point3d& q, int plane, double* distance) {
  const double dx = p.x - q.x;
  const double dy = p.y - q.y;
  const double dz = p.z - q.z;
  switch (plane) {
    case 0:
      *distance = std::sqrt(dy * dy + dz * dz);
      return 0;
    case 1:
      *distance = std::sqrt(dx * dx + dz * dz);
      return 0;
    case 2:
      *distance = std::sqrt(dx * dx + dy * dy);
      return 0;
    default:
      return kPartEndBadPlane;
  }
}

int MakeAxisFrame(const Point3d& p1, const Point3d& p2, Matrix4d* out) {
  // Set first so that the caller still gets an identity matrix when the direction cannot be
  // normalised.
  MatrixIdentity(out);
  Matrix4d xToZ;
  Matrix4d zToX;
  ViewAxisMatrices(Point3d{1, 0, 0}, &xToZ, &zToX);
  Point3d d;
  SubtractPoints(p1, p2, &d);
  const int status = NormalizeVector(d, &d);
  if (status != 0) return status;
  Matrix4d dToZ;
  Matrix4d zToD;
  ViewAxisMatrices(d, &dToZ, &zToD);
  // Goes by way of Z: X is carried onto Z, then Z onto the direction from p2 to p1. The product
  // thus carries the X axis onto that direction.
  MatrixMultiply(xToZ, zToD, out);
  return 0;
}

int MakeUpVector(const Point3d& direction, Point3d* out) {
  Point3d u;
  NormalizeVector(direction, &u);
  const bool nearX =
      std::fabs(u.x - 1.0) <= kPointTolerance && std::fabs(u.y) <= kPointTolerance && std::fabs(u.z) <= kPointTolerance;
  const Point3d reference = nearX ? Point3d{0, 1, 0} : Point3d{1, 0, 0};
  UnitCrossProduct(u, reference, out);
  return 0;
}

// ---- Choosing and relating points ----------------------------------------------------------------

int PickNearerEnd(const Point3d& a, const Point3d& b, const Point3d& reference, Point3d* out) {
  return PickNearer(GetDistance3D(a, reference), GetDistance3D(b, reference), a, b, out);
}

// Compares plan distances only. Two points one above the other therefore tie and give 1, where
// PickNearerEnd can still tell them apart by height.
int PickNearerPoint(const Point3d& a, const Point3d& b, const Point3d& reference, Point3d* out) {
  return PickNearer(Distance2D(a, reference), Distance2D(b, reference), a, b, out);
}

// Has no tie result, unlike PickNearerEnd: it writes *out in every case, and equal distances
// choose a.
int PickNearerEndStrict(const Point3d& a, const Point3d& b, const Point3d& reference, Point3d* out) {
  *out = GetDistance3D(a, reference) > GetDistance3D(b, reference) ? b : a;
  return 0;
}

// Gives 0 for segments on one line, 1 for parallel ones apart, 2 for segments that
// SegmentSegmentClosest finds meeting, 3 for the rest and -1 when a measurement fails. Result 0
// speaks of the infinite lines, so the segments need not overlap.
int ClassifySegmentPair(const Point3d& p1, const Point3d& p2, const Point3d& q1, const Point3d& q2) {
  double angle = 0.0;
  if (GetAngleBetweenLines(p1, p2, q1, q2, &angle) != 0) return -1;
  // Angles near 180 are included because the segments may run in opposite senses and still be
  // parallel.
  if (angle < 0.1 || angle > 179.9) {
    Point3d foot;
    double distance = 0.0;
    if (ProjectPointOnLine3D(p1, p2, q1, &foot, &distance) != 0) return -1;
    return distance <= kLengthTolerance ? 0 : 1;
  }
  Point3d meet;
  return SegmentSegmentClosest(p1, p2, q1, q2, &meet) == 0 ? 2 : 3;
}

// The two windows lie half a turn apart, so exchanging p and q does not change the answer. The
// bounds are inclusive, and a line at about 45 degrees counts as vertical.
int AngleIsVertical(const Point3d& p, const Point3d& q) {
  const double a = NormalizeAngleRad(PointAngle2D(q, p));
  const bool vertical = (a >= kVerticalLow1 && a <= kVerticalHigh1) || (a >= kVerticalLow2 && a <= kVerticalHigh2);
  return vertical ? 1 : 0;
}

int SegmentsNotParallel2D(const Point3d& p1, const Point3d& p2, const Point3d& q1, const Point3d& q2) {
  return LinesNotParallel2D(p1, p2, q1, q2, kParallelTolerance);
}

// Lifts p onto the height of the segment a-b at p's plan position. With a = (0, 0, 0), b = (10, 0,
// 5) and p = (4, 0, 0) the parameter is 0.4 and p.z becomes 2.
int ProjectPointOnSegmentXY(const Point3d& a, const Point3d& b, Point3d* p) {
  // A segment without plan length has no plan parameter to lift by.
  if (PointsDiffer2D(a, b) == 0) return -1;
  // Heights are dropped so that the slope of the segment and the old height of p cannot shift the
  // parameter.
  const Point3d a2{a.x, a.y, 0};
  const Point3d b2{b.x, b.y, 0};
  const Point3d p2{p->x, p->y, 0};
  double t = 0.0;
  const int status = PointParamOnSegment(a2, b2, p2, &t);
  if (status != 0) return status;
  Point3d on;
  InterpolatePoint(a, b, t, &on);
  // A point beside the segment in plan keeps its height, yet the status is still 0. The caller
  // cannot tell from the status whether p.z was set.
  if (std::fabs(on.x - p->x) <= kLengthTolerance && std::fabs(on.y - p->y) <= kLengthTolerance) {
    p->z = on.z;
  }
  return status;
}

int GetRectangleEndPoints(const StraightSection& section, Point3d* p1, Point3d* p2) {
  *p1 = Along(section.centre, -section.length / 2, section.axis);
  *p2 = Along(section.centre, section.length / 2, section.axis);
  return 0;
}

// The angle is counted from the second axis of the plane, hence the added 90 degrees: type 2 with
// angle 0 and length 10 gives (0, 10, 0), and angle 90 gives (-10, 0, 0). `type` names the
// coordinate that stays 0.
int AxisComponents(double angle, int type, double length, Point3d* out) {
  const double t = DegToRad(angle + 90.0);
  const double c = length * std::cos(t);
  const double s = length * std::sin(t);
  switch (type) {
    case 0:
      *out = Point3d{0, c, s};
      return 0;
    case 1:
      *out = Point3d{c, 0, s};
      return 0;
    case 2:
      *out = Point3d{c, s, 0};
      return 0;
    default:
      return -1;
  }
}

// ---- Circles and arcs -----------------------------------------------------------------------------

namespace {

template <typename Circle>
int ToSolidCircle(const Circle& circle, SCircle* out) {
  // Clearing first leaves every field not assigned below at zero.
  std::memset(out, 0, sizeof(*out));
  out->head.atr = circle.atr;
  out->head.col = circle.col;
  out->head.sty = circle.sty;
  out->head.sur = circle.sur;
  std::memcpy(out->o, circle.o, sizeof(out->o));
  std::memcpy(out->x, circle.x, sizeof(out->x));
  Point3d normal;
  // The result carries the normal in place of the Y direction, so the order x, y decides which
  // side the normal points to.
  UnitCrossProduct(PointFromArray(circle.x), PointFromArray(circle.y), &normal);
  PointToArray(normal, out->z);
  out->r[0] = circle.r[0];
  out->r[1] = circle.r[1];
  return 0;
}

// The frame of the plane through a and b around c: the plane's normal
// becomes local Z.
void ArcPlaneMatrices(const Point3d& a, const Point3d& b, const Point3d& c, Matrix4d* toLocal, Matrix4d* toWorld) {
  // The matrices depend only on the normal and do not move c to the origin, so callers must
  // transform c as well. The three points must not lie on one line, since they would then have no
  // normal.
  Point3d u;
  Point3d v;
  SubtractPoints(a, c, &u);
  SubtractPoints(b, c, &v);
  Point3d n;
  UnitCrossProduct(u, v, &n);
  ViewAxisMatrices(n, toLocal, toWorld);
}

}  // namespace

int CircleToSolidCircleRecord(const PCircle& circle, SCircle* out) { return ToSolidCircle(circle, out); }

int CircleToSolidCircleRecord(const PArc& arc, SCircle* out) { return ToSolidCircle(arc, out); }

// Finds where the tangents from d touch the arc from a to b around c. Returns the number of points
// found, 0 to 2, or one of the error codes below. Entries of out beyond the count stay at the
// origin.
int TangentPointsToArc(const Point3d& a, const Point3d& b, const Point3d& c, const Point3d& d, Point3d out[2]) {
  out[0] = Point3d{0, 0, 0};
  out[1] = Point3d{0, 0, 0};
  // Work in the arc's plane: its normal becomes local Z. The caller's
  // points are read only, so they come back exactly as they were.
  Matrix4d toLocal;
  Matrix4d toWorld;
  ArcPlaneMatrices(a, b, c, &toLocal, &toWorld);
  Point3d la;
  Point3d lb;
  Point3d lc;
  Point3d ld;
  TransformPoint(a, toLocal, &la);
  TransformPoint(b, toLocal, &lb);
  TransformPoint(c, toLocal, &lc);
  TransformPoint(d, toLocal, &ld);
  // Moves d along the normal into the arc's plane, so that the distances below are plane
  // distances.
  ld.z = lc.z;

  const double dD = GetDistance3D(lc, ld);
  const double dA = GetDistance3D(lc, la);
  const double dB = GetDistance3D(lc, lb);
  // These tests come before the arcsine below: they keep dA / dD at 1 or less and its divisor away
  // from 0.
  if (dA > dD) return kTangentPointInsideCircle;
  if (dD < kPointTolerance) return kTangentPointAtCentre;
  if (std::fabs(dA - dB) > kPointTolerance) return kTangentArcRadiiDiffer;

  Point3d w;
  SubtractPoints(lc, ld, &w);
  NormalizeVector(w, &w);
  const double angA = PointAngle2D(la, lc);
  const double angB = PointAngle2D(lb, lc);
  // The triangle of centre, d and touching point has its right angle at the touching point. With
  // radius 3 and distance 5, phi is about 36.87 degrees and reach is 4. The two tangents lie at
  // plus and minus phi from the line to the centre.
  const double phi = std::asin(dA / dD);
  const double reach = std::cos(phi) * dD;
  int count = 0;
  for (const double sign : {-1.0, 1.0}) {
    Point3d turned = w;
    RotateVector2D(w, sign * phi, &turned);
    const Point3d candidate = Along(ld, reach, turned);
    double distance = 0.0;
    if (DistanceToArc2D(lc, dA, candidate, angA, angB, &distance) != 0) continue;
    // Both candidates lie on the full circle. One outside the arc is measured to the nearer arc
    // end and so drops out unless it is within 0.1 of that end.
    if (distance < kPointTolerance) {
      TransformPoint(candidate, toWorld, &out[count]);
      ++count;
    }
  }
  return count;
}

// Returns 0 for inside and -1 for outside, so the result must not be used as a bool. The start
// belongs to the range and the end does not. From 350 to 10, the angles 355 and 5 are inside and
// 10 is outside. Equal bounds mean the whole circle.
int IsAngleBetween(double start, double end, double test) {
  const double s = NormalizeAngleDeg(start);
  const double e = NormalizeAngleDeg(end);
  const double t = NormalizeAngleDeg(test);
  if (s == e) return 0;
  const bool inside = s < e ? (t >= s && t < e) : (t >= s || t < e);
  return inside ? 0 : -1;
}

int ComputeSymbolFramePoints(const Point3d& p, const Point3d& q, const Point3d& c, Point3d* radial, Point3d* tangent,
                             double* sweep) {
  *radial = Point3d{0, 0, 0};
  *tangent = Point3d{0, 0, 0};
  *sweep = 0.0;
  Matrix4d toLocal;
  Matrix4d toWorld;
  ArcPlaneMatrices(p, q, c, &toLocal, &toWorld);
  Point3d lp;
  Point3d lq;
  Point3d lc;
  TransformPoint(p, toLocal, &lp);
  TransformPoint(q, toLocal, &lq);
  TransformPoint(c, toLocal, &lc);

  double f = PointAngleDeg(lp, lc);
  double g = PointAngleDeg(lq, lc);
  // Unwraps an arc that crosses 0 degrees: 350 and 20 become 350 and 380, a sweep of 30.
  if (f > g) g += 360.0;
  Point3d start = lp;
  // With f = 10 and g = 300 the difference is 290. The arc is then taken from 300 to 10, and
  // normalising -290 gives a sweep of 70. The start point changes along with the angles, so that
  // the radial direction belongs to the arc's first end.
  if (g - f > 180.0) {
    // The shorter arc runs the other way round: from Q to P.
    const double from = NormalizeAngleDeg(g);
    const double to = NormalizeAngleDeg(f);
    f = from;
    g = to;
    start = lq;
  }
  *sweep = NormalizeAngleDeg(g - f);

  Point3d r;
  SubtractPoints(start, lc, &r);
  NormalizeVector(r, &r);
  const Point3d t{r.y, -r.x, r.z};  // r turned by -90 degrees about local Z
  // Radial and tangent are directions and not positions: the centre has already been subtracted,
  // so only the rotation back to world axes is wanted.
  MultiplyPointMatrix(r, toWorld, radial);
  MultiplyPointMatrix(t, toWorld, tangent);
  return 0;
}

// Turns both vectors by -angle about their common normal and replaces the angle by its complement
// to 360. With a on X, b on Y and an angle of 90, a becomes -Y, b becomes X and the angle 270.
// Parallel vectors define no axis for this.
int RotatePointPairAboutAxis(Point3d* a, Point3d* b, double* angle) {
  Point3d k;
  // The axis is fixed before either vector changes, because both must turn about the same one.
  UnitCrossProduct(*a, *b, &k);
  const double turn = -DegToRad(*angle);
  *a = RotateAboutAxis(*a, k, turn);
  *b = RotateAboutAxis(*b, k, turn);
  *angle = 360.0 - *angle;
  return 0;
}

// The angles come back in degrees, whereas DistanceToArc2D and ArcLength take radians, so they
// need converting before they are passed on.
int ArcAnglesThroughPoints(const Point3d& centre, const Point3d& p, const Point3d& q, double* radius, double* start,
                           double* end, Point3d* s) {
  Point3d from = p;
  Point3d to = q;
  double a1 = 0.0;
  double a2 = 0.0;
  DistanceAndAngles2D(centre, from, to, radius, &a1, &a2, s);
  // Spans above half a turn are measured again with the points exchanged. *start may therefore
  // belong to q, and *s is refreshed along with the angles.
  if (a2 - a1 > kPi) {
    SwapPoints(&from, &to);
    DistanceAndAngles2D(centre, from, to, radius, &a1, &a2, s);
  }
  *start = NormalizeAngleDeg(a1 * kDegreesPerRadian);
  *end = NormalizeAngleDeg(a2 * kDegreesPerRadian);
  return 0;
}

// Works in plan with angles in radians. A radius of 0.001 or less is refused and *distance is left
// unwritten.
int DistanceToArc2D(const Point3d& centre, double r, const Point3d& p, double start, double end, double* distance) {
  if (r <= kMinRadius) return -1;
  const double angle = PointAngle2D(p, centre);
  // 0 means that p lies within the arc's angular range. The nearest arc point is then on the ray
  // from the centre through p, and the radial gap is the distance: radius 5 and a point 7 from the
  // centre give 2.
  if (AngleInRange(start, end, angle) == 0) {
    const double dc = Distance2D(p, centre);
    *distance = dc - r > kLengthTolerance ? dc - r : r - dc;
    return 0;
  }
  // Outside the angular range the nearest arc point is one of the two ends.
  const double toStart = Distance2D(p, CirclePoint(centre, r, start));
  const double toEnd = Distance2D(p, CirclePoint(centre, r, end));
  *distance = toStart - toEnd > kLengthTolerance ? toEnd : toStart;
  return 0;
}

int ArcLength(const Point3d& /*centre*/, double r, double start, double end, double* length) {
  if (r <= kMinRadius) return -1;
  const double s = NormalizeAngleRad(start);
  const double e = NormalizeAngleRad(end);
  // Equal angles stand for the full circle, not for an empty arc. A start above the end means the
  // arc passes 0: from 270 to 90 degrees the length is pi * r.
  if (std::fabs(s - e) <= kLengthTolerance || s > e) {
    *length = (k2Pi + e - s) * r;
  } else {
    *length = (e - s) * r;
  }
  return 0;
}

// ---- Runs and routes --------------------------------------------------------------------------------

int DivideByPitch(const Point3d& p1, const Point3d& p2, PitchGroup groups[kPitchGroupCount]) {
  // On entry the group lengths are input: the standard and second piece lengths, and in rest the
  // shortest remainder to be recorded. Counts are added to what is already there, so runs can be
  // summed, and the caller must clear them before the first run.
  PitchGroup& standard = groups[kPitchGroupStandard];
  PitchGroup& second = groups[kPitchGroupSecond];
  PitchGroup& rest = groups[kPitchGroupRest];
  double length = GetDistance3D(p1, p2);
  const double carried = rest.length;
  rest.length = 0.0;

  const double pitch = standard.length;
  // Without a standard length there are no pitches to count (and the loop
  // below would never end).
  if (pitch > kLengthTolerance) {
    // Stops early enough to leave the required remainder. With pitch 1000, remainder 300 and
    // length 3500 the loop takes three pieces and leaves 500, which goes to rest.
    const double limit = pitch + carried - kLengthTolerance;
    while (length >= limit) {
      length -= pitch;
      standard.count += 1.0;
    }
    // A remainder within 0.1 of the pitch counts as one more full piece, so rounding does not
    // create a separate near-standard rest piece.
    if (CompareWithGivenTolerance(length, pitch, kPointTolerance) == 0) {
      standard.count += 1.0;
      length = 0.0;
    } else if (length > pitch) {
      // One more standard piece would leave less than the required remainder. Length 3200 with
      // pitch 1000 and remainder 300 arrives here with 1200: a second length of 500 leaves 700 for
      // rest, while without one a standard piece is taken and 200 is left.
      if (second.length == 0.0) {
        length -= pitch;
        standard.count += 1.0;
      } else {
        length -= second.length;
        second.count += 1.0;
      }
    }
  }
  // A remainder below the required length is not recorded, and rest.length stays 0.
  if (length >= carried) {
    rest.length = length;
    rest.count = 1.0;
  }
  return 0;
}

// Returns 0 in every case. When no sleeve applies, the output points are simply the input points,
// so a caller has to compare them to learn whether anything was added.
int GetSleeveLength(const Index* route, const Point3d& a, const Point3d& b, Point3d* aOut, Point3d* bOut) {
  *aOut = a;
  *bOut = b;
  double x = 0.0;
  if (GetDefineSymbol("Psin_nagasa", &x) != 0) return 0;
  // Values between 5 and 50 are neither a factor nor a length and are ignored. The negated
  // comparison also turns away a NaN.
  if (!(x > 0.0) || (x > kSleeveFactorMax && x < kSleeveLengthMin)) return 0;

  double length = x;
  if (x <= kSleeveFactorMax) {
    KsizehiRecord sizes{};
    // Only the factor form needs the route here; a symbol given as a length works with a null
    // route too.
    if (route == nullptr || GetSubrecord(route, kKindKsizehi, 1, &sizes) != 0) return 0;
    const int32_t material = GetSubrec30Field3(route);
    const double base = IsKanzai_Haikan_Reibaikan(material, 0) ? sizes.khi[0] + sizes.khi[1] : sizes.ksize[1];
    // A factor of 2 on a size of 100 gives 200.
    length = base * x;
  }
  if (!(length > 0.0)) return 0;

  bool firstStraight = false;
  bool secondStraight = false;
  EntityId self = 0;
  PLine line{};
  BidxRecord bidx{};
  // If the route is null or one of these reads fails, both flags stay false and both ends are
  // lengthened.
  if (route != nullptr && GetEntityId(route, &self) == 0 && GetSubrecord(route, kKindPline, 1, &line) == 0 &&
      GetSubrecord(route, kKindBidx, 1, &bidx) == 0) {
    // Node entry 2 is tied to end a and entry 3 to end b, each with its own link kind. The caller
    // must pass a and b in that order, or the wrong end is held back.
    firstStraight = ContinuesStraight(bidx.ino[2], kKindEkan, self, line);
    secondStraight = ContinuesStraight(bidx.ino[3], kKindMkan, self, line);
  }
  Point3d outward;
  // An end where a parallel route carries on is not lengthened. An end also stays put when no
  // direction can be formed.
  if (!firstStraight && GetUnitVector(a, b, &outward) == 0) *aOut = Along(a, length, outward);
  if (!secondStraight && GetUnitVector(b, a, &outward) == 0) *bOut = Along(b, length, outward);
  return 0;
}

int StandardiseDuctSizes(int material, double a, double b, double* first, double* second) {
  *first = 0.0;
  *second = 0.0;
  // Rectangular sizes pass through unchanged and both must be positive. For any other class only a
  // is used, as the key into the step table, and b is ignored. A refused size leaves both outputs
  // at 0.
  if ((CheckMaterial(material, 3) & kMaterialClassRectDuct) != 0) {
    if (!(a > 0.0) || !(b > 0.0)) return kDuctRectSizeNotPositive;
    *first = a;
    *second = b;
    return 0;
  }
  if (!(a > 0.0)) return kDuctRoundSizeNotPositive;
  ReadSizeStepTable(material, a, first, second);
  return 0;
}

// Fills the record step by step after clearing it. An early error return leaves the fields read so
// far in place and the rest zero, so the record is complete only when the status is 0.
int GetRouteGeometry(const Index* route, RouteRecord* rec) {
  std::memset(rec, 0, sizeof(*rec));
  EntityId id = 0;
  int status = GetEntityId(route, &id);
  if (status != 0) return status;
  rec->routeId = id;
  ZflagRecord zflag{};
  status = GetSubrecord(route, kKindZflag, 1, &zflag);
  if (status != 0) return status;
  static_assert(sizeof(rec->zflag) == sizeof(zflag.dat), "a route record keeps the whole zflag");
  std::memcpy(rec->zflag, zflag.dat, sizeof(rec->zflag));
  JktypeRecord jktype{};
  status = GetSubrecord(route, kKindJktype, 1, &jktype);
  if (status != 0) return status;
  rec->material = jktype.dat[jktype_field::kMaterial];
  KsizehiRecord sizes{};
  status = GetSubrecord(route, kKindKsizehi, 1, &sizes);
  if (status != 0) return status;
  const int materialClass = CheckMaterial(rec->material, 3);
  rec->size1 = sizes.ksize[0];
  // A round duct has one size, which is stored twice so that readers of either field get it.
  rec->size2 = (materialClass & kMaterialClassRoundDuct) != 0 ? sizes.ksize[0] : sizes.ksize[1];

  PLine line{};
  status = GetSubrecord(route, kKindPline, 1, &line);
  if (status != 0) return status;
  rec->centreLine[0] = LineStart(line);
  rec->centreLine[1] = LineEnd(line);

  if (IsDuctMaterialClass(materialClass)) {
    Point3d* lines[3] = {rec->line2, rec->sizeLineA, rec->sizeLineB};
    for (int n = 0; n < 3; ++n) {
      PLine more{};
      if (GetSubrecord(route, kKindPline, n + 2, &more) != 0) break;
      lines[n][0] = LineStart(more);
      lines[n][1] = LineEnd(more);
    }
  }

  // A round flexible duct is drawn at its nominal size; its cross lines
  // take the outside size of the standard row.
  if (IsKanzai_Duct_Maru_Flex(rec->material, 0) || IsKanzai_Duct_Maru_TeijyakuFlex(rec->material, 0)) {
    double standard = 0.0;
    double outside = 0.0;
    Point3d dirA;
    Point3d dirB;
    // Both directions are needed before anything is written, so the two cross lines are resized
    // together or not at all.
    if (StandardiseDuctSizes(kFlexSizeTableMaterial, rec->size1, 0.0, &standard, &outside) == 0 &&
        GetUnitVector(rec->sizeLineA[0], rec->sizeLineA[1], &dirA) == 0 &&
        GetUnitVector(rec->sizeLineB[0], rec->sizeLineB[1], &dirB) == 0) {
      const double h = outside / 2;
      if (h > kPointTolerance) {
        // The pair holds a pointer to each array, so the writes reach the record itself. The
        // midpoint is taken before the ends are overwritten, which keeps the line centred: an
        // outside size of 216 puts the ends 108 to each side.
        for (auto [cross, dir] : {std::pair{rec->sizeLineA, dirA}, std::pair{rec->sizeLineB, dirB}}) {
          Point3d mid;
          MidPoint(cross[0], cross[1], &mid);
          cross[0] = Along(mid, h, dir);
          cross[1] = Along(mid, -h, dir);
        }
      }
    }
  }

  // Airflow is optional: a route without this subrecord keeps 0 and still succeeds.
  DfuuryouRecord airflow{};
  if (GetSubrecord(route, kKindDfuuryou, 1, &airflow) == 0) rec->airflow = airflow.fuuryou;
  return 0;
}
