#include "store/store.h"

// Clones each entity of a chain in order; with kDeep the clones' nested
// chains are copied too, at every depth.
DbStatus CopyEntityChain(const Index* chain, Index** copy, ChildCopy children) {
  if (!copy) return kStCopyEntityChainNoMemory;
  *copy = nullptr;
  Index* head = nullptr;
  Index* tail = nullptr;
  for (const Index* e = chain; e; e = e->next) {
    Index* clone = CloneEntity(e, children);
    if (!clone) {
      FreeEntityChain(head);
      return kStCopyEntityChainNoMemory;
    }
    clone->prev = tail;
    if (tail)
      tail->next = clone;
    else
      head = clone;
    tail = clone;
  }
  *copy = head;
  return kDbOk;
}
