// The symbol, mark and line-style tables: line styles, symbol renumbering,
// mark sizes, per-standard symbol files, special joints, valve symbols
// and the cached names of buried parts. Tables are written into temporary
// table folders.
#include "parts/symbol_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "handover/core_tables.h"
#include "parts/layer_reset.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/parts/table_folder_test.h"
#include "tests/support/temp_folder.h"

namespace {

const std::string kTenHeaderLines = "h1\nh2\nh3\nh4\nh5\nh6\nh7\nh8\nh9\nh10\n";

class SymbolTablesTest : public TableFolderTest {
 protected:
  SymbolTablesTest() : TableFolderTest(ResetSymbolTableCaches) {}
};

// ---- Line styles
// ------------------------------------------------------------------------------------

TEST_F(SymbolTablesTest, LineStylesFromNumbersAndNames) {
  Install("utansty.tp", "2 dotdashed\n2 5\n3\nx y\n  4\tsolid extra\n1 unknownname\n");
  struct Case {
    int32_t n;
    int status;
    int32_t code;
  };
  const Case cases[] = {
      {1, 0, (2 << 8) | 3},  // a line-type name goes through MakeStyleCode
      {2, 0, 0x205},         // a numeric type
      {3, kUtanstyBadLine, 0}, {4, kUtanstyBadLine, 0}, {5, 0, (4 << 8) | 1},  // blanks and extra fields do not matter
      {6, 0, 1 << 8},                                                          // an unknown name has line type 0
      {7, kUtanstyNoLine, 0},  {0, kUtanstyNoLine, 0},  {-3, kUtanstyNoLine, 0},
  };
  for (const Case& c : cases) {
    int32_t code = -1;
    EXPECT_EQ(ReadUtanstyTable(c.n, &code), c.status) << "line " << c.n;
    EXPECT_EQ(code, c.code) << "line " << c.n;
  }
}

TEST_F(SymbolTablesTest, MissingLineStyleTableIsReported) {
  RecordingMessages messages;
  int32_t code = -1;
  EXPECT_EQ(ReadUtanstyTable(1, &code), kUtanstyMissing);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(messages.FailTextsUtf8().size(), 1u);
  EXPECT_EQ(messages.FailTextsUtf8()[0], temp_.path() + "/inst/utansty.tp" + "を開くことが出来ませんでした");
  ASSERT_EQ(messages.Events().size(), 1u);
  EXPECT_EQ(messages.Events()[0].value, 0);                // kind
  EXPECT_EQ(messages.Events()[0].total, kUtanstyMissing);  // value
}

// ---- Symbol renumbering
// -------------------------------------------------------------------------------

TEST_F(SymbolTablesTest, SymbolRenumbering) {
  // A row inside the ten header lines never counts.
  System("kigouchg.kh", "5 999\n" + kTenHeaderLines.substr(3) + "5 50\nbad row\n7 70\n5 51\n");
  struct Case {
    int32_t symbol;
    int status;
    int32_t result;
  };
  const Case cases[] = {
      {5, 0, 50},  // the first row of a number counts
      {7, 0, 70},
      {8, kKigouchgNotListed, 8},
  };
  for (const Case& c : cases) {
    int32_t symbol = c.symbol;
    EXPECT_EQ(ReadKigouchgTable(&symbol), c.status) << c.symbol;
    EXPECT_EQ(symbol, c.result) << c.symbol;
  }
}

TEST_F(SymbolTablesTest, SymbolRenumberingFailures) {
  int32_t symbol = 5;
  EXPECT_EQ(ReadKigouchgTable(&symbol), kKigouchgMissing);
  System("kigouchg.kh", "1\n2\n3\n4\n5\n6\n7\n8\n9\n");
  EXPECT_EQ(ReadKigouchgTable(&symbol), kKhHeaderShort);
  EXPECT_EQ(symbol, 5);
}

// ---- Mark sizes
// ---------------------------------------------------------------------------------------

TEST_F(SymbolTablesTest, MarkSpacing) {
  int32_t kind = -1;
  double size = -1;
  EXPECT_EQ(ReadMarkTable(0, &kind, &size), 0);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(size, 40.0);
  SetIniDouble("Kkankaku", 25.0);
  EXPECT_EQ(ReadMarkTable(0, &kind, &size), 0);
  EXPECT_EQ(size, 25.0);
}

// Other marks: family t + 1 with t = symbol / 1000, hundreds digit h, and
// the scale class of "Kscale" against the family's two thresholds.
TEST_F(SymbolTablesTest, MarkSizesByFamilyAndScale) {
  SetIniDouble("Syuku30", 40.0);
  SetIniDouble("Syuku31", 60.0);
  SetIniDouble("Ksiz303", 3.0);
  SetIniDouble("Ksiz313", 7.0);
  SetIniDouble("Ksiz399", 9.0);
  SetIniDouble("Ksiz102", 12.0);
  SetIniDouble("Ksiz905", 95.0);
  struct Case {
    double scale;  // 0: "Kscale" missing (50)
    int32_t symbol;
    int32_t kind;
    double size;
  };
  const Case cases[] = {
      {40, 2350, 101, 3.0},    // at the first threshold: class 0
      {0, 2350, 101, 7.0},     // 50 lies above 40, not above 60: class 1
      {60, 2350, 101, 7.0},    // at the second threshold: still class 1
      {60.5, 2999, 101, 9.0},  // above both: class 9
      {0, 100, 101, 4.0},      // t 0, h 1: kind 101; "Ksiz101" missing gives 4
      {0, 250, 100, 12.0},     // thresholds missing (50): scale 50 is class 0
      {60, 250, 100, 4.0},     // class 9 of family 1: "Ksiz192" missing
      {0, 8500, 100, 95.0},    // family 9
      {0, -50, 100, 4.0},      // t 0, h 0
  };
  for (const Case& c : cases) {
    if (c.scale > 0) {
      SetIniDouble("Kscale", c.scale);
    } else {
      IniCtrl::Store().Remove("Kscale");
    }
    int32_t kind = -1;
    double size = -1;
    EXPECT_EQ(ReadMarkTable(c.symbol, &kind, &size), 0) << c.symbol;
    EXPECT_EQ(kind, c.kind) << c.symbol << " at " << c.scale;
    EXPECT_EQ(size, c.size) << c.symbol << " at " << c.scale;
  }
}

TEST_F(SymbolTablesTest, MarkNumbersOutsideTheFamilies) {
  for (const int32_t symbol : {9000, 12345, -150, -1000}) {
    int32_t kind = -1;
    double size = -1;
    EXPECT_EQ(ReadMarkTable(symbol, &kind, &size), kMarkBadSymbol) << symbol;
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(size, 0.0);
  }
}

// Joint marks take family 2 and their group in the section "図面記号" of
// "Mark.tb": the number of group lines before the symbol, minus one.
TEST_F(SymbolTablesTest, JointMarkGroupsFromMarkTable) {
  System("Mark.tb", Utf8ToSjis("1,その他\n"
                               "2,g\n"
                               "2,g\n"
                               "3,x,4200\n"  // outside the section, still ends the search
                               "1,図面記号\n"
                               "3,a,1050\n"  // before any group: -1
                               "2,first\n"
                               "3,a,1001\n"
                               "2,second\n"
                               "3,b,1100\n"
                               "x,not a line\n"
                               "1,次\n"
                               "2,later\n"
                               "3,c,1200\n"));
  SetIniDouble("Ksiz200", 100.0);
  SetIniDouble("Ksiz201", 101.0);
  SetIniDouble("Ksiz20-1", 99.0);
  SetIniDouble("Ksiz208", 108.0);
  SetIniDouble("Ksiz218", 118.0);
  SetDakutairuTugiteKigouNumber(7777, true);
  struct Case {
    int32_t symbol;
    double size;
  };
  const Case cases[] = {
      {1001, 100.0},  // one group counted: g 0
      {1100, 101.0},  // two groups: g 1
      {1050, 99.0},   // none yet: g -1
      {4200, 99.0},   // found before the section (no group counted): g -1
      {1200, 100.0},  // past the section: not found, g 0
      {1699, 100.0},  // not listed: g 0
      {7777, 108.0},  // a ductile-iron joint symbol: g 8, the table is not searched
  };
  for (const Case& c : cases) {
    int32_t kind = -1;
    double size = -1;
    EXPECT_EQ(ReadMarkTable(c.symbol, &kind, &size), 0) << c.symbol;
    EXPECT_EQ(kind, 100) << c.symbol;
    EXPECT_EQ(size, c.size) << c.symbol;
  }
  // A larger scale moves the joint marks to class 1.
  SetIniDouble("Kscale", 80.0);
  SetIniDouble("Syuku21", 100.0);
  int32_t kind = 0;
  double size = 0;
  EXPECT_EQ(ReadMarkTable(7777, &kind, &size), 0);
  EXPECT_EQ(size, 118.0);
}

TEST_F(SymbolTablesTest, JointMarksWithoutMarkTable) {
  SetIniDouble("Ksiz200", 100.0);
  int32_t kind = -1;
  double size = -1;
  EXPECT_EQ(ReadMarkTable(4499, &kind, &size), 0);
  EXPECT_EQ(kind, 100);
  EXPECT_EQ(size, 100.0);
}

// ---- Symbol files per job standard
// ------------------------------------------------------------------

class TablechgTest : public SymbolTablesTest {
 protected:
  void WriteTable(const std::string& rows) { System("tablechg.kh", kTenHeaderLines + rows); }
  // Runs the look-up on a copy of `path` in a 260-byte buffer.
  int Run(const std::string& path, std::string* result, size_t size = 260) {
    char buffer[260];
    CopyBounded(buffer, sizeof buffer, path);
    const int status = ReadTablechgTable(buffer, size);
    *result = buffer;
    return status;
  }
};

TEST_F(TablechgTest, ReplacesTheFileNameOfTheStandard) {
  WriteTable(
      "sys/other.tb 0\n"
      "x/a.tb 1\n"
      "garbage\n"
      "sys/Valve.TB 0\n"
      "sub/valve_s1.tb 1\n"
      "sub/valve_s2.tb 2\n");
  SetIniDouble("Khsiyoubangou", 2.0);
  std::string result;
  EXPECT_EQ(Run("C:\\data\\table\\valve.tb", &result), 0);
  EXPECT_EQ(result, "C:\\data\\table\\valve_s2.tb");
  SetIniDouble("Khsiyoubangou", 1.9);  // truncated to 1
  EXPECT_EQ(Run("D:valve.tb", &result), 0);
  EXPECT_EQ(result, "D:valve_s1.tb");
  EXPECT_EQ(Run("/home/u/tables/VALVE.tb", &result), 0);
  EXPECT_EQ(result, "/home/u/tables/valve_s1.tb");
}

// A CP932 character whose trail byte is 0x5C ('\') is no separator.
TEST_F(TablechgTest, DoubleByteNamesKeepTheirTrailBytes) {
  const std::string hyou = Utf8ToSjis("表");  // 0x95 0x5C
  ASSERT_EQ(hyou, "\x95\x5C");
  WriteTable("x/" + hyou + ".tb 0\ny/" + hyou + "2.tb 1\n");
  SetIniDouble("Khsiyoubangou", 1.0);
  std::string result;
  EXPECT_EQ(Run("C:\\" + hyou + "\\" + hyou + ".tb", &result), 0);
  EXPECT_EQ(result, "C:\\" + hyou + "\\" + hyou + "2.tb");
}

TEST_F(TablechgTest, NoStandardNumberLeavesThePath) {
  std::string result;
  for (const double spec : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN()}) {
    SetIniDouble("Khsiyoubangou", spec);
    EXPECT_EQ(Run("C:\\t\\valve.tb", &result), 0) << spec;
    EXPECT_EQ(result, "C:\\t\\valve.tb");
  }
  IniCtrl::Store().Remove("Khsiyoubangou");
  EXPECT_EQ(Run("C:\\t\\valve.tb", &result), 0);  // no table needed
}

TEST_F(TablechgTest, Failures) {
  SetIniDouble("Khsiyoubangou", 3.0);
  std::string result;
  EXPECT_EQ(Run("C:\\t\\valve.tb", &result), kTablechgMissing);

  System("tablechg.kh", "1\n2\n3\nvalve.tb 0\n5\n6\n7\n8\n9\n");
  EXPECT_EQ(Run("C:\\t\\valve.tb", &result), kTablechgHeaderShort);

  struct Case {
    const char* rows;
    int status;
  };
  const Case cases[] = {
      {"other.tb 0\nv1.tb 1\n", kTablechgNotFound},
      {"valve.tb 1\nv1.tb 1\nv2.tb 2\nv3.tb 3\n", kTablechgNotFound},  // flag 0 opens a group
      {"valve.tb 0\nv1.tb 1\nv2.tb 2\n", kTablechgGroupShort},
      {"valve.tb 0\nv1.tb 1\nv2.tb\nv3.tb 3\n", kTablechgBadRow},
      {"valve.tb 0\nv1.tb 1\nv2.tb 0\nv3.tb 3\n", kTablechgZeroFlag},
      {"valve.tb 0\nv1.tb 1\nv2.tb 2\nv3.tb 3\n", 0},
  };
  for (const Case& c : cases) {
    WriteTable(c.rows);
    EXPECT_EQ(Run("C:\\t\\valve.tb", &result), c.status) << c.rows;
    EXPECT_EQ(result, c.status == 0 ? "C:\\t\\v3.tb" : "C:\\t\\valve.tb") << c.rows;
  }
  // A replacement that would not fit the caller's buffer is refused whole.
  WriteTable("valve.tb 0\nv1.tb 1\nv2.tb 2\na_much_longer_name.tb 3\n");
  EXPECT_EQ(Run("C:\\t\\valve.tb", &result, 16), kTablechgPathTooLong);
  EXPECT_EQ(result, "C:\\t\\valve.tb");
}

// ---- Special joints
// -----------------------------------------------------------------------------------

TEST_F(SymbolTablesTest, SpecialJointValues) {
  System("tokusyu.kh", kTenHeaderLines + "11 9 9 9 9\n12 1 2\n12 1 2 3 4\n12 5 6 7 8\n");
  SetIniDouble("Khsiyoubangou", 1.0);
  struct Case {
    int32_t joint;
    TokusyuJoint record;
    int status;
    int32_t out[5];
  };
  const Case cases[] = {
      {12, {2, {5, 0, 7, 0}}, 0, {12, 1, 0, 3, 0}},  // empty ports give 0
      {12, {2, {5, 6, 7, 8}}, 0, {12, 1, 2, 3, 4}},  // the first full row counts
      {12, {1, {5, 6, 7, 8}}, 0, {12, 0, 0, 0, 0}},  // kind 1: nothing read
      {13, {2, {5, 6, 7, 8}}, kTokusyuNotListed, {13, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    int32_t out[5] = {-1, -1, -1, -1, -1};
    EXPECT_EQ(ReadTokusyuTable(c.joint, c.record, out), c.status) << c.joint;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], c.out[i]) << c.joint << " value " << i;
  }
}

TEST_F(SymbolTablesTest, SpecialJointFailures) {
  const TokusyuJoint joint{2, {1, 1, 1, 1}};
  int32_t out[5];
  // Without a standard number the table is not needed.
  EXPECT_EQ(ReadTokusyuTable(12, joint, out), 0);
  SetIniDouble("Khsiyoubangou", 1.0);
  EXPECT_EQ(ReadTokusyuTable(12, joint, out), kTokusyuMissing);
  EXPECT_EQ(out[0], 12);
  System("tokusyu.kh", "12 1 2 3 4\n");
  EXPECT_EQ(ReadTokusyuTable(12, joint, out), kKhHeaderShort);
}

// ---- Valve symbols
// ------------------------------------------------------------------------------------

TEST_F(SymbolTablesTest, ValveSymbolColumns) {
  System("ubenkigo.tb",
         "3 1 2 3\n3 31 32 33 34 35 36 37 38 39\n3 0 0 0 0 0 0 0 0 0\n"
         "4 41 42 43 44 45 46 47 48 49\n");
  struct Case {
    int32_t valve;
    int column;
    int status;
    int32_t out;
  };
  const Case cases[] = {
      {3, 0, 0, 3},
      {3, 1, 0, 31},
      {3, 9, 0, 39},
      {4, 5, 0, 45},
      {5, 1, kUbenkigoNotListed, 0},
      {3, 10, kUbenkigoBadColumn, 0},
      {3, -1, kUbenkigoBadColumn, 0},
  };
  for (const Case& c : cases) {
    int32_t out = -1;
    EXPECT_EQ(ReadUbenkigoTable(c.valve, c.column, &out), c.status) << c.valve << "/" << c.column;
    EXPECT_EQ(out, c.out) << c.valve << "/" << c.column;
  }
}

TEST_F(SymbolTablesTest, MissingValveTable) {
  int32_t out = -1;
  EXPECT_EQ(ReadUbenkigoTable(3, 1, &out), kUbenkigoMissing);
  EXPECT_EQ(out, 0);
}

// ---- Names of buried parts
// ----------------------------------------------------------------------------

TEST_F(SymbolTablesTest, BuriedPartNames) {
  System("buribzi.tb",
         "1,2,3,50,0,plain\n"
         "1,2,3,50,0,second\n"
         "1,2,3,50.0001,0,near\n"
         "1,2,4,0,0,\"quoted\"\n"
         "1,2,5,0,0,\"\n"
         "1,2,6,nan,0,bad\n"
         "1,2,7,0\n"
         "2,0,0,1.5,2.5,sized\n");
  struct Case {
    int32_t k1, k2, k3;
    double k4, k5;
    int status;
    const char* name;
  };
  const Case cases[] = {
      {1, 2, 3, 50, 0, 0, "plain"},  // a repeated key keeps its first name
      {1, 2, 3, 50.0001, 0, 0, "near"},
      {1, 2, 3, 50.00001, 0, kBuribziNotFound, ""},  // keys compare exactly
      {1, 2, 4, 0, 0, 0, "quoted"},
      {1, 2, 5, 0, 0, 0, "\""},  // a lone quote stays
      {1, 2, 6, std::nan(""), 0, kBuribziNotFound, ""},
      {1, 2, 7, 0, 0, kBuribziNotFound, ""},
      {2, 0, 0, 1.5, 2.5, 0, "sized"},
  };
  for (const Case& c : cases) {
    char text[1024] = "untouched";
    EXPECT_EQ(ReadBuribziTable(c.k1, c.k2, c.k3, c.k4, c.k5, text, sizeof text), c.status) << c.k3;
    EXPECT_STREQ(text, c.name) << c.k3;
  }
  // A short buffer gets the name cut and terminated.
  char small[4];
  EXPECT_EQ(ReadBuribziTable(1, 2, 3, 50, 0, small, sizeof small), 0);
  EXPECT_STREQ(small, "pla");
}

TEST_F(SymbolTablesTest, BuriedPartTableIsReadOncePerProcess) {
  char text[1024];
  EXPECT_EQ(ReadBuribziTable(1, 1, 1, 0, 0, text, sizeof text), kBuribziMissing);
  System("buribzi.tb", "1,1,1,0,0,first\n");
  EXPECT_EQ(ReadBuribziTable(1, 1, 1, 0, 0, text, sizeof text), 0);
  EXPECT_STREQ(text, "first");
  System("buribzi.tb", "1,1,1,0,0,changed\n");
  EXPECT_EQ(ReadBuribziTable(1, 1, 1, 0, 0, text, sizeof text), 0);
  EXPECT_STREQ(text, "first");
  ResetSymbolTableCaches();
  EXPECT_EQ(ReadBuribziTable(1, 1, 1, 0, 0, text, sizeof text), 0);
  EXPECT_STREQ(text, "changed");
}

TEST_F(SymbolTablesTest, BuriedPartNamesAreBounded) {
  System("buribzi.tb", "no rows here\n");
  char text[1024];
  EXPECT_EQ(ReadBuribziTable(1, 1, 1, 0, 0, text, sizeof text), kBuribziNotFound);
  ResetSymbolTableCaches();
  System("buribzi.tb", "1,1,1,0,0," + std::string(3000, 'n') + "\n");
  EXPECT_EQ(ReadBuribziTable(1, 1, 1, 0, 0, text, sizeof text), 0);
  EXPECT_EQ(std::string(text), std::string(kMaxBuribziName, 'n'));
}

}  // namespace
