// Single-line symbols of duct fittings: the view passes and their flags,
// the main-route check, the view classification, the branch, elbow and
// end-on symbols and the labels of collars and guide vanes.
#include "solids/fittings/single_line_symbols.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometry/kernel.h"
#include "platform/jtext.h"
#include "solids/fittings/duct_fitting_builders.h"
#include "solids/fittings/s_duct.h"
#include "solids/fittings/single_line_draw.h"
#include "store/status.h"
#include "tests/solids/single_line_symbol_fixture.h"

namespace altsymboltest {
namespace {

// The value of a code does not fix its kind here. Each test hands SetType a kind and a sub type
// with the code, and SetType also stores the code in work_.ductType. 10001, for instance, goes
// with kind 10 and sub type 2560, so a new code must be registered the same way before a build.
constexpr int32_t kHopperCode = 3001;
constexpr int32_t kDamperCode = 4001;
constexpr int32_t kTeeCode = 2515;
constexpr int32_t kSplitCode = 1001;
constexpr int32_t kElbowCode = 10001;

// Labels come out of ReadSymbol as raw bytes, so an expected text with Japanese characters has to
// be brought to EUC before the two strings can be compared.
std::string Euc(const char* utf8) { return SjisToEucText(Jp(utf8)); }

// ---- Passes ------------------------------------------------------------------------------------------

TEST_F(AltSymbolTest, NoPassEnabledLeavesNothingForEveryKind) {
  // With an empty list ViewsOn still writes 0 to the flag of every view, so the test does not lean
  // on the defaults of the settings.
  ViewsOn({});
  struct Case {
    int32_t code, kind, subType;
  };
  for (const Case& c : {Case{kHopperCode, 3, 0}, Case{kDamperCode, 4, 1030}, Case{5001, 5, 0}, Case{6001, 6, 0},
                        Case{7001, 7, 0}, Case{12001, 12, 0}, Case{16001, 16, 0}, Case{17001, 17, 0}}) {
    SCOPED_TRACE(c.kind);
    InLine();
    SetType(c.code, c.kind, c.subType);
    // An empty result is reported as a failing status, not as 0. Because out_ stays null there is
    // nothing to free between the rounds.
    EXPECT_EQ(BuildAltDuctOther(fitting_, &work_, &out_), kStGetEntityIdNullEntity);
    EXPECT_EQ(out_, nullptr);
  }
  // A flag of 2 is not an enabled pass either; branches fail the same way.
  SetIniDouble("Tansencal0", 2);
  // The in-line routes of the loop are still in work_. LevelTee overwrites the main and branch
  // slots and fills the straight-on slot, which is all a tee needs.
  LevelTee();
  SetType(kTeeCode, 2, 515);
  EXPECT_EQ(BuildAltElbowBranch(fitting_, &work_, &out_), kStGetEntityIdNullEntity);
  EXPECT_EQ(out_, nullptr);
}

TEST_F(AltSymbolTest, OnlyPassZeroDrawsInModelSpaceWithModeNumber26) {
  ViewsOn({0});
  InLine();
  SetType(kHopperCode, 3, 0);
  // 777 is a marker in every port id slot. After the build, entry 0 must hold a real entity id
  // while the entries of the disabled passes must still read 777, which shows that a pass writes
  // only its own index.
  for (int slot : {kMainRouteSlot, kBranchRouteSlot})
    for (uint64_t& id : work_.routes[slot].portEntityIds) id = 777;
  ASSERT_EQ(BuildAltDuctOther(fitting_, &work_, &out_), 0);
  const Symbol f = ReadSymbol(out_);
  ASSERT_FALSE(f.strokes.empty());
  for (const Stroke& s : f.strokes) EXPECT_EQ(s.modeNo, 26);
  ASSERT_EQ(f.centreLines.size(), 2u);
  // ReadSymbol keeps chain order, and the branch's centre line comes before the main route's in
  // the chain. Index 1 is therefore the main route and index 0 the branch.
  EXPECT_EQ(f.centreLines[1].id, work_.routes[kMainRouteSlot].portEntityIds[0]);
  EXPECT_EQ(f.centreLines[0].id, work_.routes[kBranchRouteSlot].portEntityIds[0]);
  for (int slot : {kMainRouteSlot, kBranchRouteSlot})
    for (int pass = 1; pass < kFigureViewCount; ++pass) EXPECT_EQ(work_.routes[slot].portEntityIds[pass], 777u);
  // The id stored for the whole fitting is that of the chain's first entity.
  EXPECT_EQ(work_.mainEntityId, EntityIdOf(*out_));
}

TEST_F(AltSymbolTest, APassWithAMainRouteAlongTheViewIsSkipped) {
  // A damper in a rising duct: nothing in the plan, the front view draws.
  Route(kMainRouteSlot, P(0, 0, 0), P(0, 0, 1), P(1, 0, 0), P(0, 1, 0));
  Route(kBranchRouteSlot, P(0, 0, 0), P(0, 0, 1), P(1, 0, 0), P(0, 1, 0));
  // Both routes run along z, the viewing direction of pass 1, so the main route shrinks to a point
  // in plan.
  SetType(kDamperCode, 4, 1030);
  ViewsOn({1});
  EXPECT_EQ(BuildAltDuctOther(fitting_, &work_, &out_), kStGetEntityIdNullEntity);
  EXPECT_EQ(out_, nullptr);
  // Skipping pass 1 is no failure in itself. As soon as pass 2 adds entities the build returns 0,
  // and all strokes carry pass 2's mode number 22; the error above came from the chain being
  // empty.
  ViewsOn({1, 2});
  ASSERT_EQ(BuildAltDuctOther(fitting_, &work_, &out_), 0);
  const Symbol f = ReadSymbol(out_);
  ASSERT_FALSE(f.strokes.empty());
  for (const Stroke& s : f.strokes) EXPECT_EQ(s.modeNo, 22);
  // The work record is back in model space.
  EXPECT_TRUE(Near(work_.routes[kMainRouteSlot].centreLine[1], P(0, 0, -1000), 1e-6));
}

TEST_F(AltSymbolTest, ViewPassesComeBackIntoTheirViewPlanes) {
  // A level duct along x: the plan symbol lies level, the two views along
  // y stand upright in the duct's vertical plane.
  struct Case {
    int pass;
    int32_t modeNo;
    bool level;  // z stays 0, else y stays 0
  };
  // Mode numbers do not follow from the pass as 20 + pass: pass 3 has 24, and pass 0 has 26. That
  // is why each case spells its number out.
  for (const Case& c : {Case{1, 21, true}, Case{2, 22, false}, Case{3, 24, false}}) {
    SCOPED_TRACE(c.pass);
    // A fresh record per round keeps port ids written by one pass from satisfying the check of the
    // next.
    work_ = FittingWorkRecord{};
    InLine();
    SetType(7001, 7, 0);
    ViewsOn({c.pass});
    ASSERT_EQ(BuildAltDuctOther(fitting_, &work_, &out_), 0);
    const Symbol f = ReadSymbol(out_);
    ASSERT_EQ(f.strokes.size(), 8u);
    for (const Stroke& s : f.strokes) {
      EXPECT_EQ(s.modeNo, c.modeNo);
      for (const Point3d& p : {s.a, s.b}) {
        EXPECT_NEAR(c.level ? p.z : p.y, 0.0, 1e-6);
        // With S = 50 the symbol reaches from x = -50 to x = 50. The check after the loop looks
        // for the lead stroke from -50 to -25, which ends where the square begins.
        EXPECT_LE(std::fabs(p.x), kS + 1e-6);
      }
    }
    // The square's sides are S long in every view.
    EXPECT_TRUE(f.Has(P(-kS, 0, 0), P(-kS / 2, 0, 0), thin_, 1e-6));
    EXPECT_EQ(work_.routes[kMainRouteSlot].portEntityIds[c.pass], f.centreLines[1].id);
    FreeEntityChain(out_);
    // TearDown frees out_ as well. Clearing the pointer keeps a failed assertion in a later round
    // from handing an already freed chain to it.
    out_ = nullptr;
  }
}

TEST_F(AltSymbolTest, OneLabelSurvivesAndADamperTakesItsOwnMaterial) {
  // Routes of round material; the fitting itself is rectangular.
  InLine();
  // The routes differ from the fitting's own material, which SetUp stored as kRect, so the test
  // can tell which of the two the damper uses.
  work_.routes[kMainRouteSlot].material = kRound;
  work_.routes[kBranchRouteSlot].material = kRound;
  // The length is entered as a negative number, but the label shows it without the sign: -300
  // becomes "300L".
  work_.param[0] = -300;
  SetType(kDamperCode, 4, 1030);
  ViewsOn({0, 1, 2});
  ASSERT_EQ(BuildAltDuctOther(fitting_, &work_, &out_), 0);
  const Symbol f = ReadSymbol(out_);
  // Three passes run and each adds its disc, yet a single label is left, so labels are not
  // repeated per pass.
  ASSERT_EQ(f.labels.size(), 1u);
  // The text is message 142, which the fixture writes as "M142", followed directly by width 400,
  // height 200 and length 300.
  EXPECT_EQ(f.labels[0].text, "M142400x200x300L");
  EXPECT_EQ(f.labels[0].modeNo, kAltLabelModeNumber);
  // The replacement of the material is written into the work record and is still there after the
  // build, so code that runs later with the same record sees kRect on both routes.
  EXPECT_EQ(work_.routes[kMainRouteSlot].material, kRect);
  EXPECT_EQ(work_.routes[kBranchRouteSlot].material, kRect);
  EXPECT_EQ(f.discs.size(), 3u);  // one per pass
}

TEST_F(AltSymbolTest, AKindWithoutSymbolBuilderFailsByPass) {
  InLine();
  SetType(13001, 13, 0);
  ViewsOn({0});
  // The status tells in which sort of pass the builder was lacking: model space and the view
  // passes report different codes for the same kind 13.
  EXPECT_EQ(BuildAltDuctOther(fitting_, &work_, &out_), kAltNoModelBuilder);
  ViewsOn({1});
  EXPECT_EQ(BuildAltDuctOther(fitting_, &work_, &out_), kAltNoViewBuilder);
  EXPECT_EQ(out_, nullptr);
  ViewsOn({0});
  SetType(11001, 11, 0);
  EXPECT_EQ(BuildAltElbowBranch(fitting_, &work_, &out_), kAltNoPassZeroBuilder);
  EXPECT_EQ(out_, nullptr);
}

TEST_F(AltSymbolTest, BeamWrapIsDrawnOnlyWhenItsSolidCanBeBuilt) {
  // A rising main route: the solid refuses it, so no symbol either.
  Route(kMainRouteSlot, P(0, 0, 0), P(0, 0, 1), P(1, 0, 0), P(0, 1, 0));
  Route(kBranchRouteSlot, P(0, 0, 0), P(0, 0, 1), P(1, 0, 0), P(0, 1, 0));
  SetType(9001, 9, 0);
  // Pass 2 can show a rising route, as the damper test proves, so the view is not what stops the
  // drawing here. The solid's own status is handed through unchanged.
  ViewsOn({0, 2});
  EXPECT_EQ(BuildAltDuctOther(fitting_, &work_, &out_), kBeamWrapRouteNotLevel);
  EXPECT_EQ(out_, nullptr);
}

TEST_F(AltSymbolTest, TheBuilderTableSendsSingleLineFittingsHere) {
  struct Case {
    int32_t code, kind, subType;
  };
  // Kind 13 fails when BuildAltDuctOther is called directly, but through RunFittingBuilder it
  // succeeds and yields centre lines. The table must therefore lead this kind elsewhere than to
  // BuildAltDuctOther.
  for (const Case& c : {Case{kHopperCode, 3, 0}, Case{kTeeCode, 2, 515}, Case{13001, 13, 0}}) {
    SCOPED_TRACE(c.kind);
    work_ = FittingWorkRecord{};
    if (c.kind == 2) {
      LevelTee();
    } else {
      InLine();
    }
    SetType(c.code, c.kind, c.subType);
    ViewsOn({0});
    Index* chainHead = nullptr;
    // SetUp gave the fitting a jktype with single-line code 1; this test relies on that to get
    // symbols from the general builder.
    ASSERT_EQ(RunFittingBuilder(fitting_, &chainHead, &work_, &out_), 0);
    const Symbol f = ReadSymbol(out_);
    EXPECT_FALSE(f.centreLines.empty());
    EXPECT_NE(work_.mainEntityId, 0u);
    FreeEntityChain(out_);
    out_ = nullptr;
  }
}

TEST_F(AltSymbolTest, MainRouteCheck) {
  struct Case {
    const char* what;
    bool main, branch, mainShort, branchShort;
    int32_t want;
  };
  // A missing route is not an error, so "neither" gives 0. In the row "both, main short" the
  // branch is end-on too, which pins the order: the first route's status wins. A lone end-on route
  // gets the same status whichever slot it is in.
  const Case cases[] = {
      {"both long", true, true, false, false, 0},
      {"only main, short", true, false, true, false, kAltMainRouteEndOn},
      {"only branch, short", false, true, false, true, kAltMainRouteEndOn},
      {"both, main short", true, true, true, true, kAltFirstRouteEndOn},
      {"both, branch short", true, true, false, true, kAltSecondRouteEndOn},
      {"neither", false, false, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    work_ = FittingWorkRecord{};
    // "Short" means a route along z: it is still 1000 long in space, but its length in the xy
    // plane is 0.
    if (c.main) Route(kMainRouteSlot, P(0, 0, 0), c.mainShort ? P(0, 0, 1) : P(1, 0, 0), P(0, -1, 0), P(0, 0, 1));
    if (c.branch) Route(kBranchRouteSlot, P(0, 0, 0), c.branchShort ? P(0, 0, 1) : P(1, 0, 0), P(0, -1, 0), P(0, 0, 1));
    EXPECT_EQ(CheckAltMainRoutes(work_), c.want);
  }
}

// ---- Classification ----------------------------------------------------------------------------------

TEST_F(AltSymbolTest, ViewClassification) {
  const Point3d x = P(1, 0, 0), y = P(0, 1, 0), up = P(0, 0, 1), down = P(0, 0, -1);
  const Point3d u = P(0, -1, 0), v = P(0, 0, 1);
  struct Case {
    const char* what;
    // Directions of slots 0..3 (a zero vector: slot empty).
    Point3d d[4];
    int32_t status;
    // Compared only when status is 0; the 0 in the failing rows is filler.
    int viewClass;
  };
  const Point3d none = P(0, 0, 0);
  // The rows also fix precedence. With nothing set the missing branch is reported before the
  // missing main. In a cross, main and straight-on route may be end-on together, but either one
  // alone is an error. A split elbow accepts both branches end-on and rejects just one.
  const Case cases[] = {
      {"tee in plan", {x, x, y, none}, 0, kAltViewInPlane},
      {"elbow in plan", {x, none, y, none}, 0, kAltViewInPlane},
      {"straight pair", {x, none, x, none}, 0, kAltViewStraight},
      // The main route starts at the fitting: direction down = it rises.
      {"main rises toward the viewer", {down, none, x, none}, 0, kAltViewMainToward},
      {"main drops away", {up, none, x, none}, 0, kAltViewMainAway},
      {"branch rises toward the viewer", {x, none, up, none}, 0, kAltViewBranchToward},
      {"branch drops away", {x, none, down, none}, 0, kAltViewBranchAway},
      {"tee with the main run end-on", {up, up, x, none}, 0, kAltViewMainToward},
      {"tee with its branch end-on", {x, x, down, none}, 0, kAltViewBranchAway},
      {"tee with the straight-on route end-on", {x, up, y, none}, kAltStraightEndOn, 0},
      {"split elbow, second branch end-on", {x, none, y, up}, kAltSecondBranchEndOn, 0},
      {"split elbow, first branch end-on", {x, none, up, y}, kAltFirstBranchEndOn, 0},
      {"split elbow, both branches end-on", {x, none, up, up}, 0, kAltViewBranchToward},
      {"cross in plan", {x, x, y, P(0, -1, 0)}, 0, kAltViewInPlane},
      {"cross, main and straight end-on", {up, up, y, y}, 0, kAltViewMainToward},
      {"cross, only the main end-on", {up, x, y, y}, kAltFourMainStraightEndOn, 0},
      {"cross, straight end-on", {x, up, y, y}, kAltFourStraightEndOn, 0},
      {"cross, second branch end-on", {x, x, y, up}, kAltFourSecondBranchEndOn, 0},
      {"cross, first branch end-on", {x, x, up, y}, kAltFourFirstBranchEndOn, 0},
      {"no branch", {x, x, none, none}, kAltNoBranchRoute, 0},
      {"no main", {none, x, y, none}, kAltNoMainRoute, 0},
      {"nothing", {none, none, none, none}, kAltNoBranchRoute, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    work_ = FittingWorkRecord{};
    for (int slot = 0; slot < 4; ++slot) {
      // The same vector means opposite things for main and branch. For slot 0 with direction (0,
      // 0, -1) Route puts the far end at (0, 0, 1000), toward the viewer; a branch needs (0, 0, 1)
      // for that. The width and height axes are the same for all slots, even where one is parallel
      // to the direction.
      if (GetDistance3D(c.d[slot], none) > 0) Route(slot, P(0, 0, 0), c.d[slot], u, v);
    }
    // A start value of -1 makes a success that forgets to set the class show up, since a leftover
    // 0 could pass for a class.
    int viewClass = -1;
    EXPECT_EQ(ClassifyAltView(work_, &viewClass), c.status);
    if (c.status == 0) {
      EXPECT_EQ(viewClass, c.viewClass);
    }
  }
}

// ---- Branches ----------------------------------------------------------------------------------------

TEST_F(AltSymbolTest, TeeInPlanIsClassOneAndDrawsThreeArms) {
  LevelTee();
  SetType(kTeeCode, 2, 515);
  ViewsOn({1});
  ASSERT_EQ(BuildAltElbowBranch(fitting_, &work_, &out_), 0);
  Symbol f = ReadSymbol(out_);
  EXPECT_EQ(f.StrokesOf(thin_), 3u);
  EXPECT_EQ(f.StrokesOf(thick_), 0u);
  EXPECT_TRUE(f.Has(P(-kS, 0, 0), P(0, 0, 0), thin_));
  EXPECT_TRUE(f.Has(P(kS, 0, 0), P(0, 0, 0), thin_));
  EXPECT_TRUE(f.Has(P(0, 0, 0), P(0, kS, 0), thin_));
  // Chain order is branch, straight-on, main, which is why the ids below are compared with
  // elements 0 and 2.
  ASSERT_EQ(f.centreLines.size(), 3u);
  for (const CentreLineSeen& c : f.centreLines) {
    EXPECT_NEAR(GetDistance3D(c.a, c.b), kS, 1e-6);
    EXPECT_EQ(c.modeNo, 21);
  }
  for (const Stroke& s : f.strokes) EXPECT_EQ(s.modeNo, 21);
  EXPECT_EQ(work_.routes[kBranchRouteSlot].portEntityIds[1], f.centreLines[0].id);
  EXPECT_EQ(work_.routes[kMainRouteSlot].portEntityIds[1], f.centreLines[2].id);
  EXPECT_TRUE(f.labels.empty());

  // End ticks across the straight-on end, the branch end and the main end.
  FreeEntityChain(out_);
  out_ = nullptr;
  work_.param[alt_param::kEndTicks] = 1;
  ASSERT_EQ(BuildAltElbowBranch(fitting_, &work_, &out_), 0);
  f = ReadSymbol(out_);
  EXPECT_EQ(f.StrokesOf(thick_), 3u);
  // A tick is a thick stroke reaching T = 6.25 to both sides of the arm's end, so it is 12.5 long
  // and stands across the arm, here at x = 50.
  EXPECT_TRUE(f.Has(P(kS, kT, 0), P(kS, -kT, 0), thick_));
  EXPECT_TRUE(f.Has(P(kT, kS, 0), P(-kT, kS, 0), thick_));
  EXPECT_TRUE(f.Has(P(-kS, kT, 0), P(-kS, -kT, 0), thick_));
}

TEST_F(AltSymbolTest, MainTickSitsAtTheFarthestBranchPoint) {
  LevelTee(true);
  // centreLine[1] is the port end for every slot but the main one. The branches now leave at x =
  // 100 and x = 200 while the main route still ends at the origin.
  work_.routes[kBranchRouteSlot].centreLine[1] = P(100, 0, 0);
  work_.routes[kSecondBranchRouteSlot].centreLine[1] = P(200, 0, 0);
  work_.param[alt_param::kEndTicks] = 1;
  SetType(kTeeCode, 2, 515);
  // Calling the branch builder directly bypasses the loop over the passes, so no view flags need
  // to be set.
  ASSERT_EQ(BuildAltBranch(&work_, kLayer, 1, &out_), 0);
  const Symbol f = ReadSymbol(out_);
  // The tick is measured back from the farther branch: 200 - 50 = 150. Measured from the main
  // route's own port it would be at -50, which the next check rules out.
  EXPECT_TRUE(f.Has(P(200 - kS, kT, 0), P(200 - kS, -kT, 0), thick_));
  EXPECT_FALSE(f.Has(P(-kS, kT, 0), P(-kS, -kT, 0), thick_));
  EXPECT_EQ(f.centreLines.size(), 4u);
}

TEST_F(AltSymbolTest, KindOneBranchAtNinetyDegreesIsOneFillet) {
  EXPECT_NEAR((180.0 - 90.0 * kPi / 2.0) / 180.0, 0.2146018365, 1e-10);
  // The plain formula above gives 0.2146018 and FilletOffset 0.2179581. The tolerance of 1e-7 is
  // far below their difference of about 0.0034, so one cannot be swapped for the other unnoticed.
  EXPECT_NEAR(altdraw::FilletOffset(90.0, 1.0), 0.2179581, 1e-7);
  LevelTee();
  SetType(kSplitCode, 1, 0);
  ASSERT_EQ(BuildAltBranch(&work_, kLayer, 0, &out_), 0);
  const Symbol f = ReadSymbol(out_);
  ASSERT_EQ(f.arcs.size(), 1u);
  // Centre (-50, 50) with radius 50 makes the quarter circle touch the main run at (-50, 0) and
  // the branch at (0, 50). It takes the place of the branch's straight arm.
  EXPECT_TRUE(Near(f.arcs[0].centre, P(-kS, kS, 0)));
  EXPECT_NEAR(f.arcs[0].radius, kS, 1e-6);
  EXPECT_NEAR(f.arcs[0].sweep, 90.0, 1e-6);
  EXPECT_EQ(f.arcs[0].style, thin_);
  EXPECT_EQ(f.StrokesOf(thin_), 2u);  // the main run only
  EXPECT_FALSE(f.Has(P(0, 0, 0), P(0, kS, 0), thin_));
}

TEST_F(AltSymbolTest, ChamferedTakeOffAndMissingRoutes) {
  LevelTee();
  // Sub type 514 cuts the corner: a slanted stroke from (-25, 0) to (0, 25), then the rest of the
  // arm up to (0, 50).
  SetType(2514, 2, 514);
  ASSERT_EQ(BuildAltBranch(&work_, kLayer, 0, &out_), 0);
  const Symbol f = ReadSymbol(out_);
  EXPECT_TRUE(f.Has(P(-kS / 2, 0, 0), P(0, kS / 2, 0), thin_));
  EXPECT_TRUE(f.Has(P(0, kS / 2, 0), P(0, kS, 0), thin_));
  FreeEntityChain(out_);
  out_ = nullptr;
  // A default record empties the slot. Without its straight-on route this branch cannot be drawn,
  // and the call must leave no partial chain behind.
  work_.routes[kStraightRouteSlot] = RouteRecord{};
  EXPECT_EQ(BuildAltBranch(&work_, kLayer, 0, &out_), kAltBranchRoutesMissing);
  EXPECT_EQ(out_, nullptr);
}

TEST_F(AltSymbolTest, CollarLabelsAndFlexibleCollarArms) {
  LevelTee();
  RouteRecord& branch = work_.routes[kBranchRouteSlot];
  // The port width stays 300, so the 150φ in the label shows that the text is taken from size1.
  branch.size1 = 150;
  // A unit vector off the centre line, which still runs along y. The arm is expected at (30, 40),
  // so it follows the direction field and not the centre line points.
  branch.direction = P(0.6, 0.8, 0);
  SetType(2517, 2, 517);
  work_.param[alt_param::kEndTicks] = 1;
  ViewsOn({0});
  ASSERT_EQ(BuildAltElbowBranch(fitting_, &work_, &out_), 0);
  Symbol f = ReadSymbol(out_);
  ASSERT_EQ(f.labels.size(), 1u);
  EXPECT_EQ(f.labels[0].text, Euc("カラー(はめ込み)150φ"));
  EXPECT_TRUE(Near(f.labels[0].at, P(0, 0, 0)));
  EXPECT_EQ(f.labels[0].modeNo, kAltLabelModeNumber);
  EXPECT_TRUE(f.Has(P(0, 0, 0), P(0.6 * kS, 0.8 * kS, 0), thin_));
  EXPECT_EQ(f.StrokesOf(thick_), 2u) << "no tick at a collar's branch end";

  // A flexible branch follows the main route's width axis.
  FreeEntityChain(out_);
  out_ = nullptr;
  branch.material = kFlex;
  // Tick flag and skewed direction are kept from the first build. With the flexible material the
  // arm goes to (0, 50) all the same: it lies on the main route's width axis, on the +y side
  // although that axis is stored as (0, -1, 0).
  SetType(2518, 2, 518);
  ASSERT_EQ(BuildAltElbowBranch(fitting_, &work_, &out_), 0);
  f = ReadSymbol(out_);
  EXPECT_TRUE(f.Has(P(0, 0, 0), P(0, kS, 0), thin_));
  ASSERT_EQ(f.labels.size(), 1u);
  EXPECT_EQ(f.labels[0].text, Euc("カラー(差込み)150φ"));
}

// ---- Elbows ------------------------------------------------------------------------------------------

class AltElbowTest : public AltSymbolTest {
 protected:
  // A split elbow: main from -x (300 x 200), branches to +y (150 x 180)
  // and -y (120 x 100), both with guide vanes.
  void SplitElbow() {
    // The three heights 200, 180 and 100 differ on purpose for the checks: the vane labels must
    // show 200, the main route's height.
    Route(kMainRouteSlot, P(0, 0, 0), P(1, 0, 0), P(0, -1, 0), P(0, 0, 1), 300, 200);
    Route(kBranchRouteSlot, P(0, 0, 0), P(0, 1, 0), P(1, 0, 0), P(0, 0, 1), 150, 180);
    Route(kSecondBranchRouteSlot, P(0, 0, 0), P(0, -1, 0), P(-1, 0, 0), P(0, 0, 1), 120, 100);
    work_.param[alt_param::kVaneBranch] = 1.0;
    work_.param[alt_param::kVaneSecond] = 1.0;
    SetType(kElbowCode, 10, 2560);
    ViewsOn({0});
  }
  // Only the Japanese prefix is converted; the size is plain ASCII and is appended as it is.
  std::string Vane(const char* size) { return Euc("ガイドベーン") + size; }
  // The vane labels of the last build: routes[2]'s first.
  std::vector<std::string> Labels() {
    std::vector<std::string> texts;
    const Symbol f = ReadSymbol(out_);
    // The chain holds the second branch's label first, so the list is walked backwards to put
    // routes[2] in front.
    for (auto it = f.labels.rbegin(); it != f.labels.rend(); ++it) texts.push_back(it->text);
    return texts;
  }
};

TEST_F(AltElbowTest, VaneLabelsSplitTheMainWidth) {
  struct Case {
    const char* what;
    double split, dwarizuke, a2, a3;
    const char* first;
    const char* second;
  };
  // The main width is 300. A fixed split of 200 leaves 100; airflows of 30 and 10 give 300 * 30 /
  // 40 = 225 and 75. Without a split mode, or with both airflows 0, the first vane gets the full
  // 300 and the second 0.
  const Case cases[] = {
      {"fixed split", 200, -1, 0, 0, "200x200", "100x200"},
      {"whole width, no split mode", 0, -1, 30, 10, "300x200", "0x200"},
      {"airflow split by param", -2, -1, 30, 10, "225x200", "75x200"},
      {"area split by param", -1, -1, 30, 10, "300x200", "0x200"},
      {"airflow split by define", 0, 1, 30, 10, "225x200", "75x200"},
      {"no airflow", -2, -1, 0, 0, "300x200", "0x200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SplitElbow();
    work_.param[alt_param::kVaneSplit] = c.split;
    // A value of -1 leaves the setting alone. Nothing resets it between rounds, so the 1 from the
    // fifth row still holds in the sixth; rows that need the setting untouched must stand before
    // it.
    if (c.dwarizuke >= 0) SetIniDouble("Dwarizuke", c.dwarizuke);
    // Airflows go in after SplitElbow, because Route replaces the whole record and would wipe
    // them.
    work_.routes[kBranchRouteSlot].airflow = c.a2;
    work_.routes[kSecondBranchRouteSlot].airflow = c.a3;
    ASSERT_EQ(BuildAltElbowBranch(fitting_, &work_, &out_), 0);
    const std::vector<std::string> texts = Labels();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], Vane(c.first));
    EXPECT_EQ(texts[1], Vane(c.second));
    FreeEntityChain(out_);
    out_ = nullptr;
  }
}

TEST_F(AltElbowTest, SplitNotBelowTheMainWidthFails) {
  SplitElbow();
  // Equal to the main width, which is already too much: the second vane would be left with 300 -
  // 300 = 0.
  work_.param[alt_param::kVaneSplit] = 300;
  EXPECT_EQ(BuildAltElbowBranch(fitting_, &work_, &out_), kAltVaneSplitTooWide);
  EXPECT_EQ(out_, nullptr);
}

TEST_F(AltElbowTest, RoundedElbowDrawsArcsAndNoMainStroke) {
  Route(kMainRouteSlot, P(0, 0, 0), P(1, 0, 0), P(0, -1, 0), P(0, 0, 1));
  Route(kBranchRouteSlot, P(0, 0, 0), P(0, 1, 0), P(1, 0, 0), P(0, 0, 1));
  SetType(12561, 10, 2561);
  ASSERT_EQ(BuildAltElbow(&work_, kLayer, 0, &out_), 0);
  Symbol f = ReadSymbol(out_);
  // The one arc runs from (-50, 0) to (0, 50) and so covers both arms, while each route still gets
  // its own centre line.
  EXPECT_TRUE(f.strokes.empty());
  ASSERT_EQ(f.arcs.size(), 1u);
  EXPECT_TRUE(Near(f.arcs[0].centre, P(-kS, kS, 0)));
  EXPECT_EQ(f.centreLines.size(), 2u);

  // A plain elbow: main and branch strokes.
  FreeEntityChain(out_);
  out_ = nullptr;
  // The routes stay in work_ from the first build; the type alone changes the symbol.
  SetType(kElbowCode, 10, 2560);
  ASSERT_EQ(BuildAltElbow(&work_, kLayer, 0, &out_), 0);
  f = ReadSymbol(out_);
  EXPECT_EQ(f.StrokesOf(thin_), 2u);
  EXPECT_TRUE(f.arcs.empty());
}

TEST_F(AltElbowTest, CollinearViewDrawsNothingAndEndOnViewsDrawRectangles) {
  // The branch climbs at 45 degrees in line with the main route in plan.
  const double r = std::sqrt(0.5);
  Route(kMainRouteSlot, P(0, 0, 0), P(1, 0, 0), P(0, -1, 0), P(0, 0, 1));
  Route(kBranchRouteSlot, P(0, 0, 0), P(r, 0, r), P(0, -1, 0), P(-r, 0, r));
  SetType(kElbowCode, 10, 2560);
  ViewsOn({0, 1});
  // In plan the branch direction (r, 0, r) falls onto +x, in line with the main route. The view
  // then has no elbow to show, which counts as success with no entities.
  ASSERT_EQ(BuildAltElbowBranch(fitting_, &work_, &out_), 0);
  EXPECT_EQ(ReadSymbol(out_).centreLines.size(), 2u) << "only model space draws";
  FreeEntityChain(out_);
  out_ = nullptr;

  // Main along +y or -y: end-on in the front view, one way toward the
  // viewer (closed with diagonals) and the other away (opened).
  int diagonals[2] = {-1, -1};
  for (int k = 0; k < 2; ++k) {
    const double sign = k == 0 ? 1.0 : -1.0;
    work_ = FittingWorkRecord{};
    Route(kMainRouteSlot, P(0, 0, 0), P(0, sign, 0), P(1, 0, 0), P(0, 0, 1));
    Route(kBranchRouteSlot, P(0, 0, 0), P(1, 0, 0), P(0, -1, 0), P(0, 0, 1));
    work_.routes[kBranchRouteSlot].refAxis = P(1, 0, 0);
    SetType(kElbowCode, 10, 2560);
    ViewsOn({2});
    ASSERT_EQ(BuildAltElbowBranch(fitting_, &work_, &out_), 0);
    const Symbol f = ReadSymbol(out_);
    ASSERT_EQ(f.rects.size(), 1u);
    // The end-on main route gets a rectangle in place of a centre line, so the one left belongs to
    // the branch.
    EXPECT_EQ(f.centreLines.size(), 1u);
    diagonals[k] = static_cast<int>(f.StrokesOf(pen2_));
    FreeEntityChain(out_);
    out_ = nullptr;
  }
  // One direction gives two diagonals and the other none. Testing the sum leaves open which sign
  // of y faces the viewer.
  EXPECT_EQ(diagonals[0] + diagonals[1], 2);
}

// ---- End-on symbols ----------------------------------------------------------------------------------

class AltEndOnTest : public AltSymbolTest {
 protected:
  // routes[0] rises from the origin (end-on in this frame), 400 x 200
  // with its width along x; routes[2] leaves along `d`.
  void Rising(const Point3d& d, bool second = false) {
    // The direction points towards the fitting, so (0, 0, -1) puts the route's far end at (0, 0,
    // 1000).
    Route(kMainRouteSlot, P(0, 0, 0), P(0, 0, -1), P(1, 0, 0), P(0, 1, 0), 400, 200);
    Route(kBranchRouteSlot, P(0, 0, 0), d, P(0, 0, 1), P(0, 0, 1), 300, 100);
    work_.routes[kBranchRouteSlot].refAxis = P(1, 0, 0);
    if (second) Route(kSecondBranchRouteSlot, P(0, 0, 0), Neg(d), P(0, 0, 1), P(0, 0, 1), 300, 100);
    SetType(kElbowCode, 10, 2560);
  }
};

TEST_F(AltEndOnTest, TowardIsAClosedRectangleWithDiagonals) {
  Rising(P(1, 0, 0));
  ASSERT_EQ(BuildAltEndOnToward(&work_, kLayer, 1, 0, &out_), 0);
  const Symbol f = ReadSymbol(out_);
  ASSERT_EQ(f.rects.size(), 1u);
  // The record holds full side lengths, so the corners lie at half of them: x = ±200 and y = ±100,
  // as the strokes below show.
  EXPECT_DOUBLE_EQ(f.rects[0].r[0], 400);
  EXPECT_DOUBLE_EQ(f.rects[0].r[1], 200);
  EXPECT_EQ(f.rects[0].head.atr, 1);
  EXPECT_TRUE(Near(PointFromArray(f.rects[0].x), P(1, 0, 0)));
  EXPECT_TRUE(Near(PointFromArray(f.rects[0].z), P(0, 0, 1)));
  EXPECT_EQ(f.StrokesOf(thick_), 4u);
  EXPECT_TRUE(f.Has(P(200, -100, 0), P(200, 100, 0), thick_));
  EXPECT_TRUE(f.Has(P(200, -100, 0), P(-200, 100, 0), pen2_));
  EXPECT_TRUE(f.Has(P(200, 100, 0), P(-200, -100, 0), pen2_));
  // The stub of the in-plane branch: half the side it runs along.
  ASSERT_EQ(f.centreLines.size(), 1u);
  EXPECT_TRUE(Near(f.centreLines[0].b, P(200, 0, 0)));
  EXPECT_EQ(work_.routes[kBranchRouteSlot].portEntityIds[1], f.centreLines[0].id);
}

TEST_F(AltEndOnTest, AwayOpensTheSidesFacingTheInPlaneRoutes) {
  struct Case {
    const char* what;
    Point3d d;
    bool second;
    double openX;  // x of the side drawn only in its quarters
  };
  for (const Case& c : {Case{"branch to +x", P(1, 0, 0), false, 200}, Case{"branch to -x", P(-1, 0, 0), false, -200},
                        Case{"two branches", P(1, 0, 0), true, 200}}) {
    SCOPED_TRACE(c.what);
    work_ = FittingWorkRecord{};
    Rising(c.d, c.second);
    // The main route still rises here. Calling the builder directly skips the view classification,
    // so the same routes can serve both end-on symbols.
    ASSERT_EQ(BuildAltEndOnAway(&work_, kLayer, 1, 0, &out_), 0);
    const Symbol f = ReadSymbol(out_);
    ASSERT_EQ(f.rects.size(), 1u);
    EXPECT_EQ(f.StrokesOf(pen2_), 0u);
    // The open side runs from y = 100 to y = -100. Only its outer quarters are drawn, 100 to 50
    // and -50 to -100, which leaves a gap of 100 in the middle.
    EXPECT_TRUE(f.Has(P(c.openX, 100, 0), P(c.openX, 50, 0), thick_));
    EXPECT_TRUE(f.Has(P(c.openX, -100, 0), P(c.openX, -50, 0), thick_));
    EXPECT_TRUE(f.Has(P(-200, 100, 0), P(200, 100, 0), thick_));
    // With one branch the opposite side is a single full stroke; a second branch opens that side
    // too, so the full stroke must be absent.
    EXPECT_EQ(f.Has(P(-c.openX, 100, 0), P(-c.openX, -100, 0), thick_), !c.second);
    EXPECT_EQ(f.StrokesOf(thin_), c.second ? 2u : 1u);
    // Each in-plane branch adds one thin stroke, running from the middle of its open side to the
    // centre of the rectangle.
    EXPECT_TRUE(f.Has(P(c.openX, 0, 0), P(0, 0, 0), thin_));
    FreeEntityChain(out_);
    out_ = nullptr;
  }
}

}  // namespace
}  // namespace altsymboltest
