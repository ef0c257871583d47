/*
 * Finds an entity's next subrecord of a kind together with its list predecessor, which
 * `OverwriteSubrecord` needs to relink a node.
 */
#include "store/store.h"

DbStatus NextSubrecordOfKindWithPrev(int cont, Index* entity, int32_t kind, SubrecordNode** cursor,
                                     SubrecordNode** prev) {
  if (prev) *prev = nullptr;
  if (!cursor) return kStNextSubrecordOfKindWithPrevNone;
  SubrecordNode* before = nullptr;
  SubrecordNode* node = nullptr;
  if (entity) {
    if (!cont) {
      node = entity->firstSubrecord;
    } else if (*cursor) {
      before = *cursor;
      node = before->next;
    }
  }
  while (node && node->kind != static_cast<uint32_t>(kind)) {
    before = node;
    node = node->next;
  }
  *cursor = node;
  if (!node) return kStNextSubrecordOfKindWithPrevNone;
  // Null here means the node is first in the list; a miss has already left it null.
  if (prev) *prev = before;
  return kDbOk;
}
