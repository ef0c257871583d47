// Junctions of converted routes and branch nodes: junction points, box and
// coil axes, hopper and S-duct switching, shifts along routes and merges of
// nodes joined by vanishing routes.
#include "convert/duct_junctions.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "convert/duct_shapes.h"
#include "convert/pline_points.h"
#include "entitygeom/offset_rotate.h"
#include "geometry/kernel.h"
#include "handover/core_tables.h"
#include "parts/connection_lookups.h"
#include "parts/geometry_helpers.h"
#include "parts/material_classes.h"
#include "parts/route_links.h"
#include "parts/system_numbers.h"
#include "platform/failure.h"
#include "platform/settings.h"
#include "solids/fittings/branch_type.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

// Works out where converted routes meet at their nodes and keeps the route lines, node points and
// fitting records in step. Junction resolution optionally shifts a half-length fitting, intersects
// the routes' lines, snaps the node to its route's centre line and then refits the fitting's axes,
// each step reading what the one before wrote. The merge walks the route chain, removes routes
// that vanish or are swallowed by their fittings, joins their two nodes and resolves the surviving
// node again. State lives in the subrecords of entities held in caller-owned chains, and looking
// up a route may link a stored copy into the route chain.
constexpr double kPointTolerance = 0.1;
// Used in two units: squared, it is the smallest determinant accepted when two lines are
// intersected, and as it stands it is the allowed departure in degrees from a right angle in the
// merge check.
constexpr double kIntersectTolerance = 0.001;
constexpr int kDuctJunctionsRouteClass = 91;
constexpr int kNodeClass = 92;
constexpr int kLineCentre = 1;
constexpr int kLineWorking = 2;

// Fitting kinds of the duct type (the kind byte of the family's code).
constexpr int kKindHopper = kDuctKindHopper;  // 3
constexpr int kKindDamper = 4;
constexpr int kKindCoil = 7;
constexpr int kKindSDuct = kDuctKindSDuct;  // 8
constexpr int kKindBeamWrap = 9;
constexpr int kKindElbow = kDuctKindElbow;  // 10
constexpr int kKindSilencerElbow = 11;
constexpr int kDuctJunctionsKindHagoita = kDuctKindHagoita;  // 13
constexpr int kKindVavCav = 16;

bool IsCoilKind(int type) { return GetDuctType_Kind(type) == kKindCoil; }
bool IsElbowKind(int type) {
  const int k = GetDuctType_Kind(type);
  return k == kKindElbow || k == kKindSilencerElbow;
}
bool IsBeamWrapKind(int type) { return GetDuctType_Kind(type) == kKindBeamWrap; }
// Parts whose size does not follow the routes: dampers, coils, flange
// stops, hagoitas, boxes, drums, chambers and VAV/CAV units.
bool IsFixedPartKind(int type) {
  switch (GetDuctType_Kind(type)) {
    case kKindDamper:
    case kKindCoil:
    case 12:
    case kDuctJunctionsKindHagoita:
    case 14:
    case 15:
    case kKindVavCav:
    case 17:
    case 18:
      return true;
    default:
      return false;
  }
}
// In-line units whose point may lie at one end, half their length (value
// 1) from their centre: dampers (a read hands them over centred, value 9
// already set). Not coils and VAV/CAV units: their builders centre their
// box on the point, and their value 1 is no length (a VAV/CAV unit's is its
// width).
bool IsHalfLengthKind(int type) { return GetDuctType_Kind(type) == kKindDamper; }
// A part whose `jktype` marks a single-line figure.
bool IsSingleLine(const Index* e) {
  JktypeRecord jk{};
  return GetSubrecord(e, kKindJktype, 1, &jk) == 0 && IsTansen(jk.dat[jktype_field::kSingleLineCode]);
}

Point3d DuctJunctionsSub(const Point3d& a, const Point3d& b) { return Point3d{a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3d DuctJunctionsAdd(const Point3d& a, const Point3d& b) { return Point3d{a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3d DuctJunctionsScale(const Point3d& a, double s) { return Point3d{a.x * s, a.y * s, a.z * s}; }
double DuctJunctionsDot(const Point3d& a, const Point3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double DuctJunctionsLen(const Point3d& a) { return std::sqrt(DuctJunctionsDot(a, a)); }
Point3d DuctJunctionsCross(const Point3d& a, const Point3d& b) {
  return Point3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero-length vector yields the zero vector and false. Callers that ignore the result go on with
// a zero direction, which AngleDeg then reports as 0 degrees.
bool Unit(const Point3d& v, Point3d* out) {
  const double l = DuctJunctionsLen(v);
  if (l == 0.0) {
    *out = Point3d{0, 0, 0};
    return false;
  }
  *out = DuctJunctionsScale(v, 1.0 / l);
  return true;
}
double AngleDeg(const Point3d& u, const Point3d& v) {
  const double lu = DuctJunctionsLen(u), lv = DuctJunctionsLen(v);
  if (lu == 0.0 || lv == 0.0) return 0.0;
  double c = DuctJunctionsDot(u, v) / (lu * lv);
  // Rounding can push the cosine of parallel vectors just past 1, where acos would return NaN and
  // every later angle comparison would be false.
  c = c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c);
  return RadToDeg(std::acos(c));
}
// Tolerates 0.1 degree either way, so 179.95 counts as opposite. A zero vector also passes,
// because AngleDeg gives 0 for it.
bool ParallelOrAnti(const Point3d& u, const Point3d& v) {
  const double a = AngleDeg(u, v);
  return a < 0.1 || a > 179.9;
}
// The line is unbounded, so the foot may lie beyond a or b. For p (3,4,0) on the line from (0,0,0)
// to (10,0,0) the factor is 30 / 100 = 0.3 and the foot is (3,0,0). A degenerate line gives a
// itself.
Point3d FootOnLine(const Point3d& p, const Point3d& a, const Point3d& b) {
  Point3d d = DuctJunctionsSub(b, a);
  const double l2 = DuctJunctionsDot(d, d);
  if (l2 == 0.0) return a;
  return DuctJunctionsAdd(a, DuctJunctionsScale(d, DuctJunctionsDot(DuctJunctionsSub(p, a), d) / l2));
}

EntityId IdOf(const Index* e) { return e == nullptr ? 0 : EntityIdOf(*e); }

// The line junctions work on: the working line, else (without flag 2) the
// centre line. 0 when there is none.
int JunctionLineIndex(const Index* route, int flags) {
  Point3d a, b;
  if (ReadPlinePoints(route, kLineWorking, &a, &b)) return kLineWorking;
  if ((flags & kJunctionWorkingLinesOnly) == 0 && ReadPlinePoints(route, kLineCentre, &a, &b)) return kLineCentre;
  return 0;
}
bool NodePosition(const Index* node, Point3d* p) {
  PPoint pt{};
  if (GetSubrecord(node, kKindPpoint, 1, &pt) != 0) return false;
  *p = PointFromArray(pt.p);
  return true;
}
EntityId MainRouteId(const Index* node) {
  MkanRecord m{};
  return GetSubrecord(node, kKindMkan, 1, &m) == 0 ? m.kanidx : 0;
}
std::vector<EntityId> BranchRouteIds(const Index* node) {
  std::vector<EntityId> ids;
  const int n = CountSubrecords(node, kKindEkan);
  for (int i = 1; i <= n; ++i) {
    EkanRecord e{};
    if (GetSubrecord(node, kKindEkan, i, &e) == 0) ids.push_back(e.kanidx);
  }
  return ids;
}
// The routes of the chain at a node, main route first, but for x.
std::vector<Index*> OtherRoutesAt(const Index* node, const Index* x, Index* routes) {
  std::vector<Index*> list;
  std::vector<EntityId> ids = BranchRouteIds(node);
  const EntityId m = MainRouteId(node);
  // Putting the main route in front gives the same precedence that the lookups of a node's single
  // route use.
  if (m != 0) ids.insert(ids.begin(), m);
  for (EntityId id : ids) {
    if (id == IdOf(x)) continue;
    Index* r = FindEntityInChain(routes, id);
    if (r != nullptr) list.push_back(r);
  }
  return list;
}
// True when the route's first end lies at the node (by its `bidx`).
bool FirstEndAtNode(const Index* route, EntityId node) {
  BidxRecord b{};
  if (GetSubrecord(route, kKindBidx, 1, &b) != 0) return true;
  // Slot 2 names the node at the first end and slot 3 the node at the second. The first end wins
  // when both slots name the node, and also when neither does or the record is missing.
  if (b.ino[2] == node) return true;
  return b.ino[3] != node;
}
// From the chain, else a copy of the stored entity of the class put at the
// chain's front. Null when there is none.
Index* FindOrFetch(Index** chain, EntityId id, int classNo) {
  if (id == 0) return nullptr;
  Index* e = FindEntityInChain(*chain, id);
  if (e != nullptr) return e;
  Index* copy = nullptr;
  if (GetEntityOfKind(id, classNo, &copy) != 0 || copy == nullptr) return nullptr;
  // The chain head changes here, so a caller that needs the old head must save it first. From now
  // on the copy is owned by the chain.
  LinkEntityChain(chain, copy);
  return copy;
}
bool InStore(EntityId id) {
  Index* e = nullptr;
  return id != 0 && FindEntityByNumber(id, &e) == 0 && e != nullptr;
}
int AxisLineCount(const Index* node) { return CountSubrecords(node, kKindLoc2); }
bool ReadAxis(const Index* node, int n, Point3d* a, Point3d* b) {
  Loc2Record l{};
  if (GetSubrecord(node, kKindLoc2, n, &l) != 0) return false;
  *a = PointFromArray(l.v[0]);
  *b = PointFromArray(l.v[1]);
  return true;
}

// The points of two lines closest to each other (their intersection in the
// plane of both directions): signed distances along each from its base.
// False for parallel lines.
bool IntersectInPlane(const Point3d& r, const Point3d& s, const Point3d& f, const Point3d& g, Point3d* onMain,
                      double* mainDistance, Point3d* onBranch) {
  Point3d u, v;
  if (!Unit(DuctJunctionsSub(s, r), &u) || !Unit(DuctJunctionsSub(g, f), &v)) return false;
  Point3d normal = DuctJunctionsCross(u, v);
  // The angle is tested on unit vectors because the determinant below scales with the segment
  // lengths and would judge long, nearly parallel lines differently from short ones.
  if (DuctJunctionsLen(normal) < 1e-9 || ParallelOrAnti(u, v)) return false;
  Matrix4d toLocal, toWorld;
  // With the common normal as view axis both lines lie flat in local x and y, so the 3D problem
  // becomes a 2D one. Skew lines then differ only in local z, which is ignored.
  ViewAxisMatrices(normal, &toLocal, &toWorld);
  Point3d lr, ls, lf, lg;
  TransformPoint(r, toLocal, &lr);
  TransformPoint(s, toLocal, &ls);
  TransformPoint(f, toLocal, &lf);
  TransformPoint(g, toLocal, &lg);
  const double d1x = ls.x - lr.x, d1y = ls.y - lr.y, d2x = lg.x - lf.x, d2y = lg.y - lf.y;
  const double den = d1x * d2y - d1y * d2x;
  if (std::fabs(den) < kIntersectTolerance * kIntersectTolerance) return false;
  // Both parameters are fractions of a segment and may fall outside 0 to 1. For a main line from
  // (0,0) to (10,0) and a branch from (4,5) to (4,3), den is -20, t is 0.4 and w is 2.5. The
  // distances are then 4 and 5, and both points come out at (4,0).
  const double t = ((lf.x - lr.x) * d2y - (lf.y - lr.y) * d2x) / den;
  const double w = ((lf.x - lr.x) * d1y - (lf.y - lr.y) * d1x) / den;
  const double l1 = std::hypot(d1x, d1y), l2 = std::hypot(d2x, d2y);
  // Planar distances from the bases, carried onto the 3D lines.
  const double dm = t * l1, db = w * l2;
  *onMain = DuctJunctionsAdd(r, DuctJunctionsScale(u, dm));
  *onBranch = DuctJunctionsAdd(f, DuctJunctionsScale(v, db));
  *mainDistance = dm;
  return true;
}

[[nodiscard]] int WriteDuct(Index* node, const DuctRecord& d) { return ReplaceSubrecord(node, kKindDuct, 1, &d); }

// The half-length mark the junction resolution sets: value 9 set once, then one route end
// moved by half of value 1 along its line.
void HalfLengthMarkAndMove(Index* node, Index** routes) {
  DuctRecord d{};
  if (GetSubrecord(node, kKindDuct, 1, &d) != 0) return;
  if (!IsHalfLengthKind(d.type) || d.para[8] != 0.0 || IsSingleLine(node)) return;
  // The mark is stored before the route is touched, so resolving the same node again does not
  // shift it a second time. If the mark cannot be written, nothing moves.
  d.para[8] = 1.0;
  if (WriteDuct(node, d) != 0) return;
  Index* route = FindOrFetch(routes, MainRouteId(node), kDuctJunctionsRouteClass);
  bool first = true;
  if (route == nullptr) {
    std::vector<EntityId> e = BranchRouteIds(node);
    if (e.empty()) return;
    route = FindOrFetch(routes, e[0], kDuctJunctionsRouteClass);
    first = false;
  }
  const int n = JunctionLineIndex(route, 0);
  Point3d a, b, u;
  if (n == 0 || !ReadPlinePoints(route, n, &a, &b) || !Unit(DuctJunctionsSub(a, b), &u)) return;
  // The vector points from the route's second end towards its first. With value 1 at 300 and a
  // route from (0,0) to (1000,0), a main route's first end goes to (-150,0), while a branch
  // route's second end goes to (850,0).
  const Point3d move = DuctJunctionsScale(u, d.para[0] / 2.0);
  if (first) {
    a = DuctJunctionsAdd(a, move);
  } else {
    b = DuctJunctionsAdd(b, move);
  }
  // The line was just read, so only a full store can refuse it; the route
  // then keeps its drawn ends, which the junction steps after this accept.
  (void)WritePlinePoints(route, n, a, b);
}

// The junction point step's answer for a degenerate main line or parallel
// lines in the plane.
constexpr int kNoJunctionPoint = -1;

// Junction point step; 0 or kNoJunctionPoint.
int IntersectJunctionRoutes(Index* node, Index** routes, int flags) {
  const EntityId nodeId = IdOf(node);
  std::vector<EntityId> branches = BranchRouteIds(node);
  Index* main = FindOrFetch(routes, MainRouteId(node), kDuctJunctionsRouteClass);
  bool mainIsBranch = false;
  size_t mainBranchIndex = 0;
  // Without a main route, the first branch route that has a usable junction line takes its part.
  // Its index is remembered so that both branch loops below skip it.
  if (main == nullptr) {
    for (size_t i = 0; i < branches.size() && main == nullptr; ++i) {
      main = FindOrFetch(routes, branches[i], kDuctJunctionsRouteClass);
      if (main != nullptr && JunctionLineIndex(main, flags) == 0) main = nullptr;
      mainBranchIndex = i;
    }
    mainIsBranch = true;
  }
  if (main == nullptr) return VAMO_FAIL(kNoJunctionPoint);
  const int mainLine = JunctionLineIndex(main, flags);
  Point3d m1, m2;
  if (mainLine == 0 || !ReadPlinePoints(main, mainLine, &m1, &m2)) return VAMO_FAIL(kNoJunctionPoint);
  // R: the far reference, S: the end that meets the node.
  bool mainFirstAtNode = true;
  Point3d r = m2, s = m1;
  if (mainIsBranch) {
    mainFirstAtNode = FirstEndAtNode(main, nodeId);
    r = mainFirstAtNode ? m1 : m2;
    s = mainFirstAtNode ? m2 : m1;
  }
  // A reference line shorter than the tolerance has no dependable direction, so the step gives up
  // before any line is rewritten.
  if (GetDistance3D(r, s) < kPointTolerance) return VAMO_FAIL(kNoJunctionPoint);

  bool found = false;
  double best = 0.0;
  Point3d junction{0, 0, 0};
  for (size_t i = 0; i < branches.size(); ++i) {
    if (mainIsBranch && i == mainBranchIndex) continue;
    Index* b = FindOrFetch(routes, branches[i], kDuctJunctionsRouteClass);
    const int n = JunctionLineIndex(b, flags);
    Point3d f, g;
    if (n == 0 || !ReadPlinePoints(b, n, &f, &g)) continue;
    Point3d u, v;
    // Parallel branches have no crossing with the main line. They are left for the second loop,
    // which aligns their ends once the junction is known.
    if (!Unit(DuctJunctionsSub(s, r), &u) || !Unit(DuctJunctionsSub(g, f), &v) || ParallelOrAnti(u, v)) continue;
    Point3d onMain, onBranch;
    double dist = 0.0;
    if (!IntersectInPlane(r, s, f, g, &onMain, &dist, &onBranch)) return VAMO_FAIL(kNoJunctionPoint);
    // Several branches may cross the main line at different places, and the crossing farthest from
    // r wins. With crossings at 900 and 1000 the junction is the one at 1000. The absolute value
    // lets crossings behind r compete as well.
    if (!found || std::fabs(dist) > best) {
      best = std::fabs(dist);
      junction = onMain;
      found = true;
    }
    // The branch end goes to the closest point on its own line, not to the junction. For skew
    // routes the two differ, and using the junction would tilt the branch.
    if (FirstEndAtNode(b, nodeId)) {
      f = onBranch;
    } else {
      g = onBranch;
    }
    if (const int st = WritePlinePoints(b, n, f, g); st != 0) return st;
  }
  // When no branch crosses the main line, as in a straight run, the node's second axis line stands
  // in as the crossing line and decides how far the main route reaches.
  if (!found && AxisLineCount(node) >= 2) {
    Point3d a0, a1, onMain, onAxis;
    double dist = 0.0;
    if (ReadAxis(node, 2, &a0, &a1) && GetDistance3D(a0, a1) > kPointTolerance &&
        IntersectInPlane(r, s, a0, a1, &onMain, &dist, &onAxis)) {
      junction = onMain;
      found = true;
    }
  }
  if (found) {
    if (!mainIsBranch || mainFirstAtNode) {
      m1 = junction;
    } else {
      m2 = junction;
    }
    if (const int st = WritePlinePoints(main, mainLine, m1, m2); st != 0) return st;
  }
  // This copies the new working line to the centre line, which the snapping of the node reads
  // later. A route without a working line is left as it is.
  RecentreRouteLines(main);
  const Point3d reference = found ? junction : m1;
  Point3d mainDir;
  Unit(DuctJunctionsSub(m1, m2), &mainDir);
  for (size_t i = 0; i < branches.size(); ++i) {
    if (mainIsBranch && i == mainBranchIndex) continue;
    Index* b = FindEntityInChain(*routes, branches[i]);
    const int n = JunctionLineIndex(b, flags);
    Point3d f, g, v;
    if (n == 0 || !ReadPlinePoints(b, n, &f, &g)) continue;
    // A parallel branch keeps its own line, and only its end at the node is brought level with the
    // junction. With the junction at (1000,0) and a branch from (1020,50) to (2000,50) meeting the
    // node at its first end, that end becomes (1000,50).
    if (Unit(DuctJunctionsSub(g, f), &v) && ParallelOrAnti(v, mainDir)) {
      const Point3d foot = FootOnLine(reference, f, g);
      if (FirstEndAtNode(b, nodeId)) {
        f = foot;
      } else {
        g = foot;
      }
      if (const int st = WritePlinePoints(b, n, f, g); st != 0) return st;
    }
    RecentreRouteLines(b);
  }
  return 0;
}

// The node's main route, else its first branch route, from the chain only.
Index* NodeRouteInChain(const Index* node, Index* routes) {
  EntityId id = MainRouteId(node);
  if (id == 0) {
    std::vector<EntityId> e = BranchRouteIds(node);
    if (e.empty()) return nullptr;
    id = e[0];
  }
  return FindEntityInChain(routes, id);
}

// Moves the whole node entity by the gap between its point and the centre-line end that meets it.
// Nothing happens when the gap is within 0.1, or when the route is too short to have a meaningful
// end.
void SnapNodeToRoute(Index* node, Index* route) {
  if (route == nullptr) return;
  Point3d a, b, p;
  if (!ReadPlinePoints(route, kLineCentre, &a, &b) || !NodePosition(node, &p)) return;
  const Point3d end = FirstEndAtNode(route, IdOf(node)) ? a : b;
  if (GetDistance3D(a, b) <= kPointTolerance || GetDistance3D(end, p) <= kPointTolerance) return;
  const Point3d offset = DuctJunctionsSub(end, p);
  AddOffsetToEntity(node, 0, &offset);
}

// Signed centre offset of an axis line: midpoint to the node's foot on it.
double AxisOffset(const Point3d& a0, const Point3d& a1, const Point3d& node, const Point3d& routeDir) {
  Point3d mid;
  MidPoint(a0, a1, &mid);
  const Point3d foot = FootOnLine(node, a0, a1);
  const Point3d d = DuctJunctionsSub(foot, mid);
  double value = DuctJunctionsLen(d);
  // The offset is positive when the foot lies from the midpoint in the route line's direction. For
  // an axis from (0,0) to (400,0) and a node at (250,30), the midpoint is at 200 and the foot at
  // 250, which gives 50 for a route running to +x and -50 for one running to -x.
  if (value > 0.0 && AngleDeg(d, routeDir) > 0.1) value = -value;
  double rounded = value;
  RoundToDecimals(value, 0, 0, &rounded);
  return rounded;
}

void UpdateFittingAxes(Index* node, Index* route) {
  DuctRecord d{};
  if (route == nullptr || GetSubrecord(node, kKindDuct, 1, &d) != 0 || AxisLineCount(node) < 1) return;
  const bool box = IsDuctBuzaiType_Kind_Box(d.type);
  const bool coil = IsCoilKind(d.type);
  const bool hagoita = GetDuctType_Kind(d.type) == kDuctJunctionsKindHagoita;
  if (!box && !coil && !hagoita) return;
  Point3d pos;
  if (!NodePosition(node, &pos)) return;
  Point3d lineDir[3];
  bool haveLine[3] = {false, false, false};
  for (int k = 0; k < 3; ++k) {
    Point3d a, b;
    // Slots 0, 1 and 2 stand for the working line and the two side lines. Without a working line
    // there is nothing to orient the axes by, and the function leaves the node untouched.
    if (ReadPlinePoints(route, kLineWorking + k, &a, &b)) haveLine[k] = Unit(DuctJunctionsSub(b, a), &lineDir[k]);
  }
  if (!haveLine[0]) return;
  const int count = AxisLineCount(node) < 3 ? AxisLineCount(node) : 3;
  Loc2Record axes[3] = {};
  for (int j = 0; j < count; ++j) GetSubrecord(node, kKindLoc2, j + 1, &axes[j]);
  auto axisDir = [&](int j) {
    Point3d u;
    Unit(DuctJunctionsSub(PointFromArray(axes[j].v[1]), PointFromArray(axes[j].v[0])), &u);
    return u;
  };
  if (box) {
    // Sizes in axis order: real 2, real 1, real 3.
    double sizes[3] = {d.para[1], d.para[0], d.para[2]};
    bool matched[3] = {false, false, false};
    bool lineMatched[3] = {false, false, false};
    // Brings the stored axes into the order of the route's lines. For line k it takes the first
    // unmatched axis along that line, turns it if needed and swaps it into slot k. Earlier slots
    // are already matched, so a swap does not disturb them.
    for (int k = 0; k < 3 && k < count; ++k) {
      if (!haveLine[k]) continue;
      for (int j = 0; j < count; ++j) {
        if (matched[j]) continue;
        const double ang = AngleDeg(axisDir(j), lineDir[k]);
        if (ang >= 0.1 && ang <= 179.9) continue;
        const bool parallel = ang < 0.1;
        // Axis 0 has to run against the working line, while axes 1 and 2 run with their side
        // lines, so the test for turning an axis is reversed for slot 0.
        if ((k == 0 && parallel) || (k != 0 && !parallel)) {
          double t[3];
          std::memcpy(t, axes[j].v[0], sizeof t);
          std::memcpy(axes[j].v[0], axes[j].v[1], sizeof t);
          std::memcpy(axes[j].v[1], t, sizeof t);
        }
        if (j != k) {
          std::swap(axes[j], axes[k]);
          // Each size must travel with its axis. If real 1 is 300, real 2 is 500 and the working
          // line runs along stored axis 1, the first two slots change places, and real 2 becomes
          // 300 and real 1 becomes 500.
          std::swap(sizes[j], sizes[k]);
          std::swap(matched[j], matched[k]);
        }
        matched[k] = true;
        lineMatched[k] = true;
        break;
      }
    }
    d.para[1] = sizes[0];
    d.para[0] = sizes[1];
    d.para[2] = sizes[2];
    // The offsets are computed only when three axes exist and the first two are matched to route
    // lines. Otherwise the old offsets stay, while the reordered sizes are still written.
    if (lineMatched[0] && lineMatched[1] && count == 3) {
      const int slot[3] = {4, 3, 5};  // axis 0 -> real 5, 1 -> real 4, 2 -> real 6
      for (int k = 0; k < 3; ++k) {
        if (!haveLine[k]) continue;
        d.para[slot[k]] = AxisOffset(PointFromArray(axes[k].v[0]), PointFromArray(axes[k].v[1]), pos, lineDir[k]);
      }
    }
    // Each axis goes back over the `loc2` it was read from, in place:
    // nothing to allocate, so nothing that can fail.
    // The duct record read above goes back the same way.
    for (int j = 0; j < count; ++j) (void)ReplaceSubrecord(node, kKindLoc2, j + 1, &axes[j]);
    (void)WriteDuct(node, d);
    return;
  }
  // Coils and hagoitas do not get their axes reordered. Their offsets are refreshed only if the
  // first axis already follows the working line. Axis 1 feeds real 4, and for a coil axis 2 feeds
  // real 5.
  if (!ParallelOrAnti(axisDir(0), lineDir[0])) return;
  if (count >= 2 && haveLine[1])
    d.para[3] = AxisOffset(PointFromArray(axes[1].v[0]), PointFromArray(axes[1].v[1]), pos, lineDir[1]);
  if (coil && count >= 3 && haveLine[2])
    d.para[4] = AxisOffset(PointFromArray(axes[2].v[0]), PointFromArray(axes[2].v[1]), pos, lineDir[2]);
  // Back over the duct record read above, in place: cannot fail.
  (void)WriteDuct(node, d);
}

// Moves the route's end at the node by the vector; 1 when the route would
// turn inside out.
// 1 when moving the route's end at the node by `move` would carry it past the
// far end (the route turned inside out), else 0. With `apply` the allowed move
// is written.
int ShiftRouteEnd(Index* route, const Index* node, const Point3d& move, bool apply = true) {
  const int n = JunctionLineIndex(route, 0);
  Point3d a, b;
  if (n == 0 || !ReadPlinePoints(route, n, &a, &b)) return 0;
  const bool first = FirstEndAtNode(route, IdOf(node));
  const Point3d oldEnd = first ? a : b, farEnd = first ? b : a;
  const Point3d newEnd = DuctJunctionsAdd(oldEnd, move);
  // Old end, far end and new end on one line with the far end between.
  const Point3d toOld = DuctJunctionsSub(oldEnd, farEnd), toNew = DuctJunctionsSub(newEnd, farEnd);
  // With the far end at 0 and the old end at 100, a move of -150 gives -50 on the other side, an
  // angle of 180 degrees, and is refused. A move of -60 gives 40 and passes. Ends within the
  // tolerance of the far end are not tested, since their direction means little.
  if (DuctJunctionsLen(toNew) > kPointTolerance && DuctJunctionsLen(toOld) > kPointTolerance &&
      AngleDeg(toOld, toNew) > 179.9)
    return 1;
  if (!apply) return 0;
  if (first) {
    a = newEnd;
  } else {
    b = newEnd;
  }
  int st = WritePlinePoints(route, n, a, b);
  if (st != 0) return st;
  // The support figure of a pipe follows with the solid builders' pass.
  return RecentreRouteLines(route);
}

// Midpoint distance of two segments measured to the foot on the first line,
// classified against their half-lengths.
bool CompareSideLines(const Index* a, const Index* b, int n, int* result) {
  Point3d a0, a1, b0, b1;
  if (!ReadPlinePoints(a, n, &a0, &a1) || !ReadPlinePoints(b, n, &b0, &b1)) return false;
  Point3d ma, mb;
  MidPoint(a0, a1, &ma);
  MidPoint(b0, b1, &mb);
  // Only the displacement along the first line counts. A sideways gap between the two lines drops
  // out with the projection.
  const Point3d foot = FootOnLine(mb, a0, a1);
  *result = ClassifySegmentOverlap(GetDistance3D(ma, foot), GetDistance3D(a0, a1) / 2.0, GetDistance3D(b0, b1) / 2.0);
  return true;
}

// The reach of a node along route X from X's end at the node.
double GetFittingReach(const Index* node, const Index* x, Index* routes, bool* rectangular) {
  Point3d c0, c1;
  double reach = 0.0;
  if (!ReadPlinePoints(x, kLineCentre, &c0, &c1)) return 0.0;
  const bool first = FirstEndAtNode(x, IdOf(node));
  const Point3d end = first ? c0 : c1, far = first ? c1 : c0;
  Point3d dir;
  if (!Unit(DuctJunctionsSub(far, end), &dir)) return 0.0;
  JktypeRecord jk{};
  if (GetSubrecord(x, kKindJktype, 1, &jk) == 0 && IsKanzai_Duct_Kaku(jk.dat[jktype_field::kMaterial]))
    *rectangular = true;
  // Projects a point onto the direction of X, measured from its end at the node, and keeps the
  // largest distance. Points behind the end or within the tolerance add nothing.
  auto consider = [&](const Point3d& p) {
    const Point3d v = DuctJunctionsSub(p, end);
    const double t = DuctJunctionsDot(v, dir);
    if (t > kPointTolerance && AngleDeg(DuctJunctionsScale(dir, t), dir) < 0.1 && t > reach) reach = t;
  };
  for (Index* r : OtherRoutesAt(node, x, routes)) {
    if (GetSubrecord(r, kKindJktype, 1, &jk) == 0 && IsKanzai_Duct_Kaku(jk.dat[jktype_field::kMaterial]))
      *rectangular = true;
    for (int n = 3; n <= 4; ++n) {
      Point3d s0, s1, mid;
      if (!ReadPlinePoints(r, n, &s0, &s1)) continue;
      MidPoint(s0, s1, &mid);
      const Point3d shift = DuctJunctionsSub(end, mid);
      consider(DuctJunctionsAdd(s0, shift));
      consider(DuctJunctionsAdd(s1, shift));
    }
  }
  const int axes = AxisLineCount(node);
  // The flag is only raised in this function and not cleared, so the caller has to start it at
  // false.
  if (axes > 0) *rectangular = true;
  for (int j = 1; j <= axes; ++j) {
    Point3d a0, a1;
    if (!ReadAxis(node, j, &a0, &a1)) continue;
    consider(a0);
    consider(a1);
  }
  return reach;
}

// 0, 1 (give up) or 2 from the geometry of the routes at both nodes.
int CheckMergeGeometry(const Index* x, const Index* n0, const Index* n1, Index* routes) {
  auto dir = [](const Index* r, Point3d* u) {
    Point3d a, b;
    if (!ReadPlinePoints(r, kLineCentre, &a, &b)) return false;
    return Unit(DuctJunctionsSub(b, a), u);
  };
  Point3d xd;
  if (!dir(x, &xd)) return 0;
  const std::vector<Index*> r0 = OtherRoutesAt(n0, x, routes), r1 = OtherRoutesAt(n1, x, routes);
  const bool twoEach = HasTwoConnections(n0) && HasTwoConnections(n1);
  for (Index* r : r0) {
    Point3d rd;
    if (!dir(r, &rd)) continue;
    // This covers two nodes with two connections each, where X links one further route on either
    // side and the route at n0 turns away from X. Parallel outer routes give 2. Otherwise both
    // must stand square to X, or the answer is 1.
    if (twoEach && !r1.empty() && !ParallelOrAnti(rd, xd)) {
      Point3d qd;
      if (dir(r1[0], &qd)) {
        if (ParallelOrAnti(rd, qd)) return 2;
        if (std::fabs(AngleDeg(rd, xd) - 90.0) > kIntersectTolerance ||
            std::fabs(AngleDeg(qd, xd) - 90.0) > kIntersectTolerance)
          return 1;
      }
    }
    // For the remaining layouts, a pair of parallel routes across X means the nodes must stay
    // apart. A straight run through X ends here, since both outer routes share its direction.
    for (Index* q : r1) {
      Point3d qd;
      if (dir(q, &qd) && ParallelOrAnti(rd, qd)) return 1;
    }
  }
  return 0;
}

// Relies on new entries being linked in front of the saved head: what stands before `stop` was
// added since and is freed, while the caller's own routes stay.
void FreeAddedRoutes(Index** routes, Index* stop) {
  while (*routes != nullptr && *routes != stop) {
    Index* e = *routes;
    UnlinkEntity(routes, e);
    FreeEntity(e);
  }
}

int DuctTypeOf(const Index* node, bool* has) {
  DuctRecord d{};
  *has = GetSubrecord(node, kKindDuct, 1, &d) == 0;
  return *has ? d.type : 0;
}

}  // namespace

// Takes the distance between two midpoints and the two half-lengths: 0 means apart, -1 one inside
// the other, 1 a deep overlap and 2 a shallow one. For half-lengths 100 and 50, a distance of 160
// gives 0, 40 gives -1, 70 gives 1 and 120 gives 2. Segments that just touch at 150 still give 2
// because of the tolerance. Containment has to be tested before the depth, as its distances would
// also pass for 1.
int ClassifySegmentOverlap(double d, double u0, double u1) {
  if (d >= u0 + u1 + kPointTolerance) return 0;
  if (d <= std::fabs(u0 - u1) + kPointTolerance) return -1;
  if (d < (u0 + u1) / 2.0 + kPointTolerance) return 1;
  return 2;
}

// Makes the working line the master: the centre line becomes a copy of it, and the side lines are
// translated to its midpoint, keeping their length and direction. Call it after any change to the
// working line. A route without one is left alone and counts as success.
int RecentreRouteLines(Index* route) {
  Point3d w0, w1;
  if (!ReadPlinePoints(route, kLineWorking, &w0, &w1)) return 0;
  int st = WritePlinePoints(route, kLineCentre, w0, w1);
  if (st != 0) return st;
  Point3d mid;
  MidPoint(w0, w1, &mid);
  for (int n = 3; n <= 4; ++n) {
    Point3d s0, s1, sm;
    if (!ReadPlinePoints(route, n, &s0, &s1)) continue;
    MidPoint(s0, s1, &sm);
    const Point3d shift = DuctJunctionsSub(mid, sm);
    st = WritePlinePoints(route, n, DuctJunctionsAdd(s0, shift), DuctJunctionsAdd(s1, shift));
    if (st != 0) return st;
  }
  return 0;
}

int ResolveDuctJunction(Index* node, Index** routes, int flags) {
  if (node == nullptr || routes == nullptr) return 0;
  if ((flags & kJunctionHalfLengthShift) != 0) HalfLengthMarkAndMove(node, routes);
  // The half-length shift has to come first, because the intersection works on the line it moves.
  // When no junction point is found, the node's point and axes keep their state and the call still
  // returns 0.
  if (IntersectJunctionRoutes(node, routes, flags) != 0) return 0;
  Index* route = NodeRouteInChain(node, *routes);
  if (route == nullptr) return 0;
  SnapNodeToRoute(node, route);
  UpdateFittingAxes(node, route);
  return 0;
}

int AdjustBoxCoilJunction(Index* node, Index** routes) {
  DuctRecord d{};
  // Existing axis lines end the call, so axes are built once and a later call does not rebuild
  // them from the record.
  if (node == nullptr || GetSubrecord(node, kKindDuct, 1, &d) != 0 || AxisLineCount(node) > 0) return 0;
  const bool box = IsDuctBuzaiType_Kind_Box(d.type);
  const bool coil = IsCoilKind(d.type);
  if (!box && !coil) return 0;
  EntityId id = MainRouteId(node);
  if (id == 0) {
    std::vector<EntityId> e = BranchRouteIds(node);
    if (!e.empty()) id = e[0];
  }
  Index* route = FindOrFetch(routes, id, kDuctJunctionsRouteClass);
  double* r = d.para;  // real k is r[k - 1]
  if (box) {
    // `d` is a local copy that is not written back; the swaps only put sizes and offsets in the
    // order of the working line and the two side lines. Sizes 300, 500, 200 with offsets 10, 20,
    // 30 become 500, 300, 200 with 20, 10, 30.
    std::swap(r[0], r[1]);
    std::swap(r[3], r[4]);
  } else {
    std::swap(r[0], r[1]);
    // A coil has only two offsets, both across the route, so they move up one slot and the offset
    // along the working line becomes 0. The copies must run from the top down, or real 4 would
    // overwrite real 5 before it is used.
    r[5] = r[4];
    r[4] = r[3];
    r[3] = 0.0;
  }
  Point3d a[3], b[3], dir[3], pos;
  for (int k = 0; k < 3; ++k) {
    if (!ReadPlinePoints(route, kLineWorking + k, &a[k], &b[k]) || !Unit(DuctJunctionsSub(a[k], b[k]), &dir[k]))
      return 1;
  }
  if (!NodePosition(node, &pos)) return 1;
  Point3d centre = pos;
  // A box is centred from the node's foot on the working line, so a node point beside the route
  // does not push the box off it. A coil starts from the node's point itself.
  if (box) centre = GetDistance3D(a[0], b[0]) > 0.0 ? FootOnLine(pos, a[0], b[0]) : a[0];
  for (int k = 0; k < 3; ++k) centre = DuctJunctionsAdd(centre, DuctJunctionsScale(dir[k], r[3 + k]));
  int st = DeleteSubrecordsOfKind(node, kKindLoc2);
  for (int k = 0; k < 3 && st == 0; ++k) {
    Loc2Record l{};
    // Each axis extends half its size to either side of the centre, so a size of 500 gives ends
    // 250 away. The first point lies towards the first end of the route line.
    PointToArray(DuctJunctionsAdd(centre, DuctJunctionsScale(dir[k], r[k] / 2.0)), l.v[0]);
    PointToArray(DuctJunctionsSub(centre, DuctJunctionsScale(dir[k], r[k] / 2.0)), l.v[1]);
    st = AddSubrecords(node, kKindLoc2, {&l});
  }
  // A partly written set of axes is removed again, since even one remaining axis would make the
  // next call take the node as finished.
  if (st != 0) DeleteSubrecordsOfKind(node, kKindLoc2);
  return st;
}

int ShiftFittingAlongRoutes(double distance, Index* node, Index* routeA, Index* routeB, Index* extra) {
  if (node == nullptr || (routeA == nullptr && routeB == nullptr)) return 0;
  const EntityId nodeId = IdOf(node);
  Point3d u;
  {
    Index* ref = routeB != nullptr ? routeB : routeA;
    const int n = JunctionLineIndex(ref, 0);
    Point3d a, b;
    if (n == 0 || !ReadPlinePoints(ref, n, &a, &b)) return 0;
    const bool first = FirstEndAtNode(ref, nodeId);
    const Point3d atNode = first ? a : b, far = first ? b : a;
    // B: from its far end to its end at the node; A: the other way.
    if (!Unit(routeB != nullptr ? DuctJunctionsSub(atNode, far) : DuctJunctionsSub(far, atNode), &u)) return 0;
  }
  const Point3d move = DuctJunctionsScale(u, distance);
  // Both routes are checked before either is written, so a refused move of
  // one leaves the other where it was.
  for (Index* route : {routeB, routeA}) {
    if (route == nullptr) continue;
    if (const int st = ShiftRouteEnd(route, node, move, false); st != 0) return st;
  }
  for (Index* route : {routeB, routeA}) {
    if (route == nullptr) continue;
    if (const int st = ShiftRouteEnd(route, node, move); st != 0) return st;
  }
  // The node and the extra entities follow only after both routes have been written, so a refused
  // move leaves them in place.
  AddOffsetToEntity(node, 1, &move);
  for (Index* e = extra; e != nullptr; e = e->next) AddOffsetToEntity(e, 1, &move);
  return 0;
}

int ShiftHalfLengthFitting(Index* node, Index** routes) {
  DuctRecord d{};
  if (node == nullptr || GetSubrecord(node, kKindDuct, 1, &d) != 0) return 0;
  if (!IsHalfLengthKind(d.type) || d.para[8] != 0.0 || IsSingleLine(node)) return 0;
  std::vector<EntityId> e = BranchRouteIds(node);
  Index* a = nullptr;
  Index* b = nullptr;
  const EntityId m = MainRouteId(node);
  // The main route takes the part of B and the first branch route that of A; without a main route
  // the first two branch routes do. This fixes the direction in which a positive shift runs.
  if (m != 0) {
    b = FindOrFetch(routes, m, kDuctJunctionsRouteClass);
    if (!e.empty()) a = FindOrFetch(routes, e[0], kDuctJunctionsRouteClass);
  } else if (e.size() >= 2) {
    b = FindOrFetch(routes, e[0], kDuctJunctionsRouteClass);
    a = FindOrFetch(routes, e[1], kDuctJunctionsRouteClass);
  }
  // The shift is marked done only once it is made: a refused or failed shift
  // leaves the fitting to be shifted again.
  if (a != nullptr || b != nullptr) {
    const int st = ShiftFittingAlongRoutes(d.para[0] / 2.0, node, a, b, nullptr);
    // Status 1 means the shift would turn a route inside out. That is not an error for the caller,
    // and the early return leaves value 9 unset.
    if (st != 0) return st == 1 ? 0 : st;
  }
  d.para[8] = 1.0;
  return WriteDuct(node, d);
}

int MoveNodeWithRoutes(const Point3d& offset, Index* node, const Index* excluded, Index** routes) {
  if (node == nullptr) return 0;
  AddOffsetToEntity(node, 1, &offset);
  std::vector<EntityId> ids = BranchRouteIds(node);
  const EntityId m = MainRouteId(node);
  if (m != 0) ids.insert(ids.begin(), m);
  for (EntityId id : ids) {
    // `excluded` is searched as a chain, so several routes can be held back at once. Their ends
    // stay put while the node and the other routes move.
    if (FindEntityInChain(const_cast<Index*>(excluded), id) != nullptr) continue;
    Index* route = FindOrFetch(routes, id, kDuctJunctionsRouteClass);
    Point3d a, b;
    if (route == nullptr || !ReadPlinePoints(route, kLineCentre, &a, &b)) continue;
    if (FirstEndAtNode(route, IdOf(node))) {
      a = DuctJunctionsAdd(a, offset);
    } else {
      b = DuctJunctionsAdd(b, offset);
    }
    // Only the centre line is moved here; working and side lines are not touched.
    const int st = WritePlinePoints(route, kLineCentre, a, b);
    if (st != 0) return st;
  }
  return 0;
}

int ResolveHopperSCurve(Index* node, Index** routes, int mode) {
  // The branch settings settle the duct type first; a junction they cannot
  // classify is judged by its record as it stands.
  if (node != nullptr && routes != nullptr) (void)SelectBranchDuctType(0, node, *routes);
  DuctRecord d{};
  if (node == nullptr || GetSubrecord(node, kKindDuct, 1, &d) != 0) return 0;
  const int kind = GetDuctType_Kind(d.type);
  if (kind != kKindHopper && kind != kKindSDuct) return 0;
  bool shiftAllowed = d.para[8] != 0.0 && !IsSingleLine(node);
  std::vector<EntityId> e = BranchRouteIds(node);
  const EntityId m = MainRouteId(node);
  EntityId idA = 0, idB = 0;  // A: branch route, B: main route
  if (m != 0 && !e.empty()) {
    idB = m;
    idA = e[0];
  } else if (m == 0 && e.size() >= 2) {
    idB = e[0];
    idA = e[1];
  } else {
    return 0;
  }
  // Membership has to be checked before the lookups below, which add missing routes to the chain.
  // If either route had to come from the store, the type may still change but the fitting is not
  // shifted.
  const bool aInChain = FindEntityInChain(*routes, idA) != nullptr;
  const bool bInChain = FindEntityInChain(*routes, idB) != nullptr;
  Index* a = FindOrFetch(routes, idA, kDuctJunctionsRouteClass);
  Index* b = FindOrFetch(routes, idB, kDuctJunctionsRouteClass);
  if (a == nullptr || b == nullptr) return 0;
  if (!aInChain || !bInChain) shiftAllowed = false;
  // In mode 1, t is the largest absolute class of the two side-line pairs, so classes -1 and 2
  // give 2 and turn a hopper into an S-duct. In other modes t stays 1 only while no pair leaves
  // containment, so only the change from S-duct to hopper can occur.
  int t = mode == 1 ? 0 : 1;
  for (int n = 3; n <= 4; ++n) {
    int c = 0;
    if (!CompareSideLines(b, a, n, &c)) continue;
    if (mode == 1) {
      if (std::abs(c) > t) t = std::abs(c);
    } else if (c == 0 || c == 1 || c == 2) {
      t = 0;
    }
  }
  const double oldLength = d.para[0];
  const int joint = GetDuctType_JointType(d.type) != 0 ? GetDuctType_JointType(d.type) : 2;
  if (kind == kKindHopper && t == 2) {
    d.type = MakeDuctType(joint, kKindSDuct, 0);
    double v = 0.0;
    // A nonzero result means the setting was read. Otherwise the fitting keeps its present length
    // or radius.
    if (GetIniDouble("ScurveL", v) != 0) d.para[0] = v;
    if (GetIniDouble("ScurveR", v) != 0) d.para[1] = v;
  } else if (kind == kKindSDuct && t == 1) {
    d.type = MakeDuctType(joint, kKindHopper, 0);
    double v = 0.0;
    if (GetIniDouble("HopperL", v) != 0) d.para[0] = v;
    d.para[1] = 0.0;
  } else {
    return 0;
  }
  int st = WriteDuct(node, d);
  if (st != 0 || !shiftAllowed) return st;
  // Half the change in length keeps the end facing B in place when the point is the fitting's
  // middle: growing from 300 to 500 moves it 100 away from B. A refused shift does not undo the
  // new type.
  st = ShiftFittingAlongRoutes((d.para[0] - oldLength) / 2.0, node, a, b, nullptr);
  return st == 1 ? 0 : st;
}

int MergeJoinedNodes(Index** routes, Index** nodes, Index** removals, int flags) {
  if (routes == nullptr || nodes == nullptr || removals == nullptr) return 0;
  // This value outlives one pass of the loop: it carries the length added to one route into the
  // reach test of the routes after it.
  double extension = 0.0;
  // Merging unlinks and frees routes and may link others in front, so the walk goes over a list of
  // ids taken beforehand and looks each one up again. Routes added on the way are not visited.
  std::vector<EntityId> order;
  for (Index* x = *routes; x != nullptr; x = x->next) order.push_back(IdOf(x));
  for (EntityId xid : order) {
    Index* x = FindEntityInChain(*routes, xid);
    if (x == nullptr) continue;
    BidxRecord bidx{};
    int st = GetSubrecord(x, kKindBidx, 1, &bidx);
    if (st != 0) return st;
    // The two nodes: from the node chain, else copies from the store.
    Index* fetched[2] = {nullptr, nullptr};
    Index* n[2] = {nullptr, nullptr};
    for (int k = 0; k < 2; ++k) {
      n[k] = FindEntityInChain(*nodes, bidx.ino[2 + k]);
      if (n[k] == nullptr) {
        st = GetEntityOfKind(bidx.ino[2 + k], kNodeClass, &fetched[k]);
        if (st != 0 || fetched[k] == nullptr) {
          FreeEntity(fetched[0]);
          return st != 0 ? st : 1;
        }
        n[k] = fetched[k];
      }
    }
    // Fetched nodes belong to no chain yet, so each path that gives up on the merge must free
    // them. After a merge they belong to the node chain and the slots are cleared.
    auto dropFetched = [&]() {
      for (Index*& f : fetched) {
        FreeEntity(f);
        f = nullptr;
      }
    };
    Point3d l0, l1;
    // A route that has just a centre line can merge only by having vanished; the geometry and
    // reach tests need a working line.
    bool centreOnly = false;
    if (!ReadPlinePoints(x, kLineWorking, &l0, &l1)) {
      if (!ReadPlinePoints(x, kLineCentre, &l0, &l1)) {
        dropFetched();
        continue;
      }
      centreOnly = true;
    }
    const double length = GetDistance3D(l0, l1);
    Index* before = *routes;
    bool merge = false;
    if (length < kPointTolerance) {
      CollectRouteNeighbours(n[0], routes);
      CollectRouteNeighbours(n[1], routes);
      merge = true;
    } else if (!centreOnly) {
      bool has0 = false, has1 = false;
      const int t0 = DuctTypeOf(n[0], &has0), t1 = DuctTypeOf(n[1], &has1);
      // A node joined to nothing but X, with no fixed part on it, is an open end. The route is
      // kept whatever its length, and no neighbours are collected for it.
      if ((HasOneConnection(n[0]) && !IsFixedPartKind(t0)) || (HasOneConnection(n[1]) && !IsFixedPartKind(t1))) {
        dropFetched();
        continue;
      }
      CollectRouteNeighbours(n[0], routes);
      CollectRouteNeighbours(n[1], routes);
      const int check = CheckMergeGeometry(x, n[0], n[1], *routes);
      bool reachTest = false;
      if (check == 1) {
        merge = false;
      } else if (check == 2 && (flags & kJunctionNoElbowShortcut) == 0) {
        const int k0 = GetDuctType_Kind(t0), k1 = GetDuctType_Kind(t1);
        // Between parallel outer routes, a beam wrap, hopper or S-duct facing a node without a
        // duct record absorbs the route at once. Two elbows stay separate, and other pairs are
        // decided by their reach.
        if ((has0 && IsBeamWrapKind(t0) && !has1) || (has1 && IsBeamWrapKind(t1) && !has0) ||
            (has0 && (k0 == kKindHopper || k0 == kKindSDuct) && !has1) ||
            (has1 && (k1 == kKindHopper || k1 == kKindSDuct) && !has0)) {
          merge = true;
        } else if (has0 && has1 && IsElbowKind(t0) && IsElbowKind(t1)) {
          merge = false;
        } else {
          reachTest = true;
        }
      } else {
        reachTest = true;
      }
      if (reachTest) {
        bool rect0 = false, rect1 = false;
        const double u0 = GetFittingReach(n[0], x, *routes, &rect0);
        double u1 = GetFittingReach(n[1], x, *routes, &rect1);
        if (rect0 || rect1) {
          // A node with a reach of its own ends the carried extension. One without takes the
          // extension as its reach, and the same amount is taken off the route's length below.
          if (u1 > 0.0) {
            extension = 0.0;
          } else {
            u1 += extension;
          }
          // For a length of 300 with reaches 200 and 150 the class is 2, because 300 lies below
          // their sum of 350, and the nodes merge. At 360 the class is 0 and the route stays.
          const int cls = ClassifySegmentOverlap(length - extension, u0, u1);
          // With a reach only at the second node, X is lengthened instead of merged. At length 100
          // and u1 150 the class is -1, so the first end moves out by 150 and the 150 is
          // remembered for later routes.
          if (cls != 0 && u0 < kPointTolerance && u1 > 0.0) {
            Point3d u;
            if (Unit(DuctJunctionsSub(l0, l1), &u)) {
              if (const int st = WritePlinePoints(x, kLineWorking, DuctJunctionsAdd(l0, DuctJunctionsScale(u, u1)), l1);
                  st != 0)
                return st;
              extension = u1;
            }
          } else if (cls != 0) {
            merge = true;
          }
        }
      }
    }
    if (!merge) {
      // The neighbours were collected only for the test, so the chain returns to the head saved
      // before it.
      FreeAddedRoutes(routes, before);
      dropFetched();
      continue;
    }
    // Merge: the fetched nodes join the node chain.
    for (Index*& f : fetched) {
      if (f != nullptr) LinkEntityChain(nodes, f);
      f = nullptr;
    }
    // Both links to X must go before the nodes are joined, or the survivor would keep a connection
    // to a route that is about to leave the chain.
    st = RemoveConnectionTo(n[0], xid);
    if (st == 0) st = RemoveConnectionTo(n[1], xid);
    if (st != 0) return st;
    bool has0 = false, has1 = false;
    const int t0 = DuctTypeOf(n[0], &has0), t1 = DuctTypeOf(n[1], &has1);
    const EntityId id0 = IdOf(n[0]), id1 = IdOf(n[1]);
    int survivorIndex = 0;
    if (has0 && has1) {
      // A fixed part outlives a fitting that is not fixed, and between equals the lower id number
      // stays. A node with a duct record beats one without. For two plain nodes numbered 12 and 7,
      // the second survives.
      const bool f0 = IsFixedPartKind(t0), f1 = IsFixedPartKind(t1);
      if (f0 != f1) {
        survivorIndex = f0 ? 0 : 1;
      } else {
        survivorIndex = GetIdNumber(id0) <= GetIdNumber(id1) ? 0 : 1;
      }
    } else if (has0) {
      survivorIndex = 0;
    } else if (has1 || GetIdNumber(id0) >= GetIdNumber(id1)) {
      survivorIndex = 1;
    }
    Index* survivor = n[survivorIndex];
    Index* removed = n[1 - survivorIndex];
    st = RelinkConnection(removed, survivor, *routes);
    if (st != 0) return st;
    if ((flags & kJunctionCopyNamesLinks) != 0) {
      const int names = CountSubrecords(removed, kKindString);
      for (int i = 1; i <= names; ++i) {
        char* text = nullptr;
        if (GetSubrecord(removed, kKindString, i, &text) == 0 && text != nullptr) {
          st = AddSubrecords(survivor, kKindString, {text});
          // The text read from the record belongs to this loop, so it is freed before the status
          // check can leave the function.
          DbFree(text);
          if (st != 0) return st;
        }
      }
      const int links = CountSubrecords(removed, kKindIno);
      for (int i = 1; i <= links; ++i) {
        uint64_t link = 0;
        if (GetSubrecord(removed, kKindIno, i, &link) != 0) continue;
        st = AddSubrecords(survivor, kKindIno, {&link});
        if (st != 0) return st;
      }
    }
    // The survivor takes the removed node's system number.
    int systemNo = 0;
    // Only a number out of range is refused (a damaged node); the survivor
    // then keeps its own.
    if (GetSystemNo(removed, &systemNo) == 0 && systemNo > 0)
      (void)SetSystemNoField(survivor, static_cast<uint32_t>(systemNo), nullptr);
    // X leaves the route chain.
    UnlinkEntity(routes, x);
    // A route known to the store goes to the removals chain together with its run entities, for
    // the caller to handle. One that exists only in memory is freed here, so `x` must not be used
    // afterwards.
    if (InStore(xid)) {
      CollectRunEntities(x, removals);
      LinkEntityChain(removals, x);
    } else {
      FreeEntity(x);
    }
    UnlinkEntity(nodes, removed);
    CollectRunEntities(removed, removals);
    if (InStore(IdOf(removed))) {
      LinkEntityChain(removals, removed);
    } else {
      FreeEntity(removed);
    }
    // The survivor now joins the routes of both nodes, so their meeting point and its axes are
    // worked out anew. The hopper and S-duct choice follows because it compares the side lines
    // that this step recentres.
    ResolveDuctJunction(survivor, routes, flags);
    st = ResolveHopperSCurve(survivor, routes, (flags & kJunctionNoElbowShortcut) != 0 ? 1 : 0);
    if (st != 0) return st;
  }
  return 0;
}

int OffsetEntityPoint(Index* entity, const Point3d& v) {
  PPoint p{};
  if (entity == nullptr || GetSubrecord(entity, kKindPpoint, 1, &p) != 0) return 1;
  // The attribute is set before the copy is taken, so both points carry it.
  p.atr = 255;
  int st = ReplaceSubrecord(entity, kKindPpoint, 1, &p);
  if (st != 0) return st;
  PPoint q = p;
  q.p[0] += v.x;
  q.p[1] += v.y;
  q.p[2] += v.z;
  // The second point is always the first plus the vector, so repeating the call with the same
  // vector gives the same result instead of adding up. The first point keeps its coordinates.
  if (CountSubrecords(entity, kKindPpoint) >= 2) return ReplaceSubrecord(entity, kKindPpoint, 2, &q);
  return AddSubrecords(entity, kKindPpoint, {&q});
}

void SetJointSubKinds(Index* chain) {
  for (Index* e = chain; e != nullptr; e = e->next) {
    // Entities without a joint record keep the sub-kind they have.
    if (CountSubrecords(e, kKindJoint) > 0) SetEntitySubKind(6, e);
  }
}
