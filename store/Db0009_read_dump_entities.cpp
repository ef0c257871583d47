// Reading a dump store file (generation 0): one line per entity, one line
// per subrecord.
#include <cstdio>
#include <cstring>

#include "store/class_table.h"
#include "store/db_file.h"
#include "store/db_file_internal.h"
#include "store/dump_form.h"
#include "store/index.h"
#include "store/old_forms.h"
#include "store/read_failure.h"
#include "store/store.h"

bool ParseDumpEntityLine(const char* line, DumpEntityLine* f) {
  if (!line || !f) return false;
  *f = DumpEntityLine{};
  int typeAt = -1;
  // The name is taken apart by hand: a file must not be able to write past
  // a buffer with a long one.
  if (std::sscanf(line, "entity mode=%u modeno=%u del=%u no=%u layer=%d type=%n", &f->mode, &f->modeno, &f->del, &f->no,
                  &f->layer, &typeAt) != 5 ||
      typeAt < 0)
    return false;
  const char* rest = TakeDumpWord(line + typeAt, f->type, sizeof f->type);
  if (!rest) return false;
  unsigned stat = 0;
  if (std::sscanf(rest, " stat=%x", &stat) == 1) f->stat = stat;
  return true;
}

namespace {

// The entity of an entity line; null when memory is exhausted.
Index* MakeDumpEntity(const DumpEntityLine& f) {
  Index* e = AllocEntity();
  if (!e) return nullptr;
  // `no` holds the low 32 bits of the number as a signed value: 2^31 and
  // above are negative numbers, whose high bits are all ones.
  const uint64_t number = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(f.no)));
  EntityId id = MakeEntityId(number, static_cast<int32_t>(f.mode & 3u), static_cast<int32_t>(f.modeno & 0x3fu));
  if (f.del & 1u) id |= kIdDelBit;
  e->no = static_cast<uint32_t>(id);
  e->flags = static_cast<uint32_t>(id >> 32);
  e->layer = f.layer;
  e->stat = static_cast<int32_t>(f.stat);
  SetOldFormEntityType(e, f.type[0] ? CachedTypeByName(f.type) : 0);
  return e;
}

// A block line of the line-per-value forms (generations 1 and 2) or a
// header line: a dump file never holds one, so a body that does was written
// in another form than its header names.
bool IsOtherFormLine(const char* line) {
  static const char* const kLines[] = {"ES",
                                       "EE",
                                       "SS",
                                       "SE",
                                       "NS",
                                       "NE",
                                       "DS",
                                       "DE",
                                       "EH",
                                       "START ENTITY",
                                       "START SUBRECORD",
                                       "START DATA",
                                       "END DATA",
                                       "END SUBRECORD",
                                       "END HEADER"};
  for (const char* other : kLines)
    if (std::strcmp(line, other) == 0) return true;
  return StartsWith(line, kDbHeaderText);
}

}  // namespace

DbStatus ReadDumpEntities(DbFile* file, Index** chain) {
  if (!file || !chain) return kStReadDbEntitiesNoFile;
  char line[kDumpLineSize];
  // The entity that receives the records read next; one of an unknown type
  // still takes its records (a layer attribute record reads lines of its
  // own) and is dropped.
  Index* current = nullptr;
  Index* dropped = nullptr;
  DbStatus status = kDbOk;
  // A body with lines but not one entity line is no dump file (a header
  // naming generation 0 over a body of another form).
  bool entityLine = false;
  bool anyLine = false;
  for (;;) {
    if (ReadDbLine(line, sizeof line, file) != 0) {
      status = DbEndOfFileStatus(file, kDbOk);
      if (status == kDbOk && anyLine && !entityLine) {
        NoteDbReadFailure("the body holds no entity line of the dump form (generation 0) that its header names",
                          nullptr);
        status = kStReadDumpEntitiesOtherForm;
      }
      break;
    }
    if (line[0] != '\0') anyLine = true;
    if (IsOtherFormLine(line)) {
      NoteDbReadFailure("is not a line of the dump form (generation 0) that the header names", line);
      status = kStReadDumpEntitiesOtherForm;
      break;
    }
    DumpEntityLine fields;
    if (ParseDumpEntityLine(line, &fields)) {
      entityLine = true;
      FreeEntity(dropped);
      dropped = nullptr;
      ShowProgressDots(1);
      current = MakeDumpEntity(fields);
      if (!current) {
        status = kStReadDumpEntitiesFailed;
        break;
      }
      if (current->classNo > 0) {
        LinkEntityChain(chain, current);
      } else {
        ++UnrecognisedEntityCount;
        dropped = current;
      }
      continue;
    }
    if (ReadDumpRecord(file, line, current) != kDbOk) {
      status = kStReadDumpEntitiesFailed;
      break;
    }
  }
  FreeEntity(dropped);
  return status;
}
