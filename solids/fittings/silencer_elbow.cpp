/*
 * Builds the solid of a lined elbow for sub types 2817 and 2818 through one shared builder, where
 * a flag picks the variant. The input is checked and the bend radius settled first; then the leg
 * ends on the two port axes are computed, and from them the inset points Q and the flange faces R
 * on which the solids hang. Flanges, duct bend and casing go into one duct entity, which joins the
 * out chain before the port lines and the label do. Until that link the duct has to be freed on
 * its own; afterwards freeing the out chain covers it.
 */
#include "solids/fittings/silencer_elbow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "geometry/kernel.h"
#include "geometry/point_ops.h"
#include "geometry/space3d.h"
#include "geometry/vector.h"
#include "handover/material_classes.h"
#include "parts/duct_flow.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "parts/table_files.h"
#include "platform/jtext.h"
#include "solids/common/builder_helpers.h"
#include "solids/common/fitting_geometry.h"
#include "solids/common/fitting_record.h"
#include "solids/common/solid_primitives.h"
#include "solids/fittings/duct_fitting_builders.h"
#include "solids/fittings/elbow.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

using namespace pointops;

namespace {

constexpr int32_t kDuctModeNumber = 8;
constexpr int32_t kLabelSheet = 50;
constexpr int32_t kLabelModeNumber = 8;
constexpr double kPortLineLength = 500.0;
constexpr double kMaxRadiusLength = 10000.0;
constexpr double kDefaultFlangeWidth = 30.0;
constexpr int32_t kFlangelessMaterial = 103;
// 2817 flanges only the ducts of these materials.
constexpr int32_t kFlangedMaterialA = 101;
constexpr int32_t kFlangedMaterialB = 106;
constexpr int kStubEdgeMode = 1;
// The smallest radius a bend keeps beyond the lining, and the casing
// allowance of 2817 on each side (fixed, whatever the lining width).
constexpr double kMinRadiusMargin = 50.0;
constexpr double kCasing2817Allowance = 100.0;
// Slack taken off the lower limits in the radius checks, so a value that rounding puts just below
// a limit still passes.
constexpr double kRadiusTolerance = 0.001;

// Bend shape codes: the duct bend and the hatched casing.
constexpr int32_t kShape2818Duct = 6;
constexpr int32_t kShape2818Casing = 7;
constexpr int32_t kShape2817Duct = 2;
constexpr int32_t kShape2817Casing = 4;

// Lines of the command message table.
constexpr int kMessage2818Prefix = 58;
constexpr int kMessage2817Prefix = 1;
constexpr int kMessageDiameter = 34;

struct Lining {
  double a;       // lining width
  double b;       // casing side allowance (2818)
  double l;       // casing allowance above and below
  int32_t angle;  // hatch angle
  int32_t pitch;  // hatch pitch
};

// A failed lookup puts the fallback back in place, whatever the call left in `value`.
double Symbol(const char* name, double fallback) {
  double value = fallback;
  if (GetDefineSymbol(name, &value) != 0) value = fallback;
  return value;
}

Lining ReadLining() {
  Lining lining{};
  lining.a = Symbol("DCbunkia", 100.0);
  lining.b = Symbol("DCbunkib", 50.0);
  lining.l = Symbol("DCbunkil", 50.0);
  lining.angle = static_cast<int32_t>(Symbol("DCkakudo", 45.0));
  double pitch = Symbol("DChpislb", 1.0);
  if (pitch < 0.1) pitch = 1.0;
  lining.pitch = static_cast<int32_t>(pitch);
  return lining;
}

std::string Message(int n) {
  std::string text;
  GetCommandMessage(n, &text);
  return text;
}

// Exit for failures once the duct exists: frees the duct and the out chain and hands `status` back
// for a direct return. After the duct has been linked to the out chain, null must be passed for
// it, or the same entity would be freed twice.
int32_t Fail(Index* duct, Index** outChain, int32_t status) {
  FreeEntityChain(duct);
  FreeEntityChain(*outChain);
  *outChain = nullptr;
  return status;
}

// One of the two builders; `v2817` picks the variant.
int32_t BuildSilencerElbow(Index* fitting, FittingWorkRecord* work, Index** outChain, bool v2817) {
  // Tested before the other arguments because the next line writes through it; later failures then
  // leave the caller with a null chain.
  if (outChain == nullptr) return kFittingBadArgument;
  *outChain = nullptr;
  if (fitting == nullptr || work == nullptr) return kFittingBadArgument;

  // 1.
  const Lining lining = ReadLining();
  const double a = lining.a;
  const RouteRecord& r0 = work->routes[kMainRouteSlot];
  const RouteRecord& r2 = work->routes[kBranchRouteSlot];
  double w0 = r0.portWidth;
  double w2 = r2.portWidth;
  const double h0 = r0.portHeight;
  const Point3d dirs[2] = {r0.direction, r2.direction};
  const Point3d axes[2] = {r2.refAxis, r2.ownAxis};

  // 2.
  if (!ElbowEndsSquare(r0, r2)) return v2817 ? kSilencer2817EndsTwisted : kSilencer2818EndsTwisted;

  // 3.
  JktypeRecord jktype{};
  int32_t status = GetSubrecord(fitting, kKindJktype, 1, &jktype);
  int32_t layer = 0;
  if (status == 0) status = GetEntityLayer(fitting, &layer);
  if (status != 0) return status;
  const int32_t material = jktype.dat[jktype_field::kMaterial];
  const int materialClass = CheckMaterial(material, 3);
  // 2818 is built rectangular whatever the material; 2817 only if the material's class has the
  // rectangular bit.
  const bool rect = !v2817 || (materialClass & kMaterialClassRectDuct) != 0;
  // The width that a ratio parameter multiplies: the branch width, or the main route's `size1` for
  // a round 2817.
  double ratioWidth = w2;
  if (v2817 && (materialClass & kMaterialClassRoundDuct) != 0) {
    // A round duct keeps one diameter through the bend.
    w2 = w0;
    ratioWidth = r0.size1;
  }

  // 4.
  double radius = 0.0;
  if (!ElbowRadiusByParam(work->param[silencer_elbow_param::kRadius], ratioWidth, kMaxRadiusLength, &radius)) {
    return v2817 ? kSilencer2817BadRadius : kSilencer2818BadRadius;
  }
  if (v2817) {
    // From here on the 2817 radius contains the lining width. A 400 branch with ratio 1 gives 400,
    // then 500 with the default lining of 100.
    radius += a;
    // With a lining of 100 the limit is 150: ratio 0.5 on an 80 wide branch gives 40 + 100 = 140
    // and is refused, while a length of 50 gives 150 and passes.
    if (radius < a + kMinRadiusMargin - kRadiusTolerance) return kSilencer2817RadiusTooSmall;
  }

  // 5.
  Index* duct = nullptr;
  // The duct belongs to this function until it is linked to the out chain, so each failure in
  // between has to leave through Fail with `duct`.
  status = CreateEntity(kClassDuct, layer, 1, kDuctModeNumber, &duct);
  if (status != 0) return status;
  Point3d corner{}, onBranch{};
  status = IntersectPortAxes(dirs[0], dirs[1], r0.line2, r2.line2, &corner, &onBranch);
  if (status != 0) return Fail(duct, outChain, status);
  Point3d axisLines[kFittingRouteSlots][2] = {};
  axisLines[kMainRouteSlot][0] = r0.line2[0];
  axisLines[kMainRouteSlot][1] = r0.line2[1];
  axisLines[kBranchRouteSlot][0] = r2.line2[0];
  axisLines[kBranchRouteSlot][1] = r2.line2[1];
  Point3d legs[2];
  status = ComputeElbowLegEnds(axisLines, w0, w2, radius, axes[0], axes[1], dirs[0], dirs[1], &legs[0], &legs[1]);
  if (status != 0) return Fail(duct, outChain, status);
  double distance = 0.0;
  // Drops the branch leg end onto the line through the corner along the branch direction. The 1000
  // merely sets a second point to define that line.
  ProjectPointOnLine3D(corner, Add(corner, Scale(dirs[1], 1000.0)), legs[1], &legs[1], &distance);

  // 6. Q: a inside the leg end; R: the flange's inner face.
  const double widths[2] = {w0, w2};
  int32_t seriesFlag = 0;
  if (v2817) {
    ZflagRecord zflag{};
    if (GetSubrecord(fitting, kKindZflag, 1, &zflag) == 0) seriesFlag = zflag.dat[zflag_field::kFlangeSeries];
  }
  Point3d q[2], r[2];
  for (int i = 0; i < 2; ++i) {
    // The main direction runs into the bend and the branch direction away from it, so the sign
    // makes positive offsets point into the fitting at both ends. With a = 100, Q is legs[0] + 100
    // d0 on the main side and legs[1] - 100 d1 on the branch side.
    const double s = i == 0 ? 1.0 : -1.0;
    const double size = std::max(widths[i], h0);
    // 2817 materials other than the two flanged ones keep 0, and R then coincides with the leg
    // end.
    double flange = 0.0;
    if (v2817) {
      if (material == kFlangedMaterialA || material == kFlangedMaterialB) {
        flange = kDefaultFlangeWidth;
        if (GetDuctFlangeWidth(material, seriesFlag, size, &flange) != 0) flange = kDefaultFlangeWidth;
      }
    } else {
      flange = ElbowFlangeWidth(material, size);
    }
    q[i] = Add(legs[i], Scale(dirs[i], s * a));
    r[i] = Add(legs[i], Scale(dirs[i], s * flange));
    status = rect ? AddRectFlange(legs[i], r[i], widths[i], h0, axes[i], dirs[i], duct)
                  : AddRoundFlange(legs[i], r[i], widths[i], h0, axes[i], dirs[i], seriesFlag, duct);
    if (status != 0) return Fail(duct, outChain, status);
  }

  // 7.
  double deflection = 0.0;
  status = GetAngleBetweenLines(r0.line2[0], r0.line2[1], r2.line2[0], r2.line2[1], &deflection);
  if (status != 0) return Fail(duct, outChain, status);
  if (v2817) {
    // The chord between the inset points is twice the axis radius times sin(deflection / 2),
    // solved here for the radius. With a right angle and both points 250 from the corner the chord
    // is 353.55, and 176.78 / 0.7071 gives 250, just the limit for a width of 400 (200 + 50).
    const double half = std::sin(DegToRad(deflection / 2.0));
    const double bend = (GetDistance3D(q[0], q[1]) / 2.0) / half;
    // A right angle at the smallest radius (r = a + 50) meets the limit
    // exactly; the rounding of the sine must not refuse it.
    if (bend < w0 / 2.0 + kMinRadiusMargin - kRadiusTolerance) return Fail(duct, outChain, kSilencer2817MainTooTight);
    if (bend < w2 / 2.0 + kMinRadiusMargin - kRadiusTolerance) {
      return Fail(duct, outChain, kSilencer2817BranchTooTight);
    }
  }
  // Moving both tangent points in by a shortens the bend radius by a / tan(deflection / 2),
  // written here with the complement angle. For a = 100 a right angle gives 100, a deflection of
  // 60 degrees 173.2.
  const double t = a * std::tan(DegToRad(90.0 - deflection / 2.0));
  const double heights[2] = {h0, h0};

  // 8. - 9.
  if (v2817) {
    if (rect) {
      status = AddBendBoxSolid(r, widths, heights, axes, dirs, radius - t, HatchRecord{kShape2817Duct, 0, 0}, duct);
    } else {
      // The box bends are given their inner radius; the cylinder needs that of its axis, hence the
      // added half width.
      const double radii[2] = {w0 / 2.0, w0 / 2.0};
      const Point3d across[2] = {r0.widthLine.direction, r2.widthLine.direction};
      status = AddCylinderSolid(r, radii, radii, across, dirs, 4, radius - t + w0 / 2.0, HatchRecord{0, 0, 0}, duct);
    }
  } else {
    status = AddBendBoxSolid(q, widths, heights, axes, dirs, radius - t, HatchRecord{kShape2818Duct, 0, 0}, duct);
    for (int i = 0; i < 2 && status == 0; ++i) {
      // The centres follow the route direction: flange to Q on the main side, Q to flange on the
      // branch side.
      const Point3d centres[2] = {i == 0 ? r[0] : q[1], i == 0 ? q[0] : r[1]};
      const double w[2] = {widths[i], widths[i]};
      const Point3d ax[2] = {axes[i], axes[i]};
      const Point3d d[2] = {dirs[i], dirs[i]};
      status = AddBoxSolid(centres, w, heights, ax, d, HatchRecord{0, 0, 0}, kStubEdgeMode, duct);
    }
  }
  if (status != 0) return Fail(duct, outChain, status);

  // 10.
  {
    // For 2817 the 100 is the whole extra width, 50 on each side, while b of 2818 counts once per
    // side.
    const double side = v2817 ? kCasing2817Allowance : 2.0 * lining.b;
    const double casingWidths[2] = {w0 + side, w2 + side};
    const double casingHeights[2] = {h0 + 2.0 * lining.l, h0 + 2.0 * lining.l};
    // Widening by 50 a side takes 50 off the inner radius, so casing and duct bend share one axis:
    // 400 wide at inner radius 400 and 500 wide at 350 both have an axis radius of 600.
    const double casingRadius = radius - t - (v2817 ? kCasing2817Allowance / 2.0 : lining.b);
    const HatchRecord hatch{v2817 ? kShape2817Casing : kShape2818Casing, lining.angle, lining.pitch};
    status = AddBendBoxSolid(q, casingWidths, casingHeights, axes, dirs, casingRadius, hatch, duct);
  }

  // 11.
  if (status == 0) {
    const StyleRecord style{static_cast<uint32_t>(MakeStyleCode(1, "solid"))};
    status = AddSubrecords(duct, kKindStyle, {&style});
  }
  if (status == 0) status = AssignEntityNumbers(duct);
  EntityId id = 0;
  if (status == 0) status = GetEntityId(duct, &id);
  if (status != 0) return Fail(duct, outChain, status);
  work->mainEntityId = id;
  // The out chain owns the duct from here on, so later failures pass null to Fail.
  LinkEntityChain(outChain, duct);

  // 12.
  const int slots[2] = {kMainRouteSlot, kBranchRouteSlot};
  for (int i = 0; i < 2; ++i) {
    const double s = i == 0 ? 1.0 : -1.0;
    const RouteRecord& route = work->routes[slots[i]];
    const double lineWidth = v2817 ? route.size1 : widths[i];
    const double lineHeight = v2817 ? route.size2 : h0;
    // Each line starts 500 inside the leg end and finishes on it.
    status = AddDuctPortLine(Add(legs[i], Scale(dirs[i], s * kPortLineLength)), legs[i], lineWidth, lineHeight, layer,
                             &work->routes[slots[i]].portEntityIds[0], outChain);
    if (status != 0) return Fail(nullptr, outChain, status);
  }

  // 13.
  char size[256];
  std::string text;
  if (!v2817) {
    std::snprintf(size, sizeof size, "%gx%gx%gr", w2, h0, radius);
    text = Message(kMessage2818Prefix) + size;
  } else if (rect) {
    std::snprintf(size, sizeof size, "%gx%gx%gr", r2.size1, r0.size2, radius);
    text = Message(kMessage2817Prefix) + size;
  } else {
    std::snprintf(size, sizeof size, "%g", r0.size1);
    text = Message(kMessage2817Prefix) + size + Message(kMessageDiameter);
    std::snprintf(size, sizeof size, "x%gr", radius);
    text += size;
  }
  Index* label = nullptr;
  // Message text and figures are joined first, then converted from Shift-JIS to EUC in one go.
  status = CreatePartHeadText(corner, kLabelSheet, SjisToEucText(text).c_str(), layer, kLabelModeNumber, &label);
  if (status == 0) status = AssignEntityNumbers(label);
  if (status != 0) {
    // The label is not in the out chain yet, so it is freed separately.
    FreeEntityChain(label);
    return Fail(nullptr, outChain, status);
  }
  LinkEntityChain(outChain, label);

  // 14.
  status = SetGroupLinks(*outChain);
  if (status != 0) return Fail(nullptr, outChain, status);
  return 0;
}

}  // namespace

int32_t BuildSilencerElbow2817(Index* fitting, FittingWorkRecord* work, Index** outChain) {
  return BuildSilencerElbow(fitting, work, outChain, true);
}

int32_t BuildSilencerElbow2818(Index* fitting, FittingWorkRecord* work, Index** outChain) {
  return BuildSilencerElbow(fitting, work, outChain, false);
}
