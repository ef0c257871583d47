#include "interference/straight_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "geometry/tessellate.h"
#include "interference/facet_kernel.h"
#include "interference/layer_reset.h"
#include "store/primitives.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/interference/interference_test_support.h"

namespace {

using geomtest::Add;
using geomtest::Cross;
using geomtest::Dot;
using geomtest::ExpectPointNear;
using geomtest::Mul;
using geomtest::Sub;
using geomtest::Unit;

class StraightTestsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetInterferenceLayer(); }
  void TearDown() override { ResetInterferenceLayer(); }
};

using interferencetest::Across;

// A straight duct from a to b; w runs along x (default: across the axis),
// h along z x x.
RectSolidGroup Duct(const Point3d& a, const Point3d& b, double w, double h, const Point3d* x = nullptr) {
  RectSolidGroup g{};
  const Point3d d = Unit(Sub(b, a));
  const Point3d xx = x != nullptr ? *x : Across(d);
  g.o[0] = a;
  g.o[1] = b;
  for (int e = 0; e < 2; ++e) {
    g.x[e] = xx;
    g.z[e] = d;
    g.w[e] = w;
    g.h[e] = h;
  }
  for (int k = 0; k < 4; ++k) {
    g.r[k] = 0;
    g.l[k] = 1;
  }
  return g;
}

Sline2Group Ribbon(const Point3d& a, const Point3d& b, const Point3d& x, double w, int joint = 1) {
  Sline2Group g{};
  const Point3d d = Unit(Sub(b, a));
  g.o[0] = a;
  g.o[1] = b;
  for (int e = 0; e < 2; ++e) {
    g.x[e] = x;
    g.z[e] = d;
    g.w[e] = w;
    g.r[e] = 0;
    g.l[e] = joint;
  }
  return g;
}

PolygonSolidGroup PolygonDuct(const Point3d& a, const Point3d& b, double r, int n) {
  PolygonSolidGroup g{};
  const Point3d d = Unit(Sub(b, a));
  g.o[0] = a;
  g.o[1] = b;
  for (int e = 0; e < 2; ++e) {
    g.x[e] = Across(d);
    g.z[e] = d;
    g.r[e] = r;
    g.n[e] = n;
  }
  g.bend = 0;
  g.joint = 1;
  return g;
}

RectGroup Plate(const Point3d& o, const Point3d& x, const Point3d& normal, double w, double h) {
  return RectGroup{o, x, normal, w, h};
}

CornerDirections SameDirections(const RectSolidGroup& g) {
  CornerDirections v{};
  for (int e = 0; e < 2; ++e) {
    for (int k = 0; k < 4; ++k) v.v[e][k] = g.z[e];
  }
  return v;
}

bool InBox(const Point3d& p, const Point3d& lo, const Point3d& hi, double tol = 1e-6) {
  return p.x >= lo.x - tol && p.x <= hi.x + tol && p.y >= lo.y - tol && p.y <= hi.y + tol && p.z >= lo.z - tol &&
         p.z <= hi.z + tol;
}

// Duct A along x from 0 to 100, 20 wide (along y) and 20 high (along z).
const Point3d kY{0, 1, 0};
RectSolidGroup DuctA() { return Duct({0, 0, 0}, {100, 0, 0}, 20, 20, &kY); }

// ---- Sampling ------------------------------------------------------------------

TEST_F(StraightTestsTest, FirstEndFollowsThePathDirection) {
  const Point3d o[2] = {{0, 0, 0}, {100, 0, 0}};
  const Point3d forward[2] = {{1, 0, 0}, {1, 0, 0}};
  const Point3d backward[2] = {{-1, 0, 0}, {-1, 0, 0}};
  const Point3d across[2] = {{0, 1, 0}, {0, 1, 0}};
  EXPECT_EQ(0, FirstEndIndex(o, forward));
  EXPECT_EQ(1, FirstEndIndex(o, backward));
  EXPECT_EQ(0, FirstEndIndex(o, across));
}

TEST_F(StraightTestsTest, PolygonOutlineIsCutAt182Vertices) {
  static Point3d out[kMaxPolygonVertices + 1];
  EXPECT_EQ(182, PolygonOutline({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 50, 300, out));
  ExpectPointNear(out[0], out[182]);
  ExpectPointNear({50, 0, 0}, out[0], 1e-9);
  EXPECT_EQ(0, PolygonOutline({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 50, 2, out));

  PolygonSolidGroup g = PolygonDuct({0, 0, 0}, {100, 0, 0}, 50, 300);
  g.n[1] = 7;  // only s[0]'s count is read
  SolidFacetWalker w;
  StartPolygonSolidWalker(&w, g, false, TessellationSettings{});
  EXPECT_EQ(182, w.vertices);
  EXPECT_EQ(182, w.sides);
}

TEST_F(StraightTestsTest, WalkerTakesCapsThenStripsSideBySide) {
  SolidFacetWalker w;
  StartRectSolidWalker(&w, DuctA(), nullptr, true, true, nullptr, TessellationSettings{});
  int sides = 0, caps = 0, strips = 0;
  while (NextWalkerSide(&w)) {
    ++sides;
    SolidFacet f;
    int index = 0;
    while (NextSideFacet(&w, &f)) {
      if (index < 2) {
        EXPECT_EQ(index, f.cap_end);
        ++caps;
      } else {
        EXPECT_EQ(-1, f.cap_end);
        ++strips;
      }
      ++index;
    }
  }
  EXPECT_EQ(4, sides);
  EXPECT_EQ(8, caps);    // both caps again for every side
  EXPECT_EQ(4, strips);  // a straight side is one quad

  // Side 1 lies between the paths of corners 2 (ring A) and 1 (ring B).
  RewindWalkerSides(&w);
  ASSERT_TRUE(NextWalkerSide(&w));
  ASSERT_TRUE(NextWalkerSide(&w));
  w.skip_caps = true;
  RewindSideFacets(&w);
  SolidFacet f;
  ASSERT_TRUE(NextSideFacet(&w, &f));
  ExpectPointNear(w.outline[0][2], f.p[0]);
  ExpectPointNear(w.outline[0][1], f.p[1]);
  ExpectPointNear(w.outline[1][1], f.p[2]);
  ExpectPointNear(w.outline[1][2], f.p[3]);
  ExpectPointNear(f.p[0], f.p[4]);
  EXPECT_FALSE(NextSideFacet(&w, &f));
}

TEST_F(StraightTestsTest, WalkerFansPolygonCapsAndMarksPlainTriangles) {
  SolidFacetWalker w;
  StartPolygonSolidWalker(&w, PolygonDuct({0, 0, 0}, {100, 0, 0}, 10, 6), true, TessellationSettings{});
  ASSERT_TRUE(NextWalkerSide(&w));
  SolidFacet f;
  for (int c = 0; c < 8; ++c) {
    ASSERT_TRUE(NextSideFacet(&w, &f));
    EXPECT_TRUE(f.triangle);
    EXPECT_EQ(c < 4 ? 1 : 0, f.cap_end) << c;  // s[1] first
    ExpectPointNear(w.outline[f.cap_end][0], f.p[0]);
    ExpectPointNear(w.outline[f.cap_end][c % 4 + 1], f.p[1]);
  }
  ASSERT_TRUE(NextSideFacet(&w, &f));
  EXPECT_EQ(-1, f.cap_end);
  EXPECT_FALSE(f.triangle);  // the equal rings step together
  EXPECT_FALSE(NextSideFacet(&w, &f));
}

// ---- Rectangular ducts -----------------------------------------------------------

TEST_F(StraightTestsTest, CrossingDuctsMeet) {
  const RectSolidGroup a = DuctA();
  const Point3d x{1, 0, 0};
  const RectSolidGroup b = Duct({50, -50, 0}, {50, 50, 0}, 20, 20, &x);
  Point3d contact;
  ASSERT_EQ(0, IntersectSrectangle2Srectangle2(a, b, &contact, nullptr, TessellationSettings{}));
  EXPECT_TRUE(InBox(contact, {40, -10, -10}, {60, 10, 10})) << contact;
  ASSERT_EQ(0, IntersectSrectangle2Srectangle2(b, a, &contact, nullptr, TessellationSettings{}));
  EXPECT_TRUE(InBox(contact, {40, -10, -10}, {60, 10, 10})) << contact;
  int state = 7;
  ASSERT_EQ(0, IntersectSrectangle2Srectangle2(a, b, &contact, &state, TessellationSettings{}));
  EXPECT_EQ(1, state);
  EXPECT_TRUE(InBox(contact, {40, -10, -10}, {60, 10, 10})) << contact;

  const RectSolidGroup far = Duct({50, -50, 30}, {50, 50, 30}, 20, 20, &x);
  EXPECT_EQ(-1, IntersectSrectangle2Srectangle2(a, far, &contact, nullptr, TessellationSettings{}));
  state = 7;
  EXPECT_EQ(-1, IntersectSrectangle2Srectangle2(a, far, &contact, &state, TessellationSettings{}));
  EXPECT_EQ(0, state);
}

TEST_F(StraightTestsTest, DuctsThatOnlyTouchAreApart) {
  const RectSolidGroup a = DuctA();
  struct Case {
    const char* name;
    RectSolidGroup b;
  } cases[] = {
      {"end to end", Duct({100, 0, 0}, {200, 0, 0}, 20, 20, &kY)},
      {"side by side", Duct({0, 20, 0}, {100, 20, 0}, 20, 20, &kY)},
      {"on top", Duct({30, 0, 20}, {130, 0, 20}, 20, 20, &kY)},
  };
  for (const Case& c : cases) {
    Point3d contact;
    EXPECT_EQ(-1, IntersectSrectangle2Srectangle2(a, c.b, &contact, nullptr, TessellationSettings{})) << c.name;
    EXPECT_EQ(-1, IntersectSrectangle2Srectangle2(c.b, a, &contact, nullptr, TessellationSettings{})) << c.name;
  }
}

TEST_F(StraightTestsTest, FacesInOnePlaneAreDecidedByTheVolumes) {
  // Along a tilted axis no face is axis-parallel, so the boxes of faces in
  // one plane overlap and the coplanar rule decides.
  const Point3d d = Unit({1, 1, 1});
  const Point3d x = Unit({1, -1, 0});
  const Point3d side = Cross(d, x);
  const RectSolidGroup a = Duct({0, 0, 0}, Mul(d, 100), 20, 20, &x);
  // B, longer than A and moved by half its height, cuts through A: its face
  // across A's middle crosses A's end faces. But B's faces at x = +-10 lie
  // in A's, and such a pair comes first in the loop order: the volumes
  // decide, and the two share half of A.
  const Point3d shift = Mul(side, 10);
  const RectSolidGroup b = Duct(Add(shift, Mul(d, -50)), Add(shift, Mul(d, 150)), 20, 20, &x);
  Point3d contact;
  EXPECT_EQ(0, IntersectSrectangle2Srectangle2(a, b, &contact, nullptr, TessellationSettings{}));
  // The side state has no such rule.
  int state = 7;
  EXPECT_EQ(0, IntersectSrectangle2Srectangle2(a, b, &contact, &state, TessellationSettings{}));
  EXPECT_EQ(1, state);
  // Beside A, touching it along a whole face.
  const RectSolidGroup c = Duct(Mul(side, 20), Add(Mul(side, 20), Mul(d, 100)), 20, 20, &x);
  EXPECT_EQ(-1, IntersectSrectangle2Srectangle2(a, c, &contact, nullptr, TessellationSettings{}));
  // A duct crossing A along another direction still meets it.
  const Point3d mid = Mul(d, 50);
  const RectSolidGroup e = Duct(Add(mid, Mul(x, -60)), Add(mid, Mul(x, 60)), 10, 10, &d);
  EXPECT_EQ(0, IntersectSrectangle2Srectangle2(a, e, &contact, nullptr, TessellationSettings{}));
}

TEST_F(StraightTestsTest, SideStateOfTwoDucts) {
  const RectSolidGroup a = DuctA();
  Point3d contact;
  int state = 7;
  // B, smaller, enters A through its end s[0] on A's axis: only A's cap is
  // met, and the sections at A's end plane lie inside A's rectangle.
  const RectSolidGroup inserted = Duct({-50, 0, 0}, {30, 0, 0}, 10, 10, &kY);
  EXPECT_EQ(-1, IntersectSrectangle2Srectangle2(a, inserted, &contact, &state, TessellationSettings{}));
  EXPECT_EQ(0, state);
  // Without a state the cap contact is a meeting.
  ASSERT_EQ(0, IntersectSrectangle2Srectangle2(a, inserted, &contact, nullptr, TessellationSettings{}));
  EXPECT_NEAR(0.0, contact.x, 1e-6);

  // Moved onto A's side wall: its section at A's end plane has points inside
  // and outside A's rectangle.
  const RectSolidGroup straddling = Duct({-50, 10, 0}, {30, 10, 0}, 10, 10, &kY);
  state = 7;
  ASSERT_EQ(0, IntersectSrectangle2Srectangle2(a, straddling, &contact, &state, TessellationSettings{}));
  EXPECT_EQ(1, state);
}

TEST_F(StraightTestsTest, BothTrianglesOfAFacetAreTried) {
  // A plate 100 x 100 in the plane z = 0; its triangles are (c0, c1, c2),
  // the half x + y > 0, and (c2, c3, c0). A thin vertical duct pierces it at
  // (-30, -30), in the second triangle only.
  const RectGroup plate = Plate({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 100, 100);
  const RectSolidGroup post = Duct({-30, -30, -50}, {-30, -30, 50}, 10, 10);
  Point3d contact;
  ASSERT_EQ(0, IntersectSrectangleSrectangle2(post, plate, &contact, nullptr, TessellationSettings{}));
  EXPECT_NEAR(0.0, contact.z, 1e-6);
  EXPECT_TRUE(InBox(contact, {-35, -35, 0}, {-25, -25, 0})) << contact;
}

TEST_F(StraightTestsTest, SideFlagOfAPlateAgainstADuct) {
  const RectSolidGroup duct = DuctA();
  // A 10 x 10 plate in the plane y = 0 through the end face x = 0, away
  // from the side faces.
  const RectGroup through_end = Plate({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 10, 10);
  // The same plate crossing the top face z = 10.
  const RectGroup through_top = Plate({50, 0, 10}, {1, 0, 0}, {0, 1, 0}, 10, 10);
  Point3d contact;
  int flag = 7;
  ASSERT_EQ(0, IntersectSrectangleSrectangle2(duct, through_end, &contact, &flag, TessellationSettings{}));
  EXPECT_EQ(0, flag);
  EXPECT_NEAR(0.0, contact.x, 1e-6);
  EXPECT_NEAR(0.0, contact.y, 1e-6);
  EXPECT_TRUE(InBox(contact, {0, -10, -10}, {0, 10, 10})) << contact;
  flag = 7;
  ASSERT_EQ(0, IntersectSrectangleSrectangle2(duct, through_top, &contact, &flag, TessellationSettings{}));
  EXPECT_EQ(1, flag);
  EXPECT_NEAR(10.0, contact.z, 1e-6);
  ASSERT_EQ(0, IntersectSrectangleSrectangle2(duct, through_end, &contact, nullptr, TessellationSettings{}));

  const RectGroup away = Plate({50, 30, 0}, {1, 0, 0}, {0, 1, 0}, 10, 10);
  flag = 7;
  EXPECT_EQ(-1, IntersectSrectangleSrectangle2(duct, away, &contact, &flag, TessellationSettings{}));
  EXPECT_EQ(1, flag);
}

TEST_F(StraightTestsTest, Srectangle8WithItsOwnDirectionsActsAsADuct) {
  const RectSolidGroup a = DuctA();
  const CornerDirections v = SameDirections(a);
  const Point3d x{1, 0, 0};
  const RectSolidGroup crossing = Duct({50, -50, 0}, {50, 50, 0}, 20, 20, &x);
  Point3d contact;
  EXPECT_EQ(0, IntersectSrectangle8Srectangle2(a, v, crossing, &contact, nullptr, TessellationSettings{}));
  EXPECT_TRUE(InBox(contact, {40, -10, -10}, {60, 10, 10})) << contact;
  const RectSolidGroup beside = Duct({0, 20, 0}, {100, 20, 0}, 20, 20, &kY);
  EXPECT_EQ(-1, IntersectSrectangle8Srectangle2(a, v, beside, &contact, nullptr, TessellationSettings{}));

  // Under the flag only the srectangle2's caps are held back: a small
  // srectangle8 entering the duct's end meets only its cap.
  const RectSolidGroup small = Duct({-50, 0, 0}, {30, 0, 0}, 10, 10, &kY);
  int flag = 7;
  ASSERT_EQ(0,
            IntersectSrectangle8Srectangle2(small, SameDirections(small), a, &contact, &flag, TessellationSettings{}));
  EXPECT_EQ(0, flag);
  EXPECT_NEAR(0.0, contact.x, 1e-6);
  // The other way round the srectangle8's caps are ordinary facets.
  flag = 7;
  const RectSolidGroup wide = Duct({-40, 0, 0}, {20, 0, 0}, 30, 30, &kY);
  ASSERT_EQ(
      0, IntersectSrectangle8Srectangle2(wide, SameDirections(wide), small, &contact, &flag, TessellationSettings{}));
  EXPECT_EQ(1, flag);
}

// ---- Ribbons ---------------------------------------------------------------------

TEST_F(StraightTestsTest, RibbonsCrossingAndApart) {
  // A: the strip y in [-10, 10] of the plane z = 0; B: the strip of the
  // plane x = 50 crossing it.
  const Sline2Group a = Ribbon({0, 0, 0}, {100, 0, 0}, {0, 1, 0}, 20);
  const Sline2Group b = Ribbon({50, 0, -50}, {50, 0, 50}, {0, 1, 0}, 20);
  Point3d contact;
  ASSERT_EQ(0, IntersectSline2Sline2(a, b, &contact, TessellationSettings{}));
  EXPECT_NEAR(50.0, contact.x, 1e-6);
  EXPECT_NEAR(0.0, contact.z, 1e-6);
  EXPECT_LE(std::fabs(contact.y), 10.0 + 1e-6);
  ASSERT_EQ(0, IntersectSline2Sline2(b, a, &contact, TessellationSettings{}));

  const Sline2Group parallel = Ribbon({0, 0, 5}, {100, 0, 5}, {0, 1, 0}, 20);
  EXPECT_EQ(-1, IntersectSline2Sline2(a, parallel, &contact, TessellationSettings{}));
  const Sline2Group short_b = Ribbon({50, 0, 5}, {50, 0, 50}, {0, 1, 0}, 20);
  EXPECT_EQ(-1, IntersectSline2Sline2(a, short_b, &contact, TessellationSettings{}));
}

// A vertical wall 20 high bent from (0, 0) leaving along +x to (100, 100)
// arriving along +y; with joint type 3 it follows the quarter circle about
// (0, 100).
Sline2Group BentWall(int joint) {
  Sline2Group g{};
  g.o[0] = {0, 0, 0};
  g.o[1] = {100, 100, 0};
  g.z[0] = {1, 0, 0};
  g.z[1] = {0, 1, 0};
  for (int e = 0; e < 2; ++e) {
    g.x[e] = {0, 0, 1};
    g.w[e] = 20;
    g.r[e] = 0;
    g.l[e] = joint;
  }
  return g;
}

// A 10 x 10 plate across the wall at p, facing along the wall.
RectGroup PlateAcrossWallAt(const Point3d& p, const Point3d& along_wall) {
  const Point3d t = Unit(along_wall);
  return Plate(p, Cross(t, {0, 0, 1}), t, 10, 10);
}

TEST_F(StraightTestsTest, BentRibbonIsTestedAlongItsBend) {
  const double s = std::sqrt(0.5);
  const Point3d on_arc{100 * s, 100 - 100 * s, 0};
  const Point3d on_chord{50, 50, 0};
  const RectGroup at_arc = PlateAcrossWallAt(on_arc, {s, s, 0});
  const RectGroup at_chord = PlateAcrossWallAt(on_chord, {1, 1, 0});
  Point3d contact;
  EXPECT_EQ(0, IntersectSrectangleSline2(BentWall(3), at_arc, &contact, TessellationSettings{}));
  EXPECT_NEAR(100.0, geomtest::Dist(contact, {0, 100, contact.z}), 0.5) << contact;
  EXPECT_EQ(-1, IntersectSrectangleSline2(BentWall(3), at_chord, &contact, TessellationSettings{}));
  EXPECT_EQ(-1, IntersectSrectangleSline2(BentWall(1), at_arc, &contact, TessellationSettings{}));
  EXPECT_EQ(0, IntersectSrectangleSline2(BentWall(1), at_chord, &contact, TessellationSettings{}));

  // A straight ribbon is one quad; the bend gives many.
  for (int joint : {1, 3}) {
    SolidFacetWalker w;
    StartRibbonWalker(&w, BentWall(joint), TessellationSettings{});
    ASSERT_TRUE(NextWalkerSide(&w));
    int facets = 0;
    SolidFacet f;
    while (NextSideFacet(&w, &f)) ++facets;
    if (joint == 1) {
      EXPECT_EQ(1, facets);
    } else {
      EXPECT_GT(facets, 8);
    }
  }
}

TEST_F(StraightTestsTest, TessellationSettingsDecideTheBendFacets) {
  // With 8 segments a turn the quarter bend is two chords of 45 degrees; the
  // first passes 22.5 degrees at radius 100 cos 22.5 = 92.39. A plate
  // spanning radius 91.8 to 93.0 there meets that chord but not the arc,
  // which a chord length of 1 follows to within 0.02.
  const double c = std::cos(kPi / 8), s = std::sin(kPi / 8);
  const Point3d radial{s, -c, 0}, tangent{c, s, 0};
  const Point3d at = Add(Point3d{0, 100, 0}, Mul(radial, 92.4));
  const RectGroup plate = Plate(at, radial, tangent, 1.2, 10);
  Point3d contact;
  TessellationSettings eightSegments;
  eightSegments.minSegments = 8;
  eightSegments.maxSegments = 8;
  ASSERT_EQ(0, IntersectSrectangleSline2(BentWall(3), plate, &contact, eightSegments));
  EXPECT_NEAR(100 * c, geomtest::Dist(contact, {0, 100, contact.z}), 0.01) << contact;
  TessellationSettings fineChord;
  fineChord.chordLength = 1.0;
  EXPECT_EQ(-1, IntersectSrectangleSline2(BentWall(3), plate, &contact, fineChord));
  EXPECT_EQ(-1, IntersectSrectangleSline2(BentWall(3), plate, &contact, TessellationSettings{}));
}

TEST_F(StraightTestsTest, RibbonAgainstDuctWithSideFlag) {
  const RectSolidGroup duct = DuctA();
  Point3d contact;
  int flag = 7;
  // A vertical ribbon across the duct's middle: it crosses the side faces.
  const Sline2Group across = Ribbon({50, -50, 0}, {50, 50, 0}, {0, 0, 1}, 10);
  ASSERT_EQ(0, IntersectSrectangle2Sline2(across, duct, &contact, &flag, TessellationSettings{}));
  EXPECT_EQ(1, flag);
  EXPECT_NEAR(50.0, contact.x, 1e-6);
  // A narrow ribbon along the axis through the end face only.
  const Sline2Group through_end = Ribbon({-50, 0, 0}, {30, 0, 0}, {0, 0, 1}, 10);
  flag = 7;
  ASSERT_EQ(0, IntersectSrectangle2Sline2(through_end, duct, &contact, &flag, TessellationSettings{}));
  EXPECT_EQ(0, flag);
  EXPECT_NEAR(0.0, contact.x, 1e-6);
  ASSERT_EQ(0, IntersectSrectangle2Sline2(through_end, duct, &contact, nullptr, TessellationSettings{}));
  const Sline2Group away = Ribbon({-50, 0, 30}, {30, 0, 30}, {0, 0, 1}, 10);
  flag = 7;
  EXPECT_EQ(-1, IntersectSrectangle2Sline2(away, duct, &contact, &flag, TessellationSettings{}));
  EXPECT_EQ(1, flag);

  // The srectangle8 test with the duct's own directions agrees.
  const CornerDirections v = SameDirections(duct);
  EXPECT_EQ(0, IntersectSrectangle8Sline2(across, duct, v, &contact, TessellationSettings{}));
  EXPECT_EQ(0, IntersectSrectangle8Sline2(through_end, duct, v, &contact, TessellationSettings{}));
  EXPECT_EQ(-1, IntersectSrectangle8Sline2(away, duct, v, &contact, TessellationSettings{}));
}

// ---- Polygon ducts ---------------------------------------------------------------

TEST_F(StraightTestsTest, PolygonDuctsCrossingAndApart) {
  const PolygonSolidGroup a = PolygonDuct({0, 0, 0}, {100, 0, 0}, 10, 6);
  const PolygonSolidGroup b = PolygonDuct({50, -50, 0}, {50, 50, 0}, 10, 8);
  Point3d contact;
  ASSERT_EQ(0, IntersectSpolygon2Spolygon2(a, b, &contact, TessellationSettings{}));
  EXPECT_TRUE(InBox(contact, {40, -10, -10}, {60, 10, 10})) << contact;
  ASSERT_EQ(0, IntersectSpolygon2Spolygon2(b, a, &contact, TessellationSettings{}));
  EXPECT_TRUE(InBox(contact, {40, -10, -10}, {60, 10, 10})) << contact;
  const PolygonSolidGroup far = PolygonDuct({50, -50, 30}, {50, 50, 30}, 10, 8);
  EXPECT_EQ(-1, IntersectSpolygon2Spolygon2(a, far, &contact, TessellationSettings{}));
  // A polygon duct entering the other's end: met through B's cap polygon.
  const PolygonSolidGroup inside = PolygonDuct({-50, 0, 0}, {30, 0, 0}, 4, 5);
  ASSERT_EQ(0, IntersectSpolygon2Spolygon2(inside, a, &contact, TessellationSettings{}));
  EXPECT_NEAR(0.0, contact.x, 1e-6);
  // Fewer than three vertices: no solid.
  PolygonSolidGroup empty = b;
  empty.n[0] = 2;
  EXPECT_EQ(-1, IntersectSpolygon2Spolygon2(a, empty, &contact, TessellationSettings{}));
}

TEST_F(StraightTestsTest, RibbonAndPlateAgainstPolygonDuct) {
  const PolygonSolidGroup poly = PolygonDuct({0, 0, 0}, {100, 0, 0}, 10, 6);
  Point3d contact;
  const Sline2Group across = Ribbon({50, -50, 0}, {50, 50, 0}, {0, 0, 1}, 10);
  ASSERT_EQ(0, IntersectSline2Spolygon2(across, poly, &contact, TessellationSettings{}));
  EXPECT_NEAR(50.0, contact.x, 1e-6);
  // Through the end polygon only.
  const Sline2Group through_end = Ribbon({-50, 0, 0}, {30, 0, 0}, {0, 0, 1}, 6);
  ASSERT_EQ(0, IntersectSline2Spolygon2(through_end, poly, &contact, TessellationSettings{}));
  EXPECT_NEAR(0.0, contact.x, 1e-6);
  const Sline2Group away = Ribbon({-50, 0, 30}, {30, 0, 30}, {0, 0, 1}, 6);
  EXPECT_EQ(-1, IntersectSline2Spolygon2(away, poly, &contact, TessellationSettings{}));

  const RectGroup plate_across = Plate({50, 0, 10}, {1, 0, 0}, {0, 1, 0}, 10, 10);
  ASSERT_EQ(0, IntersectSrectangleSpolygon2(plate_across, poly, &contact, TessellationSettings{}));
  EXPECT_NEAR(0.0, contact.y, 1e-6);
  const RectGroup plate_at_end = Plate({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 6, 6);
  ASSERT_EQ(0, IntersectSrectangleSpolygon2(plate_at_end, poly, &contact, TessellationSettings{}));
  EXPECT_NEAR(0.0, contact.x, 1e-6);
  const RectGroup plate_away = Plate({50, 0, 30}, {1, 0, 0}, {0, 1, 0}, 10, 10);
  EXPECT_EQ(-1, IntersectSrectangleSpolygon2(plate_away, poly, &contact, TessellationSettings{}));
}

TEST_F(StraightTestsTest, DuctAgainstPolygonDuctWithSideFlag) {
  const RectSolidGroup duct = DuctA();
  Point3d contact;
  int flag = 7;
  const PolygonSolidGroup across = PolygonDuct({50, -50, 0}, {50, 50, 0}, 5, 6);
  ASSERT_EQ(0, IntersectSrectangle2Spolygon2(duct, across, &contact, &flag, TessellationSettings{}));
  EXPECT_EQ(1, flag);
  EXPECT_TRUE(InBox(contact, {45, -10, -10}, {55, 10, 10})) << contact;
  // A thin polygon duct entering the duct's end on its axis.
  const PolygonSolidGroup inserted = PolygonDuct({-50, 0, 0}, {30, 0, 0}, 5, 6);
  flag = 7;
  ASSERT_EQ(0, IntersectSrectangle2Spolygon2(duct, inserted, &contact, &flag, TessellationSettings{}));
  EXPECT_EQ(0, flag);
  EXPECT_NEAR(0.0, contact.x, 1e-6);
  const PolygonSolidGroup away = PolygonDuct({50, -50, 40}, {50, 50, 40}, 5, 6);
  flag = 7;
  EXPECT_EQ(-1, IntersectSrectangle2Spolygon2(duct, away, &contact, &flag, TessellationSettings{}));
  EXPECT_EQ(-1, IntersectSrectangle2Spolygon2(duct, away, &contact, nullptr, TessellationSettings{}));
}

// ---- One strip against one facet ---------------------------------------------

TEST_F(StraightTestsTest, SolidFacetSetTakesTheFacetByItsPointCount) {
  // The strip y in [0, 20] of the plane z = 0, x from 0 to 100.
  const Point3d d{1, 0, 0};
  const EdgePathGroup p1{{0, 0, 0}, d, {0, 10, 0}, {100, 0, 0}, d, {100, 10, 0}, 0, 1};
  const EdgePathGroup p2{{0, 20, 0}, d, {0, 10, 0}, {100, 20, 0}, d, {100, 10, 0}, 0, 1};
  // A vertical facet in the plane x = 50 whose first triangle (P0, P1, P2)
  // stays above the strip and whose second (P2, P3, P0) goes through it.
  const Point3d facet[5] = {{50, 5, 5}, {50, 15, 5}, {50, 15, 10}, {50, 5, -5}, {50, 0, 0}};
  Point3d contact;
  EXPECT_EQ(0, IntersectSolidFacetSet(p1, p2, 4, facet, &contact, TessellationSettings{}));
  EXPECT_NEAR(50.0, contact.x, 1e-6);
  EXPECT_NEAR(0.0, contact.z, 1e-6);
  EXPECT_EQ(-1, IntersectSolidFacetSet(p1, p2, 5, facet, &contact, TessellationSettings{}));
  EXPECT_EQ(-1, IntersectSolidFacetSet(p1, p2, 3, facet, &contact, TessellationSettings{}));
  const Point3d triangle[3] = {{50, 5, -5}, {50, 15, 5}, {50, 5, 5}};
  EXPECT_EQ(0, IntersectSolidFacetSet(p1, p2, 3, triangle, &contact, TessellationSettings{}));
  EXPECT_EQ(-1, IntersectSolidFacetSet(p1, p2, 2, triangle, &contact, TessellationSettings{}));
}

// ---- Groups from subrecords ---------------------------------------------------

TEST_F(StraightTestsTest, GroupsUnpackTheSubrecords) {
  SRectangle8 rec;
  std::memset(&rec, 0, sizeof rec);
  for (int e = 0; e < 2; ++e) {
    rec.base.s[e].o[0] = 10.0 * e + 1;
    rec.base.s[e].x[1] = 1;
    rec.base.s[e].z[2] = 1;
    rec.base.s[e].r[0] = 30 + e;
    rec.base.s[e].r[1] = 40 + e;
    for (int k = 0; k < 4; ++k) rec.v[e][k][0] = e * 4 + k;
  }
  for (int k = 0; k < 4; ++k) {
    rec.base.l[k] = k + 1;
    rec.base.r[k] = 100.0 + k;
  }
  const RectSolidGroup g = RectSolidGroupFromRecord(rec.base);
  EXPECT_EQ(11.0, g.o[1].x);
  EXPECT_EQ(1.0, g.x[0].y);
  EXPECT_EQ(1.0, g.z[1].z);
  EXPECT_EQ(31.0, g.w[1]);
  EXPECT_EQ(40.0, g.h[0]);
  EXPECT_EQ(4, g.l[3]);
  EXPECT_EQ(102.0, g.r[2]);
  const CornerDirections v = CornerDirectionsFromRecord(rec);
  EXPECT_EQ(6.0, v.v[1][2].x);

  SPolygon2 poly;
  std::memset(&poly, 0, sizeof poly);
  poly.s[0].n = 6;
  poly.s[1].r = 12;
  poly.l = 4;
  poly.r = 250;
  const PolygonSolidGroup pg = PolygonSolidGroupFromRecord(poly);
  EXPECT_EQ(6, pg.n[0]);
  EXPECT_EQ(12.0, pg.r[1]);
  EXPECT_EQ(4, pg.joint);
  EXPECT_EQ(250.0, pg.bend);

  SLine2 line;
  std::memset(&line, 0, sizeof line);
  line.s[1].w = 25;
  line.l[1] = 3;
  line.r[0] = 80;
  const Sline2Group lg = Sline2GroupFromRecord(line);
  EXPECT_EQ(25.0, lg.w[1]);
  EXPECT_EQ(3, lg.l[1]);
  EXPECT_EQ(80.0, lg.r[0]);

  SCircle plate;
  std::memset(&plate, 0, sizeof plate);
  plate.r[0] = 7;
  plate.r[1] = 9;
  const RectGroup rg = RectGroupFromRecord(plate);
  EXPECT_EQ(7.0, rg.w);
  EXPECT_EQ(9.0, rg.h);
}

}  // namespace
