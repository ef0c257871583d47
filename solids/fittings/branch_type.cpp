// The choice of a duct branch fitting's type from its branch situation and
// the branch settings.
#include "solids/fittings/branch_type.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "geometry/vector.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/part_frames.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

// Decides whether an end of the straight-on route touches the main line's start, in the length
// units of the route lines.
constexpr double kPointTolerance = 0.1;
// Applied to differences between unit vectors, so it does not depend on how long the compared
// lines are.
constexpr double kDirectionTolerance = 0.001;
// A branch is small when its airflow is at most this share of the main
// route's (and the main airflow is not 0).
constexpr double kSmallBranchShare = 0.25;
constexpr int kParamsRead = 9;
// Stops the settings loop before param 8, so that the flag placed there by SelectBranchDuctType is
// not overwritten.
constexpr int kParamsReadShort = 8;
constexpr int kDividerParam = 9;
constexpr int kStraightFlagParam = 8;
constexpr double kDefaultHopperLength = 500.0;
constexpr int kKindHopperSetting = 15;

// The union of the rectangular and round masks below; a material with none of these bits is left
// alone by SelectBranchDuctType.
constexpr unsigned kDuctClass = 0xFF00u;
constexpr unsigned kRectClass = 0xF00u;
constexpr unsigned kRoundClass = 0xF000u;

constexpr int kKindElbow = 10;
constexpr int kKindSilencerElbow = 11;

// What one route of the junction gave: its line, sizes, airflow, material.
struct RouteLook {
  // The zero defaults matter: sizes, airflow and material stay zero when the route lacks that
  // subrecord, and the classification goes on with them.
  Point3d line[2]{};
  double sizes[2]{};
  double airflow = 0.0;
  int32_t material = 0;
};

// The entity of the id: from the chain, else the store; 0 or the store's
// status.
int FindRouteOrFitting(Index* chainHead, uint64_t id, Index** out) {
  *out = FindEntityInChain(chainHead, id);
  if (*out != nullptr) return 0;
  return static_cast<int>(FindEntityByNumber(id, out));
}

// A route's line: its second `pline`, or its first when it has none.
int ReadRouteLine(const Index* route, Point3d line[2]) {
  PLine pline{};
  DbStatus status = GetSubrecord(route, kKindPline, 2, &pline);
  if (status != 0) status = GetSubrecord(route, kKindPline, 1, &pline);
  if (status != 0) return static_cast<int>(status);
  line[0] = PointFromArray(pline.s);
  line[1] = PointFromArray(pline.e);
  return 0;
}

// The route named by the link: its line (the status of a failing look-up
// or line read), then its sizes, airflow and material where present.
int LookAtRoute(Index* chainHead, uint64_t id, RouteLook* look) {
  Index* route = nullptr;
  if (const int status = FindRouteOrFitting(chainHead, id, &route); status != 0) return status;
  if (const int status = ReadRouteLine(route, look->line); status != 0) return status;
  KsizehiRecord sizes{};
  // From here on a missing subrecord is no error. A branch without airflow data keeps 0 and so
  // counts as small beside a main route with positive airflow, while a main route without it makes
  // no branch small.
  if (GetSubrecord(route, kKindKsizehi, 1, &sizes) == 0) {
    look->sizes[0] = sizes.ksize[0];
    look->sizes[1] = sizes.ksize[1];
  }
  DfuuryouRecord airflow{};
  if (GetSubrecord(route, kKindDfuuryou, 1, &airflow) == 0) look->airflow = airflow.fuuryou;
  JktypeRecord jktype{};
  if (GetSubrecord(route, kKindJktype, 1, &jktype) == 0) look->material = jktype.dat[jktype_field::kMaterial];
  return 0;
}

bool KindIn(int kind, std::initializer_list<int> kinds) {
  for (int k : kinds) {
    if (k == kind) return true;
  }
  return false;
}

// The default fitting of a situation and whether the fitting keeps its
// own type.
struct SituationRow {
  // Both type and params are defaults that the settings may replace; key is the two-digit number
  // in the setting names. paramCount limits how many params are read from the settings, not how
  // many are written.
  int type = 0;
  double params[kParamsRead]{};
  int key = 0;
  int paramCount = kParamsRead;
  bool kept = false;
};

// Fills the row of the situation; false for a situation without a row.
bool RowOfSituation(int situation, int mode, bool keepTest, int k, Index* fitting, Index* chainHead,
                    SituationRow* row) {
  const bool mode0 = mode == 0;
  // Plain numbers are sums of route bits: 5 is main plus one further route (1+4), 13 main plus two
  // (1+4+8), 7 and 15 the same with a straight-on route (+2), 3 main and straight-on, 1 main
  // alone, 4 a single route without a main one.
  switch (situation) {
    case 5:
    case 13:
      row->type = MakeDuctType(3, 10, 2561);
      row->params[0] = 1.0;
      row->key = situation == 5 ? 1 : 2;
      // With one further route, kinds 11 and 13 are kept as well; with two they are replaced, and
      // kind 10 survives only in mode 0.
      row->kept = situation == 5 ? KindIn(k, {10, 11, 13, 14, 18}) : (k == 10 && mode0) || k == 14 || k == 18;
      break;
    case 7:
    case 15:
    case kBranchSmallOther:
      row->type = MakeDuctType(1, 2, 516);
      row->params[0] = 150.0;
      row->params[1] = 100.0;
      row->key = situation == 7 ? 3 : situation == 15 ? 4 : 9;
      // Situation 15 is stricter than the other two: kinds 1 and 2 stay only in mode 0, while 14
      // and 18 stay in either case.
      row->kept = situation == 15 ? ((k == 1 || k == 2) && mode0) || k == 14 || k == 18 : KindIn(k, {1, 2, 14, 18});
      break;
    case kBranchSmallRound:
      row->type = MakeDuctType(1, 2, 517);
      row->key = 10;
      row->kept = KindIn(k, {1, 2, 14, 18});
      break;
    case 3:
    case kBranchStraightEqual:
    case kBranchStraightReducing:
      row->type = MakeDuctType(2, 3, 0);
      row->params[0] = 500.0;
      row->key = 5;
      // Equal straight-on sizes keep any existing type. The elbow test stands last and behind
      // keepTest because it walks neighbouring fittings, and it applies only to the plain
      // situation 3, where the straight-on route does not touch the main start.
      row->kept = situation == kBranchStraightEqual || (k >= 3 && k <= 9) || KindIn(k, {14, 16, 17, 18}) ||
                  (situation == 3 && keepTest && IsBetweenMatchingElbows(fitting, chainHead) == 1);
      break;
    case 1:
    case 4:
      row->type = MakeDuctType(4, 12, 0);
      row->key = situation == 4 ? 8 : (mode == 2 || mode == 3) ? 7 : 6;
      // Mode 0 keeps whatever is there, even a fitting with no type yet, so a junction of one
      // route is only ever given a type in the other modes.
      row->kept = mode0 || KindIn(k, {3, 4, 5, 6, 12, 13, 14, 18});
      break;
    default:
      return false;
  }
  // Without this the kind tests above could keep a fitting that has no type although the mode asks
  // for one to be chosen.
  if (!keepTest) row->kept = false;
  return true;
}

}  // namespace

int ClassifyBranchSituation(Index* fitting, Index* chainHead, int* situation) {
  if (situation == nullptr) return -1;
  *situation = 0;
  if (fitting == nullptr) return -1;

  // The main route is the `mkan` link if there is one, else the first of at least two `ekan`
  // links. A lone `ekan` link is not promoted, which is how situation 4 arises.
  const int32_t ekanCount = CountSubrecords(fitting, kKindEkan);
  RouteLook main{};
  bool hasMain = false;
  int32_t firstFurther = 1;
  MkanRecord link{};
  uint64_t mainId = 0;
  if (GetSubrecord(fitting, kKindMkan, 1, &link) == 0) {
    mainId = link.kanidx;
    hasMain = true;
  } else if (ekanCount > 1 && GetSubrecord(fitting, kKindEkan, 1, &link) == 0) {
    mainId = link.kanidx;
    hasMain = true;
    // The first `ekan` link now serves as the main route and must not be counted again as a
    // branch.
    firstFurther = 2;
  }
  if (hasMain) {
    if (const int status = LookAtRoute(chainHead, mainId, &main); status != 0) return status;
    *situation |= kBranchMainBit;
  }

  int routeBit = kBranchFirstRouteBit;
  bool straightKnown = false;
  int straightCode = 0;  // 16 equal sizes, 32 other sizes, when touching the main start
  bool smallBranch = false, bigBranch = false;
  bool smallRound = true;  // every small branch is round
  bool allRound = true;    // every branch is round
  for (int32_t n = firstFurther; n <= ekanCount; ++n) {
    // An unreadable link ends the scan without an error; what was found up to there is still
    // classified.
    if (GetSubrecord(fitting, kKindEkan, n, &link) != 0) break;
    RouteLook route{};
    if (const int status = LookAtRoute(chainHead, link.kanidx, &route); status != 0) return status;
    // With no main line there is nothing to compare directions or airflow with, so the route only
    // gets its bit.
    if (!hasMain) {
      *situation |= routeBit;
      routeBit <<= 1;
      continue;
    }
    const int pair = ClassifySegmentPair(main.line[0], main.line[1], route.line[0], route.line[1]);
    // Results 0 and 1 count as straight-on. Only the first such route takes the straight bit; a
    // later one falls through and is treated as a further route.
    if ((pair == 0 || pair == 1) && !straightKnown) {
      straightKnown = true;
      *situation |= kBranchStraightBit;
      // Either end may touch, as routes can be drawn in both directions. Sizes are compared
      // exactly and in order: 500 by 300 against 300 by 500 gives 32. Without contact the code
      // stays 0 and situation 3 remains.
      if (GetDistance3D(route.line[0], main.line[0]) <= kPointTolerance ||
          GetDistance3D(route.line[1], main.line[0]) <= kPointTolerance) {
        straightCode = route.sizes[0] == main.sizes[0] && route.sizes[1] == main.sizes[1] ? 16 : 32;
      }
      continue;
    }
    *situation |= routeBit;
    routeBit <<= 1;
    const bool round = IsKanzai_Duct_Maru(route.material);
    if (!round) allRound = false;
    // With a main airflow of 1000, a branch of 250 is small and one of 251 is big.
    if (main.airflow != 0.0 && route.airflow <= kSmallBranchShare * main.airflow) {
      smallBranch = true;
      if (!round) smallRound = false;
    } else {
      bigBranch = true;
    }
  }

  // Composite codes replace the bit set only once all routes are known: 3+16 gives 19 and 3+32
  // gives 35. With two branches both must be small; one big branch leaves the situation at 15.
  if (*situation == 3) {
    *situation += straightCode;
  } else if (*situation == 7 && smallBranch) {
    *situation = smallRound ? kBranchSmallRound : kBranchSmallOther;
  } else if (*situation == 15 && smallBranch && !bigBranch) {
    *situation = allRound ? kBranchSmallRound : kBranchSmallOther;
  }
  return 0;
}

// Looks only in the chain, unlike the classification, so a neighbour found only in the store gives
// 0. Each failed read or missing link also gives 0, meaning no reason to keep the type.
int IsBetweenMatchingElbows(Index* fitting, Index* chainHead) {
  if (fitting == nullptr || CountSubrecords(fitting, kKindEkan) < 2) return 0;
  const uint64_t self = EntityIdOf(*fitting);
  Point3d third[2], fourth[2];
  for (int n = 0; n < 2; ++n) {
    MkanRecord link{};
    if (GetSubrecord(fitting, kKindEkan, n + 1, &link) != 0) return 0;
    Index* route = FindEntityInChain(chainHead, link.kanidx);
    if (route == nullptr) return 0;
    BidxRecord bidx{};
    if (GetSubrecord(route, kKindBidx, 1, &bidx) != 0) return 0;
    // Slots 2 and 3 of `bidx` name the fittings at the route's two ends; the one that is not this
    // fitting is the far end.
    const uint64_t farId = bidx.ino[2] == self ? bidx.ino[3] : bidx.ino[2];
    Index* far = farId != 0 ? FindEntityInChain(chainHead, farId) : nullptr;
    if (far == nullptr) return 0;
    DuctRecord duct{};
    if (GetSubrecord(far, kKindDuct, 1, &duct) != 0) return 0;
    const int kind = GetDuctType_Kind(duct.type);
    if (kind != kKindElbow && kind != kKindSilencerElbow) return 0;
    PLine lines[2]{};
    if (GetSubrecord(route, kKindPline, 3, &lines[0]) != 0 || GetSubrecord(route, kKindPline, 4, &lines[1]) != 0) {
      return 0;
    }
    Point3d d{};
    SubtractPoints(PointFromArray(lines[0].e), PointFromArray(lines[0].s), &d);
    if (NormalizeVector(d, &third[n]) != 0) return 0;
    SubtractPoints(PointFromArray(lines[1].e), PointFromArray(lines[1].s), &d);
    if (NormalizeVector(d, &fourth[n]) != 0) return 0;
  }
  // The sense of the lines counts: two parallel but opposite directions do not match.
  return PointsDiffer3D(third[0], third[1], kDirectionTolerance) == 0 &&
                 PointsDiffer3D(fourth[0], fourth[1], kDirectionTolerance) == 0
             ? 1
             : 0;
}

// Works in stages: material filter, situation, default row, keep test, settings, write. Each early
// return before the write leaves the old `duct` subrecord untouched.
int SelectBranchDuctType(int mode, Index* fitting, Index* chainHead) {
  if (fitting == nullptr) return -1;
  JktypeRecord jktype{};
  if (const DbStatus status = GetSubrecord(fitting, kKindJktype, 1, &jktype); status != 0) {
    return static_cast<int>(status);
  }
  DuctRecord existing{};
  // The status is ignored on purpose of the flow below: a fitting without `duct` keeps type 0,
  // which counts as no type chosen.
  GetSubrecord(fitting, kKindDuct, 1, &existing);

  const unsigned materialClass = static_cast<unsigned>(CheckMaterial(jktype.dat[jktype_field::kPartCode], 0));
  if ((materialClass & kDuctClass) == 0) return 0;

  int situation = 0;
  // The status is carried along rather than returned at once; every later exit hands it back, and
  // it blocks the write at the end.
  const int classified = ClassifyBranchSituation(fitting, chainHead, &situation);
  // Material without a rectangular bit goes on only when it is round and the junction has a single
  // route, situation 1 or 4.
  if ((materialClass & kRectClass) == 0) {
    const bool roundKept = (materialClass & kRoundClass) != 0 && (situation == 1 || situation == 4);
    if (!roundKept) return classified;
  }

  // In mode 0 the keep rules apply to every fitting, in other modes only to one that already has a
  // type.
  const bool keepTest = mode == 0 || existing.type != 0;
  const int k = GetDuctType_Kind(existing.type);
  SituationRow row{};
  if (!RowOfSituation(situation, mode, keepTest, k, fitting, chainHead, &row)) return classified;
  if (row.kept) return classified;
  if (situation == 3 || situation == kBranchStraightEqual || situation == kBranchStraightReducing) {
    // These kinds do not fit a straight-on junction and are replaced, with the flag in param 8
    // set. For them and for kind 0, settings are read only up to param 7, so the flag, or its 0,
    // stands.
    const bool shortKinds = KindIn(k, {1, 2, 10, 11, 12, 13, 15}) || k > 18;
    if (shortKinds && keepTest) row.params[kStraightFlagParam] = 1.0;
    if (shortKinds || k == 0) row.paramCount = kParamsReadShort;
  }

  char key[64];
  std::snprintf(key, sizeof(key), "%s%02d", "DuctBunkiType", row.key);
  int type = row.type;
  // The default goes in as the current value and stays if the key is missing. Situation 13 has key
  // 2 and so reads "DuctBunkiType02".
  GetIniInt(key, type);
  type = ConvertNewDuctType(type);
  if (type == 0) return classified;

  DuctRecord written{};
  for (int i = 0; i < kParamsRead; ++i) written.para[i] = row.params[i];
  // Kind 15 exists only as a setting: it is written as kind 3 with its own length key, and the
  // "DuctBunkiPara" values are not read.
  if (GetDuctType_Kind(type) == kKindHopperSetting) {
    type = MakeDuctType(2, 3, 0);
    double length = kDefaultHopperLength;
    GetIniDouble("HopperL", length);
    written.para[0] = length;
    MkanRecord link{};
    Index* route = nullptr;
    Point3d line[2];
    // When the first `ekan` route is shorter than the hopper, say 400 against 500, the length of
    // the old `duct` is used. If the route or its line cannot be read, the configured length
    // stands.
    if (GetSubrecord(fitting, kKindEkan, 1, &link) == 0 && FindRouteOrFitting(chainHead, link.kanidx, &route) == 0 &&
        ReadRouteLine(route, line) == 0 && GetDistance3D(line[0], line[1]) < written.para[0]) {
      written.para[0] = existing.para[0];
    }
  } else {
    for (int i = 0; i < row.paramCount; ++i) {
      // Key 5 and param 3 give "DuctBunkiPara0503".
      std::snprintf(key, sizeof(key), "%s%02d%02d", "DuctBunkiPara", row.key, i);
      GetIniDouble(key, written.para[i]);
    }
  }
  int divider = 0;
  GetIniInt("DKugirikigou", divider);
  // Index 9 lies past the params the row and the loop fill, so this value comes from its own key
  // alone.
  written.para[kDividerParam] = static_cast<double>(divider);
  written.type = type;

  if (classified != 0) return classified;
  DuctRecord current{};
  // The new record starts zeroed, so the entity id must be taken over from the record about to be
  // replaced, or the fitting would lose that link.
  if (GetSubrecord(fitting, kKindDuct, 1, &current) == 0) written.bziidx = current.bziidx;
  return static_cast<int>(SetSubrecords(fitting, kKindDuct, {&written}));
}
