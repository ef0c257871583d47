// The aperture search and the pick search over a drawing of 100,000 model entities seen through one
// plan view frame: seeded random parts (lines, straight boxes, straight
// cylinders, four-point polylines) spread over a 42 m by 29.7 m floor that
// the frame shows at 1:100 on an A3 sheet. Measured in picks per second
// (items_per_second):
//   - Miss: a pick at a point where no part lies: the search walks and
//     rejects every entity (the worst case of one pick);
//   - FirstHit: a new search at the outline of a random part: it ends at
//     the first hit (newest entities first);
//   - ApertureMiss / ApertureFirstHit: the same for the aperture search of
//     the entity getter;
//   - AllUnderPoint: a search sequence at a random part's outline,
//     continued until nothing more is found (what the entity getter does).
//
//   ./build/release/bench/bench_pick_search
#include "document/pick_search.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "app/process_state.h"
#include "document/aperture_search.h"
#include "document/database.h"
#include "document/view_list.h"
#include "entitygeom/pick_tests.h"
#include "geometry/vector.h"
#include "platform/recording_messages.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

void Need(bool ok) {
  if (!ok) std::abort();
}

void Set3(double out[3], double x, double y, double z) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

constexpr double kFloorX = 42000, kFloorY = 29700;  // mm
constexpr double kSheetScale = 0.01;                // 1:100
constexpr int kSkipMask = 0x78;

class Drawing {
 public:
  explicit Drawing(int entities) {
    ResetProcessState();
    messages_ = std::make_unique<RecordingMessages>();
    db_ = std::make_unique<Database>();
    db_->PushCurrent(nullptr);
    CurrentDrawingContext().ScreenNumber = 1;
    // One view on screen 1: the sheet rectangle (0, 0) - (420, 297) shows
    // the floor from above at 1:100.
    auto* view = static_cast<ViewRecord*>(DbAlloc(sizeof(ViewRecord)));
    Need(view != nullptr);
    view->key = MakeEntityId(900000, 0, 1);
    MatrixScale(kSheetScale, &view->modelToSheet);
    MatrixScale(1 / kSheetScale, &view->sheetToModel);
    view->placement[0].frameMin = Point3d{0, 0, 0};
    view->placement[0].frameMax = Point3d{420, 297, 0};
    view->placement[1] = view->placement[0];
    CurrentDrawingContext().ViewListHead = view;

    std::mt19937 random(4242u);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    for (int i = 0; i < entities; ++i) {
      // A part of 0.3 m to 2 m along x or y, somewhere on the floor.
      const double length = uniform(300, 2000);
      const bool alongX = (random() & 1) != 0;
      const double x0 = uniform(0, kFloorX - length), y0 = uniform(0, kFloorY - length), z = uniform(2400, 3000);
      const double x1 = alongX ? x0 + length : x0, y1 = alongX ? y0 : y0 + length;
      // The outline point picked later: the start of the part's centre line
      // moved onto its first outline piece.
      Index* e = AllocEntity();
      Need(SetEntityMode(e, 1, 1) == 0 && SetEntityClass(e, 51) == 0);
      e->layer = 1;
      Point3d at{x0, y0, z};
      switch (i % 4) {
        case 0: {
          PLine l{};
          Set3(l.s, x0, y0, z);
          Set3(l.e, x1, y1, z);
          at = Point3d{(x0 + x1) / 2, (y0 + y1) / 2, z};
          Need(AddSubrecords(e, kKindPline, {&l}) == 0);
          break;
        }
        case 1: {
          SRectangle2 box{};
          for (int k = 0; k < 2; ++k) {
            SRectangle& s = box.s[k];
            Set3(s.o, k == 0 ? x0 : x1, k == 0 ? y0 : y1, z);
            Set3(s.x, alongX ? 0 : 1, alongX ? 1 : 0, 0);
            Set3(s.z, alongX ? 1 : 0, alongX ? 0 : 1, 0);
            s.r[0] = 200;
            s.r[1] = 100;
          }
          for (int32_t& type : box.l) type = 1;
          at = Point3d{(x0 + x1) / 2 + (alongX ? 0 : 100), (y0 + y1) / 2 + (alongX ? 100 : 0), z};
          Need(AddSubrecords(e, kKindSrectangle2, {&box}) == 0);
          break;
        }
        case 2: {
          SCircle2 pipe{};
          for (int k = 0; k < 2; ++k) {
            SCircle& s = pipe.s[k];
            Set3(s.o, k == 0 ? x0 : x1, k == 0 ? y0 : y1, z);
            Set3(s.x, 0, 0, 1);
            Set3(s.z, alongX ? 1 : 0, alongX ? 0 : 1, 0);
            s.r[0] = s.r[1] = 50;
          }
          pipe.l = 1;
          at = Point3d{(x0 + x1) / 2 + (alongX ? 0 : 50), (y0 + y1) / 2 + (alongX ? 50 : 0), z};
          Need(AddSubrecords(e, kKindScircle2, {&pipe}) == 0);
          break;
        }
        default: {
          SPolyline pl{};
          SPolylinePoint points[4]{};
          const double side = length / 4;
          const double xs[4] = {x0, x0 + side, x0 + side, x0};
          const double ys[4] = {y0, y0, y0 + side, y0 + side};
          for (int k = 0; k < 4; ++k) {
            points[k].x = xs[k];
            points[k].y = ys[k];
            points[k].z = z;
          }
          pl.flg = 1;
          pl.cnt = 4;
          pl.p = points;
          at = Point3d{x0 + side / 2, y0, z};
          Need(AddSubrecords(e, kKindSpolyline, {&pl}) == 0);
          break;
        }
      }
      Need(CommitEntity(e, kCommitAdd) == 0);
      targets_.push_back(Point3d{at.x * kSheetScale, at.y * kSheetScale, 0});
    }
  }
  ~Drawing() {
    FreeViewList();
    db_->FreeEntities();
    db_->PopCurrent();
    db_.reset();
    messages_.reset();
    ResetProcessState();
  }

  const std::vector<Point3d>& Targets() const { return targets_; }

 private:
  std::unique_ptr<RecordingMessages> messages_;
  std::unique_ptr<Database> db_;
  std::vector<Point3d> targets_;
};

struct Pick {
  Index* entity = nullptr;
  uint64_t key = 0, viewKey = 0;
  int position = 0, subIndex = 0, hitKind = 0, color = 0, style = 0;
  double geometry[kPickGeometrySize];
  DbStatus At(int continueFlag, const Point3d& p) {
    return PickEntityAt(continueFlag, p.x, p.y, 0.5, kSkipMask, &entity, &key, &position, &subIndex, &viewKey, &hitKind,
                        geometry, &color, &style, TessellationSettings{});
  }
};

constexpr int kEntities = 100000;

void BM_PickMiss(benchmark::State& state) {
  Drawing drawing(static_cast<int>(state.range(0)));
  Pick pick;
  // Beyond the floor but inside the frame: nothing lies there.
  const Point3d empty{419.9, 296.9, 0};
  for (auto _ : state) benchmark::DoNotOptimize(pick.At(0, empty));
  if (pick.At(0, empty) == 0) state.SkipWithError("the empty point hit something");
  state.SetItemsProcessed(state.iterations());
}

void BM_PickFirstHit(benchmark::State& state) {
  Drawing drawing(static_cast<int>(state.range(0)));
  Pick pick;
  const std::vector<Point3d>& targets = drawing.Targets();
  size_t next = 0, hits = 0;
  for (auto _ : state) {
    hits += pick.At(0, targets[next]) == 0;
    next = (next * 7919 + 1) % targets.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_PickAllUnderPoint(benchmark::State& state) {
  Drawing drawing(static_cast<int>(state.range(0)));
  Pick pick;
  const std::vector<Point3d>& targets = drawing.Targets();
  size_t next = 0, hits = 0;
  for (auto _ : state) {
    for (DbStatus st = pick.At(0, targets[next]); st == 0; st = pick.At(1, targets[next])) ++hits;
    next = (next * 7919 + 1) % targets.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hits per sequence"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

// The aperture search of the entity getter over the same drawing: one new
// search at a random part's outline (it ends at the first entity hit), and
// one at the empty point (it walks every entity).
DbStatus Aperture(int continueFlag, const Point3d& p) {
  uint64_t number = 0;
  int primitive = 0;
  Index* entity = nullptr;
  return FindEntityInAperture(continueFlag, p.x, p.y, 0.5, 8, &number, &primitive, &entity, TessellationSettings{});
}

void BM_ApertureMiss(benchmark::State& state) {
  Drawing drawing(static_cast<int>(state.range(0)));
  const Point3d empty{419.9, 296.9, 0};
  for (auto _ : state) benchmark::DoNotOptimize(Aperture(0, empty));
  if (Aperture(0, empty) == 0) state.SkipWithError("the empty point hit something");
  state.SetItemsProcessed(state.iterations());
}

void BM_ApertureFirstHit(benchmark::State& state) {
  Drawing drawing(static_cast<int>(state.range(0)));
  const std::vector<Point3d>& targets = drawing.Targets();
  size_t next = 0, hits = 0;
  for (auto _ : state) {
    hits += Aperture(0, targets[next]) == 0;
    next = (next * 7919 + 1) % targets.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_ApertureMiss)->Arg(kEntities)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApertureFirstHit)->Arg(kEntities)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickMiss)->Arg(kEntities)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickFirstHit)->Arg(kEntities)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickAllUnderPoint)->Arg(kEntities)->Unit(benchmark::kMillisecond);

}  // namespace
