#include "store/store.h"

DbStatus NewEntity(Index** entity) {
  if (entity) *entity = nullptr;
  // New entities belong to an open drawing store.
  if (!CurrentStore().StoreHead) return kStNewEntityNoStore;
  Index* e = AllocEntity();
  if (!e) return kStNewEntityNoMemory;
  if (!entity) {
    FreeEntity(e);
    return kStNewEntityNoMemory;
  }
  *entity = e;
  return kDbOk;
}
