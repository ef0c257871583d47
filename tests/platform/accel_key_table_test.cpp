/*
 * Checks the accelerator key table: how a key and its modifiers become a name, how keys and
 * commands find each other, and how the table is saved and loaded as text. The first two tests
 * work in memory; the last uses a fixture that points the settings at a temporary folder. Registry
 * value 11 holds the folder of the user's table, so it is set before the path is asked for.
 */
#include "platform/accel_key_table.h"

#include <gtest/gtest.h>

#include "platform/layer_reset.h"
#include "platform/settings.h"
#include "tests/support/temp_folder.h"

namespace {

// The name puts Ctrl first, then Shift, then Alt. Function keys run from 0x70, so 0x7B, eleven
// further on, is F12.
TEST(AccelKeyName, NamesKeysWithTheirModifiersInOneOrder) {
  const struct {
    int modifiers;
    int key;
    const char* name;
  } cases[] = {
      {0, 'A', "A"},
      {kAccelCtrl, 'O', "Ctrl+O"},
      {kAccelAlt | kAccelShift | kAccelCtrl, '5', "Ctrl+Shift+Alt+5"},
      {0, 0x70, "F1"},
      {kAccelShift, 0x7B, "Shift+F12"},
      {0, 0x2E, "Del"},
      {kAccelCtrl, 0x7C, ""},  // F13: no key of the table
      {0, 'a', ""},            // virtual keys are upper case
  };
  for (const auto& c : cases) EXPECT_EQ(AccelKeyName(c.modifiers, c.key), c.name) << c.key;
}

TEST(AccelKeyTable, KeysOfACommandInOrderAndOneCommandPerKey) {
  AccelKeyTable table;
  EXPECT_TRUE(table.Set({kAccelCtrl, 'S', 57603}));
  EXPECT_TRUE(table.Set({0, 0x74, 31065}));
  EXPECT_TRUE(table.Set({kAccelShift, 'S', 57603}));
  EXPECT_FALSE(table.Set({0, 0x7F, 31065}));
  // The same key again takes the new command.
  EXPECT_TRUE(table.Set({0, 0x74, 31066}));
  // Three keys remain: Ctrl+S, Shift+S and the F5 (0x74) that changed command. The refused 0x7F
  // added nothing.
  EXPECT_EQ(table.Keys().size(), 3u);
  EXPECT_EQ(table.FindByCmd(57603), (std::vector<AccelKey>{{kAccelCtrl, 'S', 57603}, {kAccelShift, 'S', 57603}}));
  EXPECT_EQ(table.FindByKey(0, 0x74), 31066);
  EXPECT_EQ(table.GetAccelKeyName(57603), "Ctrl+S");
  // F5 was the only key of 31065, so the command has no key name left.
  EXPECT_EQ(table.GetAccelKeyName(31065), "");
  EXPECT_TRUE(table.Remove(kAccelCtrl, 'S'));
  EXPECT_FALSE(table.Remove(kAccelCtrl, 'S'));
  EXPECT_EQ(table.GetAccelKeyName(57603), "Shift+S");
}

class AccelKeyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatformLayer();
    SetSettingsHomeForTest(home.path().c_str());
  }
  void TearDown() override { ResetPlatformLayer(); }
  TempFolder home;
};

TEST_F(AccelKeyFileTest, SavedTableLoadsBackAndDamagedLinesAreSkipped) {
  RegCtrl::SetRegString(11, (home.path() + "/").c_str());
  EXPECT_EQ(UserAccelKeyPath(), home.path() + "/AccelKey.tb");
  AccelKeyTable table;
  table.Set({kAccelCtrl | kAccelShift, 'K', 32306});
  table.Set({0, 0x71, 57667});
  ASSERT_TRUE(table.Save(UserAccelKeyPath()));
  AccelKeyTable read;
  ASSERT_TRUE(read.Load(UserAccelKeyPath()));
  EXPECT_EQ(read.Keys(), table.Keys());

  // Lines hold command, modifiers, key: 32306,8,75 is Ctrl+K. The rest fail on command 0, a
  // command above 65535, key 127 (the 0x7F refused by Set), missing numbers and a trailing space.
  WriteWholeFile(UserAccelKeyPath(), "AccelKey 1\n32306,8,75\n0,8,76\n70000,8,77\n31000,0,127\nx\n31001,4,65 \n");
  ASSERT_TRUE(read.Load(UserAccelKeyPath()));
  EXPECT_EQ(read.Keys(), (std::vector<AccelKey>{{kAccelCtrl, 'K', 32306}}));

  // Not a table of keys, or no file: the table is empty.
  for (const char* content : {"", "AccelKey 2\n32306,8,75\n"}) {
    WriteWholeFile(UserAccelKeyPath(), content);
    EXPECT_FALSE(read.Load(UserAccelKeyPath()));
    EXPECT_TRUE(read.Empty());
  }
  // Filled first, so that the empty table below shows a failed Load clearing old keys.
  read.Set({0, 'A', 1});
  EXPECT_FALSE(read.Load(home.File("missing.tb")));
  EXPECT_TRUE(read.Empty());
}

}  // namespace
