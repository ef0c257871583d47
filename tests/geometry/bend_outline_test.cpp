// Bend outlines and the side lines between two end circles, checked against
// circles and tangents worked out by hand.
#include "geometry/bend_outline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "geometry/kernel.h"
#include "geometry/layer_reset.h"
#include "geometry/plane2d.h"
#include "geometry/tessellate.h"
#include "geometry/vector.h"
#include "geometry_test_support.h"

namespace {

using namespace geomtest;

constexpr Point3d kSentinel{-777.0, -777.0, -777.0};

double Dist2D(const Point3d& a, const Point3d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Distance in x and y from c to the line through a and b.
double LineDistance2D(const Point3d& a, const Point3d& b, const Point3d& c) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  return std::fabs(dx * (c.y - a.y) - dy * (c.x - a.x)) / std::hypot(dx, dy);
}

class BendOutlineTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeometryLayer(); }
  void TearDown() override { ResetGeometryLayer(); }

  // The settings the cases pass (chord 10, 8 to 180 segments).
  TessellationSettings tessellation_;

  // Rows with room beyond a full row, so that an overrun shows.
  Point3d row_a_[kBendOutlineMaxPoints + 8];
  Point3d row_b_[kBendOutlineMaxPoints + 8];
  int count_a_ = -99;
  int count_b_ = -99;

  void FillSentinels() {
    for (Point3d& p : row_a_) p = kSentinel;
    for (Point3d& p : row_b_) p = kSentinel;
  }
  int Outline(const Point3d& p1, const Point3d& d1, double r1, const Point3d& p2, const Point3d& d2, double r2,
              double bend_radius, double chord = 10.0, const Matrix4d& m = UnitMatrix,
              const Matrix4d& m_inv = UnitMatrix) {
    FillSentinels();
    return BendOutlineInView(p1, d1, r1, p2, d2, r2, bend_radius, chord, tessellation_, m, m_inv, row_a_, &count_a_,
                             row_b_, &count_b_);
  }
  void ExpectUntouchedBeyond(int n) {
    for (int i = n; i < kBendOutlineMaxPoints + 8; ++i) {
      ExpectPointNear(kSentinel, row_a_[i]);
      ExpectPointNear(kSentinel, row_b_[i]);
    }
  }
};

// ---- Side lines between two circles ----------------------------------------

TEST_F(BendOutlineTest, TangentLinesFromTheExample) {
  Point3d l1[2], l2[2];
  EXPECT_EQ(0, TangentLinesOfTwoCircles2D({100, 0, 0}, 10, {0, 0, 0}, 10, l1, l2));
  ExpectPointNear({100, 10, 0}, l1[0]);
  ExpectPointNear({0, 10, 0}, l1[1]);
  ExpectPointNear({100, -10, 0}, l2[0]);
  ExpectPointNear({0, -10, 0}, l2[1]);
}

// Equal radii: both lines are common tangents, touching each circle at the
// foot of its centre. Unequal radii: the ends still lie on their circles.
TEST_F(BendOutlineTest, TangentLinesTouchTheCircles) {
  struct Case {
    Point3d c1;
    double r1;
    Point3d c2;
    double r2;
  };
  const Case cases[] = {
      {{3, 4, 5}, 2, {-20, 30, -7}, 2},
      {{0, 0, 0}, 1, {0, -50, 0}, 1},
      {{10, 10, 0}, 8, {60, -20, 3}, 3},
      {{-5, 0, 1}, 2, {5, 40, 2}, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.c1 << " r " << c.r1 << ", " << c.c2 << " r " << c.r2);
    Point3d l1[2], l2[2];
    ASSERT_EQ(0, TangentLinesOfTwoCircles2D(c.c1, c.r1, c.c2, c.r2, l1, l2));
    for (const Point3d* line : {l1, l2}) {
      EXPECT_NEAR(c.r1, Dist2D(line[0], c.c1), 1e-9);
      EXPECT_NEAR(c.r2, Dist2D(line[1], c.c2), 1e-9);
      EXPECT_EQ(c.c1.z, line[0].z);
      EXPECT_EQ(c.c2.z, line[1].z);
      if (c.r1 == c.r2) {
        EXPECT_NEAR(c.r1, LineDistance2D(line[0], line[1], c.c1), 1e-9);
        EXPECT_NEAR(c.r2, LineDistance2D(line[0], line[1], c.c2), 1e-9);
      }
    }
    // One line on each side of the line of centres.
    const double side1 = (c.c2.x - c.c1.x) * (l1[0].y - c.c1.y) - (c.c2.y - c.c1.y) * (l1[0].x - c.c1.x);
    const double side2 = (c.c2.x - c.c1.x) * (l2[0].y - c.c1.y) - (c.c2.y - c.c1.y) * (l2[0].x - c.c1.x);
    EXPECT_LT(side1 * side2, 0.0);
  }
}

// A circle seen as a point: its lines end at its centre instead of being
// left unwritten.
TEST_F(BendOutlineTest, TangentLinesOfAPointCircleEndAtItsCentre) {
  Point3d l1[2] = {kSentinel, kSentinel}, l2[2] = {kSentinel, kSentinel};
  EXPECT_EQ(0, TangentLinesOfTwoCircles2D({100, 0, 4}, 0.0, {0, 0, 0}, 10, l1, l2));
  ExpectPointNear({100, 0, 4}, l1[0]);
  ExpectPointNear({100, 0, 4}, l2[0]);
  EXPECT_NEAR(10, Dist2D(l1[1], {0, 0, 0}), 1e-9);
  EXPECT_NEAR(10, Dist2D(l2[1], {0, 0, 0}), 1e-9);
  EXPECT_LT(l1[1].y * l2[1].y, 0.0);

  EXPECT_EQ(0, TangentLinesOfTwoCircles2D({0, 0, 0}, 0.0005, {50, 0, 0}, -3, l1, l2));
  ExpectPointNear({0, 0, 0}, l1[0]);
  ExpectPointNear({50, 0, 0}, l1[1]);
  ExpectPointNear({0, 0, 0}, l2[0]);
  ExpectPointNear({50, 0, 0}, l2[1]);
}

// ---- Bend outline ----------------------------------------------------------

// A quarter bend in plan of the largest radius between equal legs: the arc
// runs from end to end (no leads), the outer side at radius R + r and the
// inner side at R - r about the bend centre.
TEST_F(BendOutlineTest, LargestBendBetweenEqualLegs) {
  const Point3d centre{0, 100, 0};
  ASSERT_EQ(0, Outline({0, 0, 0}, {1, 0, 0}, 10, {100, 100, 0}, {0, 1, 0}, 10, 0.0));
  ASSERT_EQ(count_a_, count_b_);
  ASSERT_GE(count_a_, 5);
  ExpectUntouchedBeyond(count_a_);
  ExpectPointNear({0, -10, 0}, row_a_[0], 1e-9);
  ExpectPointNear({0, 10, 0}, row_b_[0], 1e-9);
  ExpectPointNear({110, 100, 0}, row_a_[count_a_ - 1], 1e-9);
  ExpectPointNear({90, 100, 0}, row_b_[count_b_ - 1], 1e-9);
  for (int i = 0; i < count_a_; ++i) {
    EXPECT_NEAR(110, Dist(row_a_[i], centre), 1e-9) << i;
    EXPECT_NEAR(90, Dist(row_b_[i], centre), 1e-9) << i;
    if (i > 0) {
      Point3d hit;
      EXPECT_NE(0, SegmentSegmentIntersect2D(row_a_[i - 1], row_a_[i], row_b_[i - 1], row_b_[i], &hit))
          << "rows cross between stations " << i - 1 << " and " << i;
    }
  }
}

// The radius grows linearly along the stations from r1 to r2.
TEST_F(BendOutlineTest, RadiusRunsFromEndToEnd) {
  const Point3d centre{0, 100, 0};
  ASSERT_EQ(0, Outline({0, 0, 0}, {1, 0, 0}, 4, {100, 100, 0}, {0, 1, 0}, 12, 0.0));
  const int n = count_a_;
  ASSERT_GE(n, 3);
  for (int i = 0; i < n; ++i) {
    const double r = 4 + i * (12.0 - 4.0) / (n - 1);
    EXPECT_NEAR(100 + r, Dist(row_a_[i], centre), 1e-9) << i;
    EXPECT_NEAR(100 - r, Dist(row_b_[i], centre), 1e-9) << i;
  }
}

// A given radius below the largest leaves straight leads: the rows begin and
// end at the ends' side points and the arc stations lie at bend radius +- r.
TEST_F(BendOutlineTest, GivenRadiusWithLeads) {
  const Point3d centre{50, 50, 0};
  ASSERT_EQ(0, Outline({0, 0, 0}, {1, 0, 0}, 10, {100, 100, 0}, {0, 1, 0}, 10, 50.0));
  ASSERT_GE(count_a_, 5);
  ASSERT_EQ(count_a_, count_b_);
  ExpectPointNear({0, -10, 0}, row_a_[0], 1e-9);
  ExpectPointNear({0, 10, 0}, row_b_[0], 1e-9);
  ExpectPointNear({110, 100, 0}, row_a_[count_a_ - 1], 1e-9);
  ExpectPointNear({90, 100, 0}, row_b_[count_b_ - 1], 1e-9);
  ExpectPointNear({50, -10, 0}, row_a_[1], 1e-9);
  for (int i = 1; i < count_a_ - 1; ++i) {
    EXPECT_NEAR(60, Dist(row_a_[i], centre), 1e-9) << i;
    EXPECT_NEAR(40, Dist(row_b_[i], centre), 1e-9) << i;
  }
}

// A bend tighter than the body: the inner side is the mitred corner of the
// leg side lines, the outer side an arc of radius bend + r with leads.
TEST_F(BendOutlineTest, TightBendHasASharpInnerSide) {
  ASSERT_EQ(0, Outline({0, 0, 0}, {1, 0, 0}, 10, {100, 100, 0}, {0, 1, 0}, 10, 5.0));
  ASSERT_EQ(3, count_b_);
  ExpectPointNear({0, 10, 0}, row_b_[0], 1e-9);
  ExpectPointNear({90, 10, 0}, row_b_[1], 1e-9);
  ExpectPointNear({90, 100, 0}, row_b_[2], 1e-9);
  ASSERT_GE(count_a_, 4);
  ExpectPointNear({0, -10, 0}, row_a_[0], 1e-9);
  ExpectPointNear({110, 100, 0}, row_a_[count_a_ - 1], 1e-9);
  for (int i = 1; i < count_a_ - 1; ++i) {
    EXPECT_NEAR(15, Dist(row_a_[i], {95, 5, 0}), 1e-9) << i;
  }
}

// A bend in an upright plane seen from above: the path's direction turns
// back in the view past the top, which would flip the side points; the rows
// keep to their sides instead of crossing.
TEST_F(BendOutlineTest, RowsKeepTheirSidesWhereThePathTurnsBackInTheView) {
  const double s = std::sqrt(0.5), t = 1.0 / std::sqrt(10.0);
  ASSERT_EQ(0, Outline({0, 0, 0}, {s, 0, s}, 5, {0, 0, 100}, {-t, 0, 3 * t}, 5, 0.0));
  ASSERT_GE(count_a_, 5);
  ASSERT_EQ(count_a_, count_b_);
  bool turned_back = false;
  for (int i = 0; i < count_a_; ++i) {
    EXPECT_NEAR(-5, row_a_[i].y, 1e-9) << i;
    EXPECT_NEAR(5, row_b_[i].y, 1e-9) << i;
    if (i > 0 && row_a_[i].x < row_a_[i - 1].x) turned_back = true;
  }
  EXPECT_TRUE(turned_back);
}

// Through a view that scales and moves, the rows are the world rows carried
// into the view.
TEST_F(BendOutlineTest, RowsAreInViewCoordinates) {
  Matrix4d m, m_inv;
  ASSERT_EQ(0, MakeViewTransform({20, 30, 0}, {5, 5, 0}, 4, 0, 0, 0, 0, &m, &m_inv));
  ASSERT_EQ(0, Outline({0, 0, 0}, {1, 0, 0}, 10, {100, 100, 0}, {0, 1, 0}, 10, 0.0, 10.0, m, m_inv));
  ASSERT_GE(count_a_, 2);
  Point3d first, last;
  TransformPoint({0, -10, 0}, m, &first);
  TransformPoint({110, 100, 0}, m, &last);
  ExpectPointNear(first, row_a_[0], 1e-9);
  ExpectPointNear(last, row_a_[count_a_ - 1], 1e-9);
  Point3d centre;
  TransformPoint({0, 100, 0}, m, &centre);
  for (int i = 0; i < count_a_; ++i) EXPECT_NEAR(110.0 / 4, Dist(row_a_[i], centre), 1e-9) << i;
}

TEST_F(BendOutlineTest, FailuresLeaveTheRowsUnwritten) {
  struct Case {
    const char* name;
    Point3d p1, d1, p2, d2;
    double chord;
    int result;
  };
  const Case cases[] = {
      {"end 1 seen along its axis", {0, 0, 0}, {0, 0, 1}, {100, 100, 0}, {0, 1, 0}, 10, -1},
      {"end 2 seen along its axis", {0, 0, 0}, {1, 0, 0}, {100, 100, 0}, {0, 0, -1}, 10, -1},
      {"parallel legs", {0, 0, 0}, {1, 0, 0}, {100, 100, 0}, {1, 0, 0}, 10, -2},
      {"ends at one point", {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, 10, -3},
      {"no chord", {0, 0, 0}, {1, 0, 0}, {100, 100, 0}, {0, 1, 0}, 0.0, -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    count_a_ = count_b_ = -99;
    EXPECT_EQ(c.result, Outline(c.p1, c.d1, 10, c.p2, c.d2, 10, 0.0, c.chord));
    EXPECT_EQ(-99, count_a_);
    EXPECT_EQ(-99, count_b_);
    ExpectUntouchedBeyond(0);
  }
}

// A large segment setting counts as the kernel's 180 segments a turn: the
// rows of a wide bend stay within kBendOutlineMaxPoints and follow the arc.
TEST_F(BendOutlineTest, LargeSegmentSettingStaysWithinARow) {
  tessellation_.minSegments = 5000;
  tessellation_.maxSegments = 5000;
  // A bend of about 170 degrees with a lead-in and a lead-out.
  const double a = 170.0 * M_PI / 180.0;
  const Point3d d2{std::cos(a), std::sin(a), 0};
  ASSERT_EQ(0, Outline({-500, 0, 0}, {1, 0, 0}, 10, {-500 * std::cos(a), 200, 0}, d2, 10, 30.0, 0.001));
  EXPECT_GT(count_a_, 85);
  EXPECT_LE(count_a_, kBendOutlineMaxPoints);
  EXPECT_LE(count_b_, kBendOutlineMaxPoints);
  ExpectUntouchedBeyond(std::max(count_a_, count_b_));
  ExpectPointNear({-500, -10, 0}, row_a_[0], 1e-9);
}

TEST_F(BendOutlineTest, CappedArcMatchesTheTessellationWithinItsCapacity) {
  Point3d capped[kBendOutlineMaxPoints], plain[400];
  const int n = TessellateBentBodyWithin({1, 2, 3}, 0.2, 2.5, 50, {1, 0, 0}, {0, 0, 1}, 4, 10, UnitMatrix, UnitMatrix,
                                         tessellation_, kBendOutlineMaxPoints, capped);
  const int m = TessellateBentBody({1, 2, 3}, 0.2, 2.5, 50, {1, 0, 0}, {0, 0, 1}, 4, 10, UnitMatrix, UnitMatrix,
                                   tessellation_, plain);
  ASSERT_EQ(m, n);
  for (int i = 0; i < n; ++i) ExpectPointNear(plain[i], capped[i], 0.0);
  EXPECT_EQ(kTessellateNoRoom, TessellateBentBodyWithin({1, 2, 3}, 0.2, 2.5, 50, {1, 0, 0}, {0, 0, 1}, 4, 10,
                                                        UnitMatrix, UnitMatrix, tessellation_, 2, capped));
}

}  // namespace
