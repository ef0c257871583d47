// The row of the eight-corner box: segments of flat primitives and
// polylines against its faces, facets against its side faces, swept solids
// through the exact pair intersections.
#include <gtest/gtest.h>

#include <utility>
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

class RowBox8Test : public RowTestBase {
 protected:
  template <typename T>
  int Row(int32_t kind, const T& rec) {
    return Call(InterfereSrectangle8, &box, kind, rec);
  }

  // The box of every test: x from 0 to 1000, |y| <= 100, |z| <= 50.
  SRectangle8 box = MakeSrectangle8({0, 0, 0}, {1000, 0, 0}, kY, 200, 100);
};

TEST_F(RowBox8Test, NullOperandsAndKindsWithoutACase) {
  const SBall ball = MakeSball({500, 0, 0}, 300);
  Point3d c = kUntouched;
  EXPECT_EQ(-1, InterfereSrectangle8(nullptr, kKindSball, &ball, &c, TessellationSettings{}));
  EXPECT_EQ(-1, InterfereSrectangle8(&box, kKindPpoint, nullptr, &c, TessellationSettings{}));
  EXPECT_EQ(-2, Row(kKindSball, ball));
  EXPECT_EQ(-2, Row(kKindPtext, ball));
  EXPECT_EQ(-2, Row(kKindSmesh, ball));
}

TEST_F(RowBox8Test, ArcIsTestedWithItsSector) {
  // The arc itself stays 260..300 from the box's axis; the radii of its
  // sector run from the centre inside the box out through the face y = 100.
  EXPECT_EQ(0, Row(kKindSarc, MakeSarc({500, 0, 0}, kX, kZ, 300, 60, 120)));
  EXPECT_EQ(-1, Row(kKindSarc, MakeSarc({500, 500, 0}, kX, kZ, 300, 60, 120)));
  EXPECT_TRUE(ContactUntouched());
}

TEST_F(RowBox8Test, PolygonEdgesThenSpokesOfAFilledOne) {
  // A hexagon across the box at x = 500, its edges all outside the box's
  // section: only the spokes of a filled one reach the faces.
  EXPECT_EQ(0, Row(kKindSpolygon, MakeSpolygon({500, 0, 0}, kY, kX, 300, 6, false)));
  EXPECT_EQ(-8, Row(kKindSpolygon, MakeSpolygon({500, 0, 0}, kY, kX, 300, 6, true)));
  // An edge through the face y = 100 meets, wire or not.
  EXPECT_EQ(0, Row(kKindSpolygon, MakeSpolygon({500, 150, 0}, kY, kX, 100, 6, true)));
  // Too few vertices.
  EXPECT_EQ(-8, Row(kKindSpolygon, MakeSpolygon({500, 150, 0}, kY, kX, 100, 2, false)));
  EXPECT_TRUE(ContactUntouched());
}

TEST_F(RowBox8Test, PolylinesSegmentBySegment) {
  const Polyline one({{500, 0, 0}}, 0);
  EXPECT_EQ(-12, Row(kKindSpolyline, one.rec));
  const Polyline across({{500, -300, 0}, {500, 300, 0}}, 0);
  EXPECT_EQ(0, Row(kKindSpolyline, across.rec));
  const Polyline away({{500, 300, 0}, {600, 300, 0}}, 0);
  EXPECT_EQ(-12, Row(kKindSpolyline, away.rec));
  // Five points around the box at x = 500, only the closing segment
  // through it.
  const std::vector<Point3d> cup = {{500, -300, 0}, {500, -300, 300}, {500, 0, 400}, {500, 300, 300}, {500, 300, 0}};
  const Polyline cup_open(cup, 0);
  const Polyline cup_closed(cup, 1);
  EXPECT_EQ(-12, Row(kKindSpolyline, cup_open.rec));
  EXPECT_EQ(0, Row(kKindSpolyline, cup_closed.rec));
  // A closed flag other than 1 is an open polyline here.
  const Polyline cup_other(cup, 2);
  EXPECT_EQ(-12, Row(kKindSpolyline, cup_other.rec));
  EXPECT_TRUE(ContactUntouched());
}

TEST_F(RowBox8Test, ClosedFacetsMeetOnlyTheSideFaces) {
  // A quad standing across the face y = 100: the side-face test finds it
  // there.
  const std::vector<Point3d> side = {{500, 50, -20}, {500, 150, -20}, {500, 150, 20}, {500, 50, 20}};
  const Polyline side_facet(side, 1);
  EXPECT_EQ(0, Row(kKindSpolyline, side_facet.rec));
  EXPECT_NEAR(100.0, contact.y, 1e-6);
  EXPECT_NEAR(500.0, contact.x, 1e-6);
  // Its first triangle alone reaches the face as well.
  const Polyline side_triangle({side[0], side[1], side[2]}, 1);
  EXPECT_EQ(0, Row(kKindSpolyline, side_triangle.rec));

  // A quad across the end face x = 1000 only: the end faces take no part
  // in the facet test, while the same points as an open polyline cross the
  // end face segment by segment.
  const std::vector<Point3d> end = {{990, 10, -20}, {1010, 10, -20}, {1010, 10, 20}, {990, 10, 20}};
  const Polyline end_facet(end, 1);
  const Polyline end_open(end, 0);
  EXPECT_NE(0, Row(kKindSpolyline, end_facet.rec));
  EXPECT_TRUE(ContactUntouched());
  EXPECT_EQ(0, Row(kKindSpolyline, end_open.rec));
}

TEST_F(RowBox8Test, SideFacesFollowTheCornerLines) {
  // Widened to 600 at the far end, the face y > 0 runs from y = 100 at
  // x = 0 to y = 300 at x = 1000: at x = 900 it lies at y = 280.
  SRectangle8 tapered = box;
  tapered.base.s[1].r[0] = 600;
  const Polyline facet({{900, 250, -20}, {900, 310, -20}, {900, 310, 20}, {900, 250, 20}}, 1);
  Point3d c = kUntouched;
  EXPECT_EQ(0, InterfereSrectangle8(&tapered, kKindSpolyline, &facet.rec, &c, TessellationSettings{}));
  EXPECT_NEAR(280.0, c.y, 1e-6);
  EXPECT_NE(0, Row(kKindSpolyline, facet.rec));
  // The same with the ends given in the other order.
  SRectangle8 reversed = tapered;
  std::swap(reversed.base.s[0], reversed.base.s[1]);
  for (int e = 0; e < 2; ++e) {
    reversed.base.s[e].z[0] = -1;
    for (int k = 0; k < 4; ++k) reversed.v[e][k][0] = -1;
  }
  EXPECT_EQ(0, InterfereSrectangle8(&reversed, kKindSpolyline, &facet.rec, &c, TessellationSettings{}));
  EXPECT_NEAR(280.0, c.y, 1e-6);
}

TEST_F(RowBox8Test, SweptSolidsGoToThePairIntersections) {
  // Each solid runs along y across the box at x = 500 (meet), or the same
  // beyond its far end (apart); the intersections write the contact.
  using Case = MeetApartCase;
  std::vector<Case> cases;
  for (double x : {500.0, 2000.0}) {
    const Point3d a{x, -1000, 0}, b{x, 1000, 0};
    std::vector<std::pair<int32_t, std::vector<unsigned char>>> recs = {
        {kKindSline2, RecordBytes(MakeSline2(a, b, kZ, 60, false))},
        {kKindScircle2, RecordBytes(MakeScircle2(a, b, kZ, 30))},
        {kKindSarc2, RecordBytes(MakeSarc2(a, b, kZ, 30, 0, 180))},
        {kKindSrectangle2, RecordBytes(MakeSrectangle2(a, b, kZ, 60, 60))},
        {kKindSpolygon2, RecordBytes(MakeSpolygon2(a, b, kZ, 30, 6))},
        {kKindSrectcircle, RecordBytes(MakeSrectcircle({x, -300, 0}, {x, 300, 0}, kX, kY, 100, 60, 30))},
        {kKindSrectangle8, RecordBytes(MakeSrectangle8(a, b, kZ, 60, 60))},
    };
    const char* names[] = {"sline2", "scircle2", "sarc2", "srectangle2", "spolygon2", "srectcircle", "srectangle8"};
    for (size_t i = 0; i < recs.size(); ++i) {
      if (x == 500.0) {
        cases.push_back({names[i], recs[i].first, std::move(recs[i].second), {}});
      } else {
        cases[i].apart = std::move(recs[i].second);
      }
    }
  }
  for (const Case& c : cases) {
    contact = kUntouched;
    EXPECT_EQ(0, InterfereSrectangle8(&box, c.kind, c.through.data(), &contact, TessellationSettings{})) << c.name;
    EXPECT_FALSE(ContactUntouched()) << c.name;
    // On the box (within its bounds).
    EXPECT_TRUE(contact.x >= -0.01 && contact.x <= 1000.01 && contact.y >= -100.01 && contact.y <= 100.01 &&
                contact.z >= -50.01 && contact.z <= 50.01)
        << c.name << " " << contact.x << " " << contact.y << " " << contact.z;
    EXPECT_NE(0, InterfereSrectangle8(&box, c.kind, c.apart.data(), &contact, TessellationSettings{})) << c.name;
  }
}

TEST_F(RowBox8Test, FanSolidAgainstTheBox) {
  EXPECT_EQ(0, Row(kKindSfan2, MakeSfan2({500, -1000, 0}, {500, 1000, 0}, kZ, 30, 0, 360)));
  EXPECT_EQ(-8, Row(kKindSfan2, MakeSfan2({2000, -1000, 0}, {2000, 1000, 0}, kZ, 30, 0, 360)));
}

TEST_F(RowBox8Test, PointsCurvesAndSheetsGoToTheirOwnRows) {
  EXPECT_EQ(0, Row(kKindPline, MakeLine({500, -300, 0}, {500, 300, 0})));
  EXPECT_NE(0, Row(kKindPline, MakeLine({500, 300, 0}, {600, 300, 0})));
  EXPECT_NE(0, Row(kKindPpoint, MakePoint({500, 300, 0})));
  EXPECT_TRUE(ContactUntouched());
}

TEST_F(RowBox8Test, PartInstancesWithoutShapesAreApart) {
  EXPECT_EQ(-3, Row(kKindBrep, MakeBrep(false)));
  EXPECT_TRUE(ContactUntouched());
}

}  // namespace
