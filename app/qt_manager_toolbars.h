#pragma once
// The tool bars of a drawing's command managers in the main frame: the
// search bar (549), the reform bar (548), the entity-selection bar (546),
// the mask bar (547) and the setting bar (550) with the drop-downs of the
// trigger manager. Every button is the frame's QAction of its id, so a
// click runs the id through the frame's one command path and its state
// comes from the frame's update pass. The drop-downs are QtToolbarCombo
// boxes: opening one asks the active view to fill it, choosing a row sends
// the selection, Enter in an editable one sends the typed text; the frame
// relays these as ToolbarEvent to the active view. Without a drawing window
// nothing answers and the items are disabled.
//
// UI thread only.
#include <QComboBox>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commands/toolbar_ui.h"

class MainFrame;
class QAction;
class QFrame;
class QListWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
enum class ToolbarEvent;

// The show/hide id of the setting bar (the trigger drop-downs); the other
// bars' ids are those of commands/toolbar_ui.h.
constexpr int kSettingToolBar = 550;

// A tool bar event for an id (data as ToolbarEvent says); true when a view
// took it.
using ToolbarEventRoute = std::function<bool(ToolbarEvent event, uint32_t id, int64_t data)>;

// Layer states in a layer flag byte: 0 shown, 1 grey, 2 hidden.
int LayerFlagState(uint8_t flags);
uint8_t WithLayerFlagState(uint8_t flags, int state);

// A drop-down of the tool bars. Its list is the managers': it is filled
// each time it opens; closed, it shows the one value the last update gave.
class QtToolbarCombo : public QComboBox, public ToolbarCombo {
 public:
  QtToolbarCombo(uint32_t id, ToolbarComboKind kind, bool editable, ToolbarEventRoute route, QWidget* parent = nullptr);
  ~QtToolbarCombo() override;

  uint32_t Id() const { return m_id; }
  // The list is open (updates leave the shown value alone meanwhile).
  bool IsListOpen() const { return m_open; }
  // The shown value of a closed drop-down; an editable one keeps what the
  // user is typing.
  void ShowValue(const QString& text, uint32_t swatch = 0, bool hasSwatch = false);

  // ToolbarCombo
  ToolbarComboKind Kind() const override { return m_kind; }
  void ResetContent() override;
  void AddString(const std::string& text) override;
  void SetCurSel(int index) override;
  void ResetColorData() override;
  void AddColorData(int number, uint32_t displayColor, const std::string& name) override;
  void SetColorData(int number, uint32_t displayColor, const std::string& name) override;
  void ResetLayerData() override;
  void AddLayerData(int shownNumber, int layer, uint32_t displayColor, const std::string& text) override;
  void SetArchitectureFlag(int flag) override { m_architecture = flag; }
  void SetLayerCmbData(int shownNumber, int state, int viewState, uint32_t displayColor,
                       const std::string& text) override;
  void ResetGroupData() override;
  void AddGroupData(int kind, int value, const std::string& text, const std::vector<int>& layers) override;
  void SetGroupCmbData(int state, int viewState, int kind, const std::string& text) override;
  void RemoveViewDataAll() override;
  void AddViewData(const LayerComboViewRow& row) override;
  void AllowViewEdit(bool allow) override { m_viewEditAllowed = allow; }
  bool TakeEditedViews(std::vector<LayerComboViewRow>* rows) override;
  void SetPos(int index) override;

  // The layer and layer-group lists (open while the list shows): the rows
  // (layer kind: the "new layer" row last) and the view list, whose second
  // column is the state of the chosen row's layers in each view.
  QListWidget* LayerList() const { return m_list; }
  QTreeWidget* ViewList() const { return m_views; }
  // The architecture flag the last fill gave (0: the architecture area).
  int ArchitectureFlag() const { return m_architecture; }
  // Switches the view row's state of the highlighted row's layers on (0
  // shown, 1 grey, 2 hidden, then shown again), as a click on its state
  // does; false when the row may not be edited.
  bool CycleViewState(int viewRow);

  void showPopup() override;
  void hidePopup() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void EnsurePopup();
  bool IsLayerKind() const { return m_kind == ToolbarComboKind::kLayer || m_kind == ToolbarComboKind::kLayerGroup; }
  // The layers of the highlighted row of the layer list.
  std::vector<int> HighlightedLayers() const;
  void ShowViewStates();
  void ListClosed();

  uint32_t m_id;
  ToolbarComboKind m_kind;
  ToolbarEventRoute m_route;
  bool m_open = false;
  bool m_filling = false;
  // Layer kinds: the rows as filled (the value a choice sends and the
  // layers of the row), the view rows, edited ones and the popup.
  struct Row {
    int value = 0;
    std::vector<int> layers;
  };
  std::vector<Row> m_rows;
  std::vector<LayerComboViewRow> m_viewRows;
  bool m_viewsEdited = false;
  bool m_viewEditAllowed = false;
  int m_architecture = 1;
  int m_pos = -1;
  int m_choice = -2;
  QString m_shownText;
  uint32_t m_shownSwatch = 0;
  bool m_shownHasSwatch = false;
  bool m_hasShown = false;
  QFrame* m_popup = nullptr;
  QListWidget* m_list = nullptr;
  QTreeWidget* m_views = nullptr;
};

// One item of the bars being updated: a button's action or a drop-down.
// What the handler says is applied when the update ends (Apply).
class QtToolbarItemUI : public ToolbarItemUI {
 public:
  QtToolbarItemUI(uint32_t id, QAction* action, QtToolbarCombo* combo) : m_id(id), m_action(action), m_combo(combo) {}
  int Id() const override { return static_cast<int>(m_id); }
  void Enable(bool enabled) override { m_enabled = enabled; }
  void SetCheck(bool checked) override { m_checked = checked; }
  void SetText(const std::string& text) override {
    m_text = text;
    m_hasText = true;
  }
  ToolbarCombo* Combo() override { return m_combo; }
  // Shows the state: enabled, checked (a button), the text (a drop-down).
  void Apply();
  bool Enabled() const { return m_enabled; }
  bool Checked() const { return m_checked; }

 private:
  uint32_t m_id;
  QAction* m_action;
  QtToolbarCombo* m_combo;
  bool m_enabled = true;  // an item whose handler says nothing stays enabled
  bool m_checked = false;
  bool m_hasText = false;
  std::string m_text;
};

// The managers' bars of a main frame, made with the frame.
class ManagerToolBars {
 public:
  // Makes the bars (hidden; the setting bar shown) and their actions in the
  // frame, and installs the frame's tool bar controller.
  explicit ManagerToolBars(MainFrame& frame);
  ~ManagerToolBars();
  ManagerToolBars(const ManagerToolBars&) = delete;
  ManagerToolBars& operator=(const ManagerToolBars&) = delete;

  // The bar of a show/hide id (546..550), null for another id.
  QToolBar* Bar(int barId) const;
  const std::map<int, QToolBar*>& Bars() const { return m_bars; }
  // The drop-down of an id, null when the id has none.
  QtToolbarCombo* Combo(uint32_t id) const;
  // The arrow button beside a button of the mask bar (31350..31353).
  QAction* DropDownArrow(uint32_t id) const;
  // Updates every drop-down through the frame's route (disabled without
  // a view to ask).
  void UpdateCombos();
  ToolBarsControl& Controller();

 private:
  class Control;
  QToolBar* AddBar(int barId, const char* objectName, const char* caption);
  void AddButton(QToolBar* bar, uint32_t id, const char* caption, const char* tip, bool checkable);
  void AddArrow(QToolBar* bar, uint32_t id, const char* tip);
  void AddCombo(QToolBar* bar, uint32_t id, ToolbarComboKind kind, bool editable, int width, const char* tip);

  MainFrame& m_frame;
  std::map<int, QToolBar*> m_bars;
  std::map<uint32_t, QtToolbarCombo*> m_combos;
  std::map<uint32_t, QAction*> m_arrows;
  std::unique_ptr<Control> m_control;
};

// The modifier keys held now, as the window system reports them.
class QtKeyStateSource : public KeyStateSource {
 public:
  int HeldModifierKeys() const override;
};
