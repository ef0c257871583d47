// Outline pieces against a rectangle, a line against an arc and the chords
// of an arc against a plane, checked against shapes worked out by hand.
#include "geometry/outline_pieces.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/kernel.h"
#include "geometry/vector.h"
#include "geometry_test_support.h"

namespace {

using namespace geomtest;

constexpr Point3d kOutlinePiecesMin{0.0, 0.0, 0.0};
constexpr Point3d kOutlinePiecesMax{10.0, 10.0, 0.0};
constexpr Point3d kX{1.0, 0.0, 0.0};
constexpr Point3d kY{0.0, 1.0, 0.0};
constexpr Point3d kZ{0.0, 0.0, 1.0};

struct PieceCase {
  const char* name;
  Point3d p0, d0, p1, d1;
  int kind;
  double radius;
  int expected;
};

TEST(OutlinePiecesRect, PiecesOfEveryKind) {
  const PieceCase cases[] = {
      {"straight inside", {2.0, 2.0, 0.0}, kX, {8.0, 8.0, 0.0}, kX, 1, 0.0, 0},
      {"straight crossing", {-5.0, 5.0, 0.0}, kX, {5.0, 5.0, 0.0}, kX, 1, 0.0, 0},
      {"straight through", {-5.0, 5.0, 0.0}, kX, {15.0, 5.0, 0.0}, kX, 1, 0.0, 0},
      {"straight wholly left", {-5.0, -5.0, 0.0}, kY, {-1.0, 20.0, 0.0}, kY, 1, 0.0, -1},
      {"straight beside the corner", {-5.0, 8.0, 0.0}, kX, {2.0, 15.0, 0.0}, kX, 1, 0.0, -1},
      // Along y = 5 to the corner (5, 5), then up: the first leg enters.
      {"corner entering", {-5.0, 5.0, 0.0}, kX, {5.0, 20.0, 0.0}, kY, 2, 0.0, 0},
      // Below and right of the rectangle, though the chord p0-p1 crosses it.
      {"corner around", {-20.0, -5.0, 0.0}, kX, {20.0, 20.0, 0.0}, kY, 2, 0.0, -1},
      {"corner of parallel ends", {-5.0, 5.0, 0.0}, kX, {15.0, 5.0, 0.0}, kX, 2, 0.0, -1},
      // Legs along y = -2 and x = 12 miss; the arc of radius 10 about
      // (2, 8) passes (9.07, 0.93) inside.
      {"bend arc crossing", {-20.0, -2.0, 0.0}, kX, {12.0, 30.0, 0.0}, kY, 4, 10.0, 0},
      // Radius 1 about (11, -1): the arc stays near the corner, outside.
      {"tight bend outside", {-20.0, -2.0, 0.0}, kX, {12.0, 30.0, 0.0}, kY, 4, 1.0, -1},
      // Radius 0 asks for the largest bend, about (-20, 30) through (2.6, 7.4).
      {"largest bend", {-20.0, -2.0, 0.0}, kX, {12.0, 30.0, 0.0}, kY, 3, 0.0, 0},
      {"bend far away", {100.0, 98.0, 0.0}, kX, {132.0, 130.0, 0.0}, kY, 4, 10.0, -1},
      {"bend leg inside", {2.0, 2.0, 0.0}, kX, {40.0, 40.0, 0.0}, kY, 4, 10.0, 0},
      {"bend of parallel ends", {-5.0, 5.0, 0.0}, kX, {15.0, 5.0, 0.0}, kX, 4, 3.0, -1},
      {"curve through", {-5.0, 5.0, 0.0}, kX, {15.0, 5.0, 0.0}, kX, 5, 0.0, 0},
      {"curve far away", {-50.0, 5.0, 0.0}, kX, {-20.0, 5.0, 0.0}, kX, 5, 0.0, -1},
      // From (-2, -3) up and back down to (12, -3): the curve rises to y =
      // 0.5 while both ends lie below the rectangle.
      {"curve bulging in", {-2.0, -3.0, 0.0}, kY, {12.0, -3.0, 0.0}, {0.0, -1.0, 0.0}, 5, 0.0, 0},
      {"curve bulging out", {-2.0, -3.0, 0.0}, {0.0, -1.0, 0.0}, {12.0, -3.0, 0.0}, kY, 5, 0.0, -1},
      // When the two directions together point back along p0 -> p1 the
      // curve runs from p1 to p0 (p1 leaving along d1): the same ends then
      // bulge the other way.
      {"curve leaning forward", {-2.0, -3.0, 0.0}, {0.2, 1.0, 0.0}, {12.0, -3.0, 0.0}, {0.2, -1.0, 0.0}, 5, 0.0, 0},
      {"curve leaning back", {-2.0, -3.0, 0.0}, {-0.2, 1.0, 0.0}, {12.0, -3.0, 0.0}, {-0.2, -1.0, 0.0}, 5, 0.0, -1},
      {"fillet curve kind", {-5.0, 5.0, 0.0}, kX, {15.0, 5.0, 0.0}, kX, 6, 0.0, -1},
      {"unknown kind", {-5.0, 5.0, 0.0}, kX, {15.0, 5.0, 0.0}, kX, 0, 0.0, -1},
  };
  for (const PieceCase& c : cases) {
    EXPECT_EQ(c.expected,
              OutlineHitsRect2D(kOutlinePiecesMin, kOutlinePiecesMax, c.p0, c.d0, c.p1, c.d1, c.kind, c.radius))
        << c.name;
  }
}

TEST(OutlinePiecesArcLine, MeetingPointsOnTheArc) {
  const Point3d origin{0.0, 0.0, 0.0};
  struct Case {
    const char* name;
    Point3d centre;
    double a0, a1;
    Point3d q, s;
    int expected;
    Point3d p1, p2;
  };
  const Point3d zero{0.0, 0.0, 0.0};
  const Case cases[] = {
      {"through both ends",
       origin,
       0.0,
       kPi,
       {-10.0, 0.0, 0.0},
       {10.0, 0.0, 0.0},
       2,
       {-5.0, 0.0, 0.0},
       {5.0, 0.0, 0.0}},
      {"just below the half", origin, 0.0, kPi, {-10.0, -0.5, 0.0}, {10.0, -0.5, 0.0}, -1, zero, zero},
      {"two on the half", origin, 0.0, kPi, {-10.0, 3.0, 0.0}, {10.0, 3.0, 0.0}, 2, {-4.0, 3.0, 0.0}, {4.0, 3.0, 0.0}},
      {"full circle unchanged",
       origin,
       0.0,
       6.283185308,
       {-10.0, -3.0, 0.0},
       {10.0, -3.0, 0.0},
       2,
       {4.0, -3.0, 0.0},
       {-4.0, -3.0, 0.0}},
      {"second point only",
       origin,
       0.0,
       kHalfPi,
       {-10.0, 3.0, 0.0},
       {10.0, 3.0, 0.0},
       1,
       {4.0, 3.0, 0.0},
       {4.0, 3.0, 0.0}},
      {"tangent on the arc", origin, 0.0, kPi, {-10.0, 5.0, 0.0}, {10.0, 5.0, 0.0}, 1, {0.0, 5.0, 0.0}, zero},
      {"tangent off the arc", origin, kPi, k2Pi, {-10.0, 5.0, 0.0}, {10.0, 5.0, 0.0}, -1, zero, zero},
      {"tangent at the arc's end", origin, 0.0, kHalfPi, {5.0, -10.0, 0.0}, {5.0, 10.0, 0.0}, 1, {5.0, 0.0, 0.0}, zero},
      {"missing the circle", origin, 0.0, kPi, {-10.0, 7.0, 0.0}, {10.0, 7.0, 0.0}, -1, zero, zero},
      {"line of one point", origin, 0.0, kPi, {1.0, 1.0, 0.0}, {1.0, 1.0, 0.0}, -1, zero, zero},
      {"centre elsewhere",
       {10.0, 20.0, 0.0},
       0.0,
       kPi,
       {0.0, 23.0, 0.0},
       {20.0, 23.0, 0.0},
       2,
       {6.0, 23.0, 0.0},
       {14.0, 23.0, 0.0}},
  };
  for (const Case& c : cases) {
    Point3d p1{-9.0, -9.0, -9.0}, p2{-9.0, -9.0, -9.0};
    EXPECT_EQ(c.expected, ArcLineIntersection(c.centre, 5.0, c.a0, c.a1, c.q, c.s, &p1, &p2)) << c.name;
    ExpectPointNear(c.p1, p1, 1e-6);
    // With one point p2 may hold the rejected one; the table gives it as
    // zero where it is not looked at.
    if (c.expected != 1 || c.p2.x != 0.0 || c.p2.y != 0.0) ExpectPointNear(c.p2, p2, 1e-6);
  }
}

TEST(OutlinePiecesPlane, ChordsOfAnArcAgainstAPlane) {
  const Point3d origin{0.0, 0.0, 0.0};
  Point3d out[kTorusRingPlaneMaxHits + 1];

  // The half circle of radius 10 in 23 chords meets x = 0 once, at the
  // middle of the chord from 11pi/23 to 12pi/23: y = 10 cos(pi/46).
  ASSERT_EQ(1, TorusRingPlaneHits(origin, kX, origin, kX, kZ, 10.0, 0.0, kPi, out));
  ExpectPointNear({0.0, 10.0 * std::cos(kPi / 46.0), 0.0}, out[0], 1e-6);

  EXPECT_EQ(0, TorusRingPlaneHits({0.0, 0.0, 5.0}, kZ, origin, kX, kZ, 10.0, 0.0, kPi, out));

  // The plane y = 5 meets the half circle twice, near x = +-8.66, in chord
  // order (from angle 0).
  ASSERT_EQ(2, TorusRingPlaneHits({0.0, 5.0, 0.0}, kY, origin, kX, kZ, 10.0, 0.0, kPi, out));
  EXPECT_NEAR(std::sqrt(75.0), out[0].x, 0.05);
  EXPECT_NEAR(-std::sqrt(75.0), out[1].x, 0.05);
  EXPECT_NEAR(5.0, out[0].y, 1e-9);

  // A full circle about (3, 4, 7) meets the plane through its centre twice.
  ASSERT_EQ(2, TorusRingPlaneHits({3.0, 4.0, 7.0}, kX, {3.0, 4.0, 7.0}, kX, kZ, 10.0, 0.0, k2Pi, out));

  // An arc that cannot be drawn gives no points.
  EXPECT_EQ(0, TorusRingPlaneHits(origin, kX, origin, kX, kZ, 0.0, 0.0, kPi, out));
  EXPECT_EQ(0, TorusRingPlaneHits(origin, kX, origin, {0.0, 0.0, 0.0}, kZ, 10.0, 0.0, kPi, out));
}

TEST(OutlinePiecesPlane, ManyTurnsStayWithinTheOutput) {
  // A sweep of many turns is cut to one row of points, so at most one hit
  // per chord of that row is written.
  const Point3d origin{0.0, 0.0, 0.0};
  Point3d out[kTorusRingPlaneMaxHits];
  const int n = TorusRingPlaneHits(origin, kX, origin, kX, kZ, 10.0, 0.0, 200.0 * k2Pi, out);
  EXPECT_GE(n, 1);
  EXPECT_LE(n, kTorusRingPlaneMaxHits);
}

}  // namespace
