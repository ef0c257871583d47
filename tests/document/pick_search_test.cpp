// The pick search over the current drawing: the primitive under a point,
// the part of it that was hit, and continued searches.
#include "document/pick_search.h"

#include <gtest/gtest.h>

#include <vector>

#include "document/view_list.h"
#include "entitygeom/pick_tests.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/document/view_search_support.h"

namespace {

// Places lines, pipes, circles, arcs and points in the drawing set up by ViewSearchTest and
// searches them by position. Pick makes one search call and returns its outputs in a Hit, whose
// fields start at marker values so that a test can tell a written output from an untouched one.
// PickAll starts a search with flag 0 and repeats it with flag 1 until it fails. The search
// remembers its place between calls, so a continued Pick has to follow the one it continues. Sheet
// entities are hit at their own coordinates, model entities 100 further along x, where the view
// frame shows them.
constexpr double kUntouched = -777.0;

PLine PickSearchLine(double x0, double y0, double x1, double y1) {
  PLine l{};
  // The first test expects this colour back in Hit::color.
  l.col = 3;
  l.s[0] = x0;
  l.s[1] = y0;
  l.e[0] = x1;
  l.e[1] = y1;
  return l;
}

// A pipe from (x0, 0) to (x1, 0) of radius 5; from above its end circles
// show as segments across it.
PPipe Pipe(double x0, double x1) {
  PPipe p{};
  p.col = 7;
  PCircle* ends[2] = {&p.sta, &p.end};
  const double xs[2] = {x0, x1};
  for (int i = 0; i < 2; ++i) {
    ends[i]->o[0] = xs[i];
    ends[i]->r[0] = ends[i]->r[1] = 5;
    // The circle's axes are world y and z, so it stands upright across the pipe and from above
    // covers y -5 to 5 at its x.
    ends[i]->x[1] = 1;
    ends[i]->y[2] = 1;
  }
  return p;
}

// Outputs of one search call. The 99s and kUntouched are values the tests' drawings do not
// produce, so finding one afterwards means the search left that output alone.
struct Hit {
  DbStatus status = -1;
  Index* entity = nullptr;
  uint64_t key = 99, viewKey = 99;
  int position = 99, subIndex = 99, hitKind = 99, color = 99, style = 99;
  double geometry[kPickGeometrySize];
  Hit() {
    for (double& g : geometry) g = kUntouched;
  }
  // Counts up to the last changed value, so untouched gaps before it are included. With values at
  // 0 and 3 to 8 the result is 9, although 1 and 2 still hold the marker.
  int Written() const {
    int n = kPickGeometrySize;
    while (n > 0 && geometry[n - 1] == kUntouched) --n;
    return n;
  }
};

// The shared view frame (see view_search_support.h) with the pick search on
// top.
class PickSearchTest : public ViewSearchTest {
 protected:
  Hit Pick(int continueFlag, double x, double y, double aperture = 1.0) {
    Hit h;
    h.status = PickEntityAt(continueFlag, x, y, aperture, 0x78, &h.entity, &h.key, &h.position, &h.subIndex, &h.viewKey,
                            &h.hitKind, h.geometry, &h.color, &h.style, TessellationSettings{});
    return h;
  }
  std::vector<Index*> PickAll(double x, double y) {
    std::vector<Index*> all;
    // The limit of 20 ends the loop if a continued search never reports its end. An entity is
    // listed once per hit, so a repeated report shows up as a duplicate in the list.
    for (Hit h = Pick(0, x, y); h.status == 0 && all.size() < 20; h = Pick(1, x, y)) all.push_back(h.entity);
    return all;
  }
};

TEST_F(PickSearchTest, TheNewerOfTwoOverlappingEntitiesComesFirstTheOlderOnContinue) {
  Index* older = AddLines(0, 1, {PickSearchLine(0, 10, 50, 10)});
  Index* newer = AddLines(0, 1, {PickSearchLine(20, 0, 20, 50)});
  // The two lines cross at (20, 10), so both are candidates and the order of creation decides.
  Hit h = Pick(0, 20, 10);
  ASSERT_EQ(h.status, 0);
  EXPECT_EQ(h.entity, newer);
  EXPECT_EQ(h.key, EntityIdOf(*newer));
  // Positions of primitives count from 1, while the part index counts from 0.
  EXPECT_EQ(h.position, 1);
  EXPECT_EQ(h.subIndex, 0);
  EXPECT_EQ(h.hitKind, 123);
  // A sheet hit writes 0 here, which differs from the 99 that stays when nothing is found.
  EXPECT_EQ(h.viewKey, 0u);
  EXPECT_EQ(h.color, 3);
  EXPECT_EQ(h.Written(), kPickGeometryLine);
  h = Pick(1, 20, 10);
  ASSERT_EQ(h.status, 0);
  EXPECT_EQ(h.entity, older);
  // Nothing more: the cleared outputs stay 0, the others untouched.
  for (int i = 0; i < 2; ++i) {
    // Asked twice, because a finished search must stay finished and not start over.
    h = Pick(1, 20, 10);
    EXPECT_EQ(h.status, kStPickNotFound);
    EXPECT_EQ(h.entity, nullptr);
    EXPECT_EQ(h.key, 0u);
    EXPECT_EQ(h.position, 0);
    EXPECT_EQ(h.subIndex, 0);
    EXPECT_EQ(h.hitKind, 0);
    EXPECT_EQ(h.viewKey, 99u);
    EXPECT_EQ(h.color, 99);
    EXPECT_EQ(h.Written(), 0);
  }
}

TEST_F(PickSearchTest, TwoPartsOfOnePrimitiveComeOneAfterTheOtherThenTheSearchMovesOn) {
  Index* older = AddLines(0, 1, {PickSearchLine(0, 0, 1, 0)});
  // Both end circles of a short pipe meet the square: parts 0 and 1.
  Index* pipe = Add(0, 1, kKindPpipe, std::vector<PPipe>{Pipe(0, 1)});
  // The point lies 0.5 from each end circle, at x 0 and x 1, and on the older line, so three hits
  // are due. The pipe's sides at y 5 and -5 are out of reach.
  Hit h = Pick(0, 0.5, 0);
  ASSERT_EQ(h.status, 0);
  EXPECT_EQ(h.entity, pipe);
  EXPECT_EQ(h.subIndex, 0);
  EXPECT_EQ(h.hitKind, 124);
  EXPECT_EQ(h.Written(), kPickGeometryCircle);
  h = Pick(1, 0.5, 0);
  ASSERT_EQ(h.status, 0);
  EXPECT_EQ(h.entity, pipe);
  EXPECT_EQ(h.position, 1);
  EXPECT_EQ(h.subIndex, 1);
  h = Pick(1, 0.5, 0);
  ASSERT_EQ(h.status, 0);
  EXPECT_EQ(h.entity, older);
  EXPECT_EQ(Pick(1, 0.5, 0).status, kStPickNotFound);
}

TEST_F(PickSearchTest, AModelHitNamesItsViewAndIsReportedInModelCoordinates) {
  Index* model = AddLines(1, 1, {PickSearchLine(0, 10, 50, 10)});
  EXPECT_TRUE(PickAll(20, 10).empty()) << "no view frame under the point";
  // Sheet x 120 is model x 20, which lies on the line. The geometry below still runs from 0 to 50,
  // not from 100 to 150.
  const Hit h = Pick(0, 120, 10);
  ASSERT_EQ(h.status, 0);
  EXPECT_EQ(h.entity, model);
  EXPECT_EQ(h.viewKey, view_->key);
  EXPECT_EQ(std::vector<double>(h.geometry, h.geometry + 6), (std::vector<double>{0, 10, 0, 50, 10, 0}));
}

TEST_F(PickSearchTest, AModelEntityInTwoClipFramesIsReportedOnce) {
  Index* model = AddLines(1, 1, {PickSearchLine(0, 10, 10, 10), PickSearchLine(25, 10, 35, 10)});
  ASSERT_NE(AddClipFrameRecord(view_, {0, 0, 0}, {40, 20, 0}, {1, 0, 0}, {0, 1, 0}, 1), nullptr);
  ASSERT_NE(AddClipFrameRecord(view_, {0, 0, 0}, {20, 20, 0}, {1, 0, 0}, {0, 1, 0}, 1), nullptr);
  // Model x 5 lies in both frames, yet the entity may appear once. The next point, model x 30,
  // lies in the frame of width 40 alone.
  EXPECT_EQ(PickAll(105, 10), std::vector<Index*>{model});
  EXPECT_EQ(PickAll(130, 10), std::vector<Index*>{model});
  // Outside every clip frame of its number.
  view_->clipFrames->clipMax.x = 20;
  EXPECT_TRUE(PickAll(130, 10).empty());
  // The search sets a clip frame while it tests model entities and must not leave it behind.
  EXPECT_EQ(CurrentClipFrame, nullptr);
}

TEST_F(PickSearchTest, ASheetEntityAfterAModelHitIsNotClipped) {
  // The sheet line lies beyond the clip frame's box (sheet x 100..160); the
  // model line reaches into it and on to the sheet line.
  Index* sheet = AddLines(0, 1, {PickSearchLine(170, 0, 170, 50)});
  Index* model = AddLines(1, 1, {PickSearchLine(0, 10, 80, 10)});
  ASSERT_NE(AddClipFrameRecord(view_, {0, 0, 0}, {60, 20, 0}, {1, 0, 0}, {0, 1, 0}, 1), nullptr);
  // The model line is hit at model x 70 although the frame ends at 60: a line that reaches into
  // the box counts over its whole length. A clip frame still in force after that hit would drop
  // the sheet line.
  EXPECT_EQ(PickAll(170, 10), (std::vector<Index*>{model, sheet}));
}

TEST_F(PickSearchTest, OnlyEntitiesTheScreenAndTheViewShowTakePart) {
  Index* mine = AddLines(0, 1, {PickSearchLine(0, 10, 50, 10)});
  // Same geometry as the line before, so its absence from the result comes from the number 2
  // alone.
  AddLines(0, 2, {PickSearchLine(0, 10, 50, 10)});
  Index* clip = AddLines(1, 1, {PickSearchLine(0, 10, 50, 10)}, kClassClipFrame);
  // A clip frame entity takes part in the view whose name it carries, so the one named V1 is found
  // and the one named V2 is not.
  ASSERT_EQ(AddSubrecords(clip, kKindEntname, {"V1"}), 0);
  Index* otherClip = AddLines(1, 1, {PickSearchLine(0, 10, 50, 10)}, kClassClipFrame);
  ASSERT_EQ(AddSubrecords(otherClip, kKindEntname, {"V2"}), 0);
  EXPECT_EQ(PickAll(20, 10), std::vector<Index*>{mine});
  EXPECT_EQ(PickAll(120, 10), std::vector<Index*>{clip});
  view_->layerMask[1] = kViewMaskNoSearch;
  EXPECT_TRUE(PickAll(120, 10).empty());
  // Without a current drawing: the sheet entities of the current screen.
  Database* current = CurrentDatabase;
  SetCurrentDatabase(nullptr);
  EXPECT_TRUE(PickAll(120, 10).empty());
  SetCurrentDatabase(current);
  CurrentDrawingContext().ScreenNumber = 0;
  EXPECT_TRUE(PickAll(20, 10).empty());
}

// The shapes stand apart along y 80 and the pipe lies along y 0, so each pick point meets a single
// one of them.
TEST_F(PickSearchTest, EachHitKindWritesItsDocumentedNumberOfValues) {
  PPoint point{};
  point.p[0] = 10;
  point.p[1] = 80;
  AddLines(0, 1, {PickSearchLine(20, 80, 30, 80)});
  Add(0, 1, kKindPpoint, std::vector<PPoint>{point});
  PCircle circle{};
  circle.o[0] = 50;
  circle.o[1] = 80;
  circle.r[0] = circle.r[1] = 5;
  circle.x[0] = 1;
  circle.y[1] = 1;
  Add(0, 1, kKindPcircle, std::vector<PCircle>{circle});
  PArc arc{};
  arc.o[0] = 70;
  arc.o[1] = 80;
  arc.r[0] = arc.r[1] = 5;
  arc.x[0] = 1;
  arc.y[1] = 1;
  // The arc covers half a turn above its centre, so its top is at (70, 85), where it is picked
  // below.
  arc.e = 180;
  Add(0, 1, kKindParc, std::vector<PArc>{arc});
  Add(0, 1, kKindPpipe, std::vector<PPipe>{Pipe(0, 60)});
  struct Row {
    double x, y;
    int kind, values;
  };
  // The circle is picked at its rightmost point, 50 + 5, because its centre is not on the curve.
  for (const Row& row : {Row{10, 80, 122, kPickGeometryPoint}, Row{25, 80, 123, kPickGeometryLine},
                         Row{55, 80, 124, kPickGeometryCircle}, Row{70, 85, 125, kPickGeometryArc}}) {
    const Hit h = Pick(0, row.x, row.y);
    ASSERT_EQ(h.status, 0) << row.kind;
    EXPECT_EQ(h.hitKind, row.kind);
    EXPECT_EQ(h.Written(), row.values) << row.kind;
  }
  // Halfway along the pipe, on its outline at y 5 and far from both end circles, so the side is
  // hit and not an end.
  const Hit side = Pick(0, 30, 5);
  ASSERT_EQ(side.status, 0);
  EXPECT_EQ(side.hitKind, 154);
  // The first value is a point count n, the next two stay unwritten, and the coordinates follow
  // from index 3, three per point. Two points would give 3 + 3 * 2 = 9.
  const int n = static_cast<int>(side.geometry[0]);
  EXPECT_EQ(side.geometry[1], kUntouched);
  EXPECT_EQ(side.geometry[2], kUntouched);
  EXPECT_EQ(side.Written(), 3 + 3 * n);
}

}  // namespace
