// Rows of the swept bodies: sline2, scircle2, sarc2 and srectangle2 as first
// operand.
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
// A contact point no test writes by accident.
constexpr Point3d kUntouched{-777, -777, -777};

using primrec::MakePoint;
using primrec::MakeSrectangle2;
using primrec::Polyline;
using primrec::Set;

using namespace shortrec;

class RowSweptTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetInterferenceLayer(); }
  void TearDown() override { ResetInterferenceLayer(); }

  Point3d contact_ = kUntouched;
};

// The bodies under test, all along x from 0 to 100:
//   a band in the plane z = 0, 20 wide (|y| <= 10);
//   a cylinder of radius 10;
//   an upper half pipe of radius 10 (section from +y over +z to -y);
//   a box 20 wide (along y) and 20 high.
SLine2 FlatBand() { return Band({0, 0, 0}, {100, 0, 0}, kY, 20); }
SCircle2 Tube() { return Cylinder({0, 0, 0}, {100, 0, 0}, 10, kY); }
SArc2 HalfPipe() { return ArcSolid({0, 0, 0}, {100, 0, 0}, 10, kY, 0, 180); }
SRectangle2 Duct() { return MakeSrectangle2({0, 0, 0}, {100, 0, 0}, kY, 20, 20); }

// The four bodies with their own rows, for the rules every row keeps;
// `rows` points into the object, so it is not copied.
struct FourBodies {
  struct Row {
    PrimitivePairRow row;
    const void* body;
  };
  const SLine2 band = FlatBand();
  const SCircle2 tube = Tube();
  const SArc2 pipe = HalfPipe();
  const SRectangle2 duct = Duct();
  const Row rows[4] = {
      {InterfereSline2, &band}, {InterfereScircle2, &tube}, {InterfereSarc2, &pipe}, {InterfereSrectangle2, &duct}};

  FourBodies() = default;
  FourBodies(const FourBodies&) = delete;
  FourBodies& operator=(const FourBodies&) = delete;
};

// ---- Entry rules ---------------------------------------------------------------

TEST_F(RowSweptTest, NullOperandsBallsAndUnknownKinds) {
  const FourBodies first;
  SBall ball{};
  Set(ball.o, {50, 0, 0});
  ball.r = 30;  // swallows every body's middle
  const SMesh mesh{};
  for (const FourBodies::Row& r : first.rows) {
    EXPECT_EQ(-1, r.row(nullptr, kKindSball, &ball, &contact_, TessellationSettings{}));
    EXPECT_EQ(-1, r.row(r.body, kKindSball, nullptr, &contact_, TessellationSettings{}));
    EXPECT_EQ(-2, r.row(r.body, kKindSball, &ball, &contact_, TessellationSettings{}));
    EXPECT_EQ(-2, r.row(r.body, kKindSmesh, &mesh, &contact_, TessellationSettings{}));
  }
  ExpectPointNear(kUntouched, contact_);
}

TEST_F(RowSweptTest, WireBandFirstIsApartFromEverything) {
  const SLine2 wire = Band({0, 0, 0}, {100, 0, 0}, kY, 20, true);
  const PPoint on_outline = MakePoint({50, 10, 0});
  const SLine2 crossing = Band({50, 0, -20}, {50, 0, 20}, kX, 10);
  EXPECT_EQ(-3, InterfereSline2(&wire, kKindPpoint, &on_outline, &contact_, TessellationSettings{}));
  EXPECT_EQ(-3, InterfereSline2(&wire, kKindSline2, &crossing, &contact_, TessellationSettings{}));
  // The other order is decided by the point row.
  EXPECT_EQ(0, InterferePpoint(&on_outline, kKindSline2, &wire, &contact_, TessellationSettings{}));
}

TEST_F(RowSweptTest, WireSecondBandPolylineOrPartIsApart) {
  const FourBodies first;
  const SLine2 wire_band = Band({50, 0, -20}, {50, 0, 20}, kX, 10, true);
  const Polyline wire_quad({{50, -20, -20}, {50, 20, -20}, {50, 20, 20}, {50, -20, 20}}, true, true);
  Brep wire_part{};
  wire_part.sur = kSurHidden;
  for (const FourBodies::Row& r : first.rows) {
    EXPECT_EQ(-3, r.row(r.body, kKindSline2, &wire_band, &contact_, TessellationSettings{}));
    EXPECT_EQ(-3, r.row(r.body, kKindSpolyline, &wire_quad.rec, &contact_, TessellationSettings{}));
    EXPECT_EQ(-3, r.row(r.body, kKindBrep, &wire_part, &contact_, TessellationSettings{}));
    // No drawing is current: a part's faces cannot be had.
    const Brep part{};
    EXPECT_EQ(-3, r.row(r.body, kKindBrep, &part, &contact_, TessellationSettings{}));
  }
  ExpectPointNear(kUntouched, contact_);
}

// ---- Flat regular polygons ----------------------------------------------------

TEST_F(RowSweptTest, PolygonMeetsByEdgesOrByTheSpokesOfAFilledOne) {
  struct Case {
    const char* what;
    PrimitivePairRow row;
    const void* body;
    int apart;
    SPolygon edges_hit;   // an edge meets the body
    SPolygon spokes_hit;  // only the spokes do
    SPolygon far;
  };
  // A short band in the plane z = 0 (45 <= x <= 55, |y| <= 10) inside a
  // large coplanar hexagon whose spokes along y = 0 cross its end lines.
  const SLine2 short_band = Band({45, 0, 0}, {55, 0, 0}, kY, 20);
  const SCircle2 tube = Tube();
  const SArc2 pipe = HalfPipe();
  const SRectangle2 duct = Duct();
  const Case cases[] = {
      {"band", InterfereSline2, &short_band, -10, Polygon({50, 0, 0}, kX, kZ, 8, 6), Polygon({50, 0, 0}, kX, kZ, 40, 6),
       Polygon({50, 80, 0}, kX, kZ, 8, 6)},
      // Across the bodies in the plane x = 50: vertices 15 (20 for the duct)
      // from the axis, edges clear of the body, spokes through its wall.
      {"cylinder", InterfereScircle2, &tube, -9, Polygon({50, 0, 0}, kY, kX, 11, 3), Polygon({50, 0, 0}, kY, kX, 15, 6),
       Polygon({50, 0, 40}, kY, kX, 15, 6)},
      {"half pipe", InterfereSarc2, &pipe, -10, Polygon({50, 0, 0}, kY, kX, 11, 3), Polygon({50, 0, 0}, kY, kX, 15, 6),
       Polygon({50, 0, 40}, kY, kX, 15, 6)},
      {"duct", InterfereSrectangle2, &duct, -10, Polygon({50, 0, 0}, kY, kX, 12, 4), Polygon({50, 0, 0}, kY, kX, 20, 6),
       Polygon({50, 0, 60}, kY, kX, 20, 6)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(0, c.row(c.body, kKindSpolygon, &c.edges_hit, &contact_, TessellationSettings{})) << c.what;
    EXPECT_EQ(0, c.row(c.body, kKindSpolygon, &c.spokes_hit, &contact_, TessellationSettings{})) << c.what;
    SPolygon wire = c.spokes_hit;
    wire.head.sur = kSurHidden;
    EXPECT_EQ(c.apart, c.row(c.body, kKindSpolygon, &wire, &contact_, TessellationSettings{})) << c.what;
    EXPECT_EQ(c.apart, c.row(c.body, kKindSpolygon, &c.far, &contact_, TessellationSettings{})) << c.what;
    SPolygon degenerate = c.edges_hit;
    degenerate.n = 2;
    EXPECT_EQ(c.apart, c.row(c.body, kKindSpolygon, &degenerate, &contact_, TessellationSettings{})) << c.what;
  }
  ExpectPointNear(kUntouched, contact_);
}

// ---- Pairs of solids ---------------------------------------------------------------

TEST_F(RowSweptTest, SolidPairsGoToTheKernel) {
  const SLine2 band = FlatBand();
  const SCircle2 tube = Tube();
  const SArc2 pipe = HalfPipe();
  const SRectangle2 duct = Duct();
  // Second bodies across the first ones at x = 50 (along y or z), and the
  // same moved far away.
  const SLine2 cross_band = Band({50, 0, -30}, {50, 0, 30}, kY, 6);
  const SLine2 far_band = Band({250, 0, -30}, {250, 0, 30}, kY, 6);
  const SCircle2 cross_tube = Cylinder({50, -30, 5}, {50, 30, 5}, 3, kX);
  // An upper half pipe along y (section from -x over +z to +x).
  const SArc2 cross_pipe = ArcSolid({50, -30, 0}, {50, 30, 0}, 5, {-1, 0, 0}, 0, 180);
  const SRectangle2 cross_duct = MakeSrectangle2({50, -30, 0}, {50, 30, 0}, kX, 6, 6);
  const SRectangle2 far_duct = MakeSrectangle2({250, -30, 0}, {250, 30, 0}, kX, 6, 6);
  // Lifted a little, so that no vertex line lies in the band's plane.
  const SPolygon2 cross_prism = PolygonSolid({50, -30, 0.5}, {50, 30, 0.5}, 3, kX, 6);
  const SPolygon2 far_prism = PolygonSolid({250, -30, 0.5}, {250, 30, 0.5}, 3, kX, 6);
  struct Case {
    const char* what;
    PrimitivePairRow row;
    const void* body;
    int32_t kind;
    const void* other;
    bool meet;
  };
  const Case cases[] = {
      {"band x band", InterfereSline2, &band, kKindSline2, &cross_band, true},
      {"band x far band", InterfereSline2, &band, kKindSline2, &far_band, false},
      {"band x prism", InterfereSline2, &band, kKindSpolygon2, &cross_prism, true},
      {"band x far prism", InterfereSline2, &band, kKindSpolygon2, &far_prism, false},
      {"tube x band", InterfereScircle2, &tube, kKindSline2, &cross_band, true},
      {"tube x tube", InterfereScircle2, &tube, kKindScircle2, &cross_tube, true},
      {"tube x pipe", InterfereScircle2, &tube, kKindSarc2, &cross_pipe, true},
      {"tube x duct", InterfereScircle2, &tube, kKindSrectangle2, &cross_duct, true},
      {"tube x far duct", InterfereScircle2, &tube, kKindSrectangle2, &far_duct, false},
      {"tube x prism", InterfereScircle2, &tube, kKindSpolygon2, &cross_prism, true},
      {"pipe x band", InterfereSarc2, &pipe, kKindSline2, &cross_band, true},
      {"pipe x pipe", InterfereSarc2, &pipe, kKindSarc2, &cross_pipe, true},
      {"pipe x duct", InterfereSarc2, &pipe, kKindSrectangle2, &cross_duct, true},
      {"pipe x prism", InterfereSarc2, &pipe, kKindSpolygon2, &cross_prism, true},
      {"pipe x far prism", InterfereSarc2, &pipe, kKindSpolygon2, &far_prism, false},
      {"duct x band", InterfereSrectangle2, &duct, kKindSline2, &cross_band, true},
      {"duct x duct", InterfereSrectangle2, &duct, kKindSrectangle2, &cross_duct, true},
      {"duct x far duct", InterfereSrectangle2, &duct, kKindSrectangle2, &far_duct, false},
      {"duct x prism", InterfereSrectangle2, &duct, kKindSpolygon2, &cross_prism, true},
  };
  for (const Case& c : cases) {
    contact_ = kUntouched;
    const int r = c.row(c.body, c.kind, c.other, &contact_, TessellationSettings{});
    if (c.meet) {
      EXPECT_EQ(0, r) << c.what;
      // Both bodies cross near x = 50.
      EXPECT_NEAR(50.0, contact_.x, 11.0) << c.what;
    } else {
      EXPECT_NE(0, r) << c.what;
    }
  }
}

TEST_F(RowSweptTest, FanSolidAgainstCylinderAndHalfPipeBySectionMesh) {
  const SCircle2 tube = Tube();
  const SArc2 pipe = HalfPipe();
  // Quarter-fan solids along y (from +x to -z about their centre line): one
  // at height 2 .. 5 crosses both walls (the pipe's in its upper half), one
  // at height -8 .. -6 only the tube's lower half.
  const SFan2 across = FanSolid({50, -30, 5}, {50, 30, 5}, 3, kX, 0, 90);
  const SFan2 below = FanSolid({50, -30, -6}, {50, 30, -6}, 2, kX, 0, 90);
  const SFan2 far = FanSolid({250, -30, 5}, {250, 30, 5}, 3, kX, 0, 90);
  EXPECT_EQ(0, InterfereScircle2(&tube, kKindSfan2, &across, &contact_, TessellationSettings{}));
  EXPECT_NE(0, InterfereScircle2(&tube, kKindSfan2, &far, &contact_, TessellationSettings{}));
  EXPECT_EQ(0, InterfereSarc2(&pipe, kKindSfan2, &across, &contact_, TessellationSettings{}));
  EXPECT_EQ(0, InterfereScircle2(&tube, kKindSfan2, &below, &contact_, TessellationSettings{}));
  // The half pipe has no lower half.
  EXPECT_EQ(-1, InterfereSarc2(&pipe, kKindSfan2, &below, &contact_, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereSarc2(&pipe, kKindSfan2, &far, &contact_, TessellationSettings{}));
}

TEST_F(RowSweptTest, PairsThatOtherRowsDecideGoOnUnchanged) {
  const SLine2 band = FlatBand();
  const SArc2 pipe = HalfPipe();
  const SRectangle2 duct = Duct();
  // Across the bodies at x = 50, each reaching through the plane z = 0
  // (lifted a little, so that no mesh line lies in the band's plane).
  const SCircle2 cross_tube = Cylinder({50, -30, 0.5}, {50, 30, 0.5}, 3, kX);
  const SArc2 cross_pipe = ArcSolid({50, -30, -0.5}, {50, 30, -0.5}, 5, {-1, 0, 0}, 0, 180);
  const SRectangle2 cross_duct = MakeSrectangle2({50, -30, 0.5}, {50, 30, 0.5}, kX, 6, 6);
  const SFan2 cross_fan = FanSolid({50, -30, 1}, {50, 30, 1}, 3, kX, 0, 90);
  // The fan's section-mesh test sees a band crossed by its mesh lines.
  const SFan2 upright_fan = FanSolid({50, 0, -10}, {50, 0, 10}, 3, kX, 0, 90);
  Point3d other_contact = kUntouched;
  struct Case {
    const char* what;
    PrimitivePairRow row;
    int32_t own_kind;
    const void* body;
    int32_t kind;
    const void* other;
  };
  const Case cases[] = {
      {"band x tube", InterfereSline2, kKindSline2, &band, kKindScircle2, &cross_tube},
      {"band x pipe", InterfereSline2, kKindSline2, &band, kKindSarc2, &cross_pipe},
      {"band x duct", InterfereSline2, kKindSline2, &band, kKindSrectangle2, &cross_duct},
      {"band x fan", InterfereSline2, kKindSline2, &band, kKindSfan2, &upright_fan},
      {"pipe x tube", InterfereSarc2, kKindSarc2, &pipe, kKindScircle2, &cross_tube},
      {"duct x tube", InterfereSrectangle2, kKindSrectangle2, &duct, kKindScircle2, &cross_tube},
      {"duct x pipe", InterfereSrectangle2, kKindSrectangle2, &duct, kKindSarc2, &cross_pipe},
      {"duct x fan", InterfereSrectangle2, kKindSrectangle2, &duct, kKindSfan2, &cross_fan},
  };
  for (const Case& c : cases) {
    contact_ = other_contact = kUntouched;
    const int passed = c.row(c.body, c.kind, c.other, &contact_, TessellationSettings{});
    const int direct =
        FindPrimitivePairRow(c.kind)(c.other, c.own_kind, c.body, &other_contact, TessellationSettings{});
    EXPECT_EQ(direct, passed) << c.what;
    EXPECT_EQ(0, passed) << c.what;
    ExpectPointNear(other_contact, contact_);
  }
}

TEST_F(RowSweptTest, CylinderMapsPassedOnAnswersToItsCodes) {
  const SCircle2 tube = Tube();
  const PPoint point = MakePoint({300, 0, 0});
  PLine line{};
  Set(line.s, {300, 0, 0});
  Set(line.e, {310, 0, 0});
  PCircle circle{};
  Set(circle.o, {300, 0, 0});
  circle.r[0] = 2;
  Set(circle.x, kX);
  Set(circle.y, kY);
  PArc arc{};
  Set(arc.o, {300, 0, 0});
  arc.r[0] = 2;
  Set(arc.x, kX);
  Set(arc.y, kY);
  arc.e = 90;
  const SRectangle disc = Rect({300, 0, 0}, kX, kZ, 2, 0);  // SCircle layout
  SArc flat_arc{};
  Set(flat_arc.o, {300, 0, 0});
  Set(flat_arc.x, kX);
  Set(flat_arc.z, kZ);
  flat_arc.r[0] = 2;
  flat_arc.e = 90;
  const SRectangle plate = Rect({300, 0, 0}, kX, kZ, 4, 4);
  SFan fan{};
  Set(fan.o, {300, 0, 0});
  Set(fan.x, kX);
  Set(fan.z, kZ);
  fan.r[0] = 2;
  fan.e = 90;
  struct Case {
    int32_t kind;
    const void* other;
    int code;
  };
  const Case cases[] = {{kKindPpoint, &point, -1},     {kKindPline, &line, -2},   {kKindPcircle, &circle, -3},
                        {kKindParc, &arc, -4},         {kKindScircle, &disc, -5}, {kKindSarc, &flat_arc, -6},
                        {kKindSrectangle, &plate, -7}, {kKindSfan, &fan, -8}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.code, InterfereScircle2(&tube, c.kind, c.other, &contact_, TessellationSettings{})) << c.kind;
  }
  // A plate across the tube meets it.
  const SRectangle across = Rect({50, 0, 0}, kY, kX, 40, 40);
  EXPECT_EQ(0, InterfereScircle2(&tube, kKindSrectangle, &across, &contact_, TessellationSettings{}));
}

// ---- Facets ------------------------------------------------------------------------

TEST_F(RowSweptTest, FacetsMeetTheSideSurface) {
  const SLine2 band = FlatBand();
  const SCircle2 tube = Tube();
  const SArc2 pipe = HalfPipe();
  const SRectangle2 duct = Duct();
  // A square facet across all bodies in the plane x = 50, and a triangle.
  const Polyline square({{50, -20, -20}, {50, 20, -20}, {50, 20, 20}, {50, -20, 20}}, true);
  const Polyline triangle({{50, -20, -20}, {50, 20, -20}, {50, 0, 20}}, true);
  const Polyline far_square({{250, -20, -20}, {250, 20, -20}, {250, 20, 20}, {250, -20, 20}}, true);
  struct Row {
    const char* what;
    PrimitivePairRow row;
    const void* body;
  };
  const Row rows[] = {{"band", InterfereSline2, &band},
                      {"tube", InterfereScircle2, &tube},
                      {"pipe", InterfereSarc2, &pipe},
                      {"duct", InterfereSrectangle2, &duct}};
  for (const Row& r : rows) {
    for (const Polyline* facet : {&square, &triangle}) {
      contact_ = kUntouched;
      EXPECT_EQ(0, r.row(r.body, kKindSpolyline, &facet->rec, &contact_, TessellationSettings{})) << r.what;
      // The contact lies on the facet, on the body's side surface: the band's
      // plane, or the wall of the others.
      EXPECT_NEAR(50.0, contact_.x, 1e-6) << r.what;
      if (r.row == InterfereSline2) {
        EXPECT_NEAR(0.0, contact_.z, 1e-6);
        EXPECT_LE(std::fabs(contact_.y), 10.0 + 1e-6);
      } else {
        const double from_axis = std::hypot(contact_.y, contact_.z);
        EXPECT_GT(from_axis, 9.0) << r.what;
        EXPECT_LE(from_axis, 10.0 * std::sqrt(2.0) + 1e-6) << r.what;
      }
    }
    contact_ = kUntouched;
    EXPECT_NE(0, r.row(r.body, kKindSpolyline, &far_square.rec, &contact_, TessellationSettings{})) << r.what;
    ExpectPointNear(kUntouched, contact_);
  }
}

TEST_F(RowSweptTest, FacetTestsSeeOnlyTheSideSurface) {
  const SCircle2 tube = Tube();
  const SArc2 pipe = HalfPipe();
  const SRectangle2 duct = Duct();
  // Inside the tube and the duct, touching no wall.
  const Polyline inner({{50, -2, -2}, {50, 2, -2}, {50, 0, 2}}, true);
  EXPECT_NE(0, InterfereScircle2(&tube, kKindSpolyline, &inner.rec, &contact_, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereSrectangle2(&duct, kKindSpolyline, &inner.rec, &contact_, TessellationSettings{}));
  // Across the duct's end face at x = 0 only: the end faces are not tested.
  const Polyline at_end({{-1, -2, 0}, {1, 2, 0}, {1, -2, 1}}, true);
  EXPECT_EQ(-1, InterfereSrectangle2(&duct, kKindSpolyline, &at_end.rec, &contact_, TessellationSettings{}));
  // The half pipe has no lower half.
  const Polyline lower({{50, -20, -20}, {50, 20, -20}, {50, 20, -1}, {50, -20, -1}}, true);
  const Polyline upper({{50, -20, 20}, {50, 20, 20}, {50, 20, 1}, {50, -20, 1}}, true);
  EXPECT_EQ(-1, InterfereSarc2(&pipe, kKindSpolyline, &lower.rec, &contact_, TessellationSettings{}));
  EXPECT_EQ(0, InterfereSarc2(&pipe, kKindSpolyline, &upper.rec, &contact_, TessellationSettings{}));
}

TEST_F(RowSweptTest, ArcSectionAnglesAcrossZeroAreReduced) {
  // Stored from -90 to 90 degrees: the half on the +y side (from -z over +y
  // to +z).
  const SArc2 side_pipe = ArcSolid({0, 0, 0}, {100, 0, 0}, 10, kY, -90, 90);
  const Polyline plus_y({{50, 1, -20}, {50, 20, -20}, {50, 20, 20}, {50, 1, 20}}, true);
  const Polyline minus_y({{50, -1, -20}, {50, -20, -20}, {50, -20, 20}, {50, -1, 20}}, true);
  EXPECT_EQ(0, InterfereSarc2(&side_pipe, kKindSpolyline, &plus_y.rec, &contact_, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereSarc2(&side_pipe, kKindSpolyline, &minus_y.rec, &contact_, TessellationSettings{}));
}

TEST_F(RowSweptTest, OtherPolylinesAreTestedSegmentBySegment) {
  const SCircle2 tube = Tube();
  const SRectangle2 duct = Duct();
  // A square in the plane x = 50 around the tube: as a facet it cuts the
  // wall; with a fifth point on one side it is five segments, all clear.
  const Polyline five({{50, -20, -20}, {50, 0, -20}, {50, 20, -20}, {50, 20, 20}, {50, -20, 20}}, true);
  // For the tube the square-prism pre-test settles it: the code is the
  // prism row's, not the tube's own -16.
  EXPECT_EQ(-1, InterfereScircle2(&tube, kKindSpolyline, &five.rec, &contact_, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereSrectangle2(&duct, kKindSpolyline, &five.rec, &contact_, TessellationSettings{}));
  ExpectPointNear(kUntouched, contact_);

  // Only the closing segment passes through the bodies.
  const Polyline open({{50, 0, 30}, {150, 0, 30}, {150, 0, -30}, {50, 0, -30}}, false);
  const Polyline closed({{50, 0, 30}, {150, 0, 30}, {150, 0, -30}, {50, 0, -30}, {50, 0, -40}}, true);
  EXPECT_NE(0, InterfereScircle2(&tube, kKindSpolyline, &open.rec, &contact_, TessellationSettings{}));
  EXPECT_EQ(0, InterfereScircle2(&tube, kKindSpolyline, &closed.rec, &contact_, TessellationSettings{}));
  // Through the square prism's corner, clear of the tube itself: the
  // pre-test lets it through, the tube's own segment test does not.
  const Polyline corner({{50, 9, 9}, {50, 9, 20}}, false);
  EXPECT_EQ(-16, InterfereScircle2(&tube, kKindSpolyline, &corner.rec, &contact_, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereSrectangle2(&duct, kKindSpolyline, &open.rec, &contact_, TessellationSettings{}));
  EXPECT_EQ(0, InterfereSrectangle2(&duct, kKindSpolyline, &closed.rec, &contact_, TessellationSettings{}));
  ExpectPointNear(kUntouched, contact_);

  // The band: coplanar chains crossing its side line y = 10; going round
  // its end x = 100 crosses nothing.
  const SLine2 band = FlatBand();
  const Polyline round_open({{50, 15, 0}, {120, 15, 0}, {120, -15, 0}, {60, -15, 0}, {50, -15, 0}}, false);
  const Polyline round_closed({{50, 15, 0}, {120, 15, 0}, {120, -15, 0}, {60, -15, 0}, {50, -15, 0}}, true);
  EXPECT_EQ(-1, InterfereSline2(&band, kKindSpolyline, &round_open.rec, &contact_, TessellationSettings{}));
  EXPECT_EQ(0, InterfereSline2(&band, kKindSpolyline, &round_closed.rec, &contact_, TessellationSettings{}));
  ExpectPointNear(kUntouched, contact_);
}

}  // namespace
