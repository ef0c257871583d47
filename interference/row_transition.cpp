// Row of the rectangle-to-circle transition `srectcircle` (kind 153).
//
// Against other solids and facets the exact surface tests of
// interference/rect_circle_tests.h decide. Points, curves and flat sheets
// are tested against a straight cone that encloses the transition: from the
// circular end (its radius) to the rectangular end (radius = the larger of
// width and height), taken as a straight `scircle2`. The cone is a coarse
// stand-in, larger than the transition; its surface, not its volume, is
// what a segment must reach.
#include <cstdint>
#include <vector>

#include "entitygeom/primitive_style.h"
#include "geometry/body_contact.h"
#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "geometry/section_generators.h"
#include "geometry/section_mesh_edges.h"
#include "geometry/space3d.h"
#include "interference/arc_cylinder_tests.h"
#include "interference/pair_dispatch.h"
#include "interference/rect_circle_tests.h"
#include "interference/row_support.h"
#include "interference/straight_tests.h"
#include "store/dictionary.h"
#include "store/primitives.h"

namespace {

// Most points of a rim, an arc polyline or a fan outline here: a full turn
// at the fixed 8-degree step gives 47; the generators never write more than
// kArcFixedStepMaxPoints, and a fan outline adds its centre.
constexpr int kOutlinePoints = kArcFixedStepMaxPoints + 1;

// The enclosing cone: a straight circular body from the circular end to the
// rectangular end.
struct Cone {
  Point3d o1, z1, x1;  // circular end: centre, axis direction, angle 0
  double r1;
  Point3d o2, z2, x2;  // rectangular end
  double r2;
};

Cone EnclosingCone(const SRectCircle& t) {
  Cone k;
  k.o1 = PointFromArray(t.c.o);
  k.z1 = PointFromArray(t.c.z);
  k.x1 = PointFromArray(t.c.x);
  k.r1 = t.c.r[0];
  k.o2 = PointFromArray(t.r.o);
  k.z2 = PointFromArray(t.r.z);
  k.x2 = PointFromArray(t.r.x);
  k.r2 = t.r.r[0] > t.r.r[1] ? t.r.r[0] : t.r.r[1];
  return k;
}

bool ConeHit(const Cone& k, const Point3d& a, const Point3d& b) {
  return SegmentVsScircle2Section(k.o1, k.z1, k.r1, k.o2, k.z2, k.r2, 0.0, kJointStraight, a, b) > 0;
}

// Edges of a chain of points (with the closing edge when closed) against
// the cone; stops at the first hit.
bool ConeHitsChain(const Cone& k, const Point3d* p, int n, bool closed) {
  for (int i = 0; i + 1 < n; ++i) {
    if (ConeHit(k, p[i], p[i + 1])) return true;
  }
  return closed && n > 0 && ConeHit(k, p[n - 1], p[0]);
}

// Segments from every point to the centre against the cone.
bool ConeHitsSpokes(const Cone& k, const Point3d* p, int n, const Point3d& centre) {
  for (int i = 0; i < n; ++i) {
    if (ConeHit(k, p[i], centre)) return true;
  }
  return false;
}

// Points of a circle or arc at the fixed 8-degree step (angles in radians);
// 0 points when it cannot be built.
int ArcPoints(const Point3d& centre, double start, double end, double radius, const Point3d& x, const Point3d& normal,
              Point3d* out) {
  const int n = ArcPointsFixedStep(centre, start, end, radius, x, normal, out);
  return n > 0 ? n : 0;
}

int PointCase(const Cone& k, const PPoint& p) {
  const Point3d q = PointFromArray(p.p);
  Point3d foot;
  double distance = 0.0;
  if (ProjectPointOnLine3D(k.o1, k.o2, q, &foot, &distance) != 0) return kPairApart;
  if (PointOnSegment3D(k.o1, k.o2, foot) != 0) return kPairApart;
  double t = 0.0;
  if (PointParamOnSegment(k.o1, k.o2, foot, &t) != 0) return kPairApart;
  return CompareWithTolerance(distance, k.r1 + (k.r2 - k.r1) * t) == 0 ? kPairMeet : kPairApart;
}

int PcircleCase(const Cone& k, const PCircle& c) {
  const Point3d x = PointFromArray(c.x);
  Point3d normal;
  UnitCrossProduct(x, PointFromArray(c.y), &normal);
  Point3d rim[kOutlinePoints];
  const int n = ArcPoints(PointFromArray(c.o), 0.0, k2Pi, c.r[0], x, normal, rim);
  return ConeHitsChain(k, rim, n, true) ? kPairMeet : -3;
}

int ParcCase(const Cone& k, const PArc& a) {
  const Point3d x = PointFromArray(a.x);
  Point3d normal;
  UnitCrossProduct(x, PointFromArray(a.y), &normal);
  Point3d arc[kOutlinePoints];
  const int n = ArcPoints(PointFromArray(a.o), DegToRad(a.s), DegToRad(a.e), a.r[0], x, normal, arc);
  return ConeHitsChain(k, arc, n, false) ? kPairMeet : -4;
}

int ScircleCase(const Cone& k, const SCircle& d) {
  const Point3d o = PointFromArray(d.o);
  Point3d rim[kOutlinePoints];
  const int n = ArcPoints(o, 0.0, k2Pi, d.r[0], PointFromArray(d.x), PointFromArray(d.z), rim);
  if (ConeHitsChain(k, rim, n, true)) return kPairMeet;
  if (!IsWirePrimitive(kKindScircle, &d) && ConeHitsSpokes(k, rim, n, o)) return kPairMeet;
  return -5;
}

int SarcCase(const Cone& k, const SArc& a) {
  Point3d arc[kOutlinePoints];
  const int n = ArcPoints(PointFromArray(a.o), DegToRad(a.s), DegToRad(a.e), a.r[0], PointFromArray(a.x),
                          PointFromArray(a.z), arc);
  return ConeHitsChain(k, arc, n, false) ? kPairMeet : -6;
}

int SfanCase(const Cone& k, const SFan& f) {
  const Point3d o = PointFromArray(f.o);
  Point3d outline[kOutlinePoints];
  int n = ArcPoints(o, DegToRad(f.s), DegToRad(f.e), f.r[0], PointFromArray(f.x), PointFromArray(f.z), outline);
  if (n > 0) outline[n++] = o;
  if (ConeHitsChain(k, outline, n, true)) return kPairMeet;
  if (!IsWirePrimitive(kKindSfan, &f) && ConeHitsSpokes(k, outline, n, o)) return kPairMeet;
  return -8;
}

int SpolygonCase(const Cone& k, const SPolygon& p) {
  const Point3d o = PointFromArray(p.o);
  Point3d outline[kRegularPolygonMaxPoints];
  if (SpolygonPoints(p, p.n, outline) != 0) return -9;
  if (ConeHitsChain(k, outline, p.n, true)) return kPairMeet;
  if (!IsWirePrimitive(kKindSpolygon, &p) && ConeHitsSpokes(k, outline, p.n, o)) return kPairMeet;
  return -9;
}

int SfanSolidCase(const Cone& k, const SFan2& f) {
  const int hits =
      SectionMeshVsSfan2(k.o1, k.z1, k.x1, k.r1, k.o2, k.z2, &k.x2, k.r2, 0.0, k2Pi, 0, 0.0, kJointStraight,
                         PointFromArray(f.s[0].o), PointFromArray(f.s[0].z), PointFromArray(f.s[0].x), f.s[0].r[0],
                         PointFromArray(f.s[1].o), PointFromArray(f.s[1].z), PointFromArray(f.s[1].x), f.s[1].r[0],
                         DegToRad(f.s[0].s), DegToRad(f.s[0].e), 1, f.r, f.l);
  return hits >= 1 ? kPairMeet : -14;
}

int SpolylineCase(const Cone& k, const SrectcircleGroup& rc, const SPolyline& pl, Point3d* contact,
                  const TessellationSettings& tessellation) {
  if (IsWirePrimitive(kKindSpolyline, &pl)) return kPairWireOrNoFaces;
  const int n = pl.p != nullptr && pl.cnt > 0 ? pl.cnt : 0;
  std::vector<Point3d> points(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) points[i] = Point3d{pl.p[i].x, pl.p[i].y, pl.p[i].z};
  if (pl.flg == 1 && (n == 3 || n == 4)) {
    return IntersectSrectcircleFacetSet(rc, n, points.data(), contact, tessellation);
  }
  return ConeHitsChain(k, points.data(), n, pl.flg == 1) ? kPairMeet : -17;
}

int BrepCase(const SrectcircleGroup& rc, const Brep& part, Point3d* contact, const TessellationSettings& tessellation) {
  if (IsWirePrimitive(kKindBrep, &part)) return kPairWireOrNoFaces;
  std::vector<Point3d> faces;
  if (!PartTriangles(part, &faces)) return kPairWireOrNoFaces;
  int result = kPairApart;
  for (size_t f = 0; f + 3 <= faces.size(); f += 3) {
    result = IntersectSrectcircleFacetSet(rc, 3, &faces[f], contact, tessellation);
    if (result == kPairMeet) return kPairMeet;
  }
  return result;
}

}  // namespace

int InterfereSrectcircle(const void* a, int32_t kindB, const void* b, Point3d* contact,
                         const TessellationSettings& tessellation) {
  if (a == nullptr || b == nullptr) return kPairNullOperand;
  const auto& own = *static_cast<const SRectCircle*>(a);
  const SrectcircleGroup rc = SrectcircleGroupFromRecord(own);
  switch (kindB) {
    case kKindPpoint:
      return PointCase(EnclosingCone(own), *static_cast<const PPoint*>(b));
    case kKindPline: {
      const auto& line = *static_cast<const PLine*>(b);
      return ConeHit(EnclosingCone(own), PointFromArray(line.s), PointFromArray(line.e)) ? kPairMeet : -2;
    }
    case kKindPcircle:
      return PcircleCase(EnclosingCone(own), *static_cast<const PCircle*>(b));
    case kKindParc:
      return ParcCase(EnclosingCone(own), *static_cast<const PArc*>(b));
    case kKindScircle:
      return ScircleCase(EnclosingCone(own), *static_cast<const SCircle*>(b));
    case kKindSarc:
      return SarcCase(EnclosingCone(own), *static_cast<const SArc*>(b));
    case kKindSrectangle:
      return IntersectSrectcircleSrectangle(RectGroupFromRecord(*static_cast<const SRectangle*>(b)), rc, contact,
                                            tessellation);
    case kKindSfan:
      return SfanCase(EnclosingCone(own), *static_cast<const SFan*>(b));
    case kKindSpolygon:
      return SpolygonCase(EnclosingCone(own), *static_cast<const SPolygon*>(b));
    case kKindSline2:
      if (IsWirePrimitive(kKindSline2, b)) return kPairWireOrNoFaces;
      return IntersectSrectcircleSline2(Sline2GroupFromRecord(*static_cast<const SLine2*>(b)), rc, contact,
                                        tessellation);
    case kKindScircle2:
      return IntersectSrectcircleScircle2(CircleSolidGroupFromRecord(*static_cast<const SCircle2*>(b)), rc, contact,
                                          tessellation);
    case kKindSarc2:
      return IntersectSrectcircleSarc2(ArcSolidGroupFromRecord(*static_cast<const SArc2*>(b), true), rc, contact,
                                       tessellation);
    case kKindSrectangle2:
      return IntersectSrectangle2Srectcircle(rc, RectSolidGroupFromRecord(*static_cast<const SRectangle2*>(b)), contact,
                                             nullptr, tessellation);
    case kKindSfan2:
      return SfanSolidCase(EnclosingCone(own), *static_cast<const SFan2*>(b));
    case kKindSpolygon2:
      return IntersectSrectcircleSpolygon2(PolygonSolidGroupFromRecord(*static_cast<const SPolygon2*>(b)), rc, contact,
                                           tessellation);
    case kKindSrectcircle:
      return IntersectSrectcircleSrectcircle(rc, SrectcircleGroupFromRecord(*static_cast<const SRectCircle*>(b)),
                                             contact, tessellation);
    case kKindSpolyline:
      return SpolylineCase(EnclosingCone(own), rc, *static_cast<const SPolyline*>(b), contact, tessellation);
    case kKindSrectangle8:
      return InterfereSrectangle8(b, kKindSrectcircle, a, contact, tessellation);
    case kKindBrep:
      return BrepCase(rc, *static_cast<const Brep*>(b), contact, tessellation);
    default:
      return kPairKindNotHandled;  // `sball` among them
  }
}
