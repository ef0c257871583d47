// The rows of the polyline/facet `spolyline` and the placed part `brep`.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "interference/layer_reset.h"
#include "interference/pair_dispatch.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "tests/interference/primitive_records.h"
#include "tests/interference/row_fixture_support.h"

namespace {

using namespace primrec;
using namespace rowfix;

class RowFacetsTest : public RowTestBase {
 protected:
  template <typename T>
  int Polyline154(const Polyline& own, int32_t kind, const T& rec) {
    return Call(InterfereSpolyline, &own.rec, kind, rec);
  }
  template <typename T>
  int Part184(const Brep& own, int32_t kind, const T& rec) {
    return Call(InterfereBrep, &own, kind, rec);
  }
};

// The square 0..100 x 0..100 of the plane z = 0.
const std::vector<Point3d> kSquare = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};

TEST_F(RowFacetsTest, NullOperandsAndKindsWithoutACase) {
  const Polyline square(kSquare, 1);
  const Brep part = MakeBrep(false);
  Point3d c = kUntouched;
  EXPECT_EQ(-1, InterfereSpolyline(nullptr, kKindSpolyline, &square.rec, &c, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereSpolyline(&square.rec, kKindSpolyline, nullptr, &c, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereBrep(nullptr, kKindSpolyline, &square.rec, &c, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereBrep(&part, kKindBrep, nullptr, &c, TessellationSettings{}));
  for (int32_t kind : {int32_t{kKindPtext}, int32_t{kKindSmesh}, int32_t{kKindPellipse}, 0}) {
    EXPECT_EQ(-2, Polyline154(square, kind, square.rec)) << kind;
    EXPECT_EQ(-2, Part184(part, kind, square.rec)) << kind;
  }
}

TEST_F(RowFacetsTest, WireOwnPrimitiveIsApartFromEverything) {
  const Polyline wire_square(kSquare, 1, true);
  const Polyline crossing({{50, 50, -10}, {50, 50, 10}}, 0);
  const SRectangle8 box = MakeSrectangle8({50, 50, -100}, {50, 50, 100}, kX, 40, 40);
  EXPECT_EQ(-3, Polyline154(wire_square, kKindSpolyline, crossing.rec));
  EXPECT_EQ(-3, Polyline154(wire_square, kKindSrectangle8, box));
  EXPECT_EQ(-3, Polyline154(wire_square, kKindPpoint, MakePoint({50, 50, 0})));
  const Brep wire_part = MakeBrep(true);
  EXPECT_EQ(-3, Part184(wire_part, kKindSrectangle8, box));
  EXPECT_EQ(-3, Part184(wire_part, kKindSball, MakeSball({0, 0, 0}, 10)));
  // A wire second polyline or part is apart as well.
  const Polyline square(kSquare, 1);
  const Polyline wire_crossing({{50, 50, -10}, {50, 50, 10}}, 0, true);
  EXPECT_EQ(-3, Polyline154(square, kKindSpolyline, wire_crossing.rec));
  EXPECT_EQ(-3, Polyline154(square, kKindBrep, MakeBrep(true)));
  EXPECT_TRUE(ContactUntouched());
}

TEST_F(RowFacetsTest, QuadFacetsMeetThroughEitherHalfOfTheOther) {
  // A convex quad in the plane x = 50 whose first half (B0, B1, B2) stays
  // above the square and whose second half (B2, B3, B0) dips through it.
  const std::vector<Point3d> kite = {{50, 20, 2}, {50, 60, 10}, {50, 80, 2}, {50, 50, -10}};
  const Polyline square(kSquare, 1);
  const Polyline kite_facet(kite, 1);
  EXPECT_EQ(0, Polyline154(square, kKindSpolyline, kite_facet.rec));
  EXPECT_NEAR(0.0, contact.z, 1e-6);
  EXPECT_NEAR(50.0, contact.x, 1e-6);
  // The square as the other operand: its halves against the kite.
  EXPECT_EQ(0, Polyline154(kite_facet, kKindSpolyline, square.rec));
  // Lifted clear of the square: apart.
  const Polyline high({{50, 20, 12}, {50, 60, 20}, {50, 80, 12}, {50, 50, 1}}, 1);
  EXPECT_EQ(-1, Polyline154(square, kKindSpolyline, high.rec));

  // A triangle against the quad (the quad's test), either order.
  const Polyline spike({{50, 30, -10}, {50, 70, -10}, {50, 50, 10}}, 1);
  EXPECT_EQ(0, Polyline154(spike, kKindSpolyline, square.rec));
  EXPECT_NEAR(0.0, contact.z, 1e-6);
  EXPECT_EQ(0, Polyline154(square, kKindSpolyline, spike.rec));
}

TEST_F(RowFacetsTest, TrianglesWhoseBoxesBarelyOverlapAreApart) {
  // A triangle standing on another with its lowest corner d below the
  // other's plane: the boxes overlap by d in z.
  const std::vector<Point3d> floor = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}};
  const Polyline floor_facet(floor, 1);
  struct Case {
    double d;
    int expected;
  } cases[] = {{0.0, -1}, {0.0005, -1}, {0.001, -1}, {1.0, 0}};
  for (const Case& c : cases) {
    const std::vector<Point3d> post = {{20, 20, -c.d}, {30, 20, 10}, {20, 30, 10}};
    const Polyline post_facet(post, 1);
    EXPECT_EQ(c.expected, Polyline154(floor_facet, kKindSpolyline, post_facet.rec)) << c.d;
  }
}

TEST_F(RowFacetsTest, PolylinesMeetThroughEdgeCrossings) {
  // Coplanar chains in z = 0: the square's outline and a zigzag that
  // crosses its edge x = 100 (a closed chain of five points is no facet).
  const std::vector<Point3d> zigzag = {{90, 50, 0}, {110, 60, 0}, {120, 40, 0}, {130, 60, 0}, {140, 40, 0}};
  const std::vector<Point3d> outline = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {50, 120, 0}, {0, 100, 0}};
  const Polyline zig_open(zigzag, 0);
  const Polyline zig_odd(zigzag, 2);
  const Polyline ring(outline, 1);
  const Polyline ring_open(outline, 0);
  const Polyline ring_odd(outline, 2);
  // Other open: own closed or open.
  EXPECT_EQ(0, Polyline154(ring, kKindSpolyline, zig_open.rec));
  EXPECT_EQ(0, Polyline154(ring_open, kKindSpolyline, zig_open.rec));
  // Other closed (not a facet): own closed or open.
  EXPECT_EQ(0, Polyline154(zig_open, kKindSpolyline, ring.rec));
  // The closing edge (0, 100) - (0, 0) of a closed chain counts.
  const Polyline left({{-10, 50, 0}, {10, 60, 0}}, 0);
  EXPECT_EQ(0, Polyline154(ring, kKindSpolyline, left.rec));
  EXPECT_EQ(-1, Polyline154(ring_open, kKindSpolyline, left.rec));
  // The same with a closed other chain of five points around that edge.
  const Polyline small({{-10, 45, 0}, {10, 45, 0}, {10, 55, 0}, {0, 60, 0}, {-10, 55, 0}}, 1);
  EXPECT_EQ(0, Polyline154(ring, kKindSpolyline, small.rec));
  EXPECT_EQ(-1, Polyline154(ring_open, kKindSpolyline, small.rec));
  // A closed flag other than 0 and 1 on either side: apart.
  EXPECT_EQ(-1, Polyline154(ring_odd, kKindSpolyline, zig_open.rec));
  EXPECT_EQ(-1, Polyline154(ring, kKindSpolyline, zig_odd.rec));
  EXPECT_TRUE(ContactUntouched());
}

TEST_F(RowFacetsTest, ThreeOrFourPointsAreAFacetWhateverTheOwnClosedFlag) {
  // An open three-point chain standing through the square's interior: no
  // edge crosses the square's edges, but as a facet it pierces the square.
  const Polyline square(kSquare, 1);
  const std::vector<Point3d> spike = {{50, 30, -10}, {50, 70, -10}, {50, 50, 10}};
  const Polyline spike_open(spike, 0);
  EXPECT_EQ(0, Polyline154(spike_open, kKindSpolyline, square.rec));
  // With an open other it is a chain test again, and nothing crosses.
  const Polyline square_open(kSquare, 0);
  EXPECT_EQ(-1, Polyline154(spike_open, kKindSpolyline, square_open.rec));
}

TEST_F(RowFacetsTest, PolylineAgainstARegularPolygon) {
  // A hexagon of circumradius 100 about the origin in z = 0 (apothem
  // 86.6 along y).
  const SPolygon filled = MakeSpolygon({0, 0, 0}, kX, kZ, 100, 6, false);
  const SPolygon wire = MakeSpolygon({0, 0, 0}, kX, kZ, 100, 6, true);
  // Crossing an edge in the plane: filled or wire, closed or open.
  const Polyline across({{0, 50, 0}, {0, 150, 0}}, 0);
  EXPECT_EQ(0, Polyline154(across, kKindSpolygon, wire));
  // A vertical segment through the plane: pierces the filled polygon
  // inside its outline, not beyond the apothem, and never a wire one.
  struct Case {
    double y;
    int filled_result;
  } cases[] = {{0, 0}, {80, 0}, {95, -1}, {150, -1}};
  for (const Case& c : cases) {
    const Polyline post({{0, c.y, -10}, {0, c.y, 10}}, 0);
    EXPECT_EQ(c.filled_result, Polyline154(post, kKindSpolygon, filled)) << c.y;
    EXPECT_EQ(-1, Polyline154(post, kKindSpolygon, wire)) << c.y;
  }
  // Closed flag 2: no crossing test, but the piercing test still runs.
  const Polyline odd({{0, 0, -10}, {0, 0, 10}, {5, 0, 10}}, 2);
  EXPECT_EQ(0, Polyline154(odd, kKindSpolygon, filled));
  const Polyline odd_across({{0, 50, 0}, {0, 150, 0}, {5, 150, 0}}, 2);
  EXPECT_EQ(-1, Polyline154(odd_across, kKindSpolygon, wire));
  // Too few vertices: no polygon.
  EXPECT_EQ(-1, Polyline154(across, kKindSpolygon, MakeSpolygon({0, 0, 0}, kX, kZ, 100, 2, false)));
  EXPECT_TRUE(ContactUntouched());
}

TEST_F(RowFacetsTest, PolylineAgainstABall) {
  const SBall ball = MakeSball({0, 0, 0}, 50);
  const Polyline through({{-100, 0, 0}, {100, 0, 0}}, 0);
  EXPECT_EQ(0, Polyline154(through, kKindSball, ball));
  // Only the segment from the last point back to the first reaches the
  // ball: it counts for a closed polyline only.
  const std::vector<Point3d> cup = {{-100, 0, 0}, {-100, 100, 0}, {100, 100, 0}, {100, 0, 0}};
  const Polyline cup_closed(cup, 1);
  const Polyline cup_open(cup, 0);
  EXPECT_EQ(0, Polyline154(cup_closed, kKindSball, ball));
  EXPECT_EQ(-1, Polyline154(cup_open, kKindSball, ball));
  EXPECT_TRUE(ContactUntouched());
}

TEST_F(RowFacetsTest, LongPolylinesAreTestedToTheirLastPoint) {
  // 400 points along x in z = 0; only the last segment crosses the square
  // given as a closed chain of five points.
  std::vector<Point3d> long_chain;
  for (int k = 0; k < 399; ++k) long_chain.push_back({-1000.0 - k, 50, 0});
  long_chain.push_back({50, 50, 0});
  const Polyline chain(long_chain, 0);
  const Polyline ring({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {50, 120, 0}, {0, 100, 0}}, 1);
  EXPECT_EQ(0, Polyline154(chain, kKindSpolyline, ring.rec));
  EXPECT_EQ(0, Polyline154(ring, kKindSpolyline, chain.rec));
  const SBall ball = MakeSball({50, 50, 0}, 10);
  EXPECT_EQ(0, Polyline154(chain, kKindSball, ball));
}

TEST_F(RowFacetsTest, OtherSolidsGoToTheirOwnRows) {
  // The box row decides a facet against the box by its side faces.
  const SRectangle8 box = MakeSrectangle8({-1000, 50, 0}, {1000, 50, 0}, kY, 40, 40);
  const Polyline square(kSquare, 1);
  EXPECT_EQ(0, Polyline154(square, kKindSrectangle8, box));
  EXPECT_FALSE(ContactUntouched());
  const SRectangle8 far_box = MakeSrectangle8({-1000, 500, 0}, {1000, 500, 0}, kY, 40, 40);
  EXPECT_NE(0, Polyline154(square, kKindSrectangle8, far_box));
  // The part row passes the box on too: the box row then finds no faces.
  EXPECT_EQ(-3, Part184(MakeBrep(false), kKindSrectangle8, box));
}

TEST_F(RowFacetsTest, PartsWithoutShapesAreApart) {
  // No part shape can be had: every pair a part row decides is -3, after
  // the checks that need no faces.
  const Brep part = MakeBrep(false);
  const Polyline square(kSquare, 1);
  EXPECT_EQ(-3, Polyline154(square, kKindBrep, part));
  EXPECT_EQ(-3, Part184(part, kKindSpolygon, MakeSpolygon({0, 0, 0}, kX, kZ, 100, 6, false)));
  EXPECT_EQ(-1, Part184(part, kKindSpolygon, MakeSpolygon({0, 0, 0}, kX, kZ, 100, 2, false)));
  EXPECT_EQ(-3, Part184(part, kKindSball, MakeSball({0, 0, 0}, 10)));
  EXPECT_EQ(-3, Part184(part, kKindSpolyline, square.rec));
  const Polyline wire_square(kSquare, 1, true);
  EXPECT_EQ(-3, Part184(part, kKindSpolyline, wire_square.rec));
  EXPECT_EQ(-3, Part184(part, kKindBrep, part));
  EXPECT_EQ(-3, Part184(part, kKindBrep, MakeBrep(true)));
  EXPECT_TRUE(ContactUntouched());
}

}  // namespace
