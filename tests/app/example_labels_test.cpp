// The labels the read of the bundled office floor gives its 3D model: a
// text on the label layer (102, mode number 31) beside the routes long
// enough to carry one, each linked to its route's 2D element; and the
// document's remake of its labels, one undo step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "app/naro_doc.h"
#include "convert/kosho_label_converter.h"
#include "document/database.h"
#include "platform/text.h"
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
  // With the shipped settings (no size or height formats for these
  // materials) every level route shows its service abbreviation, and a
  // sloping one, whose label would be its size alone, gets none.
  EXPECT_GT(sloping, 0);
  EXPECT_EQ(labels.texts, level);
  EXPECT_EQ(labels.linked, labels.texts) << "each label linked to its route's element";
  // The example holds no valve or sleeve heads of their own kind and no
  // equipment of a labelled part class group: no part labels, no leaders.
  EXPECT_EQ(labels.leaders, 0);

  // The drawing loaded from its file is new to the step, but its routes
  // carry the labels saved with it: a step finds nothing new, and a remake
  // replaces those labels rather than adding a second set.
  db_->RunLabelConversion(0);
  EXPECT_EQ(CountLabels(*db_).texts, level);
  db_->RunLabelConversion(1);
  EXPECT_EQ(CountLabels(*db_).texts, level);
  db_->RunLabelConversion(0);
  EXPECT_EQ(CountLabels(*db_).texts, level);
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
  db.AddLayerGroup(Jp("基本"));
  db.SetLayerGroupIndex(1000, db.AddLayerGroup(Jp("ガス配管")));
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
