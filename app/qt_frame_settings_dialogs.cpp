/*
 * Runs the settings dialogs of the main frame and passes accepted values to the program's tables.
 * Each table editor fills widgets from the table it was given, runs the dialog modally and reads
 * the widgets back only after OK, so Cancel leaves the table as it was. Text cells are parsed on
 * the way back: a bad cell in the draw and plot tables keeps the old value, while a bad paper row
 * is dropped. The host methods, which have open windows take up changed colours and redraw, are
 * not called by the editors.
 */
#include "app/qt_frame_settings_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "app/child_frame.h"
#include "app/document_list.h"
#include "app/qt_child_frame.h"
#include "app/qt_main_frame.h"
#include "document/screen_tables.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace {

// Names and paths typed in Qt are turned into Shift-JIS before they go into the program's tables
// and settings.
std::string SettingsToProgram(const QString& text) { return Utf8ToSjis(text.toUtf8().toStdString()); }

// A modal dialog with OK and Cancel below its content.
struct SettingsDialogFrame {
  QDialog dialog;
  QVBoxLayout* layout;
  // Makes an empty layout. The caller adds its content to it and then calls Run.
  SettingsDialogFrame(QWidget* parent, const char* name, const char* caption) : dialog(parent) {
    dialog.setObjectName(name);
    dialog.setWindowTitle(FromProgramText(caption));
    layout = new QVBoxLayout(&dialog);
  }
  // Adds the button row below whatever the layout holds by then, so call it last and only once; a
  // second call would add a second row. The widgets live as long as this object, so their values
  // can still be read after it returns.
  bool Run() {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return dialog.exec() == QDialog::Accepted;
  }
};

QTableWidget* SettingsTable(QWidget* parent, const char* name, const QStringList& headers, int rows) {
  auto* table = new QTableWidget(rows, headers.size(), parent);
  table->setObjectName(name);
  table->setHorizontalHeaderLabels(headers);
  table->verticalHeader()->hide();
  table->horizontalHeader()->setStretchLastSection(true);
  return table;
}

// The table owns the new item, which replaces the one the cell had.
void SettingsSetCell(QTableWidget* table, int row, int column, const QString& text, bool editable) {
  auto* item = new QTableWidgetItem(text);
  if (!editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  table->setItem(row, column, item);
}

// A cell without an item reads as empty text, and surrounding blanks are dropped, so a name made
// of blanks alone counts as empty.
QString SettingsCell(const QTableWidget* table, int row, int column) {
  const QTableWidgetItem* item = table->item(row, column);
  return item ? item->text().trimmed() : QString();
}

// Red comes first, with two hex digits per channel, whatever the order inside the packed colour.
// SettingsParseColor reads the same form back.
QString SettingsColorText(uint32_t color) {
  return QString::asprintf("%02X%02X%02X", RenderColorRed(color), RenderColorGreen(color), RenderColorBlue(color));
}

// "RRGGBB"; false for anything else.
bool SettingsParseColor(const QString& text, uint32_t* color) {
  if (text.size() != 6) return false;
  bool ok = false;
  // "FF8000" reads as 0xFF8000; the shifts and the casts to a byte then leave 0xFF for red, 0x80
  // for green and 0x00 for blue.
  const uint rgb = text.toUInt(&ok, 16);
  if (!ok) return false;
  *color = MakeRenderColor(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
  return true;
}

QString SettingsDashText(const LinePattern& patterns, int number) {
  QStringList dashes;
  const LinePatternDef& pattern = patterns.GetPattern(number);
  // Only the dashes that GetDashCount reports are listed. A pattern with none gives empty text,
  // which SettingsParseDashes accepts as solid.
  for (int i = 0; i < patterns.GetDashCount(number); ++i) dashes << QString::number(pattern.dashes[i], 'g', 12);
  return dashes.join(',');
}

// "a,b,c" of positive lengths (empty: solid); false for anything else.
bool SettingsParseDashes(const QString& text, LinePatternDef* pattern) {
  // The old lengths are cleared first, so "3,1" over a pattern of four dashes leaves 3, 1 and
  // zeros. A false return can leave the pattern partly filled, so callers must parse into a copy.
  for (double& dash : pattern->dashes) dash = 0.0;
  if (text.isEmpty()) return true;
  const QStringList parts = text.split(',');
  if (parts.size() > kLinePatternMaxDashes) return false;
  for (int i = 0; i < parts.size(); ++i) {
    bool ok = false;
    const double value = parts[i].trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0.0) return false;
    pattern->dashes[i] = value;
  }
  return true;
}

// Unlike a dash, a width may be zero. `width` is written only on success.
bool SettingsParseWidth(const QString& text, double* width) {
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !std::isfinite(value) || value < 0.0) return false;
  *width = value;
  return true;
}

// The range must be set before the value: a spin box clamps its value to the range in force, which
// starts as 0 to 99.
QSpinBox* SettingsSpin(QWidget* parent, const char* name, int low, int high, int value) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  spin->setRange(low, high);
  spin->setValue(value);
  return spin;
}

}  // namespace

// Sends the message to the drawing windows only; a subwindow of another class fails the cast and
// is passed over.
void QtFrameSettingsHost::SendTabColours() {
  for (QMdiSubWindow* window : m_frame.MdiArea()->subWindowList())
    if (auto* child = dynamic_cast<QtChildFrame*>(window))
      (void)child->Frame().HandleWindowMessage(kMsgTabSheet, 6, 0);  // the tab sheet's colours again
}

// The leading :: here and in the next method reaches the free function; without it the name would
// be looked up as this class's own member.
void QtFrameSettingsHost::RedrawAllCanvases() { ::RedrawAllCanvases(-1); }
void QtFrameSettingsHost::InvalidateAllShading() { ::InvalidateAllShading(); }

// Edits three tables in one dialog, a tab for each. Colours count from 0, but patterns and pens
// count from 1, so there row n - 1 belongs to number n, both when filling and when reading back.
bool QtFrameSettingsDialogs::EditDrawTables(ColorTable& colors, LinePattern& patterns, PenWidth& pens) {
  SettingsDialogFrame frame(m_parent, "DrawTablesDialog", JpEn("色･ラインパターン･ペン", "Colour, Line Pattern, Pen"));
  auto* tabs = new QTabWidget(&frame.dialog);
  frame.layout->addWidget(tabs);
  QTableWidget* colorList = SettingsTable(
      tabs, "ColorList",
      {FromProgramText(JpEn("番号", "No.")), FromProgramText(JpEn("色 (RRGGBB)", "Colour (RRGGBB)"))}, kPaletteSize);
  for (int n = 0; n < kPaletteSize; ++n) {
    SettingsSetCell(colorList, n, 0, QString::number(n), false);
    SettingsSetCell(colorList, n, 1, SettingsColorText(colors.colors[n]), true);
    // The number's cell doubles as a swatch of the colour held when the dialog opened.
    colorList->item(n, 0)->setBackground(QColor(RenderColorRed(colors.colors[n]), RenderColorGreen(colors.colors[n]),
                                                RenderColorBlue(colors.colors[n])));
  }
  tabs->addTab(colorList, FromProgramText(JpEn("色", "Colours")));
  QTableWidget* patternList =
      SettingsTable(tabs, "LinePatternList",
                    {FromProgramText(JpEn("番号", "No.")), FromProgramText(JpEn("名前", "Name")),
                     FromProgramText(JpEn("線分長 (mm)", "Dashes (mm)"))},
                    kLinePatternCount);
  for (int n = 1; n <= kLinePatternCount; ++n) {
    SettingsSetCell(patternList, n - 1, 0, QString::number(n), false);
    SettingsSetCell(patternList, n - 1, 1, FromProgramText(patterns.GetPatternName(n)), true);
    SettingsSetCell(patternList, n - 1, 2, SettingsDashText(patterns, n), true);
  }
  tabs->addTab(patternList, FromProgramText(JpEn("ラインパターン", "Line Patterns")));
  QTableWidget* penList =
      SettingsTable(tabs, "PenWidthList",
                    {FromProgramText(JpEn("番号", "No.")), FromProgramText(JpEn("幅 (mm)", "Width (mm)"))}, kPenCount);
  for (int pen = 1; pen <= kPenCount; ++pen) {
    SettingsSetCell(penList, pen - 1, 0, QString::number(pen), false);
    SettingsSetCell(penList, pen - 1, 1, QString::number(pens.GetPrintWidth(pen), 'g', 12), true);
  }
  tabs->addTab(penList, FromProgramText(JpEn("ペン", "Pens")));
  frame.dialog.resize(480, 520);
  if (!frame.Run()) return false;
  // An entry that does not parse keeps its old value.
  for (int n = 0; n < kPaletteSize; ++n) {
    uint32_t color = 0;
    if (SettingsParseColor(SettingsCell(colorList, n, 1), &color)) colors.colors[n] = color;
  }
  for (int n = 1; n <= kLinePatternCount; ++n) {
    // Works on a copy, so a dash list that does not parse drops the whole row's edit, the name
    // included, and the table receives complete patterns only.
    LinePatternDef pattern = patterns.GetPattern(n);
    if (!SettingsParseDashes(SettingsCell(patternList, n - 1, 2), &pattern)) continue;
    pattern.name = SettingsToProgram(SettingsCell(patternList, n - 1, 1));
    patterns.SetPattern(n, pattern);
  }
  for (int pen = 1; pen <= kPenCount; ++pen) {
    double width = 0.0;
    if (SettingsParseWidth(SettingsCell(penList, pen - 1, 1), &width)) pens.SetPrintWidth(pen, width);
  }
  return true;
}

// Both plotter languages go through the same loop by way of the `languages` array, each with its
// own tab. Pattern and pen names are shown for orientation and cannot be edited here.
bool QtFrameSettingsDialogs::EditPlotTables(PlotLinePattern& mhgl, PlotLinePattern& hpgl, PlotPenWidth& pens) {
  SettingsDialogFrame frame(m_parent, "PlotTablesDialog", JpEn("プロット設定", "Plot Settings"));
  auto* tabs = new QTabWidget(&frame.dialog);
  frame.layout->addWidget(tabs);
  PlotLinePattern* languages[2] = {&mhgl, &hpgl};
  const char* names[2] = {"MhglLineTypes", "HpglLineTypes"};
  std::vector<QSpinBox*> typeSpins[2];
  for (int l = 0; l < 2; ++l) {
    QTableWidget* list = SettingsTable(tabs, names[l],
                                       {FromProgramText(JpEn("番号", "No.")), FromProgramText(JpEn("名前", "Name")),
                                        FromProgramText(JpEn("線種", "Line Type"))},
                                       kLinePatternCount);
    for (int n = 1; n <= kLinePatternCount; ++n) {
      SettingsSetCell(list, n - 1, 0, QString::number(n), false);
      SettingsSetCell(list, n - 1, 1, FromProgramText(languages[l]->Patterns().GetPatternName(n)), false);
      // A stored type outside 0 to kPlotLineTypeMax shows as the nearest limit, and OK then writes
      // that limit back.
      QSpinBox* spin = SettingsSpin(list, "", 0, kPlotLineTypeMax, languages[l]->GetLineType(n));
      list->setCellWidget(n - 1, 2, spin);
      // Element n - 1 is the spin box of pattern n. The pointers are kept because this column
      // holds widgets and no items, so SettingsCell would read it as empty.
      typeSpins[l].push_back(spin);
    }
    tabs->addTab(list, l == 0 ? "MHGL" : "HPGL");
  }
  QTableWidget* penList = SettingsTable(
      tabs, "PlotPenList",
      {FromProgramText(JpEn("番号", "No.")), FromProgramText(JpEn("名前", "Name")),
       FromProgramText(JpEn("プロッタペン", "Plotter Pen")), FromProgramText(JpEn("幅 (mm)", "Width (mm)"))},
      kPenCount);
  std::vector<QSpinBox*> penSpins;
  for (int pen = 1; pen <= kPenCount; ++pen) {
    SettingsSetCell(penList, pen - 1, 0, QString::number(pen), false);
    SettingsSetCell(penList, pen - 1, 1, FromProgramText(pens.Widths().GetWidthName(pen)), false);
    QSpinBox* spin = SettingsSpin(penList, "", 1, kPlotPenMax, pens.GetPlotPen(pen));
    penList->setCellWidget(pen - 1, 2, spin);
    penSpins.push_back(spin);
    SettingsSetCell(penList, pen - 1, 3, QString::number(pens.GetPlotWidth(pen), 'g', 12), true);
  }
  tabs->addTab(penList, FromProgramText(JpEn("ペン", "Pens")));
  frame.dialog.resize(520, 520);
  if (!frame.Run()) return false;
  for (int l = 0; l < 2; ++l)
    for (int n = 1; n <= kLinePatternCount; ++n) languages[l]->SetLineType(n, typeSpins[l][n - 1]->value());
  for (int pen = 1; pen <= kPenCount; ++pen) {
    // A spin box can hold only a number within its range, so its value is taken without a test;
    // the width is free text and is parsed first.
    pens.SetPlotPen(pen, penSpins[pen - 1]->value());
    double width = 0.0;
    if (SettingsParseWidth(SettingsCell(penList, pen - 1, 3), &width)) pens.SetPlotWidth(pen, width);
  }
  return true;
}

// The number of rows can change, so the result is read into a new vector that replaces the old
// list as a whole, in the order of the rows.
bool QtFrameSettingsDialogs::EditPaperSizes(PaperSizeControl& papers) {
  SettingsDialogFrame frame(m_parent, "PaperSizesDialog", JpEn("用紙サイズ", "Paper Sizes"));
  QTableWidget* list =
      SettingsTable(&frame.dialog, "PaperList",
                    {FromProgramText(JpEn("名前", "Name")), FromProgramText(JpEn("番号", "No.")),
                     FromProgramText(JpEn("幅 (mm)", "Width (mm)")), FromProgramText(JpEn("高さ (mm)", "Height (mm)"))},
                    static_cast<int>(papers.papers.size()));
  for (int row = 0; row < static_cast<int>(papers.papers.size()); ++row) {
    const PaperSizeUnit& unit = papers.papers[row];
    SettingsSetCell(list, row, 0, FromProgramText(unit.name), true);
    SettingsSetCell(list, row, 1, QString::number(unit.number), true);
    SettingsSetCell(list, row, 2, QString::number(unit.width, 'g', 12), true);
    SettingsSetCell(list, row, 3, QString::number(unit.height, 'g', 12), true);
  }
  frame.layout->addWidget(list);
  auto* rowButtons = new QHBoxLayout;
  auto* add = new QPushButton(FromProgramText(JpEn("追加", "Add")), &frame.dialog);
  add->setObjectName("PaperAdd");
  auto* remove = new QPushButton(FromProgramText(JpEn("削除", "Remove")), &frame.dialog);
  remove->setObjectName("PaperRemove");
  rowButtons->addWidget(add);
  rowButtons->addWidget(remove);
  rowButtons->addStretch();
  frame.layout->addLayout(rowButtons);
  // A new row starts with the number -1 and with blank name and sizes. Left like that, it is
  // dropped when OK is pressed.
  QObject::connect(add, &QPushButton::clicked, list, [list] {
    const int row = list->rowCount();
    list->insertRow(row);
    SettingsSetCell(list, row, 0, "", true);
    SettingsSetCell(list, row, 1, "-1", true);
    SettingsSetCell(list, row, 2, "", true);
    SettingsSetCell(list, row, 3, "", true);
    list->setCurrentCell(row, 0);
  });
  QObject::connect(remove, &QPushButton::clicked, list, [list] {
    // currentRow is -1 when no cell is current, as in an emptied list.
    if (list->currentRow() >= 0) list->removeRow(list->currentRow());
  });
  frame.dialog.resize(480, 400);
  if (!frame.Run()) return false;
  // A row without a name or a positive size is no paper and is left out;
  // the list keeps at least one paper (nothing changes otherwise).
  std::vector<PaperSizeUnit> read;
  for (int row = 0; row < list->rowCount(); ++row) {
    PaperSizeUnit unit;
    unit.name = SettingsToProgram(SettingsCell(list, row, 0));
    bool numberOk = false;
    unit.number = SettingsCell(list, row, 1).toInt(&numberOk);
    bool widthOk = false;
    bool heightOk = false;
    unit.width = SettingsCell(list, row, 2).toDouble(&widthOk);
    unit.height = SettingsCell(list, row, 3).toDouble(&heightOk);
    // The number need only be an integer, so -1 passes. A row "A4", 4, 210, 0 is skipped because
    // its height is not positive.
    if (unit.name.empty() || !numberOk || !widthOk || !heightOk || !std::isfinite(unit.width) ||
        !std::isfinite(unit.height) || unit.width <= 0.0 || unit.height <= 0.0)
      continue;
    read.push_back(unit);
  }
  // With no usable row left the result is false, just as for Cancel, so the caller cannot tell the
  // two apart.
  if (read.empty()) return false;
  papers.papers = read;
  return true;
}

// Edits the look and the start page of the tile menu. The spin boxes limit the tile size to 16 to
// 128, the font size to 6 to 24 and the page to 0 to 99.
bool QtFrameSettingsDialogs::EditTileMenu(TileMenuTable& table, const CmdCtrl& /*commands*/) {
  SettingsDialogFrame frame(m_parent, "TileMenuDialog", JpEn("タイルメニュー", "Tile Menu"));
  auto* form = new QFormLayout;
  QSpinBox* size = SettingsSpin(&frame.dialog, "TileSize", 16, 128, table.tileSize);
  QSpinBox* font = SettingsSpin(&frame.dialog, "TileFontSize", 6, 24, table.fontSize);
  auto* mode = new QComboBox(&frame.dialog);
  mode->setObjectName("TileMode");
  // The index of an item is the stored mode: 0 for both, 1 for icons alone, 2 for texts alone.
  // Reordering the items would change what a stored mode means.
  mode->addItem(FromProgramText(JpEn("アイコンと文字", "Icons and texts")));
  mode->addItem(FromProgramText(JpEn("アイコン", "Icons")));
  mode->addItem(FromProgramText(JpEn("文字", "Texts")));
  mode->setCurrentIndex(table.mode);
  auto* startFlag = new QCheckBox(FromProgramText(JpEn("開始ページから開く", "Open on the start page")), &frame.dialog);
  startFlag->setObjectName("TileStartPageFlag");
  startFlag->setChecked(table.startPageFlag);
  QSpinBox* startPage = SettingsSpin(&frame.dialog, "TileStartPage", 0, 99, table.startPage);
  form->addRow(FromProgramText(JpEn("タイルの大きさ", "Tile size")), size);
  form->addRow(FromProgramText(JpEn("文字の大きさ", "Font size")), font);
  form->addRow(FromProgramText(JpEn("表示", "Display")), mode);
  form->addRow(startFlag);
  form->addRow(FromProgramText(JpEn("開始ページ", "Start page")), startPage);
  frame.layout->addLayout(form);
  if (!frame.Run()) return false;
  table.tileSize = size->value();
  table.fontSize = font->value();
  table.mode = mode->currentIndex();
  table.startPageFlag = startFlag->isChecked();
  table.startPage = startPage->value();
  return true;
}

// Shows a notice under a caption and changes no setting. The id chooses the caption and becomes
// part of the object name, so the two construction commands share a caption but still have
// different object names.
void QtFrameSettingsDialogs::RunUtilityDialog(uint32_t id) {
  const char* caption = "";
  switch (id) {
    case kCmdKoujiDialog:
    case kCmdKoujiDialog1:
      caption = JpEn("工事", "Construction");
      break;
    case kCmdZairyouDialog:
      caption = JpEn("材料", "Materials");
      break;
    case kCmdYoutoDialog:
      caption = JpEn("用途", "Uses");
      break;
    // Any id not named above gets this caption, so a further command with another title needs its
    // own case.
    default:
      caption = JpEn("組合せ", "Combinations");
      break;
  }
  QDialog dialog(m_parent);
  dialog.setObjectName(QString("UtilityDialog%1").arg(id));
  dialog.setWindowTitle(FromProgramText(caption));
  auto* layout = new QVBoxLayout(&dialog);
  auto* notice = new QLabel(FromProgramText(
      JpEn("この設定はこのバージョンでは使用できません。", "This setting is not available in this version.")));
  notice->setObjectName("UtilityNotice");
  layout->addWidget(notice);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  (void)dialog.exec();
}

// Returns the number of the chosen entry, counted from 1, or 0 when the menu is dismissed. Empty
// strings become separators and take no number: of "A", "", "B", A is 1 and B is 2. A caller that
// maps the result back to `items` must skip the empty ones too.
int QtFrameSettingsDialogs::RunNewDrawingMenu(const std::vector<std::string>& items) {
  QMenu menu(m_parent);
  menu.setObjectName("NewDrawingMenu");
  int id = 0;
  for (const std::string& text : items) {
    if (text.empty()) {
      menu.addSeparator();
      continue;
    }
    menu.addAction(FromProgramText(text))->setData(++id);
  }
  // The menu opens at the button's lower left corner, or at the mouse pointer when no button is
  // set.
  const QPoint at = m_newButton ? m_newButton->mapToGlobal(m_newButton->rect().bottomLeft()) : QCursor::pos();
  QAction* chosen = menu.exec(at);
  return chosen ? chosen->data().toInt() : 0;
}

// Edits the template path and the choice to use it for new drawings. Cancel returns before
// anything is stored.
void QtFrameSettingsDialogs::EditNewDrawingTemplate() {
  SettingsDialogFrame frame(m_parent, "NewDrawingTemplateDialog", Jp("『新規図面』の設定"));
  auto* own =
      new QCheckBox(FromProgramText(JpEn("自分のテンプレートから作る", "Start from my own template")), &frame.dialog);
  own->setObjectName("NewDrawingOwnTemplate");
  own->setChecked(IsCustomFrm() != 0);
  auto* path = new QLineEdit(FromProgramText(RegCtrl::GetRegString(2001)), &frame.dialog);
  path->setObjectName("NewDrawingTemplatePath");
  auto* browse = new QPushButton(FromProgramText(JpEn("参照...", "Browse...")), &frame.dialog);
  browse->setObjectName("NewDrawingBrowse");
  QObject::connect(browse, &QPushButton::clicked, &frame.dialog, [&frame, path] {
    const QString chosen = QFileDialog::getOpenFileName(
        &frame.dialog, QString(), path->text(), FromProgramText(JpEn("テンプレート (*.frm)", "Templates (*.frm)")));
    // An empty result means that the file dialog was cancelled; the path already in the field then
    // stays.
    if (!chosen.isEmpty()) path->setText(chosen);
  });
  auto* row = new QHBoxLayout;
  row->addWidget(path, 1);
  row->addWidget(browse);
  frame.layout->addWidget(own);
  frame.layout->addLayout(row);
  frame.dialog.resize(420, 120);
  if (!frame.Run()) return;
  const std::string chosen = SettingsToProgram(path->text().trimmed());
  // Without a template to start from, new drawings take the standard one.
  const int custom = own->isChecked() && !chosen.empty() ? 1 : 0;
  // The path is stored even when the box is not ticked, so the dialog shows it again next time.
  // This is the same entry that filled the field above.
  RegCtrl::SetRegString(2001, chosen.c_str());
  SetCustomFrm(custom);
  SetIniInt("CustomFrm", custom);
  // A path that is merely stored, with the box unticked, is not passed on here.
  if (custom) Smp2Ctrl::AddMruFrm(chosen.c_str());
}
