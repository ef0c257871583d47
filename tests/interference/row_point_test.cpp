// The point row: whether a point touches each kind of primitive. Expected
// answers come from the shapes' analytic geometry (a rim point at a known
// angle, a corner of a box, the mantle of a cylinder at its radius).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "interference/pair_dispatch.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "tests/geometry/geometry_test_support.h"

namespace {

// Checks the answers of InterferePpoint by putting points at places whose relation to each shape
// can be worked out by hand. Each test fills a zeroed record, then asks either Row, which returns
// the exact code, or ExpectProbes, which runs a table of points through Row and tells only zero
// (touching) from nonzero (apart). Tests share no state. Within a test one record is often changed
// between calls, for instance hidden or given another joint, so the later expectations depend on
// the order of the statements.
constexpr double kDeg = 3.141592654 / 180.0;

void Set(double v[3], const Point3d& p) { PointToArray(p, v); }

PPoint MakePoint(const Point3d& p) {
  PPoint pt{};
  Set(pt.p, p);
  return pt;
}

// The record behind b must be of the type that kind names, since the pointer carries no type of
// its own. The contact starts at three distinct values so that a write to one coordinate, or a
// swap of two, shows up. The checks are EXPECT, so the code is still returned when one of them
// fails.
int Row(const Point3d& q, int32_t kind, const void* b) {
  const PPoint pt = MakePoint(q);
  Point3d contact{7, 8, 9};
  const int result = InterferePpoint(&pt, kind, b, &contact, TessellationSettings{});
  // The point row never writes the contact point.
  EXPECT_EQ(7, contact.x);
  EXPECT_EQ(8, contact.y);
  EXPECT_EQ(9, contact.z);
  return result;
}

// A named probe point and whether it must meet.
struct Probe {
  const char* what;
  Point3d q;
  bool meets;
};

// A probe that must not meet accepts every nonzero code, because the sign differs by kind and by
// the reason for the miss. Where the exact code matters, the tests call Row themselves.
void ExpectProbes(int32_t kind, const void* b, const std::vector<Probe>& probes) {
  for (const Probe& p : probes) {
    const int r = Row(p.q, kind, b);
    if (p.meets) {
      EXPECT_EQ(0, r) << p.what;
    } else {
      EXPECT_NE(0, r) << p.what;
    }
  }
}

// ---------------------------------------------------------------------------

TEST(RowPointArgs, NullAndUnknownKind) {
  // Calls the row directly because Row always passes a valid point and so cannot present a null
  // first operand.
  const PPoint pt = MakePoint({0, 0, 0});
  Point3d contact{};
  EXPECT_EQ(-1, InterferePpoint(nullptr, kKindPpoint, &pt, &contact, TessellationSettings{}));
  EXPECT_EQ(-1, InterferePpoint(&pt, kKindPpoint, nullptr, &contact, TessellationSettings{}));
  PText text{};
  EXPECT_EQ(-2, InterferePpoint(&pt, kKindPtext, &text, &contact, TessellationSettings{}));
  // A point record stands in for the mesh here, so the expected -2 relies on the kind being turned
  // down before the operand is read as a mesh.
  EXPECT_EQ(-2, InterferePpoint(&pt, kKindSmesh, &pt, &contact, TessellationSettings{}));
}

TEST(RowPointPoint, ToleranceIsInclusivePerCoordinate) {
  // Differences of exactly the tolerance (0.001 itself, with nothing to
  // round) still count as equal.
  const PPoint b = MakePoint({0, 0, 0});
  // The second case is off by 0.001 on all three axes, a distance of about 0.0017. It still counts
  // as equal, which a test by distance would deny.
  struct Case {
    Point3d q;
    int expected;
  } cases[] = {
      {{0, 0, 0}, 0},
      {{0.001, -0.001, 0.001}, 0},
      {{0.0011, 0, 0}, 1},
      {{0, 0, -0.0011}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, Row(c.q, kKindPpoint, &b)) << c.q;
}

TEST(RowPointLine, OnSegmentOnly) {
  PLine line{};
  Set(line.s, {0, 0, 0});
  Set(line.e, {10, 10, 10});
  EXPECT_EQ(0, Row({4, 4, 4}, kKindPline, &line));
  EXPECT_EQ(0, Row({10, 10, 10}, kKindPline, &line));
  EXPECT_EQ(1, Row({11, 11, 11}, kKindPline, &line));  // on the line, past the end
  EXPECT_EQ(1, Row({4, 5, 4}, kKindPline, &line));
}

// A circle of radius 5 about (1, 2, 3) in the plane spanned by x and y.
PCircle MakeCircle(const Point3d& x, const Point3d& y) {
  PCircle c{};
  Set(c.o, {1, 2, 3});
  c.r[0] = 5;
  Set(c.x, x);
  Set(c.y, y);
  return c;
}

Point3d OnCircle(const Point3d& o, const Point3d& x, const Point3d& y, double r, double deg) {
  using namespace geomtest;
  // x and y must be perpendicular unit vectors, otherwise the result is not r away from o. The
  // rounded pi in kDeg shifts a point by a few billionths at these radii, far below the 0.001
  // tolerance.
  return Add(o, Add(Mul(x, r * std::cos(deg * kDeg)), Mul(y, r * std::sin(deg * kDeg))));
}

TEST(RowPointCircle, RimInsideOutsideAndOffPlane) {
  const Point3d o{1, 2, 3};
  // Flat and standing circles; the standing one's plane is x-z.
  const Point3d frames[][2] = {{{1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}}};
  for (const auto& f : frames) {
    const PCircle c = MakeCircle(f[0], f[1]);
    const Point3d normal = geomtest::Cross(f[0], f[1]);
    EXPECT_EQ(0, Row(OnCircle(o, f[0], f[1], 5, 30), kKindPcircle, &c));
    // The rim has a tolerance of 0.001: 5.0009 is still on it and 5.002 is not. Off the rim the
    // sign tells the side, 1 for outside and -1 for inside.
    EXPECT_EQ(0, Row(OnCircle(o, f[0], f[1], 5.0009, 200), kKindPcircle, &c));
    EXPECT_EQ(1, Row(OnCircle(o, f[0], f[1], 5.002, 200), kKindPcircle, &c));
    EXPECT_EQ(-1, Row(OnCircle(o, f[0], f[1], 4.5, 10), kKindPcircle, &c));
    // As far from the centre as the rim, but on the circle's axis.
    EXPECT_NE(0, Row(geomtest::Add(o, geomtest::Mul(normal, 5)), kKindPcircle, &c));
  }
}

// The codes do not follow those of the full circle. Here -1 means outside the angles, even for a
// point at the right radius such as the one at 180 degrees, and 1 means within the angles but off
// the rim. The centre, although inside, therefore gives 1.
TEST(RowPointArc, AngleRangeThenRim) {
  const Point3d o{1, 2, 3}, x{0, 1, 0}, y{0, 0, 1};
  PArc arc{};
  Set(arc.o, o);
  arc.r[0] = 5;
  Set(arc.x, x);
  Set(arc.y, y);
  arc.s = 0;
  arc.e = 90;
  EXPECT_EQ(0, Row(OnCircle(o, x, y, 5, 45), kKindParc, &arc));
  EXPECT_EQ(0, Row(OnCircle(o, x, y, 5, 90), kKindParc, &arc));
  EXPECT_EQ(-1, Row(OnCircle(o, x, y, 5, 180), kKindParc, &arc));  // outside the angles
  EXPECT_EQ(1, Row(o, kKindParc, &arc));                           // on the centre
  EXPECT_EQ(1, Row(OnCircle(o, x, y, 6, 45), kKindParc, &arc));
  // An arc through the zero angle: start above end.
  arc.s = 300;
  // With start 300 and end 30 the range wraps: 350 is in because it is above the start, while 180
  // is neither above 300 nor below 30.
  arc.e = 30;
  EXPECT_EQ(0, Row(OnCircle(o, x, y, 5, 350), kKindParc, &arc));
  EXPECT_EQ(-1, Row(OnCircle(o, x, y, 5, 180), kKindParc, &arc));
}

// Flat primitives share one plane: centre (0, 0, 2), x direction along
// world x, normal along world z.
template <typename T>
void PlaceFlat(T* s, double r0, double r1) {
  // No y direction is stored; it follows as z cross x, here world y. Angles and the hidden flag
  // are left for the caller to set.
  Set(s->o, {0, 0, 2});
  Set(s->x, {1, 0, 0});
  Set(s->z, {0, 0, 1});
  // For the disc and the fan r0 is the radius and r1 is passed as 0; for the rectangle they are
  // the full width along x and the full height along y.
  s->r[0] = r0;
  s->r[1] = r1;
}

TEST(RowPointDisc, FilledTakesTheInsideWireOnlyTheRim) {
  SCircle disc{};
  PlaceFlat(&disc, 5, 0);
  ExpectProbes(kKindScircle, &disc,
               {{"inside", {1, 1, 2}, true},
                {"rim", {0, 5, 2}, true},
                {"outside", {6, 0, 2}, false},
                {"above the centre", {0, 0, 3}, false}});
  // A zeroed flag means filled, so the probes above saw a sheet. From here on the same disc is
  // only its rim, and (1, 1, 2) changes from touching to apart.
  disc.head.sur = kSurHidden;
  ExpectProbes(kKindScircle, &disc,
               {{"inside", {1, 1, 2}, false},
                {"rim", {0, 5, 2}, true},
                {"rim + 0.0009", {5.0009, 0, 2}, true},
                {"outside", {6, 0, 2}, false}});
  // The probe table cannot tell the two kinds of miss apart, so the codes are fixed here: -1
  // inside the rim, 1 outside it, as for the circle curve.
  EXPECT_EQ(-1, Row({1, 1, 2}, kKindScircle, &disc));
  EXPECT_EQ(1, Row({6, 0, 2}, kKindScircle, &disc));
}

TEST(RowPointArcSheet, SectorUnlessWireCentreApart) {
  SArc arc{};
  Set(arc.o, {0, 0, 2});
  Set(arc.x, {1, 0, 0});
  Set(arc.z, {0, 0, 1});
  arc.r[0] = 5;
  arc.s = 0;
  arc.e = 90;
  ExpectProbes(kKindSarc, &arc,
               {{"in sector", {1, 1, 2}, true},
                {"on arc", {0, 5, 2}, true},
                {"outside angles", {-1, -1, 2}, false},
                {"beyond rim", {4, 4, 2}, false},
                {"above sector", {1, 1, 4}, false}});
  // The centre is apart even though the sheet is still filled at this point. The fan differs: its
  // apex belongs to the outline and touches.
  EXPECT_EQ(1, Row({0, 0, 2}, kKindSarc, &arc));
  arc.sur = kSurHidden;  // the flags word of `sarc` is its first one
  ExpectProbes(kKindSarc, &arc, {{"in sector", {1, 1, 2}, false}, {"on arc", {0, 5, 2}, true}});
}

TEST(RowPointFan, OutlineIncludesBothRadii) {
  SFan fan{};
  PlaceFlat(&fan, 5, 0);
  fan.s = 0;
  fan.e = 90;
  // These answers hold for the filled and the wire fan alike, so the list is used twice. (3, 4) is
  // at distance 5 and about 53 degrees, within 0 to 90.
  const std::vector<Probe> outline = {{"on arc", {3, 4, 2}, true},
                                      {"on first radius", {2, 0, 2}, true},
                                      {"on second radius", {0, 2, 2}, true},
                                      {"apex", {0, 0, 2}, true},
                                      {"outside angles", {-1, -1, 2}, false}};
  ExpectProbes(kKindSfan, &fan, outline);
  ExpectProbes(kKindSfan, &fan, {{"inside", {1, 1, 2}, true}, {"above", {1, 1, 2.5}, false}});
  fan.head.sur = kSurHidden;
  ExpectProbes(kKindSfan, &fan, outline);
  ExpectProbes(kKindSfan, &fan, {{"inside", {1, 1, 2}, false}});
}

TEST(RowPointRectangle, FilledOrEdges) {
  SRectangle rect{};
  PlaceFlat(&rect, 4, 2);  // x in [-2, 2], y in [-1, 1]
  ExpectProbes(kKindSrectangle, &rect,
               {{"inside", {1, 0.5, 2}, true},
                {"edge", {2, 0, 2}, true},
                {"corner", {-2, -1, 2}, true},
                {"outside", {2.5, 0, 2}, false},
                {"above inside", {1, 0.5, 3}, false}});
  rect.head.sur = kSurHidden;
  ExpectProbes(kKindSrectangle, &rect, {{"inside", {1, 0.5, 2}, false}, {"edge", {0, 1, 2}, true}});
  EXPECT_EQ(-1, Row({1, 0.5, 2}, kKindSrectangle, &rect));
}

// Width 4 reaches 2 along y and height 2 reaches 1 along z. The value 1.5 is used on both axes,
// inside on y and outside on z, so swapping width and height would fail both probes.
TEST(RowPointRectangle, StandingRectangleUsesNormalCrossWidth) {
  SRectangle rect{};
  Set(rect.o, {0, 0, 0});
  Set(rect.x, {0, 1, 0});
  Set(rect.z, {1, 0, 0});  // height axis = z x x = world z
  rect.r[0] = 4;
  rect.r[1] = 2;
  ExpectProbes(
      kKindSrectangle, &rect,
      {{"inside", {0, 1.5, 0.5}, true}, {"beyond height", {0, 0, 1.5}, false}, {"within width", {0, 1.9, 0}, true}});
}

TEST(RowPointPolygon, FilledOrEdgesAndTooFewVertices) {
  SPolygon hex{};
  Set(hex.o, {0, 0, 0});
  Set(hex.x, {1, 0, 0});
  Set(hex.z, {0, 0, 1});
  hex.r = 2;
  hex.n = 6;
  // Vertex 0 is (2, 0, 0) and vertex 1 is (1, sqrt 3, 0), so their midpoint is (1.5, sqrt 3 / 2,
  // 0). The flat side above the centre lies at y = sqrt 3, about 1.732, so the probe at 1.8 is
  // outside the hexagon though within its radius of 2.
  const Point3d mid_edge{1.5, std::sqrt(3.0) / 2, 0};  // between vertices 0 and 1
  ExpectProbes(kKindSpolygon, &hex,
               {{"centre", {0, 0, 0}, true},
                {"mid edge", mid_edge, true},
                {"outside flat side", {0, 1.8, 0}, false},
                {"above", {0, 0, 1}, false}});
  hex.head.sur = kSurHidden;
  ExpectProbes(kKindSpolygon, &hex, {{"centre", {0, 0, 0}, false}, {"mid edge", mid_edge, true}});
  hex.n = 2;
  // The probe is where vertex 0 lies, so the miss comes from the vertex count and not from the
  // position.
  EXPECT_EQ(-1, Row({2, 0, 0}, kKindSpolygon, &hex));
}

TEST(RowPointBand, OutlineEdgesOnly) {
  SLine2 band{};
  for (int k = 0; k < 2; ++k) {
    Set(band.s[k].o, {10.0 * k, 0, 0});
    Set(band.s[k].x, {0, 1, 0});
    Set(band.s[k].z, {1, 0, 0});
    band.s[k].w = 2;
    band.l[k] = 1;
  }
  // The band is not marked hidden, yet its middle is apart: unlike the disc or the rectangle, it
  // is tested by its outline even when filled.
  ExpectProbes(kKindSline2, &band,
               {{"side", {5, 1, 0}, true},
                {"other side", {5, -1, 0}, true},
                {"end line", {0, 0.5, 0}, true},
                {"middle", {5, 0, 0}, false},
                {"beyond", {5, 2, 0}, false}});
}

// A body from (0, 0, 0) to (10, 0, 0) along world x, reference world y.
template <typename Section>
void PlaceStraightEnds(Section s[2], double r0, double r1) {
  // Both ends get the same axes, so the body neither bends nor twists. The joint is left at zero,
  // which means no path, so the caller must set it before probing.
  for (int k = 0; k < 2; ++k) {
    Set(s[k].o, {10.0 * k, 0, 0});
    Set(s[k].x, {0, 1, 0});
    Set(s[k].z, {1, 0, 0});
  }
  s[0].r[0] = r0;
  s[1].r[0] = r1;
}

TEST(RowPointRoundSolids, MantleOnly) {
  SCircle2 cyl{};
  PlaceStraightEnds(cyl.s, 2, 2);
  cyl.l = 1;
  SArc2 arc{};
  PlaceStraightEnds(arc.s, 2, 2);
  arc.l = 1;
  // The angles run from +y (0) to +z (90), and the fan solid below keeps both at zero. All three
  // solids still share one probe list, in which (0, 0, -2) at 270 degrees touches: the row ignores
  // the angles and tests the full mantle.
  arc.s[0].s = arc.s[1].s = 0;
  arc.s[0].e = arc.s[1].e = 90;
  SFan2 fan{};
  PlaceStraightEnds(fan.s, 2, 2);
  fan.l = 1;
  const std::vector<Probe> probes = {
      {"mantle", {5, 0, 2}, true},          {"mantle slanted", {3, std::sqrt(2.0), std::sqrt(2.0)}, true},
      {"rim of end", {0, 0, -2}, true},     {"axis", {5, 0, 0}, false},
      {"end face", {0, 0, 1}, false},       {"inside", {5, 1, 1}, false},
      {"beyond the end", {11, 0, 2}, false}};
  ExpectProbes(kKindScircle2, &cyl, probes);
  ExpectProbes(kKindSarc2, &arc, probes);
  ExpectProbes(kKindSfan2, &fan, probes);
}

TEST(RowPointRoundSolids, ConeRadiusGrowsAlongTheAxis) {
  SCircle2 cone{};
  PlaceStraightEnds(cone.s, 2, 4);
  cone.l = 1;
  // The radius is interpolated between the ends: 2 + (4 - 2) * x / 10 gives 3 at x = 5 and 2.5 at
  // x = 2.5. A point 2 from the axis is on the first end's rim size but misses at the middle.
  ExpectProbes(kKindScircle2, &cone,
               {{"r 3 at the middle", {5, 3, 0}, true},
                {"r 2.5 at a quarter", {2.5, 0, -2.5}, true},
                {"r 2 at the middle", {5, 2, 0}, false}});
}

TEST(RowPointRoundSolids, CornerPathFollowsBothLegs) {
  // From (0, 0, 0) along x to (10, 10, 0) arriving along y: corner (10, 0, 0).
  SCircle2 bent{};
  Set(bent.s[0].o, {0, 0, 0});
  Set(bent.s[0].z, {1, 0, 0});
  Set(bent.s[0].x, {0, 1, 0});
  Set(bent.s[1].o, {10, 10, 0});
  Set(bent.s[1].z, {0, 1, 0});
  Set(bent.s[1].x, {-1, 0, 0});
  bent.s[0].r[0] = bent.s[1].r[0] = 1;
  bent.l = kJointCorner;
  ExpectProbes(kKindScircle2, &bent,
               {{"first leg", {5, 0, 1}, true},
                {"second leg", {11, 5, 0}, true},
                {"second leg, wrong radius", {12, 5, 0}, false}});
  // The point asked next touched the first leg under the corner joint, so only the missing path
  // can make it apart.
  bent.l = 0;  // no path
  EXPECT_EQ(-1, Row({5, 0, 1}, kKindScircle2, &bent));
}

// A box along world x from 0 to 10, width 4 along y, height 2 along z.
SRectangle2 StraightBox(int joint) {
  SRectangle2 box{};
  for (int k = 0; k < 2; ++k) {
    Set(box.s[k].o, {10.0 * k, 0, 0});
    Set(box.s[k].x, {0, 1, 0});
    Set(box.s[k].z, {1, 0, 0});
    box.s[k].r[0] = 4;
    box.s[k].r[1] = 2;
  }
  for (int i = 0; i < 4; ++i) box.l[i] = joint;
  return box;
}

// Shared by the plain and the eight-direction box, which must agree when their sides are straight.
// The solid is treated as a wire frame, so the middle of a face is as much a miss as the inside.
const std::vector<Probe>& BoxProbes() {
  static const std::vector<Probe> probes = {{"side edge", {5, 2, 1}, true},     {"other side edge", {5, -2, -1}, true},
                                            {"end edge", {0, 2, 0}, true},      {"far end corner", {10, -2, 1}, true},
                                            {"face middle", {5, 2, 0}, false},  {"inside", {5, 0, 0}, false},
                                            {"past the end", {11, 2, 1}, false}};
  return probes;
}

TEST(RowPointBox, TwelveEdgesOnly) {
  // The twelve edges are the four around each end plus the four side lines joining them.
  const SRectangle2 box = StraightBox(1);
  ExpectProbes(kKindSrectangle2, &box, BoxProbes());
}

TEST(RowPointBox, BentSideLineIsOpen) {
  // From (0, 0, 0) along x to (10, 10, 0) arriving along y, corner joints:
  // the outer side runs (0, 2) - (8, 2) - (8, 10) at height +-1. Its chord
  // from (8, 10) back to (0, 2) is no edge.
  SRectangle2 box{};
  Set(box.s[0].o, {0, 0, 0});
  Set(box.s[0].z, {1, 0, 0});
  Set(box.s[0].x, {0, 1, 0});
  Set(box.s[1].o, {10, 10, 0});
  Set(box.s[1].z, {0, 1, 0});
  Set(box.s[1].x, {-1, 0, 0});
  for (int k = 0; k < 2; ++k) {
    box.s[k].r[0] = 4;
    box.s[k].r[1] = 2;
  }
  for (int i = 0; i < 4; ++i) box.l[i] = kJointCorner;
  // The last probe is the chord's midpoint, ((0 + 8) / 2, (2 + 10) / 2) = (4, 6), so closing the
  // side line into a loop would make it touch.
  ExpectProbes(kKindSrectangle2, &box,
               {{"first leg of side", {4, 2, 1}, true},
                {"second leg of side", {8, 6, 1}, true},
                {"chord of side", {4, 6, 1}, false}});
}

TEST(RowPointBox, UnbuildableSideLineMakesEverythingApart) {
  // Corner joints with parallel end axes: the side lines have no corner.
  const SRectangle2 box = StraightBox(kJointCorner);
  // The probe lies on an edge of the first end, which touches when the joints are straight. One
  // side line that cannot be built is enough to drop the end edges as well.
  EXPECT_EQ(-1, Row({0, 2, 0}, kKindSrectangle2, &box));
}

TEST(RowPointBox8, CornerDirectionsShapeTheSideLines) {
  SRectangle8 box{};
  box.base = StraightBox(1);
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < 4; ++i) Set(box.v[k][i], {1, 0, 0});
  }
  ExpectProbes(kKindSrectangle8, &box, BoxProbes());

  // Corner joints: with the end axes alone (parallel) no side line can be
  // built; the corner directions turn each side at the far end.
  box.base = StraightBox(kJointCorner);
  // Only the far directions change; the end axes stay parallel. The side at y = 2, z = 1 now
  // leaves along x and arrives along y, so its corner falls on (10, 2, 1) and the whole run from x
  // = 0 is the first leg.
  for (int i = 0; i < 4; ++i) Set(box.v[1][i], {0, 1, 0});
  ExpectProbes(kKindSrectangle8, &box, {{"side edge", {5, 2, 1}, true}, {"face middle", {5, 2, 0}, false}});
}

TEST(RowPointPolygonSolid, EdgesOnly) {
  SPolygon2 prism{};
  for (int k = 0; k < 2; ++k) {
    Set(prism.s[k].o, {10.0 * k, 0, 0});
    Set(prism.s[k].x, {0, 1, 0});
    Set(prism.s[k].z, {1, 0, 0});
    prism.s[k].r = 2;
    prism.s[k].n = 6;
  }
  prism.l = 1;
  // Vertex 0 lies at +2 along y, vertex 1 at 60 degrees towards z = x * y.
  ExpectProbes(kKindSpolygon2, &prism,
               {{"side line of vertex 0", {5, 2, 0}, true},
                {"side line of vertex 1", {5, 1, std::sqrt(3.0)}, true},
                {"end edge", {0, 1.5, std::sqrt(3.0) / 2}, true},
                {"side face middle", {5, 1.5, std::sqrt(3.0) / 2}, false},
                {"axis", {5, 0, 0}, false}});
  prism.s[0].n = 2;
  EXPECT_EQ(-1, Row({5, 2, 0}, kKindSpolygon2, &prism));
  prism.s[0].n = 100000;  // more vertices than the arrays hold
  EXPECT_EQ(-1, Row({5, 2, 0}, kKindSpolygon2, &prism));
}

TEST(RowPointBall, SurfaceOnly) {
  SBall ball{};
  Set(ball.o, {1, 1, 1});
  ball.r = 3;
  EXPECT_EQ(0, Row({4, 1, 1}, kKindSball, &ball));
  // The point is 3.0009 from the centre, within the 0.001 tolerance of the radius. Beyond it the
  // sign tells the side, and the centre itself, at distance zero, counts as inside.
  EXPECT_EQ(0, Row({1, 1, 1 - 3.0009}, kKindSball, &ball));
  EXPECT_EQ(1, Row({5, 1, 1}, kKindSball, &ball));
  EXPECT_EQ(-1, Row({2, 1, 1}, kKindSball, &ball));
  EXPECT_EQ(-1, Row({1, 1, 1}, kKindSball, &ball));
}

TEST(RowPointPolyline, ClosedFacetOrOpenLine) {
  SPolylinePoint pts[4] = {};
  const Point3d square[4] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
  for (int i = 0; i < 4; ++i) {
    pts[i].x = square[i].x;
    pts[i].y = square[i].y;
    pts[i].z = square[i].z;
  }
  SPolyline line{};
  line.cnt = 4;
  // The record only points at the array, so pts must stay alive for as long as line is probed.
  line.p = pts;
  line.flg = 1;
  ExpectProbes(kKindSpolyline, &line,
               {{"first edge", {2, 0, 0}, true}, {"closing edge", {0, 2, 0}, true}, {"inside", {2, 2, 0}, false}});
  // With the flag cleared the run from the last point (0, 4, 0) back to the first is no longer an
  // edge, so (0, 2, 0) stops touching. Even when closed, the facet's inside does not count.
  line.flg = 0;
  ExpectProbes(kKindSpolyline, &line, {{"first edge", {2, 0, 0}, true}, {"closing chord", {0, 2, 0}, false}});
  line.cnt = 0;
  // The point array is still set and its first point equals the probe, so the count alone decides
  // that nothing is there to touch.
  EXPECT_EQ(-1, Row({0, 0, 0}, kKindSpolyline, &line));
}

TEST(RowPointBrep, FacesNotObtainable) {
  Brep brep{};
  // The code is distinct from -1 for a null operand and -2 for a kind without a case: the kind is
  // known, but an empty part yields no faces to test.
  EXPECT_EQ(-3, Row({0, 0, 0}, kKindBrep, &brep));
}

}  // namespace
