// Hand-over of the converted fittings and routes to the solid builders.
//
// A fitting goes through the fitting framework of solids/common: its work
// record is loaded, its routes collected, checked and measured
// (PrepareFittingWorkRecord), the builder of its duct kind runs
// (RunFittingBuilder), the chain is finished (ApplyInsulation), the record
// written back (StoreFittingRecord) and the duct bodies linked to the
// fitting; a fitting the duct builders refuse goes to the pipe joint
// builder. Routes are walked in the order they were added, with progress
// and ESC: the branch nodes at a route's ends get their connection joints,
// the route is cut where it changes size or is longer than its standard
// length (a joint at each cut), and then the route's run is built.
#include <string>

#include "convert/duct_junctions.h"
#include "convert/open_vamo2d.h"
#include "convert/route_builder.h"
#include "convert/route_edits.h"
#include "convert_arch_elec/entity_kind.h"
#include "document/database.h"
#include "handover/core_tables.h"
#include "parts/connection_lookups.h"
#include "parts/entity_helpers.h"
#include "parts/field_accessors.h"
#include "parts/material_classes.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "solids/common/finish_chain.h"
#include "solids/common/fitting_record.h"
#include "solids/fittings/branch_type.h"
#include "solids/fittings/hopper.h"
#include "solids/joints/branch_node.h"
#include "solids/joints/pipe_joint.h"
#include "solids/routes/flexible_run.h"
#include "solids/routes/route_dispatch.h"
#include "solids/routes/route_gathering.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/search.h"
#include "store/store.h"

namespace {

// The hopper grows along its routes by its builder; the fitting moves by
// half of that growth.
constexpr int32_t kSolidHandoverKindHopper = 3;
// Pen group of the single-line symbols.
constexpr int32_t kSingleLinePenGroup = 800;
// Branch fittings on a straight run (duct kind 2) whose sub types are
// collars of round branches.
constexpr int32_t kKindBranchTakeoff = 2;
constexpr int32_t kSubTypeFitInCollar = 517;
constexpr int32_t kSubTypeInsertCollar = 518;

// The route of the fitting's n-th link of that kind, found in the chain
// only; null when the link or the route is missing.
Index* LinkedRouteInChain(Index* fitting, int32_t kind, int32_t n, Index* routes) {
  MkanRecord link{};
  if (GetSubrecord(fitting, kind, n, &link) != 0 || link.kanidx == 0) return nullptr;
  return FindEntityInChain(routes, link.kanidx);
}

// The hopper's builder may lengthen it (hopper_param::kLength); the
// fitting is moved along the routes it shortens by half the growth,
// together with its solids.
int ShortenHopperRoutes(Index* fitting, double storedLength, const FittingWorkRecord& work, Index* routes,
                        Index* built) {
  Index* main = LinkedRouteInChain(fitting, kKindMkan, 1, routes);
  Index* first = LinkedRouteInChain(fitting, kKindEkan, 1, routes);
  Index* second = LinkedRouteInChain(fitting, kKindEkan, 2, routes);
  Index* along = main;   // the fitting moves along this one
  Index* other = first;  // and the end of this one moves with it
  if (main == nullptr && second != nullptr) {
    along = first;
    other = second;
  }
  if (along == nullptr && other == nullptr) return 0;
  const double distance = (work.param[hopper_param::kLength] - storedLength) * 0.5;
  const int status = ShiftFittingAlongRoutes(distance, fitting, other, along, built);
  // 1: a route would turn inside out; the fitting then stays where it is.
  return status == 1 ? 0 : status;
}

// A route is cut at most once per call of ConvertBranchNode, and each cut
// leaves a shorter route; this many cuts of one route mean the cutting
// does not come to an end (a damaged drawing), and the route is built as
// it stands.
constexpr int kMostCutsPerRoute = 100000;

// Every duct body of the chain names the fitting it was built for.
int LinkDuctBodies(Index* chain, uint64_t fittingId) {
  for (Index* e = chain; e != nullptr; e = e->next) {
    int32_t classNo = 0;
    if (GetEntityClass(e, &classNo) != 0 || classNo != kClassDuct) continue;
    const DbStatus status = AddSubrecords(e, kKindIno, {&fittingId});
    if (status != 0) return status;
  }
  return 0;
}

// The pipe joint at the node, its chain only when the joint was built
// whole: a joint whose record could not be written back hands its chain
// over as built, and that one is freed here.
int BuildJointChain(Index* node, Index** routes, Index** out) {
  if (out == nullptr) return kFittingBadArgument;
  *out = nullptr;
  if (node == nullptr || routes == nullptr) return kFittingBadArgument;
  const int status = BuildPipeJoint(node, routes, out);
  if (status != 0) {
    FreeEntityChain(*out);
    *out = nullptr;
  }
  return status;
}

// Per route before its solids: ConvertBranchNode inserts the connection
// joints at its ends and cuts it at a size change or at its standard
// length, one cut per call, handing back the new node and the new piece;
// the joint at the new node is built at once and the call repeated until
// no piece comes back.
void ConvertRouteNodes(Index* route, Index** routes, Index** fittings, Index** out) {
  for (int cuts = 0; cuts < kMostCutsPerRoute; ++cuts) {
    Index* newNode = nullptr;
    Index* newRoute = nullptr;
    // A failing step leaves the route as far as it came; it is built as it
    // stands.
    ConvertBranchNode(route, fittings, out, &newNode, &newRoute);
    if (newRoute == nullptr) {
      // A node without its piece of route joins no chain of ours.
      FreeEntityChain(newNode);
      return;
    }
    // Both go in front: the route walk, which runs from the tail towards
    // the head, reaches the new piece after this route, and the piece's
    // nodes are found in the fitting chain.
    LinkEntityChain(routes, newRoute);
    if (newNode == nullptr) continue;
    LinkEntityChain(fittings, newNode);
    Index* joint = nullptr;
    if (BuildJointChain(newNode, routes, &joint) != 0 || joint == nullptr) continue;
    if (!StampEntityKindOnSolids(newNode, joint)) {
      FreeEntityChain(joint);
      continue;
    }
    LinkEntityChain(out, joint);
  }
}

}  // namespace

int RouteBuilder::ConvertFittingSolids(Index* fitting, Index** routes, Index** out) {
  if (out == nullptr) return kFittingBadArgument;
  *out = nullptr;
  if (fitting == nullptr || routes == nullptr) return kFittingBadArgument;

  // A fitting refused before its builder runs (no routes to build between,
  // only flexible routes) loses its duct records; one whose builder fails
  // keeps them, so that the stored fitting survives and can be built again.
  bool dropDuct = true;
  const auto fail = [&](int status) {
    FreeEntityChain(*out);
    *out = nullptr;
    if (dropDuct) DeleteSubrecordsOfKind(fitting, kKindDuct);
    return status;
  };

  // Positions of an earlier build are made again by the builder.
  DeleteSubrecordsOfKind(fitting, kKindLoc2);
  // The branch settings may settle another duct type for a branch fitting.
  if (const int st = SelectBranchDuctType(0, fitting, *routes); st != 0) return fail(st);

  DuctRecord duct{};
  JktypeRecord jktype{};
  if (const DbStatus st = GetSubrecord(fitting, kKindDuct, 1, &duct); st != 0) return fail(st);
  if (const DbStatus st = GetSubrecord(fitting, kKindJktype, 1, &jktype); st != 0) return fail(st);
  // A fitting that names no route at all is refused by the route check
  // below, not as a fitting of flexible routes.
  const bool namesRoutes = CountSubrecords(fitting, kKindMkan) > 0 || CountSubrecords(fitting, kKindEkan) > 0;
  if (namesRoutes && AllRoutesFlexible(fitting, *routes) && !IsDuctBuzaiType_Kind_Box(duct.type)) {
    return fail(kFittingAllRoutesFlexible);
  }
  // A round-duct part takes only the duct types round ducts allow. The
  // family's list of them is not shipped: until one is registered no type
  // is refused.
  if (IsBuzai_Duct_Maru(jktype.dat[jktype_field::kPartCode]) && HasDuctBuzaiTypeMaruductOkGroup() &&
      !IsDuctBuzaiType_Kind_MaruductOkBuzaiGroup(duct.type)) {
    return fail(kFittingRoundPartNotAllowed);
  }

  if (const int st = ShiftHalfLengthFitting(fitting, routes); st != 0) return fail(st);
  // The shift may have rewritten the duct record (value 9); value 1 as
  // stored now is what the hopper's growth is measured against.
  if (const DbStatus st = GetSubrecord(fitting, kKindDuct, 1, &duct); st != 0) return fail(st);

  FittingWorkRecord work{};
  if (const int32_t st = PrepareFittingWorkRecord(fitting, routes, &work); st != 0) return fail(st);

  const bool singleLine = IsTansen(jktype.dat[jktype_field::kSingleLineCode]);
  // The collars of round branches (branch sub types 517 and 518) are built
  // here; every other fitting goes by the builder table.
  const int32_t subType = GetDuctType_SubType(work.ductType);
  const bool ownBranch = !singleLine && GetDuctType_Kind(work.ductType) == kKindBranchTakeoff;
  int32_t built = 0;
  if (ownBranch && (subType == kSubTypeFitInCollar || subType == kSubTypeInsertCollar)) {
    built = BuildCollars(fitting, &work, out);
  } else {
    built = RunFittingBuilder(fitting, routes, &work, out);
  }
  if (const int32_t st = built; st != 0) {
    dropDuct = false;
    return fail(st);
  }
  if (singleLine) {
    // Symbols are drawn as duct bodies, with the symbol pens.
    if (const int st = ReclassifyChainEntities(*out, kClassDuct); st != 0) return fail(st);
    SetChainPenGroup(kSingleLinePenGroup, *out);
  } else if (GetDuctType_Kind(work.ductType) == kSolidHandoverKindHopper) {
    if (const int st = ShortenHopperRoutes(fitting, duct.para[hopper_param::kLength], work, *routes, *out); st != 0) {
      return fail(st);
    }
  }

  if (const int st = ApplyInsulation(fitting, *out); st != 0) return fail(st);
  SetChainSubKindsByDuctType(work.ductType, *out);
  if (const uint16_t variant = GetBranchSubKindByRoutes(fitting, work); variant != 0) {
    SetEntitySubKind(variant, fitting);
  }
  if (const int st = StoreFittingRecord(work, fitting); st != 0) return fail(st);
  if (const int st = LinkDuctBodies(*out, EntityIdOf(*fitting)); st != 0) return fail(st);
  ClearSubrec11Field(fitting);
  return 0;
}

int RouteBuilder::BuildPipeJointSolids(Index* node, Index** routes, Index** out) {
  return BuildJointChain(node, routes, out);
}

bool StampRouteSolids(const Index* route, const Index* sheetSource, Index* first, const Index* stop) {
  if (route == nullptr) return true;
  std::string name, code;
  uint32_t packed = 0;
  uint32_t word = 0;
  const bool hasKind = GetSubrecord(route, kKindVamoKind, 1, &word) == 0 &&
                       GetEntityKind(route, EntityKindOf(word), &name, &code, &packed);
  int32_t routeLayer = 0;
  GetEntityLayer(route, &routeLayer);
  bool stamped = true;
  for (Index* e = first; e != nullptr && e != stop; e = e->next) {
    if (sheetSource != nullptr) e->spare = sheetSource->spare;
    if (!hasKind || CountSubrecords(e, kKindVamoKind) > 0) continue;
    int32_t classNo = 0;
    int32_t layer = 0;
    if (GetEntityClass(e, &classNo) != 0 || classNo < kClassPipe || classNo > kClassPartHead) continue;
    if (GetEntityLayer(e, &layer) != 0 || layer != routeLayer) continue;
    if (SetEntityKind(e, name.c_str(), code.c_str(), packed) != kDbOk) stamped = false;
  }
  return stamped;
}

void RouteBuilder::NoteRouteSolidFailure(const Index* route, int status) {
  ++m_failedRouteSolids;
  const uint64_t id = route != nullptr ? (EntityIdOf(*route) & ~kIdDelBit) : 0;
  const uint64_t element = m_db != nullptr && id != 0 ? m_db->FindEntityLink(id) : 0;
  m_failedRouteElements.insert(element);
  m_logList.push_back(FormatString("%llu,,%s,%d", static_cast<unsigned long long>(element),
                                   JpEn("立体を作れない経路", "Route without its solid"), status));
}

int RouteBuilder::ConvertRouteSolids(Index** routes, Index** fittings, Index** discard, Index** out, int* progressPos,
                                     int progressStep) {
  if (routes == nullptr || out == nullptr) return 0;
  Index* noFittings = nullptr;
  if (fittings == nullptr) fittings = &noFittings;
  Index* noDiscard = nullptr;
  if (discard == nullptr) discard = &noDiscard;
  // Flexible runs and duct runs through branch take-offs are built in one
  // pass: their neighbours join the route chain first. A failure leaves
  // what was gathered; the routes are built all the same.
  CollectFlexRouteLinks(routes, discard, fittings);
  bool leftWithoutSolids = false;
  // Last entity first: the order in which the routes were added. Pieces
  // cut off a route are put in front of the chain, so the walk meets them
  // after the route they came from.
  for (Index* route = GetChainTail(*routes); route != nullptr; route = route->prev) {
    int32_t classNo = 0;
    if (GetEntityClass(route, &classNo) != 0 || classNo != kClassRoute) continue;
    FollowBranchLinks(route, discard, out);
    // Connection joints, and the cuts at size changes and standard
    // lengths with the joints at their new nodes.
    ConvertRouteNodes(route, routes, fittings, out);
    Index* const before = *out;
    // A route whose builder fails keeps its entity and gets no solid; the
    // walk goes on.
    // A later route of a flexible chain is built with the chain's first one.
    const int32_t status = ConvertRouteSolid(route, *fittings, out);
    if (status != 0 && status != kFlexContinuesRoute) {
      leftWithoutSolids = true;
      NoteRouteSolidFailure(route, status);
    } else if (!StampRouteSolids(route, *fittings, *out, before)) {
      // A solid without the route's kind counts as one not built.
      leftWithoutSolids = true;
      NoteRouteSolidFailure(route, kRouteSolidNotBuilt);
    }

    if (progressPos != nullptr) {
      *progressPos += progressStep;
      if (SBarSetPosProgress(*progressPos) != 0) {
        m_cancelled = true;
        break;
      }
    }
  }
  // Without the caller's chains, what was gathered into them goes now.
  FreeEntityChain(noDiscard);
  FreeEntityChain(noFittings);
  return leftWithoutSolids ? kRouteSolidNotBuilt : 0;
}
