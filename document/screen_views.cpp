// The view records on the screens of a drawing, the extra screens, and the
// layer mask of one view.
#include <algorithm>
#include <cstring>

#include "document/database.h"
#include "document/view_canvas.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "geometry/vector.h"

namespace {

// The screen number sits in bits 56 to 61 of a key: 0x0500000000000001 belongs to screen 5. The
// small keys of extra screens give 0, which is how the lookups tell them apart.
constexpr int kScreenShift = 56;
constexpr uint64_t kScreenBits = 0x3F;

int64_t ScreenOfKey(uint64_t key) { return static_cast<int64_t>((key >> kScreenShift) & kScreenBits); }

bool IsSheet(int64_t number) { return number >= 1 && number <= 63; }

// The first placement's rectangle, edges included, whichever corner is which.
bool RectangleHolds(const ViewRecord& record, double x, double y) {
  const ViewPlacement& p = record.placement[0];
  const double x0 = std::min(p.frameMin.x, p.frameMax.x);
  const double x1 = std::max(p.frameMin.x, p.frameMax.x);
  const double y0 = std::min(p.frameMin.y, p.frameMax.y);
  const double y1 = std::max(p.frameMin.y, p.frameMax.y);
  return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// Head of the drawing's linked view records, null when there are none. The plan view can answer
// only in that case.
ViewRecord* ViewListOf(const Database& db) { return db.Context().ViewListHead; }

}  // namespace

ViewRecord* ViewRegistry::PlanViewOf(int64_t number) const {
  if (!m_pPlanView || !IsSheet(number) || ViewListOf(m_db) != nullptr) return nullptr;
  return ScreenOfKey(m_pPlanView->key) == number ? m_pPlanView : nullptr;
}

ViewRecord* ViewRegistry::FindScreen(int64_t number, int occurrence) const {
  if (!IsSheet(number)) return occurrence == 1 ? FindExtraScreen(static_cast<uint64_t>(number)) : nullptr;
  if (occurrence < 1) return nullptr;
  for (ViewRecord* r = ViewListOf(m_db); r; r = r->next) {
    // Only a match counts down. With records on screens 5, 3, 5, occurrence 2 of screen 5 is the
    // third record.
    if (ScreenOfKey(r->key) == number && --occurrence == 0) return r;
  }
  // The countdown may also reach 1 here because a single record matched a request for the second.
  // PlanViewOf then still answers null, since the list is not empty.
  return occurrence == 1 ? PlanViewOf(number) : nullptr;
}

ViewRecord* ViewRegistry::FindScreenAt(int64_t number, double x, double y) const {
  if (!IsSheet(number)) {
    ViewRecord* extra = FindExtraScreen(static_cast<uint64_t>(number));
    return extra && RectangleHolds(*extra, x, y) ? extra : nullptr;
  }
  for (ViewRecord* r = ViewListOf(m_db); r; r = r->next) {
    // Where rectangles overlap, the record earlier in the list wins.
    if (ScreenOfKey(r->key) == number && RectangleHolds(*r, x, y)) return r;
  }
  ViewRecord* plan = PlanViewOf(number);
  return plan && RectangleHolds(*plan, x, y) ? plan : nullptr;
}

ViewRecord* ViewRegistry::FindScreenAtPoint(int64_t number, const Point3d& point) const {
  return FindScreenAt(number, point.x, point.y);
}

ViewRecord* ViewRegistry::FindScreenById(uint64_t id) const {
  if (ScreenOfKey(id) == 0) return FindExtraScreen(id);
  for (ViewRecord* r = ViewListOf(m_db); r; r = r->next) {
    if (r->key == id) return r;
  }
  ViewRecord* plan = PlanViewOf(ScreenOfKey(id));
  // PlanViewOf compares the screen number alone, so the full key has to be checked as well.
  return plan && plan->key == id ? plan : nullptr;
}

ViewRecord* ViewRegistry::FindViewByName(const ViewRecord* previous, const char* name) const {
  if (!name) return nullptr;
  // Passing the last result back as previous continues behind it, which walks through all views
  // sharing a name; null starts at the head.
  for (ViewRecord* r = previous ? previous->next : ViewListOf(m_db); r; r = r->next) {
    if (r->name && std::strcmp(r->name, name) == 0) return r;
  }
  return nullptr;
}

ViewRecord* ViewRegistry::FindExtraScreen(uint64_t id) const {
  for (ViewRecord* r = ExtraScreens(); r; r = r->next) {
    if (r->key == id) return r;
  }
  return nullptr;
}

ViewRecord* ViewRegistry::DetachExtraScreen(uint64_t id) {
  // link points at the pointer that leads to the record, either the head or a next field, so
  // removing the first record needs no special case. The record passes to the caller with its next
  // cleared.
  for (ViewRecord** link = &ExtraScreens(); *link; link = &(*link)->next) {
    ViewRecord* r = *link;
    if (r->key != id) continue;
    *link = r->next;
    r->next = nullptr;
    return r;
  }
  return nullptr;
}

ViewRecord* ViewRegistry::CloneExtraScreen(uint64_t id) {
  const ViewRecord* source = FindExtraScreen(id);
  if (!source) return nullptr;
  const int64_t number = DuplicateExtraScreen(source);
  return number ? FindExtraScreen(static_cast<uint64_t>(number)) : nullptr;
}

// Records still shown are taken out first, the rest are freed, and the kept chain becomes the new
// list; freeing earlier would destroy records that canvases show. Each kept record goes in front,
// so the list ends up in reverse canvas order.
void ViewRegistry::RebuildExtraScreens() {
  ViewRecord* kept = nullptr;
  for (const ViewCanvas* view : Canvases()) {
    if (!view || view->m_nScreen <= 63) continue;
    ViewRecord* r = DetachExtraScreen(static_cast<uint64_t>(view->m_nScreen));
    // A second canvas on the same extra screen finds it already detached and is passed over.
    if (!r) continue;
    r->next = kept;
    kept = r;
  }
  FreeExtraScreens();  // what no view shows any more
  ExtraScreens() = kept;
  // Numbering restarts and is pushed past the largest kept key: with 66 and 70 kept and a start no
  // higher than 70, the next is 71.
  NextExtraScreen() = kFirstExtraScreen;
  for (const ViewRecord* r = ExtraScreens(); r; r = r->next) {
    if (static_cast<int64_t>(r->key) >= NextExtraScreen()) NextExtraScreen() = static_cast<int64_t>(r->key) + 1;
  }
}

// Answers 0 for an unknown screen, a null mask, an equal mask or a failed commit, and 1 only when
// the mask changed.
int ViewRegistry::SetScreenLayerMask(uint64_t screenId, const uint8_t mask[kLayerTableSize]) {
  ViewRecord* record = FindScreenById(screenId);
  if (!record || !mask || std::memcmp(record->layerMask, mask, sizeof record->layerMask) == 0) return 0;
  uint8_t previous[kViewLayerMaskSize];
  std::memcpy(previous, record->layerMask, sizeof previous);
  std::memcpy(record->layerMask, mask, sizeof record->layerMask);
  // An extra screen is a record only: no frame entity carries its mask (and
  // its key, a small number, could name an unrelated entity).
  if (ScreenOfKey(screenId) == 0) return 1;

  Index* frame = nullptr;
  bool committed = CopyEntityByNumber(screenId, &frame) == kDbOk && frame;
  if (committed) {
    // The old mask goes before the new one is added, so the frame does not carry both. The chain
    // stops at the first failure, and the copy is then freed here.
    committed = DeleteSubrecordsOfKind(frame, kKindLayermask) == kDbOk &&
                AddSubrecords(frame, kKindLayermask, {record->layerMask}) == kDbOk &&
                CommitEntity(frame, kCommitAdd) == kDbOk;
    if (!committed) FreeEntity(frame);
  }
  if (!committed) {
    // The record must keep showing what the drawing holds.
    std::memcpy(record->layerMask, previous, sizeof previous);
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// The drawing's names for these, which the other folders call.

void Database::RebuildExtraScreens() { Views().RebuildExtraScreens(); }
