/*
 * Shows the inspector bar's data in a tree and a table, and writes what the user does back into
 * the bar. A user action first stores its input in the bar, then RunAction sets the action code
 * and posts the command. Refresh goes the other way and fills the widgets from the bar. m_filling
 * is set meanwhile, so that the signals raised by filling are not taken for the user's input.
 * After Detach the bar pointer is null and the handlers do nothing.
 */
#include "app/qt_inspector_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <typeindex>

#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tools/inspector_command.h"

namespace {

// The bar's texts are CP932 and pass through here, while the literals of this source are UTF-8
// already and use InspectorJp.
QString InspectorText(const std::string& cp932) { return QString::fromStdString(SjisToUtf8(cp932)); }
QString InspectorJp(const char* utf8) { return QString::fromUtf8(utf8); }

// The texts of the tree, to tell whether the widget shows it already.
void InspectorTreeSignature(const std::vector<InspectorNode>& nodes, std::string* out) {
  // Byte 1 ends a node's text and byte 2 closes its children, so the nesting counts as well as the
  // texts: B as a child of A gives another string than B following A.
  for (const InspectorNode& node : nodes) {
    *out += node.text;
    *out += '\x01';
    InspectorTreeSignature(node.children, out);
    *out += '\x02';
  }
}

// A null parent makes top-level items. The recursion passes the new item as parent, so the tree
// itself is used at the first level only.
void InspectorAddItems(const std::vector<InspectorNode>& nodes, QTreeWidgetItem* parent, QTreeWidget* tree) {
  for (const InspectorNode& node : nodes) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, InspectorText(node.text));
    InspectorAddItems(node.children, item, tree);
  }
}

// Climbs from the item to the root and puts each index in front, so the path reads from the top
// down: the third child of the first top-level item gives {0, 2}.
std::vector<int> InspectorPathOf(QTreeWidgetItem* item, QTreeWidget* tree) {
  std::vector<int> path;
  for (QTreeWidgetItem* at = item; at; at = at->parent()) {
    QTreeWidgetItem* parent = at->parent();
    path.insert(path.begin(), parent ? parent->indexOfChild(at) : tree->indexOfTopLevelItem(at));
  }
  return path;
}

// The reverse of InspectorPathOf. An empty path, or an index that the tree does not have now,
// gives null, so a path kept from an earlier tree may be passed.
QTreeWidgetItem* InspectorItemAt(QTreeWidget* tree, const std::vector<int>& path) {
  QTreeWidgetItem* item = nullptr;
  for (size_t i = 0; i < path.size(); ++i) {
    item = i == 0 ? tree->topLevelItem(path[0]) : item->child(path[i]);
    if (!item) return nullptr;
  }
  return item;
}

// "0x1A2B", "1A2B" or "0x00000001:00000002": the number the user means.
bool InspectorParseNumber(const QString& typed, uint64_t* number) {
  // The prefix is added when it is missing, so "1A2B" and "0x1A2B" both give 6699, and a bare
  // number is read as hexadecimal, not decimal.
  std::string text = typed.trimmed().toStdString();
  if (text.rfind("0x", 0) != 0 && text.rfind("0X", 0) != 0) text = "0x" + text;
  // Both branches above leave two prefix characters, so index 1 exists; this turns "0X" into "0x".
  text[1] = 'x';
  // Nothing follows the prefix, as with an empty search field.
  if (text.size() <= 2) return false;
  for (size_t i = 2; i < text.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(text[i])) && text[i] != ':') return false;
  *number = HexStrToInt(text);
  return true;
}

}  // namespace

QtInspectorBarView::QtInspectorBarView(UCmdBar_T_DumpEntity3* bar, NaroCmd* command, QWidget* parent)
    : QtCommandBarView(command, parent), m_bar(bar) {
  auto* layout = new QVBoxLayout(this);
  auto* search = new QHBoxLayout();
  m_search = new QLineEdit(this);
  m_search->setPlaceholderText(InspectorJp("インデックス番号 (0x...)"));
  auto* find = new QPushButton(InspectorJp("検索"), this);
  search->addWidget(m_search, 1);
  search->addWidget(find);
  layout->addLayout(search);

  auto* split = new QSplitter(Qt::Horizontal, this);
  // A splitter takes its children in the order they are made: the tree becomes the left pane and
  // the table the right one, which is index 1 in the stretch factor below.
  m_tree = new QTreeWidget(split);
  m_tree->setHeaderHidden(true);
  m_values = new QTableWidget(0, 2, split);
  // The value is column 0 and the label column 1. OnValueEdited and FillValues rely on this order.
  m_values->setHorizontalHeaderLabels({InspectorJp("値"), InspectorJp("項目")});
  m_values->verticalHeader()->setVisible(false);
  // Hundreds of rows for a solid: one text line each.
  m_values->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  m_values->horizontalHeader()->setStretchLastSection(true);
  split->setStretchFactor(1, 1);
  layout->addWidget(split, 1);

  auto* options = new QHBoxLayout();
  m_showEdits = new QCheckBox(InspectorJp("変更を表示"), this);
  m_childDump = new QCheckBox(InspectorJp("子要素も出力"), this);
  m_deleteAll = new QCheckBox(InspectorJp("全て削除"), this);
  options->addWidget(m_showEdits);
  options->addWidget(m_childDump);
  options->addWidget(m_deleteAll);
  layout->addLayout(options);
  auto* buttons = new QHBoxLayout();
  auto* apply = new QPushButton(InspectorJp("適用"), this);
  auto* remove = new QPushButton(InspectorJp("削除"), this);
  auto* save = new QPushButton(InspectorJp("ファイルへ出力..."), this);
  buttons->addWidget(apply);
  buttons->addWidget(remove);
  buttons->addStretch(1);
  buttons->addWidget(save);
  layout->addLayout(buttons);
  resize(640, 480);

  connect(find, &QPushButton::clicked, this, [this] { OnFind(); });
  connect(m_search, &QLineEdit::returnPressed, this, [this] { OnFind(); });
  connect(apply, &QPushButton::clicked, this, [this] { RunAction(UCmdBar_T_DumpEntity3::kApply); });
  connect(remove, &QPushButton::clicked, this, [this] { RunAction(UCmdBar_T_DumpEntity3::kDelete); });
  connect(save, &QPushButton::clicked, this, [this] { RunAction(UCmdBar_T_DumpEntity3::kSaveText); });
  connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
  connect(m_values, &QTableWidget::cellChanged, this, [this](int row, int column) { OnValueEdited(row, column); });
  // The three boxes store their flag in the bar at once and post no command. This one also fills
  // the value cells again.
  connect(m_showEdits, &QCheckBox::toggled, this, [this](bool on) {
    if (m_bar) m_bar->m_bShowEdits = on;
    FillValues();
  });
  connect(m_childDump, &QCheckBox::toggled, this, [this](bool on) {
    if (m_bar) m_bar->m_bChildDump = on;
  });
  connect(m_deleteAll, &QCheckBox::toggled, this, [this](bool on) {
    if (m_bar) m_bar->m_bDeleteAll = on;
  });
  // The first fill comes last because it touches the tree, the table and all three boxes.
  Refresh();
}

// The action code travels in the bar and the posted command carries just its id, so the code has
// to be stored before posting.
void QtInspectorBarView::RunAction(int action) {
  if (!m_bar) return;
  m_bar->m_nAction = action;
  PostBarCommand(31200);
}

void QtInspectorBarView::OnFind() {
  uint64_t number = 0;
  // Text that is not a number ends here, with the bar's last search number unchanged and no
  // command posted.
  if (!m_bar || !InspectorParseNumber(m_search->text(), &number)) return;
  m_bar->m_nSearchNumber = number;
  RunAction(UCmdBar_T_DumpEntity3::kFind);
}

void QtInspectorBarView::OnSelectionChanged() {
  // FillTree selects items too; without this test a refresh would post a command of its own.
  if (m_filling || !m_bar) return;
  const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
  // With nothing selected the path is empty, which InspectorItemAt turns back into no item.
  m_bar->m_selected = selected.isEmpty() ? std::vector<int>{} : InspectorPathOf(selected.front(), m_tree);
  RunAction(UCmdBar_T_DumpEntity3::kShowNode);
}

void QtInspectorBarView::OnValueEdited(int row, int column) {
  // Placing a cell in the table raises the same signal as typing into it, so without m_filling a
  // fill would record the shown values as edits.
  if (m_filling || !m_bar || column != 0) return;
  const QTableWidgetItem* item = m_values->item(row, 0);
  if (!item) return;
  m_bar->AddPendingEdit(row, Utf8ToSjis(item->text().toStdString()));
  // The cells are made anew once the edit's own signal is over: the item
  // that sent it must outlive it.
  ScheduleRefresh();
}

// Expects a bar and m_filling set, both of which Refresh sees to, since clearing the tree and
// selecting an item raise the selection signal.
void QtInspectorBarView::FillTree() {
  std::string signature;
  InspectorTreeSignature(m_bar->m_tree, &signature);
  const QString shown = m_tree->property("vamoSignature").toString();
  if (shown.toStdString() != signature || m_tree->topLevelItemCount() != static_cast<int>(m_bar->m_tree.size())) {
    m_tree->clear();
    InspectorAddItems(m_bar->m_tree, nullptr, m_tree);
    m_tree->setProperty("vamoSignature", QString::fromStdString(signature));
  }
  QTreeWidgetItem* current = InspectorItemAt(m_tree, m_bar->m_selected);
  // When the right item is selected already, neither the selection nor the scroll position is
  // touched.
  if (current != (m_tree->selectedItems().isEmpty() ? nullptr : m_tree->selectedItems().front())) {
    m_tree->clearSelection();
    if (current) {
      current->setSelected(true);
      m_tree->scrollToItem(current, QAbstractItemView::PositionAtTop);
    }
  }
}

void QtInspectorBarView::FillValues() {
  if (!m_bar) return;
  // Refresh can get here through the toggled signal of the "show edits" box while its own fill is
  // under way. Putting the old value back, instead of false, keeps the guard up for the rest of
  // that refresh.
  const bool wasFilling = m_filling;
  m_filling = true;
  m_values->setRowCount(static_cast<int>(m_bar->m_rows.size()));
  for (size_t i = 0; i < m_bar->m_rows.size(); ++i) {
    const InspectorRow& row = m_bar->m_rows[i];
    // A pending edit is shown in place of the stored value, in blue, until the bar no longer
    // reports one for the row.
    const InspectorPendingEdit* pending = m_bar->MatchPendingEdit(static_cast<int>(i));
    auto* value = new QTableWidgetItem(InspectorText(pending ? pending->text : row.value));
    auto* label = new QTableWidgetItem(InspectorText(row.label));
    label->setFlags(label->flags() & ~Qt::ItemIsEditable);
    if (row.kind == '0') {
      // A label row: nothing to type into, and it looks so.
      value->setFlags(value->flags() & ~Qt::ItemIsEditable);
      value->setBackground(palette().window());
      label->setBackground(palette().window());
    }
    if (pending) value->setForeground(Qt::blue);
    // The table takes over the new item and deletes the one it replaces. Row i of the table stays
    // row i of m_rows, which is the number OnValueEdited passes on.
    m_values->setItem(static_cast<int>(i), 0, value);
    m_values->setItem(static_cast<int>(i), 1, label);
  }
  m_filling = wasFilling;
}

void QtInspectorBarView::Refresh() {
  if (!m_bar) return;
  m_filling = true;
  // setChecked raises toggled when the state changes; the handler then writes back the value that
  // was just read from the bar.
  m_showEdits->setChecked(m_bar->m_bShowEdits);
  m_childDump->setChecked(m_bar->m_bChildDump);
  m_deleteAll->setChecked(m_bar->m_bDeleteAll);
  FillTree();
  FillValues();
  m_filling = false;
}

void QtInspectorBarView::Detach() {
  // The widgets can outlive the bar and still send signals; the handlers test this pointer before
  // they use it.
  m_bar = nullptr;
  QtCommandBarView::Detach();
}

void RegisterQtInspectorBarView() {
  // The view is found by the bar's exact class. The factory still checks the cast and returns null
  // for a bar of another class; the new view belongs to the parent widget.
  RegisterCommandBarView(std::type_index(typeid(UCmdBar_T_DumpEntity3)),
                         [](NaroCmdBar* bar, NaroCmd* command, QWidget* parent) -> QtCommandBarView* {
                           auto* inspector = dynamic_cast<UCmdBar_T_DumpEntity3*>(bar);
                           return inspector ? new QtInspectorBarView(inspector, command, parent) : nullptr;
                         });
  SetInspectorSaveDialog([](std::string* path) {
    // The user's data folder (settings folder string 4) to start in.
    const QString start = InspectorText(RegCtrl::GetRegString(4));
    const QString chosen =
        QFileDialog::getSaveFileName(QApplication::activeWindow(), InspectorJp("ファイルへ出力"), start,
                                     InspectorJp("テキストファイル (*.txt);;すべてのファイル (*.*)"));
    // An empty name means the user cancelled: the caller gets false and its path is unchanged.
    if (chosen.isEmpty()) return false;
    *path = Utf8ToSjis(chosen.toStdString());
    // Only a file name without a dot gets the extension: "dump" becomes "dump.txt", while
    // "dump.v2" stays as typed.
    if (PathFileName(*path).find('.') == std::string::npos) *path += ".txt";
    return true;
  });
}
