// Circle and arc intersections in the plane.
#include "geometry/circle_plane2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "geometry_test_support.h"

namespace {

using namespace geomtest;

// Checks the plane intersections of circles, arcs, lines and segments by the code they return and
// the points they write. Tables of named cases fix the codes, the order of the two points and the
// tolerances; seeded random cases then test that the points satisfy the geometry or agree with a
// closed formula. Random cases close to a tangency or a flat triangle are left unjudged, since
// tolerances decide the answer there.
constexpr Point3d kO = {0, 0, 0};
// Put into the outputs before a call to show whether the call wrote them. A row that expects kO
// passes only if the call overwrote this value, and a row that expects this value passes only if
// the call left it alone.
constexpr Point3d kCirclePlane2dUntouched = {77, 88, 99};

double CirclePlane2dDist2D(const Point3d& a, const Point3d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// ---- Two circles ---------------------------------------------------------------

TEST(CirclePlane2dCircles, CircleCircleIntersection) {
  // Codes as the rows fix them: 2 for two points, 1 for touching, 0 for the same circle, -1 for no
  // meeting, -2 for a radius too small or negative. Centres 0.0005 apart with radii 4 and 4.0005
  // count as one circle, while a gap of 0.002 is already apart. Which point is p depends on the
  // larger circle, not on the argument order.
  struct Case {
    const char* what;
    Point3d c1;
    double r1;
    Point3d c2;
    double r2;
    int result;
    Point3d p, q;
  } const cases[] = {
      // Equal radii: circle 2 counts as the larger, p lies left of the
      // direction from (8, 0) towards (0, 0).
      {"equal radii", kO, 5, {8, 0, 0}, 5, 2, {4, -3, 0}, {4, 3, 0}},
      {"touching from outside", kO, 3, {5, 0, 0}, 2, 1, {3, 0, 0}, kO},
      {"just apart", kO, 3, {5.002, 0, 0}, 2, -1, kO, kO},
      {"small one inside", kO, 10, {3, 0, 0}, 2, -1, kO, kO},
      {"touching from inside", kO, 3, {1, 0, 0}, 2, 1, {3, 0, 0}, kO},
      {"the same circle", {1, 2, 3}, 4, {1.0005, 2, -3}, 4.0005, 0, kO, kO},
      {"concentric", kO, 3, kO, 4, -1, kO, kO},
      {"radius 0.001", kO, 0.001, {1, 0, 0}, 1, -2, kO, kO},
      {"negative radius", kO, 5, {1, 0, 0}, -5, -2, kO, kO},
      {"heights ignored", {0, 0, 7}, 5, {8, 0, -2}, 5, 2, {4, -3, 0}, {4, 3, 0}},
      {"first larger", {8, 0, 0}, 5.0001, kO, 5, 2, {3.9999375, -3.0000833, 0}, {3.9999375, 3.0000833, 0}},
  };
  for (const Case& c : cases) {
    Point3d p = kCirclePlane2dUntouched, q = kCirclePlane2dUntouched;
    EXPECT_EQ(c.result, CircleCircleIntersection2D(c.c1, c.r1, c.c2, c.r2, &p, &q)) << c.what;
    ExpectPointNear(c.p, p, 1e-4);
    ExpectPointNear(c.q, q, 1e-4);
  }
}

TEST(CirclePlane2dCircles, MeetingPointsLieOnBothCircles) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> coord(-50, 50), radius(0.5, 40);
  int twos = 0;
  for (int i = 0; i < 2000; ++i) {
    const Point3d c1 = {coord(rng), coord(rng), 0}, c2 = {coord(rng), coord(rng), 0};
    const double r1 = radius(rng), r2 = radius(rng);
    const double l = CirclePlane2dDist2D(c1, c2);
    Point3d p, q;
    const int k = CircleCircleIntersection2D(c1, r1, c2, r2, &p, &q);
    // Example: radii 10 and 4 must give two points for distances between 6.01 and 13.99, and -1
    // above 14.01 or below 5.99. The strips between stay unjudged because a near tangency may
    // count as touching.
    if (l < r1 + r2 - 0.01 && l > std::fabs(r1 - r2) + 0.01) {
      ASSERT_EQ(2, k) << i;
      ++twos;
      for (const Point3d& x : {p, q}) {
        EXPECT_NEAR(r1, CirclePlane2dDist2D(x, c1), 1e-7) << i;
        EXPECT_NEAR(r2, CirclePlane2dDist2D(x, c2), 1e-7) << i;
      }
    } else if (l > r1 + r2 + 0.01 || l < std::fabs(r1 - r2) - 0.01) {
      EXPECT_EQ(-1, k) << i;
    }
  }
  // Keeps the test from passing emptily: the point checks must have run for more than 100 of the
  // 2000 pairs.
  EXPECT_GT(twos, 100);
}

TEST(CirclePlane2dCircles, TriangleAreaHeron) {
  EXPECT_NEAR(6.0, TriangleAreaHeron(3, 4, 5), 1e-12);
  EXPECT_NEAR(6.0, TriangleAreaHeron(-3, 4, -5), 1e-12);
  EXPECT_NEAR(std::sqrt(3.0) / 4, TriangleAreaHeron(1, 1, 1), 1e-12);
  EXPECT_EQ(0.0, TriangleAreaHeron(1, 2, 3));  // flat
  // Half the perimeter is 3.5, so the product under Heron's root is 3.5 * 2.5 * 1.5 * -0.5, which
  // is negative; the result has to be an exact 0 and not NaN.
  EXPECT_EQ(0.0, TriangleAreaHeron(1, 2, 4));  // no triangle
  EXPECT_EQ(0.0, TriangleAreaHeron(0, 0, 0));
}

// ---- Circle through three points ---------------------------------------------

TEST(CirclePlane2dThreePoints, CircumCentreCodes) {
  // Codes -2, -3 and -4 name the pair that coincides: p1 with p2, p1 with p3, p2 with p3. For -1
  // it is enough that p2 and p3 both lie within 0.001 of p1: in the first row they are about
  // 0.00103 from each other. Code -5 is for points on one line; the last row is bent by about
  // 0.0095 degrees.
  struct Case {
    Point3d p1, p2, p3;
    int result;
  } const cases[] = {
      {kO, {0.0005, 0, 0}, {0, 0.0009, 0}, -1},
      {kO, {0, 0.0005, 0}, {3, 3, 0}, -2},
      {kO, {3, 3, 0}, {0, 0.0005, 0}, -3},
      {{3, 3, 0}, kO, {0, 0.0005, 0}, -4},
      {kO, {1, 1, 0}, {2, 2, 0}, -5},
      {kO, {1, 1, 0}, {-3, -3.001, 0}, -5},  // within the 0.1-degree tolerance
  };
  for (const Case& c : cases) {
    Point3d centre = kCirclePlane2dUntouched;
    EXPECT_EQ(c.result, CircumCentre2D(c.p1, c.p2, c.p3, &centre)) << c.p1 << c.p2 << c.p3;
    // A failing call leaves the centre as it was, unlike the circle-circle call, which writes the
    // origin.
    ExpectPointNear(kCirclePlane2dUntouched, centre);
  }
  Point3d centre;
  ASSERT_EQ(1, CircumCentre2D({0, 0, 5}, {4, 0, 5}, {0, 4, 5}, &centre));
  ExpectPointNear({2, 2, 0}, centre, 1e-9);
}

TEST(CirclePlane2dThreePoints, CentreIsEquidistantFromRandomTriangles) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> coord(-100, 100);
  for (int i = 0; i < 500; ++i) {
    const Point3d a = {coord(rng), coord(rng), 0}, b = {coord(rng), coord(rng), 0}, c = {coord(rng), coord(rng), 0};
    // Closed form, as an outside reference.
    const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    // d is four times the signed area, so triangles of area below 25 are skipped. The test has to
    // stand before the divisions by d.
    if (std::fabs(d) < 100) continue;  // nearly collinear
    const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
    const Point3d expected = {(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
                              (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d, 0};
    Point3d centre;
    double radius = 0;
    ASSERT_EQ(1, CircleThroughThreePoints(a, b, c, &centre, &radius)) << i;
    // The tolerance grows with the distance of the centre, because a flat triangle throws its
    // centre far out and magnifies rounding: at 1000 from the origin about 0.001 is allowed.
    ExpectPointNear(expected, centre, 1e-6 * (1 + Norm(expected)));
    EXPECT_NEAR(CirclePlane2dDist2D(a, expected), radius, 1e-6 * (1 + radius)) << i;
  }
}

TEST(CirclePlane2dThreePoints, CircleThroughThreePointsSwapsTheCodes) {
  Point3d centre;
  double radius = -1;
  // CircumCentre2D returns -3 for these same points, because p3 falls on p1. Here the codes -2 and
  // -3 change places, so a caller cannot treat the two functions' codes alike.
  EXPECT_EQ(-2, CircleThroughThreePoints(kO, {3, 3, 0}, {0, 0.0005, 0}, &centre, &radius));
  EXPECT_EQ(-3, CircleThroughThreePoints(kO, {0, 0.0005, 0}, {3, 3, 0}, &centre, &radius));
  EXPECT_EQ(-1, radius);
  ASSERT_EQ(1, CircleThroughThreePoints({1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, &centre, &radius));
  ExpectPointNear(kO, centre, 1e-9);
  EXPECT_NEAR(1.0, radius, 1e-9);
}

// ---- Arcs ----------------------------------------------------------------------

TEST(CirclePlane2dArcs, ArcArcIntersection) {
  // Circles r = 5 about (0, 0) and (8, 0) meet at (4, -3) and (4, 3).
  const Point3d c2 = {8, 0, 0};
  const double kQuarter = M_PI / 2;
  // Seen from (0, 0) the meeting points lie at about 36.9 and 323.1 degrees, seen from (8, 0) at
  // 143.1 and 216.9. Arcs run counter-clockwise from s to e, may reach angle 0 from below, and
  // cover the full circle when s equals e. A point counts if both arcs contain it, ends included.
  struct Case {
    const char* what;
    double s1, e1, s2, e2;
    int result;
    Point3d p, q;
  } const cases[] = {
      {"only (4, 3) on both", 0, kQuarter, kQuarter, M_PI, 1, {4, 3, 0}, kO},
      {"only (4, -3) on both", 3 * kQuarter, 0, M_PI, 3 * kQuarter, 1, {4, -3, 0}, kO},
      {"full circles", 0, 0, 0, 0, 2, {4, -3, 0}, {4, 3, 0}},
      {"first arc misses", kQuarter, 3 * kQuarter, 0, 0, -1, kO, kO},
      {"arc end on the point", 0, std::atan2(3, 4), 0, 0, 1, {4, 3, 0}, kO},
  };
  for (const Case& c : cases) {
    Point3d p = kCirclePlane2dUntouched, q = kCirclePlane2dUntouched;
    EXPECT_EQ(c.result, ArcArcIntersection(kO, 5, c.s1, c.e1, c2, 5, c.s2, c.e2, &p, &q)) << c.what;
    if (c.result > 0) ExpectPointNear(c.p, p, 1e-9);
    if (c.result > 1) ExpectPointNear(c.q, q, 1e-9);
  }
  Point3d p, q;
  // One and the same circle gives 0, although the arcs 0 to 1 and 2 to 3 share no point.
  EXPECT_EQ(0, ArcArcIntersection(kO, 5, 0, 1, kO, 5, 2, 3, &p, &q));
  EXPECT_EQ(-1, ArcArcIntersection(kO, 0.0005, 0, 1, c2, 5, 2, 3, &p, &q));
  EXPECT_EQ(-1, ArcArcIntersection(kO, 5, 0, 1, {20, 0, 0}, 5, 2, 3, &p, &q));
}

// ---- Lines and segments --------------------------------------------------------

TEST(CirclePlane2dLines, CircleLineIntersection) {
  const double h = 5 / std::sqrt(2.0);
  // For a line through the centre, p lies on the side of a, or opposite b when a is the centre
  // itself. The horizontal chord keeps its order when a and b are swapped; its half length is
  // sqrt(25 - 9) = 4. A line at 5.0009 counts as tangent, and p is then its foot on the line,
  // 0.0009 off the circle.
  struct Case {
    const char* what;
    Point3d a, b;
    int result;
    Point3d p, q;
  } const cases[] = {
      {"tangent", {-10, 5, 0}, {10, 5, 0}, 1, {0, 5, 0}, kO},
      {"tangent within 0.001", {-10, 5.0009, 0}, {10, 5.0009, 0}, 1, {0, 5.0009, 0}, kO},
      {"chord", {-10, 3, 0}, {10, 3, 0}, 2, {-4, 3, 0}, {4, 3, 0}},
      {"chord the other way", {10, 3, 0}, {-10, 3, 0}, 2, {-4, 3, 0}, {4, 3, 0}},
      {"vertical chord", {3, 1, 0}, {3, 2, 0}, 2, {3, 4, 0}, {3, -4, 0}},
      {"misses", {-10, 6, 0}, {10, 6, 0}, -1, kO, kO},
      {"a and b coincide", {1, 1, 0}, {1.0005, 1, 0}, -1, kO, kO},
      {"through the centre, same side", {1, 1, 0}, {2, 2, 0}, 2, {h, h, 0}, {-h, -h, 0}},
      {"through the centre, both sides", {-1, 0, 0}, {2, 0, 0}, 2, {-5, 0, 0}, {5, 0, 0}},
      {"a at the centre", {0, 0, 0}, {3, 0, 0}, 2, {-5, 0, 0}, {5, 0, 0}},
      {"b at the centre", {0, -3, 0}, {0, 0, 0}, 2, {0, -5, 0}, {0, 5, 0}},
  };
  for (const Case& c : cases) {
    Point3d p = kCirclePlane2dUntouched, q = kCirclePlane2dUntouched;
    EXPECT_EQ(c.result, CircleLineIntersection2D({0, 0, 9}, 5, c.a, c.b, &p, &q)) << c.what;
    // Points found by angle carry the error of the kernel's pi.
    ExpectPointNear(c.p, p, 1e-7);
    ExpectPointNear(c.q, q, 1e-7);
  }
  Point3d p, q;
  EXPECT_EQ(-1, CircleLineIntersection2D(kO, 0.001, {-1, 0, 0}, {1, 0, 0}, &p, &q));
}

TEST(CirclePlane2dLines, LinePointsLieOnCircleAndLine) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> coord(-20, 20), radius(1, 15);
  for (int i = 0; i < 2000; ++i) {
    const Point3d c = {coord(rng), coord(rng), 0}, a = {coord(rng), coord(rng), 0}, b = {coord(rng), coord(rng), 0};
    const double r = radius(rng);
    // Lines within 0.001 of axis-parallel, or of the centre, are taken as
    // exactly so by the kernel: not what this check is about.
    if (std::fabs(b.x - a.x) < 0.01 || std::fabs(b.y - a.y) < 0.01) continue;
    const Point3d d = {b.x - a.x, b.y - a.y, 0};
    const double dist = DistanceFromLine(c, a, d);
    if (dist < 0.01) continue;
    Point3d p, q;
    const int k = CircleLineIntersection2D(c, r, a, b, &p, &q);
    if (dist < r - 0.01) {
      ASSERT_EQ(2, k) << i;
      for (const Point3d& x : {p, q}) {
        EXPECT_NEAR(r, CirclePlane2dDist2D(x, c), 1e-7) << i;
        EXPECT_NEAR(0, DistanceFromLine(x, a, d), 1e-7) << i;
      }
    } else if (dist > r + 0.01) {
      EXPECT_EQ(-1, k) << i;
    }
  }
}

TEST(CirclePlane2dLines, CircleSegmentIntersection) {
  // The result counts the circle points that lie on the segment, and a lone hit stands in p: the
  // half chord gives (4, 3) there from either direction. The row with the tangent beside the
  // segment names (0, 5), but that point is not compared because the result is -1.
  struct Case {
    const char* what;
    Point3d a, b;
    int result;
    Point3d p, q;
  } const cases[] = {
      {"from the centre outwards", {0, 0, 0}, {10, 0, 0}, 1, {5, 0, 0}, kO},
      {"from outside to the centre", {0, -10, 0}, {0, 0, 0}, 1, {0, -5, 0}, kO},
      {"wholly inside", {-1, 0, 0}, {1, 0, 0}, -1, kO, kO},
      {"inside, ending at the centre", {3, 0, 0}, {0, 0, 0}, -1, kO, kO},
      {"diameter", {-10, 0, 0}, {10, 0, 0}, 2, {-5, 0, 0}, {5, 0, 0}},
      {"through the centre, leaving once", {-3, 0, 0}, {8, 0, 0}, 1, {5, 0, 0}, kO},
      {"chord", {-10, 3, 0}, {10, 3, 0}, 2, {-4, 3, 0}, {4, 3, 0}},
      {"half a chord", {0, 3, 0}, {10, 3, 0}, 1, {4, 3, 0}, kO},
      {"the other half", {10, 3, 0}, {0, 3, 0}, 1, {4, 3, 0}, kO},
      {"tangent on the segment", {-10, 5, 0}, {10, 5, 0}, 1, {0, 5, 0}, kO},
      {"tangent beside the segment", {1, 5, 0}, {10, 5, 0}, -1, {0, 5, 0}, kO},
      {"short of the circle", {-10, 3, 0}, {-4.5, 3, 0}, -1, kO, kO},
      {"misses", {-10, 7, 0}, {10, 7, 0}, -1, kO, kO},
  };
  for (const Case& c : cases) {
    Point3d p = kCirclePlane2dUntouched, q = kCirclePlane2dUntouched;
    EXPECT_EQ(c.result, CircleSegmentIntersection2D({0, 0, -4}, 5, c.a, c.b, &p, &q)) << c.what;
    if (c.result > 0) ExpectPointNear(c.p, p, 1e-7);
    if (c.result > 1) ExpectPointNear(c.q, q, 1e-7);
  }
  Point3d p = kCirclePlane2dUntouched, q = kCirclePlane2dUntouched;
  // A tiny radius has its own code here, where the line version returns -1, and both outputs
  // become the origin.
  EXPECT_EQ(-2, CircleSegmentIntersection2D(kO, 0.0005, {-1, 0, 0}, {1, 0, 0}, &p, &q));
  ExpectPointNear(kO, p);
  ExpectPointNear(kO, q);
}

}  // namespace
