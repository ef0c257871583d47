// FindEntity, FindEntityMasked: cursor searches by class, layer, mode and
// the display masks.
#include "store/search.h"
#include "store/search_internal.h"

// Zero in classNo, layer, kind or maskFlags turns that test off, so classNo 5 with layer 0 accepts
// class 5 on every layer, and layer 0 alone can't be searched for.
bool PassesEntityFilter(const Index* e, const void* context) {
  const auto& f = *static_cast<const EntityFilterValues*>(context);
  if (f.classNo != 0 && e->classNo != f.classNo) return false;
  if (f.layer != 0 && e->layer != f.layer) return false;
  // Mode has its own switch because 0 is a value to match here, not a wildcard; both numbers must
  // agree.
  if (f.matchMode && (EntityModeOf(e) != f.mode || EntityModeNoOf(e) != f.modeno)) return false;
  if (f.kind != 0 && CountSubrecords(e, f.kind) <= 0) return false;
  return f.maskFlags == 0 || IsEntityMasked(e, f.maskFlags) == 0;
}

DbStatus FindEntity(int32_t direction, int32_t maskFlags, int32_t classNo, int32_t layer, EntityId* id,
                    Index** cursor) {
  // With matchMode false, the two zeros after it are never compared.
  const EntityFilterValues filter{maskFlags, classNo, layer, false, 0, 0, 0};
  return WalkStoreChain(direction, PassesEntityFilter, &filter, kStFindEntityNone, id, cursor);
}

DbStatus FindEntityMasked(int32_t direction, int32_t maskFlags, int32_t mode, int32_t modeno, int32_t classNo,
                          int32_t layer, EntityId* id, Index** cursor) {
  const EntityFilterValues filter{maskFlags, classNo, layer, true, mode, modeno, 0};
  return WalkStoreChain(direction, PassesEntityFilter, &filter, kStFindEntityNone, id, cursor);
}
