// A full redraw of the 2D canvas: a seeded drawing of 100,000 model
// entities drawn through the plan view with PLCanvas::DrawAll (the passes
// of the view's redraw) into a 1920 x 1080 image bitmap on one core. The
// mix: 20,000 each of lines, arcs, texts, filled solids and routes (pipes
// and ducts, the seeded model's). Argument 0 draws the whole mix, 1..5 a
// drawing of one kind alone (as many as it has in the mix), so the time
// per kind can be read off. The goal for the mix is at most 250 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "bench/support/seeded_model.h"
#include "canvas2d/canvas.h"
#include "canvas2d/image_device.h"
#include "canvas2d/plan_view.h"
#include "document/database.h"
#include "document/view_list.h"
#include "handover/pen_tables.h"
#include "platform/color_palette.h"
#include "platform/mode.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPerKind = 20000;
enum Kind { kMix = 0, kLines, kArcs, kTexts, kSolids, kRoutes };

void Need(DbStatus status) {
  if (status != kDbOk) std::abort();
}

void Put(double x, double y, double z, double out[3]) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

// `count` entities of one kind (not routes: those are the seeded model's),
// spread over the same 200 m as the seeded model.
void AddEntities(Kind kind, int count, std::mt19937& random) {
  std::uniform_real_distribution<double> place(0, 200000);
  std::uniform_real_distribution<double> size(300, 3000);
  std::uniform_int_distribution<int> layer(1, 40);
  for (int i = 0; i < count; ++i) {
    Index* e = AllocEntity();
    Need(SetEntityMode(e, 1, 1));
    e->layer = layer(random);
    e->classNo = kClassLine;
    const double x = place(random), y = place(random), z = place(random) / 20, s = size(random);
    if (kind == kLines) {
      PLine line{};
      line.col = static_cast<uint16_t>(1 + i % 9);
      Put(x, y, z, line.s);
      Put(x + s * ((i % 3) - 1), y + s * ((i % 5) - 2) / 2, z, line.e);
      Need(AddSubrecords(e, kKindPline, {&line}));
    } else if (kind == kArcs) {
      PArc arc{};
      arc.col = static_cast<uint16_t>(1 + i % 9);
      Put(x, y, z, arc.o);
      arc.r[0] = arc.r[1] = s / 2;
      Put(1, 0, 0, arc.x);
      Put(0, 1, 0, arc.y);
      arc.s = (i % 4) * 45.0;
      arc.e = arc.s + 90 + (i % 3) * 60.0;
      Need(AddSubrecords(e, kKindParc, {&arc}));
    } else if (kind == kTexts) {
      static char text[] = "AHU-1 \xb5\xeb\xb5\xa4";  // "AHU-1 給気" in EUC-JP
      PText t{};
      t.col = static_cast<uint16_t>(1 + i % 9);
      Put(x, y, z, t.p);
      Put(1, 0, 0, t.xv);
      Put(0, 1, 0, t.yv);
      t.w = 150;
      t.h = 300;
      t.text = text;
      Need(AddSubrecords(e, kKindPtext, {&t}));
    } else {
      SRectangle solid{};
      solid.head.col = static_cast<uint16_t>(1 + i % 9);
      // A face of fill category 1 in its own colour.
      solid.head.sur = (1u << kSurFillShift) | (static_cast<uint32_t>(10 + i % 20) << kSurFillColorShift);
      Put(x, y, z, solid.o);
      Put(0, 0, 1, solid.x);
      Put(1, 0, 0, solid.z);
      solid.r[0] = s;
      solid.r[1] = s / 2;
      Need(AddSubrecords(e, kKindSrectangle, {&solid}));
    }
    Need(CommitEntity(e, kCommitAdd));
  }
}

// The drawing of a benchmark: the mix or one kind.
void BuildDrawing(Kind kind) {
  std::mt19937 random(20261219u);
  for (Kind k : {kLines, kArcs, kTexts, kSolids})
    if (kind == kMix || kind == k) AddEntities(k, kPerKind, random);
  if (kind == kMix || kind == kRoutes) AddSeededModelEntities(kPerKind);
}

void BM_CanvasFullRedraw(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  Database db;
  db.PushCurrent(nullptr);
  // The store takes new entities once it has a chain: one sheet entity.
  Index* first = AllocEntity();
  Need(SetEntityMode(first, 0, 1));
  first->layer = 1;
  first->classNo = kClassLine;
  (void)InsertEntityChain(first);  // a chain of one always goes in
  BuildDrawing(kind);
  SetDrawFillMode(0x1F);

  auto bitmap = ImageDeviceContext::MakeBitmap(kWidth, kHeight);
  ImageDeviceContext dc;
  dc.SelectBitmap(bitmap.get());
  ColorPalette palette;
  PLCanvas canvas;
  canvas.m_pColorPalette = &palette;
  canvas.m_pLinePattern = &ApplicationLinePattern();
  canvas.m_pPenWidth = &ApplicationPenWidth();
  canvas.m_pDatabase = &db;
  canvas.m_nScreen = 1;
  canvas.m_dPaperWidth = 420;
  canvas.m_dPaperHeight = 297;
  canvas.m_nPixelRight = kWidth - 1;
  canvas.m_nPixelBottom = kHeight - 1;
  PlanView plan;
  if (!canvas.FitPaperToBitmap(4, 0) || !canvas.AttachDC(&dc)) {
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
  const int entities = kind == kMix ? 5 * kPerKind : kPerKind;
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
