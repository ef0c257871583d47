// Single-line view symbols of in-line duct fittings: hopper, damper, t1.6
// short duct, canvas, coil, S-duct and drum, beam wrap, flange stop and
// VAV/CAV unit. Each is drawn around the first port C of the main routes
// (routes[0], routes[2]) along their direction D with the width axis U.
#include <algorithm>
#include <cmath>
#include <string>

#include "geometry/kernel.h"
#include "geometry/point_ops.h"
#include "geometry/vector.h"
#include "handover/core_tables.h"
#include "parts/entity_helpers.h"
#include "parts/part_frames.h"
#include "parts/table_files.h"
#include "solids/common/fitting_record.h"
#include "solids/common/solid_primitives.h"
#include "solids/fittings/single_line_draw.h"
#include "solids/fittings/single_line_symbols.h"
#include "store/dictionary.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

using namespace pointops;
using altdraw::AngleBetween;
using altdraw::FilletOffset;
using altdraw::Format;
using altdraw::MessageEuc;

constexpr double kPlanTolerance = 0.1;
constexpr int32_t kClassDisc = 52;
constexpr int32_t kKindDrum = 17;

constexpr int kMessageCoil = 28;
constexpr int kMessageCanvas = 30;
constexpr int kMessageShortDuct = 31;
constexpr int kMessageDiameter = 34;
constexpr int kMessageDamper = 142;
constexpr int kMessageJoiner = 330;

bool Present(const RouteRecord& route) { return route.routeId != 0; }

// The common values of an in-line symbol in the pass's frame.
struct Inline {
  bool hasMain = false;    // routes[0]
  bool hasBranch = false;  // routes[2]
  int firstSlot = kMainRouteSlot;
  Point3d c{};   // first port
  Point3d c2{};  // second port (C with one route)
  Point3d d{};
  Point3d u{};
  double h = 1.0;  // arm sign of the coil and the VAV/CAV unit

  bool any() const { return hasMain || hasBranch; }
  int count() const { return (hasMain ? 1 : 0) + (hasBranch ? 1 : 0); }
};

// The width axis of a route, or its height axis when the width axis points
// along the view.
Point3d WidthAxis(const RouteRecord& route) {
  const Point3d& w = route.widthLine.direction;
  if (std::fabs(w.x) < kAltDirectionTolerance && std::fabs(w.y) < kAltDirectionTolerance) {
    return route.heightLine.direction;
  }
  return w;
}

Inline CollectInline(const FittingWorkRecord& work, int pass) {
  Inline v;
  const RouteRecord& main = work.routes[kMainRouteSlot];
  const RouteRecord& branch = work.routes[kBranchRouteSlot];
  v.hasMain = Present(main);
  v.hasBranch = Present(branch);
  if (!v.any()) return v;
  v.firstSlot = v.hasMain ? kMainRouteSlot : kBranchRouteSlot;
  const RouteRecord& first = work.routes[v.firstSlot];
  v.c = v.hasMain ? main.centreLine[0] : branch.centreLine[1];
  v.c2 = v.hasMain && v.hasBranch ? branch.centreLine[1] : v.c;
  v.d = first.direction;
  v.u = WidthAxis(first);
  if (pass != 0) {
    v.d = altdraw::Flatten(v.d);
    v.u = altdraw::Flatten(v.u);
  }
  return v;
}

// What every in-line symbol starts from: the pass's metrics, the symbol
// chain on the fitting's layer and the fitting's routes.
struct InlineStart {
  AltSymbolMetrics metrics;
  AltSymbolChain symbol;
  Inline v;
  InlineStart(const FittingWorkRecord& work, int32_t layer, int pass)
      : metrics(MetricsOf(pass)), symbol(layer, metrics.modeNo), v(CollectInline(work, pass)) {}

 private:
  static AltSymbolMetrics MetricsOf(int pass) {
    AltSymbolMetrics m;
    ReadAltSymbolMetrics(pass, &m);
    return m;
  }
};

// The centre lines C -> a1 of the first present route and C2 -> a2 of
// routes[2] when both are present.
int32_t AddCentreLines(FittingWorkRecord* work, int pass, const Inline& v, const Point3d& a1, const Point3d& a2,
                       AltSymbolChain* symbol) {
  if (!v.any()) return 0;
  RouteRecord& first = work->routes[v.firstSlot];
  int32_t status = symbol->CentreLine(v.c, a1, first.portWidth, first.portHeight, &first.portEntityIds[pass]);
  if (status == 0 && v.hasMain && v.hasBranch) {
    RouteRecord& branch = work->routes[kBranchRouteSlot];
    status = symbol->CentreLine(v.c2, a2, branch.portWidth, branch.portHeight, &branch.portEntityIds[pass]);
  }
  return status;
}

// Ends the build: numbers the symbol, adds its centre lines and hands it
// over.
int32_t Finish(FittingWorkRecord* work, int pass, const Inline& v, const Point3d& a1, const Point3d& a2,
               AltSymbolChain* symbol, Index** outChain) {
  int32_t status = symbol->Number();
  if (status == 0) status = AddCentreLines(work, pass, v, a1, a2, symbol);
  if (status != 0) return symbol->Fail(status);
  *outChain = symbol->Release();
  return 0;
}

// "W x H" of a rectangular route end, "D<mark>" of a round one.
std::string EndText(const RouteRecord& route) {
  if (altdraw::IsRectMaterial(route.material)) return Format("%gx%g", route.size1, route.size2);
  return Format("%g", route.size1) + MessageEuc(kMessageDiameter);
}

// The label of the short duct and the canvas.
std::string EndsLabel(const FittingWorkRecord& work, int defaultMessage) {
  const std::string prefix = work.partText[0] != '\0' ? std::string(work.partText) : MessageEuc(defaultMessage);
  const RouteRecord& main = work.routes[kMainRouteSlot];
  const RouteRecord& branch = work.routes[kBranchRouteSlot];
  const std::string t0 = Present(main) ? EndText(main) : std::string();
  const std::string t2 = Present(branch) ? EndText(branch) : std::string();
  const double length = std::fabs(work.param[alt_param::kLength]);
  if (!t0.empty() && !t2.empty() && t0 != t2) {
    return prefix + t0 + MessageEuc(kMessageJoiner) + t2 + Format("x%gL", length);
  }
  return prefix + (!t0.empty() ? t0 : t2) + Format("x%gL", length);
}

// "WxLxH" of coils and VAV/CAV units, or the prefix alone.
std::string UnitLabel(const FittingWorkRecord& work, const std::string& prefix) {
  const double* p = work.param;
  if (p[0] != 0.0 && p[1] != 0.0 && p[2] != 0.0) return prefix + Format("%gx%gx%gH", p[0], p[1], p[2]);
  return prefix;
}

// The two arms of the coil and the VAV/CAV unit with their ticks, and the
// square with its thick sides (corners in c).
int32_t ArmsAndSquare(const AltSymbolMetrics& metrics, const Inline& v, bool ticks, Point3d c[4],
                      AltSymbolChain* symbol) {
  const double s = metrics.s;
  const Point3d outer1 = Sub(v.c, Scale(v.d, v.h * s));
  const Point3d outer2 = Add(v.c, Scale(v.d, v.h * s));
  int32_t status = symbol->Stroke(outer1, Sub(v.c, Scale(v.d, v.h * s / 2.0)), metrics.thin);
  if (status == 0 && ticks) status = symbol->Tick(outer1, v.u, metrics.t, metrics.thick);
  if (status == 0) status = symbol->Stroke(outer2, Add(v.c, Scale(v.d, v.h * s / 2.0)), metrics.thin);
  if (status == 0 && ticks) status = symbol->Tick(outer2, v.u, metrics.t, metrics.thick);
  RectangleCorners(v.c, s, s, v.d, v.u, c);
  for (int i = 0; i < 4 && status == 0; ++i) status = symbol->Stroke(c[i], c[(i + 1) % 4], metrics.thick);
  return status;
}

// A thin polyline path with a fillet at every inner corner: corner k
// (1..n-2 of the points) is cut back by the tangent distance of `tangent`
// on both sides and rounded; straight strokes longer than 0.1 join the
// path start, the fillets and the path end.
// A fixedTangent of 0 or more is the tangent distance of every corner
// (the fillet offset then counts from S); a negative one takes half the
// shorter adjacent segment (and the offset counts from that distance).
int32_t FilletPath(const AltSymbolMetrics& metrics, const Point3d* points, int n, const Point3d& start,
                   const Point3d& end, double fixedTangent, AltSymbolChain* symbol) {
  Point3d previous = start;
  for (int k = 1; k + 1 < n; ++k) {
    const Point3d& corner = points[k];
    Point3d m{}, f{};
    NormalizeVector(Sub(corner, points[k - 1]), &m);
    NormalizeVector(Sub(points[k + 1], corner), &f);
    // A corner the path runs straight through (a drum, an S-duct whose
    // ports lie in line, a beam wrap without a dip) has no bend to round:
    // the two legs are parallel and no arc can join them, so the path just
    // runs on and its straight stroke reaches past the corner.
    if (Length(Cross(m, f)) < kAltDirectionTolerance && Dot(m, f) > 0.0) continue;
    const bool fixed = fixedTangent >= 0.0;
    const double p = fixed ? fixedTangent
                           : std::min(GetDistance3D(points[k - 1], corner), GetDistance3D(corner, points[k + 1])) / 2.0;
    const Point3d fPoint = Sub(corner, Scale(m, p));
    const Point3d gPoint = Add(corner, Scale(f, p));
    int32_t status = 0;
    if (GetDistance3D(previous, fPoint) > kPlanTolerance) status = symbol->Stroke(previous, fPoint, metrics.thin);
    if (status != 0) return status;
    const double phi = AngleBetween(Sub(fPoint, corner), Sub(corner, gPoint));
    const double offset = FilletOffset(phi, fixed ? metrics.s : p);
    status = symbol->Fillet(fPoint, gPoint, offset, altdraw::TurnAboutZ(m, kHalfPi), altdraw::TurnAboutZ(f, kHalfPi), m,
                            f, metrics.thin);
    if (status != 0) return status;
    previous = gPoint;
  }
  if (GetDistance3D(previous, end) > kPlanTolerance) return symbol->Stroke(previous, end, metrics.thin);
  return 0;
}

}  // namespace

// ---- Hopper ------------------------------------------------------------------------------------------

int32_t BuildAltHopper(FittingWorkRecord* work, int32_t layer, int pass, Index** outChain) {
  *outChain = nullptr;
  AltSymbolMetrics metrics;
  ReadAltSymbolMetrics(pass, &metrics);
  AltSymbolChain symbol(layer, metrics.modeNo);
  const Inline v = CollectInline(*work, pass);
  if (!v.any()) return kAltHopperNoRoute;
  const double s = metrics.s;
  const bool ticks = work->param[alt_param::kEndTicks] != 0.0;
  const Point3d a1 = Sub(v.c, Scale(v.d, s));

  // Ports apart: a plain line through both.
  if (v.count() == 2 && GetDistance3D(v.c, v.c2) > kPlanTolerance) {
    const Point3d a2 = Add(v.c2, Scale(v.d, s));
    const int32_t status = symbol.Stroke(a1, a2, metrics.thin);
    if (status != 0) return symbol.Fail(status);
    return Finish(work, pass, v, a1, a2, &symbol, outChain);
  }

  // The bar stands on the wider end, the taper meets in a point on the
  // narrower one.
  const double wa = work->routes[v.firstSlot].portWidth;
  const double wb = v.count() == 2 ? work->routes[kBranchRouteSlot].portWidth : wa;
  const Point3d h1 = Sub(v.c, Scale(v.d, s / 2.0));
  const Point3d h2 = Add(v.c, Scale(v.d, s / 2.0));
  const Point3d bar = wa >= wb ? h1 : h2;
  const Point3d tip = wa >= wb ? h2 : h1;
  const Point3d barEnds[2] = {Add(bar, Scale(v.u, s / 2.0)), Sub(bar, Scale(v.u, s / 2.0))};
  int32_t status = symbol.Stroke(barEnds[0], barEnds[1], metrics.thick);
  const Point3d armEnds[2] = {a1, Add(v.c2, Scale(v.d, s))};
  const Point3d halves[2] = {h1, h2};
  for (int side = 0; side < 2 && status == 0; ++side) {
    status = symbol.Stroke(armEnds[side], halves[side], metrics.thin);
    if (status == 0) status = symbol.Stroke(barEnds[side], tip, metrics.thick);
    if (status == 0 && ticks) status = symbol.Tick(armEnds[side], v.u, metrics.t, metrics.thick);
  }
  if (status != 0) return symbol.Fail(status);
  return Finish(work, pass, v, a1, Add(v.c, Scale(v.d, s)), &symbol, outChain);
}

// ---- Damper ------------------------------------------------------------------------------------------

int32_t BuildAltDamper(FittingWorkRecord* work, int32_t layer, int pass, Index** outChain) {
  *outChain = nullptr;
  InlineStart begun(*work, layer, pass);
  auto& [metrics, symbol, v] = begun;
  if (!v.any()) return kAltDamperNoRoute;
  if (!v.hasMain) v.d = Neg(v.d);
  const double s = metrics.s;
  const bool ticks = work->param[alt_param::kEndTicks] != 0.0;

  // The blade at 45 degrees.
  const Point3d blade = altdraw::TurnAboutZ(v.d, 0.7853981635);
  int32_t status = symbol.Stroke(Add(v.c, Scale(blade, s)), Sub(v.c, Scale(blade, s)), metrics.thick);
  if (status != 0) return symbol.Fail(status);

  // The disc in the symbol plane.
  Point3d normal{};
  UnitCrossProduct(v.u, v.d, &normal);
  Index* disc = nullptr;
  status = CreateEntity(kClassDisc, layer, 1, metrics.modeNo, &disc);
  if (status != 0) return symbol.Fail(status);
  status = AddDiscSolid(v.c, s / 2.0, s / 2.0, v.d, normal, HatchRecord{0, 0, 0}, disc);
  if (status == 0) {
    const int32_t subType = GetDuctType_SubType(work->ductType);
    const bool plain = subType == 1025 || subType == 1028 || subType == 1029 || (subType & 0xFF) == 0;
    if (!plain) SetPrimitiveStyleFields(disc, 5, 0);
    const StyleRecord style{static_cast<uint32_t>(metrics.thick)};
    status = AddSubrecords(disc, kKindStyle, {&style});
  }
  if (status != 0) {
    FreeEntity(disc);
    return symbol.Fail(status);
  }
  symbol.Add(disc);

  // The arms.
  const Point3d a1 = Sub(v.c, Scale(v.d, s));
  const Point3d a2 = Add(v.c, Scale(v.d, s));
  status = symbol.Stroke(a1, Sub(v.c, Scale(v.d, s / 2.0)), metrics.thin);
  if (status == 0 && ticks) status = symbol.Tick(a1, v.u, metrics.t, metrics.thick);
  if (status == 0) status = symbol.Stroke(a2, Add(v.c, Scale(v.d, s / 2.0)), metrics.thin);
  if (status == 0 && ticks) status = symbol.Tick(a2, v.u, metrics.t, metrics.thick);

  // The size label.
  if (status == 0) {
    const std::string prefix = work->partText[0] != '\0' ? std::string(work->partText) : MessageEuc(kMessageDamper);
    const RouteRecord& r = work->routes[v.firstSlot];
    const double length = std::fabs(work->param[alt_param::kLength]);
    const std::string text =
        altdraw::IsRectMaterial(r.material)
            ? prefix + Format("%gx%gx%gL", r.size1, r.size2, length)
            : prefix + Format("%g", r.size1) + MessageEuc(kMessageDiameter) + Format("x%gL", length);
    status = symbol.Label(v.c, text);
  }
  if (status != 0) return symbol.Fail(status);
  return Finish(work, pass, v, a1, Add(v.c2, Scale(v.d, s)), &symbol, outChain);
}

// ---- Short duct and canvas ----------------------------------------------------------------------------

int32_t BuildAltShortDuct(FittingWorkRecord* work, int32_t layer, int pass, Index** outChain) {
  *outChain = nullptr;
  InlineStart begun(*work, layer, pass);
  auto& [metrics, symbol, v] = begun;
  if (!v.hasMain) v.d = Neg(v.d);
  const double s = metrics.s;
  const bool ticks = work->param[alt_param::kEndTicks] != 0.0;
  const Point3d a1 = Sub(v.c, Scale(v.d, s));
  const Point3d a2 = Add(v.c, Scale(v.d, s));

  int32_t status = symbol.Stroke(a1, a2, metrics.thin);
  const double sides[2] = {-1.0, 1.0};
  const Point3d tickAt[2] = {a1, a2};
  for (int i = 0; i < 2 && status == 0; ++i) {
    const Point3d across = Scale(v.u, sides[i] * s / 4.0);
    status = symbol.Stroke(Add(Sub(v.c, Scale(v.d, s / 2.0)), across), Add(Add(v.c, Scale(v.d, s / 2.0)), across),
                           metrics.thick);
    if (status == 0 && ticks) status = symbol.Tick(tickAt[i], v.u, metrics.t, metrics.thick);
  }
  if (status == 0) status = symbol.Label(v.c, EndsLabel(*work, kMessageShortDuct));
  if (status != 0) return symbol.Fail(status);
  return Finish(work, pass, v, a1, Add(v.c2, Scale(v.d, s)), &symbol, outChain);
}

int32_t BuildAltCanvas(FittingWorkRecord* work, int32_t layer, int pass, Index** outChain) {
  *outChain = nullptr;
  AltSymbolMetrics metrics;
  ReadAltSymbolMetrics(pass, &metrics);
  AltSymbolChain symbol(layer, metrics.modeNo);
  const Inline v = CollectInline(*work, pass);
  if (!v.any()) return kAltCanvasNoRoute;
  const double s = metrics.s;
  const bool ticks = work->param[alt_param::kEndTicks] != 0.0;
  auto at = [&](double along, double across) { return Add(Add(v.c, Scale(v.d, along * s)), Scale(v.u, across * s)); };
  const Point3d zigzag[6] = {at(-1.0, 0.0),   at(-0.75, -0.25), at(-0.25, 0.25),
                             at(0.25, -0.25), at(0.75, 0.25),   at(1.0, 0.0)};
  int32_t status = 0;
  for (int i = 0; i < 5 && status == 0; ++i) status = symbol.Stroke(zigzag[i], zigzag[i + 1], metrics.thick);
  if (status == 0 && ticks) status = symbol.Tick(zigzag[0], v.u, metrics.t, metrics.thick);
  if (status == 0 && ticks) status = symbol.Tick(zigzag[5], v.u, metrics.t, metrics.thick);
  if (status == 0) status = symbol.Label(v.c, EndsLabel(*work, kMessageCanvas));
  if (status != 0) return symbol.Fail(status);
  return Finish(work, pass, v, zigzag[0], Add(v.c2, Scale(v.d, s)), &symbol, outChain);
}

// ---- Coil and VAV/CAV --------------------------------------------------------------------------------

int32_t BuildAltCoil(FittingWorkRecord* work, int32_t layer, int pass, Index** outChain) {
  *outChain = nullptr;
  InlineStart begun(*work, layer, pass);
  auto& [metrics, symbol, v] = begun;
  v.h = v.hasMain ? 1.0 : -1.0;
  const double s = metrics.s;
  const bool ticks = work->param[alt_param::kEndTicks] != 0.0;
  Point3d c[4];
  int32_t status = ArmsAndSquare(metrics, v, ticks, c, &symbol);
  if (status == 0) status = symbol.Stroke(c[0], c[2], metrics.pen2);
  if (status == 0) status = symbol.Stroke(c[1], c[3], metrics.pen2);
  if (status == 0) status = symbol.Label(v.c, UnitLabel(*work, MessageEuc(kMessageCoil)));
  if (status != 0) return symbol.Fail(status);
  return Finish(work, pass, v, Sub(v.c, Scale(v.d, v.h * s)), Add(v.c2, Scale(v.d, v.h * s)), &symbol, outChain);
}

int32_t BuildAltVavCav(FittingWorkRecord* work, int32_t layer, int pass, Index** outChain) {
  *outChain = nullptr;
  InlineStart begun(*work, layer, pass);
  auto& [metrics, symbol, v] = begun;
  v.h = v.hasMain ? 1.0 : -1.0;
  const double s = metrics.s;
  const bool ticks = work->param[alt_param::kEndTicks] != 0.0;
  Point3d c[4];
  int32_t status = ArmsAndSquare(metrics, v, ticks, c, &symbol);

  // The V opens toward side c0-c1 for a unit whose number is listed.
  int32_t number = 0;
  if (v.any()) number = work->routes[v.firstSlot].zflag[6];
  int listed = 0;
  IsUkaeriNumber(number, &listed);
  Point3d mid{};
  if (listed != 0) {
    MidPoint(c[2], c[3], &mid);
    if (status == 0) status = symbol.Stroke(c[0], mid, metrics.pen2);
    if (status == 0) status = symbol.Stroke(c[1], mid, metrics.pen2);
  } else {
    MidPoint(c[0], c[1], &mid);
    if (status == 0) status = symbol.Stroke(c[2], mid, metrics.pen2);
    if (status == 0) status = symbol.Stroke(c[3], mid, metrics.pen2);
  }
  if (status == 0) status = symbol.Label(v.c, UnitLabel(*work, std::string(work->partText)));
  if (status != 0) return symbol.Fail(status);
  return Finish(work, pass, v, Sub(v.c, Scale(v.d, v.h * s)), Add(v.c2, Scale(v.d, v.h * s)), &symbol, outChain);
}

// ---- S-duct and drum ---------------------------------------------------------------------------------

int32_t BuildAltSDuctDrum(FittingWorkRecord* work, int32_t layer, int pass, Index** outChain) {
  *outChain = nullptr;
  InlineStart begun(*work, layer, pass);
  auto& [metrics, symbol, v] = begun;
  if (v.count() != 2) return kAltSDuctRoutes;
  // A drum is drawn around its first port: where along the axis its
  // second route's centre line ends (a read may leave it anywhere there,
  // even behind the first port) says nothing about the drum and would turn
  // the S path back on itself, where no fillet between the two parallel
  // legs has a centre. Only the second port's offset across the axis is
  // kept; a drum between two ducts on one axis has none and draws one
  // straight line.
  if (GetDuctType_Kind(work->ductType) == kKindDrum) {
    v.c2 = Sub(v.c2, Scale(v.d, Dot(Sub(v.c2, v.c), v.d)));
  }
  const double s = metrics.s;
  const bool ticks = work->param[alt_param::kEndTicks] != 0.0;
  int32_t status = 0;

  // The offset runs along the view direction: a bracket with its gap on
  // the side of the lower port.
  if (GetDistance3D(v.c, v.c2) > kPlanTolerance && Distance2D(v.c, v.c2) <= kPlanTolerance) {
    const Point3d a1 = Sub(v.c, Scale(v.d, s));
    const Point3d a2 = Add(v.c, Scale(v.d, s));
    const bool lower = v.c.z < v.c2.z;
    const Point3d l0 = lower ? Sub(v.c, Scale(v.d, s / 4.0)) : v.c;
    const Point3d k0 = lower ? v.c : Add(v.c, Scale(v.d, s / 4.0));
    const double o = lower ? 1.0 : -1.0;
    const Point3d nb = lower ? l0 : k0;
    const Point3d m = altdraw::TurnAboutZ(v.d, kHalfPi);
    const Point3d p1 = Add(nb, Scale(m, s / 2.0));
    const Point3d p2 = Sub(nb, Scale(m, s / 2.0));
    const Point3d g1 = Add(p1, Scale(v.d, o * s / 2.0));
    const Point3d g2 = Add(p2, Scale(v.d, o * s / 2.0));
    status = symbol.Stroke(a1, l0, metrics.thin);
    if (status == 0) status = symbol.Stroke(k0, a2, metrics.thin);
    if (status == 0) status = symbol.Stroke(p1, p2, metrics.thick);
    if (status == 0) status = symbol.Stroke(p1, g1, metrics.thick);
    if (status == 0) status = symbol.Stroke(p2, g2, metrics.thick);
    if (status == 0) status = symbol.Stroke(Sub(g1, Scale(m, s / 4.0)), g1, metrics.thick);
    if (status == 0) status = symbol.Stroke(Add(g2, Scale(m, s / 4.0)), g2, metrics.thick);
    if (status == 0 && ticks) status = symbol.Tick(a1, v.u, metrics.t, metrics.thick);
    if (status == 0 && ticks) status = symbol.Tick(a2, v.u, metrics.t, metrics.thick);
    if (status != 0) return symbol.Fail(status);
    return Finish(work, pass, v, a1, a2, &symbol, outChain);
  }

  // The S shape between the two runs, level with the first port.
  const double length = work->param[alt_param::kLength];
  const double p = std::min(s, length / 4.0);
  const Point3d c2{v.c2.x, v.c2.y, v.c.z};
  const Point3d path[4] = {Sub(v.c, Scale(v.d, length / 2.0 + p)), Sub(v.c, Scale(v.d, length / 2.0 - p)),
                           Add(c2, Scale(v.d, length / 2.0 - p)), Add(c2, Scale(v.d, length / 2.0 + p))};
  const Point3d start = Sub(v.c, Scale(v.d, length / 2.0));
  const Point3d end = Add(c2, Scale(v.d, length / 2.0));
  if (work->param[alt_param::kSDuctStraight] == -1.0) {
    status = symbol.Stroke(start, end, metrics.thin);
  } else {
    status = FilletPath(metrics, path, 4, start, end, p, &symbol);
  }
  if (status == 0 && ticks) status = symbol.Tick(start, v.u, metrics.t, metrics.thick);
  if (status == 0 && ticks) status = symbol.Tick(end, v.u, metrics.t, metrics.thick);
  if (status != 0) return symbol.Fail(status);
  return Finish(work, pass, v, start, end, &symbol, outChain);
}

// ---- Beam wrap ---------------------------------------------------------------------------------------

int32_t BuildAltBeamWrap(FittingWorkRecord* work, int32_t layer, int pass, Index** outChain) {
  *outChain = nullptr;
  AltSymbolMetrics metrics;
  ReadAltSymbolMetrics(pass, &metrics);
  AltSymbolChain symbol(layer, metrics.modeNo);
  const Inline v = CollectInline(*work, pass);
  if (v.count() != 2) return kAltBeamWrapRoutes;
  const double s = metrics.s;
  const bool ticks = work->param[alt_param::kEndTicks] != 0.0;
  const double dip = work->param[alt_param::kBeamWrapDip];
  const Point3d o = altdraw::TurnAboutZ(v.d, v.d.x < 0.0 ? kHalfPi : -kHalfPi);
  const double t = dip < 0.0 ? -1.0 : 1.0;
  int32_t status = 0;

  if (pass <= 1) {
    // Model space and plan: the line with a bracket on each side.
    const Point3d a1 = Sub(v.c, Scale(v.d, s));
    const Point3d a2 = Add(v.c, Scale(v.d, s));
    const Point3d b = Sub(v.c, Scale(v.d, s / 2.0));
    const Point3d e = Add(v.c, Scale(v.d, s / 2.0));
    const Point3d b2 = Sub(b, Scale(v.d, t * s / 4.0));
    const Point3d e2 = Add(e, Scale(v.d, t * s / 4.0));
    if (dip < 0.0) {
      status = symbol.Stroke(a1, b, metrics.thin);
      if (status == 0) status = symbol.Stroke(b2, e2, metrics.thin);
      if (status == 0) status = symbol.Stroke(a2, e, metrics.thin);
    } else {
      status = symbol.Stroke(a1, b2, metrics.thin);
      if (status == 0) status = symbol.Stroke(b, e, metrics.thin);
      if (status == 0) status = symbol.Stroke(a2, e2, metrics.thin);
    }
    const Point3d bars[2] = {b2, e2};
    const double signs[2] = {t, -t};
    for (int i = 0; i < 2 && status == 0; ++i) {
      const Point3d y1 = Add(bars[i], Scale(o, s / 2.0));
      const Point3d y2 = Sub(bars[i], Scale(o, s / 2.0));
      const Point3d z1 = Add(y1, Scale(v.d, signs[i] * s / 2.0));
      const Point3d z2 = Add(y2, Scale(v.d, signs[i] * s / 2.0));
      status = symbol.Stroke(y1, y2, metrics.thick);
      if (status == 0) status = symbol.Stroke(y1, z1, metrics.thick);
      if (status == 0) status = symbol.Stroke(Sub(z1, Scale(o, s / 4.0)), z1, metrics.thick);
      if (status == 0) status = symbol.Stroke(y2, z2, metrics.thick);
      if (status == 0) status = symbol.Stroke(Add(z2, Scale(o, s / 4.0)), z2, metrics.thick);
    }
    if (status == 0 && ticks) status = symbol.Tick(a1, o, metrics.t, metrics.thick);
    if (status == 0 && ticks) status = symbol.Tick(a2, o, metrics.t, metrics.thick);
    if (status != 0) return symbol.Fail(status);
    return Finish(work, pass, v, a1, Add(v.c2, Scale(v.d, s)), &symbol, outChain);
  }

  // Side views: the profile dips under (or over) the beam.
  const double length = work->param[alt_param::kLength];
  const Point3d c2{v.c2.x, v.c2.y, v.c.z};
  const Point3d lift = Scale(o, std::fabs(dip) * t);
  const Point3d path[6] = {Sub(v.c, Scale(v.d, 5.0 * length / 8.0)),      Sub(v.c, Scale(v.d, 3.0 * length / 8.0)),
                           Add(Sub(v.c, Scale(v.d, length / 8.0)), lift), Add(Add(v.c, Scale(v.d, length / 8.0)), lift),
                           Add(c2, Scale(v.d, 3.0 * length / 8.0)),       Add(c2, Scale(v.d, 5.0 * length / 8.0))};
  const Point3d start = Sub(v.c, Scale(v.d, length / 2.0));
  const Point3d end = Add(c2, Scale(v.d, length / 2.0));
  status = FilletPath(metrics, path, 6, start, end, -1.0, &symbol);
  if (status == 0 && ticks) status = symbol.Tick(start, o, metrics.t, metrics.thick);
  if (status == 0 && ticks) status = symbol.Tick(end, o, metrics.t, metrics.thick);
  if (status != 0) return symbol.Fail(status);
  return Finish(work, pass, v, start, end, &symbol, outChain);
}

// ---- Flange stop -------------------------------------------------------------------------------------

int32_t BuildAltFlangeStop(FittingWorkRecord* work, int32_t layer, int pass, Index** outChain) {
  *outChain = nullptr;
  AltSymbolMetrics metrics;
  ReadAltSymbolMetrics(pass, &metrics);
  AltSymbolChain symbol(layer, metrics.modeNo);
  const Inline v = CollectInline(*work, pass);
  if (!v.any()) return kAltFlangeStopNoRoute;
  // The port, sizes and axes of the last present main route.
  const int slot = v.hasBranch ? kBranchRouteSlot : kMainRouteSlot;
  RouteRecord& route = work->routes[slot];
  const Point3d x = slot == kMainRouteSlot ? route.centreLine[0] : route.centreLine[1];
  Point3d d = route.direction;
  Point3d u = WidthAxis(route);
  if (pass != 0) {
    d = altdraw::Flatten(d);
    u = altdraw::Flatten(u);
  }
  if (!v.hasMain) d = Neg(d);
  const double s = metrics.s;
  const Point3d back = Sub(x, Scale(d, s));
  const Point3d outer = Add(x, Scale(d, s / 4.0));
  int32_t status = symbol.Stroke(x, back, metrics.thin);
  if (status == 0) status = symbol.Stroke(Add(x, Scale(u, s / 2.0)), Sub(x, Scale(u, s / 2.0)), metrics.thick);
  if (status == 0) {
    status = symbol.Stroke(Add(outer, Scale(u, s / 2.0)), Sub(outer, Scale(u, s / 2.0)), metrics.thick);
  }
  if (status == 0) status = symbol.Number();
  RouteRecord& owner = work->routes[v.hasMain ? kMainRouteSlot : kBranchRouteSlot];
  if (status == 0) status = symbol.CentreLine(x, back, route.portWidth, route.portHeight, &owner.portEntityIds[pass]);
  if (status != 0) return symbol.Fail(status);
  *outChain = symbol.Release();
  return 0;
}
