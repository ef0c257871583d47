// The nested child chains of geometric subrecords and what a copy of a
// block does with them.
#include "store/primitives.h"
#include "store/store.h"
#include "store/store_internal.h"

Index** ChildChainWord(int32_t kind, void* block) {
  const int offset = ChildChainOffset(kind);
  if (offset < 0 || !block) return nullptr;
  return reinterpret_cast<Index**>(static_cast<char*>(block) + offset);
}

DbStatus GetChildChainSlot(int32_t kind, void* block, Index*** slot) {
  Index** word = ChildChainWord(kind, block);
  if (slot) *slot = word;
  return word ? kDbOk : kStGetChildChainSlotNoChain;
}

DbStatus ResolveCopiedChain(Index* source, Index** result, ChildCopy children) {
  switch (children) {
    case ChildCopy::kDeep:
      // The copies of the chain's own blocks reach every depth.
      return CopyEntityChain(source, result, ChildCopy::kDeep);
    case ChildCopy::kShare:
      *result = source;
      return kDbOk;
    case ChildCopy::kNone:
      break;
  }
  *result = nullptr;
  return kDbOk;
}

DbStatus ShareChildChainOnCopy(int32_t kind, void* data, ChildCopy children) {
  Index** slot = ChildChainWord(kind, data);
  if (!slot) return kDbOk;
  return ResolveCopiedChain(*slot, slot, children);
}
