#include "interference/grouping_filter.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "interference/kanshou_command.h"
#include "platform/mode.h"
#include "tests/interference/kanshou_store_support.h"

namespace {

using namespace kanshoutest;

// Pipes 1, 2 and 40; rack run R1 (head 10, pieces 11-13), rack run R2
// (head 20, pieces 21-22); run 30 (head 30, pieces 31-32) is a tray whose
// head is not named as a rack.
class GroupingFilterTest : public KanshouStoreTest {
 protected:
  void SetUp() override {
    KanshouStoreTest::SetUp();
    SetEngMode(1);
    for (uint64_t n : {1, 2, 40}) StoreEntity(n, 75);
    StoreRackRun(10, {11, 12, 13}, "Cable Rack A");
    StoreRackRun(20, {21, 22}, "Cable Rack B");
    StoreRackRun(30, {31, 32}, "Tray");
  }

  bool Pass(uint64_t a, uint64_t b) { return PassesGroupFilter(KanshouKey(Id(a), Id(b)), map_); }

  KanshouRunMap map_;
  UCmd_T_Kanshou command_;
};

TEST_F(GroupingFilterTest, KeepsOneHitPerRackRunAndPartner) {
  struct Step {
    uint64_t a, b;
    bool kept;
  };
  const Step steps[] = {
      {1, 11, true},                     // a pipe crossing three pieces of one run: the first
      {1, 12, false},                    //   hit stands for the run
      {1, 13, false},  {2, 12, true},    // another pipe across the same run
      {40, 11, true},                    // a pipe whose id is above the rack's
      {40, 13, false}, {11, 12, false},  // two touching pieces of one run
      {11, 21, true},                    // R1 against R2 for the first time
      {12, 22, false},                   // other pieces of the same two runs
      {1, 31, true},                     // not a rack: no grouping
      {1, 32, true},
  };
  for (const Step& s : steps) EXPECT_EQ(Pass(s.a, s.b), s.kept) << s.a << "-" << s.b;

  ASSERT_EQ(map_.size(), 2u);
  const KanshouRackRun& r1 = map_.at(Id(10));
  EXPECT_EQ(r1.members, (std::set<uint64_t>{Id(11), Id(12), Id(13)}));
  EXPECT_EQ(r1.hits.count(KanshouKey(Id(1), Id(12))), 1u);  // dropped hits are recorded too
  EXPECT_EQ(r1.hits.count(KanshouKey(Id(12), Id(22))), 1u);
  EXPECT_EQ(map_.at(Id(20)).members, (std::set<uint64_t>{Id(21), Id(22)}));
}

TEST_F(GroupingFilterTest, TouchingPiecesOfANewRunAreDroppedToo) {
  EXPECT_FALSE(Pass(12, 13));
  EXPECT_EQ(map_.size(), 1u);
}

TEST_F(GroupingFilterTest, RackNamesFollowTheLanguage) {
  SetEngMode(0);
  // "Cable Rack" is no rack in Japanese mode: every hit is kept.
  EXPECT_TRUE(Pass(1, 11));
  EXPECT_TRUE(Pass(1, 12));
  EXPECT_TRUE(map_.empty());
}

TEST_F(GroupingFilterTest, ColouringCoversWholeRackRuns) {
  StoreRecord(100, {{1, 12, {0, 0, 0}}});
  command_.m_bGrouping = 1;
  ASSERT_TRUE(Pass(1, 12));
  command_.m_runMap = map_;

  SetKanshouColour(&command_, 1);
  EXPECT_EQ(command_.m_nColourState, 1);
  for (uint64_t n : {1, 11, 12, 13}) EXPECT_EQ(TempColour(n), std::make_pair(1, 280)) << n;
  EXPECT_EQ(TempColour(21), std::make_pair(0, 0));

  SetKanshouColour(&command_, 0);
  EXPECT_EQ(command_.m_nColourState, 0);
  for (uint64_t n : {1, 11, 12, 13}) EXPECT_EQ(TempColour(n), std::make_pair(0, 0)) << n;
}

TEST_F(GroupingFilterTest, ResetBeforeACheckTakesTheColourOffTheRacksOfStoredHits) {
  StoreRecord(100, {{1, 12, {0, 0, 0}}});
  for (uint64_t n : {1, 11, 12, 13, 21}) PaintStored(Live(n), 1, 280);

  command_.m_bGrouping = 0;
  RemoveRackRunColours(&command_);
  EXPECT_EQ(TempColour(11), std::make_pair(1, 280));  // grouping off: nothing

  command_.m_bGrouping = 1;
  RemoveRackRunColours(&command_);
  for (uint64_t n : {11, 12, 13}) EXPECT_EQ(TempColour(n), std::make_pair(0, 0)) << n;
  EXPECT_EQ(TempColour(1), std::make_pair(1, 280));   // not a rack
  EXPECT_EQ(TempColour(21), std::make_pair(1, 280));  // not in a hit
}

TEST_F(GroupingFilterTest, ExclusionsWidenToWholeRackRuns) {
  struct Case {
    uint64_t a, b;
    std::vector<std::pair<uint64_t, uint64_t>> pairs;
  };
  const Case cases[] = {
      {1, 12, {{1, 11}, {1, 12}, {1, 13}}},
      {12, 40, {{11, 40}, {12, 40}, {13, 40}}},
      {11, 22, {{11, 21}, {11, 22}, {12, 22}, {13, 22}}},
      {1, 2, {}},
      {1, 31, {}},
  };
  for (const Case& c : cases) {
    std::set<KanshouKey> pairs;
    WidenExclusionPair(Id(c.a), Id(c.b), &pairs);
    std::set<KanshouKey> expected;
    for (const auto& [x, y] : c.pairs) expected.insert(KanshouKey(Id(x), Id(y)));
    EXPECT_EQ(pairs, expected) << c.a << "-" << c.b;
  }
}

}  // namespace
