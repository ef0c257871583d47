// Writing store files line by line: the one path of every writer.
#include <cstring>

#include "store/db_file.h"

int WriteDbLine(const char* text, DbFile* file) {
  if (!text || !file || (file->mode != 'W' && file->mode != 'w') || !file->stream) return -1;
  if (!file->packed) return std::fputs(text, file->stream);
  const size_t length = std::strlen(text);
  file->codec.linePos = 0;
  file->codec.plainLength += static_cast<uint32_t>(length);
  file->codec.lineLength = static_cast<int32_t>(length);
  if (file->codec.plainLength > 0) PackDbLine(text, &file->codec, file->stream);
  // The packer's writes leave a failure in the stream's error flag only.
  return std::ferror(file->stream) ? -1 : 0;
}
