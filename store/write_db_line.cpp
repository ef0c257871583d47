// Writing store files line by line: the one path of every writer.
#include <cstdio>
#include <cstring>

#include "platform/atomic_file.h"
#include "store/db_file.h"
#include "store/db_file_internal.h"

namespace {

// One thread writes: the stream's lock is not needed. The answer is what
// fputs answers.
int PutToStream(const char* text, size_t length, FILE* stream) {
  return fwrite_unlocked(text, 1, length, stream) == length ? 1 : EOF;
}

}  // namespace

int WriteDbLine(const char* text, DbFile* file) {
  if (!text) return -1;
  return WriteDbText(file, text, std::strlen(text));
}

int WriteDbTextElsewhere(DbFile* file, const char* text, size_t length) {
  if (!text || !file || (file->mode != 'W' && file->mode != 'w') || !file->stream) return -1;
  if (!file->packed) {
    // Behind whatever the block still holds.
    FlushDbWrites(file);
    return PutToStream(text, length, file->stream);
  }
  file->codec.linePos = 0;
  file->codec.plainLength += static_cast<uint32_t>(length);
  file->codec.lineLength = static_cast<int32_t>(length);
  if (file->codec.plainLength > 0) PackDbLine(text, &file->codec, file->stream);
  // The packer's writes leave a failure in the stream's error flag only.
  return std::ferror(file->stream) ? -1 : 0;
}

void FlushDbWrites(DbFile* file) {
  if (!file || !file->block || file->blockEnd == 0 || (file->mode != 'W' && file->mode != 'w')) return;
  // A failed write stays on the stream's error flag.
  if (file->stream) PutToStream(file->block, file->blockEnd, file->stream);
  file->unsyncedBytes += file->blockEnd;
  file->blockEnd = 0;
  constexpr uint32_t kWritebackBytes = 2u << 20;
  if (file->output && file->unsyncedBytes >= kWritebackBytes) {
    file->output->StartWriteback();
    file->unsyncedBytes = 0;
  }
}
