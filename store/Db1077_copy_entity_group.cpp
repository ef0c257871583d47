// CopyEntityGroup: copies of a stored entity and the members of its group.
#include <unordered_set>

#include "store/display_masks.h"
#include "store/search.h"
#include "store/search_internal.h"

DbStatus CopyEntityGroup(EntityId id, Index** chain, ChildCopy children) {
  if (!chain) return kStCopyEntityGroupNoMemory;
  *chain = nullptr;
  Index* head = nullptr;
  const DbStatus status = CopyEntityByNumber(id, &head, children);
  if (status != kDbOk) return status;
  Index* stored = nullptr;
  FindEntityByNumber(id, &stored);

  // The links come from the drawing file; a damaged one can make them a
  // ring, so each member is copied once and a member met again ends a walk.
  std::unordered_set<EntityId> seen{GroupMemberKey(*head)};
  for (int32_t direction : {kGroupNext, kGroupPrev}) {
    for (Index* member = NavigateGroup(direction, stored); member && seen.insert(GroupMemberKey(*member)).second;
         member = NavigateGroup(direction, member)) {
      Index* copy = CloneEntity(member, children);
      if (!copy) {
        FreeChainAt(&head);
        return kStCopyEntityGroupNoMemory;
      }
      if (direction == kGroupNext) {
        // Behind the others: what is copied so far goes in front of it.
        Index* joined = copy;
        LinkEntityChain(&joined, head);
        head = joined;
      } else {
        LinkEntityChain(&head, copy);
      }
    }
  }
  *chain = head;
  return kDbOk;
}
