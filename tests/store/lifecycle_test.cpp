// Entity life cycle: new, commit (new, change, delete, free), chain commits,
// numbering, chain links and header fields; the drawing's entity index must
// always hold exactly the live versions of the store chain.
#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "store/number_maps.h"
#include "store/search.h"
#include "store/store_context.h"
#include "store_test_support.h"

namespace {

// A drawing is current for every test; the work-chain maps start disabled.
class LifecycleFixture : public StoreFixture {
 protected:
  void SetUp() override {
    // The base class sets up first and db_ is made current last, so a test body starts with db_ as
    // the current store whatever the base did before.
    StoreFixture::SetUp();
    ResetEntityDataMapContainer();
    SetCurrentStore(&db_);
  }
  void TearDown() override {
    // Teardown runs in the reverse order: the work-chain maps go while the base fixture is still
    // up. db_ is a member and outlives both calls.
    ResetEntityDataMapContainer();
    StoreFixture::TearDown();
  }

  // An entity owned by the test; made with AllocEntity because NewEntity
  // refuses an empty store.
  static Index* Make(int32_t mode, int32_t modeno, int32_t layer = 1, int32_t classNo = 10, double x = 0) {
    Index* e = AllocEntity();
    // The mode takes the top two bits and the modeno the six below them: mode 1 / modeno 3 gives
    // 0x40000000 | 0x03000000 = 0x43000000. The casts come before the shifts because 3 << 30 does
    // not fit a signed 32-bit int. The number stays 0, which is what marks the entity as new for
    // CommitEntity.
    e->flags = static_cast<uint32_t>(mode) << 30 | static_cast<uint32_t>(modeno) << 24;
    e->layer = layer;
    e->classNo = static_cast<uint16_t>(classNo);
    Loc loc{x, 0, 0};
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this function
    // has to answer a pointer.
    EXPECT_EQ(AddSubrecords(e, kKindLoc, {&loc}), 0);
    return e;
  }

  // Commits a new entity and answers its id.
  static EntityId CommitNew(int32_t mode = 1, int32_t modeno = 1, double x = 0) {
    // Layer 1 and class 10 satisfy the commit rules, so the outcome depends only on the mode and
    // modeno passed in.
    Index* e = Make(mode, modeno, 1, 10, x);
    EXPECT_EQ(CommitEntity(e, kCommitAdd), 0);
    // The id can be read only after the commit, which is what fills in the number. The store holds
    // the entity from then on.
    return EntityIdOf(*e);
  }

  // The visible versions of the store chain, by id; fails on two visible
  // versions of one id.
  static std::map<EntityId, Index*> LiveVersions() {
    std::map<EntityId, Index*> live;
    for (Index* e = CurrentStore().StoreHead; e; e = e->next) {
      // Superseded versions and tombstones stay linked in the chain with the hidden bit set, so
      // they have to be skipped here.
      if (e->flags & kFlagsDelBit) continue;
      // emplace keeps the entry that is already there. On a duplicate the map therefore holds the
      // version nearer to the head, and the failed insertion is reported with the id.
      EXPECT_TRUE(live.emplace(EntityIdOf(*e), e).second) << std::hex << EntityIdOf(*e);
    }
    return live;
  }

  // Both checks are needed for an exact match. The ids in the map are distinct, so when each is
  // found in the index and the counts agree, the index has no room for a stale extra entry.
  void ExpectIndexMatchesChain() {
    const auto live = LiveVersions();
    EXPECT_EQ(db_.EntityIndex.Count(), live.size());
    for (const auto& [id, e] : live) EXPECT_EQ(IndexMapFind(id), e) << std::hex << id;
  }

  StoreContext db_;  // the drawing's store context
};

using storeLifecycleCommit = LifecycleFixture;

// ---------------------------------------------------------------------------
// Committing new entities: the rules and the numbering per mode/modeno.

struct NewCase {
  // Shown by SCOPED_TRACE, so that a failure inside the shared loop names its row.
  const char* name;
  int32_t mode, modeno, layer, classNo;
  int32_t entry;  // table entry of the mode/modeno before the commit
  DbStatus status;
  uint32_t number;  // expected number on success
};

TEST_F(storeLifecycleCommit, NewEntitiesFollowTheRulesAndTakeTheNextNumber) {
  // The rows sit on the edges of the ranges: layer 1549 and class 99 pass, while layers 0 and 1550
  // and classes 0 and 100 are refused. Only modes 2 and 3 and the pair 0/0 are exempt from the
  // layer rule. The entry 2147483647 is the largest 32-bit signed value, so no next number exists.
  const NewCase cases[] = {
      {"numbered after the entry", 1, 3, 5, 10, 41, 0, 42},
      {"first number of an empty entry", 0, 7, 1549, 99, 0, 0, 1},
      {"numbers exhausted", 1, 3, 5, 10, 2147483647, kStCommitEntityNumbersExhausted, 0},
      {"mode 1 needs a layer", 1, 1, 0, 10, 0, kStCommitEntityBadModeLayerClass, 0},
      {"mode 2 takes any layer", 2, 1, 0, 10, 0, 0, 1},
      {"mode 3 takes any layer", 3, 63, 1550, 10, 4, 0, 5},
      {"system entities take any layer", 0, 0, 0, 2, 0, 0, 1},
      {"mode 0 with a modeno needs a layer", 0, 5, 1550, 10, 0, kStCommitEntityBadModeLayerClass, 0},
      {"mode 3 without modeno", 3, 0, 1, 10, 0, kStCommitEntityBadModeLayerClass, 0},
      {"mode 1 without modeno", 1, 0, 1, 10, 0, kStCommitEntityBadModeLayerClass, 0},
      {"class 0", 1, 1, 1, 0, 0, kStCommitEntityBadModeLayerClass, 0},
      {"class 100", 1, 1, 1, 100, 0, kStCommitEntityBadModeLayerClass, 0},
  };
  for (const NewCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one fixture, so the state is rebuilt for each. The store is reset before db_
    // is made current again, and the index is emptied by hand because db_ lives on from row to row
    // and the refused cases expect a count of 0.
    ResetStoreLayer();
    SetCurrentStore(&db_);
    db_.EntityIndex.RemoveAll();
    // The table holds 64 entries per mode: 1/3 uses slot 1 * 64 + 3 = 67, and 3/63 uses slot 255.
    const int slot = c.mode * 64 + c.modeno;
    CurrentStore().MaxNumberTable[slot] = c.entry;
    Index* e = Make(c.mode, c.modeno, c.layer, c.classNo);
    EXPECT_EQ(CommitEntity(e, kCommitAdd), c.status);
    if (c.status == 0) {
      EXPECT_EQ(e->no, c.number);
      EXPECT_EQ(CurrentStore().MaxNumberTable[slot], static_cast<int32_t>(c.number));
      EXPECT_EQ(CurrentStore().StoreHead, e);
      EXPECT_EQ(e->stat, 0);
      // The look-up by id has to answer the very object that was committed, not a copy of it.
      Index* found = nullptr;
      EXPECT_EQ(FindEntityByNumber(EntityIdOf(*e), &found), 0);
      EXPECT_EQ(found, e);
    } else {
      // Nothing changed: the entity is still ours, the table untouched.
      EXPECT_EQ(CurrentStore().MaxNumberTable[slot], c.entry);
      EXPECT_EQ(CurrentStore().StoreHead, nullptr);
      EXPECT_EQ(e->no, 0u);
      EXPECT_EQ(db_.EntityIndex.Count(), 0u);
      // A refused commit does not take the entity over, so it has to be released here.
      EXPECT_EQ(CommitEntity(e, kCommitFree), 0);
    }
  }
}

// With number 0 the entity counts as new, whatever else its header says. The commit then has to
// clear the hidden bit, the state and the links itself, and keep only the mode and modeno in the
// flags, here 0x42000000.
TEST_F(storeLifecycleCommit, NewEntitiesLoseStaleStateAndLinks) {
  Index* e = Make(1, 2);
  e->flags |= kFlagsDelBit;  // a stale hidden bit
  e->stat = 2;
  // A local object: a store that kept this link would point into the stack once the test returns.
  Index stray{};
  e->prev = &stray;  // a stale link must not reach into the store
  ASSERT_EQ(CommitEntity(e, kCommitAdd), 0);
  EXPECT_EQ(GetEntityNumber(*e), 1u);
  EXPECT_EQ(e->flags, 1u << 30 | 2u << 24);
  EXPECT_EQ(e->stat, 0);
  EXPECT_EQ(e->prev, nullptr);
}

// Plain counting from -5 would give -4. An entry below zero is treated like an empty one, so the
// first number is 1.
TEST_F(storeLifecycleCommit, ANegativeEntryStartsAtOne) {
  CurrentStore().MaxNumberTable[64 + 1] = -5;
  Index* e = Make(1, 1);
  ASSERT_EQ(CommitEntity(e, kCommitAdd), 0);
  EXPECT_EQ(e->no, 1u);
}

// Numbers are counted per mode and modeno. The first two entities share slot 65 and get 1 and 2,
// while the third uses slot 66 and starts again at 1.
TEST_F(storeLifecycleCommit, NewestCommitIsTheHeadAndNumbersGrow) {
  const EntityId a = CommitNew(1, 1);
  const EntityId b = CommitNew(1, 1);
  const EntityId c = CommitNew(1, 2);
  EXPECT_EQ(GetIdNumber(a), 1u);
  EXPECT_EQ(GetIdNumber(b), 2u);
  EXPECT_EQ(GetIdNumber(c), 1u);
  // ASSERT, because the lines below follow StoreHead->next and would crash on a shorter chain.
  ASSERT_EQ(ChainLength(CurrentStore().StoreHead), 3);
  EXPECT_EQ(EntityIdOf(*CurrentStore().StoreHead), c);
  EXPECT_EQ(EntityIdOf(*CurrentStore().StoreHead->next), b);
  EXPECT_EQ(CurrentStore().StoreHead->next->prev, CurrentStore().StoreHead);
  ExpectIndexMatchesChain();
}

// A commit with a nonzero number is a change. The old version is hidden but stays in the chain,
// linked to its successor through newer and older, and the index entry moves to the new one.
TEST_F(storeLifecycleCommit, AChangeSupersedesTheStoredVersion) {
  const EntityId id = CommitNew(1, 4, 1.0);
  Index* stored = CurrentStore().StoreHead;
  Index* change = nullptr;
  // The copy carries the id of the stored entity, which is how the commit finds the version to
  // supersede. Editing the copy leaves the stored one as it was until then.
  ASSERT_EQ(CopyEntityByNumber(id, &change), 0);
  ASSERT_NE(change, stored);
  Loc moved{7, 0, 0};
  ASSERT_EQ(ReplaceSubrecord(change, kKindLoc, 1, &moved), 0);
  ASSERT_EQ(CommitEntity(change, kCommitAdd), 0);

  EXPECT_TRUE(stored->flags & kFlagsDelBit);
  EXPECT_EQ(stored->newer, change);
  EXPECT_EQ(change->older, stored);
  EXPECT_EQ(change->newer, nullptr);
  // The state tells how a version came about: 0 for a new entity, 1 for a change and 2 for a
  // delete.
  EXPECT_EQ(change->stat, 1);
  EXPECT_FALSE(change->flags & kFlagsDelBit);
  EXPECT_EQ(CurrentStore().StoreHead, change);
  EXPECT_EQ(EntityIdOf(*change), id);
  EXPECT_EQ(CurrentStore().MaxNumberTable[64 + 4], 1);  // a change takes no number
  Index* found = nullptr;
  ASSERT_EQ(FindEntityByNumber(id, &found), 0);
  EXPECT_EQ(found, change);
  EXPECT_DOUBLE_EQ(FirstLocX(found), 7.0);
  ExpectIndexMatchesChain();
}

// Number 99 makes this a change, but the store holds only number 1. The refusal has to come before
// any linking, so the chain keeps its length and the orphan keeps its null links.
TEST_F(storeLifecycleCommit, AChangeWithoutALiveVersionFails) {
  CommitNew(1, 1);
  Index* orphan = Make(1, 1);
  orphan->no = 99;
  EXPECT_EQ(CommitEntity(orphan, kCommitAdd), kStCommitEntityNoStoredVersion);
  EXPECT_EQ(ChainLength(CurrentStore().StoreHead), 1);
  EXPECT_EQ(orphan->prev, nullptr);
  EXPECT_EQ(orphan->next, nullptr);
  EXPECT_EQ(CommitEntity(orphan, kCommitFree), 0);  // still ours
}

TEST_F(storeLifecycleCommit, ADeleteLeavesATombstoneAtTheHead) {
  const EntityId id = CommitNew(1, 1);
  Index* stored = CurrentStore().StoreHead;
  // A second entity moves the stored one away from the head. The tombstone must therefore go to
  // the front of the chain and not to the place of the version it deletes.
  CommitNew(1, 1);
  Index* copy = nullptr;
  ASSERT_EQ(CopyEntityByNumber(id, &copy), 0);
  ASSERT_EQ(CommitEntity(copy, kCommitDelete), 0);

  Index* found = nullptr;
  EXPECT_EQ(FindEntityByNumber(id, &found), kStFindEntityByNumberNotFound);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(CurrentStore().StoreHead, copy);
  // The copy itself becomes the tombstone. It loses its subrecords but keeps its id and its link
  // to the version it ended, and being hidden it has no index entry.
  EXPECT_EQ(copy->stat, 2);
  EXPECT_TRUE(copy->flags & kFlagsDelBit);
  EXPECT_EQ(copy->firstSubrecord, nullptr);
  EXPECT_EQ(copy->lastSubrecord, nullptr);
  EXPECT_EQ(copy->older, stored);
  EXPECT_EQ(stored->newer, copy);
  EXPECT_TRUE(stored->flags & kFlagsDelBit);
  ExpectIndexMatchesChain();
  // A second delete of the id finds no live version.
  DeleteEntityByNumber(id);
  // An unchanged head shows that the second delete added no further tombstone.
  EXPECT_EQ(CurrentStore().StoreHead, copy);
}

// The number decides again. With 0 nothing can be stored under the id, so the delete just releases
// the entity. With 50 a live version is expected, and its absence is an error.
TEST_F(storeLifecycleCommit, DeletesOfUnstoredEntities) {
  CommitNew(1, 1);
  Index* head = CurrentStore().StoreHead;
  // Never numbered: simply freed.
  EXPECT_EQ(CommitEntity(Make(1, 1), kCommitDelete), 0);
  // Numbered but not stored: refused, still ours.
  Index* ghost = Make(1, 1);
  ghost->no = 50;
  EXPECT_EQ(CommitEntity(ghost, kCommitDelete), kStCommitEntityNoStoredVersion);
  // A refused delete must not have stripped the subrecords on its way to the error.
  EXPECT_EQ(ghost->firstSubrecord != nullptr, true);
  EXPECT_EQ(CommitEntity(ghost, kCommitFree), 0);
  EXPECT_EQ(CurrentStore().StoreHead, head);
  ExpectIndexMatchesChain();
}

// A null entity and unknown operation codes are turned down before anything is numbered or linked,
// so the number is still 0 and the caller still has to free the entity.
TEST_F(storeLifecycleCommit, BadArgumentsChangeNothing) {
  EXPECT_EQ(CommitEntity(nullptr, kCommitAdd), kStCommitEntityNullEntity);
  Index* e = Make(1, 1);
  EXPECT_EQ(CommitEntity(e, 3), kStCommitEntityBadOperation);
  EXPECT_EQ(CommitEntity(e, -1), kStCommitEntityBadOperation);
  EXPECT_EQ(CurrentStore().StoreHead, nullptr);
  EXPECT_EQ(e->no, 0u);
  EXPECT_EQ(CommitEntity(e, kCommitFree), 0);
}

TEST_F(storeLifecycleCommit, NewEntityNeedsAnOpenStore) {
  // A pointer value that is neither null nor usable. The null check after the call thus proves
  // that the failing function wrote its output.
  Index* e = reinterpret_cast<Index*>(1);
  EXPECT_EQ(NewEntity(&e), kStNewEntityNoStore);
  EXPECT_EQ(e, nullptr);
  // One committed entity is enough for the store to count as open, after which NewEntity succeeds.
  CommitNew();
  ASSERT_EQ(NewEntity(&e), 0);
  ASSERT_NE(e, nullptr);
  // The id combines number, mode and modeno, so 0 means that none of them is set yet.
  EXPECT_EQ(EntityIdOf(*e), 0u);
  EXPECT_EQ(e->stat, 0);
  EXPECT_EQ(CommitEntity(e, kCommitFree), 0);
  // From here no store allocation succeeds. The variable still holds the address just freed, so
  // the null check shows that the failure replaces it.
  FailStoreAllocationsAfterForTest(0);
  EXPECT_EQ(NewEntity(&e), kStNewEntityNoMemory);
  EXPECT_EQ(e, nullptr);
}

// ---------------------------------------------------------------------------
// Look-ups and copies.

using storeLifecycleLookup = LifecycleFixture;

TEST_F(storeLifecycleLookup, IdsThatNameNoStoredEntity) {
  const EntityId id = CommitNew(2, 3);
  Index* found = nullptr;
  // This successful look-up also leaves a non-null pointer in found, so the first rejected id has
  // to reset it.
  EXPECT_EQ(FindEntityByNumber(id, &found), 0);
  // The stored id is number 1 of 2/3. Each entry below differs from it in one part only, so each
  // shows that this part takes part in the comparison.
  const EntityId rejected[] = {
      MakeEntityId(0, 2, 3),  // number 0
      id | kIdDelBit,         // hidden bit
      MakeEntityId(1, 2, 4),  // other modeno
      MakeEntityId(2, 2, 3),  // not given out
  };
  for (EntityId bad : rejected) {
    EXPECT_EQ(FindEntityByNumber(bad, &found), kStFindEntityByNumberNotFound) << std::hex << bad;
    EXPECT_EQ(found, nullptr);
    Index* copy = nullptr;
    EXPECT_EQ(CopyEntityByNumber(bad, &copy), kStCopyEntityByNumberNotFound);
    EXPECT_EQ(copy, nullptr);
  }
}

// A copy has the id and data of the stored version but is not in the store chain and has no
// version links. The caller either commits it or frees it.
TEST_F(storeLifecycleLookup, CopiesBelongToTheCaller) {
  const EntityId id = CommitNew(1, 1, 3.0);
  Index* copy = nullptr;
  ASSERT_EQ(CopyEntityByNumber(id, &copy), 0);
  EXPECT_NE(copy, CurrentStore().StoreHead);
  EXPECT_EQ(EntityIdOf(*copy), id);
  EXPECT_DOUBLE_EQ(FirstLocX(copy), 3.0);
  EXPECT_EQ(copy->older, nullptr);
  EXPECT_EQ(CommitEntity(copy, kCommitFree), 0);

  FailStoreAllocationsAfterForTest(0);
  EXPECT_EQ(CopyEntityByNumber(id, &copy), kStCopyEntityByNumberNoMemory);
  EXPECT_EQ(copy, nullptr);
}

// The class is an extra condition on top of the id: the same id succeeds for class 10 and is
// refused for class 11, and then the output is null.
TEST_F(storeLifecycleLookup, GetEntityOfKindKeepsOnlyTheAskedClass) {
  const EntityId id = CommitNew(1, 1);  // class 10
  Index* e = nullptr;
  ASSERT_EQ(GetEntityOfKind(id, 10, &e), 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(CommitEntity(e, kCommitFree), 0);
  EXPECT_EQ(GetEntityOfKind(id, 11, &e), kStGetEntityOfKindOtherClass);
  EXPECT_EQ(e, nullptr);
  // Number 9 of 1/1 was not given out, so the id fails before a class could matter, with a status
  // of its own.
  EXPECT_EQ(GetEntityOfKind(MakeEntityId(9, 1, 1), 10, &e), kStGetEntityOfKindNotFound);
  FailStoreAllocationsAfterForTest(0);
  // Running out of memory is reported with the status of CopyEntityByNumber, passed on unchanged.
  EXPECT_EQ(GetEntityOfKind(id, 10, &e), kStCopyEntityByNumberNoMemory);
}

TEST_F(storeLifecycleLookup, CopyCurrentVersionFollowsNewer) {
  const EntityId id = CommitNew(1, 1, 1.0);
  // This pointer stays usable throughout the test, because neither the change nor the delete takes
  // the superseded version out of the chain.
  Index* first = CurrentStore().StoreHead;
  Index* change = nullptr;
  ASSERT_EQ(CopyEntityByNumber(id, &change), 0);
  Loc moved{2, 0, 0};
  ASSERT_EQ(ReplaceSubrecord(change, kKindLoc, 1, &moved), 0);
  ASSERT_EQ(CommitEntity(change, kCommitAdd), 0);

  // Started from the old version with x = 1, the call goes along newer to the change and copies
  // that, so x is 2.
  Index* current = CopyCurrentVersion(first);
  ASSERT_NE(current, nullptr);
  EXPECT_DOUBLE_EQ(FirstLocX(current), 2.0);
  FreeEntity(current);

  DeleteEntityByNumber(id);
  // After the delete the links lead from the first version over the change to a tombstone, and a
  // tombstone has nothing to copy.
  EXPECT_EQ(CopyCurrentVersion(first), nullptr);
  EXPECT_EQ(CopyCurrentVersion(nullptr), nullptr);
}

// ---------------------------------------------------------------------------
// Chain commits.

using storeLifecycleChains = LifecycleFixture;

// Links `entities` into a work chain in the given order (head first).
Index* WorkChain(std::initializer_list<Index*> entities) {
  Index* head = nullptr;
  // LinkEntityChain puts its argument in front, so the list is walked backwards: for {a, b, c} it
  // links c, then b, then a, and a ends up as the head.
  for (auto it = std::rbegin(entities); it != std::rend(entities); ++it) {
    (*it)->prev = (*it)->next = nullptr;
    LinkEntityChain(&head, *it);
  }
  return head;
}

// The chain starts with a valid change and ends with an entity without a number. Had the change
// been applied before the second entity was checked, the stored version would now be hidden. The
// checks for the whole chain therefore come first.
TEST_F(storeLifecycleChains, AddEntityChainIsAllOrNothing) {
  const EntityId id = CommitNew(1, 1);
  Index* before = CurrentStore().StoreHead;
  Index* change = nullptr;
  ASSERT_EQ(CopyEntityByNumber(id, &change), 0);
  Index* unnumbered = Make(1, 1);
  Index* chain = WorkChain({change, unnumbered});
  EXPECT_EQ(AddEntityChain(chain), kStAddEntityChainBadEntity);
  EXPECT_EQ(CurrentStore().StoreHead, before);
  EXPECT_FALSE(before->flags & kFlagsDelBit);
  EXPECT_EQ(change->older, nullptr);
  ExpectIndexMatchesChain();

  // Each rule refuses the chain.
  unnumbered->no = 7;
  // One rule is broken at a time and put right before the next, so each refusal has a single
  // cause.
  unnumbered->layer = 0;
  EXPECT_EQ(AddEntityChain(chain), kStAddEntityChainBadEntity);
  unnumbered->layer = 1;
  unnumbered->classNo = 0;
  EXPECT_EQ(AddEntityChain(chain), kStAddEntityChainBadEntity);
  unnumbered->classNo = 10;
  unnumbered->flags = 3u << 30;  // mode 3 / modeno 0
  EXPECT_EQ(AddEntityChain(chain), kStAddEntityChainBadEntity);
  EXPECT_EQ(CurrentStore().StoreHead, before);
  // After the refusals the whole chain still belongs to the test.
  FreeChainAt(&chain);
  // An empty chain is no error; there is just nothing to add.
  EXPECT_EQ(AddEntityChain(nullptr), 0);
}

// The chain goes in front of the store as it is, giving fresh, changeA, storedA. Each entity is
// new or a change depending on whether its id has a live version.
TEST_F(storeLifecycleChains, AddEntityChainSupersedesAndKeepsOrder) {
  const EntityId a = CommitNew(1, 1);
  Index* storedA = CurrentStore().StoreHead;
  Index* changeA = nullptr;
  ASSERT_EQ(CopyEntityByNumber(a, &changeA), 0);
  Index* fresh = Make(1, 1);
  // CommitEntity refuses a numbered entity without a stored version. AddEntityChain accepts it as
  // new, which is what lets a chain be numbered first and added afterwards.
  fresh->no = 5;  // numbered by the caller, never stored
  Index* chain = WorkChain({fresh, changeA});
  ASSERT_EQ(AddEntityChain(chain), 0);

  EXPECT_EQ(CurrentStore().StoreHead, fresh);
  EXPECT_EQ(fresh->next, changeA);
  EXPECT_EQ(changeA->next, storedA);
  EXPECT_EQ(storedA->prev, changeA);
  EXPECT_EQ(changeA->stat, 1);
  EXPECT_EQ(changeA->older, storedA);
  EXPECT_EQ(storedA->newer, changeA);
  EXPECT_EQ(fresh->stat, 0);
  EXPECT_EQ(fresh->older, nullptr);
  ExpectIndexMatchesChain();
}

// The head side of a chain counts as newer. The result is the same as committing first and then
// second: only second stays visible, and its older link names first instead of the version stored
// before.
TEST_F(storeLifecycleChains, TwoVersionsOfOneIdInAChainLeaveTheHeadLive) {
  const EntityId a = CommitNew(1, 1);
  Index* first = nullptr;
  Index* second = nullptr;
  ASSERT_EQ(CopyEntityByNumber(a, &first), 0);
  ASSERT_EQ(CopyEntityByNumber(a, &second), 0);
  ASSERT_EQ(AddEntityChain(WorkChain({second, first})), 0);
  EXPECT_EQ(IndexMapFind(a), second);
  EXPECT_EQ(second->older, first);
  EXPECT_TRUE(first->flags & kFlagsDelBit);
  ExpectIndexMatchesChain();
}

// Deleting a chain is more lenient than CommitEntity with kCommitDelete. An id without a live
// version is not refused but becomes a tombstone with a null older link.
TEST_F(storeLifecycleChains, MarkEntitiesDeletedMakesTombstones) {
  const EntityId a = CommitNew(1, 1);
  Index* storedA = CurrentStore().StoreHead;
  Index* copyA = nullptr;
  ASSERT_EQ(CopyEntityByNumber(a, &copyA), 0);
  Index* unknown = Make(1, 1);
  unknown->no = 77;
  Index* chain = WorkChain({copyA, unknown});
  EXPECT_EQ(MarkEntitiesDeleted(chain), 0);

  EXPECT_EQ(CurrentStore().StoreHead, copyA);
  for (Index* e : {copyA, unknown}) {
    EXPECT_EQ(e->stat, 2);
    EXPECT_TRUE(e->flags & kFlagsDelBit);
    EXPECT_EQ(e->firstSubrecord, nullptr);
  }
  EXPECT_EQ(copyA->older, storedA);
  EXPECT_EQ(storedA->newer, copyA);
  EXPECT_EQ(unknown->older, nullptr);
  EXPECT_EQ(IndexMapFind(a), nullptr);
  ExpectIndexMatchesChain();
}

// This insertion links and indexes entities as they come. The hidden one goes into the chain
// without an index entry, and neither its state nor its hidden bit is adjusted.
TEST_F(storeLifecycleChains, InsertEntityChainIndexesTheVisibleOnes) {
  CommitNew(1, 1);
  Index* visible = Make(1, 2);
  visible->no = 3;
  Index* hidden = Make(1, 2);
  hidden->no = 4;
  hidden->flags |= kFlagsDelBit;
  hidden->stat = 1;
  ASSERT_EQ(InsertEntityChain(WorkChain({visible, hidden})), 0);
  EXPECT_EQ(CurrentStore().StoreHead, visible);
  EXPECT_EQ(IndexMapFind(EntityIdOf(*visible)), visible);
  EXPECT_EQ(IndexMapFind(MakeEntityId(4, 1, 2)), nullptr);
  EXPECT_EQ(hidden->stat, 1);  // states are not touched
  ExpectIndexMatchesChain();
}

// ---------------------------------------------------------------------------
// Numbering.

using storeLifecycleNumbering = LifecycleFixture;

// Numbering runs from the tail to the head, with one counter per mode and modeno. From entry 10, d
// gets 11, c gets 12 and a gets 13, while b counts separately from 3 and gets 4.
TEST_F(storeLifecycleNumbering, AssignNumbersOldestFirst) {
  CurrentStore().MaxNumberTable[5] = 10;          // mode 0 / modeno 5
  CurrentStore().MaxNumberTable[2 * 64 + 1] = 3;  // mode 2 / modeno 1
  Index* a = Make(0, 5);
  Index* b = Make(2, 1);
  Index* c = Make(0, 5);
  Index* d = Make(0, 5);
  Index* chain = WorkChain({a, b, c, d});
  ASSERT_EQ(AssignEntityNumbers(chain), 0);
  EXPECT_EQ(d->no, 11u);
  EXPECT_EQ(c->no, 12u);
  EXPECT_EQ(a->no, 13u);
  EXPECT_EQ(b->no, 4u);
  EXPECT_EQ(CurrentStore().MaxNumberTable[5], 13);
  EXPECT_EQ(CurrentStore().MaxNumberTable[2 * 64 + 1], 4);
  EXPECT_EQ(GetIdModeNo(EntityIdOf(*a)), 5);
  FreeChainAt(&chain);
}

// The old number 1234 is ignored and replaced by 1, the first of an empty entry. In the flags the
// mode, the modeno and the hidden bit survive, and the low 23 bits set here are cleared.
TEST_F(storeLifecycleNumbering, AssignNumbersKeepsTheTopBitsOnly) {
  Index* e = Make(1, 9);
  e->no = 1234;
  e->flags |= kFlagsDelBit | 0x7fffff;
  Index* chain = WorkChain({e});
  ASSERT_EQ(AssignEntityNumbers(chain), 0);
  EXPECT_EQ(e->no, 1u);
  EXPECT_EQ(e->flags, 1u << 30 | 9u << 24 | kFlagsDelBit);
  FreeChainAt(&chain);
}

TEST_F(storeLifecycleNumbering, AssignNumbersFailures) {
  EXPECT_EQ(AssignEntityNumbers(nullptr), kStAssignEntityNumbersEmptyChain);
  // One below the largest 32-bit signed value: the first entity can still take 2147483647, the
  // second finds nothing left. The table is written only after the whole chain is numbered, so the
  // failure leaves the entry alone.
  CurrentStore().MaxNumberTable[64 + 1] = 2147483646;
  Index* chain = WorkChain({Make(1, 1), Make(1, 1)});
  EXPECT_EQ(AssignEntityNumbers(chain), kStAssignEntityNumbersExhausted);
  EXPECT_EQ(CurrentStore().MaxNumberTable[64 + 1], 2147483646);  // not written back
  FreeChainAt(&chain);
  // A combination that the table does not allow is numbered but refused
  // when the table is written back.
  chain = WorkChain({Make(1, 0)});
  EXPECT_EQ(AssignEntityNumbers(chain), kStSetMaxNumberBadMode);
  FreeChainAt(&chain);
}

// Child entities get no numbers of their own. The id, class and layer of the owner are copied down
// to them, so the layer 7 set on the first child has to give way to 12.
TEST_F(storeLifecycleNumbering, ChildEntitiesTakeTheirOwnersIdentity) {
  Index* children = MakeChain(2);
  children->layer = 7;
  PLine pline = MakePline(children);
  Index* owner = Make(1, 3, 12, 40);
  // The owner's node takes the chain over.
  ASSERT_EQ(AddSubrecords(owner, kKindPline, {&pline}, ChildCopy::kShare), 0);
  Index* chain = WorkChain({owner});
  ASSERT_EQ(AssignEntityNumbers(chain), 0);
  // With kShare the children pointer still leads to the chain inside the owner, so the result can
  // be read through it. It must not be freed separately, since freeing the owner's chain releases
  // it too.
  for (Index* child = children; child; child = child->next) {
    EXPECT_EQ(EntityIdOf(*child), EntityIdOf(*owner));
    EXPECT_EQ(child->classNo, 40);
    EXPECT_EQ(child->layer, 12);
  }
  FreeChainAt(&chain);
}

// Mode 0 goes with modeno 0 to 63, modes 1 to 3 only with 1 to 63. The range check matters because
// slots are computed: 0/64 would land on slot 64, which belongs to 1/0, and 0/-1 would lie in
// front of the table.
TEST_F(storeLifecycleNumbering, MaxNumberEntriesOfAllowedCombinations) {
  struct Case {
    int32_t mode, modeno;
    bool allowed;
  };
  const Case cases[] = {{0, 0, true},  {0, 63, true},  {1, 1, true},  {3, 63, true},  {1, 0, false},
                        {2, 0, false}, {0, 64, false}, {4, 1, false}, {-1, 1, false}, {0, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << "/" << c.modeno);
    // A value that no case stores, so a refused read can be seen to leave the output alone.
    int32_t value = -7;
    if (c.allowed) {
      EXPECT_EQ(SetMaxNumber(c.mode, c.modeno, 123), 0);
      EXPECT_EQ(GetMaxNumber(c.mode, c.modeno, &value), 0);
      EXPECT_EQ(value, 123);
      EXPECT_EQ(CurrentStore().MaxNumberTable[c.mode * 64 + c.modeno], 123);
    } else {
      EXPECT_EQ(SetMaxNumber(c.mode, c.modeno, 123), kStSetMaxNumberBadMode);
      EXPECT_EQ(GetMaxNumber(c.mode, c.modeno, &value), kStGetMaxNumberBadMode);
      EXPECT_EQ(value, -7);
    }
  }
  for (int32_t v : CurrentStore().MaxNumberTable) EXPECT_TRUE(v == 0 || v == 123);
}

// The rebuild takes the highest number per slot from hidden versions as well as live ones. A
// number that was given out once must not return while an old version still carries it.
TEST_F(storeLifecycleNumbering, RebuildCountsHiddenAndUndoneVersions) {
  CommitNew(1, 1);
  const EntityId b = CommitNew(1, 1);
  CommitNew(0, 5);
  DeleteEntityByNumber(b);  // a tombstone of number 2
  // A file number that reads negative as 32 bits, and an undone version in
  // front of the head.
  Index* big = Make(2, 2);
  big->no = 0x80000000u;
  ASSERT_EQ(InsertEntityChain(big), 0);
  ASSERT_EQ(CurrentStore().StoreHead, big);
  // Linked by hand so that StoreHead stays on the entity behind it. A walk along next from the
  // head would miss number 9; the rebuild has to go back along prev first.
  Index* undone = Make(1, 1);
  undone->no = 9;
  undone->next = CurrentStore().StoreHead;
  CurrentStore().StoreHead->prev = undone;

  CurrentStore().MaxNumberTable[3] = 55;  // an entry no entity supports
  EXPECT_EQ(RebuildMaxNumberTable(), 0);
  // Slot 65 has numbers 1 and 2 in the chain and 9 in front of the head, so 9 wins. The number of
  // 2/2 reads as negative and leaves its entry at 0, and the unsupported 55 is cleared because old
  // entries are not carried over.
  EXPECT_EQ(CurrentStore().MaxNumberTable[64 + 1], 9);
  EXPECT_EQ(CurrentStore().MaxNumberTable[5], 1);
  EXPECT_EQ(CurrentStore().MaxNumberTable[2 * 64 + 2], 0);
  EXPECT_EQ(CurrentStore().MaxNumberTable[3], 0);
}

// ---------------------------------------------------------------------------
// Chain links.

using storeLifecycleLinks = LifecycleFixture;

TEST_F(storeLifecycleLinks, LinkPutsTheChainInFront) {
  Index* head = MakeChain(2);   // 1, 2
  Index* front = MakeChain(3);  // 1, 2, 3
  front->no = 10;
  front->next->no = 11;
  front->next->next->no = 12;
  // Linking an empty chain succeeds and changes nothing.
  EXPECT_EQ(LinkEntityChain(&head, nullptr), 0);
  EXPECT_EQ(ChainLength(head), 2);
  EXPECT_EQ(LinkEntityChain(&head, front), 0);
  std::vector<uint32_t> order;
  for (Index* e = head; e; e = e->next) {
    // The pair that matters is the join: number 12 must point to number 1 and back, which needs
    // the tail of the front chain as well as the old head.
    if (e->next) {
      EXPECT_EQ(e->next->prev, e);
    }
    order.push_back(e->no);
  }
  EXPECT_EQ(order, (std::vector<uint32_t>{10, 11, 12, 1, 2}));
  EXPECT_EQ(head->prev, nullptr);
  EXPECT_EQ(GetChainTail(head)->no, 2u);
  EXPECT_EQ(GetChainTail(nullptr), nullptr);
  FreeChainAt(&head);
  EXPECT_EQ(head, nullptr);
}

// Taking out an entity means repairing both neighbours and clearing its own links. When it is the
// head, the head pointer has to move on as well.
TEST_F(storeLifecycleLinks, UnlinkTakesOutMembersOnly) {
  Index* head = MakeChain(3);
  Index* first = head;
  Index* middle = head->next;
  Index* other = MakeChain(1);
  // An entity of another chain is left alone, and that is not reported as an error.
  EXPECT_EQ(UnlinkEntity(&head, other), 0);  // not in the chain
  EXPECT_EQ(ChainLength(head), 3);
  EXPECT_EQ(UnlinkEntity(&head, middle), 0);
  EXPECT_EQ(ChainLength(head), 2);
  EXPECT_EQ(middle->prev, nullptr);
  EXPECT_EQ(middle->next, nullptr);
  EXPECT_EQ(first->next->prev, first);
  EXPECT_EQ(UnlinkEntity(&head, first), 0);
  EXPECT_EQ(head->no, 3u);
  EXPECT_EQ(head->prev, nullptr);
  // The unlinked entities can no longer be reached from head, so freeing the chain would leave
  // them behind.
  for (Index* e : {first, middle, other}) FreeEntity(e);
  FreeChainAt(&head);
}

// The chain begins at the head pointer, not at the first entity that prev can reach. Unlinking the
// entity in front is thus a call without effect, although it is physically linked.
TEST_F(storeLifecycleLinks, UndoneVersionsInFrontOfTheHeadAreNotInTheChain) {
  Index* front = MakeChain(3);  // front (undone), then the store from its 2nd entity
  Index* head = front->next;
  EXPECT_EQ(UnlinkEntity(&head, front), 0);
  EXPECT_EQ(head->prev, front);
  // Removing the head keeps the undone entity joined to the rest.
  EXPECT_EQ(RemoveEntity(&head, head), 0);
  EXPECT_EQ(head->no, 3u);
  EXPECT_EQ(front->next, head);
  EXPECT_EQ(head->prev, front);
  // Freed from the front entity, because a walk that starts at head would not reach it.
  FreeChainAt(&front);
}

// The entity is unlinked and released in one call. Removing the tail has to end the chain at its
// new last member, and removing the head has to move the caller's pointer to number 2.
TEST_F(storeLifecycleLinks, RemoveEntityFreesIt) {
  Index* head = nullptr;
  EXPECT_EQ(RemoveEntity(&head, nullptr), kStRemoveEntityNoHeadOrEntity);
  head = MakeChain(3);
  EXPECT_EQ(RemoveEntity(nullptr, head), kStRemoveEntityNoHeadOrEntity);
  EXPECT_EQ(RemoveEntity(&head, nullptr), kStRemoveEntityNoHeadOrEntity);
  EXPECT_EQ(RemoveEntity(&head, GetChainTail(head)), 0);
  EXPECT_EQ(ChainLength(head), 2);
  EXPECT_EQ(head->next->next, nullptr);
  EXPECT_EQ(RemoveEntity(&head, head), 0);
  EXPECT_EQ(head->no, 2u);
  EXPECT_EQ(FreeChainAt(&head), 0);
  EXPECT_EQ(head, nullptr);
}

// ---------------------------------------------------------------------------
// Header fields.

using storeLifecycleHeader = LifecycleFixture;

// The three setters treat bad input differently. Class and mode refuse it and keep the old value,
// whereas the layer is accepted and replaced by a default.
TEST_F(storeLifecycleHeader, ClassLayerAndMode) {
  EntityPtr e = NewTestEntity();
  int32_t value = 0;
  EXPECT_EQ(SetEntityClass(e.get(), 99), 0);
  EXPECT_EQ(SetEntityClass(e.get(), 0), kStSetEntityClassBadClass);
  EXPECT_EQ(SetEntityClass(e.get(), 100), kStSetEntityClassBadClass);
  EXPECT_EQ(GetEntityClass(e.get(), &value), 0);
  EXPECT_EQ(value, 99);

  // Pairs of the layer passed in and the layer stored: values from 1 to 1549 are kept, and those
  // outside, such as 0, 1550 and -3, become 1 with status 0.
  const int32_t layers[][2] = {{0, 1}, {1550, 1}, {-3, 1}, {1, 1}, {1549, 1549}, {700, 700}};
  for (const auto& [in, stored] : layers) {
    EXPECT_EQ(SetEntityLayer(e.get(), in), 0);
    EXPECT_EQ(GetEntityLayer(e.get(), &value), 0);
    EXPECT_EQ(value, stored) << in;
  }

  e->no = 5;
  // Bits outside the mode and modeno fields are set beforehand to show that SetEntityMode rewrites
  // only its own eight top bits.
  e->flags = kFlagsDelBit | 0x42;
  int32_t mode = -1;
  int32_t modeno = -1;
  EXPECT_EQ(SetEntityMode(e.get(), 3, 17), 0);
  EXPECT_EQ(e->flags, 3u << 30 | 17u << 24 | kFlagsDelBit | 0x42);
  EXPECT_EQ(SetEntityMode(e.get(), 3, 0), kStSetEntityModeBadMode);
  EXPECT_EQ(SetEntityMode(e.get(), 0, 64), kStSetEntityModeBadMode);
  // The two refused calls before this must not have changed anything, so 3/17 is still read back.
  EXPECT_EQ(GetEntityMode(e.get(), &mode, &modeno), 0);
  EXPECT_EQ(mode, 3);
  EXPECT_EQ(modeno, 17);
  // 0/0 is a valid pair and has to clear the old bits: merely setting bits on top of 3/17 would
  // leave that pair in place.
  EXPECT_EQ(SetEntityMode(e.get(), 0, 0), 0);
  EXPECT_EQ(GetEntityMode(e.get(), &mode, &modeno), 0);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(modeno, 0);

  EXPECT_EQ(SetEntityClass(nullptr, 1), kStSetEntityClassNullEntity);
  EXPECT_EQ(GetEntityClass(nullptr, &value), kStGetEntityClassNullEntity);
  EXPECT_EQ(SetEntityLayer(nullptr, 1), kStSetEntityLayerNullEntity);
  EXPECT_EQ(GetEntityLayer(nullptr, &value), kStGetEntityLayerNullEntity);
  EXPECT_EQ(SetEntityMode(nullptr, 0, 0), kStSetEntityModeNullEntity);
  EXPECT_EQ(GetEntityMode(nullptr, &mode, &modeno), kStGetEntityModeNullEntity);
}

// ---------------------------------------------------------------------------
// Property: whatever sequence of commits, changes and deletes runs, the
// entity index holds exactly the live versions of the store chain, each id
// has one live version, the version links pair up and the number table is
// what a rebuild from the chain gives.

using storeLifecycleProperty = LifecycleFixture;

// Supplies the random choices of the property test. All of them come from one seeded generator, so
// a failure can be repeated within the same build by its seed and step.
class History {
 public:
  explicit History(uint32_t seed) : rng_(seed) {}

  // Answers 0 to n - 1. n must be at least 1, because the distribution is undefined for an empty
  // range; LiveId therefore checks for an empty list before it calls this.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // A random live id, 0 when there is none.
  EntityId LiveId() {
    // Collected anew from the chain and not from the index, so the choice does not depend on the
    // structure under test.
    std::vector<EntityId> ids;
    for (Index* e = CurrentStore().StoreHead; e; e = e->next)
      if (!(e->flags & kFlagsDelBit)) ids.push_back(EntityIdOf(*e));
    return ids.empty() ? 0 : ids[static_cast<size_t>(Pick(static_cast<int>(ids.size())))];
  }

 private:
  std::mt19937 rng_;
};

// The checks are ASSERTs, which leave only this function. The caller wraps the call in
// ASSERT_NO_FATAL_FAILURE to stop as well.
void ExpectVersionLinksPairUp() {
  for (Index* e = CurrentStore().StoreHead; e; e = e->next) {
    if (e->next) {
      ASSERT_EQ(e->next->prev, e);
    }
    if (e->newer) {
      ASSERT_EQ(e->newer->older, e);
      ASSERT_TRUE(e->flags & kFlagsDelBit);
      // The hidden bit is part of the id and can differ between two versions, as between a
      // superseded one and its live successor, so it is masked out on both sides.
      ASSERT_EQ(EntityIdOf(*e->newer) & ~kIdDelBit, EntityIdOf(*e) & ~kIdDelBit);
    }
    if (e->stat == 2) {
      ASSERT_TRUE(e->flags & kFlagsDelBit);
      ASSERT_EQ(e->firstSubrecord, nullptr);
    }
    // Holds for the operations used in the property test, where each change or delete has a live
    // version to supersede. A tombstone made by MarkEntitiesDeleted for an unknown id would break
    // it.
    if (e->stat != 0) {
      ASSERT_NE(e->older, nullptr);
    }
  }
}

// The group links of live entities name live entities that link back.
void ExpectGroupLinksPairUp() {
  for (Index* e = CurrentStore().StoreHead; e; e = e->next) {
    GroupLinks links{};
    // Hidden versions keep the links of their time, which may name entities that have gone since,
    // so only live ones are checked. A nonzero status means that the entity has no group record.
    if ((e->flags & kFlagsDelBit) || GetSubrecord(e, kKindGroup, 1, &links) != 0) continue;
    const EntityId id = EntityIdOf(*e);
    // A group record without a neighbour on either side must not exist. That covers a group made
    // with one member and one that deletes have reduced to its last member.
    ASSERT_TRUE(links.next != 0 || links.prev != 0) << std::hex << id;
    GroupLinks other{};
    if (links.next != 0) {
      // Looked up through the index, which answers live versions only, so a link to a deleted
      // entity shows up as null. When the middle of a group of three is deleted, the outer two
      // must name each other.
      Index* next = IndexMapFind(links.next);
      ASSERT_NE(next, nullptr) << std::hex << id;
      ASSERT_EQ(GetSubrecord(next, kKindGroup, 1, &other), 0);
      ASSERT_EQ(other.prev, id);
    }
    if (links.prev != 0) {
      Index* prev = IndexMapFind(links.prev);
      ASSERT_NE(prev, nullptr) << std::hex << id;
      ASSERT_EQ(GetSubrecord(prev, kKindGroup, 1, &other), 0);
      ASSERT_EQ(other.next, id);
    }
  }
}

TEST_F(storeLifecycleProperty, IndexFollowsTheLiveVersionsOfTheChain) {
  // The work-chain maps change how work chains are searched, never what a
  // commit does: the same sequences run with them off and on.
  for (uint32_t run = 0; run < 6; ++run) {
    // Runs 0 to 2 have the maps off and runs 3 to 5 have them on; run % 3 + 1 gives both halves
    // the seeds 1, 2 and 3.
    const bool maps = run >= 3;
    const uint32_t seed = run % 3 + 1;
    SCOPED_TRACE(testing::Message() << "seed " << seed << (maps ? " with" : " without") << " maps");
    ResetEntityDataMapContainer();
    ResetStoreLayer();
    db_.EntityIndex.RemoveAll();
    SetCurrentStore(&db_);
    // Comes after the resets, since resetting the container leaves the maps disabled.
    SetEntityDataMapsEnabled(maps);
    History h(seed);
    const int32_t modes[][2] = {{1, 1}, {1, 2}, {0, 5}, {2, 1}, {0, 0}};

    for (int step = 0; step < 300; ++step) {
      SCOPED_TRACE(testing::Message() << "step " << step);
      // An empty store leaves only the creation of an entity, so the branches below can rely on
      // LiveId answering a real id. Otherwise new entities get three chances in ten, changes and
      // deletes two each, and the remaining actions one each.
      const int action = h.LiveId() != 0 ? h.Pick(10) : 0;
      if (action <= 2) {  // a new entity, sometimes an invalid one
        const auto& m = modes[h.Pick(5)];
        // One layer in eight is 0. That is invalid for 1/1, 1/2 and 0/5 but accepted for 2/1 and
        // 0/0, so both outcomes occur. The class stays within 1 to 99.
        Index* e = Make(m[0], m[1], h.Pick(8) == 0 ? 0 : 1 + h.Pick(5), 1 + h.Pick(99), step);
        const DbStatus s = CommitEntity(e, kCommitAdd);
        if (s != 0) {
          EXPECT_EQ(s, kStCommitEntityBadModeLayerClass);
          FreeEntity(e);
        }
      } else if (action <= 4) {  // a change
        Index* copy = nullptr;
        ASSERT_EQ(CopyEntityByNumber(h.LiveId(), &copy), 0);
        // Negative, while new entities are created with x = step, so a moved entity is easy to
        // tell apart in a debugger.
        Loc moved{static_cast<double>(-step), 0, 0};
        ASSERT_EQ(ReplaceSubrecord(copy, kKindLoc, 1, &moved), 0);
        ASSERT_EQ(CommitEntity(copy, kCommitAdd), 0);
      } else if (action <= 6) {  // a delete
        const EntityId id = h.LiveId();
        DeleteEntityByNumber(id);
        Index* found = nullptr;
        EXPECT_EQ(FindEntityByNumber(id, &found), kStFindEntityByNumberNotFound);
      } else if (action == 7) {  // a change of a version that is no longer live
        Index* copy = nullptr;
        // Copied while the entity is still live, then deleted underneath. The copy has a number
        // but no live version left, so both a change and a delete of it must be refused, and it
        // stays ours to free.
        ASSERT_EQ(CopyEntityByNumber(h.LiveId(), &copy), 0);
        DeleteEntityByNumber(EntityIdOf(*copy));
        EXPECT_EQ(CommitEntity(copy, h.Pick(2) ? kCommitAdd : kCommitDelete), kStCommitEntityNoStoredVersion);
        FreeEntity(copy);
      } else if (action == 8) {  // a group of new entities, numbered and committed at once
        Index* chain = nullptr;
        const int n = 1 + h.Pick(4);
        for (int i = 0; i < n; ++i) LinkEntityChain(&chain, Make(1, 2, 3, 20, step));
        // The order matters: group links store ids, so the entities need their numbers first, and
        // AddEntityChain refuses entities without one.
        ASSERT_EQ(AssignEntityNumbers(chain), 0);
        ASSERT_EQ(SetGroupLinks(chain), 0);
        ASSERT_EQ(AddEntityChain(chain), 0);
      } else {  // changes of two live entities committed as one chain
        Index* a = nullptr;
        Index* b = nullptr;
        // Both picks may be the same entity. The chain then holds two versions of one id, and b,
        // linked last and so in front, has to stay live.
        ASSERT_EQ(CopyEntityByNumber(h.LiveId(), &a), 0);
        ASSERT_EQ(CopyEntityByNumber(h.LiveId(), &b), 0);
        Index* chain = nullptr;
        LinkEntityChain(&chain, a);
        LinkEntityChain(&chain, b);
        ASSERT_EQ(AddEntityChain(chain), 0);
      }
      ExpectIndexMatchesChain();
      ASSERT_NO_FATAL_FAILURE(ExpectVersionLinksPairUp());
      ASSERT_NO_FATAL_FAILURE(ExpectGroupLinksPairUp());
      int32_t table[kMaxNumberTableSize];
      // The rebuild overwrites the table in place, so the entries kept up by the commits are saved
      // first for the comparison. Once both agree, the next step goes on from unchanged values.
      std::copy(std::begin(CurrentStore().MaxNumberTable), std::end(CurrentStore().MaxNumberTable), table);
      RebuildMaxNumberTable();
      ASSERT_TRUE(std::equal(std::begin(table), std::end(table), std::begin(CurrentStore().MaxNumberTable)));
      // An ASSERT that fails inside a called function returns only from that function. This check
      // ends the test then, so later steps do not run on a broken store.
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
