#include "geometry/bend.h"

#include <cmath>

#include "geometry/plane2d.h"
#include "platform/failure.h"

namespace {

bool NearZero(double v) { return std::fabs(v) <= kLengthTolerance; }

// Linear part of a frame matrix: directions and points without translation.
Point3d Turn(const Point3d& p, const Matrix4d& m) {
  Point3d out;
  MultiplyPointMatrix(p, m, &out);
  return out;
}

Point3d Sum(const Point3d& a, const Point3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

double Dot2D(const Point3d& a, const Point3d& b) { return a.x * b.x + a.y * b.y; }

// The point of the line from `kept` towards `other` that lies at `target`
// in x and y, with z interpolated along the line. The parameter is signed,
// so a target behind `kept` gets the z of the line's extension there.
// |other - kept| must not be 0 in x and y.
Point3d OnLineAt(const Point3d& kept, const Point3d& other, const Point3d& target) {
  const Point3d d = {other.x - kept.x, other.y - kept.y, 0.0};
  const Point3d w = {target.x - kept.x, target.y - kept.y, 0.0};
  const double t = Dot2D(w, d) / Dot2D(d, d);
  return {target.x, target.y, kept.z + t * (other.z - kept.z)};
}

// Foot of the perpendicular from q to the line p0p1 in x and y (z = 0).
Point3d Foot2D(const Point3d& p0, const Point3d& p1, const Point3d& q) {
  Point3d foot = {0.0, 0.0, 0.0};
  IntersectLines2D(p0, p1, q, &foot);
  return foot;
}

// One segment's turn of TrimSegmentsToCorner2D. s0 and s1 are the input
// ends; other0 and other1 the other segment as it stands now (extended or
// not). `bit_first` is the flag of the first end moved to the corner, twice
// it the flag of the second. The segment as extended is left in ext0, ext1
// for the other segment's turn; the trimmed segment goes to out0, out1.
int TrimOne(const Point3d& s0, const Point3d& s1, const Point3d& other0, const Point3d& other1, const Point3d& pick,
            const Point3d& corner, int bit_first, Point3d* ext0, Point3d* ext1, Point3d* out0, Point3d* out1) {
  const Point3d f = PointOnLine2D(s0, s1, pick) == 0 ? pick : Foot2D(s0, s1, pick);
  Point3d e0 = s0, e1 = s1;
  Point3d cross;
  if (SegmentSegmentIntersect2D(s0, s1, other0, other1, &cross) < 0) {
    // The segments do not reach each other: extend the end nearer to the
    // corner past it, so that the pick tests below see the corner inside.
    if (Distance2D(corner, s0) < Distance2D(corner, s1)) {
      const double t = 2.0 * Distance2D(s1, corner);
      e0 = {s1.x + t * (s0.x - s1.x), s1.y + t * (s0.y - s1.y), s1.z + t * (s0.z - s1.z)};
    } else {
      const double t = 2.0 * Distance2D(s0, corner);
      e1 = {s0.x + t * (s1.x - s0.x), s0.y + t * (s1.y - s0.y), s0.z + t * (s1.z - s0.z)};
    }
  }
  bool keep_first;
  if (PointOnSegment2D(e0, corner, f) == 0) {
    keep_first = true;
  } else if (PointOnSegment2D(e1, corner, f) == 0) {
    keep_first = false;
  } else {
    keep_first = Distance2D(f, s0) < Distance2D(f, s1);
  }
  *ext0 = e0;
  *ext1 = e1;
  if (keep_first) {
    *out0 = s0;
    *out1 = OnLineAt(s0, s1, corner);
    return 2 * bit_first;
  }
  *out0 = OnLineAt(s1, s0, corner);
  *out1 = s1;
  return bit_first;
}

}  // namespace

int PlaneFrameOfDirections(const Point3d& d1, const Point3d& d2, Matrix4d* to_frame, Matrix4d* from_frame) {
  if (PointsDiffer3DFixed(d1, d2) == 0) return -1;
  Point3d s1, s2, n;
  // Scaled up so that the cross product of short directions stays well away
  // from the zero test of the frame.
  ScaleVector(d1, 1000.0, &s1);
  ScaleVector(d2, 1000.0, &s2);
  UnitCrossProduct(s1, s2, &n);
  ViewAxisMatrices(n, to_frame, from_frame);
  return 0;
}

int OffsetSegmentBothSides2D(const Point3d& a, const Point3d& b, double distance, Point3d* left_a, Point3d* left_b,
                             Point3d* right_a, Point3d* right_b) {
  if (distance <= kLengthTolerance || PointsDiffer2D(a, b) == 0) return -1;
  const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
  const double dx = bx - ax, dy = by - ay;
  const double len = std::sqrt(dx * dx + dy * dy);
  const double nx = -dy / len * distance, ny = dx / len * distance;
  *left_a = {ax + nx, ay + ny, 0.0};
  *left_b = {bx + nx, by + ny, 0.0};
  *right_a = {ax - nx, ay - ny, 0.0};
  *right_b = {bx - nx, by - ny, 0.0};
  return 0;
}

int PointOnLine2D(const Point3d& a, const Point3d& b, const Point3d& q) {
  if (PointsDiffer2D(q, a) == 0 || PointsDiffer2D(q, b) == 0) return 0;
  if (PointsDiffer2D(a, b) == 0) return -1;
  Point3d foot = {0.0, 0.0, 0.0};
  double distance = 0.0;
  DistanceToLine2D(a, b, q, &foot, &distance);
  return distance < kLengthTolerance ? 0 : -1;
}

int TrimSegmentsToCorner2D(const Point3d& a0_in, const Point3d& a1_in, const Point3d& b0_in, const Point3d& b1_in,
                           const Point3d& pick_a_in, const Point3d& pick_b_in, int do_b, Point3d* a0_out,
                           Point3d* a1_out, Point3d* b0_out, Point3d* b1_out) {
  // Copies: the outputs may be the inputs, which must reach every test
  // unchanged.
  const Point3d a0 = a0_in, a1 = a1_in, b0 = b0_in, b1 = b1_in;
  const Point3d pick_a = pick_a_in, pick_b = pick_b_in;
  Point3d corner;
  const int parallel = IntersectLineLine2D(a0, a1, b0, b1, &corner);
  if (parallel != 0) {
    *a0_out = a0;
    *a1_out = a1;
    *b0_out = b0;
    *b1_out = b1;
    return parallel;
  }
  Point3d ea0, ea1, ra0, ra1;
  int flags = TrimOne(a0, a1, b0, b1, pick_a, corner, 1, &ea0, &ea1, &ra0, &ra1);
  Point3d rb0 = b0, rb1 = b1;
  if (do_b != 0) {
    Point3d eb0, eb1;
    flags |= TrimOne(b0, b1, ea0, ea1, pick_b, corner, 4, &eb0, &eb1, &rb0, &rb1);
  }
  *a0_out = ra0;
  *a1_out = ra1;
  *b0_out = rb0;
  *b1_out = rb1;
  return flags;
}

int FilletTwoSegments2D(const Point3d& a0_in, const Point3d& a1_in, const Point3d& b0_in, const Point3d& b1_in,
                        const Point3d& pick_a, const Point3d& pick_b, double radius, Point3d* a0_out, Point3d* a1_out,
                        Point3d* b0_out, Point3d* b1_out, Point3d* centre_out, Point3d* tangent_a_out,
                        Point3d* tangent_b_out) {
  const Point3d a0 = a0_in, a1 = a1_in, b0 = b0_in, b1 = b1_in;
  Point3d ta0, ta1, tb0, tb1;  // the segments trimmed to the corner
  int flags = TrimSegmentsToCorner2D(a0, a1, b0, b1, pick_a, pick_b, 1, &ta0, &ta1, &tb0, &tb1);

  Point3d c = {0.0, 0.0, 0.0};
  if (!NearZero(radius)) {
    Point3d al0, al1, ar0, ar1, bl0, bl1, br0, br1;
    if (OffsetSegmentBothSides2D(ta0, ta1, radius, &al0, &al1, &ar0, &ar1) != 0 ||
        OffsetSegmentBothSides2D(tb0, tb1, radius, &bl0, &bl1, &br0, &br1) != 0) {
      return VAMO_FAIL(kFilletOffsetFailed);
    }
    const Point3d* pairs[4][4] = {
        {&al0, &al1, &bl0, &bl1}, {&al0, &al1, &br0, &br1}, {&ar0, &ar1, &bl0, &bl1}, {&ar0, &ar1, &br0, &br1}};
    bool found = false;
    for (const auto& p : pairs) {
      if (SegmentSegmentIntersect2D(*p[0], *p[1], *p[2], *p[3], &c) == 0) {
        found = true;
        break;
      }
    }
    if (!found) return VAMO_FAIL(kFilletNoCrossing);
  } else {
    IntersectLineLine2D(ta0, ta1, tb0, tb1, &c);
  }
  if (flags < 0) return flags;

  const Point3d foot_a = Foot2D(ta0, ta1, c);
  const Point3d foot_b = Foot2D(tb0, tb1, c);
  // The trimmed ends move on to the tangent points; their z follows the
  // input segments.
  Point3d oa0 = a0, oa1 = a1, ob0 = b0, ob1 = b1, tangent_a = a0, tangent_b = b0;
  if (flags & 1) {
    oa0 = OnLineAt(a1, a0, foot_a);
    tangent_a = oa0;
    flags |= 2;
  } else if (flags & 2) {
    oa1 = OnLineAt(a0, a1, foot_a);
    tangent_a = oa1;
    flags |= 1;
  }
  if (flags & 4) {
    ob0 = OnLineAt(b1, b0, foot_b);
    tangent_b = ob0;
    flags |= 8;
  } else if (flags & 8) {
    ob1 = OnLineAt(b0, b1, foot_b);
    tangent_b = ob1;
    flags |= 4;
  }

  // The arc from tangent A to tangent B turns counter-clockwise through at
  // most a half turn.
  double distance, alpha, beta;
  Point3d unused;
  DistanceAndAngles2D(c, tangent_a, tangent_b, &distance, &alpha, &beta, &unused);
  const double sweep = (alpha > beta ? beta + k2Pi : beta) - alpha;
  if (sweep > kPi) SwapPoints(&tangent_a, &tangent_b);
  c.z = tangent_a.z;

  *a0_out = oa0;
  *a1_out = oa1;
  *b0_out = ob0;
  *b1_out = ob1;
  *centre_out = c;
  *tangent_a_out = tangent_a;
  *tangent_b_out = tangent_b;
  return flags;
}

int BendBetweenEnds(const Point3d& p1_in, const Point3d& d1_in, const Point3d& p2_in, const Point3d& d2_in,
                    double radius, Point3d* centre_out, Point3d* t1_out, Point3d* t2_out, double* start_angle,
                    double* end_angle, Point3d* x_axis, Point3d* y_axis, double* rise, double* radius_used) {
  const Point3d p1 = p1_in, d1 = d1_in, p2 = p2_in, d2 = d2_in;
  *radius_used = 0.0;
  Matrix4d to_frame, from_frame;
  if (PlaneFrameOfDirections(d1, d2, &to_frame, &from_frame) != 0) return VAMO_FAIL(kBendEqualDirections);

  const Point3d fp1 = Turn(p1, to_frame), fq1 = Turn(Sum(p1, d1), to_frame);
  const Point3d fp2 = Turn(p2, to_frame), fq2 = Turn(Sum(p2, d2), to_frame);
  const Point3d fd1 = Turn(d1, to_frame), fd2 = Turn(d2, to_frame);
  const Point3d n1 = {-fd1.y, fd1.x, fd1.z}, n2 = {-fd2.y, fd2.x, fd2.z};

  Point3d corner;
  if (IntersectLineLine2D(fp1, fq1, fp2, fq2, &corner) != 0) return VAMO_FAIL(kBendCentreLinesParallel);
  const double k = Distance2D(fp1, corner), l = Distance2D(fp2, corner);

  // Tangent points of the largest bend: the end nearer to the corner keeps
  // its point, the other line gets the point at the same corner distance.
  Point3d s1 = fp1, s2 = corner;
  if (NearZero(k) && NearZero(l)) {
    s1 = fp1;
    s2 = corner;
  } else if (l > k) {
    s1 = fp1;
    InterpolatePoint(corner, fp2, k / l, &s2);
  } else {
    InterpolatePoint(corner, fp1, l / k, &s1);
    s2 = fp2;
  }
  Point3d c0;
  if (IntersectLineLine2D(s1, Sum(s1, n1), s2, Sum(s2, n2), &c0) != 0) return VAMO_FAIL(kBendNormalsParallel);
  const double largest = Distance2D(s1, c0);
  const double used = (radius > 0.0 && radius < largest) ? radius : largest;
  *radius_used = used;
  if (used <= kLengthTolerance || PointsDiffer3DFixed(p1, p2) == 0) return VAMO_FAIL(kBendNoRadius);

  Point3d ta0, ta1, tb0, tb1, centre, t1, t2;
  if (FilletTwoSegments2D(fp1, fq1, fp2, fq2, fp1, fp2, used, &ta0, &ta1, &tb0, &tb1, &centre, &t1, &t2) < 1) {
    return VAMO_FAIL(kBendFilletFailed);
  }
  const double a0 = PointAngle2D(t1, centre), a1 = PointAngle2D(t2, centre);

  // The path climbs linearly with its plan length from end 1's height to
  // end 2's: lead-in, arc, lead-out.
  const double lead_in = Distance2D(fp1, t1);
  const double arc = AngleDifferenceCCW(a0, a1) * used;
  const double lead_out = Distance2D(fp2, t2);
  const double total = lead_in + arc + lead_out;
  const double climb = fp2.z - fp1.z;
  t1.z = fp1.z + lead_in / total * climb;
  t2.z = fp1.z + (lead_in + arc) / total * climb;
  centre.z = t1.z;

  *centre_out = Turn(centre, from_frame);
  *t1_out = Turn(t1, from_frame);
  *t2_out = Turn(t2, from_frame);
  *start_angle = a0;
  *end_angle = a1;
  *x_axis = Turn(Point3d{1.0, 0.0, 0.0}, from_frame);
  *y_axis = Turn(Point3d{0.0, 1.0, 0.0}, from_frame);
  *rise = t2.z - t1.z;
  return 0;
}

int FilletByOffsets(const Point3d& p1, const Point3d& d1, const Point3d& p2, const Point3d& d2, double a, double b,
                    Point3d* centre_out, Point3d* t1_out, Point3d* t2_out, Point3d* corner_out) {
  Matrix4d to_frame, from_frame;
  if (PlaneFrameOfDirections(d1, d2, &to_frame, &from_frame) != 0) return VAMO_FAIL(kOffsetFilletEqualDirections);
  const Point3d fp1 = Turn(p1, to_frame), fq1 = Turn(Sum(p1, d1), to_frame);
  const Point3d fp2 = Turn(p2, to_frame), fq2 = Turn(Sum(p2, d2), to_frame);
  Point3d u1, u2;
  NormalizeVector(Turn(d1, to_frame), &u1);
  NormalizeVector(Turn(d2, to_frame), &u2);
  if (PointsDiffer3DFixed(u1, u2) == 0) return VAMO_FAIL(kOffsetFilletEqualFrameDirections);

  Point3d x;
  if (IntersectLineLine2D(fp1, fq1, fp2, fq2, &x) != 0) return VAMO_FAIL(kOffsetFilletCentreLinesParallel);
  const Point3d to_x1 = {x.x - fp1.x, x.y - fp1.y, 0.0};
  const Point3d to_x2 = {x.x - fp2.x, x.y - fp2.y, 0.0};
  if (Dot2D(to_x1, u1) < 0.0 || Dot2D(to_x2, u2) > 0.0) return VAMO_FAIL(kOffsetFilletCornerBehind);

  Point3d l1a, l1b, r1a, r1b, l2a, l2b, r2a, r2b;
  if (OffsetSegmentBothSides2D(fp1, x, a, &l1a, &l1b, &r1a, &r1b) != 0 ||
      OffsetSegmentBothSides2D(fp2, x, b, &l2a, &l2b, &r2a, &r2b) != 0) {
    return VAMO_FAIL(kOffsetFilletBadOffset);
  }
  // Each offset line of one centre line ends where it meets the other
  // centre line.
  Point3d e1, e2, e3, e4;
  if (IntersectLineLine2D(fp2, x, l1a, l1b, &e1) != 0 || IntersectLineLine2D(fp2, x, r1a, r1b, &e2) != 0 ||
      IntersectLineLine2D(fp1, x, l2a, l2b, &e3) != 0 || IntersectLineLine2D(fp1, x, r2a, r2b, &e4) != 0) {
    return VAMO_FAIL(kOffsetFilletOffsetParallel);
  }
  const Point3d* pairs[4][4] = {
      {&l1a, &e1, &l2a, &e3}, {&l1a, &e1, &r2a, &e4}, {&r1a, &e2, &l2a, &e3}, {&r1a, &e2, &r2a, &e4}};
  Point3d c;
  double q = 0.0, p = 0.0;
  bool found = false;
  for (const auto& s : pairs) {
    if (SegmentSegmentIntersect2D(*s[0], *s[1], *s[2], *s[3], &c) == 0) {
      q = Distance2D(*s[0], c);
      p = Distance2D(*s[2], c);
      found = true;
      break;
    }
  }
  if (!found) return VAMO_FAIL(kOffsetFilletNoCrossing);

  // The centre and the corner stand at the height of the ends' plane; for
  // ends at different heights, at the height interpolated by plan distance.
  const double k = Distance2D(fp1, x), l = Distance2D(fp2, x);
  const double height = k + l > kLengthTolerance ? fp1.z + k / (k + l) * (fp2.z - fp1.z) : fp1.z;
  c.z = height;
  x.z = height;
  const Point3d t1 = {fp1.x + q * u1.x, fp1.y + q * u1.y, fp1.z + q * u1.z};
  const Point3d t2 = {fp2.x - p * u2.x, fp2.y - p * u2.y, fp2.z - p * u2.z};
  *centre_out = Turn(c, from_frame);
  *t1_out = Turn(t1, from_frame);
  *t2_out = Turn(t2, from_frame);
  if (corner_out != nullptr) *corner_out = Turn(x, from_frame);
  return 0;
}

int RisingArcPoints(const Point3d& centre, double start, double end, double r, const Point3d& u, const Point3d& w,
                    double rise, double step, int* count, Point3d* points, int capacity) {
  if (capacity < 2) {
    *count = 0;
    return -1;
  }
  const double sweep = (start > end ? end + k2Pi : end) - start;
  // Segments: int(sweep / step) + 1, cut down to what the output holds. A
  // step that is not above 0, or a count that is not finite, gets the most
  // segments the output holds; a negative sweep is walked backwards with the
  // count of its size.
  const double q = step > 0.0 ? std::fabs(sweep / step) : INFINITY;
  const int most = capacity - 1;
  const int n = q < static_cast<double>(most) ? static_cast<int>(q) + 1 : most;
  const Point3d c = centre, ux = u, wx = w;
  Point3d v;
  UnitCrossProduct(wx, ux, &v);
  const double turn = sweep / n;
  const double ct = std::cos(turn), st = std::sin(turn);
  double x = r * std::cos(start), y = r * std::sin(start);
  const double climb = rise / n;
  for (int k = 0; k <= n; ++k) {
    const double h = k * climb;
    points[k] = {c.x + x * ux.x + y * v.x + h * wx.x, c.y + x * ux.y + y * v.y + h * wx.y,
                 c.z + x * ux.z + y * v.z + h * wx.z};
    const double nx = x * ct - y * st;
    y = x * st + y * ct;
    x = nx;
  }
  *count = n + 1;
  return 0;
}
