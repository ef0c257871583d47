// The raster library: TIFF files read in every form it takes (checked
// against libtiff writing them), written back as CCITT Group 4 (checked by
// libtiff reading them), refused with a reason when it cannot take them,
// placed and scaled, and rendered into bitmaps.
#include "platform/raster_library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/layer_reset.h"
#include "tests/support/os_checks.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tiff_test_images.h"

namespace {

using tifftest::Picture;
using tifftest::TiffSpec;

constexpr double kMmPerInch = 25.4;

// RZT calls take no handle: they work on one held raster shared by the whole process. The fixture
// therefore resets the layer both before and after each test, so that neither a raster nor a ratio
// left by one test can reach the next.
class RasterLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetPlatformLayer(); }
  void TearDown() override { ResetPlatformLayer(); }

  // Writes the picture with libtiff and loads it, centred on the origin at
  // scale 1.
  void Load(const Picture& picture, const TiffSpec& spec = {}, const char* name = "r.g4") {
    const std::string path = dir_.File(name);
    // A failed ASSERT leaves only this helper, not the calling test. The test then goes on without
    // the new raster, and its later checks fail as well.
    ASSERT_TRUE(tifftest::WriteTiff(path, picture, spec));
    ASSERT_EQ(RZT_load_f(path.c_str(), 0.0, 0.0, 1.0), kRztOk) << RZT_error_text();
  }

  // The whole held raster rendered one bitmap pixel per image pixel.
  Picture RenderWhole(RztFormat format) {
    RztPoint min;
    RztPoint max;
    // The source rectangle is the raster's own extent and the bitmap gets the image's own pixel
    // counts, so one bitmap pixel covers one image pixel whatever scale the raster was loaded at.
    EXPECT_EQ(RZT_max_info(&min, &max), kRztOk);
    int w = 0;
    int h = 0;
    EXPECT_EQ(RZT_info(nullptr, nullptr, &w, &h, nullptr, nullptr, nullptr), kRztOk);
    return Render(format, (min.x + max.x) / 2, (min.y + max.y) / 2, max.x - min.x, max.y - min.y, 0.0, w, h);
  }

  // A bitmap of the layer "MAIN" turned back into a picture (ink: the
  // raster colour or a set bit).
  Picture Render(RztFormat format, double cx, double cy, double width, double height, double angle, int px, int py) {
    // The two colours differ in each channel, and their three bytes differ from one another. A
    // swapped channel order would turn 0x102030 into 0x302010, which matches neither colour and
    // fails the check below.
    RztGDO gdo;
    gdo.format = format;
    gdo.rasterColor = 0x102030;
    gdo.paperColor = 0xf0e0d0;
    // Made before the call so that a refused request can still return a picture of the requested
    // size. It is blank, and gdo.bits is not read in that case.
    Picture p = tifftest::BlankPicture(uint32_t(px), uint32_t(py));
    if (RZT_to_bitmap(&gdo, "MAIN", cx, cy, width, height, angle, px, py, nullptr) != kRztOk) {
      ADD_FAILURE() << RZT_error_text();
      return p;
    }
    EXPECT_EQ(gdo.width, px);
    EXPECT_EQ(gdo.height, py);
    for (int y = 0; y < py; ++y) {
      // Rows are found by the stride and not by the pixel count, because a Mono row takes whole
      // bytes: 9 pixels need a stride of 2.
      const uint8_t* row = gdo.bits + size_t(y) * gdo.stride;
      for (int x = 0; x < px; ++x) {
        bool ink = false;
        if (format == RztFormat::Mono) {
          // The leftmost pixel is the highest bit of its byte. For x = 10 this reads byte 1 and
          // shifts it right by 5.
          ink = (row[x / 8] >> (7 - x % 8)) & 1;
        } else {
          // Three bytes per pixel with red first: 10, 20, 30 in hexadecimal become 0x102030. A
          // pixel must have exactly one of the two colours, so a blended edge counts as a failure.
          const uint32_t rgb = uint32_t(row[3 * x]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x + 2];
          EXPECT_TRUE(rgb == gdo.rasterColor || rgb == gdo.paperColor) << std::hex << rgb;
          ink = rgb == gdo.rasterColor;
        }
        if (ink) p.Set(uint32_t(x), uint32_t(y));
      }
    }
    return p;
  }

  // Tests that list this folder rely on it holding only the files they made themselves.
  TempFolder dir_;
};

// Pictures compare by their ink; a difference names the first pixel.
::testing::AssertionResult SamePicture(const Picture& a, const Picture& b) {
  // Sizes are compared first because the loops below run over the size of a and read b at the same
  // places.
  if (a.width != b.width || a.height != b.height)
    return ::testing::AssertionFailure() << a.width << "x" << a.height << " vs " << b.width << "x" << b.height;
  for (uint32_t y = 0; y < a.height; ++y)
    for (uint32_t x = 0; x < a.width; ++x)
      if (a.Ink(x, y) != b.Ink(x, y)) return ::testing::AssertionFailure() << "pixel " << x << "," << y;
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------
// Forms read, and the Group 4 file written back.

TEST_F(RasterLibraryTest, EveryFormReadsItsPixelsAndSavesAsGroup4) {
  // Strip heights that do not divide the 23 rows leave a short last strip: strips of 5 rows end
  // with one of 3, and strips of 7 or of 3 end with one of 2.
  struct Case {
    const char* name;
    uint16_t compression;
    uint16_t photometric;
    uint16_t bits;
    uint32_t rowsPerStrip;
  } cases[] = {
      {"G4 min-is-white", COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, 1, 0},
      {"G4 min-is-black", COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISBLACK, 1, 0},
      {"G4 strips of 5 rows", COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, 1, 5},
      {"uncompressed bi-level", COMPRESSION_NONE, PHOTOMETRIC_MINISBLACK, 1, 0},
      {"LZW bi-level", COMPRESSION_LZW, PHOTOMETRIC_MINISWHITE, 1, 7},
      {"PackBits bi-level", COMPRESSION_PACKBITS, PHOTOMETRIC_MINISBLACK, 1, 0},
      {"uncompressed grey 8", COMPRESSION_NONE, PHOTOMETRIC_MINISBLACK, 8, 0},
      {"LZW grey 8 min-is-white", COMPRESSION_LZW, PHOTOMETRIC_MINISWHITE, 8, 3},
      {"PackBits grey 4", COMPRESSION_PACKBITS, PHOTOMETRIC_MINISBLACK, 4, 0},
      {"uncompressed grey 2 min-is-white", COMPRESSION_NONE, PHOTOMETRIC_MINISWHITE, 2, 0},
  };
  // At 1 bit a row of 37 pixels takes 4 bytes and 5 bits, at 2 bits 9 and a quarter bytes, at 4
  // bits 18 and a half. A reader that got the row length wrong would shift the rows that follow.
  const Picture picture = tifftest::SamplePicture(37, 23);  // rows end inside a byte
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each form starts with nothing held, so a raster from the case before cannot stand in for one
    // that failed to load.
    ResetRasterLibrary();
    TiffSpec spec;
    spec.compression = c.compression;
    spec.photometric = c.photometric;
    spec.bits = c.bits;
    spec.rowsPerStrip = c.rowsPerStrip;
    // The resolutions differ across and down so that swapping the two would show, both on reading
    // and in the saved file.
    spec.xResolution = 300.0f;
    spec.yResolution = 150.0f;
    const std::string source = dir_.File("in.tif");
    ASSERT_TRUE(tifftest::WriteTiff(source, picture, spec));

    RasterImage image;
    ASSERT_EQ(ReadRasterImage(source.c_str(), &image, nullptr), kRztOk);
    // Sized from what was read and not from the source picture, so SamePicture checks the width
    // and height too.
    Picture read = tifftest::BlankPicture(image.Width(), image.Height());
    for (uint32_t y = 0; y < image.Height(); ++y)
      for (uint32_t x = 0; x < image.Width(); ++x)
        if (image.Ink(x, y)) read.Set(x, y);
    EXPECT_TRUE(SamePicture(read, picture));
    EXPECT_DOUBLE_EQ(image.dpiX, 300.0);
    EXPECT_DOUBLE_EQ(image.dpiY, 150.0);

    ASSERT_EQ(RZT_load_f(source.c_str(), 0.0, 0.0, 1.0), kRztOk) << RZT_error_text();
    const std::string saved = dir_.File("out.g4");
    ASSERT_EQ(RZT_save_f(saved.c_str()), kRztOk) << RZT_error_text();
    const tifftest::ReadBack back = tifftest::ReadTiff(saved);
    ASSERT_TRUE(back.ok);
    // The saved form does not follow the source: 8-bit grey with min-is-black also comes back as
    // one bit per pixel, Group 4, min-is-white.
    EXPECT_EQ(back.compression, COMPRESSION_CCITTFAX4);
    EXPECT_EQ(back.photometric, PHOTOMETRIC_MINISWHITE);
    EXPECT_EQ(back.bits, 1);
    EXPECT_EQ(back.samples, 1);
    EXPECT_EQ(back.resolutionUnit, RESUNIT_INCH);
    EXPECT_FLOAT_EQ(back.xResolution, 300.0f);
    EXPECT_FLOAT_EQ(back.yResolution, 150.0f);
    EXPECT_TRUE(SamePicture(back.picture, picture));
    // And the saved file loads again to the same image.
    ASSERT_EQ(RZT_load_f(saved.c_str(), 0.0, 0.0, 1.0), kRztOk);
    EXPECT_TRUE(SamePicture(RenderWhole(RztFormat::Mono), picture));
  }
}

TEST_F(RasterLibraryTest, SizeOnPaperComesFromThePixelsAndTheResolution) {
  // dpiX and dpiY are the expected results. 80 pixels per centimetre times 2.54 gives 203.2 dpi. A
  // resolution without a unit is not used, so 300 becomes the default, as do a missing resolution
  // and a zero one. When only the value across is stored, it serves for both directions.
  struct Case {
    const char* name;
    bool resolution;
    float x, y;
    uint16_t unit;
    bool yToo;
    double dpiX, dpiY;
  } cases[] = {
      {"inches", true, 200.0f, 100.0f, RESUNIT_INCH, true, 200.0, 100.0},
      {"centimetres", true, 80.0f, 80.0f, RESUNIT_CENTIMETER, true, 203.2, 203.2},
      {"no unit", true, 300.0f, 300.0f, RESUNIT_NONE, true, kRasterDefaultDpi, kRasterDefaultDpi},
      {"no resolution", false, 0.0f, 0.0f, RESUNIT_INCH, true, kRasterDefaultDpi, kRasterDefaultDpi},
      {"only across", true, 250.0f, 0.0f, RESUNIT_INCH, false, 250.0, 250.0},
      {"zero", true, 0.0f, 0.0f, RESUNIT_INCH, true, kRasterDefaultDpi, kRasterDefaultDpi},
  };
  const Picture picture = tifftest::SamplePicture(40, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the raster of the case before would still be held, and the kRztNoRaster check
    // below would fail from the second case on.
    ResetRasterLibrary();
    TiffSpec spec;
    spec.resolution = c.resolution;
    spec.xResolution = c.x;
    spec.yResolution = c.y;
    spec.resolutionUnit = c.unit;
    spec.yResolutionToo = c.yToo;
    const std::string path = dir_.File("info.g4");
    ASSERT_TRUE(tifftest::WriteTiff(path, picture, spec));
    // In the first case 40 pixels at 200 dpi are 0.2 inch, or 5.08 mm, and 30 pixels at 100 dpi
    // are 7.62 mm.
    const double widthMm = 40 / c.dpiX * kMmPerInch;
    const double heightMm = 30 / c.dpiY * kMmPerInch;

    double w = 0, h = 0, resolution[2] = {0, 0};
    int px = 0, py = 0;
    // Asking about a file does not make it the held raster: RZT_info still answers kRztNoRaster
    // after this call.
    ASSERT_EQ(RZT_file_info(path.c_str(), &w, &h, &px, &py, resolution), kRztOk) << RZT_error_text();
    EXPECT_NEAR(w, widthMm, 1e-9);
    EXPECT_NEAR(h, heightMm, 1e-9);
    EXPECT_EQ(px, 40);
    EXPECT_EQ(py, 30);
    EXPECT_NEAR(resolution[0], c.dpiX, 1e-4);
    EXPECT_NEAR(resolution[1], c.dpiY, 1e-4);
    // Outputs passed null are skipped.
    EXPECT_EQ(RZT_file_info(path.c_str(), &w, nullptr, nullptr, nullptr, nullptr), kRztOk);

    // Loading does not need the file's size first; the held raster reports
    // the same.
    EXPECT_EQ(RZT_info(&w, &h, &px, &py, nullptr, nullptr, nullptr), kRztNoRaster);
    ASSERT_EQ(RZT_load_f(path.c_str(), 0.0, 0.0, 1.0), kRztOk);
    double dpiX = 0, dpiY = 0;
    int bits = 0;
    ASSERT_EQ(RZT_info(&w, &h, &px, &py, &dpiX, &dpiY, &bits), kRztOk);
    EXPECT_NEAR(w, widthMm, 1e-9);
    EXPECT_NEAR(h, heightMm, 1e-9);
    EXPECT_EQ(px, 40);
    EXPECT_EQ(py, 30);
    EXPECT_NEAR(dpiX, c.dpiX, 1e-4);
    EXPECT_NEAR(dpiY, c.dpiY, 1e-4);
    EXPECT_EQ(bits, 1);
  }
}

// ---------------------------------------------------------------------------
// Files refused: a status and a reason; the raster held so far stays.

TEST_F(RasterLibraryTest, FilesItCannotTakeAreRefusedWithAReason) {
  const Picture small = tifftest::SamplePicture(20, 10);
  // make puts something at the path and returns whether that worked, so a setup that failed stops
  // the test instead of passing for a refusal. The "missing" case makes nothing on purpose.
  struct Case {
    const char* name;
    std::function<bool(const std::string&)> make;
    int status;
  } cases[] = {
      {"missing", [](const std::string&) { return true; }, kRztOpenFailed},
      {"folder", [](const std::string& p) { return ::mkdir(p.c_str(), 0700) == 0; }, kRztOpenFailed},
      // Opened without waiting for a writer.
      {"FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, kRztOpenFailed},
      {"not a TIFF",
       [](const std::string& p) {
         WriteWholeFile(p, "P4\n8 8\nnot a tiff at all");
         return true;
       },
       kRztOpenFailed},
      {"tiled",
       [&](const std::string& p) {
         TiffSpec s;
         s.tiled = true;
         s.compression = COMPRESSION_NONE;
         return tifftest::WriteTiff(p, small, s);
       },
       kRztUnsupported},
      {"RGB",
       [&](const std::string& p) {
         TiffSpec s;
         s.samples = 3;
         s.bits = 8;
         s.compression = COMPRESSION_NONE;
         return tifftest::WriteTiff(p, small, s);
       },
       kRztUnsupported},
      {"grey of 16 bits",
       [&](const std::string& p) {
         TiffSpec s;
         s.bits = 16;
         s.photometric = PHOTOMETRIC_MINISBLACK;
         s.compression = COMPRESSION_NONE;
         return tifftest::WriteTiff(p, small, s);
       },
       kRztUnsupported},
      {"Deflate",
       [&](const std::string& p) {
         TiffSpec s;
         s.compression = COMPRESSION_ADOBE_DEFLATE;
         return tifftest::WriteTiff(p, small, s);
       },
       kRztUnsupported},
      {"too wide", [](const std::string& p) { return tifftest::WriteClaimedSize(p, kRasterMaxSide + 1, 10); },
       kRztTooLarge},
      {"too many pixels", [](const std::string& p) { return tifftest::WriteClaimedSize(p, 200000, 200000); },
       kRztTooLarge},
      {"data cut short", [](const std::string& p) { return tifftest::WriteClaimedSize(p, 640, 480, COMPRESSION_NONE); },
       kRztDamaged},
  };
  // A good raster of 20 by 10 pixels is held before the first refusal. Its size is asked for again
  // after each bad file, so a load that dropped the old raster before the new one was complete
  // would be noticed.
  Load(small, {}, "held.g4");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.File(std::string("bad-") + c.name);
    ASSERT_TRUE(c.make(path));
    EXPECT_EQ(RZT_load_f(path.c_str(), 0.0, 0.0, 1.0), c.status);
    EXPECT_STRNE(RZT_error_text(), "");
    // The header alone is refused the same way, except for data that only
    // decoding finds damaged.
    if (c.status != kRztDamaged) {
      // The starting value is one that no width can have. Finding it unchanged shows that a
      // refused call does not write its outputs.
      double w = -1;
      EXPECT_EQ(RZT_file_info(path.c_str(), &w, nullptr, nullptr, nullptr, nullptr), c.status);
      EXPECT_EQ(w, -1);
    }
    int px = 0, py = 0;
    ASSERT_EQ(RZT_info(nullptr, nullptr, &px, &py, nullptr, nullptr, nullptr), kRztOk);
    EXPECT_EQ(px, 20);
    EXPECT_EQ(py, 10);
    // The refusals above left a reason behind; the successful RZT_info call has cleared it. The
    // text must therefore be read before the next call that succeeds.
    EXPECT_STREQ(RZT_error_text(), "");
  }
}

TEST_F(RasterLibraryTest, BadArgumentsAreRefused) {
  // The length is the limit itself, which pins the edge: a path of exactly kRasterPathSize
  // characters is already too long.
  const std::string longPath(kRasterPathSize, 'a');
  EXPECT_EQ(RZT_load_f(nullptr, 0, 0, 1), kRztBadArgument);
  EXPECT_EQ(RZT_load_f("", 0, 0, 1), kRztBadArgument);
  EXPECT_EQ(RZT_load_f(longPath.c_str(), 0, 0, 1), kRztBadArgument);
  EXPECT_EQ(RZT_file_info(longPath.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr), kRztBadArgument);
  // NaN compares false with everything, so a test for ratio <= 0 alone would let it through, and
  // infinity would pass a test for being positive. Both need a check of their own.
  for (double ratio : {0.0, -1.0, double(NAN), double(INFINITY)})
    EXPECT_EQ(RZT_rast_env(ratio, nullptr), kRztBadArgument) << ratio;
  // The ratio 2.0 is a valid one, so only the non-null second pointer can cause this refusal. The
  // ratio then still reads 1.0: none of the refused calls has changed it.
  int reserved = 0;
  EXPECT_EQ(RZT_rast_env(2.0, &reserved), kRztBadArgument);
  EXPECT_DOUBLE_EQ(RZT_ratio(), 1.0);
  EXPECT_EQ(RZT_rast_env(2.5, nullptr), kRztOk);
  EXPECT_DOUBLE_EQ(RZT_ratio(), 2.5);

  const std::string path = dir_.File("r.g4");
  // The file itself is good, so the refusals that follow can only come from the scale or the
  // origin. Nothing is held afterwards, although a valid path was given each time.
  ASSERT_TRUE(tifftest::WriteTiff(path, tifftest::SamplePicture(16, 16)));
  for (double scale : {0.0, -20.0, double(NAN)}) EXPECT_EQ(RZT_load_f(path.c_str(), 0, 0, scale), kRztBadArgument);
  EXPECT_EQ(RZT_load_f(path.c_str(), NAN, 0, 20), kRztBadArgument);
  EXPECT_EQ(RZT_info(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), kRztNoRaster);
}

// ---------------------------------------------------------------------------
// Saving.

TEST_F(RasterLibraryTest, NothingHeldSavesNothingAndLeavesTheFile) {
  const std::string path = dir_.File("keep.g4");
  WriteWholeFile(path, "the user's raster");
  EXPECT_EQ(RZT_save_f(path.c_str()), kRztNoRaster);
  EXPECT_EQ(ReadWholeFile(path), "the user's raster");
  // The listing shows more than the unchanged content does: the refused save left no second file,
  // not even a temporary one, beside the target.
  EXPECT_EQ(FolderNames(dir_.path()), std::vector<std::string>{"keep.g4"});
}

TEST_F(RasterLibraryTest, ASaveReplacesTheFileWholeOrNotAtAll) {
  const Picture picture = tifftest::SamplePicture(64, 48);
  Load(picture, {}, "a.g4");
  const std::string target = dir_.File("b.g4");
  WriteWholeFile(target, "old");

  // A full disk: the old file stays and no part of the new one is left.
  const int code = RunWithFileSizeLimit(40, [&] { return RZT_save_f(target.c_str()); });
  // The header and directory of a TIFF alone need more than 40 bytes, so the limit is hit however
  // well the picture compresses.
  EXPECT_EQ(code, kRztWriteFailed);
  EXPECT_EQ(ReadWholeFile(target), "old");
  // A folder that does not exist.
  EXPECT_EQ(RZT_save_f(dir_.File("no/such.g4").c_str()), kRztWriteFailed);
  EXPECT_STRNE(RZT_error_text(), "");

  // The same target now succeeds without another load, so the two failed saves have left the held
  // raster as it was.
  ASSERT_EQ(RZT_save_f(target.c_str()), kRztOk);
  EXPECT_TRUE(SamePicture(tifftest::ReadTiff(target).picture, picture));
  // Only the loaded file and the target remain after one good and two failed saves; a leftover
  // working file would show up here.
  EXPECT_EQ(FolderNames(dir_.path()), (std::vector<std::string>{"a.g4", "b.g4"}));
}

// ---------------------------------------------------------------------------
// Placement and rendering.

TEST_F(RasterLibraryTest, TheExtentIsTheSizeTimesTheScaleAroundTheOrigin) {
  const std::string path = dir_.File("r.g4");
  ASSERT_TRUE(tifftest::WriteTiff(path, tifftest::SamplePicture(40, 20)));  // 200 dpi
  // Gives 5.08 mm by 2.54 mm. At scale 20 the raster is 101.6 wide, so half of it, w * 10 = 50.8,
  // lies on each side of the origin: x runs from 49.2 to 150.8, and y from 24.6 to 75.4.
  const double w = 40 / 200.0 * kMmPerInch;
  const double h = 20 / 200.0 * kMmPerInch;
  RztPoint min, max;
  EXPECT_EQ(RZT_max_info(&min, &max), kRztNoRaster);
  EXPECT_EQ(RZT_display_scale(10.0), kRztNoRaster);
  ASSERT_EQ(RZT_load_f(path.c_str(), 100.0, 50.0, 20.0), kRztOk);
  ASSERT_EQ(RZT_max_info(&min, &max), kRztOk);
  EXPECT_NEAR(min.x, 100.0 - w * 10, 1e-9);
  EXPECT_NEAR(max.x, 100.0 + w * 10, 1e-9);
  EXPECT_NEAR(min.y, 50.0 - h * 10, 1e-9);
  EXPECT_NEAR(max.y, 50.0 + h * 10, 1e-9);

  ASSERT_EQ(RZT_display_scale(10.0), kRztOk);
  ASSERT_EQ(RZT_max_info(&min, &max), kRztOk);
  // The new scale replaces the loaded one and does not multiply it: half the width is now 5.08 *
  // 10 / 2 = 25.4, so min.x is 74.6. The origin stays at 100, 50.
  EXPECT_NEAR(min.x, 100.0 - w * 5, 1e-9);
  EXPECT_NEAR(max.y, 50.0 + h * 5, 1e-9);
  // A refused scale leaves the last good one in force, so the extent is still that of scale 10.
  EXPECT_EQ(RZT_display_scale(0.0), kRztBadArgument);
  ASSERT_EQ(RZT_max_info(&min, &max), kRztOk);
  EXPECT_NEAR(min.x, 100.0 - w * 5, 1e-9);
}

TEST_F(RasterLibraryTest, OnePixelPerImagePixelGivesThePictureInBothFormats) {
  const Picture picture = tifftest::SamplePicture(45, 31);
  Load(picture);
  EXPECT_TRUE(SamePicture(RenderWhole(RztFormat::Mono), picture));
  EXPECT_TRUE(SamePicture(RenderWhole(RztFormat::Rgb), picture));
}

TEST_F(RasterLibraryTest, AReducedImageKeepsItsThinLines) {
  // Going from 64 to 8 pixels, each bitmap pixel stands for a block of 8 by 8 image pixels and
  // must be ink as soon as one of them is. Taking a single sample from each block could miss both
  // the line and the dot.
  Picture picture = tifftest::BlankPicture(64, 64);
  for (uint32_t y = 0; y < 64; ++y) picture.Set(13, y);  // a line one pixel wide
  picture.Set(50, 9);                                    // and a dot
  Load(picture);
  const double side = 64 / 200.0 * kMmPerInch;
  const Picture small = Render(RztFormat::Rgb, 0.0, 0.0, side, side, 0.0, 8, 8);
  Picture expected = tifftest::BlankPicture(8, 8);
  // The line at column 13 falls into block 13 / 8 = 1 of each row. The dot at 50, 9 falls into
  // column 6, row 1.
  for (uint32_t y = 0; y < 8; ++y) expected.Set(1, y);
  expected.Set(6, 1);
  EXPECT_TRUE(SamePicture(small, expected));
}

TEST_F(RasterLibraryTest, WhatLiesOutsideTheImageIsPaper) {
  // With ink everywhere inside the image, paper in a bitmap can only come from outside it.
  Picture picture = tifftest::BlankPicture(16, 16);
  for (auto& p : picture.ink) p = 1;  // all ink
  Load(picture);
  // 16 pixels at 200 dpi are 2.032 mm, so the raster reaches from -1.016 to 1.016. A source
  // centred at 1.016 runs from 0 to 2.032: its columns 0 to 7 lie on the raster and columns 8 to
  // 15 beyond it.
  const double side = 16 / 200.0 * kMmPerInch;
  // Source moved half a raster to the right: its right half lies outside.
  const Picture half = Render(RztFormat::Mono, side / 2, 0.0, side, side, 0.0, 16, 16);
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 16; ++x) EXPECT_EQ(half.Ink(x, y), x < 8) << x << "," << y;
  // Wholly outside: all paper.
  const Picture away = Render(RztFormat::Rgb, 10 * side, 0.0, side, side, 0.0, 4, 4);
  for (uint8_t ink : away.ink) EXPECT_EQ(ink, 0);
}

TEST_F(RasterLibraryTest, ATurnedSourceTurnsThePicture) {
  const Picture picture = tifftest::SamplePicture(21, 13);
  Load(picture);
  const double w = 21 / 200.0 * kMmPerInch;
  const double h = 13 / 200.0 * kMmPerInch;
  const Picture turned = Render(RztFormat::Mono, 0.0, 0.0, w, h, 180.0, 21, 13);
  // The angle is in degrees, so 180 is a half turn and bitmap pixel x, y shows image pixel 20 - x,
  // 12 - y. The top left pixel shows 20, 12, and the middle one at 10, 6 stays where it is.
  Picture expected = tifftest::BlankPicture(21, 13);
  for (uint32_t y = 0; y < 13; ++y)
    for (uint32_t x = 0; x < 21; ++x)
      if (picture.Ink(20 - x, 12 - y)) expected.Set(x, y);
  EXPECT_TRUE(SamePicture(turned, expected));
}

TEST_F(RasterLibraryTest, TheSelectionLayerIsEmptyAndRequestsAreChecked) {
  RztGDO gdo;
  EXPECT_EQ(RZT_to_bitmap(&gdo, "MAIN", 0, 0, 1, 1, 0, 4, 4, nullptr), kRztNoRaster);
  Load(tifftest::SamplePicture(16, 16));
  double position[4] = {};
  // Covers the selection layer's Rgb form: 5 pixels of 3 bytes give a stride of 15 with no
  // padding. Its bytes are all zero, not the paper colour.
  ASSERT_EQ(RZT_to_bitmap(&gdo, "SELECT", 1.0, 2.0, 4.0, 6.0, 0.0, 5, 3, position), kRztOk);
  EXPECT_EQ(gdo.width, 5);
  EXPECT_EQ(gdo.height, 3);
  EXPECT_EQ(gdo.stride, 15);
  for (int i = 0; i < 15 * 3; ++i) EXPECT_EQ(gdo.bits[i], 0) << i;  // ORed over the image, changes nothing
  // position receives the corners of the source rectangle, lower values first. Centre 1, 2 with
  // size 4 by 6 gives 1 - 2 = -1 and 2 - 3 = -1, then 1 + 2 = 3 and 2 + 3 = 5.
  EXPECT_DOUBLE_EQ(position[0], -1.0);
  EXPECT_DOUBLE_EQ(position[1], -1.0);
  EXPECT_DOUBLE_EQ(position[2], 3.0);
  EXPECT_DOUBLE_EQ(position[3], 5.0);
  // The same RztGDO may be used again with another format. 9 pixels are one more than a byte
  // holds, so the stride is 2.
  gdo.format = RztFormat::Mono;
  ASSERT_EQ(RZT_to_bitmap(&gdo, "SELECT", 0, 0, 1, 1, 0, 9, 2, nullptr), kRztOk);
  EXPECT_EQ(gdo.stride, 2);

  // A raster is held by now, so kRztBadArgument must come from the request itself. In the last
  // case the product is what counts: 16384 by 16384 is 268,435,456 pixels.
  struct Case {
    const char* name;
    const char* layer;
    double width;
    int px, py;
  } cases[] = {
      {"unknown layer", "OTHER", 1.0, 4, 4},
      {"no layer", nullptr, 1.0, 4, 4},
      {"empty source", "MAIN", 0.0, 4, 4},
      {"no pixels", "MAIN", 1.0, 0, 4},
      {"too many pixels", "MAIN", 1.0, 1 << 14, 1 << 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RZT_to_bitmap(&gdo, c.layer, 0, 0, c.width, 1.0, 0, c.px, c.py, nullptr), kRztBadArgument);
  }
  EXPECT_EQ(RZT_to_bitmap(nullptr, "MAIN", 0, 0, 1, 1, 0, 4, 4, nullptr), kRztBadArgument);

  EXPECT_EQ(RZT_bitmap_free(), kRztOk);
  EXPECT_EQ(RZT_initial(241), kRztOk);
  // Clearing drops the held raster, so both asking about it and saving it answer kRztNoRaster
  // again.
  EXPECT_EQ(RZT_clear(), kRztOk);
  EXPECT_EQ(RZT_info(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), kRztNoRaster);
  EXPECT_EQ(RZT_save_f(dir_.File("x.g4").c_str()), kRztNoRaster);
}

}  // namespace
