// The window canvas's redraws: the queued views drawn last key first and
// once each, what an interruptible redraw lets a handler do meanwhile, and
// what an uninterruptible one locks.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "canvas2d/image_device.h"
#include "canvas2d/layer_reset.h"
#include "canvas2d/win_canvas.h"
#include "document/database.h"
#include "document/view_list.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "platform/window_messages.h"
#include "store/index.h"
#include "store/store.h"
#include "tests/support/temp_folder.h"

namespace redraw_loop_tests {

// Drives the canvas's queued and full redraws against an image device and checks what was drawn,
// in what order, and which messages were posted. The fixture attaches a canvas to a do-nothing
// window, begins drawing, and stores one entity that shows in three views, so each view drawn
// leaves a trace of its key. A test queues keys, runs the redraw, then reads back the recorded
// keys and window messages. Tests that need something to happen in mid-draw install a pump whose
// handler runs while the canvas drains messages.
class NullView : public Window {
 public:
  int64_t HandleWindowMessage(uint32_t, uint64_t, int64_t) override { return 0; }
};

// A pump whose queue holds whatever the test puts in `handler`.
class TestPump : public MessageQueuePump {
 public:
  // The pump registers itself for its own lifetime, so a test must create it before the redraw it
  // is meant to affect; a redraw run earlier in the same test has no such handler.
  TestPump() { SetMessageQueuePump(this); }
  ~TestPump() override { SetMessageQueuePump(nullptr); }
  // Ignores the stop callback and reports a default outcome, so a drawing ends early only if the
  // handler itself calls StopDrawing.
  PumpOutcome PumpPending(bool (*)(void*), void*) override {
    if (handler) handler();
    return {};
  }
  void RunIdle() override {}
  bool IsMainWindowEnabled() const override { return enabled; }
  void EnableMainWindow(bool enable) override {
    enabled = enable;
    ++changes;
  }
  std::function<void()> handler;
  bool enabled = true;
  int changes = 0;
};

// Records the view each entity drawing went through, and what the main
// window and the dirty collection were meanwhile.
class LoopCanvas : public WinCanvas {
 public:
  void DrawEntityPrimitives(Index*, int) override {
    const uint64_t key = m_pCurrentView ? m_pCurrentView->key : 0;
    // Only consecutive repeats are merged. A view drawn again after another one still adds an
    // entry, which is how a duplicate draw would show up.
    if (views.empty() || views.back() != key) views.push_back(key);
    if (pump) mainWindowEnabled.push_back(pump->enabled);
    accumulating.push_back(m_bAccumulateDirty);
  }
  std::vector<uint64_t> views;
  std::vector<bool> mainWindowEnabled;
  std::vector<int32_t> accumulating;
  TestPump* pump = nullptr;
};

class RedrawLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCanvas2dLayer();
    ResetModeState();
    ResetWindowMessages();
    SetSettingsHomeForTest(home.path().c_str());
    ASSERT_EQ(IniCtrl::Load(), 1);
    db = std::make_unique<Database>();
    db->PushCurrent(nullptr);
    SetDrawFillMode(0);
    ASSERT_TRUE(canvas.Attach(&view, &device, 30801, 30802, 30800, 100, 60, 50, 30, 1));
    ASSERT_EQ(canvas.BeginDrawOnWindow(), 1);
    // The canvas shows views 5, 7 and 9; one model entity shows in each.
    for (uint64_t key : {5, 7, 9}) {
      auto record = std::make_unique<ViewRecord>();
      // Zeroing also puts the frame's minimum at the origin, so only its maximum is set below.
      std::memset(record.get(), 0, sizeof(ViewRecord));
      record->key = key;
      MatrixIdentity(&record->modelToSheet);
      record->placement[0].frameMax = Point3d{100, 100, 0};
      // The canvas keeps a raw pointer while `records` owns the view. Moving the unique_ptr on the
      // next line leaves the ViewRecord at the same address.
      canvas.m_views[canvas.m_nViews++] = record.get();
      records.push_back(std::move(record));
    }
    Index* e = AllocEntity();
    ASSERT_NE(e, nullptr);
    e->flags = (1u << 30) | (1u << 24);  // mode 1, mode number 1
    e->layer = 1;
    e->classNo = 20;
    ASSERT_EQ(InsertEntityChain(e), 0);
    // Drops whatever the setup posted, so the tests count from zero.
    ResetWindowMessages();
  }
  void TearDown() override {
    canvas.EndDraw();
    db->PopCurrent();
    db.reset();
    IniCtrl::Delete();
    ResetModeState();
    ResetWindowMessages();
    ResetCanvas2dLayer();
  }

  // Counts the commands sent to this view with 30800, the id given to Attach in SetUp.
  int Refreshes() const {
    int n = 0;
    for (const WindowMessageRecord& r : RecordedWindowMessages())
      n += r.window == &view && r.message == kWmCommand && r.wParam == 30800;
    return n;
  }

  TempFolder home;
  std::unique_ptr<Database> db;
  NullView view;
  ImageWindowDevice device{50, 30};
  LoopCanvas canvas;
  std::vector<std::unique_ptr<ViewRecord>> records;
};

TEST_F(RedrawLoopTest, QueuedKeysAreDrawnLastFirstAndOnceEach) {
  // Taken from the back: 5, then 7, and the remaining 5 is skipped as already drawn.
  canvas.m_pendingKeys = {5, 7, 5};
  EXPECT_EQ(canvas.RedrawLoop(), 1);
  EXPECT_EQ(canvas.views, (std::vector<uint64_t>{5, 7}));
  EXPECT_TRUE(canvas.m_pendingKeys.empty());
  EXPECT_EQ(Refreshes(), 1);
  EXPECT_EQ(canvas.m_bMarkersShown, 1) << "the markers are back over the image";
}

TEST_F(RedrawLoopTest, AnEmptyQueuePostsNothing) {
  EXPECT_EQ(canvas.RedrawLoop(), 1);
  EXPECT_TRUE(canvas.views.empty());
  EXPECT_TRUE(RecordedWindowMessages().empty());
}

TEST_F(RedrawLoopTest, KeysQueuedDuringTheLoopAreDrawnInItAndAStopEndsIt) {
  TestPump pump;
  int drawings = 0;
  // While view 5 draws, a handler queues view 9.
  pump.handler = [&] {
    // Only the first pump call queues a key; later calls just advance the counter.
    if (drawings++ == 0) canvas.m_pendingKeys.push_back(9);
  };
  canvas.m_pendingKeys = {7, 5};
  EXPECT_EQ(canvas.RedrawLoop(), 1);
  // View 5 comes off the back first; the 9 pushed meanwhile lands behind 7, so it is drawn before
  // it.
  EXPECT_EQ(canvas.views, (std::vector<uint64_t>{5, 9, 7}));

  // A handler that stops the drawing ends the loop; the rest of the queue
  // is dropped (the next redraw draws them).
  canvas.views.clear();
  pump.handler = [&] { (void)canvas.StopDrawing(); };
  canvas.m_pendingKeys = {7, 5};
  EXPECT_EQ(canvas.RedrawLoop(), 0);
  EXPECT_EQ(canvas.views, (std::vector<uint64_t>{5}));
  EXPECT_TRUE(canvas.m_pendingKeys.empty());
}

TEST_F(RedrawLoopTest, UninterruptibleLoopDisablesTheMainWindowAndRestoresIt) {
  struct Case {
    const char* name;
    int canvasFlag;
    int programFlag;
    bool enabledBefore;
    bool locked;  // the main window was disabled while drawing
  };
  const Case cases[] = {
      {"interruptible", 0, 0, true, false},
      {"the canvas forbids interrupting", 1, 0, true, true},
      {"the program forbids interrupting", 0, 1, true, true},
      {"disabled before, stays disabled", 1, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPump pump;
    int pumped = 0;
    pump.handler = [&] { ++pumped; };
    pump.enabled = c.enabledBefore;
    canvas.pump = &pump;
    canvas.mainWindowEnabled.clear();
    canvas.accumulating.clear();
    canvas.m_bUninterruptible = c.canvasFlag;
    SetNotInterruptDraw(c.programFlag);
    canvas.m_pendingKeys = {5};
    EXPECT_EQ(canvas.RedrawLoop(), 1);
    // One key and one entity give exactly one sample; the checks below index element 0.
    ASSERT_EQ(canvas.mainWindowEnabled.size(), 1u);
    EXPECT_EQ(canvas.mainWindowEnabled[0], c.locked ? false : c.enabledBefore);
    EXPECT_EQ(canvas.accumulating[0], c.locked ? 0 : 1);
    // The earlier state is restored rather than simply enabled: in the last case the window was
    // disabled beforehand and must still be.
    EXPECT_EQ(pump.enabled, c.enabledBefore);
    EXPECT_EQ(canvas.m_bAccumulateDirty, 1);
    EXPECT_EQ(pumped > 0, !c.locked) << "only an interruptible drawing pumps";
    // The pump dies at the end of this iteration, so the canvas must not keep its address.
    canvas.pump = nullptr;
  }
}

TEST_F(RedrawLoopTest, FullRedrawEmptiesTheQueueAndReportsAStop) {
  canvas.m_pendingKeys = {5, 7};
  EXPECT_EQ(canvas.RedrawImage(), 1);
  EXPECT_TRUE(canvas.m_pendingKeys.empty());
  // A full redraw follows the canvas's view order and includes 9, which was never queued.
  EXPECT_EQ(canvas.views, (std::vector<uint64_t>{5, 7, 9}));
  EXPECT_EQ(Refreshes(), 1);

  TestPump pump;
  pump.handler = [&] { (void)canvas.StopDrawing(); };
  canvas.views.clear();
  EXPECT_EQ(canvas.RedrawImage(), 0);
  // The count is cumulative: one refresh from the completed redraw above plus one from the stopped
  // one.
  EXPECT_EQ(Refreshes(), 2) << "a stopped redraw still asks for the overlays";
}

}  // namespace redraw_loop_tests
