// The LZHUF unpacker, delivering one line at a time.
//
// It runs the LZHUF decoder for plainLength bytes and hands each produced
// byte to the caller's buffer as well; at a line feed or a full buffer it
// returns, and the next call continues where it stopped, inside a copy if
// need be. A code that cannot yield plainLength bytes stops it: before the
// first byte when the length is beyond what a code of its size can hold,
// else at the first symbol that needs a bit behind the code's last byte.
#include "store/lzhuf.h"

#include <cstdio>

using namespace lzhuf_detail;

namespace {

constexpr int kMask = kRingSize - 1;

// Loop variables of the decoder, kept between calls.
int writeIndex;       // r: where the next produced byte enters the ring
uint32_t produced;    // bytes produced so far
int copyFrom;         // ring index of the next byte of a copy in progress
int copyLeft;         // bytes of that copy still to produce
int pastEnd;          // zero bytes read in place of code after its end

// The decoder keeps up to 16 bits pending and fetches a byte once 8 or
// fewer are left, so near the end of the code it reads bytes past the last
// one: those read as zero bits and are counted. The packer pads only the
// last byte, so a whole code never needs one of those bits; a symbol that
// takes one was decoded from code that is not there.
bool TookMissingBits(unsigned pending) { return static_cast<unsigned>(pastEnd) * 8u > pending; }

// Every symbol costs at least one bit and yields at most kLookAhead bytes:
// the most text that `codeBytes` bytes of code can hold.
uint64_t MostPlainBytes(uint64_t codeBytes) {
  return codeBytes * 8u * static_cast<uint64_t>(kLookAhead) + kLookAhead;
}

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

// Bits come in most significant first; a byte is fetched when 8 or fewer
// bits are pending. Bytes past the end of the code read as zero and are
// counted.
struct BitReader {
  FILE* in;
  uint32_t bits;  // pending bits, left-aligned in the low 16 bits
  unsigned count;

  void Fill() {
    if (count <= 8) {
      int c = in != nullptr ? getc_unlocked(in) : EOF;
      if (c == EOF) {
        c = 0;
        ++pastEnd;
      }
      bits |= static_cast<uint32_t>(c) << (8 - count);
      count += 8;
    }
  }
  unsigned Bit() {
    Fill();
    const unsigned b = (bits >> 15) & 1;
    bits = (bits << 1) & 0xFFFF;
    --count;
    return b;
  }
  unsigned Byte() {
    Fill();
    const unsigned b = bits >> 8;
    bits = (bits << 8) & 0xFFFF;
    count -= 8;
    return b;
  }
};

int DecodeSymbol(BitReader& in) {
  int c = son[kTreeRoot];
  while (c < kTreeSize) c = son[c + static_cast<int>(in.Bit())];
  c -= kTreeSize;
  UpdateTree(c);
  return c;
}

int DecodePosition(BitReader& in) {
  // The first byte holds the whole code of the upper six bits and the first
  // bits of the lower six; the rest of these follows.
  unsigned i = in.Byte();
  const unsigned upper = kPositionTables.valueOfByte[i];
  for (int more = kPositionTables.lengthOfByte[i] - 2; more > 0; --more) i = (i << 1) | in.Bit();
  return static_cast<int>((upper << 6) | (i & 0x3F));
}

}  // namespace

namespace {

// Produces up to `limit` bytes into buffer, stopping after a line feed when
// `toLineFeed`; the count, or -1 for a damaged code.
int UnpackBytes(char* buffer, int limit, bool toLineFeed, LzhufState* state, FILE* code) {
  state->linePos = 0;
  if (state->codecState == -1) return 0;
  if (state->codecState == kUnpackDamaged) return -1;
  if (state->codecState == 0) {
    const long codeBytes = RemainingBytes(code);
    if (codeBytes >= 0 && state->plainLength > MostPlainBytes(static_cast<uint64_t>(codeBytes))) {
      state->codecState = kUnpackDamaged;
      return -1;
    }
    StartTree();
    StartRing();
    state->bitBuffer = 0;
    state->bitCount = 0;
    writeIndex = kRingStart;
    produced = 0;
    copyLeft = 0;
    pastEnd = 0;
    state->codecState = 1;
  }

  BitReader in{code, state->bitBuffer & 0xFFFF, state->bitCount};
  int n = 0;
  while (n < limit) {
    uint8_t c;
    if (copyLeft > 0) {
      c = ring[copyFrom];
      copyFrom = (copyFrom + 1) & kMask;
      --copyLeft;
    } else {
      if (produced >= state->plainLength) {
        state->codecState = -1;
        break;
      }
      const int symbol = DecodeSymbol(in);
      if (symbol >= 256) copyFrom = (writeIndex - DecodePosition(in) - 1) & kMask;
      if (TookMissingBits(in.count)) {
        // The code ended before the text: what this call produced is not
        // handed out.
        state->codecState = kUnpackDamaged;
        state->linePos = 0;
        return -1;
      }
      if (symbol < 256) {
        c = static_cast<uint8_t>(symbol);
      } else {
        copyLeft = symbol - 255 + kThreshold;
        c = ring[copyFrom];
        copyFrom = (copyFrom + 1) & kMask;
        --copyLeft;
      }
    }
    ring[writeIndex] = c;
    writeIndex = (writeIndex + 1) & kMask;
    // A copy may reach past the plain length (the last match of a text is
    // found in the look-ahead's zero bytes, or the code is damaged): the
    // text still ends at exactly plainLength bytes.
    if (++produced >= state->plainLength) copyLeft = 0;
    buffer[n++] = static_cast<char>(c);
    if (toLineFeed && c == '\n') break;
  }
  state->bitBuffer = in.bits;
  state->bitCount = static_cast<uint8_t>(in.count);
  state->linePos = n;
  return n;
}

}  // namespace

int UnpackDbLine(char* buffer, int size, LzhufState* state, FILE* code) {
  if (buffer == nullptr || size < 1) return 0;
  buffer[0] = '\0';
  if (state == nullptr) return 0;
  const int n = UnpackBytes(buffer, size - 1, true, state, code);
  // Always terminated, also the last piece of a text that does not end with
  // a line feed; nothing of a damaged code is handed out.
  buffer[n < 0 ? 0 : n] = '\0';
  return n;
}

int UnpackDbBlock(char* buffer, int size, LzhufState* state, FILE* code) {
  if (buffer == nullptr || size < 1 || state == nullptr) return 0;
  return UnpackBytes(buffer, size, false, state, code);
}
