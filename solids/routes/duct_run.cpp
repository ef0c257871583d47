// The duct run builder: run modes and straight runs through kind-2
// fittings, the run ends between the port lines, the pitch extension into
// the next route, and the row of duct pieces.
#include "solids/routes/duct_run.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "geometry/space3d.h"
#include "geometry/vector.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/conveyance_helpers.h"
#include "parts/geometry_helpers.h"
#include "parts/system_numbers.h"
#include "parts/table_files.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "solids/common/finish_chain.h"
#include "solids/common/fitting_geometry.h"
#include "solids/routes/duct_piece.h"
#include "solids/routes/pipe_run.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

// Points no further apart than this count as the same place, so no piece is laid between them.
constexpr double kRunTolerance = 0.1;
constexpr double kAngleTolerance = 0.1;     // degrees
// Directions are compared as seen from the shared fitting, so two routes in one straight line give
// 180 and a route compared with itself gives 0.
constexpr double kStraightThrough = 179.9;  // degrees
constexpr int kBranchFittingKind = 2;
// Duct sub types whose fitting ends take the material's substitute flange
// code.
constexpr int kSubstituteSubTypeA = 517;
constexpr int kSubstituteSubTypeB = 518;
// The material class bit of ducts that get a centre line.
constexpr int kCentreLineClass = 0x8000;

// The pitch define symbols of a duct material.
struct PitchKeys {
  int32_t material;
  const char* shortest;  // L, the shortest last piece
  const char* pitch;     // P
  double pitchDefault;
  const char* split;       // T
  int32_t substituteCode;  // replaces a flange code of -1
};

// A material outside this table has no pitch: ExtendRunToPitch then fails with kDuctRunNoPitchKey,
// while PlaceDuctRunPieces succeeds without laying a piece.
constexpr PitchKeys kPitchKeys[] = {
    {101, "DCflpich", "DCfpich", 1820.0, "DCftpich", 103},
    {103, "DCtlpich", "DCtpich", 1740.0, "DCttpich", 103},
    {106, "DCenflpich", "DCenfpich", 1820.0, "DCenftpich", 108},
    {108, "DCenslpich", "DCenspich", 1820.0, "DCenstpich", 108},
};

const PitchKeys* FindPitchKeys(int32_t material) {
  for (const PitchKeys& keys : kPitchKeys) {
    if (keys.material == material) return &keys;
  }
  return nullptr;
}

// L, P and T of a material after their validation.
struct Pitches {
  double shortest;
  double pitch;
  double split;
};

// The order matters, because each value is checked against those read before it. For material 101,
// a shortest piece of 500 becomes 450, a pitch of 400 is then too small and becomes 1820, and a
// missing split becomes half of that, 910. The negated comparisons also replace a NaN.
Pitches ReadPitches(const PitchKeys& keys) {
  Pitches p{};
  if (GetDefineSymbol(keys.shortest, &p.shortest) != 0) {
    p.shortest = 100.0;
  } else if (!(p.shortest >= 0.0 && p.shortest <= 450.0)) {
    p.shortest = 450.0;
  }
  if (GetDefineSymbol(keys.pitch, &p.pitch) != 0 || p.shortest > p.pitch || !(p.pitch >= 0.1)) {
    p.pitch = keys.pitchDefault;
  }
  if (GetDefineSymbol(keys.split, &p.split) != 0 || p.shortest > p.split || !(p.split <= p.pitch)) {
    p.split = p.pitch / 2.0;
  }
  return p;
}

Point3d Plus(const Point3d& a, const Point3d& b) { return Point3d{a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3d Minus(const Point3d& a, const Point3d& b) { return Point3d{a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3d Scaled(const Point3d& v, double s) { return Point3d{v.x * s, v.y * s, v.z * s}; }

// A fitting by id: the fitting chain first, then the drawing.
int32_t FindFitting(Index* fittings, EntityId id, Index** fitting) {
  *fitting = FindEntityInChain(fittings, id);
  if (*fitting != nullptr) return 0;
  return FindEntityByNumber(id, fitting);
}

// A route by id in the chain that holds `route`.
Index* FindRouteBeside(Index* route, EntityId id) {
  if (id == 0) return nullptr;
  // The route may sit anywhere in its chain, so the search first goes back to the head.
  Index* head = route;
  while (head->prev != nullptr) head = head->prev;
  Index* found = FindEntityInChain(head, id);
  // An id that belongs to another class of entity counts as no route.
  if (found == nullptr || found->classNo != kClassRoute) return nullptr;
  return found;
}

// The duct kind of the fitting's first `duct`; false without one.
bool DuctKindOf(const Index* fitting, int* kind) {
  DuctRecord duct{};
  if (GetSubrecord(fitting, kKindDuct, 1, &duct) != 0) return false;
  *kind = GetDuctType_Kind(duct.type);
  return true;
}

// A fitting without a duct record is not a branch fitting.
bool IsBranchFitting(const Index* fitting) {
  int kind = 0;
  return DuctKindOf(fitting, &kind) && kind == kBranchFittingKind;
}

// Whether the fitting's first `mkan` names the route.
bool MainLinkNames(const Index* fitting, const Index* route) {
  MkanRecord link{};
  return GetSubrecord(fitting, kKindMkan, 1, &link) == 0 && link.kanidx == EntityIdOf(*route);
}

// The flange code of a run end at a fitting.
int32_t FlangeCodeOf(const Index* fitting) {
  JktypeRecord jk{};
  // A fitting without a material record gives 0, which lets the piece's own material decide.
  int32_t code = GetSubrecord(fitting, kKindJktype, 1, &jk) == 0 ? jk.dat[jktype_field::kMaterial] : 0;
  DuctRecord duct{};
  if (GetSubrecord(fitting, kKindDuct, 1, &duct) == 0) {
    const int subType = GetDuctType_SubType(duct.type);
    // -1 is only a marker, and it overrides the code read above. PlaceDuctRunPieces swaps it for
    // the substitute code, as that depends on the route's material.
    if (subType == kSubstituteSubTypeA || subType == kSubstituteSubTypeB) code = -1;
  }
  return code;
}

int32_t ReadLine(const Index* route, int n, Point3d* start, Point3d* end) {
  PLine line{};
  const int32_t status = GetSubrecord(route, kKindPline, n, &line);
  if (status != 0) return status;
  *start = PointFromArray(line.s);
  *end = PointFromArray(line.e);
  return 0;
}

// The end of the route's axis line on the fitting's side.
int32_t AxisEndTowards(const Index* route, const Index* fitting, Point3d* x) {
  Point3d p0, p1, towards0, towards1;
  int32_t status = ReadLine(route, 2, &p0, &p1);
  // GetRouteEnds gives the route's ends in an order that depends on the fitting. If the stored
  // axis runs the same way, its end point is the one wanted, otherwise its start point.
  if (status == 0) status = GetRouteEnds(route, fitting, &towards0, &towards1);
  if (status != 0) return status;
  *x = IsParallel(p0, p1, towards0, towards1) ? p1 : p0;
  return 0;
}

// The smallest multiple of the pitch (at least one) that is not below l;
// infinite when it cannot be told apart from l.
double PitchMultipleNotBelow(double l, double pitch) {
  const double count = std::ceil(l / pitch);
  // Beyond this size a step of 1 is hardly exact in a double. The infinite result makes the min in
  // ExtendRunToPitch fall back to the distance to the run's end. A NaN goes the same way.
  if (!(count < 1e15)) return std::numeric_limits<double>::infinity();
  double k = std::max(count, 1.0);
  // With a pitch of 1820, a length of 4000 gives 3 pitches, 5460, and 3640 gives exactly 2. The
  // division may round across a whole number, so the two checks compare the products themselves
  // and move the count by one where needed.
  if (k > 1.0 && (k - 1.0) * pitch >= l) k -= 1.0;
  if (l > k * pitch) k += 1.0;
  return k * pitch;
}

void RemoveNamesAfter(Index* route, int32_t count) {
  while (CountSubrecords(route, kKindBziidx) > count) {
    // Deleting shifts the later names down, so the same position is used each time. A failed
    // delete ends the loop, as the count would no longer fall.
    if (DeleteSubrecord(route, kKindBziidx, count + 1) != 0) break;
  }
}

// The centre line of a route of class bit 0x8000: numbered, group-linked,
// named in the route's `bziidx`, with the route's system number, put in
// front of *chain.
int32_t AddCentreLine(Index* route, Index* fittings, Index* solids, Index** chain) {
  Index* line = nullptr;
  int32_t status = BuildRouteCentreLine(route, fittings, solids, &line);
  if (status != 0) return status;
  // The line needs its number before its id can be stored in the route further down.
  status = AssignEntityNumbers(line);
  if (status == 0) status = SetGroupLinks(line);
  if (status == 0) status = AssignSystemNo(line, nullptr, route, nullptr);
  if (status == 0) {
    const EntityId id = EntityIdOf(*line);
    status = AddSubrecords(route, kKindBziidx, {&id});
  }
  // Until it is linked, the line belongs to this function; after that the owner of the chain frees
  // it.
  if (status != 0) {
    FreeEntity(line);
    return status;
  }
  LinkEntityChain(chain, line);
  return 0;
}

// Where one route of a run starts and what it hands on.
struct RunStep {
  int mode = kDuctRunEndsHere;
  bool continues = false;  // the route goes on from the previous route's E
  // Has a meaning only when `continues` is set.
  Point3d previousEnd{};
  Point3d runEnd{};  // X, for a route whose run goes on
};

// Steps 2.1 to 2.7 of one route into *chain; *end gets E, *f1 the start
// fitting.
int32_t BuildRunRoute(Index* route, Index* fittings, Index* solids, const RunStep& step, Index** chain, Point3d* end,
                      Index** f1) {
  Point3d p0, p1, w0, w1;
  // Throughout the run code E is the end at the first fitting, near p0, and S the end at the
  // second, near p1. Pieces are laid from S to E, and the run moves on to the next route beyond E.
  int32_t status = ReadLine(route, 2, &p0, &p1);
  if (status == 0) status = ReadLine(route, 3, &w0, &w1);
  KsizehiRecord sizes{};
  if (status == 0) status = GetSubrecord(route, kKindKsizehi, 1, &sizes);
  JktypeRecord jk{};
  if (status == 0) status = GetSubrecord(route, kKindJktype, 1, &jk);
  Index* f2 = nullptr;
  if (status == 0) status = GetRouteFittings(route, fittings, f1, &f2);
  if (status != 0) return status;
  Point3d d{}, c{};
  GetUnitVector(p0, p1, &d);
  // Taken from w1 to w0, against the stored direction of the line.
  GetUnitVector(w1, w0, &c);
  int32_t codeE = FlangeCodeOf(*f1);
  int32_t codeS = FlangeCodeOf(f2);

  uint64_t ids1[kFigureViewCount] = {};
  uint64_t ids2[kFigureViewCount] = {};
  FindPortEntityIds(*f1, route, ids1);
  FindPortEntityIds(f2, route, ids2);
  Point3d e{}, s{};
  // The result needs no check: the function returns 0 in every case and leaves an axis end where
  // it finds no port.
  GetRunEndsFromPorts(ids1, ids2, p0, p1, &e, &s, solids);
  // The duct passes through the fitting, so this route starts where the previous one stopped,
  // moved onto its own axis. The code becomes 0 because the joint there is an ordinary one between
  // pieces, not a fitting's flange. If the projection fails, S stays at the port.
  if (step.continues) {
    Point3d foot{};
    double distance = 0.0;
    if (ProjectPointOnLine3D(p0, p1, step.previousEnd, &foot, &distance) == 0) s = foot;
    codeS = 0;
  }
  // The run goes on beyond E, so E moves away from the port to suit the pitch and gets an ordinary
  // joint. `runEnd` is the end of the whole straight run, found once in BuildDuctRun.
  if (step.mode == kDuctRunContinues) {
    codeE = 0;
    status = ExtendRunToPitch(route, p0, p1, step.runEnd, &e, s);
    if (status != 0) return status;
  }
  // Ports that overlap or cross leave no room for pieces.
  double angle = 0.0;
  // E to S must point the same way as p0 to p1. When the ports have crossed, the angle is near 180
  // and the route gets no pieces, which is not an error.
  if (GetDistance3D(e, s) > kRunTolerance && GetAngleBetweenLines(p0, p1, e, s, &angle) == 0 &&
      angle < kAngleTolerance) {
    const int32_t codes[2] = {codeS, codeE};
    status = PlaceDuctRunPieces(route, e, s, c, d, sizes.ksize[0], sizes.ksize[1], codes, chain);
    if (status != 0) return status;
  }
  // Independent of the pieces: a route without room for any can still get its centre line.
  if ((CheckMaterial(jk.dat[jktype_field::kMaterial], 3) & kCentreLineClass) != 0) {
    status = AddCentreLine(route, fittings, solids, chain);
    if (status != 0) return status;
  }
  if (*chain != nullptr) {
    status = ApplyInsulation(route, *chain);
    if (status != 0) return status;
  }
  // Done last, so a route whose build fails on the way keeps its line tag.
  status = SetRouteLineTag(route, kRouteLineHidden);
  if (status != 0) return status;
  *end = e;
  return 0;
}

// Other failures print nothing here; the caller gets their status alone.
void ReportRefusedRun(int32_t status) {
  if (status == kDuctRunPitchNotPositive) {
    MBarAddText("%s\r\n", JpEn("ダクトのフランジピッチが0以下のため、ダクトを作成できません。",
                               "The duct flange pitch is 0 or less: the duct run is not built."));
  } else if (status == kDuctRunTooManyPieces) {
    MBarAddText("%s\r\n", JpEn("ダクトの分割数が多すぎるため、ダクトを作成できません。",
                               "The duct run would take too many pieces: it is not built."));
  }
}

}  // namespace

// Builds the route and then those that carry it straight on, one per pass. Each pass hands its E
// to the next as the new S. A failure undoes only the route being built; earlier routes of the run
// stay in *solids.
int32_t BuildDuctRun(Index* route, Index* fittings, Index** solids) {
  RunStep step;
  int32_t status = GetDuctRunMode(route, fittings, &step.mode);
  // A route in the middle of a run returns 0 with nothing made, because the run that passes
  // through it lays its pieces.
  if (status != 0 || step.mode == kDuctRunBuiltElsewhere) return status;
  if (step.mode == kDuctRunContinues) {
    status = FindStraightRunEnd(route, fittings, *solids, &step.runEnd);
    if (status != 0) return status;
  }
  // A damaged drawing could close a run into a ring: each route is built
  // once.
  std::unordered_set<const Index*> built;
  Index* current = route;
  while (true) {
    built.insert(current);
    // Taken before the build, so that a failure removes just the names this pass added.
    const int32_t namedBefore = CountSubrecords(current, kKindBziidx);
    Index* chain = nullptr;
    Index* f1 = nullptr;
    Point3d end{};
    status = BuildRunRoute(current, fittings, *solids, step, &chain, &end, &f1);
    if (status != 0) {
      FreeEntityChain(chain);
      RemoveNamesAfter(current, namedBefore);
      ReportRefusedRun(status);
      return status;
    }
    // Linked before the next pass, whose port search then covers these pieces as well.
    LinkEntityChain(solids, chain);
    // The test relies on the numeric values of the modes: a value of 1 or less ends the run here.
    // The lowered value is not used again, since NextStraightRoute sets a new one.
    if (--step.mode <= 0) break;
    step.continues = true;
    step.previousEnd = end;
    Index* next = nullptr;
    status = NextStraightRoute(current, f1, fittings, &next, &step.mode);
    if (status != 0) return status;
    // Null means that no route goes straight on. A route met before means that the run has closed
    // on itself.
    if (next == nullptr || built.count(next) != 0) break;
    current = next;
  }
  return 0;
}

// Looks at both ends: the second fitting tells whether the run started on an earlier route, the
// first whether it goes on after this one.
int32_t GetDuctRunMode(Index* route, Index* fittings, int* mode) {
  *mode = kDuctRunEndsHere;
  Index* f1 = nullptr;
  Index* f2 = nullptr;
  const int32_t status = GetRouteFittings(route, fittings, &f1, &f2);
  if (status != 0) return status;
  // A branch fitting with a main link but no port entity for this route shows that the duct passes
  // through it unbroken, so this route is not where the run starts.
  if (CountSubrecords(f2, kKindMkan) > 0 && IsBranchFitting(f2)) {
    uint64_t ids[kFigureViewCount] = {};
    FindPortEntityIds(f2, route, ids);
    if (ids[0] == 0) {
      *mode = kDuctRunBuiltElsewhere;
      return 0;
    }
  }
  // The first main link of a branch fitting names the route that runs on through it.
  if (MainLinkNames(f1, route) && IsBranchFitting(f1)) *mode = kDuctRunContinues;
  return 0;
}

// Walks from route to route through branch fittings for as long as one continues in a straight
// line. X is then the face of the port at the last fitting, or the end of the axis there when no
// port line is found.
int32_t FindStraightRunEnd(Index* route, Index* fittings, Index* solids, Point3d* x) {
  *x = Point3d{0.0, 0.0, 0.0};
  Index* current = route;
  const Index* previous = nullptr;
  std::unordered_set<const Index*> passed;
  while (true) {
    BidxRecord bidx{};
    int32_t status = GetSubrecord(current, kKindBidx, 1, &bidx);
    Index* fitting = nullptr;
    // The walk follows the same index on each route. Where that leads back to the fitting just
    // passed, the check against `previous` stops it.
    if (status == 0) status = FindFitting(fittings, bidx.ino[2], &fitting);
    if (status != 0) return status;
    // The walk stops at the first fitting that is not a kind-2 fitting met
    // for the first time.
    if (fitting == previous || !IsBranchFitting(fitting) || !passed.insert(fitting).second) {
      uint64_t ids[kFigureViewCount] = {};
      FindPortEntityIds(fitting, current, ids);
      const Index* port = FindPortLine(solids, ids[0]);
      PLine line{};
      if (port != nullptr && GetSubrecord(port, kKindPline, 1, &line) == 0) {
        *x = PointFromArray(line.e);
        return 0;
      }
      return AxisEndTowards(current, fitting, x);
    }
    Point3d a0, a1;
    status = GetRouteEnds(current, fitting, &a0, &a1);
    if (status != 0) return status;
    Index* next = nullptr;
    // Sets `next` only for a route in line with the current one. An unknown id or a bend returns 0
    // and leaves it null, so the search goes on; a status other than 0 ends the walk.
    auto tryRoute = [&](EntityId id) -> int32_t {
      Index* candidate = FindRouteBeside(current, id);
      if (candidate == nullptr) return 0;
      Point3d b0, b1;
      int32_t st = GetRouteEnds(candidate, fitting, &b0, &b1);
      double angle = 0.0;
      if (st == 0) st = GetAngleBetweenLines(a1, a0, b1, b0, &angle);
      if (st != 0) return st;
      if (angle > kStraightThrough) next = candidate;
      return 0;
    };
    MkanRecord link{};
    // The main link is tried first, then the others in stored order, and the first straight match
    // wins.
    if (GetSubrecord(fitting, kKindMkan, 1, &link) == 0) status = tryRoute(link.kanidx);
    for (int n = 1; status == 0 && next == nullptr && GetSubrecord(fitting, kKindEkan, n, &link) == 0; ++n) {
      status = tryRoute(link.kanidx);
    }
    if (status != 0) return status;
    // A branch without a straight continuation ends the run at this fitting.
    if (next == nullptr) return AxisEndTowards(current, fitting, x);
    previous = fitting;
    current = next;
  }
}

// Both ends start as the axis ends, and each is replaced by the foot of its port's end point on
// the axis. A missing port line or a failed projection leaves the axis end. Only the first id of
// each array is used.
int32_t GetRunEndsFromPorts(const uint64_t ids1[kFigureViewCount], const uint64_t ids2[kFigureViewCount],
                            const Point3d& p0, const Point3d& p1, Point3d* e, Point3d* s, Index* solids) {
  *e = p0;
  *s = p1;
  auto faceFoot = [&](uint64_t id, Point3d* end) {
    const Index* port = FindPortLine(solids, id);
    PLine line{};
    if (port == nullptr || GetSubrecord(port, kKindPline, 1, &line) != 0) return;
    Point3d foot{};
    double distance = 0.0;
    if (ProjectPointOnLine3D(p0, p1, PointFromArray(line.e), &foot, &distance) == 0) *end = foot;
  };
  faceFoot(ids1[0], e);
  faceFoot(ids2[0], s);
  return 0;
}

// Moves E along the line from S so that the length becomes a whole number of pitches, but not
// beyond the run's end X. Joints then fall at full pitches across the fitting.
int32_t ExtendRunToPitch(Index* route, const Point3d& p0, const Point3d& p1, const Point3d& x, Point3d* e,
                         const Point3d& s) {
  JktypeRecord jk{};
  int32_t status = GetSubrecord(route, kKindJktype, 1, &jk);
  if (status != 0) return status;
  const PitchKeys* keys = FindPitchKeys(jk.dat[jktype_field::kMaterial]);
  if (keys == nullptr) return kDuctRunNoPitchKey;
  double pitch = keys->pitchDefault;
  // A missing symbol leaves the table's default in force; only a symbol that is present and not
  // positive refuses the run.
  if (GetDefineSymbol(keys->pitch, &pitch) == 0 && !(pitch > 0.0)) return kDuctRunPitchNotPositive;

  const double l = GetDistance3D(*e, s);
  // An empty run is accepted before the axis is looked at, and it keeps the division by l below
  // away from zero.
  if (l <= kRunTolerance) return 0;
  if (GetDistance3D(p0, p1) <= kRunTolerance) return kDuctRunAxisTooShort;
  double angle = 0.0;
  status = GetAngleBetweenLines(p0, p1, *e, s, &angle);
  if (status != 0) return status;
  Point3d foot{};
  double distance = 0.0;
  status = ProjectPointOnLine3D(s, *e, x, &foot, &distance);
  if (status != 0) return status;
  // E lies on the wrong side of S. Setting it to S makes the length 0, so the caller lays no
  // pieces.
  if (angle >= kAngleTolerance) {
    *e = s;
    return 0;
  }
  // Example with a pitch of 1820 and l = 4000: the next multiple is 5460. With X 9000 from S, E
  // moves to 5460; with X at 5000, E stops at 5000.
  const double reach = std::min(GetDistance3D(foot, s), PitchMultipleNotBelow(l, pitch));
  *e = Plus(s, Scaled(Minus(*e, s), reach / l));
  return 0;
}

// Lays the row from S to E, choosing each length from the gap still open. Pieces go into *chain
// and their names into the route one at a time. After a failure those already laid stay there, and
// BuildDuctRun removes them.
int32_t PlaceDuctRunPieces(Index* route, const Point3d& e, const Point3d& s, const Point3d& c, const Point3d& d,
                           double a, double b, const int32_t codes[2], Index** chain) {
  JktypeRecord jk{};
  int32_t status = GetSubrecord(route, kKindJktype, 1, &jk);
  ZflagRecord zflag{};
  if (status == 0) status = GetSubrecord(route, kKindZflag, 1, &zflag);
  int32_t layer = 0;
  if (status == 0) status = GetEntityLayer(route, &layer);
  if (status != 0) return status;
  const int32_t material = jk.dat[jktype_field::kMaterial];
  const PitchKeys* keys = FindPitchKeys(material);
  if (keys == nullptr) return 0;
  // A negative code is the marker from FlangeCodeOf.
  int32_t codeS = codes[0] < 0 ? keys->substituteCode : codes[0];
  int32_t codeE = codes[1] < 0 ? keys->substituteCode : codes[1];
  const Pitches p = ReadPitches(*keys);

  double angle = 0.0;
  // The first line runs from d to the origin, so its direction is -d. If that agrees with E to S,
  // then d already points from S to E; otherwise it is turned round. Either way w points along the
  // row, as the axis directions of BuildDuctPiece require.
  if (GetAngleBetweenLines(d, Point3d{0.0, 0.0, 0.0}, e, s, &angle) != 0) return 0;
  const Point3d w = angle <= 90.0 ? d : Scaled(d, -1.0);

  // Every piece but the last is a pitch or a split piece long, and a split
  // piece (never shorter than the shortest last piece) is only laid when
  // the shortest last piece exceeds 0.1: this bounds the row. A run beyond
  // it (or whose pieces stop moving on at far-out coordinates) is refused
  // rather than laid for ever.
  const double shortestPiece = p.shortest > kRunTolerance ? std::min(p.pitch, p.split) : p.pitch;
  const double length = GetDistance3D(e, s);
  // Checked before the conversion to int, which an oversized quotient would make undefined; the
  // negated form refuses a NaN too.
  if (!(length / shortestPiece <= kMaxDuctRunPieces)) return kDuctRunTooManyPieces;
  // One extra covers the fraction cut off by the conversion, the other is a reserve for rounding.
  const int maxPieces = static_cast<int>(length / shortestPiece) + 2;

  const double firstSizes[2] = {a, a};
  const double secondSizes[2] = {b, b};
  const Point3d widthDirs[2] = {c, c};
  const Point3d axisDirs[2] = {w, w};
  Point3d current = s;
  double gap = GetDistance3D(e, current);
  for (int made = 0; gap > kRunTolerance; ++made) {
    if (made >= maxPieces) return kDuctRunTooManyPieces;
    bool last = false;
    double pieceLength = p.pitch;
    // With pitch 1820, shortest 100 and split 910, a gap of 4000 gives pieces of 1820, 1820 and
    // 360. A gap of 1900 would leave 80 after a full pitch, so a split piece of 910 comes first
    // and the last one takes 990. A gap of exactly 1820 becomes the last piece.
    if (p.shortest > gap - p.pitch) {
      if (gap > p.pitch + kRunTolerance) {
        pieceLength = p.split;
      } else {
        last = true;
      }
    }
    // The last piece ends on E itself, so rounding from the earlier steps does not add up there.
    const Point3d pieceEnd = last ? e : Plus(current, Scaled(w, pieceLength));
    // A full piece can also land on E, for example when the shortest length is 0 and the gap
    // equals the pitch. It must count as last to get the end's flange code.
    if (GetDistance3D(e, pieceEnd) <= kRunTolerance) last = true;
    // A fresh copy for each piece, because BuildDuctPiece may set flange codes to 0 in the block
    // it is given.
    ZflagRecord block = zflag;
    // Only the outer ends of the row take the fittings' codes. Joints between pieces get 0, so the
    // piece's own material decides there.
    block.dat[0] = made == 0 ? codeS : 0;
    block.dat[1] = last ? codeE : 0;
    const Point3d ends[2] = {current, pieceEnd};
    Index* piece = nullptr;
    status = BuildDuctPiece(ends, firstSizes, secondSizes, widthDirs, axisDirs, material, layer, &block, &piece);
    if (status == 0) status = AssignEntityNumbers(piece);
    if (status == 0) status = SetGroupLinks(piece);
    if (status == 0) {
      // The id is that of the chain's head, the port line at the piece's far end, and is read
      // after the numbering.
      const EntityId id = EntityIdOf(*piece);
      status = AddSubrecords(route, kKindBziidx, {&id});
    }
    if (status != 0) {
      // This piece is not linked yet, so the caller's clean-up of *chain would miss it.
      FreeEntityChain(piece);
      return status;
    }
    LinkEntityChain(chain, piece);
    current = pieceEnd;
    gap = GetDistance3D(e, current);
  }
  return 0;
}

// Only the `ekan` links are searched, since in a continuing run the first `mkan` of f1 names the
// route being left. *next is set at the very end, so it stays null after a failure.
int32_t NextStraightRoute(Index* route, Index* f1, Index* fittings, Index** next, int* mode) {
  *next = nullptr;
  *mode = kDuctRunEndsHere;
  Point3d a0, a1;
  int32_t status = GetRouteEnds(route, f1, &a0, &a1);
  if (status != 0) return status;
  Index* found = nullptr;
  EkanRecord link{};
  for (int n = 1; found == nullptr && GetSubrecord(f1, kKindEkan, n, &link) == 0; ++n) {
    Index* candidate = FindRouteBeside(route, link.kanidx);
    if (candidate == nullptr) continue;
    Point3d b0, b1;
    status = GetRouteEnds(candidate, f1, &b0, &b1);
    double angle = 0.0;
    if (status == 0) status = GetAngleBetweenLines(a1, a0, b1, b0, &angle);
    if (status != 0) return status;
    if (angle >= kStraightThrough) found = candidate;
  }
  // Nothing lies in line behind f1; the null *next ends the loop in BuildDuctRun.
  if (found == nullptr) {
    *mode = kDuctRunBuiltElsewhere;
    return 0;
  }
  BidxRecord bidx{};
  status = GetSubrecord(found, kKindBidx, 1, &bidx);
  if (status != 0) return status;
  // A route may store f1 in either place, so the far fitting is whichever of the two ids is not
  // f1.
  const EntityId otherId = bidx.ino[2] == EntityIdOf(*f1) ? bidx.ino[3] : bidx.ino[2];
  Index* other = nullptr;
  status = FindFitting(fittings, otherId, &other);
  if (status != 0) return status;
  // The same test as in GetDuctRunMode, applied to the far fitting, decides whether the run goes
  // on after the route found.
  if (MainLinkNames(other, found) && IsBranchFitting(other)) *mode = kDuctRunContinues;
  *next = found;
  return 0;
}
