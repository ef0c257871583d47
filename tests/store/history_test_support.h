#pragma once
// Helpers of the history and journal tests: commands as the drawing
// document runs them (a boundary, then commits) and the visible store as a
// comparable value.
#include <map>
#include <utility>

#include "store/history.h"
#include "store/store_context.h"
#include "store_test_support.h"

namespace history_test {

// A command boundary as the drawing document writes it.
inline Index* CommitBoundary(const char* name = "cmd") {
  Index* b = AllocEntity();
  EXPECT_EQ(SetEntityMode(b, 0, 0), 0);
  EXPECT_EQ(SetEntityClass(b, kCommandBoundaryClass), 0);
  EXPECT_EQ(AddSubrecords(b, kKindString, {name}), 0);
  EXPECT_EQ(CommitEntity(b, kCommitAdd), 0);
  return b;
}

// A new mode 1 / modeno 1 entity on layer 1 with one `loc` (x, 0, 0).
inline Index* CommitNew(double x, int32_t classNo = 10) {
  Index* e = AllocEntity();
  EXPECT_EQ(SetEntityMode(e, 1, 1), 0);
  e->layer = 1;
  e->classNo = static_cast<uint16_t>(classNo);
  Loc loc{x, 0, 0};
  EXPECT_EQ(AddSubrecords(e, kKindLoc, {&loc}), 0);
  EXPECT_EQ(CommitEntity(e, kCommitAdd), 0);
  return e;
}

// Commits a change of the live version of `id` whose `loc` x is `x`.
inline Index* CommitChange(EntityId id, double x) {
  Index* c = nullptr;
  EXPECT_EQ(CopyEntityByNumber(id, &c), 0);
  if (!c) return nullptr;
  Loc loc{x, 0, 0};
  EXPECT_EQ(ReplaceSubrecord(c, kKindLoc, 1, &loc), 0);
  EXPECT_EQ(CommitEntity(c, kCommitAdd), 0);
  return c;
}

// Commits a tombstone of the live version of `id`.
inline Index* CommitDelete(EntityId id) {
  Index* c = nullptr;
  EXPECT_EQ(CopyEntityByNumber(id, &c), 0);
  if (!c) return nullptr;
  EXPECT_EQ(CommitEntity(c, kCommitDelete), 0);
  return c;
}

// What a user sees: each visible id with its class and `loc` x (boundaries
// have no `loc`: x 0).
using VisibleStore = std::map<EntityId, std::pair<int, double>>;

// The visible versions from StoreHead along next; every one must be the
// index's entry of its id and the index must hold nothing else.
inline VisibleStore Visible(const StoreContext& db) {
  VisibleStore out;
  for (const Index* e = CurrentStore().StoreHead; e; e = e->next) {
    if (e->flags & kFlagsDelBit) continue;
    Loc loc{};
    GetSubrecord(e, kKindLoc, 1, &loc);
    EXPECT_TRUE(out.emplace(EntityIdOf(*e), std::make_pair(static_cast<int>(e->classNo), loc.x)).second)
        << "two visible versions of " << std::hex << EntityIdOf(*e);
    EXPECT_EQ(IndexMapFind(EntityIdOf(*e)), e) << std::hex << EntityIdOf(*e);
  }
  EXPECT_EQ(db.EntityIndex.Count(), out.size());
  return out;
}

// A drawing is current for every test.
class HistoryFixture : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    db_.EntityIndex.RemoveAll();  // a fixture may be set up again inside a test
    SetCurrentStore(&db_);
  }
  // Frees the store and starts an empty one for the same drawing.
  void FreshStore() {
    ResetStoreLayer();
    db_.EntityIndex.RemoveAll();
    SetCurrentStore(&db_);
  }
  StoreContext db_;  // the drawing's store context
};

}  // namespace history_test
