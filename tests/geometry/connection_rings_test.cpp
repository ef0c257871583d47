// Point generators of connection bodies, checked against the analytic
// circles, ellipses and cubic Hermite curves.
#include "geometry/connection_rings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/kernel.h"
#include "geometry/layer_reset.h"
#include "geometry/vector.h"
#include "tests/geometry/geometry_test_support.h"

namespace {

using namespace geomtest;

constexpr double kConnectionRingsFull = 6.283185308;  // the kernel's 2pi
constexpr double kConnectionRingsHalf = 3.141592654;  // the kernel's pi

class ConnectionRingsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeometryLayer(); }
  void TearDown() override { ResetGeometryLayer(); }
};

// ---- Circular section arcs -----------------------------------------------

TEST_F(ConnectionRingsTest, ArcPointsLieOnTheSectionCircle) {
  // Reference axis +Y and normal +Z, both passed unnormalised: X = +Y, and
  // Y = normal x X = -X of the world.
  const Point3d c{1, 2, 3}, axis{0, 3, 0}, normal{0, 0, 2};
  const Point3d ex{0, 1, 0}, ey{-1, 0, 0};
  auto at = [&](double t) { return Add(c, Add(Mul(ex, 5 * std::cos(t)), Mul(ey, 5 * std::sin(t)))); };

  struct Case {
    const char* what;
    double start, end;
    int count;
    std::vector<double> angles;
  } const cases[] = {
      {"full ring: four quarters and the start again",
       0.0,
       kConnectionRingsFull,
       5,
       {0, kConnectionRingsHalf / 2, kConnectionRingsHalf, 1.5 * kConnectionRingsHalf, 2 * kConnectionRingsHalf}},
      {"start above end runs through angle 0",
       1.5 * kConnectionRingsHalf,
       0.5 * kConnectionRingsHalf,
       3,
       {1.5 * kConnectionRingsHalf, 2 * kConnectionRingsHalf, 2.5 * kConnectionRingsHalf}},
      {"equal angles give coincident points", 1.0, 1.0, 4, {1.0, 1.0, 1.0, 1.0}},
      {"two points", 0.25, 0.75, 2, {0.25, 0.75}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<Point3d> out(k.count);
    ASSERT_EQ(ArcPointsByCount(c, k.start, k.end, 5.0, axis, normal, k.count, out.data()), 0);
    for (int i = 0; i < k.count; ++i) ExpectPointNear(at(k.angles[i]), out[i], 1e-9);
  }
}

TEST_F(ConnectionRingsTest, ArcPointsRejectBadInput) {
  const Point3d c{0, 0, 0}, x{1, 0, 0}, z{0, 0, 1}, zero{0, 0, 0};
  Point3d out[4] = {};
  const Point3d untouched{7, 7, 7};
  struct Case {
    const char* what;
    Point3d axis, normal;
    double radius;
    int count;
  } const cases[] = {
      {"zero reference axis", zero, z, 1.0, 4}, {"zero normal", x, zero, 1.0, 4}, {"zero radius", x, z, 0.0, 4},
      {"negative radius", x, z, -1.0, 4},       {"one point", x, z, 1.0, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    for (auto& p : out) p = untouched;
    EXPECT_EQ(ArcPointsByCount(c, 0.0, 1.0, k.radius, k.axis, k.normal, k.count, out), -1);
    ExpectPointNear(untouched, out[0], 0.0);
  }
}

// ---- Elliptic section arcs -----------------------------------------------

TEST_F(ConnectionRingsTest, EllipseArcStartsOnTheRayOfItsPolarAngle) {
  // Semi-axes 2 (along X) and 1; start = end: the whole ellipse from the
  // point that lies in the polar direction, whatever its quadrant. The
  // kernel's pi (off by about 4e-10) sets the tolerance.
  const Point3d c{0, 0, 0}, x{1, 0, 0}, z{0, 0, 1};
  for (const double theta : {kConnectionRingsHalf / 4, 3 * kConnectionRingsHalf / 4, 5 * kConnectionRingsHalf / 4,
                             7 * kConnectionRingsHalf / 4, -kConnectionRingsHalf / 4}) {
    SCOPED_TRACE(theta);
    Point3d out[9];
    ASSERT_EQ(EllipseArcPointsByCount(c, x, z, theta, theta, 2.0, 1.0, 9, out), 0);
    EXPECT_NEAR(std::atan2(out[0].y, out[0].x), std::atan2(std::sin(theta), std::cos(theta)), 1e-8);
    for (const Point3d& p : out) {
      EXPECT_NEAR(p.x * p.x / 4 + p.y * p.y, 1.0, 1e-9);
      EXPECT_NEAR(p.z, 0.0, 1e-12);
    }
    ExpectPointNear(out[0], out[8], 1e-8);  // the whole ellipse
    ExpectPointNear(Point3d{-out[0].x, -out[0].y, 0}, out[4], 1e-8);
  }
  // Polar pi/4 is parameter atan(2): the point (2/sqrt5, 2/sqrt5).
  Point3d out[2];
  ASSERT_EQ(EllipseArcPointsByCount(c, x, z, kConnectionRingsHalf / 4, kConnectionRingsHalf / 4, 2.0, 1.0, 2, out), 0);
  ExpectPointNear(Point3d{2 / std::sqrt(5.0), 2 / std::sqrt(5.0), 0}, out[0], 1e-8);
}

TEST_F(ConnectionRingsTest, EllipseArcStepsEvenlyInTheParameter) {
  // From polar pi/4 to 3pi/4: parameters atan 2 and pi - atan 2, so the
  // middle point is the top of the ellipse. The quarter angles go as they
  // are: 0 to pi is the upper half.
  const Point3d c{10, 0, 0}, x{1, 0, 0}, z{0, 0, 1};
  Point3d out[3];
  ASSERT_EQ(EllipseArcPointsByCount(c, x, z, kConnectionRingsHalf / 4, 3 * kConnectionRingsHalf / 4, 2.0, 1.0, 3, out),
            0);
  ExpectPointNear(Point3d{10, 1, 0}, out[1], 1e-9);
  ASSERT_EQ(EllipseArcPointsByCount(c, x, z, 0.0, kConnectionRingsHalf, 2.0, 1.0, 3, out), 0);
  ExpectPointNear(Point3d{12, 0, 0}, out[0], 1e-9);
  ExpectPointNear(Point3d{10, 1, 0}, out[1], 1e-9);
  ExpectPointNear(Point3d{8, 0, 0}, out[2], 1e-9);
}

TEST_F(ConnectionRingsTest, EllipseArcRejectsBadInput) {
  const Point3d c{0, 0, 0}, x{1, 0, 0}, z{0, 0, 1}, zero{0, 0, 0};
  Point3d out[3];
  EXPECT_EQ(EllipseArcPointsByCount(c, zero, z, 0, 1, 2, 1, 3, out), -1);
  EXPECT_EQ(EllipseArcPointsByCount(c, x, zero, 0, 1, 2, 1, 3, out), -1);
  EXPECT_EQ(EllipseArcPointsByCount(c, x, z, 0, 1, 0, 1, 3, out), -1);
  EXPECT_EQ(EllipseArcPointsByCount(c, x, z, 0, 1, 2, -1, 3, out), -1);
  EXPECT_EQ(EllipseArcPointsByCount(c, x, z, 0, 1, 2, 1, 1, out), -1);
}

// ---- Hermite curves ------------------------------------------------------

TEST_F(ConnectionRingsTest, HermiteCurveMatchesTheCubic) {
  // Tangents of length |p2 - p1| along the unit directions; at s = 1/2 the
  // cubic is the midpoint plus (m0 - m1) / 8.
  const Point3d p1{0, 0, 0}, p2{10, 10, 0};
  Point3d out[3];
  ASSERT_EQ(HermiteCurveBetweenEnds(p1, {5, 0, 0}, p2, {0, 0.5, 0}, 3, out), 3);
  const double len = std::sqrt(200.0);
  ExpectPointNear(p1, out[0], 1e-12);
  ExpectPointNear(Point3d{5 + len / 8, 5 - len / 8, 0}, out[1], 1e-9);
  ExpectPointNear(p2, out[2], 1e-9);

  // Directions along the chord: the curve is the evenly divided segment.
  Point3d line[5];
  ASSERT_EQ(HermiteCurveBetweenEnds({0, 0, 0}, {1, 1, 1}, {4, 4, 4}, {2, 2, 2}, 5, line), 5);
  for (int i = 0; i < 5; ++i) ExpectPointNear(Point3d{1.0 * i, 1.0 * i, 1.0 * i}, line[i], 1e-9);

  EXPECT_EQ(HermiteCurveBetweenEnds(p1, {0, 0, 0}, p2, {1, 0, 0}, 3, out), -1);
  EXPECT_EQ(HermiteCurveBetweenEnds(p1, {1, 0, 0}, p2, {0, 0, 0}, 3, out), -1);
  EXPECT_EQ(HermiteCurveBetweenEnds(p1, {1, 0, 0}, p2, {1, 0, 0}, 1, out), -1);
}

// ---- Curve paths ---------------------------------------------------------

TEST_F(ConnectionRingsTest, CurvePathCountFollowsTheViewLength) {
  Matrix4d half_scale;  // inverse view of scale 2: view lengths are halved
  MatrixScale(2.0, &half_scale);
  Matrix4d zero;
  MatrixZero(&zero);
  const Point3d x{1, 0, 0};
  struct Case {
    const char* what;
    double length, chord;
    const Matrix4d* inverse;
    int capacity, first, expected;
  } const cases[] = {
      {"short: the first count stays", 25, 10, &UnitMatrix, 182, 10, 10},
      {"one point per chord", 100, 1, &UnitMatrix, 182, 10, 100},
      {"capped at a mesh row", 1000, 1, &UnitMatrix, 182, 10, 182},
      {"view scale halves the count", 100, 1, &half_scale, 182, 10, 50},
      {"zero scale counts as 1", 100, 1, &zero, 182, 10, 100},
      {"caller's capacity", 1000, 1, &UnitMatrix, 180, 10, 180},
      {"first count cut to the capacity", 5, 10, &UnitMatrix, 4, 10, 4},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<Point3d> out(k.capacity);
    const Point3d p2{k.length, 0, 0};
    ASSERT_EQ(CurvePathPoints({0, 0, 0}, x, p2, x, k.first, k.chord, UnitMatrix, *k.inverse, out.data(), k.capacity),
              k.expected);
    ExpectPointNear(Point3d{0, 0, 0}, out[0], 1e-12);
    ExpectPointNear(p2, out[k.expected - 1], 1e-9);
    // Collinear ends: evenly spaced along the segment.
    ExpectPointNear(Point3d{k.length / (k.expected - 1), 0, 0}, out[1], 1e-9);
  }
}

TEST_F(ConnectionRingsTest, CurvePathOfCurvedEndsStaysWithinAMeshRow) {
  std::vector<Point3d> out(kCurvePathMaxPoints);
  const int n =
      CurvePathPoints({0, 0, 0}, {1, 0, 0}, {500, 500, 0}, {0, 1, 0}, 10, 0.5, UnitMatrix, UnitMatrix, out.data());
  ASSERT_EQ(n, kCurvePathMaxPoints);
  ExpectPointNear(Point3d{500, 500, 0}, out[n - 1], 1e-9);
  // Leaves end 1 along +X and arrives along +Y.
  EXPECT_NEAR(out[1].y / out[1].x, 0.0, 0.02);
  EXPECT_NEAR((500 - out[n - 2].x) / (500 - out[n - 2].y), 0.0, 0.02);
}

TEST_F(ConnectionRingsTest, CurvePathOfCoincidentEndsAndBadInput) {
  Point3d out[kCurvePathMaxPoints];
  const Point3d p1{1, 2, 3}, p2{1.0005, 2, 3}, x{1, 0, 0};
  ASSERT_EQ(CurvePathPoints(p1, x, p2, x, 10, 10, UnitMatrix, UnitMatrix, out), 2);
  ExpectPointNear(p1, out[0], 0.0);
  ExpectPointNear(p2, out[1], 0.0);

  const Point3d far{100, 0, 0};
  EXPECT_EQ(CurvePathPoints(p1, x, far, x, 0, 10, UnitMatrix, UnitMatrix, out), -1);
  EXPECT_EQ(CurvePathPoints(p1, x, far, x, 10, 0, UnitMatrix, UnitMatrix, out), -1);
  EXPECT_EQ(CurvePathPoints(p1, {0, 0, 0}, far, x, 10, 10, UnitMatrix, UnitMatrix, out), -1);
  EXPECT_EQ(CurvePathPoints(p1, x, far, x, 1, 10, UnitMatrix, UnitMatrix, out), -1);
}

}  // namespace
