#pragma once
// Small readers of entity records shared by the passes of the automatic
// architecture conversion. A field that cannot be read reads as 0.
#include <cstdint>

#include "store/store.h"

namespace autoarch {

inline int32_t ClassOf(const Index* entity) {
  int32_t classNo = 0;
  return GetEntityClass(entity, &classNo) == 0 ? classNo : 0;
}

// The layer number (the low 16 bits of the layer word).
inline int32_t LayerOf(const Index* entity) {
  int32_t word = 0;
  if (GetEntityLayer(entity, &word) != 0) return 0;
  return word & 0xffff;
}

inline EntityId IdOf(const Index* entity) {
  EntityId id = 0;
  GetEntityId(entity, &id);
  return id;
}

}  // namespace autoarch
