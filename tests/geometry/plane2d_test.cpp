// Angles, lines and segments in the plane.
#include "geometry/plane2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "geometry_test_support.h"

namespace {

using namespace geomtest;

// A unit direction at `deg` degrees (full-precision pi: an outside reference).
Point3d Dir(double deg) {
  const double a = deg * M_PI / 180.0;
  return {std::cos(a), std::sin(a), 0.0};
}

// With a unit `d` such as one from Dir, `t` is the distance walked from `p`. The z of `p` is
// dropped, so the results compare with routines that write z as 0.
Point3d Along(const Point3d& p, const Point3d& d, double t) { return {p.x + d.x * t, p.y + d.y * t, 0.0}; }

// Intersection of two lines by Cramer's rule, as an outside check.
Point3d CramerIntersection(const Point3d& a0, const Point3d& a1, const Point3d& b0, const Point3d& b1) {
  const double dxa = a1.x - a0.x, dya = a1.y - a0.y, dxb = b1.x - b0.x, dyb = b1.y - b0.y;
  // The determinant is zero for parallel lines and nothing here guards the division below, so use
  // this reference for lines that really cross.
  const double det = dxa * -dyb - dya * -dxb;
  // For (0,0)-(10,10) against (0,10)-(10,0), det is 10 * 10 + 10 * 10 = 200 and t is 100 / 200 =
  // 0.5, which gives (5, 5).
  const double t = ((b0.x - a0.x) * -dyb - (b0.y - a0.y) * -dxb) / det;
  return {a0.x + t * dxa, a0.y + t * dya, 0.0};
}

// ---- Angles ----------------------------------------------------------------

TEST(Plane2dAngles, NormalizeByWholeTurns) {
  // A whole turn is 6.283185308 here, twice the kernel's nine-place pi, not 2 * M_PI. 6.2831853
  // lies just below it and must come back unchanged, while -7 needs two turns added to become
  // positive.
  struct Case {
    double in, expected;
  } const rad[] = {
      {-0.5, 5.783185308},
      {6.283185308, 0.0},
      {6.2831853, 6.2831853},
      {0.0, 0.0},
      {7.0, 7.0 - 6.283185308},
      {-7.0, 2 * 6.283185308 - 7.0},
      {-6.283185308, 0.0},
      {13.0, 13.0 - 2 * 6.283185308},
      {-1e-17, 0.0},  // would round to a whole turn
  };
  for (const Case& c : rad) {
    const double r = NormalizeAngleRad(c.in);
    EXPECT_NEAR(c.expected, r, kEps) << c.in;
    // The range is half open. Adding a turn to -1e-17 rounds to exactly one turn in a double, so
    // the bound is strict to rule that result out.
    EXPECT_LT(r, 6.283185308) << c.in;
  }
  // -725 needs three turns: -725 + 1080 = 355.
  const Case deg[] = {{-90, 270}, {720, 0}, {370, 10}, {-360, 0}, {359.5, 359.5}, {-725, 355}, {-1e-15, 0}};
  for (const Case& c : deg) {
    const double r = NormalizeAngleDeg(c.in);
    EXPECT_NEAR(c.expected, r, kEps) << c.in;
    EXPECT_LT(r, 360.0) << c.in;
  }
}

// 3e15 radians is about 4.8e14 turns, far above 2^31, so counting turns in an int would overflow.
TEST(Plane2dAngles, NormalizeBeyondTheRangeOfAnIntStaysInOneTurn) {
  // More whole turns than an int can count must still land in one turn.
  for (double a : {1e10, -1e10, 3e15, -3e15}) {
    const double r = NormalizeAngleRad(a);
    EXPECT_GE(r, 0.0) << a;
    EXPECT_LE(r, 6.283185308) << a;
  }
  // std::fmod keeps the sign of its first argument, so the negative angle needs one more turn to
  // land in range; the positive one below does not.
  double expected = std::fmod(-1e10, 6.283185308) + 6.283185308;
  // Neighbouring doubles near 1e10 are about 1.9e-6 apart, so 1e-5 leaves room for a few rounding
  // steps.
  EXPECT_NEAR(expected, NormalizeAngleRad(-1e10), 1e-5);
  expected = std::fmod(1e10, 6.283185308);
  EXPECT_NEAR(expected, NormalizeAngleRad(1e10), 1e-5);

  // Far beyond what a double holds to within a turn (a stored angle of any
  // size reads back): still in [0, turn), never far outside it.
  for (double a : {4e18, -4e18, 3e22, 1.7e308, -1.7e308}) {
    // Near 4e18 neighbouring doubles are 512 apart, many turns, so no particular angle can be
    // expected and just the range is checked.
    const double r = NormalizeAngleRad(a);
    EXPECT_GE(r, 0.0) << a;
    EXPECT_LT(r, 6.283185308) << a;
    const double d = NormalizeAngleDeg(a);
    EXPECT_GE(d, 0.0) << a;
    EXPECT_LT(d, 360.0) << a;
  }
}

TEST(Plane2dAngles, ConversionsUseTheKernelPi) {
  // The nine-place pi is about 4.1e-10 above M_PI. EXPECT_DOUBLE_EQ allows four units in the last
  // place, so a switch to M_PI would fail here.
  EXPECT_DOUBLE_EQ(3.141592654, DegToRad(180.0));
  EXPECT_DOUBLE_EQ(180.0, RadToDeg(3.141592654));
  EXPECT_DOUBLE_EQ(90.0, RadToDeg(DegToRad(90.0)));
  // atan2 answers with the full-precision pi; degrees use the kernel's.
  EXPECT_DOUBLE_EQ(M_PI / 2 * 180.0 / 3.141592654, VectorAngleDeg({0, 1, 0}));
  // The direction runs from the second point to the first, here (-1, -1). The answer is about -135
  // degrees: signed, not normalized to 0..360.
  EXPECT_DOUBLE_EQ(-3 * M_PI / 4 * 180.0 / 3.141592654, PointAngleDeg({0, 0, 0}, {1, 1, 0}));
}

// The shortness limit applies to x and y separately, not to the length: (0.001, 0.001) is about
// 0.0014 long and still gives 0 instead of pi/4. The z of 9 in (1, 1, 9) has no influence.
TEST(Plane2dAngles, DirectionAngles) {
  struct Case {
    Point3d v;
    double expected;
  } const cases[] = {
      {{1, 0, 0}, 0.0},         {{0, 2, 0}, M_PI / 2}, {{-1, 0, 0}, M_PI},
      {{0, -3, 0}, -M_PI / 2},  {{1, 1, 9}, M_PI / 4}, {{0.0005, -0.0009, 0}, 0.0},  // too short to have a direction
      {{0.001, 0.001, 0}, 0.0}, {{0.0011, 0, 0}, 0.0}, {{0, 0.0011, 0}, M_PI / 2},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.expected, VectorAngle2D(c.v), kEps) << c.v;
  // From b towards a.
  EXPECT_NEAR(M_PI / 2, PointAngle2D({5, 7, 0}, {5, 2, 0}), kEps);
  // The vector from b to a is (-0.0005, 0). Its true direction would be pi, but it is too short,
  // so the answer is 0.
  EXPECT_NEAR(0.0, PointAngle2D({5, 2, 0}, {5.0005, 2, 0}), kEps);
}

// The result is the counterclockwise sweep from a to b: from 6 to 1 it is 1 + 6.283185308 - 6 =
// 1.283185308. Equal angles give a whole turn, never 0, so a caller cannot get an empty sweep from
// them.
TEST(Plane2dAngles, AngleDifferenceCCW) {
  struct Case {
    double a, b, expected;
  } const cases[] = {
      {1, 1, 6.283185308}, {6, 1, 1.283185308},      {1, 6, 5}, {-1e-17, 0, 6.283185308}, {0, 6.283185308, 6.283185308},
      {-1, 1, 2},          {3, -3, 6.283185308 - 6},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.expected, AngleDifferenceCCW(c.a, c.b), kEps) << c.a << " " << c.b;
  }
}

// 0 means inside and -1 outside, with 0.001 of slack at both ends. A start above the end runs
// through zero: 5 to 1 holds 6 and 0.2 but not 3. Angles may lie outside one turn: -3 is
// 3.283185308 after a turn is added, so it falls within 2 to 4.
TEST(Plane2dAngles, AngleInRange) {
  struct Case {
    double start, end, x;
    int expected;
  } const cases[] = {
      {1.0, 1.0005, 4.0, 0},  // start and end together: a full circle
      {0, 1, 1.0009, 0},
      {0, 1, 1.0011, -1},
      {0, 1, 0.5, 0},
      {0, 1, 2, -1},
      {5, 1, 0.2, 0},
      {5, 1, 6, 0},
      {5, 1, 3, -1},
      {1, 2, 0.9991, 0},
      {1, 2, 0.998, -1},
      {-1, 1, 0, 0},
      {1, 2, 1 + 6.283185308, 0},
      {4, 2, 3, -1},
      {2, 4, -3, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, AngleInRange(c.start, c.end, c.x)) << c.start << " " << c.end << " " << c.x;
  }
}

// The return value is the counterclockwise turn from a to b about the vertex, so swapping a and b
// changes pi/2 into 3pi/2. The `angle` output is the smaller opening between the two arms and does
// not change with the order.
TEST(Plane2dAngles, VertexAngleAndDistanceAngles) {
  struct Case {
    Point3d a, b, vertex;
    double turn, angle;
  } const cases[] = {
      {{2, 1, 0}, {1, 2, 0}, {1, 1, 0}, M_PI / 2, M_PI / 2},
      {{1, 2, 0}, {2, 1, 0}, {1, 1, 0}, 3 * M_PI / 2, M_PI / 2},
      {{1, 0, 0}, {-1, 0, 0}, {0, 0, 0}, M_PI, M_PI},
      {{1, 0, 0}, {1, 1, 0}, {0, 0, 0}, M_PI / 4, M_PI / 4},
      {{1, 1, 0}, {1, 0, 0}, {0, 0, 0}, 7 * M_PI / 4, M_PI / 4},
  };
  for (const Case& c : cases) {
    // No row expects -1, so an output that was never written shows up as a failure.
    double angle = -1, supplement = -1;
    // The kernel's pi differs from M_PI by about 2e-10.
    EXPECT_NEAR(c.turn, VertexAngle2D(c.a, c.b, c.vertex, &angle, &supplement), 1e-8);
    EXPECT_NEAR(c.angle, angle, 1e-8);
    EXPECT_NEAR(M_PI - c.angle, supplement, 1e-8);
  }

  double distance, angle_b, angle_c;
  Point3d point = {9, 9, 9};
  // The distance is that of (3, 4), and angle_b is the direction from the first point to the
  // second. The third point gives just a direction, straight up, and `point` lies 5 along it from
  // the first: (1, 1 + 5). Its z is written as 0 although the inputs have z 5.
  DistanceAndAngles2D({1, 1, 5}, {4, 5, 5}, {1, 3, 5}, &distance, &angle_b, &angle_c, &point);
  EXPECT_DOUBLE_EQ(5.0, distance);
  EXPECT_NEAR(std::atan2(4, 3), angle_b, kEps);
  EXPECT_NEAR(M_PI / 2, angle_c, kEps);
  ExpectPointNear({1, 6, 0}, point);
}

TEST(Plane2dAngles, PointsAtAngles) {
  Point3d v = {1, 0, 7};
  // Input and output are the same object, so x must not be overwritten before y has been computed
  // from it.
  RotateVector2D(v, 3.141592654 / 2, &v);
  ExpectPointNear({0, 1, 7}, v);
  // The input z is 0 but the output keeps its earlier 7: the rotation writes x and y and leaves
  // the target's z alone.
  RotateVector2D({3, 4, 0}, M_PI, &v);
  ExpectPointNear({-3, -4, 7}, v);

  Point3d p = {9, 9, 9};
  // Unlike the rotation above, this call writes z as well: the 9 must become 0.
  EXPECT_EQ(0, PointAtAngle(M_PI / 3, 2.0, &p));
  ExpectPointNear({1, std::sqrt(3.0), 0}, p);

  Point3d s = {9, 9, 9}, e = {9, 9, 9};
  // The centre's z of 30 is not carried over; both end points get z 0.
  ArcEndPoints({10, 20, 30}, 5, 0, M_PI / 2, &s, &e);
  ExpectPointNear({15, 20, 0}, s);
  ExpectPointNear({10, 25, 0}, e);
}

// ---- Feet and distances ----------------------------------------------------

TEST(Plane2dLines, FootOfThePerpendicular) {
  // `kind` is the code returned for the shape of the line: 0 a point, 1 horizontal, 2 vertical, 3
  // sloped. Near-horizontal and near-vertical lines take their fixed coordinate from p0. In the
  // fifth row the direction is (2, 1) and q - p0 is (-1, 5), so the parameter is 3 / 5 and the
  // foot (2.2, 1.6).
  struct Case {
    Point3d p0, p1, q;
    int kind;
    Point3d foot;
  } const cases[] = {
      {{2, 3, 0}, {2.0005, 3.0005, 0}, {10, 10, 0}, 0, {2, 3, 0}},  // the line is a point
      {{0, 1, 0}, {10, 1.0005, 0}, {4, 8, 0}, 1, {4, 1, 0}},        // horizontal
      {{2, 0, 0}, {2.0009, 10, 0}, {-5, 4, 0}, 2, {2, 4, 0}},       // vertical
      {{0, 0, 0}, {10, 10, 0}, {0, 2, 0}, 3, {1, 1, 0}},           {{1, 1, 0}, {3, 2, 0}, {0, 6, 0}, 3, {2.2, 1.6, 0}},
      {{0, 0, 0}, {1, -3, 0}, {-3, -1, 0}, 3, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The 42 must survive, since the routine writes just x and y of the foot.
    Point3d foot = {99, 99, 42};
    EXPECT_EQ(c.kind, IntersectLines2D(c.p0, c.p1, c.q, &foot)) << c.q;
    ExpectPointNear({c.foot.x, c.foot.y, 42}, foot);

    double distance = -1;
    foot = {99, 99, 42};
    // The return value is the caller's own `distance` pointer, so the address is compared as well
    // as the value.
    EXPECT_EQ(&distance, DistanceToLine2D(c.p0, c.p1, c.q, &foot, &distance));
    EXPECT_NEAR(std::hypot(c.q.x - c.foot.x, c.q.y - c.foot.y), distance, kEps);
  }
  // A sloped line against the projection onto its direction.
  const Point3d p0 = {-3, 2, 0}, d = Dir(37), q = {4, 9, 0};
  // `d` has length 1, so this dot product is directly the distance from p0 to the foot, with no
  // division by a squared length.
  const double t = (q.x - p0.x) * d.x + (q.y - p0.y) * d.y;
  Point3d foot = {99, 99, 0};  // the foot's z is left as it was
  EXPECT_EQ(3, IntersectLines2D(p0, Along(p0, d, 5), q, &foot));
  ExpectPointNear(Along(p0, d, t), foot);
}

TEST(Plane2dLines, DistanceToSegment) {
  struct Case {
    Point3d p0, p1, q;
    Point3d nearest;
    double distance;
  } const cases[] = {
      {{0, 0, 0}, {10, 0, 0}, {4, 3, 0}, {4, 0, 0}, 3},
      {{0, 0, 0}, {10, 0, 0}, {13, 4, 0}, {10, 0, 0}, 5},
      {{0, 0, 0}, {10, 0, 0}, {-3, -4, 0}, {0, 0, 0}, 5},
      {{10, 0, 0}, {0, 0, 0}, {-3, -4, 0}, {0, 0, 0}, 5},
      {{0, 0, 0}, {10, 10, 0}, {12, 14, 0}, {10, 10, 0}, std::sqrt(20.0)},
      {{5, 5, 0}, {5.0005, 5, 0}, {8, 9, 0}, {5, 5, 0}, 5},  // the segment is a point
  };
  // When the foot falls past an end, that end is the nearest point. For (12, 14) the foot on the
  // line would be (13, 13), so the answer is (10, 10) at sqrt(4 + 16). The order of the end points
  // must not matter, hence the reversed row.
  for (const Case& c : cases) {
    Point3d nearest = {99, 99, 42};
    double distance = -1;
    DistanceToSegment2D(c.p0, c.p1, c.q, &nearest, &distance);
    ExpectPointNear({c.nearest.x, c.nearest.y, 42}, nearest);
    EXPECT_NEAR(c.distance, distance, kEps) << c.q;
  }
}

TEST(Plane2dLines, PointOnSegment) {
  const Point3d a = {0, 0, 0}, b = {10, 0, 0};
  struct Case {
    Point3d q;
    int expected;
  } const cases[] = {
      {{5, 0, 0}, 0},      {{5, 0.0009, 0}, 0},       {{5, 0.002, 0}, -1},
      {{0, 0, 0}, 0},      {{10.0009, 0.0009, 0}, 0},  // at an end, within 0.001
      {{10.01, 0, 0}, -1}, {{-0.01, 0, 0}, -1},       {{5, 0, 99}, 0},
  };
  // The test ignores z, which is why (5, 0, 99) is accepted.
  for (const Case& c : cases) EXPECT_EQ(c.expected, PointOnSegment2D(a, b, c.q)) << c.q;
  // Sloped segment: the midpoint and a point just off it.
  EXPECT_EQ(0, PointOnSegment2D({1, 1, 0}, {4, 5, 0}, {2.5, 3, 0}));
  // Raising the midpoint by 0.01 moves it 0.01 * 3 / 5 = 0.006 from the line, still beyond the
  // 0.001 tolerance.
  EXPECT_EQ(-1, PointOnSegment2D({1, 1, 0}, {4, 5, 0}, {2.5, 3.01, 0}));
  // A point-like segment holds only its own point.
  EXPECT_EQ(0, PointOnSegment2D({1, 1, 0}, {1.0005, 1, 0}, {1, 1, 0}));
  EXPECT_EQ(-1, PointOnSegment2D({1, 1, 0}, {1.0005, 1, 0}, {1.01, 1, 0}));
}

// 0 means parallel, 1 not parallel, and -1 that one of the lines is too short to have a direction.
// Opposite directions count as parallel, so 179.95 degrees is treated like 0.05.
TEST(Plane2dLines, LinesNotParallel) {
  const Point3d o = {0, 0, 0};
  struct Case {
    Point3d a1, b0, b1;
    int expected;
  } const cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, 0},       {{1, 0, 0}, {0, 1, 0}, {-1, 1, 0}, 0},
      {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, 1},       {{1, 0, 0}, {0, 0, 0}, Dir(0.05), 0},
      {{1, 0, 0}, {0, 0, 0}, Dir(0.2), 1},        {{1, 0, 0}, {0, 0, 0}, Dir(179.95), 0},
      {{0.0005, 0, 0}, {0, 0, 0}, {0, 1, 0}, -1}, {{1, 0, 0}, {3, 3, 0}, {3.001, 3, 0}, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, LinesNotParallel2D(o, c.a1, c.b0, c.b1, ParallelAngleTolerance)) << c.a1 << " " << c.b1;
  }
  // The tolerance is in radians: 5 degrees is about 0.087, below 0.1, so the lines count as
  // parallel. Read as degrees, 0.1 would refuse them.
  EXPECT_EQ(0, LinesNotParallel2D(o, {1, 0, 0}, o, Dir(5), 0.1));
}

// ---- Line/line intersections -----------------------------------------------

TEST(Plane2dIntersect, NearlyParallelLinesAreRefused) {
  const Point3d a0 = {0, 0, 0}, a1 = {100, 0, 0};
  const Point3d b0 = {50, 10, 0};
  struct Case {
    double deg;
    int expected;
  } const cases[] = {{0.05, -1}, {-0.05, -1}, {179.95, -1}, {0.2, 0}, {-0.2, 0}, {179.8, 0}};
  for (const Case& c : cases) {
    Point3d out = {7, 7, 7};
    // b1 lies 10 units from b0 at the given angle to the horizontal first line. At 0.2 degrees the
    // lines meet near x = -2815, far from both pairs of points, so small errors grow; hence the
    // looser 1e-6 below.
    const Point3d b1 = Along(b0, Dir(c.deg), 10);
    EXPECT_EQ(c.expected, IntersectLineLine2D(a0, a1, b0, b1, &out)) << c.deg;
    if (c.expected == 0) {
      ExpectPointNear(CramerIntersection(a0, a1, b0, b1), out, 1e-6);
    } else {
      // A refusal overwrites the output with the zero point instead of leaving the 7s, and the
      // tolerance of 0 demands it exactly.
      ExpectPointNear({0, 0, 0}, out, 0.0);
    }
  }
}

TEST(Plane2dIntersect, LineLineAgainstCramer) {
  // Each row is a0, a1, b0, b1 of two unbounded lines. The third pair meets near (21.43, -35.71),
  // outside both stretches between the given points.
  const Point3d lines[][4] = {
      {{0, 0, 0}, {10, 10, 0}, {0, 10, 0}, {10, 0, 0}},
      {{-3, 2, 0}, {5, 2.5, 0}, {1, -7, 0}, {1.2, 8, 0}},
      {{100, 200, 0}, {101, 203, 0}, {-50, 0, 0}, {-48, -1, 0}},
      {{0, 0, 0}, {0, 5, 0}, {2, 2, 0}, {3, 2, 0}},  // vertical and horizontal
  };
  for (const auto& l : lines) {
    Point3d out = {7, 7, 7};
    EXPECT_EQ(0, LineLineIntersect2D(l[0], l[1], l[2], l[3], 0.01, &out));
    ExpectPointNear(CramerIntersection(l[0], l[1], l[2], l[3]), out, 1e-8);
    // The two routines are separate entry points, so the result of the second is held against the
    // first as well as, through it, against Cramer's rule.
    Point3d by_kind = {7, 7, 7};
    EXPECT_EQ(0, LineLineIntersectByKind2D(l[0], l[1], l[2], l[3], &by_kind));
    ExpectPointNear(out, by_kind, 1e-8);
  }
  // Degenerate lines: -1 and the zero point.
  Point3d out = {7, 7, 7};
  EXPECT_EQ(-1, LineLineIntersect2D({1, 1, 0}, {1, 1.0005, 0}, {0, 0, 0}, {5, 1, 0}, 0.01, &out));
  ExpectPointNear({0, 0, 0}, out, 0.0);
}

TEST(Plane2dIntersect, OutputMayBeAnInput) {
  Point3d a0 = {0, 0, 0};
  EXPECT_EQ(0, IntersectLineLine2D(a0, {10, 10, 0}, {0, 10, 0}, {10, 0, 0}, &a0));
  ExpectPointNear({5, 5, 0}, a0);
  Point3d b1 = {5, -1, 0};
  // Clearing the output before reading the inputs would break this call: b1 would become (0, 0)
  // and the second line would run through (5, 1) and the origin, giving (0, 0) instead of (5, 0).
  EXPECT_EQ(0, LineLineIntersectByKind2D({0, 0, 0}, {10, 0, 0}, {5, 1, 0}, b1, &b1));
  ExpectPointNear({5, 0, 0}, b1);
}

TEST(Plane2dIntersect, BoundedVariants) {
  // The two expected codes belong to the two routines called below; they agree in every row,
  // including the 0.001 slack at the ends.
  struct Case {
    Point3d a0, a1, b0, b1;
    int on_segments, in_boxes;
    Point3d hit;
  } const cases[] = {
      {{0, 0, 0}, {10, 10, 0}, {0, 10, 0}, {10, 0, 0}, 0, 0, {5, 5, 0}},
      // The hit lies beyond the end of the second segment.
      {{0, 0, 0}, {10, 0, 0}, {12, -1, 0}, {12, 1, 0}, -1, -1, {}},
      // Just past the end of the second segment: within 0.001, so both accept it.
      {{0, 0, 0}, {10, 0, 0}, {10.0009, -1, 0}, {10.0009, 1, 0}, 0, 0, {10.0009, 0, 0}},
      {{0, 0, 0}, {10, 0, 0}, {10.002, -1, 0}, {10.002, 1, 0}, -1, -1, {}},
      // The hit is past the first segment only.
      {{0, 0, 0}, {1, 0, 0}, {5, 1, 0}, {5, -1, 0}, -1, -1, {}},
      // Parallel.
      {{0, 0, 0}, {10, 0, 0}, {0, 1, 0}, {10, 1, 0}, -1, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.b0 << " " << c.b1);
    Point3d out = {7, 7, 7};
    EXPECT_EQ(c.on_segments, LineLineIntersectOnSegments(c.a0, c.a1, c.b0, c.b1, ParallelAngleTolerance, &out));
    // A crossing that is rejected must not leak out: the lines of the second row meet at (12, 0),
    // yet the output has to be the zero point.
    ExpectPointNear(c.on_segments == 0 ? c.hit : Point3d{0, 0, 0}, out);
    out = {7, 7, 7};
    EXPECT_EQ(c.in_boxes, SegmentSegmentIntersect2D(c.a0, c.a1, c.b0, c.b1, &out));
    ExpectPointNear(c.in_boxes == 0 ? c.hit : Point3d{0, 0, 0}, out);
  }
}

TEST(Plane2dIntersect, ByKindOfLine) {
  // The codes are 0 for a hit, -2 when both lines are points, -3 or -4 when just the first or
  // second is, -5 for parallel lines or collinear stretches that are apart, and -6 for collinear
  // stretches that overlap or touch. Hits are not bounded by the given points: several rows meet
  // at (2, 5), beyond them. In the flat-slope row the true height at x = 5000 would be 2.5, but 0
  // is expected.
  struct Case {
    const char* what;
    Point3d a0, a1, b0, b1;
    int expected;
    Point3d hit;
  } const cases[] = {
      {"collinear overlapping", {0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {20, 0, 0}, -6, {}},
      {"collinear apart", {0, 0, 0}, {10, 0, 0}, {11, 0, 0}, {20, 0, 0}, -5, {}},
      {"collinear touching within 0.001", {0, 0, 0}, {10, 0, 0}, {10.0009, 0, 0}, {20, 0, 0}, -6, {}},
      {"collinear inside", {0, 0, 0}, {10, 0, 0}, {8, 0, 0}, {3, 0, 0}, -6, {}},
      {"collinear containing", {3, 0, 0}, {8, 0, 0}, {10, 0, 0}, {0, 0, 0}, -6, {}},
      {"horizontal parallel", {0, 0, 0}, {10, 0, 0}, {0, 0.002, 0}, {10, 0.002, 0}, -5, {}},
      {"vertical collinear", {1, 0, 0}, {1, 10, 0}, {1, -5, 0}, {1, 0.5, 0}, -6, {}},
      {"vertical collinear apart", {1, 0, 0}, {1, 10, 0}, {1, -5, 0}, {1, -1, 0}, -5, {}},
      {"vertical parallel", {1, 0, 0}, {1, 10, 0}, {2, 0, 0}, {2, 10, 0}, -5, {}},
      {"sloped collinear", {0, 0, 0}, {1, 2, 0}, {2, 4, 0}, {0.5, 1, 0}, -6, {}},
      {"sloped parallel", {0, 0, 0}, {1, 2, 0}, {0, 1, 0}, {1, 3, 0}, -5, {}},
      {"sloped collinear apart", {0, 0, 0}, {1, 2, 0}, {2, 4, 0}, {3, 6, 0}, -5, {}},
      {"horizontal x vertical", {0, 0, 0}, {10, 0, 0}, {5, 1, 0}, {5, -1, 0}, 0, {5, 0, 0}},
      {"vertical x horizontal", {5, 1, 0}, {5, -1, 0}, {0, 3, 0}, {10, 3, 0}, 0, {5, 3, 0}},
      {"vertical x sloped", {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {1, 3, 0}, 0, {2, 5, 0}},
      {"horizontal x sloped", {0, 5, 0}, {1, 5, 0}, {0, 1, 0}, {1, 3, 0}, 0, {2, 5, 0}},
      {"sloped x vertical", {0, 1, 0}, {1, 3, 0}, {2, 0, 0}, {2, 1, 0}, 0, {2, 5, 0}},
      {"sloped x horizontal", {0, 1, 0}, {1, 3, 0}, {0, 5, 0}, {1, 5, 0}, 0, {2, 5, 0}},
      {"sloped x sloped", {0, 0, 0}, {1, 2, 0}, {0, 3, 0}, {1, 1, 0}, 0, {0.75, 1.5, 0}},
      // A long, barely sloped line counts as horizontal at the height of its start.
      {"flat slope", {0, 0, 0}, {10000, 5, 0}, {5000, -1, 0}, {5000, 1, 0}, 0, {5000, 0, 0}},
      {"both points", {1, 1, 0}, {1, 1.0005, 0}, {3, 3, 0}, {3, 3, 0}, -2, {}},
      {"first a point", {1, 1, 0}, {1.0005, 1, 0}, {0, 0, 0}, {5, 1, 0}, -3, {}},
      {"second a point", {0, 0, 0}, {5, 1, 0}, {1, 1, 0}, {1.0005, 1, 0}, -4, {}},
  };
  for (const Case& c : cases) {
    Point3d out = {7, 7, 7};
    EXPECT_EQ(c.expected, LineLineIntersectByKind2D(c.a0, c.a1, c.b0, c.b1, &out)) << c.what;
    // Rows with an error code leave `hit` empty, which is the zero point, so this also checks that
    // a failure replaces the 7s.
    ExpectPointNear(c.hit, out);
  }
}

// The first line is unbounded, so (5, 0) is a hit although that segment ends at x = 1. The second
// segment has a slack of 0.001: ending 0.0009 above the line still counts, and the hit is the
// crossing (5, 0), not the segment's end.
TEST(Plane2dIntersect, SegmentIntersectionBoundsOnlyTheSecondSegment) {
  struct Case {
    Point3d a0, a1, b0, b1;
    int expected;
    Point3d hit;
  } const cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {5, 1, 0}, {5, -1, 0}, 0, {5, 0, 0}},
      {{0, 0, 0}, {1, 0, 0}, {5, 2, 0}, {5, 1, 0}, -1, {}},
      {{0, 0, 0}, {1, 0, 0}, {5, 2, 0}, {5, 0.0009, 0}, 0, {5, 0, 0}},
      {{0, 0, 0}, {1, 1, 0}, {-4, 0, 0}, {-4, -10, 0}, 0, {-4, -4, 0}},
      // Codes of the line routine are passed on.
      {{0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {20, 0, 0}, -6, {}},
      {{0, 0, 0}, {10, 0, 0}, {0, 1, 0}, {20, 1, 0}, -5, {}},
      {{0, 0, 0}, {10, 0, 0}, {3, 3, 0}, {3, 3, 0}, -4, {}},
  };
  for (const Case& c : cases) {
    Point3d out = {7, 7, 7};
    EXPECT_EQ(c.expected, SegmentIntersection2D(c.a0, c.a1, c.b0, c.b1, &out)) << c.b0;
    ExpectPointNear(c.hit, out);
  }
}

// ---- Offsets and tangents --------------------------------------------------

TEST(Plane2dTangents, Offsets) {
  // The offset is (v.y, -v.x) scaled to `len`, a quarter turn clockwise: (3, 4) with 10 gives (8,
  // -6). A negative length flips the side. The vector's z does not count towards its length, so
  // (0, 0, 3) fails in both routines.
  struct Case {
    Point3d v;
    double len;
    int perpendicular, turned;
    Point3d expected;  // x and y written, z kept
  } const cases[] = {
      {{1, 0, 0}, 2, 0, 0, {0, -2, 5}},
      {{0, 3, 0}, 2, 0, 0, {2, 0, 5}},
      {{3, 4, 0}, 10, 0, 0, {8, -6, 5}},
      {{-3, -4, 0}, -5, 0, 0, {4, -3, 5}},
      // Short vectors fail only the tolerance test; 0.001 itself is too short.
      {{0.0005, 0, 0}, 2, -1, 0, {0, -2, 5}},
      {{0, 0.001, 0}, 2, -1, 0, {2, 0, 5}},
      {{0, 0, 3}, 2, -1, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v);
    Point3d out = {7, 7, 5};
    EXPECT_EQ(c.perpendicular, PerpendicularOffset2D(c.v, c.len, &out));
    // On failure the output stays untouched, unlike the intersection routines, which set it to
    // zero.
    ExpectPointNear(c.perpendicular == 0 ? c.expected : Point3d{7, 7, 5}, out);
    out = {7, 7, 5};
    EXPECT_EQ(c.turned, TurnedOffset2D(c.v, c.len, &out));
    ExpectPointNear(c.turned == 0 ? c.expected : Point3d{7, 7, 5}, out);
  }
}

TEST(Plane2dTangents, TangentPointsFromAnOutsidePoint) {
  struct Case {
    Point3d centre;
    double r;
    Point3d p;
  } const cases[] = {
      {{0, 0, 0}, 1, {2, 0, 0}},       {{1, 2, 9}, 1.5, {-4, 3, 9}},
      {{0, 0, 0}, 1, {0, 5, 0}},   // straight above: solved for x first
      {{3, 3, 0}, 2, {3, -1, 0}},  // straight below
      {{0, 0, 0}, 1, {0.0005, -3, 0}}, {{-2, 1, 0}, 0.5, {10, 20, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.centre << " r " << c.r << " " << c.p);
    Point3d t1 = {7, 7, 7}, t2 = {7, 7, 7};
    // ASSERT stops the test at a failure, because the checks below make sense just for points that
    // were really computed.
    ASSERT_EQ(0, CircleTangentPoints2D(c.centre, c.r, c.p, &t1, &t2));
    for (const Point3d& t : {t1, t2}) {
      // On the circle, and the radius is perpendicular to the tangent.
      EXPECT_NEAR(c.r, std::hypot(t.x - c.centre.x, t.y - c.centre.y), 1e-9);
      // This is the dot product of the radius and the tangent direction, which is zero when they
      // are perpendicular.
      EXPECT_NEAR(0.0, (t.x - c.centre.x) * (t.x - c.p.x) + (t.y - c.centre.y) * (t.y - c.p.y), 1e-9);
      EXPECT_EQ(0.0, t.z);
    }
    // The order of the two points is part of the contract: the higher y comes first, or the larger
    // x when p is within 0.001 of straight above or below the centre.
    if (std::fabs(c.p.x - c.centre.x) > 0.001) {
      EXPECT_GT(t1.y, t2.y);
    } else {
      EXPECT_GT(t1.x, t2.x);
    }
  }
  Point3d t1, t2;
  ASSERT_EQ(0, CircleTangentPoints2D({0, 0, 0}, 1, {2, 0, 0}, &t1, &t2));
  // The tangent points lie at x = r * r / distance = 1 / 2, and y follows from the circle as
  // sqrt(1 - 0.25).
  ExpectPointNear({0.5, std::sqrt(0.75), 0}, t1);
  ExpectPointNear({0.5, -std::sqrt(0.75), 0}, t2);
}

TEST(Plane2dTangents, NoTangentPointsFromInsideOrOnTheCircle) {
  struct Case {
    Point3d centre;
    double r;
    Point3d p;
  } const cases[] = {
      {{0, 0, 0}, 1, {1, 0, 0}},       // on the circle
      {{0, 0, 0}, 1, {1.0004, 0, 0}},  // within 0.001 of r squared
      {{0, 0, 0}, 1, {0.2, 0.3, 0}},   // inside
      {{0, 0, 0}, 0.001, {5, 5, 0}},   // radius too small
      {{0, 0, 0}, 0, {5, 5, 0}},
  };
  for (const Case& c : cases) {
    // Different start values show that each output keeps its own x and y when the call fails.
    Point3d t1 = {7, 7, 7}, t2 = {8, 8, 8};
    EXPECT_EQ(-1, CircleTangentPoints2D(c.centre, c.r, c.p, &t1, &t2)) << c.p;
    // Even on failure z is set to 0 while x and y stay as they were, so a caller must go by the
    // return code and not by the points.
    ExpectPointNear({7, 7, 0}, t1, 0.0);
    ExpectPointNear({8, 8, 0}, t2, 0.0);
  }
}

}  // namespace
