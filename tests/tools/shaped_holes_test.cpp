// Holes of the shape of their opening: a polygonal opening given by its
// faces and a round one given by a cylinder, measured against the area and
// volume of the wall less the hole.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "convert_arch_elec/opening_editors.h"
#include "document/database.h"
#include "handover/figure_props.h"
#include "tests/convert_arch_elec/opening_test_support.h"
#include "tests/tools/mesh_oracle.h"

namespace {

using namespace openingtest;

constexpr double kLength = 10000.0;
constexpr double kThick = 200.0;
constexpr double kHeight = 3000.0;

// Sum of the areas of the faces drawn without edges lying in the plane
// y = `y` (the wall's front or back with the fill of the hole's box).
double FillArea(Index* wall, double y) {
  double area = 0.0;
  for (const WrittenFace& w : ReadWrittenFaces(wall)) {
    if ((w.sur & kNoEdges) != 0 && FaceAtY(w.face, y)) area += facetest::FaceArea(w.face);
  }
  return area;
}

class ShapedHoleTest : public OpeningFixture {
 protected:
  void ExpectClosedVolume(Index* wall, double volume, double tolerance) {
    const meshoracle::SolidCheck check = meshoracle::CheckSolid(db_, wall);
    EXPECT_TRUE(check.closed) << meshoracle::Describe(check);
    EXPECT_NEAR(check.volume, volume, tolerance) << meshoracle::Describe(check);
    // Every face faces out of the wall, the hole's fills on the far side too.
    EXPECT_NEAR(facetest::SignedVolume(facetest::ReadFaces(wall)), volume, tolerance);
  }
  // A group figure's wall box with its own opening, a prism through the
  // wall over the outline (x, z), handed to the editor as one piece.
  void AddWallWithOwnOpening(const std::vector<FPoint>& outline, OpenWall* walls, Index** wall);
  Database db_;
};

// The six faces of the wall box, the first one its bottom, as a group
// figure gives them.
std::vector<FaceRecord> WallFaces() {
  const double y0 = -kThick / 2, y1 = kThick / 2;
  return {
      FaceRecord({{0, y0, 0}, {kLength, y0, 0}, {kLength, y1, 0}, {0, y1, 0}}),
      FaceRecord({{0, y0, kHeight}, {0, y1, kHeight}, {kLength, y1, kHeight}, {kLength, y0, kHeight}}),
      FaceRecord({{0, y0, 0}, {0, y0, kHeight}, {kLength, y0, kHeight}, {kLength, y0, 0}}),
      FaceRecord({{0, y1, 0}, {kLength, y1, 0}, {kLength, y1, kHeight}, {0, y1, kHeight}}),
      FaceRecord({{0, y0, 0}, {0, y1, 0}, {0, y1, kHeight}, {0, y0, kHeight}}),
      FaceRecord({{kLength, y0, 0}, {kLength, y0, kHeight}, {kLength, y1, kHeight}, {kLength, y1, 0}}),
  };
}

// The side faces of a prism through the wall over the plan outline (x, z),
// from y = -300 to 300.
std::vector<FaceRecord> PrismSides(const std::vector<FPoint>& xz) {
  std::vector<FaceRecord> out;
  for (size_t i = 0; i < xz.size(); ++i) {
    const FPoint& a = xz[i];
    const FPoint& b = xz[(i + 1) % xz.size()];
    out.push_back(FaceRecord({{a.x, -300, a.y}, {a.x, 300, a.y}, {b.x, 300, b.y}, {b.x, -300, b.y}}));
  }
  return out;
}

void ShapedHoleTest::AddWallWithOwnOpening(const std::vector<FPoint>& outline, OpenWall* walls, Index** wall) {
  const std::vector<FaceRecord> sides = PrismSides(outline);
  *wall = Member(89, kKindSpolyline, {});
  for (const FaceRecord& f : WallFaces()) ASSERT_EQ(AddSubrecords(*wall, kKindSpolyline, {&f.poly}), 0);
  Index* own = Member(90, kKindSpolyline, {});
  for (const FaceRecord& f : sides) ASSERT_EQ(AddSubrecords(own, kKindSpolyline, {&f.poly}), 0);
  (*wall)->next = own;
  own->prev = *wall;
  const std::vector<int> counts = {static_cast<int>(sides.size())};
  walls->AddWall(1, 0.0, *wall, &counts);
  (*wall)->next = nullptr;
  own->prev = nullptr;
  Keep(own);
  Keep(*wall);
}

TEST_F(ShapedHoleTest, Orientation) {
  EXPECT_EQ(Orient2D(FPoint(0, 0), FPoint(1, 0), FPoint(0, 1)), 1);
  EXPECT_EQ(Orient2D(FPoint(0, 0), FPoint(0, 1), FPoint(1, 0)), -1);
  // Twice the area 0.0005 lies within the tolerance.
  EXPECT_EQ(Orient2D(FPoint(0, 0), FPoint(1, 0), FPoint(0, 0.0005)), 0);
  EXPECT_EQ(Orient2D(FPoint(0, 0), FPoint(1, 0), FPoint(0, 0.0011)), 1);
}

TEST_F(ShapedHoleTest, SegmentsCrossOnlyProperly) {
  struct Case {
    FPoint a, b, c, d;
    bool cross;
  } cases[] = {
      {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true},   {{0, 0}, {2, 0}, {2, 0}, {3, 1}, false},  // touching at an end
      {{0, 0}, {2, 0}, {1, 0}, {1, 1}, false},                                            // touching inside
      {{0, 0}, {1, 0}, {5, 5}, {6, -5}, false},                                           // boxes apart
      {{0, 0}, {2, 0}, {0, 1}, {2, 1}, false},                                            // parallel
  };
  for (const Case& c : cases) EXPECT_EQ(SegmentsCross(c.a, c.b, c.c, c.d), c.cross);
}

TEST_F(ShapedHoleTest, DiamondOpeningOfAGroupFigure) {
  OpenWall walls;
  Index* wall = nullptr;
  ASSERT_NO_FATAL_FAILURE(AddWallWithOwnOpening(
      {FPoint(4500, 1500), FPoint(5000, 2000), FPoint(5500, 1500), FPoint(5000, 1000)}, &walls, &wall));
  ASSERT_TRUE(walls.UpdateOpenings(&chain_, TessellationSettings{}));

  const double hole = 500.0 * 1000.0;  // the diamond's diagonals are 1000
  EXPECT_NEAR(FillArea(wall, -kThick / 2) + hole, kLength * kHeight, 0.1);
  EXPECT_NEAR(FillArea(wall, kThick / 2) + hole, kLength * kHeight, 0.1);
  // Four side faces, their through-edge at the first vertex hidden; four
  // fill triangles on each side.
  int sideFaces = 0, triangles = 0;
  for (const WrittenFace& w : ReadWrittenFaces(wall)) {
    if (w.face.points.size() == 3) ++triangles;
    if ((w.sur & kNoEdges) == 0 && w.face.marks == std::vector<uint16_t>{33, 0, 0, 0}) ++sideFaces;
  }
  EXPECT_EQ(sideFaces, 4);
  EXPECT_EQ(triangles, 8);
  const double volume = (kLength * kHeight - hole) * kThick;
  ExpectClosedVolume(wall, volume, volume * 1e-6);
}

TEST_F(ShapedHoleTest, RoundOpeningOfACylinder) {
  const SRectangle2 box = BoxAlongX(0, kLength, -kThick / 2, kThick / 2, 0, kHeight);
  Index* wall = Member(86, kKindSrectangle2, {&box});
  OpenWall walls;
  walls.AddWall(1, 0.0, wall, nullptr);
  Keep(wall);
  const double r = 400.0;
  const SCircle2 round = CylinderAlongY(5000, 1500, r, -300, 300);
  Index* body = Member(90, kKindScircle2, {&round});
  walls.AddOpening(2, body);
  Keep(body);
  ASSERT_TRUE(walls.UpdateOpenings(&chain_, TessellationSettings{}));

  const double front = FillArea(wall, -kThick / 2);
  const double hole = kLength * kHeight - front;
  // The hole is the cylinder's chord polygon: a little less than the circle.
  const double circle = 3.14159265358979323846 * r * r;
  EXPECT_LT(hole, circle);
  EXPECT_GT(hole, circle * 0.99);
  EXPECT_NEAR(FillArea(wall, kThick / 2), front, 0.1);
  ExpectClosedVolume(wall, front * kThick, front * kThick * 1e-6);
}

TEST_F(ShapedHoleTest, CylinderOutlineAndItsRefusals) {
  FPointArray outline;
  const SCircle2 round = CylinderAlongY(0, 0, 400, -300, 300);
  // Seen along y the outline lies in x-z: take the cylinder into a frame
  // whose z is the cylinder's axis.
  SCircle2 local = round;
  for (SCircle& s : local.s) {
    std::swap(s.o[1], s.o[2]);
    std::swap(s.z[1], s.z[2]);
    std::swap(s.x[1], s.x[2]);
  }
  const int n = OpenWall::CylinderOutline(&local, TessellationSettings{}, &outline);
  ASSERT_GE(n, 4);
  EXPECT_EQ(static_cast<size_t>(n), outline.size());
  EXPECT_DOUBLE_EQ(outline.front().x, outline.back().x);
  EXPECT_DOUBLE_EQ(outline.front().y, outline.back().y);
  for (const FPoint& p : outline) EXPECT_NEAR(std::hypot(p.x, p.y), 400.0, 1e-6);
  // It never turns left.
  double twice = 0.0;
  for (size_t i = 0; i + 1 < outline.size(); ++i)
    twice += outline[i].x * outline[i + 1].y - outline[i + 1].x * outline[i].y;
  EXPECT_LT(twice, 0.0);

  // A cylinder of no radius gives no outline.
  SCircle2 none = local;
  none.s[0].r[0] = none.s[1].r[0] = 0.0;
  EXPECT_EQ(OpenWall::CylinderOutline(&none, TessellationSettings{}, &outline), 0);
}

TEST_F(ShapedHoleTest, PolygonBoxStickingOutFallsBackToARectangle) {
  // The diamond reaches 1 beyond the wall's top: the hole is cut as its
  // bounding rectangle.
  OpenWall walls;
  Index* wall = nullptr;
  ASSERT_NO_FATAL_FAILURE(AddWallWithOwnOpening(
      {FPoint(4500, 2501), FPoint(5000, 3001), FPoint(5500, 2501), FPoint(5000, 2001)}, &walls, &wall));
  ASSERT_TRUE(walls.UpdateOpenings(&chain_, TessellationSettings{}));
  for (const WrittenFace& w : ReadWrittenFaces(wall)) EXPECT_EQ(w.face.points.size(), 4u);
  const double hole = 1000.0 * 999.0;
  EXPECT_NEAR(FillArea(wall, -kThick / 2) + hole, kLength * kHeight, 0.1);
  ExpectClosedVolume(wall, (kLength * kHeight - hole) * kThick, 1e-3 * kLength * kHeight);
}

}  // namespace
