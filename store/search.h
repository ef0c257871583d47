#pragma once
// Entity searches, the display-mask test and entity groups.
//
// Cursor searches walk the current store chain with a caller's cursor and a
// filter; chain searches look inside any chain (a caller's work chain or
// the store) by id, class or name. Versions with `del` set (superseded,
// tombstones, undone) are passed over by every search except the name
// search. Everything runs on the UI thread.
//
// An entity group is a doubly linked list of entities whose links are the
// ids kept in each member's `group` subrecord (kind 105): the id of the
// next member, then that of the previous one, 0 where there is none.
// Following a link looks the id up among the live entities of the current
// drawing. Links read from a damaged drawing may form a ring; every walk
// along them visits each member once and ends.
#include <cstdint>

#include "store/store.h"

// ---------------------------------------------------------------------------
// Cursor searches of the current store.
//
// Directions: 0 first (from StoreHead, newest to oldest), 1 next (after the
// cursor, along next), 2 last (from the tail of the store chain, oldest to
// newest), 3 previous (before the cursor, along prev). The cursor is the
// caller's variable: the found entity is left in it and its id in *id;
// when nothing is found the cursor is cleared, *id is 0 and the search's
// "none" status is returned. Directions 1 and 3 with an empty cursor, any
// other direction and a null cursor address fail at once the same way.
// A filter value of 0 matches every value; mask flags, when non-zero, pass
// over the entities that IsEntityMasked hides with those flags.

constexpr int32_t kSearchFirst = 0;
constexpr int32_t kSearchNext = 1;
constexpr int32_t kSearchLast = 2;
constexpr int32_t kSearchPrevious = 3;

DbStatus FindEntity(int32_t direction, int32_t maskFlags, int32_t classNo, int32_t layer, EntityId* id, Index** cursor);
// As FindEntity; mode and modeno must be equal (no wildcard).
DbStatus FindEntityMasked(int32_t direction, int32_t maskFlags, int32_t mode, int32_t modeno, int32_t classNo,
                          int32_t layer, EntityId* id, Index** cursor);
// As FindEntity; a non-zero kind asks for at least one subrecord of it.
DbStatus FindEntityByAttributes(int32_t direction, int32_t maskFlags, int32_t classNo, int32_t layer, int32_t kind,
                                EntityId* id, Index** cursor);
// Entities of exactly this mode and modeno, class 0 = any; no mask test.
DbStatus FindEntityByKind(int32_t direction, int32_t mode, int32_t modeno, int32_t classNo, EntityId* id,
                          Index** cursor);

// ---------------------------------------------------------------------------
// Searches in a chain, from `head` along next.

// The first entity without `del` whose id equals `id`; null when none.
// While the number maps are enabled the look-up goes through them.
Index* FindEntityInChain(Index* head, EntityId id);
// The first entity without `del` of exactly this mode, modeno and class.
Index* FindEntityByClass(Index* head, int32_t mode, int32_t modeno, int32_t classNo);
// The first entity (hidden versions included) whose first `entname` equals
// `name` byte for byte. *entity is cleared first; a null chain or name
// finds nothing.
DbStatus FindEntityByName(Index* head, const char* name, Index** entity);
// 0 when the entity's first `entname` equals `name`, -1 otherwise (also for
// a null entity or name, or an entity without a name).
int CompareEntityName(const Index* entity, const char* name);

// ---------------------------------------------------------------------------
// Display masks.

// 0 shown, 1 hidden, kStIsEntityMaskedNullEntity for null. Hidden when any
// of these answers non-zero (a test that cannot be made, such as a layer
// outside 1..1549, counts as hiding): the model mask (entry 1, for modeno 1)
// or the draw mask (entry modeno, for mode 0 with modeno 1..63), the entity
// mask at its type index, the layer mask at its layer (asked with flags 2
// instead of 1 while PickLayerSwitch is on), and the colour, line-type and
// line-width hide masks.
int32_t IsEntityMasked(const Index* entity, int32_t flags);

// Set one byte of a hide mask (bit 0 hides the value; entry 0 switches the
// mask on). Indexes outside 0..299, 0..44 and 0..29 are ignored.
void SetColorMask(int32_t index, int32_t value);
void SetLineTypeMask(int32_t index, int32_t value);
void SetLineWidthMask(int32_t index, int32_t value);

// ---------------------------------------------------------------------------
// Entity groups.

// The data of a `group` subrecord.
struct GroupLinks {
  EntityId next;
  EntityId prev;
};
static_assert(sizeof(GroupLinks) == 16);

// Makes the entities of a work chain one group in chain order (each links
// to its chain neighbours); an entity alone in its chain loses its `group`
// subrecord. The entities must carry their final numbers. Returns the first
// failing write, else 0.
DbStatus SetGroupLinks(Index* chain);
// The live stored entity named by the next (previous) link of the entity's
// first `group` subrecord; null without a subrecord, for a link of 0 or
// when no live entity has the id.
Index* GetGroupNext(const Index* entity);
Index* GetGroupPrev(const Index* entity);
// Copies of the whole group of the stored entity `id`, in group order: the
// members along the previous links (farthest first), the entity, the
// members along the next links. Each member is copied once even when the
// links form a ring. The failure of the first copy is returned as is; a
// later failed copy frees the partial chain and gives
// kStCopyEntityGroupNoMemory. *chain is null on failure. The copies'
// nested chains follow `children`.
DbStatus CopyEntityGroup(EntityId id, Index** chain, ChildCopy children = DefaultChildCopy());
// From the given version follows `newer` to the live one and clones it and
// the members of its group. The chain holds, from its head: the members
// along the next links (farthest first), those along the previous links
// (farthest first), the given entity last. Null when every version is
// hidden or a clone fails.
Index* CopyCurrentGroup(const Index* entity);
// Before the entities of `chain` are deleted, re-links their group
// neighbours around them (tail to head): a neighbour is taken from the
// chain, from the copies already made, or copied from the store; its links
// are rewritten (its `group` subrecord deleted when both become 0) and each
// fresh copy is put into *changed, which the caller commits as changes
// (AddEntityChain). The entities' own `group` subrecords are deleted.
// 0, or the status of a failed copy or write (*changed then null, the
// copies freed).
DbStatus RepairGroupLinks(Index* chain, Index** changed);
