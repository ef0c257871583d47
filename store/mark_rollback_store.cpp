// Mark and rollback of the current store around the conversion of a
// drawing.
#include "store/db_file.h"
#include "store/db_file_internal.h"
#include "store/store.h"

namespace {

bool g_marked = false;
Index* g_mark = nullptr;  // null: the store was empty when marked
Index* g_markPrev = nullptr;

// Undoes the index changes of an entity committed after the mark.
void Withdraw(Index* e) {
  switch (e->stat) {
    case 0:
      e->flags |= kFlagsDelBit;
      IndexMapRemove(e);
      break;
    case 1:
    case 2:
      e->flags |= kFlagsDelBit;
      if (e->older) {
        e->older->flags &= ~kFlagsDelBit;
        e->older->newer = nullptr;
        IndexMapAdd(e->older);
      }
      break;
    default:
      break;
  }
}

}  // namespace

int MarkOrRollbackStore(int operation) {
  if (operation == 0) {
    g_marked = true;
    g_mark = CurrentStore().StoreHead;
    g_markPrev = nullptr;
    if (g_mark) {
      g_markPrev = g_mark->prev;
      g_mark->prev = nullptr;
    }
    return 0;
  }
  if (operation != 1 || !g_marked) return 0;
  if (CurrentStore().StoreHead != g_mark) {
    Index* e = CurrentStore().StoreHead;
    for (; e && e != g_mark; e = e->next) Withdraw(e);
    if (!g_mark) {
      // Marked empty: everything committed since goes.
      FreeEntityChain(CurrentStore().StoreHead);
      CurrentStore().StoreHead = nullptr;
    } else if (e == g_mark && g_mark->prev) {
      Index* last = g_mark->prev;
      last->next = nullptr;
      g_mark->prev = nullptr;
      FreeEntityChain(CurrentStore().StoreHead);
      CurrentStore().StoreHead = g_mark;
    }
  }
  if (g_mark) g_mark->prev = g_markPrev;
  RebuildMaxNumberTable();
  return 0;
}

void ResetGrammarState() {
  g_marked = false;
  g_mark = nullptr;
  g_markPrev = nullptr;
  ResetProgressDots();
}
