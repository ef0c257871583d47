/*
 * Checks that the entity map answers with the last entity added under an id and passes over hidden
 * ones in a chain, while the integer map keeps a key's first value.
 */
#include "store/index_map.h"

#include <gtest/gtest.h>

#include <cstring>

#include "store/index.h"

namespace {

Index MakeEntity(uint64_t number, uint32_t mode, uint32_t modeno, bool del = false) {
  Index e;
  std::memset(&e, 0, sizeof e);
  e.no = static_cast<uint32_t>(number);
  // Number bits 32 to 54 sit low in flags: 0x123456789 gives no 0x23456789 and flags 1.
  e.flags = (mode << 30) | (modeno << 24) | static_cast<uint32_t>((number >> 32) & 0x7fffff) | (del ? kFlagsDelBit : 0);
  return e;
}

uint64_t IdOf(const Index& e) {
  uint64_t id;
  std::memcpy(&id, &e, sizeof id);
  return id;
}

TEST(IndexMapTest, FindsTheLastAddedVersionOfAnId) {
  Index a1 = MakeEntity(5, 1, 3), a2 = MakeEntity(5, 1, 3), b = MakeEntity(0x123456789ull, 0, 0);
  IndexMap map;
  map.Add(&a1);
  map.Add(&b);
  EXPECT_EQ(map.Find(IdOf(a1)), &a1);
  map.Add(&a2);
  EXPECT_EQ(map.Find(IdOf(a1)), &a2);
  EXPECT_EQ(map.Find(IdOf(b)), &b);
  EXPECT_EQ(map.Find(IdOf(MakeEntity(5, 1, 4))), nullptr);  // other modeno
  // A hidden entity still removes its id.
  a1.flags |= kFlagsDelBit;
  // The map holds a2 by now; removal goes by id, so passing a1 drops it.
  map.Remove(&a1);
  EXPECT_EQ(map.Find(IdOf(a2)), nullptr);
  map.RemoveAll();
  EXPECT_EQ(map.Find(IdOf(b)), nullptr);
}

TEST(IndexMapTest, AddsTakesTheVisibleEntitiesOfAChain) {
  Index e[3] = {MakeEntity(1, 1, 1), MakeEntity(2, 1, 1, /*del=*/true), MakeEntity(3, 1, 1)};
  e[0].next = &e[1];
  e[1].next = &e[2];
  IndexMap map;
  map.Adds(&e[0]);
  EXPECT_EQ(map.Count(), 2u);
  EXPECT_EQ(map.Find(IdOf(e[0])), &e[0]);
  EXPECT_EQ(map.Find(IdOf(e[2])), &e[2]);
  // Masked, because an id with the deletion bit could miss even if the entity had been added.
  EXPECT_EQ(map.Find(IdOf(e[1]) & ~kIdDelBit), nullptr);
}

TEST(FUIntMapTest, AddKeepsTheFirstValue) {
  FUIntMap map;
  map.Add(7, 70);
  map.Add(7, 71);
  uint64_t v = 0;
  EXPECT_EQ(map.Get(7, v), 1);
  EXPECT_EQ(v, 70u);
  // A different value shows that a miss leaves the output untouched.
  v = 9;
  EXPECT_EQ(map.Get(8, v), 0);
  EXPECT_EQ(v, 9u);
}

}  // namespace
