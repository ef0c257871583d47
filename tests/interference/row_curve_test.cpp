// The circle and arc rows: a `pcircle` or a `parc` against every kind of
// second primitive.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "interference/layer_reset.h"
#include "interference/pair_dispatch.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/interference/primitive_records.h"
#include "tests/interference/row_test_support.h"

namespace {

using geomtest::Add;
using geomtest::Mul;

using namespace primrec;
using namespace rowtest;

void Put(double v[3], const Point3d& p) { PointToArray(p, v); }

// A horizontal circle or arc about the point.
PCircle Circle(const Point3d& o, double r) { return MakePcircle(o, r, {1, 0, 0}, {0, 1, 0}); }
PArc Arc(const Point3d& o, double r, double s, double e) { return MakeParc(o, r, {1, 0, 0}, {0, 1, 0}, s, e); }

class RowCurveTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetInterferenceLayer(); }
  void TearDown() override { ResetInterferenceLayer(); }

  // The rows' answers; the contact point must come back untouched.
  static int CircleRow(const PCircle& c, int32_t kind, const void* b) {
    return RowKeepingContact(InterferePcircle, &c, kind, b);
  }
  static int ArcRow(const PArc& a, int32_t kind, const void* b) {
    return RowKeepingContact(InterfereParc, &a, kind, b);
  }
};

// ---- Contract -----------------------------------------------------------------

TEST_F(RowCurveTest, NullOperandsAndUnknownKinds) {
  const PCircle c = Circle({0, 0, 0}, 1);
  const PArc a = Arc({0, 0, 0}, 1, 0, 90);
  Point3d contact{};
  EXPECT_EQ(-1, InterferePcircle(nullptr, kKindPcircle, &c, &contact, TessellationSettings{}));
  EXPECT_EQ(-1, InterferePcircle(&c, kKindPcircle, nullptr, &contact, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereParc(nullptr, kKindParc, &a, &contact, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereParc(&a, kKindParc, nullptr, &contact, TessellationSettings{}));
  EXPECT_EQ(-2, InterferePcircle(&c, kKindPtext, &c, &contact, TessellationSettings{}));
  EXPECT_EQ(-2, InterfereParc(&a, kKindSmesh, &a, &contact, TessellationSettings{}));
}

TEST_F(RowCurveTest, PointsLinesAndCirclesArePassedOn) {
  const PCircle c = Circle({0, 0, 0}, 2);
  const PArc a = Arc({0, 0, 0}, 2, 0, 90);
  PPoint on{};
  Put(on.p, {0, 2, 0});
  PLine across{};
  Put(across.s, {1, -3, 0});
  Put(across.e, {1, 3, 0});
  Point3d contact{};
  EXPECT_EQ(InterferePpoint(&on, kKindPcircle, &c, &contact, TessellationSettings{}), CircleRow(c, kKindPpoint, &on));
  EXPECT_EQ(0, CircleRow(c, kKindPpoint, &on));
  EXPECT_EQ(InterferePline(&across, kKindPcircle, &c, &contact, TessellationSettings{}),
            CircleRow(c, kKindPline, &across));
  EXPECT_EQ(0, ArcRow(a, kKindPpoint, &on));
  EXPECT_EQ(0, ArcRow(a, kKindPline, &across));
  // The arc row leaves a circle to the circle row.
  const PCircle other = Circle({3, 0, 0}, 2);
  EXPECT_EQ(InterferePcircle(&other, kKindParc, &a, &contact, TessellationSettings{}), ArcRow(a, kKindPcircle, &other));
  EXPECT_EQ(0, ArcRow(a, kKindPcircle, &other));
}

// ---- Curves against curves ------------------------------------------------------

// Two coplanar circles meet exactly when |r1 - r2| <= d <= r1 + r2; the
// cases keep clear of the chord polygons' sagitta.
TEST_F(RowCurveTest, CoplanarCirclesFollowTheAnalyticCondition) {
  struct Case {
    double r2, d;
    int expected;
  } cases[] = {
      {5, 0, -1},   {10, 5, 0}, {10, 15, 0}, {10, 19.5, 0}, {10, 20.5, -1},
      {10, 25, -1}, {4, 5, -1}, {4, 7, 0},   {4, 13, 0},    {4, 15, -1},
  };
  const Point3d x = geomtest::Unit({1, 2, 0});
  const Point3d y = geomtest::Unit({-2, 1, 3});
  const Point3d yy = geomtest::Unit(geomtest::Cross(geomtest::Cross(x, y), x));
  const PCircle a = MakePcircle({1, 1, 1}, 10, x, yy);
  for (const Case& c : cases) {
    const PCircle b = MakePcircle(Add({1, 1, 1}, Mul(geomtest::Unit(Add(x, yy)), c.d)), c.r2, yy, x);
    EXPECT_EQ(c.expected, CircleRow(a, kKindPcircle, &b)) << "r2 " << c.r2 << " d " << c.d;
    EXPECT_EQ(c.expected, CircleRow(b, kKindPcircle, &a)) << "r2 " << c.r2 << " d " << c.d;
  }
}

TEST_F(RowCurveTest, CirclesInCrossingPlanes) {
  const PCircle flat = Circle({0, 0, 0}, 1);
  // Upright, through the flat circle at (+-1, 0, 0).
  const PCircle upright = MakePcircle({0, 0, 0}, 1, {1, 0, 0}, {0, 0, 1});
  EXPECT_EQ(0, CircleRow(flat, kKindPcircle, &upright));
  // Linked like two rings of a chain: no common point.
  const PCircle linked = MakePcircle({1, 0, 0}, 1, {1, 0, 0}, {0, 0, 1});
  EXPECT_EQ(-1, CircleRow(flat, kKindPcircle, &linked));
}

TEST_F(RowCurveTest, CircleAndArcAgainstArcs) {
  const PCircle c = Circle({0, 0, 0}, 10);
  // Arcs of radius 10 about (15, 0, 0): the part facing the circle crosses it.
  const PArc facing = Arc({15, 0, 0}, 10, 90, 270);
  const PArc away = Arc({15, 0, 0}, 10, 270, 90);
  EXPECT_EQ(0, CircleRow(c, kKindParc, &facing));
  EXPECT_EQ(-1, CircleRow(c, kKindParc, &away));

  const PArc a = Arc({0, 0, 0}, 10, 0, 90);
  EXPECT_EQ(0, ArcRow(a, kKindParc, &facing));
  EXPECT_EQ(-1, ArcRow(a, kKindParc, &away));
  const PArc lower = Arc({0, 0, 0}, 10, 180, 270);
  EXPECT_EQ(-1, ArcRow(lower, kKindParc, &facing));
}

TEST_F(RowCurveTest, ArcWithEqualAnglesIsOneZeroLengthChord) {
  const PArc dot = Arc({0, 0, 0}, 10, 30, 30);
  EXPECT_EQ(-1, ArcRow(dot, kKindParc, &dot));
  const SCircle2 tube = MakeTube();
  EXPECT_EQ(-1, ArcRow(dot, kKindScircle2, &tube));
}

// ---- Flat primitives ---------------------------------------------------------------

// A curve for the cases below: centre, radius, the two directions of its
// plane, and the angles of its arc form.
struct CurveShape {
  Point3d o;
  double r;
  Point3d x, y;
  double s, e;
  PCircle AsCircle() const { return MakePcircle(o, r, x, y); }
  PArc AsArc() const { return MakeParc(o, r, x, y, s, e); }
};

// Upright in the XZ plane: its arc form dips below z = 0 and pierces the
// XY plane at o +- r x.
CurveShape Upright(const Point3d& o, double r, const Point3d& x = {1, 0, 0}) { return {o, r, x, {0, 0, 1}, 170, 370}; }
// Flat in the XY plane; its arc form is the side towards -x.
CurveShape Flat(const Point3d& o, double r) { return {o, r, {1, 0, 0}, {0, 1, 0}, 60, 300}; }

// A row of the flat-primitive tables: the flat primitive filled or wire.
struct CurveCase {
  const char* name;
  bool wire;
  CurveShape curve;
  int expected;
};

TEST_F(RowCurveTest, CurvesAgainstDisc) {
  const CurveCase cases[] = {
      {"filled, pierced inside", false, Upright({0, 0, 0}, 1), 0},
      {"wire, pierced inside", true, Upright({0, 0, 0}, 1), -1},
      {"wire, across the rim", true, Flat({5, 0, 0}, 1), 0},
      {"filled, beside", false, Upright({8, 0, 0}, 1), -1},
  };
  for (const CurveCase& c : cases) {
    const SCircle disc = MakeFlat({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 5, 0, c.wire);
    EXPECT_EQ(c.expected, CircleRow(c.curve.AsCircle(), kKindScircle, &disc)) << c.name;
    EXPECT_EQ(c.expected, ArcRow(c.curve.AsArc(), kKindScircle, &disc)) << c.name;
  }
}

TEST_F(RowCurveTest, CurvesAgainstSarc) {
  // Arc of radius 5 about the origin in the XZ plane, from +x over the top
  // to -x (its in-plane y axis, normal x x direction, is +z).
  for (bool wire : {false, true}) {
    const SArc arc = MakeSarc({0, 0, 0}, {1, 0, 0}, {0, -1, 0}, 5, 0, 180, wire);
    // A flat circle at height 3 through which the arc passes at (4, 0, 3):
    // a filled arc meets it.
    EXPECT_EQ(wire ? -1 : 0, CircleRow(Circle({4, 0, 3}, 1), kKindSarc, &arc)) << wire;
    EXPECT_EQ(-1, CircleRow(Circle({0, 0, 8}, 2), kKindSarc, &arc)) << wire;
    // The arc row crosses curves only, whatever the wire flag.
    const PArc cross = MakeParc({5, 0, 0}, 1, {1, 0, 0}, {0, 0, 1}, 0, 180);
    EXPECT_EQ(0, ArcRow(cross, kKindSarc, &arc)) << wire;
    const PArc apart = MakeParc({5, 0, -3}, 1, {1, 0, 0}, {0, 0, 1}, 0, 180);
    EXPECT_EQ(-1, ArcRow(apart, kKindSarc, &arc)) << wire;
  }
}

TEST_F(RowCurveTest, CurvesAgainstRectangleAndPolygon) {
  // A 4 x 4 rectangle and a hexagon of circumradius 2 (a vertex on +x),
  // both about the origin in the XY plane.
  const CurveCase cases[] = {
      {"filled, pierced inside", false, Upright({0, 0, 0}, 1), 0},
      {"wire, pierced inside", true, Upright({0, 0, 0}, 1), -1},
      {"wire, across an edge", true, Flat({2, 0, 0}, 1), 0},
      {"beside", false, Upright({5, 0, 0}, 1), -1},
  };
  for (const CurveCase& c : cases) {
    const SRectangle rect = MakeFlat({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 4, 4, c.wire);
    const SPolygon hexagon = MakeSpolygon({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 2, 6, c.wire);
    EXPECT_EQ(c.expected, CircleRow(c.curve.AsCircle(), kKindSrectangle, &rect)) << c.name;
    EXPECT_EQ(c.expected, ArcRow(c.curve.AsArc(), kKindSrectangle, &rect)) << c.name;
    EXPECT_EQ(c.expected, CircleRow(c.curve.AsCircle(), kKindSpolygon, &hexagon)) << c.name;
    EXPECT_EQ(c.expected, ArcRow(c.curve.AsArc(), kKindSpolygon, &hexagon)) << c.name;
  }
  const SPolygon line = MakeSpolygon({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 2, 2, false);
  EXPECT_EQ(-1, CircleRow(Upright({0, 0, 0}, 1).AsCircle(), kKindSpolygon, &line));
  EXPECT_EQ(-1, ArcRow(Upright({0, 0, 0}, 1).AsArc(), kKindSpolygon, &line));
}

// The circle takes the inside of a fan or polygon that its own disc holds an
// edge of: a plate whose edge passes through a ring meets it.
TEST_F(RowCurveTest, CircleTakesAnEdgeThroughItsDisc) {
  const PCircle ring = MakePcircle({2, 0, 0}, 1, {0, 1, 0}, {0, 0, 1});  // upright, x = 2
  const SPolygon hexagon = MakeSpolygon({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 2, 6, false);
  EXPECT_EQ(0, CircleRow(ring, kKindSpolygon, &hexagon));
  const SFan fan = MakeSfan({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 2, -30, 30, false);
  EXPECT_EQ(0, CircleRow(ring, kKindSfan, &fan));
}

TEST_F(RowCurveTest, CurvesAgainstFan) {
  // Quarter fan of radius 4 from +y (its x direction) through -x, normal
  // +z: the second quadrant.
  const Point3d bisector = geomtest::Unit({-1, 1, 0});
  const CurveCase cases[] = {
      {"filled, pierced inside", false, Upright({-1.5, 1.5, 0}, 0.5, bisector), 0},
      {"wire, pierced inside", true, Upright({-1.5, 1.5, 0}, 0.5, bisector), -1},
      {"wire, across the arc", true, Flat({-2.83, 2.83, 0}, 0.5), 0},
      {"filled, in the first quadrant", false, Upright({1.5, 1.5, 0}, 0.5, bisector), -1},
  };
  for (const CurveCase& c : cases) {
    const SFan fan = MakeSfan({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 4, 0, 90, c.wire);
    EXPECT_EQ(c.expected, CircleRow(c.curve.AsCircle(), kKindSfan, &fan)) << c.name;
    EXPECT_EQ(c.expected, ArcRow(c.curve.AsArc(), kKindSfan, &fan)) << c.name;
  }
}

TEST_F(RowCurveTest, CurvesAgainstBand) {
  const SLine2 filled = MakeBand(false);
  const SLine2 wire = MakeBand(true);
  // In the band's plane across its side line y = 1.
  const CurveShape across = Flat({5, 1, 0}, 0.5);
  for (const SLine2* band : {&filled, &wire}) {
    EXPECT_EQ(0, CircleRow(across.AsCircle(), kKindSline2, band));
    EXPECT_EQ(0, ArcRow(across.AsArc(), kKindSline2, band));
  }
  // Inside the wire band's outline, not touching it.
  EXPECT_EQ(-1, CircleRow(Flat({5, 0, 0}, 0.5).AsCircle(), kKindSline2, &wire));
  EXPECT_EQ(-1, ArcRow(Flat({5, 0, 0}, 0.5).AsArc(), kKindSline2, &wire));
  // Beside the band.
  const CurveShape beside = Flat({5, 3, 0}, 0.5);
  for (const SLine2* band : {&filled, &wire}) {
    EXPECT_EQ(-1, CircleRow(beside.AsCircle(), kKindSline2, band));
    EXPECT_EQ(-1, ArcRow(beside.AsArc(), kKindSline2, band));
  }
}

// ---- Swept bodies ----------------------------------------------------------------

TEST_F(RowCurveTest, CurvesAgainstSweptBodies) {
  const SCircle2 tube = MakeTube();
  const SArc2 arc_tube = MakeArcTube();
  const SFan2 fan_tube = MakeFanTube();
  const SRectangle2 duct = MakeDuct();
  const SRectangle8 duct8 = MakeDuct8();
  const SPolygon2 hexagon = MakePolygonTube();
  SBall ball{};
  Put(ball.o, {5, 0, 0});
  ball.r = 1;
  struct Case {
    const char* name;
    int32_t kind;
    const void* body;
    int circle_apart;
  } cases[] = {
      {"scircle2", kKindScircle2, &tube, -1},         {"sarc2", kKindSarc2, &arc_tube, -1},
      {"srectangle2", kKindSrectangle2, &duct, -1},   {"sfan2", kKindSfan2, &fan_tube, -1},
      {"spolygon2", kKindSpolygon2, &hexagon, -1},    {"sball", kKindSball, &ball, -1},
      {"srectangle8", kKindSrectangle8, &duct8, -15},
  };
  // A circle of radius 3 about the axis at x = 5 encloses every body
  // without touching it; one about a point above the axis cuts through the
  // top of each.
  const PCircle around = MakePcircle({5, 0, 0}, 3, {0, 1, 0}, {0, 0, 1});
  const PCircle cutting = MakePcircle({5, 0, 1.5}, 1, {0, 1, 0}, {0, 0, 1});
  const PArc cutting_arc = MakeParc({5, 0, 1.5}, 1, {0, 1, 0}, {0, 0, 1}, 180, 360);
  const PArc upper_arc = MakeParc({5, 0, 1.5}, 1, {0, 1, 0}, {0, 0, 1}, 0, 180);
  for (const Case& c : cases) {
    EXPECT_EQ(0, CircleRow(cutting, c.kind, c.body)) << c.name;
    EXPECT_EQ(c.circle_apart, CircleRow(around, c.kind, c.body)) << c.name;
    EXPECT_EQ(0, ArcRow(cutting_arc, c.kind, c.body)) << c.name;
    EXPECT_EQ(-1, ArcRow(upper_arc, c.kind, c.body)) << c.name;
  }
}

// ---- Facets, polylines and parts -----------------------------------------------------

TEST_F(RowCurveTest, CurvesAgainstPolylines) {
  std::vector<SPolylinePoint> storage;
  // A square facet 0..4 in the XY plane.
  SPolyline square = MakePolyline(&storage, {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, true);
  // Across its closing edge (x = 0) in its plane.
  const CurveShape closing = Flat({0, 2, 0}, 0.5);
  EXPECT_EQ(0, CircleRow(closing.AsCircle(), kKindSpolyline, &square));
  EXPECT_EQ(0, ArcRow(closing.AsArc(), kKindSpolyline, &square));
  // Facets count by their edges only: pierced inside is apart.
  const CurveShape inside = Upright({2, 2, 0}, 0.5);
  EXPECT_EQ(-1, CircleRow(inside.AsCircle(), kKindSpolyline, &square));
  EXPECT_EQ(-1, ArcRow(inside.AsArc(), kKindSpolyline, &square));
  // Open, the closing edge is not there.
  square.flg = 0;
  EXPECT_EQ(-1, CircleRow(closing.AsCircle(), kKindSpolyline, &square));
  EXPECT_EQ(-1, ArcRow(closing.AsArc(), kKindSpolyline, &square));
  EXPECT_EQ(0, CircleRow(Flat({2, 0, 0}, 0.5).AsCircle(), kKindSpolyline, &square));
  SPolyline empty{};
  EXPECT_EQ(-1, CircleRow(closing.AsCircle(), kKindSpolyline, &empty));
}

// A stored polyline of thousands of points that crosses the circle many
// times: every crossing is found without overrunning a buffer, and one far
// along the polyline still counts.
TEST_F(RowCurveTest, LongPolylinesAgainstACircle) {
  const PCircle c = Circle({0, 0, 0}, 10);
  std::vector<Point3d> zigzag;
  for (int i = 0; i < 5000; ++i) zigzag.push_back({(i % 2) ? 15.0 : 5.0, -50 + 0.02 * i, 0});
  std::vector<SPolylinePoint> storage;
  const SPolyline crossing = MakePolyline(&storage, zigzag, false);
  EXPECT_EQ(0, CircleRow(c, kKindSpolyline, &crossing));

  std::vector<Point3d> late(4000, Point3d{20, 20, 0});
  for (int i = 0; i < 4000; ++i) late[i] = {20.0 + (i % 2), 20.0 + 0.01 * i, 0};
  late.push_back({0, 0, 0});  // the last edge reaches inside the circle
  std::vector<SPolylinePoint> storage2;
  const SPolyline far_crossing = MakePolyline(&storage2, late, false);
  EXPECT_EQ(0, CircleRow(c, kKindSpolyline, &far_crossing));
  const PArc a = Arc({0, 0, 0}, 10, 0, 90);
  EXPECT_EQ(0, ArcRow(a, kKindSpolyline, &far_crossing));
  late.pop_back();
  const SPolyline outside = MakePolyline(&storage2, late, true);
  EXPECT_EQ(-1, CircleRow(c, kKindSpolyline, &outside));
}

TEST_F(RowCurveTest, PlacedPartWithoutFacesIsApart) {
  Brep part = MakeBrep(false);
  std::strcpy(part.code, "X");
  EXPECT_EQ(-3, CircleRow(Circle({0, 0, 0}, 1), kKindBrep, &part));
  EXPECT_EQ(-3, ArcRow(Arc({0, 0, 0}, 1, 0, 90), kKindBrep, &part));
}

TEST_F(RowCurveTest, TransitionIsDecidedByItsOwnRow) {
  const SRectCircle t = MakeTransition();
  const PCircle cutting = MakePcircle({5, 0, 1.5}, 1, {0, 1, 0}, {0, 0, 1});
  const PCircle far = Circle({5, 0, 20}, 1);
  Point3d contact{};
  EXPECT_EQ(InterfereSrectcircle(&t, kKindPcircle, &cutting, &contact, TessellationSettings{}),
            InterferePcircle(&cutting, kKindSrectcircle, &t, &contact, TessellationSettings{}));
  EXPECT_NE(0, InterferePcircle(&far, kKindSrectcircle, &t, &contact, TessellationSettings{}));
  const PArc far_arc = Arc({5, 0, 20}, 1, 0, 90);
  EXPECT_NE(0, InterfereParc(&far_arc, kKindSrectcircle, &t, &contact, TessellationSettings{}));
}

// A degenerate curve makes no chord polygon and meets nothing.
TEST_F(RowCurveTest, DegenerateCurvesMeetNothing) {
  const PCircle zero_radius = Circle({0, 0, 0}, 0);
  const PCircle no_direction = MakePcircle({0, 0, 0}, 5, {0, 0, 0}, {0, 1, 0});
  const SCircle disc = MakeFlat({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 5, 0, false);
  const SCircle2 tube = MakeTube();
  for (const PCircle* c : {&zero_radius, &no_direction}) {
    EXPECT_EQ(-1, CircleRow(*c, kKindScircle, &disc));
    EXPECT_EQ(-1, CircleRow(*c, kKindScircle2, &tube));
    EXPECT_EQ(-1, CircleRow(*c, kKindPcircle, c));
  }
}

}  // namespace
