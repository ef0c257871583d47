// Connecting curves between two ends, checked against the cubic Hermite
// curve evaluated here from its definition.
#include "geometry/curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "geometry/layer_reset.h"
#include "platform/settings.h"

namespace {

constexpr double kCurveEps = 1e-9;

class CurveTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeometryLayer(); }
  void TearDown() override { ResetGeometryLayer(); }
};

// The cubic Hermite curve at s: h00 p0 + h10 m0 + h01 p1 + h11 m1.
Point3d Hermite(const Point3d& p0, const Point3d& m0, const Point3d& p1, const Point3d& m1, double s) {
  const double h00 = 2 * s * s * s - 3 * s * s + 1, h10 = s * s * s - 2 * s * s + s;
  const double h01 = -2 * s * s * s + 3 * s * s, h11 = s * s * s - s * s;
  return {h00 * p0.x + h10 * m0.x + h01 * p1.x + h11 * m1.x, h00 * p0.y + h10 * m0.y + h01 * p1.y + h11 * m1.y,
          h00 * p0.z + h10 * m0.z + h01 * p1.z + h11 * m1.z};
}

Point3d Scaled(const Point3d& v, double s) { return {v.x * s, v.y * s, v.z * s}; }

void ExpectPoint(const Point3d& got, const Point3d& want, int i, double eps = kCurveEps) {
  EXPECT_NEAR(got.x, want.x, eps) << "point " << i;
  EXPECT_NEAR(got.y, want.y, eps) << "point " << i;
  EXPECT_NEAR(got.z, want.z, eps) << "point " << i;
}

// Points of a sampled curve against the Hermite curve with the given
// tangents; directions: the unit end directions, unit chords inside.
void ExpectCurve(const Point3d* pts, const Point3d* dirs, int n, const Point3d& p0, const Point3d& m0,
                 const Point3d& p1, const Point3d& m1, const Point3d& d0, const Point3d& d1) {
  for (int i = 0; i < n; ++i) ExpectPoint(pts[i], Hermite(p0, m0, p1, m1, double(i) / (n - 1)), i);
  ExpectPoint(dirs[0], d0, 0);
  ExpectPoint(dirs[n - 1], d1, n - 1);
  for (int i = 1; i <= n - 2; ++i) {
    const Point3d c = {pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y, pts[i].z - pts[i - 1].z};
    const double len = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    ExpectPoint(dirs[i], Scaled(c, 1.0 / len), i);
  }
}

// ---- Basis samples and the sampler ---------------------------------------

TEST_F(CurveTest, BasisSamplesReproduceACubic) {
  // q(s) = 2s^3 - s^2 + 4s - 1: q(0) = -1, q(1) = 4, q'(0) = 4, q'(1) = 8.
  auto q = [](double s) { return 2 * s * s * s - s * s + 4 * s - 1; };
  struct Case {
    int n;
    double m0, m1, p0, p1;
    std::vector<double> want;
  } const cases[] = {
      {2, 0, 0, 0, 1, {0.0, 0.5, 1.0}},
      {0, 5, 6, 7, 8, {7.0}},
      {4, 4, 8, -1, 4, {q(0), q(0.25), q(0.5), q(0.75), q(1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    std::vector<double> out(c.want.size());
    EXPECT_EQ(HermiteBasisSamples(c.n, c.m0, c.m1, c.p0, c.p1, out.data()), 0);
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.want[i], kCurveEps) << i;
  }
  double none = 0;
  EXPECT_EQ(HermiteBasisSamples(-1, 0, 0, 0, 1, &none), -1);
}

TEST_F(CurveTest, SamplerEvaluatesEachCoordinate) {
  HermiteCurve c = {8, {30, 0, -5}, {1, 2, 3}, {0, 40, 5}, {11, -7, 3}};
  std::vector<Point3d> out(9);
  ASSERT_EQ(SampleHermiteCurve(c, out.data()), 0);
  for (int i = 0; i <= 8; ++i)
    ExpectPoint(out[i], Hermite(c.startPoint, c.startTangent, c.endPoint, c.endTangent, i / 8.0), i);
  c.segments = -1;
  EXPECT_EQ(SampleHermiteCurve(c, out.data()), -1);
}

// ---- Generator lines -----------------------------------------------------

TEST_F(CurveTest, GeneratorLineTangentLengths) {
  const Point3d a = {0, 0, 0}, b = {10, 0, 0};
  const Point3d d1 = {0, 2, 0}, d2 = {0, 0, -3};  // normalised by the routine
  const Point3d u1 = {0, 1, 0}, u2 = {0, 0, -1};
  struct Case {
    const char* what;
    Point3d c1, c2;
    double g, v;  // expected tangent lengths after tension and scaling
  } const cases[] = {
      // g = |a - (2c2 - b)| = 10, v = |b - (2c1 - a)| = 20: tension gives
      // 9.666.. : 20.666.., then the end tangent becomes the chord.
      {"g 10, v 20", {-5, 0, 0}, b, 10.0 * (10 * (1 - 0.5 / 15)) / (20 * (1 + 0.5 / 15)), 10.0},
      // The mirror case: the start tangent becomes the chord.
      {"g 20, v 10", a, {15, 0, 0}, 10.0, 10.0 * (10 * (1 - 0.5 / 15)) / (20 * (1 + 0.5 / 15))},
      // Each reference point is its own end point: no tension.
      {"references at the ends", a, b, 10.0, 10.0},
      // Both reference points at the midpoint: g = v = 0, the chord is used.
      {"both tangent lengths 0", {5, 0, 0}, {5, 0, 0}, 10.0, 10.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Point3d pts[7], dirs[7];
    ASSERT_EQ(GeneratorLineCurve(a, d1, c.c1, b, d2, c.c2, 7, pts, dirs), 7);
    ExpectCurve(pts, dirs, 7, a, Scaled(u1, c.g), b, Scaled(u2, c.v), u1, u2);
  }
}

TEST_F(CurveTest, GeneratorLineDegenerateInput) {
  const Point3d a = {1, 2, 3}, near_a = {1.0005, 2, 3}, b = {10, 0, 0}, d = {1, 0, 0};
  Point3d pts[5], dirs[5];
  // Coincident ring points: n - 1 copies of a, then b.
  ASSERT_EQ(GeneratorLineCurve(a, {0, 0, 2}, a, near_a, {0, 3, 0}, near_a, 5, pts, dirs), 5);
  for (int i = 0; i < 4; ++i) {
    ExpectPoint(pts[i], a, i);
    ExpectPoint(dirs[i], {0, 0, 1}, i);
  }
  ExpectPoint(pts[4], near_a, 4);
  ExpectPoint(dirs[4], {0, 1, 0}, 4);

  EXPECT_EQ(GeneratorLineCurve(a, {0, 0, 0}, a, b, d, b, 5, pts, dirs), -1);
  EXPECT_EQ(GeneratorLineCurve(a, d, a, b, {0, 0, 0}, b, 5, pts, dirs), -1);
  EXPECT_EQ(GeneratorLineCurve(a, d, a, b, d, b, 0, pts, dirs), -1);
}

// ---- Curves whose count follows the view length ---------------------------

Matrix4d ScaleAndShift(double s) {
  Matrix4d m = UnitMatrix;
  m.m[0][0] = m.m[1][1] = m.m[2][2] = s;
  m.m[3][0] = 100;  // a translation does not change lengths
  m.m[3][1] = -50;
  return m;
}

TEST_F(CurveTest, CurveBetweenEndsCountFollowsViewLength) {
  // Straight ends whose reference points are the end points: the curve is
  // the straight segment, so its view length is scale * |P2 - P1|.
  struct Case {
    const char* what;
    double length;
    double scale;
    int first;
    double chord;
    int count;
  } const cases[] = {
      {"25 at chord 10 is raised to 5", 25, 1, 10, 10, 5},
      {"105 at chord 10", 105, 1, 10, 10, 10},
      {"26 seen four times larger", 26, 4, 10, 10, 10},
      {"3000 at chord 10 is cut to 182", 3000, 1, 10, 10, 182},
      {"first count 1 still measures", 105, 1, 1, 10, 10},
      {"first count above 182", 105, 1, 500, 10, 10},
      {"a tiny chord does not overflow", 100, 1, 10, 1e-300, 182},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Point3d p1 = {0, 0, 0}, p2 = {c.length, 0, 0}, d = {1, 0, 0};
    std::vector<Point3d> pts(kCurveMaxPoints), dirs(kCurveMaxPoints);
    const Matrix4d m = ScaleAndShift(c.scale);
    ASSERT_EQ(CurveBetweenEnds(p1, d, p1, p2, d, p2, c.first, c.chord, m, UnitMatrix, pts.data(), dirs.data()),
              c.count);
    ExpectCurve(pts.data(), dirs.data(), c.count, p1, Scaled(d, c.length), p2, Scaled(d, c.length), d, d);
  }
}

TEST_F(CurveTest, CurveBetweenEndsEdgeCases) {
  const Point3d p1 = {0, 0, 0}, p2 = {50, 20, 0}, d = {1, 0, 0}, zero = {0, 0, 0};
  std::vector<Point3d> pts(kCurveMaxPoints), dirs(kCurveMaxPoints);
  auto run = [&](const Point3d& q2, const Point3d& d1, int first, double chord) {
    return CurveBetweenEnds(p1, d1, p1, q2, d, q2, first, chord, UnitMatrix, UnitMatrix, pts.data(), dirs.data());
  };
  EXPECT_EQ(run(p2, d, 0, 10), -1);
  EXPECT_EQ(run(p2, d, 10, 0), -1);
  EXPECT_EQ(run(p2, d, 10, -1), -1);
  EXPECT_EQ(run(p2, d, 10, std::numeric_limits<double>::quiet_NaN()), -1);
  EXPECT_EQ(run(p2, zero, 10, 10), -1);

  // Ends 0.0005 apart: the two points, the directions as passed.
  const Point3d near = {0.0005, 0, 0}, long_d = {0, 0, 7};
  ASSERT_EQ(run(near, long_d, 10, 10), 2);
  ExpectPoint(pts[0], p1, 0);
  ExpectPoint(pts[1], near, 1);
  ExpectPoint(dirs[0], long_d, 0);
  ExpectPoint(dirs[1], d, 1);
}

// ---- The eleven-point curve and the "SPLINE" setting ----------------------

TEST_F(CurveTest, FixedCurveTensionComesFromTheSetting) {
  const Point3d p1 = {0, 0, 0}, p2 = {10, 0, 0};
  const Point3d d1 = {0, 1, 0}, d2 = {0, -1, 0};
  // g = 10 and v = 20 before the tension step, as in the generator line.
  auto tangents = [](double k, double* g, double* v) {
    const double g1 = 10 * (1 - 0.5 / k), v1 = 20 * (1 + 0.5 / k);
    *g = 10 * g1 / v1;
    *v = 10;
  };
  struct Case {
    const char* what;
    std::optional<double> setting;
    const char* text;  // a stored text instead of a number
    double k;
  } const cases[] = {
      {"absent", std::nullopt, nullptr, 15},
      {"30 moves the lengths half as far", 30.0, nullptr, 30},
      {"15", 15.0, nullptr, 15},
      {"0 cannot divide", 0.0, nullptr, 15},
      {"negative", -5.0, nullptr, 15},
      {"not a number", std::nullopt, "nan", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetGeometryLayer();
    if (c.setting) SetIniDouble("SPLINE", *c.setting);
    if (c.text) SetIniString("SPLINE", c.text);
    Point3d pts[kFixedCurvePoints], dirs[kFixedCurvePoints];
    ASSERT_EQ(CurveBetweenEndsFixed(p1, d1, {-5, 0, 0}, p2, d2, p2, pts, dirs), 11);
    double g, v;
    tangents(c.k, &g, &v);
    ExpectCurve(pts, dirs, 11, p1, Scaled(d1, g), p2, Scaled(d2, v), d1, d2);
  }
}

TEST_F(CurveTest, FixedCurveShortTangentCountsAsOne) {
  // C2 at the midpoint makes g = 0, taken as 1; v = |P2 - P1| = 10.
  const Point3d p1 = {0, 0, 0}, p2 = {10, 0, 0}, d1 = {0, 0, 1}, d2 = {1, 0, 0};
  Point3d pts[kFixedCurvePoints], dirs[kFixedCurvePoints];
  ASSERT_EQ(CurveBetweenEndsFixed(p1, d1, p1, p2, d2, {5, 0, 0}, pts, dirs), 11);
  const double g1 = 1 * (1 - 0.1 / 15), v1 = 10 * (1 + 0.1 / 15);
  ExpectCurve(pts, dirs, 11, p1, Scaled(d1, 10 * g1 / v1), p2, Scaled(d2, 10), d1, d2);
}

TEST_F(CurveTest, FixedCurveBetweenCoincidentEnds) {
  const Point3d p1 = {3, 4, 5}, p2 = {3.0005, 4, 5}, d1 = {0, 0, 2}, d2 = {0, 1, 0};
  Point3d pts[kFixedCurvePoints], dirs[kFixedCurvePoints];
  ASSERT_EQ(CurveBetweenEndsFixed(p1, d1, p1, p2, d2, p2, pts, dirs), 11);
  for (int i = 0; i < 10; ++i) {
    ExpectPoint(pts[i], p1, i);
    ExpectPoint(dirs[i], d1, i);
  }
  ExpectPoint(pts[10], p2, 10);
  ExpectPoint(dirs[10], d2, 10);
}

}  // namespace
