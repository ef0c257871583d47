// A full redraw of the 2D canvas: a seeded drawing of 100,000 model
// entities drawn through the plan view with PLCanvas::DrawAll (the passes
// of the view's redraw) into a 1920 x 1080 image bitmap on one core. The
// mix: 20,000 each of lines, arcs, texts, filled solids and routes (pipes
// and ducts, the seeded model's). Argument 0 draws the whole mix, 1..5 a
// drawing of one kind alone (as many as it has in the mix), so the time
// per kind can be read off. The goal for the mix is at most 250 ms.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/seeded_drawing.h"
#include "canvas2d/canvas.h"
#include "canvas2d/image_device.h"
#include "canvas2d/plan_view.h"
#include "document/database.h"
#include "document/view_list.h"
#include "platform/color_palette.h"
#include "platform/mode.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kMix = static_cast<int>(SeededKind::kMix);
constexpr int kLines = static_cast<int>(SeededKind::kLines);
constexpr int kArcs = static_cast<int>(SeededKind::kArcs);
constexpr int kTexts = static_cast<int>(SeededKind::kTexts);
constexpr int kSolids = static_cast<int>(SeededKind::kSolids);
constexpr int kRoutes = static_cast<int>(SeededKind::kRoutes);

void BM_CanvasFullRedraw(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  Database db;
  db.PushCurrent(nullptr);
  StartSeededDrawing(static_cast<SeededKind>(kind));
  SetDrawFillMode(0x1F);

  auto bitmap = ImageDeviceContext::MakeBitmap(kWidth, kHeight);
  ImageDeviceContext dc;
  dc.SelectBitmap(bitmap.get());
  ColorPalette palette;
  PLCanvas canvas;
  PlanView plan;
  if (!PlaceSeededCanvas(canvas, db, palette, kWidth, kHeight) || !canvas.AttachDC(&dc)) {
    state.SkipWithError("the canvas takes no context");
    db.PopCurrent();
    return;
  }
  canvas.PrepareDrawing();
  if (!plan.ApplyTo(canvas)) {
    state.SkipWithError("no plan view");
    (void)canvas.DetachDC();  // the bitmap goes with the benchmark
    db.PopCurrent();
    return;
  }
  for (auto _ : state) {
    canvas.FillBackground();
    benchmark::DoNotOptimize(canvas.DrawAll(0));
    canvas.ResetDirtyRect();
  }
  (void)canvas.DetachDC();  // the context goes back before the bitmap
  SetDrawFillMode(0);
  const int entities = kind == kMix ? 5 * kSeededPerKind : kSeededPerKind;
  state.SetItemsProcessed(state.iterations() * entities);
  state.counters["entities"] = entities;
  FreeViewList();
  db.PopCurrent();
}

}  // namespace

BENCHMARK(BM_CanvasFullRedraw)
    ->ArgName("kind")
    ->Arg(kMix)
    ->Arg(kLines)
    ->Arg(kArcs)
    ->Arg(kTexts)
    ->Arg(kSolids)
    ->Arg(kRoutes)
    ->Unit(benchmark::kMillisecond);
