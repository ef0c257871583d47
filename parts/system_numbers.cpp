#include "parts/system_numbers.h"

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

// Advances the counter of the newest settings entity. False when there is
// none or it cannot be updated (the caller then makes a fresh one).
bool AdvanceStoredCounter(int* number) {
  EntityId id = 0;
  Index* cursor = nullptr;
  if (FindEntityByKind(kSearchFirst, 0, 0, kClassSetData, &id, &cursor) != kDbOk) return false;
  Index* copy = nullptr;
  if (CopyEntityByNumber(id, &copy) != kDbOk || copy == nullptr) return false;
  const uint32_t n = ReadCounter(copy);
  if (WriteCounter(copy, n + 1) != kDbOk || CommitEntity(copy, kCommitAdd) != kDbOk) {
    FreeEntity(copy);
    return false;
  }
  *number = static_cast<int>(n);
  return true;
}

bool ChainHoldsId(Index* chain, EntityId id) {
  for (const Index* e = chain; e != nullptr; e = e->next) {
    if (EntityIdOf(*e) == id) return true;
  }
  return false;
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
  if (AdvanceStoredCounter(number)) return kDbOk;

  Index* settings = nullptr;
  if (const DbStatus status = CreateEntity(kClassSetData, 1, 0, 0, &settings); status != kDbOk) return status;
  const uint32_t next = 2;
  DbStatus status = AddSubrecords(settings, kKindUint, {&next});
  if (status == kDbOk) status = CommitEntity(settings, kCommitAdd);
  if (status != kDbOk) {
    FreeEntity(settings);
    return status;
  }
  *number = 1;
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

DbStatus CollectSystemNetwork(Index** systemRoutes, Index** systemNodes, Index** routePool, Index** nodePool) {
  if (systemRoutes == nullptr || systemNodes == nullptr || routePool == nullptr || nodePool == nullptr) {
    return kStNewEntityNoMemory;
  }
  Index* route = *systemRoutes;
  BidxRecord bidx{};
  if (const DbStatus status = GetSubrecord(route, kKindBidx, 1, &bidx); status != kDbOk) return status;

  int slot = 0;
  if (!ChainHoldsId(*systemNodes, bidx.ino[2])) {
    slot = 2;
  } else if (!ChainHoldsId(*systemNodes, bidx.ino[3])) {
    slot = 3;
  } else {
    return kDbOk;
  }
  const EntityId nodeId = bidx.ino[slot];

  Index* node = FindById(*nodePool, nodeId);
  if (node != nullptr) {
    UnlinkEntity(nodePool, node);
    LinkEntityChain(systemNodes, node);
  } else {
    Index* copy = nullptr;
    if (nodeId != 0 && CopyEntityByNumber(nodeId, &copy) == kDbOk && copy != nullptr &&
        copy->classNo == kClassBranch) {
      node = copy;
      LinkEntityChain(systemNodes, node);
    } else {
      if (copy != nullptr) FreeEntity(copy);
      return CreateMissingNode(route, &bidx, slot, systemNodes, nodePool);
    }
  }

  // Walk on through the routes that meet the node: its `mkan`, then each
  // `ekan` in order. A reference to a route that no longer exists is
  // dropped from the node.
  DbStatus status = kDbOk;
  int32_t kind = kKindMkan;
  int32_t n = 1;
  while (status == kDbOk) {
    MkanRecord ref{};
    if (GetSubrecord(node, kind, n, &ref) != kDbOk) {
      if (kind == kKindEkan) break;
      kind = kKindEkan;
      n = 1;
      continue;
    }
    const EntityId routeId = ref.kanidx;
    if (ChainHoldsId(*systemRoutes, routeId)) {
      ++n;
      continue;
    }
    Index* next = FindById(*routePool, routeId);
    if (next != nullptr) {
      UnlinkEntity(routePool, next);
    } else {
      Index* copy = nullptr;
      if (routeId != 0 && CopyEntityByNumber(routeId, &copy) == kDbOk && copy != nullptr &&
          copy->classNo == kClassRoute) {
        next = copy;
      } else {
        if (copy != nullptr) FreeEntity(copy);
        // The next reference of the kind moves up into this index.
        if (DeleteSubrecord(node, kind, n) != kDbOk) ++n;
        continue;
      }
    }
    LinkEntityChain(systemRoutes, next);
    status = CollectSystemNetwork(systemRoutes, systemNodes, routePool, nodePool);
    ++n;
  }
  return status;
}
