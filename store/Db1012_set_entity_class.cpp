/*
 * Sets an entity's class; a number outside 1 to kMaxEntityClass leaves the entity unchanged.
 */
#include "store/store.h"

DbStatus SetEntityClass(Index* entity, int32_t classNo) {
  if (!entity) return kStSetEntityClassNullEntity;
  if (classNo < 1 || classNo > kMaxEntityClass) return kStSetEntityClassBadClass;
  entity->classNo = static_cast<uint16_t>(classNo);
  return kDbOk;
}
