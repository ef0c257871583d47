// The parts of the LZHUF codec that the packer and the unpacker share: the
// adaptive Huffman tree, the fixed position code and the container.
#include <cstring>

#include "store/lzhuf.h"

namespace lzhuf_detail {

namespace {

constexpr uint32_t kMaxFreq = 0x8000;  // the root's count that forces a rebuild

// The position code: 1, 3, 8, 12, 24 and 16 values get codes of 3 to 8 bits,
// assigned in increasing order (a canonical prefix code).
constexpr PositionCodeTables MakePositionTables() {
  PositionCodeTables t{};
  constexpr int kCount[6] = {1, 3, 8, 12, 24, 16};
  unsigned next = 0;  // next code of the current length
  int value = 0;
  for (int i = 0; i < 6; ++i) {
    const int len = 3 + i;
    if (i > 0) next <<= 1;
    for (int k = 0; k < kCount[i]; ++k, ++value, ++next) {
      const unsigned leftAligned = next << (8 - len);
      t.length[value] = static_cast<uint8_t>(len);
      t.code[value] = static_cast<uint8_t>(leftAligned);
      for (unsigned b = 0; b < (1u << (8 - len)); ++b) {
        t.valueOfByte[leftAligned + b] = static_cast<uint8_t>(value);
        t.lengthOfByte[leftAligned + b] = static_cast<uint8_t>(len);
      }
    }
  }
  return t;
}

constexpr PositionCodeTables kMade = MakePositionTables();
static_assert(kMade.code[0] == 0x00 && kMade.length[0] == 3);
static_assert(kMade.code[1] == 0x20 && kMade.code[3] == 0x40 && kMade.length[3] == 4);
static_assert(kMade.code[4] == 0x50 && kMade.code[12] == 0x90 && kMade.length[12] == 6);
static_assert(kMade.code[24] == 0xC0 && kMade.code[47] == 0xEE && kMade.length[47] == 7);
static_assert(kMade.code[48] == 0xF0 && kMade.code[63] == 0xFF && kMade.length[63] == 8);
static_assert(kMade.valueOfByte[0xFF] == 63 && kMade.lengthOfByte[0x1F] == 3);

}  // namespace

// Halves every leaf count (rounding up) and builds the tree anew.
void HuffmanTree::Rebuild() {
  int j = 0;
  for (int i = 0; i < kTreeSize; ++i) {
    if (son[i] >= kTreeSize) {
      freq[j] = (freq[i] + 1) / 2;
      son[j] = son[i];
      ++j;
    }
  }
  // Join pairs of nodes; each new node goes where its count keeps the
  // counts in increasing order (after equal counts).
  for (int i = 0, n = kSymbols; n < kTreeSize; i += 2, ++n) {
    const uint32_t f = freq[i] + freq[i + 1];
    int k = n - 1;
    while (f < freq[k]) --k;
    ++k;
    const size_t moved = static_cast<size_t>(n - k);
    std::memmove(&freq[k + 1], &freq[k], moved * sizeof freq[0]);
    std::memmove(&son[k + 1], &son[k], moved * sizeof son[0]);
    freq[k] = f;
    son[k] = i;
  }
  for (int i = 0; i < kTreeSize; ++i) {
    const int k = son[i];
    prnt[k] = i;
    if (k < kTreeSize) prnt[k + 1] = i;
  }
}

extern const PositionCodeTables kPositionTables = kMade;

void HuffmanTree::Start() {
  for (int i = 0; i < kSymbols; ++i) {
    freq[i] = 1;
    son[i] = i + kTreeSize;
    prnt[i + kTreeSize] = i;
  }
  for (int i = 0, n = kSymbols; n <= kTreeRoot; i += 2, ++n) {
    freq[n] = freq[i] + freq[i + 1];
    son[n] = i;
    prnt[i] = n;
    prnt[i + 1] = n;
  }
  freq[kTreeSize] = 0xFFFF;  // stops the search for a swap partner
  prnt[kTreeRoot] = 0;
}

// Counts one more for `node`, whose count was equal to or below the next
// node's; when it now exceeds it, the node swaps places (and subtrees) with
// the last node of its old count, so that the counts stay in order. Returns
// where the node's subtree is now.
inline int HuffmanTree::CountOneMore(int node) {
  const uint32_t f = ++freq[node];
  int l = node + 1;
  if (f <= freq[l]) return node;
  while (f > freq[++l]) {
  }
  --l;
  freq[node] = freq[l];
  freq[l] = f;

  const int i = son[node];
  prnt[i] = l;
  if (i < kTreeSize) prnt[i + 1] = l;

  const int j = son[l];
  son[l] = i;
  prnt[j] = node;
  if (j < kTreeSize) prnt[j + 1] = node;
  son[node] = j;
  return l;
}

void HuffmanTree::Update(int c) {
  if (freq[kTreeRoot] == kMaxFreq) Rebuild();
  int node = prnt[c + kTreeSize];
  do {
    node = prnt[CountOneMore(node)];
  } while (node != 0);
}

int HuffmanTree::UpdateAlong(int c, const int32_t* path, int count) {
  if (freq[kTreeRoot] == kMaxFreq) {
    Update(c);
    return kTreeRoot;
  }
  // Until a node moves, the path is the chain of parents, known without
  // loading them one after the other. A node moves to a higher index, and
  // the places it moves to only rise going up.
  for (int k = 0; k < count; ++k) {
    int moved = CountOneMore(path[k]);
    if (moved != path[k]) {
      int highest = moved;
      for (int node = prnt[moved]; node != 0; node = prnt[moved]) {
        moved = CountOneMore(node);
        if (moved != node) highest = moved;
      }
      return highest;
    }
  }
  return -1;
}

}  // namespace lzhuf_detail

int WritePackedContainer(FILE* stream, long* lengthOffset) {
  if (stream == nullptr || lengthOffset == nullptr) return -1;
  static const unsigned char kTail[2] = {0x1A, 0x04};
  static const unsigned char kZero[4] = {0, 0, 0, 0};
  if (std::fwrite(kPackedMark, 1, kPackedMarkLength, stream) != kPackedMarkLength) return -1;
  if (std::fwrite(kTail, 1, 2, stream) != 2) return -1;
  const long offset = std::ftell(stream);
  if (offset < 0) return -1;
  if (std::fwrite(kZero, 1, 4, stream) != 4) return -1;
  *lengthOffset = offset;
  return 0;
}

int WritePackedLength(FILE* stream, long lengthOffset, uint32_t plainLength) {
  if (stream == nullptr || lengthOffset < 0) return -1;
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(plainLength >> 24), static_cast<unsigned char>(plainLength >> 16),
      static_cast<unsigned char>(plainLength >> 8), static_cast<unsigned char>(plainLength)};
  if (std::fseek(stream, lengthOffset, SEEK_SET) != 0) return -1;
  if (std::fwrite(bytes, 1, 4, stream) != 4) return -1;
  return 0;
}

int ReadPackedContainer(FILE* stream, long* lengthOffset, uint32_t* plainLength) {
  if (stream == nullptr || lengthOffset == nullptr || plainLength == nullptr) return -1;
  const long start = std::ftell(stream);
  char line[1024];
  if (std::fgets(line, sizeof line, stream) == nullptr || std::strcmp(line, kPackedMark) != 0) {
    std::clearerr(stream);
    if (start >= 0) std::fseek(stream, start, SEEK_SET);
    return 0;
  }
  // The two bytes after the mark are not looked at.
  std::fgetc(stream);
  std::fgetc(stream);
  const long offset = std::ftell(stream);
  unsigned char bytes[4];
  if (offset < 0 || std::fread(bytes, 1, 4, stream) != 4) return -1;
  *lengthOffset = offset;
  *plainLength =
      (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | uint32_t{bytes[3]};
  return 1;
}
