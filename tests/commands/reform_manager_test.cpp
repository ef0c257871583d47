// The reform manager: the pitch lists, their tool bar, the switches read
// under Ctrl+Alt, the kept settings and the restore word of a command's
// end.
#include "commands/reform_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/arg_getter.h"
#include "commands/naro_cmd.h"
#include "commands/search_manager.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/commands/manager_fixture.h"

namespace {

using managertest::FakeBars;
using managertest::FakeCombo;
using managertest::FakeItem;
using managertest::ManagerFixture;

// Drives the reform manager as its tool bar would, by routing typed text, chosen rows and button
// presses through the command manager, then compares the result with the global reform settings.
// Typed and chosen values change the lists and their positions there, and the manager reads the
// current pitch back through them. The use bits from SetUse and the held keys mask the switches
// when they are read, without changing them. Because the settings are shared, the table tests set
// up their starting state again for each row.
const std::string kDegree = "\xDF";  // the half-width degree mark of CP932

std::vector<double> Lengths(const double (&list)[kReformLengthCount]) { return {list, list + kReformLengthCount}; }
std::vector<double> Offsets() {
  const ReformSettings& s = GetReformSettings();
  return {s.angleOffsets, s.angleOffsets + kReformAngleOffsetCount};
}

// A command whose end puts settings back.
class RestoringCommand : public NaroCmd {
 public:
  RestoringCommand() : NaroCmd(false, false) {}
};

class ReformManagerTest : public ManagerFixture {
 protected:
  ReformManager& Reform() { return manager_->GetReformManager(); }
  // Fills a fresh combo through the command manager and returns its rows. The selected row is kept
  // in selected_, so it must be checked before the next Fill overwrites it. The single reset shows
  // that the list is cleared once per fill.
  std::vector<std::string> Fill(int id) {
    FakeCombo combo;
    EXPECT_EQ(manager_->RouteFillList(id, &combo), 1);
    EXPECT_EQ(combo.resets, 1);
    selected_ = combo.selected;
    return combo.rows;
  }
  // Starts at a value that is no row index, so a check made before any Fill cannot match a real
  // row.
  int selected_ = -2;
};

TEST_F(ReformManagerTest, TypedLengthPitchesTakeEntryZeroOrMoveThePosition) {
  // A getter that takes drawing points only puts the drawing in the draw
  // mode; the drawing list serves it.
  manager_->SetDrawingModes(8, 0, 0);
  ASSERT_EQ(manager_->GetDrawingMode(), 8);
  EXPECT_EQ(Reform().GetLengthPitch(), 10);
  // 25 is not in the list, so it overwrites entry 0 and the position goes there. The 50 typed next
  // is found at entry 4, so only the position moves and the 25 stays.
  manager_->RouteEdit(31321, "25");
  EXPECT_EQ(Lengths(GetReformSettings().drawLengths), (std::vector<double>{25, 1, 5, 10, 50, 100}));
  EXPECT_EQ(GetReformSettings().drawLengthPos, 0);
  manager_->RouteEdit(31321, "50");
  EXPECT_EQ(GetReformSettings().drawLengthPos, 4);
  EXPECT_EQ(Lengths(GetReformSettings().modelLengths), (std::vector<double>{0, 1, 10, 100, 500, 1000}));
  EXPECT_EQ(GetReformSettings().modelLengthPos, 3) << "the model list keeps its own position";
  manager_->RouteEdit(31321, "abc");
  EXPECT_EQ(GetReformSettings().drawLengths[0], 0) << "atof of a non-number";

  EXPECT_EQ(Fill(31321), (std::vector<std::string>{"0mm", "1mm", "5mm", "10mm", "50mm", "100mm"}));
  EXPECT_EQ(selected_, 0);
  manager_->RouteSelect(31321, 5);
  EXPECT_EQ(Reform().GetLengthPitch(), 100);
  // The list has entries 0 to 5, so row 6 is out of range and the position stays at 5.
  manager_->RouteSelect(31321, 6);
  EXPECT_EQ(GetReformSettings().drawLengthPos, 5);
}

TEST_F(ReformManagerTest, TheModelListTakesTypedPitchesInTheModelModes) {
  // A getter that takes model points only puts the drawing in model mode.
  RestoringCommand command;
  GetPnts getter;
  getter.m_nMode = kInputModel1;
  ASSERT_TRUE(getter.Bind(manager_.get(), &command));
  // Bind and Begin must come before the typing: the running getter puts the drawing in model mode,
  // and that mode decides which of the two length lists an edit reaches.
  getter.Begin();
  ASSERT_TRUE(manager_->IsModelMode());
  manager_->RouteEdit(31321, "25");
  EXPECT_EQ(Lengths(GetReformSettings().modelLengths), (std::vector<double>{25, 1, 10, 100, 500, 1000}));
  EXPECT_EQ(GetReformSettings().modelLengthPos, 0);
  // 500 is found at entry 4, so the list keeps the 25 typed before and only the position changes.
  manager_->RouteEdit(31321, "500");
  EXPECT_EQ(GetReformSettings().modelLengthPos, 4);
  EXPECT_EQ(Reform().GetLengthPitch(), 500);
  EXPECT_EQ(Lengths(GetReformSettings().modelLengths), (std::vector<double>{25, 1, 10, 100, 500, 1000}));
}

// A new offset goes to the front and pushes entries 0 to 3 down one place, overwriting entry 4;
// entry 5 is left out of the shifting. So taking 7 into 1, 2, 3, 4, 5, 6 loses the 5, not the 6.
// Zero is never moved to the front: the position goes to the first zero, or a zero is written at
// entry 4 if there is none, because the drop-down takes the first zero as its end.
TEST_F(ReformManagerTest, AngleOffsetsAreAMostRecentlyUsedList) {
  const struct {
    const char* name;
    std::vector<double> start;
    int startPos;
    double taken;
    std::vector<double> list;
    int position;
  } cases[] = {
      {"into the all-zero list", {0, 0, 0, 0, 0, 0}, 0, 30, {30, 0, 0, 0, 0, 0}, 0},
      {"a second one goes in front", {30, 0, 0, 0, 0, 0}, 0, 45, {45, 30, 0, 0, 0, 0}, 0},
      {"a full list drops entry 4 and keeps entry 5", {1, 2, 3, 4, 5, 6}, 0, 7, {7, 1, 2, 3, 4, 6}, 0},
      {"a known one moves to the front", {1, 2, 3, 4, 5, 6}, 0, 3, {3, 1, 2, 4, 5, 6}, 0},
      {"entry 5 only moves the position", {1, 2, 3, 4, 5, 6}, 0, 6, {1, 2, 3, 4, 5, 6}, 5},
      {"a zero entry only moves the position", {30, 0, 0, 0, 0, 0}, 0, 0, {30, 0, 0, 0, 0, 0}, 1},
      {"zero not in the list lands at 4", {1, 2, 3, 4, 5, 6}, 2, 0, {1, 2, 3, 4, 0, 6}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole list and the position are rewritten for each row, so no case depends on the one
    // before it.
    for (int i = 0; i < kReformAngleOffsetCount; ++i) GetReformSettings().angleOffsets[i] = c.start[i];
    GetReformSettings().angleOffsetPos = c.startPos;
    ReformManager::TakeAngleOffset(c.taken);
    EXPECT_EQ(Offsets(), c.list);
    EXPECT_EQ(GetReformSettings().angleOffsetPos, c.position);
  }
}

TEST_F(ReformManagerTest, TheAngleOffsetDropDownEndsAtTheFirstZero) {
  manager_->RouteEdit(31324, "30");
  // The first zero is itself shown as the last row, so the list 30, 0, 0, 0, 0, 0 gives two rows
  // and not six.
  EXPECT_EQ(Fill(31324), (std::vector<std::string>{"30" + kDegree, "0" + kDegree}));
  EXPECT_EQ(selected_, 0);
  manager_->RouteEdit(31324, "45");
  EXPECT_EQ(Offsets(), (std::vector<double>{45, 30, 0, 0, 0, 0}));
  EXPECT_EQ(Fill(31324), (std::vector<std::string>{"45" + kDegree, "30" + kDegree, "0" + kDegree}));
  // Choosing a row takes its offset again.
  manager_->RouteSelect(31324, 1);
  EXPECT_EQ(Offsets(), (std::vector<double>{30, 45, 0, 0, 0, 0}));
  Reform().SetUse(false, false, true);
  const FakeItem item = Update(31324);
  EXPECT_EQ(item.enabled, 1);
  EXPECT_EQ(item.text, "30" + kDegree);
}

TEST_F(ReformManagerTest, TheAnglePitchListAndXY) {
  EXPECT_EQ(Fill(31323),
            (std::vector<std::string>{"0" + kDegree, "10" + kDegree, "15" + kDegree, "30" + kDegree, "45" + kDegree,
                                      "90" + kDegree, "11.25" + kDegree, "22.5" + kDegree, "X,Y"}));
  // The starting position is 6, which is the 11.25 entry.
  EXPECT_EQ(selected_, 6);
  Reform().SetUse(false, true, false);
  EXPECT_EQ(Reform().GetAnglePitch(), 11.25);
  EXPECT_EQ(Update(31323).text, "11.25" + kDegree);
  // Row 8 lies after the eight numeric pitches and stands for the grid. It has no angle of its
  // own, so GetAnglePitch gives 0 and callers must ask IsAnglePitchXY to tell it from a pitch of
  // zero.
  manager_->RouteSelect(31323, 8);
  EXPECT_TRUE(Reform().IsAnglePitchXY());
  EXPECT_EQ(Reform().GetAnglePitch(), 0);
  EXPECT_EQ(Update(31323).text, "X,Y");
  // A typed pitch that is not in the list goes to entry 0 and becomes the current one, which also
  // leaves the X,Y choice.
  manager_->RouteEdit(31323, "7.5");
  EXPECT_FALSE(Reform().IsAnglePitchXY());
  EXPECT_EQ(GetReformSettings().anglePitches[0], 7.5);
  EXPECT_EQ(Reform().GetAnglePitch(), 7.5);
}

// A value reads on when its use bit and its switch are set and Ctrl and Alt are not both down; one
// of the two keys alone changes nothing.
TEST_F(ReformManagerTest, SwitchesReadOffWhileCtrlAndAltAreHeld) {
  const struct {
    bool length, pitch, offset;
    int keys;
    int lengthOn, pitchOn, offsetOn;
  } cases[] = {
      {true, true, true, 0, 1, 1, 1},       {true, true, true, kKeyCtrl | kKeyAlt, 0, 0, 0},
      {true, true, true, kKeyAlt, 1, 1, 1}, {true, false, true, kKeyCtrl, 1, 0, 1},
      {false, false, false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << c.pitch << c.offset << " keys " << c.keys);
    Reform().SetUse(c.length, c.pitch, c.offset);
    keys_.keys = c.keys;
    EXPECT_EQ(Reform().IsLengthOn(), c.lengthOn);
    EXPECT_EQ(Reform().IsAnglePitchOn(), c.pitchOn);
    EXPECT_EQ(Reform().IsAngleOffsetOn(), c.offsetOn);
    EXPECT_EQ(Update(31321).enabled, c.lengthOn);
    // One button covers both angle settings, so it is checked only when pitch and offset are both
    // on. With the pitch unused and the offset on, it stays unchecked.
    EXPECT_EQ(Update(31322).checked, c.pitchOn && c.offsetOn ? 1 : 0);
  }
  // The last row read everything as off, yet the stored switches are still 1: neither the use bits
  // nor the keys write to them.
  EXPECT_EQ(GetReformSettings().lengthSwitch, 1);
  EXPECT_EQ(GetReformSettings().angleSwitch, 1);
  // The switch buttons toggle the switches themselves.
  keys_.keys = 0;
  // With all uses on and no key held, a 0 read below can come only from a toggled switch.
  Reform().SetUse(true, true, true);
  manager_->RouteCommand(31320);
  EXPECT_EQ(Reform().IsLengthOn(), 0);
  // One angle switch serves both pitch and offset, so a single press turns both off.
  manager_->RouteCommand(31322);
  EXPECT_EQ(Reform().IsAnglePitchOn(), 0);
  EXPECT_EQ(Reform().IsAngleOffsetOn(), 0);
  manager_->RouteCommand(31326);
  EXPECT_EQ(Reform().IsTipOn(), 0);
  EXPECT_EQ(Update(31326).checked, 0);
  // The tip button stays enabled while its switch is off, so it can be pressed again to turn tips
  // back on.
  EXPECT_EQ(Update(31326).enabled, 1);
  manager_->RouteCommand(31325);
  EXPECT_EQ(Posts(), std::vector<int>{32313});
}

TEST_F(ReformManagerTest, TheListsSurviveTheSettingsStore) {
  ReformSettings& s = GetReformSettings();
  s.modelLengths[0] = 25;
  s.drawLengths[0] = 2.5;
  s.anglePitches[0] = 7.5;
  s.angleOffsets[3] = 12;
  s.modelLengthPos = 1;
  s.anglePitchPos = 8;
  s.angleOffsetPos = 3;
  s.tipSwitch = 0;
  SaveCommandManagerSettings();
  // s refers to the live settings, so the reset and the load below change it; the expected values
  // need this copy.
  const ReformSettings saved = s;
  ResetReformSettings();
  LoadCommandManagerSettings();
  EXPECT_EQ(s.modelLengths[0], saved.modelLengths[0]);
  EXPECT_EQ(s.drawLengths[0], saved.drawLengths[0]);
  EXPECT_EQ(s.anglePitches[0], saved.anglePitches[0]);
  // Offsets are stored by entry: the 12 comes back at entry 3 with the zeros before it intact, and
  // is not moved up to the front.
  EXPECT_EQ(Offsets(), (std::vector<double>{0, 0, 0, 12, 0, 0}));
  EXPECT_EQ(s.modelLengthPos, 1);
  EXPECT_EQ(s.anglePitchPos, 8);
  EXPECT_EQ(s.angleOffsetPos, 3);
  EXPECT_EQ(s.tipSwitch, 0);
  double value = 0;
  EXPECT_TRUE(GetSmp2Double("ReformManagerAOList3", value));
  EXPECT_EQ(value, 12);
}

TEST_F(ReformManagerTest, TheReformBarFollowsTheUseBits) {
  FakeBars bars;
  SetToolBarsControl(&bars);
  Reform().SetUse(false, true, false);
  manager_->RefreshToolbars();
  // The bar is toggled in once a use bit is set, and toggled out when none is left. The fake keeps
  // a running record, so the second check expects both toggles.
  EXPECT_EQ(bars.toggled, (std::vector<int>{kReformToolBar}));
  Reform().SetUse(false, false, false);
  manager_->RefreshToolbars();
  EXPECT_EQ(bars.toggled, (std::vector<int>{kReformToolBar, kReformToolBar}));
  EXPECT_FALSE(bars.IsShowTB(kReformToolBar));
  // The fake bars live on this test's stack, so the pointer must be withdrawn before they go out
  // of scope.
  SetToolBarsControl(nullptr);
}

// The restore word works in pairs of bits: the higher asks for a change and the lower gives its
// value. So 0x2 alone turns the length switch off, and 0x2 with 0x1 turns it on. With 0x2000 the
// pitch 45 is looked up and found at entry 4, while adding 0x1000 selects X,Y at 8 whatever the
// pitch is.
TEST_F(ReformManagerTest, ACommandsEndAppliesItsRestoreWord) {
  const struct {
    const char* name;
    int restore;
    double pitch;
    int lengthSwitch, angleSwitch, pitchPos, searchWord;
  } cases[] = {
      {"nothing asked", 0, 0, 1, 1, 6, 0x80},
      {"length switch off", 0x2, 0, 0, 1, 6, 0x80},
      {"angle switch off", 0x20, 0, 1, 0, 6, 0x80},
      {"both switches on", 0x2 | 0x1 | 0x20 | 0x10, 0, 1, 1, 6, 0x80},
      {"angle pitch from the list", 0x2000, 45, 1, 1, 4, 0x80},
      {"angle pitch X,Y", 0x2000 | 0x1000, 45, 1, 1, 8, 0x80},
      {"free point first off", 0x200, 0, 1, 1, 6, 0x13e},
      {"free point first on", 0x200 | 0x100, 0, 1, 1, 6, 0x13f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetReformSettings();
    SetSearchFlagWord(0x80);
    // The backup differs from the current word to show which one is used. With 0x200 the result is
    // built from the backup, 0x13e, and 0x100 sets its lowest bit to give 0x13f; without 0x200 the
    // current 0x80 stays.
    SetSearchBackupWord(0x13e);
    RestoringCommand command;
    command.m_nRestore = c.restore;
    command.m_dRestoreAnglePitch = c.pitch;
    command.Terminate();
    EXPECT_EQ(GetReformSettings().lengthSwitch, c.lengthSwitch);
    EXPECT_EQ(GetReformSettings().angleSwitch, c.angleSwitch);
    EXPECT_EQ(GetReformSettings().anglePitchPos, c.pitchPos);
    EXPECT_EQ(GetSearchFlagWord(), c.searchWord);
  }
}

}  // namespace
