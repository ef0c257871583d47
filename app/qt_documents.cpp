#include "app/qt_documents.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QOpenGLWidget>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <map>
#include <tuple>

#include "app/main_menus.h"
#include "app/naro_doc.h"
#include "app/naro_view.h"
#include "app/open_preview.h"
#include "app/qt_child_frame.h"
#include "app/qt_command_frame.h"
#include "app/qt_document_dialogs.h"
#include "app/qt_history_bar.h"
#include "app/qt_main_frame.h"
#include "app/qt_mini_frame.h"
#include "app/qt_startup_host.h"
#include "app/qt_toolbar_dialogs.h"
#include "app/qt_vrml_dialog.h"
#include "app/startup.h"
#include "app/tool_commands.h"
#include "app/update_index_dialog.h"
#include "app/window_layouts.h"
#include "commands/cmd_manager.h"
#include "commands/toolbar_ui.h"
#include "document/convert_dialogs.h"
#include "document/drawing_tables.h"
#include "document/login_user.h"
#include "document/screen_tables.h"
#include "document/view_canvas.h"
#include "document/view_registry.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace {

std::string ToProgramPath(const QString& path) { return Utf8ToSjis(path.toUtf8().toStdString()); }
QString ToQtPath(const std::string& path) { return QString::fromUtf8(SjisToUtf8(path).c_str()); }

// The progress window of a conversion: three bars with a check mark each.
class QtConvertBar : public QDialog, public DbConvertBar {
 public:
  explicit QtConvertBar(QWidget* parent) : QDialog(parent) {
    setWindowTitle(FromProgramText(JpEn("図面のコンバート", "Converting the drawing")));
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    static const char* const kPhases[][2] = {
        {"基本データ", "Basic data"}, {"自動建築", "Automatic architecture"}, {"空衛データ", "Plumbing and HVAC data"}};
    for (int i = 0; i < kBarCount; ++i) {
      m_checks[i] = new QCheckBox(FromProgramText(JpEn(kPhases[i][0], kPhases[i][1])), this);
      m_checks[i]->setEnabled(false);
      m_bars[i] = new QProgressBar(this);
      layout->addWidget(m_checks[i]);
      layout->addWidget(m_bars[i]);
    }
  }
  void SetMaxima(int bar1, int bar2, int bar3) override {
    const int maxima[kBarCount] = {bar1, bar2, bar3};
    for (int i = 0; i < kBarCount; ++i) m_bars[i]->setRange(0, maxima[i]);
  }
  void SetPosition(int bar, int position) override {
    if (bar < 0 || bar >= kBarCount) return;
    m_bars[bar]->setValue(std::clamp(position, m_bars[bar]->minimum(), m_bars[bar]->maximum()));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  void SetCheck(int bar) override {
    if (bar >= 0 && bar < kBarCount) m_checks[bar]->setChecked(true);
  }

 private:
  std::array<QProgressBar*, kBarCount> m_bars{};
  std::array<QCheckBox*, kBarCount> m_checks{};
};

}  // namespace

class QtDocuments::Host : public DocumentHost, public ConvertDialogs, public LoginUserDialog {
 public:
  Host(MainFrame& frame, NaroApp* app, QtStartupHost* startup)
      : m_frame(frame), m_app(app), m_startup(startup), m_documents(*this), m_updateIndexDialog(&frame) {}

  // DocumentHost
  void EnableMainWindow(bool enable) override { m_frame.setEnabled(enable); }
  void FocusMainWindow() override { m_frame.setFocus(); }
  int RunHistoryList(const std::vector<std::string>& names, bool undo, int x, int y) override {
    return RunHistoryMenu(&m_frame, names, undo, x, y);
  }
  void ShowRasterEditNotice(const std::string& title, const std::string& text, bool* dontShowAgain) override {
    RunRasterEditNotice(&m_frame, title, text, dontShowAgain);
  }
  bool RunFileDialog(DocumentFileDialog& dialog) override { return RunDocumentFileDialog(&m_frame, dialog); }
  bool RunMeasureSizeDialog(MeasureSizeRecord* block) override { return RunDimensionDefaultsDialog(&m_frame, block); }
  bool RunPropertyDialog(DrawingPropertyForm& form) override { return RunDrawingPropertiesDialog(&m_frame, form); }
  void ShowModelNumbers(const std::vector<ModelNumberRow>& rows) override { RunModelNumberList(&m_frame, rows); }
  std::string CommandName(int id) override {
    std::string name;
    if (!m_frame.CommandControl().GetCmdName(id, &name)) name = JpEn("新規作成", "New");
    return name;
  }
  bool RunSaveDialog(const std::string& folder, const std::string& file, std::string* path) override {
    const QString start = ToQtPath(file.empty() ? folder : file);
    const QString chosen =
        QFileDialog::getSaveFileName(&m_frame, FromProgramText(JpEn("名前を付けて保存", "Save As")), start,
                                     FromProgramText(JpEn("ＮＡＲＯ図面ファイル (*.db)", "Drawing files (*.db)")));
    if (chosen.isEmpty()) return false;
    *path = ToProgramPath(chosen);
    if (PathFileName(*path).find('.') == std::string::npos) *path += ".db";
    return true;
  }
  void AddToRecentFiles(const std::string& path) override {
    if (!m_app) return;
    m_app->Recent().Add(path);
    if (m_startup) m_startup->ShowRecentFiles(m_app->Recent());
  }
  void TitleChanged(CNARODoc&) override { ShowActive(); }
  void FrameTitleChanged(CNAROFrame& frame) override {
    for (const auto& [document, window] : m_frames)
      if (window && window->Holds(frame)) window->setWindowTitle(FromProgramText(frame.Title()));
    for (const auto& [document, window] : m_moreFrames)
      if (window && window->Holds(frame)) window->setWindowTitle(FromProgramText(frame.Title()));
  }
  // The window layouts of a drawing: its windows in the main window's MDI
  // area; a restore opens more of them (New Window) until there is one per
  // stored layout.
  class LayoutArea : public LayoutWindows {
   public:
    explicit LayoutArea(Host& host) : m_host(host) {}
    std::vector<CNAROFrame*> FramesTopFirst() override {
      std::vector<CNAROFrame*> frames;
      const QList<QMdiSubWindow*> windows = m_host.m_frame.MdiArea()->subWindowList(QMdiArea::StackingOrder);
      for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (auto* window = dynamic_cast<QtChildFrame*>(*it)) frames.push_back(&window->Frame());
      return frames;
    }
    bool OpenWindowOf(Database& db) override {
      for (const auto& [document, window] : m_host.m_frames)
        if (window && &document->GetDatabase() == &db) return m_host.OpenMoreFrame(document);
      return false;
    }
    void SetRestoring(bool restoring) override { SetLayoutRestoreRunning(restoring); }
    void Raise(CNAROFrame& frame) override {
      if (QtChildFrame* window = Window(frame)) window->raise();
    }
    void Activate(CNAROFrame& frame) override {
      if (QtChildFrame* window = Window(frame)) m_host.m_frame.MdiArea()->setActiveSubWindow(window);
    }

   private:
    QtChildFrame* Window(const CNAROFrame& frame) const {
      for (const auto& [document, window] : m_host.m_frames)
        if (window && window->Holds(frame)) return window.data();
      for (const auto& [document, window] : m_host.m_moreFrames)
        if (window && window->Holds(frame)) return window.data();
      return nullptr;
    }
    Host& m_host;
  };
  bool StoreLayouts(CNARODoc& document) override {
    LayoutArea area(*this);
    StoreLayoutsInDrawing(&document.GetDatabase(), area);
    return true;
  }
  bool RestoreLayouts(CNARODoc& document) override {
    LayoutArea area(*this);
    (void)RestoreLayoutsFromDrawing(document.GetDatabase(), area);  // a drawing without layouts keeps its windows
    return true;
  }

  // ConvertDialogs
  bool RunConvertDialog(int* ignoreConvert, int* layerOption) override {
    QDialog dialog(&m_frame);
    dialog.setWindowTitle(FromProgramText(JpEn("図面のコンバート", "Converting the drawing")));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(
        FromProgramText(JpEn("この図面は旧バージョンの図面です。\n現在のバージョンの図面に変換します。",
                             "This drawing was saved by an older version.\nIt is converted to the current version.")),
        &dialog));
    auto* byLayer =
        new QRadioButton(FromProgramText(JpEn("系統ごとにレイヤーを分ける", "One layer per system")), &dialog);
    auto* byUsage =
        new QRadioButton(FromProgramText(JpEn("用途ごとにレイヤーを分ける", "One layer per usage")), &dialog);
    (*layerOption == 0 ? byUsage : byLayer)->setChecked(true);
    layout->addWidget(byLayer);
    layout->addWidget(byUsage);
    auto* ignore = new QCheckBox(FromProgramText(JpEn("次回から表示しない", "Do not ask again")), &dialog);
    ignore->setChecked(*ignoreConvert != 0);
    layout->addWidget(ignore);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return false;
    *ignoreConvert = ignore->isChecked() ? 1 : 0;
    *layerOption = byUsage->isChecked() ? 0 : 1;
    return true;
  }
  DbConvertBar* CreateConvertBar() override {
    auto* bar = new QtConvertBar(&m_frame);
    bar->show();
    return bar;
  }
  void DestroyConvertBar(DbConvertBar* bar) override { delete static_cast<QtConvertBar*>(bar); }
  bool IsMainWindowEnabled() override { return m_frame.isEnabled(); }
  // EnableMainWindow is DocumentHost's.

  // LoginUserDialog
  bool Run(std::string* name) override {
    bool ok = false;
    const QString entered = QInputDialog::getText(&m_frame, FromProgramText(JpEn("作成者", "User")),
                                                  FromProgramText(JpEn("作成者名:", "User name:")), QLineEdit::Normal,
                                                  FromProgramText(*name), &ok);
    if (!ok) return false;
    *name = Utf8ToSjis(entered.toUtf8().toStdString());
    return true;
  }

  // The drawing's child window with its 3D face (which builds the shading
  // data); a drawing whose 3D window cannot be made keeps an empty window.
  // A new drawing under the 2D application starts with its 2D face only:
  // the view's read command (31534, queued by its first update) fills it
  // and then asks for the 3D window, so that the 3D view is built from and
  // looks at what was read. A drawing opened from a file is whole: its 3D
  // face is made at once (the read, reading nothing, finds it there).
  void OpenFrame(CNARODoc* document, bool isNew = false) {
    if (!document || m_frames.count(document)) return;
    auto* frame = MakeFrame(document);
    m_frames[document] = frame;
    m_frame.MdiArea()->addSubWindow(frame);
    frame->showMaximized();
    if (isNew && GetSoftwareType() == 5) return;
    // The window is on the screen before its 3D view is made.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    CNAROFrame& child = frame->Frame();
    if (!child.CreateRenderWindow() && child.HasRenderWindow()) child.DestroyRenderWindow();
  }
  // One more window of a drawing that has one (New Window, 57648): it
  // starts on the screen of the window the user works in, with its 3D view
  // when the drawing has shading data.
  bool OpenMoreFrame(CNARODoc* document) {
    if (!document || !m_frames.count(document)) return false;
    Database& db = document->GetDatabase();
    const ViewCanvas* active = db.GetActiveView();
    const int screen = active ? active->m_nScreen : db.Views().Screen();
    db.Views().Screen() = screen;
    auto* frame = MakeFrame(document);
    m_moreFrames.emplace(document, frame);
    m_frame.MdiArea()->addSubWindow(frame);
    frame->showMaximized();
    // The new view goes to that screen's tab (a screen without one leaves
    // it where it starts).
    const int tab = db.Tables().Screens().ScreenToTab(screen);
    if (frame->View() && tab >= 0) (void)frame->View()->SendCommand(kCmdShowScreen, tab);  // the view redraws itself
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (document->HasShadingData()) {
      CNAROFrame& child = frame->Frame();
      if (!child.CreateRenderWindow() && child.HasRenderWindow()) child.DestroyRenderWindow();
    }
    return true;
  }
  // A window of the drawing closes: while the drawing has other windows
  // only the window goes (the first of the others takes the place of the
  // drawing's window), else the drawing closes with it.
  bool CloseFrame(QtChildFrame* closing) {
    CNARODoc* document = &closing->Document();
    auto [first, last] = m_moreFrames.equal_range(document);
    for (auto it = first; it != last;) it = it->second ? std::next(it) : m_moreFrames.erase(it);
    std::tie(first, last) = m_moreFrames.equal_range(document);
    if (first != last) {
      auto primary = m_frames.find(document);
      bool found = false;
      for (auto it = first; it != last; ++it) {
        if (it->second != closing) continue;
        m_moreFrames.erase(it);
        found = true;
        break;
      }
      if (!found && primary != m_frames.end() && primary->second == closing) {
        primary->second = first->second;
        m_moreFrames.erase(first);
        found = true;
      }
      if (found) {
        closing->Detach();
        closing->deleteLater();
        ShowActive();
        return true;
      }
    }
    if (!CloseDocument(document)) return false;
    ShowActive();
    return true;
  }
  QtChildFrame* MakeFrame(CNARODoc* document) {
    auto* frame = new QtChildFrame(m_frame, *document, [this](QtChildFrame* closing) { return CloseFrame(closing); });
    frame->SetDocumentOpener([this](const std::string& path) {
      CNARODoc* opened = m_documents.Open(path.c_str());
      ShowActive();
      if (opened) OpenFrame(opened);
      return opened != nullptr;
    });
    return frame;
  }
  // The drawing's window goes before the drawing; false when the drawing
  // refused to close (a command runs on it).
  bool CloseDocument(CNARODoc* document) {
    // A drawing a command works on stays with its window (the refusal says
    // why); else its running command ends while its view is still there.
    if (document->GetDatabase().IsCurrentOrStacked()) return m_documents.Close(document);
    document->SaveModified();
    for (auto [it, last] = m_moreFrames.equal_range(document); it != last; it = m_moreFrames.erase(it)) {
      if (!it->second) continue;
      it->second->Detach();
      it->second->deleteLater();
    }
    auto found = m_frames.find(document);
    if (found != m_frames.end()) {
      QPointer<QtChildFrame> frame = found->second;
      m_frames.erase(found);
      if (frame) {
        frame->Detach();
        frame->deleteLater();
      }
    }
    return m_documents.Close(document);
  }
  void CloseAllDocuments() {
    while (!m_moreFrames.empty()) {
      QPointer<QtChildFrame> frame = m_moreFrames.begin()->second;
      m_moreFrames.erase(m_moreFrames.begin());
      if (frame) {
        frame->Detach();
        delete frame.data();
      }
    }
    while (!m_frames.empty()) {
      QPointer<QtChildFrame> frame = m_frames.begin()->second;
      m_frames.erase(m_frames.begin());
      if (frame) {
        frame->Detach();
        delete frame.data();
      }
    }
    m_documents.CloseAll();
  }

  // The drawing the user works in: that of the MDI area's current window
  // (also while the main window itself is not active), else, when no
  // window was ever activated or the drawings have no windows, the drawing
  // opened last. The file commands act on it.
  CNARODoc* ActiveDocument() const {
    if (auto* current = dynamic_cast<QtChildFrame*>(m_frame.MdiArea()->currentSubWindow())) {
      for (const auto& [document, window] : m_frames)
        if (window == current) return document;
      for (const auto& [document, window] : m_moreFrames)
        if (window == current) return document;
    }
    return m_documents.Active();
  }

  // The main window shows the active drawing.
  void ShowActive() {
    CNARODoc* active = ActiveDocument();
    m_frame.setWindowTitle(active ? FromProgramText("Vamo3D - " + active->GetTitle()) : QString("Vamo3D"));
    m_frame.SetMenuForDocument(active != nullptr);
  }

  MainFrame& m_frame;
  NaroApp* m_app;
  QtStartupHost* m_startup;
  DrawingDocuments m_documents;
  std::map<CNARODoc*, QPointer<QtChildFrame>> m_frames;
  // The drawings' further windows (New Window).
  std::multimap<CNARODoc*, QPointer<QtChildFrame>> m_moreFrames;
  QWidget* m_compositor = nullptr;
  QtUpdateIndexDialog m_updateIndexDialog;
  QMetaObject::Connection m_activation;
  // The frame whose commands reach the active window's view.
  QPointer<MainFrame> m_routedFrame;
};

QtDocuments::QtDocuments(MainFrame& frame, NaroApp* app, QtStartupHost* startup)
    : m_host(std::make_unique<Host>(frame, app, startup)) {
  Host* host = m_host.get();
  // The commands write their names from the frame's command control.
  InitCommandTables(&frame.CommandControl());
  SetConvertDialogs(host);
  SetLoginUserDialog(host);
  SetUpdateIndexDialog(&host->m_updateIndexDialog);
  CommandRouter& commands = frame.Commands();
  AddUpdateIndexCommand(commands, [host] { return host->ActiveDocument(); });
  AddToolCommands(commands, [host] { return host->ActiveDocument(); });
  // The commands' bars float over the main window; the VRML export asks
  // for its options in a dialog.
  InstallQtCommandFrames(&frame);
  // The drawings' zoom, full and clip windows float over the main window.
  InstallQtMiniFrames(&frame);
  InstallQtVrmlDialog(&frame);
  const auto hasDocument = [host](CommandState& state) { state.enabled = host->ActiveDocument() != nullptr; };
  // The title follows the window the user activates.
  host->m_activation =
      QObject::connect(frame.MdiArea(), &QMdiArea::subWindowActivated, frame.MdiArea(), [host] { host->ShowActive(); });
  // One more window of the active drawing.
  commands.Add(
      kCmdWindowNew, [host] { (void)host->OpenMoreFrame(host->ActiveDocument()); },  // no drawing: nothing opens
      [host](CommandState& state) {
        CNARODoc* active = host->ActiveDocument();
        state.enabled = active && host->m_frames.count(active) != 0;
      });
  commands.Add(kCmdFileNew, [this, host] {
    CNARODoc* document = host->m_documents.New();
    host->ShowActive();
    if (document && m_windowsShown) host->OpenFrame(document, true);
  });
  // A template chosen from the new-drawing menu opens as a drawing.
  frame.SetOpenDrawingHandler([this](const std::string& path) { return Open(path); });
  commands.Add(kCmdFileOpen, [this, host] {
    std::string folder;
    Smp2Ctrl::Store().GetString("OpenFileFolder", folder);
    if (folder.empty()) folder = RegCtrl::GetRegString(4);
    // The drawing the user points at shows its thumbnail beside the list.
    const QString chosen = ChooseFileWithPreview(
        &host->m_frame, FromProgramText(JpEn("開く", "Open")), ToQtPath(folder),
        FromProgramText(JpEn("ＮＡＲＯ図面ファイル (*.db);;テンプレート (*.frm);;仮登録ファイル (*.tmp)",
                             "Drawing files (*.db);;Templates (*.frm);;Recovery journals (*.tmp)")));
    if (chosen.isEmpty()) return;
    const std::string path = ToProgramPath(chosen);
    Smp2Ctrl::Store().SetString("OpenFileFolder", PathFolder(path).c_str());
    Open(path);
  });
  commands.Add(
      kCmdFileClose,
      [host] {
        if (CNARODoc* active = host->ActiveDocument()) host->CloseDocument(active);
        host->ShowActive();
      },
      hasDocument);
  commands.Add(
      kCmdFileSave,
      [host] {
        if (CNARODoc* active = host->ActiveDocument()) active->OnFileSave();
      },
      hasDocument);
  // The active drawing window's 3D window on or off (off: the 2D face
  // shows the drawing), checked while it has one.
  const auto activeWindow = [host]() -> QtChildFrame* {
    CNARODoc* active = host->ActiveDocument();
    if (auto* current = dynamic_cast<QtChildFrame*>(host->m_frame.MdiArea()->currentSubWindow()))
      if (&current->Document() == active) return current;
    const auto found = active ? host->m_frames.find(active) : host->m_frames.end();
    return found == host->m_frames.end() ? nullptr : found->second.data();
  };
  commands.Add(
      kCmdToggleRenderWindow,
      [activeWindow] {
        // The frame's answer to its own command says nothing more.
        if (QtChildFrame* window = activeWindow())
          (void)window->Frame().HandleWindowMessage(kWmCommand, kCmdToggleRenderWindow, 0);
      },
      [activeWindow](CommandState& state) {
        QtChildFrame* window = activeWindow();
        const bool has3D = window != nullptr && window->Frame().HasRenderWindow();
        // In the 3D edition a drawing window goes with its 3D view: the
        // item only brings the view, it never closes the window.
        state.enabled = window != nullptr && !(has3D && GetSoftwareType() == 5);
        state.checked = has3D;
      });
  // The ids the frame has no handler for go to the active drawing
  // window's view, which routes them by its ranges (the document commands,
  // the running command's steps, the command table).
  host->m_routedFrame = &frame;
  frame.SetViewRoute(
      [activeWindow](uint32_t id) {
        QtChildFrame* window = activeWindow();
        CNAROView* view = window ? window->View() : nullptr;
        return view != nullptr && view->SendCommand(id, 0) != 0;
      },
      [activeWindow](uint32_t id, CommandState& state) {
        QtChildFrame* window = activeWindow();
        CNAROView* view = window ? window->View() : nullptr;
        return view != nullptr && view->OnUpdateCommand(id, state);
      });
  // The managers' tool bars ask the same view: their events and the
  // drop-downs' updates.
  frame.SetToolbarRoute(
      [activeWindow](ToolbarEvent event, uint32_t id, int64_t data) {
        QtChildFrame* window = activeWindow();
        CNAROView* view = window ? window->View() : nullptr;
        return view != nullptr && view->OnToolbarEvent(event, id, data);
      },
      [activeWindow](ToolbarItemUI& item) {
        QtChildFrame* window = activeWindow();
        CNAROView* view = window ? window->View() : nullptr;
        return view != nullptr && view->OnUpdateToolbarItem(item);
      });
  InstallToolbarDialogs(&frame);
  for (uint32_t id : {static_cast<uint32_t>(kCmdFileSaveAs), static_cast<uint32_t>(kCmdDocumentSaveAs)}) {
    commands.Add(
        id,
        [host] {
          if (CNARODoc* active = host->ActiveDocument()) active->OnFileSaveAs();
        },
        hasDocument);
  }
}

QtDocuments::~QtDocuments() {
  QObject::disconnect(m_host->m_activation);
  // The program's main frame may have gone first (its route goes with it).
  if (m_host->m_routedFrame) {
    m_host->m_routedFrame->SetViewRoute(nullptr, nullptr);
    m_host->m_routedFrame->SetToolbarRoute(nullptr, nullptr);
  }
  InstallToolbarDialogs(nullptr);
  CloseAll();
  InstallQtMiniFrames(nullptr);
  InitCommandTables(nullptr);
  SetConvertDialogs(nullptr);
  SetLoginUserDialog(nullptr);
  SetUpdateIndexDialog(nullptr);
  UninstallQtCommandFrames();
  SetVrmlOptionsDialog({});
}

bool QtDocuments::Open(const std::string& path) {
  CNARODoc* document = m_host->m_documents.Open(path.c_str());
  m_host->ShowActive();
  if (document && m_windowsShown) m_host->OpenFrame(document);
  return document != nullptr;
}

void QtDocuments::CloseAll() { m_host->CloseAllDocuments(); }

void QtDocuments::ShowDrawingWindows(bool show) {
  m_windowsShown = show;
  if (!show || m_host->m_compositor) return;
  // The main window draws through OpenGL from now on: the first GL widget
  // in a window makes Qt remake the window, which must not happen in the
  // middle of opening a drawing (the shading build shows its progress).
  auto* compositor = new QOpenGLWidget(m_host->m_frame.MdiArea());
  compositor->setGeometry(0, 0, 1, 1);
  compositor->lower();
  compositor->show();
  m_host->m_compositor = compositor;
  QCoreApplication::processEvents();
}

CNARODoc* QtDocuments::ActiveDocument() const { return m_host->ActiveDocument(); }

QtChildFrame* QtDocuments::FrameOf(CNARODoc* document) const {
  auto found = m_host->m_frames.find(document);
  return found == m_host->m_frames.end() ? nullptr : found->second.data();
}

DrawingDocuments& QtDocuments::Documents() { return m_host->m_documents; }
