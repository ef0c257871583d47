/*
 * Keeps the table of highest entity numbers, from which new numbers are given out: one entry can
 * be set directly, or the whole table rebuilt from the store chain.
 */
#include <cstring>

#include "store/store.h"

DbStatus SetMaxNumber(int32_t mode, int32_t modeno, int32_t value) {
  if (!IsAllowedEntityMode(mode, modeno)) return kStSetMaxNumberBadMode;
  // Mode 1 with modeno 2 gives slot 66, the same index as the top byte of an entity's flags.
  CurrentStore().MaxNumberTable[mode * 64 + modeno] = value;
  return kDbOk;
}

int RebuildMaxNumberTable() {
  StoreContext& store = CurrentStore();
  std::memset(store.MaxNumberTable, 0, sizeof store.MaxNumberTable);
  // Undone versions lie in front of the head and keep their numbers taken.
  for (const Index* e = store.ChainFront(); e; e = e->next) {
    const int slot = static_cast<int>(e->flags >> 24);
    const int32_t no = static_cast<int32_t>(e->no);
    // The comparison is signed, so a number with the sign bit set never raises an entry.
    if (no > store.MaxNumberTable[slot]) store.MaxNumberTable[slot] = no;
  }
  return 0;
}
