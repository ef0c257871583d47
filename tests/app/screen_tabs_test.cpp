// Switching screens with their zoom memory and the tab bookkeeping: the
// tab a view moves to when its screen loses its tab, the screen a new tab
// may take, where the new tab lands, and moving tabs.
#include "app/screen_tabs.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "canvas2d/layer_reset.h"
#include "canvas2d/win_canvas.h"
#include "document/screen_tables.h"
#include "platform/text.h"

namespace {

// The fixture starts each test with the canvas on screen 1 and three shown tabs: screens 1, 3 and
// 7 sit at tab positions 0, 1 and 2. Tests pass positions to the tab functions, so they translate
// a screen number with ScreenToTab first.
class ScreenTabsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCanvas2dLayer();
    // A pixel window of 1600 x 1000 with a client of 800 x 500.
    canvas.m_nPixelLeft = 0;
    canvas.m_nPixelTop = 0;
    // Right and bottom are the last pixel inside the window, so 0 to 1599 is 1600 pixels wide.
    canvas.m_nPixelRight = 1599;
    canvas.m_nPixelBottom = 999;
    canvas.m_nClientWidth = 800;
    canvas.m_nClientHeight = 500;
    canvas.m_nScreen = 1;
    // Tabs on screens 1, 3 and 7 (sort order = number order).
    for (int screen : {3, 7}) (void)screens.SetUseTab(screens.ScreenToSort(screen), 1);
    // The call gets no screen number, so m_nScreen and the pixel bounds have to be set on the
    // canvas before it.
    ShowCurrentScreen(canvas, papers);
  }
  // Returns a copy, so a zoom taken before a switch can still be compared after the canvas has
  // changed.
  ZoomData Zoom() const {
    ZoomData z;
    canvas.GetZoom(&z);
    return z;
  }
  WinCanvas canvas;
  ScreenData63 screens;
  PaperData63 papers;
};

// Compares the doubles with EXPECT_EQ and no tolerance: a zoom that came back with a rounding
// difference would fail.
void ExpectSameZoom(const ZoomData& a, const ZoomData& b) {
  EXPECT_EQ(a.scaleX, b.scaleX);
  EXPECT_EQ(a.scaleY, b.scaleY);
  EXPECT_EQ(a.originX, b.originX);
  EXPECT_EQ(a.originY, b.originY);
  EXPECT_EQ(a.scrollX, b.scrollX);
  EXPECT_EQ(a.scrollY, b.scrollY);
}

TEST_F(ScreenTabsTest, LeavingAScreenAndComingBackRestoresItsZoomExactly) {
  ASSERT_TRUE(SwitchToTab(canvas, screens, papers, screens.ScreenToTab(3)));
  ASSERT_TRUE(canvas.ZoomToRect(10, 20, 110, 80));
  const ZoomData onThree = Zoom();
  ASSERT_TRUE(SwitchToTab(canvas, screens, papers, screens.ScreenToTab(7)));
  EXPECT_EQ(canvas.m_nScreen, 7);
  ASSERT_TRUE(SwitchToTab(canvas, screens, papers, screens.ScreenToTab(3)));
  EXPECT_EQ(canvas.m_nScreen, 3);
  ExpectSameZoom(Zoom(), onThree);
}

TEST_F(ScreenTabsTest, AScreenShownTheFirstTimeHasItsPaperFitted) {
  ASSERT_TRUE(papers.SetPaperSize(7, 0));  // A0
  // Zooms screen 1 away from its fitted view, so a zoom merely carried over to screen 7 would not
  // pass for a fit.
  ASSERT_TRUE(canvas.ZoomToRect(10, 20, 110, 80));
  ASSERT_TRUE(SwitchToTab(canvas, screens, papers, screens.ScreenToTab(7)));
  EXPECT_EQ(canvas.m_dPaperWidth, papers.GetPaperSizeX(7));
  EXPECT_EQ(canvas.m_dPaperHeight, papers.GetPaperSizeY(7));
  const ZoomData shown = Zoom();
  // Fitting once more serves as the reference: if the switch already fitted the paper, this
  // changes nothing.
  ASSERT_TRUE(canvas.FitPaperToWindow());
  ExpectSameZoom(shown, Zoom());
}

TEST_F(ScreenTabsTest, SwitchRefusesTabsWithoutScreenAndTheCurrentScreen) {
  const ZoomData before = Zoom();
  // With three tabs the positions are 0 to 2, so 3 is the first one past the end; the last entry
  // is the tab of the screen already shown.
  for (int tab : {-1, 3, 99, screens.ScreenToTab(1)}) {
    EXPECT_FALSE(SwitchToTab(canvas, screens, papers, tab)) << tab;
    EXPECT_EQ(canvas.m_nScreen, 1) << tab;
  }
  ExpectSameZoom(Zoom(), before);
}

TEST_F(ScreenTabsTest, AViewShowingNoScreenOnlyTakesTheNumber) {
  // Screen numbers run from 1 to 63, so 70 has neither a tab nor a zoom to keep. Screen 3 is new
  // here too, yet no paper is fitted.
  canvas.m_nScreen = 70;  // a view record
  const ZoomData before = Zoom();
  ASSERT_TRUE(SwitchToTab(canvas, screens, papers, screens.ScreenToTab(3)));
  EXPECT_EQ(canvas.m_nScreen, 3);
  ExpectSameZoom(Zoom(), before);
}

TEST_F(ScreenTabsTest, AHiddenScreenMovesToTheNextShownTabElseTheNearestBefore) {
  const struct {
    int hide;  // screen whose tab is hidden
    // Hiding 7 leaves no tab after it, so the search turns back and must give 3, the nearest, not
    // 1.
    int expectScreen;
  } cases[] = {{3, 7}, {7, 3}, {1, 3}};
  for (const auto& c : cases) {
    // Each case hides a tab in its own copy, so the next one starts with all three again.
    ScreenData63 table = screens;
    (void)table.SetUseTab(table.ScreenToSort(c.hide), 0);
    EXPECT_EQ(table.TabToScreen(NearestShownTab(table, c.hide)), c.expectScreen) << c.hide;
  }
  EXPECT_EQ(NearestShownTab(screens, 3), -1);  // still has its tab
  ScreenData63 none = screens;
  for (int screen : {1, 3, 7}) (void)none.SetUseTab(none.ScreenToSort(screen), 0);
  EXPECT_EQ(NearestShownTab(none, 3), -1);
  EXPECT_EQ(NearestShownTab(screens, 0), -1);
  EXPECT_EQ(NearestShownTab(screens, 64), -1);
}

TEST_F(ScreenTabsTest, AFreeScreenHasNoTabNoEntityAndNoNameOfItsOwn) {
  // Indexed by screen number, so slot 0 stays unused.
  int32_t counts[64] = {};
  EXPECT_EQ(FindFreeScreen(screens, counts), 2);
  counts[2] = 5;                           // used
  screens.SetScreenName(4, "Plant");       // renamed
  screens.SetScreenName(5, Jp("画面05"));  // the 2D application's default name
  (void)screens.SetUseTab(5, 0);           // sort 5 is screen 6: no tab anyway
  // Screen 2 now has entities, 3 has a tab and 4 its own name; 5 bears only the default name and
  // still counts as free.
  EXPECT_EQ(FindFreeScreen(screens, counts), 5);
  // Every screen without a tab gets an entity, so none is left and the result is 0.
  for (int n = 1; n <= 63; ++n) counts[n] = n == 1 || n == 3 || n == 7 ? 0 : 1;
  EXPECT_EQ(FindFreeScreen(screens, counts), 0);
}

TEST_F(ScreenTabsTest, ANewTabLandsBesideTheClickedTab) {
  // Screen 2 sorts before screen 7: taking it out shifts the target by one.
  const struct {
    int screen;
    int clickedScreen;
    bool before;
    int expectTab;
  } cases[] = {{2, 7, false, 3}, {2, 7, true, 2}, {2, 1, true, 0}, {2, 1, false, 1}, {9, 3, false, 2}};
  for (const auto& c : cases) {
    ScreenData63 table = screens;
    PaperData63 paper = papers;
    // The clicked position is looked up before the insertion. For screen 2 after screen 7 the
    // order 1, 2, 3, 7 becomes 1, 3, 7, 2, which gives tab 3. Screen 9 sorts behind 7, so taking
    // it out shifts nothing.
    const int tab = InsertScreenTab(table, paper, c.screen, table.ScreenToTab(c.clickedScreen), c.before, 594, 420);
    EXPECT_EQ(tab, c.expectTab) << c.screen << " " << c.clickedScreen << " " << c.before;
    EXPECT_EQ(table.TabToScreen(tab), c.screen);
    EXPECT_EQ(table.GetTabCount(), 4);
    EXPECT_EQ(paper.GetPaperSizeX(c.screen), 594);
    EXPECT_EQ(paper.GetPaperSizeY(c.screen), 420);
    // The clicked tab's neighbour is the new one.
    const int clicked = table.ScreenToTab(c.clickedScreen);
    // Looked up again because the insertion can move the clicked tab: with 2 put before 1, screen
    // 1 goes from position 0 to 1.
    EXPECT_EQ(clicked + (c.before ? -1 : 1), tab);
  }
}

TEST_F(ScreenTabsTest, InsertRefusesAScreenWithATabAndATabWithoutScreen) {
  EXPECT_EQ(InsertScreenTab(screens, papers, 3, 0, false, 420, 297), -1);
  // Screen 2 could take a tab, but position 9 holds no screen to land beside.
  EXPECT_EQ(InsertScreenTab(screens, papers, 2, 9, false, 420, 297), -1);
  EXPECT_EQ(screens.GetTabCount(), 3);
}

TEST_F(ScreenTabsTest, MoveTakesTabPositions) {
  // The target is the position the tab ends up at: 1, 3, 7 becomes 3, 7, 1.
  ASSERT_TRUE(MoveScreenTab(screens, 0, 2));
  EXPECT_EQ(screens.TabToScreen(0), 3);
  EXPECT_EQ(screens.TabToScreen(1), 7);
  EXPECT_EQ(screens.TabToScreen(2), 1);
  for (const auto& [from, to] : {std::pair{1, 1}, std::pair{0, 5}, std::pair{-1, 0}})
    EXPECT_FALSE(MoveScreenTab(screens, from, to)) << from << " " << to;
}

TEST(PlaceOnPageTest, TheImageFillsOneSideAndIsCentredOnTheOther) {
  // The smaller of the two side ratios sets the scale: 200 x 100 on 400 x 400 has ratios 2 and 4,
  // so it becomes 400 x 200 and the 200 left over in height is halved into y = 100.
  const struct {
    double iw, ih, pw, ph;
    PagePlacement expect;
  } cases[] = {
      {200, 100, 400, 400, {0, 100, 400, 200}},  // wider than the page
      {100, 200, 400, 400, {100, 0, 200, 400}},  // taller
      {420, 297, 840, 594, {0, 0, 840, 594}},    // the page's own proportions
      {0, 100, 400, 400, {}},                    // no image
      {100, 100, 400, -1, {}},                   // no page
  };
  for (const auto& c : cases) {
    const PagePlacement p = PlaceOnPage(c.iw, c.ih, c.pw, c.ph);
    EXPECT_DOUBLE_EQ(p.x, c.expect.x) << c.iw << "x" << c.ih;
    EXPECT_DOUBLE_EQ(p.y, c.expect.y) << c.iw << "x" << c.ih;
    EXPECT_DOUBLE_EQ(p.width, c.expect.width) << c.iw << "x" << c.ih;
    EXPECT_DOUBLE_EQ(p.height, c.expect.height) << c.iw << "x" << c.ih;
  }
}

}  // namespace
