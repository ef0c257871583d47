#include "interference/element_test.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "entitygeom/primitive_extents.h"
#include "geometry/space3d.h"
#include "handover/material_classes.h"
#include "interference/cylinder_box.h"
#include "interference/kanshou_command.h"
#include "interference/pair_dispatch.h"
#include "interference/sleeve_tests.h"
#include "interference/volume_overlap.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

// The line flag of a `spolyline`: the polyline is a line string, not a
// facet.
constexpr uint32_t kPolylineLineFlag = 0x10;

// Material class bits of a round duct.
constexpr int kRoundMaterialBits = 0xF000;

// Code texts of electrical conduits (their `ksizehi` holds the size in
// tenths).
constexpr char kConduitCodePrefix[] = "ELP";

bool IsSolidKind(uint32_t kind, const void* data) {
  switch (kind) {
    case kKindSrectangle:
    case kKindSline2:
    case kKindScircle2:
    case kKindSarc2:
    case kKindSrectangle2:
    case kKindSpolygon2:
    case kKindSrectcircle:
    case kKindSrectangle8:
    case kKindBrep:
      return true;
    case kKindSpolyline:
      return (static_cast<const SPolyline*>(data)->head.sur & kPolylineLineFlag) == 0;
    default:
      return false;
  }
}

bool IsClass(const Index* e, int classNo, int variant) { return e->classNo == classNo && e->variant == variant; }

// ---- Nominal size ---------------------------------------------------------------

enum class NominalShape { kNone, kRound, kRectangular };

struct NominalSize {
  NominalShape shape = NominalShape::kNone;
  double a = 0;  // diameter of a round element, width of a rectangular one
  double b = 0;  // height (rectangular only)
  double c = 0;  // offset added to the radius and to each half side
};

const Index* FindLiveEntity(EntityId id) {
  Index* e = nullptr;
  if (FindEntityByNumber(id, &e) != 0) return nullptr;
  return e;
}

// The route a damper's fitting names: its `mkan`, failing that its `ekan`.
const Index* DamperRoute(const Index* fitting) {
  MkanRecord link{};
  if (GetSubrecord(fitting, kKindMkan, 1, &link) == 0) {
    if (const Index* route = FindLiveEntity(link.kanidx)) return route;
  }
  EkanRecord other{};
  if (GetSubrecord(fitting, kKindEkan, 1, &other) != 0) return nullptr;
  return FindLiveEntity(other.kanidx);
}

// The nominal size of a duct-class element from its size source; shape none
// for any other element and whenever a link or subrecord is missing.
NominalSize ReadNominalSize(const Index* element, bool damper, bool with_offset) {
  NominalSize size;
  if (element->classNo != kDuctElementClass) return size;
  EntityId ino = 0;
  if (GetSubrecord(element, kKindIno, 1, &ino) != 0) return size;
  const Index* source = FindLiveEntity(ino);
  if (source != nullptr && damper) source = DamperRoute(source);
  if (source == nullptr) return size;

  JktypeRecord material{};
  KsizehiRecord dims{};
  if (GetSubrecord(source, kKindJktype, 1, &material) != 0) return size;
  if (GetSubrecord(source, kKindKsizehi, 1, &dims) != 0) return size;
  const int bits = CheckMaterial(material.dat[jktype_field::kMaterial], 3);
  size.a = dims.ksize[0];
  size.b = dims.ksize[1];

  if (with_offset) {
    // A missing subrecord reads as -1 in both words: no offset.
    ZflagRecord attributes{};
    attributes.dat[zflag_field::kInsulationCode] = -1;
    attributes.dat[zflag_field::kInsulated] = -1;
    GetSubrecord(source, kKindZflag, 1, &attributes);
    if (attributes.dat[zflag_field::kInsulated] == 1)
      size.c = -static_cast<double>(attributes.dat[zflag_field::kInsulationCode]);
  }

  if ((bits & kRoundMaterialBits) != 0) {
    std::string name;
    std::string code;
    if (GetEntityKind(source, 1, &name, &code, nullptr) &&
        code.compare(0, std::strlen(kConduitCodePrefix), kConduitCodePrefix) == 0) {
      size.a /= 10.0;
    }
    size.shape = NominalShape::kRound;
  } else {
    size.shape = NominalShape::kRectangular;
  }
  return size;
}

// The damper rule: a damper is tested against a hanger only while the first
// link of its `group` is 0.
bool DamperMayMeetHanger(const Index* damper) {
  GroupLinks links{};
  if (GetSubrecord(damper, kKindGroup, 1, &links) != 0) return false;
  return links.next == 0;
}

// ---- Sized copies ----------------------------------------------------------------

// A primitive of A as the exact test sees it: the stored block, or a sized
// copy of it in `storage`.
union SizedCopy {
  SCircle2 cylinder;
  SRectangle2 box;
};

template <typename T>
void CopyBlock(const SubrecordNode& node, T* out) {
  std::memset(out, 0, sizeof *out);
  const size_t bytes = std::min(sizeof *out, static_cast<size_t>(std::max(node.length, 0)));
  std::memcpy(out, node.data, bytes);
}

void SizeCylinder(const SubrecordNode& node, double radius, SCircle2* out) {
  CopyBlock(node, out);
  for (SCircle& end : out->s) {
    end.r[0] = radius;
    end.r[1] = radius;
  }
}

// Sides a and b placed so that the longer goes where the box's first end
// section has its longer side.
void SizeBox(const SubrecordNode& node, double a, double b, double c, SRectangle2* out) {
  CopyBlock(node, out);
  const bool b_longer = b > a;
  const bool taller = out->s[0].r[1] > out->s[0].r[0];
  const double width = (b_longer == taller ? a : b) + 2.0 * c;
  const double height = (b_longer == taller ? b : a) + 2.0 * c;
  for (SRectangle& end : out->s) {
    end.r[0] = width;
    end.r[1] = height;
  }
}

// The primitive of A to test, sized for the shape; null when the primitive
// takes no part (a damper's non-cylinders under the round size).
const void* SizedPrimitive(const SubrecordNode& node, const NominalSize& size, bool damper, bool with_offset,
                           SizedCopy* storage) {
  const double c = with_offset ? size.c : 0.0;
  switch (size.shape) {
    case NominalShape::kRound:
      if (node.kind == kKindScircle2) {
        SizeCylinder(node, size.a / 2.0 + c, &storage->cylinder);
        return &storage->cylinder;
      }
      return damper ? nullptr : node.data;
    case NominalShape::kRectangular:
      if (node.kind == kKindSrectangle2) {
        SizeBox(node, size.a, size.b, c, &storage->box);
        return &storage->box;
      }
      return node.data;
    case NominalShape::kNone:
      break;
  }
  return node.data;
}

// ---- Filters --------------------------------------------------------------------------

struct Extents {
  Point3d min;
  Point3d max;
};

bool PrimitiveExtents(uint32_t kind, const void* data, Extents* out) {
  return GetPrimitiveExtents(kind, data, &out->min, &out->max) == 0;
}

// Strict and without tolerance: boxes that only touch are not apart.
bool ExtentsApart(const Extents& p, const Extents& q) {
  return p.min.x > q.max.x || q.min.x > p.max.x || p.min.y > q.max.y || q.min.y > p.max.y || p.min.z > q.max.z ||
         q.min.z > p.max.z;
}

bool AxisDirectionsDiffer(const SRectangle2& box) {
  for (int k = 0; k < 3; ++k) {
    if (std::fabs(box.s[0].z[k] - box.s[1].z[k]) > kLengthTolerance) return true;
  }
  return false;
}

bool BothWaysInFrame(const SRectangle2& p, const SRectangle2& q) {
  return BoxOverlapsInFrame(p, q) && BoxOverlapsInFrame(q, p);
}

// The oriented filter of a box pair with a hanger: H the hanger's box, O the
// other's. True when the pair goes on to the exact test.
bool HangerPairMayMeet(const SRectangle2& hanger, const SRectangle2& other) {
  if (other.l[0] == kJointCorner && AxisDirectionsDiffer(other)) {
    SRectangle2 leg1;
    SRectangle2 leg2;
    if (!SplitBentBox(other, &leg1, &leg2)) return true;
    return (BoxOverlapsInFrame(leg1, hanger) || BoxOverlapsInFrame(leg2, hanger)) &&
           (BoxOverlapsInFrame(hanger, leg1) || BoxOverlapsInFrame(hanger, leg2));
  }
  return BothWaysInFrame(other, hanger);
}

bool StraightOrCornerSides(const SRectangle2& box) { return box.l[0] == kJointStraight || box.l[0] == kJointCorner; }

// The eight corners of a box's two end sections.
void BoxCorners(const SRectangle2& box, Point3d corners[8]) {
  int n = 0;
  for (const SRectangle& end : box.s) {
    const Point3d o = PointFromArray(end.o);
    const Point3d x = PointFromArray(end.x);
    Point3d y{};
    PerpendicularToBoth(x, PointFromArray(end.z), &y);
    const double hw = end.r[0] / 2.0;
    const double hh = end.r[1] / 2.0;
    for (const double sx : {1.0, -1.0}) {
      for (const double sy : {1.0, -1.0}) {
        corners[n++] = {o.x + sx * hw * x.x + sy * hh * y.x, o.y + sx * hw * x.y + sy * hh * y.y,
                        o.z + sx * hw * x.z + sy * hh * y.z};
      }
    }
  }
}

Extents ExtentsInFrame(const SRectangle2& box, const Matrix4d& to_frame) {
  Point3d corners[8];
  BoxCorners(box, corners);
  Extents e{};
  for (int i = 0; i < 8; ++i) {
    Point3d p{};
    TransformPoint(corners[i], to_frame, &p);
    if (i == 0) {
      e.min = e.max = p;
      continue;
    }
    e.min = {std::min(e.min.x, p.x), std::min(e.min.y, p.y), std::min(e.min.z, p.z)};
    e.max = {std::max(e.max.x, p.x), std::max(e.max.y, p.y), std::max(e.max.z, p.z)};
  }
  return e;
}

bool AxisOverlaps(double min1, double max1, double min2, double max2) {
  return min1 < max2 - kLengthTolerance && min2 < max1 - kLengthTolerance;
}

// A straight piece of a bent box: both sections are `end`, the other one
// moved to `to`.
void StraightLeg(const SRectangle2& box, const SRectangle& from, const Point3d& to, bool from_first, SRectangle2* out) {
  *out = box;
  SRectangle moved = from;
  PointToArray(to, moved.o);
  out->s[from_first ? 0 : 1] = from;
  out->s[from_first ? 1 : 0] = moved;
  for (int k = 0; k < 4; ++k) {
    out->l[k] = kJointStraight;
    out->r[k] = 0.0;
  }
}

// ---- Containment ----------------------------------------------------------------------------

// Whether A (sized as in the pair loop) and B hold one another in a closed
// facet shell; only elements with a shell are looked at.
bool ShellsHoldSizedElement(const Index* a, const Index* b, const NominalSize& size, bool damper, Point3d* contact) {
  ElementVolumes va, vb;
  va.shell = ClosedFacetShell(a, true);
  vb.shell = ClosedFacetShell(b, true);
  if (va.shell.empty() && vb.shell.empty()) return false;
  for (const SubrecordNode* n = a->firstSubrecord; n != nullptr; n = n->next) {
    if (!IsSolidKind(n->kind, n->data)) continue;
    SizedCopy storage;
    const void* prim = SizedPrimitive(*n, size, damper, true, &storage);
    if (prim != nullptr) ConvexPiecesOf(static_cast<int32_t>(n->kind), prim, &va.solids);
  }
  vb.solids = ConvexSolidsOfElement(b);
  return ShellContainment(va, vb, contact);
}

}  // namespace

// ---- Element tests -------------------------------------------------------------------------

int CheckElementPair(UCmd_T_Kanshou* command, const Index* a, const Index* b, FReferEntityList* sleeves,
                     Point3d* contact) {
  if (a == nullptr || b == nullptr) return kElementsApart;
  const TessellationSettings tessellation = CheckTessellation(command);
  Point3d own_contact{};
  if (contact == nullptr) contact = &own_contact;

  const bool a_hanger = IsClass(a, kHangerClass, kHangerVariant);
  const bool b_hanger = IsClass(b, kHangerClass, kHangerVariant);
  const bool damper = b_hanger && IsClass(a, kDuctElementClass, kDamperVariant);
  if (damper && !DamperMayMeetHanger(a)) return kElementsApart;
  const NominalSize size = ReadNominalSize(a, damper, true);

  int r = kPairApart;
  bool shared = false;
  Point3d shared_at{0.0, 0.0, 0.0};
  for (const SubrecordNode* nb = b->firstSubrecord; nb != nullptr; nb = nb->next) {
    if (!IsSolidKind(nb->kind, nb->data)) continue;
    Extents box_b;
    if (!PrimitiveExtents(nb->kind, nb->data, &box_b)) continue;

    for (const SubrecordNode* na = a->firstSubrecord; na != nullptr && r != kPairMeet; na = na->next) {
      if (!IsSolidKind(na->kind, na->data)) continue;
      SizedCopy storage;
      const void* prim_a = SizedPrimitive(*na, size, damper, true, &storage);
      if (prim_a == nullptr) continue;

      const bool boxes = nb->kind == kKindSrectangle2 && na->kind == kKindSrectangle2;
      const auto* rect_a = static_cast<const SRectangle2*>(prim_a);
      const auto* rect_b = static_cast<const SRectangle2*>(nb->data);
      if (boxes && a_hanger && StraightOrCornerSides(*rect_b)) {
        if (!HangerPairMayMeet(*rect_a, *rect_b)) continue;
      } else if (boxes && b_hanger && StraightOrCornerSides(*rect_a)) {
        if (!HangerPairMayMeet(*rect_b, *rect_a)) continue;
      } else {
        Extents box_a;
        if (!PrimitiveExtents(na->kind, prim_a, &box_a)) continue;
        if (ExtentsApart(box_b, box_a)) continue;
      }

      r = InterferePrimitivePair(static_cast<int32_t>(nb->kind), nb->data, static_cast<int32_t>(na->kind), prim_a,
                                 contact, tessellation);
      if (r == kPairMeet && SleeveExcusesContact(command, sleeves, *contact, static_cast<int32_t>(na->kind), prim_a)) {
        r = kPairApart;
      }
      // Solids that share volume without crossing facets (one inside the
      // other, faces lying in one plane): remembered, so that a pair whose
      // facets cross still gives the contact.
      Point3d inside;
      if (r != kPairMeet && !shared &&
          PrimitiveVolumesOverlap(static_cast<int32_t>(nb->kind), nb->data, static_cast<int32_t>(na->kind), prim_a,
                                  &inside) &&
          !SleeveExcusesContact(command, sleeves, inside, static_cast<int32_t>(na->kind), prim_a)) {
        shared = true;
        shared_at = inside;
      }
    }
    if (r == kPairMeet) return kElementsMeet;
  }
  if (shared) {
    *contact = shared_at;
    return kElementsMeet;
  }
  return ShellsHoldSizedElement(a, b, size, damper, contact) ? kElementsMeet : kElementsApart;
}

int CheckSleeveAgainstElement(UCmd_T_Kanshou* command, const Index* sleeve, const Index* element, Point3d* contact) {
  if (sleeve == nullptr || element == nullptr) return kElementsApart;
  Point3d own_contact{};
  if (contact == nullptr) contact = &own_contact;
  const NominalSize size = ReadNominalSize(element, false, false);

  int r = kPairApart;
  for (const SubrecordNode* ns = sleeve->firstSubrecord; ns != nullptr; ns = ns->next) {
    if (ns->kind != kKindScircle2 && ns->kind != kKindSrectangle2) continue;
    Extents box_s;
    if (!PrimitiveExtents(ns->kind, ns->data, &box_s)) continue;

    for (const SubrecordNode* ne = element->firstSubrecord; ne != nullptr && r != kPairMeet; ne = ne->next) {
      if (ne->kind == kKindBrep || !IsSolidKind(ne->kind, ne->data)) continue;
      SizedCopy storage;
      const void* prim = SizedPrimitive(*ne, size, false, false, &storage);
      Extents box_e;
      if (!PrimitiveExtents(ne->kind, prim, &box_e)) continue;
      if (ExtentsApart(box_s, box_e)) continue;

      // A meet that leaves the flag unwritten counts as a crossing.
      int passage = kSideCrossing;
      r = CheckSleeveAgainstSolid(command, static_cast<int32_t>(ns->kind), ns->data, static_cast<int32_t>(ne->kind),
                                  prim, contact, &passage);
      if (r == kPairMeet && passage == kSideEndOnly) return kElementsApart;
    }
    if (r == kPairMeet) return kElementsMeet;
  }
  return kElementsApart;
}

int ElementsInterfere(const Index* a, const Index* b, const TessellationSettings& tessellation) {
  if (a == nullptr || b == nullptr) return kElementsApart;
  Point3d contact{};
  for (const SubrecordNode* nb = b->firstSubrecord; nb != nullptr; nb = nb->next) {
    if (!IsSolidKind(nb->kind, nb->data)) continue;
    for (const SubrecordNode* na = a->firstSubrecord; na != nullptr; na = na->next) {
      if (!IsSolidKind(na->kind, na->data)) continue;
      const int r = nb->kind == kKindScircle2 && na->kind == kKindScircle2
                        ? InterfereCylinderAsBox(static_cast<const SCircle2*>(nb->data), kKindScircle2, na->data,
                                                 &contact, tessellation)
                        : InterferePrimitivePair(static_cast<int32_t>(nb->kind), nb->data,
                                                 static_cast<int32_t>(na->kind), na->data, &contact, tessellation);
      if (r == kPairMeet) return kElementsMeet;
    }
  }
  return kElementsApart;
}

// ---- Oriented boxes ------------------------------------------------------------------------

bool BoxOverlapsInFrame(const SRectangle2& x, const SRectangle2& y) {
  Matrix4d to_frame;
  Matrix4d from_frame;
  AxisFrameMatricesZ(PointFromArray(x.s[0].x), PointFromArray(x.s[0].z), &to_frame, &from_frame);
  const Extents ex = ExtentsInFrame(x, to_frame);
  const Extents ey = ExtentsInFrame(y, to_frame);
  return AxisOverlaps(ex.min.x, ex.max.x, ey.min.x, ey.max.x) && AxisOverlaps(ex.min.y, ex.max.y, ey.min.y, ey.max.y) &&
         AxisOverlaps(ex.min.z, ex.max.z, ey.min.z, ey.max.z);
}

bool SplitBentBox(const SRectangle2& box, SRectangle2* first, SRectangle2* second) {
  if (box.l[0] != kJointCorner) return false;
  const Point3d o0 = PointFromArray(box.s[0].o);
  const Point3d o1 = PointFromArray(box.s[1].o);
  Point3d z0{};
  Point3d z1{};
  if (NormalizeVector(PointFromArray(box.s[0].z), &z0) != 0) return false;
  if (NormalizeVector(PointFromArray(box.s[1].z), &z1) != 0) return false;
  if (VectorsNotParallel(z0, z1) != 0) return false;
  Point3d corner{};
  const Point3d a1{o0.x + z0.x, o0.y + z0.y, o0.z + z0.z};
  const Point3d b1{o1.x + z1.x, o1.y + z1.y, o1.z + z1.z};
  if (LineLineIntersectByProjection3D(o0, a1, o1, b1, &corner) != 0) return false;

  const double cosine = std::clamp(DotProduct(z0, z1), -1.0, 1.0);
  const double lengthen = std::sin(std::acos(cosine) / 2.0) * box.s[0].r[1] / 2.0;
  const Point3d end_first{corner.x + lengthen * z0.x, corner.y + lengthen * z0.y, corner.z + lengthen * z0.z};
  const Point3d start_second{corner.x - lengthen * z1.x, corner.y - lengthen * z1.y, corner.z - lengthen * z1.z};
  SRectangle2 leg1;
  SRectangle2 leg2;
  StraightLeg(box, box.s[0], end_first, true, &leg1);
  StraightLeg(box, box.s[1], start_second, false, &leg2);
  *first = leg1;
  *second = leg2;
  return true;
}
