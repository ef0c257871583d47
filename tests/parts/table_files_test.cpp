// The table folders, the bounded line reader and the small table readers:
// number lists, size steps, projects and the drawing's current project and
// system, command messages, materials, service combinations and define
// symbols. Tables are written into a temporary table folder.
#include "parts/table_files.h"

#include <gtest/gtest.h>

#include <string>

#include "parts/layer_reset.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/search.h"
#include "store/store.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/parts/table_folder_test.h"
#include "tests/support/temp_folder.h"

namespace {

class TableFilesTest : public TableFolderTest {
 protected:
  TableFilesTest() : TableFolderTest(ResetTableFileState) {}
};

// ---- Folders and lines --------------------------------------------------------------------------

TEST_F(TableFilesTest, FoldersResolveFromSettings) {
  EXPECT_EQ(GetTableFilePath(6, "a.tb"), temp_.path() + "/sys/a.tb");
  // The spec text folder falls back to the system tables.
  EXPECT_EQ(GetTableFilePath(8, "UpSpec000.tb"), temp_.path() + "/sys/UpSpec000.tb");
  // A folder without a trailing separator gets one.
  RegCtrl::SetRegString(5, (temp_.path() + "/plates").c_str());
  EXPECT_EQ(GetTableFilePath(5, "p.tb"), temp_.path() + "/plates/p.tb");
  // An unset folder holds no table: nothing relative to the working folder.
  RegCtrl::SetRegString(5, "");
  EXPECT_EQ(GetTableFilePath(5, "p.tb"), "");
  TableFile file;
  EXPECT_FALSE(file.Open(5, "p.tb"));
  EXPECT_EQ(GetTableFilePath(-1, "/x/y.tb"), "/x/y.tb");
}

TEST_F(TableFilesTest, LinesAreCutAndLineEndsRemoved) {
  System("lines.tb", "one\r\n" + std::string(kMaxTableLine + 500, 'x') + "\nlast");
  TableFile file;
  ASSERT_TRUE(file.Open(6, "lines.tb"));
  std::string line;
  ASSERT_TRUE(file.ReadLine(line));
  EXPECT_EQ(line, "one");
  ASSERT_TRUE(file.ReadLine(line));
  EXPECT_EQ(line.size(), kMaxTableLine);
  ASSERT_TRUE(file.ReadLine(line));
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(file.ReadLine(line));
  // A folder is no table.
  EXPECT_FALSE(file.OpenPath(temp_.path().c_str()));
}

TEST(TableFilesCsv, FieldsAndIntegers) {
  std::string field;
  EXPECT_TRUE(GetTableCsvField("1,ab, c,,", 3, &field));
  EXPECT_EQ(field, " c");
  EXPECT_TRUE(GetTableCsvField("1,ab, c,,", 5, &field));
  EXPECT_EQ(field, "");
  EXPECT_FALSE(GetTableCsvField("1,ab", 3, &field));
  EXPECT_FALSE(GetTableCsvField("1,ab", 0, &field));
  int v = -1;
  EXPECT_TRUE(GetTableCsvInt(" 12 ,x", 1, &v));
  EXPECT_EQ(v, 12);
  EXPECT_FALSE(GetTableCsvInt("12x,", 1, &v));
  EXPECT_FALSE(GetTableCsvInt(",", 1, &v));
  EXPECT_FALSE(GetTableCsvInt("99999999999", 1, &v));
}

// ---- Number list and size steps -----------------------------------------------------------------

TEST_F(TableFilesTest, UkaeriListStopsAtLargerNumber) {
  int found = -1;
  EXPECT_EQ(IsUkaeriNumber(4, &found), kUkaeriTableMissing);
  EXPECT_EQ(found, 0);
  // The 4 after 5 is never reached: the list is taken as ascending.
  System("ukaeri.tb", "# list\n3\n5\n4\n9 extra\n");
  EXPECT_EQ(IsUkaeriNumber(4, &found), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(IsUkaeriNumber(9, &found), 0);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(IsUkaeriNumber(3, &found), 0);
  EXPECT_EQ(found, 1);
}

TEST_F(TableFilesTest, SizeStep) {
  double value = -1, extra = -1;
  EXPECT_EQ(GetSizeStep(7, 25, 1, &value, &extra), -1);
  System("uksiz007.sz", "0 20 1.5\nbad line\n0 25 2.5\n0 32 3.5\n");
  struct Case {
    double x;
    int k;
    int result;
    double value;
    double extra;
  };
  const Case cases[] = {
      {25, 1, 0, 32, 3.5},  // equal size: one more step
      {22, 1, 0, 25, 2.5},  // above the size counts as the step
      {22, 0, 0, 25, 2.5},  // k = 0: the first row not below x
      {20, 0, 0, 20, 1.5},  //
      {40, 0, -2, -1, -1},  // no row reaches x
      {25, 2, -2, -1, -1},  // runs past the end
      {20, 1, -2, -1, -1},  // the line reached does not parse
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.k);
    value = -1;
    extra = -1;
    EXPECT_EQ(GetSizeStep(7, c.x, c.k, &value, &extra), c.result);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(extra, c.extra);
  }
}

TEST_F(TableFilesTest, SizeStepValueNearest) {
  double value = -1, extra = -1;
  EXPECT_EQ(GetSizeStepValue(3, 24, &value, &extra), 0);  // no table: untouched
  EXPECT_EQ(value, -1);
  System("uksiz003.sz", "0 20 1\n0 25 2\n0 32 3\n");
  EXPECT_EQ(GetSizeStepValue(3, 24, &value, &extra), 0);
  EXPECT_EQ(value, 25);
  EXPECT_EQ(extra, 2);
  EXPECT_EQ(GetSizeStepValue(3, 35, &value, &extra), -2);
  EXPECT_EQ(value, 32);
  EXPECT_EQ(extra, 3);
}

// ---- Projects ---------------------------------------------------------------------------------------

TEST_F(TableFilesTest, KoujiTable) {
  std::string path;
  EXPECT_EQ(GetKoujiTablePath(&path), 0);
  EXPECT_EQ(path, temp_.path() + "/inst/ukouji.tb");

  struct Case {
    const char* content;  // null: no file
    int number;
    const char* name;
  };
  const Case cases[] = {
      {nullptr, 1, ""},
      {"", 1, ""},
      {"4 First 0\n5 Second 1\n6 Third 1\n", 5, "Second"},
      {"junk\n4 First 0\n5 Second 0\n", 4, "First"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content ? c.content : "(none)");
    RemoveFile(path.c_str());
    if (c.content) Install("ukouji.tb", c.content);
    int number = -1;
    std::string name = "kept";
    EXPECT_EQ(ReadKoujiTable(&number, &name), 0);
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(name, c.name);
  }
}

// The drawing's settings entity in a store.
class TableFilesKoujiTest : public drawingtest::DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    SetSettingsHomeForTest(temp_.path().c_str());
    RegCtrl::SetRegString(6, (temp_.path() + "/").c_str());
    RegCtrl::SetRegString(11, (temp_.path() + "/").c_str());
    Make(51);  // new entities need a store that holds something
    StoreAll();
  }
  static Index* Settings() {
    EntityId id = 0;
    Index* cursor = nullptr;
    return FindEntityByKind(kSearchFirst, 0, 0, kClassSetData, &id, &cursor) == 0 ? cursor : nullptr;
  }
  // Stores the settings entity with the given reals (a new version when
  // there is one).
  void StoreSettings(std::initializer_list<double> values) {
    Index* e = nullptr;
    if (Index* stored = Settings()) {
      ASSERT_EQ(CopyEntityByNumber(EntityIdOf(*stored), &e), 0);
      ASSERT_EQ(DeleteSubrecordsOfKind(e, kKindReal), 0);
    } else {
      e = AllocEntity();
      e->layer = 1;
      e->classNo = kClassSetData;
    }
    for (const double& v : values) ASSERT_EQ(AddSubrecords(e, kKindReal, {&v}), 0);
    ASSERT_EQ(CommitEntity(e, kCommitAdd), 0);
  }

  TempFolder temp_;
};

TEST_F(TableFilesKoujiTest, CreatesSettingsEntityOnFirstUse) {
  WriteWholeFile(temp_.File("ukouji.tb"), "12 Tower 1\n");
  int project = -1, system = -1;
  EXPECT_EQ(GetCurrentKoujiSystem(&project, &system), 0);
  EXPECT_EQ(project, 12);
  EXPECT_EQ(system, 1);
  Index* settings = Settings();
  ASSERT_NE(settings, nullptr);
  double first = 0, second = 0;
  EXPECT_EQ(GetSubrecord(settings, kKindReal, 1, &first), 0);
  EXPECT_EQ(GetSubrecord(settings, kKindReal, 2, &second), 0);
  EXPECT_EQ(first, 12.0);
  EXPECT_EQ(second, 1.0);

  std::string path;
  EXPECT_EQ(GetJkTableName(&path), 0);
  EXPECT_EQ(path, temp_.path() + "/ujk01.tb");
}

TEST_F(TableFilesKoujiTest, StoredValues) {
  struct Case {
    std::initializer_list<double> reals;
    int result;
    int project;
    int system;
  };
  const Case cases[] = {
      {{7.9, 3.2}, 0, 7, 3},
      {{7, 51}, 0, 7, 1},  // out of range reads as 1
      {{7, 0}, 0, 7, 1},
      {{0, 2}, kKoujiProjectZero, 0, 2},
      {{1e300, 2}, kKoujiProjectZero, 0, 2},  // a damaged value is no number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.reals.begin());
    StoreSettings(c.reals);
    int project = -1, system = -1;
    EXPECT_EQ(GetCurrentKoujiSystem(&project, &system), c.result);
    EXPECT_EQ(project, c.project);
    EXPECT_EQ(system, c.system);
  }
}

TEST_F(TableFilesKoujiTest, MissingRealsAreWritten) {
  WriteWholeFile(temp_.File("ukouji.tb"), "9 Site 1\n");
  StoreSettings({4.0});
  int project = -1, system = -1;
  EXPECT_EQ(GetCurrentKoujiSystem(&project, &system), 0);
  EXPECT_EQ(project, 9);
  EXPECT_EQ(system, 1);
  Index* settings = Settings();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(CountSubrecords(settings, kKindReal), 2);
}

TEST_F(TableFilesKoujiTest, ServiceCombination) {
  int32_t values[10];
  for (int n : {0, 1001}) {
    std::fill(values, values + 10, 5);
    EXPECT_EQ(GetServiceCombination(n, values), kCombinationNumberRange);
    EXPECT_EQ(values[0], 0);
  }
  WriteWholeFile(temp_.File("ukouji.tb"), "3 Site 1\n");
  // Creates the settings entity with system 1: table "ujk01.tb".
  EXPECT_EQ(GetServiceCombination(1, values), -1);
  WriteWholeFile(temp_.File("ujk01.tb"),
                 "bad row\n"
                 "1 10 20 3 40 50 60 70 80 90 100\n"
                 "2 0 0 9 1 1 0 0 0 0 0\n"
                 "3 0 0 1 1001 1 0 0 0 0 0\n"
                 "4 0 0 1 1 200 0 0 0 0 0\n"
                 "1 1 1 1 1 1 1 1 1 1 1\n");
  EXPECT_EQ(GetServiceCombination(1, values), 0);
  EXPECT_EQ(values[0], 10);
  EXPECT_EQ(values[9], 100);
  EXPECT_EQ(GetServiceCombination(2, values), kCombinationValue3Range);
  EXPECT_EQ(values[2], 9);  // filled all the same
  EXPECT_EQ(GetServiceCombination(3, values), kCombinationValue4Range);
  EXPECT_EQ(GetServiceCombination(4, values), kCombinationValue5Range);
  EXPECT_EQ(GetServiceCombination(5, values), -1);
}

// ---- Messages, materials, define symbols ---------------------------------------------------------

TEST_F(TableFilesTest, CommandMessages) {
  std::string text;
  EXPECT_EQ(GetCommandMessage(1, &text), 0);
  EXPECT_EQ(text, "non");  // no file

  std::string content;
  for (int i = 1; i <= 16; ++i) {
    if (i == 13 || i == 15)
      content += Utf8ToEuc("配管") + "\n";
    else if (i == 2)
      content += std::string(1500, 'm') + "\n";
    else
      content += "line" + std::to_string(i) + "\n";
  }
  System("ucommand.nm", content);
  EXPECT_EQ(GetCommandMessage(1, &text), 0);
  EXPECT_EQ(text, "line1");
  GetCommandMessage(2, &text);
  EXPECT_EQ(text, std::string(1024, 'm'));
  GetCommandMessage(13, &text);  // stored in EUC-JP, returned in Shift-JIS
  EXPECT_EQ(SjisToUtf8(text), "配管");
  GetCommandMessage(15, &text);  // returned as stored
  EXPECT_EQ(text, Utf8ToEuc("配管"));
  for (int n : {0, -3, 17, 1000}) {
    GetCommandMessage(n, &text);
    EXPECT_EQ(text, "non") << n;
  }
}

TEST_F(TableFilesTest, LongCommandMessagesAreCutBetweenCharacters) {
  // Line 1 Shift-JIS, 13 EUC-JP: a two-byte character straddling byte 1024
  // is left out whole; one that ends on it is kept.
  struct Case {
    size_t pad;        // single-byte characters before the Japanese text
    std::string tail;  // the rest of the line, in the line's code
    int n;
    std::string expected;  // Shift-JIS
  };
  const std::string sjis = Utf8ToSjis("配管配管");
  const std::string euc = Utf8ToEuc("配管配管");
  const Case cases[] = {
      {1023, sjis, 1, std::string(1023, 'm')},
      {1022, sjis, 1, std::string(1022, 'm') + Utf8ToSjis("配")},
      {1021, sjis, 1, std::string(1021, 'm') + Utf8ToSjis("配")},
      {1023, euc, 13, std::string(1023, 'm')},
      {1022, euc, 13, std::string(1022, 'm') + Utf8ToSjis("配")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " pad " << c.pad);
    std::string content;
    for (int i = 1; i <= 13; ++i) content += (i == c.n ? std::string(c.pad, 'm') + c.tail : "x") + "\n";
    System("ucommand.nm", content);
    std::string text;
    EXPECT_EQ(GetCommandMessage(c.n, &text), 0);
    EXPECT_EQ(text, c.expected);
  }
}

TEST_F(TableFilesTest, MaterialInfo) {
  MaterialInfo info;
  EXPECT_EQ(GetMaterialInfo(3, &info), kMaterialTableNotLoaded);
  KanzaiUnit unit;
  unit.number = 3;
  unit.name1 = "SGP";
  unit.name2 = "white";
  unit.value1 = 10000;
  unit.value2 = 5;
  unit.text3 = "t3";
  unit.value3 = 2.5;
  unit.text4 = "t4";
  unit.last[0] = 0x42;
  SetKanzaiUnit(unit);
  EXPECT_EQ(GetMaterialInfo(4, &info), kMaterialNotFound);
  EXPECT_EQ(GetMaterialInfo(3, &info), 0);
  EXPECT_EQ(info.name1, "SGP");
  EXPECT_EQ(info.text4, "t4");
  EXPECT_EQ(info.value3, 2.5);
  EXPECT_EQ(info.block[0], 0x42);
  EXPECT_EQ(info.block[8], 0);

  unit.value1 = 10000.5;
  SetKanzaiUnit(unit);
  EXPECT_EQ(GetMaterialInfo(3, &info), kMaterialValue1Range);
  EXPECT_EQ(info.name1, "SGP");  // filled all the same
  unit.value1 = 1;
  unit.value2 = -1;
  SetKanzaiUnit(unit);
  EXPECT_EQ(GetMaterialInfo(3, &info), kMaterialValue2Range);
}

TEST_F(TableFilesTest, DefineSymbol) {
  double value = 7.0;
  EXPECT_EQ(GetDefineSymbol("PIPE_GAP", &value), kDefineSymbolMissing);
  EXPECT_EQ(value, 7.0);
  SetIniDouble("PIPE_GAP", 12.5);
  EXPECT_EQ(GetDefineSymbol("PIPE_GAP", &value), 0);
  EXPECT_EQ(value, 12.5);
}

// ---- Damaged tables -------------------------------------------------------------------------------

TEST_F(TableFilesTest, DamagedTablesAreSafe) {
  std::string junk;
  for (int i = 0; i < 100000; ++i) junk += static_cast<char>((i * 131 + 7) % 256);
  for (const char* name : {"ukaeri.tb", "uksiz001.sz", "ucommand.nm"}) System(name, junk);
  Install("ukouji.tb", junk);
  int found = 0;
  EXPECT_EQ(IsUkaeriNumber(5, &found), 0);
  double value = 0, extra = 0;
  GetSizeStep(1, 5, 3, &value, &extra);
  GetSizeStepValue(1, 5, &value, &extra);
  std::string text;
  EXPECT_EQ(GetCommandMessage(36, &text), 0);
  int number = 0;
  EXPECT_EQ(ReadKoujiTable(&number, &text), 0);
}

}  // namespace
