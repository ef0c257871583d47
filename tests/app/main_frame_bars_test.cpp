/*
 * Runs the start-up of the main frame's bars against a host that records its calls instead of
 * making windows. CreateBars asks that host for one step after another, and the tests compare the
 * recorded order and values with what they expect. Settings and process-wide modes are set before
 * CreateBars runs, since the bars take values from them. A step that fails must put up one error
 * box and end the run. Further tests check the command tables themselves and how the message bar's
 * placement is saved and read back.
 */
#include "app/main_frame_bars.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/idle_queue.h"
#include "app/process_state.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/support/temp_folder.h"

namespace {

// Records every call by name (with its main values) and fails the one
// named in failAt.
class RecordingBarHost : public FrameBarHost {
 public:
  std::vector<std::string> calls;
  // Compared with the step's name in Call; a name that no step uses lets them all succeed.
  std::string failAt;
  bool shift = false;
  std::vector<ToolTipSetup> tips;
  ToolBarSetup toolBars;
  StatusBarSetup status;
  MessageBarSetup messageBar;
  FrameCommandIds ids;
  // Keeps the address, so that a test can tell that the very control given to MainFrameBars was
  // handed on.
  const CmdCtrl* commandTablesGot = nullptr;
  // Starts at -1 so that a missing call cannot pass for the value 1 that a test puts in the
  // settings.
  int autoSmall = -1;
  std::string systemClose;
  std::string title;

  // The steps that return nothing add their name directly, without Call, so failAt has no effect
  // on them.
  void RemoveCaption() override { calls.push_back("caption"); }
  void LoadAccelerators(int tableId) override { calls.push_back("accel " + std::to_string(tableId)); }
  // The setup carries no tip number, so the number goes into the recorded name: tip 1 becomes
  // "tip1". The setup is stored even when the call is then made to fail.
  bool CreateToolTip(int tip, const ToolTipSetup& setup) override {
    tips.push_back(setup);
    return Call("tip" + std::to_string(tip));
  }
  bool InitCommandTables(CmdCtrl& commands) override {
    commandTablesGot = &commands;
    return Call("commands");
  }
  bool InitToolBars(const ToolBarSetup& setup) override {
    toolBars = setup;
    return Call("toolbars");
  }
  void EnableDocking() override { calls.push_back("docking"); }
  bool CreateStatusBar(const StatusBarSetup& setup) override {
    status = setup;
    return Call("status");
  }
  // A query, not a step: it is left out of calls, and so kAllCalls has no entry for it.
  bool ShiftHeld() override { return shift; }
  bool CreateMessageBar(const MessageBarSetup& setup) override {
    messageBar = setup;
    return Call("messagebar");
  }
  void SetCommandIds(const FrameCommandIds& given) override {
    ids = given;
    calls.push_back("ids");
  }
  void SetCommandBarAutoSmall(int value) override {
    autoSmall = value;
    calls.push_back("autosmall");
  }
  void LoadViewSettings() override { calls.push_back("viewsettings"); }
  void SetSystemMenuClose(const char* text) override {
    systemClose = text;
    calls.push_back("sysmenu");
  }
  void SetTitle(const char* text) override {
    title = text;
    calls.push_back("title");
  }

 private:
  // Records the name before comparing it, so a failing step is itself the last entry in calls.
  // EachFailureShowsItsTextAndStops relies on that.
  bool Call(const std::string& name) {
    calls.push_back(name);
    return name != failAt;
  }
};

// The 14 steps of a full run in their required order. A hidden main title puts "caption" in front
// of them.
const std::vector<std::string> kAllCalls = {"accel 131", "tip1",         "tip2",    "tip3",       "commands",
                                            "toolbars",  "docking",      "status",  "messagebar", "ids",
                                            "autosmall", "viewsettings", "sysmenu", "title"};

class MainFrameBarsTest : public ::testing::Test {
 protected:
  // Registry string 2 is the program's folder: the status bar's animation paths are expected to
  // begin with it, "/opt/vamo/" giving "/opt/vamo/Draw.avi". It ends with a slash because the file
  // name follows directly.
  void SetUp() override {
    ResetProcessState();
    messages = std::make_unique<RecordingMessages>();
    SetSettingsHomeForTest(home.path().c_str());
    RegCtrl::SetRootKey("Software\\DIVAVAR\\TEST");
    RegCtrl::SetRegString(2, "/opt/vamo/");
  }
  void TearDown() override {
    messages.reset();
    ResetProcessState();
  }

  // Declared first and therefore destroyed last, so the folder outlasts the other members.
  TempFolder home;
  std::unique_ptr<RecordingMessages> messages;
  RecordingBarHost host;
  CmdCtrl commands;
};

TEST(MainFrameCommandTable, HoldsTheFramesCommandsAndEndsWithZeros) {
  const CmdUnit& first = kMainFrameCommandTable[0];
  EXPECT_EQ(first.id, 32767);
  EXPECT_EQ(first.flags, 0);
  const CmdUnit& last = kMainFrameCommandTable[31];
  EXPECT_EQ(last.id, 32386);
  EXPECT_EQ(last.flags, 31);
  EXPECT_EQ(last.category, 13);
  EXPECT_EQ(last.kind, 1);
  EXPECT_EQ(last.image, 1490);
  const CmdUnit& end = kMainFrameCommandTable[32];
  // The OR of the six fields is 0 only if each of them is 0, so one check covers the whole end row
  // at index 32.
  EXPECT_EQ(end.flags | end.appMask | end.category | end.id | end.kind | end.image, 0);

  // A set drops duplicates: 32 rows leave 32 entries only if no two commands share an id.
  std::set<int> ids;
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(kMainFrameCommandTable[i].appMask, 0xFF) << i;
    ids.insert(kMainFrameCommandTable[i].id);
  }
  EXPECT_EQ(ids.size(), 32u);

  // Every command has a name, and the inspector is the one history command.
  CmdCtrl control;
  ASSERT_TRUE(control.Initialize(kMainFrameCommandTable));
  // Initialize gets no length, and the row of zeros that ends the table is not counted.
  EXPECT_EQ(control.Count(), 32);
  for (int i = 0; i < 32; ++i) {
    const int id = kMainFrameCommandTable[i].id;
    std::string name;
    EXPECT_TRUE(control.GetCmdName(id, &name)) << id;
    EXPECT_FALSE(name.empty()) << id;
    // Compares two truth values, so it fails both when 32386 is no history command and when
    // another id is one.
    EXPECT_EQ(control.IsHistoryCommand(id), id == 32386) << id;
  }
}

// The program's control knows the frame's commands and the tool commands a
// drawing's window runs, each with its name; the frame builds it.
TEST(MainFrameCommandTable, TheProgramsControlKnowsTheToolCommandsToo) {
  CmdCtrl control;
  ASSERT_TRUE(control.Initialize(ProgramCommandTable()));
  // Three more than the 32 commands of the frame's own table.
  EXPECT_EQ(control.Count(), 35);
  for (const int id : {32306, 32365, 31533, 31534, 32386}) {
    std::string name;
    EXPECT_TRUE(control.GetCmdName(id, &name)) << id;
    EXPECT_FALSE(name.empty()) << id;
    // Fails only for a history command other than 32386; unlike the check in the test above, it
    // does not demand that 32386 is one.
    EXPECT_FALSE(control.IsHistoryCommand(id) && id != 32386) << id;
  }
}

TEST_F(MainFrameBarsTest, BuildsEveryBarInOrderWithItsValues) {
  // Both values must be in place before CreateBars: the first comes back as GetHistory(0), the
  // second as the host's autoSmall.
  SetSmp2String(CmdCtrl::kHistoryKey, "32386");
  SetSmp2Int("NaroCmdBarAutoSmall", 1);
  FrameWindowSystem windows;
  MainFrameIdleQueue idle(windows);
  MainFrameBars bars(host, commands, &idle);
  ASSERT_TRUE(bars.CreateBars());

  EXPECT_EQ(host.calls, kAllCalls);
  EXPECT_TRUE(messages->Boxes().empty());
  EXPECT_EQ(host.tips, (std::vector<ToolTipSetup>{{0, 18, 300}, {0, 18, 300}, {0, 0, 500}}));
  EXPECT_TRUE(bars.Tip2Enabled());
  EXPECT_EQ(idle.HoverDelay(), 0);

  EXPECT_TRUE(commands.IsInitialized());
  EXPECT_EQ(host.commandTablesGot, &commands);
  EXPECT_EQ(commands.GetHistory(0), 32386);

  EXPECT_EQ(host.toolBars.commands, &commands);
  EXPECT_EQ(host.toolBars.firstBarId, 550);
  EXPECT_EQ(host.toolBars.lastBarId, 599);
  EXPECT_EQ(host.toolBars.dragMessage, 1029);
  EXPECT_EQ(host.toolBars.fillMessage, 1032);
  EXPECT_EQ(host.toolBars.selectMessage, 1030);
  EXPECT_EQ(host.toolBars.editTextMessage, 1031);

  EXPECT_EQ(host.status.drawAnimation, "/opt/vamo/Draw.avi");
  EXPECT_EQ(host.status.barAnimation, "/opt/vamo/MBar.avi");
  // commandIds is copied into a vector so that its three entries are compared, and printed on
  // failure, together.
  EXPECT_EQ(std::vector<int>(host.status.commandIds, host.status.commandIds + 3),
            (std::vector<int>{30804, 31002, 30832}));

  // The caption is held in Shift-JIS while this source is UTF-8, so it is converted before the
  // comparison.
  EXPECT_EQ(SjisToUtf8(host.messageBar.caption), "メッセージバー");
  EXPECT_EQ(host.messageBar.registry, 13);
  EXPECT_EQ(host.messageBar.barId, 600);
  // No placement was saved in this test, so the bar gets the defaults.
  EXPECT_EQ(host.messageBar.placement, MessageBarPlacement());

  EXPECT_EQ(host.ids.entityFilterToolBar, 546);
  EXPECT_EQ(host.ids.maskToolBar, 547);
  EXPECT_EQ(host.ids.reformToolBar, 548);
  EXPECT_EQ(host.ids.searchToolBar, 549);
  EXPECT_EQ(host.ids.tabSheetMessage, 1025);
  // Asserted, not just expected, because entries up to index 7 are read next.
  ASSERT_EQ(host.ids.tabSheetCommands.size(), 8u);
  EXPECT_EQ(host.ids.tabSheetCommands[0].command, 32375);
  EXPECT_EQ(host.ids.tabSheetCommands[5].icon, 53);
  EXPECT_EQ(host.ids.tabSheetCommands[5].iconWidth, 32);
  EXPECT_EQ(host.ids.tabSheetCommands[7].command, 31057);
  EXPECT_EQ(host.ids.tabSheetCommands[7].iconWidth, 16);
  EXPECT_EQ(host.ids.renderWindowCloseCommand, 31058);
  EXPECT_EQ(host.ids.renderControlMessage, 1044);
  EXPECT_EQ(host.ids.renderControlCommands, (std::vector<int>{32306, 32398, 32399, 32400, 32402, 32403}));
  EXPECT_EQ(host.ids.lightCommand, 31062);
  EXPECT_EQ(host.ids.renderRequestMessage, 1043);
  EXPECT_EQ(host.autoSmall, 1);

  EXPECT_EQ(SjisToUtf8(host.systemClose), "閉じる(&C)");
  EXPECT_EQ(host.title, "Vamo MODUN");
}

TEST_F(MainFrameBarsTest, EnglishModeKeepsTheJapaneseCloseTextAndTitle) {
  // Set before the bars are built. Only the message bar's caption is expected to follow the mode;
  // the English caption is plain ASCII and needs no conversion.
  SetEngMode(1);
  MainFrameBars bars(host, commands);
  ASSERT_TRUE(bars.CreateBars());
  EXPECT_EQ(host.messageBar.caption, "Message bar");
  EXPECT_EQ(SjisToUtf8(host.systemClose), "閉じる(&C)");
  EXPECT_EQ(host.title, "Vamo MODUN");
}

TEST_F(MainFrameBarsTest, HiddenMainTitleRemovesTheCaptionFirst) {
  EXPECT_FALSE(IsHideMainTitle());
  SetHideMainTitle(true);
  EXPECT_TRUE(IsHideMainTitle());
  MainFrameBars bars(host, commands);
  ASSERT_TRUE(bars.CreateBars());
  ASSERT_FALSE(host.calls.empty());
  EXPECT_EQ(host.calls.front(), "caption");
  // One more than the usual 14, so the caption step comes on top of the others and replaces none.
  EXPECT_EQ(host.calls.size(), kAllCalls.size() + 1);
}

TEST_F(MainFrameBarsTest, EachFailureShowsItsTextAndStops) {
  struct Case {
    const char* failAt;  // the call that fails; "" for the command control
    const char* text;
    const char* lastCall;
  };
  // Each row stops the run at another step. With "tip2", for example, the host sees "accel 131",
  // "tip1" and "tip2" and nothing after. The command control is no host call, so its row ends at
  // "tip3", the step before it.
  const Case cases[] = {
      {"tip1", "ツールチップ１の作成に失敗しました", "tip1"},
      {"tip2", "ツールチップ２の作成に失敗しました", "tip2"},
      {"tip3", "ツールチップ３の作成に失敗しました", "tip3"},
      {"", "コマンドコントロールの初期化に失敗しました", "tip3"},
      {"commands", "コマンドの初期化に失敗しました", "commands"},
      {"toolbars", "ツールバー管理の初期化に失敗しました", "toolbars"},
      {"status", "ステータスバーの作成に失敗しました", "status"},
      {"messagebar", "メッセージバーの作成に失敗しました", "messagebar"},
  };
  // Both rows have the id 31002. The command control must refuse this table, a failure that failAt
  // cannot bring about.
  const CmdUnit badTable[] = {{15, 0xFF, 0, 31002, 1, 1031}, {15, 0xFF, 0, 31002, 0, 0}, {0, 0, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RecordingBarHost failing;
    failing.failAt = c.failAt;
    CmdCtrl control;
    MainFrameBars bars(failing, control, nullptr, *c.failAt ? kMainFrameCommandTable : badTable);
    // The recorder is shared by all cases, while host, control and bars are new in each; without
    // this the count of one box would fail from the second case on.
    messages->Clear();
    EXPECT_FALSE(bars.CreateBars());
    const auto boxes = messages->Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(SjisToUtf8(boxes[0].caption), "初期化");
    EXPECT_EQ(SjisToUtf8(boxes[0].text), c.text);
    ASSERT_FALSE(failing.calls.empty());
    EXPECT_EQ(failing.calls.back(), c.lastCall);
    // The title is the last step of a full run, so an empty one confirms that the run was cut
    // short.
    EXPECT_TRUE(failing.title.empty());
  }
}

TEST_F(MainFrameBarsTest, MessageBarPlacementFromTheSettings) {
  const MessageBarPlacement saved = {1, 2, 10, 20, 410, 320, 250, 180, 0};
  struct Case {
    const char* name;
    bool keys;   // the keys hold `saved`
    bool shift;  // Shift held at start
    MessageBarPlacement expected;
  };
  const Case cases[] = {
      {"no saved keys", false, false, MessageBarPlacement()},
      {"saved keys", true, false, saved},
      {"Shift held", true, true, MessageBarPlacement()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the keys of the case before, so each case starts from what it saves itself.
    Smp2Ctrl::Delete();
    if (c.keys) SaveMessageBarPlacement(saved);
    RecordingBarHost bar;
    bar.shift = c.shift;
    CmdCtrl control;
    MainFrameBars bars(bar, control);
    ASSERT_TRUE(bars.CreateBars());
    EXPECT_EQ(bar.messageBar.placement, c.expected);
    // The placement is checked twice: as the host received it and as the bars object reports it
    // afterwards.
    EXPECT_EQ(bars.MessageBarAtStart(), c.expected);
  }

  // A missing key keeps its default; the others are read.
  Smp2Ctrl::Delete();
  SetSmp2Int("MsgBarDockPos", 1);
  SetSmp2Int("MsgBarShow", 0);
  // Begins with the defaults and changes just the two fields whose keys were written.
  MessageBarPlacement expected;
  expected.dockPos = 1;
  expected.shown = 0;
  EXPECT_EQ(ReadMessageBarPlacement(false), expected);
}

TEST_F(MainFrameBarsTest, SavedPlacementIsReadBackAfterARestart) {
  const MessageBarPlacement placement = {1, 0, -40, 5, 260, 605, 320, 140, 1};
  SaveMessageBarPlacement(placement);
  ASSERT_EQ(Smp2Ctrl::Save(), 1);
  // Empties the settings in memory, so that the values read below can only come from what Save
  // wrote. The negative -40 has to survive the trip too.
  Smp2Ctrl::Delete();
  ASSERT_EQ(Smp2Ctrl::Load(), 1);
  EXPECT_EQ(ReadMessageBarPlacement(false), placement);
  // With true, as with Shift held, the saved values are passed over although they are loaded.
  EXPECT_EQ(ReadMessageBarPlacement(true), MessageBarPlacement());
}

}  // namespace
