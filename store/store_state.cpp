#include <cstdlib>
#include <cstring>

#include "store/node_pool.h"
#include "store/store.h"
#include "store/store_internal.h"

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

ChildCopy DefaultChildCopy() { return CurrentStore().DefaultChildCopyMode; }
void SetDefaultChildCopy(ChildCopy mode, StoreContext& context) { context.DefaultChildCopyMode = mode; }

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

// Under AddressSanitizer the records and nodes come from the C library: in
// a pool a use after free would go unseen, and so would a leaked node.
#if !defined(__SANITIZE_ADDRESS__)
namespace {

// Never destroyed, like the process's store: entities still held at exit
// need no freeing.
NodePool& Pool() {
  static NodePool* const pool = new NodePool;
  return *pool;
}

}  // namespace
#endif

void* AllocStoreNode(size_t size) {
  if (g_allocationsLeft == 0) return nullptr;
  if (g_allocationsLeft > 0) --g_allocationsLeft;
#if defined(__SANITIZE_ADDRESS__)
  return std::calloc(1, size ? size : 1);
#else
  return Pool().Alloc(size);
#endif
}

void FreeStoreNode(void* block) {
#if defined(__SANITIZE_ADDRESS__)
  std::free(block);
#else
  Pool().Free(block);
#endif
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
    context->DefaultChildCopyMode = ChildCopy::kNone;
  }
  SetCurrentStore(nullptr);
}
