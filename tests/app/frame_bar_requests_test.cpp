/*
 * Sends numbered requests to the handlers behind the message bar, the status bar and the tool
 * tips, and checks the texts and answers made for command tips, menu keys, the command history,
 * menu letters and the number pad. Recording subclasses take the calls, and a test compares what
 * they hold with the expected lines or fields. Texts and arrays travel as addresses cast into the
 * integer parameter. Progress requests pass through the recording status bar to the program's own
 * progress functions, where RecordingMessages scripts the ESC key, so that fixture resets the
 * process state before and after.
 */
#include "app/frame_bar_requests.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/main_frame_bars.h"
#include "app/process_state.h"
#include "platform/accel_key_table.h"
#include "platform/cmd_ctrl.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/support/temp_folder.h"

namespace {

// Each override that acts writes one line with its argument into calls, so a test compares the
// order as well as the number of calls. shown follows the last Show, because request 5 passes the
// answer of IsShown back to Show.
class FrameRecordingMessageBar : public FrameMessageBar {
 public:
  std::vector<std::string> calls;
  bool shown = true;
  void AddMessage(const std::string& text) override { calls.push_back("add " + text); }
  void Show(bool show) override {
    shown = show;
    calls.push_back(show ? "show" : "hide");
  }
  bool IsShown() override { return shown; }
  void SetTime(int64_t value) override { calls.push_back("time " + std::to_string(value)); }
  void ClearMessages() override { calls.push_back("clear"); }
  void OpenLogWindow(const std::string& text) override { calls.push_back("log open " + text); }
  void CloseLogWindow() override { calls.push_back("log close"); }
};

// Request parameters are 64-bit integers, so a text goes as its address. The characters must
// outlive the call; the string literals used here last for the whole program.
int64_t BarRequestParam(const char* text) { return reinterpret_cast<int64_t>(text); }

TEST(FrameMessageBarRequests, LogModeCollectsTheLinesAndShowsThemWhenItEnds) {
  // The two modes go out with request 4, one before and one after the two added lines. A switch
  // closes the log window first, whichever way it goes. Collected lines end in one line break
  // each: "first" gains one and "second\n" keeps its own, which gives "first\nsecond\n".
  const struct {
    std::vector<int> modes;
    std::vector<std::string> expected;
  } cases[] = {
      // 1 then 0: what was added meanwhile opens in the log window.
      {{1, 0}, {"log close", "add first", "add second\n", "log close", "log open first\nsecond\n"}},
      // 1 twice: the text starts again and no window opens.
      {{1, 1}, {"log close", "add first", "add second\n", "log close"}},
      // Never on: nothing is collected, no window.
      {{0, 0}, {"log close", "add first", "add second\n", "log close"}},
  };
  for (const auto& c : cases) {
    FrameRecordingMessageBar bar;
    FrameMessageBarRequests requests(bar);
    EXPECT_EQ(requests.Handle(4, c.modes[0]), 0);
    requests.Handle(0, BarRequestParam("first"));
    requests.Handle(0, BarRequestParam("second\n"));
    requests.Handle(4, c.modes[1]);
    EXPECT_EQ(bar.calls, c.expected);
    EXPECT_EQ(requests.LogMode(), c.modes[1] != 0);
  }
}

TEST(FrameMessageBarRequests, BarRequestsReachTheBar) {
  FrameRecordingMessageBar bar;
  FrameMessageBarRequests requests(bar);
  requests.Handle(1, 0);
  requests.Handle(5, 0);  // shown again as it is: hidden
  requests.Handle(2, 1);
  requests.Handle(3, 0);
  requests.Handle(0, 0);  // no text: an empty line
  requests.Handle(9, 0);  // unknown: nothing
  EXPECT_EQ(bar.calls, (std::vector<std::string>{"hide", "hide", "time 1", "clear", "add "}));
}

// A status bar whose panes record their texts and whose progress is the
// program's (platform/messages.h).
class FrameRecordingStatusBar : public FrameStatusBar {
 public:
  std::string message, command, argument, xyz[3];
  int64_t animation = -1;
  bool messageBarShown = false;
  void SetMessage(const char* text) override { message = text; }
  void SetCommand(const char* text) override { command = text; }
  void SetArgument(const char* text) override { argument = text; }
  void SetCoordinate(int axis, const char* text) override { xyz[axis] = text; }
  void SetMessageBarAnimation(int64_t value) override { animation = value; }
  bool MessageBarShown() override { return messageBarShown; }
  // The progress overrides forward to the platform functions instead of recording, so their
  // answers carry the ESC that RecordingMessages plays.
  int StartProgress(int lower, int upper, int step) override { return PlatformStartProgress(lower, upper, step); }
  int EndProgress() override { return PlatformEndProgress(); }
  int SetPosProgress(int position) override { return SBarSetPosProgress(position); }
  int OffsetPosProgress(int offset) override { return SBarOffsetPosProgress(offset); }
  bool ProgressShown() override { return SBarProgressRunning(); }
};

class FrameStatusRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    messages = std::make_unique<RecordingMessages>();
  }
  void TearDown() override {
    messages.reset();
    ResetProcessState();
  }
  std::unique_ptr<RecordingMessages> messages;
  FrameRecordingStatusBar bar;
};

TEST_F(FrameStatusRequestTest, PanesTakeTheirTexts) {
  const struct {
    uint64_t request;
    const char* text;
    std::string FrameRecordingStatusBar::*pane;
  } cases[] = {
      {0, "busy", &FrameRecordingStatusBar::message},
      {1, "Walk", &FrameRecordingStatusBar::command},
      {2, "90deg,", &FrameRecordingStatusBar::argument},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HandleStatusBarRequest(bar, c.request, BarRequestParam(c.text)), 0);
    EXPECT_EQ(bar.*c.pane, c.text);
  }
  // Requests 3 to 5 map to the axes 0 to 2. Request 4 carries a different number from its
  // neighbours, so a text on the wrong axis would show.
  for (uint64_t request : {3u, 4u, 5u})
    HandleStatusBarRequest(bar, request, BarRequestParam(request == 4 ? "2.5" : "1"));
  EXPECT_EQ(bar.xyz[1], "2.5");
  EXPECT_EQ(bar.xyz[2], "1");
  // The bar's animation only while the message bar is hidden.
  bar.messageBarShown = true;
  HandleStatusBarRequest(bar, 6, 1);
  EXPECT_EQ(bar.animation, -1);
  bar.messageBarShown = false;
  HandleStatusBarRequest(bar, 6, 1);
  EXPECT_EQ(bar.animation, 1);
  EXPECT_EQ(HandleStatusBarRequest(bar, 12, 0), 0);
}

TEST_F(FrameStatusRequestTest, OffsetRequestAnswersTheUsersEscSoTheLoopStops) {
  // ESC comes at the third progress step. Two offsets answer 0 and raise done to 2; the third
  // answers nonzero and ends the loop before the increment.
  messages->EscAtProgressStep(3);
  const int bounds[3] = {0, 100, 1};
  HandleStatusBarRequest(bar, 7, reinterpret_cast<int64_t>(bounds));
  EXPECT_EQ(HandleStatusBarRequest(bar, 11, 0), 1);
  int done = 0;
  while (done < 100 && HandleStatusBarRequest(bar, 10, 1) == 0) ++done;
  EXPECT_EQ(done, 2);
  EXPECT_NE(HandleStatusBarRequest(bar, 9, 50), 0);
  HandleStatusBarRequest(bar, 8, 0);
  EXPECT_EQ(HandleStatusBarRequest(bar, 11, 0), 0);
  // Without ESC the loop runs to its end.
  messages->EscAtProgressStep(0);
  HandleStatusBarRequest(bar, 7, reinterpret_cast<int64_t>(bounds));
  done = 0;
  while (done < 100 && HandleStatusBarRequest(bar, 10, 1) == 0) ++done;
  EXPECT_EQ(done, 100);
  HandleStatusBarRequest(bar, 8, 0);
}

class FrameRecordingTips : public FrameToolTips {
 public:
  // hidden keeps a null text apart from an empty one, since both are stored as "". The defaulted
  // comparison lets EXPECT_EQ compare whole vectors.
  struct Shown {
    int tip, x, y;
    std::string text;
    bool hidden;
    bool operator==(const Shown&) const = default;
  };
  std::vector<Shown> shown;
  void SetTip(int tip, const char* text, int x, int y, int, void*) override {
    shown.push_back({tip, x, y, text ? text : "", text == nullptr});
  }
};

class FrameTipHoverWindows : public FrameWindowSystem {
 public:
  ScreenPoint cursor{40, 60};
  Window* view = nullptr;
  bool CursorPosition(ScreenPoint* point) override {
    *point = cursor;
    return true;
  }
  Window* ViewAt(ScreenPoint) override { return view; }
};

class FrameTipStubView : public Window {
 public:
  int64_t HandleWindowMessage(uint32_t, uint64_t, int64_t) override { return 0; }
};

TEST(FrameTipRequest, KindsShowOnTheirTipsAtThePointOrTheLastCursor) {
  FrameTipHoverWindows windows;
  MainFrameIdleQueue hover(windows);
  hover.OnCursorMoved({40, 60});
  // A request starts with its kind, x and y. Both coordinates at -1 mean that no point was given,
  // and the cursor last reported to hover, 40 and 60, takes its place. Kind 2 needs tip2Enabled,
  // kind 3 shows without it and kind 4 shows nothing. A null text still reaches SetTip, which is
  // how a tip is taken away.
  const struct {
    FrameTipRequest request;
    bool tip2Enabled;
    std::vector<FrameRecordingTips::Shown> expected;
  } cases[] = {
      {{2, -1, -1, 0, "tip", nullptr}, true, {{2, 40, 60, "tip", false}}},
      // One coordinate negative is a point of the screen still.
      {{2, -1, 5, 0, "tip", nullptr}, true, {{2, -1, 5, "tip", false}}},
      {{2, 10, 20, 0, "tip", nullptr}, false, {}},
      {{3, 10, 20, 0, nullptr, nullptr}, false, {{3, 10, 20, "", true}}},
      // Hover information shows only while the frame shows a hover.
      {{1, 10, 20, 0, "hover", nullptr}, true, {}},
      {{4, 10, 20, 0, "tip", nullptr}, true, {}},
  };
  for (const auto& c : cases) {
    FrameRecordingTips tips;
    EXPECT_EQ(HandleTipRequest(tips, hover, c.tip2Enabled, c.request), 0);
    EXPECT_EQ(tips.shown, c.expected) << c.request.kind;
  }
  // The hover fires over a view: kind 1 shows now.
  FrameTipStubView view;
  windows.view = &view;
  // The view has to be in place before the timer fires, since ViewAt then decides whether a hover
  // shows.
  ASSERT_TRUE(hover.OnTimer(kHoverTimerId));
  ASSERT_TRUE(hover.HoverShown());
  FrameRecordingTips tips;
  HandleTipRequest(tips, hover, false, {1, -1, -1, 0, "hover", nullptr});
  EXPECT_EQ(tips.shown, (std::vector<FrameRecordingTips::Shown>{{1, 40, 60, "hover", false}}));
}

class FrameCommandTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    SetSettingsHomeForTest(home.path().c_str());
    ASSERT_TRUE(commands.Initialize(ProgramCommandTable()));
  }
  void TearDown() override { ResetProcessState(); }
  TempFolder home;
  CmdCtrl commands;
  AccelKeyTable defaults;
  AccelKeyTable user;
};

TEST_F(FrameCommandTextTest, TipJoinsTheDefaultKeysThenTheUsersAndCutsTheExplanation) {
  defaults.Set({kAccelCtrl, 'M', 32400});
  defaults.Set({0, 0x75, 32400});
  user.Set({kAccelAlt, 'M', 32400});
  user.Set({0, 0x76, 32403});
  // Keys appear in table order, defaults first: 32400 has Ctrl+M and F6 there and Alt+M from the
  // user. The explanation is cut at '*', so "*" leaves nothing and adds no second line. A command
  // without keys gets no brackets, and an id outside the table gives an empty text.
  const struct {
    int id;
    const char* explanation;
    const char* expected;  // UTF-8
  } cases[] = {
      {32400, "", "計測　( Ctrl+M , F6 , Alt+M )"},
      {32403, "面で切る*clip", "クリッピング　( F7 )\n面で切る"},
      {32402, "*", "図形情報"},
      {32402, "情報", "図形情報\n情報"},
      {12345, "x", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SjisToUtf8(CommandTipText(commands, defaults, user, c.id, Jp(c.explanation))), c.expected) << c.id;
  }
  // The menu shows one key: the default table's first, else the user's.
  EXPECT_EQ(MenuKeyName(defaults, user, 32400), "Ctrl+M");
  EXPECT_EQ(MenuKeyName(defaults, user, 32403), "F7");
  EXPECT_EQ(MenuKeyName(defaults, user, 32402), "");
}

TEST_F(FrameCommandTextTest, HistoryRecordsFlaggedCommandsOncePerUseAndNeverExit) {
  FilterFrameCommand(commands, 32386);  // the one history command of the table
  FilterFrameCommand(commands, 57665);
  FilterFrameCommand(commands, 32767);
  FilterFrameCommand(commands, 32400);  // no history flag
  FilterFrameCommand(commands, 4711);   // not in the table
  ASSERT_EQ(commands.HistoryCount(), 1);
  EXPECT_EQ(commands.GetHistory(0), 32386);
  FilterFrameCommand(commands, 32386);
  EXPECT_EQ(commands.HistoryCount(), 1);
  // A table whose exit row has the flag still keeps exit out.
  CmdCtrl flagged;
  // Both exit ids carry the same leading values here, so what keeps them out must be the ids
  // themselves. The row of zeros closes the table.
  const CmdUnit table[] = {{0x10, 0xFF, 0, 57665, 0, 0}, {0x10, 0xFF, 0, 32767, 0, 0}, {0, 0, 0, 0, 0, 0}};
  ASSERT_TRUE(flagged.Initialize(table));
  FilterFrameCommand(flagged, 57665);
  FilterFrameCommand(flagged, 32767);
  EXPECT_EQ(flagged.HistoryCount(), 0);
}

TEST(MenuCharMatch, OneMatchExecutesSeveralSelectTheNextFromTheHighlight) {
  const std::vector<std::string> texts = {" Open(&O)...", " Save(&S)", " Close(&C)", " Save as(&S)...", ""};
  // Letters match the character after '&' without regard to case. With two matches the search
  // starts after the highlighted item and wraps round: 's' from -1 gives 1, from 1 gives 3 and
  // from 3 gives 1 again. A single match executes wherever the highlight stands, even at 9, which
  // is past the list.
  const struct {
    int highlighted;
    char pressed;
    MenuCharAction action;
    int item;
  } cases[] = {
      {-1, 'o', MenuCharAction::kExecute, 0}, {2, 'O', MenuCharAction::kExecute, 0},
      {-1, 's', MenuCharAction::kSelect, 1},  {1, 's', MenuCharAction::kSelect, 3},
      {3, 's', MenuCharAction::kSelect, 1},   {-1, 'x', MenuCharAction::kIgnore, -1},
      {9, 'c', MenuCharAction::kExecute, 2},
  };
  for (const auto& c : cases) {
    const MenuCharAnswer answer = MenuCharMatch(texts, c.highlighted, c.pressed);
    EXPECT_EQ(answer.action, c.action) << c.highlighted << c.pressed;
    EXPECT_EQ(answer.item, c.item) << c.highlighted << c.pressed;
  }
  EXPECT_EQ(MenuCharMatch({}, -1, 'a').action, MenuCharAction::kIgnore);
  // Japanese texts carry their key in ASCII.
  EXPECT_EQ(MenuCharMatch({Jp("開く(&O)...")}, -1, 'o').action, MenuCharAction::kExecute);
}

}  // namespace

namespace {

TEST(FrameCursorOverView, OnlyTheMoveOffTheViewsClears) {
  FrameCursorOverView cursor;
  // One object takes the whole sequence, since each answer depends on the move before. The step
  // from true to false clears, here the fourth and the seventh move; the first move clears nothing
  // because no view was left.
  const struct {
    bool overView;
    bool clears;
  } moves[] = {{false, false}, {true, false}, {true, false}, {false, true},
               {false, false}, {true, false}, {false, true}};
  for (const auto& move : moves) EXPECT_EQ(cursor.Moved(move.overView), move.clears);
}

}  // namespace

namespace {

TEST(NumPadKey, DigitsPointSignAndCorrections) {
  // A second point is refused. '-' adds or removes the leading sign, on an empty text too, 'B'
  // drops the last character if there is one, and 'C' drops the whole text with its sign. Other
  // characters, the comma among them, leave the text as it was.
  const struct {
    const char* text;
    char key;
    const char* after;
  } cases[] = {
      {"", '1', "1"},     {"12", '0', "120"}, {"12", '.', "12."}, {"1.2", '.', "1.2"},
      {"12", '-', "-12"}, {"-12", '-', "12"}, {"", '-', "-"},     {"125", 'B', "12"},
      {"", 'B', ""},      {"-1.5", 'C', ""},  {"12", 'x', "12"},  {"12", ',', "12"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumPadKey(c.text, c.key), c.after) << c.text << " " << c.key;
}

}  // namespace
