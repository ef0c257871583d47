// Placement frames and geometric helpers of part symbols against points
// rotated by hand, tangents checked by the right-angle condition, arcs by
// their circumference, and the two entity readers on a small stored route
// network.
#include "parts/part_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/fitting_work_record.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "store/primitives.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/support/temp_folder.h"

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

constexpr double kTol = 1e-9;
constexpr double kRad = 3.141592654 / 180.0;

Point3d Apply(const Point3d& p, const Matrix4d& m) {
  Point3d out;
  TransformPoint(p, m, &out);
  return out;
}

Point3d AtAngle(double degrees, double r = 1.0, double z = 0.0) {
  return {r * std::cos(degrees * kRad), r * std::sin(degrees * kRad), z};
}

// ---- Axis orders -------------------------------------------------------------------------------------

// Each order turns a point (x, y, z) of the symbol into the drawing as
// worked out by hand from the rotation triples (a row vector times a
// rotation matrix turns it by minus the angle).
TEST(PartFramesTest, RotationOfEachAxisOrder) {
  struct Case {
    int order;
    Point3d (*expected)(const Point3d&);
  };
  const Case cases[] = {
      {1, [](const Point3d& p) { return p; }},
      {2,
       [](const Point3d& p) {
         return Point3d{p.x, p.z, -p.y};
       }},
      {3,
       [](const Point3d& p) {
         return Point3d{-p.x, p.z, p.y};
       }},
      {4,
       [](const Point3d& p) {
         return Point3d{p.y, p.z, p.x};
       }},
      {5,
       [](const Point3d& p) {
         return Point3d{-p.y, p.z, -p.x};
       }},
  };
  const Point3d samples[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, -3, 5}};
  for (const Case& c : cases) {
    Matrix4d m;
    Matrix4d inverse;
    ASSERT_EQ(PartRotationMatrix(c.order, &m), 0);
    ASSERT_EQ(PartRotationMatrixAlt(c.order, &inverse), 0);
    for (const Point3d& p : samples) {
      SCOPED_TRACE("order " + std::to_string(c.order));
      ExpectPointNear(c.expected(p), Apply(p, m), 1e-8);
      ExpectPointNear(p, Apply(Apply(p, m), inverse), 1e-8);
      ExpectPointNear(p, Apply(Apply(p, inverse), m), 1e-8);
    }
  }
}

TEST(PartFramesTest, AxisOrderIndicesAndBadOrders) {
  const int expected[5][3] = {{0, 1, 2}, {0, 2, 1}, {0, 2, 1}, {1, 2, 0}, {1, 2, 0}};
  for (int order = 1; order <= 5; ++order) {
    int a = -9, b = -9, c = -9;
    ASSERT_EQ(PartAxisOrder(order, &a, &b, &c), 0);
    EXPECT_EQ(a, expected[order - 1][0]);
    EXPECT_EQ(b, expected[order - 1][1]);
    EXPECT_EQ(c, expected[order - 1][2]);
  }
  for (int order : {0, 6, -1}) {
    int a = -9, b = -9, c = -9;
    EXPECT_EQ(PartAxisOrder(order, &a, &b, &c), -1);
    EXPECT_EQ(a, -9);
    Matrix4d m;
    MatrixZero(&m);
    EXPECT_EQ(PartRotationMatrix(order, &m), kPartRotationBadOrder);
    EXPECT_EQ(PartRotationMatrixAlt(order, &m), kPartRotationAltBadOrder);
    EXPECT_EQ(m.m[0][0], 0.0) << "matrix untouched";
    EXPECT_EQ(PartPlacementMatrix(order, {1, 0, 0}, {0, 0, 0}, 1, &m), -1);
  }
}

// Without folding, the symbol's +X is laid along the drawn direction p2 ->
// p1 in every order (the half turn of orders 3 and 5 makes up for their
// mirrored view).
TEST(PartFramesTest, PlacementLaysSymbolAlongTheSegment) {
  struct Case {
    int order;
    Point3d d;  // p1 - p2, in the order's plane
  };
  const Case cases[] = {
      {1, {3, 4, 0}},  {1, {-1, 1, 0}}, {2, {1, 0, 1}},  {2, {0, 0, -2}}, {3, {0, 0, 1}},
      {3, {2, 0, -1}}, {4, {0, 1, 0}},  {4, {0, -3, 4}}, {5, {0, 1, 0}},  {5, {0, 1, 2}},
  };
  const Point3d p2{10, 20, 30};
  for (const Case& c : cases) {
    Matrix4d m;
    ASSERT_EQ(PartPlacementMatrix(c.order, Add(p2, c.d), p2, 61, &m), 0);
    ExpectPointNear(Unit(c.d), Apply({1, 0, 0}, m), 1e-8);
  }
}

TEST(PartFramesTest, PlacementFoldsSymbolsUpright) {
  struct Case {
    double angle;  // of p2 -> p1, degrees
    int symbol;
    double placed;  // direction of the symbol's +X, degrees
  };
  const Case cases[] = {
      {135, 61, 135}, {135, 52, 135}, {135, 85, 135}, {135, 1, 315},
      {315, 1, 315},  {90, 1, 90},    {200, 1, 20},   {200, 80, 200},
  };
  for (const Case& c : cases) {
    Matrix4d m;
    ASSERT_EQ(PartPlacementMatrix(1, AtAngle(c.angle, 5), {0, 0, 0}, c.symbol, &m), 0);
    ExpectPointNear(AtAngle(c.placed), Apply({1, 0, 0}, m), 1e-8);
  }
}

TEST(PartFramesTest, FoldAngleUpright) {
  struct Case {
    double in, out;  // degrees
  };
  const Case cases[] = {{0, 0},   {45, 45},  {90, 90},   {90.4, 90.4}, {91, 271}, {135, 315},
                        {181, 1}, {270, 90}, {300, 300}, {-45, 315},   {405, 45}, {540.5, 0.5}};
  for (const Case& c : cases) {
    EXPECT_NEAR(FoldAngleUpright(c.in * kRad) / kRad, c.out, 1e-6) << c.in;
  }
}

// ---- Frames ----------------------------------------------------------------------------------------

TEST(PartFramesTest, AxisFrameTurnsXOntoTheDirection) {
  Matrix4d m;
  ASSERT_EQ(MakeAxisFrame({1, 2, 3}, {4, 6, 3}, &m), 0);
  ExpectPointNear({-0.6, -0.8, 0}, Apply({1, 0, 0}, m), 1e-9);
  // A rotation: the other axes stay unit and square.
  const Point3d y = Apply({0, 1, 0}, m);
  const Point3d z = Apply({0, 0, 1}, m);
  EXPECT_NEAR(Norm(y), 1, kTol);
  EXPECT_NEAR(Dot(y, {-0.6, -0.8, 0}), 0, kTol);
  ExpectPointNear(Cross({-0.6, -0.8, 0}, y), z, 1e-9);

  ASSERT_EQ(MakeAxisFrame({0, 0, 5}, {0, 0, 0}, &m), 0);
  ExpectPointNear({0, 0, 1}, Apply({1, 0, 0}, m), 1e-9);

  EXPECT_NE(MakeAxisFrame({1, 1, 1}, {1, 1, 1}, &m), 0);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[r][c], r == c ? 1.0 : 0.0);
  }
}

TEST(PartFramesTest, UpVectorIsSquareToTheDirection) {
  const Point3d directions[] = {{0, 0, 5}, {1, 0.05, 0}, {1, 0, 0}, {-1, 0, 0}, {3, -4, 2}, {0, 2, 0}};
  for (const Point3d& d : directions) {
    Point3d up{};
    ASSERT_EQ(MakeUpVector(d, &up), 0);
    EXPECT_NEAR(Norm(up), 1, kTol) << d;
    EXPECT_NEAR(Dot(up, Unit(d)), 0, kTol) << d;
  }
  Point3d up{};
  MakeUpVector({0, 0, 5}, &up);
  ExpectPointNear({0, 1, 0}, up);  // Z x X
  MakeUpVector({1, 0.05, 0}, &up);
  ExpectPointNear(Unit(Cross(Unit({1, 0.05, 0}), {0, 1, 0})), up);  // near X: Y is the reference
}

TEST(PartFramesTest, RectangleCornersAndSectionEnds) {
  Point3d c[4];
  ASSERT_EQ(RectangleCorners({1, 1, 1}, 4, 2, {1, 0, 0}, {0, 0, 1}, c), 0);
  ExpectPointNear({3, 1, 0}, c[0]);
  ExpectPointNear({3, 1, 2}, c[1]);
  ExpectPointNear({-1, 1, 2}, c[2]);
  ExpectPointNear({-1, 1, 0}, c[3]);
  // The axes are taken as given: a longer axis stretches the rectangle.
  ASSERT_EQ(RectangleCorners({0, 0, 0}, 4, 2, {2, 0, 0}, {0, 1, 0}, c), 0);
  ExpectPointNear({4, -1, 0}, c[0]);

  Point3d p1{}, p2{};
  ASSERT_EQ(GetRectangleEndPoints({{1, 2, 3}, {0, 0.6, 0.8}, 10}, &p1, &p2), 0);
  ExpectPointNear({1, -1, -1}, p1);
  ExpectPointNear({1, 5, 7}, p2);
  ASSERT_EQ(GetRectangleEndPoints({{1, 2, 3}, {0, 0.6, 0.8}, 0}, &p1, &p2), 0);
  ExpectPointNear({1, 2, 3}, p1);
  ExpectPointNear({1, 2, 3}, p2);
}

TEST(PartFramesTest, OffsetsDistancesAndComponents) {
  Point3d p{};
  ASSERT_EQ(PolarOffsetPoint({1, 2, 3}, 30 * kRad, 2, &p), 0);
  ExpectPointNear({1 + std::sqrt(3.0), 3, 3}, p, 1e-8);

  double d = -1;
  EXPECT_EQ(PartEndDistance({1, 2, 3}, {4, 6, 15}, 2, &d), 0);
  EXPECT_NEAR(d, 5, kTol);
  EXPECT_EQ(PartEndDistance({1, 2, 3}, {4, 6, 7}, 1, &d), 0);
  EXPECT_NEAR(d, 5, kTol);
  EXPECT_EQ(PartEndDistance({9, 2, 3}, {4, 5, 7}, 0, &d), 0);
  EXPECT_NEAR(d, 5, kTol);
  d = -1;
  EXPECT_EQ(PartEndDistance({1, 2, 3}, {4, 6, 7}, 3, &d), kPartEndBadPlane);
  EXPECT_EQ(d, -1);

  struct Case {
    double angle;
    int type;
    int status;
    Point3d out;
  };
  const Case cases[] = {{0, 2, 0, {0, 10, 0}},   {0, 0, 0, {0, 0, 10}},   {0, 1, 0, {0, 0, 10}},
                        {90, 2, 0, {-10, 0, 0}}, {-90, 1, 0, {10, 0, 0}}, {0, 3, -1, {7, 7, 7}}};
  for (const Case& c : cases) {
    Point3d out{7, 7, 7};
    EXPECT_EQ(AxisComponents(c.angle, c.type, 10, &out), c.status);
    ExpectPointNear(c.out, out, 1e-8);
  }

  void* a = &p;
  void* b = &d;
  EXPECT_EQ(SwapPointers(&a, &b), 0);
  EXPECT_EQ(a, static_cast<void*>(&d));
  EXPECT_EQ(b, static_cast<void*>(&p));
}

// ---- Choosing and relating points ----------------------------------------------------------------

TEST(PartFramesTest, PickingTheNearerPoint) {
  const Point3d ref{0, 0, 0};
  const Point3d far{5, 0, 0};
  const Point3d near{0, 3, 0};
  const Point3d untouched{9, 9, 9};
  Point3d out = untouched;
  EXPECT_EQ(PickNearerEndStrict(far, near, ref, &out), 0);
  ExpectPointNear(near, out);
  EXPECT_EQ(PickNearerEndStrict(near, far, ref, &out), 0);
  ExpectPointNear(near, out);
  EXPECT_EQ(PickNearerEndStrict({5, 0, 0}, {0, 5, 0}, ref, &out), 0);
  ExpectPointNear({5, 0, 0}, out);  // a tie gives a

  out = untouched;
  EXPECT_EQ(PickNearerEnd({5, 0, 0}, {0, 5.05, 0}, ref, &out), 1);
  ExpectPointNear(untouched, out);
  EXPECT_EQ(PickNearerEnd(far, near, ref, &out), 0);
  ExpectPointNear(near, out);
  EXPECT_EQ(PickNearerEnd({0, 0, 3}, {5, 0, 0}, ref, &out), 0);
  ExpectPointNear({0, 0, 3}, out);

  // In plan the height does not count.
  out = untouched;
  EXPECT_EQ(PickNearerPoint({3, 0, 100}, {4, 0, 0}, ref, &out), 0);
  ExpectPointNear({3, 0, 100}, out);
  out = untouched;
  EXPECT_EQ(PickNearerPoint({3, 0, 100}, {0, 3.05, 0}, ref, &out), 1);
  ExpectPointNear(untouched, out);
}

TEST(PartFramesTest, ClassifyingSegmentPairs) {
  struct Case {
    const char* what;
    Point3d p1, p2, q1, q2;
    int result;
  };
  const Case cases[] = {
      {"no length", {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {1, 0, 0}, -1},
      {"collinear", {0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, 0},
      {"collinear, opposite sense", {0, 0, 0}, {10, 0, 0}, {30, 0, 0}, {20, 0, 0}, 0},
      {"parallel apart", {0, 0, 0}, {10, 0, 0}, {0, 1, 0}, {10, 1, 0}, 1},
      {"parallel within 0.1 degree", {0, 0, 0}, {1000, 0, 0}, {0, 5, 0}, {1000, 6.5, 0}, 1},
      {"crossing", {0, 0, 0}, {10, 0, 0}, {5, -5, 0}, {5, 5, 0}, 2},
      {"meeting at an end", {0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 0, 8}, 2},
      {"lines cross past the ends", {0, 0, 0}, {4, 0, 0}, {5, -5, 0}, {5, 5, 0}, 3},
      {"skew", {0, 0, 0}, {10, 0, 0}, {5, -5, 1}, {5, 5, 1}, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifySegmentPair(c.p1, c.p2, c.q1, c.q2), c.result) << c.what;
  }
}

TEST(PartFramesTest, VerticalPlanDirections) {
  struct Case {
    double angle;
    int vertical;
  };
  const Case cases[] = {{0, 0},   {44, 0},  {46, 1},  {90, 1},  {134, 1}, {136, 0},
                        {180, 0}, {226, 1}, {270, 1}, {314, 1}, {316, 0}, {-90, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(AngleIsVertical({1, 1, 0}, Add({1, 1, 7}, AtAngle(c.angle, 3))), c.vertical) << c.angle;
  }
}

TEST(PartFramesTest, PlanParallelSegments) {
  EXPECT_EQ(SegmentsNotParallel2D({0, 0, 0}, {10, 0, 0}, {0, 5, 9}, {-10, 5, 0}), 0);
  EXPECT_EQ(SegmentsNotParallel2D({0, 0, 0}, {1000, 0, 0}, {0, 5, 0}, {1000, 6.5, 0}), 0);
  EXPECT_EQ(SegmentsNotParallel2D({0, 0, 0}, {1000, 0, 0}, {0, 5, 0}, {1000, 7.5, 0}), 1);
  EXPECT_EQ(SegmentsNotParallel2D({0, 0, 0}, {0, 0, 10}, {0, 5, 0}, {10, 5, 0}), -1);
}

TEST(PartFramesTest, LiftingAPointOntoASegment) {
  struct Case {
    Point3d a, b, p;
    int status;
    Point3d out;
  };
  const Case cases[] = {
      {{0, 0, 0}, {10, 0, 10}, {5, 0, 0}, 0, {5, 0, 5}},    {{0, 0, 0}, {6, 8, 20}, {3, 4, -7}, 0, {3, 4, 10}},
      {{0, 0, 0}, {10, 0, 10}, {5, 1, 0}, -1, {5, 1, 0}},    // off the segment in plan
      {{0, 0, 0}, {10, 0, 10}, {15, 0, 0}, -1, {15, 0, 0}},  // beyond it
      {{0, 0, 0}, {0, 0, 10}, {0, 0, 3}, -1, {0, 0, 3}},     // no plan length
  };
  for (const Case& c : cases) {
    Point3d p = c.p;
    EXPECT_EQ(ProjectPointOnSegmentXY(c.a, c.b, &p), c.status) << c.p;
    ExpectPointNear(c.out, p);
  }
}

// ---- Circles and arcs -----------------------------------------------------------------------------

// Checks that t is a tangent point from d to the circle about c of radius
// r in the plane with normal n: on the circle, in the plane, and seen from
// the centre square to the line from d.
void ExpectTangentPoint(const Point3d& t, const Point3d& c, double r, const Point3d& d, const Point3d& n) {
  EXPECT_NEAR(Dist(t, c), r, 1e-6) << t;
  EXPECT_NEAR(Dot(Sub(t, c), n), 0, 1e-6) << t;
  EXPECT_NEAR(Dot(Sub(t, c), Sub(t, d)), 0, 1e-5) << t;
}

TEST(PartFramesTest, TangentPointsFromAPointToAnArc) {
  const Point3d c{0, 0, 0};
  const Point3d d{10, 0, 0};
  // The tangent points of the whole circle lie at +-60 degrees.
  const Point3d up = AtAngle(60, 5);
  const Point3d down = AtAngle(-60, 5);
  struct Case {
    double from, to;  // the arc, degrees
    int count;
  };
  const Case cases[] = {{-80, 80, 2}, {0, 80, 1}, {-80, 0, 1}, {100, 170, 0}};
  for (const Case& k : cases) {
    Point3d out[2] = {{9, 9, 9}, {9, 9, 9}};
    ASSERT_EQ(TangentPointsToArc(AtAngle(k.from, 5), AtAngle(k.to, 5), c, d, out), k.count) << k.from;
    for (int i = 0; i < k.count; ++i) {
      ExpectTangentPoint(out[i], c, 5, d, {0, 0, 1});
      const bool onArc = (Dist(out[i], up) < 1e-6 && k.to > 60) || (Dist(out[i], down) < 1e-6 && k.from < -60);
      EXPECT_TRUE(onArc) << out[i];
    }
    for (int i = k.count; i < 2; ++i) ExpectPointNear({0, 0, 0}, out[i]);
  }
}

TEST(PartFramesTest, TangentPointsInATiltedPlane) {
  // The arc of radius 4 about C in the plane spanned by e1 and e2; the
  // outside point lies 9 from C in that plane, lifted off it by 3 along
  // the normal (the lift does not change the tangent points).
  const Point3d c{100, -50, 20};
  const Point3d e1 = Unit({1, 2, 2});
  const Point3d e2 = Unit(Cross({0, 0, 1}, e1));
  const Point3d n = Cross(e1, e2);
  auto inPlane = [&](double degrees, double r) {
    return Add(c, Add(Mul(e1, r * std::cos(degrees * kRad)), Mul(e2, r * std::sin(degrees * kRad))));
  };
  const Point3d d = Add(inPlane(30, 9), Mul(n, 3));
  Point3d out[2];
  ASSERT_EQ(TangentPointsToArc(inPlane(-50, 4), inPlane(110, 4), c, d, out), 2);
  const Point3d dInPlane = inPlane(30, 9);
  for (const Point3d& t : out) ExpectTangentPoint(t, c, 4, dInPlane, n);
  EXPECT_GT(Dist(out[0], out[1]), 1);
}

TEST(PartFramesTest, TangentPointFailures) {
  Point3d out[2];
  EXPECT_EQ(TangentPointsToArc({5, 0, 0}, {0, 5, 0}, {0, 0, 0}, {1, 1, 0}, out), kTangentPointInsideCircle);
  EXPECT_EQ(TangentPointsToArc({5, 0, 0}, {0, 5.2, 0}, {0, 0, 0}, {10, 0, 0}, out), kTangentArcRadiiDiffer);
  EXPECT_EQ(TangentPointsToArc({0.03, 0, 0}, {0, 0.03, 0}, {0, 0, 0}, {0.05, 0, 0}, out), kTangentPointAtCentre);
  // A point on the arc itself is its own tangent point, found twice.
  const Point3d on = AtAngle(45, 5.000001);
  ASSERT_EQ(TangentPointsToArc({5, 0, 0}, {0, 5, 0}, {0, 0, 0}, on, out), 2);
  ExpectPointNear(on, out[0], 0.01);
  ExpectPointNear(on, out[1], 0.01);
}

TEST(PartFramesTest, SolidCircleFromCircleAndArc) {
  PCircle circle{};
  circle.atr = 3;
  circle.col = 7;
  circle.sty = 0x0201;
  circle.histy = 0x0505;
  circle.sur = 0x80000020u;
  const double o[3] = {1, 2, 3};
  const double x[3] = {1, 0, 0};
  const double y[3] = {0, 0, 1};
  std::copy(o, o + 3, circle.o);
  std::copy(x, x + 3, circle.x);
  std::copy(y, y + 3, circle.y);
  circle.r[0] = 25;
  circle.r[1] = 26;
  SCircle solid;
  std::memset(&solid, 0xAB, sizeof(solid));
  ASSERT_EQ(CircleToSolidCircleRecord(circle, &solid), 0);
  EXPECT_EQ(solid.head.atr, 3);
  EXPECT_EQ(solid.head.col, 7);
  EXPECT_EQ(solid.head.sty, 0x0201);
  EXPECT_EQ(solid.head.sur, 0x80000020u);
  EXPECT_EQ(solid.head.histy, 0) << "only the listed words are copied";
  EXPECT_EQ(solid.head.hat, 0u);
  EXPECT_EQ(solid.head.children, nullptr);
  ExpectPointNear({1, 2, 3}, PointFromArray(solid.o));
  ExpectPointNear({1, 0, 0}, PointFromArray(solid.x));
  ExpectPointNear({0, -1, 0}, PointFromArray(solid.z));  // x cross y
  EXPECT_EQ(solid.r[0], 25);
  EXPECT_EQ(solid.r[1], 26);

  PArc arc{};
  arc.col = 4;
  arc.sur = 0x40u;
  arc.mea = 0xFFFF;
  std::copy(o, o + 3, arc.o);
  const double ax[3] = {0, 1, 0};
  const double ay[3] = {0, 0, 1};
  std::copy(ax, ax + 3, arc.x);
  std::copy(ay, ay + 3, arc.y);
  arc.r[0] = 8;
  arc.s = 10;
  arc.e = 100;
  ASSERT_EQ(CircleToSolidCircleRecord(arc, &solid), 0);
  EXPECT_EQ(solid.head.col, 4);
  EXPECT_EQ(solid.head.sur, 0x40u);
  ExpectPointNear({1, 0, 0}, PointFromArray(solid.z));
  EXPECT_EQ(solid.r[0], 8);
}

TEST(PartFramesTest, AngleSweeps) {
  struct Case {
    double start, end, test;
    int result;
  };
  const Case cases[] = {
      {0, 90, 45, 0},     {0, 90, 0, 0},     {0, 90, 90, -1},  {0, 90, 180, -1}, {270, 90, 0, 0},
      {270, 90, 180, -1}, {270, 90, 270, 0}, {10, 10, 200, 0}, {-90, 450, 0, 0}, {-90, 450, 100, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsAngleBetween(c.start, c.end, c.test), c.result) << c.start << ".." << c.end << " " << c.test;
  }
}

TEST(PartFramesTest, ArcLengthsAndDistances) {
  constexpr double kPiK = 3.141592654;
  struct Case {
    double r, start, end;
    int status;
    double length;
  };
  const Case cases[] = {
      {2, 0, kPiK / 2, 0, kPiK},                 // a quarter
      {2, 1, 1, 0, 2 * 6.283185308},             // start = end: the full circle
      {2, 3 * kPiK / 2, kPiK / 2, 0, 2 * kPiK},  // across zero
      {2, -kPiK / 2, kPiK / 2, 0, 2 * kPiK},
      {0.001, 0, 1, -1, 99},
  };
  for (const Case& c : cases) {
    double length = 99;
    EXPECT_EQ(ArcLength({0, 0, 0}, c.r, c.start, c.end, &length), c.status) << c.start << ".." << c.end;
    EXPECT_NEAR(length, c.length, 1e-8) << c.start << ".." << c.end;
  }

  struct Dc {
    Point3d p;
    double distance;
  };
  // The quarter arc of radius 5 from 0 to 90 degrees about (1, 1).
  const Dc dcases[] = {
      {{1 + 10 * std::cos(0.7), 1 + 10 * std::sin(0.7), 40}, 5},  // outside, over the arc
      {{1 + 2 * std::cos(1.2), 1 + 2 * std::sin(1.2), 0}, 3},     // inside
      {{1, -2, 0}, std::sqrt(34.0)},                              // nearer the start
      {{-2, 5, 0}, std::sqrt(10.0)},                              // nearer the end
  };
  for (const Dc& c : dcases) {
    double d = -1;
    EXPECT_EQ(DistanceToArc2D({1, 1, 0}, 5, c.p, 0, kPiK / 2, &d), 0);
    EXPECT_NEAR(d, c.distance, 1e-6) << c.p;
  }
  double d = -1;
  EXPECT_EQ(DistanceToArc2D({0, 0, 0}, 0.001, {1, 0, 0}, 0, 1, &d), -1);
  EXPECT_EQ(d, -1);
}

TEST(PartFramesTest, ArcAnglesThroughTwoPoints) {
  struct Case {
    Point3d p, q;
    double start, end;
    Point3d s;
  };
  const Case cases[] = {
      {{5, 0, 0}, {0, 5, 0}, 0, 90, {0, 5, 0}},
      {{0, 5, 0}, {5, 0, 0}, 90, 0, {5, 0, 0}},
      // q more than half a turn ahead of p: the two change places.
      {AtAngle(-100, 5), AtAngle(100, 5), 100, 260, AtAngle(-100, 5)},
  };
  for (const Case& c : cases) {
    double r = 0, start = 0, end = 0;
    Point3d s{};
    ASSERT_EQ(ArcAnglesThroughPoints({0, 0, 0}, c.p, c.q, &r, &start, &end, &s), 0);
    EXPECT_NEAR(r, 5, 1e-8);
    EXPECT_NEAR(start, c.start, 1e-6);
    EXPECT_NEAR(end, c.end, 1e-6);
    ExpectPointNear(c.s, s, 1e-6);
  }
}

// The radial vector points from the centre to the start of the shorter
// arc, the tangent is radial x n with n the arc's normal unit(u x v).
TEST(PartFramesTest, SymbolFrameOfAnArc) {
  struct Case {
    Point3d p, q, c;
    Point3d radial;
    double sweep;
  };
  const Point3d tiltedC{3, 4, 5};
  const Point3d e1 = Unit({2, -1, 2});
  const Point3d e2 = Unit(Cross(e1, {0, 1, 0}));
  const Case cases[] = {
      {{5, 0, 0}, {0, 5, 0}, {0, 0, 0}, {1, 0, 0}, 90},
      {{0, 5, 0}, {5, 0, 0}, {0, 0, 0}, {0, 1, 0}, 90},
      {{0, 0, 7}, {7, 0, 0}, {0, 0, 0}, {0, 0, 1}, 90},
      {Add(tiltedC, Mul(e1, 6)), Add(tiltedC, Add(Mul(e1, 3), Mul(e2, 3 * std::sqrt(3.0)))), tiltedC, e1, 60},
  };
  for (const Case& c : cases) {
    Point3d radial{}, tangent{};
    double sweep = -1;
    ASSERT_EQ(ComputeSymbolFramePoints(c.p, c.q, c.c, &radial, &tangent, &sweep), 0);
    const Point3d n = Unit(Cross(Sub(c.p, c.c), Sub(c.q, c.c)));
    EXPECT_NEAR(sweep, c.sweep, 1e-6);
    ExpectPointNear(c.radial, radial, 1e-8);
    ExpectPointNear(Cross(c.radial, n), tangent, 1e-8);
  }
}

TEST(PartFramesTest, RotatingAPointPair) {
  Point3d a{1, 0, 0};
  Point3d b{0, 1, 0};
  double angle = 30;
  ASSERT_EQ(RotatePointPairAboutAxis(&a, &b, &angle), 0);
  ExpectPointNear({std::cos(30 * kRad), -std::sin(30 * kRad), 0}, a, 1e-8);
  ExpectPointNear({std::sin(30 * kRad), std::cos(30 * kRad), 0}, b, 1e-8);
  EXPECT_EQ(angle, 330);
  // About an axis in space: lengths and the angle between them are kept,
  // and both turn by the angle about the normal.
  Point3d u{1, 2, 2};
  Point3d v{0, 0, 3};
  const Point3d n = Unit(Cross(u, v));
  const Point3d u0 = u;
  angle = 90;
  ASSERT_EQ(RotatePointPairAboutAxis(&u, &v, &angle), 0);
  EXPECT_NEAR(Norm(u), 3, 1e-9);
  EXPECT_NEAR(Norm(v), 3, 1e-9);
  EXPECT_NEAR(Dot(u, n), 0, 1e-9);
  EXPECT_NEAR(Dot(u, u0), 0, 1e-8);
  ExpectPointNear(Cross(u0, n), u, 1e-8);  // -90 degrees about n
  EXPECT_EQ(angle, 270);
}

// ---- Runs ------------------------------------------------------------------------------------------

TEST(PartFramesTest, DividingARunByPitch) {
  struct Case {
    const char* what;
    double distance, pitch, second, preset;
    double count, secondCount, rest, flag;
  };
  const Case cases[] = {
      {"three whole pitches", 3000, 1000, 0, 0, 3, 0, 0, 1},
      {"a rest within 0.1 of the pitch", 2999.95, 1000, 0, 0, 3, 0, 0, 1},
      {"a short rest is carried", 2500, 1000, 0, 0, 2, 0, 500, 1},
      {"the preset keeps one more pitch", 2500, 1000, 0, 600, 2, 0, 0, 0},
      {"the second pitch takes the long rest", 2500, 1000, 800, 600, 1, 1, 700, 1},
      {"a rest shorter than the preset", 2300, 1000, 800, 600, 1, 1, 0, 0},
      {"no pitch at all", 1234, 0, 0, 0, 0, 0, 1234, 1},
  };
  for (const Case& c : cases) {
    PitchGroup groups[kPitchGroupCount] = {};
    groups[kPitchGroupStandard] = {c.pitch, 10};  // counts add to what is there
    groups[kPitchGroupSecond] = {c.second, 20};
    groups[kPitchGroupRest] = {c.preset, 0};
    groups[4] = {77, 77};
    // Along an axis, so that whole distances stay exact.
    const Point3d p1{1, 2, 3};
    const Point3d p2{1, 2, 3 - c.distance};
    ASSERT_EQ(DivideByPitch(p1, p2, groups), 0);
    EXPECT_EQ(groups[kPitchGroupStandard].count, 10 + c.count) << c.what;
    EXPECT_EQ(groups[kPitchGroupSecond].count, 20 + c.secondCount) << c.what;
    EXPECT_NEAR(groups[kPitchGroupRest].length, c.rest, 1e-6) << c.what;
    EXPECT_EQ(groups[kPitchGroupRest].count, c.flag) << c.what;
    EXPECT_EQ(groups[kPitchGroupStandard].length, c.pitch) << c.what;
    EXPECT_EQ(groups[4].count, 77) << "other groups are not touched";
  }
}

// ---- Route entities --------------------------------------------------------------------------------

// The route network of the drawing fixture (r1 -> b1 -> r2 -> b2 -> r3
// along +x, side routes s1 into b1 and s2 into b2), with sizes, materials
// and a size-step table in a temporary system folder.
class PartFramesRouteTest : public drawingtest::NetworkFixture {
 protected:
  static constexpr int kPipe = 11;
  static constexpr int kRefrigerant = 12;
  static constexpr int kRectDuct = 21;
  static constexpr int kRoundDuct = 22;
  static constexpr int kRoundFlex = 23;

  void SetUp() override {
    NetworkFixture::SetUp();
    SetSettingsHomeForTest(temp_.path().c_str());
    MakeDirectories((temp_.path() + "/sys").c_str());
    RegCtrl::SetRegString(6, (temp_.path() + "/sys/").c_str());
    SetMaterialClass(kRectDuct, 3, 0xF00);
    SetMaterialClass(kRoundDuct, 3, 0xF000);
    SetMaterialClass(kRoundFlex, 3, 0xF000);
    SetKanzaiFlags(kRefrigerant, kKanzaiHaikanReibaikan);
    SetKanzaiFlags(kRoundFlex, kKanzaiDuctMaruFlex);
  }

  static void SetMaterial(Index* route, int32_t material) {
    JktypeRecord jk{{0, 0, 0, material, 0, 0}};
    ASSERT_EQ(SetSubrecords(route, kKindJktype, {&jk}), 0);
  }
  static void SetSizes(Index* route, double a, double b, double c = 0, double d = 0) {
    KsizehiRecord sizes{{a, b}, {c, d, 0}};
    ASSERT_EQ(SetSubrecords(route, kKindKsizehi, {&sizes}), 0);
  }
  static void AddLine(Index* route, const Point3d& s, const Point3d& e) {
    PLine line{};
    PointToArray(s, line.s);
    PointToArray(e, line.e);
    ASSERT_EQ(AddSubrecords(route, kKindPline, {&line}), 0);
  }
  static void SetZflag(Index* route) {
    ZflagRecord z{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
    ASSERT_EQ(SetSubrecords(route, kKindZflag, {&z}), 0);
  }
  // Sleeve ends of a stored route (its first line).
  void Sleeve(const Index* route, Point3d* a, Point3d* b) {
    PLine line{};
    ASSERT_EQ(GetSubrecord(route, kKindPline, 1, &line), 0);
    ASSERT_EQ(GetSleeveLength(route, PointFromArray(line.s), PointFromArray(line.e), a, b), 0);
  }

  TempFolder temp_;
};

TEST_F(PartFramesRouteTest, SleeveLengthBySetting) {
  // s1 runs from its own node bs1 (no other route) down into b1, where r2
  // continues along x: neither end continues s1 straight.
  SetSizes(s1, 40, 50);
  SetMaterial(s1, kPipe);
  StoreNetwork();
  struct Case {
    bool set;
    double symbol;
    double move;
  };
  const Case cases[] = {{false, 0, 0},  {true, 30, 0},  {true, -1, 0},  {true, 0, 0},
                        {true, 60, 60}, {true, 50, 50}, {true, 2, 100}, {true, 5, 250}};
  for (const Case& c : cases) {
    ResetSettingsState();
    if (c.set) SetIniDouble("Psin_nagasa", c.symbol);
    Point3d a{}, b{};
    Sleeve(s1, &a, &b);
    ExpectPointNear({10, 10 + c.move, 0}, a);
    ExpectPointNear({10, -c.move, 0}, b);
  }
}

TEST_F(PartFramesRouteTest, SleeveStopsWhereTheRouteContinuesStraight) {
  for (Index* r : {r1, r2, r3}) SetSizes(r, 40, 50);
  SetSizes(s2, 10, 20, 3, 4);
  SetMaterial(s2, kRefrigerant);
  StoreNetwork();
  SetIniDouble("Psin_nagasa", 2);
  Point3d a{}, b{};
  // r2: r1 runs into its start node b1 and r3 leaves its end node b2.
  Sleeve(r2, &a, &b);
  ExpectPointNear({10, 0, 0}, a);
  ExpectPointNear({20, 0, 0}, b);
  // r1: its start node b0 has no other route; r2 continues at b1.
  Sleeve(r1, &a, &b);
  ExpectPointNear({-100, 0, 0}, a);
  ExpectPointNear({10, 0, 0}, b);
  // r3: r2 runs into b2; b3 has no main route.
  Sleeve(r3, &a, &b);
  ExpectPointNear({20, 0, 0}, a);
  ExpectPointNear({130, 0, 0}, b);
  // s2 is a refrigerant pair: the base is the sum of the third and fourth
  // sizes (7), times 2; r3 leaving b2 runs across it.
  Sleeve(s2, &a, &b);
  ExpectPointNear({20, -24, 0}, a);
  ExpectPointNear({20, 14, 0}, b);
}

TEST_F(PartFramesRouteTest, SleeveOfARouteWhoseNodeIsNoBranch) {
  SetSizes(r2, 40, 50);
  // r2's start node is a route entity: its end is free.
  Ends(r2, s1, b2);
  StoreNetwork();
  SetIniDouble("Psin_nagasa", 70);
  Point3d a{}, b{};
  Sleeve(r2, &a, &b);
  ExpectPointNear({-60, 0, 0}, a);
  ExpectPointNear({20, 0, 0}, b);
}

TEST_F(PartFramesRouteTest, RouteGeometryOfAPipe) {
  SetZflag(r1);
  SetMaterial(r1, kPipe);
  SetSizes(r1, 50, 60.5);
  AddLine(r1, {1, 1, 1}, {2, 2, 2});  // a second line of a pipe is not read
  DfuuryouRecord air{};
  air.fuuryou = 1234;
  air.seiathu = 5;
  ASSERT_EQ(AddSubrecords(r1, kKindDfuuryou, {&air}), 0);
  StoreNetwork();
  RouteRecord rec;
  std::memset(&rec, 0x5A, sizeof(rec));
  ASSERT_EQ(GetRouteGeometry(r1, &rec), 0);
  EXPECT_EQ(rec.routeId, Id(r1));
  EXPECT_EQ(rec.material, kPipe);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(rec.zflag[i], i + 1);
  EXPECT_EQ(rec.size1, 50);
  EXPECT_EQ(rec.size2, 60.5);
  EXPECT_EQ(rec.airflow, 1234);
  ExpectPointNear({0, 0, 0}, rec.centreLine[0]);
  ExpectPointNear({10, 0, 0}, rec.centreLine[1]);
  ExpectPointNear({0, 0, 0}, rec.line2[1]);
  EXPECT_EQ(rec.portWidth, 0);
  EXPECT_EQ(rec.portEntityIds[5], 0u) << "the caller's fields are zeroed";
}

TEST_F(PartFramesRouteTest, RouteGeometryOfDucts) {
  for (Index* r : {r1, r2}) {
    SetZflag(r);
    SetSizes(r, 400, 300);
    AddLine(r, {0, 0, 150}, {10, 0, 150});
    AddLine(r, {5, -200, 0}, {5, 200, 0});
  }
  SetMaterial(r1, kRectDuct);
  SetMaterial(r2, kRoundDuct);
  StoreNetwork();
  RouteRecord rec{};
  ASSERT_EQ(GetRouteGeometry(r1, &rec), 0);
  EXPECT_EQ(rec.size2, 300);
  ExpectPointNear({0, 0, 150}, rec.line2[0]);
  ExpectPointNear({5, 200, 0}, rec.sizeLineA[1]);
  ExpectPointNear({0, 0, 0}, rec.sizeLineB[0]);  // a line the route does not have stays zero
  EXPECT_EQ(rec.airflow, 0);
  ASSERT_EQ(GetRouteGeometry(r2, &rec), 0);
  EXPECT_EQ(rec.size2, 400) << "a round duct is as high as wide";
}

TEST_F(PartFramesRouteTest, RoundFlexibleDuctTakesItsOutsideSize) {
  WriteWholeFile(temp_.path() + "/sys/uksiz029.sz", "1 150 160\n2 200 212\n3 250 264\n");
  SetZflag(r1);
  SetMaterial(r1, kRoundFlex);
  SetSizes(r1, 180, 0);
  AddLine(r1, {0, 0, 0}, {10, 0, 0});
  AddLine(r1, {5, 90, 0}, {5, -90, 0});
  AddLine(r1, {5, 0, 30}, {5, 0, 10});
  StoreNetwork();
  RouteRecord rec{};
  ASSERT_EQ(GetRouteGeometry(r1, &rec), 0);
  // 180 steps up to the row of 200, whose outside size is 212.
  ExpectPointNear({5, 106, 0}, rec.sizeLineA[0]);
  ExpectPointNear({5, -106, 0}, rec.sizeLineA[1]);
  ExpectPointNear({5, 0, 126}, rec.sizeLineB[0]);
  ExpectPointNear({5, 0, -86}, rec.sizeLineB[1]);
  EXPECT_EQ(rec.size2, 180);
}

TEST_F(PartFramesRouteTest, RouteGeometryFailures) {
  SetZflag(r2);
  SetSizes(r2, 40, 50);  // no jktype
  SetMaterial(r3, kPipe);
  SetSizes(r3, 40, 50);  // no zflag
  StoreNetwork();
  RouteRecord rec{};
  const int noJktype = GetRouteGeometry(r2, &rec);
  EXPECT_NE(noJktype, 0);
  EXPECT_TRUE(IsDbStatus(noJktype));
  EXPECT_EQ(rec.routeId, Id(r2)) << "fields read before the failure stay";
  EXPECT_NE(GetRouteGeometry(r3, &rec), 0);
  Index* bare = AllocEntity();
  EXPECT_NE(GetRouteGeometry(bare, &rec), 0);
  FreeEntity(bare);
}

TEST_F(PartFramesRouteTest, StandardDuctSizes) {
  WriteWholeFile(temp_.path() + "/sys/uksiz022.sz", "1 100 110\n2 150 162\n");
  double first = -1, second = -1;
  EXPECT_EQ(StandardiseDuctSizes(kRectDuct, 400, 300, &first, &second), 0);
  EXPECT_EQ(first, 400);
  EXPECT_EQ(second, 300);
  EXPECT_EQ(StandardiseDuctSizes(kRectDuct, 400, 0, &first, &second), kDuctRectSizeNotPositive);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(StandardiseDuctSizes(kRoundDuct, 120, 0, &first, &second), 0);
  EXPECT_EQ(first, 150);
  EXPECT_EQ(second, 162);
  EXPECT_EQ(StandardiseDuctSizes(kRoundDuct, 0, 0, &first, &second), kDuctRoundSizeNotPositive);
  EXPECT_EQ(StandardiseDuctSizes(kPipe, 65, 0, &first, &second), 0) << "no table: the size itself";
  EXPECT_EQ(first, 65);
  EXPECT_EQ(second, 65);
}

}  // namespace
