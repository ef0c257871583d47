#pragma once
// The mask managers: what the entity getter lets the user pick.
//
// MaskManager holds the entity-type mask of the running getter (one byte
// per type 1..191: bit 0x01 masked out, bit 0x10 available to the user)
// and the selection tool bar's options: the rectangle mode (process-wide,
// kept in Smp2 "MaskManagerRectFlag"), group selection (process-wide),
// deselect mode, layer restriction and the previous selection. It answers
// the mask tool bar (31340..31389 but 31351..31353), opens the type mask
// menu or the class mask dialog (toolbar_dialogs.h), posts the getter's
// steps and shows and hides the selection (546) and mask (547) tool bars
// automatically.
//
// ColorMaskManager, LinepatternMaskManager and PenwidthMaskManager mask
// colours 1..256, line patterns 1..44 and pen widths 1..29 (item flag 1 =
// the item passes). They write their state into the store's hide tables
// (store/search.h), which hold the opposite sense (bit 0 hides the value;
// byte 0 switches the table on), so a masked-out item is written as 1 and
// a passing one as 0.
//
// The core library's switches IsCmdMaskAll (every type available),
// IsCmdMaskEasing (a getter's mask also offers the listed types) and
// IsCmdMaskAllMenu (the type mask button opens the per-type menu rather
// than the class dialog) are read at start-up from the Ini store.
//
// UI thread only.
#include <cstdint>
#include <vector>

#include "commands/toolbar_dialogs.h"

class FCmdManager;
class ToolbarCombo;
class ToolbarItemUI;

constexpr int kTypeMaskSize = 192;
constexpr uint8_t kTypeMaskMaskedBit = 0x01;     // not pickable
constexpr uint8_t kTypeMaskAvailableBit = 0x10;  // the user may change it

// The core library's mask switches ("CmdMaskAll" 0, "CmdMaskEasing" 0,
// "CmdMaskAllMenu" 1).
bool IsCmdMaskAll();
bool IsCmdMaskEasing();
bool IsCmdMaskAllMenu();
void SetCmdMaskAll(bool on);
void SetCmdMaskEasing(bool on);
void SetCmdMaskAllMenu(bool on);
// Reads the three switches from the Ini store.
void LoadCmdMaskSwitches();

// The process-wide selection options back to their defaults (rectangle
// mode 0, group selection on, the switches 0, 0, 1; process reset).
void ResetMaskManagerState();

class MaskManager {
 public:
  // The type mask starts fresh.
  explicit MaskManager(FCmdManager& manager);
  MaskManager(const MaskManager&) = delete;
  MaskManager& operator=(const MaskManager&) = delete;

  static void LoadSettings();
  static void SaveSettings();

  // ---- The tool bar (every id answers 1).
  int OnCommand(int id);
  void OnUpdateCommand(ToolbarItemUI& item) const;
  // 31340: the four mode texts, the current one selected.
  int FillList(int id, ToolbarCombo* combo) const;
  // 31340: a row below 4 becomes the mode.
  int OnSelect(int id, int index);
  // The type mask button's drop-down at a screen point: the per-type menu
  // (IsCmdMaskAllMenu) or the class mask dialog; a change posts 31131.
  int RunTypeMaskMenu(int x, int y);

  // ---- The rectangle mode 0..3 ("内側", "境内", "外側", "境外").
  static int GetRectMode();
  static void SetRectMode(int mode);
  static int NextRectMode();
  static int PrevRectMode();
  // Mode 0's text for a mode outside 0..3 (CP932).
  static const char* GetRectModeText(int mode);

  // ---- Options of the running getter.
  // Selection enabled, multiple allowed and group selection on; inverted
  // while Alt is held.
  int IsGroupSelection() const;
  static bool GetGroupSelectionSwitch();
  // Selection enabled and deselect mode on; inverted while Ctrl is held.
  int IsDeselectMode() const;
  void SetDeselectMode(int on) { m_deselect = on; }
  void SetTypeMaskEnabled(int flag) { m_typeMaskEnabled = flag; }
  void SetSelection(int enabled, int multipleAllowed);
  void SetLayerRestriction(int flag) { m_layerRestriction = flag; }
  int IsTypeMaskEnabled() const { return m_typeMaskEnabled; }
  int IsSelectionEnabled() const { return m_selectionEnabled; }
  int IsLayerRestricted() const { return m_layerRestriction; }

  // ---- The type mask.
  int IsTypeAvailable(int type) const;
  int IsTypeMasked(int type) const;
  // A fresh mask: types of class flag 0x0001 masked and fixed, the others
  // available and pickable; every type available with IsCmdMaskAll.
  static void ResetTypeMask(uint8_t mask[kTypeMaskSize]);
  // A getter's mask (null: a fresh one), widened by the switches.
  void LoadTypeMask(const uint8_t* mask);
  void SaveTypeMask(uint8_t mask[kTypeMaskSize]) const;
  const uint8_t* GetTypeMask() const { return m_typeMask.data(); }

  // ---- The previous selection (entity numbers in selection order).
  void GetPreviousSelection(std::vector<uint64_t>* list) const { *list = m_previous; }
  void SetPreviousSelection(const std::vector<uint64_t>& list, int target);
  int GetPreviousSelectionTarget() const { return m_previousTarget; }

  // Makes the mask tool bar's visibility equal to flag; whether it showed
  // before (false without a tool bar controller).
  bool ShowMaskToolbar(bool flag);
  void AutoHide();
  void AutoShow();

 private:
  // Masks every available type of the group (0: every group) when one of
  // its types is pickable, else makes them pickable; posts 31131.
  void ToggleTypes(int group);
  bool GroupHasAvailable(int group) const;
  bool GroupHasPickable(int group) const;

  FCmdManager& m_manager;
  int m_typeMaskEnabled = 0;
  int m_selectionEnabled = 0;
  int m_multipleAllowed = 0;
  std::vector<uint8_t> m_typeMask;
  int m_deselect = 0;
  int m_layerRestriction = 0;
  std::vector<uint64_t> m_previous;
  int m_previousTarget = 0;
};

// The colour, line-pattern and pen-width masks share this base.
class ItemMaskManager {
 public:
  ItemMaskManager(FCmdManager& manager, MaskItemsKind kind);
  virtual ~ItemMaskManager() = default;
  ItemMaskManager(const ItemMaskManager&) = delete;
  ItemMaskManager& operator=(const ItemMaskManager&) = delete;

  // all 0: every item passes, mask off; else every item masked, mask on
  // (in the manager and the store table).
  void Reset(int all);
  // On: the store passes everything and the mask goes off (the items
  // stay). Off: the running getter may supply its items; the items go to
  // the store and the mask goes on. Answers 1.
  int ToggleMask();
  // The mask dialog at a screen point; OK takes the shown items, turns the
  // mask on when one of them is masked and posts 31131. Answers 1.
  int RunDialog(int x, int y);
  // Enabled by the flag, checked while the mask is on.
  void OnUpdateCommand(ToolbarItemUI& item) const;
  void SetEnabled(int flag) { m_enabled = flag; }
  int IsEnabled() const { return m_enabled; }
  int IsMaskOn() const { return m_maskOn; }
  // 1 = passes; items 1..GetLastItem().
  int GetItem(int item) const;
  void SetItem(int item, int passes);
  int GetLastItem() const { return m_last; }
  int GetLastShownItem() const { return m_lastShown; }

 protected:
  // The store table's byte (the hide sense: 1 hides).
  virtual void WriteStore(int index, int value) const = 0;
  // The running getter's items (true when it supplied them).
  virtual bool Relay(uint8_t* items) = 0;
  FCmdManager& m_manager;

 private:
  void WriteItems() const;

  MaskItemsKind m_kind;
  int m_last;
  int m_lastShown;
  int m_enabled = 1;
  int m_maskOn = 0;
  std::vector<uint8_t> m_items;
};

class ColorMaskManager : public ItemMaskManager {
 public:
  explicit ColorMaskManager(FCmdManager& manager);

 protected:
  void WriteStore(int index, int value) const override;
  bool Relay(uint8_t* items) override;
};

class LinepatternMaskManager : public ItemMaskManager {
 public:
  explicit LinepatternMaskManager(FCmdManager& manager);

 protected:
  void WriteStore(int index, int value) const override;
  bool Relay(uint8_t* items) override;
};

class PenwidthMaskManager : public ItemMaskManager {
 public:
  explicit PenwidthMaskManager(FCmdManager& manager);

 protected:
  void WriteStore(int index, int value) const override;
  bool Relay(uint8_t* items) override;
};
