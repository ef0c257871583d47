#include "solids/common/fitting_geometry.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "geometry/space3d.h"
#include "handover/material_classes.h"
#include "parts/connection_lookups.h"
#include "parts/conveyance_helpers.h"
#include "parts/geometry_helpers.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

// Material classes of CheckMaterial in mode 3.
constexpr int kMaterialPipe = 0xff;

// Flags byte of the lines built here.
constexpr uint8_t kBuiltLineFlags = 255;

// Plan lengths up to this make a route line vertical.
constexpr double kVerticalPlanLength = 0.1;

Point3d StartOf(const PLine& line) { return PointFromArray(line.s); }
Point3d EndOf(const PLine& line) { return PointFromArray(line.e); }

PLine MakeLine(const Point3d& start, const Point3d& end) {
  PLine line{};
  line.atr = kBuiltLineFlags;
  PointToArray(start, line.s);
  PointToArray(end, line.e);
  return line;
}

void SetLinePoints(PLine* line, const Point3d& start, const Point3d& end) {
  PointToArray(start, line->s);
  PointToArray(end, line->e);
}

bool IsVerticalLine(const PLine& line) { return Distance2D(StartOf(line), EndOf(line)) <= kVerticalPlanLength; }

// unit(start - end); the zero vector for a line without length.
Point3d LineDirection(const PLine& line) {
  Point3d d;
  GetUnitVector(StartOf(line), EndOf(line), &d);
  return d;
}

Point3d Scaled(const Point3d& v, double s) { return Point3d{v.x * s, v.y * s, v.z * s}; }
Point3d Plus(const Point3d& a, const Point3d& b) { return Point3d{a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3d Minus(const Point3d& a, const Point3d& b) { return Point3d{a.x - b.x, a.y - b.y, a.z - b.z}; }

Point3d PlanDirection(double angle) { return Point3d{std::cos(angle), std::sin(angle), 0.0}; }

// The line through `centre` along `direction`, `length` long, from the
// positive end to the negative one.
PLine CentredLine(const Point3d& centre, const Point3d& direction, double length) {
  return MakeLine(Plus(centre, Scaled(direction, length / 2.0)), Minus(centre, Scaled(direction, length / 2.0)));
}

int MaterialClass(const Index* route, int* cls) {
  JktypeRecord jk{};
  const int status = GetSubrecord(route, kKindJktype, 1, &jk);
  if (status != 0) return status;
  *cls = CheckMaterial(jk.dat[jktype_field::kMaterial], 3);
  return 0;
}

// Removes every `pline` after the first.
int DeleteLinesAfterFirst(Index* route) {
  while (CountSubrecords(route, kKindPline) > 1) {
    const int status = DeleteSubrecord(route, kKindPline, 2);
    if (status != 0) return status;
  }
  return 0;
}

// A point turned counter-clockwise in plan about `pivot` (z kept).
Point3d TurnInPlan(const Point3d& p, const Point3d& pivot, double angle) {
  Point3d v = Minus(p, pivot);
  RotateVector2D(v, angle, &v);
  return Point3d{pivot.x + v.x, pivot.y + v.y, p.z};
}

// A vector turned counter-clockwise by `angle` (radians) about the local Z
// axis of a view frame, i.e. about the frame's axis.
Point3d TurnAboutFrameAxis(const AxisViewFrame& frame, const Point3d& v, double angle) {
  Point3d local = frame.Local(v);
  RotateVector2D(local, angle, &local);
  return frame.World(local);
}

// Plan angle (radians) of a line's start - end inside a view frame.
double FramePlanAngle(const AxisViewFrame& frame, const PLine& line) {
  return PointAngle2D(frame.Local(StartOf(line)), frame.Local(EndOf(line)));
}

// Two angles in degrees brought within 180 of each other by adding 360 to
// the smaller.
void BringWithinHalfTurn(double* a, double* b) {
  if (std::fabs(*a - *b) > 180.0) {
    if (*a < *b) {
      *a += 360.0;
    } else {
      *b += 360.0;
    }
  }
}

// Looks an entity up in the chain, else among the stored ones.
int FindEntity(Index* chain, uint64_t id, Index** entity) {
  *entity = FindEntityInChain(chain, id);
  if (*entity != nullptr) return 0;
  return FindEntityByNumber(id, entity);
}

// The plan angle of the first line of the route `id` when it is longer
// than the vertical limit in plan. 0 with *found set or not; a store status
// when the route cannot be found.
int RoutePlanAngle(Index* routeChain, uint64_t id, bool* found, double* angle) {
  Index* route = nullptr;
  const int status = FindEntity(routeChain, id, &route);
  if (status != 0) return status;
  PLine line{};
  if (GetSubrecord(route, kKindPline, 1, &line) != 0 || IsVerticalLine(line)) return 0;
  *angle = PointAngle2D(StartOf(line), EndOf(line));
  *found = true;
  return 0;
}

// The plan angle borrowed from a route connected to the fitting `id`: its
// `mkan` route when `withMain`, else (or then) its first `ekan` route whose
// line is not vertical.
int ConnectedPlanAngle(Index* fittingChain, Index* routeChain, uint64_t id, bool withMain, bool* found, double* angle) {
  if (id == 0) return 0;
  Index* fitting = nullptr;
  int status = FindEntity(fittingChain, id, &fitting);
  if (status != 0) return status;
  MkanRecord link{};
  if (withMain && GetSubrecord(fitting, kKindMkan, 1, &link) == 0) {
    status = RoutePlanAngle(routeChain, link.kanidx, found, angle);
    if (status != 0 || *found) return status;
  }
  for (int n = 1; GetSubrecord(fitting, kKindEkan, n, &link) == 0; ++n) {
    status = RoutePlanAngle(routeChain, link.kanidx, found, angle);
    if (status != 0 || *found) return status;
  }
  return 0;
}

}  // namespace

int GetRouteEnds(const Index* route, const Index* fitting, Point3d* first, Point3d* second) {
  PLine line{};
  const int status = GetSubrecord(route, kKindPline, 1, &line);
  if (status != 0) return status;
  if (IsSameLinkedEntity(fitting, route)) {
    *first = EndOf(line);
    *second = StartOf(line);
  } else {
    *first = StartOf(line);
    *second = EndOf(line);
  }
  return 0;
}

int IntersectPortAxes(const Point3d& plane1, const Point3d& plane2, const Point3d line1[2], const Point3d line2[2],
                      Point3d* on1, Point3d* on2) {
  Point3d normal;
  UnitCrossProduct(plane1, plane2, &normal);
  const AxisViewFrame frame(normal);
  const Point3d a = frame.Local(line1[0]);
  const Point3d b = frame.Local(line1[1]);
  const Point3d c = frame.Local(line2[0]);
  const Point3d d = frame.Local(line2[1]);
  Point3d cross;
  const int status = LineLineIntersect2D(a, b, c, d, 0.001, &cross);
  if (status != 0) return status;

  // The point of the line p-q over the crossing, by the plan distance from
  // p (behind p when the crossing lies beyond p).
  auto pointOver = [&cross](const Point3d& p, const Point3d& q) {
    const double pq = Distance2D(p, q);
    const double px = Distance2D(p, cross);
    const double qx = Distance2D(q, cross);
    double t = pq > 0.0 ? px / pq : 0.0;
    if (pq < qx && px < qx) t = -t;
    Point3d out;
    InterpolatePoint(p, q, t, &out);
    return out;
  };
  *on1 = frame.World(pointOver(a, b));
  *on2 = frame.World(pointOver(c, d));
  return 0;
}

int ComputeElbowLegEnds(const Point3d axisLines[4][2], double width0, double width2, double radius,
                        const Point3d& offsetAxis0, const Point3d& offsetAxis2, const Point3d& direction0,
                        const Point3d& direction2, Point3d* end0, Point3d* end2) {
  const Point3d* leg0 = axisLines[0];
  const Point3d* leg2 = axisLines[2];
  // The inside angle of the bend; an angle that cannot be measured counts
  // as 0 degrees (its legs have no length and IntersectPortAxes refuses
  // them below).
  double inside = 0.0;
  GetAngleBetweenLines(leg0[1], leg0[0], leg2[0], leg2[1], &inside);
  const double factor = std::tan((90.0 - inside / 2.0) * kRadiansPerDegree);

  Point3d candidate0[2];
  Point3d candidate2[2];
  for (int side = 0; side < 2; ++side) {
    const double s = side == 0 ? 1.0 : -1.0;
    const Point3d shift0 = Scaled(offsetAxis0, s * width0 / 2.0);
    const Point3d shift2 = Scaled(offsetAxis2, s * width2 / 2.0);
    const Point3d line0[2] = {Plus(leg0[0], shift0), Plus(leg0[1], shift0)};
    const Point3d line2[2] = {Plus(leg2[0], shift2), Plus(leg2[1], shift2)};
    Point3d cross0;
    Point3d cross2;
    const int status = IntersectPortAxes(direction0, direction2, line0, line2, &cross0, &cross2);
    if (status != 0) return status;
    const double setback = (side == 0 ? radius : radius + std::min(width0, width2)) * factor;
    candidate0[side] = Minus(cross0, Scaled(direction0, setback));
    candidate2[side] = Plus(cross2, Scaled(direction2, setback));
    double distance = 0.0;
    ProjectPointOnLine3D(leg0[0], leg0[1], candidate0[side], &candidate0[side], &distance);
    ProjectPointOnLine3D(leg2[0], leg2[1], candidate2[side], &candidate2[side], &distance);
  }

  // The outer side's candidate wins where it lies further out along the leg
  // (towards the main leg's end, towards the branch leg's start).
  *end0 = candidate0[0];
  if (GetDistance3D(candidate0[0], candidate0[1]) > 0.1 && IsParallel(candidate0[1], candidate0[0], leg0[1], leg0[0])) {
    *end0 = candidate0[1];
  }
  *end2 = candidate2[0];
  if (GetDistance3D(candidate2[0], candidate2[1]) > 0.1 && IsParallel(candidate2[1], candidate2[0], leg2[0], leg2[1])) {
    *end2 = candidate2[1];
  }
  return 0;
}

int BuildRouteOutline(Index* route, Index* fittingChain, Index* routeChain) {
  int cls = 0;
  if (MaterialClass(route, &cls) != 0) return 0;
  if ((cls & kMaterialPipe) != 0) return DeleteLinesAfterFirst(route);
  KsizehiRecord sizes{};
  if (GetSubrecord(route, kKindKsizehi, 1, &sizes) != 0) return 0;
  double width = sizes.ksize[0];
  const double height = sizes.ksize[1];
  if ((cls & kMaterialClassRoundDuct) != 0) width = sizes.ksize[1];
  PLine first{};
  if (GetSubrecord(route, kKindPline, 1, &first) != 0) return 0;
  const Point3d start = StartOf(first);
  const Point3d end = EndOf(first);
  Point3d mid;
  MidPoint(start, end, &mid);

  if (CountSubrecords(route, kKindPline) >= 4) {
    // All lines exist: keep their directions, recentre the cross lines.
    PLine widthLine{};
    PLine heightLine{};
    int status = GetSubrecord(route, kKindPline, 3, &widthLine);
    if (status == 0) status = GetSubrecord(route, kKindPline, 4, &heightLine);
    if (status != 0) return status;
    const PLine w = CentredLine(mid, LineDirection(widthLine), width);
    const PLine h = CentredLine(mid, LineDirection(heightLine), height);
    SetLinePoints(&widthLine, StartOf(w), EndOf(w));
    SetLinePoints(&heightLine, StartOf(h), EndOf(h));
    status = ReplaceSubrecord(route, kKindPline, 3, &widthLine);
    if (status == 0) status = ReplaceSubrecord(route, kKindPline, 4, &heightLine);
    return status;
  }

  const bool vertical = IsVerticalLine(first);
  double planAngle = 0.0;
  if (!vertical) {
    planAngle = PointAngle2D(start, end);
  } else {
    // A vertical route borrows its plan angle from a route connected to
    // the fitting at its end, else to the fitting at its start.
    BidxRecord links{};
    if (GetSubrecord(route, kKindBidx, 1, &links) == 0) {
      bool found = false;
      int status = ConnectedPlanAngle(fittingChain, routeChain, links.ino[3], true, &found, &planAngle);
      if (status == 0 && !found) {
        status = ConnectedPlanAngle(fittingChain, routeChain, links.ino[2], false, &found, &planAngle);
      }
      if (status != 0) return status;
      if (!found) planAngle = 0.0;
    }
  }
  const PLine widthLine = CentredLine(mid, PlanDirection(planAngle + kHalfPi), width);

  Point3d along;
  Point3d across;
  GetUnitVector(end, start, &along);
  GetUnitVector(EndOf(widthLine), StartOf(widthLine), &across);
  Point3d up;
  UnitCrossProduct(along, across, &up);
  const PLine heightLine = CentredLine(mid, up, height);

  PLine axis = MakeLine(start, end);
  if ((cls & kMaterialClassRectDuct) != 0 && !vertical) {
    // Raised by the half-height vector that points up.
    const Point3d top = heightLine.s[2] >= heightLine.e[2] ? StartOf(heightLine) : EndOf(heightLine);
    const Point3d lift = Minus(top, mid);
    axis = MakeLine(Plus(start, lift), Plus(end, lift));
  }

  // A route with only some of the lines gets a fresh set: appending to the
  // ones it has would leave the lines out of their places.
  int status = DeleteLinesAfterFirst(route);
  if (status != 0) return status;
  return AddSubrecords(route, kKindPline, {&axis, &widthLine, &heightLine});
}

int RebuildRouteCrossLines(Index* route, int raise) {
  int status = DeleteLinesAfterFirst(route);
  if (status != 0) return status;
  PLine first{};
  status = GetSubrecord(route, kKindPline, 1, &first);
  if (status != 0) return status;
  const Point3d start = StartOf(first);
  const Point3d end = EndOf(first);
  if (PointsDiffer3D(start, end, 0.1) == 0) return kRouteFirstLineZero;

  int cls = 0;
  status = MaterialClass(route, &cls);
  if (status != 0) return status;
  KsizehiRecord sizes{};
  status = GetSubrecord(route, kKindKsizehi, 1, &sizes);
  if (status != 0) return status;
  const bool rect = (cls & kMaterialClassRectDuct) != 0;
  double width = 0.0;
  if (rect) {
    width = sizes.ksize[0];
  } else if ((cls & kMaterialClassRoundDuct) != 0) {
    width = sizes.ksize[1];
  } else {
    return kRouteNotRectOrRoundDuct;
  }
  const double half = sizes.ksize[1] / 2.0;

  Point3d mid;
  MidPoint(start, end, &mid);
  const bool vertical = IsVerticalLine(first);
  Point3d up{0.0, 1.0, 0.0};
  double widthAngle = kPi;
  if (!vertical) {
    const double planAngle = PointAngle2D(start, end);
    widthAngle = planAngle + kHalfPi;
    // Square to the line in its vertical plane, pointing up: world Z less
    // its part along the line.
    Point3d along;
    GetUnitVector(start, end, &along);
    const Point3d z{0.0, 0.0, 1.0};
    NormalizeVector(Minus(z, Scaled(along, DotProduct(z, along))), &up);
  }

  PLine axis = MakeLine(start, end);
  if (rect && !vertical && raise == 1) {
    axis = MakeLine(Plus(start, Scaled(up, half)), Plus(end, Scaled(up, half)));
  }
  const PLine widthLine = CentredLine(mid, PlanDirection(widthAngle), width);
  const PLine heightLine = CentredLine(mid, up, 2.0 * half);
  status = AddSubrecords(route, kKindPline, {&axis, &widthLine, &heightLine});
  if (status != 0) DeleteLinesAfterFirst(route);
  return status;
}

int AlignVerticalRouteCrossLines(Index* route, const Index* connected) {
  if (connected == nullptr) return 0;
  PLine first{};
  int status = GetSubrecord(route, kKindPline, 1, &first);
  if (status != 0) return status;
  if (PointsDifferTol2D(StartOf(first), EndOf(first), 0.1) != 0) return 0;

  PLine other{};
  status = GetSubrecord(connected, kKindPline, 1, &other);
  if (status != 0) return status;
  double target = 0.0;
  if (PointsDifferTol2D(StartOf(other), EndOf(other), 0.1) != 0) {
    target = PointAngle2D(StartOf(other), EndOf(other)) + kHalfPi;
  } else {
    PLine otherWidth{};
    if (GetSubrecord(connected, kKindPline, 3, &otherWidth) != 0) return 0;
    target = PointAngle2D(StartOf(otherWidth), EndOf(otherWidth));
  }
  if (target == 0.0) return 0;

  PLine widthLine{};
  PLine heightLine{};
  status = GetSubrecord(route, kKindPline, 3, &widthLine);
  if (status == 0) status = GetSubrecord(route, kKindPline, 4, &heightLine);
  if (status != 0) return status;
  const double turn = target - PointAngle2D(StartOf(widthLine), EndOf(widthLine));
  for (PLine* line : {&widthLine, &heightLine}) {
    Point3d mid;
    MidPoint(StartOf(*line), EndOf(*line), &mid);
    SetLinePoints(line, TurnInPlan(StartOf(*line), mid, turn), TurnInPlan(EndOf(*line), mid, turn));
  }
  status = ReplaceSubrecord(route, kKindPline, 3, &widthLine);
  if (status == 0) status = ReplaceSubrecord(route, kKindPline, 4, &heightLine);
  return status;
}

int ReorientRouteCrossLines(Index* route) {
  int cls = 0;
  int status = MaterialClass(route, &cls);
  if (status != 0) return status;
  if (!IsDuctMaterialClass(cls)) return 0;

  PLine lines[4]{};
  for (int i = 0; i < 4; ++i) {
    status = GetSubrecord(route, kKindPline, i + 1, &lines[i]);
    if (status != 0) return status;
  }

  // 1. Bring the axis and cross lines into the first line's plan direction.
  if (Distance2D(StartOf(lines[0]), EndOf(lines[0])) >= 0.1 && Distance2D(StartOf(lines[1]), EndOf(lines[1])) >= 0.1) {
    double d = PointAngleDeg(StartOf(lines[0]), EndOf(lines[0]));
    double e = PointAngleDeg(StartOf(lines[1]), EndOf(lines[1]));
    BringWithinHalfTurn(&d, &e);
    if (std::fabs(d - e) > 0.1) {
      const double turn = (d - e) * kRadiansPerDegree;
      const Point3d origin{0.0, 0.0, 0.0};
      for (int i = 1; i < 4; ++i) {
        SetLinePoints(&lines[i], TurnInPlan(StartOf(lines[i]), origin, turn),
                      TurnInPlan(EndOf(lines[i]), origin, turn));
      }
    }
  }

  // 2. Directions and lengths; the cross lines turned about the axis.
  Point3d u[4];
  double length[4];
  for (int i = 0; i < 4; ++i) {
    u[i] = LineDirection(lines[i]);
    length[i] = GetDistance3D(StartOf(lines[i]), EndOf(lines[i]));
  }
  Point3d m3;
  MidPoint(StartOf(lines[2]), EndOf(lines[2]), &m3);
  Point3d normal;
  UnitCrossProduct(u[0], u[1], &normal);
  if (VectorsNotParallel(u[0], u[1]) != 0) {
    UnitCrossProduct(u[2], u[1], &normal);
  } else if (VectorsNotParallel(normal, u[2]) == 0 && VectorsNotParallel(normal, u[3]) == 0) {
    const AxisViewFrame frame(u[1]);
    const double a0 = FramePlanAngle(frame, lines[0]);
    double a2 = FramePlanAngle(frame, lines[2]);
    double w = AngleDifferenceCCW(a2, a0) * kDegreesPerRadian;
    while (w > 180.0) w -= 180.0;
    if (w > 45.0 && w <= 135.0) a2 = FramePlanAngle(frame, lines[3]);
    const double turn = AngleDifferenceCCW(a2, a0);
    u[2] = TurnAboutFrameAxis(frame, u[2], turn);
    u[3] = TurnAboutFrameAxis(frame, u[3], turn);
  }

  // 3. The axis offset from the width line's midpoint.
  Point3d foot = m3;
  double offset = 0.0;
  ProjectPointOnLine3D(StartOf(lines[1]), EndOf(lines[1]), m3, &foot, &offset);
  Point3d v;
  NormalizeVector(Minus(foot, m3), &v);

  // 4. Turn the offset and the cross directions with the slope between the
  // first line and the axis.
  {
    const AxisViewFrame frame(normal);
    double p = FramePlanAngle(frame, lines[0]) * kDegreesPerRadian;
    double q = FramePlanAngle(frame, lines[1]) * kDegreesPerRadian;
    BringWithinHalfTurn(&p, &q);
    const double turn = (p - q) * kRadiansPerDegree;
    v = TurnAboutFrameAxis(frame, v, turn);
    u[2] = TurnAboutFrameAxis(frame, u[2], turn);
    u[3] = TurnAboutFrameAxis(frame, u[3], turn);
  }

  // 5. Rebuild at the first line's midpoint.
  Point3d m0;
  MidPoint(StartOf(lines[0]), EndOf(lines[0]), &m0);
  const PLine w = CentredLine(m0, u[2], length[2]);
  const PLine h = CentredLine(m0, u[3], length[3]);
  SetLinePoints(&lines[2], StartOf(w), EndOf(w));
  SetLinePoints(&lines[3], StartOf(h), EndOf(h));
  const Point3d shift = Scaled(v, offset);
  SetLinePoints(&lines[1], Plus(StartOf(lines[0]), shift), Plus(EndOf(lines[0]), shift));
  status = ReplaceSubrecord(route, kKindPline, 3, &lines[2]);
  if (status == 0) status = ReplaceSubrecord(route, kKindPline, 4, &lines[3]);
  if (status == 0) status = ReplaceSubrecord(route, kKindPline, 2, &lines[1]);
  return status;
}

int CheckRouteBendAngle(Index* route) {
  int cls = 0;
  if (MaterialClass(route, &cls) != 0 || !IsDuctMaterialClass(cls)) return 0;
  PLine lines[4]{};
  for (int i = 0; i < 4; ++i) {
    if (GetSubrecord(route, kKindPline, i + 1, &lines[i]) != 0) return 0;
  }
  const Point3d s0 = StartOf(lines[0]), e0 = EndOf(lines[0]);
  const Point3d u0 = LineDirection(lines[0]);
  if (GetDistance3D(s0, e0) < 0.1) return 0;
  const auto dot = [](const Point3d& a, const Point3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  // The part of v square to the unit vectors given; false when too little
  // of it is left to give a direction.
  const auto square = [&](Point3d v, std::initializer_list<Point3d> to, Point3d* out) {
    for (const Point3d& t : to) v = Minus(v, Scaled(t, dot(v, t)));
    const double l = std::sqrt(dot(v, v));
    if (l < 1e-6) return false;
    *out = Scaled(v, 1.0 / l);
    return true;
  };

  // The axis offset: from the first line to the midpoint of the axis.
  Point3d m1;
  MidPoint(StartOf(lines[1]), EndOf(lines[1]), &m1);
  const Point3d offset = Minus(m1, Plus(s0, Scaled(u0, dot(Minus(m1, s0), u0))));
  SetLinePoints(&lines[1], Plus(s0, offset), Plus(e0, offset));

  Point3d m0;
  MidPoint(s0, e0, &m0);
  Point3d w, h;
  const bool hasWidth = square(LineDirection(lines[2]), {u0}, &w);
  if (hasWidth) {
    const PLine line = CentredLine(m0, w, GetDistance3D(StartOf(lines[2]), EndOf(lines[2])));
    SetLinePoints(&lines[2], StartOf(line), EndOf(line));
  }
  if (hasWidth ? square(LineDirection(lines[3]), {u0, w}, &h) : square(LineDirection(lines[3]), {u0}, &h)) {
    const PLine line = CentredLine(m0, h, GetDistance3D(StartOf(lines[3]), EndOf(lines[3])));
    SetLinePoints(&lines[3], StartOf(line), EndOf(line));
  }
  int status = ReplaceSubrecord(route, kKindPline, 2, &lines[1]);
  if (status == 0) status = ReplaceSubrecord(route, kKindPline, 3, &lines[2]);
  if (status == 0) status = ReplaceSubrecord(route, kKindPline, 4, &lines[3]);
  return status;
}

int ToggleJointFlag(Index* entity, int flagBits, int operation) {
  const uint32_t bits = static_cast<uint32_t>(flagBits) & 0xFu;
  if (bits == 0) return 0;
  JointRecord joint{};
  if (GetSubrecord(entity, kKindJoint, 1, &joint) != 0) return 0;
  uint32_t word = static_cast<uint32_t>(joint.bnktype);
  const uint32_t shifted = bits << 8;
  switch (operation) {
    case kJointFlagToggle:
      word ^= shifted;
      break;
    case kJointFlagSet:
      word |= shifted;
      break;
    case kJointFlagClear:
      word &= ~shifted;
      break;
    default:
      return 0;
  }
  joint.bnktype = static_cast<int32_t>(word);
  return ReplaceSubrecord(entity, kKindJoint, 1, &joint);
}
