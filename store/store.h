#pragma once
// The entity store: entity records and their typed subrecords, the one
// current store held in process-wide variables, and the operations on
// subrecords. Everything runs on the UI thread; none of it is re-entrant.
//
// Records and nodes are allocated zero-filled and freed only by the store.
// An entity handed to a caller (new, copied, cloned) belongs to the caller
// until it is committed, linked into the store or freed. Texts, arrays and
// blocks copied out of subrecords are fresh allocations that the caller
// releases with DbFree.
//
// Lists of sources or buffers are passed as braced lists of pointers:
//   AddSubrecords(e, kKindLoc, {&a, &b});
// For a text kind a source is the text itself and a copy-out buffer is a
// char* variable that receives a fresh copy of the text.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "store/index.h"
#include "store/status.h"

using EntityId = uint64_t;

// ---------------------------------------------------------------------------
// The current store (process-wide; each drawing keeps a saved copy of the
// chain head and the number table while it is not current).

constexpr int kMaxNumberTableSize = 256;  // indexed by mode * 64 + modeno

// Head of the store chain, newest first; null when no store is open. Undone
// versions stay in front of it, reached through `prev`.
extern Index* StoreHead;
// Highest number given out per mode and modeno; all zero for an empty store.
extern int32_t MaxNumberTable[kMaxNumberTableSize];
// Stop entities of a multi-call undo or redo.
extern Index* UndoStopCursor;
extern Index* RedoStopCursor;

// What a copy of subrecord data does with the nested child chain of its
// block: 0 (at start) the copy has none, 1 the copy gets a deep copy, 2 the
// copy points at the same chain, which passes to the copy's owner.
// Sets the mode when it is 0, 1 or 2; returns the previous mode either way.
int SetChildCopyMode(int mode);
inline int GetChildCopyMode() { return SetChildCopyMode(-1); }

// Sets the child copy mode for its life and restores the previous one.
class ChildCopyModeScope {
 public:
  explicit ChildCopyModeScope(int mode) : previous_(SetChildCopyMode(mode)) {}
  ~ChildCopyModeScope() { SetChildCopyMode(previous_); }
  ChildCopyModeScope(const ChildCopyModeScope&) = delete;
  ChildCopyModeScope& operator=(const ChildCopyModeScope&) = delete;

 private:
  int previous_;
};

// Frees the whole chain (undone versions included) and puts every variable
// of the store back to its state at start; the current drawing is forgotten.
void ResetStoreState();

// Makes every store allocation after the next `count` ones fail (-1: none
// fails), so that tests can reach the out-of-memory paths.
void FailStoreAllocationsAfterForTest(int count);

// ---------------------------------------------------------------------------
// Entity ids. Bits 0-54 number, 55 del, 56-61 modeno, 62-63 mode.

DbStatus GetEntityId(const Index* entity, EntityId* id);  // *id = 0 first
EntityId EntityIdOf(const Index& entity);
inline uint64_t GetIdNumber(EntityId id) { return id & kIdNumberMask; }
inline int32_t GetIdModeNo(EntityId id) { return static_cast<int32_t>((id >> 56) & 0x3f); }
inline int32_t GetIdMode(EntityId id) { return static_cast<int32_t>(id >> 62); }
inline EntityId MakeEntityId(uint64_t number, int32_t mode, int32_t modeno) {
  return (number & kIdNumberMask) | static_cast<uint64_t>(modeno & 0x3f) << 56 |
         static_cast<uint64_t>(mode & 3) << 62;
}

// The short form: for a number of at most 0x7fffff, the number in bits 0-22
// and id bits 55-63 in bits 23-31.
constexpr uint64_t kShortIdMaxNumber = 0x7fffff;
inline bool HasShortEntityId(EntityId id) { return GetIdNumber(id) <= kShortIdMaxNumber; }
inline uint32_t ShortEntityId(EntityId id) {
  return static_cast<uint32_t>(id & kShortIdMaxNumber) | static_cast<uint32_t>(id >> 55) << 23;
}
inline EntityId EntityIdFromShort(uint32_t shortId) {
  return (shortId & kShortIdMaxNumber) | static_cast<uint64_t>(shortId >> 23) << 55;
}

// Writes the id line of a store file: "N%08x\n" with the short form when it
// applies, else "N%016llx\n" with the whole id. Needs kEntityNumberTextSize
// bytes: 0 when written, -1 (and an empty text) when `size` is too small.
constexpr size_t kEntityNumberTextSize = 20;
int FormatEntityNumber(EntityId id, char* text, size_t size);

// ---------------------------------------------------------------------------
// Records and nodes.

// Zero-filled memory of the store's allocator; null when exhausted.
void* DbAlloc(size_t size);
int DbFree(void* p);  // null is ignored; returns 0

// A zero-filled record: id 0, state 0, no links, no subrecords.
Index* AllocEntity();

// A node whose data (behind the node, same allocation) copies `source`:
// for a text kind the text (measured; `length` ignored); for `ptext` and
// `spolyline` the block with its text or points behind it; else the first
// `length` bytes (at most the kind's size) of the block, the rest zero. The
// nested child chain of the copy follows the child copy mode. Null for a
// kind outside 1..186, out of memory or a failed deep copy.
SubrecordNode* AllocSubrecord(int32_t kind, int32_t length, const void* source);
void FreeSubrecord(SubrecordNode* node);  // with its child chain; null ignored
void FreeSubrecordList(SubrecordNode* first);
// Frees the subrecords and the record; does not unlink it. Returns 0.
int FreeEntity(Index* entity);
int FreeEntityChain(Index* head);  // every entity from head along next; 0
// Copies id, layer, classNo, variant, the spare word and every subrecord;
// state and links are zero. Null when anything cannot be copied.
Index* CloneEntity(const Index* entity);
// Clones a chain in order; on failure *copy is null (nothing leaks).
DbStatus CopyEntityChain(const Index* chain, Index** copy);
// Frees the chain from StoreHead along next; StoreHead becomes null.
int FreeStore();

// The address of the `children` word inside `block` for a kind that has one.
DbStatus GetChildChainSlot(int32_t kind, void* block, Index*** slot);
// Applies the child copy mode to the `children` word of a block that has
// just been copied (mode 1: replaces it by a deep copy).
DbStatus ShareChildChainOnCopy(int32_t kind, void* data);

// ---------------------------------------------------------------------------
// Reading subrecords. The n-th subrecord of a kind counts from 1 over the
// nodes of that kind only; kind 0 (where allowed) counts every node.

DbStatus GetSubrecord(const Index* entity, int32_t kind, int32_t n, void* buffer);
// Fills the buffers in order from the subrecords of the kind; returns the
// number filled, or a status.
int32_t GetSubrecords(const Index* entity, int32_t kind, std::initializer_list<void*> buffers);
int32_t GetSubrecords(const Index* entity, int32_t kind, void* const* buffers, size_t count);
// The data address of the n-th node, valid until the node is replaced,
// removed or overwritten by a larger block.
DbStatus GetSubrecordData(Index* entity, int32_t kind, int32_t n, void** data);
int32_t GetSubrecordPointers(Index* entity, int32_t kind, std::initializer_list<void**> data);
DbStatus GetNthSubrecord(Index* entity, int32_t n, int32_t* kind, void** data);
// The kind of the n-th node, 0 when there are fewer nodes, a status for a
// null entity.
int32_t GetNthSubrecordKind(const Index* entity, int32_t n);
DbStatus GetNthSubrecordCopy(const Index* entity, int32_t n, void* buffer);
// With `cont` 0 starts at the first node, with 1 continues after *cursor.
// At the end the cursor becomes null.
DbStatus NextSubrecord(int cont, Index* entity, int32_t* kind, void** data, SubrecordNode** cursor);
DbStatus NextSubrecordOfKind(int cont, Index* entity, int32_t kind, SubrecordNode** cursor);
DbStatus NextSubrecordOfKindWithPrev(int cont, Index* entity, int32_t kind, SubrecordNode** cursor,
                                     SubrecordNode** prev);
int32_t CountSubrecords(const Index* entity, int32_t kind);
SubrecordNode* FindNthSubrecord(SubrecordNode* first, int32_t kind, int32_t n);
// Copies a node's data into a caller buffer (texts, the `ptext` text and the
// `spolyline` points as fresh allocations); `size` bounds a fixed block.
DbStatus CopySubrecordOut(const SubrecordNode* node, int32_t size, void* buffer);

// ---------------------------------------------------------------------------
// Adding and writing.

// Appends one node per source; on failure the entity is unchanged.
DbStatus AddSubrecords(Index* entity, int32_t kind, std::initializer_list<const void*> sources);
DbStatus AddSubrecords(Index* entity, int32_t kind, const void* const* sources, size_t count);
// The i-th source overwrites the i-th subrecord of the kind; the rest are
// appended.
DbStatus SetSubrecords(Index* entity, int32_t kind, std::initializer_list<const void*> sources);
DbStatus SetSubrecords(Index* entity, int32_t kind, const void* const* sources, size_t count);
// Like SetSubrecords, but stops at the first source without a subrecord.
DbStatus UpdateSubrecords(Index* entity, int32_t kind, std::initializer_list<const void*> sources);
DbStatus UpdateSubrecords(Index* entity, int32_t kind, const void* const* sources, size_t count);
DbStatus ReplaceSubrecord(Index* entity, int32_t kind, int32_t n, const void* source);
DbStatus ReplaceNthSubrecord(Index* entity, int32_t n, const void* source);
// Appends copies of every node of `source`; on failure the target is
// unchanged.
DbStatus CopySubrecords(Index* target, const Index* source);
// Writes `source` over *cursor (predecessor `prev`): 0 written in place, 1
// replaced by a new node (*cursor then holds it), or a status.
DbStatus OverwriteSubrecord(SubrecordNode** cursor, int32_t size, const void* source, Index* entity,
                            SubrecordNode* prev);
// Links `node` behind `prev`, or at the front when `prev` is null.
void InsertSubrecordAfter(Index* entity, SubrecordNode* prev, SubrecordNode* node);

// ---------------------------------------------------------------------------
// Removing.

DbStatus DeleteSubrecordsOfKind(Index* entity, int32_t kind);
DbStatus DeleteSubrecord(Index* entity, int32_t kind, int32_t n);
DbStatus DeleteNthSubrecord(Index* entity, int32_t n);
// Unlinks and frees `node`; a node that is not in the list is left alone.
DbStatus RemoveSubrecordNode(Index* entity, SubrecordNode* node);

// ---------------------------------------------------------------------------
// `numbername` subrecords (an id and a text of at most 63 characters).
// With a text: writes it into the first one with the id and returns its
// 1-based index, or appends one and returns the new count. With a null
// text: removes the one with the id and returns its former index. 0 for a
// null entity, a text of 64 characters or more, an absent id on removal or
// a failed store call.
int32_t SetNumberName(Index* entity, int32_t id, const char* text);
