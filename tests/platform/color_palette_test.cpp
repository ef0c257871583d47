/*
 * Checks the colour table of ColorPalette through its getter and setter: how entries are packed,
 * the grey ramp, numbers outside the table and the way back to the defaults. A write through
 * SetRenderColor stays visible to later reads until ResetPlatformLayer runs, so the fixture resets
 * before and after each test and no test sees another's colours.
 */
#include "platform/color_palette.h"

#include <gtest/gtest.h>

#include "platform/layer_reset.h"

namespace {

class ColorPaletteTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetPlatformLayer(); }
  void TearDown() override { ResetPlatformLayer(); }
};

TEST_F(ColorPaletteTest, BuiltInColoursHaveRedInTheLowByte) {
  struct Case {
    int number;
    uint32_t color;
  };
  // Values read as 0xBBGGRR: entry 1, 0x0000FF, is full red, while entry 5, 0xFF0000, is full
  // blue.
  const Case cases[] = {
      {0, 0x000000},  {1, 0x0000FF},  {2, 0x00FFFF},  {3, 0x00FF00},   {4, 0xFFFF00},
      {5, 0xFF0000},  {6, 0xFF00FF},  {7, 0xFFFFFF},  {8, 0x808080},   {9, 0xC0C0C0},
      {10, 0x000080}, {14, 0x800000}, {16, 0x000000}, {280, 0x0000FF}, {299, 0xFFFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(ColorPalette::GetRenderColor(c.number), c.color) << c.number;
  EXPECT_EQ(RenderColorRed(ColorPalette::GetRenderColor(1)), 255);
  EXPECT_EQ(RenderColorBlue(ColorPalette::GetRenderColor(5)), 255);
}

TEST_F(ColorPaletteTest, GreyRampAndFixedRolesAreDistinct) {
  // 17..256 run from light to dark grey, each a shade of its own.
  uint32_t previous = ColorPalette::GetRenderColor(17);
  // Entry 17 seeds the comparison, so the loop starts at 18. The strict less-than rules out two
  // neighbours sharing a shade; the 240 entries fit because a channel has 256 levels.
  for (int n = 18; n <= 256; ++n) {
    const uint32_t c = ColorPalette::GetRenderColor(n);
    EXPECT_EQ(RenderColorRed(c), RenderColorGreen(c)) << n;
    EXPECT_EQ(RenderColorRed(c), RenderColorBlue(c)) << n;
    EXPECT_LT(RenderColorRed(c), RenderColorRed(previous)) << n;
    previous = c;
  }
  // The sky fades from the zenith to the horizon; the background and the
  // edge lines differ so edges stay visible.
  EXPECT_NE(ColorPalette::GetRenderColor(kColorSkyZenith), ColorPalette::GetRenderColor(kColorSkyHorizon));
  EXPECT_NE(ColorPalette::GetRenderColor(kColorBackground), ColorPalette::GetRenderColor(kColorEdgeLine));
  EXPECT_NE(ColorPalette::GetRenderColor(kColorHighlight), ColorPalette::GetRenderColor(kColorInterference));
}

TEST_F(ColorPaletteTest, OutOfRangeNumbersReadEntryZeroAndChangeNothing) {
  ColorPalette::SetRenderColor(0, 0x123456);
  for (int n : {-1, 300, 100000}) {
    // The read precedes the write, so a write of -1 that landed in entry 0 would show when 300 is
    // read.
    EXPECT_EQ(ColorPalette::GetRenderColor(n), 0x123456u) << n;
    ColorPalette::SetRenderColor(n, 0xABCDEF);
  }
  EXPECT_EQ(ColorPalette::GetRenderColor(0), 0x123456u);
  EXPECT_EQ(ColorPalette::GetRenderColor(299), 0xFFFFFFu);
}

TEST_F(ColorPaletteTest, ChangedEntriesLastUntilTheProcessReset) {
  ColorPalette::SetRenderColor(kColorSkyZenith, MakeRenderColor(1, 2, 3));
  // Red 1 lies lowest, green 2 is shifted by 8 and blue 3 by 16, which gives 0x030201.
  EXPECT_EQ(ColorPalette::GetRenderColor(kColorSkyZenith), 0x030201u);
  EXPECT_NE(ColorPalette::GetDefaultRenderColor(kColorSkyZenith), 0x030201u);
  ResetPlatformLayer();
  EXPECT_EQ(ColorPalette::GetRenderColor(kColorSkyZenith), ColorPalette::GetDefaultRenderColor(kColorSkyZenith));
}

}  // namespace
