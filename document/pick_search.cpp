/*
 * Finds the next entity whose geometry meets a small square around a point, one hit per call.
 * PickEntityAt takes entities either from a candidate list gathered through the search index or by
 * walking the store's chain, and puts both through the same test, which chooses the view, clip
 * frame and matrices. A hit leaves its place in PickCursor and PickCandidates, which outlive the
 * call, and a continued call resumes from them, so a call with flag 0 has to come first.
 */
#include "document/pick_search.h"

#include <vector>

#include "document/aperture_search.h"
#include "document/database.h"
#include "document/entity_search_index.h"
#include "document/view_fit.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "entitygeom/pick_dispatch.h"
#include "entitygeom/view_extents.h"
#include "store/index.h"
#include "store/store.h"

static_assert(kStPickNotFound == static_cast<DbStatus>(0xd4901100u));

namespace {

// Where the last hit lay, so that a continued call resumes after it.
struct PickCursorState {
  // Null until the first hit; a continued call takes it as the place to start.
  Index* entity = nullptr;
  uint64_t key = 0;
  int position = 0;
  int subIndex = 0;
  int hitKind = 0;
  // Chosen when a search begins and kept for its continued calls; null when no view was found or
  // there is no current database.
  ViewRecord* view = nullptr;
};

PickCursorState PickCursor;

// The entities the index names for the search begun last (when it was
// begun with the index), and where the last hit lies among them.
struct PickCandidateState {
  bool active = false;
  double x = 0, y = 0, aperture = 0;
  std::vector<Index*> entities;
  // Stays on the hit entity instead of moving past it, because further parts of that entity may
  // still be hit.
  size_t at = 0;
};

PickCandidateState PickCandidates;

// The search's test of one entity as the chain walk meets it, with the
// continue flag it gets there; the view key used goes to *usedView.
bool PickHitsEntity(Index* e, int flag, const Point3d& min, const Point3d& max, int skipMask, double* geometry,
                    int* color, int* style, const TessellationSettings& tessellation, uint64_t* usedView) {
  if ((e->flags & kFlagsDelBit) != 0 || GetIdNumber(EntityIdOf(*e)) == 0) return false;
  *usedView = 0;
  // Top two flag bits equal to 1 send the entity through the view; without a view it falls to the
  // sheet test below.
  if ((e->flags >> 30) == 1 && PickCursor.view) {
    const ViewRecord& view = *PickCursor.view;
    if (!ViewSearchesEntity(view, e)) return false;
    // Bits 24 to 29 give the mode number, 0 to 63: flags 0x45000000 have top bits 1 and mode
    // number 5.
    const int32_t modeNumber = static_cast<int32_t>((e->flags >> 24) & 0x3f);
    FindViewListItem(kFindClipFrameFirst, modeNumber, view.clipFrames);
    bool hit = false;
    // The body runs once even when CurrentClipFrame is null; clip is then null too and the
    // primitive is tested unclipped.
    do {
      ViewClipBox box;
      const ViewClipBox* clip = nullptr;
      if (CurrentClipFrame) {
        GetViewClipBox(*CurrentClipFrame, &box);
        clip = &box;
      }
      hit = PickPrimitive(flag, min, max, view.sheetToModel, view.modelToSheet, view.name, e, skipMask,
                          &PickCursor.position, &PickCursor.subIndex, &PickCursor.hitKind, geometry, color, style,
                          tessellation, clip) == 0;
    } while (!hit && FindViewListItem(kFindClipFrameNext, modeNumber, nullptr) == 0);
    *usedView = view.key;
    return hit;
  }
  if (!SheetSearchesEntity(e)) return false;
  CurrentClipFrame = nullptr;
  return PickPrimitive(flag, min, max, UnitMatrix, UnitMatrix, nullptr, e, skipMask, &PickCursor.position,
                       &PickCursor.subIndex, &PickCursor.hitKind, geometry, color, style, tessellation, nullptr) == 0;
}

DbStatus ReportPickHit(Index* e, uint64_t usedView, Index** entity, uint64_t* key, int* position, int* subIndex,
                       uint64_t* viewKey, int* hitKind) {
  // PickPrimitive was given the cursor's position, sub-index and hit kind to update in place, so
  // just the entity and key are added here.
  PickCursor.entity = e;
  PickCursor.key = EntityIdOf(*e);
  *entity = e;
  *key = PickCursor.key;
  *position = PickCursor.position;
  *subIndex = PickCursor.subIndex;
  *hitKind = PickCursor.hitKind;
  *viewKey = usedView;
  return 0;
}

}  // namespace

// With the entity null and the candidates inactive, a continued call after this finds nothing
// until a new search begins.
void ResetPickSearchState() {
  PickCursor = PickCursorState{};
  PickCandidates = PickCandidateState{};
}

DbStatus PickEntityAt(int continueFlag, double x, double y, double aperture, int skipMask, Index** entity,
                      uint64_t* key, int* position, int* subIndex, uint64_t* viewKey, int* hitKind, double* geometry,
                      int* color, int* style, const TessellationSettings& tessellation) {
  *entity = nullptr;
  *key = 0;
  *position = 0;
  *subIndex = 0;
  *hitKind = 0;
  // For x 100, y 50 and aperture 2 the square runs from (98, 48) to (102, 52).
  const Point3d min{x - aperture, y - aperture, 0.0};
  const Point3d max{x + aperture, y + aperture, 0.0};
  Index* start = PickCursor.entity;
  PickCandidateState& candidates = PickCandidates;
  if (continueFlag == 0) {
    start = CurrentStore().StoreHead;
    PickCursor.view = nullptr;
    if (Database* db = GetCurrentDatabase())
      PickCursor.view = db->Views().FindScreenAt(CurrentDrawingContext().ScreenNumber, x, y);
    candidates.active = EntitySearchIndexEnabled();
    if (candidates.active) {
      candidates.x = x;
      candidates.y = y;
      candidates.aperture = aperture;
      candidates.at = 0;
      CollectSearchCandidates(PickCursor.view ? &PickCursor.view->modelToSheet : nullptr, min, max,
                              &candidates.entities);
    }
  } else if (candidates.active &&
             (candidates.x != x || candidates.y != y || candidates.aperture != aperture ||
              candidates.at >= candidates.entities.size() || candidates.entities[candidates.at] != start)) {
    // Continued at another point, or after a search that ended: the
    // candidates do not answer for it.
    candidates.active = false;
  }
  // Set just for the first entity a continued call tests; both loops clear it as they step on.
  int flag = continueFlag != 0 ? 1 : 0;
  uint64_t usedView = 0;
  if (candidates.active) {
    for (; candidates.at < candidates.entities.size(); ++candidates.at, flag = 0) {
      Index* e = candidates.entities[candidates.at];
      if (PickHitsEntity(e, flag, min, max, skipMask, geometry, color, style, tessellation, &usedView))
        return ReportPickHit(e, usedView, entity, key, position, subIndex, viewKey, hitKind);
    }
    // The walk would have ended on a test that leaves no clip frame.
    if (start) CurrentClipFrame = nullptr;
    return kStPickNotFound;
  }
  for (Index* e = start; e; e = e->next, flag = 0) {
    if (PickHitsEntity(e, flag, min, max, skipMask, geometry, color, style, tessellation, &usedView))
      return ReportPickHit(e, usedView, entity, key, position, subIndex, viewKey, hitKind);
  }
  return kStPickNotFound;
}
