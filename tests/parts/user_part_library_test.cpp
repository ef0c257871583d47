// The user part libraries: paths of system and user libraries, the index
// file's name and line keys, parts read at their offsets in the data file,
// plate parts filled from their parameter lines, damaged files, and the
// entities made from a fetched part.
#include "parts/user_part_library.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "parts/layer_reset.h"
#include "parts/part_head.h"
#include "parts/table_files.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/part_files.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_lines.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/support/temp_folder.h"

namespace {

// A part entity (class 7) named `name`, with one line primitive.
Index* PartEntity(uint32_t number, const char* name, double x) {
  // The caller owns the returned entity and frees it. Its single line runs from x to x + 1 along
  // the first axis, so parts written with different x values differ in geometry as well as in
  // name.
  Index* e = AllocEntity();
  e->no = number;
  e->flags = 2u << 30 | 1u << 24;
  e->layer = 1;
  e->classNo = 7;
  EXPECT_EQ(AddSubrecords(e, kKindName, {name}), 0);
  PLine line{};
  line.s[0] = x;
  line.e[0] = x + 1;
  EXPECT_EQ(AddSubrecords(e, kKindPline, {&line}), 0);
  return e;
}

std::string NameOf(Index* e) {
  // For the name kind, GetSubrecord hands out text that the caller must release with DbFree,
  // unlike the line and style kinds, which fill a variable of the caller. A null entity, a failed
  // read and a null text all give "", so tests can compare the name of a failed fetch without a
  // separate branch.
  char* text = nullptr;
  if (!e || GetSubrecord(e, kKindName, 1, &text) != 0) return "";
  std::string name = text ? text : "";
  DbFree(text);
  return name;
}

int32_t ClassOf(const Index* e) {
  // The status of GetEntityClass is not looked at. Starting from 0 keeps the result defined, and 0
  // matches none of the classes the tests expect.
  int32_t c = 0;
  GetEntityClass(e, &c);
  return c;
}

// Gives each test its own folder tree and points the folder settings at it, so that library
// numbers resolve to files the test has written. Library 102 stands for the system libraries (lib,
// plate) and 105 for the user ones (user/MyBuzai, user/MyPlate). The writers below produce data
// files and plate templates with the store's own output functions, so offsets and line layout are
// those the readers meet.
class UserPartLibraryTest : public drawingtest::DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    for (const char* sub : {"lib", "plate", "sys", "user/MyBuzai", "user/MyPlate"})
      MakeDirectories((temp_.path() + "/" + sub).c_str());
    // The settings end in a slash. For lib and plate the file name follows it directly; under the
    // user root it gives way to backslashes, as the path test expects.
    RegCtrl::SetRegString(kFolderPartLibraries, (temp_.path() + "/lib/").c_str());
    RegCtrl::SetRegString(kFolderPlateParts, (temp_.path() + "/plate/").c_str());
    RegCtrl::SetRegString(kFolderSystemTables, (temp_.path() + "/sys/").c_str());
    RegCtrl::SetRegString(kFolderUserRoot, (temp_.path() + "/user/").c_str());
  }
  void TearDown() override { DrawingFixture::TearDown(); }

  std::string Path(const std::string& relative) const { return temp_.path() + "/" + relative; }

  // Writes a part data file: the system entity, then one entity per name;
  // returns the offset of each part's "ES" line.
  std::vector<int32_t> WriteDataFile(const std::string& path, const std::vector<std::string>& names) {
    DbFile* file = OpenDbFile(path.c_str(), 'W');
    EXPECT_NE(file, nullptr);
    // ASSERT macros work only in functions returning void, so a failed open is reported by EXPECT
    // and left by hand. Callers notice the empty result when they check the number of offsets.
    if (!file) return {};
    // The system entity comes first and gets no entry in the result, so offsets[0] belongs to the
    // first name and is greater than 0.
    Index* system = AllocEntity();
    system->flags = 2u << 30 | 1u << 24;
    system->layer = 1;
    system->classNo = 1;
    WriteDbEntityTo(file, system);
    FreeEntity(system);
    std::vector<int32_t> offsets;
    uint32_t number = 1;
    for (const std::string& name : names) {
      // The position has to be taken before the entity is written, as it must be the start of its
      // block. The index file stores this same number for the part.
      std::fflush(file->stream);
      offsets.push_back(static_cast<int32_t>(std::ftell(file->stream)));
      // The number also sets the line's position: the first part starts at 10, the second at 20.
      Index* e = PartEntity(number, name.c_str(), number * 10.0);
      WriteDbEntityTo(file, e);
      FreeEntity(e);
      ++number;
    }
    WriteDbLine("NE\n", file);
    CloseDbFile(file);
    return offsets;
  }

  // A plate template: one entity whose line takes its six coordinates from
  // the parameter list.
  void WriteTemplate(const std::string& path) {
    DbFile* file = OpenDbFile(path.c_str(), 'W');
    ASSERT_NE(file, nullptr);
    Index* e = AllocEntity();
    e->no = 1;
    e->flags = 1u << 30 | 1u << 24;
    e->layer = 1;
    e->classNo = 51;
    PLine line{};
    ASSERT_EQ(AddSubrecords(e, kKindPline, {&line}), 0);
    // Must be set before the entity is written, since it makes the writer refer to the parameter
    // list instead of writing the zero coordinates of the line.
    file->parameterMode = 1;
    WriteDbEntityTo(file, e);
    FreeEntity(e);
    WriteDbLine("NE\n", file);
    CloseDbFile(file);
  }

  // Stores one class 51 entity, because new entities can only be made while the store holds
  // something. Tests that merely read part files do without it.
  void Seed() {
    Make(51);
    StoreAll();
  }

  // Being a member, the folder lasts until the fixture is destroyed, which is after TearDown has
  // run.
  TempFolder temp_;
};

// The library number alone decides between system and user folders. A plate file's name is T, the
// library number and the code, so 102 and "0007" give T1020007, with .tnp for the template and
// .par for its parameter lines.
TEST_F(UserPartLibraryTest, PathsOfSystemAndUserLibraries) {
  std::string path;
  EXPECT_EQ(GetUserPartIndexPath(102, &path), 0);
  EXPECT_EQ(path, Path("lib/Ubda102.idx"));
  EXPECT_EQ(GetUserPartDataPath(102, &path), 0);
  EXPECT_EQ(path, Path("lib/Ubda102.prt"));
  EXPECT_EQ(GetUserPlatePartPath(102, "0007", &path), 0);
  EXPECT_EQ(path, Path("plate/T1020007.tnp"));
  EXPECT_EQ(GetUserPlateParamPath(102, "0007", &path), 0);
  EXPECT_EQ(path, Path("plate/T1020007.par"));

  const std::string root = temp_.path() + "/user";
  EXPECT_EQ(GetUserPartIndexPath(105, &path), 0);
  EXPECT_EQ(path, root + "\\MyBuzai\\Ubda105.idx");
  EXPECT_EQ(GetUserPartDataPath(105, &path), 0);
  EXPECT_EQ(path, root + "\\MyBuzai\\Ubda105.prt");
  EXPECT_EQ(GetUserPlatePartPath(105, "0012", &path), 0);
  EXPECT_EQ(path, root + "\\MyPlate\\T1050012.tnp");
  EXPECT_EQ(GetUserPlateParamPath(105, "0012", &path), 0);
  EXPECT_EQ(path, root + "\\MyPlate\\T1050012.par");
}

TEST_F(UserPartLibraryTest, PathsThatWouldLeaveTheirFolderAreRefused) {
  // Starts with some text so that the first refusal has to clear it: a caller that ignores the
  // status is left with an empty path, not an old one.
  std::string path = "old";
  for (const char* code : {"", "../x", "..", "a\\b", "a/b", "c:x"}) {
    EXPECT_EQ(GetUserPlatePartPath(102, code, &path), kPartPathRefused) << code;
    EXPECT_EQ(path, "");
    EXPECT_EQ(GetUserPlateParamPath(105, code, &path), kPartPathRefused) << code;
  }
  EXPECT_EQ(GetUserPlatePartPath(102, nullptr, &path), kPartPathRefused);
  // Folders that are not set name no file (never the working folder or the
  // file system's top).
  RegCtrl::SetRegString(kFolderPartLibraries, "");
  EXPECT_EQ(GetUserPartIndexPath(102, &path), kPartPathRefused);
  RegCtrl::SetRegString(kFolderUserRoot, "");
  EXPECT_EQ(GetUserPartDataPath(105, &path), kPartPathRefused);
  EXPECT_EQ(path, "");
}

TEST_F(UserPartLibraryTest, IndexKeysByLineAndByName) {
  std::string index;
  // Every line holds a name and eleven integers. Only P12 has the last two set, 40 and 7, which
  // arrive in values[9] and values[10].
  for (int i = 1; i <= 12; ++i)
    index += FormatString("P%d %d -1 -1 -1 -1 -1 -1 -1 -1 %d %d\n", i, i * 100, i == 12 ? 40 : -1, i == 12 ? 7 : -1);
  index += "012 1 2 3 4 5 6 7 8 9 10 11\n";
  index += "0 5 5 5 5 5 5 5 5 5 5 5\n";
  index += "broken 1 2\n";
  WriteWholeFile(Path("lib/Ubda102.idx"), index);

  struct Case {
    const char* key;
    int result;
    const char* keyAfter;
    int32_t i0;
  };
  // "-3" prints back the same, so it counts as a line number and fails as a bad line. The
  // twenty-digit key does not fit the integer, does not print back, and so ends as a name that is
  // not found.
  const std::vector<Case> cases = {
      {"12", 0, "P12", 1200},  // a line number: the key becomes the name
      {"1", 0, "P1", 100},     //
      {"012", 0, "012", 1},    // not printed back the same: a name
      {"0", 0, "0", 5},        // zero is a name
      {"P3", 0, "P3", 300},    //
      {"12a", kPartIndexNameNotFound, "12a", 0},
      {"-3", kPartIndexBadLine, "-3", 0},
      {"15", kPartIndexBadLine, "15", 0},  // "broken 1 2"
      {"16", kPartIndexShort, "16", 0},
      {"99", kPartIndexShort, "99", 0},
      {"99999999999999999999", kPartIndexNameNotFound, "99999999999999999999", 0},
  };
  for (const Case& c : cases) {
    std::string key = c.key;
    PartIndexEntry entry;
    EXPECT_EQ(ReadPartIndexLine(102, &key, &entry), c.result) << c.key;
    EXPECT_EQ(key, c.keyAfter) << c.key;
    if (c.result == 0) {
      EXPECT_EQ(entry.values[0], c.i0) << c.key;
    }
  }
  std::string key = "12";
  PartIndexEntry entry;
  ASSERT_EQ(ReadPartIndexLine(102, &key, &entry), 0);
  EXPECT_EQ(entry.name, "P12");
  EXPECT_EQ(entry.values[9], 40);
  EXPECT_EQ(entry.values[10], 7);

  // A failed name search leaves the integers of the last line parsed.
  key = "nothing";
  EXPECT_EQ(ReadPartIndexLine(102, &key, &entry), kPartIndexNameNotFound);
  EXPECT_EQ(entry.values[0], 5);

  // A missing index file gives different statuses for a name and for a line number, so both kinds
  // of key are tried.
  std::remove(Path("lib/Ubda102.idx").c_str());
  key = "P1";
  EXPECT_EQ(ReadPartIndexLine(102, &key, &entry), kPartIndexMissing);
  key = "1";
  EXPECT_EQ(ReadPartIndexLine(102, &key, &entry), kPartIndexMissingByLine);
}

TEST_F(UserPartLibraryTest, VariantsReadAtTheirOffsets) {
  // Written with forward slashes, while the library builds this path with backslashes; both must
  // lead to the same file.
  const std::vector<int32_t> offsets = WriteDataFile(Path("user/MyBuzai/Ubda105.prt"), {"VALVE", "1VALVE", "PUMP"});
  ASSERT_EQ(offsets.size(), 3u);
  PartIndexEntry entry;
  entry.name = "VALVE";
  // Variant n reads the part at values[n]. Only 0 and 1 are given offsets here; variant 2
  // therefore fails with -1, which is distinct from the range status for numbers outside 0 to 9.
  entry.values[0] = offsets[0];
  entry.values[1] = offsets[1];

  struct Case {
    int variant;
    int result;
    const char* name;
  };
  for (const Case& c : std::vector<Case>{
           {0, 0, "VALVE"}, {1, 0, "1VALVE"}, {2, -1, ""}, {10, kPartVariantRange, ""}, {-1, kPartVariantRange, ""}}) {
    Index* chain = nullptr;
    EXPECT_EQ(ReadUserPartLine(105, c.variant, entry, &chain), c.result) << c.variant;
    EXPECT_EQ(NameOf(chain), c.name) << c.variant;
    if (chain) {
      EXPECT_EQ(ClassOf(chain), 7);
    }
    // The caller owns the chain handed out and frees it on each pass.
    FreeEntityChain(chain);
  }

  Index* chain = nullptr;
  const std::string data = Path("user/MyBuzai/Ubda105.prt");
  ASSERT_EQ(ReadPartRecordAt(data.c_str(), offsets[2], &chain), 0);
  EXPECT_EQ(NameOf(chain), "PUMP");
  FreeEntityChain(chain);
  // Beyond the end of the file: a failure, nothing handed out.
  EXPECT_NE(ReadPartRecordAt(data.c_str(), 1 << 30, &chain), 0);
  // chain still held the pointer freed above, so null here proves that the failed read reset it.
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(ReadPartRecordAt(Path("user/MyBuzai/none.prt").c_str(), 0, &chain), kPartDataUnreadable);
  // The length 11 is passed because the text begins with a zero byte and would otherwise be taken
  // as empty.
  WriteWholeFile(Path("lib/garbage.prt"), std::string("\x00\xff garbage\n", 11) + std::string(5000, 'x'));
  EXPECT_EQ(ReadPartRecordAt(Path("lib/garbage.prt").c_str(), 0, &chain), kPartDataUnreadable);
  EXPECT_EQ(chain, nullptr);
}

TEST_F(UserPartLibraryTest, DamagedPartRecordFailsCleanly) {
  const std::vector<int32_t> offsets = WriteDataFile(Path("lib/Ubda102.prt"), {"A"});
  ASSERT_EQ(offsets.size(), 1u);
  std::string text = ReadWholeFile(Path("lib/Ubda102.prt"));
  // The system entity before the offset stays whole, and 12 bytes of the part remain. The read
  // thus starts normally and breaks off in the middle of the record.
  text.resize(offsets[0] + 12);  // cut inside the part's block
  WriteWholeFile(Path("lib/Ubda102.prt"), text);
  Index* chain = nullptr;
  EXPECT_NE(ReadPartRecordAt(Path("lib/Ubda102.prt").c_str(), offsets[0], &chain), 0);
  EXPECT_EQ(chain, nullptr);
}

// Variant 9 is the plate variant: values[10] is the template number, 7 becoming "0007" in
// T1050007, and values[9] is the byte offset of the parameter line in the .par file.
TEST_F(UserPartLibraryTest, PlatePartTakesItsParameterLine) {
  WriteTemplate(Path("user/MyPlate/T1050007.tnp"));
  const std::string first = "OTHER,1,2,3,4,5,6\n";
  WriteWholeFile(Path("user/MyPlate/T1050007.par"), first + "PLATE,10,20,30,40,50,60\n");
  PartIndexEntry entry;
  // "OTHER,1,2,3,4,5,6" and its line feed take 18 bytes, so offset 18 is the start of the PLATE
  // line. The leading name is no value: 10, 20, 30 fill the start point and 40, 50, 60 the end
  // point.
  entry.values[9] = static_cast<int32_t>(first.size());
  entry.values[10] = 7;
  Index* chain = nullptr;
  ASSERT_EQ(ReadUserPartLine(105, 9, entry, &chain), 0);
  ASSERT_NE(chain, nullptr);
  PLine line{};
  ASSERT_EQ(GetSubrecord(chain, kKindPline, 1, &line), 0);
  EXPECT_EQ(line.s[0], 10.0);
  EXPECT_EQ(line.s[2], 30.0);
  EXPECT_EQ(line.e[2], 60.0);
  FreeEntityChain(chain);
  // The list does not outlive the read.
  double value = 0;
  // The parameter list is state shared between the plate reader and ReadCommaValue. Left in place,
  // it would feed its values to a later, unrelated read.
  EXPECT_EQ(ReadCommaValue(1, &value), kStReadCommaValueNoList);

  const std::string tnp = Path("user/MyPlate/T1050007.tnp"), par = Path("user/MyPlate/T1050007.par");
  // A negative offset has its own status, 1, apart from that for an offset past the end or a file
  // that cannot be opened.
  EXPECT_EQ(ReadPlatePart(tnp.c_str(), par.c_str(), -1, &chain), 1);
  EXPECT_EQ(ReadPlatePart(tnp.c_str(), par.c_str(), 100000, &chain), kPlatePartUnreadable);
  EXPECT_EQ(ReadPlatePart(tnp.c_str(), Path("none.par").c_str(), 0, &chain), kPlatePartUnreadable);
  EXPECT_EQ(ReadPlatePart(Path("none.tnp").c_str(), par.c_str(), 0, &chain), kPlatePartUnreadable);
  // Too few values for the template: the read fails and hands out nothing.
  WriteWholeFile(par, "SHORT,1,2\n");
  EXPECT_NE(ReadPlatePart(tnp.c_str(), par.c_str(), 0, &chain), 0);
  EXPECT_EQ(chain, nullptr);
  // The list must also be dropped when the read fails halfway, here after two of six values.
  EXPECT_EQ(ReadCommaValue(1, &value), kStReadCommaValueNoList);
}

// Follows the whole path: head 31 leads to library 102, key "1" to the first index line, and that
// line's first value to the part's offset in the data file. The key comes back as the name found,
// and an index failure is passed on with its own status.
TEST_F(UserPartLibraryTest, CreatePartByHeadGoesThroughTheHeadTable) {
  const std::vector<int32_t> offsets = WriteDataFile(Path("lib/Ubda102.prt"), {"FAN"});
  ASSERT_EQ(offsets.size(), 1u);
  WriteWholeFile(Path("lib/Ubda102.idx"),
                 FormatString("FAN %d -1 -1 -1 -1 -1 -1 -1 -1 -1 -1\n", static_cast<int>(offsets[0])));
  SetPartHeadRow(31, "fan", 102, 1, 0);
  std::string key = "1";
  Index* chain = nullptr;
  ASSERT_EQ(CreatePartByHead(31, &key, 0, &chain), 0);
  EXPECT_EQ(key, "FAN");
  EXPECT_EQ(NameOf(chain), "FAN");
  FreeEntityChain(chain);
  EXPECT_EQ(CreatePartByHead(32, &key, 0, &chain), kPartHeadNotFound);
  key = "MISSING";
  EXPECT_EQ(CreatePartByHead(31, &key, 0, &chain), kPartIndexNameNotFound);
  EXPECT_EQ(chain, nullptr);
}

// Builds the part in memory instead of reading it from a file. The helpers append subrecords to
// part_, and the order of the calls is the test input: a style, size, height or real acts on
// primitives added after it.
class UserPartLibraryEntitiesTest : public UserPartLibraryTest {
 protected:
  void SetUp() override {
    UserPartLibraryTest::SetUp();
    Seed();
    part_ = AllocEntity();
    part_->classNo = 7;
  }
  void TearDown() override {
    // The functions under test do not take over the part, so it is freed here, once, before the
    // base fixture is torn down.
    FreeEntity(part_);
    UserPartLibraryTest::TearDown();
  }
  void AddStyle(int32_t s) { ASSERT_EQ(AddSubrecords(part_, kKindStyle, {&s}), 0); }
  void AddReal(int32_t kind, double v) { ASSERT_EQ(AddSubrecords(part_, kind, {&v}), 0); }
  void AddLine(uint16_t sty = 0, uint32_t mea = 0) {
    PLine line{};
    line.sty = sty;
    line.mea = mea;
    line.e[0] = 5;
    ASSERT_EQ(AddSubrecords(part_, kKindPline, {&line}), 0);
  }
  void AddCircle() {
    PCircle circle{};
    circle.r[0] = 2;
    ASSERT_EQ(AddSubrecords(part_, kKindPcircle, {&circle}), 0);
  }
  // Keeps the chain's order and does not take ownership; the pointers are valid until the chain is
  // freed.
  static std::vector<Index*> Entities(Index* chain) {
    std::vector<Index*> list;
    for (; chain; chain = chain->next) list.push_back(chain);
    return list;
  }

  Index* part_ = nullptr;
};

// One entity comes out for each primitive, and an attribute serves only the next primitive. Newest
// first means that list[3] is the first line added and list[0] the last.
TEST_F(UserPartLibraryEntitiesTest, RunRecordsCarryTheirAttributes) {
  AddStyle(0x0203);
  AddLine();
  AddReal(kKindSize, 50);
  AddCircle();  // the size above belongs to no line: the circle goes without it
  AddReal(kKindReal, -1);
  AddLine(0x0405);
  AddLine(0, 0x8000000);
  Index* chain = nullptr;
  ASSERT_EQ(ClassifyRunRecords(part_, 9, 1, 2, &chain), 0);
  const std::vector<Index*> list = Entities(chain);  // newest first
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(ClassOf(list[3]), 51);
  int32_t style = 0;
  EXPECT_EQ(GetSubrecord(list[3], kKindStyle, 1, &style), 0);
  EXPECT_EQ(style, 0x0203);
  EXPECT_EQ(CountSubrecords(list[3], kKindSize), 0);

  EXPECT_EQ(ClassOf(list[2]), 52);
  EXPECT_EQ(CountSubrecords(list[2], kKindSize), 0);
  EXPECT_EQ(CountSubrecords(list[2], kKindStyle), 0);  // styles do not carry on

  // The marker makes a class-32 entity; the line's own style moves to the
  // entity and the copied primitive has none, while the part keeps it.
  EXPECT_EQ(ClassOf(list[1]), 32);
  EXPECT_EQ(GetSubrecord(list[1], kKindStyle, 1, &style), 0);
  EXPECT_EQ(style, 0x0405);
  PLine copied{};
  ASSERT_EQ(GetSubrecord(list[1], kKindPline, 1, &copied), 0);
  EXPECT_EQ(copied.sty, 0);
  PLine kept{};
  // Subrecords are counted from 1 within their own kind, so 2 is the line with style 0x0405; the
  // circle between the two lines does not count.
  ASSERT_EQ(GetSubrecord(part_, kKindPline, 2, &kept), 0);
  EXPECT_EQ(kept.sty, 0x0405);

  EXPECT_EQ(ClassOf(list[0]), 57);  // a dimension line
  int32_t layer = 0, mode = 0, modeNo = 0;
  GetEntityLayer(list[0], &layer);
  GetEntityMode(list[0], &mode, &modeNo);
  // Only the low 16 bits are compared with the layer passed in.
  EXPECT_EQ(layer & 0xffff, 9);
  EXPECT_EQ(modeNo, 2);
  FreeEntityChain(chain);
}

TEST_F(UserPartLibraryEntitiesTest, SizedLineKeepsSizeAndHeight) {
  AddStyle(7);
  AddReal(kKindSize, 50);
  AddReal(kKindHeight, 1200);
  AddLine();
  Index* chain = nullptr;
  ASSERT_EQ(ClassifyRunRecords(part_, 1, 1, 1, &chain), 0);
  ASSERT_NE(chain, nullptr);
  double size = 0, height = 0;
  EXPECT_EQ(GetSubrecord(chain, kKindSize, 1, &size), 0);
  EXPECT_EQ(GetSubrecord(chain, kKindHeight, 1, &height), 0);
  EXPECT_EQ(size, 50);
  EXPECT_EQ(height, 1200);
  PLine line{};
  ASSERT_EQ(GetSubrecord(part_, kKindPline, 1, &line), 0);
  EXPECT_EQ(line.atr, 125);  // marked in the part itself
  FreeEntityChain(chain);
}

TEST_F(UserPartLibraryEntitiesTest, NoPrimitivesMakesNothing) {
  AddStyle(7);
  // A pointer that is neither null nor an entity, so the null check below can only pass if the
  // function sets the output on failure. It must never be followed or freed.
  Index* chain = reinterpret_cast<Index*>(&chain);
  EXPECT_EQ(ClassifyRunRecords(part_, 1, 1, 1, &chain), -1);
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(CopyAs3DPart(0, part_, 1, 1, &chain), -1);
  EXPECT_EQ(chain, nullptr);
}

// Variants run from 0 to 9 and choose the class of the copy: 9 gives class 59, 3 gives class 51.
// The last number passed, 6, becomes the mode number.
TEST_F(UserPartLibraryEntitiesTest, CopyAs3DPartByVariant) {
  AddLine();
  Index* chain = nullptr;
  EXPECT_EQ(CopyAs3DPart(10, part_, 1, 1, &chain), kPartCopyVariantRange);
  EXPECT_EQ(CopyAs3DPart(-1, part_, 1, 1, &chain), kPartCopyVariantRange);
  ASSERT_EQ(CopyAs3DPart(9, part_, 4, 6, &chain), 0);
  EXPECT_EQ(ClassOf(chain), 59);
  int32_t mode = 0, modeNo = 0;
  GetEntityMode(chain, &mode, &modeNo);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(modeNo, 6);
  EXPECT_EQ(CountSubrecords(chain, kKindPline), 1);
  EXPECT_EQ(ClassOf(part_), 7);  // a copy
  FreeEntityChain(chain);
  ASSERT_EQ(CopyAs3DPart(3, part_, 4, 6, &chain), 0);
  EXPECT_EQ(ClassOf(chain), 51);
  FreeEntityChain(chain);
}

// All primitives go into one entity, and the style reaches every primitive without its own, the
// circle included, where ClassifyRunRecords uses it once. 0x10203 is cut to 0x0203 to fit the
// 16-bit field. The size removes only the line right after it, leaving two lines and the circle.
TEST_F(UserPartLibraryEntitiesTest, Create3DPartFillsStylesAndLeavesSizedPrimitives) {
  AddStyle(0x10203);
  AddLine();        // style filled with the low 16 bits
  AddLine(0x0909);  // its own style stays
  AddReal(kKindSize, 10);
  AddLine();  // comes with a size: left out
  AddCircle();
  Index* e = nullptr;
  ASSERT_EQ(Create3DPartFromChain(part_, 3, 1, 4, &e), 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(ClassOf(e), 59);
  EXPECT_EQ(CountSubrecords(e, kKindPline), 2);
  EXPECT_EQ(CountSubrecords(e, kKindPcircle), 1);
  PLine a{}, b{};
  ASSERT_EQ(GetSubrecord(e, kKindPline, 1, &a), 0);
  ASSERT_EQ(GetSubrecord(e, kKindPline, 2, &b), 0);
  EXPECT_EQ(a.sty, 0x0203);
  EXPECT_EQ(b.sty, 0x0909);
  PCircle c{};
  ASSERT_EQ(GetSubrecord(e, kKindPcircle, 1, &c), 0);
  EXPECT_EQ(c.sty, 0x0203);
  PLine original{};
  ASSERT_EQ(GetSubrecord(part_, kKindPline, 1, &original), 0);
  // The style is filled in on the copies only, unlike ClassifyRunRecords, which marks sized lines
  // in the part it is given.
  EXPECT_EQ(original.sty, 0);  // the part stays as read
  FreeEntity(e);
}

}  // namespace
