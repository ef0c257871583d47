/*
 * Steps through an entity's subrecords of one kind; `cont` 0 starts at the first node, any other
 * value resumes after `*cursor`.
 */
#include "store/store.h"

DbStatus NextSubrecordOfKind(int cont, Index* entity, int32_t kind, SubrecordNode** cursor) {
  if (!cursor) return kStNextSubrecordOfKindNone;
  SubrecordNode* node = nullptr;
  if (entity) node = cont ? (*cursor ? (*cursor)->next : nullptr) : entity->firstSubrecord;
  while (node && node->kind != static_cast<uint32_t>(kind)) node = node->next;
  *cursor = node;
  return node ? kDbOk : kStNextSubrecordOfKindNone;
}
