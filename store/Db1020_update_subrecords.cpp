/*
 * Overwrites the subrecords of one kind that an entity already has, in list order, through the
 * worker shared with SetSubrecords.
 */
#include "store/dictionary.h"
#include "store/store.h"
#include "store/store_internal.h"

DbStatus UpdateSubrecords(Index* entity, int32_t kind, const void* const* sources, size_t count, ChildCopy children) {
  if (!entity) return kStUpdateSubrecordsNullEntity;
  if (GetSubrecordKindSize(kind) == 0) return kStUpdateSubrecordsBadKind;
  // With append false, surplus sources are dropped without an error: three sources for two nodes
  // write two and return kDbOk.
  return WriteSubrecordsOfKind(entity, kind, sources, count, false, kStUpdateSubrecordsOverwriteFailed, children);
}

DbStatus UpdateSubrecords(Index* entity, int32_t kind, std::initializer_list<const void*> sources, ChildCopy children) {
  return UpdateSubrecords(entity, kind, sources.begin(), sources.size(), children);
}
