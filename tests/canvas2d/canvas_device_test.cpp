// The device operations of PLCanvas on real images and on the recording
// context: dashed lines and polylines, the end pixel, arcs and tiny
// circles, marks, the pen's colour, fills with their tint and modes,
// regions collected and filled once, text fonts, picture files, the dirty
// rectangle's flushes and the paper background -- with the axes exchanged
// too.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "canvas2d/canvas.h"
#include "canvas2d/image_device.h"
#include "canvas2d/layer_reset.h"
#include "canvas2d/qimage_access.h"
#include "canvas2d/recording_device.h"
#include "document/ole_items.h"
#include "handover/pen_tables.h"
#include "platform/color_palette.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "tests/canvas2d/gui_application.h"
#include "tests/canvas2d/image_surface.h"
#include "tests/support/temp_folder.h"

// A namespace of its own: the batched build compiles the canvas tests in
// one unit.
namespace canvas_device_tests {

constexpr DeviceColor kRed = 0x0000FF;  // palette entry 1
constexpr DeviceColor kWhite = 0xFFFFFF;
constexpr int kDashed = 2;   // the pattern {3, 2} of the fixture
constexpr int kWidePen = 1;  // 2 pixels in the fixture's pen table

// A canvas that counts its flushes.
class TestCanvas : public PLCanvas {
 public:
  // The override only records the rectangle and does not call the base method, so a test can tell
  // how often and with what bounds a flush was asked for. Nothing is shown on a screen.
  void FlushRect(const DeviceRect& rect) override { flushes.push_back(rect); }
  std::vector<DeviceRect> flushes;
};

using Image = ImageSurface;

// Pixels of an axis-parallel or diagonal device line, its end left out.
PixelSet Segment(int x0, int y0, int x1, int y1) {
  // The end is exclusive, as in a device line: Segment(15, 20, 26, 20) yields x 15 to 25, and
  // equal ends yield an empty set. Both coordinates step by a sign of -1, 0 or 1 for the longer
  // distance, so a slanted line that is not at 45 degrees would run past its end on the shorter
  // axis.
  PixelSet out;
  const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  const int sx = (x1 > x0) - (x1 < x0);
  const int sy = (y1 > y0) - (y1 < y0);
  for (int i = 0; i < n; ++i) out.insert({x0 + i * sx, y0 + i * sy});
  return out;
}

PixelSet Union(std::initializer_list<PixelSet> sets) {
  // A set keeps a shared pixel once, so a plus made of two 11-pixel strokes has 21 pixels, not 22.
  PixelSet out;
  for (const PixelSet& s : sets) out.insert(s.begin(), s.end());
  return out;
}

bool SameRect(const DeviceRect& a, const DeviceRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class CanvasDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Some tests change render colours through static calls, which write state that is not held by
    // the fixture's own palette_. The reset therefore runs before and after each test; fresh
    // fixture members alone would not undo such a change.
    ResetCanvas2dLayer();
    patterns_.SetMode(kPenModePrint);
    LinePatternDef dash;
    dash.dashes[0] = 3;
    dash.dashes[1] = 2;
    patterns_.SetPattern(kDashed, dash);
    pens_.SetMode(kPenModePrint);
    pens_.SetPrintWidth(kWidePen, 2.0);
  }
  void TearDown() override { ResetCanvas2dLayer(); }

  // The canvas takes the context (its pen, the null brush, transparent
  // texts), with scale 1 and origin 0 (pixels are drawing units, y down)
  // and the fixture's tables.
  void Attach(PLCanvas& canvas, DeviceContext& dc) {
    // The canvas keeps plain pointers to the fixture's tables. They outlive it, because the
    // canvases are locals of the test bodies. The tables are set before AttachDC, which already
    // takes a pen. A failed ASSERT here leaves only this helper, and the calling test goes on.
    canvas.m_pColorPalette = &palette_;
    canvas.m_pLinePattern = &patterns_;
    canvas.m_pPenWidth = &pens_;
    ASSERT_TRUE(canvas.AttachDC(&dc));
  }
  void Detach(PLCanvas& canvas) {
    // The font is released while the context is still attached. DetachDC must hand back a context,
    // so this helper fits only a canvas that is attached at that moment. The test of detaching
    // with a font still selected calls DetachDC itself instead.
    canvas.ReleaseTextFont();
    EXPECT_NE(canvas.DetachDC(), nullptr);
  }
  // y up: drawing y 0 is pixel row `rows`.
  static void YUp(PLCanvas& canvas, int rows) {
    // A pixel row is (y - origin) * scale, so with rows = 64 the drawing y 10.5 gives (10.5 - 64)
    // * -1 = 53.5, which lies in row 53.
    canvas.m_dScaleY = -1;
    canvas.m_dOriginY = rows;
  }

  ColorPalette palette_;
  LinePattern patterns_;
  PenWidth pens_;
};

// ---- Lines.

TEST_F(CanvasDeviceTest, DashesOfThreeAndTwoOnATwelvePixelLine) {
  RecordingDeviceContext rec;
  TestCanvas canvas;
  Attach(canvas, rec);
  ASSERT_TRUE(canvas.SetStyle(1, 0, kDashed));
  // Attaching and setting the style write their own entries, such as the selected pen. Clearing
  // here leaves only the calls of the line itself in the log, which is compared as a whole.
  rec.ClearLog();
  // The pattern draws 0 to 3, skips to 5, draws to 8, skips to 10 and is cut at 12 by the end of
  // the line. LineTo leaves out its last pixel, so pixel 12 needs a SetPixel of its own.
  canvas.DrawDeviceLine(0, 0, 12, 0);
  const std::vector<std::string> expected = {"MoveTo 0 0",  "LineTo 3 0",  "MoveTo 5 0",          "LineTo 8 0",
                                             "MoveTo 10 0", "LineTo 12 0", "SetPixel 12 0 0000FF"};
  EXPECT_EQ(rec.Log(), expected);
  // Right and bottom of a device rectangle are exclusive: to cover pixel 12 in row 0 it must reach
  // 13 and 1.
  EXPECT_TRUE(SameRect(canvas.m_dirty, DeviceRect{0, 0, 13, 1}));
  EXPECT_EQ(canvas.m_nDirtyCount, 1);
  Detach(canvas);

  // On the image: the dashes 0-3, 5-8 and 10-12, each without its end
  // pixel but the last.
  Image image;
  Attach(canvas, image.dc);
  ASSERT_TRUE(canvas.SetStyle(1, 0, kDashed));
  canvas.DrawDeviceLine(0, 0, 12, 0);
  EXPECT_EQ(image.Not(kWhite), (PixelSet{{0, 0}, {1, 0}, {2, 0}, {5, 0}, {6, 0}, {7, 0}, {10, 0}, {11, 0}, {12, 0}}));
  for (const auto& p : image.Not(kWhite)) EXPECT_EQ(image.bitmap->Pixel(p.first, p.second), kRed);
  Detach(canvas);
}

TEST_F(CanvasDeviceTest, TheEndPixelBelongsToThinSolidLinesOnly) {
  struct Case {
    int pen;
    int endPixelFlag;
    bool endSet;
  };
  // The first case has both conditions for the end pixel, a thin pen and the flag. Each of the
  // others takes away just one of them, so a failure shows which condition is no longer looked at.
  const Case cases[] = {{0, 1, true}, {kWidePen, 1, false}, {0, 0, false}};
  for (const Case& c : cases) {
    RecordingDeviceContext rec;
    TestCanvas canvas;
    Attach(canvas, rec);
    canvas.m_bEndPixel = c.endPixelFlag;
    ASSERT_TRUE(canvas.SetStyle(1, c.pen, 1));
    rec.ClearLog();
    canvas.DrawDeviceLine(0, 0, 10, 0);
    EXPECT_EQ(rec.Count("SetPixel"), c.endSet ? 1 : 0) << c.pen << " " << c.endPixelFlag;
    Detach(canvas);
  }
  // A 1-pixel line on the image: (10, 0) set, (11, 0) not.
  Image image;
  TestCanvas canvas;
  Attach(canvas, image.dc);
  ASSERT_TRUE(canvas.SetStyle(1, 0, 1));
  canvas.DrawDeviceLine(0, 0, 10, 0);
  // Segment leaves out its own end, so 11 is passed to expect the pixels 0 to 10.
  EXPECT_EQ(image.Not(kWhite), Segment(0, 0, 11, 0));
  Detach(canvas);
}

TEST_F(CanvasDeviceTest, ALineWithinOnePixelDrawsNothingAndLeavesTheDirtyRectangle) {
  RecordingDeviceContext rec;
  TestCanvas canvas;
  Attach(canvas, rec);
  ASSERT_TRUE(canvas.SetStyle(1, 0, kDashed));
  rec.ClearLog();
  // Both ends are cut down to pixel (0, 0), even the 0.8. Such a line is not counted at all,
  // unlike an arc without sweep or a polygon in fill mode 0, which draw nothing but still raise
  // the count.
  canvas.DrawDeviceLine(0.2, 0.3, 0.5, 0.8);
  EXPECT_TRUE(rec.Log().empty());
  EXPECT_TRUE(canvas.m_dirty.IsEmpty());
  EXPECT_EQ(canvas.m_nDirtyCount, 0);
  Detach(canvas);
}

TEST_F(CanvasDeviceTest, PolylineDashesRunOnAcrossVertices) {
  RecordingDeviceContext rec;
  TestCanvas canvas;
  Attach(canvas, rec);
  ASSERT_TRUE(canvas.SetStyle(1, 0, kDashed));
  rec.ClearLog();
  // The repeated vertex (4, 0) has length 0 and must not disturb the pattern. The first side uses
  // the dash 0 to 3 and one pixel of the gap. The second side skips the gap's other pixel, draws
  // rows 1 to 4, skips to 6 and draws until the line ends at 8. If the pattern began anew at the
  // vertex, the second side would start with a dash at row 0.
  const Point3d points[] = {{0, 0, 0}, {4, 0, 0}, {4, 0, 0}, {4, 8, 0}};
  canvas.DrawDevicePolyline(points, 4);
  const std::vector<std::string> expected = {"MoveTo 0 0", "LineTo 3 0", "MoveTo 4 0", "MoveTo 4 1",
                                             "LineTo 4 4", "MoveTo 4 6", "LineTo 4 8", "SetPixel 4 8 0000FF"};
  EXPECT_EQ(rec.Log(), expected);
  EXPECT_TRUE(SameRect(canvas.m_dirty, DeviceRect{0, 0, 5, 9}));
  // Solid: vertices on one pixel are passed over, the end pixel set once.
  ASSERT_TRUE(canvas.SetStyle(1, 0, 1));
  rec.ClearLog();
  canvas.DrawDevicePolyline(points, 4);
  const std::vector<std::string> solid = {"MoveTo 0 0", "LineTo 4 0", "LineTo 4 8", "SetPixel 4 8 0000FF"};
  EXPECT_EQ(rec.Log(), solid);
  rec.ClearLog();
  // A single point makes no side, so not even the end pixel is set.
  canvas.DrawDevicePolyline(points, 1);
  EXPECT_TRUE(rec.Log().empty());
  Detach(canvas);
}

TEST_F(CanvasDeviceTest, WhileTheAxesFlagIsClearAHorizontalLineIsDrawnVertical) {
  Image image;
  TestCanvas canvas;
  Attach(canvas, image.dc);
  canvas.m_bAxes = 0;
  ASSERT_TRUE(canvas.SetStyle(1, 0, 1));
  canvas.DrawDeviceLine(0, 0, 10, 0);
  EXPECT_EQ(image.Not(kWhite), Segment(0, 0, 0, 11));
  // The dirty rectangle is exchanged along with the pixels: 1 wide and 11 high, where the upright
  // line would give 11 by 1.
  EXPECT_TRUE(SameRect(canvas.m_dirty, DeviceRect{0, 0, 1, 11}));
  Detach(canvas);
}

// Rotated output is the mirror image across the diagonal: every device
// operation, arcs and fills included, draws the transposed picture.
TEST_F(CanvasDeviceTest, WithTheAxesClearEveryOperationDrawsTheTransposedPicture) {
  const double pi = std::acos(-1.0);
  // Draws the same scene for either state of the flag. The image is square so that the comparison
  // below may read (y, x) for each (x, y). It is held by pointer and returned after Detach,
  // because the canvas uses the context inside it until then.
  auto draw = [&](int axes) {
    auto image = std::make_unique<Image>(96, 96);
    TestCanvas canvas;
    Attach(canvas, image->dc);
    canvas.m_bAxes = axes;
    EXPECT_TRUE(canvas.SetStyle(1, 0, kDashed));
    canvas.DrawDeviceLine(3, 5, 70, 31);
    const Point3d points[] = {{10, 80, 0}, {40, 60, 0}, {45, 90, 0}};
    canvas.DrawDevicePolyline(points, 3);
    canvas.DrawDeviceArc(60, 60, 20, pi / 6, 4.0);
    canvas.DrawDeviceCircle(30, 30, 12);
    EXPECT_TRUE(canvas.SetStyle(3, 0, 1));
    canvas.DrawDeviceArc(50, 50, 30, 5.5, 1.0);
    for (int kind = 1; kind <= 7; ++kind) canvas.DrawDeviceMark(kind, 12 * kind, 88);
    canvas.SetFillMode(kFillCopy);
    canvas.SetFillColor(5, 100);
    // The sides of each edge differ in parity, so no pixel centre lies on
    // an edge: which side takes such a pixel is a rule of rows, which a
    // transposition does not keep.
    const Point3d polygon[] = {{70, 5, 0}, {92, 18, 0}, {81, 40, 0}, {66, 22, 0}};
    canvas.FillDevicePolygon(polygon, 4);
    Detach(canvas);
    return image;
  };
  const auto upright = draw(1);
  const auto rotated = draw(0);
  int differ = 0;
  for (int y = 0; y < 96; ++y) {
    for (int x = 0; x < 96; ++x) differ += rotated->bitmap->Pixel(x, y) != upright->bitmap->Pixel(y, x);
  }
  EXPECT_EQ(differ, 0);
  // Two blank images would also be transposes of each other, so the picture must have a fair
  // number of drawn pixels for the comparison to mean anything.
  EXPECT_GT(upright->Not(kWhite).size(), 500u);
}

// ---- The pen.

TEST_F(CanvasDeviceTest, ThePenTakesThePaletteColourAndTheTableWidth) {
  RecordingDeviceContext rec;
  TestCanvas canvas;
  EXPECT_FALSE(canvas.UpdatePen());  // no context
  Attach(canvas, rec);
  rec.ClearLog();
  // The entry gets a colour that is easy to recognise, so the log, PaletteColor and the text
  // colour can each be shown to fall back to entry 0 for number 300. UpdatePen sets the text
  // colour too, not just the pen.
  ColorPalette::SetRenderColor(0, 0x123456);
  canvas.m_nColor = 300;  // beyond the palette: entry 0
  ASSERT_TRUE(canvas.UpdatePen());
  EXPECT_EQ(rec.Log().front(), "SelectPen 123456 0");
  EXPECT_EQ(canvas.PaletteColor(300), 0x123456u);
  EXPECT_EQ(rec.TextColor(), 0x123456u);
  rec.ClearLog();
  ASSERT_TRUE(canvas.UpdatePen());  // nothing changed: no new pen
  EXPECT_TRUE(rec.Log().empty());
  // Out-of-range numbers keep the old ones.
  ASSERT_TRUE(canvas.SetStyle(1, kWidePen, kDashed));
  // Colour, pen and pattern are each beyond their range here. SetStyle still answers true, and
  // each of the three values stays as the call before left it.
  ASSERT_TRUE(canvas.SetStyle(300, 30, 45));
  EXPECT_EQ(canvas.m_nColor, 1);
  EXPECT_EQ(canvas.m_nPenWidth, kWidePen);
  EXPECT_EQ(canvas.m_nLinePattern, kDashed);
  EXPECT_EQ(canvas.m_nPenPixels, 2);
  // Pens 17..29 have no width.
  ASSERT_TRUE(canvas.SetStyle(1, 20, 1));
  EXPECT_EQ(canvas.m_nPenPixels, 0);
  // In exclusive-or mode the colour is taken with the paper's.
  (void)rec.SetRasterOp(RasterOp::kXorPen);  // the previous one is copy
  ASSERT_TRUE(canvas.UpdatePen());
  EXPECT_EQ(canvas.m_nPenColor, kRed ^ kWhite);
  // Without a palette every colour is 0.
  canvas.m_pColorPalette = nullptr;
  EXPECT_EQ(canvas.PaletteColor(1), 0u);
  Detach(canvas);
  EXPECT_FALSE(canvas.UpdatePen());
}

// ---- Arcs and circles.

TEST_F(CanvasDeviceTest, ArcsRunCounterClockwiseAndThroughZero) {
  RecordingDeviceContext rec;
  TestCanvas canvas;
  Attach(canvas, rec);
  YUp(canvas, 64);
  ASSERT_TRUE(canvas.SetStyle(1, 0, 1));
  const double pi = std::acos(-1.0);
  rec.ClearLog();
  // Equal angles and a full turn both come out as no sweep: nothing is drawn, yet each call counts
  // as a primitive. A full circle therefore has to go through DrawDeviceCircle.
  canvas.DrawDeviceArc(32, 32, 20, 1.0, 1.0);
  canvas.DrawDeviceArc(32, 32, 20, 1.0, 1.0 + 2 * pi);
  EXPECT_TRUE(rec.Log().empty());
  EXPECT_EQ(canvas.m_nDirtyCount, 2);
  canvas.DrawDeviceArc(32, 32, 20, 7 * pi / 4, pi / 4);
  // The box of radius 20 around (32, 32) is 12 to 52, with 53 as the exclusive end. At 45 degrees
  // the offset is 20 * 0.7071 = 14.14. The start at 7 pi / 4 lies below the centre at (46.14,
  // 46.14), the end at pi / 4 above it at (46.14, 17.86), and both are cut down to whole pixels.
  const std::vector<std::string> expected = {"Arc 12 12 53 53 46 46 46 17"};
  EXPECT_EQ(rec.Log(), expected);
  Detach(canvas);

  Image image;
  Attach(canvas, image.dc);
  YUp(canvas, 64);
  ASSERT_TRUE(canvas.SetStyle(1, 0, 1));
  canvas.DrawDeviceArc(32, 32, 20, 7 * pi / 4, pi / 4);
  // Looks at the 3 x 3 pixels around a point, so the test does not depend on how exactly the arc
  // is rasterised. Only the quarter through angle 0 may be found; an arc run the other way round
  // would touch the other three points instead.
  auto near = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (image.bitmap->Pixel(x + dx, y + dy) == kRed) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(near(52, 32));   // angle 0
  EXPECT_FALSE(near(32, 12));  // pi / 2
  EXPECT_FALSE(near(12, 32));  // pi
  EXPECT_FALSE(near(32, 52));  // 3 pi / 2
  Detach(canvas);
}

TEST_F(CanvasDeviceTest, TinyCirclesArePixelsOrBoxesNeverEllipses) {
  struct Case {
    double cx, cy, r;
    std::vector<std::string> log;
  };
  // With 64 rows and y up, a centre y of 10 lies at row 54. Radius 0.5 gives a box from (9.5,
  // 53.5), cut down to pixel (9, 53), which is not the centre's pixel. Radius 1 gives the box 9 to
  // 11 by 53 to 55, drawn as four lines. Radius 5 spans 5 to 15 by 49 to 59, and the ellipse gets
  // the exclusive ends 16 and 60.
  const Case cases[] = {
      {10.5, 10.5, 0.3, {"SetPixel 10 53 0000FF"}},
      {10, 10, 0.5, {"SetPixel 9 53 0000FF"}},
      {10, 10, 1, {"MoveTo 9 53", "LineTo 11 53", "LineTo 11 55", "LineTo 9 55", "LineTo 9 53"}},
      {10,
       10,
       5,
       {"SetBkTransparent 1", "SelectBrush null", "Ellipse 5 49 16 60", "SelectBrush null", "SetBkTransparent 1"}},
  };
  for (const Case& c : cases) {
    for (bool circle : {true, false}) {
      RecordingDeviceContext rec;
      TestCanvas canvas;
      Attach(canvas, rec);
      YUp(canvas, 64);
      ASSERT_TRUE(canvas.SetStyle(1, 0, 1));
      rec.ClearLog();
      if (circle) {
        canvas.DrawDeviceCircle(c.cx, c.cy, c.r);
      } else if (c.r < 2) {
        // At these tiny radii the angles play no part: an arc from 0 to 1 must log the same calls
        // as the full circle. For radius 5 it would be a real partial arc, so that combination is
        // passed over.
        canvas.DrawDeviceArc(c.cx, c.cy, c.r, 0, 1);
      } else {
        continue;
      }
      EXPECT_EQ(rec.Log(), c.log) << c.r << (circle ? " circle" : " arc");
      EXPECT_EQ(canvas.m_nDirtyCount, 1);
      Detach(canvas);
    }
  }
}

TEST_F(CanvasDeviceTest, DashedCirclesWalkTheirPatternAroundTheCircle) {
  RecordingDeviceContext rec;
  TestCanvas canvas;
  Attach(canvas, rec);
  ASSERT_TRUE(canvas.SetStyle(1, 0, kDashed));
  rec.ClearLog();
  // Radius 20 pixels, dashes 3 and 2 pixels: 3/20 radians drawn, 2/20
  // skipped, so 2 pi holds 25.1 periods.
  canvas.DrawDeviceCircle(32, 32, 20);
  // 25 whole periods take 6.25 radians, and the remaining 0.033 radians start a 26th dash only
  // about 0.7 pixels long. The sum accepts a dash in whichever of the three forms it is drawn.
  const int dashes = rec.Count("Arc") + rec.Count("LineTo") + rec.Count("SetPixel");
  EXPECT_EQ(dashes, 26);
  EXPECT_EQ(rec.Count("Ellipse"), 0);
  Detach(canvas);
}

// ---- Marks.

TEST_F(CanvasDeviceTest, TheSevenMarkKinds) {
  struct Case {
    int kind;
    PixelSet pixels;  // empty: the circle, checked by its bounds
    DeviceRect bounds;
  };
  // The marks are centred on (20, 20), and most reach 5 pixels to each side, hence the bounds 15
  // to 26 with exclusive ends. Kind 2 runs 10 pixels right and up from the centre instead, and
  // kind 9 gives a plus with arms of one pixel. Kind 6 sets a single pixel and is counted, while
  // the dirty rectangle stays empty.
  const Case cases[] = {
      {1, Union({Segment(15, 20, 26, 20), Segment(20, 15, 20, 26)}), {15, 15, 26, 26}},
      {2, Union({Segment(20, 20, 31, 20), Segment(20, 20, 20, 9)}), {20, 10, 31, 21}},
      {3, Union({Segment(15, 15, 26, 26), Segment(25, 15, 14, 26)}), {15, 15, 26, 26}},
      {4, {}, {15, 15, 26, 26}},
      {5,
       Union({Segment(15, 15, 25, 15), Segment(25, 15, 25, 25), Segment(25, 25, 15, 25), Segment(15, 25, 15, 15)}),
       {15, 15, 26, 26}},
      {6, {{20, 20}}, {0, 0, 0, 0}},
      {9, Union({Segment(19, 20, 22, 20), Segment(20, 19, 20, 22)}), {19, 19, 22, 22}},
  };
  for (const Case& c : cases) {
    Image image(40, 40);
    TestCanvas canvas;
    Attach(canvas, image.dc);
    ASSERT_TRUE(canvas.SetStyle(1, 0, 1));
    canvas.DrawDeviceMark(c.kind, 20, 20);
    const PixelSet drawn = image.Not(kWhite);
    if (!c.pixels.empty()) {
      EXPECT_EQ(drawn, c.pixels) << "kind " << c.kind;
    } else {
      ASSERT_FALSE(drawn.empty());
      // The exact pixels of the circle are left open. It has to stay in its box, touch the left
      // and right edge in the middle row and leave its centre as paper.
      for (const auto& p : drawn) {
        EXPECT_TRUE(p.first >= 15 && p.first < 26 && p.second >= 15 && p.second < 26) << p.first << "," << p.second;
      }
      EXPECT_EQ(image.bitmap->Pixel(20, 20), kWhite);  // an outline, not filled
      EXPECT_EQ(image.bitmap->Pixel(15, 20), kRed);
      EXPECT_EQ(image.bitmap->Pixel(25, 20), kRed);
    }
    EXPECT_TRUE(SameRect(canvas.m_dirty, c.bounds)) << "kind " << c.kind;
    EXPECT_EQ(canvas.m_nDirtyCount, 1) << "kind " << c.kind;
    Detach(canvas);
  }
}

TEST_F(CanvasDeviceTest, DrawingUnitsPerMillimetreFollowTheDeviceAndTheScale) {
  // 254 pixels per inch are 254 / 25.4 = 10 pixels per millimetre. At 2 pixels per drawing unit
  // that makes 5 units. The call before Attach shows the answer 0 when there is no context to ask.
  RecordingDeviceContext rec(254, 96);
  TestCanvas canvas;
  EXPECT_EQ(canvas.DrawingUnitsPerMillimetre(), 0.0);
  Attach(canvas, rec);
  canvas.m_dScaleX = 2;
  EXPECT_DOUBLE_EQ(canvas.DrawingUnitsPerMillimetre(), 5.0);
  Detach(canvas);
}

// ---- Fills.

TEST_F(CanvasDeviceTest, FillColoursAreTintedTowardThePaper) {
  TestCanvas canvas;
  canvas.m_pColorPalette = &palette_;
  struct Case {
    int mode, tint;
    bool brush;
    DeviceColor fill, second;
  };
  // Each channel moves half of the way to 255: red is there already, and the zeros of green and
  // blue become 127.5, cut to 127.
  const DeviceColor half = MakeRenderColor(255, 127, 127);
  // Tint 100 keeps the pure colour and so does the negative tint, while tint 0 gives a null brush
  // and thus no fill. The composite mode needs two brushes: white first, then the tinted colour
  // combined with white by exclusive or.
  const Case cases[] = {
      {kFillCopy, 50, true, half, 0},  {kFillMask, 50, true, half, 0},
      {kFillCopy, 100, true, kRed, 0}, {kFillCopy, -5, true, kRed, 0},
      {kFillCopy, 0, false, 0, 0},     {kFillXorComposite, 50, true, kWhite, half ^ kWhite},
  };
  for (const Case& c : cases) {
    // The mode is set before the colour, because the same colour and tint lead to different
    // brushes in different modes. No context is attached: the brushes can be read as plain values.
    canvas.SetFillMode(c.mode);
    canvas.SetFillColor(1, c.tint);
    EXPECT_EQ(!canvas.m_fillBrush.null, c.brush) << c.mode << " " << c.tint;
    if (c.brush) {
      EXPECT_EQ(canvas.m_fillBrush.color, c.fill) << c.mode << " " << c.tint;
    }
    if (c.mode == kFillXorComposite) {
      ASSERT_FALSE(canvas.m_secondBrush.null);
      EXPECT_EQ(canvas.m_secondBrush.color, c.second);
    }
  }
  // The setters answer the value they replace. The last case left the composite mode, and a new
  // canvas starts with region mode 0.
  EXPECT_EQ(canvas.SetFillMode(kFillNone), kFillXorComposite);
  EXPECT_EQ(canvas.SetRegionCombineMode(2), 0);
  EXPECT_EQ(canvas.SetRegionCombineMode(0), 2);
}

TEST_F(CanvasDeviceTest, TheCompositeFillPaintsPaperOnceAndKeepsItsColour) {
  Image image(16, 16);
  image.dc.FillRect(DeviceRect{0, 4, 16, 6}, kRed);      // already the fill colour
  image.dc.FillRect(DeviceRect{0, 8, 16, 9}, 0x00FF00);  // another colour
  TestCanvas canvas;
  Attach(canvas, image.dc);
  canvas.SetFillMode(kFillXorComposite);
  canvas.SetFillColor(1, 100);
  const Point3d square[] = {{2, 2, 0}, {12, 2, 0}, {12, 12, 0}, {2, 12, 0}};
  canvas.FillDevicePolygon(square, 4);
  // This has to be a deep copy. The second fill writes into the same bitmap, and a reference that
  // shared its pixels would change with it and compare equal regardless.
  const QImage once = ImageOf(*image.bitmap).copy();
  EXPECT_EQ(image.bitmap->Pixel(3, 3), kRed);             // paper became the colour
  EXPECT_EQ(image.bitmap->Pixel(3, 4), kRed);             // the colour stayed
  EXPECT_EQ(image.bitmap->Pixel(1, 3), kWhite);           // outside
  EXPECT_EQ(image.dc.GetRasterOp(), RasterOp::kCopyPen);  // put back
  // A single exclusive-or pass would turn the colour back into paper the second time. The
  // composite fill must leave the image exactly as it was.
  canvas.FillDevicePolygon(square, 4);
  EXPECT_EQ(ImageOf(*image.bitmap), once);
  Detach(canvas);
}

TEST_F(CanvasDeviceTest, CollectedPolygonsFillTheirUnionOnce) {
  const Point3d a[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  const Point3d b[] = {{5, 5, 0}, {15, 5, 0}, {15, 15, 0}, {5, 15, 0}};
  struct Case {
    int combine;
    std::vector<std::string> fills;
  };
  // In mode 0 each polygon is filled by itself. The other modes give a single fill, whose logged
  // numbers are only the bounds of the combined region: 0 to 15 for the union, 5 to 10 for the
  // common part.
  const Case cases[] = {
      {0, {"FillRegion 0 0 10 10 0000FF copy", "FillRegion 5 5 15 15 0000FF copy"}},
      {static_cast<int>(RegionCombine::kOr), {"FillRegion 0 0 15 15 0000FF copy"}},
      {static_cast<int>(RegionCombine::kAnd), {"FillRegion 5 5 10 10 0000FF copy"}},
  };
  for (const Case& c : cases) {
    RecordingDeviceContext rec;
    TestCanvas canvas;
    Attach(canvas, rec);
    canvas.SetFillMode(kFillCopy);
    canvas.SetFillColor(1, 100);
    canvas.SetRegionCombineMode(c.combine);
    canvas.FillDevicePolygon(a, 4);
    canvas.FillDevicePolygon(b, 4);
    canvas.FlushFillRegion();
    canvas.FlushFillRegion();  // nothing left
    std::vector<std::string> fills;
    for (const std::string& line : rec.Log()) {
      if (line.rfind("FillRegion", 0) == 0) fills.push_back(line);
    }
    EXPECT_EQ(fills, c.fills) << c.combine;
    // The dirty count goes by polygons handed in, not by fills made, so it is 2 in each mode.
    EXPECT_EQ(canvas.m_nDirtyCount, 2);
    Detach(canvas);
  }
  // On the image the union is filled and nothing else.
  Image image(20, 20);
  TestCanvas canvas;
  Attach(canvas, image.dc);
  canvas.SetFillMode(kFillCopy);
  canvas.SetFillColor(1, 100);
  canvas.SetRegionCombineMode(static_cast<int>(RegionCombine::kOr));
  canvas.FillDevicePolygon(a, 4);
  canvas.FillDevicePolygon(b, 4);
  EXPECT_TRUE(image.Not(kWhite).empty());  // not yet
  canvas.FlushFillRegion();
  PixelSet expected;
  for (int y = 0; y < 15; ++y) {
    for (int x = 0; x < 15; ++x) {
      // The union is two overlapping squares, not their bounding box: pixels such as (12, 2) and
      // (2, 12) must stay paper. The log above cannot show this, as it holds only bounds.
      if ((x < 10 && y < 10) || (x >= 5 && y >= 5)) expected.insert({x, y});
    }
  }
  EXPECT_EQ(image.Not(kWhite), expected);
  Detach(canvas);
}

TEST_F(CanvasDeviceTest, AThreeHundredPointPolygonFillsLikeItsThreeCorners) {
  // Walks the sides of the triangle in 300 steps, each corner once, and leaves the closing side to
  // the polygon fill. The additional points lie on the straight sides, so they must not change a
  // single pixel.
  std::vector<Point3d> many;
  for (int i = 0; i < 100; ++i) many.push_back({static_cast<double>(i), 0, 0});
  for (int i = 0; i < 100; ++i) many.push_back({100.0 - i, static_cast<double>(i), 0});
  for (int i = 0; i < 100; ++i) many.push_back({0, 100.0 - i, 0});
  const Point3d three[] = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}};
  auto fill = [&](const Point3d* points, int n) {
    Image image(128, 128);
    TestCanvas canvas;
    Attach(canvas, image.dc);
    canvas.SetFillMode(kFillCopy);
    canvas.SetFillColor(1, 100);
    canvas.FillDevicePolygon(points, n);
    Detach(canvas);
    return image.Not(kWhite);
  };
  const PixelSet corners = fill(three, 3);
  // Row 0 holds x 0 to 98, since the centre of pixel 99 lies exactly on the slanted side and is
  // left out. The rows sum to 99 * 100 / 2 = 4950.
  EXPECT_EQ(corners.size(), 4950u);  // centres inside: rows of 99, 98, ... 0 pixels
  EXPECT_EQ(fill(many.data(), static_cast<int>(many.size())), corners);
}

TEST_F(CanvasDeviceTest, FillsWithTheAxesClearExchangeEveryPoint) {
  RecordingDeviceContext rec;
  TestCanvas canvas;
  Attach(canvas, rec);
  rec.ClearLog();
  canvas.m_bAxes = 0;
  canvas.SetFillMode(kFillCopy);
  canvas.SetFillColor(1, 100);
  const Point3d triangle[] = {{0, 0, 0}, {10, 0, 0}, {0, 4, 0}};
  canvas.FillDevicePolygon(triangle, 3);
  // The corners (10, 0) and (0, 4) arrive as (0, 10) and (4, 0). The dirty rectangle reaches one
  // past the largest coordinates, so it ends at 5 and 11.
  EXPECT_EQ(rec.Log().front(), "CreatePolygonRegion 0 0 0 10 4 0");
  EXPECT_TRUE(SameRect(canvas.m_dirty, DeviceRect{0, 0, 5, 11}));
  // Fill mode 0 draws nothing, but counts.
  canvas.SetFillMode(kFillNone);
  rec.ClearLog();
  canvas.FillDevicePolygon(triangle, 3);
  EXPECT_TRUE(rec.Log().empty());
  EXPECT_EQ(canvas.m_nDirtyCount, 2);
  Detach(canvas);
}

// ---- Text.

TEST_F(CanvasDeviceTest, DetachingGivesTheContextItsOwnFontBack) {
  RecordingDeviceContext rec;
  TestCanvas canvas;
  Attach(canvas, rec);
  ASSERT_EQ(canvas.SelectTextFont(10, 20, 0, 0, 0, 0, "Sans", 0, 0, 0, 40, -20), kTextFontSelected);
  ASSERT_NE(rec.Font(), nullptr);
  // DetachDC is called directly, with the font still selected, because the fixture's Detach would
  // release the font first and hide what is tested here.
  EXPECT_EQ(canvas.DetachDC(), &rec);
  // The canvas's font is gone; the context holds what it held before.
  EXPECT_EQ(canvas.m_pFont, nullptr);
  EXPECT_EQ(rec.Font(), nullptr);
  EXPECT_EQ(rec.Align(), TextAlign::kTop);
}

TEST_F(CanvasDeviceTest, SelectTextFontAnswersWhyItMadeNoFont) {
  RecordingDeviceContext rec;
  rec.SetMissingFace("Gone");
  TestCanvas canvas;
  Attach(canvas, rec);
  struct Case {
    double width, height;
    const char* face;
    int status;
  };
  // One dimension at a time is out of range, then the face is empty, null or refused by the
  // context. The successful case has to stay last, because the checks after the loop read the
  // font, the alignment and the text rectangle it leaves behind.
  const Case cases[] = {
      {10, 2, "Sans", kTextFontTooSmall},    {1, 20, "Sans", kTextFontTooSmall},  {10, 1921, "Sans", kTextFontTooLarge},
      {1921, 20, "Sans", kTextFontTooLarge}, {10, 20, "", kTextFontNoFace},       {10, 20, nullptr, kTextFontNoFace},
      {10, 20, "Gone", kTextFontNotMade},    {10, 20, "Sans", kTextFontSelected},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(canvas.SelectTextFont(c.width, c.height, 30, 0, 1, 0, c.face, 0, 0, 0, 40, -20), c.status)
        << c.width << " x " << c.height;
  }
  // The last one: 20 high, 11 wide, 30 degrees, bold, bottom-aligned, and
  // the text rectangle normalised.
  EXPECT_EQ(rec.Count("CreateFont 20 11 300 0 700 0 Sans"), 1);
  EXPECT_EQ(rec.Align(), TextAlign::kBottom);
  EXPECT_TRUE(SameRect(canvas.m_textRect, DeviceRect{0, -20, 40, 0}));
  canvas.ReleaseTextFont();
  EXPECT_EQ(rec.Align(), TextAlign::kTop);
  EXPECT_EQ(rec.Font(), nullptr);
  // With the axes clear the angles turn by 270 degrees (unless unturned).
  canvas.m_bAxes = 0;
  // Angles reach the font in tenths of a degree. 100 + 270 = 370 degrees wraps to 10, logged as
  // 100, and the second angle 0 becomes 2700. The next call passes 1 after the face name and keeps
  // the angles as given, 1000 and 0.
  EXPECT_EQ(canvas.SelectTextFont(10, 20, 100, 0, 0, 0, "Sans", 0, 0, 0, 1, 1), kTextFontSelected);
  EXPECT_EQ(rec.Count("CreateFont 20 11 100 2700 400 0 Sans"), 1);
  EXPECT_EQ(canvas.SelectTextFont(10, 20, 100, 0, 0, 0, "Sans", 1, 0, 0, 1, 1), kTextFontSelected);
  EXPECT_EQ(rec.Count("CreateFont 20 11 1000 0 400 0 Sans"), 1);
  Detach(canvas);
}

TEST_F(CanvasDeviceTest, DeviceTextIsClippedToTheTextRectangle) {
  // Qt needs a GUI application object before fonts can be used, so this comes ahead of the font
  // selection.
  EnsureGuiApplication();
  Image image(200, 100);
  TestCanvas canvas;
  Attach(canvas, image.dc);
  ASSERT_TRUE(canvas.SetStyle(1, 0, 1));
  ASSERT_EQ(canvas.SelectTextFont(12, 30, 0, 0, 0, 0, "DejaVu Sans", 0, 10, 20, 60, 80), kTextFontSelected);
  // Eight wide letters need far more room than the 50 pixels between x 10 and 60, so the clipping
  // really has something to cut off. The colour check in the loop also rules out blended edge
  // pixels.
  canvas.DrawDeviceText(10, 80, "WWWWWWWW");
  const PixelSet drawn = image.Not(kWhite);
  ASSERT_FALSE(drawn.empty());
  for (const auto& p : drawn) {
    EXPECT_TRUE(p.first >= 10 && p.first < 60 && p.second >= 20 && p.second < 80) << p.first << "," << p.second;
    EXPECT_EQ(image.bitmap->Pixel(p.first, p.second), kRed);
  }
  EXPECT_TRUE(SameRect(canvas.m_dirty, DeviceRect{10, 20, 60, 80}));
  int descent = -1;
  EXPECT_FALSE(canvas.GetGlyphOutline("A", &descent).empty());
  EXPECT_GT(descent, 0);
  // The descent still holds the positive value of the call before, so this shows that an empty
  // text writes 0 and does not leave the variable untouched.
  EXPECT_TRUE(canvas.GetGlyphOutline("", &descent).empty());
  EXPECT_EQ(descent, 0);
  Detach(canvas);
}

// ---- Pictures.

TEST_F(CanvasDeviceTest, PictureFilesFillTheirRectangleOrAreReported) {
  // The recorder must exist before the first picture is drawn, so that it can show both the
  // silence of the successful call and the one report of the failing call.
  RecordingMessages messages;
  TempFolder folder;
  QImage picture(1, 1, QImage::Format_RGB32);
  picture.fill(qRgb(0, 0, 255));
  const std::string path = folder.File("blue.png");
  ASSERT_TRUE(picture.save(QString::fromStdString(path)));
  Image image(10, 10);
  TestCanvas canvas;
  Attach(canvas, image.dc);
  // The corners' rectangle, its left and top moved in by one pixel.
  canvas.DrawDeviceBitmapFile(path.c_str(), 6, 2, 2, 6);
  PixelSet expected;
  for (int y = 3; y < 6; ++y) {
    for (int x = 3; x < 6; ++x) expected.insert({x, y});
  }
  EXPECT_EQ(image.Not(kWhite), expected);
  EXPECT_TRUE(messages.Events().empty());
  canvas.DrawDeviceBitmapFile("nothere.bmp", 0, 0, 4, 4);
  ASSERT_EQ(messages.FailTextsUtf8().size(), 1u);
  EXPECT_EQ(messages.FailTextsUtf8()[0], "ビットマップ(nothere.bmp)の表示ができません。");
  EXPECT_EQ(messages.Events()[0].value, 20);
  EXPECT_EQ(canvas.m_nDirtyCount, 2);
  // The picture covers 3 to 6, and the missing file still marks its own rectangle, 0 to 4 with
  // left and top moved in to 1. United they give 1 to 6, and both calls are counted.
  EXPECT_TRUE(SameRect(canvas.m_dirty, DeviceRect{1, 1, 6, 6}));
  Detach(canvas);
}

TEST_F(CanvasDeviceTest, EmbeddedItemsFillTheirRectangleAndSwapTheDrawingObjects) {
  for (int axes : {1, 0}) {
    RecordingDeviceContext rec;
    TestCanvas canvas;
    Attach(canvas, rec);
    canvas.m_bAxes = axes;
    rec.ClearLog();
    FOleClientItem item;
    // The corners give 2 to 12 by 4 to 10, and moving left and top in by one makes 3 5 12 10. The
    // area is filled by an empty opaque text in the given background colour, which is then set
    // back to white. After that the context's plain drawing objects are put in, and finally the
    // canvas's own ones again. With the axes clear the fill gets an empty rectangle, though the
    // dirty rectangle is still the exchanged one.
    canvas.DrawDeviceOleItem(&item, 2, 10, 12, 4, 1, 0x00FF00);
    const std::string fill = axes != 0 ? "TextOut 3 5 1 0 3 5 12 10" : "TextOut 0 0 1 0 0 0 0 0";
    const std::vector<std::string> expected = {"SetBkColor 00FF00",   fill,
                                               "SetBkColor FFFFFF",   "SetBkTransparent 0",
                                               "SetTextColor 000000", "SelectPen 000000 0",
                                               "SelectBrush null",    "SetBkTransparent 1",
                                               "SetTextColor 000000", "SelectPen 000000 0",
                                               "SelectBrush null"};
    EXPECT_EQ(rec.Log(), expected) << axes;
    EXPECT_TRUE(rec.BkTransparent());  // the canvas's own state again
    EXPECT_TRUE(SameRect(canvas.m_dirty, axes != 0 ? DeviceRect{3, 5, 12, 10} : DeviceRect{5, 3, 10, 12})) << axes;
    rec.ClearLog();
    // With the flag before the colour at 0, the background is not filled at all.
    canvas.DrawDeviceOleItem(&item, 2, 10, 12, 4, 0, 0);
    EXPECT_EQ(rec.Count("TextOut"), 0);
    Detach(canvas);
  }
}

// ---- The dirty rectangle and the background.

TEST_F(CanvasDeviceTest, TheTwentyThousandthPrimitiveFlushes) {
  Image image(32, 32);
  TestCanvas canvas;
  Attach(canvas, image.dc);
  ASSERT_TRUE(canvas.SetStyle(1, 0, 1));
  // The lines start at x 0 to 19 and end at 5 to 24, in rows 1 to 3. Together with the last line
  // from (0, 0) they unite to 0 0 25 4. Each line spans several pixels, as one within a single
  // pixel would not be counted.
  for (int i = 0; i < 19999; ++i) {
    canvas.DrawDeviceLine(i % 20, 1, i % 20 + 5, 3);
    canvas.FlushDirtyIfFull();
  }
  EXPECT_TRUE(canvas.flushes.empty());
  EXPECT_EQ(canvas.m_nDirtyCount, 19999);
  canvas.DrawDeviceLine(0, 0, 1, 1);
  canvas.FlushDirtyIfFull();
  ASSERT_EQ(canvas.flushes.size(), 1u);
  EXPECT_TRUE(SameRect(canvas.flushes[0], DeviceRect{0, 0, 25, 4}));
  EXPECT_EQ(canvas.m_nDirtyCount, 0);
  EXPECT_TRUE(canvas.m_dirty.IsEmpty());
  Detach(canvas);
}

TEST_F(CanvasDeviceTest, WithoutAccumulationNothingIsCounted) {
  TestCanvas canvas;
  canvas.m_bAccumulateDirty = 0;
  // The count is put above the limit of 20000 on purpose: with accumulation on, the flush call
  // below would act. With it off, adding, flushing and resetting must each leave the count and the
  // rectangle alone.
  canvas.m_nDirtyCount = 30000;
  canvas.m_dirty = DeviceRect{1, 2, 3, 4};
  const DeviceRect r{0, 0, 50, 50};
  canvas.AddDirtyRect(&r, 1);
  canvas.FlushDirtyIfFull();
  canvas.ResetDirtyRect();
  EXPECT_TRUE(canvas.flushes.empty());
  EXPECT_EQ(canvas.m_nDirtyCount, 30000);
  EXPECT_TRUE(SameRect(canvas.m_dirty, DeviceRect{1, 2, 3, 4}));
  // With it, rectangles unite and an empty one only counts.
  canvas.m_bAccumulateDirty = 1;
  // The reset must clear the old count of 30000 as well. The calls then add 1 + 2 + 1 + 1 = 5, the
  // null rectangle included. The empty one has top 3, which would show in the result if it were
  // united.
  canvas.ResetDirtyRect();
  const DeviceRect a{5, 5, 8, 8};
  const DeviceRect b{2, 6, 4, 12};
  const DeviceRect none{3, 3, 3, 9};
  canvas.AddDirtyRect(&a, 1);
  canvas.AddDirtyRect(&b, 2);
  canvas.AddDirtyRect(&none, 1);
  canvas.AddDirtyRect(nullptr, 1);
  EXPECT_TRUE(SameRect(canvas.m_dirty, DeviceRect{2, 5, 8, 12}));
  EXPECT_EQ(canvas.m_nDirtyCount, 5);
}

TEST_F(CanvasDeviceTest, ThePaperIsPaintedInsideTheWindowAndTheRestOutside) {
  // A 420 x 297 paper seen from x = -10 to 500 and y = -10 to 300.
  Image image(511, 311);
  TestCanvas canvas;
  Attach(canvas, image.dc);
  canvas.m_dPaperWidth = 420;
  canvas.m_dPaperHeight = 297;
  canvas.m_nPixelRight = 510;
  canvas.m_nPixelBottom = 310;
  canvas.m_dOriginX = -10;
  YUp(canvas, 300);
  // The two colours differ from each other and from white. That lets the checks below tell the two
  // parts apart and find every painted pixel on a white image.
  ColorPalette::SetRenderColor(kColorOutsidePaper, 0x808080);
  ColorPalette::SetRenderColor(kColorPaper, 0xF0F0F0);
  canvas.FillBackground();
  auto expected = [&](int px, int py) {
    const double x = px - 10.0;
    const double y = 300.0 - py;
    return x >= 0 && x <= 420 && y >= 0 && y <= 297 ? 0xF0F0F0u : 0x808080u;
  };
  int wrong = 0;
  for (int py = 0; py <= 310; ++py) {
    for (int px = 0; px <= 510; ++px) wrong += image.bitmap->Pixel(px, py) != expected(px, py);
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(image.bitmap->Pixel(9, 100), 0x808080u);
  EXPECT_EQ(image.bitmap->Pixel(10, 100), 0xF0F0F0u);
  EXPECT_EQ(image.bitmap->Pixel(430, 100), 0xF0F0F0u);
  EXPECT_EQ(image.bitmap->Pixel(431, 100), 0x808080u);

  // A drawing rectangle: the outside part in 298, the paper part in 299.
  image.dc.FillRect(DeviceRect{0, 0, 511, 311}, kWhite);
  // x -5 to 20 becomes columns 5 to 30, and y 100 to 50 becomes rows 200 to 250, both ends
  // included. The paper's edge at column 10 divides the rectangle into 5 and 21 columns.
  canvas.FillBackgroundRect(-5, 100, 20, 50);
  PixelSet outside, paper;
  for (const auto& p : image.Not(kWhite)) {
    (image.bitmap->Pixel(p.first, p.second) == 0x808080u ? outside : paper).insert(p);
  }
  EXPECT_EQ(outside.size(), 5u * 51u);  // columns 5..9, rows 200..250
  EXPECT_EQ(paper.size(), 21u * 51u);   // columns 10..30
  // The set is ordered by column, then row, so its first element is the upper left pixel and its
  // last the lower right one.
  EXPECT_EQ(*outside.begin(), std::make_pair(5, 200));
  EXPECT_EQ(*paper.rbegin(), std::make_pair(30, 250));

  // Rotated output, or no background: nothing changes.
  image.dc.FillRect(DeviceRect{0, 0, 511, 311}, kWhite);
  // The two conditions are tried separately: first the axes flag clear with the background still
  // on, then the axes restored with the background off. The image was made white before, so any
  // painting would show.
  canvas.m_bAxes = 0;
  canvas.FillBackground();
  canvas.FillBackgroundRect(-5, 100, 20, 50);
  canvas.m_bAxes = 1;
  canvas.m_bDrawBackground = 0;
  canvas.FillBackground();
  EXPECT_TRUE(image.Not(kWhite).empty());
  EXPECT_EQ(image.dc.GetBkColor(), kWhite);  // the background colour is put back
  Detach(canvas);
}

}  // namespace canvas_device_tests
