// The rows of the swept fan-section solid `sfan2` and the swept
// regular-polygon solid `spolygon2`. Expected answers come from the plain
// geometry of the shapes: a quarter fan about the z axis fills the quadrant
// x >= 0, y >= 0 within its radius, a hexagonal prism has its side faces at
// known places, and a segment or facet either reaches those surfaces or
// stays clear of them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "interference/layer_reset.h"
#include "interference/pair_dispatch.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/interference/primitive_records.h"

namespace {

using geomtest::Unit;

class RowFanPolygonTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetInterferenceLayer(); }
  void TearDown() override { ResetInterferenceLayer(); }
};

const Point3d kX{1, 0, 0};
const Point3d kY{0, 1, 0};
const Point3d kZ{0, 0, 1};

// ---- Records ------------------------------------------------------------------

// Swept solids along a straight path from `from` to `to` with angle 0 (or
// the first vertex, or the width) along `x`, straight joints.
SFan2 FanSolid(const Point3d& from, const Point3d& to, const Point3d& x, double r, double s, double e) {
  return primrec::MakeSfan2(from, to, x, r, s, e);
}
SPolygon2 PolygonSolid(const Point3d& from, const Point3d& to, const Point3d& x, double r, int n) {
  return primrec::MakeSpolygon2(from, to, x, r, n);
}
SRectangle2 Box(const Point3d& from, const Point3d& to, const Point3d& x, double w, double h) {
  return primrec::MakeSrectangle2(from, to, x, w, h);
}
SLine2 Band(const Point3d& from, const Point3d& to, const Point3d& across, double w) {
  return primrec::MakeSline2(from, to, across, w, false);
}
SPolygon FlatPolygon(const Point3d& o, const Point3d& x, const Point3d& normal, double r, int n, bool wire) {
  return primrec::MakeSpolygon(o, x, normal, r, n, wire);
}
SCircle Disc(const Point3d& o, const Point3d& x, const Point3d& normal, double r) {
  return primrec::MakeFlat(o, x, normal, r, 0, false);
}
using primrec::Polyline;

// ---- Calls ------------------------------------------------------------------------

template <class Record>
int FanRow(const SFan2& fan, int32_t kind, const Record& b, Point3d* contact = nullptr) {
  Point3d own{7, 8, 9};
  return InterfereSfan2(&fan, kind, &b, contact != nullptr ? contact : &own, TessellationSettings{});
}

template <class Record>
int PolyRow(const SPolygon2& poly, int32_t kind, const Record& b, Point3d* contact = nullptr) {
  Point3d own{7, 8, 9};
  return InterfereSpolygon2(&poly, kind, &b, contact != nullptr ? contact : &own, TessellationSettings{});
}

// The quarter fan solid: radius 5 about the z axis from z = 0 to z = 10,
// angles 0 to 90 degrees from +x towards +y.
SFan2 QuarterFan() { return FanSolid({0, 0, 0}, {0, 0, 10}, kX, 5, 0, 90); }

// The hexagonal prism: circumradius 5 about the z axis from z = 0 to
// z = 10, first vertex at (5, 0).
SPolygon2 Hexagon() { return PolygonSolid({0, 0, 0}, {0, 0, 10}, kX, 5, 6); }

// ---- Both rows ------------------------------------------------------------------

TEST_F(RowFanPolygonTest, NullOperandsAndUnhandledKinds) {
  const SFan2 fan = QuarterFan();
  const SPolygon2 poly = Hexagon();
  SBall ball{};
  ball.r = 1;
  Point3d contact{};
  EXPECT_EQ(-1, InterfereSfan2(nullptr, kKindSfan2, &fan, &contact, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereSfan2(&fan, kKindSfan2, nullptr, &contact, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereSpolygon2(nullptr, kKindSpolygon2, &poly, &contact, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereSpolygon2(&poly, kKindSpolygon2, nullptr, &contact, TessellationSettings{}));
  EXPECT_EQ(-2, InterfereSfan2(&fan, kKindSball, &ball, &contact, TessellationSettings{}));
  EXPECT_EQ(-2, InterfereSpolygon2(&poly, kKindSball, &ball, &contact, TessellationSettings{}));
  EXPECT_EQ(-2, InterfereSfan2(&fan, kKindPtext, &ball, &contact, TessellationSettings{}));
  EXPECT_EQ(-2, InterfereSpolygon2(&poly, kKindSmesh, &ball, &contact, TessellationSettings{}));
  // The dispatcher: a ball as first operand has no row at all.
  EXPECT_EQ(-1, InterferePrimitivePair(kKindSball, &ball, kKindSfan2, &fan, &contact, TessellationSettings{}));
}

TEST_F(RowFanPolygonTest, PartWithoutFacesIsApart) {
  Brep brep{};
  std::strcpy(brep.code, "PART");
  EXPECT_EQ(-3, FanRow(QuarterFan(), kKindBrep, brep));
  EXPECT_EQ(-3, PolyRow(Hexagon(), kKindBrep, brep));
  brep.sur = kSurHidden;
  EXPECT_EQ(-3, PolyRow(Hexagon(), kKindBrep, brep));
}

// A large flat square (vertices on the axes, so its spokes run along them)
// in the plane z = 5, and each solid placed where it crosses the square's
// face but no edge or spoke, or where it crosses a spoke.
TEST_F(RowFanPolygonTest, FlatPolygonByEdgesAndSpokes) {
  const SPolygon filled = FlatPolygon({0, 0, 5}, kX, kZ, 100, 4, false);
  const SPolygon wire = FlatPolygon({0, 0, 5}, kX, kZ, 100, 4, true);
  struct Case {
    const char* what;
    Point3d at;  // where the solid's axis stands
    int filled;
    int wire;
  };
  const Case cases[] = {
      {"through the face only", {30, 30, 0}, -10, -10},
      {"across the spoke along +x", {30, -2, 0}, 0, -10},
      {"across the edge from (100, 0) to (0, 100)", {48, 48, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    const Point3d top{c.at.x, c.at.y, 10};
    const SFan2 fan = FanSolid(c.at, top, kX, 5, 0, 90);
    const SPolygon2 poly = PolygonSolid(c.at, top, kX, 5, 6);
    EXPECT_EQ(c.filled, FanRow(fan, kKindSpolygon, filled)) << c.what;
    EXPECT_EQ(c.wire, FanRow(fan, kKindSpolygon, wire)) << c.what;
    EXPECT_EQ(c.filled, PolyRow(poly, kKindSpolygon, filled)) << c.what;
    EXPECT_EQ(c.wire, PolyRow(poly, kKindSpolygon, wire)) << c.what;
  }
  // A polygon whose vertices cannot be computed.
  const SPolygon two = FlatPolygon({0, 0, 5}, kX, kZ, 100, 2, false);
  EXPECT_EQ(-10, FanRow(FanSolid({30, -2, 0}, {30, -2, 10}, kX, 5, 0, 90), kKindSpolygon, two));
  EXPECT_EQ(-10, PolyRow(Hexagon(), kKindSpolygon, two));
}

// ---- Fan solid row -------------------------------------------------------------

// Other swept solids in the fan's quadrant meet it; the same solids turned
// into the opposite quadrant (still within the fan's radius of the axis)
// stay clear of it, which the stored degrees decide.
TEST_F(RowFanPolygonTest, FanSolidAgainstSweptSolidsByQuadrant) {
  const SFan2 fan = QuarterFan();
  struct Place {
    const char* what;
    double sign;  // +1 the fan's quadrant, -1 the opposite one
    int expected;
  };
  const Place places[] = {{"in the fan's quadrant", 1, 0}, {"in the opposite quadrant", -1, -1}};
  for (const Place& p : places) {
    const double s = p.sign;
    // A small box along z about (4, 4) reaches over the fan's rim.
    const SRectangle2 box = Box({4 * s, 4 * s, 0}, {4 * s, 4 * s, 10}, kX, 2, 2);
    EXPECT_EQ(p.expected, FanRow(fan, kKindSrectangle2, box)) << p.what << ": box";
    // A hexagonal prism of radius 2 about (4, 4), shorter than the fan, so
    // that the fan's lines along z pass through its end faces.
    const SPolygon2 poly = PolygonSolid({4 * s, 4 * s, 2}, {4 * s, 4 * s, 8}, kX, 2, 6);
    EXPECT_EQ(p.expected, FanRow(fan, kKindSpolygon2, poly)) << p.what << ": spolygon2";
    // A radial band across the fan's rim at 45 degrees, from z = 2 to 8.
    const SLine2 band = Band({3.5 * s, 3.5 * s, 2}, {3.5 * s, 3.5 * s, 8}, Unit({1, 1, 0}), 2);
    EXPECT_EQ(p.expected, FanRow(fan, kKindSline2, band)) << p.what << ": band";
    // A second quarter fan about (6, 6) opening back towards the origin.
    const SFan2 other = FanSolid({6 * s, 6 * s, 0}, {6 * s, 6 * s, 10}, kX, 5, s > 0 ? 180 : 0, s > 0 ? 270 : 90);
    EXPECT_EQ(p.expected, FanRow(fan, kKindSfan2, other)) << p.what << ": sfan2";
  }
  // Far away.
  EXPECT_EQ(-1, FanRow(fan, kKindSrectangle2, Box({40, 0, 0}, {40, 0, 10}, kX, 2, 2)));
}

TEST_F(RowFanPolygonTest, FanSolidAgainstPolylineSegments) {
  const SFan2 fan = QuarterFan();
  // One point: no segment.
  EXPECT_EQ(-1, FanRow(fan, kKindSpolyline, Polyline({{2, 2, 5}}, false).rec));
  EXPECT_EQ(-1, FanRow(fan, kKindSpolyline, Polyline({{2, 2, 5}}, true).rec));
  // A segment from inside the quadrant out across the rim.
  EXPECT_EQ(0, FanRow(fan, kKindSpolyline, Polyline({{2, 2, 5}, {8, 8, 5}}, false).rec));
  // The same segment in the opposite quadrant: clear.
  EXPECT_EQ(-1, FanRow(fan, kKindSpolyline, Polyline({{-2, -2, 5}, {-8, -8, 5}}, false).rec));
  // Around the fan's quadrant from (-10, 2) to (10, 2) by way of y = -20;
  // only the closing edge, along y = 2, crosses the fan. The wire flag does
  // not matter in this row.
  const Polyline open({{-10, 2, 5}, {-10, -20, 5}, {10, -20, 5}, {10, 2, 5}}, false);
  const Polyline closed({{-10, 2, 5}, {-10, -20, 5}, {10, -20, 5}, {10, 2, 5}}, true);
  const Polyline closed_wire({{-10, 2, 5}, {-10, -20, 5}, {10, -20, 5}, {10, 2, 5}}, true, true);
  EXPECT_EQ(-1, FanRow(fan, kKindSpolyline, open.rec));
  EXPECT_EQ(0, FanRow(fan, kKindSpolyline, closed.rec));
  EXPECT_EQ(0, FanRow(fan, kKindSpolyline, closed_wire.rec));
}

// Pairs the fan row passes on come back decided by the other row, and the
// dispatcher answers the same in both orders.
TEST_F(RowFanPolygonTest, PassedPairsAgreeInBothOrders) {
  const SFan2 fan = QuarterFan();
  const SPolygon2 poly = Hexagon();
  Point3d contact{};
  // A disc across the fan's two flat faces at z = 5.
  const SCircle disc = Disc({1, 1, 5}, kX, kZ, 3);
  const SCircle far_disc = Disc({-20, -20, 5}, kX, kZ, 3);
  EXPECT_EQ(0, FanRow(fan, kKindScircle, disc));
  EXPECT_EQ(0, InterferePrimitivePair(kKindScircle, &disc, kKindSfan2, &fan, &contact, TessellationSettings{}));
  EXPECT_EQ(-1, FanRow(fan, kKindScircle, far_disc));
  EXPECT_EQ(-1, InterferePrimitivePair(kKindScircle, &far_disc, kKindSfan2, &fan, &contact, TessellationSettings{}));
  // The polygon solid hands a fan solid to the fan row.
  const SFan2 inside = FanSolid({2, 2, 0}, {2, 2, 10}, kX, 5, 0, 90);
  EXPECT_EQ(0, PolyRow(poly, kKindSfan2, inside));
  EXPECT_EQ(0, FanRow(inside, kKindSpolygon2, poly));
  const SFan2 away = FanSolid({20, 20, 0}, {20, 20, 10}, kX, 5, 0, 90);
  EXPECT_EQ(-1, PolyRow(poly, kKindSfan2, away));
  EXPECT_EQ(-1, FanRow(away, kKindSpolygon2, poly));
}

// ---- Polygon solid row -----------------------------------------------------------

TEST_F(RowFanPolygonTest, PolygonSolidAgainstPolygonSolid) {
  const SPolygon2 poly = Hexagon();
  Point3d contact{1e9, 1e9, 1e9};
  // A prism across the first one's side at (5, 0).
  EXPECT_EQ(0, PolyRow(poly, kKindSpolygon2, PolygonSolid({7, 0, 0}, {7, 0, 10}, kX, 3, 6), &contact));
  // The contact point lies on the solids, between the axes.
  EXPECT_LE(std::hypot(contact.x, contact.y), 5.001);
  EXPECT_GE(contact.z, -0.001);
  EXPECT_LE(contact.z, 10.001);
  EXPECT_NE(0, PolyRow(poly, kKindSpolygon2, PolygonSolid({20, 0, 0}, {20, 0, 10}, kX, 3, 6)));
}

// Closed facets of 3 or 4 points go to the side faces of the prism; the
// contact lies on the facet.
TEST_F(RowFanPolygonTest, PolygonSolidAgainstFacets) {
  const SPolygon2 poly = Hexagon();
  struct Case {
    const char* what;
    std::vector<Point3d> facet;
    int expected;
  };
  // The side between the vertices (5, 0) and (2.5, 4.33) runs along
  // x = 5 - 0.577 y at every height.
  const Case cases[] = {
      {"triangle across a side", {{3, 1, 5}, {8, 1, 5}, {8, 3, 5}}, 0},
      {"quad across a side", {{3, 1, 5}, {8, 1, 5}, {8, 3, 5}, {3, 3, 5}}, 0},
      {"triangle outside", {{20, 0, 5}, {25, 0, 5}, {25, 3, 5}}, -1},
      {"quad outside", {{20, 0, 5}, {25, 0, 5}, {25, 3, 5}, {20, 3, 5}}, -1},
  };
  for (const Case& c : cases) {
    const Polyline line(c.facet, true);
    Point3d contact{1e9, 1e9, 1e9};
    EXPECT_EQ(c.expected, PolyRow(poly, kKindSpolyline, line.rec, &contact)) << c.what;
    if (c.expected == 0) {
      EXPECT_NEAR(5.0, contact.z, 1e-6) << c.what;
    }
    // The prism's ends swapped: the side faces start from the other end.
    const SPolygon2 reversed = PolygonSolid({0, 0, 10}, {0, 0, 0}, kX, 5, 6);
    EXPECT_EQ(c.expected, PolyRow(reversed, kKindSpolyline, line.rec)) << c.what << " reversed";
  }
}

TEST_F(RowFanPolygonTest, PolygonSolidAgainstOtherPolylines) {
  const SPolygon2 poly = Hexagon();
  // A wire facet set is refused.
  const Polyline wire({{3, 1, 5}, {8, 1, 5}, {8, 3, 5}}, true, true);
  EXPECT_EQ(-3, PolyRow(poly, kKindSpolyline, wire.rec));
  // Five points are tested segment by segment, the closing one included:
  // only the closing edge, along y = 0, passes through the prism.
  const Polyline closed({{-10, 0, 5}, {-10, -20, 5}, {0, -30, 5}, {10, -20, 5}, {10, 0, 5}}, true);
  const Polyline open({{-10, 0, 5}, {-10, -20, 5}, {0, -30, 5}, {10, -20, 5}, {10, 0, 5}}, false);
  EXPECT_EQ(0, PolyRow(poly, kKindSpolyline, closed.rec));
  EXPECT_EQ(-1, PolyRow(poly, kKindSpolyline, open.rec));
  // An open three-point polyline is not a facet: its segments are tested.
  const Polyline bent({{0, 0, 5}, {10, 0, 5}, {10, 10, 5}}, false);
  EXPECT_EQ(0, PolyRow(poly, kKindSpolyline, bent.rec));
  const Polyline bent_far({{20, 0, 5}, {30, 0, 5}, {30, 10, 5}}, false);
  EXPECT_EQ(-1, PolyRow(poly, kKindSpolyline, bent_far.rec));
}

// A prism whose end section says fewer than three vertices has no side
// faces to meet a facet with.
TEST_F(RowFanPolygonTest, PolygonSolidWithoutSidesMeetsNoFacet) {
  const SPolygon2 flat = PolygonSolid({0, 0, 0}, {0, 0, 10}, kX, 5, 2);
  const Polyline tri({{3, 1, 5}, {8, 1, 5}, {8, 3, 5}}, true);
  EXPECT_EQ(-1, PolyRow(flat, kKindSpolyline, tri.rec));
}

}  // namespace
