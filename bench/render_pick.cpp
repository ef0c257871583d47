// Picking over a drawing of 100,000 boxes (12 triangles each) held in the
// shared mesh managers, and the rebuild of those managers from the bundle
// maps. The buffers are made on the recording GPU back end, which keeps
// their bytes in memory, so the rebuild figure is the CPU side of the work
// (grouping, pieces, the filling of staged uploads and the CPU copies).
// Rates: "triangles" the triangles a pick tests, "entities" the boxes a
// rebuild takes.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "render3d/gpu.h"
#include "render3d/gpu_managers.h"
#include "render3d/gpu_recording.h"
#include "render3d/gpu_records.h"
#include "render3d/shading_model.h"

namespace {

constexpr int kEntities = 100000;
constexpr int kColumns = 400;  // boxes in a row along x
constexpr int kColours = 8;
// A view that shows every layer opaque.
constexpr uint8_t kAllLayersShown[1550] = {};

void Need(bool ok) {
  if (!ok) std::abort();
}

// A unit box at (x, y, 0), its sides facing outwards.
RenderMesh* NewBox(uint32_t colour, float x, float y) {
  auto* m = new RenderMesh;
  m->colour = colour;
  m->vertexCount = 8;
  m->triangleCount = 12;
  for (int i = 0; i < 8; ++i) {
    const float n = 0.577f;
    m->vertices.insert(m->vertices.end(),
                       {x + ((i & 1) ? 0.8f : 0.0f), y + ((i & 2) ? 0.8f : 0.0f), (i & 4) ? 0.8f : 0.0f,
                        (i & 1) ? n : -n, (i & 2) ? n : -n, (i & 4) ? n : -n});
  }
  static const uint16_t kTriangles[36] = {0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5, 0, 1, 5, 0, 5, 4,
                                          2, 6, 7, 2, 7, 3, 0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6};
  m->triangles.assign(kTriangles, kTriangles + 36);
  return m;
}

// The drawing's entities and their boxes in the bundle map (layer 1, sheet
// 0, colour by row).
void FillBundles(ShadingModel& model) {
  for (int i = 0; i < kEntities; ++i) {
    const auto key = static_cast<uint64_t>(i + 1);
    auto& entity = model.entities[key];
    if (!entity) {
      entity = std::make_unique<RenderEntity>();
      entity->layer = 1;
    }
    const int row = i / kColumns;
    const auto colour = static_cast<uint32_t>(1 + row % kColours);
    model.meshBundles[BundleKey{1, 0, static_cast<int32_t>(colour)}].push_back(std::make_unique<BundleUpInoAndMesh>(
        key, NewBox(colour, static_cast<float>(i % kColumns), static_cast<float>(row))));
  }
}

struct Scene {
  RecordingGpuFactory factory;
  std::unique_ptr<GpuDevice> device;
  ShadingModel model;
  Scene() {
    Need(factory.CreateDevice(GpuDriverType::kHardware, &device) == kGpuOk);
    FillBundles(model);
    RebuildShadingManagers(device.get(), device->ImmediateContext(), model);
    Need(!model.managers->meshManagers.empty() && model.meshBundles.empty());
  }
};

void BM_PickManagers(benchmark::State& state) {
  Scene scene;
  const std::vector<std::array<float, 4>> planes;
  const int rows = kEntities / kColumns;
  int row = 0;
  int hits = 0;
  for (auto _ : state) {
    // A ray along x through the middle of one row of boxes.
    const float origin[3] = {-5.0f, static_cast<float>(row) + 0.4f, 0.3f};
    const float direction[3] = {1.0f, 0.0f, 0.0f};
    RenderPickResult result;
    hits += PickShadingManagers(scene.model, kAllLayersShown, origin, direction, planes, 0, &result) ? 1 : 0;
    benchmark::DoNotOptimize(result);
    row = (row + 37) % rows;
  }
  Need(hits == static_cast<int>(state.iterations()));
  state.SetItemsProcessed(state.iterations() * int64_t{kEntities} * 12);
  state.counters["triangles"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kEntities * 12, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PickManagers)->Unit(benchmark::kMillisecond);

void BM_RebuildManagers(benchmark::State& state) {
  RecordingGpuFactory factory;
  std::unique_ptr<GpuDevice> device;
  Need(factory.CreateDevice(GpuDriverType::kHardware, &device) == kGpuOk);
  ShadingModel model;
  for (auto _ : state) {
    state.PauseTiming();
    model.ClearManagers();
    FillBundles(model);
    factory.ClearLog();
    state.ResumeTiming();
    RebuildShadingManagers(device.get(), device->ImmediateContext(), model);
  }
  Need(model.meshBundles.empty());
  state.counters["entities"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kEntities, benchmark::Counter::kIsRate);
  state.counters["managers"] = static_cast<double>(model.managers->meshManagers.size());
}
BENCHMARK(BM_RebuildManagers)->Unit(benchmark::kMillisecond);

}  // namespace
