/*
 * Checks the main frame's idle work step by step against a fake window system that writes each
 * action as a line of text. Queued messages go out first, one per step, then deferred edit texts,
 * and only with both lists empty does a step reach the buttons, the view, the hover timer and the
 * status animation. The hover tests follow the timer from being armed, through firing over a view,
 * to the cursor move that ends it. Two last tests use the default window system, whose posts land
 * in the recorded window messages.
 */
#include "app/idle_queue.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/process_state.h"
#include "platform/window_messages.h"

namespace {

// Distinct window identities; the queue never looks inside a window.
char g_windowIds[8];
// Valid for 0 to 7. The pointer serves only as an identity and must not be dereferenced.
Window* Win(int i) { return reinterpret_cast<Window*>(&g_windowIds[i]); }

// The inverse of Win, so that expected lines can name a window as w0 to w7; any other pointer,
// null included, gives "w?".
std::string Name(Window* w) {
  for (int i = 0; i < 8; ++i) {
    if (w == Win(i)) return "w" + std::to_string(i);
  }
  return "w?";
}

// A window system that answers as told and records every action as a line.
class RecordingWindows : public FrameWindowSystem {
 public:
  // Kept in the order of the calls, so comparing it checks the sequence as well as the content.
  std::vector<std::string> calls;
  std::string className = "Static";
  bool comboParent = false;
  bool helpMode = false;
  bool customizeOpen = false;
  bool enabled = true;
  bool focusInMini = false;
  bool drawing = false;
  bool messageBar = false;
  // Empty stands for a cursor position that cannot be read: CursorPosition then answers false and
  // leaves its output alone.
  std::optional<ScreenPoint> cursor;
  Window* view = nullptr;

  void PostMessage(Window* w, uint32_t message, uint64_t wParam, int64_t lParam) override {
    // The message is written as a number: a kWmCommand record for window 1 reads "post w1 273
    // 31534 0".
    calls.push_back("post " + Name(w) + " " + std::to_string(message) + " " + std::to_string(wParam) + " " +
                    std::to_string(lParam));
  }
  void SendCommand(Window* w, uint64_t id) override {
    calls.push_back("command " + Name(w) + " " + std::to_string(id));
  }
  std::string ClassName(Window*) override { return className; }
  void SelectAllAndReplace(Window* w, const std::string& text) override {
    calls.push_back("replace " + Name(w) + " " + text);
  }
  void SetText(Window* w, const std::string& text) override { calls.push_back("settext " + Name(w) + " " + text); }
  bool ParentIsComboBox(Window*) override { return comboParent; }
  void TellComboEditChanged(Window* w) override { calls.push_back("combo " + Name(w)); }
  bool InContextHelpMode() override { return helpMode; }
  bool CustomizeDialogOpen() override { return customizeOpen; }
  void CustomizeDialogFirstIdle() override { calls.push_back("customize"); }
  bool FrameEnabled() override { return enabled; }
  bool FocusInMiniFrame() override { return focusInMini; }
  void FocusToFrame() override { calls.push_back("focus"); }
  void UpdateChildFrameButtons() override { calls.push_back("buttons"); }
  void ActiveViewIdleUpdate() override { calls.push_back("view-idle"); }
  void SetHoverTimer(int ms) override { calls.push_back("set-timer " + std::to_string(ms)); }
  void KillHoverTimer() override { calls.push_back("kill-timer"); }
  void HideHoverTip() override { calls.push_back("hide-tip"); }
  bool CursorPosition(ScreenPoint* p) override {
    if (!cursor) return false;
    *p = *cursor;
    return true;
  }
  Window* ViewAt(ScreenPoint) override { return view; }
  bool AnyDocumentDrawing() override { return drawing; }
  void PlayStatusAnimation() override { calls.push_back("play"); }
  void StopStatusAnimation() override { calls.push_back("stop"); }
  bool MessageBarShown() override { return messageBar; }
  void SetMessageBarAnimation() override { calls.push_back("mbar"); }

  // Empties the list as it hands it over, so each check sees only what happened since the one
  // before.
  std::vector<std::string> Take() { return std::exchange(calls, {}); }
};

using Calls = std::vector<std::string>;

class IdleQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProcessState(); }
  void TearDown() override { ResetProcessState(); }

  RecordingWindows windows;
  // Built on windows, which therefore has to be declared first: it is constructed before the frame
  // and destroyed after it.
  MainFrameIdleQueue frame{windows};
  // One idle step; answers what it did.
  Calls Step() {
    frame.OnIdleStep();
    return windows.Take();
  }
};

TEST_F(IdleQueueTest, QueuedRecordsArriveInOrderOnePerPass) {
  // Without a delay no hover timer is armed, which keeps a set-timer line out of the last step
  // below.
  frame.SetHoverDelay(0);
  frame.QueuePostedMessage(Win(1), kWmCommand, 31534, 0);
  int64_t result = -1;
  // The frame message carries the window in its first parameter and the command id in the second.
  // It joins the same queue as a kWmCommand record with the id as wParam and 0 as lParam, hence
  // "post w2 273 32351 0".
  ASSERT_TRUE(frame.HandleFrameMessage(kFrameMsgQueueCommand, reinterpret_cast<uintptr_t>(Win(2)), 32351, &result));
  EXPECT_EQ(result, 0);
  // kWmUser is 1024, so this arrives as 1029; the negative lParam must keep its sign.
  frame.QueuePostedMessage(Win(3), kWmUser + 5, 7, -9);

  EXPECT_EQ(Step(), Calls{"post w1 273 31534 0"});
  EXPECT_EQ(Step(), Calls{"post w2 273 32351 0"});
  EXPECT_EQ(Step(), Calls{"post w3 1029 7 -9"});
  // The queue is drained: the step goes on to its other work.
  EXPECT_EQ(Step(), (Calls{"buttons", "view-idle", "stop"}));
}

TEST_F(IdleQueueTest, RecordGoesBeforeDeferredText) {
  frame.SetHoverDelay(0);
  // Queued before the message yet delivered after it: the message list has priority, whatever the
  // order of queuing.
  frame.QueueEditText(Win(4), "abc");
  frame.QueuePostedMessage(Win(1), kWmCommand, 31534, 0);
  EXPECT_EQ(Step(), Calls{"post w1 273 31534 0"});
  EXPECT_EQ(Step(), Calls{"settext w4 abc"});
  EXPECT_EQ(frame.PendingMessages(), 0u);
  EXPECT_EQ(frame.PendingTexts(), 0u);
}

// The class name decides how the text is set: an edit control gets its content selected and
// replaced, another window gets a plain set text. The combo box is told separately, after the
// text, whenever the parent is one, even for a Static.
TEST_F(IdleQueueTest, DeferredTextReachesTheWindowByItsKind) {
  struct Case {
    const char* className;
    bool comboParent;
    Calls expected;
  };
  const Case cases[] = {
      {"Edit", true, {"replace w5 1F", "combo w5"}},
      {"Edit", false, {"replace w5 1F"}},
      {"Static", false, {"settext w5 1F"}},
      {"Static", true, {"settext w5 1F", "combo w5"}},
      // Only the exact class name counts as an edit control.
      {"edit", false, {"settext w5 1F"}},
      {"EditEx", false, {"settext w5 1F"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.className) + (c.comboParent ? " in combo" : ""));
    windows.className = c.className;
    windows.comboParent = c.comboParent;
    frame.QueueEditText(Win(5), "1F");
    // The step ends after delivering a text, so no buttons or timer lines follow, although the
    // hover delay is at its initial value here.
    EXPECT_EQ(Step(), c.expected);
  }
}

TEST_F(IdleQueueTest, FrameMessageTextIsCopied) {
  char text[] = "before";
  int64_t result = -1;
  ASSERT_TRUE(frame.HandleFrameMessage(kFrameMsgDeferEditText, reinterpret_cast<uintptr_t>(Win(6)),
                                       reinterpret_cast<intptr_t>(text), &result));
  EXPECT_EQ(result, 0);
  // The message passes only a pointer. Changing the buffer before the step shows that the text was
  // copied when it was queued, so the sender may reuse its buffer at once.
  text[0] = 'X';
  EXPECT_EQ(Step(), Calls{"settext w6 before"});
}

TEST_F(IdleQueueTest, OnlyTheFrameMessagesAreHandled) {
  frame.SetHoverDelay(0);
  int64_t result = 0;
  // Numbers the queue does not know are answered with false and cause no action.
  EXPECT_FALSE(frame.HandleFrameMessage(1038, 0, 0, &result));
  EXPECT_FALSE(frame.HandleFrameMessage(1041, 0, 0, &result));
  EXPECT_TRUE(windows.Take().empty());
  // 1033 asks for one idle step.
  frame.QueuePostedMessage(Win(1), kWmCommand, 1, 0);
  // The step runs inside this call: the post is already recorded without a call to OnIdleStep.
  EXPECT_TRUE(frame.HandleFrameMessage(kFrameMsgIdleStep, 0, 0, &result));
  EXPECT_EQ(windows.Take(), Calls{"post w1 273 1 0"});
}

TEST_F(IdleQueueTest, ContextHelpModeDeliversNothingUntilItEnds) {
  frame.QueuePostedMessage(Win(1), kWmCommand, 31534, 0);
  frame.QueueEditText(Win(2), "t");
  windows.helpMode = true;
  // In help mode a step stops before any work, so even the buttons and the view are left alone,
  // and both lists keep their entries.
  for (int pass = 0; pass < 3; ++pass) EXPECT_TRUE(Step().empty());
  EXPECT_EQ(frame.PendingMessages(), 1u);
  EXPECT_EQ(frame.PendingTexts(), 1u);
  windows.helpMode = false;
  EXPECT_EQ(Step(), Calls{"post w1 273 31534 0"});
  EXPECT_EQ(Step(), Calls{"settext w2 t"});
}

TEST_F(IdleQueueTest, LaterStepsRunOnlyWhenBothListsAreEmpty) {
  struct Case {
    const char* name;
    bool customizeOpen;
    bool enabled;
    bool focusInMini;
    bool drawing;
    bool messageBar;
    Calls expected;
  };
  // An open customise dialog takes the place of the focus, button, view and timer work, even with
  // the frame enabled. A disabled frame skips that same work. The status animation and the message
  // bar are still handled in both situations.
  const Case cases[] = {
      {"plain", false, true, false, false, false, {"buttons", "view-idle", "set-timer 500", "stop"}},
      {"customise dialog open", true, true, true, true, false, {"customize", "play"}},
      {"frame disabled", false, false, true, false, true, {"stop", "mbar"}},
      {"focus in mini frame",
       false,
       true,
       true,
       true,
       true,
       {"focus", "buttons", "view-idle", "set-timer 500", "play", "mbar"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh pair for each case: a hover timer left running by one case would keep set-timer out
    // of the next.
    RecordingWindows w;
    w.customizeOpen = c.customizeOpen;
    w.enabled = c.enabled;
    w.focusInMini = c.focusInMini;
    w.drawing = c.drawing;
    w.messageBar = c.messageBar;
    MainFrameIdleQueue f(w);
    f.QueuePostedMessage(Win(1), kWmCommand, 2, 0);
    f.QueueEditText(Win(2), "x");
    f.OnIdleStep();
    EXPECT_EQ(w.Take(), Calls{"post w1 273 2 0"});
    f.OnIdleStep();
    EXPECT_EQ(w.Take(), Calls{"settext w2 x"});
    f.OnIdleStep();
    EXPECT_EQ(w.Take(), c.expected);
  }
}

TEST_F(IdleQueueTest, HoverTimerIsArmedOnlyWithADelay) {
  struct Case {
    int delay;
    Calls expected;
  };
  const Case cases[] = {
      {0, {"buttons", "view-idle", "stop"}},
      {500, {"buttons", "view-idle", "set-timer 500", "stop"}},
      {1200, {"buttons", "view-idle", "set-timer 1200", "stop"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    RecordingWindows w;
    MainFrameIdleQueue f(w);
    // The set-timer 500 lines of the other tests come from this initial delay.
    EXPECT_EQ(f.HoverDelay(), kInitialHoverDelay);
    f.SetHoverDelay(c.delay);
    f.OnIdleStep();
    EXPECT_EQ(w.Take(), c.expected);
    EXPECT_EQ(f.HoverTimerRunning(), c.delay != 0);
    // A running timer is not set again.
    f.OnIdleStep();
    EXPECT_EQ(w.Take(), (Calls{"buttons", "view-idle", "stop"}));
  }
}

TEST_F(IdleQueueTest, HoverTimerShowsOnlyWhenTheCursorRestsOverAView) {
  struct Case {
    const char* name;
    std::optional<ScreenPoint> cursor;
    bool overView;
    Calls expected;
  };
  const Case cases[] = {
      {"resting over a view", ScreenPoint{10, 20}, true, {"kill-timer", "command w7 30825"}},
      {"moved one pixel", ScreenPoint{11, 20}, true, {"kill-timer"}},
      {"moved one pixel down", ScreenPoint{10, 21}, true, {"kill-timer"}},
      {"not over a view", ScreenPoint{10, 20}, false, {"kill-timer"}},
      {"cursor unknown", std::nullopt, true, {"kill-timer"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingWindows w;
    MainFrameIdleQueue f(w);
    // Sets the position the timer later compares with. The idle step then arms the timer, and its
    // lines are thrown away so that only the timer's own actions are compared.
    f.OnCursorMoved({10, 20});
    f.OnIdleStep();
    w.Take();
    w.cursor = c.cursor;
    w.view = c.overView ? Win(7) : nullptr;
    // True in each case, because the timer belongs to the queue whether or not a hover follows.
    // The timer is killed first; the command goes to the view only if the cursor is still at
    // exactly 10,20.
    EXPECT_TRUE(f.OnTimer(kHoverTimerId));
    EXPECT_EQ(w.Take(), c.expected);
    EXPECT_FALSE(f.HoverTimerRunning());
    // Two expected lines mean that the command followed the kill.
    const bool shown = c.expected.size() == 2;
    EXPECT_EQ(f.HoverShown(), shown);
    // Not shown: the next idle step arms the timer again; shown: it stays off.
    f.OnIdleStep();
    const Calls rearm = {"buttons", "view-idle", "set-timer 500", "stop"};
    const Calls idle = {"buttons", "view-idle", "stop"};
    EXPECT_EQ(w.Take(), shown ? idle : rearm);
  }
}

TEST_F(IdleQueueTest, CursorMoveEndsAHover) {
  windows.cursor = ScreenPoint{3, 4};
  windows.view = Win(7);
  frame.OnCursorMoved({3, 4});
  frame.OnIdleStep();
  frame.OnTimer(kHoverTimerId);
  ASSERT_TRUE(frame.HoverShown());
  windows.Take();

  // Shown: a stray timer 100 does nothing, the same position is no move.
  EXPECT_TRUE(frame.OnTimer(kHoverTimerId));
  frame.OnCursorMoved({3, 4});
  EXPECT_TRUE(windows.Take().empty());

  frame.OnCursorMoved({3, 5});
  // No kill-timer line here: the timer was already stopped when it fired, so only the tip has to
  // go.
  EXPECT_EQ(windows.Take(), Calls{"hide-tip"});
  EXPECT_FALSE(frame.HoverShown());
  EXPECT_EQ(frame.LastCursorPosition(), (ScreenPoint{3, 5}));

  // Armed again at the next idle step; a move kills the running timer.
  frame.OnIdleStep();
  EXPECT_TRUE(frame.HoverTimerRunning());
  windows.Take();
  frame.OnCursorMoved({9, 9});
  // The opposite situation: the timer is running but nothing is shown yet, so there is no tip to
  // hide.
  EXPECT_EQ(windows.Take(), Calls{"kill-timer"});
  EXPECT_FALSE(frame.HoverTimerRunning());
}

TEST_F(IdleQueueTest, OtherTimersAreLeftToTheCaller) {
  frame.OnIdleStep();
  windows.Take();
  // False tells the caller to deal with the timer itself; the armed hover timer keeps running.
  EXPECT_FALSE(frame.OnTimer(1579));
  EXPECT_FALSE(frame.OnTimer(1));
  EXPECT_TRUE(windows.Take().empty());
  EXPECT_TRUE(frame.HoverTimerRunning());
}

// Without a window system the records go to the recorded window messages.
TEST_F(IdleQueueTest, DefaultWindowSystemPostsThroughWindowMessages) {
  FrameWindowSystem headless;
  MainFrameIdleQueue f(headless);
  f.QueuePostedMessage(Win(1), kWmCommand, 31534, 0);
  f.QueuePostedMessage(Win(2), kWmUser, 1, 2);
  // Queuing alone posts nothing; a record leaves only in an idle step.
  EXPECT_TRUE(RecordedWindowMessages().empty());
  f.OnIdleStep();
  ASSERT_EQ(RecordedWindowMessages().size(), 1u);
  f.OnIdleStep();
  const auto& sent = RecordedWindowMessages();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].window, Win(1));
  EXPECT_EQ(sent[0].message, kWmCommand);
  EXPECT_EQ(sent[0].wParam, 31534u);
  // The record tells posted messages from sent ones, and the queue posts.
  EXPECT_FALSE(sent[0].sent);
  EXPECT_EQ(sent[1].window, Win(2));
  EXPECT_EQ(sent[1].lParam, 2);
}

TEST_F(IdleQueueTest, RecordsLeftAtDestructionAreNotDelivered) {
  {
    // The inner block destroys the queue before the check, so a delivery from its destructor would
    // be seen.
    FrameWindowSystem headless;
    MainFrameIdleQueue f(headless);
    f.QueuePostedMessage(Win(1), kWmCommand, 31534, 0);
    f.QueueEditText(Win(2), "x");
  }
  EXPECT_TRUE(RecordedWindowMessages().empty());
}

}  // namespace
