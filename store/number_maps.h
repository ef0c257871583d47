#pragma once
// Work-chain maps: a process-wide accelerator for the long work chains that
// a drawing conversion builds before it commits them. While enabled it
// keeps, for every chain of two or more members linked through
// LinkEntityChain, the set of its members and its members by id, so that a
// look-up by id in such a chain does not walk it. It can also follow one
// chain head variable ("attached") and map the key pair of each member's
// first `jktable` subrecord to the member and back.
//
// The container holds pointers only; it never owns or frees entities. The
// store tells it about every entity that leaves a tracked chain or is
// freed. Ids are kept without the hidden bit, so that an entry can be found
// again after its entity was hidden.
//
// Only the conversion code and the store include this header; the rest of
// the store reaches the container through store.h.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "store/store.h"

// GrpNo_A and GrpNo_B: the first two u64 of an entity's first `jktable`.
using EntityKeyPair = std::pair<uint64_t, uint64_t>;

// The maps of one tracked chain.
struct ChainMaps {
  std::set<Index*> members;
  std::multimap<EntityId, Index*> byId;  // several versions may share an id
};

class EntityDataMapContainer {
 public:
  EntityDataMapContainer() = default;
  virtual ~EntityDataMapContainer();
  EntityDataMapContainer(const EntityDataMapContainer&) = delete;
  EntityDataMapContainer& operator=(const EntityDataMapContainer&) = delete;

  // Frees every chain record, empties both key maps and detaches the head.
  void Clear();

  // Before `chain` is put in front of the chain held in *head: records the
  // merged chain (see the source for the cases).
  void LinkChains(Index** head, Index* chain);
  // Before `entity` leaves the chain whose head is `head`: its key entries
  // go when that chain is the attached one; its record loses it (a record
  // left with one member is dropped).
  void RemoveEntity(Index* head, Index* entity);
  // Before `entity` is freed: forgets it everywhere.
  void ForgetEntity(Index* entity);
  // The first entity without `del` with this id in the chain whose head is
  // `head`; null when there is none or the chain is not tracked.
  Index* FindEntity(Index* head, EntityId id);
  // After `entity` got a new id: its by-id entry moves from `oldId`.
  void RekeyEntity(Index* entity, EntityId oldId);
  // The record whose members hold `entity`, or null.
  ChainMaps* FindChainMaps(const Index* entity) const;
  // Number of chain records (for diagnostics and tests).
  size_t ChainMapsCount() const { return chains_.size(); }

  // Follows the chain in *head for the key maps and registers the key pair
  // of each of its entities.
  void AttachChain(Index** head);
  // Registers or refreshes the key pair of one entity (nothing without a
  // `jktable` subrecord).
  void UpdateEntry(Index* entity);
  // Removes the entity's entries from both key maps.
  void ForgetKeyEntry(Index* entity);
  // The entity registered under the pair, or null.
  Index* FindByKeyPair(const EntityKeyPair& pair) const;
  bool IsAttached() const { return attached_; }
  Index** AttachedHead() const { return attachedHead_; }

  // Consulted by the store only while this is set; clear after construction.
  bool m_enabled = false;

 private:
  ChainMaps* NewChainMaps();
  void DropChainMaps(ChainMaps* maps);
  static void AddMember(ChainMaps* maps, Index* entity);

  std::vector<std::unique_ptr<ChainMaps>> chains_;
  std::map<EntityKeyPair, Index*> keyMap_;
  std::map<Index*, EntityKeyPair> entityMap_;
  Index** attachedHead_ = nullptr;
  bool attached_ = false;
};

// The one container, constructed on first use (enabled or not).
EntityDataMapContainer& EntityDataMapContainerInstance();

// The key pair of an entity's first `jktable`; false when it has none.
bool GetEntityKeyPair(const Index* entity, EntityKeyPair* pair);
