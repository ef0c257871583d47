/*
 * Copies the n-th subrecord of one kind into the caller's buffer, with separate status codes for a
 * bad kind, a missing node and a failed copy.
 */
#include "store/dictionary.h"
#include "store/store.h"
#include "store/store_internal.h"

DbStatus GetSubrecord(const Index* entity, int32_t kind, int32_t n, void* buffer, ChildCopy children) {
  if (!entity) return kStGetSubrecordNullEntity;
  const int32_t size = GetSubrecordKindSize(kind);
  if (size == 0) return kStGetSubrecordBadKind;
  // No predecessor is requested, since the list is not changed.
  const SubrecordNode* node = FindNthNode(entity->firstSubrecord, kind, n, nullptr);
  if (!node) return kStGetSubrecordMissing;
  if (CopySubrecordOut(node, size, buffer, children) != 0) return kStGetSubrecordCopyFailed;
  return kDbOk;
}
