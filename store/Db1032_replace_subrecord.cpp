/*
 * Overwrites the n-th subrecord of one kind with new content; a missing node is an error and
 * nothing is appended.
 */
#include "store/dictionary.h"
#include "store/store.h"
#include "store/store_internal.h"

DbStatus ReplaceSubrecord(Index* entity, int32_t kind, int32_t n, const void* source, ChildCopy children) {
  if (!entity) return kStReplaceSubrecordNullEntity;
  const int32_t size = GetSubrecordKindSize(kind);
  if (size == 0) return kStReplaceSubrecordBadKind;
  SubrecordNode* prev = nullptr;
  // The predecessor is fetched too, because the overwrite may put another node in this one's
  // place.
  SubrecordNode* node = FindNthNode(entity->firstSubrecord, kind, n, &prev);
  if (!node) return kStReplaceSubrecordMissing;
  const DbStatus r = OverwriteSubrecord(&node, size, source, entity, prev, children);
  return r == 0 || r == 1 ? kDbOk : kStReplaceSubrecordOverwriteFailed;
}
