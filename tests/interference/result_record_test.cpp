#include "interference/result_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "interference/layer_reset.h"
#include "store/dictionary.h"
#include "store/store.h"

namespace {

struct Loc3 {
  double x, y, z;
};

struct IdPair {
  EntityId a, b;
};

// One pair as the check writes it.
struct PairSpec {
  int32_t number;
  EntityId id1, id2;
  const char* name1;
  const char* name2;
  Loc3 loc;
};

// Builds the store by hand: entities linked newest first, StoreHead at the
// first of them. The fixture's reset frees the chain.
class ResultRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetInterferenceLayer(); }
  void TearDown() override { ResetInterferenceLayer(); }

  static Index* NewRecord(uint32_t number, int32_t classNo) {
    Index* e = AllocEntity();
    e->no = number;
    e->flags = uint32_t{1} << 30 | uint32_t{1} << 24;  // model, modeno 1
    e->classNo = static_cast<uint16_t>(classNo);
    e->layer = 1;
    return e;
  }

  static void Link(std::initializer_list<Index*> entities) {
    Index* tail = nullptr;
    for (Index* e : entities) {
      e->prev = tail;
      if (tail)
        tail->next = e;
      else
        CurrentStore().StoreHead = e;
      tail = e;
    }
  }

  // Writes the pairs kind by kind (the check's order: each kind's run in
  // one piece), so that kinds interleave only between runs.
  static void AddPairs(Index* e, const std::vector<PairSpec>& pairs) {
    for (const PairSpec& p : pairs) ASSERT_EQ(AddSubrecords(e, kKindNumber, {&p.number}), 0);
    for (const PairSpec& p : pairs) ASSERT_EQ(AddSubrecords(e, kKindIno, {&p.id1, &p.id2}), 0);
    for (const PairSpec& p : pairs) ASSERT_EQ(AddSubrecords(e, kKindString, {p.name1, p.name2}), 0);
    for (const PairSpec& p : pairs) ASSERT_EQ(AddSubrecords(e, kKindLoc, {&p.loc}), 0);
  }

  static void AddExclusion(Index* e, EntityId a, EntityId b) {
    const IdPair ids{a, b};
    ASSERT_EQ(AddSubrecords(e, kKindChgidx, {&ids}), 0);
  }

  static std::vector<int32_t> Numbers(const FKanshouEntity& view) {
    std::vector<int32_t> out;
    for (const KanshouPair* p : view.pairs) out.push_back(p->number);
    return out;
  }
};

TEST_F(ResultRecordTest, NoRecordLeavesTheViewEmpty) {
  Index* other = NewRecord(1, 75);
  Link({other});
  FKanshouEntity view;
  EXPECT_EQ(view.Load(), 0);
  EXPECT_EQ(view.lastNumber, 0);
  EXPECT_TRUE(view.pairs.empty());
  EXPECT_TRUE(view.exclusions.empty());
  EXPECT_EQ(FindInterventionRecord(), nullptr);

  CurrentStore().StoreHead = nullptr;  // also without any store
  EXPECT_EQ(view.Load(), 0);
  CurrentStore().StoreHead = other;
}

TEST_F(ResultRecordTest, LoadsPairsNamesIdsPositionsAndCounter) {
  Index* rec = NewRecord(2, kClassIntervention);
  const int32_t counter = 7;
  ASSERT_EQ(AddSubrecords(rec, kKindIndexcount, {&counter}), 0);
  const EntityId high = MakeEntityId(5, 3, 1);  // bit 63 set: compared unsigned
  // Names are Shift-JIS bytes as the list shows them, copied unchanged.
  AddPairs(rec, {{3, 11, 12, "\x94\x7a\x8a\xc7 A", "Duct B", {1, 2, 3}}, {7, 13, high, "C", "", {-4.5, 6, -7}}});
  Index* newer = NewRecord(3, 75);  // a newer entity of another class
  Link({newer, rec});

  FKanshouEntity view;
  ASSERT_EQ(view.Load(), 1);
  EXPECT_EQ(FindInterventionRecord(), rec);
  EXPECT_EQ(view.lastNumber, 7);
  ASSERT_EQ(view.pairs.size(), 2u);
  const KanshouPair& a = *view.pairs[0];
  EXPECT_EQ(a.number, 3);
  EXPECT_EQ(a.id1, 11u);
  EXPECT_EQ(a.id2, 12u);
  EXPECT_EQ(a.name1, "\x94\x7a\x8a\xc7 A");
  EXPECT_EQ(a.name2, "Duct B");
  EXPECT_EQ(a.position.x, 1);
  EXPECT_EQ(a.position.y, 2);
  EXPECT_EQ(a.position.z, 3);
  EXPECT_EQ(a.value1, 0);
  EXPECT_EQ(a.value2, 0);
  const KanshouPair& b = *view.pairs[1];
  EXPECT_EQ(b.number, 7);
  EXPECT_EQ(b.id2, high);
  EXPECT_EQ(b.name2, "");
  EXPECT_EQ(b.position.x, -4.5);
  EXPECT_EQ(b.position.z, -7);
}

TEST_F(ResultRecordTest, KindsMayInterleaveFreely) {
  // Pair 1 and pair 2 written pair by pair, with unrelated kinds between:
  // only the order within each kind counts.
  Index* rec = NewRecord(1, kClassIntervention);
  const int32_t n1 = 1, n2 = 2;
  const EntityId i1 = 1, i2 = 2, i3 = 3, i4 = 4;
  const Loc3 l1{1, 0, 0}, l2{2, 0, 0};
  ASSERT_EQ(AddSubrecords(rec, kKindLoc, {&l1}), 0);
  ASSERT_EQ(AddSubrecords(rec, kKindString, {"a", "b"}), 0);
  ASSERT_EQ(AddSubrecords(rec, kKindNumber, {&n1}), 0);
  ASSERT_EQ(AddSubrecords(rec, kKindIno, {&i1, &i2}), 0);
  AddExclusion(rec, 8, 9);
  ASSERT_EQ(AddSubrecords(rec, kKindNumber, {&n2}), 0);
  ASSERT_EQ(AddSubrecords(rec, kKindIno, {&i3}), 0);
  ASSERT_EQ(AddSubrecords(rec, kKindString, {"c"}), 0);
  ASSERT_EQ(AddSubrecords(rec, kKindLoc, {&l2}), 0);
  ASSERT_EQ(AddSubrecords(rec, kKindString, {"d"}), 0);
  ASSERT_EQ(AddSubrecords(rec, kKindIno, {&i4}), 0);
  Link({rec});

  FKanshouEntity view;
  ASSERT_EQ(view.Load(), 1);
  ASSERT_EQ(view.pairs.size(), 2u);
  EXPECT_EQ(view.pairs[1]->name1, "c");
  EXPECT_EQ(view.pairs[1]->name2, "d");
  EXPECT_EQ(view.pairs[1]->id1, 3u);
  EXPECT_EQ(view.pairs[1]->id2, 4u);
  EXPECT_EQ(view.pairs[1]->position.x, 2);
  EXPECT_EQ(view.exclusions.size(), 1u);
}

TEST_F(ResultRecordTest, IncompletePairsAreLeftOutAndLaterOnesStillLoad) {
  // Pair 2 lacks its position, pair 3 its second id: both are skipped, pair
  // 4 (whose subrecords follow them by index) loads, so numbers have gaps.
  Index* rec = NewRecord(1, kClassIntervention);
  AddPairs(rec, {{1, 1, 2, "a", "b", {1, 0, 0}},
                 {2, 3, 4, "c", "d", {2, 0, 0}},
                 {3, 5, 6, "e", "f", {3, 0, 0}},
                 {4, 7, 8, "g", "h", {4, 0, 0}}});
  ASSERT_EQ(DeleteSubrecord(rec, kKindLoc, 4), 0);  // now only 3 positions
  Link({rec});

  FKanshouEntity view;
  ASSERT_EQ(view.Load(), 1);
  EXPECT_EQ(Numbers(view), (std::vector<int32_t>{1, 2, 3}));

  // A record whose names are not yet written loads no pair at all.
  ASSERT_EQ(DeleteSubrecordsOfKind(rec, kKindString), 0);
  ASSERT_EQ(view.Load(), 1);
  EXPECT_TRUE(view.pairs.empty());
}

TEST_F(ResultRecordTest, SkipsAPairWithAMissingIdButKeepsTheNext) {
  Index* rec = NewRecord(1, kClassIntervention);
  const int32_t n1 = 1, n2 = 5;
  const EntityId i1 = 1, i2 = 2, i3 = 3;
  const Loc3 l{0, 0, 0};
  ASSERT_EQ(AddSubrecords(rec, kKindNumber, {&n1, &n2}), 0);
  ASSERT_EQ(AddSubrecords(rec, kKindIno, {&i1, &i2, &i3}), 0);  // pair 2 lacks ino 4
  ASSERT_EQ(AddSubrecords(rec, kKindString, {"a", "b", "c", "d"}), 0);
  ASSERT_EQ(AddSubrecords(rec, kKindLoc, {&l, &l}), 0);
  Link({rec});
  FKanshouEntity view;
  ASSERT_EQ(view.Load(), 1);
  EXPECT_EQ(Numbers(view), (std::vector<int32_t>{1}));
}

TEST_F(ResultRecordTest, IntValuesAreTakenOnlyInTwos) {
  Index* rec = NewRecord(1, kClassIntervention);
  AddPairs(rec, {{1, 1, 2, "a", "b", {}}, {2, 3, 4, "c", "d", {}}});
  const int32_t v1 = 10, v2 = 20, v3 = 30;
  // Pair 1 has both values; pair 2 only its first (int 3 of 3).
  ASSERT_EQ(AddSubrecords(rec, kKindInt, {&v1, &v2, &v3}), 0);
  Link({rec});
  FKanshouEntity view;
  ASSERT_EQ(view.Load(), 1);
  ASSERT_EQ(view.pairs.size(), 2u);
  EXPECT_EQ(view.pairs[0]->value1, 10);
  EXPECT_EQ(view.pairs[0]->value2, 20);
  EXPECT_EQ(view.pairs[1]->value1, 0);
  EXPECT_EQ(view.pairs[1]->value2, 0);
}

TEST_F(ResultRecordTest, ExclusionsLoadWithoutPairsCollapseAndSortUnsigned) {
  Index* rec = NewRecord(1, kClassIntervention);
  const EntityId high = MakeEntityId(1, 2, 1);  // bit 63 set
  AddExclusion(rec, high, high + 1);
  AddExclusion(rec, 5, 6);
  AddExclusion(rec, 5, 6);  // the same pair twice
  AddExclusion(rec, 5, 4);  // kept in stored order, not re-sorted
  // Excluded pairs' positions (loc N+1 ...) are not part of the view.
  const Loc3 l{9, 9, 9};
  ASSERT_EQ(AddSubrecords(rec, kKindLoc, {&l}), 0);
  Link({rec});

  FKanshouEntity view;
  ASSERT_EQ(view.Load(), 1);
  EXPECT_TRUE(view.pairs.empty());
  const std::vector<FKanshouEntity::Exclusion> got(view.exclusions.begin(), view.exclusions.end());
  const std::vector<FKanshouEntity::Exclusion> want{{5, 4}, {5, 6}, {high, high + 1}};
  EXPECT_EQ(got, want);
}

TEST_F(ResultRecordTest, TakesTheNewestLiveRecordInAnyLayer) {
  Index* hidden = NewRecord(3, kClassIntervention);  // a superseded version
  hidden->flags |= kFlagsDelBit;
  Index* live = NewRecord(2, kClassIntervention);
  live->layer = 1200;
  Index* older = NewRecord(1, kClassIntervention);
  AddPairs(hidden, {{1, 1, 2, "old", "old", {}}});
  AddPairs(live, {{2, 1, 2, "live", "live", {}}});
  AddPairs(older, {{3, 1, 2, "older", "older", {}}});
  Link({hidden, live, older});
  FKanshouEntity view;
  ASSERT_EQ(view.Load(), 1);
  ASSERT_EQ(view.pairs.size(), 1u);
  EXPECT_EQ(view.pairs[0]->name1, "live");
}

TEST_F(ResultRecordTest, LoadingAgainStartsFromEmpty) {
  Index* rec = NewRecord(1, kClassIntervention);
  const int32_t counter = 4;
  ASSERT_EQ(AddSubrecords(rec, kKindIndexcount, {&counter}), 0);
  AddPairs(rec, {{1, 1, 2, "a", "b", {}}, {4, 3, 4, "c", "d", {}}});
  AddExclusion(rec, 1, 3);
  Link({rec});
  FKanshouEntity view;
  ASSERT_EQ(view.Load(), 1);
  ASSERT_EQ(view.Load(), 1);
  EXPECT_EQ(view.lastNumber, 4);
  EXPECT_EQ(Numbers(view), (std::vector<int32_t>{1, 4}));
  EXPECT_EQ(view.exclusions.size(), 1u);

  // Once the record is gone (hidden) the next load empties the view.
  rec->flags |= kFlagsDelBit;
  EXPECT_EQ(view.Load(), 0);
  EXPECT_EQ(view.lastNumber, 0);
  EXPECT_TRUE(view.pairs.empty());
  EXPECT_TRUE(view.exclusions.empty());
}

TEST_F(ResultRecordTest, LookUps) {
  FKanshouEntity view;
  EXPECT_EQ(view.FindNearest(Point3d{0, 0, 0}), nullptr);
  EXPECT_EQ(view.FindById(1), nullptr);

  Index* rec = NewRecord(1, kClassIntervention);
  AddPairs(rec, {{1, 1, 2, "a", "b", {10, 0, 100}},
                 {2, 3, 4, "c", "d", {3, 4, 0}},       // plan distance 5 from the origin
                 {3, 5, 6, "e", "f", {3, 4, -50}},     // same plan position, other height
                 {2, 7, 8, "g", "h", {0, 0, 1000}}});  // a repeated number
  Link({rec});
  ASSERT_EQ(view.Load(), 1);

  // Heights play no part; among equally near pairs the first wins.
  EXPECT_EQ(view.FindNearest(Point3d{0, 0, 0})->id1, 7u);
  EXPECT_EQ(view.FindNearest(Point3d{3, 4, 0})->number, 2);
  EXPECT_EQ(view.FindNearest(Point3d{3, 4, -50})->number, 2);
  EXPECT_EQ(view.FindNearest(Point3d{9, 0, -1e6})->number, 1);

  EXPECT_EQ(view.FindById(2)->id1, 3u);  // first match in list order
  EXPECT_EQ(view.FindById(3)->name1, "e");
  EXPECT_EQ(view.FindById(99), nullptr);

  view.Clear();
  EXPECT_TRUE(view.pairs.empty());
  EXPECT_EQ(view.FindById(2), nullptr);
}

}  // namespace
