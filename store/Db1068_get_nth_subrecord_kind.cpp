/*
 * Returns the kind of the n-th subrecord, counted over all kinds, or 0 if there is none.
 */
#include "store/store.h"
#include "store/store_internal.h"

int32_t GetNthSubrecordKind(const Index* entity, int32_t n) {
  if (!entity) return kStGetNthSubrecordKindNullEntity;
  const SubrecordNode* node = FindNthNode(entity->firstSubrecord, 0, n, nullptr);
  return node ? static_cast<int32_t>(node->kind) : 0;
}
