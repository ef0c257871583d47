// Centre path and silhouette rows of a connection body.
#include "geometry/connection_path.h"

#include <cmath>

#include "geometry/bend.h"
#include "geometry/bend_outline.h"
#include "geometry/crossing.h"
#include "geometry/curve.h"
#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "geometry/section_frame.h"
#include "geometry/tessellate.h"
#include "platform/failure.h"

namespace {

// First point count of the curve solver for paths and side curves.
constexpr int kPathCurveFirstCount = 10;

Point3d PathTransformed(const Point3d& p, const Matrix4d& m) {
  Point3d q;
  TransformPoint(p, m, &q);
  return q;
}

Point3d PathPlus(const Point3d& a, const Point3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3d PathMinus(const Point3d& a, const Point3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

bool SegmentsCross2D(const Point3d& a0, const Point3d& a1, const Point3d& b0, const Point3d& b1) {
  Point3d hit;
  return SegmentSegmentIntersect2D(a0, a1, b0, b1, &hit) == 0;
}

int StraightPath(const Point3d& p1, const Point3d& p2, Point3d* out, int* flags) {
  out[0] = p1;
  out[1] = p2;
  if (flags != nullptr) *flags = 0;
  return 2;
}

// Centre path of a bend joint: lead-in, arc, lead-out. -1 when the bend or
// its tessellation fails.
int BendPath(const Point3d& p1, const Point3d& d1, const Point3d& p2, const Point3d& d2, double radius, double chord,
             const TessellationSettings& tessellation, const Matrix4d& m, const Matrix4d& m_inv, Point3d* out,
             int* flags) {
  Point3d centre, t1, t2, x_axis, y_axis;
  double start = 0.0, end = 0.0, rise = 0.0, used = 0.0;
  if (BendBetweenEnds(p1, d1, p2, d2, radius, &centre, &t1, &t2, &start, &end, &x_axis, &y_axis, &rise, &used) != 0) {
    return VAMO_FAIL(kKernelFailed);
  }
  Point3d normal;
  UnitCrossProduct(x_axis, y_axis, &normal);
  // The arc goes after a possible lead-in and leaves room for a lead-out.
  Point3d arc[kConnectionPathMaxPoints];
  const int count = TessellateBentBodyWithin(centre, start, end, used, x_axis, normal, rise, chord, m, m_inv,
                                             tessellation, kConnectionPathMaxPoints - 2, arc);
  if (count < 1) return VAMO_FAIL(kKernelFailed);
  int n = 0;
  int bits = 0;
  if (PointsDiffer3DFixed(p1, arc[0]) != 0) {
    out[n++] = p1;
    bits |= kPathLeadIn;
  }
  for (int i = 0; i < count; ++i) out[n++] = arc[i];
  if (PointsDiffer3DFixed(p2, arc[count - 1]) != 0) {
    out[n++] = p2;
    bits |= kPathLeadOut;
  }
  if (flags != nullptr) *flags = bits;
  return n;
}

// Where the two side rows meet an end seen along its axis (a circle of
// radius r about c in the view), seen from the other end's side points a
// and b. e is the distance in the view from c to the other end's centre,
// theta the direction angle from end 2's centre to end 1's. false when a
// tangent point cannot be had.
bool EndCirclePoints(const Point3d& c, double r, double e, double theta, const Point3d& a, const Point3d& b,
                     Point3d* qa, Point3d* qb) {
  if (std::fabs(e - r) > kLengthTolerance) {
    Point3d ta1, ta2, tb1, tb2;
    if (CircleTangentPoints2D(c, r, a, &ta1, &ta2) != 0 || CircleTangentPoints2D(c, r, b, &tb1, &tb2) != 0) {
      return false;
    }
    // One tangent point per side, so that the two side lines do not cross.
    if (SegmentsCross2D(a, ta1, b, tb1)) {
      *qa = ta2;
      *qb = tb2;
    } else if (SegmentsCross2D(a, ta1, b, tb2)) {
      *qa = ta2;
      *qb = tb1;
    } else if (SegmentsCross2D(a, ta2, b, tb1)) {
      *qa = ta1;
      *qb = tb2;
    } else if (SegmentsCross2D(a, ta2, b, tb2)) {
      *qa = ta1;
      *qb = tb1;
    } else {
      *qa = PointOnSegment2D(a, b, ta1) == 0 ? ta2 : ta1;
      *qb = PointOnSegment2D(a, b, tb1) == 0 ? tb2 : tb1;
    }
  } else {
    // The other end's centre lies on the circle: the ends of the diameter
    // across the line between the two centres.
    Point3d q1{c.x + r * std::cos(theta + kHalfPi), c.y + r * std::sin(theta + kHalfPi), 0.0};
    Point3d q2{c.x + r * std::cos(theta - kHalfPi), c.y + r * std::sin(theta - kHalfPi), 0.0};
    if (SegmentsCross2D(a, q1, b, q2)) SwapPoints(&q1, &q2);
    *qa = q1;
    *qb = q2;
  }
  qa->z = c.z;
  qb->z = c.z;
  return true;
}

void SetCounts(int* count_a, int* count_b, int a, int b) {
  *count_a = a;
  *count_b = b;
}

// The straight rows: each side joins its two end side points (world).
void StraightRows(const Point3d& a1w, const Point3d& b1w, const Point3d& a2w, const Point3d& b2w, Point3d* rows,
                  int* count_a, int* count_b) {
  rows[0] = a1w;
  rows[1] = a2w;
  rows[kOutlineSideBOffset] = b1w;
  rows[kOutlineSideBOffset + 1] = b2w;
  SetCounts(count_a, count_b, 2, 2);
}

// A side curve of a curve joint into one row; the count is the solver's
// result, and a row whose solver gave no points stays empty.
int SideCurve(const Point3d& s1, const Point3d& d1, const Point3d& c1, const Point3d& s2, const Point3d& d2,
              const Point3d& c2, double chord, const Matrix4d& m, const Matrix4d& m_inv, Point3d* row) {
  Point3d points[kCurveMaxPoints];
  Point3d directions[kCurveMaxPoints];
  const int n = CurveBetweenEnds(s1, d1, c1, s2, d2, c2, kPathCurveFirstCount, chord, m, m_inv, points, directions);
  for (int i = 0; i < n && i < kConnectionPathMaxPoints; ++i) row[i] = points[i];
  return n;
}

}  // namespace

int ConnectionPathPoints(const Point3d& p1, const Point3d& d1, const Point3d& c1, const Point3d& p2, const Point3d& d2,
                         const Point3d& c2, double bend_radius, int joint_type, double chord,
                         const TessellationSettings& tessellation, const Matrix4d& m, const Matrix4d& m_inv,
                         Point3d* out, int* flags) {
  if (flags != nullptr) *flags = 0;
  switch (joint_type) {
    case kJointCorner: {
      Point3d x;
      if (LineLineIntersect3D(p1, d1, p2, d2, &x) != 0) break;
      out[0] = p1;
      out[1] = x;
      out[2] = p2;
      if (flags != nullptr) *flags = kPathLeadIn | kPathLeadOut;
      return 3;
    }
    case kJointLargestBend:
    case kJointGivenBend: {
      const double radius = joint_type == kJointLargestBend ? 0.0 : bend_radius;
      const int n = BendPath(p1, d1, p2, d2, radius, chord, tessellation, m, m_inv, out, flags);
      if (n > 0) return n;
      break;
    }
    case kJointCurve: {
      Point3d points[kCurveMaxPoints];
      Point3d directions[kCurveMaxPoints];
      const int n = CurveBetweenEnds(p1, d1, c1, p2, d2, c2, kPathCurveFirstCount, chord, m, m_inv, points, directions);
      if (n == 0) break;
      for (int i = 0; i < n && i < kConnectionPathMaxPoints; ++i) out[i] = points[i];
      return n;
    }
    default:
      break;
  }
  return StraightPath(p1, p2, out, flags);
}

int ConnectionOutlineCore(const Point3d& p1, const Point3d& d1, double r1, const Point3d& p2, const Point3d& d2,
                          double r2, double bend_radius, int joint_type, double chord,
                          const TessellationSettings& tessellation, const Matrix4d& m, const Matrix4d& m_inv,
                          Point3d* rows, int* count_a, int* count_b) {
  SetCounts(count_a, count_b, 0, 0);
  Point3d* const row_a = rows;
  Point3d* const row_b = rows + kOutlineSideBOffset;

  // Side points of both ends in the view; end 2's are paired with end 1's so
  // that the straight side lines do not cross.
  Point3d a1{0.0, 0.0, 0.0}, b1 = a1, a2 = a1, b2 = a1;
  const bool sides1 = OffsetPairInView(p1, d1, r1, m, &a1, &b1) == 0;
  const bool sides2 = OffsetPairInView(p2, d2, r2, m, &a2, &b2) == 0;
  if (sides1 && sides2 && SegmentsCross2D(a1, a2, b1, b2)) SwapPoints(&a2, &b2);

  // An end is seen end-on when its direction is seen along the view axis.
  Point3d u1, u2;
  MultiplyPointMatrix(d1, m, &u1);
  MultiplyPointMatrix(d2, m, &u2);
  NormalizeVector(u1, &u1);
  NormalizeVector(u2, &u2);
  const bool on1 = std::fabs(u1.x) <= kLengthTolerance && std::fabs(u1.y) <= kLengthTolerance;
  const bool on2 = std::fabs(u2.x) <= kLengthTolerance && std::fabs(u2.y) <= kLengthTolerance;

  const double s = MatrixScaleFactor(m);
  const Point3d v1 = PathTransformed(p1, m), v2 = PathTransformed(p2, m);

  if (on1 && on2) {
    // Two circles: nested or concentric circles have no side lines.
    const double big1 = s * r1, big2 = s * r2;
    const double e = Distance2D(v1, v2);
    if (PointsDiffer2D(v1, v2) == 0) return VAMO_FAIL(kKernelFailed);
    const bool apart =
        big1 <= big2 + kLengthTolerance ? big1 + e > big2 + kLengthTolerance : big2 + e > big1 + kLengthTolerance;
    if (!apart) return VAMO_FAIL(kKernelFailed);
    Point3d line1[2], line2[2];
    TangentLinesOfTwoCircles2D(v1, big1, v2, big2, line1, line2);
    row_a[0] = PathTransformed(line1[0], m_inv);
    row_a[1] = PathTransformed(line1[1], m_inv);
    row_b[0] = PathTransformed(line2[0], m_inv);
    row_b[1] = PathTransformed(line2[1], m_inv);
    SetCounts(count_a, count_b, 2, 2);
    return 0;
  }
  if (on1 || on2) {
    // One end is a circle in the view; the side rows run from the other
    // end's side points to the circle.
    const double theta = PointAngle2D(v1, v2);
    Point3d qa, qb;
    if (on1) {
      if (!EndCirclePoints(v1, s * r1, Distance2D(v1, v2), theta, a2, b2, &qa, &qb)) return 0;
      row_a[0] = PathTransformed(qa, m_inv);
      row_a[1] = PathTransformed(a2, m_inv);
      row_b[0] = PathTransformed(qb, m_inv);
      row_b[1] = PathTransformed(b2, m_inv);
    } else {
      if (!EndCirclePoints(v2, s * r2, Distance2D(v2, v1), theta, a1, b1, &qa, &qb)) return 0;
      row_a[0] = PathTransformed(a1, m_inv);
      row_a[1] = PathTransformed(qa, m_inv);
      row_b[0] = PathTransformed(b1, m_inv);
      row_b[1] = PathTransformed(qb, m_inv);
    }
    SetCounts(count_a, count_b, 2, 2);
    return 0;
  }

  // Neither end is seen end-on: the side points exist at both ends.
  const Point3d a1w = PathTransformed(a1, m_inv), b1w = PathTransformed(b1, m_inv);
  Point3d a2w = PathTransformed(a2, m_inv), b2w = PathTransformed(b2, m_inv);
  int result = 0;
  switch (joint_type) {
    case 1:
      StraightRows(a1w, b1w, a2w, b2w, rows, count_a, count_b);
      break;
    case kJointCorner: {
      // The mitred corner: the side corner stands beside the centre-line
      // corner across the bisector of the two directions.
      Point3d x, xa, w;
      if (LineLineIntersect3D(p1, d1, p2, d2, &x) != 0 || LineLineIntersect3D(a1w, d1, a2w, d2, &xa) != 0) {
        break;
      }
      const double g = GetDistance3D(x, xa);
      NormalizeVector(PathPlus(d1, d2), &w);
      Point3d ca, cb;
      if (OffsetPairInView(x, w, g, m, &ca, &cb) != 0) break;
      if (SegmentsCross2D(a1, ca, b1, cb)) SwapPoints(&ca, &cb);
      if (SegmentsCross2D(ca, a2, cb, b2)) SwapPoints(&a2w, &b2w);
      row_a[0] = a1w;
      row_a[1] = PathTransformed(ca, m_inv);
      row_a[2] = a2w;
      row_b[0] = b1w;
      row_b[1] = PathTransformed(cb, m_inv);
      row_b[2] = b2w;
      SetCounts(count_a, count_b, 3, 3);
      break;
    }
    case kJointLargestBend:
    case kJointGivenBend: {
      const double radius = joint_type == kJointLargestBend ? 0.0 : bend_radius;
      int na = 0, nb = 0;
      if (BendOutlineInView(p1, d1, r1, p2, d2, r2, radius, chord, tessellation, m, m_inv, row_a, &na, row_b, &nb) <
          0) {
        break;
      }
      for (int i = 0; i < na; ++i) row_a[i] = PathTransformed(row_a[i], m_inv);
      for (int i = 0; i < nb; ++i) row_b[i] = PathTransformed(row_b[i], m_inv);
      SetCounts(count_a, count_b, na, nb);
      break;
    }
    case kJointCurve:
      *count_a = SideCurve(a1w, d1, p1, a2w, d2, p2, chord, m, m_inv, row_a);
      *count_b = SideCurve(b1w, d1, p1, b2w, d2, p2, chord, m, m_inv, row_b);
      break;
    case kJointFilletCurve: {
      Point3d l1, l2;
      MultiplyPointMatrix(d1, m, &l1);
      MultiplyPointMatrix(d2, m, &l2);
      Point3d fc, t1, t2;
      const int fillet = FilletByOffsets(v1, l1, v2, l2, r1, r2, &fc, &t1, &t2, nullptr);
      if (fillet != 0) {
        *count_a = SideCurve(a1w, d1, p1, a2w, d2, p2, chord, m, m_inv, row_a);
        *count_b = SideCurve(b1w, d1, p1, b2w, d2, p2, chord, m, m_inv, row_b);
        result = fillet;
        break;
      }
      // Straight leads from the ends to the feet's stations, then an
      // eleven-point curve per side between the shifted side points.
      if (SegmentsCross2D(a1, a2, b1, b2)) SwapPoints(&a2, &b2);
      const Point3d o1 = PathMinus(t1, v1), o2 = PathMinus(t2, v2);
      const Point3d a1s = PathTransformed(PathPlus(a1, o1), m_inv), b1s = PathTransformed(PathPlus(b1, o1), m_inv);
      const Point3d a2s = PathTransformed(PathPlus(a2, o2), m_inv), b2s = PathTransformed(PathPlus(b2, o2), m_inv);
      const Point3d t1w = PathTransformed(t1, m_inv), t2w = PathTransformed(t2, m_inv);
      const bool lead_in = PointsDiffer3DFixed(t1w, p1) != 0;
      const bool lead_out = PointsDiffer3DFixed(t2w, p2) != 0;
      const Point3d ends[2][2] = {{a1w, PathTransformed(a2, m_inv)}, {b1w, PathTransformed(b2, m_inv)}};
      const Point3d starts[2] = {a1s, b1s}, stops[2] = {a2s, b2s};
      Point3d* const side_rows[2] = {row_a, row_b};
      int* const counts[2] = {count_a, count_b};
      for (int side = 0; side < 2; ++side) {
        Point3d points[kFixedCurvePoints];
        Point3d directions[kFixedCurvePoints];
        const int n = CurveBetweenEndsFixed(starts[side], d1, t1w, stops[side], d2, t2w, points, directions);
        Point3d* row = side_rows[side];
        int k = 0;
        if (lead_in) row[k++] = ends[side][0];
        for (int i = 0; i < n && i < kFixedCurvePoints; ++i) row[k++] = points[i];
        if (lead_out) row[k++] = ends[side][1];
        *counts[side] = k;
      }
      break;
    }
    default:
      break;
  }
  if (*count_a == 0 && *count_b == 0) {
    StraightRows(a1w, b1w, a2w, b2w, rows, count_a, count_b);
    result = 0;
  }
  return result;
}
