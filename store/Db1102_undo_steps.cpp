// Undo of n commands at once (the journal replay).
#include "store/history.h"
#include "store/history_internal.h"
#include "store/store.h"

DbStatus UndoSteps(int32_t n) {
  Index* stop = FindUndoStop(n);
  if (!stop) return kStUndoStepsTooFew;
  while (CurrentStore().StoreHead && CurrentStore().StoreHead != stop) {
    Index* e = CurrentStore().StoreHead;
    Index* removed = nullptr;
    Index* restored = nullptr;
    UndoHistoryEntity(e, &removed, &restored);  // no messages here
    CurrentStore().StoreHead = e->next;
  }
  return kDbOk;
}
