#include <cstring>

#include "store/store.h"

DbStatus SetMaxNumber(int32_t mode, int32_t modeno, int32_t value) {
  if (!IsAllowedEntityMode(mode, modeno)) return kStSetMaxNumberBadMode;
  CurrentStore().MaxNumberTable[mode * 64 + modeno] = value;
  return kDbOk;
}

int RebuildMaxNumberTable() {
  std::memset(CurrentStore().MaxNumberTable, 0, sizeof CurrentStore().MaxNumberTable);
  // Undone versions lie in front of the head and keep their numbers taken.
  Index* front = CurrentStore().StoreHead;
  while (front && front->prev) front = front->prev;
  for (const Index* e = front; e; e = e->next) {
    const int slot = static_cast<int>(e->flags >> 24);
    const int32_t no = static_cast<int32_t>(e->no);
    if (no > CurrentStore().MaxNumberTable[slot]) CurrentStore().MaxNumberTable[slot] = no;
  }
  return 0;
}
