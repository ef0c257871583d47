// Reading a section of entity blocks.
#include "store/db_file.h"
#include "store/db_file_internal.h"
#include "store/store.h"

DbStatus ReadDbSection(DbFile* file, Index** chain) {
  char line[kDbLineSize];
  for (;;) {
    // A section must end with "NE": a file cut short (a crash or a cancel
    // during a save) is reported, not loaded as a smaller drawing.
    if (ReadDbLineHere(line, sizeof line, file) != 0) return DbEndOfFileStatus(file, kStReadDbSectionNoEnd);
    if (StartsWith(line, "NE")) return kDbOk;
    if (!StartsWith(line, "ES")) continue;
    Index* entity = nullptr;
    const DbStatus status = ReadDbEntity(file, &entity);
    if (status != kDbOk) return status;
    if (entity) LinkEntityChain(chain, entity);
  }
}

DbStatus SkipNestedDbSection(DbFile* file) {
  char line[kDbLineSize];
  int depth = 1;
  while (depth > 0) {
    if (ReadDbLineHere(line, sizeof line, file) != 0) return DbEndOfFileStatus(file, kStReadDbEntityEndInBlock);
    if (StartsWith(line, "NS"))
      ++depth;
    else if (StartsWith(line, "NE"))
      --depth;
  }
  return kDbOk;
}
