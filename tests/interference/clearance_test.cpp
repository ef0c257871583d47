// The clearance search against the analytic answer: a horizontal pipe
// (a cylinder of radius 5, whose square prism the bare test uses) through a
// block 100 high; the pipe must rise until its bottom is above the block's
// top and sink until its top is below the block's bottom. The answers are
// rounded outward to a tenth after closing in to within 1/16.
#include "interference/clearance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "commands/naro_cmd.h"
#include "document/database.h"
#include "interference/element_test.h"
#include "interference/layer_reset.h"
#include "tests/interference/pair_loops_support.h"

namespace {

using namespace pairlooptest;

constexpr double kRadius = 5;
constexpr double kBlockTop = 100;

class ClearanceTest : public StoreFixture {
 protected:
  // The block: x and y -50..50, z 0..100.
  static EntityId Block() {
    Index* e = NewElement(69, 0);
    AddAlignedBox(e, {-50, -50, 0}, {50, 50, kBlockTop});
    return EntityIdOf(*Store(e));
  }
  // A pipe along y through the block at height z.
  static EntityId PipeAt(double z) {
    Index* e = NewElement(75, 9);
    AddCylinder(e, {0, -100, z}, {0, 100, z}, kRadius, {1, 0, 0});
    return EntityIdOf(*Store(e));
  }

  // True when v is a whole number of tenths.
  static bool IsTenths(double v) { return std::fabs(v * 10 - std::round(v * 10)) < 1e-9; }
};

TEST_F(ClearanceTest, RisingByTenGivesTheNextTenthAbove) {
  const EntityId block = Block();
  // The pipe's bottom 10 below the block's top.
  const EntityId pipe = PipeAt(kBlockTop - 10 + kRadius);
  double up = 0, down = 0;
  ASSERT_EQ(FindVerticalClearance(nullptr, pipe, block, &up, &down), 0);
  EXPECT_DOUBLE_EQ(up, 10.1);
  // Sinking: the top, at 105 - 10 + 5 = 100, must go below 0.
  EXPECT_LT(down, -100.0);
  EXPECT_GE(down, -100.2);
  EXPECT_TRUE(IsTenths(down));

  // The drawing is not changed: the same search answers the same.
  double up2 = 0, down2 = 0;
  ASSERT_EQ(FindVerticalClearance(nullptr, pipe, block, &up2, &down2), 0);
  EXPECT_EQ(up2, up);
  EXPECT_EQ(down2, down);
}

TEST_F(ClearanceTest, AnswersExceedTheAnalyticClearanceByLessThanTwoTenths) {
  // Analytic clearances: up = top - (z - r), down = -(z + r).
  for (const double rise : {0.3, 3.3, 10.01, 47.26, 99.5}) {
    SCOPED_TRACE(rise);
    const EntityId block = Block();
    const double z = kBlockTop - rise + kRadius;
    const EntityId pipe = PipeAt(z);
    double up = 0, down = 0;
    ASSERT_EQ(FindVerticalClearance(nullptr, pipe, block, &up, &down), 0);
    EXPECT_GT(up, rise);
    EXPECT_LE(up, rise + 0.1 + 1.0 / 16 + 1e-9);
    EXPECT_TRUE(IsTenths(up)) << up;
    const double sink = z + kRadius;
    EXPECT_LT(down, -sink);
    EXPECT_GE(down, -sink - 0.1 - 1.0 / 16 - 1e-9);
    EXPECT_TRUE(IsTenths(down)) << down;
  }
}

TEST_F(ClearanceTest, DirectionTurnsTheAnswers) {
  const EntityId block = Block();
  const EntityId pipe = PipeAt(kBlockTop - 10 + kRadius);
  double up = 0, down = 0;
  ASSERT_EQ(FindVerticalClearance(nullptr, pipe, block, &up, &down), 0);
  double along = 0, against = 0;
  ASSERT_EQ(FindClearanceDistance(pipe, block, &along, &against, Point3d{0, 0, -1}, TessellationSettings{}), 0);
  EXPECT_DOUBLE_EQ(along, -down);
  EXPECT_DOUBLE_EQ(against, -up);

  // Sideways along x: the pipe (x -5..5) must leave the block's x -50..50.
  ASSERT_EQ(FindClearanceDistance(pipe, block, &along, &against, Point3d{1, 0, 0}, TessellationSettings{}), 0);
  EXPECT_GT(along, 55.0);
  EXPECT_LE(along, 55.2);
  EXPECT_LT(against, -55.0);
  EXPECT_GE(against, -55.2);
}

TEST_F(ClearanceTest, FailedSearchesGiveMinusOneAndTheSmallGauge) {
  const EntityId block = Block();
  const EntityId above = PipeAt(kBlockTop + 20);
  // A pipe inside a block taller than any doubling reaches.
  Index* tall = NewElement(69, 0);
  AddAlignedBox(tall, {-50, -50, -1e9}, {50, 50, 1e9});
  const EntityId endless = EntityIdOf(*Store(tall));
  const EntityId inside = PipeAt(0);
  const EntityId unknown = MakeEntityId(424242, 1, 1);

  struct Case {
    const char* what;
    EntityId a, b;
  } cases[] = {
      {"apart", above, block},
      {"unknown A", unknown, block},
      {"unknown B", above, unknown},
      {"never clear", inside, endless},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double up = 7, down = 7;
    EXPECT_EQ(FindVerticalClearance(nullptr, c.a, c.b, &up, &down), -1);
    EXPECT_EQ(up, 0.1);
    EXPECT_EQ(down, -0.1);
  }
  EXPECT_EQ(FindClearanceDistance(above, block, nullptr, nullptr, Point3d{0, 0, 1}, TessellationSettings{}), -1);
}

TEST_F(ClearanceTest, PickedPairAndHitsOfTheRecord) {
  const EntityId block = Block();
  const EntityId pipe = PipeAt(kBlockTop - 10 + kRadius);
  double up = 0, down = 0;

  GetEnts input;
  input.AddUnit(ArgUnitEnt(pipe, 75));
  EXPECT_EQ(MeasurePickedClearance(nullptr, &input, &up, &down), -1);  // one unit only
  EXPECT_EQ(up, 0.1);
  EXPECT_EQ(down, -0.1);
  input.AddUnit(ArgUnitEnt(block, 69));
  ASSERT_EQ(MeasurePickedClearance(nullptr, &input, &up, &down), 0);
  EXPECT_DOUBLE_EQ(up, 10.1);  // the first picked moves

  EXPECT_EQ(FindHitClearance(nullptr, 1, &up, &down), -1);  // no record yet

  // Hit 7 stands second; hit 3 names the pipe and the block, the block first.
  Index* record = StoreRecord(7);
  const int32_t numbers[] = {3, 7};
  const EntityId ids[] = {block, pipe, pipe, block};
  for (const int32_t& n : numbers) ASSERT_EQ(AddSubrecords(record, kKindNumber, {&n}), 0);
  for (const EntityId& id : ids) ASSERT_EQ(AddSubrecords(record, kKindIno, {&id}), 0);

  ASSERT_EQ(FindHitClearance(nullptr, 7, &up, &down), 0);
  EXPECT_DOUBLE_EQ(up, 10.1);
  // Hit 3 moves the block against the pipe.
  double blockUp = 0, blockDown = 0;
  ASSERT_EQ(FindHitClearance(nullptr, 3, &blockUp, &blockDown), 0);
  EXPECT_DOUBLE_EQ(blockUp, -down);
  EXPECT_DOUBLE_EQ(blockDown, -up);

  EXPECT_EQ(FindHitClearance(nullptr, 5, &up, &down), -2);
  // A hit whose element ids are missing counts as not there.
  const int32_t orphan = 9;
  ASSERT_EQ(AddSubrecords(record, kKindNumber, {&orphan}), 0);
  EXPECT_EQ(FindHitClearance(nullptr, 9, &up, &down), -2);
}

}  // namespace
