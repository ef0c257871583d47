#include "document/database.h"

#include "store_test_support.h"

namespace {

using storeDatabase = StoreFixture;

TEST_F(storeDatabase, StoreStateMovesBetweenDrawings) {
  Database a;
  Database b;
  // Drawing a is current with two entities; b has an empty store.
  SetCurrentDatabase(&a);
  StoreHead = MakeChain(2);
  MaxNumberTable[64 + 1] = 2;
  a.m_indexMap.Adds(StoreHead);
  EXPECT_EQ(GetCurrentDatabase()->m_indexMap.Count(), 2u);

  a.SaveStoreState();
  b.LoadStoreState();
  SetCurrentDatabase(&b);
  EXPECT_EQ(StoreHead, nullptr);
  EXPECT_EQ(MaxNumberTable[65], 0);
  StoreHead = MakeChain(1);
  MaxNumberTable[65] = 1;

  b.SaveStoreState();
  a.LoadStoreState();
  SetCurrentDatabase(&a);
  EXPECT_EQ(ChainLength(StoreHead), 2);
  EXPECT_EQ(MaxNumberTable[65], 2);
  EXPECT_EQ(b.m_anMaxNumber[65], 1);
  EXPECT_EQ(ChainLength(b.m_pEntityChain), 1);
  FreeEntityChain(b.m_pEntityChain);
  // The store's own chain is freed by the reset in TearDown.
}

TEST_F(storeDatabase, ADestroyedDrawingIsNoLongerCurrent) {
  {
    Database db;
    SetCurrentDatabase(&db);
    EXPECT_EQ(GetCurrentDatabase(), &db);
  }
  EXPECT_EQ(GetCurrentDatabase(), nullptr);
  Database other;
  SetCurrentDatabase(&other);
  ResetProcessState();
  EXPECT_EQ(GetCurrentDatabase(), nullptr);
}

}  // namespace
