#include "solids/routes/route_gathering.h"

#include <unordered_set>

#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/entity_helpers.h"
#include "parts/field_accessors.h"
#include "solids/common/builder_helpers.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/search.h"
#include "store/store.h"

namespace {

constexpr int kClassFlexible = 0x6004;
constexpr int kClassRectDuct = 0x0F00;
// The branch take-off kind through which a rectangular run goes on.
constexpr int kDuctKindBranch = 2;
// Section symbols (class 80) name the route their part sits on.
constexpr int32_t kClassSectionSymbol = 80;

// bidx: the start node in the third word, the end node in the fourth.
constexpr int kBidxStartNode = 2;
constexpr int kBidxEndNode = 3;

int MaterialOf(const Index* route, int32_t* material) {
  JktypeRecord jktype{};
  const DbStatus st = GetSubrecord(route, kKindJktype, 1, &jktype);
  if (st == 0) *material = jktype.dat[jktype_field::kMaterial];
  return st;
}

// The node from the node chain, else a copy from the drawing linked into
// the node chain.
int FindOrCopyNode(EntityId id, Index** nodes, Index** node) {
  *node = FindEntityInChain(*nodes, id);
  if (*node != nullptr) return 0;
  Index* copy = nullptr;
  if (const DbStatus st = CopyEntityByNumber(id, &copy); st != 0) return st;
  LinkEntityChain(nodes, copy);
  *node = copy;
  return 0;
}

// Moves a route of the spare chain to the front of the route chain.
void MoveIntoRoutes(Index* route, Index** spare, Index** routes) {
  UnlinkEntity(spare, route);
  LinkEntityChain(routes, route);
}

// The flexible run's neighbour beyond one node.
int GatherFlexibleNeighbour(EntityId routeId, int32_t material, EntityId nodeId, Index** routes, Index** spare,
                            Index** nodes) {
  Index* node = nullptr;
  if (const int st = FindOrCopyNode(nodeId, nodes, &node); st != 0) return st;
  if (IsDuctBuzaiType_Kind_Box(GetSubrec34Value(node, 1))) return 0;
  if (CountSubrecords(node, kKindEkan) != 1) return 0;
  MkanRecord link{};
  if (const DbStatus st = GetSubrecord(node, kKindEkan, 1, &link); st != 0) return st;
  EntityId neighbour = link.kanidx;
  if (neighbour == 0 || neighbour == routeId) {
    if (GetSubrecord(node, kKindMkan, 1, &link) != 0) return 0;
    neighbour = link.kanidx;
  }
  if (neighbour == 0 || neighbour == routeId || FindEntityInChain(*routes, neighbour) != nullptr) return 0;

  if (Index* spared = FindEntityInChain(*spare, neighbour); spared != nullptr) {
    int32_t other = 0;
    if (MaterialOf(spared, &other) == 0 && other == material) MoveIntoRoutes(spared, spare, routes);
    return 0;
  }
  Index* copy = nullptr;
  if (const DbStatus st = CopyEntityByNumber(neighbour, &copy); st != 0) return st;
  int32_t other = 0;
  if (const int st = MaterialOf(copy, &other); st != 0) {
    FreeEntityChain(copy);
    return st;
  }
  if (other != material) {
    FreeEntityChain(copy);
    return 0;
  }
  LinkEntityChain(routes, copy);
  return 0;
}

// One route of a branch take-off: left where it is when already in the
// route chain (or moved to the front when `toFront`), moved in from the
// spare chain, else copied from the drawing.
int GatherTakeOffRoute(EntityId id, bool toFront, Index** routes, Index** spare,
                       std::unordered_set<EntityId>* movedToFront) {
  if (Index* present = FindEntityInChain(*routes, id); present != nullptr) {
    // A ring of take-offs would move its routes round for ever: each goes
    // to the front once.
    if (toFront && movedToFront->insert(id).second) {
      UnlinkEntity(routes, present);
      LinkEntityChain(routes, present);
    }
    return 0;
  }
  if (Index* spared = FindEntityInChain(*spare, id); spared != nullptr) {
    MoveIntoRoutes(spared, spare, routes);
    return 0;
  }
  Index* copy = nullptr;
  if (const DbStatus st = CopyEntityByNumber(id, &copy); st != 0) return st;
  LinkEntityChain(routes, copy);
  return 0;
}

// The rectangular run's routes through a branch take-off at one node.
int GatherRectNeighbours(Index* route, EntityId routeId, EntityId nodeId, bool endNode, Index** routes, Index** spare,
                         Index** nodes, std::unordered_set<EntityId>* movedToFront) {
  Index* node = nullptr;
  if (const int st = FindOrCopyNode(nodeId, nodes, &node); st != 0) return st;
  uint64_t ids[kFigureViewCount];
  if (FindPortEntityIds(node, route, ids) != 0) return kGatherNoNodeLink;
  DuctRecord duct{};
  if (GetSubrecord(node, kKindDuct, 1, &duct) != 0) return 0;
  // A port already built, or another kind of fitting, does not continue
  // the run.
  if (ids[0] != 0 || GetDuctType_Kind(duct.type) != kDuctKindBranch) return 0;

  MkanRecord link{};
  if (GetSubrecord(node, kKindMkan, 1, &link) == 0 && link.shinidx[0] == 0 && link.kanidx != 0 &&
      link.kanidx != routeId) {
    if (const int st = GatherTakeOffRoute(link.kanidx, endNode, routes, spare, movedToFront); st != 0) return st;
  }
  for (int n = 1; GetSubrecord(node, kKindEkan, n, &link) == 0; ++n) {
    if (link.shinidx[0] != 0 || link.kanidx == 0 || link.kanidx == routeId) continue;
    if (const int st = GatherTakeOffRoute(link.kanidx, false, routes, spare, movedToFront); st != 0) return st;
  }
  return 0;
}

}  // namespace

int CollectFlexRouteLinks(Index** routes, Index** spare, Index** nodes) {
  if (routes == nullptr || spare == nullptr || nodes == nullptr) return 0;
  std::unordered_set<EntityId> movedToFront;
  for (Index* route = GetChainTail(*routes); route != nullptr; route = route->prev) {
    int32_t material = 0;
    if (const int st = MaterialOf(route, &material); st != 0) return st;
    const int classBits = CheckMaterial(material, 3);
    const bool flexible = (classBits & kClassFlexible) != 0;
    const bool rect = !flexible && (classBits & kClassRectDuct) != 0;
    if (!flexible && !rect) continue;

    BidxRecord bidx{};
    if (const DbStatus st = GetSubrecord(route, kKindBidx, 1, &bidx); st != 0) return st;
    EntityId routeId = 0;
    if (const DbStatus st = GetEntityId(route, &routeId); st != 0) return st;
    for (const int end : {kBidxStartNode, kBidxEndNode}) {
      // A route end without a node has nothing beyond it.
      if (bidx.ino[end] == 0) continue;
      const int st = flexible ? GatherFlexibleNeighbour(routeId, material, bidx.ino[end], routes, spare, nodes)
                              : GatherRectNeighbours(route, routeId, bidx.ino[end], end == kBidxEndNode, routes, spare,
                                                     nodes, &movedToFront);
      if (st != 0) return st;
    }
  }
  return 0;
}

int FollowBranchLinks(Index* route, Index** parts, Index** out) {
  EntityId routeId = 0;
  if (route == nullptr || parts == nullptr || out == nullptr || GetEntityId(route, &routeId) != 0) return 0;
  EntityId partId = 0;
  int32_t at = 1;
  while (GetSubrecord(route, kKindBziidx, at, &partId) == 0) {
    Index* copy = nullptr;
    const bool stored = partId != 0 && CopyEntityGroup(partId, &copy) == 0 && copy != nullptr;
    if (!stored && partId != 0 && FindEntityInChain(*out, partId) != nullptr) {
      // A piece this pass built already (the run of an earlier route went
      // on along this one): its name is the only thing that ties it to the
      // route, so that a later read of the route's element deletes it.
      ++at;
      continue;
    }
    if (stored) {
      // The fresh copy replaces whatever older copy of a member was read.
      for (Index* e = copy; e != nullptr; e = e->next) {
        EntityId id = 0;
        if (GetEntityId(e, &id) != 0 || id == 0) continue;
        if (Index* old = FindEntityInChain(*parts, id); old != nullptr) {
          RemoveEntity(parts, old);
        } else if (Index* built = FindEntityInChain(*out, id); built != nullptr) {
          RemoveEntity(out, built);
        }
      }
      Index* marks = nullptr;
      if (ExtractEntitiesByKind(kClassSectionSymbol, &copy, &marks) > 0) {
        // A mark that cannot name its route stays a plain mark of the parts.
        (void)SetSubrecords(marks, kKindIno, {&routeId});
        LinkEntityChain(parts, marks);
      }
      if (copy != nullptr) LinkEntityChain(parts, copy);
    }
    if (DeleteSubrecord(route, kKindBziidx, at) != 0) break;
  }
  return 0;
}
