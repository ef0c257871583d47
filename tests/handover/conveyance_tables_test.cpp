// The classification tables of conveyance parts, services, symbols and
// joints: their table files, the first-unit rule, bounds and the reset.
#include "handover/conveyance_tables.h"

#include <gtest/gtest.h>

#include <string>

#include "handover/layer_reset.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/support/temp_folder.h"

namespace {

// Runs the four conveyance tables against small files written into a temporary folder and checks
// what their look-ups answer. A test writes its text with Write, calls Initialize on one table or
// InitializeConveyanceTables for the set, then asks through FindUnit, FindPos, GetData or Count.
// The tables are static and shared by the whole process, so the resets in SetUp and TearDown keep
// the units of one test out of the next. String 6 of the settings has to name the folder before a
// table is initialized.
class ConveyanceTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHandoverLayer();
    ResetConveyanceTables();
    SetSettingsHomeForTest(temp_.path().c_str());
    // String 6 is the folder the tables read from, closing slash included. Write builds the same
    // path from temp_ itself, so it still works after a test has emptied the string.
    RegCtrl::SetRegString(6, (temp_.path() + "/sys/").c_str());
    MakeDirectories((temp_.path() + "/sys").c_str());
  }
  void TearDown() override {
    ResetConveyanceTables();
    ResetHandoverLayer();
  }
  void Write(const char* name, const std::string& content) { WriteWholeFile(temp_.path() + "/sys/" + name, content); }

  TempFolder temp_;
};

TEST_F(ConveyanceTablesTest, PartRowsCommentsAndBadRows) {
  Write(kVamoHansouBuzaiFile,
        "' code,material,part,joint,shape,flag,text,second\r\n"
        "\n"
        "  PIPE01 , 12, 345, 510, 50, 2, 1010 ," +
            std::string(Jp("鋼管")) +
            "\r\n"
            "PIPE02,1,2,3,4,5\n"              // texts absent
            "PIPE03,1,2,x,4,5,a,b\n"          // a number that does not read
            "PIPE04,1,2,3,4\n"                // too few fields
            ",1,2,3,4,5\n"                    // no code
            "PIPE01,9,9,9,9,9,later,row\n"    // the first row of a code counts
            "PIPE05,1,2,3,99999999999,5\n");  // out of range
  // Seven data rows go in and two units come out: PIPE03, PIPE04, PIPE05 and the row without a
  // code are rejected, and the second PIPE01 is a duplicate. The apostrophe line and the blank
  // line are passed over.
  EXPECT_EQ(VamoHansouBuzaiTable::Initialize(), 2);
  EXPECT_EQ(VamoHansouBuzaiTable::Count(), 2u);
  const BuzaiChangeUnit* unit = VamoHansouBuzaiTable::FindUnit("PIPE01");
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->material, 12);
  // The column headed part lands in secondCode and the one headed joint in fourthCode; 345 and 510
  // differ so that a swap would show.
  EXPECT_EQ(unit->secondCode, 345);
  EXPECT_EQ(unit->fourthCode, 510);
  EXPECT_EQ(unit->shapeCode, 50);
  EXPECT_EQ(unit->attributeFlag, 2);
  EXPECT_EQ(unit->partText, "1010");
  EXPECT_EQ(SjisToUtf8(unit->secondText), "鋼管");
  const BuzaiChangeUnit* bare = VamoHansouBuzaiTable::FindUnit("PIPE02");
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->partText, "");
  EXPECT_EQ(VamoHansouBuzaiTable::FindUnit("PIPE03"), nullptr);
  EXPECT_EQ(VamoHansouBuzaiTable::FindUnit("pipe01"), nullptr);
}

TEST_F(ConveyanceTablesTest, RegisteredUnitsComeBeforeTheFile) {
  BuzaiChangeUnit mine;
  mine.code = "PIPE01";
  mine.shapeCode = 7;
  ASSERT_TRUE(VamoHansouBuzaiTable::AddUnit(mine));
  // A second unit with a held code is refused; it does not overwrite the first.
  EXPECT_FALSE(VamoHansouBuzaiTable::AddUnit(mine));
  Write(kVamoHansouBuzaiFile, "PIPE01,1,2,3,50,0\n");
  // The result counts the units added from the file, not those held: the only row repeats a
  // registered code, so it is 0.
  EXPECT_EQ(VamoHansouBuzaiTable::Initialize(), 0);
  EXPECT_EQ(VamoHansouBuzaiTable::FindUnit("PIPE01")->shapeCode, 7);
}

TEST_F(ConveyanceTablesTest, SymbolServiceAndJointFiles) {
  // An empty symbol is a valid key here, unlike the empty code of a part row, so ",9" is kept.
  Write(kVamoKanYoutoKigouFile, "SW,4\n,9\nHW,x\n");
  Write(kVamoYoutoFile, "0,1,5,21\n1,1,5,23\n2,1,5,24\n0,2,5,22\n");
  Write(kTugiteFile, "101," + std::string(Jp("エルボ")) + "\n202,Tee\nx,Bad\n");
  EXPECT_TRUE(InitializeConveyanceTables());

  ASSERT_NE(VamoKanYoutoKigouTable::FindUnit("SW"), nullptr);
  EXPECT_EQ(VamoKanYoutoKigouTable::FindUnit("SW")->value, 4);
  ASSERT_NE(VamoKanYoutoKigouTable::FindUnit(""), nullptr);
  EXPECT_EQ(VamoKanYoutoKigouTable::FindUnit("")->value, 9);
  EXPECT_EQ(VamoKanYoutoKigouTable::FindUnit("HW"), nullptr);

  EXPECT_EQ(VamoYoutoTable::Count(), 3u);  // duct flag 2 is no row
  EXPECT_EQ(VamoYoutoTable::FindUnit(false, 1, 5)->service, 21);
  EXPECT_EQ(VamoYoutoTable::FindUnit(true, 1, 5)->service, 23);
  EXPECT_EQ(VamoYoutoTable::FindUnit(false, 2, 5)->service, 22);
  EXPECT_EQ(VamoYoutoTable::FindUnit(true, 2, 5), nullptr);

  EXPECT_EQ(TugiteTable::FindPos(101), 0);
  EXPECT_EQ(TugiteTable::FindPos(202), 1);
  // Positions start at 0 and follow the file; with two joints kept, GetData(2) is the first
  // position past the end.
  EXPECT_EQ(TugiteTable::FindPos(303), -1);
  ASSERT_NE(TugiteTable::GetData(0), nullptr);
  EXPECT_EQ(SjisToUtf8(TugiteTable::GetData(0)->name), "エルボ");
  EXPECT_EQ(TugiteTable::GetData(2), nullptr);
  EXPECT_EQ(TugiteTable::GetData(-1), nullptr);
  EXPECT_EQ(TugiteTable::FindUnit(202)->name, "Tee");

  // Once per process until the reset.
  EXPECT_FALSE(InitializeConveyanceTables());
  ResetConveyanceTables();
  EXPECT_EQ(TugiteTable::Count(), 0u);
  EXPECT_EQ(VamoKanYoutoKigouTable::Count(), 0u);
  EXPECT_TRUE(InitializeConveyanceTables());
  EXPECT_EQ(TugiteTable::Count(), 2u);
}

TEST_F(ConveyanceTablesTest, LongTextsAreCutWithoutSplittingACharacter) {
  // 254 single bytes then a double-byte character: it does not fit in 255.
  const std::string name = std::string(254, 'a') + Jp("管") + "tail";
  Write(kTugiteFile, "1," + name + "\n");
  EXPECT_EQ(TugiteTable::Initialize(), 1);
  EXPECT_EQ(TugiteTable::FindUnit(1)->name, std::string(254, 'a'));
  const std::string fits = std::string(253, 'a') + Jp("管") + "tail";
  // Joint 1 is still held from the first file and the first unit of a key counts, so the new name
  // would be ignored without this reset.
  ResetConveyanceTables();
  // 253 single bytes and one double-byte character make exactly 255, so the character stays and
  // only "tail" is lost.
  Write(kTugiteFile, "1," + fits + "\n");
  TugiteTable::Initialize();
  EXPECT_EQ(TugiteTable::FindUnit(1)->name, std::string(253, 'a') + Jp("管"));
}

TEST_F(ConveyanceTablesTest, NoFolderOrNoFileGivesEmptyTables) {
  EXPECT_EQ(VamoYoutoTable::Initialize(), 0);
  RegCtrl::SetRegString(6, "");
  // The file now exists in the temporary folder, but with string 6 empty the table does not find
  // it.
  Write(kVamoYoutoFile, "0,1,5,21\n");
  EXPECT_EQ(VamoYoutoTable::Initialize(), 0);
  EXPECT_EQ(VamoYoutoTable::Count(), 0u);
}

}  // namespace
