// Links between the 2D elements of a converted drawing and the 3D entities
// made from them, and the per-element values the converters keep beside
// them. The links themselves are kept in the drawing file (link_table.cpp);
// the values, groups and sets here exist for the reads since the drawing
// was opened.
#include "document/entity_links.h"

#include <cstring>

#include "document/database.h"
#include "document/handover_data.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/search.h"
#include "store/store.h"

namespace {

void AppendLinks(const std::map<uint64_t, std::set<uint64_t>>& links, uint64_t elementKey, std::vector<uint64_t>* ids) {
  const auto found = links.find(elementKey);
  if (found == links.end()) return;
  ids->insert(ids->end(), found->second.begin(), found->second.end());
}

// The entities of the members of the entity's element group (or part-link
// set); 1 when anything was appended.
int AppendMemberEntities(const EntityLinks& links, const std::map<uint64_t, std::set<uint64_t>>& groups,
                         uint64_t entityId, std::vector<uint64_t>* ids) {
  if (!ids) return 0;
  const uint64_t element = links.FindEntityLink(entityId);
  if (element == 0) return 0;  // an entity without an element has no group
  const auto group = groups.find(element);
  if (group == groups.end()) return 0;
  const size_t before = ids->size();
  for (uint64_t member : group->second) AppendLinks(links.ElementToEntities(), member, ids);
  return ids->size() > before ? 1 : 0;
}

std::set<uint64_t> NonZeroKeys(const std::vector<uint64_t>& keys) {
  std::set<uint64_t> out;
  for (uint64_t key : keys)
    if (key != 0) out.insert(key);
  return out;
}

// Commits a copied chain as deleted. A copy whose id has no live version
// any more (the same part reached twice, or through another member's
// group) is dropped: a second tombstone without an older version would
// break the undo of this step.
void CommitChainDeleted(Index* chain) {
  Index* kept = nullptr;
  Index* keptTail = nullptr;
  while (chain) {
    Index* e = chain;
    chain = e->next;
    e->prev = nullptr;
    e->next = nullptr;
    if (chain) chain->prev = nullptr;
    if (!IndexMapFind(EntityIdOf(*e))) {
      FreeEntity(e);
      continue;
    }
    if (keptTail) {
      keptTail->next = e;
      e->prev = keptTail;
    } else {
      kept = e;
    }
    keptTail = e;
  }
  if (kept) MarkEntitiesDeleted(kept);
}

// Deletes the stored entity with its group; a part that cannot be found is
// skipped.
void DeleteGroupOf(EntityId id) {
  if (id == 0) return;
  Index* chain = nullptr;
  if (CopyEntityGroup(id, &chain) != kDbOk || !chain) return;
  CommitChainDeleted(chain);
}

// The parts a route or a route branch names: they go with it.
void DeleteReferencedParts(Index* head) {
  std::vector<EntityId> parts;
  if (head->classNo == kClassRoute) {
    for (SubrecordNode* node = head->firstSubrecord; node; node = node->next) {
      if (node->kind != static_cast<uint32_t>(kKindBziidx)) continue;
      EntityId part = 0;
      std::memcpy(&part, node->data, sizeof part);
      parts.push_back(part);
    }
  } else if (head->classNo == kClassBranch) {
    for (SubrecordNode* node = head->firstSubrecord; node; node = node->next) {
      if (node->kind == static_cast<uint32_t>(kKindJoint)) {
        parts.push_back(static_cast<const JointRecord*>(node->data)->bziidx);
      } else if (node->kind == static_cast<uint32_t>(kKindDuct)) {
        parts.push_back(static_cast<const DuctRecord*>(node->data)->bziidx);
      }
    }
  }
  for (EntityId part : parts) DeleteGroupOf(part);
}

}  // namespace

// ---------------------------------------------------------------------------
// Links.

void EntityLinks::AddEntityLink(uint64_t elementKey, uint64_t entityId) {
  ElementToEntities()[elementKey].insert(entityId);
  // An entity linked again belongs to the new element here, but stays in
  // the old element's set.
  EntityToElement()[entityId] = elementKey;
}

uint64_t EntityLinks::FindEntityLink(uint64_t entityId) const {
  const auto found = EntityToElement().find(entityId);
  return found == EntityToElement().end() ? 0 : found->second;
}

void EntityLinks::GetEntityLinks(uint64_t elementKey, std::vector<uint64_t>* ids) const {
  if (!ids) return;
  ids->clear();
  AppendLinks(ElementToEntities(), elementKey, ids);
}

void EntityLinks::RemoveEntityLink(uint64_t elementKey, uint64_t entityId) {
  EntityToElement().erase(entityId);
  const auto found = ElementToEntities().find(elementKey);
  if (found != ElementToEntities().end()) {
    found->second.erase(entityId);
    if (found->second.empty()) ElementToEntities().erase(found);
  }
  CheckedNumbers().erase(entityId);
}

int EntityLinks::GetLinkedEntities(uint64_t entityId, std::vector<uint64_t>* ids) const {
  return AppendMemberEntities(*this, GroupLinks(), entityId, ids);
}

int EntityLinks::GetPartLinkedEntities(uint64_t entityId, std::vector<uint64_t>* ids) const {
  return AppendMemberEntities(*this, PartLinks(), entityId, ids);
}

int EntityLinks::DeleteLinkedEntities(uint64_t elementKey) {
  if (elementKey == 0) return 0;
  // The work-chain maps would track the copies made here; they are off
  // while the element's entities go.
  const bool mapsWereOn = SetEntityDataMapsEnabled(false);
  std::vector<uint64_t> ids;
  GetEntityLinks(elementKey, &ids);
  if (ids.empty()) {
    SetEntityDataMapsEnabled(mapsWereOn);
    return 0;
  }
  RemoveGroupLinks(elementKey);
  for (uint64_t id : ids) {
    Index* chain = nullptr;
    if (CopyEntityGroup(id, &chain) == kDbOk && chain) {
      SetNumberData(elementKey, static_cast<int32_t>(chain->layerHigh));
      DeleteReferencedParts(chain);
      CommitChainDeleted(chain);
    }
    // An entity that could not be copied is gone already: its links go too.
    RemoveEntityData(id);
    RemoveEntityLink(elementKey, id);
  }
  SetEntityDataMapsEnabled(mapsWereOn);
  return 1;
}

// ---------------------------------------------------------------------------
// Element groups and part links.

void EntityLinks::SetGroupMembers(uint64_t elementKey, const std::vector<uint64_t>& memberKeys) {
  GroupLinks()[elementKey] = NonZeroKeys(memberKeys);
}

void EntityLinks::AddToGroups(uint64_t elementKey, const std::vector<uint64_t>& groupKeys) {
  for (uint64_t key : groupKeys) {
    const auto group = GroupLinks().find(key);
    if (group != GroupLinks().end()) group->second.insert(elementKey);
  }
}

void EntityLinks::RemoveGroupLinks(uint64_t elementKey) {
  // A group goes as a whole; its members keep their other memberships.
  if (GroupLinks().erase(elementKey) != 0) return;
  for (auto& group : GroupLinks()) group.second.erase(elementKey);
}

void EntityLinks::SetPartLinks(uint64_t key, const std::vector<uint64_t>& linkedKeys) {
  PartLinks()[key] = NonZeroKeys(linkedKeys);
}

// ---------------------------------------------------------------------------
// Values and pointers.

void EntityLinks::SetNumberValue(uint64_t key, int32_t value) { NumberValues()[key] = value; }

void EntityLinks::SetEntityValue(uint64_t key, int32_t value) { EntityValues()[key] = value; }

void EntityLinks::ClearEntityValues() { EntityValues().clear(); }

const std::map<uint64_t, int32_t>& EntityLinks::GetEntityValueMap() const { return EntityValues(); }

void EntityLinks::SetNumberData(uint64_t key, int32_t value) {
  if (value != 0) NumberData()[key] = value;
}

bool EntityLinks::GetNumberData(uint64_t key, int32_t* value) const {
  const auto found = NumberData().find(key);
  if (found == NumberData().end()) return false;
  if (value) *value = found->second;
  return true;
}

void EntityLinks::SetEntityGroup(uint64_t elementKey, const NameTextRecord* record) {
  EntityGroups()[elementKey] = record;
}

bool EntityLinks::GetSortRecord(uint64_t elementKey, NameTextRecord* record) const {
  const auto found = EntityGroups().find(elementKey);
  if (found == EntityGroups().end() || !found->second) return false;
  if (record) {
    const NameTextRecord& stored = *found->second;
    record->text1 = stored.text1;
    record->text2 = stored.text2;
    record->value = stored.value;
    record->number = stored.number;
  }
  return true;
}

void EntityLinks::SetEntityData(uint64_t key, void* data) { EntityData()[key] = data; }

void* EntityLinks::FindEntityData(uint64_t key) const {
  const auto found = EntityData().find(key);
  return found == EntityData().end() ? nullptr : found->second;
}

void EntityLinks::RemoveEntityData(uint64_t key) { EntityData().erase(key); }

// ---------------------------------------------------------------------------
// Number sets.

void EntityLinks::AddCheckedNumber(uint64_t id) { CheckedNumbers().insert(id); }

bool EntityLinks::HasCheckedNumber(uint64_t id) const { return CheckedNumbers().count(id) != 0; }

void EntityLinks::AddPendingNumber(uint64_t id) { PendingNumbers().insert(id); }

void EntityLinks::DeletePendingGroups() {
  for (uint64_t id : PendingNumbers()) DeleteGroupOf(id);
  PendingNumbers().clear();
}

void EntityLinks::MarkNumber(uint64_t id) { MarkedNumbers().insert(id); }

bool EntityLinks::HasMarkedNumber(uint64_t id) const { return MarkedNumbers().count(id) != 0; }

// ---------------------------------------------------------------------------
// Named texts.

void HandoverData::SetNameText(const std::string& name, const NameTextRecord& record) {
  if (NameTexts().count(name) != 0) return;  // the first record stays
  NameTextRecord copy = record;
  copy.number = static_cast<int16_t>(NameTexts().size());
  NameTexts().emplace(name, std::move(copy));
}

const NameTextRecord* HandoverData::FindNameText(const std::string& name) const {
  const auto found = NameTexts().find(name);
  return found == NameTexts().end() ? nullptr : &found->second;
}

void HandoverData::CopyNameTexts(std::vector<NameTextRecord>* list) const {
  if (!list) return;
  list->clear();
  for (const auto& entry : NameTexts()) list->push_back(entry.second);
}

// ---------------------------------------------------------------------------
// The drawing's names for these, which the converters call.

void Database::AddEntityLink(uint64_t elementKey, uint64_t entityId) { Links().AddEntityLink(elementKey, entityId); }

uint64_t Database::FindEntityLink(uint64_t entityId) const { return Links().FindEntityLink(entityId); }

void Database::GetEntityLinks(uint64_t elementKey, std::vector<uint64_t>* ids) const {
  Links().GetEntityLinks(elementKey, ids);
}

void Database::RemoveEntityLink(uint64_t elementKey, uint64_t entityId) {
  Links().RemoveEntityLink(elementKey, entityId);
}

int Database::GetLinkedEntities(uint64_t entityId, std::vector<uint64_t>* ids) const {
  return Links().GetLinkedEntities(entityId, ids);
}

void Database::SetPartLinks(uint64_t key, const std::vector<uint64_t>& linkedKeys) {
  Links().SetPartLinks(key, linkedKeys);
}

void Database::SetEntityValue(uint64_t key, int32_t value) { Links().SetEntityValue(key, value); }

void Database::ClearEntityValues() { Links().ClearEntityValues(); }

const std::map<uint64_t, int32_t>& Database::GetEntityValueMap() const { return Links().GetEntityValueMap(); }

bool Database::GetNumberData(uint64_t key, int32_t* value) const { return Links().GetNumberData(key, value); }

void Database::SetEntityGroup(uint64_t elementKey, const NameTextRecord* record) {
  Links().SetEntityGroup(elementKey, record);
}

bool Database::GetSortRecord(uint64_t elementKey, NameTextRecord* record) const {
  return Links().GetSortRecord(elementKey, record);
}

void Database::SetEntityData(uint64_t key, void* data) { Links().SetEntityData(key, data); }

void* Database::FindEntityData(uint64_t key) const { return Links().FindEntityData(key); }

void Database::AddCheckedNumber(uint64_t id) { Links().AddCheckedNumber(id); }

bool Database::HasCheckedNumber(uint64_t id) const { return Links().HasCheckedNumber(id); }

void Database::AddPendingNumber(uint64_t id) { Links().AddPendingNumber(id); }

void Database::MarkNumber(uint64_t id) { Links().MarkNumber(id); }

bool Database::HasMarkedNumber(uint64_t id) const { return Links().HasMarkedNumber(id); }

void Database::SetNameText(const std::string& name, const NameTextRecord& record) {
  Handover().SetNameText(name, record);
}

const NameTextRecord* Database::FindNameText(const std::string& name) const { return Handover().FindNameText(name); }

// ---------------------------------------------------------------------------
// The drawing's names for these, which the other folders call.

int Database::DeleteLinkedEntities(uint64_t elementKey) { return Links().DeleteLinkedEntities(elementKey); }

void Database::DeletePendingGroups() { Links().DeletePendingGroups(); }
