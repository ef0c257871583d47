// The line row of the primitive-pair matrix: whether a `pline` segment
// touches a primitive of any kind. The segment meets a primitive when it
// crosses or touches its curve, edge, surface or section outline. Flat
// primitives are first tried where the segment crosses their plane; a
// segment that does not cross it (parallel, or stopping short) can still
// meet them along their edges. Swept bodies are left to the kernel's segment
// tests. Points and transitions are decided by their own rows.
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "entitygeom/primitive_style.h"
#include "geometry/body_contact.h"
#include "geometry/coarse_path.h"
#include "geometry/crossing.h"
#include "geometry/plane2d.h"
#include "geometry/section_generators.h"
#include "geometry/section_mesh_edges.h"
#include "geometry/space3d.h"
#include "interference/pair_dispatch.h"
#include "interference/row_support.h"
#include "store/dictionary.h"
#include "store/primitives.h"

namespace {

// Apart codes of the row, one per case.
constexpr int kNullOperand = -123;
constexpr int kUnhandledKind = -21;

// The hit buffer of the kernel's edge tests. A polygon with more edges than
// this gets a buffer of its own size: the edge test writes one point per
// edge it meets.
constexpr int kHitPoints = 100;

Point3d P(const double v[3]) { return PointFromArray(v); }

struct Segment {
  Point3d a;
  Point3d b;
};

// The segment meets at least one edge of the closed polygon (the last vertex
// joined back to the first).
bool HitsPolygonEdge(const Segment& s, const Point3d* vertices, int count) {
  if (vertices == nullptr || count < 1) return false;
  Point3d local[kHitPoints];
  std::unique_ptr<Point3d[]> large;
  Point3d* hits = local;
  if (count > kHitPoints) {
    large.reset(new (std::nothrow) Point3d[count]);
    if (!large) return false;
    hits = large.get();
  }
  return SegmentPolygonEdgeHits(s.a, s.b, vertices, count, hits) > 0;
}

// Arc-segment test: the arc (centre, radius, angles in radians) lies in the
// plane of the frame whose x axis is x and whose y axis is y. The segment is
// met with the arc in that frame's plane; a hit counts when, carried back to
// world coordinates, it lies on the segment itself.
bool SegmentMeetsArc(const Segment& s, const Point3d& centre, double radius, double start, double end, const Point3d& x,
                     const Point3d& y) {
  Matrix4d to, from;
  AxisFrameMatrices(x, y, &to, &from);
  Point3d c, a, b;
  TransformPoint(centre, to, &c);
  TransformPoint(s.a, to, &a);
  TransformPoint(s.b, to, &b);
  Point3d hits[2];
  const int found = ArcSegmentIntersection(c, radius, start, end, a, b, &hits[0], &hits[1]);
  for (int i = 0; i < found && i < 2; ++i) {
    hits[i].z = c.z;
    Point3d world;
    TransformPoint(hits[i], from, &world);
    if (PointOnSegment3D(s.a, s.b, world) == 0) return true;
  }
  return false;
}

// The segment meets the circle line (centre, radius) in the plane spanned
// by in_plane with the given normal. The kernel normalises the two vectors
// in place, so it gets copies.
bool SegmentMeetsCircleLine(const Segment& s, const Point3d& centre, double radius, Point3d in_plane, Point3d normal) {
  Point3d hits[2];
  return SegmentVsCircle3D(s.a, s.b, centre, radius, &in_plane, &normal, hits) >= 1;
}

// A flat polygon pierced by the segment (crossing taken, with the vertices,
// into the plane frame of x and y) or, when the segment does not cross its
// plane, touched along an edge. A wire polygon is met on its edges only.
bool SegmentMeetsFlatPolygon(const Segment& s, const Point3d& origin, const Point3d& x, const Point3d& y,
                             const Point3d& normal, const Point3d* vertices, int count, bool wire) {
  Point3d crossing;
  if (SegmentPlaneIntersect(origin, normal, s.a, s.b, &crossing) == 0) {
    Matrix4d to, from;
    AxisFrameMatrices(x, y, &to, &from);
    Point3d local[kRegularPolygonMaxPoints];
    if (count > kRegularPolygonMaxPoints) return false;
    for (int i = 0; i < count; ++i) TransformPoint(vertices[i], to, &local[i]);
    Point3d q;
    TransformPoint(crossing, to, &q);
    const int inside = PolygonPointInside(local, count, q);
    return wire ? inside == 1 : (inside == 0 || inside == 1);
  }
  return HitsPolygonEdge(s, vertices, count);
}

int LineVsScircle(const Segment& s, const SCircle& c) {
  constexpr int kApart = -5;
  const Point3d o = P(c.o), z = P(c.z);
  const double r = c.r[0];
  Point3d crossing;
  if (SegmentPlaneIntersect(o, z, s.a, s.b, &crossing) == 0) {
    const double d = GetDistance3D(crossing, o);
    const bool meet = IsWirePrimitive(kKindScircle, &c) ? std::fabs(d - r) <= kLengthTolerance : d <= r;
    return meet ? kPairMeet : kApart;
  }
  return SegmentMeetsCircleLine(s, o, r, P(c.x), z) ? kPairMeet : kApart;
}

int LineVsSrectangle(const Segment& s, const SRectangle& rect) {
  constexpr int kApart = -7;
  const Point3d o = P(rect.o), x = P(rect.x), z = P(rect.z);
  const Point3d y = InPlaneY(x, z);
  Point3d corners[4];
  RectCornersInAxisFrame(o, x, y, rect.r[0], rect.r[1], corners);
  const bool wire = IsWirePrimitive(kKindSrectangle, &rect);
  return SegmentMeetsFlatPolygon(s, o, x, y, z, corners, 4, wire) ? kPairMeet : kApart;
}

int LineVsSfan(const Segment& s, const SFan& fan) {
  constexpr int kApart = -8;
  const Point3d o = P(fan.o), x = P(fan.x), z = P(fan.z);
  const double r = fan.r[0];
  const double start = DegToRad(fan.s), end = DegToRad(fan.e);
  // The outline runs from the centre along the arc and back to the centre.
  Point3d outline[1 + kArcFixedStepMaxPoints];
  outline[0] = o;
  const int arc = ArcPointsFixedStep(o, start, end, r, x, z, outline + 1);
  if (arc < 1) return kApart;
  if (HitsPolygonEdge(s, outline, arc + 1)) return kPairMeet;
  if (IsWirePrimitive(kKindSfan, &fan)) return kApart;

  // A filled fan also takes the segment where it crosses the fan's plane
  // inside the sector. The direction of the crossing is measured in the
  // fan's own frame (x direction, normal x x direction), in which its angles
  // are given.
  Point3d d;
  VectorBetween(s.a, s.b, &d);
  Point3d crossing;
  if (LinePlaneIntersect(o, z, s.a, d, &crossing) != 0) return kApart;
  if (!(GetDistance3D(crossing, o) <= r)) return kApart;
  Matrix4d to, from;
  AxisFrameMatrices(x, InPlaneY(x, z), &to, &from);
  Point3d fq, fc;
  TransformPoint(crossing, to, &fq);
  TransformPoint(o, to, &fc);
  if (PointWithinArcAngles(start, end, fq, fc) != 0) return kApart;
  return PointOnSegment3D(s.a, s.b, crossing) == 0 ? kPairMeet : kApart;
}

int LineVsSpolygon(const Segment& s, const SPolygon& polygon) {
  constexpr int kApart = -9;
  const Point3d o = P(polygon.o), x = P(polygon.x), z = P(polygon.z);
  const Point3d y = InPlaneY(x, z);
  Point3d vertices[kRegularPolygonMaxPoints];
  if (SpolygonPoints(polygon, polygon.n, vertices) != 0) return kApart;
  const bool wire = IsWirePrimitive(kKindSpolygon, &polygon);
  return SegmentMeetsFlatPolygon(s, o, x, y, z, vertices, polygon.n, wire) ? kPairMeet : kApart;
}

int LineVsSline2(const Segment& s, const SLine2& band) {
  constexpr int kApart = -10;
  const SLine2Section& e0 = band.s[0];
  const SLine2Section& e1 = band.s[1];
  if (IsWirePrimitive(kKindSline2, &band)) {
    Point3d outline[kBandOutlineMaxPoints];
    const int count =
        BandOutline(P(e0.o), P(e0.x), P(e0.z), e0.w, P(e1.o), P(e1.x), P(e1.z), e1.w, band.r, band.l, outline);
    return HitsPolygonEdge(s, outline, count) ? kPairMeet : kApart;
  }
  return SegmentVsSline2Section(s.a, s.b, P(e0.o), P(e0.z), P(e0.x), e0.w, P(e1.o), P(e1.z), P(e1.x), e1.w, band.r,
                                band.l) > 0
             ? kPairMeet
             : kApart;
}

int LineVsScircle2(const Segment& s, const SCircle2& body) {
  const SCircle& e0 = body.s[0];
  const SCircle& e1 = body.s[1];
  return SegmentVsScircle2Section(P(e0.o), P(e0.z), e0.r[0], P(e1.o), P(e1.z), e1.r[0], body.r, body.l, s.a, s.b) > 0
             ? kPairMeet
             : -11;
}

// `sarc2` (fan_flag 0) and `sfan2` (fan_flag 1): the section angles are
// those of the first end.
template <typename Section>
int LineVsArcSection(const Segment& s, const Section& e0, const Section& e1, double bend, int joint, int fan_flag,
                     int apart) {
  return SegmentVsSfan2Section(P(e0.o), P(e0.z), P(e0.x), e0.r[0], P(e1.o), P(e1.z), P(e1.x), e1.r[0], DegToRad(e0.s),
                               DegToRad(e0.e), fan_flag, bend, joint, s.a, s.b) > 0
             ? kPairMeet
             : apart;
}

int LineVsSrectangle2(const Segment& s, const SRectangle2& box) {
  const SRectangle& e0 = box.s[0];
  const SRectangle& e1 = box.s[1];
  return SegmentVsSrectangle2Section(s.a, s.b, P(e0.o), P(e0.z), P(e0.x), e0.r[0], e0.r[1], P(e1.o), P(e1.z), P(e1.x),
                                     e1.r[0], e1.r[1], box.r, box.l) > 0
             ? kPairMeet
             : -13;
}

int LineVsSpolygon2(const Segment& s, const SPolygon2& body) {
  const SPolygon& e0 = body.s[0];
  const SPolygon& e1 = body.s[1];
  return SegmentVsSpolygon2Section(s.a, s.b, P(e0.o), P(e0.z), P(e0.x), e0.r, e0.n, P(e1.o), P(e1.z), P(e1.x), e1.r,
                                   e1.n, body.r, body.l) > 0
             ? kPairMeet
             : -15;
}

int LineVsSball(const Segment& s, const SBall& ball) {
  constexpr int kApart = -19;
  const Point3d o = P(ball.o);
  Point3d hits[2];
  if (SegmentVsSball(s.a, s.b, o, ball.r, hits) >= 1) return kPairMeet;
  // A segment both of whose ends lie on the surface is a chord of the ball,
  // even where the crossing test finds no point.
  const bool a_on = std::fabs(GetDistance3D(s.a, o) - ball.r) <= kLengthTolerance;
  const bool b_on = std::fabs(GetDistance3D(s.b, o) - ball.r) <= kLengthTolerance;
  return a_on && b_on ? kPairMeet : kApart;
}

int LineVsSpolyline(const Segment& s, const SPolyline& polyline) {
  constexpr int kApart = -17;
  const int count = polyline.p != nullptr ? polyline.cnt : 0;
  if (polyline.flg == 1) {
    if (count < 1) return kApart;
    std::unique_ptr<Point3d[]> points(new (std::nothrow) Point3d[count]);
    if (!points) return kApart;
    for (int i = 0; i < count; ++i) {
      points[i] = {polyline.p[i].x, polyline.p[i].y, polyline.p[i].z};
    }
    return HitsPolygonEdge(s, points.get(), count) ? kPairMeet : kApart;
  }
  if (count < 2) return kApart;
  Point3d prev{polyline.p[0].x, polyline.p[0].y, polyline.p[0].z};
  for (int i = 1; i < count; ++i) {
    const Point3d next{polyline.p[i].x, polyline.p[i].y, polyline.p[i].z};
    Point3d hit;
    if (SegmentSegmentIntersect3D(prev, next, s.a, s.b, &hit) == 0) return kPairMeet;
    prev = next;
  }
  return kApart;
}

int LineVsSrectangle8(const Segment& s, const SRectangle8& box) {
  const SRectangle& e0 = box.base.s[0];
  const SRectangle& e1 = box.base.s[1];
  Point3d directions[8];
  for (int end = 0; end < 2; ++end) {
    for (int corner = 0; corner < 4; ++corner) directions[4 * end + corner] = P(box.v[end][corner]);
  }
  return SegmentVsSrectangle8Box(s.a, s.b, P(e0.o), P(e0.z), P(e0.x), e0.r[0], e0.r[1], P(e1.o), P(e1.z), P(e1.x),
                                 e1.r[0], e1.r[1], box.base.r, box.base.l, directions) > 0
             ? kPairMeet
             : -18;
}

int LineVsBrep(const Segment& s, const Brep& brep) {
  std::vector<Point3d> triangles;
  if (!PartTriangles(brep, &triangles)) return kPairWireOrNoFaces;
  for (size_t i = 0; i + 3 <= triangles.size(); i += 3) {
    Point3d hits[3];
    if (SegmentPolygonEdgeHits(s.a, s.b, &triangles[i], 3, hits) > 0) return kPairMeet;
  }
  return -20;
}

}  // namespace

int InterferePline(const void* a, int32_t kindB, const void* b, Point3d* contact,
                   const TessellationSettings& tessellation) {
  if (a == nullptr || b == nullptr) return kNullOperand;
  const PLine& line = *static_cast<const PLine*>(a);
  const Segment s{P(line.s), P(line.e)};

  switch (kindB) {
    case kKindPpoint:
      return InterferePpoint(b, kKindPline, a, contact, tessellation) == kPairMeet ? kPairMeet : -1;
    case kKindPline: {
      const PLine& other = *static_cast<const PLine*>(b);
      Point3d hit;
      return SegmentSegmentIntersect3D(P(other.s), P(other.e), s.a, s.b, &hit) == 0 ? kPairMeet : -2;
    }
    case kKindPcircle: {
      const PCircle& c = *static_cast<const PCircle*>(b);
      Point3d normal;
      UnitCrossProduct(P(c.x), P(c.y), &normal);
      return SegmentMeetsCircleLine(s, P(c.o), c.r[0], P(c.x), normal) ? kPairMeet : -3;
    }
    case kKindParc: {
      const PArc& arc = *static_cast<const PArc*>(b);
      return SegmentMeetsArc(s, P(arc.o), arc.r[0], DegToRad(arc.s), DegToRad(arc.e), P(arc.x), P(arc.y)) ? kPairMeet
                                                                                                          : -4;
    }
    case kKindScircle:
      return LineVsScircle(s, *static_cast<const SCircle*>(b));
    case kKindSarc: {
      // Only the arc curve counts: the wire flag of an `sarc` is not read.
      const SArc& arc = *static_cast<const SArc*>(b);
      const Point3d x = P(arc.x);
      return SegmentMeetsArc(s, P(arc.o), arc.r[0], DegToRad(arc.s), DegToRad(arc.e), x, InPlaneY(x, P(arc.z)))
                 ? kPairMeet
                 : -6;
    }
    case kKindSrectangle:
      return LineVsSrectangle(s, *static_cast<const SRectangle*>(b));
    case kKindSfan:
      return LineVsSfan(s, *static_cast<const SFan*>(b));
    case kKindSpolygon:
      return LineVsSpolygon(s, *static_cast<const SPolygon*>(b));
    case kKindSline2:
      return LineVsSline2(s, *static_cast<const SLine2*>(b));
    case kKindScircle2:
      return LineVsScircle2(s, *static_cast<const SCircle2*>(b));
    case kKindSarc2: {
      const SArc2& body = *static_cast<const SArc2*>(b);
      return LineVsArcSection(s, body.s[0], body.s[1], body.r, body.l, 0, -12);
    }
    case kKindSrectangle2:
      return LineVsSrectangle2(s, *static_cast<const SRectangle2*>(b));
    case kKindSfan2: {
      const SFan2& body = *static_cast<const SFan2*>(b);
      return LineVsArcSection(s, body.s[0], body.s[1], body.r, body.l, 1, -14);
    }
    case kKindSpolygon2:
      return LineVsSpolygon2(s, *static_cast<const SPolygon2*>(b));
    case kKindSball:
      return LineVsSball(s, *static_cast<const SBall*>(b));
    case kKindSrectcircle:
      return InterfereSrectcircle(b, kKindPline, a, contact, tessellation);
    case kKindSpolyline:
      return LineVsSpolyline(s, *static_cast<const SPolyline*>(b));
    case kKindSrectangle8:
      return LineVsSrectangle8(s, *static_cast<const SRectangle8*>(b));
    case kKindBrep:
      return LineVsBrep(s, *static_cast<const Brep*>(b));
    default:
      return kUnhandledKind;
  }
}
