/*
 * Moves connections between branch nodes, gathers copies of the routes, nodes and part groups
 * linked to an entity, and measures runs of routes. A route names its end nodes in `bidx`
 * (`ino[2]` and `ino[3]`), a node names its routes in `mkan` and `ekan`, and every walk here
 * alternates between the two, so rewiring has to change both sides. Most lookups try a working
 * chain first and then the drawing, but joint flags are read from the drawing alone. Results are
 * 0, a store status or a `kRouteLink` code, except where a function returns a classification.
 */
#include "parts/route_links.h"

#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "geometry/clip.h"
#include "geometry/kernel.h"
#include "handover/core_tables.h"
#include "parts/connection_lookups.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "parts/part_frames.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"

namespace {

constexpr int32_t kClassSectionSymbol = 80;
constexpr int32_t kJointKindKept = -5;        // joint whose group is not collected
constexpr int32_t kJointKindConnection = -4;  // records dropped once collected
constexpr int32_t kJointKindDropped = -6;
// Serves both as a distance between origins and as a difference between direction components, so
// changing it shifts two tests in CountCoaxialRectangles.
constexpr double kCoaxialTolerance = 0.0017453292522222224;

Point3d ToPoint(const double* v) { return Point3d{v[0], v[1], v[2]}; }

double Distance3D(const double* a, const double* b) {
  const double dx = a[0] - b[0];
  const double dy = a[1] - b[1];
  const double dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The entity of the id: in the chain, else the drawing's live one.
DbStatus FindLinked(Index* chain, EntityId id, Index** out) {
  *out = nullptr;
  if (id != 0) {
    // The chain goes first so that a working copy wins over the stored entity with the same id.
    if (Index* found = FindEntityInChain(chain, id)) {
      *out = found;
      return 0;
    }
  }
  return FindEntityByNumber(id, out);
}

// The node's connection records in stored order: its `mkan`, then each
// `ekan`.
std::vector<MkanRecord> Connections(const Index* node) {
  std::vector<MkanRecord> records;
  // One buffer serves both kinds, since an `ekan` is read in the `mkan` layout. The records are
  // copied out, so callers can walk the list while the chains around it grow.
  MkanRecord record{};
  if (GetSubrecord(node, kKindMkan, 1, &record) == 0) records.push_back(record);
  const int32_t ekans = CountSubrecords(node, kKindEkan);
  for (int32_t n = 1; n <= ekans; ++n) {
    if (GetSubrecord(node, kKindEkan, n, &record) == 0) records.push_back(record);
  }
  return records;
}

int32_t ConnectionCount(const Index* node) {
  return CountSubrecords(node, kKindMkan) + CountSubrecords(node, kKindEkan);
}

// Repoints the route's node number `from` to `to`: the first node number
// when it is `from`, otherwise the second.
DbStatus RepointRouteNode(Index* route, EntityId from, EntityId to) {
  void* data = nullptr;
  const DbStatus status = GetSubrecordData(route, kKindBidx, 1, &data);
  if (status != 0) return status;
  // The pointer leads into the route's own record, so the assignment below is the whole update.
  // The route must end at `from`: the second number is overwritten without being compared.
  auto* bidx = static_cast<BidxRecord*>(data);
  if (bidx->ino[2] == from) {
    bidx->ino[2] = to;
  } else {
    bidx->ino[3] = to;
  }
  return 0;
}

// The joint flag of the node's connection to the route with the id.
int JointFlagOf(const Index* node, EntityId routeId, int32_t* flag) {
  for (const MkanRecord& record : Connections(node)) {
    if (record.kanidx != routeId) continue;
    Index* carrier = nullptr;
    // The flag is not in the connection record: `shinidx[0]` names the entity whose `jsize`
    // carries it. The first record naming the route decides, and on failure `*flag` keeps the
    // caller's preset value.
    const DbStatus found = FindEntityByNumber(record.shinidx[0], &carrier);
    if (found != 0) return static_cast<int>(found);
    JsizeRecord jsize{};
    const DbStatus read = GetSubrecord(carrier, kKindJsize, 1, &jsize);
    if (read != 0) return static_cast<int>(read);
    *flag = jsize.jtype;
    return 0;
  }
  return kRouteLinkNoConnection;
}

bool IsBendJoint(const JointRecord& joint) {
  // The extra zero byte terminates the word even when `jtype` fills its whole field.
  char word[sizeof joint.jtype + 1] = {};
  std::memcpy(word, joint.jtype, sizeof joint.jtype);
  return IsJointFileName_Bendo(word);
}

// The two ends of the route's first `pline`, the end at the node second
// (exchanged when the node is the route's start node).
DbStatus RouteEndsTowards(const Index* route, const Index* node, Point3d* first, Point3d* second) {
  PLine line{};
  const DbStatus status = GetSubrecord(route, kKindPline, 1, &line);
  if (status != 0) return status;
  *first = ToPoint(line.s);
  *second = ToPoint(line.e);
  // After the exchange both legs of a bend run into the node, which is the orientation
  // GetBendArcMetrics measures its angle with.
  if (IsSameLinkedEntity(node, route)) std::swap(*first, *second);
  return 0;
}

// Adds a copy of the node `id` (class 92) to the front of *chain unless it
// is there.
int AddNodeToChain(EntityId id, Index** chain) {
  // A node already in the chain counts as success, so routes sharing an end node can each ask for
  // it.
  if (id != 0 && FindEntityInChain(*chain, id) != nullptr) return 0;
  Index* copy = nullptr;
  const DbStatus status = GetEntityOfKind(id, kClassBranch, &copy);
  if (status != 0) return static_cast<int>(status);
  LinkEntityChain(chain, copy);
  return 0;
}

// Keeps each `mkan`/`ekan` record's route number and zeroes the rest.
void ClearConnectionDetails(Index* fitting) {
  for (int32_t kind : {kKindMkan, kKindEkan}) {
    const int32_t count = CountSubrecords(fitting, kind);
    for (int32_t n = 1; n <= count; ++n) {
      void* data = nullptr;
      if (GetSubrecordData(fitting, kind, n, &data) != 0) continue;
      auto* record = static_cast<MkanRecord*>(data);
      // JointFlagOf follows `shinidx[0]`, so any flag needed from this fitting has to be read
      // before this point.
      std::memset(record->shinidx, 0, sizeof record->shinidx);
    }
  }
}

// Fetches the route `id` from the drawing into the front of *routes and
// adds its two end nodes to *nodes. 0 or the failing status.
int FetchRouteWithNodes(EntityId id, Index** routes, Index** nodes) {
  Index* route = nullptr;
  const DbStatus status = GetEntityOfKind(id, kClassRoute, &route);
  if (status != 0) return static_cast<int>(status);
  LinkEntityChain(routes, route);
  // The route stays in *routes even when an end node cannot be fetched. Both ends are tried, and
  // if both fail the status of the second is returned.
  int result = CollectLinkedSymbol(route, nodes);
  const int second = GetPartSymbolEntity(route, nodes);
  if (second != 0) result = second;
  return result;
}

}  // namespace

// ---- Rewiring ------------------------------------------------------------------------------------

int RelinkConnection(Index* a, Index* b, Index* routeChain) {
  // Hands over to `b` those connections of `a` whose routes are in `routeChain`; the others stay
  // on `a`. Each record is added to `b` before it is deleted from `a`, so a failed add does not
  // lose the connection, and the route is repointed last.
  if (a == nullptr || b == nullptr) return 0;
  const EntityId aId = EntityIdOf(*a);
  const EntityId bId = EntityIdOf(*b);
  // Were both the same entity, the `ekan` loop below would append each record and delete it again
  // without ever reaching the end.
  if (aId == bId) return 0;

  MkanRecord record{};
  if (GetSubrecord(a, kKindMkan, 1, &record) == 0) {
    if (Index* route = FindEntityInChain(routeChain, record.kanidx)) {
      // A node has one main connection: if `b` already has a `mkan`, the one from `a` arrives as
      // an `ekan`. With `mkan` 10 on `a` and `mkan` 20 on `b`, `b` ends with `mkan` 20 and `ekan`
      // 10.
      const int32_t kind = CountSubrecords(b, kKindMkan) == 0 ? kKindMkan : kKindEkan;
      DbStatus status = AddSubrecords(b, kind, {&record});
      if (status == 0) status = DeleteSubrecord(a, kKindMkan, 1);
      if (status == 0) status = RepointRouteNode(route, aId, bId);
      if (status != 0) return static_cast<int>(status);
    }
  }

  // `n` passes only over records that stay. With `ekan` routes 5, 6, 7 and 6 outside the chain, 5
  // moves at n = 1, 6 slides into place 1 and is passed, and 7 moves at n = 2.
  int32_t n = 1;
  while (GetSubrecord(a, kKindEkan, n, &record) == 0) {
    Index* route = FindEntityInChain(routeChain, record.kanidx);
    if (route == nullptr) {
      ++n;
      continue;
    }
    // The next record moves into this place, so n stays.
    DbStatus status = AddSubrecords(b, kKindEkan, {&record});
    if (status == 0) status = DeleteSubrecord(a, kKindEkan, n);
    if (status == 0) status = RepointRouteNode(route, aId, bId);
    if (status != 0) return static_cast<int>(status);
  }
  return 0;
}

// Deletes at most one record naming the route, the `mkan` before any `ekan`. Finding none is also
// 0, so the result does not tell whether something was removed. The route's own `bidx` is left
// alone.
int RemoveConnectionTo(Index* node, EntityId route) {
  MkanRecord record{};
  if (GetSubrecord(node, kKindMkan, 1, &record) == 0 && record.kanidx == route) {
    return static_cast<int>(DeleteSubrecord(node, kKindMkan, 1));
  }
  const int32_t ekans = CountSubrecords(node, kKindEkan);
  for (int32_t n = 1; n <= ekans; ++n) {
    if (GetSubrecord(node, kKindEkan, n, &record) == 0 && record.kanidx == route) {
      return static_cast<int>(DeleteSubrecord(node, kKindEkan, n));
    }
  }
  return 0;
}

// ---- Collecting ----------------------------------------------------------------------------------

int CollectRouteNeighbours(const Index* node, Index** chain) {
  // Neighbours that cannot be copied are passed over, so the result is 0 even when the chain
  // gained nothing.
  for (const MkanRecord& record : Connections(node)) {
    if (record.kanidx == 0 || FindEntityInChain(*chain, record.kanidx) != nullptr) continue;
    Index* copy = nullptr;
    if (CopyEntityByNumber(record.kanidx, &copy) == 0) LinkEntityChain(chain, copy);
  }
  return 0;
}

// Adds the node at the second end, `ino[3]`; CollectLinkedSymbol does the same for `ino[2]`. An
// entity without `bidx` gives the read status.
int GetPartSymbolEntity(const Index* entity, Index** chain) {
  BidxRecord bidx{};
  const DbStatus status = GetSubrecord(entity, kKindBidx, 1, &bidx);
  if (status != 0) return static_cast<int>(status);
  return AddNodeToChain(bidx.ino[3], chain);
}

// Adds the node at the start, `ino[2]`, and together with GetPartSymbolEntity covers both ends of
// a route.
int CollectLinkedSymbol(const Index* entity, Index** chain) {
  BidxRecord bidx{};
  const DbStatus status = GetSubrecord(entity, kKindBidx, 1, &bidx);
  if (status != 0) return static_cast<int>(status);
  return AddNodeToChain(bidx.ino[2], chain);
}

// Copies the groups the fitting refers to into *chain: joints, then ducts, then linked groups. The
// fitting itself is changed, its references being zeroed or deleted along the way, so a second
// call would not find the same groups again. A group that cannot be copied is left out without
// changing the result.
int CollectRunEntities(Index* fitting, Index** chain) {
  if (fitting == nullptr || chain == nullptr) return 0;

  // Joint groups.
  Index* joints = nullptr;
  // `n` advances only when a record stays. For the types -4, -5 and 1, the first is deleted at n =
  // 1, the second moves into place 1 and is kept, and the third is zeroed at n = 2.
  for (int32_t n = 1;;) {
    JointRecord joint{};
    if (GetSubrecord(fitting, kKindJoint, n, &joint) != 0) break;
    if (joint.type == kJointKindKept) {
      ++n;
      continue;
    }
    Index* group = nullptr;
    if (joint.bziidx != 0 && CopyEntityGroup(joint.bziidx, &group) == 0) LinkEntityChain(&joints, group);
    if (joint.type == kJointKindDropped || joint.type == kJointKindConnection) {
      // Stepping on after a failed delete keeps the loop from meeting the same record forever.
      if (DeleteSubrecord(fitting, kKindJoint, n) != 0) ++n;
    } else {
      joint.bziidx = 0;
      // In place over the block just read: cannot fail.
      (void)ReplaceSubrecord(fitting, kKindJoint, n, &joint);
      ++n;
    }
  }
  ClearConnectionDetails(fitting);
  if (joints != nullptr) LinkEntityChain(chain, joints);

  // Duct groups.
  Index* ducts = nullptr;
  // Duct records are zeroed but never deleted, so a count taken once stays right.
  const int32_t ductCount = CountSubrecords(fitting, kKindDuct);
  for (int32_t n = 1; n <= ductCount; ++n) {
    DuctRecord duct{};
    if (GetSubrecord(fitting, kKindDuct, n, &duct) != 0 || duct.bziidx == 0) continue;
    Index* group = nullptr;
    if (CopyEntityGroup(duct.bziidx, &group) == 0) LinkEntityChain(&ducts, group);
    duct.bziidx = 0;
    (void)ReplaceSubrecord(fitting, kKindDuct, n, &duct);  // in place, as above
  }
  ClearConnectionDetails(fitting);
  if (ducts != nullptr) LinkEntityChain(chain, ducts);

  // Linked groups: section symbols first, then the rest of each group.
  EntityId fittingId = 0;
  // The section symbols need the fitting's id for their link back. Without one the linked groups
  // stay uncollected, while joints and ducts are already in *chain.
  if (GetEntityId(fitting, &fittingId) != 0) return 0;
  Index* linked = nullptr;
  EntityId groupId = 0;
  // The first record is read and then deleted on every turn, so the loop ends when none is left. A
  // failed delete has to break out, or the same group would be copied again and again.
  while (GetSubrecord(fitting, kKindBziidx, 1, &groupId) == 0) {
    Index* group = nullptr;
    if (groupId != 0 && CopyEntityGroup(groupId, &group) == 0) {
      Index* symbols = nullptr;
      // The symbols are taken out of `group`, which may be null afterwards; hence the two separate
      // links below.
      ExtractEntitiesByKind(kClassSectionSymbol, &group, &symbols);
      // Out of memory the symbol goes without its link back to the fitting;
      // it is still collected with its group, so nothing is lost or leaked.
      if (symbols != nullptr) (void)AddSubrecords(symbols, kKindIno, {&fittingId});
      if (symbols != nullptr) LinkEntityChain(&linked, symbols);
      if (group != nullptr) LinkEntityChain(&linked, group);
    }
    if (DeleteSubrecord(fitting, kKindBziidx, 1) != 0) break;
  }
  if (linked != nullptr) LinkEntityChain(chain, linked);
  return 0;
}

// Grows both chains along the runs passing through the joints in *nodes. Each fetched route brings
// its end nodes, which are examined in turn, so a run is followed from joint to joint. A failed
// fetch does not stop the rest; the last failing status is returned.
int CollectJointLinkedParts(Index** routes, Index** nodes) {
  if (routes == nullptr || nodes == nullptr) return 0;
  int result = 0;
  // Oldest to newest; nodes added at the front are reached in turn.
  for (Index* node = GetChainTail(*nodes); node != nullptr; node = node->prev) {
    JointRecord joint{};
    if (GetSubrecord(node, kKindJoint, 1, &joint) != 0) continue;
    const std::vector<MkanRecord> connections = Connections(node);
    const bool bend = IsBendJoint(joint);
    if (!bend) {
      // A joint other than a bend is followed only if a route already collected connects to it
      // with flag 0. Bends need no such test.
      bool passes = false;
      for (const MkanRecord& record : connections) {
        int32_t flag = -1;
        if (FindEntityInChain(*routes, record.kanidx) != nullptr && JointFlagOf(node, record.kanidx, &flag) == 0 &&
            flag == 0) {
          passes = true;
          break;
        }
      }
      if (!passes) continue;
    }
    for (const MkanRecord& record : connections) {
      // Skipping routes already collected is also what ends the growth on a closed ring.
      if (record.kanidx == 0 || FindEntityInChain(*routes, record.kanidx) != nullptr) continue;
      if (!bend) {
        int32_t flag = -1;
        if (JointFlagOf(node, record.kanidx, &flag) != 0 || flag != 0) continue;
      }
      const int status = FetchRouteWithNodes(record.kanidx, routes, nodes);
      if (status != 0) result = status;
    }
  }
  return result;
}

// ---- Geometry ------------------------------------------------------------------------------------

int CountCoaxialRectangles(Index* chain, Index* target) {
  struct Solid {
    Index* entity;
    SRectangle rect;
  };
  std::vector<Solid> solids;
  for (Index* e = chain; e != nullptr; e = e->next) {
    Solid solid{e, {}};
    if (GetSubrecord(e, kKindSrectangle, 1, &solid.rect) != 0) continue;
    // An entity that carries a `real` record does not take part in the ranking.
    if (CountSubrecords(e, kKindReal) > 0) continue;
    solids.push_back(solid);
  }
  for (const Solid& r : solids) {
    // The rank is 1 plus the number of solids lying ahead along this one's `z`. With `z` = (0, 0,
    // 1) and origins at heights 0, 5 and 9 on one axis, the ranks are 3, 2 and 1, so the farthest
    // solid comes first.
    int32_t rank = 1;
    for (const Solid& s : solids) {
      if (s.entity == r.entity) continue;
      bool differs = false;
      for (int i = 0; i < 3; ++i) differs = differs || std::fabs(r.rect.o[i] - s.rect.o[i]) > kCoaxialTolerance;
      // Origins this close give no usable direction, so such a solid does not raise the rank.
      if (!differs) continue;
      Point3d towards{};
      if (GetUnitVector(ToPoint(r.rect.o), ToPoint(s.rect.o), &towards) != 0) continue;
      const double d[3] = {towards.x, towards.y, towards.z};
      bool along = true;
      // The sense counts too: a solid behind gives the opposite direction, which fails here, so
      // only those ahead are counted. This needs `z` to be a unit vector.
      for (int i = 0; i < 3; ++i) along = along && std::fabs(d[i] - r.rect.z[i]) <= kCoaxialTolerance;
      if (along) ++rank;
    }
    EntityId id = 0;
    DbStatus status = GetEntityId(r.entity, &id);
    // The rank is the position of the `bziidx` record written in the target.
    if (status == 0) status = ReplaceSubrecord(target, kKindBziidx, rank, &id);
    if (status != 0) return static_cast<int>(status);
  }
  return 0;
}

// Classifies the segment and computes no cut points: 0 with both ends inside, 1 with only `a`
// inside, 2 with only `b` inside, and otherwise a code for the faces the ends lie beyond.
int ClipSegmentToBox(const Point3d& a, const Point3d& b, const Point3d& corner1, const Point3d& corner2) {
  const int ca = PointBoxOutcode(a, corner1, corner2);
  const int cb = PointBoxOutcode(b, corner1, corner2);
  if (ca == 0 && cb == 0) return 0;
  if (ca == 0) return 1;
  if (cb == 0) return 2;
  static constexpr int kFaces[] = {1, 2, 4, 8, 16, 32};
  for (int i = 0; i < 6; ++i) {
    // Only an `a` beyond a single face matches. With outcode 5 it matches none and the result is
    // kClipSegmentCorner whatever `b` is, so exchanging the ends can change the result.
    if (ca != kFaces[i]) continue;
    // Neighbours in the table form pairs: 1 and 2, 4 and 8, 16 and 32. For `ca` = 8, i is 3 and
    // the opposite is 4; if `cb` is 4 the result is 3 + 3 / 2 = 4, the same as for the reverse
    // direction.
    const int opposite = (i % 2 == 0) ? kFaces[i + 1] : kFaces[i - 1];
    if (cb == opposite) return 3 + i / 2;
    return kClipSegmentFaceBase + 1 + i;
  }
  return kClipSegmentCorner;
}

// ---- Runs and their lengths ----------------------------------------------------------------------

int GetConnectionJointFlag(const Index* route, const Index* node, int32_t* flag) {
  if (route == nullptr || node == nullptr || flag == nullptr) return kRouteLinkNoConnection;
  return JointFlagOf(node, EntityIdOf(*route), flag);
}

// Takes the first connected route other than the current one, in stored order; with `any` 0 its
// joint flag must also be 0. *next is the entity in the chain or in the drawing, not a copy, so
// the caller must not free it. It is null on every failure, which lets callers test the pointer
// alone.
int FindNextRunRoute(const Index* route, const Index* node, Index* chain, int any, Index** next) {
  *next = nullptr;
  if (route == nullptr || node == nullptr) return kRouteLinkNoNextRoute;
  const EntityId routeId = EntityIdOf(*route);
  for (const MkanRecord& record : Connections(node)) {
    if (record.kanidx == 0 || record.kanidx == routeId) continue;
    Index* other = nullptr;
    if (FindLinked(chain, record.kanidx, &other) != 0) continue;
    if (any == 0) {
      int32_t flag = -1;
      if (JointFlagOf(node, record.kanidx, &flag) != 0 || flag != 0) continue;
    }
    *next = other;
    return 0;
  }
  return kRouteLinkNoNextRoute;
}

// Gives the arc length of a bend and the length it takes off each leg, measured from the corner.
// Exactly two connected routes are required, and both outputs are untouched on failure. For radius
// 100 and an angle of 90 degrees the arc is 157.08 and the tangent 100 / tan 45 = 100.
int GetBendArcMetrics(const Index* node, Index* chain, double* arc, double* tangent) {
  JointRecord joint{};
  const DbStatus read = GetSubrecord(node, kKindJoint, 1, &joint);
  if (read != 0) return static_cast<int>(read);
  if (!IsBendJoint(joint)) return kRouteLinkNotABend;

  Point3d ends[2][2] = {};
  int routes = 0;
  for (const MkanRecord& record : Connections(node)) {
    Index* route = nullptr;
    const DbStatus found = FindLinked(chain, record.kanidx, &route);
    if (found != 0) return static_cast<int>(found);
    if (routes >= 2) return kRouteLinkNotABend;
    const DbStatus status = RouteEndsTowards(route, node, &ends[routes][0], &ends[routes][1]);
    if (status != 0) return static_cast<int>(status);
    ++routes;
  }
  if (routes < 2) return kRouteLinkBendTooFewRoutes;

  double angle = 0.0;
  const int status = GetAngleBetweenLines(ends[0][0], ends[0][1], ends[1][0], ends[1][1], &angle);
  if (status != 0) return status;
  const double halfTan = std::tan(DegToRad(angle / 2.0));
  // Guards the division below; legs folded onto each other have no tangent length.
  if (halfTan == 0.0) return kRouteLinkNotABend;
  *arc = joint.r * 2.0 * kPi * (180.0 - angle) / 360.0;
  *tangent = joint.r / halfTan;
  return 0;
}

// Follows a run from its free end to the last route and node and adds up its length. *kind is 1
// when the run continues at exactly one end, -1 when it continues at both and 0 when at neither;
// the last two measure nothing. *kind is set before the walk, so check the status before using the
// outputs.
int GetLabelTargetParts(Index* route, Index* chain, Index** lastRoute, Index** lastNode, double* length, int* kind) {
  *lastRoute = nullptr;
  *lastNode = nullptr;
  *length = 0.0;
  *kind = 0;
  if (route == nullptr) return 0;

  BidxRecord bidx{};
  DbStatus status = GetSubrecord(route, kKindBidx, 1, &bidx);
  if (status != 0) return static_cast<int>(status);
  const EntityId n1 = bidx.ino[2];
  const EntityId n2 = bidx.ino[3];
  Index* a = nullptr;
  Index* b = nullptr;
  status = FindLinked(chain, n1, &a);
  if (status == 0) status = FindLinked(chain, n2, &b);
  if (status != 0) return static_cast<int>(status);

  // A bend continues the run by itself. Any other joint needs flag 0 for this route and a second
  // connection.
  auto continues = [route](const Index* x) {
    JointRecord joint{};
    if (GetSubrecord(x, kKindJoint, 1, &joint) != 0) return false;
    if (IsBendJoint(joint)) return true;
    int32_t flag = -1;
    return GetConnectionJointFlag(route, x, &flag) == 0 && flag == 0 && ConnectionCount(x) > 1;
  };
  const bool aContinues = continues(a);
  const bool bContinues = continues(b);
  if (aContinues && bContinues) {
    *kind = -1;
    return 0;
  }
  if (!aContinues && !bContinues) return 0;
  *kind = 1;

  // The walk starts at the end that does not continue, so its first step leads to the one that
  // does.
  EntityId cameFrom = bContinues ? n1 : n2;
  // From here on lookups use the whole chain the route is linked in, not the `chain` argument.
  Index* head = route;
  while (head->prev != nullptr) head = head->prev;

  // Routes already walked: a ring of bends ends the walk where it closes.
  std::unordered_set<EntityId> walked;
  Index* current = route;
  Index* reached = nullptr;
  double total = 0.0;
  double previousTangent = 0.0;
  for (;;) {
    walked.insert(EntityIdOf(*current));
    PLine line{};
    status = GetSubrecord(current, kKindPline, 1, &line);
    if (status == 0) status = GetSubrecord(current, kKindBidx, 1, &bidx);
    if (status != 0) return static_cast<int>(status);
    // Route lines reach to the corner of a bend, so its tangent comes off both legs: off the
    // earlier one where the arc is added, off the later one here. Legs of 1000 and 500 with arc
    // 157.08 and tangent 100 give 1057.08, then 1457.08.
    total += Distance3D(line.s, line.e) - previousTangent;

    const EntityId nodeId = bidx.ino[2] == cameFrom ? bidx.ino[3] : bidx.ino[2];
    Index* node = nullptr;
    status = FindLinked(head, nodeId, &node);
    if (status != 0) return static_cast<int>(status);
    reached = node;

    Index* next = nullptr;
    double arc = 0.0;
    double tangent = 0.0;
    // A bend whose metrics cannot be had is treated like any other joint in the branch below.
    if (GetBendArcMetrics(node, head, &arc, &tangent) == 0) {
      total += arc - tangent;
      previousTangent = tangent;
      FindNextRunRoute(current, node, head, 1, &next);
    } else {
      int32_t flag = -1;
      // No corner was cut here, so the next route counts in full.
      previousTangent = 0.0;
      if (GetConnectionJointFlag(current, node, &flag) == 0 && flag == 0 && ConnectionCount(node) > 1) {
        FindNextRunRoute(current, node, head, 0, &next);
      }
    }
    if (next == nullptr || walked.count(EntityIdOf(*next)) != 0) break;
    cameFrom = nodeId;
    current = next;
  }
  *lastRoute = current;
  *lastNode = reached;
  *length = total;
  return 0;
}

// Adds up the centre lines of the entity's first linked group, straight pieces and arcs alike. It
// works on a copy of the group, which is freed before returning.
int SumGroupRouteLength(const Index* entity, double* length) {
  *length = 0.0;
  EntityId groupId = 0;
  DbStatus status = GetSubrecord(entity, kKindBziidx, 1, &groupId);
  if (status != 0) return static_cast<int>(status);
  Index* group = nullptr;
  status = CopyEntityGroup(groupId, &group);
  if (status != 0) return static_cast<int>(status);
  Index* lines = nullptr;
  ExtractCenterLines(&group, &lines);

  int result = 0;
  double total = 0.0;
  // The first arc that fails ends the sum; *length then holds what was added up to there, so it
  // counts only with result 0.
  for (Index* e = lines; e != nullptr && result == 0; e = e->next) {
    PLine line{};
    if (GetSubrecord(e, kKindPline, 1, &line) == 0) total += Distance3D(line.s, line.e);
    PArc arc{};
    if (GetSubrecord(e, kKindParc, 1, &arc) == 0) {
      double arcLength = 0.0;
      result = ArcLength(ToPoint(arc.o), arc.r[0], DegToRad(arc.s), DegToRad(arc.e), &arcLength);
      if (result == 0) total += arcLength;
    }
  }
  // The centre lines were taken out of the group, so the two chains are freed separately.
  FreeEntityChain(group);
  FreeEntityChain(lines);
  *length = total;
  return result;
}
