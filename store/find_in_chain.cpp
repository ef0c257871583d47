// FindEntityInChain, FindEntityByClass: look-ups inside any chain.
#include "store/number_maps.h"
#include "store/search.h"
#include "store/search_internal.h"

// Finds an entity by id, through the number maps if their container exists and otherwise by
// walking `next`, or by mode, mode number and class; the walks pass over entities marked deleted.
Index* FindEntityInChain(Index* head, EntityId id) {
  if (EntityDataMapContainer* maps = GetEntityDataMapContainer()) return maps->FindEntity(head, id);
  for (Index* e = head; e; e = e->next) {
    if ((e->flags & kFlagsDelBit) == 0 && EntityIdOf(*e) == id) return e;
  }
  return nullptr;
}

// The match nearest the head wins; null without one.
Index* FindEntityByClass(Index* head, int32_t mode, int32_t modeno, int32_t classNo) {
  for (Index* e = head; e; e = e->next) {
    if ((e->flags & kFlagsDelBit) == 0 && EntityModeOf(e) == mode && EntityModeNoOf(e) == modeno &&
        e->classNo == classNo)
      return e;
  }
  return nullptr;
}
