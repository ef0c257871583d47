/*
 * Finds the plan crossings of lines and curves, and the curve points nearest and opposite a given
 * point. Each crossing solver and the circle and arc searches map the axes first and pick one of
 * two ways: kernel circle routines when the mapped curve is a true circle parallel to the plan,
 * otherwise chords built in the curve's own frame and then mapped. Chord crossings are gathered in
 * a small found list that decides the result; nearest searches scan a ring of chords. The ellipse
 * search has only the ring way. The last routine gives a plan point the height of a 3D line. No
 * state is kept between calls.
 */
#include "commands/curve_solvers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "document/database.h"
#include "document/shading.h"
#include "geometry/circle_plane2d.h"
#include "geometry/outline_pieces.h"
#include "geometry/plane2d.h"
#include "geometry/point_ops.h"
#include "geometry/space3d.h"
#include "geometry/tessellate.h"

using namespace pointops;

namespace {

// Serves as a length tolerance and also as an angle tolerance in radians, so two angles closer
// than this count as equal.
constexpr double kCurveSolversTol = kLengthTolerance;
// The parameter angle of one chord of the solvers: 8 degrees with the
// kernel's pi.
constexpr double kSolverChordAngle = 0.13962634017777778;
// The ring of the circle's nearest-point search: 46 chords of a full turn.
constexpr int kRingChords = 46;
constexpr double kRingStep = 6.283185308 / kRingChords;
// The solvers' chord midpoint test: feet this close on both axes.
constexpr double kFootSlack = 1.570796327;

double CurveSolversPlanLength(const Point3d& a, const Point3d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A true circle parallel to the plan once mapped.
bool CurveSolversExact(const Point3d& u, const Point3d& v, double a, double b) {
  // The axes must already be mapped by the figure's matrix, while a and b are the radii before
  // mapping; callers scale the radius themselves afterwards.
  return std::fabs(u.z) <= kCurveSolversTol && std::fabs(v.z) <= kCurveSolversTol &&
         std::fabs(a - b) <= kCurveSolversTol;
}

// The angles of an exact-way curve as seen in plan: a mirrored frame turns
// the range round, then the plan direction of u' turns it.
void CurveSolversPlanAngles(const Point3d& u, const Point3d& v, double* s, double* e) {
  // An unmirrored frame has u' = (c, s) and v' = (-s, c), so u'.x equals v'.y and u'.y equals
  // -v'.x. With v' = (0, -1) and u' = (1, 0) the test fires, and the range 0.5 to 1 becomes -1 to
  // -0.5 before normalizing. Both old values are saved first because each new end is built from
  // the other old one.
  if (std::fabs(u.x - v.y) > kCurveSolversTol || std::fabs(u.y + v.x) > kCurveSolversTol) {
    const double s0 = *s, e0 = *e;
    *s = NormalizeAngleRad(-e0);
    *e = NormalizeAngleRad(-s0);
  }
  // Angles count from u', so its plan direction is added: with u' along +y the range 0 to 1
  // becomes about 1.571 to 2.571. Normalizing can leave the end below the start, so code that
  // measures the sweep has to raise the end again.
  const double theta = PointAngle2D(u, Point3d{0, 0, 0});
  if (std::fabs(theta) > kCurveSolversTol) {
    *s = NormalizeAngleRad(theta + *s);
    *e = NormalizeAngleRad(theta + *e);
  }
}

// The end angle of a range that is empty or runs backwards, raised by a turn.
double CurveSolversRaisedEnd(double s, double e) {
  // A start of 5 and an end of 1 give about 7.283, and equal angles give a full turn. A range that
  // already runs forward, even over several turns, stays as it is.
  return std::fabs(e - s) <= kCurveSolversTol || s > e ? e + k2Pi : e;
}

// The chord table of a curve: up to kSnapCurveMaxChords + 1 mapped points
// from the start to the end angle, each raised by its share of the rise.
// Returns the point count, 0 when the sweep needs more chords than fit.
int CurveSolversChords(const SnapCurve& c, const Matrix4d& m, double e, Point3d* points) {
  const double w = e - c.s;
  // One chord more than the whole chord angles that fit, so no chord exceeds the limit: a quarter
  // turn holds 11.25 of them and gets 12 chords of 7.5 degrees.
  const double n = 1.0 + std::trunc(w / kSolverChordAngle);
  // Written as a negated comparison so that NaN is refused too. The test must come before the cast
  // to int, which is undefined for values that do not fit, and it keeps the writes inside the
  // caller's table.
  if (!(n >= 1.0) || n > kSnapCurveMaxChords) return 0;
  const int count = static_cast<int>(n);
  const double step = w / count;
  const double riseStep = c.h / count;
  Point3d normal;
  // The normal is taken in the curve's own frame, so the rise is added before mapping and the
  // matrix acts on it together with the rest of the point.
  UnitCrossProduct(c.u, c.v, &normal);
  for (int k = 0; k <= count; ++k) {
    const double t = c.s + k * step;
    const Point3d p = Add(Add(c.centre, Add(Scale(c.u, c.a * std::cos(t)), Scale(c.v, c.b * std::sin(t)))),
                          Scale(normal, k * riseStep));
    points[k] = TransformedPoint(p, m);
  }
  return count + 1;
}

// The found list of the chord way: its first three crossings and their number.
struct CurveSolversFound {
  Point3d points[3];
  int count = 0;
  void Add(const Point3d& p) {
    if (count < 3) points[count] = p;
    // Counting goes on after the three places are full, because Result needs the true number to
    // refuse five or more.
    ++count;
  }
  // Taking the third point when there are more than two helps where neighbouring chords both
  // report their shared end: a list A, A, B still yields A and B. *out2 is written only for a
  // result of 2, and neither output for -1.
  int Result(Point3d* out1, Point3d* out2) const {
    if (count == 0 || count >= 5) return -1;
    *out1 = points[0];
    if (count == 1) return 1;
    *out2 = count == 2 ? points[1] : points[2];
    return 2;
  }
};

// The point of the chord q1-q2 nearest the point in plan, with the height
// of the chord there; its plan distance in *distance.
Point3d CurveSolversChordPoint(const Point3d& q1, const Point3d& q2, const Point3d& point, double* distance) {
  // Only the plan position of the foot is used; the height comes from the share of the chord's
  // plan length. With ends at heights 0 and 5, a plan length of 10 and a foot 4 from q1, the
  // result has height 2.
  Point3d f{0, 0, 0};
  DistanceToSegment2D(q1, q2, point, &f, distance);
  const double length = CurveSolversPlanLength(q1, q2);
  // A chord that is upright or a single point in plan has no length to divide by, so its first end
  // stands for it.
  if (length <= kCurveSolversTol) return q1;
  return Add(q1, Scale(Sub(q2, q1), CurveSolversPlanLength(q1, f) / length));
}

// The nearest chord of a closed ring of `chords` chords (points[0..chords])
// and the one half the ring further on.
void CurveSolversRingCandidates(const Point3d* points, int chords, const Point3d& point, Point3d* nearA,
                                Point3d* nearB) {
  int best = 0;
  double bestDistance = 0;
  for (int k = 0; k < chords; ++k) {
    double d = 0;
    CurveSolversChordPoint(points[k], points[k + 1], point, &d);
    // The first chord seeds the search, and the strict comparison keeps the earlier chord on a
    // tie.
    if (k == 0 || d < bestDistance) {
      best = k;
      bestDistance = d;
    }
  }
  // Wraps past the end of the ring: with 46 chords and the nearest at 30, the opposite one is (30
  // + 23) % 46 = 7. At least one chord is required, or the remainder divides by zero.
  const int opposite = (best + chords / 2) % chords;
  double unused = 0;
  *nearA = CurveSolversChordPoint(points[best], points[best + 1], point, &unused);
  *nearB = CurveSolversChordPoint(points[opposite], points[opposite + 1], point, &unused);
}

// The exact way's two candidates: where the line through the centre and the
// point meets the plan circle, the one toward the point first.
bool CurveSolversCirclePair(const Point3d& centre, double r, const Point3d& point, Point3d* nearA, Point3d* nearB) {
  Point3d p, q;
  // Two crossings are required; otherwise the outputs stay untouched and the callers return -1.
  if (CircleLineIntersection2D(centre, r, point, centre, &p, &q) != 2) return false;
  if (CurveSolversPlanLength(q, point) < CurveSolversPlanLength(p, point)) std::swap(p, q);
  *nearA = p;
  *nearB = q;
  return true;
}

}  // namespace

TessellationSettings SnapTessellation() {
  const Database* db = GetCurrentDatabase();
  TessellationSettings division = db ? db->Shading().settings.drawingDivision : TessellationSettings{};
  // The limit is applied to a local copy, so the drawing's own setting does not change.
  if (division.maxSegments > kMaxBodySegments) division.maxSegments = kMaxBodySegments;
  return division;
}

int SolveLineArcIntersection(const Matrix4d& lineMatrix, const Point3d& p1, const Point3d& p2,
                             const Matrix4d& curveMatrix, const SnapCurve& curve, Point3d* out1, Point3d* out2) {
  const Point3d l1 = TransformedPoint(p1, lineMatrix);
  const Point3d l2 = TransformedPoint(p2, lineMatrix);
  const Point3d centre = TransformedPoint(curve.centre, curveMatrix);
  const Point3d u = TransformedDirection(curve.u, curveMatrix);
  const Point3d v = TransformedDirection(curve.v, curveMatrix);

  if (CurveSolversExact(u, v, curve.a, curve.b)) {
    double s = curve.s, e = curve.e;
    CurveSolversPlanAngles(u, v, &s, &e);
    // The kernel routine works on mapped geometry, so the radius needs the matrix's scale just as
    // the centre needs its translation.
    const double r = curve.a * MatrixScaleFactor(curveMatrix);
    Point3d a, b;
    const int k = ArcLineIntersection(centre, r, s, e, l1, l2, &a, &b);
    if (k < 1) return -1;
    *out1 = a;
    if (k == 2) *out2 = b;
    return k;
  }

  // The chord table and the range tests below both need an end above the start.
  const double e = CurveSolversRaisedEnd(curve.s, curve.e);
  Point3d chords[kSnapCurveMaxChords + 1];
  const int n = CurveSolversChords(curve, curveMatrix, e, chords);
  CurveSolversFound found;
  // A refused sweep gives n = 0; the loop then does not run and the empty list returns -1.
  for (int k = 0; k + 1 < n; ++k) {
    Point3d x{0, 0, 0};
    const int r = SegmentIntersection2D(l1, l2, chords[k], chords[k + 1], &x);
    if (r == 0) {
      // These tests answer 0 for yes, so either one being 0 accepts the crossing.
      if (PointOnSegment2D(l1, l2, x) == 0 || AngleInRange(curve.s, e, PointAngle2D(x, centre)) == 0) found.Add(x);
    } else if (r == kLinesBothPoints) {
      Point3d footLine{0, 0, 0}, footChord{0, 0, 0};
      IntersectLines2D(l1, l2, centre, &footLine);
      IntersectLines2D(chords[k], chords[k + 1], centre, &footChord);
      const bool close =
          std::fabs(footLine.x - footChord.x) <= kFootSlack && std::fabs(footLine.y - footChord.y) <= kFootSlack;
      const bool onLine = PointOnSegment2D(l1, l2, footLine) == 0 && PointOnSegment2D(l1, l2, footChord) == 0;
      const bool inRange = AngleInRange(curve.s, e, PointAngle2D(footLine, centre)) == 0 &&
                           AngleInRange(curve.s, e, PointAngle2D(footChord, centre)) == 0;
      // The midpoint is taken from the mapped 3D chord ends, which is why this result keeps a
      // height.
      if (close && (onLine || inRange)) found.Add(Scale(Add(chords[k], chords[k + 1]), 0.5));
    }
  }
  return found.Result(out1, out2);
}

int SolveArcArcIntersection(const Matrix4d& matrix1, const SnapCurve& curve1, const Matrix4d& matrix2,
                            const SnapCurve& curve2, Point3d* out1, Point3d* out2) {
  const Point3d u1 = TransformedDirection(curve1.u, matrix1), v1 = TransformedDirection(curve1.v, matrix1);
  const Point3d u2 = TransformedDirection(curve2.u, matrix2), v2 = TransformedDirection(curve2.v, matrix2);
  int result = -1;
  if (CurveSolversExact(u1, v1, curve1.a, curve1.b) && CurveSolversExact(u2, v2, curve2.a, curve2.b)) {
    double s1 = curve1.s, e1 = curve1.e, s2 = curve2.s, e2 = curve2.e;
    CurveSolversPlanAngles(u1, v1, &s1, &e1);
    CurveSolversPlanAngles(u2, v2, &s2, &e2);
    const Point3d c1 = TransformedPoint(curve1.centre, matrix1);
    const Point3d c2 = TransformedPoint(curve2.centre, matrix2);
    const double r1 = curve1.a * MatrixScaleFactor(matrix1);
    const double r2 = curve2.a * MatrixScaleFactor(matrix2);
    Point3d a, b;
    const int k = ArcArcIntersection(c1, r1, s1, e1, c2, r2, s2, e2, &a, &b);
    if (k >= 1) {
      // Circles that touch from outside meet on the 3D line between their
      // centres, at the larger radius from the larger circle's centre.
      const double gap = CurveSolversPlanLength(c1, c2);
      // A single crossing can also come from an inner touch or from a range that excludes the
      // other point; comparing the gap with the sum of the radii singles out the outer touch. The
      // 3D distance is tested because it is the divisor below.
      if (k == 1 && std::fabs(gap - (r1 + r2)) <= kCurveSolversTol && GetDistance3D(c1, c2) > 0) {
        const Point3d& from = r1 >= r2 ? c1 : c2;
        const Point3d& to = r1 >= r2 ? c2 : c1;
        // With both centres at one height, 5 apart, and radii 3 and 2, the point lies 3/5 of the
        // way from the larger circle's centre.
        a = Add(from, Scale(Sub(to, from), std::max(r1, r2) / GetDistance3D(c1, c2)));
      }
      *out1 = a;
      if (k == 2) *out2 = b;
      result = k;
    }
  } else {
    Point3d chords1[kSnapCurveMaxChords + 1], chords2[kSnapCurveMaxChords + 1];
    const int n1 = CurveSolversChords(curve1, matrix1, CurveSolversRaisedEnd(curve1.s, curve1.e), chords1);
    const int n2 = CurveSolversChords(curve2, matrix2, CurveSolversRaisedEnd(curve2.s, curve2.e), chords2);
    CurveSolversFound found;
    // Crossings are listed in the chord order of curve1, then of curve2, so with three or more
    // found, swapping the curves can change which two are returned.
    for (int i = 0; i + 1 < n1; ++i) {
      for (int j = 0; j + 1 < n2; ++j) {
        Point3d x{0, 0, 0};
        if (SegmentSegmentIntersect2D(chords1[i], chords1[i + 1], chords2[j], chords2[j + 1], &x) == 0) found.Add(x);
      }
    }
    result = found.Result(out1, out2);
  }
  std::fprintf(stderr, "ba3202:stat = %d\n", result);
  return result;
}

int NearestPointsOnCircle(const Point3d& point, const Matrix4d& matrix, const Point3d& u, const Point3d& v,
                          const Point3d& centre, double a, double b, Point3d* nearA, Point3d* nearB) {
  if (a <= kCurveSolversTol || b <= kCurveSolversTol) return -1;
  const Point3d mu = TransformedDirection(u, matrix), mv = TransformedDirection(v, matrix);
  if (CurveSolversExact(mu, mv, a, b)) {
    const Point3d c = TransformedPoint(centre, matrix);
    Point3d p, q;
    if (!CurveSolversCirclePair(c, a * MatrixScaleFactor(matrix), point, &p, &q)) return -1;
    // The pair was found in plan only, so both points take the height of the mapped centre.
    p.z = q.z = c.z;
    *nearA = p;
    *nearB = q;
    return 0;
  }
  // One point more than there are chords: the last lies a full turn after the first and closes the
  // ring.
  Point3d ring[kRingChords + 1];
  for (int k = 0; k <= kRingChords; ++k) {
    const double t = k * kRingStep;
    ring[k] = TransformedPoint(Add(centre, Add(Scale(u, a * std::cos(t)), Scale(v, b * std::sin(t)))), matrix);
  }
  CurveSolversRingCandidates(ring, kRingChords, point, nearA, nearB);
  return 0;
}

int NearestPointsOnArc(const Point3d& point, const Matrix4d& matrix, const Point3d& u, const Point3d& v,
                       const Point3d& centre, double a, double b, double h, double s, double e, Point3d* nearA,
                       Point3d* nearB) {
  if (a <= kCurveSolversTol || b <= kCurveSolversTol) return -1;
  const Point3d mu = TransformedDirection(u, matrix), mv = TransformedDirection(v, matrix);
  if (CurveSolversExact(mu, mv, a, b)) {
    CurveSolversPlanAngles(mu, mv, &s, &e);
    const Point3d c = TransformedPoint(centre, matrix);
    const double scale = MatrixScaleFactor(matrix);
    Point3d p, q;
    if (!CurveSolversCirclePair(c, a * scale, point, &p, &q)) return -1;
    p.z = q.z = c.z;
    // The turned angles matter only for a spiral; the candidates of a flat arc are not limited to
    // its range.
    if (h != 0) {
      if (std::fabs(s - e) <= kCurveSolversTol || e < s) e += k2Pi;
      for (Point3d* x : {&p, &q}) {
        double phi = PointAngle2D(*x, c);
        // Brings the direction onto the raised range. For s = 5 and e = 7.283, a direction of 0.5
        // becomes 6.783, a share of 1.783 / 2.283, about 0.78 of the rise. A direction beyond the
        // sweep gives a share above 1, so the height runs on past the end of the rise.
        if (phi < s) phi += k2Pi;
        x->z = c.z + scale * h * (phi - s) / (e - s);
      }
    }
    *nearA = p;
    *nearB = q;
    return 0;
  }
  if (std::fabs(s - e) <= kCurveSolversTol || s > e) e += k2Pi;
  const double turn = (s + k2Pi) - s;
  const int chords = 1 + static_cast<int>(std::trunc(turn / kSolverChordAngle));
  // The ring covers one turn only, so it gets one turn's part of the rise: a spiral rising 10 over
  // two turns climbs 5 here.
  const double riseStep = h * (k2Pi / (e - s)) / chords;
  Point3d normal;
  UnitCrossProduct(u, v, &normal);
  Point3d ring[kSnapCurveMaxChords + 1];
  for (int k = 0; k <= chords; ++k) {
    const double t = s + k * turn / chords;
    const Point3d p =
        Add(Add(centre, Add(Scale(u, a * std::cos(t)), Scale(v, b * std::sin(t)))), Scale(normal, k * riseStep));
    ring[k] = TransformedPoint(p, matrix);
  }
  CurveSolversRingCandidates(ring, chords, point, nearA, nearB);
  return 0;
}

int NearestPointsOnEllipse(const Point3d& point, const Matrix4d& matrix, const Point3d& u, const Point3d& v,
                           const Point3d& centre, double a, double b, double s, double e, double rotation,
                           Point3d* nearA, Point3d* nearB) {
  if (a <= kCurveSolversTol || b <= kCurveSolversTol) return -1;
  Point3d normal;
  UnitCrossProduct(u, v, &normal);
  // The capped division keeps the tessellation within the fixed ring table below.
  const TessellationSettings division = SnapTessellation();
  Matrix4d identity;
  MatrixIdentity(&identity);
  Point3d ring[kMaxBodyPoints];
  const int n = TessellateEllipseArc3D(centre, u, normal, s, e, a, b, rotation, 0.0, division.chordLength, identity,
                                       division, ring);
  // Fewer than two points make no chord, and the ring search needs at least one.
  if (n < 2) return -1;
  // The tessellation ran with an identity matrix, so the figure's own matrix is applied here,
  // once.
  for (int k = 0; k < n; ++k) ring[k] = TransformedPoint(ring[k], matrix);
  CurveSolversRingCandidates(ring, n - 1, point, nearA, nearB);
  return 0;
}

int LiftPointOntoLine(const Point3d& p1, const Point3d& p2, Point3d* x) {
  // Copies at height 0 make the following 3D tests act purely in plan.
  const Point3d f1{p1.x, p1.y, 0}, f2{p2.x, p2.y, 0}, fx{x->x, x->y, 0};
  const int on = PointOnLine3D(f1, f2, fx);
  if (on != 0) return on;
  Point3d d1, d2;
  // Normalizing fails when x coincides with p1 in plan, or p1 with p2. In the first case the
  // parameter is 0 and x gets the height of p1.
  if (NormalizeVector(Sub(f1, fx), &d1) != 0 || NormalizeVector(Sub(f1, f2), &d2) != 0) {
    // No plan direction to measure along: the height of the segment itself
    // by its plan parameter (none without plan length).
    if (PointsDiffer2D(p1, p2) == 0) return -1;
    double t = 0;
    const int status = PointParamOnSegment(f1, f2, fx, &t);
    if (status != 0) return status;
    const Point3d q = Add(p1, Scale(Sub(p2, p1), t));
    // The height is taken only when the computed place agrees with x on both axes; x and y
    // themselves are never changed.
    if (std::fabs(q.x - x->x) <= kCurveSolversTol && std::fabs(q.y - x->y) <= kCurveSolversTol) x->z = q.z;
    return 0;
  }
  // Both directions point toward p1, so they agree when x lies on the same side of p1 as p2.
  const bool sameSide = std::fabs(d1.x - d2.x) <= kCurveSolversTol && std::fabs(d1.y - d2.y) <= kCurveSolversTol &&
                        std::fabs(d1.z - d2.z) <= kCurveSolversTol;
  const double along = CurveSolversPlanLength(f1, fx);
  // The sign carries the side: for p1 (0, 0, 0), p2 (10, 0, 5) and x at (-4, 0), t is -4 and the
  // height becomes -2.
  const double t = sameSide ? along : -along;
  const Point3d q = Add(p1, Scale(Sub(p2, p1), t / CurveSolversPlanLength(f1, f2)));
  if (std::fabs(q.x - x->x) <= kCurveSolversTol && std::fabs(q.y - x->y) <= kCurveSolversTol) x->z = q.z;
  return 0;
}
