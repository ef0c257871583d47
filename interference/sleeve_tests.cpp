#include "interference/sleeve_tests.h"

#include <algorithm>

#include "geometry/crossing.h"
#include "geometry/plane2d.h"
#include "interference/arc_cylinder_tests.h"
#include "interference/cylinder_box.h"
#include "interference/cylinder_volume.h"
#include "interference/facet_kernel.h"
#include "interference/kanshou_command.h"
#include "interference/pair_dispatch.h"
#include "interference/rect_circle_tests.h"
#include "interference/straight_tests.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"

// ---- Helpers -------------------------------------------------------------------

namespace {

// Lengths are equal within 0.001 inclusive: a value lies within [lo, hi] when
// it is not below lo nor above hi by more than that.
bool WithinBounds(double v, double lo, double hi) {
  return CompareWithTolerance(v, lo) >= 0 && CompareWithTolerance(v, hi) <= 0;
}

// Axis-aligned bounds of a solid, per axis.
struct Bounds {
  double lo[3];
  double hi[3];
};

bool CornerInside(const double corner[3], const Bounds& b) {
  for (int k = 0; k < 3; ++k) {
    if (!WithinBounds(corner[k], b.lo[k], b.hi[k])) return false;
  }
  return true;
}

// The end centres widened by the radius of the first end section.
Bounds CylinderBounds(const SCircle2& c) {
  Bounds b;
  const double r = c.s[0].r[0];
  for (int k = 0; k < 3; ++k) {
    b.lo[k] = std::min(c.s[0].o[k], c.s[1].o[k]) - r;
    b.hi[k] = std::max(c.s[0].o[k], c.s[1].o[k]) + r;
  }
  return b;
}

// Per axis from the end centre with the smaller coordinate, widened by half
// the larger side of that end, to the one with the larger coordinate,
// widened by half the larger side of its own end.
Bounds BoxBounds(const SRectangle2& box) {
  const double half[2] = {std::max(box.s[0].r[0], box.s[0].r[1]) / 2.0, std::max(box.s[1].r[0], box.s[1].r[1]) / 2.0};
  Bounds b;
  for (int k = 0; k < 3; ++k) {
    const int low = box.s[0].o[k] <= box.s[1].o[k] ? 0 : 1;
    b.lo[k] = box.s[low].o[k] - half[low];
    b.hi[k] = box.s[1 - low].o[k] + half[1 - low];
  }
  return b;
}

// Minimum of A in B, minimum of B in A, maximum of A in B, maximum of B in A.
bool AnyBoundsCornerInside(const Bounds& a, const Bounds& b) {
  return CornerInside(a.lo, b) || CornerInside(b.lo, a) || CornerInside(a.hi, b) || CornerInside(b.hi, a);
}

// The point and the two end centres in the frame of a first end section
// (x axis = x, z axis = z), and the axis point at the point's height. False
// when the ends lie at one height in that frame or the point lies outside
// the band between them.
bool AxisPointAtHeight(const double o0[3], const double o1[3], const double x[3], const double z[3], const Point3d& p,
                       Point3d* local_p, Point3d* q) {
  Matrix4d to_frame, from_frame;
  AxisFrameMatricesZ(PointFromArray(x), PointFromArray(z), &to_frame, &from_frame);
  Point3d c1, c2;
  TransformPoint(PointFromArray(o0), to_frame, &c1);
  TransformPoint(PointFromArray(o1), to_frame, &c2);
  TransformPoint(p, to_frame, local_p);
  if (CompareWithTolerance(c1.z, c2.z) == 0) return false;
  if (!WithinBounds(local_p->z, std::min(c1.z, c2.z), std::max(c1.z, c2.z))) return false;
  if (CompareWithTolerance(c1.x, c2.x) != 0 || CompareWithTolerance(c1.y, c2.y) != 0) {
    const double t = (local_p->z - c1.z) / (c2.z - c1.z);
    InterpolatePoint(c1, c2, t, q);
  } else {
    *q = c1;
  }
  return true;
}

// A cylinder's first end section is itself a flat circle record (`scircle`).
int SrectcircleAgainstEndDiscs(const SRectCircle& rc, const SCircle2& cylinder, Point3d* contact,
                               const TessellationSettings& tessellation) {
  const int r = InterfereSrectcircle(&rc, kKindScircle, &cylinder.s[0], contact, tessellation);
  if (r == kPairMeet) return kPairMeet;
  return InterfereSrectcircle(&rc, kKindScircle, &cylinder.s[1], contact, tessellation);
}

}  // namespace

// ---- Point-in-solid tests --------------------------------------------------------

bool PointInScircle2(UCmd_T_Kanshou* /*command*/, const SCircle2* cylinder, const Point3d& p) {
  if (cylinder == nullptr) return false;
  const SCircle& s0 = cylinder->s[0];
  Point3d lp, q;
  if (!AxisPointAtHeight(s0.o, cylinder->s[1].o, s0.x, s0.z, p, &lp, &q)) return false;
  const double dx = lp.x - q.x, dy = lp.y - q.y;
  const double r = s0.r[0];
  // The tolerance applies to the squares.
  return dx * dx + dy * dy - r * r <= kLengthTolerance;
}

bool PointInSrectangle2(UCmd_T_Kanshou* /*command*/, const SRectangle2* box, const Point3d& p) {
  if (box == nullptr) return false;
  const SRectangle& s0 = box->s[0];
  Point3d lp, q;
  if (!AxisPointAtHeight(s0.o, box->s[1].o, s0.x, s0.z, p, &lp, &q)) return false;
  const double hw = s0.r[0] / 2.0, hh = s0.r[1] / 2.0;
  return WithinBounds(lp.x, q.x - hw, q.x + hw) && WithinBounds(lp.y, q.y - hh, q.y + hh);
}

bool PointInSrectangle8(UCmd_T_Kanshou* /*command*/, const SRectangle8* box, const Point3d& p) {
  if (box == nullptr) return false;
  const SRectangle2& b = box->base;
  const Point3d c1 = PointFromArray(b.s[0].o), c2 = PointFromArray(b.s[1].o);
  const double h1 = b.s[0].r[1];
  if (!WithinBounds(p.z, c1.z - h1 / 2.0, c1.z + h1 / 2.0)) return false;

  // Outer and inner edge points of the two end sections.
  Point3d u1, u2;
  NormalizeVector(PointFromArray(b.s[0].x), &u1);
  NormalizeVector(PointFromArray(b.s[1].x), &u2);
  const double hw1 = b.s[0].r[0] / 2.0, hw2 = b.s[1].r[0] / 2.0;
  const Point3d o1{c1.x + u1.x * hw1, c1.y + u1.y * hw1, c1.z + u1.z * hw1};
  const Point3d o2{c2.x + u2.x * hw2, c2.y + u2.y * hw2, c2.z + u2.z * hw2};
  const Point3d i1{c1.x - u1.x * hw1, c1.y - u1.y * hw1, c1.z - u1.z * hw1};
  const Point3d i2{c2.x - u2.x * hw2, c2.y - u2.y * hw2, c2.z - u2.z * hw2};

  // The bend centre: where the plan perpendiculars of the first corner
  // directions through the outer edge points meet. A box whose end lines do
  // not meet (a straight box) has no bend centre: nothing lies inside it by
  // this test.
  const Point3d d1{-box->v[0][0][1], box->v[0][0][0], 0.0};
  const Point3d d2{-box->v[1][0][1], box->v[1][0][0], 0.0};
  Point3d m;
  if (LineLineIntersect3D(o1, d1, o2, d2, &m) != 0) return false;

  // Radial band: the first and third side joint values are the radii of
  // the inner and outer sides; a fixed margin of 1.0 on both.
  const double d = Distance2D(p, m);
  const double s1 = b.r[0], s3 = b.r[2];
  if (!WithinBounds(d, std::min(s1, s3) - 1.0, std::max(s1, s3) + 1.0)) return false;

  // Angular span: the point lies between the two end lines when it is on
  // different sides of them. The end lines run through the bend centre, so
  // the mirror image of the span beyond the centre passes that test as
  // well; it is told apart by the side of the centre the point lies on.
  if (DirectionChangeSign(o1, i1, p) == DirectionChangeSign(o2, i2, p)) return false;
  Point3d a1, a2;
  NormalizeVector(Point3d{c1.x - m.x, c1.y - m.y, 0.0}, &a1);
  NormalizeVector(Point3d{c2.x - m.x, c2.y - m.y, 0.0}, &a2);
  const double side = (p.x - m.x) * (a1.x + a2.x) + (p.y - m.y) * (a1.y + a2.y);
  return side >= 0.0;
}

bool CylinderBoundsCornerInside(const SCircle2& a, const SCircle2& b) {
  return AnyBoundsCornerInside(CylinderBounds(a), CylinderBounds(b));
}

bool CylinderBoxBoundsCornerInside(const SCircle2& cylinder, const SRectangle2& box) {
  return AnyBoundsCornerInside(CylinderBounds(cylinder), BoxBounds(box));
}

// ---- Solid tests -------------------------------------------------------------------

int CheckCylinderAgainstSolid(UCmd_T_Kanshou* /*command*/, const SCircle2* cylinder, int32_t kind,
                              const void* primitive, Point3d* contact, int* passage,
                              const TessellationSettings& tessellation) {
  if (cylinder == nullptr || primitive == nullptr) return kPairNullOperand;
  Point3d own_contact{0.0, 0.0, 0.0};
  if (contact == nullptr) contact = &own_contact;
  int own_passage = kSideCrossing;
  if (passage == nullptr) passage = &own_passage;

  // The square prisms tell quickly that the two are apart; a primitive that
  // lies within the sleeve (or around it) is apart from the prism's faces
  // too, so the coarse bounds let those go on to the exact test.
  Point3d pre_contact{0.0, 0.0, 0.0};
  const int pre = InterfereCylinderAsBox(cylinder, kind, primitive, &pre_contact, tessellation);
  if (pre != kPairMeet) {
    const bool go_on =
        (kind == kKindScircle2 && CylinderBoundsCornerInside(*cylinder, *static_cast<const SCircle2*>(primitive))) ||
        (kind == kKindSrectangle2 &&
         CylinderBoxBoundsCornerInside(*cylinder, *static_cast<const SRectangle2*>(primitive)));
    if (!go_on) return pre;
  }

  const CircleSolidGroup sleeve = CircleSolidGroupFromRecord(*cylinder);
  switch (kind) {
    case kKindSrectangle:
      if (IsWirePrimitive(kind, primitive)) return kPairWireOrNoFaces;
      return IntersectSrectangleScircle2(RectGroupFromRecord(*static_cast<const SCircle*>(primitive)), sleeve, contact,
                                         passage, tessellation);
    case kKindSline2:
      if (IsWirePrimitive(kind, primitive)) return kPairWireOrNoFaces;
      return IntersectScircle2Sline2(Sline2GroupFromRecord(*static_cast<const SLine2*>(primitive)), sleeve, contact,
                                     passage, tessellation);
    case kKindScircle2:
      return IntersectScircle2Scircle2(sleeve, CircleSolidGroupFromRecord(*static_cast<const SCircle2*>(primitive)),
                                       contact, passage, tessellation);
    case kKindSarc2:
      return IntersectScircle2Sarc2(ArcSolidGroupFromRecord(*static_cast<const SArc2*>(primitive), true), sleeve,
                                    contact, passage, tessellation);
    case kKindSrectangle2:
      return IntersectScircle2Srectangle2(RectSolidGroupFromRecord(*static_cast<const SRectangle2*>(primitive)), sleeve,
                                          contact, passage, 0, tessellation);
    case kKindSpolygon2:
      return IntersectScircle2Spolygon2(PolygonSolidGroupFromRecord(*static_cast<const SPolygon2*>(primitive)), sleeve,
                                        contact, passage, tessellation);
    case kKindSrectcircle: {
      const SRectCircle& rc = *static_cast<const SRectCircle*>(primitive);
      if (IntersectSrectcircleScircle2(sleeve, SrectcircleGroupFromRecord(rc), contact, tessellation) == kPairMeet) {
        *passage = kSideCrossing;
        return kPairMeet;
      }
      // Not through the tube wall: a touch of an end disc is a passage.
      *passage = kSideEndOnly;
      return SrectcircleAgainstEndDiscs(rc, *cylinder, contact, tessellation);
    }
    case kKindSrectangle8: {
      const SRectangle8& box = *static_cast<const SRectangle8*>(primitive);
      return IntersectSrectangle8Scircle2(RectSolidGroupFromRecord(box.base), CornerDirectionsFromRecord(box), sleeve,
                                          contact, passage, tessellation);
    }
    default:
      return kPairKindNotHandled;
  }
}

int CheckBoxAgainstSolid(UCmd_T_Kanshou* /*command*/, const SRectangle2* box, int32_t kind, const void* primitive,
                         Point3d* contact, int* passage, const TessellationSettings& tessellation) {
  if (box == nullptr || primitive == nullptr) return kPairNullOperand;
  Point3d own_contact{0.0, 0.0, 0.0};
  if (contact == nullptr) contact = &own_contact;
  int own_passage = kSideCrossing;
  if (passage == nullptr) passage = &own_passage;

  const RectSolidGroup sleeve = RectSolidGroupFromRecord(*box);
  switch (kind) {
    case kKindSrectangle:
      return IntersectSrectangleSrectangle2(sleeve, RectGroupFromRecord(*static_cast<const SCircle*>(primitive)),
                                            contact, passage, tessellation);
    case kKindSline2:
      if (IsWirePrimitive(kind, primitive)) return kPairWireOrNoFaces;
      return IntersectSrectangle2Sline2(Sline2GroupFromRecord(*static_cast<const SLine2*>(primitive)), sleeve, contact,
                                        passage, tessellation);
    case kKindScircle2:
      return IntersectScircle2Srectangle2(sleeve, CircleSolidGroupFromRecord(*static_cast<const SCircle2*>(primitive)),
                                          contact, passage, 1, tessellation);
    case kKindSarc2:
      return IntersectSarc2Srectangle2(sleeve, ArcSolidGroupFromRecord(*static_cast<const SArc2*>(primitive), true),
                                       contact, passage, tessellation);
    case kKindSrectangle2:
      return IntersectSrectangle2Srectangle2(sleeve,
                                             RectSolidGroupFromRecord(*static_cast<const SRectangle2*>(primitive)),
                                             contact, passage, tessellation);
    case kKindSpolygon2:
      return IntersectSrectangle2Spolygon2(sleeve,
                                           PolygonSolidGroupFromRecord(*static_cast<const SPolygon2*>(primitive)),
                                           contact, passage, tessellation);
    case kKindSrectcircle:
      return IntersectSrectangle2Srectcircle(SrectcircleGroupFromRecord(*static_cast<const SRectCircle*>(primitive)),
                                             sleeve, contact, passage, tessellation);
    case kKindSrectangle8: {
      const SRectangle8& other = *static_cast<const SRectangle8*>(primitive);
      return IntersectSrectangle8Srectangle2(RectSolidGroupFromRecord(other.base), CornerDirectionsFromRecord(other),
                                             sleeve, contact, passage, tessellation);
    }
    default:
      return kPairKindNotHandled;
  }
}

int CheckSleeveAgainstSolid(UCmd_T_Kanshou* command, int32_t sleeve_kind, const void* sleeve, int32_t kind,
                            const void* primitive, Point3d* contact, int* passage) {
  if (sleeve == nullptr || primitive == nullptr) return kPairNullOperand;
  if (sleeve_kind == kKindScircle2) {
    return CheckCylinderAgainstSolid(command, static_cast<const SCircle2*>(sleeve), kind, primitive, contact, passage,
                                     CheckTessellation(command));
  }
  if (sleeve_kind == kKindSrectangle2) {
    return CheckBoxAgainstSolid(command, static_cast<const SRectangle2*>(sleeve), kind, primitive, contact, passage,
                                CheckTessellation(command));
  }
  return kPairApart;  // a sleeve kind without a test
}

// ---- Contact inside a sleeve -------------------------------------------------------

bool SleeveExcusesContact(UCmd_T_Kanshou* command, FReferEntityList* sleeves, const Point3d& contact, int32_t kind,
                          const void* primitive) {
  if (sleeves == nullptr) return false;
  for (Index* sleeve = sleeves->GetFirst(); sleeve != nullptr; sleeve = sleeves->GetNext()) {
    void* solid = nullptr;
    Point3d own_contact = contact;
    int passage = kSideCrossing;
    if (GetSubrecordData(sleeve, kKindScircle2, 1, &solid) == 0 && solid != nullptr) {
      const SCircle2* cylinder = static_cast<const SCircle2*>(solid);
      if (!PointInScircle2(command, cylinder, contact)) continue;
      const int r = CheckCylinderAgainstSolid(command, cylinder, kind, primitive, &own_contact, &passage,
                                              CheckTessellation(command));
      return r != kPairMeet || passage == kSideEndOnly;
    }
    if (GetSubrecordData(sleeve, kKindSrectangle2, 1, &solid) == 0 && solid != nullptr) {
      const SRectangle2* box = static_cast<const SRectangle2*>(solid);
      if (!PointInSrectangle2(command, box, contact)) continue;
      const int r =
          CheckBoxAgainstSolid(command, box, kind, primitive, &own_contact, &passage, CheckTessellation(command));
      return r != kPairMeet || passage == kSideEndOnly;
    }
    if (GetSubrecordData(sleeve, kKindSrectangle8, 1, &solid) == 0 && solid != nullptr) {
      if (PointInSrectangle8(command, static_cast<const SRectangle8*>(solid), contact)) return true;
    }
  }
  return false;
}
