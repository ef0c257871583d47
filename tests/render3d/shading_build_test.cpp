// The full build of a drawing's shading data: which entities are shaded,
// progress and ESC, the report of primitives that did not convert, the
// statistics and the clearing.
#include "render3d/shading_build.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/database.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "render3d/layer_reset.h"
#include "render3d/render_property.h"
#include "render3d/shading_model.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

// The tests use this class in two ways: as one that is never shaded, and, with variant 25, as the
// head whose following entity is affected by mask bit 0x10.
constexpr int32_t kClassParametricHead = 77;

// Each test gets its own message recorder, database and reset render layer. Commit fills the
// current database, BuildShadingData converts it, and Model() reaches the result for the same
// drawing.
class ShadingBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRender3dLayer();
    // The recorder is made before the database and dropped after it, so it is in place for the
    // database's whole life.
    messages_ = std::make_unique<RecordingMessages>();
    db_ = std::make_unique<Database>();
    // AllocEntity and CommitEntity take no database argument, so the current one has to be set
    // before the first entity is made.
    SetCurrentDatabase(db_.get());
    // The system entity does not count as a model entity: with it alone in the drawing, the first
    // test expects a progress total of 0 and no render entities.
    Index* system = AllocEntity();
    ASSERT_EQ(SetEntityClass(system, kClassSystem), 0);
    ASSERT_EQ(CommitEntity(system, kCommitAdd), 0);
    // Lines shown: a new drawing hides them.
    ModelOf(*db_).dataMask = 0;
  }
  void TearDown() override {
    // The current database is unset before it is destroyed, so the global setting never refers to
    // a freed object.
    SetCurrentDatabase(nullptr);
    db_.reset();
    messages_.reset();
    ResetRender3dLayer();
  }

  // Tests name just the fields they vary. Designated initialisers must follow the declaration
  // order, so `.y` comes last in a call.
  struct Spec {
    double x = 0;  // the line runs from (x, 0, 0) to (x, 100, 0)
    int32_t layer = 1;
    int32_t modeNumber = 1;
    int32_t classNo = kClassLine;
    int32_t variant = 0;
    int32_t colour = 0;  // the entity's `color` (0: none)
    double y = 100;
  };

  // Commits an entity with one `pline`; the live version.
  Index* Commit(const Spec& s) {
    Index* e = AllocEntity();
    EXPECT_EQ(SetEntityMode(e, 1, s.modeNumber), 0);
    e->layer = s.layer;
    e->classNo = static_cast<uint16_t>(s.classNo);
    e->variant = static_cast<uint16_t>(s.variant);
    PLine line{};
    line.s[0] = s.x;
    line.e[0] = s.x;
    line.e[1] = s.y;
    EXPECT_EQ(AddSubrecords(e, kKindPline, {&line}), 0);
    // With colour 0 no colour record is added at all, and the entity's line then lands in a bundle
    // with colour 0.
    if (s.colour) {
      EXPECT_EQ(AddSubrecords(e, kKindColor, {&s.colour}), 0);
    }
    EXPECT_EQ(CommitEntity(e, kCommitAdd), 0);
    return e;
  }

  ShadingModel& Model() { return ModelOf(*db_); }
  // Looks the entity up by its key rather than by a render object, so it can be asked again after
  // a rebuild.
  bool IsShaded(const Index* e) { return Model().entities.count(ShadingEntityKey(e)) == 1; }

  std::unique_ptr<RecordingMessages> messages_;
  std::unique_ptr<Database> db_;
};

TEST_F(ShadingBuildTest, DrawingWithoutModelEntitiesBuildsEmpty) {
  // The second argument marks the first build of the drawing. An empty drawing still succeeds and
  // then has shading data, so HasShadingData does not mean that entities exist.
  EXPECT_TRUE(BuildShadingData(*db_, true, false));
  EXPECT_TRUE(HasShadingData(*db_));
  EXPECT_TRUE(Model().entities.empty());
  // Without this flag the loop would also pass if no progress start had been recorded.
  bool started = false;
  for (const auto& event : messages_->Events()) {
    if (event.type != RecordingMessages::Event::ProgressStart) continue;
    started = true;
    EXPECT_EQ(event.total, 0);
  }
  EXPECT_TRUE(started);
  EXPECT_TRUE(messages_->MessageBarUtf8().empty());

  // The status bar says which build runs, and is emptied at the end.
  for (const bool first : {true, false}) {
    // The texts are compared as an exact list, so those of the previous build must be dropped
    // first.
    messages_->Clear();
    ASSERT_TRUE(BuildShadingData(*db_, first, false));
    std::vector<std::string> texts;
    for (const auto& event : messages_->Events()) {
      if (event.type == RecordingMessages::Event::StatusText) texts.push_back(SjisToUtf8(event.text));
    }
    const std::string running = first ? "シェーディングデータ作成中（ESC:中止）" : "シェーディングデータ再作成中";
    EXPECT_EQ(texts, (std::vector<std::string>{running, ""}));
  }
}

TEST_F(ShadingBuildTest, EveryShadedEntityGetsItsRenderEntityAndBundles) {
  const Index* a = Commit({.x = 0, .layer = 3});
  const Index* b = Commit({.x = 10, .layer = 3, .colour = 7});
  const Index* deleted = Commit({.x = 20});
  // Three entities are committed and one is deleted, which is why two render entities and two
  // progress steps are expected below.
  DeleteEntityByNumber(EntityIdOf(*deleted));

  ASSERT_TRUE(BuildShadingData(*db_, true, false));
  EXPECT_EQ(Model().entities.size(), 2u);
  EXPECT_TRUE(IsShaded(a));
  EXPECT_TRUE(IsShaded(b));
  // The lines wait in the bundles for the 3D window, keyed by layer and
  // colour: the entity colour stands in for a primitive without one.
  EXPECT_TRUE(Model().entities.at(ShadingEntityKey(a))->lines == nullptr);
  // The two lines fall into different bundles, (layer 3, colour 0) and (layer 3, colour 7), so the
  // nodes are counted over all bundles.
  int bundled = 0;
  for (const auto& [key, nodes] : Model().lineBundles) {
    EXPECT_EQ(key.layer, 3);
    for (const auto& node : nodes) {
      ++bundled;
      EXPECT_EQ(key.colour, node->entityKey == ShadingEntityKey(b) ? 7 : 0);
    }
  }
  EXPECT_EQ(bundled, 2);
  // Progress over the live model entities, one step each.
  EXPECT_EQ(messages_->ProgressSteps(), 2);
  const ShadingCounts counts = CountShadingData(*db_);
  EXPECT_EQ(counts.entities, 2);
  // A line of two points is one vector, so two plain lines give 2.
  EXPECT_EQ(counts.lineVectors, 2);
}

TEST_F(ShadingBuildTest, ShadableEntities) {
  struct Case {
    const char* what;
    int mode;
    int modeNumber;
    int layer;
    int classNo;
    int variant;
    bool shadable;
  };
  const Case cases[] = {
      {"plain line", 1, 1, 1, kClassLine, 0, true},
      {"last layer", 1, 1, 1549, kClassLine, 0, true},
      {"layer 0", 1, 1, 0, kClassLine, 0, false},
      {"layer 1550", 1, 1, 1550, kClassLine, 0, false},
      {"type never shaded (part head)", 1, 1, 1, kClassParametricHead, 0, false},
      {"mode number 0", 1, 0, 1, kClassLine, 0, false},
      {"mode number hidden by the model mask", 1, 6, 1, kClassLine, 0, false},
      {"mode number 7 shown", 1, 7, 1, kClassLine, 0, true},
      {"mode 2", 2, 1, 1, kClassLine, 0, false},
  };
  ResetShadingMasks(*db_);  // mode number 6 hidden, 7 shown
  for (const Case& c : cases) {
    // This index is never committed: the answer has to come from its header fields and the
    // drawing's masks.
    Index e{};
    // The mode sits in the top two bits and the mode number starts at bit 24: mode 1 with number 6
    // gives 0x46000000. The casts come before the shifts because mode 2 shifted by 30 does not fit
    // a signed int.
    e.flags = (static_cast<uint32_t>(c.mode) << 30) | (static_cast<uint32_t>(c.modeNumber) << 24);
    e.layer = c.layer;
    e.classNo = static_cast<uint16_t>(c.classNo);
    e.variant = static_cast<uint16_t>(c.variant);
    EXPECT_EQ(IsShadable(*db_, &e), c.shadable) << c.what;
  }
  EXPECT_FALSE(IsShadable(*db_, nullptr));
}

TEST_F(ShadingBuildTest, EscOnTheFirstEntityCancelsAndLeavesTheTessellation) {
  Commit({.x = 0});
  Commit({.x = 10});
  // An arbitrary marker value: if a cancelled build reset the tessellation settings, 99 would be
  // gone.
  db_->Shading().settings.division.chordLength = 99;
  messages_->EscAtProgressStep(1);

  // The first entity has been handled by the time ESC is seen, yet nothing partial may stay
  // behind: both the entities and the line bundles must be empty.
  EXPECT_FALSE(BuildShadingData(*db_, true, false));
  EXPECT_FALSE(HasShadingData(*db_));
  EXPECT_TRUE(Model().entities.empty());
  EXPECT_TRUE(Model().lineBundles.empty());
  EXPECT_EQ(db_->Shading().settings.division.chordLength, 99);
  EXPECT_EQ(messages_->FailTextsUtf8(), std::vector<std::string>{"シェーディングデータの作成が中止されました"});
  EXPECT_EQ(messages_->ProgressSteps(), 1) << "the loop stops after the entity";

  // The next build starts afresh and completes.
  messages_->EscAtProgressStep(0);
  EXPECT_TRUE(BuildShadingData(*db_, true, false));
  EXPECT_EQ(Model().entities.size(), 2u);
}

TEST_F(ShadingBuildTest, UnconvertedPrimitivesAreReportedByTheFirstBuildOnly) {
  // 1e39 fits a double, so the store takes it, but it is beyond the largest float (about 3.4e38),
  // so the line cannot be converted.
  Commit({.x = 0, .y = 1e39});
  Commit({.x = 10, .y = 1e39});
  Commit({.x = 20});
  // An entity that is not shaded is not converted, so not counted either.
  ResetShadingMasks(*db_);
  Commit({.x = 30, .modeNumber = 6, .y = 1e39});
  ASSERT_TRUE(BuildShadingData(*db_, true, false));
  // Of the four entities just the one at x = 20 remains: an entity whose sole primitive fails gets
  // no render entity.
  EXPECT_EQ(Model().entities.size(), 1u);
  ASSERT_EQ(messages_->MessageBarUtf8().size(), 1u);
  EXPECT_EQ(messages_->MessageBarUtf8()[0], "[警告]　2 個の 線 がシェーディングデータに変換できませんでした。\r\n");

  // The two lines fail again in the rebuild, but the message bar must stay empty.
  messages_->Clear();
  ASSERT_TRUE(BuildShadingData(*db_, false, false));
  EXPECT_TRUE(messages_->MessageBarUtf8().empty());
}

TEST_F(ShadingBuildTest, ReportNamesEachKind) {
  UnconvertedTally tally;
  // The counts are ordered by kind, so 122 (point) is reported before 123 (line) although it is
  // listed last. Kind 0 gives no line despite its count of 4, nor do kinds with a count of 0; 200
  // has no name and becomes unknown data.
  tally.counts = {{0, 4}, {123, 1}, {152, 2}, {184, 0}, {184 + 10, 0}, {200, 1}, {122, 3}};
  const std::string japanese = SjisToUtf8(FormatUnconvertedReport(tally));
  EXPECT_EQ(japanese,
            "[警告]　3 個の 点 がシェーディングデータに変換できませんでした。\r\n"
            "[警告]　1 個の 線 がシェーディングデータに変換できませんでした。\r\n"
            "[警告]　2 個の " +
                std::string(GetSubrecordKindName(152)) +
                " がシェーディングデータに変換できませんでした。\r\n"
                "[警告]　1 個の 不明なデータ がシェーディングデータに変換できませんでした。\r\n");
  SetEngMode(1);
  EXPECT_EQ(FormatUnconvertedReport(tally),
            "[Warning] : 3 \"Point \" could not be converted into Shading data.\r\n"
            "[Warning] : 1 \"Line \" could not be converted into Shading data.\r\n"
            "[Warning] : 2 \"smesh\" could not be converted into Shading data.\r\n"
            "[Warning] : 1 \"Unknown Data\" could not be converted into Shading data.\r\n");
  // The language mode is global, so it is put back for the tests that expect Japanese texts.
  SetEngMode(0);
  EXPECT_TRUE(FormatUnconvertedReport(UnconvertedTally{}).empty());
}

TEST_F(ShadingBuildTest, FigureGroupFilterOverridesTheDataMask) {
  // Chain order is newest first: the head, then the entities after it.
  const Index* third = Commit({.x = 30});
  const Index* second = Commit({.x = 20});
  const Index* first = Commit({.x = 10});
  Commit({.x = 0, .classNo = kClassParametricHead, .variant = 25});

  // Mask bit 0x10: the entity after a parametric part head is hidden.
  Model().dataMask = 0x10;
  ASSERT_TRUE(BuildShadingData(*db_, true, false));
  EXPECT_FALSE(IsShaded(first));
  EXPECT_TRUE(IsShaded(second));
  EXPECT_TRUE(IsShaded(third));

  Model().dataMask = 0;
  ASSERT_TRUE(BuildShadingData(*db_, false, false));
  // Four entities were committed, but the head itself is never shaded, which leaves three.
  EXPECT_EQ(Model().entities.size(), 3u);

  // A new drawing's mask hides lines, except on the entity after the head,
  // which is shown whatever the mask says.
  Model().dataMask = db_->Shading().settings.dataMask | 0x0F;
  ASSERT_TRUE(BuildShadingData(*db_, false, false));
  EXPECT_EQ(Model().entities.size(), 1u);
  EXPECT_TRUE(IsShaded(first));
}

TEST_F(ShadingBuildTest, LargeDataAboveOneMillionPrimitives) {
  const Index* e = Commit({.x = 0});
  ASSERT_TRUE(BuildShadingData(*db_, true, false));
  // The line's own share is measured first, so that the mesh can bring the total to exactly the
  // limit: base + 600000 + (400000 - base) = 1000000.
  const int64_t base = CountShadingData(*db_).Total();
  auto* mesh = new RenderMesh;
  mesh->vertexCount = 600000;
  mesh->triangleCount = static_cast<int32_t>(400000 - base);
  Model().meshBundles[BundleKey{1, 0, 5}].push_back(std::make_unique<BundleUpInoAndMesh>(ShadingEntityKey(e), mesh));
  EXPECT_EQ(CountShadingData(*db_).Total(), 1000000);
  EXPECT_FALSE(IsShadingDataLarge(*db_));
  // The mesh is changed through the pointer kept from above. One triangle more gives 1000001, and
  // the limit has to be exceeded, not just reached.
  mesh->triangleCount += 1;
  EXPECT_TRUE(IsShadingDataLarge(*db_));

  ReportShadingStatistics(*db_);
  ASSERT_FALSE(messages_->MessageBarUtf8().empty());
  EXPECT_NE(messages_->MessageBarUtf8().back().find("Total = 1000001"), std::string::npos);

  // The result tells whether there was anything to clear, so the second call below returns false.
  EXPECT_TRUE(ClearShadingData(*db_));
  EXPECT_TRUE(Model().meshBundles.empty());
  EXPECT_EQ(CountShadingData(*db_).Total(), 0);
  EXPECT_FALSE(ClearShadingData(*db_)) << "nothing left to clear";
}

}  // namespace
