// Route lines and elbow construction: the axis and cross lines a route gets
// (checked against the duct's sizes and the analytic frame of its line),
// their upkeep after the route moved, the crossing of two port axes, the
// tangent points of a 90-degree bend and the joint flag switch.
#include "solids/common/fitting_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "handover/material_classes.h"
#include "store/entity_classes.h"
#include "tests/parts/drawing_network_support.h"

namespace {

using drawingtest::DrawingFixture;

constexpr int kRectDuct = 501;   // material class 0x100
constexpr int kRoundDuct = 502;  // material class 0x1000
constexpr int kPipe = 503;       // material class 0x1

Point3d P(double x, double y, double z) { return Point3d{x, y, z}; }

// The tolerance leaves room for the rounded pi of the kernel: a quarter turn is off by about
// 2e-10, which moves the end of a 200 long half width by about 4e-8.
void ExpectPoint(const Point3d& got, const Point3d& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-6) << what;
  EXPECT_NEAR(got.y, want.y, 1e-6) << what;
  EXPECT_NEAR(got.z, want.z, 1e-6) << what;
}

// Applied to unit vectors below, so the result is the cosine of the angle between two lines and 0
// means square.
double Dot(const Point3d& a, const Point3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

class FittingGeometryTest : public DrawingFixture {
 protected:
  void SetUp() override {
    // The drawing fixture has to be set up before the material classes are entered. The second
    // argument, 3, matches the place in jktype where Route stores the material.
    DrawingFixture::SetUp();
    SetMaterialClass(kRectDuct, 3, 0x100);
    SetMaterialClass(kRoundDuct, 3, 0x1000);
    SetMaterialClass(kPipe, 3, 0x1);
  }

  // A route of a material and sizes with its first line.
  Index* Route(int material, double width, double height, const Point3d& s, const Point3d& e) {
    Index* route = Make(kClassRoute);
    JktypeRecord jk{};
    jk.dat[3] = material;
    EXPECT_EQ(AddSubrecords(route, kKindJktype, {&jk}), 0);
    KsizehiRecord sizes{};
    sizes.ksize[0] = width;
    sizes.ksize[1] = height;
    EXPECT_EQ(AddSubrecords(route, kKindKsizehi, {&sizes}), 0);
    AddLine(route, s, e);
    return route;
  }

  static void AddLine(Index* route, const Point3d& s, const Point3d& e) {
    // Appends, so the order of the calls decides which number a line gets.
    PLine line{};
    PointToArray(s, line.s);
    PointToArray(e, line.e);
    EXPECT_EQ(AddSubrecords(route, kKindPline, {&line}), 0);
  }

  static PLine Line(const Index* route, int n) {
    PLine line{};
    EXPECT_EQ(GetSubrecord(route, kKindPline, n, &line), 0) << "line " << n;
    return line;
  }

  static void ExpectLine(const Index* route, int n, const Point3d& s, const Point3d& e) {
    const PLine line = Line(route, n);
    // Start and end are compared separately, so a line with the right place but the opposite sense
    // fails. Tests that do not care about the sense use Unit with fabs instead.
    ExpectPoint(PointFromArray(line.s), s, "start of line " + std::to_string(n));
    ExpectPoint(PointFromArray(line.e), e, "end of line " + std::to_string(n));
  }

  static Point3d Unit(const PLine& line) {
    // The direction points from the end to the start. A height line from z 100 to z -100 therefore
    // has the unit vector (0, 0, 1).
    Point3d d{line.s[0] - line.e[0], line.s[1] - line.e[1], line.s[2] - line.e[2]};
    NormalizeVector(d, &d);
    return d;
  }
  static double Length(const PLine& line) { return GetDistance3D(PointFromArray(line.s), PointFromArray(line.e)); }
  static Point3d Mid(const PLine& line) {
    Point3d m;
    MidPoint(PointFromArray(line.s), PointFromArray(line.e), &m);
    return m;
  }
};

// ---- BuildRouteOutline -------------------------------------------------------------------------

TEST_F(FittingGeometryTest, OutlineOfHorizontalRectDuct) {
  Index* route = Route(kRectDuct, 400, 200, P(0, 0, 0), P(1000, 0, 0));
  // The axis is raised by half the height, 200 / 2 = 100. The cross lines stand at the midpoint x
  // = 500 and reach half a size to each side: y from -200 to 200 and z from 100 to -100.
  ASSERT_EQ(BuildRouteOutline(route, nullptr, nullptr), 0);
  ASSERT_EQ(CountSubrecords(route, kKindPline), 4);
  ExpectLine(route, 2, P(0, 0, 100), P(1000, 0, 100));
  ExpectLine(route, 3, P(500, -200, 0), P(500, 200, 0));
  ExpectLine(route, 4, P(500, 0, 100), P(500, 0, -100));
  for (int n = 2; n <= 4; ++n) EXPECT_EQ(Line(route, n).atr, 255) << n;
}

TEST_F(FittingGeometryTest, OutlineOfSlopedRoundDuctIsSquareToItsLine) {
  // Round duct: both cross lines take the second size; the axis is not
  // raised.
  Index* route = Route(kRoundDuct, 999, 300, P(0, 0, 0), P(600, 800, 500));
  // The first size, 999, must not show anywhere: both cross lines are 300 long. The line rises 500
  // over a plan length of 1000, so it is neither level nor vertical and the height line has to
  // lean to stay square to it.
  ASSERT_EQ(BuildRouteOutline(route, nullptr, nullptr), 0);
  ASSERT_EQ(CountSubrecords(route, kKindPline), 4);
  ExpectLine(route, 2, P(0, 0, 0), P(600, 800, 500));
  const PLine first = Line(route, 1);
  const PLine width = Line(route, 3);
  const PLine height = Line(route, 4);
  EXPECT_NEAR(Length(width), 300, 1e-9);
  EXPECT_NEAR(Length(height), 300, 1e-9);
  // The plan quarter turn uses the kernel's pi (3.141592654), so square
  // holds to about 1e-10.
  EXPECT_NEAR(Unit(width).z, 0.0, 1e-12);
  EXPECT_NEAR(Dot(Unit(width), Unit(first)), 0.0, 1e-8);
  EXPECT_NEAR(Dot(Unit(height), Unit(first)), 0.0, 1e-8);
  EXPECT_NEAR(Dot(Unit(height), Unit(width)), 0.0, 1e-8);
  ExpectPoint(Mid(width), P(300, 400, 250), "width centre");
  ExpectPoint(Mid(height), P(300, 400, 250), "height centre");
}

TEST_F(FittingGeometryTest, PipeRouteKeepsOnlyItsFirstLine) {
  Index* route = Route(kPipe, 50, 50, P(0, 0, 0), P(1000, 0, 0));
  // Two stale lines that a pipe route must not keep. The call succeeds, removes them and adds no
  // others.
  AddLine(route, P(1, 2, 3), P(4, 5, 6));
  AddLine(route, P(7, 8, 9), P(1, 1, 1));
  ASSERT_EQ(BuildRouteOutline(route, nullptr, nullptr), 0);
  EXPECT_EQ(CountSubrecords(route, kKindPline), 1);
  ExpectLine(route, 1, P(0, 0, 0), P(1000, 0, 0));
}

TEST_F(FittingGeometryTest, OutlineSkipsRouteWithoutSizes) {
  Index* route = Route(kRectDuct, 400, 200, P(0, 0, 0), P(1000, 0, 0));
  ASSERT_EQ(DeleteSubrecordsOfKind(route, kKindKsizehi), 0);
  // A route without sizes is passed over quietly: status 0, and its own line is all that is left.
  EXPECT_EQ(BuildRouteOutline(route, nullptr, nullptr), 0);
  EXPECT_EQ(CountSubrecords(route, kKindPline), 1);
}

// A vertical route has no plan direction of its own, so it is borrowed. The way goes from the
// riser's bidx to the fitting at its end, from there through the mkan link to the main route,
// which here runs along y. The width line then lies across it, along x.
TEST_F(FittingGeometryTest, VerticalRouteTakesPlanAngleOfEndFittingsMainRoute) {
  Index* riser = Route(kRectDuct, 400, 200, P(0, 0, 0), P(0, 0, 1000));
  Index* main = Route(kRectDuct, 400, 200, P(0, 0, 1000), P(0, 2000, 1000));
  Index* fitting = Make(kClassBranch);
  BidxRecord bidx{};
  bidx.ino[3] = Id(fitting);
  ASSERT_EQ(SetSubrecords(riser, kKindBidx, {&bidx}), 0);
  MkanRecord link{};
  link.kanidx = Id(main);
  ASSERT_EQ(AddSubrecords(fitting, kKindMkan, {&link}), 0);
  // The record is used again for the riser's own link, this time as an ekan. Only the mkan decides
  // the angle: the riser itself has none to offer.
  link.kanidx = Id(riser);
  ASSERT_EQ(AddSubrecords(fitting, kKindEkan, {&link}), 0);

  // Found in the chains given.
  ASSERT_EQ(BuildRouteOutline(riser, fitting, main), 0);
  ASSERT_EQ(CountSubrecords(riser, kKindPline), 4);
  const PLine width = Line(riser, 3);
  // Without any connection the width would lie along y and this component would be 0, so 1 proves
  // that the main route was found. Either sense is accepted.
  EXPECT_NEAR(std::fabs(Unit(width).x), 1.0, 1e-12);
  EXPECT_NEAR(Length(width), 400, 1e-9);
  // A vertical axis is never raised.
  ExpectLine(riser, 2, P(0, 0, 0), P(0, 0, 1000));

  // Found in the store when the chains do not hold them.
  StoreAll();
  // This riser is made after the others were stored and is given no chains, so the fitting and the
  // main route can only come from the store.
  Index* riser2 = Route(kRectDuct, 400, 200, P(0, 0, 0), P(0, 0, 1000));
  ASSERT_EQ(SetSubrecords(riser2, kKindBidx, {&bidx}), 0);
  ASSERT_EQ(BuildRouteOutline(riser2, nullptr, nullptr), 0);
  EXPECT_NEAR(std::fabs(Unit(Line(riser2, 3)).x), 1.0, 1e-12);
}

TEST_F(FittingGeometryTest, VerticalRouteWithoutConnectionsHasWidthAlongY) {
  Index* riser = Route(kRectDuct, 400, 200, P(10, 20, 0), P(10, 20, 1000));
  ASSERT_EQ(BuildRouteOutline(riser, nullptr, nullptr), 0);
  // The fallback direction is y, starting on the positive side: 20 + 200 = 220 down to 20 - 200 =
  // -180, halfway up at z = 500.
  ExpectLine(riser, 3, P(10, 220, 500), P(10, -180, 500));
}

TEST_F(FittingGeometryTest, OutlineRecentresExistingCrossLines) {
  Index* route = Route(kRectDuct, 400, 200, P(0, 0, 0), P(1000, 0, 0));
  AddLine(route, P(0, 0, 100), P(1000, 0, 100));
  AddLine(route, P(10, 50, 3), P(10, 80, 3));  // along -y, wrong length and place
  AddLine(route, P(20, 0, 7), P(20, 0, 9));    // along -z
  // With all four lines present, the cross lines keep their direction and sense and only get a new
  // centre and length. The old height line ran upwards from 7 to 9, so the result runs from -100
  // to 100, opposite to the one a fresh set would have.
  ASSERT_EQ(BuildRouteOutline(route, nullptr, nullptr), 0);
  ASSERT_EQ(CountSubrecords(route, kKindPline), 4);
  ExpectLine(route, 2, P(0, 0, 100), P(1000, 0, 100));
  ExpectLine(route, 3, P(500, -200, 0), P(500, 200, 0));
  ExpectLine(route, 4, P(500, 0, -100), P(500, 0, 100));
}

TEST_F(FittingGeometryTest, OutlineReplacesAnIncompleteSet) {
  // Only the axis exists: the route ends with one fresh set, not with
  // three lines appended behind the old axis.
  Index* route = Route(kRectDuct, 400, 200, P(0, 0, 0), P(1000, 0, 0));
  AddLine(route, P(5, 5, 5), P(6, 6, 6));
  ASSERT_EQ(BuildRouteOutline(route, nullptr, nullptr), 0);
  ASSERT_EQ(CountSubrecords(route, kKindPline), 4);
  ExpectLine(route, 2, P(0, 0, 100), P(1000, 0, 100));
  ExpectLine(route, 3, P(500, -200, 0), P(500, 200, 0));
}

// ---- RebuildRouteCrossLines -------------------------------------------------------------------------

TEST_F(FittingGeometryTest, RebuildRaisesOnlyWhenAsked) {
  // The raise argument moves only the axis, by half the height. The cross lines are centred on the
  // route's own line in both cases.
  for (int raise : {0, 1}) {
    Index* route = Route(kRectDuct, 400, 200, P(0, 0, 0), P(1000, 0, 0));
    // A leftover second line. The count of 4 afterwards shows that it was removed and not kept as
    // a fifth line.
    AddLine(route, P(9, 9, 9), P(8, 8, 8));
    ASSERT_EQ(RebuildRouteCrossLines(route, raise), 0);
    ASSERT_EQ(CountSubrecords(route, kKindPline), 4);
    const double z = raise == 1 ? 100 : 0;
    ExpectLine(route, 2, P(0, 0, z), P(1000, 0, z));
    ExpectLine(route, 3, P(500, -200, 0), P(500, 200, 0));
    ExpectLine(route, 4, P(500, 0, 100), P(500, 0, -100));
  }
}

TEST_F(FittingGeometryTest, RebuildOfSlopedDuctRaisesSquareToTheLine) {
  Index* route = Route(kRectDuct, 400, 200, P(0, 0, 0), P(1000, 0, 1000));
  ASSERT_EQ(RebuildRouteCrossLines(route, 1), 0);
  // The line climbs at 45 degrees, so the raise of 100 splits into equal parts of about 70.7: back
  // in x and up in z. The offset (-h, 0, h) is square to the direction (1, 0, 1), since the
  // products cancel out.
  const double h = 100.0 / std::sqrt(2.0);
  ExpectLine(route, 2, P(-h, 0, h), P(1000 - h, 0, 1000 + h));
  ExpectLine(route, 4, P(500 - h, 0, 500 + h), P(500 + h, 0, 500 - h));
}

TEST_F(FittingGeometryTest, RebuildOfVerticalRoundDuct) {
  Index* route = Route(kRoundDuct, 999, 300, P(0, 0, 0), P(0, 0, 1000));
  // A raise is asked for, but the axis stays on the line. The cross lines use the second size,
  // 300, so they reach 150 to each side, the width along x and the height along y.
  ASSERT_EQ(RebuildRouteCrossLines(route, 1), 0);
  ExpectLine(route, 2, P(0, 0, 0), P(0, 0, 1000));
  ExpectLine(route, 3, P(-150, 0, 500), P(150, 0, 500));
  ExpectLine(route, 4, P(0, 150, 500), P(0, -150, 500));
}

TEST_F(FittingGeometryTest, RebuildRefusals) {
  // The ends are about 0.087 apart, which still counts as no length.
  Index* point = Route(kRectDuct, 400, 200, P(0, 0, 0), P(0.05, 0.05, 0.05));
  AddLine(point, P(1, 1, 1), P(2, 2, 2));
  EXPECT_EQ(RebuildRouteCrossLines(point, 1), kRouteFirstLineZero);
  // The refusal comes with a side effect: the extra line is gone although no new lines were built.
  EXPECT_EQ(CountSubrecords(point, kKindPline), 1);

  Index* pipe = Route(kPipe, 50, 50, P(0, 0, 0), P(1000, 0, 0));
  EXPECT_EQ(RebuildRouteCrossLines(pipe, 1), kRouteNotRectOrRoundDuct);
  EXPECT_EQ(CountSubrecords(pipe, kKindPline), 1);

  // No jktype and no sizes, so the call fails without finding out what the route is. Its own line
  // must survive.
  Index* bare = Make(kClassRoute);
  AddLine(bare, P(0, 0, 0), P(1000, 0, 0));
  EXPECT_NE(RebuildRouteCrossLines(bare, 1), 0);
  EXPECT_EQ(CountSubrecords(bare, kKindPline), 1);
}

// ---- AlignVerticalRouteCrossLines --------------------------------------------------------------------

TEST_F(FittingGeometryTest, AlignTurnsVerticalCrossLinesToConnectedRoute) {
  Index* riser = Route(kRectDuct, 400, 200, P(0, 0, 0), P(0, 0, 1000));
  AddLine(riser, P(0, 0, 0), P(0, 0, 1000));
  AddLine(riser, P(-200, 0, 500), P(200, 0, 500));
  AddLine(riser, P(0, 100, 500), P(0, -100, 500));
  Index* along = Route(kRectDuct, 400, 200, P(0, 0, 1000), P(1000, 0, 1000));

  // Without a connected route there is no angle to turn to. That is no error, and the cross lines
  // stay as they are.
  EXPECT_EQ(AlignVerticalRouteCrossLines(riser, nullptr), 0);
  ExpectLine(riser, 3, P(-200, 0, 500), P(200, 0, 500));

  // Target: plan angle of the connected route's start - end (180) plus 90.
  ASSERT_EQ(AlignVerticalRouteCrossLines(riser, along), 0);
  // The width pointed at 180 degrees and has to point at 270, so it turns by 90. The height line
  // makes the same turn, from 90 to 180 degrees, which keeps the pair square. The axis lies on the
  // turning axis and does not move.
  ExpectLine(riser, 3, P(0, -200, 500), P(0, 200, 500));
  ExpectLine(riser, 4, P(-100, 0, 500), P(100, 0, 500));
  ExpectLine(riser, 2, P(0, 0, 0), P(0, 0, 1000));
}

TEST_F(FittingGeometryTest, AlignLeavesRouteThatIsNotVertical) {
  Index* route = Route(kRectDuct, 400, 200, P(0, 0, 0), P(1000, 0, 0));
  ASSERT_EQ(RebuildRouteCrossLines(route, 1), 0);
  // Runs along y, at a right angle to the route, so a turn made by mistake would show in the width
  // line.
  Index* other = Route(kRectDuct, 400, 200, P(0, 0, 0), P(0, 1000, 0));
  ASSERT_EQ(AlignVerticalRouteCrossLines(route, other), 0);
  ExpectLine(route, 3, P(500, -200, 0), P(500, 200, 0));
}

// ---- ReorientRouteCrossLines ---------------------------------------------------------------------------

TEST_F(FittingGeometryTest, ReorientFollowsATurnInPlan) {
  Index* route = Route(kRectDuct, 400, 200, P(0, 0, 0), P(1000, 0, 0));
  ASSERT_EQ(BuildRouteOutline(route, nullptr, nullptr), 0);
  // The first line now runs along +y from (100, 100, 0).
  PLine first = Line(route, 1);
  PointToArray(P(100, 100, 0), first.s);
  PointToArray(P(100, 1100, 0), first.e);
  ASSERT_EQ(ReplaceSubrecord(route, kKindPline, 1, &first), 0);

  ASSERT_EQ(ReorientRouteCrossLines(route), 0);
  // The raise of 100 is kept while the line moves and turns, so the axis lies straight above the
  // new line.
  ExpectLine(route, 2, P(100, 100, 100), P(100, 1100, 100));
  const PLine width = Line(route, 3);
  const PLine height = Line(route, 4);
  ExpectPoint(Mid(width), P(100, 600, 0), "width centre");
  // The width must now lie along x, across the new line. The sense is left open, unlike in the
  // slope test below, which checks it.
  EXPECT_NEAR(std::fabs(Unit(width).x), 1.0, 1e-9);
  EXPECT_NEAR(Length(width), 400, 1e-9);
  ExpectPoint(Mid(height), P(100, 600, 0), "height centre");
  EXPECT_NEAR(std::fabs(Unit(height).z), 1.0, 1e-9);
  EXPECT_NEAR(Length(height), 200, 1e-9);
}

TEST_F(FittingGeometryTest, ReorientFollowsASlope) {
  Index* route = Route(kRectDuct, 400, 200, P(0, 0, 0), P(1000, 0, 0));
  ASSERT_EQ(BuildRouteOutline(route, nullptr, nullptr), 0);
  PLine first = Line(route, 1);
  // Only the end is lifted, so the line now climbs at 45 degrees while its plan direction stays
  // the same.
  PointToArray(P(1000, 0, 1000), first.e);
  ASSERT_EQ(ReplaceSubrecord(route, kKindPline, 1, &first), 0);

  ASSERT_EQ(ReorientRouteCrossLines(route), 0);
  // The axis keeps its distance of 100, now square to the sloped line and
  // above it.
  const double h = 100.0 / std::sqrt(2.0);
  ExpectLine(route, 2, P(-h, 0, h), P(1000 - h, 0, 1000 + h));
  const PLine width = Line(route, 3);
  const PLine height = Line(route, 4);
  ExpectPoint(Mid(width), P(500, 0, 500), "width centre");
  // A slope does not turn the line in plan, so the width keeps both direction and sense. Only the
  // height line and the axis have to lean.
  ExpectPoint(Unit(width), P(0, -1, 0), "width direction");
  EXPECT_NEAR(Dot(Unit(height), Unit(Line(route, 1))), 0.0, 1e-9);
  EXPECT_NEAR(Dot(Unit(height), Unit(width)), 0.0, 1e-9);
  EXPECT_NEAR(Length(height), 200, 1e-9);
}

TEST_F(FittingGeometryTest, ReorientNeedsAllLinesAndADuct) {
  Index* pipe = Route(kPipe, 50, 50, P(0, 0, 0), P(1000, 0, 0));
  // A pipe has no cross lines to turn, so its single line is not an error. A duct with only two of
  // the four lines is one, and nothing in it is changed.
  EXPECT_EQ(ReorientRouteCrossLines(pipe), 0);
  Index* duct = Route(kRectDuct, 400, 200, P(0, 0, 0), P(1000, 0, 0));
  AddLine(duct, P(0, 0, 100), P(1000, 0, 100));
  EXPECT_NE(ReorientRouteCrossLines(duct), 0);
  ExpectLine(duct, 2, P(0, 0, 100), P(1000, 0, 100));
}

// ---- CheckRouteBendAngle -----------------------------------------------------------------------------------

// A duct whose first line was lengthened at both ends and which took the
// section of a neighbour that leans 80 in 800 (an S-duct's own route): the
// axis runs the whole new line 100 above it, as before, and the section
// stands square to the line at its new midpoint, its sizes kept.
TEST_F(FittingGeometryTest, BendCheckSquaresTheSectionOnAMovedLine) {
  Index* route = Route(kRectDuct, 400, 200, P(0, 0, 0), P(1000, 0, 0));
  ASSERT_EQ(BuildRouteOutline(route, nullptr, nullptr), 0);
  // Lengthening by 200 at the start and 400 at the end moves the midpoint from 500 to (-200 +
  // 1400) / 2 = 600, so a section left in place would be noticed.
  PLine first = Line(route, 1);
  PointToArray(P(-200, 0, 0), first.s);
  PointToArray(P(1400, 0, 0), first.e);
  ASSERT_EQ(ReplaceSubrecord(route, kKindPline, 1, &first), 0);
  // The unit vector of a lean of 80 in 800: c is about 0.995 and t about 0.0995. Because c * c + t
  // * t is 1, the leaning height line is still exactly 200 long, and only its direction is wrong.
  const double c = 800.0 / std::hypot(800.0, 80.0), t = 80.0 / std::hypot(800.0, 80.0);
  PLine height = Line(route, 4);
  const Point3d mid = Mid(height);
  PointToArray(P(mid.x - 100 * t, 0, mid.z + 100 * c), height.s);
  PointToArray(P(mid.x + 100 * t, 0, mid.z - 100 * c), height.e);
  ASSERT_EQ(ReplaceSubrecord(route, kKindPline, 4, &height), 0);

  ASSERT_EQ(CheckRouteBendAngle(route), 0);
  ExpectLine(route, 1, P(-200, 0, 0), P(1400, 0, 0));
  ExpectLine(route, 2, P(-200, 0, 100), P(1400, 0, 100));
  const PLine width = Line(route, 3);
  ExpectPoint(Mid(width), P(600, 0, 0), "width centre");
  EXPECT_NEAR(std::fabs(Unit(width).y), 1.0, 1e-9);
  EXPECT_NEAR(Length(width), 400, 1e-9);
  const PLine squared = Line(route, 4);
  ExpectPoint(Mid(squared), P(600, 0, 0), "height centre");
  // Checked without fabs: start minus end must still point up, so squaring may not swap the two
  // ends.
  EXPECT_NEAR(Unit(squared).z, 1.0, 1e-9) << "the height line keeps its sense";
  EXPECT_NEAR(Length(squared), 200, 1e-9);
}

// Routes the check leaves alone: a pipe, a duct without its four lines and
// a duct whose first line has no length.
TEST_F(FittingGeometryTest, BendCheckLeavesOtherRoutesAlone) {
  Index* pipe = Route(kPipe, 50, 50, P(0, 0, 0), P(1000, 0, 0));
  AddLine(pipe, P(0, 0, 30), P(900, 0, 30));
  EXPECT_EQ(CheckRouteBendAngle(pipe), 0);
  ExpectLine(pipe, 2, P(0, 0, 30), P(900, 0, 30));
  Index* partial = Route(kRectDuct, 400, 200, P(0, 0, 0), P(1000, 0, 0));
  AddLine(partial, P(0, 0, 100), P(900, 0, 100));
  EXPECT_EQ(CheckRouteBendAngle(partial), 0);
  ExpectLine(partial, 2, P(0, 0, 100), P(900, 0, 100));
  Index* point = Route(kRectDuct, 400, 200, P(0, 0, 0), P(1000, 0, 0));
  ASSERT_EQ(BuildRouteOutline(point, nullptr, nullptr), 0);
  PLine first = Line(point, 1);
  // Collapses the first line after the outline was built. All four lines exist, so only the
  // missing length can stop the check, and the axis keeps its old place.
  PointToArray(P(0, 0, 0), first.e);
  ASSERT_EQ(ReplaceSubrecord(point, kKindPline, 1, &first), 0);
  EXPECT_EQ(CheckRouteBendAngle(point), 0);
  ExpectLine(point, 2, P(0, 0, 100), P(1000, 0, 100));
}

// ---- GetRouteEnds ---------------------------------------------------------------------------------------

TEST_F(FittingGeometryTest, RouteEndsAsSeenFromTheFitting) {
  Index* route = Route(kRectDuct, 400, 200, P(1, 2, 3), P(4, 5, 6));
  Index* atStart = Make(kClassBranch);
  Index* atEnd = Make(kClassBranch);
  BidxRecord bidx{};
  // Place 2 of bidx names the fitting at the start of the route, place 3 the one at its end.
  bidx.ino[2] = Id(atStart);
  bidx.ino[3] = Id(atEnd);
  ASSERT_EQ(SetSubrecords(route, kKindBidx, {&bidx}), 0);
  Point3d a, b;
  // The first point returned is the far end and the second the one at the fitting, so the order
  // swaps with the fitting passed in.
  ASSERT_EQ(GetRouteEnds(route, atStart, &a, &b), 0);
  ExpectPoint(a, P(4, 5, 6), "first from the start fitting");
  ExpectPoint(b, P(1, 2, 3), "second from the start fitting");
  ASSERT_EQ(GetRouteEnds(route, atEnd, &a, &b), 0);
  ExpectPoint(a, P(1, 2, 3), "first from the end fitting");
  ExpectPoint(b, P(4, 5, 6), "second from the end fitting");
  // A fitting passed in place of the route has no line to read, so the call must report an error.
  EXPECT_NE(GetRouteEnds(atEnd, atStart, &a, &b), 0);
}

// ---- IntersectPortAxes ------------------------------------------------------------------------------------

TEST_F(FittingGeometryTest, PortAxesCrossingInPlanKeepTheirHeights) {
  // The lines cross in plan at (500, 0) but lie 300 apart in height. Each result therefore stays
  // on its own line instead of sharing one point.
  const Point3d line1[2] = {P(0, 0, 0), P(1000, 0, 0)};
  const Point3d line2[2] = {P(500, -500, 300), P(500, 500, 300)};
  Point3d on1, on2;
  ASSERT_EQ(IntersectPortAxes(P(1, 0, 0), P(0, 1, 0), line1, line2, &on1, &on2), 0);
  ExpectPoint(on1, P(500, 0, 0), "on line 1");
  ExpectPoint(on2, P(500, 0, 300), "on line 2");

  // The crossing beyond the first point of a sloped line.
  const Point3d sloped[2] = {P(600, 0, 60), P(1000, 0, 100)};
  ASSERT_EQ(IntersectPortAxes(P(1, 0, 0), P(0, 1, 0), sloped, line2, &on1, &on2), 0);
  // The line rises 40 over 400, a tenth of x, so carried back to x = 500 it has z = 50. A crossing
  // need not lie between the two given points.
  ExpectPoint(on1, P(500, 0, 50), "behind the start");
}

TEST_F(FittingGeometryTest, ParallelPortAxesDoNotCross) {
  const Point3d line1[2] = {P(0, 0, 0), P(1000, 0, 0)};
  const Point3d line2[2] = {P(0, 100, 0), P(1000, 100, 0)};
  Point3d on1 = P(7, 7, 7), on2 = P(7, 7, 7);
  // The two vectors passed are not parallel, but the lines are, so the result depends on the
  // lines. The outputs are preset to 7 to show that a failing call does not write them.
  EXPECT_EQ(IntersectPortAxes(P(1, 0, 0), P(0, 1, 0), line1, line2, &on1, &on2), -1);
  ExpectPoint(on1, P(7, 7, 7), "untouched");
}

// ---- ComputeElbowLegEnds -----------------------------------------------------------------------------------

TEST_F(FittingGeometryTest, ElbowLegEndsOfRightAngleBend) {
  // Main leg from the corner along -x, branch leg coming in along -y; radius
  // 150, widths 300: the inner edges cross at (-150, 150) and the tangent
  // points lie 300 from the corner.
  const Point3d lines[4][2] = {{P(0, 0, 0), P(-1000, 0, 0)}, {}, {P(0, 1000, 0), P(0, 0, 0)}, {}};
  struct Case {
    Point3d axis0, axis2;
    Point3d end0, end2;
  };
  // For the first row the inner edges lie half a width, 150, from the legs. At a right angle the
  // setback equals the radius, also 150, so each tangent point is 150 + 150 = 300 from the corner.
  // The second row turns both side vectors round, which changes which edges are tried first.
  const Case cases[] = {
      // Side +1 offsets to the inner edges: both sides agree.
      {P(0, 1, 0), P(-1, 0, 0), P(-300, 0, 0), P(0, 300, 0)},
      // Side +1 offsets to the outer edges (setback 150 from (150, -150));
      // the side -1 candidates lie further out on both legs and win.
      {P(0, -1, 0), P(1, 0, 0), P(-600, 0, 0), P(0, 600, 0)},
  };
  for (const Case& c : cases) {
    Point3d end0, end2;
    ASSERT_EQ(ComputeElbowLegEnds(lines, 300, 300, 150, c.axis0, c.axis2, P(1, 0, 0), P(0, 1, 0), &end0, &end2), 0);
    ExpectPoint(end0, c.end0, "main leg");
    ExpectPoint(end2, c.end2, "branch leg");
  }
}

TEST_F(FittingGeometryTest, ElbowLegEndsOfParallelLegsFail) {
  // Places 0 and 2 hold the main and branch legs; 1 and 3 stay empty. Both legs run along x, 500
  // apart, so their edges never cross and there is no corner to round.
  const Point3d lines[4][2] = {{P(0, 0, 0), P(-1000, 0, 0)}, {}, {P(-1000, 500, 0), P(0, 500, 0)}, {}};
  Point3d end0 = P(1, 1, 1), end2 = P(1, 1, 1);
  EXPECT_EQ(ComputeElbowLegEnds(lines, 300, 300, 150, P(0, 1, 0), P(0, 1, 0), P(1, 0, 0), P(1, 0, 0), &end0, &end2),
            -1);
  ExpectPoint(end0, P(1, 1, 1), "untouched");
}

// ---- ToggleJointFlag ------------------------------------------------------------------------------------------

TEST_F(FittingGeometryTest, JointFlagOperations) {
  struct Case {
    int bits, operation;
    int32_t before, after;
  };
  // The four flags sit in bits 8 to 11 of bnktype, so flag bit 1 is 0x100 and 2 is 0x200: setting
  // 2 in 0x105 gives 0x305. Clearing 15 turns 0x7F05 into 0x7005, which leaves the bits above the
  // flags and the low byte alone. Bits outside 0 to 3 and unknown operations change nothing and
  // still return 0.
  const Case cases[] = {
      {1, kJointFlagToggle, 0x105, 0x005},   {1, kJointFlagToggle, 0x005, 0x105},
      {2, kJointFlagSet, 0x105, 0x305},      {1, kJointFlagClear, 0x305, 0x205},
      {15, kJointFlagClear, 0x7F05, 0x7005}, {16, kJointFlagSet, 0x005, 0x005},  // no bit in 0..3
      {0, kJointFlagSet, 0x005, 0x005},      {3, 5, 0x005, 0x005},               // not an operation
  };
  for (const Case& c : cases) {
    Index* e = Make(kClassBranch);
    JointRecord joint{};
    // A marker in a neighbouring field, which must be intact once the record has been written
    // back.
    joint.type = 7;
    joint.bnktype = c.before;
    ASSERT_EQ(AddSubrecords(e, kKindJoint, {&joint}), 0);
    EXPECT_EQ(ToggleJointFlag(e, c.bits, c.operation), 0);
    ASSERT_EQ(GetSubrecord(e, kKindJoint, 1, &joint), 0);
    EXPECT_EQ(joint.bnktype, c.after) << c.bits << " op " << c.operation;
    EXPECT_EQ(joint.type, 7);
  }
  // An entity without a joint record is accepted, but setting a flag must not create one.
  Index* none = Make(kClassBranch);
  EXPECT_EQ(ToggleJointFlag(none, 1, kJointFlagSet), 0);
  EXPECT_EQ(CountSubrecords(none, kKindJoint), 0);
}

}  // namespace
