// The copy-out behind every reader: a node's data into a caller's buffer.
// Either the whole copy happens or the buffer is left untouched.
#include <algorithm>
#include <cstring>

#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/store_internal.h"

// What lands in `buffer` depends on the kind: a pointer to a new string, a struct whose text or
// points are new blocks, or plain bytes. `size` limits only the last form. New blocks come from
// DbAlloc and pass to the caller on success.
DbStatus CopySubrecordOut(const SubrecordNode* node, int32_t size, void* buffer, ChildCopy children) {
  if (!node || !buffer) return kStCopySubrecordOutNoNode;
  const auto kind = static_cast<int32_t>(node->kind);
  const char* data = static_cast<const char*>(node->data);

  if (GetSubrecordKindSize(kind) == 1) {
    // The scan stops at the node's length, so data without a terminator is not overrun; "abc" in
    // an 8-byte node gives 4 bytes.
    const size_t bytes = strnlen(data, static_cast<size_t>(std::max(node->length, 0))) + 1;
    auto* text = static_cast<char*>(DbAlloc(bytes));
    if (!text) return kStCopySubrecordOutNoMemory;
    std::memcpy(text, data, bytes - 1);
    *static_cast<char**>(buffer) = text;
    return kDbOk;
  }

  if (kind == kKindPtext) {
    PText block;
    std::memcpy(&block, data, sizeof block);
    const char* own = data + sizeof block;
    const size_t bytes = std::strlen(own) + 1;
    auto* text = static_cast<char*>(DbAlloc(bytes));
    if (!text) return kStCopySubrecordOutNoMemory;
    std::memcpy(text, own, bytes);
    // Resolved before the buffer is written, so a failure only has the new text to free.
    if (DbStatus st = ResolveCopiedChain(block.children, &block.children, children)) {
      DbFree(text);
      return st;
    }
    block.text = text;
    std::memcpy(buffer, &block, sizeof block);
    return kDbOk;
  }

  if (kind == kKindSpolyline) {
    SPolyline block;
    std::memcpy(&block, data, sizeof block);
    SPolylinePoint* points = nullptr;
    // A count of zero or less allocates nothing and hands out a null `p`.
    if (block.cnt > 0) {
      const size_t bytes = static_cast<size_t>(block.cnt) * sizeof(SPolylinePoint);
      points = static_cast<SPolylinePoint*>(DbAlloc(bytes));
      if (!points) return kStCopySubrecordOutNoMemory;
      std::memcpy(points, data + sizeof block, bytes);
    }
    if (DbStatus st = ResolveCopiedChain(block.head.children, &block.head.children, children)) {
      DbFree(points);
      return st;
    }
    block.p = points;
    std::memcpy(buffer, &block, sizeof block);
    return kDbOk;
  }

  // A fixed block: at most `size` bytes reach the buffer.
  const auto bytes = static_cast<size_t>(std::clamp(size, 0, std::max(node->length, 0)));
  const int offset = ChildChainOffset(kind);
  Index* chain = nullptr;
  // The chain is resolved only if its whole pointer fits: at offset 16 with 8-byte pointers,
  // `bytes` must be at least 24.
  const bool carriesChain = offset >= 0 && static_cast<size_t>(offset) + sizeof chain <= bytes;
  if (carriesChain) {
    std::memcpy(&chain, data + offset, sizeof chain);
    if (DbStatus st = ResolveCopiedChain(chain, &chain, children)) return st;
  }
  std::memmove(buffer, data, bytes);
  // The block copy brought along the node's own chain pointer; the resolved one replaces it.
  if (carriesChain) std::memcpy(static_cast<char*>(buffer) + offset, &chain, sizeof chain);
  return kDbOk;
}
