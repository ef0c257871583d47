// Lines and segments in space.
#include "geometry/space3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "geometry_test_support.h"

namespace {

using namespace geomtest;

// Distance from p to the infinite line ab: |(p - a) x (b - a)| / |b - a|,
// computed here as an outside check.
double DistanceFromLine(const Point3d& p, const Point3d& a, const Point3d& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  const double wx = p.x - a.x, wy = p.y - a.y, wz = p.z - a.z;
  const double cx = wy * dz - wz * dy, cy = wz * dx - wx * dz, cz = wx * dy - wy * dx;
  return std::sqrt(cx * cx + cy * cy + cz * cz) / std::sqrt(dx * dx + dy * dy + dz * dz);
}

constexpr Point3d kSpace3dUntouched = {77, 88, 99};

// ---- Feet, points on lines and segments -------------------------------------

TEST(Space3dLines, ProjectPointOnLine) {
  struct Case {
    Point3d p0, p1, q;
    int result;
    Point3d foot;
    double distance;
  } const cases[] = {
      {{0, 0, 0}, {10, 0, 0}, {3, 4, 0}, 0, {3, 0, 0}, 4},
      {{0, 0, 0}, {10, 0, 0}, {-5, 0, 12}, 0, {-5, 0, 0}, 12},  // beyond the ends: a line
      {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, 0, {3, 3, 3}, 0},
      {{0, 0, 0}, {0, 0, 4}, {3, 4, 2}, 0, {0, 0, 2}, 5},
      {{0, 0, 0}, {0.0005, 0, 0}, {3, 4, 0}, -1, kSpace3dUntouched, 0},  // the line is a point
      {{5, 5, 5}, {5.0009, 4.9991, 5.0009}, {0, 0, 0}, -1, kSpace3dUntouched, 0},
  };
  for (const Case& c : cases) {
    Point3d foot = kSpace3dUntouched;
    double distance = -1;
    EXPECT_EQ(c.result, ProjectPointOnLine3D(c.p0, c.p1, c.q, &foot, &distance)) << c.q;
    ExpectPointNear(c.foot, foot);
    if (c.result == 0) {
      EXPECT_NEAR(c.distance, distance, kEps) << c.q;
    }
  }
}

TEST(Space3dLines, ProjectedFootIsPerpendicular) {
  const Point3d p0 = {1, -2, 3}, p1 = {4, 5, -6};
  const Point3d queries[] = {{0, 0, 0}, {10, -3, 7}, {-4, 8, 2}, {1, -2, 3}};
  for (const Point3d& q : queries) {
    Point3d foot;
    double distance = -1;
    ASSERT_EQ(0, ProjectPointOnLine3D(p0, p1, q, &foot, &distance));
    EXPECT_NEAR(0.0, DistanceFromLine(foot, p0, p1), 1e-9) << q;
    const double dot = (q.x - foot.x) * (p1.x - p0.x) + (q.y - foot.y) * (p1.y - p0.y) + (q.z - foot.z) * (p1.z - p0.z);
    EXPECT_NEAR(0.0, dot, 1e-9) << q;
    EXPECT_NEAR(DistanceFromLine(q, p0, p1), distance, 1e-9) << q;
  }
  // The foot may be written over the query point.
  Point3d q = {3, 4, 0};
  double distance = -1;
  ASSERT_EQ(0, ProjectPointOnLine3D({0, 0, 0}, {10, 0, 0}, q, &q, &distance));
  ExpectPointNear({3, 0, 0}, q);
  EXPECT_NEAR(4.0, distance, kEps);
}

TEST(Space3dLines, PointOnLineIsAnAngularTest) {
  const Point3d a = {0, 0, 0}, b = {10, 0, 0};
  struct Case {
    Point3d a, b, q;
    int expected;
  } const cases[] = {
      {a, b, {1000, 0.5, 0}, 0},  // 0.0005 off in direction: on the line
      {a, b, {1, 0.01, 0}, -1},   // 0.01 off in direction
      {a, b, {-500, 0.2, 0}, 0},  // behind a: the opposite direction counts
      {a, b, {5, 0, 0}, 0},
      {a, b, {50, 0, 0}, 0},
      {a, b, {0.0009, 0.0009, 0}, 0},      // within 0.001 of a
      {a, b, {10.001, -0.001, 0.001}, 0},  // within 0.001 of b
      {a, b, {0.002, 0.002, 0}, -1},       // near a but off the direction
      {a, a, {0, 0, 0}, -1},               // a and b exactly equal
      {{1, 1, 1}, {2, 3, 4}, {3, 5, 7}, 0},
      {{1, 1, 1}, {2, 3, 4}, {3, 5, 7.1}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, PointOnLine3D(c.a, c.b, c.q)) << c.q;
}

TEST(Space3dLines, PointOnSegmentAndParameter) {
  const Point3d a = {0, 0, 0}, b = {10, 0, 0};
  struct Case {
    Point3d q;
    int expected;
    double t;
  } const cases[] = {
      {{10.0005, 0, 0}, 0, 1.00005},  // beyond b by less than 0.001
      {{10.01, 0, 0}, -1, 0},
      {{-0.0009, 0, 0}, 0, 0.00009},
      {{-0.01, 0, 0}, -1, 0},
      {{2.5, 0, 0}, 0, 0.25},
      {{5, 1, 0}, -1, 0},  // off the line
      {{0, 0, 0}, 0, 0},
      {{10, 0, 0}, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, PointOnSegment3D(a, b, c.q)) << c.q;
    double t = -7;
    EXPECT_EQ(c.expected, PointParamOnSegment(a, b, c.q, &t)) << c.q;
    EXPECT_NEAR(c.expected == 0 ? c.t : -7.0, t, kEps) << c.q;
  }
  // A slanted segment: a point beyond the end on one axis only is still
  // inside on the others and fails.
  EXPECT_EQ(0, PointOnSegment3D({0, 0, 0}, {3, 4, 12}, {1.5, 2, 6}));
  EXPECT_EQ(-1, PointOnSegment3D({0, 0, 0}, {3, 4, 12}, {3.3, 4.4, 13.2}));
  double t = -7;
  EXPECT_EQ(-1, PointParamOnSegment(a, a, a, &t));
  EXPECT_EQ(-7.0, t);
}

TEST(Space3dLines, ClosestPointOnSegment) {
  const Point3d a = {0, 0, 0}, b = {10, 0, 0};
  struct Case {
    Point3d a, b, q, nearest;
    double distance;
  } const cases[] = {
      {a, b, {13, 4, 0}, b, 5},         // beyond b: b itself
      {a, b, {-3, 0, 4}, a, 5},         // before a
      {a, b, {4, 3, 0}, {4, 0, 0}, 3},  // the foot
      {a, b, {5, 0, 7}, {5, 0, 0}, 7},
      {a, {0.0005, 0, 0}, {0, 3, 4}, a, 5},  // a point segment is a
      {{0, 0, 0}, {0, 10, 0}, {0, 5, 0}, {0, 5, 0}, 0},
  };
  for (const Case& c : cases) {
    Point3d nearest = kSpace3dUntouched;
    double distance = -1;
    ClosestPointOnSegment3D(c.a, c.b, c.q, &nearest, &distance);
    ExpectPointNear(c.nearest, nearest);
    EXPECT_NEAR(c.distance, distance, kEps) << c.q;
  }
  // The nearest point may be written over the query point.
  Point3d q = {13, 4, 0};
  double distance = -1;
  ClosestPointOnSegment3D(a, b, q, &q, &distance);
  ExpectPointNear(b, q);
  EXPECT_NEAR(5.0, distance, kEps);
}

// ---- Meeting point of two lines ---------------------------------------------

TEST(Space3dLines, LineLineIntersectByProjection) {
  struct Case {
    const char* what;
    Point3d a0, a1, b0, b1;
    int result;
    Point3d out;
  } const cases[] = {
      {"one apart in z", {0, 0, 0}, {10, 0, 0}, {5, -1, 1}, {5, 1, 1}, -1, {0, 0, 0}},
      {"meet in xy", {0, 0, 0}, {10, 0, 0}, {5, -1, 0}, {5, 1, 0}, 0, {5, 0, 0}},
      {"vertical line, through xz", {0, 0, 0}, {0, 0, 10}, {-5, 0, 5}, {5, 0, 5}, 0, {0, 0, 5}},
      {"only yz meets", {3, 0, 0}, {3, 10, 0}, {3, 5, -5}, {3, 5, 5}, 0, {3, 5, 0}},
      {"one vertical plane", {0, 0, 0}, {10, 10, 0}, {0, 0, 10}, {10, 10, 0}, 0, {10, 10, 0}},
      {"sloped lines meeting", {0, 0, 0}, {2, 2, 2}, {4, 0, 0}, {3, 1, 1}, 0, {2, 2, 2}},
      {"sloped lines missing", {0, 0, 0}, {2, 2, 2}, {4, 0, 0}, {3, 1, 1.5}, -1, {0, 0, 0}},
      {"parallel and apart", {0, 0, 0}, {10, 0, 0}, {0, 5, 0}, {10, 5, 0}, -1, {0, 0, 0}},
      {"parallel vertical", {0, 0, 0}, {0, 0, 10}, {5, 0, 0}, {5, 0, 10}, -1, {0, 0, 0}},
      {"a line is a point", {1, 1, 1}, {1.0005, 1, 1}, {0, 0, 0}, {5, 5, 5}, -1, {0, 0, 0}},
      {"same line", {0, 0, 0}, {10, 0, 0}, {2, 0, 0}, {8, 0, 0}, -1, {0, 0, 0}},
      {"not bounded by the points", {0, 0, 0}, {1, 0, 0}, {50, 3, 0}, {50, 4, 0}, 0, {50, 0, 0}},
  };
  for (const Case& c : cases) {
    Point3d out = kSpace3dUntouched;
    EXPECT_EQ(c.result, LineLineIntersectByProjection3D(c.a0, c.a1, c.b0, c.b1, &out)) << c.what;
    ExpectPointNear(c.out, out);
    if (c.result == 0) {
      EXPECT_NEAR(0.0, DistanceFromLine(out, c.a0, c.a1), 1e-9) << c.what;
      EXPECT_NEAR(0.0, DistanceFromLine(out, c.b0, c.b1), 1e-9) << c.what;
    }
  }
}

TEST(Space3dLines, LineLineIntersectOfTiltedLines) {
  // Lines through a common point in several directions; the meeting point
  // is that point and lies on both lines.
  const Point3d m = {3.5, -2.25, 7.125};
  const Point3d dirs[][2] = {
      {{1, 2, 3}, {-2, 1, 0.5}}, {{0, 1, 1}, {1, 0, 1}}, {{0, 0, 1}, {1, 1, 0}},
      {{0, 1, 0}, {0, 0, 1}},    {{1, 0, 0}, {0, 1, 0}}, {{1, 1, 1}, {1, -1, 1}},
  };
  for (const auto& d : dirs) {
    const Point3d a0 = {m.x - 4 * d[0].x, m.y - 4 * d[0].y, m.z - 4 * d[0].z};
    const Point3d a1 = {m.x + 2 * d[0].x, m.y + 2 * d[0].y, m.z + 2 * d[0].z};
    const Point3d b0 = {m.x + 3 * d[1].x, m.y + 3 * d[1].y, m.z + 3 * d[1].z};
    const Point3d b1 = {m.x + 7 * d[1].x, m.y + 7 * d[1].y, m.z + 7 * d[1].z};
    Point3d out;
    ASSERT_EQ(0, LineLineIntersectByProjection3D(a0, a1, b0, b1, &out)) << d[0] << d[1];
    ExpectPointNear(m, out, 1e-9);
  }
}

// ---- Directions and axis planes ---------------------------------------------

TEST(Space3dLines, VectorsNotParallel) {
  const double tol = 0.0017453292522222224;
  struct Case {
    Point3d u, v;
    int expected;
  } const cases[] = {
      {{1, 0, 0}, {-1, 0, 0}, -1},
      {{1, 0, 0}, {1, 0.01, 0}, 0},
      {{1, 0, 0}, {3, 0, 0}, -1},
      {{1, 0, 0}, {0, 0, 2}, 0},
      {{1, 0, 0}, {std::cos(tol * 0.9), std::sin(tol * 0.9), 0}, -1},
      {{1, 0, 0}, {std::cos(tol * 1.1), std::sin(tol * 1.1), 0}, 0},
      {{1, 0, 0}, {-std::cos(tol * 0.9), 0, std::sin(tol * 0.9)}, -1},
      {{0.0005, 0.0009, 0}, {0, 1, 0}, -1},  // a near-null vector
      {{0, 1, 0}, {0, 0, 0}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, VectorsNotParallel(c.u, c.v)) << c.u << c.v;
}

TEST(Space3dLines, IntersectSegmentAxisPlane) {
  struct Case {
    Point3d p0, p1;
    int axis;
    double value;
    int result;
    Point3d out;
  } const cases[] = {
      {{0, 0, 0}, {10, 20, 30}, 0, 5, 0, {5, 10, 15}},
      {{0, 0, 0}, {10, 20, 30}, 1, 5, 0, {2.5, 5, 7.5}},
      {{0, 0, 0}, {10, 20, 30}, 2, 3, 0, {1, 2, 3}},
      {{0, 0, 0}, {10, 20, 30}, 7, 3, 0, {1, 2, 3}},  // any other axis is z
      {{0, 0, 0}, {10, 20, 30}, -1, 3, 0, {1, 2, 3}},
      {{0, 0, 0}, {10, 20, 30}, 0, 11, -1, kSpace3dUntouched},           // both below
      {{0, 0, 0}, {10, 20, 30}, 0, -1, -1, kSpace3dUntouched},           // both above
      {{0, 0, 0.0005}, {10, 20, -0.0009}, 2, 0, -1, kSpace3dUntouched},  // both on the plane
      {{4, 5, 0}, {4, 5, 1}, 2, 0, 0, {4, 5, 0}},                        // p0 on the plane
      {{1, 2, 7}, {3, 4, 6}, 2, 6, 0, {3, 4, 6}},                        // p1 on the plane
      {{10, 0, 0}, {-10, 0, 0}, 0, 0, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Point3d out = kSpace3dUntouched;
    EXPECT_EQ(c.result, IntersectSegmentAxisPlane(c.p0, c.p1, c.axis, c.value, &out))
        << c.p0 << c.p1 << " axis " << c.axis << " value " << c.value;
    ExpectPointNear(c.out, out);
  }
  // out may be one of the ends.
  Point3d p0 = {0, 0, 0}, p1 = {10, 20, 30};
  ASSERT_EQ(0, IntersectSegmentAxisPlane(p0, p1, 0, 5, &p0));
  ExpectPointNear({5, 10, 15}, p0);
  p0 = {0, 0, 0};
  ASSERT_EQ(0, IntersectSegmentAxisPlane(p0, p1, 1, 5, &p1));
  ExpectPointNear({2.5, 5, 7.5}, p1);
}

}  // namespace
