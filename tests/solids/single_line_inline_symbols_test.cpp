// Single-line symbols of in-line duct fittings (hopper, damper, short duct,
// canvas, coil, VAV/CAV, S-duct and drum, beam wrap, flange stop) and of
// silencer elbows and hagoitas. S = 50 and T = 6.25; the fittings sit at
// the origin in a duct along x whose width axis is -y.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "solids/fittings/duct_fitting_builders.h"
#include "solids/fittings/single_line_symbols.h"
#include "store/primitives.h"
#include "tests/solids/single_line_symbol_fixture.h"

namespace altsymboltest {
namespace {

// The draw kind code (bits 21-23) of the disc's style word.
uint32_t DiscDrawKind(Index* disc) {
  // The record is zeroed first and the read is checked with EXPECT, since ASSERT cannot be used in
  // a function that returns a value: a failed read is reported and the kind comes out as 0.
  SCircle circle{};
  EXPECT_EQ(GetSubrecord(disc, kKindScircle, 1, &circle), 0);
  return (circle.head.sur >> 21) & 7u;
}

// ---- Hopper ------------------------------------------------------------------------------------------

TEST_F(AltSymbolTest, HopperBarStandsOnTheWiderEnd) {
  // Each row gives the routes present, their widths and the x of the triangle's bar. The tip is
  // taken as the bar's mirror image.
  struct Case {
    const char* what;
    bool main, branch;
    double w0, w2;
    double barX;
  };
  // The bar is expected at -25 when the main route is wider (400 against 300) and at +25 when
  // routes[2] is (300 against 400). With a single route the rows expect -25 whichever route it is,
  // so the bar does not follow the side of the route present.
  const Case cases[] = {
      {"wider main", true, true, 400, 300, -kS / 2},
      {"wider branch", true, true, 300, 400, kS / 2},
      {"only the main route", true, false, 400, 400, -kS / 2},
      {"only routes[2]", false, true, 400, 400, -kS / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The builders write port entity ids into the work record, so each row starts from an empty
    // one. InLine has to come after the reset, which would wipe the routes.
    work_ = FittingWorkRecord{};
    InLine(c.main, c.branch, c.w0, c.w2);
    work_.param[alt_param::kEndTicks] = 1;
    ASSERT_EQ(BuildAltHopper(&work_, kLayer, 0, &out_), 0);
    const Symbol f = ReadSymbol(out_);
    // In the first row the bar runs from y = -25 to 25 at x = -25 and the tip lies at x = 25. Two
    // thin leads join the triangle to the symbol's ends, from -50 to -25 and from 50 to 25.
    const double tipX = -c.barX;
    EXPECT_TRUE(f.Has(P(c.barX, -kS / 2, 0), P(c.barX, kS / 2, 0), thick_));
    EXPECT_TRUE(f.Has(P(c.barX, -kS / 2, 0), P(tipX, 0, 0), thick_));
    EXPECT_TRUE(f.Has(P(c.barX, kS / 2, 0), P(tipX, 0, 0), thick_));
    EXPECT_TRUE(f.Has(P(-kS, 0, 0), P(-kS / 2, 0, 0), thin_));
    EXPECT_TRUE(f.Has(P(kS, 0, 0), P(kS / 2, 0, 0), thin_));
    // With kEndTicks set, an end gets a cross stroke from y = 6.25 to -6.25. The one at -50 is
    // expected even in the row that has only routes[2].
    EXPECT_TRUE(f.Has(P(-kS, kT, 0), P(-kS, -kT, 0), thick_));
    EXPECT_EQ(f.centreLines.size(), c.main && c.branch ? 2u : 1u);
    // The test owns the built chain: it frees it and nulls the pointer so that the next row starts
    // from an empty chain.
    FreeEntityChain(out_);
    out_ = nullptr;
  }
}

TEST_F(AltSymbolTest, HopperWithPortsApartIsOnePlainLine) {
  InLine();
  RouteRecord& b = work_.routes[kBranchRouteSlot];
  // Index 1 is the port end of routes[2]'s centre line, index 0 the far end. The port moves to 500
  // while the main port stays at the origin, so the two no longer meet.
  b.centreLine[1] = P(500, 0, 0);
  b.centreLine[0] = P(1500, 0, 0);
  work_.param[alt_param::kEndTicks] = 1;
  ASSERT_EQ(BuildAltHopper(&work_, kLayer, 0, &out_), 0);
  const Symbol f = ReadSymbol(out_);
  // Exactly one stroke, although kEndTicks is on: this form has no triangle and no ticks. It runs
  // from S before the main port, -50, to S past the other port, 500 + 50 = 550.
  ASSERT_EQ(f.strokes.size(), 1u);
  EXPECT_TRUE(f.Has(P(-kS, 0, 0), P(500 + kS, 0, 0), thin_));
  ASSERT_EQ(f.centreLines.size(), 2u);
  EXPECT_TRUE(Near(f.centreLines[0].a, P(500, 0, 0)));
  EXPECT_TRUE(Near(f.centreLines[0].b, P(500 + kS, 0, 0)));
  // centreLines[0] belongs to routes[2]. Its id must be stored in that route under index 0, the
  // pass number handed to the builder.
  EXPECT_EQ(work_.routes[kBranchRouteSlot].portEntityIds[0], f.centreLines[0].id);
}

TEST_F(AltSymbolTest, InLineBuildersRefuseAMissingRoute) {
  // The rows pair each builder with the status it returns for a record without routes. A refusal
  // must also leave out_ null, so that there is nothing to free.
  struct Case {
    const char* what;
    AltPassBuilder build;
    int32_t status;
  };
  const Case cases[] = {
      {"hopper", BuildAltHopper, kAltHopperNoRoute},  {"damper", BuildAltDamper, kAltDamperNoRoute},
      {"canvas", BuildAltCanvas, kAltCanvasNoRoute},  {"flange stop", BuildAltFlangeStop, kAltFlangeStopNoRoute},
      {"S-duct", BuildAltSDuctDrum, kAltSDuctRoutes}, {"beam wrap", BuildAltBeamWrap, kAltBeamWrapRoutes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    work_ = FittingWorkRecord{};
    EXPECT_EQ(c.build(&work_, kLayer, 0, &out_), c.status);
    EXPECT_EQ(out_, nullptr);
  }
  // The S-duct and the beam wrap need both main routes.
  InLine(true, false);
  // One route gives the same status as none. The record is still the empty one of the last row, to
  // which InLine has added the main route.
  EXPECT_EQ(BuildAltSDuctDrum(&work_, kLayer, 0, &out_), kAltSDuctRoutes);
  EXPECT_EQ(BuildAltBeamWrap(&work_, kLayer, 0, &out_), kAltBeamWrapRoutes);
  EXPECT_EQ(out_, nullptr);
}

// ---- Damper ------------------------------------------------------------------------------------------

TEST_F(AltSymbolTest, DamperBladeDiscArmsAndLabel) {
  InLine();
  // The length is given as negative and the label prints its magnitude: -300 becomes "300L", put
  // together as "M142", "400x200" and "x300L".
  work_.param[0] = -300;
  SetType(4030, 4, 1030);
  ASSERT_EQ(BuildAltDamper(&work_, kLayer, 0, &out_), 0);
  const Symbol f = ReadSymbol(out_);
  // The blade: 2S long through C at 45 degrees.
  size_t blades = 0;
  // The blade may lean either way, since |x| = |y| at an end accepts both diagonals. The length of
  // 100 and the midpoint at the origin then single it out. Counting the matches instead of
  // stopping at the first one also catches a second blade.
  for (const Stroke& s : f.strokes) {
    if (s.style != thick_) continue;
    if (std::fabs(std::fabs(s.a.x) - std::fabs(s.a.y)) < 1e-6 && std::fabs(GetDistance3D(s.a, s.b) - 2 * kS) < 1e-6 &&
        Near(Scale(Add(s.a, s.b), 0.5), P(0, 0, 0)))
      ++blades;
  }
  EXPECT_EQ(blades, 1u);
  ASSERT_EQ(f.discs.size(), 1u);
  SCircle disc{};
  ASSERT_EQ(GetSubrecord(f.discs[0], kKindScircle, 1, &disc), 0);
  // Both radii are 25, so the disc is a true circle, and the two arms checked below end on its
  // rim, running from 50 in to 25.
  EXPECT_DOUBLE_EQ(disc.r[0], kS / 2);
  EXPECT_DOUBLE_EQ(disc.r[1], kS / 2);
  EXPECT_EQ(DiscDrawKind(f.discs[0]), 5u);
  EXPECT_TRUE(f.Has(P(-kS, 0, 0), P(-kS / 2, 0, 0), thin_));
  EXPECT_TRUE(f.Has(P(kS, 0, 0), P(kS / 2, 0, 0), thin_));
  ASSERT_EQ(f.labels.size(), 1u);
  EXPECT_EQ(f.labels[0].text, "M142400x200x300L");
  ASSERT_EQ(f.centreLines.size(), 2u);
  // The centre lines are read with routes[2]'s first: index 0 ends at +50 on its side, index 1 at
  // -50 on the main route's side.
  EXPECT_TRUE(Near(f.centreLines[1].b, P(-kS, 0, 0)));
  EXPECT_TRUE(Near(f.centreLines[0].b, P(kS, 0, 0)));
}

TEST_F(AltSymbolTest, DamperDrawCodesAndLabels) {
  struct Case {
    const char* what;
    int32_t subType;
    int32_t material;
    const char* partText;
    bool onlyBranch;
    uint32_t drawKind;
    const char* label;
  };
  // In hexadecimal the sub types are 0x404 (1028), 0x400 (1024) and 0x406 (1030). The first two
  // leave the draw kind at 0, the last one sets it to 5. A round duct prints one diameter, "400D",
  // instead of width by height, and a part text of its own replaces the "M142".
  const Case cases[] = {
      {"sub type 1028 keeps its codes", 1028, kRect, "", false, 0, "M142400x200x300L"},
      {"low byte 0 keeps its codes", 1024, kRect, "", false, 0, "M142400x200x300L"},
      {"round duct", 1030, kRound, "", false, 5, "M142400Dx300L"},
      {"own part text", 1030, kRect, "VD", false, 5, "VD400x200x300L"},
      {"only routes[2]", 1030, kRect, "", true, 5, "M142400x200x300L"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    work_ = FittingWorkRecord{};
    InLine(!c.onlyBranch, true);
    // The material goes into both slots, so the expected label does not depend on which route the
    // builder reads it from.
    work_.routes[kMainRouteSlot].material = c.material;
    work_.routes[kBranchRouteSlot].material = c.material;
    work_.param[0] = 300;
    std::snprintf(work_.partText, sizeof work_.partText, "%s", c.partText);
    // Sub type 1030 gets type number 5030 here and 4030 in the test above. Kind 5 is expected for
    // both.
    SetType(4000 + c.subType, 4, c.subType);
    ASSERT_EQ(BuildAltDamper(&work_, kLayer, 0, &out_), 0);
    const Symbol f = ReadSymbol(out_);
    ASSERT_EQ(f.discs.size(), 1u);
    EXPECT_EQ(DiscDrawKind(f.discs[0]), c.drawKind);
    ASSERT_EQ(f.labels.size(), 1u);
    EXPECT_EQ(f.labels[0].text, c.label);
    if (c.onlyBranch) {
      // D is turned round: the arm toward routes[2] still ends S out on it.
      ASSERT_EQ(f.centreLines.size(), 1u);
      EXPECT_TRUE(Near(f.centreLines[0].b, P(kS, 0, 0)));
      EXPECT_EQ(work_.routes[kBranchRouteSlot].portEntityIds[0], f.centreLines[0].id);
    }
    FreeEntityChain(out_);
    out_ = nullptr;
  }
}

// ---- Short duct, canvas, coil, VAV/CAV ----------------------------------------------------------------

TEST_F(AltSymbolTest, ShortDuctAndCanvasLabels) {
  struct Case {
    const char* what;
    AltPassBuilder build;
    int32_t material2;
    double w2;
    const char* label;
  };
  // Equal ends print their size once. Ends that differ print both with ">" between them, main
  // route first: 400x200 against a round 300 gives "400x200>300D", against a rectangular 300
  // "400x200>300x200". The length follows in either case, without the sign of the -150 passed in.
  const Case cases[] = {
      {"short duct, equal ends", BuildAltShortDuct, kRect, 400, "M31400x200x150L"},
      {"short duct, rectangular to round", BuildAltShortDuct, kRound, 300, "M31400x200>300Dx150L"},
      {"canvas, equal ends", BuildAltCanvas, kRect, 400, "M30400x200x150L"},
      {"canvas, two sizes", BuildAltCanvas, kRect, 300, "M30400x200>300x200x150L"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    work_ = FittingWorkRecord{};
    InLine(true, true, 400, c.w2);
    work_.routes[kBranchRouteSlot].material = c.material2;
    work_.param[0] = -150;
    ASSERT_EQ(c.build(&work_, kLayer, 0, &out_), 0);
    const Symbol f = ReadSymbol(out_);
    ASSERT_EQ(f.labels.size(), 1u);
    EXPECT_EQ(f.labels[0].text, c.label);
    EXPECT_EQ(f.centreLines.size(), 2u);
    FreeEntityChain(out_);
    out_ = nullptr;
  }
}

TEST_F(AltSymbolTest, ShortDuctBarsAndCanvasZigzag) {
  InLine();
  work_.param[alt_param::kEndTicks] = 1;
  ASSERT_EQ(BuildAltShortDuct(&work_, kLayer, 0, &out_), 0);
  Symbol f = ReadSymbol(out_);
  EXPECT_TRUE(f.Has(P(-kS, 0, 0), P(kS, 0, 0), thin_));
  EXPECT_TRUE(f.Has(P(-kS / 2, kS / 4, 0), P(kS / 2, kS / 4, 0), thick_));
  EXPECT_TRUE(f.Has(P(-kS / 2, -kS / 4, 0), P(kS / 2, -kS / 4, 0), thick_));
  // Four thick strokes are the two bars at y = 12.5 and -12.5 and the two end ticks switched on
  // above.
  EXPECT_EQ(f.StrokesOf(thick_), 4u);
  FreeEntityChain(out_);
  out_ = nullptr;

  // The ticks are thick strokes too, so they are switched off to let the count below cover the
  // zigzag alone. Its first piece rises from (-50, 0) to (-37.5, 12.5) and its last returns from
  // (37.5, -12.5) to (50, 0); the three between are only counted.
  work_.param[alt_param::kEndTicks] = 0;
  ASSERT_EQ(BuildAltCanvas(&work_, kLayer, 0, &out_), 0);
  f = ReadSymbol(out_);
  EXPECT_EQ(f.StrokesOf(thick_), 5u);
  EXPECT_TRUE(f.Has(P(-kS, 0, 0), P(-0.75 * kS, kS / 4, 0), thick_));
  EXPECT_TRUE(f.Has(P(0.75 * kS, -kS / 4, 0), P(kS, 0, 0), thick_));
}

TEST_F(AltSymbolTest, CoilSquareWithDiagonalsAndLabel) {
  InLine();
  ASSERT_EQ(BuildAltCoil(&work_, kLayer, 0, &out_), 0);
  Symbol f = ReadSymbol(out_);
  // Corners of the S x S square: c0 (25, 25), c1 (25, -25), c2 (-25, -25),
  // c3 (-25, 25).
  EXPECT_EQ(f.StrokesOf(thick_), 4u);
  EXPECT_TRUE(f.Has(P(25, 25, 0), P(25, -25, 0), thick_));
  // The diagonals are drawn in another pen than the sides, so the count of thick strokes stays at
  // the four sides.
  EXPECT_TRUE(f.Has(P(25, 25, 0), P(-25, -25, 0), pen2_));
  EXPECT_TRUE(f.Has(P(25, -25, 0), P(-25, 25, 0), pen2_));
  EXPECT_TRUE(f.Has(P(-kS, 0, 0), P(-kS / 2, 0, 0), thin_));
  ASSERT_EQ(f.labels.size(), 1u);
  EXPECT_EQ(f.labels[0].text, "M28");
  FreeEntityChain(out_);
  out_ = nullptr;

  // With these values at zero the label was the bare "M28"; now all three are appended. The part
  // text "X" is set to show that it does not replace the prefix here, unlike in the damper's
  // label.
  work_.param[0] = 600;
  work_.param[1] = 700;
  work_.param[2] = 800;
  std::snprintf(work_.partText, sizeof work_.partText, "X");
  ASSERT_EQ(BuildAltCoil(&work_, kLayer, 0, &out_), 0);
  f = ReadSymbol(out_);
  ASSERT_EQ(f.labels.size(), 1u);
  EXPECT_EQ(f.labels[0].text, "M28600x700x800H");
}

TEST_F(AltSymbolTest, VavVOpensBySideOfTheListedNumber) {
  // The list has to exist before the build. It names 7 only, so the loop runs one listed number
  // and one that is not.
  WriteWholeFile(temp_.File("ukaeri.tb"), "7\n");
  for (int32_t number : {7, 8}) {
    SCOPED_TRACE(number);
    work_ = FittingWorkRecord{};
    InLine();
    work_.routes[kMainRouteSlot].zflag[6] = number;
    std::snprintf(work_.partText, sizeof work_.partText, "VAV");
    ASSERT_EQ(BuildAltVavCav(&work_, kLayer, 0, &out_), 0);
    const Symbol f = ReadSymbol(out_);
    EXPECT_EQ(f.StrokesOf(thick_), 4u);
    EXPECT_EQ(f.StrokesOf(pen2_), 2u);
    // For the listed number the V has its point at x = -25 and opens toward +x; for 8 it is
    // mirrored, with the point at x = 25. Both share the four thick sides, so only the pen2
    // strokes tell them apart.
    if (number == 7) {
      EXPECT_TRUE(f.Has(P(25, 25, 0), P(-25, 0, 0), pen2_));
      EXPECT_TRUE(f.Has(P(25, -25, 0), P(-25, 0, 0), pen2_));
    } else {
      EXPECT_TRUE(f.Has(P(-25, -25, 0), P(25, 0, 0), pen2_));
      EXPECT_TRUE(f.Has(P(-25, 25, 0), P(25, 0, 0), pen2_));
    }
    ASSERT_EQ(f.labels.size(), 1u);
    EXPECT_EQ(f.labels[0].text, "VAV");
    FreeEntityChain(out_);
    out_ = nullptr;
  }
}

// ---- S-duct and drum ---------------------------------------------------------------------------------

class AltSDuctTest : public AltSymbolTest {
 protected:
  // Main port at the origin, routes[2]'s port offset by `offset`, 400 long.
  void Offset(const Point3d& offset) {
    InLine();
    RouteRecord& b = work_.routes[kBranchRouteSlot];
    // The port end is moved first and the far end derived from it, which keeps routes[2] parallel
    // to the x axis whatever the offset.
    b.centreLine[1] = offset;
    b.centreLine[0] = Add(offset, P(1000, 0, 0));
    work_.param[alt_param::kLength] = 400;
  }
};

TEST_F(AltSDuctTest, SShapeIsTwoFilletsAndOneDiagonal) {
  Offset(P(0, 100, 0));
  ASSERT_EQ(BuildAltSDuctDrum(&work_, kLayer, 0, &out_), 0);
  const Symbol f = ReadSymbol(out_);
  ASSERT_EQ(f.arcs.size(), 2u);
  // The path is (-200, 0), (-150, 0), (150, 100), (200, 100). Cutting 50 back at each corner uses
  // up both end legs, so the diagonal is the one straight stroke left.
  EXPECT_EQ(f.StrokesOf(thin_), 1u);
  // Each corner turns by atan(100 / 300) and is cut back by P = 50 on
  // both sides: the fillet touches both legs there.
  const double turn = std::atan(100.0 / 300.0);
  for (const ArcSeen& a : f.arcs) {
    EXPECT_EQ(a.style, thin_);
    // A fillet that touches its legs P from the corner has the radius P / tan(turn / 2). Here the
    // turn is 18.43 degrees, so the radius is 50 / 0.1623 = 308.1.
    EXPECT_NEAR(a.radius, 50.0 / std::tan(turn / 2.0), 1e-6);
    EXPECT_NEAR(a.sweep, turn * 180.0 / M_PI, 1e-6);
  }
  // The first fillet starts at (-200, 0), where the leg runs along x, so its centre lies straight
  // above that point.
  EXPECT_TRUE(Near(f.arcs[1].centre, P(-200, 50.0 / std::tan(turn / 2.0), 0), 1e-6));
  ASSERT_EQ(f.centreLines.size(), 2u);
  EXPECT_TRUE(Near(f.centreLines[1].b, P(-200, 0, 0)));
  EXPECT_TRUE(Near(f.centreLines[0].b, P(200, 100, 0)));
}

TEST_F(AltSDuctTest, StraightFlagMakesOneStroke) {
  Offset(P(0, 100, 0));
  work_.param[alt_param::kSDuctStraight] = -1;
  work_.param[alt_param::kEndTicks] = 1;
  ASSERT_EQ(BuildAltSDuctDrum(&work_, kLayer, 0, &out_), 0);
  const Symbol f = ReadSymbol(out_);
  EXPECT_TRUE(f.arcs.empty());
  ASSERT_EQ(f.StrokesOf(thin_), 1u);
  // The stroke slants, but its ticks still stand across the ports' axis: the one at the far end
  // runs from (200, 106.25) to (200, 93.75).
  EXPECT_TRUE(f.Has(P(-200, 0, 0), P(200, 100, 0), thin_));
  EXPECT_TRUE(f.Has(P(-200, kT, 0), P(-200, -kT, 0), thick_));
  EXPECT_TRUE(f.Has(P(200, 100 + kT, 0), P(200, 100 - kT, 0), thick_));
}

TEST_F(AltSDuctTest, OffsetAlongTheViewIsABracketOnTheLowerSide) {
  struct Case {
    const char* what;
    double z2;
    Point3d gapFrom, gapTo, barAt;
  };
  // routes[2] above: the gap lies before C; below: after it.
  for (const Case& c : {Case{"second port above", 100, P(-kS / 4, 0, 0), P(0, 0, 0), P(-kS / 4, 0, 0)},
                        Case{"second port below", -100, P(0, 0, 0), P(kS / 4, 0, 0), P(kS / 4, 0, 0)}}) {
    SCOPED_TRACE(c.what);
    work_ = FittingWorkRecord{};
    Offset(P(0, 0, c.z2));
    ASSERT_EQ(BuildAltSDuctDrum(&work_, kLayer, 0, &out_), 0);
    const Symbol f = ReadSymbol(out_);
    EXPECT_TRUE(f.Has(P(-kS, 0, 0), c.gapFrom, thin_));
    EXPECT_TRUE(f.Has(c.gapTo, P(kS, 0, 0), thin_));
    // The bar is 50 long and stands on the outer edge of the gap, at x = -12.5 or 12.5. The other
    // four thick strokes are covered by the count alone.
    EXPECT_TRUE(f.Has(Add(c.barAt, P(0, kS / 2, 0)), Sub(c.barAt, P(0, kS / 2, 0)), thick_));
    EXPECT_EQ(f.StrokesOf(thick_), 5u);
    ASSERT_EQ(f.centreLines.size(), 2u);
    EXPECT_TRUE(Near(f.centreLines[0].b, P(kS, 0, 0)));
    FreeEntityChain(out_);
    out_ = nullptr;
  }
}

TEST_F(AltSDuctTest, DrumThroughTheDispatch) {
  Offset(P(0, 100, 0));
  SetType(17001, 17, 0);
  // The drum has a real offset of 100 across its axis here, so with the straight flag it gets the
  // same slanted stroke as the S-duct.
  work_.param[alt_param::kSDuctStraight] = -1;
  ViewsOn({0});
  ASSERT_EQ(BuildAltDuctOther(fitting_, &work_, &out_), 0);
  const Symbol f = ReadSymbol(out_);
  EXPECT_TRUE(f.Has(P(-200, 0, 0), P(200, 100, 0), thin_));
  EXPECT_EQ(work_.mainEntityId, EntityIdOf(*out_));
}

// A drum sits in line between a smaller and a larger duct, as a read gives
// it: the main route ends at its port (-200), the larger route's centre
// line runs from +1200 along the whole axis back to -1200. Only an offset
// across the axis counts for a drum, and it has none: its symbol is one
// thin line of its length (400) centred on the first port, with its ticks,
// and no fillets (the read's second port lies behind the first, which
// would turn the S path back on itself). An
// S-duct whose ports lie in line draws one line too: corners that do not
// turn get no fillet (two parallel legs meet in no arc centre).
TEST_F(AltSDuctTest, DrumAndSDuctWithoutAnOffsetAreOneStraightLine) {
  struct Case {
    const char* what;
    int32_t kind;
    double straightFlag;
    Point3d secondPort;  // the end of routes[2]'s centre line
    Point3d start, end;  // of the line
  };
  // A drum's line reaches half the length to either side of the main port: -200 - 200 = -400 and
  // -200 + 200 = 0, wherever the second port lies. The S-duct goes half the length out beyond each
  // port instead, so ports at -200 and 200 give -400 and 400.
  const Case cases[] = {
      {"drum as read", 17, 0, P(-1200, 0, 0), P(-400, 0, 0), P(0, 0, 0)},
      {"drum drawn straight", 17, -1, P(-1200, 0, 0), P(-400, 0, 0), P(0, 0, 0)},
      {"drum with its ports apart", 17, 0, P(200, 0, 0), P(-400, 0, 0), P(0, 0, 0)},
      {"S-duct with its ports in line", 8, 0, P(200, 0, 0), P(-400, 0, 0), P(400, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    work_ = FittingWorkRecord{};
    Route(kMainRouteSlot, P(-200, 0, 0), P(1, 0, 0), P(0, -1, 0), P(0, 0, 1), 400, 250);
    RouteRecord& b = Route(kBranchRouteSlot, c.secondPort, P(1, 0, 0), P(0, -1, 0), P(0, 0, 1), 600, 300);
    b.centreLine[0] = P(1200, 0, 0);
    SetType(17001 + c.kind, c.kind, 0);
    work_.param[alt_param::kLength] = 400;
    work_.param[alt_param::kSDuctStraight] = c.straightFlag;
    work_.param[alt_param::kEndTicks] = 1;
    ASSERT_EQ(BuildAltSDuctDrum(&work_, kLayer, 0, &out_), 0);
    const Symbol f = ReadSymbol(out_);
    EXPECT_TRUE(f.arcs.empty());
    ASSERT_EQ(f.StrokesOf(thin_), 1u);
    EXPECT_TRUE(f.Has(c.start, c.end, thin_));
    EXPECT_TRUE(f.Has(Add(c.start, P(0, kT, 0)), Sub(c.start, P(0, kT, 0)), thick_));
    EXPECT_TRUE(f.Has(Add(c.end, P(0, kT, 0)), Sub(c.end, P(0, kT, 0)), thick_));
    ASSERT_EQ(f.centreLines.size(), 2u);
    // The main route's centre line starts at its own port, -200, and runs to the start of the
    // symbol. The other one is checked only for where it ends.
    EXPECT_TRUE(Near(f.centreLines[1].a, P(-200, 0, 0)));
    EXPECT_TRUE(Near(f.centreLines[1].b, c.start));
    EXPECT_TRUE(Near(f.centreLines[0].b, c.end));
    FreeEntityChain(out_);
    out_ = nullptr;
  }
}

// The drum as read through the dispatch with every view on: the model
// space, the plan and the two side views across the duct draw it, the two
// views along the duct (passes 4 and 5) see its routes end-on and skip it;
// no pass fails.
TEST_F(AltSDuctTest, DrumAsReadIsDrawnInEveryView) {
  Route(kMainRouteSlot, P(-200, 0, 0), P(1, 0, 0), P(0, -1, 0), P(0, 0, 1), 400, 250);
  RouteRecord& b = Route(kBranchRouteSlot, P(-1200, 0, 0), P(1, 0, 0), P(0, -1, 0), P(0, 0, 1), 600, 300);
  b.centreLine[0] = P(1200, 0, 0);
  SetType(17001, 17, 0);
  work_.param[alt_param::kLength] = 400;
  ViewsOn({0, 1, 2, 3, 4, 5});
  ASSERT_EQ(BuildAltDuctOther(fitting_, &work_, &out_), 0);
  ASSERT_NE(out_, nullptr);
  EXPECT_EQ(work_.mainEntityId, EntityIdOf(*out_));
  const Symbol f = ReadSymbol(out_);
  EXPECT_TRUE(f.arcs.empty());
  EXPECT_TRUE(f.Has(P(-400, 0, 0), P(0, 0, 0), thin_));
  for (int pass = 0; pass < 6; ++pass) {
    // An id of 0 means that the pass made no centre line for the route. Passes 0 to 3 must leave
    // an id on both routes, passes 4 and 5 on neither.
    const bool drawn = pass < 4;
    EXPECT_EQ(work_.routes[kMainRouteSlot].portEntityIds[pass] != 0, drawn) << "pass " << pass;
    EXPECT_EQ(work_.routes[kBranchRouteSlot].portEntityIds[pass] != 0, drawn) << "pass " << pass;
  }
}

// ---- Beam wrap ---------------------------------------------------------------------------------------

TEST_F(AltSymbolTest, BeamWrapInPlanHasTwoBrackets) {
  InLine();
  work_.param[alt_param::kBeamWrapDip] = 100;
  ASSERT_EQ(BuildAltBeamWrap(&work_, kLayer, 1, &out_), 0);
  const Symbol f = ReadSymbol(out_);
  // The three thin pieces leave a gap of 12.5 on each side, from -37.5 to -25 and its mirror
  // image. Ten thick strokes make five per bracket, the same count as for the S-duct's single
  // bracket.
  EXPECT_EQ(f.StrokesOf(thin_), 3u);
  EXPECT_EQ(f.StrokesOf(thick_), 10u);
  EXPECT_TRUE(f.Has(P(-kS, 0, 0), P(-37.5, 0, 0), thin_));
  EXPECT_TRUE(f.Has(P(-25, 0, 0), P(25, 0, 0), thin_));
  EXPECT_TRUE(f.Has(P(-37.5, -25, 0), P(-37.5, 25, 0), thick_));
  EXPECT_TRUE(f.Has(P(37.5, -25, 0), P(37.5, 25, 0), thick_));
}

TEST_F(AltSymbolTest, BeamWrapInASideViewDipsBySignOfTheDepth) {
  for (double dip : {100.0, -100.0}) {
    SCOPED_TRACE(dip);
    work_ = FittingWorkRecord{};
    InLine();
    work_.param[alt_param::kLength] = 800;
    work_.param[alt_param::kBeamWrapDip] = dip;
    ASSERT_EQ(BuildAltBeamWrap(&work_, kLayer, 2, &out_), 0);
    const Symbol f = ReadSymbol(out_);
    EXPECT_EQ(f.arcs.size(), 4u);
    EXPECT_EQ(f.StrokesOf(thin_), 2u);
    // The slope leaves the first fillet toward the dip: O is +y here.
    const double y = dip > 0 ? 1.0 : -1.0;
    // The slope goes from (-300, 0) to (-100, 100) and loses 100 at each end to the fillets. Along
    // a 2 to 1 slope that is 89.44 in x and 44.72 in y, so r = 44.72 and the stroke runs from
    // (-210.56, 44.72) to (-189.44, 55.28). The level parts are used up by the fillets, which
    // leaves two thin strokes.
    const double r = 100.0 / std::sqrt(5.0);
    EXPECT_TRUE(f.Has(P(-300 + 2 * r, y * r, 0), P(-100 - 2 * r, y * (100 - r), 0), thin_, 1e-6));
    ASSERT_EQ(f.centreLines.size(), 2u);
    EXPECT_TRUE(Near(f.centreLines[1].b, P(-400, 0, 0)));
    EXPECT_TRUE(Near(f.centreLines[0].b, P(400, 0, 0)));
    for (const Stroke& s : f.strokes) EXPECT_EQ(s.modeNo, 22);
    FreeEntityChain(out_);
    out_ = nullptr;
  }
}

// ---- Flange stop -------------------------------------------------------------------------------------

TEST_F(AltSymbolTest, FlangeStopBarsAtTheOpenEnd) {
  struct Case {
    const char* what;
    bool main;
    double sign;  // which way the duct lies from the port
  };
  for (const Case& c : {Case{"on the main route", true, -1}, Case{"on routes[2]", false, 1}}) {
    SCOPED_TRACE(c.what);
    work_ = FittingWorkRecord{};
    InLine(c.main, !c.main);
    ASSERT_EQ(BuildAltFlangeStop(&work_, kLayer, 0, &out_), 0);
    const Symbol f = ReadSymbol(out_);
    EXPECT_TRUE(f.Has(P(0, 0, 0), P(c.sign * kS, 0, 0), thin_));
    EXPECT_TRUE(f.Has(P(0, kS / 2, 0), P(0, -kS / 2, 0), thick_));
    // The second bar stands 12.5 beyond the port, on the side away from the duct: at +12.5 when
    // the duct runs toward -x, at -12.5 when it runs toward +x.
    EXPECT_TRUE(f.Has(P(-c.sign * kS / 4, kS / 2, 0), P(-c.sign * kS / 4, -kS / 2, 0), thick_));
    ASSERT_EQ(f.centreLines.size(), 1u);
    const int slot = c.main ? kMainRouteSlot : kBranchRouteSlot;
    EXPECT_EQ(work_.routes[slot].portEntityIds[0], f.centreLines[0].id);
    FreeEntityChain(out_);
    out_ = nullptr;
  }
}

// ---- Silencer elbow ----------------------------------------------------------------------------------

class AltSilencerTest : public AltSymbolTest {
 protected:
  // Main from -x (400 x 200), branch to +y (300 x 250), heights along z.
  void RightAngle() {
    Route(kMainRouteSlot, P(0, 0, 0), P(1, 0, 0), P(0, -1, 0), P(0, 0, 1), 400, 200);
    Route(kBranchRouteSlot, P(0, 0, 0), P(0, 1, 0), P(1, 0, 0), P(0, 0, 1), 300, 250);
    // refAxis repeats the main route's width axis and ownAxis that of routes[2]. The 45 degree
    // test sets them in the same way, so a change to either width axis has to be made here too.
    work_.routes[kBranchRouteSlot].refAxis = P(0, -1, 0);
    work_.routes[kBranchRouteSlot].ownAxis = P(1, 0, 0);
  }
};

TEST_F(AltSilencerTest, FortyFiveDegreesBetweenTheRoutesFails) {
  // routes[2] goes straight on, rolled by 45 degrees about its axis.
  const double r = std::sqrt(0.5);
  Route(kMainRouteSlot, P(0, 0, 0), P(1, 0, 0), P(0, -1, 0), P(0, 0, 1));
  Route(kBranchRouteSlot, P(0, 0, 0), P(1, 0, 0), P(0, r, r), P(0, -r, r));
  work_.routes[kBranchRouteSlot].refAxis = P(0, -1, 0);
  work_.routes[kBranchRouteSlot].ownAxis = P(0, r, r);
  SetType(11817, 11, 2817);
  EXPECT_EQ(BuildAltSilencerElbow(fitting_, &work_, &out_), kAltSilencerNotAligned);
  EXPECT_EQ(out_, nullptr);
}

TEST_F(AltSilencerTest, BodyCentreLinesAndLabel) {
  struct Case {
    const char* what;
    int32_t subType;
    int32_t material;
    double radius;
    const char* label;
  };
  // The rectangular label takes the width 300 of routes[2] and the height 200 of the main route,
  // while the round one prints the main route's 400 as its diameter. The radius is added only when
  // it is not 0. Sub type 2817 starts with "M1", 2818 with "M58".
  const Case cases[] = {
      {"2817 rectangular with a radius", 2817, kRect, 30, "M1300x200x30r"},
      {"2818 rectangular without a radius", 2818, kRect, 0, "M58300x200"},
      {"2817 round", 2817, kRound, 0, "M1400D"},
      {"2817 round with a radius", 2817, kRound, 30, "M1400Dx30r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    work_ = FittingWorkRecord{};
    RightAngle();
    SetFittingMaterial(c.material);
    SetType(10000 + c.subType, 11, c.subType);
    work_.param[0] = c.radius;
    ASSERT_EQ(BuildAltSilencerElbow(fitting_, &work_, &out_), 0);
    const Symbol f = ReadSymbol(out_);
    ASSERT_EQ(f.bodies.size(), 1u);
    EXPECT_EQ(work_.mainEntityId, EntityIdOf(*f.bodies[0]));
    SRectangle2 box{};
    ASSERT_EQ(GetSubrecord(f.bodies[0], kKindSrectangle2, 1, &box), 0);
    EXPECT_TRUE(Near(PointFromArray(box.s[0].o), P(-kS, 0, 0)));
    EXPECT_TRUE(Near(PointFromArray(box.s[1].o), P(0, kS, 0)));
    ASSERT_EQ(f.centreLines.size(), 2u);
    EXPECT_EQ(f.centreLines[0].modeNo, kAltLabelModeNumber);
    EXPECT_DOUBLE_EQ(f.centreLines[0].size1, 300);
    // The elbow is built once, not per view, so the ids of the same two centre lines stand under
    // every pass.
    for (int pass = 0; pass < kFigureViewCount; ++pass) {
      EXPECT_EQ(work_.routes[kMainRouteSlot].portEntityIds[pass], f.centreLines[1].id);
      EXPECT_EQ(work_.routes[kBranchRouteSlot].portEntityIds[pass], f.centreLines[0].id);
    }
    ASSERT_EQ(f.labels.size(), 1u);
    EXPECT_EQ(f.labels[0].text, c.label);
    FreeEntityChain(out_);
    out_ = nullptr;
  }
}

TEST_F(AltSilencerTest, OtherSubTypeFailsAndFreesTheBody) {
  RightAngle();
  SetType(11819, 11, 2819);
  EXPECT_EQ(BuildAltSilencerElbow(fitting_, &work_, &out_), kAltSilencerSubType);
  EXPECT_EQ(out_, nullptr);
}

TEST_F(AltSilencerTest, HatchPitchBelowATenthBecomesOne) {
  RightAngle();
  SetType(11817, 11, 2817);
  SetIniDouble("DChpislb", 0.05);
  SetIniDouble("DCkakudo", 30);
  ASSERT_EQ(BuildAltSilencerElbow(fitting_, &work_, &out_), 0);
  const Symbol f = ReadSymbol(out_);
  ASSERT_EQ(f.bodies.size(), 1u);
  SRectangle2 box{};
  ASSERT_EQ(GetSubrecord(f.bodies[0], kKindSrectangle2, 1, &box), 0);
  // The hatch word holds the pitch in bits 12 to 19 and the angle in bits 20 to 27. The pitch of
  // 0.05 is raised to 1, while the angle of 30 goes in unchanged.
  EXPECT_EQ((box.s[0].head.hat >> 12) & 0xFFu, 1u);
  EXPECT_EQ((box.s[0].head.hat >> 20) & 0xFFu, 30u);
}

// ---- Hagoita -----------------------------------------------------------------------------------------

TEST_F(AltSymbolTest, HagoitaAlongItsOnlyBranch) {
  Route(kBranchRouteSlot, P(0, 0, 0), P(0, 1, 0), P(1, 0, 0), P(0, 0, 1), 300, 250);
  work_.param[0] = 100;
  work_.param[1] = 150;
  work_.param[2] = 1;
  ASSERT_EQ(BuildAltHagoita(fitting_, &work_, &out_), 0);
  const Symbol f = ReadSymbol(out_);
  ASSERT_EQ(f.bodies.size(), 1u);
  EXPECT_EQ(CountSubrecords(f.bodies[0], kKindSrectangle2), 2);
  SRectangle2 plate{};
  ASSERT_EQ(GetSubrecord(f.bodies[0], kKindSrectangle2, 1, &plate), 0);
  // The first plate runs along the branch axis from y = 25 to y = -50, while the centre line goes
  // the other way, out to y = 50.
  EXPECT_TRUE(Near(PointFromArray(plate.s[0].o), P(0, kS / 2, 0)));
  EXPECT_TRUE(Near(PointFromArray(plate.s[1].o), P(0, -kS, 0)));
  ASSERT_EQ(f.centreLines.size(), 1u);
  EXPECT_TRUE(Near(f.centreLines[0].b, P(0, kS, 0)));
  for (uint64_t id : work_.routes[kBranchRouteSlot].portEntityIds) EXPECT_EQ(id, f.centreLines[0].id);
  ASSERT_EQ(f.labels.size(), 1u);
  // The first two sizes come from the parameters, but 250 is the height of routes[2]; param[2],
  // which is 1 here, is not printed.
  EXPECT_EQ(f.labels[0].text, "M29100x150x250H");
  EXPECT_TRUE(Near(f.labels[0].at, P(0, 0, 0)));
}

TEST_F(AltSymbolTest, HagoitaBetweenTwoRoutes) {
  const double c60 = 0.5, s60 = std::sqrt(3.0) / 2.0;
  Route(kMainRouteSlot, P(0, 0, 0), P(1, 0, 0), P(0, -1, 0), P(0, 0, 1));
  Route(kBranchRouteSlot, P(0, 0, 0), P(c60, s60, 0), P(s60, -c60, 0), P(0, 0, 1));
  ASSERT_EQ(BuildAltHagoita(fitting_, &work_, &out_), 0);
  const Symbol f = ReadSymbol(out_);
  ASSERT_EQ(f.centreLines.size(), 2u);
  EXPECT_TRUE(Near(f.centreLines[1].b, P(-kS, 0, 0)));
  // The centre line on the slanted route is longer than S by the sine of the 60 degrees between
  // the routes: 50 / 0.866 = 57.74. The main route's stays at 50.
  EXPECT_NEAR(GetDistance3D(f.centreLines[0].a, f.centreLines[0].b), kS / s60, 1e-6);
  ASSERT_EQ(f.labels.size(), 1u);
  EXPECT_EQ(f.labels[0].text, "M29");

  FreeEntityChain(out_);
  out_ = nullptr;
  work_ = FittingWorkRecord{};
  EXPECT_EQ(BuildAltHagoita(fitting_, &work_, &out_), kAltHagoitaNoRoute);
  EXPECT_EQ(out_, nullptr);
}

}  // namespace
}  // namespace altsymboltest
