#include <cstdlib>
#include <cstring>

#include "document/database.h"
#include "store/store.h"
#include "store/store_internal.h"

Index* StoreHead = nullptr;
int32_t MaxNumberTable[kMaxNumberTableSize] = {};
Index* UndoStopCursor = nullptr;
Index* RedoStopCursor = nullptr;
int ChildCopyMode = 0;

namespace {
// Allocations left before they start failing; -1: none fails.
int g_allocationsLeft = -1;
}  // namespace

int SetChildCopyMode(int mode) {
  const int previous = ChildCopyMode;
  if (mode >= 0 && mode <= 2) ChildCopyMode = mode;
  return previous;
}

void FailStoreAllocationsAfterForTest(int count) { g_allocationsLeft = count < 0 ? -1 : count; }

void* DbAlloc(size_t size) {
  if (g_allocationsLeft == 0) return nullptr;
  if (g_allocationsLeft > 0) --g_allocationsLeft;
  return std::calloc(1, size ? size : 1);
}

int DbFree(void* p) {
  std::free(p);
  return 0;
}

void ResetStoreState() {
  g_allocationsLeft = -1;
  ResetEntityDataMapContainer();
  // Undone versions lie in front of the head: free from the very front.
  Index* front = StoreHead;
  while (front && front->prev) front = front->prev;
  FreeEntityChain(front);
  StoreHead = nullptr;
  std::memset(MaxNumberTable, 0, sizeof MaxNumberTable);
  UndoStopCursor = nullptr;
  RedoStopCursor = nullptr;
  ChildCopyMode = 0;
  SetCurrentDatabase(nullptr);
}
