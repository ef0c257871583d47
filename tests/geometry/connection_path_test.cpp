// Centre paths and side rows of connection bodies, checked against paths
// and silhouettes worked out by hand: lines, circles about the bend centre,
// tangents to end circles.
#include "geometry/connection_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "geometry/bend.h"
#include "geometry/kernel.h"
#include "geometry/layer_reset.h"
#include "geometry/tessellate.h"
#include "geometry/vector.h"
#include "geometry_test_support.h"

namespace {

using namespace geomtest;

constexpr Point3d kConnectionPathSentinel{-777.0, -777.0, -777.0};
constexpr int kRoom = 8;  // points beyond a full buffer, to show an overrun

double ConnectionPathDist2D(const Point3d& a, const Point3d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

class ConnectionPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGeometryLayer();
    for (Point3d& p : path_) p = kConnectionPathSentinel;
    for (Point3d& p : rows_) p = kConnectionPathSentinel;
  }
  void TearDown() override { ResetGeometryLayer(); }

  // The settings the cases pass (chord 10, 8 to 180 segments).
  TessellationSettings tessellation_;

  int Path(const Point3d& p1, const Point3d& d1, const Point3d& p2, const Point3d& d2, double bend_radius,
           int joint_type, double chord = 10.0) {
    flags_ = -99;
    return ConnectionPathPoints(p1, d1, p1, p2, d2, p2, bend_radius, joint_type, chord, tessellation_, UnitMatrix,
                                UnitMatrix, path_, &flags_);
  }
  int Outline(const Point3d& p1, const Point3d& d1, double r1, const Point3d& p2, const Point3d& d2, double r2,
              double bend_radius, int joint_type, const Matrix4d& m = UnitMatrix, const Matrix4d& m_inv = UnitMatrix) {
    count_a_ = count_b_ = -99;
    return ConnectionOutlineCore(p1, d1, r1, p2, d2, r2, bend_radius, joint_type, 10.0, tessellation_, m, m_inv, rows_,
                                 &count_a_, &count_b_);
  }
  const Point3d* SideA() const { return rows_; }
  const Point3d* SideB() const { return rows_ + kOutlineSideBOffset; }
  void ExpectPathUntouchedFrom(int n) {
    for (int i = n; i < kConnectionPathMaxPoints + kRoom; ++i) ExpectPointNear(kConnectionPathSentinel, path_[i]);
  }
  void ExpectRowsUntouchedBeyondCounts() {
    for (int i = std::max(count_a_, 0); i < kOutlineSideBOffset; ++i) {
      ExpectPointNear(kConnectionPathSentinel, rows_[i]);
    }
    for (int i = kOutlineSideBOffset + std::max(count_b_, 0); i < kOutlineRowsPoints + kRoom; ++i) {
      ExpectPointNear(kConnectionPathSentinel, rows_[i]);
    }
  }
  void ExpectRows(std::initializer_list<Point3d> a, std::initializer_list<Point3d> b, double eps = 1e-9) {
    ASSERT_EQ(static_cast<int>(a.size()), count_a_);
    ASSERT_EQ(static_cast<int>(b.size()), count_b_);
    int i = 0;
    for (const Point3d& p : a) ExpectPointNear(p, SideA()[i++], eps);
    i = 0;
    for (const Point3d& p : b) ExpectPointNear(p, SideB()[i++], eps);
    ExpectRowsUntouchedBeyondCounts();
  }

  Point3d path_[kConnectionPathMaxPoints + kRoom];
  int flags_ = -99;
  Point3d rows_[kOutlineRowsPoints + kRoom];
  int count_a_ = -99;
  int count_b_ = -99;
};

// An L of two legs of 100 in plan: end 1 at the origin travelling +X, end 2
// at (100, 100) travelling +Y, corner at (100, 0).
const Point3d kP1{0, 0, 0}, kD1{1, 0, 0}, kP2{100, 100, 0}, kD2{0, 1, 0};

// ---- Centre path -----------------------------------------------------------

TEST_F(ConnectionPathTest, StraightAndUnknownJointsJoinTheEnds) {
  for (int joint : {1, 0, 7, -3, 100}) {
    SCOPED_TRACE(joint);
    SetUp();
    ASSERT_EQ(2, Path(kP1, kD1, kP2, kD2, 30, joint));
    ExpectPointNear(kP1, path_[0]);
    ExpectPointNear(kP2, path_[1]);
    EXPECT_EQ(0, flags_);
    ExpectPathUntouchedFrom(2);
  }
}

TEST_F(ConnectionPathTest, CornerPathMeetsAtTheCrossing) {
  ASSERT_EQ(3, Path(kP1, kD1, kP2, kD2, 0, 2));
  ExpectPointNear(kP1, path_[0]);
  ExpectPointNear({100, 0, 0}, path_[1]);
  ExpectPointNear(kP2, path_[2]);
  EXPECT_EQ(3, flags_);
}

TEST_F(ConnectionPathTest, CornerOfParallelLinesIsStraight) {
  ASSERT_EQ(2, Path(kP1, kD1, {100, 50, 0}, kD1, 0, 2));
  ExpectPointNear({100, 50, 0}, path_[1]);
  EXPECT_EQ(0, flags_);
}

// Equal legs, largest bend: the arc runs from end to end about (0, 100).
TEST_F(ConnectionPathTest, LargestBendRunsOnTheCircle) {
  const int n = Path(kP1, kD1, kP2, kD2, 0, 3);
  ASSERT_GE(n, 5);
  EXPECT_EQ(0, flags_);
  ExpectPointNear(kP1, path_[0], 1e-9);
  ExpectPointNear(kP2, path_[n - 1], 1e-9);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(100, Dist(path_[i], {0, 100, 0}), 1e-9) << i;
  ExpectPathUntouchedFrom(n);
}

// A given radius below the largest: lead-in and lead-out around an arc of
// that radius about (50, 50); the given radius is ignored by joint type 3.
TEST_F(ConnectionPathTest, GivenBendHasLeads) {
  const int n = Path(kP1, kD1, kP2, kD2, 50, 4);
  ASSERT_GE(n, 5);
  EXPECT_EQ(kPathLeadIn | kPathLeadOut, flags_);
  ExpectPointNear(kP1, path_[0]);
  ExpectPointNear({50, 0, 0}, path_[1], 1e-9);
  ExpectPointNear({100, 50, 0}, path_[n - 2], 1e-9);
  ExpectPointNear(kP2, path_[n - 1]);
  for (int i = 1; i < n - 1; ++i) EXPECT_NEAR(50, Dist(path_[i], {50, 50, 0}), 1e-9) << i;

  const int largest = Path(kP1, kD1, kP2, kD2, 50, 3);
  EXPECT_EQ(0, flags_);
  for (int i = 0; i < largest; ++i) EXPECT_NEAR(100, Dist(path_[i], {0, 100, 0}), 1e-9) << i;
}

// A radius larger than fits is capped at the largest; with end 1 nearer to
// the corner the arc starts at P1, so only the lead-out is present.
TEST_F(ConnectionPathTest, OversizedBendIsCappedAtTheLargest) {
  const Point3d p2{100, 300, 0};
  const int n = Path(kP1, kD1, p2, kD2, 1000, 4);
  ASSERT_GE(n, 5);
  EXPECT_EQ(kPathLeadOut, flags_);
  ExpectPointNear(kP1, path_[0], 1e-9);
  ExpectPointNear({100, 100, 0}, path_[n - 2], 1e-9);
  ExpectPointNear(p2, path_[n - 1]);
  for (int i = 0; i < n - 1; ++i) EXPECT_NEAR(100, Dist(path_[i], {0, 100, 0}), 1e-9) << i;
}

// End 2 raised across the bend plane: the arc climbs linearly from 0 to 40
// with the angle, on the cylinder of radius 100 about the bend axis.
TEST_F(ConnectionPathTest, RisingBendClimbsWithThePath) {
  const int n = Path(kP1, kD1, {100, 100, 40}, kD2, 0, 3);
  ASSERT_GE(n, 5);
  EXPECT_EQ(0, flags_);
  ExpectPointNear(kP1, path_[0], 1e-9);
  ExpectPointNear({100, 100, 40}, path_[n - 1], 1e-9);
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(100, ConnectionPathDist2D(path_[i], {0, 100, 0}), 1e-9) << i;
    const double angle = std::atan2(path_[i].x, 100 - path_[i].y);  // 0 at P1, pi/2 at P2
    EXPECT_NEAR(40 * angle / (M_PI / 2), path_[i].z, 1e-6) << i;
  }
}

TEST_F(ConnectionPathTest, FailedBendIsStraight) {
  // Parallel centre lines have no corner for a bend.
  ASSERT_EQ(2, Path(kP1, kD1, {100, 50, 0}, kD1, 0, 3));
  ExpectPointNear({100, 50, 0}, path_[1]);
  EXPECT_EQ(0, flags_);
  // No chord: the arc cannot be tessellated.
  ASSERT_EQ(2, Path(kP1, kD1, kP2, kD2, 0, 4, 0.0));
  EXPECT_EQ(0, flags_);
}

TEST_F(ConnectionPathTest, CurvePathJoinsTheEnds) {
  const int n = Path(kP1, kD1, kP2, kD2, 0, 5);
  ASSERT_GE(n, 5);
  ASSERT_LE(n, kConnectionPathMaxPoints);
  EXPECT_EQ(0, flags_);
  ExpectPointNear(kP1, path_[0], 1e-9);
  ExpectPointNear(kP2, path_[n - 1], 1e-9);
  ExpectPathUntouchedFrom(n);
  // It leaves along D1 and arrives along D2.
  EXPECT_GT(path_[1].x - path_[0].x, 0.0);
  EXPECT_NEAR(0.0, path_[1].y - path_[0].y, (path_[1].x - path_[0].x) * 0.2);
  EXPECT_GT(path_[n - 1].y - path_[n - 2].y, 0.0);
}

TEST_F(ConnectionPathTest, CurveFailureCodeIsReturnedWithNothingWritten) {
  EXPECT_EQ(-1, Path(kP1, kD1, kP2, kD2, 0, 5, 0.0));
  EXPECT_EQ(0, flags_);
  ExpectPathUntouchedFrom(0);
}

TEST_F(ConnectionPathTest, FlagsMayBeAbsent) {
  EXPECT_EQ(3, ConnectionPathPoints(kP1, kD1, kP1, kP2, kD2, kP2, 0, 2, 10, tessellation_, UnitMatrix, UnitMatrix,
                                    path_, nullptr));
  EXPECT_GE(ConnectionPathPoints(kP1, kD1, kP1, kP2, kD2, kP2, 50, 4, 10, tessellation_, UnitMatrix, UnitMatrix, path_,
                                 nullptr),
            5);
}

// A large segment setting counts as the kernel's 180 segments a turn, so a
// bend never passes the path's 182 points, leads included.
TEST_F(ConnectionPathTest, LargeSegmentSettingStaysWithinThePath) {
  tessellation_.minSegments = 4000;
  tessellation_.maxSegments = 4000;
  const double a = 175.0 * M_PI / 180.0;
  const int n = Path({-400, 0, 0}, kD1, {-400 * std::cos(a), 300, 0}, {std::cos(a), std::sin(a), 0}, 20, 4, 0.001);
  EXPECT_GT(n, 85);
  EXPECT_LE(n, kConnectionPathMaxPoints);
  EXPECT_EQ(kPathLeadIn | kPathLeadOut, flags_);
  ExpectPathUntouchedFrom(n);
}

// ---- Outline rows: neither end end-on ---------------------------------------

TEST_F(ConnectionPathTest, StraightRowsBesideTheRun) {
  for (int joint : {1, 0, 7}) {
    SCOPED_TRACE(joint);
    SetUp();
    EXPECT_EQ(0, Outline({0, 0, 0}, {1, 0, 0}, 10, {100, 0, 0}, {1, 0, 0}, 10, 0, joint));
    ExpectRows({{0, -10, 0}, {100, -10, 0}}, {{0, 10, 0}, {100, 10, 0}});
  }
}

// End 2 pointing back would cross the rows; its side points are exchanged.
TEST_F(ConnectionPathTest, StraightRowsNeverCross) {
  EXPECT_EQ(0, Outline({0, 0, 0}, {1, 0, 0}, 10, {100, 0, 0}, {-1, 0, 0}, 6, 0, 1));
  ExpectRows({{0, -10, 0}, {100, -6, 0}}, {{0, 10, 0}, {100, 6, 0}});
}

// Through a tilted, scaled view the rows are world points at the radius from
// the centre line, across both the run and the viewing direction.
TEST_F(ConnectionPathTest, StraightRowsThroughATiltedView) {
  Matrix4d m, m_inv;
  ASSERT_EQ(0, MakeViewTransform({0, 0, 0}, {3, 4, 0}, 0.5, 60, 0, 30, 0, &m, &m_inv));
  const Point3d p1{0, 0, 0}, p2{100, 0, 0};
  ASSERT_EQ(0, Outline(p1, {1, 0, 0}, 10, p2, {1, 0, 0}, 10, 0, 1, m, m_inv));
  ASSERT_EQ(2, count_a_);
  ASSERT_EQ(2, count_b_);
  Point3d depth;  // the world direction seen as view depth
  MultiplyPointMatrix(Point3d{0, 0, 1}, m_inv, &depth);
  for (const Point3d& q : {SideA()[0], SideA()[1], SideB()[0], SideB()[1]}) {
    EXPECT_NEAR(10, DistanceFromLine(q, p1, {1, 0, 0}), 1e-9) << q;
  }
  for (const Point3d* row : {SideA(), SideB()}) {
    const Point3d off0 = Sub(row[0], p1), off1 = Sub(row[1], p2);
    EXPECT_NEAR(0, Dot(off0, depth), 1e-9);
    EXPECT_NEAR(0, Dot(off0, {1, 0, 0}), 1e-9);
    ExpectPointNear(off0, off1, 1e-9);
  }
  EXPECT_LT(Dot(Sub(SideA()[0], p1), Sub(SideB()[0], p1)), 0.0);
}

// The mitred corner: outer corner (110, -10), inner corner (90, 10).
TEST_F(ConnectionPathTest, CornerRowsMeetAtTheMitre) {
  EXPECT_EQ(0, Outline(kP1, kD1, 10, kP2, kD2, 10, 0, 2));
  ExpectRows({{0, -10, 0}, {110, -10, 0}, {110, 100, 0}}, {{0, 10, 0}, {90, 10, 0}, {90, 100, 0}});
}

TEST_F(ConnectionPathTest, FailedCornerFallsBackToStraightRows) {
  EXPECT_EQ(0, Outline(kP1, kD1, 10, {100, 50, 0}, kD1, 10, 0, 2));
  ExpectRows({{0, -10, 0}, {100, 40, 0}}, {{0, 10, 0}, {100, 60, 0}});
}

// Bend rows carried back to world: circles of radius 110 and 90 about the
// bend centre for the largest bend, 60 and 40 about (50, 50) for radius 50.
TEST_F(ConnectionPathTest, BendRowsFollowTheArc) {
  struct Case {
    int joint;
    double radius;
    Point3d centre;
    double outer, inner;
  };
  const Case cases[] = {{3, 50, {0, 100, 0}, 110, 90}, {4, 50, {50, 50, 0}, 60, 40}};
  Matrix4d m, m_inv;
  ASSERT_EQ(0, MakeViewTransform({7, 8, 0}, {0, 0, 0}, 2, 0, 0, 0, 0, &m, &m_inv));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.joint);
    SetUp();
    ASSERT_EQ(0, Outline(kP1, kD1, 10, kP2, kD2, 10, c.radius, c.joint, m, m_inv));
    ASSERT_GE(count_a_, 5);
    ASSERT_EQ(count_a_, count_b_);
    ExpectRowsUntouchedBeyondCounts();
    ExpectPointNear({0, -10, 0}, SideA()[0], 1e-9);
    ExpectPointNear({110, 100, 0}, SideA()[count_a_ - 1], 1e-9);
    const int leads = c.joint == 4 ? 1 : 0;
    for (int i = leads; i < count_a_ - leads; ++i) {
      EXPECT_NEAR(c.outer, Dist(SideA()[i], c.centre), 1e-9) << i;
      EXPECT_NEAR(c.inner, Dist(SideB()[i], c.centre), 1e-9) << i;
    }
  }
}

TEST_F(ConnectionPathTest, FailedBendFallsBackToStraightRows) {
  EXPECT_EQ(0, Outline(kP1, kD1, 10, {100, 50, 0}, kD1, 10, 0, 3));
  ExpectRows({{0, -10, 0}, {100, 40, 0}}, {{0, 10, 0}, {100, 60, 0}});
}

// Curve rows run from side point to side point, one curve per side.
TEST_F(ConnectionPathTest, CurveRowsJoinTheSidePoints) {
  EXPECT_EQ(0, Outline(kP1, kD1, 10, kP2, kD2, 10, 0, 5));
  ASSERT_GE(count_a_, 5);
  ASSERT_GE(count_b_, 5);
  ExpectRowsUntouchedBeyondCounts();
  ExpectPointNear({0, -10, 0}, SideA()[0], 1e-9);
  ExpectPointNear({110, 100, 0}, SideA()[count_a_ - 1], 1e-9);
  ExpectPointNear({0, 10, 0}, SideB()[0], 1e-9);
  ExpectPointNear({90, 100, 0}, SideB()[count_b_ - 1], 1e-9);
}

// Fillet feet on the ends themselves: no leads, eleven points per side.
TEST_F(ConnectionPathTest, FilletCurveWithoutLeadsHasElevenPoints) {
  EXPECT_EQ(0, Outline({0, 0, 0}, kD1, 10, {10, 10, 0}, kD2, 10, 0, 6));
  ASSERT_EQ(11, count_a_);
  ASSERT_EQ(11, count_b_);
  ExpectRowsUntouchedBeyondCounts();
  ExpectPointNear({0, -10, 0}, SideA()[0], 1e-9);
  ExpectPointNear({20, 10, 0}, SideA()[10], 1e-9);
  ExpectPointNear({0, 10, 0}, SideB()[0], 1e-9);
  ExpectPointNear({0, 10, 0}, SideB()[10], 1e-9);
}

// Longer legs: the straight leads go to the stations of the fillet's feet
// (-> (0, 0) on line 1 and (10, 10) on line 2), then the curves.
TEST_F(ConnectionPathTest, FilletCurveWithLeads) {
  EXPECT_EQ(0, Outline({-50, 0, 0}, kD1, 10, {10, 60, 0}, kD2, 10, 0, 6));
  ASSERT_EQ(13, count_a_);
  ASSERT_EQ(13, count_b_);
  ExpectPointNear({-50, -10, 0}, SideA()[0], 1e-9);
  ExpectPointNear({0, -10, 0}, SideA()[1], 1e-9);
  ExpectPointNear({20, 10, 0}, SideA()[11], 1e-9);
  ExpectPointNear({20, 60, 0}, SideA()[12], 1e-9);
  ExpectPointNear({-50, 10, 0}, SideB()[0], 1e-9);
  ExpectPointNear({0, 10, 0}, SideB()[1], 1e-9);
  ExpectPointNear({0, 10, 0}, SideB()[11], 1e-9);
  ExpectPointNear({0, 60, 0}, SideB()[12], 1e-9);
}

// A fillet that cannot be made leaves the curve rows and its code.
TEST_F(ConnectionPathTest, FailedFilletGivesCurveRowsAndItsCode) {
  EXPECT_EQ(-1, Outline(kP1, kD1, 10, {100, 50, 0}, kD1, 10, 0, 6));
  ASSERT_GE(count_a_, 2);
  ASSERT_GE(count_b_, 2);
  ExpectPointNear({0, -10, 0}, SideA()[0], 1e-9);
  ExpectPointNear({100, 40, 0}, SideA()[count_a_ - 1], 1e-9);
  ExpectPointNear({0, 10, 0}, SideB()[0], 1e-9);
  ExpectPointNear({100, 60, 0}, SideB()[count_b_ - 1], 1e-9);
}

// ---- Outline rows: ends seen end-on -----------------------------------------

// End 1 rises out of the view: its circle of radius 10 about the origin; the
// rows are tangents from end 2's side points, one on each side.
TEST_F(ConnectionPathTest, EndOnStartGivesTangentsToItsCircle) {
  EXPECT_EQ(0, Outline({0, 0, 0}, {0, 0, 1}, 10, {100, 0, 5}, {1, 0, 0}, 10, 0, 1));
  ASSERT_EQ(2, count_a_);
  ASSERT_EQ(2, count_b_);
  ExpectRowsUntouchedBeyondCounts();
  ExpectPointNear({100, -10, 5}, SideA()[1]);
  ExpectPointNear({100, 10, 5}, SideB()[1]);
  for (const Point3d* row : {SideA(), SideB()}) {
    const Point3d t = row[0];
    EXPECT_NEAR(10, ConnectionPathDist2D(t, {0, 0, 0}), 1e-9);
    EXPECT_EQ(0.0, t.z);
    // Tangent: the radius is perpendicular to the row.
    EXPECT_NEAR(0, t.x * (row[1].x - t.x) + t.y * (row[1].y - t.y), 1e-7);
  }
  EXPECT_LT(SideA()[0].y, 0.0);
  EXPECT_GT(SideB()[0].y, 0.0);
}

TEST_F(ConnectionPathTest, EndOnFinishGivesTangentsToItsCircle) {
  EXPECT_EQ(0, Outline({-100, 0, 0}, {1, 0, 0}, 10, {0, 0, 0}, {0, 0, -1}, 20, 0, 3));
  ASSERT_EQ(2, count_a_);
  ASSERT_EQ(2, count_b_);
  ExpectPointNear({-100, -10, 0}, SideA()[0]);
  ExpectPointNear({-100, 10, 0}, SideB()[0]);
  for (const Point3d* row : {SideA(), SideB()}) {
    const Point3d t = row[1];
    EXPECT_NEAR(20, ConnectionPathDist2D(t, {0, 0, 0}), 1e-9);
    EXPECT_NEAR(0, t.x * (row[0].x - t.x) + t.y * (row[0].y - t.y), 1e-7);
  }
  EXPECT_LT(SideA()[1].y, 0.0);
  EXPECT_GT(SideB()[1].y, 0.0);
}

// End 2's centre exactly on end 1's circle: the rows start at the ends of
// the diameter across the line between the centres.
TEST_F(ConnectionPathTest, EndOnWithTheOtherCentreOnTheCircle) {
  EXPECT_EQ(0, Outline({0, 0, 0}, {0, 0, 1}, 10, {10, 0, 0}, {1, 0, 0}, 10, 0, 1));
  ExpectRows({{0, -10, 0}, {10, -10, 0}}, {{0, 10, 0}, {10, 10, 0}}, 1e-8);
  EXPECT_EQ(0, Outline({-10, 0, 0}, {1, 0, 0}, 10, {0, 0, 0}, {0, 0, 1}, 10, 0, 1));
  ExpectRows({{-10, -10, 0}, {0, -10, 0}}, {{-10, 10, 0}, {0, 10, 0}}, 1e-8);
}

// End 2's side point inside end 1's circle: no tangent, no rows, result 0.
TEST_F(ConnectionPathTest, EndOnWithoutTangentsGivesNoRows) {
  EXPECT_EQ(0, Outline({0, 0, 0}, {0, 0, 1}, 50, {20, 0, 0}, {1, 0, 0}, 5, 0, 1));
  EXPECT_EQ(0, count_a_);
  EXPECT_EQ(0, count_b_);
  ExpectRowsUntouchedBeyondCounts();
}

// Both ends end-on, equal radii: the two common tangents of the circles.
TEST_F(ConnectionPathTest, BothEndsEndOnGiveTheCommonTangents) {
  EXPECT_EQ(0, Outline({0, 0, 0}, {0, 0, 1}, 10, {100, 0, 50}, {0, 0, 1}, 10, 0, 4));
  ASSERT_EQ(2, count_a_);
  ASSERT_EQ(2, count_b_);
  const Point3d a0 = SideA()[0], a1 = SideA()[1], b0 = SideB()[0], b1 = SideB()[1];
  EXPECT_NEAR(10, std::fabs(a0.y), 1e-9);
  EXPECT_NEAR(a0.y, a1.y, 1e-9);
  EXPECT_NEAR(-a0.y, b0.y, 1e-9);
  EXPECT_NEAR(b0.y, b1.y, 1e-9);
  EXPECT_NEAR(0, a0.x, 1e-9);
  EXPECT_NEAR(100, a1.x, 1e-9);
  EXPECT_EQ(0.0, a0.z);
  EXPECT_EQ(50.0, a1.z);
  EXPECT_EQ(0.0, b0.z);
  EXPECT_EQ(50.0, b1.z);
}

TEST_F(ConnectionPathTest, NestedOrConcentricEndCirclesHaveNoOutline) {
  struct Case {
    const char* name;
    Point3d p2;
    double r1, r2;
  };
  const Case cases[] = {
      {"straight run seen along its axis", {0, 0, 100}, 10, 10},
      {"small circle inside the large", {20, 0, 0}, 50, 10},
      {"large circle around the small", {20, 0, 0}, 10, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    EXPECT_EQ(-1, Outline({0, 0, 0}, {0, 0, 1}, c.r1, c.p2, {0, 0, 1}, c.r2, 0, 1));
    EXPECT_EQ(0, count_a_);
    EXPECT_EQ(0, count_b_);
    ExpectRowsUntouchedBeyondCounts();
  }
}

// A body of no width seen end-on at both ends is the line between them.
TEST_F(ConnectionPathTest, BothEndsEndOnWithoutWidth) {
  EXPECT_EQ(0, Outline({0, 0, 0}, {0, 0, 1}, 0, {100, 0, 0}, {0, 0, 1}, 0, 0, 1));
  ExpectRows({{0, 0, 0}, {100, 0, 0}}, {{0, 0, 0}, {100, 0, 0}});
}

}  // namespace
