// The services every command has: its bar frame, the relays to the 3D
// window of the drawing's frame, the drawing's pick target, the temporary
// 3D paint and highlight of entities, and the drop-down values from the
// settings.
#include <cstdint>

#include "commands/naro_cmd.h"
#include "commands/reform_manager.h"
#include "commands/search_manager.h"
#include "document/command_history.h"
#include "document/database.h"
#include "document/shading.h"
#include "platform/settings.h"
#include "platform/window_messages.h"
#include "store/dictionary.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

// Render request codes of the frame (message kWmRenderRequest).
constexpr uint64_t kRenderHasWindow = 2;
constexpr uint64_t kRenderViewData = 3;
constexpr uint64_t kRenderWalkCamera = 5;
constexpr uint64_t kRenderFlyToKeyframe = 6;
constexpr uint64_t kRenderSetKeyframe = 7;
constexpr uint64_t kRenderGuideText = 10;
constexpr uint64_t kRenderGetKeyframe = 14;

// The paint list: the drawing's entity of this class, one `ino` per
// painted entity.
constexpr int32_t kClassPaintList = 98;
// Paint modes of subrecord 176 and their colours.
constexpr int32_t kPaintMode1 = 1;
constexpr int32_t kPaintMode2 = 2;
constexpr int32_t kPaintHighlight = 3;
constexpr int32_t kPaintMode1Color = 280;
constexpr int32_t kHighlightColor = 281;
// Saved paint states of the highlight map.
constexpr int32_t kStateMode1 = -2;
constexpr int32_t kStateUnpainted = -1;

constexpr int kMinLayer = 1;
constexpr int kMaxLayer = 1549;

// Sends the render request to the frame; false (and *answer 0) without a
// frame window.
bool SendRenderRequest(const NaroCmd& command, uint64_t code, const void* data, int64_t* answer = nullptr) {
  if (answer) *answer = 0;
  Window* frame = command.GetFrameWnd();
  if (!frame) return false;
  const int64_t result = SendWindowMessage(frame, kWmRenderRequest, code, reinterpret_cast<intptr_t>(data));
  if (answer) *answer = result;
  return true;
}

// The stored paint list, or null when the drawing has none.
Index* FindPaintList(EntityId* id) {
  Index* cursor = nullptr;
  *id = 0;
  if (FindEntity(kSearchFirst, 0, kClassPaintList, 0, id, &cursor) != kDbOk) return nullptr;
  return cursor;
}

// Makes the drawing's paint list (empty, layer 0) and stores it; false
// when it cannot be made.
bool CreatePaintList() {
  Index* list = nullptr;
  if (NewEntity(&list) != kDbOk || !list) return false;
  // New entities are zero-filled: mode 0, layer 0.
  if (SetEntityClass(list, kClassPaintList) != kDbOk || CommitEntity(list, kCommitAdd) != kDbOk) {
    FreeEntity(list);
    return false;
  }
  return true;
}

// Deletes every `ino` of the list that holds the entity; true when one went.
bool RemoveListed(Index* list, EntityId entity) {
  bool removed = false;
  for (int32_t n = CountSubrecords(list, kKindIno); n >= 1; --n) {
    EntityId listed = 0;
    if (GetSubrecord(list, kKindIno, n, &listed) == kDbOk && listed == entity &&
        DeleteSubrecord(list, kKindIno, n) == kDbOk)
      removed = true;
  }
  return removed;
}

// Stores the edited copy of the paint list; the copy is freed when it
// cannot be stored.
bool StorePaintList(Index* copy) {
  if (CommitEntity(copy, kCommitAdd) == kDbOk) return true;
  FreeEntity(copy);
  return false;
}

// Lists the entity once in the paint list, making the list when the drawing
// has none. False when the list cannot be made or written.
bool ListPainted(EntityId entity) {
  EntityId listId = 0;
  if (!FindPaintList(&listId) && (!CreatePaintList() || !FindPaintList(&listId))) return false;
  Index* copy = nullptr;
  if (CopyEntityByNumber(listId, &copy) != kDbOk || !copy) return false;
  RemoveListed(copy, entity);
  const EntityId number = entity;
  if (AddSubrecords(copy, kKindIno, {&number}) != kDbOk) {
    FreeEntity(copy);
    return false;
  }
  return StorePaintList(copy);
}

// Hands the copy back to the store; a copy the store refuses is freed.
bool StoreCopy(Index* copy) {
  if (AddEntityChain(copy) == kDbOk) return true;
  FreeEntity(copy);
  return false;
}

}  // namespace

// ---- Bar frame ------------------------------------------------------------------

bool NaroCmd::CreateBarFrame(NaroCmdBar* bar) {
  if (m_pBarFrame) {
    m_pBarFrame->DestroyWindow();
    m_pBarFrame.reset();
  }
  m_pBarFrame = MakeCommandFrame();
  if (!m_pBarFrame) return false;
  if (!m_pBarFrame->Create(bar, this)) {
    m_pBarFrame.reset();
    return false;
  }
  return true;
}

void NaroCmd::Activate(bool show) {
  if (m_pBarFrame && m_pBarFrame->IsVisible() != show) m_pBarFrame->Show(show);
}

void NaroCmd::Terminate() {
  if (m_pBarFrame) {
    m_pBarFrame->DestroyWindow();
    m_pBarFrame.reset();
  }
  const int restore = m_nRestore;
  if (restore & 0x2) ReformManager::SetLengthSwitch(restore & 0x1 ? 1 : 0);
  if (restore & 0x20) ReformManager::SetAngleSwitch(restore & 0x10 ? 1 : 0);
  if (restore & 0x2000) {
    if (restore & 0x1000)
      ReformManager::SetAnglePitchXY();
    else
      ReformManager::TakeAnglePitch(m_dRestoreAnglePitch);
  }
  if (restore & 0x200) SearchManager::SetFreeFirst(restore & 0x100 ? 1 : 0);
}

// ---- Render-window relays -----------------------------------------------------------

bool NaroCmd::HasRenderWnd() const {
  int64_t answer = 0;
  return SendRenderRequest(*this, kRenderHasWindow, nullptr, &answer) && answer != 0;
}

void* NaroCmd::GetRenderViewData() const {
  void* data = nullptr;
  int64_t answer = 0;
  if (!SendRenderRequest(*this, kRenderViewData, &data, &answer) || answer == 0) return nullptr;
  return data;
}

bool NaroCmd::GetRenderCamera(RenderKeyframeData* keyframe) const {
  if (!keyframe) return false;
  int64_t answer = 0;
  return SendRenderRequest(*this, kRenderGetKeyframe, keyframe, &answer) && answer != 0;
}

void NaroCmd::SetRenderCamera(const RenderKeyframeData& keyframe, int moving) {
  SendRenderRequest(*this, moving ? kRenderFlyToKeyframe : kRenderSetKeyframe, &keyframe);
}

void NaroCmd::ResetRenderCamera() { SendRenderRequest(*this, kRenderWalkCamera, nullptr); }

void NaroCmd::SetRenderGuide(const char* text) { SendRenderRequest(*this, kRenderGuideText, text ? text : ""); }

// ---- Pick target ----------------------------------------------------------------------

Database* NaroCmd::SetPickTarget(NaroCmd* target) {
  Database* database = GetDatabase();
  if (!target) {
    // Only this command's own registration goes: a command on its way out
    // may have outlived its drawing, and its drawing pointer with it (the
    // drawing tells the link when it goes).
    m_pickLink.Leave();
    return database;
  }
  if (!database) return nullptr;
  if (auto* held = dynamic_cast<PickLink*>(database->GetPickTarget())) held->m_pHolder = nullptr;
  PickLink* link = &target->m_pickLink;
  // A link is held by one drawing at a time.
  if (link->m_pHolder != database) link->Leave();
  database->SetPickTarget(link);
  link->m_pHolder = database;
  return database;
}

NaroCmd* NaroCmd::GetPickTarget() const {
  const Database* database = GetDatabase();
  auto* link = database ? dynamic_cast<PickLink*>(database->GetPickTarget()) : nullptr;
  return link ? link->Command() : nullptr;
}

void NaroCmd::RequestFullRedraw() {
  if (Database* database = GetDatabase()) database->History().RedrawRequest() = -1;
}

void NaroCmd::DeliverPick3D(uint64_t entity, const double hit[3], const double normal[3]) {
  OnPick3D(entity, hit);
  OnPick3DEx(entity, hit, normal);
}

// A command deleted while its drawing still hands it the clicks leaves it.
NaroCmd::PickLink::~PickLink() { Leave(); }

void NaroCmd::PickLink::Leave() {
  if (m_pHolder && m_pHolder->GetPickTarget() == this) m_pHolder->SetPickTarget(nullptr);
  m_pHolder = nullptr;
}

void NaroCmd::PickLink::OnDrawingGone() { m_pHolder = nullptr; }

bool NaroCmd::PickLink::AcceptsEntityPicks() const { return m_pCommand->m_bPick3D; }

int NaroCmd::PickLink::PickSelectionMode() const { return m_pCommand->m_nPickOption; }

bool NaroCmd::PickLink::AcceptsClicks() const { return m_pCommand->m_bClick3D; }

namespace {

// The 3D view's clicks come from its own window, outside the 2D view's
// handling that makes the drawing current: the command reads and changes
// its drawing meanwhile.
class PickCallDrawing {
 public:
  explicit PickCallDrawing(Database* db) : m_db(db) {
    if (m_db) m_db->PushCurrent(m_db->GetActiveView());
  }
  ~PickCallDrawing() {
    if (m_db) m_db->PopCurrent();
  }
  PickCallDrawing(const PickCallDrawing&) = delete;
  PickCallDrawing& operator=(const PickCallDrawing&) = delete;

 private:
  Database* m_db;
};

}  // namespace

void NaroCmd::PickLink::OnPick3D(uint64_t entity, const double hit[3], const double* direction) {
  const PickCallDrawing current(m_pHolder);
  for (int i = 0; i < 3; ++i) m_pCommand->m_lastPickRay[i] = direction ? direction[i] : 0.0;
  m_pCommand->OnPick3D(entity, hit);
}

void NaroCmd::PickLink::OnPick3DEx(uint64_t entity, const double hit[3], const double* /*direction*/,
                                   const double normal[3]) {
  const PickCallDrawing current(m_pHolder);
  m_pCommand->OnPick3DEx(entity, hit, normal);
}

void NaroCmd::PickLink::OnClick3D(const double direction[3]) {
  const PickCallDrawing current(m_pHolder);
  m_pCommand->OnClick3D(direction);
}

// ---- Paint and highlight ----------------------------------------------------------------

bool NaroCmd::SetPaint(uint64_t entity, Index* record, int32_t mode, int32_t color) {
  if (!record) return false;
  TempColorRecord before{};
  const bool hadPaint = GetSubrecord(record, kKindTempcolor, 1, &before) == kDbOk;
  const TempColorRecord paint{mode, color};
  if (SetSubrecords(record, kKindTempcolor, {&paint}) != kDbOk) return false;
  if (ListPainted(entity)) return true;
  // A paint that no list holds could never be taken back: the record keeps
  // the paint it had.
  if (hadPaint) {
    (void)SetSubrecords(record, kKindTempcolor, {&before});  // overwrites in place: cannot fail
  } else {
    DeleteSubrecordsOfKind(record, kKindTempcolor);
  }
  return false;
}

bool NaroCmd::ClearPaint(uint64_t entity, Index* record) {
  if (!record) return false;
  DeleteSubrecordsOfKind(record, kKindTempcolor);
  EntityId listId = 0;
  if (!FindPaintList(&listId)) return false;
  Index* copy = nullptr;
  if (CopyEntityByNumber(listId, &copy) != kDbOk || !copy) return false;
  // A list without the entity stays as it is (no new version).
  if (!RemoveListed(copy, entity)) {
    FreeEntity(copy);
    return true;
  }
  return StorePaintList(copy);
}

bool NaroCmd::RestorePaint(uint64_t entity, Index* record, int32_t paintState) {
  if (paintState == kStateMode1) return SetPaint(entity, record, kPaintMode1, kPaintMode1Color);
  if (paintState < 1) return ClearPaint(entity, record);
  return SetPaint(entity, record, kPaintMode2, paintState);
}

bool NaroCmd::HighlightFigure(uint64_t entity, HighlightState* saved) {
  Index* copy = nullptr;
  if (CopyEntityByNumber(entity, &copy) != kDbOk || !copy) return false;
  const auto found = m_highlights.find(entity);
  TempColorRecord paint{0, 0};
  if (GetSubrecord(copy, kKindTempcolor, 1, &paint) != kDbOk) paint = {0, 0};
  bool done = false;
  if (paint.typ == kPaintHighlight) {
    done = RestorePaint(entity, copy, found != m_highlights.end() ? found->second.paint : kStateUnpainted);
    if (done && found != m_highlights.end()) m_highlights.erase(found);
  } else {
    done = SetPaint(entity, copy, kPaintHighlight, kHighlightColor);
    if (done) {
      const int32_t state = paint.typ == kPaintMode1   ? kStateMode1
                            : paint.typ == kPaintMode2 ? paint.col
                                                       : kStateUnpainted;
      HighlightState record = saved ? *saved : HighlightState{};
      record.paint = state;
      if (saved) saved->paint = state;
      // The first highlight's state is the one to go back to.
      if (found == m_highlights.end()) m_highlights.emplace(entity, record);
    }
  }
  const bool stored = StoreCopy(copy);
  return done && stored;
}

bool NaroCmd::RestoreHighlights(bool redraw) {
  Database* database = GetDatabase();
  if (!database) {
    m_highlights.clear();
    return false;
  }
  const bool hadEntries = !m_highlights.empty();
  for (const auto& [entity, state] : m_highlights) {
    Index* copy = nullptr;
    if (CopyEntityByNumber(entity, &copy) != kDbOk || !copy) continue;
    RestorePaint(entity, copy, state.paint);
    ReplaceEntityShading(*database, copy);
    StoreCopy(copy);
  }
  ClearTransparentShading(*database, 0);
  if (redraw) ClearToolShading(*database, 1);
  if (hadEntries) {
    RefreshShadingWindows(*database);
    InvalidateShadingWindows(*database);
  }
  m_highlights.clear();
  return true;
}

// ---- Drop-downs from the settings -------------------------------------------------------

bool NaroCmd::SetCurLayerFromIni(const char* key) {
  int layer = 0;
  if (!GetIniInt(key, layer)) return false;
  m_nCurLayer = layer;
  return true;
}

bool NaroCmd::SetCurLayerFromIni(const char* key, int fallback) {
  int layer = 0;
  const bool taken = GetIniInt(key, layer) && layer >= kMinLayer && layer <= kMaxLayer;
  m_nCurLayer = taken ? layer : fallback;
  return taken;
}

bool NaroCmd::SetCurColorFromIni(const char* key) {
  int color = 0;
  if (!GetIniInt(key, color)) return false;
  m_nCurColor = color;
  return true;
}
