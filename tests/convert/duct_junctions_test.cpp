// Junction resolution of converted routes and branch nodes.
#include "convert/duct_junctions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "convert/duct_shapes.h"
#include "handover/core_tables.h"
#include "parts/conveyance_helpers.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/convert/convert_test_support.h"

namespace {

class DuctJunctionsTest : public converttest::ConverterFixture {
 protected:
  void TearDown() override {
    FreeEntityChain(routes_);
    FreeEntityChain(nodes_);
    FreeEntityChain(removals_);
    ConverterFixture::TearDown();
  }
  // A numbered route with a centre line and, when asked, the same working
  // line; nodes by id at its first and second end.
  Index* Route(const Point3d& a, const Point3d& b, bool working = true) {
    Index* r = nullptr;
    EXPECT_EQ(CreateEntity(91, 1, 1, 1, &r), 0);
    PLine l{};
    PointToArray(a, l.s);
    PointToArray(b, l.e);
    EXPECT_EQ(AddSubrecords(r, kKindPline, {&l}), 0);
    if (working) {
      EXPECT_EQ(AddSubrecords(r, kKindPline, {&l}), 0);
    }
    EXPECT_EQ(AssignEntityNumbers(r), 0);
    LinkEntityChain(&routes_, r);
    return r;
  }
  Index* Node(const Point3d& p) {
    Index* n = nullptr;
    EXPECT_EQ(CreateEntity(92, 1, 1, 1, &n), 0);
    PPoint pt{};
    PointToArray(p, pt.p);
    EXPECT_EQ(AddSubrecords(n, kKindPpoint, {&pt}), 0);
    EXPECT_EQ(AssignEntityNumbers(n), 0);
    LinkEntityChain(&nodes_, n);
    return n;
  }
  // Nodes n0 and n1 0.05 apart, joined by the short route X; another route
  // from n1 on to a far node. n1 holds a duct fitting record, so a merge
  // keeps it.
  struct ShortRoute {
    Index* n0;
    Index* n1;
    Index* x;
  };
  ShortRoute ShortRouteBetweenNodes() {
    Index* n0 = Node({0, 0, 0});
    Index* n1 = Node({0.05, 0, 0});
    Index* x = Route({0, 0, 0}, {0.05, 0, 0});
    Index* other = Route({0.05, 0, 0}, {500, 0, 0});
    Join(n0, x, true, true);
    Join(n1, x, false, false);
    Join(n1, other, true, true);
    Join(Node({500, 0, 0}), other, false, false);
    DuctRecord d{};
    d.type = MakeDuctType(2, 4, 0);
    EXPECT_EQ(AddSubrecords(n1, kKindDuct, {&d}), 0);
    return {n0, n1, x};
  }
  // The node names the route (mkan or ekan); the route's end (first/second)
  // names the node.
  static void Join(Index* node, Index* route, bool main, bool firstEnd) {
    MkanRecord m{};
    m.kanidx = EntityIdOf(*route);
    ASSERT_EQ(AddSubrecords(node, main ? kKindMkan : kKindEkan, {&m}), 0);
    BidxRecord b{};
    GetSubrecord(route, kKindBidx, 1, &b);
    b.ino[firstEnd ? 2 : 3] = EntityIdOf(*node);
    ASSERT_EQ(SetSubrecords(route, kKindBidx, {&b}), 0);
  }
  static Point3d End(const Index* route, int line, bool first) {
    PLine l{};
    EXPECT_EQ(GetSubrecord(route, kKindPline, line, &l), 0);
    return PointFromArray(first ? l.s : l.e);
  }

  Index* routes_ = nullptr;
  Index* nodes_ = nullptr;
  Index* removals_ = nullptr;
};

void DuctJunctionsExpectPoint(const Point3d& p, double x, double y, double z) {
  EXPECT_NEAR(p.x, x, 1e-6);
  EXPECT_NEAR(p.y, y, 1e-6);
  EXPECT_NEAR(p.z, z, 1e-6);
}

TEST(ClassifySegmentOverlapTest, Classes) {
  struct Case {
    double d, u0, u1;
    int expected;
  };
  const Case cases[] = {
      {10.0, 3.0, 4.0, 0},  // apart
      {7.1, 3.0, 4.0, 0},   // touching plus tolerance
      {0.5, 3.0, 4.0, -1},  // one contains the other
      {3.0, 3.0, 4.0, 1},   // below the mean of the half-lengths
      {5.0, 3.0, 4.0, 2},   // partly overlapping
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifySegmentOverlap(c.d, c.u0, c.u1), c.expected) << c.d;
}

TEST_F(DuctJunctionsTest, ThreeRoutesMeetAtTheFarthestIntersection) {
  // Main route ends near (0,0); branch routes do not quite reach it.
  Index* n = Node({0, 0, 0});
  Index* m = Route({-2, 0, 0}, {-1000, 0, 0});  // first point at the node
  Index* b1 = Route({5, 5, 0}, {5, 1000, 0});   // vertical at x = 5
  Index* b2 = Route({1000, 3, 0}, {20, 3, 0});  // parallel to the main line
  Join(n, m, true, true);
  Join(n, b1, false, true);
  Join(n, b2, false, false);
  EXPECT_EQ(ResolveDuctJunction(n, &routes_, 2), 0);
  DuctJunctionsExpectPoint(End(m, 2, true), 5, 0, 0);
  DuctJunctionsExpectPoint(End(b1, 2, true), 5, 0, 0);
  // The parallel branch goes to the foot of the perpendicular from J.
  DuctJunctionsExpectPoint(End(b2, 2, false), 5, 3, 0);
  // Centre lines follow the working lines; the node moves onto its route.
  DuctJunctionsExpectPoint(End(m, 1, true), 5, 0, 0);
  PPoint p{};
  ASSERT_EQ(GetSubrecord(n, kKindPpoint, 1, &p), 0);
  DuctJunctionsExpectPoint(PointFromArray(p.p), 5, 0, 0);
}

TEST_F(DuctJunctionsTest, DegenerateMainLineChangesNothing) {
  Index* n = Node({0, 0, 0});
  Index* m = Route({0, 0, 0}, {0.05, 0, 0});
  Index* b = Route({5, 5, 0}, {5, 100, 0});
  Join(n, m, true, true);
  Join(n, b, false, true);
  EXPECT_EQ(ResolveDuctJunction(n, &routes_, 2), 0);
  DuctJunctionsExpectPoint(End(b, 2, true), 5, 5, 0);
}

TEST_F(DuctJunctionsTest, RecentreRouteLinesKeepsSideLineLengths) {
  Index* r = Route({0, 0, 0}, {100, 0, 0});
  PLine w{}, s{};
  ASSERT_EQ(GetSubrecord(r, kKindPline, 2, &w), 0);
  PointToArray({10, 0, 0}, w.s);
  PointToArray({110, 0, 0}, w.e);
  ASSERT_EQ(ReplaceSubrecord(r, kKindPline, 2, &w), 0);
  PointToArray({0, 50, 0}, s.s);
  PointToArray({40, 50, 0}, s.e);
  ASSERT_EQ(AddSubrecords(r, kKindPline, {&s}), 0);
  ASSERT_EQ(RecentreRouteLines(r), 0);
  DuctJunctionsExpectPoint(End(r, 1, true), 10, 0, 0);
  DuctJunctionsExpectPoint(End(r, 1, false), 110, 0, 0);
  DuctJunctionsExpectPoint(End(r, 3, true), 40, 0, 0);
  DuctJunctionsExpectPoint(End(r, 3, false), 80, 0, 0);
}

TEST_F(DuctJunctionsTest, ShortRouteMergesNodesKeepingTheFitting) {
  const ShortRoute net = ShortRouteBetweenNodes();
  const EntityId survivorId = EntityIdOf(*net.n1);
  const EntityId xId = EntityIdOf(*net.x);
  ASSERT_EQ(MergeJoinedNodes(&routes_, &nodes_, &removals_, 0x22), 0);
  // n1 has the fitting record and survives; n0 and X are gone.
  EXPECT_EQ(FindEntityInChain(routes_, xId), nullptr);
  int count = 0;
  for (Index* e = nodes_; e != nullptr; e = e->next) ++count;
  EXPECT_EQ(count, 2);
  EXPECT_NE(FindEntityInChain(nodes_, survivorId), nullptr);
  // The surviving node now names the other route only.
  Index* survivor = FindEntityInChain(nodes_, survivorId);
  EXPECT_EQ(CountSubrecords(survivor, kKindMkan) + CountSubrecords(survivor, kKindEkan), 1);
}

TEST_F(DuctJunctionsTest, MergeMovesTheNamesAndLinksOrFails) {
  // Out of memory at each allocation of the merge in turn: a merge that
  // answers 0 has given the survivor the removed node's log texts and 2D
  // links; they must not be dropped on the way.
  for (int after = 0;; ++after) {
    SCOPED_TRACE(after);
    ASSERT_LT(after, 100);
    for (Index** chain : {&routes_, &nodes_, &removals_}) {
      FreeEntityChain(*chain);
      *chain = nullptr;
    }
    const ShortRoute net = ShortRouteBetweenNodes();  // n1 survives
    ASSERT_EQ(AddSubrecords(net.n0, kKindString, {"first", "second"}), 0);
    const uint64_t link = 77;
    ASSERT_EQ(AddSubrecords(net.n0, kKindIno, {&link}), 0);
    const EntityId survivorId = EntityIdOf(*net.n1);

    FailStoreAllocationsAfterForTest(after);
    const int status = MergeJoinedNodes(&routes_, &nodes_, &removals_, 0x22);
    FailStoreAllocationsAfterForTest(-1);
    if (status != 0) continue;
    Index* survivor = FindEntityInChain(nodes_, survivorId);
    ASSERT_NE(survivor, nullptr);
    ASSERT_EQ(CountSubrecords(survivor, kKindString), 2);
    char* text = nullptr;
    ASSERT_EQ(GetSubrecord(survivor, kKindString, 2, &text), 0);
    EXPECT_STREQ(text, "second");
    DbFree(text);
    uint64_t got = 0;
    ASSERT_EQ(GetSubrecord(survivor, kKindIno, 1, &got), 0);
    EXPECT_EQ(got, link);
    break;
  }
}

TEST_F(DuctJunctionsTest, BoxWithoutAxisLinesGetsThreeCentredAxes) {
  Index* n = Node({50, 10, 0});
  Index* r = Route({0, 0, 0}, {-1000, 0, 0});
  PLine side{};
  PointToArray({0, 100, 0}, side.s);
  PointToArray({0, -100, 0}, side.e);
  ASSERT_EQ(AddSubrecords(r, kKindPline, {&side}), 0);
  PointToArray({0, 0, 50}, side.s);
  PointToArray({0, 0, -50}, side.e);
  ASSERT_EQ(AddSubrecords(r, kKindPline, {&side}), 0);
  Join(n, r, true, true);
  DuctRecord d{};
  d.type = MakeDuctType(2, 14, 0);
  d.para[0] = 400;  // becomes the size along axis 1
  d.para[1] = 600;  // along axis 0
  d.para[2] = 300;
  d.para[3] = 0;   // offset along axis 1
  d.para[4] = 20;  // offset along axis 0
  ASSERT_EQ(AddSubrecords(n, kKindDuct, {&d}), 0);
  ASSERT_EQ(AdjustBoxCoilJunction(n, &routes_), 0);
  ASSERT_EQ(CountSubrecords(n, kKindLoc2), 3);
  Loc2Record axis{};
  ASSERT_EQ(GetSubrecord(n, kKindLoc2, 1, &axis), 0);
  // Axis 0 along the route (+x from second to first point), centred at the
  // node's foot on line 0 (50, 0, 0) plus 20 along it, 600 long.
  DuctJunctionsExpectPoint(PointFromArray(axis.v[0]), 370, 0, 0);
  DuctJunctionsExpectPoint(PointFromArray(axis.v[1]), -230, 0, 0);
  // The stored record is unchanged.
  DuctRecord after{};
  ASSERT_EQ(GetSubrecord(n, kKindDuct, 1, &after), 0);
  EXPECT_EQ(after.para[0], 400);
}

TEST_F(DuctJunctionsTest, OffsetHopperBecomesSDuct) {
  Index* n = Node({0, 0, 0});
  Index* main = Route({0, 0, 0}, {-1000, 0, 0});
  Index* branch = Route({0, 0, 0}, {1000, 0, 0});
  // Side lines: the branch's are offset sideways by most of their length.
  auto side = [](Index* r, const Point3d& a, const Point3d& b) {
    PLine l{};
    PointToArray(a, l.s);
    PointToArray(b, l.e);
    ASSERT_EQ(AddSubrecords(r, kKindPline, {&l}), 0);
  };
  side(main, {0, 100, 0}, {0, -100, 0});
  side(main, {0, 0, 50}, {0, 0, -50});
  side(branch, {0, 250, 0}, {0, 50, 0});
  side(branch, {0, 150, 50}, {0, 150, -50});
  Join(n, main, true, true);
  Join(n, branch, false, true);
  DuctRecord d{};
  d.type = MakeDuctType(2, 3, 0);
  d.para[0] = 300;
  ASSERT_EQ(AddSubrecords(n, kKindDuct, {&d}), 0);
  ASSERT_EQ(ResolveHopperSCurve(n, &routes_, 1), 0);
  DuctRecord after{};
  ASSERT_EQ(GetSubrecord(n, kKindDuct, 1, &after), 0);
  EXPECT_EQ(GetDuctType_Kind(after.type), 8);
}

TEST_F(DuctJunctionsTest, ShiftRefusesToTurnRouteInsideOut) {
  Index* n = Node({0, 0, 0});
  Index* b = Route({0, 0, 0}, {-100, 0, 0});
  Join(n, b, true, true);
  // B's direction from its far end to the node is +x; -150 passes its far end.
  EXPECT_EQ(ShiftFittingAlongRoutes(-150, n, nullptr, b, nullptr), 1);
  DuctJunctionsExpectPoint(End(b, 2, true), 0, 0, 0);
  EXPECT_EQ(ShiftFittingAlongRoutes(30, n, nullptr, b, nullptr), 0);
  DuctJunctionsExpectPoint(End(b, 2, true), 30, 0, 0);
}

TEST_F(DuctJunctionsTest, ShiftRefusedForOneRouteMovesNeither) {
  Index* n = Node({0, 0, 0});
  Index* b = Route({0, 0, 0}, {-100, 0, 0});
  Index* a = Route({0, 0, 0}, {20, 0, 0});
  Join(n, b, true, true);
  Join(n, a, false, true);
  // +30 along +x suits B but carries A's end past its far end at 20.
  EXPECT_EQ(ShiftFittingAlongRoutes(30, n, a, b, nullptr), 1);
  DuctJunctionsExpectPoint(End(b, 2, true), 0, 0, 0);
  DuctJunctionsExpectPoint(End(a, 2, true), 0, 0, 0);
  PPoint p{};
  ASSERT_EQ(GetSubrecord(n, kKindPpoint, 1, &p), 0);
  DuctJunctionsExpectPoint(PointFromArray(p.p), 0, 0, 0);
  EXPECT_EQ(CountSubrecords(n, kKindPpoint), 1);  // no offset point added
  // Both allowed: both ends follow.
  EXPECT_EQ(ShiftFittingAlongRoutes(10, n, a, b, nullptr), 0);
  DuctJunctionsExpectPoint(End(b, 2, true), 10, 0, 0);
  DuctJunctionsExpectPoint(End(a, 2, true), 10, 0, 0);
}

TEST_F(DuctJunctionsTest, HalfLengthShiftMarkedOnlyWhenMade) {
  struct Case {
    double branchEnd;  // x of the branch route's far end
    double mark;       // value 9 afterwards
    double mainEnd;    // x of the main route's end at the node afterwards
  };
  const Case cases[] = {
      {20, 0.0, 0},    // A refuses the 30 shift: nothing moved, not marked
      {500, 1.0, 30},  // shifted by half of value 1, then marked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.branchEnd);
    Index* n = Node({0, 0, 0});
    Index* main = Route({0, 0, 0}, {-1000, 0, 0});
    Index* branch = Route({0, 0, 0}, {c.branchEnd, 0, 0});
    Join(n, main, true, true);
    Join(n, branch, false, true);
    DuctRecord d{};
    d.type = MakeDuctType(2, 4, 0);  // damper
    d.para[0] = 60;
    ASSERT_EQ(AddSubrecords(n, kKindDuct, {&d}), 0);
    EXPECT_EQ(ShiftHalfLengthFitting(n, &routes_), 0);
    DuctRecord after{};
    ASSERT_EQ(GetSubrecord(n, kKindDuct, 1, &after), 0);
    EXPECT_EQ(after.para[8], c.mark);
    DuctJunctionsExpectPoint(End(main, 2, true), c.mainEnd, 0, 0);
    DuctJunctionsExpectPoint(End(branch, 2, true), c.mainEnd, 0, 0);
  }
}

TEST_F(DuctJunctionsTest, OffsetEntityPointAddsOrReplacesTheSecondPoint) {
  Index* n = Node({1, 2, 3});
  ASSERT_EQ(OffsetEntityPoint(n, {10, 0, 0}), 0);
  ASSERT_EQ(OffsetEntityPoint(n, {0, 10, 0}), 0);
  ASSERT_EQ(CountSubrecords(n, kKindPpoint), 2);
  PPoint p{};
  ASSERT_EQ(GetSubrecord(n, kKindPpoint, 2, &p), 0);
  DuctJunctionsExpectPoint(PointFromArray(p.p), 1, 12, 3);
}

}  // namespace
