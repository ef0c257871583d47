// The getters' searches over the current drawing: the mark protocol (an
// entity already taken is never returned twice, a deselect search finds
// only the getter's own), the mode filter, the number list with its limit,
// the mark segments and the special layers.
#include "commands/getter_searches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/dictionary.h"
#include "tests/commands/get_ents_fixture.h"

namespace getentstest {
namespace {

// The last argument of most searches is the mark to look for: 0 finds entities that no getter has
// taken, another number finds those whose selectMark equals it. A result of 1 means the search
// ran, even when the list stays empty.
class GetterSearchesTest : public GetEntsTest {
 protected:
  // Records are compared by address and in list order, so the expectations also fix the order in
  // which a search returns its hits.
  static std::vector<const Index*> Records(const ArgUnitEntList& list) {
    std::vector<const Index*> out;
    for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.Get(i)->GetEntity().record);
    return out;
  }
  // A mark (class 3) on layer 0 with a name, committed.
  Index* Mark(const char* name) {
    // The name is attached before the commit, so the entity enters the drawing complete. A null
    // name leaves the subrecord out and makes an unnamed mark.
    Index* e = AllocEntity();
    EXPECT_EQ(SetEntityMode(e, 0, 1), 0);
    EXPECT_EQ(SetEntityClass(e, 3), 0);
    e->layer = 1;
    if (name) {
      EXPECT_EQ(AddSubrecords(e, kKindName, {name}), 0);
    }
    EXPECT_EQ(CommitEntity(e, kCommitAdd), 0);
    return e;
  }
  // Pick and point are the same here, as for a raw click without snapping. The view id is not set;
  // a test that needs one sets it itself.
  ArgUnitPnt At(double x, double y) const {
    ArgUnitPnt unit;
    unit.m_pick = Point3d{x, y, 0};
    unit.m_point = unit.m_pick;
    unit.m_window = 1;
    return unit;
  }
};

TEST_F(GetterSearchesTest, ThePointSearchTakesOnlyEntitiesWithTheMarkAndLeavesTheMarksAsTheyWere) {
  Index* a = SheetLine(0, 50, 50, 50);
  Index* b = SheetLine(0, 51, 50, 51);
  Index* model = AddLines(1, 1, {MakeLine(20, 50, 50, 50)});
  b->selectMark = 7;  // in getter 7's selection
  struct Case {
    int modeFilter;
    int mark;
    std::vector<const Index*> expected;
  };
  // Both sheet lines lie within the aperture of 5 around (20, 50), so only the mark decides
  // between a and b. The model line has the same coordinates but appears 100 further right, so
  // even the model filter finds nothing here.
  for (const Case& c : {Case{0, 0, {a}}, Case{0, 7, {b}}, Case{1, 0, {}}, Case{-1, 0, {a}}}) {
    SCOPED_TRACE(c.modeFilter * 10 + c.mark);
    ArgUnitEntList list;
    EXPECT_EQ(SearchEntitiesAtPoint(At(20, 50), 5, c.modeFilter, &list, c.mark), 1);
    EXPECT_EQ(Records(list), c.expected);
    for (int i = 0; i < list.GetCount(); ++i) EXPECT_EQ(list.Get(i)->m_pickedBy, kPickedByClick);
    // The cases share their entities, so a mark left behind by one search would change the result
    // of the next.
    EXPECT_EQ(a->selectMark, 0);
    EXPECT_EQ(b->selectMark, 7);
  }
  // The model line through the view frame (which shifts it by 100 on the
  // sheet): found with the model filter only, with the view's id.
  ArgUnitEntList sheetOnly, modelOnly;
  // At x 130 the model line is under the cursor, as its 20..50 appears at 120..150 on the sheet.
  // The sheet lines end at x 50 and are out of reach.
  SearchEntitiesAtPoint(At(130, 50), 5, 0, &sheetOnly, 0);
  SearchEntitiesAtPoint(At(130, 50), 5, 1, &modelOnly, 0);
  EXPECT_TRUE(sheetOnly.IsEmpty());
  EXPECT_EQ(Records(modelOnly), (std::vector<const Index*>{model}));
  ASSERT_EQ(modelOnly.GetCount(), 1);
  EXPECT_EQ(modelOnly.Get(0)->m_viewId, view_->key);
}

TEST_F(GetterSearchesTest, AWindowSearchWithAnEntitySeenInTwoViewsReturnsItOnce) {
  // A second view of the same screen over the same sheet rectangle.
  ViewRecord* second = static_cast<ViewRecord*>(DbAlloc(sizeof(ViewRecord)));
  *second = *view_;
  // The copy needs its own key, or the two views could not be told apart, and a null next to end
  // the chain after it.
  second->key = MakeEntityId(901, 0, 1);
  second->next = nullptr;
  view_->next = second;
  Index* model = AddLines(1, 1, {MakeLine(10, 40, 30, 40)});  // sheet 110..130
  Index* sheet = SheetLine(105, 45, 125, 45);
  ArgUnitPnt press = At(100, 30), release = At(140, 60);
  press.m_viewId = view_->key;
  ArgUnitEntList list;
  // Both views show the model line inside the window, yet it may appear once only. The -1 filter
  // takes model and sheet entities together.
  EXPECT_EQ(SearchEntitiesInWindow(press, release, 0, -1, &list, 0), 1);
  EXPECT_EQ(Records(list), (std::vector<const Index*>{model, sheet}));
  // The search must put back any mark it used to recognise a repeated entity; otherwise the
  // model-only search below would not find it.
  EXPECT_EQ(model->selectMark, 0);
  EXPECT_EQ(list.Get(0)->m_pickedBy, kPickedByWindow);
  EXPECT_EQ(list.Get(0)->m_corner1.x, 100);
  EXPECT_EQ(list.Get(0)->m_corner2.y, 60);
  // Only the sheet, only the model.
  ArgUnitEntList sheetOnly, modelOnly;
  SearchEntitiesInWindow(press, release, 0, 0, &sheetOnly, 0);
  SearchEntitiesInWindow(press, release, 0, 1, &modelOnly, 0);
  EXPECT_EQ(Records(sheetOnly), (std::vector<const Index*>{sheet}));
  EXPECT_EQ(Records(modelOnly), (std::vector<const Index*>{model}));
  // The second view is unlinked before it is freed, so the fixture's view chain does not keep a
  // pointer to released memory.
  view_->next = nullptr;
  DbFree(second);
}

TEST_F(GetterSearchesTest, ByNumberStopsAtTheLimitAndSkipsWhatItMayNotTake) {
  Index* a = SheetLine(0, 10, 50, 10);
  Index* b = SheetLine(0, 20, 50, 20);
  Index* c = SheetLine(0, 30, 50, 30);
  c->selectMark = 3;
  // The results follow the order of this list, not that of creation. With mark 0, c is skipped as
  // already taken and 12345 because no entity has that number, which leaves b, then a.
  const std::vector<uint64_t> numbers = {EntityIdOf(*c), 12345, EntityIdOf(*b), EntityIdOf(*a)};
  struct Case {
    int limit;
    std::vector<const Index*> expected;
  };
  // Only entities actually taken count towards the limit: with 1 the two skipped numbers use
  // nothing up and b is still found. -1 means no limit, while 0 and -2 take nothing.
  for (const Case& k : {Case{-1, {b, a}}, Case{1, {b}}, Case{0, {}}, Case{-2, {}}}) {
    SCOPED_TRACE(k.limit);
    ArgUnitEntList list;
    EXPECT_EQ(SearchEntitiesByNumber(numbers, k.limit, -1, &list, 0), 1);
    EXPECT_EQ(Records(list), k.expected);
    EXPECT_EQ(a->selectMark, 0);
  }
  ArgUnitEntList mine;
  // The same list searched with mark 3 gives the opposite choice: only c, which belongs to that
  // getter.
  SearchEntitiesByNumber(numbers, -1, -1, &mine, 3);
  EXPECT_EQ(Records(mine), (std::vector<const Index*>{c}));
  EXPECT_EQ(mine.Get(0)->m_pickedBy, kPickedByNumber);
}

TEST_F(GetterSearchesTest, MarkSegmentsSplitTheChainAtTheMarks) {
  // Oldest first: e0, mark "A", e1, e2, mark (no name), e3, and a special
  // layer entity beside e3.
  Index* e0 = SheetLine(0, 10, 50, 10);
  Mark("A");
  Index* e1 = SheetLine(0, 20, 50, 20);
  Index* e2 = SheetLine(0, 30, 50, 30);
  Mark(nullptr);
  Index* e3 = SheetLine(0, 40, 50, 40);
  SheetLine(0, 50, 50, 50, 51, 1540);
  std::vector<std::string> names;
  // Names come newest first, and a mark without a name is listed as a single blank, so list
  // positions still match the marks.
  ListMarkNames(&names);
  EXPECT_EQ(names, (std::vector<std::string>{" ", "A"}));
  struct Case {
    int segment;
    std::vector<const Index*> expected;
  };
  // Segments count back from the newest entity: 0 is what follows the last mark, 1 lies between
  // the marks and 2 precedes the first. The marks themselves are not returned. Segment 3 lies past
  // the end and is empty, but not an error.
  for (const Case& c : {Case{0, {e3}}, Case{1, {e2, e1}}, Case{2, {e0}}, Case{3, {}}}) {
    SCOPED_TRACE(c.segment);
    ArgUnitEntList list;
    EXPECT_EQ(SearchMarkSegment(c.segment, -1, &list, 0), 1);
    EXPECT_EQ(Records(list), c.expected);
    for (int i = 0; i < list.GetCount(); ++i) EXPECT_EQ(list.Get(i)->m_pickedBy, kPickedByMarkSegment);
  }
}

TEST_F(GetterSearchesTest, AllEntitiesLeavesOutTheSpecialLayersAndTheMarkedOnes) {
  Index* a = SheetLine(0, 10, 50, 10);
  Index* b = SheetLine(0, 20, 50, 20);
  SheetLine(0, 30, 50, 30, 51, 1537);
  // b lies on an ordinary layer, so only its mark keeps it out, while the line before it is left
  // out for its layer alone.
  b->selectMark = 5;
  ArgUnitEntList list;
  EXPECT_EQ(SearchAllEntities(-1, &list, 0), 1);
  EXPECT_EQ(Records(list), (std::vector<const Index*>{a}));
  EXPECT_EQ(list.Get(0)->m_pickedBy, kPickedAll);
}

TEST_F(GetterSearchesTest, GroupMembersComePreviousFirstAndStopAtARing) {
  Index* a = SheetLine(0, 10, 50, 10);
  Index* b = SheetLine(0, 20, 50, 20);
  Index* c = SheetLine(0, 30, 50, 30);
  // A ring: a -> b -> c -> a.
  const GroupLinks la{EntityIdOf(*b), EntityIdOf(*c)}, lb{EntityIdOf(*c), EntityIdOf(*a)},
      lc{EntityIdOf(*a), EntityIdOf(*b)};
  ASSERT_EQ(AddSubrecords(a, kKindGroup, {&la}), 0);
  ASSERT_EQ(AddSubrecords(b, kKindGroup, {&lb}), 0);
  ASSERT_EQ(AddSubrecords(c, kKindGroup, {&lc}), 0);
  ArgUnitEnt hit;
  hit.SetEntity(EntityRefOf(b));
  ArgUnitEntList list;
  // The entity that was hit is not part of its own result. The links lead back to it, so the
  // search must notice the ring; each of the other two members comes once.
  EXPECT_EQ(SearchGroupMembers(hit, -1, &list, 0), 1);
  EXPECT_EQ(Records(list), (std::vector<const Index*>{a, c}));
  EXPECT_EQ(list.Get(0)->m_pickedBy, kPickedAsGroupMember);
  // The marks are checked on the hit as well as on the members, since any left set would hide the
  // entity from later searches with mark 0.
  for (const Index* e : {a, b, c}) EXPECT_EQ(e->selectMark, 0);
}

TEST_F(GetterSearchesTest, TheCursorUnitAndTheAperture) {
  view_canvas_.m_dScaleX = 2;
  view_canvas_.m_dScaleY = 2;
  view_canvas_.m_dOriginX = 100;
  Point3d at{0, 0, 0};
  // Pixels are divided by the scale and then shifted by the origin: 40 / 2 + 100 = 120 across and
  // 20 / 2 = 10 in y.
  ASSERT_TRUE(CursorToDrawing(db_.get(), 40, 20, &at));
  EXPECT_EQ(at.x, 120);
  EXPECT_EQ(at.y, 10);
  EXPECT_DOUBLE_EQ(GetPickAperture(db_.get()), 5);  // 10 pixels at 2 pixels a unit
  ArgUnitPnt source = At(150, 50), unit;
  BuildCursorUnit(db_.get(), source, &unit);
  EXPECT_EQ(unit.m_viewId, view_->key);
  EXPECT_EQ(unit.m_window, 1);
  EXPECT_EQ(unit.m_kind, kArgUnitRawPick);
  // The unit is reused on purpose: x 50 is outside the view frame, so the id from the first call
  // must be reset to 0 rather than kept.
  BuildCursorUnit(db_.get(), At(50, 50), &unit);
  EXPECT_EQ(unit.m_viewId, 0u);
}

TEST_F(GetterSearchesTest, ThePrimitiveSearchBuildsAUnitPerHitNewestInFront) {
  Index* line = SheetLine(0, 50, 50, 50);
  PArc arc{};
  // The upper half circle around (20, 40) with radius 10 has its top at (20, 50), exactly on the
  // line, so one click hits both.
  arc.o[0] = 20;
  arc.o[1] = 40;
  arc.x[0] = 1;
  arc.y[1] = 1;
  arc.r[0] = arc.r[1] = 10;
  arc.s = 0;
  arc.e = 180;
  Index* curve = Add(0, 1, kKindParc, std::vector<PArc>{arc});
  std::vector<std::unique_ptr<ArgUnitPrim>> units;
  EXPECT_EQ(SearchPrimitivesAtPoint(At(20, 50), 2, &units), 1);
  ASSERT_EQ(units.size(), 2u);
  // The search meets the newer arc first; each hit goes in front.
  EXPECT_EQ(units[0]->GetEntity().record, line);
  EXPECT_EQ(units[0]->GetKind(), kArgUnitPrimLine);
  EXPECT_EQ(units[1]->GetEntity().record, curve);
  EXPECT_EQ(units[1]->GetKind(), kArgUnitPrimArc);
  EXPECT_EQ(units[0]->m_window, 1);
  EXPECT_EQ(units[0]->m_hitPrimitive, 1);
  const PrimitiveEntity* built = units[0]->GetTemporaryEntity();
  ASSERT_NE(built, nullptr);
  ASSERT_FALSE(built->subrecords.empty());
  EXPECT_EQ(built->subrecords[0].kind, kKindPline);
  // The values are the start point followed by the end point, each as x, y, z.
  EXPECT_EQ(built->subrecords[0].values, (std::vector<double>{0, 50, 0, 50, 50, 0}));

  // A primitive that cannot be built ends the search with the message; the
  // units before it stay.
  SetPrimitiveAppendFailureAt(2);
  // The first hit is built and the second one fails, so the search returns 0 with one unit in the
  // list. The caller must not take 0 to mean an empty list.
  std::vector<std::unique_ptr<ArgUnitPrim>> some;
  EXPECT_EQ(SearchPrimitivesAtPoint(At(20, 50), 2, &some), 0);
  // The failure setting outlives the search call, so it is switched off at once to keep it from
  // reaching later tests.
  SetPrimitiveAppendFailureAt(0);
  EXPECT_EQ(some.size(), 1u);
  EXPECT_EQ(messages_.MessageBarUtf8(),
            (std::vector<std::string>{"[検索：エラー]プリミティブの作成に失敗しました。\r\n"}));
}

}  // namespace
}  // namespace getentstest
