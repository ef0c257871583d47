// Section-mesh edges against other bodies, and the srectangle8 body's
// corner lines, plane section and segment test, checked against boxes and
// tubes whose faces are known analytically.
#include "geometry/section_mesh_edges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/layer_reset.h"
#include "geometry/meshes.h"
#include "geometry/section_generators.h"
#include "geometry/section_mesh.h"
#include "geometry_test_support.h"

namespace {

using geomtest::Add;
using geomtest::Cross;
using geomtest::Dot;
using geomtest::ExpectPointNear;
using geomtest::Mul;
using geomtest::Sub;
using geomtest::Unit;

constexpr double kSectionMeshEdgesEps = 1e-6;
constexpr double kSectionMeshEdgesFull = 6.283185308;  // the kernel's 2pi
constexpr double kSectionMeshEdgesDeg = 3.141592654 / 180;

// An srectangle8 body: width along v, height along unit(u x v).
struct Box8 {
  Point3d p0, u0, v0;
  double w0, h0;
  Point3d p1, u1, v1;
  double w1, h1;
  double radii[4];
  int types[4];
  Point3d dirs[8];
};

// A straight box along x from x0 to x1, centred on y = 0, z = 0: |y| <= w/2,
// |z| <= h/2 (u x v = x x y = z).
Box8 StraightBox(double x0, double x1, double w, double h) {
  Box8 b = {};
  b.p0 = {x0, 0, 0};
  b.p1 = {x1, 0, 0};
  b.u0 = b.u1 = {1, 0, 0};
  b.v0 = b.v1 = {0, 1, 0};
  b.w0 = b.w1 = w;
  b.h0 = b.h1 = h;
  for (int& t : b.types) t = 1;
  for (Point3d& d : b.dirs) d = {1, 0, 0};
  return b;
}

int Section(const Point3d& point, const Point3d& normal, const Box8& b, Point3d* out) {
  return Srectangle8PlaneSection(point, normal, b.p0, b.u0, b.v0, b.w0, b.h0, b.p1, b.u1, b.v1, b.w1, b.h1, b.radii,
                                 b.types, b.dirs, out);
}

int SegmentTest(const Point3d& s0, const Point3d& s1, const Box8& b) {
  return SegmentVsSrectangle8Box(s0, s1, b.p0, b.u0, b.v0, b.w0, b.h0, b.p1, b.u1, b.v1, b.w1, b.h1, b.radii, b.types,
                                 b.dirs);
}

// The first body: a tube of circular section (full circle, no fan).
struct Tube {
  Point3d p0, d0, v0;
  double r0;
  Point3d p1, d1;
  double r1;
  double a0 = 0, a1 = kSectionMeshEdgesFull;
  int fan = 0;
  double joint_param = 0;
  int joint_type = 1;
};

// A straight tube along z at (x, y) from z0 to z1.
Tube VerticalTube(double x, double y, double z0, double z1, double r) {
  Tube t;
  t.p0 = {x, y, z0};
  t.d0 = {0, 0, 1};
  t.v0 = {1, 0, 0};
  t.r0 = r;
  t.p1 = {x, y, z1};
  t.d1 = {0, 0, 1};
  t.r1 = r;
  return t;
}

class SectionMeshEdgesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeometryLayer(); }
  void TearDown() override { ResetGeometryLayer(); }
};

// ---- Corner lines ----------------------------------------------------------

TEST_F(SectionMeshEdgesTest, CornerLinesJoinTheCornersInOrder) {
  Box8 b = StraightBox(-100, 100, 20, 10);
  b.w1 = 40;  // a box that widens towards its end
  b.h1 = 30;
  std::vector<Point3d> lines(kSrectangle8Lines * kSrectangle8LinePoints);
  int counts[4] = {-9, -9, -9, -9};
  ASSERT_EQ(Srectangle8CornerLines(b.p0, b.u0, b.v0, b.w0, b.h0, b.p1, b.u1, b.v1, b.w1, b.h1, b.radii, b.types, b.dirs,
                                   lines.data(), counts),
            0);
  // (+w/2, -h/2), (+w/2, +h/2), (-w/2, +h/2), (-w/2, -h/2): width along y,
  // height along z.
  const double sy[4] = {1, 1, -1, -1}, sz[4] = {-1, 1, 1, -1};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(counts[i], 2);
    const Point3d* line = &lines[i * kSrectangle8LinePoints];
    ExpectPointNear({-100, sy[i] * 10, sz[i] * 5}, line[0], kSectionMeshEdgesEps);
    ExpectPointNear({100, sy[i] * 20, sz[i] * 15}, line[1], kSectionMeshEdgesEps);
  }
}

TEST_F(SectionMeshEdgesTest, CornerLinesFollowTheirOwnJoints) {
  // An L-shaped box: along +x to the corner at x = 100, then along +y. The
  // corner lines meet at the mitre; one line has no corner (its directions
  // are parallel) and is left empty.
  Box8 b = StraightBox(0, 0, 20, 10);
  b.p1 = {100, 100, 0};
  b.u1 = {0, 1, 0};
  b.v1 = {-1, 0, 0};
  for (int i = 0; i < 4; ++i) {
    b.types[i] = 2;
    b.dirs[i] = {1, 0, 0};
    b.dirs[4 + i] = {0, 1, 0};
  }
  b.dirs[7] = {1, 0, 0};
  std::vector<Point3d> lines(kSrectangle8Lines * kSrectangle8LinePoints);
  int counts[4];
  ASSERT_EQ(Srectangle8CornerLines(b.p0, b.u0, b.v0, b.w0, b.h0, b.p1, b.u1, b.v1, b.w1, b.h1, b.radii, b.types, b.dirs,
                                   lines.data(), counts),
            0);
  EXPECT_EQ(counts[0], 3);
  EXPECT_EQ(counts[1], 3);
  EXPECT_EQ(counts[2], 3);
  EXPECT_LT(counts[3], 1);
  // Corner 0 at (+10 along y, -5 along z) turns at (90, 10, -5); corner 2
  // (-10 along y) at (110, -10, 5).
  ExpectPointNear({90, 10, -5}, lines[1], kSectionMeshEdgesEps);
  ExpectPointNear({110, -10, 5}, lines[2 * kSrectangle8LinePoints + 1], kSectionMeshEdgesEps);
}

// ---- Plane section ---------------------------------------------------------

// True when the polygon is convex and runs round in one sense: every turn
// between consecutive edges has the same sign about the normal.
bool ConvexInOrder(const Point3d* p, int n, const Point3d& normal) {
  int sign = 0;
  for (int k = 0; k < n; ++k) {
    const Point3d e1 = Sub(p[(k + 1) % n], p[k]);
    const Point3d e2 = Sub(p[(k + 2) % n], p[(k + 1) % n]);
    const double turn = Dot(Cross(e1, e2), normal);
    if (std::fabs(turn) < 1e-9) return false;
    const int s = turn > 0 ? 1 : -1;
    if (sign != 0 && s != sign) return false;
    sign = s;
  }
  return true;
}

TEST_F(SectionMeshEdgesTest, PlaneThroughTheAxisCutsBothEndRectangles) {
  // Planes that contain the axis of a straight box, turned about it all
  // the way round, so that the frame's angle 0 falls on either side of the
  // directions from the first vertex to the others: the section is the
  // rectangle spanned by the two end segments, in polygon order.
  const Box8 b = StraightBox(-100, 100, 20, 10);
  for (int step = 0; step < 360; step += 7) {
    const double phi = step;
    SCOPED_TRACE("plane turned by " + std::to_string(step) + " degrees");
    const Point3d normal = {0, std::cos(phi * kSectionMeshEdgesDeg), std::sin(phi * kSectionMeshEdgesDeg)};
    Point3d out[kSrectangle8SectionPoints];
    ASSERT_EQ(Section({0, 0, 0}, normal, b, out), 4);
    int at_start = 0, at_end = 0;
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(Dot(out[k], normal), 0.0, kSectionMeshEdgesEps);
      if (std::fabs(out[k].x + 100) < kSectionMeshEdgesEps) ++at_start;
      if (std::fabs(out[k].x - 100) < kSectionMeshEdgesEps) ++at_end;
    }
    EXPECT_EQ(at_start, 2);
    EXPECT_EQ(at_end, 2);
    EXPECT_TRUE(ConvexInOrder(out, 4, normal)) << out[0] << out[1] << out[2] << out[3];
  }
}

TEST_F(SectionMeshEdgesTest, PlaneAcrossTheBodyCutsTheCornerLines) {
  const Box8 b = StraightBox(-100, 100, 20, 10);
  Point3d out[kSrectangle8SectionPoints];
  // Across the axis at x = 30: the rectangle of the four corner lines there.
  ASSERT_EQ(Section({30, 0, 0}, {1, 0, 0}, b, out), 4);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(out[k].x, 30, kSectionMeshEdgesEps);
    EXPECT_NEAR(std::fabs(out[k].y), 10, kSectionMeshEdgesEps);
    EXPECT_NEAR(std::fabs(out[k].z), 5, kSectionMeshEdgesEps);
  }
  EXPECT_TRUE(ConvexInOrder(out, 4, {1, 0, 0}));
  // Beyond the end and beside the body: nothing.
  EXPECT_EQ(Section({150, 0, 0}, {1, 0, 0}, b, out), 0);
  EXPECT_EQ(Section({0, 0, 50}, {0, 0, 1}, b, out), 0);
}

TEST_F(SectionMeshEdgesTest, FailedCornerLineLeavesTheOthersCut) {
  // Corner 3's joint cannot be formed: its edges and the end edges that
  // need it are missing, the rest of the section is still found.
  Box8 b = StraightBox(-100, 100, 20, 10);
  b.types[3] = 2;  // a corner of two parallel lines
  Point3d out[kSrectangle8SectionPoints];
  // Across the axis: lines 0, 1 and 2 only.
  ASSERT_EQ(Section({30, 0, 0}, {1, 0, 0}, b, out), 3);
  // Through the axis, horizontally: of the end edges only 0-1 (at y = +10)
  // crosses z = 0 and still has both its lines; 2-3 and 3-0 are gone.
  ASSERT_EQ(Section({0, 0, 0}, {0, 0, 1}, b, out), 2);
  for (int k = 0; k < 2; ++k) EXPECT_NEAR(out[k].y, 10, kSectionMeshEdgesEps);
}

// ---- Line and segment ------------------------------------------------------

TEST_F(SectionMeshEdgesTest, LineMeetsTheFacesItCrosses) {
  const Box8 b = StraightBox(-100, 100, 20, 10);
  struct Case {
    const char* what;
    Point3d l, d;
    std::vector<Point3d> hits;
  } const cases[] = {
      {"across the width", {0, -50, 3}, {0, 1, 0}, {{0, -10, 3}, {0, 10, 3}}},
      {"across the height", {40, 2, -30}, {0, 0, 1}, {{40, 2, -5}, {40, 2, 5}}},
      {"slanted in the plane of the width", {0, 0, 1}, Unit({1, 1, 0}), {{-10, -10, 1}, {10, 10, 1}}},
      {"along the axis, through both ends", {-300, 1, 2}, {1, 0, 0}, {{-100, 1, 2}, {100, 1, 2}}},
      {"beside the body", {0, -50, 30}, {0, 1, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Point3d hits[kSrectangle8SectionPoints];
    const int n = LineVsSrectangle8Section(c.l, c.d, b.p0, b.u0, b.v0, b.w0, b.h0, b.p1, b.u1, b.v1, b.w1, b.h1,
                                           b.radii, b.types, b.dirs, hits);
    ASSERT_EQ(n, static_cast<int>(c.hits.size()));
    for (const Point3d& want : c.hits) {
      bool found = false;
      for (int k = 0; k < n; ++k) found = found || geomtest::Dist(want, hits[k]) < 1e-6;
      EXPECT_TRUE(found) << "missing " << want;
    }
  }
}

TEST_F(SectionMeshEdgesTest, SegmentTouchesOnlyWhereItReachesAFace) {
  const Box8 b = StraightBox(-100, 100, 20, 10);
  struct Case {
    const char* what;
    Point3d s0, s1;
    int want;
  } const cases[] = {
      {"through the body", {0, -50, 3}, {0, 50, 3}, 1},
      {"ending on a face", {0, -50, 3}, {0, -10, 3}, 1},
      {"stopping 0.002 short of a face", {0, -50, 3}, {0, -10.002, 3}, 0},
      {"wholly inside", {-20, -5, 1}, {30, 5, -2}, 0},
      {"from inside out through the end", {90, 0, 0}, {120, 0, 0}, 1},
      {"beside the body", {0, -50, 30}, {0, 50, 30}, 0},
      {"zero length", {0, -10, 3}, {0, -10, 3}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SegmentTest(c.s0, c.s1, b), c.want);
  }
}

TEST_F(SectionMeshEdgesTest, SegmentMeetsTheSecondLegOfABentBox) {
  // Both legs of an L-shaped box (corner joints on all four lines) are
  // found; the space inside the L is not part of the body.
  Box8 b = StraightBox(0, 0, 20, 10);
  b.p1 = {100, 100, 0};
  b.u1 = {0, 1, 0};
  b.v1 = {-1, 0, 0};
  for (int i = 0; i < 4; ++i) {
    b.types[i] = 2;
    b.dirs[i] = {1, 0, 0};
    b.dirs[4 + i] = {0, 1, 0};
  }
  EXPECT_EQ(SegmentTest({50, -30, 0}, {50, 30, 0}, b), 1);    // across leg 1
  EXPECT_EQ(SegmentTest({70, 60, 0}, {130, 60, 0}, b), 1);    // across leg 2
  EXPECT_EQ(SegmentTest({40, 40, -20}, {40, 40, 20}, b), 0);  // inside the L
}

// ---- Mesh-edge loops -------------------------------------------------------

// The second bodies of the loops, all along x through the origin.
const Box8 kBox8 = StraightBox(-100, 100, 20, 20);
const double kRadii4[4] = {0, 0, 0, 0};
const int kTypes4[4] = {1, 1, 1, 1};

int VsSrectangle8(const Tube& t) {
  const Box8& b = kBox8;
  return SectionMeshVsSrectangle8(t.p0, t.d0, t.v0, t.r0, t.p1, t.d1, nullptr, t.r1, t.a0, t.a1, t.fan, t.joint_param,
                                  t.joint_type, b.p0, b.u0, b.v0, b.w0, b.h0, b.p1, b.u1, b.v1, b.w1, b.h1, b.radii,
                                  b.types, b.dirs);
}

int VsSrectangle2(const Tube& t) {
  return SectionMeshVsSrectangle2(t.p0, t.d0, t.v0, t.r0, t.p1, t.d1, nullptr, t.r1, t.a0, t.a1, t.fan, t.joint_param,
                                  t.joint_type, {-100, 0, 0}, {1, 0, 0}, {0, 1, 0}, 20, 20, {100, 0, 0}, {1, 0, 0},
                                  {0, 1, 0}, 20, 20, kRadii4, kTypes4);
}

int VsSpolygon2(const Tube& t) {
  // A hexagon of circumradius 15 (inradius 13).
  return SectionMeshVsSpolygon2(t.p0, t.d0, t.v0, t.r0, t.p1, t.d1, nullptr, t.r1, t.a0, t.a1, t.fan, t.joint_param,
                                t.joint_type, {-100, 0, 0}, {1, 0, 0}, {0, 1, 0}, 15, 6, {100, 0, 0}, {1, 0, 0},
                                {0, 1, 0}, 15, 6, 0, 1);
}

int VsSfan2(const Tube& t) {
  // A quarter fan of radius 20: y >= 0, z >= 0 within 20 of the x axis.
  return SectionMeshVsSfan2(t.p0, t.d0, t.v0, t.r0, t.p1, t.d1, nullptr, t.r1, t.a0, t.a1, t.fan, t.joint_param,
                            t.joint_type, {-100, 0, 0}, {1, 0, 0}, {0, 1, 0}, 20, {100, 0, 0}, {1, 0, 0}, {0, 1, 0}, 20,
                            0, 1.570796327, 1, 0, 1);
}

int VsSline2(const Tube& t) {
  // A flat band in the plane z = 0, |y| <= 2, from x = -50 to x = 50.
  const double radii[2] = {0, 0};
  const int types[2] = {1, 1};
  return SectionMeshVsSline2(t.p0, t.d0, t.v0, t.r0, t.p1, t.d1, nullptr, t.r1, t.a0, t.a1, t.fan, t.joint_param,
                             t.joint_type, {-50, 0, 0}, {1, 0, 0}, {0, 1, 0}, 4, {50, 0, 0}, {1, 0, 0}, {0, 1, 0}, 4,
                             radii, types);
}

TEST_F(SectionMeshEdgesTest, LoopsFindTheEdgesThatCrossTheSecondBody) {
  struct Loop {
    const char* what;
    int (*run)(const Tube&);
    bool tests_inside;  // the second body has a volume the tube can sit in
  } const loops[] = {
      {"srectangle8", VsSrectangle8, true}, {"srectangle2", VsSrectangle2, true},
      {"spolygon2", VsSpolygon2, true},     {"sfan2", VsSfan2, false},
      {"sline2", VsSline2, false},
  };
  Tube bad = VerticalTube(0, 1, -50, 50, 3);
  bad.joint_type = 0;
  for (const Loop& loop : loops) {
    SCOPED_TRACE(loop.what);
    // A tube along z through the second body: its generator lines cross
    // the body's surface.
    EXPECT_EQ(loop.run(VerticalTube(0, 1, -50, 50, 3)), 1);
    // The same tube beside the body.
    EXPECT_EQ(loop.run(VerticalTube(0, -60, -50, 50, 3)), 0);
    // A short tube wholly inside the body: no edge meets its surface.
    if (loop.tests_inside) {
      EXPECT_EQ(loop.run(VerticalTube(0, 1, -5, 5, 3)), 0);
    }
    // A first body that cannot be meshed, before any test.
    EXPECT_EQ(loop.run(bad), -1);
  }
}

TEST_F(SectionMeshEdgesTest, BandThroughTheWallIsFoundByTheSecondTest) {
  // The band (z = 0, |y| <= 2) crosses the tube's wall between the tube's
  // vertical generator lines; none of them meets the band's outline, so the
  // band's own segment test finds nothing along the edges ...
  const Tube t = VerticalTube(0, 0, -50, 50, 10);
  int counts[kMeshStride] = {};
  int lines = 0;
  ASSERT_EQ(BuildSectionMesh(t.p0, t.d0, t.v0, t.r0, t.p1, t.d1, nullptr, t.r1, t.a0, t.a1, t.fan, t.joint_param,
                             t.joint_type, SectionMesh, &lines, counts),
            0);
  const std::vector<Point3d> mesh(SectionMesh, SectionMesh + kMeshPoints);
  const double radii[2] = {0, 0};
  const int types[2] = {1, 1};
  for (int i = 0; i < lines; ++i) {
    for (int k = 0; k + 1 < counts[i]; ++k) {
      ASSERT_LT(SegmentVsSline2Section(*MeshPoint(mesh.data(), k, i), *MeshPoint(mesh.data(), k + 1, i), {-50, 0, 0},
                                       {1, 0, 0}, {0, 1, 0}, 4, {50, 0, 0}, {1, 0, 0}, {0, 1, 0}, 4, radii, types),
                1)
          << "line " << i;
    }
  }
  // ... but its cut across the bend plane through an edge crosses the wall.
  EXPECT_EQ(VsSline2(t), 1);
  // A band that ends before it reaches the wall is not found.
  EXPECT_EQ(SectionMeshVsSline2(t.p0, t.d0, t.v0, t.r0, t.p1, t.d1, nullptr, t.r1, t.a0, t.a1, t.fan, t.joint_param,
                                t.joint_type, {-50, 0, 0}, {1, 0, 0}, {0, 1, 0}, 4, {-20, 0, 0}, {1, 0, 0}, {0, 1, 0},
                                4, radii, types),
            0);
}

TEST_F(SectionMeshEdgesTest, BentFirstBodyIsWalkedOnItsOwnCopy) {
  // A bend of radius 30 from a leg along x (y = 60) to a leg along y
  // (x = 0, from y = 90 on). Only the last rings of the second leg reach
  // the second bodies, which lie across x = 0 at y = 150: the walk must
  // still see the first body's edges after the spolygon2 test has rebuilt
  // the shared section mesh with its own corner lines, many times over.
  Tube t;
  t.p0 = {-150, 60, 0};
  t.d0 = {1, 0, 0};
  t.v0 = {0, 1, 0};
  t.r0 = 4;
  t.p1 = {0, 200, 0};
  t.d1 = {0, 1, 0};
  t.r1 = 4;
  t.joint_type = 4;
  t.joint_param = 30;
  for (const double x : {0.0, 100.0}) {
    SCOPED_TRACE("second bodies at x = " + std::to_string(x));
    const int want = x == 0.0 ? 1 : 0;
    EXPECT_EQ(SectionMeshVsSpolygon2(t.p0, t.d0, t.v0, t.r0, t.p1, t.d1, nullptr, t.r1, t.a0, t.a1, t.fan,
                                     t.joint_param, t.joint_type, {x - 20, 150, 0}, {1, 0, 0}, {0, 1, 0}, 15, 6,
                                     {x + 20, 150, 0}, {1, 0, 0}, {0, 1, 0}, 15, 6, 0, 1),
              want);
    Box8 b = StraightBox(x - 20, x + 20, 30, 30);
    b.p0.y = b.p1.y = 150;
    EXPECT_EQ(SectionMeshVsSrectangle8(t.p0, t.d0, t.v0, t.r0, t.p1, t.d1, nullptr, t.r1, t.a0, t.a1, t.fan,
                                       t.joint_param, t.joint_type, b.p0, b.u0, b.v0, b.w0, b.h0, b.p1, b.u1, b.v1,
                                       b.w1, b.h1, b.radii, b.types, b.dirs),
              want);
  }
}

}  // namespace
