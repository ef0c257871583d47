/*
 * Reads an entity's layer; a null layer only skips the output.
 */
#include "store/store.h"

DbStatus GetEntityLayer(const Index* entity, int32_t* layer) {
  if (!entity) return kStGetEntityLayerNullEntity;
  if (layer) *layer = entity->layer;
  return kDbOk;
}
