/*
 * Builds one duct entity for a rectangular inlet that forks into two bends, plus its marks and
 * port lines. SplitElbowWidth first divides the inlet width. BuildSplitElbow then fills one
 * SplitPart per outlet, and the later steps read and move the points stored there, so their order
 * matters: leg ends fix the common inlet plane, straight pieces and flanges shift the body ends,
 * and the bend bodies are drawn last between them. The duct and the level marks stay in separate
 * chains until the duct is numbered, then both join the output chain ahead of the port lines.
 * Results also go back into the work record as entity ids.
 */
#include "solids/fittings/split_elbow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "geometry/kernel.h"
#include "geometry/point_ops.h"
#include "geometry/space3d.h"
#include "geometry/vector.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "parts/table_files.h"
#include "solids/common/builder_helpers.h"
#include "solids/common/fitting_geometry.h"
#include "solids/common/fitting_record.h"
#include "solids/common/solid_primitives.h"
#include "solids/fittings/bend_level_mark.h"
#include "solids/fittings/duct_fitting_builders.h"
#include "solids/fittings/elbow.h"
#include "solids/fittings/guide_vanes.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

using namespace pointops;

namespace {

constexpr int32_t kDuctModeNumber = 8;
constexpr double kPortLineLength = 500.0;
constexpr double kMaxRadiusLength = 100000.0;
constexpr int kStraightEdgeMode = 1;
// Sub types outside the elbow table take their own offset as shape code.
constexpr int32_t kShapeCodeBase = 2560;

// One part of the split: its inlet on the common inlet, its outlet route.
struct SplitPart {
  // Points into the caller's work record and owns nothing.
  const RouteRecord* outlet;
  int slot;
  double inletWidth;   // Tk
  double width;        // Wk
  double height;       // Hk
  Point3d inletAxis;   // Sk: inner side at the inlet
  Point3d outletAxis;  // Ak: inner side at the outlet
  Point3d direction;   // Dk
  // The inlet's centre line moved sideways to the middle of this part's strip.
  Point3d inletLine[2];
  // In degrees, between the inlet and outlet port lines; 180 makes the radius correction of step 9
  // zero.
  double deflection;
  double radius;
  Point3d inletLeg;   // leg end on the inlet
  Point3d leg;        // Lk, leg end on the outlet
  double flange;      // Fk
  // Length of the outlet's straight piece without its flange; zero or negative means no piece is
  // built.
  double straight;    // Ek
  Point3d bodyStart;  // Mk
  Point3d bodyEnd;    // Nk
  Point3d port;       // Pk
};

// Single exit for failures once the duct exists: releases what was built, clears the caller's
// chain and hands the status through. After the duct and marks are linked into outChain, callers
// pass nullptr for both, since freeing them again beside the chain would release them twice.
int32_t Fail(Index* duct, Index* marks, Index** outChain, int32_t status) {
  FreeEntityChain(duct);
  FreeEntityChain(marks);
  FreeEntityChain(*outChain);
  *outChain = nullptr;
  return status;
}

// Tests one bit of the class mask; straight pieces are built only for materials that carry it.
bool IsRectDuct(int32_t material) { return (CheckMaterial(material, 3) & kMaterialClassRectDuct) != 0; }

double RoundWhole(double x) {
  double out = 0.0;
  RoundToDecimals(x, 0, 0, &out);
  return out;
}

}  // namespace

// Writes width only when it returns 0. An explicit width is the only one compared with the inlet;
// a computed one is a share of the inlet and stays below it while both outlets contribute a
// positive amount.
int32_t SplitElbowWidth(const FittingWorkRecord& work, double* width) {
  const double inlet = work.routes[kMainRouteSlot].portWidth;
  const double param = work.param[elbow_param::kSplitWidth];
  if (param > 0.0) {
    if (param >= inlet) return kSplitElbowBadSplit;
    *width = param;
    return 0;
  }
  double mode = 0.0;
  if (param < 0.0) {
    // -1 gives mode 0 (areas) and -2 gives mode 1 (airflows), which leaves 0 free to mean "ask the
    // define symbol".
    mode = std::fabs(param) - 1.0;
  } else if (GetDefineSymbol("Dwarizuke", &mode) != 0) {
    // A failed lookup falls back to splitting by areas.
    mode = 0.0;
  }
  const RouteRecord& out0 = work.routes[kBranchRouteSlot];
  const RouteRecord& out1 = work.routes[kSecondBranchRouteSlot];
  if (mode != 0.0) {
    const double total = out0.airflow + out1.airflow;
    // A zero sum would divide by zero, so this case warns and drops through to the area split
    // below.
    if (total != 0.0) {
      *width = inlet * out0.airflow / total;
      return 0;
    }
    std::fprintf(stderr, "\nWarning:Wind volume is zero.\n");
  }
  // For an inlet of 900 with outlets 400 x 300 and 200 x 300, the areas are 120000 and 60000, so
  // part 0 gets 900 * 120000 / 180000 = 600.
  const double a0 = out0.portWidth * out0.portHeight;
  const double total = a0 + out1.portWidth * out1.portHeight;
  // Outlets without area leave nothing to split by.
  if (total == 0.0) return kSplitElbowBadSplit;
  *width = inlet * a0 / total;
  return 0;
}

// On success the caller receives the chain through outChain; on failure outChain is null and the
// status tells why. The work record is changed as well: the second radius, the main entity id and
// the port entity ids are written into it.
int32_t BuildSplitElbow(Index* fitting, FittingWorkRecord* work, Index** outChain) {
  if (outChain == nullptr) return kFittingBadArgument;
  *outChain = nullptr;
  if (fitting == nullptr || work == nullptr) return kFittingBadArgument;

  // 1. The replaced radius is stored back with the fitting.
  if (work->param[elbow_param::kSecondRadius] == 0.0) {
    // A second radius of 0 means that part 1 turns with part 0's radius.
    work->param[elbow_param::kSecondRadius] = work->param[elbow_param::kRadius];
  }
  const RouteRecord& inlet = work->routes[kMainRouteSlot];
  const double win = inlet.portWidth;
  const double hin = inlet.portHeight;
  const Point3d din = inlet.direction;
  double split = 0.0;
  int32_t status = SplitElbowWidth(*work, &split);
  if (status != 0) return status;

  // 2.
  SplitPart parts[2] = {};
  const int slots[2] = {kBranchRouteSlot, kSecondBranchRouteSlot};
  for (int k = 0; k < 2; ++k) {
    SplitPart& p = parts[k];
    p.slot = slots[k];
    p.outlet = &work->routes[p.slot];
    p.inletWidth = k == 0 ? split : win - split;
    p.width = p.outlet->portWidth;
    p.height = p.outlet->portHeight;
    p.inletAxis = p.outlet->refAxis;
    p.outletAxis = p.outlet->ownAxis;
    p.direction = p.outlet->direction;
    // Places each strip against the inlet edge its inletAxis points to. With an inlet of 1000
    // split at 600, part 0 moves by (1000 - 600) / 2 = 200 and part 1 by 600 / 2 = 300; with
    // opposite axes the two strips then meet without gap or overlap.
    const Point3d shift = Scale(p.inletAxis, k == 0 ? (win - split) / 2.0 : split / 2.0);
    p.inletLine[0] = Add(inlet.line2[0], shift);
    p.inletLine[1] = Add(inlet.line2[1], shift);
    GetAngleBetweenLines(inlet.line2[0], inlet.line2[1], p.outlet->line2[0], p.outlet->line2[1], &p.deflection);
  }

  // 3.
  JktypeRecord jktype{};
  status = GetSubrecord(fitting, kKindJktype, 1, &jktype);
  int32_t layer = 0;
  if (status == 0) status = GetEntityLayer(fitting, &layer);
  if (status != 0) return status;
  const int32_t material = jktype.dat[jktype_field::kMaterial];
  // Nothing is owned before this entity is created, so the returns above need no cleanup; failures
  // after it go through Fail.
  Index* duct = nullptr;
  status = CreateEntity(kClassDuct, layer, 1, kDuctModeNumber, &duct);
  if (status != 0) return status;
  Index* marks = nullptr;

  // 4.
  const int32_t subType = GetDuctType_SubType(work->ductType);
  for (int k = 0; k < 2; ++k) {
    SplitPart& p = parts[k];
    Point3d corner{}, onOutlet{};
    status = IntersectPortAxes(din, p.direction, p.inletLine, p.outlet->line2, &corner, &onOutlet);
    if (status != 0) return Fail(duct, marks, outChain, status);
    if (!ElbowEndsSquare(inlet, *p.outlet)) return Fail(duct, marks, outChain, kSplitElbowEndsTwisted);
    if (!ElbowRadiusByParam(work->param[k == 0 ? elbow_param::kRadius : elbow_param::kSecondRadius], p.width,
                            kMaxRadiusLength, &p.radius)) {
      return Fail(duct, marks, outChain, kSplitElbowBadRadius);
    }
    // Either part's outlet goes into the first branch slot, so the leg computation sees a plain
    // elbow with one inlet and one outlet, whichever part is being worked on.
    Point3d axisLines[kFittingRouteSlots][2] = {};
    axisLines[kMainRouteSlot][0] = p.inletLine[0];
    axisLines[kMainRouteSlot][1] = p.inletLine[1];
    axisLines[kBranchRouteSlot][0] = p.outlet->line2[0];
    axisLines[kBranchRouteSlot][1] = p.outlet->line2[1];
    status = ComputeElbowLegEnds(axisLines, p.inletWidth, p.width, p.radius, p.inletAxis, p.outletAxis, din,
                                 p.direction, &p.inletLeg, &p.leg);
    if (status != 0) return Fail(duct, marks, outChain, status);
    if (ElbowSquaresBranchEnd(subType)) {
      // The outlet end takes the inlet's height, and its leg end is moved onto the line through
      // the corner along the outlet direction. Step 8 sizes the flange and places the outlet from
      // these two values, so they must be settled here.
      p.height = hin;
      double distance = 0.0;
      ProjectPointOnLine3D(corner, Add(corner, Scale(p.direction, 1000.0)), p.leg, &p.leg, &distance);
    }
  }

  // 5. The common inlet plane lies at the leg end farther up the inlet.
  const Point3d& inletStart = inlet.line2[0];
  // On a tie part 0's leg end is taken. Both bodies start from this one plane because they share a
  // single inlet flange.
  const Point3d& farther = GetDistance3D(parts[1].inletLeg, inletStart) > GetDistance3D(parts[0].inletLeg, inletStart)
                               ? parts[1].inletLeg
                               : parts[0].inletLeg;
  Point3d v{};
  double distance = 0.0;
  // The leg ends lie on the shifted strip lines, so the chosen one is projected back onto the
  // inlet's own centre line. The result v is the flange's outer face, and u, one flange width
  // along the flow, its inner face.
  ProjectPointOnLine3D(inlet.line2[0], inlet.line2[1], farther, &v, &distance);
  // The inlet flange follows the inlet width alone.
  const double n = ElbowFlangeWidth(material, win);
  Point3d u = Add(v, Scale(din, n));
  // Same sideways shift as in step 2, 200 and 300 for a 1000 inlet split at 600, now applied at
  // the flange's inner face.
  for (SplitPart& p : parts) p.bodyStart = Add(u, Scale(p.inletAxis, win / 2.0 - p.inletWidth / 2.0));

  // 6.
  const HatchRecord noHatch{0, 0, 0};
  // The straight parameter includes the flange, so only the rest is built as boxes.
  const double e = work->param[elbow_param::kMainStraight] - n;
  if (e > 0.0 && IsRectDuct(inlet.material)) {
    for (SplitPart& p : parts) {
      const Point3d centres[2] = {Sub(p.bodyStart, Scale(din, n + e)), Sub(p.bodyStart, Scale(din, n))};
      const double widths[2] = {p.inletWidth, p.inletWidth};
      const double heights[2] = {hin, hin};
      const Point3d axes[2] = {p.inletAxis, p.inletAxis};
      const Point3d dirs[2] = {din, din};
      status = AddBoxSolid(centres, widths, heights, axes, dirs, noHatch, kStraightEdgeMode, duct);
      if (status == 0) status = MarkBoxJointFaces(0, 1, kKindSrectangle2, duct);
      if (status != 0) return Fail(duct, marks, outChain, status);
    }
    // With v at 0, a flange of 30 and a straight parameter of 200, e is 170. The boxes run from
    // -170 to 0, the flange moves to -200..-170, and the bodies start at 0 instead of 30. The
    // boxes use the old bodyStart, so this shift has to follow the loop.
    u = Sub(u, Scale(din, n + e));
    v = Sub(v, Scale(din, n + e));
    for (SplitPart& p : parts) p.bodyStart = Sub(p.bodyStart, Scale(din, n));
  }

  // 7.
  status = AddRectFlange(v, u, win, hin, parts[0].inletAxis, din, duct);
  if (status != 0) return Fail(duct, marks, outChain, status);

  // 8.
  const int straightParams[2] = {elbow_param::kBranchStraight, elbow_param::kSecondBranchStraight};
  for (int k = 0; k < 2; ++k) {
    SplitPart& p = parts[k];
    // Unlike the inlet flange, this one depends on the larger side, height included.
    p.flange = ElbowFlangeWidth(material, std::max(p.width, p.height));
    p.bodyEnd = Sub(p.leg, Scale(p.direction, p.flange));
    p.straight = work->param[straightParams[k]] - p.flange;
    p.port = p.leg;
    if (p.straight > 0.0 && IsRectDuct(p.outlet->material)) {
      const Point3d centres[2] = {p.leg, Add(p.leg, Scale(p.direction, p.straight))};
      const double widths[2] = {p.width, p.width};
      const double heights[2] = {p.height, p.height};
      const Point3d axes[2] = {p.outletAxis, p.outletAxis};
      const Point3d dirs[2] = {p.direction, p.direction};
      status = AddBoxSolid(centres, widths, heights, axes, dirs, noHatch, kStraightEdgeMode, duct);
      if (status == 0) status = MarkBoxJointFaces(1, 0, kKindSrectangle2, duct);
      if (status != 0) return Fail(duct, marks, outChain, status);
      // Until the flange is drawn, bodyEnd stands for the flange's inner face. With the leg end at
      // 0, a flange of 30 and a straight parameter of 200, the box covers 0..170 and the flange
      // 170..200, with the port at 200.
      p.bodyEnd = centres[1];
      p.port = Add(p.bodyEnd, Scale(p.direction, p.flange));
    }
    status = AddRectFlange(p.port, p.bodyEnd, p.width, p.height, p.outletAxis, p.direction, duct);
    if (status != 0) return Fail(duct, marks, outChain, status);
    if (p.straight > 0.0) p.bodyEnd = Sub(p.bodyEnd, Scale(p.direction, p.straight));
  }

  // 9.
  const int32_t shapeCode = ElbowBendShapeCode(subType, subType - kShapeCodeBase);
  const int innerOverrides[2] = {elbow_param::kInnerOverride, elbow_param::kSecondInnerOverride};
  const int outerOverrides[2] = {elbow_param::kOuterOverride, elbow_param::kSecondOuterOverride};
  const int vaneSwitches[2] = {elbow_param::kVanes, elbow_param::kSecondVanes};
  for (int k = 0; k < 2; ++k) {
    SplitPart& p = parts[k];
    // At a right angle the tangent is 1, so flanges of 30 and 40 give 40 and a radius of 500 is
    // drawn as 460. The same value goes to the radius overrides.
    const double correction = std::max(p.flange, n) * std::tan(DegToRad(90.0 - p.deflection / 2.0));
    const Point3d centres[2] = {p.bodyStart, p.bodyEnd};
    const double widths[2] = {p.inletWidth, p.width};
    const double heights[2] = {hin, p.height};
    const Point3d axes[2] = {p.inletAxis, p.outletAxis};
    const Point3d dirs[2] = {din, p.direction};
    status = AddBendBoxSolid(centres, widths, heights, axes, dirs, p.radius - correction, HatchRecord{shapeCode, 0, 0},
                             duct);
    if (status == 0) {
      status = MarkBoxJointFaces(work->param[elbow_param::kMainStraight] - n - p.flange > 0.0 ? 1 : 0,
                                 work->param[straightParams[k]] > 0.0 ? 1 : 0, kKindSrectangle2, duct);
    }
    if (status == 0) {
      status =
          ApplyBendRadiusOverrides(duct, work->param[innerOverrides[k]], work->param[outerOverrides[k]], correction);
    }
    if (status != 0) return Fail(duct, marks, outChain, status);

    // Vanes are optional: if they cannot be built, the label is left out and the elbow still goes
    // on.
    if (work->param[vaneSwitches[k]] == 1.0) {
      double ri = 0.0, ri2 = 0.0, ro = 0.0, ro2 = 0.0;
      GetBendInnerRadius(kKindSrectangle2, duct, work->param[innerOverrides[k]], &ri, &ri2);
      GetBendOuterRadius(kKindSrectangle2, duct, work->param[outerOverrides[k]], &ro, &ro2);
      if (BuildGuideVanes(work->ductType, ri, ro, ri2, ro2, centres, widths, heights, axes, dirs, duct) == 0) {
        // Part 1's label is derived from the rounded split rather than from its own width, so both
        // add up to the inlet: if part 0 reads 333 in a 1000 inlet, part 1 reads 667.
        const double roundedSplit = RoundWhole(split);
        const double labelWidths[2] = {k == 0 ? roundedSplit : RoundWhole(win - roundedSplit), RoundWhole(p.width)};
        AddSplitVaneLabel(labelWidths, heights, fitting, duct);
      }
    }
    // One switch serves both parts. The cast cuts off decimals, so 0.5 counts as off, and a mark
    // that cannot be placed is skipped.
    if (static_cast<int32_t>(work->param[elbow_param::kLevelMark]) != 0) {
      Index* mark = PlaceBendFlatMark(kKindSrectangle2, duct);
      if (mark != nullptr) LinkEntityChain(&marks, mark);
    }
  }

  // 10.
  const StyleRecord style{static_cast<uint32_t>(MakeStyleCode(1, "solid"))};
  status = AddSubrecords(duct, kKindStyle, {&style});
  if (status == 0) status = AssignEntityNumbers(duct);
  EntityId id = 0;
  // The id is read only after the numbering has succeeded.
  if (status == 0) status = GetEntityId(duct, &id);
  if (status != 0) return Fail(duct, marks, outChain, status);
  work->mainEntityId = id;
  // From here the output chain holds the duct and then the marks, so later failures free that
  // chain alone.
  LinkEntityChain(outChain, duct);
  if (marks != nullptr) LinkEntityChain(outChain, marks);

  // 11. Part 0's outlet, part 1's outlet, the inlet.
  for (const SplitPart& p : parts) {
    // Each line ends at the port face and starts 500 back inside the fitting. Outlet directions
    // point out of the fitting, hence the subtraction; the inlet direction points into it, so the
    // inlet's line below adds.
    status = AddDuctPortLine(Sub(p.port, Scale(p.direction, kPortLineLength)), p.port, p.width, p.height, layer,
                             &work->routes[p.slot].portEntityIds[0], outChain);
    if (status != 0) return Fail(nullptr, nullptr, outChain, status);
  }
  status = AddDuctPortLine(Add(v, Scale(din, kPortLineLength)), v, win, hin, layer,
                           &work->routes[kMainRouteSlot].portEntityIds[0], outChain);
  if (status != 0) return Fail(nullptr, nullptr, outChain, status);

  // 12.
  status = SetGroupLinks(*outChain);
  if (status != 0) return Fail(nullptr, nullptr, outChain, status);
  return 0;
}
