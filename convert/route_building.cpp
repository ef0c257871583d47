// Route building after the figure loop: the converted parts become routes
// and branch nodes, are split and joined where parts meet, get services and
// systems, are handed to the solid builders and end up in the result chain;
// the conversion's counters are shown as closing messages.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "convert/duct_junctions.h"
#include "convert/duct_records.h"
#include "convert/open_vamo2d.h"
#include "convert/part_attributes.h"
#include "convert/read_summary.h"
#include "convert/route_builder.h"
#include "convert/route_edits.h"
#include "convert/route_queries.h"
#include "convert_arch_elec/entity_kind.h"
#include "document/database.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/connection_lookups.h"
#include "parts/field_accessors.h"
#include "parts/material_classes.h"
#include "parts/pipe_connections.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "solids/common/fitting_geometry.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

constexpr double kRouteBuildingSamePoint = 0.1;

uint64_t RouteBuildingIdOf(const Index* e) { return e ? (EntityIdOf(*e) & ~kIdDelBit) : 0; }

double Dist(const Point3d& a, const Point3d& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Makes a chain of the entities in their order. They are linked through
// LinkEntityChain, last first, so that the conversion's work-chain maps
// track the chain: a look-up by id in a chain linked around them finds its
// head only.
Index* LinkInOrder(const std::vector<Index*>& entities) {
  Index* head = nullptr;
  for (auto it = entities.rbegin(); it != entities.rend(); ++it) {
    (*it)->prev = nullptr;
    (*it)->next = nullptr;
    LinkEntityChain(&head, *it);
  }
  return head;
}

void DeleteKinds(Index* e, std::initializer_list<int32_t> kinds) {
  for (int32_t k : kinds) DeleteSubrecordsOfKind(e, k);
}

// Single-line figures carry a nonzero shape-set flag in their `jktype`.
bool RouteBuildingIsSingleLine(const Index* route) { return GetSubrec30Field2(route) > 0; }

bool IsDuctMaterial(int32_t material) { return IsDuctMaterialClass(CheckMaterial(material, 3)); }

bool IsDuctPart(int32_t partNumber) {
  // Duct parts are the parts whose material class (of their part number in
  // the material table) is a duct class.
  return IsDuctMaterialClass(CheckMaterial(partNumber, 3));
}

// The largest whole n with n * count < limit, at least 1 (1 for count 0).
int StepFor(int limit, int count) {
  if (count <= 0 || limit <= 1) return 1;
  return std::max(1, (limit - 1) / count);
}

// The progress position; true when the user pressed ESC.
bool SetPosition(int position) { return SBarSetPosProgress(position) != 0; }

// The route ids a node names (`mkan` first, then every `ekan`).
std::vector<uint64_t> NodeRouteIds(const Index* node) {
  std::vector<uint64_t> ids;
  for (int32_t kind : {static_cast<int32_t>(kKindMkan), static_cast<int32_t>(kKindEkan)}) {
    const int count = CountSubrecords(node, kind);
    for (int i = 1; i <= count; ++i) {
      MkanRecord m{};
      if (GetSubrecord(node, kind, i, &m) == 0) ids.push_back(m.kanidx & ~kIdDelBit);
    }
  }
  return ids;
}

// The message with its one "%d" replaced by the count, to the failure list.
void ShowCountMessage(const char* text, int count) {
  std::string message = text;
  const size_t at = message.find("%d");
  if (at != std::string::npos) message.replace(at, 2, std::to_string(count));
  FailMsg(message.c_str(), 20, 0);
}

}  // namespace

void RouteBuilder::BuildRoutes() {
  // 1. Routes and branch nodes out of the converted parts.
  std::vector<Index*> routeList;
  std::vector<Index*> nodeList;
  while (m_convertedParts != nullptr) {
    Index* e = m_convertedParts;
    UnlinkEntity(&m_convertedParts, e);
    if (e->classNo == 91) {
      routeList.push_back(e);
    } else if (e->classNo == 92) {
      nodeList.push_back(e);
    } else {
      FreeEntityChain(e);
    }
  }
  Index* routes = LinkInOrder(routeList);
  Index* nodes = LinkInOrder(nodeList);
  const int routeCount = static_cast<int>(routeList.size());
  const int nodeCount = static_cast<int>(nodeList.size());
  // 2. Attached figures: dropped owners lose theirs, the rest join the
  // result at their sheet's level.
  for (uint64_t owner : m_droppedAttachedOwners) {
    auto it = m_attachedFigures.find(owner);
    if (it == m_attachedFigures.end()) continue;
    for (Index* chain : it->second.chains) FreeEntityChain(chain);
    it->second.chains.clear();
  }
  for (auto& [owner, entry] : m_attachedFigures) {
    for (Index* chain : entry.chains) {
      RaiseChain(chain, entry.sheetLevel);
      LinkEntityChain(&m_resultChain, chain);
    }
    entry.chains.clear();
  }
  m_attachedFigures.clear();
  // 3.
  m_highestServiceGroup = 1280;

  if (routeCount + nodeCount > 0) {
    Index* unconnected = nullptr;
    Index* built = nullptr;
    const int n = routeCount + 2 * nodeCount;
    const int u = std::max(10, (n / 70) * 30 / 17);
    const int total = n + 17 * u;
    bool cancel = false;
    SBarStartProgress(0, total, 1);
    int p = 3 * u;
    int d = 0;
    do {
      if ((cancel = SetPosition(u))) break;
      SplitRoutesAtJoints(&routes, &nodes);
      if ((cancel = SetPosition(2 * u))) break;
      MergeRefrigerantBranches(&routes, &nodes);
      SplitRoutesAtFittings(&routes, &nodes);
      if ((cancel = SetPosition(p))) break;
      JoinAdjacentFittings(&routes, &nodes, &p, 1);
      if ((cancel = m_cancelled)) break;

      // 7. Nodes without routes wait apart; junctions, merges, attributes,
      // vertical runs, services and the connections to stored routes.
      for (Index* node = nodes; node != nullptr;) {
        Index* next = node->next;
        if (CountSubrecords(node, kKindMkan) + CountSubrecords(node, kKindEkan) == 0) {
          UnlinkEntity(&nodes, node);
          LinkEntityChain(&unconnected, node);
        }
        node = next;
      }
      if ((cancel = SetPosition(p + u))) break;
      int fittings = 0;
      for (Index* node = nodes; node != nullptr; node = node->next) {
        ResolveDuctJunction(node, &routes, kJunctionWorkingLinesOnly);
        ++fittings;
      }
      if ((cancel = SetPosition(p + 2 * u))) break;
      Index* removals = nullptr;
      MergeJoinedNodes(&routes, &nodes, &removals, kJunctionWorkingLinesOnly | kJunctionCopyNamesLinks);
      if (removals != nullptr) MarkEntitiesDeleted(removals);
      if ((cancel = SetPosition(p + 3 * u))) break;
      PropagateRouteAttributes(routes, nodes);
      if ((cancel = SetPosition(p + 4 * u))) break;
      JoinVerticalRoutes(&routes, &nodes);
      if ((cancel = SetPosition(p + 5 * u))) break;
      m_highestServiceGroup = std::max(m_highestServiceGroup, AssignServiceLayerGroups(&routes, &nodes));
      if ((cancel = SetPosition(p + 7 * u))) break;
      if (m_readMode == 0) DetectPipeConnections(&routes, &nodes, &m_resultChain);
      d = p + 8 * u;

      // 8-9. Every branch node to the fitting builders.
      const int s = StepFor(total - d - u - routeCount - 50, fittings);
      for (Index* node = nodes; node != nullptr; node = node->next) {
        AdjustDuctRecordByNeighbour(node, routes);
        const bool isPart = CountSubrecords(node, kKindJoint) > 0 || CountSubrecords(node, kKindDuct) > 0;
        if (CountSubrecords(node, kKindInt) == 0 && CountSubrecords(node, kKindJoint) > 0) {
          AddPartIndexReferences(node, routes);
        }
        DeleteKinds(node, {kKindInt, kKindKazu, kKindJktable, kKindVec, kKindLoc, kKindAtflg, kKindKsan});
        DeleteSubrecordsOfKind(node, kKindT2dgroupno);
        Index* solids = nullptr;
        bool done = ConvertFittingSolids(node, &routes, &solids) == 0;
        if (!done) {
          FreeEntityChain(solids);
          solids = nullptr;
          done = BuildPipeJointSolids(node, &routes, &solids) == 0;
        }
        // Solids that cannot take the fitting's kind fail as the fitting.
        if (done) done = StampEntityKindOnSolids(node, solids);
        if (done) {
          if (solids != nullptr) LinkEntityChain(&built, solids);
        } else {
          FreeEntityChain(solids);
          if (isPart) {
            // The fitting stays as drawn: its log lines and its 2D copies.
            const int texts = CountSubrecords(node, kKindString);
            const int copies = CountSubrecords(node, kKindIno);
            for (int i = 1; i <= texts; ++i) {
              char* text = nullptr;
              if (GetSubrecord(node, kKindString, i, &text) == 0 && text != nullptr) {
                m_logList.push_back(::ConvertText(text, TextCode::EucJp, TextCode::Cp932));
              }
              DbFree(text);
              ++m_failedFittings;
              if (i > copies) continue;
              EntityId copyId = 0;
              if (GetSubrecord(node, kKindIno, i, &copyId) != 0 || copyId == 0) continue;
              Index* moved = nullptr;
              if (FindEntityInChain(m_partCopies, copyId) == nullptr) continue;
              CollectConnectedParts(&m_partCopies, copyId, &moved);
              LinkEntityChain(&m_resultChain, moved);
            }
          }
        }
        DeleteSubrecordsOfKind(node, kKindString);
        DeleteSubrecordsOfKind(node, kKindIno);
        d += s;
        if ((cancel = SetPosition(d))) break;
      }
      if (cancel) break;

      // 10. Routes.
      int workRoutes = 0;
      for (Index* r = routes; r != nullptr; r = r->next) {
        DeleteKinds(r, {kKindKazu, kKindJktable, kKindVec, kKindLoc, kKindName, kKindReal, kKindKsan, kKindT2dgroupno});
        ++workRoutes;
      }
      d += u;
      if ((cancel = SetPosition(d))) break;
      const int r = StepFor(total - 50 - d, workRoutes);
      // A route left without its solid keeps its entity and was counted
      // and logged (NoteRouteSolidFailure); the rest of the read goes on.
      (void)ConvertRouteSolids(&routes, &nodes, &unconnected, &built, &d, r);
      if ((cancel = m_cancelled)) break;

      // 11. Display names; section marks of vertical runs.
      for (Index* e = built; e != nullptr; e = e->next) SetLayerDisplayName(e);
      for (Index* e = routes; e != nullptr; e = e->next) SetLayerDisplayName(e);
      const int positionAfterRoutes = d;
      for (Index* route = routes; route != nullptr; route = route->next) {
        if (CountSubrecords(route, kKindInt) == 0 || RouteBuildingIsSingleLine(route)) continue;
        DeleteSubrecordsOfKind(route, kKindInt);
        const std::string flat = Utf8ToEuc("平");
        const double factor = m_zumen.sheetFactor;
        Index* mark = BuildSectionMark(route, &nodes, flat.c_str(), factor, m_conveyanceMatrices[0],
                                       m_conveyanceMatrices[1], Point3d{1e8, 1e8, 1e8}, Point3d{-1e8, -1e8, -1e8});
        if (mark != nullptr) {
          Index* tail = GetChainTail(built);
          if (tail != nullptr) {
            tail->next = mark;
            mark->prev = tail;
          } else {
            built = mark;
          }
        }
      }
      // 12. Everything to the result.
      const int q = StepFor(total - positionAfterRoutes, 5);
      SetPosition(positionAfterRoutes + q);
      FreeEntityChain(unconnected);
      unconnected = nullptr;
      StoreReplacedEntities(&routes);
      SetPosition(positionAfterRoutes + 2 * q);
      StoreReplacedEntities(&nodes);
      SetPosition(positionAfterRoutes + 3 * q);
      StoreReplacedEntities(&built);
      SetPosition(positionAfterRoutes + 4 * q);
      LinkEntityChain(&m_resultChain, built);
      LinkEntityChain(&m_resultChain, nodes);
      LinkEntityChain(&m_resultChain, routes);
      routes = nodes = built = nullptr;
      SetPosition(total);
      SBarEndProgress();
    } while (false);
    if (cancel) {
      // 13. ESC keeps what was built: routes, nodes and solids go to the
      // result, the run is marked cancelled.
      FreeEntityChain(unconnected);
      StoreReplacedEntities(&routes);
      StoreReplacedEntities(&nodes);
      StoreReplacedEntities(&built);
      LinkEntityChain(&m_resultChain, built);
      LinkEntityChain(&m_resultChain, nodes);
      LinkEntityChain(&m_resultChain, routes);
      SBarEndProgress();
      m_cancelled = true;
    }
  }
  // 14. The 2D copies of fittings whose solids were built.
  FreeEntityChain(m_partCopies);
  m_partCopies = nullptr;
  ShowClosingMessages();
}

void RouteBuilder::ShowClosingMessages() {
  const int failed = m_unlistedParts + m_failedFittings + m_failedParts + m_noServiceParts;
  if (failed > 0) {
    ShowCountMessage(JpEn("対応サイズがない、対応できない分岐形状であるなどの原因で、%d個の部材が変換できませんでした。"
                          "２Ｄ図形で読み込まれています",
                          "Could not convert %d figures into 3D due to appropriate size not available or unsupported "
                          "branches. These figures will be shown in 2D."),
                     failed);
  }
  // Routes left without their solid are parts that could not be converted
  // too: their figures show nothing in 3D.
  const int notConverted = m_notConvertedParts + m_failedRouteSolids;
  if (notConverted > 0) {
    ShowCountMessage(JpEn("変換できない部材が、%d個ありました", "There are %d figures which could not be converted."),
                     notConverted);
  }
  if (m_nearestSizePipes > 0) {
    ShowCountMessage(JpEn("対応サイズがないため、%d本の配管が近いサイズで読み込まれています",
                          "%d pipes were converted to the nearest size as the appropriate size was not found."),
                     m_nearestSizePipes);
  }
}

void RouteBuilder::SplitRoutesAtJoints(Index** routes, Index** nodes) {
  for (Index* joint = *nodes; joint != nullptr;) {
    Index* nextJoint = joint->next;
    if (!IsKsanMarker22(joint) || CountSubrecords(joint, kKindJoint) == 0) {
      joint = nextJoint;
      continue;
    }
    PPoint pt{};
    GetSubrecord(joint, kKindPpoint, 1, &pt);
    const Point3d x = PointFromArray(pt.p);
    for (Index* w = *routes; w != nullptr; w = w->next) {
      PLine line{};
      BidxRecord idx{};
      if (GetSubrecord(w, kKindBidx, 1, &idx) != 0 || GetSubrecord(w, kKindPline, 1, &line) != 0) continue;
      const Point3d p1 = PointFromArray(line.s);
      const Point3d p2 = PointFromArray(line.e);
      const double a = Dist(p1, x), b = Dist(p2, x), c = Dist(p1, p2);
      if (!(a > kRouteBuildingSamePoint && b > kRouteBuildingSamePoint &&
            std::fabs(c - (a + b)) < kRouteBuildingSamePoint))
        continue;
      Index* endNode = FindEntityInChain(*nodes, idx.ino[3] & ~kIdDelBit);
      if (endNode == nullptr) break;
      Index* w2 = nullptr;
      Index* k = nullptr;
      if (SplitRouteAtBranch(w, endNode, x, &w2, &k) != 0 || w2 == nullptr || k == nullptr) break;
      // The pieces take the route's records. One that cannot be stored
      // (out of memory) leaves them linked, so the run stays whole, and
      // counts the joint among the fittings the closing messages report.
      DbStatus copied = kDbOk;
      auto keep = [&copied](DbStatus st) {
        if (copied == kDbOk) copied = st;
      };
      if (CountSubrecords(w, kKindName) > 0) keep(AddSubrecords(w2, kKindName, {"KAN"}));
      for (int32_t kind : {static_cast<int32_t>(kKindJktable), static_cast<int32_t>(kKindKazu),
                           static_cast<int32_t>(kKindReal), static_cast<int32_t>(kKindKsan)}) {
        DeleteSubrecordsOfKind(w2, kind);
        const int count = CountSubrecords(w, kind);
        for (int i = 1; i <= count; ++i) {
          SubrecordNode* node = FindNthSubrecord(w->firstSubrecord, kind, i);
          if (node != nullptr) keep(AddSubrecords(w2, kind, {node->data}));
        }
      }
      uint64_t element = 0;
      const bool hasElement = GetSubrecord(w, kKindT2dgroupno, 1, &element) == 0;
      if (hasElement) {
        keep(SetSubrecords(w2, kKindT2dgroupno, {&element}));
        if (m_db != nullptr) m_db->AddEntityLink(element, RouteBuildingIdOf(w2));
      }
      ZflagRecord z{};
      if (GetSubrecord(joint, kKindZflag, 2, &z) == 0) {
        keep(SetSubrecords(k, kKindZflag, {nullptr, &z}));
      } else {
        DeleteSubrecord(k, kKindZflag, 2);
      }
      LinkEntityChain(routes, w2);
      LinkEntityChain(nodes, k);
      Index* first = FindFirstConnectedRoute(joint, *routes);
      if (first != nullptr) {
        MkanRecord m{};
        m.kanidx = RouteBuildingIdOf(first);
        keep(AddSubrecords(k, kKindEkan, {&m}));
        // The index naming the joint is rewritten in place; an index that
        // does not name it has no end to move.
        (void)RelinkRouteEnd(first, joint, k);
        JointRecord jr{};
        if (GetSubrecord(joint, kKindJoint, 1, &jr) == 0) keep(AddSubrecords(k, kKindJoint, {&jr}));
        if (hasElement && m_db != nullptr) m_db->AddEntityLink(element, RouteBuildingIdOf(k));
        ResolveDuctJunction(k, routes, 1);
        if (nextJoint == joint) nextJoint = nullptr;
        RemoveEntity(nodes, joint);
      }
      if (copied != kDbOk) ++m_failedFittings;
      break;
    }
    joint = nextJoint;
  }
}

void RouteBuilder::JoinAdjacentFittings(Index** routes, Index** nodes, int* position, int step) {
  for (Index* s = *nodes; s != nullptr; s = s->next) {
    JktableRecord t{};
    if (CountSubrecords(s, kKindLoc) == 0 || GetSubrecord(s, kKindJktable, 1, &t) != 0) continue;
    Index* s2 = FindPartnerByJointTable(s, *nodes);
    PPoint a{}, b{};
    const bool positions =
        s2 != nullptr && GetSubrecord(s, kKindPpoint, 1, &a) == 0 && GetSubrecord(s2, kKindPpoint, 1, &b) == 0;
    if (s2 == nullptr || CountSubrecords(s2, kKindLoc) == 0 || !positions ||
        Dist(PointFromArray(a.p), PointFromArray(b.p)) > kRouteBuildingSamePoint) {
      DeleteSubrecordsOfKind(s, kKindLoc);
    } else {
      const int st = JoinFittingPair(s, s2, routes, nodes);
      DeleteSubrecordsOfKind(s, kKindLoc);
      DeleteSubrecordsOfKind(s2, kKindLoc);
      if (st != 0) break;
    }
    *position += step;
    if (SetPosition(*position)) {
      m_cancelled = true;
      return;
    }
  }
  for (Index** chain : {routes, nodes}) {
    const uint16_t drop = chain == routes ? 51 : 50;
    for (Index* e = *chain; e != nullptr;) {
      Index* next = e->next;
      if (e->classNo == drop) RemoveEntity(chain, e);
      e = next;
    }
  }
}

void CopyNodeJointTypeToRoute(const Index* node, Index* route) {
  JktypeRecord n{}, r{};
  if (GetSubrecord(node, kKindJktype, 1, &n) != 0 || GetSubrecord(route, kKindJktype, 1, &r) != 0) return;
  if (IsDuctMaterial(r.dat[jktype_field::kMaterial])) return;
  r.dat[jktype_field::kPartCode] = n.dat[jktype_field::kPartCode];
  r.dat[jktype_field::kSymbolMode] = n.dat[jktype_field::kSymbolMode];
  r.dat[jktype_field::kPartHeadValue] = n.dat[jktype_field::kPartHeadValue];
  // Over the record just read, in place: nothing that can fail.
  (void)ReplaceSubrecord(route, kKindJktype, 1, &r);
}

void CopyRouteMaterialToNode(const Index* route, Index* node) {
  JktypeRecord n{}, r{};
  if (GetSubrecord(node, kKindJktype, 1, &n) != 0 || GetSubrecord(route, kKindJktype, 1, &r) != 0) return;
  if (IsDuctPart(n.dat[jktype_field::kPartCode])) return;
  n.dat[jktype_field::kMaterial] = r.dat[jktype_field::kMaterial];
  n.dat[jktype_field::kSymbolNumber] = r.dat[jktype_field::kSymbolNumber];
  // Over the record just read, in place: nothing that can fail.
  (void)ReplaceSubrecord(node, kKindJktype, 1, &n);
}

void CopyRouteAttributes(const Index* source, Index* target) {
  JktypeRecord s{}, t{};
  if (GetSubrecord(source, kKindJktype, 1, &s) != 0 || GetSubrecord(target, kKindJktype, 1, &t) != 0) return;
  if (IsDuctMaterial(t.dat[jktype_field::kMaterial])) return;
  const bool materialChanged = s.dat[jktype_field::kMaterial] != t.dat[jktype_field::kMaterial];
  JktypeRecord copy = s;
  copy.dat[jktype_field::kSingleLineCode] = t.dat[jktype_field::kSingleLineCode];
  if (ReplaceSubrecord(target, kKindJktype, 1, &copy) != 0 || !materialChanged) return;
  KazuRecord kazu{};
  GetSubrecord(target, kKindKazu, 1, &kazu);
  if (SetRouteSizeRecord(target, copy.dat[jktype_field::kMaterial], kazu.dat[kazu_field::kSize1],
                         kazu.dat[kazu_field::kSize2]) != 0)
    return;
  if (CalcRouteAirflow(target) != 0) return;
  BuildRouteOutline(target, nullptr, nullptr);
}

DbStatus CopyJointTypeAndSize(const Index* source, Index* target) {
  JktypeRecord s{};
  if (GetSubrecord(source, kKindJktype, 1, &s) != 0 || CountSubrecords(target, kKindJktype) == 0) return kDbOk;
  if (const DbStatus st = ReplaceSubrecord(target, kKindJktype, 1, &s); st != kDbOk) return st;
  KsizehiRecord k{};
  if (GetSubrecord(source, kKindKsizehi, 1, &k) != 0) return kDbOk;
  return SetSubrecords(target, kKindKsizehi, {&k});
}

void RouteBuilder::PropagateRouteAttributes(Index* routes, Index* nodes) {
  for (Index* n = nodes; n != nullptr; n = n->next) {
    const std::vector<uint64_t> ids = NodeRouteIds(n);
    if (ids.size() == 1) continue;
    std::vector<Index*> found;
    Index* named = nullptr;
    for (uint64_t id : ids) {
      Index* r = FindEntityInChain(routes, id);
      if (r == nullptr) continue;
      CopyNodeJointTypeToRoute(n, r);
      found.push_back(r);
      if (named == nullptr && CountSubrecords(r, kKindName) > 0) named = r;
    }
    if (named == nullptr) continue;
    for (Index* r : found) {
      if (CountSubrecords(r, kKindName) == 0) CopyRouteAttributes(named, r);
    }
  }
  for (Index* n = nodes; n != nullptr; n = n->next) {
    Index* c = FindFirstConnectedRoute(n, routes);
    if (c == nullptr) continue;
    const bool part = CountSubrecords(n, kKindDuct) > 0 || CountSubrecords(n, kKindJoint) > 0;
    if (NodeRouteIds(n).size() > 1 || part || CountSubrecords(c, kKindName) == 0) {
      CopyRouteMaterialToNode(c, n);
    } else {
      // Written over the node's joint type in place; only a node without
      // one needs room. Out of memory that node stays without, which the
      // conversion meets anyway for a node whose route has none.
      JktypeRecord j{};
      if (GetSubrecord(c, kKindJktype, 1, &j) == 0) (void)SetSubrecords(n, kKindJktype, {&j});
    }
  }
}

void RouteBuilder::JoinVerticalRoutes(Index** routes, Index** nodes) {
  Index* runs = nullptr;
  for (Index* v = *routes; v != nullptr;) {
    PLine line{};
    if (CountSubrecords(v, kKindPline) < 2 || GetSubrecord(v, kKindPline, 1, &line) != 0 ||
        std::hypot(line.s[0] - line.e[0], line.s[1] - line.e[1]) >= kRouteBuildingSamePoint) {
      v = v->next;
      continue;
    }
    const Point3d low = line.s[2] < line.e[2] ? PointFromArray(line.s) : PointFromArray(line.e);
    Index* before = v->prev;
    UnlinkEntity(routes, v);
    Index* run = v;
    Index* horizontal = nullptr;
    BidxRecord idx{};
    const uint64_t id = RouteBuildingIdOf(v);
    if (id != 0 && GetSubrecord(v, kKindBidx, 1, &idx) == 0) {
      for (int w : {3, 2}) {
        Index* node = FindEntityInChain(*nodes, idx.ino[w] & ~kIdDelBit);
        if (node == nullptr) continue;
        Index* h = GatherVerticalRunIn(node, id, low, routes, *nodes, &run);
        if (horizontal == nullptr) horizontal = h;
      }
    }
    PLine third{};
    if (horizontal != nullptr && GetSubrecord(horizontal, kKindPline, 3, &third) == 0) {
      const Point3d dir{third.e[0] - third.s[0], third.e[1] - third.s[1], third.e[2] - third.s[2]};
      if (dir.x != 0.0 || dir.y != 0.0 || dir.z != 0.0) {
        for (Index* r = run; r != nullptr; r = r->next) {
          if (FindDuctSideSegment(r, dir) != 4) continue;
          (void)SwapRouteSizes(r);  // in place over the record just read: cannot fail
          OrientRouteSection(r, horizontal);
        }
      }
    }
    if (CountSubrecords(run, kKindReal) == 0) {
      // A working mark that only asks for the run's section label: out of
      // memory the run is built whole, without the label.
      const int32_t mark = 0;
      (void)AddSubrecords(run, kKindInt, {&mark});
    }
    LinkEntityChain(&runs, run);
    // Go on after the route before V; entities it gathered left the chain.
    v = (before != nullptr && FindEntityInChain(*routes, RouteBuildingIdOf(before)) == before) ? before->next : *routes;
  }
  LinkEntityChain(routes, runs);
}

void RouteBuilder::StoreReplacedEntities(Index** chain) {
  Index* stored = nullptr;
  for (Index* e = *chain; e != nullptr;) {
    Index* next = e->next;
    const uint64_t id = RouteBuildingIdOf(e);
    if (id != 0 && IndexMapFind(id) != nullptr) {
      UnlinkEntity(chain, e);
      LinkEntityChain(&stored, e);
    }
    e = next;
  }
  if (stored != nullptr && AddEntityChain(stored) != 0) LinkEntityChain(chain, stored);
}

void RouteBuilder::CountRoutesWithoutSolidInSummary() {
  // A figure with a route left without its solid shows nothing of that
  // route: it counts as made without a body, not as converted.
  if (m_failedRouteElements.empty()) return;
  ReadCategoryCounts& conveyance = MutableLastReadSummary().categories[2];
  const int unbuilt = std::min(static_cast<int>(m_failedRouteElements.size()), conveyance.converted);
  conveyance.converted -= unbuilt;
  if (unbuilt > 0) conveyance.withoutBody[KeptReason::kRouteSolidNotBuilt] += unbuilt;
}
