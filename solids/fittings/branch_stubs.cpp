// Rectangular branch stubs on a straight rectangular duct (duct kind 2,
// sub type 513).
#include "solids/fittings/branch_stubs.h"

#include <algorithm>
#include <cmath>

#include "geometry/kernel.h"
#include "geometry/vector.h"
#include "handover/material_classes.h"
#include "parts/conveyance_helpers.h"
#include "parts/duct_flow.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "solids/common/builder_helpers.h"
#include "solids/common/fitting_record.h"
#include "solids/common/solid_primitives.h"
#include "solids/fittings/branch_takeoffs.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

// Checks that the run is rectangular, then puts the stub of each branch into one shared holder
// entity and adds a centre line per branch to the out chain. A stub is worked out from angles
// between the run's and the branch's directions: these give the footprint on the run's side, then
// the points along the branch axis where flange, body and end face lie. The end face centre found
// for a stub is also where its centre line ends, so a stub is computed before its line, even when
// the holder is dropped afterwards.
constexpr int32_t kStubModeNumber = 8;
constexpr double kCentreLineLength = 500.0;
constexpr double kDefaultFlangeWidth = 30.0;
constexpr int32_t kRectFlangedMaterial = 101;
constexpr int32_t kRoundFlangedMaterial = 106;
// Across the run: a branch axis within 10 degrees of the run's width line
// crosses its width.
constexpr double kCrossWidthLow = 10.0;
constexpr double kCrossWidthHigh = 170.0;
// Compared with a cosine, not an angle: 0.001 lets about 2.5 degrees off square still count as
// square.
constexpr double kSquareTolerance = 0.001;
// A sine or cosine this small counts as 0 (the degree round trip leaves
// square directions a few ulps off 0).
constexpr double kZeroTrig = 1e-9;

Point3d Add(const Point3d& a, const Point3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3d Mul(const Point3d& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
Point3d Along(const Point3d& p, const Point3d& v, double s) { return Add(p, Mul(v, s)); }

int Angle(const Point3d& u, const Point3d& v, double* degrees) {
  return GetAngleBetweenLines(Point3d{0, 0, 0}, u, Point3d{0, 0, 0}, v, degrees);
}

bool IsRectDuct(int32_t material) { return (CheckMaterial(material, 3) & 0xf00) != 0; }
bool IsRoundDuct(int32_t material) { return (CheckMaterial(material, 3) & 0xf000) != 0; }

// The default is set again after a failed lookup, so nothing the call may have left in width is
// used.
double RectFlangeWidth(double side) {
  double width = kDefaultFlangeWidth;
  if (GetRectDuctFlangeWidth(side, &width) != 0) width = kDefaultFlangeWidth;
  return width;
}

// The stub of branch slot k into the holder; *endFace receives the centre
// of its branch-end face.
int BuildStub(const FittingWorkRecord& work, int k, int32_t fittingMaterial, Index* holder, Point3d* endFace) {
  const RouteRecord& main = work.routes[kMainRouteSlot];
  const RouteRecord& branch = work.routes[k];
  const Point3d d0 = main.direction;
  Point3d dk = branch.direction;
  const Point3d ck = branch.refAxis;
  const Point3d ek = Mul(branch.ownAxis, -1.0);
  const double w = branch.portWidth;
  const double h = branch.portHeight;
  const double length = work.param[0];

  double alpha = 0.0, beta = 0.0, gamma = 0.0, delta = 0.0, epsilon = 0.0;
  int status = Angle(d0, dk, &alpha);
  if (status != 0) return status;
  const double sinA = std::sin(DegToRad(alpha));
  // The sine and cosines tested here are divisors further down; sinA is 0 when the branch runs
  // parallel to the run.
  if (std::fabs(sinA) < kZeroTrig) return kStubBadGeometry;
  if ((status = Angle(d0, ek, &beta)) != 0) return status;
  const double cosB = std::cos(DegToRad(beta));
  if (std::fabs(cosB) < kZeroTrig) return kStubBadGeometry;
  if ((status = Angle(ck, dk, &gamma)) != 0) return status;
  const double cosG = std::cos(DegToRad(gamma));
  if (std::fabs(cosG) < kZeroTrig) return kStubBadGeometry;

  // Flange widths on the run's side and at the branch end.
  const double larger = std::max(w, h);
  // Flange widths follow the longer side of the branch port. Without the flanged rectangular
  // material fm is 0, and the points m, s and p1 below coincide.
  const double fm = fittingMaterial == kRectFlangedMaterial ? RectFlangeWidth(larger) : 0.0;
  const bool round = IsRoundDuct(branch.material);
  double fb = fm;
  // A round branch ignores the fitting's flange width: its own material decides, and all but the
  // flanged round one get 0.
  if (round) {
    fb = 0.0;
    if (branch.material == kRoundFlangedMaterial) {
      fb = kDefaultFlangeWidth;
      if (GetDuctFlangeWidth(kRoundFlangedMaterial, branch.zflag[zflag_field::kFlangeSeries], larger, &fb) != 0) {
        fb = kDefaultFlangeWidth;
      }
    }
  }

  // The run's side the branch crosses.
  if ((status = Angle(ck, main.widthLine.direction, &delta)) != 0) return status;
  double depth = main.portHeight;
  Point3d axis = main.widthLine.direction;
  // Both ends of the range count because the axis may point either way along the width line: 5 and
  // 175 degrees take portWidth as depth, 90 keeps portHeight. The axis becomes the run's other
  // cross direction, against which the footprint's height is measured.
  if (delta > kCrossWidthHigh || delta < kCrossWidthLow) {
    depth = main.portWidth;
    axis = main.heightLine.direction;
  }
  if ((status = Angle(axis, branch.heightLine.direction, &epsilon)) != 0) return status;
  const double cosE = std::cos(DegToRad(epsilon));
  if (std::fabs(cosE) < kZeroTrig) return kStubBadGeometry;
  // A slanted cut through the branch is longer than its port side, hence the divisions: w = 200
  // with beta = 30 gives a footWidth of about 230.9.
  const double footHeight = h / std::fabs(cosE);
  const double footWidth = w / cosB;

  // The branch axis over the run's axis; where they do not meet, the
  // branch's own end.
  Point3d segment[2] = {branch.line2[0], branch.line2[1]};
  // A failure here does not end the build. Both points are written again because the call may have
  // changed them.
  if (BranchMainIntersection(work, k, segment) != 0) {
    segment[0] = branch.line2[0];
    segment[1] = branch.line2[1];
  }
  // From the run's axis to its side, measured along the branch: depth 400 with gamma 30 gives 200
  // / 0.866, about 230.9.
  const Point3d p1 = Along(segment[1], dk, depth * 0.5 / cosG);
  // The first term carries the end face past the footprint edge that reaches furthest along the
  // branch, the second adds the stub length. With alpha 60, footWidth 230.9 and length 100 that is
  // 57.7 + 115.5, so q lies about 173.2 beyond p1.
  const Point3d q = Along(p1, dk, footWidth * 0.5 * std::fabs(std::cos(DegToRad(alpha))) + length / sinA);
  const Point3d f = Along(q, dk, -fb);
  // s lies fm off the run's side, measured square to it, so stepping back by fm along ck puts m in
  // the plane of that side.
  const Point3d s = Along(p1, dk, fm / cosG);
  const Point3d m = Along(s, ck, -fm);
  *endFace = q;

  // The body from the run's side out to the branch-end flange.
  const Point3d centres[2] = {s, f};
  const Point3d us[2] = {d0, d0};
  const Point3d vs[2] = {ck, ck};
  int flanges = 2;
  // Only a round branch off square gets the transition, whose round end takes half sizes; gamma 30
  // differs from 1 by 0.134. All others get the box with full sizes.
  if (round && std::fabs(cosG - 1.0) > kSquareTolerance) {
    const double s1[2] = {footWidth, w * 0.5};
    const double s2[2] = {footHeight, h * 0.5};
    status = AddSrectcircleSolid(centres, s1, s2, us, vs, holder);
    flanges = branch.material == kRoundFlangedMaterial ? 2 : 1;
  } else {
    const double s1[2] = {footWidth, w};
    const double s2[2] = {footHeight, h};
    status = AddBoxSolid(centres, s1, s2, us, vs, HatchRecord{0, 0, 0}, 1, holder);
  }
  if (status != 0) return status;
  // The end flange takes the direction back towards the run. The points above need dk pointing
  // outwards, so this must stay after them.
  dk = Mul(dk, -1.0);

  status = AddRectFlange(m, s, footWidth, footHeight, d0, ck, holder);
  if (status != 0 || flanges < 2) return status;
  if (round) {
    return AddRoundFlange(q, f, branch.size1, branch.size2, ek, dk, branch.zflag[zflag_field::kFlangeSeries], holder);
  }
  return AddRectFlange(q, f, w, h, ek, dk, holder);
}

}  // namespace

int32_t BuildDuctBranchStubs(Index* fitting, FittingWorkRecord* work, Index** out) {
  if (fitting == nullptr || work == nullptr || out == nullptr) return kFittingBadArgument;
  *out = nullptr;
  if (!IsRectDuct(work->routes[kMainRouteSlot].material) || !IsRectDuct(work->routes[kStraightRouteSlot].material)) {
    return kStubRunNotRect;
  }
  int32_t layer = 0;
  JktypeRecord jktype{};
  ZflagRecord zflag{};
  int status = GetEntityLayer(fitting, &layer);
  if (status == 0) status = GetSubrecord(fitting, kKindJktype, 1, &jktype);
  if (status == 0) status = GetSubrecord(fitting, kKindZflag, 1, &zflag);
  if (status != 0) return status;
  Index* holder = nullptr;
  if ((status = CreateEntity(kClassDuct, layer, 1, kStubModeNumber, &holder)) != 0) return status;
  // For failures once the holder exists; the earlier returns have nothing to release. Clearing
  // *out keeps the caller from seeing a freed chain.
  const auto fail = [&](int st) {
    FreeEntityChain(holder);
    FreeEntityChain(*out);
    *out = nullptr;
    return st;
  };

  // The first branch slot is built without looking at its routeId; only the second is optional.
  const int last = work->routes[kSecondBranchRouteSlot].routeId != 0 ? kSecondBranchRouteSlot : kBranchRouteSlot;
  for (int k = kBranchRouteSlot; k <= last; ++k) {
    Point3d q{};
    if ((status = BuildStub(*work, k, jktype.dat[jktype_field::kMaterial], holder, &q)) != 0) return fail(status);
    // The centre line ends at the branch-end face.
    RouteRecord& branch = work->routes[k];
    status = AddDuctPortLine(Along(q, branch.direction, -kCentreLineLength), q, branch.portWidth, branch.portHeight,
                             layer, &branch.portEntityIds[0], out);
    if (status != 0) return fail(status);
  }

  if (work->param[0] > 0.0) {
    const StyleRecord style{static_cast<uint32_t>(MakeStyleCode(1, "solid"))};
    status = AddSubrecords(holder, kKindStyle, {&style});
    if (status == 0) status = AssignEntityNumbers(holder);
    EntityId id = 0;
    if (status == 0) status = GetEntityId(holder, &id);
    if (status != 0) return fail(status);
    work->mainEntityId = id;
    // The out chain owns the holder from here. The pointer is cleared so that a failure in
    // SetGroupLinks does not free the entity twice.
    LinkEntityChain(out, holder);
    holder = nullptr;
  } else {
    FreeEntityChain(holder);
    holder = nullptr;
    // The head of the chain is the centre line of the last branch built.
    if (*out != nullptr) work->mainEntityId = EntityIdOf(**out);
  }
  if ((status = SetGroupLinks(*out)) != 0) return fail(status);
  return 0;
}
