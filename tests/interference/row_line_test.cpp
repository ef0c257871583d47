// The line row: a `pline` segment against every kind of second primitive.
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

using namespace primrec;
using namespace rowtest;

// Checks a line segment against one second primitive after another and compares the row's exact
// answer. 0 means the two meet; a miss gives a negative number chosen by the kind of the second
// primitive, so each table below carries its own number for apart. Most tests go through one
// helper that builds the segment's record from two points, calls the row and holds it to leaving
// the contact point alone. The contract test and the transition test call the row directly with a
// contact point of their own. The layer is reset before and after each test, so no test depends on
// the order in which they run.
class RowLineTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetInterferenceLayer(); }
  void TearDown() override { ResetInterferenceLayer(); }

  // The row's answer; the contact point must come back untouched.
  int Line(const Point3d& p1, const Point3d& p2, int32_t kind, const void* b) {
    // The record lives on this stack frame and the row gets only its address, so it is valid just
    // for the call below.
    const PLine line = MakeLine(p1, p2);
    return RowKeepingContact(InterferePline, &line, kind, b);
  }
};

// Fills a record's raw coordinate array from a point. The destination comes first here, the
// reverse of PointToArray.
void Put(double v[3], const Point3d& p) { PointToArray(p, v); }

// ---- Contract ---------------------------------------------------------------

TEST_F(RowLineTest, NullOperandsAndUnknownKinds) {
  const PLine line = MakeLine({0, 0, 0}, {1, 0, 0});
  Point3d contact{};
  // Each operand is null in turn while the other is valid, so neither check can hide behind the
  // other. The number differs from the -21 for a kind without a case.
  EXPECT_EQ(-123, InterferePline(nullptr, kKindPline, &line, &contact, TessellationSettings{}));
  EXPECT_EQ(-123, InterferePline(&line, kKindPline, nullptr, &contact, TessellationSettings{}));
  // The second record is a valid line whatever the kind claims, so the refusal has to come from
  // the kind alone.
  EXPECT_EQ(-21, InterferePline(&line, kKindPtext, &line, &contact, TessellationSettings{}));
  EXPECT_EQ(-21, InterferePline(&line, kKindSmesh, &line, &contact, TessellationSettings{}));
}

TEST_F(RowLineTest, PointIsPassedToThePointRow) {
  PPoint on{};
  Put(on.p, {0.5, 0, 0});
  PPoint off{};
  Put(off.p, {0.5, 0.5, 0});
  // The point (0.5, 0, 0) is the middle of the segment; the other one lies 0.5 to its side.
  EXPECT_EQ(0, Line({0, 0, 0}, {1, 0, 0}, kKindPpoint, &on));
  // Any refusal of the point row becomes -1.
  EXPECT_EQ(-1, Line({0, 0, 0}, {1, 0, 0}, kKindPpoint, &off));
}

// ---- Curves -----------------------------------------------------------------

TEST_F(RowLineTest, SegmentAgainstSegment) {
  // In each case a and b are the ends of the row's own segment, and the fixed second segment runs
  // along x from 0 to 10. The skew case passes 1 above it at x = 5, and the last case crosses its
  // line at x = 12, which is 2 past its end.
  struct Case {
    const char* name;
    Point3d a, b;
    int expected;
  } cases[] = {
      {"crossing", {5, -5, 0}, {5, 5, 0}, 0},
      {"sharing only an end point", {10, 0, 0}, {12, 3, 0}, 0},
      {"touching with an end inside", {4, 0, 0}, {4, 3, 0}, 0},
      {"parallel and apart", {0, 1, 0}, {10, 1, 0}, -2},
      {"skew", {5, -5, 1}, {5, 5, 1}, -2},
      {"its line crosses beyond the end", {12, -5, 0}, {12, 5, 0}, -2},
  };
  const PLine other = MakeLine({0, 0, 0}, {10, 0, 0});
  for (const Case& c : cases) EXPECT_EQ(c.expected, Line(c.a, c.b, kKindPline, &other)) << c.name;
}

// A segment in the plane of a tilted circle at distance h from its centre:
// it meets the circle line exactly when h <= r.
TEST_F(RowLineTest, SegmentAgainstCircleLineFollowsTheDistanceFromTheCentre) {
  const Point3d o{1, 2, 3};
  const Point3d x = geomtest::Unit({1, 1, 0});
  const Point3d y = geomtest::Unit({-1, 1, 1});
  // Crossing twice gives the part of y that is perpendicular to x, on the same side as y. The
  // circle needs two perpendicular unit axes for h to be a true distance from the centre.
  const Point3d yy = geomtest::Unit(geomtest::Cross(geomtest::Cross(x, y), x));
  const PCircle circle = MakePcircle(o, 5, x, yy);
  struct Case {
    double h;
    // Half the chord is sqrt(25 - h * h): 4 for h = 3 and about 0.32 for h = 4.99. At h = 5 the
    // segment only touches the circle, and that still counts as a meeting.
    int expected;
  } cases[] = {{0, 0}, {3, 0}, {4.99, 0}, {5.0, 0}, {5.01, -3}, {8, -3}};
  for (const Case& c : cases) {
    const Point3d foot = geomtest::Add(o, geomtest::Mul(yy, c.h));
    // Both ends lie 20 from the foot, far outside the radius of 5, so a miss can only come from h
    // and not from a segment that is too short.
    const Point3d a = geomtest::Add(foot, geomtest::Mul(x, -20));
    const Point3d b = geomtest::Add(foot, geomtest::Mul(x, 20));
    EXPECT_EQ(c.expected, Line(a, b, kKindPcircle, &circle)) << "h = " << c.h;
  }
  // Through the plane inside the circle: the curve is not met.
  const Point3d n = geomtest::Cross(x, yy);
  // The segment runs through the centre along the unit normal, so it stays 5 away from the curve.
  EXPECT_EQ(-3, Line(geomtest::Add(o, n), geomtest::Sub(o, n), kKindPcircle, &circle));
}

TEST_F(RowLineTest, SegmentAgainstArcCurve) {
  // Arc of radius 5 in the XZ plane from angle 0 (x) to 90 (z).
  const PArc arc = MakeParc({0, 0, 0}, 5, {1, 0, 0}, {0, 0, 1}, 0, 90);
  // The segment to (6, 0, 6) is about 8.49 long and crosses the radius of 5 near (3.54, 0, 3.54).
  // The one to (3, 0, 3) ends at 4.24, still inside. The last case runs in the parallel plane y =
  // 1.
  struct Case {
    const char* name;
    Point3d a, b;
    int expected;
  } cases[] = {
      {"crosses the arc at 45 degrees", {0, 0, 0}, {6, 0, 6}, 0},
      {"crosses the circle outside the angles", {0, 0, 0}, {-6, 0, -6}, -4},
      {"stops short of the arc", {0, 0, 0}, {3, 0, 3}, -4},
      {"out of the arc's plane", {0, 1, 0}, {6, 1, 6}, -4},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, Line(c.a, c.b, kKindParc, &arc)) << c.name;

  // An arc from 270 to 90 degrees wraps through 0.
  const PArc wrapped = MakeParc({0, 0, 0}, 5, {1, 0, 0}, {0, 1, 0}, 270, 90);
  // With a start angle above the end angle the arc covers the half x >= 0. This segment crosses
  // the circle at (5, 0, 0), angle 0; the next one crosses at (-5, 0, 0), angle 180, which the arc
  // leaves out.
  EXPECT_EQ(0, Line({0, 0, 0}, {10, 0, 0}, kKindParc, &wrapped));
  EXPECT_EQ(-4, Line({0, 0, 0}, {-10, 0, 0}, kKindParc, &wrapped));
}

// ---- Flat primitives --------------------------------------------------------

// A row of the flat-primitive tables: the flat primitive filled or wire.
struct SegmentCase {
  const char* name;
  bool wire;
  Point3d a, b;
  // Either 0 or the apart number of the flat kind under test, so rows cannot be moved between
  // tables unchanged.
  int expected;
};

TEST_F(RowLineTest, SegmentAgainstDisc) {
  // The disc has radius 2 in the plane z = 0. The point (1, 1) is 1.41 from the centre and so
  // inside. 2.0009 is off the rim by 0.0009 and still counts as on it, while 2.01 is clearly
  // outside.
  const SegmentCase cases[] = {
      {"filled, crossing inside", false, {1, 1, -1}, {1, 1, 1}, 0},
      {"filled, crossing on the rim", false, {2, 0, -1}, {2, 0, 1}, 0},
      {"filled, crossing outside", false, {2.01, 0, -1}, {2.01, 0, 1}, -5},
      {"filled, stopping short of the plane", false, {1, 1, -1}, {1, 1, -0.1}, -5},
      {"filled, lying in the plane across the rim", false, {-3, 0, 0}, {3, 0, 0}, 0},
      {"wire, crossing on the rim", true, {0, 2, -1}, {0, 2, 1}, 0},
      {"wire, crossing within 0.001 of the rim", true, {0, 2.0009, -1}, {0, 2.0009, 1}, 0},
      {"wire, crossing inside", true, {1, 1, -1}, {1, 1, 1}, -5},
      {"wire, lying in the plane across the rim", true, {-3, 0, 0}, {3, 0, 0}, 0},
      {"wire, lying in the plane inside", true, {-1, 0, 0}, {1, 0, 0}, -5},
  };
  for (const SegmentCase& c : cases) {
    const SCircle disc = MakeFlat({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 2, 0, c.wire);
    EXPECT_EQ(c.expected, Line(c.a, c.b, kKindScircle, &disc)) << c.name;
  }
}

TEST_F(RowLineTest, SegmentAgainstSarcCountsOnlyTheArc) {
  // Quarter arc of radius 2 from +y (its x direction) to -x, normal +z.
  for (bool wire : {false, true}) {
    const SArc arc = MakeSarc({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2, 0, 90, wire);
    // This segment crosses the circle at (-1.41, 1.41), 45 degrees from +y and so on the arc. The
    // next one crosses at the opposite point, 225 degrees round. The wire flag changes none of the
    // three answers.
    EXPECT_EQ(0, Line({-3, 3, 0}, {0, 0, 0}, kKindSarc, &arc)) << wire;
    EXPECT_EQ(-6, Line({3, -3, 0}, {0, 0, 0}, kKindSarc, &arc)) << wire;
    // Inside the sector, through its plane, but not on the arc.
    EXPECT_EQ(-6, Line({-0.5, 0.5, -1}, {-0.5, 0.5, 1}, kKindSarc, &arc)) << wire;
  }
}

TEST_F(RowLineTest, SegmentAgainstRectangle) {
  // Width 4 along (1, 1, 0), height 1 across it, in the XY plane.
  const Point3d x = geomtest::Unit({1, 1, 0});
  // Half the width is 2 and half the height 0.5. The point (1.2, 1.2) is 1.70 along the width and
  // 0 across it, so inside; (1.2, -1.2) is 0 along and 1.70 across, so outside. The point (sqrt 2,
  // sqrt 2) is exactly 2 along the width, on the short edge.
  const SegmentCase cases[] = {
      {"filled, crossing inside", false, {1.2, 1.2, -1}, {1.2, 1.2, 1}, 0},
      {"filled, crossing outside across the width", false, {1.2, -1.2, -1}, {1.2, -1.2, 1}, -7},
      {"filled, stopping short", false, {1.2, 1.2, -1}, {1.2, 1.2, -0.5}, -7},
      {"filled, inside in the plane touching no edge", false, {-0.5, -0.5, 0}, {0.5, 0.5, 0}, -7},
      {"filled, in the plane across an edge", false, {0, -3, 0}, {0, 3, 0}, 0},
      {"wire, crossing inside", true, {1.2, 1.2, -1}, {1.2, 1.2, 1}, -7},
      {"wire, crossing on the short edge",
       true,
       {std::sqrt(2.0), std::sqrt(2.0), -1},
       {std::sqrt(2.0), std::sqrt(2.0), 1},
       0},
      {"wire, in the plane across an edge", true, {0, -3, 0}, {0, 3, 0}, 0},
  };
  for (const SegmentCase& c : cases) {
    const SRectangle rect = MakeFlat({0, 0, 0}, x, {0, 0, 1}, 4, 1, c.wire);
    EXPECT_EQ(c.expected, Line(c.a, c.b, kKindSrectangle, &rect)) << c.name;
  }
}

// The fan's angles are taken from its own x direction: a fan from +y
// through -x covers the second quadrant, not the first.
TEST_F(RowLineTest, SegmentAgainstFanMeasuresAnglesFromItsOwnXDirection) {
  // The point (-0.5, 0.5) is at 45 degrees within the fan, and (-1.5, 1.5) has the same angle but
  // lies at 2.12, past the radius of 2. The point (0, 1) lies on the straight edge at angle 0.
  const SegmentCase cases[] = {
      {"filled, through the second quadrant", false, {-0.5, 0.5, -1}, {-0.5, 0.5, 1}, 0},
      {"filled, through the first quadrant", false, {0.5, 0.5, -1}, {0.5, 0.5, 1}, -8},
      {"filled, beyond the radius", false, {-1.5, 1.5, -1}, {-1.5, 1.5, 1}, -8},
      {"filled, stopping short", false, {-0.5, 0.5, -1}, {-0.5, 0.5, -0.2}, -8},
      {"wire, through the second quadrant", true, {-0.5, 0.5, -1}, {-0.5, 0.5, 1}, -8},
      {"wire, through the straight edge", true, {0, 1, -1}, {0, 1, 1}, 0},
      {"wire, in the plane across the arc", true, {-3, 3, 0}, {0, 0, 0}, 0},
  };
  for (const SegmentCase& c : cases) {
    const SFan fan = MakeSfan({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2, 0, 90, c.wire);
    EXPECT_EQ(c.expected, Line(c.a, c.b, kKindSfan, &fan)) << c.name;
  }
}

TEST_F(RowLineTest, SegmentAgainstRegularPolygon) {
  // A square of circumradius 2 with vertices on the axes, in the YZ plane.
  struct Case {
    const char* name;
    bool wire;
    int n;
    Point3d a, b;
    // The square's edges satisfy |y| + |z| = 2. The point (0.5, 0.5) sums to 1 and is inside, and
    // (1, 1) lies on an edge. The point (1.3, 1.3) sums to 2.6 and is outside, though its distance
    // of 1.84 is within the circumradius.
    int expected;
  } cases[] = {
      {"filled, inside", false, 4, {-1, 0.5, 0.5}, {1, 0.5, 0.5}, 0},
      {"filled, outside the square but inside its circle", false, 4, {-1, 1.3, 1.3}, {1, 1.3, 1.3}, -9},
      {"wire, inside", true, 4, {-1, 0.5, 0.5}, {1, 0.5, 0.5}, -9},
      {"wire, on an edge", true, 4, {-1, 1, 1}, {1, 1, 1}, 0},
      {"in the plane across an edge", true, 4, {0, 0, 0}, {0, 3, 3}, 0},
      {"too few vertices", false, 2, {-1, 0.5, 0.5}, {1, 0.5, 0.5}, -9},
  };
  for (const Case& c : cases) {
    const SPolygon polygon = MakeSpolygon({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 2, c.n, c.wire);
    EXPECT_EQ(c.expected, Line(c.a, c.b, kKindSpolygon, &polygon)) << c.name;
  }
}

TEST_F(RowLineTest, SegmentAgainstBand) {
  struct Case {
    const char* name;
    Point3d a, b;
    int filled, wire;
    // Cases that give no value keep true. The last case sets it to false, so only its wire answer
    // is compared.
    bool filled_checked = true;
  } cases[] = {
      {"through a side line", {5, 1, -1}, {5, 1, 1}, 0, 0},
      {"in the band's plane across a side line", {5, 0, 0}, {5, 3, 0}, 0, 0},
      {"beside the band", {5, 1.5, -1}, {5, 1.5, 1}, -10, -10},
      {"in the band's plane, stopping short", {5, 1.5, 0}, {5, 3, 0}, -10, -10},
      // A wire band has no surface: only its outline is met.
      {"through the middle", {5, 0.5, -1}, {5, 0.5, 1}, 0, -10, false},
  };
  const SLine2 filled = MakeBand(false);
  const SLine2 wire = MakeBand(true);
  for (const Case& c : cases) {
    if (c.filled_checked) {
      EXPECT_EQ(c.filled, Line(c.a, c.b, kKindSline2, &filled)) << c.name;
    }
    EXPECT_EQ(c.wire, Line(c.a, c.b, kKindSline2, &wire)) << c.name;
  }
}

// ---- Swept bodies -------------------------------------------------------------

TEST_F(RowLineTest, SegmentAgainstSweptBodies) {
  const SCircle2 tube = MakeTube();
  const SArc2 arc_tube = MakeArcTube();
  const SFan2 fan_tube = MakeFanTube();
  const SRectangle2 duct = MakeDuct();
  const SRectangle8 duct8 = MakeDuct8();
  const SPolygon2 hexagon = MakePolygonTube();
  struct Case {
    const char* name;
    int32_t kind;
    // Untyped so that one table can hold records of six types. The kind beside it must match the
    // record, since it is all that tells the row how to read the pointer. The bodies are named
    // locals because the table keeps their addresses.
    const void* body;
    int apart;
  } cases[] = {
      {"scircle2", kKindScircle2, &tube, -11},       {"sarc2", kKindSarc2, &arc_tube, -12},
      {"srectangle2", kKindSrectangle2, &duct, -13}, {"sfan2", kKindSfan2, &fan_tube, -14},
      {"spolygon2", kKindSpolygon2, &hexagon, -15},  {"srectangle8", kKindSrectangle8, &duct8, -18},
  };
  for (const Case& c : cases) {
    // Across the body above its axis, through its mantle.
    EXPECT_EQ(0, Line({5, -5, 0.5}, {5, 5, 0.5}, c.kind, c.body)) << c.name;
    // Across, well above the body.
    EXPECT_EQ(c.apart, Line({5, -5, 3}, {5, 5, 3}, c.kind, c.body)) << c.name;
    // Beyond the second end.
    EXPECT_EQ(c.apart, Line({12, -5, 0.5}, {12, 5, 0.5}, c.kind, c.body)) << c.name;
  }
  // The arc section is the half above the axis: below it the arc body is
  // not met.
  EXPECT_EQ(-12, Line({5, -5, -0.5}, {5, 5, -0.5}, kKindSarc2, &arc_tube));
  // The same segment meets the full tube, so the miss above comes from the arc's angles and not
  // from the segment's place.
  EXPECT_EQ(0, Line({5, -5, -0.5}, {5, 5, -0.5}, kKindScircle2, &tube));
}

TEST_F(RowLineTest, SegmentAgainstBall) {
  // Only the surface counts: a segment from -1 to 1 inside the radius of 2 never reaches it and is
  // apart. At y = 2 the segment touches the surface at one point, and in the last case the end
  // points themselves are the meeting.
  const SBall ball = MakeSball({0, 0, 0}, 2);
  struct Case {
    const char* name;
    Point3d a, b;
    int expected;
  } cases[] = {
      {"through the ball", {-3, 0.5, 0}, {3, 0.5, 0}, 0},
      {"tangent", {-3, 2, 0}, {3, 2, 0}, 0},
      {"wholly inside", {-1, 0, 0}, {1, 0, 0}, -19},
      {"outside", {-3, 2.5, 0}, {3, 2.5, 0}, -19},
      {"a chord with both ends on the surface", {-2, 0, 0}, {0, 2, 0}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, Line(c.a, c.b, kKindSball, &ball)) << c.name;
}

TEST_F(RowLineTest, SegmentAgainstPolyline) {
  std::vector<SPolylinePoint> storage;
  // A closed square facet in the XY plane.
  const std::vector<Point3d> square = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
  SPolyline facet = MakePolyline(&storage, square, true);
  // Only the edges of a polyline are met in this row, so a closed square pierced at its middle is
  // still apart.
  EXPECT_EQ(-17, Line({2, 2, -1}, {2, 2, 1}, kKindSpolyline, &facet)) << "pierced inside";
  EXPECT_EQ(0, Line({2, 0, -1}, {2, 0, 1}, kKindSpolyline, &facet)) << "through an edge";
  EXPECT_EQ(0, Line({2, 2, 0}, {2, 6, 0}, kKindSpolyline, &facet)) << "across an edge";
  // The closing edge counts only when closed.
  EXPECT_EQ(0, Line({-1, 2, 0}, {1, 2, 0}, kKindSpolyline, &facet)) << "across the closing edge";
  // The same record is reopened in place. The edge from (0, 4) to (0, 0), crossed at (0, 2) just
  // before, no longer exists, while the first edge is still crossed at (3, 0).
  facet.flg = 0;
  EXPECT_EQ(-17, Line({-1, 2, 0}, {1, 2, 0}, kKindSpolyline, &facet)) << "open";
  EXPECT_EQ(0, Line({3, -1, 0}, {3, 1, 0}, kKindSpolyline, &facet)) << "open, first edge";

  // The segment passes exactly through the single point, but one point makes no edge. This reuses
  // the storage, so the square is not used from here on.
  SPolyline single = MakePolyline(&storage, {{0, 0, 0}}, false);
  EXPECT_EQ(-17, Line({0, 0, -1}, {0, 0, 1}, kKindSpolyline, &single));
  SPolyline empty{};
  // Closed with no points: there is no last point to join to a first, and the row has to answer
  // apart all the same.
  empty.flg = 1;
  EXPECT_EQ(-17, Line({0, 0, -1}, {0, 0, 1}, kKindSpolyline, &empty));
}

// A closed polyline of more edges than the row's own hit buffer, met by a
// segment that crosses all of them at one point.
TEST_F(RowLineTest, ManyEdgedClosedPolylineMeetingAtOnePoint) {
  std::vector<Point3d> star;
  const int kSpokes = 150;
  for (int i = 0; i < kSpokes; ++i) {
    const double t = 2 * 3.141592654 * i / kSpokes;
    // Each spoke adds the centre and then a tip, giving 300 points. Every edge, the closing one
    // from the last tip included, has the centre as one end, so all 300 meet the segment at the
    // origin.
    star.push_back({0, 0, 0});
    star.push_back({5 * std::cos(t), 5 * std::sin(t), 0});
  }
  std::vector<SPolylinePoint> storage;
  const SPolyline fan = MakePolyline(&storage, star, true);
  EXPECT_EQ(0, Line({0, 0, -1}, {0, 0, 1}, kKindSpolyline, &fan));
  // Starting 1 above the plane and going up, the segment meets none of the edges.
  EXPECT_EQ(-17, Line({0, 0, 1}, {0, 0, 2}, kKindSpolyline, &fan));
}

TEST_F(RowLineTest, PlacedPartWithoutFacesIsApart) {
  Brep part = MakeBrep(false);
  std::strcpy(part.code, "X");
  // A missed circle line answers -3 as well, so the number alone does not tell the two kinds
  // apart.
  EXPECT_EQ(-3, Line({-1, 0, 0}, {1, 0, 0}, kKindBrep, &part));
}

TEST_F(RowLineTest, TransitionIsDecidedByItsOwnRow) {
  const SRectCircle t = MakeTransition();
  const PLine through = MakeLine({5, -5, 0.2}, {5, 5, 0.2});
  const PLine far = MakeLine({5, -5, 8}, {5, 5, 8});
  Point3d contact{};
  // The transition's own row takes the solid as first operand and the line as second. Comparing
  // the two calls ties the line row to that answer without fixing its value here.
  EXPECT_EQ(InterfereSrectcircle(&t, kKindPline, &through, &contact, TessellationSettings{}),
            InterferePline(&through, kKindSrectcircle, &t, &contact, TessellationSettings{}));
  // At z = 8 the line should miss. Only a non-zero answer is asked for, because the number belongs
  // to the transition's row.
  EXPECT_NE(0, InterferePline(&far, kKindSrectcircle, &t, &contact, TessellationSettings{}));
}

}  // namespace
