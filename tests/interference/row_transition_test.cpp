// The row of the rectangle-to-circle transition: points, curves and flat
// sheets against its enclosing cone, solids and facets through the exact
// surface tests.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "interference/layer_reset.h"
#include "interference/pair_dispatch.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "tests/interference/primitive_records.h"
#include "tests/interference/row_fixture_support.h"

namespace {

using namespace primrec;
using namespace rowfix;

// The transition of every test: a 400 x 200 rectangle about the origin in
// the plane z = 0 and a circle of radius 100 about (0, 0, 1000). Its
// enclosing cone runs from radius 100 at z = 1000 to radius 400 (the larger
// rectangle side) at z = 0: its radius at height z is 400 - 0.3 z, 250 at
// z = 500.
double ConeRadius(double z) { return 400.0 - 0.3 * z; }

class RowTransitionTest : public RowTestBase {
 protected:
  template <typename T>
  int Row(int32_t kind, const T& rec) {
    return Call(InterfereSrectcircle, &transition, kind, rec);
  }

  SRectCircle transition = MakeSrectcircle({0, 0, 0}, {0, 0, 1000}, kX, kZ, 400, 200, 100);
};

TEST_F(RowTransitionTest, NullOperandsAndKindsWithoutACase) {
  const SBall ball = MakeSball({0, 0, 500}, 300);
  Point3d c = kUntouched;
  EXPECT_EQ(-1, InterfereSrectcircle(nullptr, kKindSball, &ball, &c, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereSrectcircle(&transition, kKindPpoint, nullptr, &c, TessellationSettings{}));
  // A ball is tested only by the rows of flat primitives, curves and facets.
  EXPECT_EQ(-2, Row(kKindSball, ball));
  EXPECT_EQ(-2, Row(kKindPtext, ball));
  EXPECT_EQ(-2, Row(kKindSmesh, ball));
}

TEST_F(RowTransitionTest, PointMeetsOnlyTheSurfaceOfTheEnclosingCone) {
  const double d = 250.0 / std::sqrt(2.0);
  struct Case {
    Point3d p;
    int expected;
  } cases[] = {
      {{250, 0, 500}, 0},          // halfway: 100 + 300 x 0.5
      {{d, -d, 500}, 0},           // the same radius in another direction
      {{0, 250.0009, 500}, 0},     // within 0.001 of the surface
      {{260, 0, 500}, -1},         // outside
      {{100, 0, 500}, -1},         // inside the cone, off its surface
      {{0, 0, 500}, -1},           // on the axis
      {{0, 100, 1000}, 0},         // rim of the circular end
      {{ConeRadius(0), 0, 0}, 0},  // rim of the rectangular end's cone circle
      {{0, 100, 1100}, -1},        // beyond the circular end
      {{0, 430, -100}, -1},        // beyond the rectangular end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, Row(kKindPpoint, MakePoint(c.p))) << c.p.x << " " << c.p.y << " " << c.p.z;
    EXPECT_TRUE(ContactUntouched());
  }
}

TEST_F(RowTransitionTest, SegmentsAndCurvesAgainstTheCone) {
  // A segment from the axis out through the surface; one inside; one away.
  EXPECT_EQ(0, Row(kKindPline, MakeLine({0, 0, 500}, {1000, 0, 500})));
  EXPECT_TRUE(ContactUntouched());
  EXPECT_EQ(-2, Row(kKindPline, MakeLine({0, 0, 200}, {100, 0, 600})));
  EXPECT_EQ(-2, Row(kKindPline, MakeLine({1000, 0, 0}, {1000, 500, 0})));

  // A circle in a plane through the axis, centred on the surface at z =
  // 500, crosses it; circles about the axis outside or inside it do not.
  EXPECT_EQ(0, Row(kKindPcircle, MakePcircle({250, 0, 500}, 50, kX, kZ)));
  EXPECT_EQ(-3, Row(kKindPcircle, MakePcircle({0, 0, 500}, 300, kX, kY)));
  EXPECT_EQ(-3, Row(kKindPcircle, MakePcircle({0, 0, 500}, 200, kX, kY)));

  // Of the same circle, the arc 0..90 degrees stays outside the cone (its
  // points lie 300..250 from the axis where the cone's radius is
  // 250..235); the arc 90..270 dips inside.
  EXPECT_EQ(-4, Row(kKindParc, MakeParc({250, 0, 500}, 50, kX, kZ, 0, 90)));
  EXPECT_EQ(0, Row(kKindParc, MakeParc({250, 0, 500}, 50, kX, kZ, 90, 270)));
  EXPECT_TRUE(ContactUntouched());
}

TEST_F(RowTransitionTest, FlatDiscsArcsFansAndPolygons) {
  // About the axis at z = 500, radius 400: the rim misses the cone, whose
  // surface crosses the face; only a filled sheet's spokes find it.
  const SCircle disc = MakeFlat({0, 0, 500}, kX, kZ, 400, 0, false);
  const SCircle wire_disc = MakeFlat({0, 0, 500}, kX, kZ, 400, 0, true);
  EXPECT_EQ(0, Row(kKindScircle, disc));
  EXPECT_EQ(-5, Row(kKindScircle, wire_disc));
  // A disc whose rim crosses the surface meets whether filled or not.
  EXPECT_EQ(0, Row(kKindScircle, MakeFlat({250, 0, 500}, kX, kY, 40, 0, true)));

  // Arcs: the same 400 circle is apart; an arc in the plane y = 0 that
  // dips inside the surface meets (x along +X, normal -Y: angle 90 points
  // up, 180 towards the axis).
  EXPECT_EQ(-6, Row(kKindSarc, MakeSarc({0, 0, 500}, kX, kZ, 400, 0, 300)));
  EXPECT_EQ(0, Row(kKindSarc, MakeSarc({250, 0, 500}, kX, {0, -1, 0}, 50, 90, 270)));

  // Fans: the straight edges of a quarter fan about the axis cross the
  // surface, wire or not; a fan away from the cone is apart.
  EXPECT_EQ(0, Row(kKindSfan, MakeSfan({0, 0, 500}, kX, kZ, 400, 0, 90, true)));
  EXPECT_EQ(0, Row(kKindSfan, MakeSfan({0, 0, 500}, kX, kZ, 400, 0, 90, false)));
  EXPECT_EQ(-8, Row(kKindSfan, MakeSfan({700, 0, 500}, kX, kZ, 100, 0, 90, false)));

  // A hexagon about the axis: its edges stay outside, its spokes cross.
  EXPECT_EQ(0, Row(kKindSpolygon, MakeSpolygon({0, 0, 500}, kX, kZ, 400, 6, false)));
  EXPECT_EQ(-9, Row(kKindSpolygon, MakeSpolygon({0, 0, 500}, kX, kZ, 400, 6, true)));
  // Too few vertices: no polygon.
  EXPECT_EQ(-9, Row(kKindSpolygon, MakeSpolygon({250, 0, 500}, kX, kY, 40, 2, false)));
  EXPECT_TRUE(ContactUntouched());
}

TEST_F(RowTransitionTest, SolidsGoToTheExactSurfaceTests) {
  // Each solid runs along x through the transition at z = 500 (meet), or
  // the same far above it (apart). The exact tests write the contact.
  using Case = MeetApartCase;
  auto at = [](double z) { return std::pair<Point3d, Point3d>{{-1000, 0, z}, {1000, 0, z}}; };
  std::vector<Case> cases;
  for (double z : {500.0, 2000.0}) {
    const auto [a, b] = at(z);
    const bool first = z == 500.0;
    auto add = [&](const char* name, int32_t kind, std::vector<unsigned char> rec) {
      if (first) {
        cases.push_back({name, kind, std::move(rec), {}});
      } else {
        for (Case& c : cases) {
          if (c.kind == kind) c.apart = std::move(rec);
        }
      }
    };
    // (Off the plane y = 0, through which the transition's surface passes
    // at facet corners.)
    add("srectangle", kKindSrectangle, RecordBytes(MakeFlat({0, 10, z}, kX, kY, 2000, 100, false)));
    add("sline2", kKindSline2, RecordBytes(MakeSline2(a, b, kY, 100, false)));
    add("scircle2", kKindScircle2, RecordBytes(MakeScircle2(a, b, kY, 50)));
    add("sarc2", kKindSarc2, RecordBytes(MakeSarc2(a, b, kY, 50, 0, 180)));
    add("srectangle2", kKindSrectangle2, RecordBytes(MakeSrectangle2(a, b, kY, 100, 100)));
    add("spolygon2", kKindSpolygon2, RecordBytes(MakeSpolygon2(a, b, kY, 50, 6)));
    add("srectcircle", kKindSrectcircle,
        RecordBytes(MakeSrectcircle({300, 0, z - 500}, {300, 0, z + 500}, kX, kZ, 400, 200, 100)));
    add("srectangle8", kKindSrectangle8, RecordBytes(MakeSrectangle8(a, b, kY, 100, 100)));
  }
  for (const Case& c : cases) {
    contact = kUntouched;
    EXPECT_EQ(0, InterfereSrectcircle(&transition, c.kind, c.through.data(), &contact, TessellationSettings{}))
        << c.name;
    EXPECT_FALSE(ContactUntouched()) << c.name;
    // Within the transition's box.
    EXPECT_TRUE(contact.z >= -0.01 && contact.z <= 1000.01 && std::fabs(contact.x) <= 400.01 &&
                std::fabs(contact.y) <= 200.01)
        << c.name;
    EXPECT_NE(0, InterfereSrectcircle(&transition, c.kind, c.apart.data(), &contact, TessellationSettings{})) << c.name;
  }
}

TEST_F(RowTransitionTest, WireBandIsApartWithoutATest) {
  const SLine2 band = MakeSline2({-1000, 0, 500}, {1000, 0, 500}, kY, 100, true);
  EXPECT_EQ(-3, Row(kKindSline2, band));
  EXPECT_TRUE(ContactUntouched());
}

TEST_F(RowTransitionTest, FanSolidAgainstTheConeMesh) {
  // A full fan solid (a cylinder of radius 50) along x at z = 500 crosses
  // the cone's generator lines; the same far above does not.
  EXPECT_EQ(0, Row(kKindSfan2, MakeSfan2({-1000, 0, 500}, {1000, 0, 500}, kY, 50, 0, 360)));
  EXPECT_EQ(-14, Row(kKindSfan2, MakeSfan2({-1000, 0, 2000}, {1000, 0, 2000}, kY, 50, 0, 360)));
}

TEST_F(RowTransitionTest, PolylinesAsFacetsOrSegments) {
  // Wire polylines are apart.
  const Polyline wire({{0, 0, 500}, {1000, 0, 500}}, 0, true);
  EXPECT_EQ(-3, Row(kKindSpolyline, wire.rec));

  // A closed square across the transition at z = 500 goes to the facet
  // test and meets its side surface (contact written there); a closed
  // pentagon of the same size is tested edge by edge against the cone and
  // stays outside it.
  const Polyline square({{-300, -300, 500}, {300, -300, 500}, {300, 300, 500}, {-300, 300, 500}}, 1);
  EXPECT_EQ(0, Row(kKindSpolyline, square.rec));
  EXPECT_NEAR(500.0, contact.z, 1e-6);
  std::vector<Point3d> five;
  for (int k = 0; k < 5; ++k) {
    const double a = 2 * M_PI * k / 5;
    five.push_back({400 * std::cos(a), 400 * std::sin(a), 500});
  }
  const Polyline pentagon(five, 1);
  EXPECT_EQ(-17, Row(kKindSpolyline, pentagon.rec));

  // A triangle across the cone's surface near the rectangular end, far
  // from the transition itself: as a closed facet it is apart, as an open
  // polyline its first segment crosses the cone.
  const std::vector<Point3d> tri = {{350, -10, 100}, {400, -10, 100}, {375, 10, 110}};
  const Polyline facet(tri, 1);
  const Polyline open(tri, 0);
  EXPECT_NE(0, Row(kKindSpolyline, facet.rec));
  EXPECT_EQ(0, Row(kKindSpolyline, open.rec));
  EXPECT_TRUE(ContactUntouched());

  // Around the cone at z = 500, with only the closing segment through it.
  const std::vector<Point3d> cup = {{-300, 0, 500}, {-300, 400, 500}, {0, 450, 500}, {300, 400, 500}, {300, 0, 500}};
  const Polyline cup_open(cup, 0);
  const Polyline cup_closed(cup, 1);
  EXPECT_EQ(-17, Row(kKindSpolyline, cup_open.rec));
  EXPECT_EQ(0, Row(kKindSpolyline, cup_closed.rec));
}

TEST_F(RowTransitionTest, PartInstancesWithoutShapesAreApart) {
  // No shape file names these parts: they have no faces.
  EXPECT_EQ(-3, Row(kKindBrep, MakeBrep(false)));
  EXPECT_EQ(-3, Row(kKindBrep, MakeBrep(true)));
  EXPECT_TRUE(ContactUntouched());
}

}  // namespace
