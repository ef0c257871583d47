#include "interference/facet_kernel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "interference/layer_reset.h"
#include "tests/geometry/geometry_test_support.h"

namespace {

using geomtest::Add;
using geomtest::Dist;
using geomtest::Dot;
using geomtest::ExpectPointNear;
using geomtest::Mul;
using geomtest::Unit;

class FacetKernelTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetInterferenceLayer(); }
  void TearDown() override { ResetInterferenceLayer(); }
};

// The square 0..10 in the plane z = 0, counter-clockwise seen from +z.
const Point3d kSquare[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
// The square 0..10 in x and y lifted onto the tilted plane z = x.
const Point3d kTiltedSquare[4] = {{0, 0, 0}, {10, 0, 10}, {10, 10, 10}, {0, 10, 0}};

// ---- Turn sign and point in facet --------------------------------------------

struct SignCase {
  const char* name;
  Point3d a, b, c;
  int expected;
};

TEST_F(FacetKernelTest, DirectionChangeSignTellsTheSideWithTheInPlaneMargin) {
  const SignCase cases[] = {
      {"left", {0, 0, 0}, {10, 0, 0}, {5, 5, 0}, 1},
      {"right", {0, 0, 0}, {10, 0, 0}, {5, -5, 0}, -1},
      {"left of a sloped line", {0, 0, 0}, {10, 10, 0}, {0, 10, 0}, 1},
      {"right of a vertical line", {0, 0, 0}, {0, 10, 0}, {3, 4, 0}, -1},
      {"0.05 from the line", {0, 0, 0}, {10, 0, 0}, {5, 0.05, 0}, 0},
      {"0.2 from the line", {0, 0, 0}, {10, 0, 0}, {5, 0.2, 0}, 1},
      {"a and b 0.05 apart", {0, 0, 0}, {0.05, 0, 0}, {5, 5, 0}, 0},
      {"z is not looked at", {0, 0, 7}, {10, 0, -3}, {5, -5, 100}, -1},
  };
  for (const SignCase& c : cases) {
    EXPECT_EQ(c.expected, DirectionChangeSign(c.a, c.b, c.c)) << c.name;
  }
}

TEST_F(FacetKernelTest, PointInQuadIsStrictWithAMarginOfOneTenth) {
  const Point3d clockwise[4] = {kSquare[3], kSquare[2], kSquare[1], kSquare[0]};
  const Point3d degenerate[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10, 10, 0}};
  struct Case {
    const char* name;
    const Point3d* quad;
    Point3d p;
    int expected;
  } cases[] = {
      {"centre", kSquare, {5, 5, 0}, 1},
      {"centre of the clockwise square", clockwise, {5, 5, 0}, 1},
      {"0.2 inside an edge", kSquare, {5, 0.2, 0}, 1},
      {"0.05 inside an edge", kSquare, {5, 0.05, 0}, 0},
      {"on a corner", kSquare, {10, 10, 0}, 0},
      {"outside", kSquare, {15, 5, 0}, 0},
      {"quad with a repeated corner", degenerate, {8, 2, 0}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, PointInQuad(c.quad, c.p)) << c.name;
}

TEST_F(FacetKernelTest, PointInTriangleIsStrictWithAMarginOfOneTenth) {
  const Point3d t[3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
  EXPECT_EQ(1, PointInTriangle(t, {2, 2, 0}));
  EXPECT_EQ(0, PointInTriangle(t, {6, 6, 0}));
  EXPECT_EQ(0, PointInTriangle(t, {2, 0.05, 0}));
  EXPECT_EQ(1, PointInTriangle(t, {2, 0.2, 0}));
}

// ---- Segment against plane ---------------------------------------------------

TEST_F(FacetKernelTest, IntersectSegmentPlaneResultCodes) {
  const Point3d o{0, 0, 0};
  const Point3d n{0, 0, 2};  // not unit: the routine normalises it
  struct Case {
    const char* name;
    Point3d a, b;
    int expected;
    Point3d hit;  // checked for 0, -2 and -3
  } cases[] = {
      {"cut inside", {1, 2, -1}, {1, 2, 3}, 0, {1, 2, 0}},
      {"plane through a", {1, 1, 0}, {1, 1, 5}, -3, {1, 1, 0}},
      {"plane 0.0005 from a", {1, 1, 0.0005}, {1, 1, 5}, -3, {1, 1, 0}},
      {"plane through b", {4, 4, 5}, {4, 4, 0}, -3, {4, 4, 0}},
      {"beyond b", {0, 0, 2}, {0, 0, 1}, -2, {0, 0, 0}},
      {"parallel: D.N = 0.0005", {0, 0, 1}, {1, 0, 1.0005}, -7, {}},
      {"lying in the plane", {0, 0, 0}, {5, 5, 0}, -7, {}},
      {"zero-length segment", {1, 1, 1}, {1, 1, 1}, -1, {}},
  };
  for (const Case& c : cases) {
    Point3d hit{99, 99, 99};
    EXPECT_EQ(c.expected, IntersectSegmentPlane(o, n, c.a, c.b, &hit)) << c.name;
    if (c.expected == 0 || c.expected == -2 || c.expected == -3) {
      ExpectPointNear(c.hit, hit, 1e-3);
    } else {
      ExpectPointNear({99, 99, 99}, hit);
    }
  }
  Point3d hit;
  EXPECT_EQ(-1, IntersectSegmentPlane(o, {0, 0, 0}, {0, 0, -1}, {0, 0, 1}, &hit));
}

// ---- Box rejects -------------------------------------------------------------

TEST_F(FacetKernelTest, BoxRejectsNeedAnOverlapAboveTheTolerance) {
  // B's box starts at x = 0; A's ends at x = 0.001 (apart) or 0.002.
  const Point3d b_quad[4] = {{0, 0, 0}, {5, 0, 1}, {5, 5, 1}, {0, 5, 0}};
  const Point3d b_tri[3] = {{0, 0, 0}, {5, 0, 1}, {5, 5, 1}};
  for (double reach : {0.001, 0.002}) {
    const int expected = reach <= 0.001 ? 1 : 0;
    const Point3d a_quad[4] = {{-5, 0, 0}, {reach, 0, 1}, {reach, 5, 1}, {-5, 5, 0}};
    const Point3d a_tri[3] = {{-5, 0, 0}, {reach, 0, 1}, {reach, 5, 1}};
    EXPECT_EQ(expected, QuadBoxesApart(a_quad, b_quad)) << reach;
    EXPECT_EQ(expected, QuadBoxesApart(b_quad, a_quad)) << reach;
    EXPECT_EQ(expected, QuadTriangleBoxesApart(a_quad, b_tri)) << reach;
    EXPECT_EQ(expected, TriangleBoxesApart(a_tri, b_tri)) << reach;
  }
  // Boxes apart on z alone.
  const Point3d high[3] = {{0, 0, 2}, {5, 0, 3}, {5, 5, 3}};
  EXPECT_EQ(1, TriangleBoxesApart(b_tri, high));
}

// ---- Quad against triangle ---------------------------------------------------

struct QuadTriangleCase {
  const char* name;
  const Point3d* quad;
  Point3d t[3];
  int expected;
  Point3d contact;
};

TEST_F(FacetKernelTest, IntersectQuadTriangleContactPoints) {
  const QuadTriangleCase cases[] = {
      // First cut (3, 3, 0) inside the square.
      {"first cut inside", kSquare, {{3, 3, -1}, {3, 3, 1}, {6, 6, 1}}, 1, {3, 3, 0}},
      // Cuts (-2, 5) and (11, 5): the crossing on Q1-Q2 comes before Q3-Q0.
      {"crossing on the first edge in order", kSquare, {{-2, 5, -1}, {-2, 5, 1}, {24, 5, 1}}, 1, {10, 5, 0}},
      // Cuts (-2, 5) and (1, 5): enters through Q3-Q0.
      {"entering through an edge", kSquare, {{-2, 5, -1}, {-2, 5, 1}, {4, 5, 1}}, 1, {0, 5, 0}},
      // Cuts (-1, 1) and (1, -1): the segment touches the square at Q0 only.
      {"crossing at a corner is skipped", kSquare, {{-1, 1, -1}, {-1, 1, 1}, {3, -3, 1}}, 0, {}},
      // T0 on the plane, the rest above it: no cut point at all.
      {"vertex on the plane", kTiltedSquare, {{5, 5, 5}, {3, 3, 4}, {6, 3, 8}}, 0, {}},
      // The cut segment stays outside the square.
      {"cut outside", kSquare, {{12, 5, -1}, {12, 5, 1}, {16, 5, 1}}, 0, {}},
      // Cut segment (-0.4995, 5)-(0.002, 5) crosses Q3-Q0 at (0, 5).
      {"overlap 0.002 goes on", kSquare, {{-1, 5, -1}, {0.002, 5, 1}, {0.002, 5, -1}}, 1, {0, 5, 0}},
      {"overlap 0.001 is apart", kSquare, {{-1, 5, -1}, {0.001, 5, 1}, {0.001, 5, -1}}, 0, {}},
  };
  for (const QuadTriangleCase& c : cases) {
    Point3d contact{99, 99, 99};
    bool coplanar = true;
    EXPECT_EQ(c.expected, IntersectQuadTriangle(c.quad, c.t, &contact, &coplanar)) << c.name;
    if (c.expected == 1) ExpectPointNear(c.contact, contact, 1e-9);
    EXPECT_FALSE(coplanar) << c.name;
  }
}

TEST_F(FacetKernelTest, IntersectQuadTriangleFlagsATriangleInThePlane) {
  Point3d contact;
  bool coplanar = false;
  const Point3d in_plane[3] = {{2, 2, 2}, {6, 2, 6}, {2, 6, 2}};
  EXPECT_EQ(0, IntersectQuadTriangle(kTiltedSquare, in_plane, &contact, &coplanar));
  EXPECT_TRUE(coplanar);

  // 0.01 above in z (0.007 off the plane): parallel but not in it.
  const Point3d above[3] = {{2, 2, 2.01}, {6, 2, 6.01}, {2, 6, 2.01}};
  EXPECT_EQ(0, IntersectQuadTriangle(kTiltedSquare, above, &contact, &coplanar));
  EXPECT_FALSE(coplanar);

  // Each call answers for itself.
  EXPECT_EQ(0, IntersectQuadTriangle(kTiltedSquare, in_plane, &contact, &coplanar));
  const Point3d crossing[3] = {{3, 3, -10}, {3, 3, 10}, {6, 6, 10}};
  EXPECT_EQ(1, IntersectQuadTriangle(kTiltedSquare, crossing, &contact, &coplanar));
  EXPECT_FALSE(coplanar);
  // Without the output the answer is the same.
  EXPECT_EQ(0, IntersectQuadTriangle(kTiltedSquare, in_plane, &contact));
  ExpectPointNear({3, 3, 3}, contact, 1e-9);
}

TEST_F(FacetKernelTest, IntersectQuadTriangleRejectsADegenerateQuad) {
  const Point3d line[4] = {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {0, 10, 0}};
  const Point3d t[3] = {{3, 3, -1}, {3, 3, 1}, {6, 6, 1}};
  Point3d contact;
  EXPECT_EQ(0, IntersectQuadTriangle(line, t, &contact));
}

// ---- Triangle against triangle -----------------------------------------------

TEST_F(FacetKernelTest, IntersectTriangleTriangle) {
  const Point3d a[3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
  Point3d contact{};
  // Cut (8, 2) inside A.
  const Point3d piercing[3] = {{8, 2, -1}, {8, 2, 1}, {9, 2, 1}};
  EXPECT_EQ(1, IntersectTriangleTriangle(a, piercing, &contact));
  ExpectPointNear({8, 2, 0}, contact);

  // B's box touches A's at x = 10: the test still goes on and finds the
  // crossing with the edge A1-A2.
  const Point3d touching[3] = {{10, 2, -1}, {10, 2, 1}, {12, 2, 1}};
  EXPECT_EQ(1, TriangleBoxesApart(a, touching));
  EXPECT_EQ(1, IntersectTriangleTriangle(a, touching, &contact));
  ExpectPointNear({10, 2, 0}, contact);

  // A crossing at a vertex of A counts here: the cut segment (12, 8)-(8, 12)
  // touches A at A2 = (10, 10) only.
  const Point3d at_vertex[3] = {{12, 8, -1}, {12, 8, 1}, {4, 16, 1}};
  EXPECT_EQ(1, IntersectTriangleTriangle(a, at_vertex, &contact));
  ExpectPointNear({10, 10, 0}, contact);

  const Point3d beside[3] = {{2, 8, -1}, {2, 8, 1}, {3, 9, 1}};
  EXPECT_EQ(0, IntersectTriangleTriangle(a, beside, &contact));

  const Point3d coplanar[3] = {{6, 1, 0}, {8, 1, 0}, {8, 3, 0}};
  EXPECT_EQ(0, IntersectTriangleTriangle(a, coplanar, &contact));

  const Point3d degenerate[3] = {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}};
  EXPECT_EQ(0, IntersectTriangleTriangle(degenerate, piercing, &contact));
}

// ---- Strip between rings -----------------------------------------------------

// Ring points carry their ring (y = 0 for A, 1 for B) and index (x).
void MakeRing(Point3d* ring, int n, double y) {
  for (int k = 0; k < n; ++k) ring[k] = {static_cast<double>(k), y, 0};
}

struct StripStep {
  int i, j;     // indices after the step
  int f[4][2];  // ring (0 A, 1 B) and index of each facet point
};

void ExpectStrip(int a, int b, const StripStep* steps, int count) {
  Point3d ra[8], rb[8];
  MakeRing(ra, a, 0);
  MakeRing(rb, b, 1);
  int i = 0, j = 0, made = 0;
  Point3d f[4];
  while ((i < a - 1 || j < b - 1) && StripBetweenRings(ra, rb, &i, &j, a, b, f) == 0) {
    ASSERT_LT(made, count) << "too many facets for " << a << " x " << b;
    const StripStep& s = steps[made++];
    EXPECT_EQ(s.i, i);
    EXPECT_EQ(s.j, j);
    for (int k = 0; k < 4; ++k) {
      const Point3d expected{static_cast<double>(s.f[k][1]), static_cast<double>(s.f[k][0]), 0};
      ExpectPointNear(expected, f[k]);
    }
  }
  EXPECT_EQ(count, made) << a << " x " << b;
}

TEST_F(FacetKernelTest, StripBetweenRingsOfEqualCounts) {
  const StripStep steps[] = {
      {1, 1, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {2, 2, {{0, 1}, {1, 1}, {1, 2}, {0, 2}}},
      {3, 3, {{0, 2}, {1, 2}, {1, 3}, {0, 3}}},
  };
  ExpectStrip(4, 4, steps, 3);
}

TEST_F(FacetKernelTest, StripBetweenRingsOfUnequalCounts) {
  const StripStep two_four[] = {
      {0, 1, {{0, 0}, {1, 0}, {1, 1}, {1, 1}}},
      {1, 2, {{0, 0}, {1, 1}, {1, 2}, {0, 1}}},
      {1, 3, {{0, 1}, {1, 2}, {1, 3}, {1, 3}}},
  };
  ExpectStrip(2, 4, two_four, 3);
  // The other way round the triangles fan from ring B.
  const StripStep four_two[] = {
      {1, 0, {{0, 0}, {1, 0}, {0, 1}, {0, 1}}},
      {2, 1, {{0, 1}, {1, 0}, {1, 1}, {0, 2}}},
      {3, 1, {{0, 2}, {1, 1}, {0, 3}, {0, 3}}},
  };
  ExpectStrip(4, 2, four_two, 3);
}

TEST_F(FacetKernelTest, StripBetweenRingsStopsAtEmptyOrFinishedRings) {
  Point3d ra[2], rb[2], f[4];
  MakeRing(ra, 2, 0);
  MakeRing(rb, 2, 1);
  int i = 0, j = 0;
  EXPECT_EQ(-1, StripBetweenRings(ra, rb, &i, &j, 0, 2, f));
  EXPECT_EQ(-1, StripBetweenRings(ra, rb, &i, &j, 2, 0, f));
  i = 1;
  j = 1;
  EXPECT_EQ(-1, StripBetweenRings(ra, rb, &i, &j, 2, 2, f));
  EXPECT_EQ(1, i);
  EXPECT_EQ(1, j);
}

// ---- Triangle against disc ---------------------------------------------------

// A triangle whose cuts with a plane through p and q with the unit normal n
// are p (edge T0-T1, the first cut) and q (the middle of edge T2-T0); edge
// T1-T2 runs parallel to the plane.
void TriangleCutting(const Point3d& p, const Point3d& q, const Point3d& n, Point3d t[3]) {
  t[0] = Add(p, Mul(n, -1));
  t[1] = Add(p, n);
  t[2] = Add(Add(Mul(q, 2), Mul(p, -1)), n);
}

TEST_F(FacetKernelTest, TriangleAgainstDiscOfAHorizontalDisc) {
  const Point3d o{0, 0, 0}, n{0, 0, 1};
  Point3d t[3], contact;
  TriangleCutting({1, 0, 0}, {1.5, 0, 0}, n, t);
  EXPECT_EQ(1, TriangleAgainstDisc(o, n, 5, t, &contact));
  ExpectPointNear({1, 0, 0}, contact, 1e-9);

  // Second cut inside.
  TriangleCutting({-10, 1, 0}, {2, 1, 0}, n, t);
  EXPECT_EQ(1, TriangleAgainstDisc(o, n, 5, t, &contact));
  ExpectPointNear({2, 1, 0}, contact, 1e-9);

  // Both cuts outside, the chord crossing the disc: a point of the rim.
  TriangleCutting({-10, 1, 0}, {10, 1, 0}, n, t);
  EXPECT_EQ(1, TriangleAgainstDisc(o, n, 5, t, &contact));
  EXPECT_NEAR(5.0, Dist(o, contact), 1e-6);
  EXPECT_NEAR(1.0, contact.y, 1e-6);
  EXPECT_NEAR(0.0, contact.z, 1e-6);

  TriangleCutting({-10, 6, 0}, {10, 6, 0}, n, t);
  EXPECT_EQ(0, TriangleAgainstDisc(o, n, 5, t, &contact));

  // A vertex on the plane: no cut points.
  const Point3d touching[3] = {{1, 1, 0}, {1, 2, 3}, {2, 1, 3}};
  EXPECT_EQ(0, TriangleAgainstDisc(o, n, 5, touching, &contact));
}

TEST_F(FacetKernelTest, TriangleAgainstDiscOfATiltedDiscFindsItsRim) {
  // Disc tilted by 45 degrees: its normal is neither horizontal nor
  // vertical. u and v span its plane.
  const Point3d o{100, 50, 20};
  const Point3d n = Unit({1, 0, 1});
  const Point3d u = Unit({1, 0, -1}), v{0, 1, 0};
  Point3d t[3], contact;
  const Point3d p = Add(o, Add(Mul(u, -10), v));
  const Point3d q = Add(o, Add(Mul(u, 10), v));
  TriangleCutting(p, q, n, t);
  ASSERT_EQ(1, TriangleAgainstDisc(o, n, 5, t, &contact));
  EXPECT_NEAR(5.0, Dist(o, contact), 1e-6);
  EXPECT_NEAR(0.0, Dot(Add(contact, Mul(o, -1)), n), 1e-6);
  EXPECT_NEAR(1.0, Dot(Add(contact, Mul(o, -1)), v), 1e-6);

  // The same chord 6 off the centre misses the disc of radius 5.
  TriangleCutting(Add(o, Add(Mul(u, -10), Mul(v, 6))), Add(o, Add(Mul(u, 10), Mul(v, 6))), n, t);
  EXPECT_EQ(0, TriangleAgainstDisc(o, n, 5, t, &contact));
}

// ---- Circle against circle -----------------------------------------------------

TEST_F(FacetKernelTest, CircleAgainstCircleOfLinkedRings) {
  Point3d contact;
  // Circle 2 in the plane y = 0, centred 1 above (10, 0, 0), passes through
  // the plane z = 0 near x = 5.1 and x = 14.9, so its chord there crosses
  // circle 1's rim at (10, 0, 0).
  ASSERT_EQ(1, CircleAgainstCircle({0, 0, 0}, {0, 0, 1}, 10, {10, 0, 1}, {0, 1, 0}, 5, &contact));
  EXPECT_NEAR(10.0, Dist({0, 0, 0}, contact), 1e-6);
  EXPECT_NEAR(0.0, contact.z, 1e-6);
  EXPECT_NEAR(0.0, contact.y, 1e-6);

  // Parallel planes.
  EXPECT_EQ(0, CircleAgainstCircle({0, 0, 0}, {0, 0, 1}, 10, {3, 0, 1}, {0, 0, -1}, 5, &contact));
  // Circle 2 passes through disc 1 without reaching its rim.
  EXPECT_EQ(0, CircleAgainstCircle({0, 0, 0}, {0, 0, 1}, 10, {0, 0, 1}, {0, 1, 0}, 5, &contact));
  // Circle 2 stays above plane 1.
  EXPECT_EQ(0, CircleAgainstCircle({0, 0, 0}, {0, 0, 1}, 10, {10, 0, 20}, {0, 1, 0}, 5, &contact));
}

TEST_F(FacetKernelTest, CircleAgainstCircleWithTiltedNormals) {
  // Circle 1 in a tilted plane; circle 2 in a plane through circle 1's rim
  // point r, centred on it, so its chord in plane 1 runs across the rim.
  const Point3d o1{0, 0, 0};
  const Point3d n1 = Unit({1, 0, 1});
  const Point3d u = Unit({1, 0, -1});
  const Point3d rim = Mul(u, 10);
  const Point3d n2{0, 1, 0};  // plane 2 contains u and n1
  Point3d contact;
  ASSERT_EQ(1, CircleAgainstCircle(o1, n1, 10, rim, n2, 4, &contact));
  EXPECT_NEAR(10.0, Dist(o1, contact), 1e-6);
  EXPECT_NEAR(0.0, Dot(contact, n1), 1e-6);
}

// ---- Polygon against triangle -------------------------------------------------

TEST_F(FacetKernelTest, PolygonAgainstTriangle) {
  Point3d hexagon[6];
  for (int k = 0; k < 6; ++k) {
    const double a = k * kPi / 3.0;
    hexagon[k] = {10 * std::cos(a), 10 * std::sin(a), 0};
  }
  Point3d reversed[6];
  for (int k = 0; k < 6; ++k) reversed[k] = hexagon[5 - k];
  const Point3d o{0, 0, 0}, n{0, 0, 1};
  Point3d t[3], contact;

  TriangleCutting({1, 1, 0}, {2, 2, 0}, n, t);
  EXPECT_EQ(1, PolygonAgainstTriangle(o, n, 6, hexagon, t, &contact));
  ExpectPointNear({1, 1, 0}, contact, 1e-9);
  EXPECT_EQ(1, PolygonAgainstTriangle(o, n, 6, reversed, t, &contact));

  // First cut outside, the segment entering through the edge from vertex 0
  // (10, 0) to vertex 1 (5, 8.66) at y = 1.
  TriangleCutting({20, 1, 0}, {5, 1, 0}, n, t);
  ASSERT_EQ(1, PolygonAgainstTriangle(o, n, 6, hexagon, t, &contact));
  ExpectPointNear({10 - 5.0 / (10 * std::sin(kPi / 3.0)), 1, 0}, contact, 1e-6);

  TriangleCutting({20, 1, 0}, {12, 1, 0}, n, t);
  EXPECT_EQ(0, PolygonAgainstTriangle(o, n, 6, hexagon, t, &contact));

  // Fewer than three points make no polygon.
  TriangleCutting({1, 1, 0}, {2, 2, 0}, n, t);
  EXPECT_EQ(0, PolygonAgainstTriangle(o, n, 2, hexagon, t, &contact));
}

// ---- Volume checks -----------------------------------------------------------

struct BoxCase {
  const char* name;
  Point3d q[4];
  bool meets;
};

TEST_F(FacetKernelTest, FacetAgainstBoxJudgesTheEndSections) {
  // Box x in [-5, 5], y in [-2, 2], z in [0, 10], moved to (100, 0, 0).
  Matrix4d to_box;
  MatrixTranslate({100, 0, 0}, -1, &to_box);
  const BoxCase cases[] = {
      // Section with z = 0 from (108, 0) outside to (100, 0) inside.
      {"one point inside, one outside", {{100, 0, -1}, {108, 0, -1}, {108, 0, 1}, {100, 0, 1}}, true},
      // Section from (94, -3) to (106, 3): through the rectangle, ends outside.
      {"section across the rectangle", {{94, -3, -1}, {106, 3, -1}, {106, 3, 1}, {94, -3, 1}}, true},
      // The same at z = 10.
      {"section at the far end", {{94, -3, 9}, {106, 3, 9}, {106, 3, 11}, {94, -3, 11}}, true},
      {"wholly between the end planes", {{94, -3, 2}, {106, 3, 2}, {106, 3, 8}, {94, -3, 8}}, false},
      {"section inside only", {{99, 0, -1}, {101, 0, -1}, {101, 0, 1}, {99, 0, 1}}, false},
      {"section outside only", {{106, 0, -1}, {108, 0, -1}, {108, 0, 1}, {106, 0, 1}}, false},
  };
  for (const BoxCase& c : cases) {
    unsigned char flags[kBoxSectionFlagCount] = {};
    EXPECT_EQ(c.meets, FacetAgainstBox(c.q, to_box, 2, 5, 10, flags)) << c.name;
  }
  // Flags accumulate over the facets of one solid: inside, then outside.
  unsigned char flags[kBoxSectionFlagCount] = {};
  EXPECT_FALSE(FacetAgainstBox(cases[4].q, to_box, 2, 5, 10, flags));
  EXPECT_TRUE(FacetAgainstBox(cases[5].q, to_box, 2, 5, 10, flags));
}

TEST_F(FacetKernelTest, MarkSectionAgainstRectFlags) {
  const double n = kNoSectionPoint;
  struct Case {
    const char* name;
    double xs[5], ys[5];
    unsigned char expected[8];
  } cases[] = {
      {"one point inside", {0, n, n, n, 0}, {0, n, n, n, 0}, {1, 0, 0, 0, 0, 0, 0, 0}},
      {"one point beyond +x", {6, n, n, n, 6}, {0, n, n, n, 0}, {0, 1, 0, 0, 1, 0, 0, 0}},
      {"a point on the -y side", {0, n, n, n, 0}, {-2, n, n, n, -2}, {0, 0, 0, 0, 0, 0, 0, 1}},
      // Points 0 and 2 (opposite edges) with their midpoint inside.
      {"midpoint of opposite slots", {-7, n, 7, n, -7}, {0, n, 0, n, 0}, {0, 1, 0, 1, 1, 1, 0, 0}},
      // Neighbouring slots, midpoint (-2, 0.5) inside; the segment crosses
      // x = -5 at y = 0.2, which ends the marking before slot 1.
      {"segment across a side", {-7, 3, n, n, -7}, {0, 1, n, n, 0}, {0, 1, 1, 1, 0, 1, 0, 0}},
      // Crosses y = +2 at x = 8, beyond the side: no side crossing.
      {"crossing beyond the side", {8, 8, n, n, 8}, {0, 4, n, n, 0}, {0, 1, 0, 0, 1, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    unsigned char f[kRectSectionFlagCount] = {};
    MarkSectionAgainstRect(f, c.xs, c.ys, 2, 5);
    for (int k = 0; k < kRectSectionFlagCount; ++k) {
      EXPECT_EQ(c.expected[k], f[k]) << c.name << " flag " << k;
    }
  }
}

TEST_F(FacetKernelTest, FacetAgainstCylinderSharesFlagsOfBothEndPlanes) {
  Matrix4d to_cylinder;
  MatrixIdentity(&to_cylinder);
  // The edge Q0-Q1 rises from z = -1 to z = 11: inside the circle of radius 5
  // at z = 0, outside it at z = 10.
  const Point3d q[4] = {{1, 0, -1}, {8, 0, 11}, {9, 0, 11}, {2, 0, -1}};
  unsigned char flags[kCircleSectionFlagCount] = {};
  EXPECT_TRUE(FacetAgainstCylinder(q, to_cylinder, 5, 10, flags));

  const Point3d inside[4] = {{1, 0, -1}, {2, 0, -1}, {2, 0, 1}, {1, 0, 1}};
  const Point3d outside[4] = {{8, 0, 9}, {9, 0, 9}, {9, 0, 11}, {8, 0, 11}};
  const Point3d between[4] = {{1, 0, 2}, {9, 0, 2}, {9, 0, 8}, {1, 0, 8}};
  unsigned char f2[kCircleSectionFlagCount] = {};
  EXPECT_FALSE(FacetAgainstCylinder(between, to_cylinder, 5, 10, f2));
  EXPECT_FALSE(FacetAgainstCylinder(inside, to_cylinder, 5, 10, f2));
  EXPECT_TRUE(FacetAgainstCylinder(outside, to_cylinder, 5, 10, f2));
  unsigned char f3[kCircleSectionFlagCount] = {};
  EXPECT_FALSE(FacetAgainstCylinder(outside, to_cylinder, 5, 10, f3));
}

TEST_F(FacetKernelTest, CirclePointFlagsAndVerdict) {
  struct Case {
    double x, y;
    unsigned char expected[6];
  } cases[] = {
      {0, 0, {1, 0, 0, 0, 0, 0}},      {6, 0, {0, 1, 1, 0, 0, 0}},
      {-5, 0, {0, 0, 0, 1, 0, 0}},      // on the circle: neither inside nor outside
      {0, 5.0005, {0, 1, 0, 0, 1, 0}},  // squares differ by 0.005
      {-4, -4, {0, 1, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    unsigned char f[kCircleSectionFlagCount] = {};
    MarkPointAgainstCircle(f, c.x, c.y, 5);
    for (int k = 0; k < kCircleSectionFlagCount; ++k) {
      EXPECT_EQ(c.expected[k], f[k]) << c.x << ", " << c.y << " flag " << k;
    }
  }
  const unsigned char in_out[6] = {1, 1, 0, 0, 0, 0};
  const unsigned char around[6] = {0, 1, 1, 1, 1, 1};
  const unsigned char inside_only[6] = {1, 0, 1, 1, 1, 1};
  const unsigned char three_sides[6] = {0, 1, 1, 1, 1, 0};
  EXPECT_TRUE(CircleFlagsMeet(in_out));
  EXPECT_TRUE(CircleFlagsMeet(around));
  EXPECT_FALSE(CircleFlagsMeet(inside_only));
  EXPECT_FALSE(CircleFlagsMeet(three_sides));
}

}  // namespace
