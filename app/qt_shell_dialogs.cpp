/*
 * Builds the dialogs for exporting and importing the user settings, the system information pages
 * and the About box, and runs the first two for the settings commands. The host methods open a
 * dialog with a starting path and hand back the results only when it was accepted, so a Cancel
 * leaves the caller's values alone. Each overridden accept() does its check, question or
 * registration before QDialog::accept() closes the dialog. Program strings and paths use the
 * program's own text form, and the small Shell helpers convert them wherever they meet a widget.
 * The About box opens the system information, which gathers its facts once and uses them for both
 * its pages and the clipboard text.
 */
#include "app/qt_shell_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "app/main_frame_close.h"
#include "app/qt_main_frame.h"
#include "commands/cmd_manager.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/shared_process_data.h"
#include "platform/text.h"
#include "platform/window_messages.h"

namespace {

// JpEn chooses the wording and FromProgramText turns it into a QString. The message box calls
// below take JpEn directly, because they want program text and not a QString.
QString ShellText(const char* japanese, const char* english) { return FromProgramText(JpEn(japanese, english)); }

// These two are a pair: ShellShownPath makes the text a path field displays, ShellProgramPath
// turns the field's text back into the form the program's file code uses. A path read from a field
// without the second step would still be in its displayed form.
std::string ShellProgramPath(const QString& path) { return ProgramPathFromArgument(path.toUtf8().toStdString()); }
QString ShellShownPath(const std::string& path) { return QString::fromStdString(DisplayPath(path)); }

// Qt separates the filters with ";;" and reads the patterns from the parentheses, so both must
// survive in each language.
QString ShellFileFilter() {
  return ShellText("ユーザファイル (*.ust);;全てのファイル (*)", "User Files (*.ust);;All Files (*)");
}

// Start folder of both file dialogs, read from the settings at each call, so a changed folder
// counts from the next Browse on.
QString ShellDataFolder() { return ShellShownPath(RegCtrl::GetRegString(4)); }

// The file field with its "..." button.
QHBoxLayout* ShellPathRow(QWidget* parent, const std::string& path, QLineEdit** edit, QPushButton** button) {
  // The row is made without a parent; the caller's addLayout takes ownership of it. The widgets
  // belong to `parent` from the start. The edit and the button go back through the out parameters
  // so that the caller can keep the field and connect the button.
  auto* row = new QHBoxLayout;
  *edit = new QLineEdit(ShellShownPath(path), parent);
  (*edit)->setObjectName("UserSettingsPath");
  *button = new QPushButton("...", parent);
  (*button)->setObjectName("UserSettingsBrowse");
  row->addWidget(new QLabel(ShellText("ファイル名", "File name"), parent));
  row->addWidget(*edit, 1);
  row->addWidget(*button);
  return row;
}

}  // namespace

// ---- Export ----------------------------------------------------------------

ExportUserSettingsDialog::ExportUserSettingsDialog(QWidget* parent, const std::string& path) : QDialog(parent) {
  setObjectName("ExportUserSettingsDialog");
  setWindowTitle(ShellText("ユーザー環境のエクスポート", "Export User Settings"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(ShellText("エクスポートするユーザー設定項目", "Exporting user setting items"), this));
  m_list = new QListWidget(this);
  m_list->setObjectName("ExportSections");
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(m_list);
  auto* checks = new QHBoxLayout;
  auto* checkAll = new QPushButton(ShellText("すべてチェックをつける", "Check all"), this);
  auto* uncheckAll = new QPushButton(ShellText("すべてチェックをはずす", "Uncheck all"), this);
  checks->addWidget(checkAll);
  checks->addWidget(uncheckAll);
  checks->addStretch(1);
  layout->addLayout(checks);
  layout->addWidget(new QLabel(ShellText("説明", "Description"), this));
  m_description = new QPlainTextEdit(this);
  m_description->setObjectName("ExportDescription");
  m_description->setReadOnly(true);
  m_description->setMaximumHeight(90);
  layout->addWidget(m_description);
  layout->addWidget(new QLabel(ShellText("エクスポート先", "Export"), this));
  QPushButton* browse = nullptr;
  // Sets m_path, which Path() and Browse() use without a null check, so this has to stay in the
  // constructor.
  layout->addLayout(ShellPathRow(this, path, &m_path, &browse));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);

  // The connection names QDialog::accept, but the call is virtual, so OK arrives in this class's
  // accept() and can be refused there.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(checkAll, &QPushButton::clicked, this, [this] { CheckAll(true); });
  connect(uncheckAll, &QPushButton::clicked, this, [this] { CheckAll(false); });
  connect(browse, &QPushButton::clicked, this, [this] { Browse(); });

  // A failed load is reported, but the dialog still opens, with whatever rows m_sections then
  // holds.
  if (!LoadExportTable(&m_sections)) {
    MBErrorO(JpEn("ユーザー環境のエクスポート", "Export as user sttings"),
             JpEn("エクスポートテーブルファイル(table/ExportTable.txt)がオープンできませんでした",
                  "Export table file(table / Export Table.txt) could not be opened."));
  }
  // Row i of the list stands for m_sections[i]. UpdateDescription() and accept() rely on that
  // match, so the list must not be sorted or filtered. The rows are filled before itemChanged is
  // connected, since setting flags and check states would otherwise fire it for each row and move
  // the selection along.
  for (const ExportSection& section : m_sections) {
    auto* item = new QListWidgetItem(FromProgramText(section.DisplayName()), m_list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  // The signals are not connected yet, so this selection shows no description by itself; the
  // UpdateDescription() call at the end of the constructor does that, and also covers an empty
  // list.
  if (m_list->count() > 0) m_list->setCurrentRow(0);
  // A check selects its row; a click shows the row's description.
  connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    // When the checked row is already the current one, currentRowChanged does not fire, hence the
    // explicit update after the selection.
    m_list->setCurrentItem(item);
    UpdateDescription();
  });
  connect(m_list, &QListWidget::currentRowChanged, this, [this] { UpdateDescription(); });
  UpdateDescription();
}

std::string ExportUserSettingsDialog::Path() const { return ShellProgramPath(m_path->text()); }

void ExportUserSettingsDialog::UpdateDescription() {
  const int row = m_list->currentRow();
  // currentRow() is -1 when nothing is selected, which clears the text. Descriptions carry CR LF
  // line ends, reduced here to the single line feed Qt text uses.
  m_description->setPlainText(row >= 0 && row < static_cast<int>(m_sections.size())
                                  ? FromProgramText(m_sections[row].description).replace("\r\n", "\n")
                                  : QString());
}

void ExportUserSettingsDialog::CheckAll(bool checked) {
  // Every row whose state really changes fires itemChanged, so the selection ends on the last row
  // changed. With rows 0 to 4 and only row 4 already checked, "Check all" leaves row 3 current.
  for (int i = 0; i < m_list->count(); ++i) m_list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void ExportUserSettingsDialog::Browse() {
  QFileDialog dialog(this, ShellText("ユーザー環境のエクスポート", "Export User Settings"), ShellDataFolder(),
                     ShellFileFilter());
  dialog.setObjectName("ExportFileDialog");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without an extension gets this one: "mine" becomes "mine.ust".
  dialog.setDefaultSuffix("ust");
  // Only the field changes here; no file is written until the caller acts on the accepted dialog.
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    m_path->setText(dialog.selectedFiles().front());
}

void ExportUserSettingsDialog::accept() {
  std::vector<bool> checked;
  // Builds one flag per row in list order, so checked[i] belongs to m_sections[i]. With three rows
  // and only the middle one checked, the flags are false, true, false.
  for (int i = 0; i < m_list->count(); ++i) checked.push_back(m_list->item(i)->checkState() == Qt::Checked);
  m_selection = CollectCheckedSections(m_sections, checked);
  // An empty description is the sign that nothing was selected. Returning without
  // QDialog::accept() keeps the dialog open, so the user can check a row and press OK again.
  // Selection() is therefore meaningful only after the dialog was accepted.
  if (m_selection.description.empty()) {
    MBErrorO(JpEn("ユーザー環境のエクスポート", "Export as user sttings"),
             JpEn("出力項目が選ばれていません", "Output items have not been selected."));
    return;
  }
  QDialog::accept();
}

// ---- Import ----------------------------------------------------------------

ImportUserSettingsDialog::ImportUserSettingsDialog(QWidget* parent, const std::string& path) : QDialog(parent) {
  setObjectName("ImportUserSettingsDialog");
  setWindowTitle(ShellText("ユーザー環境のインポート", "Import  User Settings"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(ShellText("インポートするファイル", "Import file"), this));
  QPushButton* browse = nullptr;
  layout->addLayout(ShellPathRow(this, path, &m_path, &browse));
  layout->addWidget(new QLabel(ShellText("インポートファイルの内容", "Contents of the import file"), this));
  m_contents = new QPlainTextEdit(this);
  m_contents->setObjectName("ImportContents");
  m_contents->setReadOnly(true);
  layout->addWidget(m_contents);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
  // editingFinished comes on Return or when the field loses focus, not on each key, so the file is
  // not read for every half-typed path.
  connect(m_path, &QLineEdit::editingFinished, this, [this] { ShowFileContents(); });
  ShowFileContents();
}

std::string ImportUserSettingsDialog::Path() const { return ShellProgramPath(m_path->text()); }

void ImportUserSettingsDialog::ShowFileContents() {
  // Reads the file named in the field at this moment and replaces the whole preview, so nothing of
  // an earlier file remains.
  m_contents->setPlainText(FromProgramText(UserSettingsFileContents(Path())).replace("\r\n", "\n"));
}

void ImportUserSettingsDialog::Browse() {
  QFileDialog dialog(this, ShellText("ユーザー環境のインポート", "Import  User Settings"), ShellDataFolder(),
                     ShellFileFilter());
  dialog.setObjectName("ImportFileDialog");
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    m_path->setText(dialog.selectedFiles().front());
    // setText does not emit editingFinished, so the preview has to be refreshed by hand after a
    // file was picked.
    ShowFileContents();
  }
}

void ImportUserSettingsDialog::accept() {
  const int answer = MBWarningOC(
      JpEn("ユーザー環境のインポート", "Import as user sttings"),
      JpEn(
          "インポートを行なうことにより、現在の設定は消去され、上書きされます。\r\nこの作業を元に戻すことはできません。"
          "\r\nインポートしてもよろしいですか。",
          "By importing, the current settings will be overwritten.\r\nThis process cannot be undone.\r\nDo you want "
          "to import?"),
      1);
  // Any other answer returns to the open dialog with the path kept. The import itself is not done
  // here; the caller gets the path once the dialog is accepted.
  if (answer == kIdOk) QDialog::accept();
}

void QtUserSettingsHost::EndRunningCommand() {
  // The host may sit on a plain widget or on no parent at all; then there is no frame to end a
  // command in and the call does nothing.
  auto* frame = dynamic_cast<MainFrame*>(m_parent);
  if (!frame) return;
  frame->setFocus();
  (void)SendWindowMessage(frame, kWmCommand, kStepEndRunning, 0);  // answers nothing
}

bool QtUserSettingsHost::RunExportDialog(ExportSelection* selection, std::string* path) {
  // `path` goes in as the field's first text and comes out as the user's choice. On Cancel neither
  // `path` nor `selection` is written.
  ExportUserSettingsDialog dialog(m_parent, *path);
  if (dialog.exec() != QDialog::Accepted) return false;
  *selection = dialog.Selection();
  *path = dialog.Path();
  return true;
}

bool QtUserSettingsHost::RunImportDialog(std::string* path) {
  // As in the export, `path` is both the proposal and the result, and stays as it was on Cancel.
  ImportUserSettingsDialog dialog(m_parent, *path);
  if (dialog.exec() != QDialog::Accepted) return false;
  *path = dialog.Path();
  return true;
}

// ---- System information ----------------------------------------------------

namespace {

QProgressBar* ShellMeter(QWidget* parent, double total, double value) {
  auto* bar = new QProgressBar(parent);
  // The bar counts in whole megabytes because its range is an int: 16 GB is 16384 here, while the
  // same size in bytes would not fit. The callers pass the available amount, so a fuller bar means
  // more free memory: 8192 of 16384 shows half.
  bar->setRange(0, static_cast<int>(total));
  bar->setValue(static_cast<int>(value));
  bar->setTextVisible(false);
  return bar;
}

// The renderer the 3D windows draw with, from a context of their kind.
std::string OpenGlRendererText() {
  QOpenGLContext context;
  // Each failure gives an empty text, so a machine without OpenGL still gets the dialog, with a
  // blank OpenGL line.
  if (!context.create()) return "";
  QOffscreenSurface surface;
  // The surface takes the format the context really got, since makeCurrent needs the two to be
  // compatible.
  surface.setFormat(context.format());
  surface.create();
  if (!context.makeCurrent(&surface)) return "";
  // glGetString answers only while the context is current, and may return null. The text is
  // therefore copied into a string before doneCurrent(). Afterwards no context is current on this
  // thread, so drawing code has to make its own current again.
  const auto* renderer = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
  std::string text = renderer ? Utf8ToSjis(renderer) : std::string();
  context.doneCurrent();
  return text;
}

QTreeWidget* ShellTable(QWidget* parent, const QStringList& headers) {
  auto* table = new QTreeWidget(parent);
  // Without the root decoration the tree looks like a flat table, as none of its rows has
  // children.
  table->setRootIsDecorated(false);
  table->setHeaderLabels(headers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  return table;
}

}  // namespace

SystemInfoDialog::SystemInfoDialog(QWidget* parent, const std::string& product, const std::string& version)
    : QDialog(parent) {
  setObjectName("SystemInfoDialog");
  setWindowTitle(ShellText("システム情報", "System Information"));
  // This assignment replaces the whole structure, so product, version, screen and renderer must be
  // filled in after it. All of them must be set before the pages are built, because the labels
  // copy their text once and do not follow later changes.
  m_facts = GatherSystemInfo();
  m_facts.product = product;
  m_facts.version = version;
  // Without a primary screen the three screen values stay as GatherSystemInfo() left them.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    m_facts.screenWidth = screen->geometry().width();
    m_facts.screenHeight = screen->geometry().height();
    m_facts.bitsPerPixel = screen->depth();
  }
  m_facts.glRenderer = OpenGlRendererText();

  auto* layout = new QVBoxLayout(this);
  m_tabs = new QTabWidget(this);
  m_tabs->setObjectName("SystemInfoPages");
  layout->addWidget(m_tabs);

  // Page 1: the system.
  auto* system = new QWidget(m_tabs);
  // Three columns: name, meter and figures. Rows 1 and 2 are used only when the memory sizes are
  // known; the drive table stays at row 3 either way, and unused rows take no height of their own.
  auto* systemForm = new QGridLayout(system);
  systemForm->addWidget(new QLabel("OS", system), 0, 0);
  systemForm->addWidget(new QLabel(FromProgramText(m_facts.os), system), 0, 1, 1, 2);
  if (m_facts.memoryKnown) {
    systemForm->addWidget(new QLabel(ShellText("物理メモリ", "Physical memory"), system), 1, 0);
    systemForm->addWidget(ShellMeter(system, m_facts.physicalTotalMb, m_facts.physicalAvailableMb), 1, 1);
    systemForm->addWidget(
        new QLabel(FromProgramText(SystemInfoMemoryText(m_facts.physicalAvailableMb, m_facts.physicalTotalMb, 3)),
                   system),
        1, 2);
    systemForm->addWidget(new QLabel(ShellText("仮想メモリ", "Virtual memory"), system), 2, 0);
    systemForm->addWidget(ShellMeter(system, m_facts.virtualTotalMb, m_facts.virtualAvailableMb), 2, 1);
    systemForm->addWidget(
        new QLabel(FromProgramText(SystemInfoMemoryText(m_facts.virtualAvailableMb, m_facts.virtualTotalMb, 1)),
                   system),
        2, 2);
  }
  QTreeWidget* drives = ShellTable(system, {ShellText("ドライブ名", "Drive Name"), ShellText("空き容量", "Free Space"),
                                            ShellText("全容量", "Capacity")});
  drives->setObjectName("SystemInfoDrives");
  for (const SystemInfoDrive& drive : m_facts.drives) {
    auto* row = new QTreeWidgetItem(drives);
    row->setText(0, FromProgramText(drive.label));
    // A drive whose size is not known still gets its row, with the name alone and both size
    // columns blank.
    if (drive.sized) {
      row->setText(1, FromProgramText(SystemInfoSizeText(drive.freeBytes)));
      row->setText(2, FromProgramText(SystemInfoSizeText(drive.totalBytes)));
      row->setTextAlignment(1, Qt::AlignRight);
      row->setTextAlignment(2, Qt::AlignRight);
    }
  }
  drives->header()->resizeSection(0, 200);
  systemForm->addWidget(drives, 3, 0, 1, 3);
  m_tabs->addTab(system, ShellText("システム", "System"));

  // Page 2: the display and the bitmap memory of one drawing's view.
  auto* display = new QWidget(m_tabs);
  auto* displayForm = new QFormLayout(display);
  // A screen of 1920 by 1080 reads "1920 X 1080" in English. The sign is chosen in program text
  // too, so the finished line is converted as one piece.
  displayForm->addRow(
      ShellText("画面解像度", "Resolution"),
      new QLabel(FromProgramText(FormatString("%d %s %d", m_facts.screenWidth, JpEn("×", "X"), m_facts.screenHeight)),
                 display));
  displayForm->addRow(ShellText("色数", "Colours"),
                      new QLabel(FromProgramText(SystemInfoColourText(m_facts.bitsPerPixel)), display));
  displayForm->addRow(ShellText("BMPサイズ", "BMP Size"),
                      new QLabel(QString::asprintf("%0.1f MB", SystemInfoBitmapMb(m_facts)), display));
  displayForm->addRow(ShellText("スクロール範囲", "Scroll Range"),
                      new QLabel(QString::asprintf("%0.1f", m_facts.scrollFactor), display));
  displayForm->addRow("OpenGL", new QLabel(FromProgramText(m_facts.glRenderer), display));
  m_tabs->addTab(display, ShellText("BMPメモリ", "BMP Memory"));

  // Page 3: the shared objects of the program.
  QTreeWidget* libraries = ShellTable(m_tabs, {"DLL", ShellText("ファイルバージョン", "File Version"),
                                               ShellText("プロダクトバージョン", "Product Version")});
  libraries->setObjectName("SystemInfoLibraries");
  for (const SystemInfoLibrary& library : m_facts.libraries) {
    auto* row = new QTreeWidgetItem(libraries);
    row->setText(0, FromProgramText(library.name));
    row->setText(1, FromProgramText(library.fileVersion));
    row->setText(2, FromProgramText(library.productVersion));
  }
  libraries->header()->resizeSection(0, 180);
  m_tabs->addTab(libraries, ShellText("DLLバージョン", "DLL Version"));

  // Page 4: the product and its folders, only outside the 2D application.
  if (SystemInfoHasProductPage()) {
    auto* product = new QWidget(m_tabs);
    auto* productForm = new QFormLayout(product);
    productForm->addRow("NARO", new QLabel(FromProgramText(m_facts.product), product));
    productForm->addRow(FromProgramText(Jp("バージョン")), new QLabel(FromProgramText(m_facts.version), product));
    // This label and the two below name no parent; the form layout gives them to `product` when
    // the row is added.
    productForm->addRow(FromProgramText(Jp("NAROフォルダ(BASE)")), new QLabel(ShellShownPath(m_facts.baseFolder)));
    productForm->addRow(FromProgramText(Jp("NAROフォルダ(HOME)")), new QLabel(ShellShownPath(m_facts.homeFolder)));
    productForm->addRow(FromProgramText(Jp("仮登録フォルダ")), new QLabel(ShellShownPath(m_facts.tempFolder)));
    m_tabs->addTab(product, "NARO");
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  QPushButton* copy = buttons->addButton(ShellText("情報をクリップボードに貼り付け", "Copy to clipboard"),
                                         QDialogButtonBox::ActionRole);
  copy->setObjectName("SystemInfoCopy");
  // The action role leaves the dialog open after a copy, unlike OK.
  connect(copy, &QPushButton::clicked, this, [this] { (void)CopyToClipboard(); });  // a No changes nothing
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  resize(560, 420);
}

bool SystemInfoDialog::CopyToClipboard() {
  // Anything but Yes, closing the question included, leaves the clipboard as it was and returns
  // false.
  if (MBQuestionYN(JpEn("確認", "Confirm"),
                   JpEn("クリップボードにシステム情報を貼り付けます。よろしいですか",
                        "Do you want to copy system information on to clipboard?"),
                   1) != kIdYes)
    return false;
  // The text comes from the facts gathered when the dialog opened, so it agrees with the pages on
  // show even if free memory has changed since.
  QGuiApplication::clipboard()->setText(FromProgramText(SystemInfoClipboardText(m_facts)));
  return true;
}

// ---- About -----------------------------------------------------------------

namespace {

// The maker's page: Ini "MakerWebPage"; without one the help shipped with
// the program.
QUrl ShellMakerPage() {
  std::string page;
  // An empty entry counts as none. The entry is taken as a complete address and needs its own
  // scheme, while fromLocalFile supplies "file:" for the help file.
  if (GetIniString("MakerWebPage", page) && !page.empty()) return QUrl(FromProgramText(page));
  return QUrl::fromLocalFile(ShellShownPath(HelpFilePath()));
}

}  // namespace

// The product text is program text and has to pass through FromProgramText before display. The
// version text is plain ASCII and goes into its label directly.
const char* VersionDialog::ProductText() { return Jp("Vamo MODUN（ビューア）"); }
const char* VersionDialog::VersionText() { return "Ver.7.0"; }

VersionDialog::VersionDialog(QWidget* parent, Window* mainWindow, const std::string& buildText)
    : QDialog(parent), m_mainWindow(mainWindow) {
  setObjectName("VersionDialog");
  // The two languages order the title differently: English puts the name after "About", Japanese
  // puts it before the suffix, so a single translated prefix would not do.
  setWindowTitle(IsEngMode() ? QString("About %1").arg(FromProgramText(GetSoftwareName(1)))
                             : FromProgramText(GetSoftwareName(1)) + FromProgramText(Jp("のバージョン情報")));
  auto* layout = new QGridLayout(this);
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
  // The icon spans rows 0 to 2 beside the product, version and build lines in columns 1 and 2; the
  // notice, the link and the buttons below span all three columns.
  layout->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
  auto* product = new QLabel(FromProgramText(ProductText()), this);
  product->setObjectName("VersionProduct");
  layout->addWidget(product, 0, 1, 1, 2);
  layout->addWidget(new QLabel(ShellText("バージョン", "Version"), this), 1, 1);
  auto* version = new QLabel(VersionText(), this);
  version->setObjectName("VersionText");
  layout->addWidget(version, 1, 2);
  auto* build = new QLabel(FromProgramText(buildText), this);
  build->setObjectName("VersionBuild");
  // A copy of the label's font made smaller, used for the build line and the notice; the other
  // labels keep the dialog's font.
  QFont small = build->font();
  small.setPointSize(8);
  build->setFont(small);
  layout->addWidget(build, 2, 1, 1, 2);
  auto* notice = new QLabel(ShellText("このプログラムは２Ｄアプリケーションの図面を３Ｄで表示します。",
                                      "This program shows the drawings of the 2D application in 3D."),
                            this);
  notice->setFont(small);
  notice->setWordWrap(true);
  layout->addWidget(notice, 3, 0, 1, 3);
  const QUrl page = ShellMakerPage();
  // The address appears twice in different forms. In the href it is fully encoded, so a quote in
  // it cannot end the attribute; as visible text it is HTML-escaped, so "&" becomes "&amp;" and
  // shows as typed.
  auto* link = new QLabel(QString("<a href=\"%1\" style=\"color:blue\">%2</a>")
                              .arg(page.toString(QUrl::FullyEncoded), page.toDisplayString().toHtmlEscaped()),
                          this);
  link->setObjectName("VersionLink");
  link->setCursor(Qt::PointingHandCursor);
  // A QLabel does not open links itself unless told to; it only emits linkActivated, which is
  // passed on to the desktop here.
  connect(link, &QLabel::linkActivated, this, [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
  layout->addWidget(link, 4, 0, 1, 3);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  m_systemInfo =
      buttons->addButton(ShellText("システム情報...", "System Information..."), QDialogButtonBox::ActionRole);
  m_systemInfo->setObjectName("VersionSystemInfo");
  // A new dialog is made for each press, so the facts are gathered afresh each time. It runs on
  // top of the About box, which stays open behind it.
  connect(m_systemInfo, &QPushButton::clicked, this, [this] {
    SystemInfoDialog dialog(this, ProductText(), VersionText());
    dialog.exec();
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons, 5, 0, 1, 3);
}

void VersionDialog::accept() {
  // The 2D application finds this window again, whatever it lost.
  KVT_CSharedProcessData link;
  // The link must be created before the window can be stored in it. If that fails, or there is no
  // main window, the step is skipped and the box closes all the same. Only OK comes through here:
  // Escape and the close button go to reject() and register nothing. m_mainWindow is not owned and
  // must outlive the dialog.
  if (link.Create() && m_mainWindow) link.Set3DHwnd(m_mainWindow);
  QDialog::accept();
}
