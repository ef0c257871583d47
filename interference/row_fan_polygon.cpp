// Rows of the swept fan-section solid `sfan2` and of the swept regular-polygon
// solid `spolygon2`.
//
// Both rows reduce what they decide themselves to segments against the
// solid's section (the kernel's segment tests), to the edges of the fan
// solid's section mesh against the other solid, or, for a facet against the
// polygon solid, to the side faces of the polygon solid tested facet by
// facet. Everything else goes to the other kind's row with the operands
// swapped.
#include <new>
#include <vector>

#include "entitygeom/primitive_style.h"
#include "geometry/body_contact.h"
#include "geometry/plane2d.h"
#include "geometry/section_frame.h"
#include "geometry/section_generators.h"
#include "geometry/section_mesh_edges.h"
#include "interference/pair_dispatch.h"
#include "interference/row_support.h"
#include "interference/straight_tests.h"
#include "store/dictionary.h"
#include "store/primitives.h"

namespace {

// A flat polygon that is not met, or whose vertices cannot be computed.
constexpr int kPolygonApart = -10;

// Most vertices of a flat polygon and of a side ring of the polygon solid:
// more sides than this are not formed.
constexpr int kMaxRingVertices = 360;

// The fan solid as the kernel's section and mesh tests take it: per end the
// centre, the path direction, the direction of angle 0 and the radius; the
// section's angles (radians) are those of the first end.
struct FanSolid {
  Point3d o[2];
  Point3d z[2];
  Point3d x[2];
  double r[2];
  double start;
  double end;
  double bend;
  int joint;
};

FanSolid FanSolidFromRecord(const SFan2& rec) {
  FanSolid f{};
  for (int e = 0; e < 2; ++e) {
    f.o[e] = PointFromArray(rec.s[e].o);
    f.z[e] = PointFromArray(rec.s[e].z);
    f.x[e] = PointFromArray(rec.s[e].x);
    f.r[e] = rec.s[e].r[0];
  }
  f.start = DegToRad(rec.s[0].s);
  f.end = DegToRad(rec.s[0].e);
  f.bend = rec.r;
  f.joint = rec.l;
  return f;
}

bool SegmentMeetsFanSolid(const FanSolid& f, const Point3d& a, const Point3d& b) {
  return SegmentVsSfan2Section(f.o[0], f.z[0], f.x[0], f.r[0], f.o[1], f.z[1], f.x[1], f.r[1], f.start, f.end, 1,
                               f.bend, f.joint, a, b) > 0;
}

// The edges of the fan solid's section mesh against another swept solid:
// 1 or more when an edge meets it.
int FanMeshVsSline2(const FanSolid& f, const SLine2& band) {
  return SectionMeshVsSline2(f.o[0], f.z[0], f.x[0], f.r[0], f.o[1], f.z[1], nullptr, f.r[1], f.start, f.end, 1, f.bend,
                             f.joint, PointFromArray(band.s[0].o), PointFromArray(band.s[0].z),
                             PointFromArray(band.s[0].x), band.s[0].w, PointFromArray(band.s[1].o),
                             PointFromArray(band.s[1].z), PointFromArray(band.s[1].x), band.s[1].w, band.r, band.l);
}

int FanMeshVsSrectangle2(const FanSolid& f, const SRectangle2& box) {
  return SectionMeshVsSrectangle2(f.o[0], f.z[0], f.x[0], f.r[0], f.o[1], f.z[1], nullptr, f.r[1], f.start, f.end, 1,
                                  f.bend, f.joint, PointFromArray(box.s[0].o), PointFromArray(box.s[0].z),
                                  PointFromArray(box.s[0].x), box.s[0].r[0], box.s[0].r[1], PointFromArray(box.s[1].o),
                                  PointFromArray(box.s[1].z), PointFromArray(box.s[1].x), box.s[1].r[0], box.s[1].r[1],
                                  box.r, box.l);
}

int FanMeshVsSfan2(const FanSolid& f, const FanSolid& g) {
  return SectionMeshVsSfan2(f.o[0], f.z[0], f.x[0], f.r[0], f.o[1], f.z[1], nullptr, f.r[1], f.start, f.end, 1, f.bend,
                            f.joint, g.o[0], g.z[0], g.x[0], g.r[0], g.o[1], g.z[1], g.x[1], g.r[1], g.start, g.end, 1,
                            g.bend, g.joint);
}

int FanMeshVsSpolygon2(const FanSolid& f, const PolygonSolidGroup& g) {
  return SectionMeshVsSpolygon2(f.o[0], f.z[0], f.x[0], f.r[0], f.o[1], f.z[1], nullptr, f.r[1], f.start, f.end, 1,
                                f.bend, f.joint, g.o[0], g.z[0], g.x[0], g.r[0], g.n[0], g.o[1], g.z[1], g.x[1], g.r[1],
                                g.n[1], g.bend, g.joint);
}

bool SegmentMeetsPolygonSolid(const PolygonSolidGroup& g, const Point3d& a, const Point3d& b) {
  return SegmentVsSpolygon2Section(a, b, g.o[0], g.z[0], g.x[0], g.r[0], g.n[0], g.o[1], g.z[1], g.x[1], g.r[1], g.n[1],
                                   g.bend, g.joint) > 0;
}

// The points of a facet set: a `spolyline`'s vertices or one triangle of a
// part's faces. A `spolyline` without its point block has no points.
struct FacetPoints {
  const SPolylinePoint* poly = nullptr;
  const Point3d* points = nullptr;
  int count = 0;

  Point3d At(int i) const {
    if (points != nullptr) return points[i];
    return Point3d{poly[i].x, poly[i].y, poly[i].z};
  }
};

FacetPoints PolylinePoints(const SPolyline& rec) {
  FacetPoints f;
  if (rec.p != nullptr && rec.cnt > 0) {
    f.poly = rec.p;
    f.count = rec.cnt;
  }
  return f;
}

// The segments from point i to point i + 1, then, when closed and there
// are points, the one from the first point to the last; true at the first
// segment the test accepts.
template <class SegmentTest>
bool AnyFacetSegment(const FacetPoints& f, bool closed, const SegmentTest& meets) {
  for (int i = 0; i + 1 < f.count; ++i) {
    if (meets(f.At(i), f.At(i + 1))) return true;
  }
  return closed && f.count > 0 && meets(f.At(0), f.At(f.count - 1));
}

// The flat regular polygon against a solid given by its segment test: the
// edges, then (filled polygon only) the spokes from each vertex to the
// centre. kPairMeet at the first hit, else kPolygonApart.
template <class SegmentTest>
int PolygonAgainstSolid(const SPolygon& poly, bool wire, const SegmentTest& meets) {
  Point3d v[kMaxRingVertices];
  if (SpolygonPoints(poly, poly.n, v, kMaxRingVertices) != 0) return kPolygonApart;
  return RingOrSpokesMeet(v, poly.n, PointFromArray(poly.o), !wire, meets) ? kPairMeet : kPolygonApart;
}

// The side faces of the polygon solid against one facet of 3 or 4 points.
// The rings of both ends carry the first end's vertex count (at most
// kMaxRingVertices); each side joins vertices i - 1 and i of the rings,
// starting from the end the solid's paths start from. The result of the
// last facet test: kPairMeet at the first meeting, else apart.
int PolygonSolidAgainstFacet(const PolygonSolidGroup& g, int count, const Point3d* facet, Point3d* contact,
                             const TessellationSettings& tessellation) {
  int k = g.n[0];
  if (k > kMaxRingVertices) k = kMaxRingVertices;
  // Fewer than three vertices form no ring (and no side face).
  if (k < 3) return kPairApart;
  Point3d ring[2][kMaxRingVertices + 1];
  for (int e = 0; e < 2; ++e) {
    if (RegularPolygonInFrame(g.o[e], g.x[e], g.z[e], g.r[e], k, ring[e]) != 0) return kPairApart;
    ring[e][k] = ring[e][0];
  }
  const int f = FirstEndIndex(g.o, g.z);
  const int s = 1 - f;
  int result = kPairApart;
  for (int i = 1; i <= k; ++i) {
    const EdgePathGroup p1{ring[f][i - 1], g.z[f], g.o[f], ring[s][i - 1], g.z[s], g.o[s], g.bend, g.joint};
    const EdgePathGroup p2{ring[f][i], g.z[f], g.o[f], ring[s][i], g.z[s], g.o[s], g.bend, g.joint};
    result = IntersectSolidFacetSet(p1, p2, count, facet, contact, tessellation);
    if (result == kPairMeet) break;
  }
  return result;
}

}  // namespace

int InterfereSfan2(const void* a, int32_t kindB, const void* b, Point3d* contact,
                   const TessellationSettings& tessellation) {
  if (a == nullptr || b == nullptr) return kPairNullOperand;
  const SFan2& rec = *static_cast<const SFan2*>(a);
  const FanSolid fan = FanSolidFromRecord(rec);
  const auto meets = [&fan](const Point3d& p, const Point3d& q) { return SegmentMeetsFanSolid(fan, p, q); };

  switch (kindB) {
    case kKindPpoint:
      return InterferePpoint(b, kKindSfan2, a, contact, tessellation);
    case kKindPline:
      return InterferePline(b, kKindSfan2, a, contact, tessellation);
    case kKindPcircle:
      return InterferePcircle(b, kKindSfan2, a, contact, tessellation);
    case kKindParc:
      return InterfereParc(b, kKindSfan2, a, contact, tessellation);
    case kKindScircle:
      return InterfereScircle(b, kKindSfan2, a, contact, tessellation);
    case kKindSarc:
      return InterfereSarc(b, kKindSfan2, a, contact, tessellation);
    case kKindSrectangle:
      return InterfereSrectangle(b, kKindSfan2, a, contact, tessellation);
    case kKindSfan:
      return InterfereSfan(b, kKindSfan2, a, contact, tessellation);
    case kKindScircle2:
      return InterfereScircle2(b, kKindSfan2, a, contact, tessellation);
    case kKindSarc2:
      return InterfereSarc2(b, kKindSfan2, a, contact, tessellation);
    case kKindSrectcircle:
      return InterfereSrectcircle(b, kKindSfan2, a, contact, tessellation);
    case kKindSrectangle8:
      return InterfereSrectangle8(b, kKindSfan2, a, contact, tessellation);

    case kKindSpolygon: {
      const SPolygon& poly = *static_cast<const SPolygon*>(b);
      return PolygonAgainstSolid(poly, IsWirePrimitive(kKindSpolygon, b), meets);
    }
    case kKindSline2:
      return FanMeshVsSline2(fan, *static_cast<const SLine2*>(b)) >= 1 ? kPairMeet : kPairApart;
    case kKindSrectangle2:
      return FanMeshVsSrectangle2(fan, *static_cast<const SRectangle2*>(b)) >= 1 ? kPairMeet : kPairApart;
    case kKindSfan2: {
      const FanSolid other = FanSolidFromRecord(*static_cast<const SFan2*>(b));
      return FanMeshVsSfan2(fan, other) >= 1 ? kPairMeet : kPairApart;
    }
    case kKindSpolygon2: {
      const PolygonSolidGroup g = PolygonSolidGroupFromRecord(*static_cast<const SPolygon2*>(b));
      return FanMeshVsSpolygon2(fan, g) >= 1 ? kPairMeet : kPairApart;
    }
    case kKindSpolyline: {
      // The facet set's wire flag does not matter here: its segments are
      // tested either way.
      const SPolyline& line = *static_cast<const SPolyline*>(b);
      return AnyFacetSegment(PolylinePoints(line), line.flg == 1, meets) ? kPairMeet : kPairApart;
    }
    case kKindBrep: {
      std::vector<Point3d> triangles;
      if (!PartTriangles(*static_cast<const Brep*>(b), &triangles)) return kPairWireOrNoFaces;
      for (size_t t = 0; t + 3 <= triangles.size(); t += 3) {
        FacetPoints face;
        face.points = &triangles[t];
        face.count = 3;
        if (AnyFacetSegment(face, true, meets)) return kPairMeet;
      }
      return kPairApart;
    }
    default:
      return kPairKindNotHandled;
  }
}

int InterfereSpolygon2(const void* a, int32_t kindB, const void* b, Point3d* contact,
                       const TessellationSettings& tessellation) {
  if (a == nullptr || b == nullptr) return kPairNullOperand;
  const PolygonSolidGroup poly = PolygonSolidGroupFromRecord(*static_cast<const SPolygon2*>(a));
  const auto meets = [&poly](const Point3d& p, const Point3d& q) { return SegmentMeetsPolygonSolid(poly, p, q); };

  switch (kindB) {
    case kKindPpoint:
      return InterferePpoint(b, kKindSpolygon2, a, contact, tessellation);
    case kKindPline:
      return InterferePline(b, kKindSpolygon2, a, contact, tessellation);
    case kKindPcircle:
      return InterferePcircle(b, kKindSpolygon2, a, contact, tessellation);
    case kKindParc:
      return InterfereParc(b, kKindSpolygon2, a, contact, tessellation);
    case kKindScircle:
      return InterfereScircle(b, kKindSpolygon2, a, contact, tessellation);
    case kKindSarc:
      return InterfereSarc(b, kKindSpolygon2, a, contact, tessellation);
    case kKindSrectangle:
      return InterfereSrectangle(b, kKindSpolygon2, a, contact, tessellation);
    case kKindSfan:
      return InterfereSfan(b, kKindSpolygon2, a, contact, tessellation);
    case kKindSline2:
      return InterfereSline2(b, kKindSpolygon2, a, contact, tessellation);
    case kKindScircle2:
      return InterfereScircle2(b, kKindSpolygon2, a, contact, tessellation);
    case kKindSarc2:
      return InterfereSarc2(b, kKindSpolygon2, a, contact, tessellation);
    case kKindSrectangle2:
      return InterfereSrectangle2(b, kKindSpolygon2, a, contact, tessellation);
    case kKindSfan2:
      return InterfereSfan2(b, kKindSpolygon2, a, contact, tessellation);
    case kKindSrectcircle:
      return InterfereSrectcircle(b, kKindSpolygon2, a, contact, tessellation);
    case kKindSrectangle8:
      return InterfereSrectangle8(b, kKindSpolygon2, a, contact, tessellation);

    case kKindSpolygon: {
      const SPolygon& flat = *static_cast<const SPolygon*>(b);
      return PolygonAgainstSolid(flat, IsWirePrimitive(kKindSpolygon, b), meets);
    }
    case kKindSpolygon2: {
      const PolygonSolidGroup other = PolygonSolidGroupFromRecord(*static_cast<const SPolygon2*>(b));
      return IntersectSpolygon2Spolygon2(poly, other, contact, tessellation);
    }
    case kKindSpolyline: {
      if (IsWirePrimitive(kKindSpolyline, b)) return kPairWireOrNoFaces;
      const SPolyline& line = *static_cast<const SPolyline*>(b);
      const FacetPoints pts = PolylinePoints(line);
      const bool closed = line.flg == 1;
      if (closed && (pts.count == 3 || pts.count == 4)) {
        Point3d facet[4];
        for (int i = 0; i < pts.count; ++i) facet[i] = pts.At(i);
        return PolygonSolidAgainstFacet(poly, pts.count, facet, contact, tessellation);
      }
      return AnyFacetSegment(pts, closed, meets) ? kPairMeet : kPairApart;
    }
    case kKindBrep: {
      if (IsWirePrimitive(kKindBrep, b)) return kPairWireOrNoFaces;
      std::vector<Point3d> triangles;
      if (!PartTriangles(*static_cast<const Brep*>(b), &triangles)) return kPairWireOrNoFaces;
      int result = kPairApart;
      for (size_t t = 0; t + 3 <= triangles.size(); t += 3) {
        result = PolygonSolidAgainstFacet(poly, 3, &triangles[t], contact, tessellation);
        if (result == kPairMeet) break;
      }
      return result;
    }
    default:
      return kPairKindNotHandled;
  }
}
