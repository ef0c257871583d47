// Undoing and redoing one history entity, and finding where an undo or a
// redo of n commands stops.
#include "store/history.h"
#include "store/history_internal.h"
#include "store/store.h"

namespace {

bool IsBoundary(const Index& e) { return e.classNo == kCommandBoundaryClass; }

// Removes the id's index entry only while it holds this very version: a
// broken history must not take another version's entry with it.
void RemoveIndexEntryOf(Index* e) {
  if (IndexMapFind(EntityIdOf(*e)) == e) IndexMapRemove(e);
}

}  // namespace

bool UndoHistoryEntity(Index* e, Index** removed, Index** restored) {
  *removed = nullptr;
  *restored = nullptr;
  switch (e->stat) {
    case 0:
      e->flags |= kFlagsDelBit;
      RemoveIndexEntryOf(e);
      *removed = e;
      return true;
    case 1:
    case 2: {
      if (e->stat == 1) *removed = e;  // a tombstone was hidden already
      e->flags |= kFlagsDelBit;
      Index* older = e->older;
      if (!older) {
        RemoveIndexEntryOf(e);
        return false;
      }
      // The older version keeps its newer link, so that a redo (or a cut of
      // the redo tail) finds it again.
      older->flags &= ~kFlagsDelBit;
      older->newer = e;
      IndexMapAdd(older);
      *restored = older;
      return true;
    }
    default:
      return true;  // not a history state: only stepped over
  }
}

bool RedoHistoryEntity(Index* e, Index** shown, Index** hidden) {
  *shown = nullptr;
  *hidden = nullptr;
  switch (e->stat) {
    case 0:
      e->flags &= ~kFlagsDelBit;
      IndexMapAdd(e);
      *shown = e;
      return true;
    case 1:
    case 2: {
      if (e->stat == 1) {
        e->flags &= ~kFlagsDelBit;
        IndexMapAdd(e);  // replaces the older version's entry
        *shown = e;
      }
      Index* older = e->older;
      if (!older) return false;
      older->flags |= kFlagsDelBit;
      older->newer = e;
      if (e->stat == 2) RemoveIndexEntryOf(older);
      *hidden = older;
      return true;
    }
    default:
      return true;
  }
}

Index* FindUndoStop(int32_t n) {
  if (n < 1) return nullptr;
  int32_t count = 0;
  for (Index* e = CurrentStore().StoreHead; e; e = e->next)
    if (IsBoundary(*e) && ++count == n) return e->next;  // null: nothing older to stop at
  return nullptr;
}

Index* FindRedoStop(int32_t n) {
  if (n < 1 || !CurrentStore().StoreHead || !CurrentStore().StoreHead->prev) return nullptr;
  int32_t count = 0;
  for (Index* e = CurrentStore().StoreHead->prev;; e = e->prev) {
    if (IsBoundary(*e) && ++count == n + 1) return e->next;
    if (!e->prev) return count == n ? e : nullptr;
  }
}
