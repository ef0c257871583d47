#pragma once
// The main frame's idle work: a first-in-first-out queue of messages to post
// later, a list of texts to put into edit controls later, and the hover timer
// of the 2D views. Both lists are worked off one item per idle step, so that
// every item reaches its window after the UI has settled and the message loop
// stays responsive. Everything the step needs from the window system goes
// through FrameWindowSystem, which tests replace by a recorder.
#include <cstdint>
#include <deque>
#include <string>

#include "platform/window_messages.h"

// Message and command numbers the frame uses.
constexpr uint32_t kFrameMsgIdleStep = 1033;       // run one idle step
constexpr uint32_t kFrameMsgQueueCommand = 1039;   // wParam window, lParam command id
constexpr uint32_t kFrameMsgDeferEditText = 1040;  // wParam window, lParam const char* text
constexpr unsigned kHoverTimerId = 100;
constexpr uint64_t kCmdShowHoverInfo = 30825;
constexpr int kInitialHoverDelay = 500;

struct ScreenPoint {
  int x = 0;
  int y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// What the idle step asks of the window system. The defaults are those of a
// program without windows: messages go to platform/window_messages.h, every
// question answers "no" and every action does nothing.
class FrameWindowSystem {
 public:
  virtual ~FrameWindowSystem() = default;

  virtual void PostMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam);
  // Sends WM_COMMAND with the id to the window.
  virtual void SendCommand(Window* window, uint64_t commandId);

  virtual std::string ClassName(Window* window);
  // Selects all text of an edit control and replaces the selection, so that
  // the change can be undone and the owner hears of it.
  virtual void SelectAllAndReplace(Window* edit, const std::string& text);
  virtual void SetText(Window* window, const std::string& text);
  virtual bool ParentIsComboBox(Window* window);
  // Tells the combo box that owns the edit that its text changed and that the
  // change is accepted.
  virtual void TellComboEditChanged(Window* edit);

  virtual bool InContextHelpMode();
  virtual bool CustomizeDialogOpen();
  virtual void CustomizeDialogFirstIdle();
  virtual bool FrameEnabled();
  // Whether the keyboard focus is in a mini frame or in a 2D view of one.
  virtual bool FocusInMiniFrame();
  virtual void FocusToFrame();
  virtual void UpdateChildFrameButtons();
  virtual void ActiveViewIdleUpdate();

  virtual void SetHoverTimer(int delayMs);
  virtual void KillHoverTimer();
  virtual void HideHoverTip();
  // False when the cursor position cannot be read.
  virtual bool CursorPosition(ScreenPoint* point);
  // The 2D view under the screen point, null when there is none.
  virtual Window* ViewAt(ScreenPoint point);

  // Default: any drawing of the open-drawing list (app/document_list.h).
  virtual bool AnyDocumentDrawing();
  virtual void PlayStatusAnimation();
  virtual void StopStatusAnimation();
  virtual bool MessageBarShown();
  virtual void SetMessageBarAnimation();
};

class MainFrameIdleQueue {
 public:
  // The window system must outlive the queue.
  explicit MainFrameIdleQueue(FrameWindowSystem& windows);
  MainFrameIdleQueue(const MainFrameIdleQueue&) = delete;
  MainFrameIdleQueue& operator=(const MainFrameIdleQueue&) = delete;

  // Appends a message to post at a later idle step. Dropped silently when
  // memory runs out.
  void QueuePostedMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam);
  // Appends a text for the window's next idle step. Dropped silently when
  // memory runs out.
  void QueueEditText(Window* window, const std::string& text);

  // Messages 1033, 1039 and 1040. True when the message is one of them
  // (*result is then 0); false leaves it to the caller.
  bool HandleFrameMessage(uint32_t message, uint64_t wParam, int64_t lParam, int64_t* result);

  void OnIdleStep();
  // True when the timer is the hover timer (handled here); other timers
  // belong to the caller's default handling.
  bool OnTimer(unsigned timerId);
  // The cursor moved to a screen point: ends a hover.
  void OnCursorMoved(ScreenPoint point);

  void SetHoverDelay(int delayMs) { m_hoverDelay = delayMs; }
  int HoverDelay() const { return m_hoverDelay; }
  bool HoverTimerRunning() const { return m_hoverTimerRunning; }
  bool HoverShown() const { return m_hoverShown; }
  ScreenPoint LastCursorPosition() const { return m_lastCursor; }
  size_t PendingMessages() const { return m_posted.size(); }
  size_t PendingTexts() const { return m_texts.size(); }

 private:
  struct PostedMessage {
    Window* window;
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
  };
  struct EditText {
    Window* window;
    std::string text;
  };

  void DeliverText(const EditText& item);

  FrameWindowSystem& m_windows;
  std::deque<PostedMessage> m_posted;
  std::deque<EditText> m_texts;
  ScreenPoint m_lastCursor;
  int m_hoverDelay = kInitialHoverDelay;
  bool m_hoverTimerRunning = false;
  bool m_hoverShown = false;
};
