// Chain links: putting chains in front of each other and taking entities
// out. Work chains that a conversion builds are tracked by the work-chain
// maps while those are enabled, so every link change goes through them.
#include "store/number_maps.h"
#include "store/store.h"

namespace {

// Joins the entity's neighbours; *head follows when it held the entity.
void Detach(Index** head, Index* entity) {
  if (*head == entity) *head = entity->next;
  if (entity->prev) entity->prev->next = entity->next;
  if (entity->next) entity->next->prev = entity->prev;
  entity->prev = nullptr;
  entity->next = nullptr;
}

// Whether the entity is reached from `head` along next.
bool IsInChain(Index* head, Index* entity, const EntityDataMapContainer* maps) {
  if (!head || !entity) return false;
  if (entity == head) return true;
  // A tracked chain answers at once; a chain whose links were made around
  // the maps is still walked before an entity is refused.
  if (maps) {
    const ChainMaps* tracked = maps->FindChainMaps(head);
    if (tracked && tracked->members.count(entity)) return true;
  }
  // Walking back from the entity meets the head when it lies behind it
  // (entities in front of the head, such as undone versions, never do).
  for (const Index* e = entity->prev; e; e = e->prev)
    if (e == head) return true;
  return false;
}

}  // namespace

Index* GetChainTail(Index* chain) {
  if (!chain) return nullptr;
  while (chain->next) chain = chain->next;
  return chain;
}

int LinkEntityChain(Index** head, Index* chain) {
  if (!head || !chain) return 0;
  if (EntityDataMapContainer* maps = GetEntityDataMapContainer()) {
    const bool storeHead = head == &CurrentStore().StoreHead || (*head && *head == CurrentStore().StoreHead);
    if (!storeHead) maps->LinkChains(head, chain);
  }
  Index* tail = GetChainTail(chain);
  tail->next = *head;
  if (*head) (*head)->prev = tail;
  *head = chain;
  return 0;
}

int UnlinkEntity(Index** head, Index* entity) {
  if (!head || !entity) return 0;
  EntityDataMapContainer* maps = GetEntityDataMapContainer();
  if (!IsInChain(*head, entity, maps)) return 0;
  if (maps) maps->RemoveEntity(*head, entity);
  Detach(head, entity);
  return 0;
}

DbStatus RemoveEntity(Index** head, Index* entity) {
  if (!head || !*head || !entity) return kStRemoveEntityNoHeadOrEntity;
  if (EntityDataMapContainer* maps = GetEntityDataMapContainer()) maps->RemoveEntity(*head, entity);
  Detach(head, entity);
  ForgetEntityInNumberMaps(entity);
  FreeEntity(entity);
  return kDbOk;
}

int FreeChainAt(Index** head) {
  if (!head) return 0;
  while (*head) RemoveEntity(head, *head);
  return 0;
}
