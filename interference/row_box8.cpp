// Row of the eight-corner box `srectangle8` (kind 157): a rectangular
// swept solid whose four corner lines each run along their own directions.
//
// Swept solids go to the exact pair intersections of the kernel; points,
// the disc, the flat rectangle and the fan go to their own rows. Flat arcs,
// polygons and polylines are cut into segments and tested against the box's
// faces (SegmentVsSrectangle8Box); facets are tested against the four side
// faces of the box, each the strip between two neighbouring corner lines
// (IntersectSolidFacetSet). The end faces take no part in the facet test.
//
// The box's wire flag is not looked at: the box always counts as a solid.
#include <cstdint>
#include <vector>

#include "entitygeom/primitive_style.h"
#include "geometry/body_contact.h"
#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "geometry/section_frame.h"
#include "geometry/section_mesh_edges.h"
#include "interference/arc_cylinder_tests.h"
#include "interference/pair_dispatch.h"
#include "interference/rect_circle_tests.h"
#include "interference/row_support.h"
#include "interference/straight_tests.h"
#include "store/dictionary.h"
#include "store/primitives.h"

namespace {

// This row's own codes of a pair found apart.
constexpr int kFlatApart = -8;  // a flat polygon, a fan solid
constexpr int kPolylineApart = -12;

// The box as the kernel takes it: its duct group, its corner directions,
// and the same directions as one list (the four of the first end, then the
// four of the second).
struct Box8 {
  RectSolidGroup g;
  CornerDirections v;
  Point3d directions[8];
};

Box8 BoxFromRecord(const SRectangle8& rec) {
  Box8 box;
  box.g = RectSolidGroupFromRecord(rec.base);
  box.v = CornerDirectionsFromRecord(rec);
  for (int e = 0; e < 2; ++e) {
    for (int k = 0; k < 4; ++k) box.directions[4 * e + k] = box.v.v[e][k];
  }
  return box;
}

bool SegmentHitsBox(const Box8& box, const Point3d& a, const Point3d& b) {
  const RectSolidGroup& g = box.g;
  return SegmentVsSrectangle8Box(a, b, g.o[0], g.z[0], g.x[0], g.w[0], g.h[0], g.o[1], g.z[1], g.x[1], g.w[1], g.h[1],
                                 g.r, g.l, box.directions) > 0;
}

// Consecutive segments of a chain (and the closing one when closed) against
// the box; stops at the first hit.
bool ChainHitsBox(const Box8& box, const Point3d* p, int n, bool closed) {
  for (int i = 0; i + 1 < n; ++i) {
    if (SegmentHitsBox(box, p[i], p[i + 1])) return true;
  }
  return closed && n > 0 && SegmentHitsBox(box, p[n - 1], p[0]);
}

// The four side faces against a facet of 3 or 4 points. Side i joins
// corner lines i and i + 1 (corner 3 back to corner 0); each corner line
// runs from its corner of the end taken first to the same corner of the
// other end, along that corner's directions, with its own joint data. The
// end taken first is the one the kernel's other solid tests take first
// (FirstEndIndex). The result is that of the last side tested.
int SideFacesAgainstFacet(const Box8& box, int count, const Point3d* facet, Point3d* contact,
                          const TessellationSettings& tessellation) {
  const RectSolidGroup& g = box.g;
  Point3d corners[2][4];
  for (int e = 0; e < 2; ++e) RectCornersInFrame(g.o[e], g.x[e], g.z[e], g.w[e], g.h[e], corners[e]);
  const int f = FirstEndIndex(g.o, g.z);
  const int s = 1 - f;
  int result = kPairApart;
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    const EdgePathGroup line_i{corners[f][i], box.v.v[f][i], g.o[f], corners[s][i],
                               box.v.v[s][i], g.o[s],        g.r[i], g.l[i]};
    const EdgePathGroup line_j{corners[f][j], box.v.v[f][j], g.o[f], corners[s][j],
                               box.v.v[s][j], g.o[s],        g.r[j], g.l[j]};
    result = IntersectSolidFacetSet(line_i, line_j, count, facet, contact, tessellation);
    if (result == kPairMeet) return kPairMeet;
  }
  return result;
}

int SarcCase(const Box8& box, const SArc& arc) {
  // The sector: centre, the arc's points, centre again.
  Point3d sector[kArcFixedStepMaxPoints + 2];
  const Point3d o = PointFromArray(arc.o);
  sector[0] = o;
  int n = ArcPointsFixedStep(o, DegToRad(arc.s), DegToRad(arc.e), arc.r[0], PointFromArray(arc.x),
                             PointFromArray(arc.z), sector + 1);
  if (n < 1) return kPairApart;
  sector[n + 1] = o;
  return ChainHitsBox(box, sector, n + 2, false) ? kPairMeet : kPairApart;
}

int SpolygonCase(const Box8& box, const SPolygon& p) {
  const Point3d o = PointFromArray(p.o);
  Point3d outline[kRegularPolygonMaxPoints];
  if (SpolygonPoints(p, p.n, outline) != 0) return kFlatApart;
  if (ChainHitsBox(box, outline, p.n, true)) return kPairMeet;
  if (!IsWirePrimitive(kKindSpolygon, &p)) {
    for (int i = 0; i < p.n; ++i) {
      if (SegmentHitsBox(box, outline[i], o)) return kPairMeet;
    }
  }
  return kFlatApart;
}

int SfanSolidCase(const Box8& box, const SFan2& f) {
  const RectSolidGroup& g = box.g;
  const Point3d ref2 = PointFromArray(f.s[1].x);
  const int hits =
      SectionMeshVsSrectangle8(PointFromArray(f.s[0].o), PointFromArray(f.s[0].z), PointFromArray(f.s[0].x),
                               f.s[0].r[0], PointFromArray(f.s[1].o), PointFromArray(f.s[1].z), &ref2, f.s[1].r[0],
                               DegToRad(f.s[0].s), DegToRad(f.s[0].e), 1, f.r, f.l, g.o[0], g.z[0], g.x[0], g.w[0],
                               g.h[0], g.o[1], g.z[1], g.x[1], g.w[1], g.h[1], g.r, g.l, box.directions);
  return hits >= 1 ? kPairMeet : kFlatApart;
}

int SpolylineCase(const Box8& box, const SPolyline& pl, Point3d* contact, const TessellationSettings& tessellation) {
  const int n = pl.p != nullptr && pl.cnt > 0 ? pl.cnt : 0;
  std::vector<Point3d> points(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) points[i] = Point3d{pl.p[i].x, pl.p[i].y, pl.p[i].z};
  if (pl.flg == 1 && (n == 3 || n == 4)) return SideFacesAgainstFacet(box, n, points.data(), contact, tessellation);
  return ChainHitsBox(box, points.data(), n, pl.flg == 1) ? kPairMeet : kPolylineApart;
}

int BrepCase(const Box8& box, const Brep& part, Point3d* contact, const TessellationSettings& tessellation) {
  std::vector<Point3d> faces;
  if (!PartTriangles(part, &faces)) return kPairWireOrNoFaces;
  for (size_t f = 0; f + 3 <= faces.size(); f += 3) {
    if (SideFacesAgainstFacet(box, 3, &faces[f], contact, tessellation) == kPairMeet) return kPairMeet;
  }
  return kPairApart;
}

}  // namespace

int InterfereSrectangle8(const void* a, int32_t kindB, const void* b, Point3d* contact,
                         const TessellationSettings& tessellation) {
  if (a == nullptr || b == nullptr) return kPairNullOperand;
  const Box8 box = BoxFromRecord(*static_cast<const SRectangle8*>(a));
  switch (kindB) {
    case kKindPpoint:
    case kKindPline:
    case kKindPcircle:
    case kKindParc:
    case kKindScircle:
    case kKindSrectangle:
    case kKindSfan:
      // Decided by the row of the other kind.
      return FindPrimitivePairRow(kindB)(b, kKindSrectangle8, a, contact, tessellation);
    case kKindSarc:
      return SarcCase(box, *static_cast<const SArc*>(b));
    case kKindSpolygon:
      return SpolygonCase(box, *static_cast<const SPolygon*>(b));
    case kKindSline2:
      return IntersectSrectangle8Sline2(Sline2GroupFromRecord(*static_cast<const SLine2*>(b)), box.g, box.v, contact,
                                        tessellation);
    case kKindScircle2:
      return IntersectSrectangle8Scircle2(box.g, box.v, CircleSolidGroupFromRecord(*static_cast<const SCircle2*>(b)),
                                          contact, nullptr, tessellation);
    case kKindSarc2:
      return IntersectSrectangle8Sarc2(box.g, box.v, ArcSolidGroupFromRecord(*static_cast<const SArc2*>(b), true),
                                       contact, tessellation);
    case kKindSrectangle2:
      return IntersectSrectangle8Srectangle2(
          box.g, box.v, RectSolidGroupFromRecord(*static_cast<const SRectangle2*>(b)), contact, nullptr, tessellation);
    case kKindSfan2:
      return SfanSolidCase(box, *static_cast<const SFan2*>(b));
    case kKindSpolygon2:
      return IntersectSrectangle2Spolygon2(box.g, PolygonSolidGroupFromRecord(*static_cast<const SPolygon2*>(b)),
                                           contact, nullptr, tessellation);
    case kKindSrectcircle:
      return IntersectSrectangle2Srectcircle(SrectcircleGroupFromRecord(*static_cast<const SRectCircle*>(b)), box.g,
                                             contact, nullptr, tessellation);
    case kKindSpolyline:
      return SpolylineCase(box, *static_cast<const SPolyline*>(b), contact, tessellation);
    case kKindSrectangle8:
      return IntersectSrectangle2Srectangle2(box.g, RectSolidGroupFromRecord(static_cast<const SRectangle8*>(b)->base),
                                             contact, nullptr, tessellation);
    case kKindBrep:
      return BrepCase(box, *static_cast<const Brep*>(b), contact, tessellation);
    default:
      return kPairKindNotHandled;  // `sball` among them
  }
}
