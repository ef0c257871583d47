/*
 * Fetches a copy of a stored entity, but only if it has the expected class.
 */
#include "store/store.h"

DbStatus GetEntityOfKind(EntityId id, int32_t classNo, Index** entity) {
  if (entity) *entity = nullptr;
  Index* copy = nullptr;
  const DbStatus status = CopyEntityByNumber(id, &copy);
  if (status == kStCopyEntityByNumberNotFound) return kStGetEntityOfKindNotFound;
  if (status != kDbOk) return status;
  // Without an output pointer nobody could take the copy, so it is freed even when the class
  // matches.
  if (copy->classNo != classNo || !entity) {
    FreeEntity(copy);
    return kStGetEntityOfKindOtherClass;
  }
  *entity = copy;
  return kDbOk;
}
