// Reading one entity of the current form from an open store file.
#include "store/db_file.h"
#include "store/db_file_internal.h"
#include "store/part_files.h"
#include "store/store.h"

DbStatus ReadV2EntityFromStream(DbFile* file, EntityId id, Index** entity) {
  if (entity) *entity = nullptr;
  if (!file || !entity) return kStReadDbEntitiesNoFile;
  const uint64_t wanted = GetIdNumber(id);
  char line[kDbLineSize];
  while (ReadDbLine(line, sizeof line, file) == 0) {
    if (!StartsWith(line, "ES")) continue;
    Index* e = nullptr;
    const DbStatus status = ReadDbEntity(file, &e);  // frees its partial entity
    if (status != kDbOk) return status;
    if (!e) continue;  // an unknown class, passed over
    if (wanted == 0 || GetEntityNumber(*e) == wanted) {
      *entity = e;
      return kDbOk;
    }
    FreeEntity(e);
  }
  // A line too long for a store text ends the reading like the end of the
  // file, but says so.
  return DbEndOfFileStatus(file, kStReadV2EntityFromStreamNotFound);
}
