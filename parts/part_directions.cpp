/*
 * Turns the two axis segments of a part into x, y and z angles, and turns such angles into a
 * direction code, a flip and a residual turn. The measuring functions move the segments into a
 * frame with p1 at the origin and rotate that frame between readings, so each later angle depends
 * on the ones before it. The classifiers, except 03, walk constant tables of x windows in order,
 * and the first entry whose y or z window also holds decides. Straight parts need only the
 * inclination of one segment, which is sorted into 45 degree codes.
 */
#include "parts/part_directions.h"

#include <cmath>
#include <vector>

#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "parts/geometry_helpers.h"
#include "parts/part_frames.h"

namespace {

// ---- Measuring ----

// The three moved points of the segments (p1 is the origin of the frame).
struct Frame {
  Point3d p1;
  Point3d p2;
  Point3d q1;
  Point3d q2;
};

// p' = (p - p1) * M for p2, q1 and q2; p1' is the origin.
int ToPartFrame(const PartAxisSegments& s, int axisOrder, int badOrder, Frame* f) {
  // Shifting by p1 first makes the matrix act about p1, so the part's place in the drawing drops
  // out of the angles. A rejected axisOrder returns the caller's own badOrder and leaves the frame
  // unset, so callers must leave at once.
  Matrix4d m;
  if (PartRotationMatrix(axisOrder, &m) != 0) return badOrder;
  auto move = [&](const Point3d& p, Point3d* out) {
    const Point3d d{p.x - s.p1.x, p.y - s.p1.y, p.z - s.p1.z};
    TransformPoint(d, m, out);
  };
  f->p1 = Point3d{0.0, 0.0, 0.0};
  move(s.p2, &f->p2);
  move(s.q1, &f->q1);
  move(s.q2, &f->q2);
  return 0;
}

// Applies a rotation to every point of the frame.
void Rotate(Frame* f, void (*rotation)(double, Matrix4d*), double degrees) {
  // The matrix makers take radians. All points turn together, so the two segments keep their
  // position relative to each other and the next angle is read against the turned axes.
  Matrix4d r;
  rotation(degrees * kRadiansPerDegree, &r);
  TransformPoint(f->p1, r, &f->p1);
  TransformPoint(f->p2, r, &f->p2);
  TransformPoint(f->q1, r, &f->q1);
  TransformPoint(f->q2, r, &f->q2);
}

double PlanLength(const Point3d& a, const Point3d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// z from the segment a-b in XY (minus 90 when it has a plan length); the
// frame is then turned by Rz(z). Shared by members 1 to 3.
int MeasureZ(Frame* f, const Point3d& a, const Point3d& b, PartAngles* out) {
  // z is stored unreduced and may be negative: a plane angle of 30 gives -60, which a classifier
  // later reduces to 300.
  double z = 0.0;
  if (const int status = GetPlaneAngle(a, b, 2, &z); status != 0) return status;
  // A segment shorter than 0.001 in plan is practically vertical and has no usable plan direction,
  // so the value from GetPlaneAngle is then kept without the quarter turn.
  if (PlanLength(a, b) >= 0.001) z -= 90.0;
  out->z = z;
  Rotate(f, MatrixRotateZ, z);
  return 0;
}

// ---- Classifying ----

// A closed window [lo, hi] of degrees; an angle in [0, 360) lies in it when
// it, or it one turn lower or higher, does (so 0±w takes 360 - w .. 360).
struct Window {
  // Bounds are not reduced to [0, 360): a window around 0 with half width 10 is -10..10, and 355
  // lies in it as -5. Both ends are inclusive, so windows that touch share their edge value and
  // the order of the rules decides who gets it.
  double lo;
  double hi;
};
constexpr Window Around(double centre, double halfWidth) { return Window{centre - halfWidth, centre + halfWidth}; }
bool InWindow(const Window& w, double a) {
  auto in = [&](double v) { return v >= w.lo && v <= w.hi; };
  return in(a) || in(a - 360.0) || in(a + 360.0);
}

// Residual = cx x + cy y + cz z + k, reduced into [0, 360).
struct Residual {
  // The coefficients let one form serve every case: plain z, z plus a constant, y + 90, 90 - y, or
  // a multiple of x in classifier 03. The constant is added before the reduction, so z 20 with k
  // -90 gives 290.
  double cx;
  double cy;
  double cz;
  double k;
};
constexpr Residual Z(double k = 0.0) { return Residual{0.0, 0.0, 1.0, k}; }
constexpr Residual kYPlus90{0.0, 1.0, 0.0, 90.0};
constexpr Residual kNinetyMinusY{0.0, -1.0, 0.0, 90.0};

// One outcome of a rule: a window on y or z and its result.
struct Entry {
  // Selects which angle the window tests; anything other than 'y' is read as z.
  char var;  // 'y' or 'z'
  Window window;
  int code;
  int flip;
  Residual residual;
};
Entry Y(double centre, double halfWidth, int code, int flip, Residual residual = Z()) {
  return Entry{'y', Around(centre, halfWidth), code, flip, residual};
}

// An x window with its entries. An exclusive rule takes every x in its
// window: when no entry applies the classifier fails with `error`. Any
// other rule hands such an x on to the next rule.
struct Rule {
  // Windows of different rules may overlap, so a rule's place in the list is part of its meaning.
  Window x;
  bool exclusive;
  // Read only when the rule is exclusive. Rules that hand on carry 0 here, so making one exclusive
  // without giving it an error would report success with no result set.
  int error;
  std::vector<Entry> entries;
};

struct Member {
  // Searched from front to back, with the first matching entry taken.
  std::vector<Rule> rules;
  // Returned when the list is exhausted, and also when the caller passes no angles.
  int noRuleError;
};

// The values index the first dimension of the table in NearZero, so the order of the two must
// agree.
enum class BaseBlock { A, B, C };

// The x-near-0 blocks A, B and C (always exclusive).
Rule NearZero(BaseBlock block, double w, int error) {
  // Each row holds code and flip for y at 0, 45, 90 and so on to 315. B is A with the flips of the
  // four diagonals exchanged; C is B with code 5 replaced by 7 and code 3 by 1. So y 45 gives 5/1
  // in A, 5/0 in B and 7/0 in C.
  static const int codes[3][8][2] = {
      {{0, 0}, {5, 1}, {1, 0}, {5, 0}, {0, 1}, {7, 0}, {3, 0}, {7, 1}},
      {{0, 0}, {5, 0}, {1, 0}, {5, 1}, {0, 1}, {7, 1}, {3, 0}, {7, 0}},
      {{0, 0}, {7, 0}, {1, 0}, {7, 1}, {0, 1}, {7, 1}, {1, 0}, {7, 0}},
  };
  const auto& c = codes[static_cast<int>(block)];
  Rule rule{Around(0.0, w), true, error, {}};
  // The y windows do not cover the whole turn: with w 10, y 20 lies between 0±10 and 45±10 and so
  // ends in the block's error. The residual is plain z throughout.
  for (int i = 0; i < 8; ++i) rule.entries.push_back(Y(45.0 * i, w, c[i][0], c[i][1]));
  return rule;
}

// V(w, c): x 90±w with z 0±w gives 2/0 (residual y + 90); x 270±w with z
// 0±w gives c/0 (residual 90 - y).
void AddV(std::vector<Rule>* rules, double w, int code270, bool exclusive, int error90, int error270) {
  // Here z has to be near 0 and y supplies the turn instead. With z 0 and y 30, x 90 gives code 2
  // with residual 120, and x 270 gives code270 with residual 60.
  rules->push_back(Rule{Around(90.0, w), exclusive, error90, {Entry{'z', Around(0.0, w), 2, 0, kYPlus90}}});
  rules->push_back(
      Rule{Around(270.0, w), exclusive, error270, {Entry{'z', Around(0.0, w), code270, 0, kNinetyMinusY}}});
}

// A rule that hands an x it cannot place on to the next rule.
Rule Single(Window x, std::vector<Entry> entries) { return Rule{x, false, 0, std::move(entries)}; }
Rule Single(double centre, double w, std::vector<Entry> entries) {
  return Single(Around(centre, w), std::move(entries));
}
Rule Exclusive(double centre, double w, int error, std::vector<Entry> entries) {
  return Rule{Around(centre, w), true, error, std::move(entries)};
}

// Works on the caller's own struct, so the angles passed to a classifier come back reduced even
// when no direction is found.
void Reduce(PartAngles* a) {
  a->x = NormalizeAngleDeg(a->x);
  a->y = NormalizeAngleDeg(a->y);
  a->z = NormalizeAngleDeg(a->z);
}

// Each output is optional. The angles must be reduced already, and the residual is reduced again
// because its constant can carry it past either end of the turn.
void SetResult(const PartAngles& a, int code, int flip, const Residual& r, int* outCode, double* outResidual,
               int* outFlip) {
  if (outCode != nullptr) *outCode = code;
  if (outFlip != nullptr) *outFlip = flip;
  if (outResidual != nullptr) {
    *outResidual = NormalizeAngleDeg(r.cx * a.x + r.cy * a.y + r.cz * a.z + r.k);
  }
}

// Looks for the first rule holding x that also has an entry holding y or z. The outputs are
// written only on a match; after a failure they keep what the caller had in them.
int Classify(const Member& member, PartAngles* angles, int* code, double* residual, int* flip) {
  if (angles == nullptr) return member.noRuleError;
  Reduce(angles);
  const PartAngles& a = *angles;
  for (const Rule& rule : member.rules) {
    if (!InWindow(rule.x, a.x)) continue;
    for (const Entry& e : rule.entries) {
      const double v = e.var == 'y' ? a.y : a.z;
      if (InWindow(e.window, v)) {
        SetResult(a, e.code, e.flip, e.residual, code, residual, flip);
        return 0;
      }
    }
    // Without this stop an x claimed by a block could be picked up by a later, overlapping rule,
    // and the block's own error code would be lost.
    if (rule.exclusive) return rule.error;
  }
  return member.noRuleError;
}

// Members 01, 02 and 12: disjoint x windows, one code for every failure.
Member DisjointMember(BaseBlock block, int error, std::vector<Entry> at45, std::vector<Entry> at315) {
  // The x windows are 350..10, 35..55, 80..100, 260..280 and 305..325. None overlap, so the order
  // of the rules has no effect here, and an x such as 20 gets the same error as a failed block.
  Member m{{}, error};
  m.rules.push_back(NearZero(block, 10.0, error));
  m.rules.push_back(Exclusive(45.0, 10.0, error, std::move(at45)));
  AddV(&m.rules, 10.0, 4, true, error, error);
  m.rules.push_back(Exclusive(315.0, 10.0, error, std::move(at315)));
  return m;
}

// Built on the first call and shared by all later ones. For x 45, y 180, z 100 the 45 block gives
// 6/1 with residual 100 - 90 = 10.
const Member& Member01() {
  static const Member m =
      DisjointMember(BaseBlock::A, kPartDirectionNoWindow, {Y(0, 10, 6, 0, Z(90)), Y(180, 10, 6, 1, Z(-90))},
                     {Y(0, 10, 8, 0, Z(90)), Y(180, 10, 8, 1, Z(-90))});
  return m;
}

// Uses the same windows as 01 but block B and plain z as residual: x 45, y 180, z 100 gives 6/1
// with residual 100. Failures have a code of their own.
const Member& Member02() {
  static const Member m = DisjointMember(BaseBlock::B, kPartDirection02NoWindow, {Y(0, 10, 6, 0), Y(180, 10, 6, 1)},
                                         {Y(0, 10, 8, 0), Y(180, 10, 8, 1)});
  return m;
}

// Differs from 01 only for y near 0 in the 45 and 315 blocks: x 45, y 0, z 30 gives 0/0 with
// residual 30 here, but 6/0 with residual 120 in 01.
const Member& Member12() {
  static const Member m =
      DisjointMember(BaseBlock::A, kPartDirectionNoWindow, {Y(0, 10, 0, 0), Y(180, 10, 6, 1, Z(-90))},
                     {Y(0, 10, 0, 0), Y(180, 10, 8, 1, Z(-90))});
  return m;
}

// Members 04 and 08: every x window an exclusive block with its own code.
struct BlockMember {
  // The vectors are named after the centre of their x window; the 30 and 330 blocks are 5 degrees
  // wide to each side, the other two 10.
  BaseBlock block;
  int code270;
  std::vector<Entry> at30, at45, at315, at330;
};
Member AllExclusive(int base, BlockMember b) {
  // The offset added to base tells which x block failed: 1 near 0, 2 at 30, 3 at 45, 4 at 90, 5 at
  // 270, 6 at 315, 7 at 330, and 8 when x lies in none of them. Neighbouring blocks share one edge
  // value, and the one pushed first takes it: x 35 belongs to the 30 block.
  Member m{{}, base + 8};
  m.rules.push_back(NearZero(b.block, 10.0, base + 1));
  m.rules.push_back(Exclusive(30.0, 5.0, base + 2, std::move(b.at30)));
  m.rules.push_back(Exclusive(45.0, 10.0, base + 3, std::move(b.at45)));
  AddV(&m.rules, 10.0, b.code270, true, base + 4, base + 5);
  m.rules.push_back(Exclusive(315.0, 10.0, base + 6, std::move(b.at315)));
  m.rules.push_back(Exclusive(330.0, 5.0, base + 7, std::move(b.at330)));
  return m;
}

// For x 30, y 35, z 20 the 30 block gives 5/1 with residual 20 + 144.74 = 164.74. With y 60 no
// entry holds and the result is base + 2.
const Member& Member04() {
  static const Member m =
      AllExclusive(kPartDirection04Base, {BaseBlock::B,
                                          4,
                                          {Y(35, 10, 5, 1, Z(144.74)), Y(145, 10, 5, 0, Z(-144.74)),
                                           Y(215, 10, 8, 0, Z(-125.26)), Y(325, 10, 8, 1, Z(125.26))},
                                          {Y(0, 10, 6, 0), Y(90, 10, 1, 0, Z(180)), Y(180, 10, 6, 1), Y(270, 10, 4, 0)},
                                          {Y(0, 10, 8, 0), Y(90, 10, 2, 0), Y(180, 10, 8, 1), Y(270, 10, 3, 0, Z(180))},
                                          {Y(35, 10, 6, 1, Z(125.26)), Y(145, 10, 6, 0, Z(-125.26)),
                                           Y(215, 10, 7, 0, Z(-144.74)), Y(325, 10, 7, 1, Z(144.74))}});
  return m;
}

// Has the x and y windows of 04, but the residual is plain z except in the 90 and 270 blocks, and
// near x 0 it uses block C.
const Member& Member08() {
  static const Member m =
      AllExclusive(kPartDirection08Base, {BaseBlock::C,
                                          6,
                                          {Y(35, 10, 7, 0), Y(145, 10, 7, 1), Y(215, 10, 8, 1), Y(325, 10, 8, 0)},
                                          {Y(0, 10, 8, 0), Y(90, 10, 3, 0), Y(180, 10, 8, 1), Y(270, 10, 4, 0)},
                                          {Y(0, 10, 8, 0), Y(90, 10, 5, 0), Y(180, 10, 8, 1), Y(270, 10, 3, 0)},
                                          {Y(35, 10, 8, 0), Y(145, 10, 8, 1), Y(215, 10, 7, 1), Y(325, 10, 7, 0)}});
  return m;
}

// The other members: single rules before and after the x-near-0 block,
// which fails with base + 1; base + 8 when no rule applies.
Member SingleRules(int base, std::vector<Rule> before, BaseBlock block, double blockWidth, std::vector<Rule> middle,
                   double vWidth, int code270, std::vector<Rule> after) {
  // Rules in `before` are meant for x values that the exclusive block near 0 would otherwise keep.
  // Only that block has an error of its own; an x that falls through all other rules ends in base
  // + 8.
  Member m{std::move(before), base + 8};
  m.rules.push_back(NearZero(block, blockWidth, base + 1));
  for (auto& r : middle) m.rules.push_back(std::move(r));
  // With exclusive false the two zeros are not returned; an x near 90 or 270 whose z is not near 0
  // goes on down the list.
  AddV(&m.rules, vWidth, code270, false, 0, 0);
  for (auto& r : after) m.rules.push_back(std::move(r));
  return m;
}

// The windows overlap on purpose of the hand-on rule: x 25, y 90 lies in the rule at 21, finds no
// y there, and is placed by the rule at 30 as 1/0 with residual z + 180.
const Member& Member05() {
  static const Member m =
      SingleRules(kPartDirection04Base, {}, BaseBlock::B, 10.0,
                  {Single(21, 10, {Y(41, 10, 5, 1, Z(157.79)), Y(139, 10, 5, 0, Z(-157.79))}),
                   Single(30, 10, {Y(90, 10, 1, 0, Z(180))}),
                   Single(38, 10, {Y(207, 10, 8, 0, Z(-140.77)), Y(333, 10, 8, 1, Z(140.77))}),
                   Single(45, 10, {Y(0, 10, 6, 0), Y(180, 10, 6, 1)}), Single(60, 10, {Y(270, 10, 4, 0)})},
                  10.0, 4,
                  {Single(300, 10, {Y(90, 10, 2, 0)}), Single(315, 10, {Y(0, 10, 8, 0), Y(180, 10, 8, 1)}),
                   Single(322, 10, {Y(27, 10, 6, 1, Z(140.77)), Y(153, 10, 6, 0, Z(-140.77))}),
                   Single(330, 10, {Y(270, 10, 3, 0, Z(180))}),
                   Single(339, 10, {Y(221, 10, 7, 0, Z(-157.79)), Y(319, 10, 7, 1, Z(157.79))})});
  return m;
}

// Shares the windows of 05 with other codes and without constants on z: x 25, y 90 gives 3/0 with
// residual z.
const Member& Member09() {
  static const Member m =
      SingleRules(kPartDirection09Base, {}, BaseBlock::C, 10.0,
                  {Single(21, 10, {Y(41, 10, 7, 0), Y(139, 10, 7, 1)}), Single(30, 10, {Y(90, 10, 3, 0)}),
                   Single(38, 10, {Y(207, 10, 8, 1), Y(333, 10, 8, 0)}),
                   Single(45, 10, {Y(0, 10, 8, 0), Y(180, 10, 8, 1)}), Single(60, 10, {Y(270, 10, 4, 0)})},
                  10.0, 6,
                  {Single(300, 10, {Y(90, 10, 5, 0)}), Single(315, 10, {Y(0, 10, 8, 0), Y(180, 10, 8, 1)}),
                   Single(322, 10, {Y(27, 10, 8, 0), Y(153, 10, 8, 1)}), Single(330, 10, {Y(270, 10, 3, 0)}),
                   Single(339, 10, {Y(221, 10, 7, 1), Y(319, 10, 7, 0)})});
  return m;
}

// For x 344, y 223, z 200 the last rule gives 7/0 with residual 200 - 163.68 = 36.32. One x window
// is given by its bounds because it is not centred like the rest.
const Member& Member06() {
  static const Member m =
      SingleRules(kPartDirection06Base, {}, BaseBlock::B, 5.0,
                  {Single(16, 5, {Y(43, 5, 5, 1, Z(163.68)), Y(137, 5, 5, 0, Z(-163.68))}),
                   Single(Window{17.7, 27.5}, {Y(90, 5, 1, 0, Z(180))}),
                   Single(41, 5, {Y(201, 5, 8, 0, Z(-149.64)), Y(339, 5, 8, 1, Z(149.64))}),
                   Single(45, 5, {Y(0, 5, 6, 0), Y(180, 5, 6, 1)}), Single(67.5, 5, {Y(270, 5, 4, 0)})},
                  5.0, 4,
                  {Single(292.5, 5, {Y(90, 5, 2, 0)}), Single(315, 5, {Y(0, 5, 8, 0), Y(180, 5, 8, 1)}),
                   Single(319, 5, {Y(21, 5, 6, 1, Z(149.64)), Y(159, 5, 6, 0, Z(-149.64))}),
                   Single(337.5, 5, {Y(270, 5, 3, 0, Z(180))}),
                   Single(344, 5, {Y(223, 5, 7, 0, Z(-163.68)), Y(317, 5, 7, 1, Z(163.68))})});
  return m;
}

// Shares the windows of 06, so a changed window there needs the same look here. For x 344, y 223
// it gives 7/1 with residual z.
const Member& Member10() {
  static const Member m =
      SingleRules(kPartDirection10Base, {}, BaseBlock::C, 5.0,
                  {Single(16, 5, {Y(43, 5, 7, 0), Y(137, 5, 7, 1)}), Single(Window{17.7, 27.5}, {Y(90, 5, 3, 0)}),
                   Single(41, 5, {Y(201, 5, 8, 1), Y(339, 5, 8, 0)}), Single(45, 5, {Y(0, 5, 8, 0), Y(180, 5, 8, 1)}),
                   Single(67.5, 5, {Y(270, 5, 4, 0)})},
                  5.0, 6,
                  {Single(292.5, 5, {Y(90, 5, 5, 0)}), Single(315, 5, {Y(0, 5, 8, 0), Y(180, 5, 8, 1)}),
                   Single(319, 5, {Y(21, 5, 8, 0), Y(159, 5, 8, 1)}), Single(337.5, 5, {Y(270, 5, 3, 0)}),
                   Single(344, 5, {Y(223, 5, 7, 1), Y(317, 5, 7, 0)})});
  return m;
}

// The block near 0 comes first and keeps x up to 5, so the rule at 8 is reached only for x above
// 5. For x 44, y 191, z 10 the result is 8/0 with residual 10 - 164.29, reduced to 205.71.
const Member& Member07() {
  static const Member m =
      SingleRules(kPartDirection07Base, {}, BaseBlock::B, 5.0,
                  {Single(8, 5, {Y(44, 5, 5, 1, Z(171.99)), Y(136, 5, 5, 0, Z(-171.99))}),
                   Single(11.25, 5, {Y(90, 5, 1, 0, Z(180))}),
                   Single(44, 5, {Y(191, 5, 8, 0, Z(-164.29)), Y(349, 5, 8, 1, Z(164.29))}),
                   Single(45, 5, {Y(0, 5, 6, 0), Y(180, 5, 6, 1)}), Single(78.75, 5, {Y(270, 5, 4, 0)})},
                  5.0, 4,
                  {Single(281.25, 5, {Y(90, 5, 2, 0)}), Single(315, 5, {Y(0, 5, 8, 0), Y(180, 5, 8, 1)}),
                   Single(316, 5, {Y(11, 5, 6, 1, Z(164.29)), Y(169, 5, 6, 0, Z(-164.29))}),
                   Single(348.75, 5, {Y(270, 5, 3, 0, Z(180))}),
                   Single(352, 5, {Y(224, 5, 7, 0, Z(-171.99)), Y(316, 5, 7, 1, Z(171.99))})});
  return m;
}

// Shares the windows of 07. For x 44, y 191, z 10 it gives 8/1 with residual 10.
const Member& Member11() {
  static const Member m =
      SingleRules(kPartDirection11Base, {}, BaseBlock::C, 5.0,
                  {Single(8, 5, {Y(44, 5, 7, 0), Y(136, 5, 7, 1)}), Single(11.25, 5, {Y(90, 5, 3, 0)}),
                   Single(44, 5, {Y(191, 5, 8, 1), Y(349, 5, 8, 0)}), Single(45, 5, {Y(0, 5, 8, 0), Y(180, 5, 8, 1)}),
                   Single(78.75, 5, {Y(270, 5, 4, 0)})},
                  5.0, 6,
                  {Single(281.25, 5, {Y(90, 5, 5, 0)}), Single(315, 5, {Y(0, 5, 8, 0), Y(180, 5, 8, 1)}),
                   Single(316, 5, {Y(11, 5, 8, 0), Y(169, 5, 8, 1)}), Single(348.75, 5, {Y(270, 5, 3, 0)}),
                   Single(352, 5, {Y(224, 5, 7, 1), Y(316, 5, 7, 0)})});
  return m;
}

// The rules at 4 and 5.625 must precede the block near 0, which covers x up to 5: x 4, y 45 gives
// 5/1 with residual z + 176.02, where block B would give 5/0 with z. Likewise 45±2 stands before
// 45±5, so x 45, y 184.5, which suits both, gives 8/0 and not 6/1.
const Member& Member13() {
  static const Member m =
      SingleRules(kPartDirection13Base,
                  {Single(4, 2, {Y(45, 2, 5, 1, Z(176.02)), Y(135, 2, 5, 0, Z(-176.02))}),
                   Single(5.625, 2, {Y(90, 2, 1, 0, Z(180))})},
                  BaseBlock::B, 5.0,
                  {Single(45, 2, {Y(186, 2, 8, 0, Z(-172.07)), Y(354, 2, 8, 1, Z(172.07))}),
                   Single(45, 5, {Y(0, 5, 6, 0), Y(180, 5, 6, 1)}), Single(84.375, 2, {Y(270, 5, 4, 0)})},
                  5.0, 4,
                  {Single(275.625, 2, {Y(90, 5, 2, 0)}), Single(315, 5, {Y(0, 5, 8, 0), Y(180, 5, 8, 1)}),
                   Single(315, 2, {Y(6, 2, 6, 1, Z(172.07)), Y(174, 2, 6, 0, Z(-172.07))}),
                   Single(354.375, 2, {Y(270, 5, 3, 0, Z(180))}),
                   Single(356, 2, {Y(225, 2, 7, 0, Z(-176.02)), Y(315, 2, 7, 1, Z(176.02))})});
  return m;
}

// The early rules matter here as in 13: x 5, y 90 gives 3/0 from the rule at 5.625, where block C
// would give 1/0.
const Member& Member14() {
  static const Member m = SingleRules(
      kPartDirection14Base, {Single(4, 2, {Y(45, 2, 7, 0), Y(135, 2, 7, 1)}), Single(5.625, 2, {Y(90, 2, 3, 0)})},
      BaseBlock::C, 5.0,
      {Single(45, 2, {Y(186, 2, 8, 1), Y(354, 2, 8, 0)}), Single(45, 5, {Y(0, 5, 8, 0), Y(180, 5, 8, 1)}),
       Single(84.375, 2, {Y(270, 5, 4, 0)})},
      5.0, 6,
      {Single(275.625, 2, {Y(90, 5, 5, 0)}), Single(315, 5, {Y(0, 2, 8, 0), Y(180, 2, 8, 1)}),
       Single(315, 2, {Y(6, 2, 8, 0), Y(174, 2, 8, 1)}), Single(354.375, 2, {Y(270, 5, 3, 0)}),
       Single(356, 2, {Y(225, 2, 7, 1), Y(315, 2, 7, 0)})});
  return m;
}

}  // namespace

// ---- Measuring
// ------------------------------------------------------------------------------------

int MeasurePartOrientation1(const PartAxisSegments& segments, PartAngles* angles, int axisOrder) {
  // Takes z and x from segment p and y from segment q. The order is fixed: x is read after the
  // turn by z, and y after the further turn by x.
  Frame f;
  if (const int status = ToPartFrame(segments, axisOrder, kPartMeasureBadAxisOrder, &f); status != 0) {
    return status;
  }
  PartAngles a{0.0, 0.0, 0.0};
  if (const int status = MeasureZ(&f, f.p1, f.p2, &a); status != 0) return status;
  if (const int status = GetPlaneAngle(f.p1, f.p2, 0, &a.x); status != 0) return status;
  Rotate(&f, MatrixRotateX, a.x);
  double b = 0.0;
  if (const int status = GetPlaneAngle(f.q1, f.q2, 1, &b); status != 0) return status;
  a.y = 180.0 - b;
  // Reached only when every reading succeeded, so a failing call leaves the caller's angles as
  // they were.
  if (angles != nullptr) *angles = a;
  return 0;
}

int MeasurePartOrientation2(const PartAxisSegments& segments, PartAngles* angles, int axisOrder) {
  Frame f;
  if (const int status = ToPartFrame(segments, axisOrder, kPartMeasureBadAxisOrder, &f); status != 0) {
    return status;
  }
  PartAngles a{0.0, 0.0, 0.0};
  // The roles are swapped against the first function: q supplies z and x, and p supplies y.
  if (const int status = MeasureZ(&f, f.q1, f.q2, &a); status != 0) return status;
  if (const int status = GetPlaneAngle(f.q1, f.q2, 0, &a.x); status != 0) return status;
  Rotate(&f, MatrixRotateX, a.x);
  double b = 0.0;
  if (const int status = GetPlaneAngle(f.p1, f.p2, 1, &b); status != 0) return status;
  a.y = -b;
  if (angles != nullptr) *angles = a;
  return 0;
}

int MeasurePartOrientation3(const PartAxisSegments& segments, PartAngles* angles, int axisOrder) {
  Frame f;
  if (const int status = ToPartFrame(segments, axisOrder, kPartMeasure3BadAxisOrder, &f); status != 0) {
    return status;
  }
  PartAngles a{0.0, 0.0, 0.0};
  if (const int status = MeasureZ(&f, f.p1, f.p2, &a); status != 0) return status;
  if (const int status = GetPlaneAngle(f.p1, f.p2, 0, &a.x); status != 0) return status;
  // Rotations keep lengths, so it makes no difference that this is taken before the turn by x. A q
  // segment under 0.1 is too short to give a direction, and y is then set to 0 instead of failing.
  const double length = std::sqrt((f.q1.x - f.q2.x) * (f.q1.x - f.q2.x) + (f.q1.y - f.q2.y) * (f.q1.y - f.q2.y) +
                                  (f.q1.z - f.q2.z) * (f.q1.z - f.q2.z));
  if (length < 0.1) {
    a.y = 0.0;
  } else {
    Rotate(&f, MatrixRotateX, a.x);
    double b = 0.0;
    if (const int status = GetPlaneAngle(f.q1, f.q2, 1, &b); status != 0) return status;
    a.y = 90.0 - b;
  }
  if (angles != nullptr) *angles = a;
  return 0;
}

int MeasurePartOrientation4(const PartAxisSegments& segments, PartAngles* angles, int axisOrder) {
  Frame f;
  if (const int status = ToPartFrame(segments, axisOrder, kPartMeasureBadAxisOrder, &f); status != 0) {
    return status;
  }
  PartAngles a{0.0, 0.0, 0.0};
  // Unlike the other three, z is used without the quarter turn and y is read before x, so the
  // angles do not mean the same as theirs.
  if (const int status = GetPlaneAngle(f.p1, f.p2, 2, &a.z); status != 0) return status;
  Rotate(&f, MatrixRotateZ, a.z);
  double b = 0.0;
  if (const int status = GetPlaneAngle(f.p1, f.p2, 1, &b); status != 0) return status;
  a.y = -b;
  // Negating y again turns the frame by the measured b: b 30 stores y -30 and turns by +30. Only
  // then is q read for x.
  Rotate(&f, MatrixRotateY, -a.y);
  if (const int status = GetPlaneAngle(f.q1, f.q2, 0, &b); status != 0) return status;
  a.x = b - 90.0;
  if (angles != nullptr) *angles = a;
  return 0;
}

// ---- Classifying
// ----------------------------------------------------------------------------------

int ClassifyPartDirection01(PartAngles* angles, int* code, double* residual, int* flip) {
  return Classify(Member01(), angles, code, residual, flip);
}
int ClassifyPartDirection02(PartAngles* angles, int* code, double* residual, int* flip) {
  return Classify(Member02(), angles, code, residual, flip);
}

int ClassifyPartDirection03(PartAngles* angles, int* code, double* residual, int* flip) {
  PartAngles scratch{0.0, 0.0, 0.0};
  // Missing angles count as all zero, giving code 0 with residual 0, where the table classifiers
  // fail.
  if (angles == nullptr) angles = &scratch;
  Reduce(angles);
  const PartAngles& a = *angles;
  const Window x0 = Around(0, 10);
  if (InWindow(Around(0, 10), a.y)) {
    // With y near 0, an x outside the four windows, such as 45, keeps code 0.
    int c = 0;
    if (InWindow(x0, a.x)) {
      c = 0;
    } else if (InWindow(Around(180, 10), a.x)) {
      c = 5;
    } else if (InWindow(Around(90, 10), a.x)) {
      c = 3;
    } else if (InWindow(Around(270, 10), a.x)) {
      c = 1;
    }
    SetResult(a, c, 0, Z(), code, residual, flip);
  } else if (InWindow(Around(90, 10), a.y) && InWindow(Around(0, 10), a.z)) {
    // The turn comes from x here: x 30 gives -30 - 90, reduced to 240. The opposite case below
    // gives 30 + 90 = 120.
    SetResult(a, 4, 0, Residual{-1.0, 0.0, 0.0, -90.0}, code, residual, flip);
  } else if (InWindow(Around(270, 10), a.y) && InWindow(Around(0, 10), a.z)) {
    SetResult(a, 2, 0, Residual{1.0, 0.0, 0.0, 90.0}, code, residual, flip);
  } else {
    // Everything else also counts as code 0, so this classifier cannot fail. That includes y near
    // 90 or 270 when z is not near 0.
    SetResult(a, 0, 0, Z(), code, residual, flip);
  }
  return 0;
}

int ClassifyPartDirection04(PartAngles* angles, int* code, double* residual, int* flip) {
  return Classify(Member04(), angles, code, residual, flip);
}
int ClassifyPartDirection05(PartAngles* angles, int* code, double* residual, int* flip) {
  return Classify(Member05(), angles, code, residual, flip);
}
int ClassifyPartDirection06(PartAngles* angles, int* code, double* residual, int* flip) {
  return Classify(Member06(), angles, code, residual, flip);
}
int ClassifyPartDirection07(PartAngles* angles, int* code, double* residual, int* flip) {
  return Classify(Member07(), angles, code, residual, flip);
}
int ClassifyPartDirection08(PartAngles* angles, int* code, double* residual, int* flip) {
  return Classify(Member08(), angles, code, residual, flip);
}
int ClassifyPartDirection09(PartAngles* angles, int* code, double* residual, int* flip) {
  return Classify(Member09(), angles, code, residual, flip);
}
int ClassifyPartDirection10(PartAngles* angles, int* code, double* residual, int* flip) {
  return Classify(Member10(), angles, code, residual, flip);
}
int ClassifyPartDirection11(PartAngles* angles, int* code, double* residual, int* flip) {
  return Classify(Member11(), angles, code, residual, flip);
}
int ClassifyPartDirection12(PartAngles* angles, int* code, double* residual, int* flip) {
  return Classify(Member12(), angles, code, residual, flip);
}
int ClassifyPartDirection13(PartAngles* angles, int* code, double* residual, int* flip) {
  return Classify(Member13(), angles, code, residual, flip);
}
int ClassifyPartDirection14(PartAngles* angles, int* code, double* residual, int* flip) {
  return Classify(Member14(), angles, code, residual, flip);
}

// ---- Straight parts
// -------------------------------------------------------------------------------

int AxisInclinationAngle(const Point3d& a, const Point3d& b, int axis, double* angle) {
  // The difference along the axis is a minus b for x and z but b minus a for y, so exchanging the
  // ends changes the sign of the angle. An axis other than 0..2 returns -1 and leaves *angle
  // alone.
  double d = 0.0;
  switch (axis) {
    case 0:
      d = a.x - b.x;
      break;
    case 1:
      d = b.y - a.y;
      break;
    case 2:
      d = a.z - b.z;
      break;
    default:
      return -1;
  }
  double r = 0.0;
  const int status = PartEndDistance(a, b, axis, &r);
  if (status != 0) return status;
  double result = 0.0;
  // Besides avoiding the division, this settles the case of no difference at all: d 0 and r 0 give
  // 90, where 0 / 0 would give no number. Otherwise d 3 and r 3 give 45.
  if (r == 0.0) {
    result = d >= 0.0 ? 90.0 : -90.0;
  } else {
    result = std::atan(d / r) / kRadiansPerDegree;
  }
  if (angle != nullptr) *angle = result;
  return 0;
}

int ClassifyAxisDirection(double angle, int axisOrder, int* code) {
  int scratch = 0;
  if (code == nullptr) code = &scratch;
  *code = 0;
  // The axis order decides which of the codes 5 and 7 stands for a rising and which for a falling
  // slope. An unknown order fails with *code already 0.
  int nearFortyFive = 0;
  int nearMinusFortyFive = 0;
  switch (axisOrder) {
    case 1:
    case 2:
    case 4:
      nearFortyFive = 7;
      nearMinusFortyFive = 5;
      break;
    case 3:
    case 5:
      nearFortyFive = 5;
      nearMinusFortyFive = 7;
      break;
    default:
      return kAxisDirectionBadOrder;
  }
  double a = NormalizeAngleDeg(angle);
  // Opposite directions count as the same line, so the left half turn is folded over: 225 becomes
  // 45 and 135 becomes 315.
  if (a > 90.0 && a <= 270.0) a = NormalizeAngleDeg(a + 180.0);
  // Both windows reach 10 degrees to each side; an angle outside them still succeeds, with code 0.
  // An input of -45 arrives as 315 and gives 5 for order 1 and 7 for order 3.
  if (a >= 35.0 && a <= 55.0) {
    *code = nearFortyFive;
  } else if (a >= 305.0 && a <= 325.0) {
    *code = nearMinusFortyFive;
  }
  return 0;
}
