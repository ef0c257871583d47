// Tessellation of arcs, circles, ellipses and bent-body rings, checked
// against the analytic curves.
#include "geometry/tessellate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "geometry/layer_reset.h"
#include "geometry/vector.h"

namespace {

constexpr double kTessellateEps = 1e-9;

class TessellateTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeometryLayer(); }
  void TearDown() override { ResetGeometryLayer(); }

  // The settings the cases pass (chord 10, 8 to 180 segments).
  TessellationSettings tessellation_;

  // Arrays of exactly the documented capacity, so that a routine writing
  // past it is caught by the address sanitizer.
  static std::vector<Point3d> CurveBuffer() { return std::vector<Point3d>(kMaxCurvePoints); }
  static std::vector<Point3d> Arc3DBuffer() { return std::vector<Point3d>(kMaxArc3DPoints); }
  static std::vector<Point3d> BodyBuffer() { return std::vector<Point3d>(kMaxBodyPoints); }
};

// centre + u*x + v*y + rise.
Point3d Expected(const Point3d& c, const Point3d& x, const Point3d& y, double u, double v,
                 const Point3d& rise = {0, 0, 0}) {
  return {c.x + u * x.x + v * y.x + rise.x, c.y + u * x.y + v * y.y + rise.y, c.z + u * x.z + v * y.z + rise.z};
}

void TessellateExpectPoint(const Point3d& got, const Point3d& want, const char* what, int i) {
  EXPECT_NEAR(got.x, want.x, kTessellateEps) << what << " point " << i;
  EXPECT_NEAR(got.y, want.y, kTessellateEps) << what << " point " << i;
  EXPECT_NEAR(got.z, want.z, kTessellateEps) << what << " point " << i;
}

int CircleSegments(double r, const TessellationSettings& tessellation) {
  std::vector<Point3d> out(kMaxCurvePoints);
  return TessellateCircle({0, 0, 0}, r, {0, 0, 1}, tessellation, out.data()) - 1;
}

TEST_F(TessellateTest, SegmentCountOfAFullTurn) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct {
    const char* what;
    double chord;
    int min, max;
    double r;
    int n;
  } const cases[] = {
      {"small radius raised to the minimum", 10.0, 8, 180, 1.0, 8},
      {"62 rounded down to a multiple of 4", 10.0, 8, 180, 100.0, 60},
      {"large radius limited to the maximum", 10.0, 8, 180, 1000.0, 180},
      {"zero radius", 10.0, 8, 180, 0.0, 8},
      {"minimum 10 rounded down", 10.0, 10, 180, 1.0, 8},
      {"maximum wins over a larger minimum", 10.0, 200, 100, 1.0, 100},
      {"never above 180", 10.0, 8, 400, 1000.0, 180},
      {"never below 4", 10.0, 0, 2, 100.0, 4},
      {"finer chord", 1.0, 8, 180, 10.0, 60},
      {"huge radius saturates", 10.0, 8, 180, 1e300, 180},
      // A chord length that is not above 0 must not divide: finest allowed.
      {"zero chord", 0.0, 8, 180, 100.0, 180},
      {"zero chord and zero radius", 0.0, 8, 180, 0.0, 180},
      {"negative chord", -5.0, 8, 180, 100.0, 180},
      {"NaN chord", nan, 8, 180, 100.0, 180},
      {"zero chord within a lower maximum", 0.0, 8, 100, 100.0, 100},
  };
  for (const auto& c : cases) {
    tessellation_.chordLength = c.chord;
    tessellation_.minSegments = c.min;
    tessellation_.maxSegments = c.max;
    EXPECT_EQ(CircleSegments(c.r, tessellation_), c.n) << c.what;
  }
}

TEST_F(TessellateTest, CircleFollowsTheAnalyticCircle) {
  // The angle-0 direction is chosen from the normal: (1,0,0) for a vertical
  // normal, else the horizontal unit vector (-n.y, n.x, 0).
  const double s = std::sqrt(0.5);
  struct {
    Point3d normal, x, y;
  } const cases[] = {
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {{0, 0, -3}, {1, 0, 0}, {0, -1, 0}},
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{1, 1, 0}, {-s, s, 0}, {0, 0, 1}},
  };
  const Point3d centre{1, 2, 3};
  for (const auto& c : cases) {
    auto out = CurveBuffer();
    const int count = TessellateCircle(centre, 100.0, c.normal, tessellation_, out.data());
    ASSERT_EQ(count, 61);
    for (int i = 0; i < count; ++i) {
      const double t = i * (k2Pi / 60);
      TessellateExpectPoint(out[i], Expected(centre, c.x, c.y, 100 * std::cos(t), 100 * std::sin(t)), "circle", i);
    }
    // Closed within the kernel's 2pi literal, which is 8e-10 above 2pi.
    EXPECT_EQ(PointsDiffer3D(out[60], out[0], 1e-6), 0);
  }
}

TEST_F(TessellateTest, ArcSweepRule) {
  struct {
    const char* what;
    double start, end;
    int count;
    double first, step;  // angle of point 0 and between points
  } const cases[] = {
      {"half circle", 0.0, kPi, 31, 0.0, kPi / 30},
      {"start equals end", 1.0, 1.0, 1, 1.0, 0.0},
      // An end of 2pi normalises to 0: one point, as callers expect.
      {"0 to 2pi is one point", 0.0, k2Pi, 1, 0.0, 0.0},
      {"just below a full turn", 0.0, 6.2831853, 60, 0.0, 6.2831853 / 59},
      {"across 0", 6.0, 1.0, 13, 6.0, (1.0 + k2Pi - 6.0) / 12},
      {"negative start", -0.5, 0.5, 10, k2Pi - 0.5, 1.0 / 9},
  };
  const Point3d centre{10, 20, 30};
  for (const auto& c : cases) {
    auto out = CurveBuffer();
    const int count = TessellateArc(centre, 100.0, c.start, c.end, {1, 0, 0}, {0, 0, 1}, tessellation_, out.data());
    ASSERT_EQ(count, c.count) << c.what;
    for (int i = 0; i < count; ++i) {
      const double t = c.first + i * c.step;
      TessellateExpectPoint(out[i], Expected(centre, {1, 0, 0}, {0, 1, 0}, 100 * std::cos(t), 100 * std::sin(t)),
                            c.what, i);
    }
  }
}

TEST_F(TessellateTest, ArcPlaneFrameNormalisesTheAngleZeroDirection) {
  // X = (0,0,2) is taken as its unit vector; Y = unit(n x X) = (0,-1,0).
  auto out = CurveBuffer();
  const Point3d centre{1, 1, 1};
  const int count = TessellateArc(centre, 5.0, 0.0, kHalfPi, {0, 0, 2}, {1, 0, 0}, tessellation_, out.data());
  ASSERT_EQ(count, 3);  // 8 segments a turn, 2 for a quarter
  for (int i = 0; i < count; ++i) {
    const double t = i * (kHalfPi / 2);
    TessellateExpectPoint(out[i], Expected(centre, {0, 0, 1}, {0, -1, 0}, 5 * std::cos(t), 5 * std::sin(t)), "tilted",
                          i);
  }
}

TEST_F(TessellateTest, EllipseArcStartsAndEndsOnThePolarRays) {
  struct {
    double start, end;
  } const cases[] = {
      {0.7853981635, kHalfPi},  // 45 degrees to an axis angle (no conversion)
      {2.0, 2.5},               // second quadrant
      {3.5, 4.0},               // third quadrant
      {5.0, 6.0},               // fourth quadrant
      {6.0, 0.3},               // across 0
  };
  const Point3d centre{0, 0, 0};
  for (const auto& c : cases) {
    auto out = CurveBuffer();
    const int count =
        TessellateEllipseArc(centre, 2.0, 1.0, c.start, c.end, {1, 0, 0}, {0, 0, 1}, tessellation_, out.data());
    ASSERT_GE(count, 2) << c.start;
    const Point3d& first = out[0];
    const Point3d& last = out[count - 1];
    // On the rays within the rounding of the kernel's pi literals.
    EXPECT_NEAR(std::remainder(std::atan2(first.y, first.x) - c.start, 2 * M_PI), 0.0, 1e-8) << c.start;
    EXPECT_NEAR(std::remainder(std::atan2(last.y, last.x) - c.end, 2 * M_PI), 0.0, 1e-8) << c.end;
    for (int i = 0; i < count; ++i) {
      // Every point lies on the ellipse.
      EXPECT_NEAR(out[i].x * out[i].x / 4 + out[i].y * out[i].y, 1.0, 1e-9) << c.start << " " << i;
    }
  }
  // The first point of the 45-degree case sits at parameter atan(2).
  auto out = CurveBuffer();
  TessellateEllipseArc(centre, 2.0, 1.0, 0.7853981635, kHalfPi, {1, 0, 0}, {0, 0, 1}, tessellation_, out.data());
  TessellateExpectPoint(out[0], {2 * std::cos(std::atan(2.0)), std::sin(std::atan(2.0)), 0}, "45 deg", 0);
}

TEST_F(TessellateTest, DegenerateEllipsesGiveFinitePoints) {
  struct {
    double a, b;
  } const cases[] = {{2.0, 0.0}, {0.0, 2.0}, {0.0, 0.0}};
  const Point3d centre{5, 5, 5};
  for (const auto& c : cases) {
    auto out = CurveBuffer();
    const int count = TessellateEllipseArc(centre, c.a, c.b, 0.5, 1.0, {1, 0, 0}, {0, 0, 1}, tessellation_, out.data());
    ASSERT_GE(count, 1);
    for (int i = 0; i < count; ++i) {
      // Off its axis a flat ellipse is met by the polar rays at the centre.
      TessellateExpectPoint(out[i], centre, "flat ellipse", i);
    }
  }
}

TEST_F(TessellateTest, ClosedEllipse) {
  // The count comes from the larger semi-axis.
  struct {
    double a, b;
    int n;
  } const cases[] = {{100.0, 50.0, 60}, {1.0, 100.0, 60}, {1.0, 2.0, 8}};
  const Point3d centre{-1, 0, 2};
  for (const auto& c : cases) {
    auto out = CurveBuffer();
    const int count = TessellateEllipse(centre, c.a, c.b, {0, 1, 0}, {0, 0, 1}, tessellation_, out.data());
    ASSERT_EQ(count, c.n + 1);
    for (int i = 0; i < count; ++i) {
      const double t = i * (k2Pi / c.n);
      TessellateExpectPoint(out[i], Expected(centre, {0, 1, 0}, {-1, 0, 0}, c.a * std::cos(t), c.b * std::sin(t)),
                            "ellipse", i);
    }
  }
}

TEST_F(TessellateTest, Arc3DFixedStep) {
  struct {
    const char* what;
    double start, end;
    int count;
  } const cases[] = {
      {"one radian", 0.0, 1.0, 9},
      {"full turn", 0.0, k2Pi, 47},
      {"zero sweep", 2.0, 2.0, 2},
      {"across 0", 6.0, 1.0, 11},
      // Beyond a full turn the count of a full turn is kept (array bound).
      {"three turns", 0.0, 3 * k2Pi, 47},
      // A start more than a turn past the end: one step, no division by 0.
      {"negative sweep", 10.0, 1.0, 2},
  };
  const double a = 3.0, b = 1.0, rho = 0.3;
  const Point3d centre{1, 2, 3};
  for (const auto& c : cases) {
    tessellation_.maxSegments = 4;  // the settings play no part
    auto out = Arc3DBuffer();
    const int count = TessellateArc3D(centre, {1, 0, 0}, {0, 0, 1}, c.start, c.end, a, b, rho, out.data());
    ASSERT_EQ(count, c.count) << c.what;
    const double sweep = (c.start > c.end ? c.end + k2Pi : c.end) - c.start;
    const double step = sweep / (count - 1);
    for (int i = 0; i < count; ++i) {
      const double t = c.start + i * step;
      const double u = a * std::cos(t) * std::cos(rho) - b * std::sin(t) * std::sin(rho);
      const double v = b * std::sin(t) * std::cos(rho) + a * std::cos(t) * std::sin(rho);
      TessellateExpectPoint(out[i], Expected(centre, {1, 0, 0}, {0, 1, 0}, u, v), c.what, i);
    }
  }
}

TEST_F(TessellateTest, BentBodyFailures) {
  struct {
    const char* what;
    Point3d x, axis;
    double r, chord;
  } const cases[] = {
      {"zero direction", {0, 0, 0}, {0, 0, 1}, 10, 10}, {"zero axis", {1, 0, 0}, {0, 0, 0}, 10, 10},
      {"zero radius", {1, 0, 0}, {0, 0, 1}, 0, 10},     {"negative radius", {1, 0, 0}, {0, 0, 1}, -1, 10},
      {"zero chord", {1, 0, 0}, {0, 0, 1}, 10, 0},      {"chord 2^-52", {1, 0, 0}, {0, 0, 1}, 10, 0x1p-52},
  };
  for (const auto& c : cases) {
    auto out = BodyBuffer();
    out[0] = {7, 7, 7};
    EXPECT_EQ(TessellateBentBody({0, 0, 0}, 0, 1, c.r, c.x, c.axis, 0, c.chord, UnitMatrix, UnitMatrix, tessellation_,
                                 out.data()),
              kTessellateBadInput)
        << c.what;
    TessellateExpectPoint(out[0], {7, 7, 7}, c.what, 0);
  }
}

TEST_F(TessellateTest, BentBodySegmentRule) {
  // r = 100, chord 10: m = trunc(62.83) = 62 -> 60 segments a turn.
  struct {
    const char* what;
    double sweep_of_60;  // the sweep in 60ths of a turn (plus a half)
    int segments;
  } const cases[] = {
      {"k = 5 takes one more", 5.5, 6},
      {"k = 7 takes one more", 7.5, 8},
      {"k = 8 stays", 8.5, 8},
      {"k = 0 becomes 1, then 2", 0.5, 2},
  };
  const Point3d centre{0, 0, 0};
  for (const auto& c : cases) {
    auto out = BodyBuffer();
    const double end = c.sweep_of_60 * k2Pi / 60;
    const int count = TessellateBentBody(centre, 0, end, 100, {1, 0, 0}, {0, 0, 1}, 0, 10, UnitMatrix, UnitMatrix,
                                         tessellation_, out.data());
    ASSERT_EQ(count, c.segments + 1) << c.what;
    for (int i = 0; i < count; ++i) {
      const double t = i * end / c.segments;
      TessellateExpectPoint(out[i], {100 * std::cos(t), 100 * std::sin(t), 0}, c.what, i);
    }
  }
}

TEST_F(TessellateTest, BentBodyCountFromSettingsAndScale) {
  Matrix4d twice, half;
  MatrixScale(2.0, &twice);
  MatrixScale(0.5, &half);
  struct {
    const char* what;
    int min, max;
    double r;
    const Matrix4d* local;
    const Matrix4d* inv;
    int segments;  // of a full ring
  } const cases[] = {
      {"plain", 8, 180, 50, &UnitMatrix, &UnitMatrix, 28},
      {"scaled by the local matrix", 8, 180, 50, &twice, &half, 60},
      {"a maximum above 180 counts as 180", 8, 400, 1000, &UnitMatrix, &UnitMatrix, 180},
      {"minimum wins over the maximum", 120, 100, 1, &UnitMatrix, &UnitMatrix, 120},
      {"a minimum above 180 counts as 180", 5000, 5000, 1, &UnitMatrix, &UnitMatrix, 180},
      {"maximum above the minimum count", 200, 100, 1000, &UnitMatrix, &UnitMatrix, 100},
  };
  for (const auto& c : cases) {
    tessellation_.minSegments = c.min;
    tessellation_.maxSegments = c.max;
    auto out = BodyBuffer();
    const int count = TessellateBentBody({0, 0, 0}, 0, k2Pi, c.r, {1, 0, 0}, {0, 0, 1}, 0, 10, *c.local, *c.inv,
                                         tessellation_, out.data());
    EXPECT_EQ(count, c.segments + 1) << c.what;
  }
}

TEST_F(TessellateTest, BentBodyWithinACapacity) {
  // Within the capacity the points are TessellateBentBody's; a shorter array
  // takes the sweep more coarsely and is never overrun.
  struct {
    const char* what;
    int capacity;
    int count;
  } const cases[] = {
      {"fits: the plain points", 182, 61},
      {"just fits", 61, 61},
      {"one short: the turn count steps down by 4", 60, 57},
      {"smallest capacity", 3, 3},
  };
  for (const auto& c : cases) {
    std::vector<Point3d> out(c.capacity), plain(kMaxBodyPoints);
    const int count = TessellateBentBodyWithin({0, 0, 0}, 0, k2Pi, 100, {1, 0, 0}, {0, 0, 1}, 0, 10, UnitMatrix,
                                               UnitMatrix, tessellation_, c.capacity, out.data());
    ASSERT_EQ(count, c.count) << c.what;
    for (int i = 0; i < count; ++i) {
      const double t = k2Pi * i / (count - 1);
      TessellateExpectPoint(out[i], {100 * std::cos(t), 100 * std::sin(t), 0}, c.what, i);
    }
  }
  std::vector<Point3d> out(2);
  EXPECT_EQ(TessellateBentBodyWithin({0, 0, 0}, 0, 1, 100, {1, 0, 0}, {0, 0, 1}, 0, 10, UnitMatrix, UnitMatrix,
                                     tessellation_, 2, out.data()),
            kTessellateNoRoom);
}

TEST_F(TessellateTest, BentBodyFullRingSeam) {
  // A full ring starts where it is horizontal in the local frame, whatever
  // angle-0 direction was passed; a partial ring keeps the passed one.
  Matrix4d tilt, untilt;
  MatrixRotateX(kHalfPi, &tilt);
  MatrixRotateX(-kHalfPi, &untilt);
  const double s = std::sqrt(0.5);
  struct {
    const char* what;
    double start, end;
    Point3d x, axis;
    const Matrix4d* local;
    const Matrix4d* inv;
    Point3d seam;  // the angle-0 direction used
  } const cases[] = {
      {"vertical axis: local X", 0, k2Pi, {0, 1, 0}, {0, 0, 1}, &UnitMatrix, &UnitMatrix, {1, 0, 0}},
      {"horizontal axis: turned -90 degrees", 0, k2Pi, {0, 0, 1}, {1, 1, 0}, &UnitMatrix, &UnitMatrix, {s, -s, 0}},
      {"horizontal in the tilted local frame", 0, k2Pi, {0, 1, 0}, {1, 1, 0}, &tilt, &untilt, {0, 0, -1}},
      {"-2pi to 0", -k2Pi, 0, {0, 0, 1}, {1, 0, 0}, &UnitMatrix, &UnitMatrix, {0, -1, 0}},
      {"within 0.001 of a full turn",
       0.0009,
       k2Pi - 0.0009,
       {0, 0, 1},
       {1, 0, 0},
       &UnitMatrix,
       &UnitMatrix,
       {0, -1, 0}},
      {"partial ring", 0, kPi, {0, 0, 1}, {1, 0, 0}, &UnitMatrix, &UnitMatrix, {0, 0, 1}},
  };
  const Point3d centre{1, 2, 3};
  const double r = 10;
  for (const auto& c : cases) {
    auto out = BodyBuffer();
    const int count =
        TessellateBentBody(centre, c.start, c.end, r, c.x, c.axis, 0, 1, *c.local, *c.inv, tessellation_, out.data());
    ASSERT_GT(count, 1) << c.what;
    Point3d n;
    NormalizeVector(c.axis, &n);
    const Point3d y{n.y * c.seam.z - n.z * c.seam.y, n.z * c.seam.x - n.x * c.seam.z, n.x * c.seam.y - n.y * c.seam.x};
    const int k = count - 1;
    for (int i = 0; i < count; ++i) {
      const double t = c.start + i * (c.end - c.start) / k;
      const Point3d want = Expected(centre, c.seam, y, r * std::cos(t), r * std::sin(t));
      // 1e-6: the tilt by the kernel's pi/2 literal is not exact.
      EXPECT_EQ(PointsDiffer3D(out[i], want, 1e-6), 0) << c.what << " point " << i;
    }
  }
}

TEST_F(TessellateTest, BentBodyRisesAlongTheAxisAsPassed) {
  // The last point lies advance * |axis| along the axis from the first.
  auto out = BodyBuffer();
  const Point3d centre{1, 2, 3};
  const int count = TessellateBentBody(centre, 0, kPi, 10, {1, 0, 0}, {0, 0, 2}, 3, 1, UnitMatrix, UnitMatrix,
                                       tessellation_, out.data());
  ASSERT_GT(count, 2);
  const int k = count - 1;
  for (int i = 0; i < count; ++i) {
    const double t = i * kPi / k;
    TessellateExpectPoint(
        out[i], Expected(centre, {1, 0, 0}, {0, 1, 0}, 10 * std::cos(t), 10 * std::sin(t), {0, 0, 2.0 * 3 * i / k}),
        "helix", i);
  }
  EXPECT_NEAR(out[k].z - out[0].z, 6.0, kTessellateEps);
}

TEST_F(TessellateTest, BentBodyBeyondAFullTurnStaysInTheArray) {
  // Two turns keep the count of one (60 segments): the points still run the
  // whole sweep and rise.
  auto out = BodyBuffer();
  const int count = TessellateBentBody({0, 0, 0}, 0, 2 * k2Pi, 100, {1, 0, 0}, {0, 0, 1}, 4, 10, UnitMatrix, UnitMatrix,
                                       tessellation_, out.data());
  ASSERT_EQ(count, 61);
  for (int i = 0; i < count; ++i) {
    const double t = i * (2 * k2Pi / 60);
    TessellateExpectPoint(out[i], {100 * std::cos(t), 100 * std::sin(t), 4.0 * i / 60}, "two turns", i);
  }
}

TEST_F(TessellateTest, EllipseArc3DFailures) {
  struct {
    const char* what;
    Point3d x, axis;
    double a, b, chord;
  } const cases[] = {
      {"zero direction", {0, 0, 0}, {0, 0, 1}, 2, 1, 10}, {"zero axis", {1, 0, 0}, {0, 0, 0}, 2, 1, 10},
      {"zero a", {1, 0, 0}, {0, 0, 1}, 0, 1, 10},         {"zero b", {1, 0, 0}, {0, 0, 1}, 2, 0, 10},
      {"zero chord", {1, 0, 0}, {0, 0, 1}, 2, 1, 0},      {"negative chord", {1, 0, 0}, {0, 0, 1}, 2, 1, -1},
  };
  for (const auto& c : cases) {
    auto out = BodyBuffer();
    out[0] = {7, 7, 7};
    EXPECT_EQ(TessellateEllipseArc3D({0, 0, 0}, c.x, c.axis, 0, 1, c.a, c.b, 0, 0, c.chord, UnitMatrix, tessellation_,
                                     out.data()),
              kTessellateBadInput)
        << c.what;
    TessellateExpectPoint(out[0], {7, 7, 7}, c.what, 0);
  }
}

TEST_F(TessellateTest, EllipseArc3DCounts) {
  struct {
    const char* what;
    int max;
    double a, start, end;
    int count;
  } const cases[] = {
      // a = 100, chord 10: 60 segments a turn.
      {"2pi stays a full turn", 180, 100, 0, k2Pi, 61},
      {"half turn: k = 30 takes one more", 180, 100, 0, kPi, 32},
      {"too short for a segment: the two ends", 180, 1, 0, 0.1, 2},
      {"limited by the maximum", 100, 1000, 0, k2Pi, 101},
      {"k = 5 takes one more", 180, 100, 0, 5.5 * k2Pi / 60, 7},
  };
  // Circular (b = a), so that polar and parameter angles agree.
  for (const auto& c : cases) {
    tessellation_.maxSegments = c.max;
    auto out = BodyBuffer();
    const int count = TessellateEllipseArc3D({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, c.start, c.end, c.a, c.a, 0, 0, 10,
                                             UnitMatrix, tessellation_, out.data());
    ASSERT_EQ(count, c.count) << c.what;
    const double sweep = c.end - c.start;
    for (int i = 0; i < count; ++i) {
      const double t = c.start + i * sweep / (count - 1);
      TessellateExpectPoint(out[i], {c.a * std::cos(t), c.a * std::sin(t), 0}, c.what, i);
    }
  }
}

TEST_F(TessellateTest, EllipseArc3DPolarAnglesRhoAndRise) {
  // Polar 45 degrees on a = 2, b = 1 starts at parameter atan(2); rho turns
  // the ellipse within its plane; the whole advance times the axis is on the
  // last point.
  auto out = BodyBuffer();
  const double rho = 0.25;
  const Point3d centre{0, 0, 1};
  const int count = TessellateEllipseArc3D(centre, {1, 0, 0}, {0, 0, 2}, 0.7853981635, kPi, 2, 1, rho, 5, 0.01,
                                           UnitMatrix, tessellation_, out.data());
  ASSERT_GT(count, 2);
  const int k = count - 1;
  const double s = std::atan(2.0);
  for (int i = 0; i < count; ++i) {
    const double t = s + i * (kPi - s) / k;
    const double u = 2 * std::cos(t) * std::cos(rho) - std::sin(t) * std::sin(rho);
    const double v = std::sin(t) * std::cos(rho) + 2 * std::cos(t) * std::sin(rho);
    TessellateExpectPoint(out[i], Expected(centre, {1, 0, 0}, {0, 1, 0}, u, v, {0, 0, 2.0 * 5 * i / k}),
                          "turned ellipse", i);
  }
}

TEST_F(TessellateTest, SettingsAreReadOnEveryCall) {
  EXPECT_EQ(CircleSegments(100, tessellation_), 60);
  tessellation_.chordLength = 5.0;
  EXPECT_EQ(CircleSegments(100, tessellation_), 124);
}

}  // namespace
