/*
 * Exercises the rubbers, temporary figures shown over a view, by attaching them to a canvas that
 * copies what it is asked to draw. A rubber hands its figure to the canvas as an entity with
 * subrecords; the canvas stores a DrawnEntity, and the tests decode the copied bytes. In XOR mode
 * a visible rubber draws at once and erases by drawing the same image again, so the tests count
 * draws. In bitmap mode a change only posts a refresh, and the tests call Draw themselves. The
 * canvas's m_dScaleX, in pixels per drawing unit, decides the size of marks and texts.
 */
#include "document/rubber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/view_canvas.h"
#include "geometry/vector.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/value_records.h"

namespace {

// For coordinates that were calculated. Values that are merely copied into a record are compared
// exactly, and angles in degrees get a wider 1e-6.
constexpr double kEps = 1e-9;

// One subrecord of a drawn pseudo-entity, copied while it was drawn (the
// pseudo-entity lives only during the draw).
struct DrawnSubrecord {
  uint32_t kind = 0;
  std::vector<unsigned char> bytes;
  // Tests read the string from here and take the other fields from the PText copied out of the
  // bytes.
  std::string text;  // a ptext's EUC-JP bytes

  // Copies the bytes into a zeroed block, because the byte buffer holds no object of that type. A
  // record that is too short fails the test, but the copy stays within its bytes and the tail of
  // the block stays zero.
  template <typename Block>
  Block As() const {
    Block block{};
    EXPECT_GE(bytes.size(), sizeof block);
    std::memcpy(&block, bytes.data(), std::min(bytes.size(), sizeof block));
    return block;
  }
};

// The entity's packed header taken apart, together with the style arguments of the draw call.
// Colour, pattern, width and flags are those arguments and not values read from the entity.
struct DrawnEntity {
  bool xorDraw = false;
  int classNo = 0;
  int mode = 0;
  int modeNumber = 0;
  uint32_t number = 0;      // low 32 bits of the entity number
  uint32_t numberHigh = 0;  // its bits 32..54
  int layer = 0;
  int colour = 0, pattern = 0, width = 0, flags = 0;
  // Kept for comparing addresses with entities the test owns. For a pseudo-entity it dangles once
  // the draw is over and must not be followed.
  const Index* entity = nullptr;
  std::vector<DrawnSubrecord> subrecords;

  std::vector<DrawnSubrecord> OfKind(uint32_t kind) const {
    std::vector<DrawnSubrecord> out;
    for (const DrawnSubrecord& s : subrecords) {
      if (s.kind == kind) out.push_back(s);
    }
    return out;
  }
};

// A view canvas that keeps its rubber list in step with the rubbers', and
// records what it is asked to draw and post.
class RecordingCanvas : public ViewCanvas {
 public:
  // Detaches from rubbers that outlive the canvas, which would otherwise keep a pointer to it.
  // RemoveRubber takes the entry out of the list, so the loop ends.
  ~RecordingCanvas() override {
    while (!rubbers.empty()) RemoveRubber(rubbers.back());
  }
  void AddRubber(BaseRubber* rubber) override {
    if (!rubber || std::find(rubbers.begin(), rubbers.end(), rubber) != rubbers.end()) return;
    // The rubber is listed before it is told about the canvas. Should AddCanvas call back into
    // AddRubber, the check above finds the entry and the mutual calls stop.
    rubbers.push_back(rubber);
    rubber->AddCanvas(this);
  }
  void RemoveRubber(BaseRubber* rubber) override {
    const auto it = std::find(rubbers.begin(), rubbers.end(), rubber);
    if (it == rubbers.end()) return;
    // Erased before the rubber is told, for the same reason as in AddRubber: a call back finds
    // nothing and returns.
    rubbers.erase(it);
    rubber->RemoveCanvas(this);
  }
  void PostRefresh() override { ++refreshes; }
  int DrawEntityXor(Index* entity, int colour, int pattern, int width, int flags) override {
    Record(true, entity, colour, pattern, width, flags);
    return 0;
  }
  int DrawEntityToRubberBitmap(Index* entity, int colour, int pattern, int width, int flags) override {
    Record(false, entity, colour, pattern, width, flags);
    // The draw is already recorded here, so its index is size - 1. With abortFrom 1 the first draw
    // gives 1 > 1, no abort, and the second 2 > 1, abort; the aborted draw stays in the list.
    return abortFrom >= 0 && static_cast<int>(draws.size()) > abortFrom ? 1 : 0;
  }

  std::vector<BaseRubber*> rubbers;
  std::vector<DrawnEntity> draws;
  int refreshes = 0;
  int abortFrom = -1;  // bitmap draws from this index on report abort

 private:
  void Record(bool xorDraw, Index* entity, int colour, int pattern, int width, int flags) {
    DrawnEntity d;
    d.xorDraw = xorDraw;
    d.entity = entity;
    d.classNo = entity->classNo;
    // The top two bits of the flags are the mode and the next six the mode number: 0x85000000
    // gives mode 2 and number 5. The low 23 bits continue the entity number.
    d.mode = static_cast<int>(entity->flags >> 30);
    d.modeNumber = static_cast<int>((entity->flags >> 24) & 63);
    d.number = entity->no;
    d.numberHigh = entity->flags & 0x7FFFFF;
    d.layer = entity->layer;
    d.colour = colour;
    d.pattern = pattern;
    d.width = width;
    d.flags = flags;
    // Follows the chain to its null end and copies each record by its own length, since the kinds
    // differ in size.
    for (const SubrecordNode* n = entity->firstSubrecord; n; n = n->next) {
      DrawnSubrecord s;
      s.kind = n->kind;
      const auto* bytes = static_cast<const unsigned char*>(n->data);
      s.bytes.assign(bytes, bytes + n->length);
      if (n->kind == kKindPtext) s.text = static_cast<const PText*>(n->data)->text;
      d.subrecords.push_back(std::move(s));
    }
    draws.push_back(std::move(d));
  }
};

// The default z of 0 makes a flat figure's check cover the third coordinate too.
void ExpectPoint(const double p[3], double x, double y, double z = 0.0) {
  EXPECT_NEAR(p[0], x, kEps);
  EXPECT_NEAR(p[1], y, kEps);
  EXPECT_NEAR(p[2], z, kEps);
}
void ExpectLine(const PLine& line, double x1, double y1, double x2, double y2) {
  ExpectPoint(line.s, x1, y1);
  ExpectPoint(line.e, x2, y2);
}
// Tests for exact zeros. Figures keep their unused lines as zero records, so the number and order
// of the subrecords do not depend on whether marks are shown.
bool IsZeroLine(const PLine& line) {
  for (int i = 0; i < 3; ++i) {
    if (line.s[i] != 0 || line.e[i] != 0) return false;
  }
  return true;
}
// The start mark is in bits 19 to 24 of mea and the end mark in bits 13 to 18, six bits each.
int StartMark(const PLine& line) { return static_cast<int>((line.mea >> 19) & 0x3F); }
int EndMark(const PLine& line) { return static_cast<int>((line.mea >> 13) & 0x3F); }

// ---- BaseRubber (through a line rubber)

class BaseRubberTest : public ::testing::Test {
 protected:
  // A line from the origin to (10, 0, 0), attached but still hidden, so nothing has been drawn
  // when a test begins.
  void SetUp() override {
    rubber_.m_nKind = 2;
    rubber_.m_p1 = {10, 0, 0};
    canvas_.AddRubber(&rubber_);
  }
  RecordingCanvas canvas_;
  // Declared after the canvas and so destroyed before it, while the canvas it has to leave still
  // exists.
  PrimRubber rubber_;
};

TEST_F(BaseRubberTest, ShowingTwiceDrawsOnceAndHidingRemovesIt) {
  rubber_.SetVisible(1);
  // A value other than 1 also counts as visible. Drawing here again would erase the image, because
  // a second XOR draw cancels the first.
  rubber_.SetVisible(5);  // still visible: no change
  ASSERT_EQ(canvas_.draws.size(), 1u);
  EXPECT_TRUE(canvas_.draws[0].xorDraw);
  rubber_.SetVisible(0);
  EXPECT_EQ(canvas_.draws.size(), 2u);  // the second XOR draw removes it
  EXPECT_EQ(rubber_.IsVisible(), 0);
}

TEST_F(BaseRubberTest, ColourChangeErasesInTheOldColourAndDrawsInTheNew) {
  rubber_.SetVisible(1);
  canvas_.draws.clear();
  // The rubber already has this colour. Setting it again must not draw, neither to erase nor to
  // show.
  rubber_.SetColor(kRubberColor);
  EXPECT_TRUE(canvas_.draws.empty());
  // The order matters in XOR mode: the old image only vanishes when it is drawn again in the
  // colour it was shown in.
  rubber_.SetColor(5);
  ASSERT_EQ(canvas_.draws.size(), 2u);
  EXPECT_EQ(canvas_.draws[0].colour, kRubberColor);
  EXPECT_EQ(canvas_.draws[1].colour, 5);
}

// With nothing on the screen there is nothing to erase, so the values are just stored and used at
// the first showing.
TEST_F(BaseRubberTest, StyleChangesOfAHiddenRubberDrawNothing) {
  rubber_.SetColor(5);
  rubber_.SetPenWidth(3);
  rubber_.SetLinePattern(2);
  EXPECT_TRUE(canvas_.draws.empty());
  rubber_.SetVisible(1);
  ASSERT_EQ(canvas_.draws.size(), 1u);
  EXPECT_EQ((std::vector<int>{canvas_.draws[0].colour, canvas_.draws[0].pattern, canvas_.draws[0].width}),
            (std::vector<int>{5, 2, 3}));
}

TEST_F(BaseRubberTest, BitmapModePostsRefreshesInsteadOfDrawing) {
  // The rubber is still hidden, so the change of mode posts no refresh; the first one comes with
  // SetVisible.
  rubber_.SetXorMode(0);
  rubber_.SetVisible(1);
  EXPECT_EQ(canvas_.refreshes, 1);
  rubber_.SetColor(7);
  rubber_.SetVisible(0);
  // One refresh each for showing, the colour change and hiding. The image itself is left to the
  // next frame.
  EXPECT_EQ(canvas_.refreshes, 3);
  EXPECT_TRUE(canvas_.draws.empty());
}

TEST_F(BaseRubberTest, SwitchingModesErasesTheXorImage) {
  rubber_.SetVisible(1);
  // The XOR image would remain on the screen for good, since bitmap frames do not draw over it in
  // XOR. It is therefore removed before the mode changes.
  rubber_.SetXorMode(0);
  ASSERT_EQ(canvas_.draws.size(), 2u);  // shown, then removed
  EXPECT_EQ(canvas_.refreshes, 1);      // the bitmap frame takes it over
}

TEST_F(BaseRubberTest, DrawsOnEveryCanvasAndListsStayInStep) {
  RecordingCanvas second;
  second.AddRubber(&rubber_);
  // Adding twice from the canvas side, and once more from the rubber's side below, must leave one
  // entry in both lists. A double entry would draw twice and cancel the image.
  second.AddRubber(&rubber_);
  rubber_.AddCanvas(&second);
  EXPECT_EQ(rubber_.Canvases(), (std::vector<ViewCanvas*>{&canvas_, &second}));
  EXPECT_EQ(second.rubbers.size(), 1u);
  rubber_.SetVisible(1);
  EXPECT_EQ(canvas_.draws.size(), 1u);
  EXPECT_EQ(second.draws.size(), 1u);
  // Removal from a canvas does not draw there: its count is still 1 at the end, even after the
  // rubber is hidden on the other canvas.
  canvas_.RemoveRubber(&rubber_);
  EXPECT_EQ(rubber_.Canvases(), (std::vector<ViewCanvas*>{&second}));
  rubber_.SetVisible(0);
  EXPECT_EQ(canvas_.draws.size(), 1u);
  EXPECT_EQ(second.draws.size(), 2u);
}

// The canvases outlive the rubber here, so its destructor has to take it out of their lists, or
// they would keep a dangling pointer.
TEST(BaseRubberLifetime, ADestroyedRubberLeavesItsCanvases) {
  RecordingCanvas a, b;
  {
    auto rubber = std::make_unique<RectRubber>();
    a.AddRubber(rubber.get());
    b.AddRubber(rubber.get());
  }
  EXPECT_TRUE(a.rubbers.empty());
  EXPECT_TRUE(b.rubbers.empty());
}

// ---- RectRubber

class RectRubberTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Visible from the start, so each SetGeometry draws. The draw of the showing itself is cleared
    // away, and the tests look at what follows.
    canvas_.m_dScaleX = 15.0;  // 15 pixels = 1 drawing unit
    canvas_.AddRubber(&rubber_);
    rubber_.SetVisible(1);
    canvas_.draws.clear();
  }
  // A change erases the old figure first and then draws the new one, so the last draw is the
  // current image. At least one draw must have been recorded.
  const DrawnEntity& Last() { return canvas_.draws.back(); }
  std::vector<PLine> Lines() {
    std::vector<PLine> out;
    // Each subrecord is read as a PLine, which holds for this rubber because its sixteen records
    // have that one kind.
    for (const DrawnSubrecord& s : Last().subrecords) out.push_back(s.As<PLine>());
    return out;
  }
  RecordingCanvas canvas_;
  RectRubber rubber_;
};

// Screens 1 to 63 fit into the six bits of the mode number; the others tried go into the entity
// number with mode number 0. A negative one is sign-extended over the 55 bits: -2 gives 0xFFFFFFFE
// and, above it, 0x7FFFFF.
TEST_F(RectRubberTest, ScreenGoesIntoTheModeNumberOrTheEntityNumber) {
  struct Case {
    int screen;
    int modeNumber;
    uint32_t number, numberHigh;
  };
  const Case cases[] = {{3, 3, 0, 0}, {63, 63, 0, 0}, {70, 0, 70, 0}, {0, 0, 0, 0}, {-2, 0, 0xFFFFFFFEu, 0x7FFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    rubber_.SetGeometry(c.screen, 0, 0, 10, 10);
    const DrawnEntity& d = Last();
    EXPECT_EQ(d.modeNumber, c.modeNumber);
    EXPECT_EQ(d.number, c.number);
    EXPECT_EQ(d.numberHigh, c.numberHigh);
    EXPECT_EQ((std::vector<int>{d.mode, d.classNo, d.layer}), (std::vector<int>{0, 51, kRubberLayer}));
  }
}

TEST_F(RectRubberTest, SixteenSolidLinesTheFirstFourTheRectangle) {
  // The rectangle ignores this pattern and is drawn with pattern 1, while the draw flags set next
  // are passed on.
  rubber_.SetLinePattern(7);
  rubber_.m_nDrawFlags = 3;
  rubber_.SetGeometry(1, 1, 2, 11, 8);
  const DrawnEntity& d = Last();
  EXPECT_EQ(d.flags, 3);
  EXPECT_EQ(d.pattern, 1);
  EXPECT_EQ(d.colour, kRubberColor);
  EXPECT_EQ(d.width, kRubberPenWidth);
  // Four edges and twelve strokes for the corner marks. The strokes are there as zero lines even
  // without a decoration.
  ASSERT_EQ(d.subrecords.size(), 16u);
  for (const DrawnSubrecord& s : d.subrecords) EXPECT_EQ(s.kind, uint32_t{kKindPline});
  const std::vector<PLine> l = Lines();
  // The edges run round from the first corner: (1, 2), (1, 8), (11, 8), (11, 2) and back, each
  // beginning where the previous one ends.
  ExpectLine(l[0], 1, 2, 1, 8);
  ExpectLine(l[1], 1, 8, 11, 8);
  ExpectLine(l[2], 11, 8, 11, 2);
  ExpectLine(l[3], 11, 2, 1, 2);
  for (int i = 4; i < 16; ++i) EXPECT_TRUE(IsZeroLine(l[i])) << i;  // no decoration
}

TEST_F(RectRubberTest, DecorationAloneDrawsNothing) {
  // Does not draw by itself; the marks show with the next geometry. The type is stored plus one,
  // so type 0 becomes 1.
  rubber_.SetDecoration(0);
  EXPECT_TRUE(canvas_.draws.empty());
  EXPECT_EQ(rubber_.m_nDecoration, 1);
  // Type 9 is not accepted, and the decoration chosen before remains.
  rubber_.SetDecoration(9);
  EXPECT_EQ(rubber_.m_nDecoration, 1);
}

TEST_F(RectRubberTest, CornerMarksBySizeAndDecoration) {
  // g = 1 unit. Each type: the least size with marks, and how far the
  // marks' box lies outside the rectangle (negative: inside).
  struct Case {
    int type;
    double least;
    double out;
  };
  const Case cases[] = {{0, 5, -1.5}, {1, 4, -0.8}, {2, 3, 0.5}, {3, 2, -0.2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    rubber_.SetDecoration(c.type);
    // The width is 0.1 short of the least size, while the height of 10 is enough for all four
    // types. One side too short is enough to drop the marks.
    rubber_.SetGeometry(1, 10 + c.least - 0.1, 20, 10, 30);  // corners in any order
    for (int i = 4; i < 16; ++i) EXPECT_TRUE(IsZeroLine(Lines()[i])) << i;
    // A square of exactly the least size has marks, so the limit itself is included.
    rubber_.SetGeometry(1, 10, 20, 10 + c.least, 20 + c.least);
    const std::vector<PLine> l = Lines();
    // The box that carries the marks. For type 0 the square is 10 to 15 by 20 to 25 and the box
    // lies 1.5 inside: L = 11.5, T = 23.5, R = 13.5, B = 21.5. The first stroke is then (10.5, 24)
    // to (11, 24.5).
    const double L = 10 - c.out, T = 20 + c.least + c.out, R = 10 + c.least + c.out, B = 20 - c.out;
    // The six strokes of the hatched band at the top-left corner, and the
    // same turned by 180 degrees at the bottom-right one.
    const double expected[12][4] = {
        {L - 1, T + 0.5, L - 0.5, T + 1}, {L - 1, T - 0.5, L + 0.5, T + 1}, {L - 1, T - 1.5, L, T - 0.5},
        {L - 1, T - 2.5, L, T - 1.5},     {L + 0.5, T, L + 1.5, T + 1},     {L + 1.5, T, L + 2.5, T + 1},
        {R + 1, B - 0.5, R + 0.5, B - 1}, {R + 1, B + 0.5, R - 0.5, B - 1}, {R + 1, B + 1.5, R, B + 0.5},
        {R + 1, B + 2.5, R, B + 1.5},     {R - 0.5, B, R - 1.5, B - 1},     {R - 1.5, B, R - 2.5, B - 1}};
    for (int i = 0; i < 12; ++i) {
      SCOPED_TRACE(i);
      ExpectLine(l[4 + i], expected[i][0], expected[i][1], expected[i][2], expected[i][3]);
    }
  }
}

TEST_F(RectRubberTest, TheLeastSizeScalesWithTheCanvas) {
  // 15 pixels are now 15 / 7.5 = 2 units, so type 0 needs 5 x 2 = 10 units; the width of 9.9
  // misses that.
  canvas_.m_dScaleX = 7.5;  // g = 2 units
  rubber_.SetDecoration(0);
  rubber_.SetGeometry(1, 0, 0, 9.9, 20);
  EXPECT_TRUE(IsZeroLine(Lines()[4]));
  // Moves the second corner and keeps the first at the origin, which brings the width to exactly
  // 10.
  rubber_.SetCorner(10, 20);
  EXPECT_FALSE(IsZeroLine(Lines()[4]));
  // The box lies 3 units inside: L = 0 + 3 and T = 20 - 3 = 17. The first stroke runs from (1, 18)
  // to (2, 19).
  ExpectLine(Lines()[4], 3 - 2, 17 + 1, 3 - 1, 17 + 2);  // box 1.5 g inside
}

TEST_F(RectRubberTest, BitmapModeReportsTheCanvasAbort) {
  rubber_.SetXorMode(0);
  canvas_.abortFrom = 0;
  // Draw passes the canvas's answer on, so the caller learns that the frame was given up. The
  // rectangle counts as one element whatever its number of lines.
  EXPECT_EQ(rubber_.Draw(&canvas_), 1);
  EXPECT_FALSE(canvas_.draws.back().xorDraw);
  EXPECT_EQ(rubber_.ElementCount(), 1);
}

// ---- EntRubber and CountShownPrimitives

// A hand-made entity with `shown` visible lines, `hidden` hidden ones and a
// colour subrecord (not a primitive).
struct TestEntity {
  Index index{};
  std::vector<SubrecordNode> nodes;
  std::vector<PLine> lines;
  int32_t colour = 5;

  TestEntity(int shown, int hidden) : nodes(shown + hidden + 1), lines(shown + hidden) {
    for (size_t i = 0; i < lines.size(); ++i) {
      lines[i] = PLine{};
      // In these lines an atr of 0 is shown and 1 is hidden; the shown ones come first.
      lines[i].atr = static_cast<int>(i) < shown ? 0 : 1;
      // The node after this one exists for the last line too, because the list has one node more
      // than there are lines, for the colour.
      nodes[i] = SubrecordNode{kKindPline, static_cast<int32_t>(sizeof(PLine)), &lines[i], &nodes[i + 1]};
    }
    nodes.back() = SubrecordNode{94, 4, &colour, nullptr};
    index.classNo = 51;
    index.firstSubrecord = nodes.data();
    index.lastSubrecord = &nodes.back();
  }
};

// Of the seven subrecords the two hidden lines and the colour are left out, which gives 4. A null
// entity counts as 0 and does not fail.
TEST(CountShownPrimitives, CountsVisibleGeometricSubrecordsOnly) {
  TestEntity e(4, 2);
  EXPECT_EQ(CountShownPrimitives(&e.index), 4);
  EXPECT_EQ(CountShownPrimitives(nullptr), 0);
  TestEntity none(0, 0);
  EXPECT_EQ(CountShownPrimitives(&none.index), 0);
}

class EntRubberTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Chains the three entities as a, b, c. They show 4, 0 and 7 lines, and the empty one in the
    // middle must not end the walk.
    a_.index.next = &b_.index;
    b_.index.prev = &a_.index;
    b_.index.next = &c_.index;
    c_.index.prev = &b_.index;
    canvas_.AddRubber(&rubber_);
  }
  // Declared before the canvas and the rubber, so the entities outlive the rubber that points to
  // them.
  TestEntity a_{4, 1}, b_{0, 0}, c_{7, 3};
  RecordingCanvas canvas_;
  EntRubber rubber_;
};

TEST_F(EntRubberTest, ElementCountIsTheShownPrimitivesOfTheChain) {
  rubber_.SetEntities(&a_.index, 1);
  // Following the chain gives 4 + 0 + 7 = 11; without following it, only the 4 of the first entity
  // count.
  EXPECT_EQ(rubber_.ElementCount(), 11);
  rubber_.SetEntities(&a_.index, 0);
  EXPECT_EQ(rubber_.ElementCount(), 4);
  rubber_.SetEntities(nullptr, 1);
  EXPECT_EQ(rubber_.ElementCount(), 0);
}

TEST_F(EntRubberTest, DrawsTheChainInOrderWithTheRubberStyle) {
  // Set to a value that must not arrive: an entity rubber passes 0 as the draw flags, unlike the
  // rectangle.
  rubber_.m_nDrawFlags = 12;
  rubber_.SetEntities(&a_.index, 1);
  EXPECT_EQ(rubber_.IsXorMode(), 0);
  // An entity rubber starts in bitmap mode, so showing it posts a refresh and draws nothing. The
  // Draw below plays the part of the frame.
  rubber_.SetVisible(1);
  EXPECT_EQ(canvas_.refreshes, 1);
  EXPECT_EQ(rubber_.Draw(&canvas_), 0);
  ASSERT_EQ(canvas_.draws.size(), 3u);
  const Index* order[] = {&a_.index, &b_.index, &c_.index};
  for (int i = 0; i < 3; ++i) {
    const DrawnEntity& d = canvas_.draws[i];
    EXPECT_EQ(d.entity, order[i]);
    EXPECT_FALSE(d.xorDraw);
    EXPECT_EQ((std::vector<int>{d.colour, d.pattern, d.width, d.flags}),
              (std::vector<int>{kRubberColor, kRubberLinePattern, kRubberPenWidth, 0}));
  }
}

TEST_F(EntRubberTest, OneEntityWithoutFollowAndNothingWithoutEntity) {
  EXPECT_EQ(rubber_.Draw(&canvas_), 0);
  EXPECT_TRUE(canvas_.draws.empty());
  // This entity has a successor in the chain, which must stay undrawn because following is off.
  rubber_.SetEntities(&b_.index, 0);
  rubber_.Draw(&canvas_);
  ASSERT_EQ(canvas_.draws.size(), 1u);
  EXPECT_EQ(canvas_.draws[0].entity, &b_.index);
}

TEST_F(EntRubberTest, AnAbortStopsTheChain) {
  rubber_.SetEntities(&a_.index, 1);
  // The chain would give three draws. The second reports the abort, is still recorded, and the
  // third is not begun.
  canvas_.abortFrom = 1;  // the second draw is superseded
  EXPECT_EQ(rubber_.Draw(&canvas_), 1);
  EXPECT_EQ(canvas_.draws.size(), 2u);
}

TEST_F(EntRubberTest, XorModeDrawsEveryEntityAndErasesBeforeAChange) {
  rubber_.SetXorMode(1);
  rubber_.SetEntities(&a_.index, 1);
  rubber_.SetVisible(1);
  EXPECT_EQ(canvas_.draws.size(), 3u);
  rubber_.SetEntities(&c_.index, 0);  // erase the chain, draw the one
  // Three draws to show the chain, three to erase it and one for the new entity. The erasing has
  // to use the old entities, so it happens before the rubber takes over the new one.
  ASSERT_EQ(canvas_.draws.size(), 7u);
  EXPECT_EQ(canvas_.draws[6].entity, &c_.index);
}

// ---- PrimRubber

// One figure: how the rubber is set, and what its single pseudo-entity
// must hold. The canvas has 2 pixels per unit (a pixel is 0.5 units).
struct PrimCase {
  const char* name;
  std::function<void(PrimRubber&)> setup;
  int classNo;
  int pattern;  // -1: the rubber's own
  std::vector<uint32_t> kinds;
  std::function<void(const DrawnEntity&)> check;
};

// Found by GoogleTest through the argument's namespace, so a failing case is shown by its name
// instead of a dump of its bytes.
void PrintTo(const PrimCase& c, std::ostream* os) { *os << c.name; }

std::vector<uint32_t> KindsOf(const DrawnEntity& d) {
  std::vector<uint32_t> out;
  for (const DrawnSubrecord& s : d.subrecords) out.push_back(s.kind);
  return out;
}

const Point3d kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};

// One row per figure or special case of a figure. Sizes given in pixels are halved in the expected
// values because of the canvas scale.
const PrimCase kPrimCases[] = {
    {"point",
     [](PrimRubber& r) {
       r.m_nKind = 1;
       r.m_p0 = {1, 2, 3};
       r.m_n = 4;
     },
     51,
     -1,
     {kKindPpoint},
     [](const DrawnEntity& d) {
       const PPoint p = d.subrecords[0].As<PPoint>();
       ExpectPoint(p.p, 1, 2, 3);
       EXPECT_EQ(p.typ, 4);
     }},
    {"line",
     [](PrimRubber& r) {
       r.m_nKind = 2;
       r.m_p0 = {1, 2, 0};
       r.m_p1 = {4, 6, 0};
     },
     51,
     -1,
     {kKindPline},
     [](const DrawnEntity& d) { ExpectLine(d.subrecords[0].As<PLine>(), 1, 2, 4, 6); }},
    {"rectangle",
     [](PrimRubber& r) {
       // The two directions have lengths 2 and 3 on purpose. The x direction goes into the record
       // as given, while the normal, their product (0, 0, 6), is brought to length 1.
       r.SetRectangle(2, 5, {10, 20, 0}, {2, 0, 0}, {0, 3, 0}, 40, 30);
     },
     58,
     -1,
     {kKindSrectangle},
     [](const DrawnEntity& d) {
       EXPECT_EQ(d.mode, 2);
       EXPECT_EQ(d.modeNumber, 5);
       const SRectangle s = d.subrecords[0].As<SRectangle>();
       ExpectPoint(s.o, 10, 20);
       ExpectPoint(s.x, 2, 0);
       ExpectPoint(s.z, 0, 0, 1);  // unit(P3 x P4)
       EXPECT_EQ(s.r[0], 40);
       EXPECT_EQ(s.r[1], 30);
     }},
    {"circle",
     [](PrimRubber& r) {
       r.m_nKind = 4;
       r.m_p0 = {1, 1, 0};
       // The single radius must fill both radii of the record.
       r.m_v0 = 5;
       r.m_p3 = kY;  // the X direction
       r.m_p4 = kZ;  // the normal
     },
     52,
     -1,
     {kKindPcircle},
     [](const DrawnEntity& d) {
       const PCircle c = d.subrecords[0].As<PCircle>();
       ExpectPoint(c.o, 1, 1);
       EXPECT_EQ(c.r[0], 5);
       EXPECT_EQ(c.r[1], 5);
       // The record's in-plane y axis: normal x X direction.
       ExpectPoint(c.x, 0, 1);
       ExpectPoint(c.y, -1, 0);
     }},
    {"arc",
     [](PrimRubber& r) {
       r.m_nKind = 5;
       r.m_v0 = 5;
       r.m_p3 = kX;
       r.m_p4 = kZ;
       r.m_v2 = 30;
       r.m_v3 = 120;
     },
     53,
     -1,
     {kKindParc},
     [](const DrawnEntity& d) {
       const PArc a = d.subrecords[0].As<PArc>();
       EXPECT_EQ(a.r[0], 5);
       EXPECT_EQ(a.s, 30);
       EXPECT_EQ(a.e, 120);
       // No bits are set in mea, so a plain arc has no marks at its ends.
       EXPECT_EQ(a.mea, 0u);
     }},
    {"sector",
     [](PrimRubber& r) {
       r.m_nKind = 6;
       r.m_p0 = {3, 4, 0};
       r.m_p3 = kY;
       // For a sector this is the second direction in the plane and not the normal, as it is for
       // the circle and the arc. The normal follows from Y x (-X) = +Z.
       r.m_p4 = {-1, 0, 0};
       r.m_v0 = 8;
       r.m_v2 = 10;
       r.m_v3 = 80;
     },
     58,
     -1,
     {kKindSfan},
     [](const DrawnEntity& d) {
       const SFan f = d.subrecords[0].As<SFan>();
       ExpectPoint(f.o, 3, 4);
       ExpectPoint(f.x, 0, 1);
       ExpectPoint(f.z, 0, 0, 1);
       EXPECT_EQ(f.r[0], 8);
       EXPECT_EQ(f.r[1], 8);
       EXPECT_EQ(f.s, 10);
       EXPECT_EQ(f.e, 80);
     }},
    {"ellipse",
     [](PrimRubber& r) {
       r.m_nKind = 7;
       r.m_v0 = 6;
       r.m_v1 = 2;
       r.m_p3 = kX;
       r.m_p4 = kZ;
     },
     54,
     -1,
     {kKindPellipse},
     [](const DrawnEntity& d) {
       const PEllipse e = d.subrecords[0].As<PEllipse>();
       EXPECT_EQ(e.r[0], 6);
       EXPECT_EQ(e.r[1], 2);
       ExpectPoint(e.y, 0, 1);
     }},
    {"elliptic arc",
     [](PrimRubber& r) {
       r.m_nKind = 8;
       r.m_v0 = 6;
       r.m_v1 = 2;
       // The angles go in as degrees and come out unchanged, together with two different radii.
       r.m_v2 = 0;
       r.m_v3 = 90;
       r.m_p3 = kX;
       r.m_p4 = kZ;
     },
     55,
     -1,
     {kKindPelliparc},
     [](const DrawnEntity& d) {
       const PEllipArc e = d.subrecords[0].As<PEllipArc>();
       EXPECT_EQ(e.r[1], 2);
       EXPECT_EQ(e.e, 90);
     }},
    {"polygon",
     [](PrimRubber& r) {
       r.m_nKind = 9;
       r.m_p3 = kX;
       r.m_p4 = {0, 0, 1};  // normal: unit(X x Z) = -Y
       r.m_v0 = 7;
       r.m_n = 6;
     },
     58,
     -1,
     {kKindSpolygon},
     [](const DrawnEntity& d) {
       const SPolygon p = d.subrecords[0].As<SPolygon>();
       ExpectPoint(p.z, 0, -1, 0);
       EXPECT_EQ(p.r, 7);
       EXPECT_EQ(p.n, 6);
     }},
    {"arrow",
     [](PrimRubber& r) {
       r.m_nKind = 10;
       r.m_p0 = {1, 1, 0};
       r.m_p1 = {4, 5, 0};  // direction (0.6, 0.8)
       r.m_dViewScale = 2;
       r.m_t1 = 2;
       r.m_t2 = 64 + 3;  // only the low six bits count
     },
     51,
     -1,
     {kKindPline, kKindMeasuresize},
     [](const DrawnEntity& d) {
       // 72 pixels = 36 units, over the view scale 2: 18 units long.
       const PLine l = d.subrecords[0].As<PLine>();
       ExpectLine(l, 1, 1, 1 + 0.6 * 18, 1 + 0.8 * 18);
       // The marks come from m_t1 and m_t2. For the end, 64 + 3 = 67 keeps its low six bits and
       // gives 3; the 64 must not spill into the neighbouring start mark.
       EXPECT_EQ(StartMark(l), 2);
       EXPECT_EQ(EndMark(l), 3);
       const MeasureSizeRecord m = d.subrecords[1].As<MeasureSizeRecord>();
       EXPECT_EQ(m.dot, 3);  // 6, 24, 12 pixels, not view-scaled
       EXPECT_EQ(m.arrow_w, 12);
       EXPECT_EQ(m.arrow_h, 6);
     }},
    {"ball in device millimetres",
     [](PrimRubber& r) {
       // The argument 1 before the fill asks for device millimetres, which the record expresses by
       // a negative radius: 3 becomes -3.
       r.SetBall(1, 2, {5, 6, 7}, 3, 1, 7);
     },
     58,
     -1,
     {kKindSball},
     [](const DrawnEntity& d) {
       const SBall b = d.subrecords[0].As<SBall>();
       ExpectPoint(b.o, 5, 6, 7);
       EXPECT_EQ(b.r, -3);
       EXPECT_EQ((b.head.sur & kSurFillMask) >> kSurFillShift, 7u);
       EXPECT_EQ(d.mode, 1);
       EXPECT_EQ(d.modeNumber, 2);
     }},
    {"ball already negative",
     [](PrimRubber& r) {
       // A radius that is negative already must stay as it is; turning the sign over would make it
       // drawing units.
       r.SetBall(0, 1, {0, 0, 0}, -3, 1, 2);
     },
     58,
     -1,
     {kKindSball},
     [](const DrawnEntity& d) { EXPECT_EQ(d.subrecords[0].As<SBall>().r, -3); }},
    {"ball in drawing units",
     [](PrimRubber& r) {
       // With 0 in that place the radius keeps its positive sign.
       r.SetBall(0, 1, {0, 0, 0}, 3, 0, 2);
     },
     58,
     -1,
     {kKindSball},
     [](const DrawnEntity& d) { EXPECT_EQ(d.subrecords[0].As<SBall>().r, 3); }},
    {"dimension line",
     [](PrimRubber& r) {
       r.m_nKind = 14;
       r.m_p0 = {0, 0, 0};
       r.m_p1 = {10, 0, 0};
       r.m_t1 = 3;
       r.m_t2 = 2;
       r.m_f = 1;
       r.m_v4 = 0.5;
     },
     51,
     -1,
     {kKindPline, kKindMeasuresize},
     [](const DrawnEntity& d) {
       const PLine l = d.subrecords[0].As<PLine>();
       ExpectLine(l, 0, 0, 10, 0);
       EXPECT_EQ(StartMark(l), 3);
       EXPECT_EQ(EndMark(l), 2);
       // The N bit follows m_f, which is 1 here; the linear dimension below has 0 and must leave
       // the bit clear.
       EXPECT_NE(l.mea & kMeaN, 0u);
       const MeasureSizeRecord m = d.subrecords[1].As<MeasureSizeRecord>();
       // At 2 pixels per unit these are 4, 12 and 6 pixels, then the rounding from m_v4 unscaled,
       // then 12 pixels for both text sizes.
       EXPECT_EQ((std::vector<double>{m.dot, m.arrow_w, m.arrow_h, m.round, m.text_w, m.text_h}),
                 (std::vector<double>{2, 6, 3, 0.5, 6, 6}));
     }},
    {"linear dimension",
     [](PrimRubber& r) {
       r.m_nKind = 15;
       r.m_p0 = {0, 0, 0};
       r.m_p1 = {10, 0, 0};
       // The direction in which the dimension line is moved away from the measured points; the two
       // extension lines follow it.
       r.m_p2 = {0, 1, 0};
       r.m_n = 5;
       r.m_f = 0;
       r.m_v4 = 1;
     },
     51,
     -1,
     {kKindPline, kKindMeasuresize, kKindPline, kKindPline},
     [](const DrawnEntity& d) {
       // Offsets 5 and 17 pixels: 2.5 and 8.5 units.
       const PLine l = d.subrecords[0].As<PLine>();
       ExpectLine(l, 0, 2.5, 10, 2.5);
       EXPECT_EQ(StartMark(l), 2);
       EXPECT_EQ(EndMark(l), 2);
       EXPECT_EQ(l.mea & kMeaN, 0u);
       // The extension lines start at the measured points and reach 12 pixels beyond the dimension
       // line: 5 + 12 = 17 pixels, or 8.5 units.
       ExpectLine(d.subrecords[2].As<PLine>(), 0, 0, 0, 8.5);
       ExpectLine(d.subrecords[3].As<PLine>(), 10, 0, 10, 8.5);
       const MeasureSizeRecord m = d.subrecords[1].As<MeasureSizeRecord>();
       EXPECT_EQ((std::vector<double>{m.dot, m.arrow_w, m.arrow_h, m.round, m.text_w, m.text_h}),
                 (std::vector<double>{0, 6, 3, 1, 6, 6}));
     }},
    {"angle legs with the corner parallelogram",
     [](PrimRubber& r) {
       r.SetAngleLegs(1, 1, {100, 0, 0}, {0, 0, 0}, {0, 100, 0}, 2);
     },
     51,
     1,
     {kKindPline, kKindPline, kKindPline, kKindPline, kKindMeasuresize},
     [](const DrawnEntity& d) {
       const PLine l1 = d.subrecords[0].As<PLine>(), l2 = d.subrecords[1].As<PLine>();
       ExpectLine(l1, 100, 0, 0, 0);
       ExpectLine(l2, 0, 0, 0, 100);
       // The arrows sit at the outer ends. The first leg runs towards the corner and has its arrow
       // at the start, the second runs away from it and has it at the end.
       EXPECT_EQ((std::vector<int>{StartMark(l1), EndMark(l1), StartMark(l2), EndMark(l2)}),
                 (std::vector<int>{2, 0, 0, 2}));
       // 2 k = 12 pixels = 6 units, over the view scale 2.
       ExpectLine(d.subrecords[2].As<PLine>(), 3, 0, 3, 3);
       ExpectLine(d.subrecords[3].As<PLine>(), 0, 3, 3, 3);
       const MeasureSizeRecord m = d.subrecords[4].As<MeasureSizeRecord>();
       // 12 and 6 pixels at 2 pixels per unit. The view scale of 2, which shortens the
       // parallelogram, is not applied to the arrows.
       EXPECT_EQ(m.arrow_w, 6);
       EXPECT_EQ(m.arrow_h, 3);
     }},
    {"angle legs ending at the corner",
     [](PrimRubber& r) {
       // The second leg has no length, so the first is treated as a single line with arrows at
       // both ends. The parallelogram's two lines stay as zero records.
       r.SetAngleLegs(0, 1, {100, 0, 0}, {0, 0, 0}, {0, 0, 0}, 2.5);
     },
     51,
     1,
     {kKindPline, kKindPline, kKindPline, kKindPline, kKindMeasuresize},
     [](const DrawnEntity& d) {
       const PLine l1 = d.subrecords[0].As<PLine>(), l2 = d.subrecords[1].As<PLine>();
       EXPECT_EQ((std::vector<int>{StartMark(l1), EndMark(l1), StartMark(l2), EndMark(l2)}),
                 (std::vector<int>{2, 2, 0, 0}));
       EXPECT_TRUE(IsZeroLine(d.subrecords[2].As<PLine>()));
       EXPECT_TRUE(IsZeroLine(d.subrecords[3].As<PLine>()));
     }},
    {"angle legs too short for arrows",
     [](PrimRubber& r) {
       r.SetAngleLegs(0, 1, {8, 0, 0}, {0, 0, 0}, {0, 9.5, 0}, 1);
     },
     51,
     1,
     {kKindPline, kKindPline, kKindPline, kKindPline, kKindMeasuresize},
     [](const DrawnEntity& d) {
       // The limit is 3 k = 18 pixels = 9 units.
       const PLine l1 = d.subrecords[0].As<PLine>(), l2 = d.subrecords[1].As<PLine>();
       // The leg of 8 is below the 9 units and loses its arrow, the one of 9.5 keeps it. One short
       // leg is enough to drop the parallelogram.
       EXPECT_EQ((std::vector<int>{StartMark(l1), EndMark(l1), StartMark(l2), EndMark(l2)}),
                 (std::vector<int>{0, 0, 0, 2}));
       EXPECT_TRUE(IsZeroLine(d.subrecords[2].As<PLine>()));
     }},
    {"direction mark below",
     [](PrimRubber& r) {
       r.m_nKind = 16;
       r.m_p0 = {5, 5, 0};
       r.m_p1 = {5, 0, 0};
       r.m_n = 40;  // 20 units
     },
     51,
     -1,
     {kKindParc, kKindMeasuresize, kKindPline, kKindPline},
     [](const DrawnEntity& d) {
       const PArc a = d.subrecords[0].As<PArc>();
       ExpectPoint(a.o, 5, 5);
       EXPECT_NEAR(a.r[0], 15, kEps);
       ExpectPoint(a.x, 1, 0);
       // The direction from m_p0 to m_p1 is (0, -5), or 270 degrees. Above the half turn the arc
       // runs from that angle up to 360, so it covers the smaller side.
       EXPECT_NEAR(a.s, 270, 1e-6);
       EXPECT_EQ(a.e, 360);
       EXPECT_EQ((a.mea >> 19) & 0x3F, 2u);
       EXPECT_EQ((a.mea >> 13) & 0x3F, 2u);
       ExpectLine(d.subrecords[2].As<PLine>(), 5, 5, 25, 5);
       ExpectLine(d.subrecords[3].As<PLine>(), 5, 5, 5, -15);
       EXPECT_EQ(d.subrecords[1].As<MeasureSizeRecord>().round, 0.1);
     }},
    {"direction mark near the x axis",
     [](PrimRubber& r) {
       r.m_nKind = 16;
       r.m_p1 = {std::cos(10 * kPi / 180), std::sin(10 * kPi / 180), 0};
       r.m_n = 40;
     },
     51,
     -1,
     {kKindParc, kKindMeasuresize, kKindPline, kKindPline},
     [](const DrawnEntity& d) {
       const PArc a = d.subrecords[0].As<PArc>();
       // Below the half turn the arc starts at 0 and ends at the direction. At 10 degrees both
       // ends carry mark 3, where the wider arcs of the two neighbouring cases have mark 2.
       EXPECT_EQ(a.s, 0);
       EXPECT_NEAR(a.e, 10, 1e-6);
       EXPECT_EQ((a.mea >> 19) & 0x3F, 3u);
       EXPECT_EQ((a.mea >> 13) & 0x3F, 3u);
       ExpectLine(d.subrecords[3].As<PLine>(), 0, 0, 20 * std::cos(10 * kPi / 180), 20 * std::sin(10 * kPi / 180));
     }},
    {"direction mark just past the half turn",
     [](PrimRubber& r) {
       r.m_nKind = 16;
       r.m_p1 = {-1, -0.01, 0};  // 180.57 degrees
       r.m_n = 40;
     },
     51,
     -1,
     {kKindParc, kKindMeasuresize, kKindPline, kKindPline},
     [](const DrawnEntity& d) {
       const PArc a = d.subrecords[0].As<PArc>();
       // atan(0.01) is about 0.573 degrees, so the arc runs from 180.573 to 360. Taking the arc
       // tangent without the quadrant would give 0.573 and the wrong side.
       EXPECT_NEAR(a.s, 180 + std::atan(0.01) * 180 / kPi, 1e-6);
       EXPECT_EQ(a.e, 360);
       EXPECT_EQ((a.mea >> 19) & 0x3F, 2u);
     }},
    {"line with text",
     [](PrimRubber& r) {
       r.m_nKind = 17;
       r.m_p0 = {0, 0, 0};
       r.m_p1 = {4, 4, 0};
       // The rubber takes its text in Shift-JIS and the record holds EUC-JP. The half-width kana
       // and the space check that the conversion handles single and double width characters
       // together.
       r.m_text = Utf8ToSjis("配管ｱ A");
       r.SetPenWidth(3);
       r.SetLinePattern(9);
     },
     51,
     0,
     {kKindPline, kKindPtext},
     [](const DrawnEntity& d) {
       const PLine l = d.subrecords[0].As<PLine>();
       ExpectLine(l, 0, 0, 4, 4);
       // The line carries its own style, width in the high byte and pattern in the low one: 3 x
       // 256 + 9 = 777. The pattern argument of the draw is 0 here.
       EXPECT_EQ(l.sty, (3 << 8) | 9);
       const PText t = d.subrecords[1].As<PText>();
       EXPECT_EQ(d.subrecords[1].text, Utf8ToEuc("配管ｱ A"));
       // The text stands at the middle of the line and is turned by the line's angle, 45 degrees
       // for (4, 4).
       ExpectPoint(t.p, 2, 2);
       EXPECT_EQ(t.dec.p, 1);
       EXPECT_EQ(t.angle_mode, 0);
       EXPECT_NEAR(t.a, 45, 1e-6);
       EXPECT_EQ(t.w, 8);
       EXPECT_EQ(t.h, 8);
       // The text shares the pen width but has pattern 1, so the line's pattern 9 does not break
       // up its strokes.
       EXPECT_EQ(t.sty, (3 << 8) | 1);
       EXPECT_STREQ(t.facename, "NARO FONT");
     }},
};

class PrimRubberKinds : public ::testing::TestWithParam<PrimCase> {};

TEST_P(PrimRubberKinds, BuildsThePseudoEntity) {
  const PrimCase& c = GetParam();
  RecordingCanvas canvas;
  canvas.m_dScaleX = 2.0;
  PrimRubber rubber;
  canvas.AddRubber(&rubber);
  // A value unlike the default, to show that the draw flags are passed on for each kind in the
  // table.
  rubber.m_nDrawFlags = 0x10;
  // The rubber stays hidden, so setters such as SetPenWidth draw nothing and the single draw
  // expected below comes from the Draw call.
  c.setup(rubber);
  EXPECT_EQ(rubber.Draw(&canvas), 0);
  ASSERT_EQ(canvas.draws.size(), 1u);
  const DrawnEntity& d = canvas.draws[0];
  EXPECT_EQ(d.classNo, c.classNo);
  EXPECT_EQ(d.layer, kRubberLayer);
  EXPECT_EQ(d.number, 0u);
  EXPECT_EQ(d.pattern, c.pattern < 0 ? rubber.GetLinePattern() : c.pattern);
  EXPECT_EQ(d.colour, kRubberColor);
  EXPECT_EQ(d.width, rubber.GetPenWidth());
  EXPECT_EQ(d.flags, 0x10);
  // Has to be an ASSERT placed before the check, which indexes the subrecords and reads them as
  // the expected types.
  ASSERT_EQ(KindsOf(d), c.kinds);
  c.check(d);
}

INSTANTIATE_TEST_SUITE_P(Table, PrimRubberKinds, ::testing::ValuesIn(kPrimCases),
                         [](const ::testing::TestParamInfo<PrimCase>& info) {
                           std::string name = info.param.name;
                           // GoogleTest accepts letters, digits and underscores in these names,
                           // and they must be unique. A new row's name may therefore contain
                           // spaces but no other signs.
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

class PrimRubberTest : public ::testing::Test {
 protected:
  void SetUp() override {
    canvas_.m_dScaleX = 2.0;
    canvas_.AddRubber(&rubber_);
  }
  RecordingCanvas canvas_;
  PrimRubber rubber_;
};

TEST_F(PrimRubberTest, KindsOutsideTheTableDrawNothing) {
  // Values on both sides of the kinds in use. They are ignored with result 0, which is not an
  // abort.
  for (int kind : {0, 20, -1, 100}) {
    rubber_.m_nKind = kind;
    EXPECT_EQ(rubber_.Draw(&canvas_), 0) << kind;
  }
  rubber_.m_nKind = 16;  // a direction mark without a direction
  // Both points are equal, so there is no angle to work out; the mark is skipped instead of being
  // drawn at a made-up one.
  rubber_.m_p0 = rubber_.m_p1 = {3, 3, 0};
  EXPECT_EQ(rubber_.Draw(&canvas_), 0);
  EXPECT_TRUE(canvas_.draws.empty());
  EXPECT_EQ(rubber_.ElementCount(), 1);
}

TEST_F(PrimRubberTest, AngleLegsInModeZeroIgnoreTheViewScale) {
  // The same arguments are used twice with a different mode. Mode 0 puts the view scale at 1
  // whatever is passed, mode 1 takes the 2.5.
  rubber_.SetAngleLegs(0, 1, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, 2.5);
  EXPECT_EQ(rubber_.m_dViewScale, 1.0);
  EXPECT_EQ(rubber_.m_nKind, 13);
  rubber_.SetAngleLegs(1, 1, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, 2.5);
  EXPECT_EQ(rubber_.m_dViewScale, 2.5);
}

TEST_F(PrimRubberTest, RectangleWithCornerMarksInItsOwnFrame) {
  // Width along +Y, normal +Z: the frame's x is world y and its y world -x,
  // so a frame point (u, v, w) lies at (-v, u, w). A pixel is 0.5 units;
  // e = 15 pixels / view scale 0.75 = 10 units.
  canvas_.m_dScaleX = 2.0;
  rubber_.m_nKind = 12;
  rubber_.m_p0 = {-20, 50, 3};
  rubber_.m_p3 = {0, 1, 0};
  rubber_.m_p4 = {-1, 0, 0};
  rubber_.m_v0 = 100;
  rubber_.m_v1 = 60;
  rubber_.m_dViewScale = 0.75;
  rubber_.m_n = 0;  // marks outside: the box shrinks by 2 e
  ASSERT_EQ(rubber_.Draw(&canvas_), 0);
  const DrawnEntity& d = canvas_.draws.back();
  EXPECT_EQ(d.classNo, 58);
  EXPECT_EQ(d.pattern, 1);
  // The rectangle comes first, then its twelve strokes. These have pattern 1 like the rectangle
  // rubber's and stay in the list when there is no room for marks.
  ASSERT_EQ(d.subrecords.size(), 13u);
  const SRectangle rect = d.subrecords[0].As<SRectangle>();
  EXPECT_EQ(rect.r[0], 100);
  EXPECT_EQ(rect.r[1], 60);
  ExpectPoint(rect.z, 0, 0, 1);
  // Centre in the frame (50, 20, 3); W = 80, H = 40: L = 10, T = 40,
  // R = 90, B = 0.
  const double e = 10;
  // Turns a point of the rectangle's frame into the world: the frame's centre (50, 20) is the
  // world's (-20, 50), which is where m_p0 lies.
  auto world = [](double u, double v) { return Point3d{-v, u, 3}; };
  const double strokes[2][4] = {{10 - e, 40 + 0.5 * e, 10 - 0.5 * e, 40 + e}, {90 + e, 0 - 0.5 * e, 90 + 0.5 * e, -e}};
  // Strokes 1 to 6 belong to the top-left corner and 7 to 12 to the bottom-right one, so these are
  // the first of each.
  const int lineIndex[2] = {1, 7};
  for (int i = 0; i < 2; ++i) {
    const PLine l = d.subrecords[lineIndex[i]].As<PLine>();
    const Point3d a = world(strokes[i][0], strokes[i][1]), b = world(strokes[i][2], strokes[i][3]);
    ExpectPoint(l.s, a.x, a.y, a.z);
    ExpectPoint(l.e, b.x, b.y, b.z);
  }
  // Too low for marks outside (4 e = 40): the twelve lines stay zero.
  rubber_.m_v1 = 39;
  rubber_.Draw(&canvas_);
  for (int i = 1; i < 13; ++i) EXPECT_TRUE(IsZeroLine(canvas_.draws.back().subrecords[i].As<PLine>())) << i;
  // Marks inside need 2 e only, and keep the size.
  rubber_.m_n = 1;
  rubber_.Draw(&canvas_);
  const PLine inside = canvas_.draws.back().subrecords[1].As<PLine>();
  // The box is the full rectangle now: L = 50 - 50 = 0 and T = 20 + 39 / 2 = 39.5. The stroke
  // starts at (-10, 44.5) in the frame.
  const Point3d a = world(50 - 50 - e, 20 + 19.5 + 0.5 * e);
  ExpectPoint(inside.s, a.x, a.y, a.z);
}

TEST_F(PrimRubberTest, RectangleMarksWithAZeroViewScaleTakeOne) {
  canvas_.m_dScaleX = 1.5;  // e = 10 units
  rubber_.m_nKind = 12;
  rubber_.m_p3 = {1, 0, 0};
  rubber_.m_p4 = {0, 1, 0};
  rubber_.m_v0 = 50;
  rubber_.m_v1 = 50;
  rubber_.m_n = 5;  // inside, smaller: the box grows by e
  rubber_.Draw(&canvas_);
  // The draw writes the 1 back into the rubber, so that a view scale nobody set does not end up as
  // a divisor.
  EXPECT_EQ(rubber_.m_dViewScale, 1.0);
  // The box of 50 grows by 10 to 60 and is centred on the origin, so L = -30 and T = 30. The
  // stroke runs from (-40, 35) to (-35, 40).
  ExpectLine(canvas_.draws.back().subrecords[1].As<PLine>(), -30 - 10, 30 + 5, -30 - 5, 30 + 10);
}

TEST_F(PrimRubberTest, AngleLabelsOnePerWholeTriple) {
  rubber_.m_nKind = 18;
  rubber_.m_nModeNumber = 4;
  // Three points make a label: the position, the direction and a point whose x is the value. The
  // seventh point starts a triple that is not complete and is ignored.
  rubber_.m_points = {{1, 2, 0}, {0, 1, 0}, {12.5, 0, 0}, {5, 5, 0}, {-1, 0, 0}, {3, 0, 0}, {9, 9, 9}};
  EXPECT_EQ(rubber_.Draw(&canvas_), 0);
  ASSERT_EQ(canvas_.draws.size(), 2u);
  const struct {
    double x, y, angle;
    const char* text;
  } expected[] = {{1, 2, 90, "最大角度 12.50"}, {5, 5, 180, "最大角度 3.00"}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const DrawnEntity& d = canvas_.draws[i];
    EXPECT_EQ(d.classNo, 56);
    EXPECT_EQ(d.modeNumber, 4);
    EXPECT_EQ(d.pattern, 0);
    ASSERT_EQ(KindsOf(d), (std::vector<uint32_t>{kKindPtext}));
    const PText t = d.subrecords[0].As<PText>();
    EXPECT_EQ(d.subrecords[0].text, Utf8ToEuc(expected[i].text));
    ExpectPoint(t.p, expected[i].x, expected[i].y);
    // The angle comes from the second point of the triple: (0, 1) gives 90 degrees and (-1, 0)
    // gives 180.
    EXPECT_NEAR(t.a, expected[i].angle, 1e-6);
    EXPECT_EQ(t.dec.p, 7);
    EXPECT_EQ(t.w, 7);  // 14 pixels
    EXPECT_EQ(t.h, 7);
    EXPECT_EQ(t.sty, (kRubberPenWidth << 8) | 1);
    EXPECT_STREQ(t.facename, "NARO FONT");
  }
}

TEST_F(PrimRubberTest, LinearDimensionsPerQuadrupleWithAModeNumber) {
  rubber_.m_nKind = 19;
  rubber_.m_n = 4;
  // Four points make a dimension: start, end, a point whose x is the view scale, and the offset
  // direction. The ninth point is left over and ignored.
  rubber_.m_points = {{0, 0, 0}, {10, 0, 0}, {2, 0, 0}, {0, 1, 0},   // view scale 2
                      {0, 0, 0}, {0, 6, 0},  {0, 0, 0}, {-1, 0, 0},  // view scale 0: 1
                      {1, 1, 1}};
  // The second dimension takes the third number, so the list is read in steps of two and the 99 is
  // passed over.
  rubber_.m_modeNumbers = {3, 99, 7};
  ASSERT_EQ(rubber_.Draw(&canvas_), 0);
  ASSERT_EQ(canvas_.draws.size(), 2u);
  EXPECT_EQ(canvas_.draws[0].modeNumber, 3);
  EXPECT_EQ(canvas_.draws[1].modeNumber, 7);
  // Offsets 4 and 16 pixels = 2 and 8 units, halved by the view scale 2.
  ExpectLine(canvas_.draws[0].subrecords[0].As<PLine>(), 0, 1, 10, 1);
  ExpectLine(canvas_.draws[0].subrecords[2].As<PLine>(), 0, 0, 0, 4);
  // The view scale of 0 counts as 1, so the offsets stay at 2 and 8 units, here along -X.
  ExpectLine(canvas_.draws[1].subrecords[0].As<PLine>(), -2, 0, -2, 6);
  ExpectLine(canvas_.draws[1].subrecords[3].As<PLine>(), 0, 6, -8, 6);
  EXPECT_EQ(canvas_.draws[1].subrecords[1].As<MeasureSizeRecord>().arrow_w, 6);

  canvas_.draws.clear();
  // The list ends before the second dimension's place. That dimension is skipped, and nothing is
  // read beyond the end.
  rubber_.m_modeNumbers = {3};  // no mode number for the second
  rubber_.Draw(&canvas_);
  EXPECT_EQ(canvas_.draws.size(), 1u);
}

TEST_F(PrimRubberTest, BitmapPassesStopAtTheFirstAbort) {
  rubber_.SetXorMode(0);
  canvas_.abortFrom = 0;
  rubber_.m_nKind = 18;
  // Nine points would give three labels, but the first one already reports the abort, so one draw
  // is recorded.
  rubber_.m_points.assign(9, Point3d{1, 1, 0});
  EXPECT_EQ(rubber_.Draw(&canvas_), 1);
  EXPECT_EQ(canvas_.draws.size(), 1u);
  rubber_.m_nKind = 19;
  rubber_.m_points.assign(8, Point3d{1, 1, 0});
  rubber_.m_modeNumbers = {1, 0, 1};
  EXPECT_EQ(rubber_.Draw(&canvas_), 1);
  // The draws add up over the test: one from the labels and one from the first of the two
  // dimensions.
  EXPECT_EQ(canvas_.draws.size(), 2u);
  rubber_.m_nKind = 2;
  EXPECT_EQ(rubber_.Draw(&canvas_), 1);
}

TEST_F(PrimRubberTest, LayerChangeRedrawsOnlyWhenDifferent) {
  rubber_.m_nKind = 2;
  rubber_.SetVisible(1);
  // The layer is unchanged, so the one draw from the showing remains; drawing again would cancel
  // the image.
  rubber_.SetLayer(kRubberLayer);
  EXPECT_EQ(canvas_.draws.size(), 1u);
  rubber_.SetLayer(12);
  // The showing, the erasing on the old layer and the drawing on layer 12. The erasing has to use
  // the old layer so that it repeats the image that is on the screen.
  ASSERT_EQ(canvas_.draws.size(), 3u);
  EXPECT_EQ(canvas_.draws[1].layer, kRubberLayer);
  EXPECT_EQ(canvas_.draws[2].layer, 12);
}

}  // namespace
