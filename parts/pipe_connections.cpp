// Connections between the routes of a new conversion pass and the stored
// routes they continue.
#include "parts/pipe_connections.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <set>

#include "geometry/space3d.h"
#include "parts/connection_lookups.h"
#include "parts/field_accessors.h"
#include "parts/system_numbers.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

// Tolerance in drawing units for taking two points as one. Unit directions are compared in
// PortsConnect with the much tighter 0.001.
constexpr double kSamePoint = 0.1;

int32_t ClassOf(const Index* e) { return e ? e->classNo : 0; }

// The delete bit is masked off so that ids compare equal whether or not a reference carries it; 0
// means no entity.
uint64_t IdOf(const Index* e) { return e ? (EntityIdOf(*e) & ~kIdDelBit) : 0; }

int SystemNoOf(const Index* e) {
  int n = 0;
  GetSystemNo(e, &n);
  return n;
}

// The bziidx-style id stored at a byte offset of a subrecord's data.
uint64_t IdAtOffset(const SubrecordNode* node, size_t offset) {
  // The negative length is tested before the cast, which would turn it into a huge size. At offset
  // 8 a subrecord needs at least 16 bytes of data, else the id counts as absent.
  if (node == nullptr || node->length < 0 || static_cast<size_t>(node->length) < offset + 8) return 0;
  uint64_t id = 0;
  std::memcpy(&id, static_cast<const char*>(node->data) + offset, sizeof id);
  return id;
}

// Ids named at the offset by every subrecord of the kind.
std::vector<uint64_t> NamedIds(const Index* entity, int32_t kind, size_t offset) {
  // Ids come back in subrecord order, duplicates included, and with the delete bit if it is
  // stored; callers that compare or look up ids mask it themselves.
  std::vector<uint64_t> ids;
  if (entity == nullptr) return ids;
  for (const SubrecordNode* n = entity->firstSubrecord; n != nullptr; n = n->next) {
    if (static_cast<int32_t>(n->kind) != kind) continue;
    const uint64_t id = IdAtOffset(n, offset);
    if (id != 0) ids.push_back(id);
  }
  return ids;
}

// An entity of the chain by id, else the drawing's live one.
Index* FindInChainOrDrawing(Index* chain, uint64_t id) {
  if (id == 0) return nullptr;
  // The chain goes first because its entity holds the changes of this pass, which the drawing does
  // not have yet.
  if (Index* e = FindEntityInChain(chain, id)) return e;
  return IndexMapFind(id);
}

// Copies of the entity named by the id with its part group, given the
// number and stored as new versions.
void RenumberStoredGroup(uint64_t id, int number) {
  Index* group = nullptr;
  if (CopyEntityGroup(id, &group) != 0 || group == nullptr) return;
  // The store is tried only once the whole copy has its number. If either step fails the copy is
  // still owned here and is freed, so the stored version stays as it was.
  if (SetSystemNoOnChain(group, static_cast<uint32_t>(number), nullptr) != 0 || AddEntityChain(group) != 0) {
    FreeEntityChain(group);
  }
}

// The fitting parts of a chain entity that are found in *changed get the
// number and go back to its front.
void RenumberChangedParts(const Index* entity, Index** changed, int number) {
  if (changed == nullptr || *changed == nullptr) return;
  Index* parts = nullptr;
  CollectFittingParts(entity, changed, &parts);
  if (parts == nullptr) return;
  // The callers pass a number already checked to be in range, the one
  // thing the write refuses.
  (void)SetSystemNoOnChain(parts, static_cast<uint32_t>(number), nullptr);
  LinkEntityChain(changed, parts);
}

}  // namespace

bool IsOpenEndNode(const Index* node) {
  if (node == nullptr || ClassOf(node) != 92) return false;
  // Main and further route references are added up: one main and no further, or none and one, is
  // an open end; 1 + 1 is a node between two routes.
  if (CountSubrecords(node, kKindMkan) + CountSubrecords(node, kKindEkan) != 1) return false;
  return CountSubrecords(node, kKindJoint) == 0 && CountSubrecords(node, kKindDuct) == 0;
}

// Expects a node with a point and a route with a line, which AddPort checks first. The direction
// runs from the node into the route: node (0,0,0) and line (0,0,0)-(300,0,0) give p1 = (300,0,0)
// and d = (1,0,0). A length of zero gives a zero direction, which AddPort refuses.
int BuildPortRecord(PortRecord* port, Index* node, Index* route) {
  PPoint pt{};
  PLine line{};
  GetSubrecord(node, kKindPpoint, 1, &pt);
  GetSubrecord(route, kKindPline, 1, &line);
  port->p0 = PointFromArray(pt.p);
  const Point3d s = PointFromArray(line.s);
  const Point3d e = PointFromArray(line.e);
  // The far end is the line's end that is not at the node.
  port->p1 = PointsDiffer3D(port->p0, s, kSamePoint) ? s : e;
  const Point3d d{port->p1.x - port->p0.x, port->p1.y - port->p0.y, port->p1.z - port->p0.z};
  const double len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  port->d = len > 0.0 ? Point3d{d.x / len, d.y / len, d.z / len} : Point3d{0, 0, 0};
  port->usage = GetSubrec11Field6(node);
  port->material = GetSubrec30Field3(route);
  port->node = node;
  port->route = route;
  // The ids are kept beside the pointers so that MergeConnections can look the entities up again
  // without touching a pointer that may have been freed.
  port->nodeId = IdOf(node);
  port->routeId = IdOf(route);
  port->taken = false;
  return 1;
}

int AddPort(PortMap* map, Index* node, Index* route) {
  if (map == nullptr || node == nullptr || route == nullptr) return 0;
  if (CountSubrecords(node, kKindPpoint) < 1 || CountSubrecords(route, kKindPline) < 1) return 0;
  auto port = std::make_unique<PortRecord>();
  BuildPortRecord(port.get(), node, route);
  // A route without length continues nothing in any direction.
  if (port->d.x == 0.0 && port->d.y == 0.0 && port->d.z == 0.0) return 0;
  // Read before the move below, which leaves `port` empty. The records are held by pointer, so the
  // raw pointers in a PortPairList stay good while the lists grow, as long as the map lives.
  const int32_t usage = port->usage;
  (*map)[usage].push_back(std::move(port));
  return 1;
}

// Two ports connect when usage and material agree, their directions are opposite and each node
// lies on the other's line. A stored route (0,0,0)-(-500,0,0) and a new one (0,0,0)-(300,0,0),
// both with their node at the origin, have directions (-1,0,0) and (1,0,0) and connect. The ends
// need not coincide: lines that overlap a little pass too.
bool PortsConnect(const PortRecord& a, const PortRecord& b) {
  if (a.usage != b.usage || a.material != b.material) return false;
  const Point3d back{-a.d.x, -a.d.y, -a.d.z};
  if (PointsDiffer3D(back, b.d, 0.001)) return false;
  if (PointOnSegment3D(b.p0, b.p1, a.p0) != 0 || PointOnSegment3D(a.p0, a.p1, b.p0) != 0) return false;
  // Two lines over the same stretch are no continuation. With nodes at (0,0,0) and (100,0,0) and
  // each far end at the other's node, the tests above all pass, and only `reversed` turns the pair
  // down.
  const bool same = !PointsDiffer3D(a.p0, b.p0, kSamePoint) && !PointsDiffer3D(a.p1, b.p1, kSamePoint);
  const bool reversed = !PointsDiffer3D(a.p1, b.p0, kSamePoint) && !PointsDiffer3D(a.p0, b.p1, kSamePoint);
  return !same && !reversed;
}

// Each stored port takes the first free new port that connects, so the order of the lists decides
// between several candidates. A route open at both ends can still appear in two pairs;
// MergeConnections sorts that out.
int MatchPorts(PortMap& stored, PortMap& fresh, PortPairList* pairs) {
  int found = 0;
  for (auto& [usage, newPorts] : fresh) {
    auto it = stored.find(usage);
    if (it == stored.end()) continue;
    for (auto& a : it->second) {
      for (auto& b : newPorts) {
        // A taken port keeps out of every later pair, whatever its usage.
        if (b->taken || !PortsConnect(*a, *b)) continue;
        pairs->emplace_back(a.get(), b.get());
        b->usage = 0;
        b->taken = true;
        ++found;
        if (IsDebugMode()) {
          MBarAddText("用途:%d 系統番号:%d (%llx : %llx) 接続\r\n", a->usage, SystemNoOf(a->node),
                      static_cast<unsigned long long>(a->nodeId), static_cast<unsigned long long>(b->nodeId));
        }
        break;
      }
    }
  }
  return found;
}

// Makes the far node of a new route refer to the stored route `newId` in place of `oldId`. A
// missing far node gives -1, on which MergeConnections drops the pair.
DbStatus SetConnectionLink(uint64_t oldId, uint64_t newId, Index* farNode, const Index* storedNode) {
  if (farNode == nullptr || storedNode == nullptr) return -1;
  // Turns to 0 when the stored node names the route as a main one; the far node then takes it as
  // main too if it has room.
  int asMain = 1;
  const int mains = CountSubrecords(storedNode, kKindMkan);
  for (int i = 1; i <= mains; ++i) {
    MkanRecord m{};
    if (GetSubrecord(storedNode, kKindMkan, i, &m) == 0 && (m.kanidx & ~kIdDelBit) == newId) asMain = 0;
  }
  // One reference to the old route goes: the main one, else the first
  // further one.
  bool removed = false;
  for (int32_t kind : {static_cast<int32_t>(kKindMkan), static_cast<int32_t>(kKindEkan)}) {
    const int count = CountSubrecords(farNode, kind);
    for (int i = 1; i <= count && !removed; ++i) {
      MkanRecord m{};
      if (GetSubrecord(farNode, kind, i, &m) != 0 || (m.kanidx & ~kIdDelBit) != oldId) continue;
      const DbStatus st = DeleteSubrecord(farNode, kind, i);
      if (st != 0) return st;
      removed = true;
    }
    if (removed) break;
  }
  MkanRecord link{};
  link.kanidx = newId;
  // Counted after the removal above, so a main place just given up is free again. If the far
  // node's only main reference was the old route, the new link may become main; if another route
  // holds that place, it is added as a further one.
  const int32_t kind = (asMain == 0 && CountSubrecords(farNode, kKindMkan) == 0) ? kKindMkan : kKindEkan;
  return AddSubrecords(farNode, kind, {&link});
}

// Lengthens a copy of each stored route to the far end of its new route, hands the far node over
// and removes the new route with the node between them. `result` receives the far node under the
// stored node's system number, as the starting point for renumbering.
void MergeConnections(Index** routes, Index** nodes, const PortPairList& pairs, ConnectionResultMap* result) {
  std::set<uint64_t> handledIds;
  Index* handled = nullptr;
  Index* deletions = nullptr;
  for (const auto& [a, b] : pairs) {
    // The lengthened copies are stored only after the loop, so a second copy of the same route
    // would start from the old line and lose the first extension.
    if (handledIds.count(a->routeId) != 0) continue;
    // An earlier merge may have freed the new route or node of this pair.
    Index* bRoute = FindEntityInChain(*routes, b->routeId);
    Index* bNode = FindEntityInChain(*nodes, b->nodeId);
    if (bRoute == nullptr || bNode == nullptr || bRoute != b->route || bNode != b->node) continue;
    Index* w = nullptr;
    if (CopyEntityByNumber(a->routeId, &w) != 0 || w == nullptr) continue;
    PLine line{};
    BidxRecord wIdx{};
    BidxRecord bIdx{};
    if (GetSubrecord(w, kKindPline, 1, &line) != 0 || GetSubrecord(w, kKindBidx, 1, &wIdx) != 0 ||
        GetSubrecord(bRoute, kKindBidx, 1, &bIdx) != 0) {
      FreeEntityChain(w);
      continue;
    }
    const uint64_t bStart = bIdx.ino[2] & ~kIdDelBit;
    const uint64_t bEnd = bIdx.ino[3] & ~kIdDelBit;
    uint64_t farId = 0;
    // ino[2] and ino[3] name the nodes at the line's start and end. The end at the open node
    // moves: a stored line (0,0,0)-(500,0,0) open at its end, met by a new route reaching
    // (800,0,0), becomes (0,0,0)-(800,0,0), and ino[3] names the new route's other node.
    if ((wIdx.ino[2] & ~kIdDelBit) == a->nodeId) {
      PointToArray(b->p1, line.s);
      farId = bStart == b->nodeId ? bEnd : bStart;
      wIdx.ino[2] = farId;
    } else {
      PointToArray(b->p1, line.e);
      farId = bEnd == b->nodeId ? bStart : bEnd;
      wIdx.ino[3] = farId;
    }
    Index* farNode = FindEntityInChain(*nodes, farId);
    if (farNode == bNode) farNode = nullptr;  // a route that loops onto its own node
    // The far node belongs to the caller's chain, so it is changed last: if a write to the copy
    // fails, the evaluation stops before the node is touched.
    if (ReplaceSubrecord(w, kKindPline, 1, &line) != 0 || ReplaceSubrecord(w, kKindBidx, 1, &wIdx) != 0 ||
        SetConnectionLink(b->routeId, a->routeId, farNode, a->node) != 0) {
      FreeEntityChain(w);
      continue;
    }
    (*result)[SystemNoOf(a->node)] = farNode;
    RemoveEntity(nodes, bNode);
    b->node = nullptr;
    // Parts that the stored route carried at its open end go with the node.
    for (uint64_t id : NamedIds(w, kKindBziidx, 0)) {
      Index* group = nullptr;
      if (CopyEntityGroup(id, &group) == 0 && group != nullptr) LinkEntityChain(&deletions, group);
    }
    // The ids had to be read by the loop above before these references are dropped from the copy.
    DeleteSubrecordsOfKind(w, kKindBziidx);
    Index* parts = nullptr;
    // The new route's fitting parts are taken out of the chain and freed while bRoute can still
    // name them, so it must be removed after them.
    CollectFittingParts(bRoute, routes, &parts);
    FreeEntityChain(parts);
    RemoveEntity(routes, bRoute);
    b->route = nullptr;
    // The support figure and the bend check of the longer route are the
    // solid builders' (BuildPipeSupportFigure, CheckRouteBendAngle); they
    // run here once those builders exist.
    DeleteEntityByNumber(a->nodeId);
    handledIds.insert(a->routeId);
    LinkEntityChain(&handled, w);
  }
  if (handled != nullptr && AddEntityChain(handled) != 0) FreeEntityChain(handled);
  if (deletions != nullptr) MarkEntitiesDeleted(deletions);
}

// Spreads the number from one entity through nodes and routes that still have its old number. With
// old 3 and new 5, neighbours numbered 3 become 5 and are followed further, while one numbered 7
// stops the spread. Entities of this pass are changed in place; stored ones get a new version.
void PropagateSystemNumber(Index** routes, Index** nodes, Index** changed, int number, Index* entity) {
  if (entity == nullptr || number < 1 || number > static_cast<int>(kMaxSystemNo)) return;
  // Ends the recursion on closed loops: an entity gets its number before its neighbours are
  // visited, so coming back to it does nothing.
  if (SystemNoOf(entity) == number) return;
  const int old = SystemNoOf(entity);
  const uint64_t id = IdOf(entity);
  if (ClassOf(entity) == 91) {
    Index* inChain = FindEntityInChain(*routes, id);
    if (inChain != nullptr) {
      (void)SetSystemNoField(inChain, static_cast<uint32_t>(number), nullptr);  // in range: checked above
      RenumberChangedParts(inChain, changed, number);
    } else {
      Index* copy = CopyCurrentVersion(entity);
      if (copy == nullptr) return;
      if (SetSystemNoField(copy, static_cast<uint32_t>(number), nullptr) != 0 || AddEntityChain(copy) != 0) {
        FreeEntityChain(copy);
        return;
      }
      for (uint64_t part : NamedIds(entity, kKindBziidx, 0)) RenumberStoredGroup(part, number);
    }
    BidxRecord idx{};
    if (GetSubrecord(inChain ? inChain : entity, kKindBidx, 1, &idx) != 0) return;
    for (int w = 2; w <= 3; ++w) {
      Index* node = FindInChainOrDrawing(*nodes, idx.ino[w] & ~kIdDelBit);
      if (node != nullptr && SystemNoOf(node) == old) PropagateSystemNumber(routes, nodes, changed, number, node);
    }
    return;
  }
  if (ClassOf(entity) != 92) return;
  Index* inChain = FindEntityInChain(*nodes, id);
  // The chain's version is preferred because SetConnectionLink may have changed its route
  // references.
  const Index* source = inChain ? inChain : entity;
  if (inChain != nullptr) {
    (void)SetSystemNoField(inChain, static_cast<uint32_t>(number), nullptr);  // in range: checked above
    RenumberChangedParts(inChain, changed, number);
  } else {
    Index* copy = CopyCurrentVersion(entity);
    if (copy == nullptr) return;
    if (SetSystemNoField(copy, static_cast<uint32_t>(number), nullptr) != 0 || AddEntityChain(copy) != 0) {
      FreeEntityChain(copy);
      return;
    }
    for (uint64_t part : NamedIds(entity, kKindJoint, offsetof(JointRecord, bziidx))) RenumberStoredGroup(part, number);
    for (uint64_t part : NamedIds(entity, kKindDuct, offsetof(DuctRecord, bziidx))) RenumberStoredGroup(part, number);
  }
  std::vector<uint64_t> routeIds = NamedIds(source, kKindMkan, 0);
  for (uint64_t r : NamedIds(source, kKindEkan, 0)) routeIds.push_back(r);
  for (uint64_t r : routeIds) {
    Index* route = FindInChainOrDrawing(*routes, r & ~kIdDelBit);
    if (route != nullptr && SystemNoOf(route) == old) PropagateSystemNumber(routes, nodes, changed, number, route);
  }
}

// Collects the open ends of the new routes and of the drawing, pairs them, merges the pairs and
// then spreads the stored system numbers. `changed` may be null; fitting parts are then left
// alone.
void DetectPipeConnections(Index** routes, Index** nodes, Index** changed) {
  if (routes == nullptr || nodes == nullptr) return;
  PortMap fresh;
  for (Index* n = *nodes; n != nullptr; n = n->next) {
    if (!IsOpenEndNode(n)) continue;
    Index* route = FindFirstConnectedRoute(n, *routes);
    if (route != nullptr) AddPort(&fresh, n, route);
  }
  // Without a new open end there is nothing to join, and the search through the drawing's nodes is
  // spared.
  if (fresh.empty()) return;
  PortMap stored;
  EntityId id = 0;
  Index* cursor = nullptr;
  for (DbStatus st = FindEntity(kSearchFirst, 1, 92, 0, &id, &cursor); st == 0 && cursor != nullptr;
       st = FindEntity(kSearchNext, 1, 92, 0, &id, &cursor)) {
    if (!IsOpenEndNode(cursor)) continue;
    Index* route = IndexMapFind(GetFirstConnection(cursor) & ~kIdDelBit);
    if (route != nullptr && ClassOf(route) == 91) AddPort(&stored, cursor, route);
  }
  PortPairList pairs;
  if (MatchPorts(stored, fresh, &pairs) == 0) return;
  ConnectionResultMap result;
  MergeConnections(routes, nodes, pairs, &result);
  // Runs after all merges, when the chains have their final links, so the spread does not follow
  // routes that a merge removes.
  for (const auto& [number, farNode] : result) PropagateSystemNumber(routes, nodes, changed, number, farNode);
}
