// FindEntityByAttributes: FindEntity that also asks for a subrecord kind.
#include "store/search.h"
#include "store/search_internal.h"

DbStatus FindEntityByAttributes(int32_t direction, int32_t maskFlags, int32_t classNo, int32_t layer, int32_t kind,
                                EntityId* id, Index** cursor) {
  const EntityFilterValues filter{maskFlags, classNo, layer, false, 0, 0, kind};
  return WalkStoreChain(direction, PassesEntityFilter, &filter, kStFindEntityByAttributesNone, id, cursor);
}
