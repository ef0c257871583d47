#include <bit>
#include <cstring>

#include "store/store.h"

static_assert(std::endian::native == std::endian::little);

EntityId EntityIdOf(const Index& entity) {
  // The id is the record's first two words read as one little-endian value.
  EntityId id;
  std::memcpy(&id, &entity, sizeof id);
  return id;
}

DbStatus GetEntityId(const Index* entity, EntityId* id) {
  if (id) *id = 0;
  if (!entity) return kStGetEntityIdNullEntity;
  if (id) *id = EntityIdOf(*entity);
  return kDbOk;
}
