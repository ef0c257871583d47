// Positioning an unpacked store file.
#include "platform/line_file.h"
#include "store/db_file.h"

int32_t SeekDbFile(DbFile* file, int32_t offset, int32_t origin) {
  if (!file) return kStSeekDbFileNullHandle;
  if (file->packed) return kStSeekDbFilePacked;
  if (file->reader) {
    file->reader->Seek(offset, origin);
    file->lineTooLong = 0;
    return 0;
  }
  if (!file->stream) return -1;
  const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
  const int result = std::fseek(file->stream, offset, whence);
  if (result == 0) file->lineTooLong = 0;
  return result;
}
