// The hagoita: flange, neck and plate at a duct end.
#include "solids/fittings/hagoita.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "geometry/kernel.h"
#include "geometry/space3d.h"
#include "parts/conveyance_helpers.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "solids/common/fitting_geometry.h"
#include "solids/common/fitting_record.h"
#include "solids/common/solid_primitives.h"
#include "solids/fittings/duct_fitting_builders.h"
#include "solids/fittings/inline_fittings.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/store.h"
#include "store/value_records.h"

using namespace inline_fitting;
namespace hp = hagoita_param;

namespace {

constexpr int32_t kFlangelessMaterial = 103;
constexpr int kMessageHagoita = 29;

// Adds one box from `from` to `to`. first[0] and first[1] are its sizes along x at the two ends
// and may differ, while `second` holds at both ends, so the box can taper in one direction only.
int32_t AddBox(const Point3d& from, const Point3d& to, const double first[2], double second, const Point3d& x,
               const Point3d& dir, Index* entity) {
  const Point3d centre[2] = {from, to};
  const double s2[2] = {second, second};
  const Point3d us[2] = {x, x};
  const Point3d vs[2] = {dir, dir};
  return AddBoxSolid(centre, first, s2, us, vs, HatchRecord{0, 0, 0}, 1, entity);
}

}  // namespace

// Both route cases reduce to the same values: the plate's centre p before its sideways offset, the
// axis dir from the duct end towards the plate, the cross axis x, the size a along x and the size
// b across it. From step 9 on the geometry is built from these and the parameters, without asking
// again which routes exist.
int32_t BuildHagoita(Index* fitting, FittingWorkRecord* work, Index** outChain) {
  if (outChain == nullptr) return kFittingBadArgument;
  *outChain = nullptr;
  if (fitting == nullptr || work == nullptr) return kFittingBadArgument;

  // 1.
  const bool hasMain = work->routes[kMainRouteSlot].routeId != 0;
  const bool hasBranch = work->routes[kBranchRouteSlot].routeId != 0;
  if (!hasMain && !hasBranch) return kHagoitaNoRoute;
  int32_t layer = 0;
  JktypeRecord jktype{};
  DbStatus read = GetEntityLayer(fitting, &layer);
  if (read == 0) read = GetSubrecord(fitting, kKindJktype, 1, &jktype);
  if (read != 0) return static_cast<int32_t>(read);

  BuildChain chain;
  chain.out = outChain;
  const double* param = work->param;
  RouteRecord* route = nullptr;
  Point3d dir{}, p{}, x{};
  double a = 0.0, b = 0.0;
  int32_t status = 0;
  if (hasMain && hasBranch) {
    // 2-5. The plate on the main route, the branch's port line at the
    // corner of the two axes.
    RouteRecord& main = work->routes[kMainRouteSlot];
    RouteRecord& branch = work->routes[kBranchRouteSlot];
    route = &main;
    dir = main.direction;
    // a is measured along x. Since x is the height line here, a takes the height and b the width,
    // the reverse of the one-route case.
    a = main.portHeight;
    b = main.portWidth;
    x = main.heightLine.direction;
    Point3d onBranch{};
    status = IntersectPortAxes(main.direction, branch.direction, main.line2, branch.line2, &p, &onBranch);
    if (status != 0) return status;
    const Point3d origin{0.0, 0.0, 0.0};
    double theta = 0.0;
    status = GetAngleBetweenLines(branch.direction, origin, branch.refAxis, origin, &theta);
    if (status != 0) return status;
    // Signed shift of the branch's port line from p along the branch: a main width of 400 and a
    // theta of 60 degrees give 100, and 90 degrees leaves k at p.
    const double c = std::cos(DegToRad(theta)) * main.portWidth / 2.0;
    const Point3d k = Along(p, branch.direction, c);
    status = AddPortLine(Along(k, branch.direction, -kPortLineLength), k, branch.portWidth, branch.portHeight, layer,
                         &chain, &branch.portEntityIds[0]);
    if (status != 0) return status;
  } else {
    // 6-8. One route; a `hagoita` subrecord gives the plate's axis.
    RouteRecord& r = work->routes[hasMain ? kMainRouteSlot : kBranchRouteSlot];
    route = &r;
    Vec3Record axis{};
    if (GetSubrecord(fitting, kKindHagoita, 1, &axis) == 0) {
      // With sizes 600 x 300, a neck length of 300 keeps them and any other value turns them into
      // 300 x 600. The comparison is exact, and the port sizes are rewritten only with the
      // exchange.
      if (param[hp::kNeckLength] != r.size2) {
        std::swap(r.size1, r.size2);
        r.portWidth = r.size1;
        r.portHeight = r.size2;
      }
      r.refAxis = PointFromArray(axis.v);
      r.ownAxis = r.refAxis;
      // Makes the exchange a one-time step: a further build of this fitting finds no subrecord and
      // takes the route's axis and sizes as they stand.
      read = DeleteSubrecordsOfKind(fitting, kKindHagoita);
      if (read != 0) return static_cast<int32_t>(read);
    }
    // A lone branch route is reversed, and its other centre line end is projected below.
    dir = hasMain ? r.direction : Negated(r.direction);
    double distance = 0.0;
    status = ProjectPointOnLine3D(r.line2[0], r.line2[1], hasMain ? r.centreLine[0] : r.centreLine[1], &p, &distance);
    if (status != 0) return status;
    x = r.refAxis;
    a = r.portWidth;
    b = r.portHeight;
  }

  // 9. The port line at the duct end.
  const Point3d q0 = Along(p, dir, -(param[hp::kPlateLength] / 2.0 + param[hp::kNeckLength]));
  status = AddPortLine(Along(q0, dir, kPortLineLength), q0, a, b, layer, &chain, &route->portEntityIds[0]);
  if (status != 0) return status;

  // 10-12. The flange.
  const double fw = jktype.dat[jktype_field::kMaterial] == kFlangelessMaterial ? 0.0 : RectFlangeWidth(std::max(a, b));
  read = CreateEntity(kClassDuct, layer, 1, kModeNumber, &chain.pending);
  if (read != 0) return chain.Fail(static_cast<int32_t>(read));
  // The flange is taken out of the neck length: with 150 and a flange of 30 the neck box is 120
  // long, so the neck length must exceed fw. Without a flange q1 equals q0.
  const Point3d q1 = Along(q0, dir, fw);
  status = AddRectFlange(q0, q1, a, b, x, dir, chain.pending);
  if (status != 0) return chain.Fail(status);

  // 13-15. Neck and plate.
  const Point3d centre = Along(p, x, param[hp::kPlateOffset]);
  const double half = param[hp::kPlateLength] / 2.0;
  const double neck[2] = {a, param[hp::kPlateWidth]};
  status = AddBox(q1, Along(centre, dir, -half), neck, b, x, dir, chain.pending);
  if (status == 0) {
    const double plate[2] = {param[hp::kPlateWidth], param[hp::kPlateWidth]};
    status = AddBox(Along(centre, dir, -half), Along(centre, dir, half), plate, b, x, dir, chain.pending);
  }
  if (status != 0) return chain.Fail(status);

  // 16.
  status = FinishPending(&chain, &work->mainEntityId);
  if (status != 0) return status;

  // 17. The label names the route size that the plate's second size
  // matches.
  const double heightSize = std::fabs(b - route->size2) > std::fabs(b - route->size1) ? route->size1 : route->size2;
  char text[256];
  std::snprintf(text, sizeof(text), "%s%gx%gx%gH", MessageEuc(kMessageHagoita).c_str(), param[hp::kPlateWidth],
                param[hp::kPlateLength], heightSize);
  status = AddLabel(centre, text, layer, &chain);
  if (status != 0) return status;

  // 18.
  return CloseChain(&chain);
}
