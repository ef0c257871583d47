// Number maps: the drawing's entity index helpers and the work-chain maps
// (chain records, look-up by id, re-keying, key pairs of `jktable`).
#include "store/number_maps.h"

#include <cstring>

#include "store/search.h"
#include "store/store_context.h"
#include "store_test_support.h"

namespace {

class NumberMapsFixture : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    ResetEntityDataMapContainer();
    SetCurrentStore(&db_);
  }
  void TearDown() override {
    ResetEntityDataMapContainer();
    StoreFixture::TearDown();
  }

  // A mode 1 / modeno 1 entity numbered `no`, optionally with a `jktable`
  // whose key pair is (a, b).
  static Index* Make(uint32_t no, uint64_t a = 0, uint64_t b = 0) {
    Index* e = AllocEntity();
    e->no = no;
    e->flags = 1u << 30 | 1u << 24;
    e->layer = 1;
    e->classNo = 10;
    if (a || b) SetKey(e, a, b);
    return e;
  }
  static void SetKey(Index* e, uint64_t a, uint64_t b) {
    unsigned char block[40] = {};
    std::memcpy(block, &a, 8);
    std::memcpy(block + 8, &b, 8);
    ASSERT_EQ(SetSubrecords(e, kKindJktable, {block}), 0);
  }
  static EntityId Id(uint32_t no) { return MakeEntityId(no, 1, 1); }

  static EntityDataMapContainer& Maps() { return EntityDataMapContainerInstance(); }

  StoreContext db_;  // the drawing's store context
};

using storeNumberMaps = NumberMapsFixture;

TEST_F(storeNumberMaps, DisabledMapsAreNotOfferedAndChainsAreWalked) {
  EXPECT_EQ(GetEntityDataMapContainer(), nullptr);
  EXPECT_FALSE(SetEntityDataMapsEnabled(true));
  EXPECT_EQ(GetEntityDataMapContainer(), &Maps());
  EXPECT_TRUE(SetEntityDataMapsEnabled(false));
  EXPECT_EQ(GetEntityDataMapContainer(), nullptr);

  Index* head = nullptr;
  for (uint32_t no : {3u, 2u, 2u, 1u}) LinkEntityChain(&head, Make(no));  // 1, 2, 2, 3
  head->next->flags |= kFlagsDelBit;                                      // the first version of 2 is hidden
  EXPECT_EQ(Maps().ChainMapsCount(), 0u);
  EXPECT_EQ(FindEntityInChain(head, Id(2)), head->next->next);
  EXPECT_EQ(FindEntityInChain(head, Id(3)), GetChainTail(head));
  EXPECT_EQ(FindEntityInChain(head, Id(4)), nullptr);
  FreeChainAt(&head);
}

TEST_F(storeNumberMaps, LinkingRecordsChainsOfTwoOrMore) {
  SetEntityDataMapsEnabled(true);
  Index* head = nullptr;
  Index* a = Make(1);
  LinkEntityChain(&head, a);
  EXPECT_EQ(Maps().ChainMapsCount(), 0u);  // one member needs no record
  Index* b = Make(2);
  LinkEntityChain(&head, b);
  ASSERT_EQ(Maps().ChainMapsCount(), 1u);
  const ChainMaps* record = Maps().FindChainMaps(a);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->members, (std::set<Index*>{a, b}));
  EXPECT_EQ(record->byId.size(), 2u);

  // Two tracked chains merge into the record of the head variable's chain.
  Index* other = nullptr;
  Index* c = Make(3);
  Index* d = Make(4);
  LinkEntityChain(&other, c);
  LinkEntityChain(&other, d);
  ASSERT_EQ(Maps().ChainMapsCount(), 2u);
  LinkEntityChain(&head, other);
  ASSERT_EQ(Maps().ChainMapsCount(), 1u);
  EXPECT_EQ(Maps().FindChainMaps(a)->members, (std::set<Index*>{a, b, c, d}));
  for (uint32_t no = 1; no <= 4; ++no) EXPECT_EQ(Maps().FindEntity(head, Id(no))->no, no);

  // A tracked chain put in front of a lone entity takes it in.
  Index* lone = Make(5);
  Index* loneHead = lone;
  Index* pair = nullptr;
  LinkEntityChain(&pair, Make(6));
  LinkEntityChain(&pair, Make(7));
  ASSERT_EQ(Maps().ChainMapsCount(), 2u);
  LinkEntityChain(&loneHead, pair);
  EXPECT_EQ(Maps().ChainMapsCount(), 2u);
  EXPECT_EQ(Maps().FindEntity(loneHead, Id(5)), lone);
  EXPECT_EQ(Maps().FindChainMaps(lone)->members.size(), 3u);

  FreeChainAt(&head);
  FreeChainAt(&loneHead);
  EXPECT_EQ(Maps().ChainMapsCount(), 0u);
}

TEST_F(storeNumberMaps, TheStoreChainIsNotTracked) {
  SetEntityDataMapsEnabled(true);
  for (int i = 0; i < 3; ++i) {
    Index* e = Make(0);
    ASSERT_EQ(CommitEntity(e, kCommitAdd), 0);
  }
  EXPECT_EQ(Maps().ChainMapsCount(), 0u);
  EXPECT_EQ(ChainLength(CurrentStore().StoreHead), 3);
}

TEST_F(storeNumberMaps, RemovingMembers) {
  SetEntityDataMapsEnabled(true);
  Index* head = nullptr;
  for (uint32_t no : {3u, 2u, 1u}) LinkEntityChain(&head, Make(no));
  Index* second = head->next;

  // One of three: the two others are still found by id.
  ASSERT_EQ(UnlinkEntity(&head, second), 0);
  EXPECT_EQ(Maps().FindEntity(head, Id(1)), head);
  EXPECT_EQ(Maps().FindEntity(head, Id(3)), head->next);
  EXPECT_EQ(Maps().FindEntity(head, Id(2)), nullptr);
  EXPECT_EQ(Maps().FindChainMaps(second), nullptr);

  // One of two: the record goes; the head is still answered directly.
  Index* last = head->next;
  ASSERT_EQ(UnlinkEntity(&head, last), 0);
  EXPECT_EQ(Maps().ChainMapsCount(), 0u);
  EXPECT_EQ(Maps().FindEntity(head, Id(1)), head);
  EXPECT_EQ(Maps().FindEntity(head, Id(3)), nullptr);

  // An entity of another chain is not taken out.
  EXPECT_EQ(UnlinkEntity(&head, second), 0);
  EXPECT_EQ(head->no, 1u);
  FreeEntity(second);
  FreeEntity(last);
  FreeChainAt(&head);
}

TEST_F(storeNumberMaps, HiddenVersionsAreNotFound) {
  SetEntityDataMapsEnabled(true);
  Index* head = nullptr;
  Index* newer2 = Make(2);
  Index* hidden1 = Make(1);
  hidden1->flags |= kFlagsDelBit;
  Index* older2 = Make(2);
  older2->flags |= kFlagsDelBit;
  for (Index* e : {Make(9), newer2, older2, hidden1}) LinkEntityChain(&head, e);
  // The only version of 1 is hidden, though 2 and 9 are visible.
  EXPECT_EQ(Maps().FindEntity(head, Id(1)), nullptr);
  EXPECT_EQ(FindEntityInChain(head, Id(1)), nullptr);
  // Of two versions the visible one answers.
  EXPECT_EQ(Maps().FindEntity(head, Id(2)), newer2);
  EXPECT_EQ(Maps().FindEntity(head, Id(2) | kIdDelBit), nullptr);
  EXPECT_EQ(Maps().FindEntity(head, Id(4)), nullptr);
  EXPECT_EQ(Maps().FindEntity(nullptr, Id(2)), nullptr);
  FreeChainAt(&head);
}

TEST_F(storeNumberMaps, NumberingReKeysTrackedEntities) {
  SetEntityDataMapsEnabled(true);
  CurrentStore().MaxNumberTable[64 + 1] = 20;
  Index* head = nullptr;
  for (int i = 0; i < 3; ++i) LinkEntityChain(&head, Make(0));
  ASSERT_EQ(AssignEntityNumbers(head), 0);
  EXPECT_EQ(Maps().FindEntity(head, Id(23)), head);
  EXPECT_EQ(Maps().FindEntity(head, Id(22)), head->next);
  EXPECT_EQ(Maps().FindEntity(head, Id(21)), head->next->next);
  EXPECT_EQ(Maps().FindEntity(head, Id(0)), nullptr);
  EXPECT_EQ(Maps().FindChainMaps(head)->byId.size(), 3u);
  FreeChainAt(&head);
}

TEST_F(storeNumberMaps, KeyPairsOfTheAttachedChain) {
  SetEntityDataMapsEnabled(true);
  Index* head = nullptr;
  Index* a = Make(1, 10, 11);
  Index* plain = Make(2);
  LinkEntityChain(&head, a);
  LinkEntityChain(&head, plain);
  Maps().AttachChain(&head);
  EXPECT_TRUE(Maps().IsAttached());
  EXPECT_EQ(Maps().FindByKeyPair({10, 11}), a);

  // Entities linked into the attached chain are registered on the way.
  Index* b = Make(3, 20, 21);
  LinkEntityChain(&head, b);
  EXPECT_EQ(Maps().FindByKeyPair({20, 21}), b);
  // Not so for another chain.
  Index* elsewhere = nullptr;
  Index* c = Make(4, 30, 31);
  LinkEntityChain(&elsewhere, c);
  EXPECT_EQ(Maps().FindByKeyPair({30, 31}), nullptr);

  // A changed pair moves.
  SetKey(a, 12, 13);
  Maps().UpdateEntry(a);
  EXPECT_EQ(Maps().FindByKeyPair({10, 11}), nullptr);
  EXPECT_EQ(Maps().FindByKeyPair({12, 13}), a);
  Maps().UpdateEntry(plain);  // no `jktable`: nothing
  EXPECT_EQ(Maps().FindByKeyPair({0, 0}), nullptr);

  // Leaving the attached chain forgets the pair.
  ASSERT_EQ(UnlinkEntity(&head, a), 0);
  EXPECT_EQ(Maps().FindByKeyPair({12, 13}), nullptr);
  FreeEntity(a);

  Maps().Clear();
  EXPECT_FALSE(Maps().IsAttached());
  EXPECT_EQ(Maps().FindByKeyPair({20, 21}), nullptr);
  EXPECT_EQ(Maps().ChainMapsCount(), 0u);
  FreeChainAt(&head);
  FreeChainAt(&elsewhere);
}

TEST_F(storeNumberMaps, FreedEntitiesLeaveNothingBehind) {
  SetEntityDataMapsEnabled(true);
  Index* head = nullptr;
  for (uint32_t no : {4u, 3u, 2u, 1u}) LinkEntityChain(&head, Make(no, 100 + no, 0));
  Maps().AttachChain(&head);
  Index* third = head->next->next;
  // Forgotten before it is freed: it is found neither by id nor by key.
  Maps().ForgetEntity(third);
  EXPECT_EQ(Maps().FindChainMaps(third), nullptr);
  EXPECT_EQ(Maps().FindByKeyPair({103, 0}), nullptr);
  EXPECT_EQ(Maps().FindEntity(head, Id(3)), nullptr);
  EXPECT_EQ(Maps().FindEntity(head, Id(4)), third->next);
  ASSERT_EQ(UnlinkEntity(&head, third), 0);
  FreeEntity(third);

  // RemoveEntity of the head.
  ASSERT_EQ(RemoveEntity(&head, head), 0);
  EXPECT_EQ(Maps().FindEntity(head, Id(1)), nullptr);
  EXPECT_EQ(Maps().FindByKeyPair({101, 0}), nullptr);
  EXPECT_EQ(Maps().FindEntity(head, Id(4)), head->next);
  FreeChainAt(&head);
  EXPECT_EQ(Maps().ChainMapsCount(), 0u);
  EXPECT_EQ(Maps().FindByKeyPair({102, 0}), nullptr);
  EXPECT_EQ(Maps().FindByKeyPair({104, 0}), nullptr);
}

TEST_F(storeNumberMaps, EntityIndexOfTheCurrentDrawing) {
  Index* e = Make(5);
  IndexMapAdd(e);
  EXPECT_EQ(IndexMapFind(Id(5)), e);
  EXPECT_EQ(IndexMapFind(Id(5) | kIdDelBit), e);
  IndexMapRemove(e);
  EXPECT_EQ(IndexMapFind(Id(5)), nullptr);

  Index* chain = nullptr;
  Index* hidden = Make(6);
  hidden->flags |= kFlagsDelBit;
  LinkEntityChain(&chain, hidden);
  LinkEntityChain(&chain, e);
  IndexMapAdds(chain);
  EXPECT_EQ(db_.EntityIndex.Count(), 1u);
  IndexMapRemoveAll();
  EXPECT_EQ(db_.EntityIndex.Count(), 0u);

  // Another drawing has an index of its own; without a drawing nothing is
  // kept and nothing is found.
  StoreContext other;
  SetCurrentStore(&other);
  IndexMapAdd(e);
  EXPECT_EQ(other.EntityIndex.Count(), 1u);
  EXPECT_EQ(db_.EntityIndex.Count(), 0u);
  SetCurrentStore(nullptr);
  IndexMapAdd(e);
  IndexMapAdds(chain);
  IndexMapRemove(e);
  IndexMapRemoveAll();
  EXPECT_EQ(IndexMapFind(Id(5)), nullptr);
  FreeChainAt(&chain);
}

}  // namespace
