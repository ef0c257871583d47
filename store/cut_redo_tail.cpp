// Dropping the redo tail and purging the history.
#include "store/history.h"
#include "store/store.h"

int CutRedoTail() {
  if (!CurrentStore().StoreHead || !CurrentStore().StoreHead->prev) return 0;
  Index* last = CurrentStore().StoreHead->prev;  // the oldest undone entity
  last->next = nullptr;
  CurrentStore().StoreHead->prev = nullptr;
  Index* front = last;
  while (front->prev) front = front->prev;
  for (Index* e = front; e; e = e->next) {
    // What stays must not point at what goes: the versions the undone ones
    // superseded lose their newer link, and no index entry may keep one.
    if (e->older && e->older->newer == e) e->older->newer = nullptr;
    if (IndexMapFind(EntityIdOf(*e)) == e) IndexMapRemove(e);
  }
  CurrentStore().RedoStopCursor = nullptr;  // it could only point into the freed part
  FreeEntityChain(front);
  return 0;
}

int PurgeHistory() {
  // A redo tail left in front would keep older links into the versions
  // freed below.
  CutRedoTail();
  CurrentStore().UndoStopCursor = nullptr;
  CurrentStore().RedoStopCursor = nullptr;
  Index* newHead = nullptr;
  for (Index* e = CurrentStore().StoreHead; e;) {
    Index* next = e->next;
    if ((e->flags & kFlagsDelBit) || e->classNo == kCommandBoundaryClass) {
      if (e->prev) e->prev->next = next;
      if (next) next->prev = e->prev;
      e->prev = nullptr;
      e->next = nullptr;
      // Boundaries are visible and indexed: their entries go with them.
      if (IndexMapFind(EntityIdOf(*e)) == e) IndexMapRemove(e);
      FreeEntity(e);
    } else {
      e->stat = 0;
      e->older = nullptr;
      e->newer = nullptr;
      if (!newHead) newHead = e;
    }
    e = next;
  }
  CurrentStore().StoreHead = newHead;
  return 0;
}
