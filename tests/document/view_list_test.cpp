// The view-record list built from the view and clip frames of a drawing,
// the clip-frame cursor, the drawing's view canvases and its extra screens.
#include "document/view_list.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/database.h"
#include "document/layer_reset.h"
#include "document/view_canvas.h"
#include "document/view_registry.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

// Two doubles back to back, passed by address as one kKindDloc value. A placement's rectangle
// takes two of them, its low corner and then its high corner.
struct Vec2 {
  double x, y;
};

// A view frame on sheet `screen` (mode 1 unless given), not yet committed.
Index* ViewListMakeViewFrame(int32_t screen, int32_t mode = 1) {
  Index* e = AllocEntity();
  // The mode and the screen both go into the entity id that becomes the record's key.
  // RecordsSortByDescendingUnsignedKey depends on this: mode 2 sets the top bit, and a higher
  // screen gives a higher key.
  EXPECT_EQ(SetEntityMode(e, mode, screen), 0);
  EXPECT_EQ(SetEntityClass(e, kClassViewFrame), 0);
  e->layer = 1;
  return e;
}

// A clip frame of mode number `modelNumber` carrying the view name `name`
// (none for null) and, when `clip` is given, its clip points.
Index* MakeClipFrame(int32_t modelNumber, const char* name, const PClip* clip) {
  Index* e = AllocEntity();
  // The number set here, not the entity id, becomes ClipFrameRecord::key, so several clip frames
  // can share a key. It is also the index into the view's model mask.
  EXPECT_EQ(SetEntityMode(e, 0, modelNumber), 0);
  EXPECT_EQ(SetEntityClass(e, kClassClipFrame), 0);
  e->layer = 1;
  // Leaving out the name or the clip points builds the frames that a view has to pass over, so
  // neither has a default here.
  if (name) {
    EXPECT_EQ(AddSubrecords(e, kKindEntname, {name}), 0);
  }
  if (clip) {
    EXPECT_EQ(AddSubrecords(e, kKindPclip, {clip}), 0);
  }
  return e;
}

PClip MakeClip(Point3d a, Point3d b, Point3d axis, Point3d reference) {
  // Zeroing first leaves the fields that are not set below at 0. The corners and axes go in as
  // given, neither sorted nor normalised, so that a test can check what the list builder makes of
  // them.
  PClip c{};
  PointToArray(a, c.min);
  PointToArray(b, c.max);
  PointToArray(axis, c.x);
  PointToArray(reference, c.y);
  return c;
}

// Hands the same entity back so that a call can be nested, as in EntityIdOf(*ViewListCommit(...)).
// The order of these calls matters: clip frames are expected newest first, and a later frame on
// the same screen gets the higher key.
Index* ViewListCommit(Index* e) {
  EXPECT_EQ(CommitEntity(e, kCommitAdd), 0);
  return e;
}

// EXPECT_DOUBLE_EQ allows only a few units in the last place, so the tests use values that come
// out exact in binary, such as scales of 2 and 0.5.
void ViewListExpectPoint(const Point3d& p, double x, double y, double z) {
  EXPECT_DOUBLE_EQ(p.x, x);
  EXPECT_DOUBLE_EQ(p.y, y);
  EXPECT_DOUBLE_EQ(p.z, z);
}

// Compares bytes, not numbers: a matrix holding -0.0 where UnitMatrix has 0.0 would fail. The
// defaults must therefore be a plain copy of the identity and not the result of a calculation.
bool IsIdentity(const Matrix4d& m) { return std::memcmp(&m, &UnitMatrix, sizeof m) == 0; }

bool AllZero(const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

// Keys from head to tail, so that one comparison checks the order, the length and the links. A
// null head gives an empty vector.
std::vector<uint64_t> Keys(const ViewRecord* head) {
  std::vector<uint64_t> keys;
  for (; head; head = head->next) keys.push_back(head->key);
  return keys;
}

// Like Keys, but for the clip frames of one record. Equal keys stay in the result, which lets a
// test count the frames of one mode number.
std::vector<int32_t> ClipKeys(const ClipFrameRecord* head) {
  std::vector<int32_t> keys;
  for (; head; head = head->next) keys.push_back(head->key);
  return keys;
}

// A current drawing whose store holds one unrelated entity.
class ViewListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDocumentLayer();
    db_ = std::make_unique<Database>();
    // The drawing has to be current before the first commit: CommitEntity and BuildViewList take
    // no drawing and work on the current one. The null view means that no canvas is active until a
    // test pushes one.
    db_->PushCurrent(nullptr);
    // Class 51 is not a view frame, so this entity must not turn up in a list. A build without the
    // class test would already fail NoViewFramesGiveAnEmptyList.
    Index* other = AllocEntity();
    EXPECT_EQ(SetEntityMode(other, 1, 1), 0);
    EXPECT_EQ(SetEntityClass(other, 51), 0);
    other->layer = 1;
    ViewListCommit(other);
  }
  void TearDown() override {
    // Comes first because a failed ASSERT can leave a test while the allocation limit is still on.
    // The list and the entities are then freed while the drawing is current, since FreeViewList
    // reaches the list through the current context; only after that is the drawing popped and
    // destroyed.
    FailStoreAllocationsAfterForTest(-1);
    FreeViewList();
    db_->FreeEntities();
    db_->PopCurrent();
    db_.reset();
    ResetDocumentLayer();
  }

  // Builds the list and expects success and exactly one record.
  const ViewRecord& BuildOne() {
    // The checks are EXPECT because gtest's ASSERT macros return from the function without a
    // value, which a function returning a reference cannot do. With no list the caller gets a
    // static empty record, so its own checks fail instead of reading through null. The reference
    // points into the list and is valid until the next build or free.
    EXPECT_EQ(BuildViewList(), 0);
    EXPECT_NE(CurrentDrawingContext().ViewListHead, nullptr);
    if (!CurrentDrawingContext().ViewListHead) {
      static ViewRecord empty{};
      return empty;
    }
    EXPECT_EQ(CurrentDrawingContext().ViewListHead->next, nullptr);
    return *CurrentDrawingContext().ViewListHead;
  }

  std::unique_ptr<Database> db_;
};

// ---------------------------------------------------------------------------
// Decoding a view frame.

TEST_F(ViewListTest, NoViewFramesGiveAnEmptyList) {
  // A clip frame with no view to belong to makes no record. The build still counts as a success: 0
  // with a null head, which callers have to tell apart from a failure code.
  ViewListCommit(MakeClipFrame(3, "A", nullptr));
  EXPECT_EQ(BuildViewList(), 0);
  EXPECT_EQ(CurrentDrawingContext().ViewListHead, nullptr);
}

TEST_F(ViewListTest, AFrameWithOnlyANameGetsTheDefaults) {
  Index* frame = ViewListMakeViewFrame(4);
  ASSERT_EQ(AddSubrecords(frame, kKindName, {"VIEW-A"}), 0);
  ViewListCommit(frame);

  const ViewRecord& r = BuildOne();
  // The key is the whole entity id of the frame, which leads from a record back to its entity.
  EXPECT_EQ(r.key, EntityIdOf(*frame));
  ASSERT_NE(r.name, nullptr);
  EXPECT_STREQ(r.name, "VIEW-A");
  EXPECT_TRUE(IsIdentity(r.modelToSheet));
  EXPECT_TRUE(IsIdentity(r.sheetToModel));
  EXPECT_TRUE(AllZero(r.grid, sizeof r.grid));
  EXPECT_TRUE(AllZero(r.entityMask, sizeof r.entityMask));
  EXPECT_TRUE(AllZero(r.layerMask, sizeof r.layerMask));
  EXPECT_TRUE(AllZero(r.modelMask, sizeof r.modelMask));
  EXPECT_EQ(r.clipFrames, nullptr);
  EXPECT_EQ(r.raster, 0);
  for (const ViewPlacement& p : r.placement) {
    EXPECT_EQ(p.modelNumber, 1);
    ViewListExpectPoint(p.target, 0, 0, 0);
    ViewListExpectPoint(p.frameMin, 0, 0, 0);
    ViewListExpectPoint(p.frameMax, 1, 1, 0);
    ViewListExpectPoint(p.angles, 0, 0, 0);
    EXPECT_DOUBLE_EQ(p.scale, 1.0);
    EXPECT_DOUBLE_EQ(p.depthMid, 0.0);
  }
}

TEST_F(ViewListTest, StoredValuesFillBothPlacements) {
  Index* frame = ViewListMakeViewFrame(2);
  // The first matrix is sheetToModel and the second modelToSheet. The scales 2 and 0.5 differ so
  // that a swap of the two would show.
  Matrix4d first, second;
  MatrixScale(2.0, &first);
  MatrixScale(0.5, &second);
  const int32_t modelNumber = 7;
  const Point3d target{1, 2, 3};
  const double angles[3] = {10, 20, 30};
  const double scale = 50.0;
  const Vec2 corners[2] = {{-5, -6}, {5, 6}};
  const double depths[2] = {-4, 8};
  const int32_t raster = 9;
  uint8_t grid[72];
  // The bytes run from 1 to 72, so none is 0 and no two are equal: a grid that is cut short,
  // shifted or left at its default fails the comparison.
  for (size_t i = 0; i < sizeof grid; ++i) grid[i] = static_cast<uint8_t>(i + 1);
  uint8_t modelMask[kViewModelMaskSize] = {};
  modelMask[5] = kViewMaskNoSearch;
  ASSERT_EQ(AddSubrecords(frame, kKindMat4, {&first, &second}), 0);
  ASSERT_EQ(AddSubrecords(frame, kKindModelno, {&modelNumber}), 0);
  ASSERT_EQ(AddSubrecords(frame, kKindLoc, {&target}), 0);
  ASSERT_EQ(AddSubrecords(frame, kKindAngle, {&angles[0], &angles[1], &angles[2]}), 0);
  ASSERT_EQ(AddSubrecords(frame, kKindReal, {&scale}), 0);
  ASSERT_EQ(AddSubrecords(frame, kKindDloc, {&corners[0], &corners[1]}), 0);
  ASSERT_EQ(AddSubrecords(frame, kKindDepth, {&depths[0], &depths[1]}), 0);
  ASSERT_EQ(AddSubrecords(frame, kKindRaster, {&raster}), 0);
  ASSERT_EQ(AddSubrecords(frame, kKindGrid, {grid}), 0);
  ASSERT_EQ(AddSubrecords(frame, kKindModelmask, {modelMask}), 0);
  ViewListCommit(frame);

  const ViewRecord& r = BuildOne();
  EXPECT_EQ(r.name, nullptr);
  EXPECT_EQ(std::memcmp(&r.sheetToModel, &first, sizeof first), 0);
  EXPECT_EQ(std::memcmp(&r.modelToSheet, &second, sizeof second), 0);
  EXPECT_EQ(std::memcmp(r.grid, grid, sizeof grid), 0);
  EXPECT_EQ(r.modelMask[5], kViewMaskNoSearch);
  EXPECT_EQ(r.raster, raster);
  // One value of each kind is copied into the placement in effect.
  for (const ViewPlacement& p : r.placement) {
    // Each kind was stored for one placement only, yet both must show it. With two depths the low
    // one goes to frameMin.z, the high one to frameMax.z, and depthMid is their mean: (-4 + 8) / 2
    // = 2.
    EXPECT_EQ(p.modelNumber, modelNumber);
    ViewListExpectPoint(p.target, 1, 2, 3);
    ViewListExpectPoint(p.angles, 10, 20, 30);
    EXPECT_DOUBLE_EQ(p.scale, scale);
    ViewListExpectPoint(p.frameMin, -5, -6, -4);
    ViewListExpectPoint(p.frameMax, 5, 6, 8);
    EXPECT_DOUBLE_EQ(p.depthMid, 2.0);
  }
}

TEST_F(ViewListTest, TwoValuesOfAKindGiveEachPlacementItsOwn) {
  Index* frame = ViewListMakeViewFrame(2);
  const int32_t models[2] = {3, 4};
  const Point3d targets[2] = {{1, 1, 1}, {2, 2, 2}};
  // Angles come in threes and corners in pairs, so six angles and four corners split evenly: 1, 2,
  // 3 and the first rectangle go to placement 0, the rest to placement 1.
  const double angles[6] = {1, 2, 3, 4, 5, 6};
  const double scales[2] = {10, 20};
  const Vec2 corners[4] = {{0, 0}, {2, 3}, {10, 10}, {12, 13}};
  // Depths are not split by placement: the three values are low, high and middle, and both
  // placements share them. The middle is 1 although the mean of -1 and 5 is 2, which shows that a
  // stored middle wins over a calculated one.
  const double depths[3] = {-1, 5, 1};
  ASSERT_EQ(AddSubrecords(frame, kKindModelno, {&models[0], &models[1]}), 0);
  ASSERT_EQ(AddSubrecords(frame, kKindLoc, {&targets[0], &targets[1]}), 0);
  ASSERT_EQ(AddSubrecords(frame, kKindAngle, {&angles[0], &angles[1], &angles[2], &angles[3], &angles[4], &angles[5]}),
            0);
  ASSERT_EQ(AddSubrecords(frame, kKindReal, {&scales[0], &scales[1]}), 0);
  ASSERT_EQ(AddSubrecords(frame, kKindDloc, {&corners[0], &corners[1], &corners[2], &corners[3]}), 0);
  ASSERT_EQ(AddSubrecords(frame, kKindDepth, {&depths[0], &depths[1], &depths[2]}), 0);
  ViewListCommit(frame);

  const ViewRecord& r = BuildOne();
  const ViewPlacement& p0 = r.placement[0];
  const ViewPlacement& p1 = r.placement[1];
  EXPECT_EQ(p0.modelNumber, 3);
  EXPECT_EQ(p1.modelNumber, 4);
  ViewListExpectPoint(p0.target, 1, 1, 1);
  ViewListExpectPoint(p1.target, 2, 2, 2);
  ViewListExpectPoint(p0.angles, 1, 2, 3);
  ViewListExpectPoint(p1.angles, 4, 5, 6);
  EXPECT_DOUBLE_EQ(p0.scale, 10);
  EXPECT_DOUBLE_EQ(p1.scale, 20);
  ViewListExpectPoint(p0.frameMin, 0, 0, -1);
  ViewListExpectPoint(p0.frameMax, 2, 3, 5);
  ViewListExpectPoint(p1.frameMin, 10, 10, -1);
  ViewListExpectPoint(p1.frameMax, 12, 13, 5);
  EXPECT_DOUBLE_EQ(p0.depthMid, 1);
  EXPECT_DOUBLE_EQ(p1.depthMid, 1);
}

TEST_F(ViewListTest, OneDepthIsEveryDepth) {
  Index* frame = ViewListMakeViewFrame(2);
  // With a single depth, low, high and middle are all 7. The view fit treats the same frame
  // differently: RefitViewFrame writes one depth d back as (d, 0, 0).
  const double depth = 7;
  ASSERT_EQ(AddSubrecords(frame, kKindDepth, {&depth}), 0);
  ViewListCommit(frame);
  const ViewRecord& r = BuildOne();
  for (const ViewPlacement& p : r.placement) {
    EXPECT_DOUBLE_EQ(p.frameMin.z, 7);
    EXPECT_DOUBLE_EQ(p.frameMax.z, 7);
    EXPECT_DOUBLE_EQ(p.depthMid, 7);
  }
}

// Counts of a kind that no frame may hold: the frame is refused and the
// whole build fails, leaving no list.
TEST_F(ViewListTest, AnUndecodableFrameFailsTheWholeBuild) {
  // fillResult tells which group of values was refused: -2 model numbers, -3 targets, -4 corners
  // or depths, -5 angles, -6 scales. The tests above show the counts that pass: up to two model
  // numbers, targets or scales, up to three depths, 0, 2 or 4 corners, and 0, 3 or 6 angles.
  struct Case {
    int32_t kind;
    int count;
    int fillResult;
  };
  const Case cases[] = {
      {kKindModelno, 3, -2}, {kKindLoc, 3, -3},   {kKindDloc, 1, -4},  {kKindDloc, 3, -4},  {kKindDloc, 5, -4},
      {kKindDepth, 4, -4},   {kKindAngle, 1, -5}, {kKindAngle, 5, -5}, {kKindAngle, 7, -5}, {kKindReal, 3, -6},
  };
  const double value[3] = {};  // large enough for every kind above
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(GetSubrecordKindName(c.kind)) + " x" + std::to_string(c.count));
    // A good frame built before the bad one is freed with the list.
    ViewListCommit(ViewListMakeViewFrame(1));
    Index* bad = ViewListMakeViewFrame(2);
    for (int i = 0; i < c.count; ++i) ASSERT_EQ(AddSubrecords(bad, c.kind, {value}), 0);
    ViewListCommit(bad);

    // FillViewRecord is called directly to see the exact code, because BuildViewList turns each of
    // these failures into kViewListBadFrame.
    ViewRecord record{};
    EXPECT_EQ(FillViewRecord(bad, &record), c.fillResult);
    EXPECT_EQ(BuildViewList(), kViewListBadFrame);
    EXPECT_EQ(CurrentDrawingContext().ViewListHead, nullptr);

    // Empties the store and puts the unrelated entity back. The bad frame of this case would
    // otherwise fail the build of the next one too, and hide a count that was wrongly accepted.
    db_->FreeEntities();
    Index* seed = AllocEntity();
    ASSERT_EQ(SetEntityMode(seed, 1, 1), 0);
    ASSERT_EQ(SetEntityClass(seed, 51), 0);
    seed->layer = 1;
    ViewListCommit(seed);
  }
}

TEST_F(ViewListTest, NullArgumentsFillNothing) {
  ViewRecord record{};
  // A null argument gives 0, the same answer as a successful fill, so the result alone does not
  // say that the record was filled. The key still being 0 shows that it was not touched.
  EXPECT_EQ(FillViewRecord(nullptr, &record), 0);
  EXPECT_EQ(record.key, 0u);
  Index* frame = ViewListCommit(ViewListMakeViewFrame(1));
  EXPECT_EQ(FillViewRecord(frame, nullptr), 0);
}

TEST_F(ViewListTest, RecordsSortByDescendingUnsignedKey) {
  // Oldest first: screens 3, 1, 3 and a frame of mode 2, whose key has the
  // top bit set and sorts first only when keys compare unsigned.
  const EntityId a = EntityIdOf(*ViewListCommit(ViewListMakeViewFrame(3)));
  const EntityId b = EntityIdOf(*ViewListCommit(ViewListMakeViewFrame(1)));
  const EntityId c = EntityIdOf(*ViewListCommit(ViewListMakeViewFrame(3)));
  const EntityId d = EntityIdOf(*ViewListCommit(ViewListMakeViewFrame(1, 2)));
  // Two conditions the expected order rests on: on one screen the later frame has the higher id,
  // and the mode 2 key lies in the upper half of the range. Compared as signed numbers, d would be
  // negative and the list would read c, a, b, d.
  ASSERT_GT(c, a);
  ASSERT_GE(d, uint64_t{1} << 63);
  EXPECT_EQ(BuildViewList(), 0);
  EXPECT_EQ(Keys(CurrentDrawingContext().ViewListHead), (std::vector<uint64_t>{d, c, a, b}));
}

TEST_F(ViewListTest, ARecordThatCannotBeAllocatedFailsTheBuild) {
  ViewListCommit(ViewListMakeViewFrame(1));
  // Set after the commit, so that the count starts with the build's own allocations. With 0
  // allowed the view record itself is refused, which gives kViewListNoMemory; a refused clip frame
  // is reported differently, as a later test shows.
  FailStoreAllocationsAfterForTest(0);
  EXPECT_EQ(BuildViewList(), kViewListNoMemory);
  FailStoreAllocationsAfterForTest(-1);
  EXPECT_EQ(CurrentDrawingContext().ViewListHead, nullptr);
}

TEST_F(ViewListTest, FreeViewRecordUnlinksTheFirstRecordOfTheKey) {
  const EntityId a = EntityIdOf(*ViewListCommit(ViewListMakeViewFrame(1)));
  const EntityId b = EntityIdOf(*ViewListCommit(ViewListMakeViewFrame(2)));
  const EntityId c = EntityIdOf(*ViewListCommit(ViewListMakeViewFrame(3)));
  ASSERT_EQ(BuildViewList(), 0);
  // FreeViewRecord returns the head of what is left, and the caller has to store it. No record has
  // the key 12345, so the chain comes back whole.
  CurrentDrawingContext().ViewListHead = FreeViewRecord(CurrentDrawingContext().ViewListHead, 12345);
  EXPECT_EQ(Keys(CurrentDrawingContext().ViewListHead), (std::vector<uint64_t>{c, b, a}));
  CurrentDrawingContext().ViewListHead = FreeViewRecord(CurrentDrawingContext().ViewListHead, b);
  EXPECT_EQ(Keys(CurrentDrawingContext().ViewListHead), (std::vector<uint64_t>{c, a}));
  // Here the record freed is the head itself. Keeping the old pointer instead of the returned one
  // would leave ViewListHead on freed memory.
  CurrentDrawingContext().ViewListHead = FreeViewRecord(CurrentDrawingContext().ViewListHead, c);
  EXPECT_EQ(Keys(CurrentDrawingContext().ViewListHead), (std::vector<uint64_t>{a}));
  EXPECT_EQ(FreeViewList(), 0);
  EXPECT_EQ(CurrentDrawingContext().ViewListHead, nullptr);
}

// ---------------------------------------------------------------------------
// Clip frames.

TEST_F(ViewListTest, ClipFramesOfTheViewAreKeptNewestFirst) {
  Index* frame = ViewListMakeViewFrame(1);
  ASSERT_EQ(AddSubrecords(frame, kKindName, {"V"}), 0);
  uint8_t modelMask[kViewModelMaskSize] = {};
  // The mask is indexed by the mode number of the clip frame: entry 9 drops the frame made with 9,
  // while 8 has another flag and its frame stays.
  modelMask[9] = kViewMaskNoDraw;
  modelMask[8] = kViewMaskNoSearch;  // only hiding from drawing drops a clip frame
  ASSERT_EQ(AddSubrecords(frame, kKindModelmask, {modelMask}), 0);
  ViewListCommit(frame);
  const PClip clip = MakeClip({0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0});
  // The two frames of mode number 3 differ in their far corner, 2 against 1. Their keys are equal,
  // so only clipMax can tell which of them comes first.
  const PClip older = MakeClip({0, 0, 0}, {2, 2, 2}, {1, 0, 0}, {0, 1, 0});
  ViewListCommit(MakeClipFrame(3, "V", &older));
  ViewListCommit(MakeClipFrame(3, "V", &clip));
  ViewListCommit(MakeClipFrame(8, "V", &clip));
  ViewListCommit(MakeClipFrame(4, "v", &clip));      // names compare case-sensitively
  ViewListCommit(MakeClipFrame(5, "V2", &clip));     // the whole name must match
  ViewListCommit(MakeClipFrame(6, nullptr, &clip));  // no name
  ViewListCommit(MakeClipFrame(7, "V", nullptr));    // no clip points
  ViewListCommit(MakeClipFrame(9, "V", &clip));      // hidden mode number

  const ViewRecord& r = BuildOne();
  // From newest to oldest the frames are 9, 7, 6, 5, 4, 8, 3, 3. The first is hidden, the next
  // four lack clip points or a matching name, and 8, 3, 3 remain.
  EXPECT_EQ(ClipKeys(r.clipFrames), (std::vector<int32_t>{8, 3, 3}));
  ASSERT_NE(r.clipFrames, nullptr);
  ASSERT_NE(r.clipFrames->next, nullptr);
  ViewListExpectPoint(r.clipFrames->next->clipMax, 1, 1, 1);
  ASSERT_NE(r.clipFrames->next->next, nullptr);
  ViewListExpectPoint(r.clipFrames->next->next->clipMax, 2, 2, 2);
}

TEST_F(ViewListTest, AViewWithTwoNamesGetsNoClipFrames) {
  Index* frame = ViewListMakeViewFrame(1);
  // The two names are equal, but a view's name counts only when there is exactly one. The record
  // then has no name, and without a name no clip frame can be matched to it.
  ASSERT_EQ(AddSubrecords(frame, kKindName, {"V", "V"}), 0);
  ViewListCommit(frame);
  const PClip clip = MakeClip({0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0});
  ViewListCommit(MakeClipFrame(3, "V", &clip));
  const ViewRecord& r = BuildOne();
  EXPECT_EQ(r.name, nullptr);
  EXPECT_EQ(r.clipFrames, nullptr);
}

// The clip box is taken on the sheet, in the clip frame's own axes.
TEST_F(ViewListTest, AClipBoxLiesInTheClipFramesAxesOnTheSheet) {
  Index* frame = ViewListMakeViewFrame(1);
  ASSERT_EQ(AddSubrecords(frame, kKindName, {"V"}), 0);
  Matrix4d sheetToModel;
  MatrixIdentity(&sheetToModel);
  Matrix4d modelToSheet;  // scale 2, then move by (10, 20, 0)
  MatrixScale(2.0, &modelToSheet);
  // Points are row vectors, so the move sits in the fourth row of the matrix and is applied after
  // the scale: (1, 2, 3) becomes (2 + 10, 4 + 20, 6).
  modelToSheet.m[3][0] = 10;
  modelToSheet.m[3][1] = 20;
  ASSERT_EQ(AddSubrecords(frame, kKindMat4, {&sheetToModel, &modelToSheet}), 0);
  ViewListCommit(frame);
  // Frame X along model +Y, frame Y along model -X: a sheet point (x, y, z)
  // lies at (y, -x, z) in the frame.
  const PClip clip = MakeClip({0, 0, 0}, {1, 2, 3}, {0, 5, 0}, {-1, 0, 0});
  ViewListCommit(MakeClipFrame(3, "V", &clip));

  const ViewRecord& r = BuildOne();
  ASSERT_NE(r.clipFrames, nullptr);
  const ClipFrameRecord& c = *r.clipFrames;
  EXPECT_EQ(c.key, 3);
  ViewListExpectPoint(c.cornerA, 0, 0, 0);
  ViewListExpectPoint(c.cornerB, 1, 2, 3);
  ViewListExpectPoint(c.axisStored, 0, 5, 0);
  ViewListExpectPoint(c.referenceStored, -1, 0, 0);
  // axisStored keeps the entity's length of 5, while axis is the same direction at length 1. The
  // box needs the unit vector: with a length of 5, the sheet's y of 24 would be measured as 120.
  ViewListExpectPoint(c.axis, 0, 1, 0);
  ViewListExpectPoint(c.reference, -1, 0, 0);
  // Sheet corners (10, 20, 0) and (12, 24, 6).
  ViewListExpectPoint(c.clipMin, 20, -12, 0);
  // In the frame's axes the two sheet corners are (20, -10, 0) and (24, -12, 6). Minimum and
  // maximum are taken for each axis separately, so y runs from -12 to -10 and neither end of the
  // box has to be one of the transformed corners.
  ViewListExpectPoint(c.clipMax, 24, -10, 6);
  Point3d back;
  // Takes the box's far corner back to the sheet. Frame (24, -10, 6) means y = 24 and -x = -10,
  // hence (10, 24, 6), which proves that frameToSheet undoes the turn.
  MultiplyPointMatrix(Point3d{24, -10, 6}, c.frameToSheet, &back);
  ViewListExpectPoint(back, 10, 24, 6);
}

TEST_F(ViewListTest, AClipFrameThatCannotBeAllocatedFailsTheBuild) {
  Index* frame = ViewListMakeViewFrame(1);
  ASSERT_EQ(AddSubrecords(frame, kKindName, {"V"}), 0);
  ViewListCommit(frame);
  const PClip clip = MakeClip({0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0});
  ViewListCommit(MakeClipFrame(3, "V", &clip));
  ViewListCommit(MakeClipFrame(4, "V", &clip));

  // The record is allocated, the newest clip frame is, the next is not.
  FailStoreAllocationsAfterForTest(2);
  // Allocated with DbAlloc rather than on the stack, so that it uses up the first of the two
  // allowed allocations, as in a real build, and can be released by FreeViewRecordChain.
  ViewRecord* record = static_cast<ViewRecord*>(DbAlloc(sizeof(ViewRecord)));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(FillViewRecord(frame, record), -6);
  FailStoreAllocationsAfterForTest(-1);
  // After the failure the record still holds the clip frames made so far, here the newest. Freeing
  // them is the caller's task, done by freeing the record's chain.
  EXPECT_EQ(ClipKeys(record->clipFrames), (std::vector<int32_t>{4}));
  FreeViewRecordChain(record);

  // One allocation is enough for the record but not for its first clip frame. The build then
  // answers kViewListBadFrame and not kViewListNoMemory, because the failure comes from filling
  // the record.
  FailStoreAllocationsAfterForTest(1);
  EXPECT_EQ(BuildViewList(), kViewListBadFrame);
  FailStoreAllocationsAfterForTest(-1);
  EXPECT_EQ(CurrentDrawingContext().ViewListHead, nullptr);
}

// ---------------------------------------------------------------------------
// The clip-frame cursor.

TEST_F(ViewListTest, TheClipFrameCursorWalksTheFramesOfOneModeNumber) {
  // The chain is 3, 5, 3, linked from its tail. The records live on the stack: the cursor only
  // points at them and owns nothing.
  ClipFrameRecord third{};
  third.key = 3;
  ClipFrameRecord second{};
  second.key = 5;
  second.next = &third;
  ClipFrameRecord first{};
  first.key = 3;
  first.next = &second;

  // Mode 0 searches from the head and mode 1 from the record after the cursor; other values begin
  // at the cursor itself. The result 0 means that the caller goes round once more, -1 that the
  // walk is over.
  struct Step {
    int mode;
    int32_t key;
    int result;
    const ClipFrameRecord* cursor;
  };
  // The first search differs from the others when nothing matches: mode 0 gives 0 with a null
  // cursor, so a loop over the clip frames still runs once, without clipping. Modes 1 and 7 give
  // -1 in that case. The steps of a case depend on the cursor left by the step before, so each
  // case starts with mode 0.
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"the loop over two matches", {{0, 3, 0, &first}, {1, 3, 0, &third}, {1, 3, -1, nullptr}}},
      {"an absent key", {{0, 9, 0, nullptr}, {1, 9, -1, nullptr}}},
      {"a match in the middle", {{0, 5, 0, &second}, {1, 5, -1, nullptr}}},
      {"another mode starts at the cursor", {{0, 3, 0, &first}, {2, 3, 0, &first}, {2, 5, 0, &second}}},
      {"another mode without a match", {{0, 5, 0, &second}, {7, 4, -1, nullptr}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Step& s : c.steps) {
      EXPECT_EQ(FindViewListItem(s.mode, s.key, &first), s.result);
      EXPECT_EQ(CurrentClipFrame, s.cursor);
    }
  }
  // An empty chain: one unclipped test, then the end.
  EXPECT_EQ(FindViewListItem(0, 3, nullptr), 0);
  EXPECT_EQ(CurrentClipFrame, nullptr);
  EXPECT_EQ(FindViewListItem(1, 3, nullptr), -1);
}

// ---------------------------------------------------------------------------
// The drawing's view list and canvases.

TEST_F(ViewListTest, TheDrawingKeepsItsListHead) {
  ViewListCommit(ViewListMakeViewFrame(1));
  db_->BuildViewRecords();
  ASSERT_NE(CurrentDrawingContext().ViewListHead, nullptr);
  // The head is seen both through the drawing's own context and through the current one. Building
  // or freeing has to keep the two in step, which is checked again after FreeViewRecords.
  EXPECT_EQ(db_->Context().ViewListHead, CurrentDrawingContext().ViewListHead);

  // A second drawing made current has its own (empty) list; the first gets
  // its list back when it is current again.
  ViewRecord* const built = CurrentDrawingContext().ViewListHead;
  {
    Database other;
    other.PushCurrent(nullptr);
    EXPECT_EQ(CurrentDrawingContext().ViewListHead, nullptr);
    other.PopCurrent();
  }
  EXPECT_EQ(CurrentDrawingContext().ViewListHead, built);

  db_->Views().FreeViewRecords();
  EXPECT_EQ(CurrentDrawingContext().ViewListHead, nullptr);
  EXPECT_EQ(db_->Context().ViewListHead, nullptr);

  // A drawing that goes with a built list frees it (the leak check sees
  // it), and leaves the current drawing's list alone.
  db_->BuildViewRecords();
  ViewRecord* const rebuilt = CurrentDrawingContext().ViewListHead;
  {
    Database other;
    // Made current before the commit, so that the new frame and the list go to this drawing. The
    // first drawing still has its one frame, which is why one key is expected at the end.
    other.PushCurrent(nullptr);
    ViewListCommit(ViewListMakeViewFrame(2));
    other.BuildViewRecords();
    EXPECT_NE(CurrentDrawingContext().ViewListHead, nullptr);
    EXPECT_NE(CurrentDrawingContext().ViewListHead, rebuilt);
    other.PopCurrent();
  }
  EXPECT_EQ(CurrentDrawingContext().ViewListHead, rebuilt);
  EXPECT_EQ(Keys(CurrentDrawingContext().ViewListHead).size(), 1u);
}

TEST_F(ViewListTest, ARebuildReplacesTheListItHad) {
  // A read refits the views it made by rebuilding the snapshot over the one
  // the drawing had: the old records go (the leak check sees them), and the
  // new list holds every frame once.
  ViewListCommit(ViewListMakeViewFrame(1));
  db_->BuildViewRecords();
  ViewListCommit(ViewListMakeViewFrame(2));
  db_->BuildViewRecords();
  // Two records, not three: adding the new records to the old list would show the first frame
  // twice.
  EXPECT_EQ(Keys(CurrentDrawingContext().ViewListHead).size(), 2u);
}

TEST_F(ViewListTest, ViewsAreAddedInOrderAndRemovedEverywhere) {
  ViewCanvas a, b;
  // A null view is ignored, but adding the same canvas twice makes two entries, hence the count of
  // 3. Adding also points the canvas back at its drawing.
  db_->AddView(nullptr);
  EXPECT_EQ(db_->GetViewCount(), 0);
  db_->AddView(&a);
  db_->AddView(&b);
  db_->AddView(&a);
  EXPECT_EQ(db_->GetViewCount(), 3);
  EXPECT_EQ(a.m_pDatabase, db_.get());
  EXPECT_EQ(db_->GetViewAt(0), &a);
  EXPECT_EQ(db_->GetViewAt(1), &b);
  EXPECT_EQ(db_->GetViewAt(-1), nullptr);
  EXPECT_EQ(db_->GetViewAt(3), nullptr);
  Window* const window = reinterpret_cast<Window*>(&b);  // never used as a window
  b.m_pWindow = window;
  EXPECT_EQ(db_->GetViewWindow(1), window);
  EXPECT_EQ(db_->GetViewWindow(0), nullptr);
  EXPECT_EQ(db_->GetViewWindow(5), nullptr);

  // Removes both entries of a, so the count falls from 3 to 1 and b moves up to index 0. Removing
  // it again finds nothing and changes nothing.
  db_->RemoveView(&a);
  EXPECT_EQ(db_->GetViewCount(), 1);
  EXPECT_EQ(db_->GetViewAt(0), &b);
  db_->RemoveView(&a);
  EXPECT_EQ(db_->GetViewCount(), 1);

  // The active view is the one given to PushCurrent, not the first or last one added. SetUp pushed
  // null, so there is none although b is still listed.
  EXPECT_EQ(db_->GetActiveView(), nullptr);
  EXPECT_EQ(db_->GetActiveViewWnd(), nullptr);
  db_->PushCurrent(&b);
  EXPECT_EQ(db_->GetActiveView(), &b);
  EXPECT_EQ(db_->GetActiveViewWnd(), window);
  db_->PopCurrent();
}

TEST_F(ViewListTest, DrawingCoordinatesRoundAwayFromZeroByATenth) {
  ViewCanvas canvas;
  canvas.m_dOriginX = 10;
  canvas.m_dScaleX = 2;
  canvas.m_dOriginY = -10;
  canvas.m_dScaleY = -1;
  db_->PushCurrent(&canvas);
  // The device value is v with 0.1 added away from zero and then truncated, so only a fraction of
  // about 0.9 or more reaches the next whole number: 2.95 gives 3, 0.89 gives 0. The last two rows
  // are far outside the range of int and must be clamped, since C++ leaves such a conversion
  // undefined.
  const struct {
    double x;
    int device;  // v = (x - 10) * 2
  } cases[] = {
      {10.0, 0},    // v = 0: 0 - 0.1 truncates to 0
      {11.475, 3},  // 2.95 + 0.1 = 3.05
      {8.525, -3},  // -2.95 - 0.1 = -3.05
      {10.445, 0},  // 0.89 + 0.1 = 0.99
      {10.475, 1},  // 0.95 + 0.1 = 1.05
      {9.525, -1},  // -0.95 - 0.1 = -1.05
      {1e12, INT_MAX}, {-1e12, INT_MIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(db_->Views().WorldToScreenX(c.x), c.device);
  }
  EXPECT_EQ(db_->Views().WorldToScreenY(-12.0), 2);  // (-12 + 10) * -1 = 2
  // (-7 + 10) * -1 = -3, and -3 - 0.1 = -3.1 truncates to -3: a whole number is not moved by the
  // tenth. The negative scale turns the y axis over.
  EXPECT_EQ(db_->Views().WorldToScreenY(-7.0), -3);
  db_->PopCurrent();
}

// A screen position reaches the current view's window, and is left alone
// without a current view.
TEST_F(ViewListTest, ScreenToClientGoesThroughTheCurrentView) {
  class OffsetCanvas : public ViewCanvas {
   public:
    void ScreenToClient(int* x, int* y) const override {
      *x -= 100;
      *y -= 50;
    }
  } canvas;
  int x = 130, y = 70;
  // The drawing is current but has a null view from SetUp, so the position must come back
  // unchanged. With the canvas pushed, (130, 70) becomes (130 - 100, 70 - 50).
  db_->Views().ScreenToClientActive(&x, &y);
  EXPECT_EQ(x, 130);
  db_->PushCurrent(&canvas);
  db_->Views().ScreenToClientActive(&x, &y);
  db_->PopCurrent();
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 20);
}

// ---------------------------------------------------------------------------
// Calls on every view.

// A canvas that notes every call; `drawable` answers the drawing bracket.
class ViewListRecordingCanvas : public ViewCanvas {
 public:
  // m_nScreen is what RedrawViewsOfScreen selects by, so the two canvases of the test need
  // different screens.
  ViewListRecordingCanvas(bool drawable, int32_t screen) : drawable_(drawable) { m_nScreen = screen; }
  int BeginDrawOnWindow() override {
    // Noted before the answer is given, so a view that refuses still logs "begin". A missing "end"
    // after it shows that EndDraw is called only for a bracket that was opened.
    log.push_back("begin");
    return drawable_ ? 1 : 0;
  }
  void EndDraw() override { log.push_back("end"); }
  void PostRedraw() override { log.push_back("redraw"); }
  void PostRefresh() override { log.push_back("refresh"); }
  int RemoveMarkers(int n) override {
    log.push_back("remove " + std::to_string(n));
    return 0;
  }
  int AddMarker(int shape, int colour, int snapKind, double x, double y) override {
    // Logged in the order AddMarker receives the values, which is not that of AddMarkerInViews:
    // there the snap kind comes first, so the call (7, 1, 4, ...) is logged as "marker 1 4 7".
    log.push_back("marker " + std::to_string(shape) + " " + std::to_string(colour) + " " + std::to_string(snapKind) +
                  " " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)));
    return 0;
  }
  void DrawEntity(Index* entity, const ViewRecord* view, int colour, int lineType, int lineWidth, int flags) override {
    log.push_back("draw " + std::to_string(entity ? entity->no : 0) + (view ? " view" : "") + " " +
                  std::to_string(colour) + " " + std::to_string(lineType) + " " + std::to_string(lineWidth) + " " +
                  std::to_string(flags));
  }
  void DrawHistory(Index* fromEntity) override { log.push_back("history " + std::to_string(fromEntity->no)); }
  void AddRubber(BaseRubber* rubber) override { log.push_back(rubber ? "rubber" : "no rubber"); }

  std::vector<std::string> log;

 private:
  bool drawable_;
};

using Strings = std::vector<std::string>;

// Each call reaches a view that can draw now (screen 2) and one that
// cannot (screen 3) as the table says.
TEST_F(ViewListTest, CallsReachEveryViewAsItCanDraw) {
  // These entities are in no store. The calls under test only pass them on, so the number, for the
  // log, and the deleted flag of c are all that has to be set.
  Index a{}, b{}, c{};
  a.no = 1;
  b.no = 2;
  c.no = 3;
  c.flags = kFlagsDelBit;
  ViewRecord view{};
  // The lambdas capture nothing so that they fit a plain function pointer; what they need comes in
  // as arguments. The two lists show a difference to keep: when no view bracket opens, markers,
  // history and undo still post a refresh, while drawing an entity or a picked list does not.
  const struct {
    const char* name;
    void (*call)(Database&, Index*, Index*, Index*, ViewRecord*);
    Strings drawn;
    Strings notDrawn;
  } cases[] = {
      {"refresh",
       [](Database& db, Index*, Index*, Index*, ViewRecord*) { db.Views().ForEachViewRefresh(); },
       {"refresh"},
       {"refresh"}},
      {"redraw all",
       [](Database& db, Index*, Index*, Index*, ViewRecord*) { db.Views().RedrawAllViews(); },
       {"redraw"},
       {"redraw"}},
      {"redraw a screen",
       [](Database& db, Index*, Index*, Index*, ViewRecord*) { db.Views().RedrawViewsOfScreen(3); },
       {},
       {"redraw"}},
      {"remove markers",
       [](Database& db, Index*, Index*, Index*, ViewRecord*) { db.Views().RemoveMarkersInViews(2); },
       {"begin", "remove 2", "end", "refresh"},
       {"begin", "refresh"}},
      {"add a marker",
       [](Database& db, Index*, Index*, Index*, ViewRecord*) { db.Views().AddMarkerInViews(7, 1, 4, 10.0, 20.0); },
       {"begin", "marker 1 4 7 10 20", "end", "refresh"},
       {"begin", "refresh"}},
      {"draw an entity",
       [](Database& db, Index* a, Index*, Index*, ViewRecord* v) { db.Views().DrawEntityInViews(a, v, 5, -1, -2); },
       {"begin", "draw 1 view 5 -1 -2 0", "end", "refresh"},
       {"begin"}},
      {"draw a picked list",
       [](Database& db, Index* a, Index* b, Index*, ViewRecord* v) {
         // Both entities are drawn within one bracket and in the order of the list, b before a,
         // not by their numbers.
         db.Views().DrawEntityListInViews({b, a}, v, 6, 2, 3);
       },
       {"begin", "draw 2 view 6 2 3 0", "draw 1 view 6 2 3 0", "end", "refresh"},
       {"begin"}},
      {"draw the history",
       [](Database& db, Index* a, Index*, Index*, ViewRecord*) { db.Views().DrawHistoryInViews(a); },
       {"begin", "history 1", "end", "refresh"},
       {"begin", "refresh"}},
      // b left and came back: drawn, not erased; c came back deleted.
      {"undo",
       [](Database& db, Index* a, Index* b, Index* c, ViewRecord*) {
         // The first list holds what left, the second what came back. Only a is in the first list
         // alone, so it is drawn with colour 299; b is drawn once with -1, and c is skipped
         // because of its deleted flag.
         db.Views().RedrawChangedEntities({a, b}, {b, c});
       },
       {"begin", "draw 1 299 -1 -1 0", "draw 2 -1 -1 -1 0", "end", "refresh"},
       {"begin", "refresh"}},
      {"rubber",
       [](Database& db, Index*, Index*, Index*, ViewRecord*) { db.Views().AddRubberToViews(nullptr); },
       {"no rubber"},
       {"no rubber"}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    // New canvases for each case give empty logs. Both are removed at the end of the loop body
    // because the drawing keeps their addresses, which would dangle once they go out of scope.
    ViewListRecordingCanvas drawn(true, 2);
    ViewListRecordingCanvas notDrawn(false, 3);
    db_->AddView(&drawn);
    db_->AddView(&notDrawn);
    t.call(*db_, &a, &b, &c, &view);
    EXPECT_EQ(drawn.log, t.drawn);
    EXPECT_EQ(notDrawn.log, t.notDrawn);
    db_->RemoveView(&drawn);
    db_->RemoveView(&notDrawn);
  }
}

TEST_F(ViewListTest, ClipViewWindowsStartOnTheFirstSheet) {
  // The starting values differ from the expected ones, so an output that is not written fails its
  // check. For the same reason screen is set back to 0 before the second call.
  int32_t screen = 0, direction = -1;
  double a = -1, b = -1;
  int64_t c = -1, d = -1;
  db_->Views().GetViewSettingsA(&screen, &a, &b, &c, &d);
  EXPECT_EQ(screen, 1);
  EXPECT_EQ(a, 0.0);
  EXPECT_EQ(d, 0);
  screen = 0;
  db_->Views().GetViewSettingsB(&direction, &screen, &a, &b, &c, &d);
  EXPECT_EQ(direction, 0);
  EXPECT_EQ(screen, 1);
}

// ---------------------------------------------------------------------------
// Extra screens.

TEST_F(ViewListTest, ExtraScreensAreNumberedFrom64AndNamed) {
  Index* frame = ViewListMakeViewFrame(1);
  ASSERT_EQ(AddSubrecords(frame, kKindName, {"V"}), 0);
  ViewListCommit(frame);
  const PClip clip = MakeClip({0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0});
  ViewListCommit(MakeClipFrame(3, "V", &clip));
  ViewListCommit(MakeClipFrame(4, "V", &clip));
  const ViewRecord& source = BuildOne();

  // The number returned is also the key of the new screen and the end of its name.
  EXPECT_EQ(db_->Views().DuplicateExtraScreen(&source), 64);
  ViewRecord* screen = db_->Views().ExtraScreens();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->key, 64u);
  ASSERT_NE(screen->name, nullptr);
  EXPECT_STREQ(screen->name, "FsrDummyView64");
  EXPECT_NE(screen->name, source.name);
  EXPECT_EQ(std::memcmp(screen->placement, source.placement, sizeof source.placement), 0);
  EXPECT_EQ(ClipKeys(screen->clipFrames), (std::vector<int32_t>{4, 3}));
  // The clip frames are copied, not shared, so the screen does not depend on the view list: a
  // rebuild frees the records it was copied from.
  EXPECT_NE(screen->clipFrames, source.clipFrames);

  // The newest is at the head; a copy of an extra screen is a new one.
  EXPECT_EQ(db_->Views().DuplicateExtraScreen(screen), 65);
  ASSERT_NE(db_->Views().ExtraScreens(), nullptr);
  EXPECT_STREQ(db_->Views().ExtraScreens()->name, "FsrDummyView65");
  EXPECT_EQ(Keys(db_->Views().ExtraScreens()), (std::vector<uint64_t>{65, 64}));

  // Nothing allocated: no screen, and the number is not used up.
  for (int allowed : {0, 1, 2}) {
    // The source has two clip frames, so its copy needs more than two allocations, and each limit
    // stops it at a different stage. The answer is 0 each time, which cannot be mistaken for a
    // screen because the numbers start at 64.
    FailStoreAllocationsAfterForTest(allowed);
    EXPECT_EQ(db_->Views().DuplicateExtraScreen(&source), 0);
    FailStoreAllocationsAfterForTest(-1);
  }
  EXPECT_EQ(db_->Views().DuplicateExtraScreen(nullptr), 0);
  // 64 and 65 are taken and the failed copies used up nothing. Asking for the next number does not
  // reserve it: the copy made below still gets 66.
  EXPECT_EQ(db_->Views().NextExtraScreen(), 66);

  db_->Views().FreeExtraScreens();
  EXPECT_EQ(db_->Views().ExtraScreens(), nullptr);
  // Freeing continues the numbering: only the rebuild of the screens
  // starts it again.
  EXPECT_EQ(db_->Views().DuplicateExtraScreen(&source), 66);
}

TEST_F(ViewListTest, DummyViewChildrenAreRemoved) {
  // A nested chain: a dummy view's child between two others.
  Index* chain = nullptr;
  // What counts is the beginning "FsrDummyView", with or without a number after it; "FsrDummyVie"
  // is one letter short and stays. LinkEntityChain puts each child at the head, so the last name
  // is first in the chain, and the removal has to replace the head as well as unlink a child
  // further down.
  for (const char* name : {"Kept", "FsrDummyView64", "FsrDummyVie", "FsrDummyView"}) {
    Index* child = AllocEntity();
    ASSERT_EQ(AddSubrecords(child, kKindEntname, {name}), 0);
    LinkEntityChain(&chain, child);
  }
  Index* owner = AllocEntity();
  ASSERT_EQ(SetEntityMode(owner, 1, 1), 0);
  ASSERT_EQ(SetEntityClass(owner, 51), 0);
  owner->layer = 1;
  PLine line{};
  line.children = chain;
  // The subrecord takes the chain over.
  ASSERT_EQ(AddSubrecords(owner, kKindPline, {&line}, ChildCopy::kShare), 0);
  ViewListCommit(owner);

  db_->RemoveDummyViews();
  PLine* stored = nullptr;
  // Reads the subrecord in place. The local line still has the old head of the chain, which
  // RemoveDummyViews has taken out, so it must not be used to walk the children.
  ASSERT_EQ(GetSubrecordData(owner, kKindPline, 1, reinterpret_cast<void**>(&stored)), 0);
  std::vector<std::string> left;
  for (Index* child = stored->children; child; child = child->next) {
    char* name = nullptr;
    ASSERT_EQ(GetSubrecord(child, kKindEntname, 1, &name), 0);
    left.push_back(name);
    // GetSubrecord hands out the name as an allocated copy that belongs to the caller, unlike
    // GetSubrecordData, which gives a pointer to the stored data.
    DbFree(name);
  }
  EXPECT_EQ(left, (std::vector<std::string>{"FsrDummyVie", "Kept"}));
}

}  // namespace
