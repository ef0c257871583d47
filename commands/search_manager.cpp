/*
 * Edits the process-wide object-snap word from the search tool bar and answers the getters'
 * questions about it. The word and its backup are shared by all managers, while the enabled flag
 * and the last accepted point belong to one manager. Two-pick mode replaces the whole word, so the
 * backup has to be filled before the switch and is read when the mode ends. Button states are
 * derived from the word at each update and are not stored.
 */
#include "commands/search_manager.h"

#include "commands/cmd_manager.h"
#include "commands/toolbar_ui.h"
#include "platform/settings.h"

namespace {

int g_searchFlag = kSearchFlagDefault;
int g_searchBackup = kSearchFlagDefault;

constexpr int kLastPointType = 15;

// The bit a toggling button of the tool bar stands for; 0 for the others.
int ButtonBit(int id) {
  switch (id) {
    case 31300:
      return kSearchFreeFirst;
    case 31301:
      return kSearchEndPoint;
    case 31302:
      return kSearchNearest;
    case 31303:
      return kSearchMidPoint;
    case 31304:
      return kSearchCentre;
    case 31305:
      return kSearchIntersection;
    case 31306:
      return kSearchTwoPick;
    case 31307:
      return kSearchGrid;
    case 31310:
      return kSearchPointEntity;
    default:
      return 0;
  }
}

// Whether a tool bar may be toggled automatically: docked bars only when
// the switch says so, floating ones always.
bool SearchBarMayToggle(const ToolBarsControl& control, int bar) {
  return control.IsAutoShowDockingTB() || control.IsFloatingTB(bar);
}

}  // namespace

int GetSearchFlagWord() { return g_searchFlag; }
void SetSearchFlagWord(int word) { g_searchFlag = word; }
int GetSearchBackupWord() { return g_searchBackup; }
void SetSearchBackupWord(int word) { g_searchBackup = word; }
void ResetSearchFlagWords() { g_searchFlag = g_searchBackup = kSearchFlagDefault; }

void SearchManager::LoadSettings() {
  GetSmp2Int("SearchManagerSrchFlag", g_searchFlag);
  GetSmp2Int("SearchManagerSrchFlagBuckup", g_searchBackup);
}

void SearchManager::SaveSettings() {
  SetSmp2Int("SearchManagerSrchFlag", g_searchFlag);
  SetSmp2Int("SearchManagerSrchFlagBuckup", g_searchBackup);
}

int SearchManager::OnCommand(int id) {
  if (id == 31306) {
    if (g_searchFlag & kSearchTwoPick) {
      g_searchFlag = g_searchBackup;
    } else {
      // The backup must be taken before the word is overwritten. From 319, the first press leaves
      // 0x80 with 319 in the backup, and the second returns 319.
      g_searchBackup = g_searchFlag;
      g_searchFlag = kSearchTwoPick;
    }
  } else if (id == 31309) {
    m_manager.PostCmdID(kStepTakeSearchPoint);
  } else if (const int bit = ButtonBit(id)) {
    // Any other toggle also ends two-pick mode, without restoring the backup: from 0x80, pressing
    // 31301 gives 0x04.
    g_searchFlag = (g_searchFlag ^ bit) & ~kSearchTwoPick;
  }
  return 1;
}

void SearchManager::OnUpdateCommand(ToolbarItemUI& item) const {
  const int id = item.Id();
  if (id == 31309) {
    item.Enable(IsLastPointUsable());
    return;
  }
  const int bit = ButtonBit(id);
  if (bit == 0) return;
  item.Enable(m_enabled != 0);
  // 31300 shows the effective state, so its check mark flips while Alt alone is held; the other
  // buttons show their stored bit.
  item.SetCheck(id == 31300 ? IsFreeFirst() != 0 : Bit(bit) != 0);
}

int SearchManager::IsFreeFirst() const {
  if (!m_enabled) return 0;
  const int free = g_searchFlag & kSearchFreeFirst ? 1 : 0;
  if (g_searchFlag & kSearchTwoPick) return free;
  const int keys = HeldModifierKeys();
  // Ctrl with Alt does not invert; that combination suspends the pitches in ReformManager::Gate.
  const bool altOnly = (keys & kKeyAlt) && !(keys & kKeyCtrl);
  return altOnly ? 1 - free : free;
}

bool SearchManager::IsLastPointUsable() const {
  if (!m_enabled) return false;
  const int mode = m_manager.GetDrawingMode();
  if (mode == 1 || mode == 2 || mode == 4) return m_lastPoint.IsModel();
  if (mode == 8) return !m_lastPoint.IsModel();
  return false;
}

int SearchManager::RestoreFromBackup() {
  if (g_searchFlag & kSearchTwoPick) g_searchFlag = g_searchBackup;
  return g_searchFlag;
}

// The returned word is the one after the restore, so it never carries the two-pick bit unless the
// backup does. With 0x80 set and 319 in the backup, a flag of 0 returns 319 and leaves 318.
int SearchManager::SetFreeFirst(int flag) {
  const int before = RestoreFromBackup();
  if (flag)
    g_searchFlag |= kSearchFreeFirst;
  else
    g_searchFlag &= ~kSearchFreeFirst;
  return before;
}

void SearchManager::SetLastPoint(const ArgUnitPnt& point) {
  m_lastPoint = point;
  // Overrides the kind in the copy only; the caller's point keeps its own.
  m_lastPoint.m_kind = kLastPointType;
}

void SearchManager::AutoHide() {
  ToolBarsControl* control = GetToolBarsControl();
  if (!control || control->IsNotAutoShowSrchTB() || m_enabled) return;
  // The visibility test is needed because ToggleTB flips the state; AutoShow tests for the
  // reverse.
  if (control->IsShowTB(kSearchToolBar) && SearchBarMayToggle(*control, kSearchToolBar))
    control->ToggleTB(kSearchToolBar);
}

void SearchManager::AutoShow() {
  ToolBarsControl* control = GetToolBarsControl();
  if (!control || control->IsNotAutoShowSrchTB() || !m_enabled) return;
  if (!control->IsShowTB(kSearchToolBar) && SearchBarMayToggle(*control, kSearchToolBar))
    control->ToggleTB(kSearchToolBar);
}
