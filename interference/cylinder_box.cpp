#include "interference/cylinder_box.h"

#include <cstring>

#include "geometry/body_contact.h"
#include "geometry/section_generators.h"
#include "interference/pair_dispatch.h"
#include "interference/row_support.h"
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
                                  PointFromArray(c.s[1].o), PointFromArray(c.s[1].z), c.s[1].r[0],
                                  c.r, c.l, a, b) > 0;
}

// The flat regular polygon against the real cylinder: its edges, then (for a
// filled polygon) the spokes from each vertex to its centre. 0 on a hit, -9
// otherwise.
int PolygonAgainstCylinder(const SCircle2& cylinder, const SPolygon& polygon) {
  constexpr int kApart = -9;
  Point3d vertices[kRegularPolygonMaxPoints];
  if (SpolygonPoints(polygon, polygon.n, vertices) != 0) return kApart;
  const auto hits = [&cylinder](const Point3d& p, const Point3d& q) {
    return SegmentHitsCylinder(cylinder, p, q);
  };
  return RingOrSpokesMeet(vertices, polygon.n, PointFromArray(polygon.o),
                          !IsWirePrimitive(kKindSpolygon, &polygon), hits)
             ? kPairMeet
             : kApart;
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

int InterfereCylinderAsBox(const SCircle2* cylinder, int32_t kind, const void* primitive,
                           Point3d* contact) {
  if (cylinder == nullptr || primitive == nullptr) return kPairNullOperand;

  switch (kind) {
    case kKindPpoint: case kKindPline: case kKindPcircle: case kKindParc:
    case kKindScircle: case kKindSarc: case kKindSrectangle: case kKindSfan: {
      // Points, curves and sheets: their own row against the real cylinder.
      const PrimitivePairRow row = FindPrimitivePairRow(kind);
      return row(primitive, kKindScircle2, cylinder, contact) == kPairMeet ? kPairMeet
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
    case kKindSline2: case kKindSpolygon2: case kKindSpolyline: case kKindSrectangle8:
    case kKindBrep:
      return InterfereSrectangle2(&prism, kind, primitive, contact);
    case kKindScircle2: {
      SRectangle2 other;
      CylinderSquarePrism(*static_cast<const SCircle2*>(primitive), &other);
      return InterfereSrectangle2(&other, kKindSrectangle2, &prism, contact);
    }
    case kKindSarc2:
      return InterfereSarc2(primitive, kKindSrectangle2, &prism, contact);
    case kKindSrectangle2:
      return InterfereSrectangle2(primitive, kKindSrectangle2, &prism, contact);
    case kKindSfan2:
      return InterfereSfan2(primitive, kKindSrectangle2, &prism, contact);
    case kKindSrectcircle:
      return InterfereSrectcircle(primitive, kKindSrectangle2, &prism, contact);
    default:
      return kPairKindNotHandled;
  }
}
