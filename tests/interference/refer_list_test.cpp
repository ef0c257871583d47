// The referred-entity list: the list operations and its cursor, visibility
// in a 3D view, group chains (ring links included) and the walkers over a
// small route network, through every walk type of CollectByKind and the
// failures of the walkers.
#include "interference/refer_list.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "interference/view_filter.h"
#include "store/store.h"
#include "tests/parts/drawing_network_support.h"

namespace {

using drawingtest::DrawingFixture;
using drawingtest::NameList;
using drawingtest::NetworkFixture;

// ---- The list itself ------------------------------------------------------------------

class ReferListTest : public DrawingFixture {};

// The checks build on one another: each block starts from the list the previous one left, so a
// change to an early step shifts the expected entries of the later ones. After the adds the order
// is a, b, c, a.
TEST_F(ReferListTest, CursorFindAndRemove) {
  Index* a = Make(58);
  Index* b = Make(91);
  Index* c = Make(58);
  FReferEntityList list;
  EXPECT_EQ(list.GetFirst(), nullptr);
  EXPECT_EQ(list.GetLast(), nullptr);
  EXPECT_EQ(list.Remove(a), 0);  // empty list

  list.Add(a);
  list.Add(nullptr);  // ignored
  list.Add(b);
  list.Add(c);
  list.Add(a);  // duplicates are allowed
  EXPECT_EQ(list.GetCount(), 4u);

  // GetLast also puts the cursor on the tail, so the next GetNext runs off the end and clears it.
  // A further call then still gives null instead of starting over.
  EXPECT_EQ(list.GetLast(), a);
  EXPECT_EQ(list.GetNext(), nullptr);  // right after GetLast
  EXPECT_EQ(list.m_position, nullptr);
  EXPECT_EQ(list.GetNext(), nullptr);

  EXPECT_EQ(list.Find(Id(c)), c);
  EXPECT_EQ(list.Find(Id(c) + 100), nullptr);
  // The ordinal counts matches from 1, so 0 finds nothing. In a, b, c, a the entries made with 58
  // are a, c, a: ordinal 3 gives a again and 4 is past the last match.
  EXPECT_EQ(list.FindNth(58, 0), nullptr);
  EXPECT_EQ(list.FindNth(58, 1), a);
  EXPECT_EQ(list.FindNth(58, 2), c);
  EXPECT_EQ(list.FindNth(58, 3), a);
  EXPECT_EQ(list.FindNth(58, 4), nullptr);
  EXPECT_EQ(list.FindNth(91, 1), b);

  // The first occurrence goes; the later duplicate stays.
  EXPECT_EQ(list.Remove(a), 1);
  EXPECT_EQ(list.GetFirst(), b);
  EXPECT_EQ(list.GetNext(), c);
  EXPECT_EQ(list.GetNext(), a);
  // The fresh entity shares 58 with a and c but was not added, so removal goes by the entity
  // itself and reports 0 here.
  EXPECT_EQ(list.Remove(Make(58)), 0);

  // Removing the entry under the cursor leaves no dangling cursor.
  EXPECT_EQ(list.GetFirst(), b);
  EXPECT_EQ(list.Remove(b), 1);
  EXPECT_EQ(list.m_position, nullptr);
  // GetNext does not resume at c, the entry that followed b. A loop that removes its current entry
  // has to restart with GetFirst.
  EXPECT_EQ(list.GetNext(), nullptr);
  EXPECT_EQ(list.GetFirst(), c);

  // Removing the tail keeps appending right.
  EXPECT_EQ(list.Remove(a), 1);
  // Only c is left at this point, so b has to be linked behind c and not behind the removed tail.
  // The list becomes c, b.
  list.Add(b);
  EXPECT_EQ(list.GetLast(), b);
  EXPECT_EQ(list.GetCount(), 2u);

  // A copy has the entries, not the cursor; another list's cursor walks
  // that list through this object.
  FReferEntityList copy(list);
  EXPECT_EQ(copy.m_position, nullptr);
  EXPECT_EQ(copy.GetCount(), 2u);
  FReferEntityList walker;
  // This puts the cursor of `list` on c. The walker has no entries of its own, yet its GetNext
  // gives b, because the step depends on m_position alone.
  list.GetFirst();
  walker.m_position = list.m_position;
  EXPECT_EQ(walker.GetNext(), b);
}

// ---- Visibility -----------------------------------------------------------------------

class ReferVisibilityTest : public DrawingFixture {};

// Each row sets up one entity and one view, then checks the verdict twice: directly through
// IsVisible and through the filtering of AddVisible.
TEST_F(ReferVisibilityTest, SheetLayerAndTranslucency) {
  constexpr uint8_t kHidden = 2;
  constexpr uint8_t kTranslucent = 4;
  struct Case {
    const char* what;
    int16_t sheet;
    int32_t layer;
    uint8_t layerFlags;
    // In these rows 255 means translucency is off and hides a translucent layer, while 254 already
    // shows it. A hidden layer stays hidden whatever the value.
    int32_t alpha;
    bool hideSheet;
    bool visible;
  };
  const Case cases[] = {
      {"plain layer", 3, 10, 0, 255, false, true},
      {"sheet hidden", 3, 10, 0, 255, true, false},
      {"negative sheet hidden", -2, 10, 0, 255, true, false},
      {"layer hidden", 3, 10, kHidden, 128, false, false},
      {"translucent, translucency off", 3, 10, kTranslucent, 255, false, false},
      {"translucent, translucency on", 3, 10, kTranslucent, 254, false, true},
      {"translucent but hidden", 3, 10, kTranslucent | kHidden, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Index* e = Make(58);
    // The sheet number is signed but is kept in an unsigned 16-bit field: -2 is stored as 65534,
    // and the filter has to read it back as -2 to find the right bit.
    e->spare = static_cast<uint16_t>(c.sheet);
    e->layer = c.layer;
    KanshouViewFilter view;
    view.layerFlags[c.layer] = c.layerFlags;
    view.alpha = c.alpha;
    // The offset maps the signed 16-bit range -32768..32767 onto bits 0..65535, so sheet -2 is bit
    // 32766 and sheet 3 is bit 32771.
    if (c.hideSheet) view.hiddenSheets.set(static_cast<size_t>(c.sheet + 32768));
    EXPECT_EQ(FReferEntityList::IsVisible(e, &view), c.visible);
    EXPECT_TRUE(FReferEntityList::IsVisible(e, nullptr));  // no view: everything

    FReferEntityList source;
    source.Add(e);
    // The second entity separates a filter that drops only e from one that drops everything: a
    // hidden e must leave a count of 1, not 0.
    source.Add(Make(58));  // layer 1, shown
    FReferEntityList visible;
    visible.AddVisible(source, &view);
    EXPECT_EQ(visible.GetCount(), c.visible ? 2u : 1u);
  }
  // A hidden mode number hides its entities on any layer.
  Index* e = Make(58);
  KanshouViewFilter view;
  view.modeNumberFlags[GetIdModeNo(EntityIdOf(*e))] = 1;
  EXPECT_FALSE(FReferEntityList::IsVisible(e, &view));
}

// ---- Group chain ----------------------------------------------------------------------

class ReferChainTest : public DrawingFixture {};

TEST_F(ReferChainTest, StartThenFirstLinksThenSecondLinks) {
  Index* a = Make(58);
  Index* b = Make(58);
  Index* c = Make(58);
  Index* d = Make(58);
  Index* e = Make(58);
  Chain({a, b, c, d, e});
  const EntityId ids[] = {Id(a), Id(b), Id(c), Id(d), Id(e)};
  StoreAll();

  FReferEntityList list;
  list.Add(a);  // emptied first
  // From c, the middle of the chain, the walk takes the start, then d and e along the first links,
  // then returns to c and takes b and a along the second links. The entry added beforehand must
  // not show up as an extra a at the front.
  ASSERT_EQ(list.CollectChain(ids[2]), 1);
  std::vector<EntityId> got;
  for (Index* x = list.GetFirst(); x != nullptr; x = list.GetNext()) got.push_back(Id(x));
  EXPECT_EQ(got, (std::vector<EntityId>{ids[2], ids[3], ids[4], ids[1], ids[0]}));

  // A start id that is not found gives 0, and the five entries of the previous call are gone as
  // well: the list is emptied even when the call fails.
  EXPECT_EQ(list.CollectChain(ids[4] + 1000), 0);
  EXPECT_EQ(list.GetCount(), 0u);
}

TEST_F(ReferChainTest, RingOfLinksEnds) {
  Index* a = Make(58);
  Index* b = Make(58);
  Index* c = Make(58);
  // The two links run round the ring in opposite directions, a-b-c-a and a-c-b-a. Neither has an
  // end, so the walk must stop at an entity already listed; the count of 3 also shows that none is
  // taken twice.
  SetGroup(a, Id(b), Id(c));
  SetGroup(b, Id(c), Id(a));
  SetGroup(c, Id(a), Id(b));
  const EntityId start = Id(a);
  StoreAll();
  FReferEntityList list;
  ASSERT_EQ(list.CollectChain(start), 1);
  EXPECT_EQ(list.GetCount(), 3u);
}

// ---- Route-network walkers --------------------------------------------------------------

class ReferWalkTest : public NetworkFixture {
 protected:
  struct Lists {
    FReferEntityList routes, branches, side, extra;
  };
  // The lists are not cleared here, so a test can fill them beforehand and see how CollectByKind
  // treats entries it finds there.
  int Collect(Lists* lists, const Index* start, int type, int flag = 0) {
    return FReferEntityList::CollectByKind(Id(start), type, flag, &lists->routes, &lists->branches, &lists->side,
                                           &lists->extra);
  }
};

// The network, as the expected lists show it: r1, r2 and r3 form the main line b0-b1-b2-b3, s1
// leaves it at b1 and ends at bs1, s2 leaves it at b2 and ends at bs2.
TEST_F(ReferWalkTest, EveryTypeFromTheMiddleRoute) {
  StoreNetwork();
  struct Case {
    int type;
    NameList routes, branches, side;
  };
  // The names are compared in list order, so the rows also fix the order of the walk. Type 3 from
  // r2, for example, lists b2 with r3 and s2 set aside, goes on to b1, takes r1 and sets s1 aside,
  // then ends at b0. From r2 types 1 and 3 agree, as do 2 and 4, so this table does not tell them
  // apart.
  const Case cases[] = {
      {0, {"r2"}, {"b1", "b2"}, {"r1", "s1", "r3", "s2"}},
      {1, {"r2", "r1"}, {"b2", "b1", "b0"}, {"r3", "s2", "s1"}},
      {2, {"r2", "r3"}, {"b1", "b2", "b3"}, {"r1", "s1", "s2"}},
      {3, {"r2", "r1"}, {"b2", "b1", "b0"}, {"r3", "s2", "s1"}},
      {4, {"r2", "r3"}, {"b1", "b2", "b3"}, {"r1", "s1", "s2"}},
      {5, {"r2", "r1", "s1"}, {"b2", "b1", "b0", "bs1"}, {"r3", "s2"}},
      {6, {"r2", "r3", "s2"}, {"b1", "b2", "b3", "bs2"}, {"r1", "s1"}},
      {7, {"r3", "r2", "r1"}, {"b2", "b3", "b1", "b0"}, {"s2", "s1"}},
      {8, {"r2"}, {}, {}},
      {9, {"r1", "s1", "r2", "r3", "s2"}, {"b1", "b0", "bs1", "b2", "b3", "bs2"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Lists lists;
    EXPECT_EQ(Collect(&lists, r2, c.type), 0);
    EXPECT_EQ(Listed(lists.routes), c.routes);
    EXPECT_EQ(Listed(lists.branches), c.branches);
    EXPECT_EQ(Listed(lists.side), c.side);
    EXPECT_EQ(lists.extra.GetCount(), 0u);
  }
}

TEST_F(ReferWalkTest, UpstreamWalkTakesParallelRoutesOrTheOnlyOne) {
  // From the end of the line: the parallel route at each branch.
  StoreNetwork();
  Lists lists;
  EXPECT_EQ(Collect(&lists, r3, 3), 0);
  EXPECT_EQ(Listed(lists.routes), (NameList{"r3", "r2", "r1"}));
  EXPECT_EQ(Listed(lists.branches), (NameList{"b3", "b2", "b1", "b0"}));
  EXPECT_EQ(Listed(lists.side), (NameList{"s2", "s1"}));
}

TEST_F(ReferWalkTest, UpstreamWalkFollowsASingleRouteRoundACorner) {
  // Subrecord numbers count from 1, so this drops r1. With s1 the only route left at b1, the walk
  // takes it although it is not parallel to r2 and ends at bs1; r1 and b0 are not reached.
  ASSERT_EQ(DeleteSubrecord(b1, kKindEkan, 1), 0);  // b1 keeps only s1
  StoreNetwork();
  Lists lists;
  EXPECT_EQ(Collect(&lists, r2, 3), 0);
  EXPECT_EQ(Listed(lists.routes), (NameList{"r2", "s1"}));
  EXPECT_EQ(Listed(lists.branches), (NameList{"b2", "b1", "bs1"}));
  EXPECT_EQ(Listed(lists.side), (NameList{"r3", "s2"}));
}

TEST_F(ReferWalkTest, WholeNetworkFromAnyRoute) {
  StoreNetwork();
  const NameList allRoutes{"r1", "r2", "r3", "s1", "s2"};
  const NameList allBranches{"b0", "b1", "b2", "b3", "bs1", "bs2"};
  for (const Index* start : {r1, r2, r3, s1, s2}) {
    SCOPED_TRACE(names_[Id(start)]);
    Lists lists;
    EXPECT_EQ(Collect(&lists, start, 9), 0);
    NameList routes = Listed(lists.routes);
    NameList branches = Listed(lists.branches);
    // The order of discovery depends on the start, so only the sets are compared.
    std::sort(routes.begin(), routes.end());
    std::sort(branches.begin(), branches.end());
    EXPECT_EQ(routes, allRoutes);
    EXPECT_EQ(branches, allBranches);
  }
}

TEST_F(ReferWalkTest, FlagSendsTheFirstEndBranchToTheExtraList) {
  StoreNetwork();
  Lists lists;
  EXPECT_EQ(Collect(&lists, r2, 3, 1), 0);
  // b2 is the branch that type 3 lists first when the flag is 0. With the flag it moves to the
  // extra list, but the walk still looks at its routes, so r3 and s2 remain in the side list.
  EXPECT_EQ(Listed(lists.extra), (NameList{"b2"}));
  EXPECT_EQ(Listed(lists.routes), (NameList{"r2", "r1"}));
  EXPECT_EQ(Listed(lists.branches), (NameList{"b1", "b0"}));
  EXPECT_EQ(Listed(lists.side), (NameList{"r3", "s2", "s1"}));

  // What the branch list holds leaves the extra list.
  Lists again;
  again.extra.Add(b1);
  again.extra.Add(b3);
  // Type 4 collects b1, b2 and b3, so both entries put in beforehand are removed from the extra
  // list.
  EXPECT_EQ(Collect(&again, r2, 4), 0);
  EXPECT_EQ(Listed(again.extra), NameList{});
}

TEST_F(ReferWalkTest, KnownStartOnlyTidiesTheLists) {
  StoreNetwork();
  Lists lists;
  lists.routes.Add(r2);
  lists.side.Add(r2);
  lists.side.Add(s1);
  lists.branches.Add(b1);
  lists.extra.Add(b1);
  lists.extra.Add(b2);
  // Because r2 is already a listed route, even type 9 walks nowhere. Only the tidying runs: r2
  // leaves the side list as a known route, and b1 leaves the extra list as a known branch.
  EXPECT_EQ(Collect(&lists, r2, 9), 0);
  EXPECT_EQ(Listed(lists.routes), NameList{"r2"});
  EXPECT_EQ(Listed(lists.branches), NameList{"b1"});
  EXPECT_EQ(Listed(lists.side), NameList{"s1"});
  EXPECT_EQ(Listed(lists.extra), NameList{"b2"});
}

TEST_F(ReferWalkTest, BranchStartsAndBadTypes) {
  StoreNetwork();
  {
    Lists lists;
    EXPECT_EQ(Collect(&lists, b1, 0), 0);
    EXPECT_EQ(Listed(lists.branches), NameList{"b1"});
    EXPECT_EQ(Listed(lists.side), (NameList{"r2", "r1", "s1"}));
  }
  {
    Lists lists;
    // Type 3 needs a route to start from. The branch is refused before it is listed, unlike a bad
    // type, which leaves its start in the routes.
    EXPECT_EQ(Collect(&lists, b1, 3), kReferBadStart);
    EXPECT_EQ(lists.branches.GetCount() + lists.side.GetCount() + lists.routes.GetCount(), 0u);
  }
  {
    // A type outside 0..9: the route is in, nothing else happens (the
    // tidying of step 4 included).
    Lists lists;
    lists.side.Add(r2);
    EXPECT_EQ(Collect(&lists, r2, 10), kReferBadType);
    EXPECT_EQ(Listed(lists.routes), NameList{"r2"});
    EXPECT_EQ(Listed(lists.side), NameList{"r2"});
  }
  {
    Lists lists;
    EXPECT_EQ(
        FReferEntityList::CollectByKind(Id(b3) + 1000, 0, 0, &lists.routes, &lists.branches, &lists.side, &lists.extra),
        static_cast<int>(kStFindEntityByNumberNotFound));
  }
}

TEST_F(ReferWalkTest, NetworkWithBothEndsKnownAddsNothing) {
  StoreNetwork();
  FReferEntityList routes, branches;
  routes.Add(r2);
  branches.Add(b2);
  branches.Add(b1);
  // A listed branch counts as visited. Both ends of r2 are listed, so the walk does not pass
  // through them to r1, r3 or the side routes.
  EXPECT_EQ(routes.CollectNetwork(&branches), 0);
  EXPECT_EQ(Listed(routes), NameList{"r2"});
  EXPECT_EQ(Listed(branches), (NameList{"b2", "b1"}));
}

TEST_F(ReferWalkTest, EndBranchHelpers) {
  StoreNetwork();
  FReferEntityList branches;
  EXPECT_EQ(AddMkanEndBranch(r2, &branches), 0);
  EXPECT_EQ(AddEkanEndBranch(r2, &branches), 0);
  // FReferEntityList::Add accepts duplicates, so the helper itself has to check for b2. Finding it
  // there is still a success.
  EXPECT_EQ(AddMkanEndBranch(r3, &branches), 0);  // b2 is there already
  EXPECT_EQ(Listed(branches), (NameList{"b1", "b2"}));
  EXPECT_EQ(AddMkanEndBranch(b1, &branches), static_cast<int>(kStGetSubrecordMissing));  // no `bidx`
}

TEST_F(ReferWalkTest, EndKeyNamingARouteIsAWrongClass) {
  // The mkan end of r2 now names the route r1 instead of a branch. The failed call does not undo
  // its work: r2 stays in the routes.
  Ends(r2, r1, b2);
  StoreNetwork();
  Lists lists;
  EXPECT_EQ(Collect(&lists, r2, 0), kReferWrongClass);
  EXPECT_EQ(Listed(lists.routes), NameList{"r2"});

  // Upstream from r3: r2 is taken, then its mkan end is no branch.
  FReferEntityList routes, branches;
  routes.Add(r3);
  EXPECT_EQ(routes.FollowToMkanEnd(&branches), kReferWrongClass);
  EXPECT_EQ(Listed(routes), (NameList{"r3", "r2"}));
  EXPECT_EQ(Listed(branches), NameList{"b2"});
}

TEST_F(ReferWalkTest, RouteWithoutLineGoesToTheSideAndEndsTheLine) {
  ASSERT_EQ(DeleteSubrecordsOfKind(s2, kKindPline), 0);
  StoreNetwork();
  FReferEntityList routes, branches, side;
  routes.Add(r2);
  // Without its line s2 cannot be compared with r2 for direction. It is put aside and r3 is still
  // taken, so the lists hold valid results although the call returns an error.
  EXPECT_EQ(routes.FollowStraightLine(&branches, &side), static_cast<int>(kStGetSubrecordMissing));
  EXPECT_EQ(Listed(routes), (NameList{"r2", "r3"}));
  EXPECT_EQ(Listed(side), NameList{"s2"});
}

TEST_F(ReferWalkTest, WrongClassAfterAParallelRouteWasAdded) {
  EkanRecord odd{};
  odd.kanidx = Id(b0);
  // The faulty entry comes third at b1, so r1 has already been taken as the parallel route when b0
  // turns out to be no route. That gives the separate return code.
  ASSERT_EQ(AddSubrecords(b1, kKindEkan, {&odd}), 0);  // behind r1 and s1
  StoreNetwork();
  FReferEntityList routes, branches;
  routes.Add(r2);
  EXPECT_EQ(routes.FollowToMkanEnd(&branches), kReferWrongClassAfterAdd);
  EXPECT_EQ(Listed(routes), (NameList{"r2", "r1"}));
}

TEST_F(ReferWalkTest, WrongClassBeforeAnyRouteWasAdded) {
  ASSERT_EQ(DeleteSubrecordsOfKind(b1, kKindEkan), 0);
  // Here b0 stands ahead of r1, so the fault is met before a route is taken at b1. The plain code
  // does not mean the routes are unchanged: the walk from r3 with a wrong mkan end on r2 returns
  // it too, after adding r2.
  Connect(b1, nullptr, {b0, r1});
  StoreNetwork();
  FReferEntityList routes, branches;
  routes.Add(r2);
  EXPECT_EQ(routes.FollowToMkanEnd(&branches), kReferWrongClass);
  EXPECT_EQ(Listed(routes), NameList{"r2"});
}

}  // namespace
