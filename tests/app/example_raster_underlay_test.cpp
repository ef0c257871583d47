// The bundled example with a scanned underlay beside it: the raster is
// loaded as a drawing loads it and the plan drawn through the picture
// canvas; the raster shows where no entity lies, and the entities are
// drawn over it.
#include <QImage>
#include <cstdint>
#include <string>

#include "canvas2d/image_device.h"
#include "canvas2d/picture_canvas.h"
#include "canvas2d/qimage_access.h"
#include "document/drawing_tables.h"
#include "document/file_state.h"
#include "document/raster_underlay.h"
#include "document/screen_tables.h"
#include "platform/raster_library.h"
#include "platform/settings.h"
#include "tests/app/example_drawing_fixture.h"
#include "tests/app/qt_application.h"

namespace {

constexpr int kPictureWidth = 800;
constexpr int kPictureHeight = 500;
// The raster's colour: palette entry 5 (the settings' "RasColor").
constexpr int kRasterColourNumber = 5;
// A solid raster of 400 x 400 pixels at 2.54 dots per inch: 4 m a side
// on paper, 80 m at the default scale of 20, centred on the model's origin:
// it covers the whole floor.
constexpr int kRasterPixels = 400;
constexpr double kRasterDpi = 2.54;
constexpr double kScale = 20.0;
constexpr double kRasterSide = kRasterPixels * 25.4 / kRasterDpi * kScale;

class ExampleRasterUnderlayTest : public ExampleDrawingTest {
 protected:
  void SetUp() override {
    ExampleDrawingTest::SetUp();
    EnsureQtApplication();
    ReadExample();
    if (HasFatalFailure()) return;
    ASSERT_EQ(BuildViewList(), kViewListOk);
    SetIniInt("RasColor", kRasterColourNumber);
    SetIniInt("RasFrmColor", kRasterColourNumber);
  }
  void TearDown() override {
    if (db_) db_->File().FreeRasterState();
    ExampleDrawingTest::TearDown();
  }

  // The G4 file beside the drawing, loaded as the drawing's raster.
  void LoadRaster() {
    RasterImage image;
    ASSERT_TRUE(image.Allocate(kRasterPixels, kRasterPixels));
    image.dpiX = image.dpiY = kRasterDpi;
    for (uint32_t y = 0; y < kRasterPixels; ++y)
      for (uint32_t x = 0; x < kRasterPixels; ++x) image.SetInk(x, y, true);
    const std::string file = RasterFileOfDrawing(temp_.File("office-2f.vz"));
    std::string reason;
    ASSERT_EQ(WriteRasterImageG4(file.c_str(), image, &reason), kRztOk) << reason;
    db_->File().NewRasterState(1);
    ASSERT_NE(db_->File().Raster(), nullptr);
    ASSERT_EQ(db_->File().Raster()->Load(file.c_str(), kRasterSide / 2, kRasterSide / 2, kScale, 1.0), kRztOk)
        << RZT_error_text();
    LoadedRasterName = file;
  }

  // Screen 1 drawn by the picture canvas.
  QImage DrawPlan() {
    ImageDeviceContext screen;
    PictureCanvas canvas;
    canvas.m_pDatabase = db_.get();
    const PaperData63& papers = db_->Tables().Papers();
    EXPECT_TRUE(canvas.CreateBitmap(&screen, kPictureWidth, kPictureHeight));
    EXPECT_TRUE(canvas.BeginPicture(&screen, papers.GetPaperSizeX(1), papers.GetPaperSizeY(1)));
    canvas.DrawScreen(1);
    QImage picture = ImageOf(*canvas.PictureBitmap()).copy();
    canvas.EndPicture();
    paper_ = canvas.PaletteColor(299);
    outside_ = canvas.PaletteColor(298);
    raster_ = canvas.PaletteColor(kRasterColourNumber);
    return picture;
  }

  static DeviceColor At(const QImage& image, int x, int y) {
    const QRgb c = image.pixel(x, y);
    return DeviceColor(qRed(c)) | DeviceColor(qGreen(c)) << 8 | DeviceColor(qBlue(c)) << 16;
  }

  DeviceColor paper_ = 0;
  DeviceColor outside_ = 0;
  DeviceColor raster_ = 0;
};

TEST_F(ExampleRasterUnderlayTest, TheRasterShowsUnderTheEntities) {
  const QImage plain = DrawPlan();
  LoadRaster();
  ASSERT_FALSE(HasFatalFailure());
  const QImage underlaid = DrawPlan();
  ASSERT_EQ(plain.size(), underlaid.size());
  ASSERT_NE(paper_, raster_);

  int64_t paperPixels = 0, rasterOnPaper = 0, stillPaper = 0;
  int64_t inkPixels = 0, inkKept = 0;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const DeviceColor before = At(plain, x, y), after = At(underlaid, x, y);
      if (before == paper_) {
        ++paperPixels;
        rasterOnPaper += after == raster_;
        stillPaper += after == paper_;
      } else if (before != raster_ && before != outside_) {
        ++inkPixels;
        inkKept += after == before;
      }
    }
  }
  ASSERT_GT(inkPixels, 1000) << "the plan shows";
  // The raster fills the plan view's frame; the paper's margin outside the
  // frame stays paper.
  EXPECT_GT(rasterOnPaper, paperPixels * 8 / 10);
  EXPECT_EQ(rasterOnPaper + stillPaper, paperPixels) << "only the raster's colour comes in";
  // The entities' lines lie over the raster.
  EXPECT_GT(inkKept, inkPixels * 9 / 10);
}

}  // namespace
