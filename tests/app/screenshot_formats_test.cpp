// The screenshot files read back by Qt's image readers (decoders other than
// the writers' own): PNG and BMP give the picture exactly, JPEG within its
// loss.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "render3d/render_screenshot.h"
#include "tests/app/qt_application.h"
#include "tests/support/temp_folder.h"

namespace {

// A smooth picture with a sharp block, as a shaded model looks.
RenderImage ScreenshotFormatsPicture() {
  RenderImage image;
  image.width = 96;
  image.height = 64;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const bool block = x >= 32 && x < 64 && y >= 16 && y < 48;
      image.rgb.push_back(static_cast<uint8_t>(block ? 200 : x * 2));
      image.rgb.push_back(static_cast<uint8_t>(block ? 90 : y * 3));
      image.rgb.push_back(static_cast<uint8_t>(block ? 40 : 128));
    }
  return image;
}

}  // namespace

TEST(ScreenshotFormatsTest, QtReadsThePicturesBack) {
  EnsureQtApplication();
  const RenderImage image = ScreenshotFormatsPicture();
  TempFolder folder;
  struct Case {
    const char* name;
    const char* format;
    int worst;    // the largest difference of a channel
    double mean;  // the mean difference
  };
  const Case cases[] = {
      {"shot.png", "png", 0, 0},
      {"shot.BMP", "bmp", 0, 0},
      {"shot.jpg", "jpeg", 64, 2.5},
      {"shot.jpeg", "jpeg", 64, 2.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.path() + "/" + c.name;
    std::string error;
    ASSERT_TRUE(WriteRenderImage(image, path, &error)) << error;
    QImageReader reader(QString::fromStdString(path));
    EXPECT_EQ(reader.format(), c.format);
    const QImage read = reader.read().convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(read.width(), image.width);
    ASSERT_EQ(read.height(), image.height);
    int worst = 0;
    double sum = 0;
    for (int y = 0; y < image.height; ++y) {
      const uchar* row = read.constScanLine(y);
      for (int x = 0; x < image.width * 3; ++x) {
        const int difference = std::abs(row[x] - image.rgb[static_cast<size_t>(y) * image.width * 3 + x]);
        worst = std::max(worst, difference);
        sum += difference;
      }
    }
    EXPECT_LE(worst, c.worst);
    EXPECT_LE(sum / static_cast<double>(image.rgb.size()), c.mean);
  }
}
