// The point getter's own behaviour: cycling the candidates, committing,
// taking input back, the rubber line, and the move by value that has no
// value to move by.
#include "commands/get_pnts.h"

#include <gtest/gtest.h>

#include "commands/cmd_manager.h"
#include "commands/reform_manager.h"
#include "commands/toolbar_ui.h"
#include "platform/text.h"
#include "tests/commands/point_getter_fixture.h"

namespace {

using pointtest::Figures;

// Each test drives the fixture's getter_ with clicks, hovers or raw mouse and key events, and
// reads the outcome through its getters. Figures() supplies the lines to snap to. The search flag
// word limits the candidate kinds, so tests that expect one particular candidate set it before the
// first click.
class GetPntsTest : public pointtest::PointGetterFixture {
 protected:
  // The text is built anew on each call, so it follows the keys held and the candidate shown at
  // that moment.
  std::string Tip() const {
    std::string text;
    getter_.GetTipText(&text);
    return text;
  }
};

TEST_F(GetPntsTest, SpaceCyclesTheCandidatesWithWrapAroundAndTheTipNamesThem) {
  // The click at (103, 102) misses the line slightly, so each kind gives its own point: the pick
  // itself, the end at x 100, the nearest point (103, 100) and the middle at x 200.
  Figures() = {{{100, 100, 0}, {300, 100, 0}}};
  Click(103, 102);
  ASSERT_EQ(getter_.GetCandidateCount(), 4);
  EXPECT_EQ(Tip(), "1/4 : 任意点 [1ヶ]");
  const struct {
    bool next;
    int number;
    int kind;
  } steps[] = {
      {true, 2, kArgUnitEndPoint}, {true, 3, kArgUnitNearest},   {true, 4, kArgUnitMidPoint},
      {true, 1, kArgUnitRawPick},  {false, 4, kArgUnitMidPoint}, {false, 3, kArgUnitNearest},
  };
  // The steps share one getter, so their order matters: next from 4 wraps to 1, and previous from
  // 1 wraps to 4. The last step leaves candidate 3 shown, which the checks after the loop rely on.
  for (const auto& s : steps) {
    s.next ? getter_.NextCandidate() : getter_.PrevCandidate();
    EXPECT_EQ(getter_.GetCandidateNumber(), s.number);
    ASSERT_NE(getter_.GetTentative(), nullptr);
    EXPECT_EQ(getter_.GetTentative()->m_kind, s.kind) << s.number;
  }
  EXPECT_EQ(Tip(), "3/4 : 線上点 [1ヶ]");
  EXPECT_DOUBLE_EQ(getter_.GetTentative()->m_point.x, 103);
  EXPECT_DOUBLE_EQ(getter_.GetTentative()->m_point.y, 100);
}

TEST_F(GetPntsTest, ShiftAndCtrlAddTheCoordinatesAndTheReformTextToTheTip) {
  // Without any search kinds only the raw pick remains, hence "1/1" in all the expected tips.
  SetSearchFlagWord(0);
  getter_.m_nFlags &= ~kGetterReformGuideOnly;  // the tentative point is reformed too
  GetReformSettings().anglePitches[0] = 15;     // with pitches of 15 degrees and 10
  GetReformSettings().anglePitchPos = 0;
  Click(100, 100);
  getter_.Accept();
  Click(131, 109);
  const struct {
    int keys;
    const char* tip;
  } cases[] = {
      {0, "1/1 : 任意点 [2ヶ]"},
      {kKeyShift, "1/1 : 任意点 [2ヶ]\r\n( X:128.978 , Y:107.765 , Z:0.000 )"},
      {kKeyCtrl, "1/1 : 任意点 [2ヶ]\r\n15ﾟ  30mm"},
  };
  // The step from (100, 100) to (131, 109) is about 32.3 long at 16.2 degrees, which the pitches
  // turn into 30 at 15 degrees. That gives x = 100 + 30 cos 15 = 128.978 and y = 100 + 30 sin 15 =
  // 107.765. Only the held key changes between the cases; there is no new click.
  for (const auto& c : cases) {
    keys_.keys = c.keys;
    EXPECT_EQ(Tip(), c.tip) << c.keys;
  }
}

TEST_F(GetPntsTest, AcceptCommitsTheShownPointAndKeepsItAsTheLastPoint) {
  SetSearchFlagWord(kSearchEndPoint);
  Figures() = {{{100, 100, 0}, {300, 100, 0}}};
  Click(103, 102);
  // A tentative point already counts in GetCount, but neither as confirmed nor towards
  // completeness.
  EXPECT_EQ(getter_.GetCount(), 1);
  EXPECT_EQ(getter_.GetConfirmedCount(), 0);
  EXPECT_FALSE(getter_.IsComplete());
  getter_.Accept();
  EXPECT_EQ(getter_.GetConfirmedCount(), 1);
  EXPECT_EQ(getter_.GetCandidateCount(), 0);
  EXPECT_EQ(getter_.GetTentative(), nullptr);
  EXPECT_TRUE(getter_.IsComplete());
  ASSERT_NE(getter_.GetUnit(0), nullptr);
  EXPECT_EQ(getter_.GetUnit(0)->GetKind(), kArgUnitEndPoint);
  // The search manager holds the point under the kind "previous", while the getter's own unit
  // keeps the kind it was found with.
  ArgUnitPnt last;
  manager_->GetSearchManager().GetLastPoint(&last);
  EXPECT_EQ(last.m_kind, kArgUnitPrevious);
  EXPECT_DOUBLE_EQ(last.m_point.x, 100);
}

TEST_F(GetPntsTest, TheTentativeAndTheCommittedPointsAreMarked) {
  SetSearchFlagWord(kSearchEndPoint);
  Figures() = {{{100, 100, 0}, {300, 100, 0}}};
  const struct {
    const char* name;
    int options;
    std::vector<int> committed;
  } cases[] = {
      {"marked", 0, {kPointCommittedColor}},
      {"option 0x10000: no mark", kGetterNoCommitMarkers, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    getter_.Clear();
    // The recorder is emptied after Clear, so the next check sees only the mark made by this
    // case's click.
    markers_.colours.clear();
    // The option bit is masked out before the case's value goes in, so a case without the option
    // really runs without it.
    getter_.m_nFlags = (getter_.m_nFlags & ~kGetterNoCommitMarkers) | c.options;
    Click(103, 102);
    EXPECT_EQ(markers_.colours, std::vector<int>{kPointTentativeColor});
    getter_.NextCandidate();
    EXPECT_EQ(markers_.colours, std::vector<int>{kPointTentativeColor}) << "one mark for the shown candidate";
    getter_.Accept();
    EXPECT_EQ(markers_.colours, c.committed);
    // Back must remove the committed mark as well. With the option set there was none, and the
    // list simply stays empty.
    getter_.Back();
    EXPECT_TRUE(markers_.colours.empty());
  }
}

TEST_F(GetPntsTest, BackTakesTheTypedValueThenTheTentativePointThenTheLastPoint) {
  SetSearchFlagWord(kSearchEndPoint);
  Figures() = {{{100, 100, 0}, {300, 100, 0}}};
  Click(103, 102);
  getter_.Accept();
  Click(298, 101);
  // Three layers are now pending: a confirmed point, a tentative one and a typed digit. Each Back
  // below must remove exactly one of them, the newest first.
  getter_.OnChar('5', 1, 0);
  ASSERT_TRUE(getter_.HasInput());

  EXPECT_TRUE(getter_.Back());
  std::string arg;
  getter_.GetArgText(&arg);
  EXPECT_EQ(arg, "Move:") << "the value went first";
  ASSERT_NE(getter_.GetTentative(), nullptr);
  EXPECT_TRUE(getter_.Back());
  EXPECT_EQ(getter_.GetTentative(), nullptr) << "then the tentative point";
  EXPECT_EQ(getter_.GetConfirmedCount(), 1);
  EXPECT_TRUE(getter_.Back());
  EXPECT_EQ(getter_.GetConfirmedCount(), 0) << "then the committed point";
  // False tells the caller that there was nothing to undo, so a loop calling Back can end on it.
  EXPECT_FALSE(getter_.Back()) << "nothing more to take back";
  EXPECT_TRUE(getter_.IsEmpty());
}

TEST_F(GetPntsTest, ClearDropsEverythingAndTellsWhetherThereWasAnything) {
  SetSearchFlagWord(kSearchEndPoint);
  Figures() = {{{100, 100, 0}, {300, 100, 0}}};
  Click(103, 102);
  getter_.Accept();
  Click(298, 101);
  // The return value reports whether anything was dropped. One call takes both the confirmed and
  // the tentative point, so the second call returns false.
  EXPECT_TRUE(getter_.Clear());
  EXPECT_EQ(getter_.GetCount(), 0);
  EXPECT_FALSE(getter_.HasInput());
  EXPECT_FALSE(getter_.Clear());
}

TEST_F(GetPntsTest, TheRubberLineRunsFromTheBaseToTheCursor) {
  SetSearchFlagWord(kSearchEndPoint);
  Figures() = {{{100, 100, 0}, {300, 100, 0}}};
  Hover(150, 150);
  EXPECT_FALSE(getter_.HasRubberLine()) << "no base yet";
  // The base is the snapped end point at x 100, not the click at x 103, so the line starts where
  // the point would really be placed.
  Click(103, 102);
  Hover(150, 150);
  ASSERT_TRUE(getter_.HasRubberLine());
  EXPECT_DOUBLE_EQ(getter_.GetRubberStart().x, 100) << "from the tentative point";
  EXPECT_DOUBLE_EQ(getter_.GetRubberEnd().x, 150);
  EXPECT_DOUBLE_EQ(getter_.GetRubberEnd().y, 150);
  EXPECT_TRUE(getter_.GetRubberLineRubber().IsVisible());

  getter_.Accept();
  Hover(160, 40);
  EXPECT_DOUBLE_EQ(getter_.GetRubberStart().x, 100) << "from the committed point";
  EXPECT_DOUBLE_EQ(getter_.GetRubberEnd().y, 40);
  // Back removes the only point and with it the base; after the next cursor move the line must be
  // gone rather than keep its old start.
  getter_.Back();
  Hover(170, 40);
  EXPECT_FALSE(getter_.HasRubberLine());
  EXPECT_FALSE(getter_.GetRubberLineRubber().IsVisible());
}

TEST_F(GetPntsTest, ADragShowsTheReformGuideAndTheReleaseShiftsTheCandidatesByIt) {
  SetSearchFlagWord(0);  // the raw pick alone
  // The expected texts and coordinates below hold only for a length pitch of 10, so another
  // setting stops the test here.
  ASSERT_EQ(GetReformSettings().drawLengths[GetReformSettings().drawLengthPos], 10);
  getter_.OnButtonDown(0, 100, 100);
  // This move is about 11 pixels long (10 across, 5 up or down), short of the 16 that start a
  // drag.
  getter_.OnMouseMove(0, 110, 105);
  EXPECT_FALSE(getter_.GetGuideRubber().IsVisible()) << "not before 16 pixels";
  getter_.OnMouseMove(0, 131, 109);
  ASSERT_TRUE(getter_.GetGuideRubber().IsVisible());
  EXPECT_EQ(getter_.GetGuideText(), "X:30mm　Y:10mm") << "on the grid of the length pitch";
  std::string tip2;
  getter_.GetTip2Text(&tip2);
  EXPECT_EQ(tip2, "X:30mm　Y:10mm");
  // The offset (31, 9) rounds to (30, 10) on the pitch of 10. It is added to the press point (100,
  // 100), giving (130, 110); the release position itself is not used as the point.
  getter_.OnButtonUp(0, 131, 109);
  EXPECT_FALSE(getter_.GetGuideRubber().IsVisible());
  ASSERT_NE(getter_.GetTentative(), nullptr);
  EXPECT_DOUBLE_EQ(getter_.GetTentative()->m_point.x, 130) << "the press point moved by the guide";
  EXPECT_DOUBLE_EQ(getter_.GetTentative()->m_point.y, 110);
  EXPECT_EQ(Tip(), "1/1 : 任意点 +(X:30mm　Y:10mm) [1ヶ]");
}

TEST_F(GetPntsTest, ThePreviousPointCanBeTakenAgain) {
  SetSearchFlagWord(kSearchEndPoint);
  Figures() = {{{100, 100, 0}, {300, 100, 0}}};
  EXPECT_FALSE(getter_.CanTakeSearchPoint(kStepTakeSearchPoint)) << "no point given yet";
  Click(103, 102);
  getter_.Accept();
  EXPECT_TRUE(getter_.CanTakeSearchPoint(kStepTakeSearchPoint));
  // Taking the point makes it tentative only. The tip therefore counts two: the confirmed point
  // and this one, still to be accepted.
  ASSERT_TRUE(getter_.TakeSearchPoint());
  ASSERT_NE(getter_.GetTentative(), nullptr);
  EXPECT_EQ(getter_.GetTentative()->m_kind, kArgUnitPrevious);
  EXPECT_DOUBLE_EQ(getter_.GetTentative()->m_point.x, 100);
  EXPECT_EQ(Tip(), "1/1 : 直前点 [2ヶ]");
}

TEST_F(GetPntsTest, EveryMoveStepFailsWhileNoValueCanBeEntered) {
  for (int step = kStepMoveFirst; step <= kStepMoveLast; ++step) {
    SCOPED_TRACE(step);
    messages_.Clear();
    getter_.Clear();
    // Without a tentative point the step fails with its own message, before a missing value is
    // reported.
    EXPECT_FALSE(getter_.MoveByValue(step));
    EXPECT_EQ(messages_.FailTextsUtf8(), (std::vector<std::string>{"仮選択の座標がありません"}));

    Click(150, 150);
    ASSERT_NE(getter_.GetTentative(), nullptr);
    const Point3d before = getter_.GetTentative()->m_point;
    messages_.Clear();
    // A typed digit does not count as a value to move by, so the step still fails, and it must
    // leave the tentative point where it was.
    getter_.OnChar('7', 1, 0);
    EXPECT_FALSE(getter_.MoveByValue(step));
    EXPECT_EQ(messages_.FailTextsUtf8(), (std::vector<std::string>{"座標移動の値が入力されていません"}));
    EXPECT_DOUBLE_EQ(getter_.GetTentative()->m_point.x, before.x);
    EXPECT_DOUBLE_EQ(getter_.GetTentative()->m_point.y, before.y);
  }
}

TEST_F(GetPntsTest, TypedKeysShowOnlyTheLastCharacter) {
  const struct {
    const char* keys;
    const char* shown;
  } cases[] = {
      {"12.", "Move:."},
      {"3,", "Move:3"},  // the comma is not taken
      {"-", "Move:-"},
      {"a", "Move:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    // Input left over from the case before would show up here: "a" expects an empty value after
    // the "-" of the previous case.
    getter_.Clear();
    // Keys go in one at a time and each accepted one replaces what is shown, so "12." ends as "."
    // alone. A refused key changes nothing, which is why "3," still shows 3.
    for (const char* k = c.keys; *k; ++k) getter_.OnChar(*k, 1, 0);
    std::string arg;
    getter_.GetArgText(&arg);
    EXPECT_EQ(arg, c.shown);
  }
}

}  // namespace
