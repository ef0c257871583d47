// Undo of n commands one entity per call, for the drawing document.
#include "platform/messages.h"
#include "platform/text.h"
#include "store/history.h"
#include "store/history_internal.h"
#include "store/store.h"

DbStatus UndoStep(int cont, int32_t n, Index** removed, Index** restored) {
  if (removed) *removed = nullptr;
  if (restored) *restored = nullptr;
  if (cont == 0) {
    Index* stop = FindUndoStop(n);
    if (!stop) return kStUndoStepTooFew;
    CurrentStore().UndoStopCursor = stop;
  } else if (!CurrentStore().UndoStopCursor || !CurrentStore().StoreHead ||
             CurrentStore().StoreHead == CurrentStore().UndoStopCursor || !CurrentStore().StoreHead->next) {
    // Done. The last test guards against a cursor that no longer lies in
    // the chain: the head must never step off the store's last entity.
    CurrentStore().UndoStopCursor = nullptr;
    return kStUndoStepComplete;
  }
  Index* e = CurrentStore().StoreHead;
  Index* hidden = nullptr;
  Index* shown = nullptr;
  if (!UndoHistoryEntity(e, &hidden, &shown)) MBErrorO("Undo", Jp("履歴情報が異常です。"));
  CurrentStore().StoreHead = e->next;
  if (removed) *removed = hidden;
  if (restored) *restored = shown;
  return kDbOk;
}
