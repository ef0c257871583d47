#include "store/store.h"

DbStatus SetEntityLayer(Index* entity, int32_t layer) {
  if (!entity) return kStSetEntityLayerNullEntity;
  // Every entity lands on a real layer; layer 1 takes the strays.
  entity->layer = layer < 1 || layer > kMaxEntityLayer ? 1 : layer;
  return kDbOk;
}
