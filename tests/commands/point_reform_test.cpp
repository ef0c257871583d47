// The reform of the point input: the rubber end against its base by the
// length and angle pitches, the "X,Y" grid, the rule that keeps a point
// rounded onto the base only within 10 pixels, the Ctrl lock, and the
// tooltip texts.

#include <gtest/gtest.h>

#include <cmath>

#include "commands/get_pnts.h"
#include "commands/reform_manager.h"
#include "commands/toolbar_ui.h"
#include "tests/commands/point_getter_fixture.h"

namespace {

// Clicks a base point, moves the pointer and checks where the reform puts the rubber end and which
// text goes with it. One pixel is one drawing unit, so expected lengths follow from the pixel
// offsets. The reform settings, the getter's flags and the faked keys are shared state that acts
// on the pointer events, so a test sets them before the click or hover they should affect.
class PointReformTest : public pointtest::PointGetterFixture {
 protected:
  void SetUp() override {
    PointGetterFixture::SetUp();
    SetSearchFlagWord(0);  // the raw pick alone
    ReformSettings& s = GetReformSettings();
    s.drawLengths[0] = 10;
    s.drawLengthPos = 0;
    s.anglePitches[0] = 15;
    s.anglePitchPos = 0;
    s.lengthSwitch = 1;
    s.angleSwitch = 1;
    // With this flag set the rubber end stays at the raw cursor, so the pitches would not show in
    // its position.
    getter_.m_nFlags &= ~kGetterReformGuideOnly;
  }
  // The tentative base at (100, 100), then the cursor at (x, y).
  void RubberAt(int x, int y) {
    // Drops the points of an earlier case, so that the click below gives the only base. That click
    // leaves a tentative point, and the rubber is measured from it without an Accept.
    getter_.Clear();
    Click(100, 100);
    Hover(x, y);
  }
};

// The offset (31, 9) is 32.28 long at 16.2 degrees, which rounds to 30 at 15 degrees; on the grid
// each axis rounds alone, to 30 and 10. With a pitch of 30, both 12 and 8 round to 0, but 12 lies
// beyond 10 pixels and goes out to 30.
TEST_F(PointReformTest, TheRubberEndFollowsThePitchesAndSaysWhereItIs) {
  // Uses the same shortened pi as the pitches, because the coordinates are compared to 1e-9.
  const double c15 = 30 * std::cos(15 * 3.141592654 / 180), s15 = 30 * std::sin(15 * 3.141592654 / 180);
  const struct {
    const char* name;
    int anglePitchPos;
    int angleSwitch;
    double length;
    bool guideOnly;
    int x, y;
    Point3d want;
    const char* text;
  } cases[] = {
      {"a multiple of 15 degrees and of 10", 0, 1, 10, false, 131, 109, {100 + c15, 100 + s15, 0}, "15ﾟ  30mm"},
      {"X,Y: the grid, no length step", kReformAnglePitchXY, 1, 10, false, 131, 109, {130, 110, 0}, "X:30mm　Y:10mm"},
      {"rounded onto the base beyond 10 pixels: one pitch out", 0, 0, 30, false, 112, 100, {130, 100, 0}, "0ﾟ  30mm"},
      {"rounded onto the base within 10 pixels: stays there", 0, 0, 30, false, 108, 100, {100, 100, 0}, "0ﾟ  0mm"},
      {"the default options reform only the guide", 0, 1, 10, true, 131, 109, {131, 109, 0}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GetReformSettings().anglePitchPos = c.anglePitchPos;
    GetReformSettings().angleSwitch = c.angleSwitch;
    GetReformSettings().drawLengths[0] = c.length;
    if (c.guideOnly)
      getter_.m_nFlags |= kGetterReformGuideOnly;
    else
      getter_.m_nFlags &= ~kGetterReformGuideOnly;
    RubberAt(c.x, c.y);
    ASSERT_TRUE(getter_.HasRubberLine());
    EXPECT_NEAR(getter_.GetRubberUnit().m_point.x, c.want.x, 1e-9);
    EXPECT_NEAR(getter_.GetRubberUnit().m_point.y, c.want.y, 1e-9);
    EXPECT_EQ(getter_.GetRubberText(), c.text);
    EXPECT_NEAR(getter_.GetRubberEnd().x, c.want.x, 1e-9) << "the line ends at the reformed point";
  }
}

TEST_F(PointReformTest, CtrlKeepsTheRubberOnTheLastDirectionUntilItIsReleased) {
  RubberAt(130, 130);
  EXPECT_EQ(getter_.GetRubberText(), "45ﾟ  40mm");
  keys_.keys = kKeyCtrl;
  // The offset (50, 10) projects onto the locked 45 degrees as 60 / sqrt(2) = 42.4, which rounds
  // to 40. Without the lock it is 51 long at 11.3 degrees, hence 50 at 15 degrees after the
  // release.
  Hover(150, 110);
  EXPECT_NEAR(getter_.GetRubberUnit().m_point.x - 100, getter_.GetRubberUnit().m_point.y - 100, 1e-6)
      << "still along 45 degrees (pi as the pitches take it)";
  EXPECT_EQ(getter_.GetRubberText(), "45ﾟ  40mm");
  keys_.keys = 0;
  Hover(150, 110);
  EXPECT_EQ(getter_.GetRubberText(), "15ﾟ  50mm");
}

TEST_F(PointReformTest, AReleaseWithCtrlPutsTheTentativePointOnTheLockedDirection) {
  Click(100, 100);
  getter_.Accept();
  Hover(130, 130);  // the free direction: 45 degrees
  keys_.keys = kKeyCtrl;
  Hover(150, 110);
  Click(150, 110);
  ASSERT_NE(getter_.GetTentative(), nullptr);
  const Point3d& p = getter_.GetTentative()->m_point;
  EXPECT_NEAR(p.x - 100, p.y - 100, 1e-6) << "along 45 degrees from the committed point";
  EXPECT_NEAR(std::hypot(p.x - 100, p.y - 100), 40, 1e-6);
  EXPECT_EQ(getter_.GetTentativeText(), "45ﾟ  40mm");
  keys_.keys = 0;
  Hover(151, 110);
  // The base is now about (128.3, 128.3), so the offset (21.7, -18.3) is 28.4 long at -40 degrees
  // and rounds to 30 at -45.
  Click(150, 110);  // its press commits the point above: it is the base now
  EXPECT_EQ(getter_.GetTentativeText(), "-45ﾟ  30mm") << "free again after a release without Ctrl";
}

TEST_F(PointReformTest, CtrlAndAltTogetherSwitchThePitchesOff) {
  // The keys are down before the base is clicked, so neither the base nor the rubber end is
  // rounded.
  keys_.keys = kKeyCtrl | kKeyAlt;
  RubberAt(131, 109);
  EXPECT_DOUBLE_EQ(getter_.GetRubberUnit().m_point.x, 131);
  EXPECT_DOUBLE_EQ(getter_.GetRubberUnit().m_point.y, 109);
}

}  // namespace
