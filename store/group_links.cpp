// SetGroupLinks, GetGroupNext, GetGroupPrev: the links of entity groups.
#include <cstring>

#include "store/dictionary.h"
#include "store/search.h"
#include "store/search_internal.h"

// Stores a group as pairs of member ids, 0 meaning no neighbour: SetGroupLinks writes them along a
// chain, and GetGroupNext and GetGroupPrev read them and look the member up by number.
bool ReadGroupLinks(const Index* entity, GroupLinks* links) {
  *links = GroupLinks{};
  if (!entity) return false;
  for (const SubrecordNode* node = entity->firstSubrecord; node; node = node->next) {
    if (node->kind != static_cast<uint32_t>(kKindGroup)) continue;
    if (node->length >= static_cast<int32_t>(sizeof *links)) std::memcpy(links, node->data, sizeof *links);
    return true;
  }
  return false;
}

DbStatus SetGroupLinks(Index* chain) {
  // One entity alone forms no group, so its links are removed.
  if (chain && !chain->next) return DeleteSubrecordsOfKind(chain, kKindGroup);
  for (Index* e = chain; e; e = e->next) {
    // The first member gets no previous link, even if the chain starts behind another entity.
    const Index* prev = e == chain ? nullptr : e->prev;
    const GroupLinks links{e->next ? GroupMemberKey(*e->next) : 0, prev ? GroupMemberKey(*prev) : 0};
    const DbStatus status = SetSubrecords(e, kKindGroup, {&links});
    // Members before the failing one keep their new links.
    if (status != kDbOk) return status;
  }
  return kDbOk;
}

namespace {

Index* FindGroupMember(EntityId id) {
  Index* member = nullptr;
  if (id == 0 || FindEntityByNumber(id, &member) != kDbOk) return nullptr;
  return member;
}

}  // namespace

Index* GetGroupNext(const Index* entity) {
  GroupLinks links;
  return ReadGroupLinks(entity, &links) ? FindGroupMember(links.next) : nullptr;
}

Index* GetGroupPrev(const Index* entity) {
  GroupLinks links;
  return ReadGroupLinks(entity, &links) ? FindGroupMember(links.prev) : nullptr;
}
