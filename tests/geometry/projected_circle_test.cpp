// Projected circles and arcs against rectangles and boxes, checked against
// shapes whose position relative to the rectangle is plain by hand.
#include "geometry/projected_circle.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/kernel.h"
#include "geometry/vector.h"
#include "geometry_test_support.h"

namespace {

using namespace geomtest;

constexpr Point3d kProjectedCircleX{1.0, 0.0, 0.0};
constexpr Point3d kProjectedCircleY{0.0, 1.0, 0.0};
constexpr Point3d kProjectedCircleZ{0.0, 0.0, 1.0};
constexpr Point3d kLow{0.0, 0.0, 0.0};
constexpr Point3d kHigh{100.0, 100.0, 0.0};

// A view turned about the x axis by the given angle (degrees): circles in
// the XY plane are no longer seen face-on.
Matrix4d TiltedView(double degrees) {
  Matrix4d m;
  MatrixRotateX(degrees * kPi / 180.0, &m);
  return m;
}

// ---- Circles ---------------------------------------------------------------

TEST(ProjectedCircleCircle, PointSizedCircleIsItsCentre) {
  EXPECT_EQ(0, ClassifyCircleInRect2D(kLow, kHigh, UnitMatrix, kProjectedCircleX, kProjectedCircleY,
                                      {-0.0005, 50.0, 0.0}, 0.0005, 0.0005));
  EXPECT_EQ(-1, ClassifyCircleInRect2D(kLow, kHigh, UnitMatrix, kProjectedCircleX, kProjectedCircleY,
                                       {-0.002, 50.0, 0.0}, 0.0, 5.0));
  // Even in a rectangle without area, a point is tested as a point.
  EXPECT_EQ(0, ClassifyCircleInRect2D({3.0, 3.0, 0.0}, {3.0, 3.0, 0.0}, UnitMatrix, kProjectedCircleX,
                                      kProjectedCircleY, {3.0, 3.0, 0.0}, 0.0, 0.0));
}

TEST(ProjectedCircleCircle, FaceOnTiltedAndEdgeOnCircles) {
  struct Case {
    const char* name;
    Matrix4d m;
    Point3d u, v;
    Point3d centre;
    double r;
    int expected;
  };
  // The tilted view maps (x, y, z) to (x, y cos 60 + ..., ...): the circle
  // at (50, 50) is seen at (50, 25) as an ellipse of half height r/2.
  const Matrix4d tilt = TiltedView(60.0);
  const Case cases[] = {
      {"face-on inside", UnitMatrix, kProjectedCircleX, kProjectedCircleY, {50.0, 50.0, 0.0}, 5.0, 0},
      {"face-on crossing", UnitMatrix, kProjectedCircleX, kProjectedCircleY, {98.0, 50.0, 0.0}, 5.0, 1},
      {"face-on outside", UnitMatrix, kProjectedCircleX, kProjectedCircleY, {200.0, 50.0, 0.0}, 5.0, -1},
      {"face-on around the rectangle", UnitMatrix, kProjectedCircleX, kProjectedCircleY, {50.0, 50.0, 0.0}, 500.0, -1},
      {"tilted inside", tilt, kProjectedCircleX, kProjectedCircleY, {50.0, 50.0, 0.0}, 5.0, 0},
      {"tilted crossing", tilt, kProjectedCircleX, kProjectedCircleY, {98.0, 50.0, 0.0}, 5.0, 1},
      {"tilted outside", tilt, kProjectedCircleX, kProjectedCircleY, {50.0, 250.0, 0.0}, 5.0, -1},
      {"tilted around the rectangle", tilt, kProjectedCircleX, kProjectedCircleY, {50.0, 100.0, 0.0}, 500.0, -1},
      {"edge-on inside", UnitMatrix, kProjectedCircleX, kProjectedCircleZ, {50.0, 50.0, 0.0}, 5.0, 0},
      {"edge-on crossing", UnitMatrix, kProjectedCircleX, kProjectedCircleZ, {2.0, 50.0, 0.0}, 5.0, 1},
      {"edge-on outside", UnitMatrix, kProjectedCircleX, kProjectedCircleZ, {50.0, 100.5, 0.0}, 5.0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, ClassifyCircleInRect2D(kLow, kHigh, c.m, c.u, c.v, c.centre, c.r, c.r)) << c.name;
    // The corners may come in any order.
    EXPECT_EQ(c.expected,
              ClassifyCircleInRect2D({100.0, 0.0, 0.0}, {0.0, 100.0, 0.0}, c.m, c.u, c.v, c.centre, c.r, c.r))
        << c.name;
  }
}

TEST(ProjectedCircleCircle, EllipseUsesBothRadii) {
  // An ellipse 80 wide and 10 high in a band 20 high: inside; turned the
  // other way it crosses the band's edges.
  const Point3d low{0.0, 40.0, 0.0}, high{100.0, 60.0, 0.0}, c{50.0, 50.0, 0.0};
  EXPECT_EQ(0, ClassifyCircleInRect2D(low, high, UnitMatrix, kProjectedCircleX, kProjectedCircleY, c, 40.0, 5.0));
  EXPECT_EQ(1, ClassifyCircleInRect2D(low, high, UnitMatrix, kProjectedCircleX, kProjectedCircleY, c, 5.0, 40.0));
}

TEST(ProjectedCircleCircle, FaceOnTestDoesNotDependOnTheZoom) {
  // At a scale of 1:2000 an edge-on circle of radius 10000 is seen as a
  // segment 10 long; it must not be taken for a face-on circle of radius 5.
  Matrix4d m;
  MatrixScale(0.0005, &m);
  const Point3d low{0.0, 23.0, 0.0}, high{100.0, 27.0, 0.0};
  const Point3d c{100000.0, 50000.0, 0.0};  // seen at (50, 25)
  EXPECT_EQ(0, ClassifyCircleInRect2D(low, high, m, kProjectedCircleX, kProjectedCircleZ, c, 10000.0, 10000.0));
  // Face-on at the same scale it is a circle of radius 5.
  EXPECT_EQ(1, ClassifyCircleInRect2D(low, high, m, kProjectedCircleX, kProjectedCircleY, c, 10000.0, 10000.0));
}

TEST(ProjectedCircleCircle, RectangleWithoutAreaIsDegenerate) {
  const Point3d corner{50.0, 50.0, 0.0};
  EXPECT_EQ(-2, ClassifyCircleInRect2D(corner, corner, TiltedView(45.0), kProjectedCircleX, kProjectedCircleY,
                                       {50.0, 50.0, 0.0}, 5.0, 5.0));
  EXPECT_EQ(-2, ClassifyCircleInRect2D(corner, corner, UnitMatrix, kProjectedCircleX, kProjectedCircleY,
                                       {50.0, 50.0, 0.0}, 5.0, 5.0));
}

// ---- Arcs ------------------------------------------------------------------

TEST(ProjectedCircleArc, HalvesAgainstABandThatHoldsTheUpperHalf) {
  // Radius 10 about (50, 50): the upper half (0..pi) lies in y 50..60, the
  // lower half reaches y 40 and crosses the rectangle's lower edge at 45.
  const Point3d low{0.0, 45.0, 0.0}, high{100.0, 100.0, 0.0}, c{50.0, 50.0, 0.0};
  // A view turned about the y axis keeps y: the arc is no longer face-on but
  // its heights stay the same.
  Matrix4d turned;
  MatrixRotateY(60.0 * kPi / 180.0, &turned);
  for (const Matrix4d* m : {&UnitMatrix, static_cast<const Matrix4d*>(&turned)}) {
    EXPECT_EQ(0,
              ClassifyArcInRect2D(low, high, *m, kProjectedCircleX, kProjectedCircleY, c, 10.0, 10.0, 0.0, 0.0, kPi));
    EXPECT_EQ(1,
              ClassifyArcInRect2D(low, high, *m, kProjectedCircleX, kProjectedCircleY, c, 10.0, 10.0, 0.0, kPi, k2Pi));
    // Start above end goes round through 0: the lower half again.
    EXPECT_EQ(1,
              ClassifyArcInRect2D(low, high, *m, kProjectedCircleX, kProjectedCircleY, c, 10.0, 10.0, 0.0, kPi, 0.0));
    // Equal angles: the whole circle.
    EXPECT_EQ(1,
              ClassifyArcInRect2D(low, high, *m, kProjectedCircleX, kProjectedCircleY, c, 10.0, 10.0, 0.0, 1.0, 1.0));
    EXPECT_EQ(-1, ClassifyArcInRect2D({0.0, 70.0, 0.0}, high, *m, kProjectedCircleX, kProjectedCircleY, c, 10.0, 10.0,
                                      0.0, 0.0, kPi));
  }
}

TEST(ProjectedCircleArc, SmallRadiusIsOutside) {
  EXPECT_EQ(-1, ClassifyArcInRect2D(kLow, kHigh, UnitMatrix, kProjectedCircleX, kProjectedCircleY, {50.0, 50.0, 0.0},
                                    0.0005, 10.0, 0.0, 0.0, kPi));
  EXPECT_EQ(-1, ClassifyArcInRect2D(kLow, kHigh, UnitMatrix, kProjectedCircleX, kProjectedCircleY, {50.0, 50.0, 0.0},
                                    10.0, 0.001, 0.0, 0.0, kPi));
}

TEST(ProjectedCircleArc, FaceOnArcFollowsTheViewsTurnAndMirror) {
  // The upper half of the circle of radius 10 about the origin.
  const Point3d c{0.0, 0.0, 0.0};
  // Turned +90 degrees it occupies x -10..0.
  Matrix4d turn;
  MatrixRotateZ(-kHalfPi, &turn);
  const Point3d left_low{-15.0, -15.0, 0.0}, left_high{1.0, 15.0, 0.0};
  EXPECT_EQ(0, ClassifyArcInRect2D(left_low, left_high, turn, kProjectedCircleX, kProjectedCircleY, c, 10.0, 10.0, 0.0,
                                   0.0, kPi));
  EXPECT_EQ(1, ClassifyArcInRect2D(left_low, left_high, UnitMatrix, kProjectedCircleX, kProjectedCircleY, c, 10.0, 10.0,
                                   0.0, 0.0, kPi));
  // Mirrored in y it occupies y -10..0.
  Matrix4d mirror;
  MatrixScaleXYZ({1.0, -1.0, 1.0}, &mirror);
  const Point3d low_low{-15.0, -15.0, 0.0}, low_high{15.0, 1.0, 0.0};
  EXPECT_EQ(0, ClassifyArcInRect2D(low_low, low_high, mirror, kProjectedCircleX, kProjectedCircleY, c, 10.0, 10.0, 0.0,
                                   0.0, kPi));
  EXPECT_EQ(1, ClassifyArcInRect2D(low_low, low_high, UnitMatrix, kProjectedCircleX, kProjectedCircleY, c, 10.0, 10.0,
                                   0.0, 0.0, kPi));
}

TEST(ProjectedCircleArc, RiseOfASpiralShowsFromTheSide) {
  // Seen from the side (z up the view's y), a spiral of radius 10 about the
  // origin climbing along z.
  const Matrix4d side = TiltedView(90.0);
  const Point3d low{-20.0, -20.0, 0.0}, high{20.0, 20.0, 0.0};
  EXPECT_EQ(0, ClassifyArcInRect2D(low, high, side, kProjectedCircleX, kProjectedCircleY, {0.0, 0.0, 0.0}, 10.0, 10.0,
                                   5.0, 0.0, 4.0 * kPi));
  EXPECT_EQ(1, ClassifyArcInRect2D(low, high, side, kProjectedCircleX, kProjectedCircleY, {0.0, 0.0, 0.0}, 10.0, 10.0,
                                   100.0, 0.0, 4.0 * kPi));
}

TEST(ProjectedCircleArc, ShortArcIsOneChord) {
  // From -0.05 to 0.05 on radius 10: the ends at x = 9.9875, the arc's
  // middle at x = 10. One chord stays left of x = 9.995.
  const Point3d low{0.0, -1.0, 0.0}, high{9.995, 1.0, 0.0};
  Matrix4d tilt;
  MatrixRotateY(0.5, &tilt);  // not face-on; keeps y and shrinks x
  const double s = std::cos(0.5);
  EXPECT_EQ(0, ClassifyArcInRect2D(low, {9.995 * s, 1.0, 0.0}, tilt, kProjectedCircleX, kProjectedCircleY,
                                   {0.0, 0.0, 0.0}, 10.0, 10.0, 0.0, -0.05, 0.05));
  EXPECT_EQ(1, ClassifyArcInRect2D(low, high, UnitMatrix, kProjectedCircleX, kProjectedCircleY, {0.0, 0.0, 0.0}, 10.0,
                                   10.0, 0.0, -0.05, 0.05));
}

TEST(ProjectedCircleArc, NonFiniteAnglesAndDegenerateRectangles) {
  const Matrix4d tilt = TiltedView(45.0);
  EXPECT_EQ(-1, ClassifyArcInRect2D(kLow, kHigh, tilt, kProjectedCircleX, kProjectedCircleY, {50.0, 50.0, 0.0}, 5.0,
                                    5.0, 0.0, 0.0, std::nan("")));
  const Point3d corner{50.0, 50.0, 0.0};
  EXPECT_EQ(-2, ClassifyArcInRect2D(corner, corner, tilt, kProjectedCircleX, kProjectedCircleY, {50.0, 50.0, 0.0}, 5.0,
                                    5.0, 0.0, 0.0, kPi));
  EXPECT_EQ(-2, ClassifyArcInRect2D(corner, corner, UnitMatrix, kProjectedCircleX, kProjectedCircleY, {50.0, 50.0, 0.0},
                                    5.0, 5.0, 0.0, 0.0, kPi));
}

// ---- Arcs against a box ------------------------------------------------------

struct Ranges {
  int count = -99;
  double starts[kMaxArcBoxRanges];
  double ends[kMaxArcBoxRanges];
};

Ranges Clip(const Point3d& c, double r, double start, double end, const Point3d& u, const Point3d& v, const Point3d& a,
            const Point3d& b) {
  Ranges out;
  for (int i = 0; i < kMaxArcBoxRanges; ++i) out.starts[i] = out.ends[i] = -99.0;
  out.count = ClipArcToBox(c, r, start, end, u, v, UnitMatrix, UnitMatrix, a, b, out.starts, out.ends);
  return out;
}

double Reduced(double a) {
  a = std::fmod(a, k2Pi);
  return a < 0.0 ? a + k2Pi : a;
}

TEST(ProjectedCircleClip, HorizontalCircleAndTheBoxHeight) {
  const Point3d a{-100.0, -100.0, 0.0}, b{100.0, 100.0, 100.0};
  Ranges in = Clip({0.0, 0.0, 50.0}, 10.0, 0.0, k2Pi, kProjectedCircleX, kProjectedCircleY, a, b);
  ASSERT_EQ(1, in.count);
  // The whole circle: start and end agree after reduction.
  EXPECT_NEAR(Reduced(in.starts[0]), Reduced(in.ends[0]), 1e-9);
  EXPECT_EQ(0, Clip({0.0, 0.0, 150.0}, 10.0, 0.0, k2Pi, kProjectedCircleX, kProjectedCircleY, a, b).count);
  EXPECT_EQ(0, Clip({0.0, 0.0, -0.5}, 10.0, 0.0, k2Pi, kProjectedCircleX, kProjectedCircleY, a, b).count);
  // A box flat in z does not limit z.
  EXPECT_EQ(1, Clip({0.0, 0.0, 150.0}, 10.0, 0.0, k2Pi, kProjectedCircleX, kProjectedCircleY, {-100.0, -100.0, 0.0},
                    {100.0, 100.0, 0.0})
                   .count);
}

TEST(ProjectedCircleClip, SlabsCutTheCircle) {
  const double third = kPi / 3.0;
  struct Case {
    const char* name;
    Point3d a, b;
    double start, end;
    int count;
    double starts[2], ends[2];
  };
  const Case cases[] = {
      // x <= 5: cos t <= 0.5.
      {"x below 5", {-100.0, -100.0, -1.0}, {5.0, 100.0, 1.0}, 0.0, k2Pi, 1, {third, 0.0}, {5.0 * third, 0.0}},
      // -5 <= x <= 5: two pieces, about the top and about the bottom.
      {"x within 5",
       {-5.0, -100.0, -1.0},
       {5.0, 100.0, 1.0},
       0.0,
       k2Pi,
       2,
       {third, 4.0 * third},
       {2.0 * third, 5.0 * third}},
      // x <= 5 and y <= 5: from 5pi/6 round to 5pi/3.
      {"x and y below 5",
       {-100.0, -100.0, -1.0},
       {5.0, 5.0, 1.0},
       0.0,
       k2Pi,
       1,
       {5.0 * kPi / 6.0, 0.0},
       {5.0 * third, 0.0}},
      // A quarter arc cut by x <= 5.
      {"quarter arc", {-100.0, -100.0, -1.0}, {5.0, 100.0, 1.0}, 0.0, kHalfPi, 1, {third, 0.0}, {kHalfPi, 0.0}},
      // The square inside the circle does not reach it.
      {"inner square", {-5.0, -5.0, -1.0}, {5.0, 5.0, 1.0}, 0.0, k2Pi, 0, {0.0, 0.0}, {0.0, 0.0}},
  };
  for (const Case& c : cases) {
    const Ranges got = Clip({0.0, 0.0, 0.0}, 10.0, c.start, c.end, kProjectedCircleX, kProjectedCircleY, c.a, c.b);
    ASSERT_EQ(c.count, got.count) << c.name;
    for (int i = 0; i < c.count; ++i) {
      EXPECT_NEAR(c.starts[i], Reduced(got.starts[i]), 1e-6) << c.name << " " << i;
      EXPECT_NEAR(c.ends[i], Reduced(got.ends[i]), 1e-6) << c.name << " " << i;
    }
  }
}

TEST(ProjectedCircleClip, UprightCircleInsideOrBesideTheSlabItStandsIn) {
  // The circle in the plane x = 3 (axes y and z).
  EXPECT_EQ(1, Clip({3.0, 0.0, 0.0}, 10.0, 0.0, k2Pi, kProjectedCircleY, kProjectedCircleZ, {0.0, -100.0, -100.0},
                    {10.0, 100.0, 100.0})
                   .count);
  EXPECT_EQ(0, Clip({3.0, 0.0, 0.0}, 10.0, 0.0, k2Pi, kProjectedCircleY, kProjectedCircleZ, {5.0, -100.0, -100.0},
                    {10.0, 100.0, 100.0})
                   .count);
  // Cut by the floor z >= 0: the upper half.
  const Ranges upper = Clip({3.0, 0.0, 0.0}, 10.0, 0.0, k2Pi, kProjectedCircleY, kProjectedCircleZ, {0.0, -100.0, 0.0},
                            {10.0, 100.0, 100.0});
  ASSERT_EQ(1, upper.count);
  EXPECT_NEAR(0.0, Reduced(upper.starts[0]), 1e-6);
  EXPECT_NEAR(kPi, Reduced(upper.ends[0]), 1e-6);
}

}  // namespace
