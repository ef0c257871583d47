// The automatic architecture of an older drawing converted through the
// document's conversion with the installed services: the check's codes,
// the systems' blocks and records, the release and the final pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "convert/layer_reset.h"
#include "convert/older_drawing_services.h"
#include "document/database.h"
#include "document/document_file.h"
#include "document/drawing_file.h"
#include "document/drawing_tables.h"
#include "document/file_state.h"
#include "document/older_drawing_services.h"
#include "platform/clock.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "render3d/shading_build.h"
#include "render3d/shading_model.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "tests/convert/convert_test_support.h"
#include "tests/convert_arch_elec/auto_arch_test_support.h"
#include "tests/document/read_drawing_support.h"
#include "tests/support/temp_folder.h"

namespace {

using autoarch::AddArchLine;
using autoarch::AddManagement;
using autoarch::Commit;
using autoarch::LayerOf;
using autoarch::Live;
using autoarch::MakeEntity;

class AutoArchitectureTest : public converttest::ConverterFixture {
 protected:
  void SetUp() override {
    ConverterFixture::SetUp();
    SetSettingsHomeForTest(temp_.path().c_str());
    InstallOlderDrawingServices();
  }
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
      if (r.layer < 1025 || GetSubrecord(cursor, kKindReal, 1, &r.height) != 0) continue;
      for (int32_t n = 1; n <= CountSubrecords(cursor, kKindInt); ++n) {
        int32_t v = 0;
        EXPECT_EQ(GetSubrecord(cursor, kKindInt, n, &v), 0);
        r.ints.push_back(v);
      }
      out.insert(out.begin(), r);
    }
    return out;
  }

  TempFolder temp_;
};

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
  EXPECT_EQ(records[1].layer, 1075);
  EXPECT_EQ(records[1].height, 3000);
  EXPECT_EQ(LayerOf(upper), 1025);
  EXPECT_EQ(LayerOf(lower), 1075);
  EXPECT_EQ(LayerOf(lowerWall), 1076);
  EXPECT_EQ(LayerOf(leftover), 1025 + 48);
}

TEST_F(AutoArchitectureTest, FirstManagementModeGivesTheCurrentVersionCode) {
  AddArchLine(83, 26, 0, 3000);
  AddManagement(26, 0);
  AddManagement(26, 3);
  ASSERT_EQ(db_.File().ConvertAutoArchitecture(), 1);
  const std::vector<SystemRecord> records = SystemRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].layer, 1025);
  EXPECT_EQ(records[0].ints, (std::vector<int32_t>{0x603, 1, 0x603}));
}

TEST_F(AutoArchitectureTest, UnsuitableStoreyHeightReleasesEverySystem) {
  AddArchLine(83, 25, 0, 3000);
  const EntityId low = AddArchLine(83, 25, 3000, -10);
  AddManagement(25, 0);
  ASSERT_EQ(db_.File().ConvertAutoArchitecture(), 1);
  EXPECT_EQ(messages_->FailTextsUtf8(),
            (std::vector<std::string>{"階高が不適切な自動建築が存在します。すべての建築系統を属性解除します"}));
  EXPECT_TRUE(SystemRecords().empty());
  EXPECT_EQ(LayerOf(low), 25);  // refused data stays where it was
}

TEST_F(AutoArchitectureTest, SixSystemsAreRefused) {
  for (int n = 0; n < 6; ++n) AddArchLine(83, 25 + n % 3, 3000.0 * n, 3000);
  for (int32_t layer : {25, 26, 27}) AddManagement(layer, 0);
  ASSERT_EQ(db_.File().ConvertAutoArchitecture(), 1);
  EXPECT_EQ(messages_->FailTextsUtf8().size(), 1u);
  EXPECT_TRUE(SystemRecords().empty());
}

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
  EXPECT_EQ(records[0].ints, (std::vector<int32_t>{0x501, 274, 0}));
  EXPECT_EQ(Live(gridId)->classNo, 87);
  EXPECT_EQ(LayerOf(gridId), 1025);
  EXPECT_EQ(LayerOf(wallMember), 1025 + 9);
  EXPECT_EQ(LayerOf(slabId), 1025 + 25);
  EXPECT_EQ(Live(slabId)->classNo, 72);
}

}  // namespace

namespace {

// An older drawing (written without a version stamp) with one automatic
// architecture system, opened as a document: the opening converts it.
class OlderDrawingOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConvertLayer();
    messages_ = std::make_unique<RecordingMessages>();
    SetSettingsHomeForTest(home_.path().c_str());
    SetHostNameForTest("HOST");
    dir_ = folder_.path() + "/";
    RegCtrl::SetRegString(2, dir_.c_str());
    InstallOlderDrawingServices();
  }
  void TearDown() override {
    if (opened_ != nullptr) opened_->ClearDocument();
    opened_.reset();
    SetOlderDrawingServices(nullptr);
    SetHostNameForTest(nullptr);
    SetSettingsHomeForTest(nullptr);
    messages_.reset();
    ResetConvertLayer();
  }

  TempFolder home_;
  TempFolder folder_;
  std::string dir_;
  std::unique_ptr<RecordingMessages> messages_;
  std::unique_ptr<Database> opened_;
};

TEST_F(OlderDrawingOpenTest, AutoArchitectureIsConvertedWhenTheDrawingOpens) {
  EntityId grid = 0;
  EntityId wall = 0;
  EntityId head = 0;
  {
    std::unique_ptr<Database> db;
    ASSERT_NO_FATAL_FAILURE(documenttest::PushNewDrawing(&db));
    grid = AddArchLine(83, 25, 0, 3000);
    wall = AddArchLine(84, 25, 0, 3000, true);
    AddManagement(25, 0);
    Index* partHead = MakeEntity(77, 4);
    for (int i = 0; i < 3; ++i) {
      PPoint p{};
      ASSERT_EQ(AddSubrecords(partHead, kKindPpoint, {&p}), 0);
    }
    head = Commit(partHead);
    ASSERT_TRUE(db->SaveDrawingTables());
    ASSERT_EQ(WriteDrawingFile(*db, (dir_ + "old.db").c_str()), 1);
    documenttest::PopDrawing(db.get());
  }
  SetIniInt("Ignore_Convert", 1);
  opened_ = std::make_unique<Database>();
  ASSERT_EQ(opened_->OpenDocumentFile((dir_ + "old.db").c_str()), 1) << opened_->File().Status();

  opened_->PushCurrent(nullptr);
  Index* g = Live(grid);
  Index* w = Live(wall);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(LayerOf(grid), 1025);
  EXPECT_EQ(LayerOf(wall), 1026);
  EXPECT_EQ(g->classNo, 83);
  EXPECT_EQ(CountSubrecords(w, kKindParc), 2);
  EXPECT_EQ(Live(head), nullptr);
  Index* record = nullptr;
  EntityId id = 0;
  ASSERT_EQ(FindEntity(kSearchFirst, 0, 21, 1025, &id, &record), 0);
  double height = 0;
  EXPECT_EQ(GetSubrecord(record, kKindReal, 1, &height), 0);
  EXPECT_EQ(height, 3000);
  EXPECT_EQ(opened_->Tables().GetLayerValue(1025), 1001u);
  opened_->PopCurrent();
  EXPECT_TRUE(messages_->FailTextsUtf8().empty());
}

// The plain current form of a store file in the first generation's form:
// no header line, "EH" closing each entity's header, values between "DS"
// and "DE", no entity end line, nothing behind the closing "NE" (the
// preview image). The drawing has no nested chains.
std::string InFirstGenerationForm(const std::string& current) {
  std::istringstream in(current);
  std::string line;
  std::string out;
  std::getline(in, line);  // the header line
  bool inHeader = false;
  std::string previous;
  while (std::getline(in, line)) {
    if (line == "NE") break;
    if (line == "ES") inHeader = true;
    if (inHeader && line == "SS") {
      out += "EH\n";
      inHeader = false;
    }
    if (line == "SE") out += "DE\n";
    if (line != "EE") out += line + "\n";
    if (previous == "SS") out += "DS\n";  // behind the kind's name
    previous = line;
  }
  // An entity without subrecords still closes its header.
  if (inHeader) out += "EH\n";
  return out;
}

// The wall of an older drawing is a box solid hung on its wall centre line.
// Opened, in the current form without a version stamp or in the first
// generation's form, the box moves with its system into the block's wall
// layer and the shading shows it there as the same box.
TEST_F(OlderDrawingOpenTest, ConvertedWallIsShadedAsItsSolid) {
  EntityId member = 0;
  {
    std::unique_ptr<Database> db;
    ASSERT_NO_FATAL_FAILURE(documenttest::PushNewDrawing(&db));
    AddArchLine(83, 25, 0, 3000);
    // The body: 1000 long on x, 3000 high from the floor, 150 thick.
    Index* body = MakeEntity(62, 25, 1, 6);
    SRectangle2 box{};
    for (int k = 0; k < 2; ++k) {
      box.s[k].o[0] = 1000.0 * k;
      box.s[k].o[2] = 1500;
      box.s[k].x[2] = 1;
      box.s[k].z[0] = 1;
      box.s[k].r[0] = 3000;
      box.s[k].r[1] = 150;
    }
    for (int i = 0; i < 4; ++i) box.l[i] = 1;
    ASSERT_EQ(AddSubrecords(body, kKindSrectangle2, {&box}), 0);
    ASSERT_EQ(AssignEntityNumbers(body), 0);
    ASSERT_EQ(SetGroupLinks(body), 0);
    member = EntityIdOf(*body);
    ASSERT_EQ(AddEntityChain(body), 0);
    Index* wall = autoarch::MakeArchLine(84, 25, 0, 3000);
    KbzinoRecord ref{};
    ref.type = 0x02;  // an ordinary wall: the block's tenth layer
    ref.ino = member;
    ASSERT_EQ(AddSubrecords(wall, kKindKbzino, {&ref}), 0);
    Commit(wall);
    AddManagement(25, 0);
    ASSERT_TRUE(db->SaveDrawingTables());
    ASSERT_EQ(WriteDrawingFile(*db, (dir_ + "current.db").c_str(), false), 1);
    documenttest::PopDrawing(db.get());
  }
  WriteWholeFile(dir_ + "first.db", InFirstGenerationForm(ReadWholeFile(dir_ + "current.db")));
  DbFile* first = OpenDbFile((dir_ + "first.db").c_str(), 'r');
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetDbFileVersion(first), 1);
  CloseDbFile(first);
  SetIniInt("Ignore_Convert", 1);

  for (const char* name : {"current.db", "first.db"}) {
    SCOPED_TRACE(name);
    if (opened_ != nullptr) opened_->ClearDocument();
    opened_ = std::make_unique<Database>();
    ASSERT_EQ(opened_->OpenDocumentFile((dir_ + name).c_str()), 1) << opened_->File().Status();

    opened_->PushCurrent(nullptr);
    Index* body = Live(member);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(LayerOf(member), 1034);
    EXPECT_EQ(CountSubrecords(body, kKindSrectangle2), 1);
    const uint64_t key = ShadingEntityKey(body);
    opened_->PopCurrent();

    ASSERT_TRUE(BuildShadingData(*opened_, true, false));
    ShadingModel& model = ModelOf(*opened_);
    ASSERT_EQ(model.entities.count(key), 1u);
    // Vertices are x, y, -z with normals; the box's corners bound them.
    double low[3] = {1e300, 1e300, 1e300};
    double high[3] = {-1e300, -1e300, -1e300};
    int triangles = 0;
    for (const auto& [bundle, nodes] : model.meshBundles) {
      for (const auto& node : nodes) {
        if (node->entityKey != key) continue;
        EXPECT_EQ(bundle.layer, 1034);
        triangles += node->mesh->triangleCount;
        const std::vector<float>& v = node->mesh->vertices;
        for (size_t i = 0; i + 5 < v.size(); i += 6) {
          const double p[3] = {v[i], v[i + 1], -v[i + 2]};
          for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], p[k]);
            high[k] = std::max(high[k], p[k]);
          }
        }
      }
    }
    EXPECT_GE(triangles, 12);  // six faces of two triangles at least
    const double expectLow[3] = {0, -75, 0};
    const double expectHigh[3] = {1000, 75, 3000};
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(low[k], expectLow[k], 1e-3) << k;
      EXPECT_NEAR(high[k], expectHigh[k], 1e-3) << k;
    }
    EXPECT_TRUE(messages_->FailTextsUtf8().empty());
  }
}

}  // namespace
