// Single-line view symbols of branches and elbows lying in the view plane,
// and of a main route or branch seen end-on (a flat rectangle of its port,
// closed with both diagonals when it leaves toward the viewer, opened
// toward the in-plane routes when it leaves away from the viewer).
#include <cmath>

#include "geometry/point_ops.h"
#include "geometry/vector.h"
#include "handover/core_tables.h"
#include "parts/part_frames.h"
#include "solids/common/fitting_record.h"
#include "solids/fittings/single_line_draw.h"
#include "solids/fittings/single_line_symbols.h"

namespace {

using namespace pointops;
using altdraw::AngleBetween;
using altdraw::FilletOffset;

constexpr int32_t kKindBranchSplit = 1;
constexpr int32_t kKindElbow = 10;
// BuildAltBranch draws both of these subtypes alike, with the corner between main route and branch
// cut off.
constexpr int32_t kTakeOffChamfered = 514;
constexpr int32_t kTakeOffChamfered2 = 516;
constexpr int32_t kFittedCollar = 517;
constexpr int32_t kInsertedCollar = 518;
// A rounded elbow joins the main line and the arm with a fillet in place of two straight strokes.
constexpr int32_t kElbowRounded = 2561;

bool Present(const RouteRecord& route) { return route.routeId != 0; }

// The port point: the start of the main route's centre line, the end of
// every other route's.
Point3d PortOf(const FittingWorkRecord& work, int slot) {
  const RouteRecord& route = work.routes[slot];
  return slot == kMainRouteSlot ? route.centreLine[0] : route.centreLine[1];
}

// Folded into 0..90.
double Folded(double angle) { return angle > 90.0 ? 180.0 - angle : angle; }

// The values of one route in the pass's frame.
struct Port {
  bool present = false;
  Point3d x{};  // port point
  Point3d d{};  // direction
  Point3d u{};  // width axis
  Point3d v{};  // height axis
  Point3d a{};  // reference axis (end-on symbols)
  // Port width and height are copied as they are; only the direction vectors are flattened for a
  // view pass.
  double w = 0.0;
  double h = 0.0;
};

// X, D and U of every slot, D and U flattened in passes 1-5.
void CollectPlanePorts(const FittingWorkRecord& work, int pass, Port ports[kFittingRouteSlots]) {
  for (int i = 0; i < kFittingRouteSlots; ++i) {
    const RouteRecord& route = work.routes[i];
    // Clears the slot first, so an absent route keeps zero vectors and present stays false. The
    // axes v and a are not filled here; only CollectEndOnPorts sets them.
    ports[i] = Port{};
    if (!Present(route)) continue;
    ports[i].present = true;
    ports[i].x = PortOf(work, i);
    ports[i].d = route.direction;
    ports[i].u = route.widthLine.direction;
    ports[i].w = route.portWidth;
    ports[i].h = route.portHeight;
    // In pass 0 the symbol is built in model space and the axes keep their height part. The port
    // point x is not flattened in either case.
    if (pass != 0) {
      ports[i].d = altdraw::Flatten(ports[i].d);
      ports[i].u = altdraw::Flatten(ports[i].u);
    }
  }
}

// The centre lines of the present routes to their symbol points; each id
// goes to the pass's element of the route's portEntityIds.
int32_t AddCentreLines(FittingWorkRecord* work, int pass, const Port ports[kFittingRouteSlots],
                       const Point3d ends[kFittingRouteSlots], const bool wanted[kFittingRouteSlots],
                       AltSymbolChain* symbol) {
  // The builders call this as their last step, so portEntityIds changes only once the rest of the
  // symbol has been made. If a later centre line fails, the ids already written stay in the
  // record.
  for (int i = 0; i < kFittingRouteSlots; ++i) {
    if (!ports[i].present || !wanted[i]) continue;
    RouteRecord& route = work->routes[i];
    const int32_t status =
        symbol->CentreLine(ports[i].x, ends[i], route.portWidth, route.portHeight, &route.portEntityIds[pass]);
    if (status != 0) return status;
  }
  return 0;
}

// The fillet of branch k from the main-line point Q to the arm end E.
int32_t BranchFillet(const AltSymbolMetrics& metrics, double phi, const Point3d& q, const Point3d& e, const Port& main,
                     const Port& branch, AltSymbolChain* symbol) {
  // Both callers measure phi at the branch port. The fillet also needs the width axes and
  // directions of both routes to be in the same frame, which CollectPlanePorts provides.
  const double offset = FilletOffset(phi, metrics.s);
  return symbol->Fillet(q, e, offset, main.u, branch.u, main.d, branch.d, metrics.thin);
}

}  // namespace

int32_t BuildAltBranch(FittingWorkRecord* work, int32_t layer, int pass, Index** outChain) {
  *outChain = nullptr;
  AltSymbolMetrics metrics;
  ReadAltSymbolMetrics(pass, &metrics);
  AltSymbolChain symbol(layer, metrics.modeNo);
  if (!Present(work->routes[kMainRouteSlot]) || !Present(work->routes[kStraightRouteSlot]) ||
      !Present(work->routes[kBranchRouteSlot])) {
    // Returns before an entity is made, so there is nothing to free. The second branch is
    // optional; the other three routes are required.
    return kAltBranchRoutesMissing;
  }
  const int32_t kind = GetDuctType_Kind(work->ductType);
  const int32_t subType = GetDuctType_SubType(work->ductType);
  const bool collar = subType == kFittedCollar || subType == kInsertedCollar;
  const bool ticks = work->param[alt_param::kEndTicks] != 0.0;
  const double s = metrics.s;

  Port ports[kFittingRouteSlots];
  CollectPlanePorts(*work, pass, ports);
  const Port& main = ports[kMainRouteSlot];

  // A flexible branch of a collar follows the main route's width axis.
  if (collar) {
    for (int k : {kBranchRouteSlot, kSecondBranchRouteSlot}) {
      if (!ports[k].present || !IsKanzai_Duct_FlexGroup(work->routes[k].material)) continue;
      const Point3d oldD = ports[k].d;
      // The arm is laid square to the main route: its width axis becomes main.d and its direction
      // main.u, reversed when the old direction was more than 90 degrees from it. With main.u (0,
      // 1, 0) and an old direction (0, -1, 0) the angle is 180, so the arm keeps pointing to (0,
      // -1, 0).
      ports[k].u = main.d;
      ports[k].d = AngleBetween(oldD, main.u) > 90.0 ? Neg(main.u) : main.u;
    }
  }

  // The main direction points into the fitting, so its stub goes backwards from the port while the
  // through stub goes on past the straight port. With main.d (1, 0, 0) and s 50, a main port at
  // the origin gives (-50, 0, 0), and a straight port at (300, 0, 0) gives (350, 0, 0).
  const Point3d pMain = Sub(main.x, Scale(main.d, s));
  const Point3d pThrough = Add(ports[kStraightRouteSlot].x, Scale(main.d, s));
  int32_t status = symbol.Stroke(pMain, main.x, metrics.thin);
  if (status == 0) status = symbol.Stroke(pThrough, main.x, metrics.thin);
  if (status == 0 && ticks) status = symbol.Tick(pThrough, main.u, metrics.t, metrics.thick);
  if (status != 0) return symbol.Fail(status);

  // The point that gets the main route's tick. It starts at the stub end and moves to a branch's q
  // when that lies farther from the main port in plan, so one tick serves the main line however
  // many branches there are.
  Point3d m = pMain;
  Point3d ends[kFittingRouteSlots] = {pMain, pThrough, {}, {}};
  for (int k : {kBranchRouteSlot, kSecondBranchRouteSlot}) {
    const Port& branch = ports[k];
    if (!branch.present) continue;
    const Point3d q = Sub(branch.x, Scale(main.d, s));
    // The arm end is kept in ends, because AddCentreLines later runs the branch's centre line to
    // the same point.
    const Point3d e = Add(branch.x, Scale(branch.d, s));
    ends[k] = e;
    if (Distance2D(q, main.x) > Distance2D(m, main.x)) m = q;
    if (kind == kKindBranchSplit) {
      // The angle between the main direction and the arm: 90 for a square branch, near 0 for one
      // that almost follows the main route.
      const double phi = AngleBetween(Sub(e, branch.x), Sub(branch.x, q));
      status = BranchFillet(metrics, phi, q, e, main, branch, &symbol);
    } else if (subType == kTakeOffChamfered || subType == kTakeOffChamfered2) {
      // The cut runs from s/2 before the port on the main line to s/2 out along the arm, then on
      // to the arm end. With s 50, the port at the origin, main.d (1, 0, 0) and branch.d (0, 1,
      // 0), it goes from (-25, 0) to (0, 25) and on to (0, 50).
      const Point3d b = Sub(branch.x, Scale(main.d, s / 2.0));
      const Point3d kk = Add(branch.x, Scale(branch.d, s / 2.0));
      status = symbol.Stroke(b, kk, metrics.thin);
      if (status == 0) status = symbol.Stroke(kk, e, metrics.thin);
    } else {
      status = symbol.Stroke(branch.x, e, metrics.thin);
    }
    // Collars get no tick on the arm, even when end ticks are switched on.
    if (status == 0 && !collar && ticks) status = symbol.Tick(e, branch.u, metrics.t, metrics.thick);
    if (status != 0) return symbol.Fail(status);
  }
  // Assigning status here loses nothing, since the loop has already returned on a failure.
  if (ticks) status = symbol.Tick(m, main.u, metrics.t, metrics.thick);
  if (status == 0) status = symbol.Number();
  const bool wanted[kFittingRouteSlots] = {true, true, true, true};
  if (status == 0) status = AddCentreLines(work, pass, ports, ends, wanted, &symbol);
  if (status != 0) return symbol.Fail(status);
  *outChain = symbol.Release();
  return 0;
}

int32_t BuildAltElbow(FittingWorkRecord* work, int32_t layer, int pass, Index** outChain) {
  *outChain = nullptr;
  AltSymbolMetrics metrics;
  ReadAltSymbolMetrics(pass, &metrics);
  AltSymbolChain symbol(layer, metrics.modeNo);
  const int32_t kind = GetDuctType_Kind(work->ductType);
  const int32_t subType = GetDuctType_SubType(work->ductType);
  const bool rounded = subType == kElbowRounded;
  const bool ticks = work->param[alt_param::kEndTicks] != 0.0;
  const double s = metrics.s;

  Port ports[kFittingRouteSlots];
  CollectPlanePorts(*work, pass, ports);
  const Port& main = ports[kMainRouteSlot];

  const Point3d pMain = Sub(main.x, Scale(main.d, s));
  int32_t status = 0;
  // A rounded elbow gets no main stub: the fillet below starts at q on the main line and takes its
  // place.
  if (main.present && !rounded) status = symbol.Stroke(main.x, pMain, metrics.thin);
  if (status != 0) return symbol.Fail(status);

  Point3d m = pMain;
  Point3d ends[kFittingRouteSlots] = {pMain, {}, {}, {}};
  for (int k : {kBranchRouteSlot, kSecondBranchRouteSlot}) {
    const Port& branch = ports[k];
    if (!branch.present) continue;
    const Point3d q = Sub(branch.x, Scale(main.d, s));
    const Point3d e = Add(branch.x, Scale(branch.d, s));
    ends[k] = e;
    if (Distance2D(q, main.x) > Distance2D(m, main.x)) m = q;
    if (rounded) {
      // The second leg runs from the start of the route's centre line to its port, where
      // BuildAltBranch uses the arm direction. A square elbow gives 90 either way.
      const double phi = AngleBetween(Sub(q, branch.x), Sub(branch.x, work->routes[k].centreLine[0]));
      status = BranchFillet(metrics, phi, q, e, main, branch, &symbol);
    } else if (kind != kKindElbow) {
      // Reached only for a present branch of an elbow that is not rounded; the kind is not tested
      // before that.
      status = kAltElbowWrongKind;
    } else {
      status = symbol.Stroke(branch.x, e, metrics.thin);
    }
    if (status == 0 && ticks) status = symbol.Tick(e, branch.u, metrics.t, metrics.thick);
    if (status != 0) return symbol.Fail(status);
  }
  // Without a main route its port is all zero, so m and main.u would be meaningless; hence the
  // extra test.
  if (ticks && main.present) status = symbol.Tick(m, main.u, metrics.t, metrics.thick);
  if (status == 0) status = symbol.Number();
  // Slot 1 is left out because no end point is worked out for a straight route here; its entry in
  // ends is still zero.
  const bool wanted[kFittingRouteSlots] = {true, false, true, true};
  if (status == 0) status = AddCentreLines(work, pass, ports, ends, wanted, &symbol);
  if (status != 0) return symbol.Fail(status);
  *outChain = symbol.Release();
  return 0;
}

namespace {

// The end-on route and its in-plane routes with their stub ends.
struct EndOnLayout {
  // Filled by CollectEndOnPorts. The entries of inPlane, stub and nearerA belong together by
  // index, and only the first count of them are valid.
  int e = 0;             // slot of the end-on route
  int inPlane[2] = {};   // slots of the in-plane routes
  int count = 0;         // how many are present
  Point3d stub[2] = {};  // P_i
  // True when the in-plane route runs closer to the end-on port's axis a than to its axis v. It
  // selects which port size the stub uses and which side BuildAltEndOnAway opens.
  bool nearerA[2] = {};  // a1 < a2
  Port ports[kFittingRouteSlots];
};

void CollectEndOnPorts(const FittingWorkRecord& work, int pass, int endOn, EndOnLayout* layout) {
  for (int i = 0; i < kFittingRouteSlots; ++i) {
    const RouteRecord& route = work.routes[i];
    Port& port = layout->ports[i];
    port = Port{};
    if (!Present(route)) continue;
    port.present = true;
    port.x = PortOf(work, i);
    port.w = route.portWidth;
    port.h = route.portHeight;
    port.d = route.direction;
    port.u = route.widthLine.direction;
    port.v = route.heightLine.direction;
    const RouteRecord& branch = work.routes[kBranchRouteSlot];
    // Both axes come from the branch record, whichever route is being filled: its refAxis for the
    // main and straight slots, its ownAxis for the two branch slots.
    port.a = i < kBranchRouteSlot ? branch.refAxis : branch.ownAxis;
    // If the reference axis coincides with the height axis, the rectangle would have two equal
    // axes and no area, so the width axis takes the place of v. This must come before the
    // flattening, which changes the vectors compared.
    if (PointsDiffer3D(port.a, port.v, 0.1) == 0) port.v = port.u;
    if (pass != 0) {
      // The end-on route's direction points along the view, so plain flattening would leave almost
      // nothing of it; such a vector is kept as it is.
      port.d = altdraw::FlattenUnlessAlongView(port.d);
      port.v = altdraw::FlattenUnlessAlongView(port.v);
      port.a = altdraw::FlattenUnlessAlongView(port.a);
    }
  }
  layout->e = endOn == 0 ? kMainRouteSlot : kBranchRouteSlot;
  // With the main route end-on, the two branches lie in the plane; with the branch end-on, the
  // main and straight routes do. Absent slots are skipped, so count can be 0, 1 or 2.
  const int candidates[2] = {endOn == 0 ? kBranchRouteSlot : kMainRouteSlot,
                             endOn == 0 ? kSecondBranchRouteSlot : kStraightRouteSlot};
  const Port& e = layout->ports[layout->e];
  layout->count = 0;
  for (int slot : candidates) {
    if (!layout->ports[slot].present) continue;
    const int d = layout->count++;
    const Port& port = layout->ports[slot];
    layout->inPlane[d] = slot;
    // Folding makes a direction and its opposite count alike: 170 degrees becomes 10.
    const double a1 = Folded(AngleBetween(port.d, e.a));
    const double a2 = Folded(AngleBetween(port.d, e.v));
    layout->nearerA[d] = a1 < a2;
    // The stub is half the port size measured along the axis the route follows. For a 400 by 200
    // port and a route along a, a1 is 0 and a2 is 90, so half is 200; a route along v would get
    // 100.
    const double half = a1 < a2 ? e.w / 2.0 : e.h / 2.0;
    // The first candidate of an end-on branch is the main route, whose direction points into the
    // fitting; its stub therefore goes against that direction, as in the in-plane builders.
    const bool backwards = layout->e == kBranchRouteSlot && d == 0;
    layout->stub[d] = backwards ? Sub(port.x, Scale(port.d, half)) : Add(port.x, Scale(port.d, half));
  }
}

int32_t AddEndOnCentreLines(FittingWorkRecord* work, int pass, const EndOnLayout& layout, AltSymbolChain* symbol) {
  // Only in-plane routes get a centre line and an id in this pass; the end-on route is shown by
  // its rectangle alone.
  for (int d = 0; d < layout.count; ++d) {
    const int slot = layout.inPlane[d];
    RouteRecord& route = work->routes[slot];
    const int32_t status = symbol->CentreLine(layout.ports[slot].x, layout.stub[d], route.portWidth, route.portHeight,
                                              &route.portEntityIds[pass]);
    if (status != 0) return status;
  }
  return 0;
}

// The two end quarters of the side a-b.
int32_t OpenSide(const Point3d& a, const Point3d& b, int32_t style, AltSymbolChain* symbol) {
  // The middle half of the side stays open: a side from 0 to 400 is drawn from 0 to 100 and from
  // 400 to 300.
  int32_t status = symbol->Stroke(a, Add(a, Scale(Sub(b, a), 0.25)), style);
  if (status == 0) status = symbol->Stroke(b, Add(b, Scale(Sub(a, b), 0.25)), style);
  return status;
}

}  // namespace

int32_t BuildAltEndOnToward(FittingWorkRecord* work, int32_t layer, int pass, int endOn, Index** outChain) {
  *outChain = nullptr;
  AltSymbolMetrics metrics;
  ReadAltSymbolMetrics(pass, &metrics);
  AltSymbolChain symbol(layer, metrics.modeNo);
  EndOnLayout layout;
  CollectEndOnPorts(*work, pass, endOn, &layout);
  const Port& e = layout.ports[layout.e];

  Point3d c[4];
  RectangleCorners(e.x, e.w, e.h, e.a, e.v, c);
  int32_t status = symbol.Rectangle(e.x, e.w, e.h, e.a);
  // The modulo closes the outline from the last corner back to the first. The loop stops at the
  // first failing stroke and leaves its status for the tests below.
  for (int i = 0; i < 4 && status == 0; ++i) status = symbol.Stroke(c[i], c[(i + 1) % 4], metrics.thick);
  if (status == 0) status = symbol.Stroke(c[0], c[2], metrics.pen2);
  if (status == 0) status = symbol.Stroke(c[1], c[3], metrics.pen2);
  if (status == 0) status = symbol.Number();
  // The stubs appear here only as centre lines; the extra strokes and ticks along them belong to
  // BuildAltEndOnAway.
  if (status == 0) status = AddEndOnCentreLines(work, pass, layout, &symbol);
  if (status != 0) return symbol.Fail(status);
  *outChain = symbol.Release();
  return 0;
}

int32_t BuildAltEndOnAway(FittingWorkRecord* work, int32_t layer, int pass, int endOn, Index** outChain) {
  *outChain = nullptr;
  AltSymbolMetrics metrics;
  ReadAltSymbolMetrics(pass, &metrics);
  AltSymbolChain symbol(layer, metrics.modeNo);
  EndOnLayout layout;
  CollectEndOnPorts(*work, pass, endOn, &layout);
  const Port& e = layout.ports[layout.e];

  // The first in-plane route decides which side is opened.
  const bool nearerA = layout.count > 0 && layout.nearerA[0];
  // The axes and sizes are swapped together, so that second is the axis the first in-plane route
  // follows and b is the port size along it. For a 400 by 200 port with the route along a, a is
  // 200 and b is 400.
  const Point3d first = nearerA ? e.v : e.a;
  const Point3d second = nearerA ? e.a : e.v;
  const double a = nearerA ? e.h : e.w;
  double b = nearerA ? e.w : e.h;
  if (layout.e == kMainRouteSlot && layout.count > 0 &&
      AngleBetween(layout.ports[layout.inPlane[0]].d, second) > 90.0) {
    // A negative size mirrors the corners along second, so the side to be opened changes over to
    // the one the route leaves through. The area covered stays the same.
    b = -b;
  }
  Point3d c[4];
  RectangleCorners(e.x, a, b, first, second, c);
  // The flat rectangle takes the port's own sizes and axis, not the swapped or negative ones; only
  // the outline depends on the corner order.
  int32_t status = symbol.Rectangle(e.x, e.w, e.h, e.a);
  if (status == 0) status = symbol.Stroke(c[0], c[1], metrics.thick);
  if (status == 0) status = symbol.Stroke(c[2], c[3], metrics.thick);
  if (status == 0) status = OpenSide(c[1], c[2], metrics.thick, &symbol);
  if (status == 0) {
    status =
        layout.count >= 2 ? OpenSide(c[3], c[0], metrics.thick, &symbol) : symbol.Stroke(c[3], c[0], metrics.thick);
  }
  if (status != 0) return symbol.Fail(status);

  const bool ticks = work->param[alt_param::kEndTicks] != 0.0;
  Point3d n{};
  // One of these two routes points along the view and the other lies in the plane, so their normal
  // lies in the plane, square to the stubs. Directions (0, 0, 1) and (1, 0, 0) give ticks along
  // (0, 1, 0).
  UnitCrossProduct(layout.ports[kMainRouteSlot].d, layout.ports[kBranchRouteSlot].d, &n);
  for (int d = 0; d < layout.count && status == 0; ++d) {
    status = symbol.Stroke(layout.stub[d], layout.ports[layout.inPlane[d]].x, metrics.thin);
    if (status == 0 && ticks) status = symbol.Tick(layout.stub[d], n, metrics.t, metrics.thick);
  }
  if (status == 0) status = symbol.Number();
  if (status == 0) status = AddEndOnCentreLines(work, pass, layout, &symbol);
  if (status != 0) return symbol.Fail(status);
  *outChain = symbol.Release();
  return 0;
}
