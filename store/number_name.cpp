/*
 * Sets, replaces or deletes an entity's text for an id, answering the record's 1-based index among
 * the numbername subrecords, or 0 on failure.
 */
#include <cstring>

#include "platform/paths.h"
#include "store/number_name_index.h"
#include "store/primitives.h"
#include "store/store.h"

int32_t SetNumberName(Index* entity, int32_t id, const char* text) {
  if (!entity) return 0;
  if (!text) {
    const int32_t index = FindNumberNameIndex(entity, id);
    if (index == 0 || DeleteSubrecord(entity, kKindNumbername, index) != 0) return 0;
    // The index the record held before its deletion.
    return index;
  }
  // A text that leaves no room for its terminator is refused, not cut.
  if (strnlen(text, kNumberNameTextSize) >= kNumberNameTextSize) return 0;

  int32_t index = 0;
  for (SubrecordNode* node = entity->firstSubrecord; node; node = node->next) {
    if (node->kind != static_cast<uint32_t>(kKindNumbername)) continue;
    ++index;
    auto* record = static_cast<NumberName*>(node->data);
    if (record->id != id) continue;
    std::memset(record->text, 0, sizeof record->text);
    CopyBounded(record->text, sizeof record->text, text);
    return index;
  }
  NumberName record{};
  record.id = id;
  CopyBounded(record.text, sizeof record.text, text);
  if (AddSubrecords(entity, kKindNumbername, {&record}) != 0) return 0;
  // Right as the new record's index only while AddSubrecords appends at the end.
  return CountSubrecords(entity, kKindNumbername);
}
