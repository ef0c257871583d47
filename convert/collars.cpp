// Collars: a round branch duct leaving a rectangular duct is joined by a
// collar (fit-in or insert). One collar entity per fitting carries, per
// branch, the collar cylinder (fit-in only) and its ring; each branch also
// gets a part head with the collar's name and a centre line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "convert/collar_geometry.h"
#include "convert/open_vamo2d.h"
#include "convert/route_builder.h"
#include "convert_arch_elec/entity_kind.h"
#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "geometry/space3d.h"
#include "geometry/vector.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/conveyance_helpers.h"
#include "parts/duct_flow.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "solids/common/fitting_record.h"
#include "solids/common/solid_primitives.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

constexpr int32_t kCollarModeNumber = 8;
constexpr int32_t kCollarHeadValue = 50;
constexpr int32_t kFitInCollar = 517;
constexpr int32_t kInsertCollar = 518;
constexpr double kDefaultFlangeWidth = 30.0;
// Handed to the flange width lookup for the ring, in place of the branch's own material.
constexpr int32_t kCollarRingMaterial = 106;
// A sine or cosine this small is zero: the angle tests must also catch
// exactly parallel or square directions that the degree round trip leaves
// a few ulps off zero (dividing by them would give absurd lengths).
constexpr double kZeroTrig = 1e-9;

Point3d CollarsSub(const Point3d& a, const Point3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3d CollarsAdd(const Point3d& a, const Point3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3d CollarsMul(const Point3d& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
Point3d Neg(const Point3d& a) { return {-a.x, -a.y, -a.z}; }

// The angle (degrees) between two directions taken from the origin.
int Angle(const Point3d& u, const Point3d& v, double* degrees) {
  return GetAngleBetweenLines(Point3d{0, 0, 0}, u, Point3d{0, 0, 0}, v, degrees);
}

// The two tests mask different bit groups of the same CheckMaterial result, so a material for
// which both groups are zero is neither rectangular nor round and is refused on either side of the
// collar.
bool IsRectDuct(int32_t material) { return (CheckMaterial(material, 3) & 0xf00) != 0; }
bool IsRoundDuct(int32_t material) { return (CheckMaterial(material, 3) & 0xf000) != 0; }

// The part head text of a collar for a branch of the diameter, EUC-JP.
std::string CollarText(int32_t subType, double diameter) {
  char buffer[128];
  if (subType == kFitInCollar && IsEngMode()) {
    std::snprintf(buffer, sizeof buffer, "Callor %.0lfdia.", diameter);
    // The English text is plain ASCII, which reads the same in EUC-JP, so it needs no conversion.
    return buffer;
  }
  if (subType == kFitInCollar) {
    std::snprintf(buffer, sizeof buffer, "カラー(はめ込み)%.0lfφ", diameter);
  } else {
    std::snprintf(buffer, sizeof buffer, "カラー(差込み)%.0lfφ", diameter);
  }
  return Utf8ToEuc(buffer);
}

}  // namespace

// Every early return leaves out as it was, so the caller must fill it with a usable segment first.
// BuildCollars presets it with the branch's own second segment.
void GetCollarSegment(const FittingWorkRecord& work, int slot, Point3d out[2]) {
  if (slot < 0 || slot >= kFittingRouteSlots || out == nullptr) return;
  const RouteRecord& main = work.routes[kMainRouteSlot];
  const RouteRecord& branch = work.routes[slot];
  // The plane of the branch axis and the main direction, seen flat.
  Matrix4d toFrame{}, fromFrame{}, turn{}, back{};
  AxisFrameMatricesZ(branch.refAxis, main.direction, &toFrame, &fromFrame);
  MatrixRotateX(kPi / 2.0, &turn);
  MatrixMultiply(toFrame, turn, &back);
  const Matrix4d toFlat = back;
  const auto flat = [&toFlat](const Point3d& p) {
    Point3d q;
    TransformPoint(p, toFlat, &q);
    q.z = 0.0;
    return q;
  };
  const Point3d a0 = flat(main.line2[0]), a1 = flat(main.line2[1]);
  const Point3d b0 = flat(branch.line2[0]), b1 = flat(branch.line2[1]);
  Point3d x{};
  // The lines may meet beyond the ends of the branch segment; the two parameter tests below sort
  // out where the meeting point lies.
  if (LineLineIntersect2D(a0, a1, b0, b1, 0.001, &x) != 0) return;
  x.z = 0.0;
  double t = 0.0;
  double q = 0.0;
  // q is the meeting point's distance from b0 in lengths of the branch segment. With b0 at 0, b1
  // at 100 and x at 250, b1 lies on b0-x at t = 0.4, so q = 1 / 0.4 = 2.5. With x at 40 the second
  // test gives q = 0.4 directly. A point on neither segment ends the search.
  if (PointParamOnSegment(b0, x, b1, &t) == 0) {
    if (t == 0.0) return;
    q = 1.0 / t;
  } else if (PointParamOnSegment(b0, b1, x, &t) == 0) {
    q = t;
  } else {
    return;
  }
  // The meeting point falls on the branch's start, which would leave a segment of no length.
  if (q == 0.0) return;
  const Point3d start = branch.line2[0];
  out[0] = start;
  // The ratio found in the flat view also holds in space, because flattening keeps proportions
  // along a line. Applying it to the original points brings back the height that was dropped.
  out[1] = CollarsAdd(start, CollarsMul(CollarsSub(branch.line2[1], start), q));
}

// Returns 0 with the centre lines, the collar and its part heads as one chain in *out. On an error
// after the material check below, everything built so far is freed and *out is null; the entity
// ids written to work count only when 0 is returned.
int RouteBuilder::BuildCollars(Index* fitting, FittingWorkRecord* work, Index** out) {
  if (fitting == nullptr || work == nullptr || out == nullptr) return kFittingBadArgument;
  *out = nullptr;
  const RouteRecord& main = work->routes[kMainRouteSlot];
  if (!IsRectDuct(main.material) || !IsRectDuct(work->routes[kStraightRouteSlot].material)) {
    return kCollarMaterial;
  }
  const int32_t subType = GetDuctType_SubType(work->ductType);
  int32_t layer = 0;
  int status = GetEntityLayer(fitting, &layer);
  JktypeRecord jktype{};
  ZflagRecord zflag{};
  if (status == 0) status = GetSubrecord(fitting, kKindJktype, 1, &jktype);
  if (status == 0) status = GetSubrecord(fitting, kKindZflag, 1, &zflag);
  if (status != 0) return status;

  Index* collar = nullptr;
  // One collar entity serves both branches. It stays outside *out until the end, so the error path
  // has to free it separately.
  if ((status = CreateEntity(kClassDuct, layer, 1, kCollarModeNumber, &collar)) != 0) return status;
  Index* heads = nullptr;  // part heads, chained behind the collar
  Index* headsTail = nullptr;

  std::string kindName, kindCode;
  uint32_t kindWord = 0;
  const bool hasKind = GetEntityKind(fitting, 1, &kindName, &kindCode, &kindWord);

  for (int k : {kBranchRouteSlot, kSecondBranchRouteSlot}) {
    if (status != 0) break;
    RouteRecord& branch = work->routes[k];
    // The second branch is optional and a zero route id marks it absent; the first one has to pass
    // the checks below.
    if (k == kSecondBranchRouteSlot && branch.routeId == 0) break;
    if (!IsRoundDuct(branch.material)) {
      status = kCollarMaterial;
      break;
    }
    const Point3d& d0 = main.direction;
    const Point3d& dk = branch.direction;
    const Point3d& ck = branch.refAxis;
    // a1, a2 and a5 only refuse directions the collar cannot be built on; a3 and a4 also go into
    // its position.
    double a1 = 0, a2 = 0, a3 = 0, a4 = 0, a5 = 0;
    if ((status = Angle(d0, dk, &a1)) != 0) break;
    // A branch parallel to the main duct, in either sense, never leaves through its side.
    if (std::fabs(std::sin(DegToRad(a1))) < kZeroTrig) {
      status = kCollarGeometry;
      break;
    }
    if ((status = Angle(d0, Neg(branch.ownAxis), &a2)) != 0) break;
    if (std::fabs(std::cos(DegToRad(a2))) < kZeroTrig) {
      status = kCollarGeometry;
      break;
    }
    if ((status = Angle(ck, dk, &a3)) != 0) break;
    const double cos3 = std::cos(DegToRad(a3));
    if (std::fabs(cos3) < kZeroTrig) {
      status = kCollarGeometry;
      break;
    }
    const int flangeSeries = branch.zflag[zflag_field::kFlangeSeries];
    double flange = kDefaultFlangeWidth;
    if (GetDuctFlangeWidth(branch.material, flangeSeries, std::max(branch.size1, branch.size2), &flange) != 0) {
      // Set again so that the default holds whatever a failed lookup left in the variable.
      flange = kDefaultFlangeWidth;
    }
    if ((status = Angle(ck, main.widthLine.direction, &a4)) != 0) break;
    double depth = main.portHeight;
    Point3d axis = main.widthLine.direction;
    // Within 10 degrees of the width direction, either way round, the branch leaves across the
    // width, so the depth to pass is the port width: 175 takes portWidth, 90 takes portHeight. The
    // axis becomes the other cross direction for the check that follows.
    if (a4 > 170.0 || a4 < 10.0) {
      depth = main.portWidth;
      axis = main.heightLine.direction;
    }
    if ((status = Angle(axis, branch.heightLine.direction, &a5)) != 0) break;
    if (std::fabs(std::cos(DegToRad(a5))) < kZeroTrig) {
      status = kCollarGeometry;
      break;
    }

    // Collar from the main duct's face outwards along the branch axis.
    Point3d segment[2] = {branch.line2[0], branch.line2[1]};
    GetCollarSegment(*work, k, segment);
    // Walks from the meeting point along the branch until half the main duct's depth is covered in
    // the direction of ck. With a depth of 400 and a3 = 60 the step is 200 / 0.5 = 400 along dk,
    // which is 200 along ck. This needs dk to be of unit length, and cos3 was checked against zero
    // above.
    const Point3d start = CollarsAdd(segment[1], CollarsMul(dk, depth * 0.5 / cos3));
    const Point3d end = CollarsAdd(start, CollarsMul(ck, flange));

    double offset = 0.0;
    GetFlangeOffset(flange, &offset);
    if (subType == kFitInCollar) {
      const Point3d centre[2] = {start, end};
      // Equal radii at both ends keep the collar straight; width and height each give their own
      // radius.
      const double r1[2] = {branch.portWidth * 0.5 + offset, branch.portWidth * 0.5 + offset};
      const double r2[2] = {branch.portHeight * 0.5 + offset, branch.portHeight * 0.5 + offset};
      const Point3d u[2] = {d0, d0};
      const Point3d v[2] = {ck, ck};
      if ((status = AddCylinderSolid(centre, r1, r2, u, v, 1, 0.0, HatchRecord{}, collar)) != 0) break;
    }
    double ringFlange = 0.0;
    // Without a width from the table the ring is left out and the collar is still built. A port
    // width of 200 with a ring flange of 25 gives a radius of 125.
    if (GetDuctFlangeWidth(kCollarRingMaterial, flangeSeries, branch.portWidth, &ringFlange) == 0) {
      SCircle ring{};
      PointToArray(start, ring.o);
      PointToArray(d0, ring.x);
      PointToArray(ck, ring.z);
      ring.r[0] = ring.r[1] = branch.portWidth * 0.5 + ringFlange;
      if ((status = AddSubrecords(collar, kKindScircle, {&ring})) != 0) break;
    }

    Index* head = nullptr;
    const std::string text = CollarText(subType, branch.size1);
    if ((status = CreatePartHeadText(start, kCollarHeadValue, text.c_str(), layer, kCollarModeNumber, &head)) != 0) {
      break;
    }
    if (hasKind && (status = SetEntityKind(head, kindName.c_str(), kindCode.c_str(), kindWord)) != 0) {
      // The head is not in the heads chain yet, so the cleanup at the end would miss it.
      FreeEntityChain(head);
      break;
    }
    if (headsTail == nullptr) {
      heads = head;
    } else {
      headsTail->next = head;
      head->prev = headsTail;
    }
    headsTail = head;

    // The centre line is one flange width long and ends at the tip. With a flange of 30, a fit-in
    // line covers the 30 outside the duct face, an insert line the 30 inside it.
    const Point3d tip = subType == kInsertCollar ? start : end;
    Index* line = nullptr;
    status = CreateLineEntity(CollarsSub(tip, CollarsMul(ck, flange)), tip, branch.size1, branch.size2, layer,
                              kCollarModeNumber, &line);
    if (status == 0) status = AssignEntityNumbers(line);
    EntityId lineId = 0;
    if (status == 0) status = GetEntityId(line, &lineId);
    if (status != 0) {
      FreeEntityChain(line);
      break;
    }
    branch.portEntityIds[0] = lineId;
    // From here *out owns the line, and a later failure frees it with that chain.
    LinkEntityChain(out, line);
  }

  if (status == 0) {
    const StyleRecord style{static_cast<uint32_t>(MakeStyleCode(1, "solid"))};
    status = AddSubrecords(collar, kKindStyle, {&style});
  }
  if (status == 0) {
    collar->next = heads;
    if (heads != nullptr) heads->prev = collar;
    // The heads now hang behind the collar; clearing the pointer keeps the error path from freeing
    // them twice.
    heads = nullptr;
    status = AssignEntityNumbers(collar);
  }
  EntityId collarId = 0;
  if (status == 0) status = GetEntityId(collar, &collarId);
  if (status == 0) {
    LinkEntityChain(out, collar);
    // Ownership has passed to *out, so a failure of SetGroupLinks must not free the collar a
    // second time.
    collar = nullptr;
    status = SetGroupLinks(*out);
  }
  if (status != 0) {
    FreeEntityChain(*out);
    *out = nullptr;
    FreeEntityChain(collar);
    FreeEntityChain(heads);
    return status;
  }
  work->mainEntityId = collarId;
  return 0;
}
