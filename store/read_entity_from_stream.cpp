// Reading one entity from an open store file by its number.
#include "store/db_file.h"
#include "store/part_files.h"
#include "store/store.h"
#include "store/value_lines.h"

DbStatus ReadEntityFromStream(DbFile* file, EntityId id, Index** entity) {
  if (entity) *entity = nullptr;
  if (!file || !entity) return kStReadDbEntitiesNoFile;
  const int32_t version = GetDbFileVersion(file);
  // A dump file has no entity blocks to seek to, and a later generation's
  // blocks cannot be read: neither may pass for "found nothing".
  if (version != 1 && version != kDbFileVersion)
    return version == 0 ? kStReadDbEntitiesOlderVersion : kStReadDbEntitiesLaterVersion;
  ShowProgressDots(0);
  RemapEntityId(file, -1, 0);
  const DbStatus status =
      version == 1 ? ReadV1EntityFromStream(file, id, entity) : ReadV2EntityFromStream(file, id, entity);
  ShowProgressDots(-1);
  return status;
}
