/*
 * Overwrites the n-th subrecord, counted over all kinds, with new content.
 */
#include "store/dictionary.h"
#include "store/store.h"
#include "store/store_internal.h"

DbStatus ReplaceNthSubrecord(Index* entity, int32_t n, const void* source, ChildCopy children) {
  if (!entity) return kStReplaceNthSubrecordNullEntity;
  SubrecordNode* prev = nullptr;
  SubrecordNode* node = FindNthNode(entity->firstSubrecord, 0, n, &prev);
  if (!node) return kStReplaceNthSubrecordMissing;
  // The node keeps its kind's size, so the source must hold data of the kind already at that
  // position.
  const int32_t size = GetSubrecordKindSize(static_cast<int32_t>(node->kind));
  const DbStatus r = OverwriteSubrecord(&node, size, source, entity, prev, children);
  // Results 0 and 1 are both successful overwrites.
  return r == 0 || r == 1 ? kDbOk : kStReplaceNthSubrecordOverwriteFailed;
}
