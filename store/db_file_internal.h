#pragma once
// Helpers shared by the source files of the store files; not for other parts.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "store/db_file.h"
#include "store/read_failure.h"

// Lines read since the last generation detection.
extern int32_t DbLineCounter;

inline bool StartsWith(const char* line, const char* prefix) {
  return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

// The status of a reader that met the end of the file: the overlong-line
// status when that is why the reading stopped, the damaged-packed-file status
// when the unpacker stopped at a code that cannot yield the text.
inline DbStatus DbEndOfFileStatus(const DbFile* file, DbStatus otherwise) {
  if (file && file->lineTooLong) return kStReadDbLineTooLong;
  if (file && file->packed && file->codec.codecState == kUnpackDamaged) return kStReadDbPackedDamaged;
  return otherwise;
}

// The end marker of a current-form value line: 1 for "SE", 2 for "NS",
// else 0 (IsDbEndMarker). Asked after every value line of a load: two
// bytes, no string calls, no call at all.
inline int32_t CurrentFormEndMarker(const char* line) {
  if (line[0] == 'S' && line[1] == 'E') return 1;
  return line[0] == 'N' && line[1] == 'S' ? 2 : 0;
}

// Copies n bytes without touching any byte behind them; a line of up to 32
// bytes as two overlapping moves instead of a call.
inline void CopyDbBytes(char* to, const char* from, size_t n) {
  if (n >= 16 && n <= 32) {
    std::memcpy(to, from, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8 && n < 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n > 0 && n < 4) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  } else if (n > 32) {
    std::memcpy(to, from, n);
  }
}

// The handle's block (DbFile::block). EnsureDbBlock allocates it: false
// when that fails. ReleaseDbBlock frees it.
bool EnsureDbBlock(DbFile* file);
void ReleaseDbBlock(DbFile* file);

// Reading. DropDbReadAhead puts a plain stream back to the reading's
// position and empties the block, before the stream itself is read or
// moved: false when the stream cannot be moved back (the block is kept
// then). DbReadPosition: the reading's position in the stream (for a plain
// file the offset of the next line, for a packed one the offset of the
// code read so far); -1 without a stream.
bool DropDbReadAhead(DbFile* file);
long DbReadPosition(const DbFile* file);
// The bytes a stream reader has read ahead in its block and not handed
// out, `*available` of them, for a reader that parses a line in place;
// null when lines do not come out of a block. Behind them the block may be
// read, eight bytes at a time, up to a zero byte (it ends with eight); a
// line taken must end before `available`. TakeDbLineBytes hands out the
// next `length` bytes, a whole line and its line feed, as ReadDbLine
// would have.
const char* DbReadAhead(const DbFile* file, size_t* available);
// The next `length` bytes of the block handed out (a packed file counts
// them as text unpacked).
inline void HandOutDbBytes(DbFile* file, size_t length) {
  file->blockStart += static_cast<uint32_t>(length);
  if (file->packed) file->unpacked += static_cast<uint32_t>(length);
}
inline void TakeDbLineBytes(DbFile* file, size_t length) {
  HandOutDbBytes(file, length);
  ++DbLineCounter;
}

// The offset of the first line feed or carriage return among the n bytes
// at p, or n. Eight bytes at a time; the block has room behind its end for
// the last word (DbFile::block).
inline size_t FindDbLineEnd(const char* p, size_t n) {
  static_assert(std::endian::native == std::endian::little, "the first byte of a word is its lowest");
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  size_t i = 0;
  for (; i < n; i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, p + i, sizeof word);
    const uint64_t lf = word ^ (kOnes * '\n');
    const uint64_t cr = word ^ (kOnes * '\r');
    // The lowest byte found is exact (a borrow only marks bytes above it).
    const uint64_t found = ((lf - kOnes) & ~lf & kHighs) | ((cr - kOnes) & ~cr & kHighs);
    if (found) return std::min(n, i + static_cast<size_t>(__builtin_ctzll(found) >> 3));
  }
  return n;
}

// A whole line that lies in the block, ends with a line feed, holds no
// carriage return and fits the buffer: copied without its line feed, and
// true. Anything else is left to the general way of ReadDbLine.
inline bool TakeDbWholeLine(char* buffer, int size, DbFile* file) {
  if (!file->block) return false;
  const char* start = file->block + file->blockStart;
  const size_t scan = std::min<size_t>(file->blockEnd - file->blockStart, static_cast<size_t>(size - 2));
  const size_t end = FindDbLineEnd(start, scan);
  if (end == scan || start[end] != '\n') return false;
  CopyDbBytes(buffer, start, end);
  buffer[end] = '\0';
  HandOutDbBytes(file, end + 1);
  return true;
}

// ReadDbLine for the readers of the entity grammar, which read most lines
// of a load: its common case, a whole line out of a stream reader's block,
// is done where it is called.
inline int ReadDbLineHere(char* buffer, int size, DbFile* file) {
  if (buffer && size >= 2 && file && !file->lineTooLong && !file->reader && file->stream && file->mode == 'r' &&
      TakeDbWholeLine(buffer, size, file)) {
    ++DbLineCounter;
    return 0;
  }
  return ReadDbLine(buffer, size, file);
}

// Writing. WriteDbText is WriteDbLine with the text's length known:
// `length` bytes of `text`, no zero byte among them. While a DbWriteBatch
// of the handle lives, the lines of a plain writer with a block gather
// there; the outermost batch gives them to the stream when it ends
// (FlushDbWrites does it at once). Without a batch every line goes to the
// stream at once, so WriteDbLine and WriteDbText answer as fputs answers;
// inside one they answer 1, and a failed write shows on the stream's error
// flag once the lines were given to it.
void FlushDbWrites(DbFile* file);
// Inside a batch of a plain writer with a block: the place in the block
// where a line of at most `room` bytes (room <= kDbBlockSize) may be
// written, to be taken with TakeDbWriteSpace; else null, and the line goes
// through WriteDbText.
inline char* DbWriteSpace(DbFile* file, size_t room) {
  if (!file || !file->block || file->writeDepth == 0 || file->mode != 'W' || !file->stream) return nullptr;
  if (file->blockEnd + room > static_cast<size_t>(kDbBlockSize)) FlushDbWrites(file);
  return file->block + file->blockEnd;
}
inline void TakeDbWriteSpace(DbFile* file, size_t length) { file->blockEnd += static_cast<uint32_t>(length); }
// The lines that do not go to the block: those outside a plain writer's
// batch, those longer than the block (after what the block holds) and
// every line of a packed writer.
int WriteDbTextElsewhere(DbFile* file, const char* text, size_t length);
// A save writes a few short lines per subrecord: the common case, a line
// that goes to the block, is done where it is called.
inline int WriteDbText(DbFile* file, const char* text, size_t length) {
  if (text && length <= static_cast<size_t>(kDbBlockSize)) {
    if (char* to = DbWriteSpace(file, length)) {
      CopyDbBytes(to, text, length);
      TakeDbWriteSpace(file, length);
      return 1;
    }
  }
  return WriteDbTextElsewhere(file, text, length);
}
class DbWriteBatch {
 public:
  explicit DbWriteBatch(DbFile* file) : file_(file) {
    if (file_) ++file_->writeDepth;
  }
  ~DbWriteBatch() {
    if (file_ && --file_->writeDepth == 0) FlushDbWrites(file_);
  }
  DbWriteBatch(const DbWriteBatch&) = delete;
  DbWriteBatch& operator=(const DbWriteBatch&) = delete;

 private:
  DbFile* file_;
};

// Skips a nested section whose "NS" has just been read, up to its matching
// "NE". 0, or the end-of-file status of the entity reader.
DbStatus SkipNestedDbSection(DbFile* file);

// The length of the longest prefix of an EUC-JP text of `length` bytes that
// is at most `limit` bytes long and does not cut a character.
size_t EucPrefixLength(const char* text, size_t length, size_t limit);

// Puts the state of each source file back to its start.
void ResetGrammarState();
void ResetValueLineState();
void ResetProgressDots();

// The cursor of the parameter list (a text the caller owns), or null.
extern const char* CommaValueCursor;

// FindSubrecordKind and FindTypeByName, answered from a memory of earlier
// answers (both tables are constant).
int32_t CachedSubrecordKind(const char* name);
int CachedTypeByName(const char* name);
