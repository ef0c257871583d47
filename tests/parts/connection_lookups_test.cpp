// Connection look-ups on a small stored route network, the part-group
// walks, the centre-line and projection helpers and the material and joint
// predicates.
#include "parts/connection_lookups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "commands/naro_cmd.h"
#include "handover/material_classes.h"
#include "parts/entity_helpers.h"
#include "tests/parts/drawing_network_support.h"

namespace {

using drawingtest::NetworkFixture;

// Holds the two chains the tests build and pass in. Whatever `chain_` and `out_` point to when a
// test ends is freed here, so a test that frees either one midway must also set it to null, or the
// chain would be freed twice.
class ConnectionLookupsTest : public NetworkFixture {
 protected:
  void TearDown() override {
    FreeEntityChain(chain_);
    FreeEntityChain(out_);
    // The predicates set by the joint test are not members of this fixture, so they are reset here
    // to keep them from reaching later tests.
    ResetJointPartPredicates();
    NetworkFixture::TearDown();
  }
  // Copies of stored entities as one chain, in the order given.
  static Index* Copies(std::initializer_list<const Index*> entities) {
    Index* chain = nullptr;
    std::vector<Index*> copies;
    for (const Index* e : entities) {
      Index* copy = nullptr;
      // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
      // with a result doesn't allow.
      EXPECT_EQ(CopyEntityByNumber(Id(e), &copy), 0);
      copies.push_back(copy);
    }
    // LinkEntityChain puts an entity at the head, so the copies are linked last to first. For {r1,
    // r3}, r3 goes in first and r1 before it, which leaves r1 as the head.
    for (auto it = copies.rbegin(); it != copies.rend(); ++it) LinkEntityChain(&chain, *it);
    return chain;
  }
  // A multiset makes comparisons ignore the order of the chain but still count duplicates, so an
  // entity collected twice fails the test.
  static std::multiset<EntityId> Ids(const Index* chain) {
    std::multiset<EntityId> ids;
    for (; chain != nullptr; chain = chain->next) ids.insert(Id(chain));
    return ids;
  }
  // Writes the material into the fourth `jktype` value and replaces the record already there. On a
  // network route, call it before StoreNetwork. On a copy, it leaves the stored route as it was.
  static void SetMaterial(Index* route, int32_t material) {
    JktypeRecord jk{{0, 0, 0, material, 0, 0}};
    ASSERT_EQ(SetSubrecords(route, kKindJktype, {&jk}), 0);
  }
  Index* chain_ = nullptr;
  Index* out_ = nullptr;
};

TEST_F(ConnectionLookupsTest, NodeConnections) {
  // Made before StoreNetwork so that it is stored with the rest, but it gets no `mkan` and no
  // `ekan`.
  Index* lone = Make(kClassBranch);
  StoreNetwork();
  EXPECT_EQ(GetFirstConnection(b1), Id(r2)) << "mkan first";
  EXPECT_EQ(GetFirstConnection(b3), Id(r3)) << "only an ekan";
  EXPECT_EQ(GetFirstConnection(lone), 0u);
  EXPECT_TRUE(HasOneConnection(b3));
  EXPECT_TRUE(HasOneConnection(b0));
  EXPECT_FALSE(HasTwoConnections(b3));
  EXPECT_FALSE(HasOneConnection(b1));
  EXPECT_FALSE(HasTwoConnections(b1)) << "three in all";
  EXPECT_FALSE(HasOneConnection(lone));

  chain_ = Copies({r1, r3});
  EXPECT_EQ(FindFirstConnectedRoute(b3, chain_), chain_->next);
  // r1 is in the chain and is an `ekan` of b1, yet the result is null: only the first connection,
  // the `mkan` r2, is looked for.
  EXPECT_EQ(FindFirstConnectedRoute(b1, chain_), nullptr) << "r2 is not in the chain";
  // Starts as a node, so the check below shows that the call really replaced it with the chain's
  // copy of r1.
  Index* found = b0;
  EXPECT_EQ(GetConnectionOf(&found, b0, chain_), 0);
  EXPECT_EQ(found, chain_);
  EXPECT_TRUE(IsOwnerEntity(b1, Id(b1)));
  EXPECT_FALSE(IsOwnerEntity(b1, Id(b2)));
}

TEST_F(ConnectionLookupsTest, RouteEnds) {
  Index* bare = Make(kClassRoute);
  StoreNetwork();
  EXPECT_EQ(GetLinkedEntity(r1, b0), Id(b1));
  EXPECT_EQ(GetLinkedEntity(r1, b1), Id(b0));
  EXPECT_EQ(GetLinkedEntity(r1, b3), Id(b0)) << "a node at neither end gets the start";
  EXPECT_EQ(GetLinkedEntity(bare, b0), 0u);
  EXPECT_TRUE(IsSameLinkedEntity(b0, r1));
  // Only the start node, the third `bidx` key, counts here. b1 is the end of r1 and gives false.
  EXPECT_FALSE(IsSameLinkedEntity(b1, r1));
  EXPECT_FALSE(IsSameLinkedEntity(b0, bare));

  // The far node is copied from the drawing once, then found in the chain.
  Index* far = FindLinkedEntityInList(r1, b0, &chain_);
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(Id(far), Id(b1));
  EXPECT_EQ(chain_, far);
  EXPECT_EQ(FindLinkedEntityInList(r1, b0, &chain_), far);
  // The second call returned the same pointer and added no second copy of b1.
  EXPECT_EQ(chain_->next, nullptr);
  EXPECT_EQ(FindLinkedEntityInList(bare, b0, &chain_), nullptr);
  // An end that names a route is refused by the class check.
  Index* odd = nullptr;
  // Works on a copy of r2, so the stored route keeps its real ends. Seen from b1, the far end is
  // now r3, which exists but has the class of a route.
  ASSERT_EQ(CopyEntityByNumber(Id(r2), &odd), 0);
  BidxRecord bidx{};
  bidx.ino[2] = Id(b1);
  bidx.ino[3] = Id(r3);
  ASSERT_EQ(SetSubrecords(odd, kKindBidx, {&bidx}), 0);
  EXPECT_EQ(FindLinkedEntityInList(odd, b1, &chain_), nullptr);
  FreeEntity(odd);
}

TEST_F(ConnectionLookupsTest, ConnectionPair) {
  // Removes s2, the second `ekan` of b2, because a pair needs a node with exactly two connections.
  // It has to happen before the network is stored.
  ASSERT_EQ(DeleteSubrecord(b2, kKindEkan, 2), 0);  // b2: mkan r3, ekan r2
  StoreNetwork();
  Index* nodes = Copies({b1, b3});
  Index* routes = Copies({r2, r3});
  Index* node = nullptr;
  Index* route = nullptr;
  // Coming from r2, the other route of b2 is r3 and its far node is b3, both second in their
  // chains. Coming from r3, the answer is r2 and b1, the two heads.
  EXPECT_EQ(FindConnectionPair(b2, r2, nodes, routes, &node, &route), 0);
  EXPECT_EQ(route, routes->next);
  EXPECT_EQ(node, nodes->next);
  EXPECT_EQ(FindConnectionPair(b2, r3, nodes, routes, &node, &route), 0);
  EXPECT_EQ(route, routes);
  EXPECT_EQ(node, nodes);
  // Three connections, a missing route, a missing far node: 1, no outputs.
  EXPECT_EQ(FindConnectionPair(b1, r2, nodes, routes, &node, &route), 1);
  EXPECT_EQ(route, nullptr);
  EXPECT_EQ(FindConnectionPair(b2, r3, nodes, routes->next, &node, &route), 1);
  Index* withoutB3 = Copies({b1});
  // The other route r3 is in the chain, but its far node b3 is not. The route is then withheld
  // too: the outputs are set together or not at all.
  EXPECT_EQ(FindConnectionPair(b2, r2, withoutB3, routes, &node, &route), 1);
  EXPECT_EQ(route, nullptr);
  EXPECT_EQ(node, nullptr);
  FreeEntityChain(withoutB3);
  FreeEntityChain(nodes);
  FreeEntityChain(routes);
}

TEST_F(ConnectionLookupsTest, PartGroupsAndFittingParts) {
  Index* p1 = Make(kClassDuct);
  Index* p2 = Make(kClassDuct);
  Index* p3 = Make(kClassDuct);
  Index* single = Make(kClassDuct);
  Chain({p1, p2, p3});
  const EntityId ids[] = {Id(p1), Id(p2), Id(p3)};
  StoreNetwork();
  const std::multiset<EntityId> group(std::begin(ids), std::end(ids));

  // Starting from the first, the middle and the last member shows that the walk follows the group
  // links both ways.
  for (const EntityId named : ids) {
    // Only p2 is in the chain, so it is moved from there, while p1 and p3 have to be copied from
    // the drawing.
    chain_ = Copies({p2, r1});
    EXPECT_EQ(CollectConnectedParts(&chain_, named, &out_), 0);
    EXPECT_EQ(Ids(out_), group);
    EXPECT_EQ(Ids(chain_), std::multiset<EntityId>{Id(r1)}) << "p2 moved out of the chain";
    FreeEntityChain(chain_);
    FreeEntityChain(out_);
    chain_ = out_ = nullptr;
  }

  // The fitting parts: a joint, a duct and a `bziidx` naming parts, the
  // group named twice.
  Index* fitting = nullptr;
  ASSERT_EQ(CopyEntityByNumber(Id(b1), &fitting), 0);
  JointRecord joint{};
  // p3 and p1 belong to the same group, so that group is reached through the joint and again
  // through `bziidx`. The expected result still has four entities: p1, p2, p3 and `single`.
  joint.bziidx = Id(p3);
  DuctRecord duct{};
  duct.bziidx = Id(single);
  const EntityId again = Id(p1);
  ASSERT_EQ(AddSubrecords(fitting, kKindJoint, {&joint}), 0);
  ASSERT_EQ(AddSubrecords(fitting, kKindDuct, {&duct}), 0);
  ASSERT_EQ(AddSubrecords(fitting, kKindBziidx, {&again}), 0);
  EXPECT_EQ(CollectFittingParts(fitting, &chain_, &out_), 0);
  std::multiset<EntityId> expected = group;
  expected.insert(Id(single));
  EXPECT_EQ(Ids(out_), expected);
  FreeEntity(fitting);

  // Take by id: moved from the chain, else copied, else nothing.
  FreeEntityChain(out_);
  out_ = nullptr;
  chain_ = Copies({r1});
  Index* r1Copy = chain_;
  EXPECT_EQ(TakeEntityById(&chain_, Id(r1), &out_), 0);
  // Comparing pointers, not ids, proves that the entity itself was moved and not copied.
  EXPECT_EQ(out_, r1Copy);
  EXPECT_EQ(chain_, nullptr);
  EXPECT_EQ(TakeEntityById(&chain_, Id(r2), &out_), 0);
  EXPECT_EQ(Id(out_), Id(r2));
  // An id that isn't in the drawing is no error: the result is 0 and `out_` keeps its two
  // entities.
  EXPECT_EQ(TakeEntityById(&chain_, MakeEntityId(99999, 1, 1), &out_), 0);
  EXPECT_EQ(Ids(out_).size(), 2u);
}

TEST_F(ConnectionLookupsTest, GroupRingEnds) {
  Index* p1 = Make(kClassDuct);
  Index* p2 = Make(kClassDuct);
  Index* p3 = Make(kClassDuct);
  Chain({p1, p2, p3});
  // Chain leaves the outer links at 0. These two calls close them, so a walk that only stopped at
  // a 0 link would never end.
  SetGroup(p3, Id(p1), Id(p2));  // the last names the first: a ring
  SetGroup(p1, Id(p2), Id(p3));
  StoreNetwork();
  EXPECT_EQ(CollectConnectedParts(&chain_, Id(p2), &out_), 0);
  EXPECT_EQ(Ids(out_), (std::multiset<EntityId>{Id(p1), Id(p2), Id(p3)}));
}

TEST_F(ConnectionLookupsTest, StripFittingData) {
  Index* e = AllocEntity();
  const DuctRecord duct{};
  const JointRecord joint{};
  const KsizehiRecord sizes{};
  const BuzaiindexRecord part{};
  const MeasurePntRecord mark{};
  PPoint first{}, second{};
  // The first `ppoint` gets a value of its own, so the check at the end can tell which of the
  // three was kept.
  first.p[0] = 1;
  second.p[0] = 2;
  const MkanRecord link{};
  const StyleRecord style{0x0301};
  ASSERT_EQ(AddSubrecords(e, kKindPpoint, {&first, &second, &second}), 0);
  ASSERT_EQ(AddSubrecords(e, kKindDuct, {&duct}), 0);
  ASSERT_EQ(AddSubrecords(e, kKindJoint, {&joint, &joint}), 0);
  ASSERT_EQ(AddSubrecords(e, kKindKsizehi, {&sizes}), 0);
  ASSERT_EQ(AddSubrecords(e, kKindBuzaiindex, {&part}), 0);
  ASSERT_EQ(AddSubrecords(e, kKindMeasurepnt, {&mark, &mark}), 0);
  const double loc2[8] = {};
  ASSERT_EQ(AddSubrecords(e, kKindLoc2, {loc2}), 0);
  ASSERT_EQ(AddSubrecords(e, kKindMkan, {&link}), 0);
  ASSERT_EQ(AddSubrecords(e, kKindStyle, {&style}), 0);
  StripFittingData(e);
  for (const int32_t kind : {kKindDuct, kKindLoc2, kKindJoint, kKindKsizehi, kKindBuzaiindex, kKindMeasurepnt}) {
    EXPECT_EQ(CountSubrecords(e, kind), 0) << kind;
  }
  // Of the three `ppoint` records the first stays, and the links and the style are untouched. The
  // kinds in the loop above lose all their records.
  ASSERT_EQ(CountSubrecords(e, kKindPpoint), 1);
  PPoint kept{};
  ASSERT_EQ(GetSubrecord(e, kKindPpoint, 1, &kept), 0);
  EXPECT_EQ(kept.p[0], 1.0);
  EXPECT_EQ(CountSubrecords(e, kKindMkan), 1);
  EXPECT_EQ(CountSubrecords(e, kKindStyle), 1);
  FreeEntity(e);
}

TEST_F(ConnectionLookupsTest, CenterLines) {
  const uint32_t dashDot = static_cast<uint32_t>(MakeStyleCode(3, "dotdashed"));
  struct Case {
    int classNo, variant;
    uint32_t style;  // 0: none
    bool jsize;
    bool centre;
  };
  // A `jsize` rules out class 51 but not 53, and a style with the same low byte but other upper
  // bits doesn't count. 76.81 and 75.82 need no style, while class 91 isn't accepted even with
  // one.
  const Case cases[] = {
      {51, 0, dashDot, false, true},
      {51, 0, dashDot, true, false},
      {53, 0, dashDot, true, true},
      {53, 0, dashDot, false, true},
      {51, 0, (dashDot & 0xFFu) | 0x200u, false, false},
      {51, 0, 0, false, false},
      {76, 81, 0, false, true},
      {75, 82, 0, true, true},
      {91, 0, dashDot, false, false},
  };
  Index* chain = nullptr;
  std::vector<Index*> centres;
  for (const Case& c : cases) {
    Index* e = AllocEntity();
    e->classNo = static_cast<uint16_t>(c.classNo);
    e->variant = static_cast<uint16_t>(c.variant);
    if (c.style != 0) {
      const StyleRecord style{c.style};
      ASSERT_EQ(AddSubrecords(e, kKindStyle, {&style}), 0);
    }
    if (c.jsize) {
      const JsizeRecord size{};
      ASSERT_EQ(AddSubrecords(e, kKindJsize, {&size}), 0);
    }
    EXPECT_EQ(IsCenterLineEntity(e), c.centre) << c.classNo << "." << c.variant;
    if (c.centre) centres.push_back(e);
    LinkEntityChain(&chain, e);
  }
  EXPECT_FALSE(IsCenterLineEntity(nullptr));
  // Five of the nine cases are centre lines, so five entities move to `out_` and four stay in the
  // chain.
  EXPECT_EQ(ExtractCenterLines(&chain, &out_), static_cast<int>(centres.size()));
  for (Index* e = chain; e != nullptr; e = e->next) EXPECT_FALSE(IsCenterLineEntity(e));
  size_t n = 0;
  for (Index* e = out_; e != nullptr; e = e->next, ++n) EXPECT_TRUE(IsCenterLineEntity(e));
  EXPECT_EQ(n, centres.size());
  FreeEntityChain(chain);
}

TEST_F(ConnectionLookupsTest, RouteProjection) {
  auto routeWith = [](std::initializer_list<std::pair<Point3d, Point3d>> lines) {
    Index* route = AllocEntity();
    for (const auto& [s, e] : lines) {
      PLine l{};
      l.s[0] = s.x, l.s[1] = s.y, l.s[2] = s.z;
      l.e[0] = e.x, l.e[1] = e.y, l.e[2] = e.z;
      EXPECT_EQ(AddSubrecords(route, kKindPline, {&l}), 0);
    }
    return route;
  };
  auto marks = [](const Index* e) {
    std::vector<double> xs;
    MeasurePntRecord m{};
    // Subrecord numbers start at 1, and the first failing read ends the list.
    for (int32_t n = 1; GetSubrecord(e, kKindMeasurepnt, n, &m) == 0; ++n) xs.push_back(m.p[0]);
    return xs;
  };
  auto entityWith = [](std::initializer_list<Point3d> points) {
    Index* e = AllocEntity();
    for (const Point3d& p : points) {
      MeasurePntRecord m{};
      m.p[0] = p.x, m.p[1] = p.y, m.p[2] = p.z;
      EXPECT_EQ(AddSubrecords(e, kKindMeasurepnt, {&m}), 0);
    }
    return e;
  };

  // On the line, beyond its end, beside it with its foot inside, before
  // its start.
  Index* route = routeWith({{{0, 0, 0}, {100, 0, 0}}});
  Index* e = entityWith({{50, 0, 0}, {150, 0, 0}, {30, 5, 0}, {-1, 5, 0}});
  EXPECT_EQ(AddRouteProjection(e, route), 0);
  // Points whose foot falls within the line move to the route: 50 lies on it and (30, 5, 0) has
  // its foot at 30. The feet at 150 and -1 are outside 0 to 100, so those points stay with the
  // entity.
  EXPECT_EQ(marks(route), (std::vector<double>{50, 30}));
  EXPECT_EQ(marks(e), (std::vector<double>{150, -1}));
  FreeEntity(route);
  FreeEntity(e);

  // The second line is the one projected on.
  route = routeWith({{{0, 0, 0}, {10, 0, 0}}, {{0, 0, 0}, {100, 0, 0}}});
  e = entityWith({{50, 0, 0}});
  // On the first line, 0 to 10, the point at 50 would be outside. It is taken only because the
  // second line reaches 100.
  EXPECT_EQ(AddRouteProjection(e, route), 0);
  EXPECT_EQ(marks(route), (std::vector<double>{50}));
  FreeEntity(route);
  FreeEntity(e);

  // A route shorter than 0.1 takes nothing.
  route = routeWith({{{0, 0, 0}, {0.05, 0, 0}}});
  e = entityWith({{0.02, 0, 0}});
  // The point at 0.02 does lie between the ends 0 and 0.05, so it is the length alone that keeps
  // it out. The call still returns 0.
  EXPECT_EQ(AddRouteProjection(e, route), 0);
  EXPECT_TRUE(marks(route).empty());
  FreeEntity(route);
  FreeEntity(e);
}

TEST(ConnectionLookupsAngles, ParallelOrAntiParallel) {
  constexpr double kDegree = std::numbers::pi / 180.0;
  struct Case {
    double degrees, length;
    bool result;
  };
  // The cases lie on both sides of a 0.1 degree limit: 0.05 passes and 0.2 fails, and near 180 a
  // deviation of 0.05 passes and 0.15 fails. A line of length 0 counts as parallel.
  const Case cases[] = {{0, 5, true},       {0.05, 5, true},   {0.2, 5, false}, {90, 5, false},
                        {179.85, 5, false}, {179.95, 5, true}, {180, 5, true},  {45, 0, true}};
  const Point3d a1{0, 0, 0}, a2{10, 0, 0};
  for (const Case& c : cases) {
    const Point3d b1{3, 4, 0};
    const Point3d b2{3 + c.length * std::cos(c.degrees * kDegree), 4 + c.length * std::sin(c.degrees * kDegree), 0};
    EXPECT_EQ(IsParallelOrAntiParallel(a1, a2, b1, b2), c.result) << c.degrees;
  }
}

TEST_F(ConnectionLookupsTest, RouteMaterialClasses) {
  SetMaterial(r1, 21);
  SetMaterial(r2, 22);
  SetMaterial(s1, 23);
  StoreNetwork();
  SetMaterialClass(21, 3, 0x2000);
  SetMaterialClass(22, 3, 0x4000);
  // 0x2000 is already contained in 0xF000, so the value stored for 23 is 0xF000. Materials 21, 22
  // and 23 all count as flexible, but 22 shares no bit with 0x2000.
  SetMaterialClass(23, 3, 0x2000 | 0xF000);
  chain_ = Copies({r2});
  EXPECT_TRUE(AllRoutesFlexible(b1, chain_)) << "r1 and s1 come from the drawing";
  EXPECT_FALSE(AllRoutesHaveMaterialClass(b1, chain_, 0x2000)) << "r2 is 0x4000 only";
  // The chain's version wins over the drawing's.
  Index* s1Copy = Copies({s1});
  // The stored s1 keeps material 23, which is flexible. This test sets no class for 24, so the
  // false below can only come from the copy in the chain.
  SetMaterial(s1Copy, 24);
  LinkEntityChain(&chain_, s1Copy);
  EXPECT_FALSE(AllRoutesFlexible(b1, chain_));
  // A route that cannot be found is not asked.
  Index* node = AllocEntity();
  MkanRecord link{};
  link.kanidx = MakeEntityId(99999, 1, 1);
  ASSERT_EQ(AddSubrecords(node, kKindMkan, {&link}), 0);
  link.kanidx = Id(r1);
  ASSERT_EQ(AddSubrecords(node, kKindEkan, {&link}), 0);
  // The `mkan` route doesn't exist and is skipped, which leaves r1 with material 21 to decide.
  // With no chain given, r1 is read from the drawing.
  EXPECT_TRUE(AllRoutesFlexible(node, nullptr));
  FreeEntity(node);
}

TEST_F(ConnectionLookupsTest, InsulatedJoint) {
  auto jointOf = [](int32_t partCode) {
    Index* e = AllocEntity();
    JointRecord joint{};
    joint.sno = partCode;
    EXPECT_EQ(AddSubrecords(e, kKindJoint, {&joint}), 0);
    return e;
  };
  Index* none = AllocEntity();
  // An entity without a joint record, like a null one, answers 1.
  EXPECT_EQ(IsInsulatedJoint(none), 1);
  EXPECT_EQ(IsInsulatedJoint(nullptr), 1);
  FreeEntity(none);
  SetDuctileFixedJointPart(501, true);
  SetDummyPart(502, true);
  SetDummyPart(501, true);  // the ductile joint answer comes first
  // 501 is in both tables and gives 0, 502 is only a dummy part and gives 1, and 503 is in neither
  // and gives 0.
  for (const auto& [code, expected] : {std::pair{501, 0}, std::pair{502, 1}, std::pair{503, 0}}) {
    Index* e = jointOf(code);
    EXPECT_EQ(IsInsulatedJoint(e), expected) << code;
    FreeEntity(e);
  }
}

TEST_F(ConnectionLookupsTest, KanshouPartner) {
  Index* p1 = Make(kClassDuct);
  Index* p2 = Make(kClassDuct);
  Index* p3 = Make(kClassDuct);
  Index* direct = Make(kClassDuct);
  Index* wrong = Make(kClassDuct);
  Index* alone = Make(kClassDuct);
  Chain({p1, p2, p3});
  const EntityId nodeId = Id(b2);
  // Only the last member carries an `ino`, so p1 and p2 have to reach b2 through their group
  // links.
  ASSERT_EQ(AddSubrecords(p3, kKindIno, {&nodeId}), 0);
  const EntityId routeId = Id(r1);
  ASSERT_EQ(AddSubrecords(direct, kKindIno, {&routeId}), 0);
  ASSERT_EQ(AddSubrecords(wrong, kKindIno, {&nodeId}), 0);
  StoreNetwork();

  Index* got = nullptr;
  EXPECT_EQ(CollectKanshouPartner(ArgUnitEnt(Id(b1), kClassBranch), &got, 0), 0);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(Id(got), Id(b1));
  // The result is a copy that belongs to the caller. It is freed and set to null before each
  // further call, so the null check after the failing calls means something.
  FreeEntity(got);
  got = nullptr;
  EXPECT_EQ(CollectKanshouPartner(ArgUnitEnt(Id(direct), kClassDuct), &got, 0), 0);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(Id(got), Id(r1));
  FreeEntity(got);
  got = nullptr;
  EXPECT_NE(CollectKanshouPartner(ArgUnitEnt(Id(wrong), kClassDuct), &got, 0), 0) << "ino names no route";
  EXPECT_EQ(CollectKanshouPartner(ArgUnitEnt(Id(alone), kClassDuct), &got, 0), 3);
  EXPECT_EQ(CollectKanshouPartner(ArgUnitEnt(Id(r1), kClassLine), &got, 0), 2);
  EXPECT_EQ(got, nullptr);

  // Through the group, into a chain, once per id.
  for (Index* named : {p1, p2, p1}) {
    // Three calls for two members of one group lead to b2 each time, but `out_` receives it once.
    // TearDown frees it.
    EXPECT_EQ(CollectKanshouPartner(ArgUnitEnt(Id(named), kClassDuct), &out_, 1), 0);
  }
  EXPECT_EQ(Ids(out_), std::multiset<EntityId>{Id(b2)});
}

}  // namespace
