#include "store/number_maps.h"
#include "store/store.h"
#include "store/store_internal.h"

namespace {

// Child entities carry their owner's id, class and layer.
void AdoptOwnerIdentity(const Index& owner, EntityDataMapContainer* maps) {
  for (SubrecordNode* node = owner.firstSubrecord; node; node = node->next) {
    Index** slot = ChildChainWord(static_cast<int32_t>(node->kind), node->data);
    if (!slot) continue;
    for (Index* child = *slot; child; child = child->next) {
      const EntityId old = EntityIdOf(*child);
      child->no = owner.no;
      child->flags = owner.flags;
      child->classNo = owner.classNo;
      child->layer = owner.layer;
      if (maps) maps->RekeyEntity(child, old);
    }
  }
}

}  // namespace

DbStatus AssignEntityNumbers(Index* chain) {
  if (!chain) return kStAssignEntityNumbersEmptyChain;
  EntityDataMapContainer* maps = GetEntityDataMapContainer();
  Index* const tail = GetChainTail(chain);

  // Numbers are handed out oldest (tail) first from a private copy of the
  // table entries that this chain uses.
  int32_t next[kMaxNumberTableSize];
  for (int32_t& n : next) n = -1;
  for (Index* e = tail; e; e = e->prev) {
    const int slot = static_cast<int>(e->flags >> 24);  // mode * 64 + modeno
    if (next[slot] < 0) next[slot] = CurrentStore().MaxNumberTable[slot] < 0 ? 0 : CurrentStore().MaxNumberTable[slot];
    if (next[slot] >= kMaxGivenEntityNumber) return kStAssignEntityNumbersExhausted;
    ++next[slot];
    const EntityId old = EntityIdOf(*e);
    e->no = static_cast<uint32_t>(next[slot]);
    e->flags &= 0xff800000u;  // mode, modeno and `del` kept; number bits 32-54 cleared
    if (maps) maps->RekeyEntity(e, old);
  }

  for (int32_t mode = 0; mode < 4; ++mode) {
    for (int32_t modeno = 0; modeno < 64; ++modeno) {
      const int32_t n = next[mode * 64 + modeno];
      if (n < 1) continue;
      if (const DbStatus status = SetMaxNumber(mode, modeno, n); status != kDbOk) return status;
    }
  }

  for (Index* e = tail; e; e = e->prev) AdoptOwnerIdentity(*e, maps);
  return kDbOk;
}
