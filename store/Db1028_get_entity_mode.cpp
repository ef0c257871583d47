/*
 * Splits the top byte of flags into mode and modeno: 0x42 gives 1 and 2.
 */
#include "store/store.h"

DbStatus GetEntityMode(const Index* entity, int32_t* mode, int32_t* modeno) {
  if (!entity) return kStGetEntityModeNullEntity;
  if (mode) *mode = static_cast<int32_t>(entity->flags >> 30);
  if (modeno) *modeno = static_cast<int32_t>((entity->flags >> 24) & 0x3f);
  return kDbOk;
}
