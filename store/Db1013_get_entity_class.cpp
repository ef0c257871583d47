/*
 * Reads an entity's class; a null classNo only skips the output.
 */
#include "store/store.h"

DbStatus GetEntityClass(const Index* entity, int32_t* classNo) {
  if (!entity) return kStGetEntityClassNullEntity;
  if (classNo) *classNo = entity->classNo;
  return kDbOk;
}
