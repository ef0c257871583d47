/*
 * Finds an entity's n-th subrecord of a kind and hands out the node's own data pointer, not a
 * copy.
 */
#include "store/store.h"
#include "store/store_internal.h"

DbStatus GetSubrecordData(Index* entity, int32_t kind, int32_t n, void** data) {
  if (!entity) return kStGetSubrecordDataNullEntity;
  SubrecordNode* node = FindNthNode(entity->firstSubrecord, kind, n, nullptr);
  if (!node) return kStGetSubrecordDataMissing;
  if (data) *data = node->data;
  return kDbOk;
}
