#include "store/list_node.h"
#include "store/store.h"

DbStatus RemoveSubrecordNode(Index* entity, SubrecordNode* node) {
  if (!entity || !node) return kStRemoveSubrecordNodeNull;
  SubrecordNode* prev = nullptr;
  for (SubrecordNode* n = entity->firstSubrecord; n; prev = n, n = n->next) {
    if (n != node) continue;
    RemoveListNode(entity, node, prev);
    FreeSubrecord(node);
    return kDbOk;
  }
  // Not in this entity's list: it belongs to someone else, so it stays.
  return kDbOk;
}
