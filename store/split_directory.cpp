// Splitting a program path into folder, name and extension.
#include <cstring>
#include <string_view>

#include "platform/paths.h"
#include "platform/text.h"
#include "store/db_file.h"

int SplitDirectory(const char* path, char* directory, size_t directorySize, char* name, size_t nameSize,
                   char* extension, size_t extensionSize) {
  // The outputs are emptied before the path is checked, so a return of -1 leaves empty texts.
  if (directory && directorySize) directory[0] = '\0';
  if (name && nameSize) name[0] = '\0';
  if (extension && extensionSize) extension[0] = '\0';
  if (!path || std::strlen(path) < 2) return -1;
  const size_t length = std::strlen(path);
  // The name starts after the last separator; the extension at the last
  // point of the name.
  size_t nameStart = 0;
  size_t dot = std::string_view::npos;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    // The second byte of a Shift-JIS character can equal a backslash, so the pair is skipped
    // whole.
    if (IsSjisLeadByte(c) && i + 1 < length) {
      ++i;
      continue;
    }
    if (c == '\\' || c == '/' || (i == 1 && c == ':')) {
      nameStart = i + 1;
      // A point seen before this separator belongs to a folder name.
      dot = std::string_view::npos;
    } else if (c == '.') {
      dot = i;
    }
  }
  const std::string_view all(path, length);
  // Without a point the extension starts at the end of the path and is empty.
  const size_t extStart = dot == std::string_view::npos ? length : dot;
  if (directory) CopyBounded(directory, directorySize, all.substr(0, nameStart));
  if (name) CopyBounded(name, nameSize, all.substr(nameStart, extStart - nameStart));
  if (extension) CopyBounded(extension, extensionSize, all.substr(extStart));
  return 0;
}
