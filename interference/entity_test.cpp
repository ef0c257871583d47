#include "interference/entity_test.h"

#include <cstdint>

#include "entitygeom/primitive_extents.h"
#include "interference/pair_dispatch.h"
#include "interference/volume_overlap.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/store.h"

bool IsEntityTestSolid(int32_t kind) {
  switch (kind) {
    case kKindSrectangle:
    case kKindSline2:
    case kKindScircle2:
    case kKindSarc2:
    case kKindSrectangle2:
    case kKindSpolygon2:
    case kKindSrectcircle:
    case kKindSpolyline:
    case kKindSrectangle8:
      return true;
    default:
      return false;
  }
}

namespace {

// The subrecord when it is a solid of the test with a box (the list is
// walked node by node, in list order).
bool SolidWithBox(const SubrecordNode* node, int32_t* kind, void** data, Point3d* min, Point3d* max) {
  *kind = static_cast<int32_t>(node->kind);
  *data = node->data;
  if (!IsEntityTestSolid(*kind)) return false;
  return GetPrimitiveExtents(node->kind, *data, min, max) == 0;
}

// Apart on some axis: strict comparisons, so touching boxes are not apart.
bool BoxesApart(const Point3d& min_a, const Point3d& max_a, const Point3d& min_b, const Point3d& max_b) {
  return min_b.x > max_a.x || min_b.y > max_a.y || min_b.z > max_a.z || min_a.x > max_b.x || min_a.y > max_b.y ||
         min_a.z > max_b.z;
}

}  // namespace

int EntitiesInterfere(Index* a, Index* b, Point3d* contact, const TessellationSettings& tessellation) {
  if (a == nullptr || b == nullptr) return kElementsApart;
  Point3d own_contact{0.0, 0.0, 0.0};
  if (contact == nullptr) contact = &own_contact;

  bool shared = false;
  Point3d shared_at{0.0, 0.0, 0.0};
  for (const SubrecordNode* nb = b->firstSubrecord; nb != nullptr; nb = nb->next) {
    int32_t kind_b = 0;
    void* data_b = nullptr;
    Point3d min_b, max_b;
    if (!SolidWithBox(nb, &kind_b, &data_b, &min_b, &max_b)) continue;

    for (const SubrecordNode* na = a->firstSubrecord; na != nullptr; na = na->next) {
      int32_t kind_a = 0;
      void* data_a = nullptr;
      Point3d min_a, max_a;
      if (!SolidWithBox(na, &kind_a, &data_a, &min_a, &max_a)) continue;
      if (BoxesApart(min_a, max_a, min_b, max_b)) continue;
      if (InterferePrimitivePair(kind_b, data_b, kind_a, data_a, contact, tessellation) == kPairMeet)
        return kElementsMeet;
      // Solids that share volume without crossing facets (one inside the
      // other, faces lying in one plane): remembered, so that a pair whose
      // facets cross still gives the contact.
      if (!shared && PrimitiveVolumesOverlap(kind_b, data_b, kind_a, data_a, &shared_at)) shared = true;
    }
  }
  if (shared) {
    *contact = shared_at;
    return kElementsMeet;
  }
  // One element inside the other's closed facet shell (placed parts take no
  // part here either).
  ElementVolumes va, vb;
  va.shell = ClosedFacetShell(a, false);
  vb.shell = ClosedFacetShell(b, false);
  if (va.shell.empty() && vb.shell.empty()) return kElementsApart;
  va.solids = ConvexSolidsOfElement(a);
  vb.solids = ConvexSolidsOfElement(b);
  return ShellContainment(va, vb, contact) ? kElementsMeet : kElementsApart;
}
