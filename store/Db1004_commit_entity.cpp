// Committing one entity: new, change, delete or free.
#include "store/search.h"
#include "store/store.h"

uint64_t GetEntityNumber(const Index& entity) { return GetIdNumber(EntityIdOf(entity)); }

bool IsAllowedEntityMode(int32_t mode, int32_t modeno) {
  if (mode == 0) return modeno >= 0 && modeno <= 63;
  return mode >= 1 && mode <= 3 && modeno >= 1 && modeno <= 63;
}

bool IsCommittableEntity(const Index& entity) {
  const int32_t mode = static_cast<int32_t>(entity.flags >> 30);
  const int32_t modeno = static_cast<int32_t>((entity.flags >> 24) & 0x3f);
  if (!IsAllowedEntityMode(mode, modeno)) return false;
  // Drawn entities live on a layer; the system's own entities (mode 0 /
  // modeno 0) and those of modes 2 and 3 may carry any layer word.
  if ((mode == 1 || (mode == 0 && modeno != 0)) && (entity.layer < 1 || entity.layer > kMaxEntityLayer)) return false;
  return entity.classNo >= 1 && entity.classNo <= kMaxEntityClass;
}

namespace {

void FreeSubrecordsOf(Index* e) {
  FreeSubrecordList(e->firstSubrecord);
  e->firstSubrecord = nullptr;
  e->lastSubrecord = nullptr;
}

DbStatus CommitDelete(Index* e) {
  if (GetEntityNumber(*e) == 0) {
    // Never stored: there is nothing to delete.
    FreeEntity(e);
    return kDbOk;
  }
  // The group neighbours are re-linked around the entity first; their
  // changed copies are committed once the tombstone is in place.
  Index* neighbours = nullptr;
  const DbStatus repaired = RepairGroupLinks(e, &neighbours);
  if (repaired != kDbOk) return repaired;

  Index* stored = IndexMapFind(EntityIdOf(*e));
  if (!stored) {
    FreeChainAt(&neighbours);  // a work chain: the number maps may track it
    return kStCommitEntityNoStoredVersion;
  }
  stored->flags |= kFlagsDelBit;
  stored->newer = e;
  e->flags |= kFlagsDelBit;
  e->newer = nullptr;
  e->older = stored;
  e->stat = 2;
  FreeSubrecordsOf(e);
  IndexMapRemove(e);
  LinkEntityChain(&CurrentStore().StoreHead, e);

  if (neighbours && AddEntityChain(neighbours) != kDbOk) {
    // The delete itself is done and the tombstone belongs to the store; a
    // neighbour that cannot be committed keeps its stored links.
    FreeChainAt(&neighbours);
  }
  return kDbOk;
}

DbStatus CommitAdd(Index* e) {
  if (!IsCommittableEntity(*e)) return kStCommitEntityBadModeLayerClass;
  if (GetEntityNumber(*e) != 0) {
    Index* stored = IndexMapFind(EntityIdOf(*e));
    if (!stored) return kStCommitEntityNoStoredVersion;
    stored->flags |= kFlagsDelBit;
    stored->newer = e;
    e->flags &= ~kFlagsDelBit;
    e->newer = nullptr;
    e->older = stored;
    e->stat = 1;
  } else {
    const int slot = static_cast<int>(e->flags >> 24);  // mode * 64 + modeno
    // A damaged (negative) entry must not hand out number 0 or a number
    // with the sign bit set.
    const int32_t highest = CurrentStore().MaxNumberTable[slot] < 0 ? 0 : CurrentStore().MaxNumberTable[slot];
    if (highest >= kMaxGivenEntityNumber) return kStCommitEntityNumbersExhausted;
    CurrentStore().MaxNumberTable[slot] = highest + 1;
    e->no = static_cast<uint32_t>(highest + 1);
    e->flags &= 0xff000000u;  // number bits 32-54 and `del` cleared
    e->newer = nullptr;
    e->older = nullptr;
    e->stat = 0;
  }
  IndexMapAdd(e);
  LinkEntityChain(&CurrentStore().StoreHead, e);
  return kDbOk;
}

}  // namespace

DbStatus CommitEntity(Index* entity, int32_t operation) {
  if (!entity) return kStCommitEntityNullEntity;
  if (operation < kCommitFree || operation > kCommitAdd) return kStCommitEntityBadOperation;
  // The caller has taken the entity out of its chain (or it never was in
  // one); stale links must not reach into the store.
  entity->prev = nullptr;
  entity->next = nullptr;
  switch (operation) {
    case kCommitFree:
      FreeEntity(entity);
      return kDbOk;
    case kCommitDelete:
      return CommitDelete(entity);
    default:
      return CommitAdd(entity);
  }
}

void DeleteEntityByNumber(EntityId id) {
  Index* copy = nullptr;
  if (CopyEntityByNumber(id, &copy) != kDbOk) return;
  // A copy that could not be committed is still ours.
  if (CommitEntity(copy, kCommitDelete) != kDbOk) FreeEntity(copy);
}
