#include "store/store.h"

DbStatus CopyEntityByNumber(EntityId id, Index** entity, ChildCopy children) {
  if (entity) *entity = nullptr;
  Index* stored = nullptr;
  if (FindEntityByNumber(id, &stored) != kDbOk) return kStCopyEntityByNumberNotFound;
  if (!entity) return kDbOk;
  Index* copy = CloneEntity(stored, children);
  if (!copy) return kStCopyEntityByNumberNoMemory;
  *entity = copy;
  return kDbOk;
}

Index* CopyCurrentVersion(const Index* entity) {
  // The versions of one id are listed along `newer`; the first one without
  // `del` is the live one.
  for (const Index* e = entity; e; e = e->newer)
    if (!(e->flags & kFlagsDelBit)) return CloneEntity(e);
  return nullptr;
}
