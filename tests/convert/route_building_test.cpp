// Route building after the figure loop: sorting, attached figures, the
// field copies between routes and nodes, and the closing messages.
#include <gtest/gtest.h>

#include <string>

#include "convert/route_builder.h"
#include "convert/route_edits.h"
#include "parts/conveyance_helpers.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/convert/convert_test_support.h"

namespace {

// Runs the closing stage of route building and the small edit helpers beside it on hand-made
// entities. Tests of BuildRoutes put their entities and counters into the converter's context and
// read the result chain and messages back from there. The other tests keep their entities in local
// pointers and free them at the end. The entities are numbered when they are made, because nodes
// and routes refer to each other by id.
class RouteBuildingTest : public converttest::ConverterFixture {
 protected:
  Index* Entity(int classNo) {
    Index* e = nullptr;
    EXPECT_EQ(CreateEntity(classNo, 1, 1, 1, &e), 0);
    EXPECT_EQ(AssignEntityNumbers(e), 0);
    return e;
  }
  // The ASSERT leaves only this helper when it fails; the calling test runs on.
  static void SetJk(Index* e, JktypeRecord jk) { ASSERT_EQ(SetSubrecords(e, kKindJktype, {&jk}), 0); }
  static JktypeRecord Jk(const Index* e) {
    JktypeRecord jk{};
    EXPECT_EQ(GetSubrecord(e, kKindJktype, 1, &jk), 0);
    return jk;
  }
  static int CountClass(const Index* chain, int classNo) {
    int n = 0;
    for (; chain != nullptr; chain = chain->next) n += chain->classNo == classNo;
    return n;
  }
};

TEST_F(RouteBuildingTest, ClosingMessagesInOrderOnlyForPositiveCounts) {
  // The first message adds up three counters: 1 unlisted, 2 failed fittings and 1 without service
  // make 4.
  converter_.Context().m_unlistedParts = 1;
  converter_.Context().m_failedFittings = 2;
  converter_.Context().m_noServiceParts = 1;
  converter_.Context().m_nearestSizePipes = 3;
  // Routes left without their solid are parts that could not be converted.
  converter_.Context().m_notConvertedParts = 1;
  // With the 1 above this gives the 3 of the second message.
  converter_.Context().m_failedRouteSolids = 2;
  converter_.Routes().BuildRoutes();
  const auto texts = messages_->FailTextsUtf8();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_NE(texts[0].find("4個の部材が変換できませんでした"), std::string::npos) << texts[0];
  EXPECT_EQ(texts[1], "変換できない部材が、3個ありました");
  EXPECT_EQ(texts[2], "対応サイズがないため、3本の配管が近いサイズで読み込まれています");
}

TEST_F(RouteBuildingTest, WithoutPartsAttachedFiguresStillJoinTheResult) {
  Index* kept = Entity(51);
  Index* dropped = Entity(51);
  converter_.Context().m_attachedFigures[10].chains.push_back(kept);
  converter_.Context().m_attachedFigures[10].sheetLevel = 0.0;
  converter_.Context().m_attachedFigures[20].chains.push_back(dropped);
  // Owner 20 is marked as dropped, so its figure must not reach the result, while the figure of
  // owner 10 must.
  converter_.Context().m_droppedAttachedOwners.insert(20);
  converter_.Context().m_convertedParts = Entity(75);  // neither route nor node: freed
  converter_.Routes().BuildRoutes();
  EXPECT_EQ(converter_.Context().m_resultChain, kept);
  // A null successor shows that the dropped figure was not chained behind the kept one.
  EXPECT_EQ(kept->next, nullptr);
  EXPECT_TRUE(converter_.Context().m_attachedFigures.empty());
  EXPECT_EQ(converter_.Context().m_convertedParts, nullptr);
  EXPECT_TRUE(messages_->FailTextsUtf8().empty());
}

TEST_F(RouteBuildingTest, RoutesAndNodesReachTheResultChain) {
  Index* route = Entity(91);
  Index* node = Entity(92);
  PLine l{};
  l.e[0] = 100;
  ASSERT_EQ(AddSubrecords(route, kKindPline, {&l}), 0);
  MkanRecord m{};
  // The node names the route by id, so the route must have its number already.
  m.kanidx = EntityIdOf(*route);
  ASSERT_EQ(AddSubrecords(node, kKindMkan, {&m}), 0);
  LinkEntityChain(&converter_.Context().m_convertedParts, route);
  LinkEntityChain(&converter_.Context().m_convertedParts, node);
  converter_.Routes().BuildRoutes();
  EXPECT_FALSE(converter_.Context().m_cancelled);
  EXPECT_EQ(CountClass(converter_.Context().m_resultChain, 91), 1);
  EXPECT_EQ(CountClass(converter_.Context().m_resultChain, 92), 1);
  EXPECT_EQ(converter_.Context().m_highestServiceGroup >= 1280, true);
}

TEST_F(RouteBuildingTest, FieldCopies) {
  Index* node = Entity(92);
  Index* route = Entity(91);
  SetJk(node, {{1, 2, 3, 4, 5, 6}});
  SetJk(route, {{10, 20, 30, 40, 50, 60}});
  // Slots 0, 1 and 5 come from the node; slots 2 and 3 keep the route's values.
  CopyNodeJointTypeToRoute(node, route);
  const JktypeRecord r = Jk(route);
  EXPECT_EQ(r.dat[0], 1);
  EXPECT_EQ(r.dat[1], 2);
  EXPECT_EQ(r.dat[2], 30);
  EXPECT_EQ(r.dat[3], 40);
  EXPECT_EQ(r.dat[5], 6);
  CopyRouteMaterialToNode(route, node);
  const JktypeRecord n = Jk(node);
  EXPECT_EQ(n.dat[3], 40);
  // The 50 also shows that the first copy left the route's slot 4 alone; otherwise the node's own
  // 5 would have come back.
  EXPECT_EQ(n.dat[4], 50);
  EXPECT_EQ(n.dat[0], 1);
  // Nothing happens when one side has no jktype.
  Index* bare = Entity(91);
  CopyNodeJointTypeToRoute(node, bare);
  EXPECT_EQ(CountSubrecords(bare, kKindJktype), 0);
  for (Index* e : {node, route, bare}) FreeEntityChain(e);
}

TEST_F(RouteBuildingTest, JointNodeNearRouteEndDoesNotSplit) {
  Index* route = Entity(91);
  PLine l{};
  l.e[0] = 100;
  ASSERT_EQ(AddSubrecords(route, kKindPline, {&l}), 0);
  BidxRecord b{};
  ASSERT_EQ(AddSubrecords(route, kKindBidx, {&b}), 0);
  Index* joint = Entity(92);
  PPoint p{};
  // The joint lies 0.05 past the route's end at x = 100, close enough to count as that end.
  p.p[0] = 100.05;
  ASSERT_EQ(AddSubrecords(joint, kKindPpoint, {&p}), 0);
  KsanRecord k{};
  k.dat[0] = 22;
  ASSERT_EQ(AddSubrecords(joint, kKindKsan, {&k}), 0);
  JointRecord jr{};
  ASSERT_EQ(AddSubrecords(joint, kKindJoint, {&jr}), 0);
  // The split takes the addresses of the chain heads and may change them, so the chains are freed
  // through these variables and not through the first pointers.
  Index* routes = route;
  Index* nodes = joint;
  converter_.Routes().SplitRoutesAtJoints(&routes, &nodes);
  EXPECT_EQ(routes, route);
  EXPECT_EQ(route->next, nullptr);
  EXPECT_EQ(nodes, joint);
  FreeEntityChain(routes);
  FreeEntityChain(nodes);
}

}  // namespace
