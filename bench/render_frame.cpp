// Frame time of the 3D view drawn without a window (OpenGL 4.5 through EGL,
// e.g. llvmpipe): one full-quality frame of an 800 x 600 view per
// iteration, finished by the read-back of the picture (which waits for the
// GPU). Two drawings:
// - BM_ExampleFrame: the bundled office floor as `vamo3d --read` makes it;
//   set VAMO3D_BENCH_DRAWING to that drawing (the benchmark is skipped
//   without it), e.g.
//     vamo3d --read <copy of data/base/examples/office-floor/handover>/vamo.ini office.db
//     VAMO3D_BENCH_DRAWING=office.db ./build/release/bench/bench_render_frame
// - BM_LargeFrame: a drawing of 100,000 model entities (a seeded mix of
//   pipes, ducts and lines spread over 200 m), made in memory.
// The program folder's tables are taken from VAMO_BASE (default: the
// source tree's data/base/ as compiled in, when built from it).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/naro_doc.h"
#include "app/process_state.h"
#include "app/render_picture.h"
#include "document/database.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "render3d/render_wnd.h"
#include "render3d/shading_build.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kEntities = 100000;

void Need(DbStatus status) {
  if (status != kDbOk) std::abort();
}

void Put(double x, double y, double z, double out[3]) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

// Draws frames until the state ends.
void RunFrames(benchmark::State& state, OffscreenRenderView& view) {
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  for (auto _ : state) {
    if (!view.Render() || !view.ReadPicture(&rgba, &width, &height)) {
      state.SkipWithError("the frame failed");
      break;
    }
    benchmark::DoNotOptimize(rgba.data());
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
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

void BM_ExampleFrame(benchmark::State& state) {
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
  RunFrames(state, view);
}
BENCHMARK(BM_ExampleFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LargeFrame(benchmark::State& state) {
  Program program;
  CommandLineDocumentHost host;
  CNARODoc document(host);
  if (!document.OnNewDocument()) {
    state.SkipWithError("no template");
    return;
  }
  document.MakeCurrent();
  std::mt19937 random(4242u);
  std::uniform_real_distribution<double> place(0, 200000);
  std::uniform_real_distribution<double> length(500, 4000);
  std::uniform_int_distribution<int> layer(1, 40);
  for (int i = 0; i < kEntities; ++i) {
    Index* e = AllocEntity();
    Need(SetEntityMode(e, 1, 1));
    e->layer = layer(random);
    e->classNo = kClassLine;
    const double x = place(random), y = place(random), z = place(random) / 20, l = length(random);
    const bool alongX = i % 2 == 0;
    const double dx = alongX ? 1 : 0, dy = alongX ? 0 : 1;
    const int what = i % 4;
    if (what < 2) {
      SCircle2 pipe{};
      pipe.head.col = static_cast<uint16_t>(1 + i % 7);
      for (int end = 0; end < 2; ++end) {
        SCircle& s = pipe.s[end];
        Put(x + dx * l * end, y + dy * l * end, z, s.o);
        Put(0, 0, 1, s.x);
        Put(dx, dy, 0, s.z);
        s.r[0] = s.r[1] = 25 + 25 * (i % 3);
      }
      Need(AddSubrecords(e, kKindScircle2, {&pipe}));
    } else if (what == 2) {
      SRectangle2 duct{};
      duct.col = static_cast<uint16_t>(1 + i % 5);
      for (int end = 0; end < 2; ++end) {
        SRectangle& s = duct.s[end];
        Put(x + dx * l * end, y + dy * l * end, z, s.o);
        Put(0, 0, 1, s.x);
        Put(dx, dy, 0, s.z);
        s.r[0] = 400;
        s.r[1] = 250;
      }
      Need(AddSubrecords(e, kKindSrectangle2, {&duct}));
    } else {
      PLine line{};
      line.col = 3;
      Put(x, y, z, line.s);
      Put(x + dx * l, y + dy * l, z, line.e);
      Need(AddSubrecords(e, kKindPline, {&line}));
    }
    Need(CommitEntity(e, kCommitAdd));
  }
  document.ReleaseCurrent(true, false);
  {
    OffscreenRenderView view;
    std::string error;
    if (!view.Show(document, kWidth, kHeight, &error)) {
      state.SkipWithError(error.c_str());
    } else {
      state.counters["primitives"] = static_cast<double>(CountShadingData(document.GetDatabase()).Total());
      RunFrames(state, view);
    }
  }
  document.OnCloseDocument();
}
BENCHMARK(BM_LargeFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
