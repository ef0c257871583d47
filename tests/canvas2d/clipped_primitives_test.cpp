// The clipped figures of PLCanvas: lines and markers through the clip item
// and the clip window, polyline runs, arcs and circles (markers, device
// curves, edge-on lines, tessellation), polygon fills against Qt's own
// aliased fill, and hatches.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "canvas2d/canvas.h"
#include "canvas2d/image_device.h"
#include "canvas2d/layer_reset.h"
#include "canvas2d/qimage_access.h"
#include "canvas2d/recording_device.h"
#include "document/view_list.h"
#include "geometry/plane2d.h"
#include "handover/pen_tables.h"
#include "platform/color_palette.h"
#include "tests/canvas2d/gui_application.h"

// A namespace of its own: the batched build compiles the canvas tests in
// one unit.
namespace clipped_primitives_tests {

using Pixel = std::pair<int, int>;
using PixelRun = std::vector<Pixel>;

// The device polylines of a log: each MoveTo opens one.
std::vector<PixelRun> Runs(const std::vector<std::string>& log) {
  std::vector<PixelRun> runs;
  for (const std::string& line : log) {
    int x = 0, y = 0;
    // sscanf answers 2 when the leading word and both coordinates matched, so log entries of pens,
    // brushes and fills fall through both tests. A LineTo with no MoveTo before it is dropped, as
    // there is no run to extend.
    if (std::sscanf(line.c_str(), "MoveTo %d %d", &x, &y) == 2) {
      runs.push_back(PixelRun{{x, y}});
    } else if (std::sscanf(line.c_str(), "LineTo %d %d", &x, &y) == 2 && !runs.empty()) {
      runs.back().push_back({x, y});
    }
  }
  return runs;
}

// Device lines of a log as (x0, y0, x1, y1), from MoveTo and LineTo pairs.
struct Segment {
  int x0, y0, x1, y1;
};
// A run of n points gives n - 1 segments, so a MoveTo that no LineTo follows gives none. Segments
// keep the drawing direction; callers that don't care about it compare with max or abs.
std::vector<Segment> Segments(const std::vector<std::string>& log) {
  std::vector<Segment> out;
  for (const PixelRun& run : Runs(log)) {
    for (size_t i = 1; i < run.size(); ++i) {
      out.push_back(Segment{run[i - 1].first, run[i - 1].second, run[i].first, run[i].second});
    }
  }
  return out;
}

// rfind with start position 0 can match only at the head of the string, which makes it a
// starts-with test. The match is on characters, not words: "Arc" would also count an entry with a
// longer name that begins so.
int CountPrefix(const std::vector<std::string>& log, const std::string& prefix) {
  int n = 0;
  for (const std::string& line : log) n += line.rfind(prefix, 0) == 0;
  return n;
}

class ClippedPrimitivesTest : public ::testing::Test {
 protected:
  // The layer's shared state is reset on both sides of a test, so nothing is taken over from an
  // earlier test or left for a later one in the same process.
  void SetUp() override { ResetCanvas2dLayer(); }
  void TearDown() override { ResetCanvas2dLayer(); }

  // Scale 1, origin 0 (a drawing unit is a pixel, y down), a thin solid
  // pen without its end pixel, the clip window -1000..1000.
  void Attach(PLCanvas& canvas, DeviceContext& dc) {
    // The canvas is given the addresses of the fixture's tables, so the fixture has to outlive it.
    // It does, since the canvases are locals of the test bodies.
    canvas.m_pColorPalette = &palette_;
    canvas.m_pLinePattern = &patterns_;
    canvas.m_pPenWidth = &pens_;
    // Tests that need another clip window set it after Attach, because this assignment would
    // overwrite an earlier one.
    canvas.m_clipMin = Point3d{-1000, -1000, 0};
    canvas.m_clipMax = Point3d{1000, 1000, 0};
    canvas.m_bEndPixel = 0;
    // A failing ASSERT returns from Attach, not from the test that called it, so the test body
    // still runs on after the failure is reported.
    ASSERT_TRUE(canvas.AttachDC(&dc));
    ASSERT_TRUE(canvas.SetStyle(1, 0, 1));
  }
  // The devices are locals of the tests, so the canvas gives its device back before the two go out
  // of scope. A null answer fails the test.
  void Detach(PLCanvas& canvas) { EXPECT_NE(canvas.DetachDC(), nullptr); }

  // What the device operations log for `draw`, on a canvas like `like`.
  template <typename Draw>
  std::vector<std::string> DeviceLog(const PLCanvas& like, Draw draw) {
    // The expected log is made by running the plain device calls on a second canvas. Comparing the
    // two logs checks which device call a clipped figure chose and with what arguments, without
    // spelling out the log entries in the tests.
    RecordingDeviceContext rec;
    PLCanvas canvas;
    Attach(canvas, rec);
    // Scale and origin are what is copied from the canvas under test; the clip window stays at
    // Attach's -1000..1000 and no clip item is taken over. A test that changes any other setting
    // that alters device output has to copy it here too.
    canvas.m_dScaleX = like.m_dScaleX;
    canvas.m_dScaleY = like.m_dScaleY;
    canvas.m_dOriginX = like.m_dOriginX;
    canvas.m_dOriginY = like.m_dOriginY;
    // Cleared after Attach and copied before Detach, so that entries made by attaching, styling or
    // detaching stay out of the comparison.
    rec.ClearLog();
    draw(canvas);
    std::vector<std::string> log = rec.Log();
    Detach(canvas);
    return log;
  }

  ColorPalette palette_;
  LinePattern patterns_;
  PenWidth pens_;
};

// A clip item whose frame is the drawing turned a quarter turn clockwise:
// sheet (x, y) is frame (y, -x).
ClipFrameRecord QuarterTurnClip(const Point3d& min, const Point3d& max) {
  // The empty braces zero the fields not set below. The two matrices must stay inverse to each
  // other, since points go to the frame for the test and a cut end comes back to the sheet. The
  // min and max corners are in frame coordinates.
  ClipFrameRecord clip{};
  MatrixRotateZ(1.570796326794897, &clip.sheetToFrame);
  MatrixRotateZ(-1.570796326794897, &clip.frameToSheet);
  clip.clipMin = min;
  clip.clipMax = max;
  return clip;
}

// ---- Lines and markers.

TEST_F(ClippedPrimitivesTest, LinesAreClippedByTheWindowAndTheClipItem) {
  // Frame x 0..10 and frame y -100..100 is, on the sheet, the strip y 0..10 and x -100..100.
  const ClipFrameRecord turned = QuarterTurnClip(Point3d{0, -100, 0}, Point3d{10, 100, 0});
  ClipFrameRecord flat{};
  MatrixIdentity(&flat.sheetToFrame);
  MatrixIdentity(&flat.frameToSheet);
  flat.clipMin = Point3d{-100, -100, 0};
  // A box 0.001 thick counts as flat and the 10 thick copy below as deep. The same line at z 500
  // therefore passes the first and is refused by the second.
  flat.clipMax = Point3d{100, 100, 0.001};
  ClipFrameRecord deep = flat;
  deep.clipMax.z = 10;
  struct Case {
    const char* name;
    const ClipFrameRecord* clip;
    Point3d a, b;
    // The answer is 0 when some part of the line survives clipping, even if it is too short to
    // mark a pixel, and -1 when nothing survives.
    int result;
    std::vector<Segment> drawn;
  };
  // The line beside the turned frame has sheet x 200, which is frame y -200 and so below -100. The
  // last line, from y 5.2 to 5.6, draws nothing yet answers 0, because it was not clipped away.
  const Case cases[] = {
      {"inside", nullptr, {10, 10, 0}, {40, 20, 0}, 0, {{10, 10, 40, 20}}},
      {"beyond the window", nullptr, {1200, 10, 0}, {1300, 20, 0}, -1, {}},
      {"across the window's right edge", nullptr, {900, 10, 0}, {1100, 10, 0}, 0, {{900, 10, 1000, 10}}},
      // The end moved in the turned frame comes back turned: (0, 50) is
      // frame (50, 0), cut at frame x 10, sheet (0, 10).
      {"cut in a turned clip frame", &turned, {0, 5, 0}, {0, 50, 0}, 0, {{0, 5, 0, 10}}},
      {"beside a turned clip frame", &turned, {200, 5, 0}, {200, 50, 0}, -1, {}},
      // A flat box does not limit z; a deep one does.
      {"high above a flat box", &flat, {0, 0, 500}, {50, 0, 500}, 0, {{0, 0, 50, 0}}},
      {"high above a deep box", &deep, {0, 0, 500}, {50, 0, 500}, -1, {}},
      {"ends on one pixel", nullptr, {5.2, 5.2, 0}, {5.4, 5.6, 0}, 0, {}},
  };
  for (const Case& c : cases) {
    RecordingDeviceContext rec;
    PLCanvas canvas;
    Attach(canvas, rec);
    canvas.m_pCurrentClip = c.clip;
    rec.ClearLog();
    EXPECT_EQ(canvas.DrawLine(c.a, c.b), c.result) << c.name;
    const std::vector<Segment> drawn = Segments(rec.Log());
    // An ASSERT, because the loop below indexes the expected list by the drawn count and would
    // read past its end if more segments were drawn.
    ASSERT_EQ(drawn.size(), c.drawn.size()) << c.name;
    for (size_t i = 0; i < drawn.size(); ++i) {
      EXPECT_EQ(drawn[i].x0, c.drawn[i].x0) << c.name;
      EXPECT_EQ(drawn[i].y0, c.drawn[i].y0) << c.name;
      EXPECT_EQ(drawn[i].x1, c.drawn[i].x1) << c.name;
      EXPECT_EQ(drawn[i].y1, c.drawn[i].y1) << c.name;
    }
    Detach(canvas);
  }
}

TEST_F(ClippedPrimitivesTest, MarkersShowOnlyInsideTheWindowAndTheClipItem) {
  const ClipFrameRecord turned = QuarterTurnClip(Point3d{0, -100, 0}, Point3d{10, 100, 0});
  struct Case {
    const ClipFrameRecord* clip;
    Point3d p;
    int result;
  };
  // The window has a small tolerance: 1000.0005 still passes an edge at 1000 and 1000.01 does not.
  // In the turned frame, sheet (0, 5) is frame (5, 0) and inside 0..10, while sheet y 20 and -5
  // become frame x 20 and -5, outside on either side.
  const Case cases[] = {
      {nullptr, {20, 20, 0}, 0}, {nullptr, {1000.0005, 20, 0}, 0}, {nullptr, {1000.01, 20, 0}, -1},
      {&turned, {0, 5, 0}, 0},   {&turned, {0, 20, 0}, -1},        {&turned, {0, -5, 0}, -1},
  };
  for (const Case& c : cases) {
    RecordingDeviceContext rec;
    PLCanvas canvas;
    Attach(canvas, rec);
    canvas.m_pCurrentClip = c.clip;
    rec.ClearLog();
    EXPECT_EQ(canvas.DrawMarker(1, c.p), c.result) << c.p.x << " " << c.p.y;
    // A refused marker must leave the log empty, so it may not even change a pen on the device
    // before it is turned away.
    const auto expected = c.result == 0 ? DeviceLog(canvas, [&](PLCanvas& d) { d.DrawDeviceMark(1, c.p.x, c.p.y); })
                                        : std::vector<std::string>{};
    EXPECT_EQ(rec.Log(), expected) << c.p.x << " " << c.p.y;
    Detach(canvas);
  }
}

// ---- Polylines.

TEST_F(ClippedPrimitivesTest, LongPolylinesAreDrawnInJoinedRunsOf251Points) {
  // The y alternates between 0 and 1, so neighbouring points are different pixels and no three in
  // a row lie on one straight line that could be merged.
  std::vector<Point3d> points;
  for (int i = 0; i < 600; ++i) points.push_back(Point3d{static_cast<double>(i), static_cast<double>(i % 2), 0});
  RecordingDeviceContext rec;
  PLCanvas canvas;
  Attach(canvas, rec);
  rec.ClearLog();
  canvas.DrawPolyline(points.data(), 600);
  const std::vector<PixelRun> runs = Runs(rec.Log());
  ASSERT_EQ(runs.size(), 3u);
  // The runs hold points 0..250, 250..500 and 500..599. That makes 251 + 251 + 100 = 602, two more
  // than the input, because points 250 and 500 are each drawn twice.
  EXPECT_EQ(runs[0].size(), 251u);
  EXPECT_EQ(runs[1].size(), 251u);
  EXPECT_EQ(runs[2].size(), 100u);
  // Without the shared point there would be a gap of one segment between two runs.
  EXPECT_EQ(runs[1].front(), runs[0].back());
  EXPECT_EQ(runs[2].front(), runs[1].back());
  EXPECT_EQ(runs[2].back(), Pixel(599, 1));
  Detach(canvas);
}

TEST_F(ClippedPrimitivesTest, PolylinesBreakWhereTheyLeaveTheWindow) {
  struct Case {
    const char* name;
    std::vector<Point3d> points;
    std::vector<PixelRun> runs;
  };
  // In the first case the line is cut at (100, 50), the piece along x 150 vanishes, and the way
  // back enters at (100, 60), so a second MoveTo is needed. A single point has no segment and
  // draws nothing.
  const Case cases[] = {
      {"out and back",
       {{10, 50, 0}, {150, 50, 0}, {150, 60, 0}, {10, 60, 0}},
       {{{10, 50}, {100, 50}}, {{100, 60}, {10, 60}}}},
      {"through the window", {{-50, 20, 0}, {150, 20, 0}, {150, 30, 0}}, {{{0, 20}, {100, 20}}}},
      {"inside", {{10, 10, 0}, {20, 10, 0}, {20, 20, 0}}, {{{10, 10}, {20, 10}, {20, 20}}}},
      {"outside", {{110, 10, 0}, {120, 10, 0}, {120, 20, 0}}, {}},
      {"one point", {{10, 10, 0}}, {}},
  };
  for (const Case& c : cases) {
    RecordingDeviceContext rec;
    PLCanvas canvas;
    Attach(canvas, rec);
    canvas.m_clipMin = Point3d{0, 0, 0};
    canvas.m_clipMax = Point3d{100, 100, 0};
    rec.ClearLog();
    canvas.DrawPolyline(c.points.data(), static_cast<int>(c.points.size()));
    EXPECT_EQ(Runs(rec.Log()), c.runs) << c.name;
    Detach(canvas);
  }
}

// ---- Arcs and circles.

TEST_F(ClippedPrimitivesTest, CirclesBecomeMarkersDeviceCirclesLinesOrPolylines) {
  const Point3d up{0, 0, 1};
  const Point3d xAxis{1, 0, 0};
  struct Case {
    const char* name;
    double scale;
    Point3d centre;
    // The direction x and the normal span the circle's plane. With the normal along z the circle
    // is seen flat, and with the normal in the drawing plane it is seen edge-on.
    Point3d x, normal;
    double r;
    // What the device should have been asked, or null for a tessellation.
    void (*device)(PLCanvas&);
  };
  // The marker case has radius 0.3 at scale 3, so 0.9 pixels and 1.8 across. The edge-on circle
  // lies in the y-z plane and shows as the line from y 40 to y 60 at x 50. The last circle reaches
  // x 9990 + 20 = 10010, past the edge at 10000, so it can't be a device circle.
  const Case cases[] = {
      {"under two pixels across: marker 6",
       3,
       {10, 10, 0},
       xAxis,
       up,
       0.3,
       [](PLCanvas& d) { d.DrawDeviceMark(6, 10, 10); }},
      {"flat and inside: device circle",
       1,
       {50, 50, 0},
       xAxis,
       up,
       20,
       [](PLCanvas& d) { d.DrawDeviceCircle(50, 50, 20); }},
      {"radius 2999 pixels: device circle",
       1,
       {0, 0, 0},
       xAxis,
       up,
       2999,
       [](PLCanvas& d) { d.DrawDeviceCircle(0, 0, 2999); }},
      {"radius 3000 pixels: tessellated", 1, {0, 0, 0}, xAxis, up, 3000, nullptr},
      {"edge-on and inside: a line through the centre",
       1,
       {50, 50, 0},
       {0, 1, 0},
       xAxis,
       10,
       [](PLCanvas& d) { d.DrawDeviceLine(50, 40, 50, 60); }},
      {"tilted: tessellated", 1, {50, 50, 0}, xAxis, {0, 0.6, 0.8}, 10, nullptr},
      {"across the window's edge: tessellated", 1, {9990, 0, 0}, xAxis, up, 20, nullptr},
  };
  for (const Case& c : cases) {
    RecordingDeviceContext rec;
    PLCanvas canvas;
    Attach(canvas, rec);
    // The window is widened so that the circle of radius 3000 lies wholly inside it. Its
    // tessellation then comes from its size and not from clipping.
    canvas.m_clipMin = Point3d{-10000, -10000, 0};
    canvas.m_clipMax = Point3d{10000, 10000, 0};
    canvas.m_dScaleX = canvas.m_dScaleY = c.scale;
    rec.ClearLog();
    canvas.DrawCircle(c.centre, c.x, c.normal, c.r);
    if (c.device != nullptr) {
      EXPECT_EQ(rec.Log(), DeviceLog(canvas, c.device)) << c.name;
    } else {
      EXPECT_EQ(CountPrefix(rec.Log(), "Ellipse"), 0) << c.name;
      EXPECT_EQ(CountPrefix(rec.Log(), "Arc"), 0) << c.name;
      // At least eight chords are asked for, which tells a tessellated curve from a marker or a
      // single line without fixing the exact step.
      EXPECT_GT(CountPrefix(rec.Log(), "LineTo"), 7) << c.name;
      for (const PixelRun& run : Runs(rec.Log())) {
        for (const Pixel& p : run) EXPECT_LE(p.first, 10000) << c.name;
      }
    }
    Detach(canvas);
  }
}

TEST_F(ClippedPrimitivesTest, ArcsRunAboutTheirNormal) {
  const double pi = 3.141592653589793;
  // The arc's own x direction is turned by 30 degrees, so a version that counted the angles from
  // the drawing's x axis would give a different device arc.
  const Point3d x30{std::cos(pi / 6), std::sin(pi / 6), 0};
  const double a = VectorAngle2D(x30);
  struct Case {
    const char* name;
    Point3d normal;
    double start, end;
    double deviceStart, deviceEnd;
  };
  // With a at about 0.52, the first arc runs from about 1.02 to 2.52. About a downward normal the
  // angles count the other way, from a - 0.5 to a - 2.0, and the ends are swapped to keep the
  // device's direction: from about -1.48 to 0.02 before normalizing.
  const Case cases[] = {
      {"normal up", {0, 0, 1}, 0.5, 2.0, NormalizeAngleRad(a + 0.5), NormalizeAngleRad(a + 2.0)},
      {"normal down: the other way", {0, 0, -1}, 0.5, 2.0, NormalizeAngleRad(a - 2.0), NormalizeAngleRad(a - 0.5)},
  };
  for (const Case& c : cases) {
    RecordingDeviceContext rec;
    PLCanvas canvas;
    Attach(canvas, rec);
    rec.ClearLog();
    canvas.DrawArc(Point3d{50, 50, 0}, x30, c.normal, 20, c.start, c.end);
    EXPECT_EQ(rec.Log(),
              DeviceLog(canvas, [&](PLCanvas& d) { d.DrawDeviceArc(50, 50, 20, c.deviceStart, c.deviceEnd); }))
        << c.name;
    Detach(canvas);
  }
  // Cut by the window, the arc is tessellated and clipped; a tiny one is a
  // marker.
  RecordingDeviceContext rec;
  PLCanvas canvas;
  Attach(canvas, rec);
  // The half circle runs from (70, 50) through (50, 70) to (30, 50), so a right edge at x 60 cuts
  // off its beginning and leaves one connected piece.
  canvas.m_clipMin = Point3d{0, 0, 0};
  canvas.m_clipMax = Point3d{60, 100, 0};
  rec.ClearLog();
  canvas.DrawArc(Point3d{50, 50, 0}, Point3d{1, 0, 0}, Point3d{0, 0, 1}, 20, 0, pi);
  EXPECT_EQ(CountPrefix(rec.Log(), "Arc"), 0);
  const std::vector<PixelRun> runs = Runs(rec.Log());
  ASSERT_EQ(runs.size(), 1u);
  // It enters on the window's edge, on a chord a little inside the circle
  // (which meets the edge 17.3 below the centre).
  EXPECT_EQ(runs[0].front().first, 60);
  EXPECT_GE(runs[0].front().second, 65);
  EXPECT_LE(runs[0].front().second, 67);
  for (const Pixel& p : runs[0]) EXPECT_LE(p.first, 60);
  rec.ClearLog();
  // Radius 0.4 at scale 1 is 0.8 pixels across, under the two pixels below which circles become
  // marker 6 as well. The centre is inside the window, so the marker is not clipped.
  canvas.DrawArc(Point3d{30, 30, 0}, Point3d{1, 0, 0}, Point3d{0, 0, 1}, 0.4, 0, pi);
  EXPECT_EQ(rec.Log(), DeviceLog(canvas, [](PLCanvas& d) { d.DrawDeviceMark(6, 30, 30); }));
  // Wholly outside: nothing.
  rec.ClearLog();
  // This arc spans x 180..220, far to the right of the window's edge at 60.
  canvas.DrawArc(Point3d{200, 50, 0}, Point3d{1, 0, 0}, Point3d{0, 0, 1}, 20, 0, pi);
  EXPECT_TRUE(rec.Log().empty());
  Detach(canvas);
}

// ---- Fills.

// Qt's own aliased fill (odd-even) of a path in pixels.
std::set<Pixel> QtFill(const QPainterPath& path, int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  // A pen would add the outline's pixels to the fill, and antialiasing would leave partly covered
  // pixels that are neither black nor white and would still be counted.
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  painter.drawPath(path);
  painter.end();
  std::set<Pixel> out;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (image.pixel(x, y) != QColor(Qt::white).rgb()) out.insert({x, y});
    }
  }
  return out;
}

// White is the background the test paints beforehand, so a fill in pure white would look like no
// fill at all.
std::set<Pixel> NotWhite(const DeviceBitmap& bitmap) {
  std::set<Pixel> out;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      if (bitmap.Pixel(x, y) != 0xFFFFFF) out.insert({x, y});
    }
  }
  return out;
}

TEST_F(ClippedPrimitivesTest, FillsClippedByTheWindowMatchQtsFillOfTheCutPolygon) {
  EnsureGuiApplication();
  // The sides of each edge differ in parity, so that no edge passes a
  // pixel centre and no tie is decided; the edges meet the window's edges
  // x 0 and y 30 at whole pixels, so that the cut polygon's corners are
  // exact too.
  const Point3d polygon[] = {{-9, 8, 0}, {44, 8, 0}, {68, 41, 0}, {16, 58, 0}};
  struct Case {
    const char* name;
    Point3d min, max;
  };
  // Cut at x 0 and y 30, the polygon becomes (0, 8), (44, 8), (60, 30), (2, 30), (0, 26). The left
  // edge climbs two units of y for each unit of x, which gives y 8 + 9 * 2 = 26 at x 0.
  const Case cases[] = {{"inside", {-100, -100, 0}, {100, 100, 0}}, {"cut at x 0 and y 30", {0, 0, 0}, {100, 30, 0}}};
  for (const Case& c : cases) {
    // The polygon reaches from x -9 to 68, beyond a picture 64 wide. Qt's image has the same size,
    // so both results lose the same pixels. The bitmap is declared before the device that points
    // at it and so outlives it.
    auto bitmap = ImageDeviceContext::MakeBitmap(64, 64);
    ImageDeviceContext dc;
    dc.SelectBitmap(bitmap.get());
    dc.FillRect(DeviceRect{0, 0, 64, 64}, 0xFFFFFF);
    PLCanvas canvas;
    Attach(canvas, dc);
    canvas.m_clipMin = c.min;
    canvas.m_clipMax = c.max;
    canvas.SetFillMode(kFillCopy);
    canvas.SetFillColor(1, 100);
    canvas.FillPolygon(polygon, 4);
    Detach(canvas);
    QPainterPath shape;
    shape.moveTo(polygon[0].x, polygon[0].y);
    for (int i = 1; i < 4; ++i) shape.lineTo(polygon[i].x, polygon[i].y);
    shape.closeSubpath();
    QPainterPath window;
    window.addRect(c.min.x, c.min.y, c.max.x - c.min.x, c.max.y - c.min.y);
    // Qt does the cutting here as well as the filling, so the wanted pixels owe nothing to the
    // canvas's own clipping.
    const auto want = QtFill(shape.intersected(window), 64, 64);
    const auto got = NotWhite(*bitmap);
    EXPECT_EQ(got, want) << c.name;
  }
}

TEST_F(ClippedPrimitivesTest, PolygonsFromThreeHundredAndSixtyFivePointsAreFilledFromTheHeap) {
  struct Case {
    int count;
    bool clipItem;
    bool cut;
    int64_t heapFills;
  };
  // The limit counts the points handed in, not those left after cutting: with half the circle
  // clipped away, 365 points still go to the heap and 364 do not.
  const Case cases[] = {{364, false, false, 0},
                        {365, false, false, 1},
                        {364, true, true, 0},
                        {365, true, true, 1},
                        {2000, true, true, 1}};
  for (const Case& c : cases) {
    // A circle of `count` points around (50, 50), radius 40.
    std::vector<Point3d> points;
    // The points go once round without repeating the first at the end; closing the polygon is left
    // to FillPolygon.
    for (int i = 0; i < c.count; ++i) {
      const double t = 6.283185307179586 * i / c.count;
      points.push_back(Point3d{50 + 40 * std::cos(t), 50 + 40 * std::sin(t), 0});
    }
    // Both matrices are the identity, so the box is in drawing coordinates. Its z range -1..1
    // holds the polygon's z 0, and its right side at x 50 halves the circle.
    ClipFrameRecord clip{};
    MatrixIdentity(&clip.sheetToFrame);
    MatrixIdentity(&clip.frameToSheet);
    clip.clipMin = Point3d{0, 0, -1};
    clip.clipMax = Point3d{50, 100, 1};
    RecordingDeviceContext rec;
    PLCanvas canvas;
    Attach(canvas, rec);
    canvas.m_pCurrentClip = c.clipItem ? &clip : nullptr;
    if (c.cut) canvas.m_clipMax = Point3d{100, 60, 0};
    canvas.SetFillMode(kFillCopy);
    canvas.SetFillColor(1, 100);
    rec.ClearLog();
    canvas.FillPolygon(points.data(), c.count);
    EXPECT_EQ(canvas.m_nHeapFills, c.heapFills) << c.count;
    // The fill covers the part of the circle left of x 50 (clip item) and
    // above y 60 (window): its bounds show the cut.
    ASSERT_EQ(CountPrefix(rec.Log(), "FillRegion"), 1) << c.count;
    int l = 0, t = 0, r = 0, b = 0;
    for (const std::string& line : rec.Log()) {
      // Entries other than FillRegion leave the four bounds alone; the count checked above makes
      // sure there is exactly one to find.
      if (std::sscanf(line.c_str(), "FillRegion %d %d %d %d", &l, &t, &r, &b) == 4) break;
    }
    EXPECT_EQ(l, 10) << c.count;
    EXPECT_EQ(t, 10) << c.count;
    EXPECT_EQ(r, c.clipItem ? 50 : 90) << c.count;
    EXPECT_EQ(b, c.cut ? 60 : 90) << c.count;
    Detach(canvas);
  }
}

// ---- Hatches.

class HatchTest : public ClippedPrimitivesTest {
 protected:
  // The x of the vertical and the y of the horizontal hatch lines drawn
  // over the square 5..95 with angle 0 and pitch 10.
  void Hatch(int mode, int count, double spacing, int corners, std::set<int>* xs, std::set<int>* ys) {
    std::vector<Point3d> square;
    const Point3d c[] = {{5, 5, 0}, {95, 5, 0}, {95, 95, 0}, {5, 95, 0}};
    // Corners beyond the fourth lie on the left side, between (5, 95) and (5, 5): with 364
    // corners, point 4 is at y 94.0 and point 363 at y 5.2. The shape stays the same square, so
    // only the point count changes.
    for (int i = 0; i < corners; ++i)
      square.push_back(i < 4 ? c[i] : Point3d{5, 5 + 90.0 * (corners - i) / corners, 0});
    RecordingDeviceContext rec;
    PLCanvas canvas;
    Attach(canvas, rec);
    canvas.m_nHatchMode = mode;
    canvas.m_dHatchAngle = 0;
    canvas.m_dHatchPitch = 10;
    canvas.m_nHatchCount = count;
    canvas.m_dHatchSpacing = spacing;
    rec.ClearLog();
    canvas.HatchPolygon(square.data(), corners);
    for (const Segment& s : Segments(rec.Log())) {
      // Sets are filled, so a line drawn twice counts once. A length of 90 means that the line
      // spans the square from 5 to 95; a slanted line fails the equality in the other branch.
      if (s.x0 == s.x1) {
        xs->insert(s.x0);
        EXPECT_EQ(std::abs(s.y1 - s.y0), 90);
      } else {
        EXPECT_EQ(s.y0, s.y1);
        ys->insert(s.y0);
        EXPECT_EQ(std::abs(s.x1 - s.x0), 90);
      }
    }
    Detach(canvas);
  }
  static std::set<int> Every10(int from, int to) {
    std::set<int> out;
    for (int v = from; v <= to; v += 10) out.insert(v);
    return out;
  }
  static std::set<int> Join(std::set<int> a, const std::set<int>& b) {
    a.insert(b.begin(), b.end());
    return a;
  }
};

TEST_F(HatchTest, OneFamilyPerCountStepsBySpacingAndCrossHatchesStepByOneUnit) {
  struct Case {
    int mode, count;
    double spacing;
    std::set<int> xs, ys;
  };
  // The first family lies on multiples of 10, not at 5, 15 and so on, so the lines are laid from
  // the drawing's origin and not from the polygon's corner. With spacing 3 the second family is
  // 7..87, as 97 is outside the square; spacing 4 gives 6..86 while the vertical lines stay at
  // 11..91.
  const Case cases[] = {
      {1, 1, 3, {}, Every10(10, 90)},
      // Each family lies `spacing` below the one before (the step turns
      // the angle a quarter clockwise).
      {1, 2, 3, {}, Join(Every10(10, 90), Every10(7, 87))},
      // The second direction is offset by one unit whatever the spacing.
      {2, 2, 3, Join(Every10(10, 90), Every10(11, 91)), Join(Every10(10, 90), Every10(7, 87))},
      {2, 2, 4, Join(Every10(10, 90), Every10(11, 91)), Join(Every10(10, 90), Every10(6, 86))},
      {2, 0, 3, {}, {}},
  };
  for (const Case& c : cases) {
    std::set<int> xs, ys;
    Hatch(c.mode, c.count, c.spacing, 4, &xs, &ys);
    EXPECT_EQ(xs, c.xs) << c.mode << " " << c.count << " " << c.spacing;
    EXPECT_EQ(ys, c.ys) << c.mode << " " << c.count << " " << c.spacing;
  }
}

TEST_F(HatchTest, PolygonsOfMoreThan364PointsAreNotHatched) {
  // This is the point count up to which fills avoid the heap, but hatching has no larger path to
  // fall back on: with 365 points nothing is drawn.
  for (int corners : {364, 365}) {
    std::set<int> xs, ys;
    Hatch(1, 1, 0, corners, &xs, &ys);
    EXPECT_EQ(ys.empty(), corners == 365) << corners;
  }
}

TEST_F(HatchTest, ClippedHatchLinesStopAtTheWindow) {
  RecordingDeviceContext rec;
  PLCanvas canvas;
  Attach(canvas, rec);
  canvas.m_clipMin = Point3d{0, 0, 0};
  canvas.m_clipMax = Point3d{50, 100, 0};
  const Point3d square[] = {{5, 5, 0}, {95, 5, 0}, {95, 95, 0}, {5, 95, 0}};
  canvas.m_nHatchMode = 1;
  canvas.m_dHatchPitch = 10;
  canvas.m_nHatchCount = 1;
  rec.ClearLog();
  canvas.HatchPolygon(square, 4);
  const std::vector<Segment> drawn = Segments(rec.Log());
  EXPECT_EQ(drawn.size(), 9u);
  // The nine lines are y 10..90. The larger x is compared because a hatch line may be drawn in
  // either direction.
  for (const Segment& s : drawn) EXPECT_EQ(std::max(s.x0, s.x1), 50);
  // A pitch of 0 draws nothing.
  rec.ClearLog();
  // HatchLines is called directly here; a step of 0 would never get across the polygon, so it has
  // to be refused before stepping.
  canvas.HatchLines(square, 4, Point3d{0, 0, 0}, 0, 0, 0);
  EXPECT_TRUE(rec.Log().empty());
  Detach(canvas);
}

}  // namespace clipped_primitives_tests
