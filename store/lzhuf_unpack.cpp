// The LZHUF unpacker, delivering one line at a time.
//
// It runs the LZHUF decoder for plainLength bytes and hands each produced
// byte to the caller's buffer as well; at a line feed or a full buffer it
// returns, and the next call continues where it stopped, inside a copy if
// need be.
#include "store/lzhuf.h"

using namespace lzhuf_detail;

namespace {

constexpr int kMask = kRingSize - 1;

// Loop variables of the decoder, kept between calls.
int writeIndex;       // r: where the next produced byte enters the ring
uint32_t produced;    // bytes produced so far
int copyFrom;         // ring index of the next byte of a copy in progress
int copyLeft;         // bytes of that copy still to produce

// Bits come in most significant first; a byte is fetched when 8 or fewer
// bits are pending, and bytes past the end of the code read as zero.
struct BitReader {
  FILE* in;
  uint32_t bits;  // pending bits, left-aligned in the low 16 bits
  unsigned count;

  void Fill() {
    if (count <= 8) {
      int c = in != nullptr ? getc_unlocked(in) : EOF;
      if (c == EOF) c = 0;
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

int UnpackDbLine(char* buffer, int size, LzhufState* state, FILE* code) {
  if (buffer == nullptr || size < 1) return 0;
  buffer[0] = '\0';
  if (state == nullptr) return 0;
  state->linePos = 0;
  if (state->codecState == -1) return 0;
  if (state->codecState == 0) {
    StartTree();
    StartRing();
    state->bitBuffer = 0;
    state->bitCount = 0;
    writeIndex = kRingStart;
    produced = 0;
    copyLeft = 0;
    state->codecState = 1;
  }

  BitReader in{code, state->bitBuffer & 0xFFFF, state->bitCount};
  const int limit = size - 1;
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
      if (symbol < 256) {
        c = static_cast<uint8_t>(symbol);
      } else {
        copyFrom = (writeIndex - DecodePosition(in) - 1) & kMask;
        copyLeft = symbol - 255 + kThreshold;
        c = ring[copyFrom];
        copyFrom = (copyFrom + 1) & kMask;
        --copyLeft;
      }
    }
    ring[writeIndex] = c;
    writeIndex = (writeIndex + 1) & kMask;
    // A damaged code may announce a copy past the plain length: the text
    // still ends at exactly plainLength bytes.
    if (++produced >= state->plainLength) copyLeft = 0;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  // Always terminated, also the last piece of a text that does not end with
  // a line feed.
  buffer[n] = '\0';
  state->bitBuffer = in.bits;
  state->bitCount = static_cast<uint8_t>(in.count);
  state->linePos = n;
  return n;
}
