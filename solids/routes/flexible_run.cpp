/*
 * Builds a flexible run, a chain of routes of one material joined at fittings, as one tube with
 * centre lines, or as lines and arcs per view when the single-line code is not 0. BuildFlexibleRun
 * starts at the route FindFlexRunStart accepts and follows the joints with NextFlexRoute, working
 * on copies so that a route can be turned round without touching the original. GetFlexRouteEnd
 * then gives a waypoint per copy, and WalkWaypoints lays straight parts and bends along them into
 * a TubeWork, which owns all geometry until it is handed over. The copies must be in route order
 * before the waypoints are taken, because a corner is found from a copy and its `next`.
 */
#include "solids/routes/flexible_run.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "geometry/point_ops.h"
#include "geometry/segments.h"
#include "geometry/space3d.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/connection_lookups.h"
#include "parts/entity_helpers.h"
#include "parts/field_accessors.h"
#include "parts/geometry_helpers.h"
#include "parts/part_frames.h"
#include "parts/part_primitives.h"
#include "parts/table_files.h"
#include "solids/common/builder_helpers.h"
#include "solids/common/finish_chain.h"
#include "solids/common/solid_primitives.h"
#include "solids/routes/pipe_run.h"
#include "solids/routes/single_line_run.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

using namespace pointops;

// Gaps up to this length get no tube part and no connector. BlankInnerFaces compares with the same
// value, so a tube that stops this close to the run end still keeps its end face.
constexpr double kTol = 0.1;
constexpr double kDegree = 3.141592654 / 180.0;
constexpr int32_t kPortSubType517 = 517;
// One of these bits in the material class is enough for BuildFlexibleRun to accept the route.
constexpr int kFlexibleClassBits = 0x6004;

Point3d FromArray(const double v[3]) { return Point3d{v[0], v[1], v[2]}; }
Point3d Unit(const Point3d& v) {
  Point3d out{0.0, 0.0, 0.0};
  NormalizeVector(v, &out);
  return out;
}

// The status is not looked at: the fallback is put in first and stands when the look-up leaves the
// value alone.
double DefineOr(const char* name, double fallback) {
  double value = fallback;
  GetDefineSymbol(name, &value);
  return value;
}

// The route line: the axis line (pline #2), else the centre line. Its first
// point lies at `bidx` entry 2, where the route ends in the run.
bool RouteLine(const Index* route, Point3d* first, Point3d* second) {
  PLine line{};
  if (GetSubrecord(route, kKindPline, 2, &line) != 0 && GetSubrecord(route, kKindPline, 1, &line) != 0) return false;
  *first = FromArray(line.s);
  *second = FromArray(line.e);
  return true;
}

// Gives -1 for a route without a `jktype`, so callers can compare materials without handling a
// status.
int32_t MaterialOf(const Index* route) {
  JktypeRecord jk{};
  if (GetSubrecord(route, kKindJktype, 1, &jk) != 0) return -1;
  return jk.dat[jktype_field::kMaterial];
}

bool IsBox(const Index* fitting) {
  return CountSubrecords(fitting, kKindDuct) > 0 && IsDuctBuzaiType_Kind_Box(GetSubrec34Value(fitting, 1));
}

// A route without `bidx` gives 0, which FindFitting and FindRoute turn into null, so callers need
// one null test for both cases. Entry 2 is the fitting where the route ends in the run, entry 3
// the one where it begins.
uint64_t BidxEntry(const Index* route, int n) {
  BidxRecord bidx{};
  if (GetSubrecord(route, kKindBidx, 1, &bidx) != 0) return 0;
  return bidx.ino[n];
}

// The route handed in may stand anywhere in its chain. Searches go forward from the pointer they
// get, so they need the head to see the routes in front of it too.
Index* ChainHead(Index* entity) {
  while (entity != nullptr && entity->prev != nullptr) entity = entity->prev;
  return entity;
}

// A route of the route chain, or else of the drawing; *inChain tells which.
Index* FindRoute(Index* routes, uint64_t id, bool* inChain) {
  *inChain = false;
  if (id == 0) return nullptr;
  Index* found = routes != nullptr ? FindEntityInChain(routes, id) : nullptr;
  if (found != nullptr) {
    *inChain = true;
    return found;
  }
  if (FindEntityByNumber(id, &found) != 0) return nullptr;
  return found;
}

// With storeToo false a fitting that is not in the chain counts as missing. The run start and the
// run end are looked up that way and fail the build, while joints and the fittings for connectors
// and end marks may also come from the drawing.
Index* FindFitting(Index* fittings, uint64_t id, bool storeToo) {
  if (id == 0) return nullptr;
  Index* found = fittings != nullptr ? FindEntityInChain(fittings, id) : nullptr;
  if (found == nullptr && storeToo && FindEntityByNumber(id, &found) != 0) found = nullptr;
  return found;
}

// Turns a copy round: `bidx` entries 2 and 3 exchanged, centre line and
// axis line reversed.
int ReverseCopy(Index* copy) {
  BidxRecord bidx{};
  int status = GetSubrecord(copy, kKindBidx, 1, &bidx);
  if (status != 0) return status;
  std::swap(bidx.ino[2], bidx.ino[3]);
  status = ReplaceSubrecord(copy, kKindBidx, 1, &bidx);
  // Both lines turn together with the `bidx` entries, otherwise RouteLine's first point would no
  // longer lie at entry 2. A line the route does not have is skipped.
  for (int n = 1; n <= 2 && status == 0; ++n) {
    PLine line{};
    if (GetSubrecord(copy, kKindPline, n, &line) != 0) continue;
    for (int k = 0; k < 3; ++k) std::swap(line.s[k], line.e[k]);
    status = ReplaceSubrecord(copy, kKindPline, n, &line);
  }
  return status;
}

// The port line of the fitting for the route: the entity of its first
// non-zero port entity id (`firstOnly`: of the view-0 id only).
Index* PortLineOf(const Index* fitting, const Index* route, Index* solids, bool firstOnly) {
  // The first non-zero id decides: when its port line cannot be found the result is null, and the
  // ids of later views are not tried.
  uint64_t ids[kFigureViewCount];
  FindPortEntityIds(fitting, route, ids);
  for (int view = 0; view < kFigureViewCount; ++view) {
    if (ids[view] != 0) return FindPortLine(solids, ids[view]);
    if (firstOnly) break;
  }
  return nullptr;
}

// Materials 6 and 8 get an all-zero hatch record, and 74 reads its own pair of define symbols. The
// casts drop fractions, so an FLXpit of 1.5 gives 1.
HatchRecord TubeHatch(int32_t material) {
  if (material == 6 || material == 8) return HatchRecord{0, 0, 0};
  if (material == 74)
    return HatchRecord{2, static_cast<int32_t>(DefineOr("FLXpipeang", 45.0)),
                       static_cast<int32_t>(DefineOr("FLXpipepit", 1.0))};
  return HatchRecord{2, static_cast<int32_t>(DefineOr("FLXang", 45.0)), static_cast<int32_t>(DefineOr("FLXpit", 1.0))};
}

// What the walk of the waypoints builds: the tube's cylinders and the
// centre lines and arcs.
struct TubeWork {
  Index* tube = nullptr;
  Index* lines = nullptr;
  double radius = 0.0;
  HatchRecord hatch{};
  int32_t style = 0;
  int32_t layer = 1;
  int32_t modeNo = 9;
  // Frees whatever has not been handed over, so BuildFlexibleRun can return at any failing step.
  // Whoever takes `tube` or `lines` must set the member to null, or the chain is freed a second
  // time here.
  ~TubeWork() {
    FreeEntityChain(tube);
    FreeEntityChain(lines);
  }

  // New lines go in front, so the chain holds the newest first. The style is a parameter because
  // connectors are dotdashed whatever `style` says, and the single-line branch later recognises
  // them by that.
  int Line(const Point3d& a, const Point3d& b, int32_t lineStyle) {
    Index* line = nullptr;
    const int status = CreateStyledLineEntity(a, b, layer, lineStyle, 1, modeNo, &line);
    if (status == 0) LinkEntityChain(&lines, line);
    return status;
  }

  // Both ends share one up vector, so the cylinder is not twisted. The centre line is added only
  // after the cylinder succeeded.
  int Straight(const Point3d& a, const Point3d& b) {
    const Point3d r = Unit(Sub(b, a));
    Point3d u;
    MakeUpVector(r, &u);
    const Point3d centre[2] = {a, b};
    const double radii[2] = {radius, radius};
    const Point3d us[2] = {u, u};
    const Point3d vs[2] = {r, r};
    const int status = AddCylinderSolid(centre, radii, radii, us, vs, 1, 0.0, hatch, tube);
    return status != 0 ? status : Line(a, b, style);
  }
};

// The joint bend radius at a waypoint (0 where there is none).
double JointRadius(const Index* joint) {
  // 0 means no limit: the bend at that waypoint then takes all the room its two legs give.
  if (joint == nullptr) return 0.0;
  const double r = GetSubrec11Size(joint);
  return r > 0.0 ? r : 0.0;
}

// An angle that cannot be measured counts as 0, which makes Straightish true, and the corner gets
// no bend.
double TurnDegrees(const Point3d& r, const Point3d& l) {
  double angle = 0.0;
  if (GetAngleBetweenLines(r, Point3d{0, 0, 0}, l, Point3d{0, 0, 0}, &angle) != 0) return 0.0;
  return angle;
}

bool Straightish(double theta) { return theta < 0.1 || theta > 179.9; }

// Lays the tube along the waypoints from the first: straight parts and a
// bend at every corner.
int WalkWaypoints(const std::vector<Point3d>& w, const std::vector<const Index*>& joints, TubeWork* t) {
  // p is the point the tube has reached. It moves only when a bend is laid, so skipped waypoints
  // are bridged by the next straight part.
  Point3d p = w[0];
  const size_t last = w.size() - 1;
  for (size_t i = 1; i < last; ++i) {
    const Point3d c = w[i], m = w[i + 1];
    const double a = GetDistance3D(c, p);
    double b = GetDistance3D(m, c);
    // Coincident points give no direction to turn from, so the waypoint is passed over and p stays
    // where it is.
    if (a <= 0.0 || b <= 0.0) continue;
    const Point3d r = Unit(Sub(c, p));
    const Point3d l = Unit(Sub(m, c));
    const double theta = TurnDegrees(r, l);
    if (Straightish(theta)) continue;  // the straight part simply gets longer
    if (i + 1 < last) {
      // The next corner takes its share of the leg to M.
      b /= 2.0;
      const double theta2 = TurnDegrees(l, Unit(Sub(w[i + 2], m)));
      const double next = JointRadius(joints[i + 1]);
      const double lead = next * std::tan(theta2 / 2.0 * kDegree);
      // b was halved, so 2b is the whole leg and the next corner keeps just the lead its joint
      // radius needs. For a leg of 1000 and a next radius of 100 at a 90 degree turn, the lead is
      // 100, less than 500, and b becomes 900.
      if (next > 0.0 && b > lead) b = 2.0 * b - lead;
    }
    // n is the distance from the corner to both tangent points, so it may not exceed the room on
    // either leg. The radius follows as n / tan(theta / 2): a turn of 60 degrees with n 100 gives
    // a slope of 1.732 and a radius of 173.2. A joint radius of 100 caps that, and n shrinks to
    // 57.7.
    double n = std::min(a, b);
    const double slope = std::tan((90.0 - theta / 2.0) * kDegree);
    double radius = n * slope;
    const double j = JointRadius(joints[i]);
    if (j > 0.0 && radius > j) {
      radius = j;
      n = j / slope;
    }
    const Point3d t1 = Sub(c, Scale(r, n));
    const Point3d t2 = Add(c, Scale(l, n));
    // The normal of the bend plane exists only because nearly parallel legs were skipped above. f
    // and k lie in that plane, at right angles to the tube at t1 and t2.
    const Point3d normal = Unit(Cross(r, l));
    Point3d f = Unit(Cross(r, normal));
    Point3d k = Unit(Cross(l, normal));
    MatchOffsetDirections(t1, t2, radius, &f, &k);

    const Point3d centre[2] = {t1, t2};
    const double radii[2] = {t->radius, t->radius};
    const Point3d us[2] = {f, k};
    const Point3d vs[2] = {r, l};
    int status = AddCylinderSolid(centre, radii, radii, us, vs, 3, 0.0, t->hatch, t->tube);
    Point3d g, startAxis, secondAxis;
    double sweep = 0.0;
    if (status == 0) status = ComputeBendArc(t1, t2, f, k, r, l, &g, &startAxis, &secondAxis, &sweep);
    Index* arc = nullptr;
    if (status == 0)
      status = CreateStyledArcEntity(g, GetDistance3D(t1, g), startAxis, secondAxis, 0.0, sweep, t->layer, t->style, 1,
                                     t->modeNo, &arc);
    if (status != 0) return status;
    LinkEntityChain(&t->lines, arc);
    // The straight part in front of the bend comes after it, since t1 is known only once the bend
    // has its size. When the bend uses up the whole leg, t1 falls on p and there is no straight
    // part.
    if (GetDistance3D(p, t1) > kTol) {
      status = t->Straight(p, t1);
      if (status != 0) return status;
    }
    p = t2;
  }
  if (GetDistance3D(p, w[last]) > kTol) return t->Straight(p, w[last]);
  return 0;
}

// Only the two ends of the whole tube keep their faces.
int BlankInnerFaces(Index* tube, const Point3d& start, const Point3d& end) {
  const int32_t count = CountSubrecords(tube, kKindScircle2);
  // The first circle is compared with the run start only and the second with the run end only, so
  // every cylinder has to be laid in the direction of the run, as WalkWaypoints does.
  for (int32_t n = 1; n <= count; ++n) {
    SCircle2 body{};
    int status = GetSubrecord(tube, kKindScircle2, n, &body);
    if (status != 0) return status;
    if (PointsDiffer3D(FromArray(body.s[0].o), start, kTol) != 0) SetByteFF(&body.s[0].head.atr);
    if (PointsDiffer3D(FromArray(body.s[1].o), end, kTol) != 0) SetByteFF(&body.s[1].head.atr);
    status = ReplaceSubrecord(tube, kKindScircle2, n, &body);
    if (status != 0) return status;
  }
  return 0;
}

int SetChainClassAndMode(Index* chain, int32_t classNo, int32_t modeNo) {
  for (Index* e = chain; e != nullptr; e = e->next) {
    // Class 0 leaves the class of the entities as it is and sets just the mode.
    int status = classNo != 0 ? SetEntityClass(e, classNo) : 0;
    if (status == 0) status = SetEntityMode(e, 1, modeNo);
    if (status != 0) return status;
  }
  return 0;
}

// The drawn copy of the centre lines of a single-line run: flags byte 255
// and the dotdashed style.
int MarkDrawnCopy(Index* chain, int32_t dotdashed) {
  for (Index* e = chain; e != nullptr; e = e->next) {
    PLine line{};
    int status = 0;
    // An entity of the chain holds a line or an arc, so a missing record of either kind is not a
    // failure.
    if (GetSubrecord(e, kKindPline, 1, &line) == 0) {
      line.atr = 255;
      status = ReplaceSubrecord(e, kKindPline, 1, &line);
    }
    PArc arc{};
    if (status == 0 && GetSubrecord(e, kKindParc, 1, &arc) == 0) {
      arc.atr = 255;
      status = ReplaceSubrecord(e, kKindParc, 1, &arc);
    }
    const StyleRecord style{static_cast<uint32_t>(dotdashed)};
    if (status == 0) status = SetSubrecords(e, kKindStyle, {&style});
    if (status != 0) return status;
  }
  return 0;
}

}  // namespace

// Gives the point where the tube starts and a point further inside the start fitting; together
// they are the port axis. Without a port line both are the route's own end, so no direction can be
// taken from them.
int FindFlexRunStart(Index* route, Index* routes, Index* fittings, Index* solids, Point3d* start, Point3d* inner) {
  Index* a = FindFitting(fittings, BidxEntry(route, 3), false);
  if (a == nullptr) return kFlexStartMissing;
  const int32_t material = MaterialOf(route);
  if (!IsBox(a)) {
    const int32_t links = CountSubrecords(a, kKindMkan);
    for (int32_t n = 1; n <= links; ++n) {
      MkanRecord link{};
      if (GetSubrecord(a, kKindMkan, n, &link) != 0) continue;
      // Another route of the same material at the start fitting means the run begins further back.
      // This route then answers kFlexContinuesRoute, and the run is built when the route at its
      // beginning has its turn. A box ends a run, so its links are not examined.
      Index* behind = link.kanidx != 0 && routes != nullptr ? FindEntityInChain(routes, link.kanidx) : nullptr;
      if (behind != nullptr && behind != route && MaterialOf(behind) == material) return kFlexContinuesRoute;
    }
  }
  Index* port = PortLineOf(a, route, solids, false);
  PLine line{};
  if (port != nullptr && GetSubrecord(port, kKindPline, 1, &line) == 0) {
    *start = FromArray(line.e);
    *inner = FromArray(line.s);
    return 0;
  }
  Point3d first, second;
  // The read is repeated only to return the status that made RouteLine fail.
  if (!RouteLine(route, &first, &second)) return GetSubrecord(route, kKindPline, 1, &line);
  *start = *inner = second;
  return 0;
}

// Returns a copy of the route that follows `last` through its end fitting, owned by the caller.
// `last` must head the copies made so far, newest first, because the search for routes already
// taken goes along its `next`. Each non-zero status means that the run ends here.
int NextFlexRoute(Index* last, Index* routes, Index* fittings, Index** next) {
  *next = nullptr;
  Index* joint = FindFitting(fittings, BidxEntry(last, 2), true);
  if (joint == nullptr) return kFlexNotJoint;
  if (IsBox(joint)) return kFlexJointIsBox;
  if (CountSubrecords(joint, kKindEkan) != 1) return kFlexNotJoint;
  EntityId lastId = 0;
  GetEntityId(last, &lastId);
  MkanRecord link{};
  int status = GetSubrecord(joint, kKindEkan, 1, &link);
  if (status != 0) return status;
  bool reversed = false;
  // When the joint's `ekan` names the route we came from, the run goes through the joint
  // backwards. The following route is then the one in `mkan`, and its copy must be turned so that
  // it begins at this joint.
  if (link.kanidx == lastId) {
    status = GetSubrecord(joint, kKindMkan, 1, &link);
    if (status != 0) return status;
    reversed = true;
  }
  // Without this test a closed ring of routes would be followed without end.
  for (const Index* e = last; e != nullptr; e = e->next) {
    EntityId id = 0;
    if (GetEntityId(e, &id) == 0 && id == link.kanidx) return kFlexAlreadyInChain;
  }
  bool inChain = false;
  Index* route = FindRoute(routes, link.kanidx, &inChain);
  if (route == nullptr) return FindEntityByNumber(link.kanidx, &route);
  if (MaterialOf(route) != MaterialOf(last)) return kFlexOtherMaterial;
  Index* copy = CloneEntity(route);
  if (copy == nullptr) return kFlexCopyFailed;
  // The tag goes on the original, which is now covered by this run. A route found only in the
  // drawing is left untouched.
  if (inChain) status = SetRouteLineTag(route, kRouteLineHidden);
  if (status == 0 && reversed) status = ReverseCopy(copy);
  if (status != 0) {
    FreeEntityChain(copy);
    return status;
  }
  *next = copy;
  return 0;
}

int GetFlexRouteEnd(const Index* copy, Index* fittings, Index* solids, Point3d* point) {
  Point3d first, second;
  if (!RouteLine(copy, &first, &second)) {
    PLine line{};
    return GetSubrecord(copy, kKindPline, 1, &line);
  }
  // Between two routes the corner is the closest point of their axis lines, so lines that do not
  // quite meet still give one waypoint. When that cannot be computed, the route's own end serves.
  if (copy->next != nullptr) {
    Point3d nextFirst, nextSecond;
    *point = first;
    if (RouteLine(copy->next, &nextFirst, &nextSecond)) {
      Point3d closest;
      if (SegmentSegmentClosest(first, second, nextFirst, nextSecond, &closest) >= 0) *point = closest;
    }
    return 0;
  }
  Index* end = FindFitting(fittings, BidxEntry(copy, 2), false);
  if (end == nullptr) return kFlexEndMissing;
  *point = first;
  Index* port = PortLineOf(end, copy, solids, true);
  PLine line{};
  if (port != nullptr && GetSubrecord(port, kKindPline, 1, &line) == 0) *point = FromArray(line.e);
  return 0;
}

int32_t BuildFlexibleRun(Index* route, Index* fittings, Index** solids) {
  JktypeRecord jk{};
  int status = GetSubrecord(route, kKindJktype, 1, &jk);
  if (status != 0) return status;
  const int32_t material = jk.dat[jktype_field::kMaterial];
  const int32_t singleLine = jk.dat[jktype_field::kSingleLineCode];
  // Nothing has been changed yet at this point, and the same holds for a refusal by
  // FindFlexRunStart, so a route that is not built here keeps its line tag.
  if ((CheckMaterial(material, 3) & kFlexibleClassBits) == 0) return kFlexNotFlexible;

  Index* routes = ChainHead(route);
  Point3d s, s2;
  status = FindFlexRunStart(route, routes, fittings, *solids, &s, &s2);
  if (status != 0) return status;
  const int32_t dotdashed = MakeStyleCode(3, "dotdashed");
  TubeWork t;
  if (singleLine == 0) {
    t.style = dotdashed;
  } else {
    t.style =
        IsKanzai_Duct_FlexGroup(material) || material == 6 ? MakeStyleCode(4, "solid") : MakeStyleCode(1, "solid");
    MapPenGroup(0, &t.style);
  }
  status = SetRouteLineTag(route, kRouteLineHidden);
  if (status != 0) return status;

  // The copies of the chain: built newest first, then put in route order.
  Index* copies = CloneEntity(route);
  if (copies == nullptr) return kFlexCopyFailed;
  for (;;) {
    Index* next = nullptr;
    // Any status ends the collecting, a failed read as well as a real end of the run; what has
    // been gathered so far is built.
    if (NextFlexRoute(copies, routes, fittings, &next) != 0) break;
    LinkEntityChain(&copies, next);
  }
  Index* const lastCopy = copies;
  Index* const endFitting = FindFitting(fittings, BidxEntry(lastCopy, 2), true);
  ReverseEntityChain(&copies);
  Index* const firstCopy = copies;
  Index* const startFitting = FindFitting(fittings, BidxEntry(firstCopy, 3), true);
  // Frees the copies on every return. It is set up after the reversal, because it must hold the
  // final head of the chain.
  struct CopiesOwner {
    Index* chain;
    ~CopiesOwner() { FreeEntityChain(chain); }
  } owner{copies};

  KsizehiRecord sizes{};
  status = GetSubrecord(firstCopy, kKindKsizehi, 1, &sizes);
  if (status == 0) status = GetEntityLayer(route, &t.layer);
  if (status != 0) return status;
  t.hatch = TubeHatch(material);
  // The size of the first route holds for the whole tube; later routes do not change it.
  t.radius = sizes.ksize[1] / 2.0;
  GetViewModeNumber(0, material, singleLine, &t.modeNo);
  status = CreateEntity(kClassPipe, t.layer, 1, t.modeNo, &t.tube);
  const StyleRecord tubeStyle{static_cast<uint32_t>(MakeStyleCode(1, "solid"))};
  if (status == 0) status = AddSubrecords(t.tube, kKindStyle, {&tubeStyle});
  if (status != 0) return status;

  // Waypoints: the start, where the port axis meets the first route when
  // it is turned against it, the corners, and the end fitting's port face.
  std::vector<Point3d> w{s};
  // Runs parallel to w: each waypoint needs an entry, null where no joint sets a radius, since
  // WalkWaypoints reads both with the same index.
  std::vector<const Index*> joints{nullptr};
  Point3d l0, l1;
  if (!RouteLine(firstCopy, &l0, &l1)) {
    PLine line{};
    return GetSubrecord(firstCopy, kKindPline, 1, &line);
  }
  double axisAngle = 0.0;
  // The tube leaves along the port axis up to the foot of the route's midpoint. With s (0,0,0), s2
  // (-100,0,0) and a route from l1 (300,0,0) to l0 (300,800,0), the midpoint (300,400,0) gives the
  // waypoint (300,0,0).
  if (GetAngleBetweenLines(s, s2, l0, l1, &axisAngle) == 0 && axisAngle > 0.1 && axisAngle < 179.9) {
    Point3d mid, foot;
    double distance = 0.0;
    MidPoint(l0, l1, &mid);
    if (ProjectPointOnLine3D(s2, s, mid, &foot, &distance) == 0) {
      w.push_back(foot);
      joints.push_back(nullptr);
    }
    // For a run of a single route, a point a quarter of its length before the end brings the tube
    // back onto the route's axis, so that it arrives in line. In the example above that is
    // (300,600,0).
    if (endFitting != nullptr && CountSubrecords(endFitting, kKindDuct) > 0 && firstCopy->next == nullptr) {
      w.push_back(Add(l0, Scale(Sub(l1, l0), 0.25)));
      joints.push_back(nullptr);
    }
  }
  for (Index* c = firstCopy; c != nullptr; c = c->next) {
    Point3d corner;
    status = GetFlexRouteEnd(c, fittings, *solids, &corner);
    if (status != 0) return status;
    w.push_back(corner);
    // The bend radius of a corner is the one of the joint where the next
    // route begins.
    joints.push_back(c->next != nullptr ? FindFitting(fittings, BidxEntry(c->next, 3), true) : nullptr);
  }
  const Point3d runEnd = w.back();

  // The connector from the start fitting's point to the start of the tube.
  Point3d p1 = l1;
  // A fitting with a `duct` needs a connector only for sub type 517, where it reaches to the inner
  // end of the port line; otherwise p1 equals s and no line is made. Without a `duct` it starts at
  // the route's own end.
  if (startFitting != nullptr && CountSubrecords(startFitting, kKindDuct) > 0)
    p1 = GetDuctType_SubType(GetSubrec34Value(startFitting, 1)) == kPortSubType517 ? s2 : s;
  if (PointsDiffer3D(p1, s, kTol) != 0) status = t.Line(p1, s, dotdashed);
  if (status == 0) status = WalkWaypoints(w, joints, &t);
  if (status == 0) status = BlankInnerFaces(t.tube, s, runEnd);
  if (status != 0) return status;

  // The connector from the end of the tube to the end fitting's point.
  Point3d lastFirst, lastSecond;
  Point3d p2 = runEnd;
  if (RouteLine(lastCopy, &lastFirst, &lastSecond)) p2 = lastFirst;
  // Mirrors the start: the route's end for a fitting without a `duct`, the inner end of the port
  // line for sub type 517, and no connector for other ducts.
  if (endFitting != nullptr && CountSubrecords(endFitting, kKindDuct) > 0) {
    p2 = runEnd;
    if (GetDuctType_SubType(GetSubrec34Value(endFitting, 1)) == kPortSubType517) {
      Index* port = PortLineOf(endFitting, lastCopy, *solids, true);
      PLine line{};
      if (port != nullptr && GetSubrecord(port, kKindPline, 1, &line) == 0) p2 = FromArray(line.s);
    }
  }
  if (PointsDiffer3D(p2, runEnd, kTol) != 0) status = t.Line(p2, runEnd, dotdashed);
  if (status != 0) return status;

  Index* result = nullptr;
  if (singleLine == 0) {
    // Taking the tube and the lines out of t moves ownership to result; from here on the failure
    // paths free result themselves.
    result = t.tube;
    t.tube = nullptr;
    Index* lines = t.lines;
    t.lines = nullptr;
    // The tube leads, its centre lines follow.
    Index* tail = GetChainTail(result);
    tail->next = lines;
    if (lines != nullptr) lines->prev = tail;
  } else {
    Index* drawn = nullptr;
    // The copy has to be made before the restyling: MarkDrawnCopy makes everything dotdashed, and
    // in t.lines that style must still tell the connectors from the run.
    status = CopyEntityChain(t.lines, &drawn);
    if (status == 0) status = MarkDrawnCopy(drawn, dotdashed);
    if (status != 0) {
      FreeEntityChain(drawn);
      return status;
    }
    result = drawn;
    // The connectors stay only in the drawn copy; the rest takes the class
    // of its material.
    Index* kept = nullptr;
    while (t.lines != nullptr) {
      Index* e = t.lines;
      UnlinkEntity(&t.lines, e);
      StyleRecord style{};
      if (GetSubrecord(e, kKindStyle, 1, &style) == 0 && style.style == static_cast<uint32_t>(dotdashed)) {
        FreeEntityChain(e);
        continue;
      }
      LinkEntityChain(&kept, e);
    }
    // Taking from the front and linking to the front turned the order round, so this restores it.
    ReverseEntityChain(&kept);
    t.lines = kept;
    const int32_t classNo = IsKanzai_Duct_FlexGroup(material) ? kClassDuct : kClassPipe;
    int views[kFigureViewCount];
    SelectViewFlags(singleLine, views);
    // The further views get copies of t.lines, each with its own mode number and end marks. View 0
    // takes the originals, and does so after the loop because they are the source of the copies.
    for (int view = 1; view < kFigureViewCount && status == 0; ++view) {
      if (views[view] != 1) continue;
      int32_t modeNo = 0;
      GetViewModeNumber(view, material, singleLine, &modeNo);
      Index* made = nullptr;
      status = CopyEntityChain(t.lines, &made);
      Index* mark = nullptr;
      if (status == 0 && endFitting != nullptr && HasOneConnection(endFitting))
        status = BuildFlexEndMark(lastCopy, 1, view, &mark);
      if (status == 0) LinkEntityChain(&made, mark);
      // Cleared so that the first mark is not linked a second time when the start fitting gets
      // none.
      mark = nullptr;
      if (status == 0 && startFitting != nullptr && HasOneConnection(startFitting))
        status = BuildFlexEndMark(firstCopy, 0, view, &mark);
      if (status == 0) LinkEntityChain(&made, mark);
      if (status == 0) status = SetChainClassAndMode(made, classNo, modeNo);
      if (status != 0) {
        FreeEntityChain(made);
        break;
      }
      LinkEntityChain(&result, made);
    }
    if (status == 0) status = SetChainClassAndMode(t.lines, classNo, t.modeNo);
    if (status == 0 && views[0] == 1) {
      Index* lines = t.lines;
      t.lines = nullptr;
      LinkEntityChain(&result, lines);
    }
    if (status != 0) {
      FreeEntityChain(result);
      return status;
    }
  }

  EntityId first = 0;
  // Numbers come first: the id stored in the route's `bziidx` is read from the numbered first
  // entity, which is the tube when the single-line code is 0.
  status = AssignEntityNumbers(result);
  if (status == 0) status = SetGroupLinks(result);
  if (status == 0) status = GetEntityId(result, &first);
  if (status == 0) status = SetSubrecords(route, kKindBziidx, {&first});
  if (status == 0) status = ApplyInsulation(route, result);
  if (status != 0) {
    FreeEntityChain(result);
    return status;
  }
  // The finished chain goes in front of *solids only after every step succeeded, so a failure
  // leaves the caller's chain as it was.
  LinkEntityChain(solids, result);
  return 0;
}
