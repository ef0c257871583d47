#pragma once
// A plain LZHUF packer and unpacker written after the published description
// of the 1988 algorithm (LZSS over a 4 KB ring with binary search trees, one
// root per first byte, every comparison from the second byte; adaptive
// Huffman codes for literals and match lengths; a fixed code for the upper
// six bits of a match position), on whole texts in memory and without speed
// tricks: the yardstick the store's codec is tested and measured against.
// The one difference from that program: a Huffman code longer than 16 bits
// is written whole, where its 16-bit code register would lose the first bits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ReferenceLzhuf {
 public:
  static constexpr int N = 4096;  // ring size
  static constexpr int F = 60;    // look-ahead
  static constexpr int THRESHOLD = 2;
  static constexpr int NCHAR = 256 - THRESHOLD + F;  // 314 symbols
  static constexpr int T = NCHAR * 2 - 1;            // tree size
  static constexpr int R = T - 1;                    // root

  ReferenceLzhuf();

  // The code of the whole text (empty for an empty text).
  std::vector<uint8_t> Encode(std::string_view text);
  // Where a symbol ended: the text bytes and the code bits up to its end.
  struct SymbolEnd {
    size_t textBytes;
    size_t codeBits;
  };
  // The first plainLength bytes of the text coded in `code`; code bits past
  // its end read as zero. `ends`, when given, gets the end of every symbol.
  std::string Decode(const std::vector<uint8_t>& code, size_t plainLength, std::vector<SymbolEnd>* ends = nullptr);

  // The longest Huffman code the last Encode wrote.
  int maxCodeLength() const { return maxCodeLength_; }

 private:
  void InitTree();
  void InsertNode(int r);
  void DeleteNode(int p);
  void StartHuff();
  void Reconst();
  void Update(int c);
  void PutCode(int length, uint32_t code);
  void EncodeChar(int c);
  void EncodePosition(int c);
  int GetBit();
  int GetByte();
  int DecodeChar();
  int DecodePosition();

  uint8_t textBuf_[N + F - 1];
  int lson_[N + 1];
  int rson_[N + 257];
  int dad_[N + 1];
  int matchPosition_ = 0;
  int matchLength_ = 0;

  unsigned freq_[T + 1];
  int prnt_[T + NCHAR];
  int son_[T];

  // Position code of the upper six bits: length and code (left-aligned in a
  // byte) of each value, and value and length of each leading byte.
  uint8_t pLen_[64];
  uint8_t pCode_[64];
  uint8_t dCode_[256];
  uint8_t dLen_[256];

  std::vector<uint8_t> out_;
  uint32_t putBuf_ = 0;  // pending bits, left-aligned
  int putLen_ = 0;
  int maxCodeLength_ = 0;

  const uint8_t* in_ = nullptr;
  size_t inSize_ = 0;
  size_t inPos_ = 0;
  size_t bitsTaken_ = 0;
  unsigned getBuf_ = 0;  // pending bits, left-aligned in 16 bits
  int getLen_ = 0;
};
