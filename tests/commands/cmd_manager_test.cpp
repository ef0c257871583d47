// The command manager of a drawing: starting and ending commands, their
// creation from the command table, and the steps they run through, posted
// to the drawing's view window and fed back by a little message pump.
#include "commands/cmd_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/context_menus.h"
#include "commands/default_command.h"
#include "commands/layer_reset.h"
#include "commands/naro_cmd.h"
#include "document/command_history.h"
#include "document/database.h"
#include "document/file_state.h"
#include "document/view_canvas.h"
#include "platform/cmd_ctrl.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "platform/window_messages.h"
#include "store/class_table.h"
#include "store/dictionary.h"
#include "store/store.h"
#include "tests/commands/typed_entity.h"
#include "tests/document/read_drawing_support.h"
#include "tests/store/history_test_support.h"
#include "tests/store/store_test_support.h"

namespace {

// Ids of the table the test commands are registered on.
constexpr int kMain = 32400;   // a main command ("計測" in the command control)
// Replacing a running main command with another takes two distinct main ids. Starting kMain a
// second time only ends it, whereas starting kMain2 ends the first as cancelled and leaves the
// second running.
constexpr int kMain2 = 32398;  // another main command
constexpr int kSub = 31534;    // a sub command ("図面の読み込み")
constexpr int kTaker = 32386;  // a main command whose row takes a selection
// The table has a row for this id, but SetUp registers no creator for it. The other failing id,
// kNoObject, has a creator that returns null, so the two fail at different points: this one before
// the running input is stopped, kNoObject after it.
constexpr int kNoClass = 32306;
constexpr int kNoObject = 32403;

// What the commands did, in order ("main:End1", ...).
std::vector<std::string> g_log;

// How the next probe command is made.
struct ProbeSetup {
  int execute = 1;         // Execute's answer
  bool runsAgain = false;  // m_bRunsAgain after Begin
  // At -1 the command asks for no points at all and goes straight from NextArg to Execute. With 1
  // or more it stays waiting in its input, which tests need when they want a command that is still
  // running after a pump.
  int least = -1;          // >= 0: NextArg asks for points, least..greatest
  int greatest = -1;
  bool asksEntities = false;  // NextArg asks for entities (its own entity input)
  // When true, Begin overwrites m_bRunsAgain with runsAgain, whatever the manager had put there.
  // When false, the manager's own choice stands, which is what the tests of a taken-over selection
  // need.
  bool once = true;           // Begin clears m_bRunsAgain
};
// Each probe copies these settings when it is constructed, so a test must change them before
// StartCommand; a later change does not reach a running probe. SetUp resets them but NewManager
// does not, so values set in one case of a loop carry over to the next.
ProbeSetup g_setup;

// Stands in for a real tool and writes each call it gets to g_log as "tag:what", so a test can
// compare the whole order of calls with one list. The tag tells several probes apart when a main
// and a sub command run together.
class ProbeCommand : public NaroCmd {
 public:
  ProbeCommand(bool isSub, std::string tag) : NaroCmd(isSub, true), m_tag(std::move(tag)), m_setup(g_setup) {
    // Limits are set only when points are asked for, since -1 merely means "none" and is no count.
    // A setup of 1 and 3 gives an input that is complete with one point and can hold up to three.
    if (m_setup.least >= 0) m_points.SetArgCount(m_setup.least, m_setup.greatest);
  }
  // Deletion gets its own log line, separate from End and Terminate. That is how a test can see
  // that destroying the manager deletes a command without ending it first.
  ~ProbeCommand() override { Log("deleted"); }

  int Begin(bool) override {
    Log("Begin");
    if (m_setup.once) m_bRunsAgain = m_setup.runsAgain;
    return 1;
  }
  // An input is pushed only at depth 0, and entities win over points if both are asked for.
  // Returning 1 without having pushed anything tells the manager that the inputs are complete: at
  // depth 1, or with no input set up, the next step is kStepDoExecute.
  int NextArg(int /*repeat*/, int depth) override {
    if (depth == 0 && m_setup.asksEntities)
      PushGetter(&GetEntityGetter());
    else if (depth == 0 && m_setup.least >= 0)
      PushGetter(&m_points);
    return 1;
  }
  int Execute(int) override {
    // The number of points goes into the line, so "Execute1" also shows that the point given
    // before Enter was still held when the command ran. A probe without inputs logs "Execute0".
    Log("Execute" + std::to_string(m_points.GetCount()));
    // The change is committed before the answer is returned, so it happens even when execute is 0.
    // This is why a failing command still appears by name in the undo list.
    history_test::CommitNew(1.0);  // a change, so that the command leaves its undo step
    return m_setup.execute;
  }
  int End(bool cancelled) override {
    // End0 stands for a normal end and End1 for a cancelled one. Ending a command by starting its
    // id again or by starting another main command counts as cancelled.
    Log("End" + std::to_string(cancelled ? 1 : 0));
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
  // The name turns up again as the entry in the undo list and as the caption of the box shown when
  // there is no room for the undo step.
  const char* GetCommandName() const override { return "probe"; }

  // Public so that tests can add points directly, without going through the mouse. The manager's
  // getter stack refers to this member, hence the tests can compare GetTopGetter() with its
  // address.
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
    // Logged before the base class does its work, so the line keeps its place ahead of whatever
    // the stop leads to. The base must still be called: the default command under test is meant to
    // behave as the real one does.
    g_log.push_back("default:ArgStop");
    return NaroCmd_Default::ArgStop(repeat, index);
  }
  int ArgRestart(int repeat, int index) override {
    g_log.push_back("default:ArgRestart");
    return NaroCmd_Default::ArgRestart(repeat, index);
  }
};

// Creators are registered as plain function pointers and take no arguments, so a test can pass
// settings to the new command only through globals such as g_setup. Each call makes a new object,
// which the manager deletes when the command ends.
NaroCmd* MakeMain() { return new ProbeCommand(false, "main"); }
NaroCmd* MakeMain2() { return new ProbeCommand(false, "main2"); }
NaroCmd* MakeSub() { return new ProbeCommand(true, "sub"); }
NaroCmd* MakeDefault() { return new LoggingDefault(); }
// Imitates a command that is registered but whose object cannot be made. StartCommand notices this
// only after it has stopped the running input, so it has to restart that input.
NaroCmd* MakeNothing() { return nullptr; }

// A window of the test: what it is sent (the frame); posts to it are only
// recorded, as without a window system.
class StandInWindow : public Window {
 public:
  int64_t HandleWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam) override {
    // Only messages sent directly arrive here, hence the fixed true for the sent mark. Posted ones
    // go to RecordedWindowMessages() and never to this list, which lets a test tell the two ways
    // apart.
    received.push_back({this, message, wParam, lParam, true});
    return 0;
  }
  std::vector<WindowMessageRecord> received;
};

// Sets up a drawing with one view, a window and a frame for it, and a manager on top. Nothing runs
// by itself: steps that the manager posts are merely recorded until a test hands them back with
// Pump(), so a test can also look at the state between two steps.
class CmdManagerTest : public documenttest::ReadDrawingFixture {
 protected:
  void SetUp() override {
    ResetCommandsLayer();
    ReadDrawingFixture::SetUp();
    g_log.clear();
    g_setup = ProbeSetup{};
    // Steps are posted to the view's window and the render request is sent to its frame window.
    // Both must be set before a command is started, because PostCmdID fails with a message when it
    // finds no window to post to.
    canvas_.m_pWindow = &view_;
    canvas_.m_pFrameWindow = &frame_;
    db_.AddView(&canvas_);
    ASSERT_TRUE(RegisterCommandClass(kCmdIdDefault, &MakeDefault));
    ASSERT_TRUE(RegisterCommandClass(kMain, &MakeMain));
    ASSERT_TRUE(RegisterCommandClass(kMain2, &MakeMain2));
    ASSERT_TRUE(RegisterCommandClass(kSub, &MakeSub));
    // The same creator as for kMain, so commands of this id also log as "main". What differs is
    // the table row alone: it accepts a selection, and kMain's does not.
    ASSERT_TRUE(RegisterCommandClass(kTaker, &MakeMain));
    ASSERT_TRUE(RegisterCommandClass(kNoObject, &MakeNothing));
    manager_ = std::make_unique<FCmdManager>(db_);
  }
  void TearDown() override {
    // Lifts the allocation limit even if a test stopped at a failed ASSERT before doing so itself.
    // Otherwise the cleanup below and the following tests would run with a store that refuses to
    // allocate.
    FailStoreAllocationsAfterForTest(-1);
    // The manager works on db_ and deletes its remaining commands when destroyed, so it has to go
    // while the view and the drawing are still there.
    manager_.reset();
    db_.RemoveView(&canvas_);
    // The language mode outlives the fixture. A test that stopped halfway through its English case
    // would otherwise hand English names to the next test.
    SetEngMode(0);
    ReadDrawingFixture::TearDown();
    ResetCommandsLayer();
  }

  // Hands every step posted to the view window since the last pump back to
  // the manager, in order, until none is left; the steps it ran.
  std::vector<int> Pump() {
    std::vector<int> ran;
    // The limit of 100 steps stops a command that repeats for ever, since each round posts the
    // steps of the next one. A test that gets exactly 100 steps back has therefore hit the limit
    // and not an empty queue.
    while (pumped_ < RecordedWindowMessages().size() && ran.size() < 100) {
      // A copy, not a reference: dispatching the step may post further ones, and the growing list
      // may then move its elements. The index moves on before the record is examined, so records
      // that are skipped below are used up as well.
      const WindowMessageRecord record = RecordedWindowMessages()[pumped_++];
      // Messages to other windows, other kinds of message and messages that were sent rather than
      // posted are no steps for the manager. They are passed over without counting towards the
      // limit.
      if (record.window != &view_ || record.message != kWmCommand || record.sent) continue;
      ran.push_back(static_cast<int>(record.wParam));
      // Goes to DispatchCommand, which takes no serial, and not to DispatchPostedStep. A test
      // about steps left over from an ended command must call the latter itself.
      manager_->DispatchCommand(static_cast<int>(record.wParam));
    }
    return ran;
  }

  // A new manager; the steps posted so far are forgotten.
  void NewManager() {
    // The old manager goes first, so that anything its destruction might record is wiped along
    // with the rest and the new one starts with an empty list.
    manager_.reset();
    ResetWindowMessages();
    // Has to go together with the reset above. An index of 3 kept over an emptied list would make
    // Pump() pass over the first three steps of the new manager.
    pumped_ = 0;
    manager_ = std::make_unique<FCmdManager>(db_);
  }

  // The drawing idles with the default command waiting for a selection.
  void StartIdle() {
    // A failed ASSERT leaves only this helper, not the test that called it. The three steps are
    // the whole start of the default command: it prepares, puts its entity input on the stack and
    // then waits in it.
    ASSERT_TRUE(manager_->StartCommand(kCmdIdDefault, 1));
    EXPECT_EQ(Pump(), (std::vector<int>{kStepPrepare, kStepNextArg, kStepArgBegin}));
    // The log is empty from here on, so the first line a test sees after starting a tool is
    // "default:ArgStop".
    g_log.clear();
  }

  // Turns a missing command into 0, so the expected tables can write "none" as a plain number
  // instead of handling a null pointer.
  int IdOf(const NaroCmd* command) const { return command ? command->GetCommandId() : 0; }

  StandInWindow view_;
  StandInWindow frame_;
  ViewCanvas canvas_;
  std::unique_ptr<FCmdManager> manager_;
  // Index of the first recorded message that Pump() has not looked at yet. It refers to the list
  // of RecordedWindowMessages() and is valid only as long as that list is not reset without it.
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

  // The entity marks the selection: if the second start made a new default command or cleared its
  // input, the count of 1 below would be lost. The false answer and the empty pump show that the
  // second start does nothing.
  fallback->GetEntityGetter().AddUnit(ArgUnitEnt(7, 10));
  EXPECT_FALSE(manager_->StartCommand(kCmdIdDefault, 1));
  EXPECT_EQ(manager_->GetDefaultCommand(), fallback);
  EXPECT_EQ(fallback->GetEntityGetter().GetCount(), 1);
  EXPECT_TRUE(Pump().empty());

  // Enter on the default command ends nothing; its cancel clears the
  // selection.
  EXPECT_TRUE(manager_->DispatchCommand(kStepEnter));
  // True here means only that the step was taken, not that anything ended. The default command
  // stays, keeps its entity and posts no follow-up step.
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
    // The expected lines from the first start on, those of all later starts included. The log is
    // not cleared between two starts.
    std::vector<std::string> log;
  };
  // In the row {kMain, kSub, kMain} the third start finds the main command running under a sub
  // command. The sub command ends first, then the main one. Between them there is no
  // "main:Activate1" or "main:ArgRestart", as there is when the sub command alone ends, because
  // the main command is not coming back.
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
    // Without an input a probe would execute and end within the first pump, and the second start
    // of a row would meet no running command.
    g_setup.least = 1;  // every command waits for a point
    g_setup.greatest = 1;
    StartIdle();
    for (int id : c.starts) {
      EXPECT_TRUE(manager_->StartCommand(id, 1));
      // The pump after each start lets the new command reach its waiting input before the next id
      // arrives. A command still in its first steps would be a different situation from the one
      // the rows describe.
      Pump();
    }
    EXPECT_EQ(IdOf(manager_->GetMainCommand()), c.main);
    EXPECT_EQ(IdOf(manager_->GetSubCommand()), c.sub);
    // An active id of 0 means the default command. Otherwise the id decides between the two slots:
    // in {kMain, kSub} it equals c.sub, so the sub command is expected, while in {kMain, kSub,
    // kSub} c.sub is 0 and the main command is.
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
  // The log then holds nothing but the three deletions, from the innermost command outwards. Had
  // the manager ended its commands properly, End1 and Terminate lines would stand before each of
  // them.
  manager_.reset();
  EXPECT_EQ(g_log, (std::vector<std::string>{"sub:deleted", "main:deleted", "default:deleted"}));
}

TEST_F(CmdManagerTest, ACommandThatCannotBeMadeLeavesTheRunningOnesAlone) {
  struct Case {
    int id;
    const char* message;
    std::vector<std::string> log;  // of the running input, started
  };
  // A command the table lacks (or has no class for) touches nothing; one
  // whose object cannot be made finds the running input stopped, which
  // then goes on.
  const Case cases[] = {
      {31512, "このコマンド(31512)は、現在ありません。", {}},
      {kNoClass, "このコマンド(32306)は、現在使用できません。", {}},
      {kNoObject, "コマンド(32403)の作成に失敗しました。", {"default:ArgStop", "default:ArgRestart"}},
  };
  StartIdle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // The messages and the log gather over the cases, and each case compares them as a whole, so
    // both start empty.
    messages_->Clear();
    g_log.clear();
    // Called directly, creation reports the failure once and returns null. The second half of the
    // loop body checks the same failure as met by StartCommand.
    EXPECT_EQ(manager_->CreateCommand(c.id), nullptr);
    EXPECT_EQ(messages_->FailTextsUtf8(), std::vector<std::string>{c.message});
    ASSERT_EQ(messages_->Events().size(), 1u);
    EXPECT_EQ(messages_->Events()[0].value, 0);

    // Started, the running input stays as it was.
    messages_->Clear();
    // The answer is true although no command came of it, so a caller cannot learn from it whether
    // the start succeeded. That shows only in GetMainCommand() and in the message.
    EXPECT_TRUE(manager_->StartCommand(c.id, 1));
    EXPECT_EQ(messages_->FailTextsUtf8(), std::vector<std::string>{c.message});
    // The log was last cleared before the direct CreateCommand call, so an exact match also proves
    // that creation alone leaves the running input untouched. The stop and restart seen for
    // kNoObject belong to StartCommand.
    EXPECT_EQ(g_log, c.log);
    EXPECT_TRUE(manager_->IsIdle());
    EXPECT_EQ(manager_->GetMainCommand(), nullptr);
    EXPECT_TRUE(Pump().empty());
  }
}

// A command waiting for a point while the user starts one the table lacks
// (a button of a bar whose command is not built): the message, and the
// waiting command's input stays active and takes its point.
TEST_F(CmdManagerTest, AMissingCommandLeavesTheWaitingCommandTakingItsPoint) {
  g_setup.least = 1;
  g_setup.greatest = 1;
  StartIdle();
  ASSERT_TRUE(manager_->StartCommand(kMain, 1));
  Pump();
  for (int missing : {31512, kNoClass}) {
    SCOPED_TRACE(missing);
    messages_->Clear();
    g_log.clear();
    EXPECT_TRUE(manager_->StartCommand(missing, 1));
    EXPECT_EQ(messages_->FailTextsUtf8().size(), 1u);
    EXPECT_TRUE(Pump().empty());
    // Not even a stop and restart is logged: the id is rejected before the waiting command hears
    // of it.
    EXPECT_TRUE(g_log.empty());
  }
  // The cast yields null both when no main command is left and when it is of another class, and
  // the ASSERT covers the two.
  auto* command = dynamic_cast<ProbeCommand*>(manager_->GetMainCommand());
  ASSERT_NE(command, nullptr);
  ASSERT_EQ(command->GetTopGetter(), &command->m_points);
  EXPECT_TRUE(command->m_points.IsActive());
  command->m_points.AddUnit(ArgUnitPnt(Point3d{1, 2, 0}));
  EXPECT_TRUE(manager_->DispatchCommand(kStepEnter));
  Pump();
  ASSERT_FALSE(g_log.empty());
  // The point survived the failed starts. Enter leads through the end of the input to Execute, and
  // as the probe logs nothing for the steps between, the execution with its one point is the first
  // line.
  EXPECT_EQ(g_log.front(), "main:Execute1");
}

TEST_F(CmdManagerTest, ACommandWithoutInputsRunsOnceInsideOneUndoStep) {
  struct Case {
    const char* name;
    int execute;
    // The store accepts this many further allocations before it refuses. With 0 the very next one
    // fails, which here is the one for the undo step.
    int storeRoom;  // allocations before the store runs out; -1: no limit
    std::vector<int> steps;
    std::vector<std::string> log;
    std::vector<std::string> undo;
    size_t boxes;
  };
  // The middle row still expects "probe" in the undo list, since the command had committed a
  // change before it answered 0. In the last row Execute is missing from the log: without its undo
  // step the command is cancelled before it runs.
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
    // Each case needs a fresh store. The last one expects no undo names at all, which could not
    // hold with the "probe" steps of the two earlier cases still present.
    db_.FreeEntities();
    ASSERT_NO_FATAL_FAILURE(documenttest::StoreSystemEntity());
    NewManager();
    messages_->Clear();
    StartIdle();
    // Set before the start, as the probe copies its settings when it is made.
    g_setup.execute = c.execute;
    ASSERT_TRUE(manager_->StartCommand(kMain, 1));
    // Comes after StartCommand on purpose: the command can still be created normally, and only the
    // steps run by the pump meet the full store.
    FailStoreAllocationsAfterForTest(c.storeRoom);
    EXPECT_EQ(Pump(), c.steps);
    // Lifted before the results are looked at, so that neither the undo query nor the next case
    // works under the limit.
    FailStoreAllocationsAfterForTest(-1);
    g_log.erase(g_log.begin());  // the default command's input stopped
    EXPECT_EQ(g_log, c.log);
    std::vector<std::string> undo;
    Database::GetUndoCommandNames(5, &undo);
    EXPECT_EQ(undo, c.undo);
    EXPECT_EQ(manager_->GetMainCommand(), nullptr);
    EXPECT_TRUE(manager_->IsIdle());
    const std::vector<RecordingMessages::Event> boxes = messages_->Boxes();
    // An ASSERT, because the caption below is read from the first box. If the numbers differ, the
    // test stops here instead of comparing something unrelated.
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
  // The 100 is the limit of Pump(). A round of this command has four steps (prepare, next
  // argument, execute, after execute) and is followed by the next round's prepare instead of an
  // end, so 100 steps make 25 rounds, well above the 10 asked for below.
  EXPECT_EQ(Pump().size(), 100u);  // it never ends by itself
  ASSERT_NE(manager_->GetMainCommand(), nullptr);
  EXPECT_GT(manager_->GetMainCommand()->m_nRepeat, 10);
}

TEST_F(CmdManagerTest, ACommandTakesOverTheSelectionWhenItsRowAllowsOne) {
  struct Case {
    int id;
    int taken;  // units the command holds
    // Together with the units taken this makes 2 in both rows: the selection is moved to the new
    // command, not copied.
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
    // Values other than the 12 and 4 that an idle default command has, so the checks below can
    // tell that they were handed over and are not just initial values.
    selection.m_nMode = 8;
    selection.SetInputTarget(8);
    // The command is created but not started, so the manager does not hold it and the test has to
    // delete it.
    NaroCmd* command = manager_->CreateCommand(c.id);
    ASSERT_NE(command, nullptr);
    // The row's kinds and limits, the default command's target word and,
    // with the selection, its input target.
    const GetEnts& taken = command->GetEntityGetter();
    EXPECT_EQ(taken.m_nMode, 8);
    // The input target travels only with a selection. kTaker receives the two entities and the 8,
    // whereas kMain takes none and stays at 0, although the target word above is handed over in
    // both cases.
    EXPECT_EQ(taken.GetInputTarget(), c.taken ? 8 : 0);
    EXPECT_EQ(taken.m_nFlags & 0x2, 0x2);
    const CommandTableEntry* row = FindCommandEntry(c.id);
    EXPECT_EQ(taken.GetLeastCount(), row->minimum);
    EXPECT_EQ(taken.GetGreatestCount(), row->maximum);
    if (row->kinds) {
      ASSERT_NE(taken.GetKindsFilter(), nullptr);
      EXPECT_EQ(taken.GetKindsFilter()[1], kKindAvailable);
      EXPECT_EQ(taken.GetKindsFilter()[191], kKindAvailable);
    } else {
      EXPECT_EQ(taken.GetKindsFilter(), nullptr) << "no kinds text: any type";
    }
    EXPECT_EQ(command->GetManager(), manager_.get());
    EXPECT_EQ(command->GetCommandId(), c.id);
    EXPECT_EQ(command->GetEntityGetter().GetCount(), c.taken);
    EXPECT_EQ(selection.GetCount(), c.left);
    // Begin has not run yet, so this is the manager's own choice: a command that received a
    // selection runs once, one started without repeats.
    EXPECT_EQ(command->m_bRunsAgain, c.runsAgain);
    // Deleted at the end of each case, while the manager it points to still exists. The next case
    // replaces that manager.
    delete command;
  }
}

TEST_F(CmdManagerTest, ATakenOverSelectionIsNotAskedForAgain) {
  struct Case {
    int selected;
    std::vector<int> steps;
    bool ended;
  };
  // With two entities taken over, the first NextArg pushes an input that is already filled, so no
  // kStepArgBegin follows but a second NextArg. That one pushes nothing at depth 1, and the
  // command executes. With nothing selected the same input is empty and waits for the user.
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
    // Keeps Begin from touching m_bRunsAgain. The command ends after one run only because the
    // manager decided so when it handed over the selection.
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
    // What Pump() runs after the step. Only the first entry comes from the step itself; in
    // {kStepArgCancel, kStepEndCancelled} the second is posted when the first is handled and finds
    // no earlier input to go back to.
    std::vector<int> steps;  // posted by the step, in order
    bool ended;
    // Looked at only in rows where the command goes on.
    int unitsLeft;  // while the command still runs
    int flags = 0;  // the getter's option word
  };
  const Case cases[] = {
      {"Esc with nothing pending cancels", kStepCancelPending, 1, {kStepEndCancelled}, true, 1},
      {"dropping a press that is not pending does nothing", kStepDropPending, 1, {}, false, 1},
      {"BackSpace takes the last unit back", kStepBack, 2, {}, false, 1},
      {"BackSpace with nothing to take back goes back one input",
       kStepBack,
       0,
       {kStepArgCancel, kStepEndCancelled},
       true,
       0},
      {"unless the getter says so", kStepBack, 0, {}, false, 0, kGetterQuietBackClear},
      {"clearing an empty input that says so", kStepClearInput, 0, {}, false, 0, kGetterQuietBackClear},
      {"cancelling the only input cancels the command", kStepArgCancel, 1, {kStepEndCancelled}, true, 1},
      {"clearing an input that holds units", kStepClearInput, 2, {}, false, 0},
      {"clearing an empty input goes back one input", kStepClearInput, 0, {kStepArgCancel, kStepEndCancelled}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewManager();
    StartIdle();
    g_setup.least = 1;
    // Up to three points are allowed so that the input stays open with the one or two points a row
    // adds. With a greatest count of 1 it would already be full.
    g_setup.greatest = 3;
    ASSERT_TRUE(manager_->StartCommand(kMain, 1));
    Pump();
    auto* command = dynamic_cast<ProbeCommand*>(manager_->GetMainCommand());
    ASSERT_NE(command, nullptr);
    for (int i = 0; i < c.units; ++i) command->m_points.AddUnit(ArgUnitPnt(Point3d{1.0 * i, 0, 0}));
    // Added to the flags already there, so the getter keeps its own options and a row with 0
    // changes nothing.
    command->m_points.m_nFlags |= c.flags;
    EXPECT_TRUE(manager_->DispatchCommand(c.step));
    // Read before the pump: the step has only posted the cancel so far. In the rows that end, the
    // pump deletes the command, and the pointer must not be used after it.
    if (!c.ended) {
      EXPECT_EQ(command->m_points.GetCount(), c.unitsLeft);
    }
    EXPECT_EQ(Pump(), c.steps);
    EXPECT_EQ(manager_->GetMainCommand() == nullptr, c.ended);
    EXPECT_EQ(manager_->IsIdle(), c.ended);
  }
}

TEST_F(CmdManagerTest, AStartedCommandIsNamedOnTheMessageBar) {
  // The row of zeros closes the table. The control knows both ids, so it can supply the names
  // expected on the message bar.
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
  // A main command is shown in square brackets and a sub command in angle brackets. Without a
  // command control no name is found, yet the separator and the empty brackets still appear.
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
    // Only the lines of the two starts below should count, not those that starting the default
    // command may have left.
    messages_->Clear();
    // No pump is needed: the name is written during the start itself and not by a later step. The
    // steps still queued are forgotten with the next NewManager().
    ASSERT_TRUE(manager_->StartCommand(kMain, 1));
    ASSERT_TRUE(manager_->StartCommand(kSub, 1));
    EXPECT_EQ(messages_->MessageBarUtf8(), c.lines);
  }
  // The tables were given the address of a local control and have to let go of it before it is
  // destroyed at the end of the test.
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
  // Enter with one of one point ends the input. The following NextArg adds no further one, so the
  // command executes and ends. With no point in its only input it is cancelled, and with one of
  // two points Enter is ignored and the command keeps waiting.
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
    // The complete input alone yields more than one step; the cancelled one has a single step and
    // never executes. The expected line also shows that the point was still there when Execute
    // ran.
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
  // The command ends within this call, not through a posted step, which is why the log can be
  // compared without a pump.
  EXPECT_TRUE(manager_->DispatchCommand(kStepEndRunning));
  EXPECT_EQ(g_log, (std::vector<std::string>{"main:End1", "main:Terminate", "main:deleted", "default:ArgRestart"}));
  EXPECT_TRUE(manager_->IsIdle());

  // Without one the selection is cleared.
  GetEnts& selection = manager_->GetDefaultCommand()->GetEntityGetter();
  // The same step has a second meaning when only the default command is left: it clears the
  // selection and leaves that command active.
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
  manager_->OnMouseMove(0, 5, 6);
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
  manager_->OnMouseMove(0, 40, 30);
  // With this view the mouse position arrives as the pick position unchanged, x from the first
  // number and y from the second.
  EXPECT_DOUBLE_EQ(command->m_points.GetCursorUnit().m_pick.x, 40);
  EXPECT_DOUBLE_EQ(command->m_points.GetCursorUnit().m_pick.y, 30);
  EXPECT_TRUE(manager_->OnMiddleButton()) << "the input accepts what it holds";
}

// A step carries the command it was posted for: one still queued when that
// command has ended (the default command's, while the user starts a tool)
// must not reach the command started since.
TEST_F(CmdManagerTest, AQueuedStepOfAnEndedCommandReachesNoOther) {
  g_setup.least = 1;
  g_setup.greatest = 1;
  StartIdle();
  NaroCmd* fallback = manager_->GetDefaultCommand();
  ASSERT_TRUE(manager_->PostCmdID(kStepArgRestart));
  // Copied, since starting the command below records more messages. Its lParam holds the serial of
  // the command that was active when the step was posted.
  const WindowMessageRecord stale = RecordedWindowMessages().back();
  EXPECT_EQ(stale.lParam, static_cast<int64_t>(fallback->GetSerial()));
  // Moves past the old step, so that Pump() does not hand it back. It would go through
  // DispatchCommand, without its serial, and would reach the new command after all.
  pumped_ = RecordedWindowMessages().size();

  ASSERT_TRUE(manager_->StartCommand(kMain, 1));
  Pump();
  NaroCmd* main = manager_->GetMainCommand();
  ASSERT_NE(main, nullptr);
  EXPECT_NE(main->GetSerial(), fallback->GetSerial());
  g_log.clear();
  // Only the serial is taken from the old message; the step is a cancel, because that would
  // visibly end the new command if it got through. False means that the step was not dispatched.
  EXPECT_FALSE(manager_->DispatchPostedStep(kStepEndCancelled, static_cast<uint32_t>(stale.lParam)));
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(manager_->GetMainCommand(), main) << "the stale step is dropped";

  // A step of no command (a key of the main window) reaches whichever runs;
  // one of the running command reaches it.
  EXPECT_TRUE(manager_->DispatchPostedStep(kStepArgRestart, 0));
  // The serial is read before the call ends the command. After it, the pointer is no longer valid
  // and only the manager's slots are looked at.
  EXPECT_TRUE(manager_->DispatchPostedStep(kStepEndCancelled, main->GetSerial()));
  EXPECT_EQ(manager_->GetMainCommand(), nullptr);
  EXPECT_TRUE(manager_->IsIdle());
}

TEST_F(CmdManagerTest, StepsNeedAnActiveCommand) {
  EXPECT_FALSE(manager_->DispatchCommand(kStepBegin));
  EXPECT_FALSE(manager_->OnUpdateStepCmd(kStepEnter));
  StartIdle();
  // With a command active, the false comes from the number itself: it is no step. The very first
  // line of the test gets false for a real step because nothing is active to receive it.
  EXPECT_FALSE(manager_->DispatchCommand(30000));
  EXPECT_FALSE(manager_->OnUpdateStepCmd(kStepEnter));       // never on the default command
  EXPECT_FALSE(manager_->OnUpdateStepCmd(kStepClearInput));  // nothing selected
  EXPECT_TRUE(manager_->OnUpdateStepCmd(kStepArgRestart));
  manager_->GetDefaultCommand()->GetEntityGetter().AddUnit(ArgUnitEnt(3, 10));
  // Clearing becomes available with the first selected entity. In the idle state it depends on the
  // count in the default command's input.
  EXPECT_TRUE(manager_->OnUpdateStepCmd(kStepClearInput));
}

TEST_F(CmdManagerTest, CommandEnablingFollowsTheSelectionAndTheRunningCommand) {
  struct Case {
    const char* name;
    int selected;     // entities of type "line" counted into the statistics
    int running;      // the main command that runs (0: idle)
    bool controlled;  // a command control that knows only kMain and kTaker
    int id;
    bool enabled;
    bool checked;
    int frame = 0;  // the drawing's frame number: -1 external characters, -2 symbols
  };
  // When idle, a command needs a row with a registered class, and its maximum must not be
  // exceeded: two selected entities rule out kMain with its maximum of 0. A minimum not yet
  // reached does not disable it. While a tool runs the row is not asked, so even 31512 is enabled.
  // A command control, if present, must know the id in either state, and frame commands also need
  // their own frame.
  const Case cases[] = {
      {"a row without its class", 0, 0, false, kNoClass, false, false},
      {"nothing selected: a minimum of one", 0, 0, false, kTaker, true, false},
      {"nothing selected: no row", 0, 0, false, 31512, false, false},
      {"nothing selected: a maximum of 0", 0, 0, false, kMain, true, false},
      {"two selected: a maximum of 0", 2, 0, false, kMain, false, false},
      {"two selected: no limit", 2, 0, false, kTaker, true, false},
      {"a tool runs: any other command", 2, kMain, false, kMain2, true, false},
      {"a tool runs: no row, only the control asked", 0, kMain, false, 31512, true, false},
      {"a tool runs: its own id is ticked", 0, kMain, false, kMain, true, true},
      {"the control lacks the id", 0, 0, true, kMain2, false, false},
      {"the control has it", 0, 0, true, kMain, true, false},
      {"a tool runs: the control still decides", 0, kMain, true, kMain2, false, false},
      {"an external-character frame command outside its frame", 0, kMain, false, 32337, false, false},
      {"a symbol frame command outside its frame", 0, kMain, false, 32338, false, false},
      {"in its frame, while a tool runs", 0, kMain, false, 32337, true, false, -1},
      {"in its frame, idle: the table has no row for it", 0, 0, false, 32337, false, false, -1},
      {"a symbol frame command in its frame", 0, kMain, false, 32338, true, false, -2},
      {"the other frame's command", 0, kMain, false, 32337, false, false, -2},
  };
  const CmdUnit rows[] = {{0, 0xFF, 0, kMain, 0, 0}, {0, 0xFF, 0, kTaker, 0, 0}, {0, 0, 0, 0, 0, 0}};
  CmdCtrl control;
  ASSERT_TRUE(control.Initialize(rows));
  g_setup.least = 1;
  g_setup.greatest = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InitCommandTables(c.controlled ? &control : nullptr);
    NewManager();
    StartIdle();
    // The statistics are given plain pointers, so this vector holds the entities until the case is
    // over.
    std::vector<EntityPtr> lines;
    for (int i = 0; i < c.selected; ++i) {
      lines.push_back(MakeTypedEntity("line"));
      // Counted directly into the statistics, without filling the default command's input. For
      // enabling a command the statistics alone are enough.
      manager_->GetSelectionStats().CountSelection(lines.back().get(), true, false, false);
    }
    if (c.running) {
      ASSERT_TRUE(manager_->StartCommand(c.running, 1));
      Pump();
    }
    // Both calls give access to the stored value itself, so the old numbers must be saved before
    // they are overwritten.
    const int32_t origin = db_.File().Origin();
    const int32_t number = db_.File().NewNumber();
    if (c.frame) {
      db_.File().Origin() = 1;
      db_.File().NewNumber() = c.frame;
    }
    // Starts as the opposite of what is expected. If OnUpdateCommand left the value alone, the
    // comparison would fail instead of passing by luck.
    bool checked = !c.checked;
    EXPECT_EQ(manager_->OnUpdateCommand(c.id, &checked), c.enabled);
    EXPECT_EQ(checked, c.checked);
    // Put back before the next case, which works on the same drawing. The checks above are EXPECTs
    // and do not return early, so this is reached even when they fail.
    db_.File().Origin() = origin;
    db_.File().NewNumber() = number;
  }
  FreeCommandTables();
}

TEST_F(CmdManagerTest, StepsGoToTheActiveViewWindowElseView0) {
  StandInWindow other;
  ViewCanvas second;
  second.m_pWindow = &other;
  db_.AddView(&second);
  // Makes the second view the current one, and its window receives the first step. Once it is
  // popped no view is current, and the next step falls back to the view that was added first.
  db_.PushCurrent(&second);
  EXPECT_TRUE(manager_->PostCmdID(kStepBegin));
  db_.PopCurrent();
  EXPECT_TRUE(manager_->PostCmdID(kStepPrepare));
  // The view is a local object and must leave the drawing before the test ends.
  db_.RemoveView(&second);
  const std::vector<WindowMessageRecord>& posts = RecordedWindowMessages();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].window, &other);
  EXPECT_EQ(posts[1].window, &view_);
  EXPECT_EQ(posts[1].message, kWmCommand);
  EXPECT_EQ(posts[1].wParam, static_cast<uint64_t>(kStepPrepare));

  // With its last view gone the drawing offers no window. The post then reports failure in two
  // ways, by its answer and by a message.
  db_.RemoveView(&canvas_);
  EXPECT_FALSE(manager_->PostCmdID(kStepPrepare));
  EXPECT_EQ(messages_->FailTextsUtf8(),
            std::vector<std::string>{"ポストするウィンドウがありません(FCmdManager::PostCmdID)"});
}

TEST_F(CmdManagerTest, TheRenderWindowIsAskedOfTheViewsFrame) {
  // Created without being started, which is enough for the window queries. The test owns it and
  // deletes it at the end.
  NaroCmd* command = manager_->CreateCommand(kMain);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->GetViewWnd(), &view_);
  EXPECT_EQ(command->GetFrameWnd(), &frame_);
  command->ResetRenderCamera();
  // The request is sent to the frame and handled at once. It does not show up among the posted
  // messages, which are still empty at the end.
  ASSERT_EQ(frame_.received.size(), 1u);
  EXPECT_EQ(frame_.received[0].message, kWmRenderRequest);
  EXPECT_EQ(frame_.received[0].wParam, 5u);
  EXPECT_EQ(frame_.received[0].lParam, 0);

  // A view may have no frame window. The request is then dropped quietly, so the count stays at 1.
  canvas_.m_pFrameWindow = nullptr;
  command->ResetRenderCamera();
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
  // An id that is no bar button is not taken. The next one is a button and is answered with true
  // even though its step has no effect, so the answer says only that the id was recognised.
  EXPECT_FALSE(manager_->OnBarCommand(31199));
  EXPECT_TRUE(manager_->OnBarCommand(31204));  // no command handles its step
  EXPECT_TRUE(Pump().empty());
  EXPECT_NE(manager_->GetMainCommand(), nullptr);
  // The cancel button works within the call, and the main command is gone without a pump.
  EXPECT_TRUE(manager_->OnBarCommand(31202));  // cancel
  EXPECT_EQ(manager_->GetMainCommand(), nullptr);
  EXPECT_TRUE(manager_->IsIdle());
}

// ---- The step protocol, recorded call by call.

// Whether the current drawing's command bracket is open, for the log lines.
std::string Bracket() {
  const Database* db = GetCurrentDatabase();
  // Without a current drawing the answer is "closed" too. In the logs the bracket is open during
  // Execute and while the inputs are cleared after it, and closed again by AfterExecute and End.
  return db && db->History().CommandStart() ? "open" : "closed";
}

// A point getter that notes its Clear (popping runs it) and answers its
// candidate steps as told.
class NotingPnts : public GetPnts {
 public:
  bool Clear() override {
    // The state is noted before the base class clears the units. The line shows when a getter is
    // popped in relation to the undo step, namely before the bracket closes.
    g_log.push_back("Clear " + Bracket());
    return GetPnts::Clear();
  }
  bool NextCandidate() override {
    g_log.push_back("NextCandidate");
    // The base class is not asked: the answer is given by the test, which can then check that the
    // manager passes it on unchanged.
    return answer;
  }
  bool PrevCandidate() override {
    g_log.push_back("PrevCandidate");
    return answer;
  }
  bool Accept() override {
    g_log.push_back("Accept");
    return answer;
  }
  bool HasTentative() const override { return answer; }
  bool UpdateBar(int value) override {
    // Kept in a list of its own and not in g_log, as refreshes would otherwise mix with the step
    // sequences the tests compare.
    barValues.push_back(value);
    return true;
  }
  bool answer = true;
  std::vector<int> barValues;  // the refresh codes the bar was updated with
};

// What the next recorder does.
struct RecorderSetup {
  // The order of these fields matters, since the cases fill them by position: {0} is a failing
  // Execute, and {1, 2} an Execute that succeeds with two getters.
  int execute = 1;
  int getters = 1;     // NextArg pushes this many getters, one per call
  int barCode = 0;     // the result code BarAction leaves
  int barIndex = 0;    // with this index
  int optionCode = 0;  // the result code OptionChanged leaves
  bool sub = false;
};
// Copied by each recorder when it is made, so it must be set before the start. A main command
// already running keeps its values when this is changed for a sub command.
RecorderSetup g_recorder;

// A command that notes every step operation with its arguments.
class StepRecorder : public NaroCmd {
 public:
  // The base class is initialised before m_setup, so the kind of command has to come from the
  // global and not from the copy.
  StepRecorder() : NaroCmd(g_recorder.sub, true), m_setup(g_recorder) {}
  // Unlike the probe, it leaves m_bRunsAgain as the manager set it. Started without a selection it
  // therefore begins a new round after each execution, which the sequences show as "Prepare(1)". A
  // bool is written as 0 or 1.
  int Begin(bool preselected) override { return Note("Begin(" + std::to_string(preselected) + ")"); }
  int Prepare(int repeat) override { return Note("Prepare(" + std::to_string(repeat) + ")"); }
  int NextArg(int repeat, int count) override {
    // With two getters, the calls with count 0 and 1 push one each and the call with count 2
    // pushes none, which starts the execution. The number must not go beyond the three elements of
    // m_getters.
    if (count < m_setup.getters) PushGetter(&m_getters[count]);
    return Note("NextArg(" + std::to_string(repeat) + "," + std::to_string(count) + ")");
  }
  int Execute(int repeat) override {
    g_log.push_back("Execute(" + std::to_string(repeat) + ") " + Bracket());
    history_test::CommitNew(1.0);
    return m_setup.execute;
  }
  int AfterExecute(int repeat) override { return Note("AfterExecute(" + std::to_string(repeat) + ") " + Bracket()); }
  int End(bool cancelled) override { return Note("End(" + std::to_string(cancelled) + ") " + Bracket()); }
  int ArgBegin(int repeat, int index) override { return Note("ArgBegin" + Args(repeat, index)); }
  int ArgEnd(int repeat, int index) override { return Note("ArgEnd" + Args(repeat, index)); }
  int BarAction(int repeat, int index) override {
    // The manager finds its next move in these two fields after the call, not in the returned
    // value, which is 1 in every case.
    m_nResultCode = m_setup.barCode;
    m_nResultIndex = m_setup.barIndex;
    return Note("BarAction" + Args(repeat, index));
  }
  int OptionChanged(int repeat, int index, int bits) override {
    m_nResultCode = m_setup.optionCode;
    return Note("OptionChanged" + Args(repeat, index) + "=" + std::to_string(bits));
  }
  const char* GetCommandName() const override { return "recorder"; }

  NotingPnts m_getters[3];

 private:
  static std::string Args(int repeat, int index) {
    return "(" + std::to_string(repeat) + "," + std::to_string(index) + ")";
  }
  // Returns 1 so that an operation can log and report success in a single statement. Operations
  // with another answer write to the log themselves.
  int Note(const std::string& what) {
    g_log.push_back(what);
    return 1;
  }
  RecorderSetup m_setup;
};

NaroCmd* MakeRecorder() { return new StepRecorder(); }

class CommandStepsTest : public CmdManagerTest {
 protected:
  void SetUp() override {
    CmdManagerTest::SetUp();
    g_recorder = RecorderSetup{};
    // Registering an id again replaces its creator, even though the manager already exists. kMain2
    // and kTaker keep the probe of the base fixture.
    ASSERT_TRUE(RegisterCommandClass(kMain, &MakeRecorder));
    ASSERT_TRUE(RegisterCommandClass(kSub, &MakeRecorder));
  }
  void TearDown() override {
    // The trace switches are not part of the manager, so destroying it would leave them on for the
    // tests that follow.
    SetDebugGetArgMsg(0);
    SetDebugCmdTime(0);
    CmdManagerTest::TearDown();
  }
  // Null when the active command is no recorder, for instance once it has ended and the default
  // command is back.
  StepRecorder* Recorder() const { return dynamic_cast<StepRecorder*>(manager_->GetActiveCommand()); }
  // Gives the recorder's top getter a point.
  void AddPoint() { Recorder()->GetTopGetter()->AddUnit(ArgUnitPnt(Point3d{1, 2, 0})); }
};

TEST_F(CommandStepsTest, TheDefaultCommandSelectsWithTheLayerDropDownOnly) {
  ASSERT_TRUE(manager_->StartCommand(kCmdIdDefault, 1));
  EXPECT_EQ(Pump(), (std::vector<int>{kStepPrepare, kStepNextArg, kStepArgBegin}));
  NaroCmd* fallback = manager_->GetDefaultCommand();
  const GetEnts& selection = fallback->GetEntityGetter();
  EXPECT_EQ(fallback->GetTopGetter(), &selection);
  // 17 is 0x11: 0x1 enables the layer drop-down and 0x10 allows layer groups. None of the bits
  // that select a layer context or enable the colour, pattern, width or Kan size drop-down is set,
  // which matches the checks below.
  EXPECT_EQ(fallback->GetModes(), 17);
  EXPECT_EQ(selection.m_nMode, 12);
  // The entity getter's own options (the type, selection and item masks)
  // and the default command's.
  EXPECT_EQ(selection.m_nFlags, 0x1 | 0x2 | 0x4 | 0x2000 | 0x4000 | 0x200000 | 0x400000 | 0x800000);
  EXPECT_TRUE(selection.m_strPrompt.empty());
  EXPECT_TRUE(selection.IsActive());
  EXPECT_EQ(selection.GetInputTarget(), 4);  // the mode drop-down starts on the model side
  EXPECT_TRUE(manager_->IsLayerTriggerEnabled());
  EXPECT_TRUE(manager_->IsLayerGroupAllowed());
  EXPECT_EQ(manager_->GetLayerContext(), 0);
  EXPECT_FALSE(manager_->IsColorTriggerEnabled());
  EXPECT_FALSE(manager_->IsLinePatternTriggerEnabled());
  EXPECT_FALSE(manager_->IsPenWidthTriggerEnabled());
  EXPECT_FALSE(manager_->IsKanSizeTriggerEnabled());
  EXPECT_EQ(manager_->GetSelectionCount(), 0);
  EXPECT_FALSE(manager_->HasSelection());

  manager_->GetDefaultCommand()->GetEntityGetter().AddUnit(ArgUnitEnt(7, 10));
  EXPECT_TRUE(manager_->HasSelection());
  // A second start is refused and must not disturb the selection, as the unchanged count of 1
  // shows.
  EXPECT_FALSE(manager_->StartCommand(kCmdIdDefault, 1));
  EXPECT_EQ(manager_->GetDefaultCommand(), fallback);
  EXPECT_EQ(manager_->GetSelectionCount(), 1);
  EXPECT_TRUE(Pump().empty());
  // NextArg asked again sends the user back to the getter on the stack.
  EXPECT_TRUE(manager_->DispatchCommand(kStepNextArg));
  EXPECT_EQ(Pump(), std::vector<int>{kStepArgBegin});
  EXPECT_EQ(fallback->GetStackCount(), 1);
  EXPECT_EQ(manager_->GetSelectionCount(), 1);
}

TEST_F(CommandStepsTest, StepSequences) {
  // Zero and the negative numbers cannot be mistaken for a step id, so actions of the test and
  // real steps can share one list.
  constexpr int kPump = 0;       // hand the posted steps back
  constexpr int kAddPoint = -1;  // the top getter receives a point
  constexpr int kPumpOne = -2;   // hand back only the next posted step
  constexpr int kPick = -3;      // a pick runs the command (OnPick3D posts the execute)
  struct Case {
    const char* name;
    RecorderSetup setup;
    std::vector<int> actions;  // step ids run at once, kPump, kAddPoint
    std::vector<int> steps;    // the steps pumped, in order
    std::vector<std::string> log;
    bool ended;
  };
  const std::string e = "Execute(0) open";
  const Case cases[] = {
      {"one getter, Enter, executed and waiting again",
       {},
       {kPump, kAddPoint, kStepEnter, kPump},
       {kStepPrepare, kStepNextArg, kStepArgBegin, kStepArgEnd, kStepNextArg, kStepDoExecute, kStepAfterExecute,
        kStepPrepare, kStepNextArg, kStepArgBegin},
       {"Begin(0)", "Prepare(0)", "NextArg(0,0)", "ArgBegin(0,0)", "Accept", "ArgEnd(0,0)", "NextArg(0,1)", e,
        "Clear open", "AfterExecute(0) closed", "Prepare(1)", "NextArg(1,0)", "ArgBegin(1,0)"},
       false},
      {"Execute fails: the bracket still closes before the cancel",
       {0},
       {kPump, kAddPoint, kStepEnter, kPump},
       {kStepPrepare, kStepNextArg, kStepArgBegin, kStepArgEnd, kStepNextArg, kStepDoExecute, kStepEndCancelled},
       {"Begin(0)", "Prepare(0)", "NextArg(0,0)", "ArgBegin(0,0)", "Accept", "ArgEnd(0,0)", "NextArg(0,1)", e,
        "Clear open", "End(1) closed"},
       true},
      {"Enter on a single empty getter cancels",
       {},
       {kPump, kStepEnter, kPump},
       {kStepPrepare, kStepNextArg, kStepArgBegin, kStepEndCancelled},
       {"Begin(0)", "Prepare(0)", "NextArg(0,0)", "ArgBegin(0,0)", "Accept", "Clear closed", "End(1) closed"},
       true},
      {"two getters: the second begins at index 1",
       {1, 2},
       {kPump, kAddPoint, kStepEnter, kPump},
       {kStepPrepare, kStepNextArg, kStepArgBegin, kStepArgEnd, kStepNextArg, kStepArgBegin},
       {"Begin(0)", "Prepare(0)", "NextArg(0,0)", "ArgBegin(0,0)", "Accept", "ArgEnd(0,0)", "NextArg(0,1)",
        "ArgBegin(0,1)"},
       false},
      {"a pick before the input began: the stale begin is dropped and the command waits again",
       {},
       {kPumpOne, kPick, kPump},
       {kStepPrepare, kStepNextArg, kStepDoExecute, kStepArgBegin, kStepAfterExecute, kStepPrepare, kStepNextArg,
        kStepArgBegin},
       {"Begin(0)", "Prepare(0)", "NextArg(0,0)", e, "Clear open", "AfterExecute(0) closed", "Prepare(1)",
        "NextArg(1,0)", "ArgBegin(1,0)"},
       false},
      {"the middle button and the wheel run on the getter",
       {},
       {kPump, kStepAccept, kStepNextCandidate, kStepPrevCandidate},
       {kStepPrepare, kStepNextArg, kStepArgBegin},
       {"Begin(0)", "Prepare(0)", "NextArg(0,0)", "ArgBegin(0,0)", "Accept", "NextCandidate", "PrevCandidate"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db_.FreeEntities();
    ASSERT_NO_FATAL_FAILURE(documenttest::StoreSystemEntity());
    NewManager();
    StartIdle();
    g_recorder = c.setup;
    ASSERT_TRUE(manager_->StartCommand(kMain, 1));
    // Starting the tool logged this line first. It is the same in every row and would only
    // lengthen the expected lists.
    g_log.erase(g_log.begin());  // the default command's input stopped
    std::vector<int> steps;
    for (int action : c.actions) {
      if (action == kPump) {
        const std::vector<int> ran = Pump();
        steps.insert(steps.end(), ran.begin(), ran.end());
      } else if (action == kAddPoint) {
        AddPoint();
      } else if (action == kPumpOne) {
        // The end is fixed before the loop, so steps posted by the dispatched one are left for a
        // later action. Records that are no steps are passed over without ending the search.
        const size_t end = RecordedWindowMessages().size();
        while (pumped_ < end) {
          const WindowMessageRecord record = RecordedWindowMessages()[pumped_++];
          if (record.window != &view_ || record.message != kWmCommand || record.sent) continue;
          steps.push_back(static_cast<int>(record.wParam));
          manager_->DispatchCommand(static_cast<int>(record.wParam));
          break;
        }
      } else if (action == kPick) {
        // Only Prepare has run by now, so the queue holds NextArg and this execute is placed
        // behind it. NextArg then posts the begin of its input behind the execute. The command
        // runs first and empties the stack, so the begin finds no getter and leaves no line in the
        // log; AfterExecute then starts the next round.
        manager_->PostCmdID(kStepDoExecute);
      } else {
        manager_->DispatchCommand(action);
      }
    }
    EXPECT_EQ(steps, c.steps);
    // The default command's restart is the last line of an ended command.
    if (c.ended && !g_log.empty() && g_log.back() == "default:ArgRestart") g_log.pop_back();
    EXPECT_EQ(g_log, c.log);
    EXPECT_EQ(manager_->GetMainCommand() == nullptr, c.ended);
  }
}

TEST_F(CommandStepsTest, TheWheelAndTheMiddleButtonAnswerTheGettersResult) {
  struct Case {
    int delta;
    bool answer;
    const char* call;
  };
  // A delta above zero goes to the previous candidate, zero and below to the next. 0xff88 is
  // 65416, read as a signed 16-bit number -120, hence "next"; 0x10078 loses its upper part and
  // leaves 120, hence "previous".
  const Case cases[] = {
      {0, true, "NextCandidate"},        {0, false, "NextCandidate"},
      {120, true, "PrevCandidate"},      {0xff88, true, "NextCandidate"},  // -120 as a 16-bit value
      {0x10078, false, "PrevCandidate"},                                   // only the low 16 bits count: 120
  };
  StartIdle();
  ASSERT_TRUE(manager_->StartCommand(kMain, 1));
  Pump();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delta);
    // Set on the getter itself, as the command made its copy of the settings long ago. The command
    // has a single getter, so this one is on top.
    Recorder()->m_getters[0].answer = c.answer;
    g_log.clear();
    EXPECT_EQ(manager_->OnMouseWheel(0, c.delta, 10, 10), c.answer);
    EXPECT_EQ(g_log, std::vector<std::string>{c.call});
    g_log.clear();
    EXPECT_EQ(manager_->OnMiddleButton(), c.answer);
    EXPECT_EQ(g_log, std::vector<std::string>{"Accept"});
    EXPECT_EQ(manager_->OnUpdateStepCmd(kStepNextCandidate), c.answer);  // HasTentative
  }
  // Without a getter the view pans and zooms.
  manager_->GetActiveCommand()->PopAllGetters();
  EXPECT_FALSE(manager_->OnMouseWheel(0, 0, 10, 10));
  EXPECT_FALSE(manager_->OnMiddleButton());
  EXPECT_FALSE(manager_->OnButtonDown(0, 1, 1));
  EXPECT_FALSE(manager_->OnUpdateStepCmd(kStepNextCandidate));
  EXPECT_TRUE(Pump().empty());
}

TEST_F(CommandStepsTest, ButtonsAndMovesReachTheTopGetter) {
  StartIdle();
  ASSERT_TRUE(manager_->StartCommand(kMain, 1));
  Pump();
  NotingPnts& getter = Recorder()->m_getters[0];
  getter.SetInputTarget(kInputAny);
  db_.PushCurrent(&canvas_);  // the view window is the active one
  g_log.clear();
  // The press asks the getter to accept what it holds and stays pending until the release or an
  // Esc.
  EXPECT_TRUE(manager_->OnButtonDown(0, 3, 4));
  EXPECT_TRUE(getter.IsPressPending());
  EXPECT_EQ(g_log, std::vector<std::string>{"Accept"});
  // Drops the refreshes from the start of the input and from the press, so the list shows only
  // what the move and the release add.
  getter.barValues.clear();
  manager_->OnMouseMove(0, 5, 6);
  EXPECT_EQ(getter.GetCursorUnit().m_pick.x, 5);
  // A move tells the bar it was only a move (1): what follows the cursor
  // alone is redrawn, not what the command built for its inputs.
  EXPECT_EQ(getter.barValues, std::vector<int>{1});
  EXPECT_TRUE(manager_->OnButtonUp(0, 5, 6));
  // The release refreshes the bar with 2, which sets it apart from a mere move.
  EXPECT_EQ(getter.barValues, (std::vector<int>{1, 2}));
  EXPECT_FALSE(getter.IsPressPending());
  EXPECT_TRUE(getter.HasReleaseUnit());
  // A second release has no press to end.
  EXPECT_FALSE(manager_->OnButtonUp(0, 5, 6));
  // Esc with a press pending drops only the press.
  EXPECT_TRUE(manager_->OnButtonDown(0, 3, 4));
  // With no press pending the same step would cancel the whole command, so a second Esc would end
  // it. The check at the end confirms that the first one did not.
  EXPECT_TRUE(manager_->DispatchCommand(kStepCancelPending));
  EXPECT_FALSE(getter.IsPressPending());
  db_.PopCurrent();
  EXPECT_TRUE(Pump().empty());
  EXPECT_NE(manager_->GetMainCommand(), nullptr);
}

TEST_F(CommandStepsTest, InputWithoutAnActiveCommand) {
  // Buttons and characters count as done when nobody is there to take them, whereas the wheel and
  // the middle button are reported as not taken.
  EXPECT_TRUE(manager_->OnButtonDown(0, 1, 1));
  EXPECT_TRUE(manager_->OnButtonUp(0, 1, 1));
  EXPECT_TRUE(manager_->OnChar('a', 1, 0));
  EXPECT_FALSE(manager_->OnMiddleButton());
  EXPECT_FALSE(manager_->OnMouseWheel(0, 120, 0, 0));
  EXPECT_FALSE(manager_->ShowHelp());
  EXPECT_EQ(manager_->GetSelectionCount(), 0);
  uint8_t items[300] = {};
  EXPECT_EQ(manager_->RelayColorMask(items), 0);
  EXPECT_FALSE(manager_->OnUpdateStepCmd(kStepBegin));
}

TEST_F(CommandStepsTest, ResultCodesAfterTheBarAction) {
  struct Case {
    const char* name;
    int code, index;
    std::vector<int> steps;
    int stackLeft;
    int unitsLeftOnTop;
  };
  // Two getters hold one point each and the second is on top. Code 2 with index 0 pops the second
  // and waits in the first, which keeps its point: one getter, one unit. Code 4 with index 1 also
  // pops the second, but then asks NextArg, which pushes it again: two getters, and the top one is
  // empty because popping cleared it.
  const Case cases[] = {
      {"code 2 with the top index pops nothing and only refreshes", 2, 1, {}, 2, 1},
      {"code 2 with index 0 goes back to the first getter", 2, 0, {kStepArgBegin}, 1, 1},
      {"code 3 with index 0 goes back and clears it", 3, 0, {kStepArgBegin}, 1, 0},
      {"code 3 with the top index clears the top getter", 3, 1, {}, 2, 0},
      {"code 4 pops from the getter on and asks again", 4, 1, {kStepNextArg, kStepArgBegin}, 2, 0},
      {"a negative index counts as 0", 2, -5, {kStepArgBegin}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewManager();
    StartIdle();
    g_recorder.getters = 2;
    g_recorder.barCode = c.code;
    g_recorder.barIndex = c.index;
    ASSERT_TRUE(manager_->StartCommand(kMain, 1));
    Pump();
    // This point and Enter complete the first getter; the pump then pushes the second and lets it
    // begin. Only with both on the stack do the indexes 0 and 1 mean different things.
    AddPoint();
    ASSERT_TRUE(manager_->DispatchCommand(kStepEnter));
    Pump();
    StepRecorder* recorder = Recorder();
    ASSERT_EQ(recorder->GetStackCount(), 2);
    AddPoint();  // each getter holds one point
    g_log.clear();
    EXPECT_TRUE(manager_->OnBarCommand(31200));
    // Only the first line is checked, since popping or clearing a getter adds lines of its own
    // behind it.
    EXPECT_EQ(g_log.at(0), "BarAction(0,1)");
    EXPECT_EQ(Pump(), c.steps);
    EXPECT_EQ(recorder->GetStackCount(), c.stackLeft);
    EXPECT_EQ(recorder->GetTopGetter()->GetCount(), c.unitsLeftOnTop);
  }
}

TEST_F(CommandStepsTest, ADropDownChangedUnderASubCommandReachesTheMainCommandAtItsRestart) {
  StartIdle();
  ASSERT_TRUE(manager_->StartCommand(kMain, 1));
  Pump();
  StepRecorder* main = Recorder();
  // On the main command itself the change is reported at once.
  g_log.clear();
  // The choice posts a step, and the command hears of it when that step runs. The bit for 31402 is
  // 0x200, which the log shows as 512.
  manager_->SelectTrigger(31402);
  EXPECT_EQ(Pump(), std::vector<int>{kStepOptionChange});
  EXPECT_EQ(g_log, std::vector<std::string>{"OptionChanged(0,0)=512"});
  EXPECT_EQ(main->m_nTriggerChange, 0);

  // Affects only the recorder made next. The main command took its copy when it was started and
  // remains a main command.
  g_recorder.sub = true;
  ASSERT_TRUE(manager_->StartCommand(kSub, 1));
  Pump();
  ASSERT_EQ(manager_->GetActiveCommand(), manager_->GetSubCommand());
  manager_->SelectTrigger(31401);
  Pump();
  manager_->SelectTrigger(31408);
  Pump();
  manager_->SelectTrigger(31399);  // no drop-down: no bit
  Pump();
  // The bits of several changes add up while the main command is covered, so none is lost before
  // it is told.
  EXPECT_EQ(main->m_nTriggerChange, 0x100 | 0x10000);
  g_log.clear();
  ASSERT_TRUE(manager_->StartCommand(kSub, 1));  // the sub command ends
  EXPECT_EQ(manager_->GetActiveCommand(), main);
  EXPECT_EQ(main->m_nTriggerChange, 0);
  ASSERT_FALSE(g_log.empty());
  // 65792 is 0x10100, both stored bits in one call. It is the last line because the sub command's
  // end is logged first, and the stored word is zero again so that the change is not reported
  // twice.
  EXPECT_EQ(g_log.back(), "OptionChanged(0,0)=65792");
}

TEST_F(CommandStepsTest, TracesAndTimingsOnTheMessageBar) {
  SetDebugGetArgMsg(1);
  SetDebugCmdTime(1);
  StartIdle();
  // Tracing is already on while the default command starts, so its lines are removed here and the
  // list begins with the stop of its input.
  messages_->Clear();
  ASSERT_TRUE(manager_->StartCommand(kMain, 1));
  Pump();
  AddPoint();
  ASSERT_TRUE(manager_->DispatchCommand(kStepEnter));
  Pump();
  std::vector<std::string> lines;
  for (const std::string& line : messages_->MessageBarUtf8())
    if (line.find(" s") == std::string::npos) lines.push_back(line);  // the times themselves vary
  const std::string separator = "\r\n――――――――――――――――\r\n";
  // The trace follows one round: the default input stops, the command is named (with empty
  // brackets, as there is no command control), its input begins and ends, the timed phases are
  // listed, and the input of the next round begins.
  EXPECT_EQ(lines, (std::vector<std::string>{"GetEnts - Stop\r\n", separator + "[]\r\n", "GetPnts - Begin\r\n",
                                             "GetPnts - End\r\n", "コマンド", "前処理　", "実行　　", "開放　　",
                                             "後処理　", "GetPnts - Begin\r\n"}));
}

TEST_F(CommandStepsTest, DropDownValuesAndTheModeWord) {
  struct Value {
    int given;
    int color, pattern, width;
  };
  // Colours run from 1 to 256, line patterns to 32 and pen widths to 16. A value outside its range
  // becomes 0 and is not moved to the nearest limit: 17 is kept as a colour and a pattern but
  // gives width 0.
  const Value values[] = {{0, 0, 0, 0},   {1, 1, 1, 1},     {16, 16, 16, 16}, {17, 17, 17, 0}, {32, 32, 32, 0},
                          {33, 33, 0, 0}, {256, 256, 0, 0}, {257, 0, 0, 0},   {-1, 0, 0, 0}};
  for (const Value& v : values) {
    SCOPED_TRACE(v.given);
    manager_->SetCurColor(v.given);
    manager_->SetCurLinePattern(v.given);
    manager_->SetCurPenWidth(v.given);
    EXPECT_EQ(manager_->GetCurColor(), v.color);
    EXPECT_EQ(manager_->GetCurLinePattern(), v.pattern);
    EXPECT_EQ(manager_->GetCurPenWidth(), v.width);
  }
  struct Modes {
    int word;
    bool layer, groups;
    int context;
    bool color, pattern, width, kanSize;
  };
  // The layer context comes from 0x20, 0x40 and 0x80 as 1, 2 and 3. If several are set the lowest
  // wins: 0x71 holds both 0x20 and 0x40 and gives 1. The other drop-downs each have a bit of their
  // own, independent of the layer bits.
  const Modes modes[] = {
      {0, false, false, 0, false, false, false, false},    {0x1, true, false, 0, false, false, false, false},
      {0x31, true, true, 1, false, false, false, false},   {0x51, true, true, 2, false, false, false, false},
      {0x91, true, true, 3, false, false, false, false},   {0x71, true, true, 1, false, false, false, false},
      {0x100, false, false, 0, true, false, false, false}, {0x200, false, false, 0, false, true, false, false},
      {0x400, false, false, 0, false, false, true, false}, {0x1000, false, false, 0, false, false, false, true},
  };
  StartIdle();
  NaroCmd* fallback = manager_->GetDefaultCommand();
  for (const Modes& m : modes) {
    SCOPED_TRACE(m.word);
    fallback->SetModes(m.word);
    EXPECT_EQ(fallback->GetModes(), m.word);
    EXPECT_EQ(manager_->IsLayerTriggerEnabled(), m.layer);
    EXPECT_EQ(manager_->IsLayerGroupAllowed(), m.groups);
    EXPECT_EQ(manager_->GetLayerContext(), m.context);
    EXPECT_EQ(manager_->IsColorTriggerEnabled(), m.color);
    EXPECT_EQ(manager_->IsLinePatternTriggerEnabled(), m.pattern);
    EXPECT_EQ(manager_->IsPenWidthTriggerEnabled(), m.width);
    EXPECT_EQ(manager_->IsKanSizeTriggerEnabled(), m.kanSize);
  }
  // The mode drop-down picks among the offered modes (the model side at
  // first), takes an offered one and keeps its mode against another.
  manager_->SetDrawingModes(12, 0, 0);
  EXPECT_EQ(manager_->GetDrawingMode(), 4);
  EXPECT_TRUE(manager_->IsModelMode());
  EXPECT_EQ(manager_->ChooseMode(8), 8);
  EXPECT_TRUE(manager_->IsDrawMode());
  EXPECT_EQ(manager_->ChooseMode(1), 8);  // not offered: stays
  manager_->SetDrawingModes(0, 0, 0);
  EXPECT_EQ(manager_->GetDrawingMode(), 0);
}

TEST_F(CommandStepsTest, TheSelectionStatisticsSwitchTheManagersDropDowns) {
  EntityPtr line = MakeTypedEntity("line");
  line->layer = 7;
  FCmdList& stats = manager_->GetSelectionStats();
  // No command is active in this test, so the drop-downs are switched by the statistics alone. The
  // current layer likewise comes from the counted entity.
  stats.CountSelection(line.get(), true, true, true);
  EXPECT_TRUE(manager_->IsColorTriggerEnabled());
  EXPECT_TRUE(manager_->IsLinePatternTriggerEnabled());
  EXPECT_TRUE(manager_->IsPenWidthTriggerEnabled());
  EXPECT_FALSE(manager_->IsKanSizeTriggerEnabled());
  EXPECT_EQ(manager_->GetCurLayer(), 7);
  // With false as the first flag the entity is taken out of the count again. Nothing is left to
  // apply a colour or a width to, and their drop-downs switch off.
  stats.CountSelection(line.get(), false, true, false);
  EXPECT_FALSE(manager_->IsColorTriggerEnabled());
  EXPECT_FALSE(manager_->IsPenWidthTriggerEnabled());
}

TEST_F(CommandStepsTest, TheCommandTablesFiltersAndTheDoubleClickList) {
  ASSERT_TRUE(InitCommandTables(nullptr));
  const CommandTableEntry* any = FindCommandEntry(32386);  // "1-"
  ASSERT_NE(any, nullptr);
  const KindFilter* filter = GetCommandKindFilter(*any);
  ASSERT_NE(filter, nullptr);
  // Index 0 is not an allowed kind even when the row accepts any, so code using the filter must
  // not treat 0 as a match.
  EXPECT_EQ(filter->allowed[0], 0);
  EXPECT_EQ(filter->allowed[1], 1);
  EXPECT_EQ(filter->allowed[191], 1);
  EXPECT_EQ(GetCommandKindFilter(*FindCommandEntry(31534)), nullptr);  // no kinds text
  // A command item of menu 2 becomes its double-click command.
  int item = 0;
  // The menus lie one after another in a single list: a row of level 0 opens a menu and the rows
  // of higher level after it belong to that menu. A negative level marks the end of the list.
  for (const ContextMenuItem* row = kContextMenuItems; row->level >= 0 && item == 0; ++row) {
    if (row->level != 0 || row->id != 2) continue;
    // Stops at the next row that is not above level 0, which covers both the start of another menu
    // and the end mark. The first id above 100 is taken, and the item then stops both loops.
    for (const ContextMenuItem* next = row + 1; next->level > 0 && item == 0; ++next)
      if (next->id > 100) item = next->id;
  }
  ASSERT_NE(item, 0);
  SetDblClkCommand(2, item);
  EXPECT_EQ(GetDblClkCommand(2), item);
  // Freeing the tables also forgets the double-click choices, so menu 2 answers 0 again.
  FreeCommandTables();
  EXPECT_EQ(GetDblClkCommand(2), 0);
}

}  // namespace
