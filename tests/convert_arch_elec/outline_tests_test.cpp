// The questions asked of an outline before faces are built on it: a point
// inside, crossing parity through vertices, which vertices a point sees,
// self-crossing, flatness, the upright-rectangle test, whether a sloped
// member fits, and the member entity with its variant.
#include "convert_arch_elec/outline_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "convert_arch_elec/layer_reset.h"
#include "face_test_support.h"
#include "geometry/kernel.h"
#include "handover/figure_props.h"
#include "store/index.h"
#include "store/store.h"

namespace {

const FPointArray kOutlineTestsSquare = {{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {0, 1000, 0}};
// An L whose box centre and vertex mean both lie in the missing corner.
const FPointArray kOutlineTestsL = {{0, 0, 0},     {1000, 0, 0},   {1000, 100, 0},
                                    {100, 100, 0}, {100, 1000, 0}, {0, 1000, 0}};
// Vertex 0 is the bottom corner and vertex 1 the right one, so an axis-parallel segment can run
// through a corner into the inside or merely graze it.
const FPointArray kDiamond = {{500, 0, 0}, {1000, 500, 0}, {500, 1000, 0}, {0, 500, 0}};

// The L above with 19 more points down its left side, which pull the
// vertex mean into the upright arm.
FPointArray LWithPointsOnItsLeftSide() {
  // The added points run from (0, 950) down to (0, 50), continuing the closing edge from (0, 1000)
  // to (0, 0). The outline keeps its shape and its order and has 25 points instead of 6.
  FPointArray outline = kOutlineTestsL;
  for (int k = 19; k >= 1; --k) outline.push_back(FPoint(0, 50.0 * k, 0));
  return outline;
}

class OutlineTestsTest : public ::testing::Test {
 protected:
  // The reset runs before and after each test, so state left in the layer by one test cannot reach
  // the next.
  void SetUp() override { ResetConvertArchElecLayer(); }
  void TearDown() override { ResetConvertArchElecLayer(); }
};

// The rows fix the order of the candidates: centre of the bounding box, mean of the points, then
// midpoints of points two apart, starting with 0 and 2. Each later row is built so that the
// earlier candidates fail, so changing the order changes the expected points.
TEST_F(OutlineTestsTest, InsidePointIsTheFirstCandidateThatLiesInside) {
  struct Case {
    std::string name;
    FPointArray outline;
    int result;
    FPoint expected;
  };
  FPointArray raised = kOutlineTestsSquare;
  for (FPoint& p : raised) p.z = 700;
  const FPointArray left = LWithPointsOnItsLeftSide();
  // The coordinates of the L sum to 2200 in x and in y. The 19 extra points add nothing to x and
  // 19 * 500 to y, as their mean height is 500. The mean is (88, 468), inside the arm that ends at
  // x = 100.
  const double meanX = 2200.0 / 25, meanY = (2200.0 + 19 * 500.0) / 25;
  // Box centre on an edge: the notch's bottom runs through (500, 500).
  const FPointArray notched = {{0, 0, 0},     {1000, 0, 0},  {1000, 1000, 0}, {510, 1000, 0},
                               {510, 500, 0}, {490, 500, 0}, {490, 1000, 0},  {0, 1000, 0}};
  const std::vector<Case> cases = {
      {"square: its centre", kOutlineTestsSquare, 1, {500, 500, 0}},
      {"box centre at z 0", raised, 1, {500, 500, 0}},
      {"L: box centre and mean outside, midpoint of points 0 and 2", kOutlineTestsL, 1, {500, 50, 0}},
      {"mean of the points", left, 1, {meanX, meanY, 0}},
      // Centre on the outline, mean (500, 625) in the notch, chord 0-2 through
      // the notch's corner region: the midpoint of points 1 and 3 is inside.
      {"candidate on an edge refused", notched, 1, {755, 500, 0}},
      {"all on one line", {{0, 0, 0}, {500, 0, 0}, {1000, 0, 0}}, 0, {}},
      {"empty", {}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No expected point has a negative coordinate, so a call that returns 1 without writing the
    // point is caught.
    FPoint p(-1, -1, -1);
    ASSERT_EQ(FindPointInsideOutline(c.outline, &p), c.result);
    // A row with result 0 has only a placeholder as its expected point; what the call leaves in p
    // is not checked then.
    if (c.result == 1) {
      EXPECT_NEAR(p.x, c.expected.x, 1e-9);
      EXPECT_NEAR(p.y, c.expected.y, 1e-9);
      EXPECT_NEAR(p.z, c.expected.z, 1e-9);
    }
  }
}

// At a pass the two edges of the vertex lie on opposite sides of the segment and count as one
// crossing; at a touch both lie on the same side and count as none. For example, x = 500 enters
// through vertex 0 at (500, 0), while x = 1000 only grazes vertex 1 at (1000, 500).
TEST_F(OutlineTestsTest, CrossingParityCountsAPassThroughAVertexOnceAndATouchNotAtAll) {
  struct Case {
    std::string name;
    FPoint from, to;
    int odd;
  };
  const std::vector<Case> cases = {
      {"one edge", {500, 500, 0}, {500, 1500, 0}, 1},
      {"two edges", {250, -500, 0}, {250, 1500, 0}, 0},
      {"through vertex 0 into the inside", {500, -500, 0}, {500, 500, 0}, 1},
      {"through vertex 1 into the inside", {1500, 500, 0}, {500, 500, 0}, 1},
      {"touching vertex 1 from outside", {1000, -500, 0}, {1000, 1500, 0}, 0},
      {"touching vertex 0 from outside", {-500, 0, 0}, {1500, 0, 0}, 0},
      {"through two vertices", {500, -500, 0}, {500, 1500, 0}, 0},
      {"missing it", {2000, 0, 0}, {2000, 1000, 0}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SegmentCrossesOutlineOdd(c.from, c.to, kDiamond), c.odd) << c.name;
  }
}

// The limit itself still counts as on the outline: 0.1 is accepted on both sides of an edge and
// 0.11 is not. The point (1000.05, 1000.05) is beyond both edges but only about 0.07 from their
// corner.
TEST_F(OutlineTestsTest, PointOnOutlineWithinATenth) {
  const std::vector<std::pair<FPoint, int>> cases = {
      {{500, 0.1, 0}, 1},         {{500, -0.1, 0}, 1}, {{500, 0.11, 0}, 0},
      {{1000.05, 1000.05, 0}, 1}, {{500, 500, 0}, 0},  {{0, 500, 999}, 1},  // z is not looked at
  };
  for (const auto& [p, on] : cases) {
    EXPECT_EQ(IsPointOnOutline(kOutlineTestsSquare, p), on) << p.x << ", " << p.y;
  }
}

TEST_F(OutlineTestsTest, VerticesHiddenBehindTheOutlineAreFlaggedAndCounted) {
  struct Case {
    std::string name;
    FPoint from;
    FPointArray outline;
    std::vector<uint8_t> flags;
  };
  const std::vector<Case> cases = {
      {"convex, from inside", {300, 700, 0}, kOutlineTestsSquare, {0, 0, 0, 0}},
      // From the upright arm the far end of the lower arm lies behind the
      // inner edge x = 100.
      {"L, from the upright arm", {50, 900, 0}, kOutlineTestsL, {0, 1, 1, 0, 0, 0}},
      {"L, from the lower arm", {500, 50, 0}, kOutlineTestsL, {0, 0, 0, 0, 1, 1}},
      // The inner corner sees everything.
      {"L, from near the inner corner", {50, 50, 0}, kOutlineTestsL, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Wrong size and wrong values on entry: the call has to resize the list to the outline's point
    // count and write every flag, zeros included.
    std::vector<uint8_t> flags(99, 7);
    // Flags are 0 or 1, so their sum is the number of hidden vertices the call must return, 2 for
    // the L seen from the upright arm.
    int expectedCount = 0;
    for (uint8_t f : c.flags) expectedCount += f;
    EXPECT_EQ(ClassifyOutlineVertices(c.from, c.outline, &flags), expectedCount);
    EXPECT_EQ(flags, c.flags);
  }
}

TEST_F(OutlineTestsTest, SelfIntersectionOfEdgesThatAreNotNeighbours) {
  // A triangle has only neighbouring edges, so even three points on a line give 0. In the sixth
  // row the edge from (500, 1000) to (500, -500) cuts the first edge at (500, 0). In the last row
  // the point (500, 0) merely lies on the first edge, and that contact already counts.
  const std::vector<std::pair<std::string, std::pair<FPointArray, int>>> cases = {
      {"bow-tie", {{{0, 0, 0}, {1000, 1000, 0}, {1000, 0, 0}, {0, 1000, 0}}, 1}},
      {"triangle", {{{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}}, 0}},
      {"three points on a line", {{{0, 0, 0}, {1000, 0, 0}, {500, 0, 0}}, 0}},
      {"square", {kOutlineTestsSquare, 0}},
      {"L", {kOutlineTestsL, 0}},
      {"closing edge crosses the second",
       {{{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {500, 1000, 0}, {500, -500, 0}}, 1}},
      {"a vertex on a far edge", {{{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {500, 0, 0}, {0, 1000, 0}}, 1}},
  };
  for (const auto& [name, c] : cases) {
    EXPECT_EQ(IsOutlineSelfIntersecting(c.first), c.second) << name;
  }
}

// The second point's height is ignored, so heights 0, 5, 0, 0 pass as flat. A difference of 0.1 is
// still flat and 0.2 is not. With check 0 the heights do not matter, but fewer than four points
// still give 0.
TEST_F(OutlineTestsTest, FlatnessComparesFromTheThirdPointOn) {
  struct Case {
    std::string name;
    std::vector<double> z;
    int check;
    int flat;
  };
  const std::vector<Case> cases = {
      {"three points", {0, 0, 0}, 1, 0},
      {"level", {5, 5, 5, 5}, 1, 1},
      {"second point alone higher", {0, 5, 0, 0}, 1, 1},
      {"third point higher", {0, 0, 0.2, 0}, 1, 0},
      {"last point just within", {0, 0, 0, 0.1}, 1, 1},
      {"no check", {0, 50, 90, 3}, 0, 1},
      {"no check still needs four points", {0, 0, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    FPointArray outline;
    // x grows by 100 and y alternates between 0 and 50, so the points stay distinct and the rows
    // differ only in their heights and count.
    for (size_t i = 0; i < c.z.size(); ++i) outline.push_back(FPoint(100.0 * i, 50.0 * (i % 2), c.z[i]));
    EXPECT_EQ(IsFlatOutline(outline, c.check), c.flat) << c.name;
  }
}

TEST_F(OutlineTestsTest, RectangularVerticalFace) {
  const FPointArray upright = {{0, 0, 0}, {1000, 0, 0}, {1000, 0, 3000}, {0, 0, 3000}};
  const FPointArray slopedBase = {{0, 0, 0}, {1000, 0, 10}, {1000, 0, 3000}, {0, 0, 3000}};
  // The segments from point 0 to 3 and from point 2 to 4 meet here at (500, 500); in fiveApart
  // they do not meet. Both outlines lie at z 0, so a five-point outline is accepted without
  // standing upright.
  const FPointArray fiveCrossing = {{0, 0, 0}, {500, 0, 0}, {0, 1000, 0}, {1000, 1000, 0}, {1000, 0, 0}};
  const FPointArray fiveApart = {{0, 0, 0}, {500, 0, 0}, {0, 1000, 0}, {-1000, 1000, 0}, {100, 900, 0}};
  struct Case {
    std::string name;
    FPointArray outline;
    int refuse;
    int result;
  };
  const std::vector<Case> cases = {
      {"four points, level first edge", upright, 0, 1},  {"refused", upright, 1, 0},
      {"first edge not level", slopedBase, 0, 0},        {"five points, diagonals meet", fiveCrossing, 0, 1},
      {"five points, diagonals apart", fiveApart, 0, 0}, {"three points", {upright.begin(), upright.begin() + 3}, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsRectangularVerticalFace(c.outline, c.refuse), c.result) << c.name;
  }
}

// An outline whose points 0 and 2 are `length` apart at `degrees` in the XZ
// plane (point 0 minus point 2).
FPointArray Slope(double degrees, double length) {
  // At 60 degrees and length 5000, point 0 is about (2500, 0, 4330). Point 1 just repeats point 2
  // at the origin to make up the three points.
  const double a = degrees * kPi / 180.0;
  return {{length * std::cos(a), 0, length * std::sin(a)}, {0, 0, 0}, {0, 0, 0}};
}

TEST_F(OutlineTestsTest, SlopedMemberFitsByAngleSectionAndLength) {
  struct Case {
    std::string name;
    double degrees;
    double span;
    int segments;
    std::vector<double> lengths, depths;
    int divide;
    int fits;
  };
  // The refused angles are more than 60 degrees from level in either direction: 61 and 90 from 0,
  // and 250 is 70 past 180. The limit itself passes, as 60, 120 and 300 show. A member of n
  // segments comes with n - 1 lengths and depths, so the one-segment rows pass empty lists that
  // must not be read.
  const std::vector<Case> cases = {
      {"level", 0, 5000, 1, {}, {}, 0, 1},
      {"four segments refused", 0, 5000, 4, {1, 1, 1}, {1, 1, 1}, 0, 0},
      {"60 degrees allowed", 60, 5000, 1, {}, {}, 0, 1},
      {"61 degrees refused", 61, 5000, 1, {}, {}, 0, 0},
      {"90 degrees refused", 90, 5000, 1, {}, {}, 0, 0},
      {"120 degrees allowed", 120, 5000, 1, {}, {}, 0, 1},
      {"250 degrees refused", 250, 5000, 1, {}, {}, 0, 0},
      {"300 degrees allowed", 300, 5000, 1, {}, {}, 0, 1},
      {"-30 degrees taken as 330", -30, 5000, 1, {}, {}, 0, 1},
      // 45 degrees: sin * cos = 0.5, so a depth of 100 needs 50 of segment.
      {"section fits its segment", 45, 5000, 2, {60}, {100}, 0, 1},
      {"section longer than its segment", 45, 5000, 2, {40}, {100}, 0, 0},
      {"divided depth longer than its segment", 45, 5000, 2, {60}, {100}, 1, 0},
      // Level: the slanted sections are the depths themselves.
      {"sections fill the span", 0, 2000, 3, {5000, 5000}, {1000, 1000}, 0, 1},
      {"sections longer than the span", 0, 1999, 3, {5000, 5000}, {1000, 1000}, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SlopedMemberFits(Slope(c.degrees, c.span), c.segments, c.lengths.data(), c.depths.data(), c.divide),
              c.fits)
        << c.name;
  }
}

TEST_F(OutlineTestsTest, MemberEntityTakesModeOneAndItsVariant) {
  // New entities are numbered from a store that holds something.
  Index* seed = AllocEntity();
  seed->flags = 1u << 30 | 1u << 24;
  seed->layer = 1;
  seed->classNo = 51;
  ASSERT_EQ(AssignEntityNumbers(seed), 0);
  ASSERT_EQ(AddEntityChain(seed), 0);
  for (int variant : {86, 90, 0}) {
    SCOPED_TRACE(variant);
    // Cleared on each pass, so the check for a non-null pointer proves that this call made an
    // entity.
    Index* e = nullptr;
    ASSERT_EQ(CreateEntityWithVariant(58, variant, 7, 12, &e), 0);
    ASSERT_NE(e, nullptr);
    // The 12 given to the call comes back in the low 16 bits of the helper's result; the mask
    // drops the higher bits.
    EXPECT_EQ(facetest::ExpectMemberEntity(e, variant) & 0xFFFF, 12);
    // The new entity is not put into the store's chain, so the test still owns it and has to free
    // it.
    FreeEntity(e);
  }
  // A refused call must leave the pointer null, so the caller has nothing to free.
  Index* e = nullptr;
  EXPECT_NE(CreateEntityWithVariant(0, 86, 7, 12, &e), 0);  // no class 0
  EXPECT_EQ(e, nullptr);
}

}  // namespace
