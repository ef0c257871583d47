#pragma once
// New 3D entities (mode 1, mode number 1) for the tests of the interference
// check, numbered by hand.
#include <cstdint>

#include "store/store.h"

namespace modelentity {

// The id of the 3D entity of that number.
inline EntityId Id(uint64_t number) { return MakeEntityId(number, 1, 1); }

// A new entity of that number, class and variant on layer 1, of system
// `system`; not stored.
inline Index* NewEntity(uint64_t number, int classNo, int variant = 0, uint32_t system = 0) {
  Index* e = AllocEntity();
  const EntityId id = Id(number);
  e->no = static_cast<uint32_t>(id);
  e->flags = static_cast<uint32_t>(id >> 32);
  e->layer = 1;
  e->layerHigh = system;
  e->classNo = static_cast<uint16_t>(classNo);
  e->variant = static_cast<uint16_t>(variant);
  return e;
}

}  // namespace modelentity
