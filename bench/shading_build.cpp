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

#include "app/process_state.h"
#include "bench/support/seeded_model.h"
#include "document/database.h"
#include "platform/recording_messages.h"
#include "render3d/shading_model.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/store.h"

namespace {

constexpr int kEntities = 100000;

void Need(DbStatus status) {
  if (status != kDbOk) std::abort();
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

    AddSeededModelEntities(kEntities);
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
