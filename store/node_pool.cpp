/*
 * Hands out zero-filled blocks by size class and takes them back. Alloc first pops the class's
 * free list, then carves from that class's newest slab, and only then asks for another slab. The
 * header in front of each block carries its class from Alloc to Free, which needs no size from the
 * caller.
 */
#include "store/node_pool.h"

#include <cstdlib>
#include <cstring>

namespace {

// The header in front of every block: its size class (0: from the C
// library).
struct alignas(16) BlockHeader {
  uint32_t sizeClass;
};
// Stepping one header forward from a 16-byte boundary must land on another one.
static_assert(sizeof(BlockHeader) == 16);

}  // namespace

NodePool::~NodePool() {
  while (slabs_) {
    Slab* next = slabs_->next;
    std::free(slabs_);
    slabs_ = next;
  }
}

void* NodePool::Alloc(size_t size) {
  if (size == 0) size = 1;
  if (size > kLargestPooled) {
    if (size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
    auto* header = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + size));
    if (!header) return nullptr;
    header->sizeClass = 0;
    return header + 1;
  }
  // Rounds up: 1 to 16 bytes give class 1, 17 gives 2, 1024 gives 64.
  const size_t sizeClass = (size + kGrain - 1) / kGrain;
  const size_t bytes = sizeClass * kGrain;
  BlockHeader* header = nullptr;
  if (FreeBlock* reused = free_[sizeClass]) {
    free_[sizeClass] = reused->next;
    // The header still holds the class from the first carving, so it is not written again.
    header = reinterpret_cast<BlockHeader*>(reused) - 1;
  } else {
    const size_t need = sizeof(BlockHeader) + bytes;
    char*& bump = bump_[sizeClass];
    if (static_cast<size_t>(bumpEnd_[sizeClass] - bump) < need) {
      // A new slab; what was left of the last one is not worth a list.
      auto* slab = static_cast<Slab*>(std::malloc(kSlabBytes));
      if (!slab) return nullptr;
      slab->next = slabs_;
      slabs_ = slab;
      bump = reinterpret_cast<char*>(slab) + sizeof(BlockHeader);  // 16-byte aligned behind the link
      bumpEnd_[sizeClass] = reinterpret_cast<char*>(slab) + kSlabBytes;
    }
    header = reinterpret_cast<BlockHeader*>(bump);
    bump += need;
    header->sizeClass = static_cast<uint32_t>(sizeClass);
  }
  void* block = header + 1;
  // A reused block holds old contents and the free-list link, so the whole rounded size is
  // cleared.
  std::memset(block, 0, bytes);
  return block;
}

void NodePool::Free(void* block) {
  if (!block) return;
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  if (header->sizeClass == 0) {
    std::free(header);
    return;
  }
  // The link overlays the block's own first bytes, so the contents are lost from here on.
  auto* freed = static_cast<FreeBlock*>(block);
  freed->next = free_[header->sizeClass];
  free_[header->sizeClass] = freed;
}
