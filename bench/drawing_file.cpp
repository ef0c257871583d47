// Opening and saving a drawing of 100,000 entities, plain and packed: the
// open sequence (read, table loads) and the saves in place and under a new
// name (table saves, the whole file written and put in place). The rates:
// "MB" the bytes of the drawing file, "entities" the drawing's entities.
// Journaling is off (the setting "DbNotBackup"), so the figures are those
// of the file itself.
#include "document/drawing_file.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/process_state.h"
#include "document/database.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/store.h"
#include "store/value_lines.h"

namespace {

constexpr int kEntities = 100000;

// A drawing whose build fails is no measure: the run ends.
void Need(bool ok) {
  if (!ok) std::abort();
}

struct Point {
  double v[3];
};

// The synthetic drawing in a folder of its own, written once plain and once
// packed: lines with a name, a text, a colour and a point each.
class SyntheticDrawing {
 public:
  SyntheticDrawing() {
    ResetProcessState();
    folder_ = std::filesystem::temp_directory_path() / ("vamo3d-bench-drawing-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    home_ = (folder_ / "home").string();
    SetSettingsHomeForTest(home_.c_str());
    SetDbNotBackup(1);

    Database db;
    db.PushCurrent(nullptr);
    Index* system = AllocEntity();
    // Stamped with the running version: opening converts nothing.
    const int32_t stamp = static_cast<int32_t>(GetAppVersionEX());
    const int32_t flag = 1;
    Need(SetEntityMode(system, 0, 0) == 0 && SetEntityClass(system, kClassSystem) == 0 &&
         AddSubrecords(system, kKindVersion, {&stamp, &flag}) == 0 && CommitEntity(system, kCommitAdd) == 0);
    const bool ints = LookupSubrecordHandler(kKindColor) != nullptr;
    const bool points = LookupSubrecordHandler(kKindLoc) != nullptr;
    Index* chain = nullptr;
    char name[32];
    for (int i = 1; i <= kEntities; ++i) {
      Index* e = AllocEntity();
      Need(SetEntityMode(e, 1, 1) == 0 && SetEntityClass(e, kClassLine) == 0);
      e->layer = 1 + i % 1549;
      std::snprintf(name, sizeof name, "pipe-%d", i % 977);
      Need(AddSubrecords(e, kKindEntname, {name}) == 0);
      Need(AddSubrecords(e, kKindString, {"\xC7\xDB\xB4\xC9 25A"}) == 0);  // EUC-JP text
      const int32_t color = i % 256;
      const Point p{{i * 10.0, i * 0.5, 2500.0}};
      if (ints) Need(AddSubrecords(e, kKindColor, {&color}) == 0);
      if (points) Need(AddSubrecords(e, kKindLoc, {&p}) == 0);
      LinkEntityChain(&chain, e);
    }
    Need(AssignEntityNumbers(chain) == 0);
    InsertEntityChain(chain);
    db.LoadDrawingTables();
    Need(db.SaveDrawingTables());
    Need(WriteDrawingFile(db, Path("plain.db").c_str(), /*packed=*/false) == 1);
    Need(WriteDrawingFile(db, Path("packed.db").c_str(), /*packed=*/true) == 1);
    db.FreeEntities();
    db.PopCurrent();
  }
  ~SyntheticDrawing() {
    SetSettingsHomeForTest(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    ResetProcessState();
  }

  std::string Path(const char* name) const { return (folder_ / name).string(); }
  int64_t FileBytes(const char* name) const { return static_cast<int64_t>(std::filesystem::file_size(folder_ / name)); }

 private:
  std::filesystem::path folder_;
  std::string home_;
};

SyntheticDrawing& Drawing() {
  static SyntheticDrawing drawing;
  return drawing;
}

const char* FileName(bool packed) { return packed ? "packed.db" : "plain.db"; }

void SetCounters(benchmark::State& state, int64_t fileBytes, const char* label) {
  const double n = static_cast<double>(state.iterations());
  state.counters["MB"] = benchmark::Counter(n * static_cast<double>(fileBytes) / 1e6, benchmark::Counter::kIsRate);
  state.counters["entities"] = benchmark::Counter(n * kEntities, benchmark::Counter::kIsRate);
  state.SetLabel(label);
}

// The open sequence of a drawing file, into a new drawing each time.
void BM_OpenDrawing(benchmark::State& state) {
  const bool packed = state.range(0) != 0;
  SyntheticDrawing& drawing = Drawing();  // built outside the timing
  const std::string path = drawing.Path(FileName(packed));
  for (auto _ : state) {
    auto db = std::make_unique<Database>();
    if (db->OpenDocumentFile(path.c_str()) != 1) state.SkipWithError("open failed");
    state.PauseTiming();
    db->ClearDocument();
    db.reset();
    state.ResumeTiming();
  }
  SetCounters(state, drawing.FileBytes(FileName(packed)), packed ? "packed" : "plain");
}

// Saves of an open drawing: in place (arg 0) or under a new name each time
// (arg 1); both write the packed form, as the program does.
void BM_SaveDrawing(benchmark::State& state) {
  const bool newName = state.range(0) != 0;
  SyntheticDrawing& drawing = Drawing();
  const std::string own = drawing.Path("own.db");
  std::filesystem::copy_file(drawing.Path("packed.db"), own, std::filesystem::copy_options::overwrite_existing);
  auto db = std::make_unique<Database>();
  if (db->OpenDocumentFile(own.c_str()) != 1) state.SkipWithError("open failed");
  int turn = 0;
  for (auto _ : state) {
    const std::string target = drawing.Path(turn++ % 2 ? "b.db" : "a.db");
    const int saved = newName ? db->SaveDocumentFile(target.c_str()) : db->SaveDocumentFile(nullptr);
    if (saved != 1) state.SkipWithError("save failed");
  }
  std::string path;
  db->GetDocumentPathName(&path);
  const int64_t bytes = static_cast<int64_t>(std::filesystem::file_size(path));
  db->ClearDocument();
  db.reset();
  SetCounters(state, bytes, newName ? "packed, new name" : "packed, in place");
}

// The plain form is written by the drawing file writer directly (a save
// always packs).
void BM_WritePlainDrawing(benchmark::State& state) {
  SyntheticDrawing& drawing = Drawing();
  auto db = std::make_unique<Database>();
  if (db->OpenDocumentFile(drawing.Path("plain.db").c_str()) != 1) state.SkipWithError("open failed");
  const std::string target = drawing.Path("plain-copy.db");
  db->PushCurrent(nullptr);
  for (auto _ : state) {
    if (WriteDrawingFile(*db, target.c_str(), /*packed=*/false) != 1) state.SkipWithError("write failed");
  }
  db->PopCurrent();
  const int64_t bytes = static_cast<int64_t>(std::filesystem::file_size(target));
  db->ClearDocument();
  db.reset();
  SetCounters(state, bytes, "plain");
}

BENCHMARK(BM_OpenDrawing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDrawing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePlainDrawing)->Unit(benchmark::kMillisecond);

}  // namespace
