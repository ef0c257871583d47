// The reference steps of the handlers' Remap operation.
#include "store/index_map.h"
#include "store/store.h"
#include "store/value_lines.h"

int RemapReference(EntityId* reference) {
  if (!reference || !RenumberMap || *reference == 0) return 0;
  uint64_t mapped = 0;
  if (RenumberMap->Get(*reference, mapped)) {
    *reference = mapped;
  } else {
    *reference = 0;
    ++DanglingCount;
  }
  return 0;
}

int RemapReference(uint32_t* reference) {
  if (!reference) return 0;
  EntityId id = *reference;
  RemapReference(&id);
  *reference = static_cast<uint32_t>(id);
  return 0;
}

int AdoptParentIdentity(Index* chain) {
  if (!RemapOwner) return 0;
  for (Index* e = chain; e; e = e->next) {
    e->no = RemapOwner->no;
    e->flags = RemapOwner->flags;
    e->layer = RemapOwner->layer;
    e->layerHigh = RemapOwner->layerHigh;
    e->classNo = RemapOwner->classNo;
    e->variant = RemapOwner->variant;
  }
  return 0;
}
