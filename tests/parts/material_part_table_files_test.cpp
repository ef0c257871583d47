// The material units of "Kanzai.tb" and the part classes of "Buzai.tb"
// behind the registered units, and the report of a missing
// service-combination table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "parts/table_files.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/table_report.h"
#include "platform/text.h"
#include "tests/parts/table_folder_test.h"

namespace {

class MaterialPartTableFilesTest : public TableFolderTest {
 protected:
  // Registered units and tables already read stay in force until ResetTableFileState runs, so the
  // reset is handed to the base fixture. Tests also call it directly when they need the file to be
  // read again.
  MaterialPartTableFilesTest() : TableFolderTest(ResetTableFileState) {}
};

// ---- Materials -----------------------------------------------------------------------------------

TEST_F(MaterialPartTableFilesTest, MaterialUnitsComeFromTheFile) {
  // Row 101 is complete, 102 has a first value beyond the accepted range and 103 has too few
  // fields. Loading still succeeds, as one bad row does not spoil the table.
  System("Kanzai.tb",
         "' number,name1,name2,value1,value2,text3,value3,text4,flags,classBits\n"
         "101," +
             std::string(Jp("白ガス管")) +
             ",SGP,10,500,sgp.sz,-24,t4,,0\n"
             "102,Range,SGP,10001,0,non,0,,,0\n"
             "103,Bad\n");
  KanzaiTable table;
  EXPECT_EQ(table.Load(), 1);
  const KanzaiUnit* unit = table.FindUnit(101);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->number, 101);
  EXPECT_EQ(table.FindUnit(103), nullptr);

  MaterialInfo info;
  EXPECT_EQ(GetMaterialInfo(101, &info), 0);
  EXPECT_EQ(SjisToUtf8(info.name1), "白ガス管");
  EXPECT_EQ(info.name2, "SGP");
  EXPECT_EQ(info.value1, 10.0);
  EXPECT_EQ(info.value2, 500.0);
  EXPECT_EQ(info.text3, "sgp.sz");
  EXPECT_EQ(info.value3, -24.0);
  EXPECT_EQ(info.text4, "t4");
  // The sleeve kind heads the type block, as a double.
  double sleeveKind = 0.0;
  // Copied bytewise because the block is raw storage that need not be aligned for a double. The
  // double fills bytes 0 to 7, so block[8] is the first byte after it.
  std::memcpy(&sleeveKind, info.block, sizeof sleeveKind);
  EXPECT_EQ(sleeveKind, -24.0);
  EXPECT_EQ(info.block[8], 0);
  // The range is judged when the material is asked for, not when the file is read: row 102 is in
  // the table and gives its own code, while the short row 103 counts as not found.
  EXPECT_EQ(GetMaterialInfo(102, &info), kMaterialValue1Range);
  EXPECT_EQ(GetMaterialInfo(103, &info), kMaterialNotFound);
}

TEST_F(MaterialPartTableFilesTest, RegisteredMaterialUnitsCountFirst) {
  System("Kanzai.tb", "101,File,SGP,0,0,non,0,,,0\n");
  KanzaiUnit mine;
  mine.number = 101;
  mine.name1 = "Mine";
  // Registers a unit under a number that the file also has; the lookup must prefer it.
  SetKanzaiUnit(mine);
  MaterialInfo info;
  EXPECT_EQ(GetMaterialInfo(101, &info), 0);
  EXPECT_EQ(info.name1, "Mine");
  // The reset forgets the registration: the file answers.
  ResetTableFileState();
  EXPECT_EQ(GetMaterialInfo(101, &info), 0);
  EXPECT_EQ(info.name1, "File");
}

TEST_F(MaterialPartTableFilesTest, NoMaterialFileIsReported) {
  // Set up before the first lookup so that the message box is recorded. Two failed lookups must
  // lead to one entry and one box.
  RecordingMessages rec;
  MaterialInfo info;
  EXPECT_EQ(GetMaterialInfo(101, &info), kMaterialTableNotLoaded);
  EXPECT_EQ(GetMaterialInfo(102, &info), kMaterialTableNotLoaded);
  EXPECT_EQ(MissingTables(), std::vector<std::string>{"Kanzai.tb"});
  EXPECT_EQ(rec.Boxes().size(), 1u);
}

// ---- Part classes --------------------------------------------------------------------------------

TEST_F(MaterialPartTableFilesTest, PartClassRowsAndBadRows) {
  System("Buzai.tb",
         "' number,name,group\n"
         "30, " +
             std::string(Jp("エルボ")) +
             " ,2\n"
             "10,Pipe,1\n"
             "10,Later,9\n"  // the first row of a number counts
             "20,Few\n"
             "x,Bad,1\n"
             "40,Bad,g\n");
  // Number 20 is also in the file, but that row is too short and is rejected, so the registered
  // unit is the only source for it.
  SetBuzaiUnit(20, "Registered", 5);
  BuzaiTable table;
  EXPECT_EQ(table.Initialize(), 1);
  const TableRowCounts& counts = LoadBuzaiTable();
  // Six rows are read below the quoted heading: 30 and the first 10 are added, and 20, x and 40
  // are bad. The repeated 10 is counted as neither, hence 6 = 2 + 3 + 1.
  EXPECT_EQ(counts.rows, 6u);
  EXPECT_EQ(counts.added, 2u);
  EXPECT_EQ(counts.bad, 3u);
  ASSERT_EQ(table.Count(), 3);
  // Ascending numbers, file and registered units together.
  EXPECT_EQ(table[0].number, 10);
  EXPECT_EQ(table[0].name, "Pipe");
  EXPECT_EQ(table[0].group, 1);
  EXPECT_EQ(table[1].name, "Registered");
  EXPECT_EQ(SjisToUtf8(table[2].name), "エルボ");
  // Returns the position in the ascending order 10, 20, 30, not the row of the file, and -1 for a
  // number without a valid row.
  EXPECT_EQ(table.FindPos(30), 2);
  EXPECT_EQ(table.FindPos(40), -1);
}

TEST_F(MaterialPartTableFilesTest, RegisteredPartClassesCountFirst) {
  System("Buzai.tb", "10,File,1\n");
  SetBuzaiUnit(10, "Mine", 7);
  BuzaiTable table;
  ASSERT_EQ(table.Initialize(), 1);
  ASSERT_EQ(table.Count(), 1);
  EXPECT_EQ(table[0].name, "Mine");
  // Read once: a changed file is not read again until the reset.
  System("Buzai.tb", "10,File,1\n11,New,1\n");
  ASSERT_EQ(table.Initialize(), 1);
  EXPECT_EQ(table.Count(), 1);
  ResetTableFileState();
  ASSERT_EQ(table.Initialize(), 1);
  EXPECT_EQ(table.Count(), 2);
  // The reset dropped the registration as well as the rows read before, so number 10 now has the
  // name from the file.
  EXPECT_EQ(table[0].name, "File");
}

TEST_F(MaterialPartTableFilesTest, NoPartClassFileIsReported) {
  RecordingMessages rec;
  BuzaiTable table;
  EXPECT_EQ(table.Initialize(), 0);
  EXPECT_EQ(table.Initialize(), 0);
  EXPECT_EQ(MissingTables(), std::vector<std::string>{"Buzai.tb"});
  ASSERT_EQ(rec.Boxes().size(), 1u);
  // The box text is in CP932 and is converted before the search, so that it can be compared with
  // the UTF-8 strings of the test.
  const std::string text = SjisToUtf8(rec.Boxes()[0].text);
  EXPECT_NE(text.find("Buzai.tb"), std::string::npos) << text;
  EXPECT_NE(text.find(temp_.path() + "/sys/"), std::string::npos) << text;
}

// ---- Service combinations ------------------------------------------------------------------------

TEST_F(MaterialPartTableFilesTest, MissingCombinationTableIsReportedByNameAndFolder) {
  RecordingMessages rec;
  YoutoKumiawaseUnit unit;
  const std::string path = temp_.path() + "/inst/ujk07.tb";
  EXPECT_FALSE(YoutoKumiawaseTable::GetData(path.c_str(), 1, &unit));
  EXPECT_FALSE(YoutoKumiawaseTable::GetData(path.c_str(), 2, &unit));
  // The report names the table by its file name alone; the folder appears only in the text of the
  // box.
  EXPECT_EQ(MissingTables(), std::vector<std::string>{"ujk07.tb"});
  ASSERT_EQ(rec.Boxes().size(), 1u);
  EXPECT_NE(SjisToUtf8(rec.Boxes()[0].text).find(temp_.path() + "/inst/"), std::string::npos);
  // A table that is there but lacks the number is not reported.
  Install("ujk08.tb", "1 1 1 1 1 1 1 1 1 1 1\n");
  const std::string there = temp_.path() + "/inst/ujk08.tb";
  EXPECT_FALSE(YoutoKumiawaseTable::GetData(there.c_str(), 2, &unit));
  EXPECT_TRUE(YoutoKumiawaseTable::GetData(there.c_str(), 1, &unit));
  // Still the one box from the missing table: a number that is not found in an existing file just
  // returns false.
  EXPECT_EQ(rec.Boxes().size(), 1u);
}

TEST_F(MaterialPartTableFilesTest, CombinationTableOfAFolderWithKanjiIsNamedWhole) {
  RecordingMessages rec;
  // "表" ends in the byte 0x5C in CP932: no separator.
  const std::string kanji = Jp("表");
  // The test proves something only if the last byte really is a backslash, so it stops here
  // otherwise.
  ASSERT_EQ(kanji.back(), '\\');
  const std::string path = temp_.path() + "/" + kanji + "ujk01.tb";
  YoutoKumiawaseUnit unit;
  EXPECT_FALSE(YoutoKumiawaseTable::GetData(path.c_str(), 1, &unit));
  // Splitting at every backslash byte would cut the character in half and report just "ujk01.tb";
  // the name must begin after the last real separator.
  EXPECT_EQ(MissingTables(), std::vector<std::string>{kanji + "ujk01.tb"});
}

}  // namespace
