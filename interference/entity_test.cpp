#include "interference/entity_test.h"

#include <cstdint>

#include "entitygeom/primitive_extents.h"
#include "interference/pair_dispatch.h"
#include "store/dictionary.h"
#include "store/store.h"

namespace {

// The solid kinds that take part; everything else (brep, points, lines,
// flat discs and fans) is passed over.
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

// The n-th subrecord (from 1) when it is a solid of the test with a box.
// *more becomes false past the end of the list.
bool SolidWithBox(Index* entity, int32_t n, int32_t* kind, void** data, Point3d* min, Point3d* max,
                  bool* more) {
  *more = GetNthSubrecord(entity, n, kind, data) == 0;
  if (!*more || !IsEntityTestSolid(*kind)) return false;
  return GetPrimitiveExtents(static_cast<uint32_t>(*kind), *data, min, max) == 0;
}

// Apart on some axis: strict comparisons, so touching boxes are not apart.
bool BoxesApart(const Point3d& min_a, const Point3d& max_a, const Point3d& min_b,
                const Point3d& max_b) {
  return min_b.x > max_a.x || min_b.y > max_a.y || min_b.z > max_a.z || min_a.x > max_b.x ||
         min_a.y > max_b.y || min_a.z > max_b.z;
}

}  // namespace

int EntitiesInterfere(Index* a, Index* b, Point3d* contact) {
  if (a == nullptr || b == nullptr) return kElementsApart;
  Point3d own_contact{0.0, 0.0, 0.0};
  if (contact == nullptr) contact = &own_contact;

  bool more_b = true;
  for (int32_t n = 1; more_b; ++n) {
    int32_t kind_b = 0;
    void* data_b = nullptr;
    Point3d min_b, max_b;
    if (!SolidWithBox(b, n, &kind_b, &data_b, &min_b, &max_b, &more_b)) continue;

    bool more_a = true;
    for (int32_t m = 1; more_a; ++m) {
      int32_t kind_a = 0;
      void* data_a = nullptr;
      Point3d min_a, max_a;
      if (!SolidWithBox(a, m, &kind_a, &data_a, &min_a, &max_a, &more_a)) continue;
      if (BoxesApart(min_a, max_a, min_b, max_b)) continue;
      if (InterferePrimitivePair(kind_b, data_b, kind_a, data_a, contact) == kPairMeet)
        return kElementsMeet;
    }
  }
  return kElementsApart;
}
