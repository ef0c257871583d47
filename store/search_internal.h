#pragma once
// The cursor walk shared by the store's cursor searches; not for other parts.
#include <cstdint>

#include "store/search.h"
#include "store/store.h"

// Answers whether a visible entity passes a search's filter.
using SearchFilter = bool (*)(const Index* entity, const void* context);

// Walks the store chain in `direction` from the cursor (see FindEntity) to
// the first entity without `del` that passes `filter`; leaves it in
// *cursor and its id in *id and returns 0. Otherwise clears both and
// returns `none`.
DbStatus WalkStoreChain(int32_t direction, SearchFilter filter, const void* context, DbStatus none, EntityId* id,
                        Index** cursor);

inline int32_t EntityModeOf(const Index* e) { return static_cast<int32_t>(e->flags >> 30); }
inline int32_t EntityModeNoOf(const Index* e) { return static_cast<int32_t>((e->flags >> 24) & 0x3f); }

// The filter of FindEntity and its kin: class and layer (0 = any), an
// optional mode/modeno, an optional subrecord kind and optional mask flags.
struct EntityFilterValues {
  int32_t maskFlags;
  int32_t classNo;
  int32_t layer;
  bool matchMode;
  int32_t mode;
  int32_t modeno;
  int32_t kind;  // 0: any
};
bool PassesEntityFilter(const Index* entity, const void* values);

// The entity's id without the hidden bit: the key under which walks along
// group links remember the members they have met.
inline EntityId GroupMemberKey(const Index& e) { return EntityIdOf(e) & ~kIdDelBit; }

// The links of the entity's first `group` subrecord; false (links zero)
// when it has none.
bool ReadGroupLinks(const Index* entity, GroupLinks* links);
