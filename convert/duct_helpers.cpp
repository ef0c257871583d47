// Helpers that adjust converted routes and branch nodes for the solid
// builders: the duct records of fittings are rewritten from the layout the
// 2D application hands over into the layout the builders read, route
// sections are oriented, a fitting's record is corrected from the route it
// sits on, symbol lines are turned and refrigerant branch joints are
// dissolved into their main route.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "convert/duct_junctions.h"
#include "convert/open_vamo2d.h"
#include "convert/pline_points.h"
#include "convert/route_builder.h"
#include "convert/route_edits.h"
#include "convert/route_queries.h"
#include "entitygeom/offset_rotate.h"
#include "geometry/kernel.h"
#include "geometry/space3d.h"
#include "handover/core_tables.h"
#include "parts/bend_radii.h"
#include "parts/connection_lookups.h"
#include "parts/conveyance_helpers.h"
#include "parts/duct_flow.h"
#include "parts/geometry_helpers.h"
#include "parts/table_files.h"
#include "platform/paths.h"
#include "solids/common/fitting_geometry.h"
#include "solids/common/fitting_record.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

constexpr double kPlanTolerance = 0.1;
constexpr int32_t kRouteClass = 91;

// Duct kinds whose records are rewritten or corrected here.
constexpr int kDuctKindElbowBranch = 1;
constexpr int kDuctKindBranch = 2;
constexpr int kDuctKindHopper = 3;
constexpr int kDuctKindDamper = 4;
constexpr int kDuctKindShortDuct = 5;
constexpr int kDuctKindCanvas = 6;
constexpr int kDuctKindSDuct = 8;
constexpr int kDuctKindBeamWrap = 9;
constexpr int kDuctKindElbow = 10;
constexpr int kDuctKindSilencerElbow = 11;
constexpr int kDuctKindHagoita = 13;
constexpr int kDuctKindBox = 14;
constexpr int kDuctKindVavCav = 16;
constexpr int kDuctKindDrum = 17;
constexpr int kDuctKindChamber = 18;

// The joint type the rewritten codes of the smoke dampers and the beam wrap
// carry.
constexpr int kRewrittenJointType = 2;
// Smoke dampers are built as motor dampers with their own letters.
constexpr int kSubTypeMotorDamper = 1028;
constexpr int kSubTypeSmokeExhaustDamper = 1036;
constexpr int kSubTypeSmokeExhaustMotorDamper = 1037;
// The VAV sub type; every other VAV/CAV sub type is a CAV.
constexpr int kSubTypeVav = 4097;

// The letters of a damper by its sub type.
const char* DamperLetters(int subType) {
  switch (subType) {
    case 1026:
      return "FD";
    case 1027:
      return "FVD";
    case 1028:
      return "MD";
    case 1029:
      return "CD";
    case 1030:
      return "PD";
    case 1031:
      return "SFD";
    case 1032:
      return "HFD";
    case 1033:
      return "PFD";
    case 1034:
      return "SFMD";
    case 1035:
      return "SD";
    case kSubTypeSmokeExhaustDamper:
      return "SED";
    case kSubTypeSmokeExhaustMotorDamper:
      return "SEMD";
    default:
      return "VD";
  }
}

// The service of the entity's first `zflag` is a return-air service.
bool IsReturnAirService(const Index* e) {
  ZflagRecord z{};
  if (GetSubrecord(e, kKindZflag, 1, &z) != 0) return false;
  int listed = 0;
  if (IsUkaeriNumber(z.dat[zflag_field::kUsage], &listed) != 0) return false;
  return listed != 0;
}

// The record as the builders read it, made from the one the 2D
// application handed over (o[i] is its value i + 1, t[i] the new one's).
DuctRecord NormalisedDuct(const Index* e, const DuctRecord& old) {
  DuctRecord made{};
  made.type = old.type;
  std::memcpy(made.spare, old.spare, sizeof made.spare);
  double o[20];
  std::memcpy(o, old.para, sizeof o);
  double* t = made.para;
  JktypeRecord jk{};
  // Rectangular parts hand their sizes over half a unit short.
  if (GetSubrecord(e, kKindJktype, 1, &jk) == 0 && IsBuzai_Duct_Kaku(jk.dat[jktype_field::kPartCode])) {
    o[1] += 0.5;
    o[2] += 0.5;
  }
  int kind = GetDuctType_Kind(old.type);
  if (kind == kDuctKindBeamWrap) {
    made.type = MakeDuctType(kRewrittenJointType, kDuctKindSDuct, 0);
    kind = kDuctKindSDuct;
  }
  switch (kind) {
    case kDuctKindElbowBranch:
      t[0] = o[1];
      t[1] = o[2];
      t[2] = o[3];
      if (o[4] != 0.0) t[3] = o[4];
      break;
    case kDuctKindBranch:
      t[0] = o[0];
      t[1] = o[18];
      break;
    case kDuctKindHopper:
    case kDuctKindShortDuct:
    case kDuctKindCanvas:
      t[0] = o[0];
      t[8] = 1.0;
      break;
    case kDuctKindDamper: {
      t[0] = o[0];
      t[8] = 1.0;
      const int subType = GetDuctType_SubType(old.type);
      CopyBounded(made.paraname, sizeof made.paraname, DamperLetters(subType));
      if (subType == kSubTypeSmokeExhaustDamper || subType == kSubTypeSmokeExhaustMotorDamper)
        made.type = MakeDuctType(kRewrittenJointType, kDuctKindDamper, kSubTypeMotorDamper);
      break;
    }
    case kDuctKindSDuct:
      t[0] = o[0];
      t[1] = o[1];
      t[8] = 1.0;
      t[10] = 1.0;
      break;
    case kDuctKindElbow:
      t[0] = o[1];
      t[1] = o[2];
      t[2] = o[3];
      t[7] = o[5];
      break;
    case kDuctKindSilencerElbow:
      t[0] = o[1];
      break;
    case kDuctKindHagoita:
      t[0] = o[11];
      t[1] = o[10];
      t[2] = o[13];
      t[3] = o[18];
      break;
    case kDuctKindBox:
    case kDuctKindChamber:
      t[0] = o[11];
      t[1] = o[10];
      t[2] = o[12];
      if (o[13] != 0.0) t[4] = o[13];
      if (o[16] != 0.0) t[6] = o[16];
      break;
    case kDuctKindDrum:
      // The drum's solid is measured from its routes, but its single-line
      // symbol is drawn along its length: the length stays.
      t[0] = o[0];
      break;
    case kDuctKindVavCav:
      t[1] = o[0];
      if (!IsReturnAirService(e)) t[5] = 1.0;
      CopyBounded(made.paraname, sizeof made.paraname, GetDuctType_SubType(old.type) == kSubTypeVav ? "VAV" : "CAV");
      break;
    default:
      break;
  }
  return made;
}

// The plan length of the entity's first line; false without one.
bool FirstLinePlanLength(const Index* e, double* length) {
  Point3d s{}, t{};
  if (!ReadPlinePoints(e, 1, &s, &t)) return false;
  *length = std::hypot(t.x - s.x, t.y - s.y);
  return true;
}

int32_t ClassOf(const Index* e) {
  int32_t classNo = 0;
  GetEntityClass(e, &classNo);
  return classNo;
}

// The angle between the direction from the origin to v and line n of the
// entity, taken from its start to its end (reversed: end to start); false
// when the line is missing or the angle cannot be taken.
bool AngleToLine(const Point3d& v, const Index* e, int n, bool reversed, double* angle) {
  Point3d s{}, t{};
  if (!ReadPlinePoints(e, n, &s, &t)) return false;
  const Point3d origin{0.0, 0.0, 0.0};
  return reversed ? GetAngleBetweenLines(v, origin, s, t, angle) == 0
                  : GetAngleBetweenLines(v, origin, t, s, angle) == 0;
}

// The node's n-th connection record; false when it has none.
bool JointTableOf(const Index* node, int n, JktableRecord* out) {
  return GetSubrecord(node, kKindJktable, n, out) == 0;
}

// One side joint of a refrigerant branch: the node mirroring the joint's
// record, the route from it, the node at that route's far end, and where
// the far node's other route meets the main route.
struct SideJoint {
  bool present = false;  // the joint has this record
  JktableRecord record{};
  Index* mirror = nullptr;  // Sk
  Index* route = nullptr;   // Lk
  Index* far = nullptr;     // Ok
  bool met = false;         // Pk was found
  Point3d meeting{};        // Pk
};

// ---- Rectangular elbows and branches ----

// A leg value outside both ranges of ComputeBranchLegEnds.
constexpr int kLegValueOutOfRange = 221342;
// The elbow sub type whose fifth value is the smaller of its two ends.
constexpr int kSubTypeSquaredElbow = 2564;
// The flange of a rectangular duct where its width table has no answer.
constexpr double kDuctHelpersDefaultFlangeWidth = 30.0;

// The flange width of a rectangular port.
double PortFlangeWidth(const RouteRecord& r) {
  double width = kDuctHelpersDefaultFlangeWidth;
  if (GetRectDuctFlangeWidth(std::max(r.portWidth, r.portHeight), &width) != 0) width = kDuctHelpersDefaultFlangeWidth;
  return width;
}

// The end points of the leg of branch slot 2 or 3 of a prepared work
// record: x1 on the main leg, x2 on the branch leg. The leg value (value 1
// for slot 2, value 2 for slot 3) is a factor 0.5..10 of the branch's port
// width, with 0.5 for no leg, or a length 50..100000. 0; 1 for another
// slot; kLegValueOutOfRange; the status of the axis crossing.
int ComputeBranchLegEnds(FittingWorkRecord work, int slot, Point3d* x1, Point3d* x2) {
  if (slot != kBranchRouteSlot && slot != kSecondBranchRouteSlot) return 1;
  const RouteRecord& main = work.routes[kMainRouteSlot];
  const RouteRecord& branch = work.routes[slot];
  Point3d corner{}, onBranch{};
  if (const int st = IntersectPortAxes(main.direction, branch.direction, main.line2, branch.line2, &corner, &onBranch);
      st != 0)
    return st;
  const double f = work.param[slot == kBranchRouteSlot ? 0 : 1];
  double leg = 0.0;
  if (f >= 0.5 && f <= 10.0) {
    leg = (f - 0.5) * branch.portWidth;
  } else if (f >= 50.0 && f <= 100000.0) {
    leg = f;
  } else {
    return kLegValueOutOfRange;
  }
  Point3d axes[kFittingRouteSlots][2] = {};
  axes[kMainRouteSlot][0] = main.line2[0];
  axes[kMainRouteSlot][1] = main.line2[1];
  axes[kBranchRouteSlot][0] = branch.line2[0];
  axes[kBranchRouteSlot][1] = branch.line2[1];
  return ComputeElbowLegEnds(axes, main.portWidth, branch.portWidth, leg, branch.refAxis, branch.ownAxis,
                             main.direction, branch.direction, x1, x2);
}

bool SlotUsed(const FittingWorkRecord& w, int slot) { return w.routes[slot].routeId != 0; }

}  // namespace

int RouteBuilder::FitRectangularElbow(Index* chain) {
  Index* fitting = nullptr;
  JktypeRecord jk{};
  DuctRecord d{};
  for (Index* e = chain; e != nullptr && fitting == nullptr; e = e->next) {
    if (GetSubrecord(e, kKindDuct, 1, &d) == 0 && GetSubrecord(e, kKindJktype, 1, &jk) == 0 &&
        IsBuzai_Duct_Kaku(jk.dat[jktype_field::kPartCode]))
      fitting = e;
  }
  if (fitting == nullptr || IsTansen(jk.dat[jktype_field::kSingleLineCode])) return 0;
  const int kind = GetDuctType_Kind(d.type);
  if (kind != kDuctKindElbowBranch && kind != kDuctKindElbow && kind != kDuctKindSilencerElbow) return 0;

  FittingWorkRecord w{};
  w.ductType = d.type;
  std::memcpy(w.param, d.para, sizeof w.param);
  CopyBounded(w.partText, sizeof w.partText, std::string_view(d.paraname, strnlen(d.paraname, sizeof d.paraname)));
  // The routes are the chain's own; one the collector had to read from the
  // drawing is put in front of the chain and dropped again here.
  Index* head = chain;
  int status = CollectFittingRoutes(fitting, &head, &w);
  while (head != nullptr && head != chain) {
    Index* loaded = head;
    head = head->next;
    UnlinkEntity(&loaded, loaded);
    FreeEntity(loaded);
  }
  if (status == 0) status = ValidateFittingRoutes(&w);
  if (status == 0) status = PrepareFittingGeometry(&w);
  if (status != 0) return status;
  double* r = d.para;
  double* v = w.param;
  const RouteRecord* slots = w.routes;
  const double w0 = slots[kMainRouteSlot].portWidth;

  // 1. Branches the preparation put in the other turning order take their
  // values with them.
  if (SlotUsed(w, kSecondBranchRouteSlot)) {
    MkanRecord link{};
    for (int n = 1; GetSubrecord(fitting, kKindEkan, n, &link) == 0; ++n) {
      if (link.kanidx != slots[kBranchRouteSlot].routeId) continue;
      if (n == 3 && SlotUsed(w, kStraightRouteSlot)) {
        std::swap(v[2], v[3]);
        std::swap(v[0], v[1]);
      } else if (n == 2 && !SlotUsed(w, kStraightRouteSlot)) {
        if (v[2] > kPlanTolerance) v[2] = w0 - v[2];
        std::swap(v[0], v[1]);
      }
      break;
    }
  }
  for (int i = 0; i < 4; ++i) r[i] = v[i];
  // 2.
  if (GetDuctType_SubType(d.type) == kSubTypeSquaredElbow) r[4] = std::min(w0, slots[kBranchRouteSlot].portWidth);
  // 3. The main port's share of each branch.
  const bool two = SlotUsed(w, kSecondBranchRouteSlot);
  double lengths[2] = {w0, 0.0};
  if (kind == kDuctKindElbowBranch) {
    lengths[0] = v[2];
    lengths[1] = v[3];
  } else if (two) {
    lengths[0] = v[2];
    lengths[1] = w0 - v[2];
  }
  double flanges[kFittingRouteSlots] = {};
  for (int k = 0; k < kFittingRouteSlots; ++k) flanges[k] = PortFlangeWidth(slots[k]);
  // 4. The leg of each branch, and how far its end lies from the main
  // route's end.
  bool haveGap = false;
  double gap = 0.0;
  for (int s = kBranchRouteSlot; s <= (two ? kSecondBranchRouteSlot : kBranchRouteSlot); ++s) {
    const int j = s - kBranchRouteSlot;
    const double l = lengths[j];
    w.routes[kMainRouteSlot].portWidth = l;
    v[j] = (v[j] - 0.5) * std::max(l, slots[s].portWidth);
    r[j] = v[j];
    Point3d x1{}, x2{};
    if (ComputeBranchLegEnds(w, s, &x1, &x2) != 0) continue;
    const Point3d* own = slots[s].line2;
    if (PointOnSegment3D(own[0], own[1], x2) == 0) v[12 + j] = GetDistance3D(own[0], x2) - (w0 / 2.0 - l / 2.0);
    const Point3d* main = slots[kMainRouteSlot].line2;
    if (PointOnSegment3D(main[0], main[1], x1) == 0) {
      const double candidate = GetDistance3D(main[1], x1);
      if (!haveGap || candidate < gap) gap = candidate;
      haveGap = true;
    }
  }
  // 5.
  v[11] = gap;
  if (kind == kDuctKindElbowBranch) {
    Point3d foot{};
    double distance = 0.0;
    const Point3d* main = slots[kMainRouteSlot].line2;
    if (ProjectPointOnLine3D(main[0], main[1], slots[kStraightRouteSlot].line2[0], &foot, &distance) == 0)
      r[4] = GetDistance3D(main[1], foot) - gap;
  } else {
    if (gap >= flanges[kMainRouteSlot]) r[11] = gap;
    if (v[12] >= flanges[kBranchRouteSlot]) r[12] = v[12];
    if (v[13] >= flanges[kSecondBranchRouteSlot]) r[13] = v[13];
  }
  // 6.
  return static_cast<int>(ReplaceSubrecord(fitting, kKindDuct, 1, &d));
}

int RouteBuilder::NormaliseDuctRecords(Index* chain) {
  for (Index* e = chain; e != nullptr; e = e->next) {
    DuctRecord old{};
    if (GetSubrecord(e, kKindDuct, 1, &old) != 0) continue;
    const DuctRecord made = NormalisedDuct(e, old);
    if (const DbStatus st = ReplaceSubrecord(e, kKindDuct, 1, &made); st != 0) return static_cast<int>(st);
  }
  return 0;
}

int RouteBuilder::AdjustDuctRecordByNeighbour(Index* node, Index* routes) {
  DuctRecord d{};
  if (node == nullptr || GetSubrecord(node, kKindDuct, 1, &d) != 0) return 0;
  const int kind = GetDuctType_Kind(d.type);
  if (kind != kDuctKindDamper && kind != kDuctKindHagoita && kind != kDuctKindVavCav) return 0;
  Index* route = FindFirstConnectedRoute(node, routes);
  if (route == nullptr) return 0;
  Vec3Record vec{};
  const bool hasDirection = GetSubrecord(node, kKindVec, 1, &vec) == 0;
  const Point3d v = PointFromArray(vec.v);
  bool write = false;
  if (kind == kDuctKindDamper) {
    // The damper's blade faces the side its direction points to: lines 3
    // and 4 are the route's two sides.
    struct Side {
      int line;
      double along;    // value 2 when the direction runs with the line
      double against;  // and when it runs against it
    };
    for (const Side& side : {Side{3, 1.0, 3.0}, Side{4, 4.0, 2.0}}) {
      if (d.para[1] != 0.0) break;
      double angle = 0.0;
      if (!hasDirection || !AngleToLine(v, route, side.line, false, &angle)) continue;
      if (angle < 45.0) d.para[1] = side.along;
      if (angle > 135.0) d.para[1] = side.against;
    }
    if (d.para[1] == 0.0) d.para[1] = 1.0;
    write = true;
  } else if (kind == kDuctKindHagoita) {
    double angle = 0.0;
    if (std::fabs(d.para[3]) > kPlanTolerance && hasDirection && AngleToLine(v, route, 3, true, &angle) &&
        angle > 179.9) {
      d.para[3] = -d.para[3];
      write = true;
    }
  } else {
    KsizehiRecord sizes{};
    if (GetSubrecord(route, kKindKsizehi, 1, &sizes) != 0) return 0;
    d.para[0] = sizes.ksize[0];
    d.para[2] = sizes.ksize[1];
    JktypeRecord jk{};
    if (GetSubrecord(route, kKindJktype, 1, &jk) == 0 && IsKanzai_Duct_Maru(jk.dat[jktype_field::kMaterial]))
      d.para[0] = sizes.ksize[1];
    write = true;
  }
  return write ? static_cast<int>(ReplaceSubrecord(node, kKindDuct, 1, &d)) : 0;
}

// The section lines (axis, width and height line) are rebuilt from the
// route's line, material and sizes; a vertical route then turns them to
// follow its neighbour. Routes of other materials keep their line only.
int RouteBuilder::OrientRouteSection(Index* route, const Index* neighbour) {
  const int status = RebuildRouteCrossLines(route, 0);
  if (status != 0) return status;
  return AlignVerticalRouteCrossLines(route, neighbour);
}

// Level routes first, so that the vertical ones can follow the last of
// them.
int RouteBuilder::OrientRouteSections(Index* chain) {
  const Index* level = nullptr;
  double length = 0.0;
  for (Index* e = chain; e != nullptr; e = e->next) {
    if (ClassOf(e) != kRouteClass || !FirstLinePlanLength(e, &length) || length < kPlanTolerance) continue;
    OrientRouteSection(e, nullptr);
    level = e;
  }
  for (Index* e = chain; e != nullptr; e = e->next) {
    if (ClassOf(e) != kRouteClass || !FirstLinePlanLength(e, &length) || length >= kPlanTolerance) continue;
    OrientRouteSection(e, level);
  }
  return 0;
}

int RouteBuilder::AlignLineToDirection(Index* entity, int line, const Point3d& direction) {
  if (entity == nullptr || line < 1) return 0;
  double length = 0.0;
  if (!FirstLinePlanLength(entity, &length) || length >= kPlanTolerance) return 0;
  if (std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z) <= kPlanTolerance)
    return 0;
  Point3d s{};
  Point3d e{};
  if (!ReadPlinePoints(entity, line, &s, &e)) return 0;
  const Point3d origin{0.0, 0.0, 0.0};
  double angle = 0.0;
  if (GetAngleBetweenLines(direction, origin, e, s, &angle) != 0) return 0;
  // Turned about the line's middle: moved there in plan, turned, moved back.
  const Point3d middle{(s.x + e.x) / 2.0, (s.y + e.y) / 2.0, 0.0};
  SubtractOffset2DFromEntity(entity, 1, &middle);
  RotateEntity(entity, 1, angle * kRadiansPerDegree);
  // The angle has no sense: when the turn went the wrong way, turn back
  // through twice the angle.
  if (ReadPlinePoints(entity, line, &s, &e) && !IsParallel(origin, direction, s, e))
    RotateEntity(entity, 1, -2.0 * angle * kRadiansPerDegree);
  AddOffset2DToEntity(entity, 1, &middle);
  return 0;
}

void RouteBuilder::MergeRefrigerantBranches(Index** routes, Index** nodes) {
  if (routes == nullptr || nodes == nullptr) return;
  // 1. The branch joints: nodes with more than one connection record.
  Index* joints = nullptr;
  for (Index* e = *nodes; e != nullptr;) {
    Index* next = e->next;
    if (CountSubrecords(e, kKindJktable) > 1) {
      UnlinkEntity(nodes, e);
      LinkEntityChain(&joints, e);
    }
    e = next;
  }
  for (Index* j = joints; j != nullptr; j = j->next) {
    // 2. The two ends of the main route through the joint.
    JktableRecord first{}, second{};
    if (!JointTableOf(j, 1, &first) || !JointTableOf(j, 2, &second)) continue;
    Index* a = FindJointTablePartner(first, *nodes);
    Index* b = FindJointTablePartner(second, *nodes);
    if (a == nullptr || b == nullptr || !HasOneConnection(a) || !HasOneConnection(b)) continue;
    Index* main = FindFirstConnectedRoute(b, *routes);
    if (main == nullptr) continue;

    bool merged = false;
    JktypeRecord jk{};
    KsizehiRecord sizes{};
    if (GetSubrecord(main, kKindJktype, 1, &jk) == 0 && IsKanzai_Haikan_Reibaikan(jk.dat[jktype_field::kMaterial]) &&
        GetSubrecord(main, kKindKsizehi, 1, &sizes) == 0) {
      // 3.1-3.2: where each side route's continuation meets the main route.
      const double radius = GetRefrigerantPipeBendRadius(sizes.ksize[0] + sizes.ksize[1]);
      SideJoint sides[2];
      bool stop = false;
      for (int k = 0; k < 2 && !stop; ++k) {
        SideJoint& side = sides[k];
        side.present = JointTableOf(j, 3 + k, &side.record);
        if (!side.present) continue;
        // A damaged joint may name its main ends again or one side twice;
        // what is named again is not taken (nor freed) a second time.
        side.mirror = FindJointTablePartner(side.record, *nodes);
        if (side.mirror == a || side.mirror == b || (k == 1 && side.mirror == sides[0].mirror)) side.mirror = nullptr;
        if (side.mirror == nullptr || !HasOneConnection(side.mirror)) continue;
        side.route = FindEntityInChain(*routes, GetFirstConnection(side.mirror));
        if (side.route == main || (k == 1 && side.route == sides[0].route)) side.route = nullptr;
        if (side.route == nullptr) continue;
        side.far = FindEntityInChain(*nodes, GetLinkedEntity(side.route, side.mirror));
        if (side.far == side.mirror || (k == 1 && side.far == sides[0].mirror)) side.far = nullptr;
        Index* pairNode = nullptr;
        Index* pairRoute = nullptr;
        if (side.far == nullptr ||
            FindConnectionPair(side.far, side.route, *nodes, *routes, &pairNode, &pairRoute) != 0)
          continue;
        if (IntersectRouteSegments(main, pairRoute, radius, &side.meeting) != 0) {
          stop = true;
          break;
        }
        side.met = true;
      }
      // 3.3: two side routes must meet the main route at one point.
      if (!stop && sides[1].present && sides[0].met && sides[1].met &&
          GetDistance3D(sides[0].meeting, sides[1].meeting) > kPlanTolerance)
        stop = true;
      if (!stop) {
        // 3.4: the two ends now join each other directly.
        JktableRecord ra{}, rb{};
        if (JointTableOf(a, 1, &ra) && JointTableOf(b, 1, &rb)) {
          ra.GrpNo_B = second.GrpNo_B;
          ra.CtrNo_B1 = second.CtrNo_B1;
          ra.CtrNo_B2 = second.CtrNo_B2;
          rb.GrpNo_B = first.GrpNo_B;
          rb.CtrNo_B1 = first.CtrNo_B1;
          rb.CtrNo_B2 = first.CtrNo_B2;
          // Over the records just read, in place: nothing that can fail.
          (void)ReplaceSubrecord(a, kKindJktable, 1, &ra);
          (void)ReplaceSubrecord(b, kKindJktable, 1, &rb);
        }
        PPoint pa{}, pb{};
        if (GetSubrecord(a, kKindPpoint, 1, &pa) == 0 && GetSubrecord(b, kKindPpoint, 1, &pb) == 0) {
          const Point3d offset{pa.p[0] - pb.p[0], pa.p[1] - pb.p[1], pa.p[2] - pb.p[2]};
          // Each route line goes back over the one just read, in place: nothing
          // that can fail.
          (void)MoveNodeWithRoutes(offset, b, nullptr, routes);
          DeleteSubrecordsOfKind(main, kKindName);
        }
        // 3.5: the side joints become further connections of the main
        // route; their nodes and routes leave the model.
        for (SideJoint& side : sides) {
          if (!side.present || AddSubrecords(main, kKindJktable, {&side.record}) != 0) continue;
          JktableRecord carried{};
          const bool carries = side.mirror != nullptr && JointTableOf(side.mirror, 1, &carried);
          if (side.far != nullptr && side.route != nullptr) {
            RemoveRouteReferences(side.far, EntityIdOf(*side.route));
            // Only a lack of memory fails the write: the far node then goes
            // without the joint it takes over.
            if (carries) (void)AddSubrecords(side.far, kKindJktable, {&carried});
          }
          if (side.mirror != nullptr) RemoveEntity(nodes, side.mirror);
          if (side.route != nullptr) RemoveEntity(routes, side.route);
        }
        merged = true;
      }
    }
    // 4. A joint that stays keeps its figure as drawn.
    if (!merged) {
      EntityId copy = 0;
      if (GetSubrecord(j, kKindIno, 1, &copy) == 0 && copy != 0 && FindEntityInChain(m_partCopies, copy) != nullptr) {
        Index* moved = nullptr;
        CollectConnectedParts(&m_partCopies, copy, &moved);
        LinkEntityChain(&m_resultChain, moved);
      }
    }
  }
  // 5. Every joint leaves the model.
  FreeEntityChain(joints);
}
