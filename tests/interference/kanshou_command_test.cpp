// The interference-check command's steps on a small drawing: what each
// action code asks for and does, the whole-drawing check against the
// check of picked runs, the Shift inversion, picking balls, showing and
// hiding them, colouring, deleting, narrowing, the clearance, and the bar
// notifications.
#include "interference/kanshou_command.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/database.h"
#include "document/pick_target.h"
#include "interference/kanshou_balls.h"
#include "interference/result_record.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/interference/crossing_pipes_support.h"
#include "tests/interference/kanshou_store_support.h"
#include "tests/support/temp_folder.h"

namespace {

using crossingpipes::kPipeA;
using crossingpipes::kPipeB;
using crossingpipes::kRunA;
using crossingpipes::kRunB;
using kanshoutest::Id;

class KanshouCommandTest : public kanshoutest::KanshouStoreTest {
 protected:
  void SetUp() override {
    KanshouStoreTest::SetUp();
    SetSettingsHomeForTest(folder_.path().c_str());
    crossingpipes::Store(crossingpipes::Make());
  }
  void TearDown() override {
    command_.reset();
    KanshouStoreTest::TearDown();
  }

  UCmd_T_Kanshou& Start() {
    command_ = std::make_unique<UCmd_T_Kanshou>();
    EXPECT_EQ(command_->Begin(false), 1);
    return *command_;
  }

  // Runs one step with the code; returns the code the step left.
  int Step(int action) {
    command_->m_pBar->m_nAction = action;
    EXPECT_EQ(RunCommandStep(command_.get(), 0), 1);
    return command_->m_pBar->m_nAction;
  }

  static std::vector<int32_t> Hits() {
    Index* record = FindInterventionRecord();
    return record ? kanshoutest::HitNumbers(record) : std::vector<int32_t>{};
  }

  static int BallCount() {
    int count = 0;
    EntityId id = 0;
    Index* cursor = nullptr;
    for (DbStatus s = FindEntity(kSearchFirst, 0, 58, 0, &id, &cursor); s == 0;
         s = FindEntity(kSearchNext, 0, 58, 0, &id, &cursor))
      if (cursor->variant == kKanshouBallVariant) ++count;
    return count;
  }

  static Index* FirstBall() {
    EntityId id = 0;
    Index* cursor = nullptr;
    for (DbStatus s = FindEntity(kSearchFirst, 0, 58, 0, &id, &cursor); s == 0;
         s = FindEntity(kSearchNext, 0, 58, 0, &id, &cursor))
      if (cursor->variant == kKanshouBallVariant) return cursor;
    return nullptr;
  }

  TempFolder folder_;
  std::unique_ptr<UCmd_T_Kanshou> command_;
};

TEST_F(KanshouCommandTest, BeginConfiguresTheInputsAndTheMarkerLayer) {
  UCmd_T_Kanshou& command = Start();
  EXPECT_EQ(command.GetModes(), 273);
  EXPECT_EQ(command.GetCurLayer(), 280);  // "KanshouLay" missing
  EXPECT_EQ(command.GetPickTarget(), &command);
  EXPECT_TRUE(command.m_bPick3D);
  EXPECT_EQ(command.m_runInput.m_strKinds, "kan,bzi");
  EXPECT_EQ(command.m_runInput.GetLeastCount(), 1);
  EXPECT_EQ(command.m_runInput.GetGreatestCount(), -1);
  EXPECT_EQ(command.m_pairInput.m_strKinds, "duct,pipe,kansyo,steel,3dbz,surface");
  EXPECT_EQ(command.m_pairInput.GetLeastCount(), 2);
  EXPECT_EQ(command.m_ballInput.m_strKinds, "surface.80");
  for (const ArgGetter* input :
       {static_cast<const ArgGetter*>(&command.m_runInput), static_cast<const ArgGetter*>(&command.m_pairInput),
        static_cast<const ArgGetter*>(&command.m_ballInput), static_cast<const ArgGetter*>(&command.m_areaInput)}) {
    EXPECT_EQ(input->m_nMode, 4);
    EXPECT_EQ(input->m_pCommand, &command);
    // Every input but the element pair reports its changes to the bar.
    EXPECT_EQ((input->m_nFlags & kGetterNotifiesBar) != 0, input != &command.m_pairInput);
  }
  EXPECT_FALSE(command.m_runInput.m_strPrompt.empty());
  EXPECT_EQ(command.m_pBar->m_bReleaseEnabled, 0);

  // Inside the CAD family the prompts stay empty; the settings name the
  // marker layer and colour; a filter in force enables the release button.
  SetSoftwareType(5);
  int layer = 1200, colour = 6, grouping = 1;
  SetIniInt("KanshouLay", layer);
  SetIniInt("KanshouColor", colour);
  SetIniInt("KanshouGrouping", grouping);
  KanshouListFilter() = {1};
  UCmd_T_Kanshou& family = Start();
  EXPECT_EQ(family.GetCurLayer(), 1200);
  EXPECT_EQ(family.GetCurColor(), 6);
  EXPECT_EQ(family.m_bGrouping, 1);
  EXPECT_TRUE(family.m_runInput.m_strPrompt.empty());
  EXPECT_TRUE(family.m_pairInput.m_strPrompt.empty());
  EXPECT_TRUE(family.m_ballInput.m_strPrompt.empty());
  EXPECT_EQ(family.m_pBar->m_bReleaseEnabled, 1);
}

TEST_F(KanshouCommandTest, NextArgAsksForTheInputOfTheCode) {
  UCmd_T_Kanshou& command = Start();
  const struct {
    int action;
    const ArgGetter* input;
  } cases[] = {
      {0, &command.m_runInput},
      {1, &command.m_runInput},
      {2, nullptr},
      {3, &command.m_pairInput},
      {4, &command.m_runInput},
      {5, nullptr},
      {6, nullptr},
      {7, &command.m_areaInput},
      {8, &command.m_runInput},
      {9, &command.m_runInput},
      {10, &command.m_ballInput},
      {11, nullptr},
      {12, nullptr},
      {13, nullptr},
      {14, &command.m_runInput},
      {15, &command.m_runInput},
      {16, nullptr},
      {99, &command.m_runInput},
  };
  for (const auto& c : cases) {
    command.PopAllGetters();
    command.m_pBar->m_nAction = c.action;
    EXPECT_EQ(command.NextArg(0, 0), 1);
    EXPECT_EQ(command.GetTopGetter(), c.input) << c.action;
    // Deeper than the first input nothing more is asked.
    command.PopAllGetters();
    EXPECT_EQ(command.NextArg(0, 1), 1);
    EXPECT_EQ(command.GetTopGetter(), nullptr) << c.action;
  }
  EXPECT_EQ(command.m_areaInput.GetLeastCount(), 0);
  EXPECT_EQ(command.m_areaInput.GetGreatestCount(), 2);
  EXPECT_FALSE(command.m_areaInput.m_strPrompt.empty());
}

TEST_F(KanshouCommandTest, CodeTwoChecksTheWholeDrawingWhateverTheRange) {
  UCmd_T_Kanshou& command = Start();
  command.m_pBar->m_setting.range = 0;  // the picked runs: none picked
  command.m_nCurrentHit = 5;
  EXPECT_EQ(Step(2), 10);  // the result list's page: pick a ball next
  EXPECT_EQ(Hits(), (std::vector<int32_t>{1}));
  FKanshouEntity record;
  ASSERT_EQ(record.Load(), 1);
  ASSERT_EQ(record.pairs.size(), 1u);
  EXPECT_EQ(record.pairs[0]->id1, Id(kPipeA));
  EXPECT_EQ(record.pairs[0]->id2, Id(kPipeB));
  EXPECT_EQ(BallCount(), 1);
  EXPECT_EQ(command.m_nCurrentHit, -1);
  EXPECT_EQ(command.m_pBar->m_nPage, 1);
  EXPECT_EQ(command.m_pBar->GetListSelected(), 0);
  EXPECT_EQ(command.m_pBar->m_nClearFlag, 1);

  // A second check replaces the hit and its ball.
  EXPECT_EQ(Step(2), 10);
  EXPECT_EQ(Hits(), (std::vector<int32_t>{1}));
  EXPECT_EQ(BallCount(), 1);
}

TEST_F(KanshouCommandTest, OtherCodesCheckThePickedRuns) {
  UCmd_T_Kanshou& command = Start();
  command.m_pBar->m_setting.range = 0;
  command.m_nCurrentHit = 5;
  // No run picked: nothing to check.
  EXPECT_EQ(Step(0), 0);
  EXPECT_TRUE(Hits().empty());
  // One run: its pipe has no partner among the pipes.
  command.m_runInput.AddUnit(ArgUnitEnt(Id(kRunA), 91));
  EXPECT_EQ(Step(1), 0);
  EXPECT_TRUE(Hits().empty());
  // Both runs: the crossing is found; the current hit stays.
  command.m_runInput.AddUnit(ArgUnitEnt(Id(kRunB), 91));
  EXPECT_EQ(Step(4), 0);
  EXPECT_EQ(Hits(), (std::vector<int32_t>{1}));
  EXPECT_EQ(BallCount(), 1);
  EXPECT_EQ(command.m_nCurrentHit, 5);
  EXPECT_EQ(command.m_pBar->m_nPage, 1);
}

TEST_F(KanshouCommandTest, ShiftInvertsTheWithinSystemOptionForOneCheck) {
  UCmd_T_Kanshou& command = Start();
  const struct {
    int option;
    bool shift;
    int flag;
  } cases[] = {{0, false, 0}, {0, true, 1}, {1, false, 1}, {1, true, 0}};
  for (const auto& c : cases) {
    command.m_pBar->m_setting.withinSystem = c.option;
    command.m_bShiftDown = c.shift;
    Step(2);
    EXPECT_EQ(command.m_bWithinSystem, c.flag) << c.option << c.shift;
  }
}

TEST_F(KanshouCommandTest, PickingBallsKeepsSelectingRows) {
  UCmd_T_Kanshou& command = Start();
  Step(2);
  Index* ball = FirstBall();
  ASSERT_NE(ball, nullptr);
  command.m_ballInput.AddUnit(ArgUnitEnt(EntityIdOf(*ball), 58));
  EXPECT_EQ(Step(10), 10);
  EXPECT_EQ(command.m_nCurrentHit, 1);
  EXPECT_EQ(command.m_pBar->GetListSelected(), 1);
  // A pick of something that is no ball changes nothing, and the code stays.
  command.m_nCurrentHit = -1;
  command.m_ballInput.ClearUnits();
  command.m_ballInput.AddUnit(ArgUnitEnt(Id(kPipeA), 75));
  EXPECT_EQ(Step(10), 10);
  EXPECT_EQ(command.m_nCurrentHit, -1);
}

TEST_F(KanshouCommandTest, CodeTwelveHidesThenShowsTheBalls) {
  Start();
  Step(2);
  ASSERT_EQ(BallCount(), 1);
  EXPECT_EQ(Step(12), 1);
  EXPECT_EQ(BallCount(), 0);
  EXPECT_EQ(Step(12), 1);
  EXPECT_EQ(BallCount(), 1);
  // Code 11 shows them again only while some exist.
  EXPECT_EQ(Step(11), 1);
  EXPECT_EQ(BallCount(), 1);
  Step(12);
  EXPECT_EQ(Step(11), 1);
  EXPECT_EQ(BallCount(), 0);
}

TEST_F(KanshouCommandTest, CodeSixteenFollowsTheStoredColour) {
  UCmd_T_Kanshou& command = Start();
  const std::string coloured = "干渉しているデータの色を変更します\r\n";
  const std::string restored = "干渉しているデータの色を元に戻します\r\n";

  // A record without hits counts as coloured: the restoring branch.
  kanshoutest::StoreRecord(50, {});
  RebuildMaxNumberTable();
  messages_->Clear();
  EXPECT_EQ(Step(16), 0);
  EXPECT_EQ(messages_->MessageBarUtf8(), std::vector<std::string>{restored});

  Step(2);
  // The colour state does not decide; the stored colour does: each run
  // toggles the colour and leaves the state as it was.
  struct Toggle {
    int state;
    const std::string* message;
    std::pair<int32_t, int32_t> colour;
  };
  for (const Toggle& t : {Toggle{1, &coloured, {1, 280}}, Toggle{0, &restored, {0, 0}}}) {
    SCOPED_TRACE(t.state);
    messages_->Clear();
    command.m_nColourState = t.state;
    EXPECT_EQ(Step(16), 0);
    EXPECT_EQ(messages_->MessageBarUtf8(), std::vector<std::string>{*t.message});
    EXPECT_EQ(kanshoutest::TempColour(kPipeA), t.colour);
    EXPECT_EQ(command.m_nColourState, t.state);
  }

  SetEngMode(1);
  messages_->Clear();
  Step(16);
  EXPECT_EQ(messages_->MessageBarUtf8(), std::vector<std::string>{"Changed the colour of interfering figures.\r\n"});
}

TEST_F(KanshouCommandTest, DeletingHitsDropsTheirBalls) {
  UCmd_T_Kanshou& command = Start();
  Step(2);
  // An empty selection deletes nothing.
  EXPECT_EQ(Step(5), 1);
  EXPECT_EQ(Hits(), (std::vector<int32_t>{1}));
  EXPECT_EQ(BallCount(), 1);
  command.m_pBar->m_selectedKeys = {KanshouKey(Id(kPipeB), Id(kPipeA))};
  EXPECT_EQ(Step(5), 1);
  EXPECT_TRUE(Hits().empty());
  EXPECT_EQ(BallCount(), 0);

  Step(2);
  KanshouListFilter() = {1};
  EXPECT_EQ(Step(6), 1);
  EXPECT_TRUE(Hits().empty());
  EXPECT_EQ(BallCount(), 0);
  EXPECT_TRUE(KanshouListFilter().empty());
  EXPECT_EQ(command.m_pBar->m_bReleaseEnabled, 0);
}

TEST_F(KanshouCommandTest, ExcludedHitsLeaveTheListAndTheBalls) {
  UCmd_T_Kanshou& command = Start();
  Step(2);
  command.m_pBar->m_selectedKeys = {KanshouKey(Id(kPipeA), Id(kPipeB))};
  EXPECT_EQ(Step(13), 1);
  EXPECT_TRUE(Hits().empty());
  EXPECT_EQ(BallCount(), 0);
  ASSERT_EQ(command.m_pBar->m_exclusions.size(), 1u);
  // The exclusion survives a new check, which no longer reports the pair.
  Step(2);
  EXPECT_TRUE(Hits().empty());

  // Taking it out of the exclusion list brings the hit back.
  command.m_pBar->m_nSelectedExclusion = 0;
  command.m_pBar->m_nAction = 14;
  EXPECT_EQ(command.BarAction(0, -1), 1);
  EXPECT_TRUE(command.m_pBar->m_exclusions.empty());
  Step(2);
  EXPECT_EQ(Hits(), (std::vector<int32_t>{1}));
}

TEST_F(KanshouCommandTest, CodeSevenNarrowsOnceBothCornersAreIn) {
  UCmd_T_Kanshou& command = Start();
  Step(2);
  Matrix4d view;
  MatrixIdentity(&view);
  ArgUnitPnt first(Point3d{-60, -60, 0});
  first.SetViewMatrix(view);

  command.m_areaInput.AddUnit(first);
  EXPECT_EQ(Step(7), 0);  // one corner: back to picking runs
  EXPECT_TRUE(KanshouListFilter().empty());

  command.m_areaInput.AddUnit(ArgUnitPnt(Point3d{60, 60, 0}));
  EXPECT_EQ(Step(7), 1);
  EXPECT_EQ(KanshouListFilter(), (std::vector<uint32_t>{1}));
  EXPECT_EQ(BallCount(), 1);
  EXPECT_EQ(command.m_pBar->m_bReleaseEnabled, 1);
}

TEST_F(KanshouCommandTest, ClearanceOfTwoPickedElements) {
  UCmd_T_Kanshou& command = Start();
  command.m_pairInput.AddUnit(ArgUnitEnt(Id(kPipeA), 75));
  command.m_pairInput.AddUnit(ArgUnitEnt(Id(kPipeB), 75));
  messages_->Clear();
  EXPECT_EQ(Step(3), 0);  // page 0: pick runs next
  const std::vector<std::string> lines = messages_->MessageBarUtf8();
  ASSERT_EQ(lines.size(), 1u);
  // Two cylinders of radius 50 crossing: 100 up and 100 down, rounded out.
  EXPECT_EQ(lines[0], "干渉している高さ 100.1㎜(上)、-100.1㎜(下)\r\n");

  // Elements that do not meet.
  command.m_pairInput.ClearUnits();
  command.m_pairInput.AddUnit(ArgUnitEnt(Id(kPipeA), 75));
  command.m_pairInput.AddUnit(ArgUnitEnt(Id(kRunB), 91));
  messages_->Clear();
  Step(3);
  EXPECT_EQ(messages_->MessageBarUtf8(), std::vector<std::string>{"干渉していません\r\n"});
}

TEST_F(KanshouCommandTest, BarActions) {
  UCmd_T_Kanshou& command = Start();
  Step(2);

  // 4: the gauge of the selected hit.
  command.m_pBar->m_nSelected = 1;
  command.m_pBar->m_nAction = 4;
  command.BarAction(0, -1);
  EXPECT_EQ(command.m_nCurrentHit, 1);
  EXPECT_EQ(command.m_pBar->m_nGaugeNumber, 1);
  EXPECT_GT(command.m_pBar->m_dGaugeUp, 100);
  EXPECT_LT(command.m_pBar->m_dGaugeDown, -100);
  EXPECT_EQ(command.m_pBar->m_nAction, 10);
  // A hit that is not there: 0 and 0.
  command.m_pBar->m_nSelected = 7;
  command.m_pBar->m_nAction = 4;
  command.BarAction(0, -1);
  EXPECT_EQ(command.m_pBar->m_dGaugeUp, 0);
  EXPECT_EQ(command.m_pBar->m_dGaugeDown, 0);
  // Inside the CAD family no gauge, and the code stays.
  SetSoftwareType(5);
  command.m_pBar->m_nSelected = 1;
  command.m_pBar->m_nAction = 4;
  command.BarAction(0, -1);
  EXPECT_EQ(command.m_pBar->m_dGaugeUp, 0);
  EXPECT_EQ(command.m_pBar->m_nAction, 4);
  SetSoftwareType(0);

  // 9: the bar's choice becomes the filter; Execute 11 follows.
  command.PushGetter(&command.m_runInput);
  command.m_pBar->m_additional = {1, 3};
  command.m_pBar->m_nSelected = 3;
  command.m_pBar->m_nAction = 9;
  command.BarAction(0, -1);
  EXPECT_EQ(KanshouListFilter(), (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(command.m_pBar->m_nAction, 11);
  EXPECT_EQ(command.m_nCurrentHit, 3);
  // The input ends from the first getter on (the step pops it).
  EXPECT_EQ(command.m_nResultCode, kResultFinishAt);
  EXPECT_EQ(command.m_nResultIndex, 0);
  EXPECT_EQ(command.m_pBar->m_bReleaseEnabled, 1);

  // 8: the narrowing is released.
  command.m_pBar->m_nAction = 8;
  command.BarAction(0, -1);
  EXPECT_TRUE(KanshouListFilter().empty());
  EXPECT_EQ(command.m_pBar->m_nAction, 11);
  EXPECT_EQ(command.m_pBar->m_bReleaseEnabled, 0);

  // 1: the selected row becomes the current hit.
  command.m_pBar->m_nSelected = 1;
  command.m_pBar->m_nAction = 1;
  command.BarAction(0, -1);
  EXPECT_EQ(command.m_nCurrentHit, 1);

  // Any other code ends the pending input.
  command.PopAllGetters();
  command.PushGetter(&command.m_runInput);
  command.m_nResultCode = kResultNone;
  command.m_pBar->m_nAction = 12;
  command.BarAction(0, -1);
  EXPECT_EQ(command.m_nResultCode, kResultFinishAt);
  EXPECT_EQ(command.m_nResultIndex, 0);
  EXPECT_EQ(command.m_pBar->m_nAction, 12);

  // 15: every exclusion goes.
  command.m_pBar->m_selectedKeys = {KanshouKey(Id(kPipeA), Id(kPipeB))};
  Step(13);
  ASSERT_EQ(command.m_pBar->m_exclusions.size(), 1u);
  command.m_pBar->m_nAction = 15;
  command.BarAction(0, -1);
  EXPECT_TRUE(command.m_pBar->m_exclusions.empty());
  EXPECT_EQ(CountSubrecords(FindInterventionRecord(), kKindChgidx), 0);

  // A 3D pick goes on to the bar, also as the drawing's 3D window hands it
  // to its pick target.
  command.OnPick3D(77, nullptr);
  EXPECT_EQ(command.m_pBar->m_nLastPick, 77u);
  ASSERT_NE(command.GetDatabase(), nullptr);
  DrawingPickTarget* target = command.GetDatabase()->GetPickTarget();
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(target->AcceptsEntityPicks());
  const double hit[3] = {}, direction[3] = {0, 1, 0};
  target->OnPick3D(78, hit, direction);
  EXPECT_EQ(command.m_pBar->m_nLastPick, 78u);
}

TEST_F(KanshouCommandTest, StartingAgainShowsTheStoredHits) {
  Start();
  Step(2);
  command_.reset();
  UCmd_T_Kanshou& again = Start();
  EXPECT_EQ(Hits(), (std::vector<int32_t>{1}));
  EXPECT_EQ(again.m_pBar->m_nListCount, 1);
  EXPECT_EQ(again.m_pBar->m_nClearFlag, 0);
}

TEST_F(KanshouCommandTest, CheckThatCannotRecordItsHitSaysSo) {
  // The store runs out after `after` allocations of the whole check. Until
  // there is room for the crossing in the record, the check must end with
  // an error box: a silent end reads as "no interference".
  for (int after = 0;; ++after) {
    SCOPED_TRACE(after);
    ASSERT_LT(after, 100);
    UCmd_T_Kanshou& command = Start();
    messages_->Clear();
    FailStoreAllocationsAfterForTest(after);
    command.m_pBar->m_nAction = 2;
    RunCommandStep(command_.get(), 0);
    FailStoreAllocationsAfterForTest(-1);
    if (Hits() == std::vector<int32_t>{1}) break;
    const std::vector<RecordingMessages::Event> boxes = messages_->Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(boxes[0].caption, JpEn("干渉チェック", "Interference check"));
    command_.reset();
  }
}

}  // namespace
