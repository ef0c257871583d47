/*
 * Builds and runs the modal dialogs in which a drawing's commands ask for files, sizes and
 * properties or show a list. Each function makes its dialog on the stack, fills it from the
 * caller's data, and blocks in exec(). Where there are answers, they are written back only after
 * the user accepts, so a cancel leaves the caller's data as it was. Program text becomes Qt text
 * on the way in and Shift-JIS on the way out. Nothing is kept between calls.
 */
#include "app/qt_document_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/qt_main_frame.h"
#include "platform/text.h"
#include "store/value_records.h"

namespace {

std::string DocumentDialogsToProgram(const QString& text) { return Utf8ToSjis(text.toUtf8().toStdString()); }

// The dialog owns the box and must outlive it; the caller still has to add it to a layout. A Close
// button has Qt's reject role, so it ends the dialog through the rejected signal.
QDialogButtonBox* DocumentDialogsButtons(QDialog& dialog, QDialogButtonBox::StandardButtons which) {
  auto* buttons = new QDialogButtonBox(which, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return buttons;
}

}  // namespace

// Cuts the text at each bar, then joins the parts two by two. "Drawings|*.db;*.frm|" gives the
// parts "Drawings" and "*.db;*.frm", and from them the one filter "Drawings (*.db *.frm)".
std::vector<std::string> DocumentDialogNameFilters(const std::string& filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= filter.size()) {
    const size_t bar = filter.find('|', start);
    // Only a part closed by a bar counts: text after the last bar is dropped, and an empty filter
    // gives no parts.
    if (bar == std::string::npos) break;
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<std::string> filters;
  // Testing i + 1 leaves out a last name without patterns, and is also right for zero parts, where
  // size() - 1 would wrap around.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty()) break;  // the closing "|"
    std::string patterns = parts[i + 1];
    for (char& c : patterns)
      if (c == ';') c = ' ';
    // A name that shows its patterns: Qt reads them from there, apart by
    // spaces.
    std::string name = parts[i];
    // The patterns part is not used for such a name; what stands in its brackets decides.
    if (name.find('(') != std::string::npos) {
      for (char& c : name)
        if (c == ';') c = ' ';
      filters.push_back(name);
    } else {
      filters.push_back(name + " (" + patterns + ")");
    }
  }
  return filters;
}

bool RunDocumentFileDialog(QWidget* parent, DocumentFileDialog& request) {
  QFileDialog dialog(parent, FromProgramText(request.title));
  dialog.setObjectName("DocumentFileDialog");
  // Qt's own dialog: a native one would not show the confirm button's text.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // The ampersand marks a shortcut letter in a button text; it is taken out so that only the words
  // are left.
  dialog.setLabelText(QFileDialog::Accept, FromProgramText(request.confirm).remove('&'));
  dialog.setDirectory(FromProgramText(request.folder));
  // Comes after the folder is set, so that a bare file name is looked for there.
  if (!request.file.empty()) dialog.selectFile(FromProgramText(request.file));
  if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
  QStringList filters;
  for (const std::string& f : DocumentDialogNameFilters(request.filter)) filters << FromProgramText(f);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // filterIndex counts from 1: 2 selects filters[1]. A value outside the list, such as 0, leaves
    // Qt's own choice.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
      dialog.selectNameFilter(filters[request.filterIndex - 1]);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  const QString chosen = dialog.selectedFiles().first();
  request.path = DocumentDialogsToProgram(chosen);
  request.lastFolder = DocumentDialogsToProgram(QFileInfo(chosen).absolutePath());
  // Back to counting from 1: the second filter is found at 1 and stored as 2. Without a match, as
  // with an empty filter list, indexOf gives -1 and 1 is stored.
  const int index = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
  request.filterIndex = index >= 0 ? index + 1 : 1;
  return true;
}

// The block must not be null, as the table below takes the addresses of its members.
bool RunDimensionDefaultsDialog(QWidget* parent, MeasureSizeRecord* block) {
  QDialog dialog(parent);
  dialog.setObjectName("DimensionDefaultsDialog");
  dialog.setWindowTitle(FromProgramText(JpEn("寸法線のデフォルト値", "Dimension defaults")));
  auto* layout = new QVBoxLayout(&dialog);
  auto* form = new QFormLayout();
  layout->addLayout(form);
  // One row of the form: both captions, the box's object name, and the member that is read before
  // the dialog and written after it.
  struct Field {
    const char* jp;
    const char* en;
    const char* name;
    double* value;
  };
  const Field fields[] = {
      {"点の大きさ", "Dot size", "dot", &block->dot},
      {"矢印の幅", "Arrow width", "arrowWidth", &block->arrow_w},
      {"矢印の長さ", "Arrow length", "arrowHeight", &block->arrow_h},
      {"寸法線の上の間隔", "Gap above the line", "offsetUp", &block->offset_u},
      {"寸法線の下の間隔", "Gap below the line", "offsetDown", &block->offset_d},
      {"丸め", "Rounding", "round", &block->round},
      {"文字の幅", "Text width", "textWidth", &block->text_w},
      {"文字の高さ", "Text height", "textHeight", &block->text_h},
      {"文字の横の間隔", "Text gap across", "textGapX", &block->text_ow},
      {"文字の縦の間隔", "Text gap along", "textGapY", &block->text_oh},
      {"文字の左右の位置", "Text left or right", "textSide", &block->text_lr},
  };
  // boxes[i] edits fields[i]; the write-back relies on this shared order.
  std::vector<QDoubleSpinBox*> boxes;
  for (const Field& field : fields) {
    auto* box = new QDoubleSpinBox(&dialog);
    box->setObjectName(field.name);
    // Range and decimals come before the value, because setValue clamps and rounds to those in
    // force. Under Qt's default upper limit of 99.99, a size of 150 would become 99.99.
    box->setRange(-1e6, 1e6);
    box->setDecimals(3);
    box->setValue(*field.value);
    form->addRow(FromProgramText(JpEn(field.jp, field.en)), box);
    boxes.push_back(box);
  }
  layout->addWidget(DocumentDialogsButtons(dialog, QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
  if (dialog.exec() != QDialog::Accepted) return false;
  for (size_t i = 0; i < boxes.size(); ++i) *fields[i].value = boxes[i]->value();
  return true;
}

bool RunDrawingPropertiesDialog(QWidget* parent, DrawingPropertyForm& form) {
  QDialog dialog(parent);
  dialog.setObjectName("DrawingPropertiesDialog");
  dialog.setWindowTitle(FromProgramText(JpEn("図面のプロパティ", "Drawing properties")));
  auto* layout = new QVBoxLayout(&dialog);
  auto* rows = new QFormLayout();
  layout->addLayout(rows);
  auto* name = new QLineEdit(FromProgramText(form.name), &dialog);
  name->setObjectName("propertyName");
  rows->addRow(FromProgramText(JpEn("物件名", "Property name")), name);
  auto* comment = new QPlainTextEdit(FromProgramText(form.comment), &dialog);
  comment->setObjectName("comment");
  rows->addRow(FromProgramText(JpEn("コメント", "Comment")), comment);
  auto* picture = new QCheckBox(FromProgramText(JpEn("画面の絵を保存する", "Keep a picture of the screen")), &dialog);
  picture->setObjectName("screenOption");
  picture->setChecked(form.screenSet);
  auto* screens = new QComboBox(&dialog);
  screens->setObjectName("screen");
  for (const auto& [text, value] : form.screens) {
    // A screen without a name of its own shows its number.
    screens->addItem(text.empty() ? QString::number(value) : FromProgramText(text), value);
    // Qt makes the first row current by itself, so index 0 does not prove a match. Once a match at
    // row 1 or later is current, further ones are passed over: with screens 3, 5, 5 and
    // form.screen 5, row 1 stays chosen. Without a match the first row stays.
    if (value == form.screen && screens->currentIndex() < 1) screens->setCurrentIndex(screens->count() - 1);
  }
  // toggled fires only on a change, so the starting state is set by hand.
  screens->setEnabled(form.screenSet);
  QObject::connect(picture, &QCheckBox::toggled, screens, &QWidget::setEnabled);
  rows->addRow(picture, screens);
  layout->addWidget(DocumentDialogsButtons(dialog, QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
  if (dialog.exec() != QDialog::Accepted) return false;
  form.name = DocumentDialogsToProgram(name->text());
  form.comment = DocumentDialogsToProgram(comment->toPlainText());
  form.screenSet = picture->isChecked();
  // An empty list has index -1 and would read as 0; form.screen then keeps its value. The choice
  // is stored even with the check mark off, since screenSet carries that separately.
  if (screens->currentIndex() >= 0) form.screen = screens->currentData().toInt();
  return true;
}

void RunModelNumberList(QWidget* parent, const std::vector<ModelNumberRow>& rows) {
  QDialog dialog(parent);
  dialog.setObjectName("ModelNumberList");
  dialog.setWindowTitle(FromProgramText(JpEn("モデル番号一覧", "Model numbers")));
  auto* layout = new QVBoxLayout(&dialog);
  auto* table = new QTableWidget(static_cast<int>(rows.size()), 3, &dialog);
  table->setObjectName("modelNumbers");
  table->setHorizontalHeaderLabels({FromProgramText(JpEn("モデル番号", "Model number")),
                                    FromProgramText(JpEn("ビュー数", "Views")),
                                    FromProgramText(JpEn("要素数", "Entities"))});
  table->verticalHeader()->hide();
  // Table items can be edited by default; this makes the list read-only.
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const ModelNumberRow& row = rows[static_cast<size_t>(r)];
    const int values[3] = {row.number, row.views, row.entities};
    // The table takes ownership of each item.
    for (int c = 0; c < 3; ++c) table->setItem(r, c, new QTableWidgetItem(QString::number(values[c])));
  }
  layout->addWidget(table);
  layout->addWidget(DocumentDialogsButtons(dialog, QDialogButtonBox::Close));
  dialog.resize(360, 480);
  // The result is not needed, as closing is the only way out and nothing is written back.
  dialog.exec();
}
