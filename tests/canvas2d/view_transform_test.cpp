// The drawing-to-pixel step, the fits with their aspect rules and
// alignment modes, and the window canvas's placement, zoom slots, zooms
// and pans: arithmetic that needs no pixels. Expected values are worked
// out by hand from the rules (scales, anchors, scroll origins).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>

#include "canvas2d/layer_reset.h"
#include "canvas2d/win_canvas.h"

namespace {

TEST(PixelConversionTest, RoundsAwayFromZeroByATenthThenTruncates) {
  const struct {
    double value;
    int32_t pixel;
  } cases[] = {{0.5, 0},    {0.95, 1},   {-0.95, -1}, {0.0, 0},   {2.95, 3},          {2.85, 2},
               {-2.95, -3}, {-2.85, -2}, {0.89, 0},   {-0.89, 0}, {1e300, INT32_MAX}, {-1e300, INT32_MIN}};
  for (const auto& c : cases) EXPECT_EQ(PixelFromValue(c.value), c.pixel) << c.value;
}

TEST(PixelConversionTest, ModelToPixelUsesOriginAndScaleOfEachAxis) {
  WinCanvas canvas;
  canvas.m_dOriginX = 10;
  canvas.m_dOriginY = 100;
  canvas.m_dScaleX = 2;
  canvas.m_dScaleY = -0.5;
  EXPECT_EQ(ModelToPixelX(canvas, 11.475), 3);  // 2.95
  EXPECT_EQ(ModelToPixelX(canvas, 11.425), 2);  // 2.85
  EXPECT_EQ(ModelToPixelY(canvas, 90), 5);      // 5
  EXPECT_EQ(ModelToPixelY(canvas, 101.9), -1);  // -0.95
}

// A window canvas with a pixel window of bitmapWidth x bitmapHeight and a
// client of clientWidth x clientHeight (no bitmap needed for arithmetic).
void Shape(WinCanvas& canvas, int bitmapWidth, int bitmapHeight, int clientWidth, int clientHeight) {
  canvas.m_nPixelLeft = 0;
  canvas.m_nPixelTop = 0;
  canvas.m_nPixelRight = bitmapWidth - 1;
  canvas.m_nPixelBottom = bitmapHeight - 1;
  canvas.m_nClientWidth = clientWidth;
  canvas.m_nClientHeight = clientHeight;
}

class FitTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetCanvas2dLayer(); }
  WinCanvas canvas;
};

TEST_F(FitTest, PaperFillsTheWindowWithTheSmallerScaleAndIsCentred) {
  Shape(canvas, 1600, 1000, 800, 500);
  canvas.m_dPaperWidth = 841;
  canvas.m_dPaperHeight = 594;
  ASSERT_TRUE(canvas.FitPaperToWindow());
  EXPECT_NEAR(canvas.m_dScaleX, 499.0 / 594.0, 1e-12);
  EXPECT_NEAR(canvas.m_dScaleX, 0.840067, 5e-7);
  EXPECT_NEAR(canvas.m_dScaleY, -0.840067, 5e-7);
  // The visible window is centred in the bitmap, the paper in it.
  EXPECT_EQ(canvas.m_nScrollX, 400);
  EXPECT_EQ(canvas.m_nScrollY, 250);
  const int left = ModelToPixelX(canvas, 0) - canvas.m_nScrollX;
  const int right = canvas.m_nScrollX + 799 - ModelToPixelX(canvas, 841);
  const int top = ModelToPixelY(canvas, 594) - canvas.m_nScrollY;
  const int bottom = canvas.m_nScrollY + 499 - ModelToPixelY(canvas, 0);
  // The centre pixel is the integer half of the window (799 of 400..1199),
  // half a pixel left of the true centre.
  EXPECT_LE(std::abs(left - right), 2) << left << " " << right;
  EXPECT_GT(left, 40);  // the height decides: room left and right
  EXPECT_LE(std::abs(top), 1);
  EXPECT_LE(std::abs(bottom), 1);
}

TEST_F(FitTest, DegenerateRectanglesChangeNothing) {
  canvas.m_dScaleX = 3;
  canvas.m_dScaleY = -3;
  canvas.m_dOriginX = 7;
  canvas.m_dOriginY = 8;
  const struct {
    double x1, y1, x2, y2;
    int pL, pB, pR, pT;
  } cases[] = {
      {0, 5, 10, 5, 0, 99, 99, 0},    // y1 = y2
      {4, 0, 4, 10, 0, 99, 99, 0},    // x1 = x2
      {0, 0, 10, 10, 50, 99, 50, 0},  // no pixel width
      {0, 0, 10, 10, 0, 40, 99, 40},  // no pixel height
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(canvas.FitRect(c.x1, c.y1, c.x2, c.y2, c.pL, c.pB, c.pR, c.pT, 4, 0));
    EXPECT_EQ(canvas.m_dScaleX, 3);
    EXPECT_EQ(canvas.m_dScaleY, -3);
    EXPECT_EQ(canvas.m_dOriginX, 7);
    EXPECT_EQ(canvas.m_dOriginY, 8);
  }
  // A paper of no size does not fit either.
  Shape(canvas, 100, 100, 50, 50);
  canvas.m_dPaperWidth = 0;
  canvas.m_dPaperHeight = 297;
  EXPECT_FALSE(canvas.FitPaperToWindow());
  EXPECT_EQ(canvas.m_dScaleX, 3);
}

TEST_F(FitTest, AlignmentModesPutTheirAnchorOnTheirPixel) {
  // Drawing (10, 20)-(110, 70) onto pixels left 0, bottom 99, right 199,
  // top 0, scales kept (aspect 0).
  const struct {
    int mode;
    double ax, ay;  // the drawing point anchored
    int px, py;     // on this pixel
  } cases[] = {
      {0, 60, 45, 99, 49}, {1, 10, 45, 0, 49}, {2, 110, 45, 199, 49}, {3, 60, 20, 99, 99},  {4, 60, 70, 99, 0},
      {5, 10, 20, 0, 99},  {6, 10, 70, 0, 0},  {7, 110, 20, 199, 99}, {8, 110, 70, 199, 0}, {9, 0, 0, 0, 0},
      {10, 0, 0, 0, 0},    {11, 0, 0, 0, 0},   {-1, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(canvas.FitRect(10, 20, 110, 70, 0, 99, 199, 0, 0, c.mode)) << c.mode;
    EXPECT_DOUBLE_EQ(canvas.m_dScaleX, 1.99);
    EXPECT_DOUBLE_EQ(canvas.m_dScaleY, -1.98);
    // The inverse mapping of the pixel is exact.
    EXPECT_NEAR(c.px / canvas.m_dScaleX + canvas.m_dOriginX, c.ax, 1e-9) << c.mode;
    EXPECT_NEAR(c.py / canvas.m_dScaleY + canvas.m_dOriginY, c.ay, 1e-9) << c.mode;
  }
  // Corners given the other way round anchor the same.
  ASSERT_TRUE(canvas.FitRect(110, 70, 10, 20, 0, 99, 199, 0, 0, 5));
  EXPECT_NEAR(0 / canvas.m_dScaleX + canvas.m_dOriginX, 10, 1e-9);
  EXPECT_NEAR(99 / canvas.m_dScaleY + canvas.m_dOriginY, 20, 1e-9);
}

TEST_F(FitTest, AspectRulesReplaceAScaleByTheOtherMagnitudeKeepingItsSign) {
  // Raw scales: wide 1.99 / -3.96, tall 1.99 / -0.99; upward pixels
  // (pB < pT) keep a positive y scale.
  const struct {
    double x2, y2;
    int pB, pT;
    int aspect;
    double sx, sy;
  } cases[] = {
      {100, 25, 99, 0, 0, 1.99, -3.96},  {100, 25, 99, 0, 1, 1.99, -1.99},  {100, 25, 99, 0, 2, 3.96, -3.96},
      {100, 25, 99, 0, 3, 3.96, -3.96},  {100, 25, 99, 0, 4, 1.99, -1.99},  {100, 100, 99, 0, 0, 1.99, -0.99},
      {100, 100, 99, 0, 1, 1.99, -1.99}, {100, 100, 99, 0, 2, 0.99, -0.99}, {100, 100, 99, 0, 3, 1.99, -1.99},
      {100, 100, 99, 0, 4, 0.99, -0.99}, {100, 100, 99, 0, 7, 0.99, -0.99}, {100, 100, 0, 99, 1, 1.99, 1.99},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(canvas.FitRect(0, 0, c.x2, c.y2, 0, c.pB, 199, c.pT, c.aspect, 0));
    EXPECT_NEAR(canvas.m_dScaleX, c.sx, 1e-12) << c.aspect << " " << c.y2;
    EXPECT_NEAR(canvas.m_dScaleY, c.sy, 1e-12) << c.aspect << " " << c.y2;
  }
}

TEST_F(FitTest, FitAllPutsThePaperOnTheBitmapLeftAndCentredVertically) {
  Shape(canvas, 1000, 1000, 300, 200);
  canvas.m_dPaperWidth = 420;
  canvas.m_dPaperHeight = 297;
  ASSERT_TRUE(canvas.FitAll());
  EXPECT_NEAR(canvas.m_dScaleX, 999.0 / 420.0, 1e-12);
  EXPECT_EQ(ModelToPixelX(canvas, 0), 0);
  EXPECT_LE(std::abs(ModelToPixelY(canvas, 297.0 / 2) - 499), 1);
  EXPECT_EQ(canvas.m_nScrollX, 499 - 149);
  EXPECT_EQ(canvas.m_nScrollY, 499 - 99);
}

class WindowPlacementTest : public FitTest {};

TEST_F(WindowPlacementTest, PlaceViewSetsTheScrollOriginOfEachMode) {
  // Bitmap 0..999 x 0..599, client 301 x 201.
  const struct {
    int mode;
    int sx, sy;
  } cases[] = {
      {0, 499 - 150, 299 - 100},
      {1, 0, 199},
      {2, 699, 199},
      {3, 349, 399},
      {4, 349, 0},
      {5, 0, 399},
      {6, 0, 0},
      {7, 699, 399},
      {8, 699, 0},
      {9, 17, 23},
      {10, 17, 23},
      {12, 17, 23},
  };
  for (const auto& c : cases) {
    Shape(canvas, 1000, 600, 301, 201);
    canvas.m_nScrollX = 17;
    canvas.m_nScrollY = 23;
    canvas.PlaceView(c.mode);
    EXPECT_EQ(canvas.m_nScrollX, c.sx) << c.mode;
    EXPECT_EQ(canvas.m_nScrollY, c.sy) << c.mode;
  }
}

TEST_F(WindowPlacementTest, ClampMovesTheVisibleWindowBackIntoTheBitmap) {
  const struct {
    int bitmapWidth, clientWidth, sx;
    int clamped;
    bool changed;
  } cases[] = {
      {100, 50, 10, 10, false},  // inside
      {100, 50, -5, 0, true},    // left of the bitmap
      {100, 50, 60, 50, true},   // past its right edge
      {100, 150, -10, 0, true},  // wider client, left of it: its left edge
      {100, 150, 0, -50, true},  // wider client otherwise: right edges meet
      {100, 150, 30, -50, true}, {100, 150, -50, 0, true},
  };
  for (const auto& c : cases) {
    Shape(canvas, c.bitmapWidth, 100, c.clientWidth, 100);
    canvas.m_nScrollX = c.sx;
    canvas.m_nScrollY = 0;
    EXPECT_EQ(canvas.ClampScrollOrigin(), c.changed) << c.clientWidth << " " << c.sx;
    EXPECT_EQ(canvas.m_nScrollX, c.clamped) << c.clientWidth << " " << c.sx;
    EXPECT_EQ(canvas.m_nScrollY, 0);
  }
  // The same rule vertically.
  Shape(canvas, 100, 100, 50, 50);
  canvas.m_nScrollY = 70;
  EXPECT_TRUE(canvas.ClampScrollOrigin());
  EXPECT_EQ(canvas.m_nScrollY, 50);
}

TEST_F(WindowPlacementTest, ResizeKeepsTheAnchoredEdgeThenClamps) {
  // Client 200 x 100 at (300, 200) in a 1000 x 600 bitmap, to 100 x 60.
  const struct {
    int mode;
    int sx, sy;
  } cases[] = {
      {0, 350, 220},  // centre: + (w - 1) / 2 - (w' - 1) / 2
      {2, 400, 220},  // right: + w - w'
      {3, 350, 240},  // bottom: + h - h'
      {6, 300, 200},  // left, top: kept
      {8, 400, 200}, {9, 300, 200},
  };
  for (const auto& c : cases) {
    Shape(canvas, 1000, 600, 200, 100);
    canvas.m_nScrollX = 300;
    canvas.m_nScrollY = 200;
    EXPECT_FALSE(canvas.Resize(100, 60, c.mode)) << c.mode;
    EXPECT_EQ(canvas.m_nScrollX, c.sx) << c.mode;
    EXPECT_EQ(canvas.m_nScrollY, c.sy) << c.mode;
    EXPECT_EQ(canvas.m_nClientWidth, 100);
    EXPECT_EQ(canvas.m_nClientHeight, 60);
  }
  // Mode 6 only clamps: a grown client past the bitmap's right edge.
  Shape(canvas, 1000, 600, 200, 100);
  canvas.m_nScrollX = 850;
  canvas.m_nScrollY = 10;
  EXPECT_TRUE(canvas.Resize(300, 100, kAlignLeftTop));
  EXPECT_EQ(canvas.m_nScrollX, 700);
  EXPECT_EQ(canvas.m_nScrollY, 10);
}

TEST_F(WindowPlacementTest, ViewInsideBitmapNeedsBothCornersInside) {
  const struct {
    int sx, sy;
    bool inside;
  } cases[] = {{0, 0, true}, {50, 50, true}, {51, 0, false}, {0, 51, false}, {-1, 0, false}, {0, -1, false}};
  for (const auto& c : cases) {
    Shape(canvas, 100, 100, 50, 50);
    canvas.m_nScrollX = c.sx;
    canvas.m_nScrollY = c.sy;
    EXPECT_EQ(canvas.IsViewInsideBitmap(), c.inside) << c.sx << " " << c.sy;
  }
}

TEST_F(WindowPlacementTest, MarginRectFramesTheStretchSourceAroundTheWindow) {
  const struct {
    int width, height, margin;
    DeviceRect source;  // relative to the scroll origin (100, 60)
  } cases[] = {
      {400, 200, 10, {-20, -10, 420, 210}},  // 440 x 220
      {400, 200, -20, {40, 20, 360, 180}},
      {100, 50, -20, {20, 10, 80, 40}},  // too low: the 30-pixel box around the middle, k = 2
      {100, 50, 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    Shape(canvas, 1000, 1000, c.width, c.height);
    canvas.m_nScrollX = 100;
    canvas.m_nScrollY = 60;
    canvas.SetMarginRect(c.margin);
    const DeviceRect& s = canvas.m_stretchSource;
    if (c.margin == 0) {
      EXPECT_TRUE(s.IsEmpty());
      continue;
    }
    EXPECT_EQ(s.left - 100, c.source.left) << c.margin;
    EXPECT_EQ(s.top - 60, c.source.top) << c.margin;
    EXPECT_EQ(s.right - 100, c.source.right) << c.margin;
    EXPECT_EQ(s.bottom - 60, c.source.bottom) << c.margin;
  }
  // The box of a client 50 high is 30 high around its middle row 25.
  Shape(canvas, 1000, 1000, 50, 50);
  canvas.m_nScrollX = canvas.m_nScrollY = 0;
  canvas.SetMarginRect(-20);
  EXPECT_EQ(canvas.m_stretchSource.bottom - canvas.m_stretchSource.top, 30);
  EXPECT_EQ((canvas.m_stretchSource.bottom + canvas.m_stretchSource.top) / 2, 25);
}

class ZoomSlotTest : public FitTest {
 protected:
  void SetUp() override {
    FitTest::SetUp();
    Shape(canvas, 1600, 1000, 800, 500);
    canvas.m_dPaperWidth = 841;
    canvas.m_dPaperHeight = 594;
  }
};

TEST_F(ZoomSlotTest, SavedViewComesBackAndUnsetSlotFitsThePaper) {
  canvas.m_dScaleX = 2;
  canvas.m_dScaleY = -2;
  canvas.m_dOriginX = 5;
  canvas.m_dOriginY = 6;
  canvas.m_nScrollX = 100;
  canvas.m_nScrollY = 200;
  canvas.SaveZoomSlot(4);
  EXPECT_TRUE(canvas.IsZoomSlotSet(4));
  EXPECT_FALSE(canvas.IsZoomSlotSet(5));

  canvas.RestoreZoomSlot(5);  // unset: the paper fits the window
  EXPECT_NEAR(canvas.m_dScaleX, 0.840067, 5e-7);
  EXPECT_EQ(canvas.m_nScrollX, 400);

  canvas.RestoreZoomSlot(4);
  ZoomData now;
  canvas.GetZoom(&now);
  EXPECT_EQ(now.scaleX, 2);
  EXPECT_EQ(now.scaleY, -2);
  EXPECT_EQ(now.originX, 5);
  EXPECT_EQ(now.originY, 6);
  EXPECT_EQ(now.scrollX, 100);
  EXPECT_EQ(now.scrollY, 200);
}

TEST_F(ZoomSlotTest, SlotsOutsideTheRangeAreIgnored) {
  ZoomData zoom;
  zoom.scaleX = 1;
  zoom.scaleY = -1;
  for (int i : {-1, 63, 64}) {
    canvas.SetZoomSlot(i, zoom);
    canvas.SaveZoomSlot(i);
    EXPECT_FALSE(canvas.IsZoomSlotSet(i)) << i;
    canvas.m_dScaleX = 9;
    canvas.RestoreZoomSlot(i);  // nothing, not even the paper fit
    EXPECT_EQ(canvas.m_dScaleX, 9) << i;
  }
  canvas.SetZoomSlot(62, zoom);
  EXPECT_TRUE(canvas.IsZoomSlotSet(62));
}

TEST_F(ZoomSlotTest, ZoomWithAZeroScaleIsNeverApplied) {
  canvas.m_dScaleX = 9;
  canvas.m_nScrollX = 3;
  for (auto [sx, sy] : {std::pair{0.0, -1.0}, std::pair{1.0, 0.0}}) {
    ZoomData zoom;
    zoom.scaleX = sx;
    zoom.scaleY = sy;
    zoom.scrollX = 50;
    EXPECT_FALSE(canvas.ApplyZoom(zoom));
    EXPECT_EQ(canvas.m_dScaleX, 9);
    EXPECT_EQ(canvas.m_nScrollX, 3);
  }
  // An applied zoom is clamped into the bitmap.
  ZoomData far;
  far.scaleX = 1;
  far.scaleY = -1;
  far.scrollX = 5000;
  far.scrollY = -30;
  EXPECT_TRUE(canvas.ApplyZoom(far));
  EXPECT_EQ(canvas.m_nScrollX, 800);
  EXPECT_EQ(canvas.m_nScrollY, 0);
}

class ZoomTest : public ZoomSlotTest {
 protected:
  // The drawing point at the window's centre pixel.
  void Centre(double* x, double* y) const {
    canvas.ScreenToModel((canvas.m_nClientWidth - 1) / 2, (canvas.m_nClientHeight - 1) / 2, x, y);
  }
};

TEST_F(ZoomTest, ScaleAtAndRecentreKeepTheCentrePointAndCentreTheWindow) {
  canvas.m_dScaleX = 1;
  canvas.m_dScaleY = -1;
  canvas.m_nScrollX = 30;
  canvas.m_nScrollY = 40;
  double x0 = 0, y0 = 0;
  Centre(&x0, &y0);
  EXPECT_EQ(canvas.ScaleAt(2.5), 1);
  EXPECT_EQ(canvas.m_dScaleX, 2.5);
  EXPECT_EQ(canvas.m_dScaleY, -2.5);
  EXPECT_EQ(canvas.m_nScrollX, 400);
  EXPECT_EQ(canvas.m_nScrollY, 250);
  double x1 = 0, y1 = 0;
  Centre(&x1, &y1);
  EXPECT_NEAR(x1, x0, 1e-9);
  EXPECT_NEAR(y1, y0, 1e-9);

  canvas.m_nScrollX = 0;
  canvas.m_nScrollY = 0;
  Centre(&x0, &y0);
  canvas.Recentre();
  EXPECT_EQ(canvas.m_nScrollX, 400);
  EXPECT_EQ(canvas.m_dScaleX, 2.5);
  Centre(&x1, &y1);
  EXPECT_NEAR(x1, x0, 1e-9);
  EXPECT_NEAR(y1, y0, 1e-9);
}

TEST_F(ZoomTest, ScrollByPansByFractionsOfTheClient) {
  canvas.m_dScaleX = 2;
  canvas.m_dScaleY = -2;
  canvas.Recentre();
  double x0 = 0, y0 = 0;
  Centre(&x0, &y0);
  EXPECT_EQ(canvas.ScrollBy(0.25, -0.1), 1);
  double x1 = 0, y1 = 0;
  Centre(&x1, &y1);
  EXPECT_NEAR(x1 - x0, 200 / 2.0, 1e-9);   // 800 * 0.25 pixels
  EXPECT_NEAR(y1 - y0, -50 / -2.0, 1e-9);  // 500 * -0.1 pixels
}

TEST_F(ZoomTest, ZoomToRectFitsTheRectangleInTheWindow) {
  ASSERT_TRUE(canvas.ZoomToRect(100, 100, 300, 150));
  EXPECT_NEAR(canvas.m_dScaleX, 3.995, 1e-12);  // 799 / 200 is smaller than 499 / 50
  const int left = ModelToPixelX(canvas, 100) - canvas.m_nScrollX;
  const int right = ModelToPixelX(canvas, 300) - canvas.m_nScrollX;
  EXPECT_LE(std::abs(left), 1);
  EXPECT_LE(std::abs(right - 799), 1);
  const int middle = ModelToPixelY(canvas, 125) - canvas.m_nScrollY;
  EXPECT_LE(std::abs(middle - 249), 1);
  EXPECT_FALSE(canvas.ZoomToRect(100, 100, 300, 100));
}

TEST_F(ZoomTest, ZoomOutPutsWhatShowedIntoTheRectangleOfTheTwoPoints) {
  canvas.m_dScaleX = 2;
  canvas.m_dScaleY = -2;
  canvas.Recentre();
  double ax = 0, ay = 0, bx = 0, by = 0;
  canvas.ScreenToModel(0, 0, &ax, &ay);
  canvas.ScreenToModel(799, 499, &bx, &by);
  // The rectangle of client pixels (200, 100)-(600, 400).
  double px1 = 0, py1 = 0, px2 = 0, py2 = 0;
  canvas.ScreenToModel(200, 100, &px1, &py1);
  canvas.ScreenToModel(600, 400, &px2, &py2);
  ASSERT_TRUE(canvas.ZoomOutToRect(px2, py2, px1, py1));
  EXPECT_LT(canvas.m_dScaleX, 2);
  for (auto [x, y] : {std::pair{ax, ay}, std::pair{bx, by}}) {
    const int cx = ModelToPixelX(canvas, x) - canvas.m_nScrollX;
    const int cy = ModelToPixelY(canvas, y) - canvas.m_nScrollY;
    EXPECT_GE(cx, 199);
    EXPECT_LE(cx, 601);
    EXPECT_GE(cy, 99);
    EXPECT_LE(cy, 401);
  }
}

TEST_F(ZoomTest, ScreenToModelAddsTheScrollOriginBeforeTheInverse) {
  canvas.m_dScaleX = 4;
  canvas.m_dScaleY = -2;
  canvas.m_dOriginX = 1;
  canvas.m_dOriginY = 50;
  canvas.m_nScrollX = 10;
  canvas.m_nScrollY = 20;
  double x = 0, y = 0;
  canvas.ScreenToModel(2, 4, &x, &y);
  EXPECT_EQ(x, 12 / 4.0 + 1);
  EXPECT_EQ(y, 24 / -2.0 + 50);
}

}  // namespace
