// Plan separation of points and the meeting or nearest point of two
// segments in space, against points constructed to lie on both segments or
// a known distance apart.
#include "geometry/segments.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/geometry/geometry_test_support.h"

namespace {

using geomtest::Add;
using geomtest::Cross;
using geomtest::ExpectPointNear;
using geomtest::Mul;
using geomtest::Sub;
using geomtest::Unit;

TEST(PointsApart2DTest, ComparesXAndYOnly) {
  struct Case {
    Point3d a, b;
    double t;
    int apart;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0.1, -0.1, 50}, 0.1, 0},  // z never counts; the tolerance is inclusive
      {{0, 0, 0}, {0.1001, 0, 0}, 0.1, 1},   // x alone
      {{0, 0, 0}, {0, -0.1001, 0}, 0.1, 1},  // y alone
      {{0, 0, 0}, {0.1001, 0, 0}, -0.1, 1},  // a negative tolerance counts by its size
      {{0, 0, 0}, {0.05, 0.05, 0}, -0.1, 0}, {{1, 2, 3}, {1, 2, 3}, 0.0, 0}, {{1, 2, 3}, {1, 2.000001, 3}, 0.0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PointsApart2D(c.a, c.b, c.t), c.apart) << c.a << " " << c.b << " t=" << c.t;
  }
}

TEST(SegmentSegmentClosestTest, MeetingAndNearestPoints) {
  struct Case {
    const char* what;
    Point3d a0, a1, b0, b1;
    int status;
    Point3d point;
  };
  const Case cases[] = {
      {"crossing in plan", {0, 0, 0}, {10, 0, 0}, {5, -5, 0}, {5, 5, 0}, 0, {5, 0, 0}},
      {"crossing in space", {0, 0, 0}, {10, 10, 10}, {0, 10, 0}, {10, 0, 10}, 0, {5, 5, 5}},
      {"shared end", {0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 10, 0}, 0, {10, 0, 0}},
      {"touching inside", {0, 0, 0}, {10, 0, 0}, {4, 0, 0}, {4, 0, 7}, 0, {4, 0, 0}},
      {"skew lines 1 apart", {0, 0, 0}, {10, 0, 0}, {5, -5, 1}, {5, 5, 1}, 1, {5, 0, 0.5}},
      {"lines cross past an end", {0, 0, 0}, {4, 0, 0}, {5, -5, 0}, {5, 5, 0}, 1, {4.5, 0, 0}},
      {"collinear overlap", {0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {20, 0, 0}, 0, {5, 0, 0}},
      {"collinear, a0 before b", {0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {3, 0, 0}, 0, {3, 0, 0}},
      {"collinear apart", {0, 0, 0}, {10, 0, 0}, {12, 0, 0}, {20, 0, 0}, 1, {11, 0, 0}},
      {"parallel apart", {0, 0, 0}, {10, 0, 0}, {0, 1, 0}, {10, 1, 0}, 1, {0, 0.5, 0}},
      {"within the tolerance", {0, 0, 0}, {10, 0, 0}, {5, -5, 0.0009}, {5, 5, 0.0009}, 0, {5, 0, 0.00045}},
  };
  for (const Case& c : cases) {
    Point3d out{-1, -1, -1};
    EXPECT_EQ(SegmentSegmentClosest(c.a0, c.a1, c.b0, c.b1, &out), c.status) << c.what;
    ExpectPointNear(c.point, out, 1e-9);
  }
}

TEST(SegmentSegmentClosestTest, DegenerateSegmentWritesNothing) {
  const Point3d untouched{7, 8, 9};
  Point3d out = untouched;
  EXPECT_EQ(SegmentSegmentClosest({1, 1, 1}, {1.0005, 1, 1}, {0, 0, 0}, {5, 5, 5}, &out), -1);
  EXPECT_EQ(SegmentSegmentClosest({0, 0, 0}, {5, 5, 5}, {2, 2, 2}, {2, 2, 2.001}, &out), -1);
  ExpectPointNear(untouched, out, 0);
}

// Segments built through a known point X (inside both) meet at X; moved
// apart along their common normal by 0.5 their nearest points are X and X
// + 0.5 n, so the middle lies at X + 0.25 n.
TEST(SegmentSegmentClosestTest, ConstructedCrossingsInSpace) {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> coord(-1000, 1000);
  std::uniform_real_distribution<double> part(0.1, 0.9);
  for (int i = 0; i < 200; ++i) {
    const Point3d x{coord(rng), coord(rng), coord(rng)};
    const Point3d d1 = Unit({coord(rng), coord(rng), coord(rng)});
    Point3d d2 = Unit({coord(rng), coord(rng), coord(rng)});
    if (geomtest::Norm(Cross(d1, d2)) < 0.2) d2 = Unit(Cross(d1, {0.3, 0.5, 0.7}));
    const double l1 = 10 + 500 * part(rng);
    const double l2 = 10 + 500 * part(rng);
    const double s = part(rng);
    const double t = part(rng);
    const Point3d a0 = Sub(x, Mul(d1, s * l1));
    const Point3d a1 = Add(a0, Mul(d1, l1));
    const Point3d b0 = Sub(x, Mul(d2, t * l2));
    const Point3d b1 = Add(b0, Mul(d2, l2));
    Point3d out{};
    ASSERT_EQ(SegmentSegmentClosest(a0, a1, b0, b1, &out), 0) << i;
    ExpectPointNear(x, out, 1e-7);

    const Point3d n = Unit(Cross(d1, d2));
    const Point3d shift = Mul(n, 0.5);
    ASSERT_EQ(SegmentSegmentClosest(a0, a1, Add(b0, shift), Add(b1, shift), &out), 1) << i;
    ExpectPointNear(Add(x, Mul(n, 0.25)), out, 1e-7);
  }
}

}  // namespace
