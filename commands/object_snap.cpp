/*
 * Finds one exact snap point on the n-th primitive of a picked entity. The four Snap functions
 * share one path: a fetch gives the kind, the raw record and the placement matrix, and a switch on
 * the kind casts the record and works out its points. Shapes are built either in entity
 * coordinates and then mapped, or from points already mapped, but the result is in screen
 * coordinates either way. Kinds with several possible points pass them to a chooser, whose order
 * of offers settles ties. The fetch must run before any text frame is asked for, since it sets the
 * shared CurrentMeasureSize.
 */
#include "commands/object_snap.h"

#include <cmath>
#include <cstddef>

#include "commands/curve_solvers.h"
#include "document/database.h"
#include "document/drawing_context.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "entitygeom/pick_dispatch.h"
#include "geometry/plane2d.h"
#include "geometry/point_ops.h"
#include "geometry/tessellate.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"

using namespace pointops;

namespace {

// Lengths below this count as zero. It guards the divisions by a segment length in the line and
// polyline code.
constexpr double kObjectSnapTol = kLengthTolerance;

Point3d ObjectSnapP(const double v[3]) { return Point3d{v[0], v[1], v[2]}; }
Point3d ObjectSnapMap(const double v[3], const Matrix4d& m) { return TransformedPoint(ObjectSnapP(v), m); }
Point3d ObjectSnapMid(const Point3d& a, const Point3d& b) { return Scale(Add(a, b), 0.5); }

// The plan distance the snaps compare by.
double ObjectSnapGap(const Point3d& a, const Point3d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Candidates in order; a later one replaces the kept one only when strictly
// nearer the pick, so the first of equally near ones wins.
struct ObjectSnapChoice {
  // The pick must be in the same mapped coordinates as the offered points, because Offer compares
  // the two directly.
  Point3d pick;
  Point3d best{0, 0, 0};
  // A negative distance means that nothing has been offered yet, so the first offer is taken
  // however far away it is. With offers at distances 5, 3 and 3 the second one is kept.
  double distance = -1;
  void Offer(const Point3d& p) {
    const double d = ObjectSnapGap(pick, p);
    if (distance < 0 || d < distance) {
      best = p;
      distance = d;
    }
  }
};

// The frame of a curve: X the unit first axis, Y the unit part of the
// second axis perpendicular to X, Z = X x Y.
struct ObjectSnapFrame {
  Point3d x, y, z;
};
// Removes from the second axis its part along X before normalizing, so the two stored axes need
// not be exactly perpendicular. With first (2,0,0) and second (1,3,0), X is (1,0,0), the remainder
// is (0,3,0), Y is (0,1,0) and Z is (0,0,1).
ObjectSnapFrame ObjectSnapFrameOf(const double first[3], const double second[3]) {
  ObjectSnapFrame f{};
  NormalizeVector(ObjectSnapP(first), &f.x);
  const Point3d s = ObjectSnapP(second);
  NormalizeVector(Sub(s, Scale(f.x, Dot(s, f.x))), &f.y);
  f.z = Cross(f.x, f.y);
  return f;
}
// Converts frame coordinates to entity coordinates; the caller still has to apply the placement
// matrix.
Point3d ObjectSnapOnFrame(const double centre[3], const ObjectSnapFrame& f, double x, double y, double z) {
  return Add(ObjectSnapP(centre), Add(Scale(f.x, x), Add(Scale(f.y, y), Scale(f.z, z))));
}

// The arc records hold their angles in degrees, while the trigonometric calls and the curve
// routines here are given radians.
double ObjectSnapRad(double degrees) { return DegToRad(degrees); }

// The points of an elliptic arc as the kernel tessellates it (entity
// coordinates); the count, below 2 when it cannot.
int ObjectSnapEllipticArc(const PEllipArc& arc, double start, double end, Point3d* points) {
  // The plane comes from the cross product of the record's two axes, so their order decides the
  // side the normal points to and with it the sense of the sweep.
  Point3d normal;
  UnitCrossProduct(ObjectSnapP(arc.x), ObjectSnapP(arc.y), &normal);
  const TessellationSettings division = SnapTessellation();
  Matrix4d identity;
  MatrixIdentity(&identity);
  // The identity matrix keeps the points in entity coordinates, so callers map the ones they use.
  // The buffer is not sized here: callers pass an array of kMaxBodyPoints.
  return TessellateEllipseArc3D(ObjectSnapP(arc.o), ObjectSnapP(arc.x), normal, start, end, arc.r[0], arc.r[1], 0.0,
                                0.0, division.chordLength, identity, division, points);
}

// The ends of a circle's outline as seen in plan: the mapped centre plus and
// minus the offset across the mapped normal (or along x for a flat circle).
void ObjectSnapOutlineEnds(const PCircle& c, const Matrix4d& m, Point3d* plus, Point3d* minus) {
  const Point3d centre = ObjectSnapMap(c.o, m);
  // The radius is a length in entity units, so it needs the scale of the matrix, while the centre
  // is mapped as a point.
  const double r = c.r[0] * MatrixScaleFactor(m);
  const ObjectSnapFrame f = ObjectSnapFrameOf(c.x, c.y);
  Point3d normal;
  NormalizeVector(TransformedDirection(f.z, m), &normal);
  Point3d offset{r, 0, 0};
  // A nonzero status means the normal gives no direction in plan, as for a circle seen face on, so
  // the offset falls back to the x axis. A flat circle of mapped radius 2 about (10,5) then gives
  // (12,5) and (8,5). Both ends take the height of the centre.
  if (PerpendicularOffset2D(normal, r, &offset) != 0) offset = Point3d{r, 0, 0};
  *plus = Point3d{centre.x + offset.x, centre.y + offset.y, centre.z};
  *minus = Point3d{centre.x - offset.x, centre.y - offset.y, centre.z};
}

// The point halfway along a polyline (entity coordinates).
Point3d ObjectSnapHalfLength(const SPolyline& poly) {
  const auto vertex = [&](int i) { return Point3d{poly.p[i].x, poly.p[i].y, poly.p[i].z}; };
  // An empty polyline gives the origin, which cannot be told from a real result, so the callers
  // reject that case with a status beforehand.
  if (poly.cnt < 1 || !poly.p) return Point3d{0, 0, 0};
  double total = 0;
  for (int i = 0; i + 1 < poly.cnt; ++i) total += GetDistance3D(vertex(i), vertex(i + 1));
  // A single vertex, or vertices that all coincide, have no length to halve, so the first vertex
  // stands for the figure.
  if (poly.cnt < 2 || total == 0) return vertex(0);
  double before = 0;
  for (int i = 0; i + 1 < poly.cnt; ++i) {
    const double length = GetDistance3D(vertex(i), vertex(i + 1));
    // Walks the segments until the running length passes half the total. For (0,0), (4,0), (4,6)
    // the total is 10: the first segment ends at 4, not beyond 5, so the second is used with ratio
    // (5 - 4) / 6 and gives (4,1). A vertex exactly at half length is reached as ratio 0 of the
    // following segment.
    if (before + length > total / 2) {
      // Avoids dividing by a length that is practically zero; either end of such a segment is near
      // enough.
      if (length <= kObjectSnapTol) return vertex(i);
      return Add(vertex(i), Scale(Sub(vertex(i + 1), vertex(i)), (total / 2 - before) / length));
    }
    before += length;
  }
  return vertex(poly.cnt - 1);
}

// The subrecord and the placement every snap function starts from.
struct ObjectSnapInput {
  int32_t kind = 0;
  void* data = nullptr;
  Matrix4d m{};
};
// Collects the inputs of a snap. On a failed lookup it returns the status before touching
// CurrentMeasureSize, and the kind and data must not be used.
DbStatus ObjectSnapFetch(Index* entity, int n, const Point3d& pick, ObjectSnapInput* in) {
  in->m = SnapPlacementMatrix(entity, pick);
  const DbStatus status = GetNthSubrecord(entity, n, &in->kind, &in->data);
  if (status != 0) return status;
  // Starts as null and is stored even when no such subrecord is found, so that the style of an
  // entity snapped earlier does not carry over to this one. The first match in the list wins.
  const MeasureSizeRecord* measure = nullptr;
  for (const SubrecordNode* node = entity->firstSubrecord; node; node = node->next) {
    if (node->kind == static_cast<uint32_t>(kKindMeasuresize)) {
      measure = static_cast<const MeasureSizeRecord*>(node->data);
      break;
    }
  }
  CurrentMeasureSize = measure;
  return 0;
}

// ---- Nearest point ---------------------------------------------------------

Point3d ObjectSnapNearestOnLine(const PLine& line, const Matrix4d& m, const Point3d& pick) {
  // Works in two spaces: the position along the line is measured in plan on the mapped ends, then
  // applied to the entity's own ends and mapped. The ratio along a straight line survives the
  // mapping, and the result gets its proper height as well.
  const Point3d s = ObjectSnapMap(line.s, m), e = ObjectSnapMap(line.e, m);
  Point3d foot{0, 0, 0};
  IntersectLines2D(s, e, pick, &foot);
  const double length = ObjectSnapGap(s, e);
  // A line seen end on, or one without length, has no usable direction in plan, so its start is
  // returned before the division.
  if (length < kObjectSnapTol) return s;
  double t = ObjectSnapGap(s, foot) / length;
  // The ratio of two distances carries no sign, so a foot lying before the start has to be
  // recognized and negated. For a line from (0,0) to (10,0) and a foot at (-3,0), t is first 0.3;
  // the foot is 13 from the end and 3 from the start, so t becomes -0.3. The result is not limited
  // to the segment: it may lie on the extension of the line.
  if (PointOnSegment2D(s, e, foot) != 0 && ObjectSnapGap(foot, e) > ObjectSnapGap(foot, s)) t = -t;
  const Point3d a = ObjectSnapP(line.s), b = ObjectSnapP(line.e);
  return TransformedPoint(Add(a, Scale(Sub(b, a), t)), m);
}

DbStatus ObjectSnapNearestOnText(const void* data, const Matrix4d& m, const Point3d& pick, Point3d* out) {
  Point3d c[4];
  // The corners come back already mapped by m, so nothing below applies the matrix again.
  if (GetSearchTextFrame(data, m, c) != 0) return kStSnapNearestTextFrame;
  ObjectSnapChoice choice{pick};
  for (int i = 0; i < 4; ++i) {
    const Point3d& a = c[i];
    // The modulo closes the frame: the fourth edge runs from corner 3 back to corner 0.
    const Point3d& b = c[(i + 1) % 4];
    Point3d p{0, 0, a.z};
    double d = 0;
    DistanceToSegment2D(a, b, pick, &p, &d);
    // The distance routine works in plan, so the height of the point is set afterwards from the
    // edge's ends.
    LiftPointOntoLine(a, b, &p);
    choice.Offer(p);
  }
  *out = choice.best;
  return 0;
}

// Takes the nearest point of each segment and lets the chooser keep the best. Unlike the single
// line, each segment is limited to its own ends, since a point on an extension would not lie on
// the figure.
DbStatus ObjectSnapNearestOnPolyline(const SPolyline& poly, const Matrix4d& m, const Point3d& pick, Point3d* out) {
  if (poly.cnt < 2 || !poly.p) return kStSnapNearestNoFigure;
  ObjectSnapChoice choice{pick};
  for (int i = 0; i + 1 < poly.cnt; ++i) {
    const Point3d a{poly.p[i].x, poly.p[i].y, poly.p[i].z};
    const Point3d b{poly.p[i + 1].x, poly.p[i + 1].y, poly.p[i + 1].z};
    const Point3d s = TransformedPoint(a, m), e = TransformedPoint(b, m);
    Point3d foot{0, 0, 0};
    IntersectLines2D(s, e, pick, &foot);
    const double segment = ObjectSnapGap(s, e), fromStart = ObjectSnapGap(s, foot), fromEnd = ObjectSnapGap(e, foot);
    Point3d p;
    // Decides from distances alone on which side the foot lies. On a segment of length 10, a foot
    // 3 before the start has distances 3 and 13 and gives the start; a foot 15 past the end has 25
    // and 15, where the second comparison rules out the start and the next branch gives the end. A
    // segment too short to divide by gives its start.
    if (segment < kObjectSnapTol || (fromEnd >= segment && fromEnd > fromStart)) {
      p = s;
    } else if (fromStart >= segment) {
      p = e;
    } else {
      p = TransformedPoint(Add(a, Scale(Sub(b, a), fromStart / segment)), m);
    }
    choice.Offer(p);
  }
  *out = choice.best;
  return 0;
}

// The nearer of the curve routine's two candidates to the reference, A on
// a tie.
DbStatus ObjectSnapNearerCandidate(int routine, const Point3d& a, const Point3d& b, const Point3d& reference,
                                   Point3d* out) {
  // Any nonzero status of the curve routine becomes the one no-figure code, and the output point
  // is left unwritten.
  if (routine != 0) return kStSnapNearestNoFigure;
  *out = ObjectSnapGap(reference, b) < ObjectSnapGap(reference, a) ? b : a;
  return 0;
}

// ---- Text frames -------------------------------------------------------------

Point3d ObjectSnapUnit(const Point3d& from, const Point3d& to) {
  Point3d u{0, 0, 0};
  NormalizeVector(Sub(to, from), &u);
  return u;
}

}  // namespace

Matrix4d SnapPlacementMatrix(const Index* entity, const Point3d& pick) {
  Matrix4d m;
  MatrixIdentity(&m);
  // The top two bits of the flags hold the mode, and only the pattern 01 counts as a model entity.
  // Other modes, and a null entity, keep the identity.
  if (!entity || (entity->flags & 0xC0000000u) != 0x40000000u) return m;
  const Database* db = GetCurrentDatabase();
  if (!db) return m;
  // The view is looked up by the pick, not by the entity, so the same model entity gets a
  // different matrix when it is picked in another view.
  const ViewRecord* view = db->Views().FindScreenAt(CurrentDrawingContext().ScreenNumber, pick.x, pick.y);
  if (view) m = view->modelToSheet;
  return m;
}

// The reference matters only for the circle, arc and ellipse kinds, where the routine yields two
// candidates; the other kinds measure from the pick alone.
DbStatus SnapNearestPoint(Index* entity, int n, const Point3d& pick, const Point3d& reference, Point3d* out) {
  ObjectSnapInput in;
  if (const DbStatus status = ObjectSnapFetch(entity, n, pick, &in); status != 0) return status;
  const Matrix4d& m = in.m;
  Point3d a, b;
  switch (in.kind) {
    case kKindPpoint:
      *out = ObjectSnapMap(static_cast<const PPoint*>(in.data)->p, m);
      return 0;
    case kKindPline:
      *out = ObjectSnapNearestOnLine(*static_cast<const PLine*>(in.data), m, pick);
      return 0;
    case kKindPcircle: {
      const auto& c = *static_cast<const PCircle*>(in.data);
      const int r =
          NearestPointsOnCircle(pick, m, ObjectSnapP(c.x), ObjectSnapP(c.y), ObjectSnapP(c.o), c.r[0], c.r[1], &a, &b);
      return ObjectSnapNearerCandidate(r, a, b, reference, out);
    }
    case kKindParc: {
      const auto& c = *static_cast<const PArc*>(in.data);
      const int r = NearestPointsOnArc(pick, m, ObjectSnapP(c.x), ObjectSnapP(c.y), ObjectSnapP(c.o), c.r[0], c.r[1],
                                       c.a, ObjectSnapRad(c.s), ObjectSnapRad(c.e), &a, &b);
      return ObjectSnapNearerCandidate(r, a, b, reference, out);
    }
    case kKindPtext:
      return ObjectSnapNearestOnText(in.data, m, pick, out);
    case kKindSpolyline:
      return ObjectSnapNearestOnPolyline(*static_cast<const SPolyline*>(in.data), m, pick, out);
    case kKindPellipse: {
      const auto& c = *static_cast<const PEllipse*>(in.data);
      // A full ellipse goes through the same routine as the elliptic arc, with a sweep from 0 to a
      // full turn.
      const int r = NearestPointsOnEllipse(pick, m, ObjectSnapP(c.x), ObjectSnapP(c.y), ObjectSnapP(c.o), c.r[0],
                                           c.r[1], 0.0, k2Pi, 0.0, &a, &b);
      return ObjectSnapNearerCandidate(r, a, b, reference, out);
    }
    case kKindPelliparc: {
      const auto& c = *static_cast<const PEllipArc*>(in.data);
      const int r = NearestPointsOnEllipse(pick, m, ObjectSnapP(c.x), ObjectSnapP(c.y), ObjectSnapP(c.o), c.r[0],
                                           c.r[1], ObjectSnapRad(c.s), ObjectSnapRad(c.e), 0.0, &a, &b);
      return ObjectSnapNearerCandidate(r, a, b, reference, out);
    }
    default:
      return kStSnapNearestNoKind;
  }
}

// Offers the characteristic points of the kind and writes the output only after the switch, so an
// early return with an error leaves it untouched.
DbStatus SnapEndPoint(Index* entity, int n, const Point3d& pick, Point3d* out) {
  ObjectSnapInput in;
  if (const DbStatus status = ObjectSnapFetch(entity, n, pick, &in); status != 0) return status;
  const Matrix4d& m = in.m;
  ObjectSnapChoice choice{pick};
  switch (in.kind) {
    case kKindPpoint:
      choice.Offer(ObjectSnapMap(static_cast<const PPoint*>(in.data)->p, m));
      break;
    case kKindPline: {
      const auto& line = *static_cast<const PLine*>(in.data);
      choice.Offer(ObjectSnapMap(line.s, m));
      choice.Offer(ObjectSnapMap(line.e, m));
      break;
    }
    case kKindPcircle: {
      Point3d plus, minus;
      ObjectSnapOutlineEnds(*static_cast<const PCircle*>(in.data), m, &plus, &minus);
      choice.Offer(plus);
      choice.Offer(minus);
      break;
    }
    case kKindParc: {
      const auto& arc = *static_cast<const PArc*>(in.data);
      const ObjectSnapFrame f = ObjectSnapFrameOf(arc.x, arc.y);
      const double s = ObjectSnapRad(arc.s), e = ObjectSnapRad(arc.e), r = arc.r[0];
      choice.Offer(TransformedPoint(ObjectSnapOnFrame(arc.o, f, r * std::cos(s), r * std::sin(s), 0), m));
      // The end lies arc.a along the frame's Z from the plane of the start, so an arc with a
      // nonzero value there ends at another level.
      choice.Offer(TransformedPoint(ObjectSnapOnFrame(arc.o, f, r * std::cos(e), r * std::sin(e), arc.a), m));
      break;
    }
    case kKindPtext: {
      Point3d c[4];
      if (GetSearchTextFrame(in.data, m, c) != 0) return kStSnapEndTextFrame;
      for (const Point3d& p : c) choice.Offer(p);
      break;
    }
    case kKindSpolyline: {
      const auto& poly = *static_cast<const SPolyline*>(in.data);
      // Checked before poly.cnt - 1 is used as an index. With one vertex the first and last are
      // the same point, which is harmless.
      if (poly.cnt < 1 || !poly.p) return kStSnapEndNoFigure;
      const SPolylinePoint& first = poly.p[0];
      const SPolylinePoint& last = poly.p[poly.cnt - 1];
      choice.Offer(TransformedPoint(Point3d{first.x, first.y, first.z}, m));
      choice.Offer(TransformedPoint(Point3d{last.x, last.y, last.z}, m));
      break;
    }
    case kKindPellipse: {
      const auto& el = *static_cast<const PEllipse*>(in.data);
      const ObjectSnapFrame f = ObjectSnapFrameOf(el.x, el.y);
      const double a = el.r[0], b = el.r[1];
      // The order counts on a tie: a pick at the centre of an ellipse with equal radii gets the
      // point on the positive first axis.
      choice.Offer(TransformedPoint(ObjectSnapOnFrame(el.o, f, a, 0, 0), m));
      choice.Offer(TransformedPoint(ObjectSnapOnFrame(el.o, f, -a, 0, 0), m));
      choice.Offer(TransformedPoint(ObjectSnapOnFrame(el.o, f, 0, -b, 0), m));
      choice.Offer(TransformedPoint(ObjectSnapOnFrame(el.o, f, 0, b, 0), m));
      break;
    }
    case kKindPelliparc: {
      const auto& arc = *static_cast<const PEllipArc*>(in.data);
      Point3d points[kMaxBodyPoints];
      const int count = ObjectSnapEllipticArc(arc, ObjectSnapRad(arc.s), ObjectSnapRad(arc.e), points);
      // A start and an end need at least two points.
      if (count < 2) return kStSnapEndEllipticArc;
      choice.Offer(TransformedPoint(points[0], m));
      choice.Offer(TransformedPoint(points[count - 1], m));
      break;
    }
    default:
      return kStSnapEndNoKind;
  }
  *out = choice.best;
  return 0;
}

// Has one candidate for each kind, so the pick serves only to choose the placement matrix.
DbStatus SnapCenterPoint(Index* entity, int n, const Point3d& pick, Point3d* out) {
  ObjectSnapInput in;
  if (const DbStatus status = ObjectSnapFetch(entity, n, pick, &in); status != 0) return status;
  const Matrix4d& m = in.m;
  switch (in.kind) {
    case kKindPpoint:
      *out = ObjectSnapMap(static_cast<const PPoint*>(in.data)->p, m);
      return 0;
    case kKindPline: {
      const auto& line = *static_cast<const PLine*>(in.data);
      *out = ObjectSnapMid(ObjectSnapMap(line.s, m), ObjectSnapMap(line.e, m));
      return 0;
    }
    case kKindPcircle:
      *out = ObjectSnapMap(static_cast<const PCircle*>(in.data)->o, m);
      return 0;
    case kKindParc:
      *out = ObjectSnapMap(static_cast<const PArc*>(in.data)->o, m);
      return 0;
    case kKindPtext: {
      Point3d c[4];
      if (GetSearchTextFrame(in.data, m, c) != 0) return kStSnapCentreTextFrame;
      *out = ObjectSnapMid(c[0], c[2]);
      return 0;
    }
    case kKindSpolyline: {
      const auto& poly = *static_cast<const SPolyline*>(in.data);
      if (poly.cnt < 1 || !poly.p) return kStSnapCentreNoFigure;
      *out = TransformedPoint(ObjectSnapHalfLength(poly), m);
      return 0;
    }
    case kKindPellipse:
      *out = ObjectSnapMap(static_cast<const PEllipse*>(in.data)->o, m);
      return 0;
    case kKindPelliparc:
      *out = ObjectSnapMap(static_cast<const PEllipArc*>(in.data)->o, m);
      return 0;
    default:
      return kStSnapCentreNoKind;
  }
}

DbStatus SnapMidPoint(Index* entity, int n, const Point3d& pick, Point3d* out) {
  ObjectSnapInput in;
  if (const DbStatus status = ObjectSnapFetch(entity, n, pick, &in); status != 0) return status;
  const Matrix4d& m = in.m;
  ObjectSnapChoice choice{pick};
  switch (in.kind) {
    case kKindPpoint:
      choice.Offer(ObjectSnapMap(static_cast<const PPoint*>(in.data)->p, m));
      break;
    case kKindPline: {
      const auto& line = *static_cast<const PLine*>(in.data);
      choice.Offer(ObjectSnapMid(ObjectSnapMap(line.s, m), ObjectSnapMap(line.e, m)));
      break;
    }
    case kKindPcircle: {
      // The outline ends turned a quarter turn about the mapped normal.
      const auto& c = *static_cast<const PCircle*>(in.data);
      Point3d plus, minus;
      ObjectSnapOutlineEnds(c, m, &plus, &minus);
      // The turn has to be made about the circle's centre, so the ends are taken relative to it
      // and the centre is added back afterwards.
      const Point3d centre = ObjectSnapMap(c.o, m);
      Point3d normal;
      NormalizeVector(TransformedDirection(ObjectSnapFrameOf(c.x, c.y).z, m), &normal);
      Matrix4d toFrame, fromFrame, turn;
      ViewAxisMatrices(normal, &toFrame, &fromFrame);
      MatrixRotateZ(kHalfPi, &turn);
      for (const Point3d& end : {plus, minus}) {
        Point3d local, turned, back;
        // Goes into a frame whose Z is the mapped normal, turns a quarter about that Z, and comes
        // back. A flat circle of radius 2 about (10,5) has its ends at (12,5) and (8,5), which
        // become the points (10,7) and (10,3).
        MultiplyPointMatrix(Sub(end, centre), toFrame, &local);
        MultiplyPointMatrix(local, turn, &turned);
        MultiplyPointMatrix(turned, fromFrame, &back);
        choice.Offer(Add(centre, back));
      }
      break;
    }
    case kKindParc: {
      const auto& arc = *static_cast<const PArc*>(in.data);
      const double s = ObjectSnapRad(arc.s);
      double e = ObjectSnapRad(arc.e);
      // An arc that passes through zero degrees has a start greater than its end. From 350 to 10
      // the end becomes 370 and the middle 360; without the added turn it would be 180, on the
      // opposite side of the circle.
      if (s > e) e += k2Pi;
      const double mid = s + (e - s) / 2;
      const ObjectSnapFrame f = ObjectSnapFrameOf(arc.x, arc.y);
      choice.Offer(
          TransformedPoint(ObjectSnapOnFrame(arc.o, f, arc.r[0] * std::cos(mid), arc.r[0] * std::sin(mid), 0), m));
      break;
    }
    case kKindPtext: {
      Point3d c[4];
      if (GetSearchTextFrame(in.data, m, c) != 0) return kStSnapMiddleTextFrame;
      // The edge middles are offered for every text shape; the shapes below only add further
      // candidates to them.
      for (int i = 0; i < 4; ++i) choice.Offer(ObjectSnapMid(c[i], c[(i + 1) % 4]));
      // The shape is a small number kept in the top three bits of the flags.
      const unsigned shape = static_cast<const PText*>(in.data)->dec.flags >> 29;
      const Point3d u = ObjectSnapUnit(c[0], c[1]);
      if (shape == 3) {
        // The outer points of the semicircular ends.
        const double h = GetDistance3D(c[0], c[3]);
        // The side from corner 0 to corner 3 is the diameter of the round ends, so each outer
        // point lies half of it beyond the middle of a short side. A frame from (0,0) to (10,4)
        // gives (12,2) and (-2,2).
        choice.Offer(Add(ObjectSnapMid(c[1], c[2]), Scale(u, h / 2)));
        choice.Offer(Sub(ObjectSnapMid(c[3], c[0]), Scale(u, h / 2)));
      } else if (shape == 4) {
        // The circle through the corners.
        const Point3d centre = ObjectSnapMid(c[0], c[2]);
        // Half the diagonal is the radius. A frame of 6 by 8 from the origin has its centre at
        // (3,4) and radius 5, which gives (8,4), (3,9), (-2,4) and (3,-1).
        const double r = GetDistance3D(c[0], c[2]) / 2;
        const Point3d w = ObjectSnapUnit(c[0], c[3]);
        choice.Offer(Add(centre, Scale(u, r)));
        choice.Offer(Add(centre, Scale(w, r)));
        choice.Offer(Sub(centre, Scale(u, r)));
        choice.Offer(Sub(centre, Scale(w, r)));
      }
      break;
    }
    case kKindSpolyline: {
      const auto& poly = *static_cast<const SPolyline*>(in.data);
      if (poly.cnt < 1 || !poly.p) return kStSnapMiddleNoFigure;
      choice.Offer(TransformedPoint(ObjectSnapHalfLength(poly), m));
      break;
    }
    case kKindPellipse: {
      const auto& el = *static_cast<const PEllipse*>(in.data);
      const ObjectSnapFrame f = ObjectSnapFrameOf(el.x, el.y);
      const double a = el.r[0], b = el.r[1];
      choice.Offer(TransformedPoint(ObjectSnapOnFrame(el.o, f, a, 0, 0), m));
      choice.Offer(TransformedPoint(ObjectSnapOnFrame(el.o, f, -a, 0, 0), m));
      choice.Offer(TransformedPoint(ObjectSnapOnFrame(el.o, f, 0, -b, 0), m));
      choice.Offer(TransformedPoint(ObjectSnapOnFrame(el.o, f, 0, b, 0), m));
      break;
    }
    case kKindPelliparc: {
      const auto& arc = *static_cast<const PEllipArc*>(in.data);
      const double s = ObjectSnapRad(arc.s);
      double e = ObjectSnapRad(arc.e);
      if (s > e) e += k2Pi;
      Point3d points[kMaxBodyPoints];
      // Tessellates only the second half of the arc, so that its first point is the one at the
      // middle angle. One point is therefore enough here, whereas the end snap needs two.
      if (ObjectSnapEllipticArc(arc, s + (e - s) / 2, e, points) < 1) {
        *out = Point3d{pick.x, pick.y, 0};
        return kStSnapMiddleEllipticArc;
      }
      choice.Offer(TransformedPoint(points[0], m));
      break;
    }
    default:
      return kStSnapMiddleNoKind;
  }
  *out = choice.best;
  return 0;
}
