// The raster underlay in the canvas: which views show it, where it lies,
// what part of it is cut out at the window's edge, which frame edges are
// drawn, and when it is too small to draw. The rasters are made by the
// raster library's own writer and read back by it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "canvas2d/canvas.h"
#include "canvas2d/image_device.h"
#include "canvas2d/layer_reset.h"
#include "document/database.h"
#include "document/file_state.h"
#include "document/raster_underlay.h"
#include "document/view_list.h"
#include "platform/color_palette.h"
#include "platform/raster_library.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/store.h"
#include "tests/support/temp_folder.h"

namespace {

// A square raster of 40 x 40 pixels at 25.4 dots per inch: 40 mm a side,
// 800 drawing units at scale 20. Ink in vertical stripes 5 pixels wide,
// the first one (from the left) ink.
constexpr int kRasterPixels = 40;
constexpr int kStripe = 5;
constexpr double kScale = 20.0;
constexpr double kSide = kRasterPixels * kScale;  // 800

constexpr DeviceColor kBackground = 0x404040;
constexpr DeviceColor kRasterInk = 0x00C000;
constexpr DeviceColor kPaper = 0xFFFFFF;
constexpr DeviceColor kFrame = 0x0000FF;

bool StripeInk(double rasterColumn) { return (static_cast<int>(std::floor(rasterColumn)) / kStripe) % 2 == 0; }

class RasterDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCanvas2dLayer();
    db_ = std::make_unique<Database>();
    db_->PushCurrent(nullptr);

    RasterImage image;
    ASSERT_TRUE(image.Allocate(kRasterPixels, kRasterPixels));
    image.dpiX = image.dpiY = 25.4;
    for (uint32_t y = 0; y < kRasterPixels; ++y)
      for (uint32_t x = 0; x < kRasterPixels; ++x) image.SetInk(x, y, StripeInk(x));
    file_ = temp_.File("plan.g4");
    std::string reason;
    ASSERT_EQ(WriteRasterImageG4(file_.c_str(), image, &reason), kRztOk) << reason;
    // As a drawing loads it: its lower left corner on the origin of the
    // raster's own coordinates.
    db_->File().NewRasterState(1);
    ASSERT_NE(db_->File().Raster(), nullptr);
    ASSERT_EQ(db_->File().Raster()->Load(file_.c_str(), kSide / 2, kSide / 2, kScale, 1.0), kRztOk);
    LoadedRasterName = file_;

    view_ = static_cast<ViewRecord*>(DbAlloc(sizeof(ViewRecord)));
    ASSERT_NE(view_, nullptr);
    MatrixIdentity(&view_->modelToSheet);
    MatrixIdentity(&view_->sheetToModel);
    view_->placement[0].frameMin = Point3d{-1e5, -1e5, 0};
    view_->placement[0].frameMax = Point3d{1e5, 1e5, 0};
    view_->placement[1].scale = 1.0;

    canvas_.m_pColorPalette = &palette_;
    canvas_.m_pDatabase = db_.get();
    canvas_.m_nRasterFrameColor = kFrame;
    canvas_.m_views[0] = view_;
    canvas_.m_nViews = 1;
  }
  void TearDown() override {
    db_->File().FreeRasterState();
    DbFree(view_);
    db_->PopCurrent();
    db_.reset();
    ResetCanvas2dLayer();
  }

  // A bitmap of width x height pixels in the background colour, the canvas
  // at `scale` pixels a unit with drawing point (ox, oy) on pixel (0, 0).
  void Place(int width, int height, double scale, double ox, double oy) {
    bitmap_ = ImageDeviceContext::MakeBitmap(width, height);
    ASSERT_NE(bitmap_, nullptr);
    dc_.SelectBitmap(bitmap_.get());
    dc_.FillRect(DeviceRect{0, 0, width, height}, kBackground);
    canvas_.m_nPixelRight = width - 1;
    canvas_.m_nPixelBottom = height - 1;
    canvas_.m_dScaleX = scale;
    canvas_.m_dScaleY = -scale;
    canvas_.m_dOriginX = ox;
    canvas_.m_dOriginY = oy;
    // The visible window, as a drawing pass prepares it.
    canvas_.m_visibleMin = Point3d{0 / scale + ox, (height - 1) / -scale + oy, 0};
    canvas_.m_visibleMax = Point3d{(width - 1) / scale + ox, 0 / -scale + oy, 0};
  }

  int Draw() { return canvas_.DrawRaster(&dc_, kRasterInk, kPaper, 0x0000FF, 1, 0); }
  DeviceColor At(int x, int y) const { return bitmap_->Pixel(x, y); }
  int CountOf(DeviceColor colour) const {
    int n = 0;
    for (int y = 0; y < bitmap_->Height(); ++y)
      for (int x = 0; x < bitmap_->Width(); ++x) n += At(x, y) == colour;
    return n;
  }
  // The canvas pixel of a drawing point.
  int PixelX(double x) const { return ModelToPixelX(canvas_, x); }
  int PixelY(double y) const { return ModelToPixelY(canvas_, y); }

  // The placement entity of the sheet.
  void AddPlacement(double x, double y, double factor) {
    Index* e = AllocEntity();
    ASSERT_NE(e, nullptr);
    e->no = 7;
    e->layer = 1;
    e->classNo = kClassRaster;
    const double loc[3] = {x, y, 0};
    ASSERT_EQ(AddSubrecords(e, kKindLoc, {loc}), 0u);
    ASSERT_EQ(AddSubrecords(e, kKindSize, {&factor}), 0u);
    ASSERT_EQ(InsertEntityChain(e), 0u);
  }

  // Checks the stripes at the middle of each stripe that lies between the
  // pixel columns `from` and `to`, on row `row`, for a raster whose left
  // edge is at drawing x `rasterLeft`.
  void ExpectStripes(int from, int to, int row, double rasterLeft) {
    for (int column = 0; column < kRasterPixels; column += kStripe) {
      const double middle = rasterLeft + (column + kStripe / 2.0) * kScale;
      const int x = PixelX(middle);
      if (x <= from || x >= to) continue;
      EXPECT_EQ(At(x, row), StripeInk(column) ? kRasterInk : kPaper) << "stripe at raster column " << column;
    }
  }

  TempFolder temp_;
  std::string file_;
  std::unique_ptr<Database> db_;
  ViewRecord* view_ = nullptr;
  ColorPalette palette_;
  PLCanvas canvas_;
  ImageDeviceContext dc_;
  std::unique_ptr<DeviceBitmap> bitmap_;
};

TEST_F(RasterDrawingTest, ViewsAndStatesThatShowNoRaster) {
  struct Case {
    const char* name;
    Point3d angles;
    int viewRaster;
    int display;
    bool otherFileHeld;
    bool shown;  // IsRasterShown
  };
  const Case cases[] = {
      {"turned about x", {1, 0, 0}, 0, 1, false, true},
      {"turned about y", {0, -30, 0}, 0, 1, false, true},
      {"turned about z", {0, 0, 90}, 0, 1, false, true},
      {"the view leaves the raster out", {0, 0, 0}, 1, 1, false, true},
      {"the raster is hidden", {0, 0, 0}, 0, 0, false, false},
      {"the library holds another drawing's raster", {0, 0, 0}, 0, 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place(240, 240, 0.25, -480, 480);
    view_->placement[1].angles = c.angles;
    view_->raster = c.viewRaster;
    db_->File().Raster()->m_bDisplay = c.display;
    LoadedRasterName = c.otherFileHeld ? temp_.File("other.g4") : file_;
    EXPECT_EQ(canvas_.IsRasterShown(), c.shown);
    EXPECT_EQ(Draw(), -1);
    EXPECT_EQ(CountOf(kBackground), 240 * 240) << "something was drawn";
  }
}

TEST_F(RasterDrawingTest, WithoutViewsNothingIsDrawn) {
  Place(240, 240, 0.25, -480, 480);
  canvas_.m_nViews = 0;
  EXPECT_EQ(Draw(), -1);
  EXPECT_EQ(CountOf(kBackground), 240 * 240);
}

TEST_F(RasterDrawingTest, LiesOnItsPlacementPointTimesTheFactor) {
  struct Case {
    const char* name;
    bool placement;
    double x, y;  // the placement point
    double centreX, centreY;
  };
  const Case cases[] = {
      {"no placement entity: the origin at scale 20", false, 0, 0, 0, 0},
      {"the placement point times 20", true, 2, -1, 40, -20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.placement) AddPlacement(c.x, c.y, kScale);
    Place(240, 240, 0.25, -480, 480);
    ASSERT_EQ(Draw(), 0);
    const double left = c.centreX - kSide / 2, right = c.centreX + kSide / 2;
    const double bottom = c.centreY - kSide / 2, top = c.centreY + kSide / 2;
    const int mid = PixelY(c.centreY);
    // The frame on all four edges, the background just outside it.
    EXPECT_EQ(At(PixelX(left), mid), kFrame);
    EXPECT_EQ(At(PixelX(right), mid), kFrame);
    EXPECT_EQ(At(PixelX(c.centreX), PixelY(top)), kFrame);
    EXPECT_EQ(At(PixelX(c.centreX), PixelY(bottom)), kFrame);
    EXPECT_EQ(At(PixelX(left) - 1, mid), kBackground);
    EXPECT_EQ(At(PixelX(right) + 1, mid), kBackground);
    EXPECT_EQ(At(PixelX(c.centreX), PixelY(top) - 1), kBackground);
    EXPECT_EQ(At(PixelX(c.centreX), PixelY(bottom) + 1), kBackground);
    ExpectStripes(PixelX(left), PixelX(right), mid, left);
  }
}

TEST_F(RasterDrawingTest, HalfOutsideTheWindowIsCutAndFramedOnlyInside) {
  // The window's left edge on the raster's centre line.
  Place(240, 240, 0.25, 0, 480);
  ASSERT_EQ(Draw(), 0);
  const int mid = PixelY(0);
  // The part inside starts at column 0 with the raster's right half.
  ExpectStripes(0, PixelX(kSide / 2), mid, -kSide / 2);
  EXPECT_NE(At(0, mid), kFrame) << "the cut edge has no frame";
  EXPECT_EQ(At(PixelX(kSide / 2), mid), kFrame);
  EXPECT_EQ(At(PixelX(kSide / 2) + 1, mid), kBackground);
  EXPECT_EQ(At(1, PixelY(kSide / 2)), kFrame);
  EXPECT_EQ(At(1, PixelY(-kSide / 2)), kFrame);
  // The cut takes the window's edge, nothing of the left half: the frame's
  // pixels are its right edge and the two halves of the horizontal ones.
  const int frameRows = PixelY(-kSide / 2) - PixelY(kSide / 2) + 1;
  const int frameColumns = PixelX(kSide / 2) + 1;
  EXPECT_EQ(CountOf(kFrame), frameRows + 2 * frameColumns - 2);
}

TEST_F(RasterDrawingTest, FewerThanEightPixelsAreNotDrawn) {
  struct Case {
    double pixels;  // the raster's side on the canvas
    bool drawn;
  };
  // The pixel count of a side is trunc(side + 1).
  const Case cases[] = {{6.5, false}, {6.9, false}, {7.1, true}, {7.5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixels);
    const double scale = c.pixels / kSide;
    Place(40, 40, scale, -20 / scale, 20 / scale);
    EXPECT_EQ(Draw(), 0) << "too small counts as drawn";
    EXPECT_EQ(CountOf(kBackground) != 40 * 40, c.drawn);
  }
}

}  // namespace
