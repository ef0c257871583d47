/*
 * Builds the tool bars that the command managers use, with drop-downs that hold no choices of
 * their own. Buttons run as commands of the frame; arrows and drop-downs send events with their
 * command id through the frame to the active view. A drop-down asks to be filled each time it
 * opens, shows its list, then reports the choice. In between, UpdateCombos hands each box to the
 * view as an update item, and the value that comes back is what the box shows. Layer and group
 * boxes replace Qt's list with a popup that also shows, and can change, layer states per view.
 */
#include "app/qt_manager_toolbars.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "app/naro_view.h"
#include "app/qt_main_frame.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/window_messages.h"
#include "store/class_table.h"

// Bit 0x2 wins over bit 0x1, so flags of 0x3 read as state 2, not 1. Higher bits are ignored.
int LayerFlagState(uint8_t flags) { return (flags & 0x2) != 0 ? 2 : flags & 0x1; }

// Replaces the two state bits and keeps the six above them: 0x83 with state 1 gives 0x81. A state
// other than 1 or 2 clears both bits, which reads back as 0.
uint8_t WithLayerFlagState(uint8_t flags, int state) {
  const uint8_t bits = state == 2 ? 0x2 : state == 1 ? 0x1 : 0x0;
  return static_cast<uint8_t>((flags & ~0x3) | bits);
}

namespace {

// The colour carries red in its lowest byte, then green, then blue, the reverse of Qt's usual RGB
// value: 0x0000FF is pure red. That is why the bytes are taken apart here.
QIcon ComboSwatch(uint32_t color) {
  QPixmap pixmap(12, 12);
  pixmap.fill(QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                     static_cast<int>((color >> 16) & 0xFF)));
  return QIcon(pixmap);
}

QString LayerStateName(int state) {
  switch (state) {
    case 0:
      return QString::fromUtf8("表示");
    case 1:
      return QString::fromUtf8("グレー");
    case 2:
      return QString::fromUtf8("非表示");
    default:
      // Reached with -1 when no highlighted layer has a flag in a view; its state cell then stays
      // blank.
      return QString();
  }
}

// Packs x into the low and y into the high 32 bits. The detour of x through uint32_t matters on
// screens left of the main one: a negative x would otherwise extend its sign over the half of y.
// The point (-1, 2) becomes 0x00000002FFFFFFFF.
int64_t DropDownPointData(const QPoint& point) {
  return static_cast<int64_t>(static_cast<uint32_t>(point.x())) | (static_cast<int64_t>(point.y()) << 32);
}

}  // namespace

// ---- The drop-down ----------------------------------------------------------------------------

QtToolbarCombo::QtToolbarCombo(uint32_t id, ToolbarComboKind kind, bool editable, ToolbarEventRoute route,
                               QWidget* parent)
    : QComboBox(parent), m_id(id), m_kind(kind), m_route(std::move(route)) {
  setObjectName(QString("Combo%1").arg(id));
  setEditable(editable);
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  if (editable) {
    // The typed value goes to the manager, which answers with the list's
    // value in the next update; the box itself keeps no typed items.
    setInsertPolicy(QComboBox::NoInsert);
    connect(lineEdit(), &QLineEdit::returnPressed, this, [this] {
      // The box hands Enter to its line edit once more: one edit is sent.
      if (!lineEdit()->isModified()) return;
      // The event carries the address of this local string, so it is valid only until the route
      // returns; a receiver that needs the text later must copy it.
      std::string text = Utf8ToSjis(lineEdit()->text().toStdString());
      // Cleared before the event goes out, because ShowValue leaves a modified text alone: an
      // update run by the receiver could not show the accepted value otherwise.
      lineEdit()->setModified(false);
      (void)m_route(ToolbarEvent::kComboEdit, m_id, reinterpret_cast<intptr_t>(&text));  // no view: nothing to tell
    });
    // Left without Enter: the manager's value shows again.
    connect(lineEdit(), &QLineEdit::editingFinished, this, [this] { lineEdit()->setModified(false); });
  }
  // Qt sends activated for the user's choice only, not for setCurrentIndex, so filling the list or
  // showing a value reports nothing. Layer kinds report through ListClosed instead.
  connect(this, &QComboBox::activated, this, [this](int index) {
    if (IsLayerKind()) return;
    // Dropped before the event, so that an update run by the receiver may already replace the list
    // with the chosen value.
    m_open = false;
    (void)m_route(ToolbarEvent::kComboSelect, m_id, index);  // no view: nothing to tell
  });
}

QtToolbarCombo::~QtToolbarCombo() {
  // The list goes with the box: its closing reports nothing then.
  if (m_popup) m_popup->removeEventFilter(this);
}

// Builds the popup on first need. The methods that fill it call this first, so they work before
// the box was ever opened. Until then m_popup, m_list and m_views are null, which is why the
// reading methods test them.
void QtToolbarCombo::EnsurePopup() {
  if (m_popup) return;
  // A Qt::Popup window also hides by itself on Escape or a click outside. Closing is therefore
  // caught as a Hide event in eventFilter, not in the click handler.
  m_popup = new QFrame(this, Qt::Popup);
  m_popup->setObjectName(QString("List%1").arg(m_id));
  m_popup->setFrameShape(QFrame::StyledPanel);
  auto* layout = new QHBoxLayout(m_popup);
  layout->setContentsMargins(2, 2, 2, 2);
  m_list = new QListWidget(m_popup);
  m_list->setObjectName("Rows");
  m_views = new QTreeWidget(m_popup);
  m_views->setObjectName("Views");
  m_views->setColumnCount(2);
  m_views->setHeaderLabels({QString::fromUtf8("ビュー"), QString::fromUtf8("状態")});
  m_views->setRootIsDecorated(false);
  layout->addWidget(m_list, 3);
  layout->addWidget(m_views, 2);
  m_popup->resize(460, 280);
  m_popup->installEventFilter(this);
  connect(m_list, &QListWidget::currentRowChanged, this, [this] { ShowViewStates(); });
  connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const int row = m_list->row(item);
    // Only noted here; hiding the popup leads through eventFilter to ListClosed, which sends it.
    if (row >= 0 && row < static_cast<int>(m_rows.size())) m_choice = m_rows[static_cast<size_t>(row)].value;
    m_popup->hide();
  });
  connect(m_views, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
    // Only a click in the state column changes a view, and the popup stays open for further
    // changes.
    if (column == 1) (void)CycleViewState(m_views->indexOfTopLevelItem(item));  // a row that cannot change stays
  });
}

bool QtToolbarCombo::eventFilter(QObject* watched, QEvent* event) {
  // The test of m_open makes one opening report one closing. The event is passed on in either
  // case, so the popup really hides.
  if (watched == m_popup && event->type() == QEvent::Hide && m_open) ListClosed();
  return QComboBox::eventFilter(watched, event);
}

// Shows the manager's value in the closed box. It is called again and again by updates, so it must
// neither disturb an open list nor typed text.
void QtToolbarCombo::ShowValue(const QString& text, uint32_t swatch, bool hasSwatch) {
  if (m_open) {
    // m_open alone is not enough: Qt opens no list for a box without items, yet showPopup has set
    // the mark by then. Asking for the visible list finds such a stale mark, which is cleared
    // below so that the box can show values and open again.
    const bool shown = IsLayerKind() ? m_popup && m_popup->isVisible() : view()->isVisible();
    if (shown) return;
    m_open = false;
  }
  if (isEditable()) {
    // What the user is typing stays until Enter or leaving the box.
    if (lineEdit()->isModified()) return;
    // Setting an equal text again would move the cursor and drop the selection in the field.
    if (currentText() != text) setEditText(text);
    return;
  }
  // An unchanged value leaves the box untouched. The count must be 1 because a filled list may
  // still be in the box after it closed without a choice, and then has to give way to the single
  // value.
  if (m_hasShown && count() == 1 && m_shownText == text && m_shownSwatch == swatch && m_shownHasSwatch == hasSwatch)
    return;
  // A closed box holds just its value as the only item; the full list exists from one fill until
  // the next ShowValue.
  clear();
  if (hasSwatch) {
    addItem(ComboSwatch(swatch), text);
  } else {
    addItem(text);
  }
  setCurrentIndex(0);
  m_shownText = text;
  m_shownSwatch = swatch;
  m_shownHasSwatch = hasSwatch;
  m_hasShown = true;
}

void QtToolbarCombo::ResetContent() {
  clear();
  // Makes the next ShowValue rebuild the box even if the new list has a single row and the value
  // is the one shown before.
  m_hasShown = false;
  m_pos = -1;
}

void QtToolbarCombo::AddString(const std::string& text) { addItem(FromProgramText(text)); }

void QtToolbarCombo::SetCurSel(int index) { SetPos(index); }

// For layer kinds the position is also kept in m_pos, since showPopup selects it once all rows are
// there. In the other kinds an index outside the list selects nothing.
void QtToolbarCombo::SetPos(int index) {
  m_pos = index;
  if (IsLayerKind()) {
    if (m_list) m_list->setCurrentRow(index);
    return;
  }
  setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

void QtToolbarCombo::ResetColorData() { ResetContent(); }

void QtToolbarCombo::AddColorData(int number, uint32_t displayColor, const std::string& name) {
  // Number 0 shows the name alone, while number 7 with the name Red shows "7 Red". The number is
  // put in first, so a percent sign in the name is not taken for a placeholder.
  const QString text = number == 0 ? FromProgramText(name) : QString("%1 %2").arg(number).arg(FromProgramText(name));
  addItem(ComboSwatch(displayColor), text);
}

// Forms the text just as AddColorData does, so the closed box reads like the row in its list.
void QtToolbarCombo::SetColorData(int number, uint32_t displayColor, const std::string& name) {
  const QString text = number == 0 ? FromProgramText(name) : QString("%1 %2").arg(number).arg(FromProgramText(name));
  ShowValue(text, displayColor, true);
}

void QtToolbarCombo::ResetLayerData() {
  EnsurePopup();
  // Emptied before the list widget: clearing that can signal a row change, and ShowViewStates must
  // then find no old rows. The view rows are not touched; RemoveViewDataAll resets those.
  m_rows.clear();
  m_list->clear();
  m_pos = -1;
}

void QtToolbarCombo::AddLayerData(int shownNumber, int layer, uint32_t displayColor, const std::string& text) {
  EnsurePopup();
  // m_rows runs parallel to the list widget, one entry per row in the same order. It keeps the
  // layer's index, not the number shown: a row showing number 1 for layer 0 sends 0 when chosen,
  // and the same index looks up the views' flags.
  m_rows.push_back({layer, {layer}});
  m_list->addItem(
      new QListWidgetItem(ComboSwatch(displayColor), QString("%1 %2").arg(shownNumber).arg(FromProgramText(text))));
}

void QtToolbarCombo::SetLayerCmbData(int shownNumber, int state, int /*viewState*/, uint32_t displayColor,
                                     const std::string& text) {
  // A negative number means there is no layer to show, and the box goes blank.
  if (shownNumber < 0) {
    ShowValue(QString());
    return;
  }
  QString shown = QString("%1 %2").arg(shownNumber).arg(FromProgramText(text));
  // States 1 and 2 are named in brackets after the layer; state 0 is the normal one and adds
  // nothing.
  if (state == 1 || state == 2) shown += " (" + LayerStateName(state) + ")";
  ShowValue(shown, displayColor, true);
}

void QtToolbarCombo::ResetGroupData() { ResetLayerData(); }

void QtToolbarCombo::AddGroupData(int /*kind*/, int /*value*/, const std::string& text,
                                  const std::vector<int>& layers) {
  EnsurePopup();
  // A group is chosen by its place in the list.
  m_rows.push_back({static_cast<int>(m_rows.size()), layers});
  m_list->addItem(FromProgramText(text));
}

void QtToolbarCombo::SetGroupCmbData(int state, int /*viewState*/, int /*kind*/, const std::string& text) {
  QString shown = FromProgramText(text);
  if (state == 1 || state == 2) shown += " (" + LayerStateName(state) + ")";
  ShowValue(shown);
}

void QtToolbarCombo::RemoveViewDataAll() {
  EnsurePopup();
  m_viewRows.clear();
  m_views->clear();
  // Edits that TakeEditedViews has not fetched by now are lost, so they must be taken before the
  // views are filled again.
  m_viewsEdited = false;
}

void QtToolbarCombo::AddViewData(const LayerComboViewRow& row) {
  EnsurePopup();
  // Title rows get an entry too, so that an index in m_viewRows and one in the tree mean the same
  // row. The state cell starts blank and is filled by ShowViewStates.
  m_viewRows.push_back(row);
  auto* item = new QTreeWidgetItem(m_views, {FromProgramText(row.name), QString()});
  // The screen's title row carries no flags: it only heads its views.
  if (row.id == -1 || row.flags.empty()) item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
}

// Hands over an edit once: the mark is cleared, and a second call returns false until another
// state changes. All rows are copied, not just the changed ones. With a null pointer the edit is
// merely dropped.
bool QtToolbarCombo::TakeEditedViews(std::vector<LayerComboViewRow>* rows) {
  if (!m_viewsEdited) return false;
  m_viewsEdited = false;
  if (rows) *rows = m_viewRows;
  return true;
}

// One layer for a layer row, several for a group, and none without a highlighted row or on the row
// for a new layer.
std::vector<int> QtToolbarCombo::HighlightedLayers() const {
  const int row = m_list ? m_list->currentRow() : -1;
  if (row < 0 || row >= static_cast<int>(m_rows.size())) return {};
  return m_rows[static_cast<size_t>(row)].layers;
}

// Sums up, for each view, the states of the highlighted layers. If two layers have flags 0x0 and
// 0x2, the first sets common to 0 and the second, with state 2, sets mixed, so the cell reads as
// mixed. Layers beyond a view's flags are skipped, and a title row without flags stays blank.
void QtToolbarCombo::ShowViewStates() {
  if (!m_views) return;
  const std::vector<int> layers = HighlightedLayers();
  for (size_t i = 0; i < m_viewRows.size() && i < static_cast<size_t>(m_views->topLevelItemCount()); ++i) {
    const LayerComboViewRow& row = m_viewRows[i];
    int common = -1;
    bool mixed = false;
    for (int layer : layers) {
      if (layer < 0 || layer >= static_cast<int>(row.flags.size())) continue;
      const int state = LayerFlagState(row.flags[static_cast<size_t>(layer)]);
      if (common >= 0 && state != common) mixed = true;
      if (common < 0) common = state;
    }
    m_views->topLevelItem(static_cast<int>(i))->setText(1, mixed ? QString::fromUtf8("混在") : LayerStateName(common));
  }
}

// Moves the highlighted layers of one view to the next state. The change is made only in
// m_viewRows and marked as edited; it takes effect when the manager fetches the rows. False means
// nothing was changed.
bool QtToolbarCombo::CycleViewState(int viewRow) {
  if (!m_viewEditAllowed || viewRow < 0 || viewRow >= static_cast<int>(m_viewRows.size())) return false;
  LayerComboViewRow& row = m_viewRows[static_cast<size_t>(viewRow)];
  if (row.id == -1 || row.flags.empty()) return false;
  std::vector<int> layers;
  for (int layer : HighlightedLayers())
    if (layer >= 0 && layer < static_cast<int>(row.flags.size())) layers.push_back(layer);
  if (layers.empty()) return false;
  // The states go round 0, 1, 2, 0. The first layer decides for all, so a mixed group becomes
  // uniform: layers in states 0 and 2 both go to 1.
  const int next = (LayerFlagState(row.flags[static_cast<size_t>(layers.front())]) + 1) % 3;
  for (int layer : layers)
    row.flags[static_cast<size_t>(layer)] = WithLayerFlagState(row.flags[static_cast<size_t>(layer)], next);
  m_viewsEdited = true;
  ShowViewStates();
  return true;
}

// Fills first and shows afterwards: the receiver of the fill event calls the Reset, Add and SetPos
// methods on this box before the route returns.
void QtToolbarCombo::showPopup() {
  // Keeps a second opening from starting while the list is shown or while the fill handler is
  // still running.
  if (m_open || m_filling) return;
  m_filling = true;
  // The cast to ToolbarCombo comes before the conversion to a number because the box has several
  // bases: the address of that base can differ from this, and the receiver reads the number back
  // as a ToolbarCombo pointer.
  const bool filled =
      m_route(ToolbarEvent::kFillCombo, m_id, reinterpret_cast<intptr_t>(static_cast<ToolbarCombo*>(this)));
  m_filling = false;
  // No view to fill it: there is nothing to choose from.
  if (!filled) return;
  m_open = true;
  if (!IsLayerKind()) {
    QComboBox::showPopup();
    return;
  }
  EnsurePopup();
  if (m_kind == ToolbarComboKind::kLayer) {
    // The last row makes a new layer.
    m_rows.push_back({-1, {}});
    m_list->addItem(QString::fromUtf8("新規レイヤー..."));
  }
  // Selected only now, as the rows are complete. A position of -1 highlights nothing.
  m_list->setCurrentRow(m_pos);
  // Called directly because selecting the row that is already current sends no signal, and the
  // views may have been filled after the last one.
  ShowViewStates();
  // Stands for closing without a choice. It must differ from -1, which the row for a new layer
  // sends.
  m_choice = -2;
  m_popup->move(mapToGlobal(QPoint(0, height())));
  m_popup->show();
}

void QtToolbarCombo::hidePopup() {
  if (IsLayerKind()) {
    // m_open stays set here on purpose: the Hide event needs it to reach ListClosed, which clears
    // it.
    if (m_popup && m_popup->isVisible()) m_popup->hide();
    return;
  }
  QComboBox::hidePopup();
  m_open = false;
}

// Sends the choice by way of the event loop. A dismissed list sends -2, so the receiver hears of
// each closing. The choice is copied into the timer's function because m_choice is reset at once,
// and the timer is tied to this box, so nothing is sent if the box is deleted first.
void QtToolbarCombo::ListClosed() {
  m_open = false;
  const int choice = m_choice;
  m_choice = -2;
  // The choice goes once the list has gone (a new layer opens its dialog).
  QTimer::singleShot(0, this, [this, choice] {
    (void)m_route(ToolbarEvent::kComboSelect, m_id, choice);  // no view: nothing to tell
  });
}

// ---- Items being updated ---------------------------------------------------------------------

void QtToolbarItemUI::Apply() {
  if (m_action) {
    m_action->setEnabled(m_enabled);
    // Qt ignores setChecked on an action that is not checkable, so this has to come first. The
    // action stays checkable afterwards.
    if (m_checked && !m_action->isCheckable()) m_action->setCheckable(true);
    if (m_action->isCheckable()) m_action->setChecked(m_checked);
  }
  if (m_combo) {
    m_combo->setEnabled(m_enabled);
    // Without a text from the handler the box keeps what it shows; colour and layer boxes can set
    // their value directly through SetColorData and its like.
    if (m_hasText) m_combo->ShowValue(FromProgramText(m_text));
  }
}

// ---- The bars --------------------------------------------------------------------------------

class ManagerToolBars::Control : public ToolBarsControl {
 public:
  explicit Control(ManagerToolBars& bars) : m_bars(bars) {}
  // isVisibleTo asks whether the bar would show with its frame, so the answer is right even while
  // the frame itself is hidden. An unknown id counts as not shown.
  bool IsShowTB(int barId) const override {
    QToolBar* bar = m_bars.Bar(barId);
    return bar != nullptr && bar->isVisibleTo(&m_bars.m_frame);
  }
  bool IsFloatingTB(int barId) const override {
    QToolBar* bar = m_bars.Bar(barId);
    return bar != nullptr && bar->isFloating();
  }
  void ToggleTB(int barId) override {
    // The frame's own handler of the bar's id shows or hides it.
    (void)SendWindowMessage(&m_bars.m_frame, kWmCommand, static_cast<uint64_t>(barId), 0);  // answers nothing
  }
  bool IsNotAutoShowSrchTB() const override { return Switch("NotAutoShowSrchTB", 0); }
  bool IsNotAutoShowRefmTB() const override { return Switch("NotAutoShowRefmTB", 0); }
  bool IsNotAutoShowEntsTB() const override { return Switch("NotAutoShowEntsTB", 0); }
  bool IsNotAutoShowMaskTB() const override { return Switch("NotAutoShowMaskTB", 0); }
  bool IsNotAutoShowMoveFrm() const override { return Switch("NotAutoShowMoveFrm", 0); }
  // The one switch with a positive sense: its preset is 1, where the others, which turn something
  // off, have 0.
  bool IsAutoShowDockingTB() const override { return Switch("AutoShowDockingTB", 1); }

 private:
  // Any value other than zero counts as on. The setting is asked for at each call and not kept
  // here.
  static bool Switch(const char* key, int preset) {
    int value = preset;
    GetIniInt(key, value);
    return value != 0;
  }
  ManagerToolBars& m_bars;
};

ManagerToolBars::ManagerToolBars(MainFrame& frame) : m_frame(frame), m_control(std::make_unique<Control>(*this)) {
  QToolBar* search = AddBar(kSearchToolBar, "SearchToolBar", "検索");
  static const struct {
    uint32_t id;
    const char* caption;
    const char* tip;
  } kSearch[] = {
      {31300, "自由", "自由点を優先"}, {31301, "端点", "端点"},       {31302, "近点", "最近点"},
      {31303, "中点", "中点"},         {31304, "中心", "中心点"},     {31305, "交点", "交点"},
      {31306, "2交", "2回指示の交点"}, {31307, "格子", "グリッド点"}, {31309, "前点", "前回の点"},
      {31310, "点", "点要素"},
  };
  // All these buttons can stay pressed except 31309, the previous point.
  for (const auto& b : kSearch) AddButton(search, b.id, b.caption, b.tip, b.id != 31309);

  QToolBar* reform = AddBar(kReformToolBar, "ReformToolBar", "補正");
  AddButton(reform, 31320, "長さ", "長さピッチのオン/オフ", true);
  AddCombo(reform, 31321, ToolbarComboKind::kPlain, true, 90, "長さピッチ");
  AddButton(reform, 31322, "角度", "角度ピッチのオン/オフ", true);
  AddCombo(reform, 31323, ToolbarComboKind::kPlain, true, 80, "角度ピッチ");
  AddCombo(reform, 31324, ToolbarComboKind::kPlain, true, 80, "角度オフセット");
  AddButton(reform, 31325, "基準", "角度オフセットの指定", false);
  AddButton(reform, 31326, "ヒント", "ピッチのツールチップのオン/オフ", true);

  QToolBar* entities = AddBar(kEntitySelectToolBar, "EntitySelectToolBar", "要素選択");
  AddCombo(entities, 31340, ToolbarComboKind::kPlain, false, 70, "矩形選択の方法");
  AddButton(entities, 31341, "前回", "前回の選択", false);
  AddButton(entities, 31342, "グループ", "グループ選択", true);
  AddButton(entities, 31343, "マーク", "マークで選択", false);
  AddButton(entities, 31344, "全て", "全要素の選択", false);
  AddButton(entities, 31346, "解除", "選択の解除モード", true);
  AddButton(entities, 31347, "同層", "同じレイヤーの要素だけ", true);

  QToolBar* mask = AddBar(kMaskToolBar, "MaskToolBar", "マスク");
  AddButton(mask, 31350, "種類", "要素の種類マスク", true);
  // The arrow shares the id of its button: the button runs the command, the arrow sends a
  // drop-down event with the same number.
  AddArrow(mask, 31350, "要素の種類を選ぶ");
  AddButton(mask, 31351, "色", "色マスク", true);
  AddArrow(mask, 31351, "マスクする色を選ぶ");
  AddButton(mask, 31352, "線種", "ラインパターンマスク", true);
  AddArrow(mask, 31352, "マスクするラインパターンを選ぶ");
  AddButton(mask, 31353, "線幅", "ペン幅マスク", true);
  AddArrow(mask, 31353, "マスクするペン幅を選ぶ");
  mask->addSeparator();
  // One button per entity group of the class table (groups 3..15).
  for (int group = 3; group <= 15; ++group) {
    // Group 3 gets id 31360 and group 15 gets 31372.
    const uint32_t id = 31357 + static_cast<uint32_t>(group);
    // AddButton reads its texts as UTF-8, so the caption is converted from CP932 first. The string
    // has to live through the call, as only its character pointer is passed.
    const std::string caption = SjisToUtf8(GetGroupCaption(group));
    AddButton(mask, id, caption.c_str(), caption.c_str(), true);
  }

  QToolBar* setting = AddBar(kSettingToolBar, "SettingToolBar", "設定");
  AddCombo(setting, 31404, ToolbarComboKind::kPlain, false, 110, "モード");
  AddCombo(setting, 31400, ToolbarComboKind::kLayer, false, 150, "レイヤー");
  AddCombo(setting, 31405, ToolbarComboKind::kLayerGroup, false, 100, "レイヤーグループ");
  AddCombo(setting, 31401, ToolbarComboKind::kColor, false, 110, "色");
  AddCombo(setting, 31402, ToolbarComboKind::kPlain, false, 130, "ラインパターン");
  AddCombo(setting, 31403, ToolbarComboKind::kPlain, false, 110, "ペン幅");
  AddCombo(setting, 31406, ToolbarComboKind::kPlain, true, 70, "管径");
  AddCombo(setting, 31407, ToolbarComboKind::kPlain, true, 70, "管径(2)");
  // The 2D view's fill mode: the button fills all categories or none, its
  // arrow chooses them one by one.
  setting->addSeparator();
  AddButton(setting, 30830, "塗り", "塗りつぶし表示のオン/オフ", false);
  AddArrow(setting, 30830, "塗りつぶす分類を選ぶ");
  // AddBar leaves every bar hidden; this is the only one shown from the start.
  setting->show();
  // Registered last, when all bars exist, since from here on other code can ask for them.
  SetToolBarsControl(m_control.get());
}

// Withdraws the control before it is destroyed, so no dangling pointer stays registered. One that
// another object has set since then is left in place.
ManagerToolBars::~ManagerToolBars() {
  if (GetToolBarsControl() == m_control.get()) SetToolBarsControl(nullptr);
}

QToolBar* ManagerToolBars::AddBar(int barId, const char* objectName, const char* caption) {
  // The frame is the parent and owns the bar; m_bars only keeps the pointer for lookups by id.
  QToolBar* bar = new QToolBar(QString::fromUtf8(caption), &m_frame);
  bar->setObjectName(objectName);
  m_frame.addToolBar(Qt::TopToolBarArea, bar);
  // The managers show their bars when a command needs them.
  bar->hide();
  m_bars[barId] = bar;
  // The bar's id doubles as its command id, so a menu item or ToggleTB switches the bar and its
  // check mark follows. Both handlers hold this object, which must therefore exist for as long as
  // they can be run.
  m_frame.Commands().Add(
      static_cast<uint32_t>(barId), [this, bar] { bar->setVisible(!bar->isVisibleTo(&m_frame)); },
      [this, bar](CommandState& state) { state.checked = bar->isVisibleTo(&m_frame); });
  return bar;
}

void ManagerToolBars::AddButton(QToolBar* bar, uint32_t id, const char* caption, const char* tip, bool checkable) {
  // The frame has one action per command, so a menu item of the same id shares it, along with the
  // caption and the checkable setting given here.
  QAction* action = m_frame.CommandAction(id, QString::fromUtf8(caption));
  action->setToolTip(QString::fromUtf8(tip));
  action->setStatusTip(QString::fromUtf8(tip));
  action->setCheckable(checkable);
  bar->addAction(action);
  if (QWidget* button = bar->widgetForAction(action)) button->setObjectName(QString("Button%1").arg(id));
}

void ManagerToolBars::AddArrow(QToolBar* bar, uint32_t id, const char* tip) {
  auto* arrow = new QAction(QString::fromUtf8("▼"), bar);
  arrow->setObjectName(QString("DropDown%1").arg(id));
  arrow->setToolTip(QString::fromUtf8(tip));
  // The button is looked up at the click, so the point is right after the bar has been moved or
  // docked elsewhere. If the bar has no widget for it, the cursor's position is used.
  QObject::connect(arrow, &QAction::triggered, bar, [this, bar, id] {
    // The menu or dialog opens below the button's left edge.
    QAction* main = m_frame.ActionFor(id);
    QWidget* button = main ? bar->widgetForAction(main) : nullptr;
    const QPoint point = button ? button->mapToGlobal(button->rect().bottomLeft()) : QCursor::pos();
    (void)m_frame.RouteToolbarEvent(ToolbarEvent::kDropDown, id, DropDownPointData(point));  // no view: nothing opens
  });
  bar->addAction(arrow);
  if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(arrow))) {
    button->setObjectName(QString("Arrow%1").arg(id));
    button->setMaximumWidth(16);
  }
  m_arrows[id] = arrow;
}

void ManagerToolBars::AddCombo(QToolBar* bar, uint32_t id, ToolbarComboKind kind, bool editable, int width,
                               const char* tip) {
  // The route returns false when no view takes the event, which showPopup relies on to keep an
  // unfilled list closed.
  auto* combo = new QtToolbarCombo(
      id, kind, editable,
      [this](ToolbarEvent event, uint32_t comboId, int64_t data) {
        return m_frame.RouteToolbarEvent(event, comboId, data);
      },
      bar);
  combo->setFixedWidth(width);
  combo->setToolTip(QString::fromUtf8(tip));
  combo->setStatusTip(QString::fromUtf8(tip));
  // Disabled until UpdateCombos finds a view that answers for it.
  combo->setEnabled(false);
  bar->addWidget(combo);
  m_combos[id] = combo;
}

// Null for an id that AddBar never registered; the control's queries depend on that.
QToolBar* ManagerToolBars::Bar(int barId) const {
  auto found = m_bars.find(barId);
  return found == m_bars.end() ? nullptr : found->second;
}

QtToolbarCombo* ManagerToolBars::Combo(uint32_t id) const {
  auto found = m_combos.find(id);
  return found == m_combos.end() ? nullptr : found->second;
}

QAction* ManagerToolBars::DropDownArrow(uint32_t id) const {
  auto found = m_arrows.find(id);
  return found == m_arrows.end() ? nullptr : found->second;
}

// Offers each box to the active view as an update item. One that nobody answers for is disabled
// but keeps its last value.
void ManagerToolBars::UpdateCombos() {
  for (const auto& [id, combo] : m_combos) {
    QtToolbarItemUI item(id, nullptr, combo);
    if (!m_frame.RouteToolbarUpdate(item)) {
      combo->setEnabled(false);
      continue;
    }
    item.Apply();
  }
  // An arrow opens what its button's manager offers.
  for (const auto& [id, arrow] : m_arrows) {
    QAction* main = m_frame.ActionFor(id);
    // Copies the state the button has at this moment, so the buttons' own states should be updated
    // before this runs.
    arrow->setEnabled(main != nullptr && main->isEnabled());
  }
}

ToolBarsControl& ManagerToolBars::Controller() { return *m_control; }

int QtKeyStateSource::HeldModifierKeys() const {
  // Asks the system for the keys held right now. QGuiApplication::keyboardModifiers would give the
  // state as of the last event Qt handled, which can be out of date. Shift and Ctrl together
  // return kKeyShift | kKeyCtrl.
  const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
  int keys = 0;
  if (held & Qt::ShiftModifier) keys |= kKeyShift;
  if (held & Qt::ControlModifier) keys |= kKeyCtrl;
  if (held & Qt::AltModifier) keys |= kKeyAlt;
  return keys;
}
