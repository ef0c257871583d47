// The joint tables: the branch kind from the connected ports and their
// angles (and what a changed kind does to the joint's row), the file word
// of refrigerant joints and of the type-change list, the uben rows, and the
// size row of the joint size file: which row matches, the roles of ports 0
// and 2, the straight reducer, size conversion and its fallback, and the
// port-line values (gap, lsun scale, negative bend radius).
#include "solids/joints/joint_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/connection_lookups.h"
#include "parts/material_classes.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/table_report.h"
#include "platform/text.h"
#include "solids/layer_reset.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int32_t kPart = 1500;  // the joint's part number (size series 7)
// A second number with its own part head (size series 8). Tests put it in jointPartNumber so that
// a return to jointType[0], which Record sets to kPart, shows up as a change from 1600 to 1500.
constexpr int32_t kOtherPart = 1600;
constexpr int kSteel = 811;
// Differs from kSteel just by the kKanzaiHaikanReibaikan flag that SetUp enters.
constexpr int kRefrigerant = 812;
constexpr double kPi = 3.14159265358979323846;

// One port group of a size row: size, port-line length, fourth value, code.
struct Group {
  // The defaults let a test write {} for a port without dimensions: it becomes "0 0 0 0" in the
  // row, so the columns of the later groups stay in place.
  double s = 0.0;
  double a = 0.0;
  double b = 0.0;
  int t = 0;
};

// A size row; the part index values are first, first + 1, ...
std::string Row(Group g0, Group g1, Group g2, Group g3, const std::string& name, int symbol = 7, int mask = 3,
                int first = 1) {
  // Builds 30 blank-separated fields: four groups of four, symbol, mask, name and eleven part
  // indices. Row({50}, {}, {32}, {}, "A") starts "50 0 0 0 0 0 0 0 32 0 0 0" and ends "7 3 A 1 2
  // ... 11". A name must hold no blank, or the fields after it would shift.
  std::string row;
  char buffer[128];
  for (const Group& g : {g0, g1, g2, g3}) {
    std::snprintf(buffer, sizeof buffer, "%g %g %g %d ", g.s, g.a, g.b, g.t);
    row += buffer;
  }
  std::snprintf(buffer, sizeof buffer, "%d %d ", symbol, mask);
  row += buffer + name;
  for (int i = 0; i < 11; ++i) row += " " + std::to_string(first + i);
  return row + "\n";
}

// GoogleTest builds a new fixture for each test, so each one has its own temporary folder, tables
// and settings. The solids layer keeps its tables outside the fixture and is therefore reset both
// before and after a test. For example, the entry registered by one file-word test must be gone
// when another expects an empty list.
class JointTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSolidsLayer();
    messages_ = std::make_unique<RecordingMessages>();
    SetSettingsHomeForTest(temp_.path().c_str());
    // Both folder names end in a slash because the write helpers simply append the file name to
    // them.
    system_ = temp_.path() + "/sys/";
    install_ = temp_.path() + "/inst/";
    MakeDirectories(system_.c_str());
    MakeDirectories(install_.c_str());
    RegCtrl::SetRegString(6, system_.c_str());
    RegCtrl::SetRegString(11, install_.c_str());
    // Material 0 gets flags too: it is the material of a port that was never connected, since
    // Record zeroes the route types.
    SetKanzaiFlags(0, 0);
    SetKanzaiFlags(kSteel, 0);
    SetKanzaiFlags(kRefrigerant, kKanzaiHaikanReibaikan);
    // Part number 1500: library 1, class 0, size series 7; size system 0.
    WriteSystem("Ubzihed.tb", "1500 JNT 1 0 7\n1600 JNT2 1 0 8\n");
    WriteSystem("bsiztype.tb", "1500 JNT 0\n1600 JNT2 0\n");
  }
  void TearDown() override {
    messages_.reset();
    ResetSolidsLayer();
  }

  void WriteSystem(const std::string& name, const std::string& content) { WriteWholeFile(system_ + name, content); }
  void WriteInstall(const std::string& name, const std::string& content) { WriteWholeFile(install_ + name, content); }
  // The size file of part 1500 for file word "T".
  void WriteSizeFile(const std::string& content) { WriteSystem("j007T.sz", content); }

  // A record of part 1500 with word "T" and no ports.
  static JointWorkRecord Record(int kind, const char* word = "T") {
    // Value-initialisation zeroes all ports, so their routeId is 0 until Connect sets it, and all
    // sizes and line values start at 0.
    JointWorkRecord r{};
    // The type and the current part number start out equal. Tests that must tell them apart
    // overwrite one of the two afterwards.
    r.jointType[0] = kPart;
    r.jointPartNumber = kPart;
    r.branchKind = kind;
    std::snprintf(r.fileWord, sizeof r.fileWord, "%s", word);
    return r;
  }
  // Port k connected. Port 0 runs along +x into the origin; the others
  // leave the origin at `angle` degrees in plan, so that the angle between
  // port 0 and port k is `angle` (magnitude).
  static void Connect(JointWorkRecord* r, int k, double angle, double size = 50.0, int material = kSteel) {
    JointPort& p = r->ports[k];
    // The id names the port it was given to, so a test can see after an exchange which route ended
    // up where: 102 in port 0 came from port 2.
    p.routeId = 100 + k;
    p.routeType[3] = material;
    p.size1 = size;
    const double rad = angle * kPi / 180.0;
    if (k == 0) {
      // Port 0 touches the joint with end1, which stays at the origin, and the other ports touch
      // it with end2. Moving a route between port 0 and another port therefore means swapping its
      // ends as well, which the reducer test checks.
      p.end2[0] = -100.0;
    } else {
      p.end1[0] = 100.0 * std::cos(rad);
      p.end1[1] = 100.0 * std::sin(rad);
    }
  }

  TempFolder temp_;
  std::string system_;
  std::string install_;
  std::unique_ptr<RecordingMessages> messages_;
};

// ---- Branch kinds ---------------------------------------------------------------------------------

TEST_F(JointTablesTest, BranchKindFromPortsAndAngles) {
  // A value no case uses as an angle. Zero cannot mark a missing port, because 0 degrees is a
  // straight run.
  constexpr double kOff = 999.0;  // port not connected
  struct Case {
    const char* what;
    double angle1, angle2, angle3;  // of ports 1..3; port 0 connected unless noMain
    std::optional<double> gosa;     // "JointGosa"
    int kind;
    bool noMain = false;
  };
  // Without the setting the tolerance is 2 degrees: 91.9 is 1.9 off a right angle and gives kind
  // 3, 92.1 is 2.1 off and gives kind 12. A setting of 3 brings 92.1 back to kind 3, while 0.5 and
  // 7 are ignored and leave the 2 in force. The 45 degree kind is judged more widely, as 47 still
  // gives kind 2 with a tolerance of 1. For the cross at 91.5 and -91.5 the branches are 3 off a
  // straight line, within twice the tolerance, which is 4.
  const Case cases[] = {
      {"main route only", kOff, kOff, kOff, {}, 1},
      {"branch route only", kOff, 0, kOff, {}, 11, true},
      {"port 1 only: unchanged", 0, kOff, kOff, {}, 0, true},
      {"47 degrees", kOff, 47, kOff, {}, 2},
      {"47 degrees, tolerance 1", kOff, 47, kOff, 1.0, 2},
      {"40 degrees, tolerance 5", kOff, 40, kOff, 5.0, 2},
      {"60 degrees", kOff, 60, kOff, {}, 12},
      {"60 degrees, tolerance 5", kOff, 60, kOff, 5.0, 12},
      {"90 degrees", kOff, 90, kOff, {}, 3},
      {"91.9 degrees", kOff, 91.9, kOff, {}, 3},
      {"92.1 degrees", kOff, 92.1, kOff, {}, 12},
      {"92.1 degrees, tolerance 3", kOff, 92.1, kOff, 3.0, 3},
      {"92.1 degrees, tolerance 7 is ignored", kOff, 92.1, kOff, 7.0, 12},
      {"91.5 degrees, tolerance 0.5 is ignored", kOff, 91.5, kOff, 0.5, 3},
      {"22.5 degrees", kOff, 22.5, kOff, {}, 16},
      {"11.25 degrees", kOff, 11.25, kOff, {}, 17},
      {"5.625 degrees", kOff, 5.625, kOff, {}, 19},
      {"30 degrees", kOff, 30, kOff, {}, 18},
      {"straight", kOff, 0, kOff, {}, 4},
      {"1.9 degrees", kOff, 1.9, kOff, {}, 4},
      {"1.9 degrees, tolerance 5: 5.625 comes first", kOff, 1.9, kOff, 5.0, 19},
      {"ports 0 and 1: unchanged", 0, kOff, kOff, {}, 0},
      {"tee", kOff, 90, -90, {}, 9},
      {"wye", kOff, 45, -45, {}, 10},
      {"other pair of branches", kOff, 90, -45, {}, 13},
      {"run and 45 branch", 0, 45, kOff, {}, 5},
      {"run and 90 branch", 0, 90, kOff, {}, 6},
      {"run and 60 branch", 0, 60, kOff, {}, 14},
      {"ports 0, 1, 3: unchanged", 0, kOff, 90, {}, 0},
      {"ports 1, 2, 3: unchanged", 0, 90, -90, {}, 0, true},
      {"cross at 45", 0, 45, -45, {}, 7},
      {"cross", 0, 90, -90, {}, 8},
      {"cross, branches 177 apart (twice the tolerance)", 0, 91.5, -91.5, {}, 8},
      {"other cross", 0, 90, -60, {}, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The setting outlives a loop pass, so it is removed first; otherwise a case without a
    // tolerance would run with that of the case before.
    IniCtrl::Store().Remove("JointGosa");
    if (c.gosa) SetIniDouble("JointGosa", *c.gosa);
    JointWorkRecord r = Record(0);
    if (!c.noMain) Connect(&r, 0, 0);
    const double angles[] = {c.angle1, c.angle2, c.angle3};
    for (int k = 1; k <= 3; ++k) {
      // The array starts with port 1, hence the index k - 1.
      if (angles[k - 1] != kOff) Connect(&r, k, angles[k - 1]);
    }
    // The return value is 0 even for combinations that fit no kind. Those cases expect branchKind
    // 0 because that is the value the record started with.
    EXPECT_EQ(DetermineJointBranchKind(&r), 0);
    EXPECT_EQ(r.branchKind, c.kind);
    // The old kind was 0: the word and row stay.
    EXPECT_STREQ(r.fileWord, "T");
    EXPECT_EQ(r.jointPartNumber, kPart);
  }
}

TEST_F(JointTablesTest, AChangedKindRereadsOrLosesTheRow) {
  // The digits in the file name are the branch kind, and a line holds row number, word and part
  // number. Row 3 stands before row 5 so that a lookup by position instead of by number would
  // return W3.
  WriteSystem("uben002.tb", "' row word part\n3 W3 601\n5 W2 600\n");
  WriteSystem("uben004.tb", "5 STR 602\n");
  WriteSystem("uben005.tb", "5 RUN45 603\n");
  // The table for kind 3 exists and has a row 5, so the empty word expected for 6 -> 3 comes from
  // the missing third port and not from a missing table.
  WriteSystem("uben003.tb", "5 C90 604\n");
  struct Case {
    const char* what;
    int oldKind;
    const char* word;
    double angle1, angle2;  // ports 1 and 2 (port 1 999: not connected)
    int kind;
    const char* wordAfter;
    int rowAfter;
    int32_t partAfter;
  };
  // Three outcomes are possible. The row is kept when the kind is unchanged, when the old kind was
  // 0, or when "bendo" goes to kind 2. It is read again from the table of the new kind, as in 3 ->
  // 2, where row 5 of uben002.tb gives W2 and 600. It is lost when the old kind had more routes
  // than are connected now or when the new kind has no table: the word is emptied, the row number
  // becomes 0 and the part number falls back to jointType[0].
  const Case cases[] = {
      {"unchanged kind", 3, "X", 999, 90, 3, "X", 5, kOtherPart},
      {"bend 3 -> 2 keeps its row", 3, "bendo", 999, 45, 2, "bendo", 5, kOtherPart},
      {"other word 3 -> 2 re-reads uben 2", 3, "X", 999, 45, 2, "W2", 5, 600},
      {"bend 3 -> 4 re-reads uben 4", 3, "bendo", 999, 0, 4, "STR", 5, 602},
      {"bend with three ports re-reads", 6, "bendo", 0, 45, 5, "RUN45", 5, 603},
      {"lost a route: 6 -> 3 needs 3 ports", 6, "X", 999, 90, 3, "", 0, kPart},
      {"lost a route: bend 6 -> 2 keeps", 6, "bendo", 999, 45, 2, "bendo", 5, kOtherPart},
      {"old kind 0 keeps", 0, "X", 999, 45, 2, "X", 5, kOtherPart},
      {"no uben table of kind 12", 3, "X", 999, 60, 12, "", 0, kPart},
      {"old kind outside 1..19 needs no port", 25, "X", 999, 45, 2, "W2", 5, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JointWorkRecord r = Record(c.oldKind, c.word);
    // The row number selects the line when the table of the new kind is read, so it matches the
    // rows numbered 5 above.
    r.jointNumber = 5;
    r.jointPartNumber = kOtherPart;
    Connect(&r, 0, 0);
    // Port 1 is compared with 999 and not with 0, since angle 0 here is the straight run of a
    // three-port joint.
    if (c.angle1 != 999) Connect(&r, 1, c.angle1);
    Connect(&r, 2, c.angle2);
    EXPECT_EQ(DetermineJointBranchKind(&r), 0);
    EXPECT_EQ(r.branchKind, c.kind);
    EXPECT_STREQ(r.fileWord, c.wordAfter);
    EXPECT_EQ(r.jointNumber, c.rowAfter);
    EXPECT_EQ(r.jointPartNumber, c.partAfter);
  }
}

// ---- Uben rows -------------------------------------------------------------------------------------

TEST_F(JointTablesTest, UbenRows) {
  const std::string kanji = Jp("継手継手継手");  // 12 bytes
  // Row 1 occurs twice with different words, and the first one must win. The two lines that do not
  // scan stand in the middle to show that reading goes on past them to rows 4, 5 and -2.
  WriteSystem("uben003.tb",
              "' comment\n"
              "1 A 501\n"
              "two B 502\n"  // does not scan
              "3 C\n"        // does not scan
              "4 LONGWORD12345 504\n"
              "5 " +
                  kanji +
                  " 505\n"
                  "1 LATER 599\n"
                  "-2 NEG 506\n");
  struct Case {
    int kind;
    int row;
    int status;
    const char* word;
    int32_t part;
  };
  // LONGWORD12345 has 13 characters and comes back as its first 10. A negative row number is an
  // ordinary key. A readable table without the row and a table that cannot be read give different
  // statuses: no uben004.tb is written, so kind 4 gets the second one.
  const Case cases[] = {
      {3, 1, 0, "A", 501},
      {3, 4, 0, "LONGWORD12", 504},
      {3, -2, 0, "NEG", 506},
      {3, 2, kUbenNoRow, "", 0},
      {3, 3, kUbenNoRow, "", 0},
      {3, 9, kUbenNoRow, "", 0},
      {4, 1, kUbenUnreadable, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.kind << " " << c.row);
    char word[11];
    // Both outputs start with leftovers, so the failing cases prove that the lookup clears them to
    // an empty word and 0 instead of leaving them alone.
    std::strcpy(word, "stale");
    int32_t part = 77;
    EXPECT_EQ(LookupUbenRow(c.kind, c.row, word, &part), c.status);
    EXPECT_STREQ(word, c.word);
    EXPECT_EQ(part, c.part);
  }
  // A double-byte character is not split: five characters fit in 10 bytes.
  char word[11];
  int32_t part = 0;
  EXPECT_EQ(LookupUbenRow(3, 5, word, &part), 0);
  EXPECT_EQ(std::string(word), kanji.substr(0, 10));
  EXPECT_EQ(part, 505);
  // Tables asked for by a number are not reported when missing.
  EXPECT_TRUE(messages_->Boxes().empty());
}

// ---- File words ------------------------------------------------------------------------------------

TEST_F(JointTablesTest, FileWordOfRefrigerantJointsAndTheTypeChangeList) {
  // The tokens are counted from 0 and the branch kind is the index: kind 0 gives the part number
  // itself, kind 1 gives w1, kind 3 gives w3, and kind 6 lies past the end.
  RegisterTypeChangeEntry(kPart, "1500 w1 w2 w3 VERYLONGWORD w5");
  struct Case {
    const char* what;
    int kind;
    int material0, material2;  // 0: port not connected
    const char* wordBefore;
    int status;
    const char* word;
  };
  // The material of ports 0 and 2 is looked at before the list. If both are refrigerant, the kind
  // picks bendo, reibai or non; if just one is, the word is non even though the list has a token
  // for that kind. Without refrigerant a word already present is kept, except reibai, which is
  // dropped so that the token of the kind replaces it: kind 3 then gives w3.
  const Case cases[] = {
      {"refrigerant corner", 3, kRefrigerant, kRefrigerant, "", 0, "bendo"},
      {"refrigerant 45 corner", 2, kRefrigerant, kRefrigerant, "", 0, "bendo"},
      {"refrigerant separate kind", 5, kRefrigerant, kRefrigerant, "", 0, "reibai"},
      {"refrigerant straight", 4, kRefrigerant, kRefrigerant, "", 0, "non"},
      {"refrigerant end", 1, kRefrigerant, 0, "", 0, "non"},
      {"refrigerant and another material", 3, kRefrigerant, kSteel, "", 0, "non"},
      {"another material and refrigerant", 5, kSteel, kRefrigerant, "", 0, "non"},
      {"reibai without refrigerant is cleared", 3, kSteel, kSteel, "reibai", 0, "w3"},
      {"another word is kept", 3, kSteel, kSteel, "KEEP", 0, "KEEP"},
      {"token of the kind", 1, kSteel, kSteel, "", 0, "w1"},
      {"long token cut", 4, kSteel, kSteel, "", 0, "VERYLONGWO"},
      {"no token for the kind", 6, kSteel, kSteel, "", 0, "non"},
      {"kind 0 takes the part number", 0, kSteel, kSteel, "", 0, "1500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JointWorkRecord r = Record(c.kind, c.wordBefore);
    // The ports keep one layout for all cases, 90 degrees apart, even for kinds 2 and 4. The word
    // follows the stored branchKind and not the geometry.
    if (c.material0 != 0) Connect(&r, 0, 0, 50, c.material0);
    if (c.material2 != 0) Connect(&r, 2, 90, 50, c.material2);
    EXPECT_EQ(SelectJointFileWord(&r), c.status);
    EXPECT_STREQ(r.fileWord, c.word);
  }
  // A part number without an entry.
  JointWorkRecord r = Record(3, "");
  // Only the type changes here while jointPartNumber stays 1500, which shows that the list is
  // searched by jointType[0].
  r.jointType[0] = kOtherPart;
  Connect(&r, 0, 0);
  EXPECT_EQ(SelectJointFileWord(&r), -1);
  EXPECT_STREQ(r.fileWord, "");
}

TEST_F(JointTablesTest, FileWordFromTheTypeChangeFileOrAnEmptyList) {
  JointWorkRecord r = Record(2, "");
  Connect(&r, 0, 0);
  Connect(&r, 2, 45);
  // No list at all.
  EXPECT_EQ(SelectJointFileWord(&r), kTypeChangeListEmpty);
  EXPECT_STREQ(r.fileWord, "");
  // From the file, blanks and tabs both separating.
  ResetCoreTables();
  // The earlier call found no list, so the core tables are reset before the file is written and
  // the next call looks again. Steel's flags are entered once more after that reset.
  SetKanzaiFlags(kSteel, 0);
  // Kind 2 takes token 2, counted from the part number as 0. The two blanks between A and B must
  // count as one separator, or B would become token 3 and the result would be empty.
  WriteSystem("utypchg.tb", "' part words\n1500\tA  B\tC\n");
  EXPECT_EQ(SelectJointFileWord(&r), 0);
  EXPECT_STREQ(r.fileWord, "B");
}

// ---- Size rows -------------------------------------------------------------------------------------

TEST_F(JointTablesTest, WordsWithoutSizeFilesAndFailures) {
  // The words whose dimensions come from elsewhere need no table at all.
  for (const char* word : {"non", "bendo", "reibai", "tanbu"}) {
    SCOPED_TRACE(word);
    JointWorkRecord r = Record(3, word);
    r.jointPartNumber = 999;  // in no table
    Connect(&r, 0, 0);
    EXPECT_EQ(ReadJointSizes(&r), 0);
    // The port has size 50, so a zero line size shows that the call returned before filling any
    // port.
    EXPECT_EQ(r.ports[0].lineSize1, 0.0);
  }

  struct Case {
    const char* what;
    int32_t part;
    std::optional<std::string> file;
    int status;
  };
  // Both ports have size 50, so row A would match in the two cases with a bad first line; the
  // first line is checked before any row. The short row has 12 of the 30 fields and also begins
  // with fitting sizes, yet it is passed over. Part 1777 is in neither table and reports the
  // missing size system, so that lookup comes before the part head, which is what 1501 lacks.
  const Case cases[] = {
      {"an empty size file gives no row", kPart, std::string(), 0},
      {"no size file", kPart, std::nullopt, kJointSizeUnreadable},
      {"first line no integer", kPart, std::string("x\n") + Row({50}, {}, {50}, {}, "A"), kJointSizeFirstLine},
      {"empty first line", kPart, std::string("\n") + Row({50}, {}, {50}, {}, "A"), kJointSizeFirstLine},
      {"no row matches", kPart, std::string("1\n") + Row({40}, {}, {50}, {}, "A"), kJointSizeNoRow},
      {"a short row is skipped", kPart, std::string("1\n50 0 0 0 0 0 0 0 50 0 0 0\n"), kJointSizeNoRow},
      {"part without a size system", 1777, std::string("1\n"), 707042},
      {"part without a part head", 1501, std::string("1\n"), 721151},
  };
  WriteSystem("bsiztype.tb", "1500 JNT 0\n1501 NOHEAD 0\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file of the previous case has to go, or the case without a size file would read it.
    std::remove((system_ + "j007T.sz").c_str());
    if (c.file) WriteSizeFile(*c.file);
    JointWorkRecord r = Record(3);
    r.jointPartNumber = c.part;
    r.figureVariant = 9;
    Connect(&r, 0, 0);
    Connect(&r, 2, 90);
    EXPECT_EQ(ReadJointSizes(&r), c.status);
    EXPECT_STREQ(r.sizeName, "");
    EXPECT_EQ(r.ports[0].lineSize1, 0.0);
  }
  // A word that would lead out of the table folder names no file, though
  // the file it leads to exists.
  WriteSizeFile(std::string("1\n") + Row({50}, {}, {50}, {}, "A"));
  // The word gives the path j007/../j007T.sz. Where the system walks a path step by step, it opens
  // only if j007 is a real folder; without the folder the read would fail for that reason and
  // prove nothing about the word.
  std::filesystem::create_directories(system_ + "j007");
  JointWorkRecord out = Record(3, "/../j007T");
  Connect(&out, 0, 0);
  Connect(&out, 2, 90);
  EXPECT_EQ(ReadJointSizeFile(&out, false), kJointSizeUnreadable);
  EXPECT_STREQ(out.sizeName, "");
  // The empty file changes nothing at all, not even the variant.
  WriteSizeFile("");
  JointWorkRecord r = Record(3);
  // A leftover value that no first line in this test could produce, so it shows whether the
  // variant was written.
  r.figureVariant = 9;
  EXPECT_EQ(ReadJointSizes(&r), 0);
  EXPECT_EQ(r.figureVariant, 9);
  // Missing size files are not reported as missing tables.
  for (const std::string& missing : MissingTables()) EXPECT_EQ(missing.find(".sz"), std::string::npos) << missing;
}

TEST_F(JointTablesTest, WhichRowMatches) {
  // Row A comes before B and has the larger branch size, so for a branch of 25 the two ways of
  // matching give different rows: A is the first large enough, B the equal one.
  const std::string rows = Row({50}, {}, {32}, {}, "A") + Row({50}, {}, {25}, {}, "B") + Row({40}, {}, {25}, {}, "C") +
                           Row({60}, {40}, {20}, {}, "D");
  struct Case {
    const char* what;
    const char* mode;
    int flags;
    double size0, size1, size2;  // size1 0: port 1 not connected
    int status;
    const char* name;
    int variant;
  };
  // The main size has to be equal: for 40 and 20 rows A and B would be large enough, but C is
  // taken. Run and branch sizes may be smaller than the row's, so 35 fits D's 40 and 45 does not.
  // A negative first line or flag 2 of the joint asks for equal sizes, and then 30 fits nothing.
  // The variant is the first line without its sign and is stored even if no row matches.
  const Case cases[] = {
      {"first row that is large enough", "1", 0, 50, 0, 25, 0, "A", 1},
      {"exact by the first line", "-1", 0, 50, 0, 25, 0, "B", 1},
      {"exact by the joint's flag", "1", 2, 50, 0, 25, 0, "B", 1},
      {"exact: no equal size", "-1", 0, 50, 0, 30, kJointSizeNoRow, "", 1},
      {"nothing large enough", "1", 0, 50, 0, 40, kJointSizeNoRow, "", 1},
      {"another main size", "1", 0, 40, 0, 20, 0, "C", 1},
      {"variant 0", "0", 0, 50, 0, 25, 0, "A", 0},
      {"run size below the row's", "1", 0, 60, 35, 20, 0, "D", 1},
      {"run size equal", "1", 0, 60, 40, 20, 0, "D", 1},
      {"run size above the row's", "1", 0, 60, 45, 20, kJointSizeNoRow, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSizeFile(std::string(c.mode) + "\n" + rows);
    // The preset kind agrees with the connected ports, since ReadJointSizes does not derive it: 6
    // is a run with a 90 degree branch, 3 a 90 degree corner.
    JointWorkRecord r = Record(c.size1 != 0 ? 6 : 3);
    r.jointFlags = c.flags;
    Connect(&r, 0, 0, c.size0);
    if (c.size1 != 0) Connect(&r, 1, 0, c.size1);
    Connect(&r, 2, 90, c.size2);
    EXPECT_EQ(ReadJointSizes(&r), c.status);
    EXPECT_STREQ(r.sizeName, c.name);
    EXPECT_EQ(r.figureVariant, c.variant);
  }
}

TEST_F(JointTablesTest, MatchedRowFillsTheRecord) {
  // Symbol 42, mask 5 and part indices 10 to 20 differ from Row's defaults. No space table is
  // written in this test, so codes 8 and 5 add no gap and the lengths arrive exactly as in the
  // row.
  WriteSizeFile("1\n" + Row({50, 20, 8, 8}, {}, {32, 30, 6, 5}, {0, 0, 0, 3}, "50x32", 42, 5, 10));
  JointWorkRecord r = Record(3);
  Connect(&r, 0, 0, 50);
  Connect(&r, 2, 90, 25);
  ASSERT_EQ(ReadJointSizes(&r), 0);
  EXPECT_STREQ(r.sizeName, "50x32");
  EXPECT_EQ(r.symbolNumber, 42);
  EXPECT_EQ(r.extraFigureMask, 5);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(r.partIndex[i], 10 + i);
  // Port 0 matched its own size; port 2 takes the row's larger one.
  struct Expect {
    double size, length, fourth;
    int code;
  };
  // Values go to all four ports, connected or not: port 3 has no route but still receives code 3
  // from its group. The branch of 25 was matched by 32, and its line sizes become 32.
  const Expect expect[4] = {{50, 20, 8, 8}, {0, 0, 0, 0}, {32, 30, 6, 5}, {0, 0, 0, 3}};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const JointPort& p = r.ports[k];
    EXPECT_EQ(p.lineSize1, expect[k].size);
    EXPECT_EQ(p.lineSize2, expect[k].size);
    EXPECT_EQ(p.lineLength, expect[k].length);
    EXPECT_EQ(p.lineValue3, expect[k].length);
    EXPECT_EQ(p.lineValue4, expect[k].fourth);
    EXPECT_EQ(p.lineCode, expect[k].code);
  }

  // A size name longer than the record holds is cut, never inside a
  // double-byte character.
  const std::string ascii51(51, 'n');
  // The record holds 52 bytes of the name. Sixty letters are cut to 52. In the second name 51
  // letters and one double-byte character make 53 bytes; byte 52 would be half a character, so it
  // is dropped and 51 remain.
  for (const std::string& name : {std::string(60, 'n'), ascii51 + Jp("継")}) {
    WriteSizeFile("1\n" + Row({50}, {}, {25}, {}, name));
    JointWorkRecord cut = Record(3);
    Connect(&cut, 0, 0, 50);
    Connect(&cut, 2, 90, 25);
    ASSERT_EQ(ReadJointSizes(&cut), 0);
    EXPECT_EQ(std::string(cut.sizeName), name.substr(0, name.size() == 60 ? 52 : 51));
  }
}

TEST_F(JointTablesTest, RolesOfPortsZeroAndTwo) {
  // The branch (50) is larger than the main route (25): with a variant
  // above 1 the row's group 0 is port 2's.
  const std::string matching = Row({50, 11}, {}, {25, 13}, {}, "SWAP");
  struct Case {
    const char* what;
    std::string file;
    int status;
    int variant;
  };
  // With an exchange, port 2 (50) is compared with group 0 and port 0 (25) with group 2, and the
  // variant is stored negative to record it. Without one, port 0's 25 meets the row's 50 and
  // nothing matches. In the last case the first row has a size in group 3 as well; the exchange is
  // not made there, and the fitting row that follows does not bring it back.
  const Case cases[] = {
      {"variant 2 exchanges", "2\n" + matching, 0, -2},
      {"exact never exchanges", "-2\n" + matching, kJointSizeNoRow, 2},
      {"variant 1 does not exchange", "1\n" + matching, kJointSizeNoRow, 1},
      {"only the first row decides", "2\n" + Row({9}, {}, {9}, {9}, "X") + matching, kJointSizeNoRow, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSizeFile(c.file);
    JointWorkRecord r = Record(3);
    Connect(&r, 0, 0, 25);
    Connect(&r, 2, 90, 50);
    EXPECT_EQ(ReadJointSizes(&r), c.status);
    EXPECT_EQ(r.figureVariant, c.variant);
    if (c.status == 0) {
      // Length 13 belongs to group 2 and 11 to group 0, so the lengths show which group each port
      // was given.
      EXPECT_EQ(r.ports[0].lineLength, 13.0);
      EXPECT_EQ(r.ports[0].lineSize1, 25.0);
      EXPECT_EQ(r.ports[2].lineLength, 11.0);
      EXPECT_EQ(r.ports[2].lineSize1, 50.0);
    }
  }
}

TEST_F(JointTablesTest, StraightReducer) {
  // Port 0 and port 2 in line; port 2 is the larger end.
  WriteSizeFile("1\n" + Row({40, 10}, {60}, {0}, {}, "SAME") + Row({50, 20}, {60}, {0}, {}, "LARGE"));
  struct Case {
    const char* what;
    double size0, size2;
    bool largerFirst;
    const char* name;
    EntityId route0;
    double size1After;  // port 1 takes port 2's size
  };
  // Before matching, port 1 receives port 2's size and port 2 is left with 0, which fits the 60
  // and 0 in the rows. With the setting off, port 2 first takes port 0's size, so 40 and 50 end as
  // 40 in ports 0 and 1. With it on, 50 moves to port 0 together with its route and 40 goes to
  // port 1. When port 0 is already the larger, the routes stay where they are.
  const Case cases[] = {
      {"off: one size for both ends", 40, 50, false, "SAME", 100, 40},
      {"on: the larger end goes to port 0", 40, 50, true, "LARGE", 102, 40},
      {"on: the larger end is port 0 already", 50, 40, true, "LARGE", 100, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An absent setting counts as off, so removing it is enough for the first case.
    IniCtrl::Store().Remove("SEdanochionoff");
    if (c.largerFirst) SetIniDouble("SEdanochionoff", 1);
    JointWorkRecord r = Record(4);
    Connect(&r, 0, 0, c.size0);
    Connect(&r, 2, 0, c.size2);
    ASSERT_EQ(ReadJointSizes(&r), 0);
    EXPECT_STREQ(r.sizeName, c.name);
    EXPECT_EQ(r.ports[0].routeId, c.route0);
    EXPECT_EQ(r.ports[1].size1, c.size1After);
    EXPECT_EQ(r.ports[2].size1, 0.0);
    if (c.route0 == 102) {
      // The exchanged ports run the other way: port 0 now ends at the joint.
      EXPECT_EQ(r.ports[0].end1[0], 0.0);
      EXPECT_EQ(r.ports[0].end2[0], 100.0);
      EXPECT_EQ(r.ports[2].routeId, 100u);
      EXPECT_EQ(r.ports[2].end1[0], -100.0);
      EXPECT_EQ(r.ports[2].end2[0], 0.0);
    }
  }
}

TEST_F(JointTablesTest, PortLineGapScaleAndBendRadius) {
  // Gaps: 10 for steel, code 8, size 50; 4 for steel, code 5, size 25.
  char name[40];
  // The name holds material and line code in three digits each, here space811_008.tb. These tables
  // are in the installation folder, unlike the other tables of these tests.
  std::snprintf(name, sizeof name, "space%03d_%03d.tb", kSteel, 8);
  // The second column is the size and the third the gap. The row for 40 comes first with a gap of
  // 99, which would be obvious in the results if the size were not compared.
  WriteInstall(name, "0 40 99\n0 50 10\n");
  std::snprintf(name, sizeof name, "space%03d_%03d.tb", kSteel, 5);
  WriteInstall(name, "0 25 4\n");
  struct Case {
    const char* what;
    int code0;  // line code of the main port's group
    bool dummy;
    double bendRadius;
    double lsun;
    double length0, fourth0, length2, fourth2;
    double bendAfter, lsunAfter;
  };
  // Half the gap is added to the length and taken from the fourth value: port 0 gets 20 + 5 = 25
  // and 8 - 5 = 3, port 2 gets 30 + 2 = 32 and 6 - 2 = 4. A bend radius of -6 then lengthens the
  // code 8 line by 6 to 31, or for a dummy part by 3 from 20 to 23. With code 9 the negative
  // radius is set to 0 instead. The lsun case adds 20 to port 0 and 10 to port 2 on top of the
  // gaps, leaves the fourth values alone and ends with lsunScale 2.
  const Case cases[] = {
      {"half gaps", 8, false, 0, 0, 25, 3, 32, 4, 0, 0},
      {"dummy part: no gap", 8, true, 0, 0, 20, 8, 30, 6, 0, 0},
      {"no space table for the code", 9, false, 0, 0, 20, 8, 32, 4, 0, 0},
      {"negative bend radius lengthens a bend line", 8, false, -6, 0, 31, 3, 32, 4, -6, 0},
      {"dummy part: by half the radius", 8, true, -6, 0, 23, 8, 30, 6, -6, 0},
      {"no bend line: the radius becomes 0", 9, false, -6, 0, 20, 8, 32, 4, 0, 0},
      {"a positive radius stays", 9, false, 6, 0, 20, 8, 32, 4, 6, 0},
      {"lsun: half of it for every port with a length", 8, false, 0, 80, 45, 3, 42, 4, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set in both directions, because the mark belongs to the part number and would otherwise
    // carry over from a dummy case to the next one.
    SetDummyPart(kPart, c.dummy);
    WriteSizeFile("1\n" + Row({50, 20, 8, c.code0}, {}, {25, 30, 6, 5}, {}, "G"));
    JointWorkRecord r = Record(3);
    r.bendRadius = c.bendRadius;
    r.lsunScale = c.lsun;
    Connect(&r, 0, 0, 50);
    Connect(&r, 2, 90, 25);
    ASSERT_EQ(ReadJointSizes(&r), 0);
    EXPECT_EQ(r.ports[0].lineLength, c.length0);
    EXPECT_EQ(r.ports[0].lineValue3, c.length0);
    EXPECT_EQ(r.ports[0].lineValue4, c.fourth0);
    EXPECT_EQ(r.ports[2].lineLength, c.length2);
    EXPECT_EQ(r.ports[2].lineValue3, c.length2);
    EXPECT_EQ(r.ports[2].lineValue4, c.fourth2);
    // The empty ports have no length and no gap.
    EXPECT_EQ(r.ports[1].lineLength, 0.0);
    EXPECT_EQ(r.bendRadius, c.bendAfter);
    EXPECT_EQ(r.lsunScale, c.lsunAfter);
  }
}

TEST_F(JointTablesTest, SizeConversionAndItsFallback) {
  // Steel sizes are of size system 1, the part's of system 2.
  SetMaterialClass(kSteel, 3, 0x1);
  WriteSystem("ksiztype.tb", std::to_string(kSteel) + " STEEL 1\n");
  WriteSystem("bsiztype.tb", "1500 JNT 2\n");
  // Steel sizes 15, 25 and 50 correspond to 20, 32 and 65 in the part's size system.
  const std::string ksizch =
      "15 15 20 -1 -1 -1 -1 -1 -1 -1\n"
      "25 25 32 -1 -1 -1 -1 -1 -1 -1\n"
      "50 50 65 -1 -1 -1 -1 -1 -1 -1\n";
  struct Case {
    const char* what;
    bool table;
    std::string rows;
    int status;
    const char* name;
    double line0, line2;
  };
  // The joint is 50 by 25, which converts to 65 by 32. CONV equals that, so the ports keep 50 and
  // 25. BACK offers 40 for the branch; 40 is not in the table, and the port gets 50, the steel
  // size of the next larger entry 65. If there is no conversion table or no row fits the converted
  // sizes, a second pass compares 50 and 25 directly and finds RAW.
  const Case cases[] = {
      {"converted sizes match; the ports keep their own", true,
       Row({65}, {}, {32}, {}, "CONV") + Row({50}, {}, {25}, {}, "RAW"), 0, "CONV", 50, 25},
      {"a larger row size is converted back", true, Row({65}, {}, {40}, {}, "BACK"), 0, "BACK", 50, 50},
      {"without the conversion table: unconverted", false,
       Row({65}, {}, {32}, {}, "CONV") + Row({50}, {}, {25}, {}, "RAW"), 0, "RAW", 50, 25},
      {"unconverted when the converted sizes match no row", true, Row({50}, {}, {25}, {}, "RAW"), 0, "RAW", 50, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removed for each case, so the one without a conversion table cannot pick up the file of the
    // case before.
    std::remove((system_ + "ksizch.tb").c_str());
    if (c.table) WriteSystem("ksizch.tb", ksizch);
    WriteSizeFile("1\n" + c.rows);
    JointWorkRecord r = Record(3);
    Connect(&r, 0, 0, 50);
    Connect(&r, 2, 90, 25);
    EXPECT_EQ(ReadJointSizes(&r), c.status);
    EXPECT_STREQ(r.sizeName, c.name);
    EXPECT_EQ(r.ports[0].lineSize1, c.line0);
    EXPECT_EQ(r.ports[2].lineSize1, c.line2);
  }
  // One pass with conversion returns the conversion's failure.
  std::remove((system_ + "ksizch.tb").c_str());
  JointWorkRecord r = Record(3);
  Connect(&r, 0, 0, 50);
  // Here the failure reaches the caller; ReadJointSizes with the same missing table goes on to the
  // unconverted pass instead.
  EXPECT_EQ(ReadJointSizeFile(&r, true), 721433);
  // A failed fallback leaves the record as the second pass left it.
  WriteSystem("ksizch.tb", ksizch);
  // The minus sign matters: with equal sizes demanded, the converted branch 32 does not fit 99,
  // whereas a first line of 3 would accept the row as large enough. The unconverted pass fails on
  // the main size, 50 against 65. The variant 3 found afterwards comes from this first line.
  WriteSizeFile("-3\n" + Row({65}, {}, {99}, {}, "NONE"));
  Connect(&r, 2, 90, 25);
  EXPECT_EQ(ReadJointSizes(&r), kJointSizeNoRow);
  EXPECT_EQ(r.figureVariant, 3);
}

TEST_F(JointTablesTest, TheSizeFileNameGoesThroughTheTableChange) {
  WriteSizeFile("1\n" + Row({50}, {}, {25}, {}, "PLAIN"));
  WriteSystem("j007U.sz", "1\n" + Row({50}, {}, {25}, {}, "CHANGED"));
  std::string header;
  // The entries of tablechg.kh begin after ten header lines.
  for (int i = 0; i < 10; ++i) header += "header\n";
  struct Case {
    const char* what;
    std::optional<double> standard;  // "Khsiyoubangou"
    bool table;
    const char* name;
  };
  // The name is changed only if both the standard and the table are present. Standard 1 then leads
  // from j007T.sz to the entry numbered 1, j007U.sz. If either is missing, the plain name is used
  // and the call still returns 0.
  const Case cases[] = {
      {"no standard", {}, true, "PLAIN"},
      {"standard 1", 1.0, true, "CHANGED"},
      {"standard 1 without tablechg.kh", 1.0, false, "PLAIN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IniCtrl::Store().Remove("Khsiyoubangou");
    if (c.standard) SetIniDouble("Khsiyoubangou", *c.standard);
    std::remove((system_ + "tablechg.kh").c_str());
    if (c.table) WriteSystem("tablechg.kh", header + "j007T.sz 0\nj007U.sz 1\n");
    JointWorkRecord r = Record(3);
    Connect(&r, 0, 0, 50);
    Connect(&r, 2, 90, 25);
    EXPECT_EQ(ReadJointSizes(&r), 0);
    EXPECT_STREQ(r.sizeName, c.name);
  }
}

// ---- Roles of ports 0 and 2 ------------------------------------------------------------------------

TEST_F(JointTablesTest, CheckBranchSizeOrder) {
  struct Case {
    const char* what;
    int variant;
    int kind;
    bool largerFirst;
    double size0, size2;
    int result;
    int variantAfter;
    double size2After, size3After;
  };
  // A result of 1 goes with a negative variant. A tee (kind 9) of variant 1 gives it whichever
  // size is larger, and sets ports 2 and 3 to the larger of the two sizes, 50, unless the
  // larger-end-first setting is on. Variant 2 needs a branch strictly larger than the main size:
  // 50 against 25 gives -2, while 50 against 50 leaves 2. A negative variant loses its sign and
  // gives 0, even with a larger branch.
  const Case cases[] = {
      {"tee of variant 1: the branches take the larger size", 1, 9, false, 50, 25, 1, -1, 50, 50},
      {"tee of variant 1, larger branch", 1, 9, false, 25, 50, 1, -1, 50, 50},
      {"tee of variant 1, larger end first: sizes stay", 1, 9, true, 50, 25, 1, -1, 25, 7},
      {"variant 1, another kind", 1, 3, false, 25, 50, 0, 1, 50, 7},
      {"variant 2, larger branch", 2, 3, false, 25, 50, 1, -2, 50, 7},
      {"variant 2, equal sizes", 2, 3, false, 50, 50, 0, 2, 50, 7},
      {"variant 0", 0, 3, false, 25, 50, 0, 0, 50, 7},
      {"negative variant", -3, 3, false, 25, 50, 0, 3, 50, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IniCtrl::Store().Remove("SEdanochionoff");
    if (c.largerFirst) SetIniDouble("SEdanochionoff", 1);
    JointWorkRecord r = Record(c.kind);
    r.figureVariant = c.variant;
    r.ports[0].size1 = c.size0;
    r.ports[2].size1 = c.size2;
    // The 7 matches no other size, so it shows whether port 3 was overwritten. The ports need no
    // routes here, as the sizes alone decide.
    r.ports[3].size1 = 7;
    EXPECT_EQ(CheckBranchSizeOrder(&r), c.result);
    EXPECT_EQ(r.figureVariant, c.variantAfter);
    EXPECT_EQ(r.ports[0].size1, c.size0);
    EXPECT_EQ(r.ports[2].size1, c.size2After);
    EXPECT_EQ(r.ports[3].size1, c.size3After);
  }
}

}  // namespace
