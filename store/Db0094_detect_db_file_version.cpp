// The generation of a store file, from its first line.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/line_file.h"
#include "platform/paths.h"
#include "store/db_file.h"
#include "store/db_file_internal.h"
#include "store/read_failure.h"

namespace {

// "CAD database Ver.%d": the number after the text (blanks and a sign
// allowed before its digits, as the scan pattern takes them). False when
// the line does not match.
bool ParseHeaderVersion(const char* line, int32_t* version) {
  const size_t n = std::strlen(kDbHeaderText);
  if (std::strncmp(line, kDbHeaderText, n) != 0) return false;
  const char* p = line + n;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(p, &end, 10);
  if (end == p) return false;
  if (errno == ERANGE || value > INT_MAX || value < INT_MIN) {
    *version = value < 0 ? INT_MIN : INT_MAX;
  } else {
    *version = static_cast<int32_t>(value);
  }
  return true;
}

void Rewind(DbFile* file) {
  if (file->reader)
    file->reader->SeekToBegin();
  else
    std::rewind(file->stream);
}

}  // namespace

int32_t DetectDbFileVersion(DbFile* file) {
  DbLineCounter = 0;
  // A new file: the failure of the one read before is no longer its.
  ClearDbReadFailure();
  if (!file || (!file->stream && !file->reader)) return kStDetectDbFileVersionUnknown;
  char line[kDbLineSize];
  if (file->reader) {
    std::string text;
    if (!file->reader->ReadLine(text)) return kStDetectDbFileVersionUnknown;
    CopyBounded(line, sizeof line, text);
  } else if (!DropDbReadAhead(file) || !std::fgets(line, sizeof line, file->stream)) {
    return kStDetectDbFileVersionUnknown;
  }
  int32_t version = 0;
  if (ParseHeaderVersion(line, &version)) {
    DbLineCounter = 1;
    // A negative number names no generation.
    return version < 0 ? kStDetectDbFileVersionUnknown : version;
  }
  if (StartsWith(line, "entity")) {
    Rewind(file);
    return 0;
  }
  if (StartsWith(line, "START") || StartsWith(line, "ES")) {
    Rewind(file);
    return 1;
  }
  return kStDetectDbFileVersionUnknown;
}
