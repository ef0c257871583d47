// Fittings on routes: a route from (0,0,0) to (1000,0,0) between nodes A
// (its start) and B (its end), and fitting nodes that other figures left.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "convert/open_vamo2d.h"
#include "convert/route_builder.h"
#include "convert/route_edits.h"
#include "convert/route_queries.h"
#include "convert_arch_elec/entity_kind.h"
#include "handover/core_tables.h"
#include "parts/conveyance_helpers.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "tests/convert/convert_test_support.h"

namespace {

// Builds small networks of class 91 routes and class 92 nodes and checks how they are split,
// joined, relinked and queried. The references run both ways: a route's Bidx holds its start node
// in ino[2] and its end node in ino[3], and the nodes name the route in an Mkan at its start or an
// Ekan at its end. Nodes must therefore exist before the route that uses them. Ids are compared
// with the delete bit masked off. Entities hang on the chains routes_ and nodes_, which the
// converter may change and TearDown frees.
uint64_t RouteFittingsId(const Index* e) { return EntityIdOf(*e) & ~kIdDelBit; }

class RouteFittingsTest : public converttest::ConverterFixture {
 protected:
  // Frees whatever the heads lead to after the converter's changes. A test must not free an entity
  // from Node or Route itself, or it would be freed twice.
  void TearDown() override {
    FreeEntityChain(routes_);
    FreeEntityChain(nodes_);
    ConverterFixture::TearDown();
  }

  // The new node goes in front of the chain, so nodes_ is the node made last; the partner search
  // depends on that order.
  Index* Node(double x, double y, double z) {
    Index* n = nullptr;
    EXPECT_EQ(CreateEntity(92, 5, 1, 8, &n), 0);
    PPoint p{};
    p.p[0] = x;
    p.p[1] = y;
    p.p[2] = z;
    EXPECT_EQ(AddSubrecords(n, kKindPpoint, {&p}), kDbOk);
    EXPECT_EQ(AssignEntityNumbers(n), kDbOk);
    LinkEntityChain(&nodes_, n);
    return n;
  }
  // Writes both directions of the connection. A null node leaves id 0 in the Bidx and gets no back
  // reference, which is enough for tests that need only the line.
  Index* Route(const Point3d& s, const Point3d& e, Index* start, Index* end) {
    Index* r = nullptr;
    EXPECT_EQ(CreateEntity(91, 5, 1, 8, &r), 0);
    PLine l{};
    PointToArray(s, l.s);
    PointToArray(e, l.e);
    EXPECT_EQ(AddSubrecords(r, kKindPline, {&l}), kDbOk);
    BidxRecord b{};
    b.ino[2] = start ? RouteFittingsId(start) : 0;
    b.ino[3] = end ? RouteFittingsId(end) : 0;
    EXPECT_EQ(AddSubrecords(r, kKindBidx, {&b}), kDbOk);
    EXPECT_EQ(AssignEntityNumbers(r), kDbOk);
    LinkEntityChain(&routes_, r);
    MkanRecord m{};
    // Read after AssignEntityNumbers, since the nodes must carry the route's final id.
    m.kanidx = RouteFittingsId(r);
    if (start) {
      EXPECT_EQ(AddSubrecords(start, kKindMkan, {&m}), kDbOk);
    }
    if (end) {
      EXPECT_EQ(AddSubrecords(end, kKindEkan, {&m}), kDbOk);
    }
    return r;
  }
  // Gives the two entities mirrored key pairs: Link(s, p, 1, 2) writes (1, 2) to s and (2, 1) to
  // p. A partner is recognised by this swap.
  static void Link(Index* a, Index* b, uint64_t ka, uint64_t kb) {
    JktableRecord t{};
    t.GrpNo_A = ka;
    t.GrpNo_B = kb;
    EXPECT_EQ(AddSubrecords(a, kKindJktable, {&t}), kDbOk);
    t.GrpNo_A = kb;
    t.GrpNo_B = ka;
    EXPECT_EQ(AddSubrecords(b, kKindJktable, {&t}), kDbOk);
  }
  // Compares addresses and reads only the chain's own nodes, so it can also be asked about a node
  // that has been freed.
  bool InNodes(const Index* e) const {
    for (Index* n = nodes_; n != nullptr; n = n->next) {
      if (n == e) return true;
    }
    return false;
  }

  Index* routes_ = nullptr;
  Index* nodes_ = nullptr;
};

TEST_F(RouteFittingsTest, FittingAtARouteEndReusesTheEndNode) {
  Index* a = Node(0, 0, 0);
  Index* b = Node(1000, 0, 0);
  Index* s = Route({0, 0, 0}, {1000, 0, 0}, a, b);
  // Only 0.05 from the route's start, so node a takes over the fitting's data and no new node is
  // needed there.
  Index* p = Node(0.05, 0, 0);
  const uint64_t ino = 4242;
  EXPECT_EQ(AddSubrecords(p, kKindIno, {&ino}), kDbOk);
  EXPECT_EQ(AddSubrecords(p, kKindString, {"log"}), kDbOk);
  // The key pair is what ties the fitting to the route; it is used up by the split, as the count
  // of 0 below shows.
  Link(s, p, 1, 2);
  converter_.Routes().SplitRoutesAtFittings(&routes_, &nodes_);
  EXPECT_EQ(CountSubrecords(s, kKindJktable), 0);
  EXPECT_FALSE(InNodes(p)) << "the fitting is freed";
  uint64_t got = 0;
  ASSERT_EQ(GetSubrecord(a, kKindIno, 1, &got), 0);
  EXPECT_EQ(got, ino);
  EXPECT_EQ(CountSubrecords(a, kKindString), 1);
  EXPECT_EQ(CountSubrecords(a, kKindAtflg), 1) << "not a rectangular duct";
  EXPECT_EQ(routes_->next, nullptr) << "no route was split";
}

TEST_F(RouteFittingsTest, FittingBeyondTheRouteStaysWithoutTheRoutesLink) {
  Index* a = Node(0, 0, 0);
  Index* b = Node(1000, 0, 0);
  Index* s = Route({0, 0, 0}, {1000, 0, 0}, a, b);
  // At x = 1200 the fitting lies 200 past the route's end, so there is no place to split. The
  // route loses its key pair, but the fitting keeps its own and stays in the chain.
  Index* p = Node(1200, 0, 0);
  Link(s, p, 1, 2);
  converter_.Routes().SplitRoutesAtFittings(&routes_, &nodes_);
  EXPECT_EQ(CountSubrecords(s, kKindJktable), 0);
  EXPECT_TRUE(InNodes(p));
  EXPECT_EQ(CountSubrecords(p, kKindJktable), 1);
}

TEST_F(RouteFittingsTest, PartnerIsTheLaterNodeWithMirroredKeys) {
  Index* a = Node(0, 0, 0);
  Index* b = Node(0, 0, 0);
  Link(b, a, 7, 8);  // nodes_ is b's successor chain: b is in front of a
  // b holds (7, 8) and a holds (8, 7). The search looks only behind the node it starts from, so b
  // finds a, but a, being last, finds nothing.
  EXPECT_EQ(converter_.Routes().FindPartnerByJointTable(nodes_, nodes_), a);
  EXPECT_EQ(converter_.Routes().FindPartnerByJointTable(a, nodes_), nullptr);
  JktableRecord t{};
  t.GrpNo_A = 7;
  t.GrpNo_B = 8;
  // Here the keys are given directly: the record (7, 8) matches the node that holds (8, 7).
  EXPECT_EQ(FindJointTablePartner(t, nodes_), a);
}

TEST_F(RouteFittingsTest, RelinkAndRemoveReferences) {
  Index* a = Node(0, 0, 0);
  Index* b = Node(1000, 0, 0);
  Index* c = Node(500, 0, 0);
  Index* s = Route({0, 0, 0}, {1000, 0, 0}, a, b);
  // Swaps b for c in the route's Bidx and returns 0. The same call again returns 1, because the
  // Bidx no longer holds b.
  EXPECT_EQ(converter_.Routes().RelinkRouteEnd(s, b, c), 0);
  BidxRecord idx{};
  GetSubrecord(s, kKindBidx, 1, &idx);
  EXPECT_EQ(idx.ino[3] & ~kIdDelBit, RouteFittingsId(c));
  EXPECT_EQ(converter_.Routes().RelinkRouteEnd(s, b, c), 1) << "b is no longer named";

  // The same call clears an Mkan on the start node and an Ekan on the end node.
  RemoveRouteReferences(a, RouteFittingsId(s));
  RemoveRouteReferences(b, RouteFittingsId(s));
  EXPECT_EQ(CountSubrecords(a, kKindMkan), 0);
  EXPECT_EQ(CountSubrecords(b, kKindEkan), 0);
}

TEST_F(RouteFittingsTest, MoveNodeConnectionsHandsTheRouteToTheKeeper) {
  Index* keeper = Node(1000, 0, 0);
  Index* removed = Node(1000, 0, 0);
  Index* start = Node(0, 0, 0);
  Index* w = Route({0, 0, 0}, {1000, 0, 0}, start, removed);
  // Both sides must change together: the route's Bidx now names the keeper, and the Ekan moves
  // from the removed node to the keeper.
  ASSERT_EQ(converter_.Routes().MoveNodeConnections(keeper, removed, &routes_), 0);
  BidxRecord idx{};
  GetSubrecord(w, kKindBidx, 1, &idx);
  EXPECT_EQ(idx.ino[3] & ~kIdDelBit, RouteFittingsId(keeper));
  EXPECT_EQ(CountSubrecords(keeper, kKindEkan), 1);
  EXPECT_EQ(CountSubrecords(removed, kKindEkan), 0);

  // A route whose `bidx` names neither node: 2, nothing moves.
  Index* other = Node(0, 0, 0);
  // A one-sided reference: this node names w, but w's Bidx names only start and keeper.
  MkanRecord m{};
  m.kanidx = RouteFittingsId(w);
  EXPECT_EQ(AddSubrecords(other, kKindMkan, {&m}), kDbOk);
  Index* third = Node(5, 5, 5);
  EXPECT_EQ(converter_.Routes().MoveNodeConnections(third, other, &routes_), 2);
  EXPECT_EQ(CountSubrecords(third, kKindMkan) + CountSubrecords(third, kKindEkan), 0);
  // No connection at all: 1.
  EXPECT_EQ(converter_.Routes().MoveNodeConnections(third, Node(9, 9, 9), &routes_), 1);
}

TEST_F(RouteFittingsTest, TwoDuctFittingsAreNotJoined) {
  Index* a = Node(0, 0, 0);
  Index* b = Node(0, 0, 0);
  const DuctRecord d{};
  EXPECT_EQ(AddSubrecords(a, kKindDuct, {&d}), kDbOk);
  EXPECT_EQ(AddSubrecords(b, kKindDuct, {&d}), kDbOk);
  // The result is 0 although nothing was joined, so the unchanged class 92 is what shows it. A
  // real join also returns 0 but changes the classes.
  EXPECT_EQ(converter_.Routes().JoinFittingPair(a, b, &routes_, &nodes_), 0);
  EXPECT_EQ(a->classNo, 92);
  EXPECT_EQ(b->classNo, 92);
}

// An S-duct drawn port to port with a hopper: their two end nodes meet at
// (1000, 0, 0), the S-duct's own route leans from its centre (600, 0, 40),
// between its two levels, to that port, the hopper's runs level to its
// centre at x = 1300. Joined, the node between them goes; the route kept is
// the hopper's, which now starts at the foot of the S-duct's centre on its
// line, at its own height; the S-duct's leaning route is dropped.
TEST_F(RouteFittingsTest, FittingsDrawnPortToPortKeepTheRouteAlongTheDuct) {
  Index* sduct = Node(600, 0, 40);
  Index* hopper = Node(1300, 0, 0);
  DuctRecord d{};
  d.type = MakeDuctType(2, 8, 0);
  ASSERT_EQ(AddSubrecords(sduct, kKindDuct, {&d}), kDbOk);
  d.type = MakeDuctType(2, 3, 0);
  ASSERT_EQ(AddSubrecords(hopper, kKindDuct, {&d}), kDbOk);
  // The two port nodes carry no duct record; only the fittings at the far ends do.
  Index* a = Node(1000, 0, 0);
  Index* b = Node(1000, 0, 0);
  Index* leaning = Route({600, 0, 40}, {1000, 0, 0}, sduct, a);
  Index* level = Route({1000, 0, 0}, {1300, 0, 0}, b, hopper);

  ASSERT_EQ(converter_.Routes().JoinFittingPair(a, b, &routes_, &nodes_), 0);
  // Dropped entities are not freed here but get another class: nodes go from 92 to 50 and the
  // route from 91 to 51. Their pointers can still be read.
  EXPECT_EQ(a->classNo, 50);
  EXPECT_EQ(b->classNo, 50);
  EXPECT_EQ(leaning->classNo, 51);
  ASSERT_EQ(level->classNo, 91);
  PLine line{};
  ASSERT_EQ(GetSubrecord(level, kKindPline, 1, &line), kDbOk);
  // The foot of (600, 0, 40) on the level line is (600, 0, 0), so the start moves back from x =
  // 1000 to 600 and the end stays at 1300.
  EXPECT_NEAR(line.s[0], 600, 1e-9);
  EXPECT_NEAR(line.s[2], 0, 1e-9);
  EXPECT_NEAR(line.e[0], 1300, 1e-9);
  BidxRecord idx{};
  ASSERT_EQ(GetSubrecord(level, kKindBidx, 1, &idx), kDbOk);
  EXPECT_EQ(idx.ino[2] & ~kIdDelBit, RouteFittingsId(sduct));
  EXPECT_EQ(idx.ino[3] & ~kIdDelBit, RouteFittingsId(hopper));
  MkanRecord m{};
  // The S-duct's first Mkan named the leaning route before; it must now name the one that was
  // kept.
  ASSERT_EQ(GetSubrecord(sduct, kKindMkan, 1, &m), kDbOk);
  EXPECT_EQ(m.kanidx & ~kIdDelBit, RouteFittingsId(level));
}

TEST_F(RouteFittingsTest, DirectionRunsFromTheRouteEndToItsStart) {
  Index* a = Node(0, 0, 0);
  Index* b = Node(1000, 0, 0);
  // The line runs up to (0, 0, 400) although node b lies at (1000, 0, 0). The expected -1 in z
  // thus shows that the direction is taken from the route's line and not from the node points.
  Route({0, 0, 0}, {0, 0, 400}, a, b);
  Point3d d{};
  ASSERT_EQ(GetNodeDirection(a, routes_, &d), 0);
  EXPECT_NEAR(d.z, -1.0, 1e-12);
}

TEST_F(RouteFittingsTest, IntersectRouteSegmentsInTheirPlane) {
  // Two lines in the tilted plane y = 0 rotated about X: analytic meeting
  // point (50, 0, 50).
  Index* a = Route({0, 0, 0}, {100, 0, 100}, nullptr, nullptr);
  Index* b = Route({50, -50, 50}, {50, 50, 50}, nullptr, nullptr);
  Point3d x{};
  // The meeting point is 70.7 from a's start (50 times the root of 2). That passes the minimum of
  // 10 here and fails the 100 used below.
  ASSERT_EQ(IntersectRouteSegments(a, b, 10.0, &x), 0);
  EXPECT_NEAR(x.x, 50, 1e-9);
  EXPECT_NEAR(x.y, 0, 1e-9);
  EXPECT_NEAR(x.z, 50, 1e-9);
  // Closer to a's start than the minimum distance and not at an end: 1.
  EXPECT_EQ(IntersectRouteSegments(a, b, 100.0, &x), 1);
  // Meeting point beyond a: 1.
  Index* c = Route({150, -50, 150}, {150, 50, 150}, nullptr, nullptr);
  // c crosses a's extended line at (150, 0, 150), but a ends at (100, 0, 100). A minimum distance
  // of 0 rules out the distance check as the reason.
  EXPECT_EQ(IntersectRouteSegments(a, c, 0.0, &x), 1);
}

TEST_F(RouteFittingsTest, DisplayNameTakesTheLayerNameExceptOnGasLayers) {
  struct Case {
    int english;
    const char* kindUtf8;
    bool renamed;
  };
  const Case cases[] = {{0, "空調付属図形", true},
                        {0, "ガス(内管)", false},
                        {1, "Gas(Pipe)", false},
                        {1, "Accessory figure for HVAC", true}};
  // Each case replaces the layer table with one record for layer 5, the layer on which Node
  // creates its entities. The gas layer is known by its kind name, which differs between the two
  // language modes.
  for (const Case& c : cases) {
    SetEngMode(c.english);
    converter_.Context().m_layers.clear();
    auto rec = std::make_unique<ConvLayerRecord>();
    rec->layer = 5;
    rec->name = Utf8ToSjis("L1");
    rec->kindName = Utf8ToSjis(c.kindUtf8);
    converter_.Context().m_layers.push_back(std::move(rec));
    Index* e = Node(0, 0, 0);
    ASSERT_EQ(SetEntityKind(e, "VALVE", "V1", 1), 0);
    converter_.Routes().SetLayerDisplayName(e);
    std::string name;
    ASSERT_TRUE(GetEntityKind(e, 1, &name, nullptr, nullptr));
    EXPECT_EQ(name, c.renamed ? "VALVE L1" : "VALVE") << c.kindUtf8;
  }
}

}  // namespace
