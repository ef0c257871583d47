// The 2D view's switchboard: command ids by range to their handlers, the
// substitution of ids by application type, the first update of the first
// and of a later view of a drawing, the mini windows' steps and the Esc key.
#include "app/naro_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/child_frame.h"
#include "app/command_router.h"
#include "app/idle_queue.h"
#include "app/naro_doc.h"
#include "app/process_state.h"
#include "canvas2d/image_device.h"
#include "document/database.h"
#include "document/screen_tables.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "render3d/render_wnd.h"
#include "tests/app/null_document_host.h"

namespace {

// A stand-in frame window: messages sent to it are kept.
class StandInWindow : public Window {
 public:
  int64_t HandleWindowMessage(uint32_t message, uint64_t wParam, int64_t) override {
    received.push_back({message, wParam});
    return 1;
  }
  std::vector<std::pair<uint32_t, uint64_t>> received;
};

struct QueuedMessage {
  Window* window;
  uint32_t message;
  uint64_t wParam;
  bool operator==(const QueuedMessage&) const = default;
};

class RecordingViewHost : public NaroViewHost {
 public:
  bool IsAppTypePipe() override {
    ++questions;
    return pipe;
  }
  bool IsAppTypeSekkei() override {
    ++questions;
    return sekkei;
  }
  Window* ParentFrame() override { return &frame; }
  Window* MainFrame() override { return &mainFrame; }
  void QueuePostedMessage(Window* window, uint32_t message, uint64_t wParam, int64_t) override {
    queued.push_back({window, message, wParam});
  }
  void RunIdlePass() override { ++idlePasses; }
  bool AttachCanvas(WinCanvasR&, int width, int height) override {
    bitmapWidth = width;
    bitmapHeight = height;
    return attaches;
  }
  double ChildFrameBitmapFactor() override { return 2.0; }
  double CanvasLimit() override { return canvasLimit; }
  void ShowView(bool show) override { shows.push_back(show); }
  bool Frame2DFaceShown() override { return faceShown; }
  int MouseMode() override { return mouseMode; }
  void SetMouseMode(int mode) override { mouseMode = mode; }
  bool RestoringLayout() override { return restoring; }
  bool TileMenuShown() override { return tileMenu; }
  bool DraggingToolbarButton() override { return dragging; }
  bool MiniWindowNavigating() override { return miniNavigating; }
  void ReleaseCapture() override { ++captureReleases; }
  bool StopAllDrawing() override { return drawing; }
  void ShowCommandToolTip(uint32_t id) override { tips.push_back(static_cast<int>(id)); }
  void ClearToolTip() override { tips.push_back(0); }
  void LockMainWindow(bool lock) override { locks.push_back(lock); }

  bool pipe = false, sekkei = false;
  int questions = 0;
  StandInWindow frame, mainFrame;
  std::vector<QueuedMessage> queued;
  int idlePasses = 0;
  bool attaches = true;
  int bitmapWidth = 0, bitmapHeight = 0;
  double canvasLimit = 5.0;
  std::vector<bool> shows;
  bool faceShown = false;
  int mouseMode = 0;
  bool restoring = false, tileMenu = false, dragging = false, miniNavigating = false, drawing = false;
  int captureReleases = 0;
  std::vector<int> tips;
  std::vector<bool> locks;
};

// The running command: every call as "<what> <id>", and whether the
// drawing was current during it.
class RecordingTarget : public ViewCommandTarget {
 public:
  explicit RecordingTarget(Database& db) : m_db(db) {}
  bool OnDocumentCommand(uint32_t id) override { return Note("document", id), true; }
  void DispatchCommand(uint32_t id) override { Note("step", id); }
  void RouteCommand(uint32_t id) override { Note("route", id); }
  void OnTriggerCommand(uint32_t id) override { Note("trigger", id); }
  void StartCommand(uint32_t id) override { Note("start", id); }
  void OnShowBar(bool show) override { Note("bar", show ? 1 : 0); }
  void OnChar(uint64_t key, int, int) override { Note("char", static_cast<uint32_t>(key)); }
  void OnKeyState(bool down, uint64_t key, int, int) override {
    Note(down ? "keydown" : "keyup", static_cast<uint32_t>(key));
  }
  void SetPendingReadPath(const std::string& path) override { calls.push_back("read " + path); }
  void OnToolbarEvent(ToolbarEvent event, ViewCommandRange, uint32_t id, int64_t data) override {
    Note(("toolbar" + std::to_string(static_cast<int>(event)) + "/" + std::to_string(data)).c_str(), id);
  }
  void OnUpdate(ViewCommandRange, uint32_t id, CommandState& state) override {
    Note("update", id);
    state.checked = true;
  }

  std::vector<std::string> calls;
  bool alwaysCurrent = true;

 private:
  void Note(const char* what, uint32_t id) {
    calls.push_back(std::string(what) + " " + std::to_string(id));
    if (GetCurrentDatabase() != &m_db) alwaysCurrent = false;
  }
  Database& m_db;
};

// The process state is reset before the fixture's document is made and
// again after it is gone.
struct ProcessReset {
  ProcessReset() { ResetProcessState(); }
  ~ProcessReset() { ResetProcessState(); }
};

class NaroViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageBackend(&messages_);
    SetSoftwareType(5);
  }

  // The WM_COMMAND ids posted to the window since the last reset.
  static std::vector<uint64_t> PostedCommands(Window* window) {
    std::vector<uint64_t> ids;
    for (const WindowMessageRecord& r : RecordedWindowMessages())
      if (r.window == window && r.message == kWmCommand && !r.sent) ids.push_back(r.wParam);
    return ids;
  }

  ProcessReset reset_;
  RecordingMessages messages_;
  NullDocumentHost documentHost_;
  CNARODoc document_{documentHost_};
  RecordingViewHost host_;
  RecordingTarget target_{document_.GetDatabase()};
};

TEST(ViewCommandRangeTest, IdsGoToTheirRangeWithTheBoundsIncluded) {
  struct Case {
    uint32_t id;
    ViewCommandRange range;
  } cases[] = {
      {30799, ViewCommandRange::kNone},     {30800, ViewCommandRange::kView},     {30899, ViewCommandRange::kView},
      {30900, ViewCommandRange::kDocument}, {30999, ViewCommandRange::kDocument}, {31000, ViewCommandRange::kNone},
      {31099, ViewCommandRange::kNone},     {31100, ViewCommandRange::kStep},     {31199, ViewCommandRange::kStep},
      {31200, ViewCommandRange::kBar},      {31299, ViewCommandRange::kBar},      {31300, ViewCommandRange::kToolbars},
      {31399, ViewCommandRange::kToolbars}, {31400, ViewCommandRange::kTrigger},  {31499, ViewCommandRange::kTrigger},
      {31500, ViewCommandRange::kCommand},  {0x7fff, ViewCommandRange::kCommand}, {32768, ViewCommandRange::kNone},
      {57603, ViewCommandRange::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyViewCommand(c.id), c.range) << c.id;
}

TEST(ViewCommandRangeTest, CommandBarButtonsStandForTheirSteps) {
  const std::pair<uint32_t, uint32_t> cases[] = {{31200, 31135}, {31201, 31134}, {31202, 31102}, {31203, 31123},
                                                 {31204, 31136}, {31205, 31105}, {31206, 0},     {31199, 0}};
  for (const auto& [id, step] : cases) EXPECT_EQ(BarCommandStep(id), step) << id;
}

TEST(SubstituteCommandIdTest, IdsFollowTheApplicationType) {
  struct Case {
    uint32_t id;
    bool pipe, sekkei;
    uint32_t expected;
  } cases[] = {
      {32306, true, false, 32365},  {32306, false, false, 32306},
      {32306, false, true, 32306},  {32357, true, true, 32367},
      {32000, false, true, 32079},  {32000, true, false, 32000},
      {32059, true, true, 32134},   {32017, true, true, 32090},
      {32017, true, false, 32093},  {32017, false, true, 32080},
      {32017, false, false, 32017}, {32069, false, true, 32087},
      {32069, true, true, 32120},   {32050, true, false, 32131},
      {32307, true, true, 32307},   {kCmdDefaultCommand, true, true, kCmdDefaultCommand},
  };
  for (const Case& c : cases) {
    RecordingViewHost host;
    host.pipe = c.pipe;
    host.sekkei = c.sekkei;
    EXPECT_EQ(SubstituteCommandId(c.id, host), c.expected) << c.id << " pipe " << c.pipe << " design " << c.sekkei;
  }
}

TEST(SubstituteCommandIdTest, TheTypeIsAskedOnlyForListedIds) {
  RecordingViewHost host;
  host.pipe = host.sekkei = true;
  EXPECT_EQ(SubstituteCommandId(31534, host), 31534u);
  EXPECT_EQ(SubstituteCommandId(32999, host), 32999u);
  EXPECT_EQ(host.questions, 0);
}

TEST(CanvasBitmapFactorTest, KindsTakeTheirFactorUpToTheLimit) {
  struct Case {
    int kind;
    double setting, limit, expected;
  } cases[] = {
      {kViewChildFrame, 2.0, 5.0, 2.0}, {kViewChildFrame, 8.0, 5.0, 5.0}, {kViewZoomWindow, 2.0, 5.0, 1.0},
      {kViewFullWindow, 2.0, 5.0, 0.5}, {kViewClipWindow, 2.0, 5.0, 1.0}, {kViewZoomWindow, 2.0, 0.25, 0.25},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(CanvasBitmapFactor(c.kind, c.setting, c.limit), c.expected) << c.kind;
}

TEST_F(NaroViewTest, EveryRangeReachesItsForwarderWithTheDrawingCurrent) {
  host_.pipe = true;
  CNAROView view(document_, host_, target_);
  struct Case {
    uint32_t id;
    bool handled;
    std::vector<std::string> calls;
  } cases[] = {
      {30826, true, {"bar 1"}},
      {30827, true, {"bar 0"}},
      {30801, true, {}},  // the canvas's own commands end in the view
      {30850, false, {}},
      {30913, true, {"document 30913"}},
      {31118, true, {"step 31118"}},
      {31200, true, {"step 31135"}},
      {31205, true, {"step 31105"}},
      {31250, true, {}},
      {31301, true, {"route 31301"}},
      {31450, true, {"trigger 31450"}},
      {31534, true, {"start 31534"}},
      {32306, true, {"start 32365"}},
      {kCmdDefaultCommand, true, {"start 32767"}},
      {31050, false, {}},
      {57603, false, {}},
  };
  for (const Case& c : cases) {
    target_.calls.clear();
    EXPECT_EQ(view.OnCommand(c.id), c.handled) << c.id;
    EXPECT_EQ(target_.calls, c.calls) << c.id;
    EXPECT_EQ(GetCurrentDatabase(), nullptr) << c.id << ": the bracket was not closed";
  }
  EXPECT_TRUE(target_.alwaysCurrent);
}

TEST_F(NaroViewTest, UpdatesOfTheRangesAskTheDocumentWithTheSubstitutedId) {
  host_.pipe = true;
  CNAROView view(document_, host_, target_);
  struct Case {
    uint32_t id;
    bool answered;
    std::vector<std::string> calls;
  } cases[] = {
      {30803, true, {}},
      {30950, true, {"update 30950"}},
      {31120, true, {"update 31120"}},
      {31210, true, {}},
      {31350, true, {"update 31350"}},
      {31420, true, {"update 31420"}},
      {32306, true, {"update 32365"}},
      {57602, false, {}},
  };
  for (const Case& c : cases) {
    target_.calls.clear();
    CommandState state{true, false};
    EXPECT_EQ(view.OnUpdateCommand(c.id, state), c.answered) << c.id;
    EXPECT_EQ(target_.calls, c.calls) << c.id;
    EXPECT_EQ(state.checked, !c.calls.empty()) << c.id;
  }
}

TEST_F(NaroViewTest, AStartedCommandRunsOneIdlePassButTheDefaultCommandDoesNot) {
  CNAROView view(document_, host_, target_);
  view.OnCommand(31534);
  EXPECT_EQ(host_.idlePasses, 1);
  view.OnCommand(kCmdDefaultCommand);
  EXPECT_EQ(host_.idlePasses, 1);
  EXPECT_EQ(target_.calls, (std::vector<std::string>{"start 31534", "start 32767"}));
}

TEST_F(NaroViewTest, TheFirstViewStartsTheDrawingAndASecondOnlyTogglesItsFrame) {
  CNAROView first(document_, host_, target_);
  first.OnInitialUpdate();
  EXPECT_TRUE(first.IsInitialised());
  EXPECT_EQ(PostedCommands(&first),
            (std::vector<uint64_t>{kCmdDefaultCommand, kCmdInitialPlacement, kCmdSyncScreenTabs}));
  EXPECT_EQ(host_.queued, (std::vector<QueuedMessage>{{&first, kWmCommand, kCmdReadRequestStart}}));
  EXPECT_EQ(document_.GetDatabase().GetViewAt(0), &first.Canvas());

  RecordingViewHost secondHost;
  CNAROView second(document_, secondHost, target_);
  second.OnInitialUpdate();
  EXPECT_EQ(PostedCommands(&second), (std::vector<uint64_t>{kCmdInitialPlacement, kCmdSyncScreenTabs}));
  EXPECT_EQ(secondHost.queued, (std::vector<QueuedMessage>{{&secondHost.frame, kWmCommand, 31057}}));
  EXPECT_EQ(document_.GetDatabase().GetViewCount(), 2);
  EXPECT_TRUE(target_.calls.empty()) << "the first update starts nothing itself";
}

TEST_F(NaroViewTest, AMiniWindowViewDoesNotCountAsTheDrawingsChildFrameView) {
  CNAROView zoom(document_, host_, target_, kViewZoomWindow);
  zoom.OnInitialUpdate();
  RecordingViewHost frameHost;
  CNAROView view(document_, frameHost, target_);
  view.OnInitialUpdate();
  EXPECT_EQ(PostedCommands(&view).front(), kCmdDefaultCommand);
  EXPECT_EQ(frameHost.queued, (std::vector<QueuedMessage>{{&view, kWmCommand, kCmdReadRequestStart}}));
}

TEST_F(NaroViewTest, AViewMadeWhileALayoutIsRestoredPostsNoPlacement) {
  host_.restoring = true;
  CNAROView view(document_, host_, target_);
  view.OnInitialUpdate();
  EXPECT_EQ(PostedCommands(&view), (std::vector<uint64_t>{kCmdDefaultCommand, kCmdSyncScreenTabs}));
}

TEST_F(NaroViewTest, StoredLayoutsAreRestoredOnlyByTheFirstChildFrameViewWhenAutoLoadIsOn) {
  struct Case {
    const char* name;
    bool hasLayout, autoLoad;
    int kind;
    uint64_t posted;
  } cases[] = {
      {"restored", true, true, kViewChildFrame, kCmdRestoreLayouts},
      {"no layout", false, true, kViewChildFrame, kCmdInitialPlacement},
      {"auto load off", true, false, kViewChildFrame, kCmdInitialPlacement},
      {"mini window", true, true, kViewZoomWindow, kCmdInitialPlacement},
  };
  for (const Case& c : cases) {
    NullDocumentHost documentHost;
    CNARODoc document(documentHost);
    if (c.hasLayout) document.GetDatabase().AddLayout(LayoutData());
    struct AutoLoadHost : RecordingViewHost {
      bool autoLoad = true;
      bool AutoLoadLayouts() override { return autoLoad; }
    } host;
    host.autoLoad = c.autoLoad;
    CNAROView view(document, host, target_, c.kind);
    ResetWindowMessages();
    view.OnInitialUpdate();
    const std::vector<uint64_t> posted = PostedCommands(&view);
    ASSERT_GE(posted.size(), 2u) << c.name;
    EXPECT_EQ(posted[posted.size() - 2], c.posted) << c.name;
  }
}

TEST_F(NaroViewTest, OnlyAChildFrameViewFollowsTheFramesFace) {
  struct Case {
    int kind;
    bool faceShown;
    std::vector<bool> shows;
  } cases[] = {
      {kViewChildFrame, false, {false}}, {kViewChildFrame, true, {true}}, {kViewZoomWindow, false, {}},
      {kViewFullWindow, false, {}},      {kViewClipWindow, false, {}},
  };
  for (const Case& c : cases) {
    RecordingViewHost host;
    host.faceShown = c.faceShown;
    CNAROView view(document_, host, target_, c.kind);
    view.OnInitialUpdate();
    EXPECT_EQ(host.shows, c.shows) << "kind " << c.kind;
  }
}

TEST_F(NaroViewTest, ACanvasThatCannotAttachClosesTheFrameAndStaysOutOfTheDrawing) {
  host_.attaches = false;
  CNAROView view(document_, host_, target_, kViewFullWindow);
  view.OnInitialUpdate();
  EXPECT_EQ(host_.bitmapWidth, 960);
  EXPECT_EQ(host_.bitmapHeight, 540);
  EXPECT_FALSE(view.IsInitialised());
  ASSERT_EQ(messages_.Boxes().size(), 1u);
  EXPECT_EQ(SjisToUtf8(messages_.Boxes()[0].caption), "ウィンドウの作成");
  ASSERT_EQ(RecordedWindowMessages().size(), 1u);
  EXPECT_EQ(RecordedWindowMessages()[0].window, &host_.frame);
  EXPECT_EQ(RecordedWindowMessages()[0].message, kWmClose);
  EXPECT_EQ(document_.GetDatabase().GetViewCount(), 0);
  EXPECT_TRUE(host_.queued.empty());
}

TEST_F(NaroViewTest, DestroyingTheViewTakesItsCanvasOutOfTheDrawing) {
  {
    CNAROView view(document_, host_, target_);
    view.OnInitialUpdate();
    view.HandleWindowMessage(kWmDestroy, 0, 0);
    EXPECT_EQ(document_.GetDatabase().GetViewCount(), 0);
    view.OnInitialUpdate();
    EXPECT_EQ(document_.GetDatabase().GetViewCount(), 1);
  }
  EXPECT_EQ(document_.GetDatabase().GetViewCount(), 0) << "the destructor leaves the list too";
}

TEST_F(NaroViewTest, ExecuteInAMiniWindowGoesToTheMainFrameAndLocksOnlyInAChildFrame) {
  CNAROView mini(document_, host_, target_, kViewClipWindow);
  mini.OnCommand(kStepExecute);
  EXPECT_TRUE(target_.calls.empty());
  EXPECT_EQ(PostedCommands(&host_.mainFrame), (std::vector<uint64_t>{kStepExecute}));
  mini.OnCommand(31102);
  EXPECT_EQ(target_.calls, (std::vector<std::string>{"step 31102"}));
  EXPECT_TRUE(host_.locks.empty());

  CNAROView view(document_, host_, target_);
  target_.calls.clear();
  view.OnCommand(kStepExecute);
  EXPECT_EQ(target_.calls, (std::vector<std::string>{"step 31105"}));
  EXPECT_EQ(host_.locks, (std::vector<bool>{true, false}));
}

TEST_F(NaroViewTest, EscapeCancelsNavigationDragsDrawingOrTheRunningStep) {
  struct Case {
    const char* name;
    int navigation;
    bool miniNavigating, tileMenu, dragging;
    int mouseMode;
    bool drawing;
    bool answer;
    int releases;
    bool dragCancelled;
    std::vector<std::string> calls;
    int mouseModeAfter;
  } cases[] = {
      {"nothing running", 0, false, false, false, 0, false, true, 0, false, {"step 31118"}, 0},
      {"a drawing is stopped", 0, false, false, false, 0, true, true, 0, false, {}, 0},
      {"own navigation", 1, false, false, false, 0, false, true, 1, false, {}, 0},
      {"command drag", 6, false, false, false, 0, false, true, 1, false, {}, 0},
      {"mini window navigation", 0, true, false, false, 0, false, true, 1, false, {}, 0},
      {"button drag", 0, false, false, true, 0, false, true, 0, true, {}, 0},
      {"pan mode", 0, false, false, false, 1, false, false, 0, false, {}, 0},
      {"tile menu", 1, false, true, false, 0, false, false, 0, false, {}, 0},
  };
  for (const Case& c : cases) {
    RecordingViewHost host;
    host.miniNavigating = c.miniNavigating;
    host.tileMenu = c.tileMenu;
    host.dragging = c.dragging;
    host.mouseMode = c.mouseMode;
    host.drawing = c.drawing;
    RecordingTarget target(document_.GetDatabase());
    CNAROView view(document_, host, target);
    view.SetNavigationMode(c.navigation);
    EXPECT_EQ(view.PreTranslateMessage(kWmKeyDown, kVkEscape), c.answer) << c.name;
    EXPECT_EQ(host.captureReleases, c.releases) << c.name;
    EXPECT_EQ(host.mainFrame.received.size(), c.dragCancelled ? 1u : 0u) << c.name;
    EXPECT_EQ(target.calls, c.calls) << c.name;
    EXPECT_EQ(host.mouseMode, c.mouseModeAfter) << c.name;
  }
}

TEST_F(NaroViewTest, OtherKeysAreSwallowedOnlyDuringANavigation) {
  const struct {
    int navigation;
    bool answer;
  } cases[] = {{0, false}, {1, true}, {5, true}, {6, false}};
  for (const auto& c : cases) {
    CNAROView view(document_, host_, target_);
    view.SetNavigationMode(c.navigation);
    EXPECT_EQ(view.PreTranslateMessage(kWmKeyDown, 'A'), c.answer) << c.navigation;
    EXPECT_FALSE(view.PreTranslateMessage(kWmKeyUp, 'A'));
  }
}

TEST_F(NaroViewTest, KeysReachTheRunningCommandWhenNoNavigationRuns) {
  CNAROView view(document_, host_, target_);
  view.HandleWindowMessage(kWmChar, 'a', 1);
  view.HandleWindowMessage(kWmKeyDown, 'B', 1);
  view.HandleWindowMessage(kWmKeyUp, 'B', 1);
  view.SetNavigationMode(1);
  view.HandleWindowMessage(kWmChar, 'c', 1);
  EXPECT_EQ(target_.calls, (std::vector<std::string>{"char 97", "keydown 66", "keyup 66"}));
  EXPECT_TRUE(target_.alwaysCurrent);
}

TEST_F(NaroViewTest, TheTooltipNamesTheNavigationCommandOfTheMouseMode) {
  struct Case {
    int navigation;
    int mouseMode;
    std::vector<int> tips;
    std::vector<std::string> calls;
  } cases[] = {
      {0, 0, {}, {"step 31116"}}, {6, 1, {}, {"step 31116"}}, {1, 0, {0}, {}},
      {0, 1, {31007}, {}},        {0, 2, {31008}, {}},        {0, 3, {31009}, {}},
  };
  for (const Case& c : cases) {
    RecordingViewHost host;
    host.mouseMode = c.mouseMode;
    RecordingTarget target(document_.GetDatabase());
    CNAROView view(document_, host, target);
    view.SetNavigationMode(c.navigation);
    EXPECT_TRUE(view.OnCommand(kCmdViewToolTip));
    EXPECT_EQ(host.tips, c.tips) << c.navigation << "/" << c.mouseMode;
    EXPECT_EQ(target.calls, c.calls) << c.navigation << "/" << c.mouseMode;
  }
}

// A child frame without windows of its own.
class BareFrameHost : public ChildFrameHost {
 public:
  void ClientRect(int* left, int* top, int* right, int* bottom) const override {
    *left = *top = 0;
    *right = 800;
    *bottom = 600;
  }
  std::unique_ptr<CRenderWnd> MakeRenderWindow(Database&, RenderProperty&) override { return nullptr; }
};

TEST_F(NaroViewTest, TheChildFrameReachesTheRunningCommandThroughItsView) {
  BareFrameHost frameHost;
  CNAROFrame frame(document_, frameHost);
  CNAROView view(document_, host_, target_);
  frame.SetView(&view);
  view.OnInitialUpdate();
  frame.OnMdiActivate(true);
  const std::string file = "/tmp/plan.dxf";
  frame.OnDropFiles({file});
  EXPECT_EQ(target_.calls,
            (std::vector<std::string>{"bar 1", "read " + file, "start " + std::to_string(DropReadCommand(file))}));
  EXPECT_EQ(view.DocumentViewCount(), 1);
}

// In the program the start command waits in the main frame's idle queue
// and reaches the view at the next idle step.
TEST_F(NaroViewTest, TheProgramsFrameHostQueuesTheStartCommandForTheIdleStep) {
  BareFrameHost frameHost;
  CNAROFrame frame(document_, frameHost);
  FrameWindowSystem windows;
  MainFrameIdleQueue queue(windows);
  StandInWindow mainFrame;
  ChildFrameViewHost host(frame, &queue, &mainFrame);
  CNAROView view(document_, host, target_);
  frame.SetView(&view);
  view.OnInitialUpdate();
  EXPECT_EQ(queue.PendingMessages(), 1u);
  ResetWindowMessages();
  queue.OnIdleStep();
  EXPECT_EQ(PostedCommands(&view), (std::vector<uint64_t>{kCmdReadRequestStart}));
  EXPECT_EQ(host.ParentFrame(), &frame);
  EXPECT_TRUE(host.Frame2DFaceShown()) << "a frame without a 3D window shows its 2D face";
}

// A window device without a context: no window to draw on.
class NoContextDevice : public WindowDevice {
 public:
  DeviceContext* GetWindowContext() override { return nullptr; }
  void ReleaseWindowContext(DeviceContext*) override {}
  void ClientSize(int32_t* width, int32_t* height) const override { *width = *height = 10; }
};

// The program's frame host attaches the canvas to the 2D face's device
// with the canvas ids, a bitmap of the screen's size and the face's size.
TEST_F(NaroViewTest, TheProgramsFrameHostAttachesTheCanvasToTheFacesDevice) {
  BareFrameHost frameHost;
  CNAROFrame frame(document_, frameHost);
  ImageWindowDevice device(300, 200);
  ChildFrameViewHost host(frame, nullptr, nullptr);
  host.SetCanvasWindow(&device, 640, 480);
  CNAROView view(document_, host, target_);
  view.OnInitialUpdate();
  EXPECT_TRUE(view.IsInitialised());
  const WinCanvasR& canvas = view.Canvas();
  ASSERT_NE(canvas.MainBitmap(), nullptr);
  EXPECT_EQ(canvas.MainBitmap()->Width(), 640);  // factor 1
  EXPECT_EQ(canvas.MainBitmap()->Height(), 480);
  EXPECT_EQ(canvas.m_pDevice, &device);
  EXPECT_EQ(canvas.m_nClientWidth, 300);
  EXPECT_EQ(canvas.m_nClientHeight, 200);
  EXPECT_EQ(canvas.m_nRedrawId, kCanvasRedrawId);
  EXPECT_EQ(canvas.m_nQueuedRedrawId, kCanvasQueuedRedrawId);
  EXPECT_EQ(canvas.m_nRefreshId, kCanvasRefreshId);
  EXPECT_EQ(canvas.m_nScreen, 1);
  EXPECT_TRUE(messages_.Boxes().empty());
}

TEST_F(NaroViewTest, AFaceWithoutAWindowContextReportsTheFailedWindow) {
  BareFrameHost frameHost;
  CNAROFrame frame(document_, frameHost);
  NoContextDevice device;
  ChildFrameViewHost host(frame, nullptr, nullptr);
  host.SetCanvasWindow(&device, 640, 480);
  CNAROView view(document_, host, target_);
  view.OnInitialUpdate();
  EXPECT_FALSE(view.IsInitialised());
  EXPECT_EQ(view.Canvas().MainBitmap(), nullptr);
  ASSERT_EQ(messages_.Boxes().size(), 1u);
  EXPECT_EQ(SjisToUtf8(messages_.Boxes()[0].caption), "ウィンドウの作成");
  ASSERT_FALSE(RecordedWindowMessages().empty());
  EXPECT_EQ(RecordedWindowMessages().back().window, &frame);
  EXPECT_EQ(RecordedWindowMessages().back().message, kWmClose);
}

TEST_F(NaroViewTest, ToolbarEventsReachTheToolbarsOfTheirRange) {
  host_.pipe = true;
  CNAROView view(document_, host_, target_);
  struct Case {
    ToolbarEvent event;
    uint32_t id;
    bool answered;
    std::vector<std::string> calls;
  } cases[] = {
      {ToolbarEvent::kDropDown, 30950, true, {"toolbar0/7 30950"}},
      {ToolbarEvent::kComboSelect, 30950, false, {}},
      {ToolbarEvent::kComboSelect, 31310, true, {"toolbar3/7 31310"}},
      {ToolbarEvent::kComboEdit, 31410, true, {"toolbar2/7 31410"}},
      {ToolbarEvent::kFillCombo, 31420, true, {"toolbar1/7 31420"}},
      {ToolbarEvent::kDropDown, 31150, true, {}},
      {ToolbarEvent::kDropDown, 31250, true, {}},
      {ToolbarEvent::kComboSelect, 32306, true, {}},
      {ToolbarEvent::kDropDown, 31000, false, {}},
  };
  for (const Case& c : cases) {
    target_.calls.clear();
    EXPECT_EQ(view.OnToolbarEvent(c.event, c.id, 7), c.answered) << c.id;
    EXPECT_EQ(target_.calls, c.calls) << c.id;
  }
  EXPECT_TRUE(target_.alwaysCurrent);
}

TEST_F(NaroViewTest, TheRunningCommandSetsTheCursorOutsideNavigationAndTheFullWindow) {
  struct Case {
    int kind, mouseMode, navigation;
    bool routed;
  } cases[] = {
      {kViewChildFrame, 0, 0, true},  {kViewZoomWindow, 0, 1, true},  {kViewClipWindow, 0, 0, true},
      {kViewFullWindow, 0, 0, false}, {kViewChildFrame, 2, 0, false}, {kViewChildFrame, 0, 4, false},
  };
  for (const Case& c : cases) {
    RecordingViewHost host;
    host.mouseMode = c.mouseMode;
    RecordingTarget target(document_.GetDatabase());
    CNAROView view(document_, host, target, c.kind);
    view.SetNavigationMode(c.navigation);
    EXPECT_EQ(view.OnSetCursor(), c.routed) << c.kind << "/" << c.mouseMode << "/" << c.navigation;
    EXPECT_EQ(target.calls.size(), c.routed ? 1u : 0u);
  }
}

// A host with double-click commands: menu 4 runs 32010, menu 9 (the
// default menu number) runs `defaultMenuCommand`; the history's newest
// command is 31600.
class DoubleClickHost : public RecordingViewHost {
 public:
  bool IsDblClickRun() override { return run; }
  int SelectionMenuNumber() override { return selectionMenu; }
  int DefaultMenuNumber() override { return 9; }
  uint32_t DblClkCommand(int menu) override { return menu == 4 ? 32010 : menu == 9 ? defaultMenuCommand : 0; }
  uint32_t LastHistoryCommand() override { return 31600; }
  bool OnlyDefaultCommandRuns() override { return onlyDefault; }

  bool run = true;
  int selectionMenu = 0;
  uint32_t defaultMenuCommand = 0;
  bool onlyDefault = true;
};

TEST_F(NaroViewTest, ADoubleClickPostsTheCommandOfTheSelectionOrTheFallbacks) {
  struct Case {
    const char* name;
    bool run;
    int selectionMenu;
    uint32_t defaultMenuCommand;
    bool onlyDefault;
    int kind, mouseMode, navigation;
    uint64_t posted;  // 0: nothing
  } cases[] = {
      {"selection", true, 4, 32020, true, kViewChildFrame, 0, 0, 32010},
      {"selection without command", true, 7, 32020, true, kViewChildFrame, 0, 0, 0},
      {"no selection", true, 0, 32020, true, kViewZoomWindow, 0, 0, 32020},
      {"history", true, 0, 0, true, kViewChildFrame, 0, 0, 31600},
      {"switched off", false, 4, 32020, true, kViewChildFrame, 0, 0, 0},
      {"a command runs", true, 4, 32020, false, kViewChildFrame, 0, 0, 0},
      {"pan mode", true, 4, 32020, true, kViewChildFrame, 1, 0, 0},
      {"navigation", true, 4, 32020, true, kViewChildFrame, 0, 5, 0},
      {"full window", true, 4, 32020, true, kViewFullWindow, 0, 0, 0},
  };
  for (const Case& c : cases) {
    DoubleClickHost host;
    host.run = c.run;
    host.selectionMenu = c.selectionMenu;
    host.defaultMenuCommand = c.defaultMenuCommand;
    host.onlyDefault = c.onlyDefault;
    host.mouseMode = c.mouseMode;
    CNAROView view(document_, host, target_, c.kind);
    view.SetNavigationMode(c.navigation);
    ResetWindowMessages();
    EXPECT_EQ(view.OnLeftDoubleClick(), c.posted != 0) << c.name;
    EXPECT_EQ(PostedCommands(&host.mainFrame), c.posted ? std::vector<uint64_t>{c.posted} : std::vector<uint64_t>{})
        << c.name;
  }
}

}  // namespace
