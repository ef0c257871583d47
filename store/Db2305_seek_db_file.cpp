// Positioning an unpacked store file.
#include "platform/line_file.h"
#include "store/db_file.h"
#include "store/db_file_internal.h"

int32_t SeekDbFile(DbFile* file, int32_t offset, int32_t origin) {
  if (!file) return kStSeekDbFileNullHandle;
  if (file->packed) return kStSeekDbFilePacked;
  if (file->reader) {
    file->reader->Seek(offset, origin);
    file->lineTooLong = 0;
    return 0;
  }
  if (!file->stream) return -1;
  // The stream stands behind the bytes read ahead: back to the reading's
  // position first, so that a move from the current position counts from
  // there.
  if (!DropDbReadAhead(file)) return -1;
  const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
  const int result = std::fseek(file->stream, offset, whence);
  if (result == 0) file->lineTooLong = 0;
  return result;
}
