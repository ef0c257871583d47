// Walls rebuilt with holes: the faces written around rectangular openings,
// measured against the wall's face area and, as the 3D view shows them,
// against the volume of the wall less its holes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "convert_arch_elec/opening_editors.h"
#include "document/database.h"
#include "tests/convert_arch_elec/opening_test_support.h"
#include "tests/tools/mesh_oracle.h"

namespace {

using namespace openingtest;

// Wall 10000 long (x), 200 thick (y -100 .. 100), 3000 high (z).
constexpr double kLength = 10000.0;
// Count looks for the front at y = -kThick / 2 and the back at +kThick / 2. A wall built with
// another thickness would get no front or back area from it.
constexpr double kThick = 200.0;
constexpr double kHeight = 3000.0;

// The extent of one opening in the wall's own x and z. It may reach past the wall, as -500 .. 1500
// does at the left end; the depth is added by Rebuild.
struct Opening {
  double x0, x1, z0, z1;
};

// What Count found on one wall. A face that fits no group still adds to total, so comparing total
// with the sum of the groups, as 8 + 4 + 4 = 16, reveals stray faces.
struct FaceCounts {
  int total = 0;
  int tiles = 0;    // front and back pieces (drawn without edges)
  int reveals = 0;  // side faces of holes: both through-edges hidden
  double frontArea = 0.0;
  double backArea = 0.0;
  int top = 0, bottom = 0, leftEnd = 0, rightEnd = 0;
  double bottomArea = 0.0;
};

// Puts each face into the first group that fits: pieces by their flag, reveals by their edge
// marks, the rest by the plane they lie in. The order matters, since the flagged and marked faces
// never reach the plane tests.
FaceCounts Count(Index* wall) {
  FaceCounts c;
  for (const WrittenFace& w : ReadWrittenFaces(wall)) {
    ++c.total;
    const facetest::Face& f = w.face;
    // The lambda is called on the spot with 0.0, so this is a plain bool for the bottom plane and
    // not a test to call later.
    const bool allZ = [&](double z) {
      for (const Point3d& p : f.points) {
        if (std::fabs(p.z - z) > 1e-3) return false;
      }
      return true;
    }(0.0);
    // True when every corner has the value v in the chosen coordinate. The 1e-3 allowed is far
    // above the 1e-6 or so that corners move by in the rebuild.
    auto allAt = [&](auto get, double v) {
      for (const Point3d& p : f.points) {
        if (std::fabs(get(p) - v) > 1e-3) return false;
      }
      return true;
    };
    auto gx = [](const Point3d& p) { return p.x; };
    auto gz = [](const Point3d& p) { return p.z; };
    // A piece in neither face plane still counts as a tile but adds no area, so the area checks
    // would show it as missing.
    if ((w.sur & kNoEdges) != 0) {
      ++c.tiles;
      if (FaceAtY(f, -kThick / 2)) c.frontArea += facetest::FaceArea(f);
      if (FaceAtY(f, kThick / 2)) c.backArea += facetest::FaceArea(f);
      continue;
    }
    // The comparison is tied to the starting corner: the same marks beginning with 0 would not
    // match, and the face would go on to the plane tests.
    if (f.marks.size() == 4 && f.marks[0] == 33 && f.marks[1] == 0 && f.marks[2] == 33 && f.marks[3] == 0) {
      ++c.reveals;
      continue;
    }
    if (allZ) {
      ++c.bottom;
      c.bottomArea += facetest::FaceArea(f);
    } else if (allAt(gz, kHeight)) {
      ++c.top;
    } else if (allAt(gx, 0.0)) {
      ++c.leftEnd;
    } else if (allAt(gx, kLength)) {
      ++c.rightEnd;
    }
  }
  return c;
}

class WallRebuildTest : public OpeningFixture {
 protected:
  // Collects the wall and its openings (element numbers 1, then 2, 3 ...)
  // and runs the update; the wall entity afterwards.
  Index* Rebuild(const SRectangle2& wallBox, const std::vector<Opening>& openings, bool* updated = nullptr) {
    // A new editor for each call lets a test loop over several walls: the element numbers start
    // again at 1 and nothing collected for the previous wall remains.
    editor_ = std::make_unique<OpenWall>();
    Index* wall = Member(86, kKindSrectangle2, {&wallBox});
    editor_->AddWall(1, 0.0, wall, nullptr);
    Keep(wall);
    uint64_t number = 2;
    for (const Opening& o : openings) {
      // The body runs from y = -300 to 300 and so passes right through the 200 thick wall, with
      // 200 to spare on both sides.
      const SRectangle2 box = BoxAlongY(o.x0, o.x1, -300, 300, o.z0, o.z1);
      Index* body = Member(90, kKindSrectangle2, {&box});
      editor_->AddOpening(number++, body);
      Keep(body);
    }
    const bool result = editor_->UpdateOpenings(&chain_, TessellationSettings{});
    if (updated != nullptr) *updated = result;
    return wall;
  }
  static SRectangle2 PlainWall(double thickness = kThick) {
    return BoxAlongX(0, kLength, -thickness / 2, thickness / 2, 0, kHeight);
  }
  // Measures the volume twice, through the mesh check and from the written faces with their sign.
  // The tolerance is relative: for the whole wall of 6e9 it is 6000, so the expected volume must
  // be positive.
  void ExpectClosedVolume(Index* wall, double volume) {
    const meshoracle::SolidCheck check = meshoracle::CheckSolid(db_, wall);
    EXPECT_TRUE(check.closed) << meshoracle::Describe(check);
    EXPECT_NEAR(check.volume, volume, volume * 1e-6) << meshoracle::Describe(check);
    // Every face faces out of the wall: the faces as written enclose its
    // volume with a positive sign.
    EXPECT_NEAR(facetest::SignedVolume(facetest::ReadFaces(wall)), volume, volume * 1e-6);
  }

  // Made at once for the tests that add their wall and openings by hand; Rebuild replaces it.
  std::unique_ptr<OpenWall> editor_ = std::make_unique<OpenWall>();
  Database db_;
};

constexpr double kFaceArea = kLength * kHeight;
// The faces go through the wall's frame and back with the kernel's rounded
// pi: their corners move by some 1e-6.
constexpr double kAreaTolerance = 0.1;
constexpr double kVolume = kFaceArea * kThick;

TEST_F(WallRebuildTest, WindowInTheMiddleIsFramedByFourPiecesAndFourReveals) {
  Index* wall = Rebuild(PlainWall(), {{4000, 6000, 1000, 2000}});
  EXPECT_EQ(CountKind(wall, kKindSrectangle2), 0);
  const FaceCounts c = Count(wall);
  // Left, right, above and below make four pieces, once on the front and once on the back.
  EXPECT_EQ(c.tiles, 8);
  EXPECT_EQ(c.reveals, 4);
  EXPECT_EQ(c.top, 1);
  EXPECT_EQ(c.bottom, 1);
  EXPECT_EQ(c.leftEnd, 1);
  EXPECT_EQ(c.rightEnd, 1);
  EXPECT_EQ(c.total, 16);
  const double hole = 2000.0 * 1000.0;
  EXPECT_NEAR(c.frontArea + hole, kFaceArea, kAreaTolerance);
  EXPECT_NEAR(c.backArea + hole, kFaceArea, kAreaTolerance);
  EXPECT_NEAR(c.bottomArea, kLength * kThick, kAreaTolerance);
  // The hole takes 2000 * 1000 * 200 = 4e8 out of 6e9, which leaves 5.6e9.
  ExpectClosedVolume(wall, kVolume - hole * kThick);
}

TEST_F(WallRebuildTest, DoorSplitsTheBottomAndHasNoBottomReveal) {
  Index* wall = Rebuild(PlainWall(), {{4000, 6000, 0, 2100}});
  const FaceCounts c = Count(wall);
  // The door starts at z = 0, so there is no piece below it: left, right and above on two sides
  // give 6. The reveals are the two jambs and the head.
  EXPECT_EQ(c.tiles, 6);
  EXPECT_EQ(c.reveals, 3);
  EXPECT_EQ(c.bottom, 2);
  // Two strips, x 0 .. 4000 and 6000 .. 10000, together 8000 * 200.
  EXPECT_NEAR(c.bottomArea, (kLength - 2000.0) * kThick, kAreaTolerance);
  EXPECT_EQ(c.top, 1);
  const double hole = 2000.0 * 2100.0;
  EXPECT_NEAR(c.frontArea + hole, kFaceArea, kAreaTolerance);
  ExpectClosedVolume(wall, kVolume - hole * kThick);
}

TEST_F(WallRebuildTest, OpeningsSideBySideAndAtAnEnd) {
  // holeArea is the part of the openings inside the wall. The one from -500 to 1500 therefore
  // counts 1500 wide, not 2000.
  struct Case {
    const char* name;
    std::vector<Opening> openings;
    double holeArea;
    int leftEnd;
  } cases[] = {
      {"two windows", {{2000, 4000, 1000, 2000}, {6000, 8000, 500, 2500}}, 2000.0 * 1000 + 2000.0 * 2000, 1},
      {"windows one above the other",
       {{2000, 4000, 400, 1000}, {2000, 4000, 1500, 2500}},
       2000.0 * 600 + 2000.0 * 1000,
       1},
      // An opening reaching the wall's left end splits the end face.
      {"opening at the left end", {{-500, 1500, 1000, 2000}}, 1500.0 * 1000, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* wall = Rebuild(PlainWall(), c.openings);
    const FaceCounts counts = Count(wall);
    EXPECT_NEAR(counts.frontArea + c.holeArea, kFaceArea, kAreaTolerance);
    EXPECT_NEAR(counts.backArea + c.holeArea, kFaceArea, kAreaTolerance);
    // With the opening at the end, the end face remains below it (z 0 .. 1000) and above it (z
    // 2000 .. 3000), hence 2 for that case.
    EXPECT_EQ(counts.leftEnd, c.leftEnd);
    ExpectClosedVolume(wall, kVolume - c.holeArea * kThick);
  }
}

TEST_F(WallRebuildTest, NestedOpeningsCutOnlyTheOuterOne) {
  Index* wall = Rebuild(PlainWall(), {{3000, 7000, 500, 2500}, {4000, 6000, 1000, 2000}});
  const FaceCounts c = Count(wall);
  EXPECT_EQ(c.reveals, 4);
  EXPECT_EQ(c.tiles, 8);
  // The outer opening alone takes 8,000,000. Had the inner one been cut as well, its 2,000,000
  // would be missing from the front too and there would be more than four reveals.
  const double hole = 4000.0 * 2000.0;
  EXPECT_NEAR(c.frontArea + hole, kFaceArea, kAreaTolerance);
  ExpectClosedVolume(wall, kVolume - hole * kThick);
}

TEST_F(WallRebuildTest, NestedOuterCylinderBecomesRectangular) {
  const SRectangle2 wallBox = PlainWall();
  Index* wall = Member(86, kKindSrectangle2, {&wallBox});
  editor_->AddWall(1, 0.0, wall, nullptr);
  Keep(wall);
  // The circle of radius 500 about x 5000, z 1500 contains the whole small square added below,
  // which makes it the outer opening of a nested pair.
  const SCircle2 round = CylinderAlongY(5000, 1500, 500, -300, 300);
  Index* outer = Member(90, kKindScircle2, {&round});
  editor_->AddOpening(2, outer);
  Keep(outer);
  const SRectangle2 small = BoxAlongY(4900, 5100, -300, 300, 1400, 1600);
  Index* inner = Member(90, kKindSrectangle2, {&small});
  editor_->AddOpening(3, inner);
  Keep(inner);
  ASSERT_TRUE(editor_->UpdateOpenings(&chain_, TessellationSettings{}));

  const FaceCounts c = Count(wall);
  EXPECT_EQ(c.reveals, 4);
  for (const WrittenFace& w : ReadWrittenFaces(wall)) EXPECT_EQ(w.face.points.size(), 4u);
  // The hole is the square around the circle, 1,000,000; the circle itself would take about
  // 785,398.
  const double hole = 1000.0 * 1000.0;
  EXPECT_NEAR(c.frontArea + hole, kFaceArea, kAreaTolerance);
  ExpectClosedVolume(wall, kVolume - hole * kThick);
}

TEST_F(WallRebuildTest, RefusedWallsKeepTheirFaces) {
  struct Case {
    const char* name;
    double thickness;
    Opening opening;
  } cases[] = {
      {"opening covering the whole face", kThick, {-100, kLength + 100, -100, kHeight + 100}},
      {"wall thinner than 0.1", 0.08, {4000, 6000, 1000, 2000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool updated = false;
    Index* wall = Rebuild(PlainWall(c.thickness), {c.opening}, &updated);
    // The update reports success although the wall was left alone, so its result does not tell
    // whether a hole was cut.
    EXPECT_TRUE(updated);
    EXPECT_EQ(CountKind(wall, kKindSrectangle2), 1);
    EXPECT_EQ(CountKind(wall, kKindSpolyline), 0);
    const SRectangle2 box = facetest::ReadBoxes(wall).front();
    // The kind counts alone would accept a changed box; these values show that it still has the
    // given length and thickness.
    EXPECT_DOUBLE_EQ(box.s[1].o[0], kLength);
    EXPECT_DOUBLE_EQ(box.s[0].r[0], c.thickness);
  }
}

TEST_F(WallRebuildTest, SlantedEndKeepsItsAngle) {
  // In plan the back face (y = 100) starts 200 further along than the
  // front face: the left end is cut at 45 degrees.
  const double y0 = -kThick / 2, y1 = kThick / 2;
  // All six outlines turn the same way: by the right-hand rule their normals point into the wall.
  // The bottom, for one, goes along x and then along y, which gives +z.
  const FaceRecord faces[] = {
      FaceRecord({{0, y0, 0}, {kLength, y0, 0}, {kLength, y1, 0}, {200, y1, 0}}),
      FaceRecord({{0, y0, kHeight}, {200, y1, kHeight}, {kLength, y1, kHeight}, {kLength, y0, kHeight}}),
      FaceRecord({{0, y0, 0}, {0, y0, kHeight}, {kLength, y0, kHeight}, {kLength, y0, 0}}),
      FaceRecord({{200, y1, 0}, {kLength, y1, 0}, {kLength, y1, kHeight}, {200, y1, kHeight}}),
      FaceRecord({{0, y0, 0}, {200, y1, 0}, {200, y1, kHeight}, {0, y0, kHeight}}),
      FaceRecord({{kLength, y0, 0}, {kLength, y0, kHeight}, {kLength, y1, kHeight}, {kLength, y1, 0}}),
  };
  // The wall starts without a box and gets its faces one by one, because a box cannot have a
  // slanted end.
  Index* wall = Member(86, kKindSpolyline, {});
  for (const FaceRecord& f : faces) ASSERT_EQ(AddSubrecords(wall, kKindSpolyline, {&f.poly}), 0);
  editor_->AddWall(1, 0.0, wall, nullptr);
  Keep(wall);
  const SRectangle2 window = BoxAlongY(4000, 6000, -300, 300, 1000, 2000);
  Index* body = Member(90, kKindSrectangle2, {&window});
  editor_->AddOpening(2, body);
  Keep(body);
  ASSERT_TRUE(editor_->UpdateOpenings(&chain_, TessellationSettings{}));

  // The key 1 is the number given to AddWall above. The cast is unchecked and holds because that
  // element was added as a wall.
  const auto* record = static_cast<const OpenWall::WallData*>(editor_->Boards().at(1).get());
  EXPECT_NEAR(record->leftOffset, 200.0, 1e-6);
  EXPECT_DOUBLE_EQ(record->rightOffset, 0.0);
  const FaceCounts c = Count(wall);
  const double hole = 2000.0 * 1000.0;
  EXPECT_NEAR(c.frontArea + hole, kFaceArea, kAreaTolerance);
  // The back is 200 shorter than the front: 9800 * 3000 less the window's 2,000,000 leaves
  // 27,400,000.
  EXPECT_NEAR(c.backArea + hole, (kLength - 200.0) * kHeight, kAreaTolerance);
  // The plan is a trapezoid with a mean length of 9900, so the volume is (29,700,000 - 2,000,000)
  // * 200 = 5.54e9.
  ExpectClosedVolume(wall, ((kLength + kLength - 200.0) / 2 * kHeight - hole) * kThick);
}

TEST_F(WallRebuildTest, TilingAroundBoxes) {
  OpeningBox wallBox;
  wallBox.left = 0;
  wallBox.right = 100;
  wallBox.bottom = 0;
  wallBox.top = 50;
  wallBox.near = 0;
  wallBox.far = 10;
  // The arguments go left, top, right, bottom: box(40, 30, 60, 10) spans 40 .. 60 across and 10 ..
  // 30 in height.
  auto box = [](double l, double t, double r, double b) {
    OpeningBox o;
    o.left = l;
    o.top = t;
    o.right = r;
    o.bottom = b;
    return o;
  };
  auto area = [](const std::vector<OpeningBox>& pieces) {
    double a = 0.0;
    for (const OpeningBox& p : pieces) a += (p.right - p.left) * (p.top - p.bottom);
    return a;
  };
  // One box: left, right, above, below.
  std::vector<OpeningBox> one = {box(40, 30, 60, 10)};
  // TileWallFace changes the boxes it is given, so every call here gets a vector of its own.
  const std::vector<OpeningBox> pieces = OpenWall::TileWallFace(&one, wallBox);
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_DOUBLE_EQ(pieces[0].right, 40);
  EXPECT_DOUBLE_EQ(pieces[1].left, 60);
  EXPECT_DOUBLE_EQ(pieces[2].bottom, 30);
  EXPECT_DOUBLE_EQ(pieces[3].top, 10);
  // The pieces are 2000 left, 2000 right, 400 above and 200 below; with the box's 400 they fill
  // the 5000 of the face.
  EXPECT_DOUBLE_EQ(area(pieces) + 20 * 20, 100 * 50);
  // The box became its cell: the whole face.
  EXPECT_DOUBLE_EQ(one[0].left, 0);
  EXPECT_DOUBLE_EQ(one[0].top, 50);

  // A box whose right equals the next one's left is that box's left
  // neighbour whatever its height: no sliver between them.
  std::vector<OpeningBox> touching = {box(20, 30, 40, 10), box(40, 45, 60, 5)};
  EXPECT_DOUBLE_EQ(area(OpenWall::TileWallFace(&touching, wallBox)) + 20 * 20 + 20 * 40, 100 * 50);

  // Pieces of 0.1 or less are dropped; so is everything of a thin wall.
  std::vector<OpeningBox> nearEdge = {box(0.05, 30, 60, 10)};
  // The box leaves a strip 0.05 wide at the left, which must not come back as a piece.
  for (const OpeningBox& p : OpenWall::TileWallFace(&nearEdge, wallBox)) EXPECT_GT(p.right - p.left, 0.1);
  OpeningBox thin = wallBox;
  // The depth is exactly 0.1, the limit itself, and that already counts as thin.
  thin.far = 0.1;
  std::vector<OpeningBox> inThin = {box(40, 30, 60, 10)};
  EXPECT_TRUE(OpenWall::TileWallFace(&inThin, thin).empty());
}

}  // namespace
