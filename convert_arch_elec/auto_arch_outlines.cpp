/*
 * Draws plan outlines as new entities and puts them in the store. RebuildSystemOutlines leads the
 * work. For each crossing it copies the footing and column groups the crossing refers to, makes
 * one outline entity per usable member in an unstored chain, cuts that chain by the plain walls
 * the crossing names, then numbers and inserts it. Beams and walls are instead found by searching
 * the store for part heads layer by layer; the figures of one kind gather in a single output
 * entity, committed only when it holds something. The parts therefore have to be stored before the
 * call.
 */
#include "convert_arch_elec/auto_arch_outlines.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "convert_arch_elec/auto_arch_records.h"
#include "geometry/body_contact.h"
#include "geometry/circle_plane2d.h"
#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "geometry/section_frame.h"
#include "geometry/vector.h"
#include "parts/conveyance_helpers.h"
#include "parts/part_primitives.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

using autoarch::ClassOf;

constexpr int32_t kOutlineClass = 64;
constexpr int32_t kOutlineModeNo = 6;
constexpr double kBeamDrop = 5.0;
// The angle tolerance of the wall crossings (0.1 degree).
constexpr double kCrossAngleTolerance = 0.0017453292522222226;
// CutLineBetween refuses a cut shorter than this in plan with status 1 and leaves the line as it
// was.
constexpr double kShortestCut = 0.1;

// std::fmod keeps the sign of its argument, so a negative remainder is lifted by one turn: -90
// gives 270 and 450 gives 90. A full turn collapses, since 360 gives 0, which is why TrimArcBySpan
// tests for a full circle before it normalizes.
double Normalized(double degrees) {
  double a = std::fmod(degrees, 360.0);
  if (a < 0.0) a += 360.0;
  return a;
}

Point3d P(const double v[3]) { return Point3d{v[0], v[1], v[2]}; }

// The result is in degrees, the unit in which PArc holds `s` and `e`, and z plays no part in it.
double AngleOf(const Point3d& centre, const Point3d& p) {
  return Normalized(std::atan2(p.y - centre.y, p.x - centre.x) * 180.0 / kPi);
}

// Gives 0 both for a missing style subrecord and for a stored style of 0, and AddStyle takes 0 as
// nothing to add. A member without a style thus gives an outline without one, and that is no
// error.
uint32_t StyleOf(const Index* e) {
  StyleRecord style{};
  return GetSubrecord(e, kKindStyle, 1, &style) == 0 ? style.style : 0;
}

DbStatus AddStyle(Index* e, uint32_t style) {
  if (style == 0) return 0;
  const StyleRecord record{style};
  return AddSubrecords(e, kKindStyle, {&record});
}

DbStatus NewOutline(int32_t layer, Index** entity) {
  return CreateEntity(kOutlineClass, layer, 1, kOutlineModeNo, entity);
}

// Adding at the tail keeps the chain's head where the caller has it, so the cutting functions can
// append a piece to the chain they are walking.
void AppendToChain(Index** chain, Index* entity) {
  if (*chain == nullptr) {
    *chain = entity;
    return;
  }
  Index* tail = GetChainTail(*chain);
  tail->next = entity;
  entity->prev = tail;
}

// The first lines (class 51) and arcs (class 53) of the members of a group.
struct WallShape {
  std::vector<PLine> lines;
  std::vector<PArc> arcs;
};

// Members of other classes are passed over, so part heads and sections in the group do not disturb
// the counts that FindWallSpanOnArc tests.
WallShape ReadWallShape(Index* wallGroup) {
  WallShape shape;
  for (Index* m = wallGroup; m != nullptr; m = m->next) {
    const int32_t classNo = ClassOf(m);
    if (classNo == 51) {
      PLine line{};
      if (GetSubrecord(m, kKindPline, 1, &line) == 0) shape.lines.push_back(line);
    } else if (classNo == 53) {
      PArc arc{};
      if (GetSubrecord(m, kKindParc, 1, &arc) == 0) shape.arcs.push_back(arc);
    }
  }
  return shape;
}

// True when the line's plan direction points mainly along y.
bool SortsByY(const PLine& line) {
  // The inclusive bounds send an exact diagonal to y. A line from (0,0) to (1,3) lies at about
  // 71.6 degrees and sorts by y; one to (3,1) lies at about 18.4 and sorts by x. Comparing along
  // the longer extent keeps the tests in CutLineBetween usable for a vertical line, whose x does
  // not change.
  const double angle = Normalized(std::atan2(line.e[1] - line.s[1], line.e[0] - line.s[0]) * 180.0 / kPi);
  return (angle >= 45.0 && angle <= 135.0) || (angle >= 225.0 && angle <= 315.0);
}

// The first meeting point of the arc with a segment, or with another arc.
bool ArcMeetsSegment(const PArc& arc, const Point3d& a, const Point3d& b, Point3d* hit) {
  Point3d second{};
  // The arc's angles are held in degrees but the intersection takes radians. A second meeting
  // point is dropped, and `hit` is meaningful only when the result is true.
  return ArcSegmentIntersection(P(arc.o), arc.r[0], arc.s * kPi / 180.0, arc.e * kPi / 180.0, a, b, hit, &second) > 0;
}

bool ArcMeetsArc(const PArc& arc, const PArc& other, Point3d* hit) {
  Point3d second{};
  return ArcArcIntersection(P(arc.o), arc.r[0], arc.s * kPi / 180.0, arc.e * kPi / 180.0, P(other.o), other.r[0],
                            other.s * kPi / 180.0, other.e * kPi / 180.0, hit, &second) > 0;
}

// Adds a copy of the line lowered by the beam drop.
DbStatus AddLoweredLine(Index* output, PLine line, uint32_t style) {
  // The line is a by-value copy, so these changes stay out of the caller's record. Clearing
  // `children` keeps the new line from sharing the source line's pointer. A style of 0 leaves the
  // line's own `sty` standing.
  line.atr = 0;
  line.children = nullptr;
  line.s[2] -= kBeamDrop;
  line.e[2] -= kBeamDrop;
  if (style != 0) line.sty = static_cast<uint16_t>(style);
  return AddSubrecords(output, kKindPline, {&line});
}

// The full-circle arc of a round member: from its disc, else its circle.
bool FullArcOf(Index* member, PArc* arc) {
  *arc = PArc{};
  SCircle disc{};
  if (GetSubrecord(member, kKindScircle, 1, &disc) == 0) {
    std::memcpy(arc->o, disc.o, sizeof(arc->o));
    arc->r[0] = disc.r[0];
    arc->r[1] = disc.r[1];
    std::memcpy(arc->x, disc.x, sizeof(arc->x));
    arc->y[1] = 1.0;
  } else {
    PCircle circle{};
    if (GetSubrecord(member, kKindPcircle, 1, &circle) != 0) return false;
    arc->atr = circle.atr;
    arc->col = circle.col;
    arc->sty = circle.sty;
    arc->histy = circle.histy;
    std::memcpy(arc->o, circle.o, sizeof(arc->o));
    arc->r[0] = circle.r[0];
    arc->r[1] = circle.r[1];
    arc->a = circle.a;
    std::memcpy(arc->x, circle.x, sizeof(arc->x));
    std::memcpy(arc->y, circle.y, sizeof(arc->y));
  }
  // TrimArcBySpan recognises a full circle by comparing with exactly these two values, so they
  // must not be normalized or replaced by an equal angle.
  arc->s = 0.0;
  arc->e = 360.0;
  return true;
}

// Which outlines a crossing's members gave.
struct MadeOutlines {
  bool lines = false;
  bool arcs = false;
};

// One outline entity per line, rectangle or round member of the group.
MadeOutlines MakeMemberOutlines(Index* group, int32_t layer, bool column, Index** chain) {
  // What a member gives depends on its class and on `column`. Class 51 gives a copy of its first
  // line and class 52 a full arc. Class 58 counts only for a column: as the four sides of its
  // rectangle or, when it holds a `scircle`, as a full arc. A member that cannot be read or built
  // is skipped, its half-made outline is freed, and the loop goes on with the next one.
  MadeOutlines made;
  for (Index* m = group; m != nullptr; m = m->next) {
    const int32_t classNo = ClassOf(m);
    const uint32_t style = StyleOf(m);
    Index* outline = nullptr;
    bool isLine = false;
    if (classNo == 51) {
      PLine line{};
      if (GetSubrecord(m, kKindPline, 1, &line) != 0 || NewOutline(layer, &outline) != 0) continue;
      line.atr = 0;
      line.children = nullptr;
      // Only column lines get a style subrecord; a footing line keeps just the `sty` it was copied
      // with.
      if (AddSubrecords(outline, kKindPline, {&line}) != 0 || (column && AddStyle(outline, style) != 0)) {
        FreeEntity(outline);
        continue;
      }
      isLine = true;
    } else if (column && classNo == 58 && CountSubrecords(m, kKindScircle) == 0) {
      SCircle rect{};
      if (GetSubrecord(m, kKindSrectangle, 1, &rect) != 0 || NewOutline(layer, &outline) != 0) continue;
      Point3d corners[4];
      RectCornersInFrame(P(rect.o), P(rect.x), P(rect.z), rect.r[0], rect.r[1], corners);
      bool ok = true;
      // The modulo closes the ring: side 3 runs from corner 3 back to corner 0. All four sides go
      // into one entity, and a side that fails ends the loop and discards that entity.
      for (int k = 0; k < 4 && ok; ++k) {
        PLine side{};
        const Point3d& a = corners[k];
        const Point3d& b = corners[(k + 1) % 4];
        side.s[0] = a.x, side.s[1] = a.y, side.s[2] = a.z;
        side.e[0] = b.x, side.e[1] = b.y, side.e[2] = b.z;
        ok = AddSubrecords(outline, kKindPline, {&side}) == 0;
      }
      if (!ok || AddStyle(outline, style) != 0) {
        FreeEntity(outline);
        continue;
      }
      isLine = true;
    } else if (classNo == 52 || (column && classNo == 58)) {
      PArc arc{};
      if (!FullArcOf(m, &arc) || NewOutline(layer, &outline) != 0) continue;
      if (AddSubrecords(outline, kKindParc, {&arc}) != 0 || AddStyle(outline, style) != 0) {
        FreeEntity(outline);
        continue;
      }
    } else {
      continue;
    }
    (isLine ? made.lines : made.arcs) = true;
    AppendToChain(chain, outline);
  }
  return made;
}

// Cuts the outlines by every plain wall whose line the crossing refers to.
void CutByCrossingWalls(Index* crossing, const MadeOutlines& made, int32_t layer, Index** chain) {
  if (!made.lines && !made.arcs) return;
  int32_t kind = 0;
  void* data = nullptr;
  SubrecordNode* cursor = nullptr;
  // The first argument 0 starts the walk over the crossing's subrecords and 1 continues it from
  // `cursor`.
  for (DbStatus s = NextSubrecord(0, crossing, &kind, &data, &cursor); s == 0 && cursor != nullptr;
       s = NextSubrecord(1, crossing, &kind, &data, &cursor)) {
    if (kind != kKindKabeno && kind != kKindPartno) continue;
    const uint32_t number = *static_cast<const uint32_t*>(data);
    Index* line = nullptr;
    // The reference is followed in two steps: the subrecord names a line entity, and the line's
    // `kbzino` names the wall group. The line copy is needed only for that record, so it is freed
    // before the type test and both outcomes of the test release it.
    if (CopyEntityByNumber(EntityIdFromShort(number), &line) != 0 || line == nullptr) continue;
    KbzinoRecord wall{};
    const bool plain = GetSubrecord(line, kKindKbzino, 1, &wall) == 0 && wall.type == 2;
    FreeEntity(line);
    if (!plain) continue;
    Index* wallGroup = nullptr;
    if (CopyEntityGroup(wall.ino, &wallGroup) != 0) continue;
    // Lines take precedence: when the members gave both kinds of outline, only the lines are cut.
    if (made.lines) {
      CutOutlineLinesByWall(chain, wallGroup, layer);
    } else {
      CutOutlineArcsByWall(chain, wallGroup, layer);
    }
    FreeEntityChain(wallGroup);
  }
}

// Numbers are assigned before the insertion. If that fails, the whole chain is freed and none of
// its outlines reaches the store.
void StoreOutlines(Index* chain) {
  if (chain == nullptr) return;
  if (AssignEntityNumbers(chain) != 0) {
    FreeEntityChain(chain);
    return;
  }
  InsertEntityChain(chain);
}

// Cutting comes before storing, so a piece that a wall splits off joins the same chain and is
// numbered and inserted with the rest.
void BuildCrossingOutlines(Index* crossing, int32_t layer, Index* group, bool column) {
  Index* chain = nullptr;
  const MadeOutlines made = MakeMemberOutlines(group, layer, column, &chain);
  CutByCrossingWalls(crossing, made, layer, &chain);
  StoreOutlines(chain);
}

// Follows a 32-bit reference of the crossing to a copy of its group.
Index* CopyReferredGroup(Index* crossing, int32_t kind) {
  // A number of 0 counts as no reference. Null thus covers a missing reference as well as a failed
  // copy; a group that is returned is the caller's to free.
  uint32_t number = 0;
  if (GetSubrecord(crossing, kind, 1, &number) != 0 || number == 0) return nullptr;
  Index* group = nullptr;
  if (CopyEntityGroup(EntityIdFromShort(number), &group) != 0) return nullptr;
  return group;
}

// Takes over the entity, so the caller must not use it afterwards: an empty one, or one whose
// commit fails, is freed here. This lets the builders create their output before they know whether
// anything will match.
void CommitWhenFilled(Index* entity) {
  if (entity->firstSubrecord == nullptr || CommitEntity(entity, kCommitAdd) != 0) FreeEntity(entity);
}

// True when the part head's first `hari` or its first `slant` carries the
// beam kind.
bool CarriesBeamKind(Index* head, int32_t kind) {
  KabeRecord hari{};
  SlantRecord slant{};
  return (GetSubrecord(head, kKindHari, 1, &hari) == 0 && hari.type == kind) ||
         (GetSubrecord(head, kKindSlant, 1, &slant) == 0 && slant.type == kind);
}

// Each row pairs a beam kind with the offset of its layer, so kind 35 is sought on firstLayer +
// 19. The matching beams of a row share one output entity on that same layer; part heads of
// another kind found there are passed over.
void BuildBeamOutlines(int32_t firstLayer) {
  static constexpr struct {
    int32_t kind;
    int32_t offset;
  } kBeams[] = {{35, 19}, {51, 21}, {3, 20}, {19, 22}};
  for (const auto& beam : kBeams) {
    const int32_t layer = firstLayer + beam.offset;
    Index* output = nullptr;
    if (NewOutline(layer, &output) != 0) continue;
    EntityId id = 0;
    Index* cursor = nullptr;
    // `id` names the part head just found, from which its whole group is copied. The output is
    // committed only after the loop, so the store gains nothing while the search is under way.
    for (DbStatus s = FindEntity(kSearchFirst, 0, 77, layer, &id, &cursor); s == 0 && cursor != nullptr;
         s = FindEntity(kSearchNext, 0, 77, layer, &id, &cursor)) {
      if (!CarriesBeamKind(cursor, beam.kind)) continue;
      Index* group = nullptr;
      if (CopyEntityGroup(id, &group) != 0) continue;
      CopyLoweredOutline(group, output);
      FreeEntityChain(group);
    }
    CommitWhenFilled(output);
  }
}

// Every part head on the layer whose `kabe` has the wall kind hands its
// group to the builder; the output is stored when it received a figure.
void BuildWallOutlines(int32_t layer, int32_t wallKind, void (*build)(Index*, Index*)) {
  Index* output = nullptr;
  if (NewOutline(layer, &output) != 0) return;
  EntityId id = 0;
  Index* cursor = nullptr;
  for (DbStatus s = FindEntity(kSearchFirst, 0, 77, layer, &id, &cursor); s == 0 && cursor != nullptr;
       s = FindEntity(kSearchNext, 0, 77, layer, &id, &cursor)) {
    KabeRecord kabe{};
    if (GetSubrecord(cursor, kKindKabe, 1, &kabe) != 0 || kabe.type != wallKind) continue;
    Index* group = nullptr;
    if (CopyEntityGroup(id, &group) != 0) continue;
    // The group is freed as soon as `build` returns, so a builder may read it but must not keep
    // pointers into it.
    build(group, output);
    FreeEntityChain(group);
  }
  CommitWhenFilled(output);
}

}  // namespace

void BuildPlainWallSectionLine(Index* wallGroup, Index* output) {
  PLine lines[2]{};
  int found = 0;
  // `found` moves on only after a successful read, so the slot of an unreadable line is used again
  // by the next one.
  for (Index* m = wallGroup; m != nullptr && found < 2; m = m->next) {
    if (ClassOf(m) != 51 || GetSubrecord(m, kKindPline, 1, &lines[found]) != 0) continue;
    // The member's style replaces the line's own `sty` and becomes 0 when the member has none,
    // unlike AddLoweredLine, which then keeps `sty`. It has to be set before PartSectionIntersect,
    // which receives both lines.
    lines[found].sty = static_cast<uint16_t>(StyleOf(m));
    ++found;
  }
  if (found < 2) return;
  SLine2 section{};
  PartSectionIntersect(&section, lines[0], lines[1], 0, 0);
  section.head.sur |= 1u << 30;
  // Only a lack of memory fails the add: the output then lacks this one figure.
  (void)AddSubrecords(output, kKindSline2, {&section});
}

void BuildWallSectionLines(Index* wallGroup, Index* output) {
  BuildPlainWallSectionLine(wallGroup, output);
  // The style of the copies: the arcs' common style, kept when the first two
  // differ or there is only one; 0xFFFF for a wall without arcs.
  int arcs = 0;
  // Only the first two arc styles are kept; further arcs just raise the count. Styles 3 and 3 give
  // every copy style 3, styles 3 and 4 leave the copies with their own, and a wall without arcs
  // gives 0xFFFF.
  uint32_t arcStyles[2] = {0, 0};
  for (Index* m = wallGroup; m != nullptr; m = m->next) {
    if (ClassOf(m) != 53) continue;
    if (arcs < 2) arcStyles[arcs] = StyleOf(m);
    ++arcs;
  }
  const bool restyle = arcs == 0 || (arcs >= 2 && arcStyles[0] == arcStyles[1]);
  const auto style = static_cast<uint16_t>(arcs == 0 ? 0xFFFFu : arcStyles[0]);
  for (Index* m = wallGroup; m != nullptr; m = m->next) {
    const int32_t classNo = ClassOf(m);
    if (classNo != 62 && classNo != 63) continue;
    const int32_t count = CountSubrecords(m, kKindSrectangle8);
    for (int32_t n = 1; n <= count; ++n) {
      SRectangle8 box{};
      if (GetSubrecord(m, kKindSrectangle8, n, &box) != 0) continue;
      // `base` refers into the local `box`, so the changes reach the copy that is added and not
      // the wall's member. The two end rectangles carry attributes and styles of their own and
      // must be reset along with the base.
      SRectangle2& base = box.base;
      base.children = nullptr;
      base.atr = 0;
      for (SRectangle& end : base.s) {
        end.head.atr = 0;
        end.head.children = nullptr;
        end.head.sur |= 1u << 30;
      }
      if (restyle) {
        base.sty = style;
        base.s[0].head.sty = style;
        base.s[1].head.sty = style;
      }
      // Only a lack of memory fails the add: the output then lacks this one figure.
      (void)AddSubrecords(output, kKindSrectangle8, {&box});
    }
  }
}

// `second` is written only for kTrimArcSplit. With kTrimArcRemoved and kTrimArcUntouched the arc
// keeps its old values, so after a removal the caller has to delete it itself.
int TrimArcBySpan(PArc* arc, double spanStart, double spanEnd, PArc* second) {
  const double s = Normalized(spanStart);
  const double e = Normalized(spanEnd);
  // What is left of a circle runs from the span's end round to its start: a span of 30 to 60
  // leaves an arc from 60 to 30, passing through 0.
  if (arc->s == 0.0 && arc->e == 360.0) {
    arc->s = e;
    arc->e = s;
    return kTrimArcTrimmed;
  }
  // A frame that begins at the span's start.
  double arcStart = Normalized(arc->s);
  double arcEnd = Normalized(arc->e);
  // Whole turns are added until the arc starts no earlier than `s` and ends after its own start.
  // With a span of 350 to 10 and an arc of 0 to 90, `s` is 350, the arc becomes 360 to 450 and the
  // span's end becomes 370.
  if (arcStart < s) arcStart += 360.0;
  while (arcEnd <= arcStart) arcEnd += 360.0;
  double end = e;
  while (end <= s) end += 360.0;
  // The arc begins inside the span. In the example 360 is below 370 and 450 is above it, so only
  // the start moves and 10 to 90 is left. An arc that also ended by 370 would be covered whole.
  if (arcStart <= end) {
    if (arcEnd <= end) return kTrimArcRemoved;
    arc->s = e;
    return kTrimArcTrimmed;
  }
  // The span comes round again at s + 360.
  if (s + 360.0 >= arcEnd) return kTrimArcUntouched;
  // The old end is saved first because `second` is copied from the arc after its end has moved.
  // With an arc of 300 to 90 (450 in this frame) and a span of 10 to 20, the arc becomes 300 to 10
  // and `second` 20 to 90. An arc of 300 to 15 ends at 375, before the span's end at 380, and is
  // only trimmed to 300 to 10.
  const double oldEnd = arc->e;
  arc->e = s;
  if (end + 360.0 < arcEnd) {
    *second = *arc;
    second->children = nullptr;
    second->s = e;
    second->e = oldEnd;
    return kTrimArcSplit;
  }
  return kTrimArcTrimmed;
}

int FindWallSpanOnArc(const PArc& arc, Index* wallGroup, double* spanStart, double* spanEnd) {
  const WallShape wall = ReadWallShape(wallGroup);
  Point3d hits[3];
  if (wall.lines.size() == 2) {
    const PLine& a = wall.lines[0];
    const PLine& b = wall.lines[1];
    // The centre line joins the mean of the two starts to the mean of the two ends, so it follows
    // the wall's middle when both lines run the same way.
    const Point3d mid0{(a.s[0] + b.s[0]) / 2, (a.s[1] + b.s[1]) / 2, (a.s[2] + b.s[2]) / 2};
    const Point3d mid1{(a.e[0] + b.e[0]) / 2, (a.e[1] + b.e[1]) / 2, (a.e[2] + b.e[2]) / 2};
    if (!ArcMeetsSegment(arc, P(a.s), P(a.e), &hits[0]) || !ArcMeetsSegment(arc, P(b.s), P(b.e), &hits[1]) ||
        !ArcMeetsSegment(arc, mid0, mid1, &hits[2])) {
      return 1;
    }
  } else if (wall.arcs.size() == 2) {
    // The centre arc has the first arc's centre, the second arc's angles and the mean radius:
    // radii of 100 and 120 give 110.
    PArc centre = wall.arcs[0];
    centre.r[0] = (wall.arcs[0].r[0] + wall.arcs[1].r[0]) / 2;
    centre.s = wall.arcs[1].s;
    centre.e = wall.arcs[1].e;
    if (!ArcMeetsArc(arc, wall.arcs[0], &hits[0]) || !ArcMeetsArc(arc, wall.arcs[1], &hits[1]) ||
        !ArcMeetsArc(arc, centre, &hits[2])) {
      return 1;
    }
  } else {
    return 1;
  }
  // Offsets are measured from the first boundary. With boundaries at 20 and 10 and the centre at
  // 15, the offsets are 350 and 355, so the way from 20 to 10 misses the centre and the span is 10
  // to 20. With 350, 10 and a centre at 0 they are 20 and 10, and the span is 350 to 10, across
  // zero.
  const double a0 = AngleOf(P(arc.o), hits[0]);
  const double a1 = AngleOf(P(arc.o), hits[1]);
  const double a2 = AngleOf(P(arc.o), hits[2]);
  // The span is the stretch between the two boundaries that holds the
  // wall's centre.
  if (Normalized(a1 - a0) <= Normalized(a2 - a0)) {
    *spanStart = a1;
    *spanEnd = a0;
  } else {
    *spanStart = a0;
    *spanEnd = a1;
  }
  return 0;
}

DbStatus CutLineBetween(Index* line, const double cutStart[3], const double cutEnd[3], int32_t layer, Index** piece) {
  *piece = nullptr;
  if (std::hypot(cutEnd[0] - cutStart[0], cutEnd[1] - cutStart[1]) < kShortestCut) return 1;
  // `data` points at the entity's own line, so the edits below take effect without being written
  // back.
  void* data = nullptr;
  if (const DbStatus status = GetSubrecordData(line, kKindPline, 1, &data); status != 0) return status;
  auto* l = static_cast<PLine*>(data);
  const int axis = SortsByY(*l) ? 1 : 0;
  // The ends are swapped in the entity itself so that the line rises along its main axis, which
  // the comparisons below rely on. The new direction stays even when the cut misses the line.
  if (l->s[axis] > l->e[axis]) {
    double t[3];
    std::memcpy(t, l->s, sizeof(t));
    std::memcpy(l->s, l->e, sizeof(t));
    std::memcpy(l->e, t, sizeof(t));
  }
  const double* c0 = cutStart;
  const double* c1 = cutEnd;
  if (c0[axis] > c1[axis]) std::swap(c0, c1);
  const double lineStart = l->s[axis];
  const double lineEnd = l->e[axis];
  // The cut covers the line's start. On a line from 0 to 10, a cut from -1 to 3 leaves 3 to 10,
  // while one from -1 to 12 leaves nothing. The entity then stays in its chain without a line, and
  // the next wall's pass skips it because the read fails.
  if (c0[axis] <= lineStart && c1[axis] >= lineStart) {
    if (lineEnd > c1[axis]) {
      std::memcpy(l->s, c1, sizeof(l->s));
      return 0;
    }
    return DeleteSubrecordsOfKind(line, kKindPline);
  }
  // The cut covers the line's end: on the same line, a cut from 7 to 12 leaves 0 to 7.
  if (c0[axis] > lineStart && c0[axis] <= lineEnd && c1[axis] >= lineEnd) {
    std::memcpy(l->e, c0, sizeof(l->e));
    return 0;
  }
  if (c0[axis] > lineStart && c1[axis] < lineEnd) {
    // A cut from 4 to 6 leaves 0 to 4 in this entity and gives 6 to 10 to the new one. `after` is
    // copied before `l->e` moves, so it still has the old end.
    PLine after = *l;
    after.children = nullptr;
    std::memcpy(after.s, c1, sizeof(after.s));
    const uint32_t style = StyleOf(line);
    std::memcpy(l->e, c0, sizeof(l->e));
    Index* made = nullptr;
    if (const DbStatus status = NewOutline(layer, &made); status != 0) return status;
    DbStatus status = AddSubrecords(made, kKindPline, {&after});
    if (status == 0) status = AddStyle(made, style);
    if (status != 0) {
      FreeEntity(made);
      return status;
    }
    *piece = made;
  }
  // A cut that misses the line also ends here with 0 and no piece, so a status of 0 does not tell
  // the caller that anything was cut.
  return 0;
}

void CutOutlineLinesByWall(Index** outlineChain, Index* wallGroup, int32_t layer) {
  const WallShape wall = ReadWallShape(wallGroup);
  for (Index* outline = *outlineChain; outline != nullptr; outline = outline->next) {
    PLine l{};
    if (GetSubrecord(outline, kKindPline, 1, &l) != 0) continue;
    const int axis = SortsByY(l) ? 1 : 0;
    std::vector<Point3d> hits;
    for (const PLine& w : wall.lines) {
      Point3d hit{};
      if (LineLineIntersectOnSegments(P(l.s), P(l.e), P(w.s), P(w.e), kCrossAngleTolerance, &hit) == 0) {
        hits.push_back(hit);
      }
    }
    for (const PArc& w : wall.arcs) {
      Point3d h1{}, h2{};
      const int n =
          ArcSegmentIntersection(P(w.o), w.r[0], w.s * kPi / 180.0, w.e * kPi / 180.0, P(l.s), P(l.e), &h1, &h2);
      if (n >= 1) hits.push_back(h1);
      if (n == 2) hits.push_back(h2);
    }
    // A cut needs one point where the wall enters and one where it leaves. A wall that crosses the
    // outline with only one face gives a single point, and the outline stays whole; more than two
    // points are not cut either.
    if (hits.size() != 2) continue;
    auto coordinate = [axis](const Point3d& p) { return axis == 1 ? p.y : p.x; };
    if (coordinate(hits[1]) < coordinate(hits[0])) std::swap(hits[0], hits[1]);
    // The cut points take the outline's height because CutLineBetween copies all three coordinates
    // into the new line ends; the wall's z could otherwise tilt the outline.
    const double cut0[3] = {hits[0].x, hits[0].y, l.s[2]};
    const double cut1[3] = {hits[1].x, hits[1].y, l.s[2]};
    Index* piece = nullptr;
    // Only a split ends the pass. Outlines that are shortened, emptied or missed let it go on to
    // the next one.
    if (CutLineBetween(outline, cut0, cut1, layer, &piece) == 0 && piece != nullptr) {
      AppendToChain(outlineChain, piece);
      return;
    }
  }
}

void CutOutlineArcsByWall(Index** outlineChain, Index* wallGroup, int32_t layer) {
  for (Index* outline = *outlineChain; outline != nullptr; outline = outline->next) {
    void* data = nullptr;
    if (GetSubrecordData(outline, kKindParc, 1, &data) != 0) continue;
    // This is the stored arc itself, so a trimmed result needs no further step; only a removal and
    // a split are handled below.
    auto* arc = static_cast<PArc*>(data);
    double spanStart = 0.0, spanEnd = 0.0;
    if (FindWallSpanOnArc(*arc, wallGroup, &spanStart, &spanEnd) != 0) continue;
    PArc second{};
    const int result = TrimArcBySpan(arc, spanStart, spanEnd, &second);
    if (result == kTrimArcRemoved) {
      (void)DeleteSubrecordsOfKind(outline, kKindParc);  // fails only on a null entity
    } else if (result == kTrimArcSplit) {
      Index* piece = nullptr;
      if (NewOutline(layer, &piece) != 0) continue;
      // The piece takes the style of the outline it came from, so both parts carry the same one.
      if (AddSubrecords(piece, kKindParc, {&second}) != 0 || AddStyle(piece, StyleOf(outline)) != 0) {
        FreeEntity(piece);
        continue;
      }
      AppendToChain(outlineChain, piece);
      return;
    }
  }
}

void CopyLoweredOutline(Index* beamGroup, Index* output) {
  for (Index* m = beamGroup; m != nullptr; m = m->next) {
    const int32_t classNo = ClassOf(m);
    const uint32_t style = StyleOf(m);
    if (classNo == 51) {
      PLine line{};
      // Only a lack of memory fails the add: the output then lacks this one figure.
      if (GetSubrecord(m, kKindPline, 1, &line) == 0) (void)AddLoweredLine(output, line, style);
    } else if (classNo == 53) {
      PArc arc{};
      if (GetSubrecord(m, kKindParc, 1, &arc) != 0) continue;
      arc.atr = 0;
      arc.children = nullptr;
      // Moving the centre lowers the arc as a whole: a centre at height 100 goes to 95.
      arc.o[2] -= kBeamDrop;
      if (style != 0) arc.sty = static_cast<uint16_t>(style);
      (void)AddSubrecords(output, kKindParc, {&arc});  // as above
    }
  }
}

// `false` leaves class 58 members out and gives copied lines no style subrecord; columns take
// both.
void BuildFootingOutlines(Index* crossing, int32_t layer, Index* footingGroup) {
  BuildCrossingOutlines(crossing, layer, footingGroup, false);
}

void BuildColumnOutlines(Index* crossing, int32_t layer, Index* columnGroup) {
  BuildCrossingOutlines(crossing, layer, columnGroup, true);
}

void RebuildSystemOutlines(int32_t firstLayer, Index* crossingChain, [[maybe_unused]] Index* gridChain,
                           [[maybe_unused]] Index* wallChain) {
  for (Index* crossing = crossingChain; crossing != nullptr; crossing = crossing->next) {
    // A crossing without the reference gives null and draws nothing. The copied group can be freed
    // right after the build because the outlines have been stored by then.
    if (Index* footing = CopyReferredGroup(crossing, kKindFbzino)) {
      BuildFootingOutlines(crossing, firstLayer + 29, footing);
      FreeEntityChain(footing);
    }
    if (Index* column = CopyReferredGroup(crossing, kKindHbzino)) {
      BuildColumnOutlines(crossing, firstLayer + 4, column);
      FreeEntityChain(column);
    }
  }
  BuildBeamOutlines(firstLayer);
  // Walls of kind 2, the type CutByCrossingWalls cuts by, get only the section line. The kinds in
  // the table also get copies of their sections' boxes, each sought on its own layer: kind 18 on
  // firstLayer + 10.
  BuildWallOutlines(firstLayer + 9, 2, BuildPlainWallSectionLine);
  static constexpr struct {
    int32_t kind;
    int32_t offset;
  } kWalls[] = {{18, 10}, {34, 11}, {50, 12}, {66, 13}, {82, 14}, {114, 15}};
  for (const auto& wall : kWalls) BuildWallOutlines(firstLayer + wall.offset, wall.kind, BuildWallSectionLines);
}
