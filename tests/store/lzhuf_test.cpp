// The LZHUF codec of packed store files: the code must be byte for byte that
// of the LZHUF program of 1988 for the same text, however the text is cut
// into lines, and the unpacker must give the text back line by line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "store/layer_reset.h"
#include "store/lzhuf.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------
// Reference: a plain LZHUF encoder written after the published description,
// run over the whole text at once (binary trees with one root per first
// byte, every comparison from the second byte). Codes longer than 16 bits
// are written whole.

class ReferenceEncoder {
 public:
  Bytes Encode(const std::string& text) {
    out_.clear();
    pending_ = 0;
    pendingBits_ = 0;
    maxCodeLength_ = 0;
    if (text.empty()) return out_;
    StartHuff();
    for (int i = N + 1; i <= N + 256; ++i) rson_[i] = N;
    for (int i = 0; i < N; ++i) dad_[i] = N;
    std::fill(buf_.begin(), buf_.end(), 0);
    size_t in = 0;
    auto next = [&]() { return in < text.size() ? static_cast<int>(static_cast<uint8_t>(text[in++])) : -1; };

    int s = 0;
    int r = N - F;
    for (int i = s; i < r; ++i) buf_[i] = ' ';
    int len = 0;
    int c = 0;
    for (; len < F && (c = next()) != -1; ++len) buf_[r + len] = static_cast<uint8_t>(c);
    for (int i = 1; i <= F; ++i) InsertNode(r - i);
    InsertNode(r);
    do {
      if (matchLength_ > len) matchLength_ = len;
      if (matchLength_ <= 2) {
        matchLength_ = 1;
        EncodeChar(buf_[r]);
      } else {
        EncodeChar(255 - 2 + matchLength_);
        EncodePosition(matchPosition_);
      }
      const int last = matchLength_;
      int i = 0;
      for (; i < last && (c = next()) != -1; ++i) {
        DeleteNode(s);
        buf_[s] = static_cast<uint8_t>(c);
        if (s < F - 1) buf_[s + N] = static_cast<uint8_t>(c);
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        InsertNode(r);
      }
      while (i++ < last) {
        DeleteNode(s);
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        if (--len) InsertNode(r);
      }
    } while (len > 0);
    if (pendingBits_ > 0) PutBits(8 - pendingBits_, 0);
    return out_;
  }

  int maxCodeLength() const { return maxCodeLength_; }

 private:
  static constexpr int N = 4096, F = 60, NCHAR = 314, T = 627, R = 626;

  void InsertNode(int r) {
    int cmp = 1;
    const uint8_t* key = &buf_[r];
    int p = N + 1 + key[0];
    rson_[r] = lson_[r] = N;
    matchLength_ = 0;
    for (;;) {
      if (cmp >= 0) {
        if (rson_[p] != N) {
          p = rson_[p];
        } else {
          rson_[p] = r;
          dad_[r] = p;
          return;
        }
      } else {
        if (lson_[p] != N) {
          p = lson_[p];
        } else {
          lson_[p] = r;
          dad_[r] = p;
          return;
        }
      }
      int i = 1;
      for (; i < F; ++i) {
        cmp = key[i] - buf_[p + i];
        if (cmp != 0) break;
      }
      if (i > 2) {
        const int c = ((r - p) & (N - 1)) - 1;
        if (i > matchLength_) {
          matchPosition_ = c;
          matchLength_ = i;
          if (i >= F) break;
        }
        if (i == matchLength_ && c < matchPosition_) matchPosition_ = c;
      }
    }
    dad_[r] = dad_[p];
    lson_[r] = lson_[p];
    rson_[r] = rson_[p];
    dad_[lson_[p]] = r;
    dad_[rson_[p]] = r;
    if (rson_[dad_[p]] == p) {
      rson_[dad_[p]] = r;
    } else {
      lson_[dad_[p]] = r;
    }
    dad_[p] = N;
  }

  void DeleteNode(int p) {
    if (dad_[p] == N) return;
    int q;
    if (rson_[p] == N) {
      q = lson_[p];
    } else if (lson_[p] == N) {
      q = rson_[p];
    } else {
      q = lson_[p];
      if (rson_[q] != N) {
        do {
          q = rson_[q];
        } while (rson_[q] != N);
        rson_[dad_[q]] = lson_[q];
        dad_[lson_[q]] = dad_[q];
        lson_[q] = lson_[p];
        dad_[lson_[p]] = q;
      }
      rson_[q] = rson_[p];
      dad_[rson_[p]] = q;
    }
    dad_[q] = dad_[p];
    if (rson_[dad_[p]] == p) {
      rson_[dad_[p]] = q;
    } else {
      lson_[dad_[p]] = q;
    }
    dad_[p] = N;
  }

  void StartHuff() {
    for (int i = 0; i < NCHAR; ++i) {
      freq_[i] = 1;
      son_[i] = i + T;
      prnt_[i + T] = i;
    }
    for (int i = 0, j = NCHAR; j <= R; i += 2, ++j) {
      freq_[j] = freq_[i] + freq_[i + 1];
      son_[j] = i;
      prnt_[i] = prnt_[i + 1] = j;
    }
    freq_[T] = 0xFFFF;
    prnt_[R] = 0;
  }

  void Reconst() {
    int j = 0;
    for (int i = 0; i < T; ++i) {
      if (son_[i] >= T) {
        freq_[j] = (freq_[i] + 1) / 2;
        son_[j] = son_[i];
        ++j;
      }
    }
    for (int i = 0, jj = NCHAR; jj < T; i += 2, ++jj) {
      const unsigned f = freq_[i] + freq_[i + 1];
      int k = jj - 1;
      while (f < freq_[k]) --k;
      ++k;
      for (int m = jj; m > k; --m) {
        freq_[m] = freq_[m - 1];
        son_[m] = son_[m - 1];
      }
      freq_[k] = f;
      son_[k] = i;
    }
    for (int i = 0; i < T; ++i) {
      const int k = son_[i];
      if (k >= T) {
        prnt_[k] = i;
      } else {
        prnt_[k] = prnt_[k + 1] = i;
      }
    }
  }

  void Update(int c) {
    if (freq_[R] == 0x8000) Reconst();
    c = prnt_[c + T];
    do {
      const unsigned k = ++freq_[c];
      int l = c + 1;
      if (k > freq_[l]) {
        while (k > freq_[++l]) {
        }
        --l;
        freq_[c] = freq_[l];
        freq_[l] = k;
        const int i = son_[c];
        prnt_[i] = l;
        if (i < T) prnt_[i + 1] = l;
        const int j = son_[l];
        son_[l] = i;
        prnt_[j] = c;
        if (j < T) prnt_[j + 1] = c;
        son_[c] = j;
        c = l;
      }
    } while ((c = prnt_[c]) != 0);
  }

  void PutBits(int n, uint64_t code) {
    for (int b = n - 1; b >= 0; --b) {
      pending_ = (pending_ << 1) | ((code >> b) & 1);
      if (++pendingBits_ == 8) {
        out_.push_back(static_cast<uint8_t>(pending_));
        pending_ = 0;
        pendingBits_ = 0;
      }
    }
  }

  void EncodeChar(int c) {
    std::vector<int> bits;  // leaf to root
    for (int k = prnt_[c + T]; k != R; k = prnt_[k]) bits.push_back(k & 1);
    maxCodeLength_ = std::max(maxCodeLength_, static_cast<int>(bits.size()));
    for (size_t i = bits.size(); i-- > 0;) PutBits(1, static_cast<uint64_t>(bits[i]));
    Update(c);
  }

  // Upper six bits: codes of 3, 4, 5, 6, 7 and 8 bits for 1, 3, 8, 12, 24
  // and 16 values, in increasing order: 000; 0010-0100; 01010-10001;
  // 100100-101111; 1100000-1110111; 11110000-11111111.
  void EncodePosition(int c) {
    static const int kFirst[6] = {0x00, 0x02, 0x0A, 0x24, 0x60, 0xF0};
    static const int kCount[6] = {1, 3, 8, 12, 24, 16};
    int upper = c >> 6;
    int g = 0;
    while (upper >= kCount[g]) upper -= kCount[g++];
    PutBits(3 + g, static_cast<uint64_t>(kFirst[g] + upper));
    PutBits(6, static_cast<uint64_t>(c & 0x3F));
  }

  std::vector<uint8_t> buf_ = std::vector<uint8_t>(N + F - 1);
  std::vector<int> lson_ = std::vector<int>(N + 1);
  std::vector<int> rson_ = std::vector<int>(N + 257);
  std::vector<int> dad_ = std::vector<int>(N + 1);
  int matchPosition_ = 0;
  int matchLength_ = 0;
  std::vector<unsigned> freq_ = std::vector<unsigned>(T + 1);
  std::vector<int> prnt_ = std::vector<int>(T + NCHAR);
  std::vector<int> son_ = std::vector<int>(T);
  Bytes out_;
  unsigned pending_ = 0;
  int pendingBits_ = 0;
  int maxCodeLength_ = 0;
};

// ---------------------------------------------------------------------------
// Driving the codec as the store file layer does.

Bytes ReadAll(FILE* f) {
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
  Bytes code = ReadAll(f);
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
    EXPECT_EQ(buffer[static_cast<size_t>(n)], '\0');  // always terminated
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
      case 0: s += "ES\n"; break;
      case 1: s += "EE\n"; break;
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
      case 5: s += "  SUB 12\n  P 0 0 0\n  P 100 0 0\n"; break;
      case 6:
        std::snprintf(line, sizeof line, "  LAYER %u CLASS %u\n", u(1549) + 1, u(99) + 1);
        s += line;
        break;
      default: s += "NE\n"; break;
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
  for (size_t len = 60; len >= 12; len -= 6, count *= 1.618) lengths.insert(lengths.end(), static_cast<size_t>(count) - 1, len);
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
      {"short period", [] {
         std::string s;
         while (s.size() < 50000) s += "abc";
         return s;
       }()},
      {"period of 61", [] {
         std::string p = RandomBytes(61, 7, 26);
         std::string s;
         while (s.size() < 30000) s += p;
         return s;
       }()},
      {"period above the window", [] {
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
  const Bytes file = ReadAll(f);
  ASSERT_EQ(file.size(), 18u + st.codeSize);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 12), "Packed 1.00\n");
  EXPECT_EQ(Bytes(file.begin() + 12, file.begin() + 18), (Bytes{0x1A, 0x04, 0, 0, 0, 6}));
  EXPECT_EQ(Bytes(file.begin() + 18, file.end()), ReferenceEncoder().Encode("ES\nEE\n"));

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
  ReferenceEncoder reference;
  for (const auto& c : ExactCases()) {
    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.text.size()) + " bytes");
    const Bytes expected = reference.Encode(c.text);
    const Bytes code = PackLines(c.text);
    ASSERT_EQ(code, expected);
    ASSERT_EQ(Join(UnpackPieces(code, static_cast<uint32_t>(c.text.size()))), c.text);
  }
}

TEST_F(LzhufTest, CodeDoesNotDependOnWhereTheLinesAreCut) {
  // Long enough to pass the first look-ahead and to code matches and
  // literals; cut once at every position, and into pieces of 1 to 7 bytes.
  const std::string text = "   " + StoreLikeText(700, 42) + std::string(90, 'x') + "\n";
  const Bytes expected = ReferenceEncoder().Encode(text);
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
  ReferenceEncoder reference;
  const std::string text = DeepTreeText(5);
  const Bytes expected = reference.Encode(text);
  ASSERT_GT(reference.maxCodeLength(), 16);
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
  EXPECT_EQ(ReadAll(f), ReferenceEncoder().Encode("ES\n"));
  std::fclose(f);

  // An input that ends before its first byte has no code at all.
  f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  LzhufState empty{};
  PackLine(empty, f, "", 0);
  EXPECT_EQ(empty.codecState, -1);
  EXPECT_EQ(empty.codeSize, 0u);
  EXPECT_TRUE(ReadAll(f).empty());
  std::fclose(f);
}

TEST_F(LzhufTest, AFreshStateStartsAFreshCode) {
  // Process-wide tables left by an earlier file, finished or abandoned,
  // change nothing in the next one.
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

}  // namespace
