/*
 * Finds where two picked primitives cross in plan and keeps the crossing nearest the pick.
 * SnapIntersection looks up the two view matrices and passes them to SnapIntersectionMapped, which
 * reads one primitive per entity, puts the pair into rank order and looks for a handler in a
 * table. Lines, circles and arcs go to the solvers, ellipse kinds are cut into chords, and the
 * polyline pairs without a row are computed segment by segment. Primitive blocks travel as void
 * pointers, so a kind, its data and its matrix must stay together through every step.
 */
#include "commands/intersection_snap.h"

#include <cmath>
#include <utility>

#include "commands/curve_solvers.h"
#include "document/database.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "geometry/plane2d.h"
#include "geometry/tessellate.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

Point3d CrossSnapP(const double v[3]) { return Point3d{v[0], v[1], v[2]}; }
// Plan distance only: z is left out, so two crossings at different heights over the same spot
// count as equally near.
double CrossSnapGap(const Point3d& a, const Point3d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The kept crossing: a candidate replaces it only when strictly nearer the
// pick (or when none is kept yet).
struct CrossSnapKeep {
  Point3d pick;
  Point3d best{0, 0, 0};
  // Negative stands for nothing kept yet; a real distance is never below 0, so Found needs no
  // separate flag.
  double distance = -1;
  void Offer(const Point3d& p) {
    const double d = CrossSnapGap(pick, p);
    // With candidates at distances 5, 3 and 3, the second replaces the first and the third is
    // dropped, which is how the first found wins a tie.
    if (distance < 0 || d < distance) {
      best = p;
      distance = d;
    }
  }
  bool Found() const { return distance >= 0; }
};

// A pcircle (a full turn, no rise) or a parc (its angles and rise) as the
// solvers take it.
SnapCurve CrossSnapCurve(int kind, const void* data) {
  SnapCurve c;
  if (kind == kKindPcircle) {
    const auto& circle = *static_cast<const PCircle*>(data);
    c.u = CrossSnapP(circle.x);
    c.v = CrossSnapP(circle.y);
    c.centre = CrossSnapP(circle.o);
    c.a = circle.r[0];
    c.b = circle.r[1];
    c.s = 0;
    c.e = k2Pi;
  } else {
    // Any kind other than pcircle is read as a PArc here, so callers may pass only these two
    // kinds.
    const auto& arc = *static_cast<const PArc*>(data);
    c.u = CrossSnapP(arc.x);
    c.v = CrossSnapP(arc.y);
    c.centre = CrossSnapP(arc.o);
    c.a = arc.r[0];
    c.b = arc.r[1];
    c.h = arc.a;
    // The block stores its angles in degrees, while the circle branch above already sets a full
    // turn in radians.
    c.s = DegToRad(arc.s);
    c.e = DegToRad(arc.e);
  }
  return c;
}

// The kernel's tessellation of a pcircle, parc (flat), pellipse or
// pelliparc, mapped by its matrix: the point count (below 2: no chords).
int CrossSnapTessellate(int kind, const void* data, const Matrix4d& m, Point3d* points) {
  const double* o;
  const double* r;
  const double* x;
  const double* y;
  // The full turn stands for the closed kinds; only the two arc cases replace it with their own
  // angles.
  double s = 0, e = k2Pi;
  switch (kind) {
    case kKindPcircle: {
      const auto& c = *static_cast<const PCircle*>(data);
      o = c.o, r = c.r, x = c.x, y = c.y;
      break;
    }
    case kKindParc: {
      const auto& c = *static_cast<const PArc*>(data);
      o = c.o, r = c.r, x = c.x, y = c.y;
      s = DegToRad(c.s), e = DegToRad(c.e);
      break;
    }
    case kKindPellipse: {
      const auto& c = *static_cast<const PEllipse*>(data);
      o = c.o, r = c.r, x = c.x, y = c.y;
      break;
    }
    case kKindPelliparc: {
      const auto& c = *static_cast<const PEllipArc*>(data);
      o = c.o, r = c.r, x = c.x, y = c.y;
      s = DegToRad(c.s), e = DegToRad(c.e);
      break;
    }
    default:
      // A count of 0 keeps the callers' chord loops from running, so an unexpected kind ends as no
      // crossing.
      return 0;
  }
  Point3d normal;
  // The normal comes from the figure's own axes, x towards y, so the points follow the sweep of
  // its angles even when the figure is mirrored or tilted.
  UnitCrossProduct(CrossSnapP(x), CrossSnapP(y), &normal);
  const TessellationSettings division = SnapTessellation();
  Matrix4d identity;
  MatrixIdentity(&identity);
  // The division runs in the figure's own coordinates, with the identity as matrix, and the points
  // are mapped afterwards. The chord length therefore applies before the view's scale, and the
  // number of chords does not depend on the view. The buffer must hold kMaxBodyPoints points, as
  // the callers' arrays do.
  const int n = TessellateEllipseArc3D(CrossSnapP(o), CrossSnapP(x), normal, s, e, r[0], r[1], 0.0, 0.0,
                                       division.chordLength, identity, division, points);
  for (int i = 0; i < n; ++i) points[i] = TransformedPoint(points[i], m);
  return n;
}

// Vertex i of a polyline, mapped.
Point3d CrossSnapVertex(const SPolyline& poly, int i, const Matrix4d& m) {
  // Reads the vertex unchecked: the caller tests poly.p for null and keeps i below cnt.
  return TransformedPoint(Point3d{poly.p[i].x, poly.p[i].y, poly.p[i].z}, m);
}

// Passes on the kept crossing with its distance, or returns the caller's failure status and leaves
// both outputs untouched.
DbStatus CrossSnapWrite(const CrossSnapKeep& keep, DbStatus failure, Point3d* out, double* distance) {
  if (!keep.Found()) return failure;
  *out = keep.best;
  *distance = keep.distance;
  return 0;
}

// A solver's result: its one point, or the nearer of two (the first on a tie).
DbStatus CrossSnapSolved(int count, const Point3d& p1, const Point3d& p2, const Point3d& pick, DbStatus failure,
                         Point3d* out, double* distance) {
  // Only 1 and 2 are counts of points; any other answer of a solver, negative ones included,
  // becomes the pair's failure status.
  if (count != 1 && count != 2) return failure;
  // With gaps of 4 for p1 and 2.5 for p2 the second is taken; p2 is looked at only when the count
  // is 2.
  const Point3d& p = count == 2 && CrossSnapGap(pick, p2) < CrossSnapGap(pick, p1) ? p2 : p1;
  *out = p;
  *distance = CrossSnapGap(pick, p);
  return 0;
}

// ---- The handlers -------------------------------------------------------------

DbStatus CrossPointPlinePline(const Matrix4d& mA, const void* a, const Matrix4d& mB, const void* b, const Point3d& pick,
                              Point3d* out, double* distance) {
  const auto& la = *static_cast<const PLine*>(a);
  const auto& lb = *static_cast<const PLine*>(b);
  Point3d x{0, 0, 0};
  // Both lines are mapped into the common plan before they are crossed, since their views may
  // differ in scale and origin.
  if (IntersectLineLine2D(TransformedPoint(CrossSnapP(la.s), mA), TransformedPoint(CrossSnapP(la.e), mA),
                          TransformedPoint(CrossSnapP(lb.s), mB), TransformedPoint(CrossSnapP(lb.e), mB), &x) != 0) {
    return kStCrossLineLine;
  }
  *out = x;
  *distance = CrossSnapGap(pick, x);
  return 0;
}

// A line with a circle or arc: the line-curve solver.
template <int kCurveKind, DbStatus kFailure>
DbStatus CrossPointLineCurve(const Matrix4d& mA, const void* a, const Matrix4d& mB, const void* b, const Point3d& pick,
                             Point3d* out, double* distance) {
  const auto& line = *static_cast<const PLine*>(a);
  Point3d p1{0, 0, 0}, p2{0, 0, 0};
  // Line and curve go in unmapped, each with its own matrix, because the solver takes the matrices
  // itself; mapping them here would apply each twice. kCurveKind must name the real kind of block
  // b, which is cast by it.
  const int k =
      SolveLineArcIntersection(mA, CrossSnapP(line.s), CrossSnapP(line.e), mB, CrossSnapCurve(kCurveKind, b), &p1, &p2);
  return CrossSnapSolved(k, p1, p2, pick, kFailure, out, distance);
}

// Two circles or arcs: the curve-curve solver.
template <int kKindA, int kKindB, DbStatus kFailure>
DbStatus CrossPointCurveCurve(const Matrix4d& mA, const void* a, const Matrix4d& mB, const void* b, const Point3d& pick,
                              Point3d* out, double* distance) {
  Point3d p1{0, 0, 0}, p2{0, 0, 0};
  // As with the line solver, the curves stay in their own coordinates and their matrices go along.
  // Both template kinds decide how the blocks are cast, so they must match the row that names the
  // handler.
  const int k = SolveArcArcIntersection(mA, CrossSnapCurve(kKindA, a), mB, CrossSnapCurve(kKindB, b), &p1, &p2);
  return CrossSnapSolved(k, p1, p2, pick, kFailure, out, distance);
}

// An ellipse or elliptic arc as chords against a line (unbounded), a
// polyline's segments or another curve's chords.
template <int kKindA, int kKindB, DbStatus kFailure>
DbStatus CrossPointChords(const Matrix4d& mA, const void* a, const Matrix4d& mB, const void* b, const Point3d& pick,
                          Point3d* out, double* distance) {
  *out = Point3d{0, 0, 0};
  *distance = -1;
  // Sets the pick only; the distance keeps its initial -1, so nothing is kept at the start.
  CrossSnapKeep keep{pick};
  Point3d chordsA[kMaxBodyPoints];
  // Fewer than two points give no chord: the loops below are then skipped and the handler answers
  // kFailure.
  const int nA = CrossSnapTessellate(kKindA, a, mA, chordsA);
  if constexpr (kKindB == kKindPline) {
    const auto& line = *static_cast<const PLine*>(b);
    const Point3d l1 = TransformedPoint(CrossSnapP(line.s), mB), l2 = TransformedPoint(CrossSnapP(line.e), mB);
    for (int i = 0; i + 1 < nA; ++i) {
      Point3d x{0, 0, 0};
      // The order of arguments matters: the first pair of points is the unbounded line, the second
      // the bounded chord. Exchanged, the picked line would be limited to its ends and the chord
      // extended beyond the ellipse.
      if (SegmentIntersection2D(l1, l2, chordsA[i], chordsA[i + 1], &x) == 0) keep.Offer(x);
    }
    return CrossSnapWrite(keep, kFailure, out, distance);
  }
  if constexpr (kKindB == kKindSpolyline) {
    const auto& poly = *static_cast<const SPolyline*>(b);
    // A polyline without vertex data ends the loop at once and yields the failure status.
    for (int i = 0; poly.p && i + 1 < nA; ++i) {
      for (int j = 0; j + 1 < poly.cnt; ++j) {
        Point3d x{0, 0, 0};
        if (SegmentSegmentIntersect2D(chordsA[i], chordsA[i + 1], CrossSnapVertex(poly, j, mB),
                                      CrossSnapVertex(poly, j + 1, mB), &x) == 0) {
          keep.Offer(x);
        }
      }
    }
  } else {
    // Tests each chord of A against each chord of B: 65 and 33 points make 64 times 32, or 2048
    // tests. A crossing on the joint of two chords may turn up twice, which does no harm because
    // Offer wants a strictly nearer one.
    Point3d chordsB[kMaxBodyPoints];
    const int nB = CrossSnapTessellate(kKindB, b, mB, chordsB);
    for (int i = 0; i + 1 < nA; ++i) {
      for (int j = 0; j + 1 < nB; ++j) {
        Point3d x{0, 0, 0};
        if (SegmentSegmentIntersect2D(chordsA[i], chordsA[i + 1], chordsB[j], chordsB[j + 1], &x) == 0) keep.Offer(x);
      }
    }
  }
  return CrossSnapWrite(keep, kFailure, out, distance);
}

// One ordered pair of kinds and the function that computes it; kindA describes the handler's first
// block, kindB its second.
struct CrossSnapRow {
  int kindA, kindB;
  CrossPointHandler handler;
};

// In each row the rank of the first kind is not above that of the second (see CrossSnapRank); a
// row the other way round would never be reached from the dispatcher. The kinds in the template
// arguments must repeat those of the row, since the handlers cast by them. Line, circle, arc and
// polyline with a polyline have no row and fall through to the dispatcher's switch.
constexpr CrossSnapRow kCrossSnapRows[] = {
    {kKindPline, kKindPline, CrossPointPlinePline},
    {kKindPline, kKindPcircle, CrossPointLineCurve<kKindPcircle, kStCrossLineCircle>},
    {kKindPline, kKindParc, CrossPointLineCurve<kKindParc, kStCrossLineArc>},
    {kKindPcircle, kKindPcircle, CrossPointCurveCurve<kKindPcircle, kKindPcircle, kStCrossCircleCircle>},
    {kKindPcircle, kKindParc, CrossPointCurveCurve<kKindPcircle, kKindParc, kStCrossCircleArc>},
    {kKindParc, kKindParc, CrossPointCurveCurve<kKindParc, kKindParc, kStCrossArcArc>},
    {kKindPellipse, kKindPline, CrossPointChords<kKindPellipse, kKindPline, kStSnapIntersectionNone>},
    {kKindPellipse, kKindParc, CrossPointChords<kKindPellipse, kKindParc, kStCrossEllipseArc>},
    {kKindPellipse, kKindPcircle, CrossPointChords<kKindPellipse, kKindPcircle, kStCrossEllipseCircle>},
    {kKindPellipse, kKindSpolyline, CrossPointChords<kKindPellipse, kKindSpolyline, kStSnapIntersectionNone>},
    {kKindPellipse, kKindPellipse, CrossPointChords<kKindPellipse, kKindPellipse, kStCrossEllipseEllipse>},
    {kKindPelliparc, kKindPline, CrossPointChords<kKindPelliparc, kKindPline, kStSnapIntersectionNone>},
    {kKindPelliparc, kKindParc, CrossPointChords<kKindPelliparc, kKindParc, kStCrossEllipticArcArc>},
    {kKindPelliparc, kKindPcircle, CrossPointChords<kKindPelliparc, kKindPcircle, kStCrossEllipticArcCircle>},
    {kKindPelliparc, kKindSpolyline, CrossPointChords<kKindPelliparc, kKindSpolyline, kStSnapIntersectionNone>},
    {kKindPelliparc, kKindPellipse, CrossPointChords<kKindPelliparc, kKindPellipse, kStCrossEllipticArcEllipse>},
    {kKindPelliparc, kKindPelliparc, CrossPointChords<kKindPelliparc, kKindPelliparc, kStCrossEllipticArcEllipticArc>},
};

// The operand rank of a kind: the lower goes first; -1 for a kind that
// takes no part.
int CrossSnapRank(int kind) {
  // A parc (4) picked before a pellipse (1) is exchanged, which leads to the row pellipse with
  // parc. Changing a rank means turning round the rows it affects.
  switch (kind) {
    case kKindPelliparc:
      return 0;
    case kKindPellipse:
      return 1;
    case kKindPline:
      return 2;
    case kKindPcircle:
      return 3;
    case kKindParc:
      return 4;
    case kKindSpolyline:
      return 5;
    default:
      return -1;
  }
}

// ---- The polyline pairs -----------------------------------------------------------

// A line (unbounded) with the polyline's segments.
void CrossSnapLineSegments(const PLine& line, const Matrix4d& mLine, const SPolyline& poly, const Matrix4d& mPoly,
                           CrossSnapKeep* keep) {
  const Point3d l1 = TransformedPoint(CrossSnapP(line.s), mLine), l2 = TransformedPoint(CrossSnapP(line.e), mLine);
  // A polyline of cnt vertices has cnt - 1 segments here; none is added from the last vertex back
  // to the first.
  for (int i = 0; poly.p && i + 1 < poly.cnt; ++i) {
    const Point3d s = CrossSnapVertex(poly, i, mPoly), e = CrossSnapVertex(poly, i + 1, mPoly);
    Point3d x{0, 0, 0};
    if (SegmentIntersection2D(l1, l2, s, e, &x) == 0) keep->Offer(x);
  }
}

// Within the plan box of the mapped segment, 0.001 of slack.
bool CrossSnapInBox(const Point3d& p, const Point3d& s, const Point3d& e) {
  // Sorts the ends on each axis, so the direction in which the segment was drawn has no influence.
  const double x0 = s.x < e.x ? s.x : e.x, x1 = s.x < e.x ? e.x : s.x;
  const double y0 = s.y < e.y ? s.y : e.y, y1 = s.y < e.y ? e.y : s.y;
  // The point already lies on the segment's line, so a box test is enough to tell whether it is
  // between the ends. The slack also serves level and upright segments, whose box has no height or
  // width: for x from 0 to 10, a point at 10.0005 stays and one at 10.01 is dropped.
  return CompareWithTolerance(p.x, x0) >= 0 && CompareWithTolerance(p.x, x1) <= 0 &&
         CompareWithTolerance(p.y, y0) >= 0 && CompareWithTolerance(p.y, y1) <= 0;
}

// A circle or arc with each segment's unbounded line, kept within the segment.
void CrossSnapCurveSegments(const SnapCurve& curve, const Matrix4d& mCurve, const SPolyline& poly,
                            const Matrix4d& mPoly, CrossSnapKeep* keep) {
  for (int i = 0; poly.p && i + 1 < poly.cnt; ++i) {
    const Point3d a{poly.p[i].x, poly.p[i].y, poly.p[i].z};
    const Point3d b{poly.p[i + 1].x, poly.p[i + 1].y, poly.p[i + 1].z};
    Point3d p1{0, 0, 0}, p2{0, 0, 0};
    // The solver gets the raw vertices together with mPoly, whereas the box test below needs the
    // mapped ends, as the solver's points lie in the common plan.
    const int k = SolveLineArcIntersection(mPoly, a, b, mCurve, curve, &p1, &p2);
    if (k != 1 && k != 2) continue;
    const Point3d s = TransformedPoint(a, mPoly), e = TransformedPoint(b, mPoly);
    if (CrossSnapInBox(p1, s, e)) keep->Offer(p1);
    // The second point is filled only when the count is 2; otherwise it is still the initial zero
    // and must not be offered.
    if (k == 2 && CrossSnapInBox(p2, s, e)) keep->Offer(p2);
  }
}

// Each segment of A with each segment of B, both bounded.
void CrossSnapSegmentsSegments(const SPolyline& a, const Matrix4d& mA, const SPolyline& b, const Matrix4d& mB,
                               CrossSnapKeep* keep) {
  for (int i = 0; a.p && b.p && i + 1 < a.cnt; ++i) {
    // The segment of A is mapped once for its whole inner loop; the vertices of B are mapped anew
    // for each test.
    const Point3d a0 = CrossSnapVertex(a, i, mA), a1 = CrossSnapVertex(a, i + 1, mA);
    for (int j = 0; j + 1 < b.cnt; ++j) {
      Point3d x{0, 0, 0};
      if (SegmentSegmentIntersect2D(a0, a1, CrossSnapVertex(b, j, mB), CrossSnapVertex(b, j + 1, mB), &x) == 0)
        keep->Offer(x);
    }
  }
}

}  // namespace

CrossPointHandler FindCrossPointHandler(int kindA, int kindB) {
  for (const CrossSnapRow& row : kCrossSnapRows) {
    if (row.kindA == kindA && row.kindB == kindB) return row.handler;
  }
  return nullptr;
}

const ViewRecord* FindScreenInCurrentDrawing(uint64_t screenKey) {
  const Database* db = GetCurrentDatabase();
  return db ? db->Views().FindScreenById(screenKey) : nullptr;
}

DbStatus SnapIntersection(Index* a, uint64_t screenKeyA, Index* b, uint64_t screenKeyB, const Point3d& pick,
                          Point3d* out) {
  Matrix4d mA, mB;
  MatrixIdentity(&mA);
  MatrixIdentity(&mB);
  *out = Point3d{0, 0, 0};
  // The views are looked up only when both entities are given; a key without a record leaves that
  // side's identity matrix in place.
  if (a && b) {
    if (const ViewRecord* view = FindScreenInCurrentDrawing(screenKeyA)) mA = view->modelToSheet;
    if (const ViewRecord* view = FindScreenInCurrentDrawing(screenKeyB)) mB = view->modelToSheet;
  }
  return SnapIntersectionMapped(a, mA, b, mB, pick, out);
}

DbStatus SnapIntersectionMapped(Index* a, const Matrix4d& matrixA, Index* b, const Matrix4d& matrixB,
                                const Point3d& pick, Point3d* out) {
  *out = Point3d{0, 0, 0};
  int32_t kindA = 0, kindB = 0;
  void* dataA = nullptr;
  void* dataB = nullptr;
  // Only the first subrecord of each entity is read, so further primitives of an entity take no
  // part in the snap.
  if (GetNthSubrecord(a, 1, &kindA, &dataA) != 0 || GetNthSubrecord(b, 1, &kindB, &dataB) != 0) {
    return kStSnapIntersectionNone;
  }
  const int rankA = CrossSnapRank(kindA), rankB = CrossSnapRank(kindB);
  if (rankA < 0 || rankB < 0) return kStSnapIntersectionNone;
  // The handler's operand order.
  const Matrix4d* m1 = &matrixA;
  const Matrix4d* m2 = &matrixB;
  // Kinds, blocks and matrices change places together; leaving one out would cast a block to the
  // wrong type or map it by the other view. Equal ranks stay in the order picked.
  if (rankA > rankB) {
    std::swap(kindA, kindB);
    std::swap(dataA, dataB);
    std::swap(m1, m2);
  }
  if (const CrossPointHandler handler = FindCrossPointHandler(kindA, kindB)) {
    // Required by the handler's signature; the caller of the snap does not receive it.
    double distance = -1;
    const DbStatus status = handler(*m1, dataA, *m2, dataB, pick, out, &distance);
    // A handler may have written to *out before it failed, so the point is cleared again.
    if (status != 0) *out = Point3d{0, 0, 0};
    return status;
  }
  // The polyline has the highest rank, so after the exchange it stands second whenever one is part
  // of the pair.
  if (kindB != kKindSpolyline) return kStSnapIntersectionNone;
  const auto& poly = *static_cast<const SPolyline*>(dataB);
  CrossSnapKeep keep{pick};
  switch (kindA) {
    case kKindPline:
      CrossSnapLineSegments(*static_cast<const PLine*>(dataA), *m1, poly, *m2, &keep);
      break;
    case kKindPcircle:
    case kKindParc:
      CrossSnapCurveSegments(CrossSnapCurve(kindA, dataA), *m1, poly, *m2, &keep);
      break;
    case kKindSpolyline:
      CrossSnapSegmentsSegments(*static_cast<const SPolyline*>(dataA), *m1, poly, *m2, &keep);
      break;
    default:
      return kStSnapIntersectionNone;
  }
  // The segment helpers return nothing; a keep that is still empty is the only sign that no
  // crossing was found.
  if (!keep.Found()) return kStSnapIntersectionNone;
  *out = keep.best;
  return 0;
}
