#include "store/dictionary.h"
#include "store/store.h"
#include "store/store_internal.h"

DbStatus UpdateSubrecords(Index* entity, int32_t kind, const void* const* sources, size_t count) {
  if (!entity) return kStUpdateSubrecordsNullEntity;
  if (GetSubrecordKindSize(kind) == 0) return kStUpdateSubrecordsBadKind;
  return WriteSubrecordsOfKind(entity, kind, sources, count, false, kStUpdateSubrecordsOverwriteFailed);
}

DbStatus UpdateSubrecords(Index* entity, int32_t kind, std::initializer_list<const void*> sources) {
  return UpdateSubrecords(entity, kind, sources.begin(), sources.size());
}
