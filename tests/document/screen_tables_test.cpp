// The screen table (order, tabs, names), the paper of each screen and the
// process-wide paper list.
#include "document/screen_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/layer_reset.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/support/temp_folder.h"

namespace {

class ScreenTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDocumentLayer();
    SetSettingsHomeForTest(home_.path().c_str());
  }
  void TearDown() override {
    SetSettingsHomeForTest(nullptr);
    ResetDocumentLayer();
  }

  TempFolder home_;
};

// The screens in sort order.
std::vector<int> SortOrder(const ScreenData63& screens) {
  std::vector<int> order;
  for (int sort = 0; sort < ScreenData63::kCount; ++sort) order.push_back(screens.SortToScreen(sort));
  return order;
}

std::vector<int> NumberOrder() {
  std::vector<int> order;
  for (int screen = 1; screen <= ScreenData63::kCount; ++screen) order.push_back(screen);
  return order;
}

// The screens of the tabs, in tab order.
std::vector<int> Tabs(const ScreenData63& screens) {
  std::vector<int> tabs;
  for (int tab = 0; tab < screens.GetTabCount(); ++tab) tabs.push_back(screens.TabToScreen(tab));
  return tabs;
}

// ---------------------------------------------------------------------------
// Screen order and tabs.

TEST_F(ScreenTablesTest, TheDefaultTableHasScreensInNumberOrderAndOneTab) {
  ScreenData63 fresh;
  ScreenData63 zeros;  // a drawing that never stored an order
  for (int i = 0; i < ScreenData63::kCount; ++i) zeros.SetData(i, 0, "");
  for (const ScreenData63* screens : {&fresh, &zeros}) {
    EXPECT_EQ(SortOrder(*screens), NumberOrder());
    EXPECT_EQ(Tabs(*screens), std::vector<int>{1});
    EXPECT_EQ(screens->ScreenToTab(1), 0);
    EXPECT_EQ(screens->ScreenToTab(2), -1);
    EXPECT_EQ(screens->TabToScreen(1), 0);
    EXPECT_EQ(screens->TabToScreen(-1), 0);
    EXPECT_EQ(screens->SortToTab(1), -1);
    EXPECT_EQ(screens->IsUseTab(0), 1);
  }
  // The first change of a table of zeros starts from the default table.
  EXPECT_EQ(zeros.SetUseTab(4, 1), 1);
  EXPECT_EQ(Tabs(zeros), (std::vector<int>{1, 5}));
  EXPECT_EQ(SortOrder(zeros), NumberOrder());
}

struct SortCase {
  int from;
  int to;
  int moved;                  // the answer
  std::vector<int> firstSix;  // the screens at sort positions 0..5 afterwards
};

TEST_F(ScreenTablesTest, SortMovesOneScreenAndShiftsThoseBetween) {
  const SortCase cases[] = {
      {0, 3, 1, {2, 3, 4, 1, 5, 6}},    // down
      {4, 1, 1, {1, 5, 2, 3, 4, 6}},    // up
      {62, 0, 1, {63, 1, 2, 3, 4, 5}},  // the last to the front
      {2, 2, 0, {1, 2, 3, 4, 5, 6}},    // no move
      {63, 0, 0, {1, 2, 3, 4, 5, 6}},   // out of range
      {0, -1, 0, {1, 2, 3, 4, 5, 6}},
  };
  for (const SortCase& c : cases) {
    ScreenData63 screens;
    EXPECT_EQ(screens.Sort(c.from, c.to), c.moved) << c.from << "->" << c.to;
    const std::vector<int> order = SortOrder(screens);
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 6), c.firstSix) << c.from << "->" << c.to;
    // Every screen is still in the order exactly once.
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, NumberOrder()) << c.from << "->" << c.to;
    for (int sort = 0; sort < ScreenData63::kCount; ++sort)
      EXPECT_EQ(screens.ScreenToSort(order[static_cast<size_t>(sort)]), sort);
  }
}

TEST_F(ScreenTablesTest, TabsFollowTheSortOrder) {
  ScreenData63 screens;
  EXPECT_EQ(screens.SetUseTab(2, 1), 1);  // screen 3
  EXPECT_EQ(screens.SetUseTab(2, 1), 0);  // already shown
  EXPECT_EQ(screens.SetUseTab(9, 1), 1);  // screen 10
  EXPECT_EQ(screens.SetUseTab(63, 1), 0);
  EXPECT_EQ(Tabs(screens), (std::vector<int>{1, 3, 10}));
  // Screen 10 moves in front of screen 1: its tab comes first.
  EXPECT_EQ(screens.Sort(9, 0), 1);
  EXPECT_EQ(Tabs(screens), (std::vector<int>{10, 1, 3}));
  EXPECT_EQ(screens.ScreenToTab(3), 2);
  EXPECT_EQ(screens.ScreenToSort(3), 3);
  EXPECT_EQ(screens.TabToSort(2), 3);
  EXPECT_EQ(screens.SortToTab(3), 2);
  EXPECT_EQ(screens.SortToTab(2), -1);  // screen 2 has no tab
  EXPECT_EQ(screens.TabToSort(3), -1);
  // Hiding every tab leaves none.
  for (const int tab : {0, 0, 0}) EXPECT_EQ(screens.SetUseTab(screens.TabToSort(tab), 0), 1);
  EXPECT_EQ(screens.GetTabCount(), 0);
  EXPECT_EQ(screens.TabToScreen(0), 0);
  EXPECT_EQ(screens.ScreenToTab(1), -1);
}

TEST_F(ScreenTablesTest, StoredFlagBytesCarryTheOrderAndComeBackAsStored) {
  ScreenData63 screens;
  screens.Sort(5, 0);
  screens.SetUseTab(0, 1);  // screen 6, now in front
  ScreenData63 copy;
  for (int i = 0; i < ScreenData63::kCount; ++i) {
    uint8_t flag = 0;
    std::string name;
    ASSERT_EQ(screens.GetData(i, &flag, &name), 1);
    copy.SetData(i, flag, name.c_str());
  }
  EXPECT_EQ(SortOrder(copy), SortOrder(screens));
  EXPECT_EQ(Tabs(copy), (std::vector<int>{6, 1}));

  // A damaged table (two screens on one position, a bit that is not ours)
  // still gives every screen one place: ties go by screen number. The next
  // change writes the positions afresh and keeps the foreign bit.
  ScreenData63 damaged;
  damaged.SetData(0, 0x80 | 2, "one");
  damaged.SetData(4, 0x40 | 2, "five");
  damaged.SetData(1, 0, "two");
  // Positions 0 (screen 2), 2 (screens 1, 3, 5), 3 (screen 4), 5, 6 ...
  const std::vector<int> order = SortOrder(damaged);
  EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 6), (std::vector<int>{2, 1, 3, 5, 4, 6}));
  EXPECT_EQ(damaged.Sort(62, 61), 1);
  std::vector<int> positions;
  for (int i = 0; i < ScreenData63::kCount; ++i) {
    uint8_t flag = 0;
    damaged.GetData(i, &flag, nullptr);
    positions.push_back(flag & ScreenData63::kSortBits);
    if (i == 4) {
      EXPECT_EQ(flag & 0x40, 0x40);
    }
  }
  std::sort(positions.begin(), positions.end());
  for (int i = 0; i < ScreenData63::kCount; ++i) EXPECT_EQ(positions[static_cast<size_t>(i)], i);
}

TEST_F(ScreenTablesTest, DefaultScreenNames) {
  ScreenData63 screens;
  screens.SetScreenName(5, Jp("画面05"));
  screens.SetScreenName(6, Jp("画面05"));
  screens.SetScreenName(7, Jp("画面7"));
  screens.SetScreenName(8, "plan");
  const struct {
    int screen;
    int expected;
  } cases[] = {{1, 1}, {5, 1}, {6, 0}, {7, 0}, {8, 0}, {0, 0}, {64, 0}};
  for (const auto& c : cases) EXPECT_EQ(screens.HasDefaultName(c.screen), c.expected) << c.screen;
}

// ---------------------------------------------------------------------------
// Papers.

TEST_F(ScreenTablesTest, PaperFromTheListByIndex) {
  PaperData63 papers;
  const std::vector<PaperSizeUnit>& list = PaperData63::m_PSC.papers;
  ASSERT_GE(list.size(), 5u);
  EXPECT_EQ(list[static_cast<size_t>(papers.GetPaperSizePos(1))].name, kDefaultPaperName);
  EXPECT_TRUE(papers.SetPaperSize(2, 4));
  EXPECT_FALSE(papers.SetPaperSize(2, 4));  // the same paper
  EXPECT_FALSE(papers.SetPaperSize(2, static_cast<int>(list.size())));
  EXPECT_FALSE(papers.SetPaperSize(2, -1));
  EXPECT_FALSE(papers.SetPaperSize(64, 0));
  EXPECT_EQ(papers.GetPaperSizePos(2), 4);
  EXPECT_EQ(papers.GetUnit(2)->name, "A4");
  EXPECT_EQ(papers.GetPaperSizeX(2), 297.0);
  EXPECT_EQ(papers.GetPaperSizeY(2), 210.0);
  EXPECT_EQ(papers.GetPaperSizePos(0), -1);

  std::vector<std::string> names = {"old"};
  PaperData63::GetPaperNameList(&names);
  ASSERT_EQ(names.size(), list.size());
  EXPECT_EQ(names[4], "A4");
}

struct SizeCase {
  double width;
  double height;
  double scale;
  bool changed;
  const char* name;  // the screen's paper afterwards
  int32_t number;
};

TEST_F(ScreenTablesTest, PaperBySizeTakesTheListedPaperOrOneOfItsOwn) {
  const SizeCase cases[] = {
      {297, 210, 1.0, true, "A4", 4},
      {148.5, 105, 2.0, true, "A4", 4},  // scaled
      {420, 297, 1.0, false, "A3", 3},   // what it has
      {500, 300, 1.0, true, "500x300", kCustomPaperNumber},
      {0, 297, 1.0, false, "A3", 3},
      {420, 297, -1.0, false, "A3", 3},
      {1e308, 297, 10.0, false, "A3", 3},
  };
  for (const SizeCase& c : cases) {
    PaperData63 papers;
    EXPECT_EQ(papers.SetPaperSize(7, c.width, c.height, c.scale), c.changed) << c.width << "x" << c.height;
    EXPECT_EQ(papers.GetUnit(7)->name, c.name) << c.width << "x" << c.height;
    EXPECT_EQ(papers.GetUnit(7)->number, c.number) << c.width << "x" << c.height;
  }
  PaperData63 papers;
  papers.SetPaperSize(3, 500, 300, 1.0);
  EXPECT_EQ(papers.GetPaperSizePos(3), -1);
  std::string name = "untouched";
  EXPECT_EQ(papers.GetPaperName(0, &name, 0), 0);
  EXPECT_EQ(name, "untouched");
  EXPECT_EQ(papers.GetPaperName(3, &name, 1), 1);
  EXPECT_EQ(name, "500x300 (500 x 300)");
  EXPECT_EQ(papers.GetPaperName(1, &name, 0), 1);
  EXPECT_EQ(name, "A3");
}

TEST_F(ScreenTablesTest, ThePaperListGoesThroughTheSettings) {
  const std::vector<PaperSizeUnit> builtIn = PaperData63::m_PSC.papers;
  EXPECT_EQ(PaperData63::Load(), 0);  // nothing stored
  EXPECT_EQ(PaperData63::m_PSC.papers.size(), builtIn.size());

  PaperData63::m_PSC.papers = {{"Wide, long", 7, 1000.5, 250.25}, {Jp("用紙"), -1, 10, 20}};
  ASSERT_EQ(PaperData63::Save(), 1);
  PaperData63::ResetList();
  // Read back from the file, as at the next start.
  Smp2Ctrl::Delete();
  Smp2Ctrl::Load();
  ASSERT_EQ(PaperData63::Load(), 2);
  ASSERT_EQ(PaperData63::m_PSC.papers.size(), 2u);
  EXPECT_EQ(PaperData63::m_PSC.papers[0].name, "Wide, long");
  EXPECT_EQ(PaperData63::m_PSC.papers[0].number, 7);
  EXPECT_EQ(PaperData63::m_PSC.papers[0].width, 1000.5);
  EXPECT_EQ(PaperData63::m_PSC.papers[0].height, 250.25);
  EXPECT_EQ(PaperData63::m_PSC.papers[1].name, Jp("用紙"));

  // A shorter list leaves no old entries behind.
  PaperData63::m_PSC.papers.resize(1);
  ASSERT_EQ(PaperData63::Save(), 1);
  std::string stale;
  EXPECT_EQ(Smp2Ctrl::Store().GetString("Paper2", stale), 0);

  // A damaged stored list gives the built-in one.
  const char* damaged[] = {"A3,3,420", "A3,x,420,297", ",3,420,297", "A3,3,-1,297", "A3,3,420,nan"};
  for (const char* text : damaged) {
    Smp2Ctrl::Store().SetString("Paper1", text);
    EXPECT_EQ(PaperData63::Load(), 0) << text;
    EXPECT_EQ(PaperData63::m_PSC.papers.size(), builtIn.size()) << text;
  }
  Smp2Ctrl::Store().SetString("Paper1", "A3,3,420,297");
  Smp2Ctrl::Store().SetInt("PaperCount", 100000);
  EXPECT_EQ(PaperData63::Load(), 0);
}

}  // namespace
