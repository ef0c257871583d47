/*
 * Seeds a store with architecture lines and management records, runs CheckAutoArchitecture over it
 * and compares the returned code, the mode code of each source layer and the number of distinct
 * floor and height pairs found there. RunCheck hands in zeroed arrays, so whatever a test reads
 * back was written by that one call. A line has to be committed before the check, since the check
 * takes nothing but the two output arrays and reads the current store. The level test at the end
 * calls GetArchLineLevels directly on uncommitted entities, which it frees itself.
 */
#include "convert_arch_elec/auto_arch_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/convert_arch_elec/auto_arch_test_support.h"

namespace {

using autoarch::AddArchLine;
using autoarch::AddManagement;
using autoarch::Commit;
using autoarch::MakeArchLine;
using autoarch::MakeEntity;

struct CheckResult {
  int32_t code = 0;
  int32_t modes[kAutoArchSourceLayers] = {};
  // Slot i belongs to layer 25 + i, so layer 28 is counted in slot 3. The slots from
  // kAutoArchSourceLayers up have no source layer and are expected to stay 0.
  int32_t counts[16] = {};
};

CheckResult RunCheck() {
  CheckResult r;
  r.code = CheckAutoArchitecture(r.modes, r.counts);
  return r;
}

class AutoArchCheckTest : public autoarch::AutoArchStoreTest {};

struct RefusalCase {
  std::string name;
  std::function<void()> seed;
  int32_t code;
};

TEST_F(AutoArchCheckTest, RefusesDataItCannotConvert) {
  const std::vector<RefusalCase> cases = {
      {"no lines at all", [] {}, -1},
      {"oldest grid line", [] { Commit(MakeEntity(23, 25)); }, 1},
      {"old grid reference",
       [] {
         Index* e = MakeEntity(51, 3, 1, 1);
         const int32_t ref = 7;
         ASSERT_EQ(AddSubrecords(e, kKindShinno, {&ref}), 0);
         Commit(e);
       },
       2},
      {"line of the wrong mode number", [] { Commit(MakeEntity(83, 25, 1, 6)); }, 3},
      {"one line only",
       [] {
         Index* e = MakeEntity(84, 25);
         const PLine a = autoarch::Line(0, 0);
         ASSERT_EQ(AddSubrecords(e, kKindPline, {&a}), 0);
         Commit(e);
       },
       6},
      {"second line below the first", [] { AddArchLine(83, 25, 3000, -200); }, 7},
      {"second line at the first", [] { AddArchLine(84, 25, 3000, 0); }, 7},
      {"layer outside the source layers", [] { AddArchLine(83, 31, 0, 3000); }, 8},
      {"no management record", [] { AddArchLine(83, 25, 0, 3000); }, 11},
      {"management modes 0 and 8",
       [] {
         AddArchLine(83, 26, 0, 3000);
         AddManagement(26, 0);
         AddManagement(26, 8);
       },
       10},
      {"management modes 8 and 0",
       [] {
         // The two modes swapped: the clash gives 10 whichever of the two records is met first.
         AddArchLine(83, 26, 0, 3000);
         AddManagement(26, 8);
         AddManagement(26, 0);
       },
       10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs a fresh fixture, because a line left by an earlier row could decide the code
    // of the next one.
    TearDown();
    SetUp();
    c.seed();
    EXPECT_EQ(RunCheck().code, c.code);
  }
}

TEST_F(AutoArchCheckTest, CountsSystemsAndGivesModeCodes) {
  AddArchLine(83, 25, 0, 3000);
  AddArchLine(84, 25, 0, 3000);        // same pair: same system
  // Layer 25 now has three lines but two pairs, 0 with 3000 and 3000 with 3500, which gives the
  // count of 2 below.
  AddArchLine(83, 25, 3000, 3500);     // second storey
  AddArchLine(84, 27, 0, 4000, true);  // arcs, split layer
  AddManagement(25, 0);
  AddManagement(27, 8);
  const CheckResult r = RunCheck();
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.counts[0], 2);
  EXPECT_EQ(r.counts[1], 0);
  EXPECT_EQ(r.counts[2], 1);
  EXPECT_EQ(r.modes[0], kAutoArchModeLayer);
  EXPECT_EQ(r.modes[1], 0);
  EXPECT_EQ(r.modes[2], kAutoArchModeSplit);
  for (int i = kAutoArchSourceLayers; i < 16; ++i) EXPECT_EQ(r.counts[i], 0);
}

TEST_F(AutoArchCheckTest, FiveSystemsConvertSixAreTooMany) {
  // Layer 25 gets n = 0, 2 and 4, layer 26 gets n = 1 and 3. The extra line makes it 3 + 3 = 6, so
  // the limit holds for the sum over the layers.
  for (int n = 0; n < 5; ++n) AddArchLine(83, 25 + n % 2, 3000.0 * n, 3000);
  AddManagement(25, 0);
  AddManagement(26, 0);
  EXPECT_EQ(RunCheck().code, 0);
  AddArchLine(84, 26, 99000, 3000);
  const CheckResult r = RunCheck();
  EXPECT_EQ(r.code, 9);
  EXPECT_EQ(r.counts[0] + r.counts[1], 6);
}

TEST_F(AutoArchCheckTest, LayerKeepsAtMostEightPairs) {
  for (int n = 0; n < 10; ++n) AddArchLine(83, 28, 1000.0 * n, 900);
  AddManagement(28, 0);
  const CheckResult r = RunCheck();
  EXPECT_EQ(r.counts[3], kAutoArchMaxPairsPerLayer);
  EXPECT_EQ(r.code, 9);
}

TEST_F(AutoArchCheckTest, FirstManagementModeDecidesTheLayer) {
  AddArchLine(83, 26, 0, 3000);
  AddManagement(26, 0);
  // Had the mode 0 record decided, modes[1] would be kAutoArchModeLayer.
  AddManagement(26, 3);  // newest: first in store order
  const CheckResult r = RunCheck();
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.modes[1], 0);
}

TEST_F(AutoArchCheckTest, LayerWithoutManagementIsFormatFour) {
  AddArchLine(83, 25, 0, 3000);
  AddArchLine(83, 29, 0, 3000);
  AddManagement(25, 8);
  const CheckResult r = RunCheck();
  EXPECT_EQ(r.code, 11);
  // The refusal does not stop the mode codes: layer 25 still gets its own beside the failing layer
  // 29.
  EXPECT_EQ(r.modes[0], kAutoArchModeSplit);
  EXPECT_EQ(r.modes[4], kAutoArchModeVersion4);
}

TEST_F(AutoArchCheckTest, LevelsComeFromLinesElseArcs) {
  double floor = 0;
  double height = 0;
  Index* lines = MakeArchLine(83, 25, 250, 2750);
  EXPECT_TRUE(GetArchLineLevels(lines, &floor, &height));
  EXPECT_DOUBLE_EQ(floor, 250);
  EXPECT_DOUBLE_EQ(height, 2750);
  Index* arcs = MakeArchLine(84, 25, -100, 3100, true);
  EXPECT_TRUE(GetArchLineLevels(arcs, &floor, &height));
  EXPECT_DOUBLE_EQ(floor, -100);
  EXPECT_DOUBLE_EQ(height, 3100);
  Index* bare = MakeEntity(83, 25);
  EXPECT_FALSE(GetArchLineLevels(bare, &floor, &height));
  FreeEntity(lines);
  FreeEntity(arcs);
  FreeEntity(bare);
}

}  // namespace
