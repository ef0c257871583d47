// The flat faces and upright panels of architecture members: what each
// builder writes, which edges it draws, and that caps and slanted sides
// together close a prism.
#include "convert_arch_elec/face_builders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "convert_arch_elec/layer_reset.h"
#include "convert_arch_elec/outline_faces.h"
#include "face_test_support.h"
#include "geometry/vector.h"
#include "store/status.h"

namespace {

using facetest::EntityHolder;
using facetest::Face;
using facetest::ReadFaces;
using facetest::ReadPanels;
using facetest::Translation;

// The three corners have different heights, so a builder that replaces the height can be told from
// one that shifts it.
const FPointArray kTriangle = {{0, 0, 10}, {1000, 0, 20}, {0, 500, 30}};
const FPointArray kSquare = {{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {0, 1000, 0}};

void ExpectPoint(const Point3d& p, double x, double y, double z) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
  EXPECT_NEAR(p.z, z, 1e-9);
}

// Every face a closed triangle of pen-1 vertices with a plain header.
void ExpectWellFormed(const std::vector<Face>& faces) {
  // An empty list passes this loop, so a test that expects faces has to check their number itself.
  for (const Face& f : faces) {
    EXPECT_EQ(f.closed, 1u);
    EXPECT_TRUE(f.plainHeader);
    // A fatal failure here ends only this helper and not the test that called it.
    ASSERT_EQ(f.points.size(), 3u);
    for (int16_t pen : f.pens) EXPECT_EQ(pen, 1);
  }
}

// Tests that build once use the entity in holder_. Tests that loop over cases make a holder for
// each case, because the builders append and faces of earlier cases would otherwise be read back
// too.
class FaceBuildersTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetConvertArchElecLayer(); }
  void TearDown() override { ResetConvertArchElecLayer(); }
  EntityHolder holder_;
  Index* e() { return holder_.e; }
};

// The caps of a member face out of it, away from each other: the triangle
// as given faces up (its corners turn counter-clockwise seen from above), so
// the lower cap takes its corners the other way round.
TEST_F(FaceBuildersTest, SingleTrianglesAreWrittenAsGivenTransformedOrAtHeights) {
  const Matrix4d move = Translation(100, 200, 300);
  struct Case {
    std::string name;
    std::function<DbStatus(Index*)> build;
    std::vector<std::vector<double>> zOffsetsOrHeights;  // per face: {dx, dy, dz} or {z}
    std::vector<bool> turned;                            // per face: corners in the other order
  };
  // Faces come out in the order of the arguments, but the turning follows the height: with (-50,
  // 2500) the first face is turned, with (2500, -50) the second. The lower cap faces down in both
  // calls.
  const std::vector<Case> cases = {
      {"transformed", [&](Index* e) { return AddTriangleFace(kTriangle, move, e); }, {{100, 200, 300}}, {false}},
      {"as given then transformed",
       [&](Index* e) { return AddTriangleFaceAndCopy(kTriangle, move, e); },
       {{0, 0, 0}, {100, 200, 300}},
       {true, false}},
      {"at two heights",
       [&](Index* e) { return AddTriangleFacesAtHeights(-50, 2500, kTriangle, e); },
       {{-50}, {2500}},
       {true, false}},
      {"at two heights, the upper first",
       [&](Index* e) { return AddTriangleFacesAtHeights(2500, -50, kTriangle, e); },
       {{2500}, {-50}},
       {false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EntityHolder h;
    ASSERT_EQ(c.build(h.e), 0);
    const std::vector<Face> faces = ReadFaces(h.e);
    ExpectWellFormed(faces);
    // There is one expected entry for each face, so this also keeps the indexing below in range.
    ASSERT_EQ(faces.size(), c.zOffsetsOrHeights.size());
    for (size_t f = 0; f < faces.size(); ++f) {
      const std::vector<double>& v = c.zOffsetsOrHeights[f];
      for (int k = 0; k < 3; ++k) {
        // A turned face keeps its first corner and swaps the other two: k = 0, 1, 2 reads corners
        // 0, 2, 1.
        const int i = c.turned[f] ? (3 - k) % 3 : k;
        EXPECT_EQ(faces[f].marks[k], kFaceNoEdge);
        // One number is an absolute height that replaces the corner's own 10, 20 or 30. Three
        // numbers are a shift added to the corner.
        if (v.size() == 1) {
          ExpectPoint(faces[f].points[k], kTriangle[i].x, kTriangle[i].y, v[0]);
        } else {
          ExpectPoint(faces[f].points[k], kTriangle[i].x + v[0], kTriangle[i].y + v[1], kTriangle[i].z + v[2]);
        }
      }
    }
  }
  // A triangle needs three points.
  ASSERT_EQ(AddTriangleFace(FPointArray{{0, 0, 0}, {1, 0, 0}}, move, e()), 0);
  EXPECT_TRUE(ReadFaces(e()).empty());
}

TEST_F(FaceBuildersTest, FanAndCopyPutsTheApexAtEachEdgesHeightAndCopiesEveryTriangle) {
  // Every corner has its own height, which makes it visible where the apex takes its height from.
  // The -7 given with the apex must not show up anywhere.
  const FPointArray sloped = {{0, 0, 0}, {1000, 0, 100}, {1000, 1000, 200}, {0, 1000, 300}};
  const Matrix4d up = Translation(0, 0, 3000);
  ASSERT_EQ(AddFanFacesAndCopy(FPoint(500, 500, -7), sloped, up, e()), 0);
  const std::vector<Face> faces = ReadFaces(e());
  ExpectWellFormed(faces);
  ASSERT_EQ(faces.size(), 8u);
  // The outline runs counter-clockwise: the copy 3000 above keeps its
  // triangles' order and faces up, the fan as given faces down.
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Each outline edge yields its plain triangle and then the copy, so edge i owns faces 2i and
    // 2i + 1.
    const Face& plain = faces[2 * i];
    const Face& copy = faces[2 * i + 1];
    // The apex takes the height of the edge's first corner. For edge 1, from (1000, 0, 100) to
    // (1000, 1000, 200), it lies at (500, 500, 100), so neighbouring triangles of a sloped outline
    // do not share one apex point.
    ExpectPoint(plain.points[0], 500, 500, sloped[i].z);
    ExpectPoint(plain.points[2], sloped[i].x, sloped[i].y, sloped[i].z);
    ExpectPoint(plain.points[1], sloped[(i + 1) % 4].x, sloped[(i + 1) % 4].y, sloped[(i + 1) % 4].z);
    for (int k = 0; k < 3; ++k) {
      // The copy swaps corners 1 and 2 (k = 0, 1, 2 gives j = 0, 2, 1). It runs the opposite way
      // to the plain triangle, so the two face away from each other.
      const int j = k == 0 ? 0 : 3 - k;
      ExpectPoint(copy.points[k], plain.points[j].x, plain.points[j].y, plain.points[j].z + 3000);
      EXPECT_EQ(plain.marks[k], kFaceNoEdge);
      EXPECT_EQ(copy.marks[k], kFaceNoEdge);
    }
  }
}

TEST_F(FaceBuildersTest, TopAndBottomFansCoverTheOutlineAtBothHeights) {
  // The apex is off centre and its height of 55 is unused. Its distances to the four sides are
  // 300, 600, 700 and 400, so the triangles add up to 1000 * 2000 / 2 = 1e6, the whole square.
  ASSERT_EQ(BuildTopBottomFaces(0, 2800, FPoint(400, 300, 55), kSquare, e()), 0);
  const std::vector<Face> faces = ReadFaces(e());
  ExpectWellFormed(faces);
  ASSERT_EQ(faces.size(), 8u);
  double area[2] = {0, 0};
  for (size_t f = 0; f < faces.size(); ++f) {
    // Bottom and top triangles alternate, starting with the first height given, so an even index
    // means the bottom.
    const double z = f % 2 == 0 ? 0.0 : 2800.0;
    for (const Point3d& p : faces[f].points) EXPECT_DOUBLE_EQ(p.z, z);
    area[f % 2] += facetest::FaceArea(faces[f]);
  }
  EXPECT_NEAR(area[0], 1e6, 1e-6);
  EXPECT_NEAR(area[1], 1e6, 1e-6);
}

TEST_F(FaceBuildersTest, FanWithEdgesDrawsOnlyOutlineEdgesMatchingTheEdgeOutline) {
  // Points 1 and 2 are equal. The edge between them has no length and must give no triangle, so
  // five points still make four faces.
  const FPointArray withRepeat = {{0, 0, 0}, {1000, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {0, 1000, 0}};
  FPointArray reversed(kSquare.rbegin(), kSquare.rend());
  FPointArray moved = kSquare;
  for (FPoint& p : moved) p.z += 100;
  struct Case {
    std::string name;
    FPointArray outline;
    FPointArray edges;
    Matrix4d transform;
    size_t faces;
    size_t drawn;  // all of them the outline's own edges, each once
  };
  // An edge is drawn only if the edge outline has the same edge in the same direction, at the
  // place where the transform has put it. That is why the reversed outline draws nothing, and why
  // a shift of 100 needs the moved square to match.
  const std::vector<Case> cases = {
      {"same outline", kSquare, kSquare, UnitMatrix, 4, 4},
      {"repeated point gives no face", withRepeat, withRepeat, UnitMatrix, 4, 4},
      {"edge outline the other way round", kSquare, reversed, UnitMatrix, 4, 0},
      {"compared after the transform", kSquare, kSquare, Translation(0, 0, 100), 4, 0},
      {"edge outline where the transform puts it", kSquare, moved, Translation(0, 0, 100), 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EntityHolder h;
    ASSERT_EQ(AddFanFacesWithEdges(FPoint(500, 500, 0), c.outline, c.edges, c.transform, h.e), 0);
    const std::vector<Face> faces = ReadFaces(h.e);
    ExpectWellFormed(faces);
    EXPECT_EQ(faces.size(), c.faces);
    for (const Face& f : faces) {
      // Mark k belongs to the edge from point k to the next one. Point 0 is the apex, so marks 0
      // and 2 are the spokes and only mark 1 can be an outline edge.
      EXPECT_EQ(f.marks[0], kFaceNoEdge);  // apex to outline: inner edge
      EXPECT_EQ(f.marks[2], kFaceNoEdge);
    }
    const auto drawn = facetest::DrawnEdges(faces);
    EXPECT_EQ(drawn.size(), c.drawn);
    if (c.drawn != 0) {
      // Element [3][2] holds the shift in z. It is nonzero only for the cases moved up by 100,
      // whose drawn edges must lie on the moved square.
      FPointArray expected = c.transform.m[3][2] != 0.0 ? moved : kSquare;
      EXPECT_EQ(drawn, facetest::OutlineEdges(expected));
    }
  }
}

// Panels face out of the member whichever way its outline runs, upright
// between two heights or along an upright extrusion.
TEST_F(FaceBuildersTest, SidePanelsFaceOutOfTheOutlineEitherWay) {
  const FPointArray anticlockwise = {{0, 0, 0}, {3000, 0, 0}, {3000, 4000, 0}, {0, 4000, 0}};
  const FPointArray clockwise(anticlockwise.rbegin(), anticlockwise.rend());
  const double cx = 1500, cy = 2000;  // the middle of the outline
  // Reversing the outline swaps the start and end of every edge. A normal taken from the edge
  // direction alone would then point inwards, which the check below would catch.
  for (const FPointArray* outline : {&anticlockwise, &clockwise}) {
    for (bool extruded : {false, true}) {
      SCOPED_TRACE(std::string(outline == &clockwise ? "clockwise" : "counter-clockwise") +
                   (extruded ? ", extruded" : ", between heights"));
      EntityHolder h;
      ASSERT_EQ(extruded ? BuildExtrusionSideFaces(*outline, Translation(0, 0, -300), h.e, -1)
                         : BuildSideFaces(3000, 200, *outline, h.e),
                0);
      const std::vector<SRectangle> panels = ReadPanels(h.e);
      ASSERT_EQ(panels.size(), 4u);
      // The product compares the panel's normal with the way from the middle to the panel's
      // centre, in plan only. The panel along y = 0 has its centre at (1500, 0), an offset of (0,
      // -2000), so its normal needs a negative y.
      for (const SRectangle& r : panels) EXPECT_GT(r.z[0] * (r.o[0] - cx) + r.z[1] * (r.o[1] - cy), 0);
    }
  }
}

TEST_F(FaceBuildersTest, SidePanelsStandUprightAlongEveryEdge) {
  // Counter-clockwise in plan, so the normals point outwards.
  const FPointArray outline = {{0, 0, 500}, {3000, 0, 500}, {3000, 4000, 500}};
  // The outline's own height of 500 plays no part: the panels run from 200 to 3000, so they are
  // 2800 high with their centre at 1600. In plan the outline is a right triangle with sides 3000,
  // 4000 and 5000.
  ASSERT_EQ(BuildSideFaces(3000, 200, outline, e()), 0);
  const std::vector<SRectangle> panels = ReadPanels(e());
  ASSERT_EQ(panels.size(), 3u);
  const double widths[3] = {3000, 4000, 5000};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const FPoint& a = outline[i];
    const FPoint& b = outline[(i + 1) % 3];
    const SRectangle& r = panels[i];
    EXPECT_NEAR(r.o[0], (a.x + b.x) / 2, 1e-9);
    EXPECT_NEAR(r.o[1], (a.y + b.y) / 2, 1e-9);
    EXPECT_NEAR(r.o[2], 1600, 1e-9);
    EXPECT_NEAR(r.r[0], widths[i], 1e-9);
    EXPECT_NEAR(r.r[1], 2800, 1e-9);
    // Width direction from the edge's end back to its start.
    EXPECT_NEAR(r.x[0], (a.x - b.x) / widths[i], 1e-12);
    EXPECT_NEAR(r.x[1], (a.y - b.y) / widths[i], 1e-12);
    EXPECT_NEAR(r.x[2], 0, 1e-12);
    // Level, perpendicular to the edge, on the outside of the outline.
    EXPECT_NEAR(r.z[2], 0, 1e-12);
    EXPECT_NEAR(r.z[0] * r.x[0] + r.z[1] * r.x[1], 0, 1e-12);
    // The centroid always lies inside a triangle, so a positive product means that the normal
    // points away from the inside.
    const double cx = 2000, cy = 4000.0 / 3;  // centroid
    EXPECT_GT(r.z[0] * (r.o[0] - cx) + r.z[1] * (r.o[1] - cy), 0);
    EXPECT_EQ(r.head.sty, 0);
    EXPECT_EQ(r.head.col, 0);
  }
}

TEST_F(FaceBuildersTest, UprightExtrusionGivesPanelsAndAnyHorizontalShiftGivesTriangles) {
  const FPointArray outline = {{0, 0, 1000}, {2000, 0, 1000}, {2000, 1000, 1000}, {0, 1000, 1000}};
  {
    EntityHolder h;
    // The extrusion goes down from 1000 to 800. The panel centre is therefore at 900, and the
    // height is the positive 200 although the shift is negative.
    ASSERT_EQ(BuildExtrusionSideFaces(outline, Translation(0, 0, -200), h.e, -1), 0);
    const std::vector<SRectangle> panels = ReadPanels(h.e);
    ASSERT_EQ(panels.size(), 4u);
    for (const SRectangle& r : panels) {
      EXPECT_NEAR(r.o[2], 900, 1e-9);
      EXPECT_NEAR(r.r[1], 200, 1e-9);
    }
    // The two forms exclude each other: an upright extrusion leaves no triangles, and the slanted
    // one below leaves no panels.
    EXPECT_TRUE(ReadFaces(h.e).empty());
  }
  {
    EntityHolder h;
    // A sideways shift of only 0.0001 is enough to switch to triangles. An upright panel could not
    // follow even this lean.
    ASSERT_EQ(BuildExtrusionSideFaces(outline, Translation(0.0001, 0, 100), h.e, -1), 0);
    EXPECT_TRUE(ReadPanels(h.e).empty());
    const std::vector<Face> faces = ReadFaces(h.e);
    ExpectWellFormed(faces);
    ASSERT_EQ(faces.size(), 8u);
    // Edge i: (Pi, Pi+1, MPi) and (MPi+1, MPi, Pi+1); the bottom and top edges
    // drawn, the diagonal hidden.
    for (size_t i = 0; i < 4; ++i) {
      const FPoint& a = outline[i];
      const FPoint& b = outline[(i + 1) % 4];
      ExpectPoint(faces[2 * i].points[0], a.x, a.y, a.z);
      ExpectPoint(faces[2 * i].points[1], b.x, b.y, b.z);
      ExpectPoint(faces[2 * i].points[2], a.x + 0.0001, a.y, a.z + 100);
      ExpectPoint(faces[2 * i + 1].points[0], b.x + 0.0001, b.y, b.z + 100);
      ExpectPoint(faces[2 * i + 1].points[1], a.x + 0.0001, a.y, a.z + 100);
      ExpectPoint(faces[2 * i + 1].points[2], b.x, b.y, b.z);
      for (int t = 0; t < 2; ++t) {
        // Mark 0 is the outline edge in the first triangle and the shifted edge in the second.
        // Mark 1 is the diagonal they share, run through in opposite directions.
        EXPECT_EQ(faces[2 * i + t].marks[0], kFaceEdge);
        EXPECT_EQ(faces[2 * i + t].marks[1], kFaceNoEdge);
      }
    }
  }
}

TEST_F(FaceBuildersTest, SeamIndexLimitsWhichVerticalEdgesAreDrawn) {
  const FPointArray hexagon = {{0, 0, 0}, {1000, 0, 0}, {1500, 800, 0}, {1000, 1600, 0}, {0, 1600, 0}, {-500, 800, 0}};
  struct Case {
    int seam;
    std::vector<uint16_t> marks;  // per edge, the mark of its vertical edges
  };
  const uint16_t d = kFaceEdge, h = kFaceNoEdge;
  // Edge i runs from point i to point i + 1. A seam s above 0 leaves only edge s - 1 and the last
  // edge with drawn verticals: seam 2 gives edges 1 and 5, seam 5 gives edges 4 and 5. Both -1 and
  // 0 mean no limit.
  const std::vector<Case> cases = {
      {-1, {d, d, d, d, d, d}}, {0, {d, d, d, d, d, d}},
      {2, {h, d, h, h, h, d}},  // drawn at the edge ending at 2, hidden from the one ending at 3
      {5, {h, h, h, h, d, d}},  {1, {d, h, h, h, h, d}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seam);
    EntityHolder holder;
    // The sideways 300 forces the triangle form, which gives two faces for each of the six edges
    // and a mark on each side to check.
    ASSERT_EQ(BuildExtrusionSideFaces(hexagon, Translation(300, 0, 2000), holder.e, c.seam), 0);
    const std::vector<Face> faces = ReadFaces(holder.e);
    ASSERT_EQ(faces.size(), 12u);
    for (size_t i = 0; i < 6; ++i) {
      // Mark 2 is the side from the shifted point back to the edge's start in the first triangle,
      // and the side up from the edge's end in the second. Both carry the same mark.
      EXPECT_EQ(faces[2 * i].marks[2], c.marks[i]) << "edge " << i;
      EXPECT_EQ(faces[2 * i + 1].marks[2], c.marks[i]) << "edge " << i;
    }
  }
}

// The prism closes and faces out of itself: every edge is used once each
// way and the faces enclose the prism's volume (plan area times height)
// with a positive sign, whichever way the outline runs and whichever way
// the member is extruded.
TEST_F(FaceBuildersTest, SlantedSidesAndTransformedCapsCloseThePrism) {
  const FPointArray anticlockwise = {{0, 0, 0}, {2000, 0, 0}, {2500, 1500, 0}, {500, 1200, 0}};
  const FPointArray clockwise(anticlockwise.rbegin(), anticlockwise.rend());
  // Plan area of the outline (shoelace).
  const double area = 0.5 * (2000 * 1500 + 2500 * 1200 - 500 * 1500);
  // The area comes to 0.5 * 5250000 = 2625000, so with a height of 2500 the expected volume is
  // 6.5625e9. The sideways shift leans the prism but does not change its volume.
  const struct {
    const char* what;
    const FPointArray& outline;
    double dz;
  } cases[] = {
      {"counter-clockwise, up", anticlockwise, 2500},
      {"counter-clockwise, down", anticlockwise, -2500},
      {"clockwise, up", clockwise, 2500},
      {"clockwise, down", clockwise, -2500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EntityHolder holder;
    const Matrix4d shift = Translation(400, -300, c.dz);
    // This builder reports success as 1, while the side builder reports it as 0. Both append to
    // the same entity, so the faces read back form the whole solid.
    ASSERT_EQ(BuildCapFacesByTransform(0, c.outline, shift, holder.e), 1);
    ASSERT_EQ(BuildExtrusionSideFaces(c.outline, shift, holder.e, -1), 0);
    const std::vector<Face> faces = ReadFaces(holder.e);
    ExpectWellFormed(faces);
    facetest::ExpectClosed(faces);
    std::map<std::pair<facetest::Key, facetest::Key>, int> directed;
    double volume = 0.0;
    for (const Face& f : faces) {
      // The edges are counted with their direction. Two neighbouring faces that turn the same way
      // run through their common edge in opposite directions.
      for (size_t i = 0; i < 3; ++i) ++directed[{facetest::KeyOf(f.points[i]), facetest::KeyOf(f.points[(i + 1) % 3])}];
      const Point3d& a = f.points[0];
      const Point3d& b = f.points[1];
      const Point3d& d = f.points[2];
      // This adds the signed volume of the tetrahedron between the origin and the face. Over a
      // closed surface the parts outside the solid cancel, and the sum is positive if the faces
      // turn counter-clockwise seen from outside.
      volume += (a.x * (b.y * d.z - b.z * d.y) - a.y * (b.x * d.z - b.z * d.x) + a.z * (b.x * d.y - b.y * d.x)) / 6.0;
    }
    for (const auto& [edge, count] : directed) {
      EXPECT_EQ(count, 1);
      // Once each way for every edge rules out a hole, a doubled face and a single face turned
      // inside out. A solid turned inside out as a whole would pass here and is caught by the sign
      // of the volume.
      EXPECT_EQ(directed.count({edge.second, edge.first}), 1u);
    }
    // The tolerance is one millionth of the expected volume, because the value is far too large
    // for a fixed small one.
    EXPECT_NEAR(volume, area * 2500, 1e-6 * area * 2500);
  }
}

TEST_F(FaceBuildersTest, AFailingAppendIsReturnedAndNothingIsWritten) {
  const FPoint apex(500, 500, 0);
  // The null entity makes the append fail. The extrusion appears twice because panels and
  // triangles are appended on different paths, chosen by the sideways part of the shift.
  const std::vector<std::pair<std::string, std::function<DbStatus()>>> builders = {
      {"triangle", [&] { return AddTriangleFace(kTriangle, UnitMatrix, nullptr); }},
      {"triangle and copy", [&] { return AddTriangleFaceAndCopy(kTriangle, UnitMatrix, nullptr); }},
      {"triangle at heights", [&] { return AddTriangleFacesAtHeights(0, 1, kTriangle, nullptr); }},
      {"fan and copy", [&] { return AddFanFacesAndCopy(apex, kSquare, UnitMatrix, nullptr); }},
      {"top and bottom", [&] { return BuildTopBottomFaces(0, 1, apex, kSquare, nullptr); }},
      {"fan with edges", [&] { return AddFanFacesWithEdges(apex, kSquare, kSquare, UnitMatrix, nullptr); }},
      {"sides", [&] { return BuildSideFaces(1, 0, kSquare, nullptr); }},
      {"upright extrusion", [&] { return BuildExtrusionSideFaces(kSquare, Translation(0, 0, 1), nullptr, -1); }},
      {"slanted extrusion", [&] { return BuildExtrusionSideFaces(kSquare, Translation(1, 0, 1), nullptr, -1); }},
  };
  for (const auto& [name, build] : builders) {
    // The status of the failed append must come back unchanged and not be turned into a general
    // error.
    EXPECT_EQ(build(), kStAddSubrecordsNullEntity) << name;
  }
}

}  // namespace
