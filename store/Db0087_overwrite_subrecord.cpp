// The write primitive behind every overwrite: a source block over a node,
// in place when it fits, else by a new node at the same list position.
#include <algorithm>
#include <cstring>

#include "store/dictionary.h"
#include "store/list_node.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/store_internal.h"

namespace {

// The chain the node held before the write is dropped by the node. It
// survives only where it is still owned: by the node again (the very chain
// is kept), or by the caller's source block when that is a block of its own.
void ReleaseDroppedChain(Index* old, Index* kept, Index* sourceChain, bool sourceIsNode) {
  if (!old || old == kept) return;
  if (old == sourceChain && !sourceIsNode) return;
  FreeEntityChain(old);
}

DbStatus Replace(SubrecordNode** cursor, int32_t kind, int32_t size, const void* source, Index* entity,
                 SubrecordNode* prev, Index* sourceChain, ChildCopy children) {
  SubrecordNode* old = *cursor;
  SubrecordNode* fresh = AllocSubrecord(kind, size, source, children);
  if (!fresh) return kStOverwriteSubrecordNoMemory;
  RemoveListNode(entity, old, prev);
  InsertSubrecordAfter(entity, prev, fresh);
  if (Index** slot = ChildChainWord(kind, old->data)) {
    Index* kept = *ChildChainWord(kind, fresh->data);
    Index* oldChain = *slot;
    *slot = nullptr;
    ReleaseDroppedChain(oldChain, kept, sourceChain, source == old->data);
  }
  FreeSubrecord(old);
  *cursor = fresh;
  return 1;
}

}  // namespace

DbStatus OverwriteSubrecord(SubrecordNode** cursor, int32_t size, const void* source, Index* entity,
                            SubrecordNode* prev, ChildCopy children) {
  if (!cursor || !*cursor) return kStOverwriteSubrecordNoNode;
  SubrecordNode* node = *cursor;
  // A replacement relinks the node, so its predecessor must be the real one.
  const bool linked = entity && (prev ? prev->next == node : entity->firstSubrecord == node);
  const auto kind = static_cast<int32_t>(node->kind);
  const int32_t kindSize = GetSubrecordKindSize(kind);
  char* data = static_cast<char*>(node->data);

  if (kindSize == 1) {
    const char* text = source ? static_cast<const char*>(source) : "";
    const size_t bytes = std::strlen(text) + 1;
    if (bytes > static_cast<size_t>(std::max(node->length, 0))) {
      if (!linked) return kStOverwriteSubrecordNoNode;
      return Replace(cursor, kind, kindSize, text, entity, prev, nullptr, children);
    }
    std::memmove(data, text, bytes);
    std::memset(data + bytes, 0, static_cast<size_t>(node->length) - bytes);
    return kDbOk;
  }

  // The block as the source gives it, and whether it fits the node.
  PText text{};
  SPolyline poly{};
  Index* sourceChain = nullptr;
  bool fits = true;
  size_t bytes = 0;
  if (kind == kKindPtext) {
    if (source) std::memcpy(&text, source, sizeof text);
    if (!text.text) text.text = const_cast<char*>("");
    fits = std::strlen(text.text) <= std::strlen(data + sizeof text);
    sourceChain = text.children;
  } else if (kind == kKindSpolyline) {
    if (source) std::memcpy(&poly, source, sizeof poly);
    SPolyline stored;
    std::memcpy(&stored, data, sizeof stored);
    fits = std::max(poly.cnt, 0) <= std::max(stored.cnt, 0);
    sourceChain = poly.head.children;
  } else {
    bytes = static_cast<size_t>(std::clamp(size, 0, std::max(node->length, 0)));
    const int offset = ChildChainOffset(kind);
    if (source && offset >= 0 && static_cast<size_t>(offset) + sizeof(Index*) <= bytes)
      std::memcpy(&sourceChain, static_cast<const char*>(source) + offset, sizeof sourceChain);
  }
  if (!fits) {
    if (!linked) return kStOverwriteSubrecordNoNode;
    return Replace(cursor, kind, kindSize, source, entity, prev, sourceChain, children);
  }

  // In place. The chain the copy carries is settled first, so that a failed
  // deep copy leaves the node as it was.
  Index** slot = ChildChainWord(kind, data);
  const bool writesSlot = slot && (kind == kKindPtext || kind == kKindSpolyline ||
                                   static_cast<size_t>(ChildChainOffset(kind)) + sizeof(Index*) <= bytes);
  Index* oldChain = slot ? *slot : nullptr;
  Index* newChain = nullptr;
  if (writesSlot) {
    if (DbStatus st = ResolveCopiedChain(sourceChain, &newChain, children)) return st;
  }
  const bool sourceIsNode = source == data;

  if (kind == kKindPtext) {
    char* area = data + sizeof text;
    const size_t textBytes = std::strlen(text.text) + 1;
    std::memmove(area, text.text, textBytes);
    text.text = area;
    std::memcpy(data, &text, sizeof text);
  } else if (kind == kKindSpolyline) {
    auto* points = reinterpret_cast<SPolylinePoint*>(data + sizeof poly);
    const size_t count = static_cast<size_t>(std::max(poly.cnt, 0));
    if (count && poly.p)
      std::memmove(points, poly.p, count * sizeof(SPolylinePoint));
    else if (count)
      std::memset(points, 0, count * sizeof(SPolylinePoint));
    poly.p = count ? points : nullptr;
    std::memcpy(data, &poly, sizeof poly);
  } else if (source) {
    std::memmove(data, source, bytes);
  } else {
    std::memset(data, 0, bytes);
  }

  if (writesSlot) {
    *slot = newChain;
    ReleaseDroppedChain(oldChain, newChain, sourceChain, sourceIsNode);
  }
  return kDbOk;
}
