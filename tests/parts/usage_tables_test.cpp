// The usage change table, the folding of obsolete usage codes, the usage
// update of a chain and the usage-name lists. Tables are written into a
// temporary system table folder.
#include "parts/usage_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "handover/material_classes.h"
#include "parts/field_accessors.h"
#include "parts/layer_reset.h"
#include "parts/table_files.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/index.h"
#include "store/store.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int32_t kPipeMaterial = 7;
constexpr int32_t kDuctMaterial = 8;

// The standard table: pipe default 11, duct default 22.
const char* const kTable =
    "0 pipe 11 p\n"
    "0 duct 22 d\n"
    "5 old5 50 new\n"
    "6 old6 0 new\n"
    "7 old7 70 new\n";

class UsageTablesTest : public drawingtest::DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    SetSettingsHomeForTest(temp_.path().c_str());
    RegCtrl::SetRegString(6, (temp_.path() + "/").c_str());
    RegCtrl::SetRegString(11, (temp_.path() + "/").c_str());
    SetMaterialClass(kDuctMaterial, 3, 0xF00);
  }
  void TearDown() override {
    for (Index* e : owned_) FreeEntity(e);
    DrawingFixture::TearDown();
  }
  void Table(const std::string& content) { WriteWholeFile(temp_.File("youtochg.tb"), content); }

  // A free conveyance entity with a `zflag` (old code, usage, combination)
  // and, when material >= 0, a `jktype` with that material.
  Index* Entity(int32_t oldCode, int32_t usage, int32_t combination, int32_t material, int32_t layer = 1) {
    Index* e = AllocEntity();
    e->classNo = 91;
    e->layer = layer;
    owned_.push_back(e);
    ZflagRecord z{};
    for (int i = 0; i < 10; ++i) z.dat[i] = -1;
    z.dat[0] = oldCode;
    z.dat[6] = usage;
    z.dat[8] = combination;
    EXPECT_EQ(AddSubrecords(e, kKindZflag, {&z}), 0);
    if (material >= 0) {
      JktypeRecord jk{};
      jk.dat[3] = material;
      EXPECT_EQ(AddSubrecords(e, kKindJktype, {&jk}), 0);
    }
    return e;
  }
  // Links the entities along next (not owned by the chain).
  static Index* Chain(std::vector<Index*> entities) {
    for (size_t i = 0; i < entities.size(); ++i) {
      entities[i]->prev = i > 0 ? entities[i - 1] : nullptr;
      entities[i]->next = i + 1 < entities.size() ? entities[i + 1] : nullptr;
    }
    return entities.empty() ? nullptr : entities.front();
  }
  void Unchain() {
    for (Index* e : owned_) e->prev = e->next = nullptr;
  }
  static ZflagRecord Zflag(const Index* e) {
    ZflagRecord z{};
    EXPECT_EQ(GetSubrecord(e, kKindZflag, 1, &z), 0);
    return z;
  }

  TempFolder temp_;
  std::vector<Index*> owned_;
};

TEST_F(UsageTablesTest, ReadTableLooksUpCodesAndDefaults) {
  Table(kTable);
  struct Case {
    int32_t oldCode;
    int32_t material;
    int status;
    int32_t usage;
  } cases[] = {
      {5, kPipeMaterial, 0, 50},
      {7, kDuctMaterial, 0, 70},
      {6, kPipeMaterial, 0, 11},  // row with 0: pipe default
      {6, kDuctMaterial, 0, 22},  // row with 0: duct default
      {9, kPipeMaterial, kUsageCodeNotFound, 0},
      {0, kPipeMaterial, kUsageCodeNotFound, 0},  // lines 1 and 2 are no rows
  };
  for (const Case& c : cases) {
    int32_t usage = -5;
    EXPECT_EQ(ReadUsageChangeTable(c.oldCode, c.material, &usage), c.status) << c.oldCode;
    EXPECT_EQ(usage, c.usage) << c.oldCode;
  }
}

TEST_F(UsageTablesTest, ReadTableShortLinesAndDamage) {
  int32_t usage = -5;
  EXPECT_EQ(ReadUsageChangeTable(5, kPipeMaterial, &usage), kUsageTableNotOpened);
  EXPECT_EQ(usage, 0);

  struct Case {
    const char* content;
    int32_t oldCode;
    int status;
    int32_t usage;
  } cases[] = {
      {"", 5, kUsageTableDefaultsMissing, 0},
      {"0 pipe 11 p\n", 5, kUsageTableDefaultsMissing, 0},
      {"0 pipe 11\n0 duct 22 d\n5 a 50 b\n", 5, kUsageTableDefaultsShort, 0},
      {"0 pipe 11 p\nduct\n5 a 50 b\n", 5, kUsageTableDefaultsShort, 0},
      // A short row before the match ends the search with the default.
      {"0 pipe 11 p\n0 duct 22 d\n4 a 40\n5 a 50 b\n", 5, 0, 11},
      {"0 pipe 11 p\n0 duct 22 d\n\n5 a 50 b\n", 5, 0, 11},
      // No line feed at the end; CR LF lines.
      {"0 pipe 11 p\r\n0 duct 22 d\r\n5 a 50 b", 5, 0, 50},
  };
  for (const Case& c : cases) {
    Table(c.content);
    usage = -5;
    EXPECT_EQ(ReadUsageChangeTable(c.oldCode, kPipeMaterial, &usage), c.status) << c.content;
    EXPECT_EQ(usage, c.usage) << c.content;
  }

  // A line longer than a table line is cut: its fields end in the name.
  Table("0 " + std::string(100000, 'x') + " 11 p\n0 duct 22 d\n5 a 50 b\n");
  EXPECT_EQ(ReadUsageChangeTable(5, kPipeMaterial, &usage), kUsageTableDefaultsShort);
  EXPECT_EQ(usage, 0);
  Table("0 pipe 11 p\n0 duct 22 d\n3 " + std::string(100000, 'x') + " 30 b\n5 a 50 b\n");
  EXPECT_EQ(ReadUsageChangeTable(5, kPipeMaterial, &usage), 0);
  EXPECT_EQ(usage, 11);
  // Binary bytes in a row read as a short row.
  Table(std::string("0 pipe 11 p\n0 duct 22 d\n\x01\xff\x00 7 zz\n5 a 50 b\n", 42));
  EXPECT_EQ(ReadUsageChangeTable(5, kDuctMaterial, &usage), 0);
  EXPECT_EQ(usage, 22);
}

TEST_F(UsageTablesTest, FoldUsageCode) {
  const std::pair<int32_t, int32_t> cases[] = {{110, 100}, {115, 105}, {129, 109}, {109, 109},
                                               {130, 130}, {0, 0},     {-1, -1}};
  for (const auto& [in, out] : cases) {
    int32_t usage = in;
    FoldUsageCode(&usage);
    EXPECT_EQ(usage, out) << in;
  }
}

TEST_F(UsageTablesTest, ApplyUsageChangeUpdatesChain) {
  Table(kTable);
  Index* looked = Entity(5, 0, 3, kPipeMaterial);
  Index* folded = Entity(99, 117, 4, -1);  // no table look-up, no jktype needed
  Index* plain = AllocEntity();            // no zflag: skipped
  owned_.push_back(plain);
  Index* duct = Entity(6, 0, 2, kDuctMaterial);
  EXPECT_EQ(ApplyUsageChange(Chain({looked, folded, plain, duct})), 0);
  EXPECT_EQ(Zflag(looked).dat[6], 50);
  EXPECT_EQ(Zflag(looked).dat[8], 3);
  EXPECT_EQ(Zflag(folded).dat[6], 107);
  EXPECT_EQ(Zflag(duct).dat[6], 22);
  EXPECT_EQ(Zflag(looked).dat[0], 5);  // the other values stay
  Unchain();
}

TEST_F(UsageTablesTest, ApplyUsageChangeStopsAtFailure) {
  Table(kTable);
  Index* first = Entity(5, 0, 1, kPipeMaterial);
  Index* missing = Entity(9, 0, 1, kPipeMaterial);
  Index* after = Entity(7, 0, 1, kPipeMaterial);
  EXPECT_EQ(ApplyUsageChange(Chain({first, missing, after})), kUsageCodeNotFound);
  EXPECT_EQ(Zflag(first).dat[6], 50);
  EXPECT_EQ(Zflag(missing).dat[6], 0);
  EXPECT_EQ(Zflag(after).dat[6], 0);  // not reached
  Unchain();

  // A usage 0 without `jktype` ends with the store's status.
  Index* noJktype = Entity(5, 0, 1, -1);
  EXPECT_NE(ApplyUsageChange(noJktype), 0);
  EXPECT_EQ(Zflag(noJktype).dat[6], 0);
  EXPECT_EQ(ApplyUsageChange(nullptr), 0);
}

TEST_F(UsageTablesTest, ApplyUsageChangeTakesServiceCombination) {
  Table(kTable);
  Make(51);  // new entities need a store that holds something
  StoreAll();
  WriteWholeFile(temp_.File("ukouji.tb"), "3 Site 1\n");
  WriteWholeFile(temp_.File("ujk01.tb"), "50 0 0 1 1 1 0 0 0 0 42\n");
  Index* empty = Entity(5, 0, 0, kPipeMaterial);
  Index* kept = Entity(5, 0, 6, kPipeMaterial);
  Index* unknown = Entity(7, 0, 0, kPipeMaterial);
  EXPECT_EQ(ApplyUsageChange(Chain({empty, kept, unknown})), 0);
  EXPECT_EQ(Zflag(empty).dat[8], 42);
  EXPECT_EQ(Zflag(kept).dat[8], 6);
  EXPECT_EQ(Zflag(unknown).dat[8], 0);
  Unchain();
}

TEST_F(UsageTablesTest, UsageNameListsGroupAndSort) {
  YoutoNameList list;
  EXPECT_EQ(AddYoutoNamePair(&list, nullptr, nullptr), 0);
  EXPECT_TRUE(list.empty());

  // System 1: two routes of usage 3 on layer 5, one named "A"; a node
  // without zflag; a node of usage 3, "A", layer 5.
  Index* named = Entity(0, 3, 0, -1, 5);
  ASSERT_EQ(SetEntityName1(named, "A"), 0);
  Index* unnamed = Entity(0, 3, 0, -1, 5);
  Index* bare = AllocEntity();
  owned_.push_back(bare);
  Index* node = Entity(0, 3, 0, -1, 5);
  ASSERT_EQ(SetEntityName1(node, "A"), 0);
  Chain({named, unnamed});
  Chain({bare, node});
  EXPECT_EQ(AddYoutoNamePair(&list, named, bare), 1);
  ASSERT_EQ(list.size(), 1u);
  ASSERT_EQ(list[0].size(), 2u);
  // Within a group the unnamed entities sort under their stand-in name.
  EXPECT_EQ(list[0][0].name, "A");
  EXPECT_EQ(list[0][0].layer, 5);
  EXPECT_EQ(list[0][0].entities, (std::vector<Index*>{named, node}));
  EXPECT_EQ(list[0][1].name, "");
  EXPECT_EQ(list[0][1].entities, std::vector<Index*>{unnamed});
  Unchain();

  // System 2: only nodes; usage 1 on layer 9 and usage 3 unnamed on layer 2.
  Index* low = Entity(0, 1, 0, -1, 9);
  Index* other = Entity(0, 3, 0, -1, 2);
  Chain({low, other});
  EXPECT_EQ(AddYoutoNamePair(&list, nullptr, low), 1);
  Unchain();

  std::vector<YoutoNameEntry> entries;
  CollectYoutoNamesFromMap(list, &entries);
  struct Key {
    int32_t usage;
    const char* name;
    int32_t layer;
  } expected[] = {{1, "", 9}, {3, "", 2}, {3, "", 5}, {3, "A", 5}};
  ASSERT_EQ(entries.size(), std::size(expected));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].usage, expected[i].usage) << i;
    EXPECT_EQ(entries[i].name, expected[i].name) << i;
    EXPECT_EQ(entries[i].layer, expected[i].layer) << i;
  }

  ReleaseYoutoNameList(&list);
  EXPECT_TRUE(list.empty());
}

}  // namespace
