// History: undo and redo of commands (one entity per call and all at
// once), the visibility swaps of new, changed and deleted versions, the
// redo tail cut, the purge, and a model check of random command sequences.
#include "store/history.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "history_test_support.h"
#include "platform/recording_messages.h"

namespace {

using namespace history_test;

// The chain C2, C1, B2, A1, B1, X (head first): X loaded, B1 and B2
// boundaries, A1, C1 and C2 new entities of the two commands.
class ChainFixture : public HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    X = CommitNew(1);
    B1 = CommitBoundary("first");
    A1 = CommitNew(2);
    B2 = CommitBoundary("second");
    C1 = CommitNew(3);
    C2 = CommitNew(4);
  }
  static bool Hidden(const Index* e) { return (e->flags & kFlagsDelBit) != 0; }
  std::vector<Index*> All() const { return {C2, C1, B2, A1, B1, X}; }
  std::vector<Index*> HiddenOnes() const {
    std::vector<Index*> out;
    for (Index* e : All())
      if (Hidden(e)) out.push_back(e);
    return out;
  }
  // Undoes n commands with UndoStep and answers the entities each step
  // removed, in order, and the status that ended the walk.
  static std::vector<Index*> UndoByStep(int32_t n, DbStatus* last) {
    std::vector<Index*> removed;
    Index* r = nullptr;
    Index* s = nullptr;
    DbStatus status = UndoStep(0, n, &r, &s);
    for (int guard = 0; status == 0 && guard < 100; ++guard) {
      removed.push_back(r);
      EXPECT_EQ(s, nullptr);  // new entities only: nothing older comes back
      status = UndoStep(1, n, &r, &s);
    }
    *last = status;
    return removed;
  }
  static std::vector<Index*> RedoByStep(int32_t n, DbStatus* last) {
    std::vector<Index*> shown;
    Index* a = nullptr;
    Index* b = nullptr;
    DbStatus status = RedoStep(0, n, &a, &b);
    for (int guard = 0; status == 0 && guard < 100; ++guard) {
      shown.push_back(a);
      EXPECT_EQ(b, nullptr);
      status = RedoStep(1, n, &a, &b);
    }
    *last = status;
    return shown;
  }

  Index *X = nullptr, *B1 = nullptr, *A1 = nullptr, *B2 = nullptr, *C1 = nullptr, *C2 = nullptr;
};

using storeHistoryUndo = ChainFixture;

TEST_F(storeHistoryUndo, UndoOfNCommandsStopsBehindTheNthBoundary) {
  struct Case {
    int32_t n;
    bool stepwise;
    DbStatus first;            // status of the first call
    std::vector<int> removed;  // indexes into All(), in order
    int head;                  // index into All() of StoreHead afterwards
  };
  const Case cases[] = {
      {1, true, 0, {0, 1, 2}, 3},
      {2, true, 0, {0, 1, 2, 3, 4}, 5},
      {3, true, kStUndoStepTooFew, {}, 0},
      {0, true, kStUndoStepTooFew, {}, 0},
      {1, false, 0, {0, 1, 2}, 3},
      {2, false, 0, {0, 1, 2, 3, 4}, 5},
      {3, false, kStUndoStepsTooFew, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n=" << c.n << (c.stepwise ? " UndoStep" : " UndoSteps"));
    SetUp();  // a fresh chain for each case
    std::vector<Index*> expected;
    for (int i : c.removed) expected.push_back(All()[static_cast<size_t>(i)]);
    if (c.stepwise) {
      DbStatus last = 0;
      const std::vector<Index*> removed = UndoByStep(c.n, &last);
      EXPECT_EQ(removed, expected);
      EXPECT_EQ(last, c.first == 0 ? kStUndoStepComplete : c.first);
      EXPECT_EQ(CurrentStore().UndoStopCursor, nullptr);
    } else {
      EXPECT_EQ(UndoSteps(c.n), c.first);
    }
    EXPECT_EQ(HiddenOnes(), expected);
    EXPECT_EQ(CurrentStore().StoreHead, All()[static_cast<size_t>(c.head)]);
    // The undone entities stay in front of the head, the boundary of the
    // first undone command right in front of it.
    if (!expected.empty()) {
      EXPECT_EQ(CurrentStore().StoreHead->prev, expected.back());
    }
    EXPECT_EQ(ChainLength(C2), 6);
    for (Index* e : All()) EXPECT_EQ(IndexMapFind(EntityIdOf(*e)), Hidden(e) ? nullptr : e);
    TearDown();
  }
}

TEST_F(storeHistoryUndo, AFinishedStepwiseUndoKeepsAnsweringComplete) {
  DbStatus last = 0;
  UndoByStep(1, &last);
  Index* r = C2;
  Index* s = C2;
  EXPECT_EQ(UndoStep(1, 1, &r, &s), kStUndoStepComplete);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(CurrentStore().StoreHead, A1);
  // Without a first call nothing is undone at all.
  EXPECT_EQ(UndoStep(1, 1, nullptr, nullptr), kStUndoStepComplete);
  EXPECT_EQ(CurrentStore().StoreHead, A1);
}

TEST_F(storeHistoryUndo, UndoNeedsAnEntityOlderThanTheBoundary) {
  // The first command of an empty store cannot be undone: the head would
  // have nowhere to go.
  FreshStore();
  Index* b = CommitBoundary();
  CommitNew(1);
  EXPECT_EQ(UndoSteps(1), kStUndoStepsTooFew);
  EXPECT_EQ(UndoStep(0, 1, nullptr, nullptr), kStUndoStepTooFew);
  EXPECT_EQ(CurrentStore().StoreHead->next, b);
  EXPECT_FALSE(Hidden(CurrentStore().StoreHead));
}

using storeHistoryRedo = ChainFixture;

TEST_F(storeHistoryRedo, RedoShowsTheUndoneCommandsOneByOne) {
  ASSERT_EQ(UndoSteps(2), 0);
  for (const bool stepwise : {true, false}) {
    SCOPED_TRACE(stepwise ? "RedoStep" : "RedoSteps");
    if (!stepwise) {
      TearDown();
      SetUp();
      ASSERT_EQ(UndoSteps(2), 0);
    }
    DbStatus last = 0;
    if (stepwise) {
      EXPECT_EQ(RedoByStep(1, &last), (std::vector<Index*>{B1, A1}));
      EXPECT_EQ(last, kStRedoStepComplete);
    } else {
      EXPECT_EQ(RedoSteps(1), 0);
    }
    EXPECT_EQ(CurrentStore().StoreHead, A1);
    EXPECT_EQ(HiddenOnes(), (std::vector<Index*>{C2, C1, B2}));
    if (stepwise) {
      EXPECT_EQ(RedoByStep(1, &last), (std::vector<Index*>{B2, C1, C2}));
      EXPECT_EQ(last, kStRedoStepComplete);
      EXPECT_EQ(RedoStep(0, 1, nullptr, nullptr), kStRedoStepTooFew);
    } else {
      EXPECT_EQ(RedoSteps(1), 0);
      EXPECT_EQ(RedoSteps(1), kStRedoStepsTooFew);
    }
    EXPECT_EQ(CurrentStore().StoreHead, C2);
    EXPECT_TRUE(HiddenOnes().empty());
    EXPECT_EQ(CurrentStore().RedoStopCursor, nullptr);
    for (Index* e : All()) EXPECT_EQ(IndexMapFind(EntityIdOf(*e)), e);
  }
}

TEST_F(storeHistoryRedo, RedoFailsWithNothingOrTooLittleUndone) {
  struct Case {
    int32_t undo;  // commands undone first
    int32_t redo;
  } cases[] = {{0, 1}, {1, 2}, {2, 3}, {1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "undo " << c.undo << " redo " << c.redo);
    SetUp();
    if (c.undo) {
      ASSERT_EQ(UndoSteps(c.undo), 0);
    }
    Index* head = CurrentStore().StoreHead;
    const auto hidden = HiddenOnes();
    EXPECT_EQ(RedoStep(0, c.redo, nullptr, nullptr), kStRedoStepTooFew);
    EXPECT_EQ(RedoSteps(c.redo), kStRedoStepsTooFew);
    EXPECT_EQ(CurrentStore().StoreHead, head);
    EXPECT_EQ(HiddenOnes(), hidden);
    TearDown();
  }
}

TEST_F(storeHistoryRedo, RedoOfTwoCommandsAtOnceStopsAtTheFront) {
  ASSERT_EQ(UndoSteps(2), 0);
  DbStatus last = 0;
  EXPECT_EQ(RedoByStep(2, &last), (std::vector<Index*>{B1, A1, B2, C1, C2}));
  EXPECT_EQ(CurrentStore().StoreHead, C2);
}

// ---------------------------------------------------------------------------
// Changes and tombstones: the older version comes back into the index.

using storeHistoryVersions = HistoryFixture;

TEST_F(storeHistoryVersions, UndoAndRedoSwapTheVersionsInTheIndex) {
  struct Case {
    const char* name;
    bool deletion;
  } cases[] = {{"change", false}, {"tombstone", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Index* stored = CommitNew(5);
    const EntityId id = EntityIdOf(*stored);
    CommitBoundary();
    Index* latest = c.deletion ? CommitDelete(id) : CommitChange(id, 9);
    ASSERT_NE(latest, nullptr);

    Index* removed = nullptr;
    Index* restored = nullptr;
    ASSERT_EQ(UndoStep(0, 1, &removed, &restored), 0);
    EXPECT_EQ(removed, c.deletion ? nullptr : latest);  // a tombstone was hidden already
    EXPECT_EQ(restored, stored);
    Index* found = nullptr;
    ASSERT_EQ(FindEntityByNumber(id, &found), 0);
    EXPECT_EQ(found, stored);
    EXPECT_FALSE(stored->flags & kFlagsDelBit);
    EXPECT_TRUE(latest->flags & kFlagsDelBit);
    EXPECT_EQ(stored->newer, latest);  // kept for the redo
    EXPECT_DOUBLE_EQ(FirstLocX(found), 5.0);
    EXPECT_EQ(UndoStep(1, 1, &removed, &restored), 0);  // the boundary
    EXPECT_EQ(UndoStep(1, 1, &removed, &restored), kStUndoStepComplete);

    Index* shown = nullptr;
    Index* hidden = nullptr;
    ASSERT_EQ(RedoStep(0, 1, &shown, &hidden), 0);  // the boundary
    ASSERT_EQ(RedoStep(1, 1, &shown, &hidden), 0);
    EXPECT_EQ(shown, c.deletion ? nullptr : latest);
    EXPECT_EQ(hidden, stored);
    EXPECT_EQ(RedoStep(1, 1, &shown, &hidden), kStRedoStepComplete);
    EXPECT_TRUE(stored->flags & kFlagsDelBit);
    if (c.deletion) {
      EXPECT_EQ(FindEntityByNumber(id, &found), kStFindEntityByNumberNotFound);
      EXPECT_TRUE(latest->flags & kFlagsDelBit);
    } else {
      ASSERT_EQ(FindEntityByNumber(id, &found), 0);
      EXPECT_EQ(found, latest);
      EXPECT_DOUBLE_EQ(FirstLocX(found), 9.0);
    }
    Visible(db_);
    TearDown();
  }
}

TEST_F(storeHistoryVersions, ABrokenHistoryIsReportedAndSteppedOver) {
  RecordingMessages messages;
  CommitNew(1);
  const EntityId id = EntityIdOf(*CommitNew(2));
  CommitBoundary();
  Index* change = CommitChange(id, 3);
  change->older->newer = nullptr;
  change->older = nullptr;  // the version it superseded went missing

  Index* removed = nullptr;
  Index* restored = nullptr;
  ASSERT_EQ(UndoStep(0, 1, &removed, &restored), 0);
  EXPECT_EQ(removed, change);
  EXPECT_EQ(restored, nullptr);
  ASSERT_EQ(messages.Boxes().size(), 1u);
  EXPECT_EQ(messages.Boxes()[0].kind, BoxKind::Error);
  EXPECT_EQ(messages.Boxes()[0].caption, "Undo");
  EXPECT_EQ(messages.BoxTextsUtf8()[0], "履歴情報が異常です。");
  EXPECT_NE(CurrentStore().StoreHead, change);
  EXPECT_EQ(IndexMapFind(id), nullptr);  // the hidden change left the index

  while (UndoStep(1, 1, nullptr, nullptr) == 0) {
  }
  ASSERT_EQ(RedoStep(0, 1, nullptr, nullptr), 0);
  ASSERT_EQ(RedoStep(1, 1, nullptr, nullptr), 0);
  ASSERT_EQ(messages.Boxes().size(), 2u);
  EXPECT_EQ(messages.Boxes()[1].caption, "Redo");
  EXPECT_EQ(IndexMapFind(id), change);

  // The all-at-once variants show nothing.
  messages.Clear();
  EXPECT_EQ(UndoSteps(1), 0);
  EXPECT_EQ(RedoSteps(1), 0);
  EXPECT_TRUE(messages.Boxes().empty());
}

// ---------------------------------------------------------------------------
// Cutting the redo tail and purging.

using storeHistoryCut = HistoryFixture;

TEST_F(storeHistoryCut, CutRedoTailFreesTheUndoneEntitiesAndTheirLinks) {
  Index* kept = CommitNew(1);
  const EntityId id = EntityIdOf(*kept);
  CommitBoundary();
  CommitChange(id, 2);
  CommitNew(3);
  ASSERT_EQ(UndoSteps(1), 0);
  ASSERT_EQ(CurrentStore().StoreHead, kept);
  ASSERT_NE(kept->newer, nullptr);

  EXPECT_EQ(CutRedoTail(), 0);
  EXPECT_EQ(CurrentStore().StoreHead, kept);
  EXPECT_EQ(kept->prev, nullptr);
  EXPECT_EQ(kept->newer, nullptr);  // the change it pointed at is gone
  EXPECT_EQ(ChainLength(CurrentStore().StoreHead), 1);
  EXPECT_EQ(RedoSteps(1), kStRedoStepsTooFew);
  EXPECT_EQ(Visible(db_).size(), 1u);
  EXPECT_EQ(CutRedoTail(), 0);  // nothing left to cut
  // A new commit after the cut is the store's newest entity.
  CommitNew(4);
  EXPECT_EQ(CurrentStore().StoreHead->next, kept);
}

TEST_F(storeHistoryCut, PurgeKeepsOnlyTheVisibleEntitiesAsNew) {
  const EntityId a = EntityIdOf(*CommitNew(1));
  const EntityId b = EntityIdOf(*CommitNew(2));
  CommitBoundary();
  CommitChange(a, 5);
  CommitDelete(b);
  CommitBoundary();
  const EntityId c = EntityIdOf(*CommitNew(3));
  CommitBoundary();
  CommitNew(4);
  ASSERT_EQ(UndoSteps(1), 0);  // a redo tail too
  const VisibleStore before = Visible(db_);

  EXPECT_EQ(PurgeHistory(), 0);
  // Only a (changed) and c remain; the boundaries are gone from the index.
  EXPECT_EQ(ChainLength(CurrentStore().StoreHead), 2);
  EXPECT_EQ(CurrentStore().StoreHead->prev, nullptr);
  for (const Index* e = CurrentStore().StoreHead; e; e = e->next) {
    EXPECT_EQ(e->stat, 0);
    EXPECT_EQ(e->older, nullptr);
    EXPECT_EQ(e->newer, nullptr);
    EXPECT_FALSE(e->flags & kFlagsDelBit);
    EXPECT_NE(e->classNo, kCommandBoundaryClass);
  }
  EXPECT_EQ(EntityIdOf(*CurrentStore().StoreHead), c);
  EXPECT_DOUBLE_EQ(FirstLocX(IndexMapFind(a)), 5.0);
  VisibleStore after = Visible(db_);
  VisibleStore expected;
  for (const auto& [id, v] : before)
    if (v.first != kCommandBoundaryClass) expected.emplace(id, v);
  EXPECT_EQ(after, expected);
  EXPECT_EQ(UndoSteps(1), kStUndoStepsTooFew);
  EXPECT_EQ(RedoSteps(1), kStRedoStepsTooFew);
}

TEST_F(storeHistoryCut, PurgeOfAStoreWithNothingVisibleEmptiesIt) {
  const EntityId a = EntityIdOf(*CommitNew(1));
  CommitBoundary();
  CommitDelete(a);
  EXPECT_EQ(PurgeHistory(), 0);
  EXPECT_EQ(CurrentStore().StoreHead, nullptr);
  EXPECT_EQ(db_.EntityIndex.Count(), 0u);
  EXPECT_EQ(PurgeHistory(), 0);
}

// ---------------------------------------------------------------------------
// Random command sequences against a model: the visible store after every
// undo and redo is the one the model remembers for that point of history.

using storeHistoryModel = HistoryFixture;

class CommandRunner {
 public:
  explicit CommandRunner(uint32_t seed) : rng_(seed) {}

  // One command: a boundary, then one to four commits.
  void Run() {
    CommitBoundary();
    const int count = Pick(1, 4);
    for (int i = 0; i < count; ++i) {
      std::vector<EntityId> live;
      for (const Index* e = CurrentStore().StoreHead; e; e = e->next)
        if (!(e->flags & kFlagsDelBit) && e->classNo != kCommandBoundaryClass) live.push_back(EntityIdOf(*e));
      const int what = live.size() < 2 ? 0 : Pick(0, 2);
      const double x = Pick(1, 1000);
      if (what == 0)
        CommitNew(x);
      else if (what == 1)
        CommitChange(live[static_cast<size_t>(Pick(0, static_cast<int>(live.size()) - 1))], x);
      else
        CommitDelete(live[static_cast<size_t>(Pick(0, static_cast<int>(live.size()) - 1))]);
    }
  }
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

 private:
  std::mt19937 rng_;
};

TEST_F(storeHistoryModel, RandomCommandsUndoneAndRedoneGiveBackEveryState) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    SetUp();
    CommandRunner run(seed);
    for (int i = 0; i < 3; ++i) CommitNew(i + 1);  // the loaded drawing
    std::vector<VisibleStore> states{Visible(db_)};
    size_t at = 0;  // the state shown now
    for (int op = 0; op < 40; ++op) {
      const int kind = run.Pick(0, 5);
      if (kind <= 2) {
        // A new command drops what was undone, as the drawing document does.
        CutRedoTail();
        RebuildMaxNumberTable();
        run.Run();
        states.resize(at + 1);
        states.push_back(Visible(db_));
        ++at;
      } else if (kind == 3 || kind == 4) {
        const bool undo = kind == 3;
        const int n = run.Pick(1, 3);
        const bool possible = undo ? at >= static_cast<size_t>(n) : at + n < states.size();
        const bool stepwise = run.Pick(0, 1) == 1;
        DbStatus status;
        if (stepwise) {
          status = undo ? UndoStep(0, n, nullptr, nullptr) : RedoStep(0, n, nullptr, nullptr);
          for (int guard = 0; status == 0 && guard < 1000; ++guard)
            status = undo ? UndoStep(1, n, nullptr, nullptr) : RedoStep(1, n, nullptr, nullptr);
          if (possible) {
            EXPECT_EQ(status, undo ? kStUndoStepComplete : kStRedoStepComplete);
          }
        } else {
          status = undo ? UndoSteps(n) : RedoSteps(n);
          if (possible) {
            EXPECT_EQ(status, 0);
          }
        }
        if (possible) {
          at = undo ? at - static_cast<size_t>(n) : at + static_cast<size_t>(n);
        } else {
          EXPECT_EQ(status, undo ? (stepwise ? kStUndoStepTooFew : kStUndoStepsTooFew)
                                 : (stepwise ? kStRedoStepTooFew : kStRedoStepsTooFew));
        }
      } else {
        // Undo all, then redo all, at once.
        const int32_t depth = static_cast<int32_t>(at);
        const int32_t ahead = static_cast<int32_t>(states.size() - 1 - at);
        if (depth > 0) {
          ASSERT_EQ(UndoSteps(depth), 0);
          EXPECT_EQ(Visible(db_), states[0]);
          EXPECT_EQ(UndoSteps(1), kStUndoStepsTooFew);
        }
        if (depth + ahead > 0) {
          ASSERT_EQ(RedoSteps(depth + ahead), 0);
          EXPECT_EQ(RedoSteps(1), kStRedoStepsTooFew);
        }
        at = states.size() - 1;
      }
      ASSERT_EQ(Visible(db_), states[at]) << "after operation " << op;
    }
    TearDown();
  }
}

}  // namespace
