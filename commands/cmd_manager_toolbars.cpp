// The command manager's tool bar managers: routing the search, reform
// and mask tool bar ids, refreshing the bars, and the managers' kept
// settings.
#include <memory>
#include <string>

#include "commands/cmd_manager.h"
#include "commands/mask_manager.h"
#include "commands/naro_cmd.h"
#include "commands/reform_manager.h"
#include "commands/search_manager.h"
#include "commands/toolbar_ui.h"

// ---- The mask, search and reform tool bars.

namespace {

// The mask range 31340–31389 also takes in 31350–31353, which the routing functions below give to
// particular masks. The search, reform and mask ranges don't overlap, so the order in which they
// are tested doesn't matter.
bool IsMaskId(int id) { return id >= 31340 && id <= 31389; }
bool IsSearchId(int id) { return id >= 31300 && id <= 31319; }
bool IsReformId(int id) { return id >= 31320 && id <= 31339; }

}  // namespace

// The switch has to come before the range tests: 31351 to 31353 also pass IsMaskId and would
// otherwise reach the mask manager's OnCommand. 31350 has no case here, so it does go there. An id
// outside the three ranges does nothing and returns 1.
int FCmdManager::RouteCommand(int id) {
  switch (id) {
    case 31351:
      return m_pColorMask->ToggleMask();
    case 31352:
      return m_pLinepatternMask->ToggleMask();
    case 31353:
      return m_pPenwidthMask->ToggleMask();
    default:
      break;
  }
  if (IsMaskId(id)) return m_pMaskManager->OnCommand(id);
  if (IsSearchId(id)) return m_pSearchManager->OnCommand(id);
  if (IsReformId(id)) return m_pReformManager->OnCommand(id);
  return 1;
}

// The ids that toggle a mask in RouteCommand open that mask's dialog here, at x, y; 31350 opens a
// menu instead. Other ids return 1 untouched.
int FCmdManager::RouteToolbarCommand(int id, int x, int y) {
  switch (id) {
    case 31350:
      return m_pMaskManager->RunTypeMaskMenu(x, y);
    case 31351:
      return m_pColorMask->RunDialog(x, y);
    case 31352:
      return m_pLinepatternMask->RunDialog(x, y);
    case 31353:
      return m_pPenwidthMask->RunDialog(x, y);
    default:
      return 1;
  }
}

// Search ids have no list to fill: they fall through to 1 and the combo is left as it was.
int FCmdManager::RouteFillList(int id, ToolbarCombo* combo) {
  if (IsMaskId(id)) return m_pMaskManager->FillList(id, combo);
  if (IsReformId(id)) return m_pReformManager->FillList(id, combo);
  return 1;
}

int FCmdManager::RouteEdit(int id, const std::string& text) {
  if (IsReformId(id)) return m_pReformManager->OnEdit(id, text);
  return 1;
}

int FCmdManager::RouteSelect(int id, int index) {
  if (IsMaskId(id)) return m_pMaskManager->OnSelect(id, index);
  if (IsReformId(id)) return m_pReformManager->OnSelect(id, index);
  return 1;
}

// As in RouteCommand, the three single masks are tested before the range that contains them. The
// result is 1 even when no manager took the item.
int FCmdManager::RouteUpdate(ToolbarItemUI& item) {
  const int id = item.Id();
  if (id == 31351)
    m_pColorMask->OnUpdateCommand(item);
  else if (id == 31352)
    m_pLinepatternMask->OnUpdateCommand(item);
  else if (id == 31353)
    m_pPenwidthMask->OnUpdateCommand(item);
  else if (IsMaskId(id))
    m_pMaskManager->OnUpdateCommand(item);
  else if (IsSearchId(id))
    m_pSearchManager->OnUpdateCommand(item);
  else if (IsReformId(id))
    m_pReformManager->OnUpdateCommand(item);
  return 1;
}

// All three managers get to hide before the first one shows, so no bar is shown while another
// manager's hiding is still to come.
void FCmdManager::RefreshToolbars() {
  m_pSearchManager->AutoHide();
  m_pMaskManager->AutoHide();
  m_pReformManager->AutoHide();
  m_pSearchManager->AutoShow();
  m_pMaskManager->AutoShow();
  m_pReformManager->AutoShow();
}

void LoadCommandManagerSettings() {
  SearchManager::LoadSettings();
  ReformManager::LoadSettings();
  MaskManager::LoadSettings();
  LoadCmdMaskSwitches();
}

void SaveCommandManagerSettings() {
  SearchManager::SaveSettings();
  ReformManager::SaveSettings();
  MaskManager::SaveSettings();
}

// Without an active command only the bars are handled. Hiding reaches the active command alone;
// the managers' bars are looked at again on the next show.
void FCmdManager::OnShowBar(bool show) {
  if (m_pActive) m_pActive->Activate(show);
  if (show) RefreshToolbars();
}
