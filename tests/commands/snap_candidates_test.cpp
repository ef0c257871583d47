// The candidates a point pick offers: their order by distance, kind and
// entity priority, the merge of one entity's duplicates, the limits, and
// the two-pick intersection mode.
#include <gtest/gtest.h>

#include "commands/get_pnts.h"
#include "commands/toolbar_ui.h"
#include "document/view_list.h"
#include "tests/commands/point_getter_fixture.h"

namespace {

using pointtest::FigureLine;
using pointtest::Figures;

class SnapCandidatesTest : public pointtest::PointGetterFixture {};

TEST_F(SnapCandidatesTest, TheDefaultWordOffersTheRawPickThenTheNearSnapsByKindThenTheFarOnes) {
  ASSERT_EQ(GetSearchFlagWord(), kSearchFlagDefault);
  Figures() = {{{100, 100, 0}, {300, 100, 0}}};
  Click(103, 102);
  // The end point (3.6 away) and the nearest point (2 away) lie within the
  // aperture of 10 and go by kind; the midpoint 97 away comes after them.
  EXPECT_EQ(Kinds(), (std::vector<int>{kArgUnitRawPick, kArgUnitEndPoint, kArgUnitNearest, kArgUnitMidPoint}));
  ASSERT_NE(getter_.GetTentative(), nullptr);
  EXPECT_EQ(getter_.GetTentative()->m_kind, kArgUnitRawPick);

  keys_.keys = kKeyAlt;
  Click(103, 102);
  EXPECT_EQ(Kinds(), (std::vector<int>{kArgUnitEndPoint, kArgUnitNearest, kArgUnitMidPoint, kArgUnitRawPick}))
      << "Alt puts the raw pick last";
}

TEST_F(SnapCandidatesTest, ACandidateBeyondTheApertureKeepsItsDistanceOrder) {
  SetSearchFlagWord(kSearchEndPoint | kSearchNearest | kSearchMidPoint);
  Figures() = {{{150, 100, 0}, {300, 100, 0}}};
  Click(160, 102);
  // The end point (10.2 away) is beyond the aperture: its smaller kind does
  // not bring it before the nearest point.
  EXPECT_EQ(Kinds(), (std::vector<int>{kArgUnitNearest, kArgUnitEndPoint, kArgUnitMidPoint, kArgUnitRawPick}));
}

TEST_F(SnapCandidatesTest, TwoLinesCrossingNearThePickGiveOneIntersection) {
  SetSearchFlagWord(kSearchIntersection);
  Figures() = {{{100, 100, 0}, {300, 100, 0}, 1}, {{200, 0, 0}, {200, 200, 0}, 2}};
  Click(203, 103);
  EXPECT_EQ(Kinds(), (std::vector<int>{kArgUnitIntersection, kArgUnitRawPick}));
  EXPECT_DOUBLE_EQ(getter_.GetCandidate(0)->m_point.x, 200);
  EXPECT_DOUBLE_EQ(getter_.GetCandidate(0)->m_point.y, 100);
  ASSERT_NE(getter_.GetCandidate(0)->GetPrimitive2(), nullptr) << "both lines are kept with it";
}

TEST_F(SnapCandidatesTest, OneEntitysDuplicatesMergeAndAnotherEntitysPointStays) {
  SetSearchFlagWord(kSearchEndPoint);
  const struct {
    const char* name;
    uint64_t secondEntity;
    std::vector<int> kinds;
    int children;
  } cases[] = {
      {"two lines of one entity", 1, {kArgUnitEndPoint, kArgUnitRawPick}, 1},
      {"the same point on two entities", 2, {kArgUnitEndPoint, kArgUnitEndPoint, kArgUnitRawPick}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Figures() = {{{100, 100, 0}, {200, 100, 0}, 1, 100, 1}, {{100, 100, 0}, {100, 200, 0}, c.secondEntity, 100, 2}};
    Click(102, 102);
    EXPECT_EQ(Kinds(), c.kinds);
    EXPECT_EQ(getter_.GetCandidate(0)->GetChildCount(), c.children);
  }
}

TEST_F(SnapCandidatesTest, AmongEquallyNearCandidatesTheFirstFoundWins) {
  SetSearchFlagWord(kSearchEndPoint);
  // Two entities of one priority whose end points lie 3 either side of the
  // pick; the pick search reports the later figure first.
  Figures() = {{{97, 100, 0}, {0, 100, 0}, 1}, {{103, 100, 0}, {200, 100, 0}, 2}};
  Click(100, 100);
  ASSERT_EQ(getter_.GetCandidateCount(), 3);
  EXPECT_DOUBLE_EQ(getter_.GetCandidate(0)->m_point.x, 103) << "found first";
  EXPECT_DOUBLE_EQ(getter_.GetCandidate(1)->m_point.x, 97);

  // A smaller class order goes first among the near ones.
  Figures()[0].classOrder = 5;
  Click(100, 100);
  EXPECT_DOUBLE_EQ(getter_.GetCandidate(0)->m_point.x, 97);
}

TEST_F(SnapCandidatesTest, ThePassesKeepTenCandidatesAndAPickFiftyPrimitives) {
  SetSearchFlagWord(kSearchEndPoint);
  for (int i = 0; i < 15; ++i)
    Figures().push_back({{100, 100.0 + i * 0.1, 0}, {300, 100.0 + i * 0.1, 0}, static_cast<uint64_t>(i + 1)});
  Click(101, 100);
  EXPECT_EQ(getter_.GetCandidateCount(), kPointMaxCandidates + 1) << "ten and the raw pick";

  // Sixty in reach: the fifty found last stay (the two-pick state keeps
  // them to choose from).
  Figures().clear();
  for (int i = 0; i < 60; ++i)
    Figures().push_back({{100, 100.0 + i * 0.1, 0}, {300, 100.0 + i * 0.1, 0}, static_cast<uint64_t>(i + 1)});
  SetSearchFlagWord(kSearchTwoPick);
  getter_.Clear();
  Click(150, 101);
  ASSERT_EQ(getter_.GetPrimitiveCount(), kPointMaxPrimitives);
  EXPECT_EQ(getter_.GetPrimitive(0)->GetEntityNumber(), 60u);
  EXPECT_EQ(getter_.GetPrimitive(49)->GetEntityNumber(), 11u);
}

TEST_F(SnapCandidatesTest, TheTwoPickModeOffersOnlyIntersectionsWithTheFixedFirstPrimitive) {
  SetSearchFlagWord(kSearchTwoPick);
  Figures() = {
      {{0, 100, 0}, {400, 100, 0}, 1},  // the first pick's line
      {{0, 120, 0}, {400, 120, 0}, 5},  // also in reach of the first pick
      {{200, 0, 0}, {200, 300, 0}, 2},  // crosses both at the second pick
      {{190, 0, 0}, {210, 300, 0}, 3},  // crosses both too
  };
  Click(50, 104);
  ASSERT_EQ(getter_.IsTwoPickState(), 1);
  ASSERT_EQ(getter_.GetPrimitiveCount(), 1) << "only the first line is in reach there";
  EXPECT_EQ(getter_.GetTentative(), nullptr);
  std::string tip;
  getter_.GetTipText(&tip);
  EXPECT_EQ(tip, "1/1 : 交点２ [0ヶ]");
  getter_.NextCandidate();
  EXPECT_EQ(getter_.GetCandidateNumber(), 1) << "one primitive: the cycle stays on it";

  // The second press fixes the shown primitive; its release offers the
  // crossings of the lines found there with it, nearest first.
  Click(201, 108);
  EXPECT_EQ(getter_.IsTwoPickState(), 0) << "the mode is left";
  EXPECT_EQ(getter_.GetFirstPrimitive(), nullptr);
  std::vector<int> kinds = Kinds();
  kinds.pop_back();  // the raw pick
  EXPECT_EQ(kinds, (std::vector<int>{kArgUnitPickIntersection, kArgUnitPickIntersection}));
  for (int i = 0; i < 2; ++i) EXPECT_DOUBLE_EQ(getter_.GetCandidate(i)->m_point.y, 100) << i;
  EXPECT_DOUBLE_EQ(getter_.GetCandidate(0)->m_point.x, 200);
}

// A plan view (id 7) showing the model at twice its size, moved by (10, 20)
// on the sheet.
const ViewRecord* PlanView(uint64_t id) {
  static ViewRecord view = [] {
    ViewRecord v{};
    v.key = 7;
    v.modelToSheet = Matrix4d{{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {10, 20, 0, 1}}};
    v.sheetToModel = Matrix4d{{{0.5, 0, 0, 0}, {0, 0.5, 0, 0}, {0, 0, 0.5, 0}, {-5, -10, 0, 1}}};
    v.placement[1].scale = 2;
    v.placement[1].modelNumber = 1;
    return v;
  }();
  return id == 7 ? &view : nullptr;
}

class PlanViewCursor : public pointtest::SheetCursor {
 public:
  void BuildCursorUnit(int x, int y, ArgUnitPnt* unit) const override {
    SheetCursor::BuildCursorUnit(x, y, unit);
    unit->m_viewId = 7;
  }
};

TEST_F(SnapCandidatesTest, AModelPickSnapsOnlyThroughItsOwnViewAndGivesModelPoints) {
  getter_.End();
  PlanViewCursor cursor;
  SetArgCursorSource(&cursor);
  SetArgViewLookup(&PlanView);
  getter_.m_nMode = kInputModel4;
  getter_.Begin();
  SetSearchFlagWord(kSearchEndPoint);
  // The same line on the sheet through this view and through another.
  Figures() = {{{100, 100, 0}, {300, 100, 0}, 1, 100, 1, 7}, {{100, 100, 0}, {300, 100, 0}, 2, 100, 1, 8}};
  Click(103, 102);
  ASSERT_EQ(Kinds(), (std::vector<int>{kArgUnitEndPoint, kArgUnitRawPick}));
  const ArgUnitPnt& snapped = *getter_.GetCandidate(0);
  EXPECT_TRUE(snapped.IsModel());
  EXPECT_DOUBLE_EQ(snapped.m_point.x, 45);
  EXPECT_DOUBLE_EQ(snapped.m_point.y, 40);
  EXPECT_DOUBLE_EQ(getter_.GetCandidate(1)->m_point.x, 46.5) << "the raw pick in the model too";
  std::string tip;
  getter_.GetTipText(&tip);
  EXPECT_EQ(tip, "1/2 : 端点 [1ヶ]\nFL+0");
  SetArgViewLookup(nullptr);
  SetArgCursorSource(&cursor_);
}

}  // namespace
