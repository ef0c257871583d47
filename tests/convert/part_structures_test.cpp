// Structure builders: the network of nodes and routes of one part entity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "convert/conveyance_converter.h"
#include "convert/open_vamo2d.h"
#include "convert/route_queries.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/conveyance_helpers.h"
#include "parts/duct_flow.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/convert/convert_test_support.h"

namespace {

// Checks how one part entity, described by its connections, becomes a chain of route entities
// (class 91) and node entities (class 92). MakePart fills part_ with position, link and size
// records for each connection, plus type records for the whole part; BuildPartStructure reads it
// under a shape code and leaves the result in chain_. The tests walk that chain and compare
// counts, order, and the `mkan`, `ekan` and `bidx` records through which nodes and routes name
// each other. The fixture frees both entities at the end, so a test that builds a second part has
// to free and clear them itself first.
constexpr uint64_t kNoPartner = ~uint64_t{0};

class PartStructuresTest : public converttest::ConverterFixture {
 protected:
  void TearDown() override {
    FreeEntityChain(part_);
    FreeEntityChain(chain_);
    ConverterFixture::TearDown();
  }

  // A work entity with one connection per point; partner[i] is the own
  // number of the connection drawn to (-1: none).
  void MakePart(const std::vector<Point3d>& points, const std::vector<int>& partner, double size = 100.0) {
    // An ASSERT in this helper returns from MakePart, not from the calling test, so after a
    // failure the test goes on with an incomplete part.
    ASSERT_EQ(CreateEntity(92, 1, 1, 1, &part_), 0);
    for (size_t i = 0; i < points.size(); ++i) {
      Vec3Record loc{};
      PointToArray(points[i], loc.v);
      JktableRecord j{};
      j.GrpNo_A = 1000 + i;
      // Groups count from 1000 at index 0 while partner numbers count from 1, hence the - 1. With
      // partner {2, 1} the first connection gets GrpNo_A 1000 and GrpNo_B 1001, the GrpNo_A of the
      // second. The sign is tested before the cast, because -1 as uint64_t would wrap round and
      // give 998.
      j.GrpNo_B = partner[i] < 0 ? kNoPartner : 1000 + static_cast<uint64_t>(partner[i]) - 1;
      j.CtrNo_A1 = static_cast<int32_t>(i + 1);
      j.CtrNo_A2 = partner[i];
      KazuRecord k{};
      k.dat[0] = size;
      k.dat[1] = size;
      // The three records are added in the same pass, so the n-th `loc`, `jktable` and `kazu`
      // describe the same connection.
      ASSERT_EQ(AddSubrecords(part_, kKindLoc, {&loc}), 0);
      ASSERT_EQ(AddSubrecords(part_, kKindJktable, {&j}), 0);
      ASSERT_EQ(AddSubrecords(part_, kKindKazu, {&k}), 0);
    }
    KtypeRecord kt{};
    JktypeRecord jk{};
    jk.dat[3] = 7;  // a rectangular duct material
    SetKanzaiFlags(7, kKanzaiDuctKaku);
    ASSERT_EQ(AddSubrecords(part_, kKindKtype, {&kt}), 0);
    ASSERT_EQ(AddSubrecords(part_, kKindJktype, {&jk}), 0);
    ASSERT_EQ(AddSubrecords(part_, kKindSize, {&size}), 0);
  }

  std::vector<Index*> OfClass(int classNo) const {
    std::vector<Index*> out;
    for (Index* e = chain_; e != nullptr; e = e->next) {
      int32_t c = 0;
      GetEntityClass(e, &c);
      if (c == classNo) out.push_back(e);
    }
    return out;
  }
  static bool Line(const Index* route, Point3d* a, Point3d* b) {
    PLine l{};
    if (GetSubrecord(route, kKindPline, 1, &l) != 0) return false;
    *a = PointFromArray(l.s);
    *b = PointFromArray(l.e);
    return true;
  }

  Index* part_ = nullptr;
  Index* chain_ = nullptr;
};

TEST_F(PartStructuresTest, UnlistedCodesAndTooFewConnectionsBuildNothing) {
  MakePart({{0, 0, 0}, {1000, 0, 0}, {0, 500, 0}}, {2, 1, 1});
  EXPECT_EQ(converter_.Conveyance().BuildPartStructure(5, part_, &chain_), 1);
  EXPECT_EQ(converter_.Conveyance().BuildPartStructure(66, part_, &chain_), 1);  // needs exactly four
  EXPECT_EQ(chain_, nullptr);
}

TEST_F(PartStructuresTest, Code90WithoutPartnerReturnsOne) {
  MakePart({{0, 0, 0}}, {-1});
  EXPECT_EQ(converter_.Conveyance().BuildPartStructure(90, part_, &chain_), 1);
  EXPECT_EQ(chain_, nullptr);
}

TEST_F(PartStructuresTest, InlinePartBecomesRouteBetweenTwoNodes) {
  MakePart({{0, 0, 0}, {1000, 0, 0}}, {2, 1});
  ASSERT_EQ(converter_.Conveyance().BuildPartStructure(0, part_, &chain_), 0);
  std::vector<Index*> routes = OfClass(91), nodes = OfClass(92);
  ASSERT_EQ(routes.size(), 1u);
  ASSERT_EQ(nodes.size(), 2u);
  // Chain order: route, B, A.
  EXPECT_EQ(chain_, routes[0]);
  Point3d a, b;
  ASSERT_TRUE(Line(routes[0], &a, &b));
  // Built from connection 1 with its ends exchanged: loc 2 -> loc 1.
  EXPECT_DOUBLE_EQ(a.x, 1000.0);
  EXPECT_DOUBLE_EQ(b.x, 0.0);
  // B (connection 2) names the route by `mkan`, A by `ekan`; the route's
  // `bidx` lists the `mkan` node, then the `ekan` node.
  Index* nodeB = chain_->next;
  Index* nodeA = nodeB->next;
  MkanRecord m{};
  EkanRecord e{};
  ASSERT_EQ(GetSubrecord(nodeB, kKindMkan, 1, &m), 0);
  ASSERT_EQ(GetSubrecord(nodeA, kKindEkan, 1, &e), 0);
  EXPECT_EQ(m.kanidx, EntityIdOf(*routes[0]));
  EXPECT_EQ(e.kanidx, EntityIdOf(*routes[0]));
  BidxRecord bidx{};
  ASSERT_EQ(GetSubrecord(routes[0], kKindBidx, 1, &bidx), 0);
  EXPECT_EQ(bidx.ino[0], 0u);
  EXPECT_EQ(bidx.ino[2], EntityIdOf(*nodeB));
  EXPECT_EQ(bidx.ino[3], EntityIdOf(*nodeA));
  // Size from the part's `size`, flows copied, name "KAN".
  KsizehiRecord s{};
  ASSERT_EQ(GetSubrecord(routes[0], kKindKsizehi, 1, &s), 0);
  EXPECT_DOUBLE_EQ(s.ksize[0], 100.0);
  char* name = nullptr;
  ASSERT_EQ(GetSubrecord(routes[0], kKindName, 1, &name), 0);
  EXPECT_STREQ(name, "KAN");
  // GetSubrecord hands the name out through a pointer, and the test gives it back with DbFree
  // after the last use.
  DbFree(name);
  EXPECT_EQ(converter_.Context().m_nearestSizePipes, 0);
}

TEST_F(PartStructuresTest, InlineCodesChooseFittingNodes) {
  struct Case {
    int code;
    bool aFitting;
    bool bFitting;
  };
  const Case cases[] = {{0, false, false}, {2, true, true}, {3, false, true}, {50, false, false}, {55, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // TearDown runs once per test, not once per case, so the previous entities go here. The
    // pointers are cleared too, since an early return from MakePart could otherwise leave freed
    // addresses for TearDown.
    FreeEntityChain(part_);
    FreeEntityChain(chain_);
    part_ = chain_ = nullptr;
    MakePart({{0, 0, 0}, {1000, 0, 0}}, {2, 1});
    // Both records are zero-filled. A node that carries a duct was therefore built as a fitting,
    // and a set bit in its joint was put there by the builder.
    JointRecord joint{};
    DuctRecord duct{};
    ASSERT_EQ(AddSubrecords(part_, kKindJoint, {&joint}), 0);
    ASSERT_EQ(AddSubrecords(part_, kKindDuct, {&duct}), 0);
    ASSERT_EQ(converter_.Conveyance().BuildPartStructure(c.code, part_, &chain_), 0);
    Index* nodeB = chain_->next;
    Index* nodeA = nodeB->next;
    EXPECT_EQ(CountSubrecords(nodeA, kKindDuct) > 0, c.aFitting);
    EXPECT_EQ(CountSubrecords(nodeB, kKindDuct) > 0, c.bFitting);
    if (c.bFitting) {
      JointRecord j{};
      ASSERT_EQ(GetSubrecord(nodeB, kKindJoint, 1, &j), 0);
      EXPECT_NE(j.bnktype & (1 << 8), 0);  // joint flag 1
    }
  }
}

TEST_F(PartStructuresTest, RouteWithTableSizeOtherThanFigureSizeIsCounted) {
  MakePart({{0, 0, 0}, {1000, 0, 0}}, {2, 1});
  const double other = 150.0;
  ASSERT_EQ(ReplaceSubrecord(part_, kKindSize, 1, &other), 0);
  KazuRecord k{};
  ASSERT_EQ(GetSubrecord(part_, kKindKazu, 1, &k), 0);
  k.dat[0] = 125.0;  // table has 100 in the route's `ksizehi` below
  ASSERT_EQ(ReplaceSubrecord(part_, kKindKazu, 1, &k), 0);
  ASSERT_EQ(converter_.Conveyance().BuildPartStructure(0, part_, &chain_), 0);
  // ksizehi takes the first kazu value, so the size is exact here.
  EXPECT_EQ(converter_.Context().m_nearestSizePipes, 0);
  Index* route = OfClass(91)[0];
  KsizehiRecord s{};
  ASSERT_EQ(GetSubrecord(route, kKindKsizehi, 1, &s), 0);
  // The route's own `ksizehi` is altered after the build. 100 matches neither the 125 nor the 150
  // stored on the part, so HasExactRouteSize has to answer false.
  s.ksize[0] = 100.0;
  ASSERT_EQ(ReplaceSubrecord(route, kKindKsizehi, 1, &s), 0);
  EXPECT_FALSE(HasExactRouteSize(route));
}

// A duct route carries its design airflow from the start: the one the
// figure gives, else the one of its size (here by the design velocity of
// 10 m/s: 10 pi (de / 1000)^2 900 m3/h for the equivalent diameter de of
// 100 x 100, 109.3 mm), so that its branches can be chosen by airflow. A
// pipe route gets none.
TEST_F(PartStructuresTest, DuctRoutesCarryTheirAirflow) {
  SetIniDouble("DCkijun", 1);
  SetIniDouble("DCfuusoku", 10);
  double de = 0.0;
  ASSERT_EQ(CalcEquivalentDiameter(100, 100, &de), 0);
  // 900 is 3600 seconds per hour over the 4 in the circle's area. With de near 109.3 the product
  // is about 337.8 and is cut to 337. The comparison below is exact, so the cut has to match.
  const double sized = std::trunc(10 * 3.141592654 * (de / 1000) * (de / 1000) * 900);
  struct Case {
    const char* what;
    int materialClass;
    double figureAirflow;  // 0: the figure gives none
    bool wantRecord;
    double wantAirflow;
  };
  const Case cases[] = {
      {"duct without an airflow: sized", 0x100, 0, true, sized},
      {"duct with the figure's airflow: kept", 0x100, 1500, true, 1500},
      {"pipe: none", 0x1, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeEntityChain(part_);
    FreeEntityChain(chain_);
    part_ = chain_ = nullptr;
    MakePart({{0, 0, 0}, {1000, 0, 0}}, {2, 1});
    // Material 7 is the one MakePart stores in `jktype`, so the class set here decides whether the
    // route is a duct or a pipe.
    SetMaterialClass(7, 3, c.materialClass);
    if (c.figureAirflow > 0) {
      // Both connections get the airflow, so the expected value does not depend on which of them
      // the route is built from.
      for (int i = 1; i <= 2; ++i) {
        KazuRecord k{};
        ASSERT_EQ(GetSubrecord(part_, kKindKazu, i, &k), 0);
        k.dat[kazu_field::kWaterFlow] = -1;
        k.dat[kazu_field::kAirflow] = c.figureAirflow;
        ASSERT_EQ(ReplaceSubrecord(part_, kKindKazu, i, &k), 0);
      }
    }
    ASSERT_EQ(converter_.Conveyance().BuildPartStructure(0, part_, &chain_), 0);
    const std::vector<Index*> routes = OfClass(91);
    ASSERT_EQ(routes.size(), 1u);
    DfuuryouRecord airflow{};
    ASSERT_EQ(GetSubrecord(routes[0], kKindDfuuryou, 1, &airflow) == 0, c.wantRecord);
    if (c.wantRecord) {
      EXPECT_EQ(airflow.fuuryou, c.wantAirflow);
      EXPECT_GT(airflow.fuusoku, 0.0) << "the velocity of that airflow";
    }
  }
}

TEST_F(PartStructuresTest, StarBuildsOneRoutePerFurtherConnection) {
  // Connection 1 at the origin is the hub, and the other three name it as partner. Three arms give
  // three routes; the hub and three far ends give four nodes.
  MakePart({{0, 0, 0}, {-500, 0, 0}, {500, 0, 0}, {0, 500, 0}}, {2, 1, 1, 1});
  ASSERT_EQ(converter_.Conveyance().BuildPartStructure(20, part_, &chain_), 0);
  std::vector<Index*> routes = OfClass(91), nodes = OfClass(92);
  EXPECT_EQ(routes.size(), 3u);
  EXPECT_EQ(nodes.size(), 4u);
  // The fitting node names one route by `mkan` (connection 2) and two by
  // `ekan`; every route ends at the fitting's point.
  Index* fitting = chain_;
  EXPECT_EQ(CountSubrecords(fitting, kKindMkan), 1);
  EXPECT_EQ(CountSubrecords(fitting, kKindEkan), 2);
  for (Index* r : routes) {
    Point3d a, b;
    ASSERT_TRUE(Line(r, &a, &b));
    // A route may run in either direction, so either end may be the hub. No far point has both x
    // and y at 0, so a match means the hub.
    EXPECT_TRUE((a.x == 0 && a.y == 0) || (b.x == 0 && b.y == 0));
  }
}

TEST_F(PartStructuresTest, RunWithFailingRouteGivesEmptyResult) {
  MakePart({{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}}, {2, 1, 2});
  ASSERT_EQ(DeleteSubrecordsOfKind(part_, kKindKtype), 0);  // routes need a `ktype`
  // A failing route does not show in the result: the call returns 0, unlike the refused codes
  // above, which return 1. The null chain is what tells that nothing was built.
  EXPECT_EQ(converter_.Conveyance().BuildPartStructure(1, part_, &chain_), 0);
  EXPECT_EQ(chain_, nullptr);
}

TEST_F(PartStructuresTest, RunChainsRoutesThroughInnerFittingNodes) {
  // Connection 2 is the partner of both 1 and 3, so three connections in a row give two routes and
  // three nodes.
  MakePart({{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}}, {2, 1, 2});
  ASSERT_EQ(converter_.Conveyance().BuildPartStructure(1, part_, &chain_), 0);
  EXPECT_EQ(OfClass(91).size(), 2u);
  EXPECT_EQ(OfClass(92).size(), 3u);
}

TEST_F(PartStructuresTest, ClampBendJointRadiiLimitsToSegmentLength) {
  // Two segments of 100 meet at a right angle in (100, 0, 0). The radius of 500 is too long for
  // them and is cut to e / c = 50 / 1 = 50, half a segment.
  MakePart({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}}, {2, 1, 2}, 20.0);
  JointRecord joint{};
  std::snprintf(joint.jtype, sizeof joint.jtype, "bendo");
  joint.r = 500.0;
  ASSERT_EQ(AddSubrecords(part_, kKindJoint, {&joint}), 0);
  ASSERT_EQ(converter_.Conveyance().BuildPartStructure(1, part_, &chain_), 0);
  ASSERT_NE(chain_, nullptr);
  // The inner node: a right angle, c = tan 45 = 1, e = 50.
  for (Index* n : OfClass(92)) {
    JointRecord j{};
    if (GetSubrecord(n, kKindJoint, 1, &j) != 0) continue;
    EXPECT_NEAR(j.r, IsJointFileName_Bendo(j.jtype) ? 50.0 : 500.0, 1e-6);
  }
}

TEST_F(PartStructuresTest, LinkRouteBetweenNodesByDirection) {
  MakePart({{0, 0, 0}, {1000, 0, 0}}, {2, 1});
  Index* a = nullptr;
  Index* b = nullptr;
  Index* r = nullptr;
  ASSERT_EQ(converter_.Conveyance().CreateConnectionEntity(part_, 1, -1, &a), 0);
  ASSERT_EQ(converter_.Conveyance().CreateConnectionEntity(part_, 2, -1, &b), 0);
  ASSERT_EQ(converter_.Conveyance().CreateConnectionEntity(part_, 1, 0, &r), 0);
  // Direction 0 makes the first node the `mkan` side and the second the `ekan` side, which also
  // fixes their slots in `bidx`.
  ASSERT_EQ(converter_.Conveyance().LinkRouteBetweenNodes(a, b, r, 0), 0);
  EXPECT_EQ(CountSubrecords(a, kKindMkan), 1);
  EXPECT_EQ(CountSubrecords(b, kKindEkan), 1);
  BidxRecord bidx{};
  ASSERT_EQ(GetSubrecord(r, kKindBidx, 1, &bidx), 0);
  EXPECT_EQ(bidx.ino[2], EntityIdOf(*a));
  EXPECT_EQ(bidx.ino[3], EntityIdOf(*b));
  Index* none = nullptr;
  // Connections are numbered from 1, so 0 and 3 are both out of range for this two-connection
  // part, and the pointer stays null.
  EXPECT_EQ(converter_.Conveyance().CreateConnectionEntity(part_, 0, -1, &none), 1);
  EXPECT_EQ(converter_.Conveyance().CreateConnectionEntity(part_, 3, -1, &none), 1);
  EXPECT_EQ(none, nullptr);
  // These three were not put into chain_, so TearDown does not reach them and the test frees them
  // itself.
  FreeEntity(a);
  FreeEntity(b);
  FreeEntity(r);
}

}  // namespace
