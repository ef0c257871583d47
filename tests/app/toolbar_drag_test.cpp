/*
 * Checks the routing of tool-bar notices and the state handling of a button drag without a real
 * window. RouteToolbarNotice is a plain function, tested with a table of ids. ToolBarButtonDrag
 * talks to its surroundings through ToolBarDragHost, so the drag tests give it a recording host,
 * set that host's answers, feed in mouse, key and capture events, and compare the ordered call
 * log. The host and the drag refer to each other: the drag calls the host, and the host's mouse
 * release calls back into the drag.
 */
#include "app/toolbar_drag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_frame_bars.h"

namespace {

// The ids sit on both sides of the range edges: 30799 has no receiver while 30800 goes to the
// view, and 32767 still goes to the view while 32768 has none. Select and fill share a receiver in
// each row. Edit text differs inside 30800 to 30899 and 31000 to 31099, where it is ignored;
// kIgnored is a separate result from kNone.
TEST(ToolbarNoticeRouteTest, EachNoticeGoesToTheReceiverOfItsRange) {
  using R = ToolbarNoticeReceiver;
  const struct {
    uint32_t id;
    R select;  // 1030
    R edit;    // 1031
    R fill;    // 1032
  } cases[] = {
      {31000, R::kFrame, R::kIgnored, R::kFrame}, {31005, R::kFrame, R::kIgnored, R::kFrame},
      {31099, R::kFrame, R::kIgnored, R::kFrame}, {30800, R::kView, R::kIgnored, R::kView},
      {30830, R::kView, R::kIgnored, R::kView},   {30899, R::kView, R::kIgnored, R::kView},
      {30901, R::kView, R::kView, R::kView},      {31100, R::kView, R::kView, R::kView},
      {31299, R::kView, R::kView, R::kView},      {31300, R::kView, R::kView, R::kView},
      {31404, R::kView, R::kView, R::kView},      {31499, R::kView, R::kView, R::kView},
      {31500, R::kView, R::kView, R::kView},      {32767, R::kView, R::kView, R::kView},
      {30799, R::kNone, R::kNone, R::kNone},      {32768, R::kNone, R::kNone, R::kNone},
      {57600, R::kNone, R::kNone, R::kNone},      {0, R::kNone, R::kNone, R::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RouteToolbarNotice(kFrameMsgToolBarSelect, c.id), c.select) << c.id;
    EXPECT_EQ(RouteToolbarNotice(kFrameMsgToolBarEditText, c.id), c.edit) << c.id;
    EXPECT_EQ(RouteToolbarNotice(kFrameMsgToolBarFill, c.id), c.fill) << c.id;
  }
  // The drag start is no notice of a range.
  EXPECT_EQ(RouteToolbarNotice(kFrameMsgToolBarDrag, 31300), R::kNone);
}

const char* ToolBarDragCursorName(ToolBarDragCursor cursor) {
  switch (cursor) {
    case ToolBarDragCursor::kMove:
      return "move";
    case ToolBarDragCursor::kRemove:
      return "remove";
    case ToolBarDragCursor::kCopy:
      return "copy";
    case ToolBarDragCursor::kStandard:
      break;
  }
  // Reached by kStandard through its break, and also by a value outside the enumerators, so the
  // function returns a string in either case.
  return "standard";
}

// The tool bars and the window system of a drag, as a log of calls.
class RecordingDragHost : public ToolBarDragHost {
 public:
  // Holds the calls in the order they came. The tests compare the whole vector, so an extra,
  // missing or reordered call fails.
  std::vector<std::string> calls;
  int startAnswer = 1;
  int moveAnswer = 1;
  bool dragging = false;
  bool dialogOpen = false;
  bool onDialog = false;
  int clientX = 10;
  int clientY = 20;
  ToolBarButtonDrag* drag = nullptr;  // told of the capture's loss when the mouse is released

  void CaptureMouse() override { calls.push_back("capture"); }
  // Calls back into the drag before returning, so OnCaptureChanged runs nested inside the drag's
  // own release. With drag left null the release is only logged.
  void ReleaseMouse() override {
    calls.push_back("release");
    // The window system reports the capture's change at once.
    if (drag) drag->OnCaptureChanged();
  }
  void SetCursor(ToolBarDragCursor cursor) override {
    calls.push_back(std::string("cursor ") + ToolBarDragCursorName(cursor));
  }
  void CursorClientPosition(int* x, int* y) override {
    *x = clientX;
    *y = clientY;
  }
  int StartDrag(int bar, int button) override {
    calls.push_back("start " + std::to_string(bar) + " " + std::to_string(button));
    // Answers 1 and 2 begin a drag; with 0 or 3 the host stays idle.
    dragging = startAnswer == 1 || startAnswer == 2;
    return startAnswer;
  }
  int MoveDrag(int x, int y, bool overDialog) override {
    calls.push_back("move " + std::to_string(x) + "," + std::to_string(y) + (overDialog ? " dialog" : ""));
    return moveAnswer;
  }
  void EndDrag() override {
    calls.push_back("end");
    dragging = false;
  }
  void CancelDrag() override {
    calls.push_back("cancel");
    dragging = false;
  }
  bool Dragging() override { return dragging; }
  // Gives each bar and button used here a distinct command: bar 2, button 3 makes 30000 + 20 + 3 =
  // 30023, the number expected in the log.
  int ButtonCommand(int bar, int button) override { return 30000 + bar * 10 + button; }
  bool CustomiseDialogOpen() override { return dialogOpen; }
  bool OnCustomiseDialog(int, int) override { return onDialog; }
  void ShowCustomiseCommand(int command) override { calls.push_back("dialog " + std::to_string(command)); }
};

using DragCalls = std::vector<std::string>;

// The mouse is captured before the bar is asked, so an answer that starts no drag must be followed
// by a release. Answers 1 and 0 name the command to an open dialog; the copy answer 2 and the row
// with answer 3 on bar 0 do not.
TEST(ToolBarButtonDragTest, StartTakesTheMouseAsTheBarsAnswer) {
  const struct {
    int answer;
    bool dialogOpen;
    uint64_t bar;
    DragCalls calls;
    bool dragging;
  } cases[] = {
      {1, false, 2, {"capture", "start 2 3", "cursor move"}, true},
      {1, true, 2, {"capture", "start 2 3", "cursor move", "dialog 30023"}, true},
      {2, true, 2, {"capture", "start 2 3", "cursor copy"}, true},
      {0, false, 2, {"capture", "start 2 3", "release"}, false},
      // No drag, yet the open dialog learns the button's command.
      {0, true, 2, {"capture", "start 2 3", "release", "dialog 30023"}, false},
      {3, true, 0, {"capture", "start 0 3", "release"}, false},
  };
  for (const auto& c : cases) {
    RecordingDragHost host;
    host.startAnswer = c.answer;
    host.dialogOpen = c.dialogOpen;
    ToolBarButtonDrag drag(host);
    // Can be set only after the drag exists, since the drag's constructor needs the host. The host
    // is declared first and so outlives the drag.
    host.drag = &drag;
    EXPECT_EQ(drag.OnDragStart(c.bar, 3), 1);
    EXPECT_EQ(host.calls, c.calls) << c.answer;
    EXPECT_EQ(drag.Dragging(), c.dragging);
  }
}

TEST(ToolBarButtonDragTest, MovesFollowTheCursorAndChangeItOnlyForAMove) {
  const struct {
    int startAnswer;
    int moveAnswer;
    bool onDialog;
    DragCalls calls;
  } cases[] = {
      {1, 1, false, {"move 100,200", "cursor move"}},
      {1, 2, true, {"move 100,200 dialog", "cursor remove"}},
      {1, 0, false, {"move 100,200", "cursor standard"}},
      {2, 2, false, {"move 100,200"}},  // a copy keeps its cursor
  };
  for (const auto& c : cases) {
    RecordingDragHost host;
    host.startAnswer = c.startAnswer;
    host.moveAnswer = c.moveAnswer;
    host.dialogOpen = true;
    host.onDialog = c.onDialog;
    ToolBarButtonDrag drag(host);
    drag.OnDragStart(1, 0);
    // Drops the calls logged by the start, leaving only those of the moves to compare.
    host.calls.clear();
    // The cursor where the drag started: nothing moved.
    EXPECT_FALSE(drag.OnMouseMove(10, 20, 100, 200));
    // The first pair decides whether the cursor moved, measured against the host's 10,20 at the
    // start; the second pair is what reaches MoveDrag, hence "move 100,200" in the log.
    EXPECT_TRUE(drag.OnMouseMove(11, 20, 100, 200));
    EXPECT_EQ(host.calls, c.calls);
    // The same place again is no move.
    EXPECT_FALSE(drag.OnMouseMove(11, 20, 100, 200));
    EXPECT_EQ(host.calls, c.calls);
  }
}

// A drop ends the drag before releasing the mouse, while the three cancels release first. During
// those releases the host still reports a drag, so the nested OnCaptureChanged must not start a
// second cancel; it would show as extra calls.
TEST(ToolBarButtonDragTest, ReleasePlacesTheButtonAndCancelsLeaveItWhereItWas) {
  const struct {
    const char* name;
    int action;  // 0 button up, 1 Esc, 2 command 31000, 3 capture lost
    bool consumed;
    DragCalls calls;
  } cases[] = {
      {"button up", 0, true, {"end", "release", "cursor standard"}},
      {"Esc", 1, true, {"release", "cancel", "cursor standard"}},
      {"31000", 2, true, {"release", "cancel", "cursor standard"}},
      {"capture lost", 3, true, {"release", "cancel", "cursor standard"}},
  };
  for (const auto& c : cases) {
    RecordingDragHost host;
    ToolBarButtonDrag drag(host);
    host.drag = &drag;  // its own releases are no loss of the capture
    drag.OnDragStart(1, 0);
    host.calls.clear();
    // OnCaptureChanged's row keeps this initial value, as that case assigns no result.
    bool consumed = true;
    switch (c.action) {
      case 0:
        consumed = drag.OnLeftButtonUp();
        break;
      case 1:
        consumed = drag.OnEscape();
        break;
      case 2:
        consumed = drag.Cancel();
        break;
      default:
        drag.OnCaptureChanged();
        break;
    }
    EXPECT_EQ(consumed, c.consumed) << c.name;
    EXPECT_EQ(host.calls, c.calls) << c.name;
    EXPECT_FALSE(drag.Dragging()) << c.name;
  }
}

TEST(ToolBarButtonDragTest, WithoutADragNothingIsTakenAndEscPasses) {
  RecordingDragHost host;
  ToolBarButtonDrag drag(host);
  EXPECT_FALSE(drag.OnEscape());
  EXPECT_FALSE(drag.Cancel());
  EXPECT_FALSE(drag.OnLeftButtonUp());
  // The point differs from the host's 10,20, so the refusal does not come from an unmoved cursor.
  EXPECT_FALSE(drag.OnMouseMove(1, 2, 3, 4));
  drag.OnCaptureChanged();
  EXPECT_TRUE(host.calls.empty());
}

}  // namespace
