// The links between 2D elements and 3D entities kept in the drawing: the
// link table entity (document/link_table.h) written before the drawing is
// written and read after it was read, and the links kept through a
// renumbering of the drawing's entities.
#include "document/link_table.h"

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "document/database.h"
#include "document/entity_links.h"
#include "store/dictionary.h"
#include "store/renumber.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

Index* FindLinkTable() { return FindEntityByClass(CurrentStore().StoreHead, 0, 0, kClassEntityLinkTable); }

// A new link table entity, numbered and indexed, behind the oldest entity of
// the chain: it belongs to no command, so no undo takes it away (an entity in
// front of the last command boundary would go with that command's undo).
// Null when it cannot be made.
Index* MakeLinkTable() {
  Index* entity = nullptr;
  if (NewEntity(&entity) != kDbOk) return nullptr;
  if (SetEntityClass(entity, kClassEntityLinkTable) != kDbOk || AssignEntityNumbers(entity) != kDbOk) {
    FreeEntity(entity);
    return nullptr;
  }
  Index* last = GetChainTail(CurrentStore().StoreHead);
  last->next = entity;
  entity->prev = last;
  IndexMapAdd(entity);
  return entity;
}

// An id that names a visible entity of the current store, exactly.
bool IsVisibleEntity(uint64_t id) {
  if (id == 0) return false;
  const Index* entity = IndexMapFind(id);
  return entity && !(entity->flags & kFlagsDelBit) && EntityIdOf(*entity) == id;
}

// The links of the visible entities as the subrecords of the table, into
// `scratch`: first the pairs whose entity names another element, then those
// whose entity names this one, so that replaying them in order gives every
// entity the element it names.
bool WriteLinks(const Database& db, Index* scratch) {
  bool started = false;
  uint64_t current = 0;
  for (const bool namesThisElement : {false, true}) {
    for (const auto& [element, ids] : db.Links().ElementToEntities()) {
      if (element == 0) continue;  // no read ever asks for element 0
      for (const uint64_t id : ids) {
        if ((db.FindEntityLink(id) == element) != namesThisElement || !IsVisibleEntity(id)) continue;
        if (!started || current != element) {
          const T2dGroupNoRecord key{element};
          if (AddSubrecords(scratch, kKindT2dgroupno, {&key}) != kDbOk) return false;
          started = true;
          current = element;
        }
        if (AddSubrecords(scratch, kKindIno, {&id}) != kDbOk) return false;
      }
    }
  }
  return true;
}

uint64_t NodeValue64(const SubrecordNode* node) {
  uint64_t value = 0;
  if (node->data && node->length >= static_cast<int32_t>(sizeof value)) std::memcpy(&value, node->data, sizeof value);
  return value;
}

// The ids of a set through the map; ids without an entry are dropped.
std::set<uint64_t> RemapIds(const std::set<uint64_t>& ids, const std::map<uint64_t, uint64_t>& oldToNew) {
  std::set<uint64_t> remapped;
  for (const uint64_t id : ids) {
    const auto found = oldToNew.find(id);
    if (found != oldToNew.end()) remapped.insert(found->second);
  }
  return remapped;
}

}  // namespace

int EntityLinks::SaveEntityLinks() {
  // The subrecords are all made before the table is touched, so a failure
  // leaves the table as it was.
  Index* scratch = AllocEntity();
  if (!scratch) return 0;
  if (!WriteLinks(m_db, scratch)) {
    FreeEntity(scratch);
    return 0;
  }
  Index* table = FindLinkTable();
  if (!table && !scratch->firstSubrecord) {
    // Nothing to keep, and no table to empty: the drawing stays as it was.
    FreeEntity(scratch);
    return 1;
  }
  if (!table) table = MakeLinkTable();
  if (!table) {
    FreeEntity(scratch);
    return 0;
  }
  // Subrecords of other kinds (none are written here) stay where they are.
  DeleteSubrecordsOfKind(table, kKindT2dgroupno);
  DeleteSubrecordsOfKind(table, kKindIno);
  if (scratch->firstSubrecord) {
    if (table->lastSubrecord)
      table->lastSubrecord->next = scratch->firstSubrecord;
    else
      table->firstSubrecord = scratch->firstSubrecord;
    table->lastSubrecord = scratch->lastSubrecord;
    scratch->firstSubrecord = nullptr;
    scratch->lastSubrecord = nullptr;
  }
  FreeEntity(scratch);
  return 1;
}

void EntityLinks::LoadEntityLinks() {
  const Index* table = FindLinkTable();
  if (!table) return;
  EntityToElement().clear();
  ElementToEntities().clear();
  uint64_t element = 0;
  for (const SubrecordNode* node = table->firstSubrecord; node; node = node->next) {
    if (node->kind == static_cast<uint32_t>(kKindT2dgroupno)) {
      element = NodeValue64(node);
    } else if (node->kind == static_cast<uint32_t>(kKindIno)) {
      const uint64_t id = NodeValue64(node);
      // An entity deleted since (by another program) has no link to keep.
      if (element != 0 && IsVisibleEntity(id)) AddEntityLink(element, id);
    }
  }
}

void EntityLinks::RemapEntityLinks(const std::map<uint64_t, uint64_t>& oldToNew) {
  std::map<uint64_t, uint64_t> entityToElement;
  for (const auto& [id, element] : EntityToElement()) {
    const auto found = oldToNew.find(id);
    if (found != oldToNew.end()) entityToElement[found->second] = element;
  }
  EntityToElement().swap(entityToElement);

  std::map<uint64_t, std::set<uint64_t>> elementToEntities;
  for (const auto& [element, ids] : ElementToEntities()) {
    std::set<uint64_t> remapped = RemapIds(ids, oldToNew);
    if (!remapped.empty()) elementToEntities.emplace(element, std::move(remapped));
  }
  ElementToEntities().swap(elementToEntities);

  CheckedNumbers() = RemapIds(CheckedNumbers(), oldToNew);
  PendingNumbers() = RemapIds(PendingNumbers(), oldToNew);
  MarkedNumbers() = RemapIds(MarkedNumbers(), oldToNew);
}

int EntityLinks::RenumberEntitiesKeepingLinks(Index* chain, int showProgress) {
  // A table written at the last save may name entities deleted since; the
  // renumbering would report those references as broken.
  if (FindLinkTable()) (void)SaveEntityLinks();
  std::vector<uint64_t> before;
  for (const Index* e = chain; e; e = e->next) before.push_back(EntityIdOf(*e));
  const int result = RenumberEntities(chain, showProgress);
  // The renumbering keeps the chain's order: the entity at each place had
  // the id noted there. Its map takes the first holder of an id (from the
  // head), which this one does as well.
  std::map<uint64_t, uint64_t> oldToNew;
  size_t place = 0;
  for (const Index* e = chain; e && place < before.size(); e = e->next, ++place) {
    if ((e->flags & kFlagsDelBit) || GetEntityNumber(*e) == 0) continue;
    oldToNew.emplace(before[place], EntityIdOf(*e));
  }
  RemapEntityLinks(oldToNew);
  return result;
}
