#pragma once
// The links between the 2D elements of a converted drawing and the 3D
// entities made from them, with the per-element values, groups and number
// sets the converters keep beside them (one per drawing, held by Database;
// the operations in document/entity_links.cpp). Keys compare as unsigned
// 64-bit numbers.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class Database;
struct Index;
struct NameTextRecord;

class EntityLinks {
 public:
  explicit EntityLinks(Database& db) : m_db(db) {}
  EntityLinks(const EntityLinks&) = delete;
  EntityLinks& operator=(const EntityLinks&) = delete;

  // The links in the drawing (document/link_table.cpp; the entity is
  // described in document/link_table.h). Both work on the current store, so
  // the drawing must be current.
  //
  // Right before the drawing is written (SaveDrawingTables): the links of
  // the visible entities into the link table entity, in place and outside
  // the history. A drawing without such links and without the entity gets
  // none. 1 when written (or nothing to write), 0 when the entity could not
  // be made or written (it is then as it was).
  [[nodiscard]] int SaveEntityLinks();
  // After the drawing was read (LoadDrawingTables): when it has a link table
  // entity, both link maps become its links to visible entities; without
  // one the maps are left as they are.
  void LoadEntityLinks();
  // After the drawing's entities were renumbered: every entity id of the
  // link maps and of the checked, pending and marked numbers goes through
  // `oldToNew` (old id to new id); an id without an entry is dropped.
  void RemapEntityLinks(const std::map<uint64_t, uint64_t>& oldToNew);
  // RenumberEntities(chain, showProgress) of the drawing's store chain,
  // keeping the links: a link table entity is written afresh first (so that
  // the renumbering finds none of its references dangling), and the maps
  // follow the entities to their new ids (RemapEntityLinks, the first
  // holder of an id keeping it, as the renumbering does). Returns
  // RenumberEntities' answer.
  int RenumberEntitiesKeepingLinks(Index* chain, int showProgress);
  // Deletes the 3D entities of an element (each with its group, and for a
  // route or a route branch the parts it names), committed as deleted into
  // the running command's step; keeps the word behind the layer as the
  // element's number data and forgets the links. 0 for key 0 or an element
  // without links, 1 otherwise.
  int DeleteLinkedEntities(uint64_t elementKey);
  // Deletes each pending label entity with its group; empties the set.
  void DeletePendingGroups();
  // The entities linked with an entity: those of its 2D element (the
  // entity itself among them), in number order; `ids` emptied first.
  // Empty when the entity has no element.
  void FindLinkSet(uint64_t entityId, std::vector<uint64_t>* ids) const;

  void AddEntityLink(uint64_t elementKey, uint64_t entityId);
  // The element of an entity, 0 when it has none.
  uint64_t FindEntityLink(uint64_t entityId) const;
  void GetEntityLinks(uint64_t elementKey, std::vector<uint64_t>* ids) const;
  // Takes the entity out of both link maps (the element's entry goes with
  // its last entity) and out of the checked numbers.
  void RemoveEntityLink(uint64_t elementKey, uint64_t entityId);
  // Appends the entities of the group members of the entity's element; 1
  // when anything was appended.
  int GetLinkedEntities(uint64_t entityId, std::vector<uint64_t>* ids) const;
  // GetLinkedEntities over the part links.
  int GetPartLinkedEntities(uint64_t entityId, std::vector<uint64_t>* ids) const;
  // The member set of an element group becomes the given keys (0 left out).
  void SetGroupMembers(uint64_t elementKey, const std::vector<uint64_t>& memberKeys);
  // Adds the element to each listed key's group, for the keys that are groups.
  void AddToGroups(uint64_t elementKey, const std::vector<uint64_t>& groupKeys);
  // Removes the element's own group when it has one, else the element from
  // every group.
  void RemoveGroupLinks(uint64_t elementKey);
  // The part-link set of the key becomes the given keys (0 left out).
  void SetPartLinks(uint64_t key, const std::vector<uint64_t>& linkedKeys);
  void SetNumberValue(uint64_t key, int32_t value);
  void SetEntityValue(uint64_t key, int32_t value);
  void ClearEntityValues();
  const std::map<uint64_t, int32_t>& GetEntityValueMap() const;
  // Insert or replace; a value of 0 changes nothing.
  void SetNumberData(uint64_t key, int32_t value);
  bool GetNumberData(uint64_t key, int32_t* value) const;
  // The group record (not owned) that GetSortRecord copies out.
  void SetEntityGroup(uint64_t elementKey, const NameTextRecord* record);
  // The sort record of a linked 2D element; false when there is none.
  bool GetSortRecord(uint64_t elementKey, NameTextRecord* record) const;
  void SetEntityData(uint64_t key, void* data);  // not owned
  void* FindEntityData(uint64_t key) const;
  void RemoveEntityData(uint64_t key);
  void AddCheckedNumber(uint64_t id);
  bool HasCheckedNumber(uint64_t id) const;
  void AddPendingNumber(uint64_t id);
  void MarkNumber(uint64_t id);
  bool HasMarkedNumber(uint64_t id) const;

  // Entity id -> its element, element -> its entities.
  std::map<uint64_t, uint64_t>& EntityToElement() { return m_mapEntityToElement; }
  const std::map<uint64_t, uint64_t>& EntityToElement() const { return m_mapEntityToElement; }
  std::map<uint64_t, std::set<uint64_t>>& ElementToEntities() { return m_mapElementToEntities; }
  const std::map<uint64_t, std::set<uint64_t>>& ElementToEntities() const { return m_mapElementToEntities; }
  std::map<uint64_t, int32_t>& NumberValues() { return m_mapNumberValue; }
  const std::map<uint64_t, int32_t>& NumberValues() const { return m_mapNumberValue; }
  std::map<uint64_t, int32_t>& EntityValues() { return m_mapEntityValue; }
  const std::map<uint64_t, int32_t>& EntityValues() const { return m_mapEntityValue; }
  std::set<uint64_t>& CheckedNumbers() { return m_setCheckedNumbers; }
  const std::set<uint64_t>& CheckedNumbers() const { return m_setCheckedNumbers; }
  std::set<uint64_t>& PendingNumbers() { return m_setPendingNumbers; }
  const std::set<uint64_t>& PendingNumbers() const { return m_setPendingNumbers; }
  std::set<uint64_t>& MarkedNumbers() { return m_setMarkedNumbers; }
  const std::set<uint64_t>& MarkedNumbers() const { return m_setMarkedNumbers; }
  std::map<uint64_t, int32_t>& NumberData() { return m_mapNumberData; }
  const std::map<uint64_t, int32_t>& NumberData() const { return m_mapNumberData; }
  // Element groups and part-link sets: key -> member keys.
  std::map<uint64_t, std::set<uint64_t>>& GroupLinks() { return m_mapGroupLinks; }
  const std::map<uint64_t, std::set<uint64_t>>& GroupLinks() const { return m_mapGroupLinks; }
  std::map<uint64_t, std::set<uint64_t>>& PartLinks() { return m_mapPartLinks; }
  const std::map<uint64_t, std::set<uint64_t>>& PartLinks() const { return m_mapPartLinks; }
  // Not owned.
  std::map<uint64_t, const NameTextRecord*>& EntityGroups() { return m_mapEntityGroup; }
  const std::map<uint64_t, const NameTextRecord*>& EntityGroups() const { return m_mapEntityGroup; }
  // Not owned.
  std::map<uint64_t, void*>& EntityData() { return m_mapEntityData; }
  const std::map<uint64_t, void*>& EntityData() const { return m_mapEntityData; }

 private:
  Database& m_db;  // the drawing this belongs to
  std::map<uint64_t, uint64_t> m_mapEntityToElement;
  std::map<uint64_t, std::set<uint64_t>> m_mapElementToEntities;
  std::map<uint64_t, int32_t> m_mapNumberValue;
  std::map<uint64_t, int32_t> m_mapEntityValue;
  std::set<uint64_t> m_setCheckedNumbers;
  std::set<uint64_t> m_setPendingNumbers;
  std::set<uint64_t> m_setMarkedNumbers;
  std::map<uint64_t, int32_t> m_mapNumberData;
  std::map<uint64_t, std::set<uint64_t>> m_mapGroupLinks;
  std::map<uint64_t, std::set<uint64_t>> m_mapPartLinks;
  std::map<uint64_t, const NameTextRecord*> m_mapEntityGroup;
  std::map<uint64_t, void*> m_mapEntityData;
};
