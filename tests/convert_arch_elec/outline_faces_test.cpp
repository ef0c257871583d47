// Surfaces of outlines of any shape by the recursive star fan: convex and
// concave outlines covered exactly once (their area) and closed when capped
// and sided, the depth limit, and flat surfaces of outlines in any plane.
#include "convert_arch_elec/outline_faces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "convert_arch_elec/face_builders.h"
#include "convert_arch_elec/layer_reset.h"
#include "face_test_support.h"
#include "geometry/vector.h"

namespace {

using facetest::EntityHolder;
using facetest::Face;
using facetest::ReadFaces;
using facetest::ShoelaceArea;
using facetest::Translation;

const FPointArray kOutlineFacesSquare = {{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {0, 1000, 0}};
// Fanned from inside its lower arm, the upright arm is a pocket of four.
const FPointArray kL = {{0, 0, 0}, {1000, 0, 0}, {1000, 100, 0}, {100, 100, 0}, {100, 1000, 0}, {0, 1000, 0}};
// A square with a notch cut from its top: one corner left of the notch is
// a pocket of exactly three points.
const FPointArray kDart = {{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {500, 200, 0}, {0, 1000, 0}};
// A comb: several teeth, several pockets.
const FPointArray kComb = {{0, 0, 0},      {3000, 0, 0},   {3000, 2000, 0}, {2600, 2000, 0},
                           {2600, 500, 0}, {2200, 500, 0}, {2200, 2000, 0}, {1800, 2000, 0},
                           {1800, 500, 0}, {1200, 500, 0}, {1200, 2000, 0}, {800, 2000, 0},
                           {800, 500, 0},  {400, 500, 0},  {400, 2000, 0},  {0, 2000, 0}};

double TotalArea(const std::vector<Face>& faces) {
  double area = 0.0;
  for (const Face& f : faces) area += facetest::FaceArea(f);
  return area;
}

class OutlineFacesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetConvertArchElecLayer(); }
  void TearDown() override { ResetConvertArchElecLayer(); }
};

struct Shape {
  std::string name;
  FPointArray outline;
};
const std::vector<Shape> kShapes = {{"square", kOutlineFacesSquare},
                                    {"L", kL},
                                    {"L clockwise", FPointArray(kL.rbegin(), kL.rend())},
                                    {"dart", kDart},
                                    {"comb", kComb},
                                    {"comb clockwise", FPointArray(kComb.rbegin(), kComb.rend())}};

TEST_F(OutlineFacesTest, CapsAtTwoHeightsCoverTheOutlineOnceEach) {
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(s.name);
    EntityHolder h;
    ASSERT_EQ(BuildCapFacesAtHeights(0, -150, 50, s.outline, h.e), 1);
    const std::vector<Face> faces = ReadFaces(h.e);
    double area[2] = {0, 0};
    for (const Face& f : faces) {
      ASSERT_EQ(f.points.size(), 3u);
      const double z = f.points[0].z;
      ASSERT_TRUE(z == -150.0 || z == 50.0);
      for (const Point3d& p : f.points) EXPECT_EQ(p.z, z);
      area[z == 50.0 ? 1 : 0] += facetest::FaceArea(f);
    }
    EXPECT_NEAR(area[0], ShoelaceArea(s.outline), 1e-6);
    EXPECT_NEAR(area[1], ShoelaceArea(s.outline), 1e-6);
  }
}

TEST_F(OutlineFacesTest, TransformedCapsWithSlantedSidesAreClosed) {
  const Matrix4d shift = Translation(250, 120, 3000);
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(s.name);
    EntityHolder h;
    ASSERT_EQ(BuildCapFacesByTransform(0, s.outline, shift, h.e), 1);
    const std::vector<Face> caps = ReadFaces(h.e);
    EXPECT_NEAR(TotalArea(caps), 2 * ShoelaceArea(s.outline), 1e-6);
    ASSERT_EQ(BuildExtrusionSideFaces(s.outline, shift, h.e, -1), 0);
    facetest::ExpectClosed(ReadFaces(h.e));
  }
}

TEST_F(OutlineFacesTest, PocketsAreWrittenAsTrianglesOrByRecursion) {
  // The dart: a fan over the four visible vertices and the corner pocket as
  // one triangle; the L: a fan over four and the pocket's own fan of four.
  const std::vector<std::pair<std::string, std::pair<FPointArray, size_t>>> cases = {
      {"dart", {kDart, 5}}, {"L", {kL, 8}}, {"square", {kOutlineFacesSquare, 4}}};
  for (const auto& [name, c] : cases) {
    SCOPED_TRACE(name);
    EntityHolder h;
    ASSERT_EQ(BuildOutlineFanFaces(0, c.first, c.first, UnitMatrix, h.e), 1);
    const std::vector<Face> faces = ReadFaces(h.e);
    EXPECT_EQ(faces.size(), c.second);
    EXPECT_NEAR(TotalArea(faces), ShoelaceArea(c.first), 1e-6);
  }
}

TEST_F(OutlineFacesTest, OutlineFanDrawsExactlyTheOutlinesOwnEdges) {
  FPointArray raised = kComb;
  for (FPoint& p : raised) p.z = 2400;
  for (const FPointArray& outline : {kOutlineFacesSquare, kL, raised}) {
    EntityHolder h;
    ASSERT_EQ(BuildOutlineFanFaces(0, outline, outline, UnitMatrix, h.e), 1);
    const std::vector<Face> faces = ReadFaces(h.e);
    // Every fan centre sits at the outline's height.
    for (const Face& f : faces) {
      for (const Point3d& p : f.points) EXPECT_EQ(p.z, outline[0].z);
    }
    // The pockets' triangles draw nothing, so an outline edge that closes a
    // three-point pocket is drawn only where a fan holds it.
    EXPECT_EQ(facetest::DrawnEdges(faces), facetest::OutlineEdges(outline));
  }
}

TEST_F(OutlineFacesTest, NoLevelBeyondTheThirtySecondIsBuilt) {
  const std::vector<std::pair<std::string, std::function<int(int, Index*)>>> builders = {
      {"by transform", [](int d, Index* e) { return BuildCapFacesByTransform(d, kOutlineFacesSquare, UnitMatrix, e); }},
      {"at heights", [](int d, Index* e) { return BuildCapFacesAtHeights(d, 0, 1, kOutlineFacesSquare, e); }},
      {"outline fan",
       [](int d, Index* e) {
         return BuildOutlineFanFaces(d, kOutlineFacesSquare, kOutlineFacesSquare, UnitMatrix, e);
       }},
  };
  for (const auto& [name, build] : builders) {
    SCOPED_TRACE(name);
    EntityHolder last, beyond;
    EXPECT_EQ(build(31, last.e), 1);  // the 32nd level
    EXPECT_FALSE(ReadFaces(last.e).empty());
    EXPECT_EQ(build(32, beyond.e), 0);
    EXPECT_TRUE(ReadFaces(beyond.e).empty());
  }
  // A pocket one level down from the last allowed level fails the call.
  EntityHolder h;
  EXPECT_EQ(BuildOutlineFanFaces(31, kL, kL, UnitMatrix, h.e), 0);
  EntityHolder ok;
  EXPECT_EQ(BuildOutlineFanFaces(30, kL, kL, UnitMatrix, ok.e), 1);
}

TEST_F(OutlineFacesTest, AnOutlineWithoutInsideFails) {
  const FPointArray line = {{0, 0, 0}, {500, 0, 0}, {1000, 0, 0}, {1500, 0, 0}};
  EntityHolder h;
  EXPECT_EQ(BuildCapFacesAtHeights(0, 0, 100, line, h.e), 0);
  EXPECT_EQ(BuildOutlineFanFaces(0, line, line, UnitMatrix, h.e), 0);
  EXPECT_TRUE(ReadFaces(h.e).empty());
}

TEST_F(OutlineFacesTest, PlanarOutlineOfThreeOrFourPointsIsOneFaceWithEveryEdgeDrawn) {
  for (size_t n : {3u, 4u}) {
    FPointArray outline(kOutlineFacesSquare.begin(), kOutlineFacesSquare.begin() + n);
    for (FPoint& p : outline) p.z = 0.5 * p.x;  // any plane
    const FPointArray given = outline;
    EntityHolder h;
    ASSERT_EQ(BuildPlanarOutlineFaces(&outline, h.e), 1);
    const std::vector<Face> faces = ReadFaces(h.e);
    ASSERT_EQ(faces.size(), 1u);
    ASSERT_EQ(faces[0].points.size(), n);
    EXPECT_EQ(faces[0].closed, 1u);
    for (size_t i = 0; i < n; ++i) {
      EXPECT_EQ(faces[0].marks[i], kFaceEdge);
      EXPECT_EQ(faces[0].pens[i], 1);
      EXPECT_EQ(faces[0].points[i].x, given[i].x);
      EXPECT_EQ(faces[0].points[i].z, given[i].z);
    }
  }
}

TEST_F(OutlineFacesTest, PlanarOutlineWithoutAPlaneWritesNothing) {
  const std::vector<std::pair<std::string, FPointArray>> cases = {
      {"two points", {{0, 0, 0}, {1, 0, 0}}},
      {"five on a line", {{0, 0, 0}, {100, 100, 100}, {200, 200, 200}, {300, 300, 300}, {-50, -50, -50}}},
  };
  for (const auto& [name, outline] : cases) {
    SCOPED_TRACE(name);
    FPointArray copy = outline;
    EntityHolder h;
    EXPECT_EQ(BuildPlanarOutlineFaces(&copy, h.e), 0);
    EXPECT_TRUE(ReadFaces(h.e).empty());
  }
}

TEST_F(OutlineFacesTest, LevelPlanarOutlineDrawsItsOwnEdges) {
  const FPointArray hexagon = {{0, 0, 300},       {1000, 0, 300}, {1500, 800, 300},
                               {1000, 1600, 300}, {0, 1600, 300}, {-500, 800, 300}};
  FPointArray outline = hexagon;
  EntityHolder h;
  ASSERT_EQ(BuildPlanarOutlineFaces(&outline, h.e), 1);
  const std::vector<Face> faces = ReadFaces(h.e);
  EXPECT_EQ(faces.size(), 6u);
  EXPECT_NEAR(TotalArea(faces), ShoelaceArea(hexagon), 1e-6);
  EXPECT_EQ(facetest::DrawnEdges(faces), facetest::OutlineEdges(hexagon));
}

TEST_F(OutlineFacesTest, TiltedPlanarOutlineIsLaidFlatAndItsFacesStayInItsPlane) {
  // The L turned 35 degrees about x and 20 about z, then moved.
  const double a = 35.0 * kPi / 180.0, b = 20.0 * kPi / 180.0;
  FPointArray tilted;
  for (const FPoint& p : kL) {
    const double y1 = p.y * std::cos(a), z1 = p.y * std::sin(a);
    tilted.push_back(
        FPoint(p.x * std::cos(b) - y1 * std::sin(b) + 100, p.x * std::sin(b) + y1 * std::cos(b) - 40, z1 + 900));
  }
  const double normal[3] = {std::sin(a) * std::sin(b), -std::sin(a) * std::cos(b), std::cos(a)};
  auto offset = [&](double x, double y, double z) {
    return (x - tilted[0].x) * normal[0] + (y - tilted[0].y) * normal[1] + (z - tilted[0].z) * normal[2];
  };
  FPointArray outline = tilted;
  EntityHolder h;
  ASSERT_EQ(BuildPlanarOutlineFaces(&outline, h.e), 1);
  // The caller's points now lie level, the same shape.
  for (const FPoint& p : outline) EXPECT_NEAR(p.z, outline[0].z, 1e-6);
  EXPECT_NEAR(ShoelaceArea(outline), ShoelaceArea(kL), 1e-3);
  // The faces lie in the outline's own plane and cover it once.
  const std::vector<Face> faces = ReadFaces(h.e);
  ASSERT_FALSE(faces.empty());
  for (const Face& f : faces) {
    for (const Point3d& p : f.points) EXPECT_NEAR(offset(p.x, p.y, p.z), 0.0, 1e-6);
  }
  EXPECT_NEAR(TotalArea(faces), ShoelaceArea(kL), 1e-3);
}

}  // namespace
