// Reading a whole store file into a chain under a given mode and modeno.
#include "store/db_file.h"
#include "store/old_forms.h"
#include "store/part_files.h"
#include "store/store.h"
#include "store/value_lines.h"

namespace {

DbStatus LoadDbEntitiesAsReadByVersion(DbFile* file, int32_t version, Index** chain) {
  if (version == kDbFileVersion) {
    const DbStatus status = ReadDbSection(file, chain);
    // Part library files are written entity by entity and have no closing
    // "NE": the end of the file closes the section. A block cut short is
    // still an error (ReadDbEntity reports it).
    return status == kStReadDbSectionNoEnd ? kDbOk : status;
  }
  if (version == 1) return ReadV1Entities(file, chain);
  if (version == 0) return kDbOk;  // dump files hold no entity blocks
  return kStReadDbEntitiesLaterVersion;
}

}  // namespace

DbStatus LoadDbEntitiesAs(DbFile* file, int32_t mode, int32_t modeno, Index** chain) {
  if (!file || !chain) return kStReadDbEntitiesNoFile;
  const int32_t version = GetDbFileVersion(file);
  ShowProgressDots(0);
  RemapEntityId(file, -1, 0);
  RemapEntityId(file, 2, mode);
  RemapEntityId(file, 3, modeno);
  const DbStatus status = LoadDbEntitiesAsReadByVersion(file, version, chain);
  // The forcing must not reach a later reader that does not reset it.
  RemapEntityId(file, -1, 0);
  ShowProgressDots(-1);
  return status;
}
