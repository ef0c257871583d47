// Boxes and chambers: the box part (solid, flanges, segments, label) and
// the port pass over every connected route.
#include "solids/fittings/box_chamber.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "geometry/space3d.h"
#include "geometry/vector.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/conveyance_helpers.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "parts/table_files.h"
#include "platform/text.h"
#include "solids/common/fitting_geometry.h"
#include "solids/common/fitting_record.h"
#include "solids/common/solid_primitives.h"
#include "solids/fittings/duct_fitting_builders.h"
#include "solids/fittings/inline_fittings.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

using namespace inline_fitting;
namespace bp = box_chamber_param;

namespace {

// The duct kind whose default label reads chamber instead of box.
constexpr int32_t kKindChamber = 18;
// Part classes (CheckMaterial mode 0) joined without flanges.
constexpr unsigned kFlangelessPartBit = 0x200u;

// The angle (0..90 degrees) between two directions, either way round.
double FoldedAngle(const Point3d& u, const Point3d& v) {
  const Point3d origin{0.0, 0.0, 0.0};
  double angle = 0.0;
  // Each direction is passed as the line from its tip to the origin. Folding makes opposite
  // directions equal: 150 degrees becomes 30.
  GetAngleBetweenLines(u, origin, v, origin, &angle);
  return angle > 90.0 ? 180.0 - angle : angle;
}

int32_t AddSegment(const Point3d& from, const Point3d& to, Index* entity) {
  Loc2Record segment{};
  PointToArray(from, segment.v[0]);
  PointToArray(to, segment.v[1]);
  return static_cast<int32_t>(AddSubrecords(entity, kKindLoc2, {&segment}));
}

HatchRecord BoxHatch(double code) {
  // Cutting to an integer comes first, so a code of 0.9 counts as 0 and gives no hatching, without
  // reading the define symbols.
  const int32_t hatchCode = static_cast<int32_t>(code);
  if (hatchCode == 0) return HatchRecord{0, 0, 0};
  double angle = 45.0;
  if (GetDefineSymbol("DChkabox", &angle) != 0) angle = 45.0;
  double pitch = 2.0;
  // A pitch below 0.1, zero and negative values included, is replaced by 2. Angle and pitch are
  // then cut to whole numbers, so 2.7 becomes 2.
  if (GetDefineSymbol("DChpibox", &pitch) != 0 || pitch < 0.1) pitch = 2.0;
  return HatchRecord{hatchCode, static_cast<int32_t>(angle), static_cast<int32_t>(pitch)};
}

// The box part: body, flanges, segments, label. Its entities go into the
// out chain; a failure frees only the body being built.
struct BoxFrame {
  // Unit vectors along the box's width (c), height (d) and length (f), and its centre (h). FrameOf
  // fills them; the box part and the port pass both read them.
  Point3d c{}, d{}, f{}, h{};
};

// Needs three sizes above 0 and a filled frame. What is being built stays in chain->pending until
// it is linked into the out chain, so at each moment one of the two holds it.
int32_t BuildBoxPart(Index* fitting, FittingWorkRecord* work, int32_t layer, const BoxFrame& frame, BuildChain* chain) {
  const double* param = work->param;
  const double width = param[bp::kWidth];
  const double length = param[bp::kLength];
  const double height = param[bp::kHeight];
  const Point3d& c = frame.c;
  const Point3d& d = frame.d;
  const Point3d& f = frame.f;
  const Point3d& h = frame.h;

  // 3.
  DbStatus read = CreateEntity(kClassDuct, layer, 1, kModeNumber, &chain->pending);
  if (read != 0) {
    chain->pending = nullptr;
    return static_cast<int32_t>(read);
  }
  Index* box = chain->pending;
  // Frees whatever is pending at the time: the box up to step 7, the label after it. A box already
  // linked is not touched by a label failure.
  auto drop = [chain](int32_t status) {
    FreeEntityChain(chain->pending);
    chain->pending = nullptr;
    return status;
  };

  // 4. Flanges narrow the box on the two flanged faces.
  double boxWidth = width;
  double boxHeight = height;
  const double flanged = param[bp::kFlangedFaces];
  if (flanged != 0.0) {
    // The value 1 puts the flanges on the two faces across the width; any other non-zero value
    // puts them on the faces across the height.
    const bool acrossWidth = flanged == 1.0;
    const Point3d& m = acrossWidth ? c : d;
    double k = acrossWidth ? width : height;
    const double other = acrossWidth ? height : width;
    JktypeRecord jktype{};
    read = GetSubrecord(fitting, kKindJktype, 1, &jktype);
    if (read != 0) return drop(static_cast<int32_t>(read));
    const bool flangeless =
        (static_cast<unsigned>(CheckMaterial(jktype.dat[jktype_field::kPartCode], 0)) & kFlangelessPartBit) != 0;
    // With a width of 0 both points given to AddRectFlange coincide, so its collar is left out and
    // only the plate is added.
    const double fw = flangeless ? 0.0 : RectFlangeWidth(std::max(other, length));
    k -= 2.0 * fw;
    // The plate sits on the unreduced face and the collar runs inwards to the body. Width 600 with
    // fw 30 gives k = 540, plate at 300 and collar end at 270 from the centre; the second flange
    // mirrors this at -300 and -270.
    int32_t status = AddRectFlange(Along(h, m, k / 2.0 + fw), Along(h, m, k / 2.0), length, other, f, m, box);
    if (status == 0) {
      status = AddRectFlange(Along(h, m, -(k / 2.0 + fw)), Along(h, m, -k / 2.0), length, other, f, m, box);
    }
    if (status != 0) return drop(status);
    (acrossWidth ? boxWidth : boxHeight) = k;
  }

  // 5. The box.
  const Point3d ends[2] = {Along(h, f, -length / 2.0), Along(h, f, length / 2.0)};
  {
    // Both ends get the same size, reduced by the flanges in one direction at most.
    const double ws[2] = {boxWidth, boxWidth};
    const double hs[2] = {boxHeight, boxHeight};
    const Point3d us[2] = {c, c};
    const Point3d vs[2] = {f, f};
    const int32_t status = AddBoxSolid(ends, ws, hs, us, vs, BoxHatch(param[bp::kHatchCode]), 1, box);
    if (status != 0) return drop(status);
  }

  // 6. The measuring segments keep the unreduced sizes.
  read = DeleteSubrecordsOfKind(fitting, kKindLoc2);
  int32_t status = static_cast<int32_t>(read);
  // The segments go on the fitting, not on the new box, in the order length, width, height. The
  // old ones are deleted first so that repeated builds do not pile them up.
  if (status == 0) status = AddSegment(ends[0], ends[1], fitting);
  if (status == 0) status = AddSegment(Along(h, c, width / 2.0), Along(h, c, -width / 2.0), fitting);
  if (status == 0) status = AddSegment(Along(h, d, height / 2.0), Along(h, d, -height / 2.0), fitting);
  if (status != 0) return drop(status);

  // 7.
  const StyleRecord style{static_cast<uint32_t>(MakeStyleCode(1, "solid"))};
  read = AddSubrecords(box, kKindStyle, {&style});
  // The numbers are assigned before the id is read, and the id reaches the work record only when
  // all these steps succeeded.
  if (read == 0) read = AssignEntityNumbers(box);
  EntityId id = 0;
  if (read == 0) read = GetEntityId(box, &id);
  if (read != 0) return drop(static_cast<int32_t>(read));
  work->mainEntityId = id;
  LinkEntityChain(chain->out, box);
  // Must be cleared once the out chain holds the box, or a later drop would free an entity that is
  // still linked.
  chain->pending = nullptr;

  // 8. The label.
  std::string prefix(work->partText);
  // The part's own text wins; only an empty one is replaced by the default word for the duct kind.
  if (prefix.empty()) {
    prefix = ToEuc(GetDuctType_Kind(work->ductType) == kKindChamber ? Jp("チャンバー") : Jp("ボックス"));
  }
  char text[256];
  // Sizes are the unreduced ones: width 600, length 900 and height 400 give "600Wx900Lx400" after
  // the prefix. Text beyond 255 bytes is cut off.
  std::snprintf(text, sizeof(text), "%s%gWx%gLx%g", prefix.c_str(), width, length, height);
  read = CreatePartHeadText(h, kLabelSheet, text, layer, kModeNumber, &chain->pending);
  if (read == 0) read = AssignEntityNumbers(chain->pending);
  if (read != 0) return drop(static_cast<int32_t>(read));
  LinkEntityChain(chain->out, chain->pending);
  chain->pending = nullptr;
  return 0;
}

// The frame of the box; a status when the route's lines cannot give one.
int32_t FrameOf(const FittingWorkRecord& work, BoxFrame* frame) {
  int slot = -1;
  // The main route is preferred; the branch route is used only when the main slot has no route id.
  for (int s = kMainRouteSlot; s <= kBranchRouteSlot && slot < 0; ++s) {
    if (work.routes[s].routeId != 0) slot = s;
  }
  if (slot < 0) return kBoxNoRoute;
  const RouteRecord& r = work.routes[slot];
  int status = NormalizeVector(Minus(r.sizeLineA[0], r.sizeLineA[1]), &frame->c);
  if (status == 0) status = NormalizeVector(Minus(r.sizeLineB[0], r.sizeLineB[1]), &frame->d);
  if (status == 0) status = NormalizeVector(r.direction, &frame->f);
  if (status != 0) return status;
  // The anchor is the first point of line2 on a main route and the second on a branch route.
  const Point3d anchor = slot == kMainRouteSlot ? r.line2[0] : r.line2[1];
  // The offsets run along the box's own axes: 10 in width, 0 in height and 200 in length give
  // anchor + 10c + 200f.
  frame->h =
      Along(Along(Along(anchor, frame->c, work.param[bp::kOffsetWidth]), frame->d, work.param[bp::kOffsetHeight]),
            frame->f, work.param[bp::kOffsetLength]);
  return 0;
}

// One link of the port pass: the port line of the route the record names,
// its id written six times into the record (kind `kind`, number n).
int32_t LinkRoute(Index* fitting, Index** chainHead, int32_t kind, int32_t n, MkanRecord record,
                  const FittingWorkRecord& work, const BoxFrame& frame, int32_t layer, BuildChain* chain) {
  // A route already in the caller's chain is reused. One fetched from the store is linked into
  // that chain, so later records naming it find it there.
  Index* route = FindEntityInChain(*chainHead, record.kanidx);
  if (route == nullptr) {
    const DbStatus read = GetEntityOfKind(record.kanidx, kClassRoute, &route);
    if (read != 0) return static_cast<int32_t>(read);
    LinkEntityChain(chainHead, route);
  }

  Point3d r{}, s{};
  int32_t status = GetRouteEnds(route, fitting, &r, &s);
  if (status != 0) return status;
  PLine cross[2]{};
  DbStatus read = GetSubrecord(route, kKindPline, 3, &cross[0]);
  if (read == 0) read = GetSubrecord(route, kKindPline, 4, &cross[1]);
  if (read != 0) return static_cast<int32_t>(read);
  // The lengths of the route's third and fourth lines become the two cross sizes of the port line.
  const double u = GetDistance3D(PointFromArray(cross[0].s), PointFromArray(cross[0].e));
  const double v = GetDistance3D(PointFromArray(cross[1].s), PointFromArray(cross[1].e));
  const Point3d p = UnitOf(s, r);

  // The box size that the route crosses.
  const double toC = FoldedAngle(p, frame.c);
  const double toD = FoldedAngle(p, frame.d);
  const double toF = FoldedAngle(p, frame.f);
  double size = work.param[bp::kLength];
  // The axis nearest the route picks the size. Angles to c, d, f of 0, 90, 90 give the width; 90,
  // 0, 90 the height; 90, 90, 0 the length. The comparisons are strict, so a tie between c and f
  // falls to the length.
  if (toC < toD && toC < toF) {
    size = work.param[bp::kWidth];
  } else if (toF > toD) {
    size = work.param[bp::kHeight];
  }

  Point3d g = frame.h;
  double distance = 0.0;
  // The port line starts at the foot of the box centre on the route, so it lies on the route even
  // when the centre is beside it; without a projection it starts at the centre.
  if (ProjectPointOnLine3D(r, s, frame.h, &g, &distance) != 0) g = frame.h;
  // Half the crossed size reaches the box face when the route runs along that axis: a length of
  // 900 gives a line of 450.
  const Point3d port = Along(g, p, size / 2.0);

  read = CreateLineEntity(g, port, u, v, layer, kModeNumber, &chain->pending);
  if (read != 0) {
    chain->pending = nullptr;
    return static_cast<int32_t>(read);
  }
  read = AssignEntityNumbers(chain->pending);
  EntityId id = 0;
  if (read == 0) read = GetEntityId(chain->pending, &id);
  if (read == 0) {
    // The record is stored back before the line is linked, so on failure the line is still pending
    // and can be freed here.
    for (uint64_t& port_id : record.shinidx) port_id = id;
    read = ReplaceSubrecord(fitting, kind, n, &record);
  }
  if (read != 0) {
    FreeEntityChain(chain->pending);
    chain->pending = nullptr;
    return static_cast<int32_t>(read);
  }
  LinkEntityChain(chain->out, chain->pending);
  chain->pending = nullptr;
  return 0;
}

}  // namespace

int32_t BuildBoxChamber(Index* fitting, Index** chainHead, FittingWorkRecord* work, Index** outChain) {
  // The out pointer is nulled before the other arguments are checked, so a caller reads null after
  // a bad-argument return too.
  if (outChain == nullptr) return kFittingBadArgument;
  *outChain = nullptr;
  if (fitting == nullptr || chainHead == nullptr || work == nullptr) return kFittingBadArgument;
  BuildChain chain;
  chain.out = outChain;

  // 1-8. The box part. Its failure does not stop the port pass.
  int32_t layer = 0;
  int32_t boxStatus = 0;
  BoxFrame frame;
  // Worked out even when the sizes are bad, because the port pass needs the frame as well.
  const int32_t frameStatus = FrameOf(*work, &frame);
  // The negated form also rejects NaN, which fails every comparison. A bad size takes precedence
  // over a frame status.
  if (!(work->param[bp::kWidth] > 0.0 && work->param[bp::kLength] > 0.0 && work->param[bp::kHeight] > 0.0)) {
    boxStatus = kBoxBadSize;
  } else {
    boxStatus = frameStatus;
  }
  if (boxStatus == 0) boxStatus = static_cast<int32_t>(GetEntityLayer(fitting, &layer));
  if (boxStatus == 0) boxStatus = BuildBoxPart(fitting, work, layer, frame, &chain);
  // Port lines need the layer too, so it is fetched here if the box was rejected before reading
  // it.
  if (boxStatus != 0 && layer == 0) GetEntityLayer(fitting, &layer);

  // 9. The port pass: mkan #1, then every ekan.
  int32_t status = 0;
  MkanRecord record{};
  // A missing record or a route id of 0 means no connection here and is skipped without an error.
  if (GetSubrecord(fitting, kKindMkan, 1, &record) == 0 && record.kanidx != 0) {
    status = LinkRoute(fitting, chainHead, kKindMkan, 1, record, *work, frame, layer, &chain);
  }
  const int32_t ekans = CountSubrecords(fitting, kKindEkan);
  // Record numbers start at 1. Unreadable or unconnected records are passed over, but the first
  // failed link ends the loop. The same record type serves both kinds, so their layouts must
  // match.
  for (int32_t n = 1; n <= ekans && status == 0; ++n) {
    if (GetSubrecord(fitting, kKindEkan, n, &record) != 0 || record.kanidx == 0) continue;
    status = LinkRoute(fitting, chainHead, kKindEkan, n, record, *work, frame, layer, &chain);
  }

  // 10. A failed box part is still reported, after its routes got their
  // port lines.
  if (status == 0) status = boxStatus;
  // A link failure hides the box status; the latter is reported only when no link failed.
  if (status != 0) return chain.Fail(status);
  return CloseChain(&chain);
}
