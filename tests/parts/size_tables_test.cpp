// Size, inch and insulation tables read from a temporary system folder
// (6) and installation folder (11), with the process-wide maps they keep.
#include "parts/size_tables.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "handover/material_classes.h"
#include "parts/layer_reset.h"
#include "parts/table_files.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "tests/support/temp_folder.h"

namespace {

// Each test writes small text tables into a temporary folder, calls a reader with chosen keys and
// compares the status and every output with values worked out from those rows. Folder 6 points to
// sys and folder 11 to inst, so a table's subfolder decides whether its reader finds it. Some
// readers keep what they have read for the whole process, so the caches are emptied before and
// after each test. Outputs are often preset to impossible values, which shows whether a reader
// wrote them or left them alone.
class SizeTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPartsLayer();
    ResetSizeTableCaches();
    SetSettingsHomeForTest(temp_.path().c_str());
    for (const char* sub : {"sys", "inst"}) MakeDirectories((temp_.path() + "/" + sub).c_str());
    RegCtrl::SetRegString(6, (temp_.path() + "/sys/").c_str());
    RegCtrl::SetRegString(11, (temp_.path() + "/inst/").c_str());
  }
  // Without this, tables kept from the temporary folder would still answer in later tests of the
  // same process.
  void TearDown() override {
    ResetSizeTableCaches();
    ResetPartsLayer();
  }
  // The relative path starts with sys/ or inst/, which picks the settings folder the table is
  // found through.
  void Write(const std::string& relative, const std::string& content) {
    WriteWholeFile(temp_.path() + "/" + relative, content);
  }

  TempFolder temp_;
};

// ---- Insulation ------------------------------------------------------------------------------------

TEST_F(SizeTablesTest, InsulationThickness) {
  // The first row whose size reaches the asked one answers: 80 passes 50 and stops at 100, giving
  // 25. For 120 the key 0 row ends the search with 40, so the 200 row is not reached. Lines that
  // do not begin with numbers are passed over.
  Write("sys/udan0012.tb", "// size thickness\n50 20\nbad line\n100 25\n0 40\n200 99\n");
  Write("sys/udan0013.tb", "50 20\n100 25\n");
  struct Case {
    int table;
    double size;
    double thickness;
  } cases[] = {
      {12, 30, 20},   {12, 50, 20},   {12, 80, 25}, {12, 120, 40},  // key 0 stops the search
      {13, 300, 25},                                                // no row stops: the last row
      {-25, 999, 25},                                               // fixed thickness
      {0, 50, 0},     {10000, 50, 0}, {14, 50, 0},                  // no table
  };
  for (const Case& c : cases) {
    // The preset -1 shows that a table number without a table really writes 0, since the status is
    // 0 in that case too.
    double t = -1;
    EXPECT_EQ(ReadInsulationThickness(c.table, c.size, &t), 0);
    EXPECT_EQ(t, c.thickness) << c.table << " " << c.size;
  }
}

TEST_F(SizeTablesTest, UdanTableFolders) {
  // The path is built from the number alone, before any such file exists. Numbers from somewhere
  // above 8999 and up to at least 9500 go to the installation folder, lower ones to the system
  // folder.
  std::string path;
  EXPECT_EQ(GetUdanTablePath(9500, &path), 0);
  EXPECT_EQ(path, temp_.path() + "/inst/udan9500.tb");
  EXPECT_EQ(GetUdanTablePath(8999, &path), 0);
  EXPECT_EQ(path, temp_.path() + "/sys/udan8999.tb");
  Write("inst/udan9500.tb", "100 30\n");
  double t = 0;
  ReadInsulationThickness(9500, 50, &t);
  EXPECT_EQ(t, 30);
}

// ---- Pipe size tables ------------------------------------------------------------------------------

TEST_F(SizeTablesTest, PipeSizeRowAndShift) {
  // The header gives the type and two words. A row holds 14 numbers: the nominal size, nine sizes,
  // the row value and three group values. In the row of nominal 0 the first two group values, 15
  // and 25, are the sizes at which selectors 1 and 2 start.
  Write("inst/upipe01.tb",
        "text before the header\n"
        "3 SGP JIS\n"
        "0 0 0 0 0 0 0 0 0 0 0 15 25 0\n"
        "20 1 2 3 4 5 6 7 8 9 5 11 12 13\n"
        "25 10 15 20 25 32 40 50 65 99 6 21 22 23\n"
        "short row 1 2\n");
  int type = -1, rowValue = -1;
  std::string w1, w2;
  double sizes[10], group[5];
  const std::string name = "/nowhere/upipe01.tb";  // found in folder 11 by its "upipe" part
  ASSERT_EQ(ReadPipeSizeTable(name.c_str(), 20, &type, &w1, &w2, sizes, &rowValue, group, 0), 0);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(w1, "SGP");
  EXPECT_EQ(w2, "JIS");
  EXPECT_EQ(rowValue, 5);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(sizes[k], k == 0 ? 20 : k) << k;
  // The row's last three numbers land in slots 2 to 4; slots 0 and 1 are zero.
  const double wantGroup[5] = {0, 0, 11, 12, 13};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(group[k], wantGroup[k]) << k;

  // Selector 1: the nominal-0 row's 15 is slot 2, so slots 2.. move to 1..
  struct Case {
    int selector;
    double want[10];
  } cases[] = {
      {0, {25, 10, 15, 20, 25, 32, 40, 50, 65, 99}},
      {1, {25, 15, 20, 25, 32, 40, 50, 65, 0, 99}},
      {2, {25, 25, 32, 40, 50, 65, 0, 0, 0, 99}},
  };
  // Selector 2 looks for 25 and finds it in slot 4, so slots 4 to 8 move to 1 to 5 and the freed
  // slots 6 to 8 become 0. The nominal size in slot 0 and the 99 in slot 9 stay put under each
  // selector.
  for (const Case& c : cases) {
    ASSERT_EQ(ReadPipeSizeTable(name.c_str(), 25, &type, &w1, &w2, sizes, &rowValue, group, c.selector), 0);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(sizes[k], c.want[k]) << c.selector << " " << k;
  }
}

TEST_F(SizeTablesTest, PipeSizeFailures) {
  const std::string full = temp_.path() + "/sys/pipes.tb";
  Write("sys/pipes.tb", "1 A B\n20 1 2 3 4 5 6 7 8 9 5 11 12 13\n");
  int type = -1, rowValue = -1;
  std::string w1 = "x", w2 = "y";
  double sizes[10], group[5];
  // The nominal size must match a row; the search does not fall back to the last row as the
  // insulation table does.
  EXPECT_EQ(ReadPipeSizeTable(full.c_str(), 32, &type, &w1, &w2, sizes, &rowValue, group, 1), kPipeSizeNotFound);
  // A table without a nominal 0 row is still read under selector 1. This read also fills the
  // outputs, so the checks after the next call show that a failed open clears them.
  EXPECT_EQ(ReadPipeSizeTable(full.c_str(), 20, &type, &w1, &w2, sizes, &rowValue, group, 1), 0);
  const std::string missing = temp_.path() + "/sys/upipe99.tb";
  EXPECT_EQ(ReadPipeSizeTable(missing.c_str(), 20, &type, &w1, &w2, sizes, &rowValue, group, 1), kPipeSizeFileMissing);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(w1, "");
  EXPECT_EQ(sizes[0], 0);
  EXPECT_EQ(ReadPipeSizeTable(nullptr, 20, &type, &w1, &w2, sizes, &rowValue, group, 1), kPipeSizeFileMissing);

  // A header word longer than kept is cut, not overrun.
  Write("sys/long.tb", "1 " + std::string(5000, 'W') + " B\n");
  const std::string longPath = temp_.path() + "/sys/long.tb";
  // The header is read although no size row follows, hence the status for a size not found. The
  // rest of the long word is skipped as well, otherwise it would turn up as the second word.
  EXPECT_EQ(ReadPipeSizeTable(longPath.c_str(), 20, &type, &w1, &w2, sizes, &rowValue, group, 0), kPipeSizeNotFound);
  EXPECT_EQ(w1.size(), kMaxPipeTableWord);
  EXPECT_EQ(w2, "B");
}

// ---- Size systems ----------------------------------------------------------------------------------

TEST_F(SizeTablesTest, PartSizeSystems) {
  int system = -1;
  // A failed open is not remembered: the file written next is read without a reset.
  EXPECT_EQ(ReadBsiztypeTable(7, &system), kBsiztypeFileMissing);
  Write("sys/bsiztype.tb", "7 valve 3\n7 again 4\n8 big 12\nnot a row\n");
  struct Case {
    int part;
    int status;
    int system;
  } cases[] = {
      {7, 0, 3},  // the first row of a part wins
      {8, kBsiztypeOutOfRange, 12},
      {9, kBsiztypeNotListed, 0},
  };
  // An out of range system is still handed back with its error status, 12 for part 8, while an
  // unlisted part gives 0. Callers have to look at the status before using the number.
  for (const Case& c : cases) {
    EXPECT_EQ(ReadBsiztypeTable(c.part, &system), c.status) << c.part;
    EXPECT_EQ(system, c.system) << c.part;
  }
  // Read once per process: a changed file is not seen until the reset.
  Write("sys/bsiztype.tb", "7 valve 5\n");
  ReadBsiztypeTable(7, &system);
  EXPECT_EQ(system, 3);
  ResetSizeTableCaches();
  ReadBsiztypeTable(7, &system);
  EXPECT_EQ(system, 5);
}

TEST_F(SizeTablesTest, MaterialSizeSystems) {
  // The class is checked before the table: 200 has a row but a duct class, and 300 has no class at
  // all, so both get the same status. The classes must therefore be set before the reads.
  SetMaterialClass(100, 3, 0x1);
  SetMaterialClass(101, 3, 0x1);
  SetMaterialClass(102, 3, 0x1);
  SetMaterialClass(200, 3, 0x0F00);  // rectangular duct: not a pipe material
  int system = -1;
  // Here an absent file gives the same status as an unlisted material, unlike the part table,
  // which has a status of its own for it.
  EXPECT_EQ(ReadKsiztypeTable(100, &system), kKsiztypeNotListed);  // no file yet
  Write("sys/ksiztype.tb", "100 SGP 2\n101 X -1\n200 duct 1\n");
  ResetSizeTableCaches();
  struct Case {
    int material;
    int status;
    int system;
  } cases[] = {
      {100, 0, 2},
      {101, kKsiztypeOutOfRange, -1},
      {102, kKsiztypeNotListed, 0},
      {200, kKsiztypeNoMaterialClass, 0},
      {300, kKsiztypeNoMaterialClass, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadKsiztypeTable(c.material, &system), c.status) << c.material;
    EXPECT_EQ(system, c.system) << c.material;
  }
}

TEST_F(SizeTablesTest, SizeSystemConversion) {
  double out = -5;
  EXPECT_EQ(ReadKsizchTable(0, 20, 1, &out), kKsizchFileMissing);
  EXPECT_EQ(out, 0);
  // Column n holds the size in system n, and -1 means that system has no such size. The search
  // takes the first row that reaches the size in the source column: 1.1 in system 1 passes 0.5 and
  // 1, stops at 1.25 and gives 32 in system 0.
  Write("sys/ksizch.tb",
        "15 0.5 -1 -1 -1 -1 -1 -1 -1 -1\n"
        "20 -1 -1 -1 -1 -1 -1 -1 -1 -1\n"
        "25 1 -1 -1 -1 -1 -1 -1 -1 -1\n"
        "short 1 2\n"
        "32 1.25 -1 -1 -1 -1 -1 -1 -1 -1\n");
  struct Case {
    int from;
    double size;
    int to;
    double want;
  } cases[] = {
      {0, 15, 1, 0.5}, {0, 16, 1, 1},                    // the row of 20 has none: the next given one
      {0, 20, 1, 1},   {1, 1.1, 0, 32}, {0, 40, 1, 40},  // past the end: the size itself
      {0, 20, 2, 20},  {3, 20, 3, 20},  {0, 0, 1, 0},   {-1, 20, 1, 20}, {0, 20, 10, 20},
  };
  // The status is 0 even when nothing could be converted, as with a system outside 0 to 9 or a
  // column of -1 only; the size then comes back unchanged.
  for (const Case& c : cases) {
    EXPECT_EQ(ReadKsizchTable(c.from, c.size, c.to, &out), 0);
    EXPECT_EQ(out, c.want) << c.from << " " << c.size << " " << c.to;
  }
}

// ---- Clearances, size steps, heads -----------------------------------------------------------------

TEST_F(SizeTablesTest, SpaceTableMatchesExactly) {
  // The two numbers, padded to three digits, form the file name. The row of 50.01 is not taken for
  // 50, and of the two rows for 50 the first wins.
  Write("inst/space001_002.tb", "0 50.01 7\n0 50 8\n0 50 9\n");
  double out = -1;
  EXPECT_EQ(ReadSpaceTable(1, 2, 50.0, &out), 0);
  EXPECT_EQ(out, 8);
  EXPECT_EQ(ReadSpaceTable(1, 2, 50.001, &out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(ReadSpaceTable(3, 4, 50.0, &out), 0);  // no file
  EXPECT_EQ(out, 0);
}

TEST_F(SizeTablesTest, SizeSteps) {
  // The second column is compared and returned and the third is the extra value. For 50 the last
  // row sets the size to 60 but has no third number, so the extra stays 4 from the row before.
  Write("sys/uksiz001.sz", "1 20 2\n2 40 4\n3 60\n");
  struct Case {
    double x;
    double size;
    double extra;
  } cases[] = {
      {10, 20, 2}, {40, 40, 4}, {50, 60, 4},  // no row stops: the last values read, the partial row's size among them
  };
  for (const Case& c : cases) {
    double size = -1, extra = -1;
    EXPECT_EQ(ReadSizeStepTable(1, c.x, &size, &extra), 0);
    EXPECT_EQ(size, c.size) << c.x;
    EXPECT_EQ(extra, c.extra) << c.x;
  }
  double size = -1, extra = -1;
  // Without a table the asked size is returned in both outputs, whereas a table with no readable
  // row gives zeros.
  ReadSizeStepTable(2, 33, &size, &extra);  // missing table
  EXPECT_EQ(size, 33);
  EXPECT_EQ(extra, 33);
  Write("sys/uksiz003.sz", "junk\n");
  ReadSizeStepTable(3, 33, &size, &extra);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(extra, 0);
}

TEST_F(SizeTablesTest, HeadSizeTables) {
  std::string rows;
  for (int i = 0; i < 12; ++i) rows += std::to_string(i * 10) + " " + std::to_string(i) + "\n";
  Write("sys/sptable.tb", rows);
  Write("sys/awatbl4.tb", "5 50\n6\n");
  double keys[kHeadSizeEntries], values[kHeadSizeEntries];
  // The key array is also an input, since its first entry selects the table. The -7 selects the
  // normal one and shows that entries beyond the 12 rows are left untouched.
  for (int i = 0; i < kHeadSizeEntries; ++i) keys[i] = values[i] = -7;
  EXPECT_EQ(ReadHeadSizeTable(keys, values), 0);
  for (int i = 0; i < kHeadSizeEntries; ++i) {
    EXPECT_EQ(keys[i], i < 12 ? i * 10 : -7) << i;
    EXPECT_EQ(values[i], i < 12 ? i : -7) << i;
  }

  // Key 0 = 1 selects the foam head table named by "Pawahed".
  SetIniDouble("Pawahed", 4.7);
  keys[0] = 1;
  EXPECT_EQ(ReadHeadSizeTable(keys, values), kHeadSizeTableBad);  // its last line lacks a value
  EXPECT_EQ(keys[0], 5);
  EXPECT_EQ(values[0], 50);
  EXPECT_EQ(keys[1], 6);
  EXPECT_EQ(values[1], 1);  // left as it was
  // The selector has to be set again because the previous read overwrote it with the key 5.
  keys[0] = 1;
  SetIniDouble("Pawahed", 9);
  EXPECT_EQ(ReadHeadSizeTable(keys, values), kHeadSizeTableBad);  // no such file
}

// The scan does not stop at the first key that reaches the count, so the order of entries matters.
// When no key reaches it, as with 11, the value of entry 0 is the answer.
TEST_F(SizeTablesTest, HeadSizeLookup) {
  double keys[kHeadSizeEntries] = {0, 10, 5, 3};
  double values[kHeadSizeEntries] = {100, 1, 2, 3};
  double out = -1;
  EXPECT_EQ(LookupHeadSizeTable(4, keys, values, &out), 0);
  EXPECT_EQ(out, 2);  // keys 10 and 5 reach 4: the later wins
  LookupHeadSizeTable(11, keys, values, &out);
  EXPECT_EQ(out, 100);
}

// ---- Inch names ------------------------------------------------------------------------------------

TEST_F(SizeTablesTest, InchNames) {
  std::string text = "stale";
  EXPECT_EQ(ReadInchTable(15, &text), kInchFileMissing);
  EXPECT_EQ(text, "");
  // The first row of a size wins, and a name that is too long is cut to kMaxInchName. The nan row
  // checks that a size that is not a number matches nothing, not even itself.
  Write("sys/uinch.tb", "15 1/2B\n15 other\n20\n25 " + std::string(3000, 'I') + "\nnan x\n");
  struct Case {
    double size;
    int status;
    std::string text;
  } cases[] = {
      {15, 0, "1/2B"},
      {20, kInchNotListed, ""},  // listed without a name
      {32, kInchNotListed, ""},
      {25, 0, std::string(kMaxInchName, 'I')},
      {std::numeric_limits<double>::quiet_NaN(), kInchNotListed, ""},
  };
  for (const Case& c : cases) {
    // Set anew for each case, so that a failed lookup is seen to clear the text.
    text = "stale";
    EXPECT_EQ(ReadInchTable(c.size, &text), c.status) << c.size;
    EXPECT_EQ(text, c.text) << c.size;
  }
}

}  // namespace
