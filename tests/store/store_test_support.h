#pragma once
// Helpers of the store tests: owned entities and small chains.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "geometry/vector.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/layer_reset.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/support/temp_folder.h"

struct EntityDeleter {
  void operator()(Index* e) const { FreeEntity(e); }
};
using EntityPtr = std::unique_ptr<Index, EntityDeleter>;

inline EntityPtr NewTestEntity() { return EntityPtr(AllocEntity()); }

// The number of subrecords of an entity.
inline int CountNodes(const Index* e) {
  int n = 0;
  for (const SubrecordNode* s = e->firstSubrecord; s; s = s->next) ++n;
  return n;
}

// A copy of the data of an entity's first subrecord (zeros when it has none).
template <typename T>
T FirstBlock(const Index* e) {
  T block{};
  if (e->firstSubrecord) std::memcpy(&block, e->firstSubrecord->data, sizeof block);
  return block;
}

struct Loc {
  double x, y, z;
};

// A chain of `n` entities, each numbered i (1..n) with one `loc` (i, 0, 0).
inline Index* MakeChain(int n) {
  Index* head = nullptr;
  Index* tail = nullptr;
  for (int i = 1; i <= n; ++i) {
    Index* e = AllocEntity();
    e->no = static_cast<uint32_t>(i);
    Loc loc{static_cast<double>(i), 0, 0};
    EXPECT_EQ(AddSubrecords(e, kKindLoc, {&loc}), 0);
    e->prev = tail;
    if (tail)
      tail->next = e;
    else
      head = e;
    tail = e;
  }
  return head;
}

inline int ChainLength(const Index* head) {
  int n = 0;
  for (; head; head = head->next) ++n;
  return n;
}

inline double FirstLocX(const Index* e) {
  Loc loc{};
  EXPECT_EQ(GetSubrecord(e, kKindLoc, 1, &loc), 0);
  return loc.x;
}

inline PLine MakePline(Index* children) {
  PLine p{};
  p.col = 3;
  p.s[0] = 1;
  p.e[0] = 2;
  p.children = children;
  return p;
}

class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override { ResetStoreLayer(); }
  void TearDown() override { ResetStoreLayer(); }
};

// The text of a store file after its 128-byte header line.
inline std::string StoreFileBody(const std::string& path) {
  const std::string all = ReadWholeFile(path);
  return all.size() < static_cast<size_t>(kDbHeaderLineLength) ? std::string() : all.substr(kDbHeaderLineLength);
}

// Stands in for the entity geometry's mover of journal ORIGIN lines (the
// folder above the store fills that slot in the program): moves every `loc`
// of the entity back by the offset.
inline int MoveLocsBack(Index* entity, int32_t /*mode*/, const Point3d* offset) {
  for (int32_t n = 1; n <= CountSubrecords(entity, kKindLoc); ++n) {
    Loc loc{};
    if (GetSubrecord(entity, kKindLoc, n, &loc) != 0) continue;
    loc = {loc.x - offset->x, loc.y - offset->y, loc.z - offset->z};
    EXPECT_EQ(ReplaceSubrecord(entity, kKindLoc, n, &loc), 0);
  }
  return 0;
}
