// The index builder of the part libraries: CSV fields, part variants keyed
// by name, plate lines with their byte offsets, and the index file, read
// back with the library reader (parts/user_part_library.h).
#include "parts/part_index_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parts/layer_reset.h"
#include "parts/table_files.h"
#include "parts/user_part_library.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/index.h"
#include "store/store.h"
#include "tests/support/temp_folder.h"

namespace {

// A part entity (class 7) named `name`.
Index* Part(const char* name) {
  Index* e = AllocEntity();
  e->classNo = 7;
  EXPECT_EQ(AddSubrecords(e, kKindName, {name}), 0);
  return e;
}

// The integers the builder holds for a key; empty when the key is absent.
std::vector<int32_t> Entry(Index* builder, const std::string& key) {
  const int names = CountSubrecords(builder, kKindName);
  for (int n = 1; n <= names; ++n) {
    char* text = nullptr;
    if (GetSubrecord(builder, kKindName, n, &text) != 0) continue;
    const bool same = text && key == text;
    DbFree(text);
    if (!same) continue;
    KtypeRecord record{};
    EXPECT_EQ(GetSubrecord(builder, kKindKtype, n, &record), 0);
    return std::vector<int32_t>(record.dat, record.dat + 20);
  }
  return {};
}

// Eleven integers of an index line, the rest of the twenty -1.
std::vector<int32_t> Values(std::initializer_list<std::pair<int, int32_t>> set) {
  std::vector<int32_t> values(20, -1);
  for (const auto& [i, v] : set) values[static_cast<size_t>(i)] = v;
  return values;
}

class PartIndexBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPartsLayer();
    for (const char* sub : {"lib", "plate"}) MakeDirectories((temp_.path() + "/" + sub).c_str());
    RegCtrl::SetRegString(kFolderPartLibraries, (temp_.path() + "/lib/").c_str());
    RegCtrl::SetRegString(kFolderPlateParts, (temp_.path() + "/plate/").c_str());
    builder_ = AllocEntity();
  }
  void TearDown() override {
    FreeEntity(builder_);
    ResetPartsLayer();
  }

  std::string Path(const std::string& relative) const { return temp_.path() + "/" + relative; }

  void Offset(const char* name, int32_t offset) {
    Index* part = Part(name);
    EXPECT_EQ(SetPartIndexOffset(builder_, part, offset), 0) << name;
    FreeEntity(part);
  }

  TempFolder temp_;
  Index* builder_ = nullptr;
};

TEST(GetCsvFieldTest, FieldsAndMissingFields) {
  const struct {
    const char* line;
    int field;
    const char* text;
    int length;
  } cases[] = {
      {"a,b", 1, "a", 1},   {"a,b", 2, "b", 1}, {"a,b", 3, "", -1}, {"a,", 2, "", 0},
      {"abc", 1, "abc", 3}, {"", 1, "", 0},     {"a,b", 0, "", -1}, {" x , y", 2, " y", 2},
  };
  for (const auto& c : cases) {
    std::string text = "stale";
    EXPECT_EQ(GetCsvField(c.line, &text, c.field), c.length) << c.line << " " << c.field;
    EXPECT_EQ(text, c.text) << c.line << " " << c.field;
  }
}

TEST_F(PartIndexBuilderTest, VariantDigitSelectsTheInteger) {
  // A leading 1..8 is the variant; 9, 0 and letters belong to the name.
  const struct {
    const char* name;
    const char* key;
    int variant;
  } cases[] = {
      {"3ABC", "ABC", 3}, {"ABC", "ABC", 0}, {"9ABC", "9ABC", 0}, {"0ABC", "0ABC", 0}, {"8Q", "Q", 8}, {"1Q", "Q", 1},
  };
  int32_t offset = 100;
  for (const auto& c : cases) Offset(c.name, offset += 10);
  offset = 100;
  for (const auto& c : cases) {
    const std::vector<int32_t> entry = Entry(builder_, c.key);
    ASSERT_EQ(entry.size(), 20u) << c.name;
    EXPECT_EQ(entry[static_cast<size_t>(c.variant)], offset += 10) << c.name;
  }
  // ABC, 9ABC, 0ABC and Q: one record each.
  EXPECT_EQ(CountSubrecords(builder_, kKindName), 4);
  EXPECT_EQ(CountSubrecords(builder_, kKindKtype), 4);
  EXPECT_EQ(Entry(builder_, "ABC"), Values({{0, 120}, {3, 110}}));
}

TEST_F(PartIndexBuilderTest, PartWithoutNameIsAStatus) {
  Index* part = AllocEntity();
  part->classNo = 7;
  EXPECT_NE(SetPartIndexOffset(builder_, part, 5), 0);
  EXPECT_EQ(CountSubrecords(builder_, kKindName), 0);
  FreeEntity(part);
}

TEST_F(PartIndexBuilderTest, PlateEntryJoinsTheNamesRecord) {
  Offset("2ABC", 40);
  EXPECT_EQ(SetPartPlateEntry(builder_, "ABC", 17, 12), 0);
  EXPECT_EQ(SetPartPlateEntry(builder_, "NEW", 0, 3), 0);
  EXPECT_EQ(Entry(builder_, "ABC"), Values({{2, 40}, {9, 17}, {10, 12}}));
  EXPECT_EQ(Entry(builder_, "NEW"), Values({{9, 0}, {10, 3}}));
}

TEST_F(PartIndexBuilderTest, PlateLinesRecordTheirOffsets) {
  // Plate 1: LF and CR LF lines, an empty line, a last line without its
  // end; plate 3 a second file; plate 2 has none; plate 5 lies beyond the
  // count and is not read.
  const std::string plate1 = "PA,1,2\nPB,3\r\n\nPC\nPD,9";
  WriteWholeFile(Path("plate/T0030001.par"), plate1);
  WriteWholeFile(Path("plate/T0030003.par"), "QA,1\n");
  WriteWholeFile(Path("plate/T0030005.par"), "QZ,1\n");
  ASSERT_EQ(ReadNumberedPartList(3, builder_, 5), 0);
  const auto at = [&](const char* text) { return static_cast<int32_t>(plate1.find(text)); };
  EXPECT_EQ(Entry(builder_, "PA"), Values({{9, 0}, {10, 1}}));
  EXPECT_EQ(Entry(builder_, "PB"), Values({{9, at("PB")}, {10, 1}}));
  EXPECT_EQ(Entry(builder_, "PC"), Values({{9, at("PC")}, {10, 1}}));
  EXPECT_EQ(Entry(builder_, "PD"), Values({{9, at("PD")}, {10, 1}}));
  EXPECT_EQ(Entry(builder_, "QA"), Values({{9, 0}, {10, 3}}));
  EXPECT_TRUE(Entry(builder_, "QZ").empty());
  EXPECT_TRUE(Entry(builder_, "").empty());  // the empty line names nothing
}

TEST_F(PartIndexBuilderTest, IndexFileReadsBackThroughTheLibraryReader) {
  Offset("ABC", 120);
  Offset("2ABC", 340);
  ASSERT_EQ(SetPartPlateEntry(builder_, "PL", 7, 4), 0);
  ASSERT_EQ(WritePartIndexFile(3, builder_), 0);
  EXPECT_EQ(ReadWholeFile(Path("lib/Ubda003.idx")),
            "ABC 120 -1 340 -1 -1 -1 -1 -1 -1 -1 -1\nPL -1 -1 -1 -1 -1 -1 -1 -1 -1 7 4\n");
  std::string key = "ABC";
  PartIndexEntry entry;
  ASSERT_EQ(ReadPartIndexLine(3, &key, &entry), 0);
  EXPECT_EQ(entry.values[0], 120);
  EXPECT_EQ(entry.values[2], 340);
  EXPECT_EQ(entry.values[1], -1);
  key = "2";  // line 2 by number
  ASSERT_EQ(ReadPartIndexLine(3, &key, &entry), 0);
  EXPECT_EQ(key, "PL");
  EXPECT_EQ(entry.values[10], 4);
}

TEST_F(PartIndexBuilderTest, RefusedOrUncreatablePathLeavesNoFile) {
  Offset("ABC", 1);
  for (const char* folder : {"<lib/", "|lib/", ",x/", "*x/"}) {
    RegCtrl::SetRegString(kFolderPartLibraries, folder);
    EXPECT_EQ(WritePartIndexFile(3, builder_), kPartIndexWriteFailed) << folder;
  }
  RegCtrl::SetRegString(kFolderPartLibraries, (temp_.path() + "/missing/").c_str());
  EXPECT_EQ(WritePartIndexFile(3, builder_), kPartIndexWriteFailed);
  EXPECT_FALSE(FileExists(Path("missing").c_str()));
  // A written index replaces the old one whole.
  WriteWholeFile(Path("lib/Ubda003.idx"), "OLD 1 1 1 1 1 1 1 1 1 1 1\nOLD2 1 1 1 1 1 1 1 1 1 1 1\n");
  RegCtrl::SetRegString(kFolderPartLibraries, (temp_.path() + "/lib/").c_str());
  EXPECT_EQ(WritePartIndexFile(3, builder_), 0);
  EXPECT_EQ(ReadWholeFile(Path("lib/Ubda003.idx")), "ABC 1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1\n");
}

}  // namespace
