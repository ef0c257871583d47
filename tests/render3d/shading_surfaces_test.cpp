// The single-section solids as meshes: fans of discs, sectors, rectangles
// and polygons with their outlines, arcs as edges, the closed sphere,
// polylines as lines or filled faces, and the facets of placed parts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "document/database.h"
#include "document/part_shapes.h"
#include "geometry/tessellate.h"
#include "platform/settings.h"
#include "render3d/layer_reset.h"
#include "render3d/shading_converters.h"
#include "render3d/shading_model.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "tests/document/part_shape_support.h"
#include "tests/support/temp_folder.h"

namespace {

// Bits of a primitive's sur word, which the converters read differently: a rectangle obeys both, a
// sphere ignores the edge bit and a placed part ignores the face bit.
constexpr uint32_t kNoEdges = 1u << 30;
constexpr uint32_t kNoFaces = 1u << 31;

void ShadingSurfacesSet3(double v[3], double x, double y, double z) {
  v[0] = x;
  v[1] = y;
  v[2] = z;
}

// Follows the next links of the entity's mesh list; an entity without meshes gives 0.
int CountMeshes(const RenderEntity& e) {
  int n = 0;
  for (const RenderMesh* m = e.meshes; m; m = m->next) ++n;
  return n;
}

// The triangles (or edges) of a mesh as index tuples, for the first
// `count` of them.
std::vector<std::vector<int>> Tuples(const std::vector<uint16_t>& indices, int size, int count) {
  std::vector<std::vector<int>> out;
  // The vector must hold at least size * count indices, as the iterators aren't checked. The front
  // side's triangles come first, so half of triangleCount reads the front alone.
  for (int i = 0; i < count; ++i) out.emplace_back(indices.begin() + size * i, indices.begin() + size * (i + 1));
  return out;
}

// The converters are called directly with the fixture's own database, so no entity is stored and
// no command is run. Each test fills a primitive record, converts it into an empty RenderEntity
// and reads the resulting mesh or line.
class ShadingSurfacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRender3dLayer();
    ShadingModel& model = ModelOf(db_);
    // With both model colours at 0, the colour found in a mesh is the one from the primitive or
    // its word.
    model.tempColour = 0;
    model.entityColour = 0;
  }
  void TearDown() override { ResetRender3dLayer(); }

  ShadingModel& Model() { return ModelOf(db_); }

  Database db_;
};

// A polygon in colour 4 about (10, 20, 30) in a plane with the normal (0, 0, 1), with radius 50
// and n corners. The centre has three different coordinates so that a mix-up of axes shows.
SPolygon Polygon(int n) {
  SPolygon r{};
  r.head.col = 4;
  ShadingSurfacesSet3(r.o, 10, 20, 30);
  ShadingSurfacesSet3(r.x, 1, 0, 0);
  ShadingSurfacesSet3(r.z, 0, 0, 1);
  r.r = 50;
  r.n = n;
  return r;
}

TEST_F(ShadingSurfacesTest, PolygonTakesThreeTo181Corners) {
  // Both limits are tested from either side, and a negative count must be refused like one that is
  // too small.
  const std::pair<int, bool> cases[] = {{2, false}, {3, true}, {181, true}, {182, false}, {-5, false}};
  for (const auto& [n, converted] : cases) {
    RenderEntity out;
    const SPolygon polygon = Polygon(n);
    EXPECT_EQ(ConvertSpolygon(db_, &out, &polygon), converted ? 1 : 0) << n;
    if (!converted) {
      EXPECT_EQ(out.meshes, nullptr) << n;
      continue;
    }
    ASSERT_EQ(CountMeshes(out), 1) << n;
    const RenderMesh& m = *out.meshes;
    // The n corners and the centre are stored once for each side: 181 corners give 364 vertices
    // and 362 triangles. The outline isn't doubled and keeps n edges.
    EXPECT_EQ(m.vertexCount, 2 * (n + 1)) << "double-sided";
    EXPECT_EQ(m.triangleCount, 2 * n);
    EXPECT_EQ(m.edgeCount, static_cast<uint32_t>(n));
    // The fan (i, centre, i + 1), closed by (n - 1, centre, 0).
    const auto triangles = Tuples(m.triangles, 3, n);
    // Index n is the centre, which follows the corners 0 to n - 1.
    EXPECT_EQ(triangles.front(), (std::vector<int>{0, n, 1}));
    EXPECT_EQ(triangles.back(), (std::vector<int>{n - 1, n, 0}));
    EXPECT_EQ(Tuples(m.edges, 2, n).back(), (std::vector<int>{n - 1, 0}));
    // The centre vertex (z stored negated).
    EXPECT_EQ(m.vertices[6 * n], 10.0f);
    // Each vertex takes six floats, the position and then the normal, so vertex n starts at 6 * n.
    EXPECT_EQ(m.vertices[6 * n + 2], -30.0f);
  }
}

TEST_F(ShadingSurfacesTest, RectangleWordBitsChooseFacesAndEdges) {
  struct Case {
    const char* name;
    uint32_t sur;
    int triangles;  // of the front side
    int edges;
  };
  const Case cases[] = {
      {"both", 0, 2, 4},
      {"bit 31: edges only", kNoFaces, 0, 4},
      {"bit 30: faces only", kNoEdges, 2, 0},
      {"both bits: nothing", kNoFaces | kNoEdges, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The record is built anew for every case, so no bit of the word carries over.
    SRectangle rect{};
    rect.head.sur = c.sur;
    ShadingSurfacesSet3(rect.x, 1, 0, 0);
    ShadingSurfacesSet3(rect.z, 0, 0, 1);
    rect.r[0] = 40;
    rect.r[1] = 20;
    RenderEntity out;
    const int made = ConvertSrectangle(db_, &out, &rect);
    // A count of -1 marks a case that must return 0 and leave the entity without a mesh.
    if (c.triangles < 0) {
      EXPECT_EQ(made, 0);
      EXPECT_EQ(out.meshes, nullptr);
      continue;
    }
    ASSERT_EQ(made, 1);
    const RenderMesh& m = *out.meshes;
    EXPECT_EQ(m.triangleCount, 2 * c.triangles);
    EXPECT_EQ(m.edgeCount, static_cast<uint32_t>(c.edges));
    if (c.triangles) {
      // Both triangles start at corner 0 and run against the corner order, whereas the outline
      // below follows it.
      EXPECT_EQ(Tuples(m.triangles, 3, 2), (std::vector<std::vector<int>>{{0, 2, 1}, {0, 3, 2}}));
    }
    if (c.edges) {
      EXPECT_EQ(Tuples(m.edges, 2, 4), (std::vector<std::vector<int>>{{0, 1}, {1, 2}, {2, 3}, {3, 0}}));
    }
  }
  // Degenerate sizes make nothing.
  SRectangle flat{};
  ShadingSurfacesSet3(flat.x, 1, 0, 0);
  ShadingSurfacesSet3(flat.z, 0, 0, 1);
  flat.r[0] = 40;
  // One side of 0.001 is enough to make the rectangle degenerate, however long the other is.
  flat.r[1] = 0.001;
  RenderEntity out;
  EXPECT_EQ(ConvertSrectangle(db_, &out, &flat), 0);
}

TEST_F(ShadingSurfacesTest, RenderColourOfTheWordWinsOverThePrimitiveColour) {
  SRectangle rect{};
  rect.head.col = 5;
  ShadingSurfacesSet3(rect.x, 1, 0, 0);
  ShadingSurfacesSet3(rect.z, 0, 0, 1);
  rect.r[0] = 40;
  rect.r[1] = 20;
  RenderEntity plain;
  ASSERT_EQ(ConvertSrectangle(db_, &plain, &rect), 1);
  EXPECT_EQ(plain.meshes->colour, 5u);
  // The word is still 0 here, so the primitive's own colour 5 is used.
  rect.head.sur = 77u << 5;
  RenderEntity coloured;
  // The render colour sits in the word above its five lowest bits, so 77 is written as 77 << 5 =
  // 2464. Neither bit 30 nor 31 is touched, and faces and edges stay on.
  ASSERT_EQ(ConvertSrectangle(db_, &coloured, &rect), 1);
  EXPECT_EQ(coloured.meshes->colour, 77u);
}

TEST_F(ShadingSurfacesTest, DiscOfFiveRingPointsIsFourTrianglesAboutItsCentre) {
  // With so long a chord the chord length never asks for more segments, and the minimum of 4
  // decides the division.
  db_.Shading().settings.division.chordLength = 1e9;
  db_.Shading().settings.division.minSegments = 4;
  SCircle disc{};
  ShadingSurfacesSet3(disc.o, 1, 2, 3);
  ShadingSurfacesSet3(disc.x, 1, 0, 0);
  ShadingSurfacesSet3(disc.z, 0, 0, 1);
  disc.r[0] = 10;
  RenderEntity out;
  ASSERT_EQ(ConvertScircle(db_, &out, &disc), 1);
  const RenderMesh& m = *out.meshes;
  // The fifth ring point closes the ring on the first and isn't kept: 4 points and the centre make
  // 5 vertices, doubled for the two sides to 10. The 4 triangles double to 8.
  EXPECT_EQ(m.vertexCount, 10);
  EXPECT_EQ(m.triangleCount, 8);
  EXPECT_EQ(Tuples(m.triangles, 3, 4), (std::vector<std::vector<int>>{{0, 4, 1}, {1, 4, 2}, {2, 4, 3}, {3, 4, 0}}));
  EXPECT_EQ(Tuples(m.edges, 2, 4), (std::vector<std::vector<int>>{{0, 1}, {1, 2}, {2, 3}, {3, 0}}));
  // Vertex 4 is the centre; (1, 2, 3) is stored as (1, 2, -3).
  EXPECT_EQ(m.vertices[6 * 4], 1.0f);
  EXPECT_EQ(m.vertices[6 * 4 + 1], 2.0f);
  EXPECT_EQ(m.vertices[6 * 4 + 2], -3.0f);
  // A plane fan's smooth normals are the plane normal, (0, 0, 1) stored as
  // (0, 0, -1) on the front.
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(std::fabs(m.vertices[6 * i + 5]), 1.0f, 1e-6) << i;

  // A radius this small makes no mesh, and the converter returns 0.
  disc.r[0] = 0.001;
  RenderEntity none;
  EXPECT_EQ(ConvertScircle(db_, &none, &disc), 0);
}

TEST_F(ShadingSurfacesTest, FanOfAQuarterTurnHasItsArcAndBothRadiiAsEdges) {
  db_.Shading().settings.division.chordLength = 1e9;  // 8 segments a turn: 2 for 100 degrees
  SFan fan{};
  ShadingSurfacesSet3(fan.x, 1, 0, 0);
  ShadingSurfacesSet3(fan.z, 0, 0, 1);
  fan.r[0] = 10;
  fan.s = 0;
  fan.e = 100;
  RenderEntity out;
  ASSERT_EQ(ConvertSfan(db_, &out, &fan), 1);
  const RenderMesh& m = *out.meshes;
  EXPECT_EQ(m.vertexCount, 8);  // 3 arc points and the centre, twice
  // 100 of 360 degrees at 8 segments a turn is 2.2, taken as 2 segments with 3 arc points. The
  // centre is therefore vertex 3, and the fan isn't closed as a full disc is.
  EXPECT_EQ(Tuples(m.triangles, 3, 2), (std::vector<std::vector<int>>{{0, 3, 1}, {1, 3, 2}}));
  // The first two edges follow the arc; 2 to 3 and 3 to 0 are the radii through the centre.
  EXPECT_EQ(Tuples(m.edges, 2, 4), (std::vector<std::vector<int>>{{0, 1}, {1, 2}, {2, 3}, {3, 0}}));
}

TEST_F(ShadingSurfacesTest, ArcIsAnEdgeOnlyMeshUnlessItsWordSaysNoEdges) {
  SArc arc{};
  arc.col = 6;
  ShadingSurfacesSet3(arc.x, 1, 0, 0);
  ShadingSurfacesSet3(arc.z, 0, 0, 1);
  arc.r[0] = 100;
  arc.s = 0;
  arc.e = 180;
  RenderEntity out;
  ASSERT_EQ(ConvertSarc(db_, &out, &arc), 1);
  const RenderMesh& m = *out.meshes;
  EXPECT_EQ(m.triangleCount, 0);
  // Vertices are stored for both sides even though there are no faces. Half of them are the points
  // of the arc, and an open chain of p points has p - 1 edges.
  EXPECT_EQ(m.edgeCount, static_cast<uint32_t>(m.vertexCount / 2 - 1));
  EXPECT_EQ(m.colour, 6u);

  // An arc has nothing but edges, so leaving them out leaves nothing to make.
  arc.sur = kNoEdges;
  RenderEntity none;
  EXPECT_EQ(ConvertSarc(db_, &none, &arc), 0);
  EXPECT_EQ(none.meshes, nullptr);
}

SBall Ball(double x, double y, double z, double r) {
  SBall b{};
  ShadingSurfacesSet3(b.o, x, y, z);
  b.r = r;
  return b;
}

TEST_F(ShadingSurfacesTest, SphereIsClosedWithOutwardNormals) {
  struct Case {
    double chord;
    int minimum;
    int meridians;
  };
  // The circumference is about 62.8. A chord of 10 would give only some 6 segments, so the minimum
  // 8 stands; a chord of 1 gives 60 meridians; with the huge chord the minimum 12 is used.
  for (const Case& c : {Case{10, 8, 8}, Case{1, 8, 60}, Case{1e9, 12, 12}}) {
    SCOPED_TRACE(c.meridians);
    db_.Shading().settings.division.chordLength = c.chord;
    db_.Shading().settings.division.minSegments = c.minimum;
    const SBall ball = Ball(100, 200, 300, 10);
    RenderEntity out;
    ASSERT_EQ(ConvertSball(db_, &out, &ball), 1);
    ASSERT_EQ(CountMeshes(out), 1);
    const RenderMesh& m = *out.meshes;
    EXPECT_EQ(m.edgeCount, 0u);
    // 2 poles and e - 2 points on each of m meridians; 2 m (e - 2) triangles.
    ASSERT_EQ((m.vertexCount - 2) % c.meridians, 0);
    const int inner = (m.vertexCount - 2) / c.meridians;
    EXPECT_GE(inner, 1);
    // With 8 meridians of 3 inner points, for example, this gives 26 vertices and 48 triangles.
    EXPECT_EQ(m.triangleCount, 2 * c.meridians * inner);

    // Closed and consistently wound: every directed edge once, and its
    // reverse once.
    std::map<std::pair<int, int>, int> directed;
    for (int t = 0; t < m.triangleCount; ++t) {
      for (int k = 0; k < 3; ++k) {
        // The remainder takes the third corner back to the first, so each triangle adds its three
        // edges in winding order.
        ++directed[{m.triangles[3 * t + k], m.triangles[3 * t + (k + 1) % 3]}];
      }
    }
    for (const auto& [edge, n] : directed) {
      // A count of 2 would mean that two neighbours are wound in opposite ways; a missing reverse
      // edge would mean a hole in the surface.
      EXPECT_EQ(n, 1) << edge.first << "-" << edge.second;
      EXPECT_EQ(directed.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second;
    }

    // On the sphere, normals out of it (all in stored floats, z negated);
    // vertex 0 is the bottom pole, 1 the top.
    const float centre[3] = {100, 200, -300};
    for (int i = 0; i < m.vertexCount; ++i) {
      const float* v = &m.vertices[6 * i];
      double radial[3], dot = 0, length = 0;
      for (int k = 0; k < 3; ++k) {
        radial[k] = v[k] - centre[k];
        length += radial[k] * radial[k];
        dot += radial[k] * v[3 + k];
      }
      EXPECT_NEAR(std::sqrt(length), 10.0, 1e-3) << i;
      // The radial vector has length 10, so for a unit normal dot / 10 is the cosine of the angle
      // between them. More than 0.9 allows about 25 degrees of deviation and rules out a normal
      // that points inwards.
      EXPECT_GT(dot / 10.0, 0.9) << i;
    }
    EXPECT_NEAR(m.vertices[2], -290.0f, 1e-3) << "the bottom pole, model z 290";
    EXPECT_NEAR(m.vertices[6 + 2], -310.0f, 1e-3) << "the top pole, model z 310";
  }
}

TEST_F(ShadingSurfacesTest, SphereDegenerateAndOutOfRangeCases) {
  // Failed conversions are counted under the current kind, which has to be set by hand because the
  // converter is called directly.
  Model().unconverted.currentKind = kKindSball;
  RenderEntity out;
  const SBall tiny = Ball(0, 0, 0, 0.0005);
  EXPECT_EQ(ConvertSball(db_, &out, &tiny), 0);
  // A sphere too small to show is left out without being counted as unconverted.
  EXPECT_TRUE(Model().unconverted.counts.empty());

  SBall noFaces = Ball(0, 0, 0, 10);
  noFaces.head.sur = kNoFaces;
  EXPECT_EQ(ConvertSball(db_, &out, &noFaces), 0);
  SBall noEdges = Ball(0, 0, 0, 10);
  noEdges.head.sur = kNoEdges;  // a sphere has no edges to leave out
  EXPECT_EQ(ConvertSball(db_, &out, &noEdges), 1);

  // The top would lie at z 4e38, beyond the largest float of about 3.4e38. This is a failure, so
  // it is counted, and the entity must stay without a partly made mesh.
  const SBall far = Ball(0, 0, 3e38, 1e38);
  RenderEntity none;
  EXPECT_EQ(ConvertSball(db_, &none, &far), 0);
  EXPECT_EQ(none.meshes, nullptr);
  // The total of 1 also shows that the sphere without faces wasn't counted.
  EXPECT_EQ(Model().unconverted.counts, (std::map<int32_t, int32_t>{{kKindSball, 1}}));

  db_.Shading().settings.division.minSegments = 2;  // rounds down to no meridian
  db_.Shading().settings.division.chordLength = 1e9;
  const SBall coarse = Ball(0, 0, 0, 10);
  EXPECT_EQ(ConvertSball(db_, &none, &coarse), 0);
}

TEST_F(ShadingSurfacesTest, FilledPolylineIsAClosedTriangleOrQuadOfPlainVertices) {
  struct Case {
    const char* name;
    int count;
    uint32_t closed;
    int16_t kindOfVertex2;
    int triangles;  // of the front side, -1: nothing
  };
  const Case cases[] = {
      {"quadrilateral", 4, 1, 1, 2}, {"triangle", 3, 1, 1, 1},       {"a vertex of kind 2", 4, 1, 2, -1},
      {"open", 4, 0, 1, -1},         {"five vertices", 5, 1, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The last three values of a point are x, y and z. Vertex 1 alone has 33 in its second field,
    // and its edge to vertex 2 is the one missing from the outline expected below.
    SPolylinePoint points[5] = {{1, 0, 0, 0, 0, 0},
                                {1, 33, 0, 100, 0, 0},
                                {c.kindOfVertex2, 0, 0, 100, 100, 0},
                                {1, 0, 0, 0, 100, 0},
                                {1, 0, 0, -50, 50, 0}};
    SPolyline poly{};
    poly.flg = c.closed;
    // All five points are always there; the count decides how many of them belong to the polyline.
    poly.cnt = c.count;
    // The record only points to the array, so the array has to live until the conversion is done.
    poly.p = points;
    RenderEntity out;
    const int made = ConvertSpolyline(db_, &out, &poly);
    if (c.triangles < 0) {
      EXPECT_EQ(made, 0);
      EXPECT_EQ(out.meshes, nullptr);
      continue;
    }
    ASSERT_EQ(made, 1);
    const RenderMesh& m = *out.meshes;
    EXPECT_EQ(m.triangleCount, 2 * c.triangles);
    EXPECT_EQ(Tuples(m.triangles, 3, 1).front(), (std::vector<int>{0, 2, 1}));
    if (c.triangles == 2) {
      EXPECT_EQ(Tuples(m.triangles, 3, 2).back(), (std::vector<int>{0, 3, 2}));
    }
    // Vertex 1 draws no edge to vertex 2.
    std::vector<std::vector<int>> edges = {{0, 1}, {2, 3}, {3, 0}};
    // The triangle ends at vertex 2, so its closing edge is 2 to 0. The edge from 1 to 2 is
    // missing here as well.
    if (c.count == 3) edges = {{0, 1}, {2, 0}};
    EXPECT_EQ(Tuples(m.edges, 2, static_cast<int>(m.edgeCount)), edges);
  }
}

TEST_F(ShadingSurfacesTest, PolylineInLineModeIsALineInThePrimitivesColour) {
  // The middle vertex is of kind 2, which rules out a filled face but is accepted in line mode.
  SPolylinePoint points[3] = {{1, 0, 0, 0, 0, 0}, {2, 0, 0, 100, 0, 0}, {1, 0, 0, 100, 100, 5}};
  SPolyline poly{};
  poly.head.col = 9;
  // Bit 4 selects line mode. The render colour 77 is set as well to show that a line ignores it
  // and takes the primitive's colour 9.
  poly.head.sur = 0x10u | (77u << 5);
  poly.cnt = 3;
  poly.p = points;
  for (uint32_t closed : {0u, 1u}) {
    poly.flg = closed;
    RenderEntity out;
    ASSERT_EQ(ConvertSpolyline(db_, &out, &poly), 1);
    ASSERT_NE(out.lines, nullptr);
    EXPECT_EQ(out.meshes, nullptr);
    EXPECT_EQ(out.lines->colour, 9u);
    // A closed polyline repeats its first point at the end, so 3 points become 4.
    EXPECT_EQ(out.lines->pointCount, closed ? 4 : 3);
    // The last float is the z of the last point: -5 from the third point when open, 0 from the
    // repeated first point when closed.
    EXPECT_EQ(out.lines->points.back(), closed ? 0.0f : -5.0f);
  }
  // Line mode stays set, yet with both bits on nothing is made.
  poly.head.sur |= kNoEdges | kNoFaces;
  RenderEntity none;
  EXPECT_EQ(ConvertSpolyline(db_, &none, &poly), 0);
}

// A placed part: one facet with the normal (0, 0, 1) at every vertex and
// edge flags on vertices 0 and 2.
class PlacedPartTest : public ShadingSurfacesTest {
 protected:
  // The base setup runs first; then the settings home moves to a temporary folder and the part is
  // written to another, so the tests depend on no installed parts.
  void SetUp() override {
    ShadingSurfacesTest::SetUp();
    SetSettingsHomeForTest(home_.path().c_str());
    PartRecords shape;
    PartTriangle facet{};
    const double corners[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const uint8_t flags[3] = {1, 0, 1};
    for (int k = 0; k < 3; ++k) {
      facet.v[k].x = corners[k][0];
      facet.v[k].y = corners[k][1];
      facet.v[k].z = corners[k][2];
      // The further values of a vertex hold its normal here; the first two stay 0.
      facet.v[k].extra[2] = 1;
      // The flag of vertex k marks the edge that starts there, so 1, 0, 1 asks for the edges 0 to
      // 1 and 2 to 0.
      facet.v[k].flag = flags[k];
    }
    shape.records.push_back(facet);
    partshape::WriteUserPart(parts_.path(), "FACET", shape);
  }

  // Turned a quarter about z, scaled by 2, moved to (10, 20, 30).
  static Brep Placed(const char* code) {
    Brep brep{};
    brep.col = 8;
    std::snprintf(brep.code, sizeof brep.code, "%s", code);
    // Points are multiplied as rows: the first three rows are the images of the axes and the last
    // is the move. For (1, 0, 0) this gives (0, 2, 0) + (10, 20, 30) = (10, 22, 30).
    const double m[4][4] = {{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 2, 0}, {10, 20, 30, 1}};
    // The copy takes 16 doubles, so matSet must have the same size and row order as m.
    std::memcpy(brep.matSet, m, sizeof m);
    return brep;
  }

  TempFolder home_;
  TempFolder parts_;
};

TEST_F(PlacedPartTest, FacetIsPlacedReversedWithItsFlaggedEdgesAndNormals) {
  const Brep brep = Placed("FACET");
  RenderEntity out;
  ASSERT_EQ(ConvertBrep(db_, &out, &brep), 1);
  ASSERT_EQ(CountMeshes(out), 1);
  const RenderMesh& m = *out.meshes;
  EXPECT_EQ(m.colour, 8u);
  EXPECT_EQ(m.vertexCount, 6);
  // The facet's corners 0, 1, 2 come out as 0, 2, 1, while its flagged edges keep their direction.
  EXPECT_EQ(Tuples(m.triangles, 3, 1).front(), (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(Tuples(m.edges, 2, 2), (std::vector<std::vector<int>>{{0, 1}, {2, 0}}));
  // (1, 0, 0) goes to (10, 22, 30), stored with z negated.
  EXPECT_FLOAT_EQ(m.vertices[6], 10.0f);
  EXPECT_FLOAT_EQ(m.vertices[7], 22.0f);
  EXPECT_FLOAT_EQ(m.vertices[8], -30.0f);
  // The normal (0, 0, 1) scaled by 2 and made unit: stored (0, 0, -1).
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(m.vertices[6 * i + 5], -1.0f) << i;
    EXPECT_FLOAT_EQ(m.vertices[6 * (i + 3) + 5], 1.0f) << "the back side, " << i;
  }
}

TEST_F(PlacedPartTest, CutSolidIsLitByItsFaceNormal) {
  // A cut solid of a group figure keeps each edge's end in the further
  // values; its light must come from the face, not from those points.
  Database::PartRecords cut;
  PartTriangle facet{};
  const double corners[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  for (int k = 0; k < 3; ++k) {
    facet.v[k].x = corners[k][0];
    facet.v[k].y = corners[k][1];
    facet.v[k].z = corners[k][2];
    // Each vertex gets the next corner in place of a normal. Read as a normal, vertex 0 would have
    // (1, 0, 0), which the checks for 0 in x and y would catch.
    for (int c = 0; c < 3; ++c) facet.v[k].extra[c] = corners[(k + 1) % 3][c];
  }
  cut.records.push_back(facet);
  // This part comes from the database's own part texts under the name that the placement carries
  // as its code, not from a part file.
  db_.PartTexts()["$77"] = cut;
  const Brep brep = Placed("$77");
  RenderEntity out;
  ASSERT_EQ(ConvertBrep(db_, &out, &brep), 1);
  const RenderMesh& m = *out.meshes;
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(m.vertices[6 * i + 3], 0.0f) << i;
    EXPECT_FLOAT_EQ(m.vertices[6 * i + 4], 0.0f) << i;
    EXPECT_FLOAT_EQ(m.vertices[6 * i + 5], -1.0f) << i;  // as the stored normal of FACET
  }
}

TEST_F(PlacedPartTest, MirroredPartHasReversedNormals) {
  Brep brep = Placed("FACET");
  // The matrix is the same as for the unmirrored part and contains no reflection, so the flag
  // alone turns the front normals from -1 to 1 in stored z.
  brep.fMirror = 1;
  RenderEntity out;
  ASSERT_EQ(ConvertBrep(db_, &out, &brep), 1);
  const RenderMesh& m = *out.meshes;
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(m.vertices[6 * i + 5], 1.0f) << i;
}

TEST_F(PlacedPartTest, WordBitsAndMissingParts) {
  Brep brep = Placed("FACET");
  brep.sur = kNoEdges | kNoFaces;  // only the edges are left out
  RenderEntity out;
  ASSERT_EQ(ConvertBrep(db_, &out, &brep), 1);
  EXPECT_EQ(out.meshes->edgeCount, 0u);
  // One facet on both sides gives 2 triangles; the bit that removes faces elsewhere has no effect
  // on a placed part.
  EXPECT_EQ(out.meshes->triangleCount, 2);

  // With this attribute set the part isn't converted at all, whatever its word says.
  brep.atr = 1;
  RenderEntity hidden;
  EXPECT_EQ(ConvertBrep(db_, &hidden, &brep), 0);

  const Brep missing = Placed("NOSUCHPART");
  RenderEntity none;
  EXPECT_EQ(ConvertBrep(db_, &none, &missing), 0);
  EXPECT_EQ(none.meshes, nullptr);
  // A part that can't be found makes nothing and isn't counted as unconverted.
  EXPECT_TRUE(Model().unconverted.counts.empty());
}

}  // namespace
