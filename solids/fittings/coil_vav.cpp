// The coil and the VAV/CAV unit: one box design, two kinds of face marks.
#include "solids/fittings/coil_vav.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "geometry/vector.h"
#include "parts/conveyance_helpers.h"
#include "parts/field_accessors.h"
#include "parts/geometry_helpers.h"
#include "parts/table_files.h"
#include "solids/common/fitting_record.h"
#include "solids/common/solid_primitives.h"
#include "solids/fittings/duct_fitting_builders.h"
#include "solids/fittings/inline_fittings.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"

using namespace inline_fitting;

namespace {

// Number of the message that begins the coil's label; the VAV/CAV unit takes its label text from
// the work record instead.
constexpr int kMessageCoil = 28;

// Selects the three places where BuildUnit differs: measuring segments, face marks and label
// prefix.
enum class Unit { kCoil, kVavCav };

int32_t AddLine(const Point3d& from, const Point3d& to, Index* entity) {
  PLine line{};
  PointToArray(from, line.s);
  PointToArray(to, line.e);
  return static_cast<int32_t>(AddSubrecords(entity, kKindPline, {&line}));
}

int32_t AddSegment(const Point3d& from, const Point3d& to, Index* entity) {
  Loc2Record segment{};
  PointToArray(from, segment.v[0]);
  PointToArray(to, segment.v[1]);
  return static_cast<int32_t>(AddSubrecords(entity, kKindLoc2, {&segment}));
}

// The V marks point from the mark end to the apex end: from the finish end
// for a part listed in "ukaeri.tb", else from the start end; the flip
// exchanges them. A missing table counts as not listed.
void VMarkEnds(const Index* fitting, double flip, int* markEnd, int* apexEnd) {
  int listed = 0;
  // A failed table read may leave any value behind, so it is reset to not listed.
  if (IsUkaeriNumber(GetSubrec11Field6(fitting), &listed) != 0) listed = 0;
  *markEnd = listed != 0 ? 1 : 0;
  *apexEnd = listed != 0 ? 0 : 1;
  if (flip != 0.0) SwapInts(markEnd, apexEnd);
}

// Takes the frame from a route, then builds the box with its marks as one entity, followed by two
// port lines and the label, all through one BuildChain. The order of these steps fixes the order
// of the output chain.
int32_t BuildUnit(Unit unit, Index* fitting, FittingWorkRecord* work, Index** outChain) {
  if (outChain == nullptr) return kFittingBadArgument;
  *outChain = nullptr;
  if (fitting == nullptr || work == nullptr) return kFittingBadArgument;

  // 1. Frame route and reference point.
  const bool hasMain = work->routes[kMainRouteSlot].routeId != 0;
  if (!hasMain && work->routes[kBranchRouteSlot].routeId == 0) return kCoilNoRoute;
  // The main route wins when both are present. The reference point z is then the start of its
  // line2, while for the branch route it is the end.
  const RouteRecord& frameRoute = work->routes[hasMain ? kMainRouteSlot : kBranchRouteSlot];
  const Point3d axis = frameRoute.direction;
  const Point3d wd = frameRoute.widthLine.direction;
  const Point3d hd = frameRoute.heightLine.direction;
  const Point3d z = hasMain ? frameRoute.line2[0] : frameRoute.line2[1];

  // 2.
  int32_t layer = 0;
  DbStatus read = GetEntityLayer(fitting, &layer);
  if (read != 0) return static_cast<int32_t>(read);

  // 3. The box.
  const double width = std::fabs(work->param[coil_param::kWidth]);
  const double depth = std::fabs(work->param[coil_param::kDepth]);
  const double height = std::fabs(work->param[coil_param::kHeight]);
  const Point3d c =
      Along(Along(z, wd, work->param[coil_param::kWidthOffset]), hd, work->param[coil_param::kHeightOffset]);
  // Index 0 is the start face and 1 the finish face throughout. A depth of 300 puts them 150
  // before and 150 after the centre.
  const Point3d ends[2] = {Along(c, axis, -depth / 2.0), Along(c, axis, depth / 2.0)};

  // 4. The coil's measuring segments on the fitting.
  int32_t status = 0;
  // These go onto the source fitting itself, not the new unit. No chain exists yet, so an error is
  // returned directly.
  if (unit == Unit::kCoil) {
    status = AddSegment(ends[0], ends[1], fitting);
    if (status == 0) status = AddSegment(Along(c, wd, width / 2.0), Along(c, wd, -width / 2.0), fitting);
    if (status == 0) status = AddSegment(Along(c, hd, height / 2.0), Along(c, hd, -height / 2.0), fitting);
    if (status != 0) return status;
  }

  // 5-6.
  BuildChain chain;
  // The output must be attached before the first step that can end in Fail.
  chain.out = outChain;
  read = CreateEntity(kClassDuct, layer, 1, kModeNumber, &chain.pending);
  if (read != 0) return chain.Fail(static_cast<int32_t>(read));
  {
    const double ws[2] = {width, width};
    const double hs[2] = {height, height};
    const Point3d us[2] = {wd, wd};
    const Point3d vs[2] = {axis, axis};
    status = AddBoxSolid(ends, ws, hs, us, vs, HatchRecord{0, 0, 0}, 1, chain.pending);
    if (status != 0) return chain.Fail(status);
  }

  // 7. The corners, corner 4 being corner 0 again.
  static const double kSigns[4][2] = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
  Point3d corner[2][5];
  for (int k = 0; k < 2; ++k) {
    for (int j = 0; j < 4; ++j) {
      corner[k][j] = Along(Along(ends[k], wd, kSigns[j][0] * width / 2.0), hd, kSigns[j][1] * height / 2.0);
    }
    corner[k][4] = corner[k][0];
  }

  // 8. The face marks.
  if (unit == Unit::kCoil) {
    // This loop draws one diagonal of each side face, from start corner j to finish corner j+1;
    // the next loop draws the crossing one, giving eight lines in all.
    for (int j = 0; j < 4 && status == 0; ++j) status = AddLine(corner[0][j], corner[1][j + 1], chain.pending);
    for (int j = 0; j < 4 && status == 0; ++j) status = AddLine(corner[1][j], corner[0][j + 1], chain.pending);
  } else {
    int u = 0, a = 1;
    // u is the open end of the V marks and a the end where they meet.
    VMarkEnds(fitting, work->param[coil_param::kMarkFlip], &u, &a);
    Point3d apex[4];
    // Each apex is the middle of a face's edge at end a. The two loops below join it to both
    // corners of the same face at end u, which is why both use apex j.
    for (int j = 0; j < 4; ++j) MidPoint(corner[a][j], corner[a][j + 1], &apex[j]);
    for (int j = 0; j < 4 && status == 0; ++j) status = AddLine(corner[u][j], apex[j], chain.pending);
    for (int j = 0; j < 4 && status == 0; ++j) status = AddLine(corner[u][j + 1], apex[j], chain.pending);
  }
  if (status != 0) return chain.Fail(status);

  // 9.
  status = FinishPending(&chain, &work->mainEntityId);
  if (status != 0) return status;

  // 10. Port lines.
  uint64_t ids[2] = {0, 0};
  // Each port line starts inside the box and runs outward to its face, hence the positive step at
  // the start and the negative one at the finish.
  status = AddPortLine(Along(ends[0], axis, kPortLineLength), ends[0], width, height, layer, &chain, &ids[0]);
  if (status != 0) return status;
  status = AddPortLine(Along(ends[1], axis, -kPortLineLength), ends[1], width, height, layer, &chain, &ids[1]);
  if (status != 0) return status;

  // 11. The label.
  const std::string prefix = unit == Unit::kCoil ? MessageEuc(kMessageCoil) : std::string(work->partText);
  char text[256];
  // Sizes of 600, 300 and 400 give "600x300x400H" after the prefix, in the order width, depth,
  // height. %g drops trailing zeros, and a long part text is cut at the buffer size.
  std::snprintf(text, sizeof(text), "%s%gx%gx%gH", prefix.c_str(), width, depth, height);
  // The label sits at the reference point, which is not the box centre when offsets are set.
  status = AddLabel(z, text, layer, &chain);
  if (status != 0) return status;

  // 12.
  work->routes[kMainRouteSlot].portEntityIds[0] = ids[0];
  work->routes[kBranchRouteSlot].portEntityIds[0] = ids[1];
  return CloseChain(&chain);
}

}  // namespace

int32_t BuildCoil(Index* fitting, FittingWorkRecord* work, Index** outChain) {
  return BuildUnit(Unit::kCoil, fitting, work, outChain);
}

int32_t BuildVavCav(Index* fitting, FittingWorkRecord* work, Index** outChain) {
  return BuildUnit(Unit::kVavCav, fitting, work, outChain);
}
