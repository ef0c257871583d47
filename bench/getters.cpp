// The getters at work on the seeded 100,000-entity drawing (the searches'
// drawing, bench/support/search_drawing.h: one plan view at 1:500 on an A3
// sheet, 3 pixels a sheet millimetre, the 10-pixel aperture), with the
// spatial index of the searches:
//   - PointGetterHover: one mouse move of the point getter with a base
//     point (cursor unit, reform, rubber line);
//   - PointGetterClick: one click of the point getter at a line's end
//     (the primitive search in the aperture, the snap candidates of the
//     search bar's kinds, their choice and the tentative point's marker);
//   - EntityGetterClick: one click of the entity getter (as the default
//     command has it) at a line's end: the aperture searches, the
//     class-order sort, the candidate groups and the tentative group
//     drawn in every view.
// The client pixels become cursor units through the program's own cursor
// source. The clicks take argument 1 for the searches' spatial index, 0
// for the walk over the whole chain.
//
//   ./build/release/bench/bench_getters
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "app/view_cursor_source.h"
#include "bench/support/search_drawing.h"
#include "commands/arg_getter.h"
#include "commands/cmd_manager.h"
#include "commands/get_ents.h"
#include "commands/naro_cmd.h"
#include "document/database.h"
#include "document/entity_search_index.h"
#include "document/view_canvas.h"
#include "platform/window_messages.h"

namespace {

constexpr double kPixelsPerMillimetre = 3.0;

class BenchWindow : public Window {
 public:
  int64_t HandleWindowMessage(uint32_t, uint64_t, int64_t) override { return 0; }
};

class BenchCommand : public NaroCmd {
 public:
  BenchCommand() : NaroCmd(false, true) {}
};

// The drawing with a view canvas and a command manager, a command and its
// point getter bound to it.
class GetterBench {
 public:
  GetterBench() {
    canvas_.m_pWindow = &window_;
    canvas_.m_dScaleX = kPixelsPerMillimetre;
    canvas_.m_dScaleY = kPixelsPerMillimetre;
    drawing_.Drawing().AddView(&canvas_);
    drawing_.Drawing().PushCurrent(&canvas_);
    InstallViewCursorSource();
    manager_ = std::make_unique<FCmdManager>(drawing_.Drawing());
    for (const Point3d& t : drawing_.Targets())
      pixels_.push_back({static_cast<int>(std::lround(t.x * kPixelsPerMillimetre)),
                         static_cast<int>(std::lround(t.y * kPixelsPerMillimetre))});
  }
  ~GetterBench() {
    manager_.reset();
    SetArgCursorSource(nullptr);
    drawing_.Drawing().PopCurrent();
    drawing_.Drawing().RemoveView(&canvas_);
  }
  struct Pixel {
    int x, y;
  };
  const std::vector<Pixel>& Pixels() const { return pixels_; }
  FCmdManager* Manager() { return manager_.get(); }

 private:
  SearchBenchDrawing drawing_;
  BenchWindow window_;
  ViewCanvas canvas_;
  std::unique_ptr<FCmdManager> manager_;
  std::vector<Pixel> pixels_;
};

void BM_PointGetterHover(benchmark::State& state) {
  GetterBench bench;
  BenchCommand command;
  GetPnts getter;
  getter.m_nMode = kInputDrawing;
  getter.SetArgCount(1, -1);
  if (!getter.Bind(bench.Manager(), &command)) state.SkipWithError("the getter was not bound");
  getter.Begin();
  const auto& pixels = bench.Pixels();
  getter.OnButtonDown(0, pixels[0].x, pixels[0].y);
  getter.OnButtonUp(0, pixels[0].x, pixels[0].y);
  getter.Accept();  // the base point of the rubber line
  size_t next = 1;
  for (auto _ : state) {
    getter.OnMouseMove(0, pixels[next].x + 7, pixels[next].y + 5);
    next = (next * 7919 + 1) % pixels.size();
  }
  if (!getter.HasRubberLine()) state.SkipWithError("no rubber line");
  getter.End();
  state.SetItemsProcessed(state.iterations());
}

// Clicks of a bound getter at the targets, one after another, each
// cleared again off the clock; `found` tells whether a click found
// something.
template <typename Getter, typename Found>
void ClickTargets(benchmark::State& state, GetterBench& bench, Getter& getter, Found found) {
  const auto& pixels = bench.Pixels();
  size_t next = 0, hits = 0;
  for (auto _ : state) {
    const auto& p = pixels[next];
    getter.OnMouseMove(0, p.x, p.y);
    getter.OnButtonDown(1, p.x, p.y);
    getter.OnButtonUp(0, p.x, p.y);
    state.PauseTiming();
    hits += found(getter);
    getter.Clear();
    next = (next * 7919 + 1) % pixels.size();
    state.ResumeTiming();
  }
  getter.End();
  SetEntitySearchIndexEnabled(true);
  state.SetItemsProcessed(state.iterations());
  state.counters["share with candidates"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_PointGetterClick(benchmark::State& state) {
  SetEntitySearchIndexEnabled(state.range(0) != 0);
  GetterBench bench;
  BenchCommand command;
  GetPnts getter;
  getter.m_nMode = kInputDrawing;
  getter.SetArgCount(1, -1);
  if (!getter.Bind(bench.Manager(), &command)) state.SkipWithError("the getter was not bound");
  getter.Begin();
  ClickTargets(state, bench, getter, [](const GetPnts& g) { return g.GetCandidateCount() > 0; });
}

void BM_EntityGetterClick(benchmark::State& state) {
  SetEntitySearchIndexEnabled(state.range(0) != 0);
  GetterBench bench;
  BenchCommand command;
  GetEnts getter;
  if (!getter.Bind(bench.Manager(), &command)) state.SkipWithError("the getter was not bound");
  getter.Begin();
  ClickTargets(state, bench, getter, [](const GetEnts& g) { return g.GetCandidateGroups() > 0; });
}

}  // namespace

BENCHMARK(BM_PointGetterHover)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointGetterClick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntityGetterClick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
