/*
 * Keeps at most one record per id, the one added last, under a key that hiding does not change.
 */
#include "store/index_map.h"

#include <cstring>

#include "store/index.h"

uint64_t IndexMap::KeyOf(const Index* entity) {
  uint64_t id;
  // On a little-endian machine flags fills the upper half, so its bit 23 becomes bit 55, which the
  // mask clears.
  std::memcpy(&id, entity, sizeof id);
  return id & ~kIdDelBit;
}

void IndexMap::Add(Index* entity) {
  if (entity) map_[KeyOf(entity)] = entity;
}

void IndexMap::Adds(Index* head) {
  for (Index* e = head; e; e = e->next)
    if (!(e->flags & kFlagsDelBit)) map_[KeyOf(e)] = e;
}

Index* IndexMap::Find(uint64_t id) const {
  auto it = map_.find(id & ~kIdDelBit);
  return it == map_.end() ? nullptr : it->second;
}

void IndexMap::Remove(Index* entity) {
  if (!entity) return;
  map_.erase(KeyOf(entity));
}

int FUIntMap::Get(uint64_t key, uint64_t& value) const {
  auto it = map_.find(key);
  if (it == map_.end()) return 0;
  value = it->second;
  return 1;
}
