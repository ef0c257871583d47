// The window canvas over an image window device: attaching, nested drawing
// passes, the print-pen tables, painting and flushing the window, the
// requests it posts to its view, and the markers with the pixels under
// them.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "canvas2d/image_device.h"
#include "canvas2d/layer_reset.h"
#include "canvas2d/win_canvas.h"
#include "platform/mode.h"
#include "platform/window_messages.h"

namespace {

constexpr DeviceColor kWindowRed = 0x0000FF;
constexpr DeviceColor kWindowWhite = 0xFFFFFF;

class NullView : public Window {
 public:
  int64_t HandleWindowMessage(uint32_t, uint64_t, int64_t) override { return 0; }
};

class WindowCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCanvas2dLayer();
    ResetWindowMessages();
  }
  void TearDown() override {
    ResetCanvas2dLayer();
    ResetWindowMessages();
  }

  // A 100 x 60 bitmap for a client of 50 x 30 on screen 1.
  void Attach() { ASSERT_TRUE(canvas.Attach(&view, &device, 30801, 30802, 30800, 100, 60, 50, 30, 1)); }

  // Every pixel of the bitmap a colour of its own.
  void Pattern() {
    ASSERT_TRUE(canvas.BeginDrawOnWindow());
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 100; ++x) (void)canvas.m_pDC->SetPixel(x, y, static_cast<DeviceColor>(y * 1000 + x));
    canvas.EndDraw();
  }

  std::vector<DeviceColor> Pixels(const DeviceBitmap& bitmap) const {
    std::vector<DeviceColor> pixels;
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x) pixels.push_back(bitmap.Pixel(x, y));
    return pixels;
  }

  NullView view;
  ImageWindowDevice device{50, 30};
  WinCanvas canvas;
};

TEST_F(WindowCanvasTest, AttachMakesTheBitmapAndCentresTheWindowInIt) {
  Attach();
  ASSERT_NE(canvas.MainBitmap(), nullptr);
  EXPECT_EQ(canvas.MainBitmap()->Width(), 100);
  EXPECT_EQ(canvas.m_nClientWidth, 50);
  EXPECT_EQ(canvas.m_nClientHeight, 30);
  EXPECT_EQ(canvas.m_nScrollX, 49 - 24);
  EXPECT_EQ(canvas.m_nScrollY, 29 - 14);
  EXPECT_EQ(canvas.m_nScreen, 1);
  EXPECT_EQ(canvas.m_pWindow, &view);
}

TEST_F(WindowCanvasTest, FailedAttachStillKeepsTheViewAndIds) {
  EXPECT_FALSE(canvas.Attach(&view, nullptr, 1, 2, 3, 100, 60, 50, 30, 4));
  EXPECT_EQ(canvas.m_pWindow, &view);
  EXPECT_EQ(canvas.m_nRedrawId, 1);
  EXPECT_EQ(canvas.m_nRefreshId, 3);
  EXPECT_EQ(canvas.MainBitmap(), nullptr);
  EXPECT_FALSE(canvas.Attach(&view, &device, 1, 2, 3, 0, 60, 50, 30, 4));  // no bitmap of that size
  EXPECT_EQ(canvas.m_nScreen, 1);
  EXPECT_EQ(canvas.BeginDrawOnWindow(), 0);
}

TEST_F(WindowCanvasTest, NestedPassesKeepTheFirstMemoryContextUntilTheLastEnds) {
  Attach();
  ASSERT_EQ(canvas.BeginDrawOnWindow(), 1);
  DeviceContext* first = canvas.m_pDC;
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(canvas.BeginDrawOnWindow(), 1);
  EXPECT_EQ(canvas.m_pDC, first);
  EXPECT_EQ(canvas.m_nRefCount, 2);
  canvas.EndDraw();
  EXPECT_EQ(canvas.m_pDC, first);
  canvas.EndDraw();
  EXPECT_EQ(canvas.m_pDC, nullptr);
  canvas.EndDraw();  // one too many changes nothing
  EXPECT_EQ(canvas.m_nRefCount, 0);
  EXPECT_EQ(device.ReleaseCount(), 3);  // each window context went back
}

TEST_F(WindowCanvasTest, PrintPensDrawWithTheCanvasOwnTables) {
  Attach();
  const struct {
    int switchOn;
    int allowed;
    bool own;
  } cases[] = {{0, 1, false}, {1, 1, true}, {1, 0, false}};
  for (const auto& c : cases) {
    SetDrawPrintPen(c.switchOn);
    canvas.m_bPrintPens = c.allowed;
    ASSERT_TRUE(canvas.BeginDrawOnWindow());
    EXPECT_EQ(canvas.m_pLinePattern == &canvas.m_printLinePattern, c.own);
    EXPECT_EQ(canvas.m_pPenWidth == &canvas.m_printPenWidth, c.own);
    EXPECT_EQ(canvas.m_pLinePattern == &ApplicationLinePattern(), !c.own);
    EXPECT_NE(canvas.m_pColorPalette, nullptr);
    canvas.EndDraw();
  }
  // The copies are in print mode, their millimetres times the x scale,
  // however often a pass begins; the program's tables stay as they were.
  SetDrawPrintPen(1);
  canvas.m_bPrintPens = 1;
  canvas.m_dScaleX = 3;
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(canvas.BeginDrawOnWindow());
    canvas.EndDraw();
  }
  EXPECT_EQ(canvas.m_printPenWidth.GetMode(), kPenModePrint);
  EXPECT_DOUBLE_EQ(canvas.m_printPenWidth.GetWidth(16), ApplicationPenWidth().GetPrintWidth(16) * 3);
  double dashes[kLinePatternMaxDashes] = {};
  ASSERT_GT(canvas.m_printLinePattern.GetPattern(2, dashes), 0);
  EXPECT_DOUBLE_EQ(dashes[0], ApplicationLinePattern().GetPattern(2).dashes[0] * 3);
  EXPECT_EQ(ApplicationPenWidth().GetMode(), kPenModeDisplay);
}

TEST_F(WindowCanvasTest, RequestsArePostedToTheViewWithTheirIds) {
  Attach();
  canvas.PostRedraw();
  canvas.PostQueuedRedraw(7);
  canvas.PostRefresh();
  const auto& posted = RecordedWindowMessages();
  ASSERT_EQ(posted.size(), 3u);
  const uint64_t ids[] = {30801, 30802, 30800};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(posted[i].window, &view);
    EXPECT_EQ(posted[i].message, kWmCommand);
    EXPECT_EQ(posted[i].wParam, ids[i]);
    EXPECT_FALSE(posted[i].sent);
  }
  EXPECT_EQ(canvas.m_pendingKeys, std::vector<uint64_t>{7});
  // Without a view, or before the ids are given, nothing goes.
  WinCanvas alone;
  alone.PostRedraw();
  WinCanvas unattached;
  unattached.m_pWindow = &view;
  unattached.PostRefresh();
  unattached.PostQueuedRedraw(3);
  EXPECT_EQ(RecordedWindowMessages().size(), 3u);
}

TEST_F(WindowCanvasTest, PaintShowsTheVisiblePartWithWhiteBandsPastTheBitmap) {
  Attach();
  Pattern();
  canvas.m_nScrollX = 10;
  canvas.m_nScrollY = 20;
  canvas.Repaint();
  const DeviceBitmap& surface = device.Surface();
  EXPECT_EQ(surface.Pixel(0, 0), 20 * 1000 + 10u);
  EXPECT_EQ(surface.Pixel(49, 29), 49 * 1000 + 59u);

  // Left of the bitmap and below it.
  canvas.m_nScrollX = -20;
  canvas.m_nScrollY = 45;
  canvas.Repaint();
  EXPECT_EQ(surface.Pixel(0, 0), kWindowWhite);
  EXPECT_EQ(surface.Pixel(19, 14), kWindowWhite);
  EXPECT_EQ(surface.Pixel(20, 0), 45 * 1000 + 0u);
  EXPECT_EQ(surface.Pixel(49, 14), 59 * 1000 + 29u);
  EXPECT_EQ(surface.Pixel(30, 15), kWindowWhite);  // row 60 is past the bitmap
  EXPECT_EQ(surface.Pixel(30, 29), kWindowWhite);

  // Right of it and above it.
  canvas.m_nScrollX = 70;
  canvas.m_nScrollY = -5;
  canvas.Repaint();
  EXPECT_EQ(surface.Pixel(29, 5), 0 * 1000 + 99u);
  EXPECT_EQ(surface.Pixel(30, 10), kWindowWhite);
  EXPECT_EQ(surface.Pixel(10, 4), kWindowWhite);
}

TEST_F(WindowCanvasTest, LiveZoomStretchesTheSourceAndSuppressesFlushes) {
  Attach();
  Pattern();
  canvas.m_nScrollX = 0;
  canvas.m_nScrollY = 0;
  canvas.SetMarginRect(10);  // source (-16, -10)-(66, 40): k = 5 / 3
  const DeviceRect s = canvas.m_stretchSource;
  EXPECT_EQ(s.left, -16);
  EXPECT_EQ(s.right, 66);
  canvas.Repaint();
  const DeviceBitmap& surface = device.Surface();
  const double kx = 50.0 / 82, ky = 30.0 / 50;
  const int m = static_cast<int>(16 * kx), a = static_cast<int>(10 * ky);
  EXPECT_EQ(surface.Pixel(m - 1, 20), kWindowWhite);  // the system's window colour
  EXPECT_EQ(surface.Pixel(20, a - 1), kWindowWhite);
  EXPECT_EQ(surface.Pixel(m, a), 0u);  // bitmap pixel (0, 0)
  // Bitmap columns 0..65 and rows 0..39 cover the rest, each pixel whole.
  const DeviceColor corner = (29 - a) * 40 / (30 - a) * 1000 + (49 - m) * 66 / (50 - m);
  EXPECT_EQ(surface.Pixel(49, 29), corner);

  // A flush during the preview changes nothing.
  ASSERT_TRUE(canvas.BeginDrawOnWindow());
  canvas.m_pDC->FillRect(DeviceRect{0, 0, 100, 60}, kWindowRed);
  canvas.EndDraw();
  canvas.FlushRect(DeviceRect{0, 0, 100, 60});
  EXPECT_EQ(surface.Pixel(49, 29), corner);
  canvas.SetMarginRect(0);
  canvas.FlushRect(DeviceRect{0, 0, 100, 60});
  EXPECT_EQ(surface.Pixel(49, 29), kWindowRed);
}

TEST_F(WindowCanvasTest, FlushCopiesOnlyTheRectangleOutsideTheExcludedOne) {
  Attach();
  canvas.m_nScrollX = 10;
  canvas.m_nScrollY = 10;
  ASSERT_TRUE(canvas.BeginDrawOnWindow());
  canvas.m_pDC->FillRect(DeviceRect{0, 0, 100, 60}, kWindowRed);
  canvas.EndDraw();
  canvas.m_excluded = DeviceRect{0, 0, 5, 5};  // client pixels
  canvas.m_nDirtyCount = 4;
  canvas.FlushRect(DeviceRect{12, 12, 20, 18});
  const DeviceBitmap& surface = device.Surface();
  EXPECT_EQ(surface.Pixel(3, 3), kWindowWhite);  // excluded
  EXPECT_EQ(surface.Pixel(4, 4), kWindowWhite);
  EXPECT_EQ(surface.Pixel(2, 7), kWindowRed);
  EXPECT_EQ(surface.Pixel(5, 5), kWindowRed);
  EXPECT_EQ(surface.Pixel(1, 1), kWindowWhite);  // outside the rectangle
  EXPECT_EQ(surface.Pixel(9, 7), kWindowRed);
  EXPECT_EQ(surface.Pixel(10, 7), kWindowWhite);  // right of the rectangle
  EXPECT_EQ(surface.Pixel(5, 8), kWindowWhite);   // below it
  EXPECT_EQ(canvas.m_nDirtyCount, 0);
  // A paint empties the excluded rectangle.
  canvas.Repaint();
  EXPECT_TRUE(canvas.m_excluded.IsEmpty());
  EXPECT_EQ(surface.Pixel(3, 3), kWindowRed);
}

class MarkerTest : public WindowCanvasTest {
 protected:
  void SetUp() override {
    WindowCanvasTest::SetUp();
    Attach();
    // Drawing unit = pixel: drawing (x, y) on bitmap pixel (x, 60 - y).
    canvas.m_dScaleX = 1;
    canvas.m_dScaleY = -1;
    canvas.m_dOriginY = 60;
    Pattern();
  }
  // Markers go in and out inside a drawing pass, as the drawing does it.
  int Add(int kind, int screen, double x, double y) {
    EXPECT_TRUE(canvas.BeginDrawOnWindow());
    const int index = canvas.AddMarker(kind, 5, screen, x, y);
    canvas.EndDraw();
    return index;
  }
  int Remove(int n) {
    EXPECT_TRUE(canvas.BeginDrawOnWindow());
    const int left = canvas.RemoveMarkers(n);
    canvas.EndDraw();
    return left;
  }
  DeviceColor At(int x, int y) const { return canvas.MainBitmap()->Pixel(x, y); }
};

TEST_F(MarkerTest, RemoveTakesTheLastOrAll) {
  const struct {
    int n;
    int left;
  } cases[] = {{0, 0}, {-1, 0}, {2, 3}, {5, 0}, {7, 0}, {1, 4}};
  for (const auto& c : cases) {
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Add(0, 1, 10 + 12 * i, 30), i);
    EXPECT_EQ(Remove(c.n), c.left) << c.n;
    ASSERT_EQ(static_cast<int>(canvas.m_markers.size()), c.left);
    if (c.left > 0) {
      EXPECT_EQ(canvas.m_markers.back()->x, 10 + 12 * (c.left - 1));
    }
    Remove(0);
  }
  EXPECT_EQ(Remove(3), 0);  // none left
}

TEST_F(MarkerTest, CrossesAreDrawnAndTheirPixelsComeBackExactly) {
  const std::vector<DeviceColor> before = Pixels(*canvas.MainBitmap());
  const DeviceColor colour = ColorPalette::GetRenderColor(5);
  Add(0, 1, 20, 30);  // pixel (20, 30)
  Add(1, 1, 60, 40);  // pixel (60, 20)
  Add(0, 1, 98, 58);  // pixel (98, 2): arms leave the bitmap
  for (int i = 0; i <= 5; ++i) {
    for (auto [x, y] :
         {std::pair{20 + i, 30}, std::pair{20 - i, 30}, std::pair{20, 30 + i}, std::pair{20, 30 - i},
          std::pair{60 + i, 20 + i}, std::pair{60 - i, 20 + i}, std::pair{60 - i, 20 - i}, std::pair{60 + i, 20 - i}})
      EXPECT_EQ(At(x, y), colour) << x << " " << y;
  }
  EXPECT_EQ(At(21, 31), 31 * 1000 + 21u);  // between the arms
  EXPECT_EQ(At(61, 20), 20 * 1000 + 61u);
  EXPECT_EQ(At(26, 30), 30 * 1000 + 26u);  // past the arm
  EXPECT_EQ(At(99, 2), colour);
  EXPECT_EQ(Remove(0), 0);
  EXPECT_EQ(Pixels(*canvas.MainBitmap()), before);
}

TEST_F(MarkerTest, AMarkerOfAnotherScreenIsKeptButNeverDrawn) {
  const std::vector<DeviceColor> before = Pixels(*canvas.MainBitmap());
  EXPECT_EQ(Add(0, 2, 20, 30), 0);
  EXPECT_EQ(Add(7, 1, 40, 30), 1);  // no such cross
  EXPECT_EQ(Pixels(*canvas.MainBitmap()), before);
  ASSERT_TRUE(canvas.BeginDrawOnWindow());
  canvas.HideMarkers(1);
  EXPECT_EQ(Pixels(*canvas.MainBitmap()), before);
  canvas.HideMarkers(0);
  canvas.EndDraw();
  EXPECT_EQ(Pixels(*canvas.MainBitmap()), before);
  EXPECT_EQ(Remove(0), 0);
  EXPECT_EQ(Pixels(*canvas.MainBitmap()), before);
}

TEST_F(MarkerTest, HidingTwiceErasesOnceAndShowingDrawsAgain) {
  const DeviceColor colour = ColorPalette::GetRenderColor(5);
  Add(0, 1, 20, 30);
  ASSERT_TRUE(canvas.BeginDrawOnWindow());
  canvas.HideMarkers(1);
  EXPECT_EQ(canvas.m_bMarkersShown, 0);
  EXPECT_EQ(At(20, 30), 30 * 1000 + 20u);
  // Something drawn where the marker was stays through a second hide.
  (void)canvas.m_pDC->SetPixel(20, 30, kWindowRed);  // inside
  canvas.HideMarkers(1);
  EXPECT_EQ(At(20, 30), kWindowRed);
  // Markers added while hidden are drawn with the others.
  EXPECT_EQ(canvas.AddMarker(1, 5, 1, 50, 30), 1);
  EXPECT_EQ(At(51, 31), 31 * 1000 + 51u);
  canvas.HideMarkers(0);
  EXPECT_EQ(canvas.m_bMarkersShown, 1);
  EXPECT_EQ(At(20, 30), colour);
  EXPECT_EQ(At(51, 31), colour);
  canvas.HideMarkers(0);  // already shown: nothing
  canvas.EndDraw();
  EXPECT_EQ(Remove(0), 0);
  EXPECT_EQ(At(20, 30), kWindowRed);  // what was under it when shown
}

TEST_F(MarkerTest, CopiedMarkersFollowTheOtherCanvas) {
  Add(0, 1, 20, 30);
  Add(1, 3, 40, 30);
  WinCanvas other;
  ASSERT_TRUE(other.CopyMarkersFrom(canvas));
  ASSERT_EQ(other.m_markers.size(), 2u);
  EXPECT_EQ(other.m_markers[1]->screen, 3);
  EXPECT_EQ(other.m_markers[1]->kind, 1);
  EXPECT_NE(other.m_markers[0], canvas.m_markers[0]);
}

}  // namespace
