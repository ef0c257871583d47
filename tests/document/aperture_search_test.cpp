// The aperture search over the current drawing: sheet entities of the
// current screen, model entities through the view frame under the point and
// its clip frames.
#include "document/aperture_search.h"

#include <gtest/gtest.h>

#include <vector>

#include "document/view_list.h"
#include "entitygeom/pick_dispatch.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/pick_layer_switch.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/document/view_search_support.h"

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

// The shared view frame (see view_search_support.h) with clip frames and
// the aperture search on top.
class ApertureSearchTest : public ViewSearchTest {
 protected:
  // A clip frame of model number 1 around the model box (x0, y0) - (x1, y1).
  void Clip(double x0, double y0, double x1, double y1, int32_t modelNumber = 1) {
    ASSERT_NE(AddClipFrameRecord(view_, {x0, y0, 0}, {x1, y1, 0}, {1, 0, 0}, {0, 1, 0}, modelNumber), nullptr);
  }

  Found Find(int continueSearch, double x, double y, double h = 1.0) {
    Found f{};
    f.status = FindEntityInAperture(continueSearch, x, y, h, 8, &f.number, &f.index, &f.entity, TessellationSettings{});
    return f;
  }
  // Every entity a whole search finds, in order (a search that never ends
  // stops at 20).
  std::vector<Index*> FindAll(double x, double y) {
    std::vector<Index*> all;
    for (Found f = Find(0, x, y); f.status == 0 && all.size() < 20; f = Find(1, x, y)) all.push_back(f.entity);
    return all;
  }
};

TEST_F(ApertureSearchTest, AnEmptyChainFindsNothing) {
  const Found f = Find(0, 10, 10);
  EXPECT_EQ(f.status, kStApertureNotFound);
  EXPECT_EQ(f.number, 0u);
  EXPECT_EQ(f.index, 0);
  EXPECT_EQ(f.entity, nullptr);
}

TEST_F(ApertureSearchTest, HitsComeNewestFirstWithTheFirstPrimitiveOfEachEntity) {
  Index* older = AddLines(0, 1, {Line(0, 10, 50, 10)});
  Index* newer = AddLines(0, 1, {Line(500, 500, 600, 500), Line(20, 0, 20, 50), Line(0, 10, 50, 10)});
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
  Index* mine = AddLines(0, 1, {Line(0, 10, 50, 10)});
  AddLines(0, 2, {Line(0, 10, 50, 10)});
  AddLines(2, 1, {Line(0, 10, 50, 10)});
  EXPECT_EQ(FindAll(20, 10), std::vector<Index*>{mine});
  for (int32_t screen : {0, 64}) {
    CurrentDrawingContext().ScreenNumber = screen;
    EXPECT_TRUE(FindAll(20, 10).empty()) << screen;
  }
}

TEST_F(ApertureSearchTest, AModelEntityIsFoundOnlyThroughAViewFrame) {
  // Model (0, 10) - (50, 10) shows on the sheet at (100, 10) - (150, 10).
  Index* model = AddLines(1, 1, {Line(0, 10, 50, 10)});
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
  Index* model = AddLines(1, 1, {Line(0, 10, 10, 10), Line(25, 10, 35, 10), Line(50, 10, 60, 10)});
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
  Index* sheet = AddLines(0, 1, {Line(100, 10, 200, 10)});
  Index* model = AddLines(1, 1, {Line(0, 10, 10, 10), Line(45, 10, 55, 10)});
  Clip(0, 0, 10, 20);
  // At (150, 10) the model line is outside its clip frame, the sheet line
  // is hit; at (105, 10) both.
  EXPECT_EQ(FindAll(150, 10), std::vector<Index*>{sheet});
  EXPECT_EQ(FindAll(105, 10), (std::vector<Index*>{model, sheet}));
  EXPECT_EQ(CurrentClipFrame, nullptr);
}

TEST_F(ApertureSearchTest, AClipFrameEntityIsFoundOnlyThroughTheViewOfItsName) {
  Index* own = AddLines(1, 1, {Line(0, 10, 50, 10)}, kClassClipFrame);
  ASSERT_EQ(AddSubrecords(own, kKindEntname, {"V1"}), 0);
  Index* other = AddLines(1, 1, {Line(0, 10, 50, 10)}, kClassClipFrame);
  ASSERT_EQ(AddSubrecords(other, kKindEntname, {"V2"}), 0);
  AddLines(1, 1, {Line(0, 10, 50, 10)}, kClassClipFrame);  // no name
  EXPECT_EQ(FindAll(120, 10), std::vector<Index*>{own});
}

TEST_F(ApertureSearchTest, TheViewsMasksLeaveModelEntitiesOut) {
  Index* e = AddLines(1, 1, {Line(0, 10, 50, 10)});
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
  Index* bitmap = AddLines(0, 1, {}, kClassBitmap);
  const DLoc2Record rect{{{10, 10}, {30, 20}}};
  ASSERT_EQ(AddSubrecords(bitmap, kKindDloc2, {&rect}), 0);
  Found f = Find(0, 9, 15);  // the aperture ends at x = 10: touching only
  EXPECT_EQ(f.status, kStApertureNotFound);
  f = Find(0, 10.5, 15);
  ASSERT_EQ(f.status, 0);
  EXPECT_EQ(f.entity, bitmap);
  EXPECT_EQ(f.index, 0);
  // A model bitmap is found only through its primitives.
  Index* model = AddLines(1, 1, {}, kClassBitmap);
  ASSERT_EQ(AddSubrecords(model, kKindDloc2, {&rect}), 0);
  EXPECT_TRUE(FindAll(120, 15).empty());
}

TEST_F(ApertureSearchTest, ASheetOleItemIsFoundByItsFirstAndThirdLines) {
  Index* ole = AddLines(0, 1, {Line(10, 10, 30, 10), Line(30, 10, 30, 20), Line(30, 20, 10, 20)}, kClassOle);
  // Inside the item, away from its lines.
  EXPECT_EQ(FindAll(20, 15), std::vector<Index*>{ole});
  EXPECT_TRUE(FindAll(50, 15).empty());
}

TEST_F(ApertureSearchTest, TenHitsThenNothingForEver) {
  std::vector<Index*> added;
  for (int i = 0; i < 10; ++i) added.insert(added.begin(), AddLines(0, 1, {Line(0, 10, 50, 10)}));
  AddLines(0, 1, {Line(0, 90, 50, 90)});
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
  AddLines(0, 1, {flagged});
  EXPECT_TRUE(FindAll(20, 10).empty());
  Index* e = AddLines(0, 1, {Line(0, 10, 50, 10)});
  e->flags |= kFlagsDelBit;
  EXPECT_TRUE(FindAll(20, 10).empty());
  e->flags &= ~kFlagsDelBit;
  EXPECT_EQ(FindAll(20, 10), std::vector<Index*>{e});
}

}  // namespace
