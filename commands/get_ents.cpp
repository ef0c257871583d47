/*
 * Turns presses, drags, key cycling and dialog answers into a committed list of entities.
 * OnRelease either searches the window and commits at once, or collects candidate groups that
 * ShowCurrentGroup clones into the tentative list one at a time; CommitTentative is the step that
 * moves tentative units into the selection or takes them out of it. The dialog selections call
 * Accept first, then search and commit their result as one group. The searches read the store's
 * shared mask tables, which a scope guard changes and restores, and they tell free entities from
 * held ones by the selection mark on the record. The removal flag and the group count must stay in
 * step with the tentative list, because they decide colours, statistics and marks when it is
 * shown, dropped or committed.
 */
#include "commands/get_ents.h"

#include <algorithm>
#include <cstring>

#include "commands/cmd_manager.h"
#include "commands/mask_manager.h"
#include "commands/naro_cmd.h"
#include "document/database.h"
#include "document/rubber.h"
#include "document/view_canvas.h"
#include "document/view_registry.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/class_table.h"
#include "store/dictionary.h"
#include "store/display_masks.h"
#include "store/index.h"
#include "store/pick_layer_switch.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/store_context.h"

namespace {

GetEntsDialogs* g_getEntsDialogs = nullptr;

constexpr int kGetEntsRouteClass = 91;
constexpr int kGetEntsRouteBallRegistry = 18;
constexpr int kGetEntsLastLayer = 1549;
// Layers above this one, 1537 up to the end of the layer table, are closed for the mark choice.
constexpr int kGetEntsLastOrdinaryLayer = 1536;
constexpr int kGetEntsFirstPipeMarkClass = 62;
constexpr int kGetEntsLastPipeMarkClass = 74;
// The classes SelectAll admits besides when the pipe marks pass.
constexpr int kGetEntsAlsoAdmitted[] = {18, 19, 20};
constexpr int kGetEntsClassFlagNoMarkChoice = 0x0002;

// Cursor shapes.
constexpr int kGetEntsCursorModelPick = 178;
constexpr int kGetEntsCursorSheetPick = 177;
constexpr int kGetEntsCursorAnyPick = 176;
constexpr int kGetEntsCursorRefused = 5;
constexpr int kGetEntsCursorBusy = 12;

bool GetEntsIsModelTarget(int target) {
  return target == kInputModel1 || target == kInputModel2 || target == kInputModel4;
}

// The device pixel of a drawing coordinate in the view: the scaled offset
// from the origin, 0.1 away from zero, truncated.
int GetEntsToPixel(double value, double origin, double scale) {
  // The 0.1 lets a value just short of a whole pixel reach it: 2.95 becomes 3.05 and gives 3,
  // while 2.85 becomes 2.95 and gives 2. Negative offsets mirror this, so -2.95 gives -3.
  const double d = (value - origin) * scale;
  return static_cast<int>(d < 0 ? d - 0.1 : d + 0.1);
}

}  // namespace

void SetGetEntsDialogs(GetEntsDialogs* dialogs) { g_getEntsDialogs = dialogs; }

// The getter's kinds filter (and reference layer) in the store's class and
// layer tables for one search; the tables and the pick-with-Shift switch go
// back at the end.
class GetEnts::MaskInstall {
 public:
  // Both tables are saved whole before anything is changed. With kinds false they keep their
  // contents, and the caller may edit them freely while the guard lives, as ChooseByMark does.
  MaskInstall(GetEnts& getter, bool shift, bool kinds) {
    StoreContext& store = CurrentStore();
    std::memcpy(m_class, store.EntityMaskTable, sizeof m_class);
    std::memcpy(m_layer, store.LayerMaskTable, sizeof m_layer);
    PickLayerSwitch = shift ? 1 : 0;
    if (kinds) {
      getter.CopyKindFilter(store.EntityMaskTable);
      getter.BuildLayerMask(store.LayerMaskTable);
      // A same-layer pick does not switch to the Shift layer flags.
      if (getter.m_referenceLayer >= 1 && getter.m_referenceLayer <= kGetEntsLastLayer) PickLayerSwitch = 0;
    }
  }
  // Runs at the end of the search's block, before the results are committed. The switch is set to
  // 0, not to a remembered value, so an inner guard would clear the switch of an outer one.
  ~MaskInstall() {
    StoreContext& store = CurrentStore();
    std::memcpy(store.EntityMaskTable, m_class, sizeof m_class);
    std::memcpy(store.LayerMaskTable, m_layer, sizeof m_layer);
    PickLayerSwitch = 0;
  }
  // A copy would write the saved tables back a second time, over whatever had been installed in
  // between.
  MaskInstall(const MaskInstall&) = delete;
  MaskInstall& operator=(const MaskInstall&) = delete;

 private:
  uint8_t m_class[kEntityMaskTableSize];
  uint8_t m_layer[kLayerMaskTableSize];
};

GetEnts::GetEnts() : m_windowRubber(std::make_unique<RectRubber>()), m_labelRubber(std::make_unique<PrimRubber>()) {
  SetArgCount(1, -1);
  m_nMode = 12;
  m_strPrompt = Jp("要素指定、・・・、");
  m_nFlags |= kGetterTypeMask | kGetterSelectionBar | kGetterColorMask | kGetterLinePatternMask | kGetterPenWidthMask;
}

GetEnts::~GetEnts() {
  // The units go without being unshown: the views may be gone already.
  m_windowRubber->DetachAll();
  m_labelRubber->DetachAll();
}

// The manager's database comes first and the current one stands in when there is no manager.
// Callers test the result for null.
Database* GetEnts::Drawing() const {
  if (FCmdManager* manager = GetManager()) return &manager->GetDatabase();
  return GetCurrentDatabase();
}

bool GetEnts::AttachRubbers() {
  m_labelRubber->SetColor(kTentativeColour);
  m_labelRubber->SetXorMode(0);
  m_windowRubber->SetDecoration(GetRectMode());
  if (Database* db = Drawing()) {
    db->Views().AddRubberToViews(m_labelRubber.get());
    db->Views().AddRubberToViews(m_windowRubber.get());
  }
  return true;
}

// ---- Counts and queries ----------------------------------------------------

bool GetEnts::IsSelectionHead(int index) const {
  // Units without a recorded flag count as heads, so a unit that reached the base's list by
  // another way than a commit forms a group of its own. The first unit is a head whatever its flag
  // says.
  if (index <= 0) return true;
  return static_cast<size_t>(index) >= m_selectionHeads.size() || m_selectionHeads[static_cast<size_t>(index)] != 0;
}

const ArgUnitEnt* GetEnts::GetSelected(int index) const { return dynamic_cast<const ArgUnitEnt*>(GetUnit(index)); }

int GetEnts::GetConfirmedCount() const { return static_cast<int>(m_units.size()); }

// While removing, the tentative units are still in the selection and are subtracted: 5 selected
// with 2 tentative gives 3, or 7 when adding.
int GetEnts::GetCount() const {
  const int selected = GetConfirmedCount();
  return m_removing ? selected - m_tentative.GetCount() : selected + m_tentative.GetCount();
}

int GetEnts::GetArgMode(int index) const {
  if (const ArgUnitEnt* unit = GetSelected(index)) return unit->GetMode();
  return GetEntsIsModelTarget(m_inputTarget) ? 1 : 0;
}

// The sources are tried in order: the selected unit, the first tentative unit, then 1 for a model
// target or when no view is active, and last the active view's screen number.
int GetEnts::GetArgModeNumber(int index) const {
  if (const ArgUnitEnt* unit = GetSelected(index)) return unit->GetModeNumber();
  if (const ArgUnitEnt* tentative = m_tentative.Get(0)) return tentative->GetModeNumber();
  const Database* db = Drawing();
  const ViewCanvas* view = db ? db->GetActiveView() : nullptr;
  if (GetEntsIsModelTarget(m_inputTarget) || !view) return 1;
  return view->m_nScreen;
}

bool GetEnts::SetKinds(const char* kinds, const char* masked) {
  // The base takes the new filter before the held units are checked. A false result from the
  // checks below therefore reports a unit that does not fit, but neither drops that unit nor puts
  // the former filter back.
  if (!ArgGetter::SetKinds(kinds, masked)) return false;
  const uint8_t* filter = GetKindsFilter();
  auto fits = [&](const ArgUnitEnt* unit) {
    if (!unit) return true;
    const int type = unit->GetTypeIndex();
    return type >= 1 && type < kKindsFilterSize && (filter[type] & kKindAvailable);
  };
  for (int i = 0; i < GetConfirmedCount(); ++i)
    if (!fits(GetSelected(i))) return false;
  for (int i = 0; i < m_tentative.GetCount(); ++i)
    if (!fits(m_tentative.Get(i))) return false;
  for (int i = 0; i < m_candidates.GetCount(); ++i)
    if (!fits(m_candidates.Get(i))) return false;
  return true;
}

bool GetEnts::MarkUsed(uint8_t* items, int size, int which) {
  // A tentative group is committed first so that it is taken into account. With nothing selected
  // the caller's table is left untouched; otherwise all its entries start at 1 before the records
  // are gone through.
  Accept();
  if (GetConfirmedCount() == 0) return false;
  std::memset(items, 1, static_cast<size_t>(size));
  for (int i = 0; i < GetConfirmedCount(); ++i) {
    const ArgUnitEnt* unit = GetSelected(i);
    Index* record = unit ? UnitRecord(*unit) : nullptr;
    if (!record) continue;
    if (which == 0) MarkUsedColor(record, items);
    if (which == 1) MarkUsedLineType(record, items);
    if (which == 2) MarkUsedLineWidth(record, items);
  }
  return true;
}

bool GetEnts::MarkUsedColors(uint8_t* items) { return MarkUsed(items, 300, 0); }
bool GetEnts::MarkUsedLinePatterns(uint8_t* items) { return MarkUsed(items, 45, 1); }
bool GetEnts::MarkUsedPenWidths(uint8_t* items) { return MarkUsed(items, 30, 2); }

int GetEnts::GetReferenceLayer() const {
  const ArgUnitEnt* last = GetSelected(GetConfirmedCount() - 1);
  if (!last) {
    FailMsg(Jp("参照する要素が選択されていません。要素を選択後に行って下さい。"), 20, 0);
    return 0;
  }
  return last->GetEntity().layer & 0xffff;
}

bool GetEnts::IsAcceptable() const {
  if (!ArgGetter::IsAcceptable()) return false;
  // During a press the cursor has to stay where the press began: in the same view for a model
  // target, in the same window for the other targets.
  if (!IsPressPending()) return true;
  const ArgUnitPnt& cursor = GetCursorUnit();
  const ArgUnitPnt& press = GetPressUnit();
  if (GetEntsIsModelTarget(m_inputTarget)) return cursor.m_viewId == press.m_viewId;
  return cursor.m_window == press.m_window;
}

// A pending press counts as tentative here but not in HasInput, which asks for entities that are
// really held.
bool GetEnts::HasTentative() const { return IsPressPending() || !m_tentative.IsEmpty(); }

bool GetEnts::HasInput() const { return !m_tentative.IsEmpty() || GetConfirmedCount() > 0; }

// ---- Life cycle ------------------------------------------------------------

void GetEnts::HandOverSelection() {
  // Entity numbers are handed over instead of units, and ReselectPrevious searches for them again
  // by number.
  if (!(m_nFlags & 0x2)) return;
  std::vector<uint64_t> numbers;
  for (int i = 0; i < GetConfirmedCount(); ++i)
    if (const ArgUnitEnt* unit = GetSelected(i)) numbers.push_back(unit->GetEntityNumber());
  SetPreviousSelection(numbers, m_inputTarget);
}

bool GetEnts::End() {
  ArgGetter::End();
  HandOverSelection();
  return true;
}

bool GetEnts::Stop() {
  ArgGetter::Stop();
  HandOverSelection();
  return true;
}

void GetEnts::TakeList(GetEnts& from) {
  // Taking from itself would append to the list being read, and the loop would never reach its
  // end.
  if (&from == this) return;
  const int first = GetConfirmedCount();
  for (size_t i = 0; i < from.m_units.size(); ++i) {
    m_units.push_back(std::move(from.m_units[i]));
    // Fills missing flags with 1 so that the flag pushed next lands at the index of the unit just
    // moved.
    m_selectionHeads.resize(m_units.size() - 1, 1);
    m_selectionHeads.push_back(from.IsSelectionHead(static_cast<int>(i)) ? 1 : 0);
  }
  if (first < GetConfirmedCount() && static_cast<size_t>(first) < m_selectionHeads.size())
    m_selectionHeads[static_cast<size_t>(first)] = 1;
  from.m_units.clear();
  from.m_selectionHeads.clear();
  // Every unit gets this getter's id, since removal searches and CommitTentative recognise their
  // own entities by it.
  for (int i = 0; i < GetConfirmedCount(); ++i)
    if (auto* unit = dynamic_cast<ArgUnitEnt*>(m_units[static_cast<size_t>(i)].get())) unit->SetMark(GetId());
}

// ---- Showing and counting --------------------------------------------------

void GetEnts::Redraw(const ArgUnitEnt& unit, int colour) const {
  Database* db = Drawing();
  Index* record = UnitRecord(unit);
  if (!db || !record) return;
  // Colour 0 (with no pattern or width) draws the entity as it is and
  // forgets the colour it was shown in.
  if (colour == 0)
    db->Views().DrawEntityInViews(record, nullptr, 0, 0, 0);
  else
    db->Views().DrawEntityInViews(record, nullptr, colour, -1, -1);
}

void GetEnts::Count(const ArgUnitEnt& unit, bool added) const {
  FCmdManager* manager = GetManager();
  Index* record = UnitRecord(unit);
  if (!manager || !record) return;
  const bool bars = (m_nFlags & kGetterCountsIntoBars) != 0;
  // Filling the toolbar drop-downs is asked for only when an entity is added, never when one is
  // taken out.
  manager->GetSelectionStats().CountSelection(record, added, bars, added && bars);
}

void GetEnts::UnshowTentative(bool count) {
  m_labelRubber->SetVisible(0);
  for (int i = 0; i < m_tentative.GetCount(); ++i) {
    const ArgUnitEnt& unit = *m_tentative.Get(i);
    // In removal the entities are still selected until the commit, so they go back to the selected
    // colour and not to their own look.
    Redraw(unit, m_removing ? kSelectedColour : 0);
    // Reverses the count made when the group was shown: an added entity is counted out, one shown
    // for removal is counted in again. Passing count as false is for units that were never
    // counted.
    if (count) Count(unit, m_removing != 0);
  }
  m_tentative.Clear();
}

void GetEnts::ShowCurrentGroup() {
  // The group shown before is uncounted and restored first; otherwise each step through the
  // candidates would leave its entities in the statistics.
  UnshowTentative(true);
  int begin = 0, end = 0;
  // m_current counts from 1 and GroupRange from 0. The units are cloned because the candidates
  // must stay whole for further cycling.
  if (!m_candidates.GroupRange(m_current - 1, &begin, &end)) return;
  for (int i = begin; i < end; ++i)
    m_tentative.Append(std::unique_ptr<ArgUnitEnt>(static_cast<ArgUnitEnt*>(m_candidates.Get(i)->Clone().release())),
                       i == begin);
  for (int i = 0; i < m_tentative.GetCount(); ++i) Redraw(*m_tentative.Get(i), kTentativeColour);
  // A single route shows a ball at the middle of its line.
  const double ball = RegCtrl::GetRegDouble(kGetEntsRouteBallRegistry);
  if (m_tentative.GetCount() == 1 && ball > 0) {
    Index* record = UnitRecord(*m_tentative.Get(0));
    void* data = nullptr;
    if (record && record->classNo == kGetEntsRouteClass && GetSubrecordData(record, kKindPline, 1, &data) == 0 &&
        data) {
      const auto* line = static_cast<const PLine*>(data);
      // The midpoint is taken per axis: ends at x 0 and 10 put the ball at x 5.
      const Point3d centre{(line->s[0] + line->e[0]) / 2, (line->s[1] + line->e[1]) / 2, (line->s[2] + line->e[2]) / 2};
      m_labelRubber->SetLayer(record->layer & 0xffff);
      // The top two bits of the flags word and the six bits below them are passed separately:
      // 0x41000000 gives 1 and 1.
      m_labelRubber->SetBall(static_cast<int>(record->flags >> 30), static_cast<int>((record->flags >> 24) & 0x3f),
                             centre, ball / 2, 0, 0);
      m_labelRubber->SetVisible(1);
    }
  }
  for (int i = 0; i < m_tentative.GetCount(); ++i) Count(*m_tentative.Get(i), m_removing == 0);
}

bool GetEnts::NextCandidate() {
  // While the button is down the key changes the window's selection mode instead of the candidate,
  // and with an upper count, where no window can be drawn, it does nothing.
  if (IsPressPending()) {
    if (m_maximum == -1) {
      NextRectMode();
      ShowWindowRubberIfDragged();
    }
    return true;
  }
  if (m_groups == 0) return true;
  // Wraps round: with 3 groups the order is 1, 2, 3, 1.
  m_current = m_current >= m_groups ? 1 : m_current + 1;
  ShowCurrentGroup();
  return true;
}

bool GetEnts::PrevCandidate() {
  if (IsPressPending()) {
    if (m_maximum == -1) {
      PrevRectMode();
      ShowWindowRubberIfDragged();
    }
    return true;
  }
  if (m_groups == 0) return true;
  // Wraps the other way: from group 1 it goes to the last one.
  m_current = m_current <= 1 ? m_groups : m_current - 1;
  ShowCurrentGroup();
  return true;
}

// ---- Commit, drop, back, clear ----------------------------------------------

void GetEnts::CommitTentative() {
  if (m_tentative.IsEmpty()) return;
  // ShowCurrentGroup has already put these entities into the statistics, so counting them here
  // again would double them. Window and dialog results come with m_groups at 0 and are counted
  // below.
  const bool counted = m_groups > 0;  // shown through the candidate cycle
  m_labelRubber->SetVisible(0);
  if (m_removing) {
    for (int i = 0; i < m_tentative.GetCount(); ++i) {
      ArgUnitEnt& unit = *m_tentative.Get(i);
      Redraw(unit, 0);
      if (!counted) Count(unit, false);
      // Freeing the mark is also the signal for the next loop, which drops each selected unit
      // whose record no longer carries this getter's id.
      if (Index* record = UnitRecord(unit)) record->selectMark = kMarkFree;
    }
    // The selection keeps what is still this getter's.
    for (int i = GetConfirmedCount() - 1; i >= 0; --i) {
      const ArgUnitEnt* unit = GetSelected(i);
      Index* record = unit ? unit->GetEntity().record : nullptr;
      if (!record || record->selectMark == GetId()) continue;
      const bool head = IsSelectionHead(i);
      m_units.erase(m_units.begin() + i);
      if (static_cast<size_t>(i) < m_selectionHeads.size()) m_selectionHeads.erase(m_selectionHeads.begin() + i);
      // When a group loses its head, the next unit takes over. With flags 1, 0, 0, 1, erasing the
      // first unit leaves 0, 0, 1, which becomes 1, 0, 1. Without this the rest would join the
      // group before it.
      if (head && static_cast<size_t>(i) < m_selectionHeads.size()) m_selectionHeads[static_cast<size_t>(i)] = 1;
    }
    m_tentative.Clear();
  } else {
    // Brings the flags to the length of the unit list first, so that those appended below stand
    // beside their own units.
    m_selectionHeads.resize(m_units.size(), 1);
    for (int i = 0; i < m_tentative.GetCount(); ++i) {
      ArgUnitEnt& unit = *m_tentative.Get(i);
      Redraw(unit, kSelectedColour);
      if (!counted) Count(unit, true);
      if (Index* record = UnitRecord(unit)) {
        // From here on searches for free entities pass this one over, and removal searches find
        // it.
        record->selectMark = GetId();
        unit.SetEntity(EntityRefOf(record));
      }
      unit.SetMark(GetId());
    }
    // One group: its first unit heads it.
    const int count = m_tentative.GetCount();
    for (int i = 0; i < count; ++i) {
      m_units.push_back(m_tentative.Get(i)->Clone());
      m_selectionHeads.push_back(i == 0 ? 1 : 0);
    }
    m_tentative.Clear();
  }
  // The cycle ends with the commit in both directions; a group count left above 0 would make the
  // next commit skip its statistics.
  m_candidates.Clear();
  m_current = 0;
  m_groups = 0;
}

bool GetEnts::DropTentative() {
  if (m_tentative.IsEmpty()) return false;
  // The statistics are reversed only for a group shown through the candidate cycle, because no
  // other tentative group has been counted yet.
  UnshowTentative(m_groups > 0);
  m_candidates.Clear();
  m_current = 0;
  m_groups = 0;
  return true;
}

bool GetEnts::DropLastGroup() {
  int head = GetConfirmedCount() - 1;
  if (head < 0) return false;
  while (head > 0 && !IsSelectionHead(head)) --head;
  // Everything from the head to the end goes as one step: with flags 1, 0, 1, 0, 0 the units 2 to
  // 4 are dropped and 0 and 1 stay.
  for (int i = head; i < GetConfirmedCount(); ++i) {
    auto* unit = dynamic_cast<ArgUnitEnt*>(m_units[static_cast<size_t>(i)].get());
    if (!unit) continue;
    Redraw(*unit, 0);
    Count(*unit, false);
    unit->ClearMark();
  }
  m_units.erase(m_units.begin() + head, m_units.end());
  if (static_cast<size_t>(head) < m_selectionHeads.size()) m_selectionHeads.resize(static_cast<size_t>(head));
  return true;
}

bool GetEnts::Accept() {
  // A press still in progress is given up, not turned into a pick; only the group already shown is
  // committed.
  CancelPending();
  CommitTentative();
  return true;
}

bool GetEnts::IsComplete() const {
  // This query has an effect: it cancels a pending press. Only committed units count toward the
  // minimum, so a tentative group does not make the input complete.
  const_cast<GetEnts*>(this)->CancelPending();
  return GetConfirmedCount() >= m_minimum;
}

bool GetEnts::Back() {
  // Undoes one step per call, newest first: the pending press, then the tentative group, then the
  // last committed group.
  if (CancelPending()) return true;
  if (DropTentative()) return true;
  return DropLastGroup();
}

bool GetEnts::Clear() {
  bool done = CancelPending();
  // The call stands before the test of done, since the other way round a cancelled press would
  // short-circuit it and leave the tentative group in place.
  done = DropTentative() || done;
  while (DropLastGroup()) done = true;
  m_selectionHeads.clear();
  return done;
}

// ---- Press, drag, release ----------------------------------------------------

bool GetEnts::PixelsBeyondDrag() const {
  const Database* db = Drawing();
  const ViewCanvas* view = db ? db->GetActiveView() : nullptr;
  if (!view) return false;
  const Point3d& a = GetPressUnit().m_pick;
  const Point3d& b = GetCursorUnit().m_pick;
  const int dx =
      GetEntsToPixel(a.x, view->m_dOriginX, view->m_dScaleX) - GetEntsToPixel(b.x, view->m_dOriginX, view->m_dScaleX);
  const int dy =
      GetEntsToPixel(a.y, view->m_dOriginY, view->m_dScaleY) - GetEntsToPixel(b.y, view->m_dOriginY, view->m_dScaleY);
  // Either axis is enough, and the limit itself is not yet a drag: 10 pixels apart is still a
  // click, 11 is a window. Both points are converted to pixels before they are subtracted.
  return std::abs(dx) > kWindowDragPixels || std::abs(dy) > kWindowDragPixels;
}

void GetEnts::ShowWindowRubberIfDragged() {
  // Hidden while its decoration changes, then shown again only if the cursor is still far enough
  // from the press.
  m_windowRubber->SetVisible(0);
  m_windowRubber->SetDecoration(GetRectMode());
  if (PixelsBeyondDrag()) {
    const Point3d& b = GetCursorUnit().m_pick;
    m_windowRubber->SetCorner(b.x, b.y);
    m_windowRubber->SetVisible(1);
    m_windowDrag = 1;
  }
}

bool GetEnts::OnPress() {
  if (m_maximum == -1) {
    const ArgUnitPnt& press = GetPressUnit();
    m_windowRubber->SetDecoration(GetRectMode());
    // Both corners start at the press point; dragging moves only the second one.
    m_windowRubber->SetGeometry(press.m_window, press.m_pick.x, press.m_pick.y, press.m_pick.x, press.m_pick.y);
  }
  m_windowDrag = 0;
  return true;
}

bool GetEnts::OnDrag(bool acceptable) {
  if (!acceptable) {
    m_windowRubber->SetVisible(0);
    return true;
  }
  if (m_maximum != -1) return true;
  if (PixelsBeyondDrag()) {
    const Point3d& b = GetCursorUnit().m_pick;
    m_windowRubber->SetDecoration(GetRectMode());
    m_windowRubber->SetCorner(b.x, b.y);
    m_windowRubber->SetVisible(1);
    m_windowDrag = 1;
  } else {
    // The drag flag stays set when the cursor comes back near the press. OnRelease then finds a
    // drag with no visible window and selects nothing, which lets the user abandon a window.
    m_windowRubber->SetVisible(0);
  }
  return true;
}

bool GetEnts::OnCancelPress() {
  m_windowDrag = 0;
  m_windowRubber->SetVisible(0);
  return true;
}

bool GetEnts::OnRelease() {
  const Database* db = Drawing();
  if (!db || !db->GetActiveView()) return false;
  if (GetReleaseUnit().m_window != GetPressUnit().m_window) return false;
  // The deselect mode is fixed at the release and kept with the tentative group, so the later
  // commit does what the pick was made for.
  m_removing = IsDeselectMode();
  if (m_maximum == -1) {
    if (m_windowDrag) {
      // The drag was abandoned: the cursor returned to the press point or was last over a place
      // that is not accepted.
      if (!m_windowRubber->IsVisible()) {
        m_windowRubber->SetVisible(0);
        return false;
      }
      m_windowRubber->SetVisible(0);
      if (const ArgCursorSource* source = GetArgCursorSource()) source->SetCursorShape(kGetEntsCursorBusy);
      SBarSetText(Jp("検索中"));
      SelectByWindow();
      CommitTentative();
      m_windowDrag = 0;
    } else {
      PickAtPoint();
    }
  } else if (m_removing || GetConfirmedCount() < m_maximum) {
    // With an upper count a new pick needs room in the selection, but a removal is possible when
    // it is full.
    PickAtPoint();
  }
  // Only a point pick leaves candidates behind. Its first group is shown and waits for a commit,
  // whereas a window result has been committed above.
  if (!m_candidates.IsEmpty()) {
    m_current = 1;
    m_groups = m_candidates.CountGroups();
    ShowCurrentGroup();
  } else if (m_tentative.IsEmpty()) {
    // Nothing is waiting for a commit, so the removal state must not carry over to the next input.
    m_removing = 0;
  }
  return true;
}

int GetEnts::ModeFilter() const {
  if (m_inputTarget == kInputAny) return -1;
  return GetPressUnit().IsModel() ? 1 : 0;
}

int GetEnts::DialogModeFilter() const {
  // A dialog has no press point, so the input target decides here, where ModeFilter asks the place
  // that was pressed.
  if (m_inputTarget == kInputAny) return -1;
  return GetEntsIsModelTarget(m_inputTarget) ? 1 : 0;
}

void GetEnts::PickAtPoint() {
  // Must come before the guard below, which takes the state of the Shift key from m_modifiers.
  ReadModifierKeys();
  const int modeFilter = ModeFilter();
  ArgUnitEntList hits;
  {
    MaskInstall masks(*this, (m_modifiers & kModShift) != 0, true);
    const double d = GetPickAperture(Drawing());
    // The press unit's drawing position is what the searches test.
    ArgUnitPnt at = GetPressUnit();
    if (m_removing) {
      // Removal searches the whole aperture in one go and accepts only entities bearing this
      // getter's id.
      SearchEntitiesAtPoint(at, d, modeFilter, &hits, GetId());
    } else {
      SearchEntitiesAtPoint(at, d / 2, modeFilter, &hits, kMarkFree);
      if (hits.GetCount() < kNearHitsEnough) {
        // The near ones come first; the full aperture adds only new ones.
        const int near = hits.GetCount();
        // The borrowed mark hides the near hits from the second search, which looks for free
        // entities only. It is taken off right after, as they are still mere candidates.
        for (int i = 0; i < near; ++i) hits.Get(i)->SetMark(GetId());
        SearchEntitiesAtPoint(at, d, modeFilter, &hits, kMarkFree);
        for (int i = 0; i < near; ++i) hits.Get(i)->SetMark(kMarkFree);
      }
    }
  }
  // By class order: every later entry of strictly smaller order moves in.
  std::vector<std::unique_ptr<ArgUnitEnt>> sorted;
  while (!hits.IsEmpty()) sorted.push_back(hits.Remove(0));
  // Orders 3, 1, 2 become 1, 3, 2 and then 1, 2, 3. The exchange is not stable: of two hits of
  // order 2 followed by one of order 1, the two end up reversed. Another sorting method could
  // therefore change the order in which candidates come up.
  for (size_t i = 0; i < sorted.size(); ++i)
    for (size_t j = i + 1; j < sorted.size(); ++j)
      if (sorted[j]->GetClassOrder() < sorted[i]->GetClassOrder()) std::swap(sorted[i], sorted[j]);

  const int space = m_inputTarget == kInputModel1 ? 1 : 0;
  // Group selection is left out when there is an upper count, because a whole group could exceed
  // it.
  const bool groups = (m_nFlags & kGetterSelectionBar) && m_maximum == -1 && IsGroupSelection();
  for (std::unique_ptr<ArgUnitEnt>& hit : sorted) {
    hit->m_space = space;
    if (!groups) {
      m_candidates.Append(std::move(hit));
      continue;
    }
    // The hit came in with the group of an earlier hit; taking it again would offer the same group
    // twice.
    if (m_candidates.Holds(hit->GetEntity().record)) continue;
    ArgUnitEntList members;
    SearchGroupMembers(*hit, modeFilter, &members, m_removing ? GetId() : kMarkFree);
    bool head = true;
    for (int i = 0; i < members.GetCount(); ++i) {
      std::unique_ptr<ArgUnitEnt> member(static_cast<ArgUnitEnt*>(members.Get(i)->Clone().release()));
      member->m_space = space;
      m_candidates.Append(std::move(member), head);
      head = false;
    }
    // The hit itself closes its group, and heads it when the search found no other members.
    m_candidates.Append(std::move(hit), head);
  }
}

void GetEnts::SelectByWindow() {
  ArgUnitEntList found;
  {
    MaskInstall masks(*this, false, true);
    SearchEntitiesInWindow(GetPressUnit(), GetReleaseUnit(), GetRectMode(), ModeFilter(), &found,
                           m_removing ? GetId() : kMarkFree);
  }
  const int space = m_inputTarget == kInputModel1 ? 1 : 0;
  m_tentative.Clear();
  bool head = true;
  while (!found.IsEmpty()) {
    std::unique_ptr<ArgUnitEnt> unit = found.Remove(0);
    unit->m_space = space;
    m_tentative.Append(std::move(unit), head);
    head = false;
  }
  // With the group count at 0, CommitTentative knows that these units have not been counted and
  // does it itself.
  m_candidates.Clear();
  m_current = 0;
  m_groups = 0;
}

// ---- Dialog selections ---------------------------------------------------------

void GetEnts::CommitSelectionResult(ArgUnitEntList* found) {
  const int space = m_inputTarget == kInputModel1 ? 1 : 0;
  // Only the first unit is a head, so a single Back takes the whole result out again.
  bool head = true;
  while (!found->IsEmpty()) {
    std::unique_ptr<ArgUnitEnt> unit = found->Remove(0);
    unit->m_space = space;
    m_tentative.Append(std::move(unit), head);
    head = false;
  }
  CommitTentative();
}

bool GetEnts::ReselectPrevious() {
  Accept();
  m_removing = 0;
  int limit = -1;
  if (m_maximum != -1) {
    // With a maximum of 5 and 3 committed, 2 more may be found; -1 stands for no limit. Accept has
    // run before, so the tentative group is included in the count.
    limit = m_maximum - GetConfirmedCount();
    if (limit <= 0) return true;
  }
  std::vector<uint64_t> numbers;
  GetPreviousSelection(&numbers);
  ArgUnitEntList found;
  {
    MaskInstall masks(*this, false, true);
    SearchEntitiesByNumber(numbers, limit, DialogModeFilter(), &found, kMarkFree);
  }
  CommitSelectionResult(&found);
  return true;
}

bool GetEnts::SelectByNumber() {
  Accept();
  uint64_t number = 0;
  if (!g_getEntsDialogs || !g_getEntsDialogs->AskEntityNumber(&number)) return true;
  (void)SelectEntityNumber(number, DialogModeFilter());  // a number of no entity selects nothing, quietly
  return true;
}

bool GetEnts::SelectEntityNumber(uint64_t number, int modeFilter) {
  Accept();
  m_removing = IsDeselectMode();
  int limit = -1;
  // Removal makes the selection smaller and needs no limit.
  if (m_maximum != -1 && !m_removing) {
    limit = m_maximum - GetConfirmedCount();
    if (limit <= 0) {
      m_removing = 0;
      return false;
    }
  }
  ArgUnitEntList found;
  {
    MaskInstall masks(*this, false, true);
    SearchEntitiesByNumber({number}, limit, modeFilter, &found, m_removing ? GetId() : kMarkFree);
  }
  // Has to be read before the commit, which empties the list.
  const bool any = !found.IsEmpty();
  CommitSelectionResult(&found);
  m_removing = 0;
  return any;
}

bool GetEnts::ChooseByMark() {
  Accept();
  std::vector<std::string> names;
  ListMarkNames(&names);
  // The extra entry gets the last index, and that index goes to SearchMarkSegment just like a
  // mark's.
  names.push_back(Jp("作成開始"));
  std::vector<int> chosen;
  if (!g_getEntsDialogs || !g_getEntsDialogs->ChooseMarks(names, &chosen)) return true;
  m_removing = IsDeselectMode();
  ArgUnitEntList found;
  {
    // The kinds filter is not asked: everything but the classes the mark
    // choice leaves out, class 0, layer 0 and the special layers.
    MaskInstall masks(*this, false, false);
    StoreContext& store = CurrentStore();
    // In both tables a nonzero entry keeps a class or layer out of the search. The guard puts the
    // tables back after the last chosen mark.
    store.EntityMaskTable[0] = 1;
    for (int t = 1; t < kEntityMaskTableSize; ++t)
      store.EntityMaskTable[t] = TestClassFlag(t, kGetEntsClassFlagNoMarkChoice) ? 1 : 0;
    store.LayerMaskTable[0] = 1;
    for (int l = kGetEntsLastOrdinaryLayer + 1; l < kLayerMaskTableSize; ++l) store.LayerMaskTable[l] = 1;
    // The finds of all chosen marks gather in one list and are committed as one group; indexes
    // outside the list of names are skipped.
    for (int index : chosen)
      if (index >= 0 && index < static_cast<int>(names.size()))
        SearchMarkSegment(index, DialogModeFilter(), &found, m_removing ? GetId() : kMarkFree);
  }
  CommitSelectionResult(&found);
  m_removing = 0;
  return true;
}

bool GetEnts::SelectAll() {
  Accept();
  m_removing = 0;
  ArgUnitEntList found;
  {
    MaskInstall masks(*this, false, true);
    StoreContext& store = CurrentStore();
    bool marksPass = true;
    // One masked class between 62 and 74 is enough to leave classes 18, 19 and 20 as the filter
    // set them.
    for (int t = kGetEntsFirstPipeMarkClass; t <= kGetEntsLastPipeMarkClass; ++t)
      if (store.EntityMaskTable[t] & kKindMasked) marksPass = false;
    if (marksPass)
      for (int t : kGetEntsAlsoAdmitted)
        store.EntityMaskTable[t] = static_cast<uint8_t>(store.EntityMaskTable[t] & ~kKindMasked);
    SearchAllEntities(DialogModeFilter(), &found, kMarkFree);
  }
  // Cuts the result to the room left: a maximum of 10 with 7 committed keeps the first 3, and a
  // full selection keeps none.
  if (m_maximum != -1) found.Truncate(std::max(0, m_maximum - GetConfirmedCount()));
  CommitSelectionResult(&found);
  return true;
}

// ---- Cursor and status bar -------------------------------------------------------

bool GetEnts::SetCursor() {
  const ArgCursorSource* source = GetArgCursorSource();
  if (!source) return true;
  // Refusal comes before the target, so a drag that leaves its view or window shows the refused
  // shape whatever is being asked for.
  if (!IsAcceptable()) {
    source->SetCursorShape(kGetEntsCursorRefused);
  } else if (GetEntsIsModelTarget(m_inputTarget)) {
    source->SetCursorShape(kGetEntsCursorModelPick);
  } else {
    source->SetCursorShape(m_inputTarget == kInputDrawing ? kGetEntsCursorSheetPick : kGetEntsCursorAnyPick);
  }
  return true;
}

bool GetEnts::UpdateStatusBar() {
  // The mode text and the hint about the space key replace the base's status line only while the
  // selection window is visible.
  if (!m_windowRubber->IsVisible()) return ArgGetter::UpdateStatusBar();
  SBarSetText(Jp("スペースキーで対象領域を切り替えます"));
  SBarSetCmdID(m_pCommand ? m_pCommand->GetCommandId() : 0);
  SBarSetArg(GetRectModeText());
  const ArgUnitPnt& cursor = GetCursorUnit();
  if (cursor.IsModel())
    SBarSetXYZ(cursor.m_point.x, cursor.m_point.y, cursor.m_point.z);
  else
    SBarSetXY(cursor.m_point.x, cursor.m_point.y);
  return true;
}
