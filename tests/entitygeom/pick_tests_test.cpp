// Pick tests of points, lines, curves, texts and pipes, and the dispatch of
// one entity's primitives to the aperture and pick tests.
#include "entitygeom/pick_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "entitygeom/layer_reset.h"
#include "entitygeom/pick_dispatch.h"
#include "geometry/vector.h"
#include "store/dictionary.h"
#include "store/display_masks.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

// Filler for geometry slots before a call; Written() counts back from the end past this value, so
// no test may use -777 as a real coordinate in the last slot it expects to be filled.
constexpr double kPickTestsUntouched = -777.0;

struct PickTestsSquare {
  Point3d min, max;
};
// h is half the side, not the side: PickTestsAt(10, 0, 1) spans x from 9 to 11 and y from -1 to 1.
// Both corners lie at z = 0.
PickTestsSquare PickTestsAt(double x, double y, double h) {
  return PickTestsSquare{{x - h, y - h, 0.0}, {x + h, y + h, 0.0}};
}

void PickTestsSet3(double out[3], double x, double y, double z) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

// A text frame as a canvas would lay it out, simplified: w per character
// along x, h high, from the insertion point, through the matrix. The
// dimension settings it was given are kept for the tests to look at.
const MeasureSizeRecord* LastFrameMeasure = nullptr;
// Returns 0 and leaves corners alone for a null or empty text, otherwise 1. The corners run round
// the box in order, so neighbours in the array share an edge: "ab" with w 5 and h 4 at the origin
// gives (0,0), (10,0), (10,4), (0,4).
int BoxFrame(const PText& text, const MeasureSizeRecord* measure, const Matrix4d* matrix, Point3d corners[4]) {
  // Kept before the early return, so the settings are recorded even when the text has no frame.
  LastFrameMeasure = measure;
  if (!text.text || text.text[0] == '\0') return 0;
  const double width = text.w * static_cast<double>(std::strlen(text.text));
  const Point3d p = PointFromArray(text.p);
  const Point3d c[4] = {p, {p.x + width, p.y, p.z}, {p.x + width, p.y + text.h, p.z}, {p.x, p.y + text.h, p.z}};
  // A null matrix means no transform; the corners then stay in the text's own coordinates.
  for (int i = 0; i < 4; ++i) corners[i] = matrix ? TransformedPoint(c[i], *matrix) : c[i];
  return 1;
}

// Value-initialising the record leaves its flag byte at 0, so a skip mask passes it over only when
// a test sets a bit. The makers below use different colours and styles, which lets a result be
// traced to the primitive it came from.
PPoint MakePoint(double x, double y) {
  PPoint p{};
  p.col = 2;
  p.sty = 0x0102;
  p.typ = 3;
  PickTestsSet3(p.p, x, y, 0);
  return p;
}

PLine MakeLine(double x0, double y0, double x1, double y1) {
  PLine l{};
  l.col = 3;
  l.sty = 0x0203;
  PickTestsSet3(l.s, x0, y0, 0);
  PickTestsSet3(l.e, x1, y1, 0);
  return l;
}

// The axes are unit vectors along x and y and both radii are equal, so the outline is a true
// circle in the sheet plane.
PCircle MakeCircle(double x, double y, double r) {
  PCircle c{};
  c.col = 4;
  c.sty = 0x0304;
  PickTestsSet3(c.o, x, y, 0);
  c.r[0] = c.r[1] = r;
  PickTestsSet3(c.x, 1, 0, 0);
  PickTestsSet3(c.y, 0, 1, 0);
  return c;
}

// Angles are in degrees and the centre stays at the origin. A rise of 0 gives the flat arc for
// PickTestParc; the tests use 3 for the one given to PickTestSpiral.
PArc MakeArc(double r, double start, double end, double rise) {
  PArc a{};
  a.col = 5;
  a.sty = 0x0405;
  a.r[0] = a.r[1] = r;
  a.a = rise;
  PickTestsSet3(a.x, 1, 0, 0);
  PickTestsSet3(a.y, 0, 1, 0);
  a.s = start;
  a.e = end;
  return a;
}

// "ab" at the origin: a frame of 10 by 4.
PText MakeText() {
  PText t{};
  t.col = 6;
  t.sty = 0x0506;
  t.w = 5.0;
  t.h = 4.0;
  PickTestsSet3(t.xv, 1, 0, 0);
  PickTestsSet3(t.yv, 0, 1, 0);
  // The record borrows the string literal, so it must not be written to or freed through this
  // pointer.
  t.text = const_cast<char*>("ab");
  return t;
}

// A pipe from (x0, 0, 0) to (x1, 0, 0) of radius r: its end circles stand
// across the x axis, so from above they show as segments across the pipe.
PPipe MakePipe(double x0, double x1, double r) {
  // Seen from above the sides run at y = r and y = -r, and the ends are segments between those at
  // x0 and x1.
  PPipe p{};
  p.col = 7;
  p.sty = 0x0607;
  PCircle* ends[2] = {&p.sta, &p.end};
  const double xs[2] = {x0, x1};
  for (int i = 0; i < 2; ++i) {
    *ends[i] = MakeCircle(xs[i], 0, r);
    // Overrides the colour set by MakeCircle: the start gets 3 and the end 4, so a result shows
    // which end was reported, and neither can be mistaken for the pipe's own 7.
    ends[i]->col = static_cast<uint16_t>(3 + i);
    // Turns the circle's plane from xy to yz, which puts it across the pipe's axis.
    PickTestsSet3(ends[i]->x, 0, 1, 0);
    PickTestsSet3(ends[i]->y, 0, 0, 1);
  }
  return p;
}

// What one call of a pick test wrote.
struct PickTestsPickOut {
  // The outputs start at values that no checked hit gives, so a field still at -5 or a status
  // still at -1 shows that the call did not write it.
  DbStatus status = -1;
  int subIndex = -5, hitKind = -5, color = -5, style = -5;
  double geometry[kPickGeometrySize];
  PickTestsPickOut() {
    for (double& g : geometry) g = kPickTestsUntouched;
  }
  // Gives the index after the last written value rather than a count of changed slots: an
  // untouched gap before that value is included. A pipe side leaves slots 1 and 2 alone, yet its
  // result is still 3 + 3 * n.
  int Written() const {
    int n = kPickGeometrySize;
    while (n > 0 && geometry[n - 1] == kPickTestsUntouched) --n;
    return n;
  }
};

// Runs one pick test with outputs filled beforehand. By default it is a fresh pick without a clip,
// with sheet and model coordinates the same. To continue a pick, pass 1 and the subIndex of the
// previous result.
PickTestsPickOut PickTestsCallPick(PickTest test, const void* data, const PickTestsSquare& sq, int continueFlag = 0,
                                   int subIndex = 0, const PickClip* clip = nullptr,
                                   const Matrix4d& modelToSheet = UnitMatrix, const Matrix4d& sheetToModel = UnitMatrix,
                                   int skipMask = 0x78) {
  PickTestsPickOut out;
  // Must be set before the call, because subIndex goes both ways: a continued test of a primitive
  // with several parts reads from it where to resume.
  out.subIndex = subIndex;
  // The test takes sheetToModel before modelToSheet, the reverse of this helper's own parameter
  // order. Both have the same type, so a swap would compile without complaint.
  out.status = test(continueFlag, sq.min, sq.max, sheetToModel, modelToSheet, data, skipMask, &out.subIndex,
                    &out.hitKind, out.geometry, &out.color, &out.style, TessellationSettings{}, clip);
  return out;
}

// The identity matrix makes the clip frame's coordinates those of the sheet, so the box can be
// given directly in sheet x and y.
PickClip PickTestsFlatClip(double x0, double y0, double x1, double y1) {
  PickClip clip;
  clip.clipMin = Point3d{x0, y0, 0.0};
  clip.clipMax = Point3d{x1, y1, 0.0};
  MatrixIdentity(&clip.sheetToFrame);
  return clip;
}

// Resets the layer on both sides of each test, since the tests install a text layout and change
// global settings. The test of a text without a frame relies on starting with no layout installed.
// Entities made through NewEntity are freed here, so a test must not free them itself.
class PickTestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEntitygeomLayer();
    // This pointer belongs to the tests, not to the layer, and may still hold the address of a
    // local record from a finished test.
    LastFrameMeasure = nullptr;
  }
  void TearDown() override {
    for (Index* e : entities_) FreeEntity(e);
    ResetEntitygeomLayer();
  }
  Index* NewEntity() {
    Index* e = AllocEntity();
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so cannot be
    // used in a function that returns one.
    EXPECT_EQ(SetEntityMode(e, 0, 1), 0);
    EXPECT_EQ(SetEntityClass(e, 51), 0);
    e->layer = 1;
    entities_.push_back(e);
    return e;
  }
  std::vector<Index*> entities_;
};

// ---- The one-part tests ------------------------------------------------------

TEST_F(PickTestsTest, OnePartKindsReportTheirElementOrTheirOwnCodes) {
  // Needed for the text row alone; without a layout that text would have no frame and could not be
  // hit.
  SetSearchTextFrame(BoxFrame);
  const PPoint point = MakePoint(10, 10);
  const PLine line = MakeLine(0, 0, 20, 0);
  const PCircle circle = MakeCircle(0, 0, 10);
  const PArc arc = MakeArc(10, 0, 90, 0);
  const PArc spiral = MakeArc(10, 0, 90, 3);
  const PText text = MakeText();
  // One primitive with a square that meets it and one that does not. The values skipped and missed
  // are separate statuses except for the text, which answers kStPickPtextNone to both.
  struct Row {
    std::string what;
    PickTest test;
    const void* data;
    PickTestsSquare hit, miss;
    DbStatus skipped, missed;
    int kind;
    int values;
    int color, style;
  };
  const int textValues = static_cast<int>((sizeof(PText) + sizeof(double) - 1) / sizeof(double));
  const Row rows[] = {
      {"point", PickTestPpoint, &point, PickTestsAt(10, 10, 1), PickTestsAt(13, 10, 1), kStPickPpointSkipped,
       kStPickPpointMissed, 122, kPickGeometryPoint, 2, 0x0102},
      {"line", PickTestPline, &line, PickTestsAt(10, 0, 1), PickTestsAt(10, 3, 1), kStPickPlineSkipped,
       kStPickPlineMissed, 123, kPickGeometryLine, 3, 0x0203},
      // A square inside the circle does not meet its outline.
      {"circle", PickTestPcircle, &circle, PickTestsAt(0, 10, 1), PickTestsAt(0, 0, 1), kStPickPcircleSkipped,
       kStPickPcircleMissed, 124, kPickGeometryCircle, 4, 0x0304},
      // The arc from 0 to 90 degrees, not on the opposite side.
      {"arc", PickTestParc, &arc, PickTestsAt(10, 0, 1), PickTestsAt(-10, 0, 1), kStPickParcSkipped, kStPickParcMissed,
       125, kPickGeometryArc, 5, 0x0405},
      {"spiral", PickTestSpiral, &spiral, PickTestsAt(0, 10, 1), PickTestsAt(0, -10, 1), kStPickSpiralSkipped,
       kStPickSpiralMissed, 135, kPickGeometryArc, 5, 0x0405},
      // The square's centre inside the frame, no edge near it.
      {"text", PickTestPtext, &text, PickTestsAt(5, 2, 0.5), PickTestsAt(30, 30, 1), kStPickPtextNone, kStPickPtextNone,
       126, textValues, 6, 0x0506},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const PickTestsPickOut hit = PickTestsCallPick(row.test, row.data, row.hit);
    // ASSERT ends the whole test here, since the checks that follow mean nothing without a hit.
    ASSERT_EQ(hit.status, 0);
    EXPECT_EQ(hit.subIndex, 0);
    EXPECT_EQ(hit.hitKind, row.kind);
    EXPECT_EQ(hit.color, row.color);
    EXPECT_EQ(hit.style, row.style);
    if (row.kind != 126) {
      EXPECT_EQ(hit.Written(), row.values);
    }

    // A miss, a continued test of the primitive just reported, and a flag
    // byte that shares a bit with the mask write nothing.
    const PickTestsPickOut miss = PickTestsCallPick(row.test, row.data, row.miss);
    EXPECT_EQ(miss.status, row.missed);
    const PickTestsPickOut again = PickTestsCallPick(row.test, row.data, row.hit, 1);
    EXPECT_EQ(again.status, row.skipped);
    std::vector<unsigned char> flagged(sizeof(PText));
    // The size must match the row's own type, or the copy would read past the primitive. PArc is
    // the default because it serves both the arc (125) and the spiral (135).
    size_t size = sizeof(PArc);
    if (row.kind == 126) size = sizeof(PText);
    if (row.kind == 122) size = sizeof(PPoint);
    if (row.kind == 123) size = sizeof(PLine);
    if (row.kind == 124) size = sizeof(PCircle);
    std::memcpy(flagged.data(), row.data, size);
    // The flag byte is the first byte of these records. The helper's default mask is 0x78, and
    // 0x08 & 0x78 is 0x08, so one shared bit is enough to skip.
    flagged[0] = 0x08;
    const PickTestsPickOut skipped = PickTestsCallPick(row.test, flagged.data(), row.hit);
    EXPECT_EQ(skipped.status, row.skipped);
    for (const PickTestsPickOut* out : {&miss, &again, &skipped}) {
      EXPECT_EQ(out->Written(), 0);
      EXPECT_EQ(out->hitKind, -5);
      EXPECT_EQ(out->color, -5);
    }
  }
}

TEST_F(PickTestsTest, HitGeometryIsTheStoredElement) {
  const PPoint point = MakePoint(10, 10);
  const PickTestsPickOut p = PickTestsCallPick(PickTestPpoint, &point, PickTestsAt(10, 10, 1));
  // Three coordinates, then the point's typ, which MakePoint sets to 3.
  EXPECT_EQ(std::vector<double>(p.geometry, p.geometry + 4), (std::vector<double>{10, 10, 0, 3}));

  const PLine line = MakeLine(0, 0, 20, 0);
  const PickTestsPickOut l = PickTestsCallPick(PickTestPline, &line, PickTestsAt(10, 0, 1));
  EXPECT_EQ(std::vector<double>(l.geometry, l.geometry + 6), (std::vector<double>{0, 0, 0, 20, 0, 0}));

  const PCircle circle = MakeCircle(1, 2, 10);
  const PickTestsPickOut c = PickTestsCallPick(PickTestPcircle, &circle, PickTestsAt(11, 2, 1));
  // The order is centre, x axis, y axis, radius. The square is centred on (11, 2) because the
  // outline passes there: centre x 1 plus radius 10.
  EXPECT_EQ(std::vector<double>(c.geometry, c.geometry + 10), (std::vector<double>{1, 2, 0, 1, 0, 0, 0, 1, 0, 10}));

  // The arc's angles stay in degrees; its thirteenth value is 0, the
  // spiral's its rise.
  const PArc arc = MakeArc(10, 0, 90, 0);
  // The first nine values are laid out as for a circle, so the comparison starts at slot 9:
  // radius, start angle, end angle, rise.
  const PickTestsPickOut a = PickTestsCallPick(PickTestParc, &arc, PickTestsAt(10, 0, 1));
  EXPECT_EQ(std::vector<double>(a.geometry + 9, a.geometry + 13), (std::vector<double>{10, 0, 90, 0}));
  const PArc spiral = MakeArc(10, 0, 90, 3);
  const PickTestsPickOut s = PickTestsCallPick(PickTestSpiral, &spiral, PickTestsAt(10, 0, 1));
  EXPECT_EQ(std::vector<double>(s.geometry + 9, s.geometry + 13), (std::vector<double>{10, 0, 90, 3}));
}

TEST_F(PickTestsTest, APointOnTheSquaresBorderIsInside) {
  const PPoint point = MakePoint(10, 10);
  // The upper right corner is exactly the point (10, 10), so the comparison has to include
  // equality.
  const PickTestsSquare border{{9, 9, 0}, {10, 10, 0}};
  EXPECT_EQ(PickTestsCallPick(PickTestPpoint, &point, border).status, 0);
  // Here the right edge stops 0.0001 short of the point and the test must miss, so any tolerance
  // in it has to be smaller than that.
  const PickTestsSquare justShort{{9, 9, 0}, {9.9999, 10, 0}};
  EXPECT_EQ(PickTestsCallPick(PickTestPpoint, &point, justShort).status, kStPickPpointMissed);
}

TEST_F(PickTestsTest, LinesInsideOrAcrossTheSquareAreHit) {
  // Lies wholly between x = 9 and x = 11 and crosses no edge of the square, so looking for edge
  // crossings alone would miss it.
  const PLine inside = MakeLine(9.5, 0, 10.5, 0);
  EXPECT_EQ(PickTestsCallPick(PickTestPline, &inside, PickTestsAt(10, 0, 1)).status, 0);
  // Both ends lie far outside the square, so checking the end points alone would miss it.
  const PLine across = MakeLine(10, -50, 10, 50);
  EXPECT_EQ(PickTestsCallPick(PickTestPline, &across, PickTestsAt(10, 0, 1)).status, 0);
  // One unit to the right of the square's edge at x = 11.
  const PLine beside = MakeLine(12, -50, 12, 50);
  EXPECT_EQ(PickTestsCallPick(PickTestPline, &beside, PickTestsAt(10, 0, 1)).status, kStPickPlineMissed);
}

TEST_F(PickTestsTest, TheClipFrameCutsAwayWhatLiesOutsideItsBoxButNeverASpiral) {
  // This box shares no area with the primitives below, yet each square meets its primitive. The
  // clip alone therefore turns the hits into misses, and the spiral's hit shows that its test does
  // not apply the clip.
  const PickClip clip = PickTestsFlatClip(100, 100, 200, 200);
  const PPoint point = MakePoint(10, 10);
  EXPECT_EQ(PickTestsCallPick(PickTestPpoint, &point, PickTestsAt(10, 10, 1), 0, 0, &clip).status, kStPickPpointMissed);
  const PLine line = MakeLine(0, 0, 20, 0);
  EXPECT_EQ(PickTestsCallPick(PickTestPline, &line, PickTestsAt(10, 0, 1), 0, 0, &clip).status, kStPickPlineMissed);
  const PCircle circle = MakeCircle(0, 0, 10);
  EXPECT_EQ(PickTestsCallPick(PickTestPcircle, &circle, PickTestsAt(10, 0, 1), 0, 0, &clip).status,
            kStPickPcircleMissed);
  const PArc arc = MakeArc(10, 0, 90, 0);
  EXPECT_EQ(PickTestsCallPick(PickTestParc, &arc, PickTestsAt(10, 0, 1), 0, 0, &clip).status, kStPickParcMissed);
  const PArc spiral = MakeArc(10, 0, 90, 3);
  EXPECT_EQ(PickTestsCallPick(PickTestSpiral, &spiral, PickTestsAt(10, 0, 1), 0, 0, &clip).status, 0);

  // Inside the clip box they are hit as before.
  const PickClip wide = PickTestsFlatClip(-100, -100, 100, 100);
  EXPECT_EQ(PickTestsCallPick(PickTestPline, &line, PickTestsAt(10, 0, 1), 0, 0, &wide).status, 0);
  EXPECT_EQ(PickTestsCallPick(PickTestPcircle, &circle, PickTestsAt(10, 0, 1), 0, 0, &wide).status, 0);
}

TEST_F(PickTestsTest, ModelPrimitivesAreJudgedOnTheSheetAndReportedInModelCoordinates) {
  // The view halves the model and shifts it by (100, 0).
  Matrix4d modelToSheet;
  MatrixIdentity(&modelToSheet);
  // A point x becomes 0.5 * x + 100, with the shift held in row 3 of the matrix. The circle of
  // radius 10 appears on the sheet with radius 5 about (100, 0), so its outline crosses the x axis
  // at 105.
  modelToSheet.m[0][0] = modelToSheet.m[1][1] = modelToSheet.m[2][2] = 0.5;
  modelToSheet.m[3][0] = 100;
  Matrix4d sheetToModel;
  MatrixIdentity(&sheetToModel);
  // The inverse view, x to 2 * x - 200: sheet 105 goes back to model 10.
  sheetToModel.m[0][0] = sheetToModel.m[1][1] = sheetToModel.m[2][2] = 2.0;
  sheetToModel.m[3][0] = -200;
  const PCircle circle = MakeCircle(0, 0, 10);
  const PickTestsPickOut on =
      PickTestsCallPick(PickTestPcircle, &circle, PickTestsAt(105, 0, 0.5), 0, 0, nullptr, modelToSheet, sheetToModel);
  ASSERT_EQ(on.status, 0);
  // The model radius, not the 5 seen on the sheet.
  EXPECT_EQ(on.geometry[9], 10.0);
  // 110 is where the outline would lie if the shift were applied without the scale, so this must
  // miss.
  EXPECT_EQ(PickTestsCallPick(PickTestPcircle, &circle, PickTestsAt(110, 0, 0.5), 0, 0, nullptr, modelToSheet).status,
            kStPickPcircleMissed);
}

// ---- Texts ---------------------------------------------------------------------------

TEST_F(PickTestsTest, ATextIsHitOnItsFrameInsideItOrOnItsEnclosure) {
  SetSearchTextFrame(BoxFrame);
  PText text = MakeText();
  EXPECT_EQ(PickTestsCallPick(PickTestPtext, &text, PickTestsAt(10, 2, 0.5)).status, 0);  // on the right edge
  EXPECT_EQ(PickTestsCallPick(PickTestPtext, &text, PickTestsAt(5, 2, 0.5)).status, 0);   // inside, no edge near
  // Spans y from -3.5 to -2.5, below the frame's lower edge at 0. With no enclosure nothing is
  // there to hit.
  EXPECT_EQ(PickTestsCallPick(PickTestPtext, &text, PickTestsAt(5, -3, 0.5)).status, kStPickPtextNone);
  // A circle about the frame (style 4): its diameter is the frame's diagonal.
  text.dec.flags = 4u << 29;
  // The enclosure style sits in the top three bits of the flags. The diagonal of the 10 by 4 frame
  // is about 10.77, so r is about 5.39 and the circle about (5, 2) has its lowest point near y =
  // -3.39, well clear of the frame itself.
  const double r = std::hypot(10.0, 4.0) / 2;
  EXPECT_EQ(PickTestsCallPick(PickTestPtext, &text, PickTestsAt(5, 2 - r, 0.2)).status, 0);
  // Rounded ends (style 3): half circles of radius 2 beyond the short sides.
  text.dec.flags = 3u << 29;
  // The right half circle is centred on (10, 2) with radius 2, so it reaches x = 12; the left one
  // reaches x = -2 in the same way.
  EXPECT_EQ(PickTestsCallPick(PickTestPtext, &text, PickTestsAt(12, 2, 0.2)).status, 0);
  EXPECT_EQ(PickTestsCallPick(PickTestPtext, &text, PickTestsAt(-2, 2, 0.2)).status, 0);
  // The lowest point of the style 4 circle is empty under style 3, which shows that the style bits
  // choose the shape.
  EXPECT_EQ(PickTestsCallPick(PickTestPtext, &text, PickTestsAt(5, 2 - r, 0.2)).status, kStPickPtextNone);
}

TEST_F(PickTestsTest, ATextWithoutAFrameIsSkipped) {
  PText text = MakeText();
  // No text layout installed.
  EXPECT_EQ(PickTestsCallPick(PickTestPtext, &text, PickTestsAt(5, 2, 0.5)).status, kStPickPtextNone);
  SetSearchTextFrame(BoxFrame);
  // With an empty string BoxFrame returns 0, so there is no frame even though the square lies on
  // the insertion point.
  text.text = const_cast<char*>("");
  EXPECT_EQ(PickTestsCallPick(PickTestPtext, &text, PickTestsAt(0, 0, 0.5)).status, kStPickPtextNone);
}

TEST_F(PickTestsTest, ATextIsReportedWithoutItsChildrenAndWithTheDimensionSizes) {
  SetSearchTextFrame(BoxFrame);
  PText text = MakeText();
  // Only its address matters: a non-null children pointer shows whether the reported copy clears
  // it.
  Index marker{};
  text.children = &marker;
  text.size_mode = 3;
  // Differs from both possible replacements, 3 from the record and 0 without one, so a size that
  // was kept would show.
  text.ow = 9.0;
  MeasureSizeRecord measure{};
  measure.text_w = 1;
  measure.text_h = 2;
  measure.text_ow = 3;
  measure.text_oh = 4;
  measure.text_lr = 5;
  measure.extra7 = 6;
  const MeasureSizeRecord* const measures[] = {&measure, nullptr};
  // In size mode 3 the reported sizes come from the current dimension record, or are 0 when there
  // is none, and the mode is reported as 1.
  for (const MeasureSizeRecord* m : measures) {
    SCOPED_TRACE(m ? "with measuresize" : "without");
    CurrentMeasureSize = m;
    // The square hits because the layout still gets the text's own sizes. With the record's 1 by 2
    // the frame of "ab" would end at x = 2, far from (5, 2), so the replacement shows only in the
    // report.
    const PickTestsPickOut out = PickTestsCallPick(PickTestPtext, &text, PickTestsAt(5, 2, 0.5));
    ASSERT_EQ(out.status, 0);
    EXPECT_EQ(LastFrameMeasure, m);
    PText got;
    // The geometry array holds the bytes of a PText here, not a list of coordinates; copying them
    // out avoids reading doubles through a pointer of another type.
    std::memcpy(&got, out.geometry, sizeof got);
    EXPECT_EQ(got.children, nullptr);
    EXPECT_EQ(got.size_mode, 1);
    const double want = m ? 1.0 : 0.0;
    EXPECT_EQ(std::vector<double>({got.w, got.h, got.ow, got.oh, got.lr, got.ud}),
              std::vector<double>({want * 1, want * 2, want * 3, want * 4, want * 5, want * 6}));
    EXPECT_STREQ(got.text, "ab");
  }
  // Other size modes keep their own sizes.
  text.size_mode = 0;
  // CurrentMeasureSize is null after the loop, so sizes taken from it would come out as 0 rather
  // than 9.
  const PickTestsPickOut plain = PickTestsCallPick(PickTestPtext, &text, PickTestsAt(5, 2, 0.5));
  PText got;
  std::memcpy(&got, plain.geometry, sizeof got);
  EXPECT_EQ(got.size_mode, 0);
  EXPECT_EQ(got.ow, 9.0);
}

// ---- Pipes -----------------------------------------------------------------------------

TEST_F(PickTestsTest, APipeReportsItsEndCirclesThenItsSides) {
  // A short pipe: both end circles and one side line meet the square.
  const PPipe pipe = MakePipe(0, 1, 5);
  // Covers x from -0.5 to 1.5 and y from 4 to 6, which takes in both ends at x = 0 and x = 1 and
  // the side at y = 5.
  const PickTestsSquare sq = PickTestsAt(0.5, 5, 1);
  const PickTestsPickOut first = PickTestsCallPick(PickTestPpipe, &pipe, sq);
  ASSERT_EQ(first.status, 0);
  EXPECT_EQ(first.subIndex, 0);
  EXPECT_EQ(first.hitKind, 124);
  EXPECT_EQ(first.color, 3);  // the end circle's own colour
  EXPECT_EQ(first.Written(), kPickGeometryCircle);
  EXPECT_EQ(first.geometry[0], 0.0);

  // Part 0 was just reported, so the continued call starts looking at part 1.
  const PickTestsPickOut second = PickTestsCallPick(PickTestPpipe, &pipe, sq, 1, first.subIndex);
  ASSERT_EQ(second.status, 0);
  EXPECT_EQ(second.subIndex, 1);
  EXPECT_EQ(second.color, 4);
  EXPECT_EQ(second.geometry[0], 1.0);

  const PickTestsPickOut side = PickTestsCallPick(PickTestPpipe, &pipe, sq, 1, second.subIndex);
  ASSERT_EQ(side.status, 0);
  // Parts 0 and 1 are the ends, 2 and 3 the sides. Which side gets which number is left open.
  EXPECT_TRUE(side.subIndex == 2 || side.subIndex == 3) << side.subIndex;
  EXPECT_EQ(side.hitKind, 154);
  EXPECT_EQ(side.color, 7);  // the pipe's colour
  EXPECT_EQ(side.style, 0x0607);
  // A side is reported as a polyline: slot 0 holds the number of points, slots 1 and 2 are left
  // alone, and the points start at slot 3 with three values each. Two points would fill slots up
  // to 8, so Written() gives 9.
  const int n = static_cast<int>(side.geometry[0]);
  ASSERT_GE(n, 2);
  EXPECT_EQ(side.geometry[1], kPickTestsUntouched);
  EXPECT_EQ(side.geometry[2], kPickTestsUntouched);
  EXPECT_EQ(side.Written(), 3 + 3 * n);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(side.geometry[3 + 3 * i + 1], 5.0, 1e-6) << i;

  // The other side lies at y = -5, away from the square.
  EXPECT_EQ(PickTestsCallPick(PickTestPpipe, &pipe, sq, 1, side.subIndex).status, kStPickPpipeMissed);
}

TEST_F(PickTestsTest, APipeSideIsFoundAlongItsLengthAndOnlyTheMaskSkipsIt) {
  // Not const, because the flag byte is changed at the end of the test. The continued call in
  // between starts after part 0 and finds the far end, which stands at x = 100 across y = 0.
  PPipe pipe = MakePipe(0, 100, 5);
  const PickTestsPickOut lower = PickTestsCallPick(PickTestPpipe, &pipe, PickTestsAt(50, -5, 1));
  ASSERT_EQ(lower.status, 0);
  EXPECT_EQ(lower.hitKind, 154);
  // Slot 4 is the y of the first point, as the points start at slot 3.
  EXPECT_NEAR(lower.geometry[4], -5.0, 1e-6);
  // The pipe's axis lies between its outlines and is not a hit: a pipe is picked on its ends and
  // sides, not on its surface.
  EXPECT_EQ(PickTestsCallPick(PickTestPpipe, &pipe, PickTestsAt(50, 0, 1)).status, kStPickPpipeMissed);
  // A continued test is no reason to skip a pipe: it resumes.
  EXPECT_EQ(PickTestsCallPick(PickTestPpipe, &pipe, PickTestsAt(100, 0, 1), 1, 0).status, 0);
  pipe.atr = 0x08;
  EXPECT_EQ(PickTestsCallPick(PickTestPpipe, &pipe, PickTestsAt(50, -5, 1)).status, kStPickPpipeSkipped);
}

// ---- Aperture dispatch ----------------------------------------------------------------

TEST_F(PickTestsTest, TheApertureDispatchReportsThePositionOfTheFirstPrimitiveHit) {
  // Positions count the entity's subrecords from 1, whatever their kind: colour 1, style 2, then
  // the three lines at 3, 4 and 5. Both near lines meet the square, and the first of them gives 4.
  Index* e = NewEntity();
  const int32_t color = 5, style = 0x0101;
  const PLine far = MakeLine(100, 100, 120, 100);
  const PLine near1 = MakeLine(0, 0, 20, 0);
  const PLine near2 = MakeLine(10, -10, 10, 10);
  ASSERT_EQ(AddSubrecords(e, kKindColor, {&color}), 0);
  ASSERT_EQ(AddSubrecords(e, kKindStyle, {&style}), 0);
  ASSERT_EQ(AddSubrecords(e, kKindPline, {&far, &near1, &near2}), 0);
  int index = -1;
  const PickTestsSquare sq = PickTestsAt(10, 0, 1);
  EXPECT_EQ(TestPrimitiveInAperture(sq.min, sq.max, UnitMatrix, UnitMatrix, e, 8, &index, TessellationSettings{}), 0);
  EXPECT_EQ(index, 4);
  const PickTestsSquare nothing = PickTestsAt(50, 50, 1);
  EXPECT_EQ(
      TestPrimitiveInAperture(nothing.min, nothing.max, UnitMatrix, UnitMatrix, e, 8, &index, TessellationSettings{}),
      kStApertureNoPrimitive);
  // A miss resets the index to 0, which is no valid position, instead of leaving the 4 from the
  // call before.
  EXPECT_EQ(index, 0);
  EXPECT_EQ(TestPrimitiveInAperture(sq.min, sq.max, UnitMatrix, UnitMatrix, nullptr, 8, &index, TessellationSettings{}),
            kStApertureNoEntity);
}

TEST_F(PickTestsTest, TheApertureDispatchPassesOverSkippedAndHiddenPrimitives) {
  Index* e = NewEntity();
  const int32_t color = 5;
  ASSERT_EQ(AddSubrecords(e, kKindColor, {&color}), 0);
  PLine line = MakeLine(0, 0, 20, 0);
  line.col = 0;  // the entity's colour, 5
  line.sty = 0;
  ASSERT_EQ(AddSubrecords(e, kKindPline, {&line}), 0);
  const PickTestsSquare sq = PickTestsAt(10, 0, 1);
  int index = 0;
  auto test = [&] {
    return TestPrimitiveInAperture(sq.min, sq.max, UnitMatrix, UnitMatrix, e, 8, &index, TessellationSettings{});
  };
  EXPECT_EQ(test(), 0);
  SetColorMask(5, 1);
  EXPECT_EQ(test(), 0) << "the colour table is off";
  // Hiding needs two settings: entry 5 marks that colour, and entry 0 switches the table on. With
  // entry 5 alone the line was still found.
  SetColorMask(0, 1);
  EXPECT_EQ(test(), kStApertureNoPrimitive) << "colour 5 hidden";
  SetColorMask(5, 0);
  EXPECT_EQ(test(), 0);
  // The entity tests its stored record, so the flag is set there; changing the local line would
  // have no effect. Colour 5 was shown again first, which leaves the mask as the one reason for
  // the miss.
  static_cast<PLine*>(e->lastSubrecord->data)->atr = 8;
  EXPECT_EQ(test(), kStApertureNoPrimitive) << "skip mask 8";
}

TEST_F(PickTestsTest, APipeAndATwoSectionSolidAreFilteredByTheirOwnRules) {
  // Switches the colour table on and hides colour 5 for both halves of the test.
  SetColorMask(0, 1);
  SetColorMask(5, 1);
  // A pipe whose colour is hidden is tested all the same.
  Index* pipeEntity = NewEntity();
  PPipe pipe = MakePipe(0, 100, 5);
  pipe.col = pipe.sta.col = pipe.end.col = 5;
  ASSERT_EQ(AddSubrecords(pipeEntity, kKindPpipe, {&pipe}), 0);
  const PickTestsSquare onSide = PickTestsAt(50, 5, 1);
  int index = 0;
  EXPECT_EQ(TestPrimitiveInAperture(onSide.min, onSide.max, UnitMatrix, UnitMatrix, pipeEntity, 8, &index,
                                    TessellationSettings{}),
            0);

  // A straight two-section solid: the section lines across x at 0 and 100.
  SLine2 solid{};
  // Each section has its own x axis along y and its normal along x, so from above it shows as a
  // line across the x axis.
  for (int i = 0; i < 2; ++i) {
    PickTestsSet3(solid.s[i].o, 100.0 * i, 0, 0);
    PickTestsSet3(solid.s[i].x, 0, 1, 0);
    PickTestsSet3(solid.s[i].z, 1, 0, 0);
    solid.s[i].w = 10;
    solid.l[i] = 1;
  }
  solid.head.col = 5;
  // The head and the second section have the hidden colour and only the first section differs.
  // That is enough for the solid to be tested; once this colour becomes 5 as well, the solid is
  // passed over.
  solid.s[0].col = 6;
  solid.s[1].col = 5;
  Index* solidEntity = NewEntity();
  ASSERT_EQ(AddSubrecords(solidEntity, kKindSline2, {&solid}), 0);
  const PickTestsSquare onEnd = PickTestsAt(0, 0, 1);
  EXPECT_EQ(TestPrimitiveInAperture(onEnd.min, onEnd.max, UnitMatrix, UnitMatrix, solidEntity, 8, &index,
                                    TessellationSettings{}),
            0)
      << "its first end is not hidden";
  static_cast<SLine2*>(solidEntity->lastSubrecord->data)->s[0].col = 5;
  EXPECT_EQ(TestPrimitiveInAperture(onEnd.min, onEnd.max, UnitMatrix, UnitMatrix, solidEntity, 8, &index,
                                    TessellationSettings{}),
            kStApertureNoPrimitive);
}

TEST_F(PickTestsTest, AStoredTextTakesItsFrameFromTheSearchTextLayout) {
  const PText text = MakeText();
  const PickTestsSquare inside = PickTestsAt(5, 2, 0.5);
  // Without an installed layout the stored text has no frame, so the square inside it is a miss.
  EXPECT_EQ(ApertureTestPtext(inside.min, inside.max, UnitMatrix, UnitMatrix, &text, 8, TessellationSettings{}),
            ApertureMissed(kApertureSourcePtext));
  SetSearchTextFrame(BoxFrame);
  EXPECT_EQ(ApertureTestPtext(inside.min, inside.max, UnitMatrix, UnitMatrix, &text, 8, TessellationSettings{}), 0);
  EXPECT_EQ(ApertureTestForKind(kKindPtext), &ApertureTestPtext);
  // A kind without an aperture test gives null, so a caller has to check before calling through
  // the result.
  EXPECT_EQ(ApertureTestForKind(kKindPtube), nullptr);
}

// ---- Pick dispatch ----------------------------------------------------------------------

TEST_F(PickTestsTest, ThePickTableNamesEveryPickedKindOnce) {
  for (uint32_t kind : {122u, 123u, 124u, 125u, 126u, 131u, 135u}) {
    // Both checks are needed, because PickTestNotBuilt is a real function: a kind that maps to it
    // would pass the null check alone.
    EXPECT_NE(PickTestForKind(kind), nullptr) << kind;
    EXPECT_NE(PickTestForKind(kind), &PickTestNotBuilt) << kind;
  }
  for (uint32_t kind : {140u, 141u, 142u, 143u, 144u, 145u, 146u, 147u, 148u, 149u, 150u, 151u, 153u, 154u, 157u, 160u,
                        161u, 162u, 163u}) {
    EXPECT_NE(PickTestForKind(kind), nullptr) << kind;
    EXPECT_NE(PickTestForKind(kind), &PickTestNotBuilt) << kind;
  }
  for (uint32_t kind : {132u, 133u, 138u, 152u, 164u, 184u, 94u, 0u}) EXPECT_EQ(PickTestForKind(kind), nullptr) << kind;
}

// Position and subIndex are read as well as written. At 0 they start a fresh pick; together they
// say where a continued one resumes.
struct PickCall {
  DbStatus status = -1;
  int position = 0, subIndex = 0, hitKind = 0, color = -5, style = -5;
  double geometry[kPickGeometrySize] = {};
};

class PickDispatchTest : public PickTestsTest {
 protected:
  // Passing a previous call copies only its place. The continue flag has to be set separately, and
  // the other outputs start anew.
  PickCall Pick(const Index* e, const PickTestsSquare& sq, int continueFlag = 0, const PickCall* previous = nullptr,
                const char* name = nullptr) {
    PickCall call;
    if (previous) {
      call.position = previous->position;
      call.subIndex = previous->subIndex;
    }
    call.status =
        PickPrimitive(continueFlag, sq.min, sq.max, UnitMatrix, UnitMatrix, name, e, 0x78, &call.position,
                      &call.subIndex, &call.hitKind, call.geometry, &call.color, &call.style, TessellationSettings{});
    return call;
  }
};

TEST_F(PickDispatchTest, AContinuedPickSkipsTheReportedOnePartPrimitiveAndGoesOn) {
  Index* e = NewEntity();
  const int32_t color = 9;
  const PLine a = MakeLine(0, 0, 20, 0);
  const PLine b = MakeLine(10, -10, 10, 10);
  ASSERT_EQ(AddSubrecords(e, kKindColor, {&color}), 0);
  ASSERT_EQ(AddSubrecords(e, kKindPline, {&a, &b}), 0);
  const PickTestsSquare sq = PickTestsAt(10, 0, 1);
  // The colour is subrecord 1, so the lines a and b are at 2 and 3. Each continued pick skips the
  // line at the given position and goes on with the rest of the list.
  const PickCall first = Pick(e, sq);
  ASSERT_EQ(first.status, 0);
  EXPECT_EQ(first.position, 2);
  const PickCall second = Pick(e, sq, 1, &first);
  ASSERT_EQ(second.status, 0);
  EXPECT_EQ(second.position, 3);
  // Slot 1 is the start point's y, which is -10 for b and 0 for a.
  EXPECT_EQ(second.geometry[1], -10.0);
  const PickCall third = Pick(e, sq, 1, &second);
  EXPECT_EQ(third.status, kStPickPlineSkipped) << "the status of the last test made";
  // A position beyond the list tests nothing.
  PickCall beyond;
  // The entity has three subrecords, so starting at 9 leaves none to test and the status is
  // kStPickNoTest rather than a miss of some kind.
  beyond.position = 9;
  EXPECT_EQ(Pick(e, sq, 1, &beyond).status, kStPickNoTest);
}

TEST_F(PickDispatchTest, AMultiPartPrimitiveResumesAtItsNextPart) {
  Index* e = NewEntity();
  const PPipe pipe = MakePipe(0, 1, 5);
  ASSERT_EQ(AddSubrecords(e, kKindPpipe, {&pipe}), 0);
  // Spans y from -1 to 1, which meets both ends but neither side at y = 5 or y = -5. After the two
  // ends the third call therefore finds nothing more.
  const PickTestsSquare sq = PickTestsAt(0.5, 0, 1);
  const PickCall first = Pick(e, sq);
  ASSERT_EQ(first.status, 0);
  EXPECT_EQ(first.position, 1);
  EXPECT_EQ(first.subIndex, 0);
  const PickCall second = Pick(e, sq, 1, &first);
  ASSERT_EQ(second.status, 0);
  EXPECT_EQ(second.position, 1);
  EXPECT_EQ(second.subIndex, 1);
  // The pipe is the last subrecord, so the pick cannot go on to another primitive either.
  EXPECT_NE(Pick(e, sq, 1, &second).status, 0);
}

TEST_F(PickDispatchTest, ColourAndStyleZeroStandForTheEntitys) {
  Index* plain = NewEntity();
  PLine line = MakeLine(0, 0, 20, 0);
  line.col = 0;
  line.sty = 0;
  ASSERT_EQ(AddSubrecords(plain, kKindPline, {&line}), 0);
  const PickTestsSquare sq = PickTestsAt(10, 0, 1);
  PickCall got = Pick(plain, sq);
  ASSERT_EQ(got.status, 0);
  // No colour or style subrecord comes before the line, so its zeros have nothing to stand for and
  // are reported as 0.
  EXPECT_EQ(got.color, 0);
  EXPECT_EQ(got.style, 0);

  Index* styled = NewEntity();
  const int32_t color = 9, style = 0x0203;
  ASSERT_EQ(AddSubrecords(styled, kKindColor, {&color}), 0);
  ASSERT_EQ(AddSubrecords(styled, kKindStyle, {&style}), 0);
  ASSERT_EQ(AddSubrecords(styled, kKindPline, {&line}), 0);
  got = Pick(styled, sq);
  ASSERT_EQ(got.status, 0);
  EXPECT_EQ(got.color, 9);
  EXPECT_EQ(got.style, 0x0203);
  // Colour and style take positions 1 and 2 here; in the first entity the line itself was at 1.
  EXPECT_EQ(got.position, 3);
}

TEST_F(PickDispatchTest, KindsWithoutABuiltTestAnswerAMiss) {
  Index* none = NewEntity();
  const int32_t color = 9;
  ASSERT_EQ(AddSubrecords(none, kKindColor, {&color}), 0);
  // A colour is not a primitive that can be picked, so the whole list is passed without one test
  // being made.
  EXPECT_EQ(Pick(none, PickTestsAt(0, 0, 1)).status, kStPickNoTest);
  Index* face = NewEntity();
  // The rectangle kind is stored in an SCircle record.
  SCircle rect{};
  PickTestsSet3(rect.x, 1, 0, 0);
  PickTestsSet3(rect.z, 0, 0, 1);
  rect.r[0] = rect.r[1] = 10;
  ASSERT_EQ(AddSubrecords(face, kKindSrectangle, {&rect}), 0);
  // The flat shapes and the solids have their tests now: its edge is hit.
  EXPECT_EQ(Pick(face, PickTestsAt(5, 0, 1)).status, 0);
}

TEST_F(PickDispatchTest, AHiddenLineChildNamedAsTheViewStandsForItsPrimitive) {
  // The parent's own line lies far away; its child "V1" holds the piece the
  // hidden-line view draws, in the child entity's colour.
  Index* child = AllocEntity();
  // The child does not go through NewEntity, so it is not on the fixture's list. It is freed with
  // the parent's line that takes it over below; listing it as well would free it twice.
  ASSERT_EQ(SetEntityMode(child, 1, 1), 0);
  ASSERT_EQ(SetEntityClass(child, 51), 0);
  ASSERT_EQ(AddSubrecords(child, kKindEntname, {"V1"}), 0);
  const int32_t childColor = 6;
  ASSERT_EQ(AddSubrecords(child, kKindColor, {&childColor}), 0);
  PLine piece = MakeLine(0, 0, 20, 0);
  // Colour 0 is taken from the entity that holds the piece, so the pick must report the child's 6
  // and not the parent's 2.
  piece.col = 0;
  ASSERT_EQ(AddSubrecords(child, kKindPline, {&piece}), 0);
  MeasureSizeRecord parentMeasure{};
  Index* parent = NewEntity();
  const int32_t parentColor = 2;
  ASSERT_EQ(AddSubrecords(parent, kKindColor, {&parentColor}), 0);
  ASSERT_EQ(AddSubrecords(parent, kKindMeasuresize, {&parentMeasure}), 0);
  const PLine far = MakeLine(1000, 1000, 1020, 1000);
  ASSERT_EQ(AddSubrecords(parent, kKindPline, {&far}), 0);
  static_cast<PLine*>(parent->lastSubrecord->data)->children = child;  // owned by the subrecord now

  Index* found = nullptr;
  EXPECT_EQ(FindNamedChildEntity(kKindPline, parent->lastSubrecord->data, "V1", &found), 0);
  EXPECT_EQ(found, child);
  EXPECT_NE(FindNamedChildEntity(kKindPline, parent->lastSubrecord->data, "V2", &found), 0);
  // A failed search clears the result, so the child found by the call before does not linger.
  EXPECT_EQ(found, nullptr);
  EXPECT_NE(FindNamedChildEntity(kKindPpoint, parent->lastSubrecord->data, "V1", &found), 0);

  const PickTestsSquare sq = PickTestsAt(10, 0, 1);
  EXPECT_NE(Pick(parent, sq, 0, nullptr, "V1").status, 0) << "switch off: the parent's own line";
  // The view name has an effect only with this switch on; before it the same call tested the
  // parent's far line and missed.
  SearchHiddenLine = 1;
  const PickCall got = Pick(parent, sq, 0, nullptr, "V1");
  ASSERT_EQ(got.status, 0);
  EXPECT_EQ(got.position, 3);  // the parent primitive's position
  EXPECT_EQ(got.color, 6);
  // The dimension sizes come from the parent's second subrecord although the child supplied the
  // geometry. The pointer still refers to the parent's record after the call, so it is valid only
  // while the parent lives.
  EXPECT_EQ(CurrentMeasureSize, static_cast<const MeasureSizeRecord*>(parent->firstSubrecord->next->data));
  // No child has this name, so the piece under V1 must not be used in its place.
  EXPECT_NE(Pick(parent, sq, 0, nullptr, "V2").status, 0);
}

}  // namespace
