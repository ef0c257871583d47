// Bends and fillets between two ends.
#include "geometry/bend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "geometry_test_support.h"

namespace {

using namespace geomtest;

constexpr Point3d kUntouched = {77, 88, 99};

// A rigid placement: rotation about a unit axis (Rodrigues) and a shift, so
// that a configuration drawn in the XY plane can be checked in any plane.
struct Placement {
  Point3d axis;
  double angle;
  Point3d shift;

  Point3d Dir(const Point3d& v) const {
    const Point3d k = Unit(axis);
    const double c = std::cos(angle), s = std::sin(angle);
    return Add(Add(Mul(v, c), Mul(Cross(k, v), s)), Mul(k, Dot(k, v) * (1 - c)));
  }
  Point3d Pt(const Point3d& p) const { return Add(Dir(p), shift); }
};

const Placement kPlacements[] = {
    {{0, 0, 1}, 0.0, {0, 0, 0}},         // the XY plane itself
    {{1, 2, 3}, 0.7, {10, -20, 30}},     // a tilted plane off the origin
    {{1, 0, 0}, M_PI / 2, {0, 5, 0}},    // the XZ plane
    {{0, 1, 0}, -M_PI / 2, {-3, 0, 8}},  // the YZ plane
    {{-2, 1, 0.5}, 2.5, {100, 200, -50}},
};

// Counter-clockwise turn from a to b in (0, 2pi], full precision.
double TurnCCW(double a, double b) {
  double d = std::fmod(b - a, 2 * M_PI);
  if (d <= 0) d += 2 * M_PI;
  return d;
}

// ---- Plane frame, offsets and points on lines ---------------------------------

TEST(BendFrame, PlaneFrameTurnsBothDirectionsIntoXY) {
  const Point3d pairs[][2] = {
      {{1, 0, 0}, {0, 1, 0}},  {{0, 1, 0}, {1, 0, 0}},         {{1, 2, 3}, {-3, 1, 2}},
      {{0, 0, 1}, {1, 0, 0}},  {{0.002, 0, 0}, {0, 0.002, 0}},  // short directions
      {{1, 0, 0}, {-1, 0, 0}},                                  // opposite: a frame all the same
  };
  for (const auto& p : pairs) {
    Matrix4d to, from;
    ASSERT_EQ(0, PlaneFrameOfDirections(p[0], p[1], &to, &from)) << p[0] << p[1];
    Point3d a, b;
    MultiplyPointMatrix(p[0], to, &a);
    MultiplyPointMatrix(p[1], to, &b);
    EXPECT_NEAR(0.0, a.z, 1e-12) << p[0] << p[1];
    EXPECT_NEAR(0.0, b.z, 1e-12) << p[0] << p[1];
    // Lengths are kept, and the frame's +Z is d1 x d2 where that is defined.
    EXPECT_NEAR(Norm(p[0]), Norm(a), 1e-12);
    const Point3d n = Cross(p[0], p[1]);
    if (Norm(n) > 0) {
      Point3d nz;
      MultiplyPointMatrix(Unit(n), to, &nz);
      ExpectPointNear({0, 0, 1}, nz, 1e-9);
    }
    Point3d back;
    MultiplyPointMatrix(a, from, &back);
    ExpectPointNear(p[0], back, 1e-12);
  }
  Matrix4d to = UnitMatrix, from = UnitMatrix;
  to.m[0][0] = 5;
  EXPECT_EQ(-1, PlaneFrameOfDirections({1, 0, 0}, {1.0009, 0.0009, -0.0009}, &to, &from));
  EXPECT_EQ(5.0, to.m[0][0]);  // not written
}

TEST(BendFrame, OffsetSegmentBothSides) {
  struct Case {
    Point3d a, b;
    double distance;
    int result;
    Point3d la, lb, ra, rb;
  } const cases[] = {
      {{0, 0, 5}, {10, 0, 5}, 2, 0, {0, 2, 0}, {10, 2, 0}, {0, -2, 0}, {10, -2, 0}},
      {{1, 1, 0}, {1, 4, 0}, 1, 0, {0, 1, 0}, {0, 4, 0}, {2, 1, 0}, {2, 4, 0}},
      {{0, 0, 0}, {3, 4, 0}, 5, 0, {-4, 3, 0}, {-1, 7, 0}, {4, -3, 0}, {7, 1, 0}},
      {{0, 0, 0}, {10, 0, 0}, 0.001, -1, kUntouched, kUntouched, kUntouched, kUntouched},
      {{0, 0, 0}, {10, 0, 0}, -3, -1, kUntouched, kUntouched, kUntouched, kUntouched},
      {{2, 2, 0}, {2.0009, 1.9991, 9}, 3, -1, kUntouched, kUntouched, kUntouched, kUntouched},
  };
  for (const Case& c : cases) {
    Point3d la = kUntouched, lb = kUntouched, ra = kUntouched, rb = kUntouched;
    EXPECT_EQ(c.result, OffsetSegmentBothSides2D(c.a, c.b, c.distance, &la, &lb, &ra, &rb))
        << c.a << c.b << " " << c.distance;
    ExpectPointNear(c.la, la);
    ExpectPointNear(c.lb, lb);
    ExpectPointNear(c.ra, ra);
    ExpectPointNear(c.rb, rb);
  }
}

TEST(BendFrame, PointOnLine2D) {
  struct Case {
    Point3d a, b, q;
    int expected;
  } const cases[] = {
      {{0, 0, 0}, {10, 0, 0}, {50, 0.0009, 0}, 0},                                          // beyond the ends: a line
      {{0, 0, 0}, {10, 0, 0}, {5, 0.0011, 0}, -1}, {{0, 0, 0}, {10, 0, 0}, {5, 0, 99}, 0},  // z is not read
      {{0, 0, 0}, {10, 10, 0}, {-3, -3, 0}, 0},    {{1, 1, 0}, {1.0005, 1, 0}, {1, 1.0009, 0}, 0},  // q equals a
      {{1, 1, 0}, {1.0005, 1, 0}, {7, 7, 0}, -1},                                                   // a equals b
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, PointOnLine2D(c.a, c.b, c.q)) << c.q;
}

// ---- Trimming to the corner and 2D fillets -----------------------------------

TEST(BendTrim, TrimSegmentsToCorner) {
  struct Case {
    const char* what;
    Point3d a0, a1, b0, b1, pick_a, pick_b;
    int do_b;
    int flags;
    Point3d oa0, oa1, ob0, ob1;
  } const cases[] = {
      {"segments short of the corner",
       {0, 0, 0},
       {5, 0, 0},
       {10, 2, 0},
       {10, 8, 0},
       {1, 0, 0},
       {10, 5, 0},
       1,
       2 | 4,
       {0, 0, 0},
       {10, 0, 0},
       {10, 0, 0},
       {10, 8, 0}},
      {"crossing segments",
       {-5, 0, 0},
       {5, 0, 0},
       {0, -5, 0},
       {0, 5, 0},
       {3, 0, 0},
       {0, -2, 0},
       1,
       1 | 8,
       {0, 0, 0},
       {5, 0, 0},
       {0, -5, 0},
       {0, 0, 0}},
      {"picks off the lines",
       {-5, 0, 0},
       {5, 0, 0},
       {0, -5, 0},
       {0, 5, 0},
       {-3, 2, 0},
       {1, 4, 0},
       1,
       2 | 4,
       {-5, 0, 0},
       {0, 0, 0},
       {0, 0, 0},
       {0, 5, 0}},
      {"B left alone",
       {-5, 0, 0},
       {5, 0, 0},
       {0, -5, 0},
       {0, 5, 0},
       {3, 0, 0},
       {0, -2, 0},
       0,
       1,
       {0, 0, 0},
       {5, 0, 0},
       {0, -5, 0},
       {0, 5, 0}},
      {"z follows the input segment",
       {0, 0, 0},
       {5, 0, 10},
       {10, 2, 3},
       {10, 8, 3},
       {1, 0, 0},
       {10, 5, 0},
       1,
       2 | 4,
       {0, 0, 0},
       {10, 0, 20},
       {10, 0, 3},
       {10, 8, 3}},
      // The corner lies beyond the kept end: the moved end is the corner
      // itself, with z from the line's extension behind that end.
      {"corner behind the kept end",
       {0, 0, 0},
       {10, 0, 10},
       {-5, 2, 0},
       {-5, 8, 0},
       {-8, 0, 0},
       {-5, 5, 0},
       1,
       2 | 4,
       {0, 0, 0},
       {-5, 0, -5},
       {-5, 0, 0},
       {-5, 8, 0}},
      {"parallel lines",
       {0, 0, 1},
       {10, 0, 2},
       {0, 5, 3},
       {10, 5, 4},
       {1, 0, 0},
       {1, 5, 0},
       1,
       -1,
       {0, 0, 1},
       {10, 0, 2},
       {0, 5, 3},
       {10, 5, 4}},
  };
  for (const Case& c : cases) {
    Point3d oa0 = kUntouched, oa1 = kUntouched, ob0 = kUntouched, ob1 = kUntouched;
    EXPECT_EQ(c.flags,
              TrimSegmentsToCorner2D(c.a0, c.a1, c.b0, c.b1, c.pick_a, c.pick_b, c.do_b, &oa0, &oa1, &ob0, &ob1))
        << c.what;
    SCOPED_TRACE(c.what);
    ExpectPointNear(c.oa0, oa0);
    ExpectPointNear(c.oa1, oa1);
    ExpectPointNear(c.ob0, ob0);
    ExpectPointNear(c.ob1, ob1);
  }
  // The outputs may be the inputs themselves.
  Point3d a0 = {0, 0, 0}, a1 = {5, 0, 0}, b0 = {10, 2, 0}, b1 = {10, 8, 0};
  EXPECT_EQ(6, TrimSegmentsToCorner2D(a0, a1, b0, b1, {1, 0, 0}, {10, 5, 0}, 1, &a0, &a1, &b0, &b1));
  ExpectPointNear({0, 0, 0}, a0);
  ExpectPointNear({10, 0, 0}, a1);
  ExpectPointNear({10, 0, 0}, b0);
  ExpectPointNear({10, 8, 0}, b1);
}

TEST(BendTrim, FilletTwoSegments) {
  const Point3d a0 = {-10, 0, 0}, a1 = {-5, 0, 10}, b0 = {0, 5, 0}, b1 = {0, 10, 0};
  const Point3d pa = {-8, 0, 0}, pb = {0, 8, 0};
  struct Case {
    double radius;
    int result;
    Point3d centre, ta, tb, oa0, oa1, ob0, ob1;
  } const cases[] = {
      // Radius 0: the corner is the centre and both tangent points.
      {0.0, 15, {0, 0, 20}, {0, 0, 20}, {0, 0, 0}, a0, {0, 0, 20}, {0, 0, 0}, b1},
      {0.0009, 15, {0, 0, 20}, {0, 0, 20}, {0, 0, 0}, a0, {0, 0, 20}, {0, 0, 0}, b1},
      // z of the tangent points follows each input segment; the centre
      // takes tangent A's.
      {5.0, 15, {-5, 5, 10}, {-5, 0, 10}, {0, 5, 0}, a0, {-5, 0, 10}, {0, 5, 0}, b1},
      {2.0, 15, {-2, 2, 16}, {-2, 0, 16}, {0, 2, 0}, a0, {-2, 0, 16}, {0, 2, 0}, b1},
      // Larger than the trimmed legs allow: no pair of offset lines meets.
      {50.0, -1, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched},
      {-5.0, -2, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched},
  };
  for (const Case& c : cases) {
    Point3d oa0 = kUntouched, oa1 = kUntouched, ob0 = kUntouched, ob1 = kUntouched;
    Point3d centre = kUntouched, ta = kUntouched, tb = kUntouched;
    EXPECT_EQ(c.result,
              FilletTwoSegments2D(a0, a1, b0, b1, pa, pb, c.radius, &oa0, &oa1, &ob0, &ob1, &centre, &ta, &tb))
        << c.radius;
    SCOPED_TRACE(c.radius);
    ExpectPointNear(c.centre, centre);
    ExpectPointNear(c.ta, ta);
    ExpectPointNear(c.tb, tb);
    ExpectPointNear(c.oa0, oa0);
    ExpectPointNear(c.oa1, oa1);
    ExpectPointNear(c.ob0, ob0);
    ExpectPointNear(c.ob1, ob1);
  }
  // Parallel segments report the parallel code at radius 0.
  Point3d oa0, oa1, ob0, ob1, centre, ta, tb;
  EXPECT_EQ(-1, FilletTwoSegments2D({0, 0, 0}, {10, 0, 0}, {0, 5, 0}, {10, 5, 0}, {1, 0, 0}, {1, 5, 0}, 0.0, &oa0, &oa1,
                                    &ob0, &ob1, &centre, &ta, &tb));
}

TEST(BendTrim, FilletArcTurnsCounterClockwiseAtMostAHalfTurn) {
  // Two legs meeting at the origin at several angles, given in both orders:
  // the arc from tangent A to tangent B always turns counter-clockwise by
  // the turn between the legs, and both tangent points lie at the radius
  // from the centre, as feet on their legs.
  for (double deg : {30.0, 60.0, 90.0, 135.0, 170.0}) {
    const double t = deg * M_PI / 180;
    const Point3d d1 = {1, 0, 0}, d2 = {std::cos(t), std::sin(t), 0};
    const Point3d p1 = Mul(d1, -40), q1 = Mul(d1, -20);  // leg 1 before the corner
    const Point3d p2 = Mul(d2, 40), q2 = Mul(d2, 20);    // leg 2 after it
    const double r = 3;
    for (int swap = 0; swap < 2; ++swap) {
      Point3d oa0, oa1, ob0, ob1, c, ta, tb;
      const int flags = swap == 0
                            ? FilletTwoSegments2D(p1, q1, p2, q2, p1, p2, r, &oa0, &oa1, &ob0, &ob1, &c, &ta, &tb)
                            : FilletTwoSegments2D(p2, q2, p1, q1, p2, p1, r, &oa0, &oa1, &ob0, &ob1, &c, &ta, &tb);
      ASSERT_EQ(15, flags) << deg << " " << swap;
      EXPECT_NEAR(r, Dist(c, ta), 1e-9) << deg;
      EXPECT_NEAR(r, Dist(c, tb), 1e-9) << deg;
      // ta is on leg 1 and tb on leg 2 whatever the order of the input.
      EXPECT_NEAR(0.0, DistanceFromLine(ta, p1, d1), 1e-9) << deg << " " << swap;
      EXPECT_NEAR(0.0, DistanceFromLine(tb, p2, d2), 1e-9) << deg << " " << swap;
      EXPECT_NEAR(0.0, Dot(Sub(ta, c), d1), 1e-9) << deg;
      EXPECT_NEAR(0.0, Dot(Sub(tb, c), d2), 1e-9) << deg;
      const double turn = TurnCCW(std::atan2(ta.y - c.y, ta.x - c.x), std::atan2(tb.y - c.y, tb.x - c.x));
      EXPECT_NEAR(t, turn, 1e-9) << deg << " " << swap;
      // Tangent distance from the corner: r tan(turn / 2).
      EXPECT_NEAR(r * std::tan(t / 2), Norm(ta), 1e-9) << deg;
    }
  }
}

// ---- Bend between two ends ----------------------------------------------------

struct BendResult {
  int code = 99;
  Point3d centre = kUntouched, t1 = kUntouched, t2 = kUntouched;
  double a0 = -99, a1 = -99;
  Point3d x = kUntouched, y = kUntouched;
  double rise = -99, radius = -99;
};

BendResult Bend(const Point3d& p1, const Point3d& d1, const Point3d& p2, const Point3d& d2, double radius) {
  BendResult b;
  b.code =
      BendBetweenEnds(p1, d1, p2, d2, radius, &b.centre, &b.t1, &b.t2, &b.a0, &b.a1, &b.x, &b.y, &b.rise, &b.radius);
  return b;
}

TEST(BendBetweenEnds, LargestBendStartsAtTheNearerEnd) {
  // End 1 is 100 before the corner, end 2 300 after it: the largest bend
  // starts at P1 itself and ends 100 from the corner along line 2.
  const BendResult b = Bend({-100, 0, 0}, {1, 0, 0}, {0, 300, 0}, {0, 1, 0}, 0.0);
  ASSERT_EQ(0, b.code);
  EXPECT_NEAR(100.0, b.radius, 1e-9);
  ExpectPointNear({-100, 0, 0}, b.t1, 1e-9);
  ExpectPointNear({0, 100, 0}, b.t2, 1e-9);
  ExpectPointNear({-100, 100, 0}, b.centre, 1e-9);
  EXPECT_NEAR(-M_PI / 2, b.a0, 1e-9);
  EXPECT_NEAR(0.0, b.a1, 1e-9);
  ExpectPointNear({1, 0, 0}, b.x, 1e-12);
  ExpectPointNear({0, 1, 0}, b.y, 1e-12);
  EXPECT_NEAR(0.0, b.rise, 1e-12);
}

TEST(BendBetweenEnds, ArcIsTangentToBothLegsInAnyPlane) {
  struct Case {
    double turn_deg, k, l, requested, used;
  } const cases[] = {
      {90, 100, 300, 0, 100},  // largest: min(K, L) / tan(turn / 2)
      {90, 300, 100, 0, 100},
      {90, 100, 300, 30, 30},    // a radius that fits is used
      {90, 100, 300, 150, 100},  // one that does not is replaced by the largest
      {60, 50, 80, 0, 50 / std::tan(M_PI / 6)},
      {60, 50, 80, 20, 20},
      {150, 40, 40, 0, 40 / std::tan(75 * M_PI / 180)},
      {30, 200, 120, 0, 120 / std::tan(M_PI / 12)},
      {120, 10, 10, -5, 10 / std::tan(M_PI / 3)},  // a negative radius asks for the largest
  };
  for (const Placement& pl : kPlacements) {
    for (const Case& c : cases) {
      const double t = c.turn_deg * M_PI / 180;
      const Point3d corner = pl.Pt({0, 0, 0});
      const Point3d d1 = pl.Dir({1, 0, 0}), d2 = pl.Dir({std::cos(t), std::sin(t), 0});
      const Point3d p1 = Sub(corner, Mul(d1, c.k)), p2 = Add(corner, Mul(d2, c.l));
      const BendResult b = Bend(p1, d1, p2, d2, c.requested);
      SCOPED_TRACE(::testing::Message() << "turn " << c.turn_deg << " K " << c.k << " L " << c.l << " r " << c.requested
                                        << " axis " << pl.axis);
      ASSERT_EQ(0, b.code);
      EXPECT_NEAR(c.used, b.radius, 1e-7);
      // Tangent points on the legs, at the radius from the centre, with the
      // radius perpendicular to the leg.
      EXPECT_NEAR(0.0, DistanceFromLine(b.t1, p1, d1), 1e-8);
      EXPECT_NEAR(0.0, DistanceFromLine(b.t2, p2, d2), 1e-8);
      EXPECT_NEAR(b.radius, Dist(b.centre, b.t1), 1e-8);
      EXPECT_NEAR(b.radius, Dist(b.centre, b.t2), 1e-8);
      EXPECT_NEAR(0.0, Dot(Sub(b.t1, b.centre), d1), 1e-8);
      EXPECT_NEAR(0.0, Dot(Sub(b.t2, b.centre), d2), 1e-8);
      // Both at the tangent distance from the corner, on the right side.
      const double tangent = b.radius * std::tan(t / 2);
      ExpectPointNear(Sub(corner, Mul(d1, tangent)), b.t1, 1e-7);
      ExpectPointNear(Add(corner, Mul(d2, tangent)), b.t2, 1e-7);
      // The frame axes span the bend plane; the angles place the tangent
      // points; the arc turns counter-clockwise by the turn of the legs.
      const Point3d n = Unit(Cross(d1, d2));
      EXPECT_NEAR(0.0, Dot(b.x, n), 1e-12);
      EXPECT_NEAR(0.0, Dot(b.y, n), 1e-12);
      ExpectPointNear(n, Cross(b.x, b.y), 1e-12);
      const auto on_arc = [&](double a) {
        return Add(b.centre, Add(Mul(b.x, b.radius * std::cos(a)), Mul(b.y, b.radius * std::sin(a))));
      };
      ExpectPointNear(b.t1, on_arc(b.a0), 1e-7);
      ExpectPointNear(b.t2, on_arc(b.a1), 1e-7);
      EXPECT_NEAR(t, TurnCCW(b.a0, b.a1), 1e-9);
      EXPECT_LE(TurnCCW(b.a0, b.a1), M_PI);
      EXPECT_NEAR(0.0, b.rise, 1e-9);
    }
  }
}

TEST(BendBetweenEnds, PathClimbsWithItsLength) {
  // A 90 degree bend of radius 10 whose lead-in, arc and lead-out have the
  // same plan length (10 pi / 2 each); end 2 lies 100 higher across the
  // bend plane. T1 is a third of the way up, T2 two thirds.
  const double r = 10, leg = r + r * M_PI / 2;
  for (const Placement& pl : kPlacements) {
    const Point3d corner = pl.Pt({0, 0, 0});
    const Point3d d1 = pl.Dir({1, 0, 0}), d2 = pl.Dir({0, 1, 0}), up = pl.Dir({0, 0, 1});
    const Point3d p1 = Sub(corner, Mul(d1, leg));
    const Point3d p2 = Add(Add(corner, Mul(d2, leg)), Mul(up, 100));
    const BendResult b = Bend(p1, d1, p2, d2, r);
    SCOPED_TRACE(::testing::Message() << "axis " << pl.axis);
    ASSERT_EQ(0, b.code);
    EXPECT_NEAR(r, b.radius, 1e-9);
    EXPECT_NEAR(100.0 / 3, Dot(Sub(b.t1, p1), up), 1e-6);
    EXPECT_NEAR(200.0 / 3, Dot(Sub(b.t2, p1), up), 1e-6);
    EXPECT_NEAR(100.0 / 3, b.rise, 1e-6);
    EXPECT_NEAR(100.0 / 3, Dot(Sub(b.centre, p1), up), 1e-6);
    // In plan the bend is the flat one.
    ExpectPointNear(Add(Sub(corner, Mul(d1, r)), Mul(up, 100.0 / 3)), b.t1, 1e-6);
    ExpectPointNear(Add(Add(corner, Mul(d2, r)), Mul(up, 200.0 / 3)), b.t2, 1e-6);
  }
}

TEST(BendBetweenEnds, Failures) {
  struct Case {
    const char* what;
    Point3d p1, d1, p2, d2;
    double radius;
    int code;
    double used;
  } const cases[] = {
      {"equal directions", {0, 0, 0}, {1, 0, 0}, {10, 5, 0}, {1.0005, 0, 0}, 0, -1, 0},
      {"opposite directions", {0, 0, 0}, {1, 0, 0}, {10, 5, 0}, {-1, 0, 0}, 0, -3, 0},
      {"both ends at the corner", {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, 0, -2, 0},
      {"end 1 at the corner", {0, 0, 0}, {1, 0, 0}, {0, 50, 0}, {0, 1, 0}, 0, -2, 0},
  };
  for (const Case& c : cases) {
    const BendResult b = Bend(c.p1, c.d1, c.p2, c.d2, c.radius);
    EXPECT_EQ(c.code, b.code) << c.what;
    EXPECT_NEAR(c.used, b.radius, 1e-12) << c.what;
  }
}

// ---- Fillet by offsets --------------------------------------------------------

struct FilletResult {
  int code = 99;
  Point3d centre = kUntouched, t1 = kUntouched, t2 = kUntouched, corner = kUntouched;
};

FilletResult Fillet(const Point3d& p1, const Point3d& d1, const Point3d& p2, const Point3d& d2, double a, double b) {
  FilletResult f;
  f.code = FilletByOffsets(p1, d1, p2, d2, a, b, &f.centre, &f.t1, &f.t2, &f.corner);
  return f;
}

TEST(FilletByOffsets, CentreAtTheOffsetsFromBothLines) {
  struct Case {
    double turn_deg, k, l, a, b;
  } const cases[] = {
      {90, 100, 100, 10, 20}, {90, 30, 300, 25, 5}, {45, 80, 60, 7, 7}, {135, 200, 200, 12, 3}, {20, 500, 400, 4, 9},
  };
  for (const Placement& pl : kPlacements) {
    for (const Case& c : cases) {
      const double t = c.turn_deg * M_PI / 180;
      const Point3d corner = pl.Pt({0, 0, 0});
      const Point3d d1 = pl.Dir({1, 0, 0}), d2 = pl.Dir({std::cos(t), std::sin(t), 0});
      const Point3d left = pl.Dir({0, 1, 0});  // the inner side of a left turn
      const Point3d p1 = Sub(corner, Mul(d1, c.k)), p2 = Add(corner, Mul(d2, c.l));
      SCOPED_TRACE(::testing::Message() << "turn " << c.turn_deg << " a " << c.a << " b " << c.b << " axis "
                                        << pl.axis);
      const FilletResult f = Fillet(p1, d1, p2, d2, c.a, c.b);
      ASSERT_EQ(0, f.code);
      EXPECT_NEAR(c.a, DistanceFromLine(f.centre, p1, d1), 1e-8);
      EXPECT_NEAR(c.b, DistanceFromLine(f.centre, p2, d2), 1e-8);
      EXPECT_GT(Dot(Sub(f.centre, p1), left), 0.0);
      // The feet on the lines, and the corner on both.
      EXPECT_NEAR(0.0, DistanceFromLine(f.t1, p1, d1), 1e-8);
      EXPECT_NEAR(0.0, DistanceFromLine(f.t2, p2, d2), 1e-8);
      EXPECT_NEAR(c.a, Dist(f.centre, f.t1), 1e-8);
      EXPECT_NEAR(c.b, Dist(f.centre, f.t2), 1e-8);
      ExpectPointNear(corner, f.corner, 1e-8);
    }
  }
  // The plain right angle in numbers; the corner output may be absent.
  Point3d centre, t1, t2;
  ASSERT_EQ(0, FilletByOffsets({-100, 0, 0}, {1, 0, 0}, {0, 100, 0}, {0, 1, 0}, 10, 20, &centre, &t1, &t2, nullptr));
  ExpectPointNear({-20, 10, 0}, centre);
  ExpectPointNear({-20, 0, 0}, t1);
  ExpectPointNear({0, 10, 0}, t2);
}

TEST(FilletByOffsets, Failures) {
  struct Case {
    const char* what;
    Point3d p1, d1, p2, d2;
    double a, b;
    int code;
  } const cases[] = {
      {"equal directions", {0, 0, 0}, {1, 0, 0}, {10, 5, 0}, {1, 0.0009, 0}, 5, 5, -1},
      {"equal unit directions", {0, 0, 0}, {1, 0, 0}, {10, 5, 0}, {2, 0, 0}, 5, 5, -5},
      {"parallel lines", {0, 0, 0}, {1, 0, 0}, {10, 5, 0}, {-1, 0, 0}, 5, 5, -2},
      {"corner behind end 1", {50, 0, 0}, {1, 0, 0}, {0, 100, 0}, {0, 1, 0}, 5, 5, -6},
      {"corner ahead of end 2", {-50, 0, 0}, {1, 0, 0}, {0, -100, 0}, {0, 1, 0}, 5, 5, -6},
      {"offset too small", {-50, 0, 0}, {1, 0, 0}, {0, 100, 0}, {0, 1, 0}, 0.001, 5, -3},
      {"end on the corner", {0, 0, 0}, {1, 0, 0}, {0, 100, 0}, {0, 1, 0}, 5, 5, -3},
      {"offsets beyond the legs", {-100, 0, 0}, {1, 0, 0}, {0, 100, 0}, {0, 1, 0}, 200, 20, -4},
  };
  for (const Case& c : cases) {
    const FilletResult f = Fillet(c.p1, c.d1, c.p2, c.d2, c.a, c.b);
    EXPECT_EQ(c.code, f.code) << c.what;
    SCOPED_TRACE(c.what);
    ExpectPointNear(kUntouched, f.centre);
    ExpectPointNear(kUntouched, f.t1);
    ExpectPointNear(kUntouched, f.corner);
  }
}

// ---- Rising arc points --------------------------------------------------------

constexpr double kRingStep = 6.283185308 / 45;

TEST(RisingArcPoints, PointCounts) {
  struct Case {
    double start, end, step;
    int count;
  } const cases[] = {
      {0, 6.283185308, kRingStep, 47},  // the division gives exactly 45
      {0, 6.283185307179586, kRingStep, 46},
      {1.5, 1.5, kRingStep, 2},
      {0, 1.570796327, kRingStep, 13},
      {4.712388981, 1.570796327, kRingStep, 24},  // across 0: a half turn
      {0, 1, 2, 2},
  };
  for (const Case& c : cases) {
    Point3d points[kRisingArcMaxPoints];
    int count = -1;
    EXPECT_EQ(0, RisingArcPoints({0, 0, 0}, c.start, c.end, 1, {1, 0, 0}, {0, 0, 1}, 0, c.step, &count, points));
    EXPECT_EQ(c.count, count) << c.start << " " << c.end;
  }
  EXPECT_EQ(0.13962634017777778, kRingStep);
}

TEST(RisingArcPoints, PointsLieOnTheRisingCircle) {
  struct Case {
    Point3d centre, u, w;
    double start, end, r, rise;
  } const cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0, 6.283185308, 5, 0},
      {{10, -5, 3}, {0, 1, 0}, {1, 0, 0}, 1, 2.5, 7, 40},
      {{1, 2, 3}, Unit({1, 1, 0}), Unit({-1, 1, 2}), 5, 1, 2.5, -12},
      {{0, 0, 0}, {0, 0, 1}, {0, -1, 0}, 0, 3.141592654, 1, 1},
  };
  for (const Case& c : cases) {
    Point3d points[kRisingArcMaxPoints];
    int count = 0;
    ASSERT_EQ(0, RisingArcPoints(c.centre, c.start, c.end, c.r, c.u, c.w, c.rise, kRingStep, &count, points));
    ASSERT_GE(count, 2);
    const Point3d v = Cross(c.w, c.u);
    const double sweep = (c.start > c.end ? c.end + 6.283185308 : c.end) - c.start;
    for (int k = 0; k < count; ++k) {
      const double f = static_cast<double>(k) / (count - 1);
      const double a = c.start + f * sweep;
      const Point3d expected =
          Add(Add(c.centre, Mul(c.w, f * c.rise)), Add(Mul(c.u, c.r * std::cos(a)), Mul(v, c.r * std::sin(a))));
      ExpectPointNear(expected, points[k], 1e-9);
    }
  }
}

TEST(RisingArcPoints, NeverWritesPastItsCapacity) {
  struct Case {
    const char* what;
    double start, end, step;
    int capacity, count;
  } const cases[] = {
      {"zero step", 0, 1, 0.0, kRisingArcMaxPoints, kRisingArcMaxPoints},
      {"negative step", 0, 1, -0.1, kRisingArcMaxPoints, kRisingArcMaxPoints},
      {"NaN step", 0, 1, NAN, kRisingArcMaxPoints, kRisingArcMaxPoints},
      {"many turns", 0, 1000, kRingStep, kRisingArcMaxPoints, kRisingArcMaxPoints},
      {"just fits", 0, 180.5, 1, kRisingArcMaxPoints, 182},
      {"one too many", 0, 181.5, 1, kRisingArcMaxPoints, 182},
      {"small capacity", 0, 6.283185308, kRingStep, 10, 10},
      {"backwards sweep", 10, 0, kRingStep, kRisingArcMaxPoints, 28},
  };
  constexpr int kGuard = 8;
  for (const Case& c : cases) {
    Point3d points[kRisingArcMaxPoints + kGuard];
    for (Point3d& p : points) p = kUntouched;
    int count = -1;
    EXPECT_EQ(
        0, RisingArcPoints({0, 0, 0}, c.start, c.end, 2, {1, 0, 0}, {0, 0, 1}, 0, c.step, &count, points, c.capacity))
        << c.what;
    EXPECT_EQ(c.count, count) << c.what;
    for (int k = count; k < kRisingArcMaxPoints + kGuard; ++k) {
      ExpectPointNear(kUntouched, points[k]);
    }
    // However cut, the points still run from the start to the end angle.
    if (count >= 2 && !std::isnan(c.step)) {
      const double sweep = (c.start > c.end ? c.end + 6.283185308 : c.end) - c.start;
      ExpectPointNear({2 * std::cos(c.start), 2 * std::sin(c.start), 0}, points[0], 1e-9);
      ExpectPointNear({2 * std::cos(c.start + sweep), 2 * std::sin(c.start + sweep), 0}, points[count - 1], 1e-9);
    }
  }
  Point3d one = kUntouched;
  int count = -1;
  EXPECT_EQ(-1, RisingArcPoints({0, 0, 0}, 0, 1, 1, {1, 0, 0}, {0, 0, 1}, 0, 0.1, &count, &one, 1));
  EXPECT_EQ(0, count);
  ExpectPointNear(kUntouched, one);
}

}  // namespace
