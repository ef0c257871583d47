// FindEntityByKind: cursor search by mode, modeno and class, without masks.
#include "store/search.h"
#include "store/search_internal.h"

DbStatus FindEntityByKind(int32_t direction, int32_t mode, int32_t modeno, int32_t classNo, EntityId* id,
                          Index** cursor) {
  const EntityFilterValues filter{0, classNo, 0, true, mode, modeno, 0};
  return WalkStoreChain(direction, PassesEntityFilter, &filter, kStFindEntityByKindNone, id, cursor);
}
