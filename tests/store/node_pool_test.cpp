// The node pool of the store's records and subrecord nodes: zero-filled,
// aligned blocks that never overlap, reused by size class after a release.
#include "store/node_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace {

bool AllZero(const void* block, size_t size) {
  const auto* p = static_cast<const unsigned char*>(block);
  for (size_t i = 0; i < size; ++i)
    if (p[i] != 0) return false;
  return true;
}

TEST(storeNodePool, BlocksOfEverySizeAreZeroAlignedAndApart) {
  NodePool pool;
  struct Taken {
    unsigned char* p;
    size_t size;
  };
  std::vector<Taken> taken;
  const size_t sizes[] = {
      0, 1, 15, 16, 17, 24, 32, 80, 104, 1008, NodePool::kLargestPooled, NodePool::kLargestPooled + 1, 5000};
  for (int round = 0; round < 3; ++round) {
    for (size_t size : sizes) {
      auto* p = static_cast<unsigned char*>(pool.Alloc(size));
      ASSERT_NE(p, nullptr) << size;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
      const size_t usable = size ? size : 1;
      EXPECT_TRUE(AllZero(p, usable)) << size;
      std::memset(p, static_cast<int>(taken.size() % 250 + 1), usable);
      taken.push_back({p, usable});
    }
  }
  // No block was written over by another.
  for (size_t i = 0; i < taken.size(); ++i) {
    const auto mark = static_cast<unsigned char>(i % 250 + 1);
    for (size_t j = 0; j < taken[i].size; ++j) ASSERT_EQ(taken[i].p[j], mark) << i;
  }
  for (const Taken& t : taken) pool.Free(t.p);
  pool.Free(nullptr);
}

TEST(storeNodePool, FreedBlocksComeBackZeroedForTheirSizeClass) {
  NodePool pool;
  void* a = pool.Alloc(40);
  void* b = pool.Alloc(40);
  std::memset(a, 0xab, 40);
  pool.Free(a);
  // The same class (33..48 bytes) takes the freed block, zeroed again.
  void* c = pool.Alloc(48);
  EXPECT_EQ(c, a);
  EXPECT_TRUE(AllZero(c, 48));
  // Another class does not.
  pool.Free(b);
  void* d = pool.Alloc(64);
  EXPECT_NE(d, b);
  for (void* p : {c, d}) pool.Free(p);
}

// A drawing's worth of nodes across many slabs, freed in another order and
// taken again: every block is whole and none is handed out twice.
TEST(storeNodePool, ManySlabsFreedAndTakenAgain) {
  NodePool pool;
  const size_t sizes[] = {80, 48, 32, 104, 48, 200};
  std::vector<std::pair<void*, size_t>> live;
  for (int i = 0; i < 60000; ++i) {
    const size_t size = sizes[i % std::size(sizes)];
    void* p = pool.Alloc(size);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x5a, size);
    live.emplace_back(p, size);
  }
  std::set<void*> freed;
  for (size_t i = 0; i < live.size(); i += 2) {
    pool.Free(live[i].first);
    freed.insert(live[i].first);
  }
  std::map<void*, size_t> again;
  for (size_t i = 0; i < live.size(); i += 2) {
    void* p = pool.Alloc(live[i].second);
    ASSERT_TRUE(AllZero(p, live[i].second));
    EXPECT_TRUE(again.emplace(p, live[i].second).second);
    EXPECT_EQ(freed.count(p), 1u);  // taken from the freed blocks
  }
  for (size_t i = 1; i < live.size(); i += 2) {
    const auto* bytes = static_cast<const unsigned char*>(live[i].first);
    for (size_t j = 0; j < live[i].second; ++j) ASSERT_EQ(bytes[j], 0x5a);
    pool.Free(live[i].first);
  }
  for (const auto& [p, size] : again) pool.Free(p);
}

}  // namespace
