// Interference tests of swept arcs and swept circles, checked against the
// analytic solids: a contact must lie on both surfaces (the tube within the
// sag of its section chords), solids that are clearly apart give -1 and
// leave the contact alone, and the side flag tells a wall crossing from a
// touch at an end disc or a duct's end face.
#include "interference/arc_cylinder_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/kernel.h"
#include "geometry/meshes.h"
#include "geometry/tessellate.h"
#include "interference/facet_kernel.h"
#include "interference/layer_reset.h"
#include "interference/straight_tests.h"
#include "store/primitives.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/interference/interference_test_support.h"

namespace {

using namespace geomtest;

const Point3d kUnset{1e9, 1e9, 1e9};
// Largest distance of a chord of a 50-radius ring of 28 segments (the
// default settings) from its circle, with some room.
constexpr double kSag50 = 0.35;

// A straight cylinder of radius 50 along +x from the origin to (200, 0, 0).
CircleSolidGroup Tube(double r = 50.0) {
  CircleSolidGroup g{};
  g.o[0] = {0, 0, 0};
  g.o[1] = {200, 0, 0};
  g.x[0] = g.x[1] = {0, 1, 0};
  g.z[0] = g.z[1] = {1, 0, 0};
  g.r[0] = g.r[1] = r;
  g.bend = 0;
  g.joint = 1;
  return g;
}

// The same path as an arc section. Angle 0 lies along +y and pi/2 along +z
// (unit(z x x)), so 0 .. pi is the upper half-pipe.
ArcSolidGroup HalfPipe(double start = 0.0, double end = kPi) {
  ArcSolidGroup g{};
  const CircleSolidGroup t = Tube();
  for (int e = 0; e < 2; ++e) {
    g.o[e] = t.o[e];
    g.x[e] = t.x[e];
    g.z[e] = t.z[e];
    g.r[e] = t.r[e];
  }
  g.start = start;
  g.end = end;
  g.bend = 0;
  g.joint = 1;
  return g;
}

// A straight ribbon from `from` to `to` whose section line runs along
// `across` with the given width.
Sline2Group Ribbon(const Point3d& from, const Point3d& to, const Point3d& across, double w) {
  Sline2Group g{};
  g.o[0] = from;
  g.o[1] = to;
  g.x[0] = g.x[1] = across;
  g.z[0] = g.z[1] = Unit(Sub(to, from));
  g.w[0] = g.w[1] = w;
  g.r[0] = g.r[1] = 0;
  g.l[0] = g.l[1] = 1;
  return g;
}

RectSolidGroup Duct(const Point3d& from, const Point3d& to, const Point3d& across, double w, double h) {
  return interferencetest::StraightDuct(from, to, across, w, h);
}

CornerDirections AlongAxis(const RectSolidGroup& g) {
  CornerDirections v{};
  for (int e = 0; e < 2; ++e) {
    for (int k = 0; k < 4; ++k) v.v[e][k] = g.z[e];
  }
  return v;
}

PolygonSolidGroup PolygonDuct(const Point3d& from, const Point3d& to, const Point3d& across, double r, int n) {
  PolygonSolidGroup g{};
  g.o[0] = from;
  g.o[1] = to;
  g.x[0] = g.x[1] = across;
  g.z[0] = g.z[1] = Unit(Sub(to, from));
  g.r[0] = g.r[1] = r;
  g.n[0] = g.n[1] = n;
  g.bend = 0;
  g.joint = 1;
  return g;
}

RectGroup FlatRect(const Point3d& o, const Point3d& x, const Point3d& z, double w, double h) {
  return RectGroup{o, x, z, w, h};
}

// Distance of p from the x axis (the tube's axis).
using interferencetest::AxisDistance;

// p lies on the straight tube's wall, within the sag of its chords.
void ExpectOnTubeWall(const Point3d& p, double r = 50.0) {
  EXPECT_LE(AxisDistance(p), r + 1e-6) << p;
  EXPECT_GE(AxisDistance(p), r - kSag50) << p;
  EXPECT_GE(p.x, -1e-6) << p;
  EXPECT_LE(p.x, 200 + 1e-6) << p;
}

class ArcCylinderTestsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetInterferenceLayer(); }
  void TearDown() override { ResetInterferenceLayer(); }
};

// ---- Groups from records -----------------------------------------------------

TEST_F(ArcCylinderTestsTest, GroupsFromRecordsConvertDegreesAndReduceOnRequest) {
  SArc2 arc{};
  for (int e = 0; e < 2; ++e) {
    arc.s[e].o[0] = 10.0 * e;
    arc.s[e].x[1] = 1.0;
    arc.s[e].z[0] = 1.0;
    arc.s[e].r[0] = 25.0 + e;
    arc.s[e].r[1] = 99.0;  // never read
    arc.s[e].s = 500.0;    // s[1]'s angles are not read
    arc.s[e].e = 500.0;
  }
  arc.s[0].s = -90.0;
  arc.s[0].e = 450.0;
  arc.l = 4;
  arc.r = 120.0;

  const ArcSolidGroup raw = ArcSolidGroupFromRecord(arc, false);
  EXPECT_DOUBLE_EQ(raw.start, -90.0 * kPi / 180.0);
  EXPECT_DOUBLE_EQ(raw.end, 450.0 * kPi / 180.0);
  EXPECT_DOUBLE_EQ(raw.r[0], 25.0);
  EXPECT_DOUBLE_EQ(raw.r[1], 26.0);
  EXPECT_DOUBLE_EQ(raw.bend, 120.0);
  EXPECT_EQ(raw.joint, 4);
  ExpectPointNear({10, 0, 0}, raw.o[1]);

  const ArcSolidGroup reduced = ArcSolidGroupFromRecord(arc, true);
  EXPECT_NEAR(reduced.start, 3.0 * kHalfPi, 1e-9);
  EXPECT_NEAR(reduced.end, kHalfPi, 1e-9);

  SCircle2 tube{};
  for (int e = 0; e < 2; ++e) {
    tube.s[e].o[2] = 5.0 * e;
    tube.s[e].x[0] = 1.0;
    tube.s[e].z[2] = 1.0;
    tube.s[e].r[0] = 40.0;
    tube.s[e].r[1] = 77.0;
  }
  tube.l = 3;
  tube.r = 0.0;
  const CircleSolidGroup c = CircleSolidGroupFromRecord(tube);
  EXPECT_DOUBLE_EQ(c.r[1], 40.0);
  EXPECT_EQ(c.joint, 3);
  ExpectPointNear({0, 0, 5}, c.o[1]);
  ExpectPointNear({0, 0, 1}, c.z[0]);
}

// ---- Section meshes --------------------------------------------------------------

TEST_F(ArcCylinderTestsTest, TubeMeshIsAClosedRingPerStationSizedByTheSettings) {
  struct Case {
    double chord;
    int columns;  // 2 pi 50 / chord, cut to a multiple of 4, plus 1
  } cases[] = {{10.0, 29}, {5.0, 61}, {1000.0, 9}};
  for (const Case& c : cases) {
    TessellationSettings tessellation;
    tessellation.chordLength = c.chord;
    int rows[kMeshStride];
    const int columns = MeshCircleSolid(Tube(), tessellation, KernelWorkMesh, rows);
    ASSERT_EQ(columns, c.columns) << "chord " << c.chord;
    for (int col = 0; col < columns; ++col) {
      ASSERT_EQ(rows[col], 2);
      for (int s = 0; s < 2; ++s) {
        const Point3d& p = *MeshPoint(KernelWorkMesh, s, col);
        EXPECT_NEAR(AxisDistance(p), 50.0, 1e-6);
        EXPECT_NEAR(p.x, 200.0 * s, 1e-6);
      }
    }
    ExpectPointNear(*MeshPoint(KernelWorkMesh, 0, 0), *MeshPoint(KernelWorkMesh, 0, columns - 1), 1e-6);
  }
}

TEST_F(ArcCylinderTestsTest, TubeStoredBackwardsIsMeshedFromItsFirstEnd) {
  CircleSolidGroup g = Tube();
  // The same tube with its ends stored the other way round: the directions
  // still run from o[0] to o[1] in the path's sense, so o[1] comes first.
  g.o[0] = {200, 0, 0};
  g.o[1] = {0, 0, 0};
  int rows[kMeshStride];
  const int columns = MeshCircleSolid(g, TessellationSettings{}, KernelWorkMesh, rows);
  ASSERT_GT(columns, 0);
  EXPECT_NEAR(MeshPoint(KernelWorkMesh, 0, 0)->x, 0.0, 1e-6);
  EXPECT_NEAR(MeshPoint(KernelWorkMesh, 1, 0)->x, 200.0, 1e-6);
}

TEST_F(ArcCylinderTestsTest, ArcMeshCoversItsSweepOnly) {
  struct Case {
    const char* name;
    double start, end;
    double min_angle, max_angle;  // polar angle atan2(z, y), degrees
  } cases[] = {
      {"upper half", 0.0, kPi, 0.0, 180.0},
      {"quarter", kHalfPi, kPi, 90.0, 180.0},
      // Start above end: through angle 0, from 315 to 45 degrees.
      {"wraps through 0", 7 * kPi / 4, kPi / 4, -45.0, 45.0},
      // More than a full turn is reduced by whole turns: 0 to 90 degrees.
      {"beyond a turn", 0.0, k2Pi + kHalfPi, 0.0, 90.0},
  };
  for (const Case& c : cases) {
    int rows[kMeshStride];
    const int columns = MeshArcSolid(HalfPipe(c.start, c.end), TessellationSettings{}, KernelWorkMesh, rows);
    ASSERT_GE(columns, 2) << c.name;
    double lo = 1e9, hi = -1e9;
    for (int col = 0; col < columns; ++col) {
      for (int s = 0; s < rows[col]; ++s) {
        const Point3d& p = *MeshPoint(KernelWorkMesh, s, col);
        EXPECT_NEAR(AxisDistance(p), 50.0, 1e-6) << c.name;
        // Polar angle about the axis from +y towards +z, in [-90, 270).
        double a = std::atan2(p.z, p.y) * 180.0 / kPi;
        if (a < -90.0) a += 360.0;
        lo = std::min(lo, a);
        hi = std::max(hi, a);
      }
    }
    EXPECT_NEAR(lo, c.min_angle, 1e-3) << c.name;
    EXPECT_NEAR(hi, c.max_angle, 1e-3) << c.name;
  }
}

TEST_F(ArcCylinderTestsTest, MeshThatCannotBeBuiltHasNoColumns) {
  CircleSolidGroup g = Tube();
  g.r[0] = g.r[1] = 0.0;
  int rows[kMeshStride];
  EXPECT_EQ(MeshCircleSolid(g, TessellationSettings{}, KernelWorkMesh, rows), 0);
  MeshQuadWalker w;
  StartMeshQuadWalker(&w, KernelWorkMesh, 0, rows, nullptr);
  MeshQuad q;
  EXPECT_FALSE(NextMeshQuad(&w, &q));
}

// ---- Mesh quads ------------------------------------------------------------------

class ArcCylinderTestsQuadTest : public ArcCylinderTestsTest {
 protected:
  // Point (s, c) of the hand-made mesh is (c, s, 0).
  void SetUp() override {
    ArcCylinderTestsTest::SetUp();
    for (int s = 0; s < 4; ++s) {
      for (int c = 0; c < 4; ++c) *MeshPoint(mesh_.data(), s, c) = Point3d{1.0 * c, 1.0 * s, 0};
    }
  }
  static Point3d At(int s, int c) { return Point3d{1.0 * c, 1.0 * s, 0}; }

  std::vector<MeshQuad> Walk(int columns, const int* rows, int skip_after = -1) {
    MeshQuadWalker w;
    StartMeshQuadWalker(&w, mesh_.data(), columns, rows, nullptr);
    std::vector<MeshQuad> out;
    MeshQuad q;
    while (NextMeshQuad(&w, &q)) {
      EXPECT_EQ(q.p[4].x, q.p[0].x);
      out.push_back(q);
      if (static_cast<int>(out.size()) == skip_after) SkipMeshColumn(&w);
    }
    return out;
  }

  std::vector<Point3d> mesh_ = std::vector<Point3d>(kMeshPoints);
};

TEST_F(ArcCylinderTestsQuadTest, EqualColumnsGiveStationQuadsAndUnequalOnesJoinedQuads) {
  const int rows[3] = {3, 3, 2};
  const std::vector<MeshQuad> quads = Walk(3, rows);
  ASSERT_EQ(quads.size(), 4u);
  // Columns 0 and 1, stations 0-1 and 1-2.
  const Point3d expected[4][4] = {
      {At(0, 0), At(1, 0), At(1, 1), At(0, 1)},
      {At(1, 0), At(2, 0), At(2, 1), At(1, 1)},
      // Columns 1 (3 stations) and 2 (2 stations) joined: column 2 becomes
      // its station 0 twice, then its last station.
      {At(0, 1), At(1, 1), At(0, 2), At(0, 2)},
      {At(1, 1), At(2, 1), At(1, 2), At(0, 2)},
  };
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(quads[k].joined, k >= 2) << "quad " << k;
    for (int i = 0; i < 4; ++i) ExpectPointNear(expected[k][i], quads[k].p[i]);
  }
}

TEST_F(ArcCylinderTestsQuadTest, ColumnsOfFewerThanTwoStationsGiveNoQuads) {
  const int rows[3] = {3, 1, 3};
  EXPECT_TRUE(Walk(3, rows).empty());
}

TEST_F(ArcCylinderTestsQuadTest, SkippingAColumnGoesOnWithTheNextPair) {
  const int rows[3] = {4, 4, 4};
  const std::vector<MeshQuad> quads = Walk(3, rows, 1);
  ASSERT_EQ(quads.size(), 4u);  // 1 of the first pair, all 3 of the second
  ExpectPointNear(At(0, 1), quads[1].p[0]);
}

// ---- Tests against sampled solids ------------------------------------------------

TEST_F(ArcCylinderTestsTest, RibbonThroughTheTubeWallMeetsOnTheWall) {
  const Sline2Group ribbon = Ribbon({100, 0, -100}, {100, 0, 100}, {0, 1, 0}, 40);
  for (const bool with_flag : {false, true}) {
    int flag = -5;
    Point3d hit = kUnset;
    ASSERT_EQ(IntersectScircle2Sline2(ribbon, Tube(), &hit, with_flag ? &flag : nullptr, TessellationSettings{}), 0);
    ExpectOnTubeWall(hit);
    EXPECT_NEAR(hit.x, 100.0, 1e-6);
    EXPECT_EQ(flag, with_flag ? 1 : -5);
  }
}

TEST_F(ArcCylinderTestsTest, RibbonInsideTheTubeMeetsOnlyItsEndDisc) {
  // Lies in the plane y = 0 within |z| <= 20, crossing the end disc at x = 0.
  const Sline2Group ribbon = Ribbon({-50, 0, 0}, {50, 0, 0}, {0, 0, 1}, 40);
  Point3d hit = kUnset;
  ASSERT_EQ(IntersectScircle2Sline2(ribbon, Tube(), &hit, nullptr, TessellationSettings{}), 0);
  EXPECT_NEAR(hit.x, 0.0, 1e-6);
  EXPECT_LE(AxisDistance(hit), 20.0 + 1e-6);

  int flag = -5;
  hit = kUnset;
  ASSERT_EQ(IntersectScircle2Sline2(ribbon, Tube(), &hit, &flag, TessellationSettings{}), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_NEAR(hit.x, 0.0, 1e-6);
}

TEST_F(ArcCylinderTestsTest, WallContactOutranksAnEarlierDiscContact) {
  // A ribbon with a corner at (100, 0, 0): its first leg runs inside the
  // tube through the end disc, its second leg rises through the wall.
  Sline2Group ribbon = Ribbon({-50, 0, 0}, {100, 0, 150}, {0, 1, 0}, 20);
  ribbon.z[0] = {1, 0, 0};
  ribbon.z[1] = {0, 0, 1};
  ribbon.l[0] = ribbon.l[1] = 2;

  Point3d hit = kUnset;
  ASSERT_EQ(IntersectScircle2Sline2(ribbon, Tube(), &hit, nullptr, TessellationSettings{}), 0);
  EXPECT_NEAR(hit.x, 0.0, 1e-6) << "without a flag the first contact, on the disc, ends the test";

  int flag = -5;
  hit = kUnset;
  ASSERT_EQ(IntersectScircle2Sline2(ribbon, Tube(), &hit, &flag, TessellationSettings{}), 0);
  EXPECT_EQ(flag, 1);
  ExpectOnTubeWall(hit);
  EXPECT_NEAR(hit.x, 100.0, 1e-6);

  // A box standing on the tube's crown, as an srectangle8.
  const RectSolidGroup post = Duct({100, 0, 0}, {100, 0, 100}, {1, 0, 0}, 20, 20);
  flag = -5;
  hit = kUnset;
  ASSERT_EQ(IntersectSrectangle8Scircle2(post, AlongAxis(post), Tube(), &hit, &flag, TessellationSettings{}), 0);
  EXPECT_EQ(flag, 1);
  ExpectOnTubeWall(hit);
}

TEST_F(ArcCylinderTestsTest, SolidsClearOfTheTubeAreApartAndLeaveTheContact) {
  const Sline2Group ribbon = Ribbon({100, 80, -100}, {100, 80, 100}, {0, 1, 0}, 40);
  const RectSolidGroup box = Duct({100, 0, 60}, {100, 0, 160}, {1, 0, 0}, 20, 20);
  const PolygonSolidGroup poly = PolygonDuct({260, 0, -100}, {260, 0, 100}, {1, 0, 0}, 30, 6);
  const RectGroup rect = FlatRect({300, 0, 0}, {0, 1, 0}, {1, 0, 0}, 200, 200);
  int flag = -5;
  Point3d hit = kUnset;
  EXPECT_EQ(IntersectScircle2Sline2(ribbon, Tube(), &hit, &flag, TessellationSettings{}), -1);
  EXPECT_EQ(IntersectSarc2Sline2(ribbon, HalfPipe(), &hit, TessellationSettings{}), -1);
  EXPECT_EQ(IntersectSrectangle8Scircle2(box, AlongAxis(box), Tube(), &hit, &flag, TessellationSettings{}), -1);
  EXPECT_EQ(IntersectSrectangle8Sarc2(box, AlongAxis(box), HalfPipe(), &hit, TessellationSettings{}), -1);
  EXPECT_EQ(IntersectSarc2Srectangle2(box, HalfPipe(), &hit, &flag, TessellationSettings{}), -1);
  EXPECT_EQ(IntersectScircle2Spolygon2(poly, Tube(), &hit, &flag, TessellationSettings{}), -1);
  EXPECT_EQ(IntersectSarc2Spolygon2(poly, HalfPipe(), &hit, TessellationSettings{}), -1);
  EXPECT_EQ(IntersectSrectangleScircle2(rect, Tube(), &hit, &flag, TessellationSettings{}), -1);
  EXPECT_EQ(IntersectSrectangleSarc2(rect, HalfPipe(), &hit, TessellationSettings{}), -1);
  ExpectPointNear(kUnset, hit);
}

TEST_F(ArcCylinderTestsTest, HalfPipeMeetsOnlyWhatCrossesItsSweep) {
  struct Case {
    const char* name;
    double z_from, z_to;  // a vertical ribbon at x = 100 spanning these heights
    int expected;
  } cases[] = {
      {"through the upper half", 10, 100, 0},
      {"through the missing lower half", -100, -10, -1},
      {"through both", -100, 100, 0},
  };
  for (const Case& c : cases) {
    const Sline2Group ribbon = Ribbon({100, 0, c.z_from}, {100, 0, c.z_to}, {0, 1, 0}, 40);
    Point3d hit = kUnset;
    ASSERT_EQ(IntersectSarc2Sline2(ribbon, HalfPipe(), &hit, TessellationSettings{}), c.expected) << c.name;
    if (c.expected == 0) {
      ExpectOnTubeWall(hit);
      EXPECT_GT(hit.z, 0.0) << c.name;
    }
  }
}

TEST_F(ArcCylinderTestsTest, PolygonDuctAcrossTheTube) {
  struct Case {
    int n;
    int expected;
  } cases[] = {{6, 0}, {300, 0}, {0, -1}, {2, -1}, {-4, -1}};
  for (const Case& c : cases) {
    const PolygonSolidGroup poly = PolygonDuct({100, 0, -100}, {100, 0, 100}, {1, 0, 0}, 15, c.n);
    int flag = -5;
    Point3d hit = kUnset;
    ASSERT_EQ(IntersectScircle2Spolygon2(poly, Tube(), &hit, &flag, TessellationSettings{}), c.expected) << "n " << c.n;
    if (c.expected == 0) {
      EXPECT_EQ(flag, 1);
      ExpectOnTubeWall(hit);
    }
    hit = kUnset;
    ASSERT_EQ(IntersectSarc2Spolygon2(poly, HalfPipe(), &hit, TessellationSettings{}), c.expected) << "n " << c.n;
    if (c.expected == 0) ExpectOnTubeWall(hit);
  }
}

TEST_F(ArcCylinderTestsTest, HalfPipeAgainstADuctTellsAnEndFaceFromASide) {
  // A large duct swallowing the half-pipe's end: the arc wall passes only
  // through the duct's end face at x = 150.
  const RectSolidGroup swallow = Duct({150, 0, 0}, {400, 0, 0}, {0, 1, 0}, 300, 300);
  int flag = -5;
  Point3d hit = kUnset;
  ASSERT_EQ(IntersectSarc2Srectangle2(swallow, HalfPipe(), &hit, &flag, TessellationSettings{}), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_NEAR(hit.x, 150.0, 1e-6);
  ExpectOnTubeWall(hit);
  // Without the flag the end face is a contact like any other.
  hit = kUnset;
  ASSERT_EQ(IntersectSarc2Srectangle2(swallow, HalfPipe(), &hit, nullptr, TessellationSettings{}), 0);
  EXPECT_NEAR(hit.x, 150.0, 1e-6);

  // A thin duct standing on the half-pipe's crown crosses it with its sides.
  const RectSolidGroup post = Duct({100, 0, 0}, {100, 0, 100}, {1, 0, 0}, 20, 20);
  flag = -5;
  ASSERT_EQ(IntersectSarc2Srectangle2(post, HalfPipe(), &hit, &flag, TessellationSettings{}), 0);
  EXPECT_EQ(flag, 1);
  ExpectOnTubeWall(hit);

  // The same duct as an srectangle8 with its corners running along the axis.
  hit = kUnset;
  ASSERT_EQ(IntersectSrectangle8Sarc2(post, AlongAxis(post), HalfPipe(), &hit, TessellationSettings{}), 0);
  ExpectOnTubeWall(hit);
}

TEST_F(ArcCylinderTestsTest, FlatRectangleAgainstTheTube) {
  struct Case {
    const char* name;
    RectGroup rect;
    int flag;      // side flag after the test
    bool on_wall;  // else on the end disc at x = 0
  } cases[] = {
      // Across the tube at x = 100: y in [-20, 20], z in [-100, 100].
      {"across the wall", FlatRect({100, 0, 0}, {0, 1, 0}, {1, 0, 0}, 40, 200), 1, true},
      // In the plane y = 0 inside the tube, through the end disc only.
      {"through the end disc", FlatRect({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 40, 20), 0, false},
  };
  for (const Case& c : cases) {
    int flag = -5;
    Point3d hit = kUnset;
    ASSERT_EQ(IntersectSrectangleScircle2(c.rect, Tube(), &hit, &flag, TessellationSettings{}), 0) << c.name;
    EXPECT_EQ(flag, c.flag) << c.name;
    if (c.on_wall) {
      ExpectOnTubeWall(hit);
    } else {
      EXPECT_NEAR(hit.x, 0.0, 1e-6) << c.name;
      EXPECT_LE(AxisDistance(hit), 50.0) << c.name;
    }
  }
  // The rectangle across the half-pipe meets its upper half only.
  Point3d hit = kUnset;
  ASSERT_EQ(IntersectSrectangleSarc2(cases[0].rect, HalfPipe(), &hit, TessellationSettings{}), 0);
  ExpectOnTubeWall(hit);
  EXPECT_GT(hit.z, 0.0);
  const RectGroup low = FlatRect({100, 0, -60}, {0, 1, 0}, {1, 0, 0}, 40, 80);
  EXPECT_EQ(IntersectSrectangleSarc2(low, HalfPipe(), &hit, TessellationSettings{}), -1);
}

// ---- Two meshed solids -----------------------------------------------------------

TEST_F(ArcCylinderTestsTest, CrossingHalfPipesMeetWhereBothSurfacesAre) {
  // Arc 2 runs along y through x = 100; x = -x makes 0 .. pi its upper half.
  ArcSolidGroup across{};
  across.o[0] = {100, -100, 0};
  across.o[1] = {100, 100, 0};
  across.x[0] = across.x[1] = {-1, 0, 0};
  across.z[0] = across.z[1] = {0, 1, 0};
  across.r[0] = across.r[1] = 50;
  across.start = 0;
  across.end = kPi;
  across.joint = 1;

  Point3d hit = kUnset;
  ASSERT_EQ(IntersectSarc2Sarc2(HalfPipe(), across, &hit, TessellationSettings{}), 0);
  ExpectOnTubeWall(hit);
  EXPECT_LE(std::hypot(hit.x - 100, hit.z), 50.0 + 1e-6);
  EXPECT_GE(std::hypot(hit.x - 100, hit.z), 50.0 - kSag50);

  // The top quarter of one against the lower half of the other: apart.
  across.start = kPi;
  across.end = k2Pi;
  hit = kUnset;
  EXPECT_EQ(IntersectSarc2Sarc2(HalfPipe(kPi / 4, 3 * kPi / 4), across, &hit, TessellationSettings{}), -1);
  ExpectPointNear(kUnset, hit);
}

TEST_F(ArcCylinderTestsTest, HalfPipeAgainstATube) {
  CircleSolidGroup post{};
  post.o[0] = {100, 0, -100};
  post.o[1] = {100, 0, 100};
  post.x[0] = post.x[1] = {1, 0, 0};
  post.z[0] = post.z[1] = {0, 0, 1};
  post.r[0] = post.r[1] = 10;
  post.joint = 1;
  int flag = -5;
  Point3d hit = kUnset;
  ASSERT_EQ(IntersectScircle2Sarc2(HalfPipe(), post, &hit, &flag, TessellationSettings{}), 0);
  EXPECT_EQ(flag, 1);
  ExpectOnTubeWall(hit);
  EXPECT_GT(hit.z, 0.0);

  // A thin tube inside the half-pipe, poking out of its open end: its end
  // disc at x = 150 is crossed by nothing, and the arc reaches its wall
  // nowhere.
  CircleSolidGroup inner = Tube(10);
  inner.o[0] = {150, 0, 20};
  inner.o[1] = {300, 0, 20};
  flag = -5;
  hit = kUnset;
  EXPECT_EQ(IntersectScircle2Sarc2(HalfPipe(), inner, &hit, &flag, TessellationSettings{}), -1);
  ExpectPointNear(kUnset, hit);
}

TEST_F(ArcCylinderTestsTest, DiscOnlyContactOfAHalfPipeAndATube) {
  // A tube around the half-pipe's end: the arc crosses the tube's end disc
  // at x = 150 and nothing of its wall.
  CircleSolidGroup sleeve = Tube(80);
  sleeve.o[0] = {150, 0, 0};
  sleeve.o[1] = {300, 0, 0};
  Point3d hit = kUnset;
  ASSERT_EQ(IntersectScircle2Sarc2(HalfPipe(), sleeve, &hit, nullptr, TessellationSettings{}), 0);
  EXPECT_NEAR(hit.x, 150.0, 1e-6);
  int flag = -5;
  hit = kUnset;
  ASSERT_EQ(IntersectScircle2Sarc2(HalfPipe(), sleeve, &hit, &flag, TessellationSettings{}), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_NEAR(hit.x, 150.0, 1e-6);
  ExpectOnTubeWall(hit);
}

// ---- Bent solids -------------------------------------------------------------------

// A quarter bend from the origin along +x to (R, R, 0) along +y, centre
// (0, R, 0), tube radius 50.
CircleSolidGroup Bend(double bend_radius, int joint) {
  CircleSolidGroup g = Tube();
  g.o[1] = {200, 200, 0};
  g.z[1] = {0, 1, 0};
  g.x[1] = {-1, 0, 0};
  g.bend = bend_radius;
  g.joint = joint;
  return g;
}

TEST_F(ArcCylinderTestsTest, BentTubeIsSearchedAlongItsBend) {
  // A ribbon in the bend's radial plane at 45 degrees, through the path
  // point (R sin 45, R - R cos 45, 0): it crosses the tube's wall above and
  // below the path.
  const double s = std::sqrt(0.5);
  const Point3d at{200 * s, 200 - 200 * s, 0};
  const Sline2Group ribbon = Ribbon(Add(at, {0, 0, -100}), Add(at, {0, 0, 100}), {s, -s, 0}, 60);
  int flag = -5;
  Point3d hit = kUnset;
  ASSERT_EQ(IntersectScircle2Sline2(ribbon, Bend(200, 4), &hit, &flag, TessellationSettings{}), 0);
  EXPECT_EQ(flag, 1);
  // On the torus: 50 from the bend's centre circle of radius 200 about
  // (0, 200, 0), within the sag of section and path chords.
  const double radial = std::hypot(hit.x, hit.y - 200) - 200;
  EXPECT_NEAR(std::hypot(radial, hit.z), 50.0, 1.5) << hit;
}

TEST_F(ArcCylinderTestsTest, TightBendWithJoinedColumnsStillMeets) {
  // A bend radius below the tube radius folds the inner side: its columns
  // keep fewer stations than the outer ones.
  int rows[kMeshStride];
  const int columns = MeshCircleSolid(Bend(30, 4), TessellationSettings{}, KernelWorkMesh, rows);
  ASSERT_GT(columns, 2);
  bool unequal = false;
  for (int c = 0; c + 1 < columns; ++c) unequal = unequal || rows[c] != rows[c + 1];
  ASSERT_TRUE(unequal);

  // The bend of radius 30 sits in the corner (200, 0, 0), about the centre
  // (170, 30, 0). A flat rectangle in its radial plane at -50 degrees (off
  // the stations at every 22.5 degrees), from 50 to 110 off the centre: it
  // crosses the outer wall, 80 off the centre.
  const double a = -50.0 * kPi / 180.0;
  const Point3d radial{std::cos(a), std::sin(a), 0};
  const Point3d tangent{-std::sin(a), std::cos(a), 0};
  const RectGroup rect = FlatRect(Add({170, 30, 0}, Mul(radial, 80)), radial, tangent, 60, 40);
  Point3d hit = kUnset;
  ASSERT_EQ(IntersectSrectangleScircle2(rect, Bend(30, 4), &hit, nullptr, TessellationSettings{}), 0);
  const double off = std::hypot(hit.x - 170, hit.y - 30) - 30;
  EXPECT_NEAR(std::hypot(off, hit.z), 50.0, 1.5) << hit;
}

}  // namespace
