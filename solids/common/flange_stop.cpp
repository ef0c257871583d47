#include "solids/common/flange_stop.h"

#include <algorithm>

#include "geometry/space3d.h"
#include "geometry/vector.h"
#include "parts/conveyance_helpers.h"
#include "parts/duct_flow.h"
#include "parts/entity_helpers.h"
#include "solids/common/fitting_record.h"
#include "solids/common/solid_primitives.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

constexpr int32_t kDuctBodyModeNumber = 8;
constexpr double kDefaultFlangeWidth = 30.0;

Point3d Plus(const Point3d& a, const Point3d& b) { return Point3d{a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3d Scaled(const Point3d& v, double s) { return Point3d{v.x * s, v.y * s, v.z * s}; }

// The solids of the stop on the new entity: an end plate when
// flange_stop_param::kFlange is 0, else a flange with its collar, reaching
// out of the duct end from P.
int32_t AddStopSolids(const FittingWorkRecord& work, const RouteRecord& route, double outward, Index* entity) {
  const double a = route.portWidth;
  const double b = route.portHeight;
  const Point3d& axisU = route.widthLine.direction;
  const Point3d& axisV = route.direction;

  // The fitting point: the route's end at the fitting, dropped onto the
  // duct axis (kept as it is when the route has no axis line).
  const Point3d end = outward > 0.0 ? route.centreLine[0] : route.centreLine[1];
  Point3d p = end;
  double distance = 0.0;
  if (ProjectPointOnLine3D(route.line2[0], route.line2[1], end, &p, &distance) != 0) p = end;

  double w = kDefaultFlangeWidth;
  if (GetRectDuctFlangeWidth(std::max(a, b), &w) != 0) w = kDefaultFlangeWidth;

  if (work.param[flange_stop_param::kFlange] == 0.0) {
    const HatchRecord noHatch{0, 0, 0};
    return AddPlateSolid(Plus(p, Scaled(axisV, outward * w / 2.0)), a + 2.0 * w, b + 2.0 * w, axisU, axisV, noHatch,
                         entity);
  }
  return AddRectFlange(p, Plus(p, Scaled(axisV, outward * w)), a, b, axisU, axisV, entity);
}

}  // namespace

int32_t BuildFlangeStop(Index* fitting, FittingWorkRecord* work, Index** outChain) {
  FreeEntityChain(*outChain);
  *outChain = nullptr;

  // The main route starts at the fitting, a branch route ends at it; the
  // sign turns the route's direction out of the duct end.
  const RouteRecord* route = nullptr;
  double outward = 1.0;
  if (work->routes[kMainRouteSlot].routeId != 0) {
    route = &work->routes[kMainRouteSlot];
  } else if (work->routes[kBranchRouteSlot].routeId != 0) {
    route = &work->routes[kBranchRouteSlot];
    outward = -1.0;
  } else {
    return kFlangeStopNoRoute;
  }

  int32_t layer = 0;
  int32_t status = GetEntityLayer(fitting, &layer);
  if (status != 0) return status;
  Index* entity = nullptr;
  status = CreateEntity(kClassDuct, layer, 1, kDuctBodyModeNumber, &entity);
  if (status != 0) return status;

  status = AddStopSolids(*work, *route, outward, entity);
  if (status == 0) {
    const StyleRecord style{static_cast<uint32_t>(MakeStyleCode(1, "solid"))};
    status = AddSubrecords(entity, kKindStyle, {&style});
  }
  if (status == 0) status = AssignEntityNumbers(entity);
  EntityId id = 0;
  if (status == 0) status = GetEntityId(entity, &id);
  if (status != 0) {
    FreeEntityChain(entity);
    return status;
  }

  LinkEntityChain(outChain, entity);
  status = SetGroupLinks(*outChain);
  if (status != 0) {
    FreeEntityChain(*outChain);
    *outChain = nullptr;
    return status;
  }
  work->mainEntityId = id;
  return 0;
}
