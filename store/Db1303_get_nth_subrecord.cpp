/*
 * Searches with kind 0 instead of a caller's kind, then reports the found node's kind and data;
 * either output may be null.
 */
#include "store/store.h"
#include "store/store_internal.h"

DbStatus GetNthSubrecord(Index* entity, int32_t n, int32_t* kind, void** data) {
  if (!entity) return kStGetNthSubrecordNullEntity;
  SubrecordNode* node = FindNthNode(entity->firstSubrecord, 0, n, nullptr);
  if (!node) return kStGetNthSubrecordMissing;
  if (kind) *kind = static_cast<int32_t>(node->kind);
  if (data) *data = node->data;
  return kDbOk;
}
