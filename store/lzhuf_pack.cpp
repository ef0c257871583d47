// The LZHUF packer, fed one line at a time.
//
// It runs the LZHUF encoder over the concatenation of all lines it is given;
// where the encoder would read its next input byte and the current line is
// used up, it returns and the next call continues at that point. An empty
// line is the end of the input.
//
// The match finder keeps the binary search trees of the strings in the
// window (one tree per first byte) as LZHUF does, with one addition for
// speed: each node keeps the number of bytes its string shares with its
// parent's, so that a search does not compare again what is already known to
// be equal. The trees, their shapes and so the matches found are exactly those
// of LZHUF. They are not split any further (say by a hash of the second and
// third bytes): among equally long matches a search takes the nearest of
// those on its path, the path depends on the tree shapes, and a deletion in
// a split tree moves other nodes up than in the whole one, so the coded
// positions would differ from LZHUF's, on store text within a few KB.

#include <cstring>

#include "store/lzhuf.h"

using namespace lzhuf_detail;

namespace {

constexpr int N = kRingSize;
constexpr int F = kLookAhead;
constexpr int kMask = N - 1;
constexpr int kNil = N;                 // no node
constexpr int kRoots = 256;             // one tree per first byte
constexpr int kFirstRoot = N + 1;

// Match-finder trees: the nodes are ring indices 0..N-1, kNil stands for no
// node and the roots follow it. A root has only a right subtree.
int32_t lson[N + 1];
int32_t rson[N + 1 + kRoots];
int32_t dad[N + 1];
// Bytes each node's string shares with its parent's (1 below a root: all the
// strings of a tree share their first byte).
uint8_t shared[N + 1];

// Loop variables of the encoder, kept between calls.
int oldest;        // s: the oldest string, overwritten by the next input byte
int current;       // r: the string being coded
int lookAhead;     // len: bytes of look-ahead from `current`
int matchLength;   // result of the last insertion
int matchPosition;
int lastMatchLength;  // bytes the last symbol covered
int bytesTaken;       // bytes of lastMatchLength already replaced by input

// Length of the common prefix of the strings at ring indices a and b, known
// to be at least `from`, at most F.
inline int CommonLength(int a, int b, int from) {
  const uint8_t* x = ring + a;
  const uint8_t* y = ring + b;
  int i = from;
  while (i < F) {
    uint64_t wx;
    uint64_t wy;
    std::memcpy(&wx, x + i, 8);
    std::memcpy(&wy, y + i, 8);
    const uint64_t diff = wx ^ wy;
    if (diff != 0) {
      i += __builtin_ctzll(diff) >> 3;  // little-endian: lowest byte first
      return i < F ? i : F;
    }
    i += 8;
  }
  return F;
}

// lcp(a, c) from x = lcp(a, b) and y = lcp(b, c): the smaller of the two
// when they differ, else at least that much and compared from there.
inline int JoinedLength(int x, int y, int a, int c) {
  if (x != y) return x < y ? x : y;
  return CommonLength(a, c, x);
}

inline bool IsRoot(int node) { return node > N; }

void StartMatchFinder() {
  for (int i = kFirstRoot; i < kFirstRoot + kRoots; ++i) rson[i] = kNil;
  for (int i = 0; i < N; ++i) dad[i] = kNil;
}

// Puts the string at r into its tree and finds the longest match of more
// than kThreshold bytes (matchLength 0 when there is none).
void InsertNode(int r) {
  const uint8_t* key = ring + r;
  int p = kFirstRoot + key[0];
  bool right = true;
  int known = 1;  // bytes shared with the node p
  lson[r] = rson[r] = kNil;
  matchLength = 0;
  for (;;) {
    const int child = right ? rson[p] : lson[p];
    if (child == kNil) {
      if (right) {
        rson[p] = r;
      } else {
        lson[p] = r;
      }
      dad[r] = p;
      shared[r] = static_cast<uint8_t>(known);
      return;
    }
    p = child;
    const int s = shared[p];
    int i;
    // Where the key and p part from their common parent tells the length
    // and the direction without a comparison: a node that agrees with the
    // parent longer than the key does lies on the same side of the key as the
    // parent; one that departs sooner lies on the other side.
    if (s > known) {
      i = known;
    } else if (s < known) {
      i = s;
      right = !right;
    } else {
      i = CommonLength(r, p, known);
      if (i < F) right = key[i] > ring[p + i];
    }
    known = i;
    if (i > kThreshold) {
      const int distance = ((r - p) & kMask) - 1;
      if (i > matchLength) {
        matchPosition = distance;
        matchLength = i;
        if (i >= F) break;
      } else if (i == matchLength && distance < matchPosition) {
        matchPosition = distance;
      }
    }
  }
  // The string at p equals the key over the whole look-ahead: r takes its
  // place in the tree and p leaves it.
  dad[r] = dad[p];
  lson[r] = lson[p];
  rson[r] = rson[p];
  shared[r] = shared[p];
  dad[lson[p]] = r;
  dad[rson[p]] = r;
  if (rson[dad[p]] == p) {
    rson[dad[p]] = r;
  } else {
    lson[dad[p]] = r;
  }
  dad[p] = kNil;
}

// Takes the string at p out of its tree; with two subtrees, the greatest
// string of the left one takes its place.
void DeleteNode(int p) {
  const int parent = dad[p];
  if (parent == kNil) return;
  int q;
  if (rson[p] == kNil || lson[p] == kNil) {
    q = rson[p] == kNil ? lson[p] : rson[p];
    if (q != kNil) {
      shared[q] = static_cast<uint8_t>(
          IsRoot(parent) ? 1 : JoinedLength(shared[q], shared[p], q, parent));
    }
  } else {
    q = lson[p];
    int qp;  // bytes q shares with p
    if (rson[q] != kNil) {
      do {
        q = rson[q];
      } while (rson[q] != kNil);
      const int w = dad[q];
      const int below = lson[q];
      qp = CommonLength(q, p, 1);
      if (below != kNil) shared[below] = static_cast<uint8_t>(JoinedLength(shared[below], shared[q], below, w));
      rson[w] = below;
      dad[below] = w;
      const int left = lson[p];
      shared[left] = static_cast<uint8_t>(JoinedLength(shared[left], qp, left, q));
      lson[q] = left;
      dad[left] = q;
    } else {
      qp = shared[q];
    }
    const int right = rson[p];
    shared[right] = static_cast<uint8_t>(JoinedLength(shared[right], qp, right, q));
    rson[q] = right;
    dad[right] = q;
    shared[q] = static_cast<uint8_t>(IsRoot(parent) ? 1 : JoinedLength(qp, shared[p], q, parent));
  }
  dad[q] = parent;
  if (rson[parent] == p) {
    rson[parent] = q;
  } else {
    lson[parent] = q;
  }
  dad[p] = kNil;
}

// Bits go out most significant first; the state keeps fewer than 8 pending
// bits, left-aligned in the low 16 bits of bitBuffer.
struct BitWriter {
  FILE* out;
  uint64_t bits;   // `count` pending bits, right-aligned
  unsigned count;
  uint32_t written;

  void Put(unsigned n, uint64_t code) {
    bits = (bits << n) | code;
    count += n;
    while (count >= 8) {
      count -= 8;
      putc_unlocked(static_cast<int>((bits >> count) & 0xFF), out);
      ++written;
    }
    bits &= (uint64_t{1} << count) - 1;
  }
};

void EncodeSymbol(BitWriter& w, int c) {
  // From the leaf up to the root: a node at an odd index is the second of
  // its pair and stands for a 1 bit. The root's count is at most 0x8000, so
  // a code is at most 21 bits long (a leaf at depth d needs a total count of
  // at least Fibonacci(d + 2)); the code is written whole whatever its length.
  uint64_t code = 0;
  unsigned length = 0;
  int k = prnt[c + kTreeSize];
  do {
    code |= static_cast<uint64_t>(k & 1) << length;
    ++length;
    k = prnt[k];
  } while (k != kTreeRoot);
  w.Put(length, code);
  UpdateTree(c);
}

void EncodePosition(BitWriter& w, unsigned position) {
  const unsigned upper = position >> 6;
  const unsigned len = kPositionTables.length[upper];
  const unsigned code = kPositionTables.code[upper] >> (8 - len);
  w.Put(len + 6, (code << 6) | (position & 0x3F));
}

}  // namespace

int PackDbLine(const char* text, LzhufState* state, FILE* code) {
  if (state == nullptr || code == nullptr) return -1;
  if (state->codecState == -1) return 0;
  const bool ending = state->lineLength <= 0;
  if (!ending && text == nullptr) return -1;
  const uint8_t* in = reinterpret_cast<const uint8_t*>(text);
  int pos = state->linePos < 0 ? 0 : state->linePos;
  const int end = ending ? 0 : state->lineLength;

  BitWriter w{code, 0, 0, 0};
  bool resume = false;  // continue inside the byte loop

  switch (state->codecState) {
    case 0:
      if (ending) {  // nothing was ever given: no code at all
        state->codecState = -1;
        return 0;
      }
      state->codeSize = 0;
      state->bitCount = 0;
      state->bitBuffer = 0;
      StartTree();
      StartMatchFinder();
      StartRing();
      oldest = 0;
      current = kRingStart;
      lookAhead = 0;
      state->codecState = 1;
      [[fallthrough]];
    case 1:
      while (lookAhead < F) {
        if (pos >= end) {
          if (!ending) {
            state->linePos = pos;
            return 0;
          }
          break;
        }
        ring[current + lookAhead++] = in[pos++];
      }
      if (lookAhead == 0) {  // the input ended before its first byte
        state->linePos = pos;
        state->codecState = -1;
        return 0;
      }
      for (int i = 1; i <= F; ++i) InsertNode(current - i);
      InsertNode(current);
      state->codecState = 2;
      break;
    case 2:
      resume = true;
      w.count = state->bitCount & 7u;
      w.bits = state->bitBuffer >> (16 - w.count);
      break;
    default:
      return -1;
  }

  for (;;) {
    if (!resume) {
      if (matchLength > lookAhead) matchLength = lookAhead;
      if (matchLength <= kThreshold) {
        matchLength = 1;
        EncodeSymbol(w, ring[current]);
      } else {
        EncodeSymbol(w, 255 - kThreshold + matchLength);
        EncodePosition(w, static_cast<unsigned>(matchPosition));
      }
      lastMatchLength = matchLength;
      bytesTaken = 0;
    }
    resume = false;
    while (bytesTaken < lastMatchLength) {
      if (pos >= end) {
        if (ending) break;
        state->linePos = pos;
        state->codeSize += w.written;
        state->bitCount = static_cast<uint8_t>(w.count);
        state->bitBuffer = static_cast<uint32_t>((w.bits << (16 - w.count)) & 0xFFFF);
        return 0;
      }
      const uint8_t c = in[pos++];
      DeleteNode(oldest);
      ring[oldest] = c;
      if (oldest < F - 1) ring[oldest + N] = c;
      oldest = (oldest + 1) & kMask;
      current = (current + 1) & kMask;
      InsertNode(current);
      ++bytesTaken;
    }
    // The input has ended: the strings leave the window without new ones.
    while (bytesTaken++ < lastMatchLength) {
      DeleteNode(oldest);
      oldest = (oldest + 1) & kMask;
      current = (current + 1) & kMask;
      if (--lookAhead) InsertNode(current);
    }
    if (lookAhead <= 0) break;
  }

  if (w.count > 0) w.Put(8 - w.count, 0);  // pad the last byte with zero bits
  state->linePos = pos;
  state->codeSize += w.written;
  state->bitCount = 0;
  state->bitBuffer = 0;
  state->codecState = -1;
  return 0;
}
