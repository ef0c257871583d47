// Branch take-offs on a straight rectangular duct run (duct kind 2, sub
// types 514, 515 and 516): per branch a flange on the run's side, a collar
// to the branch duct, the 514 extension or the 516 end flange, and a port
// line at the branch end.
#include <algorithm>
#include <cmath>

#include "geometry/plane2d.h"
#include "geometry/space3d.h"
#include "geometry/vector.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/conveyance_helpers.h"
#include "parts/duct_flow.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "solids/common/builder_helpers.h"
#include "solids/common/fitting_record.h"
#include "solids/common/solid_primitives.h"
#include "solids/fittings/branch_takeoffs.h"
#include "solids/fittings/duct_fitting_builders.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

constexpr int32_t kSub514 = 514;
constexpr int32_t kSub515 = 515;
constexpr int32_t kSub516 = 516;
constexpr int32_t kDuctModeNumber = 8;
constexpr double kPortLineLength = 500.0;
constexpr double kDefaultFlangeWidth = 30.0;
constexpr double kFoldAngle = 90.1;
constexpr double kIntersectTolerance = 0.001;
constexpr double kRoundCollarTolerance = 0.001;
// A sine or cosine this small counts as 0: the degree round trip (pi as
// 3.141592654) leaves square and parallel directions a few ulps off 0, and
// dividing by them would give absurd lengths.
constexpr double kZeroTrig = 1e-9;
// Crossing sides of the run: a refAxis within 10 degrees of the run's width
// line crosses the run's width.
constexpr double kCrossWidthLow = 10.0;
constexpr double kCrossWidthHigh = 170.0;

// Materials: the one without flanges, the plain flanged rectangular and
// round ones.
constexpr int32_t kMaterialNoFlange = 103;
constexpr int32_t kMaterialRectFlanged = 101;
constexpr int32_t kMaterialRoundFlanged = 106;

constexpr unsigned kRectClass = 0xF00u;
constexpr unsigned kRoundClass = 0xF000u;

bool IsRectClass(int32_t material) { return (static_cast<unsigned>(CheckMaterial(material, 3)) & kRectClass) != 0; }
bool IsRoundClass(int32_t material) { return (static_cast<unsigned>(CheckMaterial(material, 3)) & kRoundClass) != 0; }

Point3d Plus(const Point3d& a, const Point3d& b) { return Point3d{a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3d Scaled(const Point3d& v, double s) { return Point3d{v.x * s, v.y * s, v.z * s}; }
Point3d Along(const Point3d& p, const Point3d& v, double s) { return Plus(p, Scaled(v, s)); }

// The angle in degrees between two direction vectors.
int AngleOf(const Point3d& a, const Point3d& b, double* degrees) {
  const Point3d origin{0.0, 0.0, 0.0};
  return GetAngleBetweenLines(a, origin, b, origin, degrees);
}

double RectFlangeWidth(double side) {
  double width = kDefaultFlangeWidth;
  if (GetRectDuctFlangeWidth(side, &width) != 0) width = kDefaultFlangeWidth;
  return width;
}

int32_t RunStatus(int32_t subType) {
  if (subType == kSub514) return kTakeoff514RunNotRect;
  if (subType == kSub515) return kTakeoff515RunNotRect;
  return kTakeoff516RunNotRect;
}

// What one branch's take-off needs beyond the work record.
struct TakeoffContext {
  int32_t subType = 0;
  int32_t fittingMaterial = 0;
  int32_t layer = 0;
  Index* duct = nullptr;
};

// The collar from `from` (the footprint W' x H' on the run) to `to` (the
// branch duct): a rectangle-to-circle transition for a round branch leaving
// square to the run's side, else a box. *round tells which.
int AddCollar(const Point3d& from, const Point3d& to, double footWidth, double footHeight, const RouteRecord& branch,
              double c3, const Point3d& widthAxis, const Point3d& axis, Index* duct, bool* round) {
  const Point3d centres[2] = {from, to};
  const Point3d us[2] = {widthAxis, widthAxis};
  const Point3d vs[2] = {axis, axis};
  *round = IsRoundClass(branch.material) && CompareWithGivenTolerance(c3, 1.0, kRoundCollarTolerance) == 0;
  if (*round) {
    const double s1[2] = {footWidth, branch.portWidth / 2.0};
    const double s2[2] = {footHeight, branch.portHeight / 2.0};
    return AddSrectcircleSolid(centres, s1, s2, us, vs, duct);
  }
  const double s1[2] = {footWidth, branch.portWidth};
  const double s2[2] = {footHeight, branch.portHeight};
  const HatchRecord noHatch{0, 0, 0};
  return AddBoxSolid(centres, s1, s2, us, vs, noHatch, 1, duct);
}

// The take-off of branch slot `slot`; *end receives the branch-side end of
// its last solid and *roundCollar whether its collar is a transition.
int32_t BuildOneTakeoff(const TakeoffContext& ctx, const FittingWorkRecord& work, int slot, Point3d* end,
                        bool* roundCollar) {
  const RouteRecord& main = work.routes[kMainRouteSlot];
  const RouteRecord& branch = work.routes[slot];
  Point3d m = main.direction;
  const Point3d b = branch.direction;
  const Point3d r = branch.refAxis;
  Point3d o = branch.ownAxis;
  const double pw = branch.portWidth;
  const double ph = branch.portHeight;

  // A branch leaning against the run is seen from the run's other end.
  double a1 = 0.0;
  if (const int st = AngleOf(m, b, &a1); st != 0) return st;
  if (ctx.subType != kSub515 && a1 > kFoldAngle) {
    m = Scaled(m, -1.0);
    a1 = 180.0 - a1;
  } else {
    o = Scaled(o, -1.0);
  }
  const double c1 = std::cos(DegToRad(a1));
  const double s1 = std::sin(DegToRad(a1));
  if (std::fabs(s1) < kZeroTrig) return kTakeoffBadGeometry;
  double a2 = 0.0;
  if (const int st = AngleOf(m, o, &a2); st != 0) return st;
  const double c2 = std::cos(DegToRad(a2));
  if (std::fabs(c2) < kZeroTrig) return kTakeoffBadGeometry;
  double a3 = 0.0;
  if (const int st = AngleOf(r, b, &a3); st != 0) return st;
  const double c3 = std::cos(DegToRad(a3));
  if (std::fabs(c3) < kZeroTrig) return kTakeoffBadGeometry;

  // Flange widths: fw on the run's side, fw2 at the branch end (516).
  const double larger = std::max(pw, ph);
  double fw = 0.0;
  double fw2 = 0.0;
  if (ctx.subType == kSub516) {
    if (ctx.fittingMaterial == kMaterialRectFlanged) fw = RectFlangeWidth(larger);
    fw2 = fw;
    if (IsRoundClass(branch.material)) {
      fw2 = 0.0;
      if (branch.material == kMaterialRoundFlanged) {
        fw2 = kDefaultFlangeWidth;
        if (GetDuctFlangeWidth(kMaterialRoundFlanged, branch.zflag[zflag_field::kFlangeSeries], larger, &fw2) != 0) {
          fw2 = kDefaultFlangeWidth;
        }
      }
    }
  } else if (ctx.fittingMaterial != kMaterialNoFlange) {
    fw = RectFlangeWidth(larger);
  }

  // The run's side the branch crosses: its depth T and the run's axis X
  // that the footprint's height follows.
  double a4 = 0.0;
  if (const int st = AngleOf(r, main.widthLine.direction, &a4); st != 0) return st;
  double t = main.portHeight;
  Point3d x = main.widthLine.direction;
  if (a4 > kCrossWidthHigh || a4 < kCrossWidthLow) {
    t = main.portWidth;
    x = main.heightLine.direction;
  }
  double a5 = 0.0;
  if (const int st = AngleOf(x, branch.heightLine.direction, &a5); st != 0) return st;
  const double c5 = std::cos(DegToRad(a5));
  if (std::fabs(c5) < kZeroTrig) return kTakeoffBadGeometry;
  const double footHeight = ph / std::fabs(c5);

  Point3d crossing[2];
  if (const int st = BranchMainIntersection(work, slot, crossing); st != 0) return st;
  const Point3d c = Along(crossing[1], b, (t / 2.0) / c3);  // on the run's side

  const double collar = work.param[takeoff_param::kCollarLength];
  const double reach = work.param[takeoff_param::kFootprintReach];
  double distance = 0.0;
  int status = 0;
  if (ctx.subType == kSub515) {
    const Point3d k = Along(c, b, fw / c3);
    const double footWidth = pw / c2;
    const Point3d j = Along(c, b, (footWidth / 2.0) * std::fabs(c1) + collar / s1);
    status = AddRectFlange(Along(k, r, -fw), k, footWidth, footHeight, m, r, ctx.duct);
    if (status == 0) status = AddCollar(k, j, footWidth, footHeight, branch, c3, m, r, ctx.duct, roundCollar);
    *end = j;
    return status;
  }

  // 514 and 516: the footprint's near edge lies below the collar's end,
  // its far edge `reach` beyond the collar along the run.
  const Point3d p0 = Along(c, b, fw / c3);
  const double a = (pw / 2.0) / c2;
  const Point3d v = Along(c, b, a * c1 + collar / s1);
  const Point3d q = ctx.subType == kSub516 ? Along(v, b, -fw2) : v;  // where the collar ends
  const Point3d f = Along(p0, m, -(a + reach));
  Point3d l{};
  status = ProjectPointOnLine3D(p0, f, Along(q, o, pw / 2.0), &l, &distance);
  if (status != 0) return kTakeoffBadGeometry;
  Point3d k{};
  MidPoint(f, l, &k);
  const double footWidth = GetDistance3D(f, l);

  if (ctx.subType == kSub514) {
    status = AddRectFlange(Along(k, r, -fw), k, footWidth, footHeight, m, r, ctx.duct);
    if (status == 0) status = AddCollar(k, v, footWidth, footHeight, branch, c3, m, r, ctx.duct, roundCollar);
    if (status != 0) return status;
    *end = v;
    if (*roundCollar) return 0;
    const Point3d extension[2] = {v, Along(v, b, work.param[takeoff_param::kExtensionLength])};
    const double s1s[2] = {pw, pw};
    const double s2s[2] = {ph, ph};
    const Point3d us[2] = {o, o};
    const Point3d vs[2] = {b, b};
    const HatchRecord noHatch{0, 0, 0};
    *end = extension[1];
    return AddBoxSolid(extension, s1s, s2s, us, vs, noHatch, 1, ctx.duct);
  }

  // 516.
  status = AddCollar(k, q, footWidth, footHeight, branch, c3, m, r, ctx.duct, roundCollar);
  if (status == 0) status = AddRectFlange(Along(k, r, -fw), k, footWidth, footHeight, m, r, ctx.duct);
  if (status != 0) return status;
  const bool endFlange = !*roundCollar || branch.material == kMaterialRoundFlanged;
  *end = v;
  if (!endFlange) return 0;
  const double portW = *roundCollar ? branch.size1 : pw;
  const double portH = *roundCollar ? branch.size2 : ph;
  const Point3d back = Scaled(b, -1.0);
  if (IsRoundClass(branch.material)) {
    return AddRoundFlange(v, q, portW, portH, o, back, branch.zflag[zflag_field::kFlangeSeries], ctx.duct);
  }
  return AddRectFlange(v, q, portW, portH, o, back, ctx.duct);
}

// The take-off builders' common sequence.
int32_t BuildTakeoffs(int32_t subType, Index* fitting, FittingWorkRecord* work, Index** outChain) {
  if (outChain == nullptr) return kFittingBadArgument;
  FreeEntityChain(*outChain);
  *outChain = nullptr;
  if (fitting == nullptr || work == nullptr) return kFittingBadArgument;

  if (!IsRectClass(work->routes[kMainRouteSlot].material) || !IsRectClass(work->routes[kStraightRouteSlot].material)) {
    return RunStatus(subType);
  }
  const int lastSlot = work->routes[kSecondBranchRouteSlot].routeId != 0 ? kSecondBranchRouteSlot : kBranchRouteSlot;

  TakeoffContext ctx;
  ctx.subType = subType;
  JktypeRecord jktype{};
  int32_t status = GetEntityLayer(fitting, &ctx.layer);
  if (status == 0) status = GetSubrecord(fitting, kKindJktype, 1, &jktype);
  if (status == 0 && subType == kSub516) {
    ZflagRecord zflag{};
    status = GetSubrecord(fitting, kKindZflag, 1, &zflag);
  }
  if (status != 0) return status;
  ctx.fittingMaterial = jktype.dat[jktype_field::kMaterial];
  status = CreateEntity(kClassDuct, ctx.layer, 1, kDuctModeNumber, &ctx.duct);
  if (status != 0) return status;

  const auto fail = [&](int32_t st) {
    FreeEntityChain(ctx.duct);
    FreeEntityChain(*outChain);
    *outChain = nullptr;
    return st;
  };

  for (int slot = kBranchRouteSlot; slot <= lastSlot; ++slot) {
    Point3d end{};
    bool round = false;
    status = BuildOneTakeoff(ctx, *work, slot, &end, &round);
    if (status != 0) return fail(status);
    RouteRecord& branch = work->routes[slot];
    const double portW = round ? branch.size1 : branch.portWidth;
    const double portH = round ? branch.size2 : branch.portHeight;
    status = AddDuctPortLine(Along(end, branch.direction, -kPortLineLength), end, portW, portH, ctx.layer,
                             &branch.portEntityIds[0], outChain);
    if (status != 0) return fail(status);
  }

  if (work->param[takeoff_param::kCollarLength] > 0.0) {
    const StyleRecord style{static_cast<uint32_t>(MakeStyleCode(1, "solid"))};
    status = AddSubrecords(ctx.duct, kKindStyle, {&style});
    if (status == 0) status = AssignEntityNumbers(ctx.duct);
    EntityId id = 0;
    if (status == 0) status = GetEntityId(ctx.duct, &id);
    if (status != 0) return fail(status);
    work->mainEntityId = id;
    LinkEntityChain(outChain, ctx.duct);
    ctx.duct = nullptr;
  } else {
    FreeEntityChain(ctx.duct);
    ctx.duct = nullptr;
    if (*outChain != nullptr) work->mainEntityId = EntityIdOf(**outChain);
  }
  status = SetGroupLinks(*outChain);
  if (status != 0) return fail(status);
  return 0;
}

}  // namespace

int BranchMainIntersection(const FittingWorkRecord& work, int slot, Point3d out[2]) {
  const RouteRecord& main = work.routes[kMainRouteSlot];
  const RouteRecord& branch = work.routes[slot];
  // The plane of the branch's refAxis (x) and the main direction (y).
  Matrix4d toFrame, fromFrame, turn, toPlane;
  AxisFrameMatricesZ(branch.refAxis, main.direction, &toFrame, &fromFrame);
  MatrixRotateX(kPi / 2.0, &turn);
  MatrixMultiply(toFrame, turn, &toPlane);

  const auto flat = [&](const Point3d& p) {
    Point3d q = TransformedPoint(p, toPlane);
    q.z = 0.0;
    return q;
  };
  const Point3d m0 = flat(main.line2[0]), m1 = flat(main.line2[1]);
  const Point3d b0 = flat(branch.line2[0]), b1 = flat(branch.line2[1]);
  Point3d x{};
  if (LineLineIntersect2D(m0, m1, b0, b1, kIntersectTolerance, &x) != 0) return kTakeoffBadGeometry;
  x.z = 0.0;
  double t = 0.0;
  double u = 0.0;
  if (PointParamOnSegment(b0, x, b1, &u) == 0 && u != 0.0) {
    t = 1.0 / u;
  } else if (PointParamOnSegment(b0, b1, x, &u) == 0) {
    t = u;
  }
  if (t == 0.0) return kTakeoffBadGeometry;
  out[0] = branch.line2[0];
  InterpolatePoint(branch.line2[0], branch.line2[1], t, &out[1]);
  return 0;
}

int32_t BuildDuctKind2Sub514(Index* fitting, FittingWorkRecord* work, Index** outChain) {
  return BuildTakeoffs(kSub514, fitting, work, outChain);
}
int32_t BuildDuctKind2Sub515(Index* fitting, FittingWorkRecord* work, Index** outChain) {
  return BuildTakeoffs(kSub515, fitting, work, outChain);
}
int32_t BuildDuctKind2Sub516(Index* fitting, FittingWorkRecord* work, Index** outChain) {
  return BuildTakeoffs(kSub516, fitting, work, outChain);
}
