/*
 * Checks how entities and single primitives are classified against a rectangular selection window.
 * Tests build records on the stack, then either attach them to an entity and search it in a given
 * mode, or pass one record straight to the primitive test. Primitive answers are bits: 1 inside, 2
 * outside, 4 crossing, with 0 for a piece that takes no part and -1 for a kind that has no test.
 * Modes at entity level are masks over the same bits. Display masks and layer styles are global
 * state, so cases that change them depend on the resets that follow.
 */
#include "entitygeom/window_test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "entitygeom/layer_reset.h"
#include "store/dictionary.h"
#include "store/display_masks.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/store_context.h"
#include "store/value_records.h"

namespace {

void WindowTestSet3(double v[3], double x, double y, double z) {
  v[0] = x;
  v[1] = y;
  v[2] = z;
}

// Value initialisation matters here: attribute and style words stay 0, so the line carries no skip
// bit and no line type of its own until a test sets one.
PLine WindowTestLine(double x0, double y0, double x1, double y1) {
  PLine l{};
  WindowTestSet3(l.s, x0, y0, 0);
  WindowTestSet3(l.e, x1, y1, 0);
  return l;
}

// A stand-in for the canvas's text layout: the frame of width w and height
// h from the insertion point along sheet x and y, through the matrix.
int BoxTextFrame(const PText& text, const MeasureSizeRecord*, const Matrix4d* matrix, Point3d corners[4]) {
  // Returning 0 reports that there is no frame, and the text then takes no part in the window
  // test. TextFrameStyles relies on this when it sets the height to 0.
  if (text.w == 0 || text.h == 0) return 0;
  const Point3d p = PointFromArray(text.p);
  // The corners run round the rectangle, so each one and its successor, wrapping at the end, bound
  // an edge. A swapped pair would turn two sides into diagonals.
  const Point3d c[4] = {p, {p.x + text.w, p.y, p.z}, {p.x + text.w, p.y + text.h, p.z}, {p.x, p.y + text.h, p.z}};
  for (int i = 0; i < 4; ++i) TransformPoint(c[i], matrix ? *matrix : UnitMatrix, &corners[i]);
  return 1;
}

// With the unit matrix, frame and sheet coordinates coincide, so the box can be read directly in
// sheet units. The rotation test replaces the matrix afterwards, and its limits must then be read
// along the turned axes.
ViewClipBox Clip(Point3d lo, Point3d hi) {
  ViewClipBox c{};
  c.sheetToFrame = UnitMatrix;
  c.clipMin = lo;
  c.clipMax = hi;
  return c;
}

// Section axes: reference along model x, normal along model z (so the
// outline lies in the x-y plane, angles counter-clockwise from +x).
void FlatSection(double o[3], double x[3], double z[3], double cx, double cy) {
  WindowTestSet3(o, cx, cy, 0);
  WindowTestSet3(x, 1, 0, 0);
  WindowTestSet3(z, 0, 0, 1);
}

// Owns the entities a test creates and resets the layer on both sides of each test. Test() goes
// through the entity search with a fixed window, while One() skips the entity level and returns
// the raw primitive code.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetEntitygeomLayer(); }
  void TearDown() override {
    // Entities are released before the layer is reset, and whether or not the test passed, because
    // TearDown also runs after a failed assertion.
    for (Index* e : entities_) FreeEntity(e);
    ResetEntitygeomLayer();
  }

  // The entity is recorded for TearDown, so a test must not free it itself. The default layer 3 is
  // the one whose style the hide mask test changes.
  Index* NewEntity(int layer = 3) {
    Index* e = AllocEntity();
    e->layer = layer;
    entities_.push_back(e);
    return e;
  }
  // A failed ASSERT here returns only from this helper. The test is marked as failed, but its body
  // goes on with an entity that lacks the subrecord.
  void Add(Index* e, int32_t kind, const void* data) { ASSERT_EQ(AddSubrecords(e, kind, {data}), 0); }

  // The window is fixed at (0,0) to (10,10) with unit matrices, so records at 1..5 lie inside and
  // records at 20..30 outside. The default skip mask 8 leaves out primitives that carry that
  // attribute bit.
  DbStatus Test(const Index* e, int mode, int skip = 8, int* pos = nullptr, WindowSearch* s = nullptr) {
    // Starting at -1 lets a test tell a reported position 0 from a position that was not written
    // at all.
    int p = -1;
    const DbStatus st = TestEntityInWindow({0, 0, 0}, {10, 10, 0}, mode, UnitMatrix, UnitMatrix, e, skip, &p, s);
    if (pos) *pos = p;
    return st;
  }

  // The matrix m is the one applied to model geometry, as the side view of the ball shows; the
  // sheet matrix stays the unit matrix. Without a clip box, no piece can drop out through
  // clipping.
  int One(uint32_t kind, const void* data, Point3d a, Point3d b, const ViewClipBox* clip = nullptr,
          const Matrix4d& m = UnitMatrix) {
    WindowSearch s;
    s.clip = clip;
    s.textFrame = BoxTextFrame;
    return WindowTestPrimitive(kind, a, b, UnitMatrix, m, data, s);
  }

  std::vector<Index*> entities_;
};

// ---- Entity level ---------------------------------------------------------------

TEST_F(WindowTest, SelectModesOverInsideAndOutsidePieces) {
  const PLine in = WindowTestLine(1, 1, 5, 5), out = WindowTestLine(20, 20, 30, 30);
  Index* inside = NewEntity();
  Add(inside, kKindPline, &in);
  Index* both = NewEntity();
  Add(both, kKindPline, &in);
  Add(both, kKindPline, &out);
  Index* outside = NewEntity();
  Add(outside, kKindPline, &out);
  // A mode matches when it contains the bit of the entity's overall answer. The entity with one
  // piece inside and one outside counts as crossing (4), so it matches 4, 5 = 1|4 and 6 = 2|4, but
  // neither 1 nor 2, although each piece alone would match one of those.
  struct Case {
    const Index* e;
    const char* name;
    bool match[5];  // modes 1, 2, 4, 5, 6
  } cases[] = {
      {inside, "inside", {true, false, false, true, false}},
      {both, "inside and outside", {false, false, true, true, true}},
      {outside, "outside", {false, true, false, false, true}},
  };
  const int modes[5] = {1, 2, 4, 5, 6};
  for (const Case& c : cases)
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(Test(c.e, modes[i]), c.match[i] ? 0 : kStWindowNoMatch) << c.name << " mode " << modes[i];
}

TEST_F(WindowTest, KindsWithoutWindowTestNeverMatch) {
  const Brep brep{};
  const PSpline spline{};
  const SEllipse2 ellipse2{};
  const struct {
    int32_t kind;
    const void* data;
  } kinds[] = {{kKindBrep, &brep}, {kKindPspline, &spline}, {kKindSellipse2, &ellipse2}};
  for (const auto& k : kinds) {
    Index* e = NewEntity();
    Add(e, k.kind, k.data);
    for (int mode : {1, 2, 4, 5, 6}) {
      int pos = -1;
      EXPECT_EQ(Test(e, mode, 8, &pos), kStWindowNoMatch) << k.kind << " mode " << mode;
      // Position 0 means that no primitive was tested, which separates this outcome from a
      // primitive that was tested and did not fit the mode.
      EXPECT_EQ(pos, 0);
    }
  }
}

TEST_F(WindowTest, SkipMaskLeavesFlaggedPrimitiveOut) {
  PLine flagged = WindowTestLine(1, 1, 5, 5);
  // The attribute has the same bit as the skip mask 8 passed below, so the line is left out before
  // its geometry counts. With mask 0 the same line is tested and found inside.
  flagged.atr = 8;
  Index* e = NewEntity();
  Add(e, kKindPline, &flagged);
  int pos = -1;
  EXPECT_EQ(Test(e, 1, 8, &pos), kStWindowNoMatch);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(Test(e, 1, 0, &pos), 0);  // no skip mask: tested
  EXPECT_EQ(pos, 1);
}

TEST_F(WindowTest, StatusesAndFirstPosition) {
  EXPECT_EQ(Test(nullptr, 1), kStWindowNoEntity);
  // An entity without subrecords is a plain non-match, whereas a null entity has a status of its
  // own.
  Index* empty = NewEntity();
  int pos = -1;
  EXPECT_EQ(Test(empty, 1, 8, &pos), kStWindowNoMatch);
  EXPECT_EQ(pos, 0);

  const PLine in = WindowTestLine(1, 1, 5, 5);
  const int32_t color = 7;
  Index* e = NewEntity();
  Add(e, kKindColor, &color);
  Add(e, kKindPline, &in);
  EXPECT_EQ(Test(e, 1, 8, &pos), 0);
  EXPECT_EQ(pos, 2);  // the colour subrecord counts as position 1
  for (int bad : {0, 3, 7, -1}) EXPECT_EQ(Test(e, bad), kStWindowBadMode) << bad;
  EXPECT_EQ(Test(empty, 3), kStWindowNoMatch);  // nothing tested: no mode check
}

TEST_F(WindowTest, HideMaskUsesEntityThenLayerAttributes) {
  CurrentStore().LayerDefaultStyle[3] = (12u << 16) | (2u << 8) | 5u;  // colour 12, width 2, type 5
  // Entry 0 switches the mask on, and entry 5 hides the line type that a line without its own
  // style takes from layer 3. Setting entry 5 alone would not show that the switch is needed.
  LineTypeHideMask[0] = 1;
  LineTypeHideMask[5] = 1;
  PLine own = WindowTestLine(1, 1, 5, 5);
  // A style on the primitive wins over the layer: type 7 is not masked, so this line stays visible
  // on the same layer that hides the other one.
  own.sty = 7;  // own visible line type
  const PLine inherits = WindowTestLine(1, 1, 5, 5);
  Index* a = NewEntity(3);
  Add(a, kKindPline, &inherits);
  EXPECT_EQ(Test(a, 1), kStWindowNoMatch);
  Index* b = NewEntity(3);
  Add(b, kKindPline, &own);
  EXPECT_EQ(Test(b, 1), 0);
  // The entity's own style word overrides the layer's line type.
  const int32_t style = 9;
  Index* c = NewEntity(3);
  Add(c, kKindStyle, &style);
  Add(c, kKindPline, &inherits);
  EXPECT_EQ(Test(c, 1), 0);
  // Colour and width masks, on the layer's values.
  std::memset(LineTypeHideMask, 0, sizeof LineTypeHideMask);
  ColorHideMask[0] = 1;
  ColorHideMask[12] = 1;
  EXPECT_EQ(Test(a, 1), kStWindowNoMatch);
  // Clearing the colour switch leaves the width mask to decide, so the next non-match comes from
  // layer 3's width 2 and not from colour 12.
  ColorHideMask[0] = 0;
  LineWidthHideMask[0] = 1;
  LineWidthHideMask[2] = 1;
  EXPECT_EQ(Test(a, 1), kStWindowNoMatch);
  // A layer outside 1..1549 reads layer 1's entry (all zero). The switch
  // byte itself hides value 0, so an all-zero entry hides under a mask.
  Index* d = NewEntity(4000);
  Add(d, kKindPline, &inherits);
  EXPECT_EQ(Test(d, 1), kStWindowNoMatch);
  LineWidthHideMask[0] = 0;
  EXPECT_EQ(Test(d, 1), 0);
  // Layer 4000 has no entry of its own. Giving layer 1 width 2, whose mask entry is still set,
  // shows that the fallback really reads layer 1's values.
  CurrentStore().LayerDefaultStyle[1] = 2u << 8;
  LineWidthHideMask[0] = 1;
  EXPECT_EQ(Test(d, 1), kStWindowNoMatch);
  // The mask arrays are global, so entries left set here could hide primitives in tests that run
  // later.
  ResetDisplayMaskState();
}

TEST_F(WindowTest, ClipFrameReachesPrimitivesAndClippedEntityNeverMatches) {
  const PLine in = WindowTestLine(1, 1, 5, 5);
  Index* e = NewEntity();
  Add(e, kKindPline, &in);
  const ViewClipBox far = Clip({100, 100, -1}, {110, 110, 1});
  WindowSearch s;
  s.clip = &far;
  int pos = -1;
  // Mode 5 accepts inside and crossing, and the line does lie inside the window. The non-match
  // therefore comes from the clip box alone.
  EXPECT_EQ(Test(e, 5, 8, &pos, &s), kStWindowNoMatch);
  EXPECT_EQ(pos, 1);  // tested, but clipped
  const ViewClipBox near = Clip({0, 0, -1}, {6, 6, 1});
  s.clip = &near;
  EXPECT_EQ(Test(e, 1, 8, nullptr, &s), 0);
}

TEST_F(WindowTest, EntityHandsItsMeasureSettingsToTheSearch) {
  const MeasureSizeRecord settings{};
  const PLine in = WindowTestLine(1, 1, 5, 5);
  Index* with = NewEntity();
  Add(with, kKindMeasuresize, &settings);
  Add(with, kKindPline, &in);
  Index* without = NewEntity();
  Add(without, kKindPline, &in);
  void* data = nullptr;
  ASSERT_EQ(GetSubrecordData(with, kKindMeasuresize, 1, &data), 0);
  WindowSearch s;
  EXPECT_EQ(Test(with, 1, 8, nullptr, &s), 0);
  // Comparing addresses shows that the search points at the entity's stored subrecord, not at a
  // copy and not at the local settings variable.
  EXPECT_EQ(static_cast<const void*>(s.measure), data);
  // The same search object is used again on purpose: the pointer left by the first entity must be
  // cleared, or the second would be measured with foreign settings.
  EXPECT_EQ(Test(without, 1, 8, nullptr, &s), 0);
  EXPECT_EQ(s.measure, nullptr);
}

// ---- Plane primitives -------------------------------------------------------

TEST_F(WindowTest, PlanePrimitives) {
  PPoint pt{};
  WindowTestSet3(pt.p, 2, 2, 0);
  // At y = 5 the line enters the window through its left side x = 0, hence crossing. A window that
  // starts at y = 6 lies wholly above it, hence outside.
  const PLine line = WindowTestLine(-5, 5, 5, 5);
  PCircle circle{};
  WindowTestSet3(circle.o, 5, 5, 0);
  // Radius 2 round (5,5) spans 3..7 on both axes, so a window that ends at x = 6 cuts the circle.
  circle.r[0] = circle.r[1] = 2;
  WindowTestSet3(circle.x, 1, 0, 0);
  WindowTestSet3(circle.y, 0, 1, 0);
  PArc arc{};
  WindowTestSet3(arc.o, 5, 5, 0);
  arc.r[0] = arc.r[1] = 3;
  WindowTestSet3(arc.x, 1, 0, 0);
  WindowTestSet3(arc.y, 0, 1, 0);
  arc.s = 0;
  arc.e = 90;  // quarter from (8,5) to (5,8)
  PEllipse ell{};
  WindowTestSet3(ell.o, 5, 5, 0);
  // The ellipse spans x 1..9 and y 3..7, so the window that ends at x = 7 cuts it while the full
  // window holds it.
  ell.r[0] = 4;
  ell.r[1] = 2;
  WindowTestSet3(ell.x, 1, 0, 0);
  WindowTestSet3(ell.y, 0, 1, 0);
  PEllipArc earc{};
  std::memcpy(earc.o, ell.o, sizeof ell.o);
  earc.r[0] = 4;
  earc.r[1] = 2;
  WindowTestSet3(earc.x, 1, 0, 0);
  WindowTestSet3(earc.y, 0, 1, 0);
  // The sweep covers only the quarter with x and y of at least 5. The window up to (4,4) misses
  // it, just as it misses the circular arc above.
  earc.s = 0;
  earc.e = 90;
  const Point3d a{0, 0, 0}, b{10, 10, 0};
  struct Case {
    const char* name;
    uint32_t kind;
    const void* data;
    Point3d a, b;
    int want;
  } cases[] = {
      {"point inside", kKindPpoint, &pt, a, b, 1},
      {"point outside", kKindPpoint, &pt, {3, 3, 0}, b, 2},
      {"corners in any order", kKindPpoint, &pt, b, a, 1},
      {"line crossing", kKindPline, &line, a, b, 4},
      {"line outside", kKindPline, &line, {0, 6, 0}, b, 2},
      {"circle inside", kKindPcircle, &circle, a, b, 1},
      {"circle crossing", kKindPcircle, &circle, {0, 0, 0}, {6, 10, 0}, 4},
      {"circle outside", kKindPcircle, &circle, {20, 20, 0}, {30, 30, 0}, 2},
      {"arc inside", kKindParc, &arc, a, b, 1},
      {"arc: window left of its sweep", kKindParc, &arc, {0, 0, 0}, {4, 4, 0}, 2},
      {"spiral row", kKindSpiral, &arc, a, b, 1},
      {"ellipse inside", kKindPellipse, &ell, a, b, 1},
      {"ellipse crossing", kKindPellipse, &ell, {0, 0, 0}, {7, 10, 0}, 4},
      {"elliptic arc outside", kKindPelliparc, &earc, {0, 0, 0}, {4, 4, 0}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(One(c.kind, c.data, c.a, c.b), c.want) << c.name;
}

TEST_F(WindowTest, PointUnderClipFrameIsTestedAtFlatBoxHeight) {
  PPoint pt{};
  WindowTestSet3(pt.p, 1, 1, 0);
  // Equal lower and upper z make the box flat, and the point at z = 0 is then tested as if it lay
  // at z = 10, so it passes. The deep box spans z 5..10 and keeps the point's own height, which
  // drops it. The third box misses it in x and y.
  const ViewClipBox flat = Clip({-5, -5, 10}, {5, 5, 10});
  const ViewClipBox deep = Clip({-5, -5, 5}, {5, 5, 10});
  const ViewClipBox aside = Clip({20, 20, -1}, {30, 30, 1});
  EXPECT_EQ(One(kKindPpoint, &pt, {0, 0, 0}, {10, 10, 0}, &flat), 1);
  EXPECT_EQ(One(kKindPpoint, &pt, {0, 0, 0}, {10, 10, 0}, &deep), 0);
  EXPECT_EQ(One(kKindPpoint, &pt, {0, 0, 0}, {10, 10, 0}, &aside), 0);
}

TEST_F(WindowTest, ClipFrameRotationTurnsSheetPointsIntoFrameAxes) {
  // The frame's x runs along sheet y: a point at sheet (1, 8) lies at frame
  // x = 8, inside a box that spans 6..10 on x only.
  ViewClipBox c = Clip({6, -10, -1}, {10, -0.5, 1});
  // Each row is the image of one sheet axis, so sheet (x, y) becomes frame (y, -x). The point
  // (1,8) goes to (8,-1), within 6..10 and -10..-0.5, while (8,1) goes to (1,-8) and fails on x. A
  // transposed matrix would give -8 for the first point's x.
  c.sheetToFrame = Matrix4d{{{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  PPoint pt{};
  WindowTestSet3(pt.p, 1, 8, 0);
  EXPECT_EQ(One(kKindPpoint, &pt, {0, 0, 0}, {10, 10, 0}, &c), 1);
  WindowTestSet3(pt.p, 8, 1, 0);
  EXPECT_EQ(One(kKindPpoint, &pt, {0, 0, 0}, {10, 10, 0}, &c), 0);
}

TEST_F(WindowTest, CurvesArePreTestedAgainstClipFrame) {
  PCircle circle{};
  WindowTestSet3(circle.o, 5, 5, 0);
  circle.r[0] = circle.r[1] = 2;
  WindowTestSet3(circle.x, 1, 0, 0);
  WindowTestSet3(circle.y, 0, 1, 0);
  const ViewClipBox touching = Clip({6, 4, -1}, {8, 6, 1});  // holds part of the circle, not its centre
  const ViewClipBox far = Clip({50, 50, -1}, {60, 60, 1});
  // The clip box only decides whether the circle takes part. Once it does, the whole circle is
  // judged against the window, so the answer is 1 although most of the outline lies outside the
  // clip box.
  EXPECT_EQ(One(kKindPcircle, &circle, {0, 0, 0}, {10, 10, 0}, &touching), 1);
  EXPECT_EQ(One(kKindPcircle, &circle, {0, 0, 0}, {10, 10, 0}, &far), 0);
  PPipe pipe{};
  pipe.sta = circle;
  pipe.end = circle;
  // The end circles span x 3..7 and 6..10. A window up to 12 holds both, and one up to 8 cuts the
  // second.
  WindowTestSet3(pipe.end.o, 8, 5, 0);
  EXPECT_EQ(One(kKindPpipe, &pipe, {0, 0, 0}, {12, 12, 0}), 1);
  EXPECT_EQ(One(kKindPpipe, &pipe, {0, 0, 0}, {8, 12, 0}), 4);
  // A pipe with both ends clipped answers 4, unlike the single circle above, which answers 0 under
  // the same box.
  EXPECT_EQ(One(kKindPpipe, &pipe, {0, 0, 0}, {12, 12, 0}, &far), 4);  // both ends clipped
}

TEST_F(WindowTest, TextFrameStyles) {
  PText text{};
  WindowTestSet3(text.p, 0, 0, 0);
  text.w = 10;
  text.h = 4;
  const Point3d a{-1, -1, 0}, b{11, 5, 0};
  // Style 4 adds a circle round (5,2) with radius sqrt(29), about 5.39, reaching y from -3.39 to
  // 7.39. It cuts the window that ends at y = -1 and 5, so the rectangle's 1 and the circle's 4
  // combine to 5. The last window, x 2..4, misses the short sides (2) and is crossed by the long
  // ones (4), which gives 6.
  struct Case {
    uint32_t style;
    Point3d a, b;
    int want;
  } cases[] = {
      {0, a, b, 1},
      {4, a, b, 5},  // rectangle inside, circumscribed circle crossing
      {4, {-10, -10, 0}, {20, 20, 0}, 1},
      {3, a, b, 5},  // rounded ends stick out left and right
      {3, {-3, -1, 0}, {13, 5, 0}, 1},
      {0, {20, 20, 0}, {30, 30, 0}, 2},
      {0, {2, -1, 0}, {4, 5, 0}, 6},  // a text keeps the OR of its edges
  };
  for (const Case& c : cases) {
    // The style sits in the top three bits of the flags word, so the shift also clears all the
    // lower bits.
    text.dec.flags = c.style << 29;
    EXPECT_EQ(One(kKindPtext, &text, c.a, c.b), c.want) << "style " << c.style;
  }
  // No layout, or a text without extent: the text takes no part.
  text.dec.flags = 0;
  // This search has no text layout callback, so neither the primitive test nor GetTextFrame can
  // obtain corners.
  WindowSearch none;
  EXPECT_EQ(WindowTestPrimitive(kKindPtext, a, b, UnitMatrix, UnitMatrix, &text, none), 0);
  Point3d corners[4];
  EXPECT_EQ(GetTextFrame(&text, UnitMatrix, none, corners), kStTextFrameNone);
  text.h = 0;
  EXPECT_EQ(One(kKindPtext, &text, a, b), 0);
}

TEST_F(WindowTest, TextWhollyOutsideClipFrameStillAddsItsDecoration) {
  PText text{};
  text.w = 10;
  text.h = 4;
  text.dec.flags = 4u << 29;
  // The clip box holds a stretch of the circle but none of the rectangle.
  const ViewClipBox c = Clip({4, -3.3, -1}, {6, -2, 1});
  // The rectangle lies at y 0..4, above the clip box, and adds no bit. The circle passes near
  // (4,-3.29), just inside the box, and is then judged against the window, whose lower side y = -1
  // it crosses.
  EXPECT_EQ(One(kKindPtext, &text, {-1, -1, 0}, {11, 5, 0}, &c), 4);
}

TEST_F(WindowTest, ClipBoxPrimitiveUsesItsEightCorners) {
  PClip clip{};
  WindowTestSet3(clip.min, 0, 0, 0);
  WindowTestSet3(clip.max, 2, 2, 2);
  WindowTestSet3(clip.x, 1, 0, 0);
  WindowTestSet3(clip.y, 0, 1, 0);
  const ViewClipBox far = Clip({100, 100, -1}, {110, 110, 1});
  // The answer stays 1 although the clip box is far away: this kind is not tested against the clip
  // frame. Only the corners, here 0..2 on each axis, are compared with the window.
  EXPECT_EQ(One(kKindPclip, &clip, {-1, -1, 0}, {3, 3, 0}, &far), 1);
  EXPECT_EQ(One(kKindPclip, &clip, {1, -1, 0}, {3, 3, 0}), 4);
  EXPECT_EQ(One(kKindPclip, &clip, {5, 5, 0}, {6, 6, 0}), 2);
}

// ---- Solids ----------------------------------------------------------------------

TEST_F(WindowTest, SectionCircleCentreOutsideClipFrameIsClipped) {
  SCircle c{};
  FlatSection(c.o, c.x, c.z, 8, 0);
  c.r[0] = c.r[1] = 5;
  const ViewClipBox box = Clip({-5, -5, -1}, {5, 5, 1});
  // The circle reaches from x = 3 to 13 and so overlaps the clip box, yet it is dropped because
  // its centre x = 8 lies beyond 5. Moving the centre to 4 brings it back, even though the rim
  // still sticks out. A plane circle, by contrast, passes when only a part of it is in the box.
  EXPECT_EQ(One(kKindScircle, &c, {-20, -20, 0}, {20, 20, 0}, &box), 0);
  c.o[0] = 4;
  EXPECT_EQ(One(kKindScircle, &c, {-20, -20, 0}, {20, 20, 0}, &box), 1);
}

TEST_F(WindowTest, SectionShapes) {
  SCircle rect{};
  FlatSection(rect.o, rect.x, rect.z, 0, 0);
  rect.r[0] = 10;  // width along x
  rect.r[1] = 4;   // height along the frame's z axis
  SArc arc{};
  FlatSection(arc.o, arc.x, arc.z, 0, 0);
  arc.r[0] = arc.r[1] = 5;
  arc.s = 0;
  arc.e = 90;  // counter-clockwise about +z: from (5,0) to (0,5)
  SFan fan{};
  FlatSection(fan.o, fan.x, fan.z, 0, 0);
  fan.r[0] = fan.r[1] = 5;
  fan.s = 0;
  fan.e = 90;
  SPolygon tri{};
  FlatSection(tri.o, tri.x, tri.z, 0, 0);
  tri.r = 10;
  tri.n = 3;  // (10,0), (-5,8.66), (-5,-8.66)
  SPolygon none = tri;
  none.n = 0;
  SBall ball{};
  ball.r = 10;
  // The rectangle spans x -5..5 and y -2..2, so a window limit at x = 4 or y = -1 cuts it. The
  // small window round the fan's centre is far from the arc at radius 5, so only the radii can
  // give its 4. The triangle's closing edge from (-5,-8.66) to (10,0) passes y = -5.2 at x = 1 and
  // y = -3.46 at x = 4, inside that window. Without vertices the answer is 4 wherever the window
  // lies.
  struct Case {
    const char* name;
    uint32_t kind;
    const void* data;
    Point3d a, b;
    int want;
  } cases[] = {
      {"rectangle inside", kKindSrectangle, &rect, {-6, -3, 0}, {6, 3, 0}, 1},
      {"rectangle narrower than width", kKindSrectangle, &rect, {-4, -3, 0}, {4, 3, 0}, 4},
      {"rectangle height runs across the plane", kKindSrectangle, &rect, {-6, -1, 0}, {6, 3, 0}, 4},
      {"arc in the upper right", kKindSarc, &arc, {-1, -1, 0}, {6, 6, 0}, 1},
      {"arc misses lower left", kKindSarc, &arc, {-6, -6, 0}, {-1, -1, 0}, 2},
      {"fan radii reach the centre", kKindSfan, &fan, {-1, -1, 0}, {1, 1, 0}, 4},
      {"fan inside", kKindSfan, &fan, {-1, -1, 0}, {6, 6, 0}, 1},
      {"triangle inside", kKindSpolygon, &tri, {-11, -11, 0}, {11, 11, 0}, 1},
      {"closing edge of triangle crosses", kKindSpolygon, &tri, {1, -6, 0}, {4, -3, 0}, 4},
      {"triangle outside", kKindSpolygon, &tri, {20, 20, 0}, {30, 30, 0}, 2},
      {"polygon without vertices", kKindSpolygon, &none, {20, 20, 0}, {30, 30, 0}, 4},
      {"ball inside", kKindSball, &ball, {-11, -11, 0}, {11, 11, 0}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(One(c.kind, c.data, c.a, c.b), c.want) << c.name;
}

TEST_F(WindowTest, BallIsJudgedByItsModelPlaneCircle) {
  SBall ball{};
  ball.r = 10;
  // Side view: sheet x = model x, sheet y = model z.
  const Matrix4d side{{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}};
  // From the side, the circle in the model x-y plane collapses to a segment at sheet y = 0, x
  // -10..10. A window from y = 2 misses it although the ball rises to 10, and one from y = -2
  // holds it although the ball reaches down to -10.
  EXPECT_EQ(One(kKindSball, &ball, {-20, 2, 0}, {20, 20, 0}, nullptr, side), 2);
  EXPECT_EQ(One(kKindSball, &ball, {-20, -2, 0}, {20, 20, 0}, nullptr, side), 1);
}

TEST_F(WindowTest, TwoSectionSolids) {
  // Ends at x = 0 and x = 100, body along +x, sections facing along it.
  SCircle2 tube{};
  for (int i = 0; i < 2; ++i) {
    WindowTestSet3(tube.s[i].o, 100.0 * i, 0, 0);
    WindowTestSet3(tube.s[i].x, 0, 1, 0);
    WindowTestSet3(tube.s[i].z, 1, 0, 0);
    tube.s[i].r[0] = tube.s[i].r[1] = 5;
  }
  tube.l = 1;
  SLine2 band{};
  for (int i = 0; i < 2; ++i) {
    WindowTestSet3(band.s[i].o, 100.0 * i, 0, 0);
    WindowTestSet3(band.s[i].x, 0, 1, 0);
    WindowTestSet3(band.s[i].z, 1, 0, 0);
    // The end line spans y -5..5, so the window limited to -4..4 cuts it although both centres and
    // the axis lie within.
    band.s[i].w = 10;
  }
  band.l[0] = band.l[1] = 1;
  SPolygon2 prism{};
  for (int i = 0; i < 2; ++i) {
    WindowTestSet3(prism.s[i].o, 100.0 * i, 0, 0);
    WindowTestSet3(prism.s[i].x, 0, 1, 0);
    WindowTestSet3(prism.s[i].z, 1, 0, 0);
    prism.s[i].r = 5;
    prism.s[i].n = i == 0 ? 3 : 0;  // an end without vertices adds nothing
  }
  // The same record is passed below under two kinds. For kKindSrectangle2 this works only while
  // the base part stands at the very start of the larger record.
  SRectangle8 box8{};
  for (int i = 0; i < 2; ++i) {
    WindowTestSet3(box8.base.s[i].o, 100.0 * i, 0, 0);
    WindowTestSet3(box8.base.s[i].x, 0, 1, 0);
    WindowTestSet3(box8.base.s[i].z, 1, 0, 0);
    box8.base.s[i].r[0] = box8.base.s[i].r[1] = 4;
  }
  const Point3d all0{-10, -10, 0}, all1{110, 10, 0}, cut1{50, 10, 0};
  struct Case {
    const char* name;
    uint32_t kind;
    const void* data;
    Point3d a, b;
    int want;
  } cases[] = {
      {"scircle2 inside", kKindScircle2, &tube, all0, all1, 1},
      {"scircle2 window cuts the axis", kKindScircle2, &tube, all0, cut1, 4},
      {"scircle2 outside", kKindScircle2, &tube, {0, 20, 0}, {10, 30, 0}, 2},
      {"sline2 inside", kKindSline2, &band, all0, all1, 1},
      {"sline2 end line wider than window", kKindSline2, &band, {-10, -4, 0}, {110, 4, 0}, 4},
      {"spolygon2 inside", kKindSpolygon2, &prism, all0, all1, 1},
      {"srectangle8 through the srectangle2 test", kKindSrectangle8, &box8, all0, all1, 1},
      {"srectangle2 row", kKindSrectangle2, &box8, all0, cut1, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(One(c.kind, c.data, c.a, c.b), c.want) << c.name;
}

TEST_F(WindowTest, TwoSectionPreTestFollowsJointTypes) {
  SLine2 band{};
  for (int i = 0; i < 2; ++i) {
    WindowTestSet3(band.s[i].o, 100.0 * i, 0, 0);
    WindowTestSet3(band.s[i].x, 0, 1, 0);
    WindowTestSet3(band.s[i].z, 1, 0, 0);
    band.s[i].w = 10;
  }
  // The clip box holds the middle of the axis but neither centre.
  const ViewClipBox middle = Clip({40, -5, -1}, {60, 5, 1});
  const Point3d a{-10, -10, 0}, b{110, 10, 0};
  // With joint type 1 at both ends the axis takes part in the clip test, and its stretch x 40..60
  // lies in the box, so the band passes. With type 0 only the centres at 0 and 100 could bring it
  // in, and neither does until the box covers them.
  band.l[0] = band.l[1] = 1;
  EXPECT_EQ(One(kKindSline2, &band, a, b, &middle), 1);
  band.l[0] = band.l[1] = 0;
  EXPECT_EQ(One(kKindSline2, &band, a, b, &middle), 0);
  const ViewClipBox whole = Clip({-10, -10, -1}, {110, 10, 1});
  EXPECT_EQ(One(kKindSline2, &band, a, b, &whole), 1);
}

TEST_F(WindowTest, RectangleToCircleTransition) {
  SRectCircle rc{};
  WindowTestSet3(rc.r.o, 0, 0, 0);
  WindowTestSet3(rc.r.x, 0, 1, 0);
  WindowTestSet3(rc.r.z, 1, 0, 0);
  rc.r.r[0] = rc.r.r[1] = 4;
  WindowTestSet3(rc.c.o, 50, 0, 0);
  WindowTestSet3(rc.c.x, 0, 1, 0);
  WindowTestSet3(rc.c.z, 1, 0, 0);
  rc.c.r[0] = rc.c.r[1] = 3;
  EXPECT_EQ(One(kKindSrectcircle, &rc, {-10, -10, 0}, {60, 10, 0}), 1);
  // The window ends at x = 20, between the rectangle at 0 and the circle at 50, so one end is
  // inside and the other outside, which makes a crossing.
  EXPECT_EQ(One(kKindSrectcircle, &rc, {-10, -10, 0}, {20, 10, 0}), 4);
  // Clip box round the circle end only: the rectangle adds nothing, the
  // circle and the axis piece decide.
  const ViewClipBox end = Clip({30, -10, -1}, {60, 10, 1});
  EXPECT_EQ(One(kKindSrectcircle, &rc, {-10, -10, 0}, {60, 10, 0}, &end), 1);
  const ViewClipBox far = Clip({200, -10, -1}, {260, 10, 1});
  // When both ends and the axis are clipped the answer is 0, unlike the pipe, which answers 4.
  EXPECT_EQ(One(kKindSrectcircle, &rc, {-10, -10, 0}, {60, 10, 0}, &far), 0);
}

TEST_F(WindowTest, MeshTestsOnlyItsUsedPoints) {
  SMesh mesh{};
  // Every grid point starts far outside the window, so reading one beyond the used counts would
  // change the expected answers.
  for (auto& row : mesh.p)
    for (auto& p : row) WindowTestSet3(p, 1000, 1000, 0);
  mesh.c[0] = 2;
  mesh.c[1] = 3;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) WindowTestSet3(mesh.p[i][j], 1.0 + j, 1.0 + i, 0);
  // The six used points span x 1..3 and y 1..2. A window from x = 2.5 keeps only the two at x = 3,
  // which gives 4.
  EXPECT_EQ(One(kKindSmesh, &mesh, {0, 0, 0}, {10, 10, 0}), 1);
  EXPECT_EQ(One(kKindSmesh, &mesh, {2.5, 0, 0}, {10, 10, 0}), 4);
  EXPECT_EQ(One(kKindSmesh, &mesh, {20, 20, 0}, {30, 30, 0}), 2);
  mesh.c[0] = 0;
  // A count of 0 leaves no point to judge, and the answer is then 4, as for the polygon without
  // vertices.
  EXPECT_EQ(One(kKindSmesh, &mesh, {0, 0, 0}, {10, 10, 0}), 4);
  mesh.c[0] = 99;  // counts beyond the grid read the grid only
  mesh.c[1] = 99;
  // With the counts limited to the grid, the filler points at 1000 are read along with the six
  // near the origin. Inside and outside points together give 4.
  EXPECT_EQ(One(kKindSmesh, &mesh, {0, 0, 0}, {10, 10, 0}), 4);
}

TEST_F(WindowTest, FaceOutlineEdges) {
  SPolylinePoint v[3] = {};
  auto setv = [&](int i, double x, double y, int16_t typ = 0) {
    v[i].x = x;
    v[i].y = y;
    v[i].z = 0;
    v[i].typ = typ;
  };
  SPolyline pl{};
  // The record refers to the local array, so later changes to a vertex or its flag take effect
  // without touching the polyline again.
  pl.p = v;
  const Point3d a{-1, 4, 0}, b{1, 6, 0};  // crosses only the line x = 0 between y 4 and 6
  setv(0, 0, 0);
  setv(1, 10, 0);
  setv(2, 0, 10);
  // The triangle is (0,0), (10,0), (0,10), and the small window can be met only by an edge from
  // vertex 0 to vertex 2. That edge exists when the outline is closed, or when flag 4 makes the
  // walk pass over the middle vertex. A single vertex has no edge and answers 4.
  struct Case {
    const char* name;
    uint32_t closed;
    int32_t count;
    int16_t middleFlag;
    Point3d a, b;
    int want;
  } cases[] = {
      {"open of two: one edge", 0, 2, 0, {-1, -1, 0}, {11, 1, 0}, 1},
      {"open of three: no closing edge", 0, 3, 0, a, b, 2},
      {"closed of three: closing edge crosses", 1, 3, 0, a, b, 4},
      {"open, middle passed over: edge 0-2", 0, 3, 4, a, b, 4},
      {"single vertex, open: no edge", 0, 1, 0, a, b, 4},
  };
  for (const Case& c : cases) {
    pl.flg = c.closed;
    pl.cnt = c.count;
    v[1].typ = c.middleFlag;
    EXPECT_EQ(One(kKindSpolyline, &pl, c.a, c.b), c.want) << c.name;
  }
  v[1].typ = 0;
  pl.cnt = 0;
  // No vertices at all gives 0, which differs from the single vertex with its 4.
  EXPECT_EQ(One(kKindSpolyline, &pl, a, b), 0);
  // Under a clip frame that misses every edge.
  pl.cnt = 3;
  pl.flg = 1;
  const ViewClipBox far = Clip({50, 50, -1}, {60, 60, 1});
  EXPECT_EQ(One(kKindSpolyline, &pl, a, b, &far), 0);
  pl.cnt = 1;
  const ViewClipBox near = Clip({-1, -1, -1}, {1, 1, 1});
  // Under a clip box an edge must pass before the outline counts, so the lone vertex now answers 0
  // even though it lies inside the box.
  EXPECT_EQ(One(kKindSpolyline, &pl, a, b, &near), 0);  // no edge to pass
}

TEST_F(WindowTest, SolidEllipsesPreTestTheirCentre) {
  SEllipse e{};
  FlatSection(e.o, e.x, e.z, 5, 5);
  e.r[0] = 4;
  e.r[1] = 2;
  EXPECT_EQ(One(kKindSellipse, &e, {0, 0, 0}, {10, 10, 0}), 1);
  // The long half-axis 4 carries the outline to x = 9, past the window side at x = 7.
  EXPECT_EQ(One(kKindSellipse, &e, {0, 0, 0}, {7, 10, 0}), 4);
  const ViewClipBox far = Clip({50, 50, -1}, {60, 60, 1});
  EXPECT_EQ(One(kKindSellipse, &e, {0, 0, 0}, {10, 10, 0}, &far), 0);
  SEllipArc arc{};
  FlatSection(arc.o, arc.x, arc.z, 5, 5);
  arc.r[0] = 4;
  arc.r[1] = 2;
  arc.s = 0;
  arc.e = 90;
  EXPECT_EQ(One(kKindSelliparc, &arc, {0, 0, 0}, {10, 10, 0}), 1);
}

TEST_F(WindowTest, KindsWithoutRowAnswerMinusOne) {
  // The line record only serves as non-null data here, so the -1 answers in the loop come from the
  // kind. The last check reverses this: a supported kind with null data also answers -1, distinct
  // from the 0 of a clipped piece.
  const PLine l = WindowTestLine(0, 0, 1, 1);
  WindowSearch s;
  for (uint32_t kind : {kKindPspline, kKindSellipse2, kKindBrep, kKindColor})
    EXPECT_EQ(WindowTestPrimitive(kind, {0, 0, 0}, {1, 1, 0}, UnitMatrix, UnitMatrix, &l, s), -1) << kind;
  EXPECT_EQ(WindowTestPrimitive(kKindPline, {0, 0, 0}, {1, 1, 0}, UnitMatrix, UnitMatrix, nullptr, s), -1);
}

}  // namespace
