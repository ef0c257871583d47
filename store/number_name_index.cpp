/*
 * Counts only numbername nodes, so other kinds between them don't shift the index.
 */
#include "store/number_name_index.h"

#include <cstring>

#include "store/dictionary.h"

int32_t FindNumberNameIndex(const Index* entity, int32_t id) {
  if (!entity) return 0;
  int32_t index = 0;
  for (const SubrecordNode* node = entity->firstSubrecord; node; node = node->next) {
    if (node->kind != static_cast<uint32_t>(kKindNumbername)) continue;
    ++index;
    int32_t nodeId;
    // Relies on the id being the record's first field.
    std::memcpy(&nodeId, node->data, sizeof nodeId);
    if (nodeId == id) return index;
  }
  return 0;
}
