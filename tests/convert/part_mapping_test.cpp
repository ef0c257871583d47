// Mapping rows, their expressions and parameter letters, the part-code
// conversion table of equipment and the category tables. Tables are
// written into a temporary system table folder.
#include "convert/part_mapping.h"

#include <gtest/gtest.h>

#include <string>

#include "convert/equipment_converter.h"
#include "convert/layer_reset.h"
#include "convert/open_vamo2d.h"
#include "parts/table_files.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/support/temp_folder.h"

namespace {

// Checks how mapping and category tables are turned into part numbers, offsets and parameter
// values. The expression, letter and line tests call the parsing functions directly; the others
// write tables into a temporary system folder with System and look them up through
// conv_.Equipment(). Failed lookups leave their messages in the conversion context, where Messages
// reads them. The part-code table is shared by the whole process, so the fixture resets it before
// and after each test.
class PartMappingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConvertLayer();
    ResetBuzaiConvTable();
    SetSettingsHomeForTest(temp_.path().c_str());
    RegCtrl::SetRegString(6, (temp_.path() + "/sys/").c_str());
    // The folder setting does not create the folder; it has to exist before a test puts its tables
    // there.
    MakeDirectories((temp_.path() + "/sys").c_str());
  }
  void TearDown() override {
    ResetBuzaiConvTable();
    ResetConvertLayer();
  }
  void System(const std::string& name, const std::string& content) {
    WriteWholeFile(temp_.path() + "/sys/" + name, content);
  }
  // The collected conversion messages in UTF-8.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const std::string& m : conv_.Context().m_conversionMessages) out.push_back(SjisToUtf8(m));
    return out;
  }

  TempFolder temp_;
  // Members are constructed before SetUp runs, so the converter exists before the table folder is
  // set. The lookups work because the folder is read when a table is needed, not at construction.
  OpenVamo2D conv_;
};

// ---- Expressions --------------------------------------------------------------------------------

TEST(PartMappingExpression, EvaluatesArithmeticAndRejectsTheRest) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  // Empty brackets count as 0, so "()+1" is 1, and signs may be stacked. Refused are letters,
  // unbalanced brackets, a missing operand, division by zero, hexadecimal, and anything not
  // finite, whether written as "inf" or reached by overflow as in "1e999".
  const Case cases[] = {
      {"1+2*3", true, 7}, {"(10)*2", true, 20},  {" 2 / 4 ", true, 0.5},
      {"-(3)", true, -3}, {"--2", true, 2},      {"()", true, 0},
      {"()+1", true, 1},  {"1.5e3", true, 1500}, {"(1+2)*(3-1)/4", true, 1.5},
      {"", false, 0},     {"1/0", false, 0},     {"2*", false, 0},
      {"A+1", false, 0},  {"(1", false, 0},      {"1)", false, 0},
      {"inf", false, 0},  {"1e999", false, 0},   {"0x10", false, 0},
  };
  for (const Case& c : cases) {
    // Starts at a value no case expects, so the refused cases prove that a failure writes 0 to the
    // output and does not leave it alone.
    double v = -99;
    EXPECT_EQ(EvaluateMappingExpression(c.text, &v), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
  }
  // Nesting beyond any real row is refused instead of exhausting the stack.
  std::string deep(100000, '(');
  deep += "1" + std::string(100000, ')');
  double v = 0;
  EXPECT_FALSE(EvaluateMappingExpression(deep, &v));
  // A run of signs nests just as brackets do and needs the same limit.
  EXPECT_FALSE(EvaluateMappingExpression(std::string(100000, '-') + "1", &v));
}

TEST(PartMappingExpression, PlaceholdersTakeTheFiguresValues) {
  MappingFigureValues part;
  // The parameters become 10 to 80 and the values 1.5 to 16.5, so every index gives a different
  // number and a wrong pick shows at once.
  for (int i = 0; i < 8; ++i) part.parameters[i] = 10 * (i + 1);
  for (int i = 0; i < 16; ++i) part.values[i] = i + 1 + 0.5;
  part.pipeSizes = {25, 40};
  part.ductSizes = {{500, 300}, {200, 150}};
  part.refrigerantSizes = {{9.52, 15.88}};
  // The twelfth value is not the first followed by a 2.
  EXPECT_EQ(ReplaceMappingPlaceholders("&12+&1", part, true), "12.50+1.50");
  // The flag only changes how the & values are written: two fixed decimals, 12.50, or the short
  // form, 12.5.
  EXPECT_EQ(ReplaceMappingPlaceholders("&12+&1", part, false), "12.5+1.5");
  EXPECT_EQ(ReplaceMappingPlaceholders("\\1*\\8", part, true), "10*80");
  // Only two pipe sizes exist, so "#3" has nothing to stand for and stays in the text as it is.
  EXPECT_EQ(ReplaceMappingPlaceholders("#1-#2+#3", part, true), "25-40+#3");
  // The number picks the duct and the letter the side: W of the first is 500, H of the second is
  // 150.
  EXPECT_EQ(ReplaceMappingPlaceholders("$1W*$2H", part, true), "500*150");
  EXPECT_EQ(ReplaceMappingPlaceholders("$1G/$1L", part, true), "9.52/15.88");
  // Ten pipe sizes: "#10" is the tenth size.
  part.pipeSizes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 100};
  // The longer number has to be matched first; replacing "#1" inside "#10" would give 1 followed
  // by 0, that is 10 instead of 100.
  EXPECT_EQ(ReplaceMappingPlaceholders("#10+#1", part, true), "100+1");
}

TEST(PartMappingLetters, ResolveIntoOneAnotherOrFail) {
  std::string p[26];
  double v[26];
  // A refers to B: resolved in the second pass.
  p[0] = "B*2";
  p[1] = "10";
  p[2] = "A+B";
  p[3] = "";
  p[4] = "D+1";  // an empty letter stands for 0
  p[5] = "1/0";  // not evaluable: 0
  // The index is the letter, A at 0 to Z at 25. B gives 10, so A is 10 * 2 = 20 and C is 20 + 10 =
  // 30. A letter that cannot be evaluated becomes 0 without failing the row; only references that
  // never resolve do that.
  ASSERT_EQ(ResolveMappingLetters(p, v), 1);
  EXPECT_DOUBLE_EQ(v[0], 20);
  EXPECT_DOUBLE_EQ(v[1], 10);
  EXPECT_DOUBLE_EQ(v[2], 30);
  EXPECT_DOUBLE_EQ(v[3], 0);
  EXPECT_DOUBLE_EQ(v[4], 1);
  EXPECT_DOUBLE_EQ(v[5], 0);
  EXPECT_DOUBLE_EQ(v[25], 0);

  // Two letters that refer to each other.
  std::string q[26];
  q[0] = "B";
  q[1] = "A";
  q[2] = "5";
  // The whole row fails, although C alone could be evaluated.
  EXPECT_EQ(ResolveMappingLetters(q, v), 0);

  // Each letter written twice in the one before doubles the text per
  // letter: the damaged row fails instead of growing without bound.
  std::string r[26];
  // A is "B+B", B is "C+C" and so on down to Z. Written out in full, A would hold 2 to the power
  // 25, over 33 million, copies of Z.
  for (int i = 0; i < 25; ++i) {
    const std::string next(1, static_cast<char>('B' + i));
    r[i] = next + "+" + next;
  }
  r[25] = "1";
  EXPECT_EQ(ResolveMappingLetters(r, v), 0);
  // A short chain of the same kind still resolves.
  std::string s[26];
  s[0] = "B+B";
  s[1] = "C+C";
  s[2] = "3";
  ASSERT_EQ(ResolveMappingLetters(s, v), 1);
  EXPECT_DOUBLE_EQ(v[0], 12);
}

TEST(PartMappingLine, SplitsColumnsAndNeedsEleven) {
  PartMappingEntry e;
  // The eleven fixed columns are code, part number, name, rotation mode, three angles, three
  // offsets and variant; up to 26 letter columns follow. Offsets and letters stay text because
  // they may hold expressions that need a figure's values.
  ASSERT_TRUE(ParsePartMappingLine(" CODE1 ,-12,Name,2,90,0,45.5,1,2,3,4", &e));
  EXPECT_EQ(e.code, "CODE1");
  EXPECT_EQ(e.partNumber, -12);
  EXPECT_EQ(e.name, "Name");
  EXPECT_EQ(e.rotationMode, 2);
  EXPECT_DOUBLE_EQ(e.angles[0], 90);
  EXPECT_DOUBLE_EQ(e.angles[2], 45.5);
  EXPECT_EQ(e.offsets[2], "3");
  EXPECT_EQ(e.variant, 4);
  for (const std::string& t : e.parameters) EXPECT_EQ(t, "");
  // Only ten columns, one short. The entry is written only once a row is accepted, so it still
  // holds the row before.
  EXPECT_FALSE(ParsePartMappingLine("CODE,1,2,3,4,5,6,7,8,9", &e));
  EXPECT_EQ(e.code, "CODE1");  // untouched
  // Columns beyond Z are ignored; garbage numbers read as 0.
  std::string line = "K,x,N,y,z,,,0,0,0,0";
  // Forty extra columns: the first 26 fill A to Z with "0" to "25" and the other 14 are dropped.
  for (int i = 0; i < 40; ++i) line += "," + std::to_string(i);
  ASSERT_TRUE(ParsePartMappingLine(line, &e));
  EXPECT_EQ(e.partNumber, 0);
  EXPECT_EQ(e.parameters[0], "0");
  EXPECT_EQ(e.parameters[25], "25");
  // A row of nothing but commas is cut to its columns.
  ASSERT_TRUE(ParsePartMappingLine(std::string(50000, ','), &e));
  EXPECT_EQ(e.code, "");
  EXPECT_EQ(e.parameters[25], "");
}

// ---- The conveyance mapping table -----------------------------------------------------------------

TEST_F(PartMappingTest, ConveyanceRowsAreReadOnceAndEvaluated) {
  System("KiroBuzaiMappingP.tb",
         "' comment line\n"
         "\n"
         "'HANG,9,Commented\n"
         "HANG,5,Old\n"
         "HANG,-3,Hanger,1,0,90,0,&12,\\1/2,#1,2,B*2,10,&1\n"
         "ELEVEN,0,Box,0,0,0,0,0,0,0,0\n"
         "SHORT,1,2,3\n"
         "BADOFF,0,Box,0,0,0,0,x+1,0,0,0\n"
         "CYCLE,0,Box,0,0,0,0,0,0,0,0,B,A\n");
  MappingFigureValues part;
  // The figure values feed the HANG row: &12 is values[11], 12; \1/2 is 300 / 2 = 150; #1 is 50.
  // Among the letters, B is 10, so A, written B*2, is 20.
  part.mainCode = "HANG";
  part.parameters[0] = 300;
  part.values[0] = 1.234;
  part.values[11] = 12;
  part.pipeSizes = {50};
  MappingEntryValues e;
  ASSERT_EQ(conv_.Equipment().ReadMappingEntry(part, &e), 1);
  EXPECT_EQ(e.partNumber, -3);  // the later row of a key wins
  EXPECT_EQ(e.name, "Hanger");
  EXPECT_EQ(e.rotationMode, 1);
  EXPECT_DOUBLE_EQ(e.angles[1], 90);
  EXPECT_DOUBLE_EQ(e.offset.x, 12);
  EXPECT_DOUBLE_EQ(e.offset.y, 150);
  EXPECT_DOUBLE_EQ(e.offset.z, 50);
  EXPECT_EQ(e.variant, 2);
  EXPECT_DOUBLE_EQ(e.values[0], 20);
  EXPECT_DOUBLE_EQ(e.values[1], 10);
  EXPECT_DOUBLE_EQ(e.values[2], 1.23);  // part values in parameters: two decimals

  part.mainCode = "ELEVEN";
  ASSERT_EQ(conv_.Equipment().ReadMappingEntry(part, &e), 1);
  // A row with just the eleven fixed columns is complete; its missing letters count as 0.
  for (double v : e.values) EXPECT_DOUBLE_EQ(v, 0);

  // Absent keys and short rows: not found, no message.
  part.mainCode = "NONE";
  EXPECT_EQ(conv_.Equipment().ReadMappingEntry(part, &e), 0);
  part.mainCode = "SHORT";
  EXPECT_EQ(conv_.Equipment().ReadMappingEntry(part, &e), 0);
  part.mainCode = "hang";  // case-sensitive
  EXPECT_EQ(conv_.Equipment().ReadMappingEntry(part, &e), 0);
  EXPECT_TRUE(Messages().empty());

  // From here each lookup fails in its own way and adds one message: an offset that cannot be
  // evaluated, letters that refer to each other, an empty code. The list compared below follows
  // the order of these calls.
  part.mainCode = "BADOFF";
  EXPECT_EQ(conv_.Equipment().ReadMappingEntry(part, &e), 0);
  part.mainCode = "CYCLE";
  EXPECT_EQ(conv_.Equipment().ReadMappingEntry(part, &e), 0);
  part.mainCode = "";
  EXPECT_EQ(conv_.Equipment().ReadMappingEntry(part, &e), 0);
  const std::vector<std::string> expected = {
      "搬送部材の領域ボックスの作成に失敗しました",
      "パラメトリック部材（搬送部材）の作成に失敗しました。パラメータの値が不正です",
      "読み込めない搬送部材がありました"};
  EXPECT_EQ(Messages(), expected);

  // The rows stay for the conversion: a changed file is not read again
  // until the next preparation.
  System("KiroBuzaiMappingP.tb", "HANG,7,New,0,0,0,0,0,0,0,0\n");
  part.mainCode = "HANG";
  ASSERT_EQ(conv_.Equipment().ReadMappingEntry(part, &e), 1);
  EXPECT_EQ(e.partNumber, -3);
  conv_.Equipment().PrepareEquipmentConversion();
  ASSERT_EQ(conv_.Equipment().ReadMappingEntry(part, &e), 1);
  EXPECT_EQ(e.partNumber, 7);
}

TEST_F(PartMappingTest, MissingConveyanceTableIsReportedAtEachLookupAndRetried) {
  MappingFigureValues part;
  part.mainCode = "X";
  MappingEntryValues e;
  EXPECT_EQ(conv_.Equipment().ReadMappingEntry(part, &e), 0);
  EXPECT_EQ(conv_.Equipment().ReadMappingEntry(part, &e), 0);
  // The same message is kept once and its repeats are counted, so two lookups give one text with a
  // count of 2.
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "マッピング用定義ファイル(table/KiroBuzaiMappingP.tb)を開くことができませんでした");
  EXPECT_EQ(conv_.Context().m_conversionMessageCounts[0], 2u);
  // A table that could not be opened is not remembered as empty, so a file that appears later is
  // read by the next lookup.
  System("KiroBuzaiMappingP.tb", "X,1,Part,0,0,0,0,0,0,0,0\n");
  EXPECT_EQ(conv_.Equipment().ReadMappingEntry(part, &e), 1);
}

TEST_F(PartMappingTest, DamagedConveyanceTableDoesNotCrash) {
  std::string garbage;
  // 131 is odd, so the product runs through all 256 byte values, including zero bytes, commas,
  // quotes and line ends, in the middle of rows.
  for (int i = 0; i < 20000; ++i) garbage += static_cast<char>((i * 131) % 256);
  garbage += "\n" + std::string(50000, ',') + "\nno comma at all\n";
  System("KiroBuzaiMappingP.tb", garbage);
  MappingFigureValues part;
  part.mainCode = "NOT-IN-THE-TABLE";
  MappingEntryValues e;
  EXPECT_EQ(conv_.Equipment().ReadMappingEntry(part, &e), 0);
}

// ---- The part-code conversion table and the preparation ------------------------------------------

TEST_F(PartMappingTest, PreparationResetsCountersAndLoadsTheEquipmentTableOnce) {
  System("KiroBuzaiMappingS.tb", "' sanitary\nS0123,12,Basin,1,0,0,90,10,20,30,3,W*2,100\n");
  System("KiroBuzaiMappingA.tb", "A1XYZ,-4,Unit,0,0,0,0,0,0,0,0\nS0123,13,Replaced,0,0,0,0,0,0,0,0\n");
  System("KiroBuzaiMappingE.tb", "E1SHORT,1\n");
  SetIniInt("CGFillColorNozzle", 50);
  // The counters start above zero so that the reset by the preparation can be seen.
  conv_.Context().m_equipmentConverted = 3;
  conv_.Context().m_equipmentPartial = 2;
  conv_.Context().m_equipmentFailed = 1;
  conv_.Equipment().PrepareEquipmentConversion();
  EXPECT_EQ(
      conv_.Context().m_equipmentConverted + conv_.Context().m_equipmentPartial + conv_.Context().m_equipmentFailed, 0);
  // Only the nozzle colour was set, to 50; the other two show the values used when a setting is
  // absent.
  EXPECT_EQ(conv_.Context().m_fillColorCeramic, 172);
  EXPECT_EQ(conv_.Context().m_fillColorNozzle, 50);
  EXPECT_EQ(conv_.Context().m_fillColorOther, 171);

  PartMappingEntry e;
  ASSERT_EQ(conv_.Equipment().FindEquipmentMapping("S0123", &e), 1);
  // The sanitary and air tables share one set of keys. The S file is read before the A file, so
  // the S0123 row of the latter replaces part number 12 with 13.
  EXPECT_EQ(e.partNumber, 13);  // files in index order, the later row wins
  EXPECT_EQ(e.name, "Replaced");
  ASSERT_EQ(conv_.Equipment().FindBuzaiConvUnit("A1XYZ", &e), 1);
  EXPECT_EQ(e.partNumber, -4);
  EXPECT_EQ(conv_.Equipment().FindEquipmentMapping("A0XYZ", &e), 0);  // the code as given, not normalised
  EXPECT_EQ(conv_.Equipment().FindEquipmentMapping("E1SHORT", &e), 0);
  EXPECT_TRUE(Messages().empty());
  // Only an empty code leaves a message; a code that is merely absent, like the two above, does
  // not.
  EXPECT_EQ(conv_.Equipment().FindEquipmentMapping("", &e), 0);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "読み込めない機器・器具がありました");

  // Loaded once per process: later preparations keep the table.
  System("KiroBuzaiMappingA.tb", "");
  OpenVamo2D second;
  second.Equipment().PrepareEquipmentConversion();
  ASSERT_EQ(second.Equipment().FindBuzaiConvUnit("A1XYZ", &e), 1);
  ResetBuzaiConvTable();
  second.Equipment().PrepareEquipmentConversion();
  // After the reset the table is read again from the emptied A file, so A1XYZ is gone and S0123
  // falls back to the S file's row with part number 12.
  EXPECT_EQ(second.Equipment().FindBuzaiConvUnit("A1XYZ", &e), 0);
  ASSERT_EQ(second.Equipment().FindBuzaiConvUnit("S0123", &e), 1);
  EXPECT_EQ(e.partNumber, 12);
  // This lookup hands out the raw row, expressions unevaluated, unlike ReadMappingEntry.
  EXPECT_EQ(e.parameters[0], "W*2");
  EXPECT_EQ(e.offsets[1], "20");
}

// ---- Category tables ----------------------------------------------------------------------------

TEST_F(PartMappingTest, CategoryRowsByDisciplineAndClassification) {
  // The key is the third to fifth characters of the code, so S0123ABC and S9123 both look for 123.
  // The first matching row wins, 4,5,6 and not 7,8,9, the opposite of the mapping tables. S012 is
  // too short for a key and does not match the row 12.
  System("ConvKiroCategoryS1.tb", "'123,9,9,9\n12,1,1,1\n123,4,5,6\n123,7,8,9\n456,1,2\n");
  System("ConvKiroCategoryS2.tb", "123,10,20,30\n");
  System("ConvKiroCategoryA1.tb", "XYZ, 3 ,x,-2\n");
  // This classification selects the table ending in 2; an empty or other text selects the one
  // ending in 1.
  const std::string second = Jp("分類②");
  struct Case {
    std::string classification;
    const char* code;
    int result;
    int v0, v1, v2;
  };
  const Case cases[] = {
      {"", "S0123ABC", 1, 4, 5, 6},     {second, "S0123", 1, 10, 20, 30},
      {"other", "S9123", 1, 4, 5, 6},   {"", "A0XYZ", 1, 3, 0, -2},
      {second, "A0XYZ", 0, -1, -1, -1},  // no "A2" file
      {"", "E0123", 0, -1, -1, -1},      // electrical has no table
      {"", "S0999", 0, -1, -1, -1},     {"", "S012", 0, -1, -1, -1},
      {"", "S0456", 0, 1, 2, -1},  // a missing field: not found, the rest read
      {"", "", 0, -1, -1, -1},
  };
  for (const Case& c : cases) {
    // Starting at -1 shows which fields were written: the row 456 has only two numbers, so the
    // result is 0 but v holds 1, 2, -1.
    int v[3] = {-1, -1, -1};
    EXPECT_EQ(conv_.Equipment().ReadCategoryEntry(c.classification, c.code, v), c.result) << c.code;
    EXPECT_EQ(v[0], c.v0) << c.code;
    EXPECT_EQ(v[1], c.v1) << c.code;
    EXPECT_EQ(v[2], c.v2) << c.code;
  }
  EXPECT_STREQ(GetCategoryFileName(second, "A5"), "ConvKiroCategoryA2.tb");
  // No file name exists for this discipline, so callers have to expect null.
  EXPECT_EQ(GetCategoryFileName("", "E0"), nullptr);
}

}  // namespace
