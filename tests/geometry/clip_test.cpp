// Clipping against boxes and rectangles.
#include "geometry/clip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry_test_support.h"

namespace {

using namespace geomtest;

// Checks the clipping kernel in two ways: tables of hand-worked inputs with the exact codes and
// points expected, and polygon clips whose signed area is compared with a separate half-plane
// clipper kept here. Most tests share the box from kMin to kMax, and several pass its corners
// swapped to show that their order does not matter. An axes argument is a bit mask: 1 selects x, 2
// selects y and 4 selects z, and an unselected axis must not affect the result. Polygon tests go
// through KernelClip, which sizes the output buffer and trims it to the reported count before the
// points are examined.
constexpr Point3d kMin = {0, 0, 0};
constexpr Point3d kMax = {10, 10, 10};

// Signed area of a closed polygon in the plane (shoelace).
double Area(const std::vector<Point3d>& pts) {
  double a = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const Point3d& p = pts[i];
    // The modulo joins the last point to the first, so the closing edge is included without
    // repeating a point. An empty polygon skips the loop and has area 0.
    const Point3d& q = pts[(i + 1) % pts.size()];
    a += p.x * q.y - q.x * p.y;
  }
  // Counterclockwise polygons give a positive area and clockwise ones a negative area, so
  // comparing two areas also compares orientation.
  return a / 2;
}

// Sutherland-Hodgman against one half-plane, written apart from the kernel:
// keeps the side where sign * (coord - value) <= 0.
std::vector<Point3d> ClipHalf(const std::vector<Point3d>& in, int axis, double value, double sign) {
  std::vector<Point3d> out;
  auto c = [axis](const Point3d& p) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; };
  for (size_t i = 0; i < in.size(); ++i) {
    // For i = 0 this picks the last point, so the closing edge is handled first. Adding in.size()
    // before subtracting 1 keeps the unsigned index from wrapping.
    const Point3d& s = in[(i + in.size() - 1) % in.size()];
    const Point3d& e = in[i];
    // The factor turns both limits into one test: with sign 1 a point is kept when coord <= value,
    // with sign -1 when coord >= value.
    const double ds = sign * (c(s) - value), de = sign * (c(e) - value);
    if ((ds <= 0) != (de <= 0)) {
      // The ends lie on different sides here, so ds - de cannot be zero. For coordinates 5 and 15
      // against an upper limit of 10, ds = -5 and de = 5, giving t = -5 / -10 = 0.5.
      const double t = ds / (ds - de);
      out.push_back(Add(s, Mul(Sub(e, s), t)));
    }
    // The crossing is pushed before the end point to keep the outline in order. Only the end is
    // added, because the start was already handled as the end of the previous edge.
    if (de <= 0) out.push_back(e);
  }
  return out;
}

// The polygon is taken by value and replaced after each half-plane, so each cut works on the
// result of the one before. Corners are not sorted here: min must hold the lower values.
std::vector<Point3d> ReferenceClip(std::vector<Point3d> poly, const Point3d& min, const Point3d& max, int axes) {
  for (int axis = 0; axis < 3; ++axis) {
    if (!(axes & (1 << axis))) continue;
    const double lo = axis == 0 ? min.x : axis == 1 ? min.y : min.z;
    const double hi = axis == 0 ? max.x : axis == 1 ? max.y : max.z;
    poly = ClipHalf(poly, axis, lo, -1);
    poly = ClipHalf(poly, axis, hi, 1);
  }
  return poly;
}

// Clips with the kernel into a buffer of the documented size and checks that
// nothing was written past the reported count.
std::vector<Point3d> KernelClip(const std::vector<Point3d>& poly, const Point3d& min, const Point3d& max, int axes,
                                int* result) {
  // Counts the selected axes. The buffer doubles for each one, so 4 points on axes 3 (x and y) get
  // 4 << 2 = 16 slots plus one spare.
  int stages = 0;
  for (int a = 0; a < 3; ++a) stages += (axes >> a) & 1;
  std::vector<Point3d> out((poly.size() << stages) + 1, Point3d{-999, -999, -999});
  *result = ClipPolygonToBoxAxes(poly.data(), static_cast<int>(poly.size()), min, max, axes, out.data());
  // This must come before the cast below, which would turn a negative result into a huge unsigned
  // count.
  if (*result < 0) return {};
  EXPECT_LE(static_cast<size_t>(*result), poly.size() << stages);
  // Drops the filler points, which would otherwise enter the area and the inside checks.
  out.resize(*result);
  return out;
}

// ---- Boxes and outcodes --------------------------------------------------------

TEST(ClipOutcodes, PointBoxOutcodeBitsAndTolerance) {
  // Each face has its own bit: 1 and 2 for below and above in x, 4 and 8 in y, 16 and 32 in z. A
  // point beyond several faces gets their sum, so (-1, 11, -1) gives 1 + 8 + 16 = 25.
  struct Case {
    Point3d p;
    int code;
  } const cases[] = {
      {{-0.0009, 5, 5}, 0},      {{-0.0011, 5, 5}, 1}, {{10.0011, 5, 5}, 2}, {{5, -1, 5}, 4},
      {{5, 11, 5}, 8},           {{5, 5, -1}, 16},     {{5, 5, 11}, 32},     {{-1, 11, -1}, 1 | 8 | 16},
      {{10.001, 10.001, 10}, 0},  // exactly the tolerance counts as inside
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.code, PointBoxOutcode(c.p, kMin, kMax)) << c.p;
    EXPECT_EQ(c.code, PointBoxOutcode(c.p, kMax, kMin)) << "corners swapped " << c.p;
  }
}

TEST(ClipOutcodes, PointTestsOnSelectedAxes) {
  const Point3d above_z = {5, 5, 20};
  EXPECT_EQ(-1, PointInBoxAxes(above_z, kMin, kMax, 7));
  // Mask 3 leaves z out, so z = 20 no longer matters.
  EXPECT_EQ(0, PointInBoxAxes(above_z, kMin, kMax, 3));
  EXPECT_EQ(0, PointInBoxAxes({-0.001, 10.001, 0}, kMin, kMax, 7));
  EXPECT_EQ(-1, PointInBoxAxes({-0.0011, 5, 5}, kMin, kMax, 1));
  EXPECT_EQ(0, PointInBoxAxes({-5, 5, 5}, kMin, kMax, 2 | 4));

  // Exact compares, borders included.
  EXPECT_EQ(0, PointInMinMax2D(kMin, kMax, {0, 10, 99}));
  // A miss of 1e-9 is already outside here, whereas PointInBoxAxes accepts up to 0.001.
  EXPECT_EQ(-1, PointInMinMax2D(kMin, kMax, {-1e-9, 5, 0}));
  EXPECT_EQ(-1, PointInMinMax2D(kMin, kMax, {5, 10 + 1e-9, 0}));
}

// Three results are told apart: -1 when one face has all the points beyond it, 1 when some points
// are outside but share no such face, and 0 when none is outside.
TEST(ClipOutcodes, PointsAllOutsideBox) {
  const Point3d left[] = {{-1, 5, 5}, {-2, 50, 5}, {-0.5, -50, 5}};
  const Point3d spread[] = {{-1, 5, 5}, {11, 5, 5}};
  const Point3d inside[] = {{0, 0, 0}, {10.0005, 5, 5}};
  const Point3d above_z[] = {{5, 5, 11}, {6, 6, 12}};
  EXPECT_EQ(-1, PointsAllOutsideBox(left, 3, kMin, kMax, 7));
  EXPECT_EQ(1, PointsAllOutsideBox(left, 3, kMin, kMax, 2));  // outside in y, not all
  EXPECT_EQ(0, PointsAllOutsideBox(left, 3, kMin, kMax, 4));
  // One point is left of the box and the other right of it. Both are outside, but the box lies
  // between them, so the group cannot be rejected.
  EXPECT_EQ(1, PointsAllOutsideBox(spread, 2, kMin, kMax, 1));
  EXPECT_EQ(0, PointsAllOutsideBox(inside, 2, kMin, kMax, 7));
  EXPECT_EQ(-1, PointsAllOutsideBox(above_z, 2, kMin, kMax, 7));
  EXPECT_EQ(0, PointsAllOutsideBox(above_z, 2, kMin, kMax, 3));
}

TEST(ClipOutcodes, TrivialRejectsOfRectangles) {
  struct Case {
    Point3d p, q;
    int result;
  } const segments[] = {
      {{-1, 0, 0}, {-2, 20, 0}, -1}, {{11, 0, 0}, {12, 5, 0}, -1}, {{0, -1, 0}, {20, -3, 0}, -1},
      {{0, 11, 0}, {5, 12, 0}, -1},  {{-1, 5, 0}, {11, 5, 0}, 0},  {{0, 5, 0}, {-5, 5, 0}, 0},
      {{-1, 11, 0}, {11, -1, 0}, 0},  // beyond different sides: not rejected
  };
  // Rejection needs both ends beyond the same side. An end exactly on the border, such as (0, 5),
  // is not beyond it.
  for (const Case& c : segments) {
    EXPECT_EQ(c.result, SegmentOutsideRect2D(kMin, kMax, c.p, c.q)) << c.p << c.q;
  }
  EXPECT_EQ(-1, CircleBoundsOverlapRect2D(kMin, kMax, {-3, 5, 0}, 2.9));
  // The circle reaches x = -3 + 3 = 0 and touches the border, which counts as overlap; radius 2.9
  // stops at -0.1. The next line shows that a negative radius acts like its absolute value.
  EXPECT_EQ(0, CircleBoundsOverlapRect2D(kMin, kMax, {-3, 5, 0}, 3));
  EXPECT_EQ(0, CircleBoundsOverlapRect2D(kMin, kMax, {-3, 5, 0}, -3));
  EXPECT_EQ(-1, CircleBoundsOverlapRect2D(kMin, kMax, {5, 14, 0}, 3.5));
  EXPECT_EQ(0, CircleBoundsOverlapRect2D(kMin, kMax, {5, 5, 0}, 100));
}

TEST(ClipOutcodes, BoxesOverlapWithMargin) {
  // Rectangle 2 x 2 about (5, 5); the box of b0b1 is (10, 0)..(20, 10).
  const Point3d a0 = {4, 4, 0}, a1 = {6, 6, 0};
  // The centre of the rectangle is 5 away from the box. Half its width (1) plus the smaller margin
  // (3) makes only 4, so there is no overlap.
  EXPECT_EQ(-1, BoxesOverlapWithMargin2D(a0, a1, {10, 0, 0}, {20, 10, 0}, 3, 5));
  // Half the rectangle (1) plus the smaller margin (4) reaches x = 5.
  EXPECT_EQ(0, BoxesOverlapWithMargin2D(a0, a1, {10, 0, 0}, {20, 10, 0}, 4, 7));
  // Swapping the corners of the second box and the two margins changes nothing, since the smaller
  // margin counts whichever place it is in.
  EXPECT_EQ(0, BoxesOverlapWithMargin2D(a0, a1, {20, 10, 0}, {10, 0, 0}, 7, 4));
  // Corners of the rectangle given the other way round widen just the same.
  EXPECT_EQ(0, BoxesOverlapWithMargin2D(a1, a0, {10, 0, 0}, {20, 10, 0}, 4, 7));
}

// ---- Clipping segments --------------------------------------------------------

TEST(ClipSegments, ClipSegmentToBox3D) {
  // Result 0 means the segment was left as it is, 1 that it was cut and -1 that it misses. In "end
  // out in y and z" the limit y = 10 is met a quarter of the way along, where z = 5 + 0.25 * 10 =
  // 7.5. A box with almost no height is not clipped in z, so its z values pass through.
  struct Case {
    const char* what;
    Point3d a, b, c1, c2;
    int result;
    Point3d ca, cb;
  } const cases[] = {
      {"inside", {1, 1, 1}, {9, 9, 9}, kMin, kMax, 0, {1, 1, 1}, {9, 9, 9}},
      {"through in x", {-5, 5, 5}, {15, 5, 5}, kMax, kMin, 1, {0, 5, 5}, {10, 5, 5}},
      {"diagonal in", {-10, -10, -10}, {5, 5, 5}, kMin, kMax, 1, {0, 0, 0}, {5, 5, 5}},
      {"end out in y and z", {5, 5, 5}, {5, 25, 15}, kMin, kMax, 1, {5, 5, 5}, {5, 10, 7.5}},
      {"both left", {-5, 0, 0}, {-1, 10, 10}, kMin, kMax, -1, {-5, 0, 0}, {-1, 10, 10}},
      {"past a corner", {-5, 8, 5}, {8, 21, 5}, kMin, kMax, -1, {}, {}},
      {"flat box, segment above", {-5, 5, 5}, {15, 5, 5}, {0, 0, 0}, {10, 10, 0}, 1, {0, 5, 5}, {10, 5, 5}},
      {"flat box, inside in plan", {1, 1, 50}, {2, 2, -50}, {0, 0, 3}, {10, 10, 3.0005}, 0, {1, 1, 50}, {2, 2, -50}},
      {"box of 5 in z, segment above", {-5, 5, 15}, {15, 5, 15}, {0, 0, 0}, {10, 10, 5}, -1, {}, {}},
  };
  for (const Case& c : cases) {
    Point3d ca = {77, 77, 77}, cb = {77, 77, 77};
    EXPECT_EQ(c.result, ClipSegmentToBox3D(c.a, c.b, c.c1, c.c2, &ca, &cb)) << c.what;
    // Rows that miss and give {} make no claim about the output points. "both left" does give
    // points, because there the input ends are expected back unchanged.
    if (c.result >= 0 || c.ca.x != 0 || c.cb.x != 0) {
      ExpectPointNear(c.ca, ca);
      ExpectPointNear(c.cb, cb);
    }
  }
}

// The result is a bit mask here, unlike in ClipSegmentToBox3D: 1 for a moved start, 2 for a moved
// end, 3 for both, and -1 for a miss. In "start moved twice" the start passes y = 0 at (-5, 0) but
// enters the box only at (0, 5); the end stops at (5, 10).
TEST(ClipSegments, ClipSegmentToBoxAxes) {
  struct Case {
    const char* what;
    Point3d a, b;
    int axes;
    int result;
    Point3d ca, cb;
  } const cases[] = {
      {"crosses in x only", {-5, 50, 3}, {15, 50, 3}, 1, 3, {0, 50, 3}, {10, 50, 3}},
      {"both left", {-5, 5, 5}, {-1, 5, 5}, 1, -1, {-5, 5, 5}, {-1, 5, 5}},
      {"start moved", {5, -5, 5}, {5, 5, 5}, 2, 1, {5, 0, 5}, {5, 5, 5}},
      {"end moved in z", {5, 5, 5}, {5, 5, 20}, 7, 2, {5, 5, 5}, {5, 5, 10}},
      {"untouched", {1, 1, 1}, {2, 2, 2}, 7, 0, {1, 1, 1}, {2, 2, 2}},
      {"outside on unselected axis only", {50, 1, 1}, {60, 2, 2}, 6, 0, {50, 1, 1}, {60, 2, 2}},
      {"past a corner", {-5, 8, 5}, {8, 21, 5}, 3, -1, {}, {}},
      {"start moved twice", {-10, -5, 0}, {10, 15, 0}, 3, 3, {0, 5, 0}, {5, 10, 0}},
  };
  for (const Case& c : cases) {
    Point3d ca = {77, 77, 77}, cb = {77, 77, 77};
    EXPECT_EQ(c.result, ClipSegmentToBoxAxes(c.a, c.b, kMin, kMax, c.axes, &ca, &cb)) << c.what;
    if (c.result >= 0 || c.ca.x != 0) {
      ExpectPointNear(c.ca, ca);
      ExpectPointNear(c.cb, cb);
    }
  }
}

// The two points only define an unbounded line, so neither needs to be near the box. Results have
// z = 0 whatever the input z. A line touching just one corner returns -1, yet still stores that
// corner in the first output.
TEST(ClipSegments, ClipLineToBox2D) {
  struct Case {
    const char* what;
    Point3d p, q;
    int result;
    Point3d first, second;
  } const cases[] = {
      {"horizontal through", {-50, 4, 7}, {-40, 4, 7}, 0, {0, 4, 0}, {10, 4, 0}},
      {"diagonal through two corners", {-1, -1, 0}, {20, 20, 0}, 0, {0, 0, 0}, {10, 10, 0}},
      {"anti-diagonal", {-1, 11, 0}, {1, 9, 0}, 0, {0, 10, 0}, {10, 0, 0}},
      {"only a corner", {-1, 9, 0}, {1, 11, 0}, -1, {0, 10, 0}, {0, 0, 0}},
      {"misses", {-1, 20, 0}, {20, 30, 0}, -1, {0, 0, 0}, {0, 0, 0}},
      {"vertical", {3, 100, 0}, {3, 101, 0}, 0, {3, 10, 0}, {3, 0, 0}},
  };
  for (const Case& c : cases) {
    Point3d f = {77, 77, 77}, s = {77, 77, 77};
    EXPECT_EQ(c.result, ClipLineToBox2D(c.p, c.q, kMax, kMin, &f, &s)) << c.what;
    // Points are compared for rejected rows too: an output without a hit must be zeroed, not left
    // at 77.
    ExpectPointNear(c.first, f);
    ExpectPointNear(c.second, s);
  }
}

// ---- Clipping polygons --------------------------------------------------------

TEST(ClipPolygon, HalfOutsideSquareRunsAlongTheFace) {
  const std::vector<Point3d> square = {{5, 2, 1}, {15, 2, 1}, {15, 8, 1}, {5, 8, 1}};
  int n = 0;
  const std::vector<Point3d> out = KernelClip(square, kMin, kMax, 1, &n);
  // Must be an ASSERT, since the lines below index up to out[3].
  ASSERT_EQ(4, n);
  // From the closing edge on: its start, then the edges in order.
  ExpectPointNear({5, 8, 1}, out[0]);
  ExpectPointNear({5, 2, 1}, out[1]);
  // The face x = 10 cuts the lower edge here and the upper edge at (10, 8), leaving a rectangle 5
  // wide and 6 high.
  ExpectPointNear({10, 2, 1}, out[2]);
  ExpectPointNear({10, 8, 1}, out[3]);
}

TEST(ClipPolygon, AreasAgreeWithAReferenceClipper) {
  struct Case {
    const char* what;
    std::vector<Point3d> poly;
    int axes;
  } const cases[] = {
      {"triangle over a corner", {{-5, -5, 0}, {8, 1, 0}, {2, 9, 0}}, 3},
      {"diamond larger than the box", {{5, -10, 0}, {20, 5, 0}, {5, 20, 0}, {-10, 5, 0}}, 3},
      {"inside", {{1, 1, 0}, {9, 1, 0}, {5, 9, 0}}, 7},
      {"outside", {{20, 1, 0}, {29, 1, 0}, {25, 9, 0}}, 1},
      {"y only", {{-5, -5, 0}, {15, -5, 0}, {15, 15, 0}, {-5, 15, 0}}, 2},
  };
  for (const Case& c : cases) {
    int n = 0;
    const std::vector<Point3d> out = KernelClip(c.poly, kMin, kMax, c.axes, &n);
    const std::vector<Point3d> ref = ReferenceClip(c.poly, kMin, kMax, c.axes);
    // Areas are compared instead of point lists, because a different starting point or a repeated
    // point is no error and leaves the area unchanged.
    EXPECT_NEAR(Area(ref), n > 0 ? Area(out) : 0.0, 1e-9) << c.what;
    // Equal area alone would not show that the result lies in the right place, so each point is
    // also tested against the selected axes.
    for (const Point3d& p : out) EXPECT_EQ(0, PointInBoxAxes(p, kMin, kMax, c.axes)) << c.what;
  }
}

TEST(ClipPolygon, PolygonInAnInclinedPlaneOnThreeAxes) {
  // A square in the plane z = x tilted through the box: z limits it too.
  const std::vector<Point3d> poly = {{-4, -4, -4}, {14, -4, 14}, {14, 14, 14}, {-4, 14, -4}};
  int n = 0;
  const std::vector<Point3d> out = KernelClip(poly, kMin, kMax, 7, &n);
  const std::vector<Point3d> ref = ReferenceClip(poly, kMin, kMax, 7);
  ASSERT_GT(n, 2);
  EXPECT_NEAR(Area(ref), Area(out), 1e-9);
  // The fixed value does not depend on the reference clipper, so a mistake common to both clippers
  // would still show up.
  EXPECT_NEAR(100.0, Area(out), 1e-9);  // plan of the part inside the box
  for (const Point3d& p : out) {
    EXPECT_EQ(0, PointInBoxAxes(p, kMin, kMax, 7));
    // The cut points must stay in the plane z = x, which holds only if z is interpolated along
    // with x and y.
    EXPECT_NEAR(p.x, p.z, 1e-9);
  }
}

TEST(ClipPolygon, LargePolygonsAndWorstCaseGrowth) {
  // A circle of 1000 points (work buffer from the heap) against two axes.
  std::vector<Point3d> circle;
  for (int i = 0; i < 1000; ++i) {
    const double a = 2 * M_PI * i / 1000;
    // The radius 8 exceeds the distance from the centre to a box corner (about 7.07), so no input
    // point lies inside the box. The clipped outline is the whole box, with area 100.
    circle.push_back({5 + 8 * std::cos(a), 5 + 8 * std::sin(a), 0});
  }
  int n = 0;
  std::vector<Point3d> out = KernelClip(circle, kMin, kMax, 3, &n);
  EXPECT_NEAR(Area(ReferenceClip(circle, kMin, kMax, 3)), Area(out), 1e-9);

  // A zig-zag whose every edge crosses the whole box: the first stage doubles
  // its input; work buffer on the stack (below the limit) and on the heap.
  for (int count : {kClipPolygonStackPoints - 4, kClipPolygonStackPoints + 4}) {
    std::vector<Point3d> zig;
    for (int i = 0; i < count; ++i) {
      // The points alternate between (-1, -1, -1) and (11, 11, 11), beyond opposite corners of the
      // box.
      const double s = (i % 2 == 0) ? -1 : 11;
      zig.push_back({s, s, s});
    }
    out = KernelClip(zig, kMin, kMax, 7, &n);
    // The zig-zag runs back and forth on one line and encloses no area, so growth in the point
    // count and the inside check stand in for an area comparison.
    EXPECT_GT(n, count) << count;
    for (const Point3d& p : out) EXPECT_EQ(0, PointInBoxAxes(p, kMin, kMax, 7));
  }
}

TEST(ClipPolygon, NoAxisSelected) {
  const Point3d tri[] = {{1, 1, 0}, {2, 1, 0}, {1, 2, 0}};
  Point3d out[6];
  // An empty mask is reported as an error; the polygon is not passed through as unclipped.
  EXPECT_EQ(-1, ClipPolygonToBoxAxes(tri, 3, kMin, kMax, 0, out));
}

// ---- Lines against outlines ---------------------------------------------------

const Point3d kSquare[] = {{0, 0, 0}, {10, 0, 10}, {10, 10, 20}, {0, 10, 10}};

// The result is a yes or no, not a count: the line y = 5 meets two sides of the square and still
// gives 1.
TEST(ClipOutlines, SegmentCrossesPolygon) {
  // The line through p and q is unbounded, the edges are not.
  EXPECT_EQ(1, SegmentCrossesPolygon2D({20, 5, 0}, {30, 5, 0}, kSquare, 4));
  EXPECT_EQ(0, SegmentCrossesPolygon2D({20, 15, 0}, {30, 15, 0}, kSquare, 4));
  EXPECT_EQ(1, SegmentCrossesPolygon2D({-1, 5, 0}, {1, 5, 0}, kSquare, 4));
}

TEST(ClipOutlines, PolylineIntersectionsCountAVertexOnceAndInterpolateZ) {
  Point3d out[4];
  // Through the vertex (10, 10): found on the edge that ends there only.
  int n = SegmentPolylineIntersections2D({0, 0, 0}, {1, 1, 0}, kSquare, 4, out, 0);
  ASSERT_EQ(2, n);
  ExpectPointNear({10, 10, 0}, out[0]);
  ExpectPointNear({0, 0, 0}, out[1]);

  // A horizontal line through two vertices of a diamond.
  const Point3d diamond[] = {{5, 0, 0}, {10, 5, 0}, {5, 10, 0}, {0, 5, 0}};
  n = SegmentPolylineIntersections2D({-5, 5, 0}, {-4, 5, 0}, diamond, 4, out, 0);
  // Each of these vertices belongs to two edges, so counting both ends of an edge would give 4
  // here.
  ASSERT_EQ(2, n);
  ExpectPointNear({10, 5, 0}, out[0]);
  ExpectPointNear({0, 5, 0}, out[1]);

  n = SegmentPolylineIntersections2D({-5, 2.5, 0}, {5, 2.5, 0}, kSquare, 4, out, 1);
  ASSERT_EQ(2, n);
  ExpectPointNear({10, 2.5, 12.5}, out[0]);  // 10 + 0.25 * 10
  ExpectPointNear({0, 2.5, 2.5}, out[1]);    // closing edge from (0, 10, 10) to (0, 0, 0)
  n = SegmentPolylineIntersections2D({-5, 2.5, 0}, {5, 2.5, 0}, kSquare, 4, out, 0);
  ASSERT_EQ(2, n);
  EXPECT_EQ(0.0, out[0].z);
}

// Points are ordered by y, and x does not break ties: (9, 2) stays ahead of (4, 2). Only when the
// y values all lie within 0.001 of each other does x become the key.
TEST(ClipOutlines, SortPoints) {
  struct Case {
    std::vector<Point3d> in, out;
  } const cases[] = {
      {{{3, 1, 0}, {1, 1, 0}, {2, 1, 0}}, {{1, 1, 0}, {2, 1, 0}, {3, 1, 0}}},
      {{{0, 3, 0}, {0, 1, 0}, {5, 2, 0}}, {{0, 1, 0}, {5, 2, 0}, {0, 3, 0}}},
      // Equal keys keep their order.
      {{{9, 2, 1}, {1, 0, 2}, {4, 2, 3}, {7, 0, 4}}, {{1, 0, 2}, {7, 0, 4}, {9, 2, 1}, {4, 2, 3}}},
      // y within 0.001 throughout: sorted by x.
      {{{3, 1.0005, 0}, {1, 1, 0}, {2, 1.0009, 0}}, {{1, 1, 0}, {2, 1.0009, 0}, {3, 1.0005, 0}}},
      {{{2, 2, 0}, {1, 1, 0}}, {{1, 1, 0}, {2, 2, 0}}},
      {{{4, 4, 4}}, {{4, 4, 4}}},
  };
  for (const Case& c : cases) {
    std::vector<Point3d> out(c.in.size(), Point3d{-1, -1, -1});
    ASSERT_EQ(0, SortPoints2D(c.in.data(), static_cast<int>(c.in.size()), out.data()));
    for (size_t i = 0; i < out.size(); ++i) ExpectPointNear(c.out[i], out[i]);
    // In place.
    std::vector<Point3d> same = c.in;
    // Source and destination are the same array here, so the sort must not overwrite points it
    // still has to read.
    ASSERT_EQ(0, SortPoints2D(same.data(), static_cast<int>(same.size()), same.data()));
    for (size_t i = 0; i < same.size(); ++i) ExpectPointNear(c.out[i], same[i]);
  }
  // One element more than the capacity, so the call with one point too many still gets a real
  // array of that length.
  std::vector<Point3d> many(kSortPointsCapacity + 1, Point3d{1, 2, 3});
  EXPECT_EQ(0, SortPoints2D(many.data(), kSortPointsCapacity, many.data()));
  EXPECT_EQ(-1, SortPoints2D(many.data(), kSortPointsCapacity + 1, many.data()));
  EXPECT_EQ(-1, SortPoints2D(many.data(), 0, many.data()));
}

// ---- Rectangles and polygons --------------------------------------------------

TEST(ClipRect, PointInRectAndCorners) {
  EXPECT_EQ(0, PointInRect2D({10.001, -0.001, 5}, kMax, kMin));
  EXPECT_EQ(-1, PointInRect2D({10.0011, 5, 0}, kMax, kMin));
  EXPECT_EQ(-1, PointInRect2D({5, -0.0011, 0}, kMin, kMax));
  // A rectangle shrunk to a point still contains that point.
  EXPECT_EQ(0, PointInRect2D({5, 5, 0}, {5, 5, 0}, {5, 5, 0}));

  Point3d c[4];
  // Corners come out counterclockwise from the lower left, whichever diagonal is given, and with z
  // = 0 although the inputs have z = 7.
  EXPECT_EQ(0, RectCornersFromDiagonal({5, 1, 7}, {1, 4, 7}, &c[0], &c[1], &c[2], &c[3]));
  const Point3d expected[] = {{1, 1, 0}, {5, 1, 0}, {5, 4, 0}, {1, 4, 0}};
  for (int i = 0; i < 4; ++i) ExpectPointNear(expected[i], c[i]);
  EXPECT_EQ(-1, RectCornersFromDiagonal({1, 1, 0}, {1, 4, 0}, &c[0], &c[1], &c[2], &c[3]));
  // The corners are filled in even when the rectangle is refused for having no width.
  ExpectPointNear({1, 4, 0}, c[2]);
  EXPECT_EQ(-1, RectCornersFromDiagonal({1, 1, 0}, {5, 1.001, 0}, &c[0], &c[1], &c[2], &c[3]));
}

// The codes are 0 for inside, 1 for partly inside, -1 for a miss and -2 for a rectangle with no
// extent in either direction. In "past a corner" the segment reaches x = 0 only at y = 13, above
// the rectangle, so it misses although its ends are not beyond a common side.
TEST(ClipRect, ClassifySegmentInRect) {
  struct Case {
    const char* what;
    Point3d p, q, c1, c2;
    int result;
  } const cases[] = {
      {"inside", {1, 1, 0}, {9, 9, 0}, kMin, kMax, 0},
      {"end on the border within 0.001", {1, 1, 0}, {10.001, 5, 0}, kMin, kMax, 0},
      {"one end out", {5, 5, 0}, {15, 5, 0}, kMax, kMin, 1},
      {"crossing, both ends out", {-5, 5, 0}, {15, 6, 0}, kMin, kMax, 1},
      {"beside", {-5, 11, 0}, {15, 12, 0}, kMin, kMax, -1},
      {"past a corner", {-5, 8, 0}, {8, 21, 0}, kMin, kMax, -1},
      {"degenerate rectangle", {-5, 5, 0}, {15, 5, 0}, {3, 3, 0}, {3.001, 2.999, 0}, -2},
      {"flat rectangle is no degenerate one", {-5, 5, 0}, {15, 5, 0}, {3, 0, 0}, {3, 10, 0}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, ClassifySegmentInRect2D(c.p, c.q, c.c1, c.c2)) << c.what;
  }
}

TEST(ClipRect, SegmentPolygonCrossingsFindAVertexTwice) {
  Point3d out[4];
  // SegmentPolylineIntersections2D reports such a vertex once; callers of this function must
  // expect the duplicate.
  int n = SegmentPolygonCrossings2D({-5, -5, 3}, {5, 5, 3}, kSquare, 4, out);
  ASSERT_EQ(2, n);  // the vertex (0, 0) on the edge leaving it and the closing edge
  ExpectPointNear({0, 0, 0}, out[0]);
  ExpectPointNear({0, 0, 0}, out[1]);

  n = SegmentPolygonCrossings2D({-5, 5, 0}, {15, 5, 0}, kSquare, 4, out);
  ASSERT_EQ(2, n);
  // Hits follow the order of the edges, not the direction of the segment: (10, 5) comes first
  // although (0, 5) is nearer the start.
  ExpectPointNear({10, 5, 0}, out[0]);
  ExpectPointNear({0, 5, 0}, out[1]);
  // The segment is bounded.
  EXPECT_EQ(1, SegmentPolygonCrossings2D({5, 5, 0}, {15, 5, 0}, kSquare, 4, out));
  // Both ends lie inside the square, so no edge is reached and the count is 0.
  EXPECT_EQ(0, SegmentPolygonCrossings2D({2, 5, 0}, {8, 5, 0}, kSquare, 4, out));
}

}  // namespace
