// The automatic architecture of an older drawing converted through the
// document's conversion with the installed services: the check's codes,
// the systems' blocks and records, the release and the final pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "convert/layer_reset.h"
#include "convert/older_drawing_services.h"
#include "document/database.h"
#include "document/document_file.h"
#include "document/drawing_tables.h"
#include "document/file_state.h"
#include "document/older_drawing_services.h"
#include "platform/clock.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "tests/convert/convert_test_support.h"
#include "tests/convert_arch_elec/auto_arch_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

using autoarch::AddArchLine;
using autoarch::AddManagement;
using autoarch::Commit;
using autoarch::LayerOf;
using autoarch::Live;
using autoarch::MakeEntity;

// Runs the automatic architecture conversion over a whole drawing and checks what it leaves in the
// store. A test commits the entities it needs through the autoarch helpers, calls
// ConvertAutoArchitecture once on the fixture's database, then reads back the system records,
// layers, class numbers and failure texts. The older-drawing services have to be in place before
// that call, so SetUp installs them and TearDown takes them out again. Entities are followed by
// id, because the conversion can change layer and class under the same id.
class AutoArchitectureTest : public converttest::ConverterFixture {
 protected:
  void SetUp() override {
    ConverterFixture::SetUp();
    SetSettingsHomeForTest(temp_.path().c_str());
    InstallOlderDrawingServices();
  }
  // The services and the index map outlive a single test, so both are cleared before the base
  // fixture goes. The settings home is reset last; temp_ is a member and still exists here, so the
  // path stays valid until then.
  void TearDown() override {
    SetOlderDrawingServices(nullptr);
    IndexMapRemoveAll();
    ConverterFixture::TearDown();
    SetSettingsHomeForTest(nullptr);
  }

  struct SystemRecord {
    int32_t layer = 0;
    double height = 0;
    std::vector<int32_t> ints;
  };

  // The system records (class 21 with a `real`) of the blocks, oldest first.
  static std::vector<SystemRecord> SystemRecords() {
    std::vector<SystemRecord> out;
    EntityId id = 0;
    Index* cursor = nullptr;
    for (DbStatus st = FindEntity(kSearchFirst, 0, 21, 0, &id, &cursor); st == 0 && cursor != nullptr;
         st = FindEntity(kSearchNext, 0, 21, 0, &id, &cursor)) {
      SystemRecord r;
      r.layer = LayerOf(EntityIdOf(*cursor));
      // Class 21 records below layer 1025 are skipped, as are those without a real. The height is
      // read only once the layer test has passed.
      if (r.layer < 1025 || GetSubrecord(cursor, kKindReal, 1, &r.height) != 0) continue;
      // Subrecords are numbered from 1, so the loop includes the count itself.
      for (int32_t n = 1; n <= CountSubrecords(cursor, kKindInt); ++n) {
        int32_t v = 0;
        EXPECT_EQ(GetSubrecord(cursor, kKindInt, n, &v), 0);
        r.ints.push_back(v);
      }
      // The search meets the newest record first; inserting at the front turns the list round.
      out.insert(out.begin(), r);
    }
    return out;
  }

  TempFolder temp_;
};

// With no grid line there is no system to build, yet the call still returns 1 and both entities
// are gone afterwards, without a failure text.
TEST_F(AutoArchitectureTest, DrawingWithoutLinesRunsOnlyTheFinalPass) {
  const EntityId record = AddManagement(25, 0);
  const EntityId head = Commit(MakeEntity(77, 3));
  ASSERT_EQ(db_.File().ConvertAutoArchitecture(), 1);
  EXPECT_EQ(Live(record), nullptr);
  EXPECT_EQ(Live(head), nullptr);
  EXPECT_TRUE(SystemRecords().empty());
  EXPECT_TRUE(messages_->FailTextsUtf8().empty());
}

TEST_F(AutoArchitectureTest, TwoStoreyHeightsMakeTwoSystemsInConsecutiveBlocks) {
  const EntityId lower = AddArchLine(83, 25, 0, 3000);
  // It shares base 0 and height 3000 with the line before, so both join one system; the line at
  // base 3000 opens another.
  const EntityId lowerWall = AddArchLine(84, 25, 0, 3000);
  const EntityId upper = AddArchLine(83, 25, 3000, 3500);
  const EntityId leftover = Commit(MakeEntity(51, 25, 1, 6));
  AddManagement(25, 0);
  ASSERT_EQ(db_.File().ConvertAutoArchitecture(), 1);

  EXPECT_TRUE(messages_->FailTextsUtf8().empty());
  const std::vector<SystemRecord> records = SystemRecords();
  ASSERT_EQ(records.size(), 2u);
  // The newest grid line is the first in store order, so it makes the
  // first system.
  EXPECT_EQ(records[0].layer, 1025);
  EXPECT_EQ(records[0].height, 3500);
  EXPECT_EQ(records[0].ints, (std::vector<int32_t>{0x501, 1, 0}));
  // Blocks lie 50 layers apart, so the second system starts at 1025 + 50 = 1075.
  EXPECT_EQ(records[1].layer, 1075);
  EXPECT_EQ(records[1].height, 3000);
  EXPECT_EQ(LayerOf(upper), 1025);
  EXPECT_EQ(LayerOf(lower), 1075);
  // Within a block the class picks the layer: 83 lands on the block's first layer and 84 on the
  // next, 1076.
  EXPECT_EQ(LayerOf(lowerWall), 1076);
  // No grid line refers to this entity, and it goes to 1073, still inside the first block (1025 to
  // 1074).
  EXPECT_EQ(LayerOf(leftover), 1025 + 48);
}

TEST_F(AutoArchitectureTest, FirstManagementModeGivesTheCurrentVersionCode) {
  AddArchLine(83, 26, 0, 3000);
  AddManagement(26, 0);
  // The two records differ only in the last argument, and the one added last comes first in store
  // order. The expected numbers are 0x603 where a lone record with 0 gives 0x501 in the two-storey
  // test.
  AddManagement(26, 3);
  ASSERT_EQ(db_.File().ConvertAutoArchitecture(), 1);
  const std::vector<SystemRecord> records = SystemRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].layer, 1025);
  EXPECT_EQ(records[0].ints, (std::vector<int32_t>{0x603, 1, 0x603}));
}

TEST_F(AutoArchitectureTest, UnsuitableStoreyHeightReleasesEverySystem) {
  AddArchLine(83, 25, 0, 3000);
  // The height of -10 is the unsuitable one. The expected text says that all systems lose their
  // attributes, so the valid 3000 line yields no system record either, and the call still returns
  // 1.
  const EntityId low = AddArchLine(83, 25, 3000, -10);
  AddManagement(25, 0);
  ASSERT_EQ(db_.File().ConvertAutoArchitecture(), 1);
  EXPECT_EQ(messages_->FailTextsUtf8(),
            (std::vector<std::string>{"階高が不適切な自動建築が存在します。すべての建築系統を属性解除します"}));
  EXPECT_TRUE(SystemRecords().empty());
  EXPECT_EQ(LayerOf(low), 25);  // refused data stays where it was
}

TEST_F(AutoArchitectureTest, SixSystemsAreRefused) {
  // Only three layers are used, but each line has its own base height (0, 3000, up to 15000),
  // which makes six systems.
  for (int n = 0; n < 6; ++n) AddArchLine(83, 25 + n % 3, 3000.0 * n, 3000);
  for (int32_t layer : {25, 26, 27}) AddManagement(layer, 0);
  ASSERT_EQ(db_.File().ConvertAutoArchitecture(), 1);
  EXPECT_EQ(messages_->FailTextsUtf8().size(), 1u);
  EXPECT_TRUE(SystemRecords().empty());
}

// Five is the largest count accepted: the blocks start at 1025 + 50n for n = 0 to 4, ending at
// 1225. The layers are sorted because only the set of blocks matters here, not which line got
// which.
TEST_F(AutoArchitectureTest, FiveSystemsConvert) {
  for (int n = 0; n < 5; ++n) AddArchLine(83, 25 + n % 3, 3000.0 * n, 3000);
  for (int32_t layer : {25, 26, 27}) AddManagement(layer, 0);
  ASSERT_EQ(db_.File().ConvertAutoArchitecture(), 1);
  EXPECT_TRUE(messages_->FailTextsUtf8().empty());
  std::vector<int32_t> layers;
  for (const SystemRecord& r : SystemRecords()) layers.push_back(r.layer);
  std::sort(layers.begin(), layers.end());
  EXPECT_EQ(layers, (std::vector<int32_t>{1025, 1075, 1125, 1175, 1225}));
}

}  // namespace

namespace {

TEST_F(AutoArchitectureTest, SystemWithDrawnElementsTakesItsOutputState) {
  // A wall group of one line the 2D application drew (flag byte set), but
  // no output records to match it.
  Index* member = MakeEntity(51, 25, 1, 6);
  const PLine drawn = autoarch::Line(0, 0, 0x0D);
  ASSERT_EQ(AddSubrecords(member, kKindPline, {&drawn}), 0);
  const EntityId wallMember = Commit(member);
  Index* grid = autoarch::MakeArchLine(83, 25, 0, 3000);
  // The wall record names its member by id, so the member has to be committed before the grid line
  // is put together.
  const UpbzinoRecord wall{0x02, {}, wallMember};
  ASSERT_EQ(AddSubrecords(grid, kKindKbzino, {&wall}), 0);
  const EntityId gridId = Commit(grid);
  Index* slab = MakeEntity(67, 25, 1, 6);
  SLine2 outline{};
  ASSERT_EQ(AddSubrecords(slab, kKindSline2, {&outline}), 0);
  const EntityId slabId = Commit(slab);
  AddManagement(25, 0);
  ASSERT_EQ(db_.File().ConvertAutoArchitecture(), 1);

  const std::vector<SystemRecord> records = SystemRecords();
  ASSERT_EQ(records.size(), 1u);
  // The middle number is 274 here, where systems without drawn elements give 1.
  EXPECT_EQ(records[0].ints, (std::vector<int32_t>{0x501, 274, 0}));
  // The grid line keeps its id but turns from class 83 into 87, as the slab below turns from 67
  // into 72.
  EXPECT_EQ(Live(gridId)->classNo, 87);
  EXPECT_EQ(LayerOf(gridId), 1025);
  // The same kind of entity goes to offset 48 when no grid line refers to it; as a wall member it
  // goes to offset 9, layer 1034.
  EXPECT_EQ(LayerOf(wallMember), 1025 + 9);
  EXPECT_EQ(LayerOf(slabId), 1025 + 25);
  EXPECT_EQ(Live(slabId)->classNo, 72);
}

}  // namespace
