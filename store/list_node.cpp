/*
 * Unlinks in constant time, because the caller supplies the predecessor and no walk is made.
 */
#include "store/list_node.h"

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
  // Cleared last, since both branches need the old link to close the gap.
  node->next = nullptr;
}
