// The services that keep the shading data current: the rebuilds after a
// command, an undo and a redo (through the drawing, with the renderer
// installed), the stored shading settings and keyframes, the temporary
// lists and the small queries.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/database.h"
#include "document/shading.h"
#include "platform/recording_messages.h"
#include "render3d/layer_reset.h"
#include "render3d/render_property.h"
#include "render3d/shading.h"
#include "render3d/shading_build.h"
#include "render3d/shading_model.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

// Setrender() searches by this class number to reach the entity whose subrecords SaveKeyframes
// writes and LoadKeyframes reads.
constexpr int32_t kClassSetrender = 97;

// A 3D window that records what the shading data asks of it.
class ShadingServicesRecordingWindow final : public ShadingWindow {
 public:
  // The overrides count calls or keep the last value passed and do nothing else, so a test can see
  // how often the window was asked without any real view behind it.
  void CreateEntityBuffers(RenderEntity&) override { ++buffers; }
  void RebuildManagers() override { ++managers; }
  void Invalidate() override { ++redraws; }
  void SetSimpleMode(bool s) override { simple = s; }
  void SetSpeed(float s) override { speed = s; }
  void CloseFrame() override { ++closes; }
  void PostRecreate() override { ++recreates; }

  // The counts run from the creation of the fixture, so setup and builds add to them too. A test
  // that wants only the calls of one step sets the counter to 0 first.
  int buffers = 0;
  int managers = 0;
  int redraws = 0;
  int closes = 0;
  int recreates = 0;
  bool simple = false;
  float speed = 0;
};

// Each test gets a fresh database made current, one committed system entity and one listed
// recording window. The store helpers take no database argument and work on the current one, which
// is why the database has to be current before any entity is allocated.
class ShadingServicesTest : public ::testing::Test {
 protected:
  // A failed ASSERT here leaves SetUp and the test body is skipped, but TearDown still runs.
  void SetUp() override {
    ResetRender3dLayer();
    InstallShadingRenderer();
    messages_ = std::make_unique<RecordingMessages>();
    db_ = std::make_unique<Database>();
    SetCurrentDatabase(db_.get());
    Index* system = AllocEntity();
    ASSERT_EQ(SetEntityClass(system, kClassSystem), 0);
    ASSERT_EQ(CommitEntity(system, kCommitAdd), 0);
    ModelOf(*db_).dataMask = 0;  // lines shown
    // The window is listed by address. TearDown destroys the database itself, so the window, a
    // member of the fixture, outlives the list that points to it.
    AddShadingWindow(*db_, &window_);
  }
  // The document pointer is cleared first because it points at a plain int, not at a document. The
  // database stops being current before it is destroyed, so no global pointer to it is left
  // behind.
  void TearDown() override {
    db_->Document() = nullptr;
    SetCurrentDatabase(nullptr);
    db_.reset();
    SetShadingRenderer(nullptr);
    messages_.reset();
    ResetRender3dLayer();
  }

  // The drawing's document only decides whether the 3D view is asked.
  void GiveDocument() { db_->Document() = reinterpret_cast<CNARODoc*>(&documentStandIn_); }

  // Makes an uncommitted line entity on layer 1 with one subrecord from (x, 0, 0) to (x, 100, 0);
  // the caller commits it. The checks are EXPECT because ASSERT can't be used in a function that
  // returns a value.
  static Index* NewLine(double x, int32_t modeNumber = 1) {
    Index* e = AllocEntity();
    EXPECT_EQ(SetEntityMode(e, 1, modeNumber), 0);
    e->layer = 1;
    e->classNo = kClassLine;
    PLine line{};
    line.s[0] = x;
    line.e[0] = x;
    line.e[1] = 100;
    EXPECT_EQ(AddSubrecords(e, kKindPline, {&line}), 0);
    return e;
  }

  // One command that commits `entity`.
  void RunCommand(Index* entity) {
    // An ASSERT that fails here ends only this helper; the calling test goes on with its next
    // statement.
    ASSERT_EQ(db_->BeginCommand("add"), 1);
    ASSERT_EQ(CommitEntity(entity, kCommitAdd), 0);
    db_->EndCommand(0);
  }

  bool IsShaded(const Index* e) { return ModelOf(*db_).entities.count(ShadingEntityKey(e)) == 1; }

  Index* Setrender() { return FindEntityByClass(db_->Store().StoreHead, 0, 0, kClassSetrender); }

  std::unique_ptr<RecordingMessages> messages_;
  std::unique_ptr<Database> db_;
  ShadingServicesRecordingWindow window_;
  // Only the address of this int is used, as a document pointer that isn't null; it must never be
  // read as a document.
  int documentStandIn_ = 0;
};

// The data is built before the command, so the shading seen afterwards comes from the command end.
// The redraw totals 1, 2 and 3 show one redraw for each of command, undo and redo, and none for
// the initial build.
TEST_F(ShadingServicesTest, UndoRemovesAndRedoRebuildsAnEntitysShading) {
  GiveDocument();
  ASSERT_TRUE(BuildShadingData(*db_, true, false));
  Index* added = NewLine(5);
  RunCommand(added);
  // The key is taken while the entity is in the drawing; the checks after the undo use it and
  // leave the entity pointer alone.
  const uint64_t key = ShadingEntityKey(added);
  EXPECT_TRUE(IsShaded(added)) << "the command end builds it";
  EXPECT_EQ(window_.redraws, 1);

  db_->Undo(1);
  EXPECT_EQ(ModelOf(*db_).entities.count(key), 0u);
  EXPECT_TRUE(ModelOf(*db_).lineBundles.empty()) << "its bundled line goes with it";
  EXPECT_EQ(window_.redraws, 2);

  db_->Redo(1);
  EXPECT_EQ(ModelOf(*db_).entities.count(key), 1u);
  EXPECT_EQ(window_.redraws, 3);
}

TEST_F(ShadingServicesTest, ChangedAndDeletedEntitiesFollowTheCommand) {
  GiveDocument();
  Index* line = NewLine(5);
  RunCommand(line);
  ASSERT_TRUE(BuildShadingData(*db_, true, false));
  const uint64_t key = ShadingEntityKey(line);
  // The line starts on layer 1. Checking that it isn't 4 makes sure the 4 found later can only
  // come from the changed copy.
  ASSERT_NE(ModelOf(*db_).entities.at(key)->layer, 4u);

  // A change replaces the entity's shading (the new data carries the new
  // layer; its address tells nothing, the old one is freed first).
  Index* copy = nullptr;
  ASSERT_EQ(CopyEntityByNumber(EntityIdOf(*line), &copy), 0);
  copy->layer = 4;
  // The copy is committed as an addition but keeps the entity's number, so its shading appears
  // under the same key as before.
  RunCommand(copy);
  ASSERT_EQ(ModelOf(*db_).entities.count(key), 1u);
  EXPECT_EQ(ModelOf(*db_).entities.at(key)->layer, 4u);

  // A deletion removes it.
  ASSERT_EQ(db_->BeginCommand("delete"), 1);
  DeleteEntityByNumber(EntityIdOf(*copy));
  db_->EndCommand(0);
  EXPECT_EQ(ModelOf(*db_).entities.count(key), 0u);
}

TEST_F(ShadingServicesTest, CommandThatChangesNothingShadedCausesNoRedraw) {
  GiveDocument();
  ASSERT_TRUE(BuildShadingData(*db_, true, false));
  // Drops whatever the setup and the build asked for, so the 0 below speaks for the command alone.
  window_.redraws = 0;
  Index* hidden = NewLine(5, 6);  // mode number 6: hidden by the default model mask
  // SetUp opened the model mask to show lines. Restoring the default masks is what hides this one,
  // and it must happen before the command ends.
  ResetShadingMasks(*db_);
  RunCommand(hidden);
  EXPECT_EQ(window_.redraws, 0);
  EXPECT_TRUE(ModelOf(*db_).entities.empty());
  // Called directly, both rebuilds report 0 when nothing was rebuilt: once for a hidden entity,
  // once for two empty lists.
  EXPECT_EQ(RebuildShadingRange(*db_, hidden, 0), 0);
  EXPECT_EQ(RebuildShadingEntities(*db_, {}, {}), 0);
}

TEST_F(ShadingServicesTest, RangeRunsToTheHeadOrToTheEnd) {
  Index* older = NewLine(1);
  ASSERT_EQ(CommitEntity(older, kCommitAdd), 0);
  Index* newer = NewLine(2);
  ASSERT_EQ(CommitEntity(newer, kCommitAdd), 0);
  EXPECT_EQ(RebuildShadingRange(*db_, newer, 0), 0) << "nothing built yet: nothing kept current";
  ASSERT_TRUE(BuildShadingData(*db_, true, false));
  // Building and then clearing leaves the data in place but empty, so the entities found below can
  // only come from the range calls.
  ASSERT_TRUE(ClearShadingData(*db_));
  window_.managers = 0;
  // The entity committed later lies nearer the head. With 0 the range runs from it to the head and
  // misses the older one; with 1 it runs to the end and takes the older one in.
  EXPECT_EQ(RebuildShadingRange(*db_, newer, 0), 1);
  EXPECT_TRUE(IsShaded(newer));
  EXPECT_FALSE(IsShaded(older));
  EXPECT_EQ(RebuildShadingRange(*db_, newer, 1), 1);
  EXPECT_TRUE(IsShaded(older));
  EXPECT_EQ(window_.managers, 2) << "each rebuild hands the bundles to the window";
}

TEST_F(ShadingServicesTest, SettingsRoundTripThroughTheSetrenderEntity) {
  ShadingData& s = db_->Shading();
  ResetShadingMasks(*db_);
  s.layerFlags[7] = 0x02;
  s.modeNumberFlags[3] = 0x11;
  RenderKeyframe first;
  first.name = "entrance";
  // These values are exact in binary floating point, so they survive the way through the stored
  // doubles and can be compared with EXPECT_EQ.
  first.position[0] = 1.5f;
  first.position[1] = -2;
  first.position[2] = 3000;
  first.angles[0] = 0.25f;
  first.angles[1] = -1.5f;
  first.flag = 1;
  RenderKeyframe second;
  second.name = "roof";
  s.keyframes = {first, second};

  SaveKeyframes(*db_);
  SaveKeyframes(*db_);
  Index* setrender = Setrender();
  ASSERT_NE(setrender, nullptr);
  EXPECT_EQ(IndexMapFind(EntityIdOf(*setrender)), setrender);
  // Two saves leave one set of each kind.
  EXPECT_EQ(CountSubrecords(setrender, kKindLayermask), 1);
  EXPECT_EQ(CountSubrecords(setrender, kKindModelmask), 1);
  for (int32_t kind : {kKindLoc, kKindDloc, kKindName, kKindInt})
    EXPECT_EQ(CountSubrecords(setrender, kind), 2) << kind;
  Vec2Record stored{};
  // Occurrence 1 belongs to the first keyframe. Its angles (0.25, -1.5) are stored swapped, and
  // the load has to swap them back.
  ASSERT_EQ(GetSubrecord(setrender, kKindDloc, 1, &stored), 0);
  EXPECT_EQ(stored.v[0], -1.5) << "the second angle first";

  // The live values are wiped so that the load must bring them back from the store.
  s.keyframes.clear();
  s.layerFlags[7] = 0;
  s.modeNumberFlags[3] = 0;
  LoadKeyframes(*db_);
  EXPECT_EQ(s.layerFlags[7], 0x02);
  EXPECT_EQ(s.modeNumberFlags[3], 0x11);
  ASSERT_EQ(s.keyframes.size(), 2u);
  EXPECT_EQ(s.keyframes[0].name, "entrance");
  EXPECT_EQ(s.keyframes[0].position[2], 3000.0f);
  EXPECT_EQ(s.keyframes[0].angles[0], 0.25f);
  EXPECT_EQ(s.keyframes[0].angles[1], -1.5f);
  EXPECT_EQ(s.keyframes[0].flag, 1);
  EXPECT_EQ(s.keyframes[1].name, "roof");
  EXPECT_EQ(s.keyframes[1].flag, 0);

  // Without keyframes only the masks are written.
  s.keyframes.clear();
  SaveKeyframes(*db_);
  // One layer mask and one model mask make the 2 nodes; the subrecords of the earlier keyframes
  // must be gone.
  int nodes = 0;
  for (const SubrecordNode* n = setrender->firstSubrecord; n; n = n->next) ++nodes;
  EXPECT_EQ(nodes, 2);
  LoadKeyframes(*db_);
  EXPECT_TRUE(s.keyframes.empty());
  EXPECT_EQ(s.layerFlags[7], 0x02);
}

TEST_F(ShadingServicesTest, LoadSkipsKeyframesOutsideTheFloatRange) {
  // With no keyframes this creates the entity with its masks only, ready for the keyframe
  // subrecords added by hand.
  SaveKeyframes(*db_);
  Index* setrender = Setrender();
  ASSERT_NE(setrender, nullptr);
  // The largest float is about 3.4e38, so 1e39 can't be converted. Locations, names and ints
  // belong together by position: skipping the first must skip its name and flag as well, or "near"
  // would end up with the flag 0.
  const Vec3Record far{{1e39, 0, 0}};
  const Vec3Record near{{1, 2, 3}};
  const int32_t on = 1;
  const int32_t off = 0;
  ASSERT_EQ(AddSubrecords(setrender, kKindLoc, {&far, &near}), 0);
  ASSERT_EQ(AddSubrecords(setrender, kKindName, {"far", "near"}), 0);
  ASSERT_EQ(AddSubrecords(setrender, kKindInt, {&off, &on}), 0);
  LoadKeyframes(*db_);
  ASSERT_EQ(db_->Shading().keyframes.size(), 1u);
  EXPECT_EQ(db_->Shading().keyframes[0].name, "near");
  EXPECT_EQ(db_->Shading().keyframes[0].flag, 1);
  EXPECT_EQ(db_->Shading().keyframes[0].angles[0], 0.0f) << "no dloc: both angles 0";
}

TEST_F(ShadingServicesTest, LoadWithoutSetrenderGivesTheDefaults) {
  // A stray keyframe and a changed flag show that the load overwrites the current state even when
  // there is nothing stored.
  db_->Shading().keyframes.push_back({});
  db_->Shading().layerFlags[1100] = 0;
  LoadKeyframes(*db_);
  EXPECT_TRUE(db_->Shading().keyframes.empty());
  EXPECT_EQ(db_->Shading().layerFlags[1100], 0x44);
  EXPECT_EQ(db_->Shading().modeNumberFlags[0], 0x11);
  EXPECT_EQ(db_->Shading().modeNumberFlags[1], 0);
}

TEST_F(ShadingServicesTest, ClipPlaneFacesOnlyForShownAndActivePlanes) {
  ClipPlaneRecord plane;
  plane.normal = {0, 0, 1};
  plane.width = 1000;
  plane.height = 500;
  plane.colour = 291;
  plane.shown = 1;
  // The plane is shown but not active, so it gets no faces, yet the mode passed is stored.
  BuildClipPlaneShading(*db_, {plane}, 2);
  EXPECT_TRUE(ShadingListEntities(*db_, ShadingList::kTransparent).empty());
  EXPECT_EQ(db_->Shading().transparentMode, 2);

  plane.active = 1;
  ClipPlaneRecord off = plane;
  off.shown = 0;
  BuildClipPlaneShading(*db_, {plane, off}, 1);
  EXPECT_EQ(ShadingListEntities(*db_, ShadingList::kTransparent).size(), 1u);
  // The count covers the whole test: the first call made no buffers, and here only the plane that
  // is both active and shown did.
  EXPECT_EQ(window_.buffers, 1);

  // The second argument becomes the new transparent mode.
  ClearTransparentShading(*db_, 0);
  EXPECT_TRUE(ShadingListEntities(*db_, ShadingList::kTransparent).empty());
  EXPECT_EQ(db_->Shading().transparentMode, 0);

  BuildMoveArrow(*db_, {0, 0, 0}, {1, 0, 0}, {0, 0, 1});
  EXPECT_EQ(ShadingListEntities(*db_, ShadingList::kTransparent).size(), 2u);
}

TEST_F(ShadingServicesTest, TextScaleFallsBackTo50) {
  const struct {
    double scale;
    double expected;
  } cases[] = {{0, 50}, {-3, 50}, {20, 20}, {100, 100}};
  for (const auto& c : cases) {
    db_->Shading().settings.scale = c.scale;
    EXPECT_EQ(GetShadingTextScale(*db_), c.expected) << c.scale;
  }
}

TEST_F(ShadingServicesTest, LayerFlagsAndCounts) {
  // The checks cover both ends of the range: layer 0 keeps its flag at 0, while 1549 takes the 9.
  SetLayerShadingFlag(*db_, 0, 9);
  SetLayerShadingFlag(*db_, 1550, 9);
  SetLayerShadingFlag(*db_, 1549, 9);
  EXPECT_EQ(db_->Shading().layerFlags[0], 0);
  EXPECT_EQ(db_->Shading().layerFlags[1549], 9);

  ASSERT_EQ(CommitEntity(NewLine(1), kCommitAdd), 0);
  ASSERT_EQ(CommitEntity(NewLine(2), kCommitAdd), 0);
  ASSERT_TRUE(BuildShadingData(*db_, true, false));
  // The function gets a bare pointer, so the array must hold a count for every layer flag. Filling
  // it with -1 proves that the 0 for layer 0 was written.
  std::vector<int32_t> counts(kShadingLayerFlagCount, -1);
  CountShadingByLayer(*db_, counts.data());
  EXPECT_EQ(counts[1], 2);
  EXPECT_EQ(counts[0], 0);
}

TEST_F(ShadingServicesTest, WindowsAreAskedAndClosed) {
  RenderProperty::s_bSimpleEnable = 1;
  ASSERT_TRUE(BuildShadingData(*db_, true, false));
  // The build passes the static simple setting on to the window. Below, SetShadingSimpleMode with
  // true is expected to switch the window's simple mode off.
  EXPECT_TRUE(window_.simple);
  SetShadingSimpleMode(*db_, true);
  EXPECT_FALSE(window_.simple);
  SetShadingSpeed(*db_, 2.5f);
  EXPECT_EQ(window_.speed, 2.5f);
  PostShadingCommand(*db_);
  EXPECT_EQ(window_.recreates, 1);
  AddShadingWindow(*db_, &window_);
  EXPECT_EQ(db_->Shading().renderWindows.size(), 1u) << "a window is listed once";

  // Closing tells the window once and drops the shading data; after the removal no window is
  // listed.
  CloseShadingWindows(*db_);
  EXPECT_FALSE(HasShadingData(*db_));
  EXPECT_EQ(window_.closes, 1);
  RemoveShadingWindow(*db_, &window_);
  EXPECT_EQ(FirstShadingWindow(*db_), nullptr);
}

}  // namespace
