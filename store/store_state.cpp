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
  static StoreContext* const context = new StoreContext;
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

IndexMap* StoreContext::EntityIndexOrNull() { return this == &ProcessStore() ? nullptr : &EntityIndex; }

Index* StoreContext::ChainFront() const {
  Index* front = StoreHead;
  while (front && front->prev) front = front->prev;
  return front;
}

void StoreContext::FreeEntities() {
  FreeEntityChain(ChainFront());
  StoreHead = nullptr;
  UndoStopCursor = nullptr;
  RedoStopCursor = nullptr;
  EntityIndex.RemoveAll();
}

StoreContext::~StoreContext() {
  if (&CurrentStore() == this) SetCurrentStore(nullptr);
  FreeEntities();
}

void ResetStoreState() {
  g_allocationsLeft = -1;
  ResetEntityDataMapContainer();
  // A drawing left current keeps its context, emptied: nothing it held
  // outlives the reset.
  for (StoreContext* context : {&CurrentStore(), &ProcessStore()}) {
    context->FreeEntities();
    std::memset(context->MaxNumberTable, 0, sizeof context->MaxNumberTable);
  }
  SetCurrentStore(nullptr);
  ChildCopyMode = 0;
}
