#pragma once
// What the managers of a drawing's commands see of the frame's tool bars.
//
// The search, reform and mask tool bars and the setting drop-downs are
// windows of the program (app/ builds them over Qt); the managers that
// answer their ids live here and reach them only through these
// interfaces:
//   - ToolbarItemUI: one item being updated (enabled, checked, its text,
//     and the special combo it is, if any), the CCmdUI of the handlers;
//   - ToolbarCombo: a drop-down list being filled when it opens, or, for
//     the colour, layer and layer-group drop-downs, being shown;
//   - ToolBarsControl: the frame's tool bar controller (which bars show,
//     which float, toggling a bar), installed by the main frame;
//   - the modifier keys held now (KeyStateSource), which several queries
//     read at the moment they are asked.
// Texts are CP932. UI thread only.
#include <cstdint>
#include <string>
#include <vector>

// Show/hide command ids of the managers' tool bars (sent as WM_COMMAND to
// the main window to toggle them).
constexpr int kEntitySelectToolBar = 546;
constexpr int kMaskToolBar = 547;
constexpr int kReformToolBar = 548;
constexpr int kSearchToolBar = 549;

enum class ToolbarComboKind { kPlain, kColor, kLayer, kLayerGroup };

// A layer drop-down's view list row: 0 the whole drawing ("全体"), -1 the
// screen's title row (no flags), else a view record's id. Flags are the
// 1550 layer flag bytes of the whole drawing or of the view record.
struct LayerComboViewRow {
  int64_t id = 0;
  std::string name;
  std::vector<uint8_t> flags;  // empty for the title row
};

// A drop-down of a tool bar. The plain operations are the combo-box
// messages reset, add string and set selection; the special kinds add
// their own. A control of another kind ignores what is not its own.
class ToolbarCombo {
 public:
  virtual ~ToolbarCombo() = default;
  virtual ToolbarComboKind Kind() const { return ToolbarComboKind::kPlain; }

  // ---- Plain list.
  virtual void ResetContent() {}
  virtual void AddString(const std::string& /*text*/) {}
  // -1: no selection.
  virtual void SetCurSel(int /*index*/) {}

  // ---- Colour drop-down: rows of (number, display colour 0x00BBGGRR,
  // name); SetPos selects a row.
  virtual void ResetColorData() {}
  virtual void AddColorData(int /*number*/, uint32_t /*displayColor*/, const std::string& /*name*/) {}
  // The shown value (update).
  virtual void SetColorData(int /*number*/, uint32_t /*displayColor*/, const std::string& /*name*/) {}

  // ---- Layer drop-down: rows of (shown number, layer number, display
  // colour, text); whether the list is the architecture area (0) or not
  // (1); the view list.
  virtual void ResetLayerData() {}
  virtual void AddLayerData(int /*shownNumber*/, int /*layer*/, uint32_t /*displayColor*/,
                            const std::string& /*text*/) {}
  virtual void SetArchitectureFlag(int /*flag*/) {}
  // The shown value (update): state 0 shown, 1 grey, 2 hidden; the view
  // state likewise in the view under the cursor, 255 for none.
  virtual void SetLayerCmbData(int /*shownNumber*/, int /*state*/, int /*viewState*/, uint32_t /*displayColor*/,
                               const std::string& /*text*/) {}

  // ---- Layer-group drop-down: rows of (kind, value, text, the group's
  // layers).
  virtual void ResetGroupData() {}
  virtual void AddGroupData(int /*kind*/, int /*value*/, const std::string& /*text*/,
                            const std::vector<int>& /*layers*/) {}
  // The shown value (update): the common state of the listed layers (4
  // when they differ, -1 when none), likewise in the view under the
  // cursor, the group kind and its text.
  virtual void SetGroupCmbData(int /*state*/, int /*viewState*/, int /*kind*/, const std::string& /*text*/) {}

  // ---- The view list of the layer and layer-group drop-downs.
  virtual void RemoveViewDataAll() {}
  virtual void AddViewData(const LayerComboViewRow& /*row*/) {}
  // Whether the user may edit the view rows' flags while the list is open.
  virtual void AllowViewEdit(bool /*allow*/) {}
  // After the list closed: true when the user edited view flags, with the
  // rows as edited (same ids, new flags).
  virtual bool TakeEditedViews(std::vector<LayerComboViewRow>* /*rows*/) { return false; }

  // Selects the row (FComboBox::SetPos); -1 none.
  virtual void SetPos(int /*index*/) {}
};

// One tool bar item being updated. Enable and SetCheck as the CCmdUI;
// SetText for items that show a text (drop-downs, the rectangle mode).
class ToolbarItemUI {
 public:
  virtual ~ToolbarItemUI() = default;
  virtual int Id() const = 0;
  virtual void Enable(bool enabled) = 0;
  virtual void SetCheck(bool checked) = 0;
  virtual void SetText(const std::string& /*text*/) {}
  // The item's drop-down when it is one (its kind tells which); null for
  // a button.
  virtual ToolbarCombo* Combo() { return nullptr; }
};

// The frame's tool bar controller and the automatic-display switches of
// the core library. Installed by the main frame when it makes its bars;
// without one (no windows, tests) the managers show and hide nothing.
class ToolBarsControl {
 public:
  virtual ~ToolBarsControl() = default;
  virtual bool IsShowTB(int barId) const = 0;
  virtual bool IsFloatingTB(int barId) const = 0;
  // Sends WM_COMMAND barId to the main window: shows a hidden bar, hides a
  // shown one.
  virtual void ToggleTB(int barId) = 0;
  // The switches: "not shown automatically" per bar, and whether docked
  // bars are shown and hidden automatically too (floating ones always
  // are).
  virtual bool IsNotAutoShowSrchTB() const { return false; }
  virtual bool IsNotAutoShowRefmTB() const { return false; }
  virtual bool IsNotAutoShowEntsTB() const { return false; }
  virtual bool IsNotAutoShowMaskTB() const { return false; }
  virtual bool IsNotAutoShowMoveFrm() const { return false; }
  virtual bool IsAutoShowDockingTB() const { return true; }
};
// Not owned; null: none.
void SetToolBarsControl(ToolBarsControl* control);
ToolBarsControl* GetToolBarsControl();

// The modifier keys held at this moment (bits kKeyShift, kKeyCtrl,
// kKeyAlt). The window system installs the source; without one no key is
// held.
constexpr int kKeyShift = 0x1;
constexpr int kKeyCtrl = 0x2;
constexpr int kKeyAlt = 0x4;
class KeyStateSource {
 public:
  virtual ~KeyStateSource() = default;
  virtual int HeldModifierKeys() const = 0;
};
// Not owned; null: none.
void SetKeyStateSource(const KeyStateSource* source);
int HeldModifierKeys();
