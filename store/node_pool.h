#pragma once
// The allocator of the store's records and subrecord nodes (internal to the
// store). A drawing holds a record and a few nodes per entity, all small
// and of few sizes; the C library's allocator spends more on them than the
// reading of the file does. The pool carves them from large slabs and keeps
// freed blocks in a free list per size class, so that an allocation is a
// pop and a release a push. Records and nodes keep every promise of the
// store: each is allocated and freed on its own, zero-filled, and may move
// between stores and chains.
//
// Blocks are 16-byte aligned and carry a 16-byte header with their size
// class; blocks above kLargestPooled bytes come from the C library with the
// same header. Slabs are never given back while the pool lives (freed
// blocks are used again).
#include <cstddef>
#include <cstdint>

class NodePool {
 public:
  static constexpr size_t kLargestPooled = 1024;

  NodePool() = default;
  // Frees the slabs: every block of the pool must have been freed before.
  ~NodePool();
  NodePool(const NodePool&) = delete;
  NodePool& operator=(const NodePool&) = delete;

  // `size` zero bytes (at least one); null when memory is exhausted.
  void* Alloc(size_t size);
  // A block of this pool's Alloc; null is ignored.
  void Free(void* block);

 private:
  static constexpr size_t kGrain = 16;
  static constexpr size_t kClasses = kLargestPooled / kGrain + 1;  // 1..64, 0 for large blocks
  static constexpr size_t kSlabBytes = 256 * 1024;

  struct FreeBlock {
    FreeBlock* next;
  };
  struct Slab {
    Slab* next;
  };

  FreeBlock* free_[kClasses] = {};
  Slab* slabs_ = nullptr;
  // The unused rest of each class's newest slab: a class's blocks lie
  // side by side in the order they were made, so that a walk along a chain
  // of records, or of one kind of node, reads memory in order.
  char* bump_[kClasses] = {};
  char* bumpEnd_[kClasses] = {};
};
