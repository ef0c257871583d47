// The drawing's entity index and the work-chain maps.
#include "store/number_maps.h"

#include <algorithm>
#include <cstring>

#include "store/dictionary.h"
#include "store/store.h"

// ---------------------------------------------------------------------------
// Entity index of the current drawing.

namespace {

// Null when the current store has no index; the IndexMap functions below then do nothing, or find
// nothing.
IndexMap* CurrentIndexMap() { return CurrentStore().EntityIndexOrNull(); }

// Map keys never carry the hidden bit: an entity keeps its key when a later
// commit hides it.
EntityId MapKey(EntityId id) { return id & ~kIdDelBit; }

}  // namespace

void IndexMapAdd(Index* entity) {
  if (IndexMap* map = CurrentIndexMap()) map->Add(entity);
}

void IndexMapAdds(Index* chain) {
  if (IndexMap* map = CurrentIndexMap()) map->Adds(chain);
}

Index* IndexMapFind(EntityId id) {
  IndexMap* map = CurrentIndexMap();
  return map ? map->Find(id) : nullptr;
}

void IndexMapRemove(Index* entity) {
  if (IndexMap* map = CurrentIndexMap()) map->Remove(entity);
}

void IndexMapRemoveAll() {
  if (IndexMap* map = CurrentIndexMap()) map->RemoveAll();
}

// ---------------------------------------------------------------------------
// The container.

EntityDataMapContainer& EntityDataMapContainerInstance() {
  static EntityDataMapContainer container;
  return container;
}

// Null while disabled. Disabling alone keeps the recorded entries; ResetEntityDataMapContainer
// also empties them.
EntityDataMapContainer* GetEntityDataMapContainer() {
  EntityDataMapContainer& container = EntityDataMapContainerInstance();
  return container.m_enabled ? &container : nullptr;
}

bool SetEntityDataMapsEnabled(bool enabled) {
  EntityDataMapContainer& container = EntityDataMapContainerInstance();
  const bool previous = container.m_enabled;
  container.m_enabled = enabled;
  return previous;
}

void ForgetEntityInNumberMaps(Index* entity) {
  if (!entity) return;
  if (EntityDataMapContainer* container = GetEntityDataMapContainer()) container->ForgetEntity(entity);
}

void ResetEntityDataMapContainer() {
  EntityDataMapContainer& container = EntityDataMapContainerInstance();
  container.m_enabled = false;
  container.Clear();
}

bool GetEntityKeyPair(const Index* entity, EntityKeyPair* pair) {
  if (!entity) return false;
  const SubrecordNode* node = FindNthSubrecord(entity->firstSubrecord, kKindJktable, 1);
  // The pair takes 16 bytes, so a shorter subrecord counts as having none and `pair` stays
  // untouched.
  if (!node || node->length < static_cast<int32_t>(2 * sizeof(uint64_t))) return false;
  uint64_t words[2];
  std::memcpy(words, node->data, sizeof words);
  *pair = {words[0], words[1]};
  return true;
}

EntityDataMapContainer::~EntityDataMapContainer() = default;

void EntityDataMapContainer::Clear() {
  chains_.clear();
  keyMap_.clear();
  entityMap_.clear();
  attachedHead_ = nullptr;
  attached_ = false;
}

// The record is held by pointer, so its address stays valid when the vector grows or DropChainMaps
// moves its owner.
ChainMaps* EntityDataMapContainer::NewChainMaps() {
  chains_.push_back(std::make_unique<ChainMaps>());
  return chains_.back().get();
}

void EntityDataMapContainer::DropChainMaps(ChainMaps* maps) {
  auto it = std::find_if(chains_.begin(), chains_.end(),
                         [maps](const std::unique_ptr<ChainMaps>& p) { return p.get() == maps; });
  if (it == chains_.end()) return;
  // Order of the records does not matter: move the last one into the gap.
  if (it != chains_.end() - 1) *it = std::move(chains_.back());
  chains_.pop_back();
}

void EntityDataMapContainer::AddMember(ChainMaps* maps, Index* entity) {
  // A member is entered once in each map, so that removing it leaves no
  // entry behind that could outlive the entity.
  if (maps->members.insert(entity).second) maps->byId.emplace(MapKey(EntityIdOf(*entity)), entity);
}

// Asks each record in turn, so the cost grows with the number of tracked chains. The cast only
// matches the set's key type; the entity is not changed.
ChainMaps* EntityDataMapContainer::FindChainMaps(const Index* entity) const {
  if (!entity) return nullptr;
  Index* key = const_cast<Index*>(entity);
  for (const auto& maps : chains_)
    if (maps->members.count(key)) return maps.get();
  return nullptr;
}

// Must run before the two chains are joined: both loops rely on `old` and `chain` still ending
// separately. The merged chain ends up in exactly one record: the one of `old` if it has one, else
// the one of `chain`, else a new one. Linking C in front of a tracked A, B just adds C to that
// record.
void EntityDataMapContainer::LinkChains(Index** head, Index* chain) {
  if (!head) return;
  Index* const old = *head;
  if (!old && !chain) return;
  // Only the incoming members are registered here; AttachChain registered those present when the
  // head was attached.
  if (attached_ && attachedHead_ == head)
    for (Index* e = chain; e; e = e->next) UpdateEntry(e);

  // A chain of one member needs no maps: its head is answered directly.
  if ((!old && !chain->next) || (!chain && !old->next)) return;

  ChainMaps* s = FindChainMaps(old);
  ChainMaps* t = FindChainMaps(chain);
  if (s && t) {
    // The members of the dropped record are entered into `s` by the last loop.
    if (s != t) DropChainMaps(t);
  } else if (t) {
    // The record already holds the members of `chain`, so only those of `old` are added.
    for (Index* e = old; e; e = e->next) AddMember(t, e);
    return;
  } else if (!s) {
    s = NewChainMaps();
    for (Index* e = old; e; e = e->next) AddMember(s, e);
  }
  for (Index* e = chain; e; e = e->next) AddMember(s, e);
}

// `head` may be any member for finding the record, but the key entries go only if it equals the
// present value of the attached head variable. Call this before that variable is advanced.
void EntityDataMapContainer::RemoveEntity(Index* head, Index* entity) {
  if (!entity) return;
  if (attached_ && attachedHead_ && *attachedHead_ == head) ForgetKeyEntry(entity);
  ChainMaps* maps = FindChainMaps(head);
  if (!maps) return;
  // Removing one of two leaves a single member, which FindEntity answers from the head without a
  // record.
  if (maps->members.size() <= 2) {
    DropChainMaps(maps);
    return;
  }
  if (!maps->members.erase(entity)) return;
  // The entry is normally under the entity's present id; should the id have
  // changed without a re-key, the entry is still found by its value.
  auto range = maps->byId.equal_range(MapKey(EntityIdOf(*entity)));
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == entity) {
      maps->byId.erase(it);
      return;
    }
  }
  for (auto it = maps->byId.begin(); it != maps->byId.end(); ++it) {
    if (it->second == entity) {
      maps->byId.erase(it);
      return;
    }
  }
}

void EntityDataMapContainer::ForgetEntity(Index* entity) {
  if (!entity) return;
  // A freed entity must leave no key entry behind, whichever chain it was in.
  ForgetKeyEntry(entity);
  // The entity stands in as its own head, because the record is found through any member.
  RemoveEntity(entity, entity);
}

Index* EntityDataMapContainer::FindEntity(Index* head, EntityId id) {
  if (!head) return nullptr;
  // No visible entity carries the hidden bit.
  if (id & kIdDelBit) return nullptr;
  // This test also serves chains without a record, such as those of one member.
  if (EntityIdOf(*head) == id) return head;
  ChainMaps* maps = FindChainMaps(head);
  if (!maps) return nullptr;
  // Several versions can share the id; hidden ones are passed over.
  auto range = maps->byId.equal_range(id);
  for (auto it = range.first; it != range.second; ++it)
    if (!(it->second->flags & kFlagsDelBit)) return it->second;
  return nullptr;
}

// Call after the id has changed: the old key comes from `oldId`, the new one from the entity
// itself. Other versions under the old id keep their entries, and the member set is unaffected
// since it holds pointers.
void EntityDataMapContainer::RekeyEntity(Index* entity, EntityId oldId) {
  if (!entity) return;
  ChainMaps* maps = FindChainMaps(entity);
  if (!maps) return;
  auto range = maps->byId.equal_range(MapKey(oldId));
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == entity) {
      maps->byId.erase(it);
      break;
    }
  }
  maps->byId.emplace(MapKey(EntityIdOf(*entity)), entity);
}

// Keeps the address of the head variable, not its value, so later changes of the head are seen;
// the variable must outlive the attachment. A null `head` ends the following but leaves registered
// key entries in place.
void EntityDataMapContainer::AttachChain(Index** head) {
  attachedHead_ = head;
  attached_ = head != nullptr;
  if (!head) return;
  for (Index* e = *head; e; e = e->next) UpdateEntry(e);
}

// Keeps both directions in step: entityMap_ remembers the pair last registered for the entity,
// which is needed to find the outdated keyMap_ entry after the subrecord has changed.
void EntityDataMapContainer::UpdateEntry(Index* entity) {
  EntityKeyPair pair;
  if (!GetEntityKeyPair(entity, &pair)) return;
  auto it = entityMap_.find(entity);
  if (it == entityMap_.end()) {
    entityMap_.emplace(entity, pair);
    // With duplicate pairs the latest registration wins: if A and then B carry (5, 9), the pair
    // leads to B, while entityMap_ still lists both.
    keyMap_[pair] = entity;
    return;
  }
  if (it->second == pair) return;
  auto old = keyMap_.find(it->second);
  // The old pair may by now belong to another entity, whose entry must stay.
  if (old != keyMap_.end() && old->second == entity) keyMap_.erase(old);
  it->second = pair;
  keyMap_[pair] = entity;
}

// Uses the remembered pair rather than reading the subrecord, so it works even if that has changed
// or gone.
void EntityDataMapContainer::ForgetKeyEntry(Index* entity) {
  auto it = entityMap_.find(entity);
  if (it == entityMap_.end()) return;
  auto key = keyMap_.find(it->second);
  // In the example of A and B sharing (5, 9), forgetting A leaves B's entry alone.
  if (key != keyMap_.end() && key->second == entity) keyMap_.erase(key);
  entityMap_.erase(it);
}

// Answers from the registered pairs without reading the entity, so a changed `jktable` shows only
// after UpdateEntry.
Index* EntityDataMapContainer::FindByKeyPair(const EntityKeyPair& pair) const {
  auto it = keyMap_.find(pair);
  return it == keyMap_.end() ? nullptr : it->second;
}
