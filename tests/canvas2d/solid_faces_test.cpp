// The faces of the solid primitives: which kinds fill and hatch, the
// edge-on and too-small faces that do not, the millimetre ball, the
// spolyline's rules, the band rule between two rows, the faces of the
// swept bodies -- and filled areas on images against their analytic area.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "canvas2d/canvas.h"
#include "canvas2d/image_device.h"
#include "canvas2d/layer_reset.h"
#include "canvas2d/recording_device.h"
#include "canvas2d/solid_mapping.h"
#include "handover/pen_tables.h"
#include "platform/color_palette.h"
#include "platform/mode.h"
#include "store/primitives.h"

// A namespace of its own: the batched build compiles the canvas tests in
// one unit.
namespace solid_faces_tests {

// Fill category 1 in colour 1, hatch mode 1.
constexpr uint32_t kFilled = 1u << kSurFillShift | 1u << kSurFillColorShift;
constexpr uint32_t kHatched = 1u << 28;
// One line a group, at 0 degrees, every 5 units.
constexpr uint32_t kHatchEvery5 = 5u << kHatPShift;
constexpr uint32_t kFaces = kFilled | kHatched;
constexpr DeviceColor kWhite = 0xFFFFFF;

void Set(double out[3], const Point3d& p) {
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}
template <typename Record>
void Plan(Record& r, const Point3d& o, const Point3d& z = {0, 0, -1}, const Point3d& x = {1, 0, 0}) {
  Set(r.o, o);
  Set(r.x, x);
  Set(r.z, z);
}
void Faces(SolidHeader& head) {
  head.sur = kFaces;
  head.hat = kHatchEvery5;
}

SCircle SolidFacesDisc(const Point3d& o, double radius, const Point3d& z = {0, 0, -1}) {
  SCircle c{};
  Faces(c.head);
  Plan(c, o, z);
  c.r[0] = radius;
  return c;
}
SCircle Rect(const Point3d& o, double w, double h) {
  SCircle c{};
  Faces(c.head);
  Plan(c, o);
  c.r[0] = w;
  c.r[1] = h;
  return c;
}
SFan Fan(const Point3d& o, double radius, double s, double e, const Point3d& z = {0, 0, -1},
         const Point3d& x = {1, 0, 0}) {
  SFan f{};
  Faces(f.head);
  Plan(f, o, z, x);
  f.r[0] = radius;
  f.s = s;
  f.e = e;
  return f;
}

int Count(const std::vector<std::string>& log, const std::string& prefix) {
  int n = 0;
  for (const std::string& line : log) n += line.rfind(prefix + " ", 0) == 0;
  return n;
}

class SolidFacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCanvas2dLayer();
    SetDrawFillMode(127);
    SetHatchSwitch(1);
  }
  void TearDown() override { ResetCanvas2dLayer(); }

  void Prepare(PLCanvas& canvas, double scale) {
    canvas.m_pColorPalette = &palette_;
    canvas.m_pLinePattern = &patterns_;
    canvas.m_pPenWidth = &pens_;
    canvas.m_clipMin = Point3d{-1000, -1000, 0};
    canvas.m_clipMax = Point3d{1000, 1000, 0};
    canvas.m_bEndPixel = 0;
    canvas.m_dScaleX = scale;
    canvas.m_dScaleY = scale;
    canvas.m_nEntityColor = 1;
    canvas.m_nEntityPenWidth = 1;
    canvas.m_nEntityLinePattern = 1;
  }
  // What the device is asked for `draw`, with the copy fill mode.
  template <typename Draw>
  std::vector<std::string> DeviceLog(Draw draw, double scale = 1) {
    RecordingDeviceContext rec;
    PLCanvas canvas;
    Prepare(canvas, scale);
    EXPECT_TRUE(canvas.AttachDC(&rec));
    (void)canvas.SetFillMode(kFillCopy);  // the mode before is none
    rec.ClearLog();
    draw(canvas);
    std::vector<std::string> log = rec.Log();
    EXPECT_NE(canvas.DetachDC(), nullptr);
    return log;
  }
  // The pixels `draw` paints on a white 200 x 200 image.
  template <typename Draw>
  int PaintedPixels(Draw draw, double scale = 1) {
    std::unique_ptr<DeviceBitmap> bitmap = ImageDeviceContext::MakeBitmap(200, 200);
    ImageDeviceContext dc;
    dc.SelectBitmap(bitmap.get());
    dc.FillRect(DeviceRect{0, 0, 200, 200}, kWhite);
    PLCanvas canvas;
    Prepare(canvas, scale);
    EXPECT_TRUE(canvas.AttachDC(&dc));
    (void)canvas.SetFillMode(kFillCopy);  // the mode before is none
    draw(canvas);
    EXPECT_NE(canvas.DetachDC(), nullptr);
    int n = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 200; ++x) n += bitmap->Pixel(x, y) != kWhite;
    }
    return n;
  }

  ColorPalette palette_;
  LinePattern patterns_;
  PenWidth pens_;
};

// ---- Plane faces.

struct PolylineData {
  std::vector<SPolylinePoint> points;
  SPolyline record{};
  PolylineData(int count, bool closed) {
    for (int k = 0; k < count; ++k) {
      SPolylinePoint p{};
      p.typ = 1;
      p.x = 100 + 40 * std::cos(k * 6.283185307 / count);
      p.y = 100 + 40 * std::sin(k * 6.283185307 / count);
      points.push_back(p);
    }
    Faces(record.head);
    record.flg = closed ? 1 : 0;
    record.cnt = count;
    record.p = points.data();
  }
};

TEST_F(SolidFacesTest, PlaneFacesFillAndHatchAsOnePolygonEach) {
  const SCircle disc = SolidFacesDisc({100, 100, 0}, 20);
  const SCircle edgeOn = SolidFacesDisc({100, 100, 0}, 20, {0, 1, 0});
  const SCircle tiny = SolidFacesDisc({100, 100, 0}, 0.001);
  const SCircle rect = Rect({100, 100, 0}, 40, 20);
  const SFan fan = Fan({100, 100, 0}, 30, 0, 90);
  SPolygon hexagon{};
  Faces(hexagon.head);
  Plan(hexagon, {100, 100, 0});
  hexagon.r = 30;
  hexagon.n = 6;
  SPolygon twoCorners = hexagon;
  twoCorners.n = 2;
  SBall ball{};
  Faces(ball.head);
  Set(ball.o, {100, 100, 0});
  ball.r = 20;
  SCircle hidden = disc;
  hidden.head.atr = 1;
  SCircle unfilled = disc;
  unfilled.head.sur = kHatched;
  const PolylineData closed5(5, true), open5(5, false), closed4(4, true), closed200(200, true);
  PolylineData closed4NoHatch(4, true);
  closed4NoHatch.record.head.sur |= 0x80000000u;
  struct Case {
    const char* name;
    std::function<void(PLCanvas&)> fill, hatch;
    bool filled, hatched;
  };
  const Case cases[] = {
      {"scircle", [&](PLCanvas& c) { c.FillScircle(disc); }, [&](PLCanvas& c) { c.HatchScircle(disc); }, true, true},
      {"scircle edge-on", [&](PLCanvas& c) { c.FillScircle(edgeOn); }, [&](PLCanvas& c) { c.HatchScircle(edgeOn); },
       false, false},
      {"scircle of radius 0.001", [&](PLCanvas& c) { c.FillScircle(tiny); }, [&](PLCanvas& c) { c.HatchScircle(tiny); },
       false, false},
      {"scircle hidden", [&](PLCanvas& c) { c.FillScircle(hidden); }, [&](PLCanvas& c) { c.HatchScircle(hidden); },
       false, false},
      {"scircle of category 0", [&](PLCanvas& c) { c.FillScircle(unfilled); },
       [&](PLCanvas& c) { c.HatchScircle(unfilled); }, false, true},
      {"srectangle", [&](PLCanvas& c) { c.FillSrectangle(rect); }, [&](PLCanvas& c) { c.HatchSrectangle(rect); }, true,
       true},
      {"sfan", [&](PLCanvas& c) { c.FillSfan(fan); }, [&](PLCanvas& c) { c.HatchSfan(fan); }, true, true},
      {"spolygon", [&](PLCanvas& c) { c.FillSpolygon(hexagon); }, [&](PLCanvas& c) { c.HatchSpolygon(hexagon); }, true,
       true},
      {"spolygon of two corners", [&](PLCanvas& c) { c.FillSpolygon(twoCorners); },
       [&](PLCanvas& c) { c.HatchSpolygon(twoCorners); }, false, false},
      {"sball", [&](PLCanvas& c) { c.FillSball(ball); }, [&](PLCanvas& c) { c.HatchSball(ball); }, true, true},
      {"spolyline closed, 5 vertices", [&](PLCanvas& c) { c.FillSpolyline(closed5.record); },
       [&](PLCanvas& c) { c.HatchSpolyline(closed5.record); }, true, false},
      {"spolyline open", [&](PLCanvas& c) { c.FillSpolyline(open5.record); },
       [&](PLCanvas& c) { c.HatchSpolyline(open5.record); }, false, false},
      {"spolyline closed, 4 vertices", [&](PLCanvas& c) { c.FillSpolyline(closed4.record); },
       [&](PLCanvas& c) { c.HatchSpolyline(closed4.record); }, true, true},
      {"spolyline of 200 vertices", [&](PLCanvas& c) { c.FillSpolyline(closed200.record); },
       [&](PLCanvas& c) { c.HatchSpolyline(closed200.record); }, true, false},
      {"spolyline with bit 31", [&](PLCanvas& c) { c.FillSpolyline(closed4NoHatch.record); },
       [&](PLCanvas& c) { c.HatchSpolyline(closed4NoHatch.record); }, true, false},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(Count(DeviceLog(k.fill), "FillRegion"), k.filled ? 1 : 0) << k.name;
    EXPECT_EQ(Count(DeviceLog(k.hatch), "LineTo") > 0, k.hatched) << k.name;
  }
}

TEST_F(SolidFacesTest, FilledFacesCoverTheirAnalyticArea) {
  // A 40 x 20 rectangle on whole pixels covers exactly its 800 pixels.
  const SCircle rect = Rect({100, 100, 0}, 40, 20);
  EXPECT_EQ(PaintedPixels([&](PLCanvas& c) { c.FillSrectangle(rect); }), 800);
  // A disc of radius 50: its tessellation's polygon lies within the
  // circle and loses at most a few per cent of pi r^2.
  const SCircle disc = SolidFacesDisc({100, 100, 0}, 50);
  const double area = 3.141592653589793 * 50 * 50;
  const int disc_pixels = PaintedPixels([&](PLCanvas& c) { c.FillScircle(disc); });
  EXPECT_LT(disc_pixels, area * 1.01);
  EXPECT_GT(disc_pixels, area * 0.95);
  // A quarter fan is a quarter of that.
  const SFan fan = Fan({100, 100, 0}, 50, 0, 90);
  const int fan_pixels = PaintedPixels([&](PLCanvas& c) { c.FillSfan(fan); });
  EXPECT_NEAR(fan_pixels, area / 4, area / 4 * 0.06);
}

TEST_F(SolidFacesTest, ANegativeBallRadiusFillsTheSameDeviceMillimetresAtAnyZoom) {
  SBall ball{};
  Faces(ball.head);
  Set(ball.o, {50, 50, 0});
  ball.r = -10;
  // 96 pixels an inch: 10 mm are 37.8 pixels of radius. The circle is
  // divided by the drawing's chord length, so at the larger zoom (fewer
  // drawing units) it has fewer corners, at least 8: its area lies between
  // the inscribed octagon's and the circle's.
  const double r = 10 * 96 / 25.4;
  const double circle = 3.141592653589793 * r * r;
  const double octagon = 2 * std::sqrt(2.0) * r * r;
  for (double scale : {1.0, 2.0}) {
    const int pixels = PaintedPixels([&](PLCanvas& c) { c.FillSball(ball); }, scale);
    EXPECT_LT(pixels, circle * 1.01) << scale;
    EXPECT_GT(pixels, octagon * 0.98) << scale;
  }
}

// ---- Bands.

TEST(SolidBandRuleTest, BandsOfUnequalRowsAreTrianglesWhereOneRowAdvancesAlone) {
  Point3d a[8], b[8];
  for (int k = 0; k < 8; ++k) {
    a[k] = Point3d{static_cast<double>(k), 0, 0};
    b[k] = Point3d{static_cast<double>(k), 10, 0};
  }
  struct Case {
    const char* name;
    int u, o;
    std::vector<int> sizes;
  };
  const Case cases[] = {
      {"2 and 5", 2, 5, {3, 3, 4, 3}}, {"5 and 2", 5, 2, {3, 3, 4, 3}}, {"3 and 3", 3, 3, {4, 4}},
      {"1 and 1", 1, 1, {}},           {"0 and 1", 0, 1, {}},
  };
  for (const Case& k : cases) {
    std::vector<int> sizes;
    solidmap::BandPolygons(a, k.u, b, k.o, [&](const Point3d*, int n) { sizes.push_back(n); });
    EXPECT_EQ(sizes, k.sizes) << k.name;
  }
  // 2 and 5: each polygon starts on the first row and the band ends on
  // both rows' last points.
  std::vector<std::vector<Point3d>> polygons;
  solidmap::BandPolygons(a, 2, b, 5, [&](const Point3d* p, int n) { polygons.emplace_back(p, p + n); });
  ASSERT_EQ(polygons.size(), 4u);
  EXPECT_EQ(polygons[2][3].x, 1);  // the quadrilateral reaches a[1]
  EXPECT_EQ(polygons[3][2].x, 4);  // the last triangle reaches b[4]
  EXPECT_EQ(polygons[3][0].y, 0);  // on the first row
}

TEST_F(SolidFacesTest, AStraightBandFillsTheQuadrilateralBetweenItsPaths) {
  PLCanvas::BandPath first{{20, 20, 0}, {1, 0, 0}, {20, 20, 0}, {120, 20, 0}, {1, 0, 0}, {120, 20, 0}, 0, 1};
  PLCanvas::BandPath second = first;
  second.start.y = second.startReference.y = 60;
  second.end.y = second.endReference.y = 60;
  EXPECT_EQ(PaintedPixels([&](PLCanvas& c) {
              c.SetFillColor(1, 100);
              c.FillBand(first, second);
            }),
            100 * 40);
}

// ---- Swept bodies.

SFan2 FanBody(uint32_t flat, uint32_t curved) {
  SFan2 body{};
  body.s[0] = Fan({40, 100, 0}, 30, 0, 90, {1, 0, 0}, {0, 1, 0});
  body.s[1] = Fan({160, 100, 0}, 30, 0, 90, {1, 0, 0}, {0, 1, 0});
  body.s[0].head.atr = 1;  // only the body
  body.s[1].head.atr = 1;
  body.sur[0] = flat;
  body.sur[1] = curved;
  body.sur[2] = flat;
  body.l = 1;
  return body;
}

TEST_F(SolidFacesTest, AFanBodyFillsOnlyTheFacesWhoseCategoryIsOn) {
  const SFan2 flatOnly = FanBody(kFilled, kHatched);
  const auto log = DeviceLog([&](PLCanvas& c) { c.FillSfan2(flatOnly); });
  // Each strip is painted once: the two flat sides.
  EXPECT_EQ(Count(log, "FillRegion"), 2);
  const SFan2 all = FanBody(kFilled, kFilled);
  EXPECT_GT(Count(DeviceLog([&](PLCanvas& c) { c.FillSfan2(all); }), "FillRegion"), 2);
  const SFan2 none = FanBody(kHatched, kHatched);
  EXPECT_EQ(Count(DeviceLog([&](PLCanvas& c) { c.FillSfan2(none); }), "FillRegion"), 0);
}

TEST_F(SolidFacesTest, ARectangleBodyPaintsEachSideFaceOnceAndRestoresTheCombineMode) {
  SRectangle2 body{};
  body.s[0] = Rect({40, 100, 0}, 30, 20);
  body.s[1] = Rect({160, 100, 0}, 30, 20);
  // The ends stand across the body's x path, seen from above edge-on.
  Set(body.s[0].z, {1, 0, 0});
  Set(body.s[1].z, {1, 0, 0});
  Set(body.s[0].x, {0, 1, 0});
  Set(body.s[1].x, {0, 1, 0});
  for (int i = 0; i < 4; ++i) {
    body.sur[i] = kFilled;
    body.l[i] = 1;
  }
  body.sur[3] = 0;
  int combineAfter = -1;
  const auto log = DeviceLog([&](PLCanvas& c) {
    (void)c.SetRegionCombineMode(0);  // every polygon at once before the body
    c.FillSrectangle2(body);
    combineAfter = c.m_nRegionCombine;
  });
  EXPECT_EQ(combineAfter, 0);
  // Faces 0, 1 and 2; the ends are edge-on and fill nothing. Faces seen
  // edge-on from above have no pixels and may paint nothing.
  EXPECT_GE(Count(log, "FillRegion"), 1);
  EXPECT_LE(Count(log, "FillRegion"), 3);
  // The faces lying flat cover the body's 120 x 30 from above.
  const int pixels = PaintedPixels([&](PLCanvas& c) { c.FillSrectangle2(body); });
  EXPECT_EQ(pixels, 120 * 30);
}

}  // namespace solid_faces_tests
