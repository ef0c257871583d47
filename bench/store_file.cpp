// Writing and reading a store file of 100,000 entities, plain and packed:
// MB/s of store text (the plain text's bytes, also for the packed form).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/process_state.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/store.h"
#include "store/value_lines.h"

namespace {

// The drawing under measure must be whole: a store failure ends the run.
void Need(DbStatus status) {
  if (status != kDbOk) std::abort();
}

constexpr int kEntities = 100000;

struct Point {
  double v[3];
};

// The synthetic drawing: every entity has a name and a text, and an
// integer, a real and a point when their kinds have handlers.
class SyntheticStore {
 public:
  SyntheticStore() {
    ResetProcessState();
    const bool ints = LookupSubrecordHandler(kKindColor) != nullptr;
    const bool reals = LookupSubrecordHandler(kKindReal) != nullptr;
    const bool points = LookupSubrecordHandler(kKindLoc) != nullptr;
    char name[32];
    for (int i = 1; i <= kEntities; ++i) {
      Index* e = AllocEntity();
      e->no = static_cast<uint32_t>(i);
      e->flags = 1u << 30 | 1u << 24;
      e->layer = 1 + i % 1549;
      e->classNo = static_cast<uint16_t>(10 + i % 40);
      std::snprintf(name, sizeof name, "pipe-%d", i % 977);
      Need(AddSubrecords(e, kKindEntname, {name}));
      Need(AddSubrecords(e, kKindString, {"\xC7\xDB\xB4\xC9 25A"}));  // EUC-JP text
      const int32_t color = i % 256;
      const double length = i * 0.125;
      const Point p{{i * 10.0, i * 0.5, 2500.0}};
      if (ints) Need(AddSubrecords(e, kKindColor, {&color}));
      if (reals) Need(AddSubrecords(e, kKindReal, {&length}));
      if (points) Need(AddSubrecords(e, kKindLoc, {&p}));
      LinkEntityChain(&CurrentStore().StoreHead, e);
    }
    path_ = (std::filesystem::temp_directory_path() / "vamo3d-bench-store.mdn").string();
    Write('W');
    textBytes_ = static_cast<int64_t>(std::filesystem::file_size(path_)) - kDbHeaderLineLength;
  }
  ~SyntheticStore() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    ResetProcessState();
  }

  bool Write(char mode) {
    DbFile* file = OpenDbFile(path_.c_str(), mode);
    if (!file) return false;
    const DbStatus s = WriteDbSection(file);
    return CloseDbFile(file) == 0 && s == 0;
  }
  bool Read() {
    DbFile* file = OpenDbFile(path_.c_str(), 'r');
    if (!file) return false;
    Index* chain = nullptr;
    const DbStatus s = ReadDbEntities(file, &chain);
    CloseDbFile(file);
    FreeEntityChain(chain);
    return s == 0;
  }
  int64_t TextBytes() const { return textBytes_; }

 private:
  std::string path_;
  int64_t textBytes_ = 0;
};

SyntheticStore& Store() {
  static SyntheticStore store;
  return store;
}

void BM_WriteStore(benchmark::State& state) {
  const char mode = state.range(0) ? 'w' : 'W';
  SyntheticStore& store = Store();  // built outside the timing
  for (auto _ : state) {
    if (!store.Write(mode)) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * store.TextBytes());
  state.SetLabel(mode == 'w' ? "packed" : "plain");
}

void BM_ReadStore(benchmark::State& state) {
  const char mode = state.range(0) ? 'w' : 'W';
  SyntheticStore& store = Store();
  if (!store.Write(mode)) state.SkipWithError("write failed");
  for (auto _ : state) {
    if (!store.Read()) state.SkipWithError("read failed");
  }
  state.SetBytesProcessed(state.iterations() * store.TextBytes());
  state.SetLabel(mode == 'w' ? "packed" : "plain");
}

BENCHMARK(BM_WriteStore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
