// The damper: body and flanges, blades or disc, handle, port lines, label.
#include "solids/fittings/damper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "geometry/space3d.h"
#include "geometry/vector.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/conveyance_helpers.h"
#include "parts/duct_flow.h"
#include "parts/entity_helpers.h"
#include "parts/part_primitives.h"
#include "parts/table_files.h"
#include "solids/common/fitting_record.h"
#include "solids/common/solid_primitives.h"
#include "solids/fittings/duct_fitting_builders.h"
#include "solids/fittings/inline_fittings.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"

using namespace inline_fitting;

namespace {

constexpr unsigned kRectClass = 0xF00u;
constexpr unsigned kRoundClass = 0xF000u;
// Materials whose ends carry a flange of the flange table.
constexpr int32_t kRectFlangedMaterial = 101;
// Ends of other materials get a flange width of 0, so the body then reaches the full length.
constexpr int32_t kRoundFlangedMaterial = 106;

constexpr int kMessageDefaultName = 142;
// Follows the size in a round damper's label; the rectangular label does not use it.
constexpr int kMessageDiameter = 34;

// One blade per started 200 of the stacking size.
constexpr double kBladeSpacing = 200.0;
// Blades stand turned by 30 degrees about their hinge; the second axis is a
// quarter turn further.
constexpr double kBladeTurn = 0.5235987756666667;
constexpr double kQuarterTurn = 1.570796327;
// The blade width is the length less this value, so a shorter damper would leave none.
constexpr double kShortDamper = 100.0;  // |length| up to this: no blade
constexpr double kLongDamper = 250.0;   // above this the blades are 200 long
constexpr double kLongBlade = 200.0;

// The ball's radius: the kBall line starts at h + 50, exactly 50 from the ball centre at h + 100.
constexpr double kHandleBall = 50.0;

const HatchRecord kNoHatch{0, 0, 0};

// The handle shapes by sub type.
enum class Handle { kWideBox, kBox, kLever, kBall };

// A sub type not listed, including 0, gets the ball handle.
Handle HandleOf(int32_t subType) {
  switch (subType) {
    case 1028:
    case 1034:
      return Handle::kWideBox;
    case 1026:
    case 1027:
    case 1030:
    case 1031:
    case 1032:
    case 1033:
    case 1035:
      return Handle::kBox;
    case 1029:
      return Handle::kLever;
    default:
      return Handle::kBall;
  }
}

int32_t AddLine(const Point3d& from, const Point3d& to, Index* entity) {
  PLine line{};
  PointToArray(from, line.s);
  PointToArray(to, line.e);
  return static_cast<int32_t>(AddSubrecords(entity, kKindPline, {&line}));
}

// A box along the axis centred at k: `half` each way, `first` along A.
int32_t AddHandleBox(const Point3d& k, double half, double first, double second, const Point3d& axisA,
                     const Point3d& dir, Index* entity) {
  const Point3d centre[2] = {Along(k, dir, -half), Along(k, dir, half)};
  const double s1[2] = {first, first};
  const double s2[2] = {second, second};
  const Point3d us[2] = {axisA, axisA};
  const Point3d vs[2] = {dir, dir};
  return AddBoxSolid(centre, s1, s2, us, vs, kNoHatch, 1, entity);
}

// Places the handle outside the body on the side a points to. m is the damper's middle and h half
// the body size along a, so m + h is the body's surface; the shaft line sticks out 50 on the
// opposite side.
int32_t AddHandle(Handle handle, bool rect, const Point3d& m, double h, const Point3d& a, const Point3d& dir,
                  const Point3d& v, Index* entity) {
  int32_t status = 0;
  switch (handle) {
    case Handle::kWideBox:
      // On a rectangular body the box stands on the surface, from h to h + 130. On a round one it
      // spans h - 10 to h + 100, reaching 10 below the top of the curve.
      status = rect ? AddHandleBox(Along(m, a, h + 65.0), 100.0, 130.0, 150.0, a, dir, entity)
                    : AddHandleBox(Along(m, a, h + 45.0), 75.0, 110.0, 100.0, a, dir, entity);
      if (status == 0) status = AddLine(Along(m, a, -(h + 50.0)), Along(m, a, h), entity);
      return status;
    case Handle::kBox:
      // Same scheme with a lower box: h to h + 80 on a rectangular body, h - 10 to h + 50 on a
      // round one.
      status = rect ? AddHandleBox(Along(m, a, h + 40.0), 100.0, 80.0, 150.0, a, dir, entity)
                    : AddHandleBox(Along(m, a, h + 20.0), 75.0, 60.0, 100.0, a, dir, entity);
      if (status == 0) status = AddLine(Along(m, a, -(h + 50.0)), Along(m, a, h), entity);
      return status;
    case Handle::kLever: {
      // The lever ends on the ball's surface.
      const Point3d s = Along(m, a, h + 80.0);
      status = AddBallSolid(Along(Along(s, dir, -200.0), v, 100.0), kHandleBall, kNoHatch, entity);
      // The ball centre is 223.607 from s, so the lever must stop at 173.607. Scaling the offsets
      // 200 and 100 by that ratio gives 155.279 and 77.639.
      if (status == 0) status = AddLine(Along(Along(s, dir, -155.279), v, 77.639), s, entity);
      if (status == 0) status = AddLine(Along(m, a, -(h + 50.0)), s, entity);
      return status;
    }
    case Handle::kBall:
      status = AddBallSolid(Along(m, a, h + 100.0), kHandleBall, kNoHatch, entity);
      if (status == 0) status = AddLine(Along(m, a, h + 50.0), Along(m, a, -(h + 50.0)), entity);
      return status;
  }
  return 0;
}

// The style of blades and handle, then the hidden-line style of the define
// symbol "Ddinsensty" when it is set.
int32_t AddPartStyle(Index* entity) {
  const StyleRecord style{static_cast<uint32_t>(MakeStyleCode(1, "solid"))};
  const DbStatus status = AddSubrecords(entity, kKindStyle, {&style});
  if (status != 0) return static_cast<int32_t>(status);
  double value = 0.0;
  // A symbol that is not set is no error; the solid style added above then simply stays.
  if (GetDefineSymbol("Ddinsensty", &value) == 0) ConvertPartPrimitives(0, entity, static_cast<int32_t>(value));
  return 0;
}

}  // namespace

// Builds, in this order, the body with flanges, the blades or disc, the handle, two port lines and
// the label, each as its own entity in one BuildChain. The axes a and b, the ends f and the middle
// m are settled early and shared by all later parts, so changing them moves everything together.
int32_t BuildDamper(Index* fitting, FittingWorkRecord* work, Index** outChain) {
  if (outChain == nullptr) return kFittingBadArgument;
  *outChain = nullptr;
  if (fitting == nullptr || work == nullptr) return kFittingBadArgument;

  // 1. The route.
  const bool hasMain = work->routes[kMainRouteSlot].routeId != 0;
  if (!hasMain && work->routes[kBranchRouteSlot].routeId == 0) return kDamperNoRoute;
  // The main route wins when both are present; the label and port lines use this route's sizes
  // too.
  const RouteRecord& r = work->routes[hasMain ? kMainRouteSlot : kBranchRouteSlot];

  // 2. Axes and sizes.
  const Point3d dir = r.direction;
  // The code picks the handle side: 1 is minus width, 3 plus width, 2 plus height, 4 minus height.
  // s1 is the size along a and s2 the size along b, a pairing that blades and handle rely on. The
  // comparison is exact, so any other value is rejected.
  const double code = work->param[damper_param::kOrientation];
  double s1 = 0.0, s2 = 0.0;
  Point3d a{}, b{};
  if (code == 1.0 || code == 3.0) {
    s1 = r.portWidth;
    s2 = r.portHeight;
    a = r.widthLine.direction;
    b = r.heightLine.direction;
  } else if (code == 2.0 || code == 4.0) {
    s1 = r.portHeight;
    s2 = r.portWidth;
    a = r.heightLine.direction;
    b = r.widthLine.direction;
  } else {
    return kDamperBadOrientation;
  }
  // Both axes are turned together, a half turn about the duct axis, which keeps the handedness of
  // a, b and dir.
  if (code == 1.0 || code == 4.0) {
    a = Negated(a);
    b = Negated(b);
  }

  // 3. The fitting point.
  Point3d f[2]{};
  double distance = 0.0;
  // Drops the port centre onto the route's axis line. For the branch route that line is made from
  // its end point and a point 100 back along dir; the returned distance is not used.
  int32_t status =
      hasMain ? ProjectPointOnLine3D(r.line2[0], r.line2[1], r.centreLine[0], &f[0], &distance)
              : ProjectPointOnLine3D(r.line2[1], Along(r.line2[1], dir, -100.0), r.centreLine[1], &f[0], &distance);
  if (status != 0) return status;

  // 4. The fitting's records.
  JktypeRecord jktype{};
  ZflagRecord zflag{};
  int32_t layer = 0;
  // Each read runs only if the one before succeeded, so the first failing status is the one
  // returned.
  DbStatus read = GetSubrecord(fitting, kKindJktype, 1, &jktype);
  if (read == 0) read = GetSubrecord(fitting, kKindZflag, 1, &zflag);
  if (read == 0) read = GetEntityLayer(fitting, &layer);
  if (read != 0) return static_cast<int32_t>(read);
  const int32_t material = jktype.dat[jktype_field::kMaterial];
  const int seriesFlag = zflag.dat[zflag_field::kFlangeSeries];
  const unsigned classBits = static_cast<unsigned>(CheckMaterial(material, 3));
  const bool rect = (classBits & kRectClass) != 0;
  const bool round = (classBits & kRoundClass) != 0;

  // 5. The ends.
  const double length = work->param[damper_param::kLength];
  // The length may be negative, which places f[1] behind f[0]; the flange step and the swap after
  // it deal with that.
  if (work->param[damper_param::kCentred] == 0.0) {
    f[1] = Along(f[0], dir, length);
  } else {
    // f[1] must be set first, because the next line moves the f[0] it is measured from.
    f[1] = Along(f[0], dir, length / 2.0);
    f[0] = Along(f[0], dir, -length / 2.0);
  }

  // 6. The body with its flanges.
  BuildChain chain;
  chain.out = outChain;
  read = CreateEntity(kClassDuct, layer, 1, kModeNumber, &chain.pending);
  if (read != 0) return chain.Fail(static_cast<int32_t>(read));
  // Direction from each end towards the inside: forward at the first end, backward at the second.
  const double sign[2] = {1.0, -1.0};
  Point3d p[2]{};
  for (int i = 0; i < 2; ++i) {
    double fw = 0.0;
    if (material == kRectFlangedMaterial || material == kRoundFlangedMaterial) {
      // The table is asked for the larger side. A failing look-up falls back to the default width
      // rather than stopping the build.
      if (GetDuctFlangeWidth(material, seriesFlag, std::max(s1, s2), &fw) != 0) fw = kDefaultFlangeWidth;
      // Both flanges must fit in the length: a width of 30 needs 60, so a length of 50 fails while
      // 60 passes.
      if (std::fabs(2.0 * fw) > std::fabs(length)) return chain.Fail(kDamperTooShort);
      // With a negative length, inward is the other way round at both ends. The change comes after
      // the length test, which looks at magnitudes.
      if (length < 0.0) fw = -fw;
    }
    p[i] = Along(f[i], dir, sign[i] * fw);
    status = round ? AddRoundFlange(f[i], p[i], s1, s2, a, dir, seriesFlag, chain.pending)
                   : AddRectFlange(f[i], p[i], s1, s2, a, dir, chain.pending);
    if (status != 0) return chain.Fail(status);
  }

  // 7.
  if (length < 0.0) std::swap(f[0], f[1]);

  // 8. The body solid.
  const Point3d us[2] = {a, a};
  const Point3d vs[2] = {dir, dir};
  if (rect) {
    const double w[2] = {s1, s1};
    const double h[2] = {s2, s2};
    // The body runs between the inner flange faces p, not the outer ends f.
    status = AddBoxSolid(p, w, h, us, vs, kNoHatch, 1, chain.pending);
  } else {
    // For a round damper s1 is the diameter.
    const double radius[2] = {s1 / 2.0, s1 / 2.0};
    status = AddCylinderSolid(p, radius, radius, us, vs, 1, 0.0, kNoHatch, chain.pending);
  }
  if (status != 0) return chain.Fail(status);

  // 9.
  status = FinishPending(&chain, &work->mainEntityId);
  if (status != 0) return status;

  // 10. The blades, or the disc of a round damper.
  Point3d m{};
  // The midpoint is the same whichever way the ends were swapped; blades, handle and label are all
  // placed from it.
  InterpolatePoint(f[0], f[1], 0.5, &m);
  read = CreateEntity(kClassDuct, layer, 1, kModeNumber, &chain.pending);
  if (read != 0) return chain.Fail(static_cast<int32_t>(read));
  Point3d hinge{};
  // Perpendicular to the flow and to the stacking direction b, so the hinge runs parallel to a.
  UnitCrossProduct(dir, b, &hinge);
  const AxisViewFrame frame(hinge);
  Matrix4d turn{};
  MatrixRotateZ(kBladeTurn, &turn);
  Matrix4d quarter{};
  MatrixRotateZ(kQuarterTurn, &quarter);
  // The flow direction is taken into the hinge's frame, where the tilt is a plain rotation about
  // Z, and then back to the world. bladeV gets the extra quarter turn before the way back, so it
  // stays perpendicular to bladeU.
  const Point3d localD = TransformedDirection(TransformedDirection(dir, frame.to_local), turn);
  const Point3d bladeU = TransformedDirection(localD, frame.to_world);
  const Point3d bladeV = TransformedDirection(TransformedDirection(localD, quarter), frame.to_world);
  if (rect) {
    const double whole = std::trunc(s2 / kBladeSpacing);
    // Rounds up: an s2 of 500 gives 3 blades at a pitch of 166.67, an s2 of 400 exactly 2 at 200.
    const int count = static_cast<int>(whole) + (s2 / kBladeSpacing - whole > 0.0 ? 1 : 0);
    const double pitch = count > 0 ? s2 / count : 0.0;
    // A length of 200 gives blades 100 wide and 250 gives 150; from just above 250 the width is
    // fixed at 200.
    double w = std::fabs(length) <= kLongDamper ? std::fabs(length) - kShortDamper : kLongBlade;
    // Limits the width to twice s1: with s1 at 80, a width of 200 becomes 160.
    if (w / 2.0 > s1) w = 2.0 * s1;
    // Up to that length the computed width is zero or less, so no plate is added; the entity is
    // still made and styled.
    if (std::fabs(length) > kShortDamper) {
      // Centres the stack on m: three blades sit at -pitch, 0 and +pitch along b.
      Point3d centre = Along(m, b, -((count - 1) / 2.0) * pitch);
      for (int j = 0; j < count && status == 0; ++j) {
        status = AddPlateSolid(centre, w, 0.75 * s1, bladeU, bladeV, kNoHatch, chain.pending);
        centre = Along(centre, b, pitch);
      }
    }
  } else if (round) {
    status = AddDiscSolid(m, 3.0 / 8.0 * s1, s1 / 2.0, bladeU, bladeV, kNoHatch, chain.pending);
  } else {
    // The earlier steps each test one flag and treat the rest as the other shape, so material of
    // neither class is turned away only here.
    return chain.Fail(kDamperNotRectOrRound);
  }
  if (status == 0) status = AddPartStyle(chain.pending);
  if (status != 0) return chain.Fail(status);
  // No id is kept for the blades or the handle; mainEntityId stays that of the body.
  status = LinkPending(&chain, nullptr);
  if (status != 0) return status;

  // 11. The handle.
  read = CreateEntity(kClassDuct, layer, 1, kModeNumber, &chain.pending);
  if (read != 0) return chain.Fail(static_cast<int32_t>(read));
  Point3d v{};
  // The third direction, sideways to the duct, is needed by the lever handle alone.
  PerpendicularToBoth(a, dir, &v);
  // Half of s1 is passed because s1 is measured along a, the direction in which the handle stands
  // out.
  status = AddHandle(HandleOf(GetDuctType_SubType(work->ductType)), rect, m, s1 / 2.0, a, dir, v, chain.pending);
  if (status == 0) status = AddPartStyle(chain.pending);
  if (status != 0) return chain.Fail(status);
  status = LinkPending(&chain, nullptr);
  if (status != 0) return status;

  // 12. Port lines.
  const int slot[2] = {kMainRouteSlot, kBranchRouteSlot};
  for (int i = 0; i < 2; ++i) {
    // Each line runs from inside the damper out to its end. It carries the route's own size1 and
    // size2, so the handle's orientation does not swap them, and both slots receive an id even
    // when only one route is present.
    status = AddPortLine(Along(f[i], dir, sign[i] * kPortLineLength), f[i], r.size1, r.size2, layer, &chain,
                         &work->routes[slot[i]].portEntityIds[0]);
    if (status != 0) return status;
  }

  // 13. The label.
  const std::string name = work->partText[0] != '\0' ? std::string(work->partText) : MessageEuc(kMessageDefaultName);
  char text[256];
  if (rect) {
    // A 600 by 400 damper of length 250 reads "600x400x250L" after the name; the sign of the
    // length is dropped.
    std::snprintf(text, sizeof(text), "%s%gx%gx%gL", name.c_str(), r.size1, r.size2, std::fabs(length));
  } else {
    std::snprintf(text, sizeof(text), "%s%g%sx%gL", name.c_str(), r.size1, MessageEuc(kMessageDiameter).c_str(),
                  std::fabs(length));
  }
  status = AddLabel(m, text, layer, &chain);
  if (status != 0) return status;

  // 14.
  return CloseChain(&chain);
}
