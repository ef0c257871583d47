// Single-line symbols of silencer elbows and hagoitas: small solids of
// symbol size with their centre lines and a label, drawn once in model
// space (no view passes). Every entity takes mode number 8.
#include <cmath>
#include <string>

#include "geometry/kernel.h"
#include "geometry/point_ops.h"
#include "geometry/vector.h"
#include "handover/core_tables.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "parts/table_files.h"
#include "solids/common/fitting_record.h"
#include "solids/common/solid_primitives.h"
#include "solids/fittings/duct_fitting_builders.h"
#include "solids/fittings/single_line_draw.h"
#include "solids/fittings/single_line_symbols.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

using namespace pointops;
using altdraw::Format;
using altdraw::MessageEuc;

constexpr int32_t kSilencer2817 = 2817;
constexpr int32_t kSilencer2818 = 2818;
constexpr int kMessageSilencer2817 = 1;
constexpr int kMessageHagoita = 29;
constexpr int kMessageDiameter = 34;
constexpr int kMessageSilencer2818 = 58;
// Bend shape of the body for both sub types; the full 2818 solid uses the same code for its
// casing.
constexpr int32_t kBendShapeSilencer = 7;

// Route id 0 marks an empty slot.
bool Present(const RouteRecord& route) { return route.routeId != 0; }

double DefineOr(const char* name, double fallback) {
  double value = fallback;
  if (GetDefineSymbol(name, &value) != 0) value = fallback;
  return value;
}

// A multiple of 90 degrees (after rounding to one decimal).
bool RightAngled(const Point3d& a, const Point3d& b) {
  // The rounding absorbs small errors and makes the exact comparisons below possible: 89.96
  // becomes 90 and passes, 89.9 is refused. Directions in line (0 or 180) count as well.
  double angle = 0.0;
  RoundToDecimals(altdraw::AngleBetween(a, b), 1, 0, &angle);
  return angle == 0.0 || angle == 90.0 || angle == 180.0 || angle == 270.0 || angle == 360.0;
}

// Frees everything made and empties the out chain.
int32_t Fail(Index** outChain, int32_t status) {
  FreeChainAt(outChain);
  return status;
}

// A class-76 body with the solid style, numbered, as the main entity in
// front of the out chain. The adder fills its solids.
template <typename Fill>
int32_t AddBody(int32_t layer, FittingWorkRecord* work, Index** outChain, Fill fill) {
  // `fill` gets the body on loan: it adds solids and returns a status, but must not free or link
  // the body. The body stays out of the out chain until it is styled and numbered, so a failure
  // here frees the body alone, and `mainEntityId` is written only on success.
  Index* body = nullptr;
  int32_t status = CreateEntity(kClassDuct, layer, 1, kAltLabelModeNumber, &body);
  if (status != 0) return status;
  status = fill(body);
  if (status == 0) {
    const StyleRecord style{static_cast<uint32_t>(MakeStyleCode(1, "solid"))};
    status = AddSubrecords(body, kKindStyle, {&style});
  }
  if (status == 0) status = AssignEntityNumbers(body);
  EntityId id = 0;
  if (status == 0) status = GetEntityId(body, &id);
  if (status != 0) {
    FreeEntityChain(body);
    return status;
  }
  work->mainEntityId = id;
  LinkEntityChain(outChain, body);
  return 0;
}

// Moves what the symbol chain holds in front of the out chain.
void Hand(AltSymbolChain* symbol, Index** outChain) {
  // Release empties the symbol chain, so its destructor cannot free entities that now belong to
  // the out chain.
  Index* made = symbol->Release();
  if (made != nullptr) LinkEntityChain(outChain, made);
}

// Every element gets the same id, because a symbol has one centre line per route.
void SetAllPortIds(RouteRecord* route, uint64_t id) {
  for (uint64_t& element : route->portEntityIds) element = id;
}

}  // namespace

int32_t BuildAltSilencerElbow(Index* fitting, FittingWorkRecord* work, Index** outChain) {
  if (outChain == nullptr) return kFittingBadArgument;
  *outChain = nullptr;
  if (fitting == nullptr || work == nullptr) return kFittingBadArgument;

  // These copies are for reading only; the port ids are written through `work->routes` further
  // down, since a write to a copy would be lost.
  const RouteRecord r0 = work->routes[kMainRouteSlot];
  const RouteRecord r2 = work->routes[kBranchRouteSlot];
  const int32_t hatchAngle = static_cast<int32_t>(DefineOr("DCkakudo", 45.0));
  double pitch = DefineOr("DChpislb", 1.0);
  if (pitch < 0.1) pitch = 1.0;
  AltSymbolMetrics metrics;
  ReadAltSymbolMetrics(0, &metrics);
  // Body and centre lines are drawn at lengths of s. The duct's real sizes appear only as the
  // width and height given to the centre lines and in the label.
  const double s = metrics.s;

  const double w0 = r0.portWidth;
  const double h0 = r0.portHeight;
  const double w1 = r2.portWidth;
  const double h1 = r2.portHeight;
  const Point3d d0 = r0.direction;
  const Point3d d1 = r2.direction;
  const Point3d v0 = r0.heightLine.direction;
  const Point3d v1 = r2.heightLine.direction;
  const Point3d a0 = r2.refAxis;
  const Point3d a1 = r2.ownAxis;

  // The body is only drawn when the two ends' axes are square to each
  // other or in line.
  if (!RightAngled(a0, a1) && !RightAngled(v0, v1) && !RightAngled(a0, v1) && !RightAngled(v0, a1)) {
    return kAltSilencerNotAligned;
  }

  int32_t layer = 0;
  int32_t status = GetEntityLayer(fitting, &layer);
  if (status != 0) return status;
  JktypeRecord jktype{};
  status = GetSubrecord(fitting, kKindJktype, 1, &jktype);
  if (status != 0) return status;

  const Point3d x0 = r0.centreLine[0];
  // The main direction points to the bend and the branch direction away from it, so p0 lies s
  // before the meeting point and p1 lies s beyond it.
  const Point3d p0 = Sub(x0, Scale(d0, s));
  const Point3d p1 = Add(x0, Scale(d1, s));
  status = AddBody(layer, work, outChain, [&](Index* body) {
    const Point3d centres[2] = {p0, p1};
    const double sizes[2] = {s, s};
    const Point3d axesU[2] = {a0, a1};
    const Point3d axesV[2] = {d0, d1};
    const HatchRecord hatch{kBendShapeSilencer, hatchAngle, static_cast<int32_t>(pitch)};
    // The radius passed is 0, so the fitting's radius parameter shows only in the label.
    return AddBendBoxSolid(centres, sizes, sizes, axesU, axesV, 0.0, hatch, body);
  });
  if (status != 0) return Fail(outChain, status);

  // Holds the lines and the label apart from the out chain until Hand, so a failure in between has
  // to empty both chains: symbol.Fail for this one, Fail for the other.
  AltSymbolChain symbol(layer, kAltLabelModeNumber);
  uint64_t mainId = 0;
  uint64_t branchId = 0;
  status = symbol.CentreLine(x0, p0, w0, h0, &mainId);
  if (status == 0) status = symbol.CentreLine(x0, p1, w1, h1, &branchId);
  if (status != 0) return Fail(outChain, symbol.Fail(status));

  const int32_t subType = GetDuctType_SubType(work->ductType);
  if (subType != kSilencer2817 && subType != kSilencer2818) {
    // An unknown sub type is noticed only after the body and centre lines exist, so both chains
    // are emptied. The 0 is merely handed back and dropped; the caller gets `kAltSilencerSubType`.
    symbol.Fail(0);
    return Fail(outChain, kAltSilencerSubType);
  }
  const std::string prefix = MessageEuc(subType == kSilencer2817 ? kMessageSilencer2817 : kMessageSilencer2818);
  // Printed as entered, with no conversion from a ratio: 1.5 shows as 1.5r, while the full solid
  // prints the computed radius. A value of 0 leaves the radius out.
  const double radius = work->param[alt_param::kLength];
  std::string text;
  // The material alone decides here for both sub types, whereas the full solid treats 2818 as
  // rectangular in any case.
  if (altdraw::IsRectMaterial(jktype.dat[jktype_field::kMaterial])) {
    text = radius == 0.0 ? prefix + Format("%gx%g", w1, h0) : prefix + Format("%gx%gx%gr", w1, h0, radius);
  } else {
    text = prefix + Format("%g", r0.size1) + MessageEuc(kMessageDiameter);
    if (radius != 0.0) text += Format("x%gr", radius);
  }
  status = symbol.Label(x0, text);
  if (status != 0) return Fail(outChain, symbol.Fail(status));

  SetAllPortIds(&work->routes[kMainRouteSlot], mainId);
  SetAllPortIds(&work->routes[kBranchRouteSlot], branchId);
  // After this the out chain owns everything, so the failure path below needs only Fail.
  Hand(&symbol, outChain);
  status = SetGroupLinks(*outChain);
  if (status != 0) return Fail(outChain, status);
  return 0;
}

int32_t BuildAltHagoita(Index* fitting, FittingWorkRecord* work, Index** outChain) {
  if (outChain == nullptr) return kFittingBadArgument;
  *outChain = nullptr;
  if (fitting == nullptr || work == nullptr) return kFittingBadArgument;

  // References, not copies, because the port ids are written back to the work record.
  RouteRecord& r0 = work->routes[kMainRouteSlot];
  RouteRecord& r2 = work->routes[kBranchRouteSlot];
  if (!Present(r0) && !Present(r2)) return kAltHagoitaNoRoute;
  RouteRecord& first = Present(r0) ? r0 : r2;
  // Without a main route the symbol hangs on the second point of the branch centre line, with the
  // branch direction reversed. The neck side, -d, then faces along the branch direction, and the
  // centre line drawn to c - s d runs that way too.
  const Point3d c = Present(r0) ? r0.centreLine[0] : r2.centreLine[1];
  const Point3d d = Present(r0) ? r0.direction : Neg(r2.direction);
  const Point3d u = first.widthLine.direction;

  AltSymbolMetrics metrics;
  ReadAltSymbolMetrics(0, &metrics);
  const double s = metrics.s;
  int32_t layer = 0;
  int32_t status = GetEntityLayer(fitting, &layer);
  if (status != 0) return status;

  status = AddBody(layer, work, outChain, [&](Index* body) {
    const Point3d axesU[2] = {u, u};
    const Point3d axesV[2] = {d, d};
    const HatchRecord hatch{0, 0, 0};
    // Both solids lie along d around c. With s = 50 the plate runs from -25 to 50 with a section
    // of 100 by 50; the neck runs from -50 to -25 and widens from 50 to 100, so the two meet flush
    // at -25.
    const Point3d plate[2] = {Sub(c, Scale(d, s / 2.0)), Add(c, Scale(d, s))};
    const double plate1[2] = {2.0 * s, 2.0 * s};
    const double plate2[2] = {s, s};
    int32_t added = AddBoxSolid(plate, plate1, plate2, axesU, axesV, hatch, 1, body);
    if (added != 0) return added;
    const Point3d neck[2] = {Sub(c, Scale(d, s)), Sub(c, Scale(d, s / 2.0))};
    const double neck1[2] = {s, 2.0 * s};
    const double neck2[2] = {s, s};
    return AddBoxSolid(neck, neck1, neck2, axesU, axesV, hatch, 1, body);
  });
  if (status != 0) return Fail(outChain, status);

  AltSymbolChain symbol(layer, kAltLabelModeNumber);
  uint64_t id = 0;
  if (Present(r0)) {
    status = symbol.CentreLine(c, Sub(c, Scale(d, s)), r0.portWidth, r0.portHeight, &id);
    if (status == 0) SetAllPortIds(&r0, id);
    if (status == 0 && Present(r2)) {
      // The branch line reaches as far across as S.
      double phi = 0.0;
      GetAngleBetweenLines(r0.centreLine[0], r0.centreLine[1], r2.centreLine[0], r2.centreLine[1], &phi);
      const double sine = std::sin(phi * kPi / 180.0);
      // Stretches a slanted line so that its reach across the main axis stays s: at 30 degrees the
      // sine is 0.5 and the length 2 s. An angle of 0 takes s itself, which avoids the division by
      // zero.
      const double length = sine != 0.0 ? s / sine : s;
      status = symbol.CentreLine(c, Add(c, Scale(r2.direction, length)), r2.portWidth, r2.portHeight, &id);
      if (status == 0) SetAllPortIds(&r2, id);
    }
  } else {
    status = symbol.CentreLine(c, Sub(c, Scale(d, s)), r2.portWidth, r2.portHeight, &id);
    if (status == 0) SetAllPortIds(&r2, id);
  }
  if (status != 0) return Fail(outChain, symbol.Fail(status));

  const std::string prefix = MessageEuc(kMessageHagoita);
  const double* p = work->param;
  // The sizes appear only if all three parameters are nonzero. The third serves just as a
  // condition, since the H figure is the port height: 600 and 400 with a height of 300 give
  // 600x400x300H after the prefix.
  const std::string text =
      p[0] != 0.0 && p[1] != 0.0 && p[2] != 0.0 ? prefix + Format("%gx%gx%gH", p[0], p[1], first.portHeight) : prefix;
  status = symbol.Label(c, text);
  if (status != 0) return Fail(outChain, symbol.Fail(status));
  Hand(&symbol, outChain);
  status = SetGroupLinks(*outChain);
  if (status != 0) return Fail(outChain, status);
  return 0;
}
