// The cursor walk behind FindEntity, FindEntityMasked,
// FindEntityByAttributes and FindEntityByKind.
#include "store/search.h"
#include "store/search_internal.h"

namespace {

// Directions 1 and 3 read through `cursor` unchecked, so WalkStoreChain must turn away an empty
// cursor before it calls this.
Index* StartOfWalk(int32_t direction, Index* cursor) {
  switch (direction) {
    case kSearchFirst:
      return CurrentStore().StoreHead;
    case kSearchNext:
      return cursor->next;
    case kSearchLast:
      return GetChainTail(CurrentStore().StoreHead);
    default:  // kSearchPrevious
      return cursor->prev;
  }
}

}  // namespace

DbStatus WalkStoreChain(int32_t direction, SearchFilter filter, const void* context, DbStatus none, EntityId* id,
                        Index** cursor) {
  if (id) *id = 0;
  if (!cursor) return none;
  const bool known = direction >= kSearchFirst && direction <= kSearchPrevious;
  const bool needsCursor = direction == kSearchNext || direction == kSearchPrevious;
  // An unknown direction has to stop here, because StartOfWalk's default branch would treat it as
  // kSearchPrevious.
  if (!known || (needsCursor && !*cursor)) {
    *cursor = nullptr;
    return none;
  }
  const bool forward = direction == kSearchFirst || direction == kSearchNext;
  // A continued walk starts beside the cursor, not on it, so repeated calls move on; the cursor's
  // entity must still be linked.
  for (Index* e = StartOfWalk(direction, *cursor); e; e = forward ? e->next : e->prev) {
    // The filter is never asked about an entity with `del` set.
    if ((e->flags & kFlagsDelBit) != 0 || !filter(e, context)) continue;
    *cursor = e;
    if (id) *id = EntityIdOf(*e);
    return kDbOk;
  }
  *cursor = nullptr;
  return none;
}
