// The LZHUF packer, fed one line at a time.
//
// It runs the LZHUF encoder over the concatenation of all lines it is given;
// where the encoder would read its next input byte and the current line is
// used up, it returns and the next call continues at that point. An empty
// line is the end of the input.
//
// The match finder keeps the binary search trees of LZHUF (one per first
// byte) node for node, since among equally long matches a search takes the
// nearest of those on its path, and the path depends on the trees' shapes:
// every insertion, deletion and replacement is the one LZHUF makes, so the
// matches and the code are LZHUF's. What is faster is how the places are
// found and the trees kept:
// - Each node keeps the bytes its string shares with its parent's, and the
//   nodes of a tree are threaded in sorted order, each with the bytes it
//   shares with the next one. A search compares a node from where it parts
//   from the key or from its parent, whichever comes first; a deletion
//   derives the new shared lengths from the old ones.
// - Most strings are placed without a search from the root: the string one
//   byte after the one placed last lies, in its tree, between the strings
//   one byte after that one's neighbours (when those share its second byte
//   too), and usually nothing else lies between them. Its match then needs
//   only the shared lengths of its neighbours and a climb up its path.
// - A string equal over all the look-ahead to the one after the last match
//   of that kind is that match's successor, found without a search.

#include <algorithm>
#include <cstring>
#include <new>

#include "store/lzhuf.h"

using namespace lzhuf_detail;

namespace {

constexpr int kRingN = kRingSize;
constexpr int F = kLookAhead;
constexpr int kMask = kRingN - 1;
constexpr int kNil = kRingN;  // no node
constexpr int kRoots = 256;   // one tree per first byte
constexpr int kFirstRoot = kRingN + 1;

struct Match {
  int length;    // 0 when no match is longer than kThreshold
  int position;  // bytes between the match and the string, less one
};

struct Comparison {
  int length;    // common prefix, F when equal over the look-ahead
  bool greater;  // the key is the greater (meaningless when equal)
};

// Code goes into a buffer, written to the stream when full and at the end
// of every call. Bits go out most significant first; between calls the
// state keeps fewer than 8 pending bits, left-aligned in the low 16 bits of
// bitBuffer.
constexpr int kOutSize = 64 * 1024;

struct BitWriter {
  uint8_t* out;  // the packer's buffer of kOutSize + 8 bytes
  FILE* stream;
  uint64_t bits;  // `count` pending bits, right-aligned (higher bits stale)
  unsigned count;
  int used;
  uint32_t written;

  void Put(unsigned n, uint64_t code) {
    bits = (bits << n) | code;
    count += n;
    if (count >= 32) {
      count -= 32;
      const uint32_t word = __builtin_bswap32(static_cast<uint32_t>(bits >> count));
      std::memcpy(out + used, &word, 4);
      used += 4;
      if (used >= kOutSize) Flush();
    }
  }
  // The whole pending bytes into the buffer, the buffer to the stream.
  void Flush() {
    while (count >= 8) {
      count -= 8;
      out[used++] = static_cast<uint8_t>(bits >> count);
    }
    bits &= (uint64_t{1} << count) - 1;
    if (used > 0) {
      std::fwrite(out, 1, static_cast<size_t>(used), stream);
      written += static_cast<uint32_t>(used);
      used = 0;
    }
  }
};

// Everything the packer of one text keeps between calls but the counters of
// its LzhufState. Every member starts zero.
struct PackerCore {
  // The ring, with the first F-1 bytes mirrored behind it for comparisons
  // and a few spare zero bytes so that comparisons may load whole words.
  uint8_t ring[kRingN + F - 1 + 8] = {};

  // Match-finder trees: the nodes are ring indices 0..kRingN-1, kNil stands for
  // no node and the roots follow it. A root has only a right subtree. A
  // node's two children sit side by side (left, right), so that one load
  // fetches both.
  int16_t kids[2 * (kRingN + 1 + kRoots)] = {};
  int16_t dad[kRingN + 1 + kRoots] = {};
  // Bytes each node's string shares with its parent's (1 below a root: all
  // the strings of a tree share their first byte).
  uint8_t shared[kRingN + 1] = {};
  // The nodes of each tree in sorted order: the next and the previous one
  // (kNil at the ends), and the bytes a node shares with the next one.
  int16_t nextNode[kRingN + 1] = {};
  int16_t prevNode[kRingN + 1] = {};
  uint8_t nextShared[kRingN + 1] = {};

  HuffmanTree tree = {};

  // Encoder state, kept between calls.
  int oldest = 0;     // s: the oldest string, overwritten by the next input byte
  int current = 0;    // r: the string placed last
  int lookAhead = 0;  // len: bytes of look-ahead from `current`
  int needed = 0;     // bytes the symbol coded last still takes from the input
  Match result = {};  // the match of `current`
  // The neighbours in sorted order of the string placed last (lastPlaced,
  // -1 when unknown) and the bytes each shares with it; kNil for none.
  int lastPlaced = 0;
  int pred = 0;
  int predLength = 0;
  int succ = 0;
  int succLength = 0;
  // The node the string placed last replaced (equal over all F bytes), or -1.
  int lastFull = 0;

  // The code buffer (BitWriter).
  uint8_t out[kOutSize + 8] = {};

  int16_t& Left(int node) { return kids[2 * node]; }
  int16_t& Right(int node) { return kids[2 * node + 1]; }
  static bool IsRoot(int node) { return node > kRingN; }

  int CommonLength(int a, int b, int from) const;
  int JoinedLength(int x, int y, int a, int c) const;
  Comparison Compare(int r, int z, int from) const;
  void StartMatchFinder();
  void Thread(int r, int a, int la, int b, int lb);
  void Replace(int p, int r);
  Match Search(int r);
  bool PlaceAfterLast(int r);
  Match PlacedMatch(int r);
  void DeleteNode(int p);
  void EncodeSymbol(BitWriter& w, int c);
  void EmitSymbol(BitWriter& w);
  int Pack(const char* text, bool ending, LzhufState* state, FILE* code);
};

}  // namespace

namespace lzhuf_detail {

// The working state as LzhufState knows it. Its parts are defined in this
// file only, where calls into them may be inlined.
struct Packer : PackerCore {};

void PackerDeleter::operator()(Packer* packer) const noexcept { delete packer; }

}  // namespace lzhuf_detail

namespace {

inline uint64_t LoadBigEndian(const uint8_t* at) {
  uint64_t word;
  std::memcpy(&word, at, 8);
  return __builtin_bswap64(word);
}

void EncodePosition(BitWriter& w, unsigned position) {
  const unsigned upper = position >> 6;
  const unsigned len = kPositionTables.length[upper];
  const unsigned code = kPositionTables.code[upper] >> (8 - len);
  w.Put(len + 6, (code << 6) | (position & 0x3F));
}

}  // namespace

// Length of the common prefix of the strings at ring indices a and b, known
// to be at least `from`, at most F.
inline int PackerCore::CommonLength(int a, int b, int from) const {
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

// lcp(a, c) from x = lcp(a, b) and y = lcp(b, c) where a lies between b and
// c in sorted order: the smaller of the two when they differ, else at least
// that much and compared from there.
inline int PackerCore::JoinedLength(int x, int y, int a, int c) const {
  if (x != y) return x < y ? x : y;
  return CommonLength(a, c, x);
}

// The key at r against the string at z, known equal over `from` bytes.
inline Comparison PackerCore::Compare(int r, int z, int from) const {
  for (int i = from;; i += 8) {
    const uint64_t x = LoadBigEndian(ring + r + i);
    const uint64_t y = LoadBigEndian(ring + z + i);
    if (x != y) {
      const int length = i + (__builtin_clzll(x ^ y) >> 3);
      if (length >= F) return {F, false};
      return {length, x > y};
    }
    if (i + 8 >= F) return {F, false};
  }
}

void PackerCore::StartMatchFinder() {
  for (int i = kFirstRoot; i < kFirstRoot + kRoots; ++i) Left(i) = Right(i) = kNil;
  for (int i = 0; i < kRingN; ++i) dad[i] = kNil;
  lastPlaced = -1;
  lastFull = -1;
}

// Threads r into the sorted order between a and b (either may be kNil),
// sharing la bytes with a and lb with b.
inline void PackerCore::Thread(int r, int a, int la, int b, int lb) {
  prevNode[r] = static_cast<int16_t>(a);
  nextNode[r] = static_cast<int16_t>(b);
  nextShared[r] = static_cast<uint8_t>(lb);
  if (a != kNil) {
    nextNode[a] = static_cast<int16_t>(r);
    nextShared[a] = static_cast<uint8_t>(la);
  }
  if (b != kNil) prevNode[b] = static_cast<int16_t>(r);
}

// The string at p equals the one at r over the whole look-ahead: r takes its
// place in the tree and in the order, and p leaves them.
void PackerCore::Replace(int p, int r) {
  dad[r] = dad[p];
  Left(r) = Left(p);
  Right(r) = Right(p);
  shared[r] = shared[p];
  dad[Left(p)] = static_cast<int16_t>(r);
  dad[Right(p)] = static_cast<int16_t>(r);
  const int parent = dad[p];
  if (Right(parent) == p) {
    Right(parent) = static_cast<int16_t>(r);
  } else {
    Left(parent) = static_cast<int16_t>(r);
  }
  dad[p] = kNil;
  const int a = prevNode[p];
  const int b = nextNode[p];
  prevNode[r] = static_cast<int16_t>(a);
  nextNode[r] = static_cast<int16_t>(b);
  nextShared[r] = nextShared[p];
  if (a != kNil) nextNode[a] = static_cast<int16_t>(r);
  if (b != kNil) prevNode[b] = static_cast<int16_t>(r);
}

// Puts the string at r into its tree by a search from the root and returns
// its match, LZHUF's InsertNode: the longest common prefix of more than
// kThreshold bytes with a string on the path, the nearest of equally long
// ones; on a match over the whole look-ahead r replaces that string.
Match PackerCore::Search(int r) {
  Left(r) = Right(r) = kNil;
  if (lastFull >= 0) {
    // After a match over the whole look-ahead, the string after the one
    // matched is the likeliest to match so too. The tree holds at most one
    // string equal to the key, and a search for the key ends at it.
    const int candidate = (lastFull + 1) & kMask;
    lastFull = -1;
    if (dad[candidate] != kNil && CommonLength(r, candidate, 0) >= F) {
      Replace(candidate, r);
      lastFull = candidate;
      lastPlaced = -1;
      return {F, ((r - candidate) & kMask) - 1};
    }
  }
  const uint8_t* key = ring + r;
  int p = kFirstRoot + key[0];
  uint32_t children;  // both children of p
  std::memcpy(&children, &kids[2 * p], 4);
  unsigned right = 1;  // the side of p the key lies on
  int known = 1;       // bytes the key shares with p
  int best = 0;        // (length << 12) | (kRingN - distance - 1) of the match
  int low = kNil;      // the last node passed that is smaller than the key
  int lowLength = 0;
  int high = kNil;
  int highLength = 0;
  for (;;) {
    const int child = static_cast<int16_t>(children >> (16 * right));
    if (child == kNil) {
      kids[2 * p + right] = static_cast<int16_t>(r);
      dad[r] = static_cast<int16_t>(p);
      shared[r] = static_cast<uint8_t>(known);
      Thread(r, low, lowLength, high, highLength);
      break;
    }
    p = child;
    std::memcpy(&children, &kids[2 * p], 4);
    // Compared from where the key or p parts from p's parent, whichever
    // comes first: a node that agrees with the parent longer than the key
    // does differs from the key right where the key departs, one that
    // departs sooner differs at its own departure.
    const int s = shared[p];
    const int from = s < known ? s : known;
    const uint64_t x = LoadBigEndian(key + from);
    const uint64_t y = LoadBigEndian(ring + p + from);
    int i;
    if (x != y) {
      i = from + (__builtin_clzll(x ^ y) >> 3);
      right = x > y;
    } else {
      i = CommonLength(r, p, from + 8);
      right = i < F && key[i] > ring[p + i];
    }
    known = i;
    if (i >= F) {
      Replace(p, r);
      lastFull = p;
      lastPlaced = -1;
      return {F, ((r - p) & kMask) - 1};
    }
    if (right) {
      low = p;
      lowLength = i;
    } else {
      high = p;
      highLength = i;
    }
    const int score = (i << 12) | ((p - r) & kMask);
    best = score > best ? score : best;
  }
  lastPlaced = r;
  pred = low;
  predLength = lowLength;
  succ = high;
  succLength = highLength;
  if ((best >> 12) <= kThreshold) return {0, 0};
  return {best >> 12, kMask - (best & kMask)};
}

// Places the string at r, one byte after the string placed last, without a
// search from the root, where it can: with their first byte gone, that
// string's neighbours a-1 and b-1, when they share its second byte too,
// become a and b in the same order (the order is decided within the look-
// ahead), with the new string between them. Any other string between a and
// b is one whose predecessor in the ring is not in the old tree; those are
// few and stepped over in sorted order. False, with nothing changed, when
// this does not apply or would take long.
bool PackerCore::PlaceAfterLast(int r) {
  constexpr int kMostSteps = 8;
  if (lastPlaced != ((r - 1) & kMask)) return false;
  int a = kNil;
  int la = 0;
  int b = kNil;
  int lb = 0;
  if (pred != kNil && predLength >= 2) {
    a = (pred + 1) & kMask;
    la = predLength - 1;
    if (dad[a] == kNil) a = kNil;  // it left the window or was replaced
  }
  if (succ != kNil && succLength >= 2) {
    b = (succ + 1) & kMask;
    lb = succLength - 1;
    if (dad[b] == kNil) b = kNil;
  }
  if (a == kNil && b == kNil) return false;
  // Move a and b together until they are neighbours. A string between two
  // known bounds shares at least as many bytes with the key as the nearer
  // bound does.
  int steps = 0;
  if (a != kNil) {
    const bool bounded = b != kNil;
    const int from = bounded ? std::min<int>(la, lb) : 1;
    for (;;) {
      const int y = nextNode[a];
      if (y == b || (y == kNil && !bounded)) break;
      if (y == kNil || ++steps > kMostSteps) return false;
      const Comparison c = Compare(r, y, from);
      if (c.length >= F) return false;  // the search replaces y
      if (!c.greater) {
        b = y;
        lb = c.length;
        break;
      }
      a = y;
      la = c.length;
    }
  } else {
    for (;;) {
      const int y = prevNode[b];
      if (y == kNil) break;
      if (++steps > kMostSteps) return false;
      const Comparison c = Compare(r, y, 1);
      if (c.length >= F) return false;
      if (c.greater) {
        a = y;
        la = c.length;
        break;
      }
      b = y;
      lb = c.length;
    }
  }
  // Neighbours a < b (either may be missing): one of the links between them
  // is empty, and a search for the key would end there.
  int parent;
  unsigned side;
  int length;
  if (a != kNil && Right(a) == kNil) {
    parent = a;
    side = 1;
    length = la;
  } else {
    parent = b;
    side = 0;
    length = lb;
  }
  Left(r) = Right(r) = kNil;
  kids[2 * parent + side] = static_cast<int16_t>(r);
  dad[r] = static_cast<int16_t>(parent);
  shared[r] = static_cast<uint8_t>(length);
  Thread(r, a, la, b, lb);
  lastPlaced = r;
  pred = a;
  predLength = la;
  succ = b;
  succLength = lb;
  lastFull = -1;
  return true;
}

// The match of the string at r just placed by PlaceAfterLast. No string
// shares more bytes with r than one of its neighbours; the strings a search
// would have passed are r's ancestors, and on either side of r their shared
// lengths only fall going up, so the climb stops once both sides have
// fallen below the longest.
Match PackerCore::PlacedMatch(int r) {
  const int longest = predLength > succLength ? predLength : succLength;
  if (longest <= kThreshold) return {0, 0};
  bool lowDone = pred == kNil || predLength < longest;
  bool highDone = succ == kNil || succLength < longest;
  int nearest = kRingN;
  int x = r;
  int lx = F;             // bytes the key shares with x
  bool keyRight = false;  // the key lies right of x
  while (!(lowDone && highDone)) {
    const int y = dad[x];
    if (IsRoot(y)) break;
    const bool xRight = Right(y) == x;  // x, and so the key, lie right of y
    // Where x lies between y and the key, the key shares with y the fewer
    // bytes of the two; where the key lies between, at least that many.
    const int ly = keyRight == xRight ? std::min<int>(lx, shared[x]) : JoinedLength(lx, shared[x], r, y);
    if (ly == longest) {
      const int distance = ((r - y) & kMask) - 1;
      nearest = distance < nearest ? distance : nearest;
    } else if (xRight) {
      lowDone = true;
    } else {
      highDone = true;
    }
    x = y;
    lx = ly;
    keyRight = xRight;
  }
  return {longest, nearest};
}

// Takes the string at p out of its tree (LZHUF's DeleteNode); with two
// subtrees, the greatest string of the left one, p's predecessor, takes its
// place. The shared lengths of the nodes that get a new parent follow from
// the old ones: where the old parent lies between a node and its new parent
// in sorted order, the smaller of the two lengths; else at least that, and
// compared from there when both are equal.
void PackerCore::DeleteNode(int p) {
  const int parent = dad[p];
  if (parent == kNil) return;
  const bool onRight = Right(parent) == p;
  const int before = prevNode[p];
  const int after = nextNode[p];
  int q;
  if (Right(p) == kNil || Left(p) == kNil) {
    const bool fromRight = Right(p) != kNil;
    q = fromRight ? Right(p) : Left(p);
    if (q != kNil) {
      int length;
      if (IsRoot(parent)) {
        length = 1;
      } else if (fromRight == onRight) {
        length = std::min<int>(shared[q], shared[p]);
      } else {
        length = JoinedLength(shared[q], shared[p], q, parent);
      }
      shared[q] = static_cast<uint8_t>(length);
    }
  } else {
    const int left = Left(p);
    q = before;
    const int qp = nextShared[q];  // bytes q shares with p
    if (q != left) {
      // q leaves the bottom of left's right spine; its left subtree takes
      // its place there.
      const int w = dad[q];
      const int below = Left(q);
      if (below != kNil) shared[below] = static_cast<uint8_t>(JoinedLength(shared[below], shared[q], below, w));
      Right(w) = static_cast<int16_t>(below);
      dad[below] = static_cast<int16_t>(w);
      // left < q < p: left shares with p the fewer bytes of those it shares
      // with q and q with p.
      const int sl = shared[left];
      shared[left] = static_cast<uint8_t>(sl < qp ? sl : CommonLength(left, q, sl));
      Left(q) = static_cast<int16_t>(left);
      dad[left] = static_cast<int16_t>(q);
    }
    const int right = Right(p);
    shared[right] = static_cast<uint8_t>(std::min<int>(shared[right], qp));
    Right(q) = static_cast<int16_t>(right);
    dad[right] = static_cast<int16_t>(q);
    int length;
    if (IsRoot(parent)) {
      length = 1;
    } else if (!onRight) {
      length = std::min<int>(qp, shared[p]);
    } else {
      length = JoinedLength(qp, shared[p], q, parent);
    }
    shared[q] = static_cast<uint8_t>(length);
  }
  dad[q] = static_cast<int16_t>(parent);
  if (onRight) {
    Right(parent) = static_cast<int16_t>(q);
  } else {
    Left(parent) = static_cast<int16_t>(q);
  }
  dad[p] = kNil;
  if (before != kNil) {
    nextNode[before] = static_cast<int16_t>(after);
    nextShared[before] = static_cast<uint8_t>(std::min<int>(nextShared[before], nextShared[p]));
  }
  if (after != kNil) prevNode[after] = static_cast<int16_t>(before);
}

void PackerCore::EncodeSymbol(BitWriter& w, int c) {
  // From the leaf up to the root: a node at an odd index is the second of
  // its pair and stands for a 1 bit. The root's count is at most 0x8000, so
  // a code is at most 21 bits long (a leaf at depth d needs a total count of
  // at least Fibonacci(d + 2)); the code is written whole whatever its length.
  int32_t path[32];
  uint64_t code = 0;
  unsigned length = 0;
  int k = tree.prnt[c + kTreeSize];
  do {
    path[length] = k;
    code |= static_cast<uint64_t>(k & 1) << length;
    ++length;
    k = tree.prnt[k];
  } while (k != kTreeRoot);
  path[length] = kTreeRoot;
  w.Put(length, code);
  tree.UpdateAlong(c, path, static_cast<int>(length) + 1);
}

// Codes the symbol at `current` from its match; `needed` becomes the bytes
// it covers.
void PackerCore::EmitSymbol(BitWriter& w) {
  int length = result.length > lookAhead ? lookAhead : result.length;
  if (length <= kThreshold) {
    length = 1;
    EncodeSymbol(w, ring[current]);
  } else {
    EncodeSymbol(w, 255 - kThreshold + length);
    EncodePosition(w, static_cast<unsigned>(result.position));
  }
  needed = length;
}

// PackDbLine once the text has begun (or begins now) and the packer is made.
int PackerCore::Pack(const char* text, bool ending, LzhufState* state, FILE* code) {
  const uint8_t* in = reinterpret_cast<const uint8_t*>(text);
  int pos = state->linePos < 0 ? 0 : state->linePos;
  const int end = ending ? 0 : state->lineLength;

  BitWriter w{out, code, 0, 0, 0, 0};

  switch (state->codecState) {
    case 0:
      state->codeSize = 0;
      state->bitCount = 0;
      state->bitBuffer = 0;
      tree.Start();
      StartMatchFinder();
      // The ring: kRingStart spaces, the rest (and the mirror) zero.
      std::memset(ring, 0, sizeof ring);
      std::memset(ring, ' ', kRingStart);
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
      for (int i = 1; i <= F; ++i) Search(current - i);
      result = Search(current);
      EmitSymbol(w);
      state->codecState = 2;
      break;
    case 2:
      w.count = state->bitCount & 7u;
      w.bits = state->bitBuffer >> (16 - w.count);
      break;
    default:
      return -1;
  }

  while (pos < end) {
    // The oldest string leaves, the next input byte enters the ring.
    const uint8_t c = in[pos++];
    DeleteNode(oldest);
    ring[oldest] = c;
    if (oldest < F - 1) ring[oldest + kRingN] = c;
    oldest = (oldest + 1) & kMask;
    current = (current + 1) & kMask;
    if (--needed > 0) {
      // Inside the symbol: only the tree needs the string.
      if (!PlaceAfterLast(current)) Search(current);
    } else {
      result = PlaceAfterLast(current) ? PlacedMatch(current) : Search(current);
      EmitSymbol(w);
    }
  }
  if (ending) {
    // The input has ended: the strings leave the window without new ones.
    for (;;) {
      while (needed > 0) {
        DeleteNode(oldest);
        oldest = (oldest + 1) & kMask;
        current = (current + 1) & kMask;
        if (--lookAhead) result = Search(current);
        --needed;
      }
      if (lookAhead <= 0) break;
      EmitSymbol(w);
    }
    if (w.count % 8 != 0) w.Put(8 - w.count % 8, 0);  // pad the last byte with zero bits
    w.Flush();
    state->linePos = pos;
    state->codeSize += w.written;
    state->bitCount = 0;
    state->bitBuffer = 0;
    state->codecState = -1;
    return 0;
  }
  w.Flush();
  state->linePos = pos;
  state->codeSize += w.written;
  state->bitCount = static_cast<uint8_t>(w.count);
  state->bitBuffer = static_cast<uint32_t>((w.bits << (16 - w.count)) & 0xFFFF);
  return 0;
}

bool PrepareLzhufPacker(LzhufState* state) {
  if (state == nullptr) return false;
  if (!state->packer) state->packer.reset(new (std::nothrow) Packer);
  return state->packer != nullptr;
}

int PackDbLine(const char* text, LzhufState* state, FILE* code) {
  if (state == nullptr || code == nullptr) return -1;
  if (state->codecState == -1) return 0;
  const bool ending = state->lineLength <= 0;
  if (!ending && text == nullptr) return -1;
  if (state->codecState == 0 && ending) {  // nothing was ever given: no code at all
    state->codecState = -1;
    return 0;
  }
  if (state->codecState == 0 ? !PrepareLzhufPacker(state) : !state->packer) return -1;
  return state->packer->Pack(text, ending, state, code);
}
