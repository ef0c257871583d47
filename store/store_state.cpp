#include <cstdlib>
#include <cstring>

#include "store/store.h"
#include "store/store_internal.h"

int ChildCopyMode = 0;

namespace {
// Allocations left before they start failing; -1: none fails.
int g_allocationsLeft = -1;
}  // namespace

StoreContext& ProcessStore() {
  // Never destroyed: entities still held at exit need no freeing, and the
  // store stays usable while other objects are destroyed.
  static StoreContext* const context = new StoreContext(false);
  return *context;
}

constinit StoreContext* store_detail::g_currentStore = nullptr;

void SetCurrentStore(StoreContext* context) {
  store_detail::g_currentStore = context == &ProcessStore() ? nullptr : context;
}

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

namespace {

void FreeContextChain(StoreContext& context) {
  // Undone versions lie in front of the head: free from the very front.
  Index* front = context.StoreHead;
  while (front && front->prev) front = front->prev;
  FreeEntityChain(front);
  context.StoreHead = nullptr;
}

void EmptyContext(StoreContext& context) {
  FreeContextChain(context);
  std::memset(context.MaxNumberTable, 0, sizeof context.MaxNumberTable);
  context.UndoStopCursor = nullptr;
  context.RedoStopCursor = nullptr;
  context.EntityIndex.RemoveAll();
}

}  // namespace

StoreContext::~StoreContext() {
  if (&CurrentStore() == this) SetCurrentStore(nullptr);
  FreeContextChain(*this);
}

void ResetStoreState() {
  g_allocationsLeft = -1;
  ResetEntityDataMapContainer();
  // A drawing left current keeps its context, emptied: nothing it held
  // outlives the reset.
  EmptyContext(CurrentStore());
  SetCurrentStore(nullptr);
  EmptyContext(ProcessStore());
  ChildCopyMode = 0;
}
