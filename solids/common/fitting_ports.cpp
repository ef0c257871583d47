// Measuring the ports of a fitting: route directions, width and height
// lines and port sizes, the cross axes the builders turn their sections
// by, and the order of two branches.
#include <cmath>
#include <utility>

#include "geometry/plane2d.h"
#include "geometry/vector.h"
#include "parts/geometry_helpers.h"
#include "solids/common/fitting_record.h"

namespace {

constexpr Point3d kOrigin{0.0, 0.0, 0.0};
// Within this many degrees two directions count as one line.
constexpr double kStraightAngle = 0.1;

bool SlotUsed(const FittingWorkRecord& work, int slot) { return work.routes[slot].routeId != 0; }

Point3d Negated(const Point3d& v) { return Point3d{-v.x, -v.y, -v.z}; }

// The angle in degrees (0..180) between two direction vectors.
int32_t AngleBetween(const Point3d& a, const Point3d& b, double* angle) {
  return GetAngleBetweenLines(a, kOrigin, b, kOrigin, angle);
}

// unit(centreLine start - end): towards the fitting for the main route,
// away from it for the others.
int32_t SetDirection(RouteRecord* route) {
  Point3d d;
  SubtractPoints(route->centreLine[0], route->centreLine[1], &d);
  return NormalizeVector(d, &route->direction);
}

double RoundedLength(const RouteCrossLine& line) {
  double rounded = 0.0;
  RoundToDecimals(GetDistance3D(line.start, line.end), 0, 0, &rounded);
  return rounded;
}

// Width and height lines across the normal, and the port sizes from them.
int32_t MeasurePort(const Point3d& normal, RouteRecord* route) {
  const int32_t status = SelectPortCrossLines(normal, *route, &route->widthLine, &route->heightLine);
  if (status != 0) return status;
  route->portWidth = RoundedLength(route->widthLine);
  route->portHeight = RoundedLength(route->heightLine);
  return 0;
}

// unit(sizeLineB start - end): the normal of a lone or in-line fitting.
int32_t SizeLineBNormal(const RouteRecord& route, Point3d* normal) {
  Point3d d;
  SubtractPoints(route.sizeLineB[0], route.sizeLineB[1], &d);
  return NormalizeVector(d, normal);
}

// A route measured on its own: the normal from its own second cross line,
// both cross axes along its width line.
int32_t PrepareLoneRoute(RouteRecord* route) {
  int32_t status = SetDirection(route);
  if (status != 0) return status;
  Point3d normal;
  status = SizeLineBNormal(*route, &normal);
  if (status != 0) return status;
  status = MeasurePort(normal, route);
  if (status != 0) return status;
  route->refAxis = route->widthLine.direction;
  route->ownAxis = route->widthLine.direction;
  return 0;
}

// Main route and one route in line with it: both measured across the
// normal of the main route's second cross line.
int32_t PrepareStraightPair(FittingWorkRecord* work) {
  RouteRecord& main = work->routes[kMainRouteSlot];
  RouteRecord& other = work->routes[kBranchRouteSlot];
  int32_t status = SetDirection(&main);
  if (status != 0) return status;
  Point3d normal;
  status = SizeLineBNormal(main, &normal);
  if (status != 0) return status;
  status = MeasurePort(normal, &main);
  if (status != 0) return status;
  status = SetDirection(&other);
  if (status != 0) return status;
  status = MeasurePort(normal, &other);
  if (status != 0) return status;
  other.ownAxis = other.widthLine.direction;
  other.refAxis = main.widthLine.direction;
  return 0;
}

// The angle between a direction and an axis folded to 90 degrees or less;
// *folded tells whether the axis had to be turned round for that.
int32_t FoldedAngle(const Point3d& direction, const Point3d& axis, double* angle, bool* folded) {
  const int32_t status = AngleBetween(direction, axis, angle);
  if (status != 0) return status;
  *folded = *angle > 90.0;
  if (*folded) *angle = 180.0 - *angle;
  return 0;
}

// Cross axes of a branch: its own width axis turned away from the main
// route, and the main route's width or height axis, whichever lies more
// nearly across the branch, turned towards the branch.
int32_t SetBranchAxes(const RouteRecord& main, RouteRecord* branch) {
  double angle = 0.0;
  int32_t status = AngleBetween(main.direction, branch->ownAxis, &angle);
  if (status != 0) return status;
  if (angle < 90.0) branch->ownAxis = Negated(branch->ownAxis);

  double a2 = 0.0;
  bool folded2 = false;
  status = FoldedAngle(branch->direction, branch->refAxis, &a2, &folded2);
  if (status != 0) return status;
  if (folded2) branch->refAxis = Negated(branch->refAxis);

  double a3 = 0.0;
  bool folded3 = false;
  status = FoldedAngle(branch->direction, main.heightLine.direction, &a3, &folded3);
  if (status != 0) return status;
  if (a2 > a3 && std::fabs(a2 - a3) > kStraightAngle) {
    branch->refAxis = folded3 ? Negated(main.heightLine.direction) : main.heightLine.direction;
  }
  return 0;
}

int32_t PrepareGeneral(FittingWorkRecord* work) {
  RouteRecord* routes = work->routes;
  for (int slot = 0; slot < kFittingRouteSlots; ++slot) {
    if (!SlotUsed(*work, slot)) continue;
    const int32_t status = SetDirection(&routes[slot]);
    if (status != 0) return status;
  }
  // The branches set the normal of the fitting plane; the main and the
  // straight-on route are measured across the last one set.
  Point3d normal{0.0, 0.0, 0.0};
  for (int slot = kFittingRouteSlots - 1; slot >= 0; --slot) {
    if (!SlotUsed(*work, slot)) continue;
    if (slot >= kBranchRouteSlot) {
      UnitCrossProduct(routes[slot].direction, routes[kMainRouteSlot].direction, &normal);
    }
    const int32_t status = MeasurePort(normal, &routes[slot]);
    if (status != 0) return status;
  }
  for (int slot = kStraightRouteSlot; slot < kFittingRouteSlots; ++slot) {
    if (!SlotUsed(*work, slot)) continue;
    routes[slot].refAxis = routes[kMainRouteSlot].widthLine.direction;
    routes[slot].ownAxis = routes[slot].widthLine.direction;
    if (slot >= kBranchRouteSlot) {
      const int32_t status = SetBranchAxes(routes[kMainRouteSlot], &routes[slot]);
      if (status != 0) return status;
    }
  }
  return 0;
}

// The two branches in turning order: seen along the normal of the plane
// of the main and first branch directions (turned to point up, or to one
// fixed side when it lies flat), the first branch must not lie more than
// half a turn round from the main route.
void OrderBranches(FittingWorkRecord* work) {
  RouteRecord* routes = work->routes;
  Point3d n;
  UnitCrossProduct(routes[kMainRouteSlot].direction, routes[kBranchRouteSlot].direction, &n);
  if (n.z < -0.001 || (std::fabs(n.z) < 0.001 && (n.x < -0.001 || n.y > 0.001))) n = Negated(n);
  Matrix4d toView;
  Matrix4d fromView;
  ViewAxisMatrices(n, &toView, &fromView);
  Point3d d0;
  Point3d d2;
  TransformPoint(routes[kMainRouteSlot].direction, toView, &d0);
  TransformPoint(routes[kBranchRouteSlot].direction, toView, &d2);
  const double a0 = NormalizeAngleDeg(PointAngleDeg(d0, kOrigin));
  const double a2 = NormalizeAngleDeg(PointAngleDeg(d2, kOrigin));
  if (NormalizeAngleDeg(a0 - a2) > 180.0) {
    std::swap(routes[kBranchRouteSlot], routes[kSecondBranchRouteSlot]);
    std::swap(work->tail[2], work->tail[3]);
  }
}

void TransformLine(const Matrix4d& m, Point3d line[2]) {
  TransformPoint(line[0], m, &line[0]);
  TransformPoint(line[1], m, &line[1]);
}

// Vectors take the rotation part only, so that a matrix with a translation
// moves the points without bending the directions.
void TransformVector(const Matrix4d& m, Point3d* v) { MultiplyPointMatrix(*v, m, v); }

void TransformCrossLine(const Matrix4d& m, RouteCrossLine* line) {
  TransformPoint(line->start, m, &line->start);
  TransformPoint(line->end, m, &line->end);
  TransformVector(m, &line->direction);
}

}  // namespace

int32_t SelectPortCrossLines(const Point3d& normal, const RouteRecord& route, RouteCrossLine* widthLine,
                             RouteCrossLine* heightLine) {
  if (widthLine == nullptr || heightLine == nullptr) return kFittingBadArgument;
  *widthLine = RouteCrossLine{};
  *heightLine = RouteCrossLine{};
  double aA = 0.0;
  double aB = 0.0;
  int32_t status = GetAngleBetweenLines(normal, kOrigin, route.sizeLineA[0], route.sizeLineA[1], &aA);
  if (status != 0) return status;
  if (aA > 90.0) aA = 180.0 - aA;
  status = GetAngleBetweenLines(normal, kOrigin, route.sizeLineB[0], route.sizeLineB[1], &aB);
  if (status != 0) return status;
  if (aB > 90.0) aB = 180.0 - aB;
  // The line at the larger angle to the normal lies in the fitting plane.
  const Point3d* width = route.sizeLineA;
  const Point3d* height = route.sizeLineB;
  if (aB > aA) std::swap(width, height);
  const auto fill = [](const Point3d line[2], RouteCrossLine* out) {
    out->start = line[0];
    out->end = line[1];
    Point3d d;
    SubtractPoints(line[0], line[1], &d);
    return NormalizeVector(d, &out->direction);
  };
  status = fill(width, widthLine);
  if (status != 0) return status;
  return fill(height, heightLine);
}

int32_t PrepareFittingGeometry(FittingWorkRecord* work) {
  if (work == nullptr) return kFittingBadArgument;
  int mask = 0;
  for (int slot = 0; slot < kFittingRouteSlots; ++slot) {
    if (SlotUsed(*work, slot)) mask |= 1 << slot;
  }
  RouteRecord* routes = work->routes;
  if (mask == 1) return PrepareLoneRoute(&routes[kMainRouteSlot]);
  if (mask == 4) return PrepareLoneRoute(&routes[kBranchRouteSlot]);
  if (mask == 5) {
    double angle = 0.0;
    const int32_t status =
        GetAngleBetweenLines(routes[kMainRouteSlot].centreLine[0], routes[kMainRouteSlot].centreLine[1],
                             routes[kBranchRouteSlot].centreLine[0], routes[kBranchRouteSlot].centreLine[1], &angle);
    if (status != 0) return status;
    if (angle <= kStraightAngle) return PrepareStraightPair(work);
  }
  const int32_t status = PrepareGeneral(work);
  if (status != 0) return status;
  if (SlotUsed(*work, kSecondBranchRouteSlot)) OrderBranches(work);
  return 0;
}

int32_t TransformFittingRoutes(FittingWorkRecord* work, const Matrix4d& matrix) {
  if (work == nullptr) return 0;
  for (int slot = 0; slot < kFittingRouteSlots; ++slot) {
    if (!SlotUsed(*work, slot)) continue;
    RouteRecord& route = work->routes[slot];
    TransformLine(matrix, route.centreLine);
    TransformLine(matrix, route.line2);
    TransformLine(matrix, route.sizeLineA);
    TransformLine(matrix, route.sizeLineB);
    TransformVector(matrix, &route.direction);
    TransformCrossLine(matrix, &route.widthLine);
    TransformCrossLine(matrix, &route.heightLine);
    if (slot >= kBranchRouteSlot) {
      TransformVector(matrix, &route.refAxis);
      TransformVector(matrix, &route.ownAxis);
    }
  }
  return 0;
}
