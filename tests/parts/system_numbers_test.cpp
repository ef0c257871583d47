// System numbers: the drawing's counter, the setters with and without the
// caller's map, and the collection of a connected network out of the pools.
#include "parts/system_numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "store/entity_classes.h"
#include "store/index.h"
#include "tests/parts/drawing_network_support.h"

namespace {

using drawingtest::DrawingFixture;

// Checks how a drawing hands out numbers for its systems and how those numbers reach entities. The
// settings entity in the store holds the next number to try; asking for one passes over numbers
// that stored entities still hold and writes the counter back. The setters put a number into an
// entity's layerHigh and, when the caller gives a map, append the entity under that number. The
// derived fixture further down builds small networks in pools and checks that the walk from one
// seed route moves what is connected into the result chains and leaves the rest. Numbering needs a
// store that holds something, so tests that ask for a number seed it first.
class SystemNumbersTest : public DrawingFixture {
 protected:
  // Some entity in the store, so that new entities can be made.
  void Seed() {
    Make(kClassLine);
    StoreAll();
  }

  // A stored settings entity (mode 0, mode number 0) holding the counter.
  static void StoreSettings(uint32_t counter) {
    Index* e = AllocEntity();
    // Zero flags match the mode 0 and mode number 0 that StoredCounter searches for.
    e->flags = 0;
    e->layer = 1;
    e->classNo = kClassSetData;
    // A failed ASSERT here leaves only this helper; the calling test carries on.
    ASSERT_EQ(AddSubrecords(e, kKindUint, {&counter}), 0);
    ASSERT_EQ(AssignEntityNumbers(e), 0);
    ASSERT_EQ(AddEntityChain(e), 0);
  }

  // The counter of the newest settings entity; -1 when there is none.
  static int64_t StoredCounter() {
    EntityId id = 0;
    Index* cursor = nullptr;
    if (FindEntityByKind(kSearchFirst, 0, 0, kClassSetData, &id, &cursor) != 0) return -1;
    uint32_t n = 0;
    EXPECT_EQ(GetSubrecord(cursor, kKindUint, 1, &n), 0);
    // The 32-bit counter is widened to int64_t, so -1 for "no entity" cannot be mistaken for a
    // stored 0xFFFFFFFF.
    return n;
  }

  // Checks the status itself so that tests can compare the number directly. Each successful call
  // also moves the stored counter on, so the order of calls matters.
  static int Next() {
    int n = -1;
    EXPECT_EQ(NewSystemNo(&n), 0);
    return n;
  }
};

TEST_F(SystemNumbersTest, FirstNumberCreatesTheSettingsEntity) {
  Seed();
  EXPECT_EQ(StoredCounter(), -1);
  EXPECT_EQ(Next(), 1);
  // The counter names the number to try next, not the last one given: after 1 is handed out it
  // reads 2.
  EXPECT_EQ(StoredCounter(), 2);
  EXPECT_EQ(Next(), 2);
  EXPECT_EQ(Next(), 3);
  EXPECT_EQ(StoredCounter(), 4);
}

TEST_F(SystemNumbersTest, CounterWrapsAndCorruptCountersReadAsOne) {
  struct Case {
    uint32_t stored;
    int expected;
    uint32_t after;
  };
  // 50000 is the last valid number and leaves 50001 behind. The next call reads that 50001 as 1,
  // as it does 0 and 70000, and then stores 2.
  const Case cases[] = {{7, 7, 8}, {50000, 50000, 50001}, {50001, 1, 2}, {0, 1, 2}, {70000, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Seed();
    // Every round adds another settings entity to the same store, and the newest one counts.
    // Handing out a number puts it on no entity, so 1 can be expected three times in a row.
    StoreSettings(c.stored);
    EXPECT_EQ(Next(), c.expected);
    EXPECT_EQ(StoredCounter(), c.after);
  }
}

TEST_F(SystemNumbersTest, AfterTheLastNumberTheSequenceStartsAgain) {
  Seed();
  StoreSettings(50000);
  EXPECT_EQ(Next(), 50000);
  EXPECT_EQ(Next(), 1);
  EXPECT_EQ(StoredCounter(), 2);
}

TEST_F(SystemNumbersTest, NumbersHeldByEntitiesArePassedOver) {
  // After the counter went round, 1 and 2 still name systems of the
  // drawing: the next number is 3.
  Seed();
  // Traced: 50000 is given and 50001 stored; that reads as 1, the routes below hold 1 and 2, so 3
  // is given and 4 stored.
  StoreSettings(50000);
  Make(kClassRoute)->layerHigh = 1;
  Make(kClassRoute)->layerHigh = 2;
  StoreAll();
  EXPECT_EQ(Next(), 50000);
  EXPECT_EQ(Next(), 3);
  EXPECT_EQ(StoredCounter(), 4);
}

TEST_F(SystemNumbersTest, EveryNumberHeldIsReportedAndHandsOutNone) {
  Seed();
  StoreSettings(7);
  // One stored route per valid number leaves no gap, so the search has to end with a status
  // instead of going round forever.
  for (uint32_t n = 1; n <= kMaxSystemNo; ++n) Make(kClassRoute)->layerHigh = n;
  StoreAll();
  int number = -1;
  EXPECT_EQ(NewSystemNo(&number), kStSystemNoExhausted);
  EXPECT_EQ(number, 0);
  // A failed request must not move the counter.
  EXPECT_EQ(StoredCounter(), 7);
}

TEST_F(SystemNumbersTest, NoStoreGivesTheStatusAndNumberZero) {
  // Starts at -1 so that the 0 expected below proves the call wrote the output even though it
  // failed.
  int n = -1;
  EXPECT_NE(NewSystemNo(&n), 0);
  EXPECT_EQ(n, 0);
}

TEST_F(SystemNumbersTest, ChainSetterRefusesNumbersOutOfRange) {
  Index* a = Make(kClassRoute);
  Index* b = Make(kClassRoute);
  a->next = b;
  SystemEntityMap map;
  // The values just below and just above the valid range 1 to 50000, and the bit pattern of -1.
  for (const uint32_t bad : {0u, 50001u, 0xFFFFFFFFu}) {
    EXPECT_EQ(SetSystemNoOnChain(a, bad, &map), kStSystemNoOutOfRange);
    EXPECT_EQ(SetSystemNoField(a, bad, &map), kStSystemNoOutOfRange);
  }
  // The range is checked before anything is written: neither the entities nor the map may change
  // on a refusal.
  EXPECT_EQ(a->layerHigh, 0u);
  EXPECT_EQ(b->layerHigh, 0u);
  EXPECT_TRUE(map.empty());
  // The fixture still holds a and b as separate pending entities, so the link made for this test
  // is undone.
  a->next = nullptr;
}

TEST_F(SystemNumbersTest, ChainSetterWritesAndRecordsInChainOrder) {
  Index* a = Make(kClassRoute);
  Index* b = Make(kClassBranch);
  a->next = b;
  SystemEntityMap map;
  ASSERT_EQ(SetSystemNoOnChain(a, 50000, &map), 0);
  ASSERT_EQ(SetSystemNoOnChain(a, 50000, &map), 0);  // appended again
  int n = 0;
  EXPECT_EQ(GetSystemNo(b, &n), 0);
  EXPECT_EQ(n, 50000);
  // The map is a plain record of calls: setting the same number twice lists the chain twice,
  // without removing duplicates.
  EXPECT_EQ(map[50000], (std::vector<Index*>{a, b, a, b}));
  EXPECT_EQ(SetSystemNoOnChain(nullptr, 3, &map), 0);
  // Without a map the number is still written to the entities.
  EXPECT_EQ(SetSystemNoOnChain(a, 9, nullptr), 0);
  EXPECT_EQ(a->layerHigh, 9u);
  a->next = nullptr;

  EXPECT_EQ(SetSystemNoField(nullptr, 4, &map), 0);
  // Uses count() because map[4] would itself create the entry whose absence is being checked.
  EXPECT_EQ(map.count(4), 0u);
  EXPECT_EQ(SetSystemNoField(b, 4, &map), 0);
  EXPECT_EQ(map[4], std::vector<Index*>{b});
  EXPECT_EQ(GetSystemNo(nullptr, &n), 1);
}

TEST_F(SystemNumbersTest, AssignTakesTheSourceNumberOrANewOne) {
  Seed();
  Index* routes = Make(kClassRoute);
  Index* nodes = Make(kClassBranch);
  Index* source = Make(kClassRoute);
  SystemEntityMap map;

  // A source that carries number 0 is an error; it does not fall back to a new number. Only a null
  // source does that, as the last call shows.
  EXPECT_EQ(AssignSystemNo(routes, nodes, source, &map), kStSystemNoOutOfRange);  // source has none
  EXPECT_EQ(routes->layerHigh, 0u);

  source->layerHigh = 17;
  ASSERT_EQ(AssignSystemNo(routes, nodes, source, &map), 0);
  EXPECT_EQ(routes->layerHigh, 17u);
  EXPECT_EQ(nodes->layerHigh, 17u);
  EXPECT_EQ(map[17], (std::vector<Index*>{routes, nodes}));

  // The node chain and the map may be null too. The routes' old 17 is overwritten, while the
  // nodes, not passed this time, keep theirs.
  ASSERT_EQ(AssignSystemNo(routes, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(routes->layerHigh, 1u);  // the drawing's first number
  EXPECT_EQ(nodes->layerHigh, 17u);
}

// ---- CollectSystemNetwork ----------------------------------------------------------------

//   n0 --ra--> n1 --rb--> n2        along +x, 10 apart; nodes on the routes'
//              ^                    ends, all in the pools
//              rc from n3 (10, 10)
class SystemNumbersNetworkTest : public SystemNumbersTest {
 protected:
  Index* Node(double x, double y) {
    Index* n = Make(kClassBranch);
    PPoint p{};
    p.p[0] = x;
    p.p[1] = y;
    EXPECT_EQ(AddSubrecords(n, kKindPpoint, {&p}), 0);
    return n;
  }

  Index* Route(Index* from, Index* to, double x0, double y0, double x1, double y1) {
    Index* r = Make(kClassRoute);
    PLine line{};
    line.s[0] = x0;
    line.s[1] = y0;
    line.e[0] = x1;
    line.e[1] = y1;
    EXPECT_EQ(AddSubrecords(r, kKindPline, {&line}), 0);
    BidxRecord bidx{};
    // Slot 2 names the node at the route's start and slot 3 the one at its end; 0 means that no
    // node is there.
    bidx.ino[2] = from != nullptr ? Id(from) : 0;
    bidx.ino[3] = to != nullptr ? Id(to) : 0;
    EXPECT_EQ(AddSubrecords(r, kKindBidx, {&bidx}), 0);
    return r;
  }

  static void Meets(Index* node, int32_t kind, const Index* route) {
    // The same record type serves both kinds: kKindMkan for a route that leaves the node,
    // kKindEkan for one that arrives.
    MkanRecord ref{};
    ref.kanidx = Id(route);
    ASSERT_EQ(AddSubrecords(node, kind, {&ref}), 0);
  }

  // Moves the fixture's pending entities into a caller chain (it owns them
  // from then on).
  Index* Pool(const std::vector<Index*>& members) {
    Index* head = nullptr;
    // LinkEntityChain puts an entity at the head, so going backwards keeps the given order: {n0,
    // n1} links n1, then n0, and yields n0 -> n1.
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
      // Taken off the pending list because TearDown frees the pools; left on it, the entity would
      // have two owners.
      std::erase(pending_, *it);
      LinkEntityChain(&head, *it);
    }
    return head;
  }

  static std::vector<EntityId> Ids(const Index* chain) {
    std::vector<EntityId> out;
    for (; chain != nullptr; chain = chain->next) out.push_back(Id(chain));
    // Sorted so that tests compare which entities were collected, not the order in which the walk
    // found them.
    std::sort(out.begin(), out.end());
    return out;
  }

  // The caller's two calls for one system, seeded with the first route of
  // the pool.
  DbStatus Collect() {
    // The pool must hold at least one route. Its head becomes the seed, so a test chooses the
    // starting point by what it links last.
    Index* seed = routePool;
    UnlinkEntity(&routePool, seed);
    routes = seed;
    DbStatus status = CollectSystemNetwork(&routes, &nodes, &routePool, &nodePool);
    if (status != 0) return status;
    // Wherever the first call left the seed in the chain, relinking puts it at the front again for
    // the second call.
    UnlinkEntity(&routes, seed);
    LinkEntityChain(&routes, seed);
    return CollectSystemNetwork(&routes, &nodes, &routePool, &nodePool);
  }

  void TearDown() override {
    // Runs before the base TearDown and also after a failed collection, since the chains stay in
    // the members whatever the status.
    for (Index* chain : {routes, nodes, routePool, nodePool}) FreeEntityChain(chain);
    SystemNumbersTest::TearDown();
  }

  // The collected system, owned by the fixture.
  Index* routes = nullptr;
  Index* nodes = nullptr;
  // What has not been collected yet; entities move from here into the two chains above.
  Index* routePool = nullptr;
  Index* nodePool = nullptr;
};

TEST_F(SystemNumbersNetworkTest, CollectsEveryConnectedRouteAndNodeFromThePools) {
  Index* n0 = Node(0, 0);
  Index* n1 = Node(10, 0);
  Index* n2 = Node(20, 0);
  Index* n3 = Node(10, 10);
  Index* lone = Node(99, 99);
  Index* rb = Route(n1, n2, 10, 0, 20, 0);
  Index* ra = Route(n0, n1, 0, 0, 10, 0);
  Index* rc = Route(n3, n1, 10, 10, 10, 0);
  Index* other = Route(lone, nullptr, 99, 99, 109, 99);
  Meets(n0, kKindMkan, ra);
  Meets(n1, kKindMkan, rb);
  Meets(n1, kKindEkan, ra);
  Meets(n1, kKindEkan, rc);
  Meets(n2, kKindEkan, rb);
  Meets(n3, kKindMkan, rc);
  Meets(lone, kKindMkan, other);
  for (Index* e : {ra, rb, rc, other, n0, n1, n2, n3, lone}) std::erase(pending_, e);
  // From rb the walk has to go back through n1 to find ra and rc, which both arrive there.
  for (Index* r : {ra, rc, other, rb}) LinkEntityChain(&routePool, r);  // rb first
  for (Index* n : {lone, n3, n2, n1, n0}) LinkEntityChain(&nodePool, n);
  std::vector<EntityId> wantRoutes{Id(ra), Id(rb), Id(rc)};
  std::vector<EntityId> wantNodes{Id(n0), Id(n1), Id(n2), Id(n3)};
  std::sort(wantRoutes.begin(), wantRoutes.end());
  std::sort(wantNodes.begin(), wantNodes.end());

  ASSERT_EQ(Collect(), 0);
  EXPECT_EQ(Ids(routes), wantRoutes);
  EXPECT_EQ(Ids(nodes), wantNodes);
  // The separate network stays behind whole, and the null next pointers show that nothing else
  // does.
  EXPECT_EQ(routePool, other);
  EXPECT_EQ(other->next, nullptr);
  EXPECT_EQ(nodePool, lone);
  EXPECT_EQ(lone->next, nullptr);

  // A further call has nothing left to resolve.
  EXPECT_EQ(CollectSystemNetwork(&routes, &nodes, &routePool, &nodePool), 0);
  EXPECT_EQ(Ids(nodes), wantNodes);
}

TEST_F(SystemNumbersNetworkTest, MissingNodeIsClonedAtTheFreeEndOfTheRoute) {
  Index* n0 = Node(0, 0);
  PPoint second{};
  ASSERT_EQ(AddSubrecords(n0, kKindPpoint, {&second}), 0);  // dropped from the clone
  const int32_t ductRecord[80] = {};
  ASSERT_EQ(AddSubrecords(n0, kKindDuct, {ductRecord}), 0);
  Index* r = Route(n0, nullptr, 0, 0, 10, 5);
  Meets(n0, kKindMkan, r);
  StoreAll();  // numbering needs a store
  Index* stored = nullptr;
  ASSERT_EQ(CopyEntityByNumber(Id(r), &stored), 0);
  Index* nodeCopy = nullptr;
  ASSERT_EQ(CopyEntityByNumber(Id(n0), &nodeCopy), 0);
  // The pools hold copies read from the store. These were never pending, so they need no erasing
  // before TearDown frees them.
  routePool = stored;
  nodePool = nodeCopy;

  ASSERT_EQ(Collect(), 0);
  ASSERT_NE(nodes, nullptr);
  ASSERT_NE(nodes->next, nullptr);
  Index* clone = nodes;  // prepended last
  EXPECT_EQ(nodes->next, nodeCopy);
  // The clone gets a number of its own; sharing n0's would make the route's two ends name the same
  // node.
  EXPECT_NE(Id(clone), Id(n0));
  EXPECT_NE(GetEntityNumber(*clone), 0u);

  BidxRecord bidx{};
  ASSERT_EQ(GetSubrecord(routes, kKindBidx, 1, &bidx), 0);
  EXPECT_EQ(bidx.ino[2], Id(n0));
  // The empty slot 3 now names the clone, while slot 2 is left alone.
  EXPECT_EQ(bidx.ino[3], Id(clone));

  PPoint pos{};
  ASSERT_EQ(GetSubrecord(clone, kKindPpoint, 1, &pos), 0);
  // The clone sits at the route's end (10, 5), not at n0's (0, 0).
  EXPECT_DOUBLE_EQ(pos.p[0], 10.0);
  EXPECT_DOUBLE_EQ(pos.p[1], 5.0);
  EXPECT_EQ(CountSubrecords(clone, kKindPpoint), 1);
  EXPECT_EQ(CountSubrecords(clone, kKindDuct), 0);
  // The clone does not inherit n0's reference to the leaving route; it carries a single arriving
  // one, because the route ends there.
  EXPECT_EQ(CountSubrecords(clone, kKindMkan), 0);
  ASSERT_EQ(CountSubrecords(clone, kKindEkan), 1);
  EkanRecord ref{};
  ASSERT_EQ(GetSubrecord(clone, kKindEkan, 1, &ref), 0);
  EXPECT_EQ(ref.kanidx, Id(routes));
}

TEST_F(SystemNumbersNetworkTest, StaleRouteReferencesAreDroppedFromTheNode) {
  Index* n0 = Node(0, 0);
  Index* n1 = Node(10, 0);
  Index* r = Route(n0, n1, 0, 0, 10, 0);
  Index* gone = Make(kClassRoute);  // never stored
  Meets(n0, kKindMkan, r);
  Meets(n1, kKindEkan, gone);
  // The valid reference stands between two stale ones, so removal must neither skip the record
  // after a dropped one nor stop at the first good one.
  Meets(n1, kKindEkan, r);
  Meets(n1, kKindEkan, gone);
  routePool = Pool({r});
  nodePool = Pool({n0, n1});

  ASSERT_EQ(Collect(), 0);
  ASSERT_EQ(CountSubrecords(n1, kKindEkan), 1);
  EkanRecord ref{};
  ASSERT_EQ(GetSubrecord(n1, kKindEkan, 1, &ref), 0);
  EXPECT_EQ(ref.kanidx, Id(r));
}

TEST_F(SystemNumbersNetworkTest, RouteWithoutIndexRecordFails) {
  // Make alone adds no kKindBidx record, so the walk cannot tell which nodes the route joins.
  Index* r = Make(kClassRoute);
  routePool = Pool({r});
  EXPECT_NE(Collect(), 0);
}

}  // namespace

namespace {

// A straight run of many routes: n0 -r0-> n1 -r1-> ... each node names the
// route leaving it as `mkan` and the route arriving as `ekan`. The walk
// must reach both ends from a route in the middle without running out of
// stack, whatever order the pools hold the entities in.
TEST_F(SystemNumbersNetworkTest, CollectsARunOfAHundredThousandRoutes) {
  constexpr int kRoutes = 100000;
  auto make = [](int classNo) {
    // Made without the fixture's Make, so these entities are not pending and belong to the pools
    // once linked.
    Index* e = AllocEntity();
    e->flags = 1u << 30 | 1u << 24;
    e->layer = 1;
    e->classNo = static_cast<uint16_t>(classNo);
    EXPECT_EQ(AssignEntityNumbers(e), 0);
    return e;
  };
  std::vector<Index*> runNodes;
  std::vector<Index*> runRoutes;
  // A run of n routes has n + 1 nodes, hence <= here and < for the routes.
  for (int i = 0; i <= kRoutes; ++i) runNodes.push_back(make(kClassBranch));
  for (int i = 0; i < kRoutes; ++i) {
    Index* r = make(kClassRoute);
    BidxRecord bidx{};
    bidx.ino[2] = Id(runNodes[i]);
    bidx.ino[3] = Id(runNodes[i + 1]);
    ASSERT_EQ(AddSubrecords(r, kKindBidx, {&bidx}), 0);
    MkanRecord ref{};
    ref.kanidx = Id(r);
    ASSERT_EQ(AddSubrecords(runNodes[i], kKindMkan, {&ref}), 0);
    ASSERT_EQ(AddSubrecords(runNodes[i + 1], kKindEkan, {&ref}), 0);
    runRoutes.push_back(r);
  }
  // The pools hold the run interleaved from both ends, the seed first.
  const int seed = kRoutes / 2;
  for (int i = 0; i < kRoutes; ++i) {
    // Gives k = 0, 99999, 1, 99998 and so on up to 49999, 50000, so each route comes up exactly
    // once.
    const int k = i % 2 == 0 ? i / 2 : kRoutes - 1 - i / 2;
    if (k != seed) LinkEntityChain(&routePool, runRoutes[k]);
  }
  // Linked last to stand at the head, where Collect takes its seed.
  LinkEntityChain(&routePool, runRoutes[seed]);
  // The same pattern over one more entry: 0, 100000, 1, 99999, ending at 50000.
  for (int i = 0; i <= kRoutes; ++i) LinkEntityChain(&nodePool, runNodes[i % 2 == 0 ? i / 2 : kRoutes - i / 2]);

  ASSERT_EQ(Collect(), 0);
  // Empty pools together with equal id lists show that nothing was lost or collected twice.
  EXPECT_EQ(routePool, nullptr);
  EXPECT_EQ(nodePool, nullptr);
  std::vector<EntityId> wantRoutes;
  for (const Index* r : runRoutes) wantRoutes.push_back(Id(r));
  std::vector<EntityId> wantNodes;
  for (const Index* n : runNodes) wantNodes.push_back(Id(n));
  std::sort(wantRoutes.begin(), wantRoutes.end());
  std::sort(wantNodes.begin(), wantNodes.end());
  EXPECT_EQ(Ids(routes), wantRoutes);
  EXPECT_EQ(Ids(nodes), wantNodes);
}

}  // namespace
