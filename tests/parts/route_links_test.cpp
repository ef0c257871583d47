// Rewiring and walking the route network: moving and removing node
// connections, collecting neighbours, nodes and the groups of a fitting,
// ranking coaxial rectangles, clipping a segment to a box, bend metrics
// and the developed length of a labelled run.
#include "parts/route_links.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include "parts/entity_helpers.h"
#include "store/entity_classes.h"
#include "tests/parts/drawing_network_support.h"

namespace {

using drawingtest::DrawingFixture;

constexpr int32_t kClassLineEntity = 51;
constexpr int32_t kClassArcEntity = 53;
constexpr int32_t kClassSymbol = 80;
// Pi rounded to nine decimals. It is about 4e-10 too large, which shifts an arc of 157 by roughly
// 2e-8, far below the 1e-6 tolerance of the length checks.
constexpr double kPiValue = 3.141592654;

// Fixture that builds small networks by hand. Make, Route and PortLine create entities, and Ends,
// Connect and SetJoint add the records that tie them together. A route names its nodes through
// `bidx` and a node names its routes through `mkan` and `ekan`; the helpers do not derive one side
// from the other, so a test has to set both wherever the code under test reads both.
class RouteLinksTest : public DrawingFixture {
 protected:
  // The two chains hold copies or adopted entities that belong to the test, so they are freed here
  // before the base fixture is taken down. A test that frees a chain itself must reset the pointer
  // to null, or this frees it again.
  void TearDown() override {
    FreeEntityChain(chain_);
    FreeEntityChain(nodes_);
    DrawingFixture::TearDown();
  }

  // The route gets its line and no `bidx`, so it has no end nodes until Ends is called.
  // NeighboursAndEndNodes relies on that for its bare route.
  Index* Route(const Point3d& s, const Point3d& e) {
    Index* route = Make(kClassRoute);
    PLine line{};
    line.s[0] = s.x, line.s[1] = s.y, line.s[2] = s.z;
    line.e[0] = e.x, line.e[1] = e.y, line.e[2] = e.z;
    EXPECT_EQ(AddSubrecords(route, kKindPline, {&line}), 0);
    return route;
  }
  // Slot 2 holds the first end and slot 3 the second; a null end is written as 0. The helper
  // returns void because a failing ASSERT returns from the function it stands in, and it ends just
  // this helper, not the calling test. Helpers that return a value use EXPECT for the same reason.
  static void Ends(Index* route, const Index* first, const Index* second) {
    BidxRecord bidx{};
    bidx.ino[2] = first != nullptr ? Id(first) : 0;
    bidx.ino[3] = second != nullptr ? Id(second) : 0;
    ASSERT_EQ(SetSubrecords(route, kKindBidx, {&bidx}), 0);
  }
  // A port line carrying the joint flag of one connection.
  Index* PortLine(int32_t flag) {
    Index* line = Make(kClassLineEntity);
    JsizeRecord jsize{};
    jsize.jtype = flag;
    EXPECT_EQ(AddSubrecords(line, kKindJsize, {&jsize}), 0);
    return line;
  }
  // Connects the route at the node (`mkan` when the node has none yet,
  // else `ekan`); with a flag >= 0 the connection names a port line
  // carrying it.
  void Connect(Index* node, const Index* route, int32_t flag = -1) {
    MkanRecord record{};
    record.kanidx = Id(route);
    if (flag >= 0) record.shinidx[0] = Id(PortLine(flag));
    // An arbitrary nonzero detail, set with or without a port line. Tests use it to see that a
    // moved record keeps its details and that collecting a fitting clears them.
    record.shinidx[3] = 77;
    // The order of the Connect calls therefore fixes the record layout: connecting r1, r2, r3 to a
    // new node gives `mkan` r1 and then `ekan` r2 and r3.
    const int32_t kind = CountSubrecords(node, kKindMkan) == 0 ? kKindMkan : kKindEkan;
    ASSERT_EQ(AddSubrecords(node, kind, {&record}), 0);
  }
  // Records are added, not replaced, so repeated calls give a node several joints, in call order.
  // A word too long for the field is cut by snprintf.
  static void SetJoint(Index* node, int32_t type, const char* word, double radius, EntityId group = 0) {
    JointRecord joint{};
    joint.type = type;
    std::snprintf(joint.jtype, sizeof joint.jtype, "%s", word);
    joint.r = radius;
    joint.bziidx = group;
    ASSERT_EQ(AddSubrecords(node, kKindJoint, {&joint}), 0);
  }
  // The connection route ids of a node, `mkan` first.
  static std::vector<EntityId> Named(const Index* node) {
    std::vector<EntityId> ids;
    MkanRecord record{};
    if (GetSubrecord(node, kKindMkan, 1, &record) == 0) ids.push_back(record.kanidx);
    // Subrecord numbers start at 1, and the first number that cannot be read ends the list.
    for (int32_t n = 1; GetSubrecord(node, kKindEkan, n, &record) == 0; ++n) ids.push_back(record.kanidx);
    return ids;
  }
  // A multiset ignores the order of the chain but still counts duplicates, so an entity collected
  // twice makes a comparison fail.
  static std::multiset<EntityId> Ids(const Index* chain) {
    std::multiset<EntityId> ids;
    for (; chain != nullptr; chain = chain->next) ids.insert(Id(chain));
    return ids;
  }
  // Looks the entity up by its number, so it has to be stored first. The copy carries the same id
  // as the stored entity and belongs to the caller, who frees it or puts it in chain_ or nodes_.
  static Index* Copy(const Index* stored) {
    Index* copy = nullptr;
    EXPECT_EQ(CopyEntityByNumber(Id(stored), &copy), 0);
    return copy;
  }
  // Takes a made entity out of the fixture's care (a chain owns it now).
  void Adopt(Index* e) { pending_.erase(std::find(pending_.begin(), pending_.end(), e)); }
  static BidxRecord Bidx(const Index* route) {
    BidxRecord bidx{};
    EXPECT_EQ(GetSubrecord(route, kKindBidx, 1, &bidx), 0);
    return bidx;
  }

  Index* chain_ = nullptr;
  Index* nodes_ = nullptr;
};

// ---- Rewiring --------------------------------------------------------------------------------------

TEST_F(RouteLinksTest, RelinkMovesConnectionsOfChainRoutes) {
  Index* a = Make(kClassBranch);
  Index* b = Make(kClassBranch);
  Index* other = Make(kClassBranch);
  Index* r1 = Route({0, 0, 0}, {1, 0, 0});
  Index* r2 = Route({0, 0, 0}, {1, 0, 0});
  Index* rx = Route({0, 0, 0}, {1, 0, 0});
  Index* r3 = Route({0, 0, 0}, {1, 0, 0});
  Ends(r1, a, other);  // a at the first end
  Ends(r2, other, a);  // a at the second end
  Ends(rx, a, other);
  Ends(r3, a, other);
  Connect(a, r1);
  Connect(a, r2);
  Connect(a, rx);
  Connect(a, r3);
  // The chain holds r1, r2 and r3; rx stays with a.
  for (Index* route : {r3, r2, r1}) {
    // The entity leaves the fixture's pending list before chain_ takes it, so that it has one
    // owner at teardown.
    Adopt(route);
    LinkEntityChain(&chain_, route);
  }

  EXPECT_EQ(RelinkConnection(a, a, chain_), 0);
  EXPECT_EQ(Named(a).size(), 4u) << "a node relinked to itself keeps everything";

  // Before the move, a holds `mkan` r1 and `ekan` r2, rx, r3. The three chain routes go over in
  // that order, and b, which had no connection, receives r1 as its `mkan` and the others as
  // `ekan`.
  EXPECT_EQ(RelinkConnection(a, b, chain_), 0);
  EXPECT_EQ(Named(a), std::vector<EntityId>{Id(rx)});
  EXPECT_EQ(Named(b), (std::vector<EntityId>{Id(r1), Id(r2), Id(r3)}));
  EXPECT_EQ(CountSubrecords(b, kKindMkan), 1);
  // The routes are rewired too: whichever `bidx` slot named a now names b, slot 2 for r1 and slot
  // 3 for r2, while the slot naming the other node stays as it was.
  EXPECT_EQ(Bidx(r1).ino[2], Id(b));
  EXPECT_EQ(Bidx(r1).ino[3], Id(other));
  EXPECT_EQ(Bidx(r2).ino[2], Id(other));
  EXPECT_EQ(Bidx(r2).ino[3], Id(b));
  EXPECT_EQ(Bidx(rx).ino[2], Id(a)) << "a route outside the chain keeps its node";
  MkanRecord moved{};
  ASSERT_EQ(GetSubrecord(b, kKindMkan, 1, &moved), 0);
  EXPECT_EQ(moved.shinidx[3], 77u) << "the whole record moves";

  // A node that has an `mkan` already takes a's `mkan` as an `ekan`.
  Index* c = Make(kClassBranch);
  Connect(c, rx);
  EXPECT_EQ(RelinkConnection(b, c, chain_), 0);
  EXPECT_TRUE(Named(b).empty());
  EXPECT_EQ(Named(c), (std::vector<EntityId>{Id(rx), Id(r1), Id(r2), Id(r3)}));
  EXPECT_EQ(CountSubrecords(c, kKindMkan), 1);
}

TEST_F(RouteLinksTest, RemoveConnection) {
  Index* node = Make(kClassBranch);
  Index* r1 = Route({0, 0, 0}, {1, 0, 0});
  Index* r2 = Route({0, 0, 0}, {1, 0, 0});
  Index* r3 = Route({0, 0, 0}, {1, 0, 0});
  // The node now holds `mkan` r1 and `ekan` r2, r3, r2. The repeated r2 shows how many records one
  // removal takes.
  Connect(node, r1);
  Connect(node, r2);
  Connect(node, r3);
  Connect(node, r2);
  EXPECT_EQ(RemoveConnectionTo(node, Id(r2)), 0);
  EXPECT_EQ(Named(node), (std::vector<EntityId>{Id(r1), Id(r3), Id(r2)})) << "only the first ekan";
  EXPECT_EQ(RemoveConnectionTo(node, Id(r1)), 0);
  // Removing the `mkan` does not promote an `ekan` into its place, so a node can be left with
  // `ekan` records alone.
  EXPECT_EQ(CountSubrecords(node, kKindMkan), 0);
  // An id the node does not name counts as success and leaves the records alone.
  EXPECT_EQ(RemoveConnectionTo(node, 12345), 0);
  EXPECT_EQ(Named(node), (std::vector<EntityId>{Id(r3), Id(r2)}));
}

// ---- Collecting ------------------------------------------------------------------------------------

TEST_F(RouteLinksTest, NeighboursAndEndNodes) {
  Index* n1 = Make(kClassBranch);
  Index* n2 = Make(kClassBranch);
  Index* r1 = Route({0, 0, 0}, {1, 0, 0});
  Index* r2 = Route({1, 0, 0}, {2, 0, 0});
  Ends(r1, n1, n2);
  Ends(r2, n2, r1);  // its second "node" is a route
  Connect(n2, r1);
  Connect(n2, r2);
  Index* bare = Route({0, 0, 0}, {1, 0, 0});
  StoreAll();

  // The chain already holds a copy of r1, so n2, which names r1 and r2, contributes just r2.
  // Entities are matched by id, since the copy is a different object from the stored route.
  chain_ = Copy(r1);
  EXPECT_EQ(CollectRouteNeighbours(n2, &chain_), 0);
  EXPECT_EQ(Ids(chain_), (std::multiset<EntityId>{Id(r1), Id(r2)}));
  EXPECT_EQ(Id(chain_), Id(r2)) << "new routes go to the front";
  EXPECT_EQ(CollectRouteNeighbours(n2, &chain_), 0);
  EXPECT_EQ(Ids(chain_).size(), 2u);

  // From r1 come n1 at its first end and n2 at its second; the repeated call adds nothing. For r2,
  // CollectLinkedSymbol succeeds with n2, already in the chain, while GetPartSymbolEntity meets
  // the route at the second end and fails without adding anything.
  EXPECT_EQ(CollectLinkedSymbol(r1, &nodes_), 0);
  EXPECT_EQ(GetPartSymbolEntity(r1, &nodes_), 0);
  EXPECT_EQ(GetPartSymbolEntity(r1, &nodes_), 0);
  EXPECT_EQ(CollectLinkedSymbol(r2, &nodes_), 0);
  EXPECT_EQ(Ids(nodes_), (std::multiset<EntityId>{Id(n1), Id(n2)}));
  EXPECT_EQ(Id(nodes_), Id(n2));
  EXPECT_EQ(GetPartSymbolEntity(r2, &nodes_), static_cast<int>(0xd1099100)) << "not a node";
  EXPECT_NE(GetPartSymbolEntity(bare, &nodes_), 0) << "no bidx";
  EXPECT_EQ(Ids(nodes_).size(), 2u);
}

TEST_F(RouteLinksTest, RunEntitiesOfAFitting) {
  Index* g1a = Make(kClassPipe);
  Index* g1b = Make(kClassPipe);
  Chain({g1a, g1b});
  Index* g2 = Make(kClassPipe);  // named by a kept joint (-5)
  Index* g3 = Make(kClassPipe);  // named by a connection joint (-4)
  Index* g4 = Make(kClassDuct);  // named by a duct record
  Index* g5 = Make(kClassDuct);  // a linked group: duct, two section symbols
  Index* s1 = Make(kClassSymbol);
  Index* s2 = Make(kClassSymbol);
  Chain({g5, s1, s2});
  Index* route = Route({0, 0, 0}, {1, 0, 0});
  Index* fitting = Make(kClassBranch);
  SetJoint(fitting, 1, "tee", 0, Id(g1a));
  SetJoint(fitting, -5, "tee", 0, Id(g2));
  SetJoint(fitting, -4, "tee", 0, Id(g3));
  DuctRecord duct{};
  duct.bziidx = Id(g4);
  ASSERT_EQ(AddSubrecords(fitting, kKindDuct, {&duct}), 0);
  const EntityId link = Id(g5);
  const EntityId missing = MakeEntityId(999999, 1, 1);
  ASSERT_EQ(AddSubrecords(fitting, kKindBziidx, {&link, &missing}), 0);
  // Connecting the same route twice gives one `mkan` and one `ekan`, so the loop further down can
  // check that both kinds keep their route and lose their details.
  Connect(fitting, route, 0);
  Connect(fitting, route, 0);
  StoreAll();

  // The call edits the fitting it is given, so it works on a copy. The stored fitting keeps its
  // groups and can be copied again for the second half of the test.
  Index* work = Copy(fitting);
  EXPECT_EQ(CollectRunEntities(work, &chain_), 0);
  // g2 is absent because its joint has type -5. The other groups arrive whole: g1a brings g1b, and
  // g5 brings s1 and s2, although the fitting names just the head of each chain.
  EXPECT_EQ(Ids(chain_), (std::multiset<EntityId>{Id(g1a), Id(g1b), Id(g3), Id(g4), Id(g5), Id(s1), Id(s2)}));
  // Joints: the first forgets its group, the kept one is untouched, the
  // connection joint is gone.
  ASSERT_EQ(CountSubrecords(work, kKindJoint), 2);
  JointRecord joint{};
  ASSERT_EQ(GetSubrecord(work, kKindJoint, 1, &joint), 0);
  EXPECT_EQ(joint.type, 1);
  EXPECT_EQ(joint.bziidx, 0u);
  ASSERT_EQ(GetSubrecord(work, kKindJoint, 2, &joint), 0);
  EXPECT_EQ(joint.type, -5);
  EXPECT_EQ(joint.bziidx, Id(g2));
  ASSERT_EQ(GetSubrecord(work, kKindDuct, 1, &duct), 0);
  EXPECT_EQ(duct.bziidx, 0u);
  EXPECT_EQ(CountSubrecords(work, kKindBziidx), 0) << "also the link whose copy failed";
  for (int32_t kind : {kKindMkan, kKindEkan}) {
    MkanRecord record{};
    ASSERT_EQ(GetSubrecord(work, kind, 1, &record), 0);
    EXPECT_EQ(record.kanidx, Id(route));
    for (uint64_t detail : record.shinidx) EXPECT_EQ(detail, 0u);
  }
  // Exactly one section symbol is marked with the fitting's id.
  int marked = 0;
  for (Index* e = chain_; e != nullptr; e = e->next) {
    // Entities without an `ino` record are skipped. The group has two section symbols, so a count
    // of 1 shows that marking stops after one of them.
    EntityId ino = 0;
    if (GetSubrecord(e, kKindIno, 1, &ino) != 0) continue;
    ++marked;
    EXPECT_EQ(e->classNo, kClassSymbol);
    EXPECT_EQ(ino, Id(fitting));
  }
  EXPECT_EQ(marked, 1);
  FreeEntity(work);

  // A fitting without groups: nothing collected, details cleared.
  FreeEntityChain(chain_);
  chain_ = nullptr;
  // A fresh copy stripped of joints, duct and `bziidx`, the three kinds of record that name groups
  // in this test. The connection details must still be cleared, so that step does not depend on
  // finding a group.
  Index* plain = Copy(fitting);
  ASSERT_EQ(DeleteSubrecordsOfKind(plain, kKindJoint), 0);
  ASSERT_EQ(DeleteSubrecordsOfKind(plain, kKindDuct), 0);
  ASSERT_EQ(DeleteSubrecordsOfKind(plain, kKindBziidx), 0);
  EXPECT_EQ(CollectRunEntities(plain, &chain_), 0);
  EXPECT_EQ(chain_, nullptr);
  MkanRecord record{};
  ASSERT_EQ(GetSubrecord(plain, kKindMkan, 1, &record), 0);
  EXPECT_EQ(record.shinidx[0], 0u);
  EXPECT_EQ(record.shinidx[3], 0u);
  FreeEntity(plain);
}

TEST_F(RouteLinksTest, JointLinkedPartsExtendTheRun) {
  // r1 -bend J1- r2 -tee J2- r3 (flag 0) and r4 (flag 1); r3 ends at n3.
  Index* n0 = Make(kClassBranch);
  Index* j1 = Make(kClassBranch);
  Index* j2 = Make(kClassBranch);
  Index* n3 = Make(kClassBranch);
  Index* n4 = Make(kClassBranch);
  Index* r1 = Route({0, 0, 0}, {10, 0, 0});
  Index* r2 = Route({10, 0, 0}, {10, 10, 0});
  Index* r3 = Route({10, 10, 0}, {10, 20, 0});
  Index* r4 = Route({10, 10, 0}, {0, 10, 0});
  Ends(r1, n0, j1);
  Ends(r2, j1, j2);
  Ends(r3, j2, n3);
  Ends(r4, j2, n4);
  SetJoint(j1, 1, "bendo", 5);
  Connect(j1, r1);
  Connect(j1, r2);
  SetJoint(j2, 1, "tee", 0);
  Connect(j2, r2, 0);
  Connect(j2, r3, 0);
  Connect(j2, r4, 1);
  SetJoint(n3, 1, "bendo", 5);  // a bend whose second route does not exist
  Connect(n3, r3);
  MkanRecord ghost{};
  ghost.kanidx = MakeEntityId(999999, 1, 1);
  ASSERT_EQ(AddSubrecords(n3, kKindEkan, {&ghost}), 0);
  StoreAll();

  // The walk starts from r1 and j1. The bend j1 brings in r2, whose far end gives j2. There r2 has
  // flag 0, so r3 with flag 0 joins and r4 with flag 1 stays out, and r3 leads on to n3. The
  // failure at n3 is returned, but what was collected up to then stays in both chains. n0 lies
  // behind the start and is not collected.
  chain_ = Copy(r1);
  nodes_ = Copy(j1);
  const int status = CollectJointLinkedParts(&chain_, &nodes_);
  EXPECT_EQ(status, static_cast<int>(0xd1099300)) << "the ghost route of n3";
  EXPECT_EQ(Ids(chain_), (std::multiset<EntityId>{Id(r1), Id(r2), Id(r3)}));
  EXPECT_EQ(Ids(nodes_), (std::multiset<EntityId>{Id(j1), Id(j2), Id(n3)}));
}

// ---- Geometry --------------------------------------------------------------------------------------

TEST_F(RouteLinksTest, CoaxialRectanglesRankAlongTheirAxis) {
  // Builds a rectangle whose normal z is the x axis, so rectangles that differ just in x are
  // coaxial. The optional `real` record is what sets the flange apart.
  auto rectangle = [this](double x, double y, bool flange) {
    Index* e = Make(kClassDuct);
    SRectangle rect{};
    rect.o[0] = x;
    rect.o[1] = y;
    rect.z[0] = 1.0;
    rect.x[1] = 1.0;
    rect.r[0] = rect.r[1] = 100.0;
    EXPECT_EQ(AddSubrecords(e, kKindSrectangle, {&rect}), 0);
    if (flange) {
      const double real = 1.0;
      EXPECT_EQ(AddSubrecords(e, kKindReal, {&real}), 0);
    }
    return e;
  };
  Index* first = rectangle(0, 0, false);
  Index* second = rectangle(100, 0, false);
  Index* third = rectangle(200, 0, false);
  Index* flange = rectangle(-100, 0, true);  // not counted
  Index* aside = rectangle(150, 50, false);  // off the axis: ranks 1
  Index* plain = Make(kClassDuct);
  Index* target = Make(kClassBranch);
  const EntityId zero = 0;
  // The ids are written over existing slots, slot 1 for rank 1 and so on, so the target needs as
  // many `bziidx` records as the highest rank. With x at 0, 100 and 200 the ranks are 1, 2 and 3;
  // counting the flange at -100 would push them to 2, 3 and 4.
  ASSERT_EQ(AddSubrecords(target, kKindBziidx, {&zero, &zero, &zero}), 0);
  // The chain in a mixed order.
  for (Index* e : {second, plain, first, flange, aside, third}) {
    Adopt(e);
    LinkEntityChain(&chain_, e);
  }
  ASSERT_EQ(CountCoaxialRectangles(chain_, target), 0);
  EntityId ranks[3] = {};
  ASSERT_EQ(GetSubrecords(target, kKindBziidx, {&ranks[0], &ranks[1], &ranks[2]}), 3);
  // first and aside both rank 1 and write the same slot. The result therefore depends on the chain
  // order, in which first comes after aside.
  EXPECT_EQ(ranks[0], Id(first)) << "the last one ranked 1 was written last";
  EXPECT_EQ(ranks[1], Id(second));
  EXPECT_EQ(ranks[2], Id(third));

  // A target with too few `bziidx` gives the store's status.
  ASSERT_EQ(DeleteSubrecord(target, kKindBziidx, 3), 0);
  EXPECT_EQ(CountCoaxialRectangles(chain_, target), static_cast<int>(0xD1032300));
}

TEST(RouteLinksGeometryTest, ClipSegmentToBox) {
  const Point3d lo{0, 0, 0};
  const Point3d hi{10, 10, 10};
  struct Case {
    Point3d a;
    Point3d b;
    int expected;
  };
  // Code 0 means both ends are inside, 1 that b is outside, 2 that a is outside. 3, 4 and 5 mean
  // the ends lie beyond opposite x, y or z faces. 921171 to 921176 name the face a lies beyond
  // (low x, high x, low y, high y, low z, high z), and 921177 means a is beyond more than one. The
  // 92117x codes do not mean the segment misses the box: the last case runs through it from (0,
  // 7.5, 5) to (5, 10, 5).
  const Case cases[] = {
      {{1, 1, 1}, {9, 9, 9}, 0},         {{1, 1, 1}, {20, 5, 5}, 1},
      {{-5, 5, 5}, {5, 5, 5}, 2},        {{-5, 5, 5}, {15, 5, 5}, 3},
      {{15, 5, 5}, {-5, 5, 5}, 3},       {{5, -5, 5}, {5, 15, 5}, 4},
      {{5, 5, 15}, {5, 5, -1}, 5},       {{-5, 5, 5}, {5, 15, 5}, 921171},
      {{15, 5, 5}, {16, 5, 5}, 921172},  {{5, -5, 5}, {-5, 5, 5}, 921173},
      {{5, 15, 5}, {5, 16, 5}, 921174},  {{5, 5, -5}, {5, -5, 5}, 921175},
      {{5, 5, 15}, {15, 5, 5}, 921176},  {{-5, -5, 5}, {15, 15, 5}, 921177},
      {{-5, 5, 5}, {15, 15, 5}, 921171},  // b beyond two faces is not "the opposite face"
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClipSegmentToBox(c.a, c.b, lo, hi), c.expected)
        << c.a.x << "," << c.a.y << "," << c.a.z << " -> " << c.b.x << "," << c.b.y << "," << c.b.z;
  }
  EXPECT_EQ(ClipSegmentToBox({-5, 5, 5}, {15, 5, 5}, hi, lo), 3) << "corners in any order";
}

// ---- Runs ------------------------------------------------------------------------------------------

TEST_F(RouteLinksTest, JointFlagsAndNextRoute) {
  Index* node = Make(kClassBranch);
  Index* r1 = Route({0, 0, 0}, {1, 0, 0});
  Index* r2 = Route({0, 0, 0}, {1, 0, 0});
  Index* r3 = Route({0, 0, 0}, {1, 0, 0});
  Index* stranger = Route({0, 0, 0}, {1, 0, 0});
  Index* lone = Make(kClassBranch);
  // r1 and r3 share flag 0 and r2 has flag 1, so the flag passed to FindNextRunRoute decides which
  // neighbour is returned. The starting route is never its own successor, even where its flag
  // matches.
  Connect(node, r1, 0);
  Connect(node, r2, 1);
  Connect(node, r3, 0);
  Connect(lone, r1, 0);
  Index* noLine = Make(kClassBranch);
  Connect(noLine, r1);  // its connection names no port line
  StoreAll();

  int32_t flag = -1;
  EXPECT_EQ(GetConnectionJointFlag(r2, node, &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(GetConnectionJointFlag(r3, node, &flag), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(GetConnectionJointFlag(stranger, node, &flag), kRouteLinkNoConnection);
  EXPECT_NE(GetConnectionJointFlag(r1, noLine, &flag), 0);

  Index* next = nullptr;
  EXPECT_EQ(FindNextRunRoute(r1, node, nullptr, 0, &next), 0);
  // Without a chain the result is the stored entity itself, not a copy, so the caller must not
  // free it.
  EXPECT_EQ(next, r3) << "r2's joint flag is not 0";
  EXPECT_EQ(FindNextRunRoute(r1, node, nullptr, 1, &next), 0);
  EXPECT_EQ(next, r2);
  EXPECT_EQ(FindNextRunRoute(r3, node, nullptr, 0, &next), 0);
  EXPECT_EQ(next, r1);
  EXPECT_EQ(FindNextRunRoute(r1, lone, nullptr, 1, &next), kRouteLinkNoNextRoute);
  // next still held r1 from the call before, so this shows that a failed search resets it to null.
  EXPECT_EQ(next, nullptr);
  // A route in the chain is preferred to the stored one.
  chain_ = Copy(r3);
  EXPECT_EQ(FindNextRunRoute(r1, node, chain_, 0, &next), 0);
  EXPECT_EQ(next, chain_);
}

// A run of routes through bend nodes, built and stored by the fixture.
class BendRunTest : public RouteLinksTest {
 protected:
  // A bend at the origin between a route from `from` and a route to `to`.
  Index* BendBetween(const Point3d& from, const Point3d& to, double radius) {
    Index* start = Make(kClassBranch);
    Index* bend = Make(kClassBranch);
    Index* end = Make(kClassBranch);
    Index* in = Route(from, {0, 0, 0});
    Index* out = Route({0, 0, 0}, to);
    Ends(in, start, bend);
    Ends(out, bend, end);
    SetJoint(bend, 1, "bendo", radius);
    // The outgoing route is connected first and becomes the `mkan`. The incoming line ends at the
    // bend and the outgoing one starts there, so measuring the angle between the legs means
    // turning one of the two lines round.
    Connect(bend, out);
    Connect(bend, in);
    return bend;
  }
};

TEST_F(BendRunTest, BendArcAndTangent) {
  struct Case {
    Point3d to;
    double angle;  // between the two legs, degrees
  };
  // The incoming leg, seen from the bend, points to -x. Against it, +y makes 90 degrees, (-500,
  // 866) makes 60 and (500, 866) makes 120.
  const Case cases[] = {{{0, 1000, 0}, 90}, {{-500, 866.0254038, 0}, 60}, {{500, 866.0254038, 0}, 120}};
  std::vector<Index*> bends;
  for (const Case& c : cases) bends.push_back(BendBetween({-1000, 0, 0}, c.to, 100));
  StoreAll();
  for (size_t i = 0; i < bends.size(); ++i) {
    const double b = cases[i].angle;
    double arc = 0;
    double tangent = 0;
    ASSERT_EQ(GetBendArcMetrics(bends[i], nullptr, &arc, &tangent), 0) << b;
    // The arc turns through 180 minus the leg angle, and the tangent is the distance from the
    // corner to where the arc begins. With radius 100, legs at 60 degrees give an arc of about
    // 209.4 and a tangent of about 173.2; legs at 120 degrees give about 104.7 and 57.7.
    EXPECT_NEAR(arc, 100 * 2 * kPiValue * (180 - b) / 360, 1e-6) << b;
    EXPECT_NEAR(tangent, 100 / std::tan(b / 2 * kPiValue / 180), 1e-6) << b;
  }
  double arc = 0;
  double tangent = 0;
  // The comma operator finishes the call before arc is read, so the comparison sees the new value.
  EXPECT_NEAR((GetBendArcMetrics(bends[0], nullptr, &arc, &tangent), arc), 157.0796327, 1e-6);
  EXPECT_NEAR(tangent, 100, 1e-9);
}

TEST_F(BendRunTest, BendsThatCannotBeMeasured) {
  // Both legs point to +x, so the angle is 0 and radius / tan(0) has no finite value.
  Index* folded = BendBetween({1000, 0, 0}, {500, 0, 0}, 100);  // legs on one line, one sense
  Index* tee = BendBetween({-1000, 0, 0}, {0, 1000, 0}, 100);
  JointRecord joint{};
  ASSERT_EQ(GetSubrecord(tee, kKindJoint, 1, &joint), 0);
  std::snprintf(joint.jtype, sizeof joint.jtype, "tee");
  // The geometry stays that of a measurable 90 degree bend; the changed word alone makes it not a
  // bend.
  ASSERT_EQ(ReplaceSubrecord(tee, kKindJoint, 1, &joint), 0);
  Index* three = BendBetween({-1000, 0, 0}, {0, 1000, 0}, 100);
  Connect(three, Route({0, 0, 0}, {0, -1000, 0}));
  Index* one = Make(kClassBranch);
  SetJoint(one, 1, "bendo", 100);
  Connect(one, Route({0, 0, 0}, {0, -1000, 0}));
  Index* bare = Make(kClassBranch);
  Index* ghost = Make(kClassBranch);
  SetJoint(ghost, 1, "bendo", 100);
  MkanRecord record{};
  record.kanidx = MakeEntityId(999999, 1, 1);
  ASSERT_EQ(AddSubrecords(ghost, kKindMkan, {&record}), 0);
  StoreAll();

  double arc = -1;
  double tangent = -1;
  EXPECT_EQ(GetBendArcMetrics(folded, nullptr, &arc, &tangent), kRouteLinkNotABend);
  EXPECT_EQ(GetBendArcMetrics(tee, nullptr, &arc, &tangent), kRouteLinkNotABend);
  EXPECT_EQ(GetBendArcMetrics(three, nullptr, &arc, &tangent), kRouteLinkNotABend);
  EXPECT_EQ(GetBendArcMetrics(one, nullptr, &arc, &tangent), kRouteLinkBendTooFewRoutes);
  EXPECT_EQ(GetBendArcMetrics(bare, nullptr, &arc, &tangent), static_cast<int>(0xD1031300));
  EXPECT_EQ(GetBendArcMetrics(ghost, nullptr, &arc, &tangent), static_cast<int>(0xD1503100));
  // None of the six failures writes to the outputs, so both still hold their starting value.
  EXPECT_EQ(arc, -1);
  EXPECT_EQ(tangent, -1);
}

// n0 -R1-> B (bend, r 100) -R2-> X -R3-> n3, along (0,0) (1000,0) (1000,1000)
// (1000,2000). X is a straight joint whose port flags the tests set.
class LabelRunTest : public RouteLinksTest {
 protected:
  void Build(int32_t r2FlagAtX, int32_t r3FlagAtX) {
    n0 = Make(kClassBranch);
    bend = Make(kClassBranch);
    x = Make(kClassBranch);
    n3 = Make(kClassBranch);
    r1 = Route({0, 0, 0}, {1000, 0, 0});
    r2 = Route({1000, 0, 0}, {1000, 1000, 0});
    r3 = Route({1000, 1000, 0}, {1000, 2000, 0});
    Ends(r1, n0, bend);
    Ends(r2, bend, x);
    Ends(r3, x, n3);
    // n0 and n3 get a connection but no joint, so a run ends at them.
    Connect(n0, r1, 0);
    SetJoint(bend, 1, "bendo", 100);
    Connect(bend, r2, 0);
    Connect(bend, r1, 0);
    SetJoint(x, 1, "tee", 0);
    Connect(x, r3, r3FlagAtX);
    Connect(x, r2, r2FlagAtX);
    Connect(n3, r3, 0);
    StoreAll();
  }
  Index *n0 = nullptr, *bend = nullptr, *x = nullptr, *n3 = nullptr;
  Index *r1 = nullptr, *r2 = nullptr, *r3 = nullptr;
};

TEST_F(LabelRunTest, StraightJointWithAFlagStopsTheWalk) {
  // R2 reaches X with flag 1 and R3 leaves it with flag 0. The flag of the arriving route is
  // enough to end the walk at X.
  Build(1, 0);
  Index* lastRoute = nullptr;
  Index* lastNode = nullptr;
  double length = 0;
  int kind = 9;
  ASSERT_EQ(GetLabelTargetParts(r1, nullptr, &lastRoute, &lastNode, &length, &kind), 0);
  EXPECT_EQ(kind, 1);
  // Each leg at the bend loses the tangent of 100 and the arc is added once: 1000 - 100 + 157.08 +
  // 1000 - 100 = 1957.08.
  EXPECT_NEAR(length, 1000 - 0 + 157.0796327 - 100 + 1000 - 100, 1e-6);
  EXPECT_EQ(lastRoute, r2);
  EXPECT_EQ(lastNode, x);
}

TEST_F(LabelRunTest, StraightJointWithFlagZeroPassesThrough) {
  Build(0, 0);
  Index* lastRoute = nullptr;
  Index* lastNode = nullptr;
  double length = 0;
  int kind = 9;
  ASSERT_EQ(GetLabelTargetParts(r1, nullptr, &lastRoute, &lastNode, &length, &kind), 0);
  EXPECT_EQ(kind, 1);
  // R3 adds its full 1000, because X is a straight joint with no tangent to take off, giving
  // 2957.08. The walk from R3 below has to reach the same total.
  EXPECT_NEAR(length, 1000 + 157.0796327 - 100 + 1000 - 100 + 1000, 1e-6);
  EXPECT_EQ(lastRoute, r3);
  EXPECT_EQ(lastNode, n3);

  // From the far end the walk runs the other way, through the same bend.
  ASSERT_EQ(GetLabelTargetParts(r3, nullptr, &lastRoute, &lastNode, &length, &kind), 0);
  EXPECT_EQ(kind, 1);
  EXPECT_NEAR(length, 1000 + 1000 - 100 + 157.0796327 + 1000 - 100, 1e-6);
  EXPECT_EQ(lastRoute, r1);
  EXPECT_EQ(lastNode, n0);

  // R2 continues at both ends.
  ASSERT_EQ(GetLabelTargetParts(r2, nullptr, &lastRoute, &lastNode, &length, &kind), 0);
  // kind is 1 when the run continues at one end of the route, -1 when it does at both, and 0 when
  // it does at neither. For -1 and 0 there is no single direction to walk, and the results left
  // over from the call before are cleared.
  EXPECT_EQ(kind, -1);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(lastRoute, nullptr);
}

TEST_F(LabelRunTest, RunsThatCannotBeMeasured) {
  Build(1, 1);
  Index* lastRoute = nullptr;
  Index* lastNode = nullptr;
  double length = 0;
  int kind = 9;
  // R3 meets a flagged joint and a plain end: neither end continues.
  ASSERT_EQ(GetLabelTargetParts(r3, nullptr, &lastRoute, &lastNode, &length, &kind), 0);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(lastRoute, nullptr);

  // A node that cannot be found is the store's failure.
  Index* orphan = Copy(r1);
  // The changed `bidx` lives in the copy alone; the stored R1 still names n0.
  BidxRecord bidx = Bidx(orphan);
  bidx.ino[2] = MakeEntityId(999999, 1, 1);
  ASSERT_EQ(SetSubrecords(orphan, kKindBidx, {&bidx}), 0);
  EXPECT_EQ(GetLabelTargetParts(orphan, nullptr, &lastRoute, &lastNode, &length, &kind), static_cast<int>(0xD1503100));
  EXPECT_EQ(lastRoute, nullptr);
  EXPECT_EQ(lastNode, nullptr);
  FreeEntity(orphan);
}

TEST_F(RouteLinksTest, WalkEndsWhereARingOfRoutesCloses) {
  // n0 -R1-> X (tee, flags 0) then a ring X -R2-> Y1 (bend) -R3-> Y2 (bend)
  // -R4-> X. X lists R2 first, so without a guard the walk would go round.
  Index* n0 = Make(kClassBranch);
  Index* x = Make(kClassBranch);
  Index* y1 = Make(kClassBranch);
  Index* y2 = Make(kClassBranch);
  Index* r1 = Route({-1000, 0, 0}, {0, 0, 0});
  Index* r2 = Route({0, 0, 0}, {0, 1000, 0});
  Index* r3 = Route({0, 1000, 0}, {1000, 1000, 0});
  Index* r4 = Route({1000, 1000, 0}, {0, 0, 0});
  Ends(r1, n0, x);
  Ends(r2, x, y1);
  Ends(r3, y1, y2);
  Ends(r4, y2, x);
  Connect(n0, r1, 0);
  SetJoint(x, 1, "tee", 0);
  Connect(x, r2, 0);
  Connect(x, r4, 0);
  Connect(x, r1, 0);
  SetJoint(y1, 1, "bendo", 10);
  Connect(y1, r3, 0);
  Connect(y1, r2, 0);
  SetJoint(y2, 1, "bendo", 10);
  Connect(y2, r4, 0);
  Connect(y2, r3, 0);
  StoreAll();

  Index* lastRoute = nullptr;
  Index* lastNode = nullptr;
  double length = 0;
  int kind = 0;
  ASSERT_EQ(GetLabelTargetParts(r1, nullptr, &lastRoute, &lastNode, &length, &kind), 0);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(lastRoute, r4);
  EXPECT_EQ(lastNode, x);
  // R1, R2, R3 and R4 once each, with the two bends' arcs and tangents.
  const double t1 = 10 / std::tan(45 * kPiValue / 180);
  const double a1 = 10 * 2 * kPiValue * 90 / 360;
  const double t2 = 10 / std::tan(22.5 * kPiValue / 180);
  const double a2 = 10 * 2 * kPiValue * 135 / 360;
  const double expected = 1000 + 1000 + a1 - t1 + 1000 - t1 + a2 - t2 + 1000 * std::sqrt(2.0) - t2;
  EXPECT_NEAR(length, expected, 1e-6);
}

TEST_F(RouteLinksTest, GroupRouteLength) {
  Index* line = Make(kClassLineEntity);
  StyleRecord centre{static_cast<uint32_t>(MakeStyleCode(3, "dotdashed"))};
  ASSERT_EQ(AddSubrecords(line, kKindStyle, {&centre}), 0);
  PLine pline{};
  // The length is taken in three dimensions: 3, 4 and 12 give 13.
  pline.e[0] = 3, pline.e[1] = 4, pline.e[2] = 12;
  ASSERT_EQ(AddSubrecords(line, kKindPline, {&pline}), 0);
  Index* arc = Make(kClassArcEntity);
  ASSERT_EQ(AddSubrecords(arc, kKindStyle, {&centre}), 0);
  PArc parc{};
  parc.r[0] = parc.r[1] = 10;
  parc.s = 0;
  parc.e = 90;
  ASSERT_EQ(AddSubrecords(arc, kKindParc, {&parc}), 0);
  Index* solid = Make(kClassDuct);  // not a centre line: its line does not count
  ASSERT_EQ(AddSubrecords(solid, kKindPline, {&pline}), 0);
  // The owner links to solid, the head of the group, and the two centre lines are reached through
  // the chain. solid carries the same line of 13 but no style, so counting it would show up in the
  // sum.
  Chain({solid, line, arc});
  Index* owner = Make(kClassBranch);
  const EntityId link = Id(solid);
  ASSERT_EQ(AddSubrecords(owner, kKindBziidx, {&link}), 0);
  Index* unlinked = Make(kClassBranch);
  StoreAll();

  double length = -1;
  ASSERT_EQ(SumGroupRouteLength(owner, &length), 0);
  // The quarter circle of radius 10 adds about 15.71 to the line's 13, together about 28.71.
  EXPECT_NEAR(length, 13 + 10 * kPiValue / 2, 1e-6);
  EXPECT_EQ(SumGroupRouteLength(unlinked, &length), static_cast<int>(0xD1031300));
  // Unlike GetBendArcMetrics, this function sets its output to 0 when it fails instead of leaving
  // the earlier value.
  EXPECT_EQ(length, 0);
}

}  // namespace
