/*
 * Stores an intervention record by hand, runs one deleting, clearing or dumping function on it,
 * then reads the subrecords and the command's bar back. The record has no object per hit: a hit is
 * spread over parallel lists, one number and one point, but two ids, two strings and two optional
 * ints. Deleting must therefore shift each list by its own step, or later hits would get a
 * neighbour's data. Exclusions add one pair each and share the point list, where their points
 * follow those of the hits.
 */
#include "interference/kanshou_record.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "interference/kanshou_command.h"
#include "platform/mode.h"
#include "tests/interference/kanshou_store_support.h"

namespace {

using namespace kanshoutest;

class KanshouRecordTest : public KanshouStoreTest {
 protected:
  void SetUp() override {
    KanshouStoreTest::SetUp();
    // Elements 1..10 (pipes); the record's pairs name them.
    for (uint64_t n = 1; n <= 10; ++n) StoreEntity(n, 75);
  }

  // Five hits: (1,2) (3,4) (5,6) (7,8) (9,10) at x = 10 * number.
  Index* FiveHits() {
    // Hit n joins elements 2n-1 and 2n, so hit 3 is (5,6) at x = 30, and a misplaced value shows
    // which hit it came from.
    std::vector<HitSpec> hits;
    for (uint64_t n = 1; n <= 5; ++n) hits.push_back({2 * n - 1, 2 * n, Point3d{10.0 * n, 0, 0}});
    Index* record = StoreRecord(100, hits);
    // The record reader's optional ints, two per hit.
    for (int32_t v = 1; v <= 10; ++v) EXPECT_EQ(AddSubrecords(record, kKindInt, {&v}), 0);
    return record;
  }

  // Built with the fixture, before SetUp stores the elements, and Begin is not called; the tests
  // set the bar's fields directly.
  UCmd_T_Kanshou command_;
};

TEST_F(KanshouRecordTest, DeletingHitsTwoAndThreeKeepsTheOthersInStep) {
  Index* record = FiveHits();
  command_.m_nCurrentHit = 3;
  // The second key names its ids in reverse, (6,5), and must still find hit 3, stored as (5,6).
  command_.m_pBar->m_selectedKeys = {KanshouKey(Id(3), Id(4)), KanshouKey(Id(6), Id(5))};
  command_.m_pBar->m_rows.resize(5);

  DeleteSelectedHits(&command_, command_.m_pBar->m_selectedKeys);

  EXPECT_EQ(HitNumbers(record), (std::vector<int32_t>{1, 4, 5}));
  // Every kind of a hit moved together: hit 2 is now the former hit 4.
  EXPECT_EQ(IdAt(record, kKindIno, 3), Id(7));
  // The hit at position p owns ids 2p-1 and 2p, so position 2 reads ids 3 and 4, which now hold
  // elements 7 and 8.
  EXPECT_EQ(IdAt(record, kKindIno, 4), Id(8));
  EXPECT_EQ(LocAt(record, 2).x, 40.0);
  EXPECT_EQ(TextAt(record, kKindString, 3), "n4a");
  EXPECT_EQ(TextAt(record, kKindString, 6), "n5b");
  int32_t v = 0;
  ASSERT_EQ(GetSubrecord(record, kKindInt, 3, &v), 0);
  // The ints were stored as 1..10, so former hit 4 brings 7 and 8 along; 10 less two for each of
  // two hits leaves 6.
  EXPECT_EQ(v, 7);
  EXPECT_EQ(CountSubrecords(record, kKindInt), 6);
  // The hit count stays: numbers go on from 5.
  int32_t count = 0;
  // A count lowered to 3 would make the next number 4, which a remaining hit still bears.
  ASSERT_EQ(GetSubrecord(record, kKindIndexcount, 1, &count), 0);
  EXPECT_EQ(count, 5);

  EXPECT_EQ(command_.m_pBar->m_nListCount, 3);
  EXPECT_TRUE(command_.m_pBar->m_selectedKeys.empty());
  EXPECT_EQ(command_.m_nCurrentHit, -1);

  FKanshouEntity view;
  ASSERT_EQ(view.Load(), 1);
  ASSERT_EQ(view.pairs.size(), 3u);
  // Position and number differ after a deletion: the third remaining pair keeps number 5.
  EXPECT_EQ(view.pairs[2]->number, 5);
  EXPECT_EQ(view.pairs[2]->position.x, 50.0);
}

TEST_F(KanshouRecordTest, DeletingTakesOffTheInterferenceColour) {
  FiveHits();
  PaintStored(Live(3), 1, 280);
  PaintStored(Live(4), 1, 280);
  // Element 5 belongs to hit 3, which stays, so its colour must survive.
  PaintStored(Live(5), 1, 280);

  DeleteSelectedHits(&command_, {KanshouKey(Id(3), Id(4))});

  EXPECT_EQ(TempColour(3), std::make_pair(0, 0));
  EXPECT_EQ(TempColour(4), std::make_pair(0, 0));
  EXPECT_EQ(TempColour(5), std::make_pair(1, 280));
}

TEST_F(KanshouRecordTest, EmptySelectionChangesNothingNotEvenTheBar) {
  Index* record = FiveHits();
  // 7 is deliberately not the true count of 5, so a recount would show.
  command_.m_pBar->m_nListCount = 7;
  command_.m_nCurrentHit = 2;

  DeleteSelectedHits(&command_, {});

  EXPECT_EQ(HitNumbers(record).size(), 5u);
  EXPECT_EQ(command_.m_pBar->m_nListCount, 7);
  EXPECT_EQ(command_.m_nCurrentHit, 2);
}

TEST_F(KanshouRecordTest, SelectionOfUnknownPairsDeletesNothingAndRecounts) {
  Index* record = FiveHits();
  // Elements 2 and 3 both occur in hits, but in different ones; only a whole pair matches.
  DeleteSelectedHits(&command_, {KanshouKey(Id(2), Id(3))});
  EXPECT_EQ(HitNumbers(record).size(), 5u);
  EXPECT_EQ(command_.m_pBar->m_nListCount, 5);
}

TEST_F(KanshouRecordTest, SelectionWithoutRecordCountsZero) {
  command_.m_nCurrentHit = 4;
  command_.m_pBar->m_nListCount = 9;
  DeleteSelectedHits(&command_, {KanshouKey(Id(1), Id(2))});
  EXPECT_EQ(command_.m_pBar->m_nListCount, 0);
  EXPECT_EQ(command_.m_nCurrentHit, -1);
}

TEST_F(KanshouRecordTest, ClearingResultsKeepsOnlyExclusions) {
  Index* record = StoreRecord(100, {{1, 2, {1, 1, 1}}, {3, 4, {2, 2, 2}}}, {{5, 6, {9, 9, 9}}});
  const int32_t v = 4;
  ASSERT_EQ(AddSubrecords(record, kKindInt, {&v, &v}), 0);
  KanshouListFilter() = {2};
  command_.m_pBar->m_rows.resize(2);
  command_.m_nColourState = 1;

  ClearKanshouResults(&command_);

  // The points include the exclusion's own: all three go, while its pair stays.
  for (int32_t kind : {kKindNumber, kKindIno, kKindString, kKindLoc, kKindInt})
    EXPECT_EQ(CountSubrecords(record, kind), 0) << kind;
  EXPECT_EQ(CountSubrecords(record, kKindChgidx), 1);
  int32_t count = -1;
  ASSERT_EQ(GetSubrecord(record, kKindIndexcount, 1, &count), 0);
  // Unlike deleting single hits, clearing also sets the count back to 0, as no numbered hit is
  // left.
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(KanshouListFilter().empty());
  EXPECT_EQ(command_.m_pBar->m_nClearFlag, 1);
  EXPECT_TRUE(command_.m_pBar->m_rows.empty());
  EXPECT_EQ(command_.m_nColourState, 0);
}

TEST_F(KanshouRecordTest, ClearingResultsWithoutRecordStillResetsFilterAndBar) {
  KanshouListFilter() = {1, 3};
  ClearKanshouResults(&command_);
  EXPECT_TRUE(KanshouListFilter().empty());
  EXPECT_EQ(command_.m_pBar->m_nClearFlag, 1);
  EXPECT_EQ(FindInterventionRecord(), nullptr);
}

TEST_F(KanshouRecordTest, RemovingAnExclusionTakesItsOwnPoint) {
  Index* record = StoreRecord(100, {{1, 2, {1, 0, 0}}, {3, 4, {2, 0, 0}}},
                              {{5, 6, {50, 0, 0}}, {8, 7, {70, 0, 0}}, {9, 10, {90, 0, 0}}});
  struct Case {
    KanshouKey pair;
    std::vector<double> pointsLeft;  // x of the exclusions' points
  };
  // The given pair is compared ordered; a pair not excluded changes nothing.
  const Case cases[] = {
      {KanshouKey(Id(1), Id(2)), {50, 70, 90}},
      {KanshouKey(Id(7), Id(8)), {50, 90}},
      {KanshouKey(Id(9), Id(10)), {50}},
  };
  // The cases run on one record and build on each other. With two hits, exclusion j has point 2 +
  // j: (7,8), stored as (8,7), is second and takes point 4, x = 70. Then (9,10) has moved up to
  // second and again takes point 4, now x = 90.
  for (const Case& c : cases) {
    RemoveExclusion(&command_, c.pair);
    ASSERT_EQ(CountSubrecords(record, kKindChgidx), static_cast<int32_t>(c.pointsLeft.size()));
    ASSERT_EQ(CountSubrecords(record, kKindLoc), 2 + static_cast<int32_t>(c.pointsLeft.size()));
    for (size_t j = 0; j < c.pointsLeft.size(); ++j)
      EXPECT_EQ(LocAt(record, 3 + static_cast<int32_t>(j)).x, c.pointsLeft[j]);
  }
  EXPECT_EQ(IdAt(record, kKindChgidx, 1, 0), Id(5));
  EXPECT_EQ(LocAt(record, 2).x, 2.0);  // the hits' points untouched
}

TEST_F(KanshouRecordTest, ClearingExclusionsDeletesOnlyThePairs) {
  Index* record = StoreRecord(100, {{1, 2, {1, 0, 0}}}, {{5, 6, {50, 0, 0}}, {7, 8, {70, 0, 0}}});
  ClearExclusions(&command_);
  EXPECT_EQ(CountSubrecords(record, kKindChgidx), 0);
  EXPECT_EQ(CountSubrecords(record, kKindNumber), 1);
  // RemoveExclusion takes the point along, this call does not: one hit's point and two exclusions'
  // points remain.
  EXPECT_EQ(CountSubrecords(record, kKindLoc), 3);
}

TEST_F(KanshouRecordTest, DumpCountsEveryKind) {
  // Three hits give 6 ids and 6 strings; the exclusion's point makes 4 points.
  StoreRecord(100, {{1, 2, {}}, {3, 4, {}}, {5, 6, {}}}, {{7, 8, {}}});
  SetDebugMode(1);
  DumpInterventionRecord(&command_);
  EXPECT_EQ(messages_->MessageBarUtf8(),
            (std::vector<std::string>{"DB_ENT_INTERVENTION\r\n", "DB_SUB_NUMBER = 3\r\n", "DB_SUB_INO = 6\r\n",
                                      "DB_SUB_STRING = 6\r\n", "DB_SUB_LOC = 4\r\n", "DB_SUB_INT = 0\r\n",
                                      "DB_SUB_CHGIDX = 1\r\n"}));
}

TEST_F(KanshouRecordTest, DumpWritesNothingOutsideDebugModeOrWithoutRecord) {
  // Each call lacks one condition: first the record, then debug mode. The messages are not cleared
  // between, so the last check covers both.
  SetDebugMode(1);
  DumpInterventionRecord(&command_);
  StoreRecord(100, {{1, 2, {}}});
  SetDebugMode(0);
  DumpInterventionRecord(&command_);
  EXPECT_TRUE(messages_->MessageBarUtf8().empty());
}

TEST_F(KanshouRecordTest, DeleteHitSubrecordsRefusesNumbersOutsideTheRecord) {
  Index* record = StoreRecord(100, {{1, 2, {3, 4, 5}}});
  // Valid hit numbers start at 1; 0 and 2 lie just outside a record of one hit. On success the
  // deleted hit's point is handed back here, so y turns from 9 to 4.
  Point3d position{9, 9, 9};
  EXPECT_FALSE(DeleteHitSubrecords(record, 0, &position));
  EXPECT_FALSE(DeleteHitSubrecords(record, 2, &position));
  EXPECT_FALSE(DeleteHitSubrecords(nullptr, 1, &position));
  EXPECT_EQ(HitNumbers(record).size(), 1u);
  EXPECT_TRUE(DeleteHitSubrecords(record, 1, &position));
  EXPECT_EQ(position.y, 4.0);
  EXPECT_EQ(CountSubrecords(record, kKindIno), 0);
  EXPECT_EQ(CountSubrecords(record, kKindString), 0);
}

}  // namespace
