/*
 * Copies the subrecords of one kind, in list order, into the caller's buffers and returns how many
 * were filled, or a status code on failure.
 */
#include "store/dictionary.h"
#include "store/store.h"

int32_t GetSubrecords(const Index* entity, int32_t kind, void* const* buffers, size_t count, ChildCopy children) {
  if (!entity) return kStGetSubrecordsNullEntity;
  const int32_t size = GetSubrecordKindSize(kind);
  if (size == 0) return kStGetSubrecordsBadKind;
  int32_t copied = 0;
  const SubrecordNode* node = entity->firstSubrecord;
  // A null buffer ends the run early. For kind 5 in a list of kinds 5, 7, 5, the first two buffers
  // get the first and third nodes.
  for (size_t i = 0; i < count && buffers[i]; ++i) {
    while (node && node->kind != static_cast<uint32_t>(kind)) node = node->next;
    if (!node) break;
    if (CopySubrecordOut(node, size, buffers[i], children) != 0) return kStGetSubrecordsCopyFailed;
    ++copied;
    node = node->next;
  }
  return copied;
}

int32_t GetSubrecords(const Index* entity, int32_t kind, std::initializer_list<void*> buffers, ChildCopy children) {
  return GetSubrecords(entity, kind, buffers.begin(), buffers.size(), children);
}
