// Reading one subrecord block of a generation-1 store file.
#include <cstdio>
#include <cstring>

#include "store/db_file.h"
#include "store/db_file_internal.h"
#include "store/dictionary.h"
#include "store/old_forms.h"
#include "store/value_lines.h"

namespace {

DbStatus Report(DbStatus status, const char* line) {
  std::fprintf(stderr, "%s:stat=%x line=%d buf=[%s]\n", "Db0078", static_cast<unsigned>(status),
               static_cast<int>(GetDbLineCount()), line);
  return status;
}

// The kind's name of a name line ("C" or "TYPE " and the name), else null.
const char* NameOf(const char* line) {
  if (StartsWith(line, "TYPE ")) return line + 5;
  if (line[0] == 'C') return line + 1;
  return nullptr;
}

}  // namespace

DbStatus ReadV1Subrecord(DbFile* file, Index* entity) {
  char line[kDbLineSize];
  int32_t kind = 0;
  while (ReadDbLine(line, sizeof line, file) == 0) {
    if (StartsWith(line, "SE") || std::strcmp(line, "END SUBRECORD") == 0) return kDbOk;
    if (const char* name = NameOf(line)) {
      // A later name that is not in the dictionary keeps the kind chosen
      // before it.
      const int32_t found = CachedSubrecordKind(name);
      if (found > 0)
        kind = found;
      else if (kind == 0)
        return Report(kStReadV1SubrecordUnknownName, line);
      continue;
    }
    if (!StartsWith(line, "DS") && std::strcmp(line, "START DATA") != 0) continue;
    if (kind == 0) continue;
    const SubrecordHandler handler = LookupSubrecordHandler(kind);
    if (!handler) {
      // Nothing can read its values; they are passed over as other lines.
      ++UnrecognisedSubrecordCount;
      return kDbOk;
    }
    const DbStatus status = handler(kind, kSubrecordRead, file, entity);
    return status == kDbOk ? kDbOk : Report(status, line);
  }
  return DbEndOfFileStatus(file, kDbOk);
}
