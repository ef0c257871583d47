// Packing and unpacking speed of the LZHUF codec of packed store files
// against a plain LZHUF after the published algorithm (both in one run), on
// 20 MB of store text written by the store's own writer: a varied drawing
// (every entity's values differ) and a repetitive one (equal parts in a
// row). MB/s of plain text.
//
// The codec packs line by line as the store writer does (to /dev/null) and
// unpacks from a memory stream, in the store reader's 64 KB blocks and line
// by line in its 1024-byte buffer; the reference works on whole texts in
// memory. The set-up checks that the codec's code is byte for byte the
// reference's and that it unpacks to the text.
#include "store/lzhuf.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/process_state.h"
#include "bench/support/lzhuf_reference.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/store.h"
#include "store/value_lines.h"

namespace {

constexpr size_t kTextSize = 20000000;
constexpr int kReadBlock = 64 * 1024;  // the store reader's block

void Need(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "bench_lzhuf: %s\n", what);
    std::abort();
  }
}

struct Point {
  double v[3];
};

// The text after the header line of a plain store file of `count` entities:
// kind 0 varied, kind 1 repetitive.
std::string WriteStoreText(int kind, int count) {
  ResetProcessState();
  std::mt19937 rng(static_cast<unsigned>(kind) + 1);
  auto u = [&](unsigned m) { return static_cast<unsigned>(rng() % m); };
  const bool varied = kind == 0;
  char name[32];
  for (int i = 1; i <= count; ++i) {
    Index* e = AllocEntity();
    Need(e != nullptr, "no entity");
    e->no = static_cast<uint32_t>(i);
    e->flags = 1u << 30 | 1u << 24;
    e->layer = varied ? 1 + static_cast<int>(u(1549)) : 12;
    e->classNo = static_cast<uint16_t>(varied ? 10 + u(40) : 17);
    std::snprintf(name, sizeof name, varied ? "pipe-%u" : "duct-%u", varied ? u(977) : 1u);
    const int32_t color = varied ? static_cast<int32_t>(u(256)) : 7;
    const double length = varied ? u(100000) / 8.0 : 2500.0;
    const Point p{{varied ? u(2000000) / 7.0 : 100.0 * (i % 50), varied ? u(2000000) / 3.0 : 50.0 * (i / 50), 2500.0}};
    Need(AddSubrecords(e, kKindEntname, {name}) == kDbOk, "entity name");
    Need(AddSubrecords(e, kKindString, {"\xC7\xDB\xB4\xC9 25A"}) == kDbOk, "text");  // EUC-JP text
    if (LookupSubrecordHandler(kKindColor) != nullptr) Need(AddSubrecords(e, kKindColor, {&color}) == kDbOk, "int");
    if (LookupSubrecordHandler(kKindReal) != nullptr) Need(AddSubrecords(e, kKindReal, {&length}) == kDbOk, "real");
    if (LookupSubrecordHandler(kKindLoc) != nullptr) Need(AddSubrecords(e, kKindLoc, {&p}) == kDbOk, "point");
    LinkEntityChain(&CurrentStore().StoreHead, e);
  }
  const std::string path = (std::filesystem::temp_directory_path() / "vamo3d-bench-lzhuf.mdn").string();
  DbFile* file = OpenDbFile(path.c_str(), 'W');
  Need(file != nullptr, "cannot write the store");
  const DbStatus status = WriteDbSection(file);
  Need(CloseDbFile(file) == 0 && status == 0, "store write failed");
  std::string text;
  FILE* in = std::fopen(path.c_str(), "rb");
  Need(in != nullptr, "cannot read the store back");
  char block[1 << 16];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, in)) > 0) text.append(block, n);
  std::fclose(in);
  std::error_code ec;
  std::filesystem::remove(path, ec);
  ResetProcessState();
  Need(text.size() > kDbHeaderLineLength, "empty store");
  return text.substr(kDbHeaderLineLength);
}

// kTextSize bytes of store text, cut after a line.
std::string StoreText(int kind) {
  int count = 100000;
  std::string text = WriteStoreText(kind, count);
  while (text.size() < kTextSize) {
    count = static_cast<int>(static_cast<double>(count) * 1.05 * static_cast<double>(kTextSize) /
                             static_cast<double>(text.size()));
    text = WriteStoreText(kind, count);
  }
  text.resize(text.rfind('\n', kTextSize - 1) + 1);
  return text;
}

struct Sample {
  std::string text;
  std::vector<size_t> lineStarts;  // and the text's end
  std::vector<uint8_t> code;
};

// Packs the text line by line as the store writer does.
uint32_t PackLines(const Sample& s, FILE* out) {
  LzhufState st{};
  for (size_t i = 0; i + 1 < s.lineStarts.size(); ++i) {
    st.linePos = 0;
    st.lineLength = static_cast<int32_t>(s.lineStarts[i + 1] - s.lineStarts[i]);
    st.plainLength += static_cast<uint32_t>(st.lineLength);
    PackDbLine(s.text.data() + s.lineStarts[i], &st, out);
  }
  st.linePos = 0;
  st.lineLength = 0;
  PackDbLine("", &st, out);
  return st.codeSize;
}

// Unpacks the code from a memory stream in calls of `size` bytes, by lines
// or by blocks; the number of bytes.
size_t Unpack(const Sample& s, bool lines, int size, std::string* text) {
  FILE* in = fmemopen(const_cast<uint8_t*>(s.code.data()), s.code.size(), "rb");
  Need(in != nullptr, "no memory stream");
  LzhufState st{};
  st.plainLength = static_cast<uint32_t>(s.text.size());
  std::vector<char> buffer(static_cast<size_t>(size));
  size_t total = 0;
  int n;
  while ((n = lines ? UnpackDbLine(buffer.data(), size, &st, in) : UnpackDbBlock(buffer.data(), size, &st, in)) > 0) {
    total += static_cast<size_t>(n);
    if (text != nullptr) text->append(buffer.data(), static_cast<size_t>(n));
  }
  std::fclose(in);
  return total;
}

const Sample& GetSample(int kind) {
  static std::unique_ptr<Sample> samples[2];
  if (!samples[kind]) {
    auto s = std::make_unique<Sample>();
    s->text = StoreText(kind);
    s->lineStarts.push_back(0);
    for (size_t i = 0; i < s->text.size(); ++i) {
      if (s->text[i] == '\n') s->lineStarts.push_back(i + 1);
    }
    if (s->lineStarts.back() != s->text.size()) s->lineStarts.push_back(s->text.size());
    s->code = std::make_unique<ReferenceLzhuf>()->Encode(s->text);
    char* packed = nullptr;
    size_t packedSize = 0;
    FILE* mem = open_memstream(&packed, &packedSize);
    Need(mem != nullptr, "no memory stream");
    PackLines(*s, mem);
    std::fclose(mem);
    const bool same = packedSize == s->code.size() &&
                      std::equal(s->code.begin(), s->code.end(), reinterpret_cast<const uint8_t*>(packed));
    std::free(packed);
    Need(same, "the packed code is not the reference's");
    std::string back;
    Unpack(*s, false, kReadBlock, &back);
    Need(back == s->text, "the code does not unpack to the text");
    samples[kind] = std::move(s);
  }
  return *samples[kind];
}

void Label(benchmark::State& state, const Sample& s) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.text.size()));
  state.SetLabel(state.range(0) == 0 ? "varied" : "repetitive");
}

void BM_PackReference(benchmark::State& state) {
  const Sample& s = GetSample(static_cast<int>(state.range(0)));
  const auto reference = std::make_unique<ReferenceLzhuf>();
  for (auto _ : state) benchmark::DoNotOptimize(reference->Encode(s.text).size());
  Label(state, s);
}

void BM_Pack(benchmark::State& state) {
  const Sample& s = GetSample(static_cast<int>(state.range(0)));
  FILE* sink = std::fopen("/dev/null", "wb");
  Need(sink != nullptr, "no /dev/null");
  for (auto _ : state) benchmark::DoNotOptimize(PackLines(s, sink));
  std::fclose(sink);
  Label(state, s);
  state.counters["ratio"] = static_cast<double>(s.code.size()) / static_cast<double>(s.text.size());
}

void BM_UnpackReference(benchmark::State& state) {
  const Sample& s = GetSample(static_cast<int>(state.range(0)));
  const auto reference = std::make_unique<ReferenceLzhuf>();
  for (auto _ : state) benchmark::DoNotOptimize(reference->Decode(s.code, s.text.size()).size());
  Label(state, s);
}

void BM_UnpackBlocks(benchmark::State& state) {
  const Sample& s = GetSample(static_cast<int>(state.range(0)));
  for (auto _ : state) Need(Unpack(s, false, kReadBlock, nullptr) == s.text.size(), "text not given back");
  Label(state, s);
}

void BM_UnpackLines(benchmark::State& state) {
  const Sample& s = GetSample(static_cast<int>(state.range(0)));
  for (auto _ : state) Need(Unpack(s, true, kDbLineSize, nullptr) == s.text.size(), "text not given back");
  Label(state, s);
}

BENCHMARK(BM_PackReference)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackReference)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackBlocks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
