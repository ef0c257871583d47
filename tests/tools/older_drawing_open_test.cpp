// An older drawing with automatic architecture opened as a document: the
// opening converts it, and the 3D view shades the converted wall's solid.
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
