// Points, vectors and matrices of the geometry kernel.
#include "geometry/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "geometry_test_support.h"

namespace {

using namespace geomtest;

// Compares element by element, so a failure names the row and column that is off. Passing 0.0 for
// eps demands exact equality, which the checks for untouched outputs and for aliased arguments
// rely on.
void ExpectMatrixNear(const Matrix4d& expected, const Matrix4d& actual, double eps = kEps) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      EXPECT_NEAR(expected.m[i][j], actual.m[i][j], eps) << "element " << i << "," << j;
    }
  }
}

// Returns the transformed point by value so that transforms can be nested: Apply(Apply(p, a), b)
// applies a first, then b.
Point3d Apply(const Point3d& p, const Matrix4d& m) {
  Point3d out;
  TransformPoint(p, m, &out);
  return out;
}

// Expands the upper left 3x3 block along its first row. The translation row and the fourth column
// play no part. A rotation gives +1, a mirroring gives -1.
double Det3(const Matrix4d& m) {
  const auto& a = m.m;
  return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
         a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

// A proper rotation: orthonormal rows, determinant +1, no translation, and
// `inverse` is its inverse.
void ExpectRotationPair(const Matrix4d& m, const Matrix4d& inverse) {
  Matrix4d product;
  MatrixMultiply(m, inverse, &product);
  ExpectMatrixNear(UnitMatrix, product);
  Matrix4d transpose;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) transpose.m[i][j] = m.m[j][i];
  }
  // The elements of m times its transpose are the dot products of m's rows, so the unit matrix
  // means orthonormal rows. A translation t in row 3 would also show here, as element 3,3 would
  // become 1 + |t|^2.
  MatrixMultiply(m, transpose, &product);
  ExpectMatrixNear(UnitMatrix, product);
  // A mirroring passes both products above as well; only the sign of the determinant tells it from
  // a rotation.
  EXPECT_NEAR(1.0, Det3(m), kEps);
}

// Gives all 16 elements the same value. The tests use it as a recognisable fill before a call and,
// with 0.0, as the expected zero matrix.
Matrix4d Filled(double v) {
  Matrix4d m;
  for (auto& row : m.m) {
    for (double& e : row) e = v;
  }
  return m;
}

// ---- Matrices --------------------------------------------------------------

TEST(VectorMatrix, ZeroAndIdentityPassNullThrough) {
  EXPECT_EQ(nullptr, MatrixZero(nullptr));
  EXPECT_EQ(nullptr, MatrixIdentity(nullptr));
  // Starting from sevens makes an element that MatrixIdentity leaves unwritten show up in the
  // exact comparison.
  Matrix4d m = Filled(7.0);
  EXPECT_EQ(&m, MatrixIdentity(&m));
  ExpectMatrixNear(UnitMatrix, m, 0.0);
  EXPECT_EQ(&m, MatrixZero(&m));
  ExpectMatrixNear(Filled(0.0), m, 0.0);
}

// Only the sign of the second argument counts, not its size: -1 and -5 both move by -p, while 0
// and 1 both move by +p. As p itself is the point being moved, the results are the origin and 2p.
TEST(VectorMatrix, TranslateTakesTheSign) {
  const Point3d p = {1, 2, 3};
  Matrix4d m;
  struct Case {
    int sign;
    Point3d expected;
  } const cases[] = {{-1, {0, 0, 0}}, {-5, {0, 0, 0}}, {0, {2, 4, 6}}, {1, {2, 4, 6}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sign);
    // The same m is reused for the next case, so the call has to set the matrix afresh and not add
    // to what is there.
    EXPECT_EQ(&m, MatrixTranslate(p, c.sign, &m));
    ExpectPointNear(c.expected, Apply(p, m));
  }
}

// Two basis vectors per axis pin down the sense of the turn. For a row vector, +90 degrees about Z
// takes +X to -Y and +Y to +X, which is clockwise seen from the tip of the axis.
TEST(VectorMatrix, RotationsTurnRowVectorsClockwise) {
  struct Case {
    void (*rotate)(double, Matrix4d*);
    Point3d in;
    Point3d expected;
  } const cases[] = {
      {MatrixRotateZ, {1, 0, 0}, {0, -1, 0}}, {MatrixRotateZ, {0, 1, 0}, {1, 0, 0}},
      {MatrixRotateX, {0, 1, 0}, {0, 0, -1}}, {MatrixRotateX, {0, 0, 1}, {0, 1, 0}},
      {MatrixRotateY, {0, 0, 1}, {-1, 0, 0}}, {MatrixRotateY, {1, 0, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    Matrix4d m;
    c.rotate(kPi / 2, &m);
    // The kernel's pi is rounded, so the result is only about exact.
    ExpectPointNear(c.expected, Apply(c.in, m), 1e-9);
  }
}

TEST(VectorMatrix, RotationsAreProperAndUndoneByTheOppositeAngle) {
  for (auto rotate : {MatrixRotateX, MatrixRotateY, MatrixRotateZ}) {
    // The angles include zero, a negative one and 7.0, which is more than a full turn.
    for (double angle : {0.0, 0.3, -1.2, 2.5, 7.0}) {
      Matrix4d m, inv;
      rotate(angle, &m);
      rotate(-angle, &inv);
      ExpectRotationPair(m, inv);
    }
  }
}

TEST(VectorMatrix, ScaleMatrices) {
  Matrix4d m;
  EXPECT_EQ(&m, MatrixScale(2.5, &m));
  ExpectPointNear({2.5, -5, 7.5}, Apply({1, -2, 3}, m));
  // The scale sits in the first three diagonal elements; the corner element stays 1, so a
  // translation multiplied in later keeps its size.
  EXPECT_DOUBLE_EQ(1.0, m.m[3][3]);
  MatrixScaleXYZ({2, 3, 4}, &m);
  ExpectPointNear({2, 3, 4}, Apply({1, 1, 1}, m));
  // With unequal scales the factor is that of X alone: 2 here, not 3 or 4.
  EXPECT_DOUBLE_EQ(2.0, MatrixScaleFactor(m));
}

TEST(VectorMatrix, MultiplyActsLeftFactorFirstAndMayAlias) {
  Matrix4d a, b, expected;
  MatrixRotateZ(0.7, &a);
  // Translations live in row 3. Both factors get one so that the order matters: the product's row
  // 3 is (1, -2, 0) scaled by b to (2, -6, 0), plus b's own shift, giving (2, -6, 5).
  a.m[3][0] = 1;
  a.m[3][1] = -2;
  MatrixScaleXYZ({2, 3, 4}, &b);
  b.m[3][2] = 5;
  MatrixMultiply(a, b, &expected);

  // A acts first: p*(A*B) == (p*A)*B.
  const Point3d p = {0.3, -1.1, 2.0};
  ExpectPointNear(Apply(Apply(p, a), b), Apply(p, expected));

  // Every element takes part, the fourth column included.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // Makes the fourth columns differ from (0, 0, 0, 1); a.m[0][3], for one, becomes 0.1 - 0.15
      // = -0.05. A multiplication that took the last column for granted would pass the point check
      // above but fail the sums below.
      a.m[i][j] += 0.1 * (i + 1) - 0.05 * j;
      b.m[i][j] -= 0.07 * (j + 1) + 0.02 * i;
    }
  }
  MatrixMultiply(a, b, &expected);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
      EXPECT_NEAR(sum, expected.m[i][j], kEps);
    }
  }

  // The output is first the left factor, then the right one, then both. Writing straight into the
  // output would overwrite elements still needed for later sums, so the results must equal the
  // unaliased ones exactly.
  Matrix4d into_a = a;
  MatrixMultiply(into_a, b, &into_a);
  ExpectMatrixNear(expected, into_a, 0.0);
  Matrix4d into_b = b;
  MatrixMultiply(a, into_b, &into_b);
  ExpectMatrixNear(expected, into_b, 0.0);
  Matrix4d square = a, square_expected;
  MatrixMultiply(a, a, &square_expected);
  MatrixMultiply(square, square, &square);
  ExpectMatrixNear(square_expected, square, 0.0);
}

TEST(VectorMatrix, PointAndDirectionTransformsInPlace) {
  Matrix4d m;
  MatrixRotateZ(kPi / 2, &m);
  m.m[3][0] = 10;
  m.m[3][1] = 20;
  m.m[3][2] = 30;
  Point3d p = {1, 0, 0};
  TransformPoint(p, m, &p);
  // The quarter turn takes (1, 0, 0) to (0, -1, 0), and row 3 then adds (10, 20, 30).
  ExpectPointNear({10, 19, 30}, p);

  double d[3] = {1, 0, 0};
  MultiplyPointMatrix(d, m, d);  // no translation
  ExpectPointNear({0, -1, 0}, {d[0], d[1], d[2]});
  // A vector along the rotation axis does not turn, so an added translation would be the only
  // thing that could change it.
  Point3d v = {0, 0, 2};
  MultiplyPointMatrix(v, m, &v);
  ExpectPointNear({0, 0, 2}, v);
}

TEST(VectorMatrix, ScaleFactorIsTheLengthOfTheImageOfUnitX) {
  Matrix4d m, r;
  MatrixScale(3.0, &m);
  MatrixRotateY(1.1, &r);
  // Scaling by 3 and then rotating leaves the image of unit X at length 3, whatever the angle.
  MatrixMultiply(m, r, &m);
  m.m[3][0] = 100;  // translation does not count
  EXPECT_NEAR(3.0, MatrixScaleFactor(m), kEps);
  // Measures the same factor independently: the translation cancels in the distance between the
  // two transformed points.
  EXPECT_NEAR(3.0, GetDistance3D(Apply({0, 0, 0}, m), Apply({1, 0, 0}, m)), kEps);
}

// ---- Rotation frames -------------------------------------------------------

struct VectorFrameKind {
  const char* name;
  // Takes a direction and fills two matrices: the first carries the direction to the frame axis,
  // the second is its inverse.
  void (*build)(const Point3d&, Matrix4d*, Matrix4d*);
  Point3d axis;  // where the direction goes
};

const VectorFrameKind kVectorFrames[] = {
    {"DirectionToRotation", DirectionToRotation, {1, 0, 0}},
    {"AxisRotationMatrices", AxisRotationMatrices, {0, 1, 0}},
    {"ViewAxisMatrices", ViewAxisMatrices, {0, 0, 1}},
};

TEST(VectorFrames, DirectionGoesToTheFrameAxis) {
  // The directions need not be of unit length. The set holds both senses of the Y and Z axes,
  // where a frame built from a horizontal or an up direction degenerates, and {1e-7, 0, 1}, which
  // is almost but not quite vertical.
  const Point3d directions[] = {{3, 4, 0}, {1, 2, 3},  {-1, -1, -1}, {0, 0, 5},    {0, 0, -5},
                                {0, 5, 0}, {0, -2, 0}, {-2, 0, 0},   {1e-7, 0, 1}, {0.5, -3, 2}};
  for (const VectorFrameKind& f : kVectorFrames) {
    for (const Point3d& d : directions) {
      SCOPED_TRACE(testing::Message() << f.name << " " << d);
      Matrix4d to, from;
      f.build(d, &to, &from);
      ExpectRotationPair(to, from);
      ExpectPointNear(f.axis, Apply(Unit(d), to));
      ExpectPointNear(Unit(d), Apply(f.axis, from));
    }
  }
}

// Along the degenerate axis the direction alone does not fix the roll, so a set frame is expected.
// A null direction acts as -Z for the first two builders and as -Y for ViewAxisMatrices, as the
// maps column shows.
TEST(VectorFrames, VerticalAndNullDirectionsGetFixedFrames) {
  struct Case {
    void (*build)(const Point3d&, Matrix4d*, Matrix4d*);
    Point3d direction;
    Point3d maps;  // this vector goes to the frame axis
    Point3d axis;
  } const cases[] = {
      {DirectionToRotation, {0, 0, 5}, {0, 0, 1}, {1, 0, 0}},
      {DirectionToRotation, {0, 0, -5}, {0, 0, -1}, {1, 0, 0}},
      {DirectionToRotation, {0, 0, 0}, {0, 0, -1}, {1, 0, 0}},
      {AxisRotationMatrices, {0, 0, 2}, {0, 0, 1}, {0, 1, 0}},
      {AxisRotationMatrices, {0, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {ViewAxisMatrices, {0, 5, 0}, {0, 1, 0}, {0, 0, 1}},
      {ViewAxisMatrices, {0, -5, 0}, {0, -1, 0}, {0, 0, 1}},
      {ViewAxisMatrices, {0, 0, 0}, {0, -1, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.direction);
    Matrix4d to, from;
    c.build(c.direction, &to, &from);
    ExpectRotationPair(to, from);
    // No tolerance: these frames must consist of exact zeros and ones, with no rounding from
    // computed angles.
    ExpectPointNear(c.axis, Apply(c.maps, to), 0.0);
  }
}

TEST(VectorFrames, ViewAxisKeepsWorldYUp) {
  Matrix4d to, from;
  ViewAxisMatrices({1, 0, 0}, &to, &from);
  ExpectPointNear({0, 0, 1}, Apply({1, 0, 0}, to));
  ExpectPointNear({0, 1, 0}, Apply({0, 1, 0}, to));
  for (const Point3d& d : {Point3d{1, 2, 3}, Point3d{-4, 0.5, 1}, Point3d{0, -1, 2}}) {
    ViewAxisMatrices(d, &to, &from);
    // World Y may lean towards the viewing axis but not sideways, so its image has no x part and a
    // y part that is not negative. For d = {0, -1, 2} the image is about (0, 0.894, -0.447).
    const Point3d up = Apply({0, 1, 0}, to);
    EXPECT_NEAR(0.0, up.x, kEps) << d;
    EXPECT_GE(up.y, 0.0) << d;
  }
}

TEST(VectorFrames, AxisFrameMatrices) {
  Matrix4d to, from;
  AxisFrameMatrices({0, 0, 1}, {1, 0, 0}, &to, &from);
  ExpectPointNear({1, 0, 0}, Apply({0, 0, 1}, to));
  ExpectPointNear({0, 1, 0}, Apply({1, 0, 0}, to));
  ExpectRotationPair(to, from);

  // A reference of length 2 is not normalised: the direction still goes to
  // +X, but the frame's Y and Z axes are scaled by 2.
  AxisFrameMatrices({0, 0, 1}, {2, 0, 0}, &to, &from);
  ExpectPointNear({1, 0, 0}, Apply({0, 0, 1}, to));
  // The reference enters the frame with its own length: unit X gives 1 * 2 = 2 along Y, and the
  // reference itself gives 2 * 2 = 4. The pair is therefore no rotation, and ExpectRotationPair is
  // not applied to it.
  ExpectPointNear({0, 2, 0}, Apply({1, 0, 0}, to));
  ExpectPointNear({0, 4, 0}, Apply({2, 0, 0}, to));

  // A slanted direction with a unit reference perpendicular to it.
  const Point3d d = Unit({1, 1, 1});
  const Point3d r = Unit({1, -1, 0});
  AxisFrameMatrices(d, r, &to, &from);
  ExpectRotationPair(to, from);
  ExpectPointNear({1, 0, 0}, Apply(d, to));
  ExpectPointNear({0, 1, 0}, Apply(r, to));
  // The third axis is direction x reference, which keeps the frame right-handed.
  ExpectPointNear({0, 0, 1}, Apply(Cross(d, r), to));

  // This variant puts the reference on Z instead of Y. To stay right-handed, Y must then be
  // reference x direction, the reverse of the order above.
  AxisFrameMatricesZ(d, r, &to, &from);
  ExpectRotationPair(to, from);
  ExpectPointNear({1, 0, 0}, Apply(d, to));
  ExpectPointNear({0, 0, 1}, Apply(r, to));
  ExpectPointNear({0, 1, 0}, Apply(Cross(r, d), to));
}

TEST(VectorFrames, MakeViewTransformRefusesZeroScale) {
  // Two different fills show that a refused call writes to neither matrix.
  Matrix4d m = Filled(7.0), inv = Filled(8.0);
  EXPECT_EQ(-1, MakeViewTransform({1, 2, 3}, {4, 5, 6}, 0.0, 10, 20, 30, 0, &m, &inv));
  ExpectMatrixNear(Filled(7.0), m, 0.0);
  ExpectMatrixNear(Filled(8.0), inv, 0.0);
}

TEST(VectorFrames, MakeViewTransformAndItsInverse) {
  struct Case {
    // s divides lengths, the angles are in degrees, and mirror is a flag. The cases include a
    // negative s and a mirror value other than 1, which must still give a matrix and its true
    // inverse.
    double s, ax, ay, az;
    int mirror;
  } const cases[] = {
      {1, 0, 0, 0, 0},      {2, 30, 0, 0, 0},     {0.5, 0, -45, 0, 1},
      {100, 10, 20, 30, 0}, {100, 10, 20, 30, 1}, {-3, 90, 180, 270, 7},
  };
  const Point3d p = {10, -20, 5}, q = {1, 2, 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "s " << c.s << " mirror " << c.mirror);
    Matrix4d m, inv, product;
    ASSERT_EQ(0, MakeViewTransform(p, q, c.s, c.ax, c.ay, c.az, c.mirror, &m, &inv));
    MatrixMultiply(m, inv, &product);
    ExpectMatrixNear(UnitMatrix, product);
    MatrixMultiply(inv, m, &product);
    ExpectMatrixNear(UnitMatrix, product);
    // p is the view's origin and lands on q; lengths shrink by s.
    ExpectPointNear(q, Apply(p, m));
    // The factor is a length, hence the absolute value: s = -3 gives 1/3, and s = 0.5 gives 2.
    EXPECT_NEAR(1.0 / std::fabs(c.s), MatrixScaleFactor(m), kEps);
  }
}

TEST(VectorFrames, MakeViewTransformMirrorFlipsViewZ) {
  Matrix4d m, inv;
  ASSERT_EQ(0, MakeViewTransform({1, 1, 1}, {0, 0, 0}, 2.0, 0, 0, 0, 1, &m, &inv));
  // (3, 5, 7) less the origin (1, 1, 1) is (2, 4, 6); dividing by 2 gives (1, 2, 3), and the
  // mirror turns z to -3.
  ExpectPointNear({1, 2, -3}, Apply({3, 5, 7}, m));
  // 90 degrees about Z turns the frame: world +X appears at view -Y.
  ASSERT_EQ(0, MakeViewTransform({0, 0, 0}, {0, 0, 0}, 1.0, 0, 0, 90, 0, &m, &inv));
  ExpectPointNear({0, -1, 0}, Apply({1, 0, 0}, m));
}

// ---- Vectors ---------------------------------------------------------------

TEST(VectorOps, NormalizeVector) {
  struct Case {
    Point3d in;
    int result;
    Point3d expected;
  } const cases[] = {
      {{0, 0, 0}, -1, {0, 0, 0}},
      {{1e-9, 0, 0}, 0, {1, 0, 0}},
      {{3, 0, -4}, 0, {0.6, 0, -0.8}},
      {{-2, -2, -2}, 0, Unit({-1, -1, -1})},
  };
  for (const Case& c : cases) {
    // The nines show that a null vector is not just refused with -1 but also has zeros written to
    // the output. A length of 1e-9 is not taken for null and still normalises.
    Point3d out = {9, 9, 9};
    EXPECT_EQ(c.result, NormalizeVector(c.in, &out)) << c.in;
    ExpectPointNear(c.expected, out);
    Point3d in_place = c.in;
    NormalizeVector(in_place, &in_place);
    ExpectPointNear(c.expected, in_place);
  }
}

TEST(VectorOps, UnitCrossProduct) {
  struct Case {
    Point3d d, r, expected;
  } const cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
      // Parallel input gives the Z axis of the direction's frame.
      {{1, 0, 0}, {2, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {0, 0, 3}, {-1, 0, 0}},
      {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}},
      {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}},  // a null d stands for -Z
  };
  for (const Case& c : cases) {
    Point3d out;
    UnitCrossProduct(c.d, c.r, &out);
    ExpectPointNear(c.expected, out);
  }
  // Against the cross product itself.
  const Point3d pairs[][2] = {
      {{1, 2, 3}, {-4, 0.5, 2}}, {{0, 0, 2}, {1, 1, 0}}, {{-1, 3, 0}, {0.2, 0.1, -5}}, {{5, 0, 1e-3}, {0, 0, 1}}};
  for (const auto& pr : pairs) {
    Point3d out, both;
    UnitCrossProduct(pr[0], pr[1], &out);
    ExpectPointNear(Unit(Cross(pr[0], pr[1])), out);
    // PerpendicularToBoth takes the product in the other order, so its result points the opposite
    // way. For {0, 0, 2} and {1, 1, 0}, UnitCrossProduct gives (-0.707, 0.707, 0) and this gives
    // (0.707, -0.707, 0).
    EXPECT_EQ(0, PerpendicularToBoth(pr[0], pr[1], &both));
    ExpectPointNear(Unit(Cross(pr[1], pr[0])), both);
  }
}

TEST(VectorOps, PerpendicularVector) {
  struct Case {
    Point3d in;
    Point3d expected;
  } const cases[] = {
      {{0, 0, 2}, {0, 1, 0}},
      {{0, 0, -3}, {0, -1, 0}},
      {{3, 4, 0}, {-0.8, 0.6, 0}},
      // Neither horizontal nor vertical: not perpendicular, by definition.
      {{1, 0, 1}, {0, std::sqrt(0.5), std::sqrt(0.5)}},
  };
  for (const Case& c : cases) {
    Point3d out;
    EXPECT_EQ(0, PerpendicularVector(c.in, &out));
    ExpectPointNear(c.expected, out);
  }
  // Unlike NormalizeVector, a null input leaves the output as it was.
  Point3d untouched = {7, 8, 9};
  EXPECT_EQ(-1, PerpendicularVector({0, 0, 0}, &untouched));
  ExpectPointNear({7, 8, 9}, untouched, 0.0);

  double v[2] = {2, 3};
  // In place, (x, y) becomes (-y, x). The old x has to be kept until y is written; otherwise the
  // result would be (-3, -3).
  PerpendicularVector2D(v, v);
  EXPECT_DOUBLE_EQ(-3, v[0]);
  EXPECT_DOUBLE_EQ(2, v[1]);
  Point3d p = {2, 3, 5};
  PerpendicularVector2D(p, &p);
  ExpectPointNear({-3, 2, 5}, p, 0.0);
}

// The result is k x v for the part of v across the unit axis k, plus the part along k unchanged.
// For k = {0, 1, 0} and v = {1, 0, 2} that is (2, 0, -1).
TEST(VectorOps, RotateVector90AboutAxis) {
  struct Case {
    Point3d k, v, expected;
  } const cases[] = {
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 0, 1}, {0, 0, 4}, {0, 0, 4}},  // along the axis: unchanged
      {{0, 1, 0}, {1, 0, 2}, {2, 0, -1}},
  };
  for (const Case& c : cases) {
    Point3d out;
    RotateVector90AboutAxis(c.k, c.v, &out);
    ExpectPointNear(c.expected, out);
  }
  // Against the rotation matrix: turning +90 degrees about Z counter-
  // clockwise is the matrix of -90 degrees for row vectors.
  Matrix4d m;
  MatrixRotateZ(-kPi / 2, &m);
  Point3d out;
  RotateVector90AboutAxis({0, 0, 1}, {0.3, -2, 1.5}, &out);
  ExpectPointNear(Apply({0.3, -2, 1.5}, m), out, 1e-8);
}

TEST(VectorOps, PlaneNormalFromPoints) {
  Point3d out = {7, 7, 7};
  // The order of the points sets the sign of the normal: counter-clockwise seen from +Z gives +Z.
  const Point3d ccw[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  EXPECT_EQ(0, PlaneNormalFromPoints(ccw, &out));
  ExpectPointNear({0, 0, 1}, out);
  const Point3d slanted[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  EXPECT_EQ(0, PlaneNormalFromPoints(slanted, &out));
  ExpectPointNear(Unit({1, 1, 1}), out);

  // Three points without a plane are refused with -1 and no write. The last row has edges in
  // opposite directions, which must count as collinear too.
  const Point3d bad[][3] = {
      {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}},   // coincident
      {{0, 0, 0}, {1, 1, 1}, {1, 1, 1}},   // coincident
      {{0, 0, 0}, {1, 1, 1}, {3, 3, 3}},   // collinear
      {{0, 0, 0}, {1, 0, 0}, {-4, 0, 0}},  // collinear, turning back
  };
  for (const auto& pts : bad) {
    Point3d untouched = {7, 8, 9};
    EXPECT_EQ(-1, PlaneNormalFromPoints(pts, &untouched)) << pts[2];
    ExpectPointNear({7, 8, 9}, untouched, 0.0);
  }
}

// The result is 0 for parallel and -1 for not parallel. Opposite directions count as parallel, and
// a slope of 0.0005 is tolerated while 0.01 is not. A vector as short as {0, 0, 0.0005} has no
// usable direction, so it gets -1 even against its own axis.
TEST(VectorOps, DirectionsParallel) {
  struct Case {
    Point3d u, v;
    int expected;
  } const cases[] = {
      {{1, 2, 3}, {2, 4, 6}, 0},       {{1, 2, 3}, {-0.5, -1, -1.5}, 0}, {{1, 0, 0}, {1, 0.01, 0}, -1},
      {{1, 0, 0}, {1, 0.0005, 0}, 0},  {{0, 0, 0}, {0, 0, 1}, -1},       {{0, 0, 1}, {0, 0, 0}, -1},
      {{0, 0, 0.0005}, {0, 0, 1}, -1}, {{0, 0, 1}, {0, 0.0009, 0}, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, DirectionsParallel(c.u, c.v)) << c.u << " " << c.v;
  }
}

// ---- Points ----------------------------------------------------------------

TEST(VectorPoints, SnapToGrid) {
  // Halves round away from zero: 15 goes to 20 and -15 to -20. Distances count from the origin, so
  // with origin 3 the value -2.1 lies at -5.1, rounds to -10 and lands on -7. A zero or negative
  // step leaves the coordinate alone.
  struct Case {
    double origin, step, in, expected;
  } const cases[] = {
      {0, 10, 14.9, 10}, {0, 10, 15, 20}, {0, 10, -15, -20}, {0, 10, -14.9, -10}, {0, 10, 0, 0},
      {3, 10, 7.9, 3},   {3, 10, 8, 13},  {3, 10, -2.1, -7}, {0, 0, 14.9, 14.9},  {0, -5, 12, 12},
  };
  for (const Case& c : cases) {
    Point3d out;
    // The same case on each axis in turn, the others with a zero step.
    for (int axis = 0; axis < 3; ++axis) {
      double o[3] = {0, 0, 0}, s[3] = {0, 0, 0}, p[3] = {1.5, 2.5, 3.5};
      o[axis] = c.origin;
      s[axis] = c.step;
      p[axis] = c.in;
      SnapToGrid({o[0], o[1], o[2]}, {s[0], s[1], s[2]}, {p[0], p[1], p[2]}, &out);
      p[axis] = c.expected;
      ExpectPointNear({p[0], p[1], p[2]}, out);
    }
  }
}

TEST(VectorPoints, HelpersMayWriteOverTheirInputs) {
  Point3d a = {1, 5, -3}, b = {4, 2, 0};
  Point3d lo, hi;
  BoundingBoxOfTwoPoints(a, b, &lo, &hi);
  ExpectPointNear({1, 2, -3}, lo, 0.0);
  ExpectPointNear({4, 5, 0}, hi, 0.0);
  // Both inputs must be read before either corner is written. If the low y of 2 went into a first,
  // the high y would come out as 2 instead of 5.
  BoundingBoxOfTwoPoints(a, b, &a, &b);
  ExpectPointNear({1, 2, -3}, a, 0.0);
  ExpectPointNear({4, 5, 0}, b, 0.0);

  Point3d p = {0, 0, 0}, q = {10, -10, 4};
  InterpolatePoint(p, q, 0.25, &p);
  ExpectPointNear({2.5, -2.5, 1}, p);
  MidPoint(p, q, &q);
  ExpectPointNear({6.25, -6.25, 2.5}, q);

  Point3d z_kept = {0, 0, 9};
  EXPECT_EQ(&z_kept, CopyPoint2D({1, 2, 3}, &z_kept));
  ExpectPointNear({1, 2, 9}, z_kept, 0.0);

  Point3d s1 = {1, 2, 3}, s2 = {4, 5, 6};
  // The outputs are crossed with the inputs, so the call works as a swap. Copying one point after
  // the other without a temporary would leave both equal to (4, 5, 6).
  EXPECT_EQ(0, CopyPointPair(s2, s1, &s1, &s2));
  ExpectPointNear({4, 5, 6}, s1, 0.0);
  ExpectPointNear({1, 2, 3}, s2, 0.0);
  SwapPoints(&s1, &s2);
  ExpectPointNear({1, 2, 3}, s1, 0.0);

  Point3d v = {1, 2, 3};
  // The vector runs from the first argument to the second, here 0 - v.
  VectorBetween(v, {0, 0, 0}, &v);
  ExpectPointNear({-1, -2, -3}, v, 0.0);
  EXPECT_DOUBLE_EQ(5.0, Distance2D({0, 0, 100}, {3, 4, -100}));
  EXPECT_DOUBLE_EQ(13.0, GetDistance3D({0, 0, 0}, {3, 4, 12}));
}

// ---- Comparisons -----------------------------------------------------------

TEST(VectorCompare, ScalarsWithTolerance) {
  // The result is -1 when a is below b, 1 when above and 0 within the tolerance. The limit itself
  // counts as equal, as 0.0 against 0.001 shows.
  struct Case {
    double a, b;
    int expected;
  } const cases[] = {
      {1.0, 1.001, 0}, {1.0, 1.0011, -1}, {1.0011, 1.0, 1}, {1.001, 1.0, 0},
      {0.0, 0.001, 0}, {-5, -5.002, 1},   {2, 2, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, CompareWithTolerance(c.a, c.b)) << c.a << " " << c.b;
    EXPECT_EQ(c.expected, CompareWithGivenTolerance(c.a, c.b, 0.001)) << c.a << " " << c.b;
    // A negative tolerance works by its size, so -0.001 gives the same answers as 0.001.
    EXPECT_EQ(c.expected, CompareWithGivenTolerance(c.a, c.b, -0.001)) << c.a << " " << c.b;
  }
  EXPECT_EQ(0, CompareWithGivenTolerance(1.0, 1.5, 0.5));
  EXPECT_EQ(-1, CompareWithGivenTolerance(1.0, 1.5, -0.4));
}

TEST(VectorCompare, PointsDiffer) {
  const Point3d o = {1, 2, 3};
  struct Case {
    // The cases change one coordinate at a time. A change in z alone, even to 500, must go
    // unnoticed by the 2D comparisons.
    Point3d b;
    int differ3d, differ2d;
  } const cases[] = {
      {{1.001, 2, 3}, 0, 0},  {{1, 1.999, 3}, 0, 0}, {{1.0011, 2, 3}, 1, 1},
      {{1, 2, 3.0011}, 1, 0}, {{1, 2, 500}, 1, 0},   {{0.9989, 2, 3}, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.differ3d, PointsDiffer3DFixed(o, c.b)) << c.b;
    EXPECT_EQ(c.differ3d, PointsDiffer3D(o, c.b, -0.001)) << c.b;
    EXPECT_EQ(c.differ2d, PointsDiffer2D(o, c.b)) << c.b;
    EXPECT_EQ(c.differ2d, PointsDifferTol2D(o, c.b, 0.001)) << c.b;
  }
  EXPECT_EQ(0, PointsDiffer3D(o, {1.4, 2, 3}, 0.5));
  EXPECT_EQ(1, PointsDifferTol2D(o, {1, 2.6, 3}, -0.5));
}

}  // namespace
