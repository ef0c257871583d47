// Shared builder helpers: view flags and mode numbers from the settings,
// the symbol mode number with the work number, the port ids of a route,
// the route line tag, the bend arc against the analytic quarter circle,
// the signs of offset directions and the size allowance.
#include "solids/common/builder_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "handover/material_classes.h"
#include "parts/symbol_tables.h"
#include "parts/table_files.h"
#include "platform/settings.h"
#include "store/entity_classes.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/support/temp_folder.h"

namespace {

using drawingtest::DrawingFixture;

Point3d P(double x, double y, double z) { return Point3d{x, y, z}; }

// Compares each coordinate with an absolute tolerance of 1e-6. The checks do not stop the test, so
// one call can report several wrong coordinates. A failure is reported at a line in here, so the
// text in what has to tell the caller's case.
void ExpectPoint(const Point3d& got, const Point3d& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-6) << what;
  EXPECT_NEAR(got.y, want.y, 1e-6) << what;
  EXPECT_NEAR(got.z, want.z, 1e-6) << what;
}

class BuilderHelpersTest : public DrawingFixture {
 protected:
  // The base set-up runs first, so the settings home chosen here is the one in force when the test
  // body starts. GoogleTest constructs a new fixture, and with it a new temp_, for each test.
  void SetUp() override {
    DrawingFixture::SetUp();
    SetSettingsHomeForTest(temp_.path().c_str());
  }

  TempFolder temp_;
};

// ---- View flags and mode numbers ----------------------------------------------------------------

TEST_F(BuilderHelpersTest, ViewFlagsTakeOnlyZeroAndOne) {
  // View 0 missing, 1 set, 2 and 3 out of range, 4 truncated to 1, 5 zero.
  const double values[] = {0, 1, 2, -1, 1.7, 0};
  for (int v = 1; v < 6; ++v) SetIniDouble(("Tansencal" + std::to_string(v)).c_str(), values[v]);
  SetIniDouble("Jointcal0", 1);
  SetIniDouble("Jointcal3", 1);

  int flags[kFigureViewCount];
  ASSERT_EQ(SelectViewFlags(1, flags), 0);
  const int single[kFigureViewCount] = {0, 1, 0, 0, 1, 0};
  for (int v = 0; v < kFigureViewCount; ++v) EXPECT_EQ(flags[v], single[v]) << "Tansencal" << v;

  // The first argument picks the key family: 1 reads Tansencal, 0 reads Jointcal. The two expected
  // patterns share no set view, so reading the wrong family fails at views 0, 1, 3 and 4.
  ASSERT_EQ(SelectViewFlags(0, flags), 0);
  const int joint[kFigureViewCount] = {1, 0, 0, 1, 0, 0};
  for (int v = 0; v < kFigureViewCount; ++v) EXPECT_EQ(flags[v], joint[v]) << "Jointcal" << v;
}

TEST_F(BuilderHelpersTest, ViewModeNumbers) {
  constexpr int kDuct = 601;
  constexpr int kPipe = 602;
  SetMaterialClass(kDuct, 3, 0x100);
  SetMaterialClass(kPipe, 3, 0x2);
  struct Case {
    int view, material, singleLine, status, modeNo;
  };
  // View 0 has three outcomes: 26 for a single line, otherwise 8 or 9 by material class. Views 6
  // and -1 lie just outside the range 0 to 5 and are refused with -1.
  const Case cases[] = {
      {0, kDuct, 1, 0, 26}, {0, kDuct, 0, 0, 8},  {0, kPipe, 0, 0, 9},  {1, kDuct, 0, 0, 21},  {2, kPipe, 1, 0, 22},
      {3, kDuct, 0, 0, 24}, {4, kDuct, 0, 0, 23}, {5, kPipe, 0, 0, 25}, {6, kDuct, 0, -1, -7}, {-1, kDuct, 0, -1, -7},
  };
  for (const Case& c : cases) {
    // Seeded with -7, which no valid view in the table gives, so the refused rows also show that
    // the output is left untouched.
    int32_t modeNo = -7;
    EXPECT_EQ(GetViewModeNumber(c.view, c.material, c.singleLine, &modeNo), c.status) << "view " << c.view;
    EXPECT_EQ(modeNo, c.modeNo) << "view " << c.view << " material " << c.material;
  }
}

// ---- Symbol mode number ---------------------------------------------------------------------------

TEST_F(BuilderHelpersTest, SymbolModeNumberAddsTwiceTheWorkNumber) {
  Make(kClassLine);
  StoreAll();
  RegCtrl::SetRegString(11, (temp_.path() + "/").c_str());
  // The leading 3 is the work number. Symbol 0 then gives 0 + 2 * 3 = 6.
  WriteWholeFile(temp_.File("ukouji.tb"), "3 Site 1\n");
  SetIniDouble("Kkankaku", 25);

  // Symbol 0: base 0 and the mark spacing as size.
  int32_t modeNo = 0;
  double size = 0;
  ASSERT_EQ(GetSymbolModeNumber(0, &modeNo, &size), 0);
  EXPECT_EQ(modeNo, 6);
  EXPECT_EQ(size, 25);

  // A failing mark table read is passed on.
  EXPECT_EQ(GetSymbolModeNumber(9000, &modeNo, &size), kMarkBadSymbol);
}

TEST_F(BuilderHelpersTest, SymbolModeNumberRefusesWorkNumberAboveFour) {
  Make(kClassLine);
  StoreAll();
  RegCtrl::SetRegString(11, (temp_.path() + "/").c_str());
  WriteWholeFile(temp_.File("ukouji.tb"), "5 Site 1\n");
  int32_t modeNo = -3;
  double size = 0;
  // 5 is the first work number past the limit. The call must refuse it instead of returning 0 + 2
  // * 5 = 10, and modeNo keeps its seed of -3.
  EXPECT_EQ(GetSymbolModeNumber(0, &modeNo, &size), kSymbolWorkNumberRange);
  EXPECT_EQ(modeNo, -3);
}

// ---- Port ids and route line tag --------------------------------------------------------------------

TEST_F(BuilderHelpersTest, PortEntityIdsOfTheLinkNamingTheRoute) {
  Index* mainRoute = Make(kClassRoute);
  Index* branchRoute = Make(kClassRoute);
  Index* stranger = Make(kClassRoute);
  Index* fitting = Make(kClassBranch);
  MkanRecord link{};
  link.kanidx = Id(mainRoute);
  // Consecutive ids, one per view, so an id stored under the wrong view shows up as a wrong
  // number.
  for (int v = 0; v < 6; ++v) link.shinidx[v] = 100 + v;
  ASSERT_EQ(AddSubrecords(fitting, kKindMkan, {&link}), 0);
  EkanRecord first{};
  EkanRecord second{};
  // Both records name the same route. The lookup must stop at the first match and give 200 to 205,
  // not 300 to 305.
  first.kanidx = second.kanidx = Id(branchRoute);
  for (int v = 0; v < 6; ++v) {
    first.shinidx[v] = 200 + v;
    second.shinidx[v] = 300 + v;
  }
  ASSERT_EQ(AddSubrecords(fitting, kKindEkan, {&first, &second}), 0);

  struct Case {
    const Index* route;
    int status;
    uint64_t firstId;
  };
  // The main route is found through the Mkan record and the branch route through an Ekan record.
  // No record names the stranger, so it gives -1.
  const Case cases[] = {{mainRoute, 0, 100}, {branchRoute, 0, 200}, {stranger, -1, 0}};
  for (const Case& c : cases) {
    uint64_t ids[kFigureViewCount];
    // Filled with 99 so that the stranger's row proves the ids are set to zero when the lookup
    // fails.
    for (uint64_t& id : ids) id = 99;
    EXPECT_EQ(FindPortEntityIds(fitting, c.route, ids), c.status);
    for (int v = 0; v < kFigureViewCount; ++v) EXPECT_EQ(ids[v], c.firstId == 0 ? 0 : c.firstId + v);
  }
}

TEST_F(BuilderHelpersTest, RouteLineTagWritesTheFlagsByte) {
  Index* route = Make(kClassRoute);
  PLine line{};
  line.atr = 253;
  line.e[0] = 1000;
  // Two identical lines are added, so the checks can tell a change to the first from a change to
  // both. Subrecord numbers count from 1.
  ASSERT_EQ(AddSubrecords(route, kKindPline, {&line, &line}), 0);
  for (int value : {kRouteLineHidden, kRouteLineShown}) {
    ASSERT_EQ(SetRouteLineTag(route, value), 0);
    ASSERT_EQ(GetSubrecord(route, kKindPline, 1, &line), 0);
    EXPECT_EQ(line.atr, value);
    // The end point must survive, since only the flags byte may change.
    EXPECT_EQ(line.e[0], 1000);
  }
  // The second line still has its 253 after both calls: only the first line of a route is tagged.
  ASSERT_EQ(GetSubrecord(route, kKindPline, 2, &line), 0);
  EXPECT_EQ(line.atr, 253);
  // A route without any line has nothing to tag and must report an error.
  EXPECT_NE(SetRouteLineTag(Make(kClassRoute), kRouteLineHidden), 0);
}

// ---- Bend arc ------------------------------------------------------------------------------------------

TEST_F(BuilderHelpersTest, BendArcOfRightAngleEitherOrder) {
  // Two radial lines of a bend about (10, 20, 50), radius 300.
  const Point3d a = P(310, 20, 50), da = P(1, 0, 0);
  const Point3d b = P(10, 320, 50), db = P(0, 1, 0);
  struct Case {
    Point3d p1, p2, d1, d2;
  };
  // Going back 300 along each radial line meets at the centre: 310 - 300 = 10 in x, 320 - 300 = 20
  // in y. Swapping the points must not change the result: the arc still starts at +x and turns 90
  // degrees to +y, the order of the two plane axes passed in.
  const Case cases[] = {{a, b, da, db}, {b, a, db, da}};
  for (const Case& c : cases) {
    Point3d centre, startAxis, secondAxis;
    double sweep = 0;
    ASSERT_EQ(ComputeBendArc(c.p1, c.p2, c.d1, c.d2, P(1, 0, 0), P(0, 1, 0), &centre, &startAxis, &secondAxis, &sweep),
              0);
    EXPECT_NEAR(sweep, 90.0, 1e-6);
    ExpectPoint(centre, P(10, 20, 50), "centre");
    ExpectPoint(startAxis, P(1, 0, 0), "start axis");
    ExpectPoint(secondAxis, P(0, 1, 0), "second axis");
  }
}

TEST_F(BuilderHelpersTest, BendArcInAVerticalPlane) {
  // In the plane y = 5: from (0, 5, -200) about (0, 5, 0) to (200, 5, 0);
  // the plane's normal is x cross z = -y.
  Point3d centre, startAxis, secondAxis;
  double sweep = 0;
  // The first direction points towards the centre and the second away from it, so the helper has
  // to work with the lines whatever the sign of their directions.
  ASSERT_EQ(ComputeBendArc(P(0, 5, -200), P(200, 5, 0), P(0, 0, 1), P(1, 0, 0), P(1, 0, 0), P(0, 0, 1), &centre,
                           &startAxis, &secondAxis, &sweep),
            0);
  EXPECT_NEAR(sweep, 90.0, 1e-6);
  ExpectPoint(centre, P(0, 5, 0), "centre");
  // The arc starts at one of the two points and turns towards the other.
  const bool fromBottom = std::fabs(startAxis.z + 1.0) < 1e-6;
  ExpectPoint(startAxis, fromBottom ? P(0, 0, -1) : P(1, 0, 0), "start axis");
  ExpectPoint(secondAxis, fromBottom ? P(1, 0, 0) : P(0, 0, -1), "second axis");
}

TEST_F(BuilderHelpersTest, BendArcOfParallelLinesFails) {
  // Nonzero seeds show that a failed call clears its outputs. The two lines run along x at y = 0
  // and y = 100, so they have no common centre.
  Point3d centre = P(1, 1, 1), startAxis = P(1, 1, 1), secondAxis = P(1, 1, 1);
  double sweep = 5;
  EXPECT_EQ(ComputeBendArc(P(0, 0, 0), P(0, 100, 0), P(1, 0, 0), P(1, 0, 0), P(1, 0, 0), P(0, 1, 0), &centre,
                           &startAxis, &secondAxis, &sweep),
            -1);
  ExpectPoint(centre, P(0, 0, 0), "cleared centre");
  ExpectPoint(startAxis, P(0, 0, 0), "cleared axis");
  EXPECT_EQ(sweep, 0);
}

// ---- Offset directions and size allowance -----------------------------------------------------------------

TEST_F(BuilderHelpersTest, OffsetDirectionSigns) {
  // p0 + 100 v0 must meet p1 + 100 v1 at (100, 100, 0).
  struct Case {
    Point3d v0, v1;
    Point3d want0, want1;
  };
  // With p0 = (0, 100, 0) and p1 = (100, 0, 0), the third row starts at (-100, 100, 0) and (100,
  // -100, 0), and only negating both brings them together. In the fourth row v0 already reaches
  // the target and v1 does not, a combination the helper leaves alone.
  const Case cases[] = {
      {P(1, 0, 0), P(0, 1, 0), P(1, 0, 0), P(0, 1, 0)},    // as given
      {P(-1, 0, 0), P(0, 1, 0), P(1, 0, 0), P(0, 1, 0)},   // first negated
      {P(-1, 0, 0), P(0, -1, 0), P(1, 0, 0), P(0, 1, 0)},  // both negated
      {P(1, 0, 0), P(0, -1, 0), P(1, 0, 0), P(0, -1, 0)},  // only the second would do: unchanged
      {P(1, 0, 0), P(1, 0, 0), P(1, 0, 0), P(1, 0, 0)},    // never meet: unchanged
  };
  for (const Case& c : cases) {
    Point3d v0 = c.v0, v1 = c.v1;
    // The directions are changed in place, hence the copies. The status is 0 even when no choice
    // of signs fits, so a caller cannot learn from it whether the offsets meet.
    EXPECT_EQ(MatchOffsetDirections(P(0, 100, 0), P(100, 0, 0), 100, &v0, &v1), 0);
    ExpectPoint(v0, c.want0, "v0");
    ExpectPoint(v1, c.want1, "v1");
  }
}

TEST_F(BuilderHelpersTest, SizeAllowance) {
  double allowance = 0;
  ASSERT_EQ(GetDuctSizeAllowance(400, &allowance), 0);
  EXPECT_DOUBLE_EQ(allowance, 50);
  // A stored zero counts like a missing key: both give 50.
  SetIniDouble("Dksizea", 0);
  ASSERT_EQ(GetDuctSizeAllowance(400, &allowance), 0);
  EXPECT_DOUBLE_EQ(allowance, 50);
  SetIniDouble("Dksizea", 20);
  ASSERT_EQ(GetDuctSizeAllowance(400, &allowance), 0);
  // 80 is 20 percent of the size: 400 * 20 / 100.
  EXPECT_DOUBLE_EQ(allowance, 80);
}

}  // namespace
