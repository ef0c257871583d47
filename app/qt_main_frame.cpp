#include "app/qt_main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDockWidget>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWhatsThis>

#include "app/main_frame_bars.h"
#include "app/main_frame_close.h"
#include "app/main_menus.h"
#include "app/qt_child_frame.h"
#include "app/qt_manager_toolbars.h"
#include "app/window_arrange.h"
#include "platform/paths.h"
#include "platform/text.h"

QString FromProgramText(const char* text) { return text ? QString::fromStdString(SjisToUtf8(text)) : QString(); }
QString FromProgramText(const std::string& text) { return QString::fromStdString(SjisToUtf8(text)); }

// What the idle queue asks of the window system, answered by the frame.
class MainFrame::WindowSystem : public FrameWindowSystem {
 public:
  explicit WindowSystem(MainFrame& frame) : m_frame(frame) {}

  void SetHoverTimer(int delayMs) override { m_frame.m_hoverTimer->start(delayMs); }
  void KillHoverTimer() override { m_frame.m_hoverTimer->stop(); }
  bool CursorPosition(ScreenPoint* point) override {
    const QPoint position = QCursor::pos();
    point->x = position.x();
    point->y = position.y();
    return true;
  }
  bool FrameEnabled() override { return m_frame.isEnabled(); }
  bool MessageBarShown() override { return m_frame.m_messageBar->isVisible(); }

 private:
  MainFrame& m_frame;
};

namespace {

// The MDI area's child windows for the frame's own arrangement commands.
class MdiArrangeHost : public ChildArrangeHost {
 public:
  explicit MdiArrangeHost(QMdiArea& mdi) : m_mdi(mdi) {
    // The stacking order lists the lowest window first.
    const QList<QMdiSubWindow*> stack = mdi.subWindowList(QMdiArea::StackingOrder);
    m_windows.assign(stack.rbegin(), stack.rend());
  }
  std::vector<ArrangeChild> Children() override {
    std::vector<ArrangeChild> children;
    for (QMdiSubWindow* window : m_windows) {
      children.push_back(
          {dynamic_cast<QtChildFrame*>(window) != nullptr, window->isMinimized(), window->isMaximized()});
    }
    return children;
  }
  ArrangeRect ClientRect() override {
    const QRect r = m_mdi.viewport()->rect();
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  }
  int CascadeStep() override {
    const QStyle* style = m_mdi.style();
    return style->pixelMetric(QStyle::PM_TitleBarHeight) + style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
  }
  int ChildBorder(int child) override {
    QMdiSubWindow* window = m_windows[child];
    if (window->widget()) return window->widget()->x();
    return window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
  }
  void RestoreChild(int child) override { m_windows[child]->showNormal(); }
  void MoveChild(int child, const ArrangeRect& rect) override {
    m_windows[child]->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    m_windows[child]->update();
  }

 private:
  QMdiArea& m_mdi;
  std::vector<QMdiSubWindow*> m_windows;
};

// Help leaves the what's-this mode and takes the mouse back from whoever
// holds it; the user's browser shows the help pages.
class FrameHelpHost : public HelpHost {
 public:
  void CancelModes() override {
    QWhatsThis::leaveWhatsThisMode();
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  }
  bool OpenHelpContents(const std::string& path) override {
    if (!FileExists(path.c_str())) return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool opened = QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(NativePath(path))));
    QApplication::restoreOverrideCursor();
    return opened;
  }
};

}  // namespace

MainFrame::MainFrame() {
  m_windowSystem = std::make_unique<WindowSystem>(*this);
  m_idleQueue = std::make_unique<MainFrameIdleQueue>(*m_windowSystem);
  setObjectName("MainFrame");
  setWindowTitle(QString::fromLatin1(kMainFrameTitle));

  m_mdi = new QMdiArea(this);
  m_mdi->setObjectName("MdiArea");
  setCentralWidget(m_mdi);

  m_hoverTimer = new QTimer(this);
  m_hoverTimer->setSingleShot(true);
  connect(m_hoverTimer, &QTimer::timeout, this, [this] { m_idleQueue->OnTimer(kHoverTimerId); });

  // The message bar: the log of the program, docked at the bottom.
  m_messageBar = new QDockWidget(FromProgramText(JpEn("メッセージバー", "Message bar")), this);
  m_messageBar->setObjectName("MessageBar");
  m_messageText = new QPlainTextEdit(m_messageBar);
  m_messageText->setReadOnly(true);
  m_messageText->setMaximumBlockCount(5000);
  m_messageBar->setWidget(m_messageText);
  addDockWidget(Qt::BottomDockWidgetArea, m_messageBar);

  // The status bar: the message pane, then the progress (shown while work
  // runs; ESC cancels it).
  m_statusMessage = new QLabel(this);
  m_statusMessage->setObjectName("StatusMessage");
  statusBar()->addWidget(m_statusMessage, 1);
  m_progress = new QProgressBar(this);
  m_progress->setObjectName("Progress");
  m_progress->setMaximumWidth(200);
  m_progress->hide();
  statusBar()->addPermanentWidget(m_progress);

  AddFrameCommands();
  m_recentFiles.clear();
  BuildMenuBar();

  // The standard tool bar.
  m_toolBar = addToolBar(FromProgramText(JpEn("標準", "Standard")));
  m_toolBar->setObjectName("StandardToolBar");
  QStyle* style = QApplication::style();
  const struct {
    uint32_t id;
    QStyle::StandardPixmap icon;
  } kButtons[] = {{57600, QStyle::SP_FileIcon},  // new drawing
                  {kCmdFileOpen, QStyle::SP_DialogOpenButton},
                  {57603, QStyle::SP_DialogSaveButton},  // save in place
                  {0, QStyle::SP_CustomBase},
                  {kCmdRenderProperty, QStyle::SP_DesktopIcon},
                  {kCmdRenderLight, QStyle::SP_DialogYesButton},
                  {0, QStyle::SP_CustomBase},
                  {kCmdMessageBar, QStyle::SP_FileDialogDetailedView},
                  {kCmdAppAbout, QStyle::SP_MessageBoxInformation}};
  for (const auto& button : kButtons) {
    if (button.id == 0) {
      m_toolBar->addSeparator();
      continue;
    }
    QAction* action = ActionFor(button.id);
    // The new-drawing button has no menu item, and Save's item is only in
    // the menu with a drawing: their actions are made here.
    if (!action && button.id == 57600) action = Action(button.id, FromProgramText(JpEn("新規作成", "New")));
    if (!action && button.id == 57603) action = Action(button.id, FromProgramText(JpEn("上書き保存(&S)", "Save(&S)")));
    if (!action) continue;
    action->setIcon(style->standardIcon(button.icon));
    m_toolBar->addAction(action);
  }
  // The keys of the file commands: Ctrl+O opens, Ctrl+S saves the active
  // drawing (their actions sit on the tool bar, so the keys work whichever
  // menu is shown).
  ActionFor(kCmdFileOpen)->setShortcut(QKeySequence::Open);
  ActionFor(57603)->setShortcut(QKeySequence::Save);
  // The command managers' bars below the standard one.
  addToolBarBreak();
  m_managerBars = std::make_unique<ManagerToolBars>(*this);
  UpdateCommandStates();
}

MainFrame::~MainFrame() {
  // The bars' controller goes before the bars.
  m_managerBars.reset();
}

QAction* MainFrame::Action(uint32_t id, const QString& text) {
  auto it = m_actions.find(id);
  if (it != m_actions.end()) {
    it->second->setText(text);
    return it->second;
  }
  auto* action = new QAction(text, this);
  action->setData(static_cast<uint>(id));
  // Every item and button sends its id through the one command path.
  connect(action, &QAction::triggered, this, [this, id] { (void)RunCommand(id); });  // a refused id does nothing
  m_actions[id] = action;
  return action;
}

QAction* MainFrame::ActionFor(uint32_t id) const {
  auto it = m_actions.find(id);
  return it == m_actions.end() ? nullptr : it->second;
}

void MainFrame::BuildMenuBar() {
  menuBar()->clear();
  for (const MenuPopup& popup : MainFrameMenu(m_documentMenu)) {
    QMenu* menu = menuBar()->addMenu(FromProgramText(popup.title));
    // The update handlers run when a menu opens, as they do for buttons in
    // the idle pass.
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });
    for (const MenuItem& item : popup.items) {
      if (item.id == 0) {
        menu->addSeparator();
      } else if (item.id == kRecentFileFirstCommand && !m_recentFiles.empty()) {
        for (size_t i = 0; i < m_recentFiles.size(); ++i) {
          const uint32_t id = kRecentFileFirstCommand + static_cast<uint32_t>(i);
          menu->addAction(Action(id, FromProgramText(m_recentFiles[i])));
        }
      } else {
        menu->addAction(Action(item.id, FromProgramText(item.text)));
      }
    }
  }
}

void MainFrame::SetMenuForDocument(bool document) {
  if (document == m_documentMenu) return;
  m_documentMenu = document;
  BuildMenuBar();
  UpdateCommandStates();
}

void MainFrame::SetRecentFileItems(const std::vector<std::string>& texts) {
  m_recentFiles = texts;
  // The ids past the list lose their actions; the placeholder keeps 57616.
  for (uint32_t id = kRecentFileFirstCommand + (texts.empty() ? 1 : static_cast<uint32_t>(texts.size()));
       id <= static_cast<uint32_t>(kRecentFileLastCommand); ++id) {
    auto it = m_actions.find(id);
    if (it == m_actions.end()) continue;
    delete it->second;
    m_actions.erase(it);
  }
  BuildMenuBar();
  UpdateCommandStates();
}

void MainFrame::AddFrameCommands() {
  m_commands.Add(
      kCmdMessageBar, [this] { m_messageBar->setVisible(!m_messageBar->isVisible()); },
      [this](CommandState& state) { state.checked = m_messageBar->isVisible(); });
  const auto childActive = [this](CommandState& state) { state.enabled = m_mdi->activeSubWindow() != nullptr; };
  m_commands.Add(
      kCmdWindowCascade,
      [this] {
        MdiArrangeHost host(*m_mdi);
        CascadeChildren(host);
      },
      childActive);
  m_commands.Add(
      kCmdWindowTileHorizontal,
      [this] {
        MdiArrangeHost host(*m_mdi);
        TileChildren(host, false);
      },
      childActive);
  m_commands.Add(
      kCmdWindowTileVertical,
      [this] {
        MdiArrangeHost host(*m_mdi);
        TileChildren(host, true);
      },
      childActive);
  m_commands.Add(
      kCmdWindowArrange,
      [this] {
        // The icons keep the size of a minimised window.
        QSize icon(160, style()->pixelMetric(QStyle::PM_TitleBarHeight));
        for (QMdiSubWindow* window : m_mdi->subWindowList())
          if (window->isMinimized()) {
            icon = window->size();
            break;
          }
        MdiArrangeHost host(*m_mdi);
        ArrangeIcons(host, icon.width(), icon.height());
      },
      childActive);
  m_commands.Add(kCmdHelpContents, [] {
    FrameHelpHost host;
    ShowHelpContents(host);
  });
}

bool MainFrame::RunCommand(uint32_t id) {
  if (m_commands.HasHandler(id)) return m_commands.OnCommand(id);
  if (!m_viewCommand) return false;
  // A disabled item, accelerator or posted command stops here as it does
  // for the frame's own.
  if (!CommandUpdate(id).enabled) return false;
  return m_viewCommand(id);
}

CommandState MainFrame::CommandUpdate(uint32_t id) const {
  if (m_commands.HasHandler(id) || !m_viewUpdate) return m_commands.Update(id);
  CommandState state;
  state.enabled = true;
  if (!m_viewUpdate(id, state)) return CommandState{};
  return state;
}

void MainFrame::UpdateCommandStates() {
  for (const auto& [id, action] : m_actions) {
    const CommandState state = CommandUpdate(id);
    action->setEnabled(state.enabled);
    // Only an item that is checked now and then shows a check mark.
    if (state.checked && !action->isCheckable()) action->setCheckable(true);
    if (action->isCheckable()) action->setChecked(state.checked);
  }
  if (m_managerBars) m_managerBars->UpdateCombos();
}

bool MainFrame::OnIdle() {
  m_idleQueue->OnIdleStep();
  UpdateCommandStates();
  return m_idleQueue->PendingMessages() != 0 || m_idleQueue->PendingTexts() != 0;
}

void MainFrame::AppendMessageLine(const std::string& line) { m_messageText->appendPlainText(FromProgramText(line)); }

void MainFrame::SetStatusText(const std::string& text) { m_statusMessage->setText(FromProgramText(text)); }

void MainFrame::ShowProgress(int start, int total) {
  m_progress->setRange(0, total > 0 ? total : 0);
  m_progress->setValue(start);
  m_progress->show();
}

void MainFrame::SetProgress(int position, int total) {
  if (total > 0 && m_progress->maximum() != total) m_progress->setMaximum(total);
  m_progress->setValue(position);
}

void MainFrame::HideProgress() { m_progress->hide(); }

int64_t MainFrame::HandleWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
  if (message == kWmCommand) {
    (void)RunCommand(static_cast<uint32_t>(wParam & 0xFFFF));  // a posted command answers nothing
    return 0;
  }
  if (message == kWmClose) {
    close();
    return 0;
  }
  int64_t result = 0;
  if (m_idleQueue->HandleFrameMessage(message, wParam, lParam, &result)) return result;
  return 0;
}

void MainFrame::closeEvent(QCloseEvent* event) {
  class Host : public MainFrameCloseHost {
   public:
    explicit Host(MainFrame* frame) : m_frame(frame) {}
    void RepostClose() override { PostWindowMessage(m_frame, kWmClose, 0, 0); }

   private:
    MainFrame* m_frame;
  } host(this);
  if (CheckMainFrameClose(host) != MainFrameCloseAnswer::kClose) {
    event->ignore();
    return;
  }
  if (m_closing) m_closing();
  QMainWindow::closeEvent(event);
}
