// Reading a generation-1 store file: entity blocks up to the end of the
// file, or the entities of a nested child chain up to its "NE".
#include <cstring>

#include "store/db_file.h"
#include "store/db_file_internal.h"
#include "store/old_forms.h"
#include "store/read_failure.h"
#include "store/store.h"

namespace {

DbStatus ReadV1Run(DbFile* file, Index** chain, bool nested) {
  char line[kDbLineSize];
  // The entity that receives the subrecords read next: the last one put in
  // the chain, or one whose type is unknown and that is read only to be
  // dropped, so that its blocks pass through the same readers.
  Index* current = nullptr;
  Index* dropped = nullptr;
  DbStatus status = kDbOk;
  // Nested sections this run passes over (their "NS" met outside a
  // primitive's values): their "NE" closes them, not the run.
  int passedOver = 0;
  for (;;) {
    if (ReadDbLine(line, sizeof line, file) != 0) {
      status = DbEndOfFileStatus(file, kDbOk);
      break;
    }
    if (IsV1EntityLine(line)) {
      FreeEntity(dropped);
      dropped = nullptr;
      current = nullptr;
      ShowProgressDots(1);
      EntityId id = 0;
      int32_t type = 0;
      int32_t layer = 0;
      int32_t stat = 0;
      if (ReadV1EntityHeader(file, &id, &type, &layer, &stat) == -2) {
        status = kStReadV1EntitiesOtherForm;
        break;
      }
      Index* e = AllocEntity();
      if (!e) {
        status = kStReadV1EntitiesNoMemory;
        break;
      }
      e->no = static_cast<uint32_t>(id);
      e->flags = static_cast<uint32_t>(id >> 32);
      e->layer = layer;
      e->stat = stat;
      if (SetOldFormEntityType(e, type)) {
        LinkEntityChain(chain, e);
      } else {
        ++UnrecognisedEntityCount;
        dropped = e;
      }
      current = e;
      continue;
    }
    if (IsV1SubrecordLine(line)) {
      if (!current) continue;
      status = ReadV1Subrecord(file, current);
      if (status != kDbOk) break;
      continue;
    }
    // Exactly "NS" and "NE": an id line ("N" and hexadecimal digits) may
    // begin with the same two letters.
    if (std::strcmp(line, "NS") == 0) {
      ++passedOver;
      continue;
    }
    if (std::strcmp(line, "NE") != 0) continue;
    if (passedOver > 0) {
      --passedOver;
      continue;
    }
    if (nested) break;
    // Entities of this form run to the end of the file: an "NE" that closes
    // no section is the end of a current-form section, under a header that
    // names generation 1.
    NoteDbReadFailure("closes no section: the body is not of generation 1, which its header names", line);
    status = kStReadV1EntitiesOtherForm;
    break;
  }
  FreeEntity(dropped);
  return status;
}

}  // namespace

DbStatus ReadV1Entities(DbFile* file, Index** chain) {
  if (!file || !chain) return kStReadDbEntitiesNoFile;
  return ReadV1Run(file, chain, false);
}

DbStatus ReadV1NestedSection(DbFile* file, Index** chain) {
  if (!file || !chain) return kStReadDbEntitiesNoFile;
  return ReadV1Run(file, chain, true);
}
