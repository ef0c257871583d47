// Writing the blocks and the raster-name lines of a recovery journal.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/paths.h"
#include "store/class_table.h"
#include "store/db_file.h"
#include "store/journal.h"
#include "store/store.h"

namespace {

constexpr uint16_t kOleItemClass = 93;  // written by the drawing document itself

}  // namespace

DbStatus WriteJournalEntity(DbFile* file, const Index* entity) {
  if (!entity) return kStWriteJournalEntityNullEntity;
  char classLine[160];
  if (!FormatDbClassLine(*entity, classLine, sizeof classLine)) return kStWriteJournalEntityUnnamedType;
  WriteDbEntityHead(file, *entity, classLine);
  char line[64];
  FormatBounded(line, sizeof line, "S%x\n", static_cast<unsigned>(entity->stat));
  WriteDbLine(line, file);
  DbStatus result = kDbOk;
  for (const SubrecordNode* n = entity->firstSubrecord; n; n = n->next) {
    // Only the user's cancel stops the block; a subrecord that cannot be
    // written leaves the rest of the version in the journal.
    if (WriteDbSubrecord(file, n) == 1) {
      result = 1;
      break;
    }
  }
  WriteDbLine("EE\n", file);
  return result;
}

int WriteJournalChain(DbFile* file, const Index* chain) {
  if (!chain) return 0;
  for (const Index* e = GetChainTail(const_cast<Index*>(chain)); e; e = e == chain ? nullptr : e->prev) {
    if (e->classNo == kOleItemClass) continue;
    if (WriteJournalEntity(file, e) == 1) return 1;
  }
  return 0;
}

int WriteJournalBitmap(DbFile* file, EntityId id, const char* fileName) {
  if (!file || !fileName) return -1;
  const size_t length = std::strlen(fileName);
  // The name is one line of the journal, read back with the readers'
  // 1024-byte buffer.
  if (std::strpbrk(fileName, "\r\n") || length + 2 > static_cast<size_t>(kDbLineSize)) return -1;
  char line[40];
  if (HasShortEntityId(id))
    FormatBounded(line, sizeof line, "BITMAP %x\n", static_cast<unsigned>(ShortEntityId(id)));
  else
    FormatBounded(line, sizeof line, "BITMAP %016llx\n", static_cast<unsigned long long>(id));
  WriteDbLine(line, file);
  // One write of the whole line: an empty text would end a packed stream.
  const std::string nameLine = std::string(fileName, length) + "\n";
  WriteDbLine(nameLine.c_str(), file);
  return 0;
}
