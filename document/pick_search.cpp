#include "document/pick_search.h"

#include "document/aperture_search.h"
#include "document/database.h"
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
  Index* entity = nullptr;
  uint64_t key = 0;
  int position = 0;
  int subIndex = 0;
  int hitKind = 0;
  ViewRecord* view = nullptr;
};

PickCursorState PickCursor;

}  // namespace

void ResetPickSearchState() { PickCursor = PickCursorState{}; }

DbStatus PickEntityAt(int continueFlag, double x, double y, double aperture, int skipMask, Index** entity,
                      uint64_t* key, int* position, int* subIndex, uint64_t* viewKey, int* hitKind, double* geometry,
                      int* color, int* style, const TessellationSettings& tessellation) {
  *entity = nullptr;
  *key = 0;
  *position = 0;
  *subIndex = 0;
  *hitKind = 0;
  const Point3d min{x - aperture, y - aperture, 0.0};
  const Point3d max{x + aperture, y + aperture, 0.0};
  Index* start = PickCursor.entity;
  if (continueFlag == 0) {
    start = CurrentStore().StoreHead;
    PickCursor.view = nullptr;
    if (Database* db = GetCurrentDatabase())
      PickCursor.view = db->Views().FindScreenAt(CurrentDrawingContext().ScreenNumber, x, y);
  }
  int flag = continueFlag != 0 ? 1 : 0;
  for (Index* e = start; e; e = e->next, flag = 0) {
    if ((e->flags & kFlagsDelBit) != 0 || GetIdNumber(EntityIdOf(*e)) == 0) continue;
    bool hit = false;
    uint64_t usedView = 0;
    if ((e->flags >> 30) == 1 && PickCursor.view) {
      const ViewRecord& view = *PickCursor.view;
      if (!ViewSearchesEntity(view, e)) continue;
      const int32_t modeNumber = static_cast<int32_t>((e->flags >> 24) & 0x3f);
      FindViewListItem(kFindClipFrameFirst, modeNumber, view.clipFrames);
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
      usedView = view.key;
    } else {
      if (!SheetSearchesEntity(e)) continue;
      CurrentClipFrame = nullptr;
      hit =
          PickPrimitive(flag, min, max, UnitMatrix, UnitMatrix, nullptr, e, skipMask, &PickCursor.position,
                        &PickCursor.subIndex, &PickCursor.hitKind, geometry, color, style, tessellation, nullptr) == 0;
    }
    if (!hit) continue;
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
  return kStPickNotFound;
}
