// Reading store files line by line: the one path of every reader.
//
// A file on a stream is read in blocks (its bytes, or the text the unpacker
// gives for a packed file) and the lines are handed out of the block: a
// line costs a search for its line feed and one copy. The readers see what
// reading the stream line by line gave: the same pieces of an overlong
// line, the last line without its line feed, the same end.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/line_file.h"
#include "store/db_file.h"
#include "store/db_file_internal.h"
#include "store/read_failure.h"

bool DropDbReadAhead(DbFile* file) {
  const uint32_t ahead = file->blockEnd - file->blockStart;
  if (ahead > 0 && !file->packed) {
    if (!file->stream || std::fseek(file->stream, -static_cast<long>(ahead), SEEK_CUR) != 0) return false;
  }
  file->blockStart = file->blockEnd = 0;
  return true;
}

const char* DbReadAhead(const DbFile* file, size_t* available) {
  if (!file || !file->block || file->reader || !file->stream || file->mode != 'r' || file->lineTooLong) return nullptr;
  *available = file->blockEnd - file->blockStart;
  return file->block + file->blockStart;
}

long DbReadPosition(const DbFile* file) {
  if (!file || !file->stream) return -1;
  const long position = std::ftell(file->stream);
  if (position < 0 || file->packed) return position;
  return position - static_cast<long>(file->blockEnd - file->blockStart);
}

namespace {

// Moves the bytes not yet handed out to the front of the block and reads
// more behind them: the count that came, 0 at the end of the text, -1 when
// the text cannot be read (a damaged packed code, a read error).
int FillBlock(DbFile* file) {
  const uint32_t left = file->blockEnd - file->blockStart;
  if (left > 0 && file->blockStart > 0) std::memmove(file->block, file->block + file->blockStart, left);
  file->blockStart = 0;
  file->blockEnd = left;
  char* to = file->block + left;
  const int room = kDbBlockSize - static_cast<int>(left);
  if (file->packed) {
    const bool damagedBefore = file->codec.codecState == kUnpackDamaged;
    const int n = UnpackDbBlock(to, room, &file->codec, file->stream);
    if (n < 0) {
      if (!damagedBefore) {
        // The readers see the end of the file and ask DbEndOfFileStatus,
        // which answers the damaged status.
        char reason[160];
        std::snprintf(reason, sizeof reason,
                      "the packed file is damaged: its code cannot yield the %lu bytes of text it announces (%lu read)",
                      static_cast<unsigned long>(file->codec.plainLength), static_cast<unsigned long>(file->unpacked));
        NoteDbReadFailure(reason, nullptr);
      }
      return -1;
    }
    file->blockEnd += static_cast<uint32_t>(n);
    return n;
  }
  const size_t n = std::fread(to, 1, static_cast<size_t>(room), file->stream);
  if (n == 0 && std::ferror(file->stream)) return -1;
  file->blockEnd += static_cast<uint32_t>(n);
  return static_cast<int>(n);
}

// The next piece of a line: the bytes up to and including the next line
// feed, at most size-1 of them (a longer line comes in pieces), then a
// zero byte. Its length, 0 at the end of the text, -1 when the text cannot
// be read; the buffer is left as it was then.
int NextPiece(char* buffer, int size, DbFile* file) {
  const size_t limit = static_cast<size_t>(size - 1);
  for (;;) {
    const char* start = file->block + file->blockStart;
    const size_t available = file->blockEnd - file->blockStart;
    const void* eol = std::memchr(start, '\n', std::min(available, limit));
    size_t n = 0;
    if (eol) {
      n = static_cast<size_t>(static_cast<const char*>(eol) - start) + 1;
    } else if (available >= limit) {
      n = limit;
    } else {
      const int got = FillBlock(file);
      if (got < 0) return -1;
      if (got > 0) continue;
      // The end of the text: the last line without its line feed.
      if (available == 0) return 0;
      n = available;
      start = file->block + file->blockStart;
    }
    std::memcpy(buffer, start, n);
    buffer[n] = '\0';
    HandOutDbBytes(file, n);
    return static_cast<int>(n);
  }
}

// A piece from a stream reader: its length, 0 at the end, -1 when the text
// cannot be read. An unpacked text's end leaves an empty buffer.
int StreamPiece(char* buffer, int size, DbFile* file) {
  if (!EnsureDbBlock(file)) return -1;
  const int n = NextPiece(buffer, size, file);
  if (n <= 0 && file->packed) buffer[0] = '\0';
  return n;
}

// Whether the text goes on after the bytes handed out.
bool MoreText(DbFile* file) {
  if (file->packed) return file->unpacked < file->codec.plainLength;
  return file->blockStart < file->blockEnd || FillBlock(file) > 0;
}

}  // namespace

char* ReadDbRawLine(char* buffer, int size, DbFile* file) {
  if (!buffer || size < 2 || !file || file->lineTooLong) return nullptr;
  if (file->reader) {
    if (file->mode != 'r' || file->packed) return nullptr;
    std::string line;
    if (!file->reader->ReadLine(line)) return nullptr;
    if (line.size() >= static_cast<size_t>(size)) {
      // Cutting it would pass a piece of a line off as a whole line.
      file->lineTooLong = 1;
      return nullptr;
    }
    std::memcpy(buffer, line.data(), line.size());
    buffer[line.size()] = '\0';
    return buffer;
  }
  if (!file->stream || file->mode != 'r') return nullptr;
  return StreamPiece(buffer, size, file) > 0 ? buffer : nullptr;
}

int ReadDbLine(char* buffer, int size, DbFile* file) {
  if (!buffer || size < 2 || !file || file->lineTooLong) return -1;
  size_t length = 0;
  if (file->reader) {
    if (!ReadDbRawLine(buffer, size, file)) return -1;
    length = std::strlen(buffer);
  } else {
    if (!file->stream || file->mode != 'r') return -1;
    if (TakeDbWholeLine(buffer, size, file)) {
      ++DbLineCounter;
      return 0;
    }
    const int n = StreamPiece(buffer, size, file);
    if (n <= 0) return -1;
    length = static_cast<size_t>(n);
    // A piece that filled the buffer without its line feed, with more text
    // behind it: the line does not fit. (A piece with a zero byte in it is
    // measured up to that byte, as it always was.)
    if (length == static_cast<size_t>(size - 1) && buffer[length - 1] != '\n' && std::strlen(buffer) == length &&
        MoreText(file)) {
      file->lineTooLong = 1;
      buffer[0] = '\0';
      return -1;
    }
  }
  ++DbLineCounter;
  // The line ends at its first CR or LF.
  if (length > 0 && buffer[length - 1] == '\n') --length;
  if (const char* cr = static_cast<const char*>(std::memchr(buffer, '\r', length)))
    length = static_cast<size_t>(cr - buffer);
  buffer[length] = '\0';
  return 0;
}

void StripLineEnd(char* text) {
  if (text) text[std::strcspn(text, "\r\n")] = '\0';
}

int32_t GetDbLineCount() { return DbLineCounter; }
