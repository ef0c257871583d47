// Packing and unpacking speed of the LZHUF codec of packed store files, on a
// few MB of text shaped like a store file, fed and taken line by line as the
// store file layer does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "store/lzhuf.h"

namespace {

constexpr size_t kTextSize = 4 << 20;

// kind 0: varied store-like lines; kind 1: the same few entities over and
// over (a drawing of many equal parts).
std::string MakeText(int kind) {
  std::mt19937 rng(kind == 0 ? 1 : 2);
  auto u = [&](unsigned m) { return static_cast<unsigned>(rng() % m); };
  std::string s;
  char line[160];
  while (s.size() < kTextSize) {
    const unsigned id = kind == 0 ? u(100000) : u(4);
    s += "ES\n";
    std::snprintf(line, sizeof line, "ENTITY %u 0 %08X\n  LAYER %u CLASS %u\n", id, id * 2654435761u,
                  kind == 0 ? u(1549) + 1 : 12, kind == 0 ? u(99) + 1 : 7);
    s += line;
    const unsigned points = kind == 0 ? 2 + u(6) : 4;
    for (unsigned p = 0; p < points; ++p) {
      if (kind == 0) {
        std::snprintf(line, sizeof line, "  P %.6f %.6f %.6f\n", u(2000000) / 7.0, u(2000000) / 3.0, u(3000) / 1.0);
      } else {
        std::snprintf(line, sizeof line, "  P %.6f %.6f %.6f\n", 100.0 * p, 50.0 * (id + 1), 2500.0);
      }
      s += line;
    }
    std::snprintf(line, sizeof line, "  NAME %s-%u\n", kind == 0 ? "pipe" : "duct", kind == 0 ? u(500) : 1);
    s += line;
    s += "EE\n";
  }
  return s;
}

std::vector<size_t> LineStarts(const std::string& text) {
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') starts.push_back(i + 1);
  }
  if (starts.back() != text.size()) starts.push_back(text.size());
  return starts;
}

void PackAll(const std::string& text, const std::vector<size_t>& starts, FILE* out, LzhufState& st) {
  st = LzhufState{};
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    st.linePos = 0;
    st.lineLength = static_cast<int32_t>(starts[i + 1] - starts[i]);
    st.plainLength += static_cast<uint32_t>(st.lineLength);
    PackDbLine(text.data() + starts[i], &st, out);
  }
  st.linePos = 0;
  st.lineLength = 0;
  PackDbLine("", &st, out);
}

void BM_Pack(benchmark::State& state) {
  const std::string text = MakeText(static_cast<int>(state.range(0)));
  const std::vector<size_t> starts = LineStarts(text);
  FILE* sink = std::fopen("/dev/null", "wb");
  if (sink == nullptr) {
    state.SkipWithError("no /dev/null");
    return;
  }
  LzhufState st{};
  for (auto _ : state) {
    PackAll(text, starts, sink, st);
    benchmark::DoNotOptimize(st.codeSize);
  }
  std::fclose(sink);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["ratio"] = static_cast<double>(st.codeSize) / static_cast<double>(text.size());
}
BENCHMARK(BM_Pack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Unpack(benchmark::State& state) {
  const std::string text = MakeText(static_cast<int>(state.range(0)));
  const std::vector<size_t> starts = LineStarts(text);
  char* code = nullptr;
  size_t codeSize = 0;
  FILE* mem = open_memstream(&code, &codeSize);
  if (mem == nullptr) {
    state.SkipWithError("no memory stream");
    return;
  }
  LzhufState st{};
  PackAll(text, starts, mem, st);
  std::fclose(mem);
  char buffer[1024];
  for (auto _ : state) {
    FILE* in = fmemopen(code, codeSize, "rb");
    LzhufState rd{};
    rd.plainLength = static_cast<uint32_t>(text.size());
    size_t total = 0;
    int n;
    while ((n = UnpackDbLine(buffer, sizeof buffer, &rd, in)) > 0) total += static_cast<size_t>(n);
    std::fclose(in);
    if (total != text.size()) state.SkipWithError("text not given back");
    benchmark::DoNotOptimize(total);
  }
  std::free(code);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Unpack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
