// Reading one entity of the older "START ENTITY" form from an open store
// file, with the block readers of the older forms.
#include <cstring>

#include "store/db_file.h"
#include "store/db_file_internal.h"
#include "store/old_forms.h"
#include "store/part_files.h"
#include "store/store.h"

DbStatus ReadV1EntityFromStream(DbFile* file, EntityId id, Index** entity) {
  if (entity) *entity = nullptr;
  if (!file || !entity) return kStReadDbEntitiesNoFile;
  const uint64_t wanted = GetIdNumber(id);
  Index* built = nullptr;
  bool passingOver = false;  // an entity of another number or an unknown type
  int nestedDepth = 0;       // inside a nested section that no handler took
  char line[kDbLineSize];
  while (ReadDbLine(line, sizeof line, file) == 0) {
    // The members of a nested section are no entities of their own.
    if (std::strcmp(line, "NS") == 0) {
      ++nestedDepth;
      continue;
    }
    if (nestedDepth > 0) {
      if (std::strcmp(line, "NE") == 0) --nestedDepth;
      continue;
    }
    if (IsV1EntityLine(line)) {
      if (built) break;  // the line begins the next entity
      passingOver = false;
      EntityId headerId = 0;
      int32_t type = 0, layer = 0, stat = 0;
      ReadV1EntityHeader(file, &headerId, &type, &layer, &stat);
      if (wanted != 0 && GetIdNumber(headerId) != wanted) {
        passingOver = true;
        continue;
      }
      Index* e = AllocEntity();
      if (!e) return kStReadV1EntityFromStreamNoMemory;
      if (!SetOldFormEntityType(e, type)) {
        // An entity without a class could never be written back.
        ++UnrecognisedEntityCount;
        FreeEntity(e);
        passingOver = true;
        continue;
      }
      // The entity takes the id it was asked for (0 for "the next one").
      e->no = static_cast<uint32_t>(id);
      e->flags = static_cast<uint32_t>(id >> 32);
      e->layer = layer;
      e->stat = stat;
      built = e;
      continue;
    }
    if (IsV1SubrecordLine(line) && built && !passingOver) {
      const DbStatus status = ReadV1Subrecord(file, built);
      if (status != kDbOk) {
        FreeEntity(built);
        return status;
      }
    }
  }
  // A line too long for a store text ends the reading like the end of the
  // file: what was read of the entity may be incomplete.
  if (file->lineTooLong) {
    FreeEntity(built);
    return kStReadDbLineTooLong;
  }
  if (!built) return kStReadV1EntityFromStreamNotFound;
  *entity = built;
  return kDbOk;
}
