/*
 * Holds the state behind what a command lets the user pick: the rectangle mode, group selection,
 * entity types, and masked colors, line patterns and pen widths. MaskManager turns toolbar ids
 * into changes of that state and, where the running command must react, posts a step to
 * FCmdManager. The rectangle mode, group selection and switches are file-level and shared by its
 * objects, while the type mask belongs to one object. The switches act when a type mask is reset
 * or loaded, so set them first. ItemMaskManager keeps its items in memory and writes them inverted
 * to a store its subclass chooses.
 */
#include "commands/mask_manager.h"

#include <algorithm>
#include <string>

#include "commands/cmd_manager.h"
#include "commands/toolbar_ui.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/class_table.h"
#include "store/search.h"

namespace {

int g_rectMode = 0;
int g_groupSelection = 1;
bool g_maskAll = false;
bool g_maskEasing = false;
bool g_maskAllMenu = true;

constexpr int kFirstGroupButton = 31360;
constexpr int kLastGroupButton = 31379;
// Group number is id minus this base, so button 31360 stands for group 3 and 31379 for group 22.
constexpr int kGroupButtonBase = 31357;
constexpr int kFirstMaskClass = 50;
constexpr int kLastMaskClass = 93;

// A docked bar may be switched automatically only when the control allows it for docked bars; a
// floating bar always may.
bool MaskBarMayToggle(const ToolBarsControl& control, int bar) {
  return control.IsAutoShowDockingTB() || control.IsFloatingTB(bar);
}

bool Pickable(uint8_t byte) { return (byte & kTypeMaskMaskedBit) == 0; }

}  // namespace

// ---- Switches ------------------------------------------------------------------

bool IsCmdMaskAll() { return g_maskAll; }
bool IsCmdMaskEasing() { return g_maskEasing; }
bool IsCmdMaskAllMenu() { return g_maskAllMenu; }
// Changes the switch alone. Existing type masks keep their bits until the next ResetTypeMask or
// LoadTypeMask.
void SetCmdMaskAll(bool on) { g_maskAll = on; }
void SetCmdMaskEasing(bool on) { g_maskEasing = on; }
void SetCmdMaskAllMenu(bool on) { g_maskAllMenu = on; }

void LoadCmdMaskSwitches() {
  // The locals start at the values ResetMaskManagerState uses, so an entry that GetIniInt leaves
  // untouched keeps its default.
  int all = 0;
  int easing = 0;
  int menu = 1;
  GetIniInt("CmdMaskAll", all);
  GetIniInt("CmdMaskEasing", easing);
  GetIniInt("CmdMaskAllMenu", menu);
  g_maskAll = all != 0;
  g_maskEasing = easing != 0;
  g_maskAllMenu = menu != 0;
}

// Resets the file-level state only; the type mask, deselect and layer flags inside existing
// MaskManager objects stay as they are.
void ResetMaskManagerState() {
  g_rectMode = 0;
  g_groupSelection = 1;
  g_maskAll = false;
  g_maskEasing = false;
  g_maskAllMenu = true;
}

// ---- MaskManager -----------------------------------------------------------------

MaskManager::MaskManager(FCmdManager& manager) : m_manager(manager), m_typeMask(kTypeMaskSize, 0) {
  ResetTypeMask(m_typeMask.data());
}

void MaskManager::LoadSettings() {
  GetSmp2Int("MaskManagerRectFlag", g_rectMode);
  // The setting is read straight into g_rectMode, so a stored value outside 0..3 must be replaced
  // before it is used; 4 becomes 0.
  if (g_rectMode < 0 || g_rectMode > 3) g_rectMode = 0;
}

void MaskManager::SaveSettings() { SetSmp2Int("MaskManagerRectFlag", g_rectMode); }

int MaskManager::GetRectMode() { return g_rectMode; }
// A mode outside 0..3 is ignored and the current one stays.
void MaskManager::SetRectMode(int mode) {
  if (mode >= 0 && mode <= 3) g_rectMode = mode;
}
// Steps forward in a ring, 0, 1, 2, 3 and back to 0, and returns the new mode; PrevRectMode runs
// the same ring backwards.
int MaskManager::NextRectMode() { return g_rectMode = g_rectMode >= 3 ? 0 : g_rectMode + 1; }
int MaskManager::PrevRectMode() { return g_rectMode = g_rectMode <= 0 ? 3 : g_rectMode - 1; }

const char* MaskManager::GetRectModeText(int mode) {
  switch (mode) {
    case 1:
      return Jp("境内");
    case 2:
      return Jp("外側");
    case 3:
      return Jp("境外");
    // Mode 0 shares this branch with every value outside 1..3, so the result is never null.
    default:
      return Jp("内側");
  }
}

bool MaskManager::GetGroupSelectionSwitch() { return g_groupSelection != 0; }

// Holding Alt inverts the switch for as long as the key is down: switch on and Alt held gives 0,
// switch off and Alt held gives 1. The stored switch does not change.
int MaskManager::IsGroupSelection() const {
  const bool on = m_selectionEnabled && m_multipleAllowed && g_groupSelection;
  const bool alt = (HeldModifierKeys() & kKeyAlt) != 0;
  return on != alt ? 1 : 0;
}

// Ctrl inverts the deselect button in the same way, so with m_deselect on and Ctrl held the result
// is 0 while selection is enabled.
int MaskManager::IsDeselectMode() const {
  const bool on = m_selectionEnabled && m_deselect;
  const bool ctrl = (HeldModifierKeys() & kKeyCtrl) != 0;
  return on != ctrl ? 1 : 0;
}

void MaskManager::SetSelection(int enabled, int multipleAllowed) {
  m_selectionEnabled = enabled;
  m_multipleAllowed = multipleAllowed;
}

// The range test comes first because it guards the index; type 0 or a type above kEntityTypeCount
// gives 0.
int MaskManager::IsTypeAvailable(int type) const {
  return type >= 1 && type <= kEntityTypeCount && (m_typeMask[static_cast<size_t>(type)] & kTypeMaskAvailableBit) ? 1
                                                                                                                  : 0;
}

int MaskManager::IsTypeMasked(int type) const {
  return type >= 1 && type <= kEntityTypeCount && (m_typeMask[static_cast<size_t>(type)] & kTypeMaskMaskedBit) ? 1 : 0;
}

// Fills the caller's buffer, which must hold kTypeMaskSize bytes. Byte 0 belongs to no type and is
// cleared.
void MaskManager::ResetTypeMask(uint8_t mask[kTypeMaskSize]) {
  mask[0] = 0;
  for (int type = 1; type <= kEntityTypeCount; ++type) {
    // Each type starts with exactly one bit: masked if its class is kept out of the mask lists,
    // otherwise available. With g_maskAll a kept-out type has both, so it starts masked but the
    // user can unmask it.
    uint8_t byte = TestClassFlag(type, kClassFlagNotInMaskLists) ? kTypeMaskMaskedBit : kTypeMaskAvailableBit;
    if (g_maskAll) byte |= kTypeMaskAvailableBit;
    mask[type] = byte;
  }
}

// A null mask means the defaults. Otherwise the bytes are copied and the switches may only add the
// available bit; the masked bits stay as supplied.
void MaskManager::LoadTypeMask(const uint8_t* mask) {
  if (!mask) {
    ResetTypeMask(m_typeMask.data());
    return;
  }
  std::copy(mask, mask + kTypeMaskSize, m_typeMask.begin());
  for (int type = 1; type <= kEntityTypeCount; ++type) {
    uint8_t& byte = m_typeMask[static_cast<size_t>(type)];
    // Easing opens only types that belong in the mask lists, while g_maskAll below opens the
    // kept-out ones too.
    if (g_maskEasing && !TestClassFlag(type, kClassFlagNotInMaskLists)) byte |= kTypeMaskAvailableBit;
    if (g_maskAll) byte |= kTypeMaskAvailableBit;
  }
}

// The copy includes available bits that the switches added in LoadTypeMask, so it can differ from
// the mask that was loaded.
void MaskManager::SaveTypeMask(uint8_t mask[kTypeMaskSize]) const {
  std::copy(m_typeMask.begin(), m_typeMask.end(), mask);
}

// A non-empty list is what enables button 31341 in OnUpdateCommand.
void MaskManager::SetPreviousSelection(const std::vector<uint64_t>& list, int target) {
  m_previous = list;
  m_previousTarget = target;
}

bool MaskManager::GroupHasAvailable(int group) const {
  for (int type = 1; type <= kEntityTypeCount; ++type)
    if ((group == 0 || GetClassGroup(type) == group) && IsTypeAvailable(type)) return true;
  return false;
}

// Looks at the masked bit alone; group 0 takes in all types.
bool MaskManager::GroupHasPickable(int group) const {
  for (int type = 1; type <= kEntityTypeCount; ++type)
    if ((group == 0 || GetClassGroup(type) == group) && Pickable(m_typeMask[static_cast<size_t>(type)])) return true;
  return false;
}

// One pickable type is enough to mask the whole group; only when none is left are its types
// unmasked. With three available types, one of them masked, the first call masks all three and the
// second unmasks all three.
void MaskManager::ToggleTypes(int group) {
  const bool mask = GroupHasPickable(group);
  for (int type = 1; type <= kEntityTypeCount; ++type) {
    // Types without the available bit keep their state whatever the button does.
    if ((group != 0 && GetClassGroup(type) != group) || !IsTypeAvailable(type)) continue;
    uint8_t& byte = m_typeMask[static_cast<size_t>(type)];
    byte = mask ? static_cast<uint8_t>(byte | kTypeMaskMaskedBit) : static_cast<uint8_t>(byte & ~kTypeMaskMaskedBit);
  }
  m_manager.PostCmdID(kStepMaskChange);
}

// Returns 1 for every id, including ids it does not handle.
int MaskManager::OnCommand(int id) {
  switch (id) {
    case 31340:
      NextRectMode();
      break;
    case 31341:
      m_manager.PostCmdID(kStepReselect);
      break;
    case 31342:
      g_groupSelection = !g_groupSelection;
      break;
    case 31343:
      m_manager.PostCmdID(kStepChooseByMark);
      break;
    case 31344:
      m_manager.PostCmdID(kStepSelectAll);
      break;
    case 31346:
      m_deselect = !m_deselect;
      break;
    case 31347:
      m_layerRestriction = !m_layerRestriction;
      // The flag is already flipped here, so the posted step names the new state.
      m_manager.PostCmdID(m_layerRestriction ? kStepSameLayerOn : kStepSameLayerOff);
      break;
    case 31350:
      ToggleTypes(0);
      break;
    default:
      if (id >= kFirstGroupButton && id <= kLastGroupButton) ToggleTypes(id - kGroupButtonBase);
      break;
  }
  return 1;
}

void MaskManager::OnUpdateCommand(ToolbarItemUI& item) const {
  const int id = item.Id();
  // Buttons that only make sense for picking more than one entity need both flags.
  const bool several = m_selectionEnabled && m_multipleAllowed;
  switch (id) {
    case 31340:
      item.Enable(several);
      item.SetText(GetRectModeText(g_rectMode));
      break;
    case 31341:
      item.Enable(m_selectionEnabled && !m_previous.empty());
      break;
    case 31342:
      item.Enable(several);
      // IsGroupSelection includes the Alt key, so the check follows the key while it is held. The
      // test of `several` is needed because Alt alone makes that method return 1 even with
      // selection disabled.
      item.SetCheck(several && IsGroupSelection());
      break;
    case 31343:
    case 31344:
      item.Enable(several);
      break;
    case 31346:
      item.Enable(m_selectionEnabled != 0);
      item.SetCheck(m_selectionEnabled && IsDeselectMode());
      break;
    case 31347:
      item.Enable(m_selectionEnabled != 0);
      item.SetCheck(m_selectionEnabled && m_layerRestriction);
      break;
    case 31350:
      item.Enable(m_typeMaskEnabled != 0);
      item.SetCheck(m_typeMaskEnabled && GroupHasPickable(0));
      break;
    default:
      if (id >= kFirstGroupButton && id <= kLastGroupButton) {
        const int group = id - kGroupButtonBase;
        item.Enable(m_typeMaskEnabled && GroupHasAvailable(group));
        item.SetCheck(m_typeMaskEnabled && GroupHasPickable(group));
      }
      break;
  }
}

int MaskManager::FillList(int id, ToolbarCombo* combo) const {
  if (id != 31340 || !combo) return 1;
  combo->ResetContent();
  // Rows are added in mode order, so a row index is the mode itself; OnSelect relies on this.
  for (int mode = 0; mode < 4; ++mode) combo->AddString(GetRectModeText(mode));
  combo->SetCurSel(g_rectMode);
  return 1;
}

int MaskManager::OnSelect(int id, int index) {
  if (id == 31340 && index >= 0 && index < 4) g_rectMode = index;
  return 1;
}

// g_maskAllMenu chooses between a menu that flips one type and a dialog that sets whole classes.
// If the chosen interface is not there, nothing changes and the result is still 1.
int MaskManager::RunTypeMaskMenu(int x, int y) {
  if (g_maskAllMenu) {
    TypeMaskMenu* menu = GetTypeMaskMenu();
    if (!menu) return 1;
    std::vector<TypeMaskMenuGroup> groups(kEntityGroupCount);
    for (int group = 1; group <= kEntityGroupCount; ++group)
      groups[static_cast<size_t>(group - 1)].caption = GetGroupCaption(group);
    for (int type = 1; type <= kEntityTypeCount; ++type) {
      const int group = GetClassGroup(type);
      const char* caption = GetTypeCaption(type);
      // A type without a caption or with a group outside 1..kEntityGroupCount gets no menu item;
      // the test also guards the index group - 1.
      if (group < 1 || group > kEntityGroupCount || !caption) continue;
      groups[static_cast<size_t>(group - 1)].items.push_back(
          {type, caption, !IsTypeMasked(type), !IsTypeAvailable(type)});
    }
    const int chosen = menu->Run(x, y, groups);
    // The menu's result is a type number, and a value outside the range changes nothing. The XOR
    // flips just the masked bit and leaves the available bit alone.
    if (chosen >= 1 && chosen <= kEntityTypeCount) {
      m_typeMask[static_cast<size_t>(chosen)] ^= kTypeMaskMaskedBit;
      m_manager.PostCmdID(kStepMaskChange);
    }
    return 1;
  }
  ClassMaskDialog* dialog = GetClassMaskDialog();
  if (!dialog) return 1;
  std::vector<ClassMaskRow> rows;
  for (int entityClass = kFirstMaskClass; entityClass <= kLastMaskClass; ++entityClass) {
    ClassMaskRow row;
    row.entityClass = entityClass;
    const char* caption = GetTypeCaption(entityClass);
    row.caption = caption ? caption : "";
    for (int type = 1; type <= kEntityTypeCount; ++type) {
      if (GetClassBaseType(type) != entityClass) continue;
      // Several types can share one base class, so the row combines them: one unmasked type makes
      // it pickable, one available type makes it available.
      row.pickable = row.pickable || !IsTypeMasked(type);
      row.available = row.available || IsTypeAvailable(type);
    }
    rows.push_back(row);
  }
  if (!dialog->Run(x, y, &rows)) return 1;
  // Each row is written back to all available types of its class, so a mixed class becomes
  // uniform. If one of two available types was masked, the row reads pickable, and accepting it
  // unchanged makes both pickable.
  for (const ClassMaskRow& row : rows) {
    for (int type = 1; type <= kEntityTypeCount; ++type) {
      if (GetClassBaseType(type) != row.entityClass || !IsTypeAvailable(type)) continue;
      uint8_t& byte = m_typeMask[static_cast<size_t>(type)];
      byte = row.pickable ? static_cast<uint8_t>(byte & ~kTypeMaskMaskedBit)
                          : static_cast<uint8_t>(byte | kTypeMaskMaskedBit);
    }
  }
  m_manager.PostCmdID(kStepMaskChange);
  return 1;
}

// Returns whether the bar was shown before the call, so a caller can pass that value back later to
// restore it. Without a control the result is false.
bool MaskManager::ShowMaskToolbar(bool flag) {
  ToolBarsControl* control = GetToolBarsControl();
  if (!control) return false;
  const bool shown = control->IsShowTB(kMaskToolBar);
  if (shown != flag) control->ToggleTB(kMaskToolBar);
  return shown;
}

// A bar is hidden only if its automatic display is not turned off, its function is disabled and it
// is shown now. ToggleTB flips the state, so without the IsShowTB test a hidden bar would appear.
void MaskManager::AutoHide() {
  ToolBarsControl* control = GetToolBarsControl();
  if (!control) return;
  if (!control->IsNotAutoShowEntsTB() && !m_selectionEnabled && control->IsShowTB(kEntitySelectToolBar) &&
      MaskBarMayToggle(*control, kEntitySelectToolBar))
    control->ToggleTB(kEntitySelectToolBar);
  if (!control->IsNotAutoShowMaskTB() && !m_typeMaskEnabled && control->IsShowTB(kMaskToolBar) &&
      MaskBarMayToggle(*control, kMaskToolBar))
    control->ToggleTB(kMaskToolBar);
}

// Mirror of AutoHide, with the enabled and shown tests reversed; the two bars are again decided
// independently.
void MaskManager::AutoShow() {
  ToolBarsControl* control = GetToolBarsControl();
  if (!control) return;
  if (!control->IsNotAutoShowEntsTB() && m_selectionEnabled && !control->IsShowTB(kEntitySelectToolBar) &&
      MaskBarMayToggle(*control, kEntitySelectToolBar))
    control->ToggleTB(kEntitySelectToolBar);
  if (!control->IsNotAutoShowMaskTB() && m_typeMaskEnabled && !control->IsShowTB(kMaskToolBar) &&
      MaskBarMayToggle(*control, kMaskToolBar))
    control->ToggleTB(kMaskToolBar);
}

// ---- The item masks ------------------------------------------------------------

namespace {

int LastItemOf(MaskItemsKind kind) {
  return kind == MaskItemsKind::kColor ? 256 : kind == MaskItemsKind::kLinePattern ? 44 : 29;
}
// The dialog offers fewer items than the mask holds: 32 of 44 line patterns and 16 of 29 pen
// widths, but all 256 colors.
int LastShownOf(MaskItemsKind kind) {
  return kind == MaskItemsKind::kColor ? 256 : kind == MaskItemsKind::kLinePattern ? 32 : 16;
}
size_t SizeOf(MaskItemsKind kind) {
  return kind == MaskItemsKind::kColor ? 300 : kind == MaskItemsKind::kLinePattern ? 45 : 30;
}

}  // namespace

// The items start as passing but nothing is written to the store here: during base construction a
// virtual call would not reach the subclass's WriteStore. Each subclass constructor therefore
// calls Reset(0) itself.
ItemMaskManager::ItemMaskManager(FCmdManager& manager, MaskItemsKind kind)
    : m_manager(manager),
      m_kind(kind),
      m_last(LastItemOf(kind)),
      m_lastShown(LastShownOf(kind)),
      m_items(SizeOf(kind), 1) {}

int ItemMaskManager::GetItem(int item) const {
  return item >= 1 && item <= m_last ? m_items[static_cast<size_t>(item)] : 0;
}

// Changes memory only; the store sees the new value when WriteItems next runs.
void ItemMaskManager::SetItem(int item, int passes) {
  if (item >= 1 && item <= m_last) m_items[static_cast<size_t>(item)] = passes ? 1 : 0;
}

// Memory and store use opposite senses: 1 in m_items means the item passes, 1 in the store means
// it is masked. Any value other than 1, which Relay may supply, counts as masked.
void ItemMaskManager::WriteItems() const {
  for (int item = 1; item <= m_last; ++item) WriteStore(item, m_items[static_cast<size_t>(item)] == 1 ? 0 : 1);
}

// Nonzero `all` masks every item and turns the mask on; 0 lets all pass and turns it off. Store
// index 0 holds the on/off switch, not an item.
void ItemMaskManager::Reset(int all) {
  std::fill(m_items.begin() + 1, m_items.end(), all ? 0 : 1);
  WriteItems();
  m_maskOn = all ? 1 : 0;
  WriteStore(0, m_maskOn);
}

int ItemMaskManager::ToggleMask() {
  if (m_maskOn) {
    // Only the store is cleared. m_items keeps the user's choice, so a masked pattern 3 is masked
    // again when the mask is next turned on, unless Relay supplies other items.
    for (int item = 1; item <= m_last; ++item) WriteStore(item, 0);
    WriteStore(0, 0);
    m_maskOn = 0;
    return 1;
  }
  std::vector<uint8_t> supplied(m_items.size(), 1);
  supplied[0] = 0;
  // The command may supply its own items, starting from a buffer where all pass. If Relay returns
  // false the buffer is dropped and the kept items are used.
  if (Relay(supplied.data())) m_items = supplied;
  WriteItems();
  WriteStore(0, 1);
  m_maskOn = 1;
  return 1;
}

int ItemMaskManager::RunDialog(int x, int y) {
  MaskItemsDialog* dialog = GetMaskItemsDialog();
  if (!dialog) return 1;
  std::vector<uint8_t> masked(static_cast<size_t>(m_lastShown) + 1, 0);
  for (int item = 1; item <= m_lastShown; ++item)
    masked[static_cast<size_t>(item)] = m_items[static_cast<size_t>(item)] != 1;
  // The dialog gets a pointer to the vector and could resize it, so a result too short for the
  // loop below is treated like a cancel.
  if (!dialog->Run(m_kind, x, y, &masked) || masked.size() < static_cast<size_t>(m_lastShown) + 1) return 1;
  bool any = false;
  // Only the offered items are updated; those above m_lastShown keep their value in memory and in
  // the store.
  for (int item = 1; item <= m_lastShown; ++item) {
    const bool hidden = masked[static_cast<size_t>(item)] != 0;
    m_items[static_cast<size_t>(item)] = hidden ? 0 : 1;
    WriteStore(item, hidden ? 1 : 0);
    any = any || hidden;
  }
  // The switch follows the dialog's result: one masked item turns the mask on, none turns it off.
  m_maskOn = any ? 1 : 0;
  WriteStore(0, m_maskOn);
  m_manager.PostCmdID(kStepMaskChange);
  return 1;
}

void ItemMaskManager::OnUpdateCommand(ToolbarItemUI& item) const {
  item.Enable(m_enabled != 0);
  item.SetCheck(m_maskOn != 0);
}

// Reset runs once the base is complete, so its WriteStore calls reach this class and bring the
// color store in line with the new object.
ColorMaskManager::ColorMaskManager(FCmdManager& manager) : ItemMaskManager(manager, MaskItemsKind::kColor) { Reset(0); }
void ColorMaskManager::WriteStore(int index, int value) const { SetColorMask(index, value); }
bool ColorMaskManager::Relay(uint8_t* items) { return m_manager.RelayColorMask(items) != 0; }

LinepatternMaskManager::LinepatternMaskManager(FCmdManager& manager)
    : ItemMaskManager(manager, MaskItemsKind::kLinePattern) {
  Reset(0);
}
void LinepatternMaskManager::WriteStore(int index, int value) const { SetLineTypeMask(index, value); }
bool LinepatternMaskManager::Relay(uint8_t* items) { return m_manager.RelayLinePatternMask(items) != 0; }

PenwidthMaskManager::PenwidthMaskManager(FCmdManager& manager) : ItemMaskManager(manager, MaskItemsKind::kPenWidth) {
  Reset(0);
}
void PenwidthMaskManager::WriteStore(int index, int value) const { SetLineWidthMask(index, value); }
bool PenwidthMaskManager::Relay(uint8_t* items) { return m_manager.RelayPenWidthMask(items) != 0; }
