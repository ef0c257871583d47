// Element transfer of the automatic architecture: groups hanging on a
// system's lines and crossings move into the block by role, and lines,
// slabs, ceilings, steel and opening part heads take their output state.
#include "convert_arch_elec/auto_arch_transfer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/convert_arch_elec/auto_arch_indexed_store.h"

namespace {

using autoarch::AutoArchIndexedStoreTest;
using autoarch::Commit;
using autoarch::LayerOf;
using autoarch::Live;
using autoarch::MakeEntity;

// Both are layer numbers. Results land on the block number plus an offset, so a wall of offset 10
// is expected on layer 1035. The largest offset used here gives 1059, far inside the 16 bits that
// the layer helpers keep.
constexpr int32_t kAutoArchTransferSource = 25;
constexpr int32_t kAutoArchTransferBlock = 1025;
// This is the style that stands for "same as the role's". A member's own record of this value is
// expected to go, while one of 0x0303 has to survive, so the two values must stay different.
constexpr uint32_t kRoleStyle = 0x0201;

int32_t AutoArchTransferClassOf(const Index* e) {
  int32_t classNo = 0;
  EXPECT_EQ(GetEntityClass(e, &classNo), 0);
  return classNo;
}

// Reads the entity it is handed, so it also works on copies that are not in the store. LayerOf
// looks up the stored version by id instead, and comparing the two shows whether a move has been
// stored yet. Both keep the low 16 bits.
int32_t LayerOfEntity(const Index* e) {
  int32_t layer = 0;
  EXPECT_EQ(GetEntityLayer(e, &layer), 0);
  return layer & 0xffff;
}

// Counts from the given entity forward along next, so it needs the head of a chain. Null counts as
// 0, which lets the tests pass an output that stayed empty.
int ChainLength(const Index* chain) {
  int n = 0;
  for (; chain != nullptr; chain = chain->next) ++n;
  return n;
}

// The record type is deduced from the argument, and nothing here checks it against the kind.
// Callers therefore spell out the width of plain numbers, as in int32_t{1} or uint32_t{88888}, and
// write 2.0 for a real.
template <typename T>
void Put(Index* e, int32_t kind, const T& data) {
  EXPECT_EQ(AddSubrecords(e, kind, {&data}), 0);
}

// An uncommitted class 51 member on the source layer with mode number 6, where MakeEntity would
// default to 2. The flag decides whether the transfer counts it as a flagged line: the tests use 4
// for yes and 0 for no. Different y values keep several lines of one group apart.
Index* LineMember(uint8_t flag, double y = 0.0) {
  Index* e = MakeEntity(51, kAutoArchTransferSource, 1, 6);
  PLine line{};
  line.atr = flag;
  line.s[1] = line.e[1] = y;
  line.e[0] = 1000;
  Put(e, kKindPline, line);
  return e;
}

// An uncommitted member with one rectangle whose geometry stays zero, because the tests look at
// its class, layer and flag rather than its shape. The caller picks the class, so the same helper
// serves wall, slab, ceiling and steel groups.
Index* SectionMember(int32_t classNo, uint8_t flag) {
  Index* e = MakeEntity(classNo, kAutoArchTransferSource, 1, 6);
  SRectangle2 box{};
  box.atr = flag;
  Put(e, kKindSrectangle2, box);
  return e;
}

// Numbers the members, links them as one group and commits them; the ids in
// member order (the first names the group).
std::vector<EntityId> AutoArchTransferCommitGroup(std::vector<Index*> members) {
  // Linking runs from the last member to the first so that the first one given ends up as the
  // head. Tests rely on this when they use ids[0] as the id of the group.
  Index* chain = nullptr;
  for (auto it = members.rbegin(); it != members.rend(); ++it) LinkEntityChain(&chain, *it);
  EXPECT_EQ(AssignEntityNumbers(chain), 0);
  EXPECT_EQ(SetGroupLinks(chain), 0);
  // The ids are collected after numbering, since they do not exist before, and ahead of the
  // commit, while the chain is still the helper's own to walk.
  std::vector<EntityId> ids;
  for (Index* e = chain; e != nullptr; e = e->next) ids.push_back(EntityIdOf(*e));
  EXPECT_EQ(AddEntityChain(chain), 0);
  return ids;
}

// A grid line copy (class 83) with one reference subrecord.
template <typename T>
Index* LineWithRef(int32_t kind, const T& ref, int32_t classNo = 83) {
  // The line spans floor 0 to 3000 and is left uncommitted. Tests pass it to Add and hand chain_
  // to the function under test, but keep the pointer, because dropped references are checked on
  // this very object.
  Index* e = autoarch::MakeArchLine(classNo, kAutoArchTransferSource, 0, 3000);
  Put(e, kind, ref);
  return e;
}

// Also used for the beam references of kKindUpbzino and kKindDnbzino. It holds the full id,
// whereas crossing and steel references are built from ShortEntityId.
KbzinoRecord WallRef(int32_t kind, EntityId id) {
  KbzinoRecord r{};
  r.type = kind;
  r.ino = id;
  return r;
}

using AutoArchTransferTest = AutoArchIndexedStoreTest;

TEST_F(AutoArchTransferTest, KindTablesSelectTheLayerOffsets) {
  // In these kinds the low hex digit is 2 and the high digit picks the offset: 0x12 gives 10 and
  // 0x72 gives 15. High digit 6 maps to 0, the block layer itself, and the digits 8 and 15 fall
  // back to 9, the same as digit 0.
  const int walls[][2] = {{0x02, 9},  {0x12, 10}, {0x22, 11}, {0x32, 12}, {0x42, 13},
                          {0x52, 14}, {0x62, 0},  {0x72, 15}, {0x82, 9},  {0xF2, 9}};
  for (const auto& w : walls) EXPECT_EQ(WallKindLayerOffset(w[0]), w[1]) << w[0];
  // Written in hex the four known beam kinds are 0x03, 0x13, 0x23 and 0x33, and their offsets do
  // not rise with the kind. The result -1 means no offset is known; it must not be added to a
  // layer number.
  const int beams[][2] = {{3, 20}, {19, 22}, {35, 19}, {51, 21}, {4, -1}, {0, -1}};
  for (const auto& b : beams) EXPECT_EQ(BeamKindLayerOffset(b[0]), b[1]) << b[0];
}

TEST_F(AutoArchTransferTest, WallGroupOfKindSixGoesToTheFirstLayer) {
  Index* plain = LineMember(0);
  const int32_t colour = 5;
  Put(plain, kKindColor, colour);
  Put(plain, kKindStyle, StyleRecord{kRoleStyle});
  Index* styled = SectionMember(62, 0);
  Put(styled, kKindStyle, StyleRecord{0x0303});
  const std::vector<EntityId> ids = AutoArchTransferCommitGroup({plain, styled});
  Add(LineWithRef(kKindKbzino, WallRef(0x62, ids[0])));
  // Kind 0x62 has offset 0 and entry 0 of the table carries the role's style. The class 51 member
  // has that same style and loses it; the class 62 member has 0x0303 and keeps it.
  int32_t table[50] = {};
  table[0] = static_cast<int32_t>(kRoleStyle);
  Index* references = nullptr;
  Index* elements = nullptr;
  EXPECT_EQ(TransferElementMembers(kAutoArchTransferBlock, table, chain_, nullptr, nullptr, &references, &elements),
            kArchGroupsFound);
  EXPECT_EQ(references, nullptr);
  ASSERT_EQ(ChainLength(elements), 2);
  for (Index* e = elements; e != nullptr; e = e->next) {
    EXPECT_EQ(LayerOfEntity(e), kAutoArchTransferBlock);
    EXPECT_EQ(CountSubrecords(e, kKindColor), 0);
    // The style equal to the role's goes; another stays.
    EXPECT_EQ(CountSubrecords(e, kKindStyle), AutoArchTransferClassOf(e) == 51 ? 0 : 1);
  }
  // Copies only: the stored group stays where it was until the caller stores.
  EXPECT_EQ(LayerOf(ids[0]), kAutoArchTransferSource);
  // The returned members are copies that belong to the test, so it frees them. The line itself
  // stays in chain_ with the fixture.
  FreeEntityChain(elements);
}

// A figure needs exactly two flagged lines: one is too few to span it, and three give none either.
// The extra line at y 999 has flag 0 and must not be counted, otherwise the case with one flagged
// line would yield a figure.
TEST_F(AutoArchTransferTest, TwoFlaggedLinesMakeOneReferenceFigure) {
  struct Case {
    int flaggedLines;
    int figures;
  };
  for (const Case c : {Case{1, 0}, Case{2, 1}, Case{3, 0}}) {
    SCOPED_TRACE(c.flaggedLines);
    // Each round needs a fresh store and an empty chain_. Tearing down first and setting up again
    // keeps the calls paired, because the framework has already done one SetUp and will do the
    // last TearDown.
    TearDown();
    SetUp();
    std::vector<Index*> members;
    for (int i = 0; i < c.flaggedLines; ++i) members.push_back(LineMember(4, 100.0 * i));
    members.push_back(LineMember(0, 999));
    const std::vector<EntityId> ids = AutoArchTransferCommitGroup(members);
    Add(LineWithRef(kKindKbzino, WallRef(0x12, ids[0])));
    Index* references = nullptr;
    Index* elements = nullptr;
    EXPECT_EQ(TransferElementMembers(kAutoArchTransferBlock, nullptr, nullptr, chain_, nullptr, &references, &elements),
              kArchGroupsFound | kArchFlaggedLines);
    ASSERT_EQ(ChainLength(references), c.figures);
    if (references != nullptr) {
      int32_t mode = 0;
      int32_t modeno = 0;
      EXPECT_EQ(GetEntityMode(references, &mode, &modeno), 0);
      EXPECT_EQ(AutoArchTransferClassOf(references), 58);
      EXPECT_EQ(modeno, 6);
      // Kind 0x12 has offset 10, so the figure goes to the same layer as the wall it stands for,
      // 1035.
      EXPECT_EQ(LayerOfEntity(references), kAutoArchTransferBlock + 10);
      SLine2 section{};
      ASSERT_EQ(GetSubrecord(references, kKindSline2, 1, &section), 0);
      // Each end is one of the two lines, centred on its middle.
      EXPECT_DOUBLE_EQ(section.s[0].o[0], 500);
      // The flagged lines run from x 0 to 1000 at y 0 and y 100. That gives the middle 500, the
      // two y values 0 and 100, and the width 1000 checked here.
      EXPECT_DOUBLE_EQ(section.s[0].o[1], 0);
      EXPECT_DOUBLE_EQ(section.s[1].o[1], 100);
      EXPECT_DOUBLE_EQ(section.s[1].w, 1000);
      EXPECT_DOUBLE_EQ(section.s[0].z[1], 1);
    }
    FreeEntityChain(references);
    FreeEntityChain(elements);
  }
}

// Neither number was ever given out in this store. With two such references on one line, the walk
// has to go on correctly after removing the first, or the second would remain. The result is 0
// because no group was found.
TEST_F(AutoArchTransferTest, DanglingWallReferenceIsRemoved) {
  Index* line = LineWithRef(kKindKbzino, WallRef(0x02, 987654));
  Put(line, kKindKbzino, WallRef(0x02, 987655));
  Add(line);
  Index* references = nullptr;
  Index* elements = nullptr;
  EXPECT_EQ(TransferElementMembers(kAutoArchTransferBlock, nullptr, chain_, nullptr, nullptr, &references, &elements),
            0);
  EXPECT_EQ(CountSubrecords(line, kKindKbzino), 0);
  EXPECT_EQ(elements, nullptr);
}

TEST_F(AutoArchTransferTest, StoreFailuresLoseNothingHalfMade) {
  // With ever more store allocations allowed, a wall group is either taken
  // whole or its reference is dropped as one that cannot be followed; the
  // leak check tells that nothing half-made stays behind.
  int taken = 0;
  // The range must reach past the number of allocations a full transfer needs. The closing checks
  // demand both outcomes, so if the transfer grows to need more than 39 allocations, no run
  // succeeds and this limit has to be raised.
  constexpr int kRuns = 40;
  for (int allowed = 0; allowed < kRuns; ++allowed) {
    SCOPED_TRACE(allowed);
    TearDown();
    SetUp();
    const std::vector<EntityId> ids =
        AutoArchTransferCommitGroup({LineMember(4), LineMember(4, 50), SectionMember(62, 0)});
    Index* line = LineWithRef(kKindKbzino, WallRef(0x02, ids[0]));
    Add(line);
    Index* references = nullptr;
    Index* elements = nullptr;
    // The limit is set once the group and the line exist, so it hits allocations of the transfer
    // alone; 0 makes the very first one fail. It is lifted with -1 straight afterwards, before the
    // results are examined.
    FailStoreAllocationsAfterForTest(allowed);
    const int flags =
        TransferElementMembers(kAutoArchTransferBlock, nullptr, chain_, nullptr, nullptr, &references, &elements);
    FailStoreAllocationsAfterForTest(-1);
    if (elements != nullptr) {
      ++taken;
      EXPECT_EQ(ChainLength(elements), 3);
      EXPECT_EQ(flags, kArchGroupsFound | kArchFlaggedLines);
      EXPECT_EQ(CountSubrecords(line, kKindKbzino), 1);
      // Two flagged lines normally make one figure. A failure while making it may leave none, and
      // the group still counts as taken whole, hence at most one rather than exactly one.
      EXPECT_LE(ChainLength(references), 1);
    } else {
      EXPECT_EQ(flags, 0);
      EXPECT_EQ(CountSubrecords(line, kKindKbzino), 0);
      EXPECT_EQ(references, nullptr);
    }
    FreeEntityChain(references);
    FreeEntityChain(elements);
  }
  EXPECT_GT(taken, 0);
  EXPECT_LT(taken, kRuns);
}

// Kind 35 maps to offset 19. Kind 99 is unknown, so its group inherits the 19 left by the
// reference handled before it and both end on layer 1044. The result depends on kKindUpbzino being
// handled ahead of kKindDnbzino.
TEST_F(AutoArchTransferTest, BeamsGoByKindAndUnknownKindsKeepTheLastOffset) {
  const EntityId up = AutoArchTransferCommitGroup({LineMember(0)})[0];
  const EntityId down = AutoArchTransferCommitGroup({SectionMember(63, 3)})[0];
  Index* line = LineWithRef(kKindUpbzino, WallRef(35, up));
  Put(line, kKindDnbzino, WallRef(99, down));
  Add(line);
  Index* references = nullptr;
  Index* elements = nullptr;
  EXPECT_EQ(TransferElementMembers(kAutoArchTransferBlock, nullptr, chain_, nullptr, nullptr, &references, &elements),
            kArchGroupsFound | kArchFlaggedSections);
  ASSERT_EQ(ChainLength(elements), 2);
  for (Index* e = elements; e != nullptr; e = e->next) EXPECT_EQ(LayerOfEntity(e), kAutoArchTransferBlock + 19);
  FreeEntityChain(elements);
}

TEST_F(AutoArchTransferTest, CrossingGroupsGoToColumnsAndFootings) {
  // A column circle flagged only by its disc counts as a flagged line; a
  // footing section flagged by its cylinder counts as a flagged section.
  Index* circle = MakeEntity(52, kAutoArchTransferSource, 1, 6);
  Put(circle, kKindPcircle, PCircle{});
  // The circle record above keeps flag 0, so the flagged-line result can come from the disc alone.
  SCircle disc{};
  disc.head.atr = 2;
  Put(circle, kKindScircle, disc);
  const EntityId column = AutoArchTransferCommitGroup({circle})[0];
  Index* section = MakeEntity(62, kAutoArchTransferSource, 1, 6);
  SCircle2 cylinder{};
  cylinder.head.atr = 1;
  Put(section, kKindScircle2, cylinder);
  const EntityId footing = AutoArchTransferCommitGroup({section})[0];
  Index* crossing = MakeEntity(85, kAutoArchTransferSource);
  Put(crossing, kKindHbzino, ShortEntityId(column));
  Put(crossing, kKindFbzino, ShortEntityId(footing));
  Add(crossing);
  Index* references = nullptr;
  Index* elements = nullptr;
  EXPECT_EQ(TransferElementMembers(kAutoArchTransferBlock, nullptr, nullptr, nullptr, chain_, &references, &elements),
            kArchGroupsFound | kArchFlaggedLines | kArchFlaggedSections);
  ASSERT_EQ(ChainLength(elements), 2);
  for (Index* e = elements; e != nullptr; e = e->next) {
    // The order of the returned chain is not assumed; the class tells the two apart. The column
    // circle belongs on layer 1029 and the footing section on 1054.
    EXPECT_EQ(LayerOfEntity(e),
              AutoArchTransferClassOf(e) == 52 ? kAutoArchTransferBlock + 4 : kAutoArchTransferBlock + 29);
  }
  FreeEntityChain(elements);
}

TEST_F(AutoArchTransferTest, SteelGroupsMoveAndDanglingReferencesGo) {
  const EntityId steel = AutoArchTransferCommitGroup({SectionMember(69, 0), LineMember(0)})[0];
  UpstnoRecord up{};
  up.ino = static_cast<int32_t>(ShortEntityId(steel));
  UpstnoRecord down{};
  down.ino = 77777;
  Index* line = LineWithRef(kKindUpstno, up);
  Put(line, kKindDnstno, down);
  Add(line);
  Index* crossing = MakeEntity(86, kAutoArchTransferSource);
  Put(crossing, kKindSbzino, uint32_t{88888});
  // This call takes the finished target layer, 1059, instead of the block with an offset to be
  // looked up. It hands back no chain: the group's move is visible in the store at once, while the
  // line and the crossing are changed in place.
  MoveSteelMembers(kAutoArchTransferBlock + 34, static_cast<int32_t>(kRoleStyle), chain_, nullptr, crossing);
  EXPECT_EQ(LayerOf(steel), kAutoArchTransferBlock + 34);  // stored at once
  EXPECT_EQ(CountSubrecords(line, kKindUpstno), 1);
  EXPECT_EQ(CountSubrecords(line, kKindDnstno), 0);
  EXPECT_EQ(CountSubrecords(crossing, kKindSbzino), 0);
  // The crossing was not given to Add, so the fixture will not free it.
  FreeEntityChain(crossing);
}

TEST_F(AutoArchTransferTest, OpeningPartHeadsOfTheSystemMove) {
  // The line is committed to get an id that the heads can name, and a copy of it under that same
  // id stands in the system's chain. A head belongs to the system when its reference matches such
  // an id.
  Index* grid = autoarch::MakeArchLine(83, kAutoArchTransferSource, 0, 3000);
  const EntityId gridId = Commit(grid);
  Index* copy = nullptr;
  ASSERT_EQ(CopyEntityByNumber(gridId, &copy), 0);
  Add(copy);
  // Builds a group of a class 77 head and a plain line. Of the three made below, one meets both
  // conditions, one lacks the door record and one names a line outside the system, so each
  // condition is tested by itself.
  const auto head = [](bool door, uint32_t line) {
    Index* e = MakeEntity(77, kAutoArchTransferSource, 1, 6);
    if (door) Put(e, kKindDoor, DoorRecord{});
    Put(e, kKindKabeno, line);
    return AutoArchTransferCommitGroup({e, LineMember(0)})[0];
  };
  const EntityId opening = head(true, ShortEntityId(gridId));
  const EntityId withoutDoor = head(false, ShortEntityId(gridId));
  const EntityId otherLine = head(true, 4242);
  Index* heads = nullptr;
  TransferOpeningPartHeads(kAutoArchTransferSource, kAutoArchTransferBlock + 30, 0, chain_, nullptr, &heads);
  ASSERT_EQ(ChainLength(heads), 2);  // the part head and its line
  for (Index* e = heads; e != nullptr; e = e->next) EXPECT_EQ(LayerOfEntity(e), kAutoArchTransferBlock + 30);
  EXPECT_NE(FindEntityInChain(heads, opening), nullptr);
  EXPECT_EQ(FindEntityInChain(heads, withoutDoor), nullptr);
  EXPECT_EQ(FindEntityInChain(heads, otherLine), nullptr);
  ReclassOpeningPartHeads(heads);
  Index* reclassed = FindEntityInChain(heads, opening);
  ASSERT_NE(reclassed, nullptr);
  EXPECT_EQ(AutoArchTransferClassOf(reclassed), 71);
  EXPECT_EQ(reclassed->variant, 0);
  FreeEntityChain(heads);
}

// Colour 6 differs from the hidden colour 3 used later, so a check can tell a kept colour from an
// overwritten one. The two ends keep colour 0 until they are recoloured.
SLine2 Outline(uint8_t flag, uint16_t style) {
  SLine2 s{};
  s.head.atr = flag;
  s.head.sty = style;
  s.head.col = 6;
  s.s[0].atr = s.s[1].atr = flag;
  return s;
}

TEST_F(AutoArchTransferTest, SlabsJoinTheElementsAndCeilingsAreStored) {
  Index* slab = MakeEntity(67, kAutoArchTransferSource, 1, 6);
  Put(slab, kKindSline2, Outline(0, 9));
  Put(slab, kKindStyle, StyleRecord{0x0707});
  Index* head = MakeEntity(77, kAutoArchTransferSource, 1, 6);
  Put(head, kKindFl, int32_t{1});
  Put(head, kKindReal, 2.0);
  Put(head, kKindStyle, StyleRecord{0x0707});
  const std::vector<EntityId> slabIds = AutoArchTransferCommitGroup({slab, SectionMember(62, 0), head});
  Index* ceiling = MakeEntity(68, kAutoArchTransferSource + 6, 1, 6);
  Put(ceiling, kKindSline2, Outline(0, 9));
  const std::vector<EntityId> ceilingIds = AutoArchTransferCommitGroup({ceiling, SectionMember(63, 0)});

  TransferSlabs(kAutoArchTransferSource, kAutoArchTransferBlock + 25, 0, &chain_);
  // The chain was empty before the call, so these three are the slab group's members. They are
  // added to the fixture's own chain and are not freed here.
  ASSERT_EQ(ChainLength(chain_), 3);
  for (Index* e = chain_; e != nullptr; e = e->next) EXPECT_EQ(LayerOfEntity(e), kAutoArchTransferBlock + 25);
  Index* movedSlab = FindEntityInChain(chain_, slabIds[0]);
  SLine2 outline{};
  ASSERT_EQ(GetSubrecord(movedSlab, kKindSline2, 1, &outline), 0);
  // Flag 0 has become 4 and style 9 has become 5, but colour 6 is kept; the hidden colour comes
  // only with the output conversion below.
  EXPECT_EQ(outline.head.atr, 4);
  EXPECT_EQ(outline.head.sty, 5);
  EXPECT_EQ(outline.head.col, 6);
  EXPECT_EQ(CountSubrecords(movedSlab, kKindStyle), 0);
  // Sections change class in opposite directions: 62 becomes 63 in a slab group, and 63 becomes 62
  // in a ceiling group.
  EXPECT_EQ(AutoArchTransferClassOf(FindEntityInChain(chain_, slabIds[1])), 63);
  Index* movedHead = FindEntityInChain(chain_, slabIds[2]);
  EXPECT_EQ(CountSubrecords(movedHead, kKindFl) + CountSubrecords(movedHead, kKindReal) +
                CountSubrecords(movedHead, kKindStyle),
            0);
  EXPECT_EQ(LayerOf(slabIds[0]), kAutoArchTransferSource);  // not stored yet

  TransferCeilings(kAutoArchTransferSource + 6, kAutoArchTransferBlock + 24, 0);
  // Unlike the slabs, ceilings are stored at once, so the lookup by id already shows layer 1049.
  // The conversion below finds them in the store on that layer, which is why it must come after
  // this transfer.
  EXPECT_EQ(LayerOf(ceilingIds[0]), kAutoArchTransferBlock + 24);
  EXPECT_EQ(AutoArchTransferClassOf(Live(ceilingIds[1])), 62);

  // After the system record: the ceiling and the slab take their output
  // classes and the hidden colour on their outlines.
  ConvertSlabOutputs(kAutoArchTransferBlock, 3, chain_);
  EXPECT_EQ(AutoArchTransferClassOf(Live(ceilingIds[0])), 73);
  ASSERT_EQ(GetSubrecord(Live(ceilingIds[0]), kKindSline2, 1, &outline), 0);
  EXPECT_EQ(outline.head.col, 3);
  EXPECT_EQ(outline.s[0].col, 3);
  EXPECT_EQ(outline.s[1].col, 3);
  EXPECT_EQ(AutoArchTransferClassOf(movedSlab), 72);
  ASSERT_EQ(GetSubrecord(movedSlab, kKindSline2, 1, &outline), 0);
  EXPECT_EQ(outline.s[1].col, 3);
}

TEST_F(AutoArchTransferTest, CeilingWithoutOutlineKeepsItsClass) {
  // Committed straight onto the layer where the conversion looks for ceilings, so that the missing
  // outline is what keeps the class at 68. The null chain means there are no slabs to convert.
  const EntityId ceiling = Commit(MakeEntity(68, kAutoArchTransferBlock + 24, 1, 6));
  ConvertSlabOutputs(kAutoArchTransferBlock, 3, nullptr);
  EXPECT_EQ(AutoArchTransferClassOf(Live(ceiling)), 68);
}

TEST_F(AutoArchTransferTest, JoinedDataOfTheSourceLayerIsReclassed) {
  // Class 49 alone is not enough. The second entity differs only in mode number and the third only
  // in layer, so a dropped condition shows up as one of them turning into 64.
  const EntityId joined = Commit(MakeEntity(49, kAutoArchTransferSource, 1, 6));
  const EntityId otherMode = Commit(MakeEntity(49, kAutoArchTransferSource, 1, 2));
  const EntityId otherLayer = Commit(MakeEntity(49, kAutoArchTransferSource + 1, 1, 6));
  ReclassJoinedElements(kAutoArchTransferSource);
  EXPECT_EQ(AutoArchTransferClassOf(Live(joined)), 64);
  EXPECT_EQ(AutoArchTransferClassOf(Live(otherMode)), 49);
  EXPECT_EQ(AutoArchTransferClassOf(Live(otherLayer)), 49);
}

TEST_F(AutoArchTransferTest, SystemLinesTakeOutputClassesAndHiddenColours) {
  // Flags 4 and 5 count as hidden and 1 does not, so 5 shows that an extra bit beside the 4 makes
  // no difference. Every class rises by 4, from 83 to 87 up to 86 to 90, whether hidden or not.
  Index* hiddenGrid = autoarch::MakeArchLine(83, kAutoArchTransferSource, 0, 3000, false, 4);
  Index* shownWall = autoarch::MakeArchLine(84, kAutoArchTransferSource, 0, 3000, false, 1);
  Index* hiddenArcWall = autoarch::MakeArchLine(84, kAutoArchTransferSource, 0, 3000, true, 5);
  hiddenArcWall->next = nullptr;
  shownWall->next = hiddenArcWall;
  Index* gridCrossing = MakeEntity(85, kAutoArchTransferSource);
  PLine mark{};
  mark.atr = 4;
  Put(gridCrossing, kKindPline, mark);
  Index* wallCrossing = MakeEntity(86, kAutoArchTransferSource);
  gridCrossing->next = wallCrossing;
  ReclassSystemLines(3, hiddenGrid, shownWall, gridCrossing);
  EXPECT_EQ(AutoArchTransferClassOf(hiddenGrid), 87);
  EXPECT_EQ(AutoArchTransferClassOf(shownWall), 88);
  EXPECT_EQ(AutoArchTransferClassOf(gridCrossing), 89);
  EXPECT_EQ(AutoArchTransferClassOf(wallCrossing), 90);
  PLine a{};
  PLine b{};
  ASSERT_EQ(GetSubrecords(hiddenGrid, kKindPline, {&a, &b}), 2);
  EXPECT_EQ(a.col, 3);
  EXPECT_EQ(b.col, 3);
  ASSERT_EQ(GetSubrecords(shownWall, kKindPline, {&a, &b}), 2);
  EXPECT_EQ(a.col, 0);
  PArc arc{};
  // Reading the second arc shows that the colouring does not stop at the first record of a line.
  ASSERT_EQ(GetSubrecord(hiddenArcWall, kKindParc, 2, &arc), 0);
  EXPECT_EQ(arc.col, 3);
  ASSERT_EQ(GetSubrecord(gridCrossing, kKindPline, 1, &a), 0);
  EXPECT_EQ(a.col, 3);
  // Each entity is freed on its own below, and freeing follows the chain. Without cutting these
  // links, the second wall and the second crossing would be freed twice.
  shownWall->next = nullptr;
  gridCrossing->next = nullptr;
  for (Index* e : {hiddenGrid, shownWall, hiddenArcWall, gridCrossing, wallCrossing}) FreeEntityChain(e);
}

TEST_F(AutoArchTransferTest, LinesOnlySystemColoursOnlyHiddenLines) {
  Index* hidden = autoarch::MakeArchLine(83, kAutoArchTransferSource, 0, 3000, true, 4);
  // The old colour 9 must be replaced, not joined by a second record, so the count stays 1 and the
  // value becomes 10. In this variant the class stays 83 as well.
  Put(hidden, kKindColor, int32_t{9});
  Index* shown = autoarch::MakeArchLine(84, kAutoArchTransferSource, 0, 3000, false, 0);
  ColourHiddenSystemLines(10, hidden, shown, nullptr);
  int32_t colour = 0;
  EXPECT_EQ(CountSubrecords(hidden, kKindColor), 1);
  ASSERT_EQ(GetSubrecord(hidden, kKindColor, 1, &colour), 0);
  EXPECT_EQ(colour, 10);
  EXPECT_EQ(AutoArchTransferClassOf(hidden), 83);
  EXPECT_EQ(CountSubrecords(shown, kKindColor), 0);
  FreeEntityChain(hidden);
  FreeEntityChain(shown);
}

TEST_F(AutoArchTransferTest, ElementOutlinesAreHidden) {
  Index* line = LineMember(0);
  Index* section = SectionMember(62, 0);
  // Linked both ways by hand to form one chain, so freeing the head at the end frees the section
  // too. The section's flag must stay 0: only the line is hidden.
  line->next = section;
  section->prev = line;
  HideElementOutlines(line);
  PLine p{};
  ASSERT_EQ(GetSubrecord(line, kKindPline, 1, &p), 0);
  EXPECT_EQ(p.atr, kArchHiddenFlag);
  SRectangle2 box{};
  ASSERT_EQ(GetSubrecord(section, kKindSrectangle2, 1, &box), 0);
  EXPECT_EQ(box.atr, 0);
  FreeEntityChain(line);
}

// The class-74 copies of the steel on the layer, found by walking it.
std::vector<Index*> SteelOutputs(int32_t layer) {
  // The id carries the position from one search to the next, so it must be passed on unchanged.
  // The entities belong to the store and must not be freed by the caller.
  std::vector<Index*> out;
  EntityId id = 0;
  Index* e = nullptr;
  for (DbStatus st = FindEntity(kSearchFirst, 0, 74, layer, &id, &e); st == 0 && e != nullptr;
       st = FindEntity(kSearchNext, 0, 74, layer, &id, &e)) {
    out.push_back(e);
  }
  return out;
}

TEST_F(AutoArchTransferTest, SteelFiguresGetOutputCopies) {
  constexpr int32_t kSteelLayer = kAutoArchTransferBlock + 34;
  // A steel member with its coloured face, and one without.
  Index* steel = MakeEntity(69, kSteelLayer, 1, 6);
  Put(steel, kKindSrectangle2, SRectangle2{});
  Put(steel, kKindColor, int32_t{4});
  Index* face = MakeEntity(94, kSteelLayer, 1, 6);
  SCircle disc{};
  disc.r[0] = 30;
  Put(face, kKindScircle, disc);
  const std::vector<EntityId> ids = AutoArchTransferCommitGroup({steel, face});
  Index* bare = MakeEntity(69, kSteelLayer, 1, 6);
  Put(bare, kKindScircle2, SCircle2{});
  const EntityId bareId = Commit(bare);

  ConvertSteelFigures(kSteelLayer, 2, 3);
  const std::vector<Index*> outputs = SteelOutputs(kSteelLayer);
  // Three entities lie on the layer but two copies are expected: one for each class 69 member. The
  // class 94 face gets none of its own; its disc goes into the copy of the steel it is grouped
  // with.
  ASSERT_EQ(outputs.size(), 2u);
  int withDisc = 0;
  for (Index* out : outputs) {
    int32_t mode = 0;
    int32_t modeno = 0;
    EXPECT_EQ(GetEntityMode(out, &mode, &modeno), 0);
    EXPECT_EQ(modeno, 10);
    EXPECT_EQ(CountSubrecords(out, kKindGroup), 0);
    EXPECT_EQ(CountSubrecords(out, kKindColor), 0);
    SCircle copied{};
    if (GetSubrecord(out, kKindScircle, 1, &copied) == 0) {
      ++withDisc;
      // The arguments 2 and 3 are packed into one number, 2 shifted by 21 bits and 3 by 5, which
      // gives 4194304 + 96 = 4194400. Disc, rectangle and cylinder must all carry it.
      EXPECT_EQ(copied.head.sur, (2u << 21) | (3u << 5));
      SRectangle2 box{};
      ASSERT_EQ(GetSubrecord(out, kKindSrectangle2, 1, &box), 0);
      EXPECT_EQ(box.sur[0], (2u << 21) | (3u << 5));
    } else {
      SCircle2 cylinder{};
      ASSERT_EQ(GetSubrecord(out, kKindScircle2, 1, &cylinder), 0);
      EXPECT_EQ(cylinder.head.sur, (2u << 21) | (3u << 5));
    }
  }
  EXPECT_EQ(withDisc, 1);
  SRectangle2 hidden{};
  // The originals remain in the store beside their copies and are hidden instead, including both
  // ends of a section, so that the figure is not shown twice.
  ASSERT_EQ(GetSubrecord(Live(ids[0]), kKindSrectangle2, 1, &hidden), 0);
  EXPECT_EQ(hidden.atr, kArchHiddenFlag);
  EXPECT_EQ(hidden.s[0].head.atr, kArchHiddenFlag);
  EXPECT_EQ(hidden.s[1].head.atr, kArchHiddenFlag);
  SCircle faceDisc{};
  ASSERT_EQ(GetSubrecord(Live(ids[1]), kKindScircle, 1, &faceDisc), 0);
  EXPECT_EQ(faceDisc.head.atr, kArchHiddenFlag);
  SCircle2 cylinder{};
  ASSERT_EQ(GetSubrecord(Live(bareId), kKindScircle2, 1, &cylinder), 0);
  EXPECT_EQ(cylinder.s[1].head.atr, kArchHiddenFlag);
}

}  // namespace
