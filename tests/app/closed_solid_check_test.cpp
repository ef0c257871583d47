// The test's own VRML face-set reader and closed-solid check, on small
// files written by hand: a unit cube closes with volume 1, and each way a
// surface can go wrong is told apart.
#include "tests/app/closed_solid_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using closedsolid::FaceSet;
using closedsolid::Polygon;

// The eight corners of the unit cube, corner i at (i & 1, i >> 1 & 1, i >> 2 & 1).
const char* kCorners = "point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0, 0 0 1, 1 0 1, 0 1 1, 1 1 1 ]";

// One IndexedFaceSet of the cube's corners with the given faces.
std::string FaceSetText(const std::string& faces) {
  return std::string("Shape {\n\tgeometry IndexedFaceSet {\n\t\tcoord Coordinate {\n\t\t\t") + kCorners +
         "\n\t\t}\n\t\tcoordIndex [ " + faces + " ]\n\t}\n}\n";
}

// The six faces of the cube, each turning counter-clockwise seen from outside.
const char* kBottom = "0 2 3 1 -1";
const char* kTop = "4 5 7 6 -1";
const char* kFront = "0 1 5 4 -1";
const char* kBack = "2 6 7 3 -1";
const char* kLeft = "0 4 6 2 -1";
const char* kRight = "1 3 7 5 -1";

closedsolid::SolidCheck Check(const std::string& text) {
  const std::vector<FaceSet> sets = closedsolid::ReadFaceSets(text);
  std::vector<const Polygon*> faces;
  for (const FaceSet& s : sets)
    for (const Polygon& f : s) faces.push_back(&f);
  return closedsolid::CheckSolid(faces, 1e-6);
}

TEST(ClosedSolidCheckTest, CubesRightAndWrong) {
  const std::string sides = std::string(kFront) + " " + kBack + " " + kLeft + " " + kRight;
  struct Case {
    const char* what;
    std::string text;
    size_t open, turned, overused;
    double volume;
  };
  const Case cases[] = {
      {"closed, one face set", FaceSetText(std::string(kBottom) + " " + kTop + " " + sides), 0, 0, 0, 1.0},
      {"closed, a face set per face (as the export writes)",
       FaceSetText(kBottom) + FaceSetText(kTop) + FaceSetText(kFront) + FaceSetText(kBack) + FaceSetText(kLeft) +
           FaceSetText(kRight),
       0, 0, 0, 1.0},
      // The top turned in: its four edges run the same way as the sides'.
      {"top faces in", FaceSetText(std::string(kBottom) + " 4 6 7 5 -1 " + sides), 0, 4, 0, 1.0},
      {"no top", FaceSetText(std::string(kBottom) + " " + sides), 4, 0, 0, 1.0},
      {"the bottom twice", FaceSetText(std::string(kBottom) + " " + kBottom + " " + kTop + " " + sides), 0, 0, 4, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const closedsolid::SolidCheck check = Check(c.text);
    EXPECT_EQ(check.openEdges, c.open);
    EXPECT_EQ(check.turnedEdges, c.turned);
    EXPECT_EQ(check.overusedEdges, c.overused);
    EXPECT_EQ(check.Closed(), c.open + c.turned + c.overused == 0);
    if (check.Closed()) {
      EXPECT_NEAR(check.volume, c.volume, 1e-12);
    }
  }
  // A face turned in counts against the volume: the top's share of the
  // divergence sum (a third, from the corner at the origin) changes sign.
  EXPECT_NEAR(Check(FaceSetText(std::string(kBottom) + " 4 6 7 5 -1 " + sides)).volume, 1.0 / 3.0, 1e-12);
}

// A face tiled into pieces along a neighbour's whole edge still closes: the
// neighbour's edge is split where the pieces' corners lie on it.
TEST(ClosedSolidCheckTest, TiledFaceMeetsItsNeighboursEdgeForEdge) {
  const std::string text =
      "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0, 0 0 1, 1 0 1, "
      "0 1 1, 1 1 1, 0.5 0 0, 0.5 1 0 ] }\n"
      "coordIndex [ 0 2 9 8 -1 8 9 3 1 -1 4 5 7 6 -1 0 1 5 4 -1 2 6 7 3 -1 0 4 6 2 -1 1 3 7 5 -1 ] } }\n";
  const closedsolid::SolidCheck check = Check(text);
  EXPECT_TRUE(check.Closed()) << check.openEdges << " open, " << check.turnedEdges << " turned";
  EXPECT_NEAR(check.volume, 1.0, 1e-12);
}

TEST(ClosedSolidCheckTest, AFaceSetNamingAMissingPointIsBroken) {
  size_t broken = 0;
  const std::vector<FaceSet> sets =
      closedsolid::ReadFaceSets(FaceSetText(kBottom) + FaceSetText("0 1 8 -1") + FaceSetText(kTop), &broken);
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(broken, 1u);
  EXPECT_EQ(sets[0].size(), 1u);
  EXPECT_TRUE(sets[1].empty());
  EXPECT_EQ(sets[2].size(), 1u);
  EXPECT_EQ(sets[2][0].size(), 4u);
}

}  // namespace
