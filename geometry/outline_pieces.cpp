// Outline pieces, arcs and chords against rectangles and planes.
#include "geometry/outline_pieces.h"

#include <cmath>

#include "geometry/bend.h"
#include "geometry/body_contact.h"
#include "geometry/circle_plane2d.h"
#include "geometry/clip.h"
#include "geometry/crossing.h"
#include "geometry/curve.h"
#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "geometry/projected_circle.h"
#include "geometry/section_frame.h"

namespace {

// Chords of the curve piece.
constexpr int kCurveSegments = 9;

// True means the segment surely misses. False settles nothing, so callers follow up with
// Classified.
bool Trivial(const Point3d& min, const Point3d& max, const Point3d& a, const Point3d& b) {
  return SegmentOutsideRect2D(min, max, a, b) == -1;
}

// True means a miss, despite the name: negative classes lie outside the rectangle. The classifier
// takes the segment first and the rectangle second, the reverse of this signature.
bool Classified(const Point3d& min, const Point3d& max, const Point3d& a, const Point3d& b) {
  return ClassifySegmentInRect2D(a, b, min, max) < 0;
}

int CornerHits(const Point3d& min, const Point3d& max, const Point3d& p0, const Point3d& d0, const Point3d& p1,
               const Point3d& d1) {
  Point3d corner;
  // The legs run from each end to the point where the end lines meet; lines that do not meet give
  // no corner, which counts as a miss.
  if (LineLineIntersect3D(p0, d0, p1, d1, &corner) != 0) return -1;
  if (Trivial(min, max, p0, corner) && Trivial(min, max, p1, corner)) return -1;
  return Classified(min, max, p0, corner) && Classified(min, max, p1, corner) ? -1 : 0;
}

int BendHits(const Point3d& min, const Point3d& max, const Point3d& p0, const Point3d& d0, const Point3d& p1,
             const Point3d& d1, double radius) {
  Point3d centre, t0, t1, x_axis, y_axis;
  double start = 0.0, end = 0.0, rise = 0.0, used = 0.0;
  // The solver splits the piece into lead p0 to t0, the arc, and lead t1 to p1. Later tests take
  // the radius it settled on, used, because the requested one may only ask for the largest fit.
  if (BendBetweenEnds(p0, d0, p1, d1, radius, &centre, &t0, &t1, &start, &end, &x_axis, &y_axis, &rise, &used) != 0) {
    return -1;
  }
  // The whole circle stands in for the arc here: if its bounds miss the rectangle, so does any
  // part of it.
  if (Trivial(min, max, p0, t0) && Trivial(min, max, p1, t1) &&
      CircleBoundsOverlapRect2D(min, max, centre, used) == -1) {
    return -1;
  }
  if (!(Classified(min, max, p0, t0) && Classified(min, max, p1, t1))) return 0;
  // Both leads miss: the arc decides.
  return ClassifyArcInRect2D(min, max, UnitMatrix, x_axis, y_axis, centre, used, used, rise, start, end) < 0 ? -1 : 0;
}

int CurveHits(const Point3d& min, const Point3d& max, const Point3d& p0, const Point3d& d0, const Point3d& p1,
              const Point3d& d1) {
  const double length = GetDistance3D(p0, p1);
  HermiteCurve curve;
  curve.segments = kCurveSegments;
  // Ends and directions must be swapped together, so that each tangent stays with its own point.
  const bool reversed = SideOfViewDirection(p0, d0, p1, d1) < 0;
  curve.startPoint = reversed ? p1 : p0;
  curve.endPoint = reversed ? p0 : p1;
  ScaleVector(reversed ? d1 : d0, length, &curve.startTangent);
  ScaleVector(reversed ? d0 : d1, length, &curve.endTangent);
  // Nine chords need ten points; the size must stay in step with curve.segments.
  Point3d points[kCurveSegments + 1];
  if (SampleHermiteCurve(curve, points) != 0) return -1;

  bool all_trivial = true;
  // Stops at the first chord the cheap test cannot reject; the exact pass below then starts again
  // from chord 0.
  for (int i = 0; i < kCurveSegments && all_trivial; ++i) {
    all_trivial = SegmentOutsideRect2D(min, max, points[i], points[i + 1]) == -1;
  }
  if (all_trivial) return -1;
  for (int i = 0; i < kCurveSegments; ++i) {
    if (ClassifySegmentInRect2D(points[i], points[i + 1], min, max) >= 0) return 0;
  }
  return -1;
}

// A meeting point counts as on the arc when it is one of the arc's ends or
// its angle lies within the arc.
bool OutlinePiecesOnArc(const Point3d& p, const Point3d& centre, double a0, double a1, const Point3d& e0,
                        const Point3d& e1) {
  // The end tests matter on small arcs: at radius 0.1, a gap of 0.001 is about 0.01 rad, beyond
  // the 0.001 rad that AngleInRange allows.
  return PointsDiffer2D(p, e0) == 0 || PointsDiffer2D(p, e1) == 0 || AngleInRange(a0, a1, PointAngle2D(p, centre)) == 0;
}

}  // namespace

int OutlineHitsRect2D(const Point3d& min, const Point3d& max, const Point3d& p0, const Point3d& d0, const Point3d& p1,
                      const Point3d& d1, int kind, double radius) {
  switch (kind) {
    case kJointStraight:
      // The cheap reject first; the exact classification only when it
      // cannot decide.
      return Trivial(min, max, p0, p1) || Classified(min, max, p0, p1) ? -1 : 0;
    case kJointCorner:
      return CornerHits(min, max, p0, d0, p1, d1);
    case kJointLargestBend:
    case kJointGivenBend:
      return BendHits(min, max, p0, d0, p1, d1, radius);
    case kJointCurve:
      return CurveHits(min, max, p0, d0, p1, d1);
    default:
      return -1;
  }
}

int ArcLineIntersection(const Point3d& centre, double r, double a0, double a1, const Point3d& q, const Point3d& s,
                        Point3d* p1, Point3d* p2) {
  const Point3d zero{0.0, 0.0, 0.0};
  *p1 = zero;
  *p2 = zero;
  Point3d e0, e1;
  ArcEndPoints(centre, r, a0, a1, &e0, &e1);
  const int k = CircleLineIntersection2D(centre, r, q, s, p1, p2);
  if (k < 0) return -1;
  // From 0 to 2pi every circle point is on the arc, so no filtering is needed. Equal angles do not
  // leave here, but AngleInRange takes them as a full ring too.
  if (std::fabs(std::fabs(a0 - a1) - k2Pi) <= kLengthTolerance) return k;

  const bool on1 = OutlinePiecesOnArc(*p1, centre, a0, a1, e0, e1);
  // Without a second circle point, whatever p2 holds could pass the angle test by chance, hence
  // the check on k.
  const bool on2 = k == 2 && OutlinePiecesOnArc(*p2, centre, a0, a1, e0, e1);
  if (k == 2 && on1 && on2) return 2;
  if (on1) return 1;
  // Only the second point is on the arc; it moves to p1, where callers look when the result is 1.
  if (on2) {
    *p1 = *p2;
    return 1;
  }
  // No meeting point on the arc: none is handed out.
  *p1 = zero;
  *p2 = zero;
  return -1;
}

int TorusRingPlaneHits(const Point3d& plane_point, const Point3d& plane_normal, const Point3d& centre,
                       const Point3d& x_dir, const Point3d& normal, double radius, double start, double end,
                       Point3d* out) {
  Point3d points[kArcFixedStepMaxPoints];
  const int n = ArcPointsFixedStep(centre, start, end, radius, x_dir, normal, points, kArcFixedStepMaxPoints);
  int count = 0;
  // n points make n - 1 chords, so 182 points give at most 181 hits, the size out must have. With
  // n below 2 the loop does not run and the result is 0.
  for (int i = 0; i + 1 < n; ++i) {
    Point3d hit;
    if (SegmentPlaneIntersect(plane_point, plane_normal, points[i], points[i + 1], &hit) == 0) {
      out[count++] = hit;
    }
  }
  return count;
}
