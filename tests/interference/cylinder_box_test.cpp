// The square-prism pre-test of a cylinder: the prism built from the
// cylinder, the kinds handed to their own rows against the real cylinder
// (with the fixed codes when apart), the solids tested against the prism
// (where a prism corner meets what the cylinder misses), and the own test of
// a flat regular polygon.
#include "interference/cylinder_box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "interference/layer_reset.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/interference/straight_solids_support.h"

namespace {

using namespace geomtest;

using straightsolid::Box;
using straightsolid::Cylinder;
using straightsolid::Put;

// The test cylinder: radius 10 along +x from the origin to (100, 0, 0).
SCircle2 MainCylinder() { return Cylinder({0, 0, 0}, {100, 0, 0}, 10, {0, 1, 0}); }

const Point3d kUnset{1e9, 1e9, 1e9};

class CylinderBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetInterferenceLayer(); }
  void TearDown() override { ResetInterferenceLayer(); }
};

// ---- The prism -------------------------------------------------------------------

TEST_F(CylinderBoxTest, PrismTakesTheEndsAndSquaresOfTheDiameters) {
  SCircle2 cone = Cylinder({1, 2, 3}, {1, 2, 103}, 10, {1, 0, 0});
  cone.s[1].r[0] = 20;
  cone.s[1].r[1] = 7;  // the second size is not read
  cone.r = 55;
  cone.l = kJointGivenBend;
  cone.head.sur = kSurHidden;  // the prism is never wire
  cone.head.col = 5;

  SRectangle2 prism;
  std::memset(&prism, 0x5A, sizeof prism);
  CylinderSquarePrism(cone, &prism);

  EXPECT_EQ(prism.col, 0);
  for (uint32_t word : prism.sur) EXPECT_EQ(word, 0u);
  EXPECT_EQ(prism.children, nullptr);
  const double sides[2] = {20, 40};
  for (int e = 0; e < 2; ++e) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(prism.s[e].o[k], cone.s[e].o[k]);
      EXPECT_EQ(prism.s[e].x[k], cone.s[e].x[k]);
      EXPECT_EQ(prism.s[e].z[k], cone.s[e].z[k]);
    }
    EXPECT_EQ(prism.s[e].r[0], sides[e]);
    EXPECT_EQ(prism.s[e].r[1], sides[e]);
  }
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(prism.l[k], kJointGivenBend);
    EXPECT_EQ(prism.r[k], 55.0);
  }
}

TEST_F(CylinderBoxTest, FilletJointBecomesACornerOnThePrism) {
  const struct {
    int cylinder;
    int prism;
  } cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 2}, {0, 0}};
  for (const auto& c : cases) {
    SCircle2 cylinder = MainCylinder();
    cylinder.l = c.cylinder;
    SRectangle2 prism;
    CylinderSquarePrism(cylinder, &prism);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(prism.l[k], c.prism) << "joint " << c.cylinder;
  }
}

// ---- Arguments -----------------------------------------------------------------------

TEST_F(CylinderBoxTest, NullRecordsAndKindsWithoutATest) {
  const SCircle2 cylinder = MainCylinder();
  const SBall ball{{}, {50, 0, 0}, 5};  // inside the cylinder
  Point3d contact = kUnset;
  EXPECT_EQ(InterfereCylinderAsBox(nullptr, kKindSball, &ball, &contact, TessellationSettings{}), -1);
  EXPECT_EQ(InterfereCylinderAsBox(&cylinder, kKindSrectangle2, nullptr, &contact, TessellationSettings{}), -1);
  EXPECT_EQ(InterfereCylinderAsBox(&cylinder, kKindSball, &ball, &contact, TessellationSettings{}), -2);
  EXPECT_EQ(InterfereCylinderAsBox(&cylinder, kKindSmesh, &ball, &contact, TessellationSettings{}), -2);
  EXPECT_EQ(InterfereCylinderAsBox(&cylinder, kKindPtext, &ball, &contact, TessellationSettings{}), -2);
  ExpectPointNear(kUnset, contact);
}

// ---- Points, curves and sheets: their rows against the real cylinder ---------------

// One primitive of a flat kind, centred on `centre`, lying in a plane
// parallel to xy.
struct FlatPrimitive {
  int32_t kind;
  std::vector<unsigned char> block;
};

FlatPrimitive MakeFlat(int32_t kind, const Point3d& centre) {
  FlatPrimitive f{kind, {}};
  const Point3d x{1, 0, 0};
  const Point3d y{0, 1, 0};
  const Point3d normal{0, 0, 1};
  auto store = [&f](const auto& record) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    f.block.assign(bytes, bytes + sizeof record);
  };
  switch (kind) {
    case kKindPpoint: {
      PPoint p{};
      Put(centre, p.p);
      store(p);
      break;
    }
    case kKindPline: {
      PLine l{};
      Put(Add(centre, {0, -30, 0}), l.s);
      Put(Add(centre, {0, 30, 0}), l.e);
      store(l);
      break;
    }
    case kKindPcircle: {
      PCircle c{};
      Put(centre, c.o);
      c.r[0] = 20;
      Put(x, c.x);
      Put(y, c.y);
      store(c);
      break;
    }
    case kKindParc: {
      PArc a{};
      Put(centre, a.o);
      a.r[0] = 20;
      Put(x, a.x);
      Put(y, a.y);
      a.s = 0;
      a.e = 270;
      store(a);
      break;
    }
    case kKindSarc: {
      SArc a{};
      Put(centre, a.o);
      Put(x, a.x);
      Put(normal, a.z);
      a.r[0] = 20;
      a.s = 0;
      a.e = 270;
      store(a);
      break;
    }
    case kKindScircle:
    case kKindSrectangle: {
      SCircle s{};
      Put(centre, s.o);
      Put(x, s.x);
      Put(normal, s.z);
      s.r[0] = kind == kKindScircle ? 20 : 40;
      s.r[1] = 40;
      store(s);
      break;
    }
    case kKindSfan: {
      SFan s{};
      Put(centre, s.o);
      Put(x, s.x);
      Put(normal, s.z);
      s.r[0] = 20;
      s.s = 0;
      s.e = 270;
      store(s);
      break;
    }
    default:
      break;
  }
  return f;
}

TEST_F(CylinderBoxTest, FlatKindsGoToTheirRowsWithFixedApartCodes) {
  const struct {
    int32_t kind;
    int apart;
  } cases[] = {
      {kKindPpoint, -1},  {kKindPline, -2}, {kKindPcircle, -3},    {kKindParc, -4},
      {kKindScircle, -5}, {kKindSarc, -6},  {kKindSrectangle, -7}, {kKindSfan, -8},
  };
  const SCircle2 cylinder = MainCylinder();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // In the plane z = 3, which cuts the cylinder, centred over its axis:
    // each figure crosses the mantle. A point meets only on the mantle.
    const Point3d centre = c.kind == kKindPpoint ? Point3d{50, 6, 8} : Point3d{50, 0, 3};
    const FlatPrimitive inside = MakeFlat(c.kind, centre);
    Point3d contact = kUnset;
    EXPECT_EQ(InterfereCylinderAsBox(&cylinder, c.kind, inside.block.data(), &contact, TessellationSettings{}), 0);
    // Far beside it, within no square prism either.
    const FlatPrimitive far = MakeFlat(c.kind, {50, 500, 0});
    EXPECT_EQ(InterfereCylinderAsBox(&cylinder, c.kind, far.block.data(), &contact, TessellationSettings{}), c.apart);
  }
}

TEST_F(CylinderBoxTest, PointInThePrismCornerIsTestedAgainstTheRealCylinder) {
  // Inside the square prism (|y|, |z| < 10) but 12.7 from the axis.
  const SCircle2 cylinder = MainCylinder();
  PPoint p{};
  Put({50, 9, 9}, p.p);
  Point3d contact = kUnset;
  EXPECT_EQ(InterfereCylinderAsBox(&cylinder, kKindPpoint, &p, &contact, TessellationSettings{}), -1);
}

// ---- Solids: the prism against the other ----------------------------------------------

TEST_F(CylinderBoxTest, ParallelCylindersWhosePrismsOverlapAtACorner) {
  // Radius 1 along z, axes 1.8 apart in x and y (2.55 apart): the cylinders
  // are apart, their prisms overlap in a 0.2 x 0.2 column.
  const SCircle2 a = Cylinder({0, 0, 0}, {0, 0, 50}, 1, {1, 0, 0});
  const SCircle2 b = Cylinder({1.8, 1.8, 0}, {1.8, 1.8, 50}, 1, {1, 0, 0});
  Point3d contact = kUnset;
  EXPECT_EQ(InterfereCylinderAsBox(&a, kKindScircle2, &b, &contact, TessellationSettings{}), 0);
  EXPECT_EQ(InterfereCylinderAsBox(&b, kKindScircle2, &a, &contact, TessellationSettings{}), 0);

  // Moved 2.2 apart in x and y the prisms are apart too.
  const SCircle2 c = Cylinder({2.2, 2.2, 0}, {2.2, 2.2, 50}, 1, {1, 0, 0});
  EXPECT_NE(InterfereCylinderAsBox(&a, kKindScircle2, &c, &contact, TessellationSettings{}), 0);
}

TEST_F(CylinderBoxTest, FilletJointCylindersAreTestedAsCornerPrisms) {
  // Two cylinders of joint type 6 with parallel end axes: as prisms their
  // corner joints make straight boxes, which overlap here.
  SCircle2 a = Cylinder({0, 0, 0}, {0, 0, 50}, 1, {1, 0, 0});
  SCircle2 b = Cylinder({1.8, 1.8, 0}, {1.8, 1.8, 50}, 1, {1, 0, 0});
  a.l = b.l = kJointFilletCurve;
  Point3d contact = kUnset;
  EXPECT_EQ(InterfereCylinderAsBox(&a, kKindScircle2, &b, &contact, TessellationSettings{}), 0);
}

TEST_F(CylinderBoxTest, SolidKindsAgainstThePrism) {
  const SCircle2 cylinder = MainCylinder();  // prism |y|, |z| <= 10, 0 <= x <= 100
  struct Case {
    const char* what;
    SRectangle2 box;
    bool meet;
  };
  const Case cases[] = {
      // A rod along x round the prism's corner edge, 12.7 and more from the
      // axis: the cylinder misses it, its prism does not.
      {"rod on the prism's corner edge", Box({20, 10, 10}, {80, 10, 10}, {0, 1, 0}, 2, 2), true},
      {"rod crossing the cylinder", Box({50, -50, 0}, {50, 50, 0}, {1, 0, 0}, 4, 4), true},
      {"rod beside the prism", Box({20, 15, 0}, {80, 15, 0}, {0, 1, 0}, 4, 4), false},
      {"rod beyond the end", Box({120, -50, 0}, {120, 50, 0}, {1, 0, 0}, 4, 4), false},
  };
  for (const Case& c : cases) {
    Point3d contact = kUnset;
    const int r = InterfereCylinderAsBox(&cylinder, kKindSrectangle2, &c.box, &contact, TessellationSettings{});
    if (c.meet)
      EXPECT_EQ(r, 0) << c.what;
    else
      EXPECT_NE(r, 0) << c.what;
  }
}

TEST_F(CylinderBoxTest, FacetInThePrismCornerMeets) {
  // A triangle across the prism's corner edge (y = z = 10) but 12.7 and more
  // from the axis everywhere.
  const SCircle2 cylinder = MainCylinder();
  SPolylinePoint points[3] = {};
  const Point3d corners[3] = {{50, 9, 9}, {50, 12, 9}, {50, 9, 12}};
  for (int i = 0; i < 3; ++i) {
    points[i].x = corners[i].x;
    points[i].y = corners[i].y;
    points[i].z = corners[i].z;
  }
  SPolyline facet{};
  facet.flg = 1;
  facet.cnt = 3;
  facet.p = points;
  Point3d contact = kUnset;
  EXPECT_EQ(InterfereCylinderAsBox(&cylinder, kKindSpolyline, &facet, &contact, TessellationSettings{}), 0);

  for (SPolylinePoint& q : points) q.y += 10;  // beside the prism
  EXPECT_NE(InterfereCylinderAsBox(&cylinder, kKindSpolyline, &facet, &contact, TessellationSettings{}), 0);
}

// ---- The flat regular polygon -------------------------------------------------------------

// A square (4 vertices, circumradius 100) in the plane z = 0 with its first
// vertex at (100, 0, 0): edges along x + y = +-100 and x - y = +-100, spokes
// along the axes.
SPolygon Square(bool wire) {
  SPolygon p{};
  Put({0, 0, 0}, p.o);
  Put({1, 0, 0}, p.x);
  Put({0, 0, 1}, p.z);
  p.r = 100;
  p.n = 4;
  if (wire) p.head.sur = kSurHidden;
  return p;
}

// A vertical post of radius 5 through (x, y).
SCircle2 Post(double x, double y) { return Cylinder({x, y, -50}, {x, y, 50}, 5, {1, 0, 0}); }

TEST_F(CylinderBoxTest, PolygonEdgesAndSpokesAgainstTheRealCylinder) {
  const struct {
    const char* what;
    double x, y;
    int filled;  // result against the filled square
    int wire;    // against its outline
  } cases[] = {
      {"through an edge", 50, 50, 0, 0},
      {"through a spoke", 50, 0, 0, -9},
      {"through the centre", 0, 0, 0, -9},
      // Pierces the face between the spokes: not found by this test.
      {"through the face only", 30, 30, -9, -9},
      {"outside", 200, 0, -9, -9},
  };
  for (const auto& c : cases) {
    const SCircle2 post = Post(c.x, c.y);
    Point3d contact = kUnset;
    const SPolygon filled = Square(false);
    const SPolygon wire = Square(true);
    EXPECT_EQ(InterfereCylinderAsBox(&post, kKindSpolygon, &filled, &contact, TessellationSettings{}), c.filled)
        << c.what;
    EXPECT_EQ(InterfereCylinderAsBox(&post, kKindSpolygon, &wire, &contact, TessellationSettings{}), c.wire) << c.what;
    ExpectPointNear(kUnset, contact);
  }
}

TEST_F(CylinderBoxTest, PolygonWithoutEnoughVerticesIsApart) {
  const SCircle2 post = Post(0, 0);
  for (const int n : {0, -3, 2}) {
    SPolygon p = Square(false);
    p.n = n;
    Point3d contact = kUnset;
    EXPECT_EQ(InterfereCylinderAsBox(&post, kKindSpolygon, &p, &contact, TessellationSettings{}), -9) << n;
  }
}

TEST_F(CylinderBoxTest, PolygonEdgeMeetsAConeByItsOwnEndRadii) {
  // A cone from radius 5 at z = -50 to radius 40 at z = 50, through
  // (120, 0): the edge x + y = 100 is 14.1 from its axis at z = 0, where the
  // cone's radius is 22.5, so the two meet; with both radii 5 they do not.
  SCircle2 cone = Post(120, 0);
  cone.s[1].r[0] = cone.s[1].r[1] = 40;
  const SPolygon wire = Square(true);
  Point3d contact = kUnset;
  EXPECT_EQ(InterfereCylinderAsBox(&cone, kKindSpolygon, &wire, &contact, TessellationSettings{}), 0);
  const SCircle2 post = Post(120, 0);
  EXPECT_EQ(InterfereCylinderAsBox(&post, kKindSpolygon, &wire, &contact, TessellationSettings{}), -9);
}

}  // namespace
