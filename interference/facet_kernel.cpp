/*
 * Decides facet pairs by cutting a triangle's edges with the other facet's plane in space, then
 * judging the cut points within that facet, for straight-edged facets by x-y side and crossing
 * tests in a frame turned to its normal. If the first cut lies outside, the segment between the
 * two cuts can still meet the facet's border. The volume checks instead section a quad with both
 * end planes of a box or cylinder and gather their findings in flags held by the caller, so facets
 * of one solid add up over several calls. The strip stepper likewise keeps its place in the
 * caller's indices.
 */
#include "interference/facet_kernel.h"

#include <cmath>

#include "geometry/body_contact.h"
#include "geometry/crossing.h"
#include "geometry/outline_pieces.h"
#include "geometry/plane2d.h"
#include "geometry/space3d.h"
#include "platform/failure.h"

namespace {

// Margin of the in-plane side tests, per axis of the facet's own frame.
constexpr double kInPlaneTolerance = 0.1;
// A turn within this angle of straight counts as no turn (about 3.14 degrees).
constexpr double kStraightTurn = 0.05483113557592647;

// Up to three cut points of a triangle's edges with a plane.
struct EdgeCuts {
  Point3d point[3];
  // Entries of point in use, in edge order; the callers compare it with 2, since two cuts span the
  // segment the triangle shares with the plane.
  int count;
  int parallel;  // edges parallel to the plane
};

// The cuts of the edges T0-T1, T1-T2, T2-T0 with the plane. A cut equal
// (0.001 per axis) to the reference point is dropped: the last kept cut, or
// the first kept one when reference_first is set. Cuts at an edge's end
// (kSegmentPlaneAtEnd) never count, so a vertex on the plane gives no cut point.
EdgeCuts CutTriangle(const Point3d& plane_point, const Point3d& normal, const Point3d t[3], bool reference_first) {
  EdgeCuts cuts{};
  for (int k = 0; k < 3; ++k) {
    Point3d hit{0.0, 0.0, 0.0};
    const int r = IntersectSegmentPlane(plane_point, normal, t[k], t[(k + 1) % 3], &hit);
    if (r == kSegmentPlaneParallel) {
      ++cuts.parallel;
    } else if (r == kSegmentPlaneInside) {
      if (cuts.count > 0) {
        // The choice of reference matters only for a third cut: with two kept, it is compared with
        // point[0] when reference_first is set and with point[1] otherwise. The second cut has
        // point[0] as its reference either way.
        const Point3d& ref = reference_first ? cuts.point[0] : cuts.point[cuts.count - 1];
        if (PointsDiffer3DFixed(hit, ref) == 0) continue;
      }
      cuts.point[cuts.count++] = hit;
    }
  }
  return cuts;
}

// Needs n of at least 1, because the first point seeds both corners.
void BoxOf(const Point3d* p, int n, Point3d* lo, Point3d* hi) {
  *lo = p[0];
  *hi = p[0];
  for (int k = 1; k < n; ++k) {
    lo->x = std::fmin(lo->x, p[k].x);
    lo->y = std::fmin(lo->y, p[k].y);
    lo->z = std::fmin(lo->z, p[k].z);
    hi->x = std::fmax(hi->x, p[k].x);
    hi->y = std::fmax(hi->y, p[k].y);
    hi->z = std::fmax(hi->z, p[k].z);
  }
}

// 1 unless the boxes overlap by more than 0.001 on every axis.
int BoxesApart(const Point3d* a, int na, const Point3d* b, int nb) {
  Point3d alo, ahi, blo, bhi;
  BoxOf(a, na, &alo, &ahi);
  BoxOf(b, nb, &blo, &bhi);
  const double lo_a[3] = {alo.x, alo.y, alo.z}, hi_a[3] = {ahi.x, ahi.y, ahi.z};
  const double lo_b[3] = {blo.x, blo.y, blo.z}, hi_b[3] = {bhi.x, bhi.y, bhi.z};
  for (int k = 0; k < 3; ++k) {
    // Each difference is how far one box reaches into the other. With a ending at 5.0 and b
    // starting at 4.9995 the overlap is 0.0005, not above 0.001, so the boxes are apart. The
    // negated form also sends a NaN difference to apart.
    if (!(hi_a[k] - lo_b[k] > kLengthTolerance && hi_b[k] - lo_a[k] > kLengthTolerance)) return 1;
  }
  return 0;
}

// The 2D crossing of the segments a0-a1 and b0-b1 within both segments'
// x and y ranges widened by 0.001.
bool SegmentsCross2D(const Point3d& a0, const Point3d& a1, const Point3d& b0, const Point3d& b1, Point3d* x) {
  return SegmentSegmentIntersect2D(a0, a1, b0, b1, x) == 0;
}

// A unit reference direction lying in the plane of the normal, for the
// circle routines that take the angle-0 direction of a circle: the kernel's
// PerpendicularVector, which is already in the plane for horizontal and
// vertical normals, with its part along the normal removed for tilted ones
// (otherwise the circle would be placed in a wrong plane).
bool ReferenceInPlane(const Point3d& normal, Point3d* ref) {
  Point3d n;
  if (NormalizeVector(normal, &n) != 0) return false;
  Point3d p;
  if (PerpendicularVector(n, &p) != 0) return false;
  // d is the length of p along the unit normal; taking d * n away leaves the part of p that lies
  // in the plane.
  const double d = DotProduct(p, n);
  const Point3d q{p.x - d * n.x, p.y - d * n.y, p.z - d * n.z};
  // Nothing is left to normalise when p runs along the normal itself; the cross product with the x
  // axis then supplies a direction square to n.
  if (NormalizeVector(q, ref) != 0) {
    UnitCrossProduct(n, Point3d{1.0, 0.0, 0.0}, ref);
  }
  return true;
}

}  // namespace

// ---- In-plane tests -----------------------------------------------------------

int DirectionChangeSign(const Point3d& a, const Point3d& b, const Point3d& c) {
  // Starts at c so that, should no foot be written, the distance from c to foot is zero and the
  // result is 0.
  Point3d foot = c;
  IntersectLines2D(a, b, c, &foot);
  if (PointsDifferTol2D(c, foot, kInPlaneTolerance) == 0 || PointsDifferTol2D(a, b, kInPlaneTolerance) == 0) {
    return 0;
  }
  // Turn from the direction a to b to the direction foot to c. For a = (0,0), b = (10,0), c =
  // (3,4) the foot is (3,0) and the turn 90 degrees, giving +1; for c = (3,-4) it is 270 degrees,
  // folded to -90 by the next line, giving -1.
  double d = NormalizeAngleRad(PointAngle2D(c, foot) - PointAngle2D(b, a));
  if (d > kPi) d -= k2Pi;
  if (std::fabs(d) <= kStraightTurn) return 0;
  return d > 0.0 ? 1 : -1;
}

// For each edge, p must lie on the same side as the vertex after that edge, so either winding
// works, but the quad must be convex. An edge whose ends lie within 0.1 of each other on both axes
// has sign 0, so a quad with two equal corners contains no point.
int PointInQuad(const Point3d q[4], const Point3d& p) {
  for (int k = 0; k < 4; ++k) {
    const Point3d& e0 = q[k];
    const Point3d& e1 = q[(k + 1) % 4];
    const int s = DirectionChangeSign(e0, e1, p);
    if (s == 0 || s != DirectionChangeSign(e0, e1, q[(k + 2) % 4])) return 0;
  }
  return 1;
}

// The vertex opposite each edge shows which side is inside, so the winding is free. In the
// triangle (0,0), (10,0), (0,10) the point (2,2) agrees on all three edges, while (2,0.05) is
// within 0.1 of the first edge line and counts as outside.
int PointInTriangle(const Point3d t[3], const Point3d& p) {
  for (int k = 0; k < 3; ++k) {
    const Point3d& e0 = t[k];
    const Point3d& e1 = t[(k + 1) % 3];
    const int s = DirectionChangeSign(e0, e1, p);
    if (s == 0 || s != DirectionChangeSign(e0, e1, t[(k + 2) % 3])) return 0;
  }
  return 1;
}

// ---- Segment against plane ---------------------------------------------------

int IntersectSegmentPlane(const Point3d& plane_point, const Point3d& normal, const Point3d& a, const Point3d& b,
                          Point3d* hit) {
  Point3d n, d;
  if (NormalizeVector(normal, &n) != 0) return VAMO_FAIL(kSegmentPlaneDegenerate);
  if (NormalizeVector(Point3d{b.x - a.x, b.y - a.y, b.z - a.z}, &d) != 0) return VAMO_FAIL(kSegmentPlaneDegenerate);
  Point3d h;
  // A nonzero code is handed on with *hit untouched; this is how kSegmentPlaneParallel reaches
  // CutTriangle, which counts it.
  const int r = LinePlaneIntersect(plane_point, n, a, d, &h);
  if (r != 0) return r;
  *hit = h;
  int result = PointOnSegment3D(a, b, h) == 0 ? kSegmentPlaneInside : kSegmentPlaneOutside;
  // Runs after the inside test and overrides both of its results: a hit 0.0005 short of b and one
  // 0.0005 beyond b are both kSegmentPlaneAtEnd. CutTriangle relies on this to leave out cuts at a
  // vertex.
  if (CompareWithTolerance(GetDistance3D(a, h), 0.0) == 0 || CompareWithTolerance(GetDistance3D(b, h), 0.0) == 0) {
    result = kSegmentPlaneAtEnd;
  }
  return result;
}

// ---- Box rejects -------------------------------------------------------------

int QuadBoxesApart(const Point3d a[4], const Point3d b[4]) { return BoxesApart(a, 4, b, 4); }

int QuadTriangleBoxesApart(const Point3d quad[4], const Point3d triangle[3]) {
  return BoxesApart(quad, 4, triangle, 3);
}

int TriangleBoxesApart(const Point3d a[3], const Point3d b[3]) { return BoxesApart(a, 3, b, 3); }

// ---- Facet against facet ----------------------------------------------------

int IntersectQuadTriangle(const Point3d quad[4], const Point3d triangle[3], Point3d* contact, bool* coplanar) {
  // Cleared before the first early return, so the caller's variable is set on every path.
  if (coplanar) *coplanar = false;
  if (BoxesApart(quad, 4, triangle, 3) != 0) return 0;
  Point3d n;
  if (PlaneNormalFromPoints(quad, &n) != 0) return 0;
  const EdgeCuts cuts = CutTriangle(quad[0], n, triangle, false);
  // With all three edges parallel the triangle is parallel to the quad's plane, so the local z of
  // a single corner tells whether it lies in that plane.
  if (cuts.parallel == 3) {
    const AxisViewFrame frame(n);
    if (CompareWithTolerance(frame.Local(triangle[0]).z, frame.Local(quad[0]).z) == 0) {
      if (coplanar) *coplanar = true;
    }
    return 0;
  }
  if (cuts.count < 2) return 0;
  const AxisViewFrame frame(n);
  Point3d q[4];
  for (int k = 0; k < 4; ++k) q[k] = frame.Local(quad[k]);
  const Point3d c0 = frame.Local(cuts.point[0]);
  // Only the first cut needs the inside test: if the second alone were inside, the segment between
  // them would have to cross an edge, which the loop below looks for.
  if (PointInQuad(q, c0) != 0) {
    *contact = cuts.point[0];
    return 1;
  }
  if (cuts.count != 2) return 0;
  // The crossing is found in x and y only; c1 lies in the quad's plane, so its z gives the height
  // needed to turn the crossing back into world coordinates.
  const Point3d c1 = frame.Local(cuts.point[1]);
  for (int k = 0; k < 4; ++k) {
    const Point3d& e0 = q[k];
    const Point3d& e1 = q[(k + 1) % 4];
    Point3d x;
    if (!SegmentsCross2D(e0, e1, c0, c1, &x)) continue;
    // A crossing at a corner of the quad belongs to the neighbouring facets
    // as much as to this one.
    if (PointsDiffer2D(x, e0) == 0 || PointsDiffer2D(x, e1) == 0) continue;
    *contact = frame.World(Point3d{x.x, x.y, c1.z});
    return 1;
  }
  return 0;
}

int IntersectTriangleTriangle(const Point3d a[3], const Point3d b[3], Point3d* contact) {
  Point3d alo, ahi, blo, bhi;
  BoxOf(a, 3, &alo, &ahi);
  BoxOf(b, 3, &blo, &bhi);
  // Compares strictly instead of calling BoxesApart, which would reject boxes that touch or
  // overlap by 0.001 or less.
  if (alo.x > bhi.x || blo.x > ahi.x || alo.y > bhi.y || blo.y > ahi.y || alo.z > bhi.z || blo.z > ahi.z) {
    return 0;
  }
  Point3d n;
  if (PlaneNormalFromPoints(a, &n) != 0) return 0;
  // A third cut is held against the first one here, where the other facet tests compare it with
  // the last one kept.
  const EdgeCuts cuts = CutTriangle(a[0], n, b, true);
  // A triangle parallel to a's plane, even one lying in it, ends here as no contact.
  if (cuts.parallel == 3 || cuts.count < 2) return 0;
  const AxisViewFrame frame(n);
  Point3d t[3];
  for (int k = 0; k < 3; ++k) t[k] = frame.Local(a[k]);
  const Point3d c0 = frame.Local(cuts.point[0]);
  if (PointInTriangle(t, c0) != 0) {
    *contact = cuts.point[0];
    return 1;
  }
  if (cuts.count != 2) return 0;
  const Point3d c1 = frame.Local(cuts.point[1]);
  // A crossing at a corner of triangle a counts as a meeting here; IntersectQuadTriangle passes
  // such crossings over.
  for (int k = 0; k < 3; ++k) {
    Point3d x;
    if (!SegmentsCross2D(t[k], t[(k + 1) % 3], c0, c1, &x)) continue;
    *contact = frame.World(Point3d{x.x, x.y, t[0].z});
    return 1;
  }
  return 0;
}

// Works in space without a local frame, since distances from the centre suffice for cut points
// already in the disc's plane. There is no box reject, so each call pays for the three edge cuts.
int TriangleAgainstDisc(const Point3d& centre, const Point3d& normal, double radius, const Point3d triangle[3],
                        Point3d* contact) {
  const EdgeCuts cuts = CutTriangle(centre, normal, triangle, false);
  if (cuts.count != 2) return 0;
  // Strict, so a cut point exactly on the rim is not inside the disc.
  if (radius > GetDistance3D(centre, cuts.point[0])) {
    *contact = cuts.point[0];
    return 1;
  }
  if (radius > GetDistance3D(centre, cuts.point[1])) {
    *contact = cuts.point[1];
    return 1;
  }
  Point3d ref, n = normal;
  if (!ReferenceInPlane(normal, &ref)) return 0;
  Point3d hits[2];
  // Both cut points are outside, so the segment must enter and leave the disc: two hits are
  // required and a tangent touch is not enough. With radius 5 and cuts at (-10,3) and (10,3), the
  // rim is crossed at x = -4 and x = 4.
  if (SegmentVsCircle3D(cuts.point[0], cuts.point[1], centre, radius, &ref, &n, hits) == 2) {
    *contact = hits[0];
    return 1;
  }
  return 0;
}

// The arguments are not interchangeable, because the chord comes from circle 2 and the rim from
// circle 1. If circle 1 has radius 10 and circle 2, upright about the same centre, has radius 2,
// the chord runs from about -2 to 2, never reaches the rim at 10, and the result is 0.
int CircleAgainstCircle(const Point3d& centre1, const Point3d& normal1, double radius1, const Point3d& centre2,
                        const Point3d& normal2, double radius2, Point3d* contact) {
  if (VectorsNotParallel(normal1, normal2) != 0) return 0;
  Point3d ref2;
  if (!ReferenceInPlane(normal2, &ref2)) return 0;
  Point3d hits[kTorusRingPlaneMaxHits];
  // Fewer than two hits leave no chord to test against the rim.
  if (TorusRingPlaneHits(centre1, normal1, centre2, ref2, normal2, radius2, 0.0, k2Pi, hits) != 2) {
    return 0;
  }
  Point3d ref1, n1 = normal1;
  if (!ReferenceInPlane(normal1, &ref1)) return 0;
  Point3d x[2];
  if (SegmentVsCircle3D(hits[0], hits[1], centre1, radius1, &ref1, &n1, x) <= 0) return 0;
  // Only the first rim hit is judged. One within 0.001 of a chord end is where the two outlines
  // merely touch, and is no contact.
  if (!(GetDistance3D(x[0], hits[0]) > kLengthTolerance) || !(GetDistance3D(x[0], hits[1]) > kLengthTolerance)) {
    return 0;
  }
  *contact = x[0];
  return 1;
}

int PolygonAgainstTriangle(const Point3d& plane_point, const Point3d& normal, int count, const Point3d* polygon,
                           const Point3d triangle[3], Point3d* contact) {
  if (count < 3) return 0;
  // Keeps the writes to r in bounds. The polygon is then closed from the last vertex kept back to
  // the first.
  if (count > kMaxFacetPolygonPoints) count = kMaxFacetPolygonPoints;
  const EdgeCuts cuts = CutTriangle(plane_point, normal, triangle, false);
  if (cuts.parallel == 3 || cuts.count < 2) return 0;
  const AxisViewFrame frame(normal);
  // The polygon with its first two vertices again, so that every edge k has
  // the vertex after it at k + 2.
  Point3d r[kMaxFacetPolygonPoints + 2];
  for (int k = 0; k < count; ++k) r[k] = frame.Local(polygon[k]);
  r[count] = r[0];
  r[count + 1] = r[1];
  const Point3d c0 = frame.Local(cuts.point[0]);
  bool inside = true;
  // The same side test as PointInQuad, stretched to any count: each edge takes its inner side from
  // the vertex after it, so the polygon must be convex but may wind either way.
  for (int k = 0; k < count && inside; ++k) {
    const int s = DirectionChangeSign(r[k], r[k + 1], c0);
    if (s == 0 || s != DirectionChangeSign(r[k], r[k + 1], r[k + 2])) inside = false;
  }
  if (inside) {
    *contact = cuts.point[0];
    return 1;
  }
  if (cuts.count != 2) return 0;
  // The first cut lies outside: the cut segment meets the polygon when it
  // crosses one of its edges.
  const Point3d c1 = frame.Local(cuts.point[1]);
  for (int k = 0; k < count; ++k) {
    Point3d x;
    if (!SegmentsCross2D(r[k], r[k + 1], c0, c1, &x)) continue;
    *contact = frame.World(Point3d{x.x, x.y, c0.z});
    return 1;
  }
  return 0;
}

// ---- Strip between two rings ------------------------------------------------

int StripBetweenRings(const Point3d* ring_a, const Point3d* ring_b, int* i, int* j, int count_a, int count_b,
                      Point3d facet[4]) {
  // Advances the ring that lags, so that both reach their ends together. With 4 and 2 points the
  // calls give the triangle a0 b0 a1, the quad a1 b0 b1 a2 and the triangle a2 b1 a3, then -1.
  const int a = count_a, b = count_b;
  if (a <= 0 || b <= 0) return -1;
  int ii = *i, jj = *j;
  if (ii < 0 || jj < 0 || ii >= a || jj >= b) return -1;
  // u and v are the shares of each ring covered so far. Equal fractions such as 2/4 and 1/2 divide
  // to the same double, so the exact comparison below is dependable.
  const double u = static_cast<double>(ii + 1) / a;
  const double v = static_cast<double>(jj + 1) / b;
  Point3d f[4];
  f[0] = ring_a[ii];
  f[1] = ring_b[jj];
  if (u == v) {
    // Both rings step; at the rings' last points there is no further facet.
    if (ii + 1 >= a || jj + 1 >= b) return -1;
    ++ii;
    ++jj;
    f[3] = ring_a[ii];
    f[2] = ring_b[jj];
  } else if (u > v && jj < b - 1) {
    ++jj;
    f[2] = ring_b[jj];
    // If the step of ring b carries it past u, ring a follows in the same call and the facet is a
    // quad; otherwise the new b point is written twice, as a triangle.
    if (static_cast<double>(jj + 1) / b > u && ii < a - 1) {
      ++ii;
      f[3] = ring_a[ii];
    } else {
      f[3] = ring_b[jj];
    }
  } else if (v > u && ii < a - 1) {
    ++ii;
    f[3] = ring_a[ii];
    if (static_cast<double>(ii + 1) / a > v && jj < b - 1) {
      ++jj;
      f[2] = ring_b[jj];
    } else {
      f[2] = ring_a[ii];
    }
  } else {
    return -1;
  }
  // Results are copied out only now, so a return of -1 leaves facet, *i and *j as they were.
  for (int k = 0; k < 4; ++k) facet[k] = f[k];
  *i = ii;
  *j = jj;
  return 0;
}

// ---- Volume checks -----------------------------------------------------------

namespace {

// True for points both inside and outside, a crossed side, an inner midpoint together with an
// outside point, or a section that reaches round all four sides with no point inside. A section
// wholly inside the rectangle sets no outside flag and gives false.
bool RectVerdict(const unsigned char* f) {
  const bool all_sides = f[4] && f[5] && f[6] && f[7];
  return (f[0] && f[1]) || f[2] || (f[3] && f[1]) || (!f[0] && all_sides && f[1]);
}

bool Valid(double x, double y) { return x < kNoSectionPoint && y < kNoSectionPoint; }

// Note the order of the halves: half_y comes before half_x, here and in the callers. A point
// within 0.001 of a side is not inside.
bool StrictlyInside(double x, double y, double half_y, double half_x) {
  return CompareWithTolerance(half_x, std::fabs(x)) > 0 && CompareWithTolerance(half_y, std::fabs(y)) > 0;
}

// Whether the segment from (x0, y0) to (x1, y1) crosses one of the lines
// axis = -half, axis = +half (the first in that order), and where on the
// other axis; axis 0 is x.
bool CrossSideLine(double a0, double a1, double b0, double b1, double half, double* b_at) {
  const double lines[2] = {-half, half};
  for (double line : lines) {
    const int s0 = CompareWithTolerance(a0, line);
    const int s1 = CompareWithTolerance(a1, line);
    // Only ends clearly on opposite sides of the line go on, so a1 - a0 cannot be zero in the
    // division. For a0 = 2, a1 = 8 and half = 5, the line at 5 gives t = 3/6, halfway along.
    if (s0 * s1 != -1) continue;
    const double t = std::fabs(a0 - line) / std::fabs(a1 - a0);
    *b_at = b0 + (b1 - b0) * t;
    return true;
  }
  return false;
}

}  // namespace

void MarkSectionAgainstRect(unsigned char f[kRectSectionFlagCount], const double xs[5], const double ys[5],
                            double half_y, double half_x) {
  // Slot k holds the cut of quad edge k, and slot 4 must repeat slot 0 so that the step to k + 1
  // also closes the section.
  for (int k = 0; k < 4; ++k) {
    if (!Valid(xs[k], ys[k])) continue;
    const double x = xs[k], y = ys[k];
    const int dx = CompareWithTolerance(half_x, std::fabs(x));
    const int dy = CompareWithTolerance(half_y, std::fabs(y));
    if (dx > 0 && dy > 0) f[0] = 1;
    if (dx < 0 || dy < 0) f[1] = 1;
    // The side flags include points within 0.001 of the side, which set neither f[0] nor f[1].
    if (x > 0.0 && dx < 1) f[4] = 1;
    if (x < 0.0 && dx < 1) f[5] = 1;
    if (y > 0.0 && dy < 1) f[6] = 1;
    if (y < 0.0 && dy < 1) f[7] = 1;
    // Midpoints with the opposite edge's point and with the next one.
    if (k >= 2 && Valid(xs[k - 2], ys[k - 2]) &&
        StrictlyInside((x + xs[k - 2]) / 2.0, (y + ys[k - 2]) / 2.0, half_y, half_x)) {
      f[3] = 1;
    }
    if (!Valid(xs[k + 1], ys[k + 1])) continue;
    const double x1 = xs[k + 1], y1 = ys[k + 1];
    if (StrictlyInside((x + x1) / 2.0, (y + y1) / 2.0, half_y, half_x)) f[3] = 1;
    // A section segment crossing a side of the rectangle within the side.
    double at = 0.0;
    if (CrossSideLine(x, x1, y, y1, half_x, &at) && CompareWithTolerance(half_y, std::fabs(at)) > 0) {
      f[2] = 1;
      // A crossed side settles RectVerdict by itself, so the remaining slots need no marking.
      return;
    }
    if (CrossSideLine(y, y1, x, x1, half_y, &at) && CompareWithTolerance(half_x, std::fabs(at)) > 0) {
      f[2] = 1;
      return;
    }
  }
}

bool FacetAgainstBox(const Point3d quad[4], const Matrix4d& to_box, double half_y, double half_x, double length,
                     unsigned char flags[kBoxSectionFlagCount]) {
  Point3d q[4];
  for (int k = 0; k < 4; ++k) TransformPoint(quad[k], to_box, &q[k]);
  double x0[5], y0[5], xl[5], yl[5];
  for (int k = 0; k < 4; ++k) x0[k] = y0[k] = xl[k] = yl[k] = kNoSectionPoint;
  for (int k = 0; k < 4; ++k) {
    const Point3d& ps = q[k];
    const Point3d& pe = q[(k + 1) % 4];
    const double zs = ps.z, ze = pe.z;
    const int s = CompareWithTolerance(zs, 0.0);
    const int e = CompareWithTolerance(ze, 0.0);
    if (s == -1 && e == -1) continue;
    if (s == 0) x0[k] = ps.x, y0[k] = ps.y;
    if (e == 0) x0[k] = pe.x, y0[k] = pe.y;
    // An edge lying in the plane z = 0 keeps its end point in the slot and has no cut to work out;
    // ze - zs may be zero here.
    if (s == 0 && e == 0) continue;
    const bool above = (s == 1 && e == 1) || (s == 0 && e == 1) || (s == 1 && e == 0);
    if (!above) {
      // t is the weight of the start point. For zs = -2 and ze = 6 it is 6/8, and 0.25 * 6 + 0.75
      // * -2 gives z = 0.
      const double t = ze / (ze - zs);
      x0[k] = (1.0 - t) * pe.x + t * ps.x;
      y0[k] = (1.0 - t) * pe.y + t * ps.y;
    }
    const int sl = CompareWithTolerance(zs, length);
    const int el = CompareWithTolerance(ze, length);
    if (sl == el && sl != 0) continue;
    if (sl == 0) xl[k] = ps.x, yl[k] = ps.y;
    if (el == 0) xl[k] = pe.x, yl[k] = pe.y;
    if (sl != 0 || el != 0) {
      // The same weighting for the far plane: with length 10, zs = 4 and ze = 12, t is 2/8 and z
      // comes to 0.75 * 12 + 0.25 * 4 = 10. The guard keeps an edge lying in that plane from
      // dividing by zero.
      const double t = (ze - length) / (ze - zs);
      xl[k] = (1.0 - t) * pe.x + t * ps.x;
      yl[k] = (1.0 - t) * pe.y + t * ps.y;
    }
  }
  x0[4] = x0[0];
  y0[4] = y0[0];
  xl[4] = xl[0];
  yl[4] = yl[0];
  unsigned char* near_set = flags;
  unsigned char* far_set = flags + kRectSectionFlagCount;
  MarkSectionAgainstRect(near_set, x0, y0, half_y, half_x);
  // far_set holds what earlier facets left there; a verdict now returns before this facet's far
  // section is marked.
  if (RectVerdict(near_set) || RectVerdict(far_set)) return true;
  MarkSectionAgainstRect(far_set, xl, yl, half_y, half_x);
  return RectVerdict(near_set) || RectVerdict(far_set);
}

void MarkPointAgainstCircle(unsigned char f[kCircleSectionFlagCount], double x, double y, double radius) {
  // The tolerance applies to squared lengths and so tightens as the radius grows: at radius 10 a
  // point 9.9999 from the centre differs by about 0.002 in the squares and is inside. The side
  // flags below compare plain lengths, where the same point on the x axis also counts as reaching
  // the side.
  const int c = CompareWithTolerance(radius * radius, x * x + y * y);
  if (c > 0) f[0] = 1;
  if (c < 0) f[1] = 1;
  const int dx = CompareWithTolerance(radius, std::fabs(x));
  if (x > 0.0 && dx <= 0) f[2] = 1;
  if (x < 0.0 && dx <= 0) f[3] = 1;
  const int dy = CompareWithTolerance(radius, std::fabs(y));
  if (y > 0.0 && dy <= 0) f[4] = 1;
  if (y < 0.0 && dy <= 0) f[5] = 1;
}

// The four side flags cover a section that surrounds the circle without a point in it: corners at
// (±20, ±20) about radius 10 set no f[0] but still meet. Points that are all inside give false,
// for want of f[1].
bool CircleFlagsMeet(const unsigned char f[kCircleSectionFlagCount]) {
  return (f[0] || (f[2] && f[3] && f[4] && f[5])) && f[1];
}

// Marks the cut points straight into the shared flags, with no slots and no midpoint or crossing
// test as the box check has. An inside point at one end plane and an outside point at the other
// therefore combine to a meeting.
bool FacetAgainstCylinder(const Point3d quad[4], const Matrix4d& to_cylinder, double radius, double length,
                          unsigned char flags[kCircleSectionFlagCount]) {
  Point3d q[4];
  for (int k = 0; k < 4; ++k) TransformPoint(quad[k], to_cylinder, &q[k]);
  for (int k = 0; k < 4; ++k) {
    const Point3d& ps = q[k];
    const Point3d& pe = q[(k + 1) % 4];
    const double zs = ps.z, ze = pe.z;
    const int s = CompareWithTolerance(zs, 0.0);
    const int e = CompareWithTolerance(ze, 0.0);
    if (s == -1 && e == -1) continue;
    if (s == 0) MarkPointAgainstCircle(flags, ps.x, ps.y, radius);
    if (e == 0) MarkPointAgainstCircle(flags, pe.x, pe.y, radius);
    if (s != 0 || e != 0) {
      // Just the edges with an end below z = 0 need a cut point there; the weights are those of
      // FacetAgainstBox.
      if (s == -1 || e == -1) {
        const double t = ze / (ze - zs);
        MarkPointAgainstCircle(flags, (1.0 - t) * pe.x + t * ps.x, (1.0 - t) * pe.y + t * ps.y, radius);
        if (CircleFlagsMeet(flags)) return true;
      }
      const int sl = CompareWithTolerance(zs, length);
      const int el = CompareWithTolerance(ze, length);
      if (sl == el && sl != 0) continue;
      if (sl == 0) MarkPointAgainstCircle(flags, ps.x, ps.y, radius);
      if (el == 0) MarkPointAgainstCircle(flags, pe.x, pe.y, radius);
      if (sl != 0 || el != 0) {
        const double t = (ze - length) / (ze - zs);
        MarkPointAgainstCircle(flags, (1.0 - t) * pe.x + t * ps.x, (1.0 - t) * pe.y + t * ps.y, radius);
      }
    }
    if (CircleFlagsMeet(flags)) return true;
  }
  return false;
}

// Both triangles share the diagonal from quad[2] to quad[0] and keep the quad's winding; quad[4]
// is not read.
void QuadTriangles(const Point3d quad[5], Point3d t1[3], Point3d t2[3]) {
  t1[0] = quad[0];
  t1[1] = quad[1];
  t1[2] = quad[2];
  t2[0] = quad[2];
  t2[1] = quad[3];
  t2[2] = quad[0];
}
