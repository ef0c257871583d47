#include "app/qt_main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QDockWidget>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QWhatsThis>

#include "app/document_list.h"
#include "app/frame_bar_requests.h"
#include "app/frame_customise.h"
#include "app/frame_settings.h"
#include "app/main_frame_bars.h"
#include "app/main_frame_close.h"
#include "app/main_menus.h"
#include "app/naro_view.h"
#include "app/qt_canvas_view.h"
#include "app/qt_child_frame.h"
#include "app/qt_frame_dialogs.h"
#include "app/qt_frame_settings_dialogs.h"
#include "app/qt_manager_toolbars.h"
#include "app/qt_render_window.h"
#include "app/qt_settings_dialog.h"
#include "app/qt_toolbar_drag.h"
#include "app/settings_dialog.h"
#include "app/toolbar_drag.h"
#include "app/window_arrange.h"
#include "commands/toolbar_ui.h"
#include "platform/messages.h"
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
  void HideHoverTip() override { QToolTip::hideText(); }
  // The 2D view whose face lies under the point.
  Window* ViewAt(ScreenPoint point) override {
    QWidget* under = QApplication::widgetAt(QPoint(point.x, point.y));
    for (QWidget* widget = under; widget; widget = widget->parentWidget()) {
      auto* child = dynamic_cast<QtChildFrame*>(widget);
      if (!child) continue;
      QtCanvasView* face = child->CanvasWidget();
      const bool onFace = face && face->isVisible() && (under == face || face->isAncestorOf(under));
      return onFace ? child->View() : nullptr;
    }
    return nullptr;
  }

 private:
  MainFrame& m_frame;
};

// The frame's bars as the bar requests and the customising commands see
// them.
class MainFrame::Bars : public FrameMessageBar, public FrameStatusBar, public FrameToolTips, public FrameCustomiseHost {
 public:
  explicit Bars(MainFrame& frame) : m_frame(frame) {}

  // FrameMessageBar
  void AddMessage(const std::string& text) override { m_frame.m_messageText->appendPlainText(FromProgramText(text)); }
  void Show(bool show) override { m_frame.m_messageBar->setVisible(show); }
  bool IsShown() override { return m_frame.m_messageBar->isVisible(); }
  void SetTime(int64_t value) override { MBarSetTime(value != 0 ? 1 : 0); }
  void ClearMessages() override { m_frame.m_messageText->clear(); }
  void OpenLogWindow(const std::string& text) override {
    m_log = new QtLogWindow(&m_frame, text);
    m_log->show();
  }
  void CloseLogWindow() override {
    if (m_log) m_log->close();
  }

  // FrameStatusBar
  void SetMessage(const char* text) override { m_frame.SetStatusText(text); }
  void SetCommand(const char* text) override { SetPane(0, text); }
  void SetArgument(const char* text) override { SetPane(1, text); }
  void SetCoordinate(int axis, const char* text) override {
    if (axis >= 0 && axis < 3) SetPane(2 + axis, text);
  }
  // The status bar has no animation of the message bar.
  void SetMessageBarAnimation(int64_t) override {}
  bool MessageBarShown() override { return IsShown(); }
  int StartProgress(int lower, int upper, int step) override { return PlatformStartProgress(lower, upper, step); }
  int EndProgress() override { return PlatformEndProgress(); }
  int SetPosProgress(int position) override { return SBarSetPosProgress(position); }
  int OffsetPosProgress(int offset) override { return SBarOffsetPosProgress(offset); }
  bool ProgressShown() override { return SBarProgressRunning(); }

  // FrameToolTips: the three tips are Qt's one tool tip window.
  void SetTip(int, const char* text, int x, int y, int, void*) override {
    if (text)
      QToolTip::showText(QPoint(x, y), FromProgramText(text), &m_frame);
    else
      QToolTip::hideText();
  }

  // FrameCustomiseHost
  void ShowCursorTip(const char* text) override { QToolTip::showText(QCursor::pos(), FromProgramText(text)); }
  void ApplyChildBars() override {
    for (QMdiSubWindow* window : m_frame.m_mdi->subWindowList()) {
      if (auto* child = dynamic_cast<QtChildFrame*>(window)) child->Frame().ApplyBarVisibility();
    }
  }
  // As the start-up removes it (app/qt_startup_host.cpp): a customised
  // frame without its title hint; shown again, the window system's own.
  void SetFrameCaption(bool shown) override {
    const bool visible = m_frame.isVisible();
    Qt::WindowFlags flags = m_frame.windowFlags();
    if (shown)
      flags = (flags & ~Qt::CustomizeWindowHint) | Qt::WindowTitleHint;
    else
      flags = (flags | Qt::CustomizeWindowHint) & ~Qt::WindowTitleHint;
    m_frame.setWindowFlags(flags);
    if (visible) m_frame.show();
  }
  void SetChildCaptions(bool shown) override {
    for (QMdiSubWindow* window : m_frame.m_mdi->subWindowList()) {
      const bool visible = window->isVisible();
      window->setWindowFlag(Qt::FramelessWindowHint, !shown);
      if (visible) window->show();
    }
  }
  bool ButtonDragRunning() override { return m_frame.m_drag->Dragging(); }
  void CancelButtonDrag() override { (void)m_frame.m_drag->Cancel(); }  // asked only while one runs
  bool ActiveChildMaximized() override {
    QMdiSubWindow* active = m_frame.m_mdi->activeSubWindow();
    return active && active->isMaximized();
  }
  bool OpenCustomiseDialog() override {
    MainFrame* frame = &m_frame;
    auto* dialog = new QtToolbarCustomiseDialog(
        m_frame, [frame] { (void)frame->RunCommand(kCmdCustomiseToolBars); },  // the toggle always runs
        [frame](uint32_t id) { (void)frame->RunCommand(id); });                // a layout not kept does nothing
    m_frame.m_customiseDialog = dialog;
    dialog->show();
    return true;
  }
  void CloseCustomiseDialog() override {
    // The dialog may be the caller (its close button): it goes once the
    // call returned.
    if (QWidget* dialog = m_frame.m_customiseDialog) {
      dialog->hide();
      dialog->deleteLater();
    }
    m_frame.m_customiseDialog = nullptr;
  }
  void EnableMenuAndDrawings(bool enable) override {
    for (QAction* popup : m_frame.menuBar()->actions()) popup->setEnabled(enable);
    m_frame.m_mdi->setEnabled(enable);
    m_frame.PauseKeys(!enable);
  }
  void RebuildAccelerators(const AccelKeyTable&) override { m_frame.RebuildUserShortcuts(); }
  void HideReformTip() override { QToolTip::hideText(); }
  std::string ToolBarState() override { return m_frame.saveState().toBase64().toStdString(); }
  bool SetToolBarState(const std::string& state) override {
    return m_frame.restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
  }

 private:
  void SetPane(int pane, const char* text) {
    QLabel* label = m_frame.m_panes[pane];
    if (!label) return;
    const QString shown = FromProgramText(text);
    if (label->text() == shown) return;
    // The panes keep a fixed size and only widen: a label that may change
    // size lays the whole frame out again at every new text, and the 3D
    // view sets the coordinates at every frame of a turn.
    const int needed = label->fontMetrics().horizontalAdvance(shown) + 2 * label->margin() + 2 * label->frameWidth() +
                       label->fontMetrics().averageCharWidth();
    if (needed > label->width()) label->setFixedWidth(needed);
    label->setText(shown);
  }

  MainFrame& m_frame;
  QPointer<QtLogWindow> m_log;
};

// The settings dialog's parent is the frame unless a modal window of the
// program holds the message boxes; its OK tells every drawing.
class MainFrame::SettingsDialogHostOfFrame : public SettingsDialogHost {
 public:
  bool ParentIsFrame() override { return QApplication::activeModalWidget() == nullptr; }
  void SelectTriggerInDocuments(int trigger) override { SelectTriggerInAllDocuments(trigger); }
};

namespace {

// The frame whose bars show the names of the status bar's command pane.
MainFrame* g_namingFrame = nullptr;

std::string FrameCommandName(int id) {
  std::string name;
  if (g_namingFrame) g_namingFrame->CommandControl().GetCmdName(id, &name);
  return name;
}

// A mouse-mode combo box of the tool bar as the customising commands fill
// it.
class MouseModeComboBox : public ToolbarCombo {
 public:
  explicit MouseModeComboBox(QComboBox& box) : m_box(box) {}
  void ResetContent() override { m_box.clear(); }
  void AddString(const std::string& text) override { m_box.addItem(FromProgramText(text)); }
  void SetCurSel(int index) override { m_box.setCurrentIndex(index); }

 private:
  QComboBox& m_box;
};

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
  // A drawing window opened while the window titles are off comes without
  // its own.
  connect(m_mdi, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow* window) {
    if (!window || !IsHideChildTitle() || (window->windowFlags() & Qt::FramelessWindowHint)) return;
    window->setWindowFlag(Qt::FramelessWindowHint, true);
    window->show();
  });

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
  // The command, argument and coordinate panes, right of the message.
  static const char* const kPaneNames[5] = {"StatusCommand", "StatusArgument", "StatusX", "StatusY", "StatusZ"};
  static const int kPaneWidths[5] = {120, 120, 90, 90, 90};
  for (int pane = 0; pane < 5; ++pane) {
    m_panes[pane] = new QLabel(this);
    m_panes[pane]->setObjectName(kPaneNames[pane]);
    m_panes[pane]->setFixedSize(kPaneWidths[pane], m_panes[pane]->sizeHint().height());
    statusBar()->addPermanentWidget(m_panes[pane]);
  }
  m_bars = std::make_unique<Bars>(*this);
  m_barRequests = std::make_unique<FrameMessageBarRequests>(*m_bars);
  m_keyboard = std::make_unique<QtKeyboardDialog>(this);
  m_customise =
      std::make_unique<FrameCustomise>(*m_bars, m_defaultKeys, m_userKeys, m_commandControl, m_keyboard.get());
  m_settingsDialogs = std::make_unique<QtFrameSettingsDialogs>(this);
  m_settingsHost = std::make_unique<QtFrameSettingsHost>(*this);
  m_settings = std::make_unique<FrameSettings>(*m_settingsHost, *m_settingsDialogs, m_commandControl);
  m_settingsDialogHost = std::make_unique<SettingsDialogHostOfFrame>();
  m_settingsRunner = std::make_unique<QtSettingsDialogRunner>(this);
  m_settingsDialog = std::make_unique<IniSettingsDialog>(*m_settingsDialogHost, m_settingsRunner.get());
  m_dragHost = std::make_unique<QtToolBarDragHost>(
      *this, [this] { return m_customiseDialog; },
      [this](int command) {
        // A command the command control does not name shows its item's text.
        std::string name;
        if (m_commandControl.GetCmdName(command, &name)) return name;
        QAction* action = ActionFor(static_cast<uint32_t>(command));
        if (!action) return name;
        const QString text = action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
        return Utf8ToSjis(text.toUtf8().toStdString());
      });
  m_drag = std::make_unique<ToolBarButtonDrag>(*m_dragHost);
  // The bars of the core library talk to the frame through its messages.
  SetBarWindow(this, kFrameMsgMessageBar, kFrameMsgStatusBar);
  g_namingFrame = this;
  // Every mouse move of the program passes the frame first, as the
  // message filter of the thread sees it.
  m_cursorOverView = std::make_unique<FrameCursorOverView>();
  qApp->installEventFilter(this);
  SetStatusCommandNamer(FrameCommandName);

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
  // The mouse mode of the 2D views, chosen from its list (the list is
  // filled as the customising commands fill it).
  m_mouseModeCombo = new QComboBox(m_toolBar);
  m_mouseModeCombo->setObjectName("MouseModeCombo");
  m_mouseModeCombo->setToolTip(FromProgramText(JpEn("マウスモード", "Mouse mode")));
  {
    MouseModeComboBox combo(*m_mouseModeCombo);
    (void)m_customise->FillCombo(kCmdNextMouseMode, combo);  // the combo's own id
  }
  connect(m_mouseModeCombo, QOverload<int>::of(&QComboBox::activated), this,
          [this](int index) { (void)m_customise->SelectCombo(kCmdNextMouseMode, index); });  // its own id
  m_toolBar->addSeparator();
  m_toolBar->addWidget(m_mouseModeCombo);
  // The new-drawing button's drop-down: the recent templates and the
  // new-drawing settings.
  {
    auto* dropDown = new QToolButton(m_toolBar);
    dropDown->setObjectName("NewDrawingDropDown");
    dropDown->setArrowType(Qt::DownArrow);
    dropDown->setToolTip(FromProgramText(Jp("『新規図面』の設定...")));
    if (QAction* newAction = ActionFor(57600)) {
      m_toolBar->insertWidget(m_toolBar->actions().value(1), dropDown);
      m_settingsDialogs->SetNewDrawingButton(m_toolBar->widgetForAction(newAction));
    } else {
      m_toolBar->addWidget(dropDown);
    }
    connect(dropDown, &QToolButton::clicked, this, [this] { m_settings->RunNewDrawingMenu(); });
  }
  // The application type, chosen from its list.
  m_appTypeCombo = new QComboBox(m_toolBar);
  m_appTypeCombo->setObjectName("AppTypeCombo");
  m_appTypeCombo->setToolTip(FromProgramText(JpEn("アプリケーションの種類", "Application type")));
  {
    MouseModeComboBox combo(*m_appTypeCombo);
    (void)m_settings->FillCombo(kCmdAppType, combo);
  }
  connect(m_appTypeCombo, QOverload<int>::of(&QComboBox::activated), this,
          [this](int index) { (void)m_settings->SelectCombo(kCmdAppType, index); });
  m_toolBar->addWidget(m_appTypeCombo);
  LoadDefaultKeys();
  RefreshCommandTexts();
  // The command managers' bars below the standard one.
  addToolBarBreak();
  m_managerBars = std::make_unique<ManagerToolBars>(*this);
  UpdateCommandStates();
}

MainFrame::~MainFrame() {
  if (m_disabledCursor) QApplication::restoreOverrideCursor();
  m_disabledCursor = false;
  // The bars' controller goes before the bars.
  m_managerBars.reset();
  qApp->removeEventFilter(this);
  if (BarWindow() == this) SetBarWindow(nullptr, 0, 0);
  if (g_namingFrame == this) {
    g_namingFrame = nullptr;
    SetStatusCommandNamer(nullptr);
  }
}

void MainFrame::LoadDefaultKeys() {
  m_defaultKeys.Clear();
  for (const auto& [id, action] : m_actions) {
    for (const QKeySequence& sequence : action->shortcuts()) {
      AccelKey key;
      if (AccelKeyFromSequence(sequence, static_cast<int>(id), &key)) (void)m_defaultKeys.Set(key);  // named
    }
  }
}

void MainFrame::RefreshCommandTexts() {
  for (const auto& [id, action] : m_actions) {
    const int command = static_cast<int>(id);
    std::string name;
    if (!m_commandControl.GetCmdName(command, &name)) continue;
    // The key a menu shows stands right of the item's text.
    const QString text = action->text().section(QLatin1Char('\t'), 0, 0);
    const std::string key = MenuKeyName(m_defaultKeys, m_userKeys, command);
    action->setText(key.empty() ? text : text + QLatin1Char('\t') + QString::fromStdString(key));
    action->setToolTip(FromProgramText(CommandTipText(m_commandControl, m_defaultKeys, m_userKeys, command)));
    action->setStatusTip(FromProgramText(name));
  }
}

void MainFrame::RebuildUserShortcuts() {
  for (QShortcut* shortcut : m_userShortcuts) delete shortcut;
  m_userShortcuts.clear();
  for (const AccelKey& key : m_userKeys.Keys()) {
    const QKeySequence sequence = AccelKeySequence(key);
    if (sequence.isEmpty()) continue;
    auto* shortcut = new QShortcut(sequence, this);
    shortcut->setContext(Qt::ApplicationShortcut);
    const uint32_t id = static_cast<uint32_t>(key.command);
    connect(shortcut, &QShortcut::activated, this, [this, id] { (void)RunCommand(id); });  // a refused id does nothing
    m_userShortcuts.push_back(shortcut);
  }
  RefreshCommandTexts();
}

// Whether a widget is a view's: a 2D view's face or a 3D window, or inside
// one.
static bool FrameWidgetIsView(QObject* object) {
  for (auto* widget = qobject_cast<QWidget*>(object); widget; widget = widget->parentWidget()) {
    if (dynamic_cast<QtCanvasView*>(widget) || dynamic_cast<QtRenderWindow*>(widget)) return true;
    if (widget->isWindow()) break;
  }
  return false;
}

void MainFrame::CursorMoved(QObject* watched, const QPoint& global, bool leaving) {
  m_idleQueue->OnCursorMoved({global.x(), global.y()});
  if (!m_cursorOverView->Moved(!leaving && FrameWidgetIsView(watched))) return;
  // What the views showed goes with the cursor.
  QToolTip::hideText();
  SetStatusText(std::string());
  for (QLabel* pane : m_panes) pane->clear();
}

void MainFrame::PauseKeys(bool pause) {
  for (QShortcut* shortcut : m_userShortcuts) shortcut->setEnabled(!pause);
  if (pause) {
    for (const auto& [id, action] : m_actions) {
      if (action->shortcuts().isEmpty()) continue;
      m_pausedKeys[action] = action->shortcuts();
      action->setShortcuts(QList<QKeySequence>());
    }
    return;
  }
  for (const auto& [action, keys] : m_pausedKeys) action->setShortcuts(keys);
  m_pausedKeys.clear();
}

bool MainFrame::FilterButtonDrag(QObject* watched, QEvent* event) {
  if (!m_drag) return false;
  if (!m_drag->Dragging()) {
    // Alt and the left button on a bar's button take hold of it (any
    // button while the customise dialog is open).
    if (event->type() != QEvent::MouseButtonPress) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    if (!(mouse->modifiers() & Qt::AltModifier) && !m_customiseDialog) return false;
    int bar = 0;
    int button = 0;
    if (!m_dragHost->FindButton(qobject_cast<QWidget*>(watched), &bar, &button)) return false;
    (void)SendWindowMessage(this, kFrameMsgToolBarDrag, static_cast<uint64_t>(bar), button);  // always 1
    return true;
  }
  switch (event->type()) {
    case QEvent::MouseMove: {
      const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
      const QPoint client = mapFromGlobal(global);
      (void)m_drag->OnMouseMove(client.x(), client.y(), global.x(), global.y());  // a still cursor changes nothing
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      return true;
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) (void)m_drag->OnLeftButtonUp();  // runs
      return true;
    case QEvent::KeyPress:
      // Esc cancels the drag and goes no further; other keys go their way.
      if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
      (void)RunCommand(kCmdCancelButtonDrag);  // the drag runs: the command takes it
      return true;
    case QEvent::ApplicationDeactivate:
      m_drag->OnCaptureChanged();
      return false;
    default:
      return false;
  }
}

bool MainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (FilterButtonDrag(watched, event)) return true;
  // A right click into the edit field of an editable combo box opens the
  // numeric keypad for it (a read-only field gets the click as it is).
  const bool rightPress =
      event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
  if (rightPress || event->type() == QEvent::ContextMenu) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && qobject_cast<QComboBox*>(edit->parentWidget()) && !edit->isReadOnly()) {
      if (rightPress) (void)RunNumPad(this, edit);  // a cancelled pad changes nothing
      edit->setFocus();
      return true;
    }
  }
  if (event->type() == QEvent::MouseMove && watched->isWidgetType()) {
    CursorMoved(watched, static_cast<QMouseEvent*>(event)->globalPosition().toPoint(), false);
    return false;
  }
  if (event->type() == QEvent::Leave && FrameWidgetIsView(watched)) {
    CursorMoved(watched, QCursor::pos(), true);
    return false;
  }
  auto* menu = qobject_cast<QMenu*>(watched);
  if (!menu || event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  const QString typed = key->text();
  if (typed.size() != 1 || typed[0].unicode() > 0x7E || !typed[0].isLetterOrNumber() ||
      (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
    return QMainWindow::eventFilter(watched, event);
  // The menu's own items, separators included, in their order.
  const QList<QAction*> items = menu->actions();
  std::vector<std::string> texts;
  for (QAction* item : items) texts.push_back(item->isSeparator() ? std::string() : item->text().toStdString());
  const MenuCharAnswer answer = MenuCharMatch(texts, static_cast<int>(items.indexOf(menu->activeAction())),
                                              static_cast<char>(typed[0].unicode()));
  switch (answer.action) {
    case MenuCharAction::kExecute:
      menu->setActiveAction(items[answer.item]);
      if (items[answer.item]->menu())
        return QMainWindow::eventFilter(watched, event);  // a submenu opens as Qt opens it
      menu->close();
      for (QWidget* parent = menu->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* outer = qobject_cast<QMenu*>(parent)) outer->close();
      }
      items[answer.item]->trigger();
      return true;
    case MenuCharAction::kSelect:
      menu->setActiveAction(items[answer.item]);
      return true;
    case MenuCharAction::kIgnore:
      return true;
  }
  return QMainWindow::eventFilter(watched, event);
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
    connect(menu, &QMenu::aboutToShow, this, [this] {
      ++m_openMenus;
      UpdateCommandStates();
    });
    // Leaving the menus takes the bars' tip with them.
    connect(menu, &QMenu::aboutToHide, this, [this] {
      if (m_openMenus > 0) --m_openMenus;
      if (m_openMenus == 0) QToolTip::hideText();
    });
    // A typed character chooses among the items' keys (one executes,
    // several are stepped through).
    menu->installEventFilter(this);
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
  // The command control's texts over those of the menu data.
  RefreshCommandTexts();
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
  m_customise->AddCommands(m_commands);
  m_settings->AddCommands(m_commands);
  // The settings dialog on the page shown last.
  m_commands.Add(kCmdSettingsDialog, [this] { (void)m_settingsDialog->Open(0); });
  m_commands.Add(kCmdHelpContents, [] {
    FrameHelpHost host;
    ShowHelpContents(host);
  });
}

void MainFrame::SetOpenDrawingHandler(std::function<bool(const std::string& path)> open) {
  m_settingsHost->SetOpenDrawing(std::move(open));
}

bool MainFrame::RunCommand(uint32_t id) {
  const bool own = m_commands.HasHandler(id);
  if (!own && !m_viewCommand) return false;
  // A disabled item, accelerator or posted command stops here as it does
  // for the frame's own.
  if (!CommandUpdate(id).enabled) return false;
  // Each use that runs goes into the history once.
  FilterFrameCommand(m_commandControl, static_cast<int>(id));
  if (own) return m_commands.OnCommand(id);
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
  if (m_mouseModeCombo && m_mouseModeCombo->currentIndex() != FrameMouseMode())
    m_mouseModeCombo->setCurrentIndex(FrameMouseMode());
  if (m_appTypeCombo) {
    int type = -1;
    for (int index = 0; index < kAppTypeCount; ++index)
      if (GetAppType() == 1 << index) type = index;
    if (m_appTypeCombo->currentIndex() != type) m_appTypeCombo->setCurrentIndex(type);
  }
}

bool MainFrame::OnIdle() {
  m_idleQueue->OnIdleStep();
  UpdateCommandStates();
  return m_idleQueue->PendingMessages() != 0 || m_idleQueue->PendingTexts() != 0;
}

void MainFrame::AppendMessageLine(const std::string& line) { m_barRequests->AddMessage(line); }

void MainFrame::SetStatusText(const std::string& text) { m_statusMessage->setText(FromProgramText(text)); }

void MainFrame::ShowProgress(int start, int total) {
  m_progress->setRange(0, total > 0 ? total : 0);
  m_progress->setValue(start);
  m_progress->show();
  m_progressShown = true;
  UpdateDisabledCursor();
}

void MainFrame::SetProgress(int position, int total) {
  if (total > 0 && m_progress->maximum() != total) m_progress->setMaximum(total);
  m_progress->setValue(position);
}

void MainFrame::HideProgress() {
  m_progress->hide();
  m_progressShown = false;
  UpdateDisabledCursor();
}

void MainFrame::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) UpdateDisabledCursor();
}

void MainFrame::UpdateDisabledCursor() {
  if (isEnabled()) {
    if (m_disabledCursor) QApplication::restoreOverrideCursor();
    m_disabledCursor = false;
    return;
  }
  const QCursor cursor(m_progressShown ? Qt::WaitCursor : Qt::ArrowCursor);
  if (m_disabledCursor)
    QApplication::changeOverrideCursor(cursor);
  else
    QApplication::setOverrideCursor(cursor);
  m_disabledCursor = true;
}

int64_t MainFrame::HandleWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
  if (message == kWmCommand) {
    (void)RunCommand(static_cast<uint32_t>(wParam & 0xFFFF));  // a posted command answers nothing
    return 0;
  }
  if (message == kWmClose) {
    close();
    return 0;
  }
  if (message == kFrameMsgMessageBar) return m_barRequests->Handle(wParam, lParam);
  if (message == kFrameMsgStatusBar) return HandleStatusBarRequest(*m_bars, wParam, lParam);
  if (message == kFrameMsgSettingsDialog) return m_settingsDialog->Open(wParam);
  if (message == static_cast<uint32_t>(kFrameMsgToolBarDrag)) return m_drag->OnDragStart(wParam, lParam);
  if (message == static_cast<uint32_t>(kFrameMsgToolBarSelect) ||
      message == static_cast<uint32_t>(kFrameMsgToolBarEditText) ||
      message == static_cast<uint32_t>(kFrameMsgToolBarFill))
    return HandleToolbarNotice(message, wParam, lParam);
  // Two messages of the bars the frame takes and leaves.
  if (message == kFrameMsgBarIgnored1 || message == kFrameMsgBarIgnored2) return 0;
  if (message == kFrameMsgTip) {
    const auto* request = reinterpret_cast<const FrameTipRequest*>(lParam);
    // The frame makes its second tip with its bars: it is always enabled.
    return request ? HandleTipRequest(*m_bars, *m_idleQueue, true, *request) : 0;
  }
  int64_t result = 0;
  if (m_idleQueue->HandleFrameMessage(message, wParam, lParam, &result)) return result;
  return 0;
}

int64_t MainFrame::HandleToolbarNotice(uint32_t message, uint64_t wParam, int64_t lParam) {
  const auto id = static_cast<uint32_t>(wParam);
  switch (RouteToolbarNotice(message, id)) {
    case ToolbarNoticeReceiver::kNone:
      return 0;
    case ToolbarNoticeReceiver::kIgnored:
      return 1;
    case ToolbarNoticeReceiver::kFrame:
      if (message == static_cast<uint32_t>(kFrameMsgToolBarSelect))
        (void)m_customise->SelectCombo(id, static_cast<int>(lParam));  // an id without a combo changes nothing
      else if (lParam != 0)
        (void)m_customise->FillCombo(id, *reinterpret_cast<ToolbarCombo*>(lParam));  // likewise
      return 1;
    case ToolbarNoticeReceiver::kView:
      break;
  }
  const ToolbarEvent event = message == static_cast<uint32_t>(kFrameMsgToolBarSelect)     ? ToolbarEvent::kComboSelect
                             : message == static_cast<uint32_t>(kFrameMsgToolBarEditText) ? ToolbarEvent::kComboEdit
                                                                                          : ToolbarEvent::kFillCombo;
  return RouteToolbarEvent(event, id, lParam) ? 1 : 0;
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
