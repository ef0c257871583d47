// Segments against swept bodies through plane sections, checked against the
// analytic bodies: a box and a hexagonal prism have exact faces, a tube is
// a 46-sided prism inscribed in its circle (its faces lie between
// r cos(pi/46) and r from the axis), a band is a flat strip.
#include "geometry/section_generators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/layer_reset.h"
#include "geometry/meshes.h"
#include "geometry_test_support.h"

namespace {

using geomtest::Dist;
using geomtest::ExpectPointNear;

// Checks contact tests between segments or lines and bodies swept from one section to another:
// tubes, boxes, polygonal prisms, flat bands, arcs and fans. Small wrappers fix a straight body
// and leave the two segment ends free, so one table runner can drive several kinds. The segment
// calls answer 1 for a contact with the surface and 0 for a miss, the line calls return crossing
// points, and the plane-section and corner-line calls expose the intermediate geometry. The
// library keeps global state, including the SectionMesh buffer, so the fixture resets the layer
// around each test.
constexpr double kHalfPiK = 1.570796327;  // the kernel's pi/2

const Point3d kOrigin = {0, 0, 0};
const Point3d kSectionGeneratorsX = {1, 0, 0};
const Point3d kSectionGeneratorsY = {0, 1, 0};
const Point3d kSectionGeneratorsZ = {0, 0, 1};
// End of the straight bodies. With the first section at the origin it gives a body length of 1000,
// the figure behind the perimeters expected below.
const Point3d kFar = {1000, 0, 0};

// Straight bodies along +X from the origin to (1000, 0, 0), section
// reference +Y, so that the second section axis unit(dir x ref) is +Z.
constexpr double kTubeRadius = 50;
constexpr double kBoxWidth = 100;   // along Y
constexpr double kBoxHeight = 60;   // along Z
constexpr double kHexRadius = 50;   // vertex on +Y, flat faces at z = +-r sin 60
constexpr double kBandWidth = 100;  // along Y, in the plane z = 0
const double kStraight4[4] = {0, 0, 0, 0};
// Joint types are given per corner line. The straight bodies here use 1 and the right-angled
// corners use 2; the failure tests pass values that join nothing.
const int kJoint4[4] = {1, 1, 1, 1};
const double kSectionGeneratorsStraight2[2] = {0, 0};
const int kJoint2[2] = {1, 1};

// Resetting on both sides keeps a test from seeing a mesh left by an earlier one, and from leaving
// its own behind.
class SectionGeneratorsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeometryLayer(); }
  void TearDown() override { ResetGeometryLayer(); }
};

// A circle needs no reference vector, so the call takes only centre, direction and radius per end.
// The segment ends come last here, whereas the box, prism and band calls take them first.
int SectionGeneratorsTube(const Point3d& a, const Point3d& b) {
  return SegmentVsScircle2Section(kOrigin, kSectionGeneratorsX, kTubeRadius, kFar, kSectionGeneratorsX, kTubeRadius, 0,
                                  1, a, b);
}
int Box(const Point3d& a, const Point3d& b) {
  return SegmentVsSrectangle2Section(a, b, kOrigin, kSectionGeneratorsX, kSectionGeneratorsY, kBoxWidth, kBoxHeight,
                                     kFar, kSectionGeneratorsX, kSectionGeneratorsY, kBoxWidth, kBoxHeight, kStraight4,
                                     kJoint4);
}
// Default arguments are not part of a function's type, so this cannot be stored as a two-argument
// pointer. The tables wrap it in a lambda without captures, which does convert to one.
int Hexagon(const Point3d& a, const Point3d& b, int sides1 = 6, int sides2 = 6) {
  return SegmentVsSpolygon2Section(a, b, kOrigin, kSectionGeneratorsX, kSectionGeneratorsY, kHexRadius, sides1, kFar,
                                   kSectionGeneratorsX, kSectionGeneratorsY, kHexRadius, sides2, 0, 1);
}
int SectionGeneratorsBand(const Point3d& a, const Point3d& b) {
  return SegmentVsSline2Section(a, b, kOrigin, kSectionGeneratorsX, kSectionGeneratorsY, kBandWidth, kFar,
                                kSectionGeneratorsX, kSectionGeneratorsY, kBandWidth, kSectionGeneratorsStraight2,
                                kJoint2);
}
// A quarter of a tube: from angle 0 (+Y) to pi/2 (+Z) about +X.
int Quarter(int fan, const Point3d& a, const Point3d& b) {
  // The fan flag chooses the body: 0 leaves only the curved face, 1 adds the two flat faces that
  // run from the axis to the arc's ends.
  return SegmentVsSfan2Section(kOrigin, kSectionGeneratorsX, kSectionGeneratorsY, 50, kFar, kSectionGeneratorsX,
                               kSectionGeneratorsY, 50, 0, kHalfPiK, fan, 0, 1, a, b);
}

// Includes the edge from the last point back to the first, and a repeated point adds nothing. It
// doubles as an order check: a 1000 by 100 rectangle gives 2200 in outline order, but about 2210
// or 4010 if two neighbouring points are swapped, because diagonals replace sides.
double ClosedPerimeter(const Point3d* pts, int n) {
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += Dist(pts[i], pts[(i + 1) % n]);
  return sum;
}

// ---- Zero-length segments -----------------------------------------------------

TEST_F(SectionGeneratorsTest, ZeroLengthSegmentGivesTheKindsCodeWithoutBuilding) {
  const Point3d p = {500, 0, 100};
  struct Case {
    const char* kind;
    int (*call)(const Point3d&, const Point3d&);
    int expected;
  };
  // The two unsigned literals have their top bit set, so they become negative as int. A caller
  // that looks for a result of 1 therefore reads them as no contact, like the -1 of the other
  // kinds.
  const Case cases[] = {
      {"scircle2", SectionGeneratorsTube, static_cast<int>(0xB6079100u)},
      {"spolygon2", [](const Point3d& a, const Point3d& b) { return Hexagon(a, b); }, static_cast<int>(0xB6045100u)},
      {"srectangle2", Box, -1},
      {"sline2", SectionGeneratorsBand, -1},
      {"sfan2", [](const Point3d& a, const Point3d& b) { return Quarter(1, a, b); }, -1},
  };
  for (const Case& c : cases) {
    const Point3d sentinel = {-7, -7, -7};
    // Marks the first point of the shared mesh. The comparison after the call has zero tolerance,
    // so a rebuild that touched this point would show, and an equal-ended segment must return
    // before any building.
    SectionMesh[0] = sentinel;
    EXPECT_EQ(c.expected, c.call(p, p)) << c.kind;
    ExpectPointNear(sentinel, SectionMesh[0], 0);
    // Closer than 0.001 but not equal: an ordinary (short) segment that
    // lies outside every body.
    EXPECT_EQ(0, c.call(p, {500, 0, 100.0005})) << c.kind;
  }
  EXPECT_LT(kScircle2ZeroSegment, 0);
  EXPECT_LT(kSpolygon2ZeroSegment, 0);
  EXPECT_LT(kSpolygon2NoSection, 0);
}

// ---- Contact tables per kind --------------------------------------------------

struct SegmentCase {
  const char* what;
  Point3d a;
  Point3d b;
  int expected;
};

// Takes a plain function pointer, so the body has to be fixed inside the wrapper. EXPECT rather
// than ASSERT lets the remaining rows run after a failure.
void RunCases(const char* kind, int (*call)(const Point3d&, const Point3d&), const std::vector<SegmentCase>& cases) {
  for (const SegmentCase& c : cases) {
    EXPECT_EQ(c.expected, call(c.a, c.b)) << kind << ": " << c.what;
  }
}

TEST_F(SectionGeneratorsTest, BoxFacesCountWithinTolerance) {
  // The faces are at z = +-30, y = +-50, x = 0 and x = 1000. Stopping 0.0005 short still counts
  // and 0.002 short does not, so the tolerance lies between the two. A segment wholly inside gives
  // 0 because the test is against the surface, not the volume.
  RunCases("srectangle2", Box,
           {
               {"through top and bottom", {500, 0, 100}, {500, 0, -100}, 1},
               {"ends on the top face", {500, 0, 100}, {500, 0, 30}, 1},
               {"stops 0.0005 above the top face", {500, 0, 100}, {500, 0, 30.0005}, 1},
               {"stops 0.002 above the top face", {500, 0, 100}, {500, 0, 30.002}, 0},
               {"wholly inside", {500, 0, 10}, {500, 0, -10}, 0},
               {"beside the body", {500, 200, 100}, {500, 200, -100}, 0},
               {"in through the end face", {-100, 0, 0}, {100, 0, 0}, 1},
               {"beyond the far end", {1500, 0, 0}, {2000, 0, 0}, 0},
               {"out through a side face", {500, 0, 0}, {500, 80, 0}, 1},
               {"inside across the plane's diagonals", {490, 40.0 / 3, 0}, {510, -40.0 / 3, 0}, 0},
               {"out through the top along the cross direction", {500, 0, 20}, {500, 0, 40}, 1},
           });
}

TEST_F(SectionGeneratorsTest, BoxCrossingsAreTheFacePoints) {
  // Exact oracle: the line meets the box's faces where the analytic box
  // says, and nowhere inside.
  struct Case {
    // A point on the line and its unit direction. The line runs both ways from a, so a start
    // inside the box still yields two hits.
    Point3d a, u;
    std::vector<Point3d> hits;
  };
  // In the sloped row the side faces are reached where 0.8 t = 50, so t = +-62.5 and x = 500 +-
  // 0.6 * 62.5, that is 537.5 and 462.5.
  const Case cases[] = {
      {{500, 0, 100}, {0, 0, -1}, {{500, 0, 30}, {500, 0, -30}}},
      {{500, 0, 0}, {0.6, -0.8, 0}, {{537.5, -50, 0}, {462.5, 50, 0}}},
      {{500, 0, 0}, {0, 0, 1}, {{500, 0, 30}, {500, 0, -30}}},
  };
  for (const Case& c : cases) {
    Point3d hits[kSectionCrossingPoints];
    const int n = LineVsSrectangle2Section(kOrigin, kSectionGeneratorsX, kSectionGeneratorsY, kBoxWidth, kBoxHeight,
                                           kFar, kSectionGeneratorsX, kSectionGeneratorsY, kBoxWidth, kBoxHeight,
                                           kStraight4, kJoint4, c.a, c.u, hits);
    ASSERT_EQ(static_cast<int>(c.hits.size()), n) << "u = " << c.u;
    for (const Point3d& want : c.hits) {
      bool found = false;
      // Hits may come back in either order, so each wanted point is searched for. Together with
      // the exact count above, this rules out extra or repeated crossings.
      for (int i = 0; i < n; ++i) found = found || Dist(want, hits[i]) < 1e-6;
      EXPECT_TRUE(found) << "missing " << want << " for u = " << c.u;
    }
  }
}

TEST_F(SectionGeneratorsTest, TubeContactsAgainstTheFacetedSurface) {
  // Distance from the axis to the middle of a facet, about 49.88 for radius 50. Whether a segment
  // ending between this and 50 touches depends on the facet it meets, so the rows stay clear of
  // that gap: one ends 0.1 below it, another 0.5 outside the circle.
  const double inner = kTubeRadius * std::cos(3.141592654 / 46);
  RunCases("scircle2", SectionGeneratorsTube,
           {
               {"through the tube", {500, 0, 100}, {500, 0, -100}, 1},
               {"ends inside the facets", {500, 0, 100}, {500, 0, inner - 0.1}, 1},
               {"stops outside the circle", {500, 0, 100}, {500, 0, kTubeRadius + 0.5}, 0},
               {"wholly inside, across", {500, 0, 10}, {500, 0, -10}, 0},
               {"wholly inside, along the axis", {100, 0, 0}, {900, 0, 0}, 0},
               {"in through the end cap", {-100, 0, 20}, {100, 0, 20}, 1},
               {"beside the tube", {500, 200, 100}, {500, 200, -100}, 0},
               {"plane beyond the end", {2000, 0, 100}, {2000, 0, -100}, 0},
               {"along the cross direction", {500, -100, 0}, {500, -kTubeRadius + 5, 0}, 1},
           });
}

TEST_F(SectionGeneratorsTest, HexagonalPrismFaces) {
  // With a vertex on +Y, the vertices at 60 and 120 degrees share this height, which makes the top
  // of the prism a flat face at z = 43.30 rather than an edge.
  const double face = kHexRadius * std::sqrt(3.0) / 2;  // 43.30127...
  RunCases("spolygon2", [](const Point3d& a, const Point3d& b) { return Hexagon(a, b); },
           {
               {"through", {500, 0, 100}, {500, 0, -100}, 1},
               {"stops 0.0005 above the top face", {500, 0, 100}, {500, 0, face + 0.0005}, 1},
               {"stops 0.002 above the top face", {500, 0, 100}, {500, 0, face + 0.002}, 0},
               {"wholly inside", {500, 0, 20}, {500, 0, -20}, 0},
               {"to the vertex on -Y along the cross direction", {500, -100, 0}, {500, -49, 0}, 1},
               {"in through the end face", {-10, 0, 0}, {10, 0, 0}, 1},
           });
  Point3d hits[kSectionCrossingPoints];
  const int n = LineVsSpolygon2Section(kOrigin, kSectionGeneratorsX, kSectionGeneratorsY, kHexRadius, 6, kFar,
                                       kSectionGeneratorsX, kSectionGeneratorsY, kHexRadius, 6, 0, 1, {500, 0, 100},
                                       {0, 0, -1}, hits);
  ASSERT_EQ(2, n);
  // The sign of z picks the hit for each face, so the test does not depend on the order in which
  // they are returned.
  ExpectPointNear({500, 0, face}, hits[0].z > 0 ? hits[0] : hits[1], 1e-6);
  ExpectPointNear({500, 0, -face}, hits[0].z > 0 ? hits[1] : hits[0], 1e-6);
}

TEST_F(SectionGeneratorsTest, PolygonSideCountsMustMatchAndFitAMesh) {
  const Point3d a = {500, 0, 100}, b = {500, 0, -100};
  struct Case {
    int sides1, sides2, expected;
  };
  // The two ends must have equal side counts between 3 and 182. The rows stand on both sides of
  // each limit: 2 fails and 3 works, 182 works and 183 fails. The same segment goes through the
  // prism each time, so a 0 can only come from the side counts.
  const Case cases[] = {{6, 5, 0}, {2, 2, 0}, {183, 183, 0}, {182, 182, 1}, {3, 3, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, Hexagon(a, b, c.sides1, c.sides2)) << c.sides1 << "/" << c.sides2;
  }
  Point3d hits[kSectionCrossingPoints];
  // The line form reports mismatched sides with its own negative code, while the segment form
  // above turns the same condition into a plain 0.
  EXPECT_EQ(kSpolygon2NoSection,
            LineVsSpolygon2Section(kOrigin, kSectionGeneratorsX, kSectionGeneratorsY, 50, 6, kFar, kSectionGeneratorsX,
                                   kSectionGeneratorsY, 50, 5, 0, 1, a, {0, 0, -1}, hits));
  // One row of 182 points per corner line; the corner-line tests below read the rows with the same
  // stride.
  Point3d lines[2 * 182];
  // The marker -9 shows that a refused call leaves the counts alone, so a caller must look at the
  // return value before reading them.
  int counts[2] = {-9, -9};
  EXPECT_EQ(-1, Spolygon2CornerLines(kOrigin, kSectionGeneratorsX, kSectionGeneratorsY, 50, 2, kFar,
                                     kSectionGeneratorsX, kSectionGeneratorsY, 50, 2, 0, 1, lines, counts));
  EXPECT_EQ(-9, counts[0]);
}

TEST_F(SectionGeneratorsTest, BandCountsOnlyItsOutline) {
  // The band has no thickness: its side lines are at y = +-50 and its cross lines at x = 0 and x =
  // 1000. Passing through the interior is not a contact; meeting one of those four lines within
  // the plane is. The row that stops at y = 51 is 1 short of the side line.
  RunCases("sline2", SectionGeneratorsBand,
           {
               {"pierces the band inside", {500, 0, 100}, {500, 0, -100}, 0},
               {"in the band's plane across a side line", {500, 100, 0}, {500, 0, 0}, 1},
               {"in the band's plane, stopping short", {500, 100, 0}, {500, 51, 0}, 0},
               {"across the end cross line", {-100, 0, 0}, {100, 0, 0}, 1},
               {"inside the band's plane and outline", {400, 0, 0}, {600, 0, 0}, 0},
           });
  Point3d out[kSline2SectionPoints];
  const int n = Sline2PlaneSection({500, 0, 0}, kSectionGeneratorsX, kOrigin, kSectionGeneratorsX, kSectionGeneratorsY,
                                   kBandWidth, kFar, kSectionGeneratorsX, kSectionGeneratorsY, kBandWidth,
                                   kSectionGeneratorsStraight2, kJoint2, out);
  ASSERT_EQ(2, n);
  EXPECT_NEAR(500, out[0].x, 1e-9);
  EXPECT_NEAR(500, out[1].x, 1e-9);
  // A cut across the band meets its two side lines, so the points lie one band width apart. The
  // absolute value leaves their order open.
  EXPECT_NEAR(100, std::fabs(out[0].y - out[1].y), 1e-9);
}

TEST_F(SectionGeneratorsTest, ArcAndFanSectionsAreOpenChains) {
  struct Case {
    const char* what;
    Point3d a, b;
    // Expected results for the same segment against the curved face alone and against the closed
    // fan.
    int arc, fan;
  };
  // In (y, z) the chord runs from (50, 0) to (0, 50), that is y + z = 50. The first row crosses it
  // at (25, 25) but ends at radius 42.4, still inside the arc; the second ends at radius 56.6 and
  // so crosses the curved face. The rows through the flat face at angle 0 cross z = 0 at y = 32.5,
  // within the radius.
  const Case cases[] = {
      // The arc's chord closes no polygon: a segment that crosses only the
      // chord misses an arc body.
      {"across the chord only", {500, 10, 10}, {500, 30, 30}, 0, 0},
      {"out through the curved face", {500, 10, 10}, {500, 40, 40}, 1, 1},
      // Both flat faces of the fan count, whichever way the segment runs
      // (the sense of the section plane's normal follows the segment).
      {"in through the flat face at angle 0", {500, 40, -10}, {500, 25, 10}, 0, 1},
      {"out through the flat face at angle 0", {500, 25, 10}, {500, 40, -10}, 0, 1},
      {"in through the flat face at pi/2", {500, -10, 40}, {500, 10, 25}, 0, 1},
      {"out through the flat face at pi/2", {500, 10, 25}, {500, -10, 40}, 0, 1},
      {"wholly inside the fan", {500, 20, 20}, {500, 25, 25}, 0, 0},
      {"plane beyond the end", {2000, 10, 10}, {2000, 40, 40}, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.arc, Quarter(0, c.a, c.b)) << "sarc2 " << c.what;
    EXPECT_EQ(c.fan, Quarter(1, c.a, c.b)) << "sfan2 " << c.what;
  }
}

// ---- Plane sections ------------------------------------------------------------

TEST_F(SectionGeneratorsTest, StraightTubeSectionsAreOneOrderedPolygon) {
  // A cut can fall into two separate pieces, so there are two buffers with a count each. The
  // return value is the number of pieces.
  Point3d out1[kCircleSectionPoints], out2[kCircleSectionPoints];
  int c1 = -1, c2 = -1;
  // Across the tube: the generator lines give the 46-gon (one point twice).
  ASSERT_EQ(1, Scircle2PlaneSection(kOrigin, kSectionGeneratorsX, kTubeRadius, kFar, kSectionGeneratorsX, kTubeRadius,
                                    0, 1, {500, 0, 0}, kSectionGeneratorsX, out1, &c1, out2, &c2));
  // 46 corners plus the one that occurs twice. The repeat has no length, so the perimeter check
  // below is unaffected.
  EXPECT_EQ(47, c1);
  EXPECT_EQ(0, c2);
  for (int i = 0; i < c1; ++i) {
    EXPECT_NEAR(500, out1[i].x, 1e-9);
    const double r = std::hypot(out1[i].y, out1[i].z);
    EXPECT_LE(r, kTubeRadius + 1e-9);
    EXPECT_GE(r, kTubeRadius * std::cos(3.141592654 / 46) - 1e-9);
  }
  // In order round the outline: the perimeter is the 46-gon's.
  EXPECT_NEAR(46 * 2 * kTubeRadius * std::sin(3.141592654 / 46), ClosedPerimeter(out1, c1), 1e-3);

  // Along the axis at z = 20: the end-2 ring is the middle ring, so the cut
  // is one chained piece, a rectangle.
  ASSERT_EQ(1, Scircle2PlaneSection(kOrigin, kSectionGeneratorsX, kTubeRadius, kFar, kSectionGeneratorsX, kTubeRadius,
                                    0, 1, {500, 0, 20}, kSectionGeneratorsZ, out1, &c1, out2, &c2));
  ASSERT_EQ(4, c1);
  double low = out1[0].y, high = out1[0].y;
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(20, out1[i].z, 1e-9);
    low = std::fmin(low, out1[i].y);
    high = std::fmax(high, out1[i].y);
  }
  // At z = 20 the circle is 2 * sqrt(50^2 - 20^2) = 91.65 wide and the facets cut slightly inside
  // it. The exact width depends on where the facets lie, so only a lower bound is checked here and
  // the perimeter uses the measured width.
  EXPECT_GT(high - low, 2 * 45);
  EXPECT_NEAR(2 * 1000 + 2 * (high - low), ClosedPerimeter(out1, 4), 1e-6);
}

TEST_F(SectionGeneratorsTest, CornerTubeCutBesideTheCornerGivesTwoPieces) {
  // The first leg runs along X to (1000, 0, 0) and the second from there along Y. The joint type
  // is 2 in the calls below, as the directions at the two ends differ.
  const Point3d end2 = {1000, 1000, 0};
  // The vertical plane x - y = 500 cuts both legs far from the corner ring
  // at (1000, 0, 0).
  const Point3d n = {std::sqrt(0.5), -std::sqrt(0.5), 0};
  Point3d out1[kCircleSectionPoints], out2[kCircleSectionPoints];
  int c1 = -1, c2 = -1;
  ASSERT_EQ(2, Scircle2PlaneSection(kOrigin, kSectionGeneratorsX, 50, end2, kSectionGeneratorsY, 50, 0, 2, {500, 0, 0},
                                    n, out1, &c1, out2, &c2));
  ASSERT_GT(c1, 2);
  ASSERT_GT(c2, 2);
  // The plane meets this leg's axis at (500, 0, 0) and the other leg's axis at (1000, 500, 0). The
  // radius check against each axis shows that the pieces were not mixed and that the first leg
  // comes first.
  for (int i = 0; i < c1; ++i) {  // leg 1: the X axis
    EXPECT_NEAR(0, out1[i].x - out1[i].y - 500, 1e-6);
    EXPECT_LE(std::hypot(out1[i].y, out1[i].z), 50 + 1e-9);
  }
  for (int i = 0; i < c2; ++i) {  // leg 2: the line x = 1000
    EXPECT_NEAR(0, out2[i].x - out2[i].y - 500, 1e-6);
    EXPECT_LE(std::hypot(out2[i].x - 1000, out2[i].z), 50 + 1e-9);
  }
  // A segment along that plane meets only the second piece.
  auto corner = [&](const Point3d& a, const Point3d& b) {
    return SegmentVsScircle2Section(kOrigin, kSectionGeneratorsX, 50, end2, kSectionGeneratorsY, 50, 0, 2, a, b);
  };
  EXPECT_EQ(1, corner({1100, 600, 0}, {1000, 500, 0}));
  // Both ends lie on the cutting plane and within 10 of the second leg's axis in x, so the segment
  // stays inside the tube and touches no surface.
  EXPECT_EQ(0, corner({1010, 510, 0}, {990, 490, 0}));
  // The same plane at the first leg: the segment starts 100 from the axis and ends on it, so it
  // has to pass through the wall.
  EXPECT_EQ(1, corner({400, -100, 0}, {500, 0, 0}));
}

TEST_F(SectionGeneratorsTest, BoxSectionIsInOrderRoundTheOutline) {
  struct Case {
    Point3d p, n;
    double perimeter;
  };
  // The perimeters are 2200, 2200, 2120 and 320. The second row flips the normal of the first,
  // which must not disturb the outline order.
  const Case cases[] = {
      {{0, 0, 0}, kSectionGeneratorsZ, 2 * 1000 + 2 * kBoxWidth},
      {{0, 0, 0}, {0, 0, -1}, 2 * 1000 + 2 * kBoxWidth},
      {{0, 0, 0}, kSectionGeneratorsY, 2 * 1000 + 2 * kBoxHeight},
      {{500, 0, 0}, kSectionGeneratorsX, 2 * kBoxWidth + 2 * kBoxHeight},
  };
  for (const Case& c : cases) {
    Point3d out[kSrectangle2SectionPoints];
    const int count = Srectangle2PlaneSection(c.p, c.n, kOrigin, kSectionGeneratorsX, kSectionGeneratorsY, kBoxWidth,
                                              kBoxHeight, kFar, kSectionGeneratorsX, kSectionGeneratorsY, kBoxWidth,
                                              kBoxHeight, kStraight4, kJoint4, out);
    ASSERT_EQ(4, count) << "n = " << c.n;
    EXPECT_NEAR(c.perimeter, ClosedPerimeter(out, count), 1e-6) << "n = " << c.n;
  }
  // A plane beyond the body.
  Point3d out[kSrectangle2SectionPoints];
  EXPECT_EQ(0, Srectangle2PlaneSection({2000, 0, 0}, kSectionGeneratorsX, kOrigin, kSectionGeneratorsX,
                                       kSectionGeneratorsY, kBoxWidth, kBoxHeight, kFar, kSectionGeneratorsX,
                                       kSectionGeneratorsY, kBoxWidth, kBoxHeight, kStraight4, kJoint4, out));
}

// Each corner line has its own row, 182 points apart, and counts says how many points of it are
// used. A straight body needs just the two ends. The corners go counter-clockwise about +X, and
// the section tests rely on matching corners being joined, since a crossed pair would twist the
// faces.
TEST_F(SectionGeneratorsTest, CornerLinesJoinMatchingCorners) {
  Point3d lines[4 * 182];
  int counts[4] = {};
  ASSERT_EQ(0, Srectangle2CornerLines(kOrigin, kSectionGeneratorsX, kSectionGeneratorsY, kBoxWidth, kBoxHeight, kFar,
                                      kSectionGeneratorsX, kSectionGeneratorsY, kBoxWidth, kBoxHeight, kStraight4,
                                      kJoint4, lines, counts));
  // Width along the reference (+Y), height along dir x ref (+Z).
  const Point3d corners[4] = {{0, 50, -30}, {0, 50, 30}, {0, -50, 30}, {0, -50, -30}};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(2, counts[i]);
    ExpectPointNear(corners[i], lines[182 * i], 1e-9);
    ExpectPointNear({1000, corners[i].y, corners[i].z}, lines[182 * i + 1], 1e-9);
  }

  Point3d hex[6 * 182];
  int hex_counts[6] = {};
  ASSERT_EQ(0, Spolygon2CornerLines(kOrigin, kSectionGeneratorsX, kSectionGeneratorsY, 50, 6, kFar, kSectionGeneratorsX,
                                    kSectionGeneratorsY, 50, 6, 0, 1, hex, hex_counts));
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(2, hex_counts[i]);
    // Vertices start on the reference +Y and turn towards +Z in steps of 60 degrees: i = 1 gives
    // (25, 43.30) in (y, z).
    const double t = i * 3.141592654 / 3;
    ExpectPointNear({0, 50 * std::cos(t), 50 * std::sin(t)}, hex[182 * i], 1e-6);
    ExpectPointNear({1000, 50 * std::cos(t), 50 * std::sin(t)}, hex[182 * i + 1], 1e-6);
  }
}

TEST_F(SectionGeneratorsTest, FailedCornerLineLeavesTheOthersCut) {
  // Line 3 has a joint type that joins nothing: its two end edges go too.
  const int joints[4] = {1, 1, 1, 9};
  Point3d lines[4 * 182];
  int counts[4] = {};
  // The return value is left unchecked; what matters is that the bad line has no points while the
  // other lines can still be cut.
  Srectangle2CornerLines(kOrigin, kSectionGeneratorsX, kSectionGeneratorsY, kBoxWidth, kBoxHeight, kFar,
                         kSectionGeneratorsX, kSectionGeneratorsY, kBoxWidth, kBoxHeight, kStraight4, joints, lines,
                         counts);
  EXPECT_LT(counts[3], 1);
  Point3d out[kSrectangle2SectionPoints];
  // Across the body: only the three remaining lines are crossed.
  EXPECT_EQ(3, Srectangle2PlaneSection({500, 0, 0}, kSectionGeneratorsX, kOrigin, kSectionGeneratorsX,
                                       kSectionGeneratorsY, kBoxWidth, kBoxHeight, kFar, kSectionGeneratorsX,
                                       kSectionGeneratorsY, kBoxWidth, kBoxHeight, kStraight4, joints, out));
  // At the end face x = 0 along z: the edges 0-1 and 1-2 stay, 2-3 and 3-0
  // are gone.
  const int n = Srectangle2PlaneSection({0, 0, 0}, kSectionGeneratorsZ, kOrigin, kSectionGeneratorsX,
                                        kSectionGeneratorsY, kBoxWidth, kBoxHeight, kFar, kSectionGeneratorsX,
                                        kSectionGeneratorsY, kBoxWidth, kBoxHeight, kStraight4, joints, out);
  // Edge 1-2 survives too but lies at z = 30, parallel to the cutting plane z = 0, so it adds no
  // crossing.
  EXPECT_EQ(2, n);  // edge 0-1 at both ends (y = 50); edges 2-3 and 3-0 are gone
  for (int i = 0; i < n; ++i) EXPECT_NEAR(50, out[i].y, 1e-9);
}

TEST_F(SectionGeneratorsTest, CornerBoxFollowsBothLegs) {
  // A right-angled corner from +X to +Y; width 100 along +Z, height 60
  // along dir x ref.
  const Point3d end2 = {1000, 1000, 0};
  // Height runs along dir x ref, which is -Y on the first leg and +X on the second. The first leg
  // therefore spans y = +-30 and the second x = 970 to 1030.
  auto box = [&](const Point3d& a, const Point3d& b) {
    const int joints[4] = {2, 2, 2, 2};
    return SegmentVsSrectangle2Section(a, b, kOrigin, kSectionGeneratorsX, kSectionGeneratorsZ, 100, 60, end2,
                                       kSectionGeneratorsY, kSectionGeneratorsZ, 100, 60, kStraight4, joints);
  };
  EXPECT_EQ(1, box({900, 500, 0}, {1100, 500, 0}));
  // Stops at x = 960, 10 short of the second leg's near face at 970.
  EXPECT_EQ(0, box({900, 500, 0}, {960, 500, 0}));
  EXPECT_EQ(1, box({500, -100, 0}, {500, 100, 0}));
  // Stays at y >= 100, above the first leg's face at y = 30, and at x = 500 is far from the second
  // leg.
  EXPECT_EQ(0, box({500, 200, 0}, {500, 100, 0}));
}

// ---- Failures and the shared mesh ------------------------------------------------

TEST_F(SectionGeneratorsTest, UnmeshableBodiesGiveNoContact) {
  Point3d out1[kCircleSectionPoints], out2[kCircleSectionPoints];
  // Starting from 99 shows that a failed build sets both counts to 0, so a loop over the points
  // does nothing even if the -1 is overlooked.
  int c1 = 99, c2 = 99;
  EXPECT_EQ(-1, Scircle2PlaneSection(kOrigin, kSectionGeneratorsX, 50, kFar, kSectionGeneratorsX, 50, 0, 0, {500, 0, 0},
                                     kSectionGeneratorsX, out1, &c1, out2, &c2));
  EXPECT_EQ(0, c1);
  EXPECT_EQ(0, c2);
  // The segment form returns 0 for a body that cannot be built, the same as for a miss. Callers
  // that must tell the two apart need the section or line form, which return -1.
  EXPECT_EQ(0, SegmentVsScircle2Section(kOrigin, kSectionGeneratorsX, 50, kFar, kSectionGeneratorsX, 50, 0, 0,
                                        {500, 0, 100}, {500, 0, -100}));
  // A corner whose legs are parallel cannot be built.
  EXPECT_EQ(0, SegmentVsScircle2Section(kOrigin, kSectionGeneratorsX, 50, kFar, kSectionGeneratorsX, 50, 0, 2,
                                        {500, 0, 100}, {500, 0, -100}));

  Point3d hits[kSectionCrossingPoints];
  EXPECT_EQ(-1, LineVsSfan2Section(kOrigin, kSectionGeneratorsX, kSectionGeneratorsY, 50, kFar, kSectionGeneratorsX,
                                   kSectionGeneratorsY, 50, 0, kHalfPiK, 1, 0, 7, {500, 10, 10},
                                   {0, std::sqrt(0.5), std::sqrt(0.5)}, hits));
  // This segment does touch the fan when the joint type is 1, as in the chain test above, so the 0
  // comes from joint type 7 and not from the geometry.
  EXPECT_EQ(0, SegmentVsSfan2Section(kOrigin, kSectionGeneratorsX, kSectionGeneratorsY, 50, kFar, kSectionGeneratorsX,
                                     kSectionGeneratorsY, 50, 0, kHalfPiK, 1, 0, 7, {500, 10, 10}, {500, 40, 40}));
}

TEST_F(SectionGeneratorsTest, SegmentPointsMayLieInTheSectionMesh) {
  // A caller walking a mesh of its own may hand in points that the test
  // then rebuilds over: the result must be that of the points as given.
  const Point3d a = {500, 0, 100}, b = {500, 0, 40};
  // Sets the baseline with points in separate storage. Both bodies are entered from z = 100 to z =
  // 40, below the tube wall near 50 and the prism's face at 43.30.
  ASSERT_EQ(1, SectionGeneratorsTube(a, b));
  ASSERT_EQ(1, Hexagon(a, b));
  // The parameters are const references, so the segment ends passed below are elements of the
  // buffer that the call itself fills. A function that read them after building would test against
  // body vertices instead. The points are written again before each call because the previous one
  // may have replaced them.
  SectionMesh[0] = a;
  SectionMesh[1] = b;
  EXPECT_EQ(1, SectionGeneratorsTube(SectionMesh[0], SectionMesh[1]));
  SectionMesh[0] = a;
  SectionMesh[1] = b;
  EXPECT_EQ(1, Hexagon(SectionMesh[0], SectionMesh[1]));
  SectionMesh[0] = {500, 10, 10};
  SectionMesh[1] = {500, 40, 40};
  EXPECT_EQ(1, Quarter(0, SectionMesh[0], SectionMesh[1]));
}

}  // namespace
