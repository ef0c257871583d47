/*
 * Checks that the state reached through CurrentStore belongs to the context made current by
 * SetCurrentStore. The tests fill one context, switch to another, destroy or reset it, and look at
 * what is left. A null context selects the process store, which is also the current one after a
 * reset or after the current context is destroyed.
 */
#include "store/store_context.h"

#include "store_test_support.h"

namespace {

using StoreContextTest = StoreFixture;

TEST_F(StoreContextTest, EachContextKeepsItsOwnStore) {
  StoreContext a;
  StoreContext b;
  SetCurrentStore(&a);
  CurrentStore().StoreHead = MakeChain(2);
  CurrentStore().MaxNumberTable[64 + 1] = 2;
  CurrentStore().LayerMaskTable[7] = 1;
  IndexMapAdds(CurrentStore().StoreHead);
  EXPECT_EQ(a.EntityIndex.Count(), 2u);

  SetCurrentStore(&b);
  EXPECT_EQ(CurrentStore().StoreHead, nullptr);
  EXPECT_EQ(CurrentStore().MaxNumberTable[65], 0);
  EXPECT_EQ(CurrentStore().LayerMaskTable[7], 0);
  // The index belongs to the context as well, so an entity of a can't be found while b is current.
  EXPECT_EQ(IndexMapFind(EntityIdOf(*a.StoreHead)), nullptr);
  CurrentStore().StoreHead = MakeChain(1);

  SetCurrentStore(&a);
  EXPECT_EQ(ChainLength(CurrentStore().StoreHead), 2);
  EXPECT_EQ(CurrentStore().MaxNumberTable[65], 2);
  EXPECT_EQ(IndexMapFind(EntityIdOf(*a.StoreHead)), a.StoreHead);
  EXPECT_EQ(ChainLength(b.StoreHead), 1);
  // Both contexts free their own chains when they go.
}

TEST_F(StoreContextTest, TheProcessContextKeepsNoIndex) {
  SetCurrentStore(nullptr);
  EXPECT_EQ(&CurrentStore(), &ProcessStore());
  Index* chain = MakeChain(1);
  // Has no effect in the process context: the count stays 0 and the lookup finds nothing.
  IndexMapAdds(chain);
  EXPECT_EQ(IndexMapFind(EntityIdOf(*chain)), nullptr);
  EXPECT_EQ(ProcessStore().EntityIndex.Count(), 0u);
  FreeEntityChain(chain);
}

TEST_F(StoreContextTest, ADestroyedContextIsNoLongerCurrentAndFreesItsUndoneVersions) {
  {
    StoreContext context;
    SetCurrentStore(&context);
    // An undone version in front of the head goes too (the sanitizer
    // reports a leak otherwise).
    Index* chain = MakeChain(2);
    // Entity 1 is now reachable only through prev of the head, so freeing from the head onward
    // would miss it.
    context.StoreHead = chain->next;
  }
  EXPECT_EQ(&CurrentStore(), &ProcessStore());
}

TEST_F(StoreContextTest, ResetEmptiesTheCurrentContextAndLeavesTheProcessOneCurrent) {
  StoreContext context;
  SetCurrentStore(&context);
  CurrentStore().StoreHead = MakeChain(3);
  CurrentStore().MaxNumberTable[3] = 9;
  // Points into the chain that the reset frees, so it has to be cleared along with the head.
  CurrentStore().UndoStopCursor = CurrentStore().StoreHead;
  IndexMapAdds(CurrentStore().StoreHead);
  ResetStoreLayer();
  EXPECT_EQ(&CurrentStore(), &ProcessStore());
  EXPECT_EQ(context.StoreHead, nullptr);
  EXPECT_EQ(context.MaxNumberTable[3], 0);
  EXPECT_EQ(context.UndoStopCursor, nullptr);
  EXPECT_EQ(context.EntityIndex.Count(), 0u);
}

}  // namespace
