/*
 * Deletes the n-th subrecord of one kind; a bad kind or a missing node leaves the list as it was.
 */
#include "store/dictionary.h"
#include "store/list_node.h"
#include "store/store.h"
#include "store/store_internal.h"

DbStatus DeleteSubrecord(Index* entity, int32_t kind, int32_t n) {
  if (!entity) return kStDeleteSubrecordNullEntity;
  if (GetSubrecordKindSize(kind) == 0) return kStDeleteSubrecordBadKind;
  SubrecordNode* prev = nullptr;
  SubrecordNode* node = FindNthNode(entity->firstSubrecord, kind, n, &prev);
  if (!node) return kStDeleteSubrecordMissing;
  // Unlinking needs the predecessor and must come before the node is freed.
  RemoveListNode(entity, node, prev);
  FreeSubrecord(node);
  return kDbOk;
}
