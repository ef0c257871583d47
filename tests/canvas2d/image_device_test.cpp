// The image device contexts: the program's 1-pixel lines against the
// analytic pixel set, raster operations, regions against Qt's own aliased
// polygon fill, block transfers with their colour conversions, the window
// device, fonts and glyph outlines, picture files -- and the recording
// context's log.
#include "canvas2d/image_device.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "canvas2d/qimage_access.h"
#include "canvas2d/recording_device.h"
#include "platform/text.h"
#include "tests/canvas2d/gui_application.h"
#include "tests/canvas2d/image_surface.h"
#include "tests/support/temp_folder.h"

// A namespace of its own: the batched build compiles the canvas tests in
// one unit.
namespace image_device_tests {

constexpr DeviceColor kRed = 0x0000FF;
constexpr DeviceColor kWhite = 0xFFFFFF;

using Surface = ImageSurface;

// The analytic line: at each step i of the longer side the pixel nearest
// to the exact point, halves rounded away from the start; the end left out.
PixelSet AnalyticLine(int x0, int y0, int x1, int y1, int w, int h) {
  PixelSet out;
  const int dx = x1 - x0;
  const int dy = y1 - y0;
  const int n = std::max(std::abs(dx), std::abs(dy));
  for (int i = 0; i < n; ++i) {
    auto near = [](double v) { return v >= 0 ? std::floor(v + 0.5) : -std::floor(-v + 0.5); };
    const int x = x0 + static_cast<int>(near(static_cast<double>(i) * dx / n));
    const int y = y0 + static_cast<int>(near(static_cast<double>(i) * dy / n));
    if (x >= 0 && y >= 0 && x < w && y < h) out.insert({x, y});
  }
  return out;
}

TEST(ImageDeviceTest, ThinLinesSetTheAnalyticPixelsAndLeaveOutTheEnd) {
  struct Case {
    int x0, y0, x1, y1;
  };
  const Case cases[] = {
      {0, 0, 10, 0},
      {10, 0, 0, 0},
      {3, 3, 3, 20},
      {5, 5, 20, 9},
      {20, 9, 5, 5},
      {2, 30, 9, 3},
      {40, 40, 10, 47},
      {0, 0, 63, 63},
      {63, 0, 0, 63},
      {7, 2, 12, 60},
      {-20, 5, 80, 30},      // crosses the
                             // edges
      {-100, -100, -1, -1},  // wholly outside
      {30, -1000, 31, 1000},
      {-5000, 10, 5000, 12},
  };
  for (const Case& c : cases) {
    Surface s;
    s.dc.SelectPen(DevicePen{kRed, 1, false});
    s.dc.MoveTo(c.x0, c.y0);
    s.dc.LineTo(c.x1, c.y1);
    EXPECT_EQ(s.Not(kWhite), AnalyticLine(c.x0, c.y0, c.x1, c.y1, 64, 64))
        << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1;
  }
}

TEST(ImageDeviceTest, ALineAcrossTheWholeCoordinateRangeKeepsItsPixels) {
  Surface s;
  s.dc.SelectPen(DevicePen{kRed, 1, false});
  const int32_t x0 = -2147483000, y0 = -1000000000, x1 = 2147483000, y1 = 1000000000;
  s.dc.MoveTo(x0, y0);
  s.dc.LineTo(x1, y1);
  const long double n = static_cast<long double>(x1) - x0;
  const long double dy = static_cast<long double>(y1) - y0;
  PixelSet expected;
  for (int x = 0; x < 64; ++x) {
    const long double i = static_cast<long double>(x) - x0;
    const int64_t y = y0 + static_cast<int64_t>(std::floor(i * dy / n + 0.5L));
    if (y >= 0 && y < 64) expected.insert({x, static_cast<int>(y)});
  }
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(s.Not(kWhite), expected);
}

TEST(ImageDeviceTest, RasterOperationsCombineEachPixelOnce) {
  Surface s;
  s.dc.FillRect(DeviceRect{0, 0, 64, 64}, 0x336699);
  s.dc.SelectPen(DevicePen{0x0F0F0F, 1, false});
  struct Case {
    RasterOp op;
    DeviceColor expected;
  };
  const Case cases[] = {{RasterOp::kCopyPen, 0x0F0F0F},
                        {RasterOp::kXorPen, 0x336699 ^ 0x0F0F0F},
                        {RasterOp::kMaskPen, 0x336699 & 0x0F0F0F},
                        {RasterOp::kMergePen, 0x336699 | 0x0F0F0F}};
  int row = 0;
  for (const Case& c : cases) {
    s.dc.SetRasterOp(c.op);
    // A polyline that comes back over its own start pixel only at its end,
    // which LineTo leaves out.
    s.dc.MoveTo(0, row);
    s.dc.LineTo(20, row);
    EXPECT_EQ(s.dc.GetPixel(0, row), c.expected);
    EXPECT_EQ(s.dc.GetPixel(19, row), c.expected);
    EXPECT_EQ(s.dc.GetPixel(20, row), 0x336699u);
    row += 2;
  }
  // An exclusive-or line drawn twice, thin and wide, leaves nothing.
  Surface x;
  const QImage before = ImageOf(*x.bitmap).copy();
  x.dc.SetRasterOp(RasterOp::kXorPen);
  for (int width : {1, 5}) {
    x.dc.SelectPen(DevicePen{kRed, width, false});
    for (int pass = 0; pass < 2; ++pass) {
      x.dc.MoveTo(3, 7);
      x.dc.LineTo(50, 41);
    }
    EXPECT_EQ(ImageOf(*x.bitmap), before) << "width " << width;
  }
}

TEST(ImageDeviceTest, WidePensAreRoundAndReachPastTheEnd) {
  Surface s;
  s.dc.SelectPen(DevicePen{kRed, 5, false});
  s.dc.MoveTo(20, 20);
  s.dc.LineTo(40, 20);
  // 5 pixels wide around the pixel centres; round ends: the cap reaches 2
  // pixels past each end on the axis, less at the diagonal.
  for (int y = 18; y <= 22; ++y) EXPECT_EQ(s.dc.GetPixel(30, y), kRed) << y;
  EXPECT_EQ(s.dc.GetPixel(30, 17), kWhite);
  EXPECT_EQ(s.dc.GetPixel(30, 23), kWhite);
  EXPECT_EQ(s.dc.GetPixel(42, 20), kRed);
  EXPECT_EQ(s.dc.GetPixel(43, 20), kWhite);
  EXPECT_EQ(s.dc.GetPixel(18, 20), kRed);
  EXPECT_EQ(s.dc.GetPixel(17, 20), kWhite);
  EXPECT_EQ(s.dc.GetPixel(42, 22), kWhite);
  // Nothing but the pen colour: no antialiasing.
  for (const auto& p : s.Not(kWhite)) EXPECT_EQ(s.dc.GetPixel(p.first, p.second), kRed);
}

// The analytic wide line: the pixels whose centres lie within half the
// width of the segment between the end pixels' centres (an even width half
// a pixel up and left).
PixelSet AnalyticWideLine(int x0, int y0, int x1, int y1, int width, int w, int h) {
  PixelSet out;
  const double shift = width % 2 == 0 ? 0.5 : 0.0;
  const double ax = x0 - shift, ay = y0 - shift, bx = x1 - shift, by = y1 - shift;
  const double l2 = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double t = l2 > 0 ? ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / l2 : 0;
      t = std::clamp(t, 0.0, 1.0);
      const double px = ax + t * (bx - ax) - x, py = ay + t * (by - ay) - y;
      if (std::sqrt(px * px + py * py) <= width / 2.0 + 1e-9) out.insert({x, y});
    }
  }
  return out;
}

TEST(ImageDeviceTest, WideLinesSetThePixelsWithinHalfTheirWidth) {
  struct Case {
    int x0, y0, x1, y1, width;
  };
  const Case cases[] = {{10, 20, 50, 20, 2}, {10, 20, 50, 20, 3}, {20, 5, 20, 60, 4},   {5, 7, 58, 41, 3},
                        {50, 10, 12, 55, 7}, {30, 30, 30, 30, 5}, {-30, 70, 90, -10, 6}};
  for (const Case& c : cases) {
    Surface s;
    s.dc.SelectPen(DevicePen{kRed, c.width, false});
    s.dc.MoveTo(c.x0, c.y0);
    s.dc.LineTo(c.x1, c.y1);
    const PixelSet expected = AnalyticWideLine(c.x0, c.y0, c.x1, c.y1, c.width, 64, 64);
    PixelSet differ;
    const PixelSet drawn = s.Not(kWhite);
    std::set_symmetric_difference(drawn.begin(), drawn.end(), expected.begin(), expected.end(),
                                  std::inserter(differ, differ.end()));
    EXPECT_EQ(differ, PixelSet{}) << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1 << " width " << c.width;
  }
  // An even width covers that many pixels across an axis-parallel line.
  Surface s;
  s.dc.SelectPen(DevicePen{kRed, 4, false});
  s.dc.MoveTo(10, 20);
  s.dc.LineTo(50, 20);
  int rows = 0;
  for (int y = 0; y < 64; ++y) rows += s.dc.GetPixel(30, y) == kRed;
  EXPECT_EQ(rows, 4);
}

TEST(ImageDeviceTest, SetPixelGetPixelAndTheExcludedRectangles) {
  Surface s(8, 8);
  EXPECT_EQ(s.dc.SetPixel(3, 4, 0x123456), 0x123456u);
  EXPECT_EQ(s.dc.GetPixel(3, 4), 0x123456u);
  EXPECT_EQ(s.dc.SetPixel(8, 0, kRed), kInvalidColor);
  EXPECT_EQ(s.dc.GetPixel(-1, 0), kInvalidColor);
  s.dc.ExcludeClipRect(DeviceRect{2, 0, 4, 8});
  s.dc.SelectPen(DevicePen{kRed, 1, false});
  s.dc.MoveTo(0, 1);
  s.dc.LineTo(8, 1);
  EXPECT_EQ(s.dc.GetPixel(1, 1), kRed);
  EXPECT_EQ(s.dc.GetPixel(2, 1), kWhite);
  EXPECT_EQ(s.dc.GetPixel(4, 1), kRed);
  s.dc.ResetClip();
  s.dc.MoveTo(0, 2);
  s.dc.LineTo(8, 2);
  EXPECT_EQ(s.dc.GetPixel(2, 2), kRed);
  // Without a bitmap nothing answers a colour.
  ImageDeviceContext empty;
  EXPECT_EQ(empty.GetPixel(0, 0), kInvalidColor);
  EXPECT_EQ(empty.SetPixel(0, 0, kRed), kInvalidColor);
}

// The viewport origin moves every call: each drawing made with origin
// (dx, dy) at point p sets the pixels the same drawing sets without one at
// p + (dx, dy); a transfer also reads its source at the source's origin.
TEST(ImageDeviceTest, TheViewportOriginOffsetsEveryCall) {
  constexpr int kDx = 7, kDy = -3;
  Surface pattern(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) (void)pattern.dc.SetPixel(x, y, static_cast<DeviceColor>(x * 16 + y));
  struct Case {
    const char* name;
    void (*draw)(DeviceContext& dc, int ox, int oy, DeviceContext& source);
  };
  const Case cases[] = {
      {"thin line",
       [](DeviceContext& dc, int ox, int oy, DeviceContext&) {
         dc.SelectPen(DevicePen{kRed, 1, false});
         dc.MoveTo(2 + ox, 5 + oy);
         dc.LineTo(20 + ox, 12 + oy);
       }},
      {"wide xor line",
       [](DeviceContext& dc, int ox, int oy, DeviceContext&) {
         dc.SelectPen(DevicePen{kRed, 4, false});
         dc.SetRasterOp(RasterOp::kXorPen);
         dc.MoveTo(3 + ox, 20 + oy);
         dc.LineTo(25 + ox, 8 + oy);
       }},
      {"pixel", [](DeviceContext& dc, int ox, int oy, DeviceContext&) { (void)dc.SetPixel(4 + ox, 9 + oy, 0x123456); }},
      {"rectangle",
       [](DeviceContext& dc, int ox, int oy, DeviceContext&) {
         dc.FillRect(DeviceRect{1 + ox, 6 + oy, 9 + ox, 14 + oy}, 0x00FF00);
       }},
      {"ellipse and arc",
       [](DeviceContext& dc, int ox, int oy, DeviceContext&) {
         dc.SelectPen(DevicePen{kRed, 1, false});
         dc.SelectBrush(DeviceBrush{0x00FF00, false});
         dc.Ellipse(DeviceRect{2 + ox, 4 + oy, 14 + ox, 12 + oy});
         dc.Arc(DeviceRect{10 + ox, 10 + oy, 26 + ox, 24 + oy}, 30 + ox, 17 + oy, 18 + ox, 5 + oy);
       }},
      {"region",
       [](DeviceContext& dc, int ox, int oy, DeviceContext&) {
         const DevicePoint points[] = {{3 + ox, 5 + oy}, {20 + ox, 9 + oy}, {8 + ox, 22 + oy}};
         dc.FillRegion(*dc.CreatePolygonRegion(points, 3), DeviceBrush{0xFF0000, false});
       }},
      {"excluded rectangle",
       [](DeviceContext& dc, int ox, int oy, DeviceContext&) {
         dc.ExcludeClipRect(DeviceRect{5 + ox, 0 + oy, 9 + ox, 30 + oy});
         dc.FillRect(DeviceRect{0 + ox, 8 + oy, 20 + ox, 12 + oy}, 0x0000FF);
         dc.ResetClip();
       }},
      {"transfer",
       [](DeviceContext& dc, int ox, int oy, DeviceContext& source) {
         // The source's origin is (2, 1): its point (3, 4) is pixel (5, 5).
         (void)source.SetViewportOrigin(DevicePoint{2, 1});
         (void)dc.BitBlt(4 + ox, 6 + oy, 10, 8, &source, 3, 4, BlitOp::kSrcCopy);
         (void)source.SetViewportOrigin(DevicePoint{0, 0});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface moved(32, 32), plain(32, 32);
    EXPECT_EQ(moved.dc.SetViewportOrigin(DevicePoint{kDx, kDy}).x, 0);
    c.draw(moved.dc, 0, 0, pattern.dc);
    c.draw(plain.dc, kDx, kDy, pattern.dc);
    EXPECT_EQ(moved.dc.GetViewportOrigin().x, kDx);
    EXPECT_EQ(moved.Not(kWhite), plain.Not(kWhite));
    EXPECT_FALSE(plain.Not(kWhite).empty());
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) ASSERT_EQ(moved.bitmap->Pixel(x, y), plain.bitmap->Pixel(x, y)) << x << "," << y;
    // Reading goes through the origin too.
    EXPECT_EQ(moved.dc.GetPixel(3 - kDx, 4 - kDy), moved.bitmap->Pixel(3, 4));
  }
}

// Qt's own aliased fill of a polygon with the odd-even rule.
PixelSet ImageDeviceQtFill(const std::vector<DevicePoint>& points, int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  QPolygon polygon;
  for (const DevicePoint& p : points) polygon << QPoint(p.x, p.y);
  painter.drawPolygon(polygon, Qt::OddEvenFill);
  painter.end();
  PixelSet out;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (image.pixel(x, y) != QColor(Qt::white).rgb()) out.insert({x, y});
    }
  }
  return out;
}

bool CentreOnOutline(const std::vector<DevicePoint>& polygon, int x, int y) {
  const double cx = x + 0.5, cy = y + 0.5;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const DevicePoint a = polygon[i];
    const DevicePoint b = polygon[(i + 1) % polygon.size()];
    const double cross = (b.x - a.x) * (cy - a.y) - (b.y - a.y) * (cx - a.x);
    const bool within =
        cx >= std::min(a.x, b.x) && cx <= std::max(a.x, b.x) && cy >= std::min(a.y, b.y) && cy <= std::max(a.y, b.y);
    if (std::fabs(cross) < 1e-9 && within) return true;
  }
  return false;
}

TEST(ImageDeviceTest, PolygonRegionsFillLikeQtsAliasedPolygonFill) {
  const std::vector<std::vector<DevicePoint>> polygons = {
      {{5, 5}, {40, 8}, {20, 50}},
      {{10, 10}, {50, 10}, {50, 40}, {10, 40}},
      {{32, 2}, {44, 60}, {2, 22}, {62, 22}, {20, 60}},  // a star: its centre is outside by the odd-even rule
      {{-10, -10}, {80, 5}, {30, 70}},                   // reaches past the image
  };
  for (const auto& polygon : polygons) {
    Surface s;
    const auto region = s.dc.CreatePolygonRegion(polygon.data(), static_cast<int>(polygon.size()));
    ASSERT_NE(region, nullptr);
    s.dc.FillRegion(*region, DeviceBrush{kRed, false});
    const PixelSet ours = s.Not(kWhite);
    const PixelSet qt = ImageDeviceQtFill(polygon, 64, 64);
    PixelSet differ;
    std::set_symmetric_difference(ours.begin(), ours.end(), qt.begin(), qt.end(), std::inserter(differ, differ.end()));
    // Qt's fixed-point edges decide a centre that lies exactly on an edge
    // either way; every other pixel is the same.
    for (const auto& p : differ) {
      EXPECT_TRUE(CentreOnOutline(polygon, p.first, p.second)) << p.first << "," << p.second;
    }
    EXPECT_GT(ours.size(), 100u);
  }
  Surface s;
  const DevicePoint two[] = {{0, 0}, {5, 5}};
  EXPECT_EQ(s.dc.CreatePolygonRegion(two, 2), nullptr);
}

TEST(ImageDeviceTest, RegionsCombineInTheFiveModes) {
  struct Case {
    RegionCombine mode;
    bool onlyFirst, both, onlySecond;
  };
  const Case cases[] = {
      {RegionCombine::kAnd, false, true, false}, {RegionCombine::kOr, true, true, true},
      {RegionCombine::kXor, true, false, true},  {RegionCombine::kDiff, true, false, false},
      {RegionCombine::kCopy, false, true, true},
  };
  for (const Case& c : cases) {
    auto a = ImageDeviceContext::MakeRectRegion(DeviceRect{0, 0, 10, 10});
    const auto b = ImageDeviceContext::MakeRectRegion(DeviceRect{5, 5, 15, 15});
    a->Combine(*b, c.mode);
    EXPECT_EQ(a->Contains(2, 2), c.onlyFirst) << static_cast<int>(c.mode);
    EXPECT_EQ(a->Contains(7, 7), c.both) << static_cast<int>(c.mode);
    EXPECT_EQ(a->Contains(12, 12), c.onlySecond) << static_cast<int>(c.mode);
  }
  auto a = ImageDeviceContext::MakeRectRegion(DeviceRect{0, 0, 10, 10});
  EXPECT_EQ(a->Bounds().right, 10);
  a->Combine(*a, RegionCombine::kDiff);
  EXPECT_TRUE(a->IsEmpty());
  EXPECT_TRUE(a->Bounds().IsEmpty());
}

TEST(ImageDeviceTest, FillRegionTakesTheRasterOperation) {
  Surface s(4, 4);
  const auto region = s.dc.CreateRectRegion(DeviceRect{0, 0, 2, 4});
  s.dc.SetRasterOp(RasterOp::kXorPen);
  s.dc.FillRegion(*region, DeviceBrush{0x00FFFF, false});
  EXPECT_EQ(s.dc.GetPixel(1, 3), 0xFF0000u);
  EXPECT_EQ(s.dc.GetPixel(2, 3), kWhite);
  s.dc.FillRegion(*region, DeviceBrush{0x00FFFF, true});  // a null brush fills nothing
  EXPECT_EQ(s.dc.GetPixel(1, 3), 0xFF0000u);
}

TEST(ImageDeviceTest, BlockTransfersConvertBetweenColourAndMonochrome) {
  Surface colour(4, 1);
  colour.dc.SetPixel(0, 0, kRed);
  colour.dc.SetPixel(1, 0, 0x00FF00);
  // A colour source into monochrome: its background colour becomes 1.
  auto mono = ImageDeviceContext::MakeMonochromeBitmap(4, 1);
  ImageDeviceContext monoDc;
  monoDc.SelectBitmap(mono.get());
  EXPECT_EQ(mono->BitsPerPixel(), 1);
  colour.dc.SetBkColor(kRed);
  ASSERT_TRUE(monoDc.BitBlt(0, 0, 4, 1, &colour.dc, 0, 0, BlitOp::kSrcCopy));
  EXPECT_EQ(mono->Pixel(0, 0), kWhite);
  EXPECT_EQ(mono->Pixel(1, 0), 0u);
  EXPECT_EQ(mono->Pixel(2, 0), 0u);
  // Monochrome into colour: 0 the text colour, 1 the background colour.
  Surface back(4, 1);
  back.dc.SetTextColor(0x112233);
  back.dc.SetBkColor(0x445566);
  ASSERT_TRUE(back.dc.BitBlt(0, 0, 4, 1, &monoDc, 0, 0, BlitOp::kSrcCopy));
  EXPECT_EQ(back.dc.GetPixel(0, 0), 0x445566u);
  EXPECT_EQ(back.dc.GetPixel(1, 0), 0x112233u);
  // A colour drawn into monochrome is the nearer of black and white.
  EXPECT_EQ(monoDc.SetPixel(3, 0, 0xC0C0C0), kWhite);
  EXPECT_EQ(monoDc.SetPixel(3, 0, 0x404040), 0u);

  struct Case {
    BlitOp op;
    DeviceColor expected;
  };
  const DeviceColor source = 0x0F0F0F;
  const DeviceColor destination = 0x336699;
  const Case cases[] = {{BlitOp::kSrcCopy, source},
                        {BlitOp::kSrcAnd, source & destination},
                        {BlitOp::kSrcPaint, source | destination},
                        {BlitOp::kSrcInvert, source ^ destination},
                        {BlitOp::kBlackness, 0},
                        {BlitOp::kWhiteness, kWhite}};
  Surface from(1, 1);
  from.dc.SetPixel(0, 0, source);
  for (const Case& c : cases) {
    Surface to(1, 1);
    to.dc.SetPixel(0, 0, destination);
    ASSERT_TRUE(to.dc.BitBlt(0, 0, 1, 1, &from.dc, 0, 0, c.op));
    EXPECT_EQ(to.dc.GetPixel(0, 0), c.expected) << static_cast<int>(c.op);
  }
  Surface to(1, 1);
  EXPECT_FALSE(to.dc.BitBlt(0, 0, 1, 1, nullptr, 0, 0, BlitOp::kSrcCopy));
  EXPECT_TRUE(to.dc.BitBlt(0, 0, 1, 1, nullptr, 0, 0, BlitOp::kBlackness));
}

TEST(ImageDeviceTest, ACopyWithinOneBitmapReadsThePixelsAsTheyWere) {
  Surface s(8, 1);
  for (int x = 0; x < 8; ++x) s.dc.SetPixel(x, 0, static_cast<DeviceColor>(x + 1));
  ASSERT_TRUE(s.dc.BitBlt(2, 0, 6, 1, &s.dc, 0, 0, BlitOp::kSrcCopy));  // a scroll to the right
  for (int x = 2; x < 8; ++x) EXPECT_EQ(s.dc.GetPixel(x, 0), static_cast<DeviceColor>(x - 1)) << x;
  ASSERT_TRUE(s.dc.BitBlt(0, 0, 6, 1, &s.dc, 2, 0, BlitOp::kSrcCopy));  // and back
  for (int x = 0; x < 6; ++x) EXPECT_EQ(s.dc.GetPixel(x, 0), static_cast<DeviceColor>(x + 1)) << x;
}

TEST(ImageDeviceTest, StretchTakesWholeSourcePixels) {
  Surface from(2, 2);
  from.dc.SetPixel(0, 0, 0x000001);
  from.dc.SetPixel(1, 0, 0x000002);
  from.dc.SetPixel(0, 1, 0x000003);
  from.dc.SetPixel(1, 1, 0x000004);
  Surface to(8, 8);
  ASSERT_TRUE(to.dc.StretchBlt(2, 2, 4, 4, &from.dc, 0, 0, 2, 2, BlitOp::kSrcCopy));
  EXPECT_EQ(to.dc.GetPixel(2, 2), 1u);
  EXPECT_EQ(to.dc.GetPixel(3, 3), 1u);
  EXPECT_EQ(to.dc.GetPixel(4, 2), 2u);
  EXPECT_EQ(to.dc.GetPixel(2, 5), 3u);
  EXPECT_EQ(to.dc.GetPixel(5, 5), 4u);
  EXPECT_EQ(to.dc.GetPixel(6, 6), kWhite);
}

TEST(ImageDeviceTest, WindowDeviceShowsItsSurfaceAfterEachRelease) {
  ImageWindowDevice window(30, 20);
  int repaints = 0;
  window.SetReleaseHook([&] { ++repaints; });
  int32_t w = 0, h = 0;
  window.ClientSize(&w, &h);
  EXPECT_EQ(w, 30);
  EXPECT_EQ(h, 20);
  DeviceContext* dc = window.GetWindowContext();
  ASSERT_NE(dc, nullptr);
  auto other = ImageDeviceContext::MakeBitmap(5, 5);
  EXPECT_EQ(dc->SelectBitmap(other.get()), nullptr);  // the surface stays
  EXPECT_EQ(dc->GetPixel(29, 19), kWhite);
  dc->SetPixel(1, 1, kRed);
  EXPECT_FALSE(window.Resize(40, 40));  // refused while the context is out
  window.ReleaseWindowContext(dc);
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(QColor(SurfaceImage(window).pixel(1, 1)), QColor(Qt::red));
  ASSERT_TRUE(window.Resize(40, 10));
  window.ClientSize(&w, &h);
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 10);
  EXPECT_EQ(SurfaceImage(window).width(), 40);
  EXPECT_FALSE(window.Resize(0, 10));
  window.ReleaseWindowContext(dc);  // not out: no repaint
  EXPECT_EQ(repaints, 1);
}

TEST(ImageDeviceTest, PictureFilesAreStretchedIntoTheRectangle) {
  TempFolder folder;
  QImage picture(2, 1, QImage::Format_RGB32);
  picture.setPixel(0, 0, qRgb(255, 0, 0));
  picture.setPixel(1, 0, qRgb(0, 0, 255));
  const std::string path = folder.File("picture.png");
  ASSERT_TRUE(picture.save(QString::fromStdString(path)));
  Surface s(10, 10);
  ASSERT_TRUE(s.dc.DrawImageFile(path, DeviceRect{2, 2, 6, 4}));
  EXPECT_EQ(s.dc.GetPixel(2, 2), kRed);
  EXPECT_EQ(s.dc.GetPixel(3, 3), kRed);
  EXPECT_EQ(s.dc.GetPixel(4, 2), 0xFF0000u);
  EXPECT_EQ(s.dc.GetPixel(6, 2), kWhite);
  EXPECT_EQ(s.dc.GetPixel(2, 4), kWhite);
  EXPECT_FALSE(s.dc.DrawImageFile(folder.File("missing.bmp"), DeviceRect{0, 0, 4, 4}));
  WriteWholeFile(folder.File("broken.png"), "not a picture");
  EXPECT_FALSE(s.dc.DrawImageFile(folder.File("broken.png"), DeviceRect{0, 0, 4, 4}));
}

TEST(ImageDeviceTest, FontsNeedAnInstalledFace) {
  ImageDeviceContext dc;
  DeviceFontSpec spec;
  spec.height = 20;
  spec.face = "DejaVu Sans";
  // No GUI application yet in a fresh process: that is tested only when
  // this case runs first, so here only the faces are compared.
  EnsureGuiApplication();
  EXPECT_NE(dc.CreateFont(spec), nullptr);
  spec.face = Jp("IPAゴシック");
  EXPECT_NE(dc.CreateFont(spec), nullptr);
  spec.face = "";
  EXPECT_EQ(dc.CreateFont(spec), nullptr);
}

// The pixels a text in a face sets on a white surface, red, its baseline
// at (x, baseline).
PixelSet TextPixels(const std::string& face, const std::string& text, int size, int height, int x, int baseline) {
  Surface s(size, size);
  DeviceFontSpec spec;
  spec.height = height;
  spec.face = face;
  auto font = s.dc.CreateFont(spec);
  EXPECT_NE(font, nullptr) << face;
  s.dc.SelectFont(font.get());
  s.dc.SetTextColor(kRed);
  s.dc.SetBkTransparent(true);
  s.dc.SetTextAlign(TextAlign::kBaseline);
  s.dc.TextOut(x, baseline, false, false, nullptr, text.c_str(), static_cast<int>(text.size()));
  s.dc.SelectFont(nullptr);
  return s.Not(kWhite);
}

TEST(ImageDeviceTest, AFaceThatIsNotInstalledDrawsWithTheJapaneseFace) {
  EnsureGuiApplication();
  // What a text of each face sets on a surface: the face a drawing of
  // another machine names draws exactly as the Japanese face does.
  auto draw = [](const std::string& face) { return TextPixels(face, Jp("給気ダクト"), 160, 30, 5, 40); };

  const auto japanese = draw("IPAGothic");
  ASSERT_FALSE(japanese.empty());
  EXPECT_EQ(draw(Jp("ＭＳ ゴシック")), japanese);
  EXPECT_EQ(draw("No Such Face Installed"), japanese);
}

TEST(ImageDeviceTest, VerticalFacesTurnTheirFullWidthCharacters) {
  EnsureGuiApplication();
  auto draw = [](const char* face, const std::string& text) { return TextPixels(face, text, 120, 40, 30, 70); };

  auto size = [](const PixelSet& p) {
    int x0 = 1 << 30, x1 = -(1 << 30), y0 = 1 << 30, y1 = -(1 << 30);
    for (const auto& q : p) {
      x0 = std::min(x0, q.first);
      x1 = std::max(x1, q.first);
      y0 = std::min(y0, q.second);
      y1 = std::max(y1, q.second);
    }
    return std::make_pair(x1 - x0 + 1, y1 - y0 + 1);
  };
  // The kanji for one is a single flat stroke: lying in the face, upright
  // in its vertical form.
  const auto flat = size(draw("IPAGothic", Jp("一")));
  const auto upright = size(draw("@IPAGothic", Jp("一")));
  EXPECT_GT(flat.first, 3 * flat.second);
  EXPECT_GT(upright.second, 3 * upright.first);
  EXPECT_EQ(flat.first, upright.second);
  // Half-width characters stay as they are.
  EXPECT_EQ(draw("@IPAGothic", "H"), draw("IPAGothic", "H"));
  // The vertical form of a face that is not installed is that of the
  // Japanese face; "@" alone names no face.
  EXPECT_EQ(draw("@No Such Face Installed", Jp("一")), draw("@IPAGothic", Jp("一")));
  ImageDeviceContext dc;
  DeviceFontSpec spec;
  spec.height = 40;
  spec.face = "@";
  EXPECT_EQ(dc.CreateFont(spec), nullptr);
}

TEST(ImageDeviceTest, TextIsDrawnInTheTextColourAtItsAlignment) {
  EnsureGuiApplication();
  auto draw = [](TextAlign align, int escapement, PixelSet* pixels, std::set<DeviceColor>* colours) {
    Surface s(120, 120);
    DeviceFontSpec spec;
    spec.height = 24;
    spec.escapement = escapement;
    spec.face = "DejaVu Sans";
    auto font = s.dc.CreateFont(spec);
    ASSERT_NE(font, nullptr);
    s.dc.SelectFont(font.get());
    s.dc.SetTextColor(kRed);
    s.dc.SetBkTransparent(true);
    s.dc.SetTextAlign(align);
    s.dc.TextOut(40, 60, false, false, nullptr, "HH", 2);
    *pixels = s.Not(kWhite);
    for (const auto& p : *pixels) colours->insert(s.dc.GetPixel(p.first, p.second));
    s.dc.SelectFont(nullptr);
  };
  PixelSet top, baseline, bottom, turned;
  std::set<DeviceColor> colours;
  draw(TextAlign::kTop, 0, &top, &colours);
  draw(TextAlign::kBaseline, 0, &baseline, &colours);
  draw(TextAlign::kBottom, 0, &bottom, &colours);
  draw(TextAlign::kBaseline, 900, &turned, &colours);
  EXPECT_EQ(colours, std::set<DeviceColor>{kRed});  // no antialiasing
  ASSERT_FALSE(top.empty());
  auto extent = [](const PixelSet& p, bool vertical) {
    int lo = 1 << 30, hi = -(1 << 30);
    for (const auto& q : p) {
      const int v = vertical ? q.second : q.first;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    return std::make_pair(lo, hi);
  };
  // Top: below the point; baseline: capitals end on it; bottom: above it.
  EXPECT_GE(extent(top, true).first, 60);
  EXPECT_EQ(extent(baseline, true).second, 59);
  EXPECT_LT(extent(bottom, true).second, 59);
  // Turned a quarter counter-clockwise, "HH" runs upward from the point.
  EXPECT_LT(extent(turned, true).first, 40);
  EXPECT_LE(extent(turned, true).second, 60);
  EXPECT_LT(extent(turned, false).second - extent(turned, false).first, 30);
}

TEST(ImageDeviceTest, OpaqueTextFillsItsRectangleWithTheBackground) {
  Surface s(20, 20);
  s.dc.SetBkColor(0x00FF00);
  const DeviceRect r{2, 3, 8, 9};
  s.dc.TextOut(2, 3, true, false, &r, "", 0);
  EXPECT_EQ(s.dc.GetPixel(2, 3), 0x00FF00u);
  EXPECT_EQ(s.dc.GetPixel(7, 8), 0x00FF00u);
  EXPECT_EQ(s.dc.GetPixel(8, 8), kWhite);
  EXPECT_EQ(s.Not(kWhite).size(), 36u);
}

// The outline layout read back: contours and curves whose byte counts add
// up, every point inside the font's cell.
TEST(ImageDeviceTest, GlyphOutlinesFollowTheOutlineLayout) {
  EnsureGuiApplication();
  ImageDeviceContext dc;
  DeviceFontSpec spec;
  spec.height = 32;
  spec.face = Jp("IPAゴシック");
  auto font = dc.CreateFont(spec);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(dc.GlyphOutline('A'), "");  // no font selected
  dc.SelectFont(font.get());
  auto u32 = [](const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
  };
  auto u16 = [](const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
  };
  const std::string kanji = Jp("日");
  for (uint32_t code :
       {uint32_t{'A'}, uint32_t{'o'},
        static_cast<uint32_t>(static_cast<unsigned char>(kanji[0]) << 8 | static_cast<unsigned char>(kanji[1]))}) {
    const std::string outline = dc.GlyphOutline(code);
    ASSERT_FALSE(outline.empty()) << code;
    size_t at = 0;
    int contours = 0;
    double maxY = -1e9, minY = 1e9;
    while (at < outline.size()) {
      const uint32_t size = u32(outline, at);
      ASSERT_GE(size, 16u);
      ASSERT_LE(at + size, outline.size());
      EXPECT_EQ(u32(outline, at + 4), kGlyphContourKind);
      size_t c = at + 16;
      while (c < at + size) {
        const uint16_t kind = u16(outline, c);
        const uint16_t count = u16(outline, c + 2);
        EXPECT_TRUE(kind == kGlyphCurveLine || kind == kGlyphCurveCubic);
        ASSERT_GT(count, 0);
        for (int i = 0; i < count; ++i) {
          const double y = static_cast<int32_t>(u32(outline, c + 4 + 8 * i + 4)) / 65536.0;
          maxY = std::max(maxY, y);
          minY = std::min(minY, y);
        }
        c += 4 + 8 * count;
      }
      EXPECT_EQ(c, at + size);
      at += size;
      ++contours;
    }
    EXPECT_GE(contours, code == 'A' ? 2 : 1);
    // y up from the baseline: the glyph stands on it, inside the cell.
    EXPECT_GT(maxY, 10) << code;
    EXPECT_LT(maxY, 32) << code;
    EXPECT_GT(minY, -8) << code;
  }
  EXPECT_EQ(dc.GlyphOutline(' '), "");
}

TEST(RecordingDeviceTest, RecordsEachCallAsALineAndKeepsSetPixels) {
  RecordingDeviceContext dc;
  dc.MoveTo(0, 0);
  dc.LineTo(10, 0);
  dc.Ellipse(DeviceRect{0, 0, 5, 5});
  dc.SelectPen(DevicePen{0x0000FF, 2, false});
  dc.SetRasterOp(RasterOp::kXorPen);
  dc.TextOut(1, 2, false, true, nullptr, Jp("日本"), static_cast<int>(std::strlen(Jp("日本"))));
  EXPECT_EQ(dc.SetPixel(3, 4, 0x123456), 0x123456u);
  EXPECT_EQ(dc.SetViewportOrigin(DevicePoint{-4, 6}).x, 0);
  EXPECT_EQ(dc.GetViewportOrigin().y, 6);
  const std::vector<std::string> expected = {"MoveTo 0 0",          "LineTo 10 0",
                                             "Ellipse 0 0 5 5",     "SelectPen 0000FF 2",
                                             "SetRasterOp xor",     "TextOut 1 2 0 1 none 日本",
                                             "SetPixel 3 4 123456", "SetViewportOrigin -4 6"};
  EXPECT_EQ(dc.Log(), expected);
  EXPECT_EQ(dc.Count("LineTo"), 1);
  EXPECT_EQ(dc.GetPixel(3, 4), 0x123456u);
  EXPECT_EQ(dc.GetPixel(5, 5), 0xFFFFFFu);  // the background colour
  dc.SetMissingFace("Gone");
  DeviceFontSpec spec;
  spec.height = 10;
  spec.face = "Gone";
  EXPECT_EQ(dc.CreateFont(spec), nullptr);
  spec.face = "Here";
  EXPECT_NE(dc.CreateFont(spec), nullptr);
}

}  // namespace image_device_tests
