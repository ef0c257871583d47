// The outlines of the solid primitives, through the recording context: the
// device calls each kind makes, the sizes that draw nothing, the edge-on
// rectangle, the millimetre ball, the suppressed corner edges and rows of
// the swept bodies, and the spolyline's runs and arc vertices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "canvas2d/canvas.h"
#include "canvas2d/layer_reset.h"
#include "canvas2d/recording_device.h"
#include "document/view_list.h"
#include "handover/pen_tables.h"
#include "platform/color_palette.h"
#include "store/primitives.h"

// A namespace of its own: the batched build compiles the canvas tests in
// one unit.
namespace solid_outlines_tests {

constexpr uint32_t kOff = 0x40000000u;

void SolidOutlinesSet(double out[3], const Point3d& p) {
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}

// A section in the drawing plane about o, its axis along -z (so that the
// negated axis the outline places it with points to +z).
template <typename Record>
void SolidOutlinesPlan(Record& r, const Point3d& o, const Point3d& x = {1, 0, 0}, const Point3d& z = {0, 0, -1}) {
  SolidOutlinesSet(r.o, o);
  SolidOutlinesSet(r.x, x);
  SolidOutlinesSet(r.z, z);
}

SCircle SolidOutlinesDisc(const Point3d& o, double radius) {
  SCircle c{};
  SolidOutlinesPlan(c, o);
  c.r[0] = radius;
  return c;
}
SCircle SolidOutlinesRect(const Point3d& o, double w, double h, const Point3d& z = {0, 0, -1},
                          const Point3d& x = {1, 0, 0}) {
  SCircle c{};
  SolidOutlinesPlan(c, o, x, z);
  c.r[0] = w;
  c.r[1] = h;
  return c;
}
SArc Arc(const Point3d& o, double radius, double s, double e) {
  SArc a{};
  SolidOutlinesPlan(a, o);
  a.r[0] = radius;
  a.s = s;
  a.e = e;
  return a;
}
SFan SolidOutlinesFan(const Point3d& o, double radius, double s, double e) {
  SFan f{};
  SolidOutlinesPlan(f, o);
  f.r[0] = radius;
  f.s = s;
  f.e = e;
  return f;
}

struct Pixel {
  int x, y;
};
// The device polylines of a log: each MoveTo opens one.
std::vector<std::vector<Pixel>> SolidOutlinesRuns(const std::vector<std::string>& log) {
  std::vector<std::vector<Pixel>> runs;
  for (const std::string& line : log) {
    int x = 0, y = 0;
    if (std::sscanf(line.c_str(), "MoveTo %d %d", &x, &y) == 2) {
      runs.push_back({{x, y}});
    } else if (std::sscanf(line.c_str(), "LineTo %d %d", &x, &y) == 2 && !runs.empty()) {
      runs.back().push_back({x, y});
    }
  }
  return runs;
}
int SolidOutlinesCount(const std::vector<std::string>& log, const std::string& prefix) {
  int n = 0;
  for (const std::string& line : log) n += line.rfind(prefix + " ", 0) == 0;
  return n;
}

class SolidOutlinesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetCanvas2dLayer(); }
  void TearDown() override { ResetCanvas2dLayer(); }

  // Scale 1, origin 0 (a drawing unit is a pixel, y down), the clip window
  // -1000..1000, no end pixels; what the device is asked for `draw`.
  template <typename Draw>
  std::vector<std::string> DeviceLog(Draw draw, double scale = 1) {
    RecordingDeviceContext rec;
    PLCanvas canvas;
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
    EXPECT_TRUE(canvas.AttachDC(&rec));
    rec.ClearLog();
    draw(canvas);
    std::vector<std::string> log = rec.Log();
    EXPECT_NE(canvas.DetachDC(), nullptr);
    return log;
  }

  ColorPalette palette_;
  LinePattern patterns_;
  PenWidth pens_;
};

// ---- The simple kinds.

TEST_F(SolidOutlinesTest, EachSimpleKindDrawsItsOwnFigure) {
  const SCircle disc = SolidOutlinesDisc({100, 100, 0}, 20);
  SCircle edgeOn = SolidOutlinesDisc({100, 100, 0}, 20);
  SolidOutlinesSet(edgeOn.z, {0, 1, 0});
  const SArc arc = Arc({100, 100, 0}, 20, 0, 90);
  const SFan fan = SolidOutlinesFan({100, 100, 0}, 20, 0, 90);
  const SCircle rect = SolidOutlinesRect({100, 100, 0}, 40, 20);
  SPolygon hexagon{};
  SolidOutlinesPlan(hexagon, {100, 100, 0});
  hexagon.r = 20;
  hexagon.n = 6;
  SBall ball{};
  SolidOutlinesSet(ball.o, {100, 100, 0});
  ball.r = 20;
  struct Case {
    const char* name;
    std::function<void(PLCanvas&)> draw;
    int ellipses, arcs, runs, lines;  // device circles, device arcs, polylines, their segments
  };
  const Case cases[] = {
      {"scircle: a circle", [&](PLCanvas& c) { c.OutlineScircle(disc); }, 1, 0, 0, 0},
      {"scircle edge-on: a line", [&](PLCanvas& c) { c.OutlineScircle(edgeOn); }, 0, 0, 1, 1},
      {"sarc: an arc", [&](PLCanvas& c) { c.OutlineSarc(arc); }, 0, 1, 0, 0},
      {"sfan: an arc and two radii", [&](PLCanvas& c) { c.OutlineSfan(fan); }, 0, 1, 2, 2},
      {"srectangle: a closed outline", [&](PLCanvas& c) { c.OutlineSrectangle(rect); }, 0, 0, 1, 4},
      {"spolygon: a closed outline", [&](PLCanvas& c) { c.OutlineSpolygon(hexagon); }, 0, 0, 1, 6},
      {"sball: a circle", [&](PLCanvas& c) { c.OutlineSball(ball); }, 1, 0, 0, 0},
  };
  for (const Case& k : cases) {
    const std::vector<std::string> log = DeviceLog(k.draw);
    EXPECT_EQ(SolidOutlinesCount(log, "Ellipse"), k.ellipses) << k.name;
    EXPECT_EQ(SolidOutlinesCount(log, "Arc"), k.arcs) << k.name;
    EXPECT_EQ(static_cast<int>(SolidOutlinesRuns(log).size()), k.runs) << k.name;
    EXPECT_EQ(SolidOutlinesCount(log, "LineTo"), k.lines) << k.name;
  }
  // The fan's radii run from the arc's ends, (120, 100) and (100, 80) with
  // y down, to the centre.
  const auto radii = SolidOutlinesRuns(DeviceLog([&](PLCanvas& c) { c.OutlineSfan(fan); }));
  ASSERT_EQ(radii.size(), 2u);
  EXPECT_EQ(radii[0][0].x, 120);
  EXPECT_EQ(radii[0][0].y, 100);
  EXPECT_EQ(radii[1][0].x, 100);
  EXPECT_EQ(radii[1][0].y, 120);
  EXPECT_EQ(radii[0][1].x, 100);
  EXPECT_EQ(radii[0][1].y, 100);
}

TEST_F(SolidOutlinesTest, TinyHiddenOrSuppressedSimpleKindsDrawNothing) {
  SCircle tiny = SolidOutlinesDisc({100, 100, 0}, 0.0005);
  SCircle hidden = SolidOutlinesDisc({100, 100, 0}, 20);
  hidden.head.atr = 1;
  SCircle off = SolidOutlinesDisc({100, 100, 0}, 20);
  off.head.sur = kOff;
  SArc arcOff = Arc({100, 100, 0}, 20, 0, 90);
  arcOff.sur = kOff;
  const SCircle flat = SolidOutlinesRect({100, 100, 0}, 40, 0.001);
  SBall ballOff{};
  ballOff.r = 5;
  ballOff.head.sur = kOff;
  EXPECT_TRUE(DeviceLog([&](PLCanvas& c) { c.OutlineScircle(tiny); }).empty());
  EXPECT_TRUE(DeviceLog([&](PLCanvas& c) { c.OutlineScircle(hidden); }).empty());
  EXPECT_TRUE(DeviceLog([&](PLCanvas& c) { c.OutlineScircle(off); }).empty());
  EXPECT_TRUE(DeviceLog([&](PLCanvas& c) { c.OutlineSarc(arcOff); }).empty());
  EXPECT_TRUE(DeviceLog([&](PLCanvas& c) { c.OutlineSrectangle(flat); }).empty());
  EXPECT_TRUE(DeviceLog([&](PLCanvas& c) { c.OutlineSball(ballOff); }).empty());
}

TEST_F(SolidOutlinesTest, AnEdgeOnRectangleIsOneLineUnlessAClipItemIsCurrent) {
  // Standing upright: its plane's normal is the drawing's y axis, its
  // width direction tilted, so that its four corners fall on four pixels.
  const double s = std::sqrt(0.5);
  const SCircle upright = SolidOutlinesRect({100, 100, 0}, 40, 20, {0, 1, 0}, {s, 0, s});
  const auto plain = DeviceLog([&](PLCanvas& c) { c.OutlineSrectangle(upright); });
  ASSERT_EQ(SolidOutlinesRuns(plain).size(), 1u);
  EXPECT_EQ(SolidOutlinesCount(plain, "LineTo"), 1);

  ClipFrameRecord clip{};
  MatrixIdentity(&clip.sheetToFrame);
  MatrixIdentity(&clip.frameToSheet);
  clip.clipMin = Point3d{-500, -500, -500};
  clip.clipMax = Point3d{500, 500, 500};
  const auto clipped = DeviceLog([&](PLCanvas& c) {
    c.m_pCurrentClip = &clip;
    c.OutlineSrectangle(upright);
  });
  EXPECT_EQ(SolidOutlinesCount(clipped, "LineTo"), 4);
}

TEST_F(SolidOutlinesTest, ANegativeBallRadiusIsDeviceMillimetresAtAnyZoom) {
  SBall ball{};
  SolidOutlinesSet(ball.o, {50, 50, 0});
  ball.r = -2;
  // 96 pixels an inch: 2 mm are 7.56 pixels of radius whatever the scale.
  for (double scale : {1.0, 2.0, 0.5}) {
    const auto log = DeviceLog([&](PLCanvas& c) { c.OutlineSball(ball); }, scale);
    ASSERT_EQ(SolidOutlinesCount(log, "Ellipse"), 1) << scale;
    int l = 0, t = 0, r = 0, b = 0;
    for (const std::string& line : log) {
      (void)std::sscanf(line.c_str(), "Ellipse %d %d %d %d", &l, &t, &r, &b);  // other calls read nothing
    }
    EXPECT_NEAR(r - l, 2 * 2 * 96 / 25.4, 2.0) << scale;
  }
}

// ---- Swept bodies.

SRectangle2 Box(double length) {
  SRectangle2 body{};
  body.s[0] = SolidOutlinesRect({100, 100, 0}, 40, 20, {1, 0, 0});
  body.s[1] = SolidOutlinesRect({100 + length, 100, 0}, 40, 20, {1, 0, 0});
  // Only the body: the end rectangles are hidden.
  body.s[0].head.atr = 1;
  body.s[1].head.atr = 1;
  for (int i = 0; i < 4; ++i) body.l[i] = 1;
  return body;
}

TEST_F(SolidOutlinesTest, ARectangleBodyLosesTheCornerEdgesOfItsSuppressedFaces) {
  // Seen from above the body's corner edges run along x: corner edge i is
  // one straight line from end to end.
  struct Case {
    const char* name;
    uint32_t sur[4];
    int edges;
  };
  const Case cases[] = {
      {"all shown", {0, 0, 0, 0}, 4},
      {"faces 0 and 1 off: only edge 3", {kOff, kOff, 0, 0}, 1},
      {"face 2 off: edges 2 and 3 go", {0, 0, kOff, 0}, 2},
      {"all off", {kOff, kOff, kOff, kOff}, 0},
  };
  for (const Case& k : cases) {
    SRectangle2 body = Box(200);
    for (int i = 0; i < 4; ++i) body.sur[i] = k.sur[i];
    const auto log = DeviceLog([&](PLCanvas& c) { c.OutlineSrectangle2(body); });
    EXPECT_EQ(SolidOutlinesCount(log, "LineTo"), k.edges) << k.name;
  }
}

TEST_F(SolidOutlinesTest, CompoundKindsOutlineTheirEndsWithTheirOwnFlags) {
  SRectangle2 body = Box(200);
  body.s[0].head.atr = 0;  // the first end shows, the second stays hidden
  for (uint32_t& w : body.sur) w = kOff;
  const auto log = DeviceLog([&](PLCanvas& c) { c.OutlineSrectangle2(body); });
  // The end seen edge-on from above is one line.
  EXPECT_EQ(SolidOutlinesCount(log, "LineTo"), 1);

  SCircle2 tube{};
  tube.s[0] = SolidOutlinesDisc({100, 100, 0}, 10);
  tube.s[1] = SolidOutlinesDisc({300, 100, 0}, 10);
  SolidOutlinesSet(tube.s[0].z, {1, 0, 0});
  SolidOutlinesSet(tube.s[1].z, {1, 0, 0});
  tube.l = 1;
  const auto both = DeviceLog([&](PLCanvas& c) { c.OutlineScircle2(tube); });
  // Two end circles seen edge-on (one line each) and the two silhouettes.
  EXPECT_EQ(SolidOutlinesRuns(both).size(), 4u);
  tube.head.sur = kOff;
  EXPECT_EQ(SolidOutlinesRuns(DeviceLog([&](PLCanvas& c) { c.OutlineScircle2(tube); })).size(), 2u);
}

TEST_F(SolidOutlinesTest, EachSweptKindDrawsItsSideEdges) {
  // Bodies along x from 100 to 300, their ends standing across the path
  // (seen edge-on from above) and hidden, so that only the body draws.
  SLine2 strip{};
  for (int k = 0; k < 2; ++k) {
    SolidOutlinesPlan(strip.s[k], {100.0 + 200 * k, 100, 0}, {0, 1, 0}, {1, 0, 0});
    strip.s[k].w = 40;
    strip.s[k].atr = 1;
    strip.l[k] = 1;
  }
  SPolygon2 prism{};
  for (int k = 0; k < 2; ++k) {
    SolidOutlinesPlan(prism.s[k], {100.0 + 200 * k, 100, 0}, {0, 1, 0}, {1, 0, 0});
    prism.s[k].r = 30;
    prism.s[k].n = 6;
    prism.s[k].head.atr = 1;
  }
  prism.l = 1;
  SRectCircle transition{};
  transition.r = SolidOutlinesRect({100, 100, 0}, 40, 20, {1, 0, 0}, {0, 1, 0});
  transition.c = SolidOutlinesDisc({300, 100, 0}, 15);
  SolidOutlinesSet(transition.c.x, {0, 1, 0});
  SolidOutlinesSet(transition.c.z, {1, 0, 0});
  transition.r.head.atr = 1;
  transition.c.head.atr = 1;
  SRectangle8 box8{};
  box8.base = Box(200);
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < 4; ++i) SolidOutlinesSet(box8.v[k][i], {1, 0, 0});
  }
  SArc2 gutter{};
  for (int k = 0; k < 2; ++k) {
    gutter.s[k] = Arc({100.0 + 200 * k, 100, 0}, 20, 0, 180);
    SolidOutlinesSet(gutter.s[k].x, {0, 1, 0});
    SolidOutlinesSet(gutter.s[k].z, {1, 0, 0});
    gutter.s[k].atr = 1;
  }
  gutter.l = 1;
  struct Case {
    const char* name;
    std::function<void(PLCanvas&)> draw;
    size_t runs;
  };
  const Case cases[] = {
      {"sline2: two side edges", [&](PLCanvas& c) { c.OutlineSline2(strip); }, 2},
      {"spolygon2: one edge a vertex", [&](PLCanvas& c) { c.OutlineSpolygon2(prism); }, 6},
      {"srectcircle: two lines a quarter", [&](PLCanvas& c) { c.OutlineSrectcircle(transition); }, 8},
      {"srectangle8: four corner edges", [&](PLCanvas& c) { c.OutlineSrectangle8(box8); }, 4},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(SolidOutlinesRuns(DeviceLog(k.draw)).size(), k.runs) << k.name;
  }
  // The arc body: its silhouettes and arc edges, at least two rows.
  EXPECT_GE(SolidOutlinesRuns(DeviceLog([&](PLCanvas& c) { c.OutlineSarc2(gutter); })).size(), 2u);
  // The strip's ends show as lines of their own, unless suppressed.
  strip.s[0].atr = 0;
  EXPECT_EQ(SolidOutlinesRuns(DeviceLog([&](PLCanvas& c) { c.OutlineSline2(strip); })).size(), 3u);
  strip.head.sur = kOff;
  EXPECT_EQ(SolidOutlinesRuns(DeviceLog([&](PLCanvas& c) { c.OutlineSline2(strip); })).size(), 1u);
}

TEST_F(SolidOutlinesTest, AFanBodyLosesTheRowBetweenTwoSuppressedFaces) {
  SFan2 body{};
  for (int k = 0; k < 2; ++k) {
    body.s[k] = SolidOutlinesFan({100.0 + 200 * k, 100, 0}, 20, 0, 90);
    SolidOutlinesSet(body.s[k].x, {0, 1, 0});
    SolidOutlinesSet(body.s[k].z, {1, 0, 0});
    body.s[k].head.atr = 1;
  }
  body.l = 1;
  const size_t all = SolidOutlinesRuns(DeviceLog([&](PLCanvas& c) { c.OutlineSfan2(body); })).size();
  ASSERT_GE(all, 3u);
  struct Case {
    const char* name;
    uint32_t sur[3];
    size_t lost;
  };
  const Case cases[] = {
      {"first and second: row 2", {kOff, kOff, 0}, 1},        {"second and third: row 3", {0, kOff, kOff}, 1},
      {"first and third: row 4", {kOff, 0, kOff}, 1},         {"one face alone: nothing", {0, kOff, 0}, 0},
      {"all three: the whole body", {kOff, kOff, kOff}, all},
  };
  for (const Case& k : cases) {
    for (int i = 0; i < 3; ++i) body.sur[i] = k.sur[i];
    EXPECT_EQ(SolidOutlinesRuns(DeviceLog([&](PLCanvas& c) { c.OutlineSfan2(body); })).size(), all - k.lost) << k.name;
  }
}

// ---- The spolyline.

struct PolylineData {
  std::vector<SPolylinePoint> points;
  SPolyline record{};
  PolylineData(std::vector<SPolylinePoint> p, bool closed) : points(std::move(p)) {
    record.flg = closed ? 1 : 0;
    record.cnt = static_cast<int32_t>(points.size());
    record.p = points.data();
  }
};
SPolylinePoint V(int type, double x, double y, uint16_t sty = 0) {
  SPolylinePoint p{};
  p.typ = static_cast<int16_t>(type);
  p.sty = sty;
  p.x = x;
  p.y = y;
  return p;
}

TEST_F(SolidOutlinesTest, StraightSpolylineRunsFollowTheVertexPens) {
  constexpr uint16_t kA = 0x0101;
  constexpr uint16_t kB = 0x0201;
  PolylineData open({V(1, 10, 10, kA), V(1, 50, 10, kA), V(1, 50, 50, kB), V(1, 90, 50, kB)}, false);
  const auto runs = SolidOutlinesRuns(DeviceLog([&](PLCanvas& c) { c.OutlineSpolyline(open.record); }));
  // Segments 0-1 and 1-2 with pen A, 2-3 with pen B.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].size(), 3u);
  EXPECT_EQ(runs[1].size(), 2u);
  EXPECT_EQ(runs[1][0].x, 50);
  EXPECT_EQ(runs[1][0].y, 50);

  // Closed, it starts with the closing segment; a vertex of pattern 0x21
  // leaves out the segment from it.
  PolylineData closed({V(1, 10, 10), V(1, 50, 10), V(1, 50, 50, 0x0021), V(1, 10, 50)}, true);
  const auto ring = SolidOutlinesRuns(DeviceLog([&](PLCanvas& c) { c.OutlineSpolyline(closed.record); }));
  ASSERT_EQ(ring.size(), 1u);
  EXPECT_EQ(ring[0].front().x, 10);
  EXPECT_EQ(ring[0].front().y, 50);
  EXPECT_EQ(ring[0].size(), 4u);  // 3-0, 0-1, 1-2; not 2-3

  // A pen word of exactly 33 or a suppressed outline draws nothing.
  PolylineData quiet({V(1, 10, 10), V(1, 50, 10)}, false);
  quiet.record.head.sty = 33;
  EXPECT_TRUE(DeviceLog([&](PLCanvas& c) { c.OutlineSpolyline(quiet.record); }).empty());
  quiet.record.head.sty = 0;
  quiet.record.head.sur = kOff;
  EXPECT_TRUE(DeviceLog([&](PLCanvas& c) { c.OutlineSpolyline(quiet.record); }).empty());
}

TEST_F(SolidOutlinesTest, ArcVerticesAreDrawnAsArcsThroughThem) {
  // Points on the circle of radius 50 about (100, 100).
  auto on = [](int type, double degrees) {
    const double a = degrees * 3.141592653589793 / 180;
    return V(type, 100 + 50 * std::cos(a), 100 + 50 * std::sin(a));
  };
  struct Case {
    const char* name;
    std::vector<SPolylinePoint> points;
    int arcs, lines;
  };
  const Case cases[] = {
      {"1, 2, 1: one arc", {on(1, 0), on(2, 60), on(1, 120)}, 1, 0},
      {"1, 2, 2, 1 on one circle: one arc", {on(1, 0), on(2, 40), on(2, 80), on(1, 120)}, 1, 0},
      {"1, 2, 2, 1 with the fourth off: two arcs", {on(1, 0), on(2, 40), on(2, 80), V(1, 60, 160)}, 2, 0},
      {"collinear fit points: straight lines", {V(1, 10, 10), V(2, 30, 10), V(2, 50, 10), V(1, 70, 10)}, 0, 3},
      {"a last arc vertex is reached straight", {V(1, 10, 10), V(1, 40, 10), V(2, 70, 40)}, 0, 2},
      {"a straight lead into an arc", {V(1, 0, 100), on(1, 180), on(2, 240), on(1, 300)}, 1, 1},
  };
  for (const Case& k : cases) {
    PolylineData data(k.points, false);
    const auto log = DeviceLog([&](PLCanvas& c) { c.OutlineSpolyline(data.record); });
    EXPECT_EQ(SolidOutlinesCount(log, "Arc"), k.arcs) << k.name;
    EXPECT_EQ(SolidOutlinesCount(log, "LineTo"), k.lines) << k.name;
  }

  // The arc of 1, 2, 1 runs from the first point to the third: its
  // radials point at them.
  PolylineData three({on(1, 0), on(2, 60), on(1, 120)}, false);
  const auto log = DeviceLog([&](PLCanvas& c) { c.OutlineSpolyline(three.record); });
  ASSERT_EQ(SolidOutlinesCount(log, "Arc"), 1);
  int l, t, r, b, x1, y1, x2, y2;
  ASSERT_EQ(std::sscanf(log.back().c_str(), "Arc %d %d %d %d %d %d %d %d", &l, &t, &r, &b, &x1, &y1, &x2, &y2), 8);
  const double centreX = (l + r) / 2.0, centreY = (t + b) / 2.0;
  const double a1 = std::atan2(y1 - centreY, x1 - centreX) * 180 / 3.141592653589793;
  const double a2 = std::atan2(y2 - centreY, x2 - centreX) * 180 / 3.141592653589793;
  const bool forward = std::fabs(a1 - 0) < 3 && std::fabs(a2 - 120) < 3;
  const bool backward = std::fabs(a1 - 120) < 3 && std::fabs(a2 - 0) < 3;
  EXPECT_TRUE(forward || backward) << log.back();
}

TEST_F(SolidOutlinesTest, AnArcSpolylineOfMoreThan1024VerticesDrawsNothing) {
  std::vector<SPolylinePoint> points;
  for (int k = 0; k < 1025; ++k) points.push_back(V(1, 10 + (k % 2) * 20, 10 + k * 0.5));
  PolylineData straight(points, false);
  EXPECT_FALSE(DeviceLog([&](PLCanvas& c) { c.OutlineSpolyline(straight.record); }).empty());
  points[500].typ = 2;
  PolylineData withArc(points, false);
  EXPECT_TRUE(DeviceLog([&](PLCanvas& c) { c.OutlineSpolyline(withArc.record); }).empty());
}

TEST_F(SolidOutlinesTest, AClosedArcSpolylineEndsOnItsStartVertex) {
  // A full circle through four points, closed: the walk starts at the
  // corner vertex and comes back to it.
  auto on = [](int type, double degrees) {
    const double a = degrees * 3.141592653589793 / 180;
    return V(type, 100 + 50 * std::cos(a), 100 + 50 * std::sin(a));
  };
  PolylineData ring({on(2, 90), on(2, 180), on(1, 0), on(2, 270)}, true);
  const auto log = DeviceLog([&](PLCanvas& c) { c.OutlineSpolyline(ring.record); });
  EXPECT_EQ(SolidOutlinesCount(log, "LineTo"), 0);
  EXPECT_GE(SolidOutlinesCount(log, "Arc") + SolidOutlinesCount(log, "Ellipse"), 1);
  // All of type 6: no fit point; nothing hangs and nothing is read
  // beyond the vertices.
  PolylineData loose({V(6, 0, 0), V(6, 10, 0), V(6, 10, 10)}, true);
  (void)DeviceLog([&](PLCanvas& c) { c.OutlineSpolyline(loose.record); });  // what it draws is not fixed
}

}  // namespace solid_outlines_tests
