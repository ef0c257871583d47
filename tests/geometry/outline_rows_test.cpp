// Outline rows of connection bodies, checked against rows worked out by
// hand for bodies lying in the XY plane and seen from above.
#include "geometry/outline_rows.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/connection_path.h"
#include "geometry/kernel.h"
#include "geometry/layer_reset.h"
#include "geometry/meshes.h"
#include "geometry/tessellate.h"
#include "geometry/vector.h"
#include "geometry_test_support.h"

namespace {

using namespace geomtest;

constexpr Point3d kOutlineRowsSentinel{-777.0, -777.0, -777.0};
constexpr double kOutlineRowsTol = 1e-6;

// ---- Section-arc helpers ---------------------------------------------------

TEST(OutlineRowsSectionArc, EndPointsFollowTheFrameAndNormaliseTheAxes) {
  Point3d x{2.0, 0.0, 0.0}, second{0.0, 0.0, 5.0};
  Point3d s = kOutlineRowsSentinel, e = kOutlineRowsSentinel;
  ASSERT_EQ(0, SectionArcEndPoints({1.0, 2.0, 3.0}, 2.0, &x, &second, 0.0, kHalfPi, &s, &e));
  ExpectPointNear({1.0, 0.0, 0.0}, x);
  ExpectPointNear({0.0, 0.0, 1.0}, second);
  ExpectPointNear({3.0, 2.0, 3.0}, s, kOutlineRowsTol);
  ExpectPointNear({1.0, 2.0, 5.0}, e, kOutlineRowsTol);

  // A tilted frame: angle pi/4 lies half way between the two axes.
  Point3d x2{1.0, 1.0, 0.0}, second2{0.0, 0.0, 1.0};
  ASSERT_EQ(0, SectionArcEndPoints({0.0, 0.0, 0.0}, 4.0, &x2, &second2, kPi, kPi / 4.0, &s, &e));
  const double h = 4.0 / std::sqrt(2.0);
  ExpectPointNear({-h, -h, 0.0}, s, kOutlineRowsTol);
  ExpectPointNear({2.0, 2.0, h}, e, kOutlineRowsTol);
}

TEST(OutlineRowsSectionArc, RejectsNullAndParallelAxes) {
  struct Case {
    Point3d x, second;
  };
  const Case cases[] = {
      {{0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}},
      {{1.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
      {{1.0, 0.0, 0.0}, {-3.0, 0.0, 0.0}},
      {{0.0, 2.0, 0.0}, {0.0, 1.0, 0.0}},
  };
  for (const Case& c : cases) {
    Point3d x = c.x, second = c.second, s = kOutlineRowsSentinel, e = kOutlineRowsSentinel;
    EXPECT_EQ(-1, SectionArcEndPoints({1.0, 1.0, 1.0}, 2.0, &x, &second, 0.0, 1.0, &s, &e)) << c.x << " " << c.second;
    ExpectPointNear(kOutlineRowsSentinel, s);
    ExpectPointNear(kOutlineRowsSentinel, e);
  }
}

TEST(OutlineRowsSectionArc, PointWithinArcMeasuresAboutTheTravelDirection) {
  // U = +y, D = +x: angle pi/2 lies along D x U = +z.
  const Point3d c{5.0, 0.0, 0.0}, u{0.0, 1.0, 0.0}, d{1.0, 0.0, 0.0};
  struct Case {
    Point3d point;
    double start, end;
    int expected;
  };
  const Case cases[] = {
      {{5.0, 0.0, 3.0}, 0.0, kPi, 0},          // +z is angle pi/2
      {{5.0, 0.0, -3.0}, 0.0, kPi, -1},        // -z is angle 3pi/2
      {{5.0, -3.0, 0.0}, 0.0, kPi, 0},         // the end angle itself
      {{9.0, 3.0, 0.0}, 0.0, kPi, 0},          // the position along D does not count
      {{5.0, 0.0, -3.0}, kPi, 0.0, 0},         // the arc over the lower half
      {{5.0, 0.0, -3.0}, 0.0, k2Pi, 0},        // full ring
      {{5.0, 0.0, -3.0}, 1.0, 1.0 + k2Pi, 0},  // full ring, shifted
      {{5.0, 0.0, 0.0}, 0.5, 1.0, -1},         // the centre has angle 0
      {{5.0, 0.0, 0.0}, 0.0, 1.0, 0},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.expected, PointWithinSectionArc(c, 123.0, u, d, k.start, k.end, k.point))
        << k.point << " in " << k.start << ".." << k.end;
  }
  // The opposite travel direction mirrors the angles.
  EXPECT_EQ(-1, PointWithinSectionArc(c, 3.0, u, {-1.0, 0.0, 0.0}, 0.0, kPi, {5.0, 0.0, 3.0}));
}

// ---- Whole outlines ---------------------------------------------------------

struct End {
  Point3d p, u, d;
  double r;
};

class OutlineRowsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeometryLayer(); }
  void TearDown() override { ResetGeometryLayer(); }

  // The settings the cases pass (chord 10, 8 to 180 segments).
  TessellationSettings tessellation_;

  Point3d side_[2][kOutlineRowLength];
  Point3d edge_[2][kOutlineRowLength];
  Point3d path_[kConnectionPathMaxPoints];
  int side_a_ = -99, side_b_ = -99, edge_a_ = -99, edge_b_ = -99, path_count_ = -99;

  void Fill() {
    for (auto& row : side_)
      for (Point3d& p : row) p = kOutlineRowsSentinel;
    for (auto& row : edge_)
      for (Point3d& p : row) p = kOutlineRowsSentinel;
  }
  int Outline(const End& a, const End& b, double start, double end, int joint, double bend_radius = 0.0,
              const Matrix4d& m = UnitMatrix, const Matrix4d& m_inv = UnitMatrix, double chord = 10.0) {
    Fill();
    return ConnectionOutlineInView(a.p, a.u, a.d, a.r, b.p, b.u, b.d, b.r, start, end, bend_radius, joint, chord,
                                   tessellation_, m, m_inv, side_, &side_a_, &side_b_, edge_, &edge_a_, &edge_b_);
  }
  int WithPath(const End& a, const End& b, double start, double end, int joint) {
    Fill();
    return ConnectionOutlineWithPath(a.p, a.u, a.d, a.r, b.p, b.u, b.d, b.r, start, end, 0.0, joint, 10.0,
                                     tessellation_, UnitMatrix, UnitMatrix, side_, &side_a_, &side_b_, edge_, &edge_a_,
                                     &edge_b_, path_, &path_count_);
  }
  void ExpectStraightEdges(const End& a, const End& b, double start, double end) {
    ASSERT_EQ(2, edge_a_);
    ASSERT_EQ(2, edge_b_);
    ExpectArcPoint(a, start, edge_[0][0]);
    ExpectArcPoint(b, start, edge_[0][1]);
    ExpectArcPoint(a, end, edge_[1][0]);
    ExpectArcPoint(b, end, edge_[1][1]);
  }
  // The point at angle t of the end's section arc, worked out directly.
  static Point3d ArcPoint(const End& e, double t) {
    const Point3d y = Unit(Cross(e.d, e.u));
    return Add(e.p, Add(Mul(e.u, e.r * std::cos(t)), Mul(y, e.r * std::sin(t))));
  }
  static void ExpectArcPoint(const End& e, double t, const Point3d& got) {
    ExpectPointNear(ArcPoint(e, t), got, kOutlineRowsTol);
  }
};

// A straight run along x, section axis +y: angle pi/2 points up (+z).
const End kStraight1{{0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {1.0, 0.0, 0.0}, 2.0};
const End kStraight2{{20.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {1.0, 0.0, 0.0}, 2.0};

TEST_F(OutlineRowsTest, StraightJointGivesStraightEdgesAndUsableSides) {
  ASSERT_EQ(0, Outline(kStraight1, kStraight2, 0.0, kPi, 1));
  ExpectStraightEdges(kStraight1, kStraight2, 0.0, kPi);
  // Seen from above the silhouette runs at y = +-2, at angles 0 and pi: on
  // the arc.
  ASSERT_EQ(2, side_a_);
  ASSERT_EQ(2, side_b_);
  for (int s = 0; s < 2; ++s) {
    EXPECT_NEAR(2.0, std::fabs(side_[s][0].y), kOutlineRowsTol);
    EXPECT_NEAR(side_[s][0].y, side_[s][1].y, kOutlineRowsTol);
  }
  ExpectPointNear(kOutlineRowsSentinel, edge_[0][2]);
  ExpectPointNear(kOutlineRowsSentinel, edge_[1][2]);
}

TEST_F(OutlineRowsTest, FullRingEdgesCoincideAlongAngleZero) {
  ASSERT_EQ(0, Outline(kStraight1, kStraight2, 0.0, k2Pi, 1));
  ExpectStraightEdges(kStraight1, kStraight2, 0.0, 0.0);
  ExpectPointNear(edge_[0][0], edge_[1][0], kOutlineRowsTol);
  ExpectPointNear(edge_[0][1], edge_[1][1], kOutlineRowsTol);
  EXPECT_EQ(2, side_a_);
  EXPECT_EQ(2, side_b_);
}

TEST_F(OutlineRowsTest, SideRowOnTheMissingHalfOfTheArcIsNotUsable) {
  // Section axis up (+z), travel +x: D x U = -y, so angle pi/2 is at -y and
  // 3pi/2 at +y. The silhouette seen from above lies at y = +-r.
  const End a{{0.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, {1.0, 0.0, 0.0}, 2.0};
  const End b{{20.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, {1.0, 0.0, 0.0}, 2.0};
  struct Case {
    double start, end;
    int usable;  // silhouettes on the arc: 0, 1 or 2
  };
  const Case cases[] = {{0.5, 1.0, 0}, {1.0, 2.0, 1}, {4.0, 5.0, 1}, {0.0, k2Pi, 2}, {1.0, 5.0, 2}};
  for (const Case& c : cases) {
    ASSERT_EQ(0, Outline(a, b, c.start, c.end, 1)) << c.start << ".." << c.end;
    const int usable = (side_a_ == 2 ? 1 : 0) + (side_b_ == 2 ? 1 : 0);
    EXPECT_EQ(c.usable, usable) << c.start << ".." << c.end;
    EXPECT_TRUE(side_a_ == 2 || side_a_ == -1);
    EXPECT_TRUE(side_b_ == 2 || side_b_ == -1);
    // The arc edge rows are drawn whatever the silhouette does.
    ExpectStraightEdges(a, b, c.start, c.end);
  }
}

TEST_F(OutlineRowsTest, CornerJointEdgesPassThroughTheMitre) {
  // Along +x to the corner (10, 0), then along +y; the section axis stays on
  // the inner side (+y, then -x).
  const End a{{0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {1.0, 0.0, 0.0}, 2.0};
  const End b{{10.0, 10.0, 0.0}, {-1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, 2.0};
  ASSERT_EQ(0, Outline(a, b, 0.0, kPi, 2));
  ASSERT_EQ(3, edge_a_);
  ASSERT_EQ(3, edge_b_);
  ExpectPointNear({0.0, 2.0, 0.0}, edge_[0][0], kOutlineRowsTol);
  ExpectPointNear({8.0, 2.0, 0.0}, edge_[0][1], kOutlineRowsTol);
  ExpectPointNear({8.0, 10.0, 0.0}, edge_[0][2], kOutlineRowsTol);
  ExpectPointNear({0.0, -2.0, 0.0}, edge_[1][0], kOutlineRowsTol);
  ExpectPointNear({12.0, -2.0, 0.0}, edge_[1][1], kOutlineRowsTol);
  ExpectPointNear({12.0, 10.0, 0.0}, edge_[1][2], kOutlineRowsTol);
}

TEST_F(OutlineRowsTest, CornerJointReadsItsEndsBeforeTheWorkMeshIsRebuilt) {
  const End a{{0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {1.0, 0.0, 0.0}, 2.0};
  const End b{{10.0, 10.0, 0.0}, {-1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, 2.0};
  // The caller's ends lie in the outline work mesh, where the rings go.
  Point3d* held = KernelWorkMesh2;
  held[0] = a.p;
  held[1] = a.u;
  held[2] = a.d;
  Fill();
  ASSERT_EQ(0, ConnectionOutlineInView(held[0], held[1], held[2], a.r, b.p, b.u, b.d, b.r, 0.0, kPi, 0.0, 2, 10.0,
                                       tessellation_, UnitMatrix, UnitMatrix, side_, &side_a_, &side_b_, edge_,
                                       &edge_a_, &edge_b_));
  ASSERT_EQ(3, edge_a_);
  ExpectPointNear({0.0, 2.0, 0.0}, edge_[0][0], kOutlineRowsTol);
  ExpectPointNear({8.0, 2.0, 0.0}, edge_[0][1], kOutlineRowsTol);
  ExpectPointNear({8.0, 10.0, 0.0}, edge_[0][2], kOutlineRowsTol);
  // The silhouette of the corner: three points a side, both on the arc.
  EXPECT_EQ(3, side_a_);
  EXPECT_EQ(3, side_b_);
}

// A quarter bend from +x to +y about the corner (20, 0).
const End kBend1{{0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {1.0, 0.0, 0.0}, 2.0};
const End kBend2{{20.0, 20.0, 0.0}, {-1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, 2.0};

TEST_F(OutlineRowsTest, BendEdgesFollowTheInnerAndOuterArcs) {
  for (const Matrix4d* view : {&UnitMatrix, static_cast<const Matrix4d*>(nullptr)}) {
    Matrix4d m = UnitMatrix, m_inv = UnitMatrix;
    if (view == nullptr) {
      // A tilted view: the rows are still given in world coordinates.
      ASSERT_EQ(0, MakeViewTransform({0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, 1.0, 30.0, 20.0, 10.0, 0, &m, &m_inv));
    }
    ASSERT_EQ(0, Outline(kBend1, kBend2, 0.0, kPi, 4, 10.0, m, m_inv, 1.0));
    ASSERT_GE(edge_a_, 4);
    ASSERT_GE(edge_b_, 4);
    ASSERT_LE(edge_a_, kOutlineRowLength);
    ExpectArcPoint(kBend1, 0.0, edge_[0][0]);
    ExpectArcPoint(kBend2, 0.0, edge_[0][edge_a_ - 1]);
    ExpectArcPoint(kBend1, kPi, edge_[1][0]);
    ExpectArcPoint(kBend2, kPi, edge_[1][edge_b_ - 1]);
    // Between the ends the rows are arcs about the bend centre (10, 10):
    // radius 8 on the inner side, 12 on the outer side.
    const Point3d centre{10.0, 10.0, 0.0};
    for (int i = 0; i < edge_a_; ++i) {
      if (edge_[0][i].x <= 10.0 || edge_[0][i].y >= 10.0) continue;  // the leads
      EXPECT_NEAR(8.0, Dist(centre, edge_[0][i]), kOutlineRowsTol) << i;
      EXPECT_NEAR(0.0, edge_[0][i].z, kOutlineRowsTol) << i;
    }
    int on_arc = 0;
    for (int i = 0; i < edge_b_; ++i) {
      if (edge_[1][i].x <= 10.0 || edge_[1][i].y >= 10.0) continue;
      EXPECT_NEAR(12.0, Dist(centre, edge_[1][i]), kOutlineRowsTol) << i;
      ++on_arc;
    }
    EXPECT_GE(on_arc, 3);
  }
}

TEST_F(OutlineRowsTest, FineChordKeepsBendEdgesWithinARow) {
  tessellation_.maxSegments = 100000;
  ASSERT_EQ(0, Outline(kBend1, kBend2, 0.0, kPi, 4, 10.0, UnitMatrix, UnitMatrix, 1e-4));
  ASSERT_GE(edge_a_, 40);
  ASSERT_LE(edge_a_, kOutlineRowLength);
  ASSERT_LE(edge_b_, kOutlineRowLength);
  ExpectArcPoint(kBend1, 0.0, edge_[0][0]);
  ExpectArcPoint(kBend2, 0.0, edge_[0][edge_a_ - 1]);
  ExpectArcPoint(kBend1, kPi, edge_[1][0]);
  ExpectArcPoint(kBend2, kPi, edge_[1][edge_b_ - 1]);
}

TEST_F(OutlineRowsTest, TightBendInnerEdgeBecomesASharpCorner) {
  // Bend radius 2 below the section radius 5: the inner start-angle lines
  // y = 5 and x = 15 meet at (15, 5) before the tangent point (18, 0).
  const End a{{0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {1.0, 0.0, 0.0}, 5.0};
  const End b{{20.0, 20.0, 0.0}, {-1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, 5.0};
  Point3d row_a[kOutlineRowLength], row_b[kOutlineRowLength];
  int na = -99, nb = -99;
  ASSERT_EQ(0, BendOutlineRows(a.p, a.u, a.d, a.r, b.p, b.u, b.d, b.r, 2.0, 0.0, kPi, 10.0, tessellation_, UnitMatrix,
                               UnitMatrix, row_a, &na, row_b, &nb));
  ASSERT_EQ(3, na);
  ExpectPointNear({0.0, 5.0, 0.0}, row_a[0], kOutlineRowsTol);
  ExpectPointNear({15.0, 5.0, 0.0}, row_a[1], kOutlineRowsTol);
  ExpectPointNear({15.0, 20.0, 0.0}, row_a[2], kOutlineRowsTol);
  // The outer edge runs round the centre (18, 2) at radius 7.
  ASSERT_GE(nb, 4);
  ExpectPointNear({0.0, -5.0, 0.0}, row_b[0], kOutlineRowsTol);
  ExpectPointNear({25.0, 20.0, 0.0}, row_b[nb - 1], kOutlineRowsTol);
  for (int i = 1; i < nb - 1; ++i) {
    EXPECT_NEAR(7.0, Dist({18.0, 2.0, 0.0}, row_b[i]), kOutlineRowsTol) << i;
  }
}

TEST_F(OutlineRowsTest, BendOutlineRowsErrors) {
  Point3d row_a[kOutlineRowLength], row_b[kOutlineRowLength];
  int na = -99, nb = -99;
  // A null reference axis: no arc points.
  EXPECT_EQ(-1, BendOutlineRows(kBend1.p, {0.0, 0.0, 0.0}, kBend1.d, 2.0, kBend2.p, kBend2.u, kBend2.d, 2.0, 0.0, 0.0,
                                kPi, 10.0, tessellation_, UnitMatrix, UnitMatrix, row_a, &na, row_b, &nb));
  // Equal directions: no bend.
  EXPECT_EQ(-1,
            BendOutlineRows(kStraight1.p, kStraight1.u, kStraight1.d, 2.0, {20.0, 5.0, 0.0}, kStraight2.u, kStraight2.d,
                            2.0, 0.0, 0.0, kPi, 10.0, tessellation_, UnitMatrix, UnitMatrix, row_a, &na, row_b, &nb));
  EXPECT_EQ(-99, na);
  EXPECT_EQ(-99, nb);
}

TEST_F(OutlineRowsTest, BendThatCannotBeBuiltFallsBackToStraightEdges) {
  // Parallel ends side by side: the bend outline fails, the edges are the
  // straight rows and the status is the core's.
  const End b{{20.0, 5.0, 0.0}, {0.0, 1.0, 0.0}, {1.0, 0.0, 0.0}, 2.0};
  const int status = Outline(kStraight1, b, 0.0, kPi, 3);
  ASSERT_GE(status, 0);
  ExpectStraightEdges(kStraight1, b, 0.0, kPi);
}

TEST_F(OutlineRowsTest, CurveEdgesRunBetweenTheArcPoints) {
  const End b{{30.0, 10.0, 0.0}, {0.0, 1.0, 0.0}, {1.0, 0.0, 0.0}, 2.0};
  ASSERT_EQ(0, Outline(kStraight1, b, 0.0, kPi, 5));
  ASSERT_GE(edge_a_, 5);
  ASSERT_GE(edge_b_, 5);
  ASSERT_LE(edge_a_, kOutlineRowLength);
  ExpectArcPoint(kStraight1, 0.0, edge_[0][0]);
  ExpectArcPoint(b, 0.0, edge_[0][edge_a_ - 1]);
  ExpectArcPoint(kStraight1, kPi, edge_[1][0]);
  ExpectArcPoint(b, kPi, edge_[1][edge_b_ - 1]);

  // A curve that cannot be had passes its code on as the rows' counts.
  ASSERT_EQ(0, Outline(kStraight1, b, 0.0, kPi, 5, 0.0, UnitMatrix, UnitMatrix, 0.0));
  EXPECT_EQ(-1, edge_a_);
  EXPECT_EQ(-1, edge_b_);
}

TEST_F(OutlineRowsTest, JointsWithoutEdgeRowsAndEndOnViewsGiveStraightEdges) {
  for (int joint : {6, 9, 0, -3}) {
    ASSERT_EQ(0, Outline(kBend1, kBend2, 0.0, kPi, joint)) << joint;
    ExpectStraightEdges(kBend1, kBend2, 0.0, kPi);
  }
  // End 1 points at the viewer (along z): straight edges whatever the joint.
  const End up{{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, 2.0};
  const End side{{10.0, 0.0, 10.0}, {0.0, 0.0, -1.0}, {1.0, 0.0, 0.0}, 2.0};
  for (int joint : {2, 3, 4, 5}) {
    const int status = Outline(up, side, 0.0, kPi, joint, 5.0);
    ASSERT_GE(status, 0) << joint;
    ExpectStraightEdges(up, side, 0.0, kPi);
  }
}

TEST_F(OutlineRowsTest, CoreFailureLeavesNoRows) {
  // Both ends seen end-on, one circle inside the other.
  const End a{{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, 2.0};
  const End b{{0.0, 0.0, 10.0}, {1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, 3.0};
  EXPECT_EQ(-1, Outline(a, b, 0.0, k2Pi, 1));
  EXPECT_EQ(0, edge_a_);
  EXPECT_EQ(0, edge_b_);
  EXPECT_EQ(-1, side_a_);
  EXPECT_EQ(-1, side_b_);

  EXPECT_EQ(-1, WithPath(a, b, 0.0, k2Pi, 1));
  EXPECT_EQ(0, path_count_);
  EXPECT_EQ(0, edge_a_);
}

TEST_F(OutlineRowsTest, NullReferenceAxisIsRejected) {
  const End a{{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, 2.0};
  EXPECT_EQ(-1, Outline(a, kStraight2, 0.0, kPi, 1));
  EXPECT_EQ(-1, side_a_);
  EXPECT_EQ(-1, side_b_);
  EXPECT_EQ(0, edge_a_);
  EXPECT_EQ(0, edge_b_);
  ExpectPointNear(kOutlineRowsSentinel, edge_[0][0]);
}

TEST_F(OutlineRowsTest, WithPathAddsTheCentrePath) {
  ASSERT_EQ(0, WithPath(kStraight1, kStraight2, 0.0, kPi, 1));
  ASSERT_EQ(2, path_count_);
  ExpectPointNear(kStraight1.p, path_[0]);
  ExpectPointNear(kStraight2.p, path_[1]);
  ExpectStraightEdges(kStraight1, kStraight2, 0.0, kPi);

  ASSERT_EQ(0, WithPath(kBend1, kBend2, 0.0, kPi, 3));
  ASSERT_GE(path_count_, 4);
  ExpectPointNear(kBend1.p, path_[0]);
  ExpectPointNear(kBend2.p, path_[path_count_ - 1]);
}

}  // namespace
