/*
 * Checks how shading input becomes render records and who owns them afterwards. Points in double
 * precision are range-checked, converted to floats with z negated and linked into an entity's or
 * billboard's chains; meshes too large for 16-bit indices are split into several records. Bundling
 * then moves an entity's meshes and lines into maps on the ShadingModel, keyed by layer, sheet and
 * colour. The last tests cover the freeing of these chains and the model that a Database makes on
 * first use.
 */
#include "render3d/shading_model.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "document/database.h"
#include "document/drawing_tables.h"
#include "render3d/layer_reset.h"
#include "render3d/render_property.h"
#include "store/index.h"

namespace {

class ShadingModelTest : public ::testing::Test {
 protected:
  // The reset takes no argument, so it acts on state outside the fixture; doing it before and
  // after keeps tests from seeing each other's leftovers. The records in entity_ and model_ are
  // freed later, when the fixture itself is destroyed.
  void SetUp() override { ResetRender3dLayer(); }
  void TearDown() override { ResetRender3dLayer(); }

  // Lists the records in chain order, newest first. The pointers are borrowed: the entity still
  // owns the meshes.
  static std::vector<RenderMesh*> Meshes(const RenderEntity& e) {
    std::vector<RenderMesh*> out;
    for (RenderMesh* m = e.meshes; m; m = m->next) out.push_back(m);
    return out;
  }
  static int CountLines(const RenderLine* l) {
    int n = 0;
    for (; l; l = l->next) ++n;
    return n;
  }

  ShadingModel model_;
  RenderEntity entity_;
};

// A triangle in the z = 5 plane, counter-clockwise seen from +z.
const double kTriangle[9] = {0, 0, 5, 1, 0, 5, 0, 1, 5};
const int kTriangleIndices[3] = {0, 1, 2};

// A vertex takes six floats, position then normal, so 3 points on two sides give 6 * 6 = 36. The
// back copy of vertex i is vertex i + 3, and the back triangle lists its corners in reverse: 0, 1,
// 2 becomes 5, 4, 3.
TEST_F(ShadingModelTest, DoubleSidedMeshRepeatsVerticesAndReversesTriangles) {
  ASSERT_EQ(AddRenderMesh(model_, &entity_, kTriangle, nullptr, 3, kTriangleIndices, 1, nullptr, 0, 7, true), 1);
  const RenderMesh* m = entity_.meshes;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->vertexCount, 6);
  EXPECT_EQ(m->triangleCount, 2);
  EXPECT_EQ(m->edgeCount, 0u);
  ASSERT_EQ(m->vertices.size(), 36u);
  EXPECT_EQ(m->triangles, (std::vector<uint16_t>{0, 1, 2, 5, 4, 3}));
  for (int i = 0; i < 3; ++i) {
    for (int side = 0; side < 2; ++side) {
      const float* v = m->vertices.data() + 6 * (i + 3 * side);
      EXPECT_EQ(v[0], static_cast<float>(kTriangle[3 * i]));
      EXPECT_EQ(v[1], static_cast<float>(kTriangle[3 * i + 1]));
      EXPECT_EQ(v[2], -5.0f) << "z is stored negated";
    }
    // Computed on the stored floats: (p1 - p0) x (p2 - p1) = +z there.
    const float* front = m->vertices.data() + 6 * i + 3;
    const float* back = m->vertices.data() + 6 * (i + 3) + 3;
    EXPECT_FLOAT_EQ(front[2], 1.0f);
    EXPECT_FLOAT_EQ(back[2], -1.0f);
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(back[c], -front[c]);
  }
}

// Given normals get the same z negation as positions, so (0, 0, 1) is stored with z = -1 on the
// front and +1 on the back. A computed normal is taken from points already negated and is not
// negated again, which is why the same triangle has +1 on its front in the test above.
TEST_F(ShadingModelTest, GivenNormalsAreStoredWithZNegatedAndReversedOnTheBack) {
  const double normals[9] = {0, 0, 1, 0, 0, 1, 0.6, 0, 0.8};
  ASSERT_EQ(AddRenderMesh(model_, &entity_, kTriangle, normals, 3, kTriangleIndices, 1, nullptr, 0, 7, true), 1);
  const float* v = entity_.meshes->vertices.data();
  EXPECT_EQ(v[5], -1.0f);
  EXPECT_EQ(v[6 * 3 + 5], 1.0f);
  EXPECT_FLOAT_EQ(v[6 * 2 + 3], 0.6f);
  EXPECT_FLOAT_EQ(v[6 * 2 + 5], -0.8f);
  EXPECT_FLOAT_EQ(v[6 * 5 + 3], -0.6f);
  EXPECT_FLOAT_EQ(v[6 * 5 + 5], 0.8f);
}

// Without triangles there is nothing to derive a normal from, so the normal floats must be plain
// zeros rather than the result of normalising a zero vector.
TEST_F(ShadingModelTest, EdgeOnlyMeshHasZeroNormals) {
  const int edges[4] = {0, 1, 1, 2};
  ASSERT_EQ(AddRenderMesh(model_, &entity_, kTriangle, nullptr, 3, nullptr, 0, edges, 2, 7, false), 1);
  const RenderMesh* m = entity_.meshes;
  EXPECT_EQ(m->triangleCount, 0);
  EXPECT_TRUE(m->triangles.empty());
  EXPECT_EQ(m->edgeCount, 2u);
  EXPECT_EQ(m->edges, (std::vector<uint16_t>{0, 1, 1, 2}));
  for (int i = 0; i < 3; ++i)
    for (int c = 3; c < 6; ++c) EXPECT_EQ(m->vertices[6 * i + c], 0.0f);
}

TEST_F(ShadingModelTest, SmoothNormalsAverageProperTrianglesOnly) {
  // Two faces of a roof meeting at the ridge 1-2 (normals (0, 0, 1) and
  // (1, 0, 0) on the stored floats, z being negated), a degenerate triangle
  // on vertex 0 and a vertex (4) used only by degenerate triangles.
  const double points[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 0, 1, 2, 2, 2};
  // On the stored floats vertex 3 is (1, 0, -1). The second triangle's edges are then (0, 0, -1)
  // and (0, 1, 1), and their cross product is (1, 0, 0). Corners 1 and 2 belong to both proper
  // faces, so their normals sum to (1, 0, 1), which has components of sqrt(0.5) once normalised.
  const int indices[] = {0, 1, 2,   //
                         1, 3, 2,   //
                         0, 0, 1,   // two equal corners
                         4, 4, 4};  // one point
  ASSERT_EQ(AddRenderMesh(model_, &entity_, points, nullptr, 5, indices, 4, nullptr, 0, 1, false), 1);
  const float* v = entity_.meshes->vertices.data();
  auto normal = [&](int i) { return std::array<float, 3>{v[6 * i + 3], v[6 * i + 4], v[6 * i + 5]}; };
  const float h = static_cast<float>(std::sqrt(0.5));
  // Vertex 0 is also a corner of the degenerate triangle 0, 0, 1, which must not pull its normal
  // away from (0, 0, 1).
  EXPECT_FLOAT_EQ(normal(0)[2], 1.0f);
  EXPECT_FLOAT_EQ(normal(0)[0], 0.0f);
  for (int ridge : {1, 2}) {
    EXPECT_FLOAT_EQ(normal(ridge)[0], h) << ridge;
    EXPECT_FLOAT_EQ(normal(ridge)[1], 0.0f) << ridge;
    EXPECT_FLOAT_EQ(normal(ridge)[2], h) << ridge;
  }
  EXPECT_FLOAT_EQ(normal(3)[0], 1.0f);
  // Vertex 4 has no proper triangle, so its sum stays zero and must not be divided by its length,
  // which would give NaN.
  EXPECT_EQ(normal(4), (std::array<float, 3>{0, 0, 0}));

  // ComputeSmoothNormals starts from zero: a second run changes nothing.
  const std::vector<float> before = entity_.meshes->vertices;
  ComputeSmoothNormals(entity_.meshes);
  EXPECT_EQ(entity_.meshes->vertices, before);
  ComputeSmoothNormals(nullptr);
}

TEST_F(ShadingModelTest, FloatRangeLimit) {
  // This is the largest finite float, written as a double. The limit itself is already refused on
  // both sides; the nearest double towards zero is the first one accepted.
  const double limit = 3.4028234663852886e38;
  EXPECT_TRUE(IsFloatRangeValue(0));
  EXPECT_TRUE(IsFloatRangeValue(std::nextafter(limit, 0.0)));
  EXPECT_TRUE(IsFloatRangeValue(-std::nextafter(limit, 0.0)));
  EXPECT_FALSE(IsFloatRangeValue(limit));
  EXPECT_FALSE(IsFloatRangeValue(-limit));
  EXPECT_FALSE(IsFloatRangeValue(1e39));
  EXPECT_FALSE(IsFloatRangeValue(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(IsFloatRangeValue(std::numeric_limits<double>::infinity()));
  for (int c = 0; c < 3; ++c) {
    double p[3] = {1, 2, 3};
    EXPECT_TRUE(IsFloatRangePoint(p));
    // One bad coordinate in any of the three positions is enough to refuse the point.
    p[c] = -1e39;
    EXPECT_FALSE(IsFloatRangePoint(p)) << c;
  }
}

TEST_F(ShadingModelTest, OutOfRangePointCountsOnceAndMakesNothing) {
  // Two bad points in each record: still one count per record.
  const double points[] = {0, 0, 0, 1e39, 0, 0, 0, 1, -1e39, 1, 1, 0};
  const int indices[] = {0, 1, 2, 0, 2, 3};
  RenderBillboard billboard;
  // A refused record is tallied under the kind that is current at the time of the call. The line
  // goes to 42; the face and the mesh both go to 43, which therefore ends at 2 although each
  // record holds two bad points.
  model_.unconverted.currentKind = 42;
  EXPECT_EQ(AddRenderLine(model_, &entity_, nullptr, points, 4, 1), 0);
  EXPECT_EQ(model_.unconverted.counts, (std::map<int32_t, int32_t>{{42, 1}}));
  model_.unconverted.currentKind = 43;
  EXPECT_EQ(AddRenderFace(model_, &entity_, &billboard, points, 4, indices, 2, 1), 0);
  EXPECT_EQ(AddRenderMesh(model_, &entity_, points, nullptr, 4, indices, 2, nullptr, 0, 1, true), 0);
  EXPECT_EQ(model_.unconverted.counts, (std::map<int32_t, int32_t>{{42, 1}, {43, 2}}));
  EXPECT_EQ(entity_.lines, nullptr);
  EXPECT_EQ(entity_.meshes, nullptr);
  EXPECT_EQ(entity_.faces, nullptr);
  EXPECT_EQ(billboard.faces, nullptr);
}

TEST_F(ShadingModelTest, CountUnconvertedUsesTheCurrentKindForZero) {
  UnconvertedTally tally;
  tally.currentKind = 5;
  CountUnconverted(tally, 0);
  CountUnconverted(tally, 9);
  CountUnconverted(tally, 0);
  EXPECT_EQ(tally.counts, (std::map<int32_t, int32_t>{{5, 2}, {9, 1}}));
}

TEST_F(ShadingModelTest, TooLittleInputMakesNothingAndIsNotCounted) {
  const double points[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const int indices[] = {0, 1, 2};
  const int badIndices[] = {0, 1, 3};
  const int edges[] = {0, 1};
  struct Case {
    const char* what;
    int result;
  };
  // The calls run in this order while the array is initialised, and the checks below look at the
  // result of them all. Every point here is within float range, so the tally must stay empty: it
  // counts range failures, not short input or bad indices. In the last case `indices + 1` supplies
  // the edge 1-2 for a mesh of two vertices, so index 2 is one too far.
  const Case cases[] = {
      {"line of 1 point", AddRenderLine(model_, &entity_, nullptr, points, 1, 1)},
      {"line without entity", AddRenderLine(model_, nullptr, nullptr, points, 2, 1)},
      {"face of 2 points", AddRenderFace(model_, &entity_, nullptr, points, 2, indices, 1, 1)},
      {"face without triangle", AddRenderFace(model_, &entity_, nullptr, points, 3, indices, 0, 1)},
      {"face index past the points", AddRenderFace(model_, &entity_, nullptr, points, 3, badIndices, 1, 1)},
      {"mesh without entity", AddRenderMesh(model_, nullptr, points, nullptr, 3, indices, 1, edges, 1, 1, false)},
      {"mesh without vertices", AddRenderMesh(model_, &entity_, points, nullptr, 0, indices, 1, edges, 1, 1, false)},
      {"mesh without triangles or edges",
       AddRenderMesh(model_, &entity_, points, nullptr, 3, indices, 0, edges, -1, 1, false)},
      {"mesh index past the points",
       AddRenderMesh(model_, &entity_, points, nullptr, 3, badIndices, 1, nullptr, 0, 1, false)},
      {"mesh edge past the points",
       AddRenderMesh(model_, &entity_, points, nullptr, 2, nullptr, 0, indices + 1, 1, 1, false)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, 0) << c.what;
  EXPECT_EQ(entity_.lines, nullptr);
  EXPECT_EQ(entity_.faces, nullptr);
  EXPECT_EQ(entity_.meshes, nullptr);
  EXPECT_TRUE(model_.unconverted.counts.empty());

  // The smallest records that are made.
  EXPECT_EQ(AddRenderLine(model_, &entity_, nullptr, points, 2, 1), 1);
  ASSERT_NE(entity_.lines, nullptr);
  EXPECT_EQ(entity_.lines->pointCount, 2);
  // Negating a z of 0 may leave -0.0f, which still compares equal to 0 here.
  EXPECT_EQ(entity_.lines->points, (std::vector<float>{0, 0, 0, 1, 0, 0}));
}

TEST_F(ShadingModelTest, NewRenderMeshSizesItsArrays) {
  struct Case {
    int vertices, triangles, edges;
    bool made;
    size_t triangleValues, edgeValues;
  };
  // Negative counts are treated as zero: 2 triangles with -5 edges give 6 triangle values and no
  // edge values. A record needs at least one vertex, no more than kMaxRenderMeshVertices, and at
  // least one triangle or edge; otherwise the result is null.
  const Case cases[] = {
      {3, 1, 0, true, 3, 0},
      {3, 0, 2, true, 0, 4},
      {3, -1, 2, true, 0, 4},
      {3, 2, -5, true, 6, 0},
      {0, 1, 1, false, 0, 0},
      {3, 0, 0, false, 0, 0},
      {3, -1, -1, false, 0, 0},
      {kMaxRenderMeshVertices, 1, 0, true, 3, 0},
      {kMaxRenderMeshVertices + 1, 1, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    RenderMesh* m = NewRenderMesh(model_, 9, c.vertices, c.triangles, c.edges);
    ASSERT_EQ(m != nullptr, c.made) << c.vertices << " " << c.triangles << " " << c.edges;
    if (!m) continue;
    EXPECT_EQ(m->vertices.size(), 6u * static_cast<size_t>(c.vertices));
    EXPECT_EQ(m->triangles.size(), c.triangleValues);
    EXPECT_EQ(m->edges.size(), c.edgeValues);
    EXPECT_EQ(m->triangleCount * 3u, c.triangleValues);
    EXPECT_EQ(m->edgeCount * 2, c.edgeValues);
    EXPECT_EQ(m->colour, 9u);
    EXPECT_EQ(m->next, nullptr);
    // NewRenderMesh does not link the record to an entity, so whoever asked for it has to free it.
    delete m;
  }
}

TEST_F(ShadingModelTest, ColourRule) {
  struct Case {
    uint32_t temporary, given, entity, expected;
  };
  // Zero means that a colour is not set. The temporary colour wins over the given one, and the
  // entity's colour is used only when both are zero: {0, 5, 7} gives 5 and {0, 0, 7} gives 7.
  const Case cases[] = {
      {3, 5, 7, 3}, {3, 0, 7, 3}, {0, 5, 7, 5}, {0, 0, 7, 7}, {0, 0, 0, 0},
  };
  const double points[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const int indices[] = {0, 1, 2};
  for (const Case& c : cases) {
    // A fresh model and entity for each case keep the chain heads checked below from being records
    // of an earlier case.
    ShadingModel model;
    RenderEntity entity;
    model.tempColour = c.temporary;
    model.entityColour = c.entity;
    EXPECT_EQ(ShadingColour(model, c.given), c.expected);
    ASSERT_EQ(AddRenderLine(model, &entity, nullptr, points, 2, c.given), 1);
    ASSERT_EQ(AddRenderFace(model, &entity, nullptr, points, 3, indices, 1, c.given), 1);
    ASSERT_EQ(AddRenderMesh(model, &entity, points, nullptr, 3, indices, 1, nullptr, 0, c.given, false), 1);
    RenderMesh* fresh = NewRenderMesh(model, c.given, 3, 1, 0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(entity.lines->colour, c.expected);
    EXPECT_EQ(entity.faces->colour, c.expected);
    EXPECT_EQ(entity.meshes->colour, c.expected);
    EXPECT_EQ(fresh->colour, c.expected);
    delete fresh;
  }
}

TEST_F(ShadingModelTest, FacesAndLinesGoToTheBillboardWhenGivenNewestFirst) {
  const double points[] = {0, 0, 1, 1, 0, 2, 0, 1, 3};
  const int indices[] = {0, 1, 2};
  RenderBillboard billboard;
  ASSERT_EQ(AddRenderFace(model_, &entity_, &billboard, points, 3, indices, 1, 1), 1);
  ASSERT_EQ(AddRenderLine(model_, &entity_, &billboard, points, 3, 1), 1);
  ASSERT_EQ(AddRenderFace(model_, &entity_, nullptr, points, 3, indices, 1, 1), 1);
  ASSERT_EQ(AddRenderFace(model_, &entity_, nullptr, points, 3, indices, 1, 2), 1);
  ASSERT_EQ(AddRenderLine(model_, &entity_, nullptr, points, 2, 1), 1);
  // A record given a billboard is linked there and not on the entity as well. Two lines and three
  // faces were made, so the entity ends with one line and two faces.
  EXPECT_EQ(CountLines(billboard.lines), 1);
  ASSERT_NE(billboard.faces, nullptr);
  EXPECT_EQ(billboard.faces->next, nullptr);
  // Face vertices are three floats each, without a normal, unlike the six of a mesh vertex. Their
  // z is negated all the same.
  EXPECT_EQ(billboard.faces->vertices, (std::vector<float>{0, 0, -1, 1, 0, -2, 0, 1, -3}));
  EXPECT_EQ(billboard.faces->triangles, (std::vector<uint16_t>{0, 1, 2}));
  EXPECT_EQ(CountLines(entity_.lines), 1);
  ASSERT_NE(entity_.faces, nullptr);
  ASSERT_NE(entity_.faces->next, nullptr);
  // The face added last, with colour 2, is at the head.
  EXPECT_EQ(entity_.faces->colour, 2u);
  EXPECT_EQ(entity_.faces->next->colour, 1u);
}

// A grid of `side` x `side` points in the z = 0 plane, its cells cut into
// two triangles each, and its outline as edges.
struct Grid {
  // `wave` bends the grid: z = wave * sin(x / 10).
  explicit Grid(int side, double wave = 0) {
    // Point (i, j) gets index j * side + i; the triangles and edges below rely on this row order.
    for (int j = 0; j < side; ++j)
      for (int i = 0; i < side; ++i) points.insert(points.end(), {double(i), double(j), wave * std::sin(i / 10.0)});
    for (int j = 0; j + 1 < side; ++j) {
      for (int i = 0; i + 1 < side; ++i) {
        // Cell (1, 1) of a grid with side 3 has a = 4 and gives the triangles 4, 5, 8 and 4, 8, 7.
        // Both run counter-clockwise in x and y, so all computed normals of a flat grid point the
        // same way.
        const int a = j * side + i;
        indices.insert(indices.end(), {a, a + 1, a + side + 1, a, a + side + 1, a + side});
      }
    }
    // The edges follow the first and last rows only, which makes 2 * (side - 1) of them: 362 for a
    // side of 182.
    for (int i = 0; i + 1 < side; ++i) {
      edges.insert(edges.end(), {i, i + 1});                                          // bottom
      edges.insert(edges.end(), {(side - 1) * side + i, (side - 1) * side + i + 1});  // top
    }
  }
  int vertexCount() const { return static_cast<int>(points.size() / 3); }
  int triangleCount() const { return static_cast<int>(indices.size() / 3); }
  int edgeCount() const { return static_cast<int>(edges.size() / 2); }
  std::vector<double> points;
  std::vector<int> indices;
  std::vector<int> edges;
};

using Corners = std::array<float, 9>;

// Takes the positions and skips the three normal floats of each vertex. Corner order is kept, so a
// triangle and its reversed copy compare as different, while the same triangle in two records
// compares equal whatever its indices are.
Corners CornersOf(const float* vertices, const uint16_t* triangle) {
  Corners out;
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 3; ++k) out[3 * c + k] = vertices[6 * triangle[c] + k];
  return out;
}

TEST_F(ShadingModelTest, LargeDoubleSidedGridIsSplitIntoIndexableRecords) {
  // A side of 181 would give 2 * 32761 = 65522 vertices, still within the reach of 16-bit indices;
  // 182 is the first side that forces a split when both sides are stored.
  const Grid grid(182);
  ASSERT_EQ(grid.vertexCount() * 2, 66248);  // more than 16-bit indices reach
  ASSERT_EQ(AddRenderMesh(model_, &entity_, grid.points.data(), nullptr, grid.vertexCount(), grid.indices.data(),
                          grid.triangleCount(), grid.edges.data(), grid.edgeCount(), 4, true),
            1);
  const std::vector<RenderMesh*> meshes = Meshes(entity_);
  ASSERT_GE(meshes.size(), 2u);

  // Splitting may change the order of the triangles and their indices, so they are collected by
  // position. Multisets also expose a triangle that was stored twice, which a set would hide.
  std::multiset<Corners> front, back;
  int triangles = 0;
  unsigned edgeTotal = 0;
  for (const RenderMesh* m : meshes) {
    ASSERT_LE(m->vertexCount, kMaxRenderMeshVertices);
    ASSERT_EQ(m->vertices.size(), 6u * m->vertexCount);
    ASSERT_EQ(m->triangles.size(), 3u * m->triangleCount);
    ASSERT_EQ(m->edges.size(), 2u * m->edgeCount);
    EXPECT_EQ(m->colour, 4u);
    for (uint16_t index : m->triangles) ASSERT_LT(index, m->vertexCount);
    // Edges are not repeated for the back, so their indices stay in the first half and their total
    // below is the grid's own count, while the triangles come out doubled.
    for (uint16_t index : m->edges) ASSERT_LT(index, m->vertexCount / 2) << "edges index the front set";
    // The first half of the vertices faces +z on the stored floats (the
    // grid's own side), the second half the other way; the second half of
    // the triangles lies on the second half of the vertices.
    const int half = m->vertexCount / 2;
    for (int i = 0; i < m->vertexCount; ++i) {
      ASSERT_EQ(m->vertices[6 * i + 5], i < half ? 1.0f : -1.0f) << i;
      if (i >= half) {
        // Each record is laid out like a small double-sided mesh: the back copy of vertex i sits
        // at i + half, with half taken from that record and not from the whole grid.
        ASSERT_EQ(m->vertices[6 * i], m->vertices[6 * (i - half)]);
      }
    }
    for (int k = 0; k < m->triangleCount; ++k) {
      const uint16_t* t = m->triangles.data() + 3 * k;
      const bool second = k >= m->triangleCount / 2;
      for (int c = 0; c < 3; ++c) ASSERT_EQ(t[c] >= half, second) << k;
      (second ? back : front).insert(CornersOf(m->vertices.data(), t));
    }
    triangles += m->triangleCount;
    edgeTotal += m->edgeCount;
  }
  EXPECT_EQ(triangles, 2 * grid.triangleCount());
  EXPECT_EQ(edgeTotal, static_cast<unsigned>(grid.edgeCount()));

  // Every triangle of the grid comes once on the front and once reversed
  // on the back.
  std::multiset<Corners> expectedFront, expectedBack;
  for (int k = 0; k < grid.triangleCount(); ++k) {
    Corners c;
    for (int corner = 0; corner < 3; ++corner)
      for (int a = 0; a < 3; ++a)
        c[3 * corner + a] = static_cast<float>((a == 2 ? -1 : 1) * grid.points[3 * grid.indices[3 * k + corner] + a]);
    expectedFront.insert(c);
    // The back lists the corners as third, second, first, the same reversal that turns 0, 1, 2
    // into 5, 4, 3 in the single-triangle test.
    expectedBack.insert(Corners{c[6], c[7], c[8], c[3], c[4], c[5], c[0], c[1], c[2]});
  }
  EXPECT_TRUE(front == expectedFront);
  EXPECT_TRUE(back == expectedBack);
}

TEST_F(ShadingModelTest, SplitMeshIsShadedAsTheWholeMesh) {
  // The same bent grid single-sided (one record) and double-sided (split):
  // the front normals of the split records, seams included, are those of
  // the whole mesh.
  const Grid grid(182, 5.0);
  RenderEntity whole;
  ASSERT_EQ(AddRenderMesh(model_, &whole, grid.points.data(), nullptr, grid.vertexCount(), grid.indices.data(),
                          grid.triangleCount(), nullptr, 0, 4, false),
            1);
  ASSERT_EQ(Meshes(whole).size(), 1u);
  ASSERT_EQ(AddRenderMesh(model_, &entity_, grid.points.data(), nullptr, grid.vertexCount(), grid.indices.data(),
                          grid.triangleCount(), nullptr, 0, 4, true),
            1);
  ASSERT_GE(Meshes(entity_).size(), 2u);
  // Vertices are matched by their stored floats. Exact keys work because both meshes are converted
  // from the same doubles, and `at` throws if a split record holds a position that the whole mesh
  // lacks.
  std::map<std::array<float, 3>, std::array<float, 3>> normalAt;
  for (int i = 0; i < whole.meshes->vertexCount; ++i) {
    const float* v = whole.meshes->vertices.data() + 6 * i;
    normalAt[{v[0], v[1], v[2]}] = {v[3], v[4], v[5]};
  }
  size_t checked = 0;
  for (const RenderMesh* m : Meshes(entity_)) {
    for (int i = 0; i < m->vertexCount; ++i) {
      const float* v = m->vertices.data() + 6 * i;
      // Back vertices carry the opposite of the front normal, so the one expected value serves
      // both halves.
      const float sign = i < m->vertexCount / 2 ? 1.0f : -1.0f;
      const auto& expected = normalAt.at({v[0], v[1], v[2]});
      for (int c = 0; c < 3; ++c) ASSERT_FLOAT_EQ(v[3 + c], sign * expected[c]) << i;
      ++checked;
    }
  }
  // Without repeated vertices the count would be exactly 2 * 33124 = 66248. A larger count shows
  // that seam vertices were really compared.
  EXPECT_GT(checked, 2u * grid.vertexCount()) << "the seam vertices come in more than one record";
}

// The doubled count decides about splitting, not the number of points given: the same grid that is
// split when double-sided fits in one record here.
TEST_F(ShadingModelTest, MeshesWithinTheLimitStayWhole) {
  const Grid grid(182);  // 33124 vertices: one record single-sided
  ASSERT_EQ(AddRenderMesh(model_, &entity_, grid.points.data(), nullptr, grid.vertexCount(), grid.indices.data(),
                          grid.triangleCount(), grid.edges.data(), grid.edgeCount(), 4, false),
            1);
  ASSERT_EQ(Meshes(entity_).size(), 1u);
  EXPECT_EQ(entity_.meshes->vertexCount, grid.vertexCount());
  EXPECT_EQ(entity_.meshes->triangleCount, grid.triangleCount());
}

TEST_F(ShadingModelTest, LongEdgeOnlyMeshIsSplitIntoEdgeRecords) {
  // More points than 16-bit indices reach, this time without triangles, so the records have to be
  // formed from the edges alone.
  const int n = 70000;
  std::vector<double> points;
  std::vector<int> edges;
  for (int i = 0; i < n; ++i) points.insert(points.end(), {double(i), 0.0, 0.0});
  for (int i = 0; i + 1 < n; ++i) edges.insert(edges.end(), {i, i + 1});
  ASSERT_EQ(AddRenderMesh(model_, &entity_, points.data(), nullptr, n, nullptr, 0, edges.data(), n - 1, 2, false), 1);
  const std::vector<RenderMesh*> meshes = Meshes(entity_);
  ASSERT_EQ(meshes.size(), 2u);
  unsigned total = 0;
  for (const RenderMesh* m : meshes) {
    EXPECT_EQ(m->triangleCount, 0);
    for (uint16_t index : m->edges) ASSERT_LT(index, m->vertexCount);
    // Point i lies at x = i, and whole numbers of this size are exact in a float, so each edge
    // must span exactly 1. An edge that joined vertices across a seam wrongly would show another
    // length.
    for (unsigned k = 0; k < m->edgeCount; ++k)  // each edge still joins neighbours
      ASSERT_EQ(m->vertices[6 * m->edges[2 * k + 1]] - m->vertices[6 * m->edges[2 * k]], 1.0f);
    total += m->edgeCount;
  }
  EXPECT_EQ(total, static_cast<unsigned>(n - 1));
}

// ---- Bundles ------------------------------------------------------------------

TEST_F(ShadingModelTest, BundleKeysOrderBySheetThenLayerThenColour) {
  // A key is written as layer, sheet, colour but compared by sheet first. So {5, -1, 9} leads in
  // spite of its high layer, and {2, 0, -1} comes before {2, 0, 0} because colours compare as
  // signed numbers.
  const std::vector<BundleKey> ordered = {
      {5, -1, 9}, {1, 0, 3}, {1, 0, 4}, {2, 0, -1}, {2, 0, 0}, {1, 1, 0}, {1, 70000, 0},
  };
  for (size_t i = 0; i < ordered.size(); ++i) {
    // A key must not be less than itself, or std::map could not recognise equal keys and records
    // would not end up in a shared array.
    EXPECT_FALSE(ordered[i] < ordered[i]);
    for (size_t j = i + 1; j < ordered.size(); ++j) {
      EXPECT_TRUE(ordered[i] < ordered[j]) << i << " " << j;
      EXPECT_FALSE(ordered[j] < ordered[i]) << i << " " << j;
    }
  }
}

class BundleTest : public ShadingModelTest {
 protected:
  // An entity on `layer` and `sheet` with one mesh and one line of each
  // colour, added in the given order.
  std::unique_ptr<RenderEntity> Entity(uint32_t layer, int32_t sheet, std::vector<uint32_t> colours) {
    auto e = std::make_unique<RenderEntity>();
    e->layer = layer;
    e->sheet = sheet;
    e->meshesToBundle = 1;
    e->linesToBundle = 1;
    const int indices[] = {0, 1, 2};
    for (uint32_t colour : colours) {
      EXPECT_EQ(AddRenderMesh(model_, e.get(), kTriangle, nullptr, 3, indices, 1, nullptr, 0, colour, false), 1);
      EXPECT_EQ(AddRenderLine(model_, e.get(), nullptr, kTriangle, 2, colour), 1);
    }
    return e;
  }
};

TEST_F(BundleTest, EntitiesOfOneSheetLayerAndColourShareAnArray) {
  auto first = Entity(10, 2, {1, 3});
  auto second = Entity(10, 2, {3});
  auto otherSheet = Entity(10, -4, {3});
  // The pointers are taken before bundling, which empties the entity's chains. Comparing them
  // afterwards shows that the records themselves were moved and not copied.
  RenderMesh* firstNewest = first->meshes;  // colour 3
  RenderMesh* firstOldest = first->meshes->next;
  RenderMesh* secondMesh = second->meshes;

  EXPECT_EQ(BundleEntityMeshes(model_, 100, first.get()), 1);
  EXPECT_EQ(BundleEntityMeshes(model_, 200, second.get()), 1);
  EXPECT_EQ(BundleEntityMeshes(model_, 300, otherSheet.get()), 1);
  for (const auto* e : {first.get(), second.get(), otherSheet.get()}) {
    EXPECT_EQ(e->meshes, nullptr);
    EXPECT_EQ(e->lines, nullptr) << "the mesh bundling bundles the lines too";
  }

  std::vector<BundleKey> keys;
  for (const auto& [key, nodes] : model_.meshBundles) keys.push_back(key);
  // The map runs by sheet before colour, so sheet -4 comes first. Four meshes went in, but the two
  // of layer 10, sheet 2 and colour 3 share one key, which leaves three.
  EXPECT_EQ(keys, (std::vector<BundleKey>{{10, -4, 3}, {10, 2, 1}, {10, 2, 3}}));
  const auto& shared = model_.meshBundles.at({10, 2, 3});
  ASSERT_EQ(shared.size(), 2u);
  EXPECT_EQ(shared[0]->entityKey, 100u);
  EXPECT_EQ(shared[0]->mesh, firstNewest);
  // A moved record must be cut from its old chain; a `next` left in place would still lead to the
  // colour 1 mesh, which now belongs to another array.
  EXPECT_EQ(shared[0]->mesh->next, nullptr);
  EXPECT_EQ(shared[1]->entityKey, 200u);
  EXPECT_EQ(shared[1]->mesh, secondMesh);
  EXPECT_EQ(model_.meshBundles.at({10, 2, 1})[0]->mesh, firstOldest);

  ASSERT_EQ(model_.lineBundles.size(), 3u);
  ASSERT_EQ(model_.lineBundles.at({10, 2, 3}).size(), 2u);
  EXPECT_EQ(model_.lineBundles.at({10, 2, 3})[1]->entityKey, 200u);

  ClearBundleMaps(model_);  // frees the meshes and lines (the leak check sees it)
  EXPECT_TRUE(model_.meshBundles.empty());
  EXPECT_TRUE(model_.lineBundles.empty());
  // Clearing maps that are already empty has to be harmless.
  ClearBundleMaps(model_);
}

// The two marks work independently. Lines are bundled even when the entity's meshes are not
// marked, and unmarked records stay on the entity, which goes on owning them.
TEST_F(BundleTest, EntitiesNotMarkedKeepTheirRecords) {
  auto meshesOnly = Entity(1, 0, {5});
  meshesOnly->linesToBundle = 0;
  auto none = Entity(1, 0, {5});
  none->meshesToBundle = 0;
  none->linesToBundle = 0;
  auto linesOnly = Entity(1, 0, {5});
  linesOnly->meshesToBundle = 0;

  EXPECT_EQ(BundleEntityMeshes(model_, 1, meshesOnly.get()), 1);
  // An entity with nothing marked still returns 1; here 0 comes only from the null entity.
  EXPECT_EQ(BundleEntityMeshes(model_, 2, none.get()), 1);
  EXPECT_EQ(BundleEntityMeshes(model_, 3, linesOnly.get()), 1);
  EXPECT_EQ(BundleEntityMeshes(model_, 4, nullptr), 0);
  EXPECT_EQ(meshesOnly->meshes, nullptr);
  EXPECT_NE(meshesOnly->lines, nullptr);
  EXPECT_NE(none->meshes, nullptr);
  EXPECT_NE(none->lines, nullptr);
  EXPECT_NE(linesOnly->meshes, nullptr);
  EXPECT_EQ(linesOnly->lines, nullptr);
  ASSERT_EQ(model_.meshBundles.size(), 1u);
  EXPECT_EQ(model_.meshBundles.begin()->second.size(), 1u);
  ASSERT_EQ(model_.lineBundles.size(), 1u);
  EXPECT_EQ(model_.lineBundles.begin()->second[0]->entityKey, 3u);
}

// ---- Ownership and the drawing's model ----------------------------------------

// Counts the GPU holders freed, to see the owners free their chains.
int gFreedHolders = 0;
// The base destructor is virtual, so deleting through a RenderGpuHolder pointer, as the owning
// chains do, reaches this count.
struct CountedHolder : RenderGpuHolder {
  ~CountedHolder() override { ++gFreedHolders; }
};

// Makes a chain of n holders for an owner to take over; n = 0 gives null.
RenderGpuHolder* ShadingModelHolders(int n) {
  RenderGpuHolder* head = nullptr;
  for (int i = 0; i < n; ++i) {
    auto* h = new CountedHolder;
    h->next = head;
    head = h;
  }
  return head;
}

TEST_F(ShadingModelTest, EntitiesFreeEveryChainTheyOwn) {
  // The counter is global and keeps its value between tests, so it starts again from zero here.
  gFreedHolders = 0;
  {
    auto* e = new RenderEntity;
    e->gpuMeshes = ShadingModelHolders(1);
    e->gpuLines = ShadingModelHolders(2);
    e->gpuFaces = ShadingModelHolders(3);
    const double points[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const int indices[] = {0, 1, 2};
    for (int b = 0; b < 2; ++b) {
      auto* billboard = new RenderBillboard;
      billboard->gpuLines = ShadingModelHolders(1);
      billboard->gpuFaces = ShadingModelHolders(1);
      auto* text = new RenderText;
      text->text = "A";
      billboard->texts = text;
      ASSERT_EQ(AddRenderLine(model_, e, billboard, points, 3, 1), 1);
      ASSERT_EQ(AddRenderFace(model_, e, billboard, points, 3, indices, 1, 1), 1);
      billboard->next = e->billboards;
      e->billboards = billboard;
    }
    e->texts = new RenderText;
    // A null manager is a permitted entry, and freeing the entity has to cope with it.
    e->meshManagers.push_back(nullptr);
    // A chain far longer than a recursive free could walk.
    for (int i = 0; i < 200000; ++i) ASSERT_EQ(AddRenderLine(model_, e, nullptr, points, 2, 1), 1);
    ASSERT_EQ(AddRenderMesh(model_, e, points, nullptr, 3, indices, 1, nullptr, 0, 1, true), 1);
    ASSERT_EQ(AddRenderFace(model_, e, nullptr, points, 3, indices, 1, 1), 1);
    // From here the model owns the entity and, through it, the billboards, texts and chains built
    // above; nothing in the test deletes them.
    model_.entities[1].reset(e);
    model_.toolEntities.push_back(std::make_unique<RenderEntity>());
    model_.toolEntities.back()->gpuLines = ShadingModelHolders(4);
  }
  model_.unconverted.counts[3] = 1;
  model_.dataMask = 0x21;
  model_.ClearRecords();
  // The entity's own chains give 6 holders, the two billboards 2 each, and the tool entity 4,
  // which makes 14. A smaller number would mean that some owner left a chain behind.
  EXPECT_EQ(gFreedHolders, 1 + 2 + 3 + 2 * 2 + 4);
  EXPECT_TRUE(model_.entities.empty());
  EXPECT_TRUE(model_.toolEntities.empty());
  EXPECT_TRUE(model_.unconverted.counts.empty());
  EXPECT_EQ(model_.dataMask, 0x21) << "settings outlive the records";
}

TEST_F(ShadingModelTest, TheDrawingMakesItsModelOnFirstUse) {
  Database db;
  // The settings and the measure sizes are written before the first ModelOf call because the model
  // takes its starting values from them when it is made.
  db.Shading().settings.dataMask = 0x30;
  MeasureSizeRecord sizes = {};
  sizes.arrow_w = 2.5;
  db.Tables().SetMeasureSize(&sizes);
  // FindModel only looks and never makes a model, so it gives null until ModelOf has been called.
  EXPECT_EQ(FindModel(db), nullptr);
  ShadingModel& model = ModelOf(db);
  EXPECT_EQ(&ModelOf(db), &model);
  EXPECT_EQ(FindModel(db), &model);
  // The low four bits are set in addition to the drawing's own: 0x30 | 0x0F = 0x3F.
  EXPECT_EQ(model.dataMask, 0x3F);
  EXPECT_EQ(model.defaultMeasureSize.arrow_w, 2.5);
  EXPECT_EQ(model.entityOverride, 0);
  model.entities[7] = std::make_unique<RenderEntity>();

  // The reference `model` is dead after this call. The next ModelOf makes a new model, which is
  // why its entity map is empty again.
  DropShadingModel(db);  // frees the entity with the model
  EXPECT_EQ(FindModel(db), nullptr);
  EXPECT_TRUE(ModelOf(db).entities.empty());
  // The drawing frees the model it holds when it goes.
  ModelOf(db).entities[8] = std::make_unique<RenderEntity>();
}

TEST_F(ShadingModelTest, EntityKeyIgnoresTheDeletedBit) {
  Index e = {};
  e.no = 0x12345678;
  // The flags form the upper half of the key and `no` the lower. Without the deleted bit the flags
  // are 0x45001234, so an entity keeps its key when it is deleted or restored.
  e.flags = 0x40000000u | (5u << 24) | kFlagsDelBit | 0x1234;
  EXPECT_EQ(ShadingEntityKey(&e), 0x4500123412345678ull);
  EXPECT_EQ(ShadingEntityKey(nullptr), 0u);
}

}  // namespace
