// The arithmetic of the 2D view's navigation: the zoom drag's factor and
// its limits, the wheel's virtual point, the zoom about a point, the pan
// steps and the fill-mode menu.
#include "app/view_navigation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/text.h"

namespace {

// The listed cases fit 2^(dy/200 × (1 + |dx|/100)), held between 0.05 and 20. With dx 100 and dy
// 200 the exponent is 1 × 2, so the factor is 4. A purely sideways drag keeps the exponent at 0
// whatever dx is. dy is press minus point, so a pointer above the press gives a positive dy and
// enlarges.
TEST(ZoomDragFactorTest, UpDoublesPer200PixelsSidewaysSpeedsUpAndTheLimitsHold) {
  struct Case {
    int dx, dy;  // press - point
    double factor;
  } cases[] = {
      {0, 0, 1.0},      {0, 200, 2.0},     {100, 200, 4.0},          {-100, 200, 4.0},
      {0, -200, 0.5},   {100, -200, 0.25}, {0, 100, std::sqrt(2.0)}, {0, 2000, 20.0},
      {0, -2000, 0.05}, {500, 0, 1.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(ZoomDragFactor(c.dx, c.dy), c.factor, 1e-12) << c.dx << "," << c.dy;
}

TEST(WheelZoomTest, ANotchMovesThePointByTheFactorsStep) {
  // The step is the inverse of the drag's factor, 200 × log2(factor), so 0.5 gives -200. Zero,
  // negative and NaN factors have no usable logarithm and must give 0, which leaves the point
  // still.
  const std::pair<double, int> steps[] = {{2.0, 200}, {4.0, 400}, {0.5, -200}, {1.0, 0}, {0.0, 0}, {-2.0, 0}};
  for (const auto& [factor, step] : steps) EXPECT_EQ(WheelZoomStep(factor), step) << factor;
  EXPECT_EQ(WheelZoomStep(std::nan("")), 0);
  // Unlimited, this would be about 199,000 pixels; the step is capped instead.
  EXPECT_EQ(WheelZoomStep(1e300), 2 * kWheelZoomReach) << "one notch to the limit";
  // One notch of factor 2 is one doubling of the drag's factor.
  EXPECT_DOUBLE_EQ(ZoomDragFactor(0, 100 - NextWheelPointY(100, 100, 120, WheelZoomStep(2.0))), 2.0);
}

TEST(WheelZoomTest, TheVirtualPointStopsOnceItIsFarEnoughFromThePress) {
  for (int sign : {1, -1}) {
    const int press = 150;
    int y = press;
    // Ten notches bring it 2000 pixels from the press; it moved while it
    // was less than 1900 away and moves no further.
    for (int notch = 1; notch <= 12; ++notch) {
      // Each result is fed back in as the next position. For sign 1 the ninth notch ends 1800 from
      // the press, still under the threshold, so the tenth is taken in full and ends at 2000.
      y = NextWheelPointY(y, press, 120 * sign, 200);
      const int expected = press - sign * 200 * std::min(notch, 10);
      EXPECT_EQ(y, expected) << sign << " notch " << notch;
    }
    // 2000 pixels would be ten doublings (1024), or ten halvings, so both ends sit on the factor's
    // limits.
    EXPECT_DOUBLE_EQ(ZoomDragFactor(0, press - y), sign > 0 ? 20.0 : 0.05);
    // The other way it moves again.
    EXPECT_EQ(NextWheelPointY(y, press, -120 * sign, 200), y + sign * 200);
  }
}

TEST(ZoomRectAboutTest, ThePointStaysWhereItIs) {
  const DrawingRect r{0, 100, 400, -200};
  // Each edge's distance from the point is divided by the factor: x1 = 100 - 100/2 = 50 and y2 =
  // 50 - 250/2 = -75. y1 stays above y2, so the rectangle keeps its orientation.
  const DrawingRect z = ZoomRectAbout(r, 100, 50, 2.0);
  EXPECT_DOUBLE_EQ(z.x1, 50);
  EXPECT_DOUBLE_EQ(z.y1, 75);
  EXPECT_DOUBLE_EQ(z.x2, 250);
  EXPECT_DOUBLE_EQ(z.y2, -75);
  // The point keeps its share of the rectangle.
  EXPECT_DOUBLE_EQ((100 - z.x1) / (z.x2 - z.x1), (100 - r.x1) / (r.x2 - r.x1));
}

TEST(PanCommandStepTest, EachIdMovesItsWay) {
  struct Case {
    uint32_t id;
    double fx, fy;
  } cases[] = {{30809, 0, -0.25},     {30810, 0, 0.25},     {30811, -0.25, 0},    {30812, 0.25, 0},
               {30813, -0.25, -0.25}, {30814, 0.25, -0.25}, {30815, -0.25, 0.25}, {30816, 0.25, 0.25}};
  for (const Case& c : cases) {
    // Starting at 9 shows that a zero step is really written, not just left over.
    double fx = 9, fy = 9;
    ASSERT_TRUE(PanCommandStep(c.id, 0.25, &fx, &fy)) << c.id;
    EXPECT_EQ(fx, c.fx) << c.id;
    EXPECT_EQ(fy, c.fy) << c.id;
  }
  double fx = 0, fy = 0;
  // The ids on either side of the range 30809 to 30816 are refused.
  EXPECT_FALSE(PanCommandStep(30808, 0.25, &fx, &fy));
  EXPECT_FALSE(PanCommandStep(30817, 0.25, &fx, &fy));
}

// Item n flips bit n - 1: item 4 turns 0x1F into 0x17. Outside debug mode items 6 and 7 do
// nothing, and items 8 and 9 change only the low five bits, so 0x25 with all off leaves 0x20.
// Numbers outside the menu return the mask unchanged.
TEST(FillModeMenuTest, ItemsToggleTheirBitAndAllOnOffKeepTheHiddenOnesOutsideDebugMode) {
  struct Case {
    int mask, item;
    bool debug;
    int expected;
  } cases[] = {
      {0x00, 1, false, 0x01}, {0x1F, 4, false, 0x17},  {0x00, 5, false, 0x10}, {0x00, 6, false, 0x00},
      {0x00, 6, true, 0x20},  {0x40, 7, true, 0x00},   {0x00, 8, false, 0x1F}, {0x40, 8, false, 0x5F},
      {0x00, 8, true, 0x7F},  {0x7F, 9, false, 0x60},  {0x25, 9, false, 0x20}, {0x7F, 9, true, 0x00},
      {0x15, 0, false, 0x15}, {0x15, 10, false, 0x15},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ApplyFillModeMenuItem(c.mask, c.item, c.debug), c.expected)
        << c.mask << " item " << c.item << " debug " << c.debug;
}

TEST(FillModeMenuTest, TheMenuChecksTheSetBitsAndShowsTheSpareItemsOnlyInDebugMode) {
  for (bool debug : {false, true}) {
    const std::vector<FillModeMenuItem> items = FillModeMenuItems(0x09, debug);
    const size_t toggles = debug ? 7 : 5;
    ASSERT_EQ(items.size(), toggles + 3) << debug;
    for (size_t i = 0; i < toggles; ++i) {
      EXPECT_EQ(items[i].number, static_cast<int>(i + 1));
      // 0x09 has bits 0 and 3 set, which are items 1 and 4.
      EXPECT_EQ(items[i].checked, i == 0 || i == 3) << i;
    }
    EXPECT_EQ(items[toggles].number, 0) << "the separator";
    EXPECT_EQ(items[toggles + 1].number, kFillMenuAllOn);
    EXPECT_EQ(std::string(items[toggles + 1].caption), Jp("全てON"));
    EXPECT_EQ(items[toggles + 2].number, kFillMenuAllOff);
    EXPECT_EQ(std::string(items[toggles + 2].caption), Jp("全てOFF"));
    EXPECT_EQ(std::string(items[0].caption), Jp("汎用"));
  }
}

// A navigation with a command of its own decides the id, ahead of the mouse mode; 0 and 5 have
// none and fall back to the mode's. The text appears only when the mode belongs to the chosen
// command, so navigation 1 in mode 2 gives 31007 with an empty hint.
TEST(NavigationStatusHintTest, TheNavigationNamesItsCommandAndTheMouseModeItsHint) {
  const std::string pan = Jp("左ボタンを押しながらマウスを動かすと、図面が移動します");
  const std::string drag = Jp("左ボタンを押しながらマウスを上下に動かすと、図面を拡大/縮小します");
  const std::string window = Jp("左ボタンを押しながらマウスを動かすと、矩形枠が表示されて図面を拡大します");
  struct Case {
    int navigation, mouseMode, id;
    std::string text;
  } cases[] = {
      {3, 0, 31008, ""},  {4, 0, 31008, ""},     {3, 2, 31008, drag},   {0, 2, 31008, drag}, {5, 2, 31008, drag},
      {2, 0, 31009, ""},  {2, 3, 31009, window}, {6, 3, 31009, window}, {1, 0, 31007, ""},   {1, 1, 31007, pan},
      {0, 1, 31007, pan}, {0, 0, 0, ""},         {5, 0, 0, ""},         {1, 2, 31007, ""},
  };
  for (const Case& c : cases) {
    const NavigationHint hint = NavigationStatusHint(c.navigation, c.mouseMode);
    EXPECT_EQ(hint.commandId, c.id) << c.navigation << " in " << c.mouseMode;
    EXPECT_EQ(std::string(hint.text), c.text) << c.navigation << " in " << c.mouseMode;
  }
}

}  // namespace
