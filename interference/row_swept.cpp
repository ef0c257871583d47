// Rows of the swept bodies `sline2` (a band), `scircle2` (cylinders, cones,
// bends), `sarc2` (arc section) and `srectangle2` (boxes, duct pieces) as
// first operand.
//
// Points, curves, flat sheets and most lower solid kinds go on to the row
// that decides them. The rows decide three groups themselves: pairs of
// solids through the kernel's pair intersections, the flat regular polygon
// through the kernel's segment-against-section test of the row's body (its
// edges, and its spokes when it is filled), and facets (`spolyline`, the
// triangles of a `brep`) through facet tests against the body's side
// surface. The cylinder row first asks the square-prism pre-test, which
// settles most far pairs without an exact test.
//
// The section tests and the facet tests of the curved bodies build into the
// kernel's static meshes (SectionMesh, KernelWorkMesh): not re-entrant.
#include <algorithm>
#include <new>
#include <vector>

#include "entitygeom/primitive_style.h"
#include "geometry/body_contact.h"
#include "geometry/meshes.h"
#include "geometry/plane2d.h"
#include "geometry/section_generators.h"
#include "geometry/section_mesh_edges.h"
#include "interference/arc_cylinder_tests.h"
#include "interference/cylinder_box.h"
#include "interference/cylinder_volume.h"
#include "interference/facet_kernel.h"
#include "interference/pair_dispatch.h"
#include "interference/row_support.h"
#include "interference/straight_tests.h"
#include "store/dictionary.h"
#include "store/primitives.h"

namespace {

// A flat regular polygon of more vertices than this is taken with this
// many: far below the length tolerance from the true polygon.
constexpr int kMaxFlatPolygonVertices = 360;

// ---- The row's own body ------------------------------------------------------

// The row's body unpacked once: its segment test and its facet test.
class SweptBody {
 public:
  SweptBody(int32_t kind, const void* body, const TessellationSettings& tessellation)
      : kind_(kind), tessellation_(tessellation) {
    switch (kind) {
      case kKindSline2:
        band_ = Sline2GroupFromRecord(*static_cast<const SLine2*>(body));
        break;
      case kKindScircle2:
        cylinder_ = CircleSolidGroupFromRecord(*static_cast<const SCircle2*>(body));
        break;
      case kKindSarc2:
        arc_ = ArcSolidGroupFromRecord(*static_cast<const SArc2*>(body), true);
        break;
      default:
        box_ = RectSolidGroupFromRecord(*static_cast<const SRectangle2*>(body));
        break;
    }
  }

  const Sline2Group& band() const { return band_; }
  const CircleSolidGroup& cylinder() const { return cylinder_; }
  const ArcSolidGroup& arc() const { return arc_; }
  const RectSolidGroup& box() const { return box_; }

  // True when the segment meets the body (the kernel's section test).
  bool SegmentHits(const Point3d& a, const Point3d& b) const {
    switch (kind_) {
      case kKindSline2: {
        const Sline2Group& g = band_;
        return SegmentVsSline2Section(a, b, g.o[0], g.z[0], g.x[0], g.w[0], g.o[1], g.z[1], g.x[1], g.w[1], g.r, g.l) >
               0;
      }
      case kKindScircle2: {
        const CircleSolidGroup& g = cylinder_;
        return SegmentVsScircle2Section(g.o[0], g.z[0], g.r[0], g.o[1], g.z[1], g.r[1], g.bend, g.joint, a, b) > 0;
      }
      case kKindSarc2: {
        const ArcSolidGroup& g = arc_;
        return SegmentVsSfan2Section(g.o[0], g.z[0], g.x[0], g.r[0], g.o[1], g.z[1], g.x[1], g.r[1], g.start, g.end, 0,
                                     g.bend, g.joint, a, b) > 0;
      }
      default: {
        const RectSolidGroup& g = box_;
        return SegmentVsSrectangle2Section(a, b, g.o[0], g.z[0], g.x[0], g.w[0], g.h[0], g.o[1], g.z[1], g.x[1], g.w[1],
                                           g.h[1], g.r, g.l) > 0;
      }
    }
  }

  // Prepares the facet tests: the curved bodies build their section mesh
  // into KernelWorkMesh (nothing else may build into it until the facets are
  // done). False when the body has fewer than two generator lines.
  bool StartFacets() {
    if (kind_ == kKindScircle2) {
      columns_ = MeshCircleSolid(cylinder_, tessellation_, KernelWorkMesh, rows_per_line_);
    } else if (kind_ == kKindSarc2) {
      columns_ = MeshArcSolid(arc_, tessellation_, KernelWorkMesh, rows_per_line_);
    } else {
      return true;
    }
    return columns_ >= 2;
  }

  // True when the facet (3 or 4 points) meets the body's side surface; the
  // contact point is written by the facet test that finds it.
  bool FacetMeets(int count, const Point3d* facet, Point3d* contact) const {
    switch (kind_) {
      case kKindSline2:
        return BandFacetMeets(count, facet, contact);
      case kKindScircle2:
      case kKindSarc2:
        return MeshFacetMeets(count, facet, contact);
      default:
        return BoxFacetMeets(count, facet, contact);
    }
  }

 private:
  // The band between its two side lines; each end is the band's width
  // centred on the end centre, and the end the view puts first is taken
  // first.
  bool BandFacetMeets(int count, const Point3d* facet, Point3d* contact) const {
    const Sline2Group& g = band_;
    const int f = FirstEndIndex(g.o, g.z);
    const int s = 1 - f;
    Point3d ends[2][2];
    for (int e = 0; e < 2; ++e) SectionLineEnds(g.o[e], g.x[e], g.z[e], g.w[e], &ends[e][0], &ends[e][1]);
    const EdgePathGroup side_a{ends[f][0], g.z[f], g.o[f], ends[s][0], g.z[s], g.o[s], g.r[0], g.l[0]};
    const EdgePathGroup side_b{ends[f][1], g.z[f], g.o[f], ends[s][1], g.z[s], g.o[s], g.r[1], g.l[1]};
    return IntersectSolidFacetSet(side_a, side_b, count, facet, contact, tessellation_) == kPairMeet;
  }

  // The four side faces between corners i and i + 1 of both end
  // rectangles, each bounded by the paths of its two corner lines; the end
  // faces are not tested.
  bool BoxFacetMeets(int count, const Point3d* facet, Point3d* contact) const {
    const RectSolidGroup& g = box_;
    const int f = FirstEndIndex(g.o, g.z);
    const int s = 1 - f;
    Point3d corners[2][5];
    for (int e = 0; e < 2; ++e) RectOutline(g.o[e], g.x[e], g.z[e], g.w[e], g.h[e], corners[e]);
    for (int i = 0; i < 4; ++i) {
      const int j = (i + 1) % 4;
      const EdgePathGroup path_i{corners[f][i], g.z[f], g.o[f], corners[s][i], g.z[s], g.o[s], g.r[i], g.l[i]};
      const EdgePathGroup path_j{corners[f][j], g.z[f], g.o[f], corners[s][j], g.z[s], g.o[s], g.r[j], g.l[j]};
      if (IntersectSolidFacetSet(path_i, path_j, count, facet, contact, tessellation_) == kPairMeet) return true;
    }
    return false;
  }

  // The quads of the section mesh in KernelWorkMesh, each box-rejected
  // against the facet, then against the facet's triangles (p0, p1, p2) and,
  // for four points, (p2, p3, p0).
  bool MeshFacetMeets(int count, const Point3d* facet, Point3d* contact) const {
    MeshQuadWalker walker;
    StartMeshQuadWalker(&walker, KernelWorkMesh, columns_, rows_per_line_, nullptr);
    const Point3d second[3] = {facet[2], facet[count == 4 ? 3 : 2], facet[0]};
    MeshQuad q;
    while (NextMeshQuad(&walker, &q)) {
      if (count == 4) {
        if (QuadBoxesApart(q.p, facet) != 0) continue;
        if (IntersectQuadTriangle(q.p, facet, contact) != 0) return true;
        if (IntersectQuadTriangle(q.p, second, contact) != 0) return true;
      } else {
        if (QuadTriangleBoxesApart(q.p, facet) != 0) continue;
        if (IntersectQuadTriangle(q.p, facet, contact) != 0) return true;
      }
    }
    return false;
  }

  int32_t kind_;
  TessellationSettings tessellation_;  // divides the curved bodies and paths
  Sline2Group band_{};
  CircleSolidGroup cylinder_{};
  ArcSolidGroup arc_{};
  RectSolidGroup box_{};
  int columns_ = 0;
  int rows_per_line_[kMeshStride]{};
};

// ---- Tests of the rows -----------------------------------------------------------

// A flat regular polygon: its edges (the last back to the first), then, when
// it is filled, the spokes from each vertex to its centre.
int PolygonAgainstBody(const SweptBody& body, const SPolygon& poly, int apart) {
  if (poly.n < 3) return apart;
  const int n = std::min<int>(poly.n, kMaxFlatPolygonVertices);
  Point3d v[kMaxFlatPolygonVertices];
  if (SpolygonPoints(poly, n, v, kMaxFlatPolygonVertices) != 0) return apart;
  const auto hits = [&body](const Point3d& p, const Point3d& q) { return body.SegmentHits(p, q); };
  return RingOrSpokesMeet(v, n, PointFromArray(poly.o), !IsWirePrimitive(kKindSpolygon, &poly), hits) ? kPairMeet
                                                                                                      : apart;
}

// The points of a `spolyline` in order; false when the record is damaged
// (a count beyond what a record may hold) or the copy cannot be had.
bool PolylinePoints(const SPolyline& pl, std::vector<Point3d>* out) {
  out->clear();
  if (pl.cnt <= 0 || pl.p == nullptr) return true;
  if (pl.cnt > kSPolylineMaxPoints) return false;
  try {
    out->reserve(static_cast<size_t>(pl.cnt));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t i = 0; i < pl.cnt; ++i) out->push_back(Point3d{pl.p[i].x, pl.p[i].y, pl.p[i].z});
  return true;
}

// A closed `spolyline` of 3 or 4 points is a facet; any other is tested
// segment by segment (closed: the last point back to the first as well).
int PolylineAgainstBody(SweptBody* body, const SPolyline& pl, Point3d* contact, int apart) {
  if (IsWirePrimitive(kKindSpolyline, &pl)) return kPairWireOrNoFaces;
  std::vector<Point3d> pts;
  if (!PolylinePoints(pl, &pts)) return apart;
  const int n = static_cast<int>(pts.size());
  const bool closed = pl.flg == 1;
  if (closed && (n == 3 || n == 4)) {
    if (!body->StartFacets()) return kPairApart;
    return body->FacetMeets(n, pts.data(), contact) ? kPairMeet : apart;
  }
  for (int i = 0; i + 1 < n; ++i) {
    if (body->SegmentHits(pts[i], pts[i + 1])) return kPairMeet;
  }
  if (closed && n > 1 && body->SegmentHits(pts[n - 1], pts[0])) return kPairMeet;
  return apart;
}

// The triangle faces of a placed part, in list order, until one meets.
int PartAgainstBody(SweptBody* body, const void* brep, Point3d* contact, int apart) {
  if (IsWirePrimitive(kKindBrep, brep)) return kPairWireOrNoFaces;
  std::vector<Point3d> tris;
  if (!PartTriangles(*static_cast<const Brep*>(brep), &tris)) return kPairWireOrNoFaces;
  if (!body->StartFacets()) return kPairApart;
  const size_t faces = tris.size() / 3;
  for (size_t f = 0; f < faces; ++f) {
    if (body->FacetMeets(3, &tris[3 * f], contact)) return kPairMeet;
  }
  return apart;
}

// The row of kind B decides, with the operands swapped.
int PassOn(int32_t kindB, const void* b, int32_t own_kind, const void* a, Point3d* contact,
           const TessellationSettings& tessellation) {
  return FindPrimitivePairRow(kindB)(b, own_kind, a, contact, tessellation);
}

// `sfan2` against a circular or arc-section body: the edges of the body's
// section mesh against the fan solid.
bool SectionMeshMeetsFan(const Point3d o[2], const Point3d x[2], const Point3d z[2], const double r[2], double start,
                         double end, double bend, int joint, const SFan2& fan) {
  Point3d fo[2], fx[2], fz[2];
  for (int e = 0; e < 2; ++e) {
    fo[e] = PointFromArray(fan.s[e].o);
    fx[e] = PointFromArray(fan.s[e].x);
    fz[e] = PointFromArray(fan.s[e].z);
  }
  return SectionMeshVsSfan2(o[0], z[0], x[0], r[0], o[1], z[1], nullptr, r[1], start, end, 0, bend, joint, fo[0], fz[0],
                            fx[0], fan.s[0].r[0], fo[1], fz[1], fx[1], fan.s[1].r[0], DegToRad(fan.s[0].s),
                            DegToRad(fan.s[0].e), 1, fan.r, fan.l) >= 1;
}

}  // namespace

// ---------------------------------------------------------------------------

int InterfereSline2(const void* a, int32_t kindB, const void* b, Point3d* contact,
                    const TessellationSettings& tessellation) {
  if (a == nullptr || b == nullptr) return kPairNullOperand;
  // A band drawn as its outline only is never tested as first operand.
  if (IsWirePrimitive(kKindSline2, a)) return kPairWireOrNoFaces;
  switch (kindB) {
    case kKindPpoint:
    case kKindPline:
    case kKindPcircle:
    case kKindParc:
    case kKindScircle:
    case kKindSarc:
    case kKindSrectangle:
    case kKindSfan:
    case kKindScircle2:
    case kKindSarc2:
    case kKindSrectangle2:
    case kKindSfan2:
    case kKindSrectcircle:
    case kKindSrectangle8:
      return PassOn(kindB, b, kKindSline2, a, contact, tessellation);
    case kKindSpolygon:
      return PolygonAgainstBody(SweptBody(kKindSline2, a, tessellation), *static_cast<const SPolygon*>(b), -10);
    case kKindSline2:
      if (IsWirePrimitive(kKindSline2, b)) return kPairWireOrNoFaces;
      return IntersectSline2Sline2(Sline2GroupFromRecord(*static_cast<const SLine2*>(a)),
                                   Sline2GroupFromRecord(*static_cast<const SLine2*>(b)), contact, tessellation);
    case kKindSpolygon2:
      return IntersectSline2Spolygon2(Sline2GroupFromRecord(*static_cast<const SLine2*>(a)),
                                      PolygonSolidGroupFromRecord(*static_cast<const SPolygon2*>(b)), contact,
                                      tessellation);
    case kKindSpolyline: {
      SweptBody body(kKindSline2, a, tessellation);
      return PolylineAgainstBody(&body, *static_cast<const SPolyline*>(b), contact, kPairApart);
    }
    case kKindBrep: {
      SweptBody body(kKindSline2, a, tessellation);
      return PartAgainstBody(&body, b, contact, kPairApart);
    }
    default:
      return kPairKindNotHandled;
  }
}

int InterfereScircle2(const void* a, int32_t kindB, const void* b, Point3d* contact,
                      const TessellationSettings& tessellation) {
  if (a == nullptr || b == nullptr) return kPairNullOperand;
  const SCircle2& own = *static_cast<const SCircle2*>(a);
  // The square prism around the cylinder settles the far pairs.
  const int pre = InterfereCylinderAsBox(&own, kindB, b, contact, tessellation);
  if (pre != kPairMeet) return pre;
  switch (kindB) {
    case kKindPpoint:
    case kKindPline:
    case kKindPcircle:
    case kKindParc:
    case kKindScircle:
    case kKindSarc:
    case kKindSrectangle:
    case kKindSfan:
      // The cylinder row's own codes for the points, curves and sheets it
      // passes on: -1 .. -8 in the order of the kinds above.
      return PassOn(kindB, b, kKindScircle2, a, contact, tessellation) == kPairMeet ? kPairMeet
                                                                                    : FlatKindApartCode(kindB);
    case kKindSrectcircle:
    case kKindSrectangle8:
      return PassOn(kindB, b, kKindScircle2, a, contact, tessellation);
    case kKindSpolygon:
      return PolygonAgainstBody(SweptBody(kKindScircle2, a, tessellation), *static_cast<const SPolygon*>(b), -9);
    case kKindSline2:
      if (IsWirePrimitive(kKindSline2, b)) return kPairWireOrNoFaces;
      return IntersectScircle2Sline2(Sline2GroupFromRecord(*static_cast<const SLine2*>(b)),
                                     CircleSolidGroupFromRecord(own), contact, nullptr, tessellation);
    case kKindScircle2:
      return IntersectScircle2Scircle2(CircleSolidGroupFromRecord(own),
                                       CircleSolidGroupFromRecord(*static_cast<const SCircle2*>(b)), contact, nullptr,
                                       tessellation);
    case kKindSarc2:
      return IntersectScircle2Sarc2(ArcSolidGroupFromRecord(*static_cast<const SArc2*>(b), true),
                                    CircleSolidGroupFromRecord(own), contact, nullptr, tessellation);
    case kKindSrectangle2:
      return IntersectScircle2Srectangle2(RectSolidGroupFromRecord(*static_cast<const SRectangle2*>(b)),
                                          CircleSolidGroupFromRecord(own), contact, nullptr, 0, tessellation);
    case kKindSfan2: {
      // The cylinder as an arc section from 0 to a full turn.
      const CircleSolidGroup g = CircleSolidGroupFromRecord(own);
      return SectionMeshMeetsFan(g.o, g.x, g.z, g.r, 0.0, k2Pi, g.bend, g.joint, *static_cast<const SFan2*>(b))
                 ? kPairMeet
                 : -14;
    }
    case kKindSpolygon2:
      return IntersectScircle2Spolygon2(PolygonSolidGroupFromRecord(*static_cast<const SPolygon2*>(b)),
                                        CircleSolidGroupFromRecord(own), contact, nullptr, tessellation);
    case kKindSpolyline: {
      SweptBody body(kKindScircle2, a, tessellation);
      return PolylineAgainstBody(&body, *static_cast<const SPolyline*>(b), contact, -16);
    }
    case kKindBrep: {
      SweptBody body(kKindScircle2, a, tessellation);
      return PartAgainstBody(&body, b, contact, -16);
    }
    default:
      return kPairKindNotHandled;
  }
}

int InterfereSarc2(const void* a, int32_t kindB, const void* b, Point3d* contact,
                   const TessellationSettings& tessellation) {
  if (a == nullptr || b == nullptr) return kPairNullOperand;
  const SArc2& own = *static_cast<const SArc2*>(a);
  switch (kindB) {
    case kKindPpoint:
    case kKindPline:
    case kKindPcircle:
    case kKindParc:
    case kKindScircle:
    case kKindSarc:
    case kKindSrectangle:
    case kKindSfan:
    case kKindScircle2:
    case kKindSrectcircle:
    case kKindSrectangle8:
      return PassOn(kindB, b, kKindSarc2, a, contact, tessellation);
    case kKindSpolygon:
      return PolygonAgainstBody(SweptBody(kKindSarc2, a, tessellation), *static_cast<const SPolygon*>(b), -10);
    case kKindSline2:
      if (IsWirePrimitive(kKindSline2, b)) return kPairWireOrNoFaces;
      return IntersectSarc2Sline2(Sline2GroupFromRecord(*static_cast<const SLine2*>(b)),
                                  ArcSolidGroupFromRecord(own, true), contact, tessellation);
    case kKindSarc2:
      return IntersectSarc2Sarc2(ArcSolidGroupFromRecord(own, true),
                                 ArcSolidGroupFromRecord(*static_cast<const SArc2*>(b), true), contact, tessellation);
    case kKindSrectangle2:
      return IntersectSarc2Srectangle2(RectSolidGroupFromRecord(*static_cast<const SRectangle2*>(b)),
                                       ArcSolidGroupFromRecord(own, true), contact, nullptr, tessellation);
    case kKindSfan2: {
      const ArcSolidGroup g = ArcSolidGroupFromRecord(own, true);
      return SectionMeshMeetsFan(g.o, g.x, g.z, g.r, g.start, g.end, g.bend, g.joint, *static_cast<const SFan2*>(b))
                 ? kPairMeet
                 : kPairApart;
    }
    case kKindSpolygon2:
      return IntersectSarc2Spolygon2(PolygonSolidGroupFromRecord(*static_cast<const SPolygon2*>(b)),
                                     ArcSolidGroupFromRecord(own, true), contact, tessellation);
    case kKindSpolyline: {
      SweptBody body(kKindSarc2, a, tessellation);
      return PolylineAgainstBody(&body, *static_cast<const SPolyline*>(b), contact, kPairApart);
    }
    case kKindBrep: {
      SweptBody body(kKindSarc2, a, tessellation);
      return PartAgainstBody(&body, b, contact, kPairApart);
    }
    default:
      return kPairKindNotHandled;
  }
}

int InterfereSrectangle2(const void* a, int32_t kindB, const void* b, Point3d* contact,
                         const TessellationSettings& tessellation) {
  if (a == nullptr || b == nullptr) return kPairNullOperand;
  const SRectangle2& own = *static_cast<const SRectangle2*>(a);
  switch (kindB) {
    case kKindPpoint:
    case kKindPline:
    case kKindPcircle:
    case kKindParc:
    case kKindScircle:
    case kKindSarc:
    case kKindSrectangle:
    case kKindSfan:
    case kKindScircle2:
    case kKindSarc2:
    case kKindSfan2:
    case kKindSrectcircle:
    case kKindSrectangle8:
      return PassOn(kindB, b, kKindSrectangle2, a, contact, tessellation);
    case kKindSpolygon:
      return PolygonAgainstBody(SweptBody(kKindSrectangle2, a, tessellation), *static_cast<const SPolygon*>(b), -10);
    case kKindSline2:
      if (IsWirePrimitive(kKindSline2, b)) return kPairWireOrNoFaces;
      return IntersectSrectangle2Sline2(Sline2GroupFromRecord(*static_cast<const SLine2*>(b)),
                                        RectSolidGroupFromRecord(own), contact, nullptr, tessellation);
    case kKindSrectangle2:
      return IntersectSrectangle2Srectangle2(RectSolidGroupFromRecord(own),
                                             RectSolidGroupFromRecord(*static_cast<const SRectangle2*>(b)), contact,
                                             nullptr, tessellation);
    case kKindSpolygon2:
      return IntersectSrectangle2Spolygon2(RectSolidGroupFromRecord(own),
                                           PolygonSolidGroupFromRecord(*static_cast<const SPolygon2*>(b)), contact,
                                           nullptr, tessellation);
    case kKindSpolyline: {
      SweptBody body(kKindSrectangle2, a, tessellation);
      return PolylineAgainstBody(&body, *static_cast<const SPolyline*>(b), contact, kPairApart);
    }
    case kKindBrep: {
      SweptBody body(kKindSrectangle2, a, tessellation);
      return PartAgainstBody(&body, b, contact, kPairApart);
    }
    default:
      return kPairKindNotHandled;
  }
}
