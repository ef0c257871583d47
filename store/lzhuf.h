#pragma once
// The LZHUF codec of packed store files: LZSS over a 4 KB ring with adaptive
// Huffman codes for literals and match lengths and a fixed code for the upper
// six bits of match positions. The code is byte for byte that of the LZHUF
// program of 1988 (Okumura, Yoshizaki) for the same text; only the container
// around it differs, and a Huffman code longer than 16 bits (possible once
// the counts grow steep) is written whole, where that program's 16-bit code
// register loses its first bits and the text could not be unpacked.
//
// The store file layer drives it one line at a time. Everything a text's
// packer or unpacker keeps between calls is in that text's state (LzhufState,
// embedded in the handle of the open file, DbFile): the counters in the state
// itself, the ring or text window, the Huffman tree, the match-finder trees
// and the code buffer in a working state it owns, made once per text (by
// PrepareLzhufPacker / PrepareLzhufUnpacker, or else by the first call) and
// freed with the state. Any number of packed texts may thus be read and
// written at the same time, each through its own state. The packer writes the
// code of a call to the stream before it returns; the unpacker reads the code
// in large blocks and decodes ahead of the text it has handed out.
#include <cstdint>
#include <cstdio>
#include <memory>

namespace lzhuf_detail {
struct Packer;
struct Unpacker;
struct PackerDeleter {
  void operator()(Packer* packer) const noexcept;
};
struct UnpackerDeleter {
  void operator()(Unpacker* unpacker) const noexcept;
};
}  // namespace lzhuf_detail

struct LzhufState {
  int32_t codecState;    // 0 not started, 1 and 2 in progress, -1 finished,
                         // kUnpackDamaged (unpacker) the code is damaged
  int32_t linePos;       // packer: next byte of the line to take;
                         // unpacker: bytes delivered by the last call
  int32_t lineLength;    // length of the line being packed
  uint32_t plainLength;  // write: plain bytes given so far; read: announced
  uint32_t codeSize;     // bytes of code written by the packer
  uint8_t bitCount;      // packer: bits pending in bitBuffer
  uint32_t bitBuffer;    // packer: pending bits, left-aligned in the low 16 bits
  // The working state of the text's packer or unpacker (about 130 KB and
  // 145 KB), kept between calls; null until it is made. A state is moved,
  // never copied.
  std::unique_ptr<lzhuf_detail::Packer, lzhuf_detail::PackerDeleter> packer;
  std::unique_ptr<lzhuf_detail::Unpacker, lzhuf_detail::UnpackerDeleter> unpacker;
};

// Makes the working state of the packer or the unpacker of a text ahead of
// its first call, so that its caller learns of a failed allocation at once
// (the first call makes it otherwise, and fails with -1 when it cannot).
// True when the state has it; false when the allocation fails.
bool PrepareLzhufPacker(LzhufState* state);
bool PrepareLzhufUnpacker(LzhufState* state);

// Packs the bytes text[linePos .. lineLength) of one line into `code`. The
// caller sets linePos to 0, lineLength to the line's length and adds that
// length to plainLength before each call. A line with lineLength 0 ends the
// input: the rest of the code and the padded last byte are written and
// codecState becomes -1; later lines are ignored. Returns 0 (-1 for a null
// state or stream, a null text with bytes to take, or a working state that
// cannot be made). Write errors show on the stream.
int PackDbLine(const char* text, LzhufState* state, FILE* code);

// Unpacks the next line of a packed text whose plainLength the caller has set
// (codecState 0 at the first call; the code runs from the stream's position
// to its end): the bytes up to and including the next line feed, at most
// size-1 of them (a longer line comes in pieces), always followed by a zero
// byte. Returns the number of bytes put into the buffer; 0 once plainLength
// bytes have been delivered.
//
// A code that cannot yield plainLength bytes gives -1 (an empty buffer) and
// codecState kUnpackDamaged, and -1 at every later call: at the first call
// when plainLength is beyond what a code of the stream's size can hold
// (every symbol costs at least one bit and yields at most kLookAhead bytes),
// later at the first symbol that needs a bit behind the code's last byte (a
// truncated code; the bytes the decoder reads ahead are not counted until a
// symbol takes their bits). Nothing is ever made up from missing code. A
// first call whose working state cannot be made gives -1 too and leaves
// codecState 0.
int UnpackDbLine(char* buffer, int size, LzhufState* state, FILE* code);
// UnpackDbLine without the lines: up to `size` bytes of the text (fewer only
// at its end), not terminated. Returns the number of bytes, 0 once
// plainLength bytes have been delivered, -1 for a damaged code (the same
// rules as UnpackDbLine; the buffer's content is then undefined). Calls of
// the two may be mixed on one text.
int UnpackDbBlock(char* buffer, int size, LzhufState* state, FILE* code);
// The codecState of an unpacker that met a damaged code.
inline constexpr int32_t kUnpackDamaged = -2;

// The 18-byte container that follows the header line of a packed file:
// "Packed 1.00\n", the bytes 0x1A 0x04, the plain length as 4 bytes, most
// significant first; the code follows directly.
inline constexpr char kPackedMark[] = "Packed 1.00\n";
inline constexpr int kPackedMarkLength = 12;
inline constexpr int kPackedContainerSize = 18;

// Writes the mark, 0x1A 0x04 and a zero length field at the stream's position;
// *lengthOffset gets the file offset of the length field. 0, or -1 when a
// write fails.
int WritePackedContainer(FILE* stream, long* lengthOffset);

// Writes plainLength into the length field at lengthOffset (the stream is
// left after the field). 0, or -1 when the seek or the write fails.
int WritePackedLength(FILE* stream, long lengthOffset, uint32_t plainLength);

// Looks for the container at the stream's position: reads one line (up to
// 1023 bytes); when it is the mark, skips the two bytes after it, stores the
// offset of the length field and the length and answers 1 with the stream at
// the code. A different line answers 0 with the stream back where it was; a
// missing or short length field answers -1.
int ReadPackedContainer(FILE* stream, long* lengthOffset, uint32_t* plainLength);

// Shared by the packer and the unpacker; not for other callers.
namespace lzhuf_detail {

inline constexpr int kRingSize = 4096;                          // N
inline constexpr int kLookAhead = 60;                           // F
inline constexpr int kThreshold = 2;                            // longest literal run
inline constexpr int kSymbols = 256 - kThreshold + kLookAhead;  // 314
inline constexpr int kTreeSize = kSymbols * 2 - 1;              // 627 nodes
inline constexpr int kTreeRoot = kTreeSize - 1;                 // 626
inline constexpr int kRingStart = kRingSize - kLookAhead;       // 4036

// Adaptive Huffman tree: freq[kTreeSize] is a sentinel; son[] holds the
// first of two sibling nodes (leaves as symbol + kTreeSize); prnt[] the
// parent of every node and of every leaf symbol + kTreeSize. A part of the
// packer's and of the unpacker's working state.
struct HuffmanTree {
  uint32_t freq[kTreeSize + 1];
  int32_t prnt[kTreeSize + kSymbols];
  int32_t son[kTreeSize];

  // Tree of all symbols with frequency 1.
  void Start();
  // Counts one occurrence of symbol c and restores the sibling order.
  void Update(int c);
  // The same, given the nodes from c's leaf up to the root (count of them),
  // as a coder that has just walked that path knows them. Returns the
  // highest node that got another subtree (kTreeRoot when the tree was built
  // anew), -1 when the tree kept its shape.
  int UpdateAlong(int c, const int32_t* path, int count);

 private:
  void Rebuild();
  int CountOneMore(int node);
};

// Fixed code of the upper six bits of a position: length (3..8) and code,
// left-aligned in a byte, for each value 0..63; and, for each byte that
// starts a code, the value and the length.
struct PositionCodeTables {
  uint8_t length[64];
  uint8_t code[64];
  uint8_t valueOfByte[256];
  uint8_t lengthOfByte[256];
};
extern const PositionCodeTables kPositionTables;

}  // namespace lzhuf_detail
