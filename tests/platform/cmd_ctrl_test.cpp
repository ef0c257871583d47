/*
 * Checks the command table control, which validates and copies an array of rows and then answers
 * lookups, names, menu preparation and a history of used commands. The fixture gives each test a
 * fresh table and a control initialised from it, over a temporary settings home. History reaches
 * the disk in two steps: the control puts it in the settings store, and the store is then saved to
 * its file. Initialize has to succeed before the other calls are of use, and calling it again
 * starts the history afresh.
 */
#include "platform/cmd_ctrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/layer_reset.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/support/temp_folder.h"

namespace {

// Ids 31065 and 31066 have names of their own; 32386 is a history command
// with a name; 40001..40012 are history commands without names.
std::vector<CmdUnit> TestTable() {
  // The first field holds the flags, and its 0x10 bit marks a history command: 31 is 15 + 16, so
  // 32386 counts as one, while 31065 with 15 does not.
  std::vector<CmdUnit> rows = {
      {15, 0xFF, 8, 31065, 0, 1616},
      {15, 0xFF, 8, 31066, 0, 1617},
      {31, 0xFF, 13, 32386, 1, 1490},
  };
  for (int id = 40001; id <= 40012; ++id) rows.push_back({0x10, 0xFF, 1, id, 0, 0});
  rows.push_back({7, 0xFF, 0, 50000, 0, 0});
  // Initialize is given no length, so this all-zero row is what ends the table.
  rows.push_back({0, 0, 0, 0, 0, 0});
  return rows;
}

class CmdCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatformLayer();
    SetSettingsHomeForTest(home.path().c_str());
    RegCtrl::SetRootKey("Software\\DIVAVAR\\TEST");
    rows = TestTable();
    // A fatal failure here makes gtest skip the test body, so tests may use the control without
    // checking it again.
    ASSERT_TRUE(commands.Initialize(rows.data()));
  }
  void TearDown() override { ResetPlatformLayer(); }

  // Reads from index 0, the newest entry, upwards, so a test can compare the whole list and its
  // order at once.
  std::vector<int> History() const {
    std::vector<int> ids;
    for (int i = 0; i < commands.HistoryCount(); ++i) ids.push_back(commands.GetHistory(i));
    return ids;
  }

  TempFolder home;
  std::vector<CmdUnit> rows;
  CmdCtrl commands;
};

TEST_F(CmdCtrlTest, RejectsBadTablesAndIsLeftEmpty) {
  const CmdUnit end = {0, 0, 0, 0, 0, 0};
  const CmdUnit good = {15, 0xFF, 0, 31002, 1, 1031};
  struct Case {
    const char* name;
    std::vector<CmdUnit> table;
  };
  // An id must fit in 16 bits, so 65536 is the first one too large. A row with id 0 but another
  // field set is an error, not an early end, and a table needs at least one command.
  const Case cases[] = {
      {"only the terminator", {end}},
      {"id 0 before the end", {good, {15, 0xFF, 0, 0, 0, 1}, end}},
      {"negative id", {{15, 0xFF, 0, -5, 0, 0}, end}},
      {"id beyond a command word", {good, {15, 0xFF, 0, 65536, 0, 0}, end}},
      {"id twice", {good, {1, 0xFF, 2, 31002, 0, 0}, end}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CmdCtrl control;
    // A good table goes in first, so the checks below show that a refused one also drops the old
    // rows (31065) and keeps none of its own (31002).
    ASSERT_TRUE(control.Initialize(rows.data()));
    EXPECT_FALSE(control.Initialize(c.table.data()));
    EXPECT_FALSE(control.IsInitialized());
    EXPECT_EQ(control.Find(31065), nullptr);
    EXPECT_EQ(control.Find(31002), nullptr);
  }
  CmdCtrl control;
  EXPECT_FALSE(control.Initialize(nullptr));
  EXPECT_FALSE(control.IsInitialized());
}

TEST_F(CmdCtrlTest, FindsRowsByIdAndPosition) {
  // The end row is not counted: 17 rows give 16 commands, at positions 0 to 15.
  EXPECT_EQ(commands.Count(), static_cast<int>(rows.size()) - 1);
  const CmdUnit* row = commands.Find(32386);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->flags, 31);
  EXPECT_EQ(row->category, 13);
  EXPECT_EQ(row->kind, 1);
  EXPECT_EQ(row->image, 1490);
  EXPECT_EQ(commands.Find(12345), nullptr);
  ASSERT_NE(commands.At(0), nullptr);
  EXPECT_EQ(commands.At(0)->id, 31065);
  EXPECT_EQ(commands.At(commands.Count()), nullptr);
  EXPECT_EQ(commands.At(-1), nullptr);

  // The control keeps its own copy: the caller's table may go.
  rows.assign(rows.size(), CmdUnit{});
  ASSERT_NE(commands.Find(31066), nullptr);
  EXPECT_EQ(commands.Find(31066)->image, 1617);

  EXPECT_TRUE(commands.IsHistoryCommand(32386));
  EXPECT_TRUE(commands.IsHistoryCommand(40001));
  EXPECT_FALSE(commands.IsHistoryCommand(31065));  // flags 15
  EXPECT_FALSE(commands.IsHistoryCommand(12345));
}

TEST_F(CmdCtrlTest, NamesAndMenuTextsInBothLanguages) {
  struct Case {
    int english;
    int id;
    const char* menuText;  // UTF-8
    const char* name;
  };
  // The command name is the menu text without its mnemonic and dots: the whole "(&S)..." goes, not
  // just the ampersand.
  const Case cases[] = {
      {0, 31065, "シェーディングの設定(&S)...", "シェーディングの設定"},
      {1, 31065, "Shading(&S)...", "Shading"},
      {0, 32386, "図形データの表示", "図形データの表示"},
      {1, 31066, "Light(&L)...", "Light"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menuText);
    SetEngMode(c.english);
    std::string text;
    ASSERT_TRUE(commands.GetMenuText(c.id, &text));
    EXPECT_EQ(SjisToUtf8(text), c.menuText);
    ASSERT_TRUE(commands.GetCmdName(c.id, &text));
    EXPECT_EQ(SjisToUtf8(text), c.name);
  }
  SetEngMode(0);
  // Not in the table (though the program knows a name for 57665), and in
  // the table without a name.
  for (int id : {57665, 40001, 0}) {
    // Starts non-empty to show that a failed lookup clears the caller's string.
    std::string text = "old";
    EXPECT_FALSE(commands.GetCmdName(id, &text)) << id;
    EXPECT_EQ(text, "");
  }
}

TEST_F(CmdCtrlTest, InitializeMenuPreparesKnownCommandsOnly) {
  std::vector<CmdMenuItem> items = {
      {31065, "x", 0},
      {0, "popup", 7},      // separators and popups stay as they are
      {12345, "other", 0},  // not a command of the table
      {32386, "", 0},
  };
  EXPECT_EQ(commands.InitializeMenu(items, kMenuDrawIcon | kMenuDrawKey), 2);
  EXPECT_EQ(SjisToUtf8(items[0].text), "シェーディングの設定(&S)...");
  // The item data packs the command id in the low 16 bits and the draw flags above them; icon and
  // key together make 3.
  EXPECT_EQ(items[0].itemData, 31065u | (3u << 16));
  EXPECT_EQ(items[1].text, "popup");
  EXPECT_EQ(items[1].itemData, 7u);
  EXPECT_EQ(items[2].text, "other");
  EXPECT_EQ(items[2].itemData, 0u);
  EXPECT_EQ(SjisToUtf8(items[3].text), "図形データの表示");
  EXPECT_EQ(items[3].itemData, 32386u | (3u << 16));
  // The item data is built anew on each call, so flags of 0 remove the earlier draw bits and leave
  // the bare id.
  EXPECT_EQ(commands.InitializeMenu(items, 0), 2);
  EXPECT_EQ(items[0].itemData, 31065u);
}

TEST_F(CmdCtrlTest, HistoryKeepsHistoryCommandsNewestFirst) {
  commands.AddHistory(31065);  // not a history command
  commands.AddHistory(12345);  // not in the table
  EXPECT_EQ(commands.HistoryCount(), 0);
  commands.AddHistory(40001);
  commands.AddHistory(32386);
  commands.AddHistory(40001);  // again: moves to the front
  EXPECT_EQ(History(), (std::vector<int>{40001, 32386}));
  EXPECT_EQ(commands.GetHistory(2), 0);
  EXPECT_EQ(commands.GetHistory(-1), 0);

  for (int id = 40001; id <= 40012; ++id) commands.AddHistory(id);
  // Twelve commands were added but ten are kept, so the oldest fall off the end: index 0 is 40012
  // and index 9 is 40012 - 9 = 40003.
  ASSERT_EQ(commands.HistoryCount(), CmdCtrl::kHistoryMax);
  EXPECT_EQ(commands.GetHistory(0), 40012);
  EXPECT_EQ(commands.GetHistory(CmdCtrl::kHistoryMax - 1), 40003);

  // A new table starts without history.
  ASSERT_TRUE(commands.Initialize(rows.data()));
  EXPECT_EQ(commands.HistoryCount(), 0);
}

TEST_F(CmdCtrlTest, HistorySurvivesTheSettingsFile) {
  commands.AddHistory(40002);
  commands.AddHistory(32386);
  commands.SaveHistory();
  ASSERT_EQ(Smp2Ctrl::Save(), 1);
  // Empties the store in memory, so what Load brings back must have come from the file.
  Smp2Ctrl::Delete();
  ASSERT_EQ(Smp2Ctrl::Load(), 1);

  // A separate control has no history of its own, so the two entries can only come from
  // LoadHistory. The last one added, 32386, is still first.
  CmdCtrl again;
  ASSERT_TRUE(again.Initialize(rows.data()));
  again.LoadHistory();
  EXPECT_EQ(again.HistoryCount(), 2);
  EXPECT_EQ(again.GetHistory(0), 32386);
  EXPECT_EQ(again.GetHistory(1), 40002);
}

TEST_F(CmdCtrlTest, LoadHistorySkipsWhatIsNoHistoryCommand) {
  struct Case {
    const char* stored;
    std::vector<int> loaded;
  };
  // The stored text is a comma-separated list, newest first. Each entry must be digits only, so a
  // sign, a leading space or a trailing letter drops that entry while the others still load. Of a
  // repeated id the first place counts, and after ten entries the rest are ignored.
  const Case cases[] = {
      {"", {}},
      {"32386", {32386}},
      {"40003,abc,,40001", {40003, 40001}},
      {"31065,12345,40002", {40002}},  // not a history command, not in the table
      {"40002,40002,32386", {40002, 32386}},
      {"40001x,+40002, 40003,-40004", {}},
      {"40001,40002,40003,40004,40005,40006,40007,40008,40009,40010,40011,40012",
       {40001, 40002, 40003, 40004, 40005, 40006, 40007, 40008, 40009, 40010}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    SetSmp2String(CmdCtrl::kHistoryKey, c.stored);
    commands.AddHistory(40012);  // replaced by what is stored
    commands.LoadHistory();
    EXPECT_EQ(History(), c.loaded);
  }
  // With the key gone altogether, loading still replaces the history, here with an empty one.
  Smp2Ctrl::Store().Remove(CmdCtrl::kHistoryKey);
  commands.AddHistory(40012);
  commands.LoadHistory();
  EXPECT_EQ(commands.HistoryCount(), 0);
}

}  // namespace
