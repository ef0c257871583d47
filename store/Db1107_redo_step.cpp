// Redo of n commands one entity per call, for the drawing document.
#include "platform/messages.h"
#include "platform/text.h"
#include "store/history.h"
#include "store/history_internal.h"
#include "store/store.h"

DbStatus RedoStep(int cont, int32_t n, Index** shown, Index** hidden) {
  if (shown) *shown = nullptr;
  if (hidden) *hidden = nullptr;
  if (cont == 0) {
    Index* stop = FindRedoStop(n);
    if (!stop) return kStRedoStepTooFew;
    CurrentStore().RedoStopCursor = stop;
  } else if (!CurrentStore().RedoStopCursor || !CurrentStore().StoreHead || !CurrentStore().StoreHead->prev) {
    CurrentStore().RedoStopCursor = nullptr;
    return kStRedoStepComplete;
  }
  Index* e = CurrentStore().StoreHead->prev;
  Index* visible = nullptr;
  Index* superseded = nullptr;
  if (!RedoHistoryEntity(e, &visible, &superseded)) MBErrorO("Redo", Jp("履歴情報が異常です。"));
  CurrentStore().StoreHead = e;
  // The stop entity redone: the next call reports the redo complete.
  if (e == CurrentStore().RedoStopCursor) CurrentStore().RedoStopCursor = nullptr;
  if (shown) *shown = visible;
  if (hidden) *hidden = superseded;
  return kDbOk;
}
