// Lines, planes and polygon crossings in space.
#include "geometry/crossing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "geometry_test_support.h"

namespace {

using namespace geomtest;

constexpr Point3d kCrossingUntouched = {77, 88, 99};

// Rotation about a unit axis (Rodrigues) and a shift: a configuration drawn
// in the XY plane placed in another plane.
struct CrossingPlacement {
  Point3d axis;
  double angle;
  Point3d shift;

  Point3d Dir(const Point3d& v) const {
    const Point3d k = Mul(axis, 1.0 / Norm(axis));
    const double c = std::cos(angle), s = std::sin(angle);
    return Add(Add(Mul(v, c), Mul(Cross(k, v), s)), Mul(k, Dot(k, v) * (1 - c)));
  }
  Point3d Pt(const Point3d& p) const { return Add(Dir(p), shift); }
};

const CrossingPlacement kCrossingPlacements[] = {
    {{0, 0, 1}, 0.0, {0, 0, 0}},
    {{1, 2, 3}, 0.7, {10, -20, 30}},
    {{1, 0, 0}, M_PI / 2, {0, 5, 0}},
    {{-2, 1, 0.5}, 2.5, {100, 200, -50}},
};

// ---- Two lines in space -------------------------------------------------------

TEST(CrossingLines, LineLineIntersect3D) {
  struct Case {
    const char* what;
    Point3d p1, d1, p2, d2;
    int result;
    Point3d out;
  } const cases[] = {
      {"coplanar axes", {-10, 0, 0}, {1, 0, 0}, {0, -7, 0}, {0, 1, 0}, 0, {0, 0, 0}},
      {"short directions", {-10, 3, 4}, {0.01, 0, 0}, {2, -7, 4}, {0, 0.02, 0}, 0, {2, 3, 4}},
      {"parallel", {0, 0, 0}, {1, 0, 0}, {0, 5, 0}, {-1, 0, 0}, -1, kCrossingUntouched},
      {"parallel, other length", {0, 0, 0}, {1, 0, 0}, {0, 5, 0}, {2, 0, 0}, -1, kCrossingUntouched},
      {"equal directions far apart", {0, 0, 0}, {1, 2, 3}, {1000, -1000, 1000}, {1, 2, 3}, -2, kCrossingUntouched},
      // Skew lines 10 apart whose plan crossing is 10 from both points: the
      // point halfway between them.
      {"skew, halfway", {-10, 0, 0}, {1, 0, 0}, {0, -10, 10}, {0, 1, 0}, 0, {0, 0, 5}},
      {"skew, by plan distance", {-30, 0, 0}, {1, 0, 0}, {0, -10, 10}, {0, 1, 0}, 0, {0, 0, 7.5}},
      {"both points over the crossing", {0, 0, 0}, {1, 0, 0}, {0, 0, 10}, {0, 1, 0}, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Point3d out = kCrossingUntouched;
    EXPECT_EQ(c.result, LineLineIntersect3D(c.p1, c.d1, c.p2, c.d2, &out)) << c.what;
    SCOPED_TRACE(c.what);
    ExpectPointNear(c.out, out);
  }
}

TEST(CrossingLines, CoplanarLinesMeetExactlyInAnyPlane) {
  for (const CrossingPlacement& pl : kCrossingPlacements) {
    for (double deg : {5.0, 45.0, 90.0, 135.0, 179.0}) {
      const double t = deg * M_PI / 180;
      const Point3d m = pl.Pt({3, -4, 0});
      const Point3d d1 = pl.Dir({2, 0, 0}), d2 = pl.Dir({std::cos(t), std::sin(t), 0});
      const Point3d p1 = Sub(m, Mul(d1, 7)), p2 = Add(m, Mul(d2, 11));
      Point3d out;
      ASSERT_EQ(0, LineLineIntersect3D(p1, d1, p2, d2, &out)) << deg << " " << pl.axis;
      ExpectPointNear(m, out, 1e-9);
      EXPECT_NEAR(0.0, DistanceFromLine(out, p1, d1), 1e-9);
      EXPECT_NEAR(0.0, DistanceFromLine(out, p2, d2), 1e-9);
    }
  }
}

TEST(CrossingLines, SegmentSegmentAndSegmentLine) {
  struct Case {
    const char* what;
    Point3d a0, a1, b0, b1;
    int segment_segment, segment_line;
    Point3d out;
  } const cases[] = {
      {"crossing", {-5, 0, 0}, {5, 0, 0}, {0, -5, 0}, {0, 5, 0}, 0, 0, {0, 0, 0}},
      {"touching at an end", {0, 0, 0}, {5, 0, 0}, {5, -5, 0}, {5, 5, 0}, 0, 0, {5, 0, 0}},
      {"within 0.001 of an end", {0, 0, 0}, {4.9995, 0, 0}, {5, -5, 0}, {5, 5, 0}, 0, 0, {5, 0, 0}},
      {"off the first", {0, 0, 0}, {4, 0, 0}, {5, -5, 0}, {5, 5, 0}, -2, -2, kCrossingUntouched},
      // The line through b0 and b1 is not bounded.
      {"off the second only", {-5, 0, 0}, {5, 0, 0}, {0, 1, 0}, {0, 5, 0}, -2, 0, {0, 0, 0}},
      {"skew", {-5, 0, 0}, {5, 0, 0}, {0, -5, 1}, {0, 5, 1}, -1, -1, kCrossingUntouched},
      {"in space", {0, 0, 0}, {2, 2, 2}, {4, 0, 0}, {0, 4, 4}, 0, 0, {2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Point3d out = kCrossingUntouched;
    EXPECT_EQ(c.segment_segment, SegmentSegmentIntersect3D(c.a0, c.a1, c.b0, c.b1, &out));
    ExpectPointNear(c.segment_segment == 0 ? c.out : kCrossingUntouched, out);
    out = kCrossingUntouched;
    EXPECT_EQ(c.segment_line, SegmentLineIntersect3D(c.a0, c.a1, c.b0, c.b1, &out));
    ExpectPointNear(c.segment_line == 0 ? c.out : kCrossingUntouched, out);
  }
}

// ---- Lines and segments against planes ----------------------------------------

TEST(CrossingPlanes, LinePlaneIntersect) {
  struct Case {
    Point3d plane_point, normal, line_point, direction;
    int result;
  } const cases[] = {
      {{1, 2, 3}, {1, 1, 1}, {0, 0, 0}, {1, 0, 0}, 0},
      {{0, 0, 5}, {0, 0, -2}, {3, 4, -1}, {1, 1, 1}, 0},
      {{10, -3, 2}, {0.3, -1, 2}, {-4, 8, 1}, {2, 3, -5}, 0},
      {{0, 0, 0}, {0, 0, 1}, {0, 0, 3}, {1, 0, 0.0011}, 0},   // just not parallel
      {{0, 0, 0}, {0, 0, 1}, {0, 0, 3}, {1, 0, 0.0009}, -7},  // parallel within 0.001
      {{1, 2, 3}, {1, 1, 1}, {0, 0, 0}, {1, -1, 0}, -7},
      {{1, 2, 3}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, -1},  // null normal
      {{1, 2, 3}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, -1},  // null direction
  };
  for (const Case& c : cases) {
    Point3d out = kCrossingUntouched;
    EXPECT_EQ(c.result, LinePlaneIntersect(c.plane_point, c.normal, c.line_point, c.direction, &out))
        << c.normal << c.direction;
    if (c.result != 0) {
      ExpectPointNear(kCrossingUntouched, out);
      continue;
    }
    // On the plane and on the line.
    EXPECT_NEAR(0.0, Dot(Sub(out, c.plane_point), c.normal) / Norm(c.normal), 1e-9);
    EXPECT_NEAR(0.0, DistanceFromLine(out, c.line_point, c.direction), 1e-9);
  }
  Point3d out;
  ASSERT_EQ(0, LinePlaneIntersect({1, 2, 3}, {1, 1, 1}, {0, 0, 0}, {1, 0, 0}, &out));
  ExpectPointNear({6, 0, 0}, out);
}

TEST(CrossingPlanes, SegmentPlaneIntersect) {
  const Point3d origin = {0, 0, 0}, up = {0, 0, 1};
  struct Case {
    const char* what;
    Point3d normal, s0, s1;
    int result;
    Point3d out;
  } const cases[] = {
      {"ending on the plane", up, {0, 0, -10}, {0, 0, 0}, 0, {0, 0, 0}},
      {"0.002 short", up, {0, 0, -10}, {0, 0, -0.002}, -2, kCrossingUntouched},
      {"0.0005 short", up, {0, 0, -10}, {0, 0, -0.0005}, 0, {0, 0, 0}},
      {"parallel", up, {0, 0, -10}, {10, 0, -10}, -7, kCrossingUntouched},
      {"crossing", up, {1, 2, -3}, {4, 8, 3}, 0, {2.5, 5, 0}},
      {"plane behind the start", up, {0, 0, 1}, {0, 0, 5}, -2, kCrossingUntouched},
      {"zero length", up, {1, 1, 1}, {1, 1, 1}, -1, kCrossingUntouched},
      {"null normal", {0, 0, 0}, {0, 0, -10}, {0, 0, 10}, -1, kCrossingUntouched},
      {"slanted plane", {1, 1, 0}, {-5, 0, 0}, {5, 0, 0}, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Point3d out = kCrossingUntouched;
    EXPECT_EQ(c.result, SegmentPlaneIntersect(origin, c.normal, c.s0, c.s1, &out)) << c.what;
    SCOPED_TRACE(c.what);
    ExpectPointNear(c.out, out);
  }
}

// ---- Crossings of point chains ------------------------------------------------

const Point3d kCrossingSquare[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};

TEST(CrossingChains, SegmentPolygonEdgeHitsKeepsEveryHit) {
  struct Case {
    const char* what;
    Point3d s0, s1;
    int count;
    Point3d hits[4];
  } const cases[] = {
      {"straight through", {-5, 5, 0}, {15, 5, 0}, 2, {{10, 5, 0}, {0, 5, 0}}},
      {"through two vertices", {-5, -5, 0}, {15, 15, 0}, 4, {{0, 0, 0}, {10, 10, 0}, {10, 10, 0}, {0, 0, 0}}},
      {"ending inside", {5, 5, 0}, {5, 20, 0}, 1, {{5, 10, 0}}},
      {"outside", {20, 0, 0}, {20, 10, 0}, 0, {}},
      {"above the plane", {-5, 5, 1}, {15, 5, 1}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Point3d hits[4] = {kCrossingUntouched, kCrossingUntouched, kCrossingUntouched, kCrossingUntouched};
    ASSERT_EQ(c.count, SegmentPolygonEdgeHits(c.s0, c.s1, kCrossingSquare, 4, hits));
    for (int i = 0; i < c.count; ++i) ExpectPointNear(c.hits[i], hits[i]);
  }
  Point3d hit = kCrossingUntouched;
  EXPECT_EQ(0, SegmentPolygonEdgeHits({-5, 5, 0}, {15, 5, 0}, kCrossingSquare, 0, &hit));
  ExpectPointNear(kCrossingUntouched, hit);
}

TEST(CrossingChains, PolygonAndPolylineCrossings) {
  const Point3d shifted[] = {{5, 5, 0}, {15, 5, 0}, {15, 15, 0}, {5, 15, 0}};
  // Its closing edge (5, 15) -> (-5, 5) passes through the square's corner
  // (0, 10).
  const Point3d hook[] = {{-5, 5, 0}, {5, 5, 0}, {5, 15, 0}};
  // One edge through the square's vertex (10, 0): both square edges that
  // meet there report it, and it counts once.
  const Point3d through_vertex[] = {{5, -5, 0}, {15, 5, 0}, {15, -5, 0}};

  Point3d out[8];
  ASSERT_EQ(2, PolygonPolygonCross(kCrossingSquare, 4, shifted, 4, out));
  ExpectPointNear({10, 5, 0}, out[0]);
  ExpectPointNear({5, 10, 0}, out[1]);

  // In the order found: the square's edges outside, the hook's inside.
  ASSERT_EQ(3, PolygonPolygonCross(kCrossingSquare, 4, hook, 3, out));
  ExpectPointNear({5, 10, 0}, out[0]);
  ExpectPointNear({0, 10, 0}, out[1]);
  ExpectPointNear({0, 5, 0}, out[2]);
  ASSERT_EQ(2, PolygonPolylineCross(kCrossingSquare, 4, hook, 3, out));
  ExpectPointNear({5, 10, 0}, out[0]);
  ExpectPointNear({0, 5, 0}, out[1]);

  // Room for exactly the distinct crossings: nothing is written beyond.
  Point3d one[1];
  ASSERT_EQ(1, PolygonPolygonCross(kCrossingSquare, 4, through_vertex, 3, one));
  ExpectPointNear({10, 0, 0}, one[0]);
}

TEST(CrossingChains, PolylineCrossings) {
  const Point3d diagonal[] = {{0, 0, 0}, {10, 10, 0}};
  const Point3d other[] = {{0, 10, 0}, {10, 0, 0}};
  const Point3d bent[] = {{0, -5, 0}, {5, 5, 0}, {10, -5, 0}};
  const Point3d flat[] = {{-5, 0, 0}, {15, 0, 0}};
  const Point3d corner[] = {{5, -5, 0}, {5, 0, 0}, {5, 5, 0}};  // two edges meeting on flat
  Point3d out[4] = {kCrossingUntouched, kCrossingUntouched, kCrossingUntouched, kCrossingUntouched};

  EXPECT_EQ(0, PolylinePolylineCross(diagonal, 1, other, 2, out));  // a single point
  EXPECT_EQ(0, PolylinePolylineCross(diagonal, 2, other, 1, out));
  ExpectPointNear(kCrossingUntouched, out[0]);
  ASSERT_EQ(1, PolylinePolylineCross(diagonal, 2, other, 2, out));
  ExpectPointNear({5, 5, 0}, out[0]);
  ASSERT_EQ(2, PolylinePolylineCross(bent, 3, flat, 2, out));
  ExpectPointNear({2.5, 0, 0}, out[0]);
  ExpectPointNear({7.5, 0, 0}, out[1]);
  ASSERT_EQ(1, PolylinePolylineCross(flat, 2, corner, 3, out));
  ExpectPointNear({5, 0, 0}, out[0]);
}

TEST(CrossingChains, RemoveDuplicatePoints) {
  const Point3d p = {1, 2, 3}, q = {4, 5, 6}, r = {7, 8, 9};
  struct Case {
    const char* what;
    Point3d in[5];
    int count;
    int kept;
    Point3d out[5];
  } const cases[] = {
      {"three equal in a row", {p, p, {1.0005, 2, 2.9995}}, 3, 1, {p}},
      {"order kept", {p, q, p, r, q}, 5, 3, {p, q, r}},
      // 0.0016 is within 0.001 of the removed 0.0008, not of the survivor.
      {"survivors compare", {{0, 0, 0}, {0.0008, 0, 0}, {0.0016, 0, 0}}, 3, 2, {{0, 0, 0}, {0.0016, 0, 0}}},
      {"all distinct", {p, q, r}, 3, 3, {p, q, r}},
      {"empty", {}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Point3d out[5];
    ASSERT_EQ(c.kept, RemoveDuplicatePoints(c.in, c.count, out));
    for (int i = 0; i < c.kept; ++i) ExpectPointNear(c.out[i], out[i]);
    // In place.
    Point3d same[5];
    for (int i = 0; i < 5; ++i) same[i] = c.in[i];
    ASSERT_EQ(c.kept, RemoveDuplicatePoints(same, c.count, same));
    for (int i = 0; i < c.kept; ++i) ExpectPointNear(c.out[i], same[i]);
  }
}

}  // namespace
