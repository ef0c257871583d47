// Part heads, the column fit of their names, spec texts, part sets and
// parametric parts, read from tables in a temporary folder, with the
// process-wide caches that keep what they read.
#include "parts/part_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parts/layer_reset.h"
#include "parts/part_head.h"
#include "parts/table_files.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/store.h"
#include "tests/support/temp_folder.h"

namespace {

// The tables are cached for the whole process, so each fixture test starts with emptied caches and
// a temporary folder of its own. Without that, a table read by one test would answer for the next.
class PartTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPartsLayer();
    ResetTableFileState();
    ResetPartTableCaches();
    SetSettingsHomeForTest(temp_.path().c_str());
    // The two user subfolders are needed because the tests put user heads and parametric rows
    // under MyTable and user spec texts under MySpec.
    for (const char* sub : {"sys", "inst", "user/MyTable", "user/MySpec"})
      MakeDirectories((temp_.path() + "/" + sub).c_str());
    // Folder numbers 6, 11 and 7 stand for sys, inst and user in these tests. The paths are
    // registered with their closing slash.
    RegCtrl::SetRegString(6, (temp_.path() + "/sys/").c_str());
    RegCtrl::SetRegString(11, (temp_.path() + "/inst/").c_str());
    RegCtrl::SetRegString(7, (temp_.path() + "/user/").c_str());
  }
  // Emptying the caches again keeps this test's tables from reaching whatever runs later in the
  // same process.
  void TearDown() override {
    ResetPartTableCaches();
    ResetTableFileState();
    ResetPartsLayer();
  }
  // The path is taken from the temporary root. A second call for the same file replaces its
  // content, which the cache tests rely on when they edit a table.
  void Write(const std::string& relative, const std::string& content) {
    WriteWholeFile(temp_.path() + "/" + relative, content);
  }
  // The `string` subrecords of an entity, in order.
  static std::vector<std::string> Texts(const Index* e) {
    std::vector<std::string> texts;
    // Subrecord ordinals start at 1, so the count itself is the last valid one.
    for (int n = 1; n <= CountSubrecords(e, kKindString); ++n) {
      char* text = nullptr;
      EXPECT_EQ(GetSubrecord(e, kKindString, n, &text), 0);
      // A null text becomes an empty string, since a std::string must not be built from a null
      // pointer.
      texts.push_back(text ? text : "");
      // The text belongs to the caller once it is fetched, so it is freed after the copy is taken.
      DbFree(text);
    }
    return texts;
  }

  // Members are destroyed after TearDown, so the folder still exists while the caches are being
  // reset.
  TempFolder temp_;
};

// ---- Part heads ------------------------------------------------------------------------------------

TEST_F(PartTablesTest, PartHeadRows) {
  const std::string valve = Utf8ToEuc("仕切弁");
  // A row holds number, name, library, class and third value. Class 1001 is accepted, while 1002
  // and -1 are refused.
  Write("sys/Ubzihed.tb", "7 " + valve + " 3 1001 12\n" +
                              "7 second 4 5 6\n"
                              "8 big 3 1002 12\n"
                              "9 negative 3 -1 12\n"
                              "10 short 1 2\n"
                              "garbage\n");
  std::string name;
  int32_t library = -1, classValue = -1, third = -1;
  EXPECT_EQ(GetPartHead(7, &name, &library, &classValue, &third), 0);
  EXPECT_EQ(EucToUtf8(name), "仕切弁");  // the first row of a number wins
  EXPECT_EQ(library, 3);
  EXPECT_EQ(classValue, 1001);
  EXPECT_EQ(third, 12);
  // The outputs still hold the values of number 7 when 8 is asked for, so the empty name and zeros
  // show that a refused class clears them.
  for (int32_t number : {8, 9}) {
    EXPECT_EQ(GetPartHead(number, &name, &library, &classValue, &third), kPartHeadBadClass) << number;
    EXPECT_EQ(name, "");
    EXPECT_EQ(library, 0);
    EXPECT_EQ(classValue, 0);
    EXPECT_EQ(third, 0);
  }
  // Any output may be null. A row with too few fields counts as no row at all, not as a bad class.
  EXPECT_EQ(GetPartHead(10, &name, nullptr, nullptr, nullptr), kPartHeadNotFound);  // four fields
  EXPECT_EQ(GetPartHead(11, nullptr, nullptr, nullptr, nullptr), kPartHeadNotFound);
}

TEST_F(PartTablesTest, PartHeadNamesFitFortyColumns) {
  std::string kanji21;
  for (int i = 0; i < 21; ++i) kanji21 += Utf8ToEuc("弁");
  const std::string exact40(40, 'a');
  // Each of these characters takes two bytes and two columns, so the three names are 42, 40 and 43
  // columns wide.
  Write("sys/Ubzihed.tb", "1 " + kanji21 + " 0 1 0\n2 " + exact40 + " 0 1 0\n3 a" + kanji21 + " 0 1 0\n");
  std::string name;
  EXPECT_EQ(GetPartHead(1, &name, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(name, kanji21.substr(0, 40));  // twenty characters
  EXPECT_EQ(GetPartHead(2, &name, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(name, exact40);
  EXPECT_EQ(GetPartHead(3, &name, nullptr, nullptr, nullptr), 0);
  // The letter and 19 characters fill 39 columns. One more would need columns 40 and 41, so the
  // name ends one column short instead of splitting a character.
  EXPECT_EQ(name, "a" + kanji21.substr(0, 38));  // the 20th would cross column 40
}

TEST_F(PartTablesTest, PartHeadCacheLivesForTheProcess) {
  EXPECT_EQ(GetPartHead(5, nullptr, nullptr, nullptr, nullptr), kPartHeadNotFound);  // no table
  Write("sys/Ubzihed.tb", "5 pump 1 2 3\n");
  // An empty cache is read again.
  int32_t library = 0;
  EXPECT_EQ(GetPartHead(5, nullptr, &library, nullptr, nullptr), 0);
  EXPECT_EQ(library, 1);
  // A filled one is not.
  Write("sys/Ubzihed.tb", "5 pump 9 2 3\n6 fan 1 1 1\n");
  EXPECT_EQ(GetPartHead(5, nullptr, &library, nullptr, nullptr), 0);
  EXPECT_EQ(library, 1);
  // Number 6 is in the file by now, but a miss in a filled cache does not cause another read.
  EXPECT_EQ(GetPartHead(6, nullptr, nullptr, nullptr, nullptr), kPartHeadNotFound);
  ResetPartHeadTable();
  EXPECT_EQ(GetPartHead(5, nullptr, &library, nullptr, nullptr), 0);
  EXPECT_EQ(library, 9);
}

// Number 101 stands in both tables and the user's row wins, 7 comes from the standard table, and
// 103 is in neither.
TEST_F(PartTablesTest, UserAreaPartHeadsComeFromTheUserTable) {
  Write("sys/Ubzihed.tb", "101 system 1 1 1\n7 system 1 1 1\n");
  Write("user/MyTable/UbzihedUser.tb", "101 mine 2 2 2\n");
  std::string name;
  EXPECT_EQ(GetPartHead(101, &name, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(name, "mine");
  EXPECT_EQ(GetPartHead(7, &name, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(name, "system");
  EXPECT_EQ(GetPartHead(103, &name, nullptr, nullptr, nullptr), kPartHeadNotFound);
}

TEST(PartHeadFitText, Cases) {
  const std::string kan = Utf8ToEuc("漢");
  // Two bytes but one column, so a width cannot be taken from the byte count: two of these fit
  // width 2 in four bytes.
  const std::string kana = Utf8ToEuc("ｱ");  // half-width: 0x8E pair, one column
  struct Case {
    int width;
    std::string source;
    const char* fill;
    // With 1 the fill goes after the text, with 0 before it.
    int after;
    int result;
    std::string expected;
  };
  // Widths 1 and 1024 are refused. With an empty fill a result may stay narrower than asked: two
  // wide characters at width 3 leave one, two columns wide. A line break is kept and starts the
  // count anew, so "ab" passes whole and "cdef" is cut to "cde".
  const Case cases[] = {
      {1, "abc", "", 1, kFitTextBadWidth, "kept"},
      {1024, "abc", "", 1, kFitTextBadWidth, "kept"},
      {5, "abc", ".", 1, 0, "abc.."},
      {5, "abc", ".", 0, 0, "..abc"},
      {5, "abc", "", 1, 0, "abc"},
      {3, kan + kan, "", 1, 0, kan},  // the crossing character is dropped
      {2, kana + kana + kana, "", 1, 0, kana + kana},
      {3, "ab\ncdef", "", 1, 0, "ab\ncde"},  // lines measured one by one
      {4, kan + kan, "-", 1, 0, kan + kan},
      {2, "abc" + kan.substr(0, 1), "", 1, 0, "ab"},  // a character cut by the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    // The starting text shows that a refused width leaves the output untouched.
    std::string out = "kept";
    EXPECT_EQ(FitTextToWidth(c.width, c.source.c_str(), c.fill, c.after, &out), c.result);
    EXPECT_EQ(out, c.expected);
  }
}

// ---- Spec texts -------------------------------------------------------------------------------------

TEST_F(PartTablesTest, SpecTextsCached) {
  // A row starting with 1 opens a block and rows starting with 2 add texts to it. Texts before the
  // first block and rows of other kinds are dropped, and the carriage return does not end up in
  // the text.
  Write("sys/UpSpec000.tb",
        "2,before any block\n"
        "1,40\n"
        "2, " +
            Utf8ToSjis("呼び径") +
            "\n"
            "3,ignored\n"
            "2,second\r\n"
            "1,41\n"
            "2,other\n"
            "1,40\n"
            "2,appended\n");
  Index* e = AllocEntity();
  SetPartSpecTexts(0, 40, e);
  const std::vector<std::string> texts = Texts(e);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(EucToUtf8(texts[0]), "呼び径");  // EUC-JP, the blank removed
  EXPECT_EQ(texts[1], "second");
  EXPECT_EQ(texts[2], "appended");  // the repeated block joins the first
  FreeEntity(e);

  // The cache stays as read.
  Write("sys/UpSpec000.tb", "1,41\n2,changed\n");
  e = AllocEntity();
  // Block 41 was not asked for before the file changed, yet its old text comes back: the first
  // read kept every block, not just block 40.
  ReadSpecTextsCached(8, "UpSpec000.tb", 41, e);
  EXPECT_EQ(Texts(e), std::vector<std::string>{"other"});
  FreeEntity(e);
}

TEST_F(PartTablesTest, SpecTextsOfUserLibraryReadFirstBlockOnly) {
  // Block 5 appears twice, and here the later one is not joined to the first, unlike in the cached
  // standard table.
  Write("user/MySpec/UpSpec200.tb", "1,5\n2,one\n2,two\n1,6\n2,six\n1,5\n2,again\n");
  Index* e = AllocEntity();
  SetPartSpecTexts(101, 5, e);
  EXPECT_EQ(Texts(e), (std::vector<std::string>{"one", "two"}));
  FreeEntity(e);
  // A library that is not the user's reads the standard table, uncached.
  Write("sys/UpSpec000.tb", "1,5\n2,standard\n");
  e = AllocEntity();
  SetPartSpecTexts(102, 5, e);
  EXPECT_EQ(Texts(e), std::vector<std::string>{"standard"});
  FreeEntity(e);
}

TEST_F(PartTablesTest, MissingSpecTableIsTriedAgain) {
  Index* e = AllocEntity();
  SetPartSpecTexts(0, 1, e);
  // A missing table adds nothing to the entity, and the failure is not remembered, so the same
  // call succeeds once the file exists.
  EXPECT_EQ(CountSubrecords(e, kKindString), 0);
  Write("sys/UpSpec000.tb", "1,1\n2," + std::string(400, 'x') + "\n");
  SetPartSpecTexts(0, 1, e);
  const std::vector<std::string> texts = Texts(e);
  ASSERT_EQ(texts.size(), 1u);
  // The 400-character text is cut to 255.
  EXPECT_EQ(texts[0], std::string(255, 'x'));
  FreeEntity(e);
}

// ---- Part sets ---------------------------------------------------------------------------------------

TEST_F(PartTablesTest, PartSetDai) {
  SetBuzaiUnit(10, "Valve", 2);
  SetBuzaiUnit(12, "Valve", 2);
  SetBuzaiUnit(11, "Pump", 2);
  SetBuzaiUnit(20, "Valve", 3);
  // The .set file gives a number for a name, and the .dai file gives a size name for a number.
  Write("sys/Ubzi010.set", "GateA 4\nGateB 5\n");
  Write("sys/Ubzi010.dai", "1 Small\n7 Big\n");
  Write("sys/Ubzi012.set", "GateX 3\nGateY 8\n");
  Write("sys/Ubzi012.dai", "3 Big\n8 Huge\n");
  MakeDirectories((temp_.path() + "/sys/Ubzi020.set").c_str());  // there, but no file

  struct Case {
    int32_t partClass;
    const char* name;
    int32_t expected[3];
  };
  // Class 12 shares unit name and value with class 10, so its result is given in terms of 10.
  // GateX is 3 in its own set, 3 is Big, and Big is 7 for class 10. GateY leads to Huge, which
  // class 10 lacks, hence 0. Class 11 has no set file and gets 10000. Class 20 has the same name
  // but another value, so it stays by itself.
  const Case cases[] = {
      {99, "GateA", {0, 99, 0}}, {30, "GateA", {0, 99, 0}}, {11, "Any", {2, 11, 10000}}, {10, "GateB", {2, 10, 5}},
      {10, "GateC", {2, 10, 0}}, {12, "GateX", {2, 10, 7}}, {12, "GateY", {2, 10, 0}},   {20, "GateA", {3, 20, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.partClass << " " << c.name);
    int32_t type[3] = {-1, -1, -1};
    EXPECT_EQ(GetPartSetDai(c.partClass, c.name, type), 0);
    EXPECT_EQ(type[0], c.expected[0]);
    EXPECT_EQ(type[1], c.expected[1]);
    EXPECT_EQ(type[2], c.expected[2]);
  }
}

// ---- Parametric parts --------------------------------------------------------------------------------

// A parametric row: field 2 the number, 56 the class, 57 the third value.
std::string ParametricRow(int number, int partClass, int third) {
  std::string row = "P," + std::to_string(number);
  // Each comma opens one empty field from 3 to 55, so the class written after the next comma lands
  // in field 56.
  for (int field = 3; field <= 55; ++field) row += ",";
  return row + "," + std::to_string(partClass) + "," + std::to_string(third) + "\n";
}

TEST_F(PartTablesTest, ParametricTablesInOrder) {
  SetBuzaiUnit(150, "Parametric", 9);
  SetBuzaiUnit(160, "Box", 4);
  Write("inst/Parametric.tb", ParametricRow(5, 160, 1) + "short,5\n");
  Write("sys/ParametricDef.tb", ParametricRow(5, 170, 2) + ParametricRow(6, 180, 3));
  struct Case {
    int32_t number;
    int32_t expected[3];
  };
  // Number 5 is in both tables and the inst row wins. Class 180 has no unit, so its first value is
  // 0. Number 7 is in neither and falls back to class 150 with that class's unit value 9.
  const Case cases[] = {{5, {4, 160, 1}}, {6, {0, 180, 3}}, {7, {9, 150, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    int32_t type[3] = {-1, -1, -1};
    // The result is 1 even when no row matches.
    EXPECT_EQ(GetParametricPart(0, c.number, type), 1);
    EXPECT_EQ(type[0], c.expected[0]);
    EXPECT_EQ(type[1], c.expected[1]);
    EXPECT_EQ(type[2], c.expected[2]);
  }
}

TEST_F(PartTablesTest, ParametricCacheAndUserTable) {
  int32_t type[3];
  // A first argument of 1 brings in the user's table. With no table present the class falls back
  // to 150.
  GetParametricPart(1, 8, type);
  EXPECT_EQ(type[1], 150);
  // Not opened before: tried again.
  Write("user/MyTable/ParametricUser.tb", ParametricRow(8, 190, 4));
  GetParametricPart(1, 8, type);
  EXPECT_EQ(type[1], 190);
  EXPECT_EQ(type[2], 4);
  // Read once: later edits are not seen until the caches are emptied.
  Write("user/MyTable/ParametricUser.tb", ParametricRow(8, 191, 4));
  GetParametricPart(1, 8, type);
  EXPECT_EQ(type[1], 190);
  ResetPartTableCaches();
  GetParametricPart(1, 8, type);
  EXPECT_EQ(type[1], 191);
  // The Ini folder takes the place of folder 7 when in use.
  MakeDirectories((temp_.path() + "/other/MyTable").c_str());
  Write("other/MyTable/ParametricUser.tb", ParametricRow(8, 192, 4));
  SetIniInt("BuzaiFolderUse", 1);
  SetIniString("BuzaiFolder", (temp_.path() + "/other").c_str());
  // No reset comes before this call, so rows cached from the former folder do not hide those of
  // the new one.
  GetParametricPart(1, 8, type);
  EXPECT_EQ(type[1], 192);
}

// ---- Damaged tables ----------------------------------------------------------------------------------

TEST_F(PartTablesTest, DamagedTablesAreSafe) {
  std::string junk;
  // 197 is odd, so every 256 bytes run through all byte values, zero bytes and line breaks
  // included, and the data is the same on each run.
  for (int i = 0; i < 200000; ++i) junk += static_cast<char>((i * 197 + 3) % 256);
  // These rows look well formed but carry a number far beyond 32 bits and a 50000-byte name.
  junk += "\n1," + std::string(20000, '9') + "\n7 " + std::string(50000, 'n') + " 1 1 1\n";
  for (const char* name : {"sys/Ubzihed.tb", "sys/UpSpec000.tb", "sys/Ubzi010.set", "sys/Ubzi010.dai",
                           "inst/Parametric.tb", "sys/ParametricDef.tb"})
    Write(name, junk);
  SetBuzaiUnit(10, "Valve", 2);
  SetBuzaiUnit(11, "Valve", 2);
  std::string name;
  GetPartHead(7, &name, nullptr, nullptr, nullptr);
  // Whether row 7 is found is left open; the name must keep to the 40-column limit either way.
  EXPECT_LE(name.size(), 40u);
  Index* e = AllocEntity();
  // Nothing is expected of the texts here, only that the call returns.
  SetPartSpecTexts(0, 1, e);
  FreeEntity(e);
  int32_t type[3];
  EXPECT_EQ(GetPartSetDai(10, "x", type), 0);
  EXPECT_EQ(GetPartSetDai(11, "x", type), 0);
  EXPECT_EQ(GetParametricPart(0, 1, type), 1);
}

}  // namespace
