/*
 * Adds copies of all subrecords of one entity, whatever their kind, to another entity's list, in
 * the same order.
 */
#include "store/store.h"
#include "store/store_internal.h"

DbStatus CopySubrecords(Index* target, const Index* source, ChildCopy children) {
  if (!target || !source) return kStCopySubrecordsNullEntity;
  // Built apart first (this also makes copying an entity onto itself safe).
  SubrecordNode* first = nullptr;
  SubrecordNode* last = nullptr;
  for (const SubrecordNode* node = source->firstSubrecord; node; node = node->next) {
    // The size is the node's own length, so no kind lookup is needed here.
    SubrecordNode* copy = AllocSubrecord(static_cast<int32_t>(node->kind), node->length, node->data, children);
    if (!copy) {
      FreeSubrecordList(first);
      return kStCopySubrecordsNoMemory;
    }
    if (last)
      last->next = copy;
    else
      first = copy;
    last = copy;
  }
  // The source walk has ended by now, so the list can grow even when target and source are the
  // same entity.
  AppendSubrecordList(target, first, last);
  return kDbOk;
}
