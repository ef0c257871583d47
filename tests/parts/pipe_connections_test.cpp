// Connections between the routes of a new pass and the stored routes they
// continue: the port test, and merges on a small stored drawing.
#include "parts/pipe_connections.h"

#include <gtest/gtest.h>

#include <cmath>

#include "parts/system_numbers.h"
#include "tests/parts/drawing_network_support.h"

namespace {

using drawingtest::DrawingFixture;

PortRecord Port(Point3d p0, Point3d p1, int usage = 5, int material = 7) {
  PortRecord p;
  p.p0 = p0;
  p.p1 = p1;
  const double len =
      std::sqrt((p1.x - p0.x) * (p1.x - p0.x) + (p1.y - p0.y) * (p1.y - p0.y) + (p1.z - p0.z) * (p1.z - p0.z));
  p.d = {(p1.x - p0.x) / len, (p1.y - p0.y) / len, (p1.z - p0.z) / len};
  p.usage = usage;
  p.material = material;
  return p;
}

TEST(PortsConnectTest, Cases) {
  struct Case {
    const char* what;
    PortRecord b;
    bool connects;
  };
  // Stored run from x = 0 to its open end at x = 100.
  const PortRecord a = Port({100, 0, 0}, {0, 0, 0});
  const Case cases[] = {
      {"continues at the end", Port({100, 0, 0}, {200, 0, 0}), true},
      {"overlaps the stored end", Port({90, 0, 0}, {200, 0, 0}), true},
      {"other material", Port({100, 0, 0}, {200, 0, 0}, 5, 8), false},
      {"other usage", Port({100, 0, 0}, {200, 0, 0}, 6, 7), false},
      {"meets at an angle", Port({100, 0, 0}, {200, 10, 0}), false},
      {"gap between the ends", Port({110, 0, 0}, {200, 0, 0}), false},
      {"same segment reversed", Port({0, 0, 0}, {100, 0, 0}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(PortsConnect(a, c.b), c.connects) << c.what;
}

class PipeConnectionsTest : public DrawingFixture {
 protected:
  void TearDown() override {
    FreeEntityChain(routes_);
    FreeEntityChain(nodes_);
    FreeEntityChain(changed_);
    DrawingFixture::TearDown();
  }
  static Index* WithLine(Index* route, Point3d a, Point3d b, int material) {
    PLine l{};
    PointToArray(a, l.s);
    PointToArray(b, l.e);
    EXPECT_EQ(AddSubrecords(route, kKindPline, {&l}), 0);
    JktypeRecord jk{{0, 0, 0, material, 0, 0}};
    EXPECT_EQ(AddSubrecords(route, kKindJktype, {&jk}), 0);
    return route;
  }
  static void At(Index* node, Point3d p, int usage) {
    PPoint pt{};
    PointToArray(p, pt.p);
    EXPECT_EQ(AddSubrecords(node, kKindPpoint, {&pt}), 0);
    ZflagRecord z{};
    for (int& v : z.dat) v = -1;
    z.dat[6] = usage;
    EXPECT_EQ(AddSubrecords(node, kKindZflag, {&z}), 0);
  }
  // Route r runs from node s to node e; s names it as mkan, e as ekan.
  static void Link(Index* r, Index* s, Index* e) {
    BidxRecord b{};
    b.ino[2] = Id(s);
    b.ino[3] = Id(e);
    EXPECT_EQ(SetSubrecords(r, kKindBidx, {&b}), 0);
    MkanRecord m{};
    m.kanidx = Id(r);
    EXPECT_EQ(AddSubrecords(s, kKindMkan, {&m}), 0);
    EXPECT_EQ(AddSubrecords(e, kKindEkan, {&m}), 0);
  }
  // A stored run 0..100 along x (system number 7) whose end node at 100 is
  // open.
  void StoreRun(int material = 7) {
    sRoute_ = WithLine(Make(91), {0, 0, 0}, {100, 0, 0}, material);
    sStart_ = Make(92);
    sEnd_ = Make(92);
    At(sStart_, {0, 0, 0}, 5);
    At(sEnd_, {100, 0, 0}, 5);
    Link(sRoute_, sStart_, sEnd_);
    for (Index* e : {sRoute_, sStart_, sEnd_}) ASSERT_EQ(SetSystemNoField(e, 7, nullptr), 0);
    StoreAll();
  }
  // A new route from a node at `from` to one at `to` (numbered, not stored).
  Index* NewRun(Point3d from, Point3d to, Index** near, Index** far, int material = 7) {
    Index* r = WithLine(Make(91), from, to, material);
    *near = Make(92);
    *far = Make(92);
    At(*near, from, 5);
    At(*far, to, 5);
    Link(r, *near, *far);
    pending_.clear();
    LinkEntityChain(&routes_, r);
    LinkEntityChain(&nodes_, *near);
    LinkEntityChain(&nodes_, *far);
    return r;
  }
  static int Count(const Index* chain) {
    int n = 0;
    for (; chain != nullptr; chain = chain->next) ++n;
    return n;
  }

  Index* routes_ = nullptr;
  Index* nodes_ = nullptr;
  Index* changed_ = nullptr;
  Index* sRoute_ = nullptr;
  Index* sStart_ = nullptr;
  Index* sEnd_ = nullptr;
};

TEST_F(PipeConnectionsTest, ContinuingRouteMergesIntoStoredOne) {
  StoreRun();
  const EntityId stored = Id(sRoute_), storedEnd = Id(sEnd_);
  Index *near = nullptr, *far = nullptr;
  NewRun({100, 0, 0}, {250, 0, 0}, &near, &far);
  const EntityId farId = Id(far);
  DetectPipeConnections(&routes_, &nodes_, &changed_);

  // The new route and its facing node are gone; the far node stays.
  EXPECT_EQ(routes_, nullptr);
  ASSERT_EQ(Count(nodes_), 1);
  EXPECT_EQ(Id(nodes_), farId);
  // The stored route now reaches the far node.
  Index* live = IndexMapFind(stored);
  ASSERT_NE(live, nullptr);
  PLine l{};
  ASSERT_EQ(GetSubrecord(live, kKindPline, 1, &l), 0);
  EXPECT_DOUBLE_EQ(l.s[0], 0.0);
  EXPECT_DOUBLE_EQ(l.e[0], 250.0);
  BidxRecord b{};
  ASSERT_EQ(GetSubrecord(live, kKindBidx, 1, &b), 0);
  EXPECT_EQ(b.ino[3], farId);
  // The far node names the stored route, and the stored open node is gone.
  MkanRecord m{};
  ASSERT_EQ(CountSubrecords(nodes_, kKindMkan) + CountSubrecords(nodes_, kKindEkan), 1);
  ASSERT_EQ(GetSubrecord(nodes_, kKindEkan, 1, &m), 0);
  EXPECT_EQ(m.kanidx, stored);
  EXPECT_EQ(IndexMapFind(storedEnd), nullptr);
  // The joined network takes the stored run's system number.
  int number = 0;
  GetSystemNo(nodes_, &number);
  EXPECT_EQ(number, 7);
}

TEST_F(PipeConnectionsTest, NoMergeForOtherMaterialOrAngle) {
  StoreRun();
  Index *n1 = nullptr, *f1 = nullptr, *n2 = nullptr, *f2 = nullptr;
  NewRun({100, 0, 0}, {200, 0, 0}, &n1, &f1, 8);  // other material
  NewRun({100, 0, 0}, {100, 80, 0}, &n2, &f2);    // at a right angle
  DetectPipeConnections(&routes_, &nodes_, &changed_);
  EXPECT_EQ(Count(routes_), 2);
  EXPECT_EQ(Count(nodes_), 4);
  PLine l{};
  ASSERT_EQ(GetSubrecord(IndexMapFind(Id(sRoute_)), kKindPline, 1, &l), 0);
  EXPECT_DOUBLE_EQ(l.e[0], 100.0);
}

TEST_F(PipeConnectionsTest, TwoCandidatesOnlyTheFirstMerges) {
  StoreRun();
  Index *n1 = nullptr, *f1 = nullptr, *n2 = nullptr, *f2 = nullptr;
  NewRun({100, 0, 0}, {200, 0, 0}, &n1, &f1);
  NewRun({100, 0, 0}, {300, 0, 0}, &n2, &f2);
  DetectPipeConnections(&routes_, &nodes_, &changed_);
  EXPECT_EQ(Count(routes_), 1);
  EXPECT_EQ(Count(nodes_), 3);
  PLine l{};
  ASSERT_EQ(GetSubrecord(IndexMapFind(Id(sRoute_)), kKindPline, 1, &l), 0);
  EXPECT_TRUE(l.e[0] == 200.0 || l.e[0] == 300.0);
}

}  // namespace
