// The LZHUF unpacker.
//
// It runs the LZHUF decoder for plainLength bytes a block at a time: the code
// comes from the stream in large reads and its bits from a 64-bit register,
// and the text goes into a window that keeps the 4 KB before the block (the
// coder's ring, laid out flat) so that copies need no wrapping. The calls
// hand the text out of the window, in lines or in blocks.
//
// A code that cannot yield plainLength bytes stops it: before the first byte
// when the length is beyond what a code of its size can hold, else at the
// first symbol that needs a bit behind the code's last byte. Decoding runs
// ahead of the calls, so such a symbol is only noted; the call that needs the
// text from that symbol on fails, as it would have had it decoded the symbol
// itself, and the calls before it get their text.
#include <cstdio>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "store/lzhuf.h"

using namespace lzhuf_detail;

namespace {

// The window: the 4 KB before the block, the block, and room behind it for
// the longest copy and for copying whole 8-byte words.
constexpr int kHistory = kRingSize;
constexpr int kBlock = 64 * 1024;
constexpr int kBlockEnd = kHistory + kBlock;  // no symbol starts behind this
constexpr int kWindowSize = kBlockEnd + kLookAhead + 8;

// Code read ahead from the stream.
constexpr int kCodeBlock = 64 * 1024;

// The first levels of the Huffman tree as a table: for each value of the
// next kTopBits bits, the nodes a walk down from the root passes (up to
// kTopBits of them); the walk goes on from the last a bit at a time unless
// that is a leaf. The table holds while no node it passes before the last
// gets another subtree: those are nodes near the root, whose counts and so
// indices are high.
constexpr int kTopBits = 4;
struct TopWalk {
  int32_t nodes[kTopBits];
  int depth;
  int last;
};

// Everything the unpacker of one text keeps between calls but the counters
// of its LzhufState. Every member starts zero.
struct UnpackerCore {
  uint8_t window[kWindowSize] = {};
  int writeAt = 0;           // window index of the next byte the decoder produces
  int handAt = 0;            // window index of the next byte to hand out
  uint32_t produced = 0;     // bytes produced so far
  bool damageAhead = false;  // decoding stopped at a symbol made from missing code

  uint8_t codeBytes[kCodeBlock] = {};
  int codeAt = 0;
  int codeEnd = 0;
  bool codeEnded = false;  // the stream has no more

  // The bit register: bitCount bits, left-aligned; any bits behind them are
  // those that follow in the code. Behind the code's end it is filled with
  // zero bytes, which are counted (pastEnd): the packer pads only the last
  // byte, so a whole code never needs one of their bits, and a symbol that
  // takes one was decoded from code that is not there.
  uint64_t bits = 0;
  int bitCount = 0;
  int pastEnd = 0;

  HuffmanTree tree = {};
  TopWalk topWalks[1 << kTopBits] = {};
  int topLowest = 0;  // the lowest node passed on the way; kTreeSize: no table

  void Refill(FILE* code);
  void MakeTopWalks();
  void StartUnpacking();
  void DecodeBlock(uint32_t plainLength, FILE* code);
  template <bool kToLineFeed>
  int HandOut(uint8_t* buffer, int limit, LzhufState* state, FILE* code);
  int LineInWindow(char* buffer, int size, LzhufState* state);
};

}  // namespace

namespace lzhuf_detail {

// The working state as LzhufState knows it. Its parts are defined in this
// file only, where calls into them may be inlined.
struct Unpacker : UnpackerCore {};

void UnpackerDeleter::operator()(Unpacker* unpacker) const noexcept { delete unpacker; }

}  // namespace lzhuf_detail

namespace {

// Every symbol costs at least one bit and yields at most kLookAhead bytes:
// the most text that `codeSize` bytes of code can hold.
uint64_t MostPlainBytes(uint64_t codeSize) { return codeSize * 8u * static_cast<uint64_t>(kLookAhead) + kLookAhead; }

// The bytes from the stream's position to its end; -1 when the stream
// cannot tell (then nothing is checked in advance).
long RemainingBytes(FILE* code) {
  if (code == nullptr) return 0;
  const long position = std::ftell(code);
  if (position < 0 || std::fseek(code, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(code);
  if (std::fseek(code, position, SEEK_SET) != 0 || end < position) return -1;
  return end - position;
}

// The index of the first line feed among the first `count` bytes at `from`,
// -1 when there is none; the bytes up to it are copied to `to` meanwhile,
// and maybe some of those behind it, of the `count`. Lines are short: they
// are copied 16 bytes at a time while looking for the line feed in them.
inline int CopyToLineFeed(uint8_t* to, const uint8_t* from, int count) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  for (; i + 16 <= count; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), bytes);
    const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeeds));
    if (found != 0) return i + __builtin_ctz(static_cast<unsigned>(found));
  }
#endif
  for (; i < count; ++i) {
    to[i] = from[i];
    if (from[i] == '\n') return i;
  }
  return -1;
}

}  // namespace

// Fills the register to at least 56 bits: enough for a whole symbol, whose
// Huffman code has at most 21 bits (a leaf at depth d needs a total count of
// at least Fibonacci(d + 2), and the root's count stays at most 0x8000) and
// whose position has at most 14.
void UnpackerCore::Refill(FILE* code) {
  while (bitCount < 56) {
    if (codeEnd - codeAt >= 8) {
      uint64_t word;
      std::memcpy(&word, codeBytes + codeAt, 8);
      bits |= __builtin_bswap64(word) >> bitCount;
      codeAt += (63 - bitCount) >> 3;
      bitCount |= 56;
      return;
    }
    if (codeAt == codeEnd && !codeEnded) {
      const size_t n = code != nullptr ? std::fread(codeBytes, 1, sizeof codeBytes, code) : 0;
      codeAt = 0;
      codeEnd = static_cast<int>(n);
      codeEnded = n == 0;
      continue;
    }
    uint64_t byte = 0;
    if (codeAt < codeEnd) {
      byte = codeBytes[codeAt++];
    } else {
      ++pastEnd;
    }
    bits |= byte << (56 - bitCount);
    bitCount += 8;
  }
}

void UnpackerCore::MakeTopWalks() {
  topLowest = kTreeRoot;
  for (int value = 0; value < (1 << kTopBits); ++value) {
    TopWalk& walk = topWalks[value];
    int c = tree.son[kTreeRoot];
    int depth = 0;
    int node;
    for (;;) {
      node = c + ((value >> (kTopBits - 1 - depth)) & 1);
      walk.nodes[depth++] = node;
      c = tree.son[node];
      if (c >= kTreeSize || depth == kTopBits) break;
      if (node < topLowest) topLowest = node;
    }
    walk.depth = depth;
    walk.last = node;
  }
}

void UnpackerCore::StartUnpacking() {
  tree.Start();
  topLowest = kTreeSize;
  // Going back from the first byte, the ring holds kRingStart spaces, then
  // zero bytes.
  std::memset(window, 0, kRingSize - kRingStart);
  std::memset(window + (kRingSize - kRingStart), ' ', kRingStart);
  writeAt = handAt = kHistory;
  produced = 0;
  damageAhead = false;
  codeAt = codeEnd = 0;
  codeEnded = false;
  bits = 0;
  bitCount = 0;
  pastEnd = 0;
}

// Decodes symbols into the window until the block is full, the text is
// whole or a symbol takes missing bits.
void UnpackerCore::DecodeBlock(uint32_t plainLength, FILE* code) {
  int at = writeAt;
  uint32_t made = produced;
  // The path from the leaf up to the root, filled from the back.
  constexpr int kPathSize = 32;
  int32_t path[kPathSize];
  while (at < kBlockEnd && made < plainLength) {
    Refill(code);
    if (topLowest == kTreeSize) MakeTopWalks();
    uint64_t b = bits;
    const TopWalk& top = topWalks[b >> (64 - kTopBits)];
    path[kPathSize - 1] = kTreeRoot;
    for (int i = 0; i < kTopBits; ++i) path[kPathSize - 2 - i] = top.nodes[i];
    int k = kPathSize - 1 - top.depth;
    b <<= top.depth;
    int c = tree.son[top.last];
    while (c < kTreeSize) {
      const int node = c + static_cast<int>(b >> 63);
      b <<= 1;
      path[--k] = node;
      c = tree.son[node];
    }
    bitCount -= kPathSize - 1 - k;
    const int symbol = c - kTreeSize;
    if (tree.UpdateAlong(symbol, path + k, kPathSize - k) >= topLowest) topLowest = kTreeSize;
    if (symbol < 256) {
      bits = b;
      if (pastEnd * 8 > bitCount) {
        damageAhead = true;
        break;
      }
      window[at++] = static_cast<uint8_t>(symbol);
      ++made;
      continue;
    }
    // The position: its first byte holds the code of the upper six bits and
    // the first of the lower six; the rest of them follow.
    const unsigned first = static_cast<unsigned>(b >> 56);
    const int taken = kPositionTables.lengthOfByte[first] + 6;
    const int distance = (kPositionTables.valueOfByte[first] << 6) | static_cast<int>((b >> (64 - taken)) & 0x3F);
    bits = b << taken;
    bitCount -= taken;
    if (pastEnd * 8 > bitCount) {
      damageAhead = true;
      break;
    }
    int length = symbol - 255 + kThreshold;
    uint8_t* to = window + at;
    const uint8_t* from = to - distance - 1;
    if (distance >= 7) {
      // Every word read lies wholly before the bytes being written.
      for (int i = 0; i < length; i += 8) std::memcpy(to + i, from + i, 8);
    } else {
      for (int i = 0; i < length; ++i) to[i] = from[i];
    }
    // A copy may reach past the plain length (the last match of a text is
    // found in the look-ahead's zero bytes, or the code is damaged): the text
    // still ends at exactly plainLength bytes.
    if (static_cast<uint32_t>(length) > plainLength - made) length = static_cast<int>(plainLength - made);
    at += length;
    made += static_cast<uint32_t>(length);
  }
  writeAt = at;
  produced = made;
}

// Hands out up to `limit` bytes of a text begun, stopping after a line
// feed when `kToLineFeed`; the count, or -1 for a damaged code.
template <bool kToLineFeed>
int UnpackerCore::HandOut(uint8_t* buffer, int limit, LzhufState* state, FILE* code) {
  int n = 0;
  while (n < limit) {
    if (handAt == writeAt) {
      if (produced >= state->plainLength) {
        state->codecState = -1;
        break;
      }
      if (damageAhead) {
        // The code ended before the text: what this call took is not
        // handed out.
        state->codecState = kUnpackDamaged;
        return -1;
      }
      if (writeAt > kBlockEnd - 1024) {
        // Little room left: the last 4 KB move to the front.
        std::memmove(window, window + writeAt - kHistory, kHistory);
        writeAt = handAt = kHistory;
      }
      DecodeBlock(state->plainLength, code);
      continue;
    }
    int take = writeAt - handAt;
    if (take > limit - n) take = limit - n;
    const uint8_t* from = window + handAt;
    if (!kToLineFeed) {
      std::memcpy(buffer + n, from, static_cast<size_t>(take));
      n += take;
      handAt += take;
      continue;
    }
    const int lineEnd = CopyToLineFeed(buffer + n, from, take);
    if (lineEnd >= 0) take = lineEnd + 1;
    n += take;
    handAt += take;
    if (lineEnd >= 0) break;
  }
  state->linePos = n;
  return n;
}

// A line that lies whole in the window, mostly the case: its length, 0 when
// there is none.
int UnpackerCore::LineInWindow(char* buffer, int size, LzhufState* state) {
  const int count = writeAt - handAt < size - 1 ? writeAt - handAt : size - 1;
  const int lineEnd = CopyToLineFeed(reinterpret_cast<uint8_t*>(buffer), window + handAt, count);
  if (lineEnd < 0) return 0;
  handAt += lineEnd + 1;
  buffer[lineEnd + 1] = '\0';
  state->linePos = lineEnd + 1;
  return lineEnd + 1;
}

bool PrepareLzhufUnpacker(LzhufState* state) {
  if (state == nullptr) return false;
  if (!state->unpacker) state->unpacker.reset(new (std::nothrow) Unpacker);
  return state->unpacker != nullptr;
}

namespace {

// UnpackDbLine (kToLineFeed) and UnpackDbBlock: starts the text at the first
// call, then hands out its bytes.
template <bool kToLineFeed>
int UnpackBytes(uint8_t* buffer, int limit, LzhufState* state, FILE* code) {
  state->linePos = 0;
  if (state->codecState == -1) return 0;
  if (state->codecState == kUnpackDamaged) return -1;
  if (state->codecState == 0) {
    const long codeSize = RemainingBytes(code);
    if (codeSize >= 0 && state->plainLength > MostPlainBytes(static_cast<uint64_t>(codeSize))) {
      state->codecState = kUnpackDamaged;
      return -1;
    }
    if (!PrepareLzhufUnpacker(state)) return -1;
    state->unpacker->StartUnpacking();
    state->codecState = 1;
  } else if (!state->unpacker) {
    return -1;  // the state of a packer
  }
  return state->unpacker->HandOut<kToLineFeed>(buffer, limit, state, code);
}

}  // namespace

int UnpackDbLine(char* buffer, int size, LzhufState* state, FILE* code) {
  if (buffer == nullptr || size < 1) return 0;
  buffer[0] = '\0';
  if (state == nullptr) return 0;
  if (state->codecState == 1 && state->unpacker) {
    // Mostly the line is in the window already.
    const int n = state->unpacker->LineInWindow(buffer, size, state);
    if (n > 0) return n;
  }
  const int n = UnpackBytes<true>(reinterpret_cast<uint8_t*>(buffer), size - 1, state, code);
  // Always terminated, also the last piece of a text that does not end with
  // a line feed; nothing of a damaged code is handed out.
  buffer[n < 0 ? 0 : n] = '\0';
  return n;
}

int UnpackDbBlock(char* buffer, int size, LzhufState* state, FILE* code) {
  if (buffer == nullptr || size < 1 || state == nullptr) return 0;
  return UnpackBytes<false>(reinterpret_cast<uint8_t*>(buffer), size, state, code);
}
