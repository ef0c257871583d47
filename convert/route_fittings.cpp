// Fittings on routes: the networks of separate figures are joined here. A
// fitting that a route names in its `jktable` becomes a node on that route
// (the route is split where needed), two fitting nodes drawn at one point
// become one, and a pass-through node with its short route is absorbed by
// the node at the route's far end. Nodes to drop get class 50 and routes
// class 51; the route building frees them afterwards.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "convert/duct_junctions.h"
#include "convert/duct_shapes.h"
#include "convert/open_vamo2d.h"
#include "convert/route_annotations.h"
#include "convert/route_builder.h"
#include "convert/route_edits.h"
#include "convert/route_queries.h"
#include "convert_arch_elec/entity_kind.h"
#include "document/database.h"
#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "handover/core_tables.h"
#include "parts/connection_lookups.h"
#include "parts/field_accessors.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "solids/common/fitting_geometry.h"
#include "solids/routes/route_airflow.h"
#include "solids/routes/route_split.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

constexpr double kRouteFittingsSamePoint = 0.1;
constexpr double kOppositeAngle = 179.9;
constexpr int32_t kDropNodeClass = 50;
constexpr int32_t kDropRouteClass = 51;
constexpr int32_t kEmptyBranchSubType = 516;
// The beam wrap, which the structure builders rewrite as an S-duct.
constexpr int kDuctKindBeamWrapPart = 9;

uint64_t RouteFittingsIdOf(const Index* e) { return e != nullptr ? (EntityIdOf(*e) & ~kIdDelBit) : 0; }
uint64_t Bare(uint64_t id) { return id & ~kIdDelBit; }

Point3d RouteFittingsSub(const Point3d& a, const Point3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3d RouteFittingsAdd(const Point3d& a, const Point3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3d RouteFittingsMul(const Point3d& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double RouteFittingsDot(const Point3d& a, const Point3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double RouteFittingsLen(const Point3d& a) { return std::sqrt(RouteFittingsDot(a, a)); }
Point3d RouteFittingsCross(const Point3d& a, const Point3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Angle in degrees between two vectors; -1 when either has no length.
double AngleOf(const Point3d& a, const Point3d& b) {
  const double la = RouteFittingsLen(a), lb = RouteFittingsLen(b);
  if (la == 0.0 || lb == 0.0) return -1.0;
  double c = RouteFittingsDot(a, b) / (la * lb);
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  return RadToDeg(std::acos(c));
}

// The foot of q on the line a-b (a when the line has no length).
Point3d RouteFittingsFoot(const Point3d& a, const Point3d& b, const Point3d& q) {
  const Point3d d = RouteFittingsSub(b, a);
  const double dd = RouteFittingsDot(d, d);
  if (dd == 0.0) return a;
  return RouteFittingsAdd(a, RouteFittingsMul(d, RouteFittingsDot(RouteFittingsSub(q, a), d) / dd));
}

int32_t RouteFittingsMaterialOf(const Index* route) {
  JktypeRecord j{};
  if (route == nullptr || GetSubrecord(route, kKindJktype, 1, &j) != 0) return 0;
  return j.dat[jktype_field::kMaterial];
}

bool Has(const Index* e, int32_t kind) { return e != nullptr && CountSubrecords(e, kind) > 0; }
bool IsFittingNode(const Index* e) { return Has(e, kKindDuct) || Has(e, kKindJoint); }

// The route runs from k to an offset fitting (an S-duct, or a beam wrap
// before it is read as one): such a fitting's own routes lean from its
// centre, between its two levels, to its ports.
bool LeadsToOffsetFitting(const Index* route, const Index* k, Index* nodes) {
  const Index* far = FindEntityInChain(nodes, GetLinkedEntity(route, k));
  DuctRecord duct{};
  if (far == nullptr || GetSubrecord(far, kKindDuct, 1, &duct) != 0) return false;
  const int kind = GetDuctType_Kind(duct.type);
  return kind == kDuctKindSDuct || kind == kDuctKindBeamWrapPart;
}

// Copies every subrecord of the kind from one entity to the end of the
// other. 0, or the status of the copy that failed (those before it stay).
DbStatus CopyKind(const Index* from, Index* to, int32_t kind) {
  const int count = CountSubrecords(from, kind);
  for (int i = 1; i <= count; ++i) {
    SubrecordNode* node = FindNthSubrecord(from->firstSubrecord, kind, i);
    if (node == nullptr) continue;
    if (const DbStatus st = AddSubrecords(to, kind, {node->data}); st != kDbOk) return st;
  }
  return kDbOk;
}

// Gives the entity back the subrecords (and class) of its copy and frees
// the copy; the entity keeps its place in its chain.
void RestoreFrom(Index* entity, Index* copy) {
  if (entity == nullptr || copy == nullptr) return;
  std::swap(entity->firstSubrecord, copy->firstSubrecord);
  std::swap(entity->lastSubrecord, copy->lastSubrecord);
  std::swap(entity->classNo, copy->classNo);
  FreeEntity(copy);
}

// A text of the form "1" + the joint's file name, cut to the record.
BuzaiindexRecord JointIndexRecord(uint64_t route, const JointRecord& joint) {
  BuzaiindexRecord b{};
  b.indexno = route;
  b.sheetno = joint.sno;
  std::string text = "1";
  text.append(joint.name, strnlen(joint.name, sizeof joint.name));
  CopyBounded(b.name, sizeof b.name, text.c_str());
  return b;
}

// The `bidx` word (2 or 3) that names the node; -1 when none does.
int BidxSlotOf(const BidxRecord& idx, uint64_t node) {
  if (Bare(idx.ino[2]) == node) return 2;
  if (Bare(idx.ino[3]) == node) return 3;
  return -1;
}

// The node's connections in order: (kind, route id).
struct Connection {
  int32_t kind;
  uint64_t route;
};
std::vector<Connection> ConnectionsOf(const Index* node) {
  std::vector<Connection> out;
  for (int32_t kind : {static_cast<int32_t>(kKindMkan), static_cast<int32_t>(kKindEkan)}) {
    const int count = CountSubrecords(node, kind);
    for (int i = 1; i <= count; ++i) {
      MkanRecord m{};
      if (GetSubrecord(node, kind, i, &m) == 0) out.push_back({kind, Bare(m.kanidx)});
    }
  }
  return out;
}

[[nodiscard]] DbStatus AddConnection(Index* node, int32_t kind, uint64_t route) {
  MkanRecord m{};
  m.kanidx = route;
  return AddSubrecords(node, kind, {&m});
}

// Writes a value over the first subrecord of the kind, or adds it.
[[nodiscard]] DbStatus PutFirst(Index* e, int32_t kind, const void* value) {
  if (CountSubrecords(e, kind) > 0) return ReplaceSubrecord(e, kind, 1, value);
  return AddSubrecords(e, kind, {value});
}

}  // namespace

Index* FindJointTablePartner(const JktableRecord& record, Index* chain) {
  for (Index* e = chain; e != nullptr; e = e->next) {
    JktableRecord t{};
    if (GetSubrecord(e, kKindJktable, 1, &t) != 0) continue;
    if (t.GrpNo_A == record.GrpNo_B && t.GrpNo_B == record.GrpNo_A) return e;
  }
  return nullptr;
}

Index* RouteBuilder::FindPartnerByJointTable(Index* node, Index* /*nodes*/) {
  JktableRecord t{};
  if (node == nullptr || GetSubrecord(node, kKindJktable, 1, &t) != 0) return nullptr;
  return FindJointTablePartner(t, node->next);
}

int RouteBuilder::RelinkRouteEnd(Index* route, const Index* oldNode, const Index* newNode) {
  BidxRecord idx{};
  if (route == nullptr || oldNode == nullptr || newNode == nullptr) return 1;
  if (const DbStatus st = GetSubrecord(route, kKindBidx, 1, &idx); st != 0) return static_cast<int>(st);
  const int slot = BidxSlotOf(idx, RouteFittingsIdOf(oldNode));
  if (slot < 0) return 1;
  idx.ino[slot] = RouteFittingsIdOf(newNode);
  return static_cast<int>(ReplaceSubrecord(route, kKindBidx, 1, &idx));
}

void RemoveRouteReferences(Index* node, uint64_t routeId) {
  MkanRecord m{};
  if (GetSubrecord(node, kKindMkan, 1, &m) == 0 && Bare(m.kanidx) == Bare(routeId)) {
    DeleteSubrecord(node, kKindMkan, 1);
  }
  const int count = CountSubrecords(node, kKindEkan);
  for (int i = 1; i <= count; ++i) {
    if (GetSubrecord(node, kKindEkan, i, &m) == 0 && Bare(m.kanidx) == Bare(routeId)) {
      DeleteSubrecord(node, kKindEkan, i);
      return;
    }
  }
}

int RouteBuilder::AddPartIndexReferences(Index* node, Index* routes) {
  bool firstMkan = true;
  for (const Connection& c : ConnectionsOf(node)) {
    if (c.kind == kKindMkan && !std::exchange(firstMkan, false)) continue;  // only the first `mkan`
    Index* route = FindEntityInChain(routes, c.route);
    if (route == nullptr || IsLinkedToLayerEntity(node, route) != 0) continue;
    BuzaiindexRecord b{};
    b.indexno = RouteFittingsIdOf(route);
    CopyBounded(b.name, sizeof b.name, "0");
    if (const DbStatus st = AddSubrecords(node, kKindBuzaiindex, {&b}); st != 0) return static_cast<int>(st);
  }
  return 0;
}

int GetNodeDirection(const Index* node, Index* routes, Point3d* out) {
  if (node == nullptr || out == nullptr) return 1;
  Index* route = FindFirstConnectedRoute(node, routes);
  if (route == nullptr) {
    Vec3Record v{};
    if (const DbStatus st = GetSubrecord(node, kKindVec, 1, &v); st != 0) return static_cast<int>(st);
    *out = PointFromArray(v.v);
    return 0;
  }
  Point3d start{}, end{};
  if (!Has(node, kKindMkan) && CountSubrecords(node, kKindEkan) >= 2) {
    if (const int st = GetRouteEnds(route, node, &start, &end); st != 0) return st;
  } else {
    PLine line{};
    if (const DbStatus st = GetSubrecord(route, kKindPline, 1, &line); st != 0) return static_cast<int>(st);
    start = PointFromArray(line.s);
    end = PointFromArray(line.e);
  }
  const Point3d d = RouteFittingsSub(start, end);
  const double l = RouteFittingsLen(d);
  *out = l > 0.0 ? RouteFittingsMul(d, 1.0 / l) : Point3d{0, 0, 0};
  return 0;
}

void RouteBuilder::SplitRoutesAtFittings(Index** routes, Index** nodes) {
  MergeRefrigerantBranches(routes, nodes);
  for (Index* s = GetChainTail(*routes); s != nullptr;) {
    Index* before = s->prev;  // new pieces go to the front, so the walk is unaffected
    JktableRecord j{};
    while (GetSubrecord(s, kKindJktable, 1, &j) == 0) {
      DeleteSubrecord(s, kKindJktable, 1);
      Index* p = FindJointTablePartner(j, *nodes);
      PLine line{};
      PPoint point{};
      BidxRecord idx{};
      if (p == nullptr || GetSubrecord(s, kKindPline, 1, &line) != 0 || GetSubrecord(p, kKindPpoint, 1, &point) != 0 ||
          GetSubrecord(s, kKindBidx, 1, &idx) != 0) {
        continue;
      }
      const Point3d c = PointFromArray(line.s), d = PointFromArray(line.e);
      const Point3d b = RouteFittingsFoot(c, d, PointFromArray(point.p));
      const double e = RouteFittingsLen(RouteFittingsSub(c, b)), f = RouteFittingsLen(RouteFittingsSub(d, b)),
                   g = RouteFittingsLen(RouteFittingsSub(d, c));
      uint64_t element = 0;
      const bool hasElement = GetSubrecord(s, kKindT2dgroupno, 1, &element) == 0;
      Index* n = nullptr;
      if (e < kRouteFittingsSamePoint) {
        n = FindEntityInChain(*nodes, idx.ino[2]);
      } else if (f < kRouteFittingsSamePoint) {
        n = FindEntityInChain(*nodes, idx.ino[3]);
      } else if (e <= g && f <= g) {
        Index* endNode = FindEntityInChain(*nodes, idx.ino[3]);
        Index* piece = nullptr;
        if (endNode == nullptr || SplitRouteAtBranch(s, endNode, b, &piece, &n) != 0 || piece == nullptr ||
            n == nullptr) {
          if (piece != nullptr) FreeEntity(piece);
          if (n != nullptr) FreeEntity(n);
          continue;
        }
        // The piece takes the route's records. One that cannot be stored
        // (out of memory) leaves the pieces linked, so the run stays whole,
        // and counts the fitting among those the closing messages report.
        DbStatus copied = Has(s, kKindName) ? PutFirst(piece, kKindName, "KAN") : kDbOk;
        for (int32_t kind : {static_cast<int32_t>(kKindJktable), static_cast<int32_t>(kKindKazu),
                             static_cast<int32_t>(kKindReal), static_cast<int32_t>(kKindKsan)}) {
          DeleteSubrecordsOfKind(piece, kind);
          if (copied == kDbOk) copied = CopyKind(s, piece, kind);
        }
        if (hasElement) {
          if (copied == kDbOk) copied = SetSubrecords(piece, kKindT2dgroupno, {&element});
          if (m_db != nullptr) m_db->AddEntityLink(element, RouteFittingsIdOf(piece));
        }
        if (copied != kDbOk) ++m_failedFittings;
        LinkEntityChain(routes, piece);
        LinkEntityChain(nodes, n);
      }
      // A fitting that is itself the route's end node stays as it is.
      if (n == nullptr || n == p) continue;

      // 4. The node takes over the fitting's log line and 2D copy. When it
      // cannot (out of memory) the fitting stays as it is, with both, so
      // that a fitting that then cannot be built is still logged and kept
      // in 2D.
      const int textsBefore = CountSubrecords(n, kKindString);
      const int inosBefore = CountSubrecords(n, kKindIno);
      const auto giveBack = [&] {
        while (CountSubrecords(n, kKindString) > textsBefore)
          DeleteSubrecord(n, kKindString, CountSubrecords(n, kKindString));
        while (CountSubrecords(n, kKindIno) > inosBefore) DeleteSubrecord(n, kKindIno, CountSubrecords(n, kKindIno));
      };
      DbStatus taken = kDbOk;
      char* text = nullptr;
      if (GetSubrecord(p, kKindString, 1, &text) == 0 && text != nullptr) {
        taken = AddSubrecords(n, kKindString, {text});
        DbFree(text);
      }
      uint64_t ino = 0;
      if (taken == kDbOk && GetSubrecord(p, kKindIno, 1, &ino) == 0) taken = AddSubrecords(n, kKindIno, {&ino});
      if (taken != kDbOk) {
        giveBack();
        continue;
      }

      // 5. The fitting's route now ends at the node. When the node cannot
      // take the link (out of memory) the route goes back to the fitting,
      // which stays as it is, as above.
      if (Index* r = FindFirstConnectedRoute(p, *routes); r != nullptr) {
        // Not 0 when the route's index does not name the fitting: then
        // there is no end to move.
        const int relinked = RelinkRouteEnd(r, p, n);
        if (AddConnection(n, kKindEkan, RouteFittingsIdOf(r)) != kDbOk) {
          // Back over the index record just written, in place: cannot fail.
          if (relinked == 0) (void)RelinkRouteEnd(r, n, p);
          giveBack();
          continue;
        }
      }
      DeleteSubrecordsOfKind(p, kKindJktable);
      ResolveDuctJunction(n, routes, 1);

      // 6. Duct data of a rectangular duct run.
      if (IsKanzai_Duct_Kaku(RouteFittingsMaterialOf(s))) {
        DuctRecord nd{}, pd{};
        const bool nHas = GetSubrecord(n, kKindDuct, 1, &nd) == 0;
        const bool pHas = GetSubrecord(p, kKindDuct, 1, &pd) == 0;
        if (!nHas || nd.type == 0) {
          // The fitting's data the node's solid is built from: one that
          // cannot be stored (out of memory) counts the fitting among those
          // the closing messages report.
          DbStatus passedOn = kDbOk;
          DuctRecord passed{};
          if (pHas) {
            passed = pd;
            MkanRecord m{};
            // The main link becomes an end link; out of memory it stays a
            // main link rather than being lost.
            if (passed.para[19] != 0.0 && GetSubrecord(n, kKindMkan, 1, &m) == 0 &&
                AddSubrecords(n, kKindEkan, {&m}) == kDbOk) {
              DeleteSubrecord(n, kKindMkan, 1);
            }
            passed.para[19] = 0.0;
            const int32_t zero = 0;
            passedOn = PutFirst(n, kKindAtflg, &zero);
          } else {
            passed.type = MakeDuctType(1, 2, kEmptyBranchSubType);
          }
          if (passedOn == kDbOk) passedOn = PutFirst(n, kKindDuct, &passed);
          ZflagRecord z{};
          if (passedOn == kDbOk && GetSubrecord(p, kKindZflag, 2, &z) == 0) {
            if (CountSubrecords(n, kKindZflag) >= 2) {
              // Over an existing record, in place: nothing that can fail.
              (void)ReplaceSubrecord(n, kKindZflag, 2, &z);
            } else {
              passedOn = AddSubrecords(n, kKindZflag, {&z});
            }
          }
          KsanRecord k{};
          if (passedOn == kDbOk && GetSubrecord(p, kKindKsan, 1, &k) == 0) passedOn = AddSubrecords(n, kKindKsan, {&k});
          if (passedOn != kDbOk) ++m_failedFittings;
        } else if (!pHas || pd.type != nd.type) {
          DuctRecord empty{};
          empty.type = MakeDuctType(1, 2, kEmptyBranchSubType);
          // The node has a duct record (nHas), overwritten in place:
          // nothing that can fail.
          (void)ReplaceSubrecord(n, kKindDuct, 1, &empty);
        }
      } else {
        const int32_t zero = 0;
        if (PutFirst(n, kKindAtflg, &zero) != kDbOk) ++m_failedFittings;
      }

      // 7. The node belongs to the route's 2D element; the fitting goes.
      if (hasElement && m_db != nullptr) m_db->AddEntityLink(element, RouteFittingsIdOf(n));
      RemoveEntity(nodes, p);
    }
    s = before;
  }
}

int RouteBuilder::MoveNodeConnections(Index* keeper, Index* removed, Index** routes) {
  Index* keeperRoute = FindFirstConnectedRoute(keeper, *routes);
  Index* removedRoute = FindFirstConnectedRoute(removed, *routes);
  if (keeperRoute != nullptr && removedRoute != nullptr && IsKanzai_FlexOrEnkan(RouteFittingsMaterialOf(keeperRoute)) &&
      IsKanzai_FlexOrEnkan(RouteFittingsMaterialOf(removedRoute))) {
    return 0;
  }
  Point3d v{0, 0, 0};
  if (GetNodeDirection(keeper, *routes, &v) != 0) {
    PPoint p{};
    Vec3Record vec{};
    v = Point3d{0, 0, 0};
    if (GetSubrecord(keeper, kKindPpoint, 1, &p) == 0 && GetSubrecord(keeper, kKindVec, 1, &vec) == 0) {
      const Point3d d = RouteFittingsSub(PointFromArray(vec.v), PointFromArray(p.p));
      if (RouteFittingsLen(d) > 0.0) v = RouteFittingsMul(d, 1.0 / RouteFittingsLen(d));
    }
  }

  MkanRecord conn{};
  bool fromMkan = GetSubrecord(removed, kKindMkan, 1, &conn) == 0;
  if (!fromMkan && GetSubrecord(removed, kKindEkan, 1, &conn) != 0) return 1;
  Index* w = FindEntityInChain(*routes, conn.kanidx);
  if (w == nullptr) return 1;
  BidxRecord idx{};
  if (GetSubrecord(w, kKindBidx, 1, &idx) != 0) return 2;
  const int slot = BidxSlotOf(idx, RouteFittingsIdOf(removed));
  if (slot < 0) return 2;

  Index* keeperCopy = CloneEntity(keeper);
  Index* routeCopy = CloneEntity(w);
  Index* otherCopy = keeperRoute != nullptr && keeperRoute != w ? CloneEntity(keeperRoute) : nullptr;
  if (keeperCopy == nullptr || routeCopy == nullptr) {
    FreeEntity(keeperCopy);
    FreeEntity(routeCopy);
    FreeEntity(otherCopy);
    return static_cast<int>(kStAddSubrecordsNoMemory);
  }
  DbStatus st = 0;
  idx.ino[slot] = RouteFittingsIdOf(keeper);
  st = ReplaceSubrecord(w, kKindBidx, 1, &idx);
  JointRecord joint{};
  if (st == 0 && GetSubrecord(removed, kKindJoint, 1, &joint) == 0) {
    const BuzaiindexRecord b = JointIndexRecord(RouteFittingsIdOf(w), joint);
    st = AddSubrecords(keeper, kKindBuzaiindex, {&b});
  }
  if (st == 0) {
    const bool asMkan = fromMkan && !Has(keeper, kKindMkan);
    st = AddConnection(keeper, asMkan ? kKindMkan : kKindEkan, RouteFittingsIdOf(w));
  }
  // Names pass between a round or flexible route and the other one.
  if (st == 0 && keeperRoute != nullptr && keeperRoute != w &&
      !IsKanzai_Duct_Kaku(RouteFittingsMaterialOf(keeperRoute)) && !IsKanzai_Duct_Kaku(RouteFittingsMaterialOf(w))) {
    const bool keeperFlex = IsKanzai_FlexOrEnkan(RouteFittingsMaterialOf(keeperRoute));
    const bool wFlex = IsKanzai_FlexOrEnkan(RouteFittingsMaterialOf(w));
    if (wFlex && !Has(keeperRoute, kKindName)) st = AddSubrecords(keeperRoute, kKindName, {"KAN"});
    if (st == 0 && keeperFlex && !Has(w, kKindName)) st = AddSubrecords(w, kKindName, {"KAN"});
    const bool kn = Has(keeperRoute, kKindName), wn = Has(w, kKindName);
    if (st == 0 && kn != wn) st = kn ? CopyJointTypeAndSize(keeperRoute, w) : CopyJointTypeAndSize(w, keeperRoute);
  }
  if (st == 0 && RouteFittingsLen(v) > kRouteFittingsSamePoint && Has(keeper, kKindJoint)) {
    Point3d now{};
    if (GetNodeDirection(keeper, *routes, &now) == 0 && AngleOf(v, now) > kOppositeAngle) {
      st = ToggleJointFlag(keeper, 1, kJointFlagToggle);
    }
  }
  if (st != 0) {
    RestoreFrom(keeper, keeperCopy);
    RestoreFrom(w, routeCopy);
    RestoreFrom(keeperRoute, otherCopy);
    return static_cast<int>(st);
  }
  DeleteSubrecordsOfKind(removed, kKindMkan);
  DeleteSubrecordsOfKind(removed, kKindEkan);
  FreeEntity(keeperCopy);
  FreeEntity(routeCopy);
  FreeEntity(otherCopy);
  return 0;
}

int RouteBuilder::AbsorbPassThroughNode(Index* t, Index* k, Index** routes, Index** nodes) {
  BidxRecord tIdx{};
  if (GetSubrecord(t, kKindBidx, 1, &tIdx) != 0 || BidxSlotOf(tIdx, RouteFittingsIdOf(k)) < 0) return 1;
  Index* m = FindEntityInChain(*nodes, GetLinkedEntity(t, k));
  if (m == nullptr) return 2;

  // k's other connection.
  MkanRecord other{};
  int32_t otherKind = 0;
  for (const Connection& c : ConnectionsOf(k)) {
    if (c.route == RouteFittingsIdOf(t)) continue;
    other.kanidx = c.route;
    otherKind = c.kind;
    break;
  }
  Index* w = otherKind != 0 ? FindEntityInChain(*routes, other.kanidx) : nullptr;
  if (w == nullptr) return 1;

  Point3d mDir{0, 0, 0};
  if (GetNodeDirection(m, *routes, &mDir) != 0) mDir = Point3d{0, 0, 0};
  PPoint mPoint{};
  const bool hasPoint = GetSubrecord(m, kKindPpoint, 1, &mPoint) == 0;

  Index* mCopy = CloneEntity(m);
  Index* wCopy = CloneEntity(w);
  if (mCopy == nullptr || wCopy == nullptr) {
    FreeEntity(mCopy);
    FreeEntity(wCopy);
    return static_cast<int>(kStAddSubrecordsNoMemory);
  }
  const auto fail = [&](int status) {
    RestoreFrom(m, mCopy);
    RestoreFrom(w, wCopy);
    return status;
  };

  // 2. m forgets t.
  int32_t removedKind = 0;
  MkanRecord rec{};
  if (GetSubrecord(m, kKindMkan, 1, &rec) == 0 && Bare(rec.kanidx) == RouteFittingsIdOf(t)) {
    DeleteSubrecord(m, kKindMkan, 1);
    removedKind = kKindMkan;
  }
  const int ekans = CountSubrecords(m, kKindEkan);
  for (int i = 1; i <= ekans; ++i) {
    if (GetSubrecord(m, kKindEkan, i, &rec) == 0 && Bare(rec.kanidx) == RouteFittingsIdOf(t)) {
      DeleteSubrecord(m, kKindEkan, i);
      removedKind = kKindEkan;
      break;
    }
  }
  BuzaiindexRecord mIndex{};
  const int indexAt = IsLinkedToLayerEntity(m, t);
  const bool hasIndex = indexAt > 0 && GetSubrecord(m, kKindBuzaiindex, indexAt, &mIndex) == 0;

  // 3. A joint passes its part index on, unless m already holds one.
  JointRecord joint{};
  bool giveIndex = false;
  BuzaiindexRecord newIndex{};
  if (GetSubrecord(k, kKindJoint, 1, &joint) == 0) {
    if (hasIndex && mIndex.sheetno != 0) return fail(1);
    newIndex = JointIndexRecord(RouteFittingsIdOf(w), joint);
    giveIndex = true;
  }

  // 4. w now ends at m.
  BidxRecord wIdx{};
  DbStatus st = GetSubrecord(w, kKindBidx, 1, &wIdx);
  if (st == 0) {
    const int slot = BidxSlotOf(wIdx, RouteFittingsIdOf(k));
    if (slot < 0) return fail(1);
    wIdx.ino[slot] = RouteFittingsIdOf(m);
    st = ReplaceSubrecord(w, kKindBidx, 1, &wIdx);
  }
  PLine line{};
  if (st == 0 && hasPoint && GetSubrecord(w, kKindPline, 1, &line) == 0) {
    // w's nearer end goes to the foot of m's point on w's own line, so w
    // keeps its direction and height where m stands beside it (the centre
    // of an S-duct lies between the levels of its two routes).
    const Point3d a = PointFromArray(line.s), b = PointFromArray(line.e), q = PointFromArray(mPoint.p);
    const Point3d foot = RouteFittingsFoot(a, b, q);
    PointToArray(foot, RouteFittingsLen(RouteFittingsSub(foot, a)) <= RouteFittingsLen(RouteFittingsSub(foot, b))
                           ? line.s
                           : line.e);
    st = ReplaceSubrecord(w, kKindPline, 1, &line);
    // The duct's axis and cross lines follow the moved end: the junctions
    // and the fitting builders place m on w's axis, which must reach m,
    // not stop where w's figure was drawn.
    if (st == 0) st = CheckRouteBendAngle(w);
  }
  if (st == 0 && giveIndex) st = AddSubrecords(m, kKindBuzaiindex, {&newIndex});
  if (st == 0) {
    if (otherKind == kKindMkan && !Has(m, kKindMkan)) {
      st = AddConnection(m, kKindMkan, RouteFittingsIdOf(w));
    } else if (removedKind == kKindMkan && Has(m, kKindEkan)) {
      MkanRecord first{};
      st = GetSubrecord(m, kKindEkan, 1, &first);
      MkanRecord replacement{};
      replacement.kanidx = RouteFittingsIdOf(w);
      if (st == 0) st = ReplaceSubrecord(m, kKindEkan, 1, &replacement);
      if (st == 0) st = AddSubrecords(m, kKindEkan, {&first});
    } else {
      st = AddConnection(m, kKindEkan, RouteFittingsIdOf(w));
    }
  }
  ZflagRecord wz{}, mz{};
  if (st == 0 && HasOneConnection(m) && GetSubrecord(w, kKindZflag, 1, &wz) == 0 &&
      (GetSubrecord(m, kKindZflag, 1, &mz) != 0 || wz.dat[zflag_field::kUsage] != mz.dat[zflag_field::kUsage])) {
    for (int i : {zflag_field::kOldUsageCode, zflag_field::kFlangeSeries, zflag_field::kCombinationExtra,
                  zflag_field::kUsage, zflag_field::kServiceCombination}) {
      mz.dat[i] = wz.dat[i];
    }
    st = PutFirst(m, kKindZflag, &mz);
    if (st == 0) {
      DeleteSubrecordsOfKind(m, kKindNumbername);
      st = CopyKind(w, m, kKindNumbername);
    }
    if (st == 0) {
      JktypeRecord mj{};
      if (GetSubrecord(m, kKindJktype, 1, &mj) == 0) {
        mj.dat[jktype_field::kMaterial] = RouteFittingsMaterialOf(w);
        st = ReplaceSubrecord(m, kKindJktype, 1, &mj);
      }
    }
  }
  // 5. A joint that now faces the other way turns its flag.
  if (st == 0 && RouteFittingsLen(mDir) > 0.0 && Has(m, kKindJoint)) {
    Point3d now{};
    if (GetNodeDirection(m, *routes, &now) == 0 && AngleOf(mDir, now) > kOppositeAngle) {
      st = ToggleJointFlag(m, 1, kJointFlagToggle);
    }
  }
  if (st != 0) return fail(static_cast<int>(st));
  DeleteSubrecordsOfKind(k, kKindMkan);
  DeleteSubrecordsOfKind(k, kKindEkan);
  DeleteSubrecordsOfKind(t, kKindBidx);
  FreeEntity(mCopy);
  FreeEntity(wCopy);
  return 0;
}

int RouteBuilder::JoinFittingPair(Index* a, Index* b, Index** routes, Index** nodes) {
  // 1. Keeper and removed node.
  Index* k = a;
  Index* r = b;
  const bool fa = IsFittingNode(a), fb = IsFittingNode(b);
  if (fa && fb) {
    if (Has(a, kKindDuct) || Has(b, kKindDuct)) return 0;
    if (HasOneConnection(a)) {
      k = b;
      r = a;
    } else if (!HasOneConnection(b)) {
      return 0;
    }
  } else if (fb) {
    k = b;
    r = a;
  }
  // 2. Move the connection over.
  const uint64_t remembered = Bare(GetFirstConnection(r));
  if (const int st = MoveNodeConnections(k, r, routes); st != 0) return st;
  r->classNo = kDropNodeClass;
  // 3. Done unless k is a pass-through.
  if (HasOneConnection(k) || Has(k, kKindDuct)) return 0;

  // 4. Its first route p and the next one q.
  const std::vector<Connection> conns = ConnectionsOf(k);
  if (conns.size() < 2) return 0;
  Index* p = FindEntityInChain(*routes, conns[0].route);
  Index* q = FindEntityInChain(*routes, conns[1].route);
  if (p == nullptr || q == nullptr) return 0;
  const bool pn = Has(p, kKindName), qn = Has(q, kKindName);
  if (pn && qn) return 0;
  Index* t = qn ? p : q;
  Index* u = t == p ? q : p;
  // Two fittings drawn port to port: the route kept between them is the
  // one that lies along the duct, not an offset fitting's leaning one.
  if (!pn && !qn && LeadsToOffsetFitting(u, k, *nodes) && !LeadsToOffsetFitting(t, k, *nodes)) std::swap(t, u);

  // 5. A joint is absorbed only towards the route it came with.
  if (Has(k, kKindJoint)) {
    if (IsLinkedToLayerEntity(k, t) != 0 || IsLinkedToLayerEntity(k, u) != 0) return 0;
    if (RouteFittingsIdOf(t) != remembered) {
      if (!pn && !qn && RouteFittingsIdOf(u) == remembered) {
        std::swap(t, u);
      } else {
        return 0;
      }
    }
    Index* far = FindEntityInChain(*nodes, GetLinkedEntity(t, k));
    if (far == nullptr || !Has(far, kKindJoint) || IsLinkedToLayerEntity(far, t) != 0) return 0;
  }

  // 6. The sizes must continue through the node.
  KsizehiRecord ts{}, us{};
  GetSubrecord(t, kKindKsizehi, 1, &ts);
  GetSubrecord(u, kKindKsizehi, 1, &us);
  if (IsKanzai_Duct_Kaku(RouteFittingsMaterialOf(t))) {
    if (ts.ksize[0] != us.ksize[0] || ts.ksize[1] != us.ksize[1]) {
      const bool crossed = ts.ksize[0] == us.ksize[1] && ts.ksize[1] == us.ksize[0];
      if (!crossed || (!Has(t, kKindName) && !Has(u, kKindName))) return 0;
    }
    Index* farU = FindEntityInChain(*nodes, GetLinkedEntity(u, k));
    if (farU != nullptr && !Has(farU, kKindDuct)) {
      for (int n : {3, 4}) {
        PLine line{};
        if (GetSubrecord(t, kKindPline, n, &line) != 0) continue;
        line.children = nullptr;
        if (CountSubrecords(u, kKindPline) >= n) {
          // Over an existing line, in place and without children: nothing
          // that can fail.
          (void)ReplaceSubrecord(u, kKindPline, n, &line);
        } else if (const DbStatus added = AddSubrecords(u, kKindPline, {&line}); added != kDbOk) {
          return static_cast<int>(added);
        }
      }
      if (Has(t, kKindKsizehi)) {
        if (const DbStatus put = PutFirst(u, kKindKsizehi, &ts); put != kDbOk) return static_cast<int>(put);
      }
      // t's section may lean with t (the stub of an S-duct runs between two
      // levels): square it to u.
      if (const int st = CheckRouteBendAngle(u); st != 0) return st;
    }
  } else if (ts.ksize[0] != us.ksize[0]) {
    return 0;
  }
  // 7. The node at t's far end takes k's place.
  const int st = AbsorbPassThroughNode(t, k, routes, nodes);
  if (st != 0) return st;
  t->classNo = kDropRouteClass;
  k->classNo = kDropNodeClass;
  return 0;
}

Index* RouteBuilder::GatherVerticalRun(Index* node, uint64_t routeId, const Point3d& lowPoint, Index** routes,
                                       Index** run) {
  return GatherVerticalRunIn(node, routeId, lowPoint, routes, nullptr, run);
}

Index* RouteBuilder::GatherVerticalRunIn(Index* node, uint64_t routeId, const Point3d& lowPoint, Index** routes,
                                         Index* nodes, Index** run) {
  Index* side = nullptr;
  if (node == nullptr) return nullptr;
  for (const Connection& c : ConnectionsOf(node)) {
    if (c.route == Bare(routeId)) continue;
    Index* r = FindEntityInChain(*routes, c.route);
    if (r == nullptr) continue;
    PLine line{};
    if (GetSubrecord(r, kKindPline, 1, &line) != 0) continue;
    Point3d s = PointFromArray(line.s), e = PointFromArray(line.e);
    const bool vertical = std::hypot(s.x - e.x, s.y - e.y) < kRouteFittingsSamePoint &&
                          std::hypot(s.x - lowPoint.x, s.y - lowPoint.y) < kRouteFittingsSamePoint;
    if (!vertical) {
      if (side == nullptr) side = r;
      continue;
    }
    // Upwards: the start is the lower end (the node ends follow).
    if (s.z > e.z) {
      std::swap(s, e);
      PointToArray(s, line.s);
      PointToArray(e, line.e);
      line.children = nullptr;
      // Both records are turned over where they were just read, in place
      // (the line without children): nothing that can fail.
      (void)ReplaceSubrecord(r, kKindPline, 1, &line);
      BidxRecord idx{};
      if (GetSubrecord(r, kKindBidx, 1, &idx) == 0) {
        std::swap(idx.ino[2], idx.ino[3]);
        (void)ReplaceSubrecord(r, kKindBidx, 1, &idx);
      }
    }
    UnlinkEntity(routes, r);
    // The run's lowest point is the start of its first route.
    double lowest = lowPoint.z;
    PLine head{};
    if (*run != nullptr && GetSubrecord(*run, kKindPline, 1, &head) == 0) lowest = std::min(head.s[2], head.e[2]);
    if (*run == nullptr || s.z < lowest) {
      LinkEntityChain(run, r);
    } else {
      r->prev = *run;
      r->next = (*run)->next;
      if (r->next != nullptr) r->next->prev = r;
      (*run)->next = r;
    }
    if (nodes != nullptr) {
      Index* far = FindEntityInChain(nodes, GetLinkedEntity(r, node));
      if (far != nullptr && far != node) {
        Index* h = GatherVerticalRunIn(far, RouteFittingsIdOf(r), lowPoint, routes, nodes, run);
        if (side == nullptr) side = h;
      }
    }
  }
  return side;
}

void RouteBuilder::SetLayerDisplayName(Index* entity) {
  if (entity == nullptr) return;
  std::string kindName;
  uint32_t packed = 0;
  if (!GetAnyEntityKind(entity, &kindName, nullptr, &packed)) return;
  const int layer = entity->layer & 0xffff;
  for (const auto& record : m_layers) {
    if (record == nullptr || record->layer != layer) continue;
    const char* gas = IsEngMode() ? "Gas" : Jp("ガス");
    if (record->kindName.compare(0, std::strlen(gas), gas) == 0) return;
    const std::string layerEuc = ::ConvertText(record->name, TextCode::Cp932, TextCode::EucJp);
    // Refused only for a name too long to hold, which then stays as it was.
    (void)SetEntityDisplayName(entity, layerEuc.c_str(), kindName.c_str(), packed);
    return;
  }
}

int IntersectRouteSegments(const Index* a, const Index* b, double minDistance, Point3d* out) {
  PLine la{}, lb{};
  if (out == nullptr || GetSubrecord(a, kKindPline, 1, &la) != 0 || GetSubrecord(b, kKindPline, 1, &lb) != 0) {
    return 1;
  }
  const Point3d a0 = PointFromArray(la.s), a1 = PointFromArray(la.e);
  const Point3d b0 = PointFromArray(lb.s), b1 = PointFromArray(lb.e);
  const Point3d normal = RouteFittingsCross(RouteFittingsSub(a1, a0), RouteFittingsSub(b1, b0));
  if (RouteFittingsLen(normal) == 0.0) return 1;
  Matrix4d to{}, from{};
  ViewAxisMatrices(normal, &to, &from);
  Point3d p0, p1, q0, q1, hit;
  TransformPoint(a0, to, &p0);
  TransformPoint(a1, to, &p1);
  TransformPoint(b0, to, &q0);
  TransformPoint(b1, to, &q1);
  if (LineLineIntersect2D(p0, p1, q0, q1, 0.001, &hit) != 0) return 1;
  hit.z = p0.z;
  Point3d world;
  TransformPoint(hit, from, &world);
  const double da = RouteFittingsLen(RouteFittingsSub(world, a0)), db = RouteFittingsLen(RouteFittingsSub(world, a1));
  if (da + db - RouteFittingsLen(RouteFittingsSub(a1, a0)) > kRouteFittingsSamePoint) return 1;
  if (!(da > minDistance || da < kRouteFittingsSamePoint || db < kRouteFittingsSamePoint)) return 1;
  *out = world;
  return 0;
}

namespace {

// The calculation-result text of a route or node in its own type.
int BuildRouteLabelText(const Index* entity, char* text, size_t size) {
  std::string built;
  if (const int st = BuildCalcResultText(entity, &built, -1, nullptr); st != 0) return st;
  std::snprintf(text, size, "%s", built.c_str());
  return 0;
}

}  // namespace

// Splits the route at a point (the solid builders' route splitter), with the
// labels rewritten by this conversion's calculation-result texts.
int RouteBuilder::SplitRouteAtBranch(Index* route, Index* endNode, const Point3d& point, Index** newRoute,
                                     Index** newNode) {
  SetCalcResultTextBuilder(BuildRouteLabelText);
  return SplitRouteAtPoint(route, endNode, point, newRoute, newNode);
}

// The airflow record of a duct route from its size.
int CalcRouteAirflow(Index* route) { return CalcDuctAirflow(route); }
