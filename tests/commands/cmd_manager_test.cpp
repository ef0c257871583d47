// The command manager of a drawing: starting and ending commands, their
// creation from the command table, and the steps they run through, posted
// to the drawing's view window and fed back by a little message pump.
#include "commands/cmd_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/default_command.h"
#include "commands/layer_reset.h"
#include "commands/naro_cmd.h"
#include "document/database.h"
#include "document/view_canvas.h"
#include "platform/cmd_ctrl.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "platform/window_messages.h"
#include "store/store.h"
#include "tests/document/read_drawing_support.h"
#include "tests/store/history_test_support.h"

namespace {

// Ids of the table the test commands are registered on.
constexpr int kMain = 32400;   // a main command ("計測" in the command control)
constexpr int kMain2 = 32398;  // another main command
constexpr int kSub = 31534;    // a sub command ("図面の読み込み")
constexpr int kTaker = 32386;  // a main command whose row takes a selection
constexpr int kNoClass = 32306;
constexpr int kNoObject = 32403;

// What the commands did, in order ("main:End1", ...).
std::vector<std::string> g_log;

// How the next probe command is made.
struct ProbeSetup {
  int execute = 1;         // Execute's answer
  bool runsAgain = false;  // m_bRunsAgain after Begin
  int least = -1;          // >= 0: NextArg asks for points, least..greatest
  int greatest = -1;
  bool asksEntities = false;  // NextArg asks for entities (its own entity input)
  bool once = true;           // Begin clears m_bRunsAgain
};
ProbeSetup g_setup;

class ProbeCommand : public NaroCmd {
 public:
  ProbeCommand(bool isSub, std::string tag) : NaroCmd(isSub, true), m_tag(std::move(tag)), m_setup(g_setup) {
    if (m_setup.least >= 0) m_points.SetArgCount(m_setup.least, m_setup.greatest);
  }
  ~ProbeCommand() override { Log("deleted"); }

  int Begin() override {
    Log("Begin");
    if (m_setup.once) m_bRunsAgain = m_setup.runsAgain;
    return 1;
  }
  int NextArg(int /*cycle*/, int depth) override {
    if (depth == 0 && m_setup.asksEntities)
      PushGetter(&GetEntityGetter());
    else if (depth == 0 && m_setup.least >= 0)
      PushGetter(&m_points);
    return 1;
  }
  int Execute() override {
    Log("Execute" + std::to_string(m_points.GetCount()));
    history_test::CommitNew(1.0);  // a change, so that the command leaves its undo step
    return m_setup.execute;
  }
  int End(int cancelled) override {
    Log("End" + std::to_string(cancelled));
    return 1;
  }
  void Terminate() override { Log("Terminate"); }
  void Activate(bool show) override { Log(show ? "Activate1" : "Activate0"); }
  int ArgStop(int, int) override {
    Log("ArgStop");
    return 1;
  }
  int ArgRestart(int, int) override {
    Log("ArgRestart");
    return 1;
  }
  const char* GetCommandName() const override { return "probe"; }

  GetPnts m_points;

 private:
  void Log(const std::string& what) { g_log.push_back(m_tag + ":" + what); }
  std::string m_tag;
  ProbeSetup m_setup;
};

// The real default command, telling when its input stops and restarts.
class LoggingDefault : public NaroCmd_Default {
 public:
  ~LoggingDefault() override { g_log.push_back("default:deleted"); }
  int ArgStop(int repeat, int index) override {
    g_log.push_back("default:ArgStop");
    return NaroCmd_Default::ArgStop(repeat, index);
  }
  int ArgRestart(int repeat, int index) override {
    g_log.push_back("default:ArgRestart");
    return NaroCmd_Default::ArgRestart(repeat, index);
  }
};

NaroCmd* MakeMain() { return new ProbeCommand(false, "main"); }
NaroCmd* MakeMain2() { return new ProbeCommand(false, "main2"); }
NaroCmd* MakeSub() { return new ProbeCommand(true, "sub"); }
NaroCmd* MakeDefault() { return new LoggingDefault(); }
NaroCmd* MakeNothing() { return nullptr; }

// A window of the test: what it is sent (the frame); posts to it are only
// recorded, as without a window system.
class StandInWindow : public Window {
 public:
  int64_t HandleWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam) override {
    received.push_back({this, message, wParam, lParam, true});
    return 0;
  }
  std::vector<WindowMessageRecord> received;
};

class CmdManagerTest : public documenttest::ReadDrawingFixture {
 protected:
  void SetUp() override {
    ResetCommandsLayer();
    ReadDrawingFixture::SetUp();
    g_log.clear();
    g_setup = ProbeSetup{};
    canvas_.m_pWindow = &view_;
    canvas_.m_pFrameWindow = &frame_;
    db_.AddView(&canvas_);
    ASSERT_TRUE(RegisterCommandClass(kCmdIdDefault, &MakeDefault));
    ASSERT_TRUE(RegisterCommandClass(kMain, &MakeMain));
    ASSERT_TRUE(RegisterCommandClass(kMain2, &MakeMain2));
    ASSERT_TRUE(RegisterCommandClass(kSub, &MakeSub));
    ASSERT_TRUE(RegisterCommandClass(kTaker, &MakeMain));
    ASSERT_TRUE(RegisterCommandClass(kNoObject, &MakeNothing));
    manager_ = std::make_unique<FCmdManager>(db_);
  }
  void TearDown() override {
    FailStoreAllocationsAfterForTest(-1);
    manager_.reset();
    db_.RemoveView(&canvas_);
    SetEngMode(0);
    ReadDrawingFixture::TearDown();
    ResetCommandsLayer();
  }

  // Hands every step posted to the view window since the last pump back to
  // the manager, in order, until none is left; the steps it ran.
  std::vector<int> Pump() {
    std::vector<int> ran;
    while (pumped_ < RecordedWindowMessages().size() && ran.size() < 100) {
      const WindowMessageRecord record = RecordedWindowMessages()[pumped_++];
      if (record.window != &view_ || record.message != kWmCommand || record.sent) continue;
      ran.push_back(static_cast<int>(record.wParam));
      manager_->DispatchCommand(static_cast<int>(record.wParam));
    }
    return ran;
  }

  // A new manager; the steps posted so far are forgotten.
  void NewManager() {
    manager_.reset();
    ResetWindowMessages();
    pumped_ = 0;
    manager_ = std::make_unique<FCmdManager>(db_);
  }

  // The drawing idles with the default command waiting for a selection.
  void StartIdle() {
    ASSERT_TRUE(manager_->StartCommand(kCmdIdDefault, 1));
    EXPECT_EQ(Pump(), (std::vector<int>{kStepPrepare, kStepNextArg, kStepArgBegin}));
    g_log.clear();
  }

  int IdOf(const NaroCmd* command) const { return command ? command->GetCommandId() : 0; }

  StandInWindow view_;
  StandInWindow frame_;
  ViewCanvas canvas_;
  std::unique_ptr<FCmdManager> manager_;
  size_t pumped_ = 0;
};

TEST_F(CmdManagerTest, TheDefaultCommandStartsOnceAndWaitsForASelection) {
  EXPECT_TRUE(manager_->StartCommand(kCmdIdDefault, 1));
  NaroCmd* fallback = manager_->GetDefaultCommand();
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(manager_->GetActiveCommand(), fallback);
  EXPECT_EQ(fallback->GetDatabase(), &db_);
  EXPECT_EQ(Pump(), (std::vector<int>{kStepPrepare, kStepNextArg, kStepArgBegin}));
  EXPECT_EQ(fallback->GetTopGetter(), &fallback->GetEntityGetter());
  EXPECT_EQ(fallback->GetEntityGetter().m_nMode, 12);

  fallback->GetEntityGetter().AddUnit(ArgUnitEnt(7, 10));
  EXPECT_FALSE(manager_->StartCommand(kCmdIdDefault, 1));
  EXPECT_EQ(manager_->GetDefaultCommand(), fallback);
  EXPECT_EQ(fallback->GetEntityGetter().GetCount(), 1);
  EXPECT_TRUE(Pump().empty());

  // Enter on the default command ends nothing; its cancel clears the
  // selection.
  EXPECT_TRUE(manager_->DispatchCommand(kStepEnter));
  EXPECT_TRUE(manager_->DispatchCommand(kStepEndNormally));
  EXPECT_TRUE(manager_->DispatchCommand(kStepArgEnd));
  EXPECT_TRUE(Pump().empty());
  EXPECT_EQ(fallback->GetEntityGetter().GetCount(), 1);
  EXPECT_TRUE(manager_->DispatchCommand(kStepEndCancelled));
  EXPECT_EQ(fallback->GetEntityGetter().GetCount(), 0);
  EXPECT_EQ(manager_->GetActiveCommand(), fallback);
  EXPECT_TRUE(messages_->FailTextsUtf8().empty());
}

TEST_F(CmdManagerTest, StartingCommandsEndsTheRightOnes) {
  struct Case {
    const char* name;
    std::vector<int> starts;  // each followed by a pump
    int main;
    int sub;
    int active;  // 0: the default command
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"a main command starts", {kMain}, kMain, 0, kMain, {"default:ArgStop", "main:Begin"}},
      {"its id again ends it",
       {kMain, kMain},
       0,
       0,
       0,
       {"default:ArgStop", "main:Begin", "main:End1", "main:Terminate", "main:deleted", "default:ArgRestart"}},
      {"a sub command over a main one hides its bar",
       {kMain, kSub},
       kMain,
       kSub,
       kSub,
       {"default:ArgStop", "main:Begin", "main:ArgStop", "main:Activate0", "sub:Begin"}},
      {"ending the sub command shows the main one again",
       {kMain, kSub, kSub},
       kMain,
       0,
       kMain,
       {"default:ArgStop", "main:Begin", "main:ArgStop", "main:Activate0", "sub:Begin", "sub:End1", "sub:Terminate",
        "sub:deleted", "main:Activate1", "main:ArgRestart"}},
      {"another main command ends the first cancelled",
       {kMain, kMain2},
       kMain2,
       0,
       kMain2,
       {"default:ArgStop", "main:Begin", "main:ArgStop", "main:End1", "main:Terminate", "main:deleted", "main2:Begin"}},
      {"ending the main command ends its sub command first",
       {kMain, kSub, kMain},
       0,
       0,
       0,
       {"default:ArgStop", "main:Begin", "main:ArgStop", "main:Activate0", "sub:Begin", "sub:End1", "sub:Terminate",
        "sub:deleted", "main:End1", "main:Terminate", "main:deleted", "default:ArgRestart"}},
      {"a sub command alone returns to the default command",
       {kSub, kSub},
       0,
       0,
       0,
       {"default:ArgStop", "sub:Begin", "sub:End1", "sub:Terminate", "sub:deleted", "default:ArgRestart"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewManager();
    g_setup.least = 1;  // every command waits for a point
    g_setup.greatest = 1;
    StartIdle();
    for (int id : c.starts) {
      EXPECT_TRUE(manager_->StartCommand(id, 1));
      Pump();
    }
    EXPECT_EQ(IdOf(manager_->GetMainCommand()), c.main);
    EXPECT_EQ(IdOf(manager_->GetSubCommand()), c.sub);
    EXPECT_EQ(manager_->GetActiveCommand(),
              c.active ? (c.active == c.sub ? manager_->GetSubCommand() : manager_->GetMainCommand())
                       : manager_->GetDefaultCommand());
    EXPECT_EQ(manager_->IsIdle(), c.active == 0);
    EXPECT_EQ(g_log, c.log);
    EXPECT_TRUE(messages_->FailTextsUtf8().empty());
  }
}

TEST_F(CmdManagerTest, DestroyingTheManagerDeletesItsCommandsWithoutEndingThem) {
  g_setup.least = 1;
  g_setup.greatest = 1;
  StartIdle();
  ASSERT_TRUE(manager_->StartCommand(kMain, 1));
  Pump();
  ASSERT_TRUE(manager_->StartCommand(kSub, 1));
  Pump();
  g_log.clear();
  manager_.reset();
  EXPECT_EQ(g_log, (std::vector<std::string>{"sub:deleted", "main:deleted", "default:deleted"}));
}

TEST_F(CmdManagerTest, ACommandThatCannotBeMadeLeavesTheRunningOnesAlone) {
  struct Case {
    int id;
    const char* message;
  };
  const Case cases[] = {
      {31512, "このコマンド(31512)は、現在ありません。"},
      {kNoClass, "このコマンド(32306)は、現在使用できません。"},
      {kNoObject, "コマンド(32403)の作成に失敗しました。"},
  };
  StartIdle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    messages_->Clear();
    g_log.clear();
    EXPECT_EQ(manager_->CreateCommand(c.id), nullptr);
    EXPECT_EQ(messages_->FailTextsUtf8(), std::vector<std::string>{c.message});
    ASSERT_EQ(messages_->Events().size(), 1u);
    EXPECT_EQ(messages_->Events()[0].value, 0);

    // Started, the running input stops first, then nothing else changes.
    messages_->Clear();
    EXPECT_TRUE(manager_->StartCommand(c.id, 1));
    EXPECT_EQ(messages_->FailTextsUtf8(), std::vector<std::string>{c.message});
    EXPECT_EQ(g_log, std::vector<std::string>{"default:ArgStop"});
    EXPECT_TRUE(manager_->IsIdle());
    EXPECT_EQ(manager_->GetMainCommand(), nullptr);
    EXPECT_TRUE(Pump().empty());
  }
}

TEST_F(CmdManagerTest, ACommandWithoutInputsRunsOnceInsideOneUndoStep) {
  struct Case {
    const char* name;
    int execute;
    int storeRoom;  // allocations before the store runs out; -1: no limit
    std::vector<int> steps;
    std::vector<std::string> log;
    std::vector<std::string> undo;
    size_t boxes;
  };
  const Case cases[] = {
      {"executed",
       1,
       -1,
       {kStepPrepare, kStepNextArg, kStepDoExecute, kStepAfterExecute, kStepEndNormally},
       {"main:Begin", "main:Execute0", "main:End0", "main:Terminate", "main:deleted", "default:ArgRestart"},
       {"probe"},
       0},
      {"Execute fails",
       0,
       -1,
       {kStepPrepare, kStepNextArg, kStepDoExecute, kStepEndCancelled},
       {"main:Begin", "main:Execute0", "main:End1", "main:Terminate", "main:deleted", "default:ArgRestart"},
       {"probe"},
       0},
      // Run without its undo step, the command's changes could not be
      // taken back as one.
      {"no room for the undo step",
       1,
       0,
       {kStepPrepare, kStepNextArg, kStepDoExecute, kStepEndCancelled},
       {"main:Begin", "main:End1", "main:Terminate", "main:deleted", "default:ArgRestart"},
       {},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db_.FreeEntities();
    ASSERT_NO_FATAL_FAILURE(documenttest::StoreSystemEntity());
    NewManager();
    messages_->Clear();
    StartIdle();
    g_setup.execute = c.execute;
    ASSERT_TRUE(manager_->StartCommand(kMain, 1));
    FailStoreAllocationsAfterForTest(c.storeRoom);
    EXPECT_EQ(Pump(), c.steps);
    FailStoreAllocationsAfterForTest(-1);
    g_log.erase(g_log.begin());  // the default command's input stopped
    EXPECT_EQ(g_log, c.log);
    std::vector<std::string> undo;
    Database::GetUndoCommandNames(5, &undo);
    EXPECT_EQ(undo, c.undo);
    EXPECT_EQ(manager_->GetMainCommand(), nullptr);
    EXPECT_TRUE(manager_->IsIdle());
    const std::vector<RecordingMessages::Event> boxes = messages_->Boxes();
    ASSERT_EQ(boxes.size(), c.boxes);
    if (!boxes.empty()) {
      EXPECT_EQ(boxes[0].caption, "probe");
    }
  }
}

TEST_F(CmdManagerTest, ACommandStartedWithoutASelectionRepeats) {
  StartIdle();
  g_setup.runsAgain = true;
  ASSERT_TRUE(manager_->StartCommand(kMain, 1));
  EXPECT_EQ(Pump().size(), 100u);  // it never ends by itself
  ASSERT_NE(manager_->GetMainCommand(), nullptr);
  EXPECT_GT(manager_->GetMainCommand()->m_nRepeat, 10);
}

TEST_F(CmdManagerTest, ACommandTakesOverTheSelectionWhenItsRowAllowsOne) {
  struct Case {
    int id;
    int taken;  // units the command holds
    int left;   // units the default command keeps
    bool runsAgain;
  };
  const Case cases[] = {
      {kTaker, 2, 0, false}, {kMain, 0, 2, true},  // its row takes no entities
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    NewManager();
    StartIdle();
    GetEnts& selection = manager_->GetDefaultCommand()->GetEntityGetter();
    selection.AddUnit(ArgUnitEnt(1, 10));
    selection.AddUnit(ArgUnitEnt(2, 10));
    NaroCmd* command = manager_->CreateCommand(c.id);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetManager(), manager_.get());
    EXPECT_EQ(command->GetCommandId(), c.id);
    EXPECT_EQ(command->GetEntityGetter().GetCount(), c.taken);
    EXPECT_EQ(selection.GetCount(), c.left);
    EXPECT_EQ(command->m_bRunsAgain, c.runsAgain);
    delete command;
  }
}

TEST_F(CmdManagerTest, ATakenOverSelectionIsNotAskedForAgain) {
  struct Case {
    int selected;
    std::vector<int> steps;
    bool ended;
  };
  const Case cases[] = {
      {2, {kStepPrepare, kStepNextArg, kStepNextArg, kStepDoExecute, kStepAfterExecute, kStepEndNormally}, true},
      {0, {kStepPrepare, kStepNextArg, kStepArgBegin}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    NewManager();
    StartIdle();
    for (int i = 0; i < c.selected; ++i)
      manager_->GetDefaultCommand()->GetEntityGetter().AddUnit(ArgUnitEnt(static_cast<uint64_t>(i + 1), 10));
    g_setup.asksEntities = true;
    g_setup.once = false;
    ASSERT_TRUE(manager_->StartCommand(kTaker, 1));
    EXPECT_EQ(Pump(), c.steps);
    EXPECT_EQ(manager_->GetMainCommand() == nullptr, c.ended);
    EXPECT_EQ(manager_->GetDefaultCommand()->GetEntityGetter().GetCount(), 0);
  }
}

TEST_F(CmdManagerTest, KeysOnAWaitingInput) {
  struct Case {
    const char* name;
    int step;
    int units;
    std::vector<int> steps;  // posted by the step, in order
    bool ended;
    int unitsLeft;  // while the command still runs
  };
  const Case cases[] = {
      {"Esc with nothing pending cancels", kStepCancelPending, 1, {kStepEndCancelled}, true, 1},
      {"cancelling the only input cancels the command", kStepArgCancel, 1, {kStepEndCancelled}, true, 1},
      {"clearing an input that holds units", kStepClearInput, 2, {}, false, 0},
      {"clearing an empty input goes back one input", kStepClearInput, 0, {kStepArgCancel, kStepEndCancelled}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewManager();
    StartIdle();
    g_setup.least = 1;
    g_setup.greatest = 3;
    ASSERT_TRUE(manager_->StartCommand(kMain, 1));
    Pump();
    auto* command = dynamic_cast<ProbeCommand*>(manager_->GetMainCommand());
    ASSERT_NE(command, nullptr);
    for (int i = 0; i < c.units; ++i) command->m_points.AddUnit(ArgUnitPnt(Point3d{1.0 * i, 0, 0}));
    EXPECT_TRUE(manager_->DispatchCommand(c.step));
    if (!c.ended) {
      EXPECT_EQ(command->m_points.GetCount(), c.unitsLeft);
    }
    EXPECT_EQ(Pump(), c.steps);
    EXPECT_EQ(manager_->GetMainCommand() == nullptr, c.ended);
    EXPECT_EQ(manager_->IsIdle(), c.ended);
  }
}

TEST_F(CmdManagerTest, AStartedCommandIsNamedOnTheMessageBar) {
  const CmdUnit rows[] = {{0, 0xFF, 0, kMain, 0, 0}, {0, 0xFF, 0, kSub, 0, 0}, {0, 0, 0, 0, 0, 0}};
  CmdCtrl control;
  ASSERT_TRUE(control.Initialize(rows));
  const std::string jp = "\r\n――――――――――――――――\r\n";
  const std::string en = "\r\n--------------------------------\r\n";
  struct Case {
    bool english;
    bool named;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {false, true, {jp + "[計測]\r\n", jp + "<図面の読み込み>\r\n"}},
      {true, true, {en + "[Measure]\r\n", en + "<Read Drawing>\r\n"}},
      {false, false, {jp + "[]\r\n", jp + "<>\r\n"}},
  };
  g_setup.least = 1;
  g_setup.greatest = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english ? "English" : c.named ? "Japanese" : "no command control");
    SetEngMode(c.english ? 1 : 0);
    InitCommandTables(c.named ? &control : nullptr);
    NewManager();
    StartIdle();
    messages_->Clear();
    ASSERT_TRUE(manager_->StartCommand(kMain, 1));
    ASSERT_TRUE(manager_->StartCommand(kSub, 1));
    EXPECT_EQ(messages_->MessageBarUtf8(), c.lines);
  }
  FreeCommandTables();
  EXPECT_EQ(GetCommandControl(), nullptr);
}

TEST_F(CmdManagerTest, EnterEndsAPointInputThatHoldsEnough) {
  struct Case {
    const char* name;
    int least, greatest, units;
    std::vector<int> steps;  // after Enter
    bool ended;
  };
  const Case cases[] = {
      {"complete", 1, 1, 1, {kStepArgEnd, kStepNextArg, kStepDoExecute, kStepAfterExecute, kStepEndNormally}, true},
      {"a single empty input cancels", 1, 1, 0, {kStepEndCancelled}, true},
      {"fewer than the least does nothing", 2, 2, 1, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewManager();
    StartIdle();
    g_setup.least = c.least;
    g_setup.greatest = c.greatest;
    ASSERT_TRUE(manager_->StartCommand(kMain, 1));
    EXPECT_EQ(Pump(), (std::vector<int>{kStepPrepare, kStepNextArg, kStepArgBegin}));
    auto* command = dynamic_cast<ProbeCommand*>(manager_->GetMainCommand());
    ASSERT_NE(command, nullptr);
    ASSERT_EQ(command->GetTopGetter(), &command->m_points);
    for (int i = 0; i < c.units; ++i) command->m_points.AddUnit(ArgUnitPnt(Point3d{1.0 * i, 0, 0}));
    g_log.clear();
    EXPECT_TRUE(manager_->DispatchCommand(kStepEnter));
    EXPECT_EQ(Pump(), c.steps);
    EXPECT_EQ(manager_->GetMainCommand() == nullptr, c.ended);
    if (c.steps.size() > 1) {
      EXPECT_EQ(g_log.at(0), "main:Execute1");
    }
  }
}

TEST_F(CmdManagerTest, EndingTheRunningCommandOrClearingTheSelection) {
  g_setup.least = 1;
  g_setup.greatest = 1;
  StartIdle();
  ASSERT_TRUE(manager_->StartCommand(kMain, 1));
  Pump();
  g_log.clear();
  EXPECT_TRUE(manager_->DispatchCommand(kStepEndRunning));
  EXPECT_EQ(g_log, (std::vector<std::string>{"main:End1", "main:Terminate", "main:deleted", "default:ArgRestart"}));
  EXPECT_TRUE(manager_->IsIdle());

  // Without one the selection is cleared.
  GetEnts& selection = manager_->GetDefaultCommand()->GetEntityGetter();
  selection.AddUnit(ArgUnitEnt(3, 10));
  EXPECT_TRUE(manager_->DispatchCommand(kStepEndRunning));
  EXPECT_EQ(selection.GetCount(), 0);
  EXPECT_TRUE(manager_->IsIdle());
  EXPECT_TRUE(Pump().empty());
}

// The view's mouse reaches the active command's top input; without a
// command there is nothing to take it (the press counts as done, the
// middle button and the wheel as not taken).
TEST_F(CmdManagerTest, TheMouseReachesTheTopInput) {
  EXPECT_TRUE(manager_->OnButtonDown(0x01, 5, 6));
  EXPECT_TRUE(manager_->OnButtonUp(0, 5, 6));
  EXPECT_TRUE(manager_->OnMouseMove(0, 5, 6));
  EXPECT_FALSE(manager_->OnMiddleButton());
  EXPECT_FALSE(manager_->OnMouseWheel(0, 120, 5, 6));

  g_setup.least = 1;
  g_setup.greatest = 1;
  StartIdle();
  ASSERT_TRUE(manager_->StartCommand(kMain, 1));
  Pump();
  auto* command = dynamic_cast<ProbeCommand*>(manager_->GetMainCommand());
  ASSERT_NE(command, nullptr);
  ASSERT_EQ(command->GetTopGetter(), &command->m_points);
  (void)manager_->OnMouseMove(0, 40, 30);
  EXPECT_DOUBLE_EQ(command->m_points.GetCursorUnit().m_pick.x, 40);
  EXPECT_DOUBLE_EQ(command->m_points.GetCursorUnit().m_pick.y, 30);
  EXPECT_TRUE(manager_->OnMiddleButton()) << "the input accepts what it holds";
}

TEST_F(CmdManagerTest, StepsNeedAnActiveCommand) {
  EXPECT_FALSE(manager_->DispatchCommand(kStepBegin));
  EXPECT_FALSE(manager_->IsStepEnabled(kStepEnter));
  StartIdle();
  EXPECT_FALSE(manager_->DispatchCommand(30000));
  EXPECT_FALSE(manager_->IsStepEnabled(kStepEnter));       // never on the default command
  EXPECT_FALSE(manager_->IsStepEnabled(kStepClearInput));  // nothing selected
  EXPECT_TRUE(manager_->IsStepEnabled(kStepArgRestart));
  manager_->GetDefaultCommand()->GetEntityGetter().AddUnit(ArgUnitEnt(3, 10));
  EXPECT_TRUE(manager_->IsStepEnabled(kStepClearInput));
}

TEST_F(CmdManagerTest, CommandEnablingFollowsTheSelectionAndTheRunningCommand) {
  StartIdle();
  bool checked = true;
  EXPECT_TRUE(manager_->IsCommandEnabled(kMain, &checked));
  EXPECT_FALSE(checked);
  EXPECT_TRUE(manager_->IsCommandEnabled(kTaker, &checked));
  EXPECT_FALSE(manager_->IsCommandEnabled(kNoClass, &checked));
  EXPECT_FALSE(manager_->IsCommandEnabled(31512, &checked));
  // Two selected entities: a command that takes none is disabled.
  GetEnts& selection = manager_->GetDefaultCommand()->GetEntityGetter();
  selection.AddUnit(ArgUnitEnt(1, 10));
  selection.AddUnit(ArgUnitEnt(2, 10));
  EXPECT_FALSE(manager_->IsCommandEnabled(kMain, &checked));
  EXPECT_TRUE(manager_->IsCommandEnabled(kTaker, &checked));
  selection.ClearUnits();
  // The running command's id is ticked.
  g_setup.least = 1;
  g_setup.greatest = 1;
  ASSERT_TRUE(manager_->StartCommand(kMain, 1));
  EXPECT_TRUE(manager_->IsCommandEnabled(kMain, &checked));
  EXPECT_TRUE(checked);
  EXPECT_TRUE(manager_->IsCommandEnabled(kMain2, &checked));
  EXPECT_FALSE(checked);
}

TEST_F(CmdManagerTest, StepsGoToTheActiveViewWindowElseView0) {
  StandInWindow other;
  ViewCanvas second;
  second.m_pWindow = &other;
  db_.AddView(&second);
  db_.PushCurrent(&second);
  EXPECT_TRUE(manager_->PostCmdID(kStepBegin));
  db_.PopCurrent();
  EXPECT_TRUE(manager_->PostCmdID(kStepPrepare));
  db_.RemoveView(&second);
  const std::vector<WindowMessageRecord>& posts = RecordedWindowMessages();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].window, &other);
  EXPECT_EQ(posts[1].window, &view_);
  EXPECT_EQ(posts[1].message, kWmCommand);
  EXPECT_EQ(posts[1].wParam, static_cast<uint64_t>(kStepPrepare));

  db_.RemoveView(&canvas_);
  EXPECT_FALSE(manager_->PostCmdID(kStepPrepare));
  EXPECT_EQ(messages_->FailTextsUtf8(),
            std::vector<std::string>{"ポストするウィンドウがありません(FCmdManager::PostCmdID)"});
}

TEST_F(CmdManagerTest, TheRenderWindowIsAskedOfTheViewsFrame) {
  NaroCmd* command = manager_->CreateCommand(kMain);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->GetViewWnd(), &view_);
  EXPECT_EQ(command->GetFrameWnd(), &frame_);
  command->RequestRenderWindow();
  ASSERT_EQ(frame_.received.size(), 1u);
  EXPECT_EQ(frame_.received[0].message, kWmRenderRequest);
  EXPECT_EQ(frame_.received[0].wParam, 5u);
  EXPECT_EQ(frame_.received[0].lParam, 0);

  canvas_.m_pFrameWindow = nullptr;
  command->RequestRenderWindow();
  EXPECT_EQ(frame_.received.size(), 1u);
  EXPECT_TRUE(RecordedWindowMessages().empty());
  delete command;
}

TEST_F(CmdManagerTest, BarButtonsRunTheirSteps) {
  g_setup.least = 1;
  g_setup.greatest = 1;
  StartIdle();
  ASSERT_TRUE(manager_->StartCommand(kMain, 1));
  Pump();
  EXPECT_FALSE(manager_->OnBarCommand(31199));
  EXPECT_TRUE(manager_->OnBarCommand(31204));  // no command handles its step
  EXPECT_TRUE(Pump().empty());
  EXPECT_NE(manager_->GetMainCommand(), nullptr);
  EXPECT_TRUE(manager_->OnBarCommand(31202));  // cancel
  EXPECT_EQ(manager_->GetMainCommand(), nullptr);
  EXPECT_TRUE(manager_->IsIdle());
}

}  // namespace
