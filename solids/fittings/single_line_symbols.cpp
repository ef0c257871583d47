// Single-line symbols: the view passes of BuildAltDuctOther and
// BuildAltElbowBranch, the main-route check and the view classification,
// and the labels of collars and guide vanes.
#include "solids/fittings/single_line_symbols.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "geometry/plane2d.h"
#include "geometry/vector.h"
#include "handover/core_tables.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "parts/part_frames.h"
#include "parts/table_files.h"
#include "platform/jtext.h"
#include "platform/text.h"
#include "solids/common/builder_helpers.h"
#include "solids/common/fitting_record.h"
#include "solids/fittings/duct_fitting_builders.h"
#include "solids/fittings/s_duct.h"
#include "solids/fittings/single_line_draw.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/search.h"
#include "store/store.h"

namespace {

// The two view checks use this differently: CheckAltMainRoutes calls a route end-on when it is
// shorter than 0.1, while ClassifyAltView calls it long only when it is longer than 0.1. A plan
// length of exactly 0.1 passes the first check but counts as end-on in the second.
constexpr double kPlanTolerance = 0.1;

constexpr int32_t kKindBranchSplit = 1;
constexpr int32_t kKindBranch = 2;
constexpr int32_t kKindDamper = 4;
constexpr int32_t kKindSDuct = 8;
constexpr int32_t kKindBeamWrap = 9;
constexpr int32_t kKindElbow = 10;

constexpr int32_t kFittedCollar = 517;
constexpr int32_t kInsertedCollar = 518;

// A route slot is empty when its routeId is 0; the other fields of such a slot say nothing about
// the fitting.
bool Present(const RouteRecord& route) { return route.routeId != 0; }

// Height is ignored, so in a pass's frame a route running along the view direction comes out with
// a length near 0. That is how end-on routes are recognised.
double PlanLength(const RouteRecord& route) { return Distance2D(route.centreLine[0], route.centreLine[1]); }

// The builder of a duct kind for BuildAltDuctOther; null when none.
AltPassBuilder OtherBuilder(int32_t kind) {
  // Kinds 8 and 17 share one symbol, but only kind 8 goes through the trial solid build in
  // BuildAltDuctOther. The caller turns null into a different status for pass 0 than for passes
  // 1-5.
  switch (kind) {
    case 3:
      return BuildAltHopper;
    case 4:
      return BuildAltDamper;
    case 5:
      return BuildAltShortDuct;
    case 6:
      return BuildAltCanvas;
    case 7:
      return BuildAltCoil;
    case 8:
    case 17:
      return BuildAltSDuctDrum;
    case 9:
      return BuildAltBeamWrap;
    case 12:
      return BuildAltFlangeStop;
    case 16:
      return BuildAltVavCav;
    default:
      return nullptr;
  }
}

// Ends a failed build: the out chain is freed and left empty.
int32_t FailBuild(Index** outChain, int32_t status) {
  FreeChainAt(outChain);
  return status;
}

// Keeps the first part-head label of the chain and frees every later one.
void KeepFirstLabel(Index** chain) {
  bool seen = false;
  Index* e = *chain;
  while (e != nullptr) {
    // Read before the entity may be unlinked and freed below; afterwards e can no longer be
    // followed.
    Index* next = e->next;
    int32_t classNo = 0;
    // An entity whose class cannot be read ends the walk without an error, so labels after it stay
    // in the chain.
    if (GetEntityClass(e, &classNo) != 0) return;
    if (classNo == kClassPartHead) {
      if (seen) {
        UnlinkEntity(chain, e);
        // The entity is already out of the chain here, so if the commit fails it is freed
        // directly; nothing else would still hold it.
        if (CommitEntity(e, kCommitFree) != 0) FreeEntity(e);
      }
      seen = true;
    }
    e = next;
  }
}

// Group links over the chain and its first entity as the main entity.
int32_t FinishChain(FittingWorkRecord* work, Index** outChain) {
  int32_t status = 0;
  if (*outChain != nullptr) status = SetGroupLinks(*outChain);
  if (status != 0) return status;
  EntityId id = 0;
  status = GetEntityId(*outChain, &id);
  if (status != 0) return status;
  // Written only after both calls succeeded, so a failure leaves the earlier mainEntityId in
  // place.
  work->mainEntityId = id;
  return 0;
}

// The straightness test of two routes: 0 when their plan angles agree (or
// are opposite), else 1.
int StraightClass(const RouteRecord& a, const RouteRecord& b) {
  const double angleA = NormalizeAngleDeg(PointAngleDeg(a.centreLine[0], a.centreLine[1]));
  const double angleB = NormalizeAngleDeg(PointAngleDeg(b.centreLine[0], b.centreLine[1]));
  // The raw difference can land near 0, 180 or 360 for parallel lines, hence three tests. Angles
  // of 10 and 190 give 180, and 359.95 and 0 give 359.95, which is within 0.1 of 360: both pairs
  // are straight. Angles of 0 and 90 give 90 and are in-plane.
  const double d = std::fabs(angleA - angleB);
  if (d < 0.1 || std::fabs(d - 180.0) < 0.1 || std::fabs(d - 360.0) < 0.1) return kAltViewStraight;
  return kAltViewInPlane;
}

// routes[0] seen end-on: toward the viewer when its far end is higher.
int MainEndOnClass(const RouteRecord& main) {
  // In the pass's frame z is the depth along the view. Equal heights count as leaving away from
  // the viewer.
  return main.centreLine[1].z > main.centreLine[0].z ? kAltViewMainToward : kAltViewMainAway;
}
// routes[2] seen end-on: toward the viewer when its far end is higher.
int BranchEndOnClass(const RouteRecord& branch) {
  // The ends are compared the other way round from MainEndOnClass, because a branch has its port
  // at centreLine[1] and the main route has it at centreLine[0]. Equal heights again count as
  // away.
  return branch.centreLine[0].z > branch.centreLine[1].z ? kAltViewBranchToward : kAltViewBranchAway;
}

// The guide vane label text of one branch (EUC-JP).
std::string VaneLabel(double width, double height) {
  double w = 0.0;
  double h = 0.0;
  RoundToDecimals(width, 0, 0, &w);
  RoundToDecimals(height, 0, 0, &h);
  // The text is joined in Shift-JIS and converted once as a whole; both numbers are printed
  // without decimals.
  return SjisToEucText(std::string(Jp("ガイドベーン")) + altdraw::Format("%.0lfx%.0lf", w, h));
}

// The labels of BuildAltElbowBranch, in front of the chain.
int32_t AddElbowBranchLabels(const FittingWorkRecord& work, int32_t kind, int32_t subType, AltSymbolChain* labels) {
  const RouteRecord& main = work.routes[kMainRouteSlot];
  const RouteRecord& branch = work.routes[kBranchRouteSlot];
  const RouteRecord& second = work.routes[kSecondBranchRouteSlot];
  if (kind == kKindElbow) {
    const double w0 = main.portWidth;
    const double h0 = main.portHeight;
    const bool vanes2 = work.param[alt_param::kVaneBranch] == 1.0;
    const bool vanes3 = work.param[alt_param::kVaneSecond] == 1.0;
    // With no second branch, or no vanes on either one, share and rest both stay at the full main
    // width.
    double share = w0;
    double rest = w0;
    if (Present(second) && (vanes2 || vanes3)) {
      const double split = work.param[alt_param::kVaneSplit];
      // A positive split is the width given to routes[2]: a main width of 600 and a split of 200
      // give 200 and 400. A split equal to or above the main width is refused, since nothing would
      // be left for routes[3].
      if (split > 0.0) {
        if (!(w0 > split)) return kAltVaneSplitTooWide;
        share = split;
        rest = w0 - split;
      } else {
        double mode = 0.0;
        // A negative split carries the mode itself: -1 gives mode 0 and -2 gives mode 1. Only a
        // split of 0 asks the define symbol, and a failed lookup counts as mode 0.
        if (split < 0.0) {
          mode = std::fabs(split) - 1.0;
        } else if (GetDefineSymbol("Dwarizuke", &mode) != 0) {
          mode = 0.0;
        }
        const double a2 = branch.airflow;
        const double a3 = second.airflow;
        // In a nonzero mode the width is shared by airflow: width 600 with airflows 1000 and 500
        // gives 400 and 200. In mode 0, or when the airflows add up to 0 and could not be divided
        // by, routes[2] takes the whole width and rest is 0.
        share = (mode != 0.0 && a2 + a3 != 0.0) ? w0 * a2 / (a2 + a3) : w0;
        rest = w0 - share;
      }
    }
    if (Present(branch) && vanes2) {
      // The label shows the larger of the branch port and its share of the main port, separately
      // for width and height: a port width of 300 with a share of 400 is labelled 400.
      const int32_t status = labels->Label(
          branch.centreLine[1], VaneLabel(std::max(branch.portWidth, share), std::max(branch.portHeight, h0)));
      if (status != 0) return status;
    }
    if (Present(second) && vanes3) {
      const int32_t status = labels->Label(second.centreLine[1], VaneLabel(std::max(0.0, rest), std::max(0.0, h0)));
      if (status != 0) return status;
    }
    return 0;
  }
  if (kind == kKindBranchSplit || kind == kKindBranch) {
    // Only the two collar subtypes are labelled; other branches return here with no label and no
    // error.
    if (subType != kFittedCollar && subType != kInsertedCollar) return 0;
    const std::string name = subType == kFittedCollar ? Jp("カラー(はめ込み)") : Jp("カラー(差込み)");
    for (const RouteRecord* route : {&branch, &second}) {
      if (!Present(*route)) continue;
      const std::string text = name + altdraw::Format("%.0lf", route->size1) + Jp("φ");
      const int32_t status = labels->Label(route->centreLine[1], SjisToEucText(text));
      if (status != 0) return status;
    }
  }
  return 0;
}

}  // namespace

// ---- Checks and classification --------------------------------------------------------------------------

int32_t CheckAltMainRoutes(const FittingWorkRecord& work) {
  const RouteRecord& main = work.routes[kMainRouteSlot];
  const RouteRecord& branch = work.routes[kBranchRouteSlot];
  // An absent route is never short, so each flag also implies that its route exists.
  const bool mainShort = Present(main) && PlanLength(main) < kPlanTolerance;
  const bool branchShort = Present(branch) && PlanLength(branch) < kPlanTolerance;
  if (Present(main) && Present(branch)) {
    // When both routes are end-on, the status names the first one.
    if (mainShort) return kAltFirstRouteEndOn;
    if (branchShort) return kAltSecondRouteEndOn;
    return 0;
  }
  if (mainShort || branchShort) return kAltMainRouteEndOn;
  return 0;
}

int32_t ClassifyAltView(const FittingWorkRecord& work, int* viewClass) {
  *viewClass = kAltViewStraight;
  // Present routes are packed in slot order, so the indexes of listed and isLong are positions,
  // not slots. With three routes, position 1 is the straight route if there is one and otherwise
  // the branch; position 2 is then the branch or the second branch.
  const RouteRecord* listed[kFittingRouteSlots] = {};
  int count = 0;
  for (const RouteRecord& route : work.routes) {
    if (Present(route)) listed[count++] = &route;
  }
  const RouteRecord& main = work.routes[kMainRouteSlot];
  const RouteRecord& branch = work.routes[kBranchRouteSlot];
  // The branch is tested first, so a record lacking both routes reports the missing branch. Past
  // these two lines position 0 is the main route.
  if (!Present(branch)) return kAltNoBranchRoute;
  if (!Present(main)) return kAltNoMainRoute;
  const bool hasStraight = Present(work.routes[kStraightRouteSlot]);
  const bool hasSecond = Present(work.routes[kSecondBranchRouteSlot]);

  bool isLong[kFittingRouteSlots] = {};
  for (int i = 0; i < count; ++i) isLong[i] = PlanLength(*listed[i]) > kPlanTolerance;

  if (count == 2) {
    // The main route is tested first and decides the class even when the branch is end-on too.
    if (!isLong[0]) {
      *viewClass = MainEndOnClass(main);
    } else if (!isLong[1]) {
      *viewClass = BranchEndOnClass(branch);
    } else {
      *viewClass = StraightClass(*listed[0], *listed[1]);
    }
    return 0;
  }
  if (count == 3 && !hasStraight) {
    if (!isLong[0]) {
      *viewClass = MainEndOnClass(main);
      return 0;
    }
    // The two branches must agree: both long in plan or both end-on. One of each is an error, with
    // a status naming the end-on branch.
    if (isLong[1]) {
      if (!isLong[2]) return kAltSecondBranchEndOn;
      *viewClass = StraightClass(*listed[0], *listed[1]);
      return 0;
    }
    if (isLong[2]) return kAltFirstBranchEndOn;
    *viewClass = kAltViewBranchToward;
    return 0;
  }
  // Main, straight and branch. An end-on main route is taken as leaving toward the viewer here
  // without comparing heights.
  if (count == 3 && !hasSecond) {
    if (!isLong[0]) {
      *viewClass = kAltViewMainToward;
      return 0;
    }
    // The main route is long at this point, so the straight route that continues it must be long
    // as well.
    if (!isLong[1]) return kAltStraightEndOn;
    if (isLong[2]) {
      *viewClass = StraightClass(*listed[0], *listed[2]);
    } else {
      *viewClass = BranchEndOnClass(branch);
    }
    return 0;
  }
  // Four routes.
  if (!isLong[0]) {
    // With the main route end-on, the straight route must be end-on too and both branches must lie
    // in the plane; each breach has its own status.
    if (isLong[1]) return kAltFourMainStraightEndOn;
    if (!isLong[2]) return kAltFourMainBranchEndOn;
    if (!isLong[3]) return kAltFourMainSecondBranchEndOn;
    *viewClass = kAltViewMainToward;
    return 0;
  }
  if (!isLong[1]) return kAltFourStraightEndOn;
  // Both branches end-on are classed as toward the viewer without comparing heights; only one of
  // them end-on is an error.
  if (!isLong[2]) {
    if (isLong[3]) return kAltFourFirstBranchEndOn;
    *viewClass = kAltViewBranchToward;
    return 0;
  }
  if (!isLong[3]) return kAltFourSecondBranchEndOn;
  *viewClass = StraightClass(*listed[0], *listed[2]);
  return 0;
}

// ---- Entry points ------------------------------------------------------------------------------------

int32_t BuildAltDuctOther(Index* fitting, FittingWorkRecord* work, Index** outChain) {
  // Nothing can be reported through a null outChain, so it is tested alone. The chain is emptied
  // before the other arguments are tested, so those failures also leave it empty.
  if (outChain == nullptr) return kFittingBadArgument;
  *outChain = nullptr;
  if (fitting == nullptr || work == nullptr) return kFittingBadArgument;

  int32_t layer = 0;
  int32_t status = GetEntityLayer(fitting, &layer);
  if (status != 0) return status;
  JktypeRecord jktype{};
  status = GetSubrecord(fitting, kKindJktype, 1, &jktype);
  if (status != 0) return status;
  const int32_t kind = GetDuctType_Kind(work->ductType);

  // S-ducts and beam wraps are drawn only when their solid can be built;
  // what the solid builder writes into the work record stays there.
  if (kind == kKindSDuct || kind == kKindBeamWrap) {
    Index* scratch = nullptr;
    status = kind == kKindSDuct ? BuildSDuct(fitting, work, &scratch) : BuildBeamWrapDuct(fitting, work, &scratch);
    // The trial solid is freed whether or not it was built; only the status decides whether the
    // symbol is drawn.
    FreeEntityChain(scratch);
    if (status != 0) return status;
  }

  int flags[kFigureViewCount] = {};
  SelectViewFlags(1, flags);
  const AltPassBuilder builder = OtherBuilder(kind);
  for (int pass = 0; pass < kFigureViewCount; ++pass) {
    if (flags[pass] != 1) continue;
    if (kind == kKindDamper) {
      // A damper is drawn with its own material on both sides.
      work->routes[kMainRouteSlot].material = jktype.dat[jktype_field::kMaterial];
      work->routes[kBranchRouteSlot].material = jktype.dat[jktype_field::kMaterial];
    }
    Index* chain = nullptr;
    status = 0;
    if (pass == 0) {
      // Pass 0 has no end-on check, so a kind without a builder fails here at once. In passes 1-5
      // it fails only if the main routes are not seen end-on.
      if (builder == nullptr) return FailBuild(outChain, kAltNoModelBuilder);
      status = builder(work, layer, pass, &chain);
      if (status != 0) return FailBuild(outChain, status);
      LinkEntityChain(outChain, chain);
      continue;
    }
    Matrix4d toView;
    PartRotationMatrix(pass, &toView);
    // The work record itself is turned, because the builders write centre-line ids into it. It
    // must be turned back on every path before this pass ends, or the next pass would start from a
    // wrong frame.
    TransformFittingRoutes(work, toView);
    const FittingWorkRecord rotated = *work;
    // A main route seen end-on is no error here: status stays 0, nothing is built and the loop
    // goes on once the routes are turned back.
    const bool drawable = CheckAltMainRoutes(rotated) == 0;
    if (drawable) {
      status = builder != nullptr ? builder(work, layer, pass, &chain) : kAltNoViewBuilder;
    }
    Matrix4d back;
    PartRotationMatrixAlt(pass, &back);
    if (drawable && status == 0) {
      // The symbol was built in the view frame, so it is turned back before it joins the passes
      // already in model space. If that fails it is not linked yet and has to be freed on its own.
      status = TransformEntityChain(chain, back);
      if (status == 0) {
        LinkEntityChain(outChain, chain);
      } else {
        FreeEntityChain(chain);
      }
    }
    // Done before the status test, so a failing pass also hands the routes back in model space.
    TransformFittingRoutes(work, back);
    if (status != 0) return FailBuild(outChain, status);
  }

  KeepFirstLabel(outChain);
  // Must follow KeepFirstLabel; otherwise the group links and mainEntityId could refer to a label
  // that is then freed.
  status = FinishChain(work, outChain);
  if (status != 0) return FailBuild(outChain, status);
  return 0;
}

int32_t BuildAltElbowBranch(Index* fitting, FittingWorkRecord* work, Index** outChain) {
  if (outChain == nullptr) return kFittingBadArgument;
  *outChain = nullptr;
  if (fitting == nullptr || work == nullptr) return kFittingBadArgument;

  const int32_t kind = GetDuctType_Kind(work->ductType);
  const int32_t subType = GetDuctType_SubType(work->ductType);
  int32_t layer = 0;
  int32_t status = GetEntityLayer(fitting, &layer);
  if (status != 0) return status;
  const bool isBranch = kind == kKindBranchSplit || kind == kKindBranch;
  // For other kinds inPlane is null. They fail in pass 0 and in passes classed in-plane, but the
  // end-on builders do not depend on it.
  const AltPassBuilder inPlane = isBranch ? BuildAltBranch : (kind == kKindElbow ? BuildAltElbow : nullptr);

  int flags[kFigureViewCount] = {};
  SelectViewFlags(1, flags);
  for (int pass = 0; pass < kFigureViewCount; ++pass) {
    if (flags[pass] != 1) continue;
    Index* chain = nullptr;
    if (pass == 0) {
      if (inPlane == nullptr) return FailBuild(outChain, kAltNoPassZeroBuilder);
      status = inPlane(work, layer, pass, &chain);
      if (status != 0) return FailBuild(outChain, status);
      LinkEntityChain(outChain, chain);
      continue;
    }
    Matrix4d toView;
    PartRotationMatrix(pass, &toView);
    TransformFittingRoutes(work, toView);
    const FittingWorkRecord rotated = *work;
    int viewClass = kAltViewStraight;
    // Unlike BuildAltDuctOther, which skips a pass it cannot draw, a classification status fails
    // the whole build.
    status = ClassifyAltView(rotated, &viewClass);
    if (status == 0) {
      switch (viewClass) {
        case kAltViewInPlane:
          status = inPlane != nullptr ? inPlane(work, layer, pass, &chain) : kAltNoPlaneBuilder;
          break;
        case kAltViewMainToward:
        case kAltViewBranchToward:
          // The subtraction gives the endOn argument: class 2 becomes 0 for the main route and
          // class 3 becomes 1 for the branch. The away case below maps 4 and 5 in the same way.
          status = BuildAltEndOnToward(work, layer, pass, viewClass - kAltViewMainToward, &chain);
          break;
        case kAltViewMainAway:
        case kAltViewBranchAway:
          status = BuildAltEndOnAway(work, layer, pass, viewClass - kAltViewMainAway, &chain);
          break;
        // A straight view draws nothing: chain stays null and status stays 0.
        default:
          break;
      }
    }
    Matrix4d back;
    PartRotationMatrixAlt(pass, &back);
    if (status == 0) status = TransformEntityChain(chain, back);
    if (status == 0) {
      LinkEntityChain(outChain, chain);
    } else {
      FreeEntityChain(chain);
    }
    TransformFittingRoutes(work, back);
    if (status != 0) return FailBuild(outChain, status);
  }

  // Made after the last pass, when the routes are back in model space, so the label points taken
  // from centreLine[1] are model points.
  AltSymbolChain labels(layer, kAltLabelModeNumber);
  status = AddElbowBranchLabels(*work, kind, subType, &labels);
  if (status != 0) return FailBuild(outChain, labels.Fail(status));
  // Each label goes in front of the chain; the last made leads.
  Index* made = labels.Release();
  if (made != nullptr) LinkEntityChain(outChain, made);

  // Runs after the labels are linked, so the group links cover them too and mainEntityId belongs
  // to whatever now heads the chain.
  status = FinishChain(work, outChain);
  if (status != 0) return FailBuild(outChain, status);
  return 0;
}
