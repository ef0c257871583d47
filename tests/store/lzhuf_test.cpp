// The LZHUF codec of packed store files: the code must be byte for byte that
// of the LZHUF program of 1988 for the same text, however the text is cut
// into lines, and the unpacker must give the text back line by line or in
// blocks, and no more of it than a damaged code holds.
#include "store/lzhuf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/lzhuf_reference.h"
#include "store/layer_reset.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The plain LZHUF after the published algorithm that the code must equal,
// run over whole texts in memory.
Bytes ReferenceCode(const std::string& text) { return std::make_unique<ReferenceLzhuf>()->Encode(text); }

// ---------------------------------------------------------------------------
// Driving the codec as the store file layer does.

Bytes LzhufReadAll(FILE* f) {
  Bytes bytes;
  std::rewind(f);
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  return bytes;
}

FILE* FileWith(const Bytes& bytes) {
  FILE* f = std::tmpfile();
  if (f == nullptr) return nullptr;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

// One line as WriteDbLine hands it over.
void PackLine(LzhufState& st, FILE* f, const char* text, size_t length) {
  st.linePos = 0;
  st.lineLength = static_cast<int32_t>(length);
  st.plainLength += static_cast<uint32_t>(length);
  ASSERT_EQ(PackDbLine(text, &st, f), 0);
}

// Packs the text cut at the given offsets (increasing), then the empty line.
Bytes PackPieces(const std::string& text, const std::vector<size_t>& cuts) {
  FILE* f = std::tmpfile();
  EXPECT_NE(f, nullptr);
  if (f == nullptr) return {};
  LzhufState st{};
  size_t from = 0;
  for (size_t i = 0; i <= cuts.size(); ++i) {
    const size_t to = i < cuts.size() ? cuts[i] : text.size();
    if (to > from) PackLine(st, f, text.data() + from, to - from);
    from = to;
  }
  PackLine(st, f, "", 0);
  EXPECT_EQ(st.codecState, -1);
  EXPECT_EQ(st.plainLength, text.size());
  Bytes code = LzhufReadAll(f);
  EXPECT_EQ(st.codeSize, code.size());
  std::fclose(f);
  return code;
}

// Cut after every line feed, as the store writes.
Bytes PackLines(const std::string& text) {
  std::vector<size_t> cuts;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') cuts.push_back(i + 1);
  }
  return PackPieces(text, cuts);
}

// Unpacks plainLength bytes with a buffer of `size` bytes; every piece.
std::vector<std::string> UnpackPieces(const Bytes& code, uint32_t plainLength, int size = 1024) {
  std::vector<std::string> pieces;
  FILE* f = FileWith(code);
  EXPECT_NE(f, nullptr);
  if (f == nullptr) return pieces;
  LzhufState st{};
  st.plainLength = plainLength;
  std::vector<char> buffer(static_cast<size_t>(size) + 1, 'X');
  for (;;) {
    std::fill(buffer.begin(), buffer.end(), 'X');
    const int n = UnpackDbLine(buffer.data(), size, &st, f);
    EXPECT_GE(n, 0);
    EXPECT_LT(n, size);
    EXPECT_EQ(buffer[static_cast<size_t>(n)], '\0');    // always terminated
    EXPECT_EQ(buffer[static_cast<size_t>(size)], 'X');  // never past the buffer
    if (n <= 0) break;
    pieces.emplace_back(buffer.data(), static_cast<size_t>(n));
  }
  EXPECT_EQ(st.codecState, -1);
  std::fclose(f);
  return pieces;
}

std::string Join(const std::vector<std::string>& pieces) {
  std::string all;
  for (const auto& p : pieces) all += p;
  return all;
}

// ---------------------------------------------------------------------------
// Texts.

std::string RandomBytes(size_t n, uint32_t seed, int alphabet = 256) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& ch : s) ch = static_cast<char>(rng() % static_cast<unsigned>(alphabet));
  return s;
}

// Lines shaped like those of a store file: markers, ids, names, numbers.
std::string StoreLikeText(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  auto u = [&](unsigned m) { return static_cast<unsigned>(rng() % m); };
  std::string s;
  char line[128];
  while (s.size() < n) {
    switch (rng() % 8) {
      case 0:
        s += "ES\n";
        break;
      case 1:
        s += "EE\n";
        break;
      case 2:
        std::snprintf(line, sizeof line, "ENTITY %u %u %08X\n", u(40), u(5000), u(0x10000));
        s += line;
        break;
      case 3:
        std::snprintf(line, sizeof line, "  V %.6f %.6f %.6f\n", (rng() % 100000) / 7.0, (rng() % 1000) / 3.0, 0.0);
        s += line;
        break;
      case 4:
        std::snprintf(line, sizeof line, "  NAME pipe-%u elbow\n", u(30));
        s += line;
        break;
      case 5:
        s += "  SUB 12\n  P 0 0 0\n  P 100 0 0\n";
        break;
      case 6:
        std::snprintf(line, sizeof line, "  LAYER %u CLASS %u\n", u(1549) + 1, u(99) + 1);
        s += line;
        break;
      default:
        s += "NE\n";
        break;
    }
  }
  s.resize(n);
  return s;
}

// A text that drives the adaptive tree deeper than 16 levels before its
// first rebuild: 32 distinct bytes, then copies of window pieces of nine
// lengths whose counts grow by the golden ratio (a Fibonacci ladder above the
// ~300 symbols that keep the count 1), and near the end a few bytes never
// seen before, whose leaves are then the deepest. Each piece is chosen so
// that the text before it holds no copy of the previous piece followed by the
// piece's first byte: every match is exactly one piece long.
std::string DeepTreeText(uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s;
  for (int i = 0; i < 32; ++i) s += static_cast<char>(0x40 + i);
  std::shuffle(s.begin(), s.end(), rng);
  std::vector<size_t> lengths;
  double count = 250;
  for (size_t len = 60; len >= 12; len -= 6, count *= 1.618)
    lengths.insert(lengths.end(), static_cast<size_t>(count) - 1, len);
  std::shuffle(lengths.begin(), lengths.end(), rng);
  std::string forbidden;  // bytes that would lengthen the previous match
  char fresh = 1;
  for (size_t n = 0; n < lengths.size(); ++n) {
    const size_t len = std::min(lengths[n], s.size() - 1);  // the first few are cut
    if (n > lengths.size() * 95 / 100 && n % 40 == 0 && fresh < 0x40) {
      s += fresh++;
      forbidden.clear();
    }
    const size_t window = std::min<size_t>(s.size(), 3900);
    std::string piece;
    do {
      piece = s.substr(s.size() - window + rng() % (window - len), len);
    } while (forbidden.find(piece[0]) != std::string::npos);
    s += piece;
    forbidden.clear();
    if (len == 60) continue;  // the longest match anyway
    // Every earlier copy of the piece within reach; the search ends at the
    // piece itself, the last copy.
    const size_t last = s.size() - len;
    for (size_t at = s.find(piece, last > 4000 ? last - 4000 : 0); at < last; at = s.find(piece, at + 1)) {
      forbidden += s[at + len];
    }
  }
  return s;
}

// Lines that each repeat the one before with a byte or two changed: long
// matches, matches over the whole look-ahead and many strings that agree
// far into the look-ahead.
std::string EditedLinesText(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string line = "  P 100.000000 2500.000000 0.000000 pipe-12 elbow 90";
  std::string s;
  while (s.size() < n) {
    for (int k = static_cast<int>(rng() % 3); k >= 0; --k) {
      line[rng() % line.size()] = static_cast<char>('0' + rng() % 10);
    }
    if (rng() % 50 == 0) line += static_cast<char>('a' + rng() % 26);
    s += line;
    s += '\n';
  }
  s.resize(n);
  return s;
}

// Numbers of a few digits after a common lead, as the value lines of a
// store: short matches among many strings that share their first bytes.
std::string NumberLinesText(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s;
  char line[64];
  while (s.size() < n) {
    const unsigned kind = rng() % 4;
    std::snprintf(line, sizeof line, "%c%u.%u\n", "RIRT"[kind], static_cast<unsigned>(rng() % 100000),
                  static_cast<unsigned>(rng() % 1000));
    s += line;
    if (rng() % 7 == 0) s += "SE\nSS\n";
  }
  s.resize(n);
  return s;
}

struct ExactCase {
  const char* name;
  std::string text;
};

std::vector<ExactCase> ExactCases() {
  std::vector<ExactCase> cases = {
      {"one byte", "A"},
      {"one line", "ES\n"},
      {"leading spaces", "   ES\n"},
      {"only spaces", std::string(200, ' ')},
      // At the end the look-ahead runs past the text into bytes never
      // written (zero): they decide between equally long matches here.
      {"four spaces", "    "},
      {"ends in spaces", "ES\n\na a   "},
      {"spaces then text", std::string(70, ' ') + "ENTITY 1\n" + std::string(5, ' ')},
      {"zero bytes", std::string(300, '\0')},
      {"run of one byte", std::string(100000, 'a')},
      {"short period",
       [] {
         std::string s;
         while (s.size() < 50000) s += "abc";
         return s;
       }()},
      {"period of 61",
       [] {
         std::string p = RandomBytes(61, 7, 26);
         std::string s;
         while (s.size() < 30000) s += p;
         return s;
       }()},
      {"period above the window",
       [] {
         std::string p = RandomBytes(4100, 8, 4);
         return p + p + p;
       }()},
  };
  for (size_t n : {59u, 60u, 61u, 4035u, 4036u, 4096u, 5000u, 70000u}) {
    cases.push_back({"random", RandomBytes(n, static_cast<uint32_t>(n))});
  }
  for (int alphabet : {2, 3, 4, 16}) {
    cases.push_back({"small alphabet", RandomBytes(40000, static_cast<uint32_t>(alphabet) + 100, alphabet)});
  }
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    cases.push_back({"store-like", StoreLikeText(seed * 20000, seed)});
  }
  return cases;
}

class LzhufTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetStoreLayer(); }
  void TearDown() override { ResetStoreLayer(); }
};

// ---------------------------------------------------------------------------

TEST_F(LzhufTest, SmallFileHasContainerLengthSixAndGivesTheLinesBack) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  long lengthOffset = -1;
  ASSERT_EQ(WritePackedContainer(f, &lengthOffset), 0);
  EXPECT_EQ(lengthOffset, 14);
  LzhufState st{};
  PackLine(st, f, "ES\n", 3);
  PackLine(st, f, "EE\n", 3);
  PackLine(st, f, "", 0);
  EXPECT_EQ(st.codecState, -1);
  ASSERT_EQ(WritePackedLength(f, lengthOffset, st.plainLength), 0);
  const Bytes file = LzhufReadAll(f);
  ASSERT_EQ(file.size(), 18u + st.codeSize);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 12), "Packed 1.00\n");
  EXPECT_EQ(Bytes(file.begin() + 12, file.begin() + 18), (Bytes{0x1A, 0x04, 0, 0, 0, 6}));
  EXPECT_EQ(Bytes(file.begin() + 18, file.end()), ReferenceCode("ES\nEE\n"));

  std::rewind(f);
  long readOffset = 0;
  uint32_t plain = 0;
  ASSERT_EQ(ReadPackedContainer(f, &readOffset, &plain), 1);
  EXPECT_EQ(readOffset, 14);
  EXPECT_EQ(plain, 6u);
  LzhufState rd{};
  rd.plainLength = plain;
  char buffer[1024];
  EXPECT_EQ(UnpackDbLine(buffer, sizeof buffer, &rd, f), 3);
  EXPECT_STREQ(buffer, "ES\n");
  EXPECT_EQ(UnpackDbLine(buffer, sizeof buffer, &rd, f), 3);
  EXPECT_STREQ(buffer, "EE\n");
  EXPECT_EQ(UnpackDbLine(buffer, sizeof buffer, &rd, f), 0);
  EXPECT_EQ(rd.codecState, -1);
  EXPECT_EQ(UnpackDbLine(buffer, sizeof buffer, &rd, f), 0);
  std::fclose(f);
}

TEST_F(LzhufTest, ContainerIsOnlyRecognisedByItsMarkAndNeedsTheWholeLength) {
  struct Case {
    const char* name;
    Bytes bytes;
    int expected;
    long position;  // where the stream is left
  };
  const std::string mark = "Packed 1.00\n";
  auto with = [&](Bytes tail) {
    Bytes b(mark.begin(), mark.end());
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  const Case cases[] = {
      {"plain text", {'E', 'S', '\n', 'E', 'E', '\n'}, 0, 0},
      {"mark without its line feed", {'P', 'a', 'c', 'k', 'e', 'd', ' ', '1', '.', '0', '0'}, 0, 0},
      {"empty", {}, 0, 0},
      {"length cut short", with({0x1A, 0x04, 0, 0, 1}), -1, -1},
      {"two bytes after the mark not looked at", with({'x', 'y', 0x01, 0x02, 0x03, 0x04, 0x55}), 1, 18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FILE* f = FileWith(c.bytes);
    ASSERT_NE(f, nullptr);
    long offset = 0;
    uint32_t plain = 0;
    EXPECT_EQ(ReadPackedContainer(f, &offset, &plain), c.expected);
    if (c.position >= 0) {
      EXPECT_EQ(std::ftell(f), c.position);
    }
    if (c.expected == 1) {
      EXPECT_EQ(offset, 14);
      EXPECT_EQ(plain, 0x01020304u);
    }
    std::fclose(f);
  }
}

TEST_F(LzhufTest, CodeIsThatOfThePublishedEncoderAndUnpacksBack) {
  const auto reference = std::make_unique<ReferenceLzhuf>();
  for (const auto& c : ExactCases()) {
    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.text.size()) + " bytes");
    const Bytes expected = reference->Encode(c.text);
    const Bytes code = PackLines(c.text);
    ASSERT_EQ(code, expected);
    ASSERT_EQ(Join(UnpackPieces(code, static_cast<uint32_t>(c.text.size()))), c.text);
  }
}

TEST_F(LzhufTest, CodeDoesNotDependOnWhereTheLinesAreCut) {
  // Long enough to pass the first look-ahead and to code matches and
  // literals; cut once at every position, and into pieces of 1 to 7 bytes.
  const std::string text = "   " + StoreLikeText(700, 42) + std::string(90, 'x') + "\n";
  const Bytes expected = ReferenceCode(text);
  for (size_t cut = 1; cut < text.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    ASSERT_EQ(PackPieces(text, {cut}), expected);
  }
  for (size_t step = 1; step <= 7; ++step) {
    SCOPED_TRACE("pieces of " + std::to_string(step));
    std::vector<size_t> cuts;
    for (size_t at = step; at < text.size(); at += step) cuts.push_back(at);
    ASSERT_EQ(PackPieces(text, cuts), expected);
  }
}

TEST_F(LzhufTest, CodesLongerThanSixteenBitsAreWrittenWhole) {
  // The published encoder keeps a code in a 16-bit register and loses the
  // first bits of a longer one; these texts make longer codes.
  const auto reference = std::make_unique<ReferenceLzhuf>();
  const std::string text = DeepTreeText(5);
  const Bytes expected = reference->Encode(text);
  ASSERT_GT(reference->maxCodeLength(), 16);
  const Bytes code = PackLines(text);
  ASSERT_EQ(code, expected);
  EXPECT_EQ(Join(UnpackPieces(code, static_cast<uint32_t>(text.size()))), text);
}

TEST_F(LzhufTest, RandomLineTextsRoundTrip) {
  std::mt19937 rng(2024);
  for (size_t size : {1000u, 100000u, 3000000u}) {
    SCOPED_TRACE(size);
    std::string text = StoreLikeText(size, static_cast<uint32_t>(size));
    // Some random bytes among the lines, and a line that is not ended.
    for (int i = 0; i < 50; ++i) text[rng() % text.size()] = static_cast<char>(rng() % 256);
    const Bytes code = PackLines(text);
    const auto pieces = UnpackPieces(code, static_cast<uint32_t>(text.size()));
    ASSERT_EQ(Join(pieces), text);
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
      ASSERT_TRUE(pieces[i].back() == '\n' || pieces[i].size() == 1023) << i;
    }
  }
}

TEST_F(LzhufTest, LongLinesComeInPiecesOfTheBufferSize) {
  std::string longLine = RandomBytes(3000, 9, 20);
  for (char& c : longLine) c = static_cast<char>(c + 'a');
  const std::string text = "ES\n" + longLine + "\nEE\n";
  const Bytes code = PackLines(text);
  const auto pieces = UnpackPieces(code, static_cast<uint32_t>(text.size()), 1024);
  ASSERT_EQ(pieces.size(), 5u);
  EXPECT_EQ(pieces[0], "ES\n");
  EXPECT_EQ(pieces[1].size(), 1023u);
  EXPECT_EQ(pieces[2].size(), 1023u);
  EXPECT_EQ(pieces[3].size(), 955u);
  EXPECT_EQ(pieces[4], "EE\n");
  EXPECT_EQ(Join(pieces), text);
  // The smallest useful buffer gives one byte at a time, copies included.
  const auto bytes = UnpackPieces(code, static_cast<uint32_t>(text.size()), 2);
  EXPECT_EQ(bytes.size(), text.size());
  EXPECT_EQ(Join(bytes), text);
}

TEST_F(LzhufTest, LastPieceWithoutLineFeedIsTerminated) {
  for (const std::string text : {"ES\nEE", "E", "ES\nES\nES\nES"}) {
    SCOPED_TRACE(text);
    // UnpackPieces checks that every piece, the last one too, ends in a zero.
    const auto pieces = UnpackPieces(PackLines(text), static_cast<uint32_t>(text.size()));
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(Join(pieces), text);
    EXPECT_NE(pieces.back().back(), '\n');
  }
}

// What unpacking a code gave: the text delivered and whether the unpacker
// stopped at a damaged code.
struct Unpacked {
  std::string text;
  bool damaged = false;
};

Unpacked UnpackUntilDamaged(const Bytes& code, uint32_t plainLength, int size) {
  Unpacked out;
  FILE* f = FileWith(code);
  EXPECT_NE(f, nullptr);
  if (f == nullptr) return out;
  LzhufState st{};
  st.plainLength = plainLength;
  std::vector<char> buffer(static_cast<size_t>(size) + 1, 'X');
  for (;;) {
    const int n = UnpackDbLine(buffer.data(), size, &st, f);
    EXPECT_LT(n, size);
    EXPECT_EQ(buffer[static_cast<size_t>(size)], 'X');  // never past the buffer
    if (n < 0) {
      EXPECT_EQ(buffer[0], '\0');
      EXPECT_EQ(st.codecState, kUnpackDamaged);
      // It stays damaged.
      EXPECT_EQ(UnpackDbLine(buffer.data(), size, &st, f), -1);
      out.damaged = true;
      break;
    }
    EXPECT_EQ(buffer[static_cast<size_t>(n)], '\0');
    if (n == 0) break;
    out.text.append(buffer.data(), static_cast<size_t>(n));
  }
  std::fclose(f);
  return out;
}

// A code that cannot yield the announced length stops the unpacker: at once
// when the length is beyond what the code's size can hold, else where the
// code runs out. Nothing is made up from missing code; a damaged code that
// does not run out gives exactly the announced length.
TEST_F(LzhufTest, ShortCodeIsDamagedAndNeverMadeUp) {
  const std::string text = StoreLikeText(20000, 77);
  const Bytes code = PackLines(text);
  const uint32_t length = static_cast<uint32_t>(text.size());
  std::mt19937 rng(99);
  struct Case {
    const char* name;
    Bytes code;
    uint32_t plainLength;
    bool mustFail;
  };
  std::vector<Case> cases = {
      {"no code", {}, 5000, true},
      {"no code, the longest length", {}, 0xFFFFFFFFu, true},
      {"one byte", Bytes(code.begin(), code.begin() + 1), 5000, true},
      {"half", Bytes(code.begin(), code.begin() + static_cast<long>(code.size() / 2)), length, true},
      {"last bytes cut", Bytes(code.begin(), code.end() - 8), length, true},
      {"longer text announced", code, length + 50000, true},
      {"far longer text announced", code, 0x7FFFFFFFu, true},
      {"all ones", Bytes(4000, 0xFF), 30000, false},
  };
  for (int i = 0; i < 6; ++i) {
    Bytes damaged = code;
    for (int k = 0; k < 20; ++k) damaged[rng() % damaged.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
    cases.push_back({"flipped bytes", damaged, length, false});
    const std::string noise = RandomBytes(3000, static_cast<uint32_t>(i) + 500);
    cases.push_back({"random bytes", Bytes(noise.begin(), noise.end()), 10000, false});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int size : {1024, 7}) {
      const Unpacked out = UnpackUntilDamaged(c.code, c.plainLength, size);
      if (c.mustFail) {
        EXPECT_TRUE(out.damaged);
        // What came before the damage is the text's beginning.
        EXPECT_EQ(out.text, text.substr(0, out.text.size()));
      }
      if (out.damaged) {
        EXPECT_LT(out.text.size(), c.plainLength);
      } else {
        EXPECT_EQ(out.text.size(), c.plainLength);
      }
    }
  }
  // An intact code announced shorter than it is stops at the announced length.
  EXPECT_EQ(Join(UnpackPieces(code, 1234)), text.substr(0, 1234));
}

// The texts that pack the tightest (one byte repeated: every symbol a
// longest match) and the shortest ones still unpack whole.
TEST_F(LzhufTest, ExtremeTextsRoundTrip) {
  for (const std::string& text : {std::string(), std::string("x"), std::string("\n"), std::string(3000000, 'a'),
                                  std::string(1000000, '\0'), StoreLikeText(4000000, 5)}) {
    SCOPED_TRACE(text.size());
    const Bytes code = PackLines(text);
    const Unpacked out = UnpackUntilDamaged(code, static_cast<uint32_t>(text.size()), 1024);
    EXPECT_FALSE(out.damaged);
    EXPECT_EQ(out.text, text);
  }
}

TEST_F(LzhufTest, NothingIsPackedAfterTheEnd) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  LzhufState st{};
  PackLine(st, f, "ES\n", 3);
  PackLine(st, f, "", 0);
  const uint32_t size = st.codeSize;
  PackLine(st, f, "EE\n", 3);
  PackLine(st, f, "", 0);
  EXPECT_EQ(st.codecState, -1);
  EXPECT_EQ(st.codeSize, size);
  EXPECT_EQ(LzhufReadAll(f), ReferenceCode("ES\n"));
  std::fclose(f);

  // An input that ends before its first byte has no code at all.
  f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  LzhufState empty{};
  PackLine(empty, f, "", 0);
  EXPECT_EQ(empty.codecState, -1);
  EXPECT_EQ(empty.codeSize, 0u);
  EXPECT_TRUE(LzhufReadAll(f).empty());
  std::fclose(f);
}

TEST_F(LzhufTest, AFreshStateStartsAFreshCode) {
  // An earlier text, finished or abandoned, changes nothing in the next
  // one.
  const std::string first = StoreLikeText(9000, 3);
  const std::string second = StoreLikeText(9000, 4);
  const Bytes alone = PackLines(second);
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  LzhufState abandoned{};
  PackLine(abandoned, f, first.data(), first.size());
  std::fclose(f);
  EXPECT_EQ(PackLines(second), alone);
  EXPECT_EQ(Join(UnpackPieces(alone, 100)), second.substr(0, 100));
  EXPECT_EQ(Join(UnpackPieces(alone, static_cast<uint32_t>(second.size()))), second);
  EXPECT_EQ(PackLines(second), alone);
}

// Larger texts of the shapes that take the packer's other ways of placing a
// string than a search from the root: a line after the near-copy of itself,
// strings that agree far into the look-ahead, neighbours that share only
// their first bytes, and the code of one call passing its write buffer.
TEST_F(LzhufTest, CodeIsThatOfThePublishedEncoderOnLargerTexts) {
  const auto reference = std::make_unique<ReferenceLzhuf>();
  const ExactCase cases[] = {
      {"edited lines", EditedLinesText(200000, 11)}, {"number lines", NumberLinesText(200000, 12)},
      {"store-like", StoreLikeText(150000, 13)},     {"three letters", RandomBytes(120000, 14, 3)},
      {"random bytes", RandomBytes(90000, 15)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes expected = reference->Encode(c.text);
    ASSERT_EQ(PackLines(c.text), expected);
    ASSERT_EQ(PackPieces(c.text, {}), expected);  // one call
    ASSERT_EQ(Join(UnpackPieces(expected, static_cast<uint32_t>(c.text.size()))), c.text);
  }
}

// Unpacks with UnpackDbBlock in calls of `size` bytes; every call but the
// last gives the whole size.
std::string UnpackBlocks(const Bytes& code, uint32_t plainLength, int size) {
  std::string text;
  FILE* f = FileWith(code);
  EXPECT_NE(f, nullptr);
  if (f == nullptr) return text;
  LzhufState st{};
  st.plainLength = plainLength;
  std::vector<char> buffer(static_cast<size_t>(size) + 1, 'X');
  for (;;) {
    const int n = UnpackDbBlock(buffer.data(), size, &st, f);
    EXPECT_EQ(buffer[static_cast<size_t>(size)], 'X');  // never past the buffer
    if (n <= 0) {
      EXPECT_EQ(n, 0);
      break;
    }
    if (text.size() + static_cast<size_t>(n) < plainLength) {
      EXPECT_EQ(n, size);
    }
    text.append(buffer.data(), static_cast<size_t>(n));
  }
  EXPECT_EQ(st.codecState, -1);
  EXPECT_EQ(UnpackDbBlock(buffer.data(), size, &st, f), 0);
  std::fclose(f);
  return text;
}

// The text comes out of a window of blocks, its code in blocks from the
// stream: any size of call, lines longer than a block and calls of both
// kinds on one text give the same text.
TEST_F(LzhufTest, BlocksGiveTheTextLinesGive) {
  std::string longLine = RandomBytes(150000, 21, 26);
  for (char& c : longLine) c = static_cast<char>(c + 'a');
  const std::string text = StoreLikeText(200000, 22) + "\n" + longLine + "\n" + StoreLikeText(100000, 23);
  const uint32_t length = static_cast<uint32_t>(text.size());
  const Bytes code = PackLines(text);
  ASSERT_GT(code.size(), 64u * 1024u);
  for (int size : {1, 7, 1000, 65535, 65536, 70000, static_cast<int>(length) + 1}) {
    SCOPED_TRACE("blocks of " + std::to_string(size));
    EXPECT_EQ(UnpackBlocks(code, length, size), text);
  }
  for (int size : {1024, 65536, 200000}) {
    SCOPED_TRACE("lines in " + std::to_string(size));
    const auto pieces = UnpackPieces(code, length, size);
    EXPECT_EQ(Join(pieces), text);
    const bool whole = std::find(pieces.begin(), pieces.end(), longLine + "\n") != pieces.end();
    EXPECT_EQ(whole, size > static_cast<int>(longLine.size()) + 1);
  }
  // Lines and blocks in turn.
  FILE* f = FileWith(code);
  ASSERT_NE(f, nullptr);
  LzhufState st{};
  st.plainLength = length;
  std::vector<char> buffer(5001);
  std::string mixed;
  for (int call = 0;; ++call) {
    const int n = call % 3 == 2 ? UnpackDbBlock(buffer.data(), 5000, &st, f)
                                : UnpackDbLine(buffer.data(), call % 3 == 0 ? 1024 : 5001, &st, f);
    ASSERT_GE(n, 0);
    if (n == 0) break;
    mixed.append(buffer.data(), static_cast<size_t>(n));
  }
  std::fclose(f);
  EXPECT_EQ(mixed, text);
}

// A code cut short yields exactly the text of the symbols that lie wholly
// in what is left of it (the published decoder's trace tells where each
// symbol ends), also where the cut falls at or near the end of a block the
// unpacker reads: a call that needs no more than that text gets it, the
// first call that needs more fails, and so do all later ones.
TEST_F(LzhufTest, CodeCutShortYieldsTheTextOfItsWholeSymbols) {
  const std::string text = StoreLikeText(700000, 31);
  const uint32_t length = static_cast<uint32_t>(text.size());
  const Bytes code = PackLines(text);
  ASSERT_GT(code.size(), 2u * 65536u);
  std::vector<ReferenceLzhuf::SymbolEnd> ends;
  ASSERT_EQ(std::make_unique<ReferenceLzhuf>()->Decode(code, length, &ends), text);
  // The pieces UnpackDbLine gives with a buffer of 1024 bytes.
  std::vector<size_t> pieceEnds;
  for (size_t at = 0; at < text.size();) {
    const size_t lineFeed = text.find('\n', at);
    const size_t lineEnd = lineFeed == std::string::npos ? text.size() : lineFeed + 1;
    at = std::min(lineEnd, at + 1023);
    pieceEnds.push_back(at);
  }
  for (size_t kept :
       {3000ul, 65535ul, 65536ul, 65537ul, 65543ul, 65544ul, 131071ul, 131072ul, 131080ul, code.size() - 1}) {
    SCOPED_TRACE("code cut to " + std::to_string(kept) + " bytes");
    size_t whole = 0;  // text of the symbols wholly in the kept bytes
    for (const auto& e : ends) {
      if (e.codeBits > 8 * kept) break;
      whole = e.textBytes;
    }
    ASSERT_LT(whole, text.size());
    const Bytes cut(code.begin(), code.begin() + static_cast<long>(kept));
    for (int size : {4096, 65536}) {
      SCOPED_TRACE("blocks of " + std::to_string(size));
      FILE* f = FileWith(cut);
      ASSERT_NE(f, nullptr);
      LzhufState st{};
      st.plainLength = length;
      std::vector<char> buffer(static_cast<size_t>(size));
      std::string got;
      int n;
      while ((n = UnpackDbBlock(buffer.data(), size, &st, f)) > 0) {
        EXPECT_EQ(n, size);
        got.append(buffer.data(), static_cast<size_t>(n));
      }
      EXPECT_EQ(n, -1);
      EXPECT_EQ(st.codecState, kUnpackDamaged);
      EXPECT_EQ(UnpackDbBlock(buffer.data(), size, &st, f), -1);
      std::fclose(f);
      EXPECT_EQ(got.size(), whole / static_cast<size_t>(size) * static_cast<size_t>(size));
      EXPECT_EQ(got, text.substr(0, got.size()));
    }
    {
      // Up to the end of the whole symbols in blocks, then a byte at a time:
      // exactly that text comes out.
      FILE* f = FileWith(cut);
      ASSERT_NE(f, nullptr);
      LzhufState st{};
      st.plainLength = length;
      char buffer[4096];
      size_t got = 0;
      while (got + sizeof buffer <= whole) {
        ASSERT_EQ(UnpackDbBlock(buffer, sizeof buffer, &st, f), static_cast<int>(sizeof buffer));
        got += sizeof buffer;
      }
      int n;
      while ((n = UnpackDbBlock(buffer, 1, &st, f)) == 1) {
        ASSERT_EQ(buffer[0], text[got]);
        ++got;
      }
      EXPECT_EQ(n, -1);
      EXPECT_EQ(got, whole);
      std::fclose(f);
    }
    size_t linesWhole = 0;
    for (size_t e : pieceEnds) {
      if (e > whole) break;
      linesWhole = e;
    }
    const Unpacked out = UnpackUntilDamaged(cut, length, 1024);
    EXPECT_TRUE(out.damaged);
    EXPECT_EQ(out.text.size(), linesWhole);
    EXPECT_EQ(out.text, text.substr(0, out.text.size()));
  }
}

}  // namespace
