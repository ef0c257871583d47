// Coarse centre paths, side lines and band outlines, checked against the
// circles and corners they must follow.
#include "geometry/coarse_path.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/bend.h"
#include "geometry/curve.h"
#include "geometry/layer_reset.h"
#include "tests/geometry/geometry_test_support.h"

namespace {

using geomtest::Dist;
using geomtest::ExpectPointNear;

// The curve types read the "SPLINE" setting.
class CoarsePathTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeometryLayer(); }
  void TearDown() override { ResetGeometryLayer(); }
};

// Step angle between consecutive points about a centre, in degrees.
double StepDeg(const Point3d& c, const Point3d& a, const Point3d& b) {
  const double ax = a.x - c.x, ay = a.y - c.y, bx = b.x - c.x, by = b.y - c.y;
  return std::atan2(ax * by - ay * bx, ax * bx + ay * by) * 180.0 / 3.141592654;
}

// Whether the segments ab and cd cross at an inner point (2D).
bool ProperCross(const Point3d& a, const Point3d& b, const Point3d& c, const Point3d& d) {
  auto side = [](const Point3d& p, const Point3d& q, const Point3d& r) {
    return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
  };
  const double s1 = side(a, b, c), s2 = side(a, b, d), s3 = side(c, d, a), s4 = side(c, d, b);
  return s1 * s2 < -1e-9 && s3 * s4 < -1e-9;
}

// A closed outline whose edges do not cross, seen along the given axis
// (0: x dropped, 1: y dropped, 2: z dropped).
bool SimpleOutline(const Point3d* p, int n, int drop) {
  auto flat = [drop](const Point3d& q) {
    if (drop == 0) return Point3d{q.y, q.z, 0};
    if (drop == 1) return Point3d{q.x, q.z, 0};
    return Point3d{q.x, q.y, 0};
  };
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (ProperCross(flat(p[i]), flat(p[(i + 1) % n]), flat(p[j]), flat(p[(j + 1) % n]))) {
        return false;
      }
    }
  }
  return true;
}

// ---- Straight and corner paths --------------------------------------------

TEST_F(CoarsePathTest, StraightCornerAndUnknownTypes) {
  Point3d pts[kCoarsePathMaxPoints];
  const Point3d p0{0, 0, 0}, d0{1, 0, 0}, p1{10, 10, 2}, d1{0, 1, 0};
  ASSERT_EQ(2, CoarseConnectionPath(p0, d0, p1, d1, 0, 1, pts));
  ExpectPointNear(p0, pts[0]);
  ExpectPointNear(p1, pts[1]);

  // The corner: plan crossing (10, 0), height by plan distance (10 of 20).
  ASSERT_EQ(3, CoarseConnectionPath(p0, d0, p1, d1, 0, 2, pts));
  ExpectPointNear(p0, pts[0]);
  ExpectPointNear({10, 0, 1}, pts[1], 1e-9);
  ExpectPointNear(p1, pts[2]);
  // Parallel end lines have no corner.
  EXPECT_EQ(0, CoarseConnectionPath(p0, d0, {10, 5, 0}, d0, 0, 2, pts));

  for (int type : {0, 7, -1}) EXPECT_EQ(0, CoarseConnectionPath(p0, d0, p1, d1, 5, type, pts));

  ASSERT_EQ(3, ConnectionSideLine(p0, d0, p0, p1, d1, p1, 0, 2, pts));
  ExpectPointNear({10, 0, 1}, pts[1], 1e-9);
  for (int type : {0, 6, 9}) EXPECT_EQ(0, ConnectionSideLine(p0, d0, p0, p1, d1, p1, 5, type, pts));
}

// ---- Bends ----------------------------------------------------------------

TEST_F(CoarsePathTest, QuarterBendAtTheFixedStep) {
  // A left turn from +X to +Y about (0, 10): radius 10 fits exactly, so the
  // arc starts at p0 and ends at p1.
  const Point3d d0{1, 0, 0}, d1{0, 1, 0};
  struct Case {
    const char* name;
    Point3d p0;
    double radius;
    int type;
    int expected;
    bool lead_in, lead_out;
  };
  const Case cases[] = {
      {"arc from end to end", {0, 0, 0}, 10, 4, 13, false, false},
      {"largest radius, argument ignored", {0, 0, 0}, 3, 3, 13, false, false},
      {"start 0.01 before the arc", {-0.01, 0, 0}, 10, 4, 14, true, false},
      {"smaller radius, both straights", {0, 0, 0}, 4, 4, 15, true, true},
  };
  for (const Case& k : cases) {
    const Point3d p1{10, 10, 0};
    Point3d pts[kCoarsePathMaxPoints];
    const int n = CoarseConnectionPath(k.p0, d0, p1, d1, k.radius, k.type, pts);
    ASSERT_EQ(k.expected, n) << k.name;
    ExpectPointNear(k.p0, pts[0], 1e-9);
    ExpectPointNear(p1, pts[n - 1], 1e-6);
    const int first = k.lead_in ? 1 : 0, last = k.lead_out ? n - 2 : n - 1;
    const double r = k.type == 3 ? 10 : k.radius;
    const Point3d c{10 - r, r, 0};  // tangent to both end lines
    for (int i = first; i <= last; ++i) EXPECT_NEAR(r, Dist(pts[i], c), 1e-6) << k.name << " " << i;
    for (int i = first; i < last; ++i) EXPECT_NEAR(7.5, StepDeg(c, pts[i], pts[i + 1]), 1e-6) << k.name;

    // The side line of the same ends is the same list.
    Point3d side[kCoarsePathMaxPoints];
    ASSERT_EQ(n, ConnectionSideLine(k.p0, d0, {9, 9, 9}, p1, d1, {8, 8, 8}, k.radius, k.type, side));
    for (int i = 0; i < n; ++i) ExpectPointNear(pts[i], side[i]);
  }
}

TEST_F(CoarsePathTest, RisingBendAndUnsolvedBend) {
  // A quarter turn that climbs 3 across the bend plane on the way.
  Point3d pts[kCoarsePathMaxPoints];
  const int n = CoarseConnectionPath({0, 0, 0}, {1, 0, 0}, {10, 10, 3}, {0, 1, 0}, 10, 4, pts);
  ASSERT_GE(n, 13);
  ASSERT_LE(n, kCoarsePathMaxPoints);
  ExpectPointNear({0, 0, 0}, pts[0], 1e-6);
  ExpectPointNear({10, 10, 3}, pts[n - 1], 1e-6);
  for (int i = 1; i < n; ++i) EXPECT_GE(pts[i].z, pts[i - 1].z - 1e-9);

  // Equal directions cannot be joined by a bend.
  EXPECT_EQ(-1, CoarseConnectionPath({0, 0, 0}, {1, 0, 0}, {10, 5, 0}, {1, 0, 0}, 5, 4, pts));
  EXPECT_EQ(-1, ConnectionSideLine({0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {10, 5, 0}, {1, 0, 0}, {10, 5, 0}, 5, 3, pts));
}

// ---- Curves ---------------------------------------------------------------

TEST_F(CoarsePathTest, CurvesAreTheElevenPointCurve) {
  const Point3d p0{0, 0, 0}, d0{1, 0, 0}, p1{10, 12, 1}, d1{0, 1, 0};
  Point3d expected[kFixedCurvePoints], dirs[kFixedCurvePoints];
  ASSERT_EQ(11, CurveBetweenEndsFixed(p0, d0, p0, p1, d1, p1, expected, dirs));
  Point3d pts[kCoarsePathMaxPoints];
  ASSERT_EQ(11, CoarseConnectionPath(p0, d0, p1, d1, 0, 5, pts));
  for (int i = 0; i < 11; ++i) ExpectPointNear(expected[i], pts[i]);

  // A failed fillet (offsets not above 0.001) falls back to the same curve.
  ASSERT_EQ(11, CoarseConnectionPath(p0, d0, p1, d1, 0, 6, pts, 0.0, 0.0));
  for (int i = 0; i < 11; ++i) ExpectPointNear(expected[i], pts[i]);

  // A side line's curve takes the section centres as reference points.
  const Point3d a{0, 1, 0}, b{9, 12, 1}, c0{0, 0, 0}, c1{10, 12, 1};
  ASSERT_EQ(11, CurveBetweenEndsFixed(a, d0, c0, b, d1, c1, expected, dirs));
  ASSERT_EQ(11, ConnectionSideLine(a, d0, c0, b, d1, c1, 0, 5, pts));
  for (int i = 0; i < 11; ++i) ExpectPointNear(expected[i], pts[i]);
}

TEST_F(CoarsePathTest, FilletCurveBetweenTheFeet) {
  const Point3d p0{0, 0, 0}, d0{1, 0, 0}, p1{20, 20, 0}, d1{0, 1, 0};
  Point3d centre, foot0, foot1, corner;
  ASSERT_EQ(0, FilletByOffsets(p0, d0, p1, d1, 4, 6, &centre, &foot0, &foot1, &corner));
  Point3d curve[kFixedCurvePoints], dirs[kFixedCurvePoints];
  ASSERT_EQ(11, CurveBetweenEndsFixed(foot0, d0, foot0, foot1, d1, foot1, curve, dirs));

  Point3d pts[kCoarsePathMaxPoints];
  ASSERT_EQ(13, CoarseConnectionPath(p0, d0, p1, d1, 0, 6, pts, 4, 6));
  ExpectPointNear(p0, pts[0]);
  for (int i = 0; i < 11; ++i) ExpectPointNear(curve[i], pts[i + 1]);
  ExpectPointNear(p1, pts[12]);

  // Ends that are the feet themselves are not repeated.
  ASSERT_EQ(11, CoarseConnectionPath(foot0, d0, foot1, d1, 0, 6, pts, 4, 6));
  ExpectPointNear(foot0, pts[0], 1e-9);
  ExpectPointNear(foot1, pts[10], 1e-9);
}

// ---- Band outlines --------------------------------------------------------

TEST_F(CoarsePathTest, StraightBandWithReversedEndLine) {
  // Straight bands lying flat and standing on edge; the end cross-line is
  // given in the opposite sense, yet the outline must not be a bow tie.
  struct Case {
    const char* name;
    Point3d w;
    int drop;  // the axis along which the band is seen flat
  };
  const Case cases[] = {{"flat", {0, 1, 0}, 2}, {"on edge", {0, 0, 1}, 1}};
  const double radii[2] = {0, 0};
  const int types[2] = {1, 1};
  for (const Case& k : cases) {
    const Point3d p0{0, 0, 0}, p1{10, 0, 0}, n{1, 0, 0};
    const Point3d w1{-k.w.x, -k.w.y, -k.w.z};
    Point3d pts[kBandOutlineMaxPoints];
    ASSERT_EQ(4, BandOutline(p0, k.w, n, 2, p1, w1, n, 4, radii, types, pts)) << k.name;
    ExpectPointNear({k.w.x, k.w.y, k.w.z}, pts[0]);                         // A0
    ExpectPointNear({10 + 2 * k.w.x, 2 * k.w.y, 2 * k.w.z}, pts[1], 1e-9);  // A1 after the swap
    ExpectPointNear({10 - 2 * k.w.x, -2 * k.w.y, -2 * k.w.z}, pts[2], 1e-9);
    ExpectPointNear({-k.w.x, -k.w.y, -k.w.z}, pts[3]);  // B0 closes next to A0
    EXPECT_TRUE(SimpleOutline(pts, 4, k.drop)) << k.name;
  }
}

TEST_F(CoarsePathTest, BentBandSidesFollowTheirCircles) {
  // A band turning left from +X to +Y about (0, 10), 2 wide: the inner side
  // has radius 9, the outer 11. The end cross-line at p1 points outwards, so
  // the inner side's start partner is the end point B1 until swapped.
  const Point3d p0{0, 0, 0}, n0{1, 0, 0}, w0{0, 1, 0};
  const Point3d p1{10, 10, 0}, n1{0, 1, 0}, w1{1, 0, 0};
  const double radii[2] = {9, 11};
  const int types[2] = {4, 4};
  Point3d pts[kBandOutlineMaxPoints];
  ASSERT_EQ(26, BandOutline(p0, w0, n0, 2, p1, w1, n1, 2, radii, types, pts));
  const Point3d c{0, 10, 0};
  for (int i = 0; i < 13; ++i) EXPECT_NEAR(9, Dist(pts[i], c), 1e-6) << i;
  for (int i = 13; i < 26; ++i) EXPECT_NEAR(11, Dist(pts[i], c), 1e-6) << i;
  ExpectPointNear({0, 1, 0}, pts[0], 1e-9);
  ExpectPointNear({9, 10, 0}, pts[12], 1e-6);
  ExpectPointNear({11, 10, 0}, pts[13], 1e-6);
  ExpectPointNear({0, -1, 0}, pts[25], 1e-9);
  EXPECT_TRUE(SimpleOutline(pts, 26, 2));

  // A side that cannot be built is left out; the other stays.
  const int one_bad[2] = {4, 0};
  ASSERT_EQ(13, BandOutline(p0, w0, n0, 2, p1, w1, n1, 2, radii, one_bad, pts));
  const int other_bad[2] = {0, 4};
  ASSERT_EQ(13, BandOutline(p0, w0, n0, 2, p1, w1, n1, 2, radii, other_bad, pts));
  ExpectPointNear({11, 10, 0}, pts[0], 1e-6);
  ExpectPointNear({0, -1, 0}, pts[12], 1e-9);
}

}  // namespace
