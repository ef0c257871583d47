/*
 * Checks the three passes that turn architectural entities into plain drawing data: the final
 * pass, the move of leftovers to their role layers, and the release of generated group members.
 * Each test builds entities in the fixture's store, commits them and keeps the ids, runs one pass,
 * then looks the entities up again through Live. A null result means the pass deleted the entity;
 * otherwise its class, layer, subrecords and group neighbours show what changed. The passes find
 * their input in the store, so everything has to be committed before the call.
 */
#include "convert_arch_elec/auto_arch_passes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/convert_arch_elec/auto_arch_test_support.h"

namespace {

using autoarch::Commit;
using autoarch::LayerOf;
using autoarch::Live;
using autoarch::MakeArchLine;
using autoarch::MakeEntity;

class AutoArchPassesTest : public autoarch::AutoArchStoreTest {};

// Gives 0 for a deleted entity, so a class expectation on it fails with a readable value instead
// of dereferencing null.
int32_t ClassOf(EntityId id) {
  Index* e = Live(id);
  return e == nullptr ? 0 : e->classNo;
}

// Points lie 100 apart along x, but the tests only vary how many there are and whether a sheet
// number record is present.
EntityId AddPartHead(int32_t layer, int points, bool sheet) {
  Index* e = MakeEntity(77, layer);
  for (int i = 0; i < points; ++i) {
    PPoint p{};
    p.p[0] = 100.0 * i;
    EXPECT_EQ(AddSubrecords(e, kKindPpoint, {&p}), 0);
  }
  if (sheet) {
    const int32_t no = 2;
    EXPECT_EQ(AddSubrecords(e, kKindSheetno, {&no}), 0);
  }
  return Commit(e);
}

// A chain of uncommitted entities made one group and committed; their ids.
std::vector<EntityId> CommitGroup(std::initializer_list<Index*> members) {
  Index* chain = nullptr;
  // Linked from last to first so that the ids come out in the order of the braces; the tests rely
  // on this when they index ids[0], ids[1] and so on.
  for (auto it = std::rbegin(members); it != std::rend(members); ++it) LinkEntityChain(&chain, *it);
  EXPECT_EQ(AssignEntityNumbers(chain), 0);
  EXPECT_EQ(SetGroupLinks(chain), 0);
  std::vector<EntityId> ids;
  // The ids are read while the chain can still be walked here; once it is handed to the store, the
  // tests reach the members only by id.
  for (Index* e = chain; e != nullptr; e = e->next) ids.push_back(EntityIdOf(*e));
  EXPECT_EQ(AddEntityChain(chain), 0);
  return ids;
}

// The flag lands in the box's own atr, the value the release tests vary; the atr of the two ends
// stays zero.
Index* Section(int32_t classNo, int32_t layer, uint8_t flag) {
  Index* e = MakeEntity(classNo, layer, 1, 6);
  SRectangle2 box{};
  box.atr = flag;
  EXPECT_EQ(AddSubrecords(e, kKindSrectangle2, {&box}), 0);
  return e;
}

// The atr and sty values differ from those ExpectResetOutline wants, so an outline that no pass
// touched fails there. Colour 9 is the value that has to survive, and the style record is there to
// be removed.
Index* Slab(int32_t classNo, int32_t layer) {
  Index* e = MakeEntity(classNo, layer, 1, 6);
  SLine2 outline{};
  outline.head.atr = 0x7d;
  outline.head.col = 9;
  outline.head.sty = 77;
  const int32_t style = 0x201;
  EXPECT_EQ(AddSubrecords(e, kKindSline2, {&outline}), 0);
  EXPECT_EQ(AddSubrecords(e, kKindStyle, {&style}), 0);
  return e;
}

// A failing ASSERT leaves only this helper, so the calling test carries on with its remaining
// checks.
void ExpectResetOutline(EntityId id) {
  SLine2 outline{};
  ASSERT_EQ(GetSubrecord(Live(id), kKindSline2, 1, &outline), 0);
  EXPECT_EQ(outline.head.atr, 4);
  EXPECT_EQ(outline.head.sty, 5);
  EXPECT_EQ(outline.head.col, 9);
  for (const auto& end : outline.s) {
    EXPECT_EQ(end.atr, 4);
    EXPECT_EQ(end.sty, 1);
  }
}

// The sheet and inBlock heads repeat the three-point head with one thing changed each, a sheet
// number or a layer of 1030 instead of 2, so each shows that this single difference keeps the
// head. With neither, three points or none lead to deletion and two do not.
TEST_F(AutoArchPassesTest, FinalPassDeletesPartHeadsByTheirPoints) {
  const EntityId three = AddPartHead(2, 3, false);
  const EntityId two = AddPartHead(2, 2, false);
  const EntityId none = AddPartHead(2, 0, false);
  const EntityId sheet = AddPartHead(2, 3, true);
  const EntityId inBlock = AddPartHead(1030, 3, false);
  FinishArchConversion(3);
  EXPECT_EQ(Live(three), nullptr);
  EXPECT_EQ(Live(none), nullptr);
  EXPECT_NE(Live(two), nullptr);
  EXPECT_NE(Live(sheet), nullptr);
  EXPECT_NE(Live(inBlock), nullptr);
}

// The argument 3 is the colour expected on the wall, which was made with a last argument of 4. The
// class 85 line was made without it and gets no colour record. Straight lines end as class 51,
// arcs as 53.
TEST_F(AutoArchPassesTest, FinalPassMakesLinesPlain) {
  Index* wall = MakeArchLine(84, 3, 0, 3000, false, 4);
  const UpbzinoRecord ref{53, {}, 99};
  ASSERT_EQ(AddSubrecords(wall, kKindKbzino, {&ref}), 0);
  const EntityId wallId = Commit(wall);
  const EntityId arcGrid = Commit(MakeArchLine(83, 4, 0, 3000, true));
  const EntityId visible = Commit(MakeArchLine(85, 4, 0, 3000));
  FinishArchConversion(3);

  Index* w = Live(wallId);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->classNo, 51);
  EXPECT_EQ(CountSubrecords(w, kKindPline), 1);
  EXPECT_EQ(CountSubrecords(w, kKindKbzino), 0);
  int32_t colour = 0;
  EXPECT_EQ(GetSubrecord(w, kKindColor, 1, &colour), 0);
  EXPECT_EQ(colour, 3);

  Index* g = Live(arcGrid);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->classNo, 53);
  EXPECT_EQ(CountSubrecords(g, kKindParc), 2);  // only wall centre lines lose the upper one
  EXPECT_EQ(CountSubrecords(Live(visible), kKindColor), 0);
  EXPECT_EQ(ClassOf(visible), 51);
}

// Zero stands for no colour: the same kind of wall gets a colour record in the previous test,
// where the pass is given 3.
TEST_F(AutoArchPassesTest, FinalPassWithoutColourAddsNone) {
  const EntityId wall = Commit(MakeArchLine(84, 3, 0, 3000, false, 4));
  const EntityId slab = Commit(Slab(72, 3));
  FinishArchConversion(0);
  EXPECT_EQ(CountSubrecords(Live(wall), kKindColor), 0);
  EXPECT_EQ(CountSubrecords(Live(slab), kKindColor), 0);
}

TEST_F(AutoArchPassesTest, FinalPassReclassesStructureAndDeletesRecords) {
  const EntityId slab = Commit(Slab(67, 5));
  const EntityId section = Commit(Section(62, 5, 0));
  Index* joined = MakeEntity(49, 5, 1, 6);
  const PLine line = autoarch::Line(0, 0);
  const int32_t kabe = 4;
  ASSERT_EQ(AddSubrecords(joined, kKindPline, {&line}), 0);
  ASSERT_EQ(AddSubrecords(joined, kKindKabeno, {&kabe}), 0);
  const EntityId joinedId = Commit(joined);
  const EntityId steel = Commit(MakeEntity(69, 5, 1, 6));
  const EntityId record = autoarch::AddManagement(5, 0);
  const EntityId frame = Commit(MakeEntity(18, 5));
  const EntityId crossing = Commit(MakeEntity(86, 5));
  FinishArchConversion(7);

  EXPECT_EQ(ClassOf(slab), 58);
  EXPECT_EQ(CountSubrecords(Live(slab), kKindStyle), 0);
  ExpectResetOutline(slab);
  // Starts at 0 so that a missing colour record cannot pass for the expected 7.
  int32_t colour = 0;
  EXPECT_EQ(GetSubrecord(Live(slab), kKindColor, 1, &colour), 0);
  EXPECT_EQ(colour, 7);
  EXPECT_EQ(ClassOf(section), 58);
  EXPECT_EQ(ClassOf(joinedId), 51);
  EXPECT_EQ(CountSubrecords(Live(joinedId), kKindKabeno), 0);
  EXPECT_EQ(ClassOf(steel), 59);
  EXPECT_EQ(Live(record), nullptr);
  EXPECT_EQ(Live(frame), nullptr);
  EXPECT_EQ(Live(crossing), nullptr);
}

// The deleted class 18 entity sits in the middle, so the link has to be closed from both sides:
// the first member's next and the last member's previous.
TEST_F(AutoArchPassesTest, FinalPassTakesDeletedMembersOutOfTheirGroups) {
  const std::vector<EntityId> ids =
      CommitGroup({MakeArchLine(84, 6, 0, 3000), MakeEntity(18, 6), MakeArchLine(83, 6, 0, 3000)});
  FinishArchConversion(3);
  EXPECT_EQ(Live(ids[1]), nullptr);
  EXPECT_EQ(GetGroupNext(Live(ids[0]))->no, Live(ids[2])->no);
  EXPECT_EQ(GetGroupPrev(Live(ids[2]))->no, Live(ids[0])->no);
  EXPECT_EQ(ClassOf(ids[0]), 51);  // the earlier change survives the relink
  EXPECT_EQ(ClassOf(ids[2]), 51);
}

TEST_F(AutoArchPassesTest, LeftoversOfSplitLayersGoToTheirRoles) {
  struct Case {
    int32_t sourceOffset;
    int32_t targetOffset;
  };
  // Offsets count from layer 25 on the source side and from 1075 on the target side: offset 2 is
  // layer 27 and ends on 1075 + 19 = 1094. Offsets 0, 1 and 3 share target 48.
  const std::vector<Case> cases = {{0, 48}, {1, 48}, {2, 19}, {3, 48}, {4, 20}, {5, 29}, {6, 24}, {7, 25}, {8, 34}};
  std::vector<EntityId> ids;
  for (const Case& c : cases) {
    Index* e = MakeEntity(51, 25 + c.sourceOffset, 1, 6);
    const int32_t colour = 5;
    EXPECT_EQ(AddSubrecords(e, kKindColor, {&colour}), 0);
    ids.push_back(Commit(e));
  }
  ConvertArchSystemLayers(0x50101, 25, 1075);
  for (size_t i = 0; i < cases.size(); ++i) {
    // Adds the source offset to a failure message, as the loop would otherwise not tell which case
    // failed.
    SCOPED_TRACE(cases[i].sourceOffset);
    EXPECT_EQ(LayerOf(ids[i]), 1075 + cases[i].targetOffset);
    EXPECT_EQ(CountSubrecords(Live(ids[i]), kKindColor), 0);
  }
}

TEST_F(AutoArchPassesTest, LeftoversBecomePlainFiguresAndLooseOnesGroup) {
  const EntityId other = Commit(MakeEntity(51, 26, 1, 6));
  const EntityId wall = Commit(MakeArchLine(84, 26, 0, 3000, true));
  // Two points would save this head in the final pass; here it is deleted all the same.
  const EntityId head = AddPartHead(26, 2, false);
  const EntityId slab = Commit(Slab(68, 26));
  Index* a = MakeEntity(49, 26, 1, 6);
  const PArc arc = autoarch::Arc(0);
  ASSERT_EQ(AddSubrecords(a, kKindParc, {&arc}), 0);
  const EntityId joinedArc = Commit(a);
  const EntityId joinedBare = Commit(MakeEntity(49, 26, 1, 6));
  const EntityId outputSix = Commit(MakeEntity(64, 26, 1, 6));
  const EntityId outputSeven = Commit(MakeEntity(64, 26, 1, 7));
  // Lies one layer below the source layer 26 and must stay where it is.
  const EntityId outsider = Commit(MakeEntity(51, 25, 1, 6));
  ConvertArchSystemLayers(0x50100, 26, 1025);

  EXPECT_EQ(LayerOf(other), 1025 + 48);
  EXPECT_EQ(LayerOf(outsider), 25);
  EXPECT_EQ(ClassOf(wall), 53);
  EXPECT_EQ(CountSubrecords(Live(wall), kKindParc), 1);
  EXPECT_EQ(Live(head), nullptr);
  EXPECT_EQ(ClassOf(slab), 58);
  ExpectResetOutline(slab);
  EXPECT_EQ(ClassOf(joinedArc), 53);
  EXPECT_EQ(ClassOf(joinedBare), 51);
  EXPECT_EQ(ClassOf(outputSix), 59);
  // The joined data and the output of mode number 6 make the first new
  // group; that of mode number 7 is alone in the second, so it has no links.
  Index* first = Live(joinedArc);
  // The place of joinedArc within the new group is not assumed: the first loop counts it and
  // everything before it, the second everything after it, so no member is counted twice. Both
  // loops need the links to end in null.
  std::vector<uint32_t> members;
  for (Index* m = first; m != nullptr; m = GetGroupPrev(m)) members.push_back(m->no);
  for (Index* m = GetGroupNext(first); m != nullptr; m = GetGroupNext(m)) members.push_back(m->no);
  EXPECT_EQ(members.size(), 3u);
  EXPECT_EQ(CountSubrecords(Live(outputSeven), kKindGroup), 0);
}

// Closing the gap left by the class 77 member must not undo the layer change of its neighbours,
// which is why both layers are checked together with the link.
TEST_F(AutoArchPassesTest, LeftoverGroupsLoseTheirDeletedMembersAndKeepTheMove) {
  const std::vector<EntityId> ids =
      CommitGroup({MakeEntity(51, 25, 1, 6), MakeEntity(77, 25), MakeEntity(51, 25, 1, 6)});
  ConvertArchSystemLayers(0x50100, 25, 1025);
  EXPECT_EQ(Live(ids[1]), nullptr);
  EXPECT_EQ(LayerOf(ids[0]), 1025 + 48);
  EXPECT_EQ(LayerOf(ids[2]), 1025 + 48);
  ASSERT_NE(GetGroupNext(Live(ids[0])), nullptr);
  EXPECT_EQ(GetGroupNext(Live(ids[0]))->no, Live(ids[2])->no);
}

TEST_F(AutoArchPassesTest, ReleaseStripsGeneratedMembersOfSlabGroups) {
  // 0x0D has bits 0, 2 and 3 set. 0x0F adds bit 1 and is deleted as well, so that bit does not
  // protect a section. The slab stays although its outline's atr, 0x7d, contains the same bits.
  const std::vector<EntityId> ids = CommitGroup(
      {Slab(67, 25), Section(62, 25, 0x0D), Section(63, 25, 0x0C), MakeEntity(77, 25), Section(62, 25, 0x0F)});
  ReleaseArchAttributes();
  EXPECT_NE(Live(ids[0]), nullptr);
  EXPECT_EQ(Live(ids[1]), nullptr);
  EXPECT_NE(Live(ids[2]), nullptr);  // bit 0 missing
  EXPECT_EQ(Live(ids[3]), nullptr);
  EXPECT_EQ(Live(ids[4]), nullptr);
  EXPECT_EQ(GetGroupNext(Live(ids[0]))->no, Live(ids[2])->no);
  EXPECT_EQ(GetGroupNext(Live(ids[2])), nullptr);
}

// Neither group holds a slab, so this covers the other ways in: a grid line naming a wall group by
// full id and a crossing naming a column group by short id. In each group the drawn member stays
// and the generated one goes.
TEST_F(AutoArchPassesTest, ReleaseFollowsLineAndCrossingReferences) {
  Index* generated = MakeEntity(51, 25, 1, 6);
  const PLine hidden = autoarch::Line(0, 0, 0x0D);
  ASSERT_EQ(AddSubrecords(generated, kKindPline, {&hidden}), 0);
  Index* drawn = MakeEntity(51, 25, 1, 6);
  const PLine plain = autoarch::Line(0, 0, 0);
  ASSERT_EQ(AddSubrecords(drawn, kKindPline, {&plain}), 0);
  const std::vector<EntityId> wallGroup = CommitGroup({drawn, generated});

  Index* circle = MakeEntity(52, 25, 1, 6);
  PCircle c{};
  // 0x1D is 0x0D with bit 4 added, and the circle is still deleted.
  c.atr = 0x1D;
  ASSERT_EQ(AddSubrecords(circle, kKindPcircle, {&c}), 0);
  const std::vector<EntityId> columnGroup = CommitGroup({Section(62, 25, 0), circle});

  Index* grid = MakeArchLine(83, 25, 0, 3000);
  const UpbzinoRecord ref{2, {}, wallGroup[0]};
  ASSERT_EQ(AddSubrecords(grid, kKindKbzino, {&ref}), 0);
  Commit(grid);
  Index* crossing = MakeEntity(85, 25);
  const uint32_t column = ShortEntityId(columnGroup[0]);
  ASSERT_EQ(AddSubrecords(crossing, kKindHbzino, {&column}), 0);
  Commit(crossing);

  ReleaseArchAttributes();
  EXPECT_NE(Live(wallGroup[0]), nullptr);
  EXPECT_EQ(Live(wallGroup[1]), nullptr);
  // One member is left, so the group record itself has to go too.
  EXPECT_EQ(CountSubrecords(Live(wallGroup[0]), kKindGroup), 0);
  EXPECT_NE(Live(columnGroup[0]), nullptr);
  EXPECT_EQ(Live(columnGroup[1]), nullptr);
}

}  // namespace
