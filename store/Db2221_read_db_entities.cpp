// Reading a whole store file into a chain or into the current store.
#include "store/db_file.h"
#include "store/old_forms.h"
#include "store/store.h"
#include "store/value_lines.h"

namespace {

DbStatus ReadByVersion(DbFile* file, Index** chain) {
  const int32_t version = GetDbFileVersion(file);
  if (version == kDbFileVersion) return ReadDbSection(file, chain);
  if (version == 1) return ReadV1Entities(file, chain);
  if (version == 0) return ReadDumpEntities(file, chain);
  // A later program's file: reading nothing and answering success would let
  // the next save overwrite it with an empty drawing.
  return version < 0 ? kStReadDbEntitiesNoFile : kStReadDbEntitiesLaterVersion;
}

}  // namespace

DbStatus ReadDbEntities(DbFile* file, Index** chain) {
  if (!file || !chain) return kStReadDbEntitiesNoFile;
  ShowProgressDots(0);
  RemapEntityId(file, -1, 0);
  const DbStatus status = ReadByVersion(file, chain);
  ShowProgressDots(-1);
  return status;
}

DbStatus LoadDbEntities(DbFile* file) {
  if (!file) return kStReadDbEntitiesNoFile;
  RemapEntityId(file, -1, 0);
  const DbStatus status = ReadByVersion(file, &CurrentStore().StoreHead);
  // Whatever was read stays in the store: index it so that the store and
  // its index agree.
  IndexMapAdds(CurrentStore().StoreHead);
  RebuildMaxNumberTable();
  return status;
}
