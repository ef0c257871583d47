// Stroking speed of the vector font: every glyph of the table in turn
// (kanji, most of them) walked into a full-width cell by the stroke walk,
// once plain and once bold (five passes), the runs taken by a sink that
// only adds up their points, as the canvas's polyline drawing will get
// them. Glyphs per second.
#include "canvas2d/vector_font.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

class CountingSink : public StrokeRunSink {
 public:
  int DrawRun(const Point3d* points, int count) override {
    points_ += count;
    last_ = points[count - 1].x;
    return 0;
  }
  int64_t points_ = 0;
  double last_ = 0.0;
};

void WalkTable(benchmark::State& state, double bold) {
  GlyphCell cell;
  cell.origin = {100.0, 200.0, 0.0};
  cell.width = 3.5;
  cell.height = 3.5;
  cell.bold = bold;
  CountingSink sink;
  int64_t glyphs = 0;
  for (auto _ : state) {
    for (int32_t index = 0; index < kVectorFontGlyphCount; ++index) {
      benchmark::DoNotOptimize(WalkGlyphStrokes(VectorFontGlyph(index), cell, sink));
    }
    glyphs += kVectorFontGlyphCount;
  }
  benchmark::DoNotOptimize(sink.last_);
  state.SetItemsProcessed(glyphs);
  state.counters["points/glyph"] = static_cast<double>(sink.points_) / static_cast<double>(glyphs);
}

void BM_StrokeWalkPlain(benchmark::State& state) { WalkTable(state, 0.0); }
void BM_StrokeWalkBold(benchmark::State& state) { WalkTable(state, 0.1); }

BENCHMARK(BM_StrokeWalkPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeWalkBold)->Unit(benchmark::kMillisecond);

}  // namespace
