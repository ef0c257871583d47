/*
 * Drives the message functions and checks what reaches the current MessageBackend. A
 * RecordingMessages takes the console's place for as long as it lives and keeps boxes, bar lines,
 * panes and progress steps for the tests to read. Once SetBarWindow has named a window, pane and
 * log mode calls become messages to it instead. All this is process state, so the fixture resets
 * it around each test.
 */
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <csignal>

#include "platform/layer_reset.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "platform/window_messages.h"

namespace {

class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetPlatformLayer(); }
  void TearDown() override { ResetPlatformLayer(); }
};

TEST_F(MessagesTest, BoxesAreRecordedWithKindCaptionAndText) {
  RecordingMessages rec;
  MBErrorO(Jp("閉じる"), Jp("コマンドが実行中です。"));
  MBWarningO("Caption", "Text");
  FailMsg(Jp("失敗"), 20, 3);
  // The failure message is kept in a list of its own, so only two boxes are counted.
  ASSERT_EQ(rec.Boxes().size(), 2u);
  EXPECT_EQ(rec.Boxes()[0].kind, BoxKind::Error);
  // The caption is stored in the program's CP932 bytes and needs converting, while BoxTextsUtf8
  // has already done so.
  EXPECT_EQ(SjisToUtf8(rec.Boxes()[0].caption), "閉じる");
  EXPECT_EQ(rec.BoxTextsUtf8()[0], "コマンドが実行中です。");
  EXPECT_EQ(rec.Boxes()[1].kind, BoxKind::Warning);
  ASSERT_EQ(rec.FailTextsUtf8().size(), 1u);
  EXPECT_EQ(rec.FailTextsUtf8()[0], "失敗");
}

TEST_F(MessagesTest, ScriptedAnswersThenDefaults) {
  RecordingMessages rec;
  // Answers are used up in order. Both differ from the first button, which the calls below name as
  // default, so they can only come from the script.
  rec.ScriptAnswers({kIdCancel, kIdNo});
  EXPECT_EQ(MBWarningOC("c", "t", 1), kIdCancel);
  EXPECT_EQ(MBQuestionYN("c", "t", 1), kIdNo);
  // Without a script each box takes its default button.
  struct Case {
    int (*box)(const char*, const char*, int);
    int def;
    int answer;
  } cases[] = {
      {MBWarningOC, 1, kIdOk},      {MBWarningOC, 2, kIdCancel}, {MBInformationOC, 1, kIdOk},
      {MBInformationYN, 1, kIdYes}, {MBErrorYN, 2, kIdNo},       {MBQuestionYN, 1, kIdYes},
  };
  // The default counts buttons from 1: 2 picks Cancel in an OK/Cancel box and No in a Yes/No box.
  for (const auto& c : cases) EXPECT_EQ(c.box("c", "t", c.def), c.answer);
  EXPECT_EQ(MBErrorO("c", "t"), kIdOk);
}

TEST_F(MessagesTest, EscAtProgressStepStopsTheLoop) {
  for (int escAt : {1, 4, 10}) {
    RecordingMessages rec;
    rec.EscAtProgressStep(escAt);
    SBarStartProgress(0, 100, 1);
    int done = 0;
    for (int i = 0; i < 100; ++i) {
      // A non-zero answer asks the loop to stop. The step that reports Esc is recorded but its
      // work is not done: with Esc at 4, three rounds finish and four steps are seen.
      if (SBarOffsetPosProgress(1)) break;
      ++done;
    }
    SBarEndProgress();
    EXPECT_EQ(done, escAt - 1);
    EXPECT_EQ(rec.ProgressSteps(), escAt);
    EXPECT_EQ(rec.Events().back().type, RecordingMessages::Event::ProgressEnd);
  }
}

TEST_F(MessagesTest, ProgressPositionsAreRelativeToTheStart) {
  RecordingMessages rec;
  // The range 10 to 30 has a total of 20. Position 15 is recorded as 5, and moving on by 5 reaches
  // 20, recorded as 10.
  SBarStartProgress(10, 30, 1);
  EXPECT_EQ(SBarSetPosProgress(15), 0);
  EXPECT_EQ(SBarOffsetPosProgress(5), 0);
  SBarEndProgress();
  SBarEndProgress();  // a second end is harmless
  std::vector<int> positions;
  int ends = 0;
  for (const auto& e : rec.Events()) {
    if (e.type == RecordingMessages::Event::ProgressStep) {
      positions.push_back(e.value);
      EXPECT_EQ(e.total, 20);
    }
    if (e.type == RecordingMessages::Event::ProgressEnd) ++ends;
  }
  EXPECT_EQ(positions, (std::vector<int>{5, 10}));
  EXPECT_EQ(ends, 1);
}

TEST_F(MessagesTest, MessageBarFormatsArgumentsAndNeverReadsThemAsFormats) {
  RecordingMessages rec;
  // Read as a format, this text would fetch arguments that do not exist, and %n would even write
  // through one. As an argument to %s it must arrive unchanged.
  const char* fromFile = "100%s %d %n";
  MBarAddText("line %d: %s", 3, fromFile);
  MBarAddText("%s", Jp("開く"));
  ASSERT_EQ(rec.MessageBarUtf8().size(), 2u);
  EXPECT_EQ(rec.MessageBarUtf8()[0], "line 3: 100%s %d %n");
  EXPECT_EQ(rec.MessageBarUtf8()[1], "開く");
}

TEST_F(MessagesTest, RecorderRestoresTheConsoleWhenDone) {
  MessageBackend* console = &CurrentMessageBackend();
  {
    RecordingMessages rec;
    EXPECT_EQ(&CurrentMessageBackend(), &rec);
  }
  EXPECT_EQ(&CurrentMessageBackend(), console);
}

}  // namespace

namespace {

TEST_F(MessagesTest, CtrlCDuringConsoleProgressCountsAsEsc) {
  // No recorder is made here, because the interrupt handling under test belongs to the console's
  // progress.
  SBarStartProgress(0, 10, 1);
  EXPECT_EQ(SBarOffsetPosProgress(1), 0);
  // raise returns only after the handler has run, so the very next step must report the interrupt.
  std::raise(SIGINT);
  EXPECT_NE(SBarOffsetPosProgress(1), 0);
  SBarEndProgress();
  // Outside progress the interrupt is the program's default again.
  struct sigaction sa {};
  // With a null new action sigaction only reads the current one.
  sigaction(SIGINT, nullptr, &sa);
  EXPECT_EQ(sa.sa_handler, SIG_DFL);
}

}  // namespace

namespace {

TEST_F(MessagesTest, StatusPanesShowNumbersWithThreeDecimalsAndClearTogether) {
  RecordingMessages rec;
  SBarSetXYZ(1.5, -2000.25, 1e15);
  EXPECT_EQ(rec.PaneText(StatusPane::kX), "1.500");
  EXPECT_EQ(rec.PaneText(StatusPane::kY), "-2000.250");
  // Past any drawing: nothing rather than a row of digits.
  EXPECT_EQ(rec.PaneText(StatusPane::kZ), "");
  SBarSetXYZ(1, 2, 3);
  // A plan point leaves no height from the point before.
  SBarSetXY(4, 5);
  EXPECT_EQ(rec.PaneText(StatusPane::kX), "4.000");
  EXPECT_EQ(rec.PaneText(StatusPane::kZ), "");
  SBarSetCmd("Walk");
  SBarSetArg("90deg,");
  SBarSetCmdID(32400);
  EXPECT_EQ(rec.PaneText(StatusPane::kCommand), "Walk");
  EXPECT_EQ(rec.PaneText(StatusPane::kArgument), "90deg,");
  EXPECT_EQ(rec.CommandId(), 32400);
  SBarClearXYZ();
  for (StatusPane pane : {StatusPane::kX, StatusPane::kY, StatusPane::kZ}) EXPECT_EQ(rec.PaneText(pane), "");
  EXPECT_EQ(rec.PaneText(StatusPane::kArgument), "90deg,");
}

TEST_F(MessagesTest, OnlyZeroAndOneSwitchTheLogMode) {
  RecordingMessages rec;
  // 2 and -1 are dropped without a trace, which leaves 1 and 0 in call order.
  for (int value : {1, 2, 0, -1}) SBarSetMBar(value);
  EXPECT_EQ(rec.LogModes(), (std::vector<int>{1, 0}));
}

}  // namespace

namespace {

// The main frame's part: every bar message with the text it carried.
class RecordingBarWindow : public Window {
 public:
  struct Message {
    uint32_t message;
    uint64_t wParam;
    std::string text;
    int64_t value;
    bool operator==(const Message&) const = default;
  };
  std::vector<Message> got;
  int64_t HandleWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam) override {
    // Only for 1036, the number the test gives SetBarWindow for pane texts, is lParam a pointer to
    // characters. They are copied at once, so the record does not rely on the sender's buffer; for
    // other messages lParam is kept as a number.
    const bool text = message == 1036;
    got.push_back({message, wParam, text ? reinterpret_cast<const char*>(lParam) : "", text ? 0 : lParam});
    return 0;
  }
};

std::string NameOfCommand(int id) { return id == 32400 ? "Measure" : "?"; }

TEST_F(MessagesTest, WithABarWindowPanesAndLogModeBecomeItsMessages) {
  RecordingMessages rec;
  RecordingBarWindow frame;
  SetBarWindow(&frame, 1034, 1036);
  SBarSetXYZ(1, 2, 3);
  SBarSetArg("arg");
  SBarSetCmdID(32400);  // no namer yet: an empty pane
  SetStatusCommandNamer(NameOfCommand);
  SBarSetCmdID(32400);
  SBarSetCmdID(0);
  SBarSetMBar(1);
  MBarShow(0);
  using M = RecordingBarWindow::Message;
  // For 1036 wParam names the pane: 3 to 5 are X, Y and Z, 2 the argument and 1 the command. The
  // command pane stays empty without a namer and for id 0. For 1034 it tells the log mode, 4, from
  // showing the bar, 1.
  EXPECT_EQ(frame.got, (std::vector<M>{{1036, 3, "1.000", 0},
                                       {1036, 4, "2.000", 0},
                                       {1036, 5, "3.000", 0},
                                       {1036, 2, "arg", 0},
                                       {1036, 1, "", 0},
                                       {1036, 1, "Measure", 0},
                                       {1036, 1, "", 0},
                                       {1034, 4, "", 1},
                                       {1034, 1, "", 0}}));
  // The window replaces the recorder for these calls, so nothing may arrive twice.
  EXPECT_TRUE(rec.LogModes().empty());
  EXPECT_EQ(rec.PaneText(StatusPane::kX), "");
  // The reset forgets the window: the back end has the panes again.
  ResetMessageState();
  EXPECT_EQ(BarWindow(), nullptr);
}

}  // namespace
