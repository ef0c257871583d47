// Contact tests and point generators of the interference check, checked
// against analytic geometry: a plane frame of our own for the polygons, the
// quadratic of a line and a sphere, circle parametrisations.
#include "geometry/body_contact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/kernel.h"
#include "tests/geometry/geometry_test_support.h"

namespace {

using geomtest::Add;
using geomtest::Cross;
using geomtest::Dist;
using geomtest::Dot;
using geomtest::ExpectPointNear;
using geomtest::Mul;
using geomtest::Norm;
using geomtest::Sub;
using geomtest::Unit;

constexpr double kDeg = 3.141592654 / 180.0;

// A plane in space: origin plus u, v coordinates and a height along n.
struct Plane {
  Point3d origin;
  Point3d u;
  Point3d v;
  Point3d At(double a, double b, double h = 0.0) const {
    const Point3d n = Unit(Cross(u, v));
    return Add(Add(Add(origin, Mul(u, a)), Mul(v, b)), Mul(n, h));
  }
};

const Plane kFlat{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
const Plane kTilted{{3, -2, 5}, Unit({1, 1, 0}), Unit({-1, 1, 2})};
const Plane kUpright{{1, 2, 3}, {1, 0, 0}, {0, 0, 1}};

// ---- PolygonPointInside ---------------------------------------------------

struct InsideCase {
  const char* name;
  double a, b, h;  // point in plane coordinates, h above the plane
  int expected;
};

// An L-shaped (non-convex) hexagon, in plane coordinates.
const double kLShape[6][2] = {{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 6}, {0, 6}};

TEST(BodyContactPolygonInside, LShapeInAnyPlane) {
  const InsideCase cases[] = {
      {"inside foot", 4, 1, 0, 0},
      {"inside leg", 1, 5, 0, 0},
      {"in the notch", 4, 4, 0, -1},
      {"left of it", -1, 1, 0, -1},
      {"on an edge", 3, 0, 0, 1},
      {"on the inner corner", 2, 2, 0, 1},
      {"on the closing edge", 0, 3, 0, 1},
      {"above, inside the projection", 1, 1, 7.5, 0},
      {"below, outside the projection", 4, 4, -3, -1},
  };
  for (const Plane* plane : {&kFlat, &kTilted, &kUpright}) {
    Point3d poly[6];
    for (int i = 0; i < 6; ++i) poly[i] = plane->At(kLShape[i][0], kLShape[i][1]);
    for (const InsideCase& c : cases) {
      EXPECT_EQ(c.expected, PolygonPointInside(poly, 6, plane->At(c.a, c.b, c.h))) << c.name;
    }
  }
}

TEST(BodyContactPolygonInside, RayThroughVertexCountsOnce) {
  // From (2, 2) the ray runs to (14, 14) straight through the corner (4, 4).
  const Point3d square[4] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
  EXPECT_EQ(0, PolygonPointInside(square, 4, {2, 2, 0}));
  EXPECT_EQ(0, PolygonPointInside(square, 4, {1, 1, 0}));
}

TEST(BodyContactPolygonInside, CollinearStartStillFindsThePlane) {
  // The last vertex, vertex 0 and vertex 1 lie on one line. Tested in the
  // world XY plane, this upright rectangle would collapse to a line.
  for (const Plane* plane : {&kFlat, &kUpright, &kTilted}) {
    const Point3d poly[5] = {plane->At(2, 0), plane->At(4, 0), plane->At(4, 4), plane->At(0, 4), plane->At(0, 0)};
    EXPECT_EQ(0, PolygonPointInside(poly, 5, plane->At(2, 2)));
    EXPECT_EQ(0, PolygonPointInside(poly, 5, plane->At(3, 1, 2)));
    EXPECT_EQ(-1, PolygonPointInside(poly, 5, plane->At(6, 2)));
    EXPECT_EQ(-1, PolygonPointInside(poly, 5, plane->At(2, -1)));
    // The closing vertex repeated: the closing edge has no length.
    const Point3d closed[5] = {plane->At(0, 0), plane->At(4, 0), plane->At(4, 4), plane->At(0, 4), plane->At(0, 0)};
    EXPECT_EQ(0, PolygonPointInside(closed, 5, plane->At(1, 3)));
    EXPECT_EQ(-1, PolygonPointInside(closed, 5, plane->At(5, 3)));
  }
}

TEST(BodyContactPolygonInside, ManyVerticesAgreeWithTheCircle) {
  // Regular polygons of radius 10: a point at radius 9.8 is inside, at 10.2
  // outside, whatever the vertex count (below and above the fixed copies).
  for (int count : {7, 128, 129, 300}) {
    std::vector<Point3d> poly(count);
    for (int i = 0; i < count; ++i) {
      const double t = 6.283185308 * i / count;
      poly[i] = kTilted.At(10 * std::cos(t), 10 * std::sin(t));
    }
    const double inner = 10 * std::cos(3.141592654 / count) - 0.05;
    for (int k = 0; k < 12; ++k) {
      const double t = 0.3 + k * 0.5;
      EXPECT_EQ(0, PolygonPointInside(poly.data(), count, kTilted.At(inner * std::cos(t), inner * std::sin(t))))
          << count << " vertices, angle " << t;
      EXPECT_EQ(-1, PolygonPointInside(poly.data(), count, kTilted.At(10.2 * std::cos(t), 10.2 * std::sin(t))))
          << count << " vertices, angle " << t;
    }
    EXPECT_EQ(1, PolygonPointInside(poly.data(), count, poly[count / 2]));
  }
}

TEST(BodyContactPolygonInside, TinyPolygons) {
  const Point3d p[2] = {{0, 0, 0}, {4, 0, 0}};
  EXPECT_EQ(-1, PolygonPointInside(p, 0, {0, 0, 0}));
  EXPECT_EQ(-1, PolygonPointInside(p, 1, {1, 0, 0}));
  EXPECT_EQ(1, PolygonPointInside(p, 2, {2, 0, 0}));
  EXPECT_EQ(-1, PolygonPointInside(p, 2, {2, 1, 0}));
}

// ---- SegmentVsSball -------------------------------------------------------

// Parameters t in [0, 1] where the segment meets the sphere, from the
// quadratic |p0 + t(p1 - p0) - c|^2 = r^2.
std::vector<double> SphereRoots(const Point3d& p0, const Point3d& p1, const Point3d& c, double r) {
  const Point3d d = Sub(p1, p0), f = Sub(p0, c);
  const double a = Dot(d, d), b = 2 * Dot(f, d), cc = Dot(f, f) - r * r;
  const double disc = b * b - 4 * a * cc;
  std::vector<double> out;
  if (disc < 0) return out;
  for (double t : {(-b - std::sqrt(disc)) / (2 * a), (-b + std::sqrt(disc)) / (2 * a)}) {
    if (t >= -1e-12 && t <= 1 + 1e-12) out.push_back(t);
  }
  return out;
}

TEST(BodyContactSball, HitsAreThePointsAtTheRadius) {
  const Point3d c{1, 2, 3};
  struct Case {
    const char* name;
    Point3d p0, p1;
    int expected;
  };
  const Case cases[] = {
      {"through the centre", {-9, 2, 3}, {11, 2, 3}, 2},  {"skew chord", {-5, -1, 0}, {6, 4, 7}, 2},
      {"from inside out", {1.5, 2.5, 3}, {1, 12, 10}, 1}, {"from the centre", {1, 2, 3}, {4, 8, 1}, 1},
      {"towards the centre", {4, 8, 1}, {1, 2, 3}, 1},    {"ending on the surface", {1, 2, 13}, {1, 2, 8}, 1},
  };
  const double r = 5.0;
  for (const Case& k : cases) {
    Point3d hits[2];
    const int n = SegmentVsSball(k.p0, k.p1, c, r, hits);
    ASSERT_EQ(k.expected, n) << k.name;
    std::vector<double> roots = SphereRoots(k.p0, k.p1, c, r);
    ASSERT_EQ(static_cast<size_t>(n), roots.size()) << k.name;
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(r, Dist(hits[i], c), 1e-9) << k.name;
      // Each hit is one of the analytic points (in either order).
      double best = 1e9;
      for (double t : roots) best = std::min(best, Dist(hits[i], Add(k.p0, Mul(Sub(k.p1, k.p0), t))));
      EXPECT_LT(best, 1e-9) << k.name;
    }
    if (n == 2) {
      EXPECT_GT(Dist(hits[0], hits[1]), 1e-3) << k.name;
    }
  }
}

TEST(BodyContactSball, MissesTangentsAndBadInput) {
  const Point3d c{0, 0, 0};
  Point3d hits[2];
  // Passing at exactly the radius: one hit, the foot of the perpendicular.
  ASSERT_EQ(1, SegmentVsSball({-10, 5, 0}, {10, 5, 0}, c, 5.0, hits));
  ExpectPointNear({0, 5, 0}, hits[0], 1e-6);
  EXPECT_EQ(1, SegmentVsSball({-10, 0, 5.0005}, {10, 0, 5.0005}, c, 5.0, hits));
  EXPECT_EQ(-1, SegmentVsSball({-10, 0, 5.01}, {10, 0, 5.01}, c, 5.0, hits));
  // Wholly inside, and wholly outside on the line through the centre.
  EXPECT_EQ(-1, SegmentVsSball({-1, 1, 0}, {2, -1, 1}, c, 5.0, hits));
  EXPECT_EQ(-1, SegmentVsSball({6, 0, 0}, {9, 0, 0}, c, 5.0, hits));
  // Bad input.
  EXPECT_EQ(-1, SegmentVsSball({1, 1, 1}, {1.0005, 1, 1}, c, 5.0, hits));
  EXPECT_EQ(-1, SegmentVsSball({-10, 0, 0}, {10, 0, 0}, c, 0.0, hits));
  EXPECT_EQ(-1, SegmentVsSball({-10, 0, 0}, {10, 0, 0}, c, -2.0, hits));
  EXPECT_EQ(-2, SegmentVsSball({-10, 0, 0}, {10, 0, 0}, c, 0.0005, hits));
}

// ---- SegmentVsCircle3D ----------------------------------------------------

TEST(BodyContactCircle3D, SegmentInThePlaneOfTheCircle) {
  for (const Plane* plane : {&kFlat, &kTilted, &kUpright}) {
    const Point3d centre = plane->At(0, 0);
    Point3d dir = Mul(plane->u, 3.0);
    Point3d normal = Mul(Cross(plane->u, plane->v), -2.0);
    Point3d hits[2];
    ASSERT_EQ(2, SegmentVsCircle3D(plane->At(-10, 3), plane->At(10, 3), centre, 5.0, &dir, &normal, hits));
    // The directions were normalised in place.
    EXPECT_NEAR(1.0, Norm(dir), 1e-12);
    EXPECT_NEAR(1.0, Norm(normal), 1e-12);
    const bool ordered = Dist(hits[0], plane->At(-4, 3)) < 1e-6;
    ExpectPointNear(plane->At(ordered ? -4 : 4, 3), hits[0], 1e-6);
    ExpectPointNear(plane->At(ordered ? 4 : -4, 3), hits[1], 1e-6);

    // From inside out: one hit.
    ASSERT_EQ(1, SegmentVsCircle3D(plane->At(0, 3), plane->At(10, 3), centre, 5.0, &dir, &normal, hits));
    ExpectPointNear(plane->At(4, 3), hits[0], 1e-6);
    // Wholly inside: the 2D test's -1 passes through.
    EXPECT_EQ(-1, SegmentVsCircle3D(plane->At(-1, 1), plane->At(1, 1), centre, 5.0, &dir, &normal, hits));
    EXPECT_EQ(-2, SegmentVsCircle3D(plane->At(-10, 0), plane->At(10, 0), centre, 0.0005, &dir, &normal, hits));
  }
}

TEST(BodyContactCircle3D, HitsOffTheSegmentLineDoNotCount) {
  const Point3d centre{0, 0, 0};
  Point3d dir{1, 0, 0}, normal{0, 0, 1};
  Point3d hits[2];
  // Above the plane: the plan view crosses the circle, the line does not.
  EXPECT_EQ(0, SegmentVsCircle3D({-10, 3, 1}, {10, 3, 1}, centre, 5.0, &dir, &normal, hits));
  // Through the plane at (4, 3, 0): only that one of the two plan hits is on
  // the line.
  ASSERT_EQ(1, SegmentVsCircle3D({-6, 3, -1}, {14, 3, 1}, centre, 5.0, &dir, &normal, hits));
  ExpectPointNear({4, 3, 0}, hits[0], 1e-6);
  // A null direction or normal is no hit.
  Point3d null_dir{0, 0, 0};
  EXPECT_EQ(0, SegmentVsCircle3D({-10, 3, 0}, {10, 3, 0}, centre, 5.0, &null_dir, &normal, hits));
  Point3d null_normal{0, 0, 0};
  dir = {1, 0, 0};
  EXPECT_EQ(0, SegmentVsCircle3D({-10, 3, 0}, {10, 3, 0}, centre, 5.0, &dir, &null_normal, hits));
}

// ---- ArcSegmentIntersection -----------------------------------------------

TEST(BodyContactArcSegment, HitsWithinTheArc) {
  const Point3d c{1, 1, 7};
  struct Case {
    const char* name;
    double start, end;
    Point3d s0, s1;
    int expected;
    Point3d hit1;  // expected first hit (in coordinates relative to c)
  };
  const Case cases[] = {
      {"both in a half arc", 0, 180 * kDeg, {-10, 3, 0}, {10, 3, 0}, 2, {0, 0, 0}},
      {"one of two in a quarter arc", 0, 90 * kDeg, {3, -10, 0}, {3, 10, 0}, 1, {3, 4, 0}},
      {"wrapping arc at 0 degrees", 350 * kDeg, 10 * kDeg, {-10, 0, 0}, {10, 0, 0}, 1, {5, 0, 0}},
      {"tangent at the arc's end", 0, 90 * kDeg, {-10, 5, 0}, {10, 5, 0}, 1, {0, 5, 0}},
      {"both outside the arc", 0, 90 * kDeg, {-10, -3, 0}, {10, -3, 0}, -1, {0, 0, 0}},
      {"segment misses the circle", 0, 90 * kDeg, {-10, 8, 0}, {10, 8, 0}, -1, {0, 0, 0}},
  };
  for (const Case& k : cases) {
    Point3d h1{9, 9, 9}, h2{9, 9, 9};
    const int n = ArcSegmentIntersection(c, 5.0, k.start, k.end, Add(c, k.s0), Add(c, k.s1), &h1, &h2);
    ASSERT_EQ(k.expected, n) << k.name;
    if (n == 1) {
      EXPECT_NEAR(c.x + k.hit1.x, h1.x, 1e-6) << k.name;
      EXPECT_NEAR(c.y + k.hit1.y, h1.y, 1e-6) << k.name;
      ExpectPointNear({0, 0, 0}, h2);
    }
    if (n == 2) {
      EXPECT_NEAR(5.0, std::hypot(h1.x - c.x, h1.y - c.y), 1e-6) << k.name;
      EXPECT_NEAR(5.0, std::hypot(h2.x - c.x, h2.y - c.y), 1e-6) << k.name;
      EXPECT_NEAR(c.y + 3, h1.y, 1e-6) << k.name;
      EXPECT_GT(std::fabs(h1.x - h2.x), 1.0) << k.name;
    }
    if (n > 0) {
      EXPECT_EQ(0.0, h1.z) << k.name;
      EXPECT_EQ(0.0, h2.z) << k.name;
    }
  }
}

TEST(BodyContactArcSegment, BadInput) {
  Point3d h1{9, 9, 9}, h2{9, 9, 9};
  EXPECT_EQ(-1, ArcSegmentIntersection({0, 0, 0}, 0.0005, 0, 1, {-1, 0, 0}, {1, 0, 0}, &h1, &h2));
  ExpectPointNear({0, 0, 0}, h1);
  ExpectPointNear({0, 0, 0}, h2);
  EXPECT_EQ(-1, ArcSegmentIntersection({0, 0, 0}, 5, 0, 1, {5, 0, 0}, {5.0005, 0, 3}, &h1, &h2));
}

// ---- PointWithinArcAngles -------------------------------------------------

TEST(BodyContactArcAngles, RangeWithWrapAround) {
  const Point3d c{2, -3, 0};
  struct Case {
    double start, end, at;
    int expected;
  };
  const Case cases[] = {
      {350 * kDeg, 10 * kDeg, 0, 0},          {350 * kDeg, 10 * kDeg, 5 * kDeg, 0},
      {350 * kDeg, 10 * kDeg, 355 * kDeg, 0}, {350 * kDeg, 10 * kDeg, 180 * kDeg, -1},
      {10 * kDeg, 90 * kDeg, 45 * kDeg, 0},   {10 * kDeg, 90 * kDeg, 5 * kDeg, -1},
      {10 * kDeg, 90 * kDeg, 200 * kDeg, -1}, {-90 * kDeg, 0, -45 * kDeg, 0},
      {-90 * kDeg, 0, 45 * kDeg, -1},         {0, 6.283185308, 200 * kDeg, 0},
  };
  for (const Case& k : cases) {
    const Point3d p{c.x + 4 * std::cos(k.at), c.y + 4 * std::sin(k.at), 9};
    EXPECT_EQ(k.expected, PointWithinArcAngles(k.start, k.end, p, c))
        << k.start / kDeg << ".." << k.end / kDeg << " at " << k.at / kDeg;
  }
  EXPECT_EQ(1, PointWithinArcAngles(10 * kDeg, 20 * kDeg, {2.0005, -3, 4}, c));
}

// ---- Point generators -----------------------------------------------------

TEST(BodyContactArcPoints, FixedStepInTheCirclePlane) {
  const Point3d c{1, 2, 3};
  const Point3d d{0, 2, 0};  // angle 0 along +Y, not unit
  const Point3d n{3, 0, 0};  // normal +X, not unit
  const Point3d r{0, 0, 1};  // unit(n x d)
  struct Case {
    double start, end;
    int expected;
  };
  const Case cases[] = {
      {0, 6.283185308, 47},        // a full turn: 46 segments
      {0, 0, 2},                   // no sweep: two equal points
      {0, 90 * kDeg, 13},          // 1 + trunc(11.25) segments
      {350 * kDeg, 10 * kDeg, 4},  // 20 degrees across 0: 3 segments
      {0, 8 * kDeg, 3},            // exactly one step: 2 segments
  };
  for (const Case& k : cases) {
    Point3d pts[kArcFixedStepMaxPoints];
    ASSERT_EQ(k.expected, ArcPointsFixedStep(c, k.start, k.end, 4.0, d, n, pts));
    double end = k.end;
    if (k.start > end) end += 6.283185308;
    const double step = (end - k.start) / (k.expected - 1);
    for (int i = 0; i < k.expected; ++i) {
      const double t = k.start + i * step;
      ExpectPointNear(Add(c, Add(Mul(Unit(d), 4 * std::cos(t)), Mul(r, 4 * std::sin(t)))), pts[i], 1e-9);
    }
  }
  Point3d pts[kArcFixedStepMaxPoints];
  ASSERT_EQ(47, ArcPointsFixedStep(c, 0, 6.283185308, 4.0, d, n, pts));
  ExpectPointNear(pts[0], pts[46], 1e-8);
}

TEST(BodyContactArcPoints, BadInputAndCapacity) {
  Point3d pts[200];
  const Point3d c{0, 0, 0};
  EXPECT_EQ(-1, ArcPointsFixedStep(c, 0, 1, 2.0, {0, 0, 0}, {0, 0, 1}, pts));
  EXPECT_EQ(-1, ArcPointsFixedStep(c, 0, 1, 2.0, {1, 0, 0}, {0, 0, 0}, pts));
  EXPECT_EQ(-1, ArcPointsFixedStep(c, 0, 1, 0.0, {1, 0, 0}, {0, 0, 1}, pts));
  EXPECT_EQ(-1, ArcPointsFixedStep(c, 0, INFINITY, 2.0, {1, 0, 0}, {0, 0, 1}, pts));
  EXPECT_EQ(-1, ArcPointsFixedStep(c, 0, 1, 2.0, {1, 0, 0}, {0, 0, 1}, pts, 1));

  // A sweep of many turns stays inside the row; the slots behind it stay.
  for (Point3d& p : pts) p = {7, 7, 7};
  EXPECT_EQ(kArcFixedStepMaxPoints, ArcPointsFixedStep(c, 0, 100, 2.0, {1, 0, 0}, {0, 0, 1}, pts));
  for (int i = kArcFixedStepMaxPoints; i < 200; ++i) ExpectPointNear({7, 7, 7}, pts[i]);
  for (Point3d& p : pts) p = {7, 7, 7};
  EXPECT_EQ(5, ArcPointsFixedStep(c, 0, 100, 2.0, {1, 0, 0}, {0, 0, 1}, pts, 5));
  ExpectPointNear({7, 7, 7}, pts[5]);

  // Start more than a turn above the end: 12 degrees walked backwards.
  ASSERT_EQ(3, ArcPointsFixedStep(c, 12 * kDeg + 6.283185308, 0, 2.0, {1, 0, 0}, {0, 0, 1}, pts));
  ExpectPointNear({2 * std::cos(12 * kDeg), 2 * std::sin(12 * kDeg), 0}, pts[0], 1e-8);
  ExpectPointNear({2 * std::cos(6 * kDeg), 2 * std::sin(6 * kDeg), 0}, pts[1], 1e-8);
  ExpectPointNear({2, 0, 0}, pts[2], 1e-8);
}

TEST(BodyContactRegularPolygon, VerticesOnTheCircle) {
  const Point3d c{5, 0, -2};
  const Point3d x = Mul(kTilted.u, 3.0);  // not unit: the frame takes its direction
  const Point3d y = kTilted.v;            // unit, perpendicular to x
  for (int count : {3, 6, 17}) {
    std::vector<Point3d> pts(count + 1, Point3d{7, 7, 7});
    ASSERT_EQ(0, RegularPolygonPoints(c, x, y, 2.5, count, pts.data()));
    for (int k = 0; k < count; ++k) {
      const double t = 6.283185308 * k / count;
      ExpectPointNear(Add(c, Add(Mul(kTilted.u, 2.5 * std::cos(t)), Mul(y, 2.5 * std::sin(t)))), pts[k], 1e-9);
    }
    ExpectPointNear({7, 7, 7}, pts[count]);
  }
  Point3d few[4] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
  EXPECT_EQ(-1, RegularPolygonPoints(c, x, y, 2.5, 2, few));
  for (const Point3d& p : few) ExpectPointNear({7, 7, 7}, p);
  EXPECT_EQ(-1, RegularPolygonPoints(c, x, y, 2.5, 5, few, 4));
  ExpectPointNear({7, 7, 7}, few[0]);
}

TEST(BodyContactRectCorners, WidthAlongTheAxisHeightAlongTheReference) {
  Point3d corners[4];
  EXPECT_EQ(0, RectCornersInAxisFrame({1, 2, 3}, {0, 5, 0}, {0, 0, 1}, 4, 2, corners));
  ExpectPointNear({1, 4, 2}, corners[0]);
  ExpectPointNear({1, 4, 4}, corners[1]);
  ExpectPointNear({1, 0, 4}, corners[2]);
  ExpectPointNear({1, 0, 2}, corners[3]);

  const Point3d axis = Mul(kTilted.u, 2.0), ref = kTilted.v, c = kTilted.origin;
  EXPECT_EQ(0, RectCornersInAxisFrame(c, axis, ref, 6, 3, corners));
  const double signs[4][2] = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
  for (int i = 0; i < 4; ++i) {
    ExpectPointNear(kTilted.At(3 * signs[i][0], 1.5 * signs[i][1]), corners[i], 1e-9);
  }
}

}  // namespace
