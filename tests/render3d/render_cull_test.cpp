// Which boxes a frame may leave out (outside the view volume, behind a clip
// plane, between the pixel centres) and how a manager's draw ranges are
// cut into the runs of the pieces that may show.
#include "render3d/render_cull.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "render3d/gpu_records.h"

namespace {

// A 100 x 100 view from the origin along +z (view identity), 90 degrees
// high, near 1, far 1000: the point (x, y, z) lands at screen
// ((x / z + 1) * 50, (1 - y / z) * 50). At z = 100 one pixel is 2 units.
constexpr float kNear = 1, kFar = 1000;
std::array<float, 16> CullTestProjection() {
  std::array<float, 16> m{};
  m[0] = 1;
  m[5] = 1;
  m[10] = kFar / (kFar - kNear);
  m[11] = 1;
  m[14] = -kNear * kFar / (kFar - kNear);
  return m;
}
std::array<float, 16> CullTestIdentity() {
  std::array<float, 16> m{};
  m[0] = m[5] = m[10] = m[15] = 1;
  return m;
}

RenderCullView CullTestView(bool pixelCentres, const std::vector<std::array<float, 4>>& planes = {}) {
  return MakeRenderCullView(CullTestIdentity(), CullTestProjection(), 100, 100, pixelCentres, planes);
}

// The world x at z = 100 that lands at screen x `sx`.
float AtScreenX(double sx) { return static_cast<float>((sx / 50 - 1) * 100); }

struct CullBoxCase {
  std::string what;
  std::array<float, 6> box;
  std::vector<std::array<float, 4>> planes;
  bool hiddenFilled;  // filled triangles, one sample per pixel
  bool hiddenMultisampled;
  bool hiddenLines;
};

TEST(RenderCullTest, BoxesThatCannotShow) {
  const float x0 = AtScreenX(10.6), x1 = AtScreenX(10.9), x2 = AtScreenX(11.6);
  const std::vector<CullBoxCase> cases = {
      {"in the middle of the view", {-5, -5, 95, 5, 5, 105}, {}, false, false, false},
      {"beside the view", {300, -5, 95, 310, 5, 105}, {}, true, true, true},
      {"above the view", {-5, 300, 95, 5, 310, 105}, {}, true, true, true},
      {"behind the eye", {-5, -5, -20, 5, 5, -10}, {}, true, true, true},
      {"before the near plane", {-5, -5, 0.2f, 5, 5, 0.5f}, {}, true, true, true},
      {"beyond the far plane", {-5, -5, 1100, 5, 5, 1200}, {}, true, true, true},
      {"across the edge of the view", {90, -5, 95, 110, 5, 105}, {}, false, false, false},
      // Screen x 10.6 .. 10.9: no pixel centre (10.5 or 11.5) in x.
      {"between two pixel centres", {x0, -10, 100, x1, 10, 100}, {}, true, false, false},
      {"over a pixel centre", {x0, -10, 100, x2, 10, 100}, {}, false, false, false},
      {"between the centres but across the eye's plane", {x0, -10, -1, x1, 10, 100}, {}, false, false, false},
      // Screen x 100.5 .. 101: past the right edge by less than a pixel; a
      // line there may still light the last column.
      {"just past the edge", {AtScreenX(100.5), -5, 100, AtScreenX(101), 5, 100}, {}, true, true, false},
      {"wholly on the cut side of a plane", {0, -5, 95, 10, 5, 105}, {{1, 0, 0, -50}}, true, true, true},
      {"across a plane", {45, -5, 95, 55, 5, 105}, {{1, 0, 0, -50}}, false, false, false},
      {"touching a plane from the cut side", {40, -5, 95, 50, 5, 105}, {{1, 0, 0, -50}}, false, false, false},
      {"a zero plane cuts nothing", {-5, -5, 95, 5, 5, 105}, {{0, 0, 0, 0}}, false, false, false},
      {"cut by the second plane", {-5, -5, 95, 5, 5, 105}, {{0, 1, 0, 50}, {0, 0, -1, 90}}, true, true, true},
      {"an empty box", {5, 5, 105, -5, -5, 95}, {}, false, false, false},
  };
  for (const CullBoxCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RenderCullBoxHidden(CullTestView(true, c.planes), c.box.data(), false), c.hiddenFilled);
    EXPECT_EQ(RenderCullBoxHidden(CullTestView(false, c.planes), c.box.data(), false), c.hiddenMultisampled);
    EXPECT_EQ(RenderCullBoxHidden(CullTestView(true, c.planes), c.box.data(), true), c.hiddenLines);
  }
}

TEST(RenderCullTest, NoViewportHidesNothing) {
  const std::array<float, 6> beside = {300, -5, 95, 310, 5, 105};
  const RenderCullView view = MakeRenderCullView(CullTestIdentity(), CullTestProjection(), 0, 0, true, {});
  EXPECT_FALSE(RenderCullBoxHidden(view, beside.data(), false));
}

// ---- Runs of a manager ----------------------------------------------------------

// A manager of pieces of the given triangle counts, each triangle a small
// one (2 units) at z = 100, at x = 0 for a shown piece and x = 1000 (beside
// the view) for a hidden one.
std::unique_ptr<RenderMeshMang> CullTestManager(const std::vector<std::pair<int, bool>>& pieces) {
  auto manager = std::make_unique<RenderMeshMang>();
  manager->mesh = std::make_unique<RenderMesh3>();
  RenderMesh3& mesh = *manager->mesh;
  int order = 0;
  for (const auto& [triangles, shown] : pieces) {
    auto piece = std::make_unique<RenderMangPiece>();
    piece->vertexCount = 3 * triangles;
    piece->triangleCount = triangles;
    piece->order = order;
    piece->entityKey = static_cast<uint64_t>(order + 1);
    const float x = shown ? 0.0f : 1000.0f;
    for (int t = 0; t < triangles; ++t) {
      const float corners[3][3] = {{x, 0, 100}, {x + 2, 0, 100}, {x, 2, 100}};
      for (const auto& p : corners) {
        const auto index = static_cast<uint16_t>(mesh.cpuVertices.size() / 6);
        mesh.cpuVertices.insert(mesh.cpuVertices.end(), {p[0], p[1], p[2], 0, 0, -1});
        mesh.cpuIndices.push_back(index);
      }
    }
    mesh.vertexCount += piece->vertexCount;
    mesh.triangleCount += triangles;
    manager->order[order] = piece.get();
    manager->pieces[piece->entityKey] = std::move(piece);
    ++order;
  }
  return manager;
}

struct CullRunCase {
  std::string what;
  std::vector<DrawMeshMang> ranges;
  int32_t gapLimit;
  std::vector<DrawMeshMang> runs;
};

TEST(RenderCullTest, RangesSplitIntoTheRunsOfPiecesThatMayShow) {
  // Pieces: 2 shown, 3 hidden, 1 shown, 2 hidden (triangles 0-1, 2-4, 5, 6-7).
  const auto manager = CullTestManager({{2, true}, {3, false}, {1, true}, {2, false}});
  const std::vector<CullRunCase> cases = {
      {"every hidden piece left out", {{0, 8, 0, 0}}, 0, {{0, 2, 0, 0}, {5, 1, 0, 0}}},
      {"a short gap drawn through", {{0, 8, 0, 0}}, 4, {{0, 6, 0, 0}}},
      {"a gap as long as the limit splits", {{0, 8, 0, 0}}, 3, {{0, 2, 0, 0}, {5, 1, 0, 0}}},
      {"never joined across two ranges", {{0, 2, 0, 0}, {5, 3, 0, 0}}, 100, {{0, 2, 0, 0}, {5, 1, 0, 0}}},
      {"a range cutting a piece keeps its part", {{1, 4, 0, 0}}, 0, {{1, 1, 0, 0}}},
      {"a range of hidden pieces only", {{2, 3, 0, 0}, {6, 2, 0, 0}}, 100, {}},
      {"an empty range", {{3, 0, 0, 0}}, 100, {}},
  };
  const RenderCullView view = CullTestView(true);
  for (const CullRunCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<DrawMeshMang> runs = {{99, 99, 99, 99}};
    CullMeshRanges(view, *manager, c.ranges, false, c.gapLimit, &runs);
    EXPECT_EQ(runs, c.runs);
  }
}

TEST(RenderCullTest, TrianglesPastTheLastPieceAreKept) {
  // The range runs past the pieces' triangles (the buffers hold more than
  // the order map lists): those are drawn as they are.
  const auto manager = CullTestManager({{2, false}});
  std::vector<DrawMeshMang> runs;
  CullMeshRanges(CullTestView(true), *manager, {{0, 5, 0, 0}}, false, 0, &runs);
  EXPECT_EQ(runs, (std::vector<DrawMeshMang>{{2, 3, 0, 0}}));
}

TEST(RenderCullTest, AManagerWithoutMeshKeepsItsRanges) {
  RenderMeshMang manager;
  auto piece = std::make_unique<RenderMangPiece>();
  piece->vertexCount = 3;
  piece->triangleCount = 1;
  manager.order[0] = piece.get();
  manager.pieces[1] = std::move(piece);
  std::vector<DrawMeshMang> runs;
  CullMeshRanges(CullTestView(true), manager, {{0, 1, 0, 0}}, false, 0, &runs);
  EXPECT_EQ(runs, (std::vector<DrawMeshMang>{{0, 1, 0, 0}}));
}

}  // namespace
