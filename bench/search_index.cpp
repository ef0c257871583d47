// The searches of the getters over the seeded 100,000-entity drawing of the
// canvas benchmarks (bench/support/seeded_drawing.h: lines, arcs, texts,
// filled solids, pipes and ducts over 200 m), seen through one plan view
// at 1:500 on an A3 sheet, with the spatial index (argument 1) and with the
// walk over the whole chain (argument 0). Measured in searches per second:
//   - ApertureAtLine / PickAllAtLine: the entity getter's aperture search
//     and the point getter's primitive collection (a pick search sequence
//     continued until nothing more is found) at a random line's end;
//   - ApertureMiss: an aperture search where nothing lies;
//   - WindowSmall: a window search (inside or crossing) of a 10 mm square
//     of the sheet at a random line's end, every entity tested with
//     TestEntityInWindow, or only the candidates of the square;
//   - FirstSearchAfterBuild: the index forgotten, then an aperture search
//     (what a search costs after the index had to start again);
//   - AfterOneCommit: one new line committed, then an aperture search (the
//     index takes the new entity in);
//   - AfterUndo: one command undone, an aperture search (the index is
//     built again), the command redone, an aperture search (the index
//     takes the redone entities in).
//
//   ./build/release/bench/bench_search_index
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "app/process_state.h"
#include "bench/support/search_drawing.h"
#include "bench/support/seeded_drawing.h"
#include "document/aperture_search.h"
#include "document/database.h"
#include "document/entity_search_index.h"
#include "document/pick_search.h"
#include "document/view_list.h"
#include "entitygeom/pick_dispatch.h"
#include "entitygeom/pick_tests.h"
#include "entitygeom/text_geometry.h"
#include "entitygeom/window_test.h"
#include "platform/recording_messages.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/history.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

// The aperture of 10 pixels at about 3 pixels per sheet millimetre.
constexpr double kSearchBenchAperture = 1.5;

DbStatus ApertureAt(int continueSearch, const Point3d& p) {
  uint64_t number = 0;
  int primitive = 0;
  Index* entity = nullptr;
  return FindEntityInAperture(continueSearch, p.x, p.y, kSearchBenchAperture, 8, &number, &primitive, &entity,
                              TessellationSettings{});
}

int PickAllAt(const Point3d& p) {
  Index* entity = nullptr;
  uint64_t key = 0, viewKey = 0;
  int position = 0, subIndex = 0, hitKind = 0, color = 0, style = 0;
  double geometry[kPickGeometrySize];
  int hits = 0;
  for (int c = 0;
       c < 50 && PickEntityAt(c == 0 ? 0 : 1, p.x, p.y, kSearchBenchAperture, 0x78, &entity, &key, &position, &subIndex,
                              &viewKey, &hitKind, geometry, &color, &style, TessellationSettings{}) == 0;
       ++c)
    ++hits;
  return hits;
}

void BM_ApertureAtLine(benchmark::State& state) {
  SetEntitySearchIndexEnabled(state.range(0) != 0);
  SearchBenchDrawing drawing;
  const std::vector<Point3d>& targets = drawing.Targets();
  ApertureAt(0, targets[0]);  // the index is built before the clock runs
  size_t next = 0, hits = 0;
  for (auto _ : state) {
    hits += ApertureAt(0, targets[next]) == 0;
    next = (next * 7919 + 1) % targets.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  SetEntitySearchIndexEnabled(true);
}

void BM_ApertureMiss(benchmark::State& state) {
  SetEntitySearchIndexEnabled(state.range(0) != 0);
  SearchBenchDrawing drawing;
  const Point3d empty{419.9, 296.9, 0};  // beyond the 200 m of the drawing
  ApertureAt(0, empty);
  for (auto _ : state) benchmark::DoNotOptimize(ApertureAt(0, empty));
  if (ApertureAt(0, empty) == 0) state.SkipWithError("the empty point hit something");
  state.SetItemsProcessed(state.iterations());
  SetEntitySearchIndexEnabled(true);
}

void BM_PickAllAtLine(benchmark::State& state) {
  SetEntitySearchIndexEnabled(state.range(0) != 0);
  SearchBenchDrawing drawing;
  const std::vector<Point3d>& targets = drawing.Targets();
  PickAllAt(targets[0]);
  size_t next = 0, hits = 0;
  for (auto _ : state) {
    hits += static_cast<size_t>(PickAllAt(targets[next]));
    next = (next * 7919 + 1) % targets.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hits per sequence"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  SetEntitySearchIndexEnabled(true);
}

int WindowMatchCount(const Point3d& at, const ViewRecord& view, bool indexed, std::vector<Index*>* tried) {
  const Point3d a{at.x - 5, at.y - 5, 0}, b{at.x + 5, at.y + 5, 0};
  tried->clear();
  if (indexed)
    CollectSearchCandidates(&view.modelToSheet, a, b, tried);
  else
    for (Index* e = CurrentStore().StoreHead; e; e = e->next) tried->push_back(e);
  int matches = 0;
  WindowSearch search;
  search.textFrame = GetSearchTextFrame();
  for (Index* e : *tried) {
    if ((e->flags & kFlagsDelBit) != 0) continue;
    const bool model = (e->flags >> 30) == 1;
    int first = 0;
    matches += TestEntityInWindow(a, b, kSelectNotAllOutside, model ? view.sheetToModel : UnitMatrix,
                                  model ? view.modelToSheet : UnitMatrix, e, 0, &first, &search) == 0;
  }
  return matches;
}

void BM_WindowSmall(benchmark::State& state) {
  SearchBenchDrawing drawing;
  const bool indexed = state.range(0) != 0;
  const std::vector<Point3d>& targets = drawing.Targets();
  const ViewRecord& view = *CurrentDrawingContext().ViewListHead;
  std::vector<Index*> tried;
  WindowMatchCount(targets[0], view, indexed, &tried);
  size_t next = 0, matches = 0;
  for (auto _ : state) {
    matches += static_cast<size_t>(WindowMatchCount(targets[next], view, indexed, &tried));
    next = (next * 7919 + 1) % targets.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["matches"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
}

void CommitSearchBenchLine(const Point3d& at) {
  Index* e = AllocEntity();
  if (SetEntityMode(e, 1, 1) != 0 || SetEntityClass(e, kClassLine) != 0) std::abort();
  e->layer = 1;
  PLine line{};
  line.s[0] = at.x / kSearchBenchScale;
  line.s[1] = at.y / kSearchBenchScale;
  line.e[0] = line.s[0] + 1000;
  line.e[1] = line.s[1];
  if (AddSubrecords(e, kKindPline, {&line}) != 0 || CommitEntity(e, kCommitAdd) != 0) std::abort();
}

void BM_AfterOneCommit(benchmark::State& state) {
  SetEntitySearchIndexEnabled(state.range(0) != 0);
  SearchBenchDrawing drawing;
  const std::vector<Point3d>& targets = drawing.Targets();
  ApertureAt(0, targets[0]);
  size_t next = 0;
  for (auto _ : state) {
    CommitSearchBenchLine(targets[next]);
    benchmark::DoNotOptimize(ApertureAt(0, targets[next]));
    next = (next * 7919 + 1) % targets.size();
  }
  state.SetItemsProcessed(state.iterations());
  SetEntitySearchIndexEnabled(true);
}

void BM_FirstSearchAfterBuild(benchmark::State& state) {
  SearchBenchDrawing drawing;
  const std::vector<Point3d>& targets = drawing.Targets();
  size_t next = 0;
  for (auto _ : state) {
    InvalidateEntitySearchIndex();
    benchmark::DoNotOptimize(ApertureAt(0, targets[next]));
    next = (next * 7919 + 1) % targets.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_AfterUndo(benchmark::State& state) {
  SetEntitySearchIndexEnabled(state.range(0) != 0);
  SearchBenchDrawing drawing;
  const std::vector<Point3d>& targets = drawing.Targets();
  // One command of one line to undo and redo.
  Index* b = AllocEntity();
  if (SetEntityMode(b, 0, 0) != 0 || SetEntityClass(b, kCommandBoundaryClass) != 0 ||
      AddSubrecords(b, kKindString, {"cmd"}) != 0 || CommitEntity(b, kCommitAdd) != 0)
    std::abort();
  CommitSearchBenchLine(targets[0]);
  size_t next = 0;
  for (auto _ : state) {
    if (UndoSteps(1) != 0) std::abort();
    benchmark::DoNotOptimize(ApertureAt(0, targets[next]));
    if (RedoSteps(1) != 0) std::abort();
    benchmark::DoNotOptimize(ApertureAt(0, targets[next]));
    next = (next * 7919 + 1) % targets.size();
  }
  state.SetItemsProcessed(state.iterations());
  SetEntitySearchIndexEnabled(true);
}

BENCHMARK(BM_ApertureAtLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApertureMiss)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickAllAtLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowSmall)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSearchAfterBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AfterOneCommit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AfterUndo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
