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
#include "store/store_context.h"

using EntityId = uint64_t;

// ---------------------------------------------------------------------------
// The current store: its chain head (CurrentStore().StoreHead), number table,
// undo and redo stops and entity index (store/store_context.h).

// ChildCopy, the mode of a copy of subrecord data: store/store_context.h.

// The mode of the copies that name none, the current context's own
// (StoreContext::DefaultChildCopyMode): kNone, except in a drawing whose
// older-format conversion runs its architecture and plumbing steps, whose
// copies (made by the services of the folders above document/, far too
// many calls to name a mode each) keep nested chains: kDeep. Being the
// drawing's own, it never reaches the copies of another drawing made
// meanwhile (the conversion's progress lets other windows draw). The
// conversion is its one writer (SetDefaultChildCopy on its drawing's
// context) and puts kNone back when a step ends; a copy that needs another
// mode passes it.
ChildCopy DefaultChildCopy();
void SetDefaultChildCopy(ChildCopy mode, StoreContext& context);

// Frees the current context's whole chain (undone versions included) and
// empties it; the process's own context becomes current, empty, and every
// other variable of the store goes back to its state at start.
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
  return (number & kIdNumberMask) | static_cast<uint64_t>(modeno & 0x3f) << 56 | static_cast<uint64_t>(mode & 3) << 62;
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
// nested child chain of the copy follows `children`. Null for a kind
// outside 1..186, out of memory or a failed deep copy.
SubrecordNode* AllocSubrecord(int32_t kind, int32_t length, const void* source,
                              ChildCopy children = DefaultChildCopy());
void FreeSubrecord(SubrecordNode* node);  // with its child chain; null ignored
void FreeSubrecordList(SubrecordNode* first);
// Frees the subrecords and the record; does not unlink it. Returns 0.
int FreeEntity(Index* entity);
// Told of every entity record before FreeEntity frees it (null: nobody is
// told): a cache of entity pointers learns that the address may come back
// as another entity. One observer, the drawing's search index.
using EntityFreeObserver = void (*)(const Index* entity);
void SetEntityFreeObserver(EntityFreeObserver observer);
int FreeEntityChain(Index* head);  // every entity from head along next; 0
// Copies id, layer, classNo, variant, the spare word and every subrecord;
// state and links are zero; nested chains follow `children`. Null when
// anything cannot be copied.
Index* CloneEntity(const Index* entity, ChildCopy children = DefaultChildCopy());
// Clones a chain in order; on failure *copy is null (nothing leaks).
DbStatus CopyEntityChain(const Index* chain, Index** copy, ChildCopy children = DefaultChildCopy());
// Frees the chain from StoreHead along next; StoreHead becomes null.
int FreeStore();

// The address of the `children` word inside `block` for a kind that has one.
DbStatus GetChildChainSlot(int32_t kind, void* block, Index*** slot);
// Applies `children` to the `children` word of a block that has just been
// copied (kNone: clears it, kDeep: replaces it by a deep copy).
DbStatus ShareChildChainOnCopy(int32_t kind, void* data, ChildCopy children = DefaultChildCopy());

// ---------------------------------------------------------------------------
// Reading subrecords. The n-th subrecord of a kind counts from 1 over the
// nodes of that kind only; kind 0 (where allowed) counts every node. A
// copy's nested chain follows `children`.

DbStatus GetSubrecord(const Index* entity, int32_t kind, int32_t n, void* buffer,
                      ChildCopy children = DefaultChildCopy());
// Fills the buffers in order from the subrecords of the kind; returns the
// number filled, or a status.
int32_t GetSubrecords(const Index* entity, int32_t kind, std::initializer_list<void*> buffers,
                      ChildCopy children = DefaultChildCopy());
int32_t GetSubrecords(const Index* entity, int32_t kind, void* const* buffers, size_t count,
                      ChildCopy children = DefaultChildCopy());
// The data address of the n-th node, valid until the node is replaced,
// removed or overwritten by a larger block.
DbStatus GetSubrecordData(Index* entity, int32_t kind, int32_t n, void** data);
int32_t GetSubrecordPointers(Index* entity, int32_t kind, std::initializer_list<void**> data);
DbStatus GetNthSubrecord(Index* entity, int32_t n, int32_t* kind, void** data);
// The kind of the n-th node, 0 when there are fewer nodes, a status for a
// null entity.
int32_t GetNthSubrecordKind(const Index* entity, int32_t n);
DbStatus GetNthSubrecordCopy(const Index* entity, int32_t n, void* buffer, ChildCopy children = DefaultChildCopy());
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
DbStatus CopySubrecordOut(const SubrecordNode* node, int32_t size, void* buffer,
                          ChildCopy children = DefaultChildCopy());

// ---------------------------------------------------------------------------
// Adding and writing. The nested chain a written node carries follows
// `children`: none, a copy of the source's chain, or the source's chain
// itself (the node owns it from then on).

// Appends one node per source; on failure the entity is unchanged.
[[nodiscard]] DbStatus AddSubrecords(Index* entity, int32_t kind, std::initializer_list<const void*> sources,
                                     ChildCopy children = DefaultChildCopy());
[[nodiscard]] DbStatus AddSubrecords(Index* entity, int32_t kind, const void* const* sources, size_t count,
                                     ChildCopy children = DefaultChildCopy());
// The i-th source overwrites the i-th subrecord of the kind; the rest are
// appended.
[[nodiscard]] DbStatus SetSubrecords(Index* entity, int32_t kind, std::initializer_list<const void*> sources,
                                     ChildCopy children = DefaultChildCopy());
[[nodiscard]] DbStatus SetSubrecords(Index* entity, int32_t kind, const void* const* sources, size_t count,
                                     ChildCopy children = DefaultChildCopy());
// Like SetSubrecords, but stops at the first source without a subrecord.
[[nodiscard]] DbStatus UpdateSubrecords(Index* entity, int32_t kind, std::initializer_list<const void*> sources,
                                        ChildCopy children = DefaultChildCopy());
[[nodiscard]] DbStatus UpdateSubrecords(Index* entity, int32_t kind, const void* const* sources, size_t count,
                                        ChildCopy children = DefaultChildCopy());
[[nodiscard]] DbStatus ReplaceSubrecord(Index* entity, int32_t kind, int32_t n, const void* source,
                                        ChildCopy children = DefaultChildCopy());
[[nodiscard]] DbStatus ReplaceNthSubrecord(Index* entity, int32_t n, const void* source,
                                           ChildCopy children = DefaultChildCopy());
// Appends copies of every node of `source`; on failure the target is
// unchanged.
[[nodiscard]] DbStatus CopySubrecords(Index* target, const Index* source, ChildCopy children = DefaultChildCopy());
// Writes `source` over *cursor (predecessor `prev`): 0 written in place, 1
// replaced by a new node (*cursor then holds it), or a status.
DbStatus OverwriteSubrecord(SubrecordNode** cursor, int32_t size, const void* source, Index* entity,
                            SubrecordNode* prev, ChildCopy children = DefaultChildCopy());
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

// ===========================================================================
// Entity life cycle: new, commit, delete and numbering.
//
// Entities are never edited where they lie in the store: a caller makes a
// new entity (NewEntity) or copies a stored one (CopyEntityByNumber),
// changes it and commits it. A commit numbers a new entity, links a changed
// copy to the version it supersedes (state 1) or turns the copy into a
// deletion tombstone (state 2), and puts it at the head of the store chain,
// which is also the history. Superseded versions and tombstones keep `del`.
// The drawing's entity index (the current Database's) always maps each id
// to its live version; every commit keeps it in step.

// Operations of CommitEntity.
constexpr int32_t kCommitFree = 0;    // frees the entity
constexpr int32_t kCommitDelete = 1;  // deletes the stored version of its id
constexpr int32_t kCommitAdd = 2;     // adds it as new (number 0) or as a change

constexpr int32_t kMaxEntityLayer = 1549;
constexpr int32_t kMaxEntityClass = 99;
// Numbers given out run from 1 to this value per mode and modeno.
constexpr int32_t kMaxGivenEntityNumber = 2147483647;

// The entity number (bits 0-54 of the id); 0 when not numbered yet.
uint64_t GetEntityNumber(const Index& entity);
// Mode 0 with modeno 0..63; modes 1, 2 and 3 with modeno 1..63.
bool IsAllowedEntityMode(int32_t mode, int32_t modeno);
// The mode/modeno, layer (1..1549 for mode 1 and for mode 0 with a
// non-zero modeno) and class (1..99) rules of a commit.
bool IsCommittableEntity(const Index& entity);

// Creating and looking up.

// A zero-filled entity owned by the caller. Fails when no store is open
// or the store is empty (StoreHead null) and when memory is exhausted;
// *entity is null then.
DbStatus NewEntity(Index** entity);
// The live stored version of the id, through the entity index. Ids whose
// number is 0 or whose hidden bit is set find nothing.
DbStatus FindEntityByNumber(EntityId id, Index** entity);
// A clone of the live stored version, owned by the caller.
DbStatus CopyEntityByNumber(EntityId id, Index** entity, ChildCopy children = DefaultChildCopy());
// CopyEntityByNumber, kept only when the class is `classNo`.
DbStatus GetEntityOfKind(EntityId id, int32_t classNo, Index** entity);
// A clone of the first version without `del` from `entity` along newer;
// null when every version is hidden.
Index* CopyCurrentVersion(const Index* entity);

// Committing. After success with kCommitDelete or kCommitAdd the store owns
// the entity; after kCommitFree it no longer exists; after a failure it is
// still the caller's (unlinked from any chain).
[[nodiscard]] DbStatus CommitEntity(Index* entity, int32_t operation);
// Deletes the live version of the id (copy and commit kCommitDelete).
void DeleteEntityByNumber(EntityId id);
// Commits a chain of numbered entities at once: each one supersedes the
// live version of its id when there is one; the chain keeps its order at
// the head of the store. If any entity breaks the commit rules (or is not
// numbered) nothing is committed. A null chain is accepted.
[[nodiscard]] DbStatus AddEntityChain(Index* chain);
// Turns every entity of the chain into a tombstone of its id's live
// version (or a bare tombstone) and puts the chain at the head of the
// store. Returns 0.
int MarkEntitiesDeleted(Index* chain);
// Indexes the visible entities of a numbered chain and puts the chain, as
// it is, at the head of the store. Returns 0.
int InsertEntityChain(Index* chain);

// Numbering (MaxNumberTable, indexed by mode * 64 + modeno).

DbStatus GetMaxNumber(int32_t mode, int32_t modeno, int32_t* value);
DbStatus SetMaxNumber(int32_t mode, int32_t modeno, int32_t value);
// Gives every entity of a caller's chain the next number of its mode and
// modeno, oldest (tail) first, and the child entities of their subrecords
// their owner's id, class and layer.
[[nodiscard]] DbStatus AssignEntityNumbers(Index* chain);
// Rebuilds MaxNumberTable from every entity of the store chain, hidden and
// undone versions included. Returns 0.
int RebuildMaxNumberTable();

// Chains. A chain is reached through a head variable; `prev` points toward
// the head.

// Puts `chain` in front of the chain held in *head; *head becomes its head.
int LinkEntityChain(Index** head, Index* chain);
// Takes the entity out of the chain in *head without freeing it and clears
// its links; an entity that is not in that chain changes nothing.
int UnlinkEntity(Index** head, Index* entity);
// Takes the entity out of its chain by its own links (*head follows when
// it held the entity) and frees it.
DbStatus RemoveEntity(Index** head, Index* entity);
// The last (oldest) entity; null for a null chain.
Index* GetChainTail(Index* chain);
// Frees the chain in *head, head first, until *head is null. Returns 0.
int FreeChainAt(Index** head);

// Header fields.

DbStatus SetEntityClass(Index* entity, int32_t classNo);  // 1..99
DbStatus GetEntityClass(const Index* entity, int32_t* classNo);
DbStatus SetEntityLayer(Index* entity, int32_t layer);         // else layer 1
DbStatus GetEntityLayer(const Index* entity, int32_t* layer);  // the whole word
// The combination must be allowed; the number and `del` are kept.
DbStatus SetEntityMode(Index* entity, int32_t mode, int32_t modeno);
DbStatus GetEntityMode(const Index* entity, int32_t* mode, int32_t* modeno);

// ===========================================================================
// Number maps: the entity index of the current drawing and the work-chain
// maps (EntityDataMapContainer, store/number_maps.h).

// The current context's entity index. Without a current drawing the
// changes do nothing and IndexMapFind finds nothing.
void IndexMapAdd(Index* entity);
void IndexMapAdds(Index* chain);  // every entity of the chain without `del`
Index* IndexMapFind(EntityId id);
void IndexMapRemove(Index* entity);
void IndexMapRemoveAll();

class EntityDataMapContainer;
// The work-chain maps while they are enabled, else null.
EntityDataMapContainer* GetEntityDataMapContainer();
// Switches the work-chain maps on or off; returns the previous state.
bool SetEntityDataMapsEnabled(bool enabled);
// Forgets an entity that is about to be freed (FreeEntity's first step
// while the work-chain maps are enabled).
void ForgetEntityInNumberMaps(Index* entity);
// Disables and empties the work-chain maps (process reset).
void ResetEntityDataMapContainer();
