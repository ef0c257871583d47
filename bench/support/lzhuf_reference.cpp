/*
 * Packs text by LZSS matching over a sliding window followed by adaptive Huffman coding, and
 * unpacks it again. Encode finds matches with binary search trees over the window, writes each
 * literal or match length through the Huffman tree, and adds a position after each match. Decode
 * mirrors those steps without the search trees. Both sides call Update after every symbol, so
 * their Huffman trees change in step. Window, tree and bit buffers are members reset at the start
 * of a run, so one object handles one run at a time.
 */
#include "bench/support/lzhuf_reference.h"

#include <algorithm>
#include <cstring>

ReferenceLzhuf::ReferenceLzhuf() {
  // Upper six bits: codes of 3, 4, 5, 6, 7 and 8 bits for 1, 3, 8, 12, 24
  // and 16 values, in increasing order: 000; 0010-0100; 01010-10001;
  // 100100-101111; 1100000-1110111; 11110000-11111111.
  static const int kFirst[6] = {0x00, 0x02, 0x0A, 0x24, 0x60, 0xF0};
  static const int kCount[6] = {1, 3, 8, 12, 24, 16};
  int value = 0;
  for (int g = 0; g < 6; ++g) {
    const int len = 3 + g;
    for (int k = 0; k < kCount[g]; ++k, ++value) {
      // The decoder looks up a whole byte, so a short code fills every entry that begins with it:
      // value 1 has code 0010, giving 0x20, and fills 0x20 to 0x2F.
      const int code = (kFirst[g] + k) << (8 - len);
      pLen_[value] = static_cast<uint8_t>(len);
      pCode_[value] = static_cast<uint8_t>(code);
      for (int b = 0; b < (1 << (8 - len)); ++b) {
        dCode_[code + b] = static_cast<uint8_t>(value);
        dLen_[code + b] = static_cast<uint8_t>(len);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Match finder.

void ReferenceLzhuf::InitTree() {
  // Index N stands for "no node". The 256 slots above it are roots, one per first byte, and a dad_
  // of N marks a position that is in no tree.
  for (int i = N + 1; i <= N + 256; ++i) rson_[i] = N;
  for (int i = 0; i < N; ++i) dad_[i] = N;
}

void ReferenceLzhuf::InsertNode(int r) {
  int cmp = 1;
  const uint8_t* key = &textBuf_[r];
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
    // The first byte already agrees because it chose the root, so comparing starts at 1.
    int i = 1;
    for (; i < F; ++i) {
      cmp = key[i] - textBuf_[p + i];
      if (cmp != 0) break;
    }
    if (i > THRESHOLD) {
      // Distance back, less one, modulo the window: r = 5 and p = 3 give 1.
      const int c = ((r - p) & (N - 1)) - 1;
      if (i > matchLength_) {
        matchPosition_ = c;
        matchLength_ = i;
        if (i >= F) break;
      }
      // Among equally long matches the nearest wins, since smaller positions get shorter or equal
      // codes.
      if (i == matchLength_ && c < matchPosition_) matchPosition_ = c;
    }
  }
  // Reached only on a match of full length F: the new position takes over the old node's place, as
  // equal strings have no order between them.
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

void ReferenceLzhuf::DeleteNode(int p) {
  if (dad_[p] == N) return;
  int q;
  if (rson_[p] == N) {
    q = lson_[p];
  } else if (lson_[p] == N) {
    q = rson_[p];
  } else {
    // With two children, the replacement is the largest node of the left subtree, which keeps the
    // search order.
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

// ---------------------------------------------------------------------------
// Adaptive Huffman tree.

void ReferenceLzhuf::StartHuff() {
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
  // Sentinel above the root that stops the upward scan in Update.
  freq_[T] = 0xFFFF;
  // Parent 0 ends the climb in Update; position 0 starts as a leaf and is never a parent.
  prnt_[R] = 0;
}

void ReferenceLzhuf::Reconst() {
  int j = 0;
  for (int i = 0; i < T; ++i) {
    if (son_[i] >= T) {
      // Leaves are gathered at the front with halved counts, rounded up so that none becomes zero:
      // 1 stays 1, 5 becomes 3.
      freq_[j] = (freq_[i] + 1) / 2;
      son_[j] = son_[i];
      ++j;
    }
  }
  for (int i = 0, jj = NCHAR; jj < T; i += 2, ++jj) {
    const unsigned f = freq_[i] + freq_[i + 1];
    // Each new parent is inserted where the counts stay in ascending order, which Update relies
    // on.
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

void ReferenceLzhuf::Update(int c) {
  // Counts are halved before the root's count can grow past 0x8000, keeping them below the
  // sentinel.
  if (freq_[R] == 0x8000) Reconst();
  c = prnt_[c + T];
  do {
    const unsigned k = ++freq_[c];
    int l = c + 1;
    // A node that outgrows its neighbour swaps with the last node of smaller count. With counts 3,
    // 3, 3, 5, raising the first to 4 swaps it with the third, giving 3, 3, 4, 5.
    if (k > freq_[l]) {
      while (k > freq_[++l]) {
      }
      --l;
      freq_[c] = freq_[l];
      freq_[l] = k;
      const int i = son_[c];
      prnt_[i] = l;
      // An inner node has two adjacent children to re-parent, a leaf just its one entry.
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

// ---------------------------------------------------------------------------
// Packing.

// `length` bits of `code`, left-aligned in 32 bits.
void ReferenceLzhuf::PutCode(int length, uint32_t code) {
  putBuf_ |= code >> putLen_;
  putLen_ += length;
  while (putLen_ >= 8) {
    out_.push_back(static_cast<uint8_t>(putBuf_ >> 24));
    putBuf_ <<= 8;
    putLen_ -= 8;
  }
}

void ReferenceLzhuf::EncodeChar(int c) {
  uint32_t code = 0;
  int length = 0;
  int k = prnt_[c + T];
  do {
    code >>= 1;
    // The climb runs from leaf to root, so each bit enters at the top and pushes earlier ones
    // down; the bit nearest the root is sent first. An odd position is the second child.
    if (k & 1) code += 0x80000000u;
    ++length;
  } while ((k = prnt_[k]) != R);
  PutCode(length, code);
  maxCodeLength_ = std::max(maxCodeLength_, length);
  Update(c);
}

void ReferenceLzhuf::EncodePosition(int c) {
  const int upper = c >> 6;
  PutCode(pLen_[upper], static_cast<uint32_t>(pCode_[upper]) << 24);
  PutCode(6, static_cast<uint32_t>(c & 0x3F) << 26);
}

std::vector<uint8_t> ReferenceLzhuf::Encode(std::string_view text) {
  out_.clear();
  out_.reserve(text.size() / 2 + 16);
  putBuf_ = 0;
  putLen_ = 0;
  maxCodeLength_ = 0;
  if (text.empty()) return out_;
  size_t in = 0;
  auto next = [&]() { return in < text.size() ? static_cast<int>(static_cast<uint8_t>(text[in++])) : -1; };

  StartHuff();
  InitTree();
  std::memset(textBuf_, 0, sizeof textBuf_);
  int s = 0;
  int r = N - F;
  // Decode fills its window with the same spaces, so matches may reach back before the text
  // begins.
  for (int i = s; i < r; ++i) textBuf_[i] = ' ';
  int len = 0;
  int c = 0;
  for (; len < F && (c = next()) != -1; ++len) textBuf_[r + len] = static_cast<uint8_t>(c);
  for (int i = 1; i <= F; ++i) InsertNode(r - i);
  InsertNode(r);
  do {
    // Near the end of the text a match can run into stale bytes beyond the lookahead, so it is cut
    // to what remains.
    if (matchLength_ > len) matchLength_ = len;
    if (matchLength_ <= THRESHOLD) {
      matchLength_ = 1;
      EncodeChar(textBuf_[r]);
    } else {
      // The shortest match, THRESHOLD + 1, becomes symbol 256, just above the literals.
      EncodeChar(255 - THRESHOLD + matchLength_);
      EncodePosition(matchPosition_);
    }
    const int last = matchLength_;
    int i = 0;
    for (; i < last && (c = next()) != -1; ++i) {
      DeleteNode(s);
      textBuf_[s] = static_cast<uint8_t>(c);
      // The first F - 1 bytes are repeated past the window's end so that InsertNode can compare F
      // bytes without wrapping.
      if (s < F - 1) textBuf_[s + N] = static_cast<uint8_t>(c);
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      InsertNode(r);
    }
    // Once input runs out, the window still advances for the rest of the match while the lookahead
    // shrinks.
    while (i++ < last) {
      DeleteNode(s);
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      if (--len) InsertNode(r);
    }
  } while (len > 0);
  if (putLen_ > 0) PutCode(8 - putLen_, 0);
  return out_;
}

// ---------------------------------------------------------------------------
// Unpacking.

int ReferenceLzhuf::GetBit() {
  while (getLen_ <= 8) {
    // Past the end of the input, zeros are supplied.
    const unsigned i = inPos_ < inSize_ ? in_[inPos_++] : 0;
    getBuf_ |= i << (8 - getLen_);
    getLen_ += 8;
  }
  const unsigned i = getBuf_;
  getBuf_ = (getBuf_ << 1) & 0xFFFF;
  --getLen_;
  ++bitsTaken_;
  return static_cast<int>((i >> 15) & 1);
}

int ReferenceLzhuf::GetByte() {
  while (getLen_ <= 8) {
    const unsigned i = inPos_ < inSize_ ? in_[inPos_++] : 0;
    getBuf_ |= i << (8 - getLen_);
    getLen_ += 8;
  }
  const unsigned i = getBuf_;
  getBuf_ = (getBuf_ << 8) & 0xFFFF;
  getLen_ -= 8;
  bitsTaken_ += 8;
  return static_cast<int>(i >> 8);
}

int ReferenceLzhuf::DecodeChar() {
  int c = son_[R];
  while (c < T) {
    c += GetBit();
    c = son_[c];
  }
  c -= T;
  Update(c);
  return c;
}

int ReferenceLzhuf::DecodePosition() {
  int i = GetByte();
  const int c = dCode_[i] << 6;
  // The byte read held the prefix and 8 minus its length of the low six bits, so length - 2
  // remain: a 3-bit prefix leaves one.
  int j = dLen_[i] - 2;
  while (j--) i = (i << 1) + GetBit();
  return c | (i & 0x3F);
}

std::string ReferenceLzhuf::Decode(const std::vector<uint8_t>& code, size_t plainLength, std::vector<SymbolEnd>* ends) {
  in_ = code.data();
  inSize_ = code.size();
  inPos_ = 0;
  bitsTaken_ = 0;
  getBuf_ = 0;
  getLen_ = 0;
  // The last copy may run past the length; the text is cut there.
  std::string text(plainLength + F, '\0');
  StartHuff();
  std::memset(textBuf_, 0, sizeof textBuf_);
  for (int i = 0; i < N - F; ++i) textBuf_[i] = ' ';
  int r = N - F;
  for (size_t count = 0; count < plainLength;) {
    const int c = DecodeChar();
    if (c < 256) {
      text[count++] = static_cast<char>(c);
      textBuf_[r++] = static_cast<uint8_t>(c);
      r &= N - 1;
    } else {
      const int i = (r - DecodePosition() - 1) & (N - 1);
      const int j = c - 255 + THRESHOLD;
      for (int k = 0; k < j; ++k) {
        // Copying byte by byte lets a match overlap its own output: position 0 repeats the last
        // byte.
        const uint8_t b = textBuf_[(i + k) & (N - 1)];
        text[count++] = static_cast<char>(b);
        textBuf_[r++] = b;
        r &= N - 1;
      }
    }
    if (ends != nullptr) ends->push_back({count < plainLength ? count : plainLength, bitsTaken_});
  }
  text.resize(plainLength);
  return text;
}
