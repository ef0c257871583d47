// Sections in the frame of a direction, checked against the frame written
// out by hand: X = unit direction, Z = reference, Y = Z x X.
#include "geometry/section_frame.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/kernel.h"
#include "geometry/vector.h"
#include "geometry_test_support.h"

namespace {

using namespace geomtest;

// Checks functions that place rectangles, regular polygons, segments and arc ends in the plane
// perpendicular to a reference vector, and that pick a side or an offset relative to a viewing
// direction. The expected points are either literals worked out by hand or come from InFrame,
// which turns plane coordinates (u, v) into world points for the frames in kFrames. Tests of
// failing calls fill the outputs with the sentinel below first, so a write on the error path shows
// up as a changed point.
constexpr Point3d kSectionFrameSentinel{-777.0, -777.0, -777.0};

// A centre with its direction and a unit reference perpendicular to it.
struct Frame {
  const char* name;
  Point3d centre;
  // Need not have length 1: AxisX normalises it, and the functions under test are expected to do
  // the same.
  Point3d direction;
  // AxisY does not normalise, so the hand-written frame is orthonormal only if this is a unit
  // vector at right angles to the direction.
  Point3d reference;
};

// Directions of length 5, 3 and 2 sit among the unit ones, so a result scaled by the raw vector
// would miss the expected points.
const Frame kFrames[] = {
    {"plan", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
    {"sloped plan", {5, -3, 2}, {3, 4, 0}, {0, 0, 1}},
    {"upright", {1, 2, 3}, {0, 1, 0}, {1, 0, 0}},
    {"long direction, tilted reference", {-4, 7, 10}, {2, 2, 1}, {1.0 / std::sqrt(2.0), -1.0 / std::sqrt(2.0), 0}},
    {"vertical direction", {0, 0, 5}, {0, 0, 2}, {0, 1, 0}},
};

Point3d AxisX(const Frame& f) { return Unit(f.direction); }
// The operand order fixes the sign: for "plan", (0, 0, 1) x (1, 0, 0) = (0, 1, 0), so positive v
// lies counter-clockwise from the direction about the reference.
Point3d AxisY(const Frame& f) { return Cross(f.reference, AxisX(f)); }
Point3d InFrame(const Frame& f, double u, double v) { return Add(f.centre, Add(Mul(AxisX(f), u), Mul(AxisY(f), v))); }

TEST(SectionFrameTest, RectCornersFromTheExample) {
  Point3d out[4];
  // Length 4 runs along the direction and width 2 across it, which puts the corners at u = +-2, v
  // = +-1. The order is part of the contract: it starts at (+, -) and turns counter-clockwise.
  EXPECT_EQ(0, RectCornersInFrame({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 4, 2, out));
  ExpectPointNear({2, -1, 0}, out[0]);
  ExpectPointNear({2, 1, 0}, out[1]);
  ExpectPointNear({-2, 1, 0}, out[2]);
  ExpectPointNear({-2, -1, 0}, out[3]);
}

TEST(SectionFrameTest, RectCornersInEveryFrame) {
  for (const Frame& f : kFrames) {
    SCOPED_TRACE(f.name);
    Point3d out[4];
    ASSERT_EQ(0, RectCornersInFrame(f.centre, f.direction, f.reference, 6, 2.5, out));
    ExpectPointNear(InFrame(f, 3, -1.25), out[0]);
    ExpectPointNear(InFrame(f, 3, 1.25), out[1]);
    ExpectPointNear(InFrame(f, -3, 1.25), out[2]);
    ExpectPointNear(InFrame(f, -3, -1.25), out[3]);
  }
}

TEST(SectionFrameTest, SquareFromTheExample) {
  Point3d out[4];
  EXPECT_EQ(0, RegularPolygonInFrame({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 1, 4, out));
  ExpectPointNear({1, 0, 0}, out[0]);
  ExpectPointNear({0, 1, 0}, out[1]);
  ExpectPointNear({-1, 0, 0}, out[2]);
  ExpectPointNear({0, -1, 0}, out[3]);
}

// Vertices lie on the circle in the section plane, start on the direction
// and turn counter-clockwise about the reference by 2pi/n each.
TEST(SectionFrameTest, RegularPolygonVerticesOnTheCircle) {
  const int counts[] = {3, 5, 8, 12, 36};
  const double r = 7.5;
  for (const Frame& f : kFrames) {
    for (int n : counts) {
      SCOPED_TRACE(testing::Message() << f.name << ", n = " << n);
      // Sized for the largest entry in counts; a larger count needs a larger array.
      Point3d out[36];
      ASSERT_EQ(0, RegularPolygonInFrame(f.centre, f.direction, f.reference, r, n, out));
      ExpectPointNear(InFrame(f, r, 0), out[0], 1e-9);
      for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        // Rotation steps accumulate rounding and use the kernel's pi.
        ExpectPointNear(InFrame(f, r * std::cos(a), r * std::sin(a)), out[i], 1e-7);
        EXPECT_NEAR(r, Dist(out[i], f.centre), 1e-9);
        EXPECT_NEAR(0.0, Dot(Sub(out[i], f.centre), f.reference), 1e-9);
        // The cross product of neighbouring spokes points along the reference when the turn is
        // counter-clockwise and under half a circle, which holds even for n = 3 (120 degrees). The
        // modulo pairs the last vertex with the first.
        const Point3d turn = Cross(Sub(out[i], f.centre), Sub(out[(i + 1) % n], f.centre));
        EXPECT_GT(Dot(turn, f.reference), 0.0) << "vertex " << i;
      }
    }
  }
}

TEST(SectionFrameTest, RegularPolygonNeedsThreeVertices) {
  for (int n : {2, 1, 0, -5}) {
    Point3d out[3] = {kSectionFrameSentinel, kSectionFrameSentinel, kSectionFrameSentinel};
    EXPECT_EQ(-1, RegularPolygonInFrame({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 1, n, out)) << n;
    for (const Point3d& p : out) ExpectPointNear(kSectionFrameSentinel, p);
  }
}

// The segment of a length centred on the point along the axis; a longer
// axis vector does not lengthen it.
TEST(SectionFrameTest, CentredSegmentAndBoxCorner) {
  for (const Frame& f : kFrames) {
    SCOPED_TRACE(f.name);
    const Point3d half = Mul(Unit(f.direction), 4.5);
    Point3d a, b;
    ASSERT_EQ(0, CentredSegmentOnAxis(f.centre, f.direction, f.reference, 9, &a, &b));
    ExpectPointNear(Add(f.centre, half), a);
    ExpectPointNear(Sub(f.centre, half), b);
    Point3d p1, p2;
    // Given the same arguments, this call must return the same two ends in the same order, the one
    // at +half first.
    ASSERT_EQ(0, BoxCornerInFrame(f.centre, f.direction, f.reference, 9, &p1, &p2));
    ExpectPointNear(a, p1);
    ExpectPointNear(b, p2);
  }
}

TEST(SectionFrameTest, ArcEndsInTheSectionPlane) {
  for (const Frame& f : kFrames) {
    SCOPED_TRACE(f.name);
    // The call normalises both vectors in place through the pointers, so it gets copies and the
    // shared frame stays const.
    Point3d direction = f.direction, reference = f.reference;
    Point3d s, e;
    ASSERT_EQ(0, ProjectArcToFrame(f.centre, 3, &direction, &reference, 0.5, 2.0, &s, &e));
    ExpectPointNear(InFrame(f, 3 * std::cos(0.5), 3 * std::sin(0.5)), s);
    ExpectPointNear(InFrame(f, 3 * std::cos(2.0), 3 * std::sin(2.0)), e);
  }
}

TEST(SectionFrameTest, ArcNormalisesTheCallersVectors) {
  Point3d direction{2, 0, 0}, reference{0, 0, 3};
  Point3d s, e;
  // With the vectors normalised, Y is (0, 1, 0). Angle 0 gives (1, 1, 1) + 2X = (3, 1, 1), and
  // pi/2 gives (1, 1, 1) + 2Y = (1, 3, 1).
  ASSERT_EQ(0, ProjectArcToFrame({1, 1, 1}, 2, &direction, &reference, 0, M_PI / 2, &s, &e));
  ExpectPointNear({1, 0, 0}, direction);
  ExpectPointNear({0, 0, 1}, reference);
  ExpectPointNear({3, 1, 1}, s);
  ExpectPointNear({1, 3, 1}, e, 1e-9);
}

TEST(SectionFrameTest, ArcRejectsZeroAndParallelVectors) {
  struct Case {
    const char* name;
    Point3d direction;
    Point3d reference;
  };
  // Each pair has a zero cross product, so no second axis exists, whatever the sign or length of
  // the vectors.
  const Case cases[] = {
      {"parallel", {2, 0, 0}, {1, 0, 0}},
      {"opposite", {0, 3, 0}, {0, -1, 0}},
      {"zero direction", {0, 0, 0}, {0, 0, 1}},
      {"zero reference", {1, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Point3d direction = c.direction, reference = c.reference;
    Point3d s = kSectionFrameSentinel, e = kSectionFrameSentinel;
    EXPECT_EQ(-1, ProjectArcToFrame({0, 0, 0}, 1, &direction, &reference, 0, 1, &s, &e));
    ExpectPointNear(kSectionFrameSentinel, s);
    ExpectPointNear(kSectionFrameSentinel, e);
  }
}

TEST(SectionFrameTest, LineEndsAcrossTheDirectionToTheTarget) {
  Point3d p1, p2;
  // The third argument is the distance from the base towards the target, the fourth the offset to
  // each side: 2 along +Y, then 1 to the left for p1 and 1 to the right for p2.
  LineEndsAtAngle({0, 0, 0}, {0, 10, 0}, 2, 1, &p1, &p2);
  ExpectPointNear({-1, 2, 0}, p1);
  ExpectPointNear({1, 2, 0}, p2);

  // A sloped direction: U = (0.6, 0.8), V = (-0.8, 0.6); z is the base's.
  LineEndsAtAngle({1, 1, 4}, {4, 5, -9}, 5, 2, &p1, &p2);
  ExpectPointNear({1 + 3 - 1.6, 1 + 4 + 1.2, 4}, p1);
  ExpectPointNear({1 + 3 + 1.6, 1 + 4 - 1.2, 4}, p2);
}

TEST(SectionFrameTest, SideOfViewDirection) {
  struct Case {
    Point3d a, b, c, d;
    int side;
  };
  // The expected side is the sign of (b + d) . (c - a): in the fourth row b + d = (2, 0, 0)
  // against (5, 0, 0) gives 1. When c equals a, the sign of -(b + d).y decides instead.
  const Case cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {5, 0, 0}, {0, 0, 0}, 1},
      {{0, 0, 0}, {-1, 0, 0}, {5, 0, 0}, {0, 0, 0}, -1},
      {{0, 0, 0}, {0, 1, 0}, {5, 0, 0}, {0, 0, 0}, 0},
      // b + d counts, not b alone.
      {{0, 0, 0}, {-1, 0, 0}, {5, 0, 0}, {3, 0, 0}, 1},
      // A sloped and a vertical viewing direction.
      {{1, 1, 1}, {0, 0, 0}, {2, 2, 2}, {1, 1, 0}, 1},
      {{0, 0, 0}, {0, 0, -2}, {0, 0, 7}, {0, 0, 0}, -1},
      // Along world Y, and no direction at all (depth = -e.y).
      {{0, 0, 0}, {0, 3, 0}, {0, 1, 0}, {0, 0, 0}, 1},
      {{2, 2, 2}, {0, 2, 0}, {2, 2, 2}, {0, 0, 0}, -1},
      {{2, 2, 2}, {0, -2, 0}, {2, 2, 2}, {0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.side, SideOfViewDirection(c.a, c.b, c.c, c.d))
        << "b " << c.b << " d " << c.d << " view " << Sub(c.c, c.a);
  }
}

TEST(SectionFrameTest, OffsetPairBesideTheDirection) {
  Point3d p1, p2;
  // The z part of the direction drops out in the view, leaving +X. The first point is 2 to its
  // right and the second 2 to its left.
  ASSERT_EQ(0, OffsetPairInView({5, 5, 3}, {2, 0, 7}, 2, UnitMatrix, &p1, &p2));
  ExpectPointNear({5, 3, 3}, p1);
  ExpectPointNear({5, 7, 3}, p2);

  // Through a view that halves and moves: the offset is scaled with it.
  Matrix4d m, m_inv;
  ASSERT_EQ(0, MakeViewTransform({10, 0, 0}, {0, 0, 0}, 2, 0, 0, 0, 0, &m, &m_inv));
  // The view takes (10, 0, 4) to (0, 0, 2) and halves the offset 6 to 3; to the right of +Y is +X,
  // hence p1 at x = 3.
  ASSERT_EQ(0, OffsetPairInView({10, 0, 4}, {0, 1, 0}, 6, m, &p1, &p2));
  ExpectPointNear({3, 0, 2}, p1);
  ExpectPointNear({-3, 0, 2}, p2);
}

TEST(SectionFrameTest, OffsetPairFailsAlongTheViewAxis) {
  Point3d p1 = kSectionFrameSentinel, p2 = kSectionFrameSentinel;
  // A direction along the view's z has no extent in the view, so there is no side to offset to,
  // just as for a zero vector.
  EXPECT_EQ(-1, OffsetPairInView({1, 2, 3}, {0, 0, 5}, 2, UnitMatrix, &p1, &p2));
  EXPECT_EQ(-1, OffsetPairInView({1, 2, 3}, {0, 0, 0}, 2, UnitMatrix, &p1, &p2));
  ExpectPointNear(kSectionFrameSentinel, p1);
  ExpectPointNear(kSectionFrameSentinel, p2);
}

}  // namespace
