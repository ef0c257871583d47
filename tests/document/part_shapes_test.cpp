// The drawing's part shape store: shape blocks, the shipped archives and
// the user's part files (damaged ones included), the cache, the write-back
// after a save, and the names that must not lead out of the user folder.
#include "document/part_shapes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "document/database.h"
#include "document/layer_reset.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string PartShapesU32(uint32_t v) {
  std::string s(4, '\0');
  std::memcpy(s.data(), &v, 4);
  return s;
}

// A triangle whose every field tells which triangle (t) and vertex it is.
PartTriangle Triangle(double t) {
  PartTriangle tri{};
  for (int k = 0; k < 3; ++k) {
    PartVertex& v = tri.v[k];
    v.x = t + k;
    v.y = 10 * t + k;
    v.z = 100 * t + k;
    for (int e = 0; e < 3; ++e) v.extra[e] = -t - e;
    v.flag = static_cast<uint8_t>(t + k + 1);
    for (int f = 0; f < 7; ++f) v.filler[f] = static_cast<uint8_t>(0xA0 + f);
  }
  return tri;
}

PartRecords Shape(int triangles, double first = 1) {
  PartRecords shape;
  for (int i = 0; i < triangles; ++i) shape.records.push_back(Triangle(first + i));
  return shape;
}

bool SameBytes(const PartRecords& a, const PartRecords& b) {
  return a.records.size() == b.records.size() &&
         std::memcmp(a.records.data(), b.records.data(), a.records.size() * sizeof(PartTriangle)) == 0;
}

// An archive holding the given parts (name, shape block) in order, their
// records behind the entry table.
std::string Archive(const std::vector<std::pair<std::string, std::string>>& parts) {
  size_t table = 4;
  for (const auto& p : parts) table += 8 + p.first.size();
  std::string head = PartShapesU32(static_cast<uint32_t>(parts.size()));
  std::string body;
  for (const auto& [name, block] : parts) {
    head += PartShapesU32(static_cast<uint32_t>(name.size())) + name +
            PartShapesU32(static_cast<uint32_t>(table + body.size()));
    body += PartShapesU32(static_cast<uint32_t>(block.size())) + block;
  }
  return head + body;
}

class PartShapesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDocumentLayer();
    SetSettingsHomeForTest(home_.path().c_str());
    RegCtrl::SetRegString(7, (user_.path() + "/").c_str());
    RegCtrl::SetRegString(10, archives_.path().c_str());  // without its separator
    fs::create_directory(UserFolder());
  }
  void TearDown() override { ResetDocumentLayer(); }

  std::string UserFolder() const { return user_.path() + "/MyBuzai"; }
  std::string UserFile(const std::string& utf8Name) const { return UserFolder() + "/B" + utf8Name + ".brt"; }
  std::string ArchiveFile(int number) const { return archives_.File("B" + std::to_string(number) + ".brt"); }
  std::vector<std::string> UserFolderEntries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(UserFolder())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder home_;
  TempFolder user_;
  TempFolder archives_;
};

// ---- Shape blocks ----------------------------------------------------------------

TEST_F(PartShapesTest, ShapeBlockRoundTripAndWholeTrianglesOnly) {
  const PartRecords three = Shape(3);
  const std::string block = SerializePartRecords(three);
  ASSERT_EQ(block.size(), 4u + 3 * 168);
  EXPECT_EQ(block.substr(0, 4), PartShapesU32(3));
  // x of the first vertex, the flag byte at 48 and the filler at 49..55 of
  // each vertex, little-endian as stored.
  double x = 0;
  std::memcpy(&x, block.data() + 4, 8);
  EXPECT_EQ(x, 1.0);
  EXPECT_EQ(static_cast<uint8_t>(block[4 + 56 + 48]), 3);
  EXPECT_EQ(static_cast<uint8_t>(block[4 + 56 + 49]), 0xA0);
  EXPECT_EQ(SerializePartRecords(PartRecords{}), PartShapesU32(0));

  struct Case {
    const char* name;
    std::string text;
    size_t triangles;
  };
  const std::vector<Case> cases = {
      {"the whole block", block, 3},
      {"an empty text", "", 0},
      {"a text shorter than its count", "\x01\x00", 0},
      {"a count beyond the triangles", PartShapesU32(1000) + block.substr(4), 3},
      {"a cut last triangle", block.substr(0, block.size() - 1), 2},
      {"a count below the triangles", PartShapesU32(1) + block.substr(4), 1},
  };
  for (const Case& c : cases) {
    PartRecords shape = Shape(5, 50);  // replaced, whatever it held
    shape.Assign(c.text);
    ASSERT_EQ(shape.records.size(), c.triangles) << c.name;
    if (c.triangles > 0) {
      EXPECT_EQ(std::memcmp(shape.records.data(), block.data() + 4, c.triangles * 168), 0) << c.name;
    }
  }
}

// ---- Reading -----------------------------------------------------------------------

TEST_F(PartShapesTest, UserPartsComeFromTheirFileInMyBuzai) {
  EXPECT_EQ(UserPartFilePath("ABC"), user_.path() + "/MyBuzai\\BABC.brt");
  WriteWholeFile(UserFile("ABC"), SerializePartRecords(Shape(2)));
  PartRecords shape;
  ASSERT_TRUE(Database::ReadUserPartFile("ABC", &shape));
  EXPECT_TRUE(SameBytes(shape, Shape(2)));
  // Names compare exactly as file names do.
  EXPECT_FALSE(Database::ReadUserPartFile("ABCD", &shape));

  // 171 bytes (a count and less than one triangle) are not used; 172 are.
  const std::string one = SerializePartRecords(Shape(1));
  WriteWholeFile(UserFile("S"), one.substr(0, 171));
  shape = Shape(4);
  EXPECT_FALSE(Database::ReadUserPartFile("S", &shape));
  EXPECT_EQ(shape.records.size(), 4u);  // untouched
  WriteWholeFile(UserFile("S"), one);
  ASSERT_TRUE(Database::ReadUserPartFile("S", &shape));
  EXPECT_TRUE(SameBytes(shape, Shape(1)));
  // A count claiming more than the file holds takes the whole triangles.
  WriteWholeFile(UserFile("S"), PartShapesU32(0xFFFFFFFF) + one.substr(4) + "xyz");
  ASSERT_TRUE(Database::ReadUserPartFile("S", &shape));
  EXPECT_TRUE(SameBytes(shape, Shape(1)));

  // Not a regular file: a folder, a pipe (which must not block the read).
  fs::create_directory(UserFile("Dir"));
  ASSERT_EQ(mkfifo(UserFile("Pipe").c_str(), 0600), 0);
  EXPECT_FALSE(Database::ReadUserPartFile("Dir", &shape));
  EXPECT_FALSE(Database::ReadUserPartFile("Pipe", &shape));
  EXPECT_FALSE(Database::ReadUserPartFile("Missing", &shape));
}

TEST_F(PartShapesTest, NamesThatCouldLeaveTheUserFolderAreRefused) {
  // A file outside MyBuzai that a crafted name would reach.
  WriteWholeFile(user_.File("Bx.brt"), SerializePartRecords(Shape(1)));
  fs::create_directory(UserFolder() + "/Ba");
  WriteWholeFile(UserFolder() + "/Ba/b.brt", SerializePartRecords(Shape(1)));
  for (const char* name : {"../Bx", "..", "x..y", "a/b", "a\\b", "/etc/passwd"}) {
    EXPECT_EQ(UserPartFilePath(name), "") << name;
    PartRecords shape;
    EXPECT_FALSE(Database::ReadUserPartFile(name, &shape)) << name;
  }
  // A CP932 trail byte 0x5C is no separator: "ソ" is 83 5C.
  const std::string so = Jp("ソ");
  ASSERT_EQ(so, "\x83\x5C");
  EXPECT_NE(UserPartFilePath(so), "");
  WriteWholeFile(UserFile("ソ"), SerializePartRecords(Shape(2)));
  PartRecords shape;
  ASSERT_TRUE(Database::ReadUserPartFile(so, &shape));
  EXPECT_EQ(shape.records.size(), 2u);
}

TEST_F(PartShapesTest, NamesThatWouldShareAFileAreRefused) {
  // Bytes CP932 lacks all become U+FFFD in the file name, and a lead byte
  // at the end takes the '.' of ".brt" as its trail. The user-defined
  // characters F1 67, F0 C2, F0 C3 stand for the raw bytes E3 81 82, which
  // spell "あ" (82 A0) in the file name.
  WriteWholeFile(UserFile("A\xEF\xBF\xBD"), SerializePartRecords(Shape(1)));
  WriteWholeFile(UserFile("あ"), SerializePartRecords(Shape(2)));
  for (const char* name : {"A\x80", "A\xA0", "A\xFD", "A\x81", "\xF1\x67\xF0\xC2\xF0\xC3"}) {
    EXPECT_EQ(UserPartFilePath(name), "") << name;
    PartRecords shape;
    EXPECT_FALSE(Database::ReadUserPartFile(name, &shape)) << name;
  }
  // Names whose file is their own: a user-defined character kept as such,
  // one standing for a lone raw byte, and "あ" itself.
  for (const char* name : {"A\xF0\x40", "A\xF0\xC1", "\x82\xA0"})
    EXPECT_EQ(UserPartFilePath(name), user_.path() + "/MyBuzai\\B" + name + ".brt") << name;
  PartRecords shape;
  ASSERT_TRUE(Database::ReadUserPartFile("\x82\xA0", &shape));
  EXPECT_TRUE(SameBytes(shape, Shape(2)));

  // Two such parts in one drawing: neither overwrites the other's file.
  Database db;
  db.PartTexts()["A\x80"] = Shape(3);
  db.PartTexts()["A\xA0"] = Shape(4);
  db.PartTexts()["\xF1\x67\xF0\xC2\xF0\xC3"] = Shape(5);
  db.PartTexts()["Z"] = Shape(6);
  EXPECT_FALSE(db.WriteUserPartTexts());
  EXPECT_EQ(ReadWholeFile(UserFile("A\xEF\xBF\xBD")), SerializePartRecords(Shape(1)));
  EXPECT_EQ(ReadWholeFile(UserFile("あ")), SerializePartRecords(Shape(2)));
  EXPECT_EQ(UserFolderEntries(), (std::vector<std::string>{"BA\xEF\xBF\xBD.brt", "BZ.brt", "Bあ.brt"}));
}

TEST_F(PartShapesTest, ShippedPartsComeFromTheNumberedArchive) {
  const std::string a = SerializePartRecords(Shape(1, 1));
  const std::string b = SerializePartRecords(Shape(2, 7));
  WriteWholeFile(ArchiveFile(3), Archive({{"%A", a}, {"%abc", a}, {"%ABC", b}}));
  PartRecords shape;
  ASSERT_TRUE(Database::ReadPartFromArchive(3, "%ABC", &shape));
  EXPECT_TRUE(SameBytes(shape, Shape(2, 7)));
  ASSERT_TRUE(Database::ReadPartFromArchive(3, "%A", &shape));
  EXPECT_TRUE(SameBytes(shape, Shape(1, 1)));
  // Letter case counts; so does the archive number.
  EXPECT_FALSE(Database::ReadPartFromArchive(3, "%Abc", &shape));
  EXPECT_FALSE(Database::ReadPartFromArchive(4, "%ABC", &shape));
  // The first entry of a name wins.
  WriteWholeFile(ArchiveFile(5), Archive({{"%P", a}, {"%P", b}}));
  ASSERT_TRUE(Database::ReadPartFromArchive(5, "%P", &shape));
  EXPECT_EQ(shape.records.size(), 1u);
  // An archive shorter than one triangle and its count is not used.
  WriteWholeFile(ArchiveFile(6), Archive({{"%E", PartShapesU32(0)}}));
  EXPECT_FALSE(Database::ReadPartFromArchive(6, "%E", &shape));
}

TEST_F(PartShapesTest, DamagedArchivesGiveNotFound) {
  // One entry "%P": count at 0, name length at 4, name at 8, offset at 10,
  // block length at 14, block at 18 (190 bytes).
  const std::string good = Archive({{"%P", SerializePartRecords(Shape(1))}});
  ASSERT_EQ(good.size(), 190u);
  struct Case {
    const char* name;
    size_t at;         // where the damage goes
    uint32_t value;    // what is written there
    const char* part;  // the part asked for
    bool found;
    size_t triangles;
  };
  const std::vector<Case> cases = {
      {"intact", 0, 1, "%P", true, 1},
      {"negative entry count", 0, 0xFFFFFFFF, "%P", false, 0},
      {"no entries", 0, 0, "%P", false, 0},
      {"more entries than the file holds, part listed first", 0, 0x7FFFFFFF, "%P", true, 1},
      {"more entries than the file holds, part not listed", 0, 0x7FFFFFFF, "%Q", false, 0},
      {"name length beyond the file", 4, 0xFFFFFFF0, "%P", false, 0},
      {"name length up to the file's end", 4, 182, "%P", false, 0},
      {"offset 0", 10, 0, "%P", false, 0},
      {"offset beyond the file", 10, 0xFFFFFF00, "%P", false, 0},
      {"offset on the last two bytes", 10, 188, "%P", false, 0},
      {"block length beyond the file", 14, 0xFFFFFFFF, "%P", false, 0},
      {"block length one past the file", 14, 173, "%P", false, 0},
      {"block without a whole triangle", 14, 100, "%P", true, 0},
      {"triangle count beyond the block", 18, 0xFFFFFFFF, "%P", true, 1},
  };
  for (const Case& c : cases) {
    std::string file = good;
    std::memcpy(file.data() + c.at, &c.value, 4);
    WriteWholeFile(ArchiveFile(1), file);
    PartRecords shape = Shape(3);
    EXPECT_EQ(Database::ReadPartFromArchive(1, c.part, &shape), c.found) << c.name;
    // Not found leaves the shape as it was.
    EXPECT_EQ(shape.records.size(), c.found ? c.triangles : 3u) << c.name;
  }
  // Cut anywhere inside the entry table or the block.
  for (size_t cut : {172u, 180u, 189u}) {
    WriteWholeFile(ArchiveFile(1), good.substr(0, cut));
    PartRecords shape;
    EXPECT_FALSE(Database::ReadPartFromArchive(1, "%P", &shape)) << cut;
  }
}

// ---- The cache -----------------------------------------------------------------------

TEST_F(PartShapesTest, LoadReadsByTheNamesFirstCharacterAndCaches) {
  Database db;
  WriteWholeFile(ArchiveFile(3), Archive({{"%ABC", SerializePartRecords(Shape(2))}}));
  // A user file of the same name is never looked at for "%ABC".
  WriteWholeFile(UserFile("%ABC"), SerializePartRecords(Shape(5)));
  WriteWholeFile(UserFile("ABC"), SerializePartRecords(Shape(4)));

  const PartRecords* shipped = nullptr;
  ASSERT_TRUE(db.LoadPartText("%ABC", 3, &shipped));
  EXPECT_EQ(shipped->records.size(), 2u);
  const PartRecords* own = nullptr;
  ASSERT_TRUE(db.LoadPartText("ABC", 3, &own));
  EXPECT_EQ(own->records.size(), 4u);
  const PartRecords* missing = nullptr;
  EXPECT_FALSE(db.LoadPartText("%XYZ", 3, &missing));
  EXPECT_EQ(missing, nullptr);
  EXPECT_FALSE(db.FindPartText("%XYZ", &missing));  // failures cache nothing
  EXPECT_EQ(db.PartTexts().size(), 2u);

  // Later requests are answered from the cache, files or not.
  fs::remove(ArchiveFile(3));
  fs::remove(UserFile("ABC"));
  const PartRecords* again = nullptr;
  ASSERT_TRUE(db.LoadPartText("%ABC", 4, &again));  // the cache knows names only
  EXPECT_EQ(again, shipped);
  ASSERT_TRUE(db.LoadPartText("ABC", 9, &again));
  EXPECT_EQ(again, own);
  ASSERT_TRUE(db.FindPartText("ABC", &again));
  EXPECT_EQ(again, own);

  // A copy of the records; an unknown name gets an empty entry.
  PartRecords copy;
  db.GetPartRecords("ABC", &copy);
  EXPECT_TRUE(SameBytes(copy, *own));
  db.GetPartRecords("NEW", &copy);
  EXPECT_TRUE(copy.records.empty());
  EXPECT_TRUE(db.FindPartText("NEW", nullptr));
}

TEST_F(PartShapesTest, ConvertersReadTheArchiveWhateverTheName) {
  Database current;
  Database other;
  WriteWholeFile(ArchiveFile(2), Archive({{"PLAIN", SerializePartRecords(Shape(3))}}));
  WriteWholeFile(UserFile("PLAIN"), SerializePartRecords(Shape(1)));
  const PartRecords* shape = nullptr;
  ASSERT_TRUE(other.GetPartTextCurrent("PLAIN", 2, &shape));  // no drawing current
  EXPECT_EQ(shape->records.size(), 3u);
  EXPECT_TRUE(other.FindPartText("PLAIN", nullptr));

  // The current drawing's cache answers first.
  current.PartTexts()["CACHED"] = Shape(6);
  current.PushCurrent(nullptr);
  ASSERT_TRUE(other.GetPartTextCurrent("CACHED", 2, &shape));
  EXPECT_EQ(shape, &current.PartTexts()["CACHED"]);
  EXPECT_FALSE(other.FindPartText("CACHED", nullptr));
  EXPECT_FALSE(other.GetPartTextCurrent("ELSE", 2, &shape));
  current.PopCurrent();
}

// ---- Writing back ----------------------------------------------------------------------

TEST_F(PartShapesTest, SaveWritesOnlyTheUsersPartsEachReplacedWhole) {
  Database db;
  EXPECT_FALSE(db.WriteUserPartTexts());  // nothing cached

  WriteWholeFile(ArchiveFile(1), Archive({{"%A", SerializePartRecords(Shape(2))}}));
  WriteWholeFile(UserFile("B"), SerializePartRecords(Shape(3)));
  const PartRecords* shape = nullptr;
  ASSERT_TRUE(db.LoadPartText("%A", 1, &shape));
  ASSERT_TRUE(db.LoadPartText("B", 1, &shape));
  fs::remove(UserFile("B"));
  const std::string archive = ReadWholeFile(ArchiveFile(1));

  ASSERT_TRUE(db.WriteUserPartTexts());
  EXPECT_EQ(UserFolderEntries(), std::vector<std::string>{"BB.brt"});  // no %A, no temporary file
  EXPECT_EQ(ReadWholeFile(UserFile("B")), SerializePartRecords(Shape(3)));
  EXPECT_EQ(ReadWholeFile(ArchiveFile(1)), archive);
  struct stat st;
  ASSERT_EQ(stat(UserFile("B").c_str(), &st), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);  // an ordinary file, not the temporary's 0600

  // An existing file is replaced by the cached shape.
  db.PartTexts()["B"] = Shape(1, 9);
  ASSERT_TRUE(db.WriteUserPartTexts());
  EXPECT_EQ(ReadWholeFile(UserFile("B")), SerializePartRecords(Shape(1, 9)));

  // A part that was only asked for (no triangles) does not wipe its file.
  WriteWholeFile(UserFile("C"), SerializePartRecords(Shape(2)));
  db.GetPartRecords("C", nullptr);
  ASSERT_TRUE(db.WriteUserPartTexts());
  EXPECT_EQ(ReadWholeFile(UserFile("C")), SerializePartRecords(Shape(2)));
}

TEST_F(PartShapesTest, SaveRefusesNamesLeadingOutOfTheFolderAndStopsAtAFailure) {
  Database db;
  db.PartTexts()["../../Bevil"] = Shape(1);
  db.PartTexts()["sub/x"] = Shape(1);
  db.PartTexts()["Z"] = Shape(2);
  EXPECT_FALSE(db.WriteUserPartTexts());
  // The plain name is written, nothing lands elsewhere.
  EXPECT_EQ(UserFolderEntries(), std::vector<std::string>{"BZ.brt"});
  EXPECT_FALSE(fs::exists(user_.File("Bevil.brt")));
  EXPECT_FALSE(fs::exists(fs::path(user_.path()).parent_path() / "Bevil.brt"));
  EXPECT_EQ(std::distance(fs::directory_iterator(user_.path()), fs::directory_iterator()), 1);

  // Without the folder nothing can be written.
  fs::remove_all(UserFolder());
  Database plain;
  plain.PartTexts()["Z"] = Shape(2);
  EXPECT_FALSE(plain.WriteUserPartTexts());
  EXPECT_FALSE(fs::exists(UserFolder()));
}

}  // namespace
