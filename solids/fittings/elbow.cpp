/*
 * Builds the solid form of a duct bend between a main and a branch route as one entity: optional
 * straight boxes, two flanges and the bend body. A working record for each end is filled from its
 * route, gets its leg end from the bend radius, and has that point moved out to the port face
 * where a straight piece is added. Several helpers act on the last body in the entity, so they
 * must follow directly after the solid they concern. Until the elbow is linked into the output
 * chain a failure frees it separately; afterwards the chain owns it.
 */
#include "solids/fittings/elbow.h"

#include <algorithm>
#include <cmath>

#include "geometry/kernel.h"
#include "geometry/point_ops.h"
#include "geometry/space3d.h"
#include "geometry/vector.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/duct_flow.h"
#include "parts/entity_helpers.h"
#include "parts/field_accessors.h"
#include "parts/geometry_helpers.h"
#include "solids/common/builder_helpers.h"
#include "solids/common/fitting_geometry.h"
#include "solids/common/fitting_record.h"
#include "solids/common/solid_primitives.h"
#include "solids/fittings/bend_level_mark.h"
#include "solids/fittings/duct_fitting_builders.h"
#include "solids/fittings/guide_vanes.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

using namespace pointops;

namespace {

constexpr int32_t kElbowModeNumber = 8;
constexpr double kPortLineLength = 500.0;
// Ducts of this material are joined without flanges.
constexpr int32_t kFlangelessMaterial = 103;
constexpr double kDefaultFlangeWidth = 30.0;
// Upper limit for a bend radius given as a length; the overrides of ApplyBendRadiusOverrides stop
// at 10000 instead.
constexpr double kMaxRadiusLength = 100000.0;
// The straight pieces at the ends are plain boxes.
constexpr int kStraightEdgeMode = 1;
// The sides of a bend body: 0 and 1 inner, 2 and 3 outer.
constexpr int kInnerSide = 0;
constexpr int kOuterSide = 2;
// The outer radius is read from side 3, while ApplyBendRadiusOverrides tests side 2 and writes 2
// and 3 together, so a lowered radius is also seen here.
constexpr int kOuterReadSide = 3;

// The angle (degrees, 0..180) between two directions; 0 and 5100 for a
// zero vector.
int32_t AngleBetween(const Point3d& u, const Point3d& v, double* angle) {
  const Point3d origin{0.0, 0.0, 0.0};
  return GetAngleBetweenLines(u, origin, v, origin, angle);
}

// Rounding first is what allows the exact comparisons below. A zero vector gives the angle 0 and
// therefore counts as straight.
bool IsRightOrStraight(const Point3d& u, const Point3d& v) {
  double angle = 0.0;
  AngleBetween(u, v, &angle);
  RoundToDecimals(angle, 1, 0, &angle);
  return angle == 0.0 || angle == 90.0 || angle == 180.0;
}

// The outputs stay untouched for another kind, a null entity or an entity without such a body, so
// callers set them beforehand. A failed read zeroes both.
void ReadBendRadius(int32_t kind, Index* entity, double parameter, int side, double* radius, double* copy) {
  if (kind != kKindSrectangle2 || entity == nullptr) return;
  const int32_t count = CountSubrecords(entity, kKindSrectangle2);
  if (count == 0) return;
  SRectangle2 body{};
  if (GetSubrecord(entity, kKindSrectangle2, count, &body) != 0) {
    *radius = 0.0;
    *copy = 0.0;
    return;
  }
  *radius = body.r[side];
  // `copy` is filled only when the override parameter is positive, which lets the caller tell an
  // end with an override from one without.
  if (parameter > 0.0) *copy = body.r[side];
}

// One end of the elbow: k = 0 the main end, 2 the branch end.
struct ElbowEnd {
  // Points into the work record, which has to outlive this struct; the sizes are copies and can be
  // changed without touching the route.
  const RouteRecord* route;
  double width;
  double height;
  Point3d direction;  // along the path main -> branch
  Point3d inner;      // cross axis to the inner side of the bend
  Point3d widthAxis;  // the width line's direction
  Point3d leg;        // leg end, later the port face
  double flange;
  // Zero or negative when the requested length does not exceed the flange; no straight box is made
  // then.
  double straight;  // straight piece without the flange
};

// Leg, flange and straight length start at zero and are filled by later steps of BuildElbow.
ElbowEnd MakeEnd(const RouteRecord& route, const Point3d& inner) {
  ElbowEnd e{};
  e.route = &route;
  e.width = route.portWidth;
  e.height = route.portHeight;
  e.direction = route.direction;
  e.inner = inner;
  e.widthAxis = route.widthLine.direction;
  return e;
}

// Frees what a failing build made and hands back its status.
int32_t Fail(Index* elbow, Index** outChain, int32_t status) {
  // The elbow and the chain are freed separately because the elbow is not in the chain until it is
  // linked. After linking, callers pass null for it, or it would be freed twice.
  FreeEntityChain(elbow);
  FreeEntityChain(*outChain);
  *outChain = nullptr;
  return status;
}

}  // namespace

// ---- Last body helpers -----------------------------------------------------------------------------

int32_t MarkBoxJointFaces(int first, int second, int32_t kind, Index* entity) {
  if (kind != kKindSrectangle2) return 0;
  void* data = nullptr;
  // The count is the index of the last body, and the faces are marked in place through the
  // pointer.
  const int32_t status = GetSubrecordData(entity, kKindSrectangle2, CountSubrecords(entity, kKindSrectangle2), &data);
  if (status != 0) return status;
  SRectangle2* body = static_cast<SRectangle2*>(data);
  if (first != 0) MarkSolidSectionEnds(kKindSrectangle, &body->s[0]);
  if (second != 0) MarkSolidSectionEnds(kKindSrectangle, &body->s[1]);
  return 0;
}

// Works on a copy of the last bend body and writes it back at the end. Each parameter is read by
// range: 0.5 to 10 is a ratio to the second end's width, 50 to 10000 a length, and other values
// leave that side alone.
int32_t ApplyBendRadiusOverrides(Index* entity, double innerParam, double outerParam, double correction) {
  const int32_t count = CountSubrecords(entity, kKindSrectangle2);
  if (count == 0) return 0;
  SRectangle2 body{};
  int32_t status = GetSubrecord(entity, kKindSrectangle2, count, &body);
  if (status != 0) return status;
  const double smaller = std::min(body.s[0].r[0], body.s[1].r[0]);
  const double secondWidth = body.s[1].r[0];
  const double params[2] = {innerParam, outerParam};
  for (int i = 0; i < 2; ++i) {
    const double p = params[i];
    double q = 0.0;
    if (p >= 0.5 && p <= 10.0) {
      // With a second width of 400, a smaller width of 300 and a parameter of 1.0, the inner side
      // gets 0.5 * 400 = 200 and the outer side 200 + 300 = 500.
      q = (p - 0.5) * secondWidth + i * smaller;
    } else if (p >= 50.0 && p <= 10000.0) {
      q = p;
    } else {
      continue;
    }
    const int side = i == 0 ? kInnerSide : kOuterSide;
    // Only an arc is lowered, never raised; a side without one stays.
    if (q >= 0.0 && body.r[side] != 0.0 && body.r[side] > q - correction) {
      // The correction is taken off because the body's radii are already shortened for the
      // flanges. With 30, the 200 and 500 above become 170 and 470. Both sides of the pair must
      // stay equal.
      body.r[side] = body.r[side + 1] = q - correction;
    }
  }
  return ReplaceSubrecord(entity, kKindSrectangle2, count, &body);
}

void GetBendInnerRadius(int32_t kind, Index* entity, double parameter, double* radius, double* copy) {
  ReadBendRadius(kind, entity, parameter, kInnerSide, radius, copy);
}

void GetBendOuterRadius(int32_t kind, Index* entity, double parameter, double* radius, double* copy) {
  ReadBendRadius(kind, entity, parameter, kOuterReadSide, radius, copy);
}

// ---- Shared by the elbow builders ---------------------------------------------------------------

bool ElbowEndsSquare(const RouteRecord& first, const RouteRecord& second) {
  // One pair of cross lines at a right or straight angle is enough. Two ends on the same axis, one
  // rolled by 30 degrees, give only angles of 30, 60 or 120 and are refused.
  const Point3d& x0 = first.widthLine.direction;
  const Point3d& y0 = first.heightLine.direction;
  const Point3d& x2 = second.widthLine.direction;
  const Point3d& y2 = second.heightLine.direction;
  return IsRightOrStraight(x0, x2) || IsRightOrStraight(y0, y2) || IsRightOrStraight(x0, y2) ||
         IsRightOrStraight(y0, x2);
}

// The result goes into the first field of the bend body's hatch record. BuildElbow passes 0 for
// sub types not listed here.
int32_t ElbowBendShapeCode(int32_t subType, int32_t otherCode) {
  switch (subType) {
    case 2561:
      return 1;
    case 2562:
      return 2;
    case 2563:
      return 3;
    case 2564:
      return 5;
    case 2565:
      return 8;
    case 2566:
      return 9;
    default:
      return otherCode;
  }
}

// The range test relies on these sub type codes being consecutive.
bool ElbowSquaresBranchEnd(int32_t subType) { return subType >= 2563 && subType <= 2566; }

double ElbowFlangeWidth(int32_t material, double size) {
  if (material == kFlangelessMaterial) return 0.0;
  double width = kDefaultFlangeWidth;
  // The default is set again on failure, so it holds even if the look-up wrote to `width` before
  // failing.
  if (GetRectDuctFlangeWidth(size, &width) != 0) width = kDefaultFlangeWidth;
  return width;
}

// Small values are a ratio, large ones a length. The ratio is measured to the middle of the duct,
// hence the half width taken off: 1.0 with a width of 400 gives an inner radius of 200, 0.5 gives
// 0, and 150 is taken as it is. Values between 10 and 50 are refused and leave *radius unset.
bool ElbowRadiusByParam(double param, double width, double maxLength, double* radius) {
  if (param >= 0.5 && param <= 10.0) {
    *radius = (param - 0.5) * width;
    return true;
  }
  if (param >= 50.0 && param <= maxLength) {
    *radius = param;
    return true;
  }
  return false;
}

// ---- The builder -----------------------------------------------------------------------------------

int32_t BuildElbow(Index* fitting, FittingWorkRecord* work, Index** outChain) {
  if (outChain == nullptr) return kFittingBadArgument;
  *outChain = nullptr;
  if (fitting == nullptr || work == nullptr) return kFittingBadArgument;

  // 1.
  const RouteRecord& mainRoute = work->routes[kMainRouteSlot];
  const RouteRecord& branchRoute = work->routes[kBranchRouteSlot];
  // Both inner axes come from the branch route: its refAxis serves the main end, its ownAxis the
  // branch end.
  ElbowEnd ends[2] = {MakeEnd(mainRoute, branchRoute.refAxis), MakeEnd(branchRoute, branchRoute.ownAxis)};
  ElbowEnd& e0 = ends[0];
  ElbowEnd& e2 = ends[1];

  // 2.
  if (!ElbowEndsSquare(mainRoute, branchRoute)) return kElbowEndsTwisted;

  // 3.
  JktypeRecord jktype{};
  int32_t status = GetSubrecord(fitting, kKindJktype, 1, &jktype);
  int32_t layer = 0;
  if (status == 0) status = GetEntityLayer(fitting, &layer);
  if (status != 0) return status;
  const int32_t material = jktype.dat[jktype_field::kMaterial];
  Index* elbow = nullptr;
  // The entity exists before the geometry is worked out, so later failures have to go through
  // Fail.
  status = CreateEntity(kClassDuct, layer, 1, kElbowModeNumber, &elbow);
  if (status != 0) return status;

  // 4.
  Point3d corner{}, onBranch{};
  status = IntersectPortAxes(e0.direction, e2.direction, mainRoute.line2, branchRoute.line2, &corner, &onBranch);
  if (status != 0) return Fail(elbow, outChain, status);

  // 5.
  double radius = 0.0;
  // A ratio is applied to the branch width, not the main width.
  if (!ElbowRadiusByParam(work->param[elbow_param::kRadius], e2.width, kMaxRadiusLength, &radius)) {
    return Fail(elbow, outChain, kElbowBadRadius);
  }

  // 6.
  Point3d axisLines[kFittingRouteSlots][2] = {};
  axisLines[kMainRouteSlot][0] = mainRoute.line2[0];
  axisLines[kMainRouteSlot][1] = mainRoute.line2[1];
  axisLines[kBranchRouteSlot][0] = branchRoute.line2[0];
  axisLines[kBranchRouteSlot][1] = branchRoute.line2[1];
  status = ComputeElbowLegEnds(axisLines, e0.width, e2.width, radius, e0.inner, e2.inner, e0.direction, e2.direction,
                               &e0.leg, &e2.leg);
  if (status != 0) return Fail(elbow, outChain, status);

  // 7.
  const int32_t subType = GetDuctType_SubType(work->ductType);
  // These sub types give the branch end the main end's height and put its leg on the line through
  // the corner along the branch direction; 1000 only supplies that line's second point. This comes
  // before the flange widths, which depend on the height.
  if (ElbowSquaresBranchEnd(subType)) {
    e2.height = e0.height;
    double distance = 0.0;
    ProjectPointOnLine3D(corner, Add(corner, Scale(e2.direction, 1000.0)), e2.leg, &e2.leg, &distance);
  }

  // 8.
  for (ElbowEnd& e : ends) e.flange = ElbowFlangeWidth(material, std::max(e.width, e.height));

  // 9. Straight pieces; from here on `leg` is the port face.
  e0.straight = work->param[elbow_param::kMainStraight] - e0.flange;
  e2.straight = work->param[elbow_param::kBranchStraight] - e2.flange;
  const HatchRecord noHatch{0, 0, 0};
  for (int k = 0; k < 2; ++k) {
    ElbowEnd& e = ends[k];
    if (!(e.straight > 0.0)) continue;
    if ((CheckMaterial(e.route->material, 3) & kMaterialClassRectDuct) == 0) continue;
    const double sign = k == 0 ? -1.0 : 1.0;  // outwards along the path
    // The centres follow the path from main to branch, so the face touching the bend is face 1 at
    // the main end and face 0 at the branch end. The marking below depends on this order.
    const Point3d centres[2] = {k == 0 ? Add(e.leg, Scale(e.direction, -e.straight)) : e.leg,
                                k == 0 ? e.leg : Add(e.leg, Scale(e.direction, e.straight))};
    const double widths[2] = {e.width, e.width};
    const double heights[2] = {e.height, e.height};
    const Point3d axes[2] = {e.widthAxis, e.widthAxis};
    const Point3d dirs[2] = {e.direction, e.direction};
    status = AddBoxSolid(centres, widths, heights, axes, dirs, noHatch, kStraightEdgeMode, elbow);
    if (status == 0) status = MarkBoxJointFaces(k == 0 ? 0 : 1, k == 0 ? 1 : 0, kKindSrectangle2, elbow);
    if (status != 0) return Fail(elbow, outChain, status);
    // The leg moves out by piece and flange together, 120 + 30 = 150 in the example above. The
    // flange then fills the outer 30, and the body end computed later falls back on the old leg
    // end.
    e.leg = Add(e.leg, Scale(e.direction, sign * (e.straight + e.flange)));
  }

  // 10. Flanges, main end first; Q is the flange's inner face.
  Point3d flangeInner[2];
  for (int k = 0; k < 2; ++k) {
    ElbowEnd& e = ends[k];
    const double sign = k == 0 ? 1.0 : -1.0;  // into the elbow
    flangeInner[k] = Add(e.leg, Scale(e.direction, sign * e.flange));
    status = AddRectFlange(e.leg, flangeInner[k], e.width, e.height, e.inner, e.direction, elbow);
    if (status != 0) return Fail(elbow, outChain, status);
  }

  // 11. With a straight piece the body starts at the leg end, without one
  // a flange width inside it.
  const Point3d bodyEnds[2] = {
      e0.straight > 0.0 ? Add(flangeInner[0], Scale(e0.direction, e0.straight)) : flangeInner[0],
      e2.straight > 0.0 ? Add(flangeInner[1], Scale(e2.direction, -e2.straight)) : flangeInner[1]};

  // 12. Each tangent length is shortened by the larger flange width.
  double deflection = 0.0;
  status = GetAngleBetweenLines(mainRoute.line2[0], mainRoute.line2[1], branchRoute.line2[0], branchRoute.line2[1],
                                &deflection);
  if (status != 0) return Fail(elbow, outChain, status);
  // Moving both tangent points in by f lowers the radius by f / tan(angle / 2), written here as
  // the tangent of the complement. For 90 degrees and a flange of 30 that is 30, so a radius of
  // 200 becomes 170; for 60 degrees it is about 52.
  const double correction = std::max(e0.flange, e2.flange) * std::tan(DegToRad(90.0 - deflection / 2.0));
  const double innerRadius = radius - correction;

  // 13. - 15.
  {
    const double widths[2] = {e0.width, e2.width};
    const double heights[2] = {e0.height, e2.height};
    const Point3d axes[2] = {e0.inner, e2.inner};
    const Point3d dirs[2] = {e0.direction, e2.direction};
    const HatchRecord shape{ElbowBendShapeCode(subType, 0), 0, 0};
    status = AddBendBoxSolid(bodyEnds, widths, heights, axes, dirs, innerRadius, shape, elbow);
  }
  if (status == 0) {
    status = MarkBoxJointFaces(work->param[elbow_param::kMainStraight] > 0.0 ? 1 : 0,
                               work->param[elbow_param::kBranchStraight] > 0.0 ? 1 : 0, kKindSrectangle2, elbow);
  }
  if (status == 0) {
    // Needs the bend body to be the last one in the entity, and takes the same correction so that
    // overridden and computed radii share one basis.
    status = ApplyBendRadiusOverrides(elbow, work->param[elbow_param::kInnerOverride],
                                      work->param[elbow_param::kOuterOverride], correction);
  }

  // 16.
  if (status == 0) {
    const StyleRecord style{static_cast<uint32_t>(MakeStyleCode(1, "solid"))};
    status = AddSubrecords(elbow, kKindStyle, {&style});
  }
  // Each step runs only while the status is 0, so the first failure is kept and handled once,
  // after the last step.
  if (status == 0) status = AssignEntityNumbers(elbow);
  EntityId id = 0;
  if (status == 0) status = GetEntityId(elbow, &id);
  if (status != 0) return Fail(elbow, outChain, status);

  // 17. The vanes and their label follow the elbow in its own chain; they
  // never fail the elbow.
  if (work->param[elbow_param::kVanes] == 1.0) {
    // The radii are read back from the stored body so that the vanes follow any override. The
    // second value of each pair stays 0 when its override parameter is not positive.
    double ri = 0.0, ri2 = 0.0, ro = 0.0, ro2 = 0.0;
    GetBendInnerRadius(kKindSrectangle2, elbow, work->param[elbow_param::kInnerOverride], &ri, &ri2);
    GetBendOuterRadius(kKindSrectangle2, elbow, work->param[elbow_param::kOuterOverride], &ro, &ro2);
    const double widths[2] = {e0.width, e2.width};
    const double heights[2] = {e0.height, e2.height};
    const Point3d axes[2] = {e0.inner, e2.inner};
    const Point3d dirs[2] = {e0.direction, e2.direction};
    if (BuildGuideVanes(work->ductType, ri, ro, ri2, ro2, bodyEnds, widths, heights, axes, dirs, elbow) == 0) {
      AddVaneLabel(widths, heights, fitting, elbow);
    }
  }

  // 18.
  work->mainEntityId = id;
  LinkEntityChain(outChain, elbow);
  // The parameter is cut to a whole number, so 0.5 counts as off. A mark that could not be placed
  // is simply left out.
  if (static_cast<int32_t>(work->param[elbow_param::kLevelMark]) != 0) {
    Index* mark = PlaceBendFlatMark(kKindSrectangle2, elbow);
    if (mark != nullptr) LinkEntityChain(outChain, mark);
  }

  // 19. Port lines, main end first.
  for (int k = 0; k < 2; ++k) {
    // `leg` is the port face by now, straight piece and flange included, and the line runs from
    // 500 inside the elbow out to it.
    const ElbowEnd& e = ends[k];
    const double sign = k == 0 ? 1.0 : -1.0;
    const int slot = k == 0 ? kMainRouteSlot : kBranchRouteSlot;
    status = AddDuctPortLine(Add(e.leg, Scale(e.direction, sign * kPortLineLength)), e.leg, e.width, e.height, layer,
                             &work->routes[slot].portEntityIds[0], outChain);
    if (status != 0) return Fail(nullptr, outChain, status);
  }

  // 20.
  status = SetGroupLinks(*outChain);
  if (status != 0) return Fail(nullptr, outChain, status);
  return 0;
}
