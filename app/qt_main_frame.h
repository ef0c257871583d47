#pragma once
// The main window of the program: a Qt main window with the drawings' child
// windows in its MDI area, the menus of app/main_menus.h, the tool bars, the
// message bar (a dock) and the status bar with its panes and progress. It
// is a Window of the program: WM_COMMAND, WM_CLOSE and the frame's own
// messages reach it through platform/window_messages.h. What it does with a
// command is the router's; the idle work is MainFrameIdleQueue's.
#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/command_router.h"
#include "app/idle_queue.h"
#include "platform/accel_key_table.h"
#include "platform/cmd_ctrl.h"
#include "platform/window_messages.h"

class FrameCursorOverView;
class FrameCustomise;
class FrameSettings;
class QtFrameSettingsDialogs;
class QtFrameSettingsHost;
class IniSettingsDialog;
class QtSettingsDialogRunner;
class QtToolBarDragHost;
class ToolBarButtonDrag;
class FrameMessageBarRequests;
class KeyboardCustomiseDialog;
class ManagerToolBars;
class QAction;
class QComboBox;
class QPoint;
class QShortcut;
class QCloseEvent;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QTimer;
class QToolBar;
class ToolbarItemUI;
enum class ToolbarEvent;

// Texts of the program (CP932) for Qt.
QString FromProgramText(const char* text);
QString FromProgramText(const std::string& text);

class MainFrame : public QMainWindow, public Window {
 public:
  MainFrame();
  ~MainFrame() override;

  CommandRouter& Commands() { return m_commands; }
  // Where the commands go that the frame's own handlers do not take: the
  // active drawing window's view (the view's ranges), false when it did
  // not take the id; and its update handler (the state comes preset to
  // enabled), false when the view has none for the id.
  void SetViewRoute(std::function<bool(uint32_t id)> command,
                    std::function<bool(uint32_t id, CommandState& state)> update) {
    m_viewCommand = std::move(command);
    m_viewUpdate = std::move(update);
  }
  // Where the tool bars' events (a button's drop-down arrow, a drop-down's
  // fill, typed text and choice) and the drop-downs' updates go: the
  // active drawing window's view; false when none took them (the item is
  // then disabled).
  void SetToolbarRoute(std::function<bool(ToolbarEvent event, uint32_t id, int64_t data)> event,
                       std::function<bool(ToolbarItemUI& item)> update) {
    m_toolbarEvent = std::move(event);
    m_toolbarUpdate = std::move(update);
  }
  bool RouteToolbarEvent(ToolbarEvent event, uint32_t id, int64_t data) const {
    return m_toolbarEvent && m_toolbarEvent(event, id, data);
  }
  bool RouteToolbarUpdate(ToolbarItemUI& item) const { return m_toolbarUpdate && m_toolbarUpdate(item); }
  // The command managers' tool bars (search, reform, entity selection,
  // mask, setting).
  ManagerToolBars& ManagerBars() { return *m_managerBars; }
  // Runs a command as the menus, the buttons and the posted WM_COMMAND do:
  // the frame's handler, else the view route. True when one took it.
  bool RunCommand(uint32_t id);
  // The item state of a command: the frame's update handler, else the
  // view's; disabled when neither has one.
  CommandState CommandUpdate(uint32_t id) const;
  // The command control: the frame's command table, names and history.
  CmdCtrl& CommandControl() { return m_commandControl; }
  MainFrameIdleQueue& IdleQueue() { return *m_idleQueue; }
  QMdiArea* MdiArea() const { return m_mdi; }
  QDockWidget* MessageBar() const { return m_messageBar; }
  QToolBar* StandardToolBar() const { return m_toolBar; }

  // Builds the menu bar from the menu with or without a drawing.
  void SetMenuForDocument(bool document);
  // The menu item or tool-bar action of a command (null when none).
  QAction* ActionFor(uint32_t id) const;
  // The one action of a command (made with the text when there is none
  // yet, else given the text): its trigger runs the id.
  QAction* CommandAction(uint32_t id, const QString& text) { return Action(id, text); }
  // The recent-file items of the file menu, as shown (CP932), first the
  // most recent; none leaves the disabled placeholder item.
  void SetRecentFileItems(const std::vector<std::string>& texts);

  // One idle pass: the queue's step, then the bars' update handlers. True
  // while the queue holds more work.
  bool OnIdle();
  // Runs the update handlers of every action (menu items and buttons).
  void UpdateCommandStates();

  // Status-bar panes and the message bar (texts in CP932). A line of the
  // message bar goes into the log too while the log mode is on.
  void AppendMessageLine(const std::string& line);
  // The panes beside the message: command, argument, X, Y, Z (object
  // names "StatusCommand", "StatusArgument", "StatusX", "StatusY",
  // "StatusZ").
  QLabel* StatusPane(int pane) const { return m_panes[pane]; }
  // The key tables: the frame's own keys and the user's (the keyboard
  // dialog edits the user's; its keys run their commands at once).
  AccelKeyTable& DefaultKeys() { return m_defaultKeys; }
  AccelKeyTable& UserKeys() { return m_userKeys; }
  // The default table from the keys the frame's actions carry.
  void LoadDefaultKeys();
  // Menu items and buttons of the commands the command control knows take
  // its menu texts (with the key a menu shows) and their tool tips (name,
  // keys, explanation).
  void RefreshCommandTexts();
  // The settings dialog (message 1038, command 31022).
  IniSettingsDialog& SettingsDialog() { return *m_settingsDialog; }
  QtSettingsDialogRunner& SettingsRunner() { return *m_settingsRunner; }
  // The tool bars' button drag.
  ToolBarButtonDrag& ButtonDrag() { return *m_drag; }
  // The tool-bar customise dialog while it is open.
  QWidget* CustomiseDialog() const { return m_customiseDialog; }
  void SetStatusText(const std::string& text);
  void ShowProgress(int start, int total);
  void SetProgress(int position, int total);
  void HideProgress();

  int64_t HandleWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;

  // The settings commands (drawing tables, plot settings, papers, tile
  // menu, application type, new-drawing menu).
  FrameSettings& Settings() { return *m_settings; }
  // How a template chosen from the new-drawing menu opens.
  void SetOpenDrawingHandler(std::function<bool(const std::string& path)> open);
  // The bars' context menu (a right click on a tool bar, a dock or the
  // menu bar) is not built in this program: none opens.
  QMenu* createPopupMenu() override { return nullptr; }
  // True while one of the menu bar's menus is open.
  bool InMenu() const { return m_openMenus > 0; }

  // Runs when a close of the frame is accepted, while the frame and its
  // bars still stand as the user left them (what is kept for the next
  // start is read there, not after the window went).
  void SetClosingHandler(std::function<void()> handler) { m_closing = std::move(handler); }

 protected:
  // Refused or retried while a drawing is being drawn (app/main_frame_close.h).
  void closeEvent(QCloseEvent* event) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // While the frame is disabled (long work) the cursor is the busy one as
  // long as the status bar shows a progress, else the arrow.
  void changeEvent(QEvent* event) override;

 private:
  class WindowSystem;
  class Bars;

  void AddFrameCommands();
  // Messages 1030 (a drop-down's choice: lParam the index), 1031 (an edit
  // field's text: lParam a const std::string*, CP932) and 1032 (a
  // drop-down to fill: lParam its ToolbarCombo*), wParam the command id:
  // the frame's own block or the active view; 1 when taken.
  int64_t HandleToolbarNotice(uint32_t message, uint64_t wParam, int64_t lParam);
  // The button drag's part of the message filter: true when the event was
  // the drag's.
  bool FilterButtonDrag(QObject* watched, QEvent* event);
  void RebuildUserShortcuts();
  // While the tool-bar customise dialog is open no key runs a command.
  void PauseKeys(bool pause);
  // A mouse move (or the cursor leaving a view) at the screen point.
  void CursorMoved(QObject* watched, const QPoint& global, bool leaving);
  QAction* Action(uint32_t id, const QString& text);
  void BuildMenuBar();

  CommandRouter m_commands;
  std::function<bool(uint32_t)> m_viewCommand;
  std::function<bool(uint32_t, CommandState&)> m_viewUpdate;
  std::function<bool(ToolbarEvent, uint32_t, int64_t)> m_toolbarEvent;
  std::function<bool(ToolbarItemUI&)> m_toolbarUpdate;
  CmdCtrl m_commandControl;
  std::unique_ptr<WindowSystem> m_windowSystem;
  std::unique_ptr<MainFrameIdleQueue> m_idleQueue;
  QMdiArea* m_mdi = nullptr;
  QDockWidget* m_messageBar = nullptr;
  QPlainTextEdit* m_messageText = nullptr;
  QToolBar* m_toolBar = nullptr;
  QLabel* m_statusMessage = nullptr;
  QProgressBar* m_progress = nullptr;
  QTimer* m_hoverTimer = nullptr;
  bool m_documentMenu = false;
  int m_openMenus = 0;
  bool m_progressShown = false;
  bool m_disabledCursor = false;  // the frame's override cursor is set
  void UpdateDisabledCursor();
  std::vector<std::string> m_recentFiles;
  // Every action of the menus and bars by command id: one action per id,
  // shared by the menu item and the button.
  std::map<uint32_t, QAction*> m_actions;
  std::function<void()> m_closing;
  std::unique_ptr<ManagerToolBars> m_managerBars;
  QLabel* m_panes[5] = {};
  AccelKeyTable m_defaultKeys;
  AccelKeyTable m_userKeys;
  std::vector<QShortcut*> m_userShortcuts;
  std::map<QAction*, QList<QKeySequence>> m_pausedKeys;
  QComboBox* m_mouseModeCombo = nullptr;
  QWidget* m_customiseDialog = nullptr;
  std::unique_ptr<Bars> m_bars;
  std::unique_ptr<FrameCursorOverView> m_cursorOverView;
  std::unique_ptr<FrameMessageBarRequests> m_barRequests;
  std::unique_ptr<KeyboardCustomiseDialog> m_keyboard;
  std::unique_ptr<FrameCustomise> m_customise;
  std::unique_ptr<QtFrameSettingsDialogs> m_settingsDialogs;
  std::unique_ptr<QtFrameSettingsHost> m_settingsHost;
  std::unique_ptr<FrameSettings> m_settings;
  QComboBox* m_appTypeCombo = nullptr;
  class SettingsDialogHostOfFrame;
  std::unique_ptr<SettingsDialogHostOfFrame> m_settingsDialogHost;
  std::unique_ptr<QtSettingsDialogRunner> m_settingsRunner;
  std::unique_ptr<IniSettingsDialog> m_settingsDialog;
  std::unique_ptr<QtToolBarDragHost> m_dragHost;
  std::unique_ptr<ToolBarButtonDrag> m_drag;
};
