// The thumbnail of a saved drawing: the screen drawn small by the picture
// canvas the program installs at start-up, as libpng reads it back from
// the file, and what --info tells of it and of the property text.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/store_info.h"
#include "canvas2d/image_device.h"
#include "canvas2d/picture_canvas.h"
#include "document/drawing_file.h"
#include "document/drawing_tables.h"
#include "document/screen_tables.h"
#include "document/view_registry.h"
#include "platform/paths.h"
#include "tests/app/example_drawing_fixture.h"
#include "tests/app/qt_application.h"

namespace {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows from the top
};

// A PNG file decoded by libpng into 8-bit RGB.
bool DecodePng(const std::string& bytes, Picture* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  image.format = PNG_FORMAT_RGB;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->rgb.assign(PNG_IMAGE_SIZE(image), 0);
  const bool read = png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return read;
}

std::string ReadAll(FILE* f) {
  std::string text;
  std::rewind(f);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  return text;
}

class DrawingThumbnailTest : public ExampleDrawingTest {
 protected:
  void SetUp() override {
    ExampleDrawingTest::SetUp();
    EnsureQtApplication();
    ReadExample();
    if (HasFatalFailure()) return;
    EXPECT_EQ(BuildViewList(), kViewListOk);
  }

  // The example saved as a drawing file with the trailer word and a
  // comment; its path.
  std::string SaveExample(int trailerWord) {
    db_->Tables().TrailerWord() = trailerWord;
    db_->Tables().Comment() = "second floor";
    const std::string path = temp_.File("saved" + std::to_string(++saves_) + ".vz");
    EXPECT_EQ(WriteDrawingFile(*db_, path.c_str()), 1);
    return path;
  }

  int saves_ = 0;
};

TEST_F(DrawingThumbnailTest, IsTheScreenDrawnSmall) {
  struct Case {
    int trailerWord;
    int screen;  // the screen the thumbnail shows
  };
  // The current screen is 1: the trailer word names another one, or (out of
  // 1..63) the current one. Screen 2 has a square paper, which fills the
  // whole picture.
  ASSERT_TRUE(db_->Tables().Papers().SetPaperSize(2, 300.0, 300.0, 1.0));
  const Case cases[] = {{0, 1}, {64, 1}, {1, 1}, {2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trailerWord);
    const std::string path = SaveExample(c.trailerWord);
    ASSERT_FALSE(HasFatalFailure());
    DrawingTrailer trailer;
    ASSERT_TRUE(ReadDrawingTrailer(path.c_str(), &trailer));
    EXPECT_EQ(trailer.thumbnailScreen, c.trailerWord);
    Picture thumbnail;
    ASSERT_TRUE(DecodePng(ReadDrawingThumbnail(path.c_str(), trailer), &thumbnail));
    ASSERT_EQ(thumbnail.width, kThumbnailPixels);
    ASSERT_EQ(thumbnail.height, kThumbnailPixels);

    // The same screen drawn by a picture canvas of its own.
    const PaperData63& papers = db_->Tables().Papers();
    PictureCanvas canvas;
    canvas.m_pDatabase = db_.get();
    ImageDeviceContext screen;
    ASSERT_TRUE(canvas.CreateBitmap(&screen, kThumbnailPixels, kThumbnailPixels));
    ASSERT_TRUE(canvas.BeginPicture(&screen, papers.GetPaperSizeX(c.screen), papers.GetPaperSizeY(c.screen)));
    canvas.DrawScreen(c.screen);
    const DeviceBitmap& expected = *canvas.PictureBitmap();
    int differing = 0;
    int ink = 0;
    int outsidePaper = 0;
    const DeviceColor paper = canvas.PaletteColor(299);
    const DeviceColor outside = canvas.PaletteColor(298);
    for (int y = 0; y < kThumbnailPixels; ++y) {
      for (int x = 0; x < kThumbnailPixels; ++x) {
        const uint8_t* p = &thumbnail.rgb[(static_cast<size_t>(y) * kThumbnailPixels + x) * 3];
        const DeviceColor got = DeviceColor{p[0]} | DeviceColor{p[1]} << 8 | DeviceColor{p[2]} << 16;
        differing += got != expected.Pixel(x, y);
        ink += got != paper && got != outside;
        outsidePaper += got == outside;
      }
    }
    canvas.EndPicture();
    EXPECT_EQ(differing, 0);
    // Every sheet of the example shows its plan (it has no view of its
    // own); the A3 paper leaves bands above and below it.
    EXPECT_GT(ink, 100) << "the plan shows";
    if (c.screen == 1)
      EXPECT_GT(outsidePaper, 20 * kThumbnailPixels);
    else
      EXPECT_LT(outsidePaper, 3 * kThumbnailPixels);
  }
}

TEST_F(DrawingThumbnailTest, InfoReportsTheThumbnailAndTheComment) {
  const std::string path = SaveExample(0);
  ASSERT_FALSE(HasFatalFailure());
  DrawingTrailer trailer;
  ASSERT_TRUE(ReadDrawingTrailer(path.c_str(), &trailer));
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(path, &bytes));
  // Only a comment: the name's item is there, empty.
  const std::string expected = std::string("BUKKEN:\0COMMENT:second floor\0", 29);
  EXPECT_EQ(bytes.substr(static_cast<size_t>(trailer.propertyTextPos), trailer.propertyTextSize), expected);

  FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(PrintStoreInfo(path.c_str(), out), 0);
  const std::string text = ReadAll(out);
  std::fclose(out);
  const std::string line =
      "  thumbnail: screen 0, 128 x 128, " + std::to_string(trailer.thumbnailSize) + " bytes of PNG\n";
  EXPECT_NE(text.find(line), std::string::npos) << text;
  EXPECT_NE(text.find("  property text: 29 bytes\n  property name: \n  comment: second floor\n"), std::string::npos)
      << text;
}

TEST_F(DrawingThumbnailTest, WithoutThePainterTheThumbnailIsWhite) {
  ASSERT_NE(GetThumbnailPainter(), nullptr) << "start-up installs the painter";
  SetThumbnailPainter(nullptr);
  const std::string path = temp_.File("white.vz");
  ASSERT_EQ(WriteDrawingFile(*db_, path.c_str()), 1);
  DrawingTrailer trailer;
  ASSERT_TRUE(ReadDrawingTrailer(path.c_str(), &trailer));
  Picture thumbnail;
  ASSERT_TRUE(DecodePng(ReadDrawingThumbnail(path.c_str(), trailer), &thumbnail));
  ASSERT_EQ(thumbnail.rgb.size(), static_cast<size_t>(kThumbnailPixels) * kThumbnailPixels * 3);
  for (uint8_t v : thumbnail.rgb) ASSERT_EQ(v, 0xFF);
}

}  // namespace
