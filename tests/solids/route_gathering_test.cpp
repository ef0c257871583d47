// Gathering the routes built together: a flexible run through its single-
// link nodes (from any of its routes, only of its own material), a
// rectangular run through branch take-offs whose ports are not built; and
// the parts placed on a route copied fresh from their stored groups.
#include "solids/routes/route_gathering.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "solids/layer_reset.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/parts/drawing_network_support.h"

namespace {

using drawingtest::DrawingFixture;

// Both flexible materials are registered in SetUp with the same class value, 0x2000, so a test
// that pairs them differs in the material number alone. The rectangular one gets 0x0100, which
// sends the walk by the take-off rules.
constexpr int kFlex = 120;
constexpr int kOtherFlex = 121;
constexpr int kRect = 101;
// The number alone is not relied on for the kind: the run tests register it with SetDuctTypeKind
// before the nodes are read.
constexpr int kTakeOffType = 0x020201;  // kind 2
constexpr int kElbowType = 0x0A0001;    // kind 10

// Entities made by Make, Route and Node play the stored drawing; the chains handed to the
// gathering hold copies of them. A copy keeps the number of its original, and that is how a test
// recognises it. StoreAll has to come after the last link is added and before the first copy is
// taken.
class RouteGatheringTest : public DrawingFixture {
 protected:
  void SetUp() override {
    // The solids layer's own state too; the drawing stays current.
    DrawingFixture::SetUp();
    ResetSolidsLayer();
    // The reset takes the current drawing away, so the fixture's database is made current again
    // after it.
    SetCurrentDatabase(&db_);
    Make(kClassLine);
    StoreAll();  // copies need a non-empty store
    SetMaterialClass(kFlex, 3, 0x2000);
    SetMaterialClass(kOtherFlex, 3, 0x2000);
    SetMaterialClass(kRect, 3, 0x0100);
  }
  // The fixture owns whatever hangs in these five chains when a test ends. A test that frees a
  // chain midway must also null its head, or the chain is freed a second time here.
  void TearDown() override {
    FreeEntityChain(routes_);
    FreeEntityChain(spare_);
    FreeEntityChain(nodes_);
    FreeEntityChain(parts_);
    FreeEntityChain(out_);
    DrawingFixture::TearDown();
  }

  // Carries a material and nothing else; the end nodes come from Ends and the links back from
  // Link. The name is kept under the entity number, so it also names each copy.
  Index* Route(const char* name, int material) {
    Index* route = Make(kClassRoute);
    JktypeRecord jktype{};
    jktype.dat[jktype_field::kMaterial] = material;
    EXPECT_EQ(AddSubrecords(route, kKindJktype, {&jktype}), 0);
    names_[Id(route)] = name;
    return route;
  }
  // With type 0 the node gets no duct record at all, rather than a record holding zero.
  Index* Node(int ductType = 0) {
    Index* node = Make(kClassBranch);
    if (ductType != 0) {
      DuctRecord duct{};
      duct.type = ductType;
      EXPECT_EQ(AddSubrecords(node, kKindDuct, {&duct}), 0);
    }
    return node;
  }
  // Entry 2 is the start node and entry 3 the end node; a null node is written as 0, an open end.
  // This sets the route's side only, so the node needs its own Link to name the route in return.
  static void Ends(Index* route, const Index* start, const Index* end) {
    BidxRecord bidx{};
    bidx.ino[2] = start != nullptr ? Id(start) : 0;
    bidx.ino[3] = end != nullptr ? Id(end) : 0;
    ASSERT_EQ(SetSubrecords(route, kKindBidx, {&bidx}), 0);
  }
  // A link of the node naming the route; `built` as its first port id.
  static void Link(Index* node, const Index* route, int kind, uint64_t built = 0) {
    MkanRecord link{};
    link.kanidx = Id(route);
    link.shinidx[0] = built;
    ASSERT_EQ(AddSubrecords(node, kind, {&link}), 0);
  }

  // A copy of the stored entity in the chain.
  static void CopyInto(Index** chain, const Index* stored) {
    Index* copy = nullptr;
    ASSERT_EQ(CopyEntityByNumber(Id(stored), &copy), 0);
    // The copy goes in front, so the chain stands in the reverse order of the calls.
    LinkEntityChain(chain, copy);
  }

  // An entity that Route did not make shows up as "?", so a stray one in the chain fails the
  // comparison. A route present twice does not show, since the result is a set; count the chain
  // where that matters.
  std::set<std::string> Names(Index* chain) const {
    std::set<std::string> out;
    for (Index* e = chain; e != nullptr; e = e->next) {
      const auto it = names_.find(Id(e));
      out.insert(it != names_.end() ? it->second : "?");
    }
    return out;
  }

  // f1 -n1- f2 -n2- f3: three flexible routes, each node holding the next
  // route as its mkan and the route before as its one ekan.
  void FlexChain() {
    f1_ = Route("f1", kFlex);
    f2_ = Route("f2", kFlex);
    f3_ = Route("f3", kFlex);
    n0_ = Node();
    n1_ = Node();
    n2_ = Node();
    n3_ = Node();
    Ends(f1_, n0_, n1_);
    Ends(f2_, n1_, n2_);
    Ends(f3_, n2_, n3_);
    // The outer nodes n0 and n3 hold one link each, so the run has nothing to follow beyond them.
    Link(n0_, f1_, kKindMkan);
    Link(n1_, f2_, kKindMkan);
    Link(n1_, f1_, kKindEkan);
    Link(n2_, f3_, kKindMkan);
    Link(n2_, f2_, kKindEkan);
    Link(n3_, f3_, kKindEkan);
  }

  std::map<EntityId, std::string> names_;
  Index *routes_ = nullptr, *spare_ = nullptr, *nodes_ = nullptr, *parts_ = nullptr, *out_ = nullptr;
  // These point at the stored entities, not at copies, and are not freed in TearDown.
  Index *f1_ = nullptr, *f2_ = nullptr, *f3_ = nullptr;
  Index *n0_ = nullptr, *n1_ = nullptr, *n2_ = nullptr, *n3_ = nullptr;
};

// ---- Flexible runs --------------------------------------------------------------------------------

TEST_F(RouteGatheringTest, FlexibleChainIsGatheredFromAnyOfItsRoutes) {
  FlexChain();
  StoreAll();
  // Starting from f2 matters most: f1 lies before it and f3 after it, so the walk has to go both
  // ways.
  for (const Index* start : {f1_, f2_, f3_}) {
    SCOPED_TRACE(names_[Id(start)]);
    FreeEntityChain(routes_);
    FreeEntityChain(nodes_);
    routes_ = nodes_ = nullptr;
    CopyInto(&routes_, start);
    EXPECT_EQ(CollectFlexRouteLinks(&routes_, &spare_, &nodes_), 0);
    EXPECT_EQ(Names(routes_), (std::set<std::string>{"f1", "f2", "f3"}));
    // Every node read joined the node chain once.
    int nodes = 0;
    for (Index* n = nodes_; n != nullptr; n = n->next) ++nodes;
    // n1 is the end of f1 and the start of f2, and n2 is shared in the same way. Three routes name
    // six ends, but only four different nodes may be in the chain.
    EXPECT_EQ(nodes, 4);
  }
}

// The layout is a run a -mid- b that would be gathered whole; each row spoils it in one respect,
// so only a may remain.
TEST_F(RouteGatheringTest, FlexibleNeighboursThatAreNotGathered) {
  struct Case {
    const char* name;
    bool twoEkan;
    bool otherMaterial;
    bool box;
  };
  const Case cases[] = {
      {"node with two ekan", true, false, false},
      {"neighbour of another material", false, true, false},
      {"box node", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* a = Route("a", kFlex);
    Index* b = Route("b", c.otherMaterial ? kOtherFlex : kFlex);
    Index* start = Node();
    Index* mid = Node(c.box ? 0x0E0001 : 0);
    if (c.box) SetDuctTypeKind(0x0E0001, 14);
    Index* end = Node();
    Ends(a, start, mid);
    Ends(b, mid, end);
    Link(mid, b, kKindMkan);
    Link(mid, a, kKindEkan);
    // Route c has no ends of its own. It is there to give mid a second ekan, which makes the node
    // more than a plain joint between two routes.
    if (c.twoEkan) Link(mid, Route("c", kFlex), kKindEkan);
    StoreAll();
    FreeEntityChain(routes_);
    FreeEntityChain(nodes_);
    routes_ = nodes_ = nullptr;
    CopyInto(&routes_, a);
    EXPECT_EQ(CollectFlexRouteLinks(&routes_, &spare_, &nodes_), 0);
    EXPECT_EQ(Names(routes_), (std::set<std::string>{"a"}));
  }
}

TEST_F(RouteGatheringTest, SpareRoutesMoveInAndChainRoutesStay) {
  FlexChain();
  StoreAll();
  CopyInto(&routes_, f1_);
  CopyInto(&routes_, f2_);
  CopyInto(&spare_, f3_);
  // The head after the second copy is f2. If the walk put f1 or f2 in front again, the entity
  // behind f3 would no longer be this one.
  Index* const f2copy = routes_;
  EXPECT_EQ(CollectFlexRouteLinks(&routes_, &spare_, &nodes_), 0);
  EXPECT_EQ(spare_, nullptr);
  EXPECT_EQ(Names(routes_), (std::set<std::string>{"f1", "f2", "f3"}));
  EXPECT_EQ(routes_->next, f2copy) << "only f3 was put in front";
}

TEST_F(RouteGatheringTest, MissingNodeStopsTheWalk) {
  Index* a = Route("a", kFlex);
  BidxRecord bidx{};
  // Written by hand because Ends takes its numbers from real entities.
  bidx.ino[2] = 0x4000000000123456ull;  // names nothing
  ASSERT_EQ(SetSubrecords(a, kKindBidx, {&bidx}), 0);
  StoreAll();
  CopyInto(&routes_, a);
  EXPECT_NE(CollectFlexRouteLinks(&routes_, &spare_, &nodes_), 0);
  // A failed walk must leave the chain whole, with the route it started from still in it.
  EXPECT_EQ(Names(routes_), (std::set<std::string>{"a"}));
}

// ---- Rectangular runs -----------------------------------------------------------------------------

TEST_F(RouteGatheringTest, RectangularRunThroughBranchTakeOffs) {
  SetDuctTypeKind(kTakeOffType, 2);
  SetDuctTypeKind(kElbowType, 10);
  struct Case {
    const char* name;
    int ductType;
    uint64_t builtPort;
    std::set<std::string> gathered;
  };
  // Only the first row passes the node. In the others the kind of the fitting, or port 77 on the
  // link of "in", stops the walk, and "in" stays alone.
  const Case cases[] = {
      {"take-off", kTakeOffType, 0, {"main", "in", "branch"}},
      {"fitting of another kind", kElbowType, 0, {"in"}},
      {"port already built", kTakeOffType, 77, {"in"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* in = Route("in", kRect);
    Index* main = Route("main", kRect);
    Index* branch = Route("branch", kRect);
    Index* start = Node();
    Index* takeOff = Node(c.ductType);
    Ends(in, start, takeOff);
    Ends(main, takeOff, nullptr);
    Ends(branch, takeOff, nullptr);
    Link(takeOff, main, kKindMkan);
    Link(takeOff, in, kKindEkan, c.builtPort);
    Link(takeOff, branch, kKindEkan);
    // Without this link the start node would name no route, which is the failure the next test
    // provokes.
    Link(start, in, kKindMkan);
    StoreAll();
    FreeEntityChain(routes_);
    FreeEntityChain(nodes_);
    routes_ = nodes_ = nullptr;
    CopyInto(&routes_, in);
    EXPECT_EQ(CollectFlexRouteLinks(&routes_, &spare_, &nodes_), 0);
    EXPECT_EQ(Names(routes_), c.gathered);
  }
}

TEST_F(RouteGatheringTest, RectangularRouteWithoutNodeLinkFails) {
  Index* in = Route("in", kRect);
  // The route names this node as its start, but the node holds neither mkan nor ekan, so the
  // connection exists from one side only.
  Index* start = Node(kTakeOffType);
  Ends(in, start, nullptr);
  StoreAll();
  CopyInto(&routes_, in);
  EXPECT_EQ(CollectFlexRouteLinks(&routes_, &spare_, &nodes_), kGatherNoNodeLink);
}

TEST_F(RouteGatheringTest, TakeOffMainRouteMovesToTheFrontOnce) {
  // Two routes ending at each other's take-off: each main route moves to
  // the front once, and the walk ends.
  SetDuctTypeKind(kTakeOffType, 2);
  Index* a = Route("a", kRect);
  Index* b = Route("b", kRect);
  Index* na = Node(kTakeOffType);
  Index* nb = Node(kTakeOffType);
  Ends(a, na, nb);
  Ends(b, nb, na);
  Link(na, a, kKindMkan);
  Link(na, b, kKindEkan);
  Link(nb, b, kKindMkan);
  Link(nb, a, kKindEkan);
  StoreAll();
  CopyInto(&routes_, a);
  CopyInto(&routes_, b);
  EXPECT_EQ(CollectFlexRouteLinks(&routes_, &spare_, &nodes_), 0);
  EXPECT_EQ(Names(routes_), (std::set<std::string>{"a", "b"}));
  int count = 0;
  for (Index* r = routes_; r != nullptr; r = r->next) ++count;
  // Counted on the chain itself, because Names would hide a route linked in twice.
  EXPECT_EQ(count, 2);
}

// ---- Parts on a route -----------------------------------------------------------------------------

TEST_F(RouteGatheringTest, PartsOnTheRouteAreCopiedFresh) {
  Index* route = Route("r", kFlex);
  Index* valve = Make(kClassPart);
  Index* valveHead = Make(kClassPartHead);
  Chain({valve, valveHead});
  Index* mark = Make(80);
  Index* markBody = Make(kClassPart);
  Chain({markBody, mark});
  // The route names one member of each group; the whole group is expected to arrive with it.
  for (const Index* part : {valve, markBody}) {
    const EntityId id = Id(part);
    ASSERT_EQ(AddSubrecords(route, kKindBziidx, {&id}), 0);
  }
  // A part link that leads nowhere must not fail the call: the result below is still 0.
  const EntityId missing = 0x4000000000777777ull;
  ASSERT_EQ(AddSubrecords(route, kKindBziidx, {&missing}), 0);
  StoreAll();
  // An older copy of the valve was read already, and one of the head built.
  CopyInto(&parts_, valve);
  CopyInto(&out_, valveHead);
  // The older copy carries a mark of its own: once it is freed, its memory
  // may well hold the fresh copy, so only the mark tells the two apart.
  const EntityId olderMark = 0x4000000000888888ull;
  // The mark goes on the copy in memory only, so a copy taken again from the store comes without
  // it.
  ASSERT_EQ(AddSubrecords(parts_, kKindBziidx, {&olderMark}), 0);

  Index* working = nullptr;
  ASSERT_EQ(CopyEntityByNumber(Id(route), &working), 0);
  EXPECT_EQ(FollowBranchLinks(working, &parts_, &out_), 0);
  EXPECT_EQ(CountSubrecords(working, kKindBziidx), 0);
  EXPECT_EQ(CountSubrecords(route, kKindBziidx), 3) << "the stored route is not changed";
  EXPECT_EQ(out_, nullptr) << "the older head copy was freed";

  // A multiset, so that a part copied twice would show as a duplicate number.
  std::multiset<EntityId> ids;
  Index* markCopy = nullptr;
  for (Index* e = parts_; e != nullptr; e = e->next) {
    EXPECT_EQ(CountSubrecords(e, kKindBziidx), 0) << "the older copy of the valve was replaced";
    ids.insert(Id(e));
    if (Id(e) == Id(mark)) markCopy = e;
  }
  EXPECT_EQ(ids, (std::multiset<EntityId>{Id(valve), Id(valveHead), Id(mark), Id(markBody)}));
  ASSERT_NE(markCopy, nullptr);
  // The class 80 entity must name the route it was reached from, though it was stored without that
  // link here.
  EntityId owner = 0;
  ASSERT_EQ(GetSubrecord(markCopy, kKindIno, 1, &owner), 0);
  EXPECT_EQ(owner, Id(route));
  // The working copy hangs in no chain, so TearDown would not free it.
  FreeEntityChain(working);
}

}  // namespace
