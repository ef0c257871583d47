// The aperture search over the current drawing: sheet entities of the
// current screen, model entities through the view frame under the point and
// its clip frames.
#include "document/aperture_search.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "document/database.h"
#include "document/layer_reset.h"
#include "document/view_list.h"
#include "entitygeom/pick_dispatch.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/pick_layer_switch.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

constexpr int32_t kClassBitmap = 60;

PLine Line(double x0, double y0, double x1, double y1) {
  PLine l{};
  l.s[0] = x0;
  l.s[1] = y0;
  l.e[0] = x1;
  l.e[1] = y1;
  return l;
}

struct Found {
  DbStatus status;
  uint64_t number;
  int index;
  Index* entity;
};

// A current drawing on screen 1 with one view frame: the sheet rectangle
// (100, 0) - (200, 100) shows the model shifted by 100 along x.
class ApertureSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDocumentLayer();
    db_ = std::make_unique<Database>();
    db_->PushCurrent(nullptr);
    CurrentScreenNumber = 1;
    view_ = static_cast<ViewRecord*>(DbAlloc(sizeof(ViewRecord)));
    ASSERT_NE(view_, nullptr);
    view_->key = MakeEntityId(900, 0, 1);
    view_->name = const_cast<char*>("V1");
    MatrixIdentity(&view_->modelToSheet);
    MatrixIdentity(&view_->sheetToModel);
    view_->modelToSheet.m[3][0] = 100;
    view_->sheetToModel.m[3][0] = -100;
    view_->placement[0].frameMin = Point3d{100, 0, 0};
    view_->placement[0].frameMax = Point3d{200, 100, 0};
    ViewListHead = view_;
  }
  void TearDown() override {
    FreeViewList();
    db_->FreeEntities();
    db_->PopCurrent();
    db_.reset();
    PickLayerSwitch = 0;
    ResetDocumentLayer();
  }

  // A committed entity of the mode and mode number with the lines given.
  Index* Add(int32_t mode, int32_t modeNumber, std::vector<PLine> lines, int32_t classNo = 51) {
    Index* e = AllocEntity();
    EXPECT_EQ(SetEntityMode(e, mode, modeNumber), 0);
    EXPECT_EQ(SetEntityClass(e, classNo), 0);
    e->layer = 1;
    for (const PLine& l : lines) EXPECT_EQ(AddSubrecords(e, kKindPline, {&l}), 0);
    EXPECT_EQ(CommitEntity(e, kCommitAdd), 0);
    return e;
  }
  // A clip frame of model number 1 around the model box (x0, y0) - (x1, y1).
  void Clip(double x0, double y0, double x1, double y1, int32_t modelNumber = 1) {
    ASSERT_NE(AddClipFrameRecord(view_, {x0, y0, 0}, {x1, y1, 0}, {1, 0, 0}, {0, 1, 0}, modelNumber), nullptr);
  }

  Found Find(int continueSearch, double x, double y, double h = 1.0) {
    Found f{};
    f.status = FindEntityInAperture(continueSearch, x, y, h, 8, &f.number, &f.index, &f.entity);
    return f;
  }
  // Every entity a whole search finds, in order (a search that never ends
  // stops at 20).
  std::vector<Index*> FindAll(double x, double y) {
    std::vector<Index*> all;
    for (Found f = Find(0, x, y); f.status == 0 && all.size() < 20; f = Find(1, x, y)) all.push_back(f.entity);
    return all;
  }

  std::unique_ptr<Database> db_;
  ViewRecord* view_ = nullptr;
};

TEST_F(ApertureSearchTest, AnEmptyChainFindsNothing) {
  const Found f = Find(0, 10, 10);
  EXPECT_EQ(f.status, kStApertureNotFound);
  EXPECT_EQ(f.number, 0u);
  EXPECT_EQ(f.index, 0);
  EXPECT_EQ(f.entity, nullptr);
}

TEST_F(ApertureSearchTest, HitsComeNewestFirstWithTheFirstPrimitiveOfEachEntity) {
  Index* older = Add(0, 1, {Line(0, 10, 50, 10)});
  Index* newer = Add(0, 1, {Line(500, 500, 600, 500), Line(20, 0, 20, 50), Line(0, 10, 50, 10)});
  Found f = Find(0, 20, 10);
  ASSERT_EQ(f.status, 0);
  EXPECT_EQ(f.entity, newer);
  EXPECT_EQ(f.index, 2);
  EXPECT_EQ(f.number, EntityIdOf(*newer));
  f = Find(1, 20, 10);
  ASSERT_EQ(f.status, 0);
  EXPECT_EQ(f.entity, older);
  EXPECT_EQ(f.index, 1);
  EXPECT_EQ(Find(1, 20, 10).status, kStApertureNotFound);
}

TEST_F(ApertureSearchTest, APrimitiveBehindColourAndStyleReportsItsPositionInTheList) {
  Index* e = AllocEntity();
  ASSERT_EQ(SetEntityMode(e, 0, 1), 0);
  ASSERT_EQ(SetEntityClass(e, 51), 0);
  e->layer = 1;
  const int32_t color = 5, style = 0x0101;
  const PLine line = Line(0, 10, 50, 10);
  ASSERT_EQ(AddSubrecords(e, kKindColor, {&color}), 0);
  ASSERT_EQ(AddSubrecords(e, kKindStyle, {&style}), 0);
  ASSERT_EQ(AddSubrecords(e, kKindPline, {&line}), 0);
  ASSERT_EQ(CommitEntity(e, kCommitAdd), 0);
  const Found f = Find(0, 20, 10);
  ASSERT_EQ(f.status, 0);
  EXPECT_EQ(f.index, 3);
}

TEST_F(ApertureSearchTest, SheetEntitiesAreFoundOnlyOnTheirOwnOrdinaryScreen) {
  Index* mine = Add(0, 1, {Line(0, 10, 50, 10)});
  Add(0, 2, {Line(0, 10, 50, 10)});
  Add(2, 1, {Line(0, 10, 50, 10)});
  EXPECT_EQ(FindAll(20, 10), std::vector<Index*>{mine});
  for (int32_t screen : {0, 64}) {
    CurrentScreenNumber = screen;
    EXPECT_TRUE(FindAll(20, 10).empty()) << screen;
  }
}

TEST_F(ApertureSearchTest, AModelEntityIsFoundOnlyThroughAViewFrame) {
  // Model (0, 10) - (50, 10) shows on the sheet at (100, 10) - (150, 10).
  Index* model = Add(1, 1, {Line(0, 10, 50, 10)});
  EXPECT_TRUE(FindAll(20, 10).empty()) << "no view frame under the point";
  EXPECT_EQ(FindAll(120, 10), std::vector<Index*>{model});
  // Without a current drawing there are no views either.
  Database* current = CurrentDatabase;
  SetCurrentDatabase(nullptr);
  EXPECT_TRUE(FindAll(120, 10).empty());
  SetCurrentDatabase(current);
}

TEST_F(ApertureSearchTest, AModelEntityIsHitInsideAnyOfItsClipFrames) {
  // The clip test of a line asks whether the whole line reaches into the
  // box: three short lines, in the first frame, between them, in the second.
  Index* model = Add(1, 1, {Line(0, 10, 10, 10), Line(25, 10, 35, 10), Line(50, 10, 60, 10)});
  EXPECT_EQ(FindAll(130, 10), std::vector<Index*>{model}) << "no clip frame: unclipped";
  Clip(0, 0, 10, 20);
  Clip(50, 0, 60, 20);
  Clip(20, 0, 40, 20, 2);  // another model number's frame takes no part
  EXPECT_EQ(FindAll(105, 10), std::vector<Index*>{model});
  EXPECT_EQ(CurrentClipFrame, view_->clipFrames) << "the clip frame of the hit";
  EXPECT_EQ(FindAll(155, 10), std::vector<Index*>{model});
  EXPECT_EQ(CurrentClipFrame, view_->clipFrames->next);
  EXPECT_TRUE(FindAll(130, 10).empty());
  EXPECT_EQ(CurrentClipFrame, nullptr);
}

TEST_F(ApertureSearchTest, ASheetEntityIsNeverClippedByTheModelEntitysClipFrame) {
  Index* sheet = Add(0, 1, {Line(100, 10, 200, 10)});
  Index* model = Add(1, 1, {Line(0, 10, 10, 10), Line(45, 10, 55, 10)});
  Clip(0, 0, 10, 20);
  // At (150, 10) the model line is outside its clip frame, the sheet line
  // is hit; at (105, 10) both.
  EXPECT_EQ(FindAll(150, 10), std::vector<Index*>{sheet});
  EXPECT_EQ(FindAll(105, 10), (std::vector<Index*>{model, sheet}));
  EXPECT_EQ(CurrentClipFrame, nullptr);
}

TEST_F(ApertureSearchTest, AClipFrameEntityIsFoundOnlyThroughTheViewOfItsName) {
  Index* own = Add(1, 1, {Line(0, 10, 50, 10)}, kClassClipFrame);
  ASSERT_EQ(AddSubrecords(own, kKindEntname, {"V1"}), 0);
  Index* other = Add(1, 1, {Line(0, 10, 50, 10)}, kClassClipFrame);
  ASSERT_EQ(AddSubrecords(other, kKindEntname, {"V2"}), 0);
  Add(1, 1, {Line(0, 10, 50, 10)}, kClassClipFrame);  // no name
  EXPECT_EQ(FindAll(120, 10), std::vector<Index*>{own});
}

TEST_F(ApertureSearchTest, TheViewsMasksLeaveModelEntitiesOut) {
  Index* e = Add(1, 1, {Line(0, 10, 50, 10)});
  ASSERT_EQ(FindAll(120, 10), std::vector<Index*>{e});
  view_->modelMask[1] = kViewMaskNoSearch;
  EXPECT_TRUE(FindAll(120, 10).empty());
  view_->modelMask[1] = 0;
  view_->entityMask[51] = kViewMaskNoSearch;
  EXPECT_TRUE(FindAll(120, 10).empty());
  view_->entityMask[51] = kViewMaskNoDraw;
  EXPECT_EQ(FindAll(120, 10), std::vector<Index*>{e}) << "not drawn is not left out of searches";
  view_->entityMask[51] = 0;
  // The layer mask: bit value 1, or bit value 2 while the entity getter
  // picks under its layer condition.
  view_->layerMask[1] = kViewMaskNoDraw;
  EXPECT_EQ(FindAll(120, 10), std::vector<Index*>{e});
  PickLayerSwitch = 1;
  EXPECT_TRUE(FindAll(120, 10).empty());
  PickLayerSwitch = 0;
  view_->layerMask[1] = kViewMaskNoSearch;
  EXPECT_TRUE(FindAll(120, 10).empty());
}

TEST_F(ApertureSearchTest, ASheetBitmapIsFoundByItsRectangleWhenItOverlapsTheAperture) {
  Index* bitmap = Add(0, 1, {}, kClassBitmap);
  const DLoc2Record rect{{{10, 10}, {30, 20}}};
  ASSERT_EQ(AddSubrecords(bitmap, kKindDloc2, {&rect}), 0);
  Found f = Find(0, 9, 15);  // the aperture ends at x = 10: touching only
  EXPECT_EQ(f.status, kStApertureNotFound);
  f = Find(0, 10.5, 15);
  ASSERT_EQ(f.status, 0);
  EXPECT_EQ(f.entity, bitmap);
  EXPECT_EQ(f.index, 0);
  // A model bitmap is found only through its primitives.
  Index* model = Add(1, 1, {}, kClassBitmap);
  ASSERT_EQ(AddSubrecords(model, kKindDloc2, {&rect}), 0);
  EXPECT_TRUE(FindAll(120, 15).empty());
}

TEST_F(ApertureSearchTest, ASheetOleItemIsFoundByItsFirstAndThirdLines) {
  Index* ole = Add(0, 1, {Line(10, 10, 30, 10), Line(30, 10, 30, 20), Line(30, 20, 10, 20)}, kClassOle);
  // Inside the item, away from its lines.
  EXPECT_EQ(FindAll(20, 15), std::vector<Index*>{ole});
  EXPECT_TRUE(FindAll(50, 15).empty());
}

TEST_F(ApertureSearchTest, TenHitsThenNothingForEver) {
  std::vector<Index*> added;
  for (int i = 0; i < 10; ++i) added.insert(added.begin(), Add(0, 1, {Line(0, 10, 50, 10)}));
  Add(0, 1, {Line(0, 90, 50, 90)});
  std::vector<Index*> found;
  Found f = Find(0, 20, 10);
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(f.status, 0) << i;
    found.push_back(f.entity);
    f = Find(1, 20, 10);
  }
  EXPECT_EQ(found, added);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(f.status, kStApertureNotFound);
    EXPECT_EQ(f.entity, nullptr);
    f = Find(1, 20, 10);
  }
}

TEST_F(ApertureSearchTest, SkipMaskAndDeletedEntitiesArePassedOver) {
  PLine flagged = Line(0, 10, 50, 10);
  flagged.atr = 8;
  Add(0, 1, {flagged});
  EXPECT_TRUE(FindAll(20, 10).empty());
  Index* e = Add(0, 1, {Line(0, 10, 50, 10)});
  e->flags |= kFlagsDelBit;
  EXPECT_TRUE(FindAll(20, 10).empty());
  e->flags &= ~kFlagsDelBit;
  EXPECT_EQ(FindAll(20, 10), std::vector<Index*>{e});
}

}  // namespace
