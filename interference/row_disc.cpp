// Rows of the flat circle `scircle` (a disc, or only its rim when wire) and
// of the flat arc `sarc`.
//
// The own curve becomes points at the kernel's fixed 8-degree step (a rim
// closes on its first point), and a pair is decided by crossings of
// outlines, by segments piercing a filled flat primitive, and by segments
// against the section of a swept solid or a ball. Everything else goes to
// the other kind's row with the operands swapped.
//
// Crossings are looked for one edge of the other chain at a time, so that
// the point buffer of a crossing never outgrows the own (bounded) outline,
// whatever the length of a `spolyline`.
#include <new>
#include <vector>

#include "entitygeom/primitive_style.h"
#include "geometry/body_contact.h"
#include "geometry/coarse_path.h"
#include "geometry/crossing.h"
#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "geometry/section_generators.h"
#include "geometry/section_mesh_edges.h"
#include "interference/pair_dispatch.h"
#include "interference/row_support.h"
#include "store/dictionary.h"
#include "store/primitives.h"

namespace {

// This row's own codes of a pair found apart.
constexpr int kArcsApart = -8;
constexpr int kBoxApart = -12;

// Most points of an outline: a flat polygon's vertices (more are not
// formed), and also room for an arc at the fixed step with the fan's centre.
constexpr int kMaxOutlinePoints = 360;
static_assert(kArcFixedStepMaxPoints + 1 <= kMaxOutlinePoints, "a fan outline fits");
static_assert(kBandOutlineMaxPoints <= kMaxOutlinePoints, "a band outline fits");

// A bounded chain of points: a rim, an arc polyline, the outline of a fan,
// a polygon or a band. A closed chain has an edge from its last point back
// to the first.
struct Outline {
  Point3d p[kMaxOutlinePoints];
  int count = 0;
  bool closed = false;
};

// The points of another primitive's chain: a `spolyline`'s vertices or one
// triangle of a part's faces (or a bounded outline).
struct ChainPoints {
  const SPolylinePoint* poly = nullptr;
  const Point3d* points = nullptr;
  int count = 0;
  bool closed = false;

  Point3d At(int i) const {
    if (points != nullptr) return points[i];
    return Point3d{poly[i].x, poly[i].y, poly[i].z};
  }
  // Edges as the kernel's crossing routines count them: one per point of a
  // closed chain (the last back to the first), one fewer for an open one.
  int Edges() const {
    if (count <= 0) return 0;
    return closed ? count : count - 1;
  }
  Point3d EdgeEnd(int i) const { return At(i + 1 < count ? i + 1 : 0); }
};

ChainPoints ChainOf(const Outline& o) {
  ChainPoints c;
  c.points = o.p;
  c.count = o.count;
  c.closed = o.closed;
  return c;
}

// A `spolyline` as a chain; closed when its closed flag is 1. Without its
// point block it has no points.
ChainPoints ChainOf(const SPolyline& rec) {
  ChainPoints c;
  if (rec.p != nullptr && rec.cnt > 0) {
    c.poly = rec.p;
    c.count = rec.cnt;
  }
  c.closed = rec.flg == 1;
  return c;
}

ChainPoints TriangleChain(const Point3d* corners) {
  ChainPoints c;
  c.points = corners;
  c.count = 3;
  c.closed = true;
  return c;
}

// The circle of centre o, radius r, angle 0 along x in the plane of normal
// z, from start to end (radians), at the fixed step. No points when it
// cannot be built.
void ArcOutline(const Point3d& o, const Point3d& x, const Point3d& z, double r, double start, double end, bool closed,
                Outline* out) {
  const int n = ArcPointsFixedStep(o, start, end, r, x, z, out->p, kArcFixedStepMaxPoints);
  out->count = n > 0 ? n : 0;
  out->closed = closed;
}

void RimOf(const SCircle& disc, Outline* out) {
  ArcOutline(PointFromArray(disc.o), PointFromArray(disc.x), PointFromArray(disc.z), disc.r[0], 0.0, k2Pi, true, out);
}

void ArcPolylineOf(const SArc& arc, Outline* out) {
  ArcOutline(PointFromArray(arc.o), PointFromArray(arc.x), PointFromArray(arc.z), arc.r[0], DegToRad(arc.s),
             DegToRad(arc.e), false, out);
}

// The fan's arc followed by its centre, closed.
void FanOutlineOf(const SFan& fan, Outline* out) {
  ArcOutline(PointFromArray(fan.o), PointFromArray(fan.x), PointFromArray(fan.z), fan.r[0], DegToRad(fan.s),
             DegToRad(fan.e), true, out);
  if (out->count > 0) out->p[out->count++] = PointFromArray(fan.o);
}

// The vertices of a regular polygon, closed; none when they cannot be
// computed (fewer than 3 or more than kMaxOutlinePoints).
void PolygonOutlineOf(const SPolygon& poly, Outline* out) {
  out->closed = true;
  out->count = SpolygonPoints(poly, poly.n, out->p, kMaxOutlinePoints) == 0 ? poly.n : 0;
}

// The corner points of a wire band, closed.
void BandOutlineOf(const SLine2& band, Outline* out) {
  const int n = BandOutline(PointFromArray(band.s[0].o), PointFromArray(band.s[0].x), PointFromArray(band.s[0].z),
                            band.s[0].w, PointFromArray(band.s[1].o), PointFromArray(band.s[1].x),
                            PointFromArray(band.s[1].z), band.s[1].w, band.r, band.l, out->p);
  out->count = n > 0 ? n : 0;
  out->closed = true;
}

// Whether some edge of the outline crosses some edge of the chain (the
// kernel's PolygonPolygonCross, PolygonPolylineCross and
// PolylinePolylineCross, one edge of the chain at a time).
bool Cross(const Outline& own, const ChainPoints& other) {
  Point3d found[kMaxOutlinePoints];
  for (int j = 0; j < other.Edges(); ++j) {
    const Point3d edge[2] = {other.At(j), other.EdgeEnd(j)};
    const int n = own.closed ? PolygonPolylineCross(own.p, own.count, edge, 2, found)
                             : PolylinePolylineCross(own.p, own.count, edge, 2, found);
    if (n > 0) return true;
  }
  return false;
}

bool Cross(const Outline& own, const Outline& other) { return Cross(own, ChainOf(other)); }

// Whether some edge of the chain passes the test.
template <class SegmentTest>
bool AnyEdge(const ChainPoints& c, const SegmentTest& meets) {
  for (int i = 0; i < c.Edges(); ++i) {
    if (meets(c.At(i), c.EdgeEnd(i))) return true;
  }
  return false;
}

template <class SegmentTest>
bool AnyEdge(const Outline& o, const SegmentTest& meets) {
  return AnyEdge(ChainOf(o), meets);
}

// Whether some segment from a point of the outline to the centre passes the
// test.
template <class SegmentTest>
bool AnySpoke(const Outline& o, const Point3d& centre, const SegmentTest& meets) {
  for (int i = 0; i < o.count; ++i) {
    if (meets(o.p[i], centre)) return true;
  }
  return false;
}

// A flat primitive that segments may pierce: the crossing with its plane
// must lie within the radius (0.001 inclusive) and, when an outline is
// given, not outside it.
struct FlatFace {
  Point3d centre;
  Point3d normal;
  double radius;
  const Outline* outline;  // null for a disc

  bool PiercedBy(const Point3d& p, const Point3d& q) const {
    Point3d x;
    if (SegmentPlaneIntersect(centre, normal, p, q, &x) != 0) return false;
    if (CompareWithTolerance(GetDistance3D(x, centre), radius) > 0) return false;
    return outline == nullptr || PolygonPointInside(outline->p, outline->count, x) != -1;
  }
};

FlatFace DiscFace(const SCircle& disc) { return {PointFromArray(disc.o), PointFromArray(disc.z), disc.r[0], nullptr}; }

FlatFace FanFace(const SFan& fan, const Outline& outline) {
  return {PointFromArray(fan.o), PointFromArray(fan.z), fan.r[0], &outline};
}

FlatFace PolygonFace(const SPolygon& poly, const Outline& outline) {
  return {PointFromArray(poly.o), PointFromArray(poly.z), poly.r, &outline};
}

// The segment test of a swept solid or ball (kinds 145-151, 157): true when
// the segment meets the body. Arc sections are tested in arc mode, fan
// sections in fan mode, both with the angles of their first end.
struct SolidSegmentTest {
  int32_t kind;
  const void* body;

  bool operator()(const Point3d& a, const Point3d& b) const {
    switch (kind) {
      case kKindSline2: {
        const SLine2& s = *static_cast<const SLine2*>(body);
        return SegmentVsSline2Section(a, b, PointFromArray(s.s[0].o), PointFromArray(s.s[0].z),
                                      PointFromArray(s.s[0].x), s.s[0].w, PointFromArray(s.s[1].o),
                                      PointFromArray(s.s[1].z), PointFromArray(s.s[1].x), s.s[1].w, s.r, s.l) > 0;
      }
      case kKindScircle2: {
        const SCircle2& s = *static_cast<const SCircle2*>(body);
        return SegmentVsScircle2Section(PointFromArray(s.s[0].o), PointFromArray(s.s[0].z), s.s[0].r[0],
                                        PointFromArray(s.s[1].o), PointFromArray(s.s[1].z), s.s[1].r[0], s.r, s.l, a,
                                        b) > 0;
      }
      case kKindSarc2: {
        const SArc2& s = *static_cast<const SArc2*>(body);
        return SegmentVsSfan2Section(PointFromArray(s.s[0].o), PointFromArray(s.s[0].z), PointFromArray(s.s[0].x),
                                     s.s[0].r[0], PointFromArray(s.s[1].o), PointFromArray(s.s[1].z),
                                     PointFromArray(s.s[1].x), s.s[1].r[0], DegToRad(s.s[0].s), DegToRad(s.s[0].e), 0,
                                     s.r, s.l, a, b) > 0;
      }
      case kKindSrectangle2: {
        const SRectangle2& s = *static_cast<const SRectangle2*>(body);
        return SegmentVsSrectangle2Section(a, b, PointFromArray(s.s[0].o), PointFromArray(s.s[0].z),
                                           PointFromArray(s.s[0].x), s.s[0].r[0], s.s[0].r[1], PointFromArray(s.s[1].o),
                                           PointFromArray(s.s[1].z), PointFromArray(s.s[1].x), s.s[1].r[0], s.s[1].r[1],
                                           s.r, s.l) > 0;
      }
      case kKindSfan2: {
        const SFan2& s = *static_cast<const SFan2*>(body);
        return SegmentVsSfan2Section(PointFromArray(s.s[0].o), PointFromArray(s.s[0].z), PointFromArray(s.s[0].x),
                                     s.s[0].r[0], PointFromArray(s.s[1].o), PointFromArray(s.s[1].z),
                                     PointFromArray(s.s[1].x), s.s[1].r[0], DegToRad(s.s[0].s), DegToRad(s.s[0].e), 1,
                                     s.r, s.l, a, b) > 0;
      }
      case kKindSpolygon2: {
        const SPolygon2& s = *static_cast<const SPolygon2*>(body);
        return SegmentVsSpolygon2Section(a, b, PointFromArray(s.s[0].o), PointFromArray(s.s[0].z),
                                         PointFromArray(s.s[0].x), s.s[0].r, s.s[0].n, PointFromArray(s.s[1].o),
                                         PointFromArray(s.s[1].z), PointFromArray(s.s[1].x), s.s[1].r, s.s[1].n, s.r,
                                         s.l) > 0;
      }
      case kKindSball: {
        const SBall& s = *static_cast<const SBall*>(body);
        Point3d hits[2];
        return SegmentVsSball(a, b, PointFromArray(s.o), s.r, hits) > 0;
      }
      case kKindSrectangle8: {
        const SRectangle8& s = *static_cast<const SRectangle8*>(body);
        const SRectangle2& box = s.base;
        Point3d directions[8];
        for (int e = 0; e < 2; ++e) {
          for (int k = 0; k < 4; ++k) directions[4 * e + k] = PointFromArray(s.v[e][k]);
        }
        return SegmentVsSrectangle8Box(
                   a, b, PointFromArray(box.s[0].o), PointFromArray(box.s[0].z), PointFromArray(box.s[0].x),
                   box.s[0].r[0], box.s[0].r[1], PointFromArray(box.s[1].o), PointFromArray(box.s[1].z),
                   PointFromArray(box.s[1].x), box.s[1].r[0], box.s[1].r[1], box.r, box.l, directions) > 0;
      }
      default:
        return false;
    }
  }
};

// True when an edge of the arc's polyline pierces a filled flat face.
bool ArcPiercesFace(const Outline& arc, const FlatFace& face) {
  const auto pierces = [&face](const Point3d& p, const Point3d& q) { return face.PiercedBy(p, q); };
  return AnyEdge(arc, pierces);
}

// The disc (rim R, filled or not) against a flat outline O whose own face
// is `face` when it is filled (null when wire): R crosses O; or, for a
// filled O, an edge of R pierces it; or, for a filled disc, an edge of O
// pierces the disc.
bool DiscAgainstFlat(const Outline& rim, const FlatFace* disc, const ChainPoints& outline, const FlatFace* face) {
  if (Cross(rim, outline)) return true;
  const auto pierces_face = [face](const Point3d& p, const Point3d& q) { return face->PiercedBy(p, q); };
  if (face != nullptr && AnyEdge(rim, pierces_face)) return true;
  const auto pierces_disc = [disc](const Point3d& p, const Point3d& q) { return disc->PiercedBy(p, q); };
  return disc != nullptr && AnyEdge(outline, pierces_disc);
}

}  // namespace

int InterfereScircle(const void* a, int32_t kindB, const void* b, Point3d* contact,
                     const TessellationSettings& tessellation) {
  if (a == nullptr || b == nullptr) return kPairNullOperand;
  const SCircle& rec = *static_cast<const SCircle*>(a);
  Outline rim;
  RimOf(rec, &rim);
  const FlatFace own = DiscFace(rec);
  // The disc's own face, or null when only its rim counts.
  const FlatFace* filled = IsWirePrimitive(kKindScircle, a) ? nullptr : &own;
  const Point3d centre = PointFromArray(rec.o);

  switch (kindB) {
    case kKindPpoint:
      return InterferePpoint(b, kKindScircle, a, contact, tessellation);
    case kKindPline:
      return InterferePline(b, kKindScircle, a, contact, tessellation);
    case kKindPcircle:
      return InterferePcircle(b, kKindScircle, a, contact, tessellation);
    case kKindParc:
      return InterfereParc(b, kKindScircle, a, contact, tessellation);
    case kKindSrectangle:
      return InterfereSrectangle(b, kKindScircle, a, contact, tessellation);
    case kKindSrectcircle:
      return InterfereSrectcircle(b, kKindScircle, a, contact, tessellation);

    case kKindScircle: {
      const SCircle& other = *static_cast<const SCircle*>(b);
      Outline rim2;
      RimOf(other, &rim2);
      if (rim.count == 0 || rim2.count == 0) return kPairApart;
      const FlatFace face = DiscFace(other);
      const bool other_filled = !IsWirePrimitive(kKindScircle, b);
      return DiscAgainstFlat(rim, filled, ChainOf(rim2), other_filled ? &face : nullptr) ? kPairMeet : kPairApart;
    }
    case kKindSarc: {
      Outline arc;
      ArcPolylineOf(*static_cast<const SArc*>(b), &arc);
      return DiscAgainstFlat(rim, filled, ChainOf(arc), nullptr) ? kPairMeet : kPairApart;
    }
    case kKindSfan: {
      const SFan& fan = *static_cast<const SFan*>(b);
      Outline outline;
      FanOutlineOf(fan, &outline);
      const FlatFace face = FanFace(fan, outline);
      const bool fan_filled = !IsWirePrimitive(kKindSfan, b);
      return DiscAgainstFlat(rim, filled, ChainOf(outline), fan_filled ? &face : nullptr) ? kPairMeet : kPairApart;
    }
    case kKindSpolygon: {
      const SPolygon& poly = *static_cast<const SPolygon*>(b);
      Outline outline;
      PolygonOutlineOf(poly, &outline);
      const FlatFace face = PolygonFace(poly, outline);
      const bool poly_filled = !IsWirePrimitive(kKindSpolygon, b);
      return DiscAgainstFlat(rim, filled, ChainOf(outline), poly_filled ? &face : nullptr) ? kPairMeet : kPairApart;
    }
    case kKindSline2:
      if (IsWirePrimitive(kKindSline2, b)) {
        Outline band;
        BandOutlineOf(*static_cast<const SLine2*>(b), &band);
        return DiscAgainstFlat(rim, filled, ChainOf(band), nullptr) ? kPairMeet : kPairApart;
      }
      [[fallthrough]];
    case kKindScircle2:
    case kKindSarc2:
    case kKindSrectangle2:
    case kKindSfan2:
    case kKindSpolygon2:
    case kKindSball: {
      const SolidSegmentTest meets{kindB, b};
      if (AnyEdge(rim, meets)) return kPairMeet;
      return filled != nullptr && AnySpoke(rim, centre, meets) ? kPairMeet : kPairApart;
    }
    case kKindSrectangle8:
      return AnyEdge(rim, SolidSegmentTest{kindB, b}) ? kPairMeet : kBoxApart;
    case kKindSpolyline:
      return DiscAgainstFlat(rim, filled, ChainOf(*static_cast<const SPolyline*>(b)), nullptr) ? kPairMeet : kPairApart;
    case kKindBrep: {
      std::vector<Point3d> triangles;
      if (!PartTriangles(*static_cast<const Brep*>(b), &triangles)) return kPairWireOrNoFaces;
      for (size_t t = 0; t + 3 <= triangles.size(); t += 3) {
        if (DiscAgainstFlat(rim, filled, TriangleChain(&triangles[t]), nullptr)) return kPairMeet;
      }
      return kPairApart;
    }
    default:
      return kPairKindNotHandled;
  }
}

int InterfereSarc(const void* a, int32_t kindB, const void* b, Point3d* contact,
                  const TessellationSettings& tessellation) {
  if (a == nullptr || b == nullptr) return kPairNullOperand;
  Outline arc;
  ArcPolylineOf(*static_cast<const SArc*>(a), &arc);

  switch (kindB) {
    case kKindPpoint:
      return InterferePpoint(b, kKindSarc, a, contact, tessellation);
    case kKindPline:
      return InterferePline(b, kKindSarc, a, contact, tessellation);
    case kKindPcircle:
      return InterferePcircle(b, kKindSarc, a, contact, tessellation);
    case kKindParc:
      return InterfereParc(b, kKindSarc, a, contact, tessellation);
    case kKindScircle:
      return InterfereScircle(b, kKindSarc, a, contact, tessellation);
    case kKindSrectangle:
      return InterfereSrectangle(b, kKindSarc, a, contact, tessellation);
    case kKindSrectcircle:
      return InterfereSrectcircle(b, kKindSarc, a, contact, tessellation);
    case kKindSrectangle8:
      return InterfereSrectangle8(b, kKindSarc, a, contact, tessellation);

    case kKindSarc: {
      Outline other;
      ArcPolylineOf(*static_cast<const SArc*>(b), &other);
      return Cross(arc, other) ? kPairMeet : kArcsApart;
    }
    case kKindSfan: {
      const SFan& fan = *static_cast<const SFan*>(b);
      Outline outline;
      FanOutlineOf(fan, &outline);
      if (IsWirePrimitive(kKindSfan, b)) return Cross(outline, arc) ? kPairMeet : kPairApart;
      return ArcPiercesFace(arc, FanFace(fan, outline)) ? kPairMeet : kPairApart;
    }
    case kKindSpolygon: {
      const SPolygon& poly = *static_cast<const SPolygon*>(b);
      Outline outline;
      PolygonOutlineOf(poly, &outline);
      if (IsWirePrimitive(kKindSpolygon, b)) return Cross(outline, arc) ? kPairMeet : kPairApart;
      return ArcPiercesFace(arc, PolygonFace(poly, outline)) ? kPairMeet : kPairApart;
    }
    case kKindSline2:
      if (IsWirePrimitive(kKindSline2, b)) {
        Outline band;
        BandOutlineOf(*static_cast<const SLine2*>(b), &band);
        return Cross(band, arc) ? kPairMeet : kPairApart;
      }
      [[fallthrough]];
    case kKindScircle2:
    case kKindSarc2:
    case kKindSrectangle2:
    case kKindSfan2:
    case kKindSpolygon2:
    case kKindSball:
      return AnyEdge(arc, SolidSegmentTest{kindB, b}) ? kPairMeet : kPairApart;
    case kKindSpolyline: {
      // A closed polyline is the polygon, the arc the polyline; an open one
      // and the arc are two polylines.
      const ChainPoints line = ChainOf(*static_cast<const SPolyline*>(b));
      return Cross(arc, line) ? kPairMeet : kPairApart;
    }
    case kKindBrep: {
      std::vector<Point3d> triangles;
      if (!PartTriangles(*static_cast<const Brep*>(b), &triangles)) return kPairWireOrNoFaces;
      for (size_t t = 0; t + 3 <= triangles.size(); t += 3) {
        if (Cross(arc, TriangleChain(&triangles[t]))) return kPairMeet;
      }
      return kPairApart;
    }
    default:
      return kPairKindNotHandled;
  }
}
