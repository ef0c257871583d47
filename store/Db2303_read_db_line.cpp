// Reading store files line by line: the one path of every reader.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/line_file.h"
#include "store/db_file.h"
#include "store/db_file_internal.h"
#include "store/read_failure.h"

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
  if (!file->packed) return std::fgets(buffer, size, file->stream);
  file->codec.linePos = 0;
  const bool damagedBefore = file->codec.codecState == kUnpackDamaged;
  const int n = UnpackDbLine(buffer, size, &file->codec, file->stream);
  if (n < 0 && !damagedBefore) {
    // The readers see the end of the file and ask DbEndOfFileStatus, which
    // answers the damaged status.
    char reason[160];
    std::snprintf(reason, sizeof reason,
                  "the packed file is damaged: its code cannot yield the %lu bytes of text it announces (%lu read)",
                  static_cast<unsigned long>(file->codec.plainLength), static_cast<unsigned long>(file->unpacked));
    NoteDbReadFailure(reason, nullptr);
  }
  if (n <= 0) return nullptr;
  file->unpacked += static_cast<uint32_t>(n);
  return buffer;
}

namespace {

// A piece that filled the buffer without its line feed, with more text
// behind it: the line does not fit.
bool IsCutLine(const char* buffer, int size, DbFile* file) {
  if (file->reader) return false;
  const size_t length = std::strlen(buffer);
  if (length + 1 < static_cast<size_t>(size) || (length > 0 && buffer[length - 1] == '\n')) return false;
  if (file->packed) return file->unpacked < file->codec.plainLength;
  const int c = std::getc(file->stream);
  if (c == EOF) return false;
  std::ungetc(c, file->stream);
  return true;
}

}  // namespace

int ReadDbLine(char* buffer, int size, DbFile* file) {
  if (!ReadDbRawLine(buffer, size, file)) return -1;
  if (IsCutLine(buffer, size, file)) {
    file->lineTooLong = 1;
    buffer[0] = '\0';
    return -1;
  }
  ++DbLineCounter;
  StripLineEnd(buffer);
  return 0;
}

void StripLineEnd(char* text) {
  if (text) text[std::strcspn(text, "\r\n")] = '\0';
}

int32_t GetDbLineCount() { return DbLineCounter; }
