/*
 * Walks an entity's subrecords one per call, with the position kept in the caller's cursor.
 */
#include "store/store.h"

DbStatus NextSubrecord(int cont, Index* entity, int32_t* kind, void** data, SubrecordNode** cursor) {
  if (!cursor) return kStNextSubrecordNone;
  SubrecordNode* node = nullptr;
  // Continuing from a null cursor ends the walk instead of restarting it.
  if (entity) node = cont ? (*cursor ? (*cursor)->next : nullptr) : entity->firstSubrecord;
  *cursor = node;
  if (!node) return kStNextSubrecordNone;
  if (kind) *kind = static_cast<int32_t>(node->kind);
  // This points into the node itself, not to a copy.
  if (data) *data = node->data;
  return kDbOk;
}
