// Redo of n commands at once (the journal replay).
#include "store/history.h"
#include "store/history_internal.h"
#include "store/store.h"

// Each pass redoes the entity in front of the head and then moves the head onto it.
DbStatus RedoSteps(int32_t n) {
  Index* stop = FindRedoStop(n);
  if (!stop) return kStRedoStepsTooFew;
  for (Index* e = CurrentStore().StoreHead->prev; e; e = CurrentStore().StoreHead->prev) {
    Index* shown = nullptr;
    Index* hidden = nullptr;
    RedoHistoryEntity(e, &shown, &hidden);
    CurrentStore().StoreHead = e;
    // Tested after the redo, so the stop entity itself is redone, whereas UndoSteps leaves its
    // stop entity untouched.
    if (e == stop) break;
  }
  return kDbOk;
}
