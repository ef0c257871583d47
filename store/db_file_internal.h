#pragma once
// Helpers shared by the source files of the store files; not for other parts.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "store/db_file.h"
#include "store/read_failure.h"

// Lines read since the last generation detection.
extern int32_t DbLineCounter;
// The one packed file open at a time (the codec's tables are process-wide).
extern DbFile* PackedDbFileInUse;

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
void TakeDbLineBytes(DbFile* file, size_t length);

// Writing. WriteDbText is WriteDbLine with the text's length known:
// `length` bytes of `text`, no zero byte among them. While a DbWriteBatch
// of the handle lives, the lines of a plain writer with a block gather
// there; the outermost batch gives them to the stream when it ends
// (FlushDbWrites does it at once). Without a batch every line goes to the
// stream at once, so WriteDbLine and WriteDbText answer as fputs answers;
// inside one they answer 1, and a failed write shows on the stream's error
// flag once the lines were given to it.
int WriteDbTextElsewhere(DbFile* file, const char* text, size_t length);
// A save writes a few short lines per subrecord: the common case, a line
// that fits the block of a plain writer's batch, is done where it is called.
inline int WriteDbText(DbFile* file, const char* text, size_t length) {
  if (text && file && file->mode == 'W' && !file->packed && file->block && file->writeDepth != 0 && file->stream &&
      file->blockEnd + length <= static_cast<size_t>(kDbBlockSize)) {
    CopyDbBytes(file->block + file->blockEnd, text, length);
    file->blockEnd += static_cast<uint32_t>(length);
    return 1;
  }
  return WriteDbTextElsewhere(file, text, length);
}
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

// The forcing of RemapEntityId.
struct EntityIdForcing {
  bool forceMode;
  int32_t mode;
  bool forceModeno;
  int32_t modeno;
};
extern EntityIdForcing IdForcing;

// FindSubrecordKind and FindTypeByName, answered from a memory of earlier
// answers (both tables are constant).
int32_t CachedSubrecordKind(const char* name);
int CachedTypeByName(const char* name);
