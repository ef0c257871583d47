// The point row of the primitive-pair matrix: whether a `ppoint` touches a
// primitive of any kind. Incidence tests within 0.001: a point meets a curve,
// an edge or a mantle when it lies on it; a filled flat primitive also takes
// the points inside it. Solid bodies count by their edges (boxes, polygon
// solids, bands) or their mantle (cylinders, cones, arc and fan solids) only.
#include <cmath>
#include <vector>

#include "entitygeom/primitive_style.h"
#include "geometry/body_contact.h"
#include "geometry/coarse_path.h"
#include "geometry/plane2d.h"
#include "geometry/space3d.h"
#include "interference/pair_dispatch.h"
#include "interference/row_support.h"
#include "store/dictionary.h"
#include "store/primitives.h"

namespace {

// This row's own code of a point found apart from another point, off a
// line, beyond a circle's rim or off a ball's sphere.
constexpr int kPointBeyond = 1;

// The vertex count a regular-polygon solid may hold per end; a stored count
// above it is refused rather than overrunning the arrays.
constexpr int kPolygonVertexCapacity = kRegularPolygonMaxPoints;

Point3d P(const double v[3]) { return PointFromArray(v); }

// |a - b| within the length tolerance, inclusive.
bool Within(double a, double b) { return std::fabs(a - b) <= kLengthTolerance; }

// True when the point lies on an edge of the closed outline (the last point
// joined back to the first).
bool OnClosedOutline(const Point3d* points, int count, const Point3d& q) {
  for (int i = 0; i < count; ++i) {
    if (PointOnSegment3D(points[i], points[(i + 1) % count], q) == 0) return true;
  }
  return false;
}

// The same for an open polyline: count - 1 segments.
bool OnPolyline(const Point3d* points, int count, const Point3d& q) {
  for (int i = 0; i + 1 < count; ++i) {
    if (PointOnSegment3D(points[i], points[i + 1], q) == 0) return true;
  }
  return false;
}

// The point's height over the plane through `origin` with the normal is
// within tolerance. A null normal spans no plane and lets nothing through.
bool InPlane(const Point3d& q, const Point3d& origin, const Point3d& normal) {
  Point3d n, d;
  if (NormalizeVector(normal, &n) != 0) return false;
  SubtractPoints(q, origin, &d);
  return std::fabs(DotProduct(d, n)) <= kLengthTolerance;
}

// Circle line (wire) or disc (filled) of radius r in the plane through the
// centre with the normal: kPairMeet, kPointBeyond beyond the rim, kPairApart
// inside a circle line or off the plane. Distances are full 3D distances from the centre.
int CircleOrDisc(const Point3d& q, const Point3d& centre, const Point3d& normal, double r, bool wire) {
  const double d = GetDistance3D(q, centre);
  if (d > r + kLengthTolerance) return kPointBeyond;
  if (wire && d < r - kLengthTolerance) return kPairApart;
  // A point off the plane lies neither on the rim nor on the disc, however
  // near the centre it is.
  return InPlane(q, centre, normal) ? kPairMeet : kPairApart;
}

// Angle test of an arc or fan about `centre`: q and the centre are carried
// into the frame of the x direction and the in-plane y axis; 0 when the
// direction to q lies within the angles (degrees), 1 when q sits on the
// centre, -1 outside.
int ArcAngleTest(const Point3d& q, const Point3d& centre, const Point3d& x, const Point3d& y, double start_deg,
                 double end_deg) {
  Matrix4d to, from;
  AxisFrameMatrices(x, y, &to, &from);
  Point3d fq, fc;
  TransformPoint(q, to, &fq);
  TransformPoint(centre, to, &fc);
  return PointWithinArcAngles(DegToRad(start_deg), DegToRad(end_deg), fq, fc);
}

// Arc or sector in the plane of (x, normal): the angle test, then the rim
// (wire) or the sector (filled).
int ArcOrSector(const Point3d& q, const Point3d& centre, const Point3d& x, const Point3d& normal, double r,
                double start_deg, double end_deg, bool wire) {
  Point3d y;
  UnitCrossProduct(normal, x, &y);
  const int angle = ArcAngleTest(q, centre, x, y, start_deg, end_deg);
  if (angle != 0) return angle;
  return CircleOrDisc(q, centre, normal, r, wire);
}

// The radii from the centre of a fan to both ends of its arc: part of a
// fan's outline and of its surface.
bool OnFanRadii(const SFan& fan, const Point3d& q) {
  Point3d x, y;
  if (NormalizeVector(P(fan.x), &x) != 0) return false;
  UnitCrossProduct(P(fan.z), x, &y);
  const Point3d o = P(fan.o);
  for (double deg : {fan.s, fan.e}) {
    const double a = DegToRad(deg);
    const double c = std::cos(a) * fan.r[0], s = std::sin(a) * fan.r[0];
    const Point3d end{o.x + c * x.x + s * y.x, o.y + c * x.y + s * y.y, o.z + c * x.z + s * y.z};
    if (PointOnSegment3D(o, end, q) == 0) return true;
  }
  return false;
}

// Filled polygon in its own plane: on an edge or inside, and not above or
// below the plane.
bool InFilledPolygon(const Point3d* points, int count, const Point3d& q, const Point3d& origin, const Point3d& normal) {
  if (PolygonPointInside(points, count, q) == -1) return false;
  return InPlane(q, origin, normal);
}

// Mantle of a round swept body: the point meets when its distance from the
// centre path equals the radius there, interpolated between the end radii
// along the line of the two end centres. End faces and the inside are apart.
int CentrePathMantle(const Point3d& q, const Point3d& c1, const Point3d& a1, double r1, const Point3d& c2,
                     const Point3d& a2, double r2, double joint_value, int joint_type) {
  Point3d path[kCoarsePathMaxPoints];
  const int n = CoarseConnectionPath(c1, a1, c2, a2, joint_value, joint_type, path);
  if (n < 2) return kPairApart;
  for (int i = 0; i + 1 < n; ++i) {
    Point3d foot;
    double d = 0.0;
    if (ProjectPointOnLine3D(path[i], path[i + 1], q, &foot, &d) != 0) continue;
    if (PointOnSegment3D(path[i], path[i + 1], foot) != 0) continue;
    double t = 0.0;
    Point3d on_axis;
    double unused = 0.0;
    if (ProjectPointOnLine3D(c1, c2, foot, &on_axis, &unused) == 0 && PointParamOnSegment(c1, c2, on_axis, &t) != 0) {
      // The foot of a bent path can fall beyond the chord of its ends; the
      // radius there is that of the nearer end.
      Point3d chord, rel;
      SubtractPoints(c2, c1, &chord);
      SubtractPoints(on_axis, c1, &rel);
      const double len2 = DotProduct(chord, chord);
      t = len2 > 0.0 ? DotProduct(rel, chord) / len2 : 0.0;
      t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    }
    const double r = r1 + (r2 - r1) * t;
    if (Within(d, r)) return kPairMeet;
  }
  return kPairApart;
}

// Corners of a rectangular end section, the height axis being
// unit(axis x width direction).
void RectSectionCorners(const SRectangle& s, Point3d corners[4]) {
  Point3d y;
  UnitCrossProduct(P(s.z), P(s.x), &y);
  RectCornersInAxisFrame(P(s.o), P(s.x), y, s.r[0], s.r[1], corners);
}

// Edges of a box, plain (`srectangle2`) or with its own corner directions
// (`srectangle8`, null for the plain box): the two end rectangles and the
// four side lines. A side line that cannot be built makes the pair apart,
// wherever the point lies. Side lines are open: a bent side's chord from
// its last point back to its first is no edge of the body.
int BoxEdges(const SRectangle2& box, const double (*corner_dirs)[4][3], const Point3d& q) {
  Point3d ends[2][4];
  RectSectionCorners(box.s[0], ends[0]);
  RectSectionCorners(box.s[1], ends[1]);
  bool hit = OnClosedOutline(ends[0], 4, q) || OnClosedOutline(ends[1], 4, q);
  for (int i = 0; i < 4; ++i) {
    const Point3d d0 = corner_dirs != nullptr ? P(corner_dirs[0][i]) : P(box.s[0].z);
    const Point3d d1 = corner_dirs != nullptr ? P(corner_dirs[1][i]) : P(box.s[1].z);
    Point3d side[kCoarsePathMaxPoints];
    const int n =
        ConnectionSideLine(ends[0][i], d0, P(box.s[0].o), ends[1][i], d1, P(box.s[1].o), box.r[i], box.l[i], side);
    if (n < 1) return kPairApart;
    if (!hit) hit = OnPolyline(side, n, q);
  }
  return hit ? kPairMeet : kPairApart;
}

// Edges of a regular-polygon solid: both end polygons (the first end's
// vertex count for both) and one open side line per vertex; a side line that
// cannot be built makes the pair apart.
int PolygonSolidEdges(const SPolygon2& body, const Point3d& q) {
  const int count = body.s[0].n;
  if (count < 3 || count > kPolygonVertexCapacity) return kPairApart;
  Point3d ends[2][kPolygonVertexCapacity];
  for (int k = 0; k < 2; ++k) {
    Point3d y;
    UnitCrossProduct(P(body.s[k].z), P(body.s[k].x), &y);
    if (RegularPolygonPoints(P(body.s[k].o), P(body.s[k].x), y, body.s[k].r, count, ends[k], kPolygonVertexCapacity) !=
        0) {
      return kPairApart;
    }
  }
  bool hit = OnClosedOutline(ends[0], count, q) || OnClosedOutline(ends[1], count, q);
  for (int i = 0; i < count; ++i) {
    Point3d side[kCoarsePathMaxPoints];
    const int n = ConnectionSideLine(ends[0][i], P(body.s[0].z), P(body.s[0].o), ends[1][i], P(body.s[1].z),
                                     P(body.s[1].o), body.r, body.l, side);
    if (n < 1) return kPairApart;
    if (!hit) hit = OnPolyline(side, n, q);
  }
  return hit ? kPairMeet : kPairApart;
}

// A closed `spolyline` (closed flag 1) counts its closing edge; any other is
// an open polyline.
int PointOnSpolyline(const SPolyline& line, const Point3d& q) {
  if (line.cnt <= 0 || line.p == nullptr) return kPairApart;
  const auto at = [&line](int i) { return Point3d{line.p[i].x, line.p[i].y, line.p[i].z}; };
  const int edges = line.flg == 1 ? line.cnt : line.cnt - 1;
  for (int i = 0; i < edges; ++i) {
    if (PointOnSegment3D(at(i), at((i + 1) % line.cnt), q) == 0) return kPairMeet;
  }
  return kPairApart;
}

int PointOnBrepEdges(const Brep& brep, const Point3d& q) {
  std::vector<Point3d> triangles;
  if (!PartTriangles(brep, &triangles)) return kPairWireOrNoFaces;
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    if (OnClosedOutline(&triangles[i], 3, q)) return kPairMeet;
  }
  return kPairApart;
}

}  // namespace

int InterferePpoint(const void* a, int32_t kindB, const void* b, Point3d* contact,
                    const TessellationSettings& tessellation) {
  if (a == nullptr || b == nullptr) return kPairNullOperand;
  const Point3d q = P(static_cast<const PPoint*>(a)->p);
  const bool wire = IsWirePrimitive(kindB, b);

  switch (kindB) {
    case kKindPpoint: {
      const Point3d o = P(static_cast<const PPoint*>(b)->p);
      return Within(q.x, o.x) && Within(q.y, o.y) && Within(q.z, o.z) ? kPairMeet : kPointBeyond;
    }
    case kKindPline: {
      const auto* line = static_cast<const PLine*>(b);
      return PointOnSegment3D(P(line->s), P(line->e), q) == 0 ? kPairMeet : kPointBeyond;
    }
    case kKindPcircle: {
      const auto* c = static_cast<const PCircle*>(b);
      Point3d normal;
      UnitCrossProduct(P(c->x), P(c->y), &normal);
      return CircleOrDisc(q, P(c->o), normal, c->r[0], true);
    }
    case kKindParc: {
      const auto* c = static_cast<const PArc*>(b);
      const int angle = ArcAngleTest(q, P(c->o), P(c->x), P(c->y), c->s, c->e);
      if (angle != 0) return angle;
      Point3d normal;
      UnitCrossProduct(P(c->x), P(c->y), &normal);
      return CircleOrDisc(q, P(c->o), normal, c->r[0], true);
    }
    case kKindScircle: {
      const auto* c = static_cast<const SCircle*>(b);
      return CircleOrDisc(q, P(c->o), P(c->z), c->r[0], wire);
    }
    case kKindSarc: {
      const auto* c = static_cast<const SArc*>(b);
      return ArcOrSector(q, P(c->o), P(c->x), P(c->z), c->r[0], c->s, c->e, wire);
    }
    case kKindSfan: {
      const auto* f = static_cast<const SFan*>(b);
      if (OnFanRadii(*f, q)) return kPairMeet;
      return ArcOrSector(q, P(f->o), P(f->x), P(f->z), f->r[0], f->s, f->e, wire);
    }
    case kKindSrectangle: {
      const auto* r = static_cast<const SRectangle*>(b);
      Point3d corners[4];
      RectSectionCorners(*r, corners);
      const bool hit = wire ? OnClosedOutline(corners, 4, q) : InFilledPolygon(corners, 4, q, P(r->o), P(r->z));
      return hit ? kPairMeet : kPairApart;
    }
    case kKindSpolygon: {
      const auto* g = static_cast<const SPolygon*>(b);
      Point3d vertices[kPolygonVertexCapacity];
      if (SpolygonPoints(*g, g->n, vertices, kPolygonVertexCapacity) != 0) {
        return kPairApart;
      }
      const bool hit = wire ? OnClosedOutline(vertices, g->n, q) : InFilledPolygon(vertices, g->n, q, P(g->o), P(g->z));
      return hit ? kPairMeet : kPairApart;
    }
    case kKindSline2: {
      const auto* band = static_cast<const SLine2*>(b);
      Point3d outline[kBandOutlineMaxPoints];
      const int n = BandOutline(P(band->s[0].o), P(band->s[0].x), P(band->s[0].z), band->s[0].w, P(band->s[1].o),
                                P(band->s[1].x), P(band->s[1].z), band->s[1].w, band->r, band->l, outline);
      return n > 0 && OnClosedOutline(outline, n, q) ? kPairMeet : kPairApart;
    }
    case kKindScircle2: {
      const auto* body = static_cast<const SCircle2*>(b);
      return CentrePathMantle(q, P(body->s[0].o), P(body->s[0].z), body->s[0].r[0], P(body->s[1].o), P(body->s[1].z),
                              body->s[1].r[0], body->r, body->l);
    }
    case kKindSarc2: {
      // The section angles are not read: the whole round mantle counts.
      const auto* body = static_cast<const SArc2*>(b);
      return CentrePathMantle(q, P(body->s[0].o), P(body->s[0].z), body->s[0].r[0], P(body->s[1].o), P(body->s[1].z),
                              body->s[1].r[0], body->r, body->l);
    }
    case kKindSfan2: {
      // Tested like the arc solid: the round mantle of the fan's radius.
      const auto* body = static_cast<const SFan2*>(b);
      return CentrePathMantle(q, P(body->s[0].o), P(body->s[0].z), body->s[0].r[0], P(body->s[1].o), P(body->s[1].z),
                              body->s[1].r[0], body->r, body->l);
    }
    case kKindSrectangle2:
      return BoxEdges(*static_cast<const SRectangle2*>(b), nullptr, q);
    case kKindSrectangle8: {
      const auto* box = static_cast<const SRectangle8*>(b);
      return BoxEdges(box->base, box->v, q);
    }
    case kKindSpolygon2:
      return PolygonSolidEdges(*static_cast<const SPolygon2*>(b), q);
    case kKindSball: {
      const auto* ball = static_cast<const SBall*>(b);
      Point3d hits[2];
      if (SegmentVsSball(q, P(ball->o), P(ball->o), ball->r, hits) < 1) return kPairApart;
      return Within(GetDistance3D(q, P(ball->o)), ball->r) ? kPairMeet : kPointBeyond;
    }
    case kKindSrectcircle:
      return InterfereSrectcircle(b, kKindPpoint, a, contact, tessellation);
    case kKindSpolyline:
      return PointOnSpolyline(*static_cast<const SPolyline*>(b), q);
    case kKindBrep:
      return PointOnBrepEdges(*static_cast<const Brep*>(b), q);
    default:
      return kPairKindNotHandled;
  }
}
