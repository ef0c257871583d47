// The material, service and part class files behind the registered core
// tables: their rows and bad rows, the first row of a key, registrations
// before the files, one read per process until the reset, and the report
// of a file that is missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "handover/core_tables.h"
#include "handover/layer_reset.h"
#include "handover/material_classes.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/table_report.h"
#include "platform/text.h"
#include "tests/handover/handover_table_folder.h"
#include "tests/support/temp_folder.h"

namespace {

// Writes small table files and checks the look-ups that answer from them: the material predicates,
// CheckMaterial, and the service, service type and pipe size tables. The first look-up or Load
// call reads a file and later ones use the rows held, so a test writes its file before it asks
// anything. Values registered through the Set functions win over the rows. The Load functions also
// give row counts, which tell kept rows from rejected ones. Rows and registrations are shared by
// the process until one of the resets, after which the file is read afresh.
class CoreTableFilesTest : public HandoverTableFolderTest {};

// ---- "Kanzai.tb" ---------------------------------------------------------------------------------

TEST_F(CoreTableFilesTest, MaterialRowsAndBadRows) {
  // The ninth field is a list of predicate names parted by bars, with spaces allowed around a
  // name, and the tenth holds the class bits in hexadecimal or decimal: 3840 in row 301 is 0x0F00.
  Write(kKanzaiTableFile,
        "' number,name1,name2,value1,value2,text3,value3,text4,flags,classBits\r\n"
        "101, " +
            std::string(Jp("白ガス管")) +
            " ,SGP,1,2,sgp.sz,-24,t4,,0\r\n"
            "201,Kaku,GS,0,0,non,0,,duct-kaku,0x0F00\n"
            "211,Spiral,GS,0,0,non,0,, duct-maru | duct-maru-enkei ,0xF000\n"
            "221,Flex,AL,0,0,non,0,,duct-maru|duct-maru-flex|duct-flex-group|flex-or-enkan,0xF000\n"
            "141,Reibai,CU,0,0,ref.sz,0,,reibaikan,0\n"
            "131,VP,PVC,0,0,vp.sz,0,,haikan-porikan,0\n"
            "301,Lead,PB,0,0,non,0,,haikan-enkan|duct-maru-sp|duct-maru-teijyaku-flex,3840\n"
            "101,Later,row,0,0,non,0,,duct-kaku,0x0F00\n"       // the first row of a number counts
            "401,Few,fields,0,0,non,0,,\n"                      // nine fields
            "402,Bad,flag,0,0,non,0,,duct-round,0\n"            // unknown predicate name
            "403,Bad,flag,0,0,non,0,,duct-kaku||duct-maru,0\n"  // empty name in the list
            "404,Bad,value,x,0,non,0,,,0\n"
            "405,Bad,value,0,0,non,1e999,,,0\n"
            "406,Bad,bits,0,0,non,0,,,0x0F0G\n"
            "x,Bad,number,0,0,non,0,,,0\n");
  const TableRowCounts& counts = LoadKanzaiTable();
  EXPECT_TRUE(counts.opened);
  // 15 rows are 7 added, 7 bad and the repeated 101, which is neither. The heading line with the
  // apostrophe is not counted.
  EXPECT_EQ(counts.rows, 15u);
  EXPECT_EQ(counts.added, 7u);
  EXPECT_EQ(counts.bad, 7u);
  EXPECT_EQ(KanzaiTableRowCount(), 7u);

  const KanzaiTableRow* sgp = FindKanzaiTableRow(101);
  ASSERT_NE(sgp, nullptr);
  EXPECT_EQ(SjisToUtf8(sgp->name1), "白ガス管");
  EXPECT_EQ(sgp->name2, "SGP");
  EXPECT_EQ(sgp->value1, 1.0);
  EXPECT_EQ(sgp->value2, 2.0);
  EXPECT_EQ(sgp->text3, "sgp.sz");
  EXPECT_EQ(sgp->value3, -24.0);
  EXPECT_EQ(sgp->text4, "t4");
  // An empty flags field is valid and means no predicate holds. Only an empty name inside a list,
  // as in row 403, makes the row bad.
  EXPECT_EQ(sgp->flags, 0u);
  EXPECT_EQ(sgp->classBits, 0);
  // One unreadable field rejects the whole row; nothing of it is kept under its number.
  for (int bad : {401, 402, 403, 404, 405, 406}) EXPECT_EQ(FindKanzaiTableRow(bad), nullptr) << bad;

  // The predicates and the class bits answer from the rows.
  struct Case {
    int material;
    bool kaku, maru, enkei, flex, flexGroup, flexOrEnkan, reibaikan, porikan, enkan, sp, teijyaku;
    int classBits;
  };
  // No predicate follows from another. Material 301 lists duct-maru-sp but is not duct-maru, and
  // lists haikan-enkan while IsKanzai_FlexOrEnkan stays false, because flex-or-enkan is a name of
  // its own that the row must carry. The rejected 402 answers like a material that was never
  // listed.
  const Case cases[] = {
      {101, false, false, false, false, false, false, false, false, false, false, false, 0},
      {201, true, false, false, false, false, false, false, false, false, false, false, 0x0F00},
      {211, false, true, true, false, false, false, false, false, false, false, false, 0xF000},
      {221, false, true, false, true, true, true, false, false, false, false, false, 0xF000},
      {141, false, false, false, false, false, false, true, false, false, false, false, 0},
      {131, false, false, false, false, false, false, false, true, false, false, false, 0},
      {301, false, false, false, false, false, false, false, false, true, true, true, 3840},
      {402, false, false, false, false, false, false, false, false, false, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.material);
    EXPECT_EQ(IsKanzai_Duct_Kaku(c.material), c.kaku);
    EXPECT_EQ(IsKanzai_Duct_Maru(c.material), c.maru);
    EXPECT_EQ(IsKanzai_Duct_Maru_Enkei(c.material), c.enkei);
    EXPECT_EQ(IsKanzai_Duct_Maru_Flex(c.material), c.flex);
    EXPECT_EQ(IsKanzai_Duct_FlexGroup(c.material), c.flexGroup);
    EXPECT_EQ(IsKanzai_FlexOrEnkan(c.material), c.flexOrEnkan);
    EXPECT_EQ(IsKanzai_Haikan_Reibaikan(c.material), c.reibaikan);
    EXPECT_EQ(IsKanzai_Haikan_Porikan(c.material), c.porikan);
    EXPECT_EQ(IsKanzai_Haikan_Enkan(c.material), c.enkan);
    EXPECT_EQ(IsKanzai_Duct_Maru_Sp(c.material), c.sp);
    EXPECT_EQ(IsKanzai_Duct_Maru_TeijyakuFlex(c.material), c.teijyaku);
    EXPECT_EQ(CheckMaterial(c.material, 3), c.classBits);
  }
  // Mode 3 is the material's class only.
  EXPECT_EQ(CheckMaterial(201, 0), 0);
  EXPECT_EQ(CheckMaterial(201, 1), 0);
}

TEST_F(CoreTableFilesTest, RegistrationsCountBeforeTheFile) {
  Write(kKanzaiTableFile,
        "201,Kaku,GS,0,0,non,0,,duct-kaku,0x0F00\n"
        "211,Spiral,GS,0,0,non,0,,duct-maru,0xF000\n");
  // Registered before the first look-up, which reads the file.
  SetKanzaiFlags(201, kKanzaiDuctMaru);
  SetMaterialClass(201, 3, 0xF000);
  // Registered flags replace those of the row and are not merged with them: 201 loses duct-kaku
  // from the file and holds duct-maru alone.
  EXPECT_FALSE(IsKanzai_Duct_Kaku(201));
  EXPECT_TRUE(IsKanzai_Duct_Maru(201));
  EXPECT_EQ(CheckMaterial(201, 3), 0xF000);
  // Registered after it; 0 means none hold, whatever the file says.
  SetKanzaiFlags(211, 0);
  SetMaterialClass(211, 3, 0);
  EXPECT_FALSE(IsKanzai_Duct_Maru(211));
  EXPECT_EQ(CheckMaterial(211, 3), 0);
}

TEST_F(CoreTableFilesTest, ReadOncePerProcessUntilTheReset) {
  Write(kKanzaiTableFile, "201,Kaku,GS,0,0,non,0,,duct-kaku,0x0F00\n");
  EXPECT_TRUE(IsKanzai_Duct_Kaku(201));
  Write(kKanzaiTableFile, "202,Kaku,GS,0,0,non,0,,duct-kaku,0x0F00\n");
  EXPECT_TRUE(IsKanzai_Duct_Kaku(201));  // not read again
  EXPECT_FALSE(IsKanzai_Duct_Kaku(202));
  // The reset drops the held rows, so the next look-up reads the second text. That one lists only
  // 202, which is why 201 stops answering.
  ResetCoreTables();
  EXPECT_FALSE(IsKanzai_Duct_Kaku(201));
  EXPECT_TRUE(IsKanzai_Duct_Kaku(202));
  EXPECT_EQ(CheckMaterial(202, 3), 0x0F00);
}

// ---- "Youto.tb" ----------------------------------------------------------------------------------

TEST_F(CoreTableFilesTest, ServiceRowsAndBadRows) {
  Write(kYoutoTableFile,
        "' service,name,duct\n"
        "1," +
            std::string(Jp("給気")) +
            ",1\n"
            "11," +
            std::string(Jp("冷水往")) +
            ",0\n"
            "1,Later,0\n"    // the first row of a service counts
            "2,,1\n"         // no name
            "3,Outside,2\n"  // duct neither 0 nor 1
            "4,Exhaust\n"    // too few fields
            "x,Bad,1\n");
  YoutoTable table;
  // The result is 1 or 0 and not a count: two services are kept here. Selector 0 also accepts rows
  // without a type column.
  EXPECT_EQ(table.Initialize(0), 1);
  const TableRowCounts& counts = LoadYoutoTable();
  // 7 rows are 2 added, 4 bad and the repeated service 1.
  EXPECT_EQ(counts.rows, 7u);
  EXPECT_EQ(counts.added, 2u);
  EXPECT_EQ(counts.bad, 4u);
  std::string name;
  ASSERT_TRUE(table.GetName(1, &name));
  EXPECT_EQ(SjisToUtf8(name), "給気");
  ASSERT_TRUE(table.GetName(11, &name));
  EXPECT_EQ(SjisToUtf8(name), "冷水往");
  name = "kept";
  for (int service : {2, 3, 4, 5}) EXPECT_FALSE(table.GetName(service, &name)) << service;
  // A failed GetName leaves the caller's string as it was, so callers can set a default before
  // asking.
  EXPECT_EQ(name, "kept");
  EXPECT_TRUE(IsDuctYoutoNumber(1));
  EXPECT_FALSE(IsDuctYoutoNumber(11));
  // Service 2 has a 1 in its duct column, but the missing name rejected the row, so it is no duct
  // service either.
  EXPECT_FALSE(IsDuctYoutoNumber(2));

  // Registrations count for their service whatever the file says.
  SetYoutoName(1, "SA");
  SetDuctYoutoNumber(1, false);
  // Registering an empty name takes the name away: GetName then fails for 11 and does not fall
  // back on the file.
  SetYoutoName(11, "");
  // The table was initialized before these registrations and still sees them, so it does not
  // answer from names copied at Initialize.
  ASSERT_TRUE(table.GetName(1, &name));
  EXPECT_EQ(name, "SA");
  EXPECT_FALSE(IsDuctYoutoNumber(1));
  EXPECT_FALSE(table.GetName(11, &name));
}

TEST_F(CoreTableFilesTest, LookUpsReadTheServiceFileWithoutInitialize) {
  Write(kYoutoTableFile, "4,EA,1\n");
  EXPECT_TRUE(IsDuctYoutoNumber(4));
  std::string name;
  EXPECT_TRUE(YoutoTable().GetName(4, &name));
  EXPECT_EQ(name, "EA");
}

TEST_F(CoreTableFilesTest, ServiceAbbreviationIsAnOptionalFourthColumn) {
  Write(kYoutoTableFile, "1,Supply,1,SA\n2,Return,1\n3,Chilled,0,\n");
  YoutoTable table;
  std::string name = "kept";
  ASSERT_TRUE(table.GetShortName(1, &name));
  EXPECT_EQ(name, "SA");
  name = "kept";
  // A missing fourth column, an empty one and an unknown service all give the same answer, false
  // with the string untouched.
  for (int service : {2, 3, 4}) EXPECT_FALSE(table.GetShortName(service, &name)) << service;
  EXPECT_EQ(name, "kept");
  ASSERT_TRUE(table.GetName(2, &name));  // the row stays a service
  EXPECT_EQ(name, "Return");

  SetYoutoShortName(2, "RA");
  // An empty registration hides the "SA" of the file, as it does for full names.
  SetYoutoShortName(1, "");
  ASSERT_TRUE(table.GetShortName(2, &name));
  EXPECT_EQ(name, "RA");
  EXPECT_FALSE(table.GetShortName(1, &name));
}

TEST_F(CoreTableFilesTest, ServiceTypesChooseTheServicesOfATable) {
  Write(kYoutoTableFile,
        "1,Supply,1,SA,11\n"
        "4,Exhaust,1,EA,12\n"
        "11,Chilled,0,CS,1\n"
        "21,Water,0,W\n"  // no type column
        "22,Hot,0,HW,\n"  // an empty type
        "23,Bad,0,B,x\n"  // a type that does not read
        "24,Negative,0,N,-3\n");
  struct Case {
    int selector;
    std::vector<int> holds;  // services with a type the table answers
    std::vector<int> without;
  };
  // Selector 0 takes services of any type and a positive one takes only that type, so 12 leaves
  // service 4. In these rows -1 takes the service whose duct column is 0 (type 1) and -2 the two
  // whose column is 1 (types 11 and 12).
  const Case cases[] = {
      {0, {1, 4, 11}, {21, 22, 23, 24, 99}},
      {-1, {11}, {1, 4, 21}},
      {-2, {1, 4}, {11}},
      {12, {4}, {1, 11}},
      {5, {}, {1, 4, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    YoutoTable table;
    // No service has type 5, so Initialize answers 0 even though the file was read and holds
    // services.
    EXPECT_EQ(table.Initialize(c.selector), c.selector == 5 ? 0 : 1);
    for (int service : c.holds) {
      int type = 0;
      EXPECT_TRUE(table.GetType(service, &type)) << service;
      EXPECT_GT(type, 0);
    }
    // No row has the type -7, so finding it unchanged afterwards proves that a failed GetType does
    // not write to its argument.
    int type = -7;
    for (int service : c.without) EXPECT_FALSE(table.GetType(service, &type)) << service;
    EXPECT_EQ(type, -7);
  }
  // Only 23 and 24 are bad. A type column that is missing or empty, as for 21 and 22, leaves a
  // good row without a type.
  EXPECT_EQ(LoadYoutoTable().bad, 2u);
  int type = 0;
  YoutoTable all;
  // This table answers although Initialize was never called on it.
  ASSERT_TRUE(all.GetType(11, &type));
  EXPECT_EQ(type, 1);
  // A registered type counts for its service whatever the file says.
  SetYoutoType(11, 12);
  // Type 0 removes the type: service 1 has 11 in the file, yet GetType fails for it below.
  SetYoutoType(1, 0);
  YoutoTable twelve;
  twelve.Initialize(12);
  // The selector is matched against the registered type: service 11 has type 1 in the file and
  // passes the filter for 12 only through its registration.
  EXPECT_TRUE(twelve.GetType(11, &type));
  EXPECT_EQ(type, 12);
  EXPECT_FALSE(all.GetType(1, &type));
}

TEST_F(CoreTableFilesTest, ServiceTypeRowsOfAFamily) {
  Write(kYoutoTypeTableFile,
        "' family,type,name\n"
        "-1,1," +
            std::string(Jp("空調配管")) +
            "\n"
            "-2,11,Air\n"
            "-1,2,Water\n"
            "-1,1,Later\n"  // the first row of a family and type counts
            "-2,1,Duct one\n"
            "0,3,NoFamily\n"
            "-1,0,NoType\n"
            "-1,4,\n"
            "-1,x,Bad\n");
  const TableRowCounts& counts = LoadYoutoTypeTable();
  // The key is the pair of family and type, so "-2,1" is added beside "-1,1" and only the second
  // "-1,1" is a duplicate. The four bad rows have family 0, type 0, an empty name and an
  // unreadable type.
  EXPECT_EQ(counts.added, 4u);
  EXPECT_EQ(counts.bad, 4u);
  // Collects the types in the order of Rows, so the comparisons below check the order as well as
  // the content.
  auto types = [](const YoutoTypeTable& table) {
    std::vector<int> out;
    for (const YoutoTypeRow& row : table.Rows()) out.push_back(row.type);
    return out;
  };
  YoutoTypeTable pipes;
  EXPECT_EQ(pipes.Initialize(-1), 1);
  EXPECT_EQ(types(pipes), (std::vector<int>{1, 2}));
  std::string name;
  ASSERT_TRUE(pipes.GetName(1, &name));
  EXPECT_EQ(SjisToUtf8(name), "空調配管");
  name = "kept";
  // Type 11 belongs to family -2, so a table initialized for -1 does not know it.
  EXPECT_FALSE(pipes.GetName(11, &name));
  EXPECT_EQ(name, "kept");
  YoutoTypeTable ducts;
  ducts.Initialize(-2);
  // Rows keep the order of the file and are not sorted by type.
  EXPECT_EQ(types(ducts), (std::vector<int>{11, 1}));
  YoutoTypeTable both;
  both.Initialize(0);
  // Selector 0 lists family -1 first and then -2, each in file order. Plain file order would have
  // given 1, 11, 2, 1.
  EXPECT_EQ(types(both), (std::vector<int>{1, 2, 11, 1}));

  // A registration replaces the file's row; an empty name removes it.
  SetYoutoTypeName(-1, 2, "Drinking");
  SetYoutoTypeName(-2, 11, "");
  // Initialize is called again after the registrations, and the rows it gathers then include them.
  pipes.Initialize(-1);
  ASSERT_TRUE(pipes.GetName(2, &name));
  EXPECT_EQ(name, "Drinking");
  ducts.Initialize(-2);
  EXPECT_EQ(types(ducts), (std::vector<int>{1}));
}

TEST_F(CoreTableFilesTest, PipeSizesPerTableInFileOrder) {
  Write(kKanSizeTableFile,
        "' table,size\n"
        "1,25\n1,15\n2,9.52\n1,20\n"
        "1,0\n"  // not a size
        "1,-5\n"
        "x,10\n"
        "3\n");
  KanSizeTable table;
  EXPECT_EQ(table.Initialize(1), 1);
  // Sizes come in file order, not sorted, and the row of table 2 between them does not disturb the
  // list.
  EXPECT_EQ(table.Sizes(), (std::vector<double>{25, 15, 20}));
  // The count covers the whole file and not just table 1: the sizes 0 and -5, the unreadable table
  // number and the row without a size.
  EXPECT_EQ(LoadKanSizeTable().bad, 4u);
  EXPECT_EQ(table.Initialize(2), 1);
  EXPECT_EQ(table.Sizes(), std::vector<double>{9.52});
  // No row names table 4, so the result is 0 and the 9.52 left from table 2 is cleared.
  EXPECT_EQ(table.Initialize(4), 0);
  EXPECT_TRUE(table.Sizes().empty());
  // A registered list takes the place of all the file's sizes for that table: 25, 15 and 20 are
  // gone and only 100 remains.
  SetKanSizeRows(1, {100});
  table.Initialize(1);
  EXPECT_EQ(table.Sizes(), std::vector<double>{100});
}

TEST_F(CoreTableFilesTest, MissingTypeAndSizeFilesReadAsEmpty) {
  YoutoTypeTable types;
  EXPECT_EQ(types.Initialize(0), 0);
  EXPECT_TRUE(types.Rows().empty());
  KanSizeTable sizes;
  EXPECT_EQ(sizes.Initialize(1), 0);
  EXPECT_TRUE(sizes.Sizes().empty());
  // The opened flag tells a missing file from one that holds no usable rows; the tables themselves
  // look empty in both cases.
  EXPECT_FALSE(LoadKanSizeTable().opened);
  // Registrations still answer.
  SetYoutoTypeName(-1, 3, "Drain");
  // One registered row is enough for the result 1, even without a file.
  EXPECT_EQ(types.Initialize(-1), 1);
  EXPECT_EQ(types.Rows().size(), 1u);
}

// ---- "BuzaiClass.tb" -----------------------------------------------------------------------------

TEST_F(CoreTableFilesTest, PartClassRowsAndBadRows) {
  Write(kBuzaiClassTableFile,
        "' partCode,classBits\n"
        "2001,0x0F00\n"
        "2101, 0xF000 \n"
        "2001,0xF000\n"  // the first row of a code counts
        "2201\n"         // too few fields
        "2202,round\n"
        "x,0x0F00\n");
  EXPECT_EQ(CheckMaterial(2001, 0), 0x0F00);
  EXPECT_EQ(CheckMaterial(2101, 0), 0xF000);
  EXPECT_EQ(CheckMaterial(2202, 0), 0);
  // The mode decides which file answers: 0 looks up part codes in "BuzaiClass.tb" and 3 looks up
  // materials in "Kanzai.tb", so a number known to one says nothing about the other.
  EXPECT_EQ(CheckMaterial(2001, 3), 0);  // part codes are mode 0 only
  const TableRowCounts& counts = LoadBuzaiClassTable();
  // 6 rows are 2 added, 3 bad and the repeated 2001.
  EXPECT_EQ(counts.rows, 6u);
  EXPECT_EQ(counts.added, 2u);
  EXPECT_EQ(counts.bad, 3u);
  SetMaterialClass(2001, 0, 0xF000);
  EXPECT_EQ(CheckMaterial(2001, 0), 0xF000);
  // The reset forgets the file and reads it again.
  Write(kBuzaiClassTableFile, "2301,0x0F00\n");
  ResetMaterialClasses();
  // The registration of 2001 went with the reset too; otherwise this would still be 0xF000.
  EXPECT_EQ(CheckMaterial(2001, 0), 0);
  EXPECT_EQ(CheckMaterial(2301, 0), 0x0F00);
}

// ---- Missing files -------------------------------------------------------------------------------

TEST_F(CoreTableFilesTest, MissingFilesAreReportedOnceEach) {
  RecordingMessages rec;
  EXPECT_FALSE(IsKanzai_Duct_Kaku(201));
  EXPECT_EQ(CheckMaterial(201, 3), 0);
  EXPECT_FALSE(IsDuctYoutoNumber(1));
  EXPECT_EQ(CheckMaterial(2001, 0), 0);
  EXPECT_EQ(YoutoTable().Initialize(0), 0);
  // Five calls need three files, and a second call on the same file adds nothing. The names stand
  // in the order in which the files were first needed.
  EXPECT_EQ(MissingTables(), (std::vector<std::string>{"Kanzai.tb", "Youto.tb", "BuzaiClass.tb"}));
  ASSERT_EQ(rec.Boxes().size(), 3u);
  for (const auto& box : rec.Boxes()) EXPECT_EQ(box.kind, BoxKind::Warning);
  EXPECT_FALSE(LoadKanzaiTable().opened);
  // After the process reset they are looked for, and reported, again.
  ResetHandoverLayer();
  // The home and the folder string are set again after the reset, so that the next look-up goes to
  // this test's folder, where there is still no file.
  SetSettingsHomeForTest(temp_.path().c_str());
  RegCtrl::SetRegString(6, folder_.c_str());
  RecordingMessages again;
  EXPECT_FALSE(IsKanzai_Duct_Kaku(201));
  // Only the material file is asked for this time, so there is one box, and the other two names
  // are gone from the list until their files are needed again.
  EXPECT_EQ(again.Boxes().size(), 1u);
  EXPECT_EQ(MissingTables(), std::vector<std::string>{"Kanzai.tb"});
}

}  // namespace
