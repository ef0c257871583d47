// The simple primitives on PLCanvas: points through a view, lines with end
// marks, arcs seen edge-on, ellipses, clip boxes (through a clip item, a
// clip plane across the window) and the axis arrows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "canvas2d/canvas.h"
#include "canvas2d/layer_reset.h"
#include "canvas2d/recording_device.h"
#include "document/view_list.h"
#include "handover/pen_tables.h"
#include "platform/color_palette.h"
#include "platform/mode.h"
#include "store/primitives.h"
#include "store/value_records.h"

namespace plane_primitives_tests {

// A device line in pixels, the unit in which these tests judge a drawing. The fixture attaches a
// PLCanvas to a RecordingDeviceContext, which keeps each device call as a line of text. A test
// fills in a primitive record, calls the matching Draw method, and then either turns the log into
// segments or counts the calls with a given prefix. Since one log serves the whole test, it has to
// be cleared between drawings that are compared.
struct Segment {
  int x0, y0, x1, y1;
};

// Device lines of a log, from MoveTo and LineTo pairs.
std::vector<Segment> PlanePrimitivesSegments(const std::vector<std::string>& log) {
  std::vector<Segment> out;
  // cx and cy hold the current position, because a LineTo entry names just its end. "MoveTo 1 2",
  // "LineTo 5 2", "LineTo 5 9" gives the segments 1,2-5,2 and 5,2-5,9.
  int x = 0, y = 0, cx = 0, cy = 0;
  for (const std::string& line : log) {
    if (std::sscanf(line.c_str(), "MoveTo %d %d", &x, &y) == 2) {
      cx = x;
      cy = y;
    } else if (std::sscanf(line.c_str(), "LineTo %d %d", &x, &y) == 2) {
      out.push_back(Segment{cx, cy, x, y});
      cx = x;
      cy = y;
    }
  }
  return out;
}

int PlanePrimitivesCountPrefix(const std::vector<std::string>& log, const std::string& prefix) {
  int n = 0;
  // rfind with position 0 can match at the start of the entry and nowhere else, so a prefix inside
  // an entry doesn't count. The comparison adds 1 or 0.
  for (const std::string& line : log) n += line.rfind(prefix, 0) == 0;
  return n;
}

// The records keep points and directions as plain arrays of three doubles, while the canvas works
// with Point3d.
void SetArray(double out[3], const Point3d& p) {
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}

class PlanePrimitivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCanvas2dLayer();
    ResetModeState();
    // Solid arrows, so that each arrow line is one device line.
    patterns_.SetPattern(40, LinePatternDef{});
    settings_ = MeasureSizeRecord{};
    // The radius of the filled end mark in pixels. The end mark test relies on it: a mark about
    // pixel 10 has its region start at 7.
    settings_.dot = 3;
    canvas_.m_pColorPalette = &palette_;
    canvas_.m_pLinePattern = &patterns_;
    canvas_.m_pPenWidth = &pens_;
    // The clip range doubles as the visible window. Its height of 2000 is the length that the flat
    // clip box test expects of a line running right across.
    canvas_.m_clipMin = Point3d{-1000, -1000, 0};
    canvas_.m_clipMax = Point3d{1000, 1000, 0};
    canvas_.m_bEndPixel = 0;
    canvas_.m_pMeasureSize = &settings_;
    canvas_.m_nEntityColor = 1;
    canvas_.m_nEntityPenWidth = 1;
    canvas_.m_nEntityLinePattern = 1;
    // Attaching may itself log calls, so the log is cleared afterwards and each test starts from
    // an empty one.
    ASSERT_TRUE(canvas_.AttachDC(&rec_));
    rec_.ClearLog();
  }
  void TearDown() override {
    EXPECT_NE(canvas_.DetachDC(), nullptr);
    ResetModeState();
    ResetCanvas2dLayer();
  }

  // A view that moves everything by (100, 200) and scales lengths by 2.
  static ViewRecord MovingView() {
    // The two matrices are built from the same vector with opposite signs, so that each undoes the
    // other. Keep them in step when changing the offset.
    ViewRecord view{};
    MatrixTranslate(Point3d{100, 200, 0}, 1, &view.modelToSheet);
    MatrixTranslate(Point3d{100, 200, 0}, -1, &view.sheetToModel);
    view.placement[0].scale = view.placement[1].scale = 2;
    return view;
  }

  ColorPalette palette_;
  LinePattern patterns_;
  PenWidth pens_;
  MeasureSizeRecord settings_{};
  RecordingDeviceContext rec_;
  PLCanvas canvas_;
};

TEST_F(PlanePrimitivesTest, PointsAreMarkedThroughTheViewUnlessHidden) {
  const ViewRecord view = MovingView();
  canvas_.m_pCurrentView = &view;
  PPoint point{};
  point.typ = 1;
  // The view's matrix moves the point to (110, 220). The scale of 2 applies to lengths and leaves
  // positions alone, otherwise the mark would be elsewhere.
  SetArray(point.p, Point3d{10, 20, 0});
  canvas_.DrawPpoint(point);
  const std::vector<Segment> marked = PlanePrimitivesSegments(rec_.Log());
  ASSERT_FALSE(marked.empty());
  // Mark 1 is a cross about the point's pixel.
  EXPECT_EQ(marked[0].y0, 220);
  // The first stroke of the cross is checked by its row and the second by its column, as those are
  // the coordinates that run through the point.
  EXPECT_EQ(marked[1].x0, 110);
  rec_.ClearLog();
  point.atr = 1;
  canvas_.DrawPpoint(point);
  EXPECT_TRUE(rec_.Log().empty());
}

TEST_F(PlanePrimitivesTest, LineEndMarksOfTypeSixAreFilledCircles) {
  struct Case {
    int startMark, endMark;
    int circles, fills;
  };
  // Mark 1 gives an outlined circle without a fill, mark 6 a circle and a fill, and 0 nothing.
  // Both ends are counted, so {6, 6} gives two of each.
  const Case cases[] = {{0, 0, 0, 0}, {1, 0, 1, 0}, {6, 0, 1, 1}, {6, 6, 2, 2}};
  for (const Case& c : cases) {
    PLine line{};
    SetArray(line.s, Point3d{10, 10, 0});
    SetArray(line.e, Point3d{90, 10, 0});
    // Both marks share one word, each shifted to its own bits, so the end mark can be set without
    // touching the start mark.
    line.mea = static_cast<uint32_t>(c.startMark) << kMeaStartShift | static_cast<uint32_t>(c.endMark) << kMeaEndShift;
    rec_.ClearLog();
    canvas_.DrawPline(line);
    EXPECT_EQ(PlanePrimitivesCountPrefix(rec_.Log(), "Ellipse"), c.circles) << c.startMark << " " << c.endMark;
    EXPECT_EQ(PlanePrimitivesCountPrefix(rec_.Log(), "FillRegion"), c.fills) << c.startMark << " " << c.endMark;
    if (c.startMark == 6) {
      // The dot of radius 3 about the start.
      bool found = false;
      // Left and top of the filled region: the start at 10 less the radius 3 is 7 in both
      // directions.
      for (const std::string& l : rec_.Log()) found |= l.rfind("FillRegion 7 7 ", 0) == 0;
      EXPECT_TRUE(found) << c.startMark;
    }
  }
}

TEST_F(PlanePrimitivesTest, ArcsSeenEdgeOnHaveNoEndMarks) {
  struct Case {
    const char* name;
    Point3d y;
    int fills;
  };
  // With its y axis along z the arc's plane stands upright on the drawing and the arc shrinks to a
  // straight line. It is still drawn, but its start mark is left out.
  const Case cases[] = {{"flat", {0, 1, 0}, 1}, {"edge-on", {0, 0, 1}, 0}};
  for (const Case& c : cases) {
    PArc arc{};
    SetArray(arc.o, Point3d{50, 50, 0});
    arc.r[0] = 20;
    SetArray(arc.x, Point3d{1, 0, 0});
    SetArray(arc.y, c.y);
    arc.s = 0;
    arc.e = 90;
    arc.mea = 6u << kMeaStartShift;
    rec_.ClearLog();
    canvas_.DrawParc(arc);
    // Either form of output is accepted: a device arc or a run of lines.
    EXPECT_GT(PlanePrimitivesCountPrefix(rec_.Log(), "LineTo") + PlanePrimitivesCountPrefix(rec_.Log(), "Arc"), 0)
        << c.name;
    EXPECT_EQ(PlanePrimitivesCountPrefix(rec_.Log(), "FillRegion"), c.fills) << c.name;
  }
}

TEST_F(PlanePrimitivesTest, EllipsesAreDrawnAsPolylinesWithScaledRadii) {
  const ViewRecord view = MovingView();
  canvas_.m_pCurrentView = &view;
  PEllipse ellipse{};
  SetArray(ellipse.o, Point3d{0, 0, 0});
  ellipse.r[0] = 20;
  ellipse.r[1] = 10;
  SetArray(ellipse.x, Point3d{1, 0, 0});
  SetArray(ellipse.y, Point3d{0, 1, 0});
  canvas_.DrawPellipse(ellipse);
  // Starting values beyond any pixel used here. If nothing were drawn they would stay and the
  // comparisons below would fail.
  int minX = 1 << 30, maxX = -(1 << 30), minY = 1 << 30, maxY = -(1 << 30);
  for (const Segment& s : PlanePrimitivesSegments(rec_.Log())) {
    minX = std::min({minX, s.x0, s.x1});
    maxX = std::max({maxX, s.x0, s.x1});
    minY = std::min({minY, s.y0, s.y1});
    maxY = std::max({maxY, s.y0, s.y1});
  }
  // The centre moves to (100, 200) and the radii 20 and 10 double to 40 and 20, which gives 100 -
  // 40 = 60 to 140 across and 200 - 20 = 180 to 220 down.
  EXPECT_EQ(minX, 60);
  EXPECT_EQ(maxX, 140);
  EXPECT_EQ(minY, 180);
  EXPECT_EQ(maxY, 220);
}

TEST_F(PlanePrimitivesTest, AFlatClipBoxAlongDrawingYShowsLinesAcrossTheWholeWindow) {
  ViewRecord view{};
  MatrixIdentity(&view.modelToSheet);
  MatrixIdentity(&view.sheetToModel);
  view.placement[1].scale = 1;
  // Frame x = world z, frame y = world x, frame z = world y: a box flat in
  // world y at 5.
  PClip clip{};
  SetArray(clip.min, Point3d{10, 5, -20});
  SetArray(clip.max, Point3d{40, 5, 20});
  SetArray(clip.x, Point3d{0, 0, 1});
  SetArray(clip.y, Point3d{1, 0, 0});
  // A clip item that rejects everything: the box still shows, and the
  // item is back afterwards.
  ClipFrameRecord nothing{};
  MatrixIdentity(&nothing.sheetToFrame);
  MatrixIdentity(&nothing.frameToSheet);
  nothing.clipMin = Point3d{5000, 5000, 0};
  nothing.clipMax = Point3d{6000, 6000, 0};
  // The clip item accepts just 5000 to 6000, far from the box. DrawPclip has to set it aside while
  // drawing and put the same pointer back.
  canvas_.m_pCurrentClip = &nothing;

  canvas_.DrawPclip(clip);  // without a view: nothing
  EXPECT_TRUE(rec_.Log().empty());
  canvas_.m_pCurrentView = &view;
  canvas_.DrawPclip(clip);
  EXPECT_EQ(canvas_.m_pCurrentClip, &nothing);
  int across = 0;
  for (const Segment& s : PlanePrimitivesSegments(rec_.Log())) {
    // Only upright lines as long as the clip range, 1000 - (-1000) = 2000 pixels, are counted.
    // Other lines of the box are ignored.
    if (s.x0 == s.x1 && std::abs(s.y1 - s.y0) == 2000) {
      EXPECT_TRUE(s.x0 == 10 || s.x0 == 40) << s.x0;
      ++across;
    }
  }
  // One line for each pair of the two x values, 10 and 40, and the two z values, -20 and 20. Lines
  // that differ in z alone fall on each other but are still drawn twice.
  EXPECT_EQ(across, 4);
}

TEST_F(PlanePrimitivesTest, ADeepClipBoxShowsItsTwelveEdges) {
  ViewRecord view{};
  MatrixIdentity(&view.modelToSheet);
  MatrixIdentity(&view.sheetToModel);
  canvas_.m_pCurrentView = &view;
  PClip clip{};
  SetArray(clip.min, Point3d{10, 10, 0});
  SetArray(clip.max, Point3d{50, 30, 20});
  SetArray(clip.x, Point3d{1, 0, 0});
  SetArray(clip.y, Point3d{0, 1, 0});
  canvas_.DrawPclip(clip);
  // Seen from above, the four upright edges fall on single pixels.
  EXPECT_EQ(PlanePrimitivesSegments(rec_.Log()).size(), 8u);
}

TEST_F(PlanePrimitivesTest, AxisArrowsAreFiftyPixelsLongAtAnyZoom) {
  // The start point scales with the zoom, to pixel 20, 80 and 10, while the arrow's length has to
  // stay at 50 pixels.
  for (double scale : {1.0, 4.0, 0.5}) {
    canvas_.m_dScaleX = scale;
    canvas_.m_dScaleY = scale;
    const Point3d x{1, 0, 0}, y{0, 1, 0}, up{0, 0, 1};
    rec_.ClearLog();
    canvas_.DrawAxisArrows(Point3d{20, 20, 0}, &x, &y, &up);
    const std::vector<Segment> lines = PlanePrimitivesSegments(rec_.Log());
    // The z direction has no length in the drawing: two arrows of three
    // lines.
    ASSERT_EQ(lines.size(), 6u) << scale;
    const int px = static_cast<int>(20 * scale);
    EXPECT_EQ(lines[0].x0, px);
    EXPECT_EQ(lines[0].x1 - lines[0].x0, 50) << scale;
    EXPECT_EQ(lines[3].y1 - lines[3].y0, 50) << scale;
    // The barbs: 5 pixels back, 2.5 to either side.
    EXPECT_EQ(lines[1].x1, px + 45) << scale;
    // The barbs end 2.5 pixels to either side of the shaft, so their ends are 5 apart. Comparing
    // the two with each other avoids depending on how each half pixel is rounded.
    EXPECT_EQ(std::abs(lines[1].y1 - lines[2].y1), 5) << scale;
  }
  // The primitives show them only while the switch is on.
  PCircle circle{};
  SetArray(circle.o, Point3d{20, 20, 0});
  circle.r[0] = 5;
  SetArray(circle.x, Point3d{1, 0, 0});
  SetArray(circle.y, Point3d{0, 1, 0});
  // The loop above leaves the scale at 0.5, so it is set back before the circle is drawn.
  canvas_.m_dScaleX = canvas_.m_dScaleY = 1;
  rec_.ClearLog();
  canvas_.DrawPcircle(circle);
  // The circle itself is logged as an Ellipse, so any LineTo here belongs to the arrows: none with
  // the switch off, two arrows of three lines with it on.
  EXPECT_EQ(PlanePrimitivesCountPrefix(rec_.Log(), "LineTo"), 0);
  SetDrawAxisArrows(1);
  rec_.ClearLog();
  canvas_.DrawPcircle(circle);
  EXPECT_EQ(PlanePrimitivesCountPrefix(rec_.Log(), "LineTo"), 6);
  EXPECT_EQ(PlanePrimitivesCountPrefix(rec_.Log(), "Ellipse"), 1);
}

}  // namespace plane_primitives_tests
