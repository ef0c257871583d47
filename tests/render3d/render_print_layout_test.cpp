// How the 3D view's picture is laid on printer pages: tiles 1:1 in screen
// pixels (the last column and row take the remainder), or one page scaled.
#include "render3d/render_print_layout.h"

#include <gtest/gtest.h>

#include "platform/settings.h"
#include "platform/text.h"
#include "tests/support/temp_folder.h"

namespace {

// A printer of 600 dpi with a page of 6000 x 4800 printer pixels: at 96
// screen dpi the page is 960 x 768 screen pixels; margins of 10 mm less a
// 2 mm offset leave 30 pixels each (8 mm), a printable 900 x 708.
RenderPrintLayout PrintLayoutFor(int imageWidth, int imageHeight, bool onePage) {
  RenderPrintSettings settings;
  for (int i = 0; i < 4; ++i) settings.printerOffsets[i] = 2;
  settings.onePage = onePage;
  return PlanRenderPrint(imageWidth, imageHeight, 96, 96, 600, 600, 6000, 4800, settings);
}

}  // namespace

TEST(RenderPrintLayoutTest, PagesTileThePictureAndTheLastOnesTakeTheRest) {
  const RenderPrintLayout base = PrintLayoutFor(100, 100, false);
  EXPECT_EQ(base.pageWidth, 960);
  EXPECT_EQ(base.pageHeight, 768);
  EXPECT_EQ(base.marginLeft, 30);
  EXPECT_EQ(base.marginBottom, 30);
  ASSERT_EQ(base.printableWidth, 900);
  ASSERT_EQ(base.printableHeight, 708);
  struct Case {
    const char* name;
    int width, height;
    int across, down;
    int page;  // the page whose tile is checked
    RenderPrintTile tile;
  };
  const Case cases[] = {
      // 1.5 printable widths by 0.8 heights: 2 pages, the second the right
      // half-width remainder.
      {"1.5 x 0.8", 1350, 566, 2, 1, 2, {900, 0, 450, 566, 450, 566}},
      {"its first page", 1350, 566, 2, 1, 1, {0, 0, 900, 566, 900, 566}},
      // Exactly the printable width needs one page across (strictly wider
      // needs more).
      {"exactly as wide", 900, 708, 1, 1, 1, {0, 0, 900, 708, 900, 708}},
      {"one pixel wider", 901, 708, 2, 1, 2, {900, 0, 1, 708, 1, 708}},
      // Two rows: row by row, the bottom row takes the height left.
      {"two by two", 1000, 1000, 2, 2, 3, {0, 708, 900, 292, 900, 292}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RenderPrintLayout layout = PrintLayoutFor(c.width, c.height, false);
    EXPECT_EQ(layout.pagesAcross, c.across);
    EXPECT_EQ(layout.pagesDown, c.down);
    EXPECT_EQ(layout.pageCount, c.across * c.down);
    RenderPrintTile tile;
    ASSERT_TRUE(RenderPrintPageTile(layout, c.page, &tile));
    EXPECT_EQ(tile.sourceX, c.tile.sourceX);
    EXPECT_EQ(tile.sourceY, c.tile.sourceY);
    EXPECT_EQ(tile.sourceWidth, c.tile.sourceWidth);
    EXPECT_EQ(tile.sourceHeight, c.tile.sourceHeight);
    EXPECT_DOUBLE_EQ(tile.destWidth, c.tile.destWidth);
    EXPECT_EQ(RenderPrintPageText(layout, c.page),
              "Page:" + std::to_string(c.page) + " / " + std::to_string(c.across * c.down));
    // Pages beyond the layout print nothing.
    EXPECT_FALSE(RenderPrintPageTile(layout, layout.pageCount + 1, &tile));
  }
}

TEST(RenderPrintLayoutTest, OnePageScalesThePictureToFitWithoutAPageNumber) {
  struct Case {
    int width, height;
    double destWidth, destHeight;
  };
  const Case cases[] = {
      {1800, 708, 900, 354},   // wide: the width fills the page
      {500, 2832, 125, 708},   // tall: the height fills it
      {1000, 1000, 708, 708},  // square on a wide page: the height limits
      {450, 354, 900, 708},    // small pictures grow
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const RenderPrintLayout layout = PrintLayoutFor(c.width, c.height, true);
    EXPECT_EQ(layout.pageCount, 1);
    RenderPrintTile tile;
    ASSERT_TRUE(RenderPrintPageTile(layout, 1, &tile));
    EXPECT_EQ(tile.sourceWidth, c.width);
    EXPECT_NEAR(tile.destWidth, c.destWidth, 1e-9);
    EXPECT_NEAR(tile.destHeight, c.destHeight, 1e-9);
    EXPECT_EQ(RenderPrintPageText(layout, 1), "");
  }
}

TEST(RenderPrintLayoutTest, TheFooterFontAndMarginsFollowTheSettings) {
  RenderPrintSettings settings;
  settings.fontSize = 30;  // ignored without a face
  EXPECT_EQ(RenderPrintFontFace(settings), JpEn("ＭＳ ゴシック", "MS Gothic"));
  EXPECT_EQ(RenderPrintFontSize(settings), 12);
  settings.fontFace = "Arial";
  EXPECT_EQ(RenderPrintFontSize(settings), 30);
  // Height: size x page width / 800, rounded.
  const RenderPrintLayout layout = PlanRenderPrint(10, 10, 96, 96, 600, 600, 6000, 4800, settings);
  EXPECT_EQ(RenderPrintFontHeight(settings, layout), 36);
  // An offset beyond its margin leaves no margin, never a negative one.
  settings.printerOffsets[0] = 25;
  EXPECT_EQ(PlanRenderPrint(10, 10, 96, 96, 600, 600, 6000, 4800, settings).marginLeft, 0);
}

TEST(RenderPrintLayoutTest, TheSettingsAreKeptAndValuesOutOfRangeRefused) {
  TempFolder folder;
  SetSettingsHomeForTest(folder.path().c_str());
  ASSERT_EQ(IniCtrl::Load(), 1);
  const RenderPrintSettings defaults = LoadRenderPrintSettings();
  EXPECT_FALSE(defaults.onePage);
  EXPECT_TRUE(defaults.printDate);
  EXPECT_EQ(defaults.margins[0], 10);
  RenderPrintSettings changed;
  changed.onePage = true;
  changed.printDate = false;
  changed.margins[3] = 25;
  changed.fontFace = "Arial";
  changed.fontSize = 9;
  SaveRenderPrintSettings(changed);
  const RenderPrintSettings back = LoadRenderPrintSettings();
  EXPECT_TRUE(back.onePage);
  EXPECT_FALSE(back.printDate);
  EXPECT_EQ(back.margins[3], 25);
  EXPECT_EQ(back.fontFace, "Arial");
  EXPECT_EQ(back.fontSize, 9);
  IniCtrl::Store().SetInt("Render3DPrintMarginLeft", -4);
  IniCtrl::Store().SetInt("Render3DPrintFontSize", 0);
  EXPECT_EQ(LoadRenderPrintSettings().margins[0], 10);
  EXPECT_EQ(LoadRenderPrintSettings().fontSize, 12);
  IniCtrl::Delete();
  SetSettingsHomeForTest(nullptr);
}
