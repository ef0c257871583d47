#pragma once
// The 2D view of a drawing (CNAROView): one in every child frame (kind 0)
// and one in each floating mini window of a drawing (kinds 1 zoom, 2 full,
// 3 clip). Hidden or shown, the view of the active child frame is where the
// frame's commands end, so it is the program's switchboard:
//   - its first update starts the drawing's work (the default command is
//     posted, the start command queued for a later idle pass);
//   - command ids are routed by range to the view, to the document and to
//     the running command, with ids substituted by application type;
//   - keys reach the running command when no navigation is under way, and
//     Esc stops drawing or cancels the running command's step;
//   - the main frame's toolbar events and double clicks reach the command
//     that answers them.
// It owns its screen canvas and registers it in the drawing's view list, so
// that the drawing and the other views find it, and answers the canvas's
// redraw requests (interruptible redraws run the message loop inside).
//
// Plain C++: the window system is reached through NaroViewHost, the
// running command (the command manager behind the document) through
// ViewCommandTarget. Both have defaults of a program without windows and
// without commands, which tests override.
//
// UI thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/child_frame.h"
#include "app/view_scroll.h"
#include "canvas2d/plan_view.h"
#include "canvas2d/rubber_canvas.h"
#include "commands/context_menus.h"
#include "platform/window_messages.h"

class CNARODoc;
class RectRubber;
class ToolbarItemUI;
class MainFrameIdleQueue;
struct CommandState;
struct ViewRecord;

// View kinds.
constexpr int kViewChildFrame = 0;
constexpr int kViewZoomWindow = 1;
constexpr int kViewFullWindow = 2;
constexpr int kViewClipWindow = 3;

// Message numbers the view handles besides WM_COMMAND (and kWmDestroy).
constexpr uint32_t kWmKeyDown = 0x0100;
constexpr uint32_t kWmKeyUp = 0x0101;
constexpr uint32_t kWmChar = 0x0102;
constexpr uint64_t kVkEscape = 0x1B;
constexpr uint64_t kVkBack = 0x08;
constexpr uint64_t kVkReturn = 0x0D;
constexpr uint64_t kVkSpace = 0x20;
// Mouse messages: the key flags in wParam, the client point in lParam (x in
// the low, y in the high 16 bits, both signed).
constexpr uint32_t kWmMouseMove = 0x0200;
constexpr uint32_t kWmLButtonDown = 0x0201;
constexpr uint32_t kWmLButtonUp = 0x0202;
constexpr uint32_t kWmLButtonDblClk = 0x0203;
constexpr uint32_t kWmRButtonDown = 0x0204;
constexpr uint32_t kWmRButtonUp = 0x0205;
constexpr uint32_t kWmMButtonDown = 0x0207;
constexpr uint32_t kWmMButtonUp = 0x0208;
constexpr uint32_t kWmMButtonDblClk = 0x0209;
// The wheel: the key flags in the low and the signed delta (120 a notch,
// above 0 away from the user) in the high 16 bits of wParam, the client
// point in lParam.
constexpr uint32_t kWmMouseWheel = 0x020A;
// The window lost the mouse capture.
constexpr uint32_t kWmCaptureChanged = 0x0215;
// A timer of the view ran out: the timer's id in wParam.
constexpr uint32_t kWmTimer = 0x0113;
// The view's timers: the highlight blink and the wheel zoom's end.
constexpr int kViewTimerBlink = 1;
constexpr int kViewTimerWheelZoom = 2;
// Key flags of a mouse message.
constexpr uint64_t kMouseLButton = 0x01;
constexpr uint64_t kMouseRButton = 0x02;
constexpr uint64_t kMouseShift = 0x04;
constexpr uint64_t kMouseControl = 0x08;
constexpr uint64_t kMouseMButton = 0x10;

// The wParam of a wheel message.
constexpr uint64_t MouseWheelParam(uint64_t flags, int delta) {
  return (static_cast<uint64_t>(static_cast<uint16_t>(delta)) << 16) | (flags & 0xFFFF);
}
constexpr int MouseWheelDelta(uint64_t wParam) { return static_cast<int16_t>((wParam >> 16) & 0xFFFF); }

// The lParam of a mouse message at the client point, and back.
constexpr int64_t MousePointParam(int x, int y) {
  return static_cast<int64_t>((static_cast<uint32_t>(y) & 0xFFFF) << 16 | (static_cast<uint32_t>(x) & 0xFFFF));
}
constexpr int MousePointX(int64_t lParam) { return static_cast<int16_t>(lParam & 0xFFFF); }
constexpr int MousePointY(int64_t lParam) { return static_cast<int16_t>((lParam >> 16) & 0xFFFF); }

// The navigation modes of a view.
constexpr int kNavigationNone = 0;
constexpr int kNavigationPan = 1;
constexpr int kNavigationZoomWindow = 2;
constexpr int kNavigationZoomDrag = 3;
constexpr int kNavigationWheelZoom = 4;
constexpr int kNavigationRightButton = 5;
constexpr int kNavigationCommandDrag = 6;
// How far (pixels, in x or y) the mouse moves from the press point before a
// zoom window shows and a held right button turns into one.
constexpr int kNavigationDragThreshold = 10;

// Command ids of the view's ranges and the ones it posts.
constexpr uint32_t kCmdDefaultCommand = 0x7fff;   // the idle command of a drawing
constexpr uint32_t kCmdReadRequestStart = 31534;  // reads the 2D application's request
constexpr uint32_t kCmdPipeUnitStart = 32351;
constexpr uint32_t kCmdSingleItemStart = 32354;
constexpr uint32_t kCmdCancelButtonDrag = 31000;
constexpr uint32_t kCmdRestoreLayouts = 30913;
constexpr uint32_t kCmdInitialPlacement = 30835;
constexpr uint32_t kCmdStopDrawing = 30803;
constexpr uint32_t kCmdSyncScreenTabs = 30824;
constexpr uint32_t kCmdViewToolTip = 30825;
constexpr uint32_t kCmdShowCommandBar = 30826;
constexpr uint32_t kCmdHideCommandBar = 30827;
constexpr uint32_t kCmdZoomWindowAtCursor = 30831;
// The mini windows: the full window, the zoom and clip windows from the
// drawing's stored settings, and the mini window's take-over of its
// frame's screen and rectangle.
constexpr uint32_t kCmdFullWindow = 30832;
constexpr uint32_t kCmdZoomWindowFromSettings = 30833;
constexpr uint32_t kCmdMiniFrameParams = 30834;
constexpr uint32_t kCmdClipWindowFromSettings = 30838;
// The zoom the full window handed the drawing window's view.
constexpr uint32_t kCmdApplyPendingZoom = 30841;
// The highlight blink: started and stopped (the document's 30921 and 30922
// send them to every view), the timer's period, and the colour the
// highlighted layers are drawn in.
constexpr uint32_t kCmdHighlightBlinkStart = 30839;
constexpr uint32_t kCmdHighlightBlinkStop = 30840;
constexpr int kHighlightBlinkPeriodMs = 500;
constexpr int kHighlightBlinkColour = 299;
// The blink states: off, showing the highlight image, showing the drawing.
constexpr int kBlinkOff = 0;
constexpr int kBlinkHighlightShown = 1;
constexpr int kBlinkDrawingShown = 2;
// The half side (pixels) of the area around the cursor a zoom window shows.
constexpr int kZoomWindowHalfSide = 20;
// The view's zoom and pan commands (the pan commands are 30809-30816).
constexpr uint32_t kCmdFitAll = 30805;
constexpr uint32_t kCmdFitPaper = 30806;
constexpr uint32_t kCmdZoomIn = 30807;
constexpr uint32_t kCmdZoomOut = 30808;
constexpr uint32_t kCmdSaveZoom = 30819;
constexpr uint32_t kCmdPreviousZoom = 30820;
constexpr uint32_t kCmdFillMode = 30830;
// The screens and their paper. 30817 comes with the tab to switch to (the
// tab sheet's click); 30818 applies the current screen's paper.
constexpr uint32_t kCmdShowScreen = 30817;
constexpr uint32_t kCmdApplyPaper = 30818;
constexpr uint32_t kCmdScreenDialog = 30828;
constexpr uint32_t kCmdPaperDialog = 30829;
constexpr uint32_t kCmdNextTab = 30836;
constexpr uint32_t kCmdPreviousTab = 30837;
// Steps of the running command.
constexpr uint32_t kStepExecute = 31105;
constexpr uint32_t kStepSetCursor = 31115;
constexpr uint32_t kStepToolTip = 31116;
constexpr uint32_t kStepCancelDrag = 31117;
constexpr uint32_t kStepEscape = 31118;
constexpr uint32_t kStepRightClick = 31126;

// Where a command id goes.
enum class ViewCommandRange {
  kNone,      // not one of the view's ids
  kView,      // 30800-30899 the view's own
  kDocument,  // 30900-30999 the document's dispatcher
  kStep,      // 31100-31199 a step of the running command
  kBar,       // 31200-31299 buttons of the command bar
  kToolbars,  // 31300-31399 mask, search and reform toolbars
  kTrigger,   // 31400-31499 trigger toolbar
  kCommand,   // 31500-32767 the command table (0x7fff the default command)
};
ViewCommandRange ClassifyViewCommand(uint32_t id);

// The step a command-bar button stands for (31200..31205), 0 for the other
// ids of the bar range.
uint32_t BarCommandStep(uint32_t id);

// The application type as the core library answers it. Asked only for the
// ids that depend on it.
class AppTypeQuestions {
 public:
  virtual ~AppTypeQuestions() = default;
  virtual bool IsAppTypePipe() { return false; }
  virtual bool IsAppTypeSekkei() { return false; }
};

// The id the application type puts in place of `id` (piping before
// design); any id without a replacement comes back unchanged.
uint32_t SubstituteCommandId(uint32_t id, AppTypeQuestions& appType);

// The bitmap factor of a view's canvas: 1 for the zoom and clip windows,
// 0.5 for the full window, `childFrameFactor` (the setting) for a child
// frame's view; never more than `canvasLimit`.
double CanvasBitmapFactor(int kind, double childFrameFactor, double canvasLimit);

// Toolbar events the main frame relays to the active view for the ids of
// the view's ranges: a button's drop-down arrow (data: the screen point,
// x in the low and y in the high 32 bits), filling a combo box (message
// 1032, data: the combo control, a ToolbarCombo*), an edit notification
// (1031, data: the text, a const std::string* in CP932) and a selection
// (1030, data: the index or value).
enum class ToolbarEvent { kDropDown, kFillCombo, kComboEdit, kComboSelect };

// The running command as the view reaches it: the document's forwarders
// into the command manager. The defaults are a drawing without commands:
// nothing is handled, every item is enabled.
class ViewCommandTarget {
 public:
  virtual ~ViewCommandTarget() = default;
  // 30900-30999; true when the document handled it.
  virtual bool OnDocumentCommand([[maybe_unused]] uint32_t id) { return false; }
  // A step of the running command (31100-31199, and the steps of the
  // command-bar buttons).
  virtual void DispatchCommand([[maybe_unused]] uint32_t id) {}
  // A step that came through the view's message queue with the serial of
  // the command it was posted for (0: for whichever runs).
  virtual void DispatchPostedStep(uint32_t id, [[maybe_unused]] uint32_t serial) { DispatchCommand(id); }
  virtual void RouteCommand([[maybe_unused]] uint32_t id) {}      // 31300-31399
  virtual void OnTriggerCommand([[maybe_unused]] uint32_t id) {}  // 31400-31499
  // Ends the running command and starts the one registered for `id`.
  virtual void StartCommand([[maybe_unused]] uint32_t id) {}
  // The running command's bar is activated (true) or deactivated.
  virtual void OnShowBar([[maybe_unused]] bool show) {}
  virtual void OnChar([[maybe_unused]] uint64_t key, [[maybe_unused]] int repeat, [[maybe_unused]] int flags) {}
  virtual void OnKeyState([[maybe_unused]] bool down, [[maybe_unused]] uint64_t key, [[maybe_unused]] int repeat,
                          [[maybe_unused]] int flags) {}
  // The mouse while no navigation runs: points are client pixels, flags
  // the mouse message's. The press starts the command drag; the answers of
  // the middle button and the wheel say whether the command took them
  // (true: the view does nothing more with them).
  virtual void AutoSmallCommandFrame() {}
  virtual void OnMouseMove([[maybe_unused]] uint64_t flags, [[maybe_unused]] int x, [[maybe_unused]] int y) {}
  virtual void OnButtonDown([[maybe_unused]] uint64_t flags, [[maybe_unused]] int x, [[maybe_unused]] int y) {}
  virtual void OnButtonUp([[maybe_unused]] uint64_t flags, [[maybe_unused]] int x, [[maybe_unused]] int y) {}
  virtual bool OnMiddleButton() { return false; }
  virtual void OnMiddleButtonUp() {}
  virtual bool OnMouseWheel([[maybe_unused]] uint64_t flags, [[maybe_unused]] int delta, [[maybe_unused]] int x,
                            [[maybe_unused]] int y) {
    return false;
  }
  // A toolbar event for an id of the document's range (drop-down only),
  // of the mask, search and reform toolbars or of the trigger toolbar.
  virtual void OnToolbarEvent([[maybe_unused]] ToolbarEvent event, [[maybe_unused]] ViewCommandRange range,
                              [[maybe_unused]] uint32_t id, [[maybe_unused]] int64_t data) {}
  // The file the next read command reads (a file dropped on the frame).
  virtual void SetPendingReadPath([[maybe_unused]] const std::string& path) {}
  // Update handlers of the ranges: the state comes preset (enabled,
  // unchecked). `range` is the range of `id` (the command range's id is
  // already substituted).
  virtual void OnUpdate([[maybe_unused]] ViewCommandRange range, [[maybe_unused]] uint32_t id,
                        [[maybe_unused]] CommandState& state) {}
  // The update of a tool bar item of the managers' ranges (31300-31499)
  // that shows more than a state: a drop-down's text and value.
  virtual void OnUpdateToolbarItem([[maybe_unused]] ViewCommandRange range, [[maybe_unused]] ToolbarItemUI& item) {}
};

// The context menu of a view, as the window system shows it: the popups
// (popup 1 is the menu; captions CP932) and the item shown as the default
// (bold): the first item of `defaultCommand` (0: none), looked for popup by
// popup from the first, or, with `defaultFirstItem`, the first item of
// popup 1.
struct ViewContextMenu {
  ViewContextMenu() : popups(kContextMenuPopupCount) {}
  int menuNumber = 0;
  ContextMenuModel popups;
  uint32_t defaultCommand = 0;
  bool defaultFirstItem = false;
};
// The user's choice: the command id (0 when the menu was dismissed) and
// whether Shift and Ctrl were both held when it was made.
struct ContextMenuChoice {
  uint32_t id = 0;
  bool shiftAndControl = false;
};

// What the view asks of the window system and the main frame. The defaults
// are a program without windows: nothing is shown, no navigation, the
// normal mouse mode.
class NaroViewHost : public AppTypeQuestions {
 public:
  // The view's frame (the child frame for kind 0, the mini frame else) and
  // the main frame; null when there is none.
  virtual Window* ParentFrame() { return nullptr; }
  virtual Window* MainFrame() { return nullptr; }
  // The main frame's posted-message queue (one message per idle pass).
  virtual void QueuePostedMessage([[maybe_unused]] Window* window, [[maybe_unused]] uint32_t message,
                                  [[maybe_unused]] uint64_t wParam, [[maybe_unused]] int64_t lParam) {}
  // One idle pass of the frame at once (toolbars and menus show the new
  // command's state).
  virtual void RunIdlePass() {}

  // The canvas takes its window with a bitmap of that size in pixels;
  // false when there is no memory or resource for it.
  virtual bool AttachCanvas([[maybe_unused]] WinCanvasR& canvas, [[maybe_unused]] int bitmapWidth,
                            [[maybe_unused]] int bitmapHeight) {
    return true;
  }
  virtual void ScreenSize(int* width, int* height) {
    *width = 1920;
    *height = 1080;
  }
  // The setting of the child frame's bitmap factor and the canvas limit of
  // the machine.
  virtual double ChildFrameBitmapFactor() { return 1.0; }
  virtual double CanvasLimit() { return 5.0; }

  // Shows or hides the view's window.
  virtual void ShowView([[maybe_unused]] bool show) {}
  // The frame's tab sheet shows these screen names (tab order) with
  // `current` selected (-1: none).
  virtual void RebuildScreenTabs([[maybe_unused]] const std::vector<std::string>& names, [[maybe_unused]] int current) {
  }
  // The screen and paper dialogs: the chosen entry of `names` (`current`
  // chosen first), -1 when cancelled. Without a window nothing is chosen.
  virtual int ChooseScreen([[maybe_unused]] const std::vector<std::string>& names, [[maybe_unused]] int current) {
    return -1;
  }
  virtual int ChoosePaper([[maybe_unused]] const std::vector<std::string>& names, [[maybe_unused]] int current) {
    return -1;
  }
  // Prints what the view shows (the file menu's print and direct print);
  // false when nothing was printed. Without a window nothing is.
  virtual bool PrintView() { return false; }
  // The print preview of what the view shows (57609); false when none was
  // shown.
  virtual bool PrintPreview() { return false; }
  // Whether the child frame shows its 2D face (it has no 3D window).
  virtual bool Frame2DFaceShown() { return false; }

  // The main frame's state.
  virtual int MouseMode() { return 0; }  // 0 normal, 1 pan, 2 zoom drag, 3 zoom window
  virtual void SetMouseMode([[maybe_unused]] int mode) {}
  virtual bool RestoringLayout() { return false; }
  virtual bool TileMenuShown() { return false; }
  virtual bool DraggingToolbarButton() { return false; }
  // Stored layouts are restored when a drawing opens unless the user said
  // not to.
  virtual bool AutoLoadLayouts() { return true; }

  // A mini window of the drawing has a view whose navigation runs.
  virtual bool MiniWindowNavigating() { return false; }
  // A mini window's view: the screen and the drawing rectangle (left, top,
  // right, bottom) its frame holds; false for other views. The full
  // window's caption becomes its screen's name.
  virtual bool MiniFrameParams([[maybe_unused]] int* screen, [[maybe_unused]] double rect[4]) { return false; }
  virtual void SetMiniFrameCaption([[maybe_unused]] const std::string& caption) {}
  // The view's window takes the mouse (every mouse message comes to it
  // until the capture is released) or lets it go. Losing the capture, by
  // ReleaseCapture or otherwise (another window takes the focus), sends the
  // view WM_CAPTURECHANGED, which cancels its navigation.
  virtual void SetCapture() {}
  virtual void ReleaseCapture() {}
  // Every canvas of every open drawing stops drawing; true when one was
  // drawing. Default: the open-drawing list.
  virtual bool StopAllDrawing();

  // The tooltip of the view: the command's name, or none.
  virtual void ShowCommandToolTip([[maybe_unused]] uint32_t id) {}
  virtual void ClearToolTip() {}

  // The main window is disabled (with the wait cursor) while a command
  // executes.
  virtual void LockMainWindow([[maybe_unused]] bool lock) {}

  // Double-click commands: whether the user runs them, the context-menu
  // number of the selection (0: nothing selected), the menu number used
  // without a selection (default: setting 17), the double-click command of
  // a menu number (0: none), the newest command of the frame's history,
  // and whether only the default command runs.
  // Defaults: the program's switch, no selection, the double-click list
  // and the kept command control's history.
  virtual bool IsDblClickRun();
  virtual int SelectionMenuNumber() { return 0; }
  virtual int DefaultMenuNumber();
  virtual uint32_t DblClkCommand(int menuNumber);
  virtual uint32_t LastHistoryCommand();
  virtual bool OnlyDefaultCommandRuns() { return true; }

  // Shows the context menu at the client point of the view and waits for
  // the choice. Default: no window, the menu is dismissed at once.
  virtual ContextMenuChoice TrackContextMenu([[maybe_unused]] const ViewContextMenu& menu, [[maybe_unused]] int x,
                                             [[maybe_unused]] int y) {
    return {};
  }

  // The view's timers: started (again) with the period, or stopped; a
  // running timer sends the view WM_TIMER with its id. Default: no timers.
  virtual void SetViewTimer([[maybe_unused]] int id, [[maybe_unused]] int periodMs) {}
  virtual void KillViewTimer([[maybe_unused]] int id) {}
  // The mouse cursor as a client point of the view's window, and whether it
  // lies over the window (false: outside, or not known).
  virtual bool CursorInView([[maybe_unused]] int* x, [[maybe_unused]] int* y) { return false; }
  // The child frame's scroll bars: the bitmap's pixel rectangle and the
  // window's part of it (app/view_scroll.h).
  virtual void SetScrollBars([[maybe_unused]] int left, [[maybe_unused]] int top, [[maybe_unused]] int right,
                             [[maybe_unused]] int bottom, [[maybe_unused]] int visibleLeft,
                             [[maybe_unused]] int visibleTop, [[maybe_unused]] int visibleRight,
                             [[maybe_unused]] int visibleBottom) {}
  // Shows a popup menu of numbered items (number 0: a separator) at the
  // screen point and waits: the chosen number, 0 when dismissed. `corner`
  // is the point's corner of the menu (0 top left, 1 top right, 2 bottom
  // left, 3 bottom right). Default: dismissed.
  struct PopupItem {
    int number = 0;
    const char* caption = nullptr;  // CP932
    bool checked = false;
  };
  virtual int TrackPopupMenu([[maybe_unused]] const std::vector<PopupItem>& items, [[maybe_unused]] int x,
                             [[maybe_unused]] int y, [[maybe_unused]] int corner) {
    return 0;
  }
};

// The command a double click runs: the selection's double-click command;
// without a selection that of the default menu number, else the newest
// history command. 0 when double clicks run nothing.
uint32_t DoubleClickCommand(NaroViewHost& host);

// A view host whose mouse capture, timers, cursor and popup menus are the
// window system's, handed in as handlers (the views of the child frames and
// of the mini windows); without a handler each does nothing.
class WindowHandlersViewHost : public NaroViewHost {
 public:
  // The mouse capture of the 2D face: taken (true) or released (false).
  void SetCaptureHandler(std::function<void(bool capture)> handler) { m_capture = std::move(handler); }
  void SetCapture() override {
    if (m_capture) m_capture(true);
  }
  void ReleaseCapture() override {
    if (m_capture) m_capture(false);
  }
  // The view's timers, the cursor and the popup menus of the window system.
  void SetNavigationHandlers(std::function<void(int id, int periodMs)> timer,
                             std::function<bool(int* x, int* y)> cursor,
                             std::function<int(const std::vector<PopupItem>&, int, int, int)> popup) {
    m_timer = std::move(timer);
    m_cursor = std::move(cursor);
    m_popup = std::move(popup);
  }
  void SetViewTimer(int id, int periodMs) override {
    if (m_timer) m_timer(id, periodMs);
  }
  void KillViewTimer(int id) override {
    if (m_timer) m_timer(id, 0);
  }
  bool CursorInView(int* x, int* y) override { return m_cursor && m_cursor(x, y); }
  int TrackPopupMenu(const std::vector<PopupItem>& items, int x, int y, int corner) override {
    return m_popup ? m_popup(items, x, y, corner) : 0;
  }

 private:
  std::function<void(bool)> m_capture;
  std::function<void(int, int)> m_timer;
  std::function<bool(int*, int*)> m_cursor;
  std::function<int(const std::vector<PopupItem>&, int, int, int)> m_popup;
};

// The host of a child frame's view in the program: the frame is the view's
// parent, the main frame's idle queue delivers its start commands, and the
// view shows while the frame has no 3D window. The rest is the default (no
// canvas window yet).
class ChildFrameViewHost : public WindowHandlersViewHost {
 public:
  // `queue` and `mainFrame` may be null (no main frame).
  ChildFrameViewHost(CNAROFrame& frame, MainFrameIdleQueue* queue, Window* mainFrame)
      : m_frame(frame), m_queue(queue), m_mainFrame(mainFrame) {}
  Window* ParentFrame() override { return &m_frame; }
  Window* MainFrame() override { return m_mainFrame; }
  void QueuePostedMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) override;
  // The main frame's mouse mode; the hover tip goes to the main frame's
  // tip 1 at the cursor.
  int MouseMode() override;
  void SetMouseMode(int mode) override;
  void ShowCommandToolTip(uint32_t id) override;
  void ClearToolTip() override;
  bool Frame2DFaceShown() override { return !m_frame.HasRenderWindow(); }
  // A mini window of the frame's drawing navigates (Esc cancels it).
  bool MiniWindowNavigating() override;
  // The main frame restores a drawing's stored layouts.
  bool RestoringLayout() override;

  // The window device of the frame's 2D face and the screen's size in
  // pixels, before the view's first update (not owned). Without a device
  // the canvas stays unattached and draws nothing.
  void SetCanvasWindow(WindowDevice* device, int screenWidth, int screenHeight) {
    m_canvasDevice = device;
    m_screenWidth = screenWidth;
    m_screenHeight = screenHeight;
  }
  // The canvas takes the 2D face with the redraw, queued-redraw and
  // refresh ids, on screen 1.
  bool AttachCanvas(WinCanvasR& canvas, int bitmapWidth, int bitmapHeight) override;
  void ScreenSize(int* width, int* height) override;

  // The context menu and the choice of the selection are the frame's
  // drawing's: its selection chooses the menu, and only its default
  // command running lets the menu open.
  int SelectionMenuNumber() override;
  bool OnlyDefaultCommandRuns() override;
  // The window system's menu; without a handler the menu is dismissed.
  void SetContextMenuHandler(std::function<ContextMenuChoice(const ViewContextMenu&, int x, int y)> handler) {
    m_contextMenu = std::move(handler);
  }
  ContextMenuChoice TrackContextMenu(const ViewContextMenu& menu, int x, int y) override {
    return m_contextMenu ? m_contextMenu(menu, x, y) : ContextMenuChoice{};
  }

  // The frame's tab sheet and the screen and paper choices of the window
  // system; without handlers the tabs show nothing and nothing is chosen.
  void SetScreenHandlers(std::function<void(const std::vector<std::string>&, int)> tabs,
                         std::function<int(bool paper, const std::vector<std::string>&, int)> choose) {
    m_screenTabs = std::move(tabs);
    m_choose = std::move(choose);
  }
  void RebuildScreenTabs(const std::vector<std::string>& names, int current) override {
    if (m_screenTabs) m_screenTabs(names, current);
  }
  int ChooseScreen(const std::vector<std::string>& names, int current) override {
    return m_choose ? m_choose(false, names, current) : -1;
  }
  int ChoosePaper(const std::vector<std::string>& names, int current) override {
    return m_choose ? m_choose(true, names, current) : -1;
  }
  void SetPrintHandler(std::function<bool()> print) { m_print = std::move(print); }
  bool PrintView() override { return m_print && m_print(); }
  void SetPrintPreviewHandler(std::function<bool()> preview) { m_preview = std::move(preview); }
  bool PrintPreview() override { return m_preview && m_preview(); }

  void SetScrollBars(int left, int top, int right, int bottom, int visibleLeft, int visibleTop, int visibleRight,
                     int visibleBottom) override {
    m_frame.SetScrollRanges(left, top, right, bottom, visibleLeft, visibleTop, visibleRight, visibleBottom);
  }

 private:
  CNAROFrame& m_frame;
  MainFrameIdleQueue* m_queue;
  Window* m_mainFrame;
  WindowDevice* m_canvasDevice = nullptr;
  int m_screenWidth = 0;
  int m_screenHeight = 0;
  std::function<void(const std::vector<std::string>&, int)> m_screenTabs;
  std::function<int(bool, const std::vector<std::string>&, int)> m_choose;
  std::function<bool()> m_print;
  std::function<bool()> m_preview;
  std::function<ContextMenuChoice(const ViewContextMenu&, int, int)> m_contextMenu;
};

// The view is its child frame's ChildFrameView: the frame hands it
// commands, dropped files and the screen tabs' requests.
class CNAROView : public Window, public ChildFrameView {
 public:
  CNAROView(CNARODoc& document, NaroViewHost& host, ViewCommandTarget& target, int kind = kViewChildFrame);
  // Leaves the drawing's view list when WM_DESTROY did not already.
  ~CNAROView() override;

  CNARODoc& GetDocument() const { return m_document; }
  WinCanvasR& Canvas() { return m_canvas; }
  int Kind() const { return m_kind; }
  // The creator of a mini window sets the kind before the first update.
  void SetKind(int kind) { m_kind = kind; }
  bool IsInitialised() const { return m_initialised; }
  // 0 none, 1 pan, 2 zoom window, 3 zoom drag, 4 wheel zoom, 5 right
  // button held, 6 command drag.
  int NavigationMode() const { return m_navigation; }
  void SetNavigationMode(int mode) { m_navigation = mode; }

  // Navigation by the mouse: pan (the drawing follows the mouse), zoom
  // window (a rectangle dragged open is zoomed to fill the window), the
  // held right button (pressing the left one too and dragging makes it a
  // zoom window; released without a drag it opens the context menu, or
  // hands the running command its right click) and the command drag (the
  // left button in the normal mouse mode: the press, the moves and the
  // release go to the running command; the right button added and dragged
  // makes it a zoom window). Points are client pixels, flags the mouse
  // message's. The mouse is captured while a navigation runs; without one,
  // in the normal mouse mode, the moves go to the running command.
  //
  // Begin: false (nothing changes) while another navigation runs or for a
  // mode this view does not navigate by.
  bool BeginNavigation(int mode, uint64_t flags, int x, int y);
  // A mouse move during the navigation.
  void UpdateNavigation(uint64_t flags, int x, int y);
  // The button is released: the pan stays, the zoom window zooms. A zoom
  // window that never showed its rectangle is cancelled instead. False when
  // no navigation runs.
  bool EndNavigation(uint64_t flags, int x, int y);
  // Esc or a lost capture: a pan goes back to where it started, a zoom
  // window goes without zooming. False when no navigation runs.
  bool CancelNavigation();
  // The rectangle of the zoom window while one is dragged (null: none). It
  // is on the canvas and shown once the mouse is more than the drag
  // threshold away from the press point.
  const RectRubber* ZoomRubber() const { return m_zoomRubber.get(); }
  // Zooms so that the drawing rectangle fills the window, keeping the view
  // before in the current screen's zoom slot, and redraws. `screen` 0 is
  // the current screen; another screen than the current one, or a
  // rectangle the canvas refuses (no width or no height), changes nothing
  // (false).
  bool ZoomToRect(int screen, double x1, double y1, double x2, double y2);
  // Moves the visible window over the bitmap by the pixel offset; with
  // `clamp` it stays inside the bitmap. `ended`: the move is the last of a
  // drag, and the window is repainted later; otherwise at once.
  void ScrollByPixels(bool clamp, int dx, int dy, bool ended);
  // Zooms by `factor` (above 1: in) keeping the drawing point under the
  // cursor where it is; with the cursor outside the window, about the
  // window's centre. The view before is kept in the screen's zoom slot.
  void ZoomAboutCursor(double factor);
  // The bitmap rectangle a zoom drag or the wheel previews (empty: none).
  const DeviceRect& ZoomPreview() const { return m_canvas.m_stretchSource; }
  // The fill-mode menu at the screen point: the chosen item changes the
  // first fill-mode flag (`second`: the clip window's) and every canvas that
  // uses it is drawn again. The chosen item, 0 when dismissed.
  int ShowFillModeMenu(int x, int y, int corner, bool second);

  // The overview (the full window): a child frame's view hands the
  // drawing's full window its screen and the drawing rectangle of its
  // window (UpdateOverview); the full window marks it with a rectangle (hidden while it shows
  // another screen). Its left-button drag is a zoom window for the
  // drawing window's view, its right button opens it again on that view's
  // paper.
  void UpdateOverview();
  void SetOverviewRect(int screen, double x1, double y1, double x2, double y2);
  const RectRubber* OverviewRubber() const { return m_overviewRubber.get(); }
  // The view takes a zoom of the screen's drawing rectangle, applied by
  // posting 30841.
  void SetPendingZoom(int screen, double x1, double y1, double x2, double y2);
  // The drawing's first child-frame view other than this one (null: none).
  CNAROView* DrawingWindowView() const { return FindChildFrameView(); }

  // The clip window's camera. Each operation works on a copy of the record
  // the window shows (an extra screen named "FsrDummyView<n>"), which the
  // window then shows; the record it started from stays as it was. False
  // when nothing changed (no record; a zero angle, factor or distance; no
  // clip box to move).
  // A standard direction (kinds of GetStandardViewPreset, app/clip_camera.h),
  // fitted to what shows inside the clip box.
  bool ApplyViewPreset(int kind);
  // Turn (1 and any other) or tilt (2 up, 3 down) by the angle in degrees.
  bool RotateClipView(int direction, double angle);
  // Zoom: the scale divided (or multiplied) by |factor|.
  bool ScaleClipView(bool divide, double factor);
  // Move the target along a screen direction (1 left, 2 up, 3 down, any
  // other right).
  bool MoveClipView(int direction, double distance);
  // Move a face of the clip box (flags of MoveClipBoxFace).
  bool MoveClipBox(int flags, double distance);

  // Screens and paper. 30817 switches to the screen of tab `value` (its
  // zoom is kept for the way back), 30818 gives the current screen the
  // paper of list entry `value` (an undoable step; every view on that
  // screen applies it). False when nothing changed.
  bool SelectScreenOrPaper(uint32_t id, int value);
  // A view whose screen lost its tab moves to the nearest shown one;
  // otherwise the frame's tab sheet is rebuilt. Child-frame views only.
  void SyncScreenTab();
  // The screen names in tab order (a screen never named shows its default
  // name) and the current screen's tab (-1: none).
  std::vector<std::string> ScreenTabNames() const;
  int CurrentTab() const;
  // Undoable tab changes, each followed by the tab sync of the drawing's
  // views (this one skipped unless `all`). False when nothing changed.
  bool RenameScreenOf(int screen, const std::string& name, bool all);
  bool MoveScreenTab(int from, int to, bool all);
  bool HideScreenTab(int tab);
  // Gives the first free screen a tab beside `tab` and switches to it;
  // without a free screen a warning and false.
  bool InsertScreenTab(int tab, bool before);

  // The first update: attaches and registers the canvas, starts the
  // drawing's work (first view) or joins the frame's (later views), posts
  // the placement and tab commands, and follows the frame's face.
  void OnInitialUpdate();
  // WM_DESTROY: the canvas leaves the drawing's view list (a clip window
  // also removes the dummy view records it made).
  void OnDestroy();
  // The drawing changed (CNARODoc::UpdateAllViews; `sender` the view that
  // changed it, null for none): hint 0 draws the whole image again, any
  // other hint is the id (EntityId: number, mode and mode number) of the
  // one entity that changed, which alone is drawn over the image, and the
  // window is repainted. An entity the drawing lacks draws nothing. While
  // an interruptible redraw runs, the image is drawn again instead (the
  // running one may have passed the entity already).
  void OnUpdate(CNAROView* sender, uint64_t hint);

  // The bracket of every operation on the drawing: the drawing is current
  // with this view's canvas; with `lock` the main window is disabled.
  void BeginOperation(bool lock);
  void EndOperation(bool lock);

  // Command routing by range; true when the view (or its target) handled
  // the id, false lets the frame route it on. While an interruptible
  // redraw runs, an id of the other ranges stops it and is posted again.
  bool OnCommand(uint32_t id);
  // The same for a WM_COMMAND from the queue: lParam is what came with it
  // (a step's command serial), kept when the id is posted again.
  bool OnPostedCommand(uint32_t id, int64_t lParam);
  // The update handler of an id of the view's ranges; false for other ids.
  bool OnUpdateCommand(uint32_t id, CommandState& state);
  uint32_t SubstituteCommandId(uint32_t id) { return ::SubstituteCommandId(id, m_host); }
  // 31500-32767: starts the command (substituted); 0x7fff as it is.
  void RunCommand(uint32_t id);
  // 31100-31199: a step of the running command.
  void RouteStep(uint32_t id);

  // A toolbar event relayed by the main frame; true when the id is one of
  // the view's ranges that answer it.
  bool OnToolbarEvent(ToolbarEvent event, uint32_t id, int64_t data);
  // The update of a drop-down of the managers' tool bars (31300-31499);
  // false for other ids.
  bool OnUpdateToolbarItem(ToolbarItemUI& item);
  // The context menu of the selection at the client point (the right
  // button released without a drag while only the default command runs):
  // the selection's menu (without a selection the one of setting 17) with
  // its double-click command as the default item; the chosen command is
  // posted to the main frame, or, chosen with Shift and Ctrl held (while
  // double clicks run commands), becomes the menu's double-click command
  // (the current one chosen again clears it) and the double-click list is
  // written. True when a menu was shown.
  bool OpenContextMenu(int x, int y);
  // A left double click in the normal mouse mode without navigation while
  // only the default command runs: the double-click command goes to the
  // main frame. True when one was posted.
  bool OnLeftDoubleClick();
  // WM_SETCURSOR: true when the running command set the cursor (the
  // normal mouse mode, no wheel zoom, not in the full window).
  bool OnSetCursor();

  // How many times the view redrew its canvas's image (the redraw id), how
  // many of them were stopped before their end, and whether the last was.
  int RedrawCount() const { return m_redraws; }
  int StoppedRedrawCount() const { return m_stoppedRedraws; }
  bool LastRedrawStopped() const { return m_lastRedrawStopped; }
  // Stops the view's interruptible redraw; true when one was running and
  // had not been stopped yet.
  bool StopDrawing();

  // The highlight blink (kBlinkOff, kBlinkHighlightShown or
  // kBlinkDrawingShown). While it runs the canvas's back bitmap holds the
  // image with the document's highlighted layers drawn over it in the
  // blink colour, and timer 1 switches the window between that image and
  // the drawing's; every full redraw makes the highlight image again.
  int BlinkState() const { return m_blinkState; }

  // The key filter of the view's window (WM_KEYDOWN and the other
  // keyboard messages): true when the message is used up.
  bool PreTranslateMessage(uint32_t message, uint64_t wParam);
  // The step a key sends the running command as an accelerator (Space
  // 31120, Ctrl+Space and Shift+Space 31121, Enter 31123, BackSpace 31124),
  // with the modifier keys held now; 0 for other keys and while the mouse is
  // in a navigation mode.
  uint32_t AcceleratorStep(uint64_t key) const;

  int64_t HandleWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;

  // ChildFrameView. A command sent answers 1 when the view's ranges took
  // it. The screen tabs come with the canvas's screens; until then their
  // requests do nothing and the view never draws.
  int64_t SendCommand(uint32_t id, int64_t data) override { return HandleWindowMessage(kWmCommand, id, data); }
  void PostCommand(uint32_t id, int64_t data) override { PostWindowMessage(this, kWmCommand, id, data); }
  // The tab sheet's own changes: the other views follow by the tab sync.
  void RenameScreen(int tab, const std::string& name) override;
  void MoveTab(int tab, int position) override { (void)MoveScreenTab(tab, position, false); }
  void InsertScreen(int tab, int side) override { (void)InsertScreenTab(tab, side == 0); }
  void HideTab(int tab) override { (void)HideScreenTab(tab); }
  // The tab sheet's menu at the screen point, for the current tab: a free
  // screen inserted before or after it, or (while another tab remains) the
  // tab hidden.
  void TabMenu(int x, int y) override;
  // While an interruptible redraw of the view runs (its handlers run
  // inside it, from the message pump).
  bool IsBusyDrawing() override { return m_drawing != DrawingKind::kNone; }
  int DocumentViewCount() override;
  void SetPendingReadPath(const std::string& path) override { m_target.SetPendingReadPath(path); }
  bool GetScreenZoom(int* screen, ZoomData* zoom) override;
  void ApplyScreenZoom(int screen, const ZoomData& zoom, bool redraw) override;

  // A scroll bar's action (app/view_scroll.h) moves the window over the
  // bitmap, kept inside it; the bars follow (UpdateScrollBars).
  void OnScroll(bool vertical, int action, int position);
  // A vertical scroll message from its source: while the vertical bar acts
  // as the wheel (IsVScrollWheel) one that does not come from the user
  // working the bar turns the wheel (VScrollAsWheel), else it scrolls.
  void OnVScroll(int action, int position, const VScrollSource& source);
  // A child-frame view gives its frame's scroll bars the bitmap as range
  // and the window as position and page.
  void UpdateScrollBars();

 private:
  void ToolTip();
  // The mouse messages.
  void OnLButtonDown(uint64_t flags, int x, int y);
  void OnLButtonUp(uint64_t flags, int x, int y);
  void OnRButtonDown(uint64_t flags, int x, int y);
  void OnRButtonUp(uint64_t flags, int x, int y);
  void OnMButtonDown(uint64_t flags, int x, int y);
  void OnMButtonUp(uint64_t flags, int x, int y);
  void OnMouseMove(uint64_t flags, int x, int y);
  void OnMouseWheel(uint64_t flags, int delta, int x, int y);
  void OnTimer(int id);
  // 30839: without the document's highlight list, or when the back bitmap
  // exists already or cannot be made, nothing happens. 30840 stops the
  // blink and shows the drawing.
  void StartHighlightBlink();
  void StopHighlightBlink();
  // The back bitmap becomes the image with the highlighted layers drawn
  // over it; nothing while the canvas draws or without a back bitmap.
  void MakeHighlightImage();
  // 30800: the window painted from the image it shows now (the highlight
  // image in blink state 1).
  void RepaintWindow();
  // The zoom drag's (and the wheel's) preview for the point: the window
  // shows the bitmap stretched.
  void PreviewZoomDrag(int x, int y);
  void ClearZoomPreview();
  // The view's zoom and pan commands; false for other ids.
  bool ZoomCommand(uint32_t id);
  // The screen, paper and tab commands; false for other ids.
  bool ScreenCommand(uint32_t id);
  // The mini-window commands (30831-30834, 30838, and 30835 of a mini
  // window's view); false for other ids (app/naro_view_mini.cpp).
  bool MiniWindowCommand(uint32_t id);
  // A mini window's view takes its frame's screen and rectangle: the paper
  // of that screen, zoomed to the rectangle (the paper fitted when the
  // rectangle is empty), redrawn.
  void TakeMiniFrameParams();
  // The full window's zoom for the drawing window's view, applied by
  // 30841 (false: none pending).
  bool ApplyPendingZoom();
  // The record the clip window shows (the view of its screen, or the copy
  // it shows), null when none; and the step every clip operation ends
  // with: the canvas shows the copy, the copies no view shows go, redraw.
  ViewRecord* ClipCurrentRecord();
  ViewRecord* CopyClipRecord();
  void ShowClipRecord(ViewRecord* copy);
  // Runs `change` on the drawing's tables as the undoable step `name`
  // (the screen tables stored with it); false when `change` said nothing
  // changed.
  bool TableStep(const char* name, const std::function<bool()>& change);
  // WM_COMMAND 30824 to every view of the drawing (`skipSelf`: not this).
  void SyncAllViews(bool skipSelf);
  // The navigation the right button begins by the keys held.
  int RightButtonMode(uint64_t flags) const;
  // The zoom window's rectangle leaves the window and the canvas.
  void RemoveZoomRubber();
  // The canvas's requests: the whole image again (the redraw id), the
  // queued views (the queued-redraw id); the first placement. Redraws
  // never nest: a redraw request that comes while an interruptible
  // redraw runs (from its pump) stops it and is posted again, so the
  // newest request is drawn; a queued one that comes during a full redraw
  // is posted again after it, and one that comes during the queued
  // redraw is drawn by the running loop.
  void RedrawImage();
  void RedrawQueued();
  // Posts the redraw id again unless it is posted already.
  void RepostRedraw();
  void PlaceFirst();
  // The first child-frame view of the drawing other than this one, null
  // when there is none.
  CNAROView* FindChildFrameView() const;

  CNARODoc& m_document;
  NaroViewHost& m_host;
  ViewCommandTarget& m_target;
  WinCanvasR m_canvas;
  int m_kind = kViewChildFrame;
  // Nesting of BeginOperation, and the command ids that arrived meanwhile
  // (posted again, in order, when the outermost operation ends).
  int m_operations = 0;
  std::vector<uint32_t> m_heldCommands;
  // The lParam of the WM_COMMAND being handled (0 for a direct call).
  int64_t m_commandParam = 0;
  int m_navigation = 0;
  bool m_initialised = false;
  bool m_registered = false;
  int m_redraws = 0;
  int m_stoppedRedraws = 0;
  bool m_lastRedrawStopped = false;
  int m_blinkState = kBlinkOff;
  enum class DrawingKind { kNone, kFull, kQueued };
  DrawingKind m_drawing = DrawingKind::kNone;
  bool m_queuedAfterFull = false;
  bool m_redrawReposted = false;
  // The view of a sheet that shows none of the model.
  PlanView m_planView;
  // The navigation's press point and last point, in client pixels and in
  // drawing units.
  DevicePoint m_pressPoint;
  DevicePoint m_lastPoint;
  double m_pressX = 0, m_pressY = 0;
  double m_lastX = 0, m_lastY = 0;
  // The wheel zoom's virtual point (moved by the notches) and the point the
  // mouse may move about before the zoom is applied.
  DevicePoint m_wheelPoint;
  DevicePoint m_wheelAnchor;
  // After the canvas: it leaves the canvas before the canvas goes.
  std::unique_ptr<RectRubber> m_zoomRubber;
  // The full window's mark of what the drawing window shows.
  std::unique_ptr<RectRubber> m_overviewRubber;
  // A zoom handed over by the full window (screen 0: none).
  int m_pendingZoomScreen = 0;
  double m_pendingZoom[4] = {};
};
