#pragma once
// What the main frame answers its bars: the message-bar requests (message
// 1034, the log mode and its window among them), the tip requests (1035),
// the status-bar requests (1036), the tool tip texts of the commands, the
// menu-character search of the menus and the frame's command filter (the
// command history). Plain C++: the bars themselves are the window
// system's, reached through the interfaces below.
#include <cstdint>
#include <string>
#include <vector>

#include "app/idle_queue.h"

class AccelKeyTable;
class CmdCtrl;

constexpr uint32_t kFrameMsgMessageBar = 1034;
constexpr uint32_t kFrameMsgTip = 1035;
constexpr uint32_t kFrameMsgStatusBar = 1036;

// The message bar and the log window.
class FrameMessageBar {
 public:
  virtual ~FrameMessageBar() = default;
  virtual void AddMessage(const std::string& text) = 0;
  virtual void Show(bool show) = 0;
  virtual bool IsShown() = 0;
  virtual void SetTime(int64_t value) = 0;
  virtual void ClearMessages() = 0;
  // The log window with the collected text; closing one not open does
  // nothing.
  virtual void OpenLogWindow(const std::string& text) = 0;
  virtual void CloseLogWindow() = 0;
};

// The message-bar requests: wParam the action, lParam its value (request 0:
// a CP932 text).
class FrameMessageBarRequests {
 public:
  explicit FrameMessageBarRequests(FrameMessageBar& bar) : m_bar(bar) {}
  // 0 add a message (kept for the log too while the log mode is on), 1
  // show or hide, 2 the bar's timing, 3 clear, 4 the log mode (1 starts
  // collecting, 0 shows what was collected in the log window), 5 show the
  // bar again as it is. Answers 0.
  int64_t Handle(uint64_t wParam, int64_t lParam);
  // The same for a text (request 0) without a pointer.
  void AddMessage(const std::string& text);
  void SetLogMode(int on);
  bool LogMode() const { return m_logMode != 0; }
  const std::string& LogText() const { return m_logText; }

 private:
  FrameMessageBar& m_bar;
  int m_logMode = 0;
  std::string m_logText;
};

// The status bar's panes and its progress.
class FrameStatusBar {
 public:
  virtual ~FrameStatusBar() = default;
  virtual void SetMessage(const char* text) = 0;
  virtual void SetCommand(const char* text) = 0;
  virtual void SetArgument(const char* text) = 0;
  // axis 0 X, 1 Y, 2 Z.
  virtual void SetCoordinate(int axis, const char* text) = 0;
  virtual void SetMessageBarAnimation(int64_t value) = 0;
  virtual bool MessageBarShown() = 0;
  virtual int StartProgress(int lower, int upper, int step) = 0;
  virtual int EndProgress() = 0;
  // Both answer non-zero when the user pressed ESC.
  virtual int SetPosProgress(int position) = 0;
  virtual int OffsetPosProgress(int offset) = 0;
  virtual bool ProgressShown() = 0;
};

// The status-bar request: wParam the action, lParam a CP932 text (0 to 5),
// three ints (7) or the value. The answers of the progress requests are
// the bar's (request 10: non-zero when the user pressed ESC), request 11
// answers 1 while a progress shows; the rest 0. An unknown request answers
// 0 and does nothing.
int64_t HandleStatusBarRequest(FrameStatusBar& bar, uint64_t wParam, int64_t lParam);

// The progress as platform/messages.h runs it, for a bar whose progress is
// the program's one progress.
int PlatformStartProgress(int lower, int upper, int step);
int PlatformEndProgress();

// A tip request's record (lParam of message 1035).
struct FrameTipRequest {
  int kind = 0;  // 1 the hover information of the 2D views, 2 and 3 tips of the bars
  int x = 0;     // screen point; both negative: the last cursor position
  int y = 0;
  int flags = 0;
  const char* text = nullptr;  // CP932; null hides the tip
  void* window = nullptr;
};

class FrameToolTips {
 public:
  virtual ~FrameToolTips() = default;
  // tip 1, 2 or 3; a null text hides it.
  virtual void SetTip(int tip, const char* text, int x, int y, int flags, void* window) = 0;
};

// Shows the request on its tip: kind 1 only while the hover information is
// shown, kind 2 only while tip 2 is enabled, kind 3 always, other kinds
// never. Answers 0.
int64_t HandleTipRequest(FrameToolTips& tips, const MainFrameIdleQueue& hover, bool tip2Enabled,
                         const FrameTipRequest& request);

// The tool tip text of a command: its name; its keys (the default table's,
// then the user's) joined by " , " in "　( ... )"; the explanation (the
// part before a "*") after a line end. Empty for a command without a name.
std::string CommandTipText(const CmdCtrl& commands, const AccelKeyTable& defaultKeys, const AccelKeyTable& userKeys,
                           int id, const std::string& explanation = std::string());
// The key a menu item shows: the default table's, else the user's.
std::string MenuKeyName(const AccelKeyTable& defaultKeys, const AccelKeyTable& userKeys, int id);

// What a menu does with a pressed character.
enum class MenuCharAction { kIgnore, kExecute, kSelect };
struct MenuCharAnswer {
  MenuCharAction action = MenuCharAction::kIgnore;
  int item = -1;  // the item executed or selected
};
// Searches the items' texts (CP932) for "&" and the character in upper
// case, from the item after the highlighted one (-1: none) round to it:
// one item found executes it, several select the first found.
MenuCharAnswer MenuCharMatch(const std::vector<std::string>& texts, int highlighted, char pressed);

// Whether the cursor's last move was over a view (a 2D view or a 3D
// window): a move off the views clears what they showed (tips 1 and 2 and
// the status bar's panes), once.
class FrameCursorOverView {
 public:
  // True when this move leaves the views: the previous one was over a
  // view and this one is not.
  bool Moved(bool overView) {
    const bool left = m_over && !overView;
    m_over = overView;
    return left;
  }

 private:
  bool m_over = false;
};

// The numeric keypad of an editable combo box's edit field: the text after
// a key of the pad ('0'..'9', '.', '-' to switch the sign, 'B' to take the
// last character back, 'C' to clear). A second point, or a key the pad
// does not have, leaves the text.
std::string NumPadKey(const std::string& text, char key);

// The frame's command filter, before the command runs: a command of the
// table with the history flag is recorded in the history (the table's
// first row and exit never are).
void FilterFrameCommand(CmdCtrl& commands, int id);
