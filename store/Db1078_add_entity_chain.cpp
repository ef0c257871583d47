// Committing whole chains: changes and new entities, tombstones, and the
// finished chains of a conversion.
#include "store/store.h"

DbStatus AddEntityChain(Index* chain) {
  if (!chain) return kDbOk;
  // All or nothing: every entity is checked before anything changes.
  for (const Index* e = chain; e; e = e->next)
    if (GetEntityNumber(*e) == 0 || !IsCommittableEntity(*e)) return kStAddEntityChainBadEntity;

  // Oldest first, so that of two versions of one id in the chain the one
  // nearer the head ends up live.
  for (Index* e = GetChainTail(chain); e; e = e->prev) {
    if (Index* stored = IndexMapFind(EntityIdOf(*e)); stored && stored != e) {
      stored->flags |= kFlagsDelBit;
      stored->newer = e;
      e->flags &= ~kFlagsDelBit;
      e->newer = nullptr;
      e->older = stored;
      e->stat = 1;
    }
    // A hidden entity without a stored version stays out of the index,
    // which holds visible versions only.
    if (!(e->flags & kFlagsDelBit)) IndexMapAdd(e);
  }
  LinkEntityChain(&CurrentStore().StoreHead, chain);
  return kDbOk;
}

int MarkEntitiesDeleted(Index* chain) {
  for (Index* e = chain; e; e = e->next) {
    Index* stored = IndexMapFind(EntityIdOf(*e));
    if (stored && stored != e) {
      stored->flags |= kFlagsDelBit;
      stored->newer = e;
      e->older = stored;
      IndexMapRemove(e);
    } else {
      e->older = nullptr;
    }
    e->flags |= kFlagsDelBit;
    e->newer = nullptr;
    e->stat = 2;
    FreeSubrecordList(e->firstSubrecord);
    e->firstSubrecord = nullptr;
    e->lastSubrecord = nullptr;
  }
  LinkEntityChain(&CurrentStore().StoreHead, chain);
  return 0;
}

int InsertEntityChain(Index* chain) {
  IndexMapAdds(chain);
  LinkEntityChain(&CurrentStore().StoreHead, chain);
  return 0;
}
