// The labels the read of the bundled office floor gives its 3D model: a
// text on the label layer (102, mode number 31) beside the routes long
// enough to carry one, each linked to its route's 2D element; and the
// document's remake of its labels, one undo step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/naro_doc.h"
#include "app/vrml_export.h"
#include "convert/kosho_label_converter.h"
#include "document/database.h"
#include "document/drawing_tables.h"
#include "document/shading.h"
#include "platform/text.h"
#include "render3d/shading_build.h"
#include "render3d/shading_model.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "tests/app/example_drawing_fixture.h"

namespace {

constexpr int kLabelLayer = 102;
constexpr int kLabelModeNumber = 31;
constexpr int kClassText = 56;

struct LabelCounts {
  int texts = 0;
  int leaders = 0;
  int linked = 0;
};

LabelCounts CountLabels(const Database& db) {
  LabelCounts counts;
  EntityId id = 0;
  Index* cursor = nullptr;
  for (DbStatus st = FindEntity(kSearchFirst, 0, 0, kLabelLayer, &id, &cursor); st == 0 && cursor;
       st = FindEntity(kSearchNext, 0, 0, kLabelLayer, &id, &cursor)) {
    if (GetIdModeNo(id) != kLabelModeNumber) continue;
    if (cursor->classNo == kClassText) ++counts.texts;
    if (cursor->classNo == kClassLine) ++counts.leaders;
    if (db.FindEntityLink(id) != 0) ++counts.linked;
  }
  return counts;
}

// Routes whose label line (`pline` 2, else 1) is 1200 or longer, level and
// sloping or vertical.
void CountLongRoutes(int* level, int* sloping) {
  *level = *sloping = 0;
  EntityId id = 0;
  Index* cursor = nullptr;
  for (DbStatus st = FindEntity(kSearchFirst, 0, kClassRoute, 0, &id, &cursor); st == 0 && cursor;
       st = FindEntity(kSearchNext, 0, kClassRoute, 0, &id, &cursor)) {
    PLine line;
    if (GetSubrecord(cursor, kKindPline, 2, &line) != 0 && GetSubrecord(cursor, kKindPline, 1, &line) != 0) continue;
    const double dz = line.e[2] - line.s[2];
    if (std::hypot(std::hypot(line.e[0] - line.s[0], line.e[1] - line.s[1]), dz) < 1200) continue;
    ++(std::fabs(dz) < 0.1 ? *level : *sloping);
  }
}

class ExampleLabelsTest : public ExampleDrawingTest {};

TEST_F(ExampleLabelsTest, LongRoutesAreLabelledAndLinked) {
  ASSERT_NO_FATAL_FAILURE(ReadExample());
  int level = 0, sloping = 0;
  CountLongRoutes(&level, &sloping);
  ASSERT_GT(level, 0);
  const LabelCounts labels = CountLabels(*db_);
  // With the shipped label formats every long route gets its label: a
  // level one its service, size and height, a sloping one its service
  // and size.
  EXPECT_GT(sloping, 0);
  EXPECT_EQ(labels.texts, level + sloping);
  EXPECT_EQ(labels.linked, labels.texts) << "each label linked to its route's element";
  // The example holds no valve or sleeve heads of their own kind and no
  // equipment of a labelled part class group: no part labels, no leaders.
  EXPECT_EQ(labels.leaders, 0);

  // The drawing loaded from its file is new to the step, but its routes
  // carry the labels saved with it: a step finds nothing new, and a remake
  // replaces those labels rather than adding a second set.
  const int all = level + sloping;
  db_->RunLabelConversion(0);
  EXPECT_EQ(CountLabels(*db_).texts, all);
  db_->RunLabelConversion(1);
  EXPECT_EQ(CountLabels(*db_).texts, all);
  db_->RunLabelConversion(0);
  EXPECT_EQ(CountLabels(*db_).texts, all);
}

// The texts of the labels (UTF-8), with their entities.
std::vector<std::pair<std::string, Index*>> LabelTexts() {
  std::vector<std::pair<std::string, Index*>> texts;
  EntityId id = 0;
  Index* cursor = nullptr;
  for (DbStatus st = FindEntity(kSearchFirst, 0, kClassText, kLabelLayer, &id, &cursor); st == 0 && cursor;
       st = FindEntity(kSearchNext, 0, kClassText, kLabelLayer, &id, &cursor)) {
    if (GetIdModeNo(id) != kLabelModeNumber) continue;
    void* data = nullptr;
    if (GetSubrecordData(cursor, kKindPtext, 1, &data) != 0 || data == nullptr) continue;
    const auto* text = static_cast<const PText*>(data);
    texts.emplace_back(EucToUtf8(text->text != nullptr ? text->text : ""), cursor);
  }
  return texts;
}

// What a drawing of this kind shows: the floor, the service, the size in
// the notation of its material and the height above the floor on a level
// route ("(2F)CS 50A FL+2400", "(2F)SA 800×400 FL+2950", refrigerant
// pairs "φ6.35/φ15.88"); the service and the size on a sloping one
// ("DR 50A"). The labels are shown: the 3D view of the drawing as a
// window opens it holds every one, and the VRML export writes them.
TEST_F(ExampleLabelsTest, LabelsShowServiceSizeAndLevelAndReachTheViewAndTheExport) {
  ASSERT_NO_FATAL_FAILURE(ReadExample());
  const auto texts = LabelTexts();
  ASSERT_FALSE(texts.empty());
  const std::regex levelLabel(R"(\(2F\)[A-Z]+ (\d+A|\d+×\d+|φ\d+|φ[\d.]+/φ[\d.]+) FL[+-]\d+)");
  const std::regex slopingLabel(R"([A-Z]+ (\d+A|\d+×\d+|φ\d+|φ[\d.]+/φ[\d.]+))");
  std::set<std::string> seen;
  for (const auto& [text, entity] : texts) {
    EXPECT_TRUE(std::regex_match(text, levelLabel) || std::regex_match(text, slopingLabel)) << text;
    seen.insert(text);
  }
  for (const char* expected :
       {"(2F)SA 800×400 FL+2950", "(2F)CS 50A FL+2400", "(2F)R φ6.35/φ15.88 FL+2800", "DR 50A"}) {
    EXPECT_EQ(seen.count(expected), 1u) << expected;
  }

  // The 3D view: the stored display flags show the labels' mode number,
  // and a view that shows texts (the data display of its window) holds
  // every label.
  LoadKeyframes(*db_);
  ModelOf(*db_).dataMask = 0;
  ASSERT_TRUE(BuildShadingData(*db_, true, false));
  const ShadingModel& model = ModelOf(*db_);
  for (const auto& [text, entity] : texts) EXPECT_EQ(model.entities.count(ShadingEntityKey(entity)), 1u) << text;

  // The VRML export of the drawing file.
  const std::string vrml = temp_.File("office-2f.wrl");
  ASSERT_EQ(ExportVrmlFile(temp_.File("office-2f.vz").c_str(), vrml.c_str()), 0);
  std::ifstream in(vrml, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const auto& [text, entity] : texts) {
    EXPECT_NE(written.find("string [ \"" + text + "\" ]"), std::string::npos) << text;
  }
}

class LabelHost : public DocumentHost {
 public:
  void EnableMainWindow(bool) override {}
  std::string CommandName(int) override { return "New"; }
  bool RunSaveDialog(const std::string&, const std::string&, std::string*) override { return false; }
  void AddToRecentFiles(const std::string&) override {}
  void TitleChanged(CNARODoc&) override {}
};

class RemakeLabelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    SetMessageBackend(&messages_);
    SetSettingsHomeForTest(folder_.path().c_str());
    RegCtrl::SetRegString(2, (std::string(VAMO_SOURCE_DIR) + "/data/base/").c_str());
    InstallLabelConverter();
  }
  void TearDown() override { ResetProcessState(); }

  TempFolder folder_;
  RecordingMessages messages_;
  LabelHost host_;
};

TEST_F(RemakeLabelsTest, ARemakeReplacesTheLabelsInOneUndoStep) {
  CNARODoc drawing(host_);
  ASSERT_TRUE(drawing.OnNewDocument());
  Database& db = drawing.GetDatabase();
  db.PushCurrent(nullptr);
  // A sloping gas route: its label is its display name.
  db.Tables().AddLayerGroup(Jp("基本"));
  db.Tables().SetLayerGroupIndex(1000, db.Tables().AddLayerGroup(Jp("ガス配管")));
  Index* route = AllocEntity();
  ASSERT_EQ(SetEntityClass(route, kClassRoute), 0);
  ASSERT_EQ(SetEntityMode(route, 1, 1), 0);
  ASSERT_EQ(SetEntityLayer(route, 1000), 0);
  PLine line{};
  line.e[0] = 1600;
  line.e[2] = 1200;
  ASSERT_EQ(AddSubrecords(route, kKindPline, {&line}), 0);
  JktypeRecord jk{};
  ASSERT_EQ(AddSubrecords(route, kKindJktype, {&jk}), 0);
  ASSERT_EQ(AddSubrecords(route, kKindDispName, {"G-1"}), 0);
  ASSERT_EQ(CommitEntity(route, kCommitAdd), 0);
  db.PopCurrent();

  drawing.RemakeLabels();
  drawing.RemakeLabels();
  db.PushCurrent(nullptr);
  EXPECT_EQ(CountLabels(db).texts, 1) << "the second remake replaced the first one's label";
  db.Undo(1);
  EXPECT_EQ(CountLabels(db).texts, 1) << "the first remake's label is back";
  db.Undo(1);
  EXPECT_EQ(CountLabels(db).texts, 0);
  db.PopCurrent();
  drawing.OnCloseDocument();
}

}  // namespace
