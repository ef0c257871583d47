#include "store/store.h"

DbStatus SetEntityMode(Index* entity, int32_t mode, int32_t modeno) {
  if (!entity) return kStSetEntityModeNullEntity;
  if (!IsAllowedEntityMode(mode, modeno)) return kStSetEntityModeBadMode;
  // The top byte is mode and modeno; `del` and the number bits stay.
  entity->flags =
      static_cast<uint32_t>(mode) << 30 | static_cast<uint32_t>(modeno) << 24 | (entity->flags & 0x00ffffffu);
  return kDbOk;
}
