// The split branch (duct kind 1): the split of the main width, the layout
// of the branch bends and the straight-on part, the eight-cornered body and
// the builder.
#include "solids/fittings/branch_split.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/plane2d.h"
#include "geometry/space3d.h"
#include "geometry/vector.h"
#include "parts/connection_lookups.h"
#include "parts/conveyance_helpers.h"
#include "parts/duct_flow.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "parts/part_frames.h"
#include "parts/table_files.h"
#include "solids/common/builder_helpers.h"
#include "solids/common/fitting_geometry.h"
#include "solids/common/fitting_record.h"
#include "solids/common/solid_primitives.h"
#include "solids/fittings/duct_fitting_builders.h"
#include "solids/fittings/level_marks.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

constexpr int32_t kDuctModeNumber = 8;
constexpr double kPortLineLength = 500.0;
constexpr double kDefaultFlangeWidth = 30.0;
// Largest difference allowed between the two arc radii in LimitSplitTaper, a length in plan.
constexpr double kPointTolerance = 0.1;
// Compared with unit vectors, so the value has no length unit: two directions this close count as
// one and the edge between them is not curved.
constexpr double kDirectionTolerance = 0.001;
// Degrees. Below this angle the tangent length h / tan(theta / 2) grows without useful limit, so
// the layout gives up first.
constexpr double kSmallestAngle = 0.1;
constexpr double kDefaultClearance = 100.0;
constexpr double kDefaultTaper = 30.0;
constexpr double kTaperIntersectTolerance = 0.1;  // radians
// A taper search whose step does not carry the split point past the arc
// (a step of 0 or less) stops after this many steps.
constexpr int kMostTaperSteps = 100000;
// Tangents returns counts and statuses in one number. A result above 2 is a status and has to be
// passed on, not used as a count.
constexpr int kTangentCountMax = 2;

// Table indices of the parts.
constexpr int kStraightPart = 0;

Point3d Plus(const Point3d& a, const Point3d& b) { return Point3d{a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3d Minus(const Point3d& a, const Point3d& b) { return Point3d{a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3d Scaled(const Point3d& v, double s) { return Point3d{v.x * s, v.y * s, v.z * s}; }
Point3d Along(const Point3d& p, const Point3d& v, double s) { return Plus(p, Scaled(v, s)); }
// The point is taken by value, so the caller's point keeps its own level.
Point3d AtLevel(Point3d p, double z) {
  p.z = z;
  return p;
}
void ShiftLine(const Point3d in[2], const Point3d& v, double s, Point3d out[2]) {
  out[0] = Along(in[0], v, s);
  out[1] = Along(in[1], v, s);
}
Point3d Unit(const Point3d& v) {
  Point3d u{};
  NormalizeVector(v, &u);
  return u;
}
Point3d Plan(Point3d v) {
  v.z = 0.0;
  return v;
}

double DefineOr(const char* name, double fallback) {
  double value = fallback;
  if (GetDefineSymbol(name, &value) != 0) value = fallback;
  // The fallback is set again after a failed lookup, so nothing the call may have left in the
  // variable gets out.
  return value;
}

// The flange width of a rectangular duct end; 0 for the material without
// flanges, 30 when nothing is found.
double FlangeWidth(int32_t material, double side) {
  if (material == kSplitMaterialNoFlange) return 0.0;
  double width = kDefaultFlangeWidth;
  if (GetRectDuctFlangeWidth(side, &width) != 0) width = kDefaultFlangeWidth;
  return width;
}

int AngleAt(const Point3d& a1, const Point3d& a2, const Point3d& b1, const Point3d& b2, double* degrees) {
  return GetAngleBetweenLines(a1, a2, b1, b2, degrees);
}

// The foot of q on the line a-b (q itself when the line has no length).
Point3d Foot(const Point3d line[2], const Point3d& q) {
  Point3d foot = q;
  double distance = 0.0;
  if (ProjectPointOnLine3D(line[0], line[1], q, &foot, &distance) != 0) return q;
  return foot;
}

// The plan distance from p to the segment.
double PlanDistanceToSegment(const Point3d line[2], const Point3d& p) {
  Point3d nearest{};
  double distance = 0.0;
  DistanceToSegment2D(line[0], line[1], p, &nearest, &distance);
  return distance;
}

// Of two tangent points the one nearer in plan to the segment; equal
// distances give the second.
Point3d NearerToSegment(const Point3d line[2], const Point3d points[2]) {
  return PlanDistanceToSegment(line, points[0]) < PlanDistanceToSegment(line, points[1]) ? points[0] : points[1];
}

// One branch part as the layout sees it.
struct BranchBend {
  int table = 0;  // part table index 1 or 2
  // Widths of the part: a where it leaves the main port, c at the branch outlet.
  double a = 0.0, c = 0.0;
  // x and y are the cross axes at inlet and outlet, pointing from the straight-on part towards the
  // inside of the bend; db is the branch direction.
  Point3d x{}, y{}, db{};
  Point3d inletLine[2]{};
  Point3d branchLine[2]{};
  // Side lines of the part on the outside of its bend, the side facing the straight-on part. The
  // outer arc touches both.
  Point3d nearInlet[2]{};
  Point3d nearOutlet[2]{};
  double radius = 0.0;  // R
  double h = 0.0;       // radius of the outer arc
  // z is the centre of the outer arc, ta its touching point on the outlet side line and tb the one
  // on the inlet side line.
  Point3d z{}, ta{}, tb{};
  Point3d splitPoint{};  // on routes[1].line2, then moved across (S)
  Point3d inletEnd{}, outletEnd{};
  Point3d tangent{};  // of the taper search
  // The side point between this branch and the straight-on part at the bend start; it becomes the
  // edge reference when no tangent point is found.
  Point3d nearAtStart{};
};

// Layout steps 1-7 of one branch part.
int LayOutBend(const FittingWorkRecord& work, const SplitBranchParts& parts, int32_t material, double rule,
               BranchBend* bend) {
  const RouteRecord& main = work.routes[kMainRouteSlot];
  const RouteRecord& straight = work.routes[kStraightRouteSlot];
  const int t = bend->table;
  const Point3d dm = parts.directions[t][0];
  bend->a = parts.widths[t][0];
  bend->c = parts.widths[t][1];
  bend->x = parts.crossAxes[t][0];
  bend->y = parts.crossAxes[t][1];
  bend->db = parts.directions[t][1];
  for (int k = 0; k < 2; ++k) {
    bend->inletLine[k] = parts.lines[t][0][k];
    bend->branchLine[k] = parts.lines[t][1][k];
  }
  // Minus half the width along the cross axis leads to the outer side, because x and y point to
  // the inside of the bend.
  ShiftLine(bend->inletLine, bend->x, -bend->a / 2.0, bend->nearInlet);
  ShiftLine(bend->branchLine, bend->y, -bend->c / 2.0, bend->nearOutlet);

  // 1. The axes must cross.
  Point3d on1{}, on2{};
  if (const int st = IntersectPortAxes(dm, bend->db, bend->inletLine, bend->branchLine, &on1, &on2); st != 0) {
    return st;
  }
  const Point3d origin{0.0, 0.0, 0.0};
  if (IsParallelOrAntiParallel(dm, origin, bend->db, origin)) return kSplitBranchParallel;

  // 2. The radius rule.
  if (rule >= 0.5 && rule <= 10.0) {
    // A small rule is a factor of the outlet width, measured to the part's axis: rule 1.0 with c =
    // 300 gives R = 0.5 * 300 = 150.
    bend->radius = (rule - 0.5) * bend->c;
  } else if (rule >= 50.0 && rule <= 100000.0) {
    // A large rule is the radius itself, as a length.
    bend->radius = rule;
  } else {
    // Everything outside the two ranges is refused, such as 0, a negative value or 20, since it
    // can be read neither as a factor nor as a length.
    return kSplitBadRadiusRule;
  }

  // 3. The outer corner and its angle.
  Point3d m{}, m2{};
  if (const int st = IntersectPortAxes(dm, bend->db, bend->nearInlet, bend->nearOutlet, &m, &m2); st != 0) {
    return st;
  }
  double theta = 0.0;
  // Both lines are taken from the corner m outwards, one back along the inlet side and one along
  // the outlet side, so theta is the inside angle of the corner.
  if (const int st = AngleAt(bend->nearInlet[1], m, bend->nearOutlet[0], m, &theta); st != 0) return st;
  if (theta < kSmallestAngle) return kSplitSideLinesParallel;

  // 4-5. The outer arc.
  const double f = FlangeWidth(material, std::max(main.portWidth, bend->c));
  // Inner radius plus the narrower width. With a = 400, c = 300, R = 150 and f = 30 this is 300 +
  // 150 - 30 = 420.
  bend->h = std::min(bend->a, bend->c) + bend->radius - f;
  // Distance from the corner to both touching points. At theta = 90 the tangent is 1, so it equals
  // h, 420 in the example above.
  const double tangentLength = bend->h / std::tan(DegToRad(theta / 2.0));
  bend->ta = Along(m, bend->db, tangentLength);
  bend->tb = Along(m, dm, -tangentLength);
  // From the touching point on the outlet side, h along y leads to the inside of the bend, which
  // is where the centre of the outer arc lies.
  bend->z = Along(bend->ta, bend->y, bend->h);

  // 6. The clearance from the straight-on part.
  Point3d side[2];
  // The side of the straight-on part that faces this branch: its axis moved by half its outlet
  // width.
  ShiftLine(straight.line2, bend->x, parts.widths[kStraightPart][1] / 2.0, side);
  // The centre is brought to the level of the side line, so that d below is a plan distance
  // without a height share.
  bend->z.z = side[0].z;
  Point3d l{};
  double d = 0.0;
  if (const int st = ProjectPointOnLine3D(side[0], side[1], bend->z, &l, &d); st != 0) return st;
  double clearance = DefineOr("DCbunkii", kDefaultClearance) + bend->h;
  // Finds the point on the side line that lies the clearance away from the arc centre. With h =
  // 420 and the default 100 the clearance is 520; d = 200 gives sqrt(520 * 520 - 200 * 200) = 480
  // along the line. When the line passes no nearer than the clearance, the full 520 is used as the
  // step.
  if (d < clearance) clearance = std::sqrt(clearance * clearance - d * d);
  // Still on the axis of the straight-on part here; LayoutSplitBranch moves it out to the side
  // before the taper search.
  bend->splitPoint = Foot(straight.line2, Along(l, dm, clearance));

  // 7. The leg ends.
  Point3d axisLines[4][2]{};
  // Rows 0 and 2 carry the inlet and outlet axes; rows 1 and 3 stay zero.
  axisLines[0][0] = bend->inletLine[0];
  axisLines[0][1] = bend->inletLine[1];
  axisLines[2][0] = bend->branchLine[0];
  axisLines[2][1] = bend->branchLine[1];
  return ComputeElbowLegEnds(axisLines, bend->a, bend->c, bend->radius - f, bend->x, bend->y, dm, bend->db,
                             &bend->inletEnd, &bend->outletEnd);
}

// The tangent points from p to the arc from a to b about c: the count, or a
// tangent status (above kTangentCountMax).
int Tangents(const Point3d& a, const Point3d& b, const Point3d& c, const Point3d& p, Point3d out[2]) {
  return TangentPointsToArc(a, b, c, p, out);
}

}  // namespace

// Shares the main width e among the outlets, then fills the part tables that the layout and the
// builder read. Part s takes its data from slot kStraightRouteSlot + s, so the straight, first
// branch and second branch slots must follow one another. On an error status the tables are not
// usable.
int SplitBranchWidths(const FittingWorkRecord& work, SplitBranchParts* parts) {
  *parts = SplitBranchParts{};
  const RouteRecord& main = work.routes[kMainRouteSlot];
  const double e = main.portWidth;
  const bool second = work.routes[kSecondBranchRouteSlot].routeId != 0;
  const int outlets = second ? 3 : 2;

  // 1. Weights.
  double mode = 0.0;
  const double first = work.param[split_branch_param::kFirstWidth];
  if (first < 0.0) {
    // A negative first width is no width but a choice of weighting: -1 gives mode 0 and weights by
    // area, -2 gives mode 1 and weights by airflow.
    mode = std::fabs(first) - 1.0;
  } else {
    mode = DefineOr("Dwarizuke", 0.0);
  }
  double weights[3] = {0.0, 0.0, 0.0};
  for (int s = 0; s < outlets; ++s) {
    const RouteRecord& route = work.routes[kStraightRouteSlot + s];
    // Airflow for a nonzero mode, else the area of the outlet port.
    weights[s] = mode != 0.0 ? route.airflow : route.portWidth * route.portHeight;
  }

  // 2-3. Widths at the main port.
  double a[3] = {0.0, 0.0, 0.0};
  const double preset[2] = {work.param[split_branch_param::kFirstWidth], work.param[split_branch_param::kSecondWidth]};
  // Preset widths count only as a full set. If a second branch exists without a positive width of
  // its own, the first preset is dropped too and all widths come from the weights.
  const bool presetAll = preset[0] > 0.0 && (!second || preset[1] > 0.0);
  if (presetAll) {
    // The straight-on part gets what the branches leave: e = 1000 with presets 300 and 200 leaves
    // 500. Presets that use up the whole width are refused below.
    a[0] = e - preset[0] - (second ? preset[1] : 0.0);
    if (a[0] <= 0.0) return kSplitNoStraightWidth;
    a[1] = preset[0];
    if (second) a[2] = preset[1];
  } else {
    double sum = 0.0;
    for (int s = 0; s < outlets; ++s) sum += weights[s];
    if (sum == 0.0) return kSplitZeroWeight;
    // The shares add up to e. With e = 1000 and weights in the ratio 5 : 3 : 2 the widths are 500,
    // 300 and 200.
    for (int s = 0; s < outlets; ++s) a[s] = e * weights[s] / sum;
  }

  // The tables.
  const RouteRecord& firstBranch = work.routes[kBranchRouteSlot];
  for (int s = 0; s < outlets; ++s) {
    const RouteRecord& route = work.routes[kStraightRouteSlot + s];
    // Index 0 of the second dimension is the end at the main port, index 1 the outlet end; this
    // holds for all the tables.
    parts->widths[s][0] = a[s];
    parts->widths[s][1] = route.portWidth;
    parts->heights[s][0] = main.portHeight;
    parts->heights[s][1] = route.portHeight;
    // The straight-on part has no side of its own, so it borrows the first branch's refAxis at
    // both ends. Offsets across it therefore count positive towards the first branch.
    parts->crossAxes[s][0] = s == kStraightPart ? firstBranch.refAxis : route.refAxis;
    parts->crossAxes[s][1] = s == kStraightPart ? firstBranch.refAxis : route.ownAxis;
    parts->directions[s][0] = main.direction;
    parts->directions[s][1] = route.direction;
    parts->lines[s][1][0] = route.line2[0];
    parts->lines[s][1][1] = route.line2[1];
  }
  // 4. Placement across the main width.
  for (int s = 1; s < outlets; ++s) {
    // Puts the branch flush with the main duct's side. For e = 1000 and a = 300 its centre is 500
    // - 150 = 350 from the main axis, so it covers 200 to 500.
    ShiftLine(main.line2, work.routes[kStraightRouteSlot + s].refAxis, e / 2.0 - a[s] / 2.0, parts->lines[s][0]);
  }
  // Measured from the first branch's line, which the loop above must have set. With a[0] = 500 and
  // a[1] = 300 the centre goes back 400, from 350 to -50, and the part covers -300 to 200, right
  // beside the branch.
  ShiftLine(parts->lines[1][0], firstBranch.refAxis, -(a[0] / 2.0 + a[1] / 2.0), parts->lines[kStraightPart][0]);
  return 0;
}

// Moves the split point *s downstream until the side running from the outer arc to it is a true
// tangent, then limits that side to the taper angle. l1 and l2 are the bend's inlet and outlet
// side lines, zIn its arc centre and pm the main duct's side at the bend start. *s is changed in
// place, even before a later error; *tangent is written only on success.
int LimitSplitTaper(const Point3d& pm, Point3d* s, const Point3d& zIn, const Point3d l1[2], const Point3d l2[2],
                    double step, Point3d* tangent) {
  const double g = DefineOr("DCgenkaku", kDefaultTaper);
  Point3d z = zIn;
  Point3d f1 = z, f2 = z;
  IntersectLines2D(l1[0], l1[1], z, &f1);
  IntersectLines2D(l2[0], l2[1], z, &f2);
  const double r1 = Distance2D(f1, z);
  const double r2 = Distance2D(f2, z);
  // The centre must lie equally far from both side lines, otherwise no single arc touches them and
  // the tangent search has no meaning.
  if (std::fabs(r1 - r2) > kPointTolerance) return kSplitArcCentreOffset;
  // The arc goes to the split point's level, so the angles measured below are plan angles.
  z.z = s->z;
  f1.z = s->z;
  f2.z = s->z;
  // Points downstream, from the inlet side line's upstream end to its other end.
  const Point3d dir = Unit(Minus(l1[0], l1[1]));
  const Point3d origin{0.0, 0.0, 0.0};

  // Where neither order of the arc gives a tangent point, the arc's start
  // on the main side stands in.
  Point3d t = f1;
  // t lives outside the loop, so a step that finds no tangent point keeps the one from the step
  // before.
  for (int steps = 0; steps < kMostTaperSteps; ++steps) {
    // 4. The tangent point from S.
    Point3d found[2];
    const int count = Tangents(f1, f2, z, *s, found);
    if (count > kTangentCountMax) return count;
    // Two tangent points settle it at once; the one near the inlet side line belongs to the side
    // that leaves the main duct.
    if (count == 2) {
      t = NearerToSegment(l1, found);
    } else {
      Point3d back[2];
      // With fewer than two points the arc is also tried with its ends swapped, and the results of
      // both orders are weighed against each other.
      const int other = Tangents(f2, f1, z, *s, back);
      if (other > kTangentCountMax) return other;
      if (count == 1) {
        t = found[0];
        if (other >= 1) {
          const Point3d t2 = other == 2 ? NearerToSegment(l1, back) : back[0];
          // The point nearer to the inlet side line wins; on equal distances it is the one from
          // the swapped order.
          t = PlanDistanceToSegment(l1, t2) > PlanDistanceToSegment(l1, found[0]) ? found[0] : t2;
        }
      } else if (other == 2) {
        t = NearerToSegment(l1, back);
      } else if (other == 1) {
        t = back[0];
      }
    }
    // 5-6. A split point behind the tangent point moves on.
    double phi = 0.0;
    if (const int st = AngleAt(dir, origin, *s, t, &phi); st != 0) return st;
    // phi is measured between the downstream direction and the line from the tangent point to S.
    // At 90 degrees or more S lies level with or behind the tangent point, and the side would run
    // backwards.
    if (phi >= 90.0) {
      // Without a positive step S cannot advance, so the current tangent point is kept and the
      // taper limit is not applied.
      if (step <= 0.0) break;
      *s = Along(*s, dir, step);
      // S has moved, so its tangent point must be found afresh.
      continue;
    }
    // 7. A side steeper than the taper limit is laid along it.
    if (phi > g) {
      Point3d b = f1;
      if (PickNearerPoint(f1, f2, pm, &b) != 0) b = f1;
      // Turns the radius to the inlet touching point by the taper angle. With r1 = 420 and 30
      // degrees the offset is 420 * 0.577 = 242, and the normalised direction from the centre
      // meets the arc where its tangent leans exactly 30 degrees.
      const Point3d onTangent = Unit(Minus(Along(b, dir, r1 * std::tan(DegToRad(g))), z));
      t = Along(z, onTangent, r1);
      Point3d across{};
      // Square to the radius, which is the direction of the arc's tangent at t.
      PerpendicularVector2D(Minus(t, z), &across);
      across.z = 0.0;
      Point3d hit{};
      // S slides along the downstream direction to where the limiting tangent crosses its line, so
      // its position across the duct is kept. If the lines do not cross, S stays where it is.
      if (LineLineIntersect2D(t, Plus(t, across), *s, Plus(*s, dir), kTaperIntersectTolerance, &hit) == 0) {
        hit.z = s->z;
        *s = hit;
      }
    }
    break;
  }
  *tangent = t;
  return 0;
}

// Turns the tables of SplitBranchWidths into part ends, bend radii and edge reference points. The
// bends come first, as the common start, the taper search and the end of the straight-on part all
// build on them. The routes must already be in the local frame, because much of the geometry is
// worked out in plan. The layout is usable only when 0 is returned.
int LayoutSplitBranch(const FittingWorkRecord& work, const SplitBranchParts& parts, int32_t material,
                      SplitBranchLayout* layout) {
  *layout = SplitBranchLayout{};
  const RouteRecord& main = work.routes[kMainRouteSlot];
  const RouteRecord& straight = work.routes[kStraightRouteSlot];
  const bool second = work.routes[kSecondBranchRouteSlot].routeId != 0;
  const int branches = second ? 2 : 1;
  const double e = main.portWidth;
  const double c1 = parts.widths[kStraightPart][1];
  const Point3d dm = main.direction;
  double rules[2] = {work.param[split_branch_param::kRadiusRule], work.param[split_branch_param::kSecondRadiusRule]};
  // A second rule of 0 means the same rule as the first branch.
  if (rules[1] == 0.0) rules[1] = rules[0];

  BranchBend bends[2];
  for (int b = 0; b < branches; ++b) {
    bends[b].table = b + 1;
    if (const int st = LayOutBend(work, parts, material, rules[b], &bends[b]); st != 0) return st;
  }

  // 8. The bend start: the upstream one of the branches' inlet leg ends.
  Point3d k = Foot(main.line2, bends[0].inletEnd);
  if (second) {
    const Point3d k2 = Foot(main.line2, bends[1].inletEnd);
    Point3d nearer = k;
    // If the pick fails, the first branch's point stays the start.
    if (PickNearerEnd(k, k2, main.line2[1], &nearer) == 0) k = nearer;
  }

  // 9. The taper limit of each branch's split side point.
  const double step = bends[branches - 1].h;
  // Both branches advance by the same step, the outer arc radius of the last one.
  for (int b = 0; b < branches; ++b) {
    BranchBend& bend = bends[b];
    const Point3d pm = Along(k, bend.x, e / 2.0);
    bend.nearAtStart = Along(pm, bend.x, -bend.a);
    // From the axis of the straight-on part to its side facing this branch, as the taper search
    // expects.
    bend.splitPoint = Along(bend.splitPoint, bend.x, c1 / 2.0);
    if (const int st =
            LimitSplitTaper(pm, &bend.splitPoint, bend.z, bend.nearInlet, bend.nearOutlet, step, &bend.tangent);
        st != 0) {
      return st;
    }
  }

  // 10. One branch: the straight-on part's far side keeps the taper too.
  Point3d u{};
  if (!second) {
    const double g = DefineOr("DCgenkaku", kDefaultTaper);
    const Point3d o = Along(k, bends[0].x, -e / 2.0);
    // The far corner of the straight-on part's end, one outlet width across from the split point.
    u = Along(bends[0].splitPoint, bends[0].x, -c1);
    double turn = std::fabs(VectorAngleDeg(Minus(u, o)) - VectorAngleDeg(dm));
    // Brings the difference of two headings back to at most 180: 350 against 10 differs by 340,
    // which is a turn of 20.
    if (turn > 180.0) turn = 360.0 - turn;
    if (turn > g) {
      Point3d foot = o;
      double w = 0.0;
      if (ProjectPointOnLine3D(u, Plus(u, straight.direction), o, &foot, &w) == 0) {
        // Lengthens the part until its far side leans by just the limit. For an offset w = 100 and
        // 30 degrees the end lies 100 / 0.577 = 173 downstream of o. A failed projection leaves u
        // as it was.
        u = Along(Along(o, straight.direction, w / std::tan(DegToRad(g))), bends[0].x, -w);
      }
    }
  }

  // 11. The branch parts and their bend radii.
  const double fwMain = FlangeWidth(material, e);
  layout->flangeMain = fwMain;
  for (int b = 0; b < branches; ++b) {
    const BranchBend& bend = bends[b];
    // The common start point is dropped onto the part's own inlet line, so the parts begin in one
    // cross section.
    layout->partStart[bend.table] = Foot(bend.inletLine, k);
    layout->partEnd[bend.table] = bend.outletEnd;
    // Inner radius of the bend: R less the wider of the two flanges, for instance 150 - 30 = 120.
    layout->bendRadius[b] = bend.radius - std::max(fwMain, FlangeWidth(material, bend.c));
  }

  // 12-13. The straight-on part: from beside the first branch's start to
  // the candidate farthest from the fitting.
  layout->partStart[kStraightPart] = Foot(parts.lines[kStraightPart][0], layout->partStart[1]);
  Point3d candidates[3];
  int count = 0;
  candidates[count++] = Foot(straight.line2, bends[0].splitPoint);
  candidates[count++] = Foot(straight.line2, second ? bends[1].splitPoint : u);
  const double fwStraight = FlangeWidth(material, c1);
  // The wanted length includes both flanges: 800 with two flanges of 30 asks for a body of 740. It
  // acts as a minimum, since the farthest candidate wins and a short or zero length loses to the
  // split points.
  candidates[count++] =
      Foot(straight.line2, Along(layout->partStart[kStraightPart], dm,
                                 work.param[split_branch_param::kStraightLength] - fwMain - fwStraight));
  Point3d end = candidates[0];
  for (int n = 1; n < count; ++n) {
    Point3d nearer = end;
    // line2[0] is the outer end of the outlet's axis, so the candidate nearer to it is the one
    // farther from the fitting.
    if (PickNearerEnd(end, candidates[n], straight.line2[0], &nearer) == 0) end = nearer;
  }
  layout->partEnd[kStraightPart] = end;

  // 14. The edge reference points.
  for (int b = 0; b < branches; ++b) {
    BranchBend& bend = bends[b];
    // The end corner of the straight-on part on this branch's side, from which the tangent to the
    // outer arc is drawn.
    const Point3d f = Along(end, bend.x, c1 / 2.0);
    Point3d z = AtLevel(bend.z, f.z), ta = AtLevel(bend.ta, f.z), tb = AtLevel(bend.tb, f.z);
    const double sweep = NormalizeAngleDeg(PointAngleDeg(tb, z) - PointAngleDeg(ta, z));
    // The arc must run the short way round. With ta at 0 and tb at 270 degrees the sweep is 270,
    // so the ends change places and 90 remain.
    if (sweep > 180.0) std::swap(ta, tb);
    Point3d found[2];
    const int n = Tangents(ta, tb, z, f, found);
    if (n > kTangentCountMax) return n;
    if (n == 2) {
      // Of two tangent points the one near the taper search's result is taken, so edge and split
      // point refer to the same side of the arc.
      Point3d nearer = found[0];
      if (PickNearerEnd(found[0], found[1], bend.tangent, &nearer) != 0) nearer = found[0];
      layout->edgeRef[b] = nearer;
    } else if (n == 1) {
      layout->edgeRef[b] = found[0];
    } else {
      layout->edgeRef[b] = bend.nearAtStart;
    }
  }
  return 0;
}

int AddSrectangle8Solid(const Point3d centres[2], const double widths[2], const double heights[2],
                        const Point3d axisU[2], const Point3d axisV[2], const int32_t edgeModes[4],
                        const double edgeValues[4], const Point3d edgeDirections[8], const HatchRecord& hatch,
                        Index* entity) {
  SRectangle8 solid;
  // Fields not set below are stored as zero.
  std::memset(&solid, 0, sizeof(solid));
  const uint16_t style = static_cast<uint16_t>(MakeStyleCode(2, "solid"));
  // Codes from 10 on carry a two-bit mode, so 12 gives 2; codes below 10 give 0.
  const uint32_t mode = static_cast<uint32_t>(hatch.code >= 10 ? hatch.code - 10 : 0) & 0x3u;
  const uint32_t hatchWord = 0x10000000u + ((static_cast<uint32_t>(hatch.angle) & 0xFFu) << kHatAShift) +
                             ((static_cast<uint32_t>(hatch.pitch) & 0xFFu) << kHatPShift);
  SRectangle2& base = solid.base;
  base.hasty = style;
  for (int j = 0; j < 4; ++j) {
    // Replaces bits 28 and 29 and leaves the rest of the word alone.
    base.sur[j] = (base.sur[j] & ~(0x3u << 28)) | (mode << 28);
    base.hat[j] = hatchWord;
    base.l[j] = edgeModes[j];
    base.r[j] = edgeValues[j];
  }
  for (int f = 0; f < 2; ++f) {
    SRectangle& face = base.s[f];
    face.head.hasty = style;
    face.head.sur = (face.head.sur & ~(0x3u << 28)) | (mode << 28);
    face.head.hat = hatchWord;
    PointToArray(centres[f], face.o);
    PointToArray(axisU[f], face.x);
    PointToArray(axisV[f], face.z);
    face.r[0] = widths[f];
    face.r[1] = heights[f];
    // The eight directions come as four for the first face, then four for the second; edge j uses
    // entries j and 4 + j.
    for (int j = 0; j < 4; ++j) PointToArray(edgeDirections[4 * f + j], solid.v[f][j]);
  }
  return static_cast<int>(AddSubrecords(entity, kKindSrectangle8, {&solid}));
}

namespace {

// The straight-on body: its faces, and its side edges curving into the
// neighbouring branches.
int AddStraightBody(const FittingWorkRecord& work, const SplitBranchParts& parts, const SplitBranchLayout& layout,
                    Index* duct) {
  const RouteRecord& main = work.routes[kMainRouteSlot];
  const RouteRecord& straight = work.routes[kStraightRouteSlot];
  const bool second = work.routes[kSecondBranchRouteSlot].routeId != 0;
  const Point3d u = work.routes[kBranchRouteSlot].refAxis;
  const Point3d dm = main.direction;
  const Point3d centres[2] = {layout.partStart[kStraightPart], layout.partEnd[kStraightPart]};
  const double widths[2] = {parts.widths[kStraightPart][0], parts.widths[kStraightPart][1]};
  const double heights[2] = {parts.heights[kStraightPart][0], parts.heights[kStraightPart][1]};
  const Point3d us[2] = {u, u};
  const Point3d vs[2] = {dm, straight.direction};
  Point3d corners[2][4];
  // Corner j of both faces must belong to the same edge, so both calls use the same cross axis u.
  RectangleCorners(centres[0], widths[0], heights[0], u, main.heightLine.direction, corners[0]);
  RectangleCorners(centres[1], widths[1], heights[1], u, straight.heightLine.direction, corners[1]);

  int32_t modes[4];
  double values[4];
  Point3d directions[8];
  for (int j = 0; j < 4; ++j) {
    // Corners 0 and 1 lie on the first branch's side, 2 and 3 on the opposite one.
    const int b = j < 2 ? 0 : 1;  // the neighbouring branch
    directions[j] = Unit(dm);
    Point3d far{};
    if (b == 1 && !second) {
      // With one branch there is no arc on the far side, so the edge simply runs from start corner
      // to end corner in plan.
      far = Unit(Plan(Minus(corners[1][j], corners[0][j])));
    } else {
      // The line from the tangent point on the branch's outer arc to the end corner, which is the
      // direction the edge has where it leaves the arc.
      far = Unit(Minus(corners[1][j], layout.edgeRef[b]));
    }
    directions[4 + j] = far;
    modes[j] = 1;
    values[j] = 0.0;
    // An edge that does not turn, or has no branch beside it, keeps mode 1 and value 0.
    if (PointsDiffer3D(directions[j], far, kDirectionTolerance) == 0 || (b == 1 && !second)) continue;
    const Point3d sideLine[2] = {corners[0][j], Plus(corners[0][j], dm)};
    const Point3d n = Unit(Plan(Minus(corners[1][j], Foot(sideLine, corners[1][j]))));
    const RouteRecord& branch = work.routes[kBranchRouteSlot + b];
    // The edge is curved only if its end corner lies out towards the branch; one that draws in
    // keeps mode 1.
    if (PointsDiffer3D(n, branch.refAxis, kDirectionTolerance) != 0) continue;
    modes[j] = 4;
    // The inner bend radius plus the narrower width gives the outer arc of the neighbouring bend,
    // for instance 120 + 300 = 420, so body and branch share one curve.
    values[j] = layout.bendRadius[b] + std::min(parts.widths[1 + b][0], parts.widths[1 + b][1]);
  }
  const HatchRecord noHatch{0, 0, 0};
  return AddSrectangle8Solid(centres, widths, heights, us, vs, modes, values, directions, noHatch, duct);
}

// A port line from `from` to `to` with the port's sizes, numbered, its id
// into the route's first port entity and in front of the chain.
int AddPortLine(const Point3d& from, const Point3d& to, double width, double height, int32_t layer, RouteRecord* route,
                Index** chain) {
  return AddDuctPortLine(from, to, width, height, layer, &route->portEntityIds[0], chain);
}

// Steps 2-8 of the builder, in the local frame.
int BuildSplitInFrame(Index* fitting, FittingWorkRecord* work, const Matrix4d& toLocal, const Matrix4d& toWorld,
                      Index** outChain) {
  JktypeRecord jktype{};
  int32_t layer = 0;
  int status = GetSubrecord(fitting, kKindJktype, 1, &jktype);
  if (status == 0) status = GetEntityLayer(fitting, &layer);
  if (status != 0) return status;
  const int32_t material = jktype.dat[jktype_field::kMaterial];
  Index* duct = nullptr;
  status = CreateEntity(kClassDuct, layer, 1, kDuctModeNumber, &duct);
  if (status != 0) return status;
  Index* marks = nullptr;
  // Frees what is still held locally. It serves until the duct joins *outChain; after that, errors
  // are returned plainly and the caller frees the chain.
  const auto fail = [&](int st) {
    FreeEntityChain(duct);
    FreeEntityChain(marks);
    return st;
  };

  SplitBranchParts parts{};
  SplitBranchLayout layout{};
  status = SplitBranchWidths(*work, &parts);
  if (status == 0) status = LayoutSplitBranch(*work, parts, material, &layout);
  if (status != 0) return fail(status);

  const RouteRecord& main = work->routes[kMainRouteSlot];
  const bool second = work->routes[kSecondBranchRouteSlot].routeId != 0;
  const int outlets = second ? 3 : 2;
  // Truncated to a whole number, so 0.9 still means no marks.
  const bool levelMarks = static_cast<int>(work->param[split_branch_param::kLevelMarks]) != 0;
  const Point3d dm = main.direction;

  // 4. The main flange.
  const Point3d p = Foot(main.line2, layout.partStart[kStraightPart]);
  const double fwMain = layout.flangeMain;
  // The flange lies upstream of p, with the bodies starting at p itself.
  status = AddRectFlange(Along(p, dm, -fwMain), p, main.portWidth, main.portHeight,
                         work->routes[kBranchRouteSlot].refAxis, dm, duct);
  if (status != 0) return fail(status);

  // 5. Outlet flanges and branch bodies, the straight-on part first.
  Point3d flangePoints[3];
  for (int s = 0; s < outlets; ++s) {
    const Point3d d = parts.directions[s][1];
    const double fw = FlangeWidth(material, parts.widths[s][1]);
    // Outlet flanges lie beyond the part's end, so this is the outer face from which the port
    // lines are measured.
    flangePoints[s] = Along(layout.partEnd[s], d, fw);
    status = AddRectFlange(flangePoints[s], layout.partEnd[s], parts.widths[s][1], parts.heights[s][1],
                           parts.crossAxes[s][1], d, duct);
    if (status != 0) return fail(status);
    // The straight-on part gets its flange here, but its body follows after the loop.
    if (s == kStraightPart) continue;
    const Point3d centres[2] = {layout.partStart[s], layout.partEnd[s]};
    const Point3d us[2] = {parts.crossAxes[s][0], parts.crossAxes[s][1]};
    const Point3d vs[2] = {parts.directions[s][0], parts.directions[s][1]};
    const HatchRecord bendCode{1, 0, 0};
    status =
        AddBendBoxSolid(centres, parts.widths[s], parts.heights[s], us, vs, layout.bendRadius[s - 1], bendCode, duct);
    if (status != 0) return fail(status);
    if (levelMarks) {
      if (Index* mark = PlaceSectionFlatMark(kKindSrectangle2, toLocal, toWorld, duct)) LinkEntityChain(&marks, mark);
    }
  }

  // 6-7. The straight-on body.
  status = AddStraightBody(*work, parts, layout, duct);
  if (status != 0) return fail(status);
  if (levelMarks) {
    if (Index* mark = PlaceSectionFlatMark(kKindSrectangle8, toLocal, toWorld, duct)) LinkEntityChain(&marks, mark);
  }

  // 8. Style, number, the chain and the port lines.
  const StyleRecord style{static_cast<uint32_t>(MakeStyleCode(1, "solid"))};
  status = AddSubrecords(duct, kKindStyle, {&style});
  // The number has to be assigned before the id is read, as the id goes into the work record.
  if (status == 0) status = AssignEntityNumbers(duct);
  EntityId id = 0;
  if (status == 0) status = GetEntityId(duct, &id);
  if (status != 0) return fail(status);
  work->mainEntityId = id;
  LinkEntityChain(outChain, duct);
  // The chain owns the duct from here on; the same goes for the marks below.
  duct = nullptr;
  if (marks != nullptr) {
    LinkEntityChain(outChain, marks);
    marks = nullptr;
  }
  const Point3d mainFlange = Along(p, dm, -fwMain);
  // The port line starts 500 downstream of the flange's outer face and ends on it.
  status = AddPortLine(Along(mainFlange, dm, kPortLineLength), mainFlange, main.portWidth, main.portHeight, layer,
                       &work->routes[kMainRouteSlot], outChain);
  for (int s = 0; s < outlets && status == 0; ++s) {
    const Point3d d = parts.directions[s][1];
    status = AddPortLine(Along(flangePoints[s], d, -kPortLineLength), flangePoints[s], parts.widths[s][1],
                         parts.heights[s][1], layer, &work->routes[kStraightRouteSlot + s], outChain);
  }
  if (status == 0) status = SetGroupLinks(*outChain);
  // Goes last, because everything in the chain, port lines included, was built in the local frame.
  if (status == 0) status = TransformEntityChain(*outChain, toWorld);
  return status;
}

}  // namespace

// Builds the split branch in a frame where main and first branch lie level, then brings the chain
// and the routes back to world. An old chain in *outChain is freed first, so it must be null or a
// chain the caller gives up. On failure *outChain is null.
int32_t BuildDuctKind1(Index* fitting, FittingWorkRecord* work, Index** outChain) {
  if (outChain == nullptr) return kFittingBadArgument;
  FreeEntityChain(*outChain);
  *outChain = nullptr;
  if (fitting == nullptr || work == nullptr) return kFittingBadArgument;

  // 1. The local frame: the main and first branch directions lie level.
  Point3d u{};
  UnitCrossProduct(work->routes[kMainRouteSlot].direction, work->routes[kBranchRouteSlot].direction, &u);
  Matrix4d toLocal, toWorld;
  ViewAxisMatrices(u, &toLocal, &toWorld);
  // If the plane's normal ends up pointing down, it is reversed and both matrices are made again,
  // so that they stay a matching pair.
  if (TransformedDirection(u, toLocal).z == -1.0) {
    u = Scaled(u, -1.0);
    ViewAxisMatrices(u, &toLocal, &toWorld);
  }
  // Changes the caller's work record in place. No return may come between this call and the one
  // that undoes it.
  TransformFittingRoutes(work, toLocal);
  const int status = BuildSplitInFrame(fitting, work, toLocal, toWorld, outChain);
  // 9. The routes always go back to world.
  TransformFittingRoutes(work, toWorld);
  // Done after the routes are restored; this also frees a chain that failed halfway through its
  // port lines.
  if (status != 0) {
    FreeEntityChain(*outChain);
    *outChain = nullptr;
  }
  return status;
}
