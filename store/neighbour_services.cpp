/*
 * Works on the singly linked subrecord list of one entity: one function turns an id into its
 * position among nodes of a single kind, the other unlinks a node while keeping both ends of the
 * list right.
 */
#include "store/neighbour_services.h"

#include <cstring>

#include "store/dictionary.h"
#include "store/primitives.h"

int32_t FindNumberNameIndex(const Index* entity, int32_t id) {
  if (!entity) return 0;
  int32_t index = 0;
  for (const SubrecordNode* node = entity->firstSubrecord; node; node = node->next) {
    if (node->kind != static_cast<uint32_t>(kKindNumbername)) continue;
    // Counted before the comparison, so ids 7, 9, 7 give 1 for 7 and 2 for 9.
    ++index;
    int32_t nodeId;
    std::memcpy(&nodeId, node->data, sizeof nodeId);
    if (nodeId == id) return index;
  }
  return 0;
}

void RemoveListNode(Index* entity, SubrecordNode* node, SubrecordNode* prev) {
  if (!entity || !node || !entity->firstSubrecord) return;
  if (entity->firstSubrecord == node) {
    entity->firstSubrecord = node->next;
    if (!entity->firstSubrecord) entity->lastSubrecord = nullptr;
  } else {
    if (!prev || prev->next != node) return;
    prev->next = node->next;
    if (entity->lastSubrecord == node) entity->lastSubrecord = prev;
  }
  node->next = nullptr;
}
