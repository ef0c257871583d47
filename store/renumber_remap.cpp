// The reference steps of the handlers' Remap operation.
#include "store/index_map.h"
#include "store/store.h"
#include "store/value_lines.h"

// A null pointer, a pass without a map and the id 0 leave everything unchanged and are not
// counted.
int RemapReference(RemapPass& pass, EntityId* reference) {
  if (!reference || !pass.map || *reference == 0) return 0;
  uint64_t mapped = 0;
  if (pass.map->Get(*reference, mapped)) {
    *reference = mapped;
  } else {
    *reference = 0;
    // Only a non-zero id that the map lacks gets here, so a cleared reference is counted once.
    ++pass.dangling;
  }
  return 0;
}

int RemapReference(RemapPass& pass, uint32_t* reference) {
  if (!reference) return 0;
  EntityId id = *reference;
  // The 64-bit overload writes a whole EntityId, so it works on a widened local.
  RemapReference(pass, &id);
  *reference = static_cast<uint32_t>(id);
  return 0;
}

int AdoptParentIdentity(const RemapPass& pass, Index* chain) {
  const Index* owner = pass.owner;
  if (!owner) return 0;
  for (Index* e = chain; e; e = e->next) {
    e->no = owner->no;
    e->flags = owner->flags;
    e->layer = owner->layer;
    e->layerHigh = owner->layerHigh;
    e->classNo = owner->classNo;
    e->variant = owner->variant;
  }
  return 0;
}
