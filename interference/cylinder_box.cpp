#include "interference/cylinder_box.h"

#include <cstring>

#include "entitygeom/primitive_extents.h"
#include "geometry/body_contact.h"
#include "geometry/section_generators.h"
#include "interference/pair_dispatch.h"
#include "interference/row_support.h"
#include "interference/volume_overlap.h"
#include "store/dictionary.h"
#include "store/primitives.h"

namespace {

// The side joint type of a prism for a cylinder's joint type: the fillet
// curve has no counterpart on a box, whose corner paths take the corner
// through the crossing of the end lines instead.
int32_t PrismJointType(int32_t cylinder_joint) {
  return cylinder_joint == kJointFilletCurve ? kJointCorner : cylinder_joint;
}

bool SegmentHitsCylinder(const SCircle2& c, const Point3d& a, const Point3d& b) {
  return SegmentVsScircle2Section(PointFromArray(c.s[0].o), PointFromArray(c.s[0].z), c.s[0].r[0],
                                  PointFromArray(c.s[1].o), PointFromArray(c.s[1].z), c.s[1].r[0], c.r, c.l, a, b) > 0;
}

// The flat regular polygon against the real cylinder: its edges, then (for a
// filled polygon) the spokes from each vertex to its centre. 0 on a hit, -9
// otherwise.
int PolygonAgainstCylinder(const SCircle2& cylinder, const SPolygon& polygon) {
  constexpr int kApart = -9;
  Point3d vertices[kRegularPolygonMaxPoints];
  if (SpolygonPoints(polygon, polygon.n, vertices) != 0) return kApart;
  const auto hits = [&cylinder](const Point3d& p, const Point3d& q) { return SegmentHitsCylinder(cylinder, p, q); };
  return RingOrSpokesMeet(vertices, polygon.n, PointFromArray(polygon.o), !IsWirePrimitive(kKindSpolygon, &polygon),
                          hits)
             ? kPairMeet
             : kApart;
}

// Lengths within this count as equal.
constexpr double kLengthTolerance = 0.001;

// A point that belongs to the solid itself (on its surface or inside), for
// the kinds where one is at hand.
bool PointOfSolid(int32_t kind, const void* primitive, Point3d* out) {
  switch (kind) {
    case kKindSline2:
      *out = PointFromArray(static_cast<const SLine2*>(primitive)->s[0].o);
      return true;
    case kKindSpolygon2:
      *out = PointFromArray(static_cast<const SPolygon2*>(primitive)->s[0].o);
      return true;
    case kKindSrectangle8:
      *out = PointFromArray(static_cast<const SRectangle8*>(primitive)->base.s[0].o);
      return true;
    case kKindSpolyline: {
      const auto& pl = *static_cast<const SPolyline*>(primitive);
      if (pl.cnt <= 0 || pl.p == nullptr) return false;
      *out = Point3d{pl.p[0].x, pl.p[0].y, pl.p[0].z};
      return true;
    }
    default:
      return false;
  }
}

// The prism rows find crossing faces only: a solid wholly inside the prism,
// or one that holds the prism, crosses none and yet may meet the cylinder.
// False only when neither can be: the pre-test must never drop a pair that
// the exact test would find meeting.
bool MayLieInside(const SRectangle2& prism, int32_t kind, const void* primitive) {
  ConvexSolid box;
  // A bent prism gives no such certainty.
  if (!ConvexSolidOf(kKindSrectangle2, &prism, &box)) return true;
  ConvexSolid other;
  if (ConvexSolidOf(kind, primitive, &other)) return ConvexSolidsOverlap(box, other, nullptr);
  Point3d lo, hi;
  if (GetPrimitiveExtents(static_cast<uint32_t>(kind), primitive, &lo, &hi) != 0) return true;
  // The prism inside the other: its middle lies within the other's box.
  const Point3d mid{(box.o[0].x + box.o[1].x) / 2, (box.o[0].y + box.o[1].y) / 2, (box.o[0].z + box.o[1].z) / 2};
  // (The middle is an inner point of the prism, so it lies strictly inside
  // that box: a flat primitive never holds the prism.)
  if (mid.x > lo.x && mid.x < hi.x && mid.y > lo.y && mid.y < hi.y && mid.z > lo.z && mid.z < hi.z) return true;
  // The other inside the prism: any point of it lies in the prism.
  Point3d q;
  if (PointOfSolid(kind, primitive, &q)) return PointInConvexSolid(box, q, -kLengthTolerance);
  return true;
}

// The answer of a prism row, made safe for "apart".
int PrismVerdict(int row_result, const SRectangle2& prism, int32_t kind, const void* primitive) {
  if (row_result == kPairMeet) return kPairMeet;
  return MayLieInside(prism, kind, primitive) ? kPairMeet : row_result;
}

}  // namespace

void CylinderSquarePrism(const SCircle2& cylinder, SRectangle2* prism) {
  std::memset(prism, 0, sizeof *prism);
  for (int e = 0; e < 2; ++e) {
    const SCircle& end = cylinder.s[e];
    SRectangle& section = prism->s[e];
    std::memcpy(section.o, end.o, sizeof section.o);
    std::memcpy(section.x, end.x, sizeof section.x);
    std::memcpy(section.z, end.z, sizeof section.z);
    section.r[0] = 2.0 * end.r[0];
    section.r[1] = 2.0 * end.r[0];
  }
  for (int k = 0; k < 4; ++k) {
    prism->l[k] = PrismJointType(cylinder.l);
    prism->r[k] = cylinder.r;
  }
}

int InterfereCylinderAsBox(const SCircle2* cylinder, int32_t kind, const void* primitive, Point3d* contact,
                           const TessellationSettings& tessellation) {
  if (cylinder == nullptr || primitive == nullptr) return kPairNullOperand;

  switch (kind) {
    case kKindPpoint:
    case kKindPline:
    case kKindPcircle:
    case kKindParc:
    case kKindScircle:
    case kKindSarc:
    case kKindSrectangle:
    case kKindSfan: {
      // Points, curves and sheets: their own row against the real cylinder.
      const PrimitivePairRow row = FindPrimitivePairRow(kind);
      return row(primitive, kKindScircle2, cylinder, contact, tessellation) == kPairMeet ? kPairMeet
                                                                                         : FlatKindApartCode(kind);
    }
    case kKindSpolygon:
      return PolygonAgainstCylinder(*cylinder, *static_cast<const SPolygon*>(primitive));
    default:
      break;
  }

  SRectangle2 prism;
  CylinderSquarePrism(*cylinder, &prism);
  switch (kind) {
    case kKindSline2:
    case kKindSpolygon2:
    case kKindSpolyline:
    case kKindSrectangle8:
    case kKindBrep:
      return PrismVerdict(InterfereSrectangle2(&prism, kind, primitive, contact, tessellation), prism, kind, primitive);
    case kKindScircle2: {
      SRectangle2 other;
      CylinderSquarePrism(*static_cast<const SCircle2*>(primitive), &other);
      return PrismVerdict(InterfereSrectangle2(&other, kKindSrectangle2, &prism, contact, tessellation), prism, kind,
                          primitive);
    }
    case kKindSarc2:
      return PrismVerdict(InterfereSarc2(primitive, kKindSrectangle2, &prism, contact, tessellation), prism, kind,
                          primitive);
    case kKindSrectangle2:
      return PrismVerdict(InterfereSrectangle2(primitive, kKindSrectangle2, &prism, contact, tessellation), prism, kind,
                          primitive);
    case kKindSfan2:
      return PrismVerdict(InterfereSfan2(primitive, kKindSrectangle2, &prism, contact, tessellation), prism, kind,
                          primitive);
    case kKindSrectcircle:
      return PrismVerdict(InterfereSrectcircle(primitive, kKindSrectangle2, &prism, contact, tessellation), prism, kind,
                          primitive);
    default:
      return kPairKindNotHandled;
  }
}
