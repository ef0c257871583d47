/*
 * Deletes the n-th subrecord counted over all kinds, so the positions of those behind it move down
 * by one.
 */
#include "store/list_node.h"
#include "store/store.h"
#include "store/store_internal.h"

DbStatus DeleteNthSubrecord(Index* entity, int32_t n) {
  if (!entity) return kStDeleteNthSubrecordNullEntity;
  SubrecordNode* prev = nullptr;
  SubrecordNode* node = FindNthNode(entity->firstSubrecord, 0, n, &prev);
  if (!node) return kStDeleteNthSubrecordMissing;
  RemoveListNode(entity, node, prev);
  FreeSubrecord(node);
  return kDbOk;
}
