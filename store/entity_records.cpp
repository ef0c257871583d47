// Allocation, release and cloning of entity records and subrecord nodes.
// A node and its data are one allocation: the node's fields, then the data.
#include <algorithm>
#include <cstring>

#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/store_internal.h"

// Creates, copies and frees entities together with everything they own. An entity owns its
// subrecord list, and a subrecord whose kind has a child chain word owns that chain, so freeing
// recurses from FreeEntity through FreeSubrecord to FreeEntityChain and back. CloneEntity rebuilds
// the list with AllocSubrecord, which redirects inner pointers to the new node.
Index* AllocEntity() { return static_cast<Index*>(AllocStoreNode(sizeof(Index))); }

namespace {

SubrecordNode* NewNode(uint32_t kind, size_t dataBytes) {
  auto* node = static_cast<SubrecordNode*>(AllocStoreNode(sizeof(SubrecordNode) + dataBytes));
  if (!node) return nullptr;
  node->kind = kind;
  // The data begins right behind the node, so it is released with the node and must not be freed
  // by itself.
  node->data = node + 1;
  return node;
}

}  // namespace

SubrecordNode* AllocSubrecord(int32_t kind, int32_t length, const void* source, ChildCopy children) {
  const int32_t size = GetSubrecordKindSize(kind);
  if (size <= 0) return nullptr;
  SubrecordNode* node = nullptr;

  // Size 1 marks the text kinds. `length` is ignored and measured from the source instead: "abc"
  // gives 4, terminator included.
  if (size == 1) {
    const char* text = source ? static_cast<const char*>(source) : "";
    const size_t bytes = std::strlen(text) + 1;
    if (bytes > static_cast<size_t>(INT32_MAX)) return nullptr;
    node = NewNode(kind, bytes);
    if (!node) return nullptr;
    node->length = static_cast<int32_t>(bytes);
    std::memcpy(node->data, text, bytes);
    return node;
  }

  if (kind == kKindPtext) {
    PText block{};
    if (source) std::memcpy(&block, source, sizeof block);
    const char* text = block.text ? block.text : "";
    const size_t bytes = std::strlen(text) + 1;
    node = NewNode(kind, sizeof block + bytes);
    if (!node) return nullptr;
    char* area = static_cast<char*>(node->data) + sizeof block;
    std::memcpy(area, text, bytes);
    // The copied block still points at the source's text; it is redirected to the bytes behind the
    // block, so the node does not depend on the source.
    block.text = area;
    std::memcpy(node->data, &block, sizeof block);
  } else if (kind == kKindSpolyline) {
    SPolyline block{};
    if (source) std::memcpy(&block, source, sizeof block);
    // A negative count is taken as 0, which leaves no points and a null pointer.
    const size_t count = block.cnt > 0 ? static_cast<size_t>(block.cnt) : 0;
    node = NewNode(kind, sizeof block + count * sizeof(SPolylinePoint));
    if (!node) return nullptr;
    auto* points = reinterpret_cast<SPolylinePoint*>(static_cast<char*>(node->data) + sizeof block);
    if (count && block.p) std::memcpy(points, block.p, count * sizeof(SPolylinePoint));
    block.p = count ? points : nullptr;
    std::memcpy(node->data, &block, sizeof block);
  } else {
    node = NewNode(kind, static_cast<size_t>(size));
    if (!node) return nullptr;
    // For a kind of 24 bytes, a length of 8 copies 8, and 40 copies 24.
    const int32_t bytes = std::clamp(length, 0, size);
    if (source && bytes) std::memcpy(node->data, source, static_cast<size_t>(bytes));
  }
  // This is the fixed block size: text or points stored behind a block are not counted.
  node->length = size;

  // The word was copied as bytes and still names the source's chain; `children` tells
  // ResolveCopiedChain what to do with it.
  if (Index** slot = ChildChainWord(kind, node->data)) {
    if (ResolveCopiedChain(*slot, slot, children) != 0) {
      FreeStoreNode(node);  // the failed copy left no chain behind
      return nullptr;
    }
  }
  return node;
}

void FreeSubrecord(SubrecordNode* node) {
  if (!node) return;
  // The chain goes first, because the word that points to it lies inside the node.
  if (Index** slot = ChildChainWord(static_cast<int32_t>(node->kind), node->data)) FreeEntityChain(*slot);
  FreeStoreNode(node);
}

void FreeSubrecordList(SubrecordNode* first) {
  while (first) {
    // Read before the node is freed.
    SubrecordNode* next = first->next;
    FreeSubrecord(first);
    first = next;
  }
}

namespace {
// One observer at a time; setting another replaces it, and null turns the calls off.
EntityFreeObserver g_entityFreeObserver = nullptr;
}  // namespace

void SetEntityFreeObserver(EntityFreeObserver observer) { g_entityFreeObserver = observer; }

// Does not relink the neighbours in the chain; that is up to the caller.
int FreeEntity(Index* entity) {
  if (!entity) return 0;
  // Whoever keeps entity pointers across calls (the searches' index) must
  // learn that this record's address may come back as another entity.
  if (g_entityFreeObserver) g_entityFreeObserver(entity);
  // A freed entity must not stay findable through the number maps.
  ForgetEntityInNumberMaps(entity);
  FreeSubrecordList(entity->firstSubrecord);
  FreeStoreNode(entity);
  return 0;
}

int FreeEntityChain(Index* head) {
  while (head) {
    Index* next = head->next;
    FreeEntity(head);
    head = next;
  }
  return 0;
}

// Chain and version links are not copied, so the clone belongs to no chain yet. Null when an
// allocation fails.
Index* CloneEntity(const Index* entity, ChildCopy children) {
  if (!entity) return nullptr;
  Index* clone = AllocEntity();
  if (!clone) return nullptr;
  clone->no = entity->no;
  clone->flags = entity->flags;
  clone->layer = entity->layer;
  clone->layerHigh = entity->layerHigh;
  clone->classNo = entity->classNo;
  clone->variant = entity->variant;
  clone->spare = entity->spare;
  for (const SubrecordNode* node = entity->firstSubrecord; node; node = node->next) {
    SubrecordNode* copy = AllocSubrecord(static_cast<int32_t>(node->kind), node->length, node->data, children);
    if (!copy) {
      // Also frees the subrecords already appended.
      FreeEntity(clone);
      return nullptr;
    }
    AppendSubrecordList(clone, copy, copy);
  }
  return clone;
}

int FreeStore() {
  FreeEntityChain(CurrentStore().StoreHead);
  // Cleared so that a second call finds nothing to free.
  CurrentStore().StoreHead = nullptr;
  return 0;
}
