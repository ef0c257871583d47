// The lines that end a subrecord's values.
#include <cstring>

#include "store/db_file.h"
#include "store/db_file_internal.h"
#include "store/value_lines.h"

// The version is tested first, so a null line counts as no marker only in generations 1 and 2.
int32_t IsDbEndMarker(const char* line, const DbFile* file) {
  const int32_t version = GetDbFileVersion(file);
  if (version != 1 && version != 2) return kStIsDbEndMarkerBadVersion;
  if (!line) return 0;
  if (version == 2) return CurrentFormEndMarker(line);
  // Generation 1 never answers 2, so NextDbValueLine leaves nestedPending alone.
  return StartsWith(line, "DE") || std::strcmp(line, "END DATA") == 0 ? 1 : 0;
}
