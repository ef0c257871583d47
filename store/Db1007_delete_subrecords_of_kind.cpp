/*
 * Removes every subrecord of one kind from an entity in a single pass; finding none is also a
 * success.
 */
#include "store/list_node.h"
#include "store/store.h"

DbStatus DeleteSubrecordsOfKind(Index* entity, int32_t kind) {
  if (!entity) return kStDeleteSubrecordsOfKindNullEntity;
  SubrecordNode* prev = nullptr;
  SubrecordNode* node = entity->firstSubrecord;
  while (node) {
    // Read before the node is freed.
    SubrecordNode* next = node->next;
    if (node->kind == static_cast<uint32_t>(kind)) {
      RemoveListNode(entity, node, prev);
      FreeSubrecord(node);
    } else {
      // Only a node that stays can be the predecessor of a later match.
      prev = node;
    }
    node = next;
  }
  return kDbOk;
}
