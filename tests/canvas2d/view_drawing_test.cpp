// One view of a canvas in its passes, the views' grids and frame boxes, the
// message pump of interruptible drawings and the redraw after a command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "canvas2d/canvas.h"
#include "canvas2d/entity_overrides.h"
#include "canvas2d/layer_reset.h"
#include "canvas2d/recording_device.h"
#include "document/database.h"
#include "document/drawing_context.h"
#include "document/view_list.h"
#include "handover/pen_tables.h"
#include "platform/color_palette.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/window_messages.h"
#include "store/index.h"
#include "store/store.h"
#include "store/store_context.h"
#include "tests/support/temp_folder.h"

namespace view_drawing_tests {

// A device line with the colour of the pen it was drawn with.
struct Segment {
  int x0, y0, x1, y1;
  unsigned colour;
};

std::vector<Segment> ViewDrawingSegments(const std::vector<std::string>& log) {
  std::vector<Segment> out;
  int x = 0, y = 0, cx = 0, cy = 0;
  unsigned colour = 0;
  for (const std::string& line : log) {
    if (std::sscanf(line.c_str(), "SelectPen %x", &colour) == 1) {
    } else if (std::sscanf(line.c_str(), "MoveTo %d %d", &x, &y) == 2) {
      cx = x;
      cy = y;
    } else if (std::sscanf(line.c_str(), "LineTo %d %d", &x, &y) == 2) {
      out.push_back(Segment{cx, cy, x, y, colour});
      cx = x;
      cy = y;
    }
  }
  return out;
}

// A pump that hands on a scripted queue: each call takes the next outcome.
class ScriptedPump : public MessageQueuePump {
 public:
  struct Step {
    bool quit = false;
    int input = 0;
    bool handlerStops = false;  // a handler of this step stops the drawing
  };
  ScriptedPump() { SetMessageQueuePump(this); }
  ~ScriptedPump() override { SetMessageQueuePump(nullptr); }

  PumpOutcome PumpPending(bool (*stop)(void*), void* context) override {
    ++calls;
    const Step step = next < steps.size() ? steps[next] : Step{};
    if (step.quit) {
      quitPending = true;  // a quit is reported, never taken off the queue
      return PumpOutcome{true, step.input};
    }
    ++next;
    if (step.handlerStops && canvas) (void)canvas->StopDrawing();
    stopSeen = stop(context);
    return PumpOutcome{false, step.input};
  }
  void RunIdle() override { ++idles; }
  bool IsMainWindowEnabled() const override { return enabled; }
  void EnableMainWindow(bool enable) override { enabled = enable; }

  std::vector<Step> steps;
  size_t next = 0;
  PLCanvas* canvas = nullptr;
  int calls = 0;
  int idles = 0;
  bool quitPending = false;
  bool stopSeen = false;
  bool enabled = true;
};

// Records which entity each drawing took, in which passes and colours.
class PassCanvas : public PLCanvas {
 public:
  void DrawEntityPrimitives(Index* entity, int flags) override { drawn.push_back({entity, flags, m_nColorOverride}); }
  struct Drawn {
    const Index* entity;
    int flags;
    int colour;
  };
  std::vector<Drawn> drawn;
};

class ViewDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCanvas2dLayer();
    ResetModeState();
    SetSettingsHomeForTest(home.path().c_str());
    ASSERT_EQ(IniCtrl::Load(), 1);
    db = std::make_unique<Database>();
    db->PushCurrent(nullptr);
    // Solid grid and frame pens: one device line per drawn line.
    patterns.SetPattern(44, LinePatternDef{});
    patterns.SetPattern(42, LinePatternDef{});
    canvas.m_pDatabase = db.get();
    canvas.m_nScreen = 1;
    canvas.m_pColorPalette = &palette;
    canvas.m_pLinePattern = &patterns;
    canvas.m_pPenWidth = &pens;
    canvas.m_bEndPixel = 0;
    canvas.m_visibleMin = Point3d{-1000, -1000, 0};
    canvas.m_visibleMax = Point3d{1000, 1000, 0};
    SetDrawFillMode(0x1F);
    ASSERT_TRUE(canvas.AttachDC(&rec));
    rec.ClearLog();
  }
  void TearDown() override {
    EXPECT_NE(canvas.DetachDC(), nullptr);
    SetDrawFillMode(0);
    db->PopCurrent();
    db.reset();
    IniCtrl::Delete();
    ResetModeState();
    ResetCanvas2dLayer();
  }

  // A view record of the canvas, model to sheet by the identity, window
  // (0, 0)-(100, 100), no grid.
  ViewRecord& AddView(uint64_t key) {
    auto view = std::make_unique<ViewRecord>();
    std::memset(view.get(), 0, sizeof(ViewRecord));
    view->key = key;
    MatrixIdentity(&view->modelToSheet);
    MatrixIdentity(&view->sheetToModel);
    view->placement[0].frameMax = Point3d{100, 100, 0};
    canvas.m_views[canvas.m_nViews++] = view.get();
    views.push_back(std::move(view));
    return *views.back();
  }
  static void SetGrid(ViewRecord& view, const Point3d& origin, const Point3d& pitch) {
    const double g[9] = {origin.x, origin.y, origin.z, pitch.x, pitch.y, pitch.z, 0, 0, 0};
    std::memcpy(view.grid, g, sizeof g);
  }
  // A sheet entity of screen 1 at the head of the chain.
  Index* AddEntity(uint32_t number) {
    Index* e = AllocEntity();
    EXPECT_NE(e, nullptr);
    e->no = number;
    e->flags = 1u << 24;  // mode 0, mode number 1
    e->layer = 1;
    e->classNo = 20;
    EXPECT_EQ(InsertEntityChain(e), 0);
    return e;
  }

  TempFolder home;
  std::unique_ptr<Database> db;
  RecordingDeviceContext rec;
  ColorPalette palette;
  LinePattern patterns;
  PenWidth pens;
  PassCanvas canvas;
  std::vector<std::unique_ptr<ViewRecord>> views;
};

TEST_F(ViewDrawingTest, DrawViewRunsTheFillPassOnlyForFillCategoriesAndIgnoresUnknownKeys) {
  struct Case {
    const char* name;
    uint64_t key;
    int fillMode;
    int result;
    std::vector<int> passes;  // the pass flags of the drawings, in order
  };
  const Case cases[] = {
      {"fills on", 5, 0x1F, 1, {PLCanvas::kPassFillOnly, PLCanvas::kPassLineOnly}},
      {"no fill category", 5, 0x00, 1, {PLCanvas::kPassLineOnly}},
      {"only categories 6 and 7", 5, 0x60, 1, {PLCanvas::kPassLineOnly}},
      {"a key the canvas does not show", 6, 0x1F, 1, {}},
  };
  ViewRecord& view = AddView(5);
  SetGrid(view, {0, 0, 0}, {50, 50, 0});
  (void)AddEntity(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    canvas.drawn.clear();
    rec.ClearLog();
    SetDrawFillMode(c.fillMode);
    EXPECT_EQ(canvas.DrawView(c.key, 0), c.result);
    std::vector<int> passes;
    for (const auto& d : canvas.drawn) passes.push_back(d.flags);
    EXPECT_EQ(passes, c.passes);
    // The grid comes with the view, and only with it.
    EXPECT_EQ(ViewDrawingSegments(rec.Log()).empty(), c.passes.empty());
  }
}

TEST_F(ViewDrawingTest, GridLinesFollowThePitchesThePlaneAndTheOrigin) {
  // A view looking along Y: model X to sheet x, model Z to sheet y.
  Matrix4d elevation{};
  elevation.m[0][0] = 1;
  elevation.m[1][2] = -1;
  elevation.m[2][1] = 1;
  elevation.m[3][3] = 1;
  struct Case {
    const char* name;
    bool elevation;
    Point3d origin;
    Point3d pitch;
    std::vector<int> verticals;    // x of the vertical lines
    std::vector<int> horizontals;  // y of the horizontal lines
  };
  const Case cases[] = {
      {"pitches below one unit", false, {5, 5, 0}, {0.5, 0.5, 0}, {}, {}},
      {"no pitch", false, {5, 5, 0}, {0, 0, 0}, {}, {}},
      {"only x long enough: the line through the origin", false, {5, 7, 0}, {10, 0.5, 0}, {}, {7}},
      {"only y long enough", false, {5, 7, 0}, {0.5, 10, 0}, {5}, {}},
      {"from the origin's step before the window", false, {10, -70, 0}, {40, 40, 0}, {10, 50, 90}, {10, 50, 90}},
      {"elevation: x and z pitches", true, {0, 0, 0}, {25, 20, 50}, {0, 25, 50, 75}, {0, 50}},
  };
  ViewRecord& view = AddView(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view.modelToSheet = c.elevation ? elevation : UnitMatrix;
    SetGrid(view, c.origin, c.pitch);
    rec.ClearLog();
    canvas.DrawGrid(&view);
    std::vector<int> verticals, horizontals;
    for (Segment s : ViewDrawingSegments(rec.Log())) {
      if (s.x0 > s.x1 || (s.x0 == s.x1 && s.y0 > s.y1)) {
        std::swap(s.x0, s.x1);
        std::swap(s.y0, s.y1);
      }
      if (s.x0 == s.x1 && s.y0 == 0 && s.y1 == 100) {
        verticals.push_back(s.x0);
      } else if (s.y0 == s.y1 && s.x0 == 0 && s.x1 == 100) {
        horizontals.push_back(s.y0);
      } else {
        ADD_FAILURE() << "a line not across the window: " << s.x0 << "," << s.y0 << " " << s.x1 << "," << s.y1;
      }
    }
    EXPECT_EQ(verticals, c.verticals);
    EXPECT_EQ(horizontals, c.horizontals);
  }
}

TEST_F(ViewDrawingTest, SkewedGridLinesLieOnTheLatticeAndCoverTheWindow) {
  // Turned by 45 degrees: the lines at offsets 20 k from the origin (3, 0)
  // that cross the 100 x 100 window are 7 in each direction.
  ViewRecord& view = AddView(5);
  const double h = std::sqrt(0.5);
  view.modelToSheet.m[0][0] = h;
  view.modelToSheet.m[0][1] = h;
  view.modelToSheet.m[1][0] = -h;
  view.modelToSheet.m[1][1] = h;
  SetGrid(view, {3 / h / 2, -3 / h / 2, 0}, {20, 20, 0});  // maps to (3, 0)
  canvas.DrawGrid(&view);
  int rising = 0, falling = 0;
  for (const Segment& s : ViewDrawingSegments(rec.Log())) {
    const int dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    ASSERT_LE(std::abs(std::abs(dx) - std::abs(dy)), 2) << "not at 45 degrees";
    // The offset of the line from the origin, in pitches.
    const bool up = (dx > 0) == (dy > 0);
    const double offset = up ? ((s.y0 - 0) - (s.x0 - 3)) * h : ((s.x0 - 3) + (s.y0 - 0)) * h;
    EXPECT_NEAR(offset / 20, std::round(offset / 20), 0.1);
    ++(up ? rising : falling);
  }
  EXPECT_EQ(rising, 7);
  EXPECT_EQ(falling, 7);
}

TEST_F(ViewDrawingTest, FrameBoxShowsTheFirstClipItem) {
  // Distinct colours for the edges by direction and for the corner marks.
  ColorPalette::SetRenderColor(284, 0x000284);
  ColorPalette::SetRenderColor(285, 0x000285);
  ColorPalette::SetRenderColor(286, 0x000286);
  ColorPalette::SetRenderColor(292, 0x000292);
  struct Case {
    const char* name;
    Point3d axis, reference, a, b;
    bool oblique;        // the view shows model z as x / 2
    int alongX, alongY;  // edges in colours 286 and 285 that are not points
    int normals;         // lines in colour 284
    int acrossWindow;    // of them, vertical lines over the whole clip window
  };
  const Case cases[] = {
      // A rectangle standing in the plane y = 50, seen from above: its
      // normal lies along the view's y, and its sides 1-2 and 3-0 are
      // points.
      {"flat, edge-on", {1, 0, 0}, {0, 0, 1}, {10, 50, 0}, {60, 50, 30}, false, 2, 0, 4, 4},
      {"flat, facing the viewer", {1, 0, 0}, {0, 1, 0}, {10, 20, 0}, {60, 50, 0}, false, 2, 2, 0, 0},
      {"a box, its depth edges in colour 284", {1, 0, 0}, {0, 1, 0}, {10, 20, 0}, {60, 50, 30}, true, 4, 4, 4, 0},
  };
  ViewRecord& view = AddView(5);
  ClipFrameRecord clip{};
  view.clipFrames = &clip;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clip.axisStored = c.axis;
    clip.referenceStored = c.reference;
    clip.cornerA = c.a;
    clip.cornerB = c.b;
    view.modelToSheet = UnitMatrix;
    if (c.oblique) view.modelToSheet.m[2][0] = 0.5;
    rec.ClearLog();
    canvas.DrawViewFrame(&view);
    EXPECT_EQ(canvas.m_pCurrentView, &view);
    int alongX = 0, alongY = 0, normals = 0, across = 0, marks = 0;
    for (const Segment& s : ViewDrawingSegments(rec.Log())) {
      const bool point = s.x0 == s.x1 && s.y0 == s.y1;
      switch (s.colour) {
        case 0x000286:
          alongX += !point;
          break;
        case 0x000285:
          alongY += !point;
          break;
        case 0x000284:
          ++normals;
          across += s.x0 == s.x1 && std::min(s.y0, s.y1) == 0 && std::max(s.y0, s.y1) == 100;
          break;
        case 0x000292:
          ++marks;
          break;
        default:
          ADD_FAILURE() << "a line in colour " << std::hex << s.colour;
      }
    }
    EXPECT_EQ(alongX, c.alongX);
    EXPECT_EQ(alongY, c.alongY);
    EXPECT_EQ(normals, c.normals);
    EXPECT_EQ(across, c.acrossWindow);
    EXPECT_GT(marks, 0) << "the corner marks";
  }
  view.clipFrames = nullptr;
  rec.ClearLog();
  canvas.DrawViewFrame(&view);
  EXPECT_TRUE(rec.Log().empty());
  ResetColorPalette();
}

TEST_F(ViewDrawingTest, PumpReportsStopsQuitAndRunsIdleOnlyAfterInput) {
  struct Case {
    const char* name;
    ScriptedPump::Step step;
    int result;
    int idles;
  };
  const Case cases[] = {
      {"nothing waiting", {}, 0, 0},
      {"input handled", {false, 2, false}, 0, 1},
      {"a handler stops the drawing", {false, 1, true}, 1, 0},
      {"the program is asked to end", {true, 1, false}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPump pump;
    pump.canvas = &canvas;
    pump.steps = {c.step};
    canvas.m_bStop = 0;
    EXPECT_EQ(canvas.PumpMessages(), c.result);
    EXPECT_EQ(pump.idles, c.idles);
    // Once stopped, the queue is not looked at again.
    const int calls = pump.calls;
    EXPECT_EQ(canvas.PumpMessages() != 0, c.result != 0);
    if (c.result) {
      EXPECT_EQ(pump.calls, calls);
    }
  }
  canvas.m_bStop = 0;
  EXPECT_EQ(canvas.PumpMessages(), 0) << "without a pump only the stop flag counts";
}

TEST_F(ViewDrawingTest, QuitDuringAnInterruptibleDrawingStopsItAndStaysPending) {
  AddView(5);
  for (uint32_t n = 1; n <= 5; ++n) (void)AddEntity(n);
  SetDrawFillMode(0);
  ScriptedPump pump;
  pump.steps = {{}, {}, {true, 0, false}};
  EXPECT_EQ(canvas.DrawView(5, 1), 0);
  EXPECT_EQ(canvas.drawn.size(), 3u);
  EXPECT_TRUE(pump.quitPending);
  EXPECT_EQ(pump.calls, 3);
  EXPECT_NE(canvas.m_bStop, 0) << "no drawing runs any more";
  // A plain drawing never looks at the queue.
  canvas.drawn.clear();
  EXPECT_EQ(canvas.DrawView(5, 0), 1);
  EXPECT_EQ(canvas.drawn.size(), 5u);
  EXPECT_EQ(pump.calls, 3);
}

TEST_F(ViewDrawingTest, HistoryErasesReplacedVersionsAndReportsLostOnes) {
  RecordingMessages messages;
  Index* replaced = AddEntity(1);  // on screen before the command
  Index* position = AddEntity(2);  // the command's boundary
  Index* changed = AddEntity(3);
  changed->stat = 1;
  changed->older = replaced;
  Index* lost = AddEntity(4);
  lost->stat = 2;  // its older version is missing
  Index* made = AddEntity(5);
  Index* remade = AddEntity(6);  // changes an entity made in the same step
  remade->stat = 1;
  remade->older = made;
  Index* gone = AddEntity(7);
  gone->flags |= kFlagsDelBit;
  SetEntityOverrides(*replaced, EntityDrawOverrides{kColorSelected, 3, 4});

  canvas.DrawHistory(position);
  std::vector<std::pair<const Index*, int>> drawn;
  for (const auto& d : canvas.drawn) drawn.push_back({d.entity, d.colour});
  const std::vector<std::pair<const Index*, int>> expected = {
      {replaced, 299},  // erased in the paper colour
      {changed, 0},    {lost, 0}, {made, 0}, {remade, 0},
  };
  EXPECT_EQ(drawn, expected);
  ASSERT_EQ(messages.Boxes().size(), 1u);
  EXPECT_EQ(messages.Boxes()[0].caption, "Command");
  EXPECT_EQ(messages.BoxTextsUtf8(), std::vector<std::string>{"履歴情報が異常です。"});
  // The erased version keeps its pen overrides but no colour.
  const EntityDrawOverrides kept = GetEntityOverrides(*replaced);
  EXPECT_EQ(kept.colour, 0);
  EXPECT_EQ(kept.pattern, 3);
  EXPECT_EQ(kept.pen, 4);
}

}  // namespace view_drawing_tests
