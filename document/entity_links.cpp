// Links between the 2D elements of a converted drawing and the 3D entities
// made from them, and the per-element values the converters keep beside
// them. The links themselves are kept in the drawing file (link_table.cpp);
// the values, groups and sets here exist for the reads since the drawing
// was opened.
#include <cstring>

#include "document/database.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/search.h"
#include "store/store.h"

namespace {

void AppendLinks(const std::map<uint64_t, std::set<uint64_t>>& links, uint64_t elementKey,
                 std::vector<uint64_t>* ids) {
  const auto found = links.find(elementKey);
  if (found == links.end()) return;
  ids->insert(ids->end(), found->second.begin(), found->second.end());
}

// The entities of the members of the entity's element group (or part-link
// set); 1 when anything was appended.
int AppendMemberEntities(const Database& db, const std::map<uint64_t, std::set<uint64_t>>& groups,
                         uint64_t entityId, std::vector<uint64_t>* ids) {
  if (!ids) return 0;
  const uint64_t element = db.FindEntityLink(entityId);
  if (element == 0) return 0;  // an entity without an element has no group
  const auto group = groups.find(element);
  if (group == groups.end()) return 0;
  const size_t before = ids->size();
  for (uint64_t member : group->second) AppendLinks(db.m_mapElementToEntities, member, ids);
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

void Database::AddEntityLink(uint64_t elementKey, uint64_t entityId) {
  m_mapElementToEntities[elementKey].insert(entityId);
  // An entity linked again belongs to the new element here, but stays in
  // the old element's set.
  m_mapEntityToElement[entityId] = elementKey;
}

uint64_t Database::FindEntityLink(uint64_t entityId) const {
  const auto found = m_mapEntityToElement.find(entityId);
  return found == m_mapEntityToElement.end() ? 0 : found->second;
}

void Database::GetEntityLinks(uint64_t elementKey, std::vector<uint64_t>* ids) const {
  if (!ids) return;
  ids->clear();
  AppendLinks(m_mapElementToEntities, elementKey, ids);
}

void Database::RemoveEntityLink(uint64_t elementKey, uint64_t entityId) {
  m_mapEntityToElement.erase(entityId);
  const auto found = m_mapElementToEntities.find(elementKey);
  if (found != m_mapElementToEntities.end()) {
    found->second.erase(entityId);
    if (found->second.empty()) m_mapElementToEntities.erase(found);
  }
  m_setCheckedNumbers.erase(entityId);
}

int Database::GetLinkedEntities(uint64_t entityId, std::vector<uint64_t>* ids) const {
  return AppendMemberEntities(*this, m_mapGroupLinks, entityId, ids);
}

int Database::GetPartLinkedEntities(uint64_t entityId, std::vector<uint64_t>* ids) const {
  return AppendMemberEntities(*this, m_mapPartLinks, entityId, ids);
}

int Database::DeleteLinkedEntities(uint64_t elementKey) {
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

void Database::SetGroupMembers(uint64_t elementKey, const std::vector<uint64_t>& memberKeys) {
  m_mapGroupLinks[elementKey] = NonZeroKeys(memberKeys);
}

void Database::AddToGroups(uint64_t elementKey, const std::vector<uint64_t>& groupKeys) {
  for (uint64_t key : groupKeys) {
    const auto group = m_mapGroupLinks.find(key);
    if (group != m_mapGroupLinks.end()) group->second.insert(elementKey);
  }
}

void Database::RemoveGroupLinks(uint64_t elementKey) {
  // A group goes as a whole; its members keep their other memberships.
  if (m_mapGroupLinks.erase(elementKey) != 0) return;
  for (auto& group : m_mapGroupLinks) group.second.erase(elementKey);
}

void Database::SetPartLinks(uint64_t key, const std::vector<uint64_t>& linkedKeys) {
  m_mapPartLinks[key] = NonZeroKeys(linkedKeys);
}

// ---------------------------------------------------------------------------
// Values and pointers.

void Database::SetNumberValue(uint64_t key, int32_t value) { m_mapNumberValue[key] = value; }

void Database::SetEntityValue(uint64_t key, int32_t value) { m_mapEntityValue[key] = value; }

void Database::ClearEntityValues() { m_mapEntityValue.clear(); }

const std::map<uint64_t, int32_t>& Database::GetEntityValueMap() const { return m_mapEntityValue; }

void Database::SetNumberData(uint64_t key, int32_t value) {
  if (value != 0) m_mapNumberData[key] = value;
}

bool Database::GetNumberData(uint64_t key, int32_t* value) const {
  const auto found = m_mapNumberData.find(key);
  if (found == m_mapNumberData.end()) return false;
  if (value) *value = found->second;
  return true;
}

void Database::SetEntityGroup(uint64_t elementKey, const NameTextRecord* record) {
  m_mapEntityGroup[elementKey] = record;
}

bool Database::GetSortRecord(uint64_t elementKey, NameTextRecord* record) const {
  const auto found = m_mapEntityGroup.find(elementKey);
  if (found == m_mapEntityGroup.end() || !found->second) return false;
  if (record) {
    const NameTextRecord& stored = *found->second;
    record->text1 = stored.text1;
    record->text2 = stored.text2;
    record->value = stored.value;
    record->number = stored.number;
  }
  return true;
}

void Database::SetEntityData(uint64_t key, void* data) { m_mapEntityData[key] = data; }

void* Database::FindEntityData(uint64_t key) const {
  const auto found = m_mapEntityData.find(key);
  return found == m_mapEntityData.end() ? nullptr : found->second;
}

void Database::RemoveEntityData(uint64_t key) { m_mapEntityData.erase(key); }

// ---------------------------------------------------------------------------
// Number sets.

void Database::AddCheckedNumber(uint64_t id) { m_setCheckedNumbers.insert(id); }

bool Database::HasCheckedNumber(uint64_t id) const { return m_setCheckedNumbers.count(id) != 0; }

void Database::AddPendingNumber(uint64_t id) { m_setPendingNumbers.insert(id); }

void Database::DeletePendingGroups() {
  for (uint64_t id : m_setPendingNumbers) DeleteGroupOf(id);
  m_setPendingNumbers.clear();
}

void Database::MarkNumber(uint64_t id) { m_setMarkedNumbers.insert(id); }

bool Database::HasMarkedNumber(uint64_t id) const { return m_setMarkedNumbers.count(id) != 0; }

// ---------------------------------------------------------------------------
// Named texts.

void Database::SetNameText(const std::string& name, const NameTextRecord& record) {
  if (m_mapNameText.count(name) != 0) return;  // the first record stays
  NameTextRecord copy = record;
  copy.number = static_cast<int16_t>(m_mapNameText.size());
  m_mapNameText.emplace(name, std::move(copy));
}

const NameTextRecord* Database::FindNameText(const std::string& name) const {
  const auto found = m_mapNameText.find(name);
  return found == m_mapNameText.end() ? nullptr : &found->second;
}

void Database::CopyNameTexts(std::vector<NameTextRecord>* list) const {
  if (!list) return;
  list->clear();
  for (const auto& entry : m_mapNameText) list->push_back(entry.second);
}
