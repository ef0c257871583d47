#pragma once
// The store's per-drawing state: one context object per open drawing, and
// the one the store works on now.
//
// Every store operation reaches its chain, numbers, undo and redo stops,
// entity index and display tables through CurrentStore(). A drawing owns
// its context and makes it current while it is current; making another
// drawing current only moves the pointer, nothing is copied. Without a
// current drawing the store works on the process's own context, which
// keeps no entity index (index changes do nothing, look-ups find nothing).
#include <cstdint>

#include "store/index_map.h"

struct Index;

constexpr int kMaxNumberTableSize = 256;      // indexed by mode * 64 + modeno
constexpr int kEntityMaskTableSize = 192;     // type index 1..191
constexpr int kLayerMaskTableSize = 1550;     // layer 1..1549
constexpr int kModelDrawMaskTableSize = 128;  // modeno 1..63: model half, then draw half
constexpr int kModelDrawMaskHalf = 64;
constexpr int kLayerDefaultStyleSize = 1550;  // layer 1..1549

// What a copy of subrecord data does with the nested child chain of its
// block. Every routine that copies subrecord data (the node allocation, the
// clones, the copy-out readers and the writers) takes the mode of its own
// copy as its last argument: a copy that names none takes
// DefaultChildCopy(), kNone. The store's readers take the chains they read
// over (kShare) whatever a caller's copies do.
enum class ChildCopy : int32_t {
  kNone = 0,   // the copy has none
  kDeep = 1,   // the copy gets a deep copy of the chain, at every depth
  kShare = 2,  // the copy points at the same chain, which passes to the copy's owner
};

class StoreContext {
 public:
  StoreContext() = default;
  // Frees the context's entities (undone versions included); when it is
  // current, the process's own context becomes current.
  ~StoreContext();
  StoreContext(const StoreContext&) = delete;
  StoreContext& operator=(const StoreContext&) = delete;

  // The entity index; null for the process's own context, which keeps
  // none.
  IndexMap* EntityIndexOrNull();
  // The very front of the chain: the head, or the oldest of the undone
  // versions in front of it; null for an empty store.
  Index* ChainFront() const;
  // Frees every entity, undone versions included; the head and the stop
  // cursors become null and the index empty. The numbers stay taken.
  void FreeEntities();

  // Head of the store chain, newest first; null for an empty store. Undone
  // versions stay in front of it, reached through `prev`.
  Index* StoreHead = nullptr;
  // Highest number given out per mode and modeno; all zero for an empty
  // store.
  int32_t MaxNumberTable[kMaxNumberTableSize] = {};
  // Stop entities of a multi-call undo or redo.
  Index* UndoStopCursor = nullptr;
  Index* RedoStopCursor = nullptr;
  // Each visible id to its entity record.
  IndexMap EntityIndex;
  // The display masks (flag bits 1, 2 and 8 per entry) and the layers'
  // default styles: colour in bits 16-31, line width in bits 8-15, line
  // type in bits 0-7. A layer outside 1..1549 reads the word of layer 1.
  uint8_t EntityMaskTable[kEntityMaskTableSize] = {};
  uint8_t LayerMaskTable[kLayerMaskTableSize] = {};
  uint8_t ModelDrawMaskTable[kModelDrawMaskTableSize] = {};
  uint32_t LayerDefaultStyle[kLayerDefaultStyleSize] = {};
  // What the copies made while this context is current do with nested
  // child chains when they name no mode (DefaultChildCopy, store/store.h).
  ChildCopy DefaultChildCopyMode = ChildCopy::kNone;
};

// The process's own context (current while no drawing is).
StoreContext& ProcessStore();

namespace store_detail {
// Null while the process's own context is current.
extern StoreContext* g_currentStore;
}  // namespace store_detail

// The context the store works on now.
inline StoreContext& CurrentStore() {
  StoreContext* context = store_detail::g_currentStore;
  return context ? *context : ProcessStore();
}
// Makes `context` the one the store works on; null: the process's own.
void SetCurrentStore(StoreContext* context);
