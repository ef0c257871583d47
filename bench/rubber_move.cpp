// A mouse move over a 2D view with a live rubber band: the rubber changes
// its geometry (which posts the view a refresh) and the view answers with
// a rubber pass (WinCanvasR::RefreshRubbers) that composes the frame of
// the image with the rubber in the screen-sized rubber bitmap and copies
// it to the window. The image is the seeded drawing of 100,000 entities,
// drawn once into a 1920 x 1080 canvas bitmap shown in a 1600 x 900
// window; the rubber is an entity rubber (bitmap mode) over an entity of
// 100 line primitives that its owner moves. The goal is
// at most 5 ms of the UI thread per move.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/support/seeded_drawing.h"
#include "canvas2d/image_device.h"
#include "canvas2d/plan_view.h"
#include "canvas2d/rubber_canvas.h"
#include "document/database.h"
#include "document/rubber.h"
#include "document/view_list.h"
#include "platform/mode.h"
#include "platform/window_messages.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

constexpr int kBitmapWidth = 1920;
constexpr int kBitmapHeight = 1080;
constexpr int kClientWidth = 1600;
constexpr int kClientHeight = 900;
constexpr int kRubberLines = 100;

class NullView : public Window {
 public:
  int64_t HandleWindowMessage(uint32_t, uint64_t, int64_t) override { return 0; }
};

// An entity of line primitives fanning out from one point: what an entity
// rubber shows while its owner moves it.
Index* MakeFan() {
  Index* e = AllocEntity();
  if (!e || SetEntityMode(e, 0, 1) != kDbOk) std::abort();
  e->layer = 1;
  e->classNo = kClassLine;
  for (int i = 0; i < kRubberLines; ++i) {
    PLine line{};
    line.e[0] = 40 + i * 0.5;
    line.e[1] = 30 - i * 0.6;
    if (AddSubrecords(e, kKindPline, {&line}) != kDbOk) std::abort();
  }
  return e;
}

// Moves every line of the fan by (dx, dy).
void MoveFan(Index* fan, double dx, double dy) {
  for (SubrecordNode* node = fan->firstSubrecord; node; node = node->next) {
    auto* line = static_cast<PLine*>(node->data);
    line->s[0] += dx;
    line->s[1] += dy;
    line->e[0] += dx;
    line->e[1] += dy;
  }
}

void BM_RubberMove(benchmark::State& state) {
  Database db;
  db.PushCurrent(nullptr);
  StartSeededDrawing(SeededKind::kMix);
  SetDrawFillMode(0x1F);

  NullView view;
  ImageWindowDevice device(kClientWidth, kClientHeight);
  WinCanvasR canvas;
  canvas.m_pDatabase = &db;
  canvas.m_nScreenWidth = kBitmapWidth;
  canvas.m_nScreenHeight = kBitmapHeight;
  canvas.m_dPaperWidth = 420;
  canvas.m_dPaperHeight = 297;
  PlanView plan;
  if (!canvas.Attach(&view, &device, kCanvasRedrawId, kCanvasQueuedRedrawId, kCanvasRefreshId, kBitmapWidth,
                     kBitmapHeight, kClientWidth, kClientHeight, 1) ||
      !canvas.FitPaperToBitmap(4, 0) || !canvas.BeginDrawOnWindow()) {
    state.SkipWithError("the canvas takes no window");
    db.PopCurrent();
    return;
  }
  if (!plan.ApplyTo(canvas)) {
    state.SkipWithError("no plan view");
    canvas.EndDraw();
    db.PopCurrent();
    return;
  }
  canvas.FillBackground();
  (void)canvas.DrawAll(0);  // a plain drawing always completes
  canvas.EndDraw();
  canvas.Repaint();

  Index* fan = MakeFan();
  EntRubber rubber;
  canvas.AddRubber(&rubber);
  // The mouse wanders over the visible part of the paper.
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  canvas.ScreenToModel(100, kClientHeight - 100, &x0, &y0);
  canvas.ScreenToModel(kClientWidth - 100, 100, &x1, &y1);
  MoveFan(fan, x0, y0);
  rubber.SetEntities(fan, 0);
  rubber.SetVisible(1);
  canvas.RefreshRubbers(nullptr);
  double x = x0, y = y0;
  int step = 0;
  for (auto _ : state) {
    const double t = (step++ % 200) / 200.0;
    const double nx = x0 + (x1 - x0) * t, ny = y0 + (y1 - y0) * t;
    MoveFan(fan, nx - x, ny - y);
    x = nx;
    y = ny;
    rubber.SetEntities(fan, 0);      // the owner shows the moved entity
    canvas.RefreshRubbers(nullptr);  // the view's answer to the refresh
    ResetWindowMessages();           // the refresh posted is handled
  }
  canvas.RemoveRubber(&rubber);
  (void)FreeEntity(fan);
  SetDrawFillMode(0);
  FreeViewList();
  db.PopCurrent();
}

}  // namespace

BENCHMARK(BM_RubberMove)->Unit(benchmark::kMillisecond);
