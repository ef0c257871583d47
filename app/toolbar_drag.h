#pragma once
// The frame's side of the tool bars' notifications: where a drop-down's
// choice, an edit field's text and a drop-down's fill request go by the
// command id's range (the frame's own block or the active 2D view), and the
// drag of a tool-bar button from one place to another (message 1029, the
// mouse moves and the release while the frame holds the mouse, the cancel
// by command 31000 or Esc). Plain C++: the tool bars, the mouse capture and
// the cursor are reached through ToolBarDragHost.
#include <cstdint>

// Who takes a tool-bar notification (messages 1030 selection, 1031 edit
// text, 1032 fill) of a command id.
enum class ToolbarNoticeReceiver {
  kNone,     // an id of no range: answers 0
  kFrame,    // the frame's own block (31000-31099)
  kView,     // the active 2D view's handler of the range
  kIgnored,  // taken and dropped: answers 1
};
ToolbarNoticeReceiver RouteToolbarNotice(uint32_t message, uint32_t id);
// Messages of the bars that the frame takes and leaves (answer 0).
constexpr uint32_t kFrameMsgBarIgnored1 = 1037;
constexpr uint32_t kFrameMsgBarIgnored2 = 1152;

// Cursors of a drag.
enum class ToolBarDragCursor {
  kStandard,  // the arrow
  kMove,      // the button moves to where it is dropped
  kRemove,    // dropped here the button leaves its bar
  kCopy,      // a copy of the button goes where it is dropped
};

// What a drag asks of the tool bars and of the window system. Results of
// StartDrag and MoveDrag: 1 the button moves (a place that takes it), 2 a
// copy (StartDrag) or the button's removal (MoveDrag), anything else no
// drag or no place.
class ToolBarDragHost {
 public:
  virtual ~ToolBarDragHost() = default;
  virtual void CaptureMouse() = 0;
  virtual void ReleaseMouse() = 0;
  virtual void SetCursor(ToolBarDragCursor cursor) = 0;
  // The cursor's position in the frame's client coordinates.
  virtual void CursorClientPosition(int* x, int* y) = 0;
  // The tool-bar control.
  virtual int StartDrag(int bar, int button) = 0;
  virtual int MoveDrag(int screenX, int screenY, bool overCustomiseDialog) = 0;
  virtual void EndDrag() = 0;
  virtual void CancelDrag() = 0;
  virtual bool Dragging() = 0;
  // The command of a bar's button (0 for none).
  virtual int ButtonCommand(int bar, int button) = 0;
  // The tool-bar customise dialog: whether it is open, whether a screen
  // point lies on it, and the command it shows.
  virtual bool CustomiseDialogOpen() = 0;
  virtual bool OnCustomiseDialog(int screenX, int screenY) = 0;
  virtual void ShowCustomiseCommand(int command) = 0;
};

class ToolBarButtonDrag {
 public:
  explicit ToolBarButtonDrag(ToolBarDragHost& host) : m_host(host) {}

  // Message 1029 (wParam the bar, lParam the button): the mouse is taken
  // and the tool bars start the drag. Answers 1.
  int64_t OnDragStart(uint64_t bar, int64_t button);
  // A mouse move while the frame holds the mouse (client and screen
  // position); false when no drag runs or the cursor stood still.
  bool OnMouseMove(int clientX, int clientY, int screenX, int screenY);
  // The left button's release ends a running drag: the button is placed.
  bool OnLeftButtonUp();
  // The mouse was taken away: the drag is cancelled (the frame's own
  // release while it ends a drag is no such change).
  void OnCaptureChanged() {
    if (!m_ending) (void)Cancel();
  }
  // Command 31000: cancels a running drag (nothing moved); true when there
  // was one.
  bool Cancel();
  // The Esc key: cancels a running drag and is then consumed (true);
  // without a drag it passes on.
  bool OnEscape() { return Cancel(); }
  bool Dragging() { return m_host.Dragging(); }

 private:
  ToolBarDragHost& m_host;
  int m_mode = 0;  // the start's answer: 1 move, 2 copy
  bool m_ending = false;
  int m_pointX = 0;
  int m_pointY = 0;
};
