/*
 * Checks the result side of the interference command against a store built by hand. A typical test
 * stores elements and an interference record, presets command_ and its bar, calls one of the free
 * functions with &command_, then reads back the bar's rows or the record's subrecords. The record
 * ties the functions together: its points form one list, the hits' points first and the
 * exclusions' points behind them, so a function that removes or moves a pair has to keep that
 * order for the next one. Colours are read from the live version of an element, because a colour
 * change can replace the entity.
 */
#include "interference/kanshou_results.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "interference/element_names.h"
#include "interference/kanshou_command.h"
#include "interference/refer_list.h"
#include "parts/conveyance_helpers.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "store/store.h"
#include "tests/interference/kanshou_store_support.h"

namespace {

using namespace kanshoutest;

// The 2D element of entity n in these drawings.
uint64_t ElementOf(uint64_t n) { return 5000 + n; }

// Entities 1 to 10 are stored and linked for all tests here, so a test that needs a missing or
// unlinked element takes a higher number, such as 20, 77, 88 or 999.
class KanshouResultsTest : public KanshouStoreTest {
 protected:
  // The base part has to run first: it creates database_ and makes it current, and StoreEntity
  // writes to the current store while the links go to database_.
  void SetUp() override {
    KanshouStoreTest::SetUp();
    // Pipes 1..10, each linked to its 2D element.
    for (uint64_t n = 1; n <= 10; ++n) {
      StoreEntity(n, 75);
      database_->AddEntityLink(ElementOf(n), Id(n));
    }
    command_.SetDatabase(database_.get());
  }

  // Numbers of the listed rows in list order. They may have gaps, because a hit left out of the
  // list does not renumber the others: hits 1, 2, 3 without 2 give {1, 3}.
  std::vector<int32_t> RowNumbers() const {
    std::vector<int32_t> numbers;
    for (const TKanshouData& row : command_.m_pBar->m_rows) numbers.push_back(row.number);
    return numbers;
  }

  UCmd_T_Kanshou command_;
};

// ---- The result list.

TEST_F(KanshouResultsTest, PairWithoutLinkIsCountedButNotListed) {
  StoreEntity(20, 75);  // no link, no part head
  // Hit 2 pairs the linked element 3 with 20, so one side without a link is enough to keep a hit
  // out of the rows.
  StoreRecord(100, {{1, 2, {1, 2, 3}}, {3, 20, {4, 5, 6}}, {5, 6, {7, 8, 9}}});

  FillResultList(&command_, 0);

  UCmdBar_T_Kanshou& bar = *command_.m_pBar;
  EXPECT_EQ(bar.m_nClearFlag, 0);
  EXPECT_EQ(RowNumbers(), (std::vector<int32_t>{1, 3}));
  // The count covers the hits of the record, not the rows: 3 hits, 2 rows.
  EXPECT_EQ(bar.m_nListCount, 3);
  EXPECT_EQ(bar.m_bListEnded, 1);
  EXPECT_EQ(bar.GetCurrentPage(), 1);
  EXPECT_EQ(bar.m_nSelected, 0);
  // Row index 1 is hit 3. Its texts and its point must be those of hit 3 and not of the skipped
  // hit 2, so the reading position has to advance over unlisted hits as well.
  const TKanshouData& row = bar.m_rows[1];
  EXPECT_EQ(row.name1, "n3a");
  EXPECT_EQ(row.name2, "n3b");
  EXPECT_EQ(row.position.y, 8.0);
  EXPECT_EQ(row.id1, Id(5));
  EXPECT_EQ(row.id2, Id(6));
  EXPECT_EQ(row.link1, ElementOf(5));
  EXPECT_EQ(row.link2, ElementOf(6));
  EXPECT_TRUE(row.members.empty());
}

TEST_F(KanshouResultsTest, ListFilterWithTwoAndFiveShowsOnlyThem) {
  std::vector<HitSpec> hits;
  for (uint64_t n = 1; n <= 5; ++n) hits.push_back({2 * n - 1, 2 * n, Point3d{}});
  StoreRecord(100, hits);
  // The filter holds hit numbers, not element numbers: 2 is the pair 3-4 and 5 is the pair 9-10.
  // It narrows the rows while the count stays at 5.
  KanshouListFilter() = {2, 5};

  FillResultList(&command_, 1);

  EXPECT_EQ(RowNumbers(), (std::vector<int32_t>{2, 5}));
  EXPECT_EQ(command_.m_pBar->m_nListCount, 5);
}

TEST_F(KanshouResultsTest, LinksComeFromTheSizeSourceOrThePartHead) {
  // 30: a duct whose size source (ino) 2 carries the link.
  Index* duct = StoreEntity(30, 76);
  const EntityId source = Id(2);
  ASSERT_EQ(AddSubrecords(duct, kKindIno, {&source}), 0);
  // 41: a surface without link whose run ends at part head 40, linked.
  StoreEntity(40, 77);
  // The second group link leads back toward the head, so 41 is a run of one piece whose head is
  // 40.
  SetGroup(StoreEntity(41, 58, 85), 0, 40);
  database_->AddEntityLink(9040, Id(40));

  // Neither 30 nor 41 has a link of its own. 30 answers with the link of entity 2, which is 5002,
  // and 41 with that of its head.
  EXPECT_EQ(GetElementLink(&command_, Id(30)), ElementOf(2));
  EXPECT_EQ(GetElementLink(&command_, Id(41)), 9040u);
  EXPECT_EQ(GetElementLink(&command_, Id(1)), ElementOf(1));
  // An id that is not in the store gives 0, the same value that stands for no link.
  EXPECT_EQ(GetElementLink(&command_, Id(999)), 0u);
}

TEST_F(KanshouResultsTest, EmptyResultsEndOnTheFirstPage) {
  UCmdBar_T_Kanshou& bar = *command_.m_pBar;
  // The bar starts with values that differ from the expected ones, so a fill that returned early
  // without resetting it would be noticed.
  bar.m_nSizeFlag = 1;
  bar.ChangePage(2);
  bar.m_nListCount = 4;
  FillResultList(&command_, 1);  // no record: the size button is released
  EXPECT_EQ(bar.m_nSizeFlag, 0);
  EXPECT_EQ(bar.GetCurrentPage(), 0);
  EXPECT_EQ(bar.m_nListCount, 0);

  StoreRecord(100, {});
  bar.m_nSizeFlag = 1;
  bar.ChangePage(2);
  FillResultList(&command_, 1);  // a record without hits keeps the size button
  EXPECT_EQ(bar.m_nSizeFlag, 1);
  EXPECT_EQ(bar.GetCurrentPage(), 0);
  // A record without hits leaves the ended flag at 0, whereas a filled list sets it to 1.
  EXPECT_EQ(bar.m_bListEnded, 0);
}

TEST_F(KanshouResultsTest, GroupingRebuildsAnEmptyRunMapAndFillsMembers) {
  SetEngMode(1);
  StoreRackRun(50, {51, 52}, "Cable Rack");
  // Only the head gets a link; the pieces 51 and 52 have to find it through their group links.
  database_->AddEntityLink(9050, Id(50));
  StoreRecord(100, {{1, 51, {}}, {1, 52, {}}, {3, 4, {}}});
  command_.m_bGrouping = 1;

  // m_runMap is still empty here while grouping is on, which is the case in which the fill builds
  // the map itself.
  FillResultList(&command_, 0);

  ASSERT_EQ(command_.m_runMap.size(), 1u);
  EXPECT_EQ(command_.m_runMap.begin()->first, Id(50));
  ASSERT_EQ(command_.m_pBar->m_rows.size(), 3u);
  // The members are the pieces alone. The head 50 is the key of the map entry and is not among
  // them.
  const std::set<uint64_t> run{Id(51), Id(52)};
  EXPECT_EQ(command_.m_pBar->m_rows[0].members, run);
  EXPECT_EQ(command_.m_pBar->m_rows[1].members, run);
  EXPECT_TRUE(command_.m_pBar->m_rows[2].members.empty());
  // The smaller id is stored first, so link2 belongs to piece 51 and shows the link of its head.
  EXPECT_EQ(command_.m_pBar->m_rows[0].link2, 9050u);
}

// A run map the check filled is read as it stands: each row gets the
// members of the first run, in map order, whose hits hold its pair.
TEST_F(KanshouResultsTest, GroupingTakesTheFirstRunThatHoldsThePair) {
  StoreRecord(100, {{1, 2, {}}, {3, 4, {}}, {5, 6, {}}});
  command_.m_bGrouping = 1;
  // Each entry lists the keys of the run's hits first and its members second. The pair 3-4 is put
  // into both runs to make the order matter.
  command_.m_runMap[Id(60)] = {{KanshouKey(Id(3), Id(4))}, {Id(61)}};
  command_.m_runMap[Id(70)] = {{KanshouKey(Id(1), Id(2)), KanshouKey(Id(3), Id(4))}, {Id(71)}};

  FillResultList(&command_, 0);

  ASSERT_EQ(command_.m_pBar->m_rows.size(), 3u);
  EXPECT_EQ(command_.m_pBar->m_rows[0].members, std::set<uint64_t>{Id(71)});
  // Runs 60 and 70 both hold 3-4; 60 sorts first, so the row gets 61 and the members of the two
  // runs are not merged.
  EXPECT_EQ(command_.m_pBar->m_rows[1].members, std::set<uint64_t>{Id(61)});
  EXPECT_TRUE(command_.m_pBar->m_rows[2].members.empty());
  EXPECT_EQ(command_.m_runMap.size(), 2u);
}

TEST_F(KanshouResultsTest, NoBarNoList) {
  StoreRecord(100, {{1, 2, {}}});
  delete command_.m_pBar;
  // Set to null after the delete so that the calls below meet a missing bar and not a dangling
  // pointer. Reaching the end without a crash is the whole check.
  command_.m_pBar = nullptr;
  FillResultList(&command_, 0);
  FillExclusionList(&command_);
  ResetBarAction(&command_);
  SUCCEED();
}

// ---- The exclusion list and the names.

TEST_F(KanshouResultsTest, ExclusionListDropsPairsThatCanNoLongerBeNamed) {
  // The hit's point is number 1 and the exclusions' points are 2 to 4. Element 3 exists and 77
  // does not, so one unknown side is enough to drop the pair.
  Index* record = StoreRecord(100, {{1, 2, {}}}, {{3, 77, {30, 0, 0}}, {5, 6, {50, 0, 0}}, {7, 8, {70, 0, 0}}});

  FillExclusionList(&command_);

  const std::vector<TKanshouExclusion>& rows = command_.m_pBar->m_exclusions;
  ASSERT_EQ(rows.size(), 2u);
  std::string name5;
  // The expected name is asked for at run time, so the test does not depend on how names are
  // composed.
  ASSERT_TRUE(GetElementName(&command_, Id(5), &name5));
  EXPECT_EQ(rows[0].id1, Id(5));
  EXPECT_EQ(rows[0].name1, name5);
  EXPECT_EQ(rows[0].link2, ElementOf(6));
  EXPECT_EQ(rows[0].position.x, 50.0);
  EXPECT_EQ(rows[1].position.x, 70.0);
  // The pair with the missing element 77 is gone with its point.
  EXPECT_EQ(CountSubrecords(record, kKindChgidx), 2);
  EXPECT_EQ(CountSubrecords(record, kKindLoc), 3);
  // Point 2 belonged to the dropped pair. With that point removed, the one of 5-6 moves up; if it
  // had stayed, the remaining exclusions would each show their predecessor's position.
  EXPECT_EQ(LocAt(record, 2).x, 50.0);
}

TEST_F(KanshouResultsTest, NamesFollowTheElementsAndUnknownOnesAreSaidSo) {
  // No record is stored yet, and 0 is the answer for that case.
  EXPECT_EQ(NameResultElements(&command_), 0);
  Index* record = StoreRecord(100, {{1, 2, {}}, {3, 88, {}}});
  struct Case {
    int english;
    std::string unknown;
  };
  const Case cases[] = {{1, "Unknown Element"}, {0, Jp("不明な要素")}};
  for (const Case& c : cases) {
    SetEngMode(c.english);
    EXPECT_EQ(NameResultElements(&command_), 1);
    // The record already has four texts from StoreRecord, and the loop names it twice. Still four
    // means that the texts are replaced and not appended.
    ASSERT_EQ(CountSubrecords(record, kKindString), 4);
    std::string name3;
    ASSERT_TRUE(GetElementName(&command_, Id(3), &name3));
    // Two texts per hit: numbers 3 and 4 belong to hit 2, that is to the elements 3 and 88.
    EXPECT_EQ(TextAt(record, kKindString, 3), name3);
    EXPECT_EQ(TextAt(record, kKindString, 4), c.unknown);
  }
}

TEST_F(KanshouResultsTest, NamesThatCannotBeStoredAreReported) {
  Index* record = StoreRecord(100, {{1, 2, {}}, {3, 88, {}}});
  // Each round lets one more allocation through before the failure, so the failure point moves
  // through the whole operation until a round succeeds. The limit of 100 ends the loop if success
  // never comes.
  for (int after = 0;; ++after) {
    SCOPED_TRACE(after);
    ASSERT_LT(after, 100);
    FailStoreAllocationsAfterForTest(after);
    const int named = NameResultElements(&command_);
    // Failing is switched off before anything else runs, so that it hits the naming alone.
    FailStoreAllocationsAfterForTest(-1);
    if (named == 1) {
      EXPECT_EQ(CountSubrecords(record, kKindString), 4);
      break;
    }
    // Not the answer of a missing record: the names are incomplete.
    EXPECT_NE(named, 0);
    EXPECT_LT(CountSubrecords(record, kKindString), 4);
  }
}

// ---- Moving hits to the exclusions.

TEST_F(KanshouResultsTest, ExcludingTwoPairsAtOnceKeepsEachPosition) {
  // Points by x before the call: 10, 20, 30, 40 for the hits, then 90 for the exclusion. Taking
  // out hits 2 and 4 must give 10, 30, 90, 20, 40.
  Index* record = StoreRecord(100, {{1, 2, {10, 0, 0}}, {3, 4, {20, 0, 0}}, {5, 6, {30, 0, 0}}, {7, 8, {40, 0, 0}}},
                              {{9, 10, {90, 0, 0}}});
  PaintStored(Live(4), 1, 280);
  command_.m_nCurrentHit = 2;
  // The first key is given with its elements swapped and still has to match hit 2, which is stored
  // as 3-4.
  command_.m_pBar->m_selectedKeys = {KanshouKey(Id(4), Id(3)), KanshouKey(Id(7), Id(8))};

  ExcludeSelectedPairs(&command_);

  // The remaining hits keep their numbers; 3 does not become 2.
  EXPECT_EQ(HitNumbers(record), (std::vector<int32_t>{1, 3}));
  ASSERT_EQ(CountSubrecords(record, kKindChgidx), 3);
  EXPECT_EQ(IdAt(record, kKindChgidx, 2, 0), Id(3));
  EXPECT_EQ(IdAt(record, kKindChgidx, 2, 1), Id(4));
  EXPECT_EQ(IdAt(record, kKindChgidx, 3, 0), Id(7));
  // Points: the two hits', then one per exclusion in order.
  ASSERT_EQ(CountSubrecords(record, kKindLoc), 5);
  EXPECT_EQ(LocAt(record, 2).x, 30.0);
  EXPECT_EQ(LocAt(record, 3).x, 90.0);
  EXPECT_EQ(LocAt(record, 4).x, 20.0);
  EXPECT_EQ(LocAt(record, 5).x, 40.0);
  EXPECT_EQ(command_.m_pBar->m_nListCount, 2);
  // The current hit was one of the excluded ones, so no hit is current afterwards.
  EXPECT_EQ(command_.m_nCurrentHit, -1);
  EXPECT_EQ(TempColour(4), std::make_pair(0, 0));

  FillExclusionList(&command_);
  ASSERT_EQ(command_.m_pBar->m_exclusions.size(), 3u);
  EXPECT_EQ(command_.m_pBar->m_exclusions[1].position.x, 20.0);
  EXPECT_EQ(command_.m_pBar->m_exclusions[2].position.x, 40.0);
}

TEST_F(KanshouResultsTest, ExclusionAfterANewCheckDoesNotTakeAnOlderExclusionsPlace) {
  // A new check deleted every point: the older exclusion has none.
  Index* record = StoreRecord(100, {{1, 2, {10, 0, 0}}, {3, 4, {20, 0, 0}}}, {{9, 10, {90, 0, 0}}});
  // Point 3 is the one of the exclusion, behind the two hits' points.
  ASSERT_EQ(DeleteSubrecord(record, kKindLoc, 3), 0);
  command_.m_pBar->m_selectedKeys = {KanshouKey(Id(1), Id(2))};

  // Hit 2 keeps its point with x 20. If the point with x 10 were merely appended, it would stand
  // first behind the hits' points and be read as the position of 9-10.
  ExcludeSelectedPairs(&command_);

  FillExclusionList(&command_);
  const std::vector<TKanshouExclusion>& rows = command_.m_pBar->m_exclusions;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].position.x, 0.0);  // lost by the check: the origin
  EXPECT_EQ(rows[1].id1, Id(1));
  EXPECT_EQ(rows[1].position.x, 10.0);
}

// ---- Hits whose ball was deleted.

TEST_F(KanshouResultsTest, HitsWithoutBallAreDroppedUnlessHiddenFromTheList) {
  std::vector<HitSpec> hits;
  for (uint64_t n = 1; n <= 5; ++n) hits.push_back({2 * n - 1, 2 * n, Point3d{}});
  Index* record = StoreRecord(100, hits);
  for (int32_t hit : {1, 2, 3}) StoreBall(200 + hit, hit);  // balls 4 and 5 deleted
  KanshouListFilter() = {1, 2, 3, 5};                       // hit 4 is hidden
  PaintStored(Live(9), 1, 280);
  PaintStored(Live(10), 1, 280);

  DropPairsWithoutMarker(&command_);

  // Hit 5 is listed and has no ball, so it goes. Hit 4 has no ball either, but the filter hides
  // it, so its missing ball says nothing about the user's wish.
  EXPECT_EQ(HitNumbers(record), (std::vector<int32_t>{1, 2, 3, 4}));
  // One id per subrecord, two per hit: number 8 is the second element of hit 4.
  EXPECT_EQ(IdAt(record, kKindIno, 8), Id(8));
  EXPECT_EQ(TempColour(9), std::make_pair(0, 0));
  EXPECT_EQ(TempColour(10), std::make_pair(0, 0));
}

TEST_F(KanshouResultsTest, WithoutAnyBallNothingIsDropped) {
  Index* record = StoreRecord(100, {{1, 2, {}}, {3, 4, {}}});
  // A ball without a number does not count as a marker. With no numbered ball in the drawing, both
  // listed hits stay, although neither has one.
  StoreEntity(300, 58, 80);  // a ball without number
  DropPairsWithoutMarker(&command_);
  EXPECT_EQ(HitNumbers(record).size(), 2u);
}

// ---- Colours, picks, messages, bar.

TEST_F(KanshouResultsTest, RemovingTheColourBringsBackTheUsersPaint) {
  SetEngMode(1);
  StoreRackRun(50, {51, 52, 53}, "Cable Rack");
  PaintStored(Live(1), 2, 5);  // the user's paint under the interference colour
  // PaintStored puts the new colour in front, so element 1 now has (1, 280) first and (2, 5)
  // behind it. Clearing takes the front one away.
  PaintStored(Live(1), 1, 280);
  for (uint64_t n : {51, 52, 53}) {
    PaintStored(Live(n), 2, 7);
    PaintStored(Live(n), 1, 280);
  }
  // Only the members are filled, not the hit keys: belonging to the run is what spreads the
  // clearing.
  command_.m_runMap[Id(50)].members = {Id(51), Id(52), Id(53)};

  ClearPairElementColour(&command_, Id(1));
  EXPECT_EQ(TempColour(1), std::make_pair(2, 5));
  EXPECT_EQ(TempColour(51), std::make_pair(1, 280));  // not in a run with 1

  // One piece is enough to clear its whole run, so 51 and 53 change along with 52.
  ClearPairElementColour(&command_, Id(52));
  for (uint64_t n : {51, 52, 53}) EXPECT_EQ(TempColour(n), std::make_pair(2, 7)) << n;
}

TEST_F(KanshouResultsTest, PickedBallSelectsItsHit) {
  Index* ball = StoreBall(200, 3);
  Index* plain = StoreEntity(201, 58, 80);
  command_.m_nCurrentHit = 1;
  // A ball without a number and a null entity both leave the current hit at 1.
  SelectPairByMarker(&command_, plain);
  SelectPairByMarker(&command_, nullptr);
  EXPECT_EQ(command_.m_nCurrentHit, 1);
  SelectPairByMarker(&command_, ball);
  EXPECT_EQ(command_.m_nCurrentHit, 3);
  EXPECT_EQ(command_.m_pBar->m_nSelected, 3);
}

TEST_F(KanshouResultsTest, ClearanceTexts) {
  const std::string none = "選択された配管･ダクトは､干渉していません";
  struct Case {
    double above, below;
    std::string text;
  };
  // A clearance is reported once either value reaches 0.1 in magnitude, tested before rounding:
  // 0.099 would print as 0.1 but still counts as none. Then both values are written with one
  // decimal, so -56.78 becomes -56.8.
  const Case cases[] = {
      {0.05, 0.0, none},
      {-0.09, 0.099, none},
      {0.1, 0.0, "干渉している高さ 0.1㎜(上)、0.0㎜(下)\r\n"},
      {12.34, -56.78, "干渉している高さ 12.3㎜(上)、-56.8㎜(下)\r\n"},
      {0.0, -0.1, "干渉している高さ 0.0㎜(上)、-0.1㎜(下)\r\n"},
  };
  // The same Japanese text is expected in both language modes.
  for (int english : {0, 1}) {
    SetEngMode(english);
    for (const Case& c : cases) {
      messages_->Clear();
      ReportVerticalClearance(&command_, c.above, c.below);
      EXPECT_EQ(messages_->MessageBarUtf8(), std::vector<std::string>{c.text}) << c.above;
    }
  }
}

TEST_F(KanshouResultsTest, BarActionFollowsThePage) {
  const int expected[] = {0, 10, 10, 10, 0};
  for (int page = 0; page < 5; ++page) {
    command_.m_pBar->ChangePage(page);
    // Set after the page change, so 99 is certainly what ResetBarAction finds; pages 0 and 4 must
    // turn it into 0 and the pages between them into 10.
    command_.m_pBar->m_nAction = 99;
    ResetBarAction(&command_);
    EXPECT_EQ(command_.m_pBar->m_nAction, expected[page]) << page;
  }
}

// ---- Helpers of the check.

TEST_F(KanshouResultsTest, PartsOutsideThePipeApplicationLeaveTheList) {
  auto withMaterial = [](uint64_t n, int32_t material) {
    Index* e = StoreEntity(n, 91);
    // The material is the fourth of the eight numbers.
    int32_t jk[8] = {0, 0, 0, material, 0, 0, 0, 0};
    EXPECT_EQ(AddSubrecords(e, kKindJktype, {jk}), 0);
    return e;
  };
  Index* a = withMaterial(60, 11);
  Index* b = withMaterial(61, 12);
  Index* c = withMaterial(62, 12);
  Index* d = withMaterial(63, 13);
  // Marks material 12, which b and c share. They are neighbours in the list, so a walk that skips
  // the entry after a removed one would leave c behind.
  SetKanzaiNotPipeVer(12, true);
  FReferEntityList list;
  for (Index* e : {a, b, c, d}) list.Add(e);

  RemoveNonPipeVersionParts(&command_, list);

  std::vector<Index*> left;
  for (Index* e = list.GetFirst(); e != nullptr; e = list.GetNext()) left.push_back(e);
  EXPECT_EQ(left, (std::vector<Index*>{a, d}));
}

TEST_F(KanshouResultsTest, SettingsLinksAreForgotten) {
  ClearSettingsLinks(&command_);  // no settings entity: nothing happens
  Index* settings = StoreEntity(70, 16);
  const EntityId ids[3] = {Id(1), Id(2), Id(3)};
  ASSERT_EQ(AddSubrecords(settings, kKindIno, {&ids[0], &ids[1], &ids[2]}), 0);
  ASSERT_EQ(AddSubrecords(settings, kKindString, {"keep"}), 0);

  ClearSettingsLinks(&command_);

  Index* live = Live(70);
  ASSERT_NE(live, nullptr);
  // The links are removed in a new version, so the pointer from before the call no longer names
  // the live entity and the checks go through Live.
  EXPECT_NE(live, settings);  // stored as a new version
  EXPECT_EQ(CountSubrecords(live, kKindIno), 0);
  EXPECT_EQ(TextAt(live, kKindString, 1), "keep");
}

}  // namespace
