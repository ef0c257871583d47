// Frame time of the 3D view drawn without a window (OpenGL 4.5 through EGL,
// e.g. llvmpipe): one full-quality frame of an 800 x 600 view per
// iteration, finished by the read-back of the picture (which waits for the
// GPU). Every rate is counted by wall-clock time: the GPU driver's threads
// do most of the work, so the main thread's CPU time would overstate it.
// Two drawings:
// - BM_ExampleFrame: the bundled office floor as `vamo3d --read` makes it;
//   set VAMO3D_BENCH_DRAWING to that drawing (the benchmark is skipped
//   without it), e.g.
//     vamo3d --read <copy of data/base/examples/office-floor/handover>/vamo.ini office.db
//     VAMO3D_BENCH_DRAWING=office.db ./build/release/bench/bench_render_frame
// - BM_LargeFrame: a drawing of 100,000 model entities (a seeded mix of
//   pipes, ducts and lines spread over 200 m), made in memory; argument 1
//   draws as the program does, leaving out the pieces that cannot show and
//   drawing the smallest from stand-ins, argument 2 without stand-ins,
//   argument 0 draws every piece. "process cpu ms" is the CPU time of all
//   the process's threads a frame (the driver's included), steadier than the
//   wall clock on a shared machine.
// BM_ExampleTurn turns the camera about the example by one degree a frame,
// as a drag does, in an 800 x 600 and a 1600 x 900 view.
// BM_ExamplePick and BM_LargePick cast the rays of clicks over the view at
// the same drawings (picking works on the managers' copies in memory).
// The program folder's tables are taken from VAMO_BASE (default: the
// source tree's data/base/ as compiled in, when built from it).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/naro_doc.h"
#include "app/process_state.h"
#include "app/render_picture.h"
#include "bench/support/seeded_model.h"
#include "document/database.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "render3d/render_property.h"
#include "render3d/render_wnd.h"
#include "render3d/render_wnd_d3d.h"
#include "render3d/shading_build.h"
#include "store/dictionary.h"
#include "store/store.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kEntities = 100000;

// The CPU time of the whole process (every thread, the driver's too), in
// seconds: on a shared machine the wall clock also counts the waits for
// other programs, this only the work of the frames.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Draws frames until the state ends.
void RunFrames(benchmark::State& state, OffscreenRenderView& view) {
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  const double cpuBefore = ProcessCpuSeconds();
  for (auto _ : state) {
    if (!view.Render() || !view.ReadPicture(&rgba, &width, &height)) {
      state.SkipWithError("the frame failed");
      break;
    }
    benchmark::DoNotOptimize(rgba.data());
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  if (state.iterations() > 0) {
    state.counters["process cpu ms"] =
        1000 * (ProcessCpuSeconds() - cpuBefore) / static_cast<double>(state.iterations());
  }
}

class Program {
 public:
  Program() {
    ResetProcessState();
    messages_ = std::make_unique<RecordingMessages>();
    const char* base = std::getenv("VAMO_BASE");
    RegCtrl::SetRegString(2, base ? base : VAMO_BENCH_BASE);
  }
  ~Program() {
    messages_.reset();
    ResetProcessState();
  }

 private:
  std::unique_ptr<RecordingMessages> messages_;
};

// Picks until the state ends: the rays through a 16 x 12 grid of points of
// the view, one per iteration, as a click of the 3D window casts them.
void RunPicks(benchmark::State& state, OffscreenRenderView& view) {
  CRenderWnd* window = view.Window();
  int hits = 0;
  int point = 0;
  for (auto _ : state) {
    const RenderPoint at{kWidth * (1 + 2 * (point % 16)) / 32, kHeight * (1 + 2 * (point / 16 % 12)) / 24};
    ++point;
    float origin[3], direction[3], hit[3], far[3], normal[3];
    uint64_t entity = 0;
    window->GetClickedVector(at, origin, direction);
    if (window->Pick(origin, direction, &entity, hit, far, normal, 1)) ++hits;
    benchmark::DoNotOptimize(entity);
  }
  state.counters["picks"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["hit share"] = state.iterations() ? static_cast<double>(hits) / state.iterations() : 0.0;
}

using ViewRunner = std::function<void(benchmark::State&, OffscreenRenderView&)>;

void ExampleView(benchmark::State& state, ViewRunner run) {
  const char* drawing = std::getenv("VAMO3D_BENCH_DRAWING");
  if (!drawing) {
    state.SkipWithError("set VAMO3D_BENCH_DRAWING to the example drawing");
    return;
  }
  Program program;
  OffscreenRenderView view;
  std::string error;
  if (!view.Open(drawing, kWidth, kHeight, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  run(state, view);
}
void BM_ExampleFrame(benchmark::State& state) { ExampleView(state, RunFrames); }
void BM_ExamplePick(benchmark::State& state) { ExampleView(state, RunPicks); }
BENCHMARK(BM_ExampleFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ExamplePick)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Frames of a camera turning one degree about its eye each, drawn and read
// back one by one.
void RunTurn(benchmark::State& state, OffscreenRenderView& view) {
  RenderViewProperty& camera = view.Window()->Property()->View();
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  for (auto _ : state) {
    camera.direction += 3.14159265f / 180.0f;
    if (!view.Render() || !view.ReadPicture(&rgba, &width, &height)) {
      state.SkipWithError("the frame failed");
      break;
    }
    benchmark::DoNotOptimize(rgba.data());
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ExampleTurn(benchmark::State& state) {
  const char* drawing = std::getenv("VAMO3D_BENCH_DRAWING");
  if (!drawing) {
    state.SkipWithError("set VAMO3D_BENCH_DRAWING to the example drawing");
    return;
  }
  Program program;
  OffscreenRenderView view;
  std::string error;
  if (!view.Open(drawing, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  RunTurn(state, view);
}
BENCHMARK(BM_ExampleTurn)
    ->Args({800, 600})
    ->Args({1600, 900})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

void LargeView(benchmark::State& state, const ViewRunner& run) {
  Program program;
  CommandLineDocumentHost host;
  CNARODoc document(host);
  if (!document.OnNewDocument()) {
    state.SkipWithError("no template");
    return;
  }
  document.MakeCurrent();
  AddSeededModelEntities(kEntities);
  document.ReleaseCurrent(true, false);
  {
    OffscreenRenderView view;
    std::string error;
    if (!view.Show(document, kWidth, kHeight, &error)) {
      state.SkipWithError(error.c_str());
    } else {
      state.counters["primitives"] = static_cast<double>(CountShadingData(document.GetDatabase()).Total());
      run(state, view);
    }
  }
  document.OnCloseDocument();
}
// Argument 1: the frames leave out the pieces that cannot show and draw
// the pieces only a few pixels large from their stand-ins (as the program
// draws); 2: the same without stand-ins; 0: every piece is drawn whole.
// "triangles", "stand-ins" and "draws" count what the mesh groups drew in the last
// frame.
void BM_LargeFrame(benchmark::State& state) {
  const bool culling = state.range(0) != 0;
  const bool levelOfDetail = state.range(0) == 1;
  LargeView(state, [&](benchmark::State& s, OffscreenRenderView& view) {
    auto* window = dynamic_cast<CRenderWndD3D*>(view.Window());
    if (window) {
      window->SetViewCulling(culling);
      window->SetLevelOfDetail(levelOfDetail);
    }
    RunFrames(s, view);
    if (window) {
      s.counters["triangles"] = static_cast<double>(window->LastMeshFrameCounts().triangles);
      s.counters["stand-ins"] = static_cast<double>(window->LastMeshFrameCounts().standIns);
      s.counters["draws"] = static_cast<double>(window->LastMeshFrameCounts().draws);
    }
  });
}
void BM_LargePick(benchmark::State& state) { LargeView(state, RunPicks); }
BENCHMARK(BM_LargeFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_LargePick)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
