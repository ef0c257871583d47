// Entity streams (one entity by number from an open store file) and the
// registry of numbered part library files.
#include "store/part_files.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "store/db_file.h"
#include "store/value_lines.h"
#include "store_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string HeaderLine(int version) {
  std::string line = "CAD database Ver." + std::to_string(version) + " ";
  line.resize(127, ' ');
  return line + "\n";
}

// One entity block by hand: number, class line and a `loc` whose x is the
// entity's marker.
std::string Block(EntityId id, const char* type, int marker) {
  char number[kEntityNumberTextSize];
  FormatEntityNumber(id, number, sizeof number);
  return std::string("ES\n") + number + "C" + type + "\nL1\nSS\nCloc\nR" + std::to_string(marker) +
         "\nR0\nR0\nSE\nEE\n";
}

struct Written {
  EntityId id;
  int classNo;
  int marker;
};

class PartFilesFixture : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    SetSettingsHomeForTest(dir_.File("config").c_str());
    std::filesystem::create_directories(dir_.File("buzai"));
    RegCtrl::SetRegString(10, (dir_.File("buzai") + "/").c_str());
  }
  void TearDown() override {
    ResetIdxFileRegistry();
    StoreFixture::TearDown();
  }

  // Writes a part library file entity by entity, oldest first, as the index
  // rebuild does (no closing "NE"); answers the offset of each "ES" line.
  static std::vector<long> WriteLibrary(const std::string& path, const std::vector<Written>& entities) {
    std::vector<long> offsets;
    DbFile* file = OpenDbFile(path.c_str(), 'W');
    EXPECT_NE(file, nullptr);
    if (!file) return offsets;
    for (const Written& w : entities) {
      Index* e = AllocEntity();
      e->no = static_cast<uint32_t>(w.id);
      e->flags = static_cast<uint32_t>(w.id >> 32);
      e->layer = 1;
      e->classNo = static_cast<uint16_t>(w.classNo);
      Loc loc{static_cast<double>(w.marker), 0, 0};
      EXPECT_EQ(AddSubrecords(e, kKindLoc, {&loc}), 0);
      offsets.push_back(std::ftell(file->stream));
      EXPECT_EQ(WriteDbEntityTo(file, e), 0);
      FreeEntity(e);
    }
    EXPECT_EQ(CloseDbFile(file), 0);
    return offsets;
  }

  std::string LibraryPath(int number) const {
    char name[32];
    std::snprintf(name, sizeof name, "buzai/Ubda%03d.prt", number);
    return dir_.File(name);
  }

  TempFolder dir_;
};

// ---------------------------------------------------------------------------
// Entity streams.

struct StreamCase {
  const char* name;
  int generation;
  int startBlock;  // seek to the first line of this block first; -1 read from the start
  EntityId askFor;
  DbStatus status;
  int marker;         // of the entity handed out
  EntityId handedId;  // its id
};

// Parameters show by name in test output.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

constexpr DbStatus kV2NotFound = kStReadV2EntityFromStreamNotFound;
constexpr DbStatus kV1NotFound = kStReadV1EntityFromStreamNotFound;

// Both files hold, all mode 1 / modeno 1: 5 (marker 1), an unknown type
// numbered 7, 6 (marker 2), 8 (marker 4) followed by a nested section whose
// member is numbered 9, and 9 (marker 3).
const StreamCase kStreamCases[] = {
    {"IdZeroGivesFirstEntity", 2, -1, 0, 0, 1, MakeEntityId(5, 1, 1)},
    {"IdZeroAfterSeekGivesNextEntity", 2, 2, 0, 0, 2, MakeEntityId(6, 1, 1)},
    {"NumberFoundFurtherOn", 2, -1, MakeEntityId(9, 1, 1), 0, 3, MakeEntityId(9, 1, 1)},
    {"ModeAndHiddenBitTakeNoPart", 2, -1, MakeEntityId(6, 3, 7) | kIdDelBit, 0, 2, MakeEntityId(6, 1, 1)},
    {"MissingNumberReadsToTheEnd", 2, -1, MakeEntityId(42, 1, 1), kV2NotFound, 0, 0},
    {"NumberBeforeThePosition", 2, 4, MakeEntityId(5, 1, 1), kV2NotFound, 0, 0},
    {"UnknownClassIsPassedOver", 2, -1, MakeEntityId(7, 1, 1), kV2NotFound, 0, 0},
    {"IdZeroSkipsUnknownClass", 2, 1, 0, 0, 2, MakeEntityId(6, 1, 1)},
    // The older form hands the entity out under the id asked for.
    {"V1IdZeroGivesFirstEntity", 1, -1, 0, 0, 1, 0},
    {"V1IdZeroAfterSeekGivesNextEntity", 1, 2, 0, 0, 2, 0},
    {"V1NumberFound", 1, -1, MakeEntityId(6, 2, 1), 0, 2, MakeEntityId(6, 2, 1)},
    {"V1NestedMemberIsNoEntity", 1, -1, MakeEntityId(9, 1, 1), 0, 3, MakeEntityId(9, 1, 1)},
    {"V1MissingNumber", 1, -1, MakeEntityId(42, 1, 1), kV1NotFound, 0, 0},
    {"V1UnknownTypeIsPassedOver", 1, -1, MakeEntityId(7, 1, 1), kV1NotFound, 0, 0},
    {"V1NumberBeforeThePosition", 1, 4, MakeEntityId(5, 1, 1), kV1NotFound, 0, 0},
};

// An entity block of the older form, with a `loc` whose x is the marker.
std::string V1Block(uint32_t number, const char* type, int marker, bool nested = false) {
  char id[16];
  std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>(ShortEntityId(MakeEntityId(number, 1, 1))));
  std::string text = std::string("START ENTITY\nTYPE ") + type + "\nI" + id +
                     "\nL1\nEND\nSTART SUBRECORD\nTYPE loc\nSTART DATA\nREAL " + std::to_string(marker) +
                     "\nR0\nR0\nEND DATA\nEND SUBRECORD\n";
  if (nested) text += "NS\n" + V1Block(number + 1, type, 99) + "NE\n";
  return text;
}

class PartFilesStream : public PartFilesFixture, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(PartFilesStream, ReadsOneEntity) {
  const StreamCase& c = GetParam();
  std::vector<std::string> blocks;
  std::string text;
  if (c.generation == 2) {
    text = HeaderLine(2);
    blocks = {Block(MakeEntityId(5, 1, 1), "partdef.0", 1), Block(MakeEntityId(7, 1, 1), "nosuchtype.0", 9),
              Block(MakeEntityId(6, 1, 1), "partdef.0", 2), Block(MakeEntityId(8, 1, 1), "partdef.0", 4),
              Block(MakeEntityId(9, 1, 1), "partdef.0", 3)};
  } else {
    blocks = {V1Block(5, "partdef", 1), V1Block(7, "nosuchtype", 9), V1Block(6, "partdef", 2),
              V1Block(8, "partdef", 4, true), V1Block(9, "partdef", 3)};
  }
  std::vector<long> offsets;
  for (const std::string& b : blocks) {
    offsets.push_back(static_cast<long>(text.size()));
    text += b;
  }
  WriteText(dir_.File("stream.db"), c.generation == 2 ? text + "NE\n" : text);
  DbFile* file = OpenDbFile(dir_.File("stream.db").c_str(), 'r');
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(GetDbFileVersion(file), c.generation);
  if (c.startBlock >= 0) {
    ASSERT_EQ(SeekDbFile(file, static_cast<int32_t>(offsets[c.startBlock]), 0), 0);
  }

  Index* e = nullptr;
  EXPECT_EQ(ReadEntityFromStream(file, c.askFor, &e), c.status);
  if (c.status == 0) {
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(FirstLocX(e), c.marker);
    EXPECT_EQ(EntityIdOf(*e), c.handedId);
    EXPECT_EQ(e->classNo, 7);
  } else {
    EXPECT_EQ(e, nullptr);
  }
  EXPECT_EQ(DefaultChildCopy(), ChildCopy::kNone);
  FreeEntity(e);
  CloseDbFile(file);
}

INSTANTIATE_TEST_SUITE_P(Cases, PartFilesStream, ::testing::ValuesIn(kStreamCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Statuses of files the stream reader cannot take an entity from.
TEST_F(PartFilesFixture, StreamRefusesWhatItCannotRead) {
  const struct {
    std::string text;
    DbStatus status;
  } cases[] = {
      // A block cut short: the partial entity is freed.
      {HeaderLine(2) + "ES\nN00000005\nCpartdef.0\nSS\nCloc\nR1\n", kStReadDbEntityEndInBlock},
      // A later generation must not pass for "no such entity".
      {HeaderLine(3) + Block(5, "partdef.0", 1), kStReadDbEntitiesLaterVersion},
      // A dump file has no blocks to seek to.
      {"entity mode=0 modeno=0 del=0 no=1 layer=1 type=partdef.0\n", kStReadDbEntitiesOlderVersion},
  };
  for (const auto& c : cases) {
    const std::string& text = c.text;
    WriteText(dir_.File("bad.db"), text);
    DbFile* file = OpenDbFile(dir_.File("bad.db").c_str(), 'r');
    ASSERT_NE(file, nullptr) << std::hex << c.status;
    Index* e = nullptr;
    EXPECT_EQ(ReadEntityFromStream(file, 0, &e), c.status) << std::hex << c.status;
    EXPECT_EQ(e, nullptr);
    CloseDbFile(file);
  }
  Index* e = nullptr;
  EXPECT_EQ(ReadEntityFromStream(nullptr, 0, &e), kStReadDbEntitiesNoFile);
}

// The part tables read a part through the archive path after a seek.
TEST_F(PartFilesFixture, StreamThroughTheArchivePath) {
  const std::vector<long> offsets = WriteLibrary(
      LibraryPath(102), {{MakeEntityId(1, 2, 1), 1, 0}, {MakeEntityId(4, 0, 0), 7, 4}, {MakeEntityId(8, 0, 0), 7, 8}});
  DbFile* file = OpenDbArchive(LibraryPath(102).c_str(), 'r');
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(SeekDbFile(file, static_cast<int32_t>(offsets[2]), 0), 0);
  Index* e = nullptr;
  ASSERT_EQ(ReadEntityFromStream(file, 0, &e), 0);
  EXPECT_EQ(FirstLocX(e), 8);
  EXPECT_EQ(e->classNo, 7);
  FreeEntity(e);
  CloseDbFile(file);
}

// ---------------------------------------------------------------------------
// The registry of numbered files.

TEST_F(PartFilesFixture, LoadNumbersSystemEntityZeroAndPartsFromOne) {
  // Oldest first: the system entity, then three parts.
  WriteLibrary(LibraryPath(102), {{MakeEntityId(1, 2, 1), 1, 10},
                                  {MakeEntityId(40, 0, 0), 7, 11},
                                  {MakeEntityId(41, 1, 3), 7, 12},
                                  {MakeEntityId(0x900000, 0, 0), 7, 13}});

  ASSERT_EQ(LoadIdxFileEntities(102), 0);

  const IdxFileEntry* entry = FindIdxFileEntry(102);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->number, 102);
  EXPECT_EQ(entry->count, 3);
  // The chain holds the entity read last at its head.
  const std::vector<std::pair<uint64_t, double>> expected = {{3, 13}, {2, 12}, {1, 11}, {0, 10}};
  size_t i = 0;
  for (const Index* e = entry->chain; e; e = e->next, ++i) {
    ASSERT_LT(i, expected.size());
    EXPECT_EQ(GetEntityNumber(*e), expected[i].first);
    EXPECT_EQ(FirstLocX(e), expected[i].second);
    // Every id was read into mode 2 / modeno 1.
    EXPECT_EQ(GetIdMode(EntityIdOf(*e)), 2);
    EXPECT_EQ(GetIdModeNo(EntityIdOf(*e)), 1);
  }
  EXPECT_EQ(i, expected.size());
  EXPECT_EQ(DefaultChildCopy(), ChildCopy::kNone);

  // Loading it again changes nothing.
  const Index* chain = entry->chain;
  EXPECT_EQ(LoadIdxFileEntities(102), 1);
  EXPECT_EQ(FindIdxFileEntry(102)->chain, chain);
  EXPECT_EQ(FindIdxFileEntry(102)->count, 3);

  EXPECT_EQ(UnregisterIdxFile(102), 0);
  EXPECT_EQ(IsIdxFileRegistered(102), 0);
  EXPECT_EQ(UnregisterIdxFile(102), 5);
}

// A library of the older form loads the same way.
TEST_F(PartFilesFixture, LoadsOlderFormLibrary) {
  WriteText(LibraryPath(102), V1Block(1, "system", 20) + V1Block(30, "partdef", 21) + V1Block(31, "partdef", 22));
  ASSERT_EQ(LoadIdxFileEntities(102), 0);
  const IdxFileEntry* entry = FindIdxFileEntry(102);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->count, 2);
  const std::vector<std::pair<uint64_t, double>> expected = {{2, 22}, {1, 21}, {0, 20}};
  size_t i = 0;
  for (const Index* e = entry->chain; e; e = e->next, ++i) {
    ASSERT_LT(i, expected.size());
    EXPECT_EQ(GetEntityNumber(*e), expected[i].first);
    EXPECT_EQ(FirstLocX(e), expected[i].second);
    EXPECT_EQ(GetIdMode(EntityIdOf(*e)), 2);
    EXPECT_EQ(GetIdModeNo(EntityIdOf(*e)), 1);
  }
  EXPECT_EQ(i, expected.size());
}

TEST_F(PartFilesFixture, LoadFailuresRegisterNothing) {
  const struct {
    const char* name;
    bool present;
    std::string text;
    int result;
  } cases[] = {
      {"missing file", false, "", 2},
      {"dump form", true, "entity mode=0 modeno=0 del=0 no=1 layer=1 type=partdef.0\n", 3},
      {"block cut short", true, HeaderLine(2) + "ES\nN00000005\nCpartdef.0\nSS\nCloc\n", 4},
      {"later generation", true, HeaderLine(3) + Block(5, "partdef.0", 1), 4},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(LibraryPath(150));
    if (c.present) WriteText(LibraryPath(150), c.text);
    EXPECT_EQ(LoadIdxFileEntities(150), c.result) << c.name;
    EXPECT_EQ(IsIdxFileRegistered(150), 0) << c.name;
  }
}

TEST_F(PartFilesFixture, RegisterEmptyEntry) {
  EXPECT_EQ(IsIdxFileRegistered(120), 0);
  EXPECT_EQ(RegisterIdxFile(120), 0);
  EXPECT_EQ(RegisterIdxFile(120), 1);
  EXPECT_EQ(IsIdxFileRegistered(120), 1);
  const IdxFileEntry* entry = FindIdxFileEntry(120);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->chain, nullptr);
  EXPECT_EQ(entry->count, 0);
  EXPECT_EQ(LoadIdxFileEntities(120), 1);
  // Later entries move up when an earlier one goes.
  EXPECT_EQ(RegisterIdxFile(121), 0);
  EXPECT_EQ(UnregisterIdxFile(120), 0);
  EXPECT_EQ(IsIdxFileRegistered(121), 1);
  EXPECT_EQ(FindIdxFileEntry(120), nullptr);
}

// A user library lies under the user part root.
TEST_F(PartFilesFixture, LoadsUserLibraryFromTheUserRoot) {
  RegCtrl::SetRegString(7, (dir_.path() + "/").c_str());
  std::filesystem::create_directories(dir_.File("MyBuzai"));
  WriteLibrary(dir_.File("MyBuzai/Ubda105.prt"), {{MakeEntityId(1, 2, 1), 1, 0}, {MakeEntityId(3, 0, 0), 7, 5}});
  ASSERT_EQ(LoadIdxFileEntities(105), 0);
  EXPECT_EQ(FindIdxFileEntry(105)->count, 1);
}

}  // namespace
