// The full shading build of a drawing of 100,000 model entities (a seeded
// mix: half pipes of circular section, a quarter rectangular ducts, a
// quarter lines), rebuilt from scratch in each iteration. Counters:
// "records/s" entities converted per second, "peakRSS_KB" the process's
// peak resident memory (getrusage ru_maxrss) after the runs.
//
//   ./build/release/bench/bench_shading_build
#include "render3d/shading_build.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <memory>
#include <random>

#include "app/process_state.h"
#include "document/database.h"
#include "platform/recording_messages.h"
#include "render3d/shading_model.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

constexpr int kEntities = 100000;

void Need(DbStatus status) {
  if (status != kDbOk) std::abort();
}

void Put(double x, double y, double z, double out[3]) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

class Drawing {
 public:
  Drawing() {
    ResetProcessState();
    messages_ = std::make_unique<RecordingMessages>();
    db_ = std::make_unique<Database>();
    SetCurrentDatabase(db_.get());
    Index* system = AllocEntity();
    Need(SetEntityClass(system, kClassSystem));
    Need(CommitEntity(system, kCommitAdd));

    std::mt19937 random(4242u);
    std::uniform_real_distribution<double> place(0, 200000);
    std::uniform_real_distribution<double> length(500, 4000);
    std::uniform_int_distribution<int> layer(1, 40);
    for (int i = 0; i < kEntities; ++i) {
      Index* e = AllocEntity();
      Need(SetEntityMode(e, 1, 1));
      e->layer = layer(random);
      e->classNo = kClassLine;
      const double x = place(random);
      const double y = place(random);
      const double z = place(random) / 20;
      const double l = length(random);
      const bool alongX = i % 2 == 0;
      const double dx = alongX ? 1 : 0;
      const double dy = alongX ? 0 : 1;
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
    ModelOf(*db_).dataMask = 0;  // lines shown
  }
  ~Drawing() {
    SetCurrentDatabase(nullptr);
    db_.reset();
    messages_.reset();
    ResetProcessState();
  }

  Database& db() { return *db_; }

 private:
  std::unique_ptr<RecordingMessages> messages_;
  std::unique_ptr<Database> db_;
};

void BM_FullBuild(benchmark::State& state) {
  Drawing drawing;
  size_t entities = 0;
  for (auto _ : state) {
    if (!BuildShadingData(drawing.db(), false, false)) state.SkipWithError("the build failed");
    entities = ModelOf(drawing.db()).entities.size();
    benchmark::DoNotOptimize(entities);
  }
  state.counters["records/s"] = benchmark::Counter(
      static_cast<double>(kEntities) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["entities"] = static_cast<double>(entities);
  const ShadingCounts counts = CountShadingData(drawing.db());
  state.counters["primitives"] = static_cast<double>(counts.Total());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peakRSS_KB"] = static_cast<double>(usage.ru_maxrss);
}
BENCHMARK(BM_FullBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
