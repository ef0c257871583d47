// The context menus' content and selector tables, the popups built from
// them and the double-click list with its file.
#include "commands/context_menus.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "commands/cmd_manager.h"
#include "platform/cmd_ctrl.h"
#include "platform/layer_reset.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/support/temp_folder.h"

namespace {

using Entry = ContextMenuEntry;

// The menus of the content table in order, with their item counts.
std::vector<std::pair<int, int>> MenusInOrder() {
  // Counts separators, sub-menu openers and the items of sub-menus at deeper levels too. Menu 1
  // has 16: the 14 entries of its first popup and the 2 of its sub-menu.
  std::vector<std::pair<int, int>> menus;
  // A negative level marks the end row, so the walk needs no count.
  for (int i = 0; kContextMenuItems[i].level >= 0; ++i) {
    if (kContextMenuItems[i].level == 0) {
      menus.emplace_back(kContextMenuItems[i].id, 0);
    } else if (!menus.empty()) {
      ++menus.back().second;
    }
  }
  return menus;
}

// Sorts the rows into four kinds and checks the totals: 81 + 140 + 49 + 1028 = 1298 rows, and the
// end row makes 1299.
TEST(ContextMenuTableTest, RowsOfTheTable) {
  int headers = 0, separators = 0, openers = 0, commands = 0, captioned = 0;
  int rows = 0;
  for (; kContextMenuItems[rows].level >= 0; ++rows) {
    const ContextMenuItem& item = kContextMenuItems[rows];
    // The level must be tested before the id: menus numbered 2 to 19 have header rows whose ids
    // would otherwise pass for sub-menu openers.
    if (item.level == 0) {
      ++headers;
    } else if (item.id == -1) {
      ++separators;
    } else if (item.id >= 2 && item.id <= 19) {
      ++openers;
      EXPECT_NE(item.text, nullptr);
    } else {
      ++commands;
      // A command row may lack a caption, as 1028 - 968 = 60 do; its text is then looked up in the
      // command control when the popup is built.
      if (item.text) ++captioned;
    }
    EXPECT_LE(item.level, 5);
  }
  EXPECT_EQ(rows + 1, kContextMenuItemCount);  // the end row closes the table
  EXPECT_EQ(kContextMenuItemCount, 1299);
  EXPECT_EQ(headers, 81);
  EXPECT_EQ(separators, 140);
  EXPECT_EQ(openers, 49);
  EXPECT_EQ(commands, 1028);
  EXPECT_EQ(captioned, 968);
}

// Pins both order and length, so a row that slips from one menu to its neighbour shows up even
// though the totals of the table stay the same. The counts add up to 1217, which is 1298 rows less
// the 81 headers.
TEST(ContextMenuTableTest, MenusInTableOrderWithTheirItemCounts) {
  const std::vector<std::pair<int, int>> expected = {
      {1000, 75}, {1001, 71}, {1002, 74}, {1, 16},  {71, 16}, {72, 18}, {2, 21},  {3, 21},  {4, 16},
      {5, 12},    {6, 7},     {7, 17},    {80, 20}, {8, 21},  {9, 17},  {10, 10}, {11, 10}, {12, 10},
      {60, 10},   {81, 6},    {13, 8},    {73, 10}, {14, 7},  {15, 16}, {16, 13}, {61, 13}, {17, 4},
      {18, 4},    {19, 4},    {20, 11},   {21, 15}, {22, 11}, {23, 4},  {24, 8},  {25, 17}, {26, 12},
      {27, 11},   {28, 1},    {29, 8},    {30, 1},  {31, 3},  {32, 1},  {33, 38}, {34, 39}, {74, 38},
      {75, 38},   {35, 35},   {36, 48},   {37, 39}, {76, 35}, {38, 31}, {39, 26}, {40, 1},  {41, 7},
      {42, 9},    {43, 5},    {44, 6},    {62, 7},  {63, 7},  {64, 7},  {65, 7},  {45, 8},  {77, 8},
      {46, 9},    {79, 10},   {47, 9},    {48, 7},  {49, 8},  {50, 4},  {51, 7},  {52, 4},  {53, 6},
      {54, 8},    {55, 7},    {78, 7},    {56, 9},  {57, 3},  {58, 6},  {59, 8},  {66, 10}, {70, 6},
  };
  EXPECT_EQ(MenusInOrder(), expected);
}

TEST(ContextMenuTableTest, SelectorRows) {
  struct Case {
    int row;
    int menu;
    const char* kinds;
  };
  // Samples the first row, lists and ranges of kinds, and the two last rows; row 79 with menu 0 is
  // the end row.
  const Case cases[] = {
      {0, 1, "measure.60"}, {3, 2, "line"}, {10, 8, "text,line"}, {49, 39, "kan.1-kan.4,kan.66-kan.68"},
      {77, 70, "ole"},      {78, 99, "1-"}, {79, 0, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kContextMenuSelectors[c.row].menu, c.menu) << c.row;
    EXPECT_STREQ(kContextMenuSelectors[c.row].kinds, c.kinds) << c.row;
  }
  // Every row names entity types.
  for (int row = 0; kContextMenuSelectors[row].menu != 0; ++row) {
    const KindFilter* filter = GetContextSelectorFilter(row);
    ASSERT_NE(filter, nullptr);
    int allowed = 0;
    // Adds up the flags, so a text that matched no entity type at all would give 0 and fail.
    for (uint8_t flag : filter->allowed) allowed += flag;
    EXPECT_GT(allowed, 0) << kContextMenuSelectors[row].kinds;
    // Type 0 must stay off in each filter, including the open range "1-" of row 78.
    EXPECT_EQ(filter->allowed[0], 0);
  }
  // The end row and a negative row have no filter, so a caller must be ready for null.
  EXPECT_EQ(GetContextSelectorFilter(79), nullptr);
  EXPECT_EQ(GetContextSelectorFilter(-1), nullptr);
}

// Popups are numbered from 1, and an opener carries the number of the popup it opens. The items of
// the sub-menu go to popup 2, and the row after them, 31829, continues popup 1.
TEST(ContextMenuBuildTest, MenuWithASubMenu) {
  ContextMenuModel popups(kContextMenuPopupCount);
  ASSERT_TRUE(BuildContextMenu(nullptr, 1, popups, kContextMenuPopupCount));
  const std::vector<Entry> first = {
      {Entry::kCommand, 31850, Jp("リンク編集")},
      {Entry::kCommand, 31827, Jp("編集")},
      {Entry::kCommand, 31828, Jp("寸法値の移動")},
      {Entry::kSeparator, 0, ""},
      {Entry::kCommand, 31845, Jp("寸法線の追加・分割")},
      {Entry::kCommand, 31848, Jp("補助線のトリミング")},
      {Entry::kSeparator, 0, ""},
      {Entry::kCommand, 31800, Jp("移動")},
      {Entry::kCommand, 31801, Jp("複写")},
      {Entry::kCommand, 31802, Jp("回転")},
      {Entry::kCommand, 31810, Jp("削除")},
      {Entry::kSeparator, 0, ""},
      {Entry::kSubMenu, 2, Jp("グループ化")},
      {Entry::kCommand, 31829, Jp("プロパティ")},
  };
  EXPECT_EQ(popups.Entries(1), first);
  const std::vector<Entry> second = {{Entry::kCommand, 31832, Jp("グループ化")},
                                     {Entry::kCommand, 31833, Jp("グループ化解除")}};
  EXPECT_EQ(popups.Entries(2), second);
  // Popups are made as openers need them, not up to the count that is allowed.
  EXPECT_FALSE(popups.HasPopup(3));
}

TEST(ContextMenuBuildTest, NestedSubMenusAndNamesFromTheCommandControl) {
  const CmdUnit rows[] = {{0, 1, 0, 32000, 0, 0}, {0, 0, 0, 0, 0, 0}};
  CmdCtrl control;
  ASSERT_TRUE(control.Initialize(rows));
  // Installs a pointer to a local control. It is withdrawn right after the build, before the
  // control goes out of scope.
  InitCommandTables(&control);
  std::string name;
  control.GetCmdName(32000, &name);
  ContextMenuModel popups(kContextMenuPopupCount);
  ASSERT_TRUE(BuildContextMenu(nullptr, 1000, popups, kContextMenuPopupCount));
  InitCommandTables(nullptr);
  ASSERT_FALSE(popups.Entries(1).empty());
  // The table gives this command no caption, so the text must be the one the control itself
  // returns for 32000. Asking the control keeps the test free of a fixed name.
  EXPECT_EQ(popups.Entries(1)[0], (Entry{Entry::kCommand, 32000, name}));
  EXPECT_EQ(popups.Entries(1)[1], (Entry{Entry::kCommand, 32079, ""}));  // the control does not know it
  // Popup 4 ("ビュー") opens popup 5 ("その他").
  EXPECT_EQ(popups.Entries(4).back(), (Entry{Entry::kSubMenu, 5, Jp("その他")}));
  EXPECT_EQ(popups.Entries(5).size(), 9u);
  EXPECT_EQ(popups.Entries(5).back(), (Entry{Entry::kCommand, 31614, Jp("奥行きクリップ解除")}));
}

// The last items and the separators at either end matter here: the builder keeps a separator that
// starts or ends a popup instead of trimming it.
TEST(ContextMenuBuildTest, ItemsOfSeveralMenus) {
  struct Case {
    int menu;
    int popup;
    int index;  // -1: the last item
    Entry entry;
  };
  const Case cases[] = {
      {2, 1, 13, {Entry::kSeparator, 0, ""}},
      {2, 1, -1, {Entry::kSubMenu, 3, Jp("グループ化")}},
      {2, 2, 0, {Entry::kCommand, 31830, Jp("仮線化")}},
      {20, 1, -1, {Entry::kSeparator, 0, ""}},  // the menu ends in a separator
      {36, 3, -1, {Entry::kCommand, 32031, Jp("ｔ1.6短管")}},
      {76, 2, 0, {Entry::kSeparator, 0, ""}},  // the sub-menu starts with one
      {40, 1, 0, {Entry::kCommand, 32010, Jp("移動")}},
      {70, 1, 0, {Entry::kCommand, 32380, Jp("編集")}},
      {70, 1, -1, {Entry::kCommand, 31810, Jp("削除")}},
  };
  for (const Case& c : cases) {
    ContextMenuModel popups(kContextMenuPopupCount);
    ASSERT_TRUE(BuildContextMenu(nullptr, c.menu, popups, kContextMenuPopupCount));
    const std::vector<Entry>& entries = popups.Entries(c.popup);
    ASSERT_FALSE(entries.empty()) << c.menu;
    // An index of -1 means the last entry; the check for an empty list above keeps the subtraction
    // from wrapping round.
    const size_t at = c.index < 0 ? entries.size() - 1 : static_cast<size_t>(c.index);
    ASSERT_LT(at, entries.size()) << c.menu;
    EXPECT_EQ(entries[at], c.entry) << "menu " << c.menu << " popup " << c.popup;
  }
}

// Popups that cannot be made from a number on.
class FailingPopups : public ContextMenuModel {
 public:
  FailingPopups(int count, int firstFailing) : ContextMenuModel(count), firstFailing_(firstFailing) {}
  // The limit is tested first, so a failing popup is not created in the base class either. With 2
  // the first popup is made and its sub-menu is not; with 99 none of the popups used here fails.
  bool CreatePopup(int popup) override { return popup < firstFailing_ && ContextMenuModel::CreatePopup(popup); }

 private:
  int firstFailing_;
};

TEST(ContextMenuBuildTest, Failures) {
  struct Case {
    const char* name;
    int menu;
    int count;
    int firstFailing;
    bool result;
    size_t firstPopupItems;
  };
  // When the sub-menu fails, popup 1 keeps the 12 entries that stand before the opener, so a false
  // answer can leave a partly filled model. With one popup there are 14 entries again, as the
  // opener still takes its place.
  const Case cases[] = {
      {"no popups", 1, 0, 99, false, 0},
      {"the first popup fails", 1, 19, 1, false, 0},
      {"a sub-menu fails", 1, 19, 2, false, 12},
      {"a menu without content: empty", 99, 19, 99, true, 0},
      {"a menu the table lacks: empty", 12345, 19, 99, true, 0},
      // With one popup the sub-menu's items are left out and its opener
      // is a command item of id 2.
      {"one popup", 1, 1, 99, true, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FailingPopups popups(c.count, c.firstFailing);
    EXPECT_EQ(BuildContextMenu(nullptr, c.menu, popups, c.count), c.result);
    EXPECT_EQ(popups.Entries(1).size(), c.firstPopupItems);
    // Looks at popup 2 in the one-popup case alone; the condition is false for the other counts.
    EXPECT_FALSE(popups.HasPopup(2) && c.count == 1);
  }
}

// The double-click list is shared state that outlives a test, and reading appends to it, so it is
// emptied on both sides.
class DblClkTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearDblClkTable(); }
  void TearDown() override { ClearDblClkTable(); }
  TempFolder folder_;
};

TEST_F(DblClkTest, ReadGivesTheStoredCommands) {
  const std::string path = folder_.File("DblClkRun.tb");
  // Mixes line ends, text, an empty line and a single number between good pairs. Finding 33 near
  // the end shows that a line without two numbers is passed over and does not stop the reading.
  WriteWholeFile(path, "2 31801\r\nnot a pair\n3 99999\n2 31800\n80 0\n\n33 32034\n7\n");
  ASSERT_TRUE(ReadDblClkTable(path.c_str()));
  struct Case {
    int menu;
    int command;
  };
  const Case cases[] = {
      {2, 31801},   // the first pair of the menu wins
      {3, 0},       // not an item of menu 3
      {80, 0},      // no command
      {33, 32034},  // an item of a sub-menu's owner menu
      {7, 0},       // the line did not give two numbers
      {5, 0},       // no pair
  };
  // A pair that was read is not always handed out: 99999 is no item of menu 3, so the answer is 0,
  // the same as for a menu without a pair.
  for (const Case& c : cases) EXPECT_EQ(GetDblClkCommand(c.menu), c.command) << c.menu;
}

TEST_F(DblClkTest, SetWriteAndReadBack) {
  const std::string path = folder_.File("list.tb");
  SetDblClkCommand(2, 31800);
  SetDblClkCommand(1, 31829);
  SetDblClkCommand(2, 31810);  // the pair of menu 2 takes it
  ASSERT_TRUE(WriteDblClkTable(path.c_str()));
  // Pairs are written in the order in which their menus were first set, 2 before 1, and a changed
  // command keeps its place.
  EXPECT_EQ(ReadWholeFile(path), "2 31810\n1 31829\n");
  // Reading appends: read twice, the list doubles and the first pair wins.
  ClearDblClkTable();
  ASSERT_TRUE(ReadDblClkTable(path.c_str()));
  ASSERT_TRUE(ReadDblClkTable(path.c_str()));
  // Changes the first pair of menu 2 and leaves the second at 31810. As the lookup also takes the
  // first pair, the new command is the one that counts.
  SetDblClkCommand(2, 31801);
  ASSERT_TRUE(WriteDblClkTable(path.c_str()));
  EXPECT_EQ(ReadWholeFile(path), "2 31801\n1 31829\n2 31810\n1 31829\n");
  EXPECT_EQ(GetDblClkCommand(2), 31801);
}

// A null path stands for the table kDblClkTableName in folder 11. The test points that folder and
// the settings at its own temporary folder, so no installed table is touched.
TEST_F(DblClkTest, TheInstalledTableInFolder11) {
  SetSettingsHomeForTest(folder_.path().c_str());
  RegCtrl::SetRootKey("Software\\DIVAVAR\\TEST");
  RegCtrl::SetRegString(11, folder_.path().c_str());
  WriteWholeFile(folder_.File(kDblClkTableName), "9 31821\n");
  ASSERT_TRUE(ReadDblClkTable(nullptr));
  EXPECT_EQ(GetDblClkCommand(9), 31821);
  SetDblClkCommand(9, 31810);
  ASSERT_TRUE(WriteDblClkTable(nullptr));
  EXPECT_EQ(ReadWholeFile(folder_.File(kDblClkTableName)), "9 31810\n");
  // Undoes the redirection, because the root key, folder 11 and the settings home are not part of
  // the fixture and would reach later tests.
  ResetPlatformLayer();
  SetSettingsHomeForTest(nullptr);
}

// A file that cannot be read answers false and leaves the list empty, so lookups give 0. Writing
// does not create missing folders and answers false.
TEST_F(DblClkTest, FilesThatCannotBeUsed) {
  EXPECT_FALSE(ReadDblClkTable(folder_.File("absent.tb").c_str()));
  EXPECT_EQ(GetDblClkCommand(2), 0);
  SetDblClkCommand(2, 31800);
  EXPECT_FALSE(WriteDblClkTable(folder_.File("no/such/folder/list.tb").c_str()));
}

}  // namespace
