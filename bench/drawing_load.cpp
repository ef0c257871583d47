// Loading and saving a plain drawing of about 20 MB, measured against
// merely reading its bytes, all in one run:
//   BM_ReadLines     (a) the file read in 1 MB blocks and split into lines
//                        (memchr), each line touched;
//   BM_LoadDrawing   (b) the load of `vamo3d --info`: open, every entity read
//                        into a chain, close, the chain freed (also packed);
//   BM_SavePlain     (c) the store writer's plain save: the whole file
//                        written to a temporary file, synced and renamed over
//                        the target;
//   BM_FwriteBytes   (d) the same bytes written with fwrite, no sync.
// The save's CPU time leaves out the wait for the disk's sync.
// The drawing is the seeded model (pipes, ducts and lines: sections of
// points and radii) with a name, a text, a colour, a point and a length on
// every entity, so that reals dominate as they do in real drawings.
// "MB" is the rate in bytes of the file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/process_state.h"
#include "bench/support/seeded_model.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/store.h"

namespace {

constexpr int kEntities = 53000;  // about 20 MB of plain text

void Need(bool ok) {
  if (!ok) std::abort();
}

class SeededDrawing {
 public:
  SeededDrawing() {
    ResetProcessState();
    AddSeededModelEntities(kEntities);
    char name[32];
    int i = 0;
    for (Index* e = CurrentStore().StoreHead; e; e = e->next, ++i) {
      std::snprintf(name, sizeof name, "pipe-%d", i % 977);
      const int32_t color = i % 256;
      const double length = 500 + i * 0.0625;
      const double point[3] = {i * 10.25, i * 0.5, 2500.0 + i % 7};
      Need(AddSubrecords(e, kKindEntname, {name}) == 0);
      Need(AddSubrecords(e, kKindString, {"\xC7\xDB\xB4\xC9 25A"}) == 0);  // EUC-JP text
      Need(AddSubrecords(e, kKindColor, {&color}) == 0);
      Need(AddSubrecords(e, kKindLoc, {point}) == 0);
      Need(AddSubrecords(e, kKindReal, {&length}) == 0);
    }
    const std::string stem = std::filesystem::temp_directory_path() / ("vamo3d-bench-load-" + std::to_string(getpid()));
    plain_ = stem + ".db";
    packed_ = stem + "-packed.db";
    copy_ = stem + "-copy.db";
    Need(Save(plain_, 'W'));
    bytes_ = static_cast<int64_t>(std::filesystem::file_size(plain_));
    FILE* in = std::fopen(plain_.c_str(), "rb");
    Need(in != nullptr);
    text_.resize(static_cast<size_t>(bytes_));
    Need(std::fread(text_.data(), 1, text_.size(), in) == text_.size());
    std::fclose(in);
  }
  ~SeededDrawing() {
    std::error_code ec;
    for (const std::string& path : {plain_, packed_, copy_}) std::filesystem::remove(path, ec);
    ResetProcessState();
  }

  static bool Save(const std::string& path, char mode) {
    DbFile* file = OpenDbFile(path.c_str(), mode);
    if (!file) return false;
    const DbStatus status = WriteDbSection(file);
    return CloseDbFile(file) == 0 && status == 0;
  }
  static bool Load(const std::string& path) {
    DbFile* file = OpenDbFile(path.c_str(), 'r');
    if (!file) return false;
    Index* chain = nullptr;
    const DbStatus status = ReadDbEntities(file, &chain);
    CloseDbFile(file);
    FreeEntityChain(chain);
    return status == 0;
  }

  std::string plain_, packed_, copy_;
  std::string text_;
  int64_t bytes_ = 0;
};

SeededDrawing& Drawing() {
  static SeededDrawing drawing;
  return drawing;
}

void Rate(benchmark::State& state) {
  state.counters["MB"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(Drawing().bytes_) / 1e6,
                         benchmark::Counter::kIsRate);
}

void BM_ReadLines(benchmark::State& state) {
  SeededDrawing& d = Drawing();
  std::vector<char> block(1 << 20);
  for (auto _ : state) {
    const int fd = ::open(d.plain_.c_str(), O_RDONLY);
    if (fd < 0) state.SkipWithError("open failed");
    size_t lines = 0, sum = 0, carry = 0;
    for (;;) {
      const ssize_t n = ::read(fd, block.data() + carry, block.size() - carry);
      if (n <= 0) break;
      const char* p = block.data();
      const char* end = p + carry + n;
      for (const char* eol; (eol = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr; p = eol + 1) {
        ++lines;
        sum += static_cast<unsigned char>(*p) + static_cast<size_t>(eol - p);
      }
      carry = static_cast<size_t>(end - p);
      std::memmove(block.data(), p, carry);
    }
    ::close(fd);
    benchmark::DoNotOptimize(lines);
    benchmark::DoNotOptimize(sum);
  }
  Rate(state);
}

void BM_LoadDrawing(benchmark::State& state) {
  SeededDrawing& d = Drawing();
  const std::string& path = state.range(0) ? d.packed_ : d.plain_;
  if (state.range(0) && !std::filesystem::exists(path)) Need(SeededDrawing::Save(path, 'w'));
  for (auto _ : state) {
    if (!SeededDrawing::Load(path)) state.SkipWithError("load failed");
  }
  Rate(state);
  state.SetLabel(state.range(0) ? "packed" : "plain");
}

void BM_SavePlain(benchmark::State& state) {
  SeededDrawing& d = Drawing();
  for (auto _ : state) {
    if (!SeededDrawing::Save(d.copy_, 'W')) state.SkipWithError("save failed");
  }
  Rate(state);
}

void BM_FwriteBytes(benchmark::State& state) {
  SeededDrawing& d = Drawing();
  for (auto _ : state) {
    FILE* out = std::fopen(d.copy_.c_str(), "wb");
    if (!out || std::fwrite(d.text_.data(), 1, d.text_.size(), out) != d.text_.size() || std::fclose(out) != 0)
      state.SkipWithError("fwrite failed");
  }
  Rate(state);
}

BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDrawing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FwriteBytes)->Unit(benchmark::kMillisecond);

}  // namespace
