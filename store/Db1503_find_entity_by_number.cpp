#include "store/store.h"

DbStatus FindEntityByNumber(EntityId id, Index** entity) {
  if (entity) *entity = nullptr;
  // Number 0 (not numbered) and the hidden bit never name a stored entity.
  if (GetIdNumber(id) == 0 || (id & kIdDelBit)) return kStFindEntityByNumberNotFound;
  Index* found = IndexMapFind(id);
  if (!found) return kStFindEntityByNumberNotFound;
  if (entity) *entity = found;
  return kDbOk;
}
