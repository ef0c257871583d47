// The bitmap canvas over image contexts: drawing passes, the bitmap modes,
// copies out of the image and the merge of the saved raster image. Pixels
// are read back from the bitmaps themselves.
#include "canvas2d/bitmap_canvas.h"

#include <gtest/gtest.h>

#include <memory>

#include "canvas2d/image_device.h"
#include "canvas2d/layer_reset.h"
#include "platform/color_palette.h"

namespace {

constexpr DeviceColor kBitmapRed = 0x0000FF;
constexpr DeviceColor kBitmapBlue = 0xFF0000;
constexpr DeviceColor kBitmapGreen = 0x00FF00;
constexpr DeviceColor kBitmapWhite = 0xFFFFFF;

class BitmapCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCanvas2dLayer();
    canvas.m_pColorPalette = &palette;
  }
  void TearDown() override { ResetCanvas2dLayer(); }

  // Fills the bitmap the canvas draws into.
  void Fill(BitmapCanvas& c, DeviceColor color) {
    ASSERT_TRUE(c.BeginDraw(&screen));
    c.m_pDC->FillRect(DeviceRect{0, 0, c.m_nPixelRight + 1, c.m_nPixelBottom + 1}, color);
    c.EndDraw();
  }

  // A 4 x 3 picture that CopyRectTo gives.
  std::unique_ptr<DeviceBitmap> CopyOut(BitmapCanvas& c, ImageDeviceContext& target) {
    auto picture = ImageDeviceContext::MakeBitmap(4, 3);
    (void)target.SelectBitmap(picture.get());  // a fresh context held none
    EXPECT_TRUE(c.CopyRectTo(&target, 0, 0, 4, 3, 1, 1, BlitOp::kSrcCopy));
    (void)target.SelectBitmap(nullptr);  // answers the picture
    return picture;
  }

  ColorPalette palette;
  ImageDeviceContext screen;
  BitmapCanvas canvas;
};

TEST_F(BitmapCanvasTest, MainBitmapSetsThePixelWindowOnce) {
  EXPECT_FALSE(canvas.CreateMainBitmap(&screen, 0, 10));
  EXPECT_EQ(canvas.MainBitmap(), nullptr);
  ASSERT_TRUE(canvas.CreateMainBitmap(&screen, 40, 30));
  EXPECT_EQ(canvas.m_nPixelRight, 39);
  EXPECT_EQ(canvas.m_nPixelBottom, 29);
  EXPECT_EQ(canvas.m_nDeviceResolution, 96);
  EXPECT_FALSE(canvas.CreateMainBitmap(&screen, 10, 10));
  EXPECT_EQ(canvas.MainBitmap()->Width(), 40);
  ASSERT_TRUE(canvas.CreateBackBitmap(&screen));
  EXPECT_EQ(canvas.BackBitmap()->Width(), 40);
  EXPECT_EQ(canvas.BackBitmap()->Height(), 30);
  EXPECT_FALSE(canvas.CreateBackBitmap(&screen));
}

TEST_F(BitmapCanvasTest, SecondBeginDrawIsRefusedAndKeepsTheFirstContext) {
  EXPECT_FALSE(canvas.BeginDraw(&screen));  // no bitmap yet
  EXPECT_EQ(canvas.m_pDC, nullptr);
  ASSERT_TRUE(canvas.CreateMainBitmap(&screen, 8, 8));
  ASSERT_TRUE(canvas.BeginDraw(&screen));
  DeviceContext* first = canvas.m_pDC;
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, &screen);  // a memory context of its own
  EXPECT_FALSE(canvas.BeginDraw(&screen));
  EXPECT_EQ(canvas.m_pDC, first);
  // Bitmaps stay while they are drawn into.
  EXPECT_FALSE(canvas.DeleteBitmap());
  EXPECT_NE(canvas.MainBitmap(), nullptr);
  canvas.EndDraw();
  EXPECT_EQ(canvas.m_pDC, nullptr);
  EXPECT_TRUE(canvas.DeleteBitmap());
  EXPECT_EQ(canvas.MainBitmap(), nullptr);
}

TEST_F(BitmapCanvasTest, DrawingSelectsTheCanvasPenAndGivesTheContextBack) {
  ASSERT_TRUE(canvas.CreateMainBitmap(&screen, 8, 8));
  canvas.m_nPenColor = kBitmapRed;
  canvas.m_nPenPixels = 1;
  ASSERT_TRUE(canvas.BeginDraw(&screen));
  canvas.m_pDC->MoveTo(0, 2);
  canvas.m_pDC->LineTo(4, 2);
  canvas.EndDraw();
  EXPECT_EQ(canvas.MainBitmap()->Pixel(0, 2), kBitmapRed);
  EXPECT_EQ(canvas.MainBitmap()->Pixel(3, 2), kBitmapRed);
  EXPECT_EQ(canvas.MainBitmap()->Pixel(4, 2), 0u);  // the end pixel is left out
  EXPECT_EQ(canvas.MainBitmap()->Pixel(0, 3), 0u);
}

TEST_F(BitmapCanvasTest, BackModeNeedsTheBackBitmapAndDrawsIntoIt) {
  ASSERT_TRUE(canvas.CreateMainBitmap(&screen, 6, 5));
  canvas.m_nBitmapMode = kBitmapDrawBack;
  EXPECT_FALSE(canvas.BeginDraw(&screen));
  ASSERT_TRUE(canvas.CreateBackBitmap(&screen));
  Fill(canvas, kBitmapGreen);
  EXPECT_EQ(canvas.BackBitmap()->Pixel(5, 4), kBitmapGreen);
  EXPECT_EQ(canvas.MainBitmap()->Pixel(5, 4), 0u);
  // The back bitmap stays while drawn into, not otherwise.
  ASSERT_TRUE(canvas.BeginDraw(&screen));
  EXPECT_FALSE(canvas.DeleteBackBitmap());
  canvas.m_nBitmapMode = kBitmapDrawMain;
  EXPECT_TRUE(canvas.DeleteBackBitmap());
  canvas.EndDraw();
}

TEST_F(BitmapCanvasTest, CopiesComeFromTheBitmapTheModeShows) {
  ASSERT_TRUE(canvas.CreateMainBitmap(&screen, 6, 5));
  EXPECT_FALSE(canvas.CopyToBackBitmap(&screen));  // no back bitmap yet
  ASSERT_TRUE(canvas.CreateBackBitmap(&screen));
  Fill(canvas, kBitmapRed);
  ASSERT_TRUE(canvas.CopyToBackBitmap(&screen));
  Fill(canvas, kBitmapBlue);  // the main one only

  const struct {
    int mode;
    DeviceColor shown;
  } cases[] = {{kBitmapDrawMain, kBitmapBlue}, {kBitmapDrawBack, kBitmapBlue}, {kBitmapDrawMainShowBack, kBitmapRed}};
  for (const auto& c : cases) {
    canvas.m_nBitmapMode = c.mode;
    ImageDeviceContext target;
    auto picture = CopyOut(canvas, target);
    EXPECT_EQ(picture->Pixel(0, 0), c.shown) << c.mode;
    EXPECT_EQ(picture->Pixel(3, 2), c.shown) << c.mode;
  }
  // Without the bitmap a mode shows, nothing is copied.
  ASSERT_TRUE(canvas.DeleteBackBitmap());
  canvas.m_nBitmapMode = kBitmapDrawMainShowBack;
  ImageDeviceContext target;
  auto picture = ImageDeviceContext::MakeBitmap(4, 3);
  (void)target.SelectBitmap(picture.get());  // a fresh context held none
  EXPECT_FALSE(canvas.CopyRectTo(&target, 0, 0, 4, 3, 0, 0, BlitOp::kSrcCopy));
  EXPECT_EQ(picture->Pixel(0, 0), 0u);
  (void)target.SelectBitmap(nullptr);  // answers the picture
}

TEST_F(BitmapCanvasTest, StretchCopiesEachSourcePixelWhole) {
  ASSERT_TRUE(canvas.CreateMainBitmap(&screen, 2, 1));
  ASSERT_TRUE(canvas.BeginDraw(&screen));
  (void)canvas.m_pDC->SetPixel(0, 0, kBitmapRed);   // inside
  (void)canvas.m_pDC->SetPixel(1, 0, kBitmapBlue);  // inside
  // While drawing the copy comes from the attached context.
  ImageDeviceContext target;
  auto picture = ImageDeviceContext::MakeBitmap(4, 2);
  (void)target.SelectBitmap(picture.get());  // a fresh context held none
  EXPECT_TRUE(canvas.StretchRectTo(&target, 0, 0, 4, 2, 0, 0, 2, 1, BlitOp::kSrcCopy));
  canvas.EndDraw();
  EXPECT_EQ(picture->Pixel(1, 1), kBitmapRed);
  EXPECT_EQ(picture->Pixel(2, 0), kBitmapBlue);
  EXPECT_EQ(picture->Pixel(3, 1), kBitmapBlue);
  (void)target.SelectBitmap(nullptr);  // answers the picture
}

// A canvas whose raster underlay shows as an image: the raster is a red
// column at x = 1 and x = 2 and a black pixel at (3, 1).
class RasterCanvas : public BitmapCanvas {
 public:
  bool IsRasterShown() const override { return true; }
  bool IsRasterEditMode() const override { return editMode; }
  int DrawRaster(DeviceContext* dc, DeviceColor rasterColor, DeviceColor, DeviceColor, int, int) override {
    ++drawn;
    dc->FillRect(DeviceRect{1, 0, 3, 3}, rasterColor);
    dc->FillRect(DeviceRect{3, 1, 4, 2}, 0);
    return 0;
  }
  bool editMode = true;
  int drawn = 0;
};

TEST_F(BitmapCanvasTest, SavedRasterShowsOnlyWherePaperShows) {
  RasterCanvas raster;
  raster.m_pColorPalette = &palette;
  raster.m_nRasterColor = kBitmapRed;
  ASSERT_TRUE(raster.CreateMainBitmap(&screen, 5, 3));
  EXPECT_EQ(raster.SaveImage(), 0);  // not drawing
  ASSERT_TRUE(raster.BeginDraw(&screen));
  // Paper everywhere but a blue drawing pixel at (2, 1).
  raster.m_pDC->FillRect(DeviceRect{0, 0, 5, 3}, ColorPalette::GetRenderColor(kColorPaper));
  (void)raster.m_pDC->SetPixel(2, 1, kBitmapBlue);  // inside
  EXPECT_EQ(raster.SaveImage(), 1);
  ASSERT_NE(raster.SavedImage(), nullptr);
  EXPECT_EQ(raster.SavedImage()->Pixel(1, 1), kBitmapRed);
  EXPECT_EQ(raster.SavedImage()->Pixel(2, 1), 0u);  // under the drawing
  EXPECT_EQ(raster.SavedImage()->Pixel(0, 0), 0u);  // no raster there
  raster.EndDraw();

  ImageDeviceContext target;
  auto picture = ImageDeviceContext::MakeBitmap(5, 3);
  (void)target.SelectBitmap(picture.get());  // a fresh context held none
  ASSERT_TRUE(raster.CopyRectTo(&target, 0, 0, 5, 3, 0, 0, BlitOp::kSrcCopy));
  EXPECT_EQ(picture->Pixel(0, 0), kBitmapWhite);  // paper, no raster
  EXPECT_EQ(picture->Pixel(1, 0), kBitmapRed);    // paper shows the raster
  EXPECT_EQ(picture->Pixel(2, 0), kBitmapRed);
  EXPECT_EQ(picture->Pixel(2, 1), kBitmapBlue);   // the drawing stays on top
  EXPECT_EQ(picture->Pixel(3, 1), kBitmapWhite);  // a black raster pixel shows paper
  // The stretched copy merges the same way.
  picture = ImageDeviceContext::MakeBitmap(10, 3);
  (void)target.SelectBitmap(picture.get());  // answers the old picture, which goes
  ASSERT_TRUE(raster.StretchRectTo(&target, 0, 0, 10, 3, 0, 0, 5, 3, BlitOp::kSrcCopy));
  EXPECT_EQ(picture->Pixel(2, 0), kBitmapRed);
  EXPECT_EQ(picture->Pixel(4, 1), kBitmapBlue);
  EXPECT_EQ(picture->Pixel(0, 0), kBitmapWhite);
  (void)target.SelectBitmap(nullptr);  // answers the picture

  // A clear frees it; outside the edit mode the raster goes straight into
  // the image instead.
  raster.editMode = false;
  ASSERT_TRUE(raster.BeginDraw(&screen));
  raster.ClearBackground();
  EXPECT_EQ(raster.SavedImage(), nullptr);
  EXPECT_EQ(raster.MainBitmap()->Pixel(1, 2), kBitmapRed);
  EXPECT_EQ(raster.SaveImage(), 0);
  raster.EndDraw();
  EXPECT_EQ(raster.drawn, 2);
}

}  // namespace
