/*
 * Copies the n-th subrecord, counted over all kinds, into the caller's buffer.
 */
#include "store/dictionary.h"
#include "store/store.h"
#include "store/store_internal.h"

DbStatus GetNthSubrecordCopy(const Index* entity, int32_t n, void* buffer, ChildCopy children) {
  if (!entity) return kStGetNthSubrecordCopyNullEntity;
  const SubrecordNode* node = FindNthNode(entity->firstSubrecord, 0, n, nullptr);
  if (!node) return kStGetNthSubrecordCopyMissing;
  // The caller names no kind, so the size follows from the node found; the buffer must fit
  // whatever kind stands there.
  const int32_t size = GetSubrecordKindSize(static_cast<int32_t>(node->kind));
  if (CopySubrecordOut(node, size, buffer, children) != 0) return kStGetNthSubrecordCopyFailed;
  return kDbOk;
}
