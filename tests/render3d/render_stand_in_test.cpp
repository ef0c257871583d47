// The coarse stand-ins of mesh-manager pieces: a six-sided prism around
// the piece that keeps the piece's winding and the side its normals face,
// slim only for pieces that fill it; and how a frame's culling walk draws
// small pieces from them.
#include "render3d/render_stand_in.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "render3d/gpu_recording.h"
#include "render3d/gpu_records.h"
#include "render3d/render_cull.h"

namespace {

using StandInTestVec = std::array<double, 3>;

StandInTestVec StandInTestSub(const StandInTestVec& a, const StandInTestVec& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double StandInTestDot(const StandInTestVec& a, const StandInTestVec& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
StandInTestVec StandInTestCross(const StandInTestVec& a, const StandInTestVec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Appends a closed cylinder piece (sides and capped ends) to the manager:
// from `start` along the unit `axis` for `length`, of radius `radius` and
// `segments` sides. `counterClockwise`: its triangles wind counter-
// clockwise about their outward normal; `normalsOut`: its normals point
// away from the axis (else toward it).
void AddStandInTestCylinder(RenderMeshMang& manager, const StandInTestVec& start, const StandInTestVec& axis,
                            double length, double radius, int segments, bool counterClockwise, bool normalsOut) {
  RenderMesh3& mesh = *manager.mesh;
  // Two unit vectors across the axis.
  const StandInTestVec helper = std::fabs(axis[2]) < 0.9 ? StandInTestVec{0, 0, 1} : StandInTestVec{1, 0, 0};
  StandInTestVec u = StandInTestCross(axis, helper);
  const double ul = std::sqrt(StandInTestDot(u, u));
  for (double& c : u) c /= ul;
  const StandInTestVec v = StandInTestCross(axis, u);
  const auto base = static_cast<uint16_t>(mesh.cpuVertices.size() / 6);
  const double sign = normalsOut ? 1 : -1;
  const auto put = [&](const StandInTestVec& p, const StandInTestVec& n) {
    for (int k = 0; k < 3; ++k) mesh.cpuVertices.push_back(static_cast<float>(p[k]));
    for (int k = 0; k < 3; ++k) mesh.cpuVertices.push_back(static_cast<float>(sign * n[k]));
  };
  // Rings: sides at both ends, then the two ends with the axis as normal.
  for (int ring = 0; ring < 4; ++ring) {
    const double along = ring % 2 ? length : 0;
    for (int s = 0; s < segments; ++s) {
      const double a = 2 * 3.14159265358979323846 * s / segments;
      StandInTestVec radial, p, n;
      for (int k = 0; k < 3; ++k) {
        radial[k] = std::cos(a) * u[k] + std::sin(a) * v[k];
        p[k] = start[k] + along * axis[k] + radius * radial[k];
        n[k] = ring < 2 ? radial[k] : (ring == 3 ? axis[k] : -axis[k]);
      }
      put(p, n);
    }
  }
  int triangles = 0;
  const StandInTestVec middle{start[0] + axis[0] * length / 2, start[1] + axis[1] * length / 2,
                              start[2] + axis[2] * length / 2};
  const auto triangle = [&](int a, int b, int c) {
    const auto at = [&](int i) {
      const float* f = mesh.cpuVertices.data() + 6 * (size_t{base} + i);
      return StandInTestVec{f[0], f[1], f[2]};
    };
    const StandInTestVec pa = at(a), pb = at(b), pc = at(c);
    const bool outward = StandInTestDot(StandInTestCross(StandInTestSub(pb, pa), StandInTestSub(pc, pa)),
                                        StandInTestSub(pa, middle)) > 0;
    if (outward != counterClockwise) std::swap(b, c);
    for (const int i : {a, b, c}) mesh.cpuIndices.push_back(static_cast<uint16_t>(base + i));
    ++triangles;
  };
  for (int s = 0; s < segments; ++s) {
    const int t = (s + 1) % segments;
    triangle(s, t, segments + t);
    triangle(s, segments + t, segments + s);
  }
  for (int end = 2; end < 4; ++end) {
    for (int s = 1; s + 1 < segments; ++s) triangle(end * segments, end * segments + s, end * segments + s + 1);
  }
  auto piece = std::make_unique<RenderMangPiece>();
  piece->vertexCount = 4 * segments;
  piece->triangleCount = triangles;
  piece->order = static_cast<int32_t>(manager.order.size());
  piece->entityKey = static_cast<uint64_t>(piece->order + 1);
  mesh.vertexCount += piece->vertexCount;
  mesh.triangleCount += triangles;
  manager.order[piece->order] = piece.get();
  manager.pieces[piece->entityKey] = std::move(piece);
}

// How far the farthest of `points` (6 floats each, from `from` on) lies
// outside the stand-in at `firstTriangle` (negative: all inside). `outward`
// +1 when its triangles wind counter-clockwise about their outward normal.
double StandInTestOutside(const std::vector<float>& vertices, const std::vector<uint16_t>& indices,
                          int32_t firstTriangle, const std::vector<float>& points, size_t from, double outward) {
  const auto at = [&](uint16_t i) {
    return StandInTestVec{vertices[6 * size_t{i}], vertices[6 * size_t{i} + 1], vertices[6 * size_t{i} + 2]};
  };
  double farthest = -1e300;
  for (size_t p = from; p + 5 < points.size(); p += 6) {
    const StandInTestVec q{points[p], points[p + 1], points[p + 2]};
    double inside = -1e300;  // the distance beyond the nearest face plane
    for (int32_t t = firstTriangle; t < firstTriangle + kStandInTriangles; ++t) {
      const StandInTestVec a = at(indices[3 * t]), b = at(indices[3 * t + 1]), c = at(indices[3 * t + 2]);
      const StandInTestVec turn = StandInTestCross(StandInTestSub(b, a), StandInTestSub(c, a));
      const double scale = std::sqrt(StandInTestDot(turn, turn));
      if (scale > 0) inside = std::max(inside, outward * StandInTestDot(turn, StandInTestSub(q, a)) / scale);
    }
    farthest = std::max(farthest, inside);
  }
  return farthest;
}

std::unique_ptr<RenderMeshMang> StandInTestManager() {
  auto manager = std::make_unique<RenderMeshMang>();
  manager->mesh = std::make_unique<RenderMesh3>();
  return manager;
}

struct StandInShapeCase {
  std::string what;
  StandInTestVec axis;
  bool counterClockwise;
  bool normalsOut;
};

TEST(RenderStandInTest, APipeStandsInAsASixSidedPipeOfItsOwnSection) {
  constexpr double kRadius = 50, kLength = 2000;
  const double diagonal = std::sqrt(0.5);
  const std::vector<StandInShapeCase> cases = {
      {"along x, counter-clockwise, normals out", {1, 0, 0}, true, true},
      {"along z, clockwise, normals in", {0, 0, 1}, false, false},
      {"along a diagonal of the plan", {diagonal, diagonal, 0}, true, true},
  };
  for (const StandInShapeCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto manager = StandInTestManager();
    AddStandInTestCylinder(*manager, {1000, 2000, 300}, c.axis, kLength, kRadius, 24, c.counterClockwise, c.normalsOut);
    std::vector<float> vertices, widths;
    std::vector<uint16_t> indices;
    std::vector<int32_t> first;
    ASSERT_TRUE(MakeMeshStandIns(*manager, &vertices, &indices, &first, &widths));
    EXPECT_EQ(first, (std::vector<int32_t>{0}));
    ASSERT_EQ(indices.size(), size_t{3} * kStandInTriangles);
    ASSERT_EQ(vertices.size() % 6, 0u);
    // Slim, about as wide as the pipe (the polygon of the pipe's section
    // has its corners a little beyond the radius).
    const double kCornerAt = 1 / std::cos(3.14159265358979 / kStandInSides);
    ASSERT_EQ(widths.size(), 1u);
    EXPECT_GE(widths[0], 2 * kRadius);
    EXPECT_LE(widths[0], 2 * kRadius * kCornerAt);

    const StandInTestVec middle{1000 + c.axis[0] * kLength / 2, 2000 + c.axis[1] * kLength / 2,
                                300 + c.axis[2] * kLength / 2};
    const auto at = [&](uint16_t i) {
      return StandInTestVec{vertices[6 * size_t{i}], vertices[6 * size_t{i} + 1], vertices[6 * size_t{i} + 2]};
    };
    for (size_t v = 0; v < vertices.size() / 6; ++v) {
      const StandInTestVec d = StandInTestSub(at(static_cast<uint16_t>(v)), middle);
      const double along = StandInTestDot(d, c.axis);
      StandInTestVec across = d;
      for (int k = 0; k < 3; ++k) across[k] -= along * c.axis[k];
      EXPECT_NEAR(std::fabs(along), kLength / 2, 1e-2);
      EXPECT_GE(std::sqrt(StandInTestDot(across, across)), kRadius);
      EXPECT_LE(std::sqrt(StandInTestDot(across, across)), kRadius * kCornerAt);
      // Normals on the side the piece's face.
      const StandInTestVec n{vertices[6 * v + 3], vertices[6 * v + 4], vertices[6 * v + 5]};
      EXPECT_NEAR(StandInTestDot(n, n), 1, 1e-5);
      EXPECT_EQ(StandInTestDot(n, d) > 0, c.normalsOut);
    }
    for (size_t t = 0; t < indices.size(); t += 3) {
      const StandInTestVec a = at(indices[t]), b = at(indices[t + 1]), d = at(indices[t + 2]);
      const StandInTestVec turn = StandInTestCross(StandInTestSub(b, a), StandInTestSub(d, a));
      const StandInTestVec mid{(a[0] + b[0] + d[0]) / 3, (a[1] + b[1] + d[1]) / 3, (a[2] + b[2] + d[2]) / 3};
      // The winding of the piece's outside.
      EXPECT_EQ(StandInTestDot(turn, StandInTestSub(mid, middle)) > 0, c.counterClockwise);
    }
    // The pipe's corners lie at most a few hundredths of its radius
    // outside the stand-in (whose section has the pipe's area).
    const double outside =
        StandInTestOutside(vertices, indices, 0, manager->mesh->cpuVertices, 0, c.counterClockwise ? 1 : -1);
    EXPECT_LE(outside, 0.06 * kRadius);
    EXPECT_GT(outside, 0);
  }
}

TEST(RenderStandInTest, OnlyPiecesOfManyTrianglesGetOneAndOnlyFilledOnesAreSlim) {
  auto manager = StandInTestManager();
  // A pipe of 6 segments has fewer triangles than twice a stand-in's.
  AddStandInTestCylinder(*manager, {0, 0, 0}, {1, 0, 0}, 1000, 50, 6, true, true);
  AddStandInTestCylinder(*manager, {0, 500, 0}, {1, 0, 0}, 1000, 50, 16, true, true);
  // Two pipes of one entity, far apart: they fill a small share of the
  // prism around both.
  AddStandInTestCylinder(*manager, {0, 1000, 0}, {1, 0, 0}, 100, 50, 16, true, true);
  {
    // The second pipe joins the third piece.
    RenderMesh3& mesh = *manager->mesh;
    auto second = StandInTestManager();
    AddStandInTestCylinder(*second, {0, 3000, 1500}, {1, 0, 0}, 100, 50, 16, true, true);
    const auto offset = static_cast<uint16_t>(mesh.cpuVertices.size() / 6);
    mesh.cpuVertices.insert(mesh.cpuVertices.end(), second->mesh->cpuVertices.begin(), second->mesh->cpuVertices.end());
    for (const uint16_t i : second->mesh->cpuIndices) mesh.cpuIndices.push_back(static_cast<uint16_t>(i + offset));
    RenderMangPiece& third = *manager->order.at(2);
    third.vertexCount += second->mesh->vertexCount;
    third.triangleCount += second->mesh->triangleCount;
    mesh.vertexCount += second->mesh->vertexCount;
    mesh.triangleCount += second->mesh->triangleCount;
  }
  std::vector<float> vertices, widths;
  std::vector<uint16_t> indices;
  std::vector<int32_t> first;
  ASSERT_TRUE(MakeMeshStandIns(*manager, &vertices, &indices, &first, &widths));
  EXPECT_EQ(first, (std::vector<int32_t>{-1, 0, kStandInTriangles}));
  ASSERT_EQ(widths.size(), 3u);
  EXPECT_EQ(widths[0], 0);
  EXPECT_GT(widths[1], 0);
  EXPECT_EQ(widths[2], 0);
  // A stand-in that is not slim holds its piece.
  const auto thirdFrom =
      static_cast<size_t>(6 * (manager->order.at(0)->vertexCount + manager->order.at(1)->vertexCount));
  EXPECT_LE(StandInTestOutside(vertices, indices, kStandInTriangles, manager->mesh->cpuVertices, thirdFrom, 1), 1e-2);

  // No piece of many triangles: nothing at all.
  auto small = StandInTestManager();
  AddStandInTestCylinder(*small, {0, 0, 0}, {1, 0, 0}, 1000, 50, 6, true, true);
  EXPECT_FALSE(MakeMeshStandIns(*small, &vertices, &indices, &first, &widths));
  EXPECT_TRUE(vertices.empty() && indices.empty() && first.empty() && widths.empty());
}

// ---- The culling walk ----------------------------------------------------------------

// The view of the culling tests: 100 x 100 pixels from the origin along +z,
// 90 degrees high; at z = 1000 one pixel is 20 units.
RenderCullView StandInTestView(double standInPixels, double slimPixels, bool pixelCentres = true) {
  std::array<float, 16> projection{};
  projection[0] = 1;
  projection[5] = 1;
  projection[10] = 10000.0f / (10000.0f - 1.0f);
  projection[11] = 1;
  projection[14] = -10000.0f / (10000.0f - 1.0f);
  std::array<float, 16> identity{};
  identity[0] = identity[5] = identity[10] = identity[15] = 1;
  RenderCullView view = MakeRenderCullView(identity, projection, 100, 100, pixelCentres, {});
  view.standInPixels = standInPixels;
  view.standInSlimPixels = slimPixels;
  return view;
}

struct StandInVerdictCase {
  std::string what;
  std::array<float, 6> box;
  double slimWidth;
  double standInPixels, slimPixels;
  bool pixelCentres, lines;
  RenderCullVerdict verdict;
};

TEST(RenderStandInTest, SmallAndThinSlimBoxesStandIn) {
  using V = RenderCullVerdict;
  // At z = 1000: 60 units are 3 pixels, 1000 units 50 pixels.
  const std::array<float, 6> small{-30, -30, 1000, 30, 30, 1000};
  const std::array<float, 6> longThin{-500, -15, 1000, 500, 15, 1000};
  const std::vector<StandInVerdictCase> cases = {
      {"3 pixels: stands in", small, 0, 4, 0, true, false, V::kStandIn},
      {"3 pixels, no stand-ins", small, 0, 0, 0, true, false, V::kShown},
      {"3 pixels, limit 2", small, 0, 2, 0, true, false, V::kShown},
      {"3 pixels, several samples a pixel", small, 0, 4, 0, false, false, V::kShown},
      {"3 pixels, wireframe", small, 0, 4, 0, true, true, V::kShown},
      {"50 pixels long", longThin, 0, 4, 3, true, false, V::kShown},
      {"50 pixels long, slim and 30 units wide", longThin, 30, 4, 3, true, false, V::kStandIn},
      {"50 pixels long, slim and 100 units wide", longThin, 100, 4, 3, true, false, V::kShown},
      {"50 pixels long, slim, no slim stand-ins", longThin, 30, 4, 0, true, false, V::kShown},
      {"beside the view", {5000, -30, 1000, 5060, 30, 1000}, 0, 4, 3, true, false, V::kHidden},
  };
  for (const StandInVerdictCase& c : cases) {
    SCOPED_TRACE(c.what);
    const RenderCullView view = StandInTestView(c.standInPixels, c.slimPixels, c.pixelCentres);
    EXPECT_EQ(RenderCullBoxVerdict(view, c.box.data(), c.lines, c.slimWidth), c.verdict);
  }
}

TEST(RenderStandInTest, TheWalkDrawsSmallPiecesFromTheirStandIns) {
  // Pieces: a pipe far away (stands in), a pipe near the eye (drawn as it
  // is), a pipe beside the view (left out), a far pipe too coarse for a
  // stand-in (drawn as it is), a far pipe (stands in).
  auto manager = StandInTestManager();
  // At z = 1000 a pixel is 20 units and pixel centres lie at x = 10 + 20 k,
  // y = -10 + 20 k: the far pipes (3 pixels long) cover some.
  AddStandInTestCylinder(*manager, {-20, -10, 1000}, {1, 0, 0}, 60, 15, 16, true, true);
  AddStandInTestCylinder(*manager, {-200, 0, 300}, {1, 0, 0}, 400, 50, 16, true, true);
  AddStandInTestCylinder(*manager, {50000, 0, 1000}, {1, 0, 0}, 60, 15, 16, true, true);
  AddStandInTestCylinder(*manager, {-20, -10, 1000}, {1, 0, 0}, 60, 15, 6, true, true);
  AddStandInTestCylinder(*manager, {180, -10, 1000}, {1, 0, 0}, 60, 15, 16, true, true);
  std::vector<int32_t> starts;
  int32_t total = 0;
  for (const auto& [order, piece] : manager->order) {
    starts.push_back(total);
    total += piece->triangleCount;
  }
  RecordingGpuFactory factory;
  std::unique_ptr<GpuDevice> device;
  ASSERT_TRUE(GpuSucceeded(factory.CreateDevice(GpuDriverType::kHardware, &device)));
  ASSERT_TRUE(CreateMeshStandInBuffers(device.get(), device->ImmediateContext(), *manager));
  ASSERT_NE(manager->mesh->standInVertexBuffer, nullptr);
  ASSERT_NE(manager->mesh->standInIndexBuffer, nullptr);
  // Shown pieces next to each other join; the hidden one splits.
  const std::vector<DrawMeshMang> ranges = {{0, total, 0, 0}};

  std::vector<DrawMeshMang> runs, standIns;
  CullMeshRanges(StandInTestView(4, 3), *manager, ranges, false, 1, &runs, &standIns);
  const int32_t pipe = manager->order.at(0)->triangleCount;
  const int32_t coarse = manager->order.at(3)->triangleCount;
  EXPECT_EQ(runs, (std::vector<DrawMeshMang>{{starts[1], pipe, 0, 0}, {starts[3], coarse, 0, 0}}));
  // The stand-ins of pieces 0 and 4 (the third of the buffer's: the coarse
  // piece has none).
  EXPECT_EQ(standIns, (std::vector<DrawMeshMang>{{0, kStandInTriangles, 0, 0},
                                                 {3 * kStandInTriangles, kStandInTriangles, 0, 0}}));

  // Without stand-ins (or without a list for them) every shown piece draws
  // as it is.
  CullMeshRanges(StandInTestView(0, 0), *manager, ranges, false, 1, &runs, &standIns);
  EXPECT_TRUE(standIns.empty());
  std::vector<DrawMeshMang> plain;
  CullMeshRanges(StandInTestView(4, 3), *manager, ranges, false, 1, &plain);
  EXPECT_EQ(runs, plain);
  EXPECT_EQ(plain, (std::vector<DrawMeshMang>{{0, starts[2], 0, 0}, {starts[3], total - starts[3], 0, 0}}));
}

TEST(RenderStandInTest, NoDeviceMakesNoStandIns) {
  auto manager = StandInTestManager();
  AddStandInTestCylinder(*manager, {0, 0, 0}, {1, 0, 0}, 1000, 50, 16, true, true);
  EXPECT_FALSE(CreateMeshStandInBuffers(nullptr, nullptr, *manager));
  EXPECT_EQ(manager->mesh->standInVertexBuffer, nullptr);
  EXPECT_TRUE(manager->mesh->standInFirstTriangles.empty());
}

}  // namespace
