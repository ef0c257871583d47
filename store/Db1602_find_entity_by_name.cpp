// FindEntityByName, CompareEntityName: entities named by their `entname`.
#include <cstring>

#include "store/dictionary.h"
#include "store/search.h"

int CompareEntityName(const Index* entity, const char* name) {
  if (!entity || !name) return -1;
  for (const SubrecordNode* node = entity->firstSubrecord; node; node = node->next) {
    if (node->kind != static_cast<uint32_t>(kKindEntname)) continue;
    // A text overwritten in place by a shorter one keeps the node's length,
    // so the text ends at its zero, never past the node's data.
    const auto* text = static_cast<const char*>(node->data);
    const size_t bytes = node->length > 0 ? static_cast<size_t>(node->length) : 0;
    const size_t length = strnlen(text, bytes);
    return length == std::strlen(name) && std::memcmp(text, name, length) == 0 ? 0 : -1;
  }
  return -1;
}

DbStatus FindEntityByName(Index* head, const char* name, Index** entity) {
  if (entity) *entity = nullptr;
  if (!head || !name || !entity) return kStFindEntityByNameNone;
  for (Index* e = head; e; e = e->next) {
    if (CompareEntityName(e, name) == 0) {
      *entity = e;
      return kDbOk;
    }
  }
  return kStFindEntityByNameNone;
}
