// Writing one entity block.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/paths.h"
#include "store/class_table.h"
#include "store/db_file.h"
#include "store/db_file_internal.h"
#include "store/store.h"

bool FormatDbClassLine(const Index& e, char* line, size_t size) {
  if (e.variant > kEntityVariantCount) {
    const char* name = GetTypeClassName(MakeTypeIndex(e.classNo, 0));
    if (!name) return false;
    const size_t stem = std::min<size_t>(std::strcspn(name, "."), 127);
    FormatBounded(line, size, "C%.*s.%d\n", static_cast<int>(stem), name, static_cast<int>(e.variant));
    return true;
  }
  const char* name = GetTypeClassName(GetEntityTypeIndex(&e));
  if (!name) return false;
  // Every entity has one: put together directly, as printf would.
  const size_t length = std::strlen(name);
  if (length + 3 > size) {
    FormatBounded(line, size, "C%s\n", name);
    return true;
  }
  line[0] = 'C';
  std::memcpy(line + 1, name, length);
  line[length + 1] = '\n';
  line[length + 2] = '\0';
  return true;
}

void WriteDbEntityHead(DbFile* file, const Index& entity, const char* classLine) {
  DbWriteBatch batch(file);
  char line[64];
  WriteDbText(file, "ES\n", 3);
  FormatEntityNumber(EntityIdOf(entity), line, sizeof line);
  WriteDbLine(line, file);
  WriteDbLine(classLine, file);
  // The layer line carries the layer in its low 16 bits and what the file
  // had above them in the high 16.
  const uint32_t layerWord = (static_cast<uint32_t>(entity.layer) & 0xffffu) | (entity.layerHigh & 0xffffu) << 16;
  line[0] = 'L';
  char* end = std::to_chars(line + 1, line + sizeof line - 2, static_cast<int32_t>(layerWord)).ptr;
  *end++ = '\n';
  WriteDbText(file, line, static_cast<size_t>(end - line));
}

DbStatus WriteDbEntity(DbFile* file, const Index* entity) {
  if (!entity) return kStWriteDbEntityNullEntity;
  char classLine[160];
  if (!FormatDbClassLine(*entity, classLine, sizeof classLine)) return kStWriteDbEntityUnnamedType;
  ShowProgressDots(1);
  DbWriteBatch batch(file);
  WriteDbEntityHead(file, *entity, classLine);
  DbStatus status = kDbOk;
  for (const SubrecordNode* n = entity->firstSubrecord; n && status == kDbOk; n = n->next) {
    // The nodes lie all over the store's memory: the next one is fetched
    // while this one is written.
    if (n->next) __builtin_prefetch(n->next);
    status = WriteDbSubrecord(file, n);
  }
  WriteDbText(file, "EE\n", 3);
  return status;
}
