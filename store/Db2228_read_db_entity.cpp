// Reading one entity block.
#include <cstdlib>
#include <cstring>

#include "platform/jtext.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/class_table.h"
#include "store/db_file.h"
#include "store/db_file_internal.h"
#include "store/read_failure.h"
#include "store/store.h"
#include "store/value_lines.h"

namespace {

// The class and variant of a type name; classNo 0 when unknown.
void ResolveClass(const char* name, Index* e) {
  const int type = CachedTypeByName(name);
  if (type > 0) {
    e->classNo = static_cast<uint16_t>(GetClassBaseType(type));
    e->variant = static_cast<uint16_t>(GetTypeVariant(type));
    return;
  }
  e->classNo = 0;
  e->variant = 0;
  const char* point = std::strchr(name, '.');
  if (!point) return;
  // A variant beyond the table: the class of the name before the point
  // and the variant's number.
  char stem[128];
  CopyBounded(stem, sizeof stem, std::string_view(name, static_cast<size_t>(point - name)));
  const int base = CachedTypeByName(stem);
  unsigned long variant = std::strtoul(point + 1, nullptr, 10);
  if (variant > 0xffff) variant = 0xffff;
  // A number within the table belongs to the row of one class, whose name
  // did not match: it is no variant of this class, and keeping it would
  // make the entity that other class when it is written back.
  if (variant >= 1 && variant <= static_cast<unsigned long>(kEntityVariantCount)) return;
  e->variant = static_cast<uint16_t>(variant);
  e->classNo = base > 0 ? static_cast<uint16_t>(GetClassBaseType(base)) : 0;
}

// Skips the rest of an entity block whose class is unknown, nested child
// sections included, up to its "EE".
DbStatus SkipEntityRest(DbFile* file) {
  char line[kDbLineSize];
  int depth = 0;
  for (;;) {
    if (ReadDbLineHere(line, sizeof line, file) != 0) return DbEndOfFileStatus(file, kStReadDbEntityEndInBlock);
    if (StartsWith(line, "NS"))
      ++depth;
    else if (StartsWith(line, "NE") && depth > 0)
      --depth;
    else if (depth == 0 && StartsWith(line, "EE"))
      return kDbOk;
  }
}

void ReportUnknownClass(const char* name) {
  if (!IsDebugMode()) return;
  char stem[kDbLineSize];
  CopyBounded(stem, sizeof stem, std::string_view(name, std::strcspn(name, ".")));
  MBarAddText("%s%s%s", Jp("不明な要素（"), stem, Jp("）を読み飛ばします。\r\n"));
}

}  // namespace

DbStatus ReadDbEntity(DbFile* file, Index** entity) {
  if (entity) *entity = nullptr;
  Index* e = AllocEntity();
  if (!e) return kStReadDbEntityNoMemory;
  char line[kDbLineSize];
  bool inSubrecords = false;
  for (;;) {
    if (ReadDbLineHere(line, sizeof line, file) != 0) {
      FreeEntity(e);
      return DbEndOfFileStatus(file, kStReadDbEntityEndInBlock);
    }
    if (StartsWith(line, "EE")) break;
    if (StartsWith(line, "SS")) {
      inSubrecords = true;
      const DbStatus status = ReadDbSubrecord(file, e);
      if (status != kDbOk) {
        FreeEntity(e);
        return status;
      }
      continue;
    }
    if (StartsWith(line, "NS")) {
      // A nested section that no handler took: its members are not this
      // entity's lines.
      const DbStatus status = SkipNestedDbSection(file);
      if (status != kDbOk) {
        FreeEntity(e);
        return status;
      }
      continue;
    }
    if (inSubrecords || StartsWith(line, "SE") || StartsWith(line, "NE")) continue;
    switch (line[0]) {
      case 'C': {
        ResolveClass(line + 1, e);
        if (e->classNo > 0) break;
        ++UnrecognisedEntityCount;
        FreeEntity(e);
        ReportUnknownClass(line + 1);
        return SkipEntityRest(file);
      }
      // The number lines are written "L%d", "N%08x" / "N%016llx" and
      // "S%x": anything else is a damaged file, not a layer 0 or a number 0.
      case 'L': {
        int32_t value = 0;
        if (const DbStatus s = ParseDbIntegerExact(line + 1, &value); s != kDbOk) {
          FreeEntity(e);
          return FailDbValueLine(s, line);
        }
        const uint32_t word = static_cast<uint32_t>(value);
        e->layer = static_cast<int32_t>(word & 0xffffu);
        e->layerHigh = word >> 16;
        break;
      }
      case 'N': {
        EntityId id = 0;
        if (const DbStatus s = ParseDbIdExact(line + 1, &id); s != kDbOk) {
          FreeEntity(e);
          return FailDbValueLine(s, line);
        }
        RemapEntityId(file, 0, &id);
        e->no = static_cast<uint32_t>(id);
        e->flags = static_cast<uint32_t>(id >> 32);
        break;
      }
      case 'S': {
        uint64_t stat = 0;
        if (const DbStatus s = ParseDbHexExact(line + 1, 8, &stat); s != kDbOk) {
          FreeEntity(e);
          return FailDbValueLine(s, line);
        }
        e->stat = static_cast<int32_t>(static_cast<uint32_t>(stat));
        break;
      }
      default:
        break;
    }
  }
  if (e->classNo == 0) {
    // No class line: the entity could never be written back (a drawing
    // holding it could not be saved any more), so it is skipped like an
    // unknown class.
    ++UnrecognisedEntityCount;
    FreeEntity(e);
    return kDbOk;
  }
  if (entity)
    *entity = e;
  else
    FreeEntity(e);
  return kDbOk;
}
