/*
 * Reads the view frame entities of the current store into a chain of ViewRecords sorted by key,
 * and passes drawing work on to the canvases registered with a drawing. Each record is filled by
 * decoding the entity's subrecords, and then gets the clip frames that carry the same name, turned
 * into sheet axes with the matrix just decoded. The finished chain hangs on the drawing context's
 * ViewListHead, which must be freed before it is built again. Extra screens are deep copies of
 * such records, kept in a chain of their own with names they own.
 */
#include "document/view_list.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "document/database.h"
#include "document/drawing_context.h"
#include "document/view_canvas.h"
#include "document/view_registry.h"
#include "platform/failure.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

// The cursor of FindViewListItem, shared by all its callers. It points into a clip frame chain it
// does not own, so it is usable only while that chain lives; a search in another chain has to
// start again with kFindClipFrameFirst.
ClipFrameRecord* CurrentClipFrame = nullptr;

// The subrecord data is copied straight into these structs by GetSubrecords, so their size has to
// match the stored layout. Adding a member to either would shift what is read.
static_assert(sizeof(Matrix4d) == 128, "a view matrix is one mat4 subrecord");
static_assert(sizeof(Point3d) == 24, "a view point is one loc subrecord");

namespace {

// The data of the first subrecord of the kind, or null.
const void* FirstSubrecordData(const Index* entity, int32_t kind) {
  // The pointer answered leads into the entity's own data. It must not be freed, and it lasts no
  // longer than the subrecord.
  for (const SubrecordNode* node = entity->firstSubrecord; node; node = node->next) {
    if (node->kind == static_cast<uint32_t>(kind)) return node->data;
  }
  return nullptr;
}

// The successor is fetched before the record is freed, as it cannot be read afterwards.
void FreeClipFrames(ClipFrameRecord* first) {
  while (first) {
    ClipFrameRecord* next = first->next;
    DbFree(first);
    first = next;
  }
}

// Reads the subrecords of a kind into up to `count` buffers and answers how
// many the entity holds, or a negative status when a copy failed.
int32_t ReadCounted(const Index* entity, int32_t kind, void* const* buffers, size_t count) {
  // The count held may be larger than `count`, which is how callers notice surplus values: with
  // three `modelno` and two buffers, two are read and 3 is answered, and DecodeViewFrame rejects
  // the entity.
  const int32_t held = CountSubrecords(entity, kind);
  const int32_t read = GetSubrecords(entity, kind, buffers, count);
  return read < 0 ? read : held;
}

// Decodes the values of a view frame (everything but its clip frames).
int DecodeViewFrame(const Index* entity, ViewRecord* r) {
  // Works kind by kind with one pattern: read what is there, reject a count that makes no sense,
  // then fill the gaps. Where the second placement has no values of its own it takes those of the
  // first, so both are usable after a 0. After a failure the record is only partly filled.
  ViewPlacement& p0 = r->placement[0];
  ViewPlacement& p1 = r->placement[1];

  // Set before reading, so that a frame without `mat4` subrecords keeps identity matrices. The
  // first one stored is sheet to model, the second model to sheet.
  MatrixIdentity(&r->sheetToModel);
  MatrixIdentity(&r->modelToSheet);
  {
    void* const buffers[] = {&r->sheetToModel, &r->modelToSheet};
    if (GetSubrecords(entity, kKindMat4, buffers, 2) < 0) return VAMO_FAIL(kViewRecordReadFailed);
  }
  std::memset(r->grid, 0, sizeof r->grid);
  if (GetSubrecords(entity, kKindGrid, {r->grid}) < 0) return VAMO_FAIL(kViewRecordReadFailed);
  r->raster = 0;
  if (GetSubrecords(entity, kKindRaster, {&r->raster}) < 0) return VAMO_FAIL(kViewRecordReadFailed);

  {
    void* const buffers[] = {&p0.modelNumber, &p1.modelNumber};
    const int32_t n = ReadCounted(entity, kKindModelno, buffers, 2);
    if (n < 0 || n > 2) return VAMO_FAIL(kViewRecordTooManyModelNos);
    if (n == 0) p0.modelNumber = p1.modelNumber = 1;
    if (n == 1) p1.modelNumber = p0.modelNumber;
  }

  // Missing masks leave zeros: a view without them hides nothing.
  std::memset(r->entityMask, 0, sizeof r->entityMask);
  std::memset(r->layerMask, 0, sizeof r->layerMask);
  std::memset(r->modelMask, 0, sizeof r->modelMask);
  // The statuses are deliberately not looked at: unlike the matrices, a mask that cannot be read
  // does not make the frame fail.
  GetSubrecords(entity, kKindEntitymask, {r->entityMask});
  GetSubrecords(entity, kKindLayermask, {r->layerMask});
  GetSubrecords(entity, kKindModelmask, {r->modelMask});

  {
    void* const buffers[] = {&p0.target, &p1.target};
    const int32_t n = ReadCounted(entity, kKindLoc, buffers, 2);
    if (n < 0 || n > 2) return VAMO_FAIL(kViewRecordTooManyLocs);
    if (n == 0) p0.target = Point3d{0.0, 0.0, 0.0};
    // Also covers n == 0, where the first target has just been set to the origin. The same
    // two-step default is used for the angles, scales and corners below.
    if (n < 2) p1.target = p0.target;
  }

  {
    void* const buffers[] = {&p0.angles.x, &p0.angles.y, &p0.angles.z, &p1.angles.x, &p1.angles.y, &p1.angles.z};
    const int32_t n = ReadCounted(entity, kKindAngle, buffers, 6);
    // Angles count only as complete triples. A negative read status fails this test as well, so it
    // needs no check of its own; the corner count below works the same way.
    if (n != 0 && n != 3 && n != 6) return VAMO_FAIL(kViewRecordBadAngleCount);
    if (n == 0) p0.angles = Point3d{0.0, 0.0, 0.0};
    if (n < 6) p1.angles = p0.angles;
  }

  {
    void* const buffers[] = {&p0.scale, &p1.scale};
    const int32_t n = ReadCounted(entity, kKindReal, buffers, 2);
    if (n < 0 || n > 2) return VAMO_FAIL(kViewRecordBadScaleOrNoMemory);
    if (n == 0) p0.scale = 1.0;
    if (n < 2) p1.scale = p0.scale;
  }

  {
    // Corners are stored as pairs of doubles without a z, so they go through a plain array first.
    // The z of the frame points is filled from the depths further down.
    double corners[4][2] = {};
    void* const buffers[] = {corners[0], corners[1], corners[2], corners[3]};
    const int32_t n = ReadCounted(entity, kKindDloc, buffers, 4);
    if (n != 0 && n != 2 && n != 4) return VAMO_FAIL(kViewRecordBadCornerOrDepth);
    if (n == 0) {
      corners[0][0] = corners[0][1] = 0.0;
      corners[1][0] = corners[1][1] = 1.0;
    }
    // With a single rectangle, say (0, 0) and (420, 297), the second placement gets the same two
    // corners. With no `dloc` at all both get the unit square.
    if (n < 4) {
      std::memcpy(corners[2], corners[0], sizeof corners[0]);
      std::memcpy(corners[3], corners[1], sizeof corners[1]);
    }
    p0.frameMin = Point3d{corners[0][0], corners[0][1], 0.0};
    p0.frameMax = Point3d{corners[1][0], corners[1][1], 0.0};
    p1.frameMin = Point3d{corners[2][0], corners[2][1], 0.0};
    p1.frameMax = Point3d{corners[3][0], corners[3][1], 0.0};
  }

  {
    double d[3] = {};
    void* const buffers[] = {&d[0], &d[1], &d[2]};
    const int32_t n = ReadCounted(entity, kKindDepth, buffers, 3);
    if (n < 0 || n > 3) return VAMO_FAIL(kViewRecordBadCornerOrDepth);
    // Depths belong to the view, not to one placement. One value serves as near, far and middle;
    // two values such as 10 and 30 give the middle 20; three are taken as stored, without checking
    // that the middle lies between the others.
    double nearZ = 0.0, farZ = 0.0, mid = 0.0;
    if (n == 1) nearZ = farZ = mid = d[0];
    if (n == 2) nearZ = d[0], farZ = d[1], mid = (d[0] + d[1]) / 2.0;
    if (n == 3) nearZ = d[0], farZ = d[1], mid = d[2];
    // Has to come after the corners, because assigning frameMin and frameMax there sets their z to
    // 0.
    for (ViewPlacement* p : {&p0, &p1}) {
      p->frameMin.z = nearZ;
      p->frameMax.z = farZ;
      p->depthMid = mid;
    }
  }
  return 0;
}

// Adds the clip frames of the current store that carry the view's name,
// newest first. 0, or kViewRecordBadScaleOrNoMemory when a record could not be allocated.
int AddViewClipFrames(ViewRecord* r) {
  // A failed allocation is remembered but does not end the search, so later frames are still
  // tried. The caller treats any result but 0 as a failed record. The record's name must not be
  // null here, since strcmp reads it; FillViewRecord sees to that.
  int result = 0;
  EntityId id = 0;
  Index* cursor = nullptr;
  for (DbStatus s = FindEntity(kSearchFirst, 0, kClassClipFrame, 0, &id, &cursor); s == 0;
       s = FindEntity(kSearchNext, 0, kClassClipFrame, 0, &id, &cursor)) {
    // The model number comes from the entity's id, so frames of models this view hides are dropped
    // before any subrecord is looked at.
    const int32_t modelNumber = GetIdModeNo(id);
    if (r->modelMask[modelNumber] & kViewMaskNoDraw) continue;
    const char* name = static_cast<const char*>(FirstSubrecordData(cursor, kKindEntname));
    if (!name || std::strcmp(name, r->name) != 0) continue;
    // A clip frame without clip data is passed over without an error.
    const PClip* clip = static_cast<const PClip*>(FirstSubrecordData(cursor, kKindPclip));
    if (!clip) continue;
    if (!AddClipFrameRecord(r, PointFromArray(clip->min), PointFromArray(clip->max), PointFromArray(clip->x),
                            PointFromArray(clip->y), modelNumber)) {
      result = VAMO_FAIL(kViewRecordBadScaleOrNoMemory);
    }
  }
  return result;
}

// Inserts in front of the first record whose key is smaller (unsigned), so
// equal keys keep their order of insertion.
ViewRecord* InsertSorted(ViewRecord* head, ViewRecord* record) {
  // Walking a pointer to the link instead of the record lets an insertion at the head work like
  // any other. The result is in descending order: inserting 5, 9 and 7 gives 9, 7, 5. The answered
  // head may be the new record, so the caller has to store it.
  ViewRecord** link = &head;
  while (*link && (*link)->key >= record->key) link = &(*link)->next;
  record->next = *link;
  *link = record;
  return head;
}

}  // namespace

// Builds one clip frame record and hangs it at the end of the view's chain, which then owns it.
// The view's modelToSheet must already be filled, as the axes and the box are both computed from
// it. Answers null, with the chain unchanged, for a null view or when memory runs out.
ClipFrameRecord* AddClipFrameRecord(ViewRecord* view, const Point3d& cornerA, const Point3d& cornerB,
                                    const Point3d& axis, const Point3d& reference, int32_t modelNumber) {
  if (!view) return nullptr;
  // Neither `next` here nor `clipFrames` of a new ViewRecord is set by this code before the chain
  // is walked, so both rely on DbAlloc handing out zeroed memory.
  auto* c = static_cast<ClipFrameRecord*>(DbAlloc(sizeof(ClipFrameRecord)));
  if (!c) return nullptr;
  c->key = modelNumber;
  // The axis, reference and corners are kept as stored too, beside the turned ones, for users that
  // need the model's own coordinates.
  c->axisStored = axis;
  c->referenceStored = reference;
  c->cornerA = cornerA;
  c->cornerB = cornerB;

  // The clip frame's axes in sheet space; a zero axis stays zero.
  Point3d turned;
  // The view matrix may scale, so the turned vectors are normalized before the frame matrices are
  // made from them.
  MultiplyPointMatrix(axis, view->modelToSheet, &turned);
  NormalizeVector(turned, &c->axis);
  MultiplyPointMatrix(reference, view->modelToSheet, &turned);
  NormalizeVector(turned, &c->reference);
  AxisFrameMatrices(c->axis, c->reference, &c->sheetToFrame, &c->frameToSheet);

  // The clip box: the corners on the sheet, turned into the frame's axes.
  Point3d a, b;
  TransformPoint(cornerA, view->modelToSheet, &a);
  MultiplyPointMatrix(a, c->sheetToFrame, &a);
  TransformPoint(cornerB, view->modelToSheet, &b);
  MultiplyPointMatrix(b, c->sheetToFrame, &b);
  // After turning, cornerA need not be the lower one: (5, 1) and (2, 4) become the box (2, 1)-(5,
  // 4). Tests against clipMin and clipMax depend on this order.
  BoundingBoxOfTwoPoints(a, b, &c->clipMin, &c->clipMax);

  // Appending keeps the chain in the order of the calls, which for AddViewClipFrames is the order
  // of the search.
  ClipFrameRecord** link = &view->clipFrames;
  while (*link) link = &(*link)->next;
  *link = c;
  return c;
}

int FillViewRecord(const Index* viewFrame, ViewRecord* record) {
  // A null argument counts as done, and nothing is written.
  if (!viewFrame || !record) return kViewRecordOk;
  record->key = EntityIdOf(*viewFrame);
  // Only a frame with exactly one name has one: two names would make its
  // clip frames ambiguous.
  record->name = nullptr;
  // The name is borrowed from the entity's subrecord, not copied. That is why the freeing
  // functions below leave `name` alone, and why a record should not outlive the entity it was read
  // from.
  if (CountSubrecords(viewFrame, kKindName) == 1) {
    record->name = static_cast<char*>(const_cast<void*>(FirstSubrecordData(viewFrame, kKindName)));
  }
  // Decoding comes first, because the clip frame search needs the model mask and the
  // model-to-sheet matrix.
  const int decoded = DecodeViewFrame(viewFrame, record);
  if (decoded != kViewRecordOk) return decoded;
  // A view without a usable name is still a valid view; it just has no clip frames, as those are
  // matched by name.
  if (!record->name) return kViewRecordOk;
  return AddViewClipFrames(record);
}

void FreeViewRecordChain(ViewRecord* head) {
  // Frees the records and their clip frames, but not the names. Records that own their name, as
  // extra screens do, need it freed beforehand.
  while (head) {
    ViewRecord* next = head->next;
    FreeClipFrames(head->clipFrames);
    DbFree(head);
    head = next;
  }
}

// Overwrites `head` without freeing what it pointed to, so an old list has to be freed first. On
// failure `head` stays null: one frame that cannot be read gives up the whole list rather than
// leaving it incomplete.
int BuildViewList(ViewRecord** head) {
  *head = nullptr;
  ViewRecord* unsorted = nullptr;
  EntityId id = 0;
  Index* cursor = nullptr;
  // The search runs backwards and each record is put in front, so the unsorted chain ends up in
  // forward store order. Together with the stable insertion below, records with equal keys would
  // keep that order.
  for (DbStatus s = FindEntity(kSearchLast, 0, kClassViewFrame, 0, &id, &cursor); s == 0;
       s = FindEntity(kSearchPrevious, 0, kClassViewFrame, 0, &id, &cursor)) {
    auto* record = static_cast<ViewRecord*>(DbAlloc(sizeof(ViewRecord)));
    if (!record) {
      FreeViewRecordChain(unsorted);
      return VAMO_FAIL(kViewListNoMemory);
    }
    // Linked before it is filled, so that a failure in FillViewRecord frees this record, and any
    // clip frames it already got, along with the others.
    record->next = unsorted;
    unsorted = record;
    if (FillViewRecord(cursor, record) != 0) {
      FreeViewRecordChain(unsorted);
      return VAMO_FAIL(kViewListBadFrame);
    }
  }
  ViewRecord* sorted = nullptr;
  while (unsorted) {
    ViewRecord* record = unsorted;
    // The step to the next record must come before InsertSorted, which rewrites `record->next`.
    unsorted = unsorted->next;
    sorted = InsertSorted(sorted, record);
  }
  *head = sorted;
  return kViewListOk;
}

// Builds into the current drawing's context. Call FreeViewList before building again, or the old
// chain is lost.
int BuildViewList() { return BuildViewList(&CurrentDrawingContext().ViewListHead); }

int FreeViewList() {
  FreeViewRecordChain(CurrentDrawingContext().ViewListHead);
  CurrentDrawingContext().ViewListHead = nullptr;
  return 0;
}

// Takes the first record with the key out of the chain and frees it; an unknown key changes
// nothing. The answer replaces the caller's head, which may have been the record freed. The name
// is not freed.
ViewRecord* FreeViewRecord(ViewRecord* head, uint64_t key) {
  ViewRecord** link = &head;
  while (*link && (*link)->key != key) link = &(*link)->next;
  if (ViewRecord* found = *link) {
    *link = found->next;
    FreeClipFrames(found->clipFrames);
    DbFree(found);
  }
  return head;
}

int FindViewListItem(int mode, int32_t key, ClipFrameRecord* head) {
  // First starts at `head`, Next starts behind the current record, and any other mode tests the
  // current record itself again. `head` is read only for First.
  if (mode == kFindClipFrameFirst) {
    CurrentClipFrame = head;
  } else if (mode == kFindClipFrameNext) {
    if (!CurrentClipFrame) return -1;
    CurrentClipFrame = CurrentClipFrame->next;
  }
  while (CurrentClipFrame && CurrentClipFrame->key != key) CurrentClipFrame = CurrentClipFrame->next;
  // First answers 0 even when no record has the key, so the caller has to look at
  // CurrentClipFrame, which is then null. In the other modes -1 reports that the chain has run
  // out.
  if (mode == kFindClipFrameFirst) return 0;
  return CurrentClipFrame ? 0 : -1;
}

// ---------------------------------------------------------------------------
// The drawing's views.

void ViewRegistry::FreeViewRecords() {
  FreeViewRecordChain(m_db.Context().ViewListHead);
  m_db.Context().ViewListHead = nullptr;
}

void ViewRegistry::BuildViewRecords() {
  // A new snapshot replaces the old one, which nobody else frees.
  FreeViewRecords();
  // A failed build leaves no list: the views then show no view frames.
  (void)BuildViewList(&m_db.Context().ViewListHead);
  // Counts attempts: a failed build is counted too.
  ++RedrawLog().viewListBuilds;
}

void Database::AddView(ViewCanvas* canvas) {
  if (!canvas) return;
  // Does not check whether the canvas is already registered; one added twice would get every call
  // twice.
  Views().Canvases().push_back(canvas);
  canvas->m_pDatabase = this;
}

void ViewRegistry::RemoveView(ViewCanvas* canvas) {
  // Drops every occurrence of the canvas. The canvas itself is not deleted.
  Canvases().erase(std::remove(Canvases().begin(), Canvases().end(), canvas), Canvases().end());
}

int64_t ViewRegistry::GetViewCount() const { return static_cast<int64_t>(Canvases().size()); }

ViewCanvas* ViewRegistry::GetViewAt(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= Canvases().size()) return nullptr;
  return Canvases()[static_cast<size_t>(index)];
}

Window* ViewRegistry::GetViewWindow(int index) const {
  const ViewCanvas* canvas = GetViewAt(index);
  return canvas ? canvas->m_pWindow : nullptr;
}

Window* ViewRegistry::GetActiveViewWnd() const { return CurrentView() ? CurrentView()->m_pWindow : nullptr; }

void ViewRegistry::ScreenToClientActive(int* x, int* y) const {
  // Without a current view the coordinates stay as they are.
  if (CurrentView()) CurrentView()->ScreenToClient(x, y);
}

namespace {

// Moves a device offset 0.1 away from zero and truncates it; offsets
// beyond the int range stop at its ends.
int ToDevice(double v) {
  // The shift absorbs small rounding errors just below a whole pixel: 9.95 becomes 10.05 and gives
  // 10, while 9.85 becomes 9.95 and gives 9. Negative values mirror this, so -9.95 gives -10.
  const double moved = v > 0.0 ? v + 0.1 : v - 0.1;
  // The negated comparison is also true for NaN, which gives 0. The range has to be checked before
  // the cast, because converting a double that does not fit an int is undefined.
  if (!(moved < static_cast<double>(INT_MAX))) return moved != moved ? 0 : INT_MAX;
  if (!(moved > static_cast<double>(INT_MIN))) return INT_MIN;
  return static_cast<int>(moved);
}

}  // namespace

int ViewRegistry::WorldToScreenX(double x) const {
  // Needs a current view, unlike GetActiveViewWnd and ScreenToClientActive, which cope without
  // one. The same holds for WorldToScreenY.
  return ToDevice((x - CurrentView()->m_dOriginX) * CurrentView()->m_dScaleX);
}

int ViewRegistry::WorldToScreenY(double y) const {
  return ToDevice((y - CurrentView()->m_dOriginY) * CurrentView()->m_dScaleY);
}

// ---------------------------------------------------------------------------
// Calls on every view. The redraws also note what they redrew in
// Views().RedrawLog(), which is what a drawing without views shows of them.

void ViewRegistry::ForEachViewRefresh() {
  for (ViewCanvas* view : Canvases()) {
    if (view) view->PostRefresh();
  }
}

void ViewRegistry::RedrawAllViews() {
  ++RedrawLog().allViews;
  for (ViewCanvas* view : Canvases()) {
    if (view) view->PostRedraw();
  }
}

void ViewRegistry::RedrawViewsOfScreen(int screen) {
  RedrawLog().screens.push_back(screen);
  for (ViewCanvas* view : Canvases()) {
    // Only canvases showing this screen are redrawn, but the log above notes the screen even when
    // none does.
    if (view && view->m_nScreen == screen) view->PostRedraw();
  }
}

void ViewRegistry::DrawHistoryInViews(Index* fromEntity) {
  RedrawLog().historyFrom.push_back(fromEntity);
  for (ViewCanvas* view : Canvases()) {
    if (!view) continue;
    // Drawing happens only between a successful BeginDrawOnWindow and its EndDraw. The refresh is
    // posted even when the window could not be drawn on; the two entity drawing functions further
    // down skip it in that case.
    if (view->BeginDrawOnWindow()) {
      view->DrawHistory(fromEntity);
      view->EndDraw();
    }
    view->PostRefresh();
  }
}

void ViewRegistry::RedrawChangedEntities(const std::vector<Index*>& left, const std::vector<Index*>& cameBack) {
  ++RedrawLog().changedEntities;
  // An entity that left and came back in the same step is drawn again, not
  // erased first.
  std::vector<const Index*> back(cameBack.begin(), cameBack.end());
  // Sorted for the binary search below, which runs for each entity that left and again for each
  // view.
  std::sort(back.begin(), back.end());
  constexpr int kEraseColour = 299;
  for (ViewCanvas* view : Canvases()) {
    if (!view) continue;
    if (view->BeginDrawOnWindow()) {
      // Everything is erased before anything is drawn. In the opposite order, erasing could paint
      // over entities just drawn where they cross.
      for (Index* entity : left) {
        if (!entity || std::binary_search(back.begin(), back.end(), entity)) continue;
        view->DrawEntity(entity, nullptr, kEraseColour, -1, -1, 0);
      }
      for (Index* entity : cameBack) {
        // An entity in the list may have been deleted again since; its delete flag keeps it off
        // the screen.
        if (entity && !(entity->flags & kFlagsDelBit)) view->DrawEntity(entity, nullptr, -1, -1, -1, 0);
      }
      view->EndDraw();
    }
    view->PostRefresh();
  }
}

void ViewRegistry::RemoveMarkersInViews(int n) {
  for (ViewCanvas* view : Canvases()) {
    if (!view) continue;
    if (view->BeginDrawOnWindow()) {
      view->RemoveMarkers(n);
      view->EndDraw();
    }
    view->PostRefresh();
  }
}

void ViewRegistry::AddMarkerInViews(int snapKind, int shape, int colour, double x, double y) {
  for (ViewCanvas* view : Canvases()) {
    if (!view) continue;
    if (view->BeginDrawOnWindow()) {
      view->AddMarker(shape, colour, snapKind, x, y);
      view->EndDraw();
    }
    view->PostRefresh();
  }
}

void ViewRegistry::DrawEntityInViews(Index* entity, const ViewRecord* view, int colour, int lineType, int lineWidth) {
  for (ViewCanvas* canvas : Canvases()) {
    // The short-circuit matters: BeginDrawOnWindow is called only on a canvas that exists, and a
    // canvas that refuses gets neither EndDraw nor a refresh.
    if (!canvas || !canvas->BeginDrawOnWindow()) continue;
    canvas->DrawEntity(entity, view, colour, lineType, lineWidth, 0);
    canvas->EndDraw();
    canvas->PostRefresh();
  }
}

void ViewRegistry::DrawEntityListInViews(const std::vector<Index*>& entities, const ViewRecord* view, int colour,
                                         int lineType, int lineWidth) {
  for (ViewCanvas* canvas : Canvases()) {
    if (!canvas || !canvas->BeginDrawOnWindow()) continue;
    // The whole list is drawn within one begin and end, with a single refresh per canvas, which is
    // why this is not a loop over DrawEntityInViews.
    for (Index* entity : entities) canvas->DrawEntity(entity, view, colour, lineType, lineWidth, 0);
    canvas->EndDraw();
    canvas->PostRefresh();
  }
}

void ViewRegistry::AddRubberToViews(BaseRubber* rubber) {
  for (ViewCanvas* view : Canvases()) {
    // Every canvas is handed the same rubber object, not a copy of its own.
    if (view) view->AddRubber(rubber);
  }
}

// Hands out the stored start values as they are. All pointers are written without a check, so none
// may be null; the same goes for GetViewSettingsB.
void ViewRegistry::GetViewSettingsA(int32_t* screen, double* a, double* b, int64_t* c, int64_t* d) const {
  *screen = ClipStartA().screen;
  *a = ClipStartA().a;
  *b = ClipStartA().b;
  *c = ClipStartA().c;
  *d = ClipStartA().d;
}

void ViewRegistry::GetViewSettingsB(int32_t* direction, int32_t* screen, double* a, double* b, int64_t* c,
                                    int64_t* d) const {
  *direction = ClipStartB().direction;
  *screen = ClipStartB().screen;
  *a = ClipStartB().a;
  *b = ClipStartB().b;
  *c = ClipStartB().c;
  *d = ClipStartB().d;
}

// ---------------------------------------------------------------------------
// Extra screens.

int64_t ViewRegistry::DuplicateExtraScreen(const ViewRecord* source) {
  // Answers the number of the new screen, which is also its key, or 0 when there is no source or
  // memory ran out. The copy shares no chain or name with the source and so may outlive it.
  if (!source) return 0;
  auto* copy = static_cast<ViewRecord*>(DbAlloc(sizeof(ViewRecord)));
  if (!copy) return 0;
  // This also copies the source's pointers. Clip frames, next and name must be replaced before
  // anything can free the copy, or the source's own data would be freed with it.
  std::memcpy(copy, source, sizeof *copy);
  copy->clipFrames = nullptr;
  copy->next = nullptr;
  copy->name = static_cast<char*>(DbAlloc(kExtraScreenNameSize));
  bool complete = copy->name != nullptr;
  ClipFrameRecord** link = &copy->clipFrames;
  for (const ClipFrameRecord* c = source->clipFrames; complete && c; c = c->next) {
    auto* clip = static_cast<ClipFrameRecord*>(DbAlloc(sizeof(ClipFrameRecord)));
    if (!clip) {
      complete = false;
      break;
    }
    std::memcpy(clip, c, sizeof *clip);
    // Ends the copied chain at every step, so a copy broken off halfway can still be freed.
    clip->next = nullptr;
    *link = clip;
    link = &clip->next;
  }
  if (!complete) {
    // The name was allocated for this copy, and FreeViewRecordChain does not free names.
    DbFree(copy->name);
    FreeViewRecordChain(copy);
    return 0;
  }
  // The number is taken only once the copy is complete, so a failed attempt uses none up. With the
  // number 3 the name is the dummy view prefix followed by 3, which is what RemoveDummyViews looks
  // for.
  const int64_t number = NextExtraScreen();
  copy->key = static_cast<uint64_t>(number);
  std::snprintf(copy->name, kExtraScreenNameSize, "%s%lld", kDummyViewPrefix, static_cast<long long>(number));
  copy->next = ExtraScreens();
  ExtraScreens() = copy;
  ++NextExtraScreen();
  return number;
}

void ViewRegistry::FreeExtraScreens() {
  while (ExtraScreens()) {
    // The name goes first, while the record still exists. FreeViewRecord then finds the head at
    // once, as it is searching for the head's own key, and answers the next record as the new
    // head.
    DbFree(ExtraScreens()->name);
    ExtraScreens()->name = nullptr;
    ExtraScreens() = FreeViewRecord(ExtraScreens(), ExtraScreens()->key);
  }
}

void ViewRegistry::RemoveDummyViews() {
  // Leaves out the terminating zero, so strncmp compares the prefix alone and any number behind it
  // matches.
  constexpr size_t kPrefixLength = sizeof kDummyViewPrefix - 1;
  // The store head need not be the first entity, so the walk first goes back to the beginning.
  Index* entity = m_db.Store().StoreHead;
  while (entity && entity->prev) entity = entity->prev;
  for (; entity; entity = entity->next) {
    for (SubrecordNode* node = entity->firstSubrecord; node; node = node->next) {
      Index** slot = nullptr;
      // Only subrecords that hold a chain of child entities are of interest. The slot is the place
      // where that chain's head is kept, so RemoveEntity can change it when the first child goes.
      if (GetChildChainSlot(static_cast<int32_t>(node->kind), node->data, &slot) != 0 || !slot) continue;
      for (Index* child = *slot; child;) {
        // Fetched before the removal, after which the child's links can no longer be relied on.
        Index* next = child->next;
        const char* name = static_cast<const char*>(FirstSubrecordData(child, kKindEntname));
        if (name && std::strncmp(name, kDummyViewPrefix, kPrefixLength) == 0) RemoveEntity(slot, child);
        child = next;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The drawing's names for these, which the converters call.

void Database::RemoveView(ViewCanvas* canvas) { Views().RemoveView(canvas); }

int64_t Database::GetViewCount() const { return Views().GetViewCount(); }

ViewCanvas* Database::GetViewAt(int index) const { return Views().GetViewAt(index); }

Window* Database::GetViewWindow(int index) const { return Views().GetViewWindow(index); }

Window* Database::GetActiveViewWnd() const { return Views().GetActiveViewWnd(); }

// ---------------------------------------------------------------------------
// The drawing's names for these, which the other folders call.

void Database::BuildViewRecords() { Views().BuildViewRecords(); }

void Database::RemoveDummyViews() { Views().RemoveDummyViews(); }
