// Special duct shapes: duct parts that the 2D drawing shows as one figure
// but that are built as two fittings (split offsets and split elbows), and
// parts whose duct values come from their connection geometry (offset
// lengths, hagoita plates, beam wraps). Also the small point and record
// routines that these steps and the part structure builders share.
#include "convert/duct_shapes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "convert/conveyance_converter.h"
#include "convert/duct_records.h"
#include "convert/figure_services.h"
#include "convert/open_vamo2d.h"
#include "convert/subrecord_points.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/geometry_helpers.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

using Ref = SubrecordPointRef;

// Subrecord numbers count from 1, as in the store calls, so Loc(1) is the first `loc` of the
// entity.
constexpr Ref Loc(int32_t n) { return Ref{kKindLoc, n}; }
constexpr Ref Vec(int32_t n) { return Ref{kKindVec, n}; }

// Shape codes written as characters.
constexpr int kCodeOffsetSplit = 'U';   // offset: hopper + S-duct
constexpr int kCodeElbowSplit = 'V';    // hopper + elbow
constexpr int kCodeDoubleElbow = 'W';   // two elbows
constexpr int kCodeDoubleElbowX = 'X';  // 'W' drawn the other way round
constexpr int kCodeSDuctElbow = 'Y';    // S-duct + elbow
constexpr int kCodeOffsetLength = 'Q';
constexpr int kCodeHagoita = ']';
constexpr int kCodeBeamWrap = '^';

// Rectangular duct materials (CheckMaterial of a material code).
constexpr int kMaterialOfCode = 3;
constexpr int kRectDuctClass = 0xF00;
// Used in two ways: as the tolerance for a side line parallel to a direction, and as the limit
// beyond which a hagoita plate offset becomes negative.
constexpr double kParallelDegrees = 0.1;
// Duct kinds whose values 1 and 3 are the two sizes across.
constexpr int kDuctShapesDuctKindBox = 14;
constexpr int kDuctShapesDuctKindChamber = 18;
constexpr int kSubTypeOffsetBranch = 516;

Point3d DuctShapesAdd(const Point3d& a, const Point3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3d DuctShapesSub(const Point3d& a, const Point3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3d DuctShapesScale(const Point3d& a, double f) { return {a.x * f, a.y * f, a.z * f}; }
double DuctShapesDot(const Point3d& a, const Point3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(const Point3d& a) { return std::sqrt(DuctShapesDot(a, a)); }
Point3d DuctShapesCross(const Point3d& a, const Point3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The unit vector of v; false (out untouched) for a zero vector.
bool DuctShapesUnit(const Point3d& v, Point3d* out) {
  const double len = Length(v);
  // Written as a negated comparison so that a NaN length is refused together with zero; an
  // infinite length passes the first test and is caught by the second.
  if (!(len > 0.0) || !std::isfinite(len)) return false;
  *out = DuctShapesScale(v, 1.0 / len);
  return true;
}

// The store's status is handed on, and `*p` is set only when the record was read, so on failure
// the caller still has its initial value.
int ReadPoint(const Index* entity, Ref ref, Point3d* p) {
  Vec3Record rec{};
  const DbStatus st = GetSubrecord(entity, ref.kind, ref.n, &rec);
  if (st != kDbOk) return static_cast<int>(st);
  *p = Point3d{rec.v[0], rec.v[1], rec.v[2]};
  return 0;
}

int WritePoint(Index* entity, Ref ref, const Point3d& p) {
  const Vec3Record rec{{p.x, p.y, p.z}};
  return static_cast<int>(ReplaceSubrecord(entity, ref.kind, ref.n, &rec));
}

// The foot of the perpendicular from p to the line through a and b; false
// when a and b coincide.
bool Foot(const Point3d& p, const Point3d& a, const Point3d& b, Point3d* foot) {
  // The foot is not limited to the stretch between a and b. With a = (0,0,0), b = (10,0,0) and p =
  // (15,4,0) the factor is 150 / 100 = 1.5 and the foot is (15,0,0).
  const Point3d ab = DuctShapesSub(b, a);
  const double len2 = DuctShapesDot(ab, ab);
  if (!(len2 > 0.0)) return false;
  *foot = DuctShapesAdd(a, DuctShapesScale(ab, DuctShapesDot(DuctShapesSub(p, a), ab) / len2));
  return true;
}

// Deletes connection i: its `loc`, `jktable` and `kazu`.
int DeleteConnection(Index* entity, int32_t i) {
  // Stops at the first record that cannot be deleted; records of the connection already removed by
  // then stay removed.
  for (const int32_t kind : {kKindLoc, kKindJktable, kKindKazu}) {
    const DbStatus st = DeleteSubrecord(entity, kind, i);
    if (st != kDbOk) return static_cast<int>(st);
  }
  return 0;
}

int ReadKazu(const Index* entity, int32_t n, KazuRecord* k) {
  return static_cast<int>(GetSubrecord(entity, kKindKazu, n, k));
}
[[nodiscard]] int WriteKazu(Index* entity, int32_t n, const KazuRecord& k) {
  return static_cast<int>(ReplaceSubrecord(entity, kKindKazu, n, &k));
}
int ReadDuct(const Index* entity, DuctRecord* d) { return static_cast<int>(GetSubrecord(entity, kKindDuct, 1, d)); }
[[nodiscard]] int DuctShapesWriteDuct(Index* entity, const DuctRecord& d) {
  return static_cast<int>(ReplaceSubrecord(entity, kKindDuct, 1, &d));
}

// The normal of two directions, false when they are parallel or one is 0.
bool Normal(const Point3d& u, const Point3d& v, Point3d* n) { return DuctShapesUnit(DuctShapesCross(u, v), n); }

// Turns n round when its angle to the reference direction exceeds 90
// degrees (a reference that gives no angle leaves it).
void TurnToAgree(const Point3d& reference, Point3d* n) {
  double angle = 0.0;
  // The angle is in degrees. At exactly 90 the vector keeps its direction, so a perpendicular
  // reference decides nothing.
  if (AngleBetweenVectors(*n, reference, &angle) == 0 && angle > 90.0) *n = DuctShapesScale(*n, -1.0);
}

// loc 3 := the midpoint of loc 3 and loc 4, then loc 1 := the foot of loc 2
// on the line loc 1 - loc 3. A point that cannot be formed skips what
// follows from it.
int CentreHalfEnds(Index* entity) {
  Point3d mid{};
  if (InterpolateSubrecordPoints(entity, Loc(3), Loc(4), 0.5, &mid) != 0) return 0;
  // Loc 3 has to be written before the projection, which reads it back as the end of the line.
  // With loc 3 = (0,0,0), loc 4 = (0,200,0), loc 1 = (500,100,0) and loc 2 = (400,130,0), loc 3
  // becomes (0,100,0) and loc 1 becomes (400,100,0). Only a failed write is reported; missing
  // geometry counts as done.
  if (const int st = WritePoint(entity, Loc(3), mid); st != 0) return st;
  Point3d foot{};
  if (ProjectSubrecordPoint(entity, Loc(2), Loc(1), Loc(3), &foot) != 0) return 0;
  return WritePoint(entity, Loc(1), foot);
}

// Exchanges the first two values of the entity's `kazu` n.
int SwapKazuSizes(Index* entity, int32_t n) {
  KazuRecord k{};
  if (const int st = ReadKazu(entity, n, &k); st != 0) return st;
  std::swap(k.dat[kazu_field::kSize1], k.dat[kazu_field::kSize2]);
  return WriteKazu(entity, n, k);
}

// The split codes: 'U', 'V', 'W', 'X', 'Y'.
int SplitSpecialDuct(int codes[2], Index** chain) {
  // Works in four steps: settle the points that both halves share, clone the part, delete from
  // each half the connections of the other, then move and resize each half. The part stays the
  // first fitting and the clone becomes the second; the two new codes go back through `codes`.
  Index* part = *chain;
  const int code = codes[0];
  KazuRecord k{};
  DuctRecord d{};
  if (const int st = ReadKazu(part, 2, &k); st != 0) return st;
  if (const int st = ReadDuct(part, &d); st != 0) return st;
  // The fourth duct value is the width given to one half. At 0.1 or less there is nothing to split
  // off, and the part is still unchanged here.
  if (d.para[3] <= 0.1) return 1;
  // Both sizes are kept as they were read, because the buffer `k` is overwritten for the part and
  // again for the clone.
  const double k1 = k.dat[kazu_field::kSize1];
  const double k2 = k.dat[kazu_field::kSize2];

  // The direction across the part, and what must be settled before the
  // split (both halves carry it).
  Point3d n{};
  Point3d vecShift{};  // 'V': the direction of the new direction point
  Point3d loc1{}, loc2{}, loc5{}, loc6{}, vec1{};
  switch (code) {
    case kCodeOffsetSplit: {
      if (ReadPoint(part, Loc(1), &loc1) != 0 || ReadPoint(part, Loc(2), &loc2) != 0 ||
          ReadPoint(part, Vec(1), &vec1) != 0)
        return 1;
      if (!Normal(DuctShapesSub(loc1, loc2), DuctShapesSub(vec1, loc2), &n)) return 1;
      Point3d foot5{}, toFoot5{};
      if (ProjectSubrecordPointWithDirection(part, Loc(5), Loc(6), Loc(2), &foot5, &toFoot5) != 0) return 1;
      // toFoot5 points from loc 2 to the foot of loc 5. Turning n to that side matters because the
      // clone, which keeps connections 5 and 6, is moved along +n and the part along -n.
      TurnToAgree(toFoot5, &n);
      Point3d foot4{};
      if (ProjectSubrecordPoint(part, Loc(4), Loc(3), Loc(2), &foot4) != 0) return 1;
      // Both feet are worked out before either is written: the projection for loc 3 reads the old
      // points, and a return of 1 leaves the part as it was.
      if (const int st = WritePoint(part, Loc(5), foot5); st != 0) return st;
      if (const int st = WritePoint(part, Loc(3), foot4); st != 0) return st;
      break;
    }
    case kCodeElbowSplit: {
      if (ReadPoint(part, Loc(1), &loc1) != 0 || ReadPoint(part, Loc(2), &loc2) != 0 ||
          ReadPoint(part, Loc(5), &loc5) != 0 || ReadPoint(part, Loc(6), &loc6) != 0)
        return 1;
      // The part's own run (loc 2 to loc 1) and the branch direction (loc 6 to loc 5) span a
      // plane; n is its normal. Parallel directions give no normal and end the split.
      if (!Normal(DuctShapesSub(loc1, loc2), DuctShapesSub(loc5, loc6), &n)) return 1;
      Point3d foot1{};
      if (ProjectSubrecordPoint(part, Loc(1), Loc(2), Loc(6), &foot1) != 0) return 1;
      Point3d back{};
      if (!DuctShapesUnit(DuctShapesSub(loc6, foot1), &back)) return 1;
      // Makes n agree with the direction from the foot of loc 1 to loc 6, the side of the
      // connection that the clone keeps.
      TurnToAgree(back, &n);
      // Taken now because the part loses connections 5 and 6 before this direction is used for its
      // new `vec`.
      if (!DuctShapesUnit(DuctShapesSub(loc5, loc6), &vecShift)) return 1;
      Point3d foot4{};
      if (ProjectSubrecordPoint(part, Loc(4), Loc(3), Loc(2), &foot4) != 0) return 1;
      if (const int st = WritePoint(part, Loc(3), foot4); st != 0) return st;
      break;
    }
    case kCodeDoubleElbowX:
      // The mirror image of 'W': its second and third duct values, its
      // remaining width and the two connection pairs are the other way
      // round.
      std::swap(d.para[1], d.para[2]);
      // With a width of 600 and a fourth value of 200 this gives 400, so the shared code below can
      // treat the value as the part's own width, as it does for 'W'.
      d.para[3] = std::fabs(k1 - d.para[3]);
      // After both exchanges, connections 3 and 4, which the part keeps, hold what were 5 and 6,
      // and the clone gets the former 3 and 4. The direction n below is then read from the
      // exchanged points.
      if (const int st = SwapConnectionRecords(part, 4, 6); st != 0) return st;
      if (const int st = SwapConnectionRecords(part, 3, 5); st != 0) return st;
      [[fallthrough]];
    case kCodeDoubleElbow:
      if (DirectionBetweenSubrecordPoints(part, Loc(3), Loc(4), &n) != 0) return 1;
      break;
    case kCodeSDuctElbow: {
      if (DirectionBetweenSubrecordPoints(part, Loc(5), Loc(6), &n) != 0) return 1;
      Point3d foot4{};
      if (ProjectSubrecordPoint(part, Loc(4), Loc(3), Loc(2), &foot4) != 0) return 1;
      if (const int st = WritePoint(part, Loc(3), foot4); st != 0) return st;
      break;
    }
    default:
      return 0;
  }

  // Read only after the switch, since 'X' has replaced the fourth value by then.
  const double d4 = d.para[3];
  // The offsets make the halves meet without gap or overlap. With k1 = 600 and d4 = 200, a is +200
  // and b is -100 along n: the half 200 wide covers 100 to 300 and the half 400 wide covers -300
  // to 100, together the original -300 to 300.
  const Point3d a = DuctShapesScale(n, (k1 - d4) / 2.0);
  const Point3d b = DuctShapesScale(n, -(d4 / 2.0));
  // The half whose width is d4 takes offset a and the other takes b. For 'W' and 'X' the part has
  // width d4; for the other codes the clone has it.
  const bool partTakesA = code == kCodeDoubleElbow || code == kCodeDoubleElbowX;
  const Point3d partOffset = partTakesA ? a : b;
  const Point3d cloneOffset = partTakesA ? b : a;

  Index* clone = CloneEntity(part);
  if (clone == nullptr) return 0;
  // From here on the clone goes onto the chain whatever happens, so that
  // it is freed with the chain.
  auto finish = [&](int status) {
    LinkEntityChain(chain, clone);
    return status;
  };

  // Each half keeps four connections: the part entity 1 to 4, the clone
  // 1, 2, 5 and 6 (renumbered 1 to 4).
  for (const int32_t i : {6, 5}) {
    // The higher number goes first because deleting renumbers what follows: removing 5 first would
    // turn the old 6 into 5, and the next call would miss it.
    if (const int st = DeleteConnection(part, i); st != 0) return finish(st);
  }
  for (const int32_t i : {4, 3}) {
    // The old connections 5 and 6 move down to 3 and 4, so from here on Loc(3), Loc(4) and kazu 4
    // of the clone mean those, and CentreHalfEnds works on either half.
    if (const int st = DeleteConnection(clone, i); st != 0) return finish(st);
  }
  for (const Ref ref : {Loc(1), Loc(2), Vec(1)}) {
    // Only the main run and the first direction point move sideways; the connection points 3 and 4
    // stay where they are. A `vec` 1 that does not exist is passed over without an error.
    if (const int st = TranslateSubrecordPoint(part, ref, partOffset); st != 0) return finish(st);
    if (const int st = TranslateSubrecordPoint(clone, ref, cloneOffset); st != 0) return finish(st);
  }

  // The part entity. Its duct values stay in the buffer that the clone
  // then takes over with its own changes.
  int first = 0;
  int second = 0;
  switch (code) {
    case kCodeOffsetSplit:
      // Must follow the translation, because it projects the shifted loc 2 to find the new loc 1.
      if (const int st = CentreHalfEnds(part); st != 0) return finish(st);
      k.dat[kazu_field::kSize1] = std::fabs(k1 - d4);
      d.type = MakeDuctType(2, kDuctKindHopper, 0);
      first = 'A';
      second = '<';
      break;
    case kCodeElbowSplit: {
      // Measured before CentreHalfEnds, which moves loc 3 to the midpoint: for points 300 apart
      // the distance afterwards would be 150.
      d.para[0] = DistanceBetweenSubrecordPoints(part, Loc(4), Loc(3));
      if (const int st = CentreHalfEnds(part); st != 0) return finish(st);
      k.dat[kazu_field::kSize1] = std::fabs(k1 - d4);
      d.type = MakeDuctType(2, kDuctKindHopper, 0);
      Point3d newLoc2{};
      // Loc 2 is read again because the part has been moved since. The new `vec` lies half of k2
      // away from it in the direction loc 6 to loc 5, 150 for a k2 of 300. The clone already
      // exists, so only the part gets it.
      if (ReadPoint(part, Loc(2), &newLoc2) == 0) {
        const Point3d p = DuctShapesAdd(newLoc2, DuctShapesScale(vecShift, k2 * 0.5));
        const Vec3Record rec{{p.x, p.y, p.z}};
        if (const DbStatus st = AddSubrecords(part, kKindVec, {&rec}); st != kDbOk) return finish(st);
      }
      first = 'F';
      second = '<';
      break;
    }
    case kCodeDoubleElbow:
    case kCodeDoubleElbowX:
      k.dat[kazu_field::kSize1] = std::fabs(d4);
      d.type = MakeDuctType(3, kDuctKindElbow, kDuctSubTypeSplitElbow);
      first = 'F';
      second = 'F';
      break;
    case kCodeSDuctElbow:
      if (const int st = CentreHalfEnds(part); st != 0) return finish(st);
      k.dat[kazu_field::kSize1] = std::fabs(k1 - d4);
      d.para[1] = -0.5;
      d.type = MakeDuctType(2, kDuctKindSDuct, 0);
      first = 'F';
      second = 'A';
      break;
    default:
      break;
  }
  if (const int st = WriteKazu(part, 2, k); st != 0) return finish(st);
  if (const int st = DuctShapesWriteDuct(part, d); st != 0) return finish(st);

  // The clone.
  bool swapKazu4 = false;
  // Values that a case does not set are those of the part half: in 'V' duct value 1 is still the
  // distance measured on the part, and in 'Y' duct value 2 is still the -0.5 set there.
  switch (code) {
    case kCodeOffsetSplit:
      // On the clone, loc 3 and loc 4 are the former 5 and 6. As for the part in 'V', the distance
      // has to be taken before the points are centred.
      d.para[0] = DistanceBetweenSubrecordPoints(clone, Loc(4), Loc(3));
      if (const int st = CentreHalfEnds(clone); st != 0) return finish(st);
      k.dat[kazu_field::kSize1] = std::fabs(d4);
      d.para[1] = -0.5;
      d.type = MakeDuctType(2, kDuctKindSDuct, 0);
      break;
    case kCodeElbowSplit:
      // The sizes change places on this half: the old second size comes first and the split width
      // second. kazu 4 is exchanged further down so that both ends use the same order.
      k.dat[kazu_field::kSize1] = k2;
      k.dat[kazu_field::kSize2] = std::fabs(d4);
      swapKazu4 = true;
      d.type = MakeDuctType(3, kDuctKindElbow, kDuctSubTypeSplitElbow);
      break;
    case kCodeDoubleElbow:
    case kCodeDoubleElbowX:
      k.dat[kazu_field::kSize1] = k2;
      k.dat[kazu_field::kSize2] = std::fabs(k1 - d4);
      swapKazu4 = true;
      // The second elbow works with the third duct value in place of the second. For 'X' the two
      // were exchanged at the start, so here it gets the original second one.
      d.para[1] = d.para[2];
      d.type = MakeDuctType(3, kDuctKindElbow, kDuctSubTypeSplitElbow);
      break;
    case kCodeSDuctElbow:
      k.dat[kazu_field::kSize1] = std::fabs(d4);
      d.type = MakeDuctType(3, kDuctKindElbow, kDuctSubTypeSplitElbow);
      break;
    default:
      break;
  }
  if (const int st = WriteKazu(clone, 2, k); st != 0) return finish(st);
  if (swapKazu4) {
    if (const int st = SwapKazuSizes(clone, 4); st != 0) return finish(st);
  }
  if (const int st = DuctShapesWriteDuct(clone, d); st != 0) return finish(st);

  // Set only once both halves are completely written; on a failing exit the caller still finds the
  // code it passed in.
  codes[0] = first;
  codes[1] = second;
  return finish(0);
}

// 'Q': the length of an offset part from its connections.
int DeriveOffsetLength(Index* part) {
  KazuRecord k2{}, k6{};
  DuctRecord d{};
  if (const int st = ReadKazu(part, 2, &k2); st != 0) return st;
  // Needed for either branch below, so a part without kazu 6 ends here with the store's status
  // even if its sub-type does not use that size.
  if (const int st = ReadKazu(part, 6, &k6); st != 0) return st;
  if (const int st = ReadDuct(part, &d); st != 0) return st;
  if (GetDuctType_SubType(d.type) == kSubTypeOffsetBranch) {
    // The length is the factor in duct value 2 times the size, but not more than the run leaves
    // free. With 500 between loc 1 and loc 2 and a branch size of 300, `along` is 350; a factor of
    // 1.5 on a size of 200 gives 300, which is taken. An allowance of 25 then makes duct value 19
    // 250.
    const double along = DistanceBetweenSubrecordPoints(part, Loc(1), Loc(2)) - k6.dat[kazu_field::kSize1] * 0.5;
    d.para[0] = std::min(d.para[1] * k2.dat[kazu_field::kSize1], along);
    d.para[18] = std::max(0.0, d.para[0] - 2.0 * k2.dat[kazu_field::kAllowance]);
  } else {
    d.para[0] = DistanceBetweenSubrecordPoints(part, Loc(6), Loc(5)) - k2.dat[kazu_field::kSize1] * 0.5;
  }
  return DuctShapesWriteDuct(part, d);
}

// ']': a hagoita plate. One that is not axis-aligned gets its own duct type,
// its three axis lines and its turning vector; an aligned one only the
// offset of its plate.
int ReshapeHagoita(Index* part) {
  KazuRecord k2{};
  DuctRecord d{};
  if (const int st = ReadKazu(part, 2, &k2); st != 0) return st;
  if (const int st = ReadDuct(part, &d); st != 0) return st;
  Point3d dir{}, e{};
  if (DirectionBetweenSubrecordPoints(part, Loc(2), Loc(1), &dir) != 0) return 1;
  if (DirectionBetweenSubrecordPoints(part, Loc(2), Vec(3), &e) != 0) return 1;
  // Both factors are unit vectors, so m has length 1 when they are at right angles.
  const Point3d m = DuctShapesCross(dir, e);
  // Aligned means that the depth equals the second size exactly and that e is close to vertical,
  // upward or downward. As e has length 1, a horizontal share of 0.1 is a tilt of about 5.7
  // degrees.
  if (d.para[12] != k2.dat[kazu_field::kSize2] || std::hypot(e.x, e.y) > 0.1) {
    d.type = MakeDuctType(5, kDuctKindHagoita, 0);
    Point3d centre{};
    // Without `vec` 1 there is no centre: the axis lines and the turning vector are left out, but
    // the new duct type is still written.
    if (ReadPoint(part, Vec(1), &centre) == 0) {
      // The lines are added in the order dir, m, e, each centred on `vec` 1. With duct value 14 =
      // 100 and value 12 = 400, the first reaches 250 to either side.
      const std::pair<Point3d, double> axes[3] = {
          {dir, (d.para[13] + d.para[11]) * 0.5}, {m, d.para[10] * 0.5}, {e, d.para[12] * 0.5}};
      for (const auto& [axis, half] : axes) {
        const Point3d from = DuctShapesSub(centre, DuctShapesScale(axis, half));
        const Point3d to = DuctShapesAdd(centre, DuctShapesScale(axis, half));
        const Loc2Record line{{{from.x, from.y, from.z}, {to.x, to.y, to.z}}};
        if (const DbStatus st = AddSubrecords(part, kKindLoc2, {&line}); st != kDbOk) return static_cast<int>(st);
      }
      const Vec3Record turn{{m.x, m.y, m.z}};
      if (const DbStatus st = AddSubrecords(part, kKindHagoita, {&turn}); st != kDbOk) return static_cast<int>(st);
    }
  } else {
    Point3d foot{}, centre{};
    if (ProjectSubrecordPoint(part, Loc(1), Loc(2), Vec(1), &foot) != 0) return 1;
    if (ReadPoint(part, Vec(1), &centre) != 0) return 1;
    double offset = GetDistance3D(centre, foot);
    Point3d toFoot{};
    double angle = 0.0;
    // Gives the distance a sign: it becomes negative when the way from centre to foot is more than
    // 0.1 degree off m, so 50 against m is stored as -50. When centre and foot coincide there is
    // no direction, and the offset stays 0.
    if (DuctShapesUnit(DuctShapesSub(foot, centre), &toFoot) && AngleBetweenVectors(m, toFoot, &angle) == 0 &&
        angle > kParallelDegrees)
      offset = -offset;
    d.para[18] = offset;
  }
  if (const int st = DuctShapesWriteDuct(part, d); st != 0) return st;
  for (int i = 0; i < 2; ++i) {
    // Deleting number 1 twice removes the first two `vec` records, as the second moves up after
    // the first call. It has to come last, because the steps above read `vec` 1 and `vec` 3.
    if (const DbStatus st = DeleteSubrecord(part, kKindVec, 1); st != kDbOk) return static_cast<int>(st);
  }
  return 0;
}

// '^': a beam wrap: plate sizes and offsets from the two connections.
int ReshapeBeamWrap(Index* part) {
  KazuRecord k2{}, k4{};
  DuctRecord d{};
  if (const int st = ReadKazu(part, 2, &k2); st != 0) return st;
  if (const int st = ReadKazu(part, 4, &k4); st != 0) return st;
  if (const int st = ReadDuct(part, &d); st != 0) return st;
  double* v = d.para;  // v[i - 1] is duct value i
  // v[13] first holds an intermediate value, half the size plus the allowance, that the next lines
  // need; its final value is set further down. With a size of 300 and an allowance of 25 it is
  // 175.
  v[13] = k4.dat[kazu_field::kSize1] * 0.5 + k4.dat[kazu_field::kAllowance];
  v[11] = DistanceBetweenSubrecordPoints(part, Loc(4), Loc(6)) - 4.0 * k4.dat[kazu_field::kAllowance];
  // With loc 1 and loc 2 500 apart, an allowance of 25 and the intermediate 175, this is 500 - 50
  // + 175 = 625.
  v[10] = DistanceBetweenSubrecordPoints(part, Loc(1), Loc(2)) - 2.0 * k2.dat[kazu_field::kAllowance] + v[13];
  v[12] = std::max(k2.dat[kazu_field::kSize2], k4.dat[kazu_field::kSize2]) + 2.0 * k2.dat[kazu_field::kAllowance];
  // Replaces the intermediate value and so must come after v[10]. Continuing the numbers: -(312.5
  // - 175) = -137.5.
  v[13] = -(v[10] * 0.5 - v[13]);
  v[16] = 1.0;
  return DuctShapesWriteDuct(part, d);
}

}  // namespace

// Only the split codes change `codes` and lengthen the chain; the other three rework the first
// entity in place. An unknown code is no error and leaves everything as it is.
int ConveyanceConverter::ReshapeSpecialDuctFigure(int codes[2], Index** chain) {
  if (codes == nullptr || chain == nullptr || *chain == nullptr) return 1;
  Index* part = *chain;
  switch (codes[0]) {
    case kCodeOffsetSplit:
    case kCodeElbowSplit:
    case kCodeDoubleElbow:
    case kCodeDoubleElbowX:
    case kCodeSDuctElbow:
      return SplitSpecialDuct(codes, chain);
    case kCodeOffsetLength:
      return DeriveOffsetLength(part);
    case kCodeHagoita:
      return ReshapeHagoita(part);
    case kCodeBeamWrap:
      return ReshapeBeamWrap(part);
    default:
      return 0;
  }
}

// ---- Shared point and record routines.

int InterpolateSubrecordPoints(const Index* entity, SubrecordPointRef a, SubrecordPointRef b, double t, Point3d* out) {
  // t = 0 gives a and t = 1 gives b, and values outside that range extrapolate. Between 0 and 200,
  // t = 0.25 gives 50. `*out` is written only when both points were read.
  Point3d pa{}, pb{};
  if (const int st = ReadPoint(entity, a, &pa); st != 0) return st;
  if (const int st = ReadPoint(entity, b, &pb); st != 0) return st;
  *out = DuctShapesAdd(pa, DuctShapesScale(DuctShapesSub(pb, pa), t));
  return 0;
}

// Here t runs from the entity's point (0) to the free point p (1).
int InterpolateSubrecordPoint(const Index* entity, SubrecordPointRef s, const Point3d& p, double t, Point3d* out) {
  Point3d ps{};
  if (const int st = ReadPoint(entity, s, &ps); st != 0) return st;
  *out = DuctShapesAdd(ps, DuctShapesScale(DuctShapesSub(p, ps), t));
  return 0;
}

int AngleBetweenVectors(const Point3d& u, const Point3d& v, double* out) {
  const Point3d origin{0.0, 0.0, 0.0};
  // Each vector is passed as a line with the origin as its other point. The result is in degrees,
  // and a nonzero return means that `*out` must not be used.
  return GetAngleBetweenLines(u, origin, v, origin, out);
}

double DistanceBetweenSubrecordPoints(const Index* entity, SubrecordPointRef a, SubrecordPointRef b) {
  Point3d pa{}, pb{};
  // A missing point gives 0, which the caller cannot tell from two points that coincide.
  if (ReadPoint(entity, a, &pa) != 0 || ReadPoint(entity, b, &pb) != 0) return 0.0;
  return GetDistance3D(pa, pb);
}

double DistanceToSubrecordPoint(const Index* entity, SubrecordPointRef s, const Point3d& p) {
  Point3d ps{};
  if (ReadPoint(entity, s, &ps) != 0) return 0.0;
  return GetDistance3D(ps, p);
}

int ProjectSubrecordPoint(const Index* entity, SubrecordPointRef p, SubrecordPointRef a, SubrecordPointRef b,
                          Point3d* foot) {
  Point3d pp{}, pa{}, pb{};
  if (const int st = ReadPoint(entity, p, &pp); st != 0) return st;
  if (const int st = ReadPoint(entity, a, &pa); st != 0) return st;
  if (const int st = ReadPoint(entity, b, &pb); st != 0) return st;
  // A return of 1 means that a and b coincide and give no line; missing points come back as the
  // store's status.
  return Foot(pp, pa, pb, foot) ? 0 : 1;
}

int ProjectSubrecordPointWithDirection(const Index* entity, SubrecordPointRef p, SubrecordPointRef a,
                                       SubrecordPointRef b, Point3d* foot, Point3d* direction) {
  *direction = Point3d{0.0, 0.0, 0.0};
  if (const int st = ProjectSubrecordPoint(entity, p, a, b, foot); st != 0) return st;
  Point3d pb{};
  if (const int st = ReadPoint(entity, b, &pb); st != 0) return st;
  // The direction runs from b, not from a, to the foot. When the foot falls on b the result is 1
  // with a zero direction, although `*foot` has already been set.
  return DuctShapesUnit(DuctShapesSub(*foot, pb), direction) ? 0 : 1;
}

int DirectionBetweenSubrecordPoints(const Index* entity, SubrecordPointRef a, SubrecordPointRef b, Point3d* out) {
  Point3d pa{}, pb{};
  // Unlike the projections, this returns 1 for a missing point as well as for coinciding points,
  // not the store's status.
  if (ReadPoint(entity, a, &pa) != 0 || ReadPoint(entity, b, &pb) != 0) return 1;
  return DuctShapesUnit(DuctShapesSub(pb, pa), out) ? 0 : 1;
}

int TranslateSubrecordPoint(Index* entity, SubrecordPointRef s, const Point3d& offset) {
  Point3d p{};
  // A point that does not exist counts as moved, which lets callers shift optional points without
  // checking for them first.
  if (ReadPoint(entity, s, &p) != 0) return 0;
  return WritePoint(entity, s, DuctShapesAdd(p, offset));
}

int SwapConnectionRecords(Index* entity, int i, int j) {
  if (i == j) return 0;
  Vec3Record loc[2]{};
  JktableRecord jk[2]{};
  KazuRecord kz[2]{};
  const int index[2] = {i, j};
  for (int s = 0; s < 2; ++s) {
    // All six records are read before the first write, so a connection that lacks one of them
    // leaves the entity unchanged.
    if (GetSubrecord(entity, kKindLoc, index[s], &loc[s]) != kDbOk ||
        GetSubrecord(entity, kKindJktable, index[s], &jk[s]) != kDbOk ||
        GetSubrecord(entity, kKindKazu, index[s], &kz[s]) != kDbOk)
      return 0;
  }
  for (int s = 0; s < 2; ++s) {
    const int32_t n = index[s];
    const int o = 1 - s;
    // Each slot takes the other's buffered copy; for 4 and 6, connection 4 gets loc[1], read from
    // 6. The buffers keep the old values, so the second pass does not pick up what the first one
    // wrote. A failed write stops the exchange part way.
    DbStatus st = ReplaceSubrecord(entity, kKindLoc, n, &loc[o]);
    if (st == kDbOk) st = ReplaceSubrecord(entity, kKindJktable, n, &jk[o]);
    if (st == kDbOk) st = ReplaceSubrecord(entity, kKindKazu, n, &kz[o]);
    if (st != kDbOk) return static_cast<int>(st);
  }
  return 0;
}

int SwapRouteSizes(Index* entity) {
  KsizehiRecord rec{};
  if (GetSubrecord(entity, kKindKsizehi, 1, &rec) != kDbOk) return 0;
  std::swap(rec.ksize[0], rec.ksize[1]);
  return static_cast<int>(ReplaceSubrecord(entity, kKindKsizehi, 1, &rec));
}

int SwapBoxDuctValues(Index* entity) {
  DuctRecord d{};
  if (GetSubrecord(entity, kKindDuct, 1, &d) != kDbOk) return 0;
  const int kind = GetDuctType_Kind(d.type);
  if (kind != kDuctShapesDuctKindBox && kind != kDuctShapesDuctKindChamber) return 0;
  std::swap(d.para[0], d.para[2]);
  return DuctShapesWriteDuct(entity, d);
}

int FindDuctSideSegment(const Index* entity, const Point3d& direction) {
  JktypeRecord jktype{};
  if (GetSubrecord(entity, kKindJktype, 1, &jktype) != kDbOk) return 0;
  if ((CheckMaterial(jktype.dat[jktype_field::kMaterial], kMaterialOfCode) & kRectDuctClass) == 0) return 0;
  if (Length(direction) <= 0.0) return 0;
  for (const int32_t segment : {3, 4}) {
    PLine line{};
    // A missing third line does not end the search; the fourth can still match.
    if (GetSubrecord(entity, kKindPline, segment, &line) != kDbOk) continue;
    const Point3d along = DuctShapesSub(PointFromArray(line.e), PointFromArray(line.s));
    double angle = 0.0;
    if (AngleBetweenVectors(along, direction, &angle) != 0) continue;
    // The second test accepts lines drawn the other way round, so 179.95 degrees matches as 0.05
    // does. The third line is tried first and wins when both are parallel.
    if (angle < kParallelDegrees || angle > 180.0 - kParallelDegrees) return segment;
  }
  return 0;
}
