#include "parts/system_numbers.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "geometry/vector.h"
#include "parts/connection_lookups.h"
#include "parts/conveyance_helpers.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

// Two points closer than this are the same point.
constexpr double kSamePointDistance = 0.1;

bool IsValidSystemNo(uint32_t number) { return number >= 1 && number <= kMaxSystemNo; }

// The counter held by the settings entity; anything unusable reads as 1.
uint32_t ReadCounter(const Index* settings) {
  uint32_t n = 0;
  if (GetSubrecord(settings, kKindUint, 1, &n) != kDbOk) return 1;
  return IsValidSystemNo(n) ? n : 1;
}

DbStatus WriteCounter(Index* settings, uint32_t value) {
  if (CountSubrecords(settings, kKindUint) > 0) return ReplaceSubrecord(settings, kKindUint, 1, &value);
  return AddSubrecords(settings, kKindUint, {&value});
}

// The first number from `start` on (going round after 50000) that no live
// entity of the store holds; 0 when every number is held.
uint32_t FirstFreeSystemNo(uint32_t start) {
  std::vector<bool> held(kMaxSystemNo + 1, false);
  for (const Index* e = CurrentStore().StoreHead; e != nullptr; e = e->next) {
    if ((e->flags & kFlagsDelBit) == 0 && IsValidSystemNo(e->layerHigh)) held[e->layerHigh] = true;
  }
  for (uint32_t k = 0; k < kMaxSystemNo; ++k) {
    const uint32_t candidate = (start - 1 + k) % kMaxSystemNo + 1;
    if (!held[candidate]) return candidate;
  }
  return 0;
}

enum class CounterResult { kAdvanced, kNone, kExhausted };

// Advances the counter of the newest settings entity past the number it
// hands out. kNone when there is no counter or it cannot be updated (the
// caller then makes a fresh one).
CounterResult AdvanceStoredCounter(int* number) {
  EntityId id = 0;
  Index* cursor = nullptr;
  if (FindEntityByKind(kSearchFirst, 0, 0, kClassSetData, &id, &cursor) != kDbOk) return CounterResult::kNone;
  const uint32_t n = FirstFreeSystemNo(ReadCounter(cursor));
  if (n == 0) return CounterResult::kExhausted;
  Index* copy = nullptr;
  if (CopyEntityByNumber(id, &copy) != kDbOk || copy == nullptr) return CounterResult::kNone;
  if (WriteCounter(copy, n + 1) != kDbOk || CommitEntity(copy, kCommitAdd) != kDbOk) {
    FreeEntity(copy);
    return CounterResult::kNone;
  }
  *number = static_cast<int>(n);
  return CounterResult::kAdvanced;
}

Index* FindById(Index* chain, EntityId id) {
  for (Index* e = chain; e != nullptr; e = e->next) {
    if (EntityIdOf(*e) == id) return e;
  }
  return nullptr;
}

// Builds the node missing at one end of the route from the node at its
// other end and prepends it to the system's node chain.
DbStatus CreateMissingNode(Index* route, BidxRecord* bidx, int chosenSlot, Index** systemNodes, Index** nodePool) {
  const EntityId otherId = bidx->ino[chosenSlot == 2 ? 3 : 2];
  Index* stored = nullptr;
  const Index* other = FindById(*systemNodes, otherId);
  if (other == nullptr) other = FindById(*nodePool, otherId);
  if (other == nullptr) {
    if (const DbStatus status = CopyEntityByNumber(otherId, &stored); status != kDbOk) return status;
    other = stored;
  }
  Index* clone = CloneEntity(other);
  PPoint otherPos{};
  const DbStatus posStatus = GetSubrecord(other, kKindPpoint, 1, &otherPos);
  if (stored != nullptr) FreeEntity(stored);
  if (clone == nullptr) return kStNewEntityNoMemory;

  auto fail = [clone](DbStatus status) {
    FreeEntity(clone);
    return status;
  };
  if (posStatus != kDbOk) return fail(posStatus);
  PLine centre{};
  if (const DbStatus status = GetSubrecord(route, kKindPline, 1, &centre); status != kDbOk) return fail(status);

  // The new node takes the end of the centre line the other node is not at.
  const Point3d otherPoint = PointFromArray(otherPos.p);
  const Point3d first = PointFromArray(centre.s);
  PPoint pos = otherPos;
  const double* target = GetDistance3D(otherPoint, first) < kSamePointDistance ? centre.e : centre.s;
  for (int i = 0; i < 3; ++i) pos.p[i] = target[i];
  if (const DbStatus status = ReplaceSubrecord(clone, kKindPpoint, 1, &pos); status != kDbOk) return fail(status);

  if (const DbStatus status = AssignEntityNumbers(clone); status != kDbOk) return fail(status);
  bidx->ino[chosenSlot] = EntityIdOf(*clone);
  if (const DbStatus status = ReplaceSubrecord(route, kKindBidx, 1, bidx); status != kDbOk) return fail(status);

  StripFittingData(clone);
  DeleteSubrecordsOfKind(clone, kKindMkan);
  DeleteSubrecordsOfKind(clone, kKindEkan);
  MkanRecord link{};
  link.kanidx = EntityIdOf(*route);
  const int32_t linkKind = chosenSlot == 2 ? kKindMkan : kKindEkan;
  if (const DbStatus status = AddSubrecords(clone, linkKind, {&link}); status != kDbOk) return fail(status);
  LinkEntityChain(systemNodes, clone);
  return kDbOk;
}

}  // namespace

DbStatus NewSystemNo(int* number) {
  if (number == nullptr) return kStSystemNoOutOfRange;
  *number = 0;
  switch (AdvanceStoredCounter(number)) {
    case CounterResult::kAdvanced:
      return kDbOk;
    case CounterResult::kExhausted:
      return kStSystemNoExhausted;
    case CounterResult::kNone:
      break;
  }

  const uint32_t first = FirstFreeSystemNo(1);
  if (first == 0) return kStSystemNoExhausted;
  Index* settings = nullptr;
  if (const DbStatus status = CreateEntity(kClassSetData, 1, 0, 0, &settings); status != kDbOk) return status;
  const uint32_t next = first + 1;
  DbStatus status = AddSubrecords(settings, kKindUint, {&next});
  if (status == kDbOk) status = CommitEntity(settings, kCommitAdd);
  if (status != kDbOk) {
    FreeEntity(settings);
    return status;
  }
  *number = static_cast<int>(first);
  return kDbOk;
}

DbStatus GetSystemNo(const Index* entity, int* number) {
  if (entity == nullptr) return 1;
  if (number != nullptr) *number = static_cast<int>(entity->layerHigh);
  return kDbOk;
}

DbStatus SetSystemNoOnChain(Index* chain, uint32_t number, SystemEntityMap* map) {
  if (!IsValidSystemNo(number)) return kStSystemNoOutOfRange;
  for (Index* e = chain; e != nullptr; e = e->next) {
    e->layerHigh = number;
    if (map != nullptr) (*map)[static_cast<int>(number)].push_back(e);
  }
  return kDbOk;
}

DbStatus SetSystemNoField(Index* entity, uint32_t number, SystemEntityMap* map) {
  if (!IsValidSystemNo(number)) return kStSystemNoOutOfRange;
  if (entity != nullptr) {
    entity->layerHigh = number;
    if (map != nullptr) (*map)[static_cast<int>(number)].push_back(entity);
  }
  return kDbOk;
}

DbStatus AssignSystemNo(Index* chainA, Index* chainB, const Index* source, SystemEntityMap* map) {
  int number = 0;
  const DbStatus got = source != nullptr ? GetSystemNo(source, &number) : NewSystemNo(&number);
  if (got != kDbOk) return got;
  // A negative number read from a damaged entity is refused like any other
  // number out of range.
  const uint32_t value = number < 0 ? 0 : static_cast<uint32_t>(number);
  DbStatus status = SetSystemNoOnChain(chainA, value, map);
  if (status == kDbOk && chainB != nullptr) status = SetSystemNoOnChain(chainB, value, map);
  return status;
}

namespace {

// The ids already collected into one chain, and the entities of a pool by
// id (in chain order, so that the first entity of an id is taken first, as
// a walk along the pool would).
class IdSet {
 public:
  explicit IdSet(const Index* chain) {
    for (; chain != nullptr; chain = chain->next) ids_.insert(EntityIdOf(*chain));
  }
  bool Holds(EntityId id) const { return ids_.count(id) != 0; }
  void Add(EntityId id) { ids_.insert(id); }

 private:
  std::unordered_set<EntityId> ids_;
};

class PoolIndex {
 public:
  explicit PoolIndex(Index* chain) {
    for (; chain != nullptr; chain = chain->next) byId_[EntityIdOf(*chain)].entities.push_back(chain);
  }
  // Unlinks and answers the first pool entity of the id; null when none.
  Index* Take(Index** pool, EntityId id) {
    auto it = byId_.find(id);
    if (it == byId_.end()) return nullptr;
    Entry& entry = it->second;
    if (entry.next >= entry.entities.size()) return nullptr;
    Index* e = entry.entities[entry.next++];
    UnlinkEntity(pool, e);
    return e;
  }

 private:
  struct Entry {
    std::vector<Index*> entities;
    size_t next = 0;
  };
  std::unordered_map<EntityId, Entry> byId_;
};

struct NetworkWalk {
  Index** systemRoutes;
  Index** systemNodes;
  Index** routePool;
  Index** nodePool;
  IdSet routeIds;
  IdSet nodeIds;
  PoolIndex routesById;
  PoolIndex nodesById;
};

// Resolves the first not yet collected end of the route: its node comes
// from the node pool or the store (*walkFrom then names it, for the caller
// to walk on through its routes), or is cloned from the other end's node
// (nothing to walk). Nothing when both ends are collected.
DbStatus ResolveRouteEnd(Index* route, NetworkWalk* walk, Index** walkFrom) {
  *walkFrom = nullptr;
  BidxRecord bidx{};
  if (const DbStatus status = GetSubrecord(route, kKindBidx, 1, &bidx); status != kDbOk) return status;
  int slot = 0;
  if (!walk->nodeIds.Holds(bidx.ino[2])) {
    slot = 2;
  } else if (!walk->nodeIds.Holds(bidx.ino[3])) {
    slot = 3;
  } else {
    return kDbOk;
  }
  const EntityId nodeId = bidx.ino[slot];

  Index* node = walk->nodesById.Take(walk->nodePool, nodeId);
  if (node == nullptr) {
    Index* copy = nullptr;
    if (nodeId != 0 && CopyEntityByNumber(nodeId, &copy) == kDbOk && copy != nullptr && copy->classNo == kClassBranch) {
      node = copy;
    } else {
      if (copy != nullptr) FreeEntity(copy);
      const DbStatus status = CreateMissingNode(route, &bidx, slot, walk->systemNodes, walk->nodePool);
      if (status == kDbOk) walk->nodeIds.Add(EntityIdOf(**walk->systemNodes));
      return status;
    }
  }
  LinkEntityChain(walk->systemNodes, node);
  walk->nodeIds.Add(EntityIdOf(*node));
  *walkFrom = node;
  return kDbOk;
}

}  // namespace

DbStatus CollectSystemNetwork(Index** systemRoutes, Index** systemNodes, Index** routePool, Index** nodePool) {
  if (systemRoutes == nullptr || systemNodes == nullptr || routePool == nullptr || nodePool == nullptr) {
    return kStNewEntityNoMemory;
  }
  NetworkWalk walk{systemRoutes,        systemNodes,           routePool,           nodePool, IdSet(*systemRoutes),
                   IdSet(*systemNodes), PoolIndex(*routePool), PoolIndex(*nodePool)};

  // A run is walked depth first through a work list of the nodes being
  // walked (never by recursion: a run of many thousand routes would
  // exhaust the stack). Each node walks on through the routes that meet
  // it: its `mkan`, then each `ekan` in order; a route taken on is resolved
  // at once, and a node found there is walked before the rest of this one.
  struct Step {
    Index* node;
    int32_t kind;
    int32_t n;
  };
  std::vector<Step> work;
  Index* first = nullptr;
  if (const DbStatus status = ResolveRouteEnd(*systemRoutes, &walk, &first); status != kDbOk) return status;
  if (first != nullptr) work.push_back(Step{first, kKindMkan, 1});
  while (!work.empty()) {
    Step& step = work.back();
    MkanRecord ref{};
    if (GetSubrecord(step.node, step.kind, step.n, &ref) != kDbOk) {
      if (step.kind == kKindEkan) {
        work.pop_back();
      } else {
        step.kind = kKindEkan;
        step.n = 1;
      }
      continue;
    }
    const EntityId routeId = ref.kanidx;
    if (walk.routeIds.Holds(routeId)) {
      ++step.n;
      continue;
    }
    Index* next = walk.routesById.Take(routePool, routeId);
    if (next == nullptr) {
      Index* copy = nullptr;
      if (routeId != 0 && CopyEntityByNumber(routeId, &copy) == kDbOk && copy != nullptr &&
          copy->classNo == kClassRoute) {
        next = copy;
      } else {
        if (copy != nullptr) FreeEntity(copy);
        // A reference to a route that no longer exists is dropped from the
        // node; the next reference of the kind moves up into this index.
        if (DeleteSubrecord(step.node, step.kind, step.n) != kDbOk) ++step.n;
        continue;
      }
    }
    LinkEntityChain(systemRoutes, next);
    walk.routeIds.Add(EntityIdOf(*next));
    ++step.n;
    Index* node = nullptr;
    if (const DbStatus status = ResolveRouteEnd(next, &walk, &node); status != kDbOk) return status;
    if (node != nullptr) work.push_back(Step{node, kKindMkan, 1});
  }
  return kDbOk;
}
