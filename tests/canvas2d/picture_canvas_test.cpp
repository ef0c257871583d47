// The picture canvas: the order of its calls, the fit of a screen's paper
// into the picture and the background it paints.
#include "canvas2d/picture_canvas.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "canvas2d/image_device.h"
#include "canvas2d/layer_reset.h"
#include "document/database.h"

namespace {

// Drives a PictureCanvas against an in-memory screen context and checks what it leaves behind. A
// picture follows a fixed order of calls: CreateBitmap, BeginPicture, DrawScreen, EndPicture, then
// DeleteBitmap, and a call made out of turn returns false. The tests read the canvas's public
// fields, map paper coordinates to pixels and sample the bitmap. The last test goes through
// PaintScreenPicture instead, which needs just the database and hands back RGB bytes. The fixture
// owns the database, and the canvas borrows it through a raw pointer.
class PictureCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCanvas2dLayer();
    db_ = std::make_unique<Database>();
    // Paired with the PopCurrent in TearDown, which runs before the database is destroyed.
    db_->PushCurrent(nullptr);
    canvas_.m_pDatabase = db_.get();
  }
  void TearDown() override {
    db_->PopCurrent();
    db_.reset();
    ResetCanvas2dLayer();
  }

  ImageDeviceContext screen_;
  std::unique_ptr<Database> db_;
  PictureCanvas canvas_;
};

TEST_F(PictureCanvasTest, CallsOutOfOrderFail) {
  EXPECT_FALSE(canvas_.BeginPicture(&screen_, 420, 297)) << "no picture bitmap yet";
  // A bitmap without width is refused and leaves nothing behind, so the 128 x 128 one on the next
  // line can still be created.
  EXPECT_FALSE(canvas_.CreateBitmap(&screen_, 0, 128));
  ASSERT_TRUE(canvas_.CreateBitmap(&screen_, 128, 128));
  // The last pixel, not the size: 128 pixels are numbered 0 to 127.
  EXPECT_EQ(canvas_.m_nPixelRight, 127);
  EXPECT_EQ(canvas_.m_nPixelBottom, 127);
  EXPECT_FALSE(canvas_.CreateBitmap(&screen_, 64, 64)) << "a picture bitmap exists";
  // The refused 64 x 64 request must not have replaced the first bitmap.
  EXPECT_EQ(canvas_.PictureBitmap()->Width(), 128);

  ASSERT_TRUE(canvas_.BeginPicture(&screen_, 420, 297));
  EXPECT_NE(canvas_.m_pDC, nullptr);
  EXPECT_FALSE(canvas_.BeginPicture(&screen_, 420, 297)) << "a context is attached";
  EXPECT_FALSE(canvas_.DeleteBitmap()) << "the picture is selected";
  canvas_.EndPicture();
  EXPECT_EQ(canvas_.m_pDC, nullptr);
  EXPECT_NE(canvas_.PictureBitmap(), nullptr) << "the picture stays after the picture ends";
  // A second picture into the same bitmap.
  EXPECT_TRUE(canvas_.BeginPicture(&screen_, 420, 297));
  canvas_.EndPicture();
  EXPECT_TRUE(canvas_.DeleteBitmap());
  EXPECT_EQ(canvas_.PictureBitmap(), nullptr);
}

TEST_F(PictureCanvasTest, BeginPictureSetsTheFlagsAndItsOwnTables) {
  ASSERT_TRUE(canvas_.CreateBitmap(&screen_, 128, 128));
  // Cleared beforehand so that the 1s expected below can come from BeginPicture alone.
  canvas_.m_bAxes = 0;
  canvas_.m_bDrawBackground = 0;
  ASSERT_TRUE(canvas_.BeginPicture(&screen_, 420, 297));
  EXPECT_EQ(canvas_.m_bAxes, 1);
  EXPECT_EQ(canvas_.m_bDrawBackground, 1);
  EXPECT_EQ(canvas_.m_bEndPixel, 0);
  EXPECT_EQ(canvas_.m_pLinePattern, &canvas_.m_linePattern);
  EXPECT_EQ(canvas_.m_pPenWidth, &canvas_.m_penWidth);
  EXPECT_EQ(canvas_.m_pColorPalette, &canvas_.m_palette);
  EXPECT_EQ(canvas_.m_penWidth.GetMode(), kPenModeDisplay);
  EXPECT_EQ(canvas_.m_dPaperWidth, 420);
  EXPECT_EQ(canvas_.m_dPaperHeight, 297);
}

TEST_F(PictureCanvasTest, TheWholePaperFitsCentred) {
  ASSERT_TRUE(canvas_.CreateBitmap(&screen_, 128, 128));
  ASSERT_TRUE(canvas_.BeginPicture(&screen_, 420, 297));
  canvas_.DrawScreen(2);
  EXPECT_EQ(canvas_.m_nScreen, 2);
  // The longer side decides the scale: 420 units span 127 pixels, and at that scale the 297 units
  // of height take about 89.8, which fits. Y has the same size with a minus sign, because pixel
  // rows count downwards while paper y counts upwards.
  EXPECT_DOUBLE_EQ(canvas_.m_dScaleX, 127.0 / 420);
  EXPECT_DOUBLE_EQ(canvas_.m_dScaleY, -127.0 / 420);
  // The paper's middle on the picture's middle pixel (the integer half).
  EXPECT_EQ(ModelToPixelX(canvas_, 210), 63);
  EXPECT_EQ(ModelToPixelY(canvas_, 148.5), 63);
  EXPECT_EQ(ModelToPixelX(canvas_, 0), 0);
  const int top = ModelToPixelY(canvas_, 297);
  const int bottom = ModelToPixelY(canvas_, 0);
  // Equal margins above and below: the two edges lie as far from row 63 on either side. The height
  // is checked to within one pixel, as both edges are rounded to whole rows.
  EXPECT_EQ(top + bottom, 2 * 63);
  EXPECT_NEAR(bottom - top, 297 * 127.0 / 420, 1.0);

  // Outside the paper entry 298, the paper 299.
  const DeviceBitmap& picture = *canvas_.PictureBitmap();
  const DeviceColor outside = canvas_.PaletteColor(298);
  const DeviceColor paper = canvas_.PaletteColor(299);
  ASSERT_NE(outside, paper);
  // Left edge, middle and right edge of the paper. The rows keep one or two pixels away from the
  // computed edges, so rounding of the edge itself doesn't matter.
  for (int x : {0, 63, 126}) {
    EXPECT_EQ(picture.Pixel(x, top - 2), outside) << x;
    EXPECT_EQ(picture.Pixel(x, top + 1), paper) << x;
    EXPECT_EQ(picture.Pixel(x, 63), paper) << x;
    EXPECT_EQ(picture.Pixel(x, bottom - 1), paper) << x;
    EXPECT_EQ(picture.Pixel(x, bottom + 2), outside) << x;
  }
  canvas_.EndPicture();
}

TEST_F(PictureCanvasTest, ThePainterGivesThePicturesPixels) {
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(PaintScreenPicture(*db_, 1, 420, 297, 16, 16, &rgb));
  // Three bytes a pixel without padding between rows: 16 * 16 * 3 = 768.
  ASSERT_EQ(rgb.size(), 16u * 16 * 3);
  const DeviceColor paper = ColorPalette::GetRenderColor(299);
  const DeviceColor outside = ColorPalette::GetRenderColor(298);
  // Rebuilds a device colour from its three bytes, the first byte lowest. The row is multiplied by
  // 16, the picture's width, so pixel (8, 8) starts at byte (8 * 16 + 8) * 3 = 408.
  const auto at = [&](int x, int y) {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * 16 + x) * 3];
    return DeviceColor{p[0]} | DeviceColor{p[1]} << 8 | DeviceColor{p[2]} << 16;
  };
  // At 15 pixels for 420 units the paper is about 10.6 rows high, which leaves row 0 above it and
  // row 8 inside it.
  EXPECT_EQ(at(0, 0), outside);
  EXPECT_EQ(at(8, 8), paper);
  EXPECT_FALSE(PaintScreenPicture(*db_, 1, 420, 297, 0, 16, &rgb));
}

}  // namespace
