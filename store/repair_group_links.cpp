// RepairGroupLinks: re-links the group neighbours of entities that are
// about to be deleted.
#include "store/dictionary.h"
#include "store/search.h"
#include "store/search_internal.h"

namespace {

// Sets one link of the neighbour `id` (its previous link when `setPrev`,
// else its next link) to `value`. The neighbour is taken from the chain,
// from the copies made so far, or copied from the store (a fresh copy joins
// *changed when it has a `group` subrecord, else it is dropped). A
// neighbour that is nowhere is passed over.
DbStatus RelinkNeighbour(Index* chain, Index** changed, EntityId id, bool setPrev, EntityId value) {
  Index* member = FindEntityInChain(chain, id);
  if (!member) member = FindEntityInChain(*changed, id);
  bool fresh = false;
  if (!member) {
    const DbStatus status = CopyEntityByNumber(id, &member);
    if (status == kStCopyEntityByNumberNoMemory) return status;
    if (status != kDbOk) return kDbOk;
    fresh = true;
  }

  GroupLinks links;
  if (!ReadGroupLinks(member, &links)) {
    if (fresh) FreeEntity(member);
    return kDbOk;
  }
  // A member never links to itself; in a damaged group of two whose links
  // form a ring the survivor would otherwise keep a link to itself.
  if (value == GroupMemberKey(*member)) value = 0;
  (setPrev ? links.prev : links.next) = value;
  const DbStatus status = links.next == 0 && links.prev == 0 ? DeleteSubrecordsOfKind(member, kKindGroup)
                                                             : UpdateSubrecords(member, kKindGroup, {&links});
  if (status != kDbOk) {
    if (fresh) FreeEntity(member);
    return status;
  }
  if (fresh) LinkEntityChain(changed, member);
  return kDbOk;
}

}  // namespace

DbStatus RepairGroupLinks(Index* chain, Index** changed) {
  if (!changed) return kDbOk;
  *changed = nullptr;
  Index* copies = nullptr;
  for (Index* e = GetChainTail(chain); e; e = e == chain ? nullptr : e->prev) {
    GroupLinks links;
    if (!ReadGroupLinks(e, &links)) continue;
    DbStatus status = kDbOk;
    if (links.next != 0) status = RelinkNeighbour(chain, &copies, links.next, true, links.prev);
    if (status == kDbOk && links.prev != 0) status = RelinkNeighbour(chain, &copies, links.prev, false, links.next);
    if (status != kDbOk) {
      FreeChainAt(&copies);
      return status;
    }
    DeleteSubrecordsOfKind(e, kKindGroup);
  }
  *changed = copies;
  return kDbOk;
}
