/*
 * Builds the section drawing of one block of layers as two new class 64 records. The main one, on
 * the block's first layer plus 39, takes visible copies of the element sections, whose stored
 * originals are hidden in the same step, then joint pieces between plain walls and between beams
 * at the crossings. The second, on the first layer itself, takes the upper lines of the grid
 * lines. BuildSectionOutputRecords drives it all: the helpers add figures to a record that is
 * still uncommitted, and it reaches the store only when something was added.
 */
#include "convert_arch_elec/auto_arch_sections.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/plane2d.h"
#include "geometry/vector.h"
#include "parts/conveyance_helpers.h"
#include "parts/part_primitives.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

constexpr int32_t kOutputClass = 64;
constexpr int32_t kOutputModeNo = 7;
// Neither this offset nor offset 0, the two layers written here, is a section role, so an output
// record met in the element chain would not be copied again.
constexpr int32_t kSectionOffset = 39;
constexpr uint8_t kHiddenFlag = 125;
constexpr int32_t kElementModeNo = 7;

// The argument is the layer number less the block's first layer: with a block beginning at 100, an
// element on layer 119 has offset 19 and counts, one on 118 does not.
bool IsSectionRole(int32_t offset) {
  switch (offset) {
    case 4:
    case 9:
    case 19:
    case 20:
    case 21:
    case 22:
    case 25:
    case 29:
      return true;
    default:
      return false;
  }
}

// SRectangle2 holds its flag byte and child chain directly, SCircle2 inside `head`. These
// overloads hide the difference so that TakeVisibleSection can serve both.
uint8_t& FigureFlag(SRectangle2& r) { return r.atr; }
uint8_t& FigureFlag(SCircle2& r) { return r.head.atr; }
Index*& Children(SRectangle2& r) { return r.children; }
Index*& Children(SCircle2& r) { return r.head.children; }

// Hides the element's figure and hands back a visible copy with the lower
// end marked; false when the element has no such record.
template <typename Record>
bool TakeVisibleSection(Index* element, int32_t kind, int32_t marking, Record* copy) {
  // GetSubrecordData gives access to the element's own data, so the writes through `stored` below
  // change the element itself, while `copy` belongs to the caller.
  void* data = nullptr;
  if (GetSubrecordData(element, kind, 1, &data) != 0 || data == nullptr) return false;
  auto* stored = static_cast<Record*>(data);
  std::memcpy(static_cast<void*>(copy), stored, sizeof(Record));
  // The byte copy also took the pointer to the child chain; without this reset the copy and the
  // stored figure would both point at the same chain.
  Children(*copy) = nullptr;
  FigureFlag(*stored) = kHiddenFlag;
  // Figure and ends carry separate flag bytes, so each is hidden on the original and shown on the
  // copy.
  stored->s[0].head.atr = kHiddenFlag;
  stored->s[1].head.atr = kHiddenFlag;
  FigureFlag(*copy) = 0;
  copy->s[0].head.atr = 0;
  copy->s[1].head.atr = 0;
  // Only the copy is marked; the hidden original keeps its `sur` and `hat` words.
  MarkLowerSectionEnd(copy, marking);
  return true;
}

// The counterpart of TakeVisibleSection for pipes, whose ends are the named members `sta` and
// `end`, each with its own child chain. No end marking is applied, so no marking value is passed.
bool TakeVisiblePipe(Index* element, PPipe* copy) {
  void* data = nullptr;
  if (GetSubrecordData(element, kKindPpipe, 1, &data) != 0 || data == nullptr) return false;
  auto* stored = static_cast<PPipe*>(data);
  std::memcpy(static_cast<void*>(copy), stored, sizeof(PPipe));
  copy->sta.children = nullptr;
  copy->end.children = nullptr;
  stored->atr = kHiddenFlag;
  stored->sta.atr = kHiddenFlag;
  stored->end.atr = kHiddenFlag;
  copy->atr = 0;
  copy->sta.atr = 0;
  copy->end.atr = 0;
  return true;
}

// Commits a record that received subrecords, else frees it.
DbStatus AutoArchSectionsCommitWhenFilled(Index* record) {
  // An empty record is freed and reported as success, since having nothing to draw is no error.
  // The record is given up on every path, including a failed commit, so a caller must neither use
  // nor free it afterwards.
  if (record->firstSubrecord == nullptr) {
    FreeEntity(record);
    return 0;
  }
  const DbStatus status = CommitEntity(record, kCommitAdd);
  if (status != 0) FreeEntity(record);
  return status;
}

// An element may hold a rectangle, a pipe and a circle section; the three tests are independent,
// and each kind found gives one copy. Only the first record of each kind is looked at. The first
// failed add ends the walk, and the caller then frees the output record.
DbStatus AddSectionCopies(Index* record, int32_t firstLayer, Index* elementChain, int32_t marking) {
  for (Index* element = elementChain; element != nullptr; element = element->next) {
    int32_t mode = 0, modeNo = 0;
    if (GetEntityMode(element, &mode, &modeNo) != 0 || modeNo != kElementModeNo) continue;
    int32_t layer = 0;
    // The layer word has other data above its low 16 bits, so it is masked before the block's
    // start is subtracted: 0x00020068 is layer 104, which is offset 4 in a block beginning at 100.
    if (GetEntityLayer(element, &layer) != 0 || !IsSectionRole((layer & 0xFFFF) - firstLayer)) continue;
    SRectangle2 box{};
    if (TakeVisibleSection(element, kKindSrectangle2, marking, &box)) {
      if (const DbStatus status = AddSubrecords(record, kKindSrectangle2, {&box}); status != 0) return status;
    }
    PPipe pipe{};
    if (TakeVisiblePipe(element, &pipe)) {
      if (const DbStatus status = AddSubrecords(record, kKindPpipe, {&pipe}); status != 0) return status;
    }
    SCircle2 round{};
    if (TakeVisibleSection(element, kKindScircle2, marking, &round)) {
      if (const DbStatus status = AddSubrecords(record, kKindScircle2, {&round}); status != 0) return status;
    }
  }
  return 0;
}

DbStatus AddUpperLines(Index* record, Index* gridChain) {
  for (Index* line = gridChain; line != nullptr; line = line->next) {
    // Only a grid line with exactly two `pline` records has an upper line, and it is the second
    // one; lines with one or three are passed over.
    if (CountSubrecords(line, kKindPline) != 2) continue;
    PLine upper{};
    if (GetSubrecord(line, kKindPline, 2, &upper) != 0) continue;
    upper.atr = 0;
    upper.children = nullptr;
    if (const DbStatus status = AddSubrecords(record, kKindPline, {&upper}); status != 0) return status;
  }
  return 0;
}

constexpr int32_t kMaxBeamsPerSet = 20;
// 0.1 degree, the angle tolerance of the parallel test.
constexpr double kBeamParallelTolerance = 0.0017453292522222226;

double AutoArchSectionsPlanDistance(const double a[3], const double b[3]) {
  return std::hypot(a[0] - b[0], a[1] - b[1]);
}

double PlanDot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1]; }

void Reverse(double v[3]) {
  for (int k = 0; k < 3; ++k) v[k] = -v[k];
}

// The end of the section nearer to the point in plan; the second on a tie.
const SRectangle& NearerEnd(const SRectangle2& box, const double point[3]) {
  // The result refers into `box`, so `box` must outlive it. BuildBeamJoint also compares its
  // address to learn which end was chosen, so returning a copy would break that test.
  return AutoArchSectionsPlanDistance(box.s[0].o, point) < AutoArchSectionsPlanDistance(box.s[1].o, point) ? box.s[0]
                                                                                                           : box.s[1];
}

// The first `srectangle2` of the group's first member of the class.
bool FirstSectionOfClass(Index* group, int32_t classNo, SRectangle2* box) {
  for (Index* m = group; m != nullptr; m = m->next) {
    int32_t c = 0;
    if (GetEntityClass(m, &c) != 0 || c != classNo) continue;
    // The search ends at the first member of the class even when that member has no section; later
    // members of the same class are not tried.
    return GetSubrecord(m, kKindSrectangle2, 1, box) == 0;
  }
  return false;
}

// A copy of a plain wall's line: its first `kbzino` has wall kind 2.
bool IsPlainWallLine(uint32_t number, uint64_t* wallGroup) {
  Index* line = nullptr;
  if (CopyEntityByNumber(EntityIdFromShort(number), &line) != 0 || line == nullptr) return false;
  KbzinoRecord wall{};
  const bool plain = GetSubrecord(line, kKindKbzino, 1, &wall) == 0 && wall.type == 2;
  // CopyEntityByNumber hands over a copy, which is freed here on both outcomes once the wall
  // record has been read.
  FreeEntity(line);
  *wallGroup = wall.ino;
  return plain;
}

// Turns the two ends of a wall joint so that the piece is not twisted.
void AlignWallJointEnds(SRectangle2* joint) {
  Point3d a[2], b[2];
  for (int k = 0; k < 2; ++k) {
    const SRectangle& end = joint->s[k];
    // Each end is taken as a segment of full width r[0] along its x axis, centred on `o`; `a` and
    // `b` are these segments for the first and second end.
    const double half = end.r[0] / 2.0;
    Point3d* line = k == 0 ? a : b;
    line[0] = Point3d{end.o[0] - half * end.x[0], end.o[1] - half * end.x[1], end.o[2] - half * end.x[2]};
    line[1] = Point3d{end.o[0] + half * end.x[0], end.o[1] + half * end.x[1], end.o[2] + half * end.x[2]};
  }
  Point3d meet{};
  if (IntersectLineLine2D(a[0], a[1], b[0], b[1], &meet) == 0) {
    for (SRectangle& end : joint->s) {
      // An end whose centre lies within 0.1 of the meeting point in both x and y has no usable
      // direction away from it and keeps its x axis.
      if (std::fabs(end.o[0] - meet.x) <= 0.1 && std::fabs(end.o[1] - meet.y) <= 0.1) continue;
      const double away[3] = {end.o[0] - meet.x, end.o[1] - meet.y, 0.0};
      // Both x axes are made to point away from the meeting point, so that equal sides of the two
      // ends face each other. With the meeting point at (0, 0), an end at (500, 0) and x = (-1,
      // 0), the product is -500 and x becomes (1, 0).
      if (PlanDot(end.x, away) < 0.0) Reverse(end.x);
    }
    for (SRectangle& end : joint->s) {
      Point3d normal{};
      // The normal is derived again from x and the vertical for both ends, since an x axis
      // reversed above no longer fits its old z.
      UnitCrossProduct(Point3d{end.x[0], end.x[1], end.x[2]}, Point3d{0, 0, 1}, &normal);
      end.z[0] = normal.x, end.z[1] = normal.y, end.z[2] = normal.z;
    }
  } else if (PlanDot(joint->s[0].z, joint->s[1].z) < 0.0) {
    // With no meeting point the ends are compared by their normals. Turning x and z together is a
    // half turn about the third axis, so the end is not mirrored.
    Reverse(joint->s[1].x);
    Reverse(joint->s[1].z);
  }
}

// The retained plain-wall sections of a crossing's lines, in reference order.
std::vector<SRectangle2> PlainWallSections(Index* crossing) {
  std::vector<uint32_t> refs;
  // All `kabeno` references come before the `partno` ones, and this order decides which wall is
  // the earlier one of a joint. A number listed twice is kept twice.
  for (const int32_t kind : {kKindKabeno, kKindPartno}) {
    const int32_t count = CountSubrecords(crossing, kind);
    for (int32_t n = 1; n <= count; ++n) {
      uint32_t number = 0;
      if (GetSubrecord(crossing, kind, n, &number) == 0) refs.push_back(number);
    }
  }
  std::vector<SRectangle2> sections;
  for (const uint32_t number : refs) {
    uint64_t wallGroup = 0;
    if (!IsPlainWallLine(number, &wallGroup)) continue;
    Index* section = nullptr;
    SRectangle2 box{};
    if (FindPartByKindId(wallGroup, 62, &section) != 0 || section == nullptr ||
        GetSubrecord(section, kKindSrectangle2, 1, &box) != 0) {
      continue;
    }
    box.children = nullptr;
    sections.push_back(box);
  }
  return sections;
}

// Lines (class 83 or 84) of the store through the crossing, oldest first.
void CollectBeamsOfLines(int32_t classNo, uint32_t crossingNumber, std::vector<uint64_t>* upper,
                         std::vector<uint64_t>* lower) {
  EntityId id = 0;
  Index* cursor = nullptr;
  for (DbStatus s = FindEntity(kSearchLast, 0, classNo, 0, &id, &cursor); s == 0 && cursor != nullptr;
       s = FindEntity(kSearchPrevious, 0, classNo, 0, &id, &cursor)) {
    uint32_t first = 0, second = 0;
    const bool through = (GetSubrecord(cursor, kKindCrosno, 1, &first) == 0 && first == crossingNumber) ||
                         (GetSubrecord(cursor, kKindCrosno, 2, &second) == 0 && second == crossingNumber);
    if (!through) continue;
    UpbzinoRecord beam{};
    // The limit of 20 holds for each set separately and across calls: CollectRecordsByKinds passes
    // the same vectors for class 83 and then 84, so lines of class 84 only get the places left
    // over.
    if (GetSubrecord(cursor, kKindUpbzino, 1, &beam) == 0 && upper->size() < kMaxBeamsPerSet) {
      upper->push_back(beam.ino);
    }
    if (GetSubrecord(cursor, kKindDnbzino, 1, &beam) == 0 && lower->size() < kMaxBeamsPerSet) {
      lower->push_back(beam.ino);
    }
  }
}

}  // namespace

void CollectRunChainB(Index* crossing, Index* output) {
  const std::vector<SRectangle2> sections = PlainWallSections(crossing);
  const bool column = CountSubrecords(crossing, kKindHbzino) > 0;
  // Without an `hbzino` at least three walls must meet. With one, two walls are enough, and a
  // single wall gives no pair and so no joint.
  if (sections.empty() || (!column && sections.size() < 3)) return;
  PPoint centre{};
  if (GetSubrecord(crossing, kKindPpoint, 1, &centre) != 0) return;
  for (size_t a = 0; a < sections.size(); ++a) {
    SRectangle2 joint{};
    joint.s[0] = NearerEnd(sections[a], centre.p);
    // Each unordered pair is joined once: three sections give the pairs 0-1, 0-2 and 1-2, four
    // give six. The first end is set once per outer turn, so a reversal made for one partner
    // carries over to the next, where it is tested again.
    for (size_t c = a + 1; c < sections.size(); ++c) {
      joint.s[1] = NearerEnd(sections[c], centre.p);
      AlignWallJointEnds(&joint);
      for (int32_t& value : joint.l) value = 1;
      PartFlagsSet(&joint, 0, 0);
      SetPrimitiveFlag30B(&joint, 1);
      // Only a lack of memory fails the add: the output then lacks this one figure.
      (void)AddSubrecords(output, kKindSrectangle2, {&joint});
    }
  }
}

DbStatus BuildBeamJoint(Index* beamGroupA, Index* beamGroupB, const double crossingPoint[3], int32_t roleStyle,
                        int32_t pen, int32_t code, Index* output) {
  if (output == nullptr) return 1;
  SRectangle2 a{}, b{};
  // A group without a class 63 section is no error: nothing is added and 0 is returned.
  if (!FirstSectionOfClass(beamGroupA, 63, &a) || !FirstSectionOfClass(beamGroupB, 63, &b)) return 0;
  SRectangle2 joint = a;
  joint.children = nullptr;
  joint.s[0] = NearerEnd(a, crossingPoint);
  const SRectangle& nearB = NearerEnd(b, crossingPoint);
  // The address tells which end of `b` is nearer, and the other one is taken, so the piece runs
  // from A's near end across the crossing to B's far end.
  joint.s[1] = &nearB == &b.s[0] ? b.s[1] : b.s[0];
  // The normals must point the same way or the piece would be twisted; unlike in
  // AlignWallJointEnds, a product of exactly 0 also turns the second end.
  if (PlanDot(joint.s[0].z, joint.s[1].z) <= 0.0) {
    Reverse(joint.s[1].x);
    Reverse(joint.s[1].z);
  }
  const auto style = static_cast<uint16_t>(roleStyle);
  joint.sty = style;
  joint.s[0].head.sty = style;
  joint.s[1].head.sty = style;
  for (int32_t& value : joint.l) value = 1;
  PartFlagsSet(&joint, pen, code);
  return AddSubrecords(output, kKindSrectangle2, {&joint});
}

void JoinLowestBeamPair(const uint64_t* beamGroups, int32_t count, const double crossingPoint[3], int32_t roleStyle,
                        Index* output) {
  struct Beam {
    Index* group;
    Point3d axis[2];
    bool straight;
    double level;
  };
  std::vector<Beam> beams;
  for (int32_t k = 0; k < count; ++k) {
    Index* group = nullptr;
    // Each group copied here is owned by this function: it is freed at once when its axis cannot
    // be read, else after the joint has been built, as BuildBeamJoint still reads it.
    if (CopyEntityGroup(beamGroups[k], &group) != 0 || group == nullptr) continue;
    Beam beam{group, {}, false, 0.0};
    int32_t kind = 0;
    double heights[2] = {0.0, 0.0};
    if (GetArcSpanOfPart(group, &kind, beam.axis, heights) != 0) {
      FreeEntityChain(group);
      continue;
    }
    beam.straight = kind == 0;
    beam.level = heights[0];
    beams.push_back(beam);
  }
  double lowest = 0.0;
  for (size_t k = 0; k < beams.size(); ++k) {
    if (k == 0 || beams[k].level < lowest) lowest = beams[k].level;
  }
  std::vector<const Beam*> low;
  for (const Beam& beam : beams) {
    // Levels are compared exactly, without tolerance. Levels 2700, 2900, 2700, 2700 leave three
    // beams and may give a joint; 2700, 2700, 2900 leave two and give none. `low` points into
    // `beams`, which must not grow from here on.
    if (beam.level == lowest) low.push_back(&beam);
  }
  if (low.size() >= 3) {
    bool joined = false;
    for (size_t k = 0; k < low.size() && !joined; ++k) {
      for (size_t l = k + 1; l < low.size() && !joined; ++l) {
        if (!low[k]->straight || !low[l]->straight) continue;
        if (LinesNotParallel2D(low[k]->axis[0], low[k]->axis[1], low[l]->axis[0], low[l]->axis[1],
                               kBeamParallelTolerance) != 0) {
          continue;
        }
        // Only a lack of memory fails the add: the output then lacks this one figure.
        (void)BuildBeamJoint(low[k]->group, low[l]->group, crossingPoint, roleStyle, 0, 0, output);
        // One attempt ends both loops, even if BuildBeamJoint found no section and added nothing.
        joined = true;
      }
    }
  }
  for (const Beam& beam : beams) FreeEntityChain(beam.group);
}

void CollectRecordsByKinds(uint32_t crossingNumber, const double crossingPoint[3], int32_t roleStyle, Index* output) {
  std::vector<uint64_t> upper, lower;
  CollectBeamsOfLines(83, crossingNumber, &upper, &lower);
  CollectBeamsOfLines(84, crossingNumber, &upper, &lower);
  // This counts references only; JoinLowestBeamPair applies its own limit of three again after
  // dropping unreadable and higher beams.
  if (upper.size() >= 3) {
    JoinLowestBeamPair(upper.data(), static_cast<int32_t>(upper.size()), crossingPoint, roleStyle, output);
  }
  if (lower.size() >= 3) {
    JoinLowestBeamPair(lower.data(), static_cast<int32_t>(lower.size()), crossingPoint, roleStyle, output);
  }
}

void MarkSectionEnd(SCircle* end, int32_t marking) {
  uint32_t& first = end->head.sur;
  uint32_t& second = end->head.hat;
  first = (first | (1u << 28)) & ~(1u << 29);
  // The low 12 bits survive and the rest is rebuilt: with marking 75 (0x4B) a `hat` of 0x00000123
  // becomes 0x32D4B123. A marking above 255 loses its high bits, so 300 is stored as 44.
  second = (second & 0x00000FFFu) | (0x3u << kHatCShift) | (0x2Du << kHatAShift) |
           ((static_cast<uint32_t>(marking) & 0xFFu) << kHatPShift);
}

void MarkLowerSectionEnd(SRectangle2* record, int32_t marking) {
  MarkSectionEnd(record->s[0].o[2] >= record->s[1].o[2] ? &record->s[1] : &record->s[0], marking);
}

void MarkLowerSectionEnd(SCircle2* record, int32_t marking) {
  MarkSectionEnd(record->s[0].o[2] >= record->s[1].o[2] ? &record->s[1] : &record->s[0], marking);
}

int32_t ReadConcreteMarking() {
  double value = 75.0;
  GetIniDouble("ACsymbol_rc", value);
  // The fraction is cut off, not rounded: 75.9 gives 75.
  return static_cast<int32_t>(value);
}

DbStatus BuildSectionOutputRecords(int32_t firstLayer, int32_t roleStyle, Index* crossingChain, Index* gridChain,
                                   [[maybe_unused]] Index* wallChain, Index* elementChain) {
  Index* record = nullptr;
  DbStatus status = CreateEntity(kOutputClass, firstLayer + kSectionOffset, 1, kOutputModeNo, &record);
  if (status != 0) return status;
  status = AddSectionCopies(record, firstLayer, elementChain, ReadConcreteMarking());
  if (status != 0) {
    FreeEntity(record);
    return status;
  }
  for (Index* crossing = crossingChain; crossing != nullptr; crossing = crossing->next) {
    // Crossings of the chain with an `hbzino` get neither wall nor beam joints; the looser wall
    // limit in CollectRunChainB therefore matters for the stored crossings walked below.
    if (CountSubrecords(crossing, kKindHbzino) > 0) continue;
    CollectRunChainB(crossing, record);
    PPoint centre{};
    if (GetSubrecord(crossing, kKindPpoint, 1, &centre) != 0) continue;
    CollectRecordsByKinds(ShortEntityId(EntityIdOf(*crossing)), centre.p, roleStyle, record);
  }
  // Crossings of wall centre lines already stored on the block's first layer.
  EntityId id = 0;
  Index* cursor = nullptr;
  // These stored crossings receive wall joints only, no beam joints.
  for (DbStatus s = FindEntity(kSearchFirst, 0, 86, firstLayer, &id, &cursor); s == 0 && cursor != nullptr;
       s = FindEntity(kSearchNext, 0, 86, firstLayer, &id, &cursor)) {
    CollectRunChainB(cursor, record);
  }
  status = AutoArchSectionsCommitWhenFilled(record);
  // The record has been committed or freed by now, so it is not freed here. If building the
  // upper-line record fails later, the section record already committed stays in the store.
  if (status != 0) return status;

  Index* upper = nullptr;
  status = CreateEntity(kOutputClass, firstLayer, 1, kOutputModeNo, &upper);
  if (status != 0) return status;
  status = AddUpperLines(upper, gridChain);
  if (status != 0) {
    FreeEntity(upper);
    return status;
  }
  return AutoArchSectionsCommitWhenFilled(upper);
}
