// Loading the fitting work record, collecting and orienting the fitting's
// routes, and checking the pattern of routes against the duct kind.
#include "solids/common/fitting_record.h"

#include <cstring>

#include "handover/core_tables.h"
#include "parts/conveyance_helpers.h"
#include "parts/field_accessors.h"
#include "parts/geometry_helpers.h"
#include "parts/part_frames.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/search.h"
#include "store/store.h"

namespace {

// Branch collars are built only between rectangular ducts and a round
// branch.
constexpr int32_t kCollarSubTypeA = 517;
constexpr int32_t kCollarSubTypeB = 518;

// The lines of a route run from the fitting (main route) or towards it
// (every other route); this turns one that runs the other way.
void ReverseRoute(RouteRecord* route) {
  SwapPoints(&route->centreLine[0], &route->centreLine[1]);
  SwapPoints(&route->line2[0], &route->line2[1]);
}

// True when the route's `bidx` names the fitting as the node at the start
// of its first line. A route without `bidx` names nothing.
bool RouteStartsAtFitting(const Index* route, uint64_t fittingId) {
  BidxRecord bidx{};
  if (GetSubrecord(route, kKindBidx, 1, &bidx) != 0) return false;
  return bidx.ino[2] == fittingId;
}

// Finds the route in the conversion chain, or loads it from the store and
// puts it in front of the chain. A loaded route without sizes is freed
// again: *route stays null and *pending gets `noSizes` unless a failure is
// already pending. Store failures are returned.
int32_t LoadRoute(uint64_t id, Index** chainHead, int32_t noSizes, Index** route, int32_t* pending) {
  *route = FindEntityInChain(*chainHead, id);
  if (*route != nullptr) return 0;
  Index* loaded = nullptr;
  const DbStatus status = GetEntityOfKind(id, kClassRoute, &loaded);
  if (status != 0) return status;
  if (CountSubrecords(loaded, kKindKsizehi) <= 0) {
    FreeEntity(loaded);
    if (*pending == 0) *pending = noSizes;
    return 0;
  }
  LinkEntityChain(chainHead, loaded);
  *route = loaded;
  return 0;
}

bool SlotUsed(const FittingWorkRecord& work, int slot) { return work.routes[slot].routeId != 0; }

}  // namespace

int32_t LoadFittingWorkRecord(const Index* fitting, FittingWorkRecord* work) {
  if (fitting == nullptr || work == nullptr) return kFittingBadArgument;
  std::memset(work, 0, sizeof(*work));
  DuctRecord duct{};
  const DbStatus status = GetSubrecord(fitting, kKindDuct, 1, &duct);
  if (status != 0) return status;
  work->ductType = duct.type;
  for (int i = 0; i < kFittingParamCount; ++i) work->param[i] = duct.para[i];
  // The stored text may use the whole field; the work record keeps what fits.
  const size_t length = strnlen(duct.paraname, sizeof(duct.paraname));
  const size_t kept = length < kFittingPartTextSize - 1 ? length : kFittingPartTextSize - 1;
  std::memcpy(work->partText, duct.paraname, kept);
  work->partText[kept] = '\0';
  work->mainEntityId = duct.bziidx;
  static_assert(sizeof(work->tail) == sizeof(duct.spare), "tail is the last 32 bytes of duct");
  std::memcpy(work->tail, duct.spare, sizeof(work->tail));
  return 0;
}

int32_t CollectFittingRoutes(Index* fitting, Index** chainHead, FittingWorkRecord* work) {
  if (fitting == nullptr || chainHead == nullptr || work == nullptr) return kFittingBadArgument;
  const uint64_t fittingId = EntityIdOf(*fitting);
  // Box kinds take any number of routes: the surplus is dropped silently.
  const bool boxKind = IsDuctBuzaiType_Kind_Box(GetSubrec34Value(fitting, 1));

  int32_t pending = 0;
  bool mainFound = false;
  int32_t nextEkan = 1;
  Index* route = nullptr;

  MkanRecord link{};
  if (GetSubrecord(fitting, kKindMkan, 1, &link) == 0) {
    mainFound = true;
    const int32_t status = LoadRoute(link.kanidx, chainHead, kFittingMainRouteNoSizes, &route, &pending);
    if (status != 0) return status;
    if (route != nullptr) {
      const int32_t read = GetRouteGeometry(route, &work->routes[kMainRouteSlot]);
      if (read != 0) return read;
    }
  } else if (CountSubrecords(fitting, kKindEkan) >= 2 && GetSubrecord(fitting, kKindEkan, 1, &link) == 0) {
    mainFound = true;
    nextEkan = 2;
    const int32_t status = LoadRoute(link.kanidx, chainHead, kFittingMainRouteNoSizes, &route, &pending);
    if (status != 0) return status;
    if (route != nullptr) {
      RouteRecord& main = work->routes[kMainRouteSlot];
      const int32_t read = GetRouteGeometry(route, &main);
      if (read != 0) return read;
      if (!RouteStartsAtFitting(route, fittingId)) ReverseRoute(&main);
    }
  }

  int straightCount = 0;
  int branchCount = 0;
  for (int32_t n = nextEkan; GetSubrecord(fitting, kKindEkan, n, &link) == 0; ++n) {
    const int32_t status = LoadRoute(link.kanidx, chainHead, kFittingRouteNoSizes, &route, &pending);
    if (status != 0) return status;
    if (route == nullptr) continue;  // freed for want of sizes
    RouteRecord scratch{};
    const int32_t read = GetRouteGeometry(route, &scratch);
    if (read != 0) return read;
    // Every route is still loaded into the chain, but none is placed after
    // a failure.
    if (pending != 0) continue;
    if (RouteStartsAtFitting(route, fittingId)) ReverseRoute(&scratch);

    const RouteRecord& main = work->routes[kMainRouteSlot];
    if (mainFound && IsParallel(scratch.centreLine[0], scratch.centreLine[1], main.centreLine[0], main.centreLine[1])) {
      if (straightCount == 0) {
        work->routes[kStraightRouteSlot] = scratch;
      } else if (!boxKind) {
        pending = kFittingSecondStraightRoute;
      }
      ++straightCount;
    } else {
      if (branchCount < 2) {
        work->routes[kBranchRouteSlot + branchCount] = scratch;
      } else if (!boxKind) {
        pending = kFittingThirdBranchRoute;
      }
      ++branchCount;
    }
  }

  // A fitting of two routes keeps the second one in the branch slot,
  // whether it turns or not.
  if (SlotUsed(*work, kStraightRouteSlot) && !SlotUsed(*work, kBranchRouteSlot)) {
    work->routes[kBranchRouteSlot] = work->routes[kStraightRouteSlot];
    work->routes[kStraightRouteSlot] = RouteRecord{};
  }
  return pending;
}

int32_t ValidateFittingRoutes(const FittingWorkRecord* work) {
  if (work == nullptr) return kFittingBadArgument;
  int32_t pattern = 0;
  if (SlotUsed(*work, kMainRouteSlot)) pattern += kRoutePatternMain;
  if (SlotUsed(*work, kStraightRouteSlot)) pattern += kRoutePatternStraight;
  if (SlotUsed(*work, kBranchRouteSlot)) pattern += kRoutePatternBranch;
  if (SlotUsed(*work, kSecondBranchRouteSlot)) pattern += kRoutePatternSecondBranch;

  if (pattern == kRoutePatternMain + kRoutePatternBranch) {
    const RouteRecord& main = work->routes[kMainRouteSlot];
    const RouteRecord& branch = work->routes[kBranchRouteSlot];
    double angle = 0.0;
    const int status = GetAngleBetweenLines(main.centreLine[0], main.centreLine[1], branch.centreLine[0],
                                            branch.centreLine[1], &angle);
    if (status != 0) return status;
    if (angle <= 0.1) pattern = kRoutePatternStraightPair;
  }

  const int jointType = GetDuctType_JointType(work->ductType);
  if (jointType == 5) return 0;
  const int kind = GetDuctType_Kind(work->ductType);
  const auto kindIn = [kind](std::initializer_list<int> kinds) {
    for (int k : kinds) {
      if (k == kind) return true;
    }
    return false;
  };
  const auto collarMaterials = [work](bool secondBranch) {
    const RouteRecord* r = work->routes;
    bool ok = IsKanzai_Duct_Kaku(r[kMainRouteSlot].material) && IsKanzai_Duct_Kaku(r[kStraightRouteSlot].material) &&
              IsKanzai_Duct_Maru(r[kBranchRouteSlot].material);
    if (secondBranch) ok = ok && IsKanzai_Duct_Maru(r[kSecondBranchRouteSlot].material);
    return ok;
  };
  const int subType = GetDuctType_SubType(work->ductType);
  const bool collar = subType == kCollarSubTypeA || subType == kCollarSubTypeB;

  switch (pattern) {
    case kRoutePatternMain:
    case kRoutePatternBranch:
      return kindIn({3, 4, 5, 6, 7, 12, 13, 16}) ? 0 : kFittingRoutesSingle;
    case kRoutePatternMain + kRoutePatternBranch:
      return kindIn({10, 11, 13}) ? 0 : kFittingRoutesAngled;
    case kRoutePatternStraightPair:
      return kindIn({3, 4, 5, 6, 7, 8, 9, 16, 17}) ? 0 : kFittingRoutesStraightPair;
    case kRoutePatternMain + kRoutePatternBranch + kRoutePatternSecondBranch:
      return kind == 10 ? 0 : kFittingRoutesAngled;
    case kRoutePatternMain + kRoutePatternStraight + kRoutePatternBranch:
      return jointType == 1 && (collarMaterials(false) || !collar) ? 0 : kFittingRoutesBranchPair;
    case kRoutePatternMain + kRoutePatternStraight + kRoutePatternBranch + kRoutePatternSecondBranch:
      return jointType == 1 && (collarMaterials(true) || !collar) ? 0 : kFittingRoutesBranchPair;
    default:
      return kFittingRoutesPattern;
  }
}

int32_t PrepareFittingWorkRecord(Index* fitting, Index** chainHead, FittingWorkRecord* work) {
  int32_t status = LoadFittingWorkRecord(fitting, work);
  if (status == 0) status = CollectFittingRoutes(fitting, chainHead, work);
  if (status == 0) status = ValidateFittingRoutes(work);
  if (status == 0) status = PrepareFittingGeometry(work);
  return status;
}
