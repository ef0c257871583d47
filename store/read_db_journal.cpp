// Replaying a recovery journal into the current store.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "geometry/vector.h"
#include "store/db_file.h"
#include "store/db_file_internal.h"
#include "store/dictionary.h"
#include "store/history.h"
#include "store/journal.h"
#include "store/store.h"
#include "store/value_lines.h"

namespace {

// Filled in by the entity geometry at start-up (store/journal.h).
JournalOriginMove OriginMove = nullptr;

// Links a version read from the journal into the store by its state, as
// the commit did when the journal was written.
void ReplayEntity(Index* e) {
  e->flags &= ~kFlagsDelBit;
  e->prev = nullptr;
  e->next = nullptr;
  Index* live = IndexMapFind(EntityIdOf(*e));
  switch (e->stat) {
    case 1:
      if (live) {
        live->flags |= kFlagsDelBit;
        live->newer = e;
        e->older = live;
      } else {
        // Its older version never reached the journal: it starts anew.
        e->older = nullptr;
        e->stat = 0;
      }
      e->newer = nullptr;
      IndexMapAdd(e);
      break;
    case 2:
      if (!live) {
        FreeEntity(e);  // deletes nothing that is here
        return;
      }
      live->flags |= kFlagsDelBit;
      live->newer = e;
      e->flags |= kFlagsDelBit;
      e->newer = nullptr;
      e->older = live;
      IndexMapRemove(e);
      break;
    default:
      e->older = nullptr;
      e->newer = nullptr;
      e->stat = 0;
      IndexMapAdd(e);
      break;
  }
  LinkEntityChain(&CurrentStore().StoreHead, e);
}

// "ORIGIN x y z": every mode-1 entity of the store, undone ones included,
// oldest first, is moved back by the point. Numbers that cannot be read,
// or are not finite, leave the line ignored.
void ReplayOrigin(const char* line) {
  double x = 0, y = 0, z = 0;
  if (std::sscanf(line, "ORIGIN %lf %lf %lf", &x, &y, &z) != 3) return;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
  if (!OriginMove) return;
  const Point3d offset{x, y, z};
  for (Index* e = GetChainTail(CurrentStore().ChainFront()); e; e = e->prev)
    if ((e->flags >> 30) == 1) OriginMove(e, 1, &offset);
}

// The id of a "BITMAP" line: its first run of hexadecimal digits after
// blanks, 8 digits or fewer the short form, up to 16 the whole id.
bool ParseBitmapId(const char* text, EntityId* id) {
  while (*text == ' ' || *text == '\t') ++text;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
  const size_t digits = std::strspn(text, "0123456789abcdefABCDEF");
  if (digits == 0 || digits > 16) return false;
  char run[17];
  std::memcpy(run, text, digits);
  run[digits] = '\0';
  *id = ParseDbIdText(run);
  return true;
}

// "BITMAP id" and the name line: the live version of the id and all its
// older versions take the name. 0 (also for an id that cannot be read), or
// the status of a version that could not take the name: out of memory the
// recovered drawing would point at the wrong picture, so the replay ends
// there like at a damaged block.
DbStatus ReplayBitmap(const char* line, const char* name) {
  EntityId id = 0;
  if (!ParseBitmapId(line + std::strlen("BITMAP"), &id)) return kDbOk;
  for (Index* e = IndexMapFind(id); e; e = e->older) {
    if (const DbStatus status = SetSubrecords(e, kKindFilename, {name}); status != kDbOk) return status;
  }
  return kDbOk;
}

}  // namespace

void SetJournalOriginMove(JournalOriginMove move) { OriginMove = move; }

DbStatus ReadHistoryJournal(DbFile* file) {
  DbStatus status = kDbOk;
  char line[kDbLineSize];
  while (status == kDbOk && ReadDbLine(line, sizeof line, file) == 0) {
    if (StartsWith(line, "ES")) {
      // A new version after an undo: the command that stored it began by
      // dropping what had been undone.
      CutRedoTail();
      Index* e = nullptr;
      status = ReadDbEntity(file, &e);
      if (status == kDbOk && e) ReplayEntity(e);
    } else if (std::strcmp(line, "UNDO") == 0) {
      UndoSteps(1);
    } else if (std::strcmp(line, "REDO") == 0) {
      RedoSteps(1);
    } else if (std::strcmp(line, "PURGE") == 0) {
      CutRedoTail();
      PurgeHistory();
    } else if (StartsWith(line, "ORIGIN")) {
      ReplayOrigin(line);
    } else if (StartsWith(line, "BITMAP")) {
      char name[kDbLineSize];
      if (ReadDbLine(name, sizeof name, file) != 0) break;
      status = ReplayBitmap(line, name);
    }
  }
  // A line too long for the readers ends the replay like a damaged block.
  if (status == kDbOk) status = DbEndOfFileStatus(file, kDbOk);
  RebuildMaxNumberTable();
  return status;
}

int32_t ReadDbJournal(DbFile* file) {
  if (!file) return kStReadDbEntitiesNoFile;
  const int32_t version = GetDbFileVersion(file);
  // A journal of a later program, or a file of an older form (journals are
  // written in the current form only, so the dump form is none either):
  // replaying nothing and answering success would pass an empty drawing off
  // as the recovered one.
  if (version > kDbFileVersion) return kStReadDbEntitiesLaterVersion;
  if (version != kDbFileVersion) return -1;
  RemapEntityId(file, -1, 0);
  return ReadHistoryJournal(file);
}
