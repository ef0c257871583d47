// Geometry helpers against analytic results: angles, rounding, probe
// points, point alignment and the box and ring-sector records.
#include "parts/geometry_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Absolute tolerance for coordinates and for checks that name no other. Tests whose results are
// scaled up or rounded pass their own bound.
constexpr double kTol = 1e-6;

// A mismatch is reported at these lines, not at the caller's, so loops that call this need a trace
// such as SCOPED_TRACE to tell which pass failed.
void ExpectPoint(const Point3d& p, double x, double y, double z) {
  EXPECT_NEAR(p.x, x, kTol);
  EXPECT_NEAR(p.y, y, kTol);
  EXPECT_NEAR(p.z, z, kTol);
}

void ExpectPoint(const double p[3], double x, double y, double z) { ExpectPoint(PointFromArray(p), x, y, z); }

TEST(GeometryHelpersTest, AngleBetweenLines) {
  struct Case {
    Point3d a1, a2, b1, b2;
    int status;
    double angle;
  };
  const Case cases[] = {
      {{0, 0, 0}, {3, 4, 0}, {0, 0, 0}, {3, 4, 0}, 0, 0.0},
      {{0, 0, 0}, {3, 4, 0}, {3, 4, 0}, {0, 0, 0}, 0, 180.0},
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 5}, 0, 90.0},
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 1, 0}, 0, 45.0},
      {{1e8, 1, 0}, {0, 0, 0}, {1e8, 1 + 1e-9, 0}, {0, 0, 0}, 0, 0.0},
      {{1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {1, 0, 0}, kGeomZeroLengthSegment, 0.0},
  };
  for (const Case& c : cases) {
    // Starts at -1 so that the zero-length row shows that 0 is written along with the error
    // status.
    double angle = -1;
    EXPECT_EQ(GetAngleBetweenLines(c.a1, c.a2, c.b1, c.b2, &angle), c.status);
    // Looser than kTol because an arc cosine near 1 magnifies rounding: an error of 2.2e-16 in the
    // cosine becomes about 1.2e-6 degrees.
    EXPECT_NEAR(angle, c.angle, 1e-4);
  }
}

TEST(GeometryHelpersTest, PlaneAnglesAndUnitVectors) {
  double a = 0;
  // The angle is that of the first point seen from the second. Plane 0 uses y and z, plane 1 x and
  // z (the 5 in y below has no effect), plane 2 x and y.
  EXPECT_EQ(GetPlaneAngle({0, 1, 1}, {0, 0, 0}, 0, &a), 0);
  EXPECT_NEAR(a, 45.0, kTol);
  EXPECT_EQ(GetPlaneAngle({-1, 5, 0}, {0, 0, 0}, 1, &a), 0);
  EXPECT_NEAR(a, 180.0, kTol);
  EXPECT_EQ(GetPlaneAngle({0, -2, 0}, {0, 0, 0}, 2, &a), 0);
  EXPECT_NEAR(a, -90.0, kTol);
  // The 7 is a marker: a bad plane number must leave the output untouched, whereas GetUnitVector
  // below overwrites its output with zeros on failure.
  a = 7;
  EXPECT_EQ(GetPlaneAngle({0, 1, 0}, {0, 0, 0}, 3, &a), kGeomBadPlane);
  EXPECT_EQ(a, 7);

  Point3d u{};
  EXPECT_EQ(GetUnitVector({3, 4, 0}, {0, 0, 0}, &u), 0);
  ExpectPoint(u, 0.6, 0.8, 0);
  EXPECT_EQ(GetUnitVector({1, 1, 1}, {1, 1, 1}, &u), -1);
  ExpectPoint(u, 0, 0, 0);
}

TEST(GeometryHelpersTest, RoundToDecimals) {
  struct Case {
    double x;
    int n, mode;
    double expected;
  };
  // Mode 0 rounds to nearest with halves away from zero (-1.25 gives -1.3), mode 1 cuts towards
  // zero (-1.29 gives -1.2), mode 2 goes away from zero (1.21 gives 1.3) but keeps an exact 3.0. A
  // negative digit count rounds left of the point, so 1235 with -1 gives 1240.
  const Case cases[] = {{1.25, 1, 0, 1.3}, {1.25, 1, 1, 1.2},   {-1.21, 1, 2, -1.3}, {-1.25, 1, 0, -1.3},
                        {1.21, 1, 2, 1.3}, {-1.29, 1, 1, -1.2}, {1234, -1, 0, 1230}, {1235, -1, 0, 1240},
                        {1.24, 1, 0, 1.2}, {3.0, 0, 2, 3.0}};
  for (const Case& c : cases) {
    double out = 0;
    EXPECT_EQ(RoundToDecimals(c.x, c.n, c.mode, &out), 0);
    EXPECT_NEAR(out, c.expected, 1e-9) << c.x << " " << c.n << " " << c.mode;
  }
}

TEST(GeometryHelpersTest, ProbePointOfVerticalAndHorizontalParts) {
  // The first argument is the base; the next two points supply only the axis direction, so they
  // need not lie at the base.
  Point3d probe{};
  // Vertical part, no twist: 100 along local X from the base.
  EXPECT_EQ(GetRotatedProbePoint({5, 6, 7}, {0, 0, 0}, {0, 0, 10}, 0, UnitMatrix, UnitMatrix, &probe), 0);
  ExpectPoint(probe, 105, 6, 7);
  // Vertical with a twist of 90 degrees: the probe turns counter-clockwise.
  EXPECT_EQ(GetRotatedProbePoint({0, 0, 0}, {0, 0, 0}, {0, 0, 10}, 90, UnitMatrix, UnitMatrix, &probe), 0);
  ExpectPoint(probe, 0, 100, 0);
  // A horizontal part without twist has its probe straight above the base.
  EXPECT_EQ(GetRotatedProbePoint({1, 2, 3}, {10, 0, 0}, {0, 0, 0}, 0, UnitMatrix, UnitMatrix, &probe), 0);
  ExpectPoint(probe, 1, 2, 103);
  // The local frame is left through the world matrix.
  Matrix4d toWorld;
  MatrixTranslate({0, 0, 50}, 1, &toWorld);
  EXPECT_EQ(GetRotatedProbePoint({0, 0, 0}, {0, 0, 0}, {0, 0, 10}, 0, UnitMatrix, toWorld, &probe), 0);
  ExpectPoint(probe, 100, 0, 50);
}

TEST(GeometryHelpersTest, ProbePointStaysPerpendicularToThePart) {
  // Whatever the part's direction and twist, the probe lies 100 from the
  // base, perpendicular to the part's axis.
  const Point3d dirs[] = {{10, 0, 0}, {0, 10, 0}, {3, 4, 5}, {-2, 7, -1}};
  for (const Point3d& d : dirs) {
    for (const double twist : {0.0, 30.0, 90.0, 200.0}) {
      Point3d probe{};
      ASSERT_EQ(GetRotatedProbePoint({0, 0, 0}, d, {0, 0, 0}, twist, UnitMatrix, UnitMatrix, &probe), 0);
      EXPECT_NEAR(std::sqrt(DotProduct(probe, probe)), 100.0, 1e-4);
      // The direction is not normalised. With a length of up to 10, an error of 1e-4 in the probe
      // may grow to 1e-3 in the product.
      EXPECT_NEAR(DotProduct(probe, d), 0.0, 1e-3);
    }
  }
}

TEST(GeometryHelpersTest, OffsetsAndDirections) {
  Point3d out{};
  EXPECT_EQ(OffsetPointAlong({1, 1, 1}, 2, {0, 0, 1}, &out), 0);
  ExpectPoint(out, 1, 1, 3);
  // The angle is in radians and z passes through: y becomes 1 + 2 * sin(90 degrees) = 3 while z
  // stays 9.
  EXPECT_EQ(OffsetPointAtAngle({1, 1, 9}, 2, kPi / 2, &out), 0);
  ExpectPoint(out, 1, 3, 9);
  EXPECT_EQ(MakeDirection2D(kPi, &out), 0);
  ExpectPoint(out, -1, 0, 0);
  ClearPoint(&out);
  ExpectPoint(out, 0, 0, 0);

  Point3d left{};
  Point3d right{};
  // The width 4 is split into 2 on either side of the point 10 along the line. The height 7 comes
  // from the third argument, not from the start point.
  EXPECT_EQ(OffsetAlongAngle({0, 0, 0}, 10, {20, 0, 7}, 4, &left, &right), 0);
  ExpectPoint(left, 10, -2, 7);
  ExpectPoint(right, 10, 2, 7);

  struct Case {
    Point3d v;
    bool turned;
  };
  // A vector is reversed when it points against the reference, that is, when its dot product with
  // (1, 0, 0) is negative; 0.1 is enough to keep the last one.
  const Case cases[] = {{{1, 0.5, 0}, false}, {{-1, 0, 0}, true}, {{-1, 1.1, 0}, true}, {{0.1, -1, 0}, false}};
  for (const Case& c : cases) {
    Point3d v = c.v;
    AlignDirection2D({1, 0, 0}, &v);
    EXPECT_EQ(v.x, c.turned ? -c.v.x : c.v.x);
    EXPECT_EQ(v.y, c.turned ? -c.v.y : c.v.y);
  }
}

TEST(GeometryHelpersTest, PointOnSegmentAndAlignment) {
  EXPECT_TRUE(IsPointOnSegment({0, 0, 0}, {10, 0, 0}, {5, 0.05, 0}));
  EXPECT_FALSE(IsPointOnSegment({0, 0, 0}, {10, 0, 0}, {5, 2, 0}));
  EXPECT_FALSE(IsPointOnSegment({0, 0, 0}, {10, 0, 0}, {12, 0, 0}));

  // The point keeps its plan distance from p0 and is not projected: the result is 5, where a
  // projection would give 3. Height then follows the slope of the line, hence z = -3 in the second
  // case.
  Point3d q{3, 4, 0};  // 5 from p0, in front
  EXPECT_EQ(AlignPointToLine({0, 0, 0}, {10, 0, 0}, &q), 0);
  ExpectPoint(q, 5, 0, 0);
  q = {-3, 0, 0};  // behind p0: stays behind
  AlignPointToLine({0, 0, 0}, {10, 0, 10}, &q);
  ExpectPoint(q, -3, 0, -3);
  q = {1, 2, 3};
  AlignPointToLine({0, 0, 0}, {0, 0.05, 5}, &q);  // too short in plan
  ExpectPoint(q, 1, 2, 3);

  double a = 1, b = 2;
  SwapDouble(&a, &b);
  EXPECT_EQ(a, 2);
  int i = 1, j = 2;
  SwapInts(&i, &j);
  EXPECT_EQ(j, 1);
}

TEST(GeometryHelpersTest, BoxFrameAndRectangleRecords) {
  SRectangle frame{};
  frame.head.sur = 0x1234;
  // The negative height runs downwards from 100, so the centre lies at 100 - 40 / 2 = 80 and the
  // size is stored as 40. The z axis is the horizontal normal to the left of the edge.
  EXPECT_EQ(MakeBoxFrame({0, 0, 0}, {0, 10, 0}, 100, -40, &frame), 0);
  ExpectPoint(frame.o, 0, 5, 80);
  ExpectPoint(frame.x, 0, 1, 0);
  ExpectPoint(frame.z, -1, 0, 0);
  EXPECT_DOUBLE_EQ(frame.r[0], 10);
  EXPECT_DOUBLE_EQ(frame.r[1], 40);
  EXPECT_EQ(frame.head.sur, 0x1234u);  // head not written
  EXPECT_EQ(MakeBoxFrame({1, 1, 1}, {1, 1, 1}, 0, 10, &frame), kGeomBoxFrameDegenerate);

  SRectangle rect{};
  // Filled with a non-zero pattern so that the bytewise comparison below proves that a rejected
  // size clears the whole record.
  std::memset(&rect, 0xAB, sizeof rect);
  EXPECT_EQ(MakeRectRecord({1, 2, 3}, 10, 0, {0, 1, 0}, {1, 0, 0}, &rect), kGeomRectSizeNotPositive);
  const SRectangle zero{};
  EXPECT_EQ(std::memcmp(&rect, &zero, sizeof rect), 0);
  EXPECT_EQ(MakeRectRecord({1, 2, 3}, 10, 4, {0, 1, 0}, {1, 0, 0}, &rect), 0);
  ExpectPoint(rect.o, 1, 2, 3);
  ExpectPoint(rect.x, 1, 0, 0);
  ExpectPoint(rect.z, 0, 1, 0);
  EXPECT_EQ(rect.r[0], 10);
  EXPECT_EQ(rect.r[1], 4);

  SRectangle2 box{};
  MakeBoxRecord(rect, {0, 0, 7}, &box);
  static_assert(sizeof box == 344);
  for (const uint32_t w : box.sur) EXPECT_EQ(w, 0u);
  EXPECT_EQ(std::memcmp(&box.s[0], &rect, sizeof rect), 0);
  ExpectPoint(box.s[1].o, 1, 2, 10);
  for (const int32_t l : box.l) EXPECT_EQ(l, 1);
  // The surface word of the rectangle's head spreads to each surface word of the box.
  rect.head.sur = 0x55;
  MakeBoxRecord(rect, {0, 0, 0}, &box);
  for (const uint32_t w : box.sur) EXPECT_EQ(w, 0x55u);
}

TEST(GeometryHelpersTest, SectorRecordsOfAQuarterRing) {
  // Arc A of radius 100 and arc B of radius 120 about the origin, 0..90.
  PArc a{};
  a.r[0] = a.r[1] = 100;
  a.s = 0;
  a.e = 90;
  PArc b = a;
  b.r[0] = b.r[1] = 120;
  int count = 0;
  SRectangle8 out[2];
  static_assert(sizeof out[0] == 536);
  ASSERT_EQ(MakeSectorRecord(a, b, 10, 30, &count, out), 0);
  EXPECT_EQ(count, 2);
  // The quarter is cut into two sectors of 45 degrees, and the end face of the first has the same
  // position as the start face of the second. The face centre lies at radius (100 + 120) / 2 = 110
  // and height 10 + 30 / 2 = 25.
  const double ends[2][2] = {{0, 45}, {45, 90}};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const SRectangle8& rec = out[k];
    for (int f = 0; f < 2; ++f) {
      const double t = ends[k][f] * kPi / 180;
      const SRectangle& face = rec.base.s[f];
      ExpectPoint(face.o, 110 * std::cos(t), 110 * std::sin(t), 25);
      ExpectPoint(face.x, std::cos(t), std::sin(t), 0);   // radial, from A to B
      ExpectPoint(face.z, -std::sin(t), std::cos(t), 0);  // counter-clockwise tangent
      EXPECT_NEAR(face.r[0], 20, kTol);
      EXPECT_NEAR(face.r[1], 30, kTol);
      for (int c = 0; c < 4; ++c) {
        ExpectPoint(rec.v[f][c], -std::sin(t), std::cos(t), 0);
      }
    }
    for (const int32_t l : rec.base.l) EXPECT_EQ(l, 4);
    EXPECT_EQ(rec.base.r[0], 120);
    EXPECT_EQ(rec.base.r[1], 120);
    EXPECT_EQ(rec.base.r[2], 100);
    EXPECT_EQ(rec.base.r[3], 100);
    EXPECT_EQ(rec.base.sur[0], 0u);
  }

  // Coinciding arc points give the box frame's code.
  PArc same = a;
  EXPECT_EQ(MakeSectorRecord(a, same, 0, 10, &count, out), kGeomBoxFrameDegenerate);
  // The count still reads 2 after the failure, as the successful call left it.
  EXPECT_EQ(count, 2);
}

}  // namespace
