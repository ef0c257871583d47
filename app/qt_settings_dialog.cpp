/*
 * Builds a modal options dialog from a list of settings pages, with a tree of grouped page names
 * beside a stack of forms. An index into the page list ties the two together: each tree row for a
 * page carries it, and the stack holds its widgets in the same order. All pages are built up
 * front, and each editor is remembered with the value it was loaded with. Running the dialog
 * writes back just the fields that differ from that value, and only after OK.
 */
#include "app/qt_settings_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <climits>

#include "app/qt_main_frame.h"
#include "platform/text.h"

namespace {

// Item data slot for a page's index in m_pages. Group headings leave it unset, so an invalid
// QVariant marks a row without a page.
constexpr int kSettingsDialogPageRole = Qt::UserRole + 1;

QString SettingsDialogUtf8(const char* text) { return QString::fromUtf8(text); }

// Converting a double outside the int range is undefined behaviour, so limits are clamped first:
// 3e9 becomes INT_MAX, while 2.7 is cut to 2.
int SettingsDialogIntLimit(double value) {
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(value);
}

}  // namespace

QtSettingsDialog::QtSettingsDialog(QWidget* parent, const std::vector<const SettingsPage*>& pages, int firstPage)
    : QDialog(parent), m_pages(pages) {
  setObjectName("SettingsDialog");
  setWindowTitle(FromProgramText(JpEn("初期設定", "Options")));
  m_tree = new QTreeWidget(this);
  m_tree->setObjectName("SettingsPages");
  m_tree->setHeaderHidden(true);
  m_tree->setMinimumWidth(200);
  m_stack = new QStackedWidget(this);
  QTreeWidgetItem* group = nullptr;
  for (size_t i = 0; i < m_pages.size(); ++i) {
    const SettingsPage& page = *m_pages[i];
    // Rows of one group in a row share their group's item.
    if (!group || group->text(0) != SettingsDialogUtf8(page.group)) {
      group = new QTreeWidgetItem(m_tree, QStringList(SettingsDialogUtf8(page.group)));
      // Leaving out ItemIsSelectable keeps headings from being selected as if they were pages.
      group->setFlags(Qt::ItemIsEnabled);
      group->setExpanded(true);
    }
    auto* item = new QTreeWidgetItem(group, QStringList(SettingsDialogUtf8(page.page)));
    item->setData(0, kSettingsDialogPageRole, static_cast<int>(i));
    // Exactly one widget is added per page, so stack position i stays equal to the index stored in
    // the row. Skipping a page here would shift every later one.
    m_stack->addWidget(BuildPage(page));
  }
  connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (!item) return;
    const QVariant index = item->data(0, kSettingsDialogPageRole);
    if (index.isValid()) m_stack->setCurrentIndex(index.toInt());
  });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName("SettingsButtons");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* body = new QHBoxLayout;
  body->addWidget(m_tree);
  body->addWidget(m_stack, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addWidget(buttons);
  // An id no page has starts on the first page.
  if (m_pages.empty() || !ShowPage(firstPage)) {
    if (!m_pages.empty()) (void)ShowPage(m_pages.front()->id);  // the first page is there
  }
  resize(640, 480);
}

// Also appends the page's editors to m_fields, so WriteFields covers pages the user never opened.
QWidget* QtSettingsDialog::BuildPage(const SettingsPage& page) {
  auto* scroll = new QScrollArea(m_stack);
  scroll->setWidgetResizable(true);
  auto* content = new QWidget(scroll);
  auto* layout = new QVBoxLayout(content);
  auto* title =
      new QLabel(SettingsDialogUtf8(page.group) + QStringLiteral(" - ") + SettingsDialogUtf8(page.page), content);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  layout->addWidget(title);
  if (page.fields.empty()) {
    auto* notice = new QLabel(FromProgramText(SettingsStandInNotice()), content);
    notice->setObjectName("SettingsNotice");
    notice->setWordWrap(true);
    layout->addWidget(notice);
  }
  auto* form = new QFormLayout;
  for (const SettingsField& field : page.fields) {
    const SettingsValue value = ReadSettingsField(field);
    const QString caption = FromProgramText(JpEn(field.captionJp, field.captionEn));
    QWidget* editor = nullptr;
    switch (field.kind) {
      case SettingsFieldKind::kInt: {
        auto* box = new QSpinBox(content);
        // The range must precede the value: a new spin box allows 0 to 99 and would cut 150 down
        // to 99.
        box->setRange(SettingsDialogIntLimit(field.minimum), SettingsDialogIntLimit(field.maximum));
        box->setValue(value.number);
        editor = box;
        break;
      }
      case SettingsFieldKind::kDouble: {
        auto* box = new QDoubleSpinBox(content);
        // setValue rounds to the decimals in force, so with the default two, 0.125 would lose its
        // third digit.
        box->setDecimals(3);
        box->setRange(field.minimum, field.maximum);
        box->setValue(value.real);
        editor = box;
        break;
      }
      case SettingsFieldKind::kSwitch: {
        auto* box = new QCheckBox(content);
        box->setChecked(value.number != 0);
        editor = box;
        break;
      }
      case SettingsFieldKind::kText: {
        auto* line = new QLineEdit(FromProgramText(value.text), content);
        editor = line;
        break;
      }
    }
    editor->setObjectName(QString::fromLatin1(field.key));
    form->addRow(caption, editor);
    // Keeps a pointer into the page's own field list, so the pages must outlive the dialog
    // unchanged.
    m_fields.push_back({&field, editor, value});
  }
  layout->addLayout(form);
  layout->addStretch(1);
  // The content gets its layout before it is handed over, as QScrollArea requires for the widget
  // to show; the scroll area then owns it.
  scroll->setWidget(content);
  return scroll;
}

// Returns the page's id, not its index, or 0 when there are no pages.
int QtSettingsDialog::CurrentPage() const {
  const int index = m_stack->currentIndex();
  if (index < 0 || static_cast<size_t>(index) >= m_pages.size()) return 0;
  return m_pages[static_cast<size_t>(index)]->id;
}

bool QtSettingsDialog::ShowPage(int id) {
  for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
    const QVariant index = (*it)->data(0, kSettingsDialogPageRole);
    // The validity test must come first: a heading's empty data converts to 0 and would pass for
    // the first page.
    if (!index.isValid() || m_pages[static_cast<size_t>(index.toInt())]->id != id) continue;
    m_tree->setCurrentItem(*it);
    m_stack->setCurrentIndex(index.toInt());
    return true;
  }
  return false;
}

// The casts rely on BuildPage having made the matching editor for each kind. Only the member of
// that kind is filled before comparing with the loaded value.
void QtSettingsDialog::WriteFields() const {
  for (const Field& field : m_fields) {
    SettingsValue value;
    switch (field.setting->kind) {
      case SettingsFieldKind::kInt:
        value.number = static_cast<QSpinBox*>(field.editor)->value();
        break;
      case SettingsFieldKind::kDouble:
        value.real = static_cast<QDoubleSpinBox*>(field.editor)->value();
        break;
      case SettingsFieldKind::kSwitch:
        value.number = static_cast<QCheckBox*>(field.editor)->isChecked() ? 1 : 0;
        break;
      case SettingsFieldKind::kText:
        value.text = Utf8ToSjis(static_cast<QLineEdit*>(field.editor)->text().toUtf8().toStdString());
        break;
    }
    if (!(value == field.shown)) WriteSettingsField(*field.setting, value);
  }
}

// Returns true on OK. The page last shown is reported after Cancel too, and currentPage may be
// null.
bool QtSettingsDialogRunner::Run(const std::vector<const SettingsPage*>& pages, int firstPage, int* currentPage) {
  // Over the modal window that holds the program's boxes, when there is one.
  QWidget* modal = QApplication::activeModalWidget();
  QtSettingsDialog dialog(modal ? modal : m_parent, pages, firstPage);
  if (m_shown) {
    // The hook runs once the dialog's own event loop runs.
    QTimer::singleShot(0, &dialog, [this, &dialog] { m_shown(dialog); });
  }
  const bool ok = dialog.exec() == QDialog::Accepted;
  if (ok) dialog.WriteFields();
  if (currentPage) *currentPage = dialog.CurrentPage();
  return ok;
}
