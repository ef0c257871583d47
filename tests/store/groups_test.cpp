#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/display_masks.h"
#include "store/search.h"
#include "store/store_context.h"
#include "store_test_support.h"

namespace {

constexpr int kNoGroup = -2;  // the entity has no `group` subrecord
constexpr int kNone = -1;     // a link of 0
constexpr int kMissing = 98;  // a link to a number no entity has

// The links of a member as indexes into the group's ids.
struct Links {
  int next, prev;
  bool operator==(const Links&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Links& l) { return os << "(" << l.next << "," << l.prev << ")"; }

class groupsStore : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    SetCurrentStore(&db_);
  }

  // Numbers and commits `n` new entities (mode 1 / modeno 1, class 75,
  // layer 1). `links` gives each its `group` subrecord as indexes into
  // the new ids (kNone for 0, kNoGroup for none); without it they become
  // one group in order through SetGroupLinks. Returns the ids in order.
  std::vector<EntityId> CommitGroup(int n, std::vector<Links> links = {}) {
    Index* head = nullptr;
    Index* tail = nullptr;
    for (int i = 0; i < n; ++i) {
      Index* e = AllocEntity();
      e->flags = 1u << 30 | 1u << 24;
      e->classNo = 75;
      e->layer = 1;
      e->prev = tail;
      (tail ? tail->next : head) = e;
      tail = e;
    }
    EXPECT_EQ(AssignEntityNumbers(head), 0);
    std::vector<EntityId> ids;
    for (Index* e = head; e; e = e->next) ids.push_back(EntityIdOf(*e));
    if (links.empty()) {
      EXPECT_EQ(SetGroupLinks(head), 0);
    } else {
      int i = 0;
      for (Index* e = head; e; e = e->next, ++i) {
        if (links[i].next == kNoGroup) continue;
        const GroupLinks g{IdAt(ids, links[i].next), IdAt(ids, links[i].prev)};
        EXPECT_EQ(AddSubrecords(e, kKindGroup, {&g}), 0);
      }
    }
    EXPECT_EQ(AddEntityChain(head), 0);
    return ids;
  }

  static EntityId IdAt(const std::vector<EntityId>& ids, int i) {
    if (i == kMissing) return MakeEntityId(12345, 1, 1);
    return i < 0 ? 0 : ids[static_cast<size_t>(i)];
  }
  static int IndexOf(const std::vector<EntityId>& ids, EntityId id) {
    if (id == 0) return kNone;
    for (size_t i = 0; i < ids.size(); ++i)
      if (ids[i] == id) return static_cast<int>(i);
    return 99;  // names an entity outside the group
  }

  static Index* Stored(EntityId id) {
    Index* e = nullptr;
    EXPECT_EQ(FindEntityByNumber(id, &e), 0);
    return e;
  }

  // The links of an entity as indexes into `ids`.
  static Links LinksOf(const Index* e, const std::vector<EntityId>& ids) {
    if (CountSubrecords(e, kKindGroup) == 0) return {kNoGroup, kNoGroup};
    EXPECT_EQ(CountSubrecords(e, kKindGroup), 1);
    GroupLinks g{};
    EXPECT_EQ(GetSubrecord(e, kKindGroup, 1, &g), 0);
    return {IndexOf(ids, g.next), IndexOf(ids, g.prev)};
  }

  // The members of a chain as indexes into `ids`.
  static std::vector<int> Members(const Index* chain, const std::vector<EntityId>& ids) {
    std::vector<int> members;
    for (const Index* e = chain; e && members.size() < 20; e = e->next) members.push_back(IndexOf(ids, EntityIdOf(*e)));
    return members;
  }

  StoreContext db_;  // the drawing's store context
};

using Indexes = std::vector<int>;

// ---------------------------------------------------------------------------

TEST_F(groupsStore, SetGroupLinksLinksEveryMemberToItsChainNeighbours) {
  const std::vector<EntityId> ids = CommitGroup(3);
  EXPECT_EQ(LinksOf(Stored(ids[0]), ids), (Links{1, kNone}));
  EXPECT_EQ(LinksOf(Stored(ids[1]), ids), (Links{2, 0}));
  EXPECT_EQ(LinksOf(Stored(ids[2]), ids), (Links{kNone, 1}));

  // Alone in its chain an entity loses the `group` subrecord it had.
  EntityPtr alone = NewTestEntity();
  const GroupLinks old{ids[0], ids[1]};
  ASSERT_EQ(AddSubrecords(alone.get(), kKindGroup, {&old}), 0);
  EXPECT_EQ(SetGroupLinks(alone.get()), 0);
  EXPECT_EQ(CountSubrecords(alone.get(), kKindGroup), 0);
  EXPECT_EQ(SetGroupLinks(nullptr), 0);
}

TEST_F(groupsStore, SetGroupLinksReportsTheFirstFailedWrite) {
  Index* chain = MakeChain(2);
  FailStoreAllocationsAfterForTest(0);
  EXPECT_EQ(static_cast<uint32_t>(SetGroupLinks(chain)), 0xd1021300u);
  FailStoreAllocationsAfterForTest(-1);
  FreeEntityChain(chain);
}

TEST_F(groupsStore, DeletingAMemberRelinksItsNeighbours) {
  struct Case {
    int size, deleted;
    std::vector<Links> expected;  // of every member, in order; the deleted one ignored
    Indexes changed;              // members committed anew as changes
  } cases[] = {
      {3, 1, {{2, kNone}, {}, {kNone, 0}}, {0, 2}}, {3, 0, {{}, {2, kNone}, {kNone, 1}}, {1}},
      {3, 2, {{1, kNone}, {kNone, 0}, {}}, {1}},    {4, 2, {{1, kNone}, {3, 0}, {}, {kNone, 1}}, {1, 3}},
      {2, 0, {{}, {kNoGroup, kNoGroup}}, {1}},      {2, 1, {{kNoGroup, kNoGroup}, {}}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " members, deleting " + std::to_string(c.deleted));
    const std::vector<EntityId> ids = CommitGroup(c.size);
    std::vector<Index*> before;
    for (EntityId id : ids) before.push_back(Stored(id));

    DeleteEntityByNumber(ids[static_cast<size_t>(c.deleted)]);
    Index* gone = nullptr;
    EXPECT_EQ(static_cast<uint32_t>(FindEntityByNumber(ids[static_cast<size_t>(c.deleted)], &gone)), 0xd1503100u);
    for (int i = 0; i < c.size; ++i) {
      if (i == c.deleted) continue;
      SCOPED_TRACE(i);
      Index* now = Stored(ids[static_cast<size_t>(i)]);
      EXPECT_EQ(LinksOf(now, ids), c.expected[static_cast<size_t>(i)]);
      const bool changed = std::find(c.changed.begin(), c.changed.end(), i) != c.changed.end();
      EXPECT_EQ(now != before[static_cast<size_t>(i)], changed);
      if (changed) {
        EXPECT_EQ(now->stat, 1);
        EXPECT_EQ(now->older, before[static_cast<size_t>(i)]);
      }
    }
  }
}

TEST_F(groupsStore, CopiesOfAGroupComeInTheirOrder) {
  const std::vector<EntityId> ids = CommitGroup(3);
  for (int from = 0; from < 3; ++from) {
    SCOPED_TRACE(from);
    Index* chain = nullptr;
    ASSERT_EQ(CopyEntityGroup(ids[static_cast<size_t>(from)], &chain), 0);
    EXPECT_EQ(Members(chain, ids), (Indexes{0, 1, 2}));
    for (Index* e = chain; e; e = e->next) EXPECT_NE(e, Stored(EntityIdOf(*e))) << "copies, not the stored ones";
    FreeEntityChain(chain);
  }
  Index* current = CopyCurrentGroup(Stored(ids[1]));
  EXPECT_EQ(Members(current, ids), (Indexes{2, 0, 1}));
  FreeEntityChain(current);

  // From a superseded version the live one is copied.
  Index* old = Stored(ids[1]);
  Index* change = nullptr;
  ASSERT_EQ(CopyEntityByNumber(ids[1], &change), 0);
  const Loc loc{5, 0, 0};
  ASSERT_EQ(AddSubrecords(change, kKindLoc, {&loc}), 0);
  ASSERT_EQ(CommitEntity(change, kCommitAdd), 0);
  current = CopyCurrentGroup(old);
  ASSERT_EQ(Members(current, ids), (Indexes{2, 0, 1}));
  EXPECT_EQ(CountSubrecords(current->next->next, kKindLoc), 1);
  FreeEntityChain(current);

  // A deleted entity has no live version.
  DeleteEntityByNumber(ids[1]);
  EXPECT_EQ(CopyCurrentGroup(old), nullptr);
  EXPECT_EQ(CopyCurrentGroup(nullptr), nullptr);
}

TEST_F(groupsStore, CopyFailuresLeaveNothingBehind) {
  const std::vector<EntityId> ids = CommitGroup(3);
  Index* chain = reinterpret_cast<Index*>(1);
  EXPECT_EQ(static_cast<uint32_t>(CopyEntityGroup(MakeEntityId(99, 1, 1), &chain)), 0xd1016100u);
  EXPECT_EQ(chain, nullptr);

  // The first copy (an entity and its `group` node) succeeds, the next
  // member's fails.
  chain = reinterpret_cast<Index*>(1);
  FailStoreAllocationsAfterForTest(2);
  EXPECT_EQ(static_cast<uint32_t>(CopyEntityGroup(ids[1], &chain)), 0xd1077100u);
  EXPECT_EQ(chain, nullptr);

  FailStoreAllocationsAfterForTest(0);
  chain = reinterpret_cast<Index*>(1);
  EXPECT_EQ(static_cast<uint32_t>(CopyEntityGroup(ids[1], &chain)), 0xd1016200u);
  EXPECT_EQ(chain, nullptr);

  FailStoreAllocationsAfterForTest(4);
  EXPECT_EQ(CopyCurrentGroup(Stored(ids[1])), nullptr);
  FailStoreAllocationsAfterForTest(-1);
}

TEST_F(groupsStore, NavigateGroupStepsAndWalks) {
  const std::vector<EntityId> ids = CommitGroup(3);
  const std::vector<EntityId> single = CommitGroup(1);
  Index* loose = Stored(single[0]);
  struct Case {
    int32_t mode;
    int from;
    int expected;  // kNone: null
  } cases[] = {
      {kGroupLast, 0, 2},     {kGroupLast, 1, 2}, {kGroupLast, 2, 2},     {kGroupFirst, 2, 0},
      {kGroupFirst, 0, 0},    {kGroupNext, 0, 1}, {kGroupNext, 2, kNone}, {kGroupPrev, 2, 1},
      {kGroupPrev, 0, kNone}, {4, 1, kNone},      {-1, 1, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " from " + std::to_string(c.from));
    Index* found = NavigateGroup(c.mode, Stored(ids[static_cast<size_t>(c.from)]));
    EXPECT_EQ(found ? IndexOf(ids, EntityIdOf(*found)) : kNone, c.expected);
  }
  EXPECT_EQ(NavigateGroup(kGroupLast, loose), loose);
  EXPECT_EQ(NavigateGroup(kGroupFirst, loose), loose);
  EXPECT_EQ(NavigateGroup(kGroupNext, loose), nullptr);
  EXPECT_EQ(NavigateGroup(kGroupPrev, loose), nullptr);
  for (int32_t mode = 0; mode < 4; ++mode) EXPECT_EQ(NavigateGroup(mode, nullptr), nullptr);
  EXPECT_EQ(GetGroupNext(nullptr), nullptr);
  EXPECT_EQ(GetGroupPrev(nullptr), nullptr);
}

// Links read from a damaged drawing can form rings; every walk must end and
// copy each member once.
TEST_F(groupsStore, WalksEndOnRingShapedLinks) {
  struct Case {
    const char* what;
    std::vector<Links> links;
    int last, first;      // NavigateGroup 0 and 2 from member 0
    Indexes copyGroup;    // CopyEntityGroup of member 0
    Indexes copyCurrent;  // CopyCurrentGroup of member 0
  } cases[] = {
      {"ring of three", {{1, 2}, {2, 0}, {0, 1}}, 2, 1, {0, 1, 2}, {1, 2, 0}},
      {"links to itself", {{0, 0}}, 0, 0, {0}, {0}},
      {"next link back into the group", {{1, kNone}, {2, 0}, {1, 1}}, 2, 0, {0, 1, 2}, {2, 1, 0}},
      {"ring of two", {{1, 1}, {0, 0}}, 1, 1, {0, 1}, {1, 0}},
      {"link to an entity that does not exist", {{kMissing, kNone}, {kNone, 0}}, 0, 0, {0}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<EntityId> ids = CommitGroup(static_cast<int>(c.links.size()), c.links);
    Index* start = Stored(ids[0]);
    Index* last = NavigateGroup(kGroupLast, start);
    Index* first = NavigateGroup(kGroupFirst, start);
    ASSERT_TRUE(last && first);
    EXPECT_EQ(IndexOf(ids, EntityIdOf(*last)), c.last);
    EXPECT_EQ(IndexOf(ids, EntityIdOf(*first)), c.first);

    Index* chain = nullptr;
    ASSERT_EQ(CopyEntityGroup(ids[0], &chain), 0);
    EXPECT_EQ(Members(chain, ids), c.copyGroup);
    FreeEntityChain(chain);
    Index* current = CopyCurrentGroup(start);
    EXPECT_EQ(Members(current, ids), c.copyCurrent);
    FreeEntityChain(current);
  }
}

TEST_F(groupsStore, DeletingFromRingsLeavesNoMemberLinkedToItself) {
  // Two members linked both ways: the survivor is no longer grouped.
  std::vector<EntityId> ids = CommitGroup(2, {{1, 1}, {0, 0}});
  DeleteEntityByNumber(ids[0]);
  EXPECT_EQ(LinksOf(Stored(ids[1]), ids), (Links{kNoGroup, kNoGroup}));

  // A ring of three becomes a ring of two, which walks still end on.
  ids = CommitGroup(3, {{1, 2}, {2, 0}, {0, 1}});
  DeleteEntityByNumber(ids[1]);
  EXPECT_EQ(LinksOf(Stored(ids[0]), ids), (Links{2, 2}));
  EXPECT_EQ(LinksOf(Stored(ids[2]), ids), (Links{0, 0}));
  Index* last = NavigateGroup(kGroupLast, Stored(ids[0]));
  ASSERT_TRUE(last);
  EXPECT_EQ(IndexOf(ids, EntityIdOf(*last)), 2);
}

// ---------------------------------------------------------------------------
// Repairs before deletes.

TEST_F(groupsStore, RepairingAChainOfMembersRelinksAroundAllOfThem) {
  const std::vector<EntityId> ids = CommitGroup(4);
  // Members 1 and 2 are deleted together.
  Index* chain = nullptr;
  Index* copy1 = nullptr;
  Index* copy2 = nullptr;
  ASSERT_EQ(CopyEntityByNumber(ids[1], &copy1), 0);
  ASSERT_EQ(CopyEntityByNumber(ids[2], &copy2), 0);
  LinkEntityChain(&chain, copy2);
  LinkEntityChain(&chain, copy1);
  Index* changed = reinterpret_cast<Index*>(1);
  ASSERT_EQ(RepairGroupLinks(chain, &changed), 0);
  EXPECT_EQ(CountSubrecords(copy1, kKindGroup), 0);
  EXPECT_EQ(CountSubrecords(copy2, kKindGroup), 0);
  ASSERT_EQ(ChainLength(changed), 2);
  for (Index* e = changed; e; e = e->next) {
    const int member = IndexOf(ids, EntityIdOf(*e));
    EXPECT_EQ(LinksOf(e, ids), member == 0 ? (Links{3, kNone}) : (Links{kNone, 0})) << member;
  }
  EXPECT_EQ(MarkEntitiesDeleted(chain), 0);
  EXPECT_EQ(AddEntityChain(changed), 0);
  EXPECT_EQ(LinksOf(Stored(ids[0]), ids), (Links{3, kNone}));
  EXPECT_EQ(LinksOf(Stored(ids[3]), ids), (Links{kNone, 0}));

  // Nothing to repair: no copies.
  Index* plain = MakeChain(2);
  changed = reinterpret_cast<Index*>(1);
  EXPECT_EQ(RepairGroupLinks(plain, &changed), 0);
  EXPECT_EQ(changed, nullptr);
  EXPECT_EQ(RepairGroupLinks(nullptr, &changed), 0);
  EXPECT_EQ(changed, nullptr);
  FreeEntityChain(plain);
}

TEST_F(groupsStore, AFailedRepairChangesNothing) {
  const std::vector<EntityId> ids = CommitGroup(3);
  Index* copy = nullptr;
  ASSERT_EQ(CopyEntityByNumber(ids[1], &copy), 0);
  // The copy of the first neighbour succeeds (entity and node), the second
  // fails.
  FailStoreAllocationsAfterForTest(2);
  Index* changed = reinterpret_cast<Index*>(1);
  EXPECT_EQ(static_cast<uint32_t>(RepairGroupLinks(copy, &changed)), 0xd1016200u);
  EXPECT_EQ(changed, nullptr);
  EXPECT_EQ(LinksOf(copy, ids), (Links{2, 0}));

  // A delete whose neighbours cannot be copied fails before it changes
  // anything, and the entity stays the caller's.
  FailStoreAllocationsAfterForTest(0);
  EXPECT_EQ(static_cast<uint32_t>(CommitEntity(copy, kCommitDelete)), 0xd1016200u);
  FailStoreAllocationsAfterForTest(-1);
  EXPECT_EQ(Stored(ids[1])->stat, 0);
  EXPECT_EQ(LinksOf(Stored(ids[0]), ids), (Links{1, kNone}));
  FreeEntity(copy);
}

TEST_F(groupsStore, ANeighbourThatIsGoneIsPassedOver) {
  const std::vector<EntityId> ids = CommitGroup(3);
  // Member 0 disappears without its neighbour being told (a damaged drawing).
  Index* e = nullptr;
  ASSERT_EQ(CopyEntityByNumber(ids[0], &e), 0);
  ASSERT_EQ(DeleteSubrecordsOfKind(e, kKindGroup), 0);
  ASSERT_EQ(CommitEntity(e, kCommitDelete), 0);
  EXPECT_EQ(LinksOf(Stored(ids[1]), ids), (Links{2, 0}));

  // Its previous link takes over the one to the member that is gone; the
  // walks answer it as no member.
  DeleteEntityByNumber(ids[1]);
  EXPECT_EQ(LinksOf(Stored(ids[2]), ids), (Links{kNone, 0}));
  EXPECT_EQ(NavigateGroup(kGroupPrev, Stored(ids[2])), nullptr);
  EXPECT_EQ(NavigateGroup(kGroupFirst, Stored(ids[2])), Stored(ids[2]));
}

// Any sequence of deletes and changes of grouped entities keeps every group
// a proper list and the entity index equal to the live versions of the
// store chain.
TEST_F(groupsStore, RandomDeletesKeepGroupsAndTheIndexConsistent) {
  std::mt19937 random(20240607);
  std::vector<EntityId> all;
  for (int size : {1, 2, 3, 5, 8}) {
    for (EntityId id : CommitGroup(size)) all.push_back(id);
  }

  auto check = [&] {
    std::unordered_map<EntityId, Index*> live;
    for (Index* e = CurrentStore().StoreHead; e; e = e->next) {
      if (e->flags & kFlagsDelBit) continue;
      EXPECT_TRUE(live.emplace(EntityIdOf(*e), e).second) << "two live versions";
    }
    EXPECT_EQ(db_.EntityIndex.Count(), live.size());
    for (const auto& [id, e] : live) {
      EXPECT_EQ(db_.EntityIndex.Find(id), e);
      if (CountSubrecords(e, kKindGroup) == 0) continue;
      GroupLinks g{};
      ASSERT_EQ(GetSubrecord(e, kKindGroup, 1, &g), 0);
      EXPECT_TRUE(g.next != 0 || g.prev != 0) << "an empty group subrecord stays";
      if (g.next != 0) {
        ASSERT_TRUE(live.count(g.next)) << "next link to a deleted entity";
        GroupLinks n{};
        ASSERT_EQ(GetSubrecord(live[g.next], kKindGroup, 1, &n), 0);
        EXPECT_EQ(n.prev, id);
      }
      if (g.prev != 0) {
        ASSERT_TRUE(live.count(g.prev)) << "previous link to a deleted entity";
        GroupLinks p{};
        ASSERT_EQ(GetSubrecord(live[g.prev], kKindGroup, 1, &p), 0);
        EXPECT_EQ(p.next, id);
      }
    }
  };

  std::shuffle(all.begin(), all.end(), random);
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    const EntityId id = all[i];
    Index* live = nullptr;
    if (FindEntityByNumber(id, &live) != 0) continue;
    switch (random() % 3) {
      case 0: {  // a change keeps the links
        Index* e = nullptr;
        ASSERT_EQ(CopyEntityByNumber(id, &e), 0);
        ASSERT_EQ(CommitEntity(e, kCommitAdd), 0);
        all.push_back(id);  // deleted later
        break;
      }
      case 1:
        DeleteEntityByNumber(id);
        break;
      default: {  // deleted together with the next one still alive
        Index* chain = nullptr;
        for (size_t j = i; j < all.size() && ChainLength(chain) < 2; ++j) {
          Index* e = nullptr;
          if (FindEntityByNumber(all[j], &e) != 0 || FindEntityInChain(chain, all[j])) continue;
          ASSERT_EQ(CopyEntityByNumber(all[j], &e), 0);
          LinkEntityChain(&chain, e);
        }
        Index* changed = nullptr;
        ASSERT_EQ(RepairGroupLinks(chain, &changed), 0);
        MarkEntitiesDeleted(chain);
        ASSERT_EQ(AddEntityChain(changed), 0);
        break;
      }
    }
    check();
    if (HasFailure()) break;
  }
  EXPECT_EQ(db_.EntityIndex.Count(), 0u);
}

}  // namespace
