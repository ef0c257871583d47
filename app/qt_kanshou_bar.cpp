/*
 * Shows the interference check's bar on three tabs: options, results and exclusions. Input is
 * copied into the bar's members as soon as the user changes something, so Press has little more to
 * do than set the action code and post the command. Refresh fills all the widgets from the bar and
 * sets m_refreshing meanwhile, because setting a widget raises the same signals as the user's
 * hand. The rows carry their hit number and element pair as item data, which lets a selection
 * survive the rebuilding of the list.
 */
#include "app/qt_kanshou_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <set>
#include <typeindex>

#include "app/qt_main_frame.h"
#include "interference/kanshou_bar.h"
#include "platform/text.h"

namespace {

QString BarText(const char* japanese, const char* english) { return FromProgramText(JpEn(japanese, english)); }

// Ties a check box to the setting it edits through a pointer to member, so one loop can read or
// write all the options.
struct OptionText {
  int KanshouSetting::*field;
  const char* japanese;
  const char* english;
};

// The boxes are made in this order, and TakeOptions and Refresh pair box i with entry i. A new
// option needs just a line here.
const OptionText kOptions[] = {
    {&KanshouSetting::withJointParts, "継手も検査する", "Include joint parts"},
    {&KanshouSetting::withAllDuctBranches, "ダクトの分岐をすべて検査する", "Include all duct branches"},
    {&KanshouSetting::checkCableWays, "ケーブルラックを検査する", "Check cable ways"},
    {&KanshouSetting::checkShapes, "3D形状を検査する", "Check 3D shapes"},
    {&KanshouSetting::checkSleeves, "スリーブを検査する", "Check sleeves"},
    {&KanshouSetting::withHangers, "吊り金物も検査する", "Include hangers"},
    {&KanshouSetting::architectureObstacles, "建築を障害物にする", "Architecture as obstacles"},
    {&KanshouSetting::partObstacles, "部材を障害物にする", "Parts as obstacles"},
    {&KanshouSetting::steelObstacles, "鉄骨を障害物にする", "Steel as obstacles"},
    {&KanshouSetting::shapeObstacles, "3D形状を障害物にする", "3D shapes as obstacles"},
    {&KanshouSetting::colourAfterCheck, "検査後に干渉データの色を変える", "Colour the figures after the check"},
    {&KanshouSetting::withinSystem, "同じ系統の中も検査する", "Check within one system"},
};

// The range values the drop-down offers; a value the bar holds besides
// these is added as it is.
constexpr int kRangePicked = 0;
constexpr int kRangeWhole = 10;

// Row data: the hit number and the element pair.
constexpr int kNumberRole = Qt::UserRole;
// The pair of element ids identifies a hit across refreshes; the visible names are for reading and
// are not compared.
constexpr int kFirstRole = Qt::UserRole + 1;
constexpr int kSecondRole = Qt::UserRole + 2;

// As `--interfere` prints positions (C rounding of the halves).
QString PositionText(const Point3d& p) {
  char text[128];
  std::snprintf(text, sizeof text, "%.1f, %.1f, %.1f", p.x, p.y, p.z);
  return QString::fromLatin1(text);
}

}  // namespace

// Builds the widgets and their connections but shows no data: the fields stay at their defaults
// until Refresh runs.
QtKanshouBarView::QtKanshouBarView(UCmdBar_T_Kanshou* bar, NaroCmd* command, QWidget* parent)
    : QtCommandBarView(command, parent), m_bar(bar) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_info = new QLabel(this);
  layout->addWidget(m_info);
  m_pages = new QTabWidget(this);
  layout->addWidget(m_pages);

  // Page 0: the options of the next check.
  auto* options = new QWidget(m_pages);
  auto* optionsLayout = new QVBoxLayout(options);
  for (const OptionText& option : kOptions) {
    auto* box = new QCheckBox(BarText(option.japanese, option.english), options);
    optionsLayout->addWidget(box);
    m_options.push_back(box);
    connect(box, &QCheckBox::toggled, this, [this] { TakeOptions(); });
  }
  auto* rangeRow = new QHBoxLayout();
  rangeRow->addWidget(new QLabel(BarText("検査範囲", "Range"), options));
  m_range = new QComboBox(options);
  // The range value is stored as item data, so the settings do not depend on an entry's position
  // or on the language of its text.
  m_range->addItem(BarText("指定した管路", "The picked runs"), kRangePicked);
  m_range->addItem(BarText("図面全体", "The whole drawing"), kRangeWhole);
  rangeRow->addWidget(m_range, 1);
  optionsLayout->addLayout(rangeRow);
  // Connected after the entries are in: adding the first one moves the index from -1 to 0, which
  // would call TakeOptions before the radius field is made.
  connect(m_range, &QComboBox::currentIndexChanged, this, [this] { TakeOptions(); });
  auto* radiusRow = new QHBoxLayout();
  radiusRow->addWidget(new QLabel(BarText("ボールの半径", "Ball radius"), options));
  m_ballRadius = new QLineEdit(options);
  radiusRow->addWidget(m_ballRadius, 1);
  optionsLayout->addLayout(radiusRow);
  // textEdited reports typing only, so the setText in Refresh does not raise it, unlike the
  // signals of the boxes and the range.
  connect(m_ballRadius, &QLineEdit::textEdited, this, [this] { TakeOptions(); });
  AddButton(options, optionsLayout, kKanshouCheckAll, "図面全体を検査", "Check the whole drawing");
  optionsLayout->addStretch(1);
  m_pages->addTab(options, BarText("条件", "Options"));

  // Page 1: the result list.
  auto* results = new QWidget(m_pages);
  auto* resultsLayout = new QVBoxLayout(results);
  m_count = new QLabel(results);
  resultsLayout->addWidget(m_count);
  m_results = new QTreeWidget(results);
  m_results->setRootIsDecorated(false);
  // Several hits can be selected at once, for deleting, excluding or narrowing.
  m_results->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_results->setHeaderLabels({BarText("番号", "No."), BarText("要素1", "Element 1"), BarText("要素2", "Element 2"),
                              BarText("干渉位置", "Position")});
  resultsLayout->addWidget(m_results, 1);
  connect(m_results, &QTreeWidget::itemSelectionChanged, this, [this] { TakeResultSelection(); });
  // A double click does the same as the "go to the hit" button.
  connect(m_results, &QTreeWidget::itemDoubleClicked, this, [this] { Press(kKanshouGoToHit); });
  auto* resultButtons = new QGridLayout();
  struct ButtonText {
    int action;
    const char* japanese;
    const char* english;
  };
  const ButtonText kResultButtons[] = {
      {kKanshouGoToHit, "干渉位置へ移動", "Go to the hit"},
      {kKanshouDeleteSelected, "選択を削除", "Delete selected"},
      {kKanshouDeleteAll, "すべて削除", "Delete all"},
      {kKanshouExcludeSelected, "選択を除外", "Exclude selected"},
      {kKanshouToggleBalls, "ボールの表示/非表示", "Show / hide balls"},
      {kKanshouToggleColour, "色の変更/復元", "Colour / restore"},
      {kKanshouNarrowToSelected, "選択で絞り込み", "Narrow to selected"},
      {kKanshouNarrowByArea, "範囲で絞り込み", "Narrow to an area"},
      {kKanshouReleaseNarrowing, "絞り込み解除", "Release narrowing"},
  };
  int at = 0;
  for (const ButtonText& b : kResultButtons) {
    auto* button = new QPushButton(BarText(b.japanese, b.english), results);
    // Two buttons to a row: the fifth one, with at = 4, lands in row 2, column 0. The grid needs
    // these positions, so AddButton is not used here.
    resultButtons->addWidget(button, at / 2, at % 2);
    // The table is local to the constructor, so the handler keeps its own copy of the code.
    const int action = b.action;
    connect(button, &QPushButton::clicked, this, [this, action] { Press(action); });
    m_buttons.emplace_back(action, button);
    ++at;
  }
  resultsLayout->addLayout(resultButtons);
  m_pages->addTab(results, BarText("結果", "Results"));

  // Page 2: the exclusion list.
  auto* excluded = new QWidget(m_pages);
  auto* excludedLayout = new QVBoxLayout(excluded);
  m_exclusions = new QTreeWidget(excluded);
  m_exclusions->setRootIsDecorated(false);
  // The bar holds a single index for the chosen exclusion, so one row at a time can be selected.
  m_exclusions->setSelectionMode(QAbstractItemView::SingleSelection);
  m_exclusions->setHeaderLabels(
      {BarText("要素1", "Element 1"), BarText("要素2", "Element 2"), BarText("位置", "Position")});
  excludedLayout->addWidget(m_exclusions, 1);
  connect(m_exclusions, &QTreeWidget::itemSelectionChanged, this, [this] { TakeExclusionSelection(); });
  auto* excludedButtons = new QHBoxLayout();
  AddButton(excluded, excludedButtons, kKanshouRemoveExclusion, "除外を戻す", "Take back");
  AddButton(excluded, excludedButtons, kKanshouClearExclusions, "すべて戻す", "Take back all");
  excludedLayout->addLayout(excludedButtons);
  m_pages->addTab(excluded, BarText("除外", "Exclusions"));

  // Connected once the three tabs are in: adding the first makes it current, and the signal would
  // overwrite the page stored in the bar with 0.
  connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
    if (!m_refreshing && m_bar) m_bar->m_nPage = page;
  });
}

// Also files the button under its action code, which is how Button finds it later.
QPushButton* QtKanshouBarView::AddButton(QWidget* page, QLayout* layout, int action, const char* japanese,
                                         const char* english) {
  auto* button = new QPushButton(BarText(japanese, english), page);
  layout->addWidget(button);
  connect(button, &QPushButton::clicked, this, [this, action] { Press(action); });
  m_buttons.emplace_back(action, button);
  return button;
}

// Gives null for a code without a button, so callers test the result.
QPushButton* QtKanshouBarView::Button(int action) const {
  for (const auto& [code, button] : m_buttons)
    if (code == action) return button;
  return nullptr;
}

// The index is a position in kOptions; outside the table the answer is null.
QCheckBox* QtKanshouBarView::Option(int index) const {
  return index >= 0 && index < static_cast<int>(m_options.size()) ? m_options[static_cast<size_t>(index)] : nullptr;
}

void QtKanshouBarView::Press(int action) {
  if (!m_bar) return;
  // The options and the selections are in the members already; the
  // narrowing takes the numbers of the selected rows.
  if (action == kKanshouNarrowToSelected) {
    // The list is replaced, not added to, so with no row selected it ends up empty.
    m_bar->m_additional.clear();
    for (const QTreeWidgetItem* item : m_results->selectedItems())
      m_bar->m_additional.push_back(item->data(0, kNumberRole).toUInt());
  }
  // The code is stored before posting, as the posted command carries only kBarCommandAction and
  // not which button was pressed.
  m_bar->m_nAction = action;
  PostBarCommand(kBarCommandAction);
}

void QtKanshouBarView::TakeOptions() {
  // While Refresh is at work some boxes still show old states. Without this test its first changed
  // box would copy those old states over the settings still to be shown.
  if (m_refreshing || !m_bar) return;
  for (size_t i = 0; i < m_options.size(); ++i)
    m_bar->m_setting.*(kOptions[i].field) = m_options[i]->isChecked() ? 1 : 0;
  // Every option is copied whichever widget sent the signal. The radius goes over as typed,
  // converted to CP932, and is not checked here.
  m_bar->m_setting.range = m_range->currentData().toInt();
  m_bar->m_strBallRadius = Utf8ToSjis(m_ballRadius->text().toStdString());
}

void QtKanshouBarView::TakeResultSelection() {
  if (m_refreshing || !m_bar) return;
  // Hits are remembered by element pair, so rows that share a pair share one key.
  m_bar->m_selectedKeys.clear();
  for (const QTreeWidgetItem* item : m_results->selectedItems())
    m_bar->m_selectedKeys.insert(
        KanshouKey(item->data(0, kFirstRole).toULongLong(), item->data(0, kSecondRole).toULongLong()));
  // The current row may be one just deselected with Ctrl. Then the first row still selected stands
  // in: with hit 5 deselected and hit 3 left, m_nSelected becomes 3. Nothing selected gives 0.
  const QTreeWidgetItem* current = m_results->currentItem();
  if (!current || !current->isSelected())
    current = m_results->selectedItems().isEmpty() ? nullptr : m_results->selectedItems().front();
  m_bar->m_nSelected = current ? current->data(0, kNumberRole).toInt() : 0;
}

void QtKanshouBarView::TakeExclusionSelection() {
  if (m_refreshing || !m_bar) return;
  const QList<QTreeWidgetItem*> selected = m_exclusions->selectedItems();
  // The rows are added in the order of the bar's exclusions, so the row index is the index there
  // too; -1 stands for none.
  m_bar->m_nSelectedExclusion = selected.isEmpty() ? -1 : m_exclusions->indexOfTopLevelItem(selected.front());
}

void QtKanshouBarView::Detach() {
  // Signals that come after this find no bar, and their handlers return without touching it.
  m_bar = nullptr;
  QtCommandBarView::Detach();
}

void QtKanshouBarView::Refresh() {
  if (!m_bar) return;
  // Stays set to the end of the function, since the boxes, the range, both lists and the tabs
  // raise signals as they are filled.
  m_refreshing = true;
  const UCmdBar_T_Kanshou& bar = *m_bar;
  m_info->setText(FromProgramText(bar.m_strInfoName));

  for (size_t i = 0; i < m_options.size(); ++i) m_options[i]->setChecked(bar.m_setting.*(kOptions[i].field) != 0);
  // A range the drop-down does not offer, say 5, is added under its own number. TakeOptions then
  // reads the same 5 back instead of changing the setting unasked. The entry stays, so the next
  // refresh finds it.
  int range = m_range->findData(bar.m_setting.range);
  if (range < 0) {
    m_range->addItem(QString::number(bar.m_setting.range), bar.m_setting.range);
    range = m_range->count() - 1;
  }
  m_range->setCurrentIndex(range);
  m_ballRadius->setText(FromProgramText(bar.m_strBallRadius));

  // The result list, its selection and its count.
  m_results->clear();
  QList<QTreeWidgetItem*> rows;
  QTreeWidgetItem* selected = nullptr;
  for (const TKanshouData& row : bar.m_rows) {
    auto* item = new QTreeWidgetItem({QString::number(row.number), FromProgramText(row.name1),
                                      FromProgramText(row.name2), PositionText(row.position)});
    item->setData(0, kNumberRole, row.number);
    item->setData(0, kFirstRole, QVariant::fromValue<qulonglong>(row.id1));
    item->setData(0, kSecondRole, QVariant::fromValue<qulonglong>(row.id2));
    rows.push_back(item);
  }
  // The items have to be in the tree before the loop below, because setSelected has no effect on
  // an item that belongs to no tree.
  m_results->addTopLevelItems(rows);
  std::set<KanshouKey> shown;
  for (QTreeWidgetItem* item : rows) {
    const KanshouKey key(item->data(0, kFirstRole).toULongLong(), item->data(0, kSecondRole).toULongLong());
    // A row is selected when its pair was selected before or its number is the bar's chosen hit.
    // Another hit on a remembered pair is therefore selected as well.
    const bool chosen = bar.m_selectedKeys.count(key) != 0 || item->data(0, kNumberRole).toInt() == bar.m_nSelected;
    if (chosen) {
      item->setSelected(true);
      shown.insert(key);
    }
    if (!selected && bar.m_nSelected != 0 && item->data(0, kNumberRole).toInt() == bar.m_nSelected) selected = item;
  }
  if (selected) {
    // NoUpdate moves the current row without touching the selection; the default would reduce a
    // multiple selection to this one row.
    m_results->setCurrentItem(selected, 0, QItemSelectionModel::NoUpdate);
    m_results->scrollToItem(selected);
  }
  // The selection is what the list shows: rows that went leave it, the
  // row the command chose joins it.
  m_bar->m_selectedKeys = shown;
  // The number comes from the bar's own counter, not from counting the rows.
  m_count->setText(BarText("干渉数: ", "Hits: ") + QString::number(bar.m_nListCount));

  m_exclusions->clear();
  QList<QTreeWidgetItem*> excluded;
  for (const TKanshouExclusion& row : bar.m_exclusions)
    excluded.push_back(
        new QTreeWidgetItem({FromProgramText(row.name1), FromProgramText(row.name2), PositionText(row.position)}));
  m_exclusions->addTopLevelItems(excluded);
  // Checked against the new list, as the exclusions may have become fewer since the index was
  // stored; an index outside it selects nothing.
  if (bar.m_nSelectedExclusion >= 0 && bar.m_nSelectedExclusion < excluded.size())
    excluded[bar.m_nSelectedExclusion]->setSelected(true);

  if (QPushButton* release = Button(kKanshouReleaseNarrowing)) release->setEnabled(bar.m_bReleaseEnabled != 0);
  const int page = bar.m_nPage;
  // A page number outside the tabs leaves the current tab as it is.
  if (page >= 0 && page < m_pages->count()) m_pages->setCurrentIndex(page);
  m_refreshing = false;
}

void RegisterQtKanshouBarView() {
  // Registered under the bar's exact class. The cast guards against a bar of another type, for
  // which no view is made; the parent widget owns the new view.
  RegisterCommandBarView(std::type_index(typeid(UCmdBar_T_Kanshou)),
                         [](NaroCmdBar* bar, NaroCmd* command, QWidget* parent) -> QtCommandBarView* {
                           auto* kanshou = dynamic_cast<UCmdBar_T_Kanshou*>(bar);
                           return kanshou ? new QtKanshouBarView(kanshou, command, parent) : nullptr;
                         });
}
