// Command bracketing, undo and redo of a drawing.
//
// Every action that changes a drawing runs between BeginCommand and
// EndCommand. The begin writes the undo boundary, a command entity (class
// 2, mode 0 / modeno 0) holding the command's name; the store's chain is
// the history, so undoing a step walks back over the entities of one
// command down to and including its command entity (store/history.h). The
// end commits the tables the command changed, journals its entities and
// redraws exactly what changed. The counters History().UndoCount() and History().RedoCount()
// always equal the command entities behind and in front of the chain head.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "document/command_history.h"
#include "document/database.h"
#include "document/drawing_tables.h"
#include "document/file_state.h"
#include "document/shading.h"
#include "document/view_canvas.h"
#include "document/view_registry.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "store/class_table.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/history.h"
#include "store/journal.h"
#include "store/status.h"
#include "store/store.h"

namespace {

// Entity groups whose changes draw nothing on a sheet.
constexpr int kSystemGroup = 1;  // EG1system
constexpr int kNoUseGroup = 2;   // EG1nouse
// From this many changed entities on, an undo or redo redraws every view.
constexpr size_t kMaxSelectiveRedraw = 10000;
constexpr int kSheetCount = 63;

// A command that moves parts hands its changes back to the 2D application
// and is not a step of its own; nor is a command whose name begins with a
// single-byte "$" (a CP932 lead byte is never "$").
bool WritesCommandEntity(const char* name) {
  if (!name || !*name) return false;
  if (name[0] == '$') return false;
  return std::strcmp(name, Jp("部材移動")) != 0;
}

bool IsCommandEntity(const Index* e) { return e && e->classNo == kCommandBoundaryClass; }

EntityId LiveId(const Index& e) { return EntityIdOf(e) & ~kIdDelBit; }

void AddDistinct(std::vector<uint64_t>* ids, uint64_t id) {
  if (std::find(ids->begin(), ids->end(), id) == ids->end()) ids->push_back(id);
}

// The text of the entity's first subrecord of a text kind, or null.
const char* FirstText(Index* e, int32_t kind) {
  void* data = nullptr;
  if (GetSubrecordData(e, kind, 1, &data) != kDbOk || !data) return nullptr;
  return static_cast<const char*>(data);
}

// The view records whose views a clip frame cuts: those named like the clip
// frame. A view record takes its name from its view frame's only `name`
// subrecord; until the view-record list is built here, the live view frames
// of the chain are read directly.
void AddViewsOfClipFrame(Index* clipFrame, std::vector<uint64_t>* ids) {
  const char* clipName = FirstText(clipFrame, kKindEntname);
  if (!clipName) return;
  for (Index* e = CurrentStore().StoreHead; e; e = e->next) {
    if (e->classNo != kClassViewFrame || (e->flags & kFlagsDelBit)) continue;
    if (CountSubrecords(e, kKindName) != 1) continue;
    const char* viewName = FirstText(e, kKindName);
    if (viewName && std::strcmp(viewName, clipName) == 0) AddDistinct(ids, EntityIdOf(*e));
  }
}

// The tab order of the screens is the screen table's.
int ScreenToTab(const Database::ScreenData63& screens, int screen) { return screens.ScreenToTab(screen); }
int TabToScreen(const Database::ScreenData63& screens, int tab) { return screens.TabToScreen(tab); }

// Which tables an undo or redo touched, to be loaded again.
struct TableReloads {
  bool layers = false;
  bool masks = false;
  bool screens = false;
  bool measure = false;
};

bool HasClass(const Index* a, const Index* b, uint16_t classNo) {
  return (a && a->classNo == classNo) || (b && b->classNo == classNo);
}

// Classifies one pair of an undo or redo; true when every view must be
// redrawn.
bool ClassifyHistoryPair(const Index* hidden, const Index* shown, TableReloads* reloads) {
  if (HasClass(hidden, shown, kClassViewFrame) || HasClass(hidden, shown, kClassClipFrame)) return true;
  if (HasClass(hidden, shown, kClassLayerDef)) {
    reloads->layers = true;
  } else if (HasClass(hidden, shown, kClassMask)) {
    reloads->masks = true;
  } else if (HasClass(hidden, shown, kClassScreenName)) {
    reloads->screens = true;
  } else if (HasClass(hidden, shown, kClassMeasureDef)) {
    reloads->measure = true;
  } else {
    return false;
  }
  return true;
}

using StepFunction = DbStatus (*)(int cont, int32_t n, Index** first, Index** second);

// UndoStep gives (hidden, shown), RedoStep (shown, hidden).
DbStatus UndoPair(int cont, int32_t n, Index** hidden, Index** shown) { return UndoStep(cont, n, hidden, shown); }
DbStatus RedoPair(int cont, int32_t n, Index** hidden, Index** shown) { return RedoStep(cont, n, shown, hidden); }

}  // namespace

// ---------------------------------------------------------------------------
// The bracket.

int CommandHistory::BeginCommand(const char* name) {
  RedrawRequest() = 0;
  ShadingRequest() = 0;
  // Paths of this program are built from the numbered folders; the process's
  // current folder is left alone, so that relative paths given on the
  // command line keep their meaning.
  DropRedoTail();
  CommandStart() = CurrentStore().StoreHead;
  CommandEntity() = nullptr;
  if (WritesCommandEntity(name)) {
    Index* entity = nullptr;
    if (NewEntity(&entity) != kDbOk || !entity) return 0;
    if (SetEntityMode(entity, 0, 0) != kDbOk || SetEntityClass(entity, kCommandBoundaryClass) != kDbOk ||
        AddSubrecords(entity, kKindString, {name}) != kDbOk || CommitEntity(entity, kCommitAdd) != kDbOk) {
      FreeEntity(entity);
      return 0;
    }
    CommandStart() = entity;
    CommandEntity() = entity;
  }
  if (UntouchedNewDrawing == &m_db) UntouchedNewDrawing = nullptr;
  return 1;
}

Index* CommandHistory::CollectChanges(int* full, std::vector<uint64_t>* viewIds) {
  int fullRedraw = 0;
  std::vector<uint64_t> ids;
  Index* start = CommandStart();
  // Only a command entity written by this bracket counts as the step's
  // boundary: a chain head that happens to be an older one does not.
  const bool hasCommandEntity = start && start == CommandEntity() && IsCommandEntity(start);
  CommandStart() = nullptr;
  CommandEntity() = nullptr;
  if (full) *full = 0;
  if (viewIds) viewIds->clear();
  if (!start || !CurrentStore().StoreHead) return nullptr;

  if (start == CurrentStore().StoreHead) {
    // Nothing was committed: a command entity without changes goes again.
    if (hasCommandEntity) {
      CurrentStore().StoreHead = start->next;
      if (CurrentStore().StoreHead) CurrentStore().StoreHead->prev = nullptr;
      start->next = nullptr;
      start->prev = nullptr;
      if (IndexMapFind(EntityIdOf(*start)) == start) IndexMapRemove(start);
      FreeEntity(start);
    }
    return nullptr;
  }

  Index* first = start;
  if (hasCommandEntity) {
    ++UndoCount();
  } else {
    first = start->prev;
  }
  for (Index* e = first; e; e = e == CurrentStore().StoreHead ? nullptr : e->prev) {
    m_db.File().WriteJournalChange(e);
    if (e->classNo == kClassViewFrame) {
      AddDistinct(&ids, LiveId(*e));
    } else if (e->classNo == kClassClipFrame) {
      Index* live = (e->flags & kFlagsDelBit) ? e->older : e;
      if (live) AddViewsOfClipFrame(live, &ids);
    } else {
      const int group = GetClassGroup(GetEntityTypeIndex(e));
      if (group != kSystemGroup && group != kNoUseGroup) fullRedraw = 1;
    }
  }
  m_db.File().FlushJournal();
  if (full) *full = fullRedraw;
  if (viewIds) *viewIds = std::move(ids);
  return start;
}

void CommandHistory::EndCommand(int followLinks) {
  if (followLinks) FollowDimensionLinks();
  // A table that cannot be committed keeps its changed flag: the next
  // command's end commits it again and saving the drawing writes it.
  if (m_db.Tables().MasksChanged()) (void)m_db.Tables().CommitMasks();
  if (m_db.Tables().LayersChanged()) (void)m_db.Tables().CommitLayerTables();  // as above

  int full = 0;
  std::vector<uint64_t> viewIds;
  Index* start = CollectChanges(&full, &viewIds);
  Index* firstChange = start ? start->prev : nullptr;
  if (firstChange) {
    m_db.Tables().NameUnnamedLayers(firstChange);
    if (m_db.Tables().LayersChanged())
      (void)m_db.Tables().CommitLayerTables();  // flag stays on failure, as above  // as above
  }

  // The shading windows belong to the document's 3D view.
  if (m_db.Document()) {
    if (ShadingRequest() == -1) {
      PostShadingCommand(m_db);
    } else {
      bool invalidate = RedrawRequest() == -1;
      if (firstChange && RebuildShadingChain(m_db, firstChange, 0) > 0) invalidate = true;
      if (invalidate) InvalidateShadingWindows(m_db);
    }
  }

  if (RedrawRequest() == -1) {
    m_db.Views().FreeViewRecords();
    m_db.Views().BuildViewRecords();
    m_db.Views().RedrawAllViews();
  } else if (start) {
    if (viewIds.empty()) {
      m_db.Views().DrawHistoryInViews(start);
    } else {
      m_db.Views().FreeViewRecords();
      m_db.Views().BuildViewRecords();
      if (full) {
        m_db.Views().RedrawAllViews();
      } else {
        for (int screen = 1; screen <= kSheetCount; ++screen) {
          const bool shown =
              std::any_of(viewIds.begin(), viewIds.end(), [screen](uint64_t id) { return GetIdModeNo(id) == screen; });
          if (shown) m_db.Views().RedrawViewsOfScreen(screen);
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Undo and redo.

namespace {

// k steps of the history through one of the one-entity primitives.
int WalkHistory(StepFunction step, int k, int* full, std::vector<Index*>* hidden, std::vector<Index*>* shown,
                TableReloads* reloads) {
  int fullRedraw = 0;
  for (int cont = 0;; cont = 1) {
    Index* left = nullptr;
    Index* cameBack = nullptr;
    if (step(cont, k, &left, &cameBack) != kDbOk) {
      if (cont == 0) return 0;  // too little history: nothing changed
      break;
    }
    hidden->push_back(left);
    shown->push_back(cameBack);
    if (ClassifyHistoryPair(left, cameBack, reloads)) fullRedraw = 1;
    if (hidden->size() > kMaxSelectiveRedraw) fullRedraw = 1;
  }
  *full = fullRedraw;
  return k;
}

// The store part of an undo or a redo: walks k steps, then rebuilds the
// view records and loads the tables the walk touched.
int RunHistorySteps(Database& db, StepFunction step, int k, int* full, std::vector<Index*>* hidden,
                    std::vector<Index*>* shown) {
  std::vector<Index*> hiddenList;
  std::vector<Index*> shownList;
  int fullRedraw = 0;
  TableReloads reloads;
  const int done = k < 1 ? 0 : WalkHistory(step, k, &fullRedraw, &hiddenList, &shownList, &reloads);
  if (full) *full = fullRedraw;
  if (hidden) *hidden = std::move(hiddenList);
  if (shown) *shown = std::move(shownList);
  if (done == 0) return 0;

  if (fullRedraw) {
    db.Views().FreeViewRecords();
    db.Views().BuildViewRecords();
  }
  if (reloads.layers) db.Tables().LoadLayerTables();
  if (reloads.masks) db.Tables().LoadMasks();
  if (reloads.screens) {
    db.Tables().LoadScreens();
    // A view whose screen lost its tab moves to the first tab's screen.
    const int firstScreen = TabToScreen(db.Tables().Screens(), 0);
    for (ViewCanvas* view : db.Views().Canvases()) {
      if (!view || view->m_nScreen < 1 || view->m_nScreen > kSheetCount) continue;
      if (ScreenToTab(db.Tables().Screens(), view->m_nScreen) >= 0 || firstScreen < 1) continue;
      view->m_nScreen = firstScreen;
      // The canvas takes the screen's paper and redraws itself once it can.
    }
  }
  if (reloads.measure) db.Tables().LoadMeasureSize();
  return done;
}

using HistoryWalk = int (Database::*)(int, int*, std::vector<Index*>*, std::vector<Index*>*);

// Undo or redo up to n steps: `ahead` counts the steps this direction can
// take, `behind` the steps that can then be taken back. Counters that do not
// match the chain (it holds fewer steps) are recounted rather than left wrong.
void MoveThroughHistory(Database& db, int n, int32_t& ahead, int32_t& behind, HistoryWalk walk) {
  const int k = std::min(n, ahead);
  if (k < 1) return;
  ahead -= k;
  behind += k;
  int full = 0;
  std::vector<Index*> hidden;
  std::vector<Index*> shown;
  if ((db.*walk)(k, &full, &hidden, &shown) != k) db.History().CountHistorySteps();
  db.File().RefreshRasterScale();
  if (full)
    db.Views().RedrawAllViews();
  else
    db.Views().RedrawChangedEntities(hidden, shown);
  if (db.Document() && (RebuildEntitiesShading(db, hidden, shown) > 0 || full)) InvalidateShadingWindows(db);
}

}  // namespace

int CommandHistory::UndoSteps(int k, int* full, std::vector<Index*>* hidden, std::vector<Index*>* shown) {
  const int done = RunHistorySteps(m_db, UndoPair, k, full, hidden, shown);
  if (done > 0) m_db.File().WriteJournalUndo(done);
  return done;
}

int CommandHistory::RedoSteps(int k, int* full, std::vector<Index*>* hidden, std::vector<Index*>* shown) {
  const int done = RunHistorySteps(m_db, RedoPair, k, full, hidden, shown);
  if (done > 0) m_db.File().WriteJournalRedo(done);
  return done;
}

void CommandHistory::Undo(int n) { MoveThroughHistory(m_db, n, UndoCount(), RedoCount(), &Database::UndoSteps); }

void CommandHistory::Redo(int n) { MoveThroughHistory(m_db, n, RedoCount(), UndoCount(), &Database::RedoSteps); }

void CommandHistory::CountHistorySteps() {
  UndoCount() = 0;
  RedoCount() = 0;
  if (!CurrentStore().StoreHead) return;
  for (const Index* e = CurrentStore().StoreHead->prev; e; e = e->prev)
    if (IsCommandEntity(e)) ++RedoCount();
  for (const Index* e = CurrentStore().StoreHead; e; e = e->next)
    if (IsCommandEntity(e)) ++UndoCount();
}

namespace {

int CollectCommandNames(Index* from, bool towardOlder, int count, std::vector<std::string>* names) {
  if (names) names->clear();
  int found = 0;
  for (Index* e = from; e && found < count; e = towardOlder ? e->next : e->prev) {
    if (!IsCommandEntity(e)) continue;
    ++found;
    if (names) {
      const char* name = FirstText(e, kKindString);
      names->emplace_back(name ? name : "");
    }
  }
  return found;
}

}  // namespace

int Database::GetUndoCommandNames(int count, std::vector<std::string>* names) {
  return CollectCommandNames(CurrentStore().StoreHead, true, count, names);
}

int Database::GetRedoCommandNames(int count, std::vector<std::string>* names) {
  return CollectCommandNames(CurrentStore().StoreHead ? CurrentStore().StoreHead->prev : nullptr, false, count, names);
}

void CommandHistory::DropRedoTail() {
  if (CurrentStore().StoreHead && CurrentStore().StoreHead->prev) {
    // The heads remembered at the last save and journal base must not name
    // an undone version that is freed here: a later entity could take its
    // place in memory and a changed drawing would seem unchanged.
    for (const Index* e = CurrentStore().StoreHead->prev; e; e = e->prev) {
      if (e == m_db.File().SavedHead()) m_db.File().SavedHead() = nullptr;
      if (e == m_db.File().JournalHead()) m_db.File().JournalHead() = nullptr;
    }
    DeleteUndoneBitmapFiles();
    CutRedoTail();
    RebuildMaxNumberTable();
  }
  RedoCount() = 0;
}

// ---------------------------------------------------------------------------
// The recovery journal's share of the bracket.

namespace {

bool JournalOpen(const Database& db) { return db.File().Journaling() == 1 && db.File().JournalFile().stream; }

int WriteJournalLines(Database& db, const char* line, int n) {
  if (!JournalOpen(db)) return 1;
  for (int i = 0; i < n; ++i) WriteDbLine(line, &db.File().JournalFile());
  return db.File().FlushJournal();
}

}  // namespace

int DocumentFileState::WriteJournalChange(Index* entity) {
  if (!JournalOpen(m_db) || !entity || entity->classNo == kClassOle) return 1;
  WriteJournalEntity(&JournalFile(), entity);
  return 1;
}

int DocumentFileState::WriteJournalUndo(int n) { return WriteJournalLines(m_db, "UNDO\n", n); }

int DocumentFileState::WriteJournalRedo(int n) { return WriteJournalLines(m_db, "REDO\n", n); }

int DocumentFileState::FlushJournal() {
  if (!JournalOpen(m_db)) return 1;
  FILE* stream = JournalFile().stream;
  // Committed to the disk, not only handed to the system: the journal is
  // what survives a crash of the machine too.
  // (A stream without a file, or a file that cannot be synced, such as a
  // pipe, is only flushed.)
  const int fd = ::fileno(stream);
  if (std::fflush(stream) == 0 && !std::ferror(stream) &&
      (fd < 0 || ::fdatasync(fd) == 0 || errno == EINVAL || errno == EBADF))
    return 1;
  MBErrorO(JpEn("仮登録", "Recovery journal"), JpEn("仮登録の書込みに失敗しました。\n仮登録を中止します。",
                                                    "The recovery journal could not be written.\nJournaling stops."));
  Journaling() = 0;  // the stream stays open
  return 0;
}

// The linked-dimension follow-up lives in document/dimension_links.cpp, the
// raster refresh in document/raster_underlay.cpp.

// ---------------------------------------------------------------------------
// The drawing's names for these, which the other folders call.

int Database::BeginCommand(const char* name) { return History().BeginCommand(name); }

void Database::EndCommand(int followLinks) { History().EndCommand(followLinks); }

int Database::UndoSteps(int k, int* full, std::vector<Index*>* hidden, std::vector<Index*>* shown) {
  return History().UndoSteps(k, full, hidden, shown);
}

int Database::RedoSteps(int k, int* full, std::vector<Index*>* hidden, std::vector<Index*>* shown) {
  return History().RedoSteps(k, full, hidden, shown);
}

void Database::Undo(int n) { History().Undo(n); }

void Database::Redo(int n) { History().Redo(n); }
