// Display sub-kinds of conveyance entities: route and node variants from
// material classes, duct fitting variants, chain variants and the marks of
// pipe joints.
#include "parts/material_classes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/entity_helpers.h"
#include "parts/fitting_work_record.h"
#include "store/entity_classes.h"
#include "tests/parts/drawing_network_support.h"

namespace {

using drawingtest::DrawingFixture;

// Plain drawing classes. SetChainSubKinds may turn lines and arcs into centre lines of a duct or
// pipe, while text keeps its class and variant.
constexpr int32_t kClassLineEntity = 51;
constexpr int32_t kClassArcEntity = 53;
constexpr int32_t kClassTextEntity = 56;

// Material codes with the classes the family's tables give them.
constexpr int32_t kRect = 101;       // rectangular duct
constexpr int32_t kRound = 102;      // round duct
constexpr int32_t kRoundFlex = 103;  // round flexible duct
constexpr int32_t kRoundSp = 104;    // special round duct
constexpr int32_t kRefrig = 105;     // refrigerant pipe
constexpr int32_t kLead = 106;       // lead pipe
constexpr int32_t kPoly = 107;       // poly pipe
constexpr int32_t kSteel = 108;      // plain pipe (no class registered)
// Carries a rectangular class bit as well as the flexible flag, to show that the rectangular class
// decides before the flag.
constexpr int32_t kRectFlex = 109;   // rectangular and flagged flexible
// Part codes (kind 0).
constexpr int32_t kPartRect = 201;
constexpr int32_t kPartRound = 202;
constexpr int32_t kPartPipe = 203;
// Combines a rectangular bit (0x100) with the round bit (0x8000) to test which of them is looked
// at first.
constexpr int32_t kPartBoth = 204;

// Registers one set of material and part classes for the tests and offers two sorts of entities:
// those from Make, which tests place in the drawing with StoreAll, and loose ones linked into
// chain_, which the fixture frees itself.
class MaterialClassesTest : public DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    // The second argument is the kind under which a code is registered: 3 for materials, 0 for
    // parts. A lookup under the other kind does not find the code, which the node variant test
    // relies on.
    SetMaterialClass(kRect, 3, 0x100);
    SetMaterialClass(kRound, 3, 0x1000);
    SetMaterialClass(kRoundFlex, 3, 0x2000);
    SetKanzaiFlags(kRoundFlex, kKanzaiDuctFlexGroup);
    SetMaterialClass(kRoundSp, 3, 0x4000);
    SetKanzaiFlags(kRoundSp, kKanzaiDuctMaruSp);
    SetKanzaiFlags(kRefrig, kKanzaiHaikanReibaikan);
    SetKanzaiFlags(kLead, kKanzaiHaikanEnkan);
    SetKanzaiFlags(kPoly, kKanzaiHaikanPorikan);
    SetMaterialClass(kRectFlex, 3, 0x200);
    SetKanzaiFlags(kRectFlex, kKanzaiDuctFlexGroup);
    SetMaterialClass(kPartRect, 0, 0x400);
    SetMaterialClass(kPartRound, 0, 0x8000);
    SetMaterialClass(kPartPipe, 0, 0x8);
    SetMaterialClass(kPartBoth, 0, 0x8100);
  }
  // Frees the loose chain before the base class takes the drawing down. chain_ is null in tests
  // that build no chain, so the call must accept null.
  void TearDown() override {
    FreeEntityChain(chain_);
    DrawingFixture::TearDown();
  }

  // Sets the record that carries the part code in its first value and the material in its fourth.
  // It replaces an earlier one, so a test can change an entity's material by calling it again. A
  // failed assertion leaves only this helper, not the calling test.
  static void SetJktype(Index* e, int32_t partCode, int32_t material) {
    JktypeRecord jk{{partCode, 0, 0, material, 0, 0}};
    ASSERT_EQ(SetSubrecords(e, kKindJktype, {&jk}), 0);
  }

  // A stored route of the material.
  Index* StoredRoute(int32_t material) {
    Index* route = Make(kClassRoute);
    SetJktype(route, 0, material);
    return route;
  }

  // A node naming the routes: the first as `mkan`, the rest as `ekan`.
  Index* Node(const std::vector<const Index*>& routes, uint16_t variant = 0, int32_t partCode = kPartPipe) {
    // The ids of the routes are taken here, before StoreAll, so a route must already have its id
    // when the node is built. An empty list gives a node without any route record.
    Index* node = Make(kClassBranch, variant);
    SetJktype(node, partCode, 0);
    for (size_t i = 0; i < routes.size(); ++i) {
      MkanRecord record{};
      record.kanidx = Id(routes[i]);
      // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
      // function that returns a pointer.
      EXPECT_EQ(AddSubrecords(node, i == 0 ? kKindMkan : kKindEkan, {&record}), 0);
    }
    return node;
  }

  // A loose entity put at the end of chain_ (so chain order = call order).
  Index* Loose(int32_t classNo, uint16_t variant = 0) {
    // Ownership passes to chain_: the first entity becomes its head and later ones are linked to
    // the tail in both directions. Tests must not free the returned pointer on its own.
    Index* e = AllocEntity();
    e->classNo = static_cast<uint16_t>(classNo);
    e->variant = variant;
    if (chain_ == nullptr) {
      chain_ = e;
    } else {
      Index* tail = GetChainTail(chain_);
      tail->next = e;
      e->prev = tail;
    }
    return e;
  }

  static void SetStyle(Index* e, int32_t pen, const char* lineType) {
    const StyleRecord style{static_cast<uint32_t>(MakeStyleCode(pen, lineType))};
    ASSERT_EQ(AddSubrecords(e, kKindStyle, {&style}), 0);
  }

  // Head of the loose chain, owned by the fixture. A test that rebuilds the chain must free it and
  // set this back to null, or Loose would append to freed entities.
  Index* chain_ = nullptr;
};

TEST_F(MaterialClassesTest, RouteAndNodeVariantsOfMaterials) {
  struct Case {
    int32_t material;
    uint16_t route;
  };
  // The special round duct gets the same 4 as the plain round one, while flexible round duct has
  // its own 66. Steel has no registered class and falls back to 1.
  const Case cases[] = {
      {kRect, 3},   {kRectFlex, 3}, {kRound, 4}, {kRoundFlex, 66}, {kRoundSp, 4},
      {kRefrig, 2}, {kLead, 67},    {kPoly, 68}, {kSteel, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(GetConveyanceKind(c.material, 5), c.route) << c.material;

  EXPECT_EQ(GetBranchNodeVariant(kPartRect, 0), 7);
  EXPECT_EQ(GetBranchNodeVariant(kPartRound, 0), 8);
  EXPECT_EQ(GetBranchNodeVariant(kPartBoth, 0), 7) << "rectangular bits decide first";
  // A part with neither rectangular nor round bits gets 5, the same answer as a code without any
  // part class.
  EXPECT_EQ(GetBranchNodeVariant(kPartPipe, 0), 5);
  EXPECT_EQ(GetBranchNodeVariant(kRect, 0), 5) << "a material class (kind 3) is not a part class";

  Index* e = AllocEntity();
  SetEntitySubKind(42, e);
  EXPECT_EQ(e->variant, 42);
  // A null entity is accepted and ignored.
  SetEntitySubKind(7, nullptr);
  FreeEntity(e);
}

TEST_F(MaterialClassesTest, DuctSubKindsByFittingKind) {
  struct Case {
    int kind;
    uint16_t variant;
    uint16_t head;
  };
  // Kinds 3, 8 and 17 have a variant of their own but share head 35. Kinds 1, 2, 10 and 15 get 18
  // and 35, the same pair as an unregistered duct type.
  const Case cases[] = {
      {4, 14, 31},  {14, 15, 32}, {11, 16, 33}, {6, 17, 34}, {9, 19, 36},  {13, 20, 37},
      {12, 21, 38}, {5, 22, 39},  {3, 51, 35},  {8, 52, 35}, {7, 53, 54},  {16, 63, 64},
      {17, 65, 35}, {18, 78, 79}, {1, 18, 35},  {2, 18, 35}, {10, 18, 35}, {15, 18, 35},
  };
  for (const Case& c : cases) {
    // The offset keeps the duct type number apart from its kind, so a mix-up of the two would
    // fail. Type 1003, registered here with kind 3, is used again for the chain below.
    const int32_t ductType = 1000 + c.kind;
    SetDuctTypeKind(ductType, c.kind);
    // Reset for each row so that a value left by the previous one cannot satisfy the check.
    uint16_t variant = 0;
    uint16_t head = 0;
    GetDuctSubKinds(ductType, &variant, &head);
    EXPECT_EQ(variant, c.variant) << "kind " << c.kind;
    EXPECT_EQ(head, c.head) << "kind " << c.kind;
  }
  uint16_t variant = 0;
  uint16_t head = 0;
  GetDuctSubKinds(999, &variant, &head);
  EXPECT_EQ(variant, 18) << "unknown duct type";
  EXPECT_EQ(head, 35);

  // Through a chain: the hopper gets 51 and the default head variant.
  Index* duct = Loose(kClassDuct);
  Index* head_ = Loose(kClassPartHead);
  SetChainSubKindsByDuctType(1003, chain_);
  EXPECT_EQ(duct->variant, 51);
  EXPECT_EQ(head_->variant, 35);
}

TEST_F(MaterialClassesTest, ChainSubKindsByClass) {
  // The `real` subrecord is what marks a duct entity as a reinforcing flange: it gets 57 instead
  // of the variant passed in.
  Index* flange = Loose(kClassDuct);
  const double real = 1.0;
  ASSERT_EQ(AddSubrecords(flange, kKindReal, {&real}), 0);
  Index* duct = Loose(kClassDuct, 3);
  Index* head = Loose(kClassPartHead);
  Index* centre = Loose(kClassLineEntity);
  // Pen 3 with the dot-dashed line type makes a line or an arc a centre line; the solid line with
  // pen 1 below stays as it is.
  SetStyle(centre, 3, "dotdashed");
  Index* arc = Loose(kClassArcEntity);
  SetStyle(arc, 3, "dotdashed");
  Index* portLine = Loose(kClassLineEntity);  // a line with `jsize` is a port line
  SetStyle(portLine, 3, "dotdashed");
  // The record is left zeroed, since its presence alone keeps the line from being taken for a
  // centre line.
  const JsizeRecord jsize{};
  ASSERT_EQ(AddSubrecords(portLine, kKindJsize, {&jsize}), 0);
  Index* solidLine = Loose(kClassLineEntity);
  SetStyle(solidLine, 1, "solid");
  Index* text = Loose(kClassTextEntity, 4);
  Index* pipe = Loose(kClassPipe, 2);

  // The first variant goes to entities of the given class, the second to part heads. Centre lines
  // get neither: they change class and receive the fixed variant 81 for ducts or 82 for pipes.
  SetChainSubKinds(kClassDuct, 13, 48, chain_);
  EXPECT_EQ(flange->variant, 57) << "reinforcing flange";
  EXPECT_EQ(duct->variant, 13);
  EXPECT_EQ(head->variant, 48);
  EXPECT_EQ(centre->classNo, kClassDuct);
  EXPECT_EQ(centre->variant, 81);
  EXPECT_EQ(arc->classNo, kClassDuct);
  EXPECT_EQ(arc->variant, 81);
  EXPECT_EQ(portLine->classNo, kClassLineEntity);
  EXPECT_EQ(solidLine->classNo, kClassLineEntity);
  EXPECT_EQ(text->classNo, kClassTextEntity);
  EXPECT_EQ(text->variant, 4);
  EXPECT_EQ(pipe->variant, 2) << "another conveyance class is left alone";

  // Pipe class: a `real` does not make a flange; centre lines (already 81,
  // so still centre lines) become pipe centre lines.
  SetChainSubKinds(kClassPipe, 9, 30, chain_);
  // This second pass works on the chain as the first one left it, so the order of the calls
  // matters: the centre line enters as a duct entity with 81 and leaves as a pipe entity with 82.
  EXPECT_EQ(pipe->variant, 9);
  EXPECT_EQ(head->variant, 30);
  EXPECT_EQ(centre->classNo, kClassPipe);
  EXPECT_EQ(centre->variant, 82);
  EXPECT_EQ(flange->classNo, kClassDuct);

  // Any other class leaves centre lines alone.
  SetChainSubKinds(kClassRoute, 1, 31, chain_);
  EXPECT_EQ(centre->classNo, kClassPipe);
  EXPECT_EQ(centre->variant, 82);
  // Part heads take the new head variant even when the class has no centre lines of its own.
  EXPECT_EQ(head->variant, 31);
  SetChainSubKinds(kClassDuct, 13, 48, nullptr);  // an empty chain is accepted
}

TEST_F(MaterialClassesTest, ChainSubKindsByMaterial) {
  struct Case {
    int32_t material;
    int32_t classNo;
    uint16_t variant;
  };
  // The material picks both the class that changes and its variant: 13 is the common duct value,
  // with 49 for special round and 77 for flexible duct. Pipes get 76 for lead, 73 for poly and
  // refrigerant, and 9 otherwise.
  const Case cases[] = {
      {kRoundSp, kClassDuct, 49}, {kRoundFlex, kClassDuct, 77}, {kRect, kClassDuct, 13},   {kRound, kClassDuct, 13},
      {kLead, kClassPipe, 76},    {kPoly, kClassPipe, 73},      {kRefrig, kClassPipe, 73}, {kSteel, kClassPipe, 9},
  };
  for (const Case& c : cases) {
    // Each row needs a fresh chain, because the variants written for the previous material would
    // hide a call that changes nothing.
    FreeEntityChain(chain_);
    chain_ = nullptr;
    Index* pipe = Loose(kClassPipe, 1);
    Index* duct = Loose(kClassDuct, 1);
    Index* head = Loose(kClassPartHead, 1);
    SetChainSubKindsByMaterial(c.material, 0, chain_);
    // One entity of the two must change and the other must keep its starting 1, which no row
    // expects as a result.
    EXPECT_EQ((c.classNo == kClassDuct ? duct : pipe)->variant, c.variant) << c.material;
    EXPECT_EQ((c.classNo == kClassDuct ? pipe : duct)->variant, 1) << c.material;
    EXPECT_EQ(head->variant, 48) << c.material;
  }
}

TEST_F(MaterialClassesTest, NodeVariantFromItsRoutes) {
  Index* flex1 = StoredRoute(kRoundFlex);
  Index* flex2 = StoredRoute(kRoundFlex);
  Index* lead1 = StoredRoute(kLead);
  Index* lead2 = StoredRoute(kLead);
  Index* poly1 = StoredRoute(kPoly);
  Index* poly2 = StoredRoute(kPoly);
  Index* refrig1 = StoredRoute(kRefrig);
  Index* refrig2 = StoredRoute(kRefrig);
  Index* steel = StoredRoute(kSteel);
  struct Case {
    const char* what;
    std::vector<const Index*> routes;
    uint16_t variant;
    int32_t partCode;
    uint16_t expected;
  };
  // A node whose routes all share a special material gets that material's variant; otherwise its
  // part code decides, as with two flexible routes and a lead one, which give 7. A valve branch
  // (variant 6) still becomes 69 or 70 for flexible or lead routes, but keeps 6 for poly ones.
  // Without routes the answer is 0.
  const std::vector<Case> cases = {
      {"two flexible and a lead", {flex1, flex2, lead1}, 0, kPartRect, 7},
      {"all flexible", {flex1, flex2}, 6, kPartPipe, 69},
      {"all lead", {lead1, lead2}, 6, kPartPipe, 70},
      {"valve branch keeps 6", {poly1, poly2}, 6, kPartPipe, 6},
      {"all poly", {poly1, poly2}, 0, kPartPipe, 71},
      {"all refrigerant", {refrig1, refrig2}, 0, kPartPipe, 72},
      {"mixed, round part", {poly1, steel}, 0, kPartRound, 8},
      {"mixed, pipe part", {refrig1, steel}, 0, kPartPipe, 5},
      {"no routes", {}, 6, kPartPipe, 0},
  };
  std::vector<Index*> nodes;
  // All nodes are built first and stored together, since the lookups below get no chain and can
  // find the routes only in the drawing.
  for (const Case& c : cases) nodes.push_back(Node(c.routes, c.variant, c.partCode));
  StoreAll();
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(GetNodeVariantByRoutes(nodes[i], nullptr), cases[i].expected) << cases[i].what;
  }
  EXPECT_EQ(GetNodeVariantByRoutes(nullptr, nullptr), 0);
}

TEST_F(MaterialClassesTest, NodeRoutesFoundInTheChainOrNowhere) {
  Index* stored = StoredRoute(kLead);
  Index* node = Node({stored}, 0, kPartPipe);
  StoreAll();
  // A work route that only the chain holds, and an id that nothing holds.
  Index* work = Loose(kClassRoute);
  // The number must be set before Id(work) is taken below, because the node's record refers to the
  // route by that id.
  work->no = 900001;
  SetJktype(work, 0, kLead);
  Index* copy = nullptr;
  // The extra route records go on a copy that belongs to the test and is freed at its end; the
  // stored node keeps its single route.
  ASSERT_EQ(CopyEntityByNumber(Id(node), &copy), 0);
  MkanRecord record{};
  record.kanidx = Id(work);
  ASSERT_EQ(AddSubrecords(copy, kKindEkan, {&record}), 0);
  record.kanidx = 0;  // skipped
  ASSERT_EQ(AddSubrecords(copy, kKindEkan, {&record}), 0);
  record.kanidx = MakeEntityId(900002, 1, 1);  // found nowhere: not counted
  ASSERT_EQ(AddSubrecords(copy, kKindEkan, {&record}), 0);
  // Two of the four references count, the stored lead route and the lead route in the chain. The
  // zero id and the unknown one are passed over without breaking "all lead".
  EXPECT_EQ(GetNodeVariantByRoutes(copy, chain_), 70);
  // Without the chain the work route is not found either: the stored one
  // alone is still all lead.
  EXPECT_EQ(GetNodeVariantByRoutes(copy, nullptr), 70);
  // A poly route in the chain under the work route's id breaks "all lead".
  SetJktype(work, 0, kPoly);
  // Lead from the drawing and poly from the chain are now mixed, so the pipe part code gives 5.
  EXPECT_EQ(GetNodeVariantByRoutes(copy, chain_), 5);
  FreeEntity(copy);
}

TEST_F(MaterialClassesTest, NodeVariantFromWorkRecords) {
  Index* node = Make(kClassBranch);
  SetJktype(node, kPartRound, 0);
  struct Case {
    const char* what;
    std::vector<int32_t> materials;  // 0 = empty slot
    uint16_t nodeVariant;
    uint16_t expected;
  };
  // Empty slots may lie between filled ones and do not spoil an "all" result. For a valve branch
  // with poly pipes these functions return 0, where GetNodeVariantByRoutes returned the 6 itself.
  const Case cases[] = {
      {"no slot", {0, 0, 0, 0}, 0, 0},
      {"all flexible", {kRoundFlex, 0, kRoundFlex, 0}, 6, 69},
      {"all lead", {kLead, kLead, 0, 0}, 0, 70},
      {"valve branch left as is", {kPoly, kPoly, 0, 0}, 6, 0},
      {"all poly", {kPoly, 0, kPoly, kPoly}, 0, 71},
      {"all refrigerant", {kRefrig, 0, kRefrig, 0}, 0, 72},
      {"mixed", {kSteel, 0, kPoly, 0}, 0, 8},
  };
  for (const Case& c : cases) {
    FittingWorkRecord fitting{};
    JointWorkRecord joint{};
    // Differs on purpose from the node's round part code, so that the mixed row shows which record
    // each function falls back on: 8 from the node, 7 from the joint.
    joint.jointType[0] = kPartRect;
    for (int i = 0; i < 4; ++i) {
      if (c.materials[i] == 0) continue;
      // Any non-zero id marks the slot as used; no route with this id is stored, so the material
      // must come from the record itself.
      fitting.routes[i].routeId = static_cast<EntityId>(i + 1);
      fitting.routes[i].material = c.materials[i];
      joint.ports[i].routeId = static_cast<EntityId>(i + 1);
      joint.ports[i].routeType[3] = c.materials[i];
    }
    node->variant = c.nodeVariant;
    EXPECT_EQ(GetBranchSubKindByRoutes(node, fitting), c.expected) << c.what;
    // The joint's fallback is its own part code (rectangular here).
    const uint16_t jointExpected = c.expected == 8 ? 7 : c.expected;
    EXPECT_EQ(GetJointNodeVariant(node, joint), jointExpected) << c.what;
    EXPECT_EQ(GetBranchSubKindByRoutes(nullptr, fitting), 0);
    EXPECT_EQ(GetJointNodeVariant(nullptr, joint), 0);
  }
}

TEST_F(MaterialClassesTest, ConnectionMarksOfPipeJoints) {
  struct Case {
    const char* what;
    uint16_t nodeVariant;
    int32_t partCode;
    int32_t jointNumber;
    const char* fileWord;
    int32_t classNo;  // class of the chain entity that changes
    uint16_t variant;
    uint16_t head;
    uint16_t nodeAfter;
  };
  // The joint number is looked at first: -4 is a connection, and on a valve branch a positive
  // number is a row. Only after that does the file word count, and only on ordinary nodes, where
  // "bendo" must match in full: "bend" gives the plain joint value 11. A valve branch that is
  // neither row nor connection loses its 6 and takes the variant of its part code.
  const Case cases[] = {
      {"valve, duct, row", 6, kPartRect, 2, "non", kClassDuct, 0, 28, 6},
      {"valve, duct, connection", 6, kPartRect, -4, "non", kClassDuct, 0, 30, 6},
      {"valve, duct, other", 6, kPartRect, 0, "non", kClassDuct, 50, 29, 7},
      {"valve, pipe, row", 6, kPartPipe, 1, "bendo", kClassPipe, 10, 28, 6},
      {"valve, pipe, connection", 6, kPartPipe, -4, "non", kClassPipe, 12, 30, 6},
      {"valve, round duct, other", 6, kPartRound, -1, "non", kClassDuct, 50, 29, 8},
      {"valve, plain pipe, other", 6, kPartPipe, -1, "non", kClassPipe, 11, 29, 5},
      {"node, duct, connection", 5, kPartRect, -4, "bendo", kClassDuct, 0, 30, 5},
      {"node, duct, bend", 5, kPartRect, 3, "bendo", kClassDuct, 75, 29, 5},
      {"node, duct, joint", 5, kPartRect, 3, "tee", kClassDuct, 50, 29, 5},
      {"node, pipe, connection", 5, kPartPipe, -4, "non", kClassPipe, 12, 30, 5},
      {"node, pipe, bend", 5, kPartPipe, 0, "bendo", kClassPipe, 74, 29, 5},
      {"node, pipe, joint", 5, kPartPipe, 7, "bend", kClassPipe, 11, 29, 5},
  };
  for (const Case& c : cases) {
    FreeEntityChain(chain_);
    chain_ = nullptr;
    // The three entities start at 1, a value that no row expects, so both a change to 0 and an
    // untouched entity can be told apart.
    Index* pipe = Loose(kClassPipe, 1);
    Index* duct = Loose(kClassDuct, 1);
    Index* head = Loose(kClassPartHead, 1);
    Index* node = AllocEntity();
    node->classNo = kClassBranch;
    node->variant = c.nodeVariant;
    JointWorkRecord record{};
    record.jointType[0] = c.partCode;
    record.jointNumber = c.jointNumber;
    std::snprintf(record.fileWord, sizeof record.fileWord, "%s", c.fileWord);
    SetConnectionMark(node, record, chain_);
    Index* changed = c.classNo == kClassDuct ? duct : pipe;
    Index* kept = c.classNo == kClassDuct ? pipe : duct;
    EXPECT_EQ(changed->variant, c.variant) << c.what;
    EXPECT_EQ(kept->variant, 1) << c.what;
    EXPECT_EQ(head->variant, c.head) << c.what;
    EXPECT_EQ(node->variant, c.nodeAfter) << c.what;
    // The node is never linked into chain_, so it has to be freed separately in each pass.
    FreeEntity(node);
  }
}

TEST_F(MaterialClassesTest, ConnectionMarkNodeFromPortsAndWithoutNode) {
  Index* pipe = Loose(kClassPipe, 1);
  Index* node = AllocEntity();
  node->classNo = kClassBranch;
  node->variant = 5;
  JointWorkRecord record{};
  record.jointType[0] = kPartPipe;
  record.jointNumber = 1;
  // Copies the whole field so that no terminator ends up in it. The literal has 11 characters
  // before its own terminator, so the field must not be longer than that for the case to hold.
  std::memcpy(record.fileWord, "bendoXXXXXX", sizeof record.fileWord);  // not terminated
  record.ports[0].routeId = 1;
  record.ports[0].routeType[3] = kLead;
  // Slot 1 stays empty between two lead ports, and the node still counts as all lead.
  record.ports[2].routeId = 2;
  record.ports[2].routeType[3] = kLead;
  SetConnectionMark(node, record, chain_);
  // Joint number 1 would be a row on a valve branch and give 10; this node has variant 5, so it is
  // treated as an ordinary joint.
  EXPECT_EQ(pipe->variant, 11) << "a file word filling its field is not \"bendo\"";
  EXPECT_EQ(node->variant, 70) << "the ports' material decides the node";

  // The pipe already holds 11 from the call above, so this checks that a missing node neither
  // fails nor leads to a different mark.
  SetConnectionMark(nullptr, record, chain_);  // no node: only the chain
  EXPECT_EQ(pipe->variant, 11);
  FreeEntity(node);
}

}  // namespace
