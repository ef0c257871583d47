#include "solids/fittings/guide_vanes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "geometry/point_ops.h"
#include "geometry/space3d.h"
#include "geometry/vector.h"
#include "handover/core_tables.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "parts/part_primitives.h"
#include "parts/table_files.h"
#include "platform/jtext.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"

using namespace pointops;

namespace {

constexpr double kHeightTolerance = 0.001;
constexpr double kMitreParallelTolerance = 0.001;
constexpr double kSpanParallelTolerance = 0.001;
// Corner edges are drawn 50 along the leg to intersect them.
constexpr double kEdgeProbe = 50.0;
// Blades keep 1 clear of each wall; shorter edges than this are left out.
constexpr double kBladeClearance = 2.0;
constexpr double kMinBladeLength = 0.1;
constexpr int32_t kCurvedEdge = 4;
constexpr int32_t kLabelSheet = 50;
constexpr int32_t kLabelModeNumber = 8;

// Sub types whose sides are fitted (the other sides keep the raw mitre
// points).
constexpr int32_t kSubBothArcs = 2561;
constexpr int32_t kSubInnerArc = 2562;
constexpr int32_t kSubOuterArc = 2564;
constexpr int32_t kSubChamferOuterArc = 2565;
constexpr int32_t kSubChamfer = 2566;

// The bend frame: X along the first end's inner axis, Y along its path
// axis, Z the normal of the bend plane. Pure rotation.
struct BendFrame {
  Point3d x, y, z;
  Point3d Local(const Point3d& p) const { return Point3d{Dot(p, x), Dot(p, y), Dot(p, z)}; }
  Point3d World(const Point3d& q) const { return Add(Add(Scale(x, q.x), Scale(y, q.y)), Scale(z, q.z)); }
};

BendFrame MakeBendFrame(const Point3d& inner, const Point3d& direction) {
  BendFrame f{};
  NormalizeVector(inner, &f.x);
  UnitCrossProduct(inner, direction, &f.z);
  f.y = Cross(f.z, f.x);
  return f;
}

Point3d Flat(const Point3d& p) { return Point3d{p.x, p.y, 0.0}; }

Point3d Unit(const Point3d& v) {
  Point3d u{};
  NormalizeVector(v, &u);
  return u;
}

double Wrap180(double degrees) {
  while (degrees > 180.0) degrees -= 360.0;
  while (degrees <= -180.0) degrees += 360.0;
  return degrees;
}

// The four section corners of one end: 0 and 1 on the inner side, 2 and 3
// on the outer; 0 and 3 at one level, 1 and 2 at the other.
void SectionCorners(const Point3d& centre, const Point3d& inner, const Point3d& direction, double width, double height,
                    Point3d corners[4]) {
  const Point3d a = Unit(inner);
  Point3d n{};
  UnitCrossProduct(inner, direction, &n);
  const double sx[4] = {1.0, 1.0, -1.0, -1.0};
  const double sz[4] = {-1.0, 1.0, 1.0, -1.0};
  for (int i = 0; i < 4; ++i) {
    corners[i] = Add(centre, Add(Scale(a, sx[i] * width / 2.0), Scale(n, sz[i] * height / 2.0)));
  }
}

// In the bend frame: the unit plan direction that halves the angle at the
// vertex between the directions to p and q, and half that angle (radians).
Point3d PlanBisector(const Point3d& vertex, const Point3d& p, const Point3d& q, double* halfAngle) {
  const Point3d u = Unit(Flat(Sub(p, vertex)));
  const Point3d v = Unit(Flat(Sub(q, vertex)));
  const double c = std::clamp(Dot(u, v), -1.0, 1.0);
  if (halfAngle != nullptr) *halfAngle = std::acos(c) / 2.0;
  return Unit(Add(u, v));
}

// Parameter of a plan point along the plan chord a-b (0 at a, 1 at b).
double ChordParameter(const Point3d& a, const Point3d& b, const Point3d& p) {
  const Point3d ab = Flat(Sub(b, a));
  const double len2 = Dot(ab, ab);
  return len2 > 0.0 ? Dot(Flat(Sub(p, a)), ab) / len2 : 0.0;
}

// The mitre point of corner edge i (bend frame coordinates in and out).
int32_t MitrePoint(const Point3d& c0, const Point3d& d0, const Point3d& c2, const Point3d& d2, Point3d* mitre) {
  Point3d meet{};
  int32_t status = LineLineIntersect2D(c0, Add(c0, Scale(d0, kEdgeProbe)), c2, Add(c2, Scale(d2, kEdgeProbe)),
                                       kMitreParallelTolerance, &meet);
  if (status != 0) return status;
  const double a0 = PointAngleDeg(c0, meet);
  const double a2 = PointAngleDeg(c2, meet);
  const double bisector = DegToRad(a0 + Wrap180(a2 - a0) / 2.0);
  const Point3d along{std::cos(bisector), std::sin(bisector), 0.0};
  Point3d cross{};
  double t = 1.0;
  if (IntersectLineLine2D(c0, c2, meet, Add(meet, along), &cross) != 0 ||
      PointParamOnSegment(Flat(c0), Flat(c2), Flat(cross), &t) != 0) {
    t = 1.0;
  }
  *mitre = Point3d{meet.x, meet.y, c0.z + t * (c2.z - c0.z)};
  return 0;
}

// Moves a mitre point onto the middle of the arc of radius a tangent to
// the two walls that meet in it (bend frame).
void MoveCornerToArc(const Point3d& c0, const Point3d& c2, double radius, Point3d* mitre) {
  double half = 0.0;
  const Point3d bisector = PlanBisector(*mitre, c0, c2, &half);
  const double s = std::sin(half);
  if (!(std::fabs(s) > 0.0)) return;
  const Point3d moved = Add(*mitre, Scale(bisector, radius / s - radius));
  *mitre = Point3d{moved.x, moved.y, mitre->z};
}

// Moves a mitre point onto the chamfer between the two section corners.
void MoveCornerToChamfer(const Point3d& c0, const Point3d& c2, Point3d* mitre) {
  const Point3d bisector = PlanBisector(*mitre, c0, c2, nullptr);
  Point3d foot{};
  double distance = 0.0;
  DistanceToLine2D(c0, c2, *mitre, &foot, &distance);
  const Point3d moved = Add(*mitre, Scale(bisector, distance));
  *mitre = Point3d{moved.x, moved.y, mitre->z};
}

void FitVaneCornersToSides(int32_t subType, double ri, double ro, double ri2, double ro2, const Point3d c0[4],
                           const Point3d c2[4], Point3d k[4]) {
  const double inner = ri2 > 0.0 ? ri2 : ri;
  const double outer = ro2 > 0.0 ? ro2 : ro;
  for (int i = 0; i < 4; ++i) {
    const bool innerSide = i < 2;
    switch (subType) {
      case kSubBothArcs:
        MoveCornerToArc(c0[i], c2[i], innerSide ? inner : outer, &k[i]);
        break;
      case kSubInnerArc:
        if (innerSide) MoveCornerToArc(c0[i], c2[i], ri, &k[i]);
        break;
      case kSubOuterArc:
        if (!innerSide) MoveCornerToArc(c0[i], c2[i], ro, &k[i]);
        break;
      case kSubChamferOuterArc:
        if (innerSide) {
          MoveCornerToChamfer(c0[i], c2[i], &k[i]);
        } else {
          MoveCornerToArc(c0[i], c2[i], ro, &k[i]);
        }
        break;
      case kSubChamfer:
        if (innerSide) MoveCornerToChamfer(c0[i], c2[i], &k[i]);
        break;
      default:
        break;
    }
  }
}

// The chord vector of inner corner c (bend frame): its plan direction
// scaled to half the pitch, with the height it gains over that distance
// along the chord.
Point3d VaneChordVector(const Point3d& c0, const Point3d& c2, const Point3d& mitre, double pitch) {
  const Point3d e = Scale(Unit(Flat(Sub(c2, c0))), pitch / 2.0);
  const Point3d bisector = PlanBisector(mitre, c0, c2, nullptr);
  Point3d x1{}, x2{};
  double rise = 0.0;
  const Point3d shifted = Add(mitre, e);
  if (IntersectLineLine2D(c0, c2, mitre, Add(mitre, bisector), &x1) == 0 &&
      IntersectLineLine2D(c0, c2, shifted, Add(shifted, bisector), &x2) == 0) {
    rise = (ChordParameter(c0, c2, x2) - ChordParameter(c0, c2, x1)) * (c2.z - c0.z);
  }
  return Point3d{e.x, e.y, rise};
}

// The plan distance from p along `along` to the line a-b; false when they
// do not meet.
bool DistanceAlongTo(const Point3d& p, const Point3d& along, const Point3d& a, const Point3d& b, double* distance) {
  Point3d hit{};
  if (LineLineIntersect2D(p, Add(p, along), a, b, kSpanParallelTolerance, &hit) != 0) return false;
  *distance = Distance2D(p, hit);
  return true;
}

// Everything BuildVaneEntity needs, in world coordinates unless named
// local.
struct VaneLayout {
  BendFrame frame;
  Point3d k[4];        // mitre points
  Point3d corner3[2];  // outer corner 3 of each end
  Point3d chord[2];    // chord vectors of corners 0 and 1, bend frame
  double pitch;
};

Index* BuildVaneEntity(const VaneLayout& v, Index* elbow) {
  const BendFrame& f = v.frame;
  const Point3d& e0 = v.chord[0];
  const Point3d& e1 = v.chord[1];
  // 1. Edge offsets of the upstream (-) and downstream (+) blade edges.
  const Point3d g0Plus = f.World(Point3d{e0.x, e0.y, -std::fabs(e0.z)});
  const Point3d g0Minus = f.World(Point3d{-e0.x, -e0.y, -std::fabs(e0.z)});
  const Point3d g1Plus = f.World(Point3d{e1.x, e1.y, std::fabs(e1.z)});
  const Point3d g1Minus = f.World(Point3d{-e1.x, -e1.y, std::fabs(e1.z)});

  // 2. Span along the diagonal, kept inside both outer walls.
  const Point3d k0 = f.Local(v.k[0]);
  const Point3d k3 = f.Local(v.k[3]);
  const Point3d diagonal = Sub(k3, k0);
  double span = Distance2D(k0, k3);
  double d = 0.0;
  if (DistanceAlongTo(f.Local(Add(v.k[0], g0Minus)), diagonal, f.Local(v.corner3[0]), k3, &d)) {
    span = std::min(span, d);
  }
  if (DistanceAlongTo(f.Local(Add(v.k[0], g0Plus)), diagonal, f.Local(v.corner3[1]), k3, &d)) {
    span = std::min(span, d);
  }

  // 3.
  const double p = v.pitch;
  if (!(p > 0.0)) return nullptr;  // ends without width
  const double blades = (span - p / 2.0) / p;
  if (!(blades >= 1.0) || !std::isfinite(blades)) return nullptr;
  const int count = static_cast<int>(blades);

  // 4. Quarter-turn blades symmetric about the corner-0 chord.
  const double turn = std::atan2(e0.y, e0.x) - kPi / 4.0;
  const Point3d upstreamEnd = f.World(Point3d{-std::sin(turn), std::cos(turn), 0.0});
  const Point3d downstreamEnd = f.World(Point3d{std::cos(turn), std::sin(turn), 0.0});

  // 5.
  int32_t classNo = 0, layer = 0, mode = 0, modeNo = 0;
  Index* vane = nullptr;
  if (GetEntityClass(elbow, &classNo) != 0 || GetEntityLayer(elbow, &layer) != 0 ||
      GetEntityMode(elbow, &mode, &modeNo) != 0 || NewEntity(&vane) != 0) {
    return nullptr;
  }
  StyleRecord style{0};
  GetSubrecord(elbow, kKindStyle, 1, &style);
  if (SetEntityClass(vane, classNo) != 0 || SetEntityLayer(vane, layer) != 0 ||
      SetEntityMode(vane, mode, modeNo) != 0 || AddSubrecords(vane, kKindStyle, {&style}) != 0) {
    FreeEntity(vane);
    return nullptr;
  }

  // 6. One pitch along the first diagonal per blade; the second diagonal
  // by the same fraction.
  const Point3d vLocal = f.Local(Sub(v.k[3], v.k[0]));
  const Point3d step = Flat(Scale(Unit(vLocal), p));
  Point3d foot{};
  IntersectLines2D(k0, k3, Add(k0, step), &foot);
  double t = 1.0;
  if (PointParamOnSegment(Flat(k0), Flat(k3), Flat(foot), &t) != 0) t = 1.0;
  const Point3d a = Scale(Sub(v.k[3], v.k[0]), t);
  const Point3d b = Scale(Sub(v.k[2], v.k[1]), t);
  const Point3d spanwise = Unit(Sub(v.k[0], v.k[1]));

  // 7.
  for (int j = 1; j <= count; ++j) {
    const Point3d up0 = Add(Add(v.k[0], g0Minus), Scale(a, j));
    const Point3d up1 = Add(Add(v.k[1], g1Minus), Scale(b, j));
    const Point3d down0 = Add(Add(v.k[0], g0Plus), Scale(a, j));
    const Point3d down1 = Add(Add(v.k[1], g1Plus), Scale(b, j));
    SLine2 blade{};
    const Point3d edges[2][2] = {{up0, up1}, {down0, down1}};
    const Point3d ends[2] = {upstreamEnd, downstreamEnd};
    for (int s = 0; s < 2; ++s) {
      Point3d centre{};
      MidPoint(edges[s][0], edges[s][1], &centre);
      PointToArray(centre, blade.s[s].o);
      PointToArray(spanwise, blade.s[s].x);
      PointToArray(ends[s], blade.s[s].z);
      blade.s[s].w = GetDistance3D(edges[s][0], edges[s][1]) - kBladeClearance;
    }
    blade.l[0] = blade.l[1] = kCurvedEdge;
    blade.r[0] = blade.r[1] = p;
    if (!(blade.s[0].w > kMinBladeLength && blade.s[1].w > kMinBladeLength)) continue;
    if (AddSubrecords(vane, kKindSline2, {&blade}) != 0) {
      FreeEntity(vane);
      return nullptr;
    }
  }

  // 8. - 10.
  if (CountSubrecords(vane, kKindSline2) == 0) {
    FreeEntity(vane);
    return nullptr;
  }
  double lineStyle = 0.0;
  if (GetDefineSymbol("Guideinsensty", &lineStyle) == 0) {
    ConvertPartPrimitives(0, vane, static_cast<int32_t>(lineStyle));
  }
  if (AssignEntityNumbers(vane) != 0) {
    FreeEntity(vane);
    return nullptr;
  }
  return vane;
}

void AddLabel(double width, double height, const Index* source, Index* elbow) {
  int32_t classNo = 0;
  if (source == nullptr || GetEntityClass(source, &classNo) != 0 || classNo != kClassBranch) return;
  PPoint point{};
  if (GetSubrecord(source, kKindPpoint, 1, &point) != 0) return;
  int32_t layer = 0;
  if (GetEntityLayer(elbow, &layer) != 0) return;
  char size[128];
  std::snprintf(size, sizeof size, "%.0lfx%.0lf", width, height);
  const std::string text = SjisToEucText(std::string(Jp("ガイドベーン")) + size);
  Index* label = nullptr;
  if (CreatePartHeadText(PointFromArray(point.p), kLabelSheet, text.c_str(), layer, kLabelModeNumber, &label) != 0 ||
      label == nullptr) {
    return;
  }
  if (AssignEntityNumbers(label) != 0) {
    FreeEntityChain(label);
    return;
  }
  Index* head = label;
  LinkEntityChain(&head, elbow);
}

}  // namespace

int32_t BuildGuideVanes(int32_t ductType, double ri, double ro, double ri2, double ro2, const Point3d ends[2],
                        const double widths[2], const double heights[2], const Point3d innerAxes[2],
                        const Point3d directions[2], Index* elbow) {
  // 1. Both ends must lie in the bend plane of the first.
  const BendFrame frame = MakeBendFrame(innerAxes[0], directions[0]);
  if (std::fabs(frame.Local(innerAxes[1]).z - frame.Local(innerAxes[0]).z) > kHeightTolerance ||
      std::fabs(frame.Local(directions[1]).z - frame.Local(directions[0]).z) > kHeightTolerance) {
    return kVanesBendNotPlanar;
  }

  // 2. - 3.
  Point3d c0[4], c2[4];
  SectionCorners(ends[0], innerAxes[0], directions[0], widths[0], heights[0], c0);
  SectionCorners(ends[1], innerAxes[1], directions[1], widths[1], heights[1], c2);
  Point3d l0[4], l2[4], k[4];
  const Point3d d0 = frame.Local(directions[0]);
  const Point3d d2 = frame.Local(directions[1]);
  for (int i = 0; i < 4; ++i) {
    l0[i] = frame.Local(c0[i]);
    l2[i] = frame.Local(c2[i]);
    const int32_t status = MitrePoint(l0[i], d0, l2[i], d2, &k[i]);
    if (status != 0) return status;
  }

  // 4.
  FitVaneCornersToSides(GetDuctType_SubType(ductType), ri, ro, ri2, ro2, l0, l2, k);

  // 5. - 6.
  VaneLayout layout{};
  layout.frame = frame;
  layout.pitch = 0.1 * std::max(widths[0], widths[1]);
  for (int i = 0; i < 4; ++i) layout.k[i] = frame.World(k[i]);
  layout.corner3[0] = c0[3];
  layout.corner3[1] = c2[3];
  for (int c = 0; c < 2; ++c) layout.chord[c] = VaneChordVector(l0[c], l2[c], k[c], layout.pitch);

  // 7.
  Index* vane = BuildVaneEntity(layout, elbow);
  if (vane != nullptr) {
    Index* head = vane;
    LinkEntityChain(&head, elbow);
  }
  return 0;
}

void AddVaneLabel(const double widths[2], const double heights[2], const Index* source, Index* elbow) {
  double width = 0.0, height = 0.0;
  RoundToDecimals(std::max(widths[0], widths[1]), 0, 0, &width);
  RoundToDecimals(std::max(heights[0], heights[1]), 0, 0, &height);
  AddLabel(width, height, source, elbow);
}

void AddSplitVaneLabel(const double widths[2], const double heights[2], const Index* source, Index* elbow) {
  AddLabel(std::max(widths[0], widths[1]), std::max(heights[0], heights[1]), source, elbow);
}
