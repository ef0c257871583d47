// Element outlines of automatic architecture: trimming arcs and lines by a
// wall's span, the wall span on an arc, and the lowered beam outlines.
#include "convert_arch_elec/auto_arch_outlines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/convert_arch_elec/auto_arch_indexed_store.h"
#include "tests/convert_arch_elec/face_test_support.h"

namespace {

// An arc in the xy plane around the origin, with angles in degrees counted from the x axis towards
// y.
PArc Arc(double start, double end, double r = 100.0) {
  PArc a{};
  a.r[0] = r;
  a.x[0] = 1.0;
  a.y[1] = 1.0;
  a.s = start;
  a.e = end;
  return a;
}

PLine Line(double x0, double y0, double x1, double y1, double z = 0.0) {
  PLine l{};
  l.s[0] = x0, l.s[1] = y0, l.s[2] = z;
  l.e[0] = x1, l.e[1] = y1, l.e[2] = z;
  return l;
}

TEST(AutoArchTrimArc, GivesEachResultOfTheSpan) {
  struct Case {
    const char* name;
    double start, end;  // the arc
    double s, e;        // the span
    int result;
    // An end smaller than the start means that the arc runs through 0. A full circle cut by 80 to
    // 100 therefore stays one arc, from 100 round to 80, and counts as trimmed, not split.
    double newStart, newEnd;
    // Read only for a split, where the first arc keeps the part before the span and the second the
    // part after it: 0 to 180 cut by 80 to 100 gives 0 to 80 and 100 to 180.
    double secondStart, secondEnd;
  } cases[] = {
      {"full circle keeps the outside", 0, 360, 80, 100, kTrimArcTrimmed, 100, 80, 0, 0},
      {"inside the span", 85, 95, 80, 100, kTrimArcRemoved, 85, 95, 0, 0},
      {"start inside", 90, 180, 80, 100, kTrimArcTrimmed, 100, 180, 0, 0},
      {"end inside", 0, 90, 80, 100, kTrimArcTrimmed, 0, 80, 0, 0},
      {"span in the middle", 0, 180, 80, 100, kTrimArcSplit, 0, 80, 100, 180},
      {"span after the arc", 0, 45, 80, 100, kTrimArcUntouched, 0, 45, 0, 0},
      {"arc through 0", 350, 10, 0, 5, kTrimArcSplit, 350, 0, 5, 10},
      {"span through 0", 10, 300, 350, 20, kTrimArcTrimmed, 20, 300, 0, 0},
  };
  for (const Case& c : cases) {
    // The arc is trimmed in place. When it is removed or untouched its angles must stay as they
    // were, which the table states by repeating them.
    PArc arc = Arc(c.start, c.end);
    PArc second{};
    EXPECT_EQ(TrimArcBySpan(&arc, c.s, c.e, &second), c.result) << c.name;
    EXPECT_DOUBLE_EQ(arc.s, c.newStart) << c.name;
    EXPECT_DOUBLE_EQ(arc.e, c.newEnd) << c.name;
    if (c.result == kTrimArcSplit) {
      EXPECT_DOUBLE_EQ(second.s, c.secondStart) << c.name;
      EXPECT_DOUBLE_EQ(second.e, c.secondEnd) << c.name;
      EXPECT_DOUBLE_EQ(second.r[0], arc.r[0]) << c.name;
    }
  }
}

// Keeps two chains of unstored entities: wall_ is the wall that cuts and outline_ the outline
// being cut. The cutting methods link new pieces into outline_, so TearDown frees whole chains and
// not single members.
class AutoArchOutlineTest : public facetest::MemberStoreTest {
 protected:
  // An unstored member of class 51 or 53 appended to the group.
  void AddLine(Index** group, const PLine& l, uint32_t style = 0) {
    Index* e = AllocEntity();
    ASSERT_EQ(SetEntityClass(e, 51), 0);
    ASSERT_EQ(AddSubrecords(e, kKindPline, {&l}), 0);
    // Style 0 gives a member without any style record, not a record that holds 0.
    if (style != 0) {
      const StyleRecord s{style};
      ASSERT_EQ(AddSubrecords(e, kKindStyle, {&s}), 0);
    }
    Append(group, e);
  }
  void AddArc(Index** group, const PArc& a) {
    Index* e = AllocEntity();
    ASSERT_EQ(SetEntityClass(e, 53), 0);
    ASSERT_EQ(AddSubrecords(e, kKindParc, {&a}), 0);
    Append(group, e);
  }
  // Takes the address of the head because the first member of an empty group becomes the head.
  // Later members are linked in both directions at the tail, so the group keeps the order of the
  // calls.
  static void Append(Index** group, Index* e) {
    if (*group == nullptr) {
      *group = e;
      return;
    }
    Index* tail = GetChainTail(*group);
    tail->next = e;
    e->prev = tail;
  }
  void TearDown() override {
    FreeEntityChain(wall_);
    FreeEntityChain(outline_);
    MemberStoreTest::TearDown();
  }

  Index* wall_ = nullptr;
  Index* outline_ = nullptr;
};

TEST_F(AutoArchOutlineTest, CutLineBetweenTrimsSplitsOrRefuses) {
  struct Case {
    const char* name;
    PLine line;
    // The two cut points may come in either order, as in the row with 60 before 40.
    double c0[2], c1[2];
    // A cut of only 0.05 returns 1 and changes nothing, while a cut that misses the line returns 0
    // and also leaves it whole.
    DbStatus result;
    // 0 when the cut covers the whole line; the entity itself remains and is still freed by the
    // test.
    int lines;          // left on the entity
    // The start is the smaller coordinate, also for a line drawn the other way: y 100 to 0, cut
    // from 20 to -5, is left as 20 to 100.
    double start, end;  // along the sort axis
    bool piece;
  } cases[] = {
      {"short cut", Line(0, 0, 100, 0), {40, 0}, {40.05, 0}, 1, 1, 0, 100, false},
      {"covers the start", Line(0, 0, 100, 0), {-10, 0}, {30, 0}, 0, 1, 30, 100, false},
      {"covers the end", Line(0, 0, 100, 0), {70, 0}, {120, 0}, 0, 1, 0, 70, false},
      {"covers all", Line(0, 0, 100, 0), {120, 0}, {-10, 0}, 0, 0, 0, 0, false},
      {"inside", Line(0, 0, 100, 0), {60, 0}, {40, 0}, 0, 1, 0, 40, true},
      {"outside", Line(0, 0, 100, 0), {150, 0}, {200, 0}, 0, 1, 0, 100, false},
      {"along y, reversed", Line(0, 100, 0, 0), {0, 20}, {0, -5}, 0, 1, 20, 100, false},
  };
  for (const Case& c : cases) {
    Index* e = AllocEntity();
    ASSERT_EQ(AddSubrecords(e, kKindPline, {&c.line}), 0);
    const StyleRecord style{0x0203};
    ASSERT_EQ(AddSubrecords(e, kKindStyle, {&style}), 0);
    const double c0[3] = {c.c0[0], c.c0[1], 0.0};
    const double c1[3] = {c.c1[0], c.c1[1], 0.0};
    Index* piece = nullptr;
    EXPECT_EQ(CutLineBetween(e, c0, c1, 1029, &piece), c.result) << c.name;
    ASSERT_EQ(CountSubrecords(e, kKindPline), c.lines) << c.name;
    // A line with equal x at both ends runs along y, so its coordinates are compared there.
    const int axis = c.line.s[0] == c.line.e[0] ? 1 : 0;
    if (c.lines == 1) {
      PLine l{};
      ASSERT_EQ(GetSubrecord(e, kKindPline, 1, &l), 0);
      EXPECT_DOUBLE_EQ(l.s[axis], c.start) << c.name;
      EXPECT_DOUBLE_EQ(l.e[axis], c.end) << c.name;
    }
    ASSERT_EQ(piece != nullptr, c.piece) << c.name;
    // Only a cut inside the line leaves two parts: 40 to 60 out of 0 to 100 keeps 0 to 40 on the
    // entity and puts 60 to 100 on a new one.
    if (piece != nullptr) {
      PLine after{};
      ASSERT_EQ(GetSubrecord(piece, kKindPline, 1, &after), 0);
      EXPECT_DOUBLE_EQ(after.s[0], 60.0);
      EXPECT_DOUBLE_EQ(after.e[0], 100.0);
      StyleRecord pieceStyle{};
      // The piece takes over the style of the line it came from, but its class, layer and mode
      // number are those of an outline.
      ASSERT_EQ(GetSubrecord(piece, kKindStyle, 1, &pieceStyle), 0);
      EXPECT_EQ(pieceStyle.style, 0x0203u);
      int32_t classNo = 0, layer = 0, mode = 0, modeNo = 0;
      ASSERT_EQ(GetEntityClass(piece, &classNo), 0);
      ASSERT_EQ(GetEntityLayer(piece, &layer), 0);
      ASSERT_EQ(GetEntityMode(piece, &mode, &modeNo), 0);
      EXPECT_EQ(classNo, 64);
      // Only the low 16 bits of the layer value are compared with the layer number passed in.
      EXPECT_EQ(layer & 0xFFFF, 1029);
      EXPECT_EQ(modeNo, 6);
      // The piece is handed back unlinked, so the caller has to free it or put it into a chain.
      FreeEntity(piece);
    }
    FreeEntity(e);
  }
}

TEST_F(AutoArchOutlineTest, WallSpanOnACircleHoldsTheWallCentre) {
  // A wall 20 wide crossing the top of a circle of radius 100.
  AddLine(&wall_, Line(10, 0, 10, 200));
  AddLine(&wall_, Line(-10, 0, -10, 200));
  // The faces at x 10 and -10 meet the circle where the angle from the y axis is asin(10 / 100),
  // about 5.74 degrees. The span is thus about 84.26 to 95.74, around the wall's middle at 90.
  const double edge = std::asin(0.1) * 180.0 / 3.141592654;
  double s = 0, e = 0;
  ASSERT_EQ(FindWallSpanOnArc(Arc(0, 360), wall_, &s, &e), 0);
  EXPECT_NEAR(s, 90.0 - edge, 1e-6);
  EXPECT_NEAR(e, 90.0 + edge, 1e-6);

  // The round column's outline keeps the part outside the wall.
  PArc column = Arc(0, 360);
  PArc second{};
  // The span feeds straight into the trimming: the circle becomes one arc from about 95.74 through
  // 0 to about 84.26.
  EXPECT_EQ(TrimArcBySpan(&column, s, e, &second), kTrimArcTrimmed);
  EXPECT_NEAR(column.s, 90.0 + edge, 1e-6);
  EXPECT_NEAR(column.e, 90.0 - edge, 1e-6);
}

TEST_F(AutoArchOutlineTest, WallSpanRefusesOtherWallsAndMissedBoundaries) {
  double s = -1, e = -1;
  // The wall grows from check to check, so the order of the steps matters: one line, two lines,
  // two lines with an arc, then three lines. Only exactly two lines can give a span.
  AddLine(&wall_, Line(10, 0, 10, 200));
  EXPECT_EQ(FindWallSpanOnArc(Arc(0, 360), wall_, &s, &e), 1);  // one line only
  AddLine(&wall_, Line(-10, 0, -10, 200));
  // The wall lines start at y 0 and go up, while this quarter lies below, so there is no crossing
  // to take an angle from.
  EXPECT_EQ(FindWallSpanOnArc(Arc(180, 270), wall_, &s, &e), 1);  // the arc misses the wall
  AddArc(&wall_, Arc(0, 90, 50));
  EXPECT_EQ(FindWallSpanOnArc(Arc(0, 360), wall_, &s, &e), 0);  // still two lines
  AddLine(&wall_, Line(0, 0, 0, 200));
  EXPECT_EQ(FindWallSpanOnArc(Arc(0, 360), wall_, &s, &e), 1);  // three lines
}

TEST_F(AutoArchOutlineTest, CutByWallLinesNeedsExactlyTwoCrossings) {
  // A column side from (-100, 100) to (100, 100) under the wall of the
  // previous case: the part from x -10 to 10 goes, at the outline's z.
  AddLine(&wall_, Line(10, 0, 10, 200, 50));
  AddLine(&wall_, Line(-10, 0, -10, 200, 50));
  AddLine(&outline_, Line(-100, 100, 100, 100, 7));
  CutOutlineLinesByWall(&outline_, wall_, 1029);
  // The part behind the wall becomes a new entity linked after the one that was cut: -100 to -10
  // stays, 10 to 100 follows.
  ASSERT_NE(outline_->next, nullptr);
  PLine before{}, after{};
  ASSERT_EQ(GetSubrecord(outline_, kKindPline, 1, &before), 0);
  ASSERT_EQ(GetSubrecord(outline_->next, kKindPline, 1, &after), 0);
  EXPECT_DOUBLE_EQ(before.e[0], -10.0);
  EXPECT_DOUBLE_EQ(before.e[2], 7.0);
  EXPECT_DOUBLE_EQ(after.s[0], 10.0);
  EXPECT_DOUBLE_EQ(after.s[2], 7.0);
  EXPECT_DOUBLE_EQ(after.e[0], 100.0);

  // A third crossing (an arc of the wall) leaves the line whole.
  FreeEntityChain(outline_);
  // Must be cleared after the chain is freed, or Append would walk freed members and TearDown
  // would free them again.
  outline_ = nullptr;
  AddLine(&outline_, Line(-100, 100, 100, 100, 7));
  PArc bend = Arc(0, 180, 50);
  // Centred on the outline with radius 50, the arc meets the line at x 50 and -50, on top of the
  // two wall faces at 10 and -10.
  bend.o[1] = 100;
  AddArc(&wall_, bend);
  CutOutlineLinesByWall(&outline_, wall_, 1029);
  EXPECT_EQ(outline_->next, nullptr);
  PLine whole{};
  ASSERT_EQ(GetSubrecord(outline_, kKindPline, 1, &whole), 0);
  EXPECT_DOUBLE_EQ(whole.s[0], -100.0);
  EXPECT_DOUBLE_EQ(whole.e[0], 100.0);
}

TEST_F(AutoArchOutlineTest, CutByWallArcsSplitsOrRemovesTheArc) {
  AddLine(&wall_, Line(10, 0, 10, 200));
  AddLine(&wall_, Line(-10, 0, -10, 200));
  const double edge = std::asin(0.1) * 180.0 / 3.141592654;
  // Built by hand because AddArc stores no style, and the test has to show that the new piece
  // inherits one. Once appended, the entity is freed with outline_.
  Index* e = AllocEntity();
  const PArc across = Arc(60, 120);
  ASSERT_EQ(AddSubrecords(e, kKindParc, {&across}), 0);
  const StyleRecord style{0x0305};
  ASSERT_EQ(AddSubrecords(e, kKindStyle, {&style}), 0);
  Append(&outline_, e);
  // The arc from 60 to 120 reaches over both faces, so about 84.26 to 95.74 is taken out and an
  // arc is left on each side.
  CutOutlineArcsByWall(&outline_, wall_, 1029);
  ASSERT_NE(outline_->next, nullptr);  // split in two around the wall
  PArc left{}, right{};
  ASSERT_EQ(GetSubrecord(outline_, kKindParc, 1, &left), 0);
  ASSERT_EQ(GetSubrecord(outline_->next, kKindParc, 1, &right), 0);
  EXPECT_DOUBLE_EQ(left.s, 60.0);
  EXPECT_NEAR(left.e, 90.0 - edge, 1e-6);
  EXPECT_NEAR(right.s, 90.0 + edge, 1e-6);
  EXPECT_DOUBLE_EQ(right.e, 120.0);
  StyleRecord pieceStyle{};
  ASSERT_EQ(GetSubrecord(outline_->next, kKindStyle, 1, &pieceStyle), 0);
  EXPECT_EQ(pieceStyle.style, 0x0305u);

  // An arc under the wall that reaches neither face gives no span and stays
  // whole (removal by a span that holds it is a TrimArcBySpan case).
  FreeEntityChain(outline_);
  outline_ = nullptr;
  Index* inside = AllocEntity();
  // The faces cut the circle at about 84.26 and 95.74, so an arc from 88 to 92 lies between them
  // and crosses neither.
  const PArc under = Arc(88, 92);
  ASSERT_EQ(AddSubrecords(inside, kKindParc, {&under}), 0);
  Append(&outline_, inside);
  CutOutlineArcsByWall(&outline_, wall_, 1029);
  EXPECT_EQ(outline_->next, nullptr);
  PArc kept{};
  ASSERT_EQ(GetSubrecord(outline_, kKindParc, 1, &kept), 0);
  EXPECT_DOUBLE_EQ(kept.s, 88.0);
  EXPECT_DOUBLE_EQ(kept.e, 92.0);
}

TEST_F(AutoArchOutlineTest, PlainWallSectionLineSpansItsTwoFaces) {
  Index* output = AllocEntity();
  AddLine(&wall_, Line(0, -100, 1000, -100), 0x0102);
  // The same output is used for both calls, so the first must add nothing; otherwise the count of
  // 1 after the second would fail.
  BuildPlainWallSectionLine(wall_, output);
  EXPECT_EQ(CountSubrecords(output, kKindSline2), 0);  // one face only

  AddLine(&wall_, Line(0, 100, 1000, 100), 0x0304);
  BuildPlainWallSectionLine(wall_, output);
  ASSERT_EQ(CountSubrecords(output, kKindSline2), 1);
  SLine2 section{};
  ASSERT_EQ(GetSubrecord(output, kKindSline2, 1, &section), 0);
  EXPECT_NE(section.head.sur & (1u << 30), 0u);
  // Each end of the section sits at the middle of one face: x 500 on a face from 0 to 1000, at y
  // -100 and y 100, as wide as the face is long.
  EXPECT_DOUBLE_EQ(section.s[0].o[0], 500.0);
  EXPECT_DOUBLE_EQ(section.s[0].o[1], -100.0);
  EXPECT_DOUBLE_EQ(section.s[1].o[1], 100.0);
  EXPECT_DOUBLE_EQ(section.s[0].w, 1000.0);
  EXPECT_DOUBLE_EQ(section.s[0].x[0], 1.0);
  EXPECT_DOUBLE_EQ(section.s[0].z[1], 1.0);
  // Each end takes the style of its own face, in the order of the wall's lines.
  EXPECT_EQ(section.s[0].sty, 0x0102);
  EXPECT_EQ(section.s[1].sty, 0x0304);
  FreeEntity(output);
}

TEST_F(AutoArchOutlineTest, WallSectionCopiesTakeTheArcsCommonStyle) {
  // Two arcs of one style pass it on to the copy. Arcs that differ, or a single arc, leave the
  // section's own 0x0009, and a wall without arcs gives 0xFFFF.
  struct Case {
    const char* name;
    int arcs;
    // Has no effect unless there are two arcs; the first one is given 0x0506 in the loop below.
    uint32_t secondArcStyle;
    uint16_t expected;
  } cases[] = {
      {"straight wall", 0, 0, 0xFFFF},
      {"arcs alike", 2, 0x0506, 0x0506},
      {"arcs differ", 2, 0x0708, 0x0009},
      {"one arc", 1, 0, 0x0009},
  };
  for (const Case& c : cases) {
    Index* group = nullptr;
    for (int k = 0; k < c.arcs; ++k) {
      AddArc(&group, Arc(0, 90, 500 + 100 * k));
      const StyleRecord style{k == 0 ? 0x0506u : c.secondArcStyle};
      // The arc was appended just before, so the tail of the group is the entity that needs the
      // style.
      ASSERT_EQ(AddSubrecords(GetChainTail(group), kKindStyle, {&style}), 0);
    }
    Index* section = AllocEntity();
    ASSERT_EQ(SetEntityClass(section, 62), 0);
    SRectangle8 box{};
    // Non-zero attributes, so that the zeros expected on the copy show that they were cleared.
    box.base.atr = 125;
    box.base.sty = 0x0009;
    box.base.s[0].head.atr = 125;
    box.base.s[0].head.sty = 0x0009;
    box.base.s[1].head.sty = 0x0009;
    // One corner value marked with 7, to show that the corners are copied unchanged while
    // attributes and styles are rewritten.
    box.v[1][3][2] = 7.0;
    ASSERT_EQ(AddSubrecords(section, kKindSrectangle8, {&box}), 0);
    Append(&group, section);
    Index* output = AllocEntity();
    BuildWallSectionLines(group, output);
    ASSERT_EQ(CountSubrecords(output, kKindSrectangle8), 1) << c.name;
    SRectangle8 copy{};
    ASSERT_EQ(GetSubrecord(output, kKindSrectangle8, 1, &copy), 0);
    EXPECT_EQ(copy.base.atr, 0) << c.name;
    EXPECT_EQ(copy.base.s[0].head.atr, 0) << c.name;
    EXPECT_NE(copy.base.s[1].head.sur & (1u << 30), 0u) << c.name;
    EXPECT_EQ(copy.base.sty, c.expected) << c.name;
    EXPECT_EQ(copy.base.s[1].head.sty, c.expected) << c.name;
    EXPECT_DOUBLE_EQ(copy.v[1][3][2], 7.0) << c.name;
    FreeEntity(output);
    FreeEntityChain(group);
  }
}

TEST_F(AutoArchOutlineTest, BeamOutlinesLieFiveBelowTheBeam) {
  Index* beam = nullptr;
  AddLine(&beam, Line(0, 0, 1000, 0, 3000), 0x0102);
  PArc bend = Arc(0, 90);
  bend.o[2] = 3000;
  // The attribute is set here so that the 0 expected on the lowered arc proves a reset.
  bend.atr = 4;
  AddArc(&beam, bend);
  Index* output = AllocEntity();
  CopyLoweredOutline(beam, output);
  PLine l{};
  ASSERT_EQ(GetSubrecord(output, kKindPline, 1, &l), 0);
  EXPECT_DOUBLE_EQ(l.s[2], 2995.0);
  EXPECT_DOUBLE_EQ(l.e[2], 2995.0);
  // The style was a record of the beam member and now sits in the primitive itself, since one
  // output entity gathers primitives from several members.
  EXPECT_EQ(l.sty, 0x0102);
  PArc a{};
  ASSERT_EQ(GetSubrecord(output, kKindParc, 1, &a), 0);
  EXPECT_DOUBLE_EQ(a.o[2], 2995.0);
  EXPECT_EQ(a.atr, 0);
  FreeEntity(output);
  FreeEntityChain(beam);
}

// Outlines are looked up at offsets from this block: 4 for columns, 29 for footings, 19 and 20 for
// the two beam kinds.
constexpr int32_t kAutoArchOutlinesBlock = 1025;

class AutoArchCrossingOutlineTest : public autoarch::AutoArchIndexedStoreTest {
 protected:
  // Numbers, links and stores the members as one group; the first's id.
  static EntityId CommitGroup(std::initializer_list<Index*> members) {
    Index* chain = nullptr;
    for (Index* m : members) {
      if (chain == nullptr) {
        chain = m;
      } else {
        Index* tail = GetChainTail(chain);
        tail->next = m;
        m->prev = tail;
      }
    }
    EXPECT_EQ(AssignEntityNumbers(chain), 0);
    EXPECT_EQ(SetGroupLinks(chain), 0);
    const EntityId id = EntityIdOf(*chain);
    EXPECT_EQ(AddEntityChain(chain), 0);
    return id;
  }
  static Index* Member(int32_t classNo, uint32_t style) {
    // Members carry mode number 7, so the 6 found on the outlines later cannot come from them.
    Index* e = autoarch::MakeEntity(classNo, 25, 1, 7);
    if (style != 0) {
      const StyleRecord s{style};
      EXPECT_EQ(AddSubrecords(e, kKindStyle, {&s}), 0);
    }
    return e;
  }
  static Index* LineMember(const PLine& l, uint32_t style) {
    Index* e = Member(51, style);
    EXPECT_EQ(AddSubrecords(e, kKindPline, {&l}), 0);
    return e;
  }
  // Every outline entity on the layer, in store order.
  static std::vector<Index*> OutlinesOn(int32_t layer) {
    std::vector<Index*> found;
    EntityId id = 0;
    Index* cursor = nullptr;
    // The id and the cursor carry the position from one call to the next, so both must be passed
    // on unchanged. The search ends on a non-zero status or a null cursor. The entities found are
    // still the store's and must not be freed here.
    for (DbStatus s = FindEntity(kSearchFirst, 0, 64, layer, &id, &cursor); s == 0 && cursor != nullptr;
         s = FindEntity(kSearchNext, 0, 64, layer, &id, &cursor)) {
      found.push_back(cursor);
    }
    return found;
  }
};

TEST_F(AutoArchCrossingOutlineTest, PlainWallCutsTheColumnSideAndFootingLinesTakeNoStyle) {
  // A plain wall along x, 20 wide, over a 200 x 200 column at the origin.
  const EntityId wall =
      CommitGroup({LineMember(Line(-300, -10, 300, -10, 0), 0), LineMember(Line(-300, 10, 300, 10, 0), 0)});
  // The wall is reached in two steps: the crossing names the grid line, and the grid line names
  // the wall group in this record. Column and footing are named by the crossing directly.
  Index* grid = autoarch::MakeEntity(83, 25);
  KbzinoRecord ref{};
  ref.type = 2;
  ref.ino = wall;
  ASSERT_EQ(AddSubrecords(grid, kKindKbzino, {&ref}), 0);
  const EntityId gridId = autoarch::Commit(grid);

  Index* surface = Member(58, 0x0407);
  SCircle rect{};
  rect.x[0] = 1.0;
  rect.z[2] = 1.0;
  // The full side lengths: 200 puts the sides at 100 and -100 around the origin.
  rect.r[0] = 200;
  rect.r[1] = 200;
  ASSERT_EQ(AddSubrecords(surface, kKindSrectangle, {&rect}), 0);
  const EntityId column = CommitGroup({surface});
  // Lies at y 500, away from the wall at y -10 to 10, and has a style so that its absence on the
  // footing outline means something.
  const EntityId footing = CommitGroup({LineMember(Line(-300, 500, 300, 500, -800), 0x0407)});

  Index* crossing = autoarch::MakeEntity(85, 25);
  // The crossing stores its references as short 32-bit ids, unlike the grid line's record, which
  // was given the full id of the wall.
  const uint32_t columnRef = ShortEntityId(column);
  const uint32_t footingRef = ShortEntityId(footing);
  const uint32_t gridRef = ShortEntityId(gridId);
  ASSERT_EQ(AddSubrecords(crossing, kKindHbzino, {&columnRef}), 0);
  ASSERT_EQ(AddSubrecords(crossing, kKindFbzino, {&footingRef}), 0);
  ASSERT_EQ(AddSubrecords(crossing, kKindKabeno, {&gridRef}), 0);
  // The crossing is passed in through chain_ and not committed; the fixture frees it.
  Add(crossing);

  RebuildSystemOutlines(kAutoArchOutlinesBlock, chain_, nullptr, nullptr);

  const std::vector<Index*> columns = OutlinesOn(kAutoArchOutlinesBlock + 4);
  ASSERT_EQ(columns.size(), 2u);
  // The first side, from (100, -100) to (100, 100), loses the stretch under
  // the wall; the rest of it becomes a new outline with the column's style.
  PLine cut{};
  ASSERT_EQ(GetSubrecord(columns[0], kKindPline, 1, &cut), 0);
  // Still four lines, because the cut side was shortened in place and only its other part went to
  // a new entity.
  EXPECT_EQ(CountSubrecords(columns[0], kKindPline), 4);
  EXPECT_DOUBLE_EQ(cut.s[1], -100.0);
  // The cut point is computed from a crossing, so it is compared with a tolerance, while the
  // untouched end must be exact.
  EXPECT_NEAR(cut.e[1], -10.0, 1e-9);
  PLine rest{};
  ASSERT_EQ(GetSubrecord(columns[1], kKindPline, 1, &rest), 0);
  EXPECT_NEAR(rest.s[1], 10.0, 1e-9);
  EXPECT_DOUBLE_EQ(rest.e[1], 100.0);
  for (Index* outline : columns) {
    StyleRecord style{};
    ASSERT_EQ(GetSubrecord(outline, kKindStyle, 1, &style), 0);
    EXPECT_EQ(style.style, 0x0407u);
    int32_t mode = 0, modeNo = 0;
    ASSERT_EQ(GetEntityMode(outline, &mode, &modeNo), 0);
    EXPECT_EQ(modeNo, 6);
  }

  const std::vector<Index*> footings = OutlinesOn(kAutoArchOutlinesBlock + 29);
  ASSERT_EQ(footings.size(), 1u);
  EXPECT_EQ(CountSubrecords(footings[0], kKindStyle), 0);
  PLine base{};
  ASSERT_EQ(GetSubrecord(footings[0], kKindPline, 1, &base), 0);
  EXPECT_DOUBLE_EQ(base.s[2], -800.0);
}

TEST_F(AutoArchCrossingOutlineTest, BeamOutlinesGoToTheLayerOfTheirBeamKind) {
  // The beam kind decides the layer, and the head states it in one of two records: kind 3 in a
  // slant record for offset 20, kind 35 in a hari record for offset 19.
  struct Case {
    int32_t kind;
    int32_t offset;
    bool slant;
  } cases[] = {{35, 19, false}, {3, 20, true}};
  for (const Case& c : cases) {
    Index* head = autoarch::MakeEntity(77, kAutoArchOutlinesBlock + c.offset, 1, 7);
    if (c.slant) {
      SlantRecord slant{};
      slant.type = c.kind;
      ASSERT_EQ(AddSubrecords(head, kKindSlant, {&slant}), 0);
    } else {
      KabeRecord hari{};
      hari.type = c.kind;
      ASSERT_EQ(AddSubrecords(head, kKindHari, {&hari}), 0);
    }
    // The head comes first and carries the kind; the line after it supplies the outline.
    CommitGroup({head, LineMember(Line(0, 0, 1000, 0, 3000), 0)});
  }
  // A part head of another beam kind on the same layer gives nothing.
  KabeRecord other{};
  other.type = 51;
  Index* stray = autoarch::MakeEntity(77, kAutoArchOutlinesBlock + 19, 1, 7);
  ASSERT_EQ(AddSubrecords(stray, kKindHari, {&other}), 0);
  // At z 4000 this line would give a second outline on offset 19, at 3995, so the size check of 1
  // below would catch it.
  CommitGroup({stray, LineMember(Line(0, 0, 1000, 0, 4000), 0)});

  // All chains are null: the beams are found in the store by their layer, not through the
  // crossings.
  RebuildSystemOutlines(kAutoArchOutlinesBlock, nullptr, nullptr, nullptr);

  for (const Case& c : cases) {
    const std::vector<Index*> outlines = OutlinesOn(kAutoArchOutlinesBlock + c.offset);
    ASSERT_EQ(outlines.size(), 1u) << c.kind;
    ASSERT_EQ(CountSubrecords(outlines[0], kKindPline), 1) << c.kind;
    PLine lowered{};
    ASSERT_EQ(GetSubrecord(outlines[0], kKindPline, 1, &lowered), 0);
    // The beam line at 3000 comes out 5 lower for both kinds.
    EXPECT_DOUBLE_EQ(lowered.s[2], 2995.0) << c.kind;
  }
  EXPECT_TRUE(OutlinesOn(kAutoArchOutlinesBlock + 21).empty());
}

}  // namespace
