#include "document/aperture_search.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "document/database.h"
#include "document/entity_search_index.h"
#include "document/view_fit.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "entitygeom/pick_dispatch.h"
#include "entitygeom/view_extents.h"
#include "store/class_table.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/pick_layer_switch.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

static_assert(kStApertureNotFound == static_cast<DbStatus>(0xd4001100u));

namespace {

constexpr int32_t kClassBitmap = 60;

// Where the next continued call starts, and the view record found when the
// search began (null: sheet entities only).
Index* ApertureSearchCursor = nullptr;
ViewRecord* ApertureSearchView = nullptr;

// The entities the index names for the search begun last (when it was
// begun with the index), and the next one to test.
struct ApertureCandidateState {
  bool active = false;
  double x = 0, y = 0, halfSide = 0;
  std::vector<Index*> entities;
  size_t next = 0;
};

ApertureCandidateState ApertureCandidates;

int ModeOf(const Index* e) { return static_cast<int>(e->flags >> 30); }
int ModeNumberOf(const Index* e) { return static_cast<int>((e->flags >> 24) & 0x3f); }

const SubrecordNode* NthOfKind(const Index* entity, uint32_t kind, int n) {
  for (const SubrecordNode* node = entity->firstSubrecord; node; node = node->next) {
    if (node->kind == kind && node->data && --n == 0) return node;
  }
  return nullptr;
}

// The rectangle spanned by p and q overlaps the box, strictly on both axes.
bool RectangleOverlaps(double px, double py, double qx, double qy, const Point3d& min, const Point3d& max) {
  return std::max(px, qx) > min.x && std::min(px, qx) < max.x && std::max(py, qy) > min.y && std::min(py, qy) < max.y;
}

// A sheet `bitmap` or `ole` entity none of whose primitives was hit is still
// found when the rectangle it covers overlaps the box.
bool CoverOverlaps(const Index* e, const Point3d& min, const Point3d& max) {
  if (e->classNo == kClassBitmap) {
    const SubrecordNode* node = NthOfKind(e, kKindDloc2, 1);
    if (!node) return false;
    const auto& d = *static_cast<const DLoc2Record*>(node->data);
    return RectangleOverlaps(d.v[0][0], d.v[0][1], d.v[1][0], d.v[1][1], min, max);
  }
  if (e->classNo == kClassOle) {
    const SubrecordNode* first = NthOfKind(e, kKindPline, 1);
    const SubrecordNode* third = NthOfKind(e, kKindPline, 3);
    if (!first || !third) return false;
    const auto& a = *static_cast<const PLine*>(first->data);
    const auto& b = *static_cast<const PLine*>(third->data);
    return RectangleOverlaps(a.s[0], a.s[1], b.s[0], b.s[1], min, max);
  }
  return false;
}

// The clip frame in force as the per-kind tests read it.
const ViewClipBox* CurrentClip(ViewClipBox* box) {
  if (!CurrentClipFrame) return nullptr;
  GetViewClipBox(*CurrentClipFrame, box);
  return box;
}

}  // namespace

int ViewSearchesEntity(const ViewRecord& view, const Index* entity) {
  if (IsEntityMasked(entity, 1) != 0) return 0;
  if ((view.modelMask[ModeNumberOf(entity)] & kViewMaskNoSearch) != 0) return 0;
  const int type = GetEntityTypeIndex(entity);
  if (type >= 0 && type < kViewEntityMaskSize && (view.entityMask[type] & kViewMaskNoSearch) != 0) return 0;
  const int layer = entity->layer & 0xffff;
  const uint8_t layerBit = PickLayerSwitch != 0 ? kViewMaskNoDraw : kViewMaskNoSearch;
  if (layer < kViewLayerMaskSize && (view.layerMask[layer] & layerBit) != 0) return 0;
  if (entity->classNo == kClassClipFrame && CompareEntityName(entity, view.name) != 0) return 0;
  return 1;
}

int SheetSearchesEntity(const Index* entity) {
  const int32_t screen = CurrentDrawingContext().ScreenNumber;
  return ModeOf(entity) == 0 && screen >= 1 && screen <= 63 && ModeNumberOf(entity) == screen &&
                 IsEntityMasked(entity, 1) == 0
             ? 1
             : 0;
}

void ResetApertureSearchState() {
  ApertureSearchCursor = nullptr;
  ApertureSearchView = nullptr;
  ApertureCandidates = {};
}

namespace {

// The search's test of one entity as the chain walk meets it: false when the
// entity is passed over or missed, else true with the hit's primitive
// position.
bool ApertureHitsEntity(Index* e, const Point3d& min, const Point3d& max, int skipMask, int* index,
                        const TessellationSettings& tessellation) {
  if ((e->flags & kFlagsDelBit) != 0 || GetIdNumber(EntityIdOf(*e)) == 0) return false;
  *index = 0;
  if (ModeOf(e) == 1 && ApertureSearchView) {
    const ViewRecord& view = *ApertureSearchView;
    if (!ViewSearchesEntity(view, e)) return false;
    const int32_t modeNumber = ModeNumberOf(e);
    FindViewListItem(kFindClipFrameFirst, modeNumber, view.clipFrames);
    bool hit = false;
    do {
      ViewClipBox box;
      hit = TestPrimitiveInAperture(min, max, view.sheetToModel, view.modelToSheet, e, skipMask, index, tessellation,
                                    CurrentClip(&box)) == 0;
    } while (!hit && FindViewListItem(kFindClipFrameNext, modeNumber, nullptr) == 0);
    return hit;
  }
  if (!SheetSearchesEntity(e)) return false;
  CurrentClipFrame = nullptr;
  if (TestPrimitiveInAperture(min, max, UnitMatrix, UnitMatrix, e, skipMask, index, tessellation, nullptr) == 0)
    return true;
  if (!CoverOverlaps(e, min, max)) return false;
  *index = 0;
  return true;
}

}  // namespace

DbStatus FindEntityInAperture(int continueSearch, double x, double y, double halfSide, int skipMask,
                              uint64_t* entityNumber, int* primitiveIndex, Index** entity,
                              const TessellationSettings& tessellation) {
  *entityNumber = 0;
  *primitiveIndex = 0;
  *entity = nullptr;
  const Point3d min{x - halfSide, y - halfSide, 0.0};
  const Point3d max{x + halfSide, y + halfSide, 0.0};
  ApertureCandidateState& candidates = ApertureCandidates;
  if (continueSearch == 0) {
    ApertureSearchCursor = CurrentStore().StoreHead;
    ApertureSearchView = nullptr;
    if (Database* db = GetCurrentDatabase())
      ApertureSearchView = db->Views().FindScreenAt(CurrentDrawingContext().ScreenNumber, x, y);
    candidates.active = EntitySearchIndexEnabled();
    if (candidates.active) {
      candidates.x = x;
      candidates.y = y;
      candidates.halfSide = halfSide;
      candidates.next = 0;
      CollectSearchCandidates(ApertureSearchView ? &ApertureSearchView->modelToSheet : nullptr, min, max,
                              &candidates.entities);
    }
  } else if (candidates.active && (candidates.x != x || candidates.y != y || candidates.halfSide != halfSide)) {
    // Continued at another point: the candidates do not answer for it.
    candidates.active = false;
  }
  int index = 0;
  if (candidates.active) {
    while (candidates.next < candidates.entities.size()) {
      Index* e = candidates.entities[candidates.next++];
      if (!ApertureHitsEntity(e, min, max, skipMask, &index, tessellation)) continue;
      *entityNumber = EntityIdOf(*e);
      *primitiveIndex = index;
      *entity = e;
      ApertureSearchCursor = e->next;
      return 0;
    }
    // The walk would have ended on a test that leaves no clip frame.
    if (ApertureSearchCursor) CurrentClipFrame = nullptr;
    return kStApertureNotFound;
  }
  for (Index* e = ApertureSearchCursor; e; e = e->next) {
    if (!ApertureHitsEntity(e, min, max, skipMask, &index, tessellation)) continue;
    *entityNumber = EntityIdOf(*e);
    *primitiveIndex = index;
    *entity = e;
    ApertureSearchCursor = e->next;
    return 0;
  }
  return kStApertureNotFound;
}
