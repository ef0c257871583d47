// Output matching of the automatic architecture: drawn output records are
// found by their primitives against the system's lines and elements and
// moved into the block.
#include "convert_arch_elec/auto_arch_matching.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/convert_arch_elec/auto_arch_indexed_store.h"

namespace {

using autoarch::AutoArchIndexedStoreTest;
using autoarch::Commit;
using autoarch::LayerOf;
using autoarch::Live;
using autoarch::MakeEntity;

constexpr int32_t kSource = 25;
// Grid output moves to kBlock itself; element figures move to kBlock plus an offset, and that
// offset also tells the matching which role the element has.
constexpr int32_t kBlock = 1025;

PLine Segment(double x0, double y0, double z0, double x1, double y1, double z1) {
  PLine line{};
  line.s[0] = x0;
  line.s[1] = y0;
  line.s[2] = z0;
  line.e[0] = x1;
  line.e[1] = y1;
  line.e[2] = z1;
  return line;
}

// An output record (class 64) of the mode number with one line; a colour
// and a style that the move takes away.
EntityId AddLineRecord(int32_t modeno, int32_t layer, const PLine& line) {
  Index* e = MakeEntity(64, layer, 1, modeno);
  const int32_t colour = 7;
  const uint32_t style = 0x0201;
  EXPECT_EQ(AddSubrecords(e, kKindPline, {&line}), 0);
  EXPECT_EQ(AddSubrecords(e, kKindColor, {&colour}), 0);
  EXPECT_EQ(AddSubrecords(e, kKindStyle, {&style}), 0);
  return Commit(e);
}

// An element of the element chain (uncommitted copy) on the layer with one
// primitive.
template <typename T>
Index* Element(int32_t classNo, int32_t layer, int32_t kind, const T& primitive, int32_t modeno = 6) {
  // Mode number 6 is the default because element lines with another one are ignored by the
  // matching. The entity is not committed, so it must go to Add or be freed by the test.
  Index* e = MakeEntity(classNo, layer, 1, modeno);
  EXPECT_EQ(AddSubrecords(e, kind, {&primitive}), 0);
  return e;
}

using AutoArchMatchingTest = AutoArchIndexedStoreTest;

TEST_F(AutoArchMatchingTest, GridOutputLineAgreesWithinTheTolerance) {
  struct Case {
    double offset;
    int moved;
  };
  for (const Case c : {Case{0.0, 1}, Case{0.001, 1}, Case{0.0011, 0}}) {
    SCOPED_TRACE(c.offset);
    TearDown();
    SetUp();
    // Grid line: floor line at 0, upper line at 3000.
    Index* grid = MakeEntity(83, kSource);
    const PLine lower = Segment(0, 0, 0, 1000, 0, 0);
    const PLine upper = Segment(0, 0, 3000, 1000, 0, 3000);
    ASSERT_EQ(AddSubrecords(grid, kKindPline, {&lower, &upper}), 0);
    Add(grid);
    // Grid output carries mode number 7, while the element figures in the later tests carry 6.
    const EntityId record = AddLineRecord(7, kSource, Segment(0, c.offset, 3000, 1000, 0, 3000 + c.offset));
    EXPECT_EQ(MatchGridOutputLines(kSource, kBlock, chain_), c.moved);
    EXPECT_EQ(LayerOf(record), c.moved ? kBlock : kSource);
    Index* live = Live(record);
    ASSERT_NE(live, nullptr);
    // A record that moves loses both its colour and its style; one that stays must keep both.
    EXPECT_EQ(CountSubrecords(live, kKindColor), c.moved ? 0 : 1);
    EXPECT_EQ(CountSubrecords(live, kKindStyle), c.moved ? 0 : 1);
  }
}

TEST_F(AutoArchMatchingTest, GridOutputArcNeedsTheExactRadius) {
  Index* grid = MakeEntity(83, kSource);
  PArc lower{};
  lower.r[0] = 500;
  PArc upper = lower;
  // The same arc as the floor one, raised to 3000; only this second arc is what a drawn arc may
  // match.
  upper.o[2] = 3000;
  ASSERT_EQ(AddSubrecords(grid, kKindParc, {&lower, &upper}), 0);
  Add(grid);
  const auto addArc = [](double z, double radius) {
    Index* e = MakeEntity(64, kSource, 1, 7);
    PArc arc{};
    arc.o[2] = z;
    arc.r[0] = radius;
    EXPECT_EQ(AddSubrecords(e, kKindParc, {&arc}), 0);
    return Commit(e);
  };
  // The centre has a tolerance and the radius has none: 0.0005 off in z still matches, while a
  // radius 0.0001 too large does not.
  const EntityId same = addArc(3000.0005, 500);
  const EntityId wider = addArc(3000, 500.0001);
  const EntityId lowerOnly = addArc(0, 500);  // the floor line is not the output
  EXPECT_EQ(MatchGridOutputLines(kSource, kBlock, chain_), 1);
  EXPECT_EQ(LayerOf(same), kBlock);
  EXPECT_EQ(LayerOf(wider), kSource);
  EXPECT_EQ(LayerOf(lowerOnly), kSource);
}

TEST_F(AutoArchMatchingTest, NoRecordsMatchNothing) {
  // With no drawn record on the source layer and no elements to compare with, the null chains must
  // be accepted and the result be zero or false.
  EXPECT_EQ(MatchGridOutputLines(kSource, kBlock, nullptr), 0);
  EXPECT_EQ(MatchOutputFigures(kSource, 8, kBlock, nullptr, nullptr), 0);
  EXPECT_FALSE(MatchSectionOutputFigures(kSource, 8, kBlock, nullptr));
}

TEST_F(AutoArchMatchingTest, ElementLinesMatchByTheirRole) {
  // Plain wall (offset 9): end points agree; beam (offset 20): drawn exactly
  // 5 below; column (offset 4): the drawn line lies on the element's line;
  // another wall kind (offset 10) never matches a line.
  Add(Element(51, kBlock + 9, kKindPline, Segment(0, 0, 0, 1000, 0, 0)));
  Add(Element(51, kBlock + 20, kKindPline, Segment(0, 500, 3000, 1000, 500, 3000)));
  Add(Element(51, kBlock + 4, kKindPline, Segment(0, 900, 0, 1000, 900, 0)));
  Add(Element(51, kBlock + 10, kKindPline, Segment(0, 700, 0, 1000, 700, 0)));
  // The same line as the plain wall's, but not mode number 6: ignored.
  Add(Element(51, kBlock + 21, kKindPline, Segment(0, 300, 0, 1000, 300, 0), 2));
  const EntityId wall = AddLineRecord(6, kSource, Segment(0, 0, 0.0009, 1000, 0, 0));
  // The beam lies at 3000, so its drawn line is expected at 2995. The wall above may be 0.0009
  // off, but here 0.0001 is already too much.
  const EntityId beam = AddLineRecord(6, kSource, Segment(0, 500, 2995, 1000, 500, 2995));
  const EntityId beamOff = AddLineRecord(6, kSource, Segment(0, 500, 2995.0001, 1000, 500, 2995.0001));
  const EntityId column = AddLineRecord(6, kSource, Segment(200, 900, 0, 300, 900, 0));
  const EntityId columnOff = AddLineRecord(6, kSource, Segment(200, 900.001, 0, 300, 900.001, 0));
  const EntityId otherWall = AddLineRecord(6, kSource, Segment(0, 700, 0, 1000, 700, 0));
  const EntityId notSix = AddLineRecord(6, kSource, Segment(0, 300, 0, 1000, 300, 0));
  // Three records move (wall, beam and column) and the result is still 1, so it tells whether
  // something moved and is not a count.
  EXPECT_EQ(MatchOutputFigures(kSource, 0, kBlock, nullptr, chain_), 1);
  EXPECT_EQ(LayerOf(wall), kBlock + 9);
  EXPECT_EQ(LayerOf(beam), kBlock + 20);
  EXPECT_EQ(LayerOf(beamOff), kSource);
  EXPECT_EQ(LayerOf(column), kBlock + 4);
  EXPECT_EQ(LayerOf(columnOff), kSource);
  EXPECT_EQ(LayerOf(otherWall), kSource);
  EXPECT_EQ(LayerOf(notSix), kSource);
  EXPECT_EQ(CountSubrecords(Live(wall), kKindColor), 0);
  EXPECT_EQ(CountSubrecords(Live(wall), kKindStyle), 1);  // only the grid output loses its style
}

TEST_F(AutoArchMatchingTest, FullCircleArcMatchedAgainstAColumnDiscBecomesACircle) {
  SCircle disc{};
  disc.o[0] = 100;
  disc.o[1] = 200;
  disc.r[0] = 150;
  Add(Element(52, kBlock + 4, kKindScircle, disc));
  const auto addArc = [](double radius, double end) {
    Index* e = MakeEntity(64, kSource, 1, 6);
    PArc arc{};
    // A non-zero attribute, so that the 0 expected on the circle shows that it was reset and not
    // copied.
    arc.atr = 9;
    arc.o[0] = 100.001;
    arc.o[1] = 200;
    arc.r[0] = radius;
    arc.r[1] = radius;
    arc.a = 2.5;
    arc.x[0] = 1;
    arc.y[1] = 1;
    arc.e = end;
    EXPECT_EQ(AddSubrecords(e, kKindParc, {&arc}), 0);
    return Commit(e);
  };
  // All three arcs have their centre 0.001 off the disc's, which is tolerated. The full arc moves
  // and becomes a circle, the half arc moves and stays an arc, and the one of radius 151 does not
  // match the disc's 150.
  const EntityId full = addArc(150, 360);
  const EntityId half = addArc(150, 180);
  const EntityId other = addArc(151, 360);
  EXPECT_EQ(MatchOutputFigures(kSource, 0, kBlock, nullptr, chain_), 1);
  EXPECT_EQ(LayerOf(full), kBlock + 4);
  Index* circleRecord = Live(full);
  ASSERT_NE(circleRecord, nullptr);
  // The arc is replaced, not joined, by the circle, which takes over its centre, radius, start
  // angle field and axes.
  EXPECT_EQ(CountSubrecords(circleRecord, kKindParc), 0);
  PCircle circle{};
  ASSERT_EQ(GetSubrecord(circleRecord, kKindPcircle, 1, &circle), 0);
  EXPECT_EQ(circle.atr, 0);
  EXPECT_DOUBLE_EQ(circle.o[0], 100.001);
  EXPECT_DOUBLE_EQ(circle.r[0], 150);
  EXPECT_DOUBLE_EQ(circle.a, 2.5);
  EXPECT_DOUBLE_EQ(circle.x[0], 1);
  EXPECT_DOUBLE_EQ(circle.y[1], 1);
  EXPECT_EQ(LayerOf(half), kBlock + 4);
  EXPECT_EQ(CountSubrecords(Live(half), kKindParc), 1);
  EXPECT_EQ(LayerOf(other), kSource);
}

TEST_F(AutoArchMatchingTest, SectionFiguresMatchTheReferenceFigures) {
  SLine2 section{};
  // Two sections 1000 wide, at y 0 and y 100; a drawn figure has to agree with the reference in
  // both.
  for (int i = 0; i < 2; ++i) {
    section.s[i].o[1] = 100.0 * i;
    section.s[i].x[0] = 1;
    section.s[i].z[1] = 1;
    section.s[i].w = 1000;
  }
  // The reference goes in through its own argument and is never added to chain_, so the fixture
  // does not free it and the test must.
  Index* reference = Element(58, kBlock + 11, kKindSline2, section);
  const auto addSection = [](const SLine2& s) {
    Index* e = MakeEntity(64, kSource, 1, 6);
    EXPECT_EQ(AddSubrecords(e, kKindSline2, {&s}), 0);
    return Commit(e);
  };
  SLine2 near = section;
  // An origin 0.001 off and a width 0.000009 off still match. The other figure is 0.00002 wider in
  // one section only and is refused, so widths are held much tighter than positions.
  near.s[1].o[0] = 0.001;
  near.s[0].w = 1000.000009;
  SLine2 wide = section;
  wide.s[1].w = 1000.00002;
  const EntityId matched = addSection(near);
  const EntityId unmatched = addSection(wide);
  EXPECT_EQ(MatchOutputFigures(kSource, 0, kBlock, reference, nullptr), 1);
  EXPECT_EQ(LayerOf(matched), kBlock + 11);
  EXPECT_EQ(LayerOf(unmatched), kSource);
  FreeEntityChain(reference);
}

TEST_F(AutoArchMatchingTest, SplitLayerModeSearchesTheEightLayersAbove) {
  Add(Element(51, kBlock + 9, kKindPline, Segment(0, 0, 0, 1000, 0, 0)));
  const EntityId record = AddLineRecord(6, kSource + 3, Segment(0, 0, 0, 1000, 0, 0));
  // With mode 0 only kSource itself is searched, so a record three layers up is not found. Mode 8
  // finds it, and its target is the same kBlock + 9 that a record on kSource would get.
  EXPECT_EQ(MatchOutputFigures(kSource, 0, kBlock, nullptr, chain_), 0);
  EXPECT_EQ(LayerOf(record), kSource + 3);
  EXPECT_EQ(MatchOutputFigures(kSource, 8, kBlock, nullptr, chain_), 1);
  EXPECT_EQ(LayerOf(record), kBlock + 9);
}

TEST_F(AutoArchMatchingTest, SectionOutputMatchesAnElementBox) {
  SRectangle2 box{};
  // A box from z 0 to z 1000 with the same 300 by 600 section at both ends.
  for (int i = 0; i < 2; ++i) {
    box.s[i].o[2] = 1000.0 * i;
    box.s[i].x[0] = 1;
    box.s[i].z[2] = 1;
    box.s[i].r[0] = 300;
    box.s[i].r[1] = 600;
  }
  Add(Element(62, kBlock + 4, kKindSrectangle2, box));
  const auto addBox = [](const SRectangle2& r, int32_t layer) {
    Index* e = MakeEntity(64, layer, 1, 7);
    EXPECT_EQ(AddSubrecords(e, kKindSrectangle2, {&r}), 0);
    return Commit(e);
  };
  SRectangle2 shifted = box;
  // The origin may be 0.001 off, but the size must be exact: 300.0000001 against 300 is refused
  // below.
  shifted.s[0].o[0] = -0.001;
  SRectangle2 wider = box;
  wider.s[1].r[0] = 300.0000001;
  const EntityId matched = addBox(shifted, kSource);
  const EntityId unmatched = addBox(wider, kSource);
  const EntityId above = addBox(box, kSource + 5);
  EXPECT_TRUE(MatchSectionOutputFigures(kSource, 0, kBlock, chain_));
  // Section output goes to offset 39, not to the layer of the element that it matched, which is
  // kBlock + 4 here.
  EXPECT_EQ(LayerOf(matched), kBlock + 39);
  EXPECT_EQ(LayerOf(unmatched), kSource);
  EXPECT_EQ(LayerOf(above), kSource + 5);
  // The first box has already left the source layer, so this call returns true because of the box
  // on kSource + 5, which is searched only in mode 8.
  EXPECT_TRUE(MatchSectionOutputFigures(kSource, 8, kBlock, chain_));
  EXPECT_EQ(LayerOf(above), kBlock + 39);
}

TEST_F(AutoArchMatchingTest, StoreFailuresLeaveARecordWhereItWas) {
  // A record that cannot be copied or stored stays on the source layer with
  // its colour; one that moved is whole.
  int movedRuns = 0;
  constexpr int kRuns = 30;
  // Each run allows one more store allocation than the run before, so the failure moves step by
  // step through the copying and storing of the record until the move goes through.
  for (int allowed = 0; allowed < kRuns; ++allowed) {
    SCOPED_TRACE(allowed);
    TearDown();
    SetUp();
    Add(Element(51, kBlock + 9, kKindPline, Segment(0, 0, 0, 1000, 0, 0)));
    const EntityId record = AddLineRecord(6, kSource, Segment(0, 0, 0, 1000, 0, 0));
    // Set after the seeding and lifted right after the call, so that only the matching meets the
    // failure and the checks below can use the store normally.
    FailStoreAllocationsAfterForTest(allowed);
    const int moved = MatchOutputFigures(kSource, 0, kBlock, nullptr, chain_);
    FailStoreAllocationsAfterForTest(-1);
    Index* live = Live(record);
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(LayerOf(record), moved ? kBlock + 9 : kSource);
    EXPECT_EQ(CountSubrecords(live, kKindColor), moved ? 0 : 1);
    EXPECT_EQ(CountSubrecords(live, kKindPline), 1);
    movedRuns += moved;
  }
  // Both outcomes must occur. Without a failing run nothing was tested, and without a moved one 30
  // runs would be too few to get past the last allocation.
  EXPECT_GT(movedRuns, 0);
  EXPECT_LT(movedRuns, kRuns);
}

}  // namespace
