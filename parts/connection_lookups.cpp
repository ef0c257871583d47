/*
 * Follows the ids that nodes, routes and parts store about each other, and moves the entities
 * found between linked chains. A node names routes in its `mkan` and `ekan` records and a route
 * names two nodes in its `bidx` record, so a walk from node to route to far node reads one and
 * then the other. Several lookups try the caller's chain first and turn to the store after it; an
 * id of 0 stands for no entity. The joint test depends on three process-wide sets of codes, which
 * stay empty until the setters at the end fill them.
 */
#include "parts/connection_lookups.h"

#include <cmath>
#include <cstring>
#include <set>

#include "commands/naro_cmd.h"
#include "geometry/space3d.h"
#include "handover/material_classes.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "parts/part_head.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/value_records.h"

namespace {

// Serves both as the shortest route length that can take measure points and as the slack when
// testing whether a foot lies between the route's ends.
constexpr double kSamePointDistance = 0.1;
constexpr double kParallelDegrees = 0.1;
constexpr double kOppositeDegrees = 179.9;
constexpr int kFlexibleClasses = 0x6000;
constexpr int32_t kClassArc = 53;
constexpr uint16_t kVariantDuctCenterLine = 81;
constexpr uint16_t kVariantPipeCenterLine = 82;
// Result codes of CollectKanshouPartner, which also passes on nonzero statuses of the store calls.
constexpr int kPartnerOtherKind = 2;
constexpr int kPartnerNotFound = 3;

// The set is created on first use and lives as long as the process, so an entry holds for later
// callers until it is removed or the sets are reset.
std::set<int32_t>& DuctileFixedJoints() {
  static std::set<int32_t> codes;
  return codes;
}
std::set<int32_t>& DummyParts() {
  static std::set<int32_t> codes;
  return codes;
}
std::set<int32_t>& JointSummaryClasses() {
  static std::set<int32_t> classes;
  return classes;
}

void Register(std::set<int32_t>& set, int32_t value, bool holds) {
  if (holds) {
    set.insert(value);
  } else {
    set.erase(value);
  }
}

// Null gives 0, the same value as an empty link, so a null entity compares equal to a link that is
// not set.
EntityId IdOf(const Index* entity) { return entity != nullptr ? EntityIdOf(*entity) : 0; }

Point3d ToPoint(const double p[3]) { return {p[0], p[1], p[2]}; }

double Distance(const Point3d& a, const Point3d& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Counts records, not distinct routes: two records naming the same route count as two.
int CountConnections(const Index* entity) {
  if (entity == nullptr) return 0;
  return CountSubrecords(entity, kKindMkan) + CountSubrecords(entity, kKindEkan);
}

// The route ids named by the node, `mkan` first.
template <typename Visit>
void ForEachConnection(const Index* node, Visit visit) {
  for (const int32_t kind : {kKindMkan, kKindEkan}) {
    const int32_t count = CountSubrecords(node, kind);
    for (int32_t n = 1; n <= count; ++n) {
      // A record that cannot be read is skipped, but an id of 0 is still passed on, so the visitor
      // has to deal with it.
      MkanRecord record{};
      if (GetSubrecord(node, kind, n, &record) == 0) visit(record.kanidx);
    }
  }
}

// The first visible entity of the chain with the id, or null (also for id 0).
Index* FindInChain(Index* chain, EntityId id) {
  if (id == 0) return nullptr;
  return FindEntityInChain(chain, id);
}

// A copy of the live stored version of the id, or null.
Index* CopyStored(EntityId id) {
  if (id == 0) return nullptr;
  Index* copy = nullptr;
  if (CopyEntityByNumber(id, &copy) != 0) return nullptr;
  return copy;
}

// The angle between the two directions; false when either has no length.
bool SegmentAngle(const Point3d& a1, const Point3d& a2, const Point3d& b1, const Point3d& b2, double* angle) {
  return GetAngleBetweenLines(a1, a2, b1, b2, angle) == 0;
}

// Takes the group members along one link direction (0 next, 1 previous)
// starting from the entity `from`.
void TakeGroupMembers(Index** chain, const Index* from, int direction, Index** out) {
  // Group links may form a ring; the ids already met end the walk when it comes round again.
  std::set<EntityId> seen;
  const Index* current = from;
  while (current != nullptr) {
    GroupLinks links{};
    if (GetSubrecord(current, kKindGroup, 1, &links) != 0) return;
    const EntityId id = direction == 0 ? links.next : links.prev;
    if (id == 0 || !seen.insert(id).second) return;
    // A member already gathered has been (or is being) walked from there.
    if (FindInChain(*out, id) != nullptr) return;
    // The member must be in `out` before the next step, because its own group links are read from
    // there. If it was found neither in the chain nor in the store, `current` becomes null and the
    // walk ends.
    TakeEntityById(chain, id, out);
    current = FindInChain(*out, id);
  }
}

// The class-92 copy named by the first class-76 member with an `ino` of
// the stored part's group, walking the next links, then the previous ones.
int FindNodeOfPartGroup(const Index* part, Index** node) {
  *node = nullptr;
  for (const int direction : {0, 1}) {
    // Starts with the part itself, so a ring that leads back to it ends this direction. The set is
    // rebuilt for the second direction, which walks the members afresh.
    std::set<EntityId> seen{IdOf(part)};
    const Index* current = part;
    while (current != nullptr) {
      const Index* member = direction == 0 ? GetGroupNext(current) : GetGroupPrev(current);
      if (member == nullptr || !seen.insert(EntityIdOf(*member)).second) break;
      EntityId ino = 0;
      if (member->classNo == kClassDuct && GetSubrecord(member, kKindIno, 1, &ino) == 0) {
        // The first member that has an `ino` decides: a value of 0 ends the whole search, without
        // trying later members or the other direction.
        if (ino == 0) return kPartnerNotFound;
        return GetEntityOfKind(ino, kClassBranch, node);
      }
      current = member;
    }
  }
  return kPartnerNotFound;
}

}  // namespace

// ---- Nodes and routes -----------------------------------------------------------------------------

EntityId GetFirstConnection(const Index* node) {
  // An `ekan` record is consulted only when the first `mkan` cannot be read; a readable `mkan`
  // holding 0 gives 0.
  if (node == nullptr) return 0;
  MkanRecord record{};
  if (GetSubrecord(node, kKindMkan, 1, &record) == 0) return record.kanidx;
  if (GetSubrecord(node, kKindEkan, 1, &record) == 0) return record.kanidx;
  return 0;
}

Index* FindFirstConnectedRoute(const Index* node, Index* chain) { return FindInChain(chain, GetFirstConnection(node)); }

// The result is 0 even when no route is found, so callers have to look at *out.
int GetConnectionOf(Index** out, const Index* node, Index* chain) {
  if (out != nullptr) *out = FindFirstConnectedRoute(node, chain);
  return 0;
}

bool HasOneConnection(const Index* entity) { return CountConnections(entity) == 1; }
bool HasTwoConnections(const Index* entity) { return CountConnections(entity) == 2; }

bool IsOwnerEntity(const Index* entity, EntityId id) { return entity != nullptr && EntityIdOf(*entity) == id; }

// Gives the end of the route that is not the node. With ino[2] = 7 and ino[3] = 9, node 7 gives 9
// and node 9 gives 7; a node that is neither end also gives 7.
EntityId GetLinkedEntity(const Index* route, const Index* node) {
  BidxRecord bidx{};
  if (route == nullptr || GetSubrecord(route, kKindBidx, 1, &bidx) != 0) return 0;
  return bidx.ino[2] == IdOf(node) ? bidx.ino[3] : bidx.ino[2];
}

bool IsSameLinkedEntity(const Index* node, const Index* route) {
  BidxRecord bidx{};
  // A route without the record is treated as having 0 at this end, which matches a null node only.
  if (route == nullptr || GetSubrecord(route, kKindBidx, 1, &bidx) != 0) bidx.ino[2] = 0;
  return bidx.ino[2] == IdOf(node);
}

Index* FindLinkedEntityInList(const Index* route, const Index* node, Index** chain) {
  const EntityId id = GetLinkedEntity(route, node);
  if (id == 0 || chain == nullptr) return nullptr;
  if (Index* found = FindInChain(*chain, id); found != nullptr) return found;
  Index* copy = nullptr;
  if (GetEntityOfKind(id, kClassBranch, &copy) != 0 || copy == nullptr) return nullptr;
  // Linking the fetched node into the caller's chain lets the next search for this id find it
  // there, and leaves it to be released with that chain.
  LinkEntityChain(chain, copy);
  return copy;
}

// Steps over a node with exactly two connections to the route on its other side and that route's
// far node. Both are looked up in the given chains and not fetched from the store. The outputs are
// set only once both are found, so a result of 1 leaves them null.
int FindConnectionPair(const Index* node, const Index* route, Index* nodeChain, Index* routeChain, Index** outNode,
                       Index** outRoute) {
  if (outNode != nullptr) *outNode = nullptr;
  if (outRoute != nullptr) *outRoute = nullptr;
  if (!HasTwoConnections(node)) return 1;
  const EntityId self = IdOf(route);
  EntityId other = 0;
  MkanRecord record{};
  // With `mkan` 20 and `ekan` 21, coming from route 21 takes 20 here, while coming from route 20
  // falls to the `ekan` loop and takes 21.
  if (GetSubrecord(node, kKindMkan, 1, &record) == 0 && record.kanidx != self) {
    other = record.kanidx;
  } else {
    const int32_t count = CountSubrecords(node, kKindEkan);
    for (int32_t n = 1; n <= count && other == 0; ++n) {
      if (GetSubrecord(node, kKindEkan, n, &record) == 0 && record.kanidx != self) other = record.kanidx;
    }
  }
  Index* otherRoute = FindInChain(routeChain, other);
  if (otherRoute == nullptr) return 1;
  Index* farNode = FindInChain(nodeChain, GetLinkedEntity(otherRoute, node));
  if (farNode == nullptr) return 1;
  if (outRoute != nullptr) *outRoute = otherRoute;
  if (outNode != nullptr) *outNode = farNode;
  return 0;
}

// ---- Taking parts out of chains ---------------------------------------------------------------------

int TakeEntityById(Index** chain, EntityId id, Index** out) {
  // Moves the entity when the chain has it, else adds a stored copy; 0 is returned even if neither
  // exists. It does not look whether `out` already holds the id, so callers check that first to
  // avoid a second entry.
  if (out == nullptr || id == 0) return 0;
  Index* entity = chain != nullptr ? FindInChain(*chain, id) : nullptr;
  if (entity != nullptr) {
    // An entity has one set of chain links, so it must leave its old chain before it joins `out`.
    UnlinkEntity(chain, entity);
  } else {
    entity = CopyStored(id);
  }
  if (entity != nullptr) LinkEntityChain(out, entity);
  return 0;
}

int CollectConnectedParts(Index** chain, EntityId id, Index** out) {
  if (out == nullptr || id == 0) return 0;
  // A part gathered before brought its group with it.
  if (FindInChain(*out, id) != nullptr) return 0;
  TakeEntityById(chain, id, out);
  // The part is looked up again because taking it reports no failure; its group links are the
  // starting point for both directions.
  const Index* first = FindInChain(*out, id);
  if (first == nullptr) return 0;
  TakeGroupMembers(chain, first, 0, out);
  TakeGroupMembers(chain, first, 1, out);
  return 0;
}

// Gathers the parts named by joint, duct and `bziidx` records together with their groups. A part
// named by several of these records is taken once, and ids of 0 are passed over by
// CollectConnectedParts.
int CollectFittingParts(const Index* entity, Index** chain, Index** out) {
  if (entity == nullptr) return 0;
  const int32_t joints = CountSubrecords(entity, kKindJoint);
  for (int32_t n = 1; n <= joints; ++n) {
    JointRecord joint{};
    if (GetSubrecord(entity, kKindJoint, n, &joint) == 0) CollectConnectedParts(chain, joint.bziidx, out);
  }
  const int32_t ducts = CountSubrecords(entity, kKindDuct);
  for (int32_t n = 1; n <= ducts; ++n) {
    DuctRecord duct{};
    if (GetSubrecord(entity, kKindDuct, n, &duct) == 0) CollectConnectedParts(chain, duct.bziidx, out);
  }
  const int32_t parts = CountSubrecords(entity, kKindBziidx);
  for (int32_t n = 1; n <= parts; ++n) {
    EntityId id = 0;
    if (GetSubrecord(entity, kKindBziidx, n, &id) == 0) CollectConnectedParts(chain, id, out);
  }
  return 0;
}

void StripFittingData(Index* entity) {
  if (entity == nullptr) return;
  for (const int32_t kind : {kKindDuct, kKindLoc2, kKindJoint, kKindKsizehi, kKindBuzaiindex, kKindMeasurepnt}) {
    DeleteSubrecordsOfKind(entity, kind);
  }
  // Keeps the first point. Record 2 is deleted repeatedly because the later ones move down; a
  // failed deletion has to leave the loop, since the count would no longer fall.
  while (CountSubrecords(entity, kKindPpoint) > 1) {
    if (DeleteSubrecord(entity, kKindPpoint, 2) != 0) break;
  }
}

// ---- Centre lines and measure points -------------------------------------------------------------------

bool IsCenterLineEntity(const Index* entity) {
  if (entity == nullptr) return false;
  // These two variants decide by themselves; the style and class tests below apply to other
  // variants.
  if (entity->variant == kVariantDuctCenterLine || entity->variant == kVariantPipeCenterLine) return true;
  StyleRecord style{};
  if (GetSubrecord(entity, kKindStyle, 1, &style) != 0) style.style = 0;
  if (style.style != static_cast<uint32_t>(MakeStyleCode(3, "dotdashed"))) return false;
  // A line in this style that carries a `jsize` record is not taken for a centre line, whereas an
  // arc is accepted without that test.
  if (entity->classNo == kClassLine) return CountSubrecords(entity, kKindJsize) == 0;
  return entity->classNo == kClassArc;
}

int ExtractCenterLines(Index** chain, Index** out) {
  if (chain == nullptr || out == nullptr) return 0;
  int moved = 0;
  Index* e = *chain;
  while (e != nullptr) {
    // Read before the move, because linking the entity into the other chain changes its `next`.
    Index* next = e->next;
    if (IsCenterLineEntity(e)) {
      UnlinkEntity(chain, e);
      LinkEntityChain(out, e);
      ++moved;
    }
    e = next;
  }
  return moved;
}

// Moves measure points from the entity to the route when their foot on the route's line falls
// between its ends. The record is copied as it stands; the computed foot is not stored.
int AddRouteProjection(Index* entity, Index* route) {
  if (entity == nullptr || route == nullptr) return 0;
  PLine line{};
  // A route with two or more lines is measured by its second one.
  const int32_t which = CountSubrecords(route, kKindPline) >= 2 ? 2 : 1;
  if (GetSubrecord(route, kKindPline, which, &line) != 0) return 0;
  const Point3d start = ToPoint(line.s);
  const Point3d end = ToPoint(line.e);
  const double length = Distance(start, end);
  if (length < kSamePointDistance) return 0;

  int32_t n = 1;
  MeasurePntRecord mark{};
  while (GetSubrecord(entity, kKindMeasurepnt, n, &mark) == 0) {
    Point3d foot{};
    double distance = 0.0;
    // The distances from the foot to both ends add up to the length only between the ends. For a
    // length of 10, a foot at 3 gives 3 + 7 = 10 and passes; one at 12 gives 12 + 2 = 14 and
    // fails. A foot just beyond an end still passes while the overshoot is under 0.05, as it
    // counts twice.
    const bool onSegment = ProjectPointOnLine3D(start, end, ToPoint(mark.p), &foot, &distance) == 0 &&
                           std::fabs(length - (Distance(start, foot) + Distance(end, foot))) < kSamePointDistance;
    if (!onSegment) {
      ++n;
      continue;
    }
    // Adding comes before deleting, so a failed add leaves the point on the entity. After the
    // deletion the next record takes number n, which is why n advances only for points that stay.
    if (const DbStatus status = AddSubrecords(route, kKindMeasurepnt, {&mark}); status != 0) return status;
    if (const DbStatus status = DeleteSubrecord(entity, kKindMeasurepnt, n); status != 0) return status;
  }
  return 0;
}

// ---- Geometry and material predicates ------------------------------------------------------------------

bool IsParallelOrAntiParallel(const Point3d& a1, const Point3d& a2, const Point3d& b1, const Point3d& b2) {
  double angle = 0.0;
  // A segment without length has no direction and counts as parallel to anything.
  if (!SegmentAngle(a1, a2, b1, b2, &angle)) return true;
  return angle < kParallelDegrees || angle > kOppositeDegrees;
}

// Looks for a route that fails the mask, so a null node, a node without connections, ids of 0 and
// routes that cannot be found do not make the answer false.
bool AllRoutesHaveMaterialClass(const Index* node, Index* routeChain, int mask) {
  if (node == nullptr) return true;
  bool all = true;
  ForEachConnection(node, [&](EntityId id) {
    // The visitor cannot stop the iteration, so after the first failure the remaining ids are
    // skipped here.
    if (!all || id == 0) return;
    const Index* route = FindInChain(routeChain, id);
    if (route == nullptr) {
      Index* stored = nullptr;
      if (FindEntityByNumber(id, &stored) != 0) stored = nullptr;
      route = stored;
    }
    if (route == nullptr) return;
    JktypeRecord jktype{};
    const int32_t material =
        GetSubrecord(route, kKindJktype, 1, &jktype) == 0 ? jktype.dat[jktype_field::kMaterial] : -1;
    // One common bit is enough: with the mask 0x6000, a class value of 0x2000 or 0x4000 passes. A
    // route without the type record is checked with material -1.
    if ((CheckMaterial(material, 3) & mask) == 0) all = false;
  });
  return all;
}

bool AllRoutesFlexible(const Index* node, Index* routeChain) {
  return AllRoutesHaveMaterialClass(node, routeChain, kFlexibleClasses);
}

// The order of the tests matters: a code registered both as a ductile fixed joint and as a dummy
// part gives 0. An entity without a joint record gives 1, a part whose head cannot be read gives
// 0.
int IsInsulatedJoint(const Index* entity) {
  JointRecord joint{};
  if (entity == nullptr || GetSubrecord(entity, kKindJoint, 1, &joint) != 0) return 1;
  // The part code is the joint's second word, its second value the sixth.
  int32_t words[6] = {};
  // Copies the first 24 bytes of the record, which must therefore be at least that long.
  std::memcpy(words, &joint, sizeof words);
  const int32_t partCode = words[1];
  const int32_t value = words[5];
  if (IsBuzai_Haikan_Teijayku_Dakutairu(partCode, value)) return 0;
  if (IsDamyBuzai(partCode, value)) return 1;
  int32_t classValue = 0;
  if (GetPartHead(partCode, nullptr, nullptr, &classValue, nullptr) != 0) return 0;
  return IsSyuukeiKubunNo_Joint(classValue) ? 1 : 0;
}

// ---- The interference check's partner ---------------------------------------------------------------

int CollectKanshouPartner(const ArgUnit& unit, Index** out, int flag) {
  if (out == nullptr) return kPartnerNotFound;
  const EntityId unitId = unit.GetEntityRecord();
  Index* result = nullptr;
  switch (unit.GetEntityKind()) {
    case kClassBranch:
      if (GetEntityOfKind(unitId, kClassBranch, &result) != 0 || result == nullptr) return kPartnerNotFound;
      break;
    case kClassDuct: {
      Index* part = nullptr;
      if (FindEntityByNumber(unitId, &part) != 0 || part == nullptr) return kPartnerNotFound;
      EntityId ino = 0;
      // A part with its own `ino` leads to a route; one without it leads to the node found through
      // its group.
      if (GetSubrecord(part, kKindIno, 1, &ino) == 0) {
        if (const DbStatus status = GetEntityOfKind(ino, kClassRoute, &result); status != 0) return status;
      } else if (const int status = FindNodeOfPartGroup(part, &result); status != 0) {
        return status;
      }
      if (result == nullptr) return kPartnerNotFound;
      break;
    }
    default:
      return kPartnerOtherKind;
  }
  // With flag 0 the result replaces what *out held. Otherwise it joins the chain there, and a
  // result whose id the chain already has is freed, so the caller receives no duplicate.
  if (flag == 0) {
    *out = result;
    return 0;
  }
  if (FindInChain(*out, EntityIdOf(*result)) != nullptr) {
    FreeEntity(result);
  } else {
    LinkEntityChain(out, result);
  }
  return 0;
}

// ---- Part code predicates ----------------------------------------------------------------------------

bool IsBuzai_Haikan_Teijayku_Dakutairu(int32_t partCode, int32_t /*value*/) {
  return DuctileFixedJoints().count(partCode) != 0;
}
bool IsDamyBuzai(int32_t partCode, int32_t /*value*/) { return DummyParts().count(partCode) != 0; }
bool IsSyuukeiKubunNo_Joint(int32_t classValue) { return JointSummaryClasses().count(classValue) != 0; }
// Passing false for `holds` withdraws a code; repeating either call changes nothing further.
void SetDuctileFixedJointPart(int32_t partCode, bool holds) { Register(DuctileFixedJoints(), partCode, holds); }
void SetDummyPart(int32_t partCode, bool holds) { Register(DummyParts(), partCode, holds); }
void SetJointSummaryClass(int32_t classValue, bool holds) { Register(JointSummaryClasses(), classValue, holds); }
// With the sets empty, IsInsulatedJoint gives 0 for an entity whose joint record can be read,
// whatever its part code.
void ResetJointPartPredicates() {
  DuctileFixedJoints().clear();
  DummyParts().clear();
  JointSummaryClasses().clear();
}
