#include "interference/rect_circle_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "interference/layer_reset.h"
#include "store/primitives.h"
#include "tests/geometry/geometry_test_support.h"

namespace {

using geomtest::ExpectPointNear;

constexpr Point3d kX{1, 0, 0};
constexpr Point3d kY{0, 1, 0};
constexpr Point3d kZ{0, 0, 1};

// The transition piece of every test: a 200 x 100 rectangle end in the
// plane z = 0 (corners (+-100, +-50, 0)), a circle end of radius 50 about
// (0, 0, 300). Its corner triangle 0 is (100, -50, 0), (100, 50, 0),
// (50, 0, 300): cut by the plane z = 150 it is the segment x = 75,
// |y| <= 25, and every other side facet lies farther from the axis's x
// side there.
SrectcircleGroup Transition() {
  SrectcircleGroup g;
  g.o[0] = {0, 0, 0};
  g.x[0] = kX;
  g.z[0] = kZ;
  g.o[1] = {0, 0, 300};
  g.x[1] = kX;
  g.z[1] = kZ;
  g.r = 50;
  g.w = 200;
  g.h = 100;
  return g;
}

SrectcircleGroup Shifted(SrectcircleGroup g, const Point3d& d) {
  for (Point3d& o : g.o) o = geomtest::Add(o, d);
  return g;
}

RectGroup Rect(const Point3d& o, const Point3d& x, const Point3d& z, double w, double h) {
  return RectGroup{o, x, z, w, h};
}

// Straight solids along +x from x = x0 to x = x1 through (., y, z).
RectSolidGroup Duct(double x0, double x1, double y, double z, double w, double h) {
  RectSolidGroup g{};
  g.o[0] = {x0, y, z};
  g.o[1] = {x1, y, z};
  for (int e = 0; e < 2; ++e) {
    g.x[e] = kY;
    g.z[e] = kX;
    g.w[e] = w;
    g.h[e] = h;
  }
  for (int k = 0; k < 4; ++k) g.l[k] = 1;
  return g;
}

CircleSolidGroup Cylinder(const Point3d& a, const Point3d& b, const Point3d& axis, const Point3d& ref, double r) {
  CircleSolidGroup g{};
  g.o[0] = a;
  g.o[1] = b;
  for (int e = 0; e < 2; ++e) {
    g.x[e] = ref;
    g.z[e] = axis;
    g.r[e] = r;
  }
  g.joint = 1;
  return g;
}

class RectCircleTests : public ::testing::Test {
 protected:
  void SetUp() override { ResetInterferenceLayer(); }
  void TearDown() override { ResetInterferenceLayer(); }

  Point3d contact_{-999, -999, -999};
};

TEST_F(RectCircleTests, GroupFromRecordTakesRectangleThenCircle) {
  SRectCircle rec;
  std::memset(&rec, 0, sizeof rec);
  const double ro[3] = {1, 2, 3}, rx[3] = {0, 1, 0}, rz[3] = {0, 0, 1};
  const double co[3] = {4, 5, 6}, cx[3] = {1, 0, 0}, cz[3] = {0, 0, -1};
  std::memcpy(rec.r.o, ro, sizeof ro);
  std::memcpy(rec.r.x, rx, sizeof rx);
  std::memcpy(rec.r.z, rz, sizeof rz);
  rec.r.r[0] = 200;
  rec.r.r[1] = 100;
  std::memcpy(rec.c.o, co, sizeof co);
  std::memcpy(rec.c.x, cx, sizeof cx);
  std::memcpy(rec.c.z, cz, sizeof cz);
  rec.c.r[0] = 50;
  rec.c.r[1] = 7;
  const SrectcircleGroup g = SrectcircleGroupFromRecord(rec);
  ExpectPointNear({1, 2, 3}, g.o[0]);
  ExpectPointNear(kY, g.x[0]);
  ExpectPointNear({4, 5, 6}, g.o[1]);
  ExpectPointNear({0, 0, -1}, g.z[1]);
  EXPECT_EQ(g.w, 200);
  EXPECT_EQ(g.h, 100);
  EXPECT_EQ(g.r, 50);
}

// A flat rectangle against the transition: which face it crosses decides
// the contact.
TEST_F(RectCircleTests, FlatRectangleMeetsThroughSideAndCaps) {
  const SrectcircleGroup rc = Transition();
  struct Case {
    const char* name;
    RectGroup rect;
    int result;
    double contact_z;  // checked for a meeting
  };
  const Case cases[] = {
      // A small upright rectangle that pokes through the disc without reaching
      // the side surface: found by the disc test, on the disc.
      {"through disc", Rect({10, 0, 300}, kZ, kX, 20, 10), 0, 300},
      // The same through the rectangle cap: found by the cap's triangles.
      {"through rectangle cap", Rect({10, 0, 0}, kZ, kX, 20, 10), 0, 0},
      // A horizontal rectangle cutting the whole side at mid height.
      {"across the side", Rect({0, 0, 150}, kX, kZ, 400, 400), 0, 150},
      // Inside the solid, crossing no face: nothing meets.
      {"inside", Rect({0, 0, 150}, kX, kZ, 20, 20), -1, 0},
      {"beside", Rect({300, 0, 150}, kZ, kX, 100, 100), -1, 0},
      {"above the disc", Rect({0, 0, 320}, kX, kZ, 400, 400), -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Point3d at{-999, -999, -999};
    ASSERT_EQ(IntersectSrectcircleSrectangle(c.rect, rc, &at, TessellationSettings{}), c.result);
    if (c.result == 0) {
      EXPECT_NEAR(at.z, c.contact_z, 1e-6);
      EXPECT_LT(std::hypot(at.x, at.y), 120.0);
    }
  }
}

TEST_F(RectCircleTests, DiscAndRectangleCapContactsLieInsideTheirFaces) {
  const SrectcircleGroup rc = Transition();
  ASSERT_EQ(IntersectSrectcircleSrectangle(Rect({10, 0, 300}, kZ, kX, 20, 10), rc, &contact_, TessellationSettings{}),
            0);
  EXPECT_NEAR(contact_.x, 10, 1e-6);
  EXPECT_LE(std::fabs(contact_.y), 5 + 1e-6);
  ASSERT_EQ(IntersectSrectcircleSrectangle(Rect({-60, 30, 0}, kZ, kX, 20, 10), rc, &contact_, TessellationSettings{}),
            0);
  EXPECT_NEAR(contact_.x, -60, 1e-6);
  EXPECT_NEAR(contact_.z, 0, 1e-6);
}

TEST_F(RectCircleTests, CornerTriangleComesBeforeTheFans) {
  // The horizontal rectangle crosses corner triangle 0 and every fan; the
  // corner triangle is tested first. Its edge (100, 50, 0)-(50, 0, 300) is
  // cut first, at (75, 25, 150).
  const SrectcircleGroup rc = Transition();
  ASSERT_EQ(IntersectSrectcircleSrectangle(Rect({0, 0, 150}, kX, kZ, 400, 400), rc, &contact_, TessellationSettings{}),
            0);
  ExpectPointNear({75, 25, 150}, contact_, 1e-6);
}

TEST_F(RectCircleTests, FacetSetTakesTrianglesAndQuadsOnly) {
  const SrectcircleGroup rc = Transition();
  const Point3d tri[3] = {{-400, -400, 150}, {400, -400, 150}, {0, 400, 150}};
  ASSERT_EQ(IntersectSrectcircleFacetSet(rc, 3, tri, &contact_, TessellationSettings{}), 0);
  ExpectPointNear({75, 25, 150}, contact_, 1e-6);

  const Point3d quad[4] = {{-400, -400, 150}, {400, -400, 150}, {400, 400, 150}, {-400, 400, 150}};
  ASSERT_EQ(IntersectSrectcircleFacetSet(rc, 4, quad, &contact_, TessellationSettings{}), 0);
  ExpectPointNear({75, 25, 150}, contact_, 1e-6);

  // A triangle through the rectangle cap only.
  const Point3d low[3] = {{0, -10, -10}, {0, 10, -10}, {0, 0, 10}};
  ASSERT_EQ(IntersectSrectcircleFacetSet(rc, 3, low, &contact_, TessellationSettings{}), 0);
  EXPECT_NEAR(contact_.z, 0, 1e-6);

  // Five points would meet as a quad, but only 3 or 4 are facets.
  const Point3d five[5] = {quad[0], quad[1], quad[2], quad[3], quad[0]};
  contact_ = {-999, -999, -999};
  EXPECT_EQ(IntersectSrectcircleFacetSet(rc, 5, five, &contact_, TessellationSettings{}), -1);
  EXPECT_EQ(IntersectSrectcircleFacetSet(rc, 2, five, &contact_, TessellationSettings{}), -1);
  ExpectPointNear({-999, -999, -999}, contact_);

  const Point3d away[3] = {{500, 0, 0}, {600, 0, 0}, {500, 100, 0}};
  EXPECT_EQ(IntersectSrectcircleFacetSet(rc, 3, away, &contact_, TessellationSettings{}), -1);
}

TEST_F(RectCircleTests, DuctSideFlagTellsCapTouchFromCrossing) {
  const SrectcircleGroup rc = Transition();

  // A wide duct along z swallowing the lower half: its sides (|x|, |y| = 200)
  // miss the transition, only its top end rectangle (z = 150) cuts the side.
  RectSolidGroup sleeve{};
  sleeve.o[0] = {0, 0, -100};
  sleeve.o[1] = {0, 0, 150};
  for (int e = 0; e < 2; ++e) {
    sleeve.x[e] = kX;
    sleeve.z[e] = kZ;
    sleeve.w[e] = 400;
    sleeve.h[e] = 400;
  }
  for (int k = 0; k < 4; ++k) sleeve.l[k] = 1;

  int flag = -5;
  ASSERT_EQ(IntersectSrectangle2Srectcircle(rc, sleeve, &contact_, &flag, TessellationSettings{}), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_NEAR(contact_.z, 150, 1e-6);  // on the end rectangle
  // The cap's remaining tests run and the last contact is kept: that of the
  // last fan of quadrant 3, whose edge from Q0 to R0 is cut at (75, -25).
  ExpectPointNear({75, -25, 150}, contact_, 1e-6);

  // Without the flag a cap contact is final at once: the first one.
  ASSERT_EQ(IntersectSrectangle2Srectcircle(rc, sleeve, &contact_, nullptr, TessellationSettings{}), 0);
  ExpectPointNear({75, 25, 150}, contact_, 1e-6);

  // A slim duct through the side at mid height crosses it: flag 1.
  const RectSolidGroup through = Duct(-500, 500, 0, 150, 40, 40);
  flag = -5;
  ASSERT_EQ(IntersectSrectangle2Srectcircle(rc, through, &contact_, &flag, TessellationSettings{}), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_NEAR(std::fabs(contact_.y), 20, 1e-6);  // on a side face of the duct

  // Apart: -1 with the flag left at 1.
  flag = -5;
  EXPECT_EQ(
      IntersectSrectangle2Srectcircle(rc, Duct(-500, 500, 0, 500, 40, 40), &contact_, &flag, TessellationSettings{}),
      -1);
  EXPECT_EQ(flag, 1);
}

TEST_F(RectCircleTests, DuctJointType6IsBuiltAsACorner) {
  // An L-shaped duct: from (-500, 0, 150) along +x, then up along +z to
  // (0, 0, 1000) with its corner at (0, 0, 150) inside the transition. As
  // a corner (6 taken as 2) its horizontal leg crosses the side; straight
  // (type 1) the diagonal path from end to end misses the solid.
  RectSolidGroup g{};
  g.o[0] = {-500, 0, 150};
  g.o[1] = {0, 0, 1000};
  g.z[0] = kX;
  g.z[1] = kZ;
  g.x[0] = kY;
  g.x[1] = kY;
  for (int e = 0; e < 2; ++e) g.w[e] = g.h[e] = 20;
  for (int k = 0; k < 4; ++k) g.l[k] = 6;
  EXPECT_EQ(IntersectSrectangle2Srectcircle(Transition(), g, &contact_, nullptr, TessellationSettings{}), 0);
  for (int k = 0; k < 4; ++k) g.l[k] = 1;
  EXPECT_EQ(IntersectSrectangle2Srectcircle(Transition(), g, &contact_, nullptr, TessellationSettings{}), -1);
}

TEST_F(RectCircleTests, SweptSolidsThroughTheSide) {
  const SrectcircleGroup rc = Transition();

  // A ribbon across the side at mid height, 40 wide in y.
  Sline2Group ribbon{};
  ribbon.o[0] = {-500, 0, 150};
  ribbon.o[1] = {500, 0, 150};
  for (int e = 0; e < 2; ++e) {
    ribbon.x[e] = kY;
    ribbon.z[e] = kX;
    ribbon.w[e] = 40;
    ribbon.l[e] = 1;
  }
  ASSERT_EQ(IntersectSrectcircleSline2(ribbon, rc, &contact_, TessellationSettings{}), 0);
  EXPECT_NEAR(contact_.z, 150, 1e-6);
  Sline2Group high = ribbon;
  high.o[0].z = high.o[1].z = 400;
  EXPECT_EQ(IntersectSrectcircleSline2(high, rc, &contact_, TessellationSettings{}), -1);

  // A hexagonal duct of circumradius 20 along x at mid height.
  PolygonSolidGroup poly{};
  poly.o[0] = {-500, 0, 150};
  poly.o[1] = {500, 0, 150};
  for (int e = 0; e < 2; ++e) {
    poly.x[e] = kY;
    poly.z[e] = kX;
    poly.r[e] = 20;
    poly.n[e] = 6;
  }
  poly.joint = 1;
  ASSERT_EQ(IntersectSrectcircleSpolygon2(poly, rc, &contact_, TessellationSettings{}), 0);
  EXPECT_LE(geomtest::DistanceFromLine(contact_, {0, 0, 150}, kX), 20 + 1e-6);
  PolygonSolidGroup none = poly;
  none.n[0] = 0;  // no outline, nothing to meet
  EXPECT_EQ(IntersectSrectcircleSpolygon2(none, rc, &contact_, TessellationSettings{}), -1);
  PolygonSolidGroup apart = poly;
  apart.o[0].z = apart.o[1].z = 400;
  EXPECT_EQ(IntersectSrectcircleSpolygon2(apart, rc, &contact_, TessellationSettings{}), -1);
}

TEST_F(RectCircleTests, PolygonSolidThroughTheRectangleCap) {
  const SrectcircleGroup rc = Transition();
  auto hexagon = [](const Point3d& a, const Point3d& b, const Point3d& axis, const Point3d& ref) {
    PolygonSolidGroup g{};
    g.o[0] = a;
    g.o[1] = b;
    for (int e = 0; e < 2; ++e) {
      g.x[e] = ref;
      g.z[e] = axis;
      g.r[e] = 20;
      g.n[e] = 6;
    }
    g.joint = 1;
    return g;
  };

  // A short stub standing on the rectangle cap from below: its top cap
  // (z = 10) lies inside the solid, its side faces cross only the
  // rectangle cap, at the vertical edges of the hexagon.
  ASSERT_EQ(
      IntersectSrectcircleSpolygon2(hexagon({0, 0, -50}, {0, 0, 10}, kZ, kX), rc, &contact_, TessellationSettings{}),
      0);
  EXPECT_NEAR(contact_.z, 0, 1e-6);
  EXPECT_NEAR(std::hypot(contact_.x, contact_.y), 20, 1e-6);

  // A stub lying along x whose end cap (x = 0, a vertical hexagon with a
  // vertex at the top) cuts the rectangle cap: the cap fans of s[1] come
  // before the side strips, so the contact lies in the end cap's plane, on
  // the hexagon's vertical edge (|y| = 20 sin 60).
  ASSERT_EQ(
      IntersectSrectcircleSpolygon2(hexagon({-300, 0, 0}, {0, 0, 0}, kX, kZ), rc, &contact_, TessellationSettings{}),
      0);
  EXPECT_NEAR(contact_.x, 0, 1e-6);
  EXPECT_NEAR(contact_.z, 0, 1e-6);
  EXPECT_NEAR(std::fabs(contact_.y), 20 * std::sqrt(3.0) / 2, 1e-6);
}

TEST_F(RectCircleTests, CylinderAndArcMeshes) {
  const SrectcircleGroup rc = Transition();

  // A cylinder of radius 20 across the side at mid height.
  const CircleSolidGroup across = Cylinder({-500, 0, 150}, {500, 0, 150}, kX, kY, 20);
  ASSERT_EQ(IntersectSrectcircleScircle2(across, rc, &contact_, TessellationSettings{}), 0);
  const double d = geomtest::DistanceFromLine(contact_, {0, 0, 150}, kX);
  EXPECT_GT(d, 19);  // on the tube wall (a polygon inscribed in the circle)
  EXPECT_LE(d, 20 + 1e-6);

  // A cylinder that swallows the transition whole: no facet crosses and the
  // cylinder's end discs are not tested.
  const CircleSolidGroup around = Cylinder({0, 0, -100}, {0, 0, 400}, kZ, kX, 500);
  EXPECT_EQ(IntersectSrectcircleScircle2(around, rc, &contact_, TessellationSettings{}), -1);
  // The same cylinder with its end disc cutting through the solid: only the
  // (untested) disc would meet.
  const CircleSolidGroup cut = Cylinder({0, 0, -100}, {0, 0, 150}, kZ, kX, 500);
  EXPECT_EQ(IntersectSrectcircleScircle2(cut, rc, &contact_, TessellationSettings{}), -1);

  // The lower half of a tube (angles pi..2pi about +x from +y), radius 20,
  // across the side at mid height: its wall lies at z <= 150.
  ArcSolidGroup arc{};
  arc.o[0] = {-500, 0, 150};
  arc.o[1] = {500, 0, 150};
  for (int e = 0; e < 2; ++e) {
    arc.x[e] = kY;
    arc.z[e] = kX;
    arc.r[e] = 20;
  }
  arc.start = kPi;
  arc.end = 0;  // below the start: swept to 2pi
  arc.joint = 1;
  ASSERT_EQ(IntersectSrectcircleSarc2(arc, rc, &contact_, TessellationSettings{}), 0);
  EXPECT_LE(contact_.z, 150 + 1e-6);
  ArcSolidGroup away = arc;
  away.o[0].z = away.o[1].z = 500;
  EXPECT_EQ(IntersectSrectcircleSarc2(away, rc, &contact_, TessellationSettings{}), -1);
}

TEST_F(RectCircleTests, TwoTransitions) {
  const SrectcircleGroup a = Transition();
  struct Case {
    const char* name;
    SrectcircleGroup b;
    int result;
  };
  // Turned upside down: rectangle end at z = 300, circle end at z = 0.
  SrectcircleGroup flipped = a;
  flipped.o[0] = {0, 0, 300};
  flipped.o[1] = {0, 0, 0};
  SrectcircleGroup facing = a;  // circle ends face to face in z = 300
  facing.o[0] = {0, 0, 600};
  SrectcircleGroup small = a;  // wholly inside a: no face crosses
  small.o[0] = {0, 0, 100};
  small.o[1] = {0, 0, 200};
  small.w = 40;
  small.h = 20;
  small.r = 10;
  const Case cases[] = {
      {"side by side, overlapping", Shifted(a, {60, 0, 0}), 0},
      {"flipped", flipped, 0},
      // The discs lie in one plane: the disc pair never meets, and the other
      // facets only touch along the shared rim.
      {"circle ends face to face", facing, -1},
      {"far apart", Shifted(a, {0, 0, 1000}), -1},
      {"inside", small, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Point3d ab{}, ba{};
    EXPECT_EQ(IntersectSrectcircleSrectcircle(a, c.b, &ab, TessellationSettings{}), c.result);
    EXPECT_EQ(IntersectSrectcircleSrectcircle(c.b, a, &ba, TessellationSettings{}), c.result);
  }
}

TEST_F(RectCircleTests, TwoTransitionsMeetingOnlyThroughCaps) {
  // B's circle end pokes up through A's rectangle cap from below, with B
  // wholly under A otherwise: A's rectangle cap against B's side finds it.
  const SrectcircleGroup a = Transition();
  SrectcircleGroup b;
  b.o[0] = {0, 0, -200};
  b.x[0] = kX;
  b.z[0] = kZ;
  b.o[1] = {0, 0, 20};
  b.x[1] = kX;
  b.z[1] = kZ;
  b.r = 30;
  b.w = 80;
  b.h = 60;
  ASSERT_EQ(IntersectSrectcircleSrectcircle(a, b, &contact_, TessellationSettings{}), 0);
  EXPECT_NEAR(contact_.z, 0, 1e-6);
  ASSERT_EQ(IntersectSrectcircleSrectcircle(b, a, &contact_, TessellationSettings{}), 0);
  EXPECT_NEAR(contact_.z, 0, 1e-6);
}

}  // namespace
