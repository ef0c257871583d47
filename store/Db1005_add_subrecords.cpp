/*
 * Adds new subrecords of one kind to an entity, with the node size taken from the kind. The nodes
 * are linked into a private list that is handed over in one step.
 */
#include "store/dictionary.h"
#include "store/store.h"
#include "store/store_internal.h"

DbStatus AddSubrecords(Index* entity, int32_t kind, const void* const* sources, size_t count, ChildCopy children) {
  if (!entity) return kStAddSubrecordsNullEntity;
  const int32_t size = GetSubrecordKindSize(kind);
  if (size == 0) return kStAddSubrecordsBadKind;
  // Built apart first, so that a failure leaves the entity as it was.
  SubrecordNode* first = nullptr;
  SubrecordNode* last = nullptr;
  // A null source ends the input even when count is larger.
  for (size_t i = 0; i < count && sources[i]; ++i) {
    SubrecordNode* node = AllocSubrecord(kind, size, sources[i], children);
    if (!node) {
      // Nothing is attached to the entity yet, so the partial list has to be freed here.
      FreeSubrecordList(first);
      return kStAddSubrecordsNoMemory;
    }
    if (last)
      last->next = node;
    else
      first = node;
    last = node;
  }
  AppendSubrecordList(entity, first, last);
  return kDbOk;
}

DbStatus AddSubrecords(Index* entity, int32_t kind, std::initializer_list<const void*> sources, ChildCopy children) {
  return AddSubrecords(entity, kind, sources.begin(), sources.size(), children);
}
