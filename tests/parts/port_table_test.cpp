// The connection-port table: finding a part's rows, inserting and deleting
// rows with the table kept in name order, rewrites that never leave a
// half-written table, damaged tables, and the port entities made from it.
#include "parts/port_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "parts/layer_reset.h"
#include "parts/table_files.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr char kRowA[] = "A 1.000000 2.000000 1 2 3 4.000000 5.000000 6.000000 7.000000 8.000000 9.000000";
constexpr char kRowB[] = "B 1.500000 2.500000 4 5 6 0.125000 0.250000 0.500000 0.750000 10.000000 20.000000";
constexpr char kRowC[] = "C -1.000000 -2.000000 0 0 0 0.000000 0.000000 0.000000 0.000000 -3.000000 0.000000";

KutidtRecord Record(double x, double y, int kuti, double takasa, double nagasa) {
  KutidtRecord r{};
  r.x = x;
  r.y = y;
  r.kuti = kuti;
  r.kigu[0] = kuti + 1;
  r.kigu[1] = kuti + 2;
  r.kdat[0] = 0.5;
  r.kdat[1] = 1.5;
  r.kdat[2] = 2.5;
  r.kdat[3] = 3.5;
  r.takasa = takasa;
  r.nagasa = nagasa;
  return r;
}

class PortTableTest : public drawingtest::DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    MakeDirectories((temp_.path() + "/sys").c_str());
    MakeDirectories((temp_.path() + "/user/MyTable").c_str());
    RegCtrl::SetRegString(kFolderSystemTables, (temp_.path() + "/sys/").c_str());
    RegCtrl::SetRegString(kFolderUserRoot, (temp_.path() + "/user/").c_str());
  }

  std::string Table() const { return temp_.path() + "/sys/Ukuti003.tb"; }
  void WriteTable(const std::string& content) { WriteWholeFile(Table(), content); }
  std::string ReadTable() const { return ReadWholeFile(Table()); }

  // Some entity in the store, so that new entities can be made.
  void Seed() {
    Make(51);
    StoreAll();
  }

  TempFolder temp_;
};

TEST_F(PortTableTest, TablePathByLibrary) {
  std::string path;
  EXPECT_EQ(GetUkutiTablePath(3, &path), 0);
  EXPECT_EQ(path, temp_.path() + "/sys/Ukuti003.tb");
  EXPECT_EQ(GetUkutiTablePath(105, &path), 0);
  EXPECT_EQ(path, temp_.path() + "/user\\MyTable\\Ukuti105.tb");
  RegCtrl::SetRegString(kFolderSystemTables, "");
  EXPECT_EQ(GetUkutiTablePath(3, &path), -1);
  EXPECT_EQ(path, "");
}

TEST_F(PortTableTest, FindsTheKthRowOfThePart) {
  WriteTable(std::string(kRowA) + "\n" + kRowB + "\r\n" + "garbage line\n" + kRowC + "\n" +
             "B 9 9 9 9 9 9 9 9 9 9 9\n");
  KutidtRecord r{};
  ASSERT_EQ(ReadUkutiTable(3, "B", &r, 1), 0);
  EXPECT_EQ(r.x, 1.5);
  EXPECT_EQ(r.y, 2.5);
  EXPECT_EQ(r.kuti, 4);
  EXPECT_EQ(r.kigu[0], 5);
  EXPECT_EQ(r.kigu[1], 6);
  EXPECT_EQ(r.kdat[0], 0.125);
  EXPECT_EQ(r.kdat[3], 0.75);
  EXPECT_EQ(r.takasa, 10.0);
  EXPECT_EQ(r.nagasa, 20.0);
  ASSERT_EQ(ReadUkutiTable(3, "B", &r, 2), 0);
  EXPECT_EQ(r.x, 9.0);
  EXPECT_EQ(ReadUkutiTable(3, "B", &r, 3), kPortRowNotFound);
  EXPECT_EQ(ReadUkutiTable(3, "Z", &r, 1), kPortRowNotFound);
  EXPECT_EQ(ReadUkutiTable(3, "garbage", &r, 1), kPortRowNotFound);
  // Find mode never writes.
  EXPECT_NE(ReadTable().find("garbage line"), std::string::npos);
  std::remove(Table().c_str());
  EXPECT_EQ(ReadUkutiTable(3, "A", &r, 1), kPortRowNotFound);
  EXPECT_FALSE(FileExists(Table().c_str()));
}

TEST_F(PortTableTest, InsertKeepsNameOrder) {
  const KutidtRecord b = Record(1.5, 2.5, 4, 10, 20);
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  KutidtRecord rb = b;
  rb.kigu[0] = 5;
  rb.kigu[1] = 6;
  rb.kdat[0] = 0.125;
  rb.kdat[1] = 0.25;
  rb.kdat[2] = 0.5;
  rb.kdat[3] = 0.75;
  const std::string a = std::string(kRowA) + "\n", c = std::string(kRowC) + "\n", nb = std::string(kRowB) + "\n";
  const std::string oldB = "B 0.000000 0.000000 0 0 0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\n";
  const std::string kanji = "\x88\x9f 0.000000 0.000000 0 0 0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\n";
  const std::vector<Case> cases = {
      {"between parts", a + c, a + nb + c},
      {"after the part's own row", a + oldB + c, a + oldB + nb + c},
      {"empty table", "", nb},
      {"at the end", a, a + nb},
      {"at the front", c, nb + c},
      // Names compare as unsigned bytes: a Shift-JIS name sorts after ASCII.
      {"before a Shift-JIS name", a + kanji, a + nb + kanji},
      // Rows are rewritten; lines that do not parse are carried over as
      // they stand.
      {"keeps lines that do not parse", "A 1 2 1 2 3 4 5 6 7 8 9\nshort 1 2\n\n" + c, a + "short 1 2\n\n" + nb + c},
  };
  for (const Case& k : cases) {
    WriteTable(k.before);
    KutidtRecord r = rb;
    EXPECT_EQ(ReadUkutiTable(3, "B", &r, 0), 0) << k.name;
    EXPECT_EQ(ReadTable(), k.after) << k.name;
  }
  std::remove(Table().c_str());
  KutidtRecord r = rb;
  EXPECT_EQ(ReadUkutiTable(3, "B", &r, 0), 0);  // a missing table is created
  EXPECT_EQ(ReadTable(), nb);
}

TEST_F(PortTableTest, InsertRefusesNamesThatBreakTheRow) {
  WriteTable(std::string(kRowA) + "\n");
  KutidtRecord r = Record(1, 2, 3, 4, 5);
  for (const char* name : {"", "two words", "tab\tname", "line\nbreak", static_cast<const char*>(nullptr)})
    EXPECT_EQ(ReadUkutiTable(3, name, &r, 0), kPortRowBadName) << (name ? name : "null");
  EXPECT_EQ(ReadUkutiTable(3, std::string(300, 'x').c_str(), &r, 0), kPortRowBadName);
  EXPECT_EQ(ReadTable(), std::string(kRowA) + "\n");
}

TEST_F(PortTableTest, DeleteNeedsAllElevenValues) {
  const std::string table = std::string(kRowA) + "\n" + kRowB + "\n" + kRowB + "\n" + kRowC + "\n";
  WriteTable(table);
  KutidtRecord r{};
  ASSERT_EQ(ReadUkutiTable(3, "B", &r, 1), 0);
  KutidtRecord other = r;
  other.nagasa += 0.000001;  // differs only in the last value
  EXPECT_EQ(ReadUkutiTable(3, "B", &other, -1), kPortRowNotDeleted);
  EXPECT_EQ(ReadTable(), table);
  EXPECT_EQ(ReadUkutiTable(3, "A", &r, -1), kPortRowNotDeleted);  // another part's values
  EXPECT_EQ(ReadUkutiTable(3, "B", &r, -1), 0);                   // only the first equal row goes
  EXPECT_EQ(ReadTable(), std::string(kRowA) + "\n" + kRowB + "\n" + kRowC + "\n");

  std::remove(Table().c_str());
  EXPECT_EQ(ReadUkutiTable(3, "B", &r, -1), kPortRowNotDeleted);
  EXPECT_EQ(ReadTable(), "");  // an empty table is written
}

TEST_F(PortTableTest, SixDecimalRowsSurviveARewrite) {
  const std::string rows =
      "P 123.456789 -0.000001 7 -8 9 1000000.000000 0.100000 0.333333 -5.500000 12345.678901 0.000001\n";
  WriteTable(rows);
  KutidtRecord r = Record(0, 0, 0, 0, 0);
  ASSERT_EQ(ReadUkutiTable(3, "Q", &r, 0), 0);
  ASSERT_EQ(ReadUkutiTable(3, "Q", &r, -1), 0);
  EXPECT_EQ(ReadTable(), rows);
}

TEST_F(PortTableTest, RewriteNeverFollowsALinkLeftBesideTheTable) {
  const std::string table = std::string(kRowA) + "\n";
  WriteTable(table);
  // A link where a fixed temporary name would be: the new table is still
  // written, and the file the link points at is not touched.
  const std::string victim = temp_.File("victim.txt");
  {
    FILE* f = OpenFile(victim.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("keep", f);
    std::fclose(f);
  }
  ASSERT_EQ(::symlink(NativePath(victim).c_str(), NativePath(Table() + ".tmp").c_str()), 0);
  KutidtRecord r = Record(1, 2, 3, 4, 5);
  EXPECT_EQ(ReadUkutiTable(3, "B", &r, 0), 0);
  EXPECT_NE(ReadTable(), table);
  FILE* f = OpenFile(victim.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buffer[16] = {};
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, f), 4u);
  std::fclose(f);
  EXPECT_STREQ(buffer, "keep");
}

TEST_F(PortTableTest, TableThatCannotBeWrittenIsAFileError) {
  // A user library whose table folder does not exist.
  KutidtRecord r = Record(1, 2, 3, 4, 5);
  RegCtrl::SetRegString(kFolderUserRoot, (temp_.path() + "/nowhere/").c_str());
  EXPECT_EQ(ReadUkutiTable(105, "B", &r, 0), kPortTableFileError);
  EXPECT_EQ(ReadUkutiTable(105, "B", &r, 1), kPortRowNotFound);
}

TEST_F(PortTableTest, DamagedTableIsBounded) {
  // A line far beyond the line limit, binary bytes and a NUL: nothing is
  // read past them and the good row still counts.
  std::string damaged(3 * kMaxTableLine, 'Z');
  damaged += "\n";
  damaged += std::string("\x01\xff\x00\x80 1 2", 9) + "\n";
  damaged += std::string(kRowA) + "\n";
  WriteTable(damaged);
  KutidtRecord r{};
  ASSERT_EQ(ReadUkutiTable(3, "A", &r, 1), 0);
  EXPECT_EQ(r.nagasa, 9.0);
}

TEST_F(PortTableTest, RewriteLeavesATableItCannotReadWhole) {
  // Each table exists but cannot be carried over byte for byte: inserting
  // or deleting must fail and leave it as it is, not replace it with the
  // rows that could be read.
  struct Case {
    const char* name;
    std::string content;
  };
  const std::string a = std::string(kRowA) + "\n";
  const std::vector<Case> cases = {
      {"line beyond the limit", a + std::string(kMaxTableLine + 1, 'Z') + "\n" + kRowC + "\n"},
      {"NUL byte", a + std::string("B 1 2\0tail", 11) + "\n"},
  };
  for (const Case& k : cases) {
    WriteTable(k.content);
    KutidtRecord r = Record(1, 2, 3, 4, 5);
    EXPECT_EQ(ReadUkutiTable(3, "B", &r, 0), kPortTableFileError) << k.name;
    ASSERT_EQ(ReadUkutiTable(3, "A", &r, 1), 0) << k.name;  // finding still reads what it can
    EXPECT_EQ(ReadUkutiTable(3, "A", &r, -1), kPortTableFileError) << k.name;
    EXPECT_EQ(ReadTable(), k.content) << k.name;
  }
  // A folder where the table should be is no table to replace.
  std::remove(Table().c_str());
  MakeDirectories(Table().c_str());
  KutidtRecord r = Record(1, 2, 3, 4, 5);
  EXPECT_EQ(ReadUkutiTable(3, "B", &r, 0), kPortTableFileError);
  EXPECT_TRUE(IsDirectory(Table().c_str()));
}

TEST_F(PortTableTest, WriteUkutiTableModes) {
  Index* e = AllocEntity();
  EXPECT_EQ(WriteUkutiTable(Table().c_str(), e, 0), kPortTableFileError);  // no file
  WriteTable("one\ntwo\r\n\nthree");
  EXPECT_EQ(WriteUkutiTable(Table().c_str(), e, 0), 0);
  EXPECT_EQ(CountSubrecords(e, kKindName), 4);
  const std::string copy = temp_.path() + "/sys/copy.tb";
  EXPECT_EQ(WriteUkutiTable(copy.c_str(), e, 1), 0);
  EXPECT_EQ(ReadWholeFile(copy), "one\ntwo\n\nthree\n");
  EXPECT_EQ(WriteUkutiTable(copy.c_str(), e, 2), 0);  // other modes do nothing
  EXPECT_EQ(WriteUkutiTable((temp_.path() + "/missing/x.tb").c_str(), e, 1), kPortTableFileError);
  FreeEntity(e);
}

TEST_F(PortTableTest, ConnectionPortsOnePerRowInReverseOrder) {
  Seed();
  WriteTable(std::string(kRowA) + "\n" + kRowB + "\n" + "B 7 8 1 1 1 0 0 0 0 9 0\n" + kRowC + "\n" +
             "B 3 4 2 2 2 0 0 0 0 5 0\n");
  Index* chain = nullptr;
  ASSERT_EQ(CreateConnectionPorts(3, "B", 12, 5, &chain), 0);
  std::vector<std::vector<double>> points;
  for (Index* e = chain; e; e = e->next) {
    int32_t classNo = 0, layer = 0, mode = 0, modeNo = 0;
    GetEntityClass(e, &classNo);
    GetEntityLayer(e, &layer);
    GetEntityMode(e, &mode, &modeNo);
    EXPECT_EQ(classNo, 79);
    EXPECT_EQ(layer & 0xffff, 12);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(modeNo, 5);
    PPoint p{};
    KutidtRecord k{};
    ASSERT_EQ(GetSubrecord(e, kKindPpoint, 1, &p), 0);
    ASSERT_EQ(GetSubrecord(e, kKindKutidt, 1, &k), 0);
    EXPECT_EQ(p.atr, 4);
    EXPECT_EQ(p.p[0], k.x);
    EXPECT_EQ(p.p[1], k.y);
    EXPECT_EQ(p.p[2], k.takasa);
    points.push_back({p.p[0], p.p[1], p.p[2]});
  }
  const std::vector<std::vector<double>> expected = {{3, 4, 5}, {7, 8, 9}, {1.5, 2.5, 10}};
  EXPECT_EQ(points, expected);
  FreeEntityChain(chain);

  chain = reinterpret_cast<Index*>(&chain);  // overwritten even when there are no rows
  EXPECT_EQ(CreateConnectionPorts(3, "none", 1, 1, &chain), 0);
  EXPECT_EQ(chain, nullptr);
}

TEST_F(PortTableTest, ConnectionPortsWithoutStoreFailCleanly) {
  WriteTable(std::string(kRowA) + "\n" + kRowA + "\n");
  Index* chain = nullptr;
  EXPECT_NE(CreateConnectionPorts(3, "A", 1, 1, &chain), 0);  // no store: no entity can be made
  EXPECT_EQ(chain, nullptr);
}

}  // namespace
