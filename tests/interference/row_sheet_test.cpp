// Rows of the flat sheets: srectangle, sfan and spolygon as first operand.
#include <gtest/gtest.h>

#include <cmath>

#include "interference/layer_reset.h"
#include "interference/pair_dispatch.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/interference/primitive_records.h"
#include "tests/interference/short_records_support.h"

namespace {

using geomtest::ExpectPointNear;

constexpr Point3d kX{1, 0, 0};
constexpr Point3d kY{0, 1, 0};
constexpr Point3d kZ{0, 0, 1};
constexpr Point3d kMinusY{0, -1, 0};
// A contact point no test writes by accident.
constexpr Point3d kUntouched{-777, -777, -777};

using primrec::MakePoint;
using primrec::MakeSarc;
using primrec::MakeSball;
using primrec::MakeSrectangle2;
using primrec::MakeSrectangle8;
using primrec::Polyline;
using primrec::Set;

using namespace shortrec;

class RowSheetTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetInterferenceLayer(); }
  void TearDown() override { ResetInterferenceLayer(); }

  Point3d contact_ = kUntouched;
};

// The plate most tests use: 10 x 10 in the plane z = 0 about the origin.
SRectangle Plate() { return Rect({0, 0, 0}, kX, kZ, 10, 10); }

// ---- Entry rules ---------------------------------------------------------------

TEST_F(RowSheetTest, NullOperandsAndUnknownKinds) {
  const SRectangle plate = Plate();
  const SFan fan = Fan({0, 0, 0}, kX, kZ, 5, 0, 90);
  const SPolygon poly = Polygon({0, 0, 0}, kX, kZ, 5, 6);
  for (PrimitivePairRow row : {InterfereSrectangle, InterfereSfan, InterfereSpolygon}) {
    EXPECT_EQ(-1, row(nullptr, kKindSrectangle, &plate, &contact_, TessellationSettings{}));
    EXPECT_EQ(-1, row(&plate, kKindSrectangle, nullptr, &contact_, TessellationSettings{}));
  }
  // Kinds without a case: a text, a mesh.
  const SMesh mesh{};
  EXPECT_EQ(-2, InterfereSrectangle(&plate, kKindSmesh, &mesh, &contact_, TessellationSettings{}));
  EXPECT_EQ(-2, InterfereSfan(&fan, kKindSmesh, &mesh, &contact_, TessellationSettings{}));
  EXPECT_EQ(-2, InterfereSpolygon(&poly, kKindSmesh, &mesh, &contact_, TessellationSettings{}));
  EXPECT_EQ(-2, InterfereSpolygon(&poly, kKindPtext, &mesh, &contact_, TessellationSettings{}));
}

TEST_F(RowSheetTest, WireRectangleFirstIsApartFromEverything) {
  const SRectangle wire = Rect({0, 0, 0}, kX, kZ, 10, 10, true);
  const PPoint on_edge = MakePoint({5, 0, 0});
  const SRectangle crossing = Rect({0, 0, 0}, kX, kY, 4, 4);
  EXPECT_EQ(-3, InterfereSrectangle(&wire, kKindPpoint, &on_edge, &contact_, TessellationSettings{}));
  EXPECT_EQ(-3, InterfereSrectangle(&wire, kKindSrectangle, &crossing, &contact_, TessellationSettings{}));
  // The other order is decided by the point row, which sees the edge.
  EXPECT_EQ(0, InterferePpoint(&on_edge, kKindSrectangle, &wire, &contact_, TessellationSettings{}));
}

TEST_F(RowSheetTest, PolygonOfFewerThanThreeVerticesIsApartFromEverything) {
  const SPolygon two = Polygon({0, 0, 0}, kX, kZ, 5, 2);
  const SPolygon six = Polygon({0, 0, 0}, kX, kY, 5, 6);
  const PPoint centre = MakePoint({0, 0, 0});
  EXPECT_EQ(-1, InterfereSpolygon(&two, kKindPpoint, &centre, &contact_, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereSpolygon(&two, kKindSpolygon, &six, &contact_, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereSpolygon(&six, kKindSpolygon, &two, &contact_, TessellationSettings{}));
}

// ---- Rectangle row -------------------------------------------------------------

TEST_F(RowSheetTest, RectangleMapsPassedOnAnswersToItsCodes) {
  const SRectangle plate = Plate();
  const PPoint inside = MakePoint({1, 2, 0}), above = MakePoint({1, 2, 3});
  PLine through{};
  Set(through.s, {1, 1, -5});
  Set(through.e, {1, 1, 5});
  PLine beside = through;
  Set(beside.s, {20, 1, -5});
  Set(beside.e, {20, 1, 5});
  EXPECT_EQ(0, InterfereSrectangle(&plate, kKindPpoint, &inside, &contact_, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereSrectangle(&plate, kKindPpoint, &above, &contact_, TessellationSettings{}));
  EXPECT_EQ(0, InterfereSrectangle(&plate, kKindPline, &through, &contact_, TessellationSettings{}));
  EXPECT_EQ(-2, InterfereSrectangle(&plate, kKindPline, &beside, &contact_, TessellationSettings{}));

  PCircle far_circle{};
  Set(far_circle.o, {50, 0, 0});
  far_circle.r[0] = 2;
  Set(far_circle.x, kX);
  Set(far_circle.y, kY);
  EXPECT_EQ(-3, InterfereSrectangle(&plate, kKindPcircle, &far_circle, &contact_, TessellationSettings{}));
  PArc far_arc{};
  Set(far_arc.o, {50, 0, 0});
  far_arc.r[0] = 2;
  Set(far_arc.x, kX);
  Set(far_arc.y, kY);
  far_arc.e = 90;
  EXPECT_EQ(-4, InterfereSrectangle(&plate, kKindParc, &far_arc, &contact_, TessellationSettings{}));
  ExpectPointNear(kUntouched, contact_);
}

TEST_F(RowSheetTest, CrossingRectanglesMeetThroughTheFacetTest) {
  const SRectangle plate = Plate();
  // Upright in the plane y = 1, straddling z = 0.
  const SRectangle upright = Rect({0, 1, 0}, kX, kY, 4, 4);
  EXPECT_EQ(0, InterfereSrectangle(&plate, kKindSrectangle, &upright, &contact_, TessellationSettings{}));
  // The contact lies where both plates are: on the line y = 1, z = 0.
  EXPECT_NEAR(1.0, contact_.y, 1e-6);
  EXPECT_NEAR(0.0, contact_.z, 1e-6);
  EXPECT_LE(std::fabs(contact_.x), 2.0 + 1e-6);

  contact_ = kUntouched;
  const SRectangle beside = Rect({20, 1, 0}, kX, kY, 4, 4);  // boxes apart
  const SRectangle above = Rect({0, 1, 4}, kX, kY, 4, 4);    // wholly above the plate
  EXPECT_EQ(-1, InterfereSrectangle(&plate, kKindSrectangle, &beside, &contact_, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereSrectangle(&plate, kKindSrectangle, &above, &contact_, TessellationSettings{}));
  ExpectPointNear(kUntouched, contact_);

  const SRectangle wire_upright = Rect({0, 1, 0}, kX, kY, 4, 4, true);
  EXPECT_EQ(-3, InterfereSrectangle(&plate, kKindSrectangle, &wire_upright, &contact_, TessellationSettings{}));
}

TEST_F(RowSheetTest, RectangleAgainstDisc) {
  const SRectangle plate = Plate();
  struct Case {
    const char* what;
    SCircle disc;
    int expected;
  };
  const Case cases[] = {
      // The rim crosses the plate's inside (rim points (+-3, 0, 0)).
      {"small upright disc", Disc({0, 0, 0}, kX, kY, 3), 0},
      {"small upright wire disc", Disc({0, 0, 0}, kX, kY, 3, true), 0},
      // The rim stays outside the plate, but the plate's edges x = +-5 pass
      // through the filled disc.
      {"large upright disc", Disc({0, 0, 0}, kX, kY, 20), 0},
      {"large upright wire disc", Disc({0, 0, 0}, kX, kY, 20, true), -5},
      {"disc beside the plate", Disc({30, 0, 0}, kX, kY, 3), -5},
      {"disc above the plate", Disc({0, 0, 10}, kX, kY, 3), -5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, InterfereSrectangle(&plate, kKindScircle, &c.disc, &contact_, TessellationSettings{}))
        << c.what;
  }
  ExpectPointNear(kUntouched, contact_);
}

TEST_F(RowSheetTest, RectangleAgainstArcCurve) {
  const SRectangle plate = Plate();
  // Upright arcs in the plane y = 0, angle 90 pointing up (+z).
  const SArc through = MakeSarc({0, 0, 0}, kX, kMinusY, 3, 270, 90);  // crosses z = 0 at (3, 0, 0)
  const SArc over = MakeSarc({0, 0, 1}, kX, kMinusY, 3, 0, 180);      // wholly above the plate
  const SArc beside = MakeSarc({30, 0, 0}, kX, kMinusY, 3, 270, 90);
  SArc through_wire = through;
  through_wire.sur = kSurHidden;  // the arc's flag is not read
  EXPECT_EQ(0, InterfereSrectangle(&plate, kKindSarc, &through, &contact_, TessellationSettings{}));
  EXPECT_EQ(0, InterfereSrectangle(&plate, kKindSarc, &through_wire, &contact_, TessellationSettings{}));
  EXPECT_EQ(-6, InterfereSrectangle(&plate, kKindSarc, &over, &contact_, TessellationSettings{}));
  EXPECT_EQ(-6, InterfereSrectangle(&plate, kKindSarc, &beside, &contact_, TessellationSettings{}));
}

TEST_F(RowSheetTest, RectangleAgainstFanAndPolygonSheets) {
  const SRectangle plate = Plate();
  // Upright fans in the plane y = 0 whose centres lie below the plate.
  const SFan into = Fan({0, 0, -2}, kX, kMinusY, 5, 45, 135);  // its sides cross the plate
  const SFan under = Fan({0, 0, -9}, kX, kMinusY, 5, 45, 135);
  const SPolygon upright = Polygon({0, 0, 0}, kX, kY, 3, 6);
  const SPolygon beside = Polygon({0, 20, 0}, kX, kY, 3, 6);
  const SPolygon degenerate = Polygon({0, 0, 0}, kX, kY, 3, 2);
  EXPECT_EQ(0, InterfereSrectangle(&plate, kKindSfan, &into, &contact_, TessellationSettings{}));
  EXPECT_EQ(-8, InterfereSrectangle(&plate, kKindSfan, &under, &contact_, TessellationSettings{}));
  EXPECT_EQ(0, InterfereSrectangle(&plate, kKindSpolygon, &upright, &contact_, TessellationSettings{}));
  EXPECT_EQ(-9, InterfereSrectangle(&plate, kKindSpolygon, &beside, &contact_, TessellationSettings{}));
  EXPECT_EQ(-9, InterfereSrectangle(&plate, kKindSpolygon, &degenerate, &contact_, TessellationSettings{}));
  ExpectPointNear(kUntouched, contact_);
}

TEST_F(RowSheetTest, RectangleHandsSolidPairsToTheKernel) {
  const SRectangle plate = Plate();
  struct Case {
    const char* what;
    int32_t kind;
    const void* solid;
    int expected;
  };
  // Solids standing upright through the plate, and the same solids moved
  // far beside it.
  const SCircle2 post = Cylinder({1, 1, -5}, {1, 1, 5}, 1, kX);
  const SCircle2 far_post = Cylinder({40, 1, -5}, {40, 1, 5}, 1, kX);
  const SRectangle2 pillar = MakeSrectangle2({1, 1, -5}, {1, 1, 5}, kX, 2, 2);
  const SRectangle2 far_pillar = MakeSrectangle2({40, 1, -5}, {40, 1, 5}, kX, 2, 2);
  const SRectangle8 pillar8 = MakeSrectangle8({1, 1, -5}, {1, 1, 5}, kX, 2, 2);
  const SArc2 half_pipe = ArcSolid({1, 1, -5}, {1, 1, 5}, 2, kX, 0, 180);
  const SPolygon2 prism = PolygonSolid({1, 1, -5}, {1, 1, 5}, 2, kX, 6);
  const SLine2 fin = Band({1, 1, -5}, {1, 1, 5}, kX, 2);
  const SLine2 far_fin = Band({40, 1, -5}, {40, 1, 5}, kX, 2);
  const Case cases[] = {
      {"cylinder", kKindScircle2, &post, 0},
      {"far cylinder", kKindScircle2, &far_post, -1},
      {"box", kKindSrectangle2, &pillar, 0},
      {"far box", kKindSrectangle2, &far_pillar, -1},
      {"eight-corner box", kKindSrectangle8, &pillar8, 0},
      {"arc solid", kKindSarc2, &half_pipe, 0},
      {"polygon solid", kKindSpolygon2, &prism, 0},
      {"band", kKindSline2, &fin, 0},
      {"far band", kKindSline2, &far_fin, -1},
  };
  for (const Case& c : cases) {
    contact_ = kUntouched;
    EXPECT_EQ(c.expected, InterfereSrectangle(&plate, c.kind, c.solid, &contact_, TessellationSettings{})) << c.what;
    if (c.expected == 0) {
      // The kernel reports where it found the contact: on the plate.
      EXPECT_NEAR(0.0, contact_.z, 1e-6) << c.what;
      EXPECT_LE(std::fabs(contact_.x), 5.0 + 1e-6) << c.what;
      EXPECT_LE(std::fabs(contact_.y), 5.0 + 1e-6) << c.what;
    } else {
      ExpectPointNear(kUntouched, contact_);
    }
  }
  const SLine2 wire_fin = Band({1, 1, -5}, {1, 1, 5}, kX, 2, true);
  EXPECT_EQ(-3, InterfereSrectangle(&plate, kKindSline2, &wire_fin, &contact_, TessellationSettings{}));
}

TEST_F(RowSheetTest, RectangleAgainstFanSolidAndBallByEdgesAndHalfDiagonals) {
  const SRectangle plate = Plate();
  struct Case {
    const char* what;
    Point3d ball_centre;
    int expected;
  };
  const Case balls[] = {
      {"on an edge", {5, 0, 0}, 0},
      {"on the centre (half-diagonals)", {0, 0, 0}, 0},
      // Inside the plate, clear of the edges and of the diagonals y = +-x.
      {"between edges and diagonals", {2.5, 0.5, 0}, -17},
      {"far", {30, 0, 0}, -17},
  };
  for (const Case& c : balls) {
    const SBall ball = MakeSball(c.ball_centre, 1);
    EXPECT_EQ(c.expected, InterfereSrectangle(&plate, kKindSball, &ball, &contact_, TessellationSettings{})) << c.what;
  }
  // A quarter-fan solid standing on the plate's edge x = 5, and one far off.
  const SFan2 on_edge = FanSolid({5, -1, -3}, {5, -1, 3}, 2, kX, 0, 180);
  const SFan2 far = FanSolid({40, -1, -3}, {40, -1, 3}, 2, kX, 0, 180);
  EXPECT_EQ(0, InterfereSrectangle(&plate, kKindSfan2, &on_edge, &contact_, TessellationSettings{}));
  EXPECT_EQ(-14, InterfereSrectangle(&plate, kKindSfan2, &far, &contact_, TessellationSettings{}));
  ExpectPointNear(kUntouched, contact_);
}

TEST_F(RowSheetTest, RectangleAgainstPolylines) {
  const SRectangle plate = Plate();
  // An open chain around the plate's edge x = 5 whose ends lie above and
  // below the plate: no segment touches it.
  const Polyline around({{0, 0, 5}, {20, 0, 5}, {20, 0, -5}, {0, 0, -5}}, false);
  EXPECT_EQ(-16, InterfereSrectangle(&plate, kKindSpolyline, &around.rec, &contact_, TessellationSettings{}));
  // The same points closed: a quad facet through the plate.
  const Polyline quad({{0, 0, 5}, {20, 0, 5}, {20, 0, -5}, {0, 0, -5}}, true);
  EXPECT_EQ(0, InterfereSrectangle(&plate, kKindSpolyline, &quad.rec, &contact_, TessellationSettings{}));
  EXPECT_NEAR(0.0, contact_.z, 1e-6);
  EXPECT_NEAR(0.0, contact_.y, 1e-6);

  contact_ = kUntouched;
  const Polyline triangle({{1, 1, -5}, {3, 1, 5}, {-1, 1, 5}}, true);
  const Polyline far_triangle({{41, 1, -5}, {43, 1, 5}, {39, 1, 5}}, true);
  EXPECT_EQ(0, InterfereSrectangle(&plate, kKindSpolyline, &triangle.rec, &contact_, TessellationSettings{}));
  EXPECT_NEAR(0.0, contact_.z, 1e-6);
  contact_ = kUntouched;
  EXPECT_EQ(-1, InterfereSrectangle(&plate, kKindSpolyline, &far_triangle.rec, &contact_, TessellationSettings{}));
  ExpectPointNear(kUntouched, contact_);

  // Closed chains of another count: crossing and piercing, contact kept.
  const Polyline pentagon({{1, 1, -5}, {3, 1, -1}, {3, 1, 5}, {-1, 1, 5}, {-1, 1, -1}}, true);
  const Polyline far_pentagon({{1, 1, 6}, {3, 1, 7}, {3, 1, 9}, {-1, 1, 9}, {-1, 1, 7}}, true);
  EXPECT_EQ(0, InterfereSrectangle(&plate, kKindSpolyline, &pentagon.rec, &contact_, TessellationSettings{}));
  EXPECT_EQ(-16, InterfereSrectangle(&plate, kKindSpolyline, &far_pentagon.rec, &contact_, TessellationSettings{}));
  // An open chain with a segment through the plate.
  const Polyline through({{1, 1, -5}, {1, 1, 5}, {9, 9, 9}}, false);
  EXPECT_EQ(0, InterfereSrectangle(&plate, kKindSpolyline, &through.rec, &contact_, TessellationSettings{}));
  ExpectPointNear(kUntouched, contact_);

  const Polyline wire_quad({{0, 0, 5}, {20, 0, 5}, {20, 0, -5}, {0, 0, -5}}, true, true);
  EXPECT_EQ(-3, InterfereSrectangle(&plate, kKindSpolyline, &wire_quad.rec, &contact_, TessellationSettings{}));
}

TEST_F(RowSheetTest, PartWithoutFacesIsApart) {
  // No drawing is current, so the part's faces cannot be had.
  const SRectangle plate = Plate();
  const SFan fan = Fan({0, 0, 0}, kX, kZ, 5, 0, 90);
  const Brep part{};
  EXPECT_EQ(-3, InterfereSrectangle(&plate, kKindBrep, &part, &contact_, TessellationSettings{}));
  EXPECT_EQ(-3, InterfereSfan(&fan, kKindBrep, &part, &contact_, TessellationSettings{}));
}

// ---- Fan row -----------------------------------------------------------------------

// A quarter fan of radius 10 in the plane z = 0, from +x to +y.
SFan Quarter(bool wire = false) { return Fan({0, 0, 0}, kX, kZ, 10, 0, 90, wire); }

TEST_F(RowSheetTest, FanPiercedInsideWithoutOutlineCrossing) {
  // An upright fan in the plane y = 3 whose sides pass through the quarter's
  // inside (at x = 0.11 .. 5.89) while no outline edges cross.
  const SFan upright = Fan({3, 3, -5}, kX, kMinusY, 10, 60, 120);
  const SFan quarter = Quarter();
  const SFan wire_quarter = Quarter(true);
  EXPECT_EQ(0, InterfereSfan(&quarter, kKindSfan, &upright, &contact_, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereSfan(&wire_quarter, kKindSfan, &upright, &contact_, TessellationSettings{}));
  // The other order: the upright fan's edges pierce the filled quarter.
  EXPECT_EQ(0, InterfereSfan(&upright, kKindSfan, &quarter, &contact_, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereSfan(&upright, kKindSfan, &wire_quarter, &contact_, TessellationSettings{}));
  ExpectPointNear(kUntouched, contact_);
}

TEST_F(RowSheetTest, FanAgainstPolygonSheet) {
  const SFan quarter = Quarter();
  const SPolygon upright = Polygon({4, 4, 0}, kX, kY, 1, 5);
  const SPolygon far = Polygon({-4, -4, 0}, kX, kY, 1, 5);
  const SPolygon coplanar_crossing = Polygon({0, 0, 0}, kX, kZ, 3, 4);
  EXPECT_EQ(0, InterfereSfan(&quarter, kKindSpolygon, &upright, &contact_, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereSfan(&quarter, kKindSpolygon, &far, &contact_, TessellationSettings{}));
  EXPECT_EQ(0, InterfereSfan(&quarter, kKindSpolygon, &coplanar_crossing, &contact_, TessellationSettings{}));
  const SPolygon degenerate = Polygon({4, 4, 0}, kX, kY, 1, 1);
  EXPECT_EQ(-1, InterfereSfan(&quarter, kKindSpolygon, &degenerate, &contact_, TessellationSettings{}));
}

TEST_F(RowSheetTest, FanMeetsASolidThroughASpokeOnlyWhenFilled) {
  // A thin post through the quarter's inside on its 45-degree spoke, clear of
  // its outline: only a spoke meets it.
  const SCircle2 post = Cylinder({5, 5, -5}, {5, 5, 5}, 1, kX);
  const SBall ball = MakeSball({5, 5, 0}, 1);
  const SRectangle2 pillar = MakeSrectangle2({5, 5, -5}, {5, 5, 5}, kX, 2, 2);
  const SFan quarter = Quarter();
  const SFan wire_quarter = Quarter(true);
  struct Case {
    const char* what;
    int32_t kind;
    const void* solid;
  };
  const Case cases[] = {
      {"cylinder", kKindScircle2, &post}, {"ball", kKindSball, &ball}, {"box", kKindSrectangle2, &pillar}};
  for (const Case& c : cases) {
    EXPECT_EQ(0, InterfereSfan(&quarter, c.kind, c.solid, &contact_, TessellationSettings{})) << c.what;
    EXPECT_EQ(-1, InterfereSfan(&wire_quarter, c.kind, c.solid, &contact_, TessellationSettings{})) << c.what;
  }
  // The eight-corner box is tested by the outline alone.
  const SRectangle8 pillar8 = MakeSrectangle8({5, 5, -5}, {5, 5, 5}, kX, 2, 2);
  const SRectangle8 on_edge8 = MakeSrectangle8({5, 0, -5}, {5, 0, 5}, kX, 2, 2);
  EXPECT_EQ(-1, InterfereSfan(&quarter, kKindSrectangle8, &pillar8, &contact_, TessellationSettings{}));
  EXPECT_EQ(0, InterfereSfan(&quarter, kKindSrectangle8, &on_edge8, &contact_, TessellationSettings{}));
  ExpectPointNear(kUntouched, contact_);
}

TEST_F(RowSheetTest, FanAgainstBands) {
  const SFan quarter = Quarter();
  const SFan wire_quarter = Quarter(true);
  // A wire band counts with its outline: a band upright in the plane
  // y = 4 from z = -5 to 5, 2 wide along x, around the point (4, 4, 0).
  const SLine2 wire_upright = Band({4, 4, -5}, {4, 4, 5}, kX, 2, true);
  EXPECT_EQ(0, InterfereSfan(&quarter, kKindSline2, &wire_upright, &contact_, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereSfan(&wire_quarter, kKindSline2, &wire_upright, &contact_, TessellationSettings{}));
  // A filled band in the fan's plane, crossing the fan's arc.
  const SLine2 flat = Band({4, 4, 0}, {14, 14, 0}, geomtest::Unit({1, -1, 0}), 2);
  const SLine2 flat_far = Band({-4, -4, 0}, {-14, -14, 0}, geomtest::Unit({1, -1, 0}), 2);
  EXPECT_EQ(0, InterfereSfan(&quarter, kKindSline2, &flat, &contact_, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereSfan(&quarter, kKindSline2, &flat_far, &contact_, TessellationSettings{}));
  ExpectPointNear(kUntouched, contact_);
}

TEST_F(RowSheetTest, FanAgainstPolylines) {
  const SFan quarter = Quarter();
  const SFan wire_quarter = Quarter(true);
  // A closed triangle upright through the quarter's inside.
  const Polyline triangle({{4, 4, -5}, {5, 4, 5}, {3, 4, 5}}, true);
  EXPECT_EQ(0, InterfereSfan(&quarter, kKindSpolyline, &triangle.rec, &contact_, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereSfan(&wire_quarter, kKindSpolyline, &triangle.rec, &contact_, TessellationSettings{}));
  // Open: only consecutive segments count, not the closing one.
  const Polyline open_inside({{4, 4, 5}, {6, 4, 5}, {6, 4, -5}}, false);
  EXPECT_EQ(0, InterfereSfan(&quarter, kKindSpolyline, &open_inside.rec, &contact_, TessellationSettings{}));
  const Polyline open_around({{4, 4, 5}, {20, 20, 5}, {20, 20, -5}, {4, 4, -5}}, false);
  const Polyline closed_around({{4, 4, 5}, {20, 20, 5}, {20, 20, -5}, {4, 4, -5}}, true);
  EXPECT_EQ(-1, InterfereSfan(&quarter, kKindSpolyline, &open_around.rec, &contact_, TessellationSettings{}));
  EXPECT_EQ(0, InterfereSfan(&quarter, kKindSpolyline, &closed_around.rec, &contact_, TessellationSettings{}));
  ExpectPointNear(kUntouched, contact_);
}

TEST_F(RowSheetTest, FanPassesPointsCurvesAndOtherSheetsOn) {
  const SFan quarter = Quarter();
  const PPoint inside = MakePoint({3, 3, 0}), outside = MakePoint({-3, 3, 0});
  EXPECT_EQ(0, InterfereSfan(&quarter, kKindPpoint, &inside, &contact_, TessellationSettings{}));
  EXPECT_NE(0, InterfereSfan(&quarter, kKindPpoint, &outside, &contact_, TessellationSettings{}));
  // A rectangle pair is decided by the rectangle row, in either order.
  const SRectangle upright = Rect({4, 4, 0}, kX, kY, 2, 2);
  const SRectangle far = Rect({-4, -4, 0}, kX, kY, 2, 2);
  EXPECT_EQ(0, InterfereSfan(&quarter, kKindSrectangle, &upright, &contact_, TessellationSettings{}));
  EXPECT_EQ(InterfereSrectangle(&upright, kKindSfan, &quarter, &contact_, TessellationSettings{}),
            InterfereSfan(&quarter, kKindSrectangle, &upright, &contact_, TessellationSettings{}));
  EXPECT_NE(0, InterfereSfan(&quarter, kKindSrectangle, &far, &contact_, TessellationSettings{}));
  ExpectPointNear(kUntouched, contact_);
}

// ---- Polygon row ---------------------------------------------------------------

TEST_F(RowSheetTest, PolygonsMeetByCrossingAndPiercing) {
  // A hexagon of radius 10 in the plane z = 0.
  const SPolygon hexagon = Polygon({0, 0, 0}, kX, kZ, 10, 6);
  const SPolygon wire_hexagon = Polygon({0, 0, 0}, kX, kZ, 10, 6, true);
  // A small square upright in the plane y = 0 through the hexagon's middle:
  // its sides pierce the hexagon; the hexagon's edges miss it.
  const SPolygon upright = Polygon({0, 0, 0}, kX, kY, 2, 4);
  const SPolygon wire_upright = Polygon({0, 0, 0}, kX, kY, 2, 4, true);
  EXPECT_EQ(0, InterfereSpolygon(&hexagon, kKindSpolygon, &upright, &contact_, TessellationSettings{}));
  EXPECT_EQ(0, InterfereSpolygon(&hexagon, kKindSpolygon, &wire_upright, &contact_, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereSpolygon(&wire_hexagon, kKindSpolygon, &upright, &contact_, TessellationSettings{}));
  EXPECT_EQ(0, InterfereSpolygon(&upright, kKindSpolygon, &hexagon, &contact_, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereSpolygon(&upright, kKindSpolygon, &wire_hexagon, &contact_, TessellationSettings{}));
  // Coplanar outlines that cross.
  const SPolygon shifted = Polygon({15, 0, 0}, kX, kZ, 10, 6, true);
  EXPECT_EQ(0, InterfereSpolygon(&wire_hexagon, kKindSpolygon, &shifted, &contact_, TessellationSettings{}));
  const SPolygon far = Polygon({50, 0, 0}, kX, kY, 2, 4);
  EXPECT_EQ(-1, InterfereSpolygon(&hexagon, kKindSpolygon, &far, &contact_, TessellationSettings{}));
  ExpectPointNear(kUntouched, contact_);
}

TEST_F(RowSheetTest, PolygonAgainstBallByEdgesOnly) {
  const SPolygon hexagon = Polygon({0, 0, 0}, kX, kZ, 10, 6);
  const SBall on_vertex = MakeSball({10, 0, 0}, 1);
  const SBall in_middle = MakeSball({0, 0, 0}, 1);  // no spokes in this row
  EXPECT_EQ(0, InterfereSpolygon(&hexagon, kKindSball, &on_vertex, &contact_, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereSpolygon(&hexagon, kKindSball, &in_middle, &contact_, TessellationSettings{}));
}

TEST_F(RowSheetTest, PolygonPassesEverythingElseOn) {
  const SPolygon hexagon = Polygon({0, 0, 0}, kX, kZ, 10, 6);
  const SCircle2 post = Cylinder({10, 0, -5}, {10, 0, 5}, 1, kX);
  const SCircle2 far_post = Cylinder({40, 0, -5}, {40, 0, 5}, 1, kX);
  const SRectangle upright = Rect({0, 0, 0}, kX, kY, 30, 2);
  const PPoint vertex = MakePoint({10, 0, 0});
  // Decided by the row of the other kind, with the same answer as asking
  // that row directly.
  EXPECT_EQ(InterfereScircle2(&post, kKindSpolygon, &hexagon, &contact_, TessellationSettings{}),
            InterfereSpolygon(&hexagon, kKindScircle2, &post, &contact_, TessellationSettings{}));
  EXPECT_EQ(0, InterfereSpolygon(&hexagon, kKindScircle2, &post, &contact_, TessellationSettings{}));
  EXPECT_NE(0, InterfereSpolygon(&hexagon, kKindScircle2, &far_post, &contact_, TessellationSettings{}));
  EXPECT_EQ(0, InterfereSpolygon(&hexagon, kKindSrectangle, &upright, &contact_, TessellationSettings{}));
  EXPECT_EQ(0, InterfereSpolygon(&hexagon, kKindPpoint, &vertex, &contact_, TessellationSettings{}));
}

}  // namespace
