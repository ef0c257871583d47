/*
 * Puts up the modal windows for masking and for making a layer, and writes the user's choice into
 * the caller's data. The item mask and the class mask share one check-list window, filled from the
 * caller's vector and read back by row position after OK. The type menu answers a single number,
 * and the new-layer dialog builds its result from the values stored with its combo box entries.
 * Cancelling writes no choice back. One installed set is owned here while the managers' setters
 * receive raw pointers to it, so those pointers have to be withdrawn before the set is destroyed.
 */
#include "app/qt_toolbar_dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/qt_main_frame.h"
#include "handover/core_tables.h"
#include "handover/pen_tables.h"
#include "parts/table_files.h"
#include "platform/color_palette.h"
#include "platform/text.h"

namespace {

// The colour is packed with red in the low byte, then green, then blue; the top byte is ignored.
// 0x00C08040 gives red 64, green 128 and blue 192.
QIcon DialogSwatch(uint32_t color) {
  QPixmap pixmap(12, 12);
  pixmap.fill(QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                     static_cast<int>((color >> 16) & 0xFF)));
  return QIcon(pixmap);
}

// A list of check boxes with "all" and "none" and OK / Cancel.
struct CheckListDialog {
  // The child widgets belong to `dialog` and go with it. The button lambdas hold `this`, so the
  // struct has to stay at one address while the dialog lives.
  CheckListDialog(QWidget* parent, const char* objectName, const QString& title) : dialog(parent) {
    dialog.setObjectName(objectName);
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    list = new QListWidget(&dialog);
    list->setObjectName("Items");
    layout->addWidget(list);
    auto* row = new QHBoxLayout;
    auto* all = new QPushButton(QString::fromUtf8("全て"), &dialog);
    all->setObjectName("All");
    auto* none = new QPushButton(QString::fromUtf8("解除"), &dialog);
    none->setObjectName("None");
    row->addWidget(all);
    row->addWidget(none);
    row->addStretch();
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(all, &QPushButton::clicked, &dialog, [this] { SetAll(Qt::Checked); });
    QObject::connect(none, &QPushButton::clicked, &dialog, [this] { SetAll(Qt::Unchecked); });
    dialog.resize(280, 420);
  }
  // Disabled rows are passed over, so "all" and "none" leave them with the state they were added
  // with.
  void SetAll(Qt::CheckState state) {
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->flags() & Qt::ItemIsEnabled) list->item(i)->setCheckState(state);
  }
  // Constructing the item with the list as its parent appends it, so row numbers follow the order
  // of the Add calls; callers read the answers back by that row.
  QListWidgetItem* Add(const QString& text, bool checked, bool enabled) {
    auto* item = new QListWidgetItem(text, list);
    // For an enabled row the mask is the complement of no flags and clears nothing; for a disabled
    // one it takes away just the enabled flag, which leaves the check mark visible but fixed.
    item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~(enabled ? Qt::NoItemFlags : Qt::ItemIsEnabled));
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
  }
  // Takes a screen position and blocks until the dialog closes; closing the window counts as
  // Cancel.
  bool Exec(int x, int y) {
    dialog.move(x, y);
    return dialog.exec() == QDialog::Accepted;
  }

  QDialog dialog;
  QListWidget* list = nullptr;
};

}  // namespace

// The vector is indexed by item number from 1, so element 0 is neither shown nor written. Returns
// true only after OK.
bool QtMaskItemsDialog::Run(MaskItemsKind kind, int x, int y, std::vector<uint8_t>* masked) {
  if (!masked) return false;
  int count = 256;
  const char* title = "色マスク";
  if (kind == MaskItemsKind::kLinePattern) {
    count = 32;
    title = "ラインパターンマスク";
  } else if (kind == MaskItemsKind::kPenWidth) {
    count = 16;
    title = "ペン幅マスク";
  }
  // Element `count` must exist, hence the one extra: an empty vector grows to 257 entries for
  // colours. New entries start unmasked, and the growth remains even when the dialog is cancelled.
  if (masked->size() < static_cast<size_t>(count) + 1) masked->resize(static_cast<size_t>(count) + 1, 0);
  // A checked item is masked out.
  CheckListDialog dialog(m_parent, "MaskItemsDialog", QString::fromUtf8(title));
  for (int i = 1; i <= count; ++i) {
    const bool isMasked = (*masked)[static_cast<size_t>(i)] != 0;
    switch (kind) {
      case MaskItemsKind::kColor:
        dialog.Add(QString::number(i), isMasked, true)->setIcon(DialogSwatch(ColorPalette::GetDispColor(i)));
        break;
      case MaskItemsKind::kLinePattern:
        dialog.Add(QString("%1: %2").arg(i).arg(FromProgramText(ApplicationLinePattern().GetPatternName(i))), isMasked,
                   true);
        break;
      case MaskItemsKind::kPenWidth:
        dialog.Add(QString("%1: %2").arg(i).arg(FromProgramText(ApplicationPenWidth().GetWidthName(i))), isMasked,
                   true);
        break;
    }
  }
  if (!dialog.Exec(x, y)) return false;
  // Item i sits in list row i - 1. Any nonzero mask value comes back as exactly 1, and entries
  // beyond `count` keep their values.
  for (int i = 1; i <= count; ++i)
    (*masked)[static_cast<size_t>(i)] = dialog.list->item(i - 1)->checkState() == Qt::Checked ? 1 : 0;
  return true;
}

// Answers the type number of the item chosen, or 0 when the menu is dismissed. The check marks
// only show the present state; changing the mask is left to the caller.
int QtTypeMaskMenu::Run(int x, int y, const std::vector<TypeMaskMenuGroup>& groups) {
  QMenu menu(m_parent);
  menu.setObjectName("TypeMaskMenu");
  for (const TypeMaskMenuGroup& group : groups) {
    QMenu* sub = menu.addMenu(FromProgramText(group.caption));
    for (const TypeMaskMenuItem& item : group.items) {
      QAction* action = sub->addAction(FromProgramText(item.caption));
      // The type travels with the action, so the answer does not depend on the caption or on the
      // position in the submenu.
      action->setData(item.type);
      action->setCheckable(true);
      action->setChecked(item.checked);
      action->setEnabled(!item.greyed);
    }
  }
  // A submenu's item is the menu's choice too.
  QAction* chosen = nullptr;
  QObject::connect(&menu, &QMenu::triggered, &menu, [&chosen](QAction* action) { chosen = action; });
  if (QAction* answered = menu.exec(QPoint(x, y))) chosen = answered;
  if (!chosen) return 0;
  const int type = chosen->data().toInt();
  // Only 1 to 191 counts as a type. An action without a stored number reads as 0 and so ends up as
  // "nothing chosen".
  return type >= 1 && type <= 191 ? type : 0;
}

// Only `pickable` is written back, and only after OK. Rows without an available type are disabled,
// so they return with the value they came with.
bool QtClassMaskDialog::Run(int x, int y, std::vector<ClassMaskRow>* rows) {
  if (!rows) return false;
  // A checked class may be picked; a class without an available type is
  // shown as it is.
  CheckListDialog dialog(m_parent, "ClassMaskDialog", QString::fromUtf8("要素マスク"));
  for (const ClassMaskRow& row : *rows) dialog.Add(FromProgramText(row.caption), row.pickable, row.available);
  if (!dialog.Exec(x, y)) return false;
  // List row i is element i of the vector because the rows were added in that order and the list
  // is not sorted.
  for (size_t i = 0; i < rows->size(); ++i)
    (*rows)[i].pickable = dialog.list->item(static_cast<int>(i))->checkState() == Qt::Checked;
  return true;
}

// The file is walked only for its leading numbers, which fixes the order; the values come from the
// table lookup. A number listed twice gives two rows, and a missing table gives an empty list.
std::vector<LayerServiceRow> CurrentServiceRows() {
  std::vector<LayerServiceRow> rows;
  std::string path;
  if (GetJkTableName(&path) != 0) return rows;
  // The combination numbers of the file, in its order; each row is read
  // through the table.
  std::ifstream file(path);
  if (!file) return rows;
  YoutoTable services;
  (void)services.Initialize(0);  // without a table the names stay empty
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    int32_t number = 0;
    // Skips blank lines, lines that do not start with a number and numbers outside 1 to 1000; "12
    // abc" is read as 12. One bad line does not end the reading.
    if (!(fields >> number) || number < 1 || number > 1000) continue;
    YoutoKumiawaseUnit unit;
    if (!YoutoKumiawaseTable::GetData(path.c_str(), number, &unit)) continue;
    LayerServiceRow row;
    row.code = unit.values[0];
    row.color = unit.values[5];
    (void)services.GetName(row.code, &row.name);  // a service without a name shows its code only
    rows.push_back(row);
  }
  return rows;
}

// The result is touched only after OK with a free number selected; on every false return it stays
// as the caller passed it.
bool QtLayerSetupDialog::Run(const LayerSetupRequest& request, LayerSetupResult* result) {
  if (!result) return false;
  QDialog dialog(m_parent);
  dialog.setObjectName("LayerSetupDialog");
  dialog.setWindowTitle(QString::fromUtf8("レイヤーの新規作成"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* areas = new QHBoxLayout;
  auto* general = new QRadioButton(QString::fromUtf8("汎用"), &dialog);
  general->setObjectName("General");
  auto* services = new QRadioButton(QString::fromUtf8("空衛"), &dialog);
  services->setObjectName("Services");
  // An area can be chosen only if the request allows it and it still has a free number. With
  // neither area open, no number is listed and OK stays disabled.
  general->setEnabled(request.allowGeneral && !request.freeGeneral.empty());
  services->setEnabled(request.allowServices && !request.freeServices.empty());
  areas->addWidget(general);
  areas->addWidget(services);
  areas->addStretch();
  layout->addLayout(areas);
  auto* form = new QFormLayout;
  auto* number = new QComboBox(&dialog);
  number->setObjectName("Layer");
  auto* name = new QLineEdit(&dialog);
  name->setObjectName("Name");
  auto* group = new QComboBox(&dialog);
  group->setObjectName("Group");
  auto* color = new QComboBox(&dialog);
  color->setObjectName("Color");
  auto* pattern = new QComboBox(&dialog);
  pattern->setObjectName("LinePattern");
  auto* width = new QComboBox(&dialog);
  width->setObjectName("PenWidth");
  auto* service = new QComboBox(&dialog);
  service->setObjectName("Service");
  form->addRow(QString::fromUtf8("番号"), number);
  form->addRow(QString::fromUtf8("名前"), name);
  form->addRow(QString::fromUtf8("グループ"), group);
  form->addRow(QString::fromUtf8("色"), color);
  form->addRow(QString::fromUtf8("ラインパターン"), pattern);
  form->addRow(QString::fromUtf8("ペン幅"), width);
  form->addRow(QString::fromUtf8("用途"), service);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

  // Groups 1, 2, ... then group 0 last, as the request lists them.
  const int names = static_cast<int>(request.groupNames.size());
  // The entry's data is the group number, not its index: four names carry 1, 2, 3 and 0.
  for (int i = 0; i < names; ++i)
    group->addItem(FromProgramText(request.groupNames[static_cast<size_t>(i)]), i + 1 < names ? i + 1 : 0);
  // With four names, group 2 selects index 1, while group 0 or 4 selects index 3, the entry for
  // group 0. With no names this is -1, which selects nothing, and the result's group then falls
  // back to 0.
  const int firstGroup = request.group <= 0 || request.group >= names ? names - 1 : request.group - 1;
  group->setCurrentIndex(firstGroup);
  for (int i = 1; i <= 256; ++i) color->addItem(DialogSwatch(ColorPalette::GetDispColor(i)), QString::number(i), i);
  for (int i = 1; i <= 32; ++i)
    pattern->addItem(QString("%1: %2").arg(i).arg(FromProgramText(ApplicationLinePattern().GetPatternName(i))), i);
  for (int i = 1; i <= 16; ++i)
    width->addItem(QString("%1: %2").arg(i).arg(FromProgramText(ApplicationPenWidth().GetWidthName(i))), i);
  // Numbers start at 1 and combo indexes at 0. A requested value out of range falls back to the
  // first entry, here and in the two lines below.
  color->setCurrentIndex(request.color >= 1 && request.color <= 256 ? request.color - 1 : 0);
  pattern->setCurrentIndex(request.linePattern >= 1 && request.linePattern <= 32 ? request.linePattern - 1 : 0);
  width->setCurrentIndex(request.penWidth >= 1 && request.penWidth <= 16 ? request.penWidth - 1 : 0);

  const std::vector<LayerServiceRow> rows = CurrentServiceRows();
  // The data of a service entry is its index in `rows`; -1 marks "no service" and is the initial
  // choice.
  service->addItem(QString::fromUtf8("なし"), -1);
  for (size_t i = 0; i < rows.size(); ++i) {
    QString text = QString::number(rows[i].code);
    if (!rows[i].name.empty()) text += " " + FromProgramText(rows[i].name);
    service->addItem(DialogSwatch(ColorPalette::GetDispColor(rows[i].color)), text, static_cast<int>(i));
    // The entry just added is the last one, hence count() - 1. If several rows share the requested
    // code, the last of them ends up selected. Code 0 requests no selection.
    if (request.serviceCode != 0 && rows[i].code == request.serviceCode) service->setCurrentIndex(service->count() - 1);
  }

  // The free numbers of the area chosen, shown as the area numbers them.
  const auto showArea = [&](bool servicesArea) {
    number->clear();
    for (int layer : servicesArea ? request.freeServices : request.freeGeneral)
      number->addItem(QString::number(servicesArea ? layer - 1280 : layer), layer);
    const int at = number->findData(request.number);
    number->setCurrentIndex(at >= 0 ? at : 0);
    service->setEnabled(servicesArea);
  };
  // Switching areas toggles both radio buttons, one off and one on; reacting only to "on" fills
  // the list once, for the new area.
  QObject::connect(general, &QRadioButton::toggled, &dialog, [&](bool on) {
    if (on) showArea(false);
  });
  QObject::connect(services, &QRadioButton::toggled, &dialog, [&](bool on) {
    if (on) showArea(true);
  });
  // The request's first area 2 starts with the services, as does a closed general area. The
  // setChecked below triggers the first filling of the number list, so the toggled handlers must
  // be connected before it.
  const bool startServices = services->isEnabled() && (request.firstArea == 2 || !general->isEnabled());
  if (startServices) {
    services->setChecked(true);
  } else if (general->isEnabled()) {
    general->setChecked(true);
  }
  // A layer needs a name and a free number.
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  const auto check = [&] { ok->setEnabled(!name->text().trimmed().isEmpty() && number->currentIndex() >= 0); };
  QObject::connect(name, &QLineEdit::textChanged, &dialog, check);
  QObject::connect(number, &QComboBox::currentIndexChanged, &dialog, check);
  // Sets the initial state of OK, since no signal has reached `check` yet; the name starts empty,
  // so OK starts disabled.
  check();
  if (dialog.exec() != QDialog::Accepted || number->currentIndex() < 0) return false;

  result->layer = number->currentData().toInt();
  // The trimmed name is handed on in Shift-JIS, not in the UTF-8 that Qt gives.
  result->name = Utf8ToSjis(name->text().trimmed().toStdString());
  result->color = color->currentData().toInt();
  result->linePattern = pattern->currentData().toInt();
  result->penWidth = width->currentData().toInt();
  result->group = group->currentIndex() >= 0 ? group->currentData().toInt() : 0;
  result->hasService = false;
  result->serviceCode = 0;
  result->serviceName.clear();
  const int row = service->currentData().toInt();
  // The service box keeps its selection when it is disabled by switching to the general area, so
  // the chosen area is tested as well as the row.
  if (services->isChecked() && row >= 0 && row < static_cast<int>(rows.size())) {
    result->hasService = true;
    result->serviceCode = rows[static_cast<size_t>(row)].code;
    result->serviceName = rows[static_cast<size_t>(row)].name;
  }
  return true;
}

namespace {
// Keeps the four together on the heap, so their addresses stay fixed while the managers hold
// pointers to them.
struct InstalledDialogs {
  explicit InstalledDialogs(QWidget* parent) : mask(parent), type(parent), classes(parent), layer(parent) {}
  QtMaskItemsDialog mask;
  QtTypeMaskMenu type;
  QtClassMaskDialog classes;
  QtLayerSetupDialog layer;
};
std::unique_ptr<InstalledDialogs> g_dialogs;
}  // namespace

// Calling it again with another parent replaces the set; null only removes it.
void InstallToolbarDialogs(QWidget* parent) {
  if (g_dialogs) {
    // Withdraws a pointer only if it is still ours, so a dialog that someone else has set since
    // stays in place. This has to come before the reset, or the managers would keep pointers to
    // destroyed objects.
    if (GetMaskItemsDialog() == &g_dialogs->mask) SetMaskItemsDialog(nullptr);
    if (GetTypeMaskMenu() == &g_dialogs->type) SetTypeMaskMenu(nullptr);
    if (GetClassMaskDialog() == &g_dialogs->classes) SetClassMaskDialog(nullptr);
    if (GetLayerSetupDialog() == &g_dialogs->layer) SetLayerSetupDialog(nullptr);
    g_dialogs.reset();
  }
  if (!parent) return;
  g_dialogs = std::make_unique<InstalledDialogs>(parent);
  SetMaskItemsDialog(&g_dialogs->mask);
  SetTypeMaskMenu(&g_dialogs->type);
  SetClassMaskDialog(&g_dialogs->classes);
  SetLayerSetupDialog(&g_dialogs->layer);
}
