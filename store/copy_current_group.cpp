// CopyCurrentGroup: clones of the live version of an entity and the
// members of its group.
#include <unordered_set>

#include "store/search.h"
#include "store/search_internal.h"

Index* CopyCurrentGroup(const Index* entity) {
  const Index* live = entity;
  while (live && (live->flags & kFlagsDelBit) != 0) live = live->newer;
  if (!live) return nullptr;
  Index* head = CloneEntity(live);
  if (!head) return nullptr;

  // A member met again (links of a damaged drawing forming a ring) ends a
  // walk, so each member is cloned once.
  std::unordered_set<EntityId> seen{GroupMemberKey(*live)};
  for (Index* (*step)(const Index*) : {GetGroupPrev, GetGroupNext}) {
    for (Index* member = step(live); member && seen.insert(GroupMemberKey(*member)).second; member = step(member)) {
      Index* copy = CloneEntity(member);
      if (!copy) {
        FreeChainAt(&head);
        return nullptr;
      }
      LinkEntityChain(&head, copy);
    }
  }
  return head;
}
