// The 2D view's switchboard: command ids by range to their handlers, the
// substitution of ids by application type, the first update of the first
// and of a later view of a drawing, the mini windows' steps and the Esc key,
// and the navigation by the mouse (pan, zoom window, the held right button).
#include "app/naro_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/child_frame.h"
#include "app/command_router.h"
#include "app/idle_queue.h"
#include "app/naro_doc.h"
#include "app/process_state.h"
#include "app/view_scroll.h"
#include "canvas2d/image_device.h"
#include "commands/context_menus.h"
#include "document/database.h"
#include "document/rubber.h"
#include "document/screen_tables.h"
#include "platform/color_palette.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "render3d/render_wnd.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/store_context.h"
#include "tests/app/null_document_host.h"
#include "tests/support/temp_folder.h"

namespace {

// A stand-in frame window: messages sent to it are kept.
class StandInWindow : public Window {
 public:
  // Keeps the message number and the wParam; the lParam is dropped, so a test cannot compare it
  // here. Only messages delivered straight to the window arrive in this method. Posted ones are
  // read from the process-wide record through PostedCommands instead.
  int64_t HandleWindowMessage(uint32_t message, uint64_t wParam, int64_t) override {
    received.push_back({message, wParam});
    return 1;
  }
  std::vector<std::pair<uint32_t, uint64_t>> received;
};

// One message handed to QueuePostedMessage, again without its lParam. The defaulted comparison
// lets a test hold a whole queue against an expected vector, window address included.
struct QueuedMessage {
  Window* window;
  uint32_t message;
  uint64_t wParam;
  bool operator==(const QueuedMessage&) const = default;
};

// Public fields hold the answers the view gets, and further fields collect what the view does to
// its surroundings. A test sets the answers before it drives the view and reads the collected
// effects afterwards. The base answers describe an idle child frame: mouse mode 0, no tile menu,
// no drag, no navigation in a mini window.
class RecordingViewHost : public NaroViewHost {
 public:
  bool IsAppTypePipe() override {
    // Both application-type questions raise the same counter, so a count of zero proves that
    // neither was asked.
    ++questions;
    return pipe;
  }
  bool IsAppTypeSekkei() override {
    ++questions;
    return sekkei;
  }
  Window* ParentFrame() override { return &frame; }
  Window* MainFrame() override { return &mainFrame; }
  // The message is only recorded and never delivered. A start command that the view queues here
  // therefore does not run in tests with this host, and the expectations see it as waiting.
  void QueuePostedMessage(Window* window, uint32_t message, uint64_t wParam, int64_t) override {
    queued.push_back({window, message, wParam});
  }
  void RunIdlePass() override { ++idlePasses; }
  // Notes the bitmap size the view asked for without attaching anything, so a canvas under this
  // host has no bitmap even when the answer is true. Tests that look at pixels need
  // NavigationHost, which attaches a device. Setting `attaches` to false plays the failed window.
  bool AttachCanvas(WinCanvasR&, int width, int height) override {
    bitmapWidth = width;
    bitmapHeight = height;
    return attaches;
  }
  // Below the limit of 5.0 that CanvasLimit gives by default, so a child frame keeps its factor of
  // 2 uncut.
  double ChildFrameBitmapFactor() override { return 2.0; }
  double CanvasLimit() override { return canvasLimit; }
  void ShowView(bool show) override { shows.push_back(show); }
  bool Frame2DFaceShown() override { return faceShown; }
  int MouseMode() override { return mouseMode; }
  // Writes the same field that MouseMode reads, so a test can see the view drop a navigation mode:
  // the field goes from 1 to 0.
  void SetMouseMode(int mode) override { mouseMode = mode; }
  bool RestoringLayout() override { return restoring; }
  bool TileMenuShown() override { return tileMenu; }
  bool DraggingToolbarButton() override { return dragging; }
  bool MiniWindowNavigating() override { return miniNavigating; }
  // Counts the call and does nothing else. In particular the view is not told that the capture is
  // gone, which the window system would do; NavigationHost adds that.
  void ReleaseCapture() override { ++captureReleases; }
  bool StopAllDrawing() override { return drawing; }
  void ShowCommandToolTip(uint32_t id) override { tips.push_back(static_cast<int>(id)); }
  // A cleared tooltip goes into the same list as the shown ones, as id 0. An expected list of {0}
  // thus means one clear, and an empty list means the tooltip was not touched.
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
  // The database is kept to be compared with the current one on the recorded calls, so the target
  // must be given the database of the document its view shows wherever `alwaysCurrent` is tested.
  explicit RecordingTarget(Database& db) : m_db(db) {}
  bool OnDocumentCommand(uint32_t id) override { return Note("document", id), true; }
  void DispatchCommand(uint32_t id) override { Note("step", id); }
  // Serial 0 takes the path of a direct step, through the virtual DispatchCommand, so a derived
  // target that overrides that method sees it too. Another serial is written into the call: 31118
  // with serial 77 becomes "step@77 31118".
  void DispatchPostedStep(uint32_t id, uint32_t serial) override {
    if (serial == 0) return DispatchCommand(id);
    Mark("step@" + std::to_string(serial) + " " + std::to_string(id));
  }
  void RouteCommand(uint32_t id) override { Note("route", id); }
  void OnTriggerCommand(uint32_t id) override { Note("trigger", id); }
  void StartCommand(uint32_t id) override { Note("start", id); }
  void OnShowBar(bool show) override { Note("bar", show ? 1 : 0); }
  void OnChar(uint64_t key, int, int) override { Note("char", static_cast<uint32_t>(key)); }
  void OnKeyState(bool down, uint64_t key, int, int) override {
    Note(down ? "keydown" : "keyup", static_cast<uint32_t>(key));
  }
  // Goes to the list directly and not through Mark, so this call leaves `alwaysCurrent` alone:
  // whether the drawing is current while a path is handed over is not tested.
  void SetPendingReadPath(const std::string& path) override { calls.push_back("read " + path); }
  // Event number and data go into the name, the id behind it: kDropDown with data 7 for 30950
  // reads "toolbar0/7 30950". The range argument is left out of the record.
  void OnToolbarEvent(ToolbarEvent event, ViewCommandRange, uint32_t id, int64_t data) override {
    Note(("toolbar" + std::to_string(static_cast<int>(event)) + "/" + std::to_string(data)).c_str(), id);
  }
  // Setting the check mark leaves a trace in the caller's state. A test can thereby tell an update
  // answered by the running command from one the view answered itself.
  void OnUpdate(ViewCommandRange, uint32_t id, CommandState& state) override {
    Note("update", id);
    state.checked = true;
  }
  // The mouse: "<what> <x>,<y>" (flags left out), the wheel "wheel
  // <delta>".
  void AutoSmallCommandFrame() override { Mark("small"); }
  void OnMouseMove(uint64_t, int x, int y) override { Mark("move " + Point(x, y)); }
  void OnButtonDown(uint64_t, int x, int y) override { Mark("down " + Point(x, y)); }
  void OnButtonUp(uint64_t, int x, int y) override { Mark("up " + Point(x, y)); }
  // The comma records the call first and then returns the scripted answer; true means the command
  // used the button and the view must not pan with it.
  bool OnMiddleButton() override { return Mark("middle"), middleTaken; }
  void OnMiddleButtonUp() override { Mark("middle up"); }
  bool OnMouseWheel(uint64_t, int delta, int, int) override {
    return Mark("wheel " + std::to_string(delta)), wheelTaken;
  }

  std::vector<std::string> calls;
  // Starts true and is only ever cleared, so one call outside the drawing's bracket spoils it for
  // the rest of the test. That is why a single check after a loop covers the calls of all its
  // cases.
  bool alwaysCurrent = true;
  bool middleTaken = false, wheelTaken = false;

 private:
  void Note(const char* what, uint32_t id) { Mark(std::string(what) + " " + std::to_string(id)); }
  // The common end of nearly all recording methods: it adds the call and checks at that very
  // moment whether the target's database is the current one. Checking later would be too late,
  // since the view takes the drawing back when the command returns.
  void Mark(const std::string& call) {
    calls.push_back(call);
    if (GetCurrentDatabase() != &m_db) alwaysCurrent = false;
  }
  static std::string Point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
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
  // Runs after the members are constructed, so the document already exists when the message
  // backend and application type 5 are set. The pipe and design answers do not come from this type
  // but from the host's fields.
  void SetUp() override {
    SetMessageBackend(&messages_);
    SetSoftwareType(5);
  }

  // The WM_COMMAND ids posted to the window since the last reset.
  static std::vector<uint64_t> PostedCommands(Window* window) {
    std::vector<uint64_t> ids;
    // The record belongs to the process, hence the filter by window, and it is kept in order, so
    // the result shows the order of posting. Sent messages are left out. A view made in a loop can
    // get the address of the one before it; such loops call ResetWindowMessages before they count.
    for (const WindowMessageRecord& r : RecordedWindowMessages())
      if (r.window == window && r.message == kWmCommand && !r.sent) ids.push_back(r.wParam);
    return ids;
  }

  // Must stay the first member. Members are built from top to bottom and destroyed in reverse, so
  // the reset comes before the document is made and again after document, host and target are
  // gone. The document must likewise stay behind its host, and the target behind the document
  // whose database it refers to.
  ProcessReset reset_;
  RecordingMessages messages_;
  NullDocumentHost documentHost_;
  CNARODoc document_{documentHost_};
  RecordingViewHost host_;
  RecordingTarget target_{document_.GetDatabase()};
};

// Takes the first and the last id on both sides of the borders. The ranges are 100 ids wide except
// the last, which runs from 31500 to 0x7fff (32767), so 32768 is outside again. Between 30999 and
// 31100 lies a gap that belongs to no range.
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

// The answer 0 stands for "no step", both for a bar id without one (31206) and for an id below the
// bar's range (31199). A caller has to test for 0 before it dispatches the result.
TEST(ViewCommandRangeTest, CommandBarButtonsStandForTheirSteps) {
  const std::pair<uint32_t, uint32_t> cases[] = {{31200, 31135}, {31201, 31134}, {31202, 31102}, {31203, 31123},
                                                 {31204, 31136}, {31205, 31105}, {31206, 0},     {31199, 0}};
  for (const auto& [id, step] : cases) EXPECT_EQ(BarCommandStep(id), step) << id;
}

// The two answers are independent, so an id can have up to four results. 32017 shows them all:
// 32090 with both, 32093 with pipe alone, 32080 with design alone and itself with neither. 32307,
// a neighbour of the listed 32306, and the default command come through unchanged even with both
// answers true.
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

// The host says yes to both questions, so a listed id would be changed here. Unchanged ids and a
// question count of zero together show that the list is looked up before the host is asked.
TEST(SubstituteCommandIdTest, TheTypeIsAskedOnlyForListedIds) {
  RecordingViewHost host;
  host.pipe = host.sekkei = true;
  EXPECT_EQ(SubstituteCommandId(31534, host), 31534u);
  EXPECT_EQ(SubstituteCommandId(32999, host), 32999u);
  EXPECT_EQ(host.questions, 0);
}

// Only the child frame uses the setting; the zoom and clip windows start from 1 and the full
// window from 0.5. The limit is applied after that to whichever factor was chosen: a setting of 8
// is cut to 5, and a zoom window's 1 to 0.25.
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

// `handled` and `calls` differ on purpose. An id may be handled without reaching the command
// (30801 ends in the view, 31250 has no step), while 30850 lies in the view's range and is still
// not handled. The host says pipe, so 32306 arrives as 32365.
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
    // The other half of the check on the bracket: the target proves that the drawing was current
    // during the call, this line that it is no longer current after it. It holds for ids that
    // reach nobody as well.
    EXPECT_EQ(GetCurrentDatabase(), nullptr) << c.id << ": the bracket was not closed";
  }
  EXPECT_TRUE(target_.alwaysCurrent);
}

// A step from the queue reaches the document with the serial of the
// command it was posted for.
TEST_F(NaroViewTest, AQueuedStepKeepsItsCommandsSerial) {
  // The third argument, 77, travels as the serial of the command the step was posted for. With it,
  // a step that is delivered late can be told from one meant for the command running now.
  CNAROView view(document_, host_, target_);
  target_.calls.clear();
  EXPECT_EQ(view.HandleWindowMessage(kWmCommand, 31118, 77), 1);
  EXPECT_EQ(target_.calls, std::vector<std::string>{"step@77 31118"});
  target_.calls.clear();
  EXPECT_TRUE(view.OnCommand(31118)) << "a direct call is for whichever command runs";
  EXPECT_EQ(target_.calls, std::vector<std::string>{"step 31118"});
}

// Ids of the view and bar ranges (30803, 31210) are answered without asking the command; the
// others reach it, and 32306 does so as 32365 because the host says pipe. An id outside the ranges
// returns false and leaves the state as it was.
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
    // Enabled and not checked. The check mark starts off because the target's OnUpdate turns it
    // on.
    CommandState state{true, false};
    EXPECT_EQ(view.OnUpdateCommand(c.id, state), c.answered) << c.id;
    EXPECT_EQ(target_.calls, c.calls) << c.id;
    // Checked exactly when the case expects a call, which proves that the state the command
    // changed is the caller's own and not a copy lost on the way.
    EXPECT_EQ(state.checked, !c.calls.empty()) << c.id;
  }
}

// The second expectation still reads 1: the default command is started like any other but adds no
// idle pass. The call list shows that both really started.
TEST_F(NaroViewTest, AStartedCommandRunsOneIdlePassButTheDefaultCommandDoesNot) {
  CNAROView view(document_, host_, target_);
  view.OnCommand(31534);
  EXPECT_EQ(host_.idlePasses, 1);
  view.OnCommand(kCmdDefaultCommand);
  EXPECT_EQ(host_.idlePasses, 1);
  EXPECT_EQ(target_.calls, (std::vector<std::string>{"start 31534", "start 32767"}));
}

// A step whose dialog runs the event loop: a command id that arrives
// meanwhile (the drawing's idle read) would end the running command under
// its own step; it starts once the step is over.
TEST_F(NaroViewTest, ACommandThatArrivesDuringAStepStartsAfterTheStep) {
  // Plays a command whose step lets another command id in while it is still on the stack. The base
  // method is called first, so the step is recorded before the nested id arrives.
  class NestedTarget : public RecordingTarget {
   public:
    using RecordingTarget::RecordingTarget;
    void DispatchCommand(uint32_t id) override {
      RecordingTarget::DispatchCommand(id);
      // The pointer doubles as the switch for the nesting: it is null until the view exists and is
      // set to null again for the second delivery. The nested OnCommand answers true although the
      // command has not started, because the id counts as taken once it is posted.
      if (view && id == 31104) {
        EXPECT_TRUE(view->OnCommand(31534));
      }
    }
    CNAROView* view = nullptr;
  };
  NestedTarget target(document_.GetDatabase());
  CNAROView view(document_, host_, target);
  target.view = &view;
  // Counts what is there already, so that exactly one further posting can be asked for below.
  const size_t before = PostedCommands(&view).size();
  EXPECT_TRUE(view.OnCommand(31104));
  EXPECT_EQ(target.calls, (std::vector<std::string>{"step 31104"}));
  const std::vector<uint64_t> posted = PostedCommands(&view);
  ASSERT_EQ(posted.size(), before + 1);
  EXPECT_EQ(posted.back(), 31534u);
  // Delivered after the step, it starts.
  target.view = nullptr;
  EXPECT_TRUE(view.OnCommand(31534));
  EXPECT_EQ(target.calls, (std::vector<std::string>{"step 31104", "start 31534"}));
}

// The two ways of starting are told apart here. Three commands are posted to the view directly, in
// this order, while the read request goes through the host's queue and so comes later. The default
// command must be first, since the others find a running command then.
TEST_F(NaroViewTest, TheFirstViewStartsTheDrawingAndASecondOnlyTogglesItsFrame) {
  CNAROView first(document_, host_, target_);
  first.OnInitialUpdate();
  EXPECT_TRUE(first.IsInitialised());
  EXPECT_EQ(PostedCommands(&first),
            (std::vector<uint64_t>{kCmdDefaultCommand, kCmdInitialPlacement, kCmdSyncScreenTabs}));
  EXPECT_EQ(host_.queued, (std::vector<QueuedMessage>{{&first, kWmCommand, kCmdReadRequestStart}}));
  EXPECT_EQ(document_.GetDatabase().GetViewAt(0), &first.Canvas());

  // A host of its own keeps the second view's queue apart from the first one's. The second view
  // posts no default command and no read request; it queues 31057 to its frame instead.
  RecordingViewHost secondHost;
  CNAROView second(document_, secondHost, target_);
  second.OnInitialUpdate();
  EXPECT_EQ(PostedCommands(&second), (std::vector<uint64_t>{kCmdInitialPlacement, kCmdSyncScreenTabs}));
  EXPECT_EQ(secondHost.queued, (std::vector<QueuedMessage>{{&secondHost.frame, kWmCommand, 31057}}));
  EXPECT_EQ(document_.GetDatabase().GetViewCount(), 2);
  EXPECT_TRUE(target_.calls.empty()) << "the first update starts nothing itself";
}

// The zoom window is initialised first, so a plain count of the drawing's views would already be 1
// when the child frame view comes. The view must nevertheless behave as the first one and start
// the drawing.
TEST_F(NaroViewTest, AMiniWindowViewDoesNotCountAsTheDrawingsChildFrameView) {
  CNAROView zoom(document_, host_, target_, kViewZoomWindow);
  zoom.OnInitialUpdate();
  RecordingViewHost frameHost;
  CNAROView view(document_, frameHost, target_);
  view.OnInitialUpdate();
  EXPECT_EQ(PostedCommands(&view).front(), kCmdDefaultCommand);
  EXPECT_EQ(frameHost.queued, (std::vector<QueuedMessage>{{&view, kWmCommand, kCmdReadRequestStart}}));
}

// Only the placement drops out of the three posted commands; the default command and the tab
// update remain, in the same order.
TEST_F(NaroViewTest, AViewMadeWhileALayoutIsRestoredPostsNoPlacement) {
  host_.restoring = true;
  CNAROView view(document_, host_, target_);
  view.OnInitialUpdate();
  EXPECT_EQ(PostedCommands(&view), (std::vector<uint64_t>{kCmdDefaultCommand, kCmdSyncScreenTabs}));
}

// Three conditions must hold together for the restore: a stored layout, the switch and a child
// frame view. Each of the last three rows takes one away and gets the ordinary placement in the
// same place of the posting order.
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
    // Each case gets a fresh document. In a shared one the layout of the first row would still be
    // there in the second, and a child frame view of an earlier case could affect what counts as
    // first.
    CNARODoc document(documentHost);
    if (c.hasLayout) document.GetDatabase().AddLayout(LayoutData());
    // A local host that adds the one answer RecordingViewHost leaves to its base class.
    struct AutoLoadHost : RecordingViewHost {
      bool autoLoad = true;
      bool AutoLoadLayouts() override { return autoLoad; }
    } host;
    host.autoLoad = c.autoLoad;
    CNAROView view(document, host, target_, c.kind);
    ResetWindowMessages();
    view.OnInitialUpdate();
    const std::vector<uint64_t> posted = PostedCommands(&view);
    // Guards the index below: `size() - 2` is unsigned and would wrap round for a list of fewer
    // than two entries. The place is counted from the end because the default command in front is
    // not posted for every kind of view.
    ASSERT_GE(posted.size(), 2u) << c.name;
    EXPECT_EQ(posted[posted.size() - 2], c.posted) << c.name;
  }
}

// The child frame view calls ShowView once with the frame's answer, false included. The other
// kinds must not call it at all, which the empty lists express; an expected {false} and an
// expected {} are different results.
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

// A failed attach must leave nothing half done: one message box, one close message to the frame,
// no canvas in the drawing's view list, nothing queued. A start command posted before the attach
// would show up as a second window message.
TEST_F(NaroViewTest, ACanvasThatCannotAttachClosesTheFrameAndStaysOutOfTheDrawing) {
  host_.attaches = false;
  CNAROView view(document_, host_, target_, kViewFullWindow);
  view.OnInitialUpdate();
  // The size was asked for before the attach failed. 960 by 540 is half of 1920 by 1080 in both
  // directions, in keeping with the full window's factor of 0.5.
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
    // A view may be initialised again after its destroy message: the canvas joins the list once
    // more. The block then ends with the view still in the list, which leaves the removal to the
    // destructor.
    view.OnInitialUpdate();
    EXPECT_EQ(document_.GetDatabase().GetViewCount(), 1);
  }
  EXPECT_EQ(document_.GetDatabase().GetViewCount(), 0) << "the destructor leaves the list too";
}

// In a mini window only the execute step is diverted: it is posted to the main frame and the
// command hears nothing yet, while 31102 reaches the command directly. The lock stays untouched in
// both cases.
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
  // The lock is taken before the step and given back after it; a list of {true} alone would mean a
  // main window left locked.
  EXPECT_EQ(host_.locks, (std::vector<bool>{true, false}));
}

// The rows show an order of precedence. An open tile menu keeps Esc for itself even during a
// navigation. A navigation or a button drag is ended before the running command hears anything,
// and a drawing in progress uses the key up as well. Only when nothing of this applies does the
// command get step 31118.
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
    // Sets the mode without a mouse press, so the key is tested alone. As this host's
    // ReleaseCapture only counts, the number of releases is what shows that the view gave up a
    // navigation.
    view.SetNavigationMode(c.navigation);
    EXPECT_EQ(view.PreTranslateMessage(kWmKeyDown, kVkEscape), c.answer) << c.name;
    EXPECT_EQ(host.captureReleases, c.releases) << c.name;
    // Cancelling a toolbar button's drag is a message handled by the main frame at once, so it
    // lands in `received` and not among the posted commands.
    EXPECT_EQ(host.mainFrame.received.size(), c.dragCancelled ? 1u : 0u) << c.name;
    EXPECT_EQ(target.calls, c.calls) << c.name;
    // Pan mode is the odd row: Esc answers false, so the key goes on to others, yet the mouse mode
    // is put back to 0.
    EXPECT_EQ(host.mouseMode, c.mouseModeAfter) << c.name;
  }
}

// Mode 6, the command drag, lets keys pass like mode 0, since the mouse and keys then belong to
// the running command. In modes 1 and 5 a key press is swallowed, but its release still passes.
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

// Characters arrive as their codes, 'a' as 97 and 'B' as 66. The 'c' sent after the switch to mode
// 1 must leave no entry; a navigation keeps the keys away from the command even when they come as
// messages.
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

// The running navigation is looked at before the mouse mode. Mode 1 clears the tooltip whatever
// the mouse would do next, while a command drag (6) leaves it to the command's step 31116 even
// with mouse mode 1. Without a navigation, mouse modes 1 to 3 name 31007 to 31009.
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

// The frame knows the running command only through the view given by SetView, so that call has to
// come before activation and drop. Activating shows the bar.
TEST_F(NaroViewTest, TheChildFrameReachesTheRunningCommandThroughItsView) {
  BareFrameHost frameHost;
  CNAROFrame frame(document_, frameHost);
  CNAROView view(document_, host_, target_);
  frame.SetView(&view);
  view.OnInitialUpdate();
  frame.OnMdiActivate(true);
  const std::string file = "/tmp/plan.dxf";
  frame.OnDropFiles({file});
  // The path must be handed over before the read command starts, because the command looks for it
  // when it begins. The expected id comes from DropReadCommand itself, so this test fixes the
  // order and not the choice of command.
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
  // Drops the commands the first update posted directly, so that what is found after the idle step
  // can only come from the queue.
  ResetWindowMessages();
  queue.OnIdleStep();
  EXPECT_EQ(PostedCommands(&view), (std::vector<uint64_t>{kCmdReadRequestStart}));
  EXPECT_EQ(host.ParentFrame(), &frame);
  EXPECT_TRUE(host.Frame2DFaceShown()) << "a frame without a 3D window shows its 2D face";
}

// A window device without a context: no window to draw on.
class NoContextDevice : public WindowDevice {
 public:
  // The device still reports a size of 10 by 10, so the missing context is the reason for the
  // failure and not an empty window.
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
  // The device and the screen size have to be set before the first update, which attaches the
  // canvas. The face's 300 by 200 is smaller than the 640 by 480 bitmap, so the expectations below
  // can tell client size and bitmap size apart.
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

// The same failure as with a host that refuses to attach, but reached through the program's own
// host: no bitmap, one message box, and a close message as the last one sent to the real frame.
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

// Whether an event is answered depends on the event and the range together: 30950 takes a
// drop-down but no combo selection. Ids of the step, bar and command ranges are answered without a
// call, and an id in no range is refused.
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

// The full window leaves the cursor alone in any case. In a child frame a navigation mouse mode or
// a running navigation does the same, but the zoom window row still asks the command while its
// navigation mode is 1.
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
    // One call exactly: a true answer must mean that the command was really asked, and a false one
    // that it was not.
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
  // Menu 4 has a fixed command, menu 9 the test's choice, and any other menu has 0. Selection menu
  // 7 is thus a menu that exists for the view but has no double-click command.
  uint32_t DblClkCommand(int menu) override { return menu == 4 ? 32010 : menu == 9 ? defaultMenuCommand : 0; }
  uint32_t LastHistoryCommand() override { return 31600; }
  bool OnlyDefaultCommandRuns() override { return onlyDefault; }

  bool run = true;
  int selectionMenu = 0;
  uint32_t defaultMenuCommand = 0;
  bool onlyDefault = true;
};

// The fallbacks apply only without a selection: first the default menu's command, then the newest
// of the history. A selection whose menu has no command (7) posts nothing, although 32020 would be
// at hand. Each of the last five rows has one condition that blocks a command which would
// otherwise be found.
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
    // The return value must agree with the posting, so that a caller can pass on a double click
    // that did nothing.
    EXPECT_EQ(view.OnLeftDoubleClick(), c.posted != 0) << c.name;
    EXPECT_EQ(PostedCommands(&host.mainFrame), c.posted ? std::vector<uint64_t>{c.posted} : std::vector<uint64_t>{})
        << c.name;
  }
}

// A host whose canvas draws on a window surface of its own, and whose
// capture behaves as the window system's: letting it go tells the view.
class NavigationHost : public RecordingViewHost {
 public:
  // Smaller than the screen that ScreenSize reports, so the bitmap reaches beyond the window and
  // there is room to scroll.
  static constexpr int kClientWidth = 400;
  static constexpr int kClientHeight = 300;
  // Attaches the canvas to the in-memory device, replacing the base class's mere note of the size.
  // From here on the canvas has a bitmap, and the window's pixels can be read from the device's
  // surface.
  bool AttachCanvas(WinCanvasR& canvas, int width, int height) override {
    return canvas.Attach(canvas.m_pWindow, &device, kCanvasRedrawId, kCanvasQueuedRedrawId, kCanvasRefreshId, width,
                         height, kClientWidth, kClientHeight, 1);
  }
  void ScreenSize(int* width, int* height) override {
    *width = 500;
    *height = 400;
  }
  void SetCapture() override { captured = true; }
  // `captured` is cleared before the view is told. If the view releases the capture again while it
  // handles the message, the second call counts but returns at the check, so the two do not call
  // each other without end.
  void ReleaseCapture() override {
    RecordingViewHost::ReleaseCapture();
    if (!captured) return;
    captured = false;
    if (view) (void)view->HandleWindowMessage(kWmCaptureChanged, 0, 0);
  }

  // The wheel reaches the 2D face while it shows.
  NavigationHost() { faceShown = true; }
  // Starts and stops go into one list, a stop as period 0. The last entry therefore tells whether
  // the timer runs, and the number of entries how often it was touched.
  void SetViewTimer(int id, int periodMs) override { timers.emplace_back(id, periodMs); }
  void KillViewTimer(int id) override { timers.emplace_back(id, 0); }
  bool CursorInView(int* x, int* y) override {
    *x = cursorX;
    *y = cursorY;
    return cursorInside;
  }
  // Keeps the items and returns the scripted choice at once, without waiting; 0 is a menu closed
  // without a choice. The position is not recorded.
  int TrackPopupMenu(const std::vector<PopupItem>& items, int, int, int) override {
    popups.push_back(items);
    return popupChoice;
  }

  ImageWindowDevice device{kClientWidth, kClientHeight};
  CNAROView* view = nullptr;
  bool captured = false;
  std::vector<std::pair<int, int>> timers;  // (id, period), 0: stopped
  int cursorX = 0, cursorY = 0;
  bool cursorInside = false;
  std::vector<std::vector<PopupItem>> popups;
  int popupChoice = 0;
};

struct DrawingPoint {
  double x = 0, y = 0;
};

class ViewNavigationTest : public NaroViewTest {
 protected:
  // The base set-up is called by hand, because an override replaces it. After it the fixture holds
  // an initialised view whose window shows the same image as its bitmap; the pixel checks rely on
  // that.
  void SetUp() override {
    NaroViewTest::SetUp();
    // The navigation's settings are the test's own.
    SetSettingsHomeForTest(settings_.File("home").c_str());
    // Must be set before the view can take the capture, or the host could not tell it when the
    // capture is let go.
    host_.view = &view_;
    view_.OnInitialUpdate();
    ASSERT_NE(view_.Canvas().MainBitmap(), nullptr);
    // The paper fitted into the window and drawn, as the first placement
    // does.
    ASSERT_TRUE(view_.OnCommand(kCmdInitialPlacement));
    ASSERT_TRUE(view_.OnCommand(kCanvasRedrawId));
    // The reference for ZoomUnchanged and for the factors in the tests. It is read after placement
    // and redraw, so it holds the paper fitted into the window.
    view_.Canvas().GetZoom(&start_);
    ResetWindowMessages();
  }

  void Mouse(uint32_t message, uint64_t flags, int x, int y) {
    (void)view_.HandleWindowMessage(message, flags, MousePointParam(x, y));
  }
  // The client pixel in drawing units, as the canvas shows it now.
  DrawingPoint At(int x, int y) {
    DrawingPoint p;
    // Uses the zoom and scroll of this moment: the same pixel gives another drawing point after a
    // pan or zoom. Tests therefore take a point before the mouse moves and keep it.
    view_.Canvas().ScreenToModel(x, y, &p.x, &p.y);
    return p;
  }
  bool ZoomUnchanged() {
    ZoomData now;
    view_.Canvas().GetZoom(&now);
    // Compares exactly, without a tolerance. That is intended: a cancelled navigation has to put
    // the stored values back, not compute them anew.
    return now.scaleX == start_.scaleX && now.scaleY == start_.scaleY && now.originX == start_.originX &&
           now.originY == start_.originY && now.scrollX == start_.scrollX && now.scrollY == start_.scrollY;
  }
  // Looks at the last posted command only, so a test resets the record before the action it wants
  // to judge. The empty check keeps back() from being called on an empty list.
  bool RedrawPosted() { return !PostedCommands(&view_).empty() && PostedCommands(&view_).back() == kCanvasRedrawId; }
  // Window pixels that differ from the canvas's bitmap where the window
  // shows it.
  int PixelsOffTheImage() {
    // The window shows the bitmap from its scroll position on: window pixel (0, 0) is bitmap pixel
    // (m_nScrollX, m_nScrollY). The result is 0 when the window shows the bare image, and more
    // while a rubber rectangle is drawn over it or has left a trail.
    const WinCanvasR& canvas = view_.Canvas();
    int differing = 0;
    for (int y = 0; y < NavigationHost::kClientHeight; ++y)
      for (int x = 0; x < NavigationHost::kClientWidth; ++x)
        differing += host_.device.Surface().Pixel(x, y) !=
                     canvas.MainBitmap()->Pixel(x + canvas.m_nScrollX, y + canvas.m_nScrollY);
    return differing;
  }

  // Takes the settings home back while `settings_` still exists, as TearDown runs before the
  // members are destroyed.
  void TearDown() override { SetSettingsHomeForTest(nullptr); }

  TempFolder settings_;
  // Hides the host of the base fixture, so the tests below mean this one. It has to stay in front
  // of `view_`: the canvas holds a pointer to the host's device, and the view must be destroyed
  // first.
  NavigationHost host_;
  CNAROView view_{document_, host_, target_};
  ZoomData start_;
};

// With the right button Shift and Ctrl choose the navigation: none holds, Shift zooms by window,
// Ctrl pans, both zoom by dragging. With the left button the mouse mode chooses. The full window
// ignores the right button and turns the left one into a zoom window even in the normal mode.
TEST_F(ViewNavigationTest, ButtonsAndMouseModesStartTheirNavigation) {
  struct Case {
    const char* name;
    int mouseMode;
    uint32_t message;
    uint64_t flags;
    int kind;
    int navigation;
    std::vector<std::string> calls;  // of the running command
  } cases[] = {
      {"right button", 0, kWmRButtonDown, kMouseRButton, kViewChildFrame, kNavigationRightButton, {}},
      {"shift right button",
       0,
       kWmRButtonDown,
       kMouseRButton | kMouseShift,
       kViewChildFrame,
       kNavigationZoomWindow,
       {}},
      {"control right button", 0, kWmRButtonDown, kMouseRButton | kMouseControl, kViewChildFrame, kNavigationPan, {}},
      {"shift control right button",
       0,
       kWmRButtonDown,
       kMouseRButton | kMouseShift | kMouseControl,
       kViewChildFrame,
       kNavigationZoomDrag,
       {}},
      {"left button, normal mode",
       0,
       kWmLButtonDown,
       kMouseLButton,
       kViewChildFrame,
       kNavigationCommandDrag,
       {"down 40,30"}},
      {"left button, pan mode", 1, kWmLButtonDown, kMouseLButton, kViewChildFrame, kNavigationPan, {}},
      {"left button, zoom drag mode", 2, kWmLButtonDown, kMouseLButton, kViewChildFrame, kNavigationZoomDrag, {}},
      {"left button, zoom window mode", 3, kWmLButtonDown, kMouseLButton, kViewChildFrame, kNavigationZoomWindow, {}},
      {"right button in a zoom window", 0, kWmRButtonDown, kMouseRButton, kViewZoomWindow, kNavigationRightButton, {}},
      {"right button in the full window", 0, kWmRButtonDown, kMouseRButton, kViewFullWindow, kNavigationNone, {}},
      {"left button in the full window", 0, kWmLButtonDown, kMouseLButton, kViewFullWindow, kNavigationZoomWindow, {}},
      {"a move, pan mode", 1, kWmMouseMove, kMouseLButton, kViewChildFrame, kNavigationNone, {"small"}},
      {"a move, normal mode", 0, kWmMouseMove, 0, kViewChildFrame, kNavigationNone, {"small", "move 40,30"}},
  };
  for (const Case& c : cases) {
    NavigationHost host;
    host.mouseMode = c.mouseMode;
    // The view is not initialised, so its canvas has no bitmap; starting a navigation must not
    // depend on one.
    CNAROView view(document_, host, target_, c.kind);
    host.view = &view;
    (void)view.HandleWindowMessage(c.message, c.flags, MousePointParam(40, 30));
    EXPECT_EQ(view.NavigationMode(), c.navigation) << c.name;
    // A navigation and the capture belong together: no press may take the capture without starting
    // a mode, and no mode may run without it.
    EXPECT_EQ(host.captured, c.navigation != kNavigationNone) << c.name;
    EXPECT_EQ(view.ZoomRubber() != nullptr, c.navigation == kNavigationZoomWindow) << c.name;
    EXPECT_EQ(target_.calls, c.calls) << c.name;
    target_.calls.clear();
  }
  EXPECT_TRUE(target_.alwaysCurrent);
}

// Right button, then the left one, and a drag: the rectangle from the press
// point follows the mouse beyond 10 pixels and hides within them; letting
// both buttons go zooms to it.
TEST_F(ViewNavigationTest, ARightAndLeftDragZoomsToTheRectangleItShows) {
  WinCanvasR& canvas = view_.Canvas();
  // The press in drawing units, taken before the drag begins. The rectangle's first corner and the
  // final zoom are both compared with it.
  const DrawingPoint press = At(100, 80);
  Mouse(kWmRButtonDown, kMouseRButton, 100, 80);
  Mouse(kWmLButtonDown, kMouseLButton | kMouseRButton, 100, 80);
  EXPECT_EQ(view_.NavigationMode(), kNavigationRightButton);
  Mouse(kWmMouseMove, kMouseLButton | kMouseRButton, 110, 70);  // 10 pixels: not yet a drag
  EXPECT_EQ(view_.NavigationMode(), kNavigationRightButton);
  EXPECT_EQ(view_.ZoomRubber(), nullptr);

  // The distance counts per axis: (111, 86) is 11 pixels aside and only 6 down, and it shows. (95,
  // 89) is 5 and 9 away, so the rectangle hides, but the mode stays a zoom window and the next
  // move shows it again.
  struct Step {
    int x, y;
    bool shown;
  } steps[] = {{111, 86, true}, {160, 140, true}, {95, 89, false}, {240, 190, true}};
  for (const Step& s : steps) {
    Mouse(kWmMouseMove, kMouseLButton | kMouseRButton, s.x, s.y);
    EXPECT_EQ(view_.NavigationMode(), kNavigationZoomWindow) << s.x;
    const RectRubber* rubber = view_.ZoomRubber();
    ASSERT_NE(rubber, nullptr) << s.x;
    // The rubber must be the only one in the canvas's list; a second entry would mean that an
    // earlier step's rectangle was left behind. The cast is needed because the list holds
    // non-const pointers.
    EXPECT_EQ(canvas.Rubbers(), std::vector<BaseRubber*>{const_cast<RectRubber*>(rubber)});
    EXPECT_EQ(rubber->IsVisible() != 0, s.shown) << s.x;
    if (!s.shown) continue;
    const DrawingPoint corner = At(s.x, s.y);
    EXPECT_EQ(rubber->m_nScreen, canvas.m_nScreen);
    EXPECT_DOUBLE_EQ(rubber->m_dX1, press.x);
    EXPECT_DOUBLE_EQ(rubber->m_dY1, press.y);
    EXPECT_DOUBLE_EQ(rubber->m_dX2, corner.x) << s.x;
    EXPECT_DOUBLE_EQ(rubber->m_dY2, corner.y) << s.x;
    EXPECT_GT(PixelsOffTheImage(), 0) << s.x << ": the rectangle shows on the window";
  }
  EXPECT_TRUE(host_.captured);

  // The left button goes first: the right one still holds the navigation.
  const DrawingPoint corner = At(240, 190);
  // Released at (250, 200), ten pixels off the last move at (240, 190), to show which of the two
  // points the zoom takes.
  Mouse(kWmLButtonUp, kMouseRButton, 250, 200);
  EXPECT_EQ(view_.NavigationMode(), kNavigationZoomWindow);
  EXPECT_TRUE(ZoomUnchanged());
  Mouse(kWmRButtonUp, 0, 250, 200);
  EXPECT_EQ(view_.NavigationMode(), kNavigationNone);
  EXPECT_FALSE(host_.captured);
  EXPECT_EQ(view_.ZoomRubber(), nullptr);
  EXPECT_TRUE(canvas.Rubbers().empty());
  EXPECT_EQ(PixelsOffTheImage(), 0) << "the rectangle left a trail";

  // The rectangle of the last drawn point (not the release point) fills
  // the window: the scale that fits both sides, its centre in the middle.
  const double w = NavigationHost::kClientWidth - 1, h = NavigationHost::kClientHeight - 1;
  // The smaller ratio wins, so the whole rectangle stays visible. Here it is 140 by 110 pixels in
  // a window of 399 by 299 steps: 399 / 140 is 2.85 and 299 / 110 is 2.72. With equal scales on
  // both axes the height decides, and some space is left at the sides.
  const double scale = std::min(w / std::fabs(corner.x - press.x), h / std::fabs(corner.y - press.y));
  EXPECT_DOUBLE_EQ(canvas.m_dScaleX, scale);
  // Negative because client rows count downwards while the drawing's y grows upwards.
  EXPECT_DOUBLE_EQ(canvas.m_dScaleY, -scale);
  const DrawingPoint middle = At((NavigationHost::kClientWidth - 1) / 2, (NavigationHost::kClientHeight - 1) / 2);
  EXPECT_NEAR(middle.x, (press.x + corner.x) / 2, 1e-9);
  EXPECT_NEAR(middle.y, (press.y + corner.y) / 2, 1e-9);
  EXPECT_TRUE(RedrawPosted());
  // The view before is kept for the previous zoom.
  ZoomData kept = canvas.m_zoomSlots[canvas.m_nScreen - 1];
  // Screens are numbered from 1 and the slots from 0, hence the index less one. The slot must hold
  // the zoom of before the drag, which is still in `start_`.
  EXPECT_EQ(kept.scaleX, start_.scaleX);
  EXPECT_EQ(kept.originX, start_.originX);
  EXPECT_EQ(kept.scrollY, start_.scrollY);
}

// Ways a zoom window ends without zooming; the window keeps the image alone.
TEST_F(ViewNavigationTest, AZoomWindowThatIsCancelledOrTooSmallZoomsNothing) {
  // In each row the second move has already made the rubber, so the ends differ only in what
  // happens to it. (106, 72) is 6 and 8 pixels from the press and hides the rectangle. (200, 80)
  // shows one that is 100 wide but has no height, for which no scale exists.
  struct Case {
    const char* name;
    int endX, endY;
    bool escape;  // else both buttons are released
    bool shown;   // the rectangle shows before the end
  } cases[] = {
      {"Esc", 200, 170, true, true},
      {"back within 10 pixels", 106, 72, false, false},
      {"no height", 200, 80, false, true},  // the canvas refuses it
  };
  for (const Case& c : cases) {
    ResetWindowMessages();
    Mouse(kWmRButtonDown, kMouseRButton, 100, 80);
    Mouse(kWmLButtonDown, kMouseLButton | kMouseRButton, 100, 80);
    Mouse(kWmMouseMove, kMouseLButton | kMouseRButton, 180, 150);
    Mouse(kWmMouseMove, kMouseLButton | kMouseRButton, c.endX, c.endY);
    ASSERT_NE(view_.ZoomRubber(), nullptr) << c.name;
    EXPECT_EQ(view_.ZoomRubber()->IsVisible() != 0, c.shown) << c.name;
    if (c.escape) {
      EXPECT_TRUE(view_.PreTranslateMessage(kWmKeyDown, kVkEscape));
      EXPECT_EQ(view_.NavigationMode(), kNavigationNone) << c.name;
      // The buttons let go afterwards find nothing to end.
      Mouse(kWmLButtonUp, kMouseRButton, c.endX, c.endY);
    } else {
      Mouse(kWmLButtonUp, kMouseRButton, c.endX, c.endY);
    }
    // Needed in both branches: it ends the navigation after the left button's release, and after
    // Esc it is a late release that must change nothing.
    Mouse(kWmRButtonUp, 0, c.endX, c.endY);
    EXPECT_EQ(view_.NavigationMode(), kNavigationNone) << c.name;
    EXPECT_FALSE(host_.captured) << c.name;
    EXPECT_EQ(view_.ZoomRubber(), nullptr) << c.name;
    EXPECT_TRUE(view_.Canvas().Rubbers().empty()) << c.name;
    EXPECT_TRUE(ZoomUnchanged()) << c.name;
    EXPECT_FALSE(RedrawPosted()) << c.name;
    EXPECT_EQ(PixelsOffTheImage(), 0) << c.name << ": the rectangle left a trail";
  }
}

// The drag covers 100 pixels and more, far beyond the limit, so the distance is not what holds the
// zoom back; the left button is. The release also sets any navigation mouse mode to 0, which is
// why `mouseModeAfter` is 0 in each row.
TEST_F(ViewNavigationTest, TheRightButtonAloneNeitherZoomsNorPans) {
  struct Case {
    const char* name;
    int mouseMode;
    int mouseModeAfter;
  } cases[] = {{"normal mode", 0, 0}, {"pan mode", 1, 0}, {"zoom window mode", 3, 0}};
  for (const Case& c : cases) {
    host_.mouseMode = c.mouseMode;
    Mouse(kWmRButtonDown, kMouseRButton, 100, 80);
    Mouse(kWmMouseMove, kMouseRButton, 200, 200);  // dragged, but without the left button
    EXPECT_EQ(view_.NavigationMode(), kNavigationRightButton) << c.name;
    EXPECT_EQ(view_.ZoomRubber(), nullptr) << c.name;
    Mouse(kWmRButtonUp, 0, 200, 200);
    EXPECT_EQ(view_.NavigationMode(), kNavigationNone) << c.name;
    EXPECT_FALSE(host_.captured) << c.name;
    EXPECT_TRUE(ZoomUnchanged()) << c.name;
    EXPECT_EQ(host_.mouseMode, c.mouseModeAfter) << c.name;
  }
}

// In the pan mouse mode the drawing follows the mouse; the release keeps
// the new place, Esc goes back exactly to the press.
TEST_F(ViewNavigationTest, APanFollowsTheMouseAndEscRestoresThePress) {
  struct Case {
    bool escape;
    int scrollX, scrollY;  // offset from the start
  } cases[] = {{false, -50, -20}, {true, 0, 0}};
  for (const Case& c : cases) {
    WinCanvasR& canvas = view_.Canvas();
    // Puts the scroll back by hand, because the first case ends with the pan kept. Scale and
    // origin need no reset, as a pan leaves them alone.
    canvas.m_nScrollX = start_.scrollX;
    canvas.m_nScrollY = start_.scrollY;
    host_.mouseMode = 1;
    const DrawingPoint grabbed = At(100, 100);
    Mouse(kWmLButtonDown, kMouseLButton, 100, 100);
    Mouse(kWmMouseMove, kMouseLButton, 130, 90);
    Mouse(kWmMouseMove, kMouseLButton, 150, 120);
    // The scroll goes against the mouse: from 100 to 150 is 50 to the right, so the window starts
    // 50 bitmap pixels further left. The move in between, to (130, 90), must leave no remainder,
    // so the offset has to follow from the press point.
    EXPECT_EQ(canvas.m_nScrollX, start_.scrollX - 50);
    EXPECT_EQ(canvas.m_nScrollY, start_.scrollY - 20);
    const DrawingPoint under = At(150, 120);
    EXPECT_DOUBLE_EQ(under.x, grabbed.x) << "the grabbed point stays under the mouse";
    EXPECT_DOUBLE_EQ(under.y, grabbed.y);
    EXPECT_EQ(PixelsOffTheImage(), 0) << "the window shows the bitmap where it is now";
    if (c.escape)
      EXPECT_TRUE(view_.PreTranslateMessage(kWmKeyDown, kVkEscape));
    else
      Mouse(kWmLButtonUp, 0, 150, 120);
    EXPECT_EQ(view_.NavigationMode(), kNavigationNone) << c.escape;
    EXPECT_FALSE(host_.captured) << c.escape;
    // The release keeps the -50 and -20, and Esc returns both to 0. The expectation is on whole
    // pixels and therefore exact.
    EXPECT_EQ(canvas.m_nScrollX, start_.scrollX + c.scrollX) << c.escape;
    EXPECT_EQ(canvas.m_nScrollY, start_.scrollY + c.scrollY) << c.escape;
    EXPECT_EQ(canvas.m_dScaleX, start_.scaleX) << c.escape;
    EXPECT_EQ(canvas.m_dOriginX, start_.originX) << c.escape;
  }
}

TEST_F(ViewNavigationTest, ANavigationDoesNotStartWhileAnotherRuns) {
  Mouse(kWmRButtonDown, kMouseRButton, 100, 80);
  // Refused although the mode itself is valid. The running navigation keeps its mode and its
  // capture; otherwise the release of the first button would end the wrong one.
  EXPECT_FALSE(view_.BeginNavigation(kNavigationPan, 0, 10, 10));
  EXPECT_EQ(view_.NavigationMode(), kNavigationRightButton);
  EXPECT_TRUE(view_.CancelNavigation());
  // With nothing running, cancel and end answer false. Callers may therefore call them freely
  // after a navigation is over, as several tests here do to clean up.
  EXPECT_FALSE(view_.CancelNavigation());
  EXPECT_FALSE(view_.EndNavigation(0, 10, 10));
  // Modes that do not exist are refused.
  for (int mode : {kNavigationNone, 7, -1}) {
    // Refusal must come before the capture is taken, or the mouse would stay caught with no mode
    // that could let it go.
    EXPECT_FALSE(view_.BeginNavigation(mode, 0, 10, 10)) << mode;
    EXPECT_FALSE(host_.captured) << mode;
  }
}

// In the normal mouse mode the mouse belongs to the running command: the
// moves without a button, and the left button's press, drag and release
// (the command drag, with the mouse captured).
TEST_F(ViewNavigationTest, TheNormalMouseModeHandsTheMouseToTheRunningCommand) {
  // Each row holds one message and the state after it. A move gives "small" and then the move
  // itself, with a button or without. The drag from (50, 60) to (300, 250) is far beyond 10 pixels
  // but stays a command drag, since the right button is not down.
  struct Step {
    uint32_t message;
    uint64_t flags;
    int x, y;
    int navigation;
    std::vector<std::string> calls;
  } steps[] = {
      {kWmMouseMove, 0, 50, 60, kNavigationNone, {"small", "move 50,60"}},
      {kWmLButtonDown, kMouseLButton, 50, 60, kNavigationCommandDrag, {"down 50,60"}},
      {kWmMouseMove, kMouseLButton, 70, 90, kNavigationCommandDrag, {"small", "move 70,90"}},
      {kWmMouseMove, kMouseLButton, 300, 250, kNavigationCommandDrag, {"small", "move 300,250"}},
      {kWmLButtonUp, 0, 301, 252, kNavigationNone, {"up 301,252"}},
      {kWmMouseMove, 0, 10, 20, kNavigationNone, {"small", "move 10,20"}},
  };
  for (const Step& step : steps) {
    target_.calls.clear();
    Mouse(step.message, step.flags, step.x, step.y);
    EXPECT_EQ(target_.calls, step.calls) << step.x;
    EXPECT_EQ(view_.NavigationMode(), step.navigation) << step.x;
    EXPECT_EQ(host_.captured, step.navigation != kNavigationNone) << step.x;
  }
  EXPECT_TRUE(ZoomUnchanged()) << "the command's drag moves nothing";
  EXPECT_TRUE(target_.alwaysCurrent);
}

// The ways a command drag ends other than by its release: the right button
// added and dragged beyond 10 pixels turns it into a zoom window, Esc and
// a lost capture cancel it; either way the command hears of the cancel.
// The left button let go while the right one is held hands over to the
// held right button.
TEST_F(ViewNavigationTest, ACommandDragIsCancelledForAZoomWindowOrByEsc) {
  // In the first row the move to (105, 85) still reaches the command, while at (120, 100) it gets
  // "small" and then the cancel step 31117 in place of the move. The last row is a normal end: the
  // command gets its release, not a cancel, although the right button goes on holding the mouse.
  struct Case {
    const char* name;
    int how;  // 0 the right button dragged, 1 Esc, 2 the capture lost, 3 the left button let go first
    int navigation;
    std::vector<std::string> calls;  // after the press
  } cases[] = {
      {"right button dragged", 0, kNavigationZoomWindow, {"small", "move 105,85", "small", "step 31117"}},
      {"Esc", 1, kNavigationNone, {"step 31117"}},
      {"capture lost", 2, kNavigationNone, {"step 31117"}},
      {"left button first", 3, kNavigationRightButton, {"up 104,84"}},
  };
  for (const Case& c : cases) {
    Mouse(kWmLButtonDown, kMouseLButton, 100, 80);
    // Drops the "down 100,80" of the press, so the expected lists begin with what ends the drag.
    target_.calls.clear();
    switch (c.how) {
      case 0:
        Mouse(kWmRButtonDown, kMouseLButton | kMouseRButton, 100, 80);  // a navigation runs: nothing new
        Mouse(kWmMouseMove, kMouseLButton | kMouseRButton, 105, 85);    // within 10 pixels: still the drag
        Mouse(kWmMouseMove, kMouseLButton | kMouseRButton, 120, 100);
        ASSERT_NE(view_.ZoomRubber(), nullptr) << c.name;
        EXPECT_NE(view_.ZoomRubber()->IsVisible(), 0) << c.name;
        EXPECT_DOUBLE_EQ(view_.ZoomRubber()->m_dX1, At(100, 80).x) << c.name << ": from the press point";
        break;
      case 1:
        EXPECT_TRUE(view_.PreTranslateMessage(kWmKeyDown, kVkEscape));
        break;
      case 2:
        (void)view_.HandleWindowMessage(kWmCaptureChanged, 0, 0);
        break;
      default:
        Mouse(kWmLButtonUp, kMouseRButton, 104, 84);
        break;
    }
    EXPECT_EQ(view_.NavigationMode(), c.navigation) << c.name;
    EXPECT_EQ(target_.calls, c.calls) << c.name;
    // Whatever runs now ends with the buttons let go (the held right
    // button opens no menu: nothing is in menu 0).
    Mouse(kWmLButtonUp, kMouseRButton, 120, 100);
    // Brings each case back to no navigation, whichever of the four ways it took. The view is
    // shared by the cases, and a mode left over would make the next press start nothing.
    Mouse(kWmRButtonUp, 0, 120, 100);
    (void)view_.CancelNavigation();
    EXPECT_EQ(view_.NavigationMode(), kNavigationNone) << c.name;
    EXPECT_FALSE(host_.captured) << c.name;
  }
}

// A host that shows context menus as the window system would: the menu
// is kept and the choice comes from the test.
class ContextMenuHost : public NavigationHost {
 public:
  int SelectionMenuNumber() override { return selectionMenu; }
  bool OnlyDefaultCommandRuns() override { return onlyDefault; }
  // Copies the menu, since the view's own object may be gone when the test looks at it. The choice
  // is returned as if the user had picked it at once.
  ContextMenuChoice TrackContextMenu(const ViewContextMenu& menu, int x, int y) override {
    shown.push_back(menu);
    at.push_back({x, y});
    return choice;
  }
  int selectionMenu = 0;
  bool onlyDefault = true;
  ContextMenuChoice choice;
  std::vector<ViewContextMenu> shown;
  std::vector<DevicePoint> at;
};

class ViewContextMenuTest : public NaroViewTest {
 protected:
  // The double-click table is shared by the process, so it is emptied here and again in TearDown.
  // Setting 11 sends its file to a folder of this test, which does not exist until the table is
  // written.
  void SetUp() override {
    NaroViewTest::SetUp();
    SetSettingsHomeForTest(temp_.File("home").c_str());
    RegCtrl::SetRegString(11, temp_.File("tables").c_str());
    ClearDblClkTable();
    host_.view = &view_;
    view_.OnInitialUpdate();
    ResetWindowMessages();
  }
  void TearDown() override { ClearDblClkTable(); }

  std::string TableFile() {
    const std::string path = temp_.File("tables") + "/" + kDblClkTableName;
    // "(none)" keeps "no file was written" apart from a file with empty content.
    return FileExists(path.c_str()) ? ReadWholeFile(path) : "(none)";
  }

  TempFolder temp_;
  ContextMenuHost host_;
  CNAROView view_{document_, host_, target_};
};

// The right button released without a drag: the context menu opens at the
// release point while only the default command runs; a running command
// gets the right click instead (posted to the view, to run in its turn).
TEST_F(ViewContextMenuTest, TheRightClickOpensTheMenuOnlyWhileTheDefaultCommandRuns) {
  // Setting 17 names the menu to open without a selection; the host's selection menu is 0 here, so
  // menu 1 is the one expected.
  RegCtrl::SetRegInt(17, 1);
  struct Case {
    bool onlyDefault;
    int mouseMode;
    bool shown;
    std::vector<uint64_t> posted;  // to the view
  } cases[] = {
      {true, 0, true, {}},
      {false, 0, false, {kStepRightClick}},
      {true, 1, false, {}},
  };
  // The move to (104, 77) stays within 10 pixels, so the press remains a click. The release at
  // (105, 78) is one pixel off, and the menu's position shows that the last move counts. In pan
  // mode the click opens nothing and posts nothing; it only leaves the mode.
  for (const Case& c : cases) {
    host_.shown.clear();
    host_.at.clear();
    host_.onlyDefault = c.onlyDefault;
    host_.mouseMode = c.mouseMode;
    ResetWindowMessages();
    (void)view_.HandleWindowMessage(kWmRButtonDown, kMouseRButton, MousePointParam(100, 80));
    (void)view_.HandleWindowMessage(kWmMouseMove, kMouseRButton, MousePointParam(104, 77));
    (void)view_.HandleWindowMessage(kWmRButtonUp, 0, MousePointParam(105, 78));
    EXPECT_EQ(view_.NavigationMode(), kNavigationNone);
    ASSERT_EQ(host_.shown.size(), c.shown ? 1u : 0u) << c.onlyDefault << c.mouseMode;
    if (c.shown) {
      EXPECT_EQ(host_.shown[0].menuNumber, 1);
      EXPECT_EQ(host_.at[0].x, 104) << "at the last point of the mouse";
      EXPECT_EQ(host_.at[0].y, 77);
    }
    EXPECT_EQ(PostedCommands(&view_), c.posted) << c.onlyDefault << c.mouseMode;
    EXPECT_EQ(host_.mouseMode, 0) << "a right click ends a navigation mouse mode";
  }
}

// The menu: the selection's, else the one of setting 17; the double-click
// command as its default item (or, without a selection and a command, its
// first item); the choice goes to the main frame, or with Shift and Ctrl
// becomes the menu's double-click command, written to the list at once.
TEST_F(ViewContextMenuTest, TheMenuShowsTheDoubleClickCommandAndShiftControlChoosesIt) {
  // The flag in the choice is Shift with Ctrl. It stores the command only while the double click
  // is switched on; in "switched off" the same choice is simply run. Choosing the present command
  // again takes it away, so the table ends with 0 and the file with "1 0".
  struct Case {
    const char* name;
    int selectionMenu, setting17;
    bool run;
    int pairCommand;  // the double-click command of menu 1 before, 0: none
    ContextMenuChoice choice;
    bool shown;
    int menuNumber;
    uint32_t defaultCommand;
    bool defaultFirstItem;
    std::vector<uint64_t> posted;  // to the main frame
    int pairAfter;                 // the double-click command of the shown menu after
    std::string file;
  } cases[] = {
      {"selection", 1, 71, true, 31800, {31801, false}, true, 1, 31800, false, {31801}, 31800, "(none)"},
      {"no selection", 0, 71, true, 0, {0, false}, true, 71, 0, true, {}, 0, "(none)"},
      {"no selection, a command", 0, 1, true, 31800, {0, false}, true, 1, 31800, false, {}, 31800, "(none)"},
      {"switched off", 1, 71, false, 31800, {31810, true}, true, 1, 0, false, {31810}, 31800, "(none)"},
      {"shift and control", 1, 71, true, 0, {31810, true}, true, 1, 0, false, {}, 31810, "1 31810\n"},
      {"the current one again", 1, 71, true, 31800, {31800, true}, true, 1, 31800, false, {}, 0, "1 0\n"},
      {"a menu without content", 0, 0, true, 0, {31800, false}, false, 0, 0, false, {}, 0, "(none)"},
  };
  for (const Case& c : cases) {
    ClearDblClkTable();
    // Without this, the file of an earlier row would still be there and the rows expecting
    // "(none)" would read it.
    std::filesystem::remove_all(temp_.File("tables"));
    // Sets the pair in memory only: the first row starts with a pair and still expects no file.
    // The file appears when a choice from the menu changes the pair.
    if (c.pairCommand != 0) SetDblClkCommand(1, c.pairCommand);
    RegCtrl::SetRegInt(17, c.setting17);
    SetDblClickRun(c.run ? 1 : 0);
    host_.selectionMenu = c.selectionMenu;
    host_.choice = c.choice;
    host_.shown.clear();
    ResetWindowMessages();
    EXPECT_EQ(view_.OpenContextMenu(30, 40), c.shown) << c.name;
    ASSERT_EQ(host_.shown.size(), c.shown ? 1u : 0u) << c.name;
    EXPECT_EQ(PostedCommands(&host_.mainFrame), c.posted) << c.name;
    EXPECT_EQ(TableFile(), c.file) << c.name;
    if (!c.shown) continue;
    const ViewContextMenu& menu = host_.shown[0];
    EXPECT_EQ(menu.menuNumber, c.menuNumber) << c.name;
    EXPECT_EQ(menu.defaultCommand, c.defaultCommand) << c.name;
    EXPECT_EQ(menu.defaultFirstItem, c.defaultFirstItem) << c.name;
    EXPECT_FALSE(menu.popups.Entries(1).empty()) << c.name;
    // Read for the menu that was shown, which need not be menu 1: in the second row it is 71,
    // which has no command.
    EXPECT_EQ(static_cast<uint32_t>(GetDblClkCommand(c.menuNumber)), static_cast<uint32_t>(c.pairAfter)) << c.name;
  }
  // The switch is process state that the last row may leave off, so it is turned on again at the
  // end.
  SetDblClickRun(1);
}

// Menu 1 holds its sub-menu "グループ化" as popup 2 with its commands, all
// captioned.
TEST_F(ViewContextMenuTest, TheMenuHoldsItsSubMenusAndCaptions) {
  host_.selectionMenu = 1;
  // Popup 1 is the menu itself. An entry that opens a sub-menu carries the number of its popup as
  // its id, so the id 2 found below is also the number to ask Entries for.
  ASSERT_TRUE(view_.OpenContextMenu(0, 0));
  const ContextMenuModel& popups = host_.shown.at(0).popups;
  const std::vector<ContextMenuEntry>& first = popups.Entries(1);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first[0], (ContextMenuEntry{ContextMenuEntry::kCommand, 31850, Utf8ToSjis("リンク編集")}));
  const auto sub = std::find_if(first.begin(), first.end(),
                                [](const ContextMenuEntry& e) { return e.kind == ContextMenuEntry::kSubMenu; });
  // Must stop the test when nothing is found, as the next line follows the iterator.
  ASSERT_NE(sub, first.end());
  EXPECT_EQ(sub->id, 2);
  EXPECT_EQ(popups.Entries(2), (std::vector<ContextMenuEntry>{
                                   {ContextMenuEntry::kCommand, 31832, Utf8ToSjis("グループ化")},
                                   {ContextMenuEntry::kCommand, 31833, Utf8ToSjis("グループ化解除")},
                               }));
}

// The middle button and the wheel go to the running command first with
// wheel types 2 to 4; the middle button pans unless the command took it or
// the type is 2; with Ctrl it asks for the zoom window at the cursor.
TEST_F(ViewNavigationTest, TheMiddleButtonAndTheWheelReachTheCommandByWheelType) {
  // Type 2 gives the button to the command and never pans, even if the command left it alone.
  // Types 3 and 4 pan only when the command did not take it. Ctrl goes before all this: the
  // command hears no press and the zoom window is asked for by a posted command.
  struct Case {
    int wheelType;
    bool taken;
    uint64_t flags;
    int navigation;  // after the middle button's press
    std::vector<std::string> calls;
    std::vector<uint64_t> posted;  // to the view
  } cases[] = {
      {0, false, kMouseMButton, kNavigationPan, {}, {}},
      {1, false, kMouseMButton, kNavigationPan, {}, {}},
      {3, false, kMouseMButton, kNavigationPan, {"middle"}, {}},
      {3, true, kMouseMButton, kNavigationNone, {"middle"}, {}},
      {4, false, kMouseMButton, kNavigationPan, {"middle"}, {}},
      {2, false, kMouseMButton, kNavigationNone, {"middle"}, {}},
      {3, false, kMouseMButton | kMouseControl, kNavigationNone, {}, {kCmdZoomWindowAtCursor}},
  };
  for (const Case& c : cases) {
    SetWheelType(c.wheelType);
    target_.middleTaken = c.taken;
    target_.calls.clear();
    ResetWindowMessages();
    Mouse(kWmMButtonDown, c.flags, 100, 80);
    EXPECT_EQ(view_.NavigationMode(), c.navigation) << c.wheelType << c.taken;
    EXPECT_EQ(target_.calls, c.calls) << c.wheelType << c.taken;
    EXPECT_EQ(PostedCommands(&view_), c.posted) << c.wheelType << c.taken;
    // The release ends the pan; without one it goes to the command with
    // the types that give it the button.
    target_.calls.clear();
    Mouse(kWmMButtonUp, 0, 100, 80);
    EXPECT_EQ(view_.NavigationMode(), kNavigationNone);
    // A press that started a pan is ended by its own release, and the command hears nothing of it.
    // The Ctrl row counts as without navigation, so there the command gets a "middle up" with no
    // "middle" before it.
    const bool toCommand = c.navigation == kNavigationNone && c.wheelType >= 2;
    EXPECT_EQ(target_.calls, toCommand ? std::vector<std::string>{"middle up"} : std::vector<std::string>{})
        << c.wheelType << c.taken;

    // The wheel, with its sign, goes to the command with the same types
    // when no navigation runs.
    target_.calls.clear();
    for (int delta : {120, -240}) {
      (void)view_.HandleWindowMessage(kWmMouseWheel, MouseWheelParam(0, delta), MousePointParam(10, 10));
      (void)view_.CancelNavigation();  // a wheel zoom the command left to the view
    }
    // With the right button held a navigation runs, so this third notch must not appear in the
    // calls: the expected list has the two notches from above only.
    Mouse(kWmRButtonDown, kMouseRButton, 10, 10);
    (void)view_.HandleWindowMessage(kWmMouseWheel, MouseWheelParam(kMouseRButton, 120), MousePointParam(10, 10));
    (void)view_.CancelNavigation();
    const std::vector<std::string> wheel = {"wheel 120", "wheel -240"};
    EXPECT_EQ(target_.calls, c.wheelType >= 2 ? wheel : std::vector<std::string>{}) << c.wheelType;
  }
  EXPECT_TRUE(target_.alwaysCurrent);
}

// The zoom drag (the zoom-drag mouse mode, or Shift + Ctrl + right
// button): the window shows the bitmap stretched while the mouse moves, and
// the release zooms to what the preview showed, the press point staying
// where it was.
TEST_F(ViewNavigationTest, AZoomDragPreviewsItsFactorAndZoomsAboutThePress) {
  // 200 pixels up double the scale and 200 down halve it; 100 pixels aside added to the 200 up
  // make it 4. The factor is held between 0.05 and 20, which the moves of 3000 pixels reach: 3000
  // / 200 doublings would be 32768 times.
  struct Case {
    const char* name;
    int mouseMode;
    uint32_t down, up;
    uint64_t flags;
    int dx, dy;  // the move from the press
    double factor;
  } cases[] = {
      {"200 up", 2, kWmLButtonDown, kWmLButtonUp, kMouseLButton, 0, -200, 2.0},
      {"200 up, 100 aside", 2, kWmLButtonDown, kWmLButtonUp, kMouseLButton, 100, -200, 4.0},
      {"200 down", 2, kWmLButtonDown, kWmLButtonUp, kMouseLButton, 0, 200, 0.5},
      {"far up", 2, kWmLButtonDown, kWmLButtonUp, kMouseLButton, 0, -3000, 20.0},
      {"far down", 2, kWmLButtonDown, kWmLButtonUp, kMouseLButton, 0, 3000, 0.05},
      {"shift control right", 0, kWmRButtonDown, kWmRButtonUp, kMouseRButton | kMouseShift | kMouseControl, 0, -200,
       2.0},
  };
  const int w = NavigationHost::kClientWidth, h = NavigationHost::kClientHeight;
  for (const Case& c : cases) {
    WinCanvasR& canvas = view_.Canvas();
    // Each case starts again from the fitted paper, since the one before has really zoomed.
    ASSERT_TRUE(canvas.ApplyZoom(start_));
    ResetWindowMessages();
    host_.mouseMode = c.mouseMode;
    const int px = 150, py = 120;
    const DrawingPoint pressed = At(px, py);
    Mouse(c.down, c.flags, px, py);
    EXPECT_EQ(view_.NavigationMode(), kNavigationZoomDrag) << c.name;
    Mouse(kWmMouseMove, c.flags, px + c.dx, py + c.dy);
    // The preview: the window's rectangle shrunk by the factor about the
    // press point, in bitmap pixels.
    const DeviceRect preview = view_.ZoomPreview();
    ASSERT_FALSE(preview.IsEmpty()) << c.name;
    // For factor 2 the width is 399 / 2 + 1 = 200.5 and the height 299 / 2 + 1 = 150.5. The left
    // edge is 150 - 75 = 75 pixels right of the scroll position, so the press point keeps its
    // share of the window. The tolerance covers the rounding to whole pixels.
    EXPECT_NEAR(preview.right - preview.left, (w - 1) / c.factor + 1, 1.5) << c.name;
    EXPECT_NEAR(preview.bottom - preview.top, (h - 1) / c.factor + 1, 1.5) << c.name;
    EXPECT_NEAR(preview.left, canvas.m_nScrollX + px - px / c.factor, 1.0) << c.name;
    // The view keeps no rectangle that differs from the canvas's: what the preview reports is what
    // the canvas stretches into the window.
    EXPECT_EQ(view_.ZoomPreview().left, canvas.m_stretchSource.left);
    EXPECT_TRUE(ZoomUnchanged()) << c.name << ": nothing zooms before the release";
    // The status bar names the zoom drag, with its hint in its mouse mode.
    std::string status = "(none)";
    // Keeps the last status text, as the record holds those of the earlier cases too.
    for (const RecordingMessages::Event& e : messages_.Events())
      if (e.type == RecordingMessages::Event::StatusText) status = e.text;
    EXPECT_EQ(status, c.mouseMode == 2 ? Jp("左ボタンを押しながらマウスを上下に動かすと、図面を拡大/縮小します") : "")
        << c.name;

    Mouse(c.up, 0, px + c.dx, py + c.dy);
    EXPECT_EQ(view_.NavigationMode(), kNavigationNone) << c.name;
    EXPECT_FALSE(host_.captured) << c.name;
    EXPECT_TRUE(view_.ZoomPreview().IsEmpty()) << c.name;
    // The tolerance is 2 per cent of the factor, because the preview rectangle is in whole pixels
    // and the zoom follows what it showed. At factor 20 the rectangle is only about 21 pixels
    // wide, so one pixel matters.
    EXPECT_NEAR(canvas.m_dScaleX / start_.scaleX, c.factor, c.factor * 0.02) << c.name;
    // The pressed drawing point is still under the press (within the
    // rounding to pixels, of the view before and after).
    const DrawingPoint now = At(px, py);
    // One and a half pixels in drawing units, taken at the smaller of the two scales, where a
    // pixel covers more of the drawing.
    const double pixel = 1.5 / std::min(start_.scaleX, canvas.m_dScaleX);
    EXPECT_NEAR(now.x, pressed.x, pixel) << c.name;
    EXPECT_NEAR(now.y, pressed.y, pixel) << c.name;
    EXPECT_TRUE(RedrawPosted()) << c.name;
  }
}

// A zoom drag released where it was pressed, or cancelled, zooms nothing
// and asks for no redraw.
TEST_F(ViewNavigationTest, AZoomDragWithoutAMoveOrCancelledZoomsNothing) {
  host_.mouseMode = 2;
  // Without a move the release finds no preview to apply. With Esc a preview exists, 80 pixels up,
  // and has to be dropped without being applied.
  for (bool escape : {false, true}) {
    ResetWindowMessages();
    Mouse(kWmLButtonDown, kMouseLButton, 100, 100);
    if (escape) {
      Mouse(kWmMouseMove, kMouseLButton, 100, 20);
      EXPECT_FALSE(view_.ZoomPreview().IsEmpty());
      EXPECT_TRUE(view_.PreTranslateMessage(kWmKeyDown, kVkEscape));
    } else {
      Mouse(kWmLButtonUp, 0, 100, 100);
    }
    EXPECT_EQ(view_.NavigationMode(), kNavigationNone) << escape;
    EXPECT_TRUE(view_.ZoomPreview().IsEmpty()) << escape;
    EXPECT_TRUE(ZoomUnchanged()) << escape;
    EXPECT_FALSE(RedrawPosted()) << escape;
  }
}

// The wheel (wheel type 0): each notch moves a virtual point by
// log2(setting 3004) x 200 pixels, the zoom shows as a preview, and the
// timer or a mouse move of more than 20 pixels applies it about the cursor.
TEST_F(ViewNavigationTest, TheWheelZoomsAboutTheCursorWhenTheTimerEndsIt) {
  // A setting of 2 makes each notch log2(2) x 200 = 200 pixels, which is one doubling. Two notches
  // in and one out leave 200 pixels, factor 2. Twelve would be 4096 times and stop at the limit of
  // 20.
  RegCtrl::SetRegDouble(3004, 2.0);
  struct Case {
    const char* name;
    std::vector<int> deltas;
    double factor;
    bool byMove;  // else by the timer
  } cases[] = {
      {"one notch in", {120}, 2.0, false},
      {"two notches in, one out", {120, 120, -120}, 2.0, false},
      {"one notch out", {-120}, 0.5, true},
      {"twelve notches in", std::vector<int>(12, 120), 20.0, false},
  };
  const int cx = 120, cy = 90;
  for (const Case& c : cases) {
    WinCanvasR& canvas = view_.Canvas();
    ASSERT_TRUE(canvas.ApplyZoom(start_));
    ResetWindowMessages();
    host_.timers.clear();
    const DrawingPoint under = At(cx, cy);
    for (int delta : c.deltas)
      (void)view_.HandleWindowMessage(kWmMouseWheel, MouseWheelParam(0, delta), MousePointParam(cx, cy));
    EXPECT_EQ(view_.NavigationMode(), kNavigationWheelZoom) << c.name;
    EXPECT_TRUE(host_.captured) << c.name;
    ASSERT_FALSE(host_.timers.empty());
    EXPECT_EQ(host_.timers.back(), std::make_pair(kViewTimerWheelZoom, 750)) << c.name << ": restarted per notch";
    // One entry for each notch and one more; the check before it shows that the last is a start
    // with 750 ms. Three notches give four entries, so the time runs from the last notch and not
    // from the first.
    EXPECT_EQ(host_.timers.size(), c.deltas.size() + 1) << c.name;
    EXPECT_NEAR(view_.ZoomPreview().right - view_.ZoomPreview().left, (NavigationHost::kClientWidth - 1) / c.factor + 1,
                1.5)
        << c.name;
    // Small moves of the hand on the wheel and buttons let go change
    // nothing.
    Mouse(kWmMouseMove, 0, cx + 20, cy - 20);
    Mouse(kWmLButtonUp, 0, cx + 20, cy - 20);
    Mouse(kWmRButtonUp, 0, cx + 20, cy - 20);
    EXPECT_EQ(view_.NavigationMode(), kNavigationWheelZoom) << c.name;
    if (c.byMove)
      Mouse(kWmMouseMove, 0, cx + 21, cy);
    else
      (void)view_.HandleWindowMessage(kWmTimer, kViewTimerWheelZoom, 0);
    EXPECT_EQ(view_.NavigationMode(), kNavigationNone) << c.name;
    EXPECT_FALSE(host_.captured) << c.name;
    // The timer must be stopped whichever way the zoom ended, or a late tick would meet a
    // navigation that is over.
    EXPECT_EQ(host_.timers.back(), std::make_pair(kViewTimerWheelZoom, 0)) << c.name << ": the timer goes";
    EXPECT_NEAR(canvas.m_dScaleX / start_.scaleX, c.factor, c.factor * 0.02) << c.name;
    const DrawingPoint now = At(cx, cy);
    EXPECT_NEAR(now.x, under.x, 1.5 / start_.scaleX) << c.name << ": the point under the cursor stays";
    EXPECT_NEAR(now.y, under.y, 1.5 / start_.scaleX) << c.name;
    EXPECT_TRUE(RedrawPosted()) << c.name;
  }
}

// Wheel types 1 and 4 zoom a step of setting 3003 per notch at once; a
// frame that shows its 3D window leaves the wheel to it.
TEST_F(ViewNavigationTest, TheStepWheelZoomsAtOnceAndTheHiddenFaceIgnoresTheWheel) {
  RegCtrl::SetRegDouble(3003, 1.5);
  host_.cursorX = 60;
  host_.cursorY = 200;
  host_.cursorInside = true;
  WinCanvasR& canvas = view_.Canvas();
  // With type 4 the command is asked first; the target leaves the wheel alone, as `wheelTaken` is
  // false, so the view zooms for both types.
  for (int type : {1, 4}) {
    SetWheelType(type);
    for (int delta : {120, -120}) {
      ASSERT_TRUE(canvas.ApplyZoom(start_));
      const DrawingPoint under = At(60, 200);
      (void)view_.HandleWindowMessage(kWmMouseWheel, MouseWheelParam(0, delta), MousePointParam(60, 200));
      EXPECT_EQ(view_.NavigationMode(), kNavigationNone);
      // Here the tolerance is 1e-9 and not some per cent, since the step is applied to the scale
      // directly and passes through no preview in whole pixels.
      EXPECT_NEAR(canvas.m_dScaleX / start_.scaleX, delta > 0 ? 1.5 : 1 / 1.5, 1e-9) << type << " " << delta;
      EXPECT_NEAR(At(60, 200).x, under.x, 1.5 / canvas.m_dScaleX);
    }
  }
  SetWheelType(0);
  ASSERT_TRUE(canvas.ApplyZoom(start_));
  // The wheel type is 0 again, so a notch would start a wheel zoom that stays open. No mode and no
  // change therefore mean that the message was ignored altogether.
  host_.faceShown = false;
  (void)view_.HandleWindowMessage(kWmMouseWheel, MouseWheelParam(0, 120), MousePointParam(60, 200));
  EXPECT_EQ(view_.NavigationMode(), kNavigationNone);
  EXPECT_TRUE(ZoomUnchanged());
}

// The vertical bar as the wheel: a step the user does not work on the bar
// remembers its direction, and the end of the scroll turns the wheel that
// way (down -1, up +1); the user's own work on the bar scrolls and forgets
// the direction.
TEST(VScrollAsWheelTest, StepsNotWorkedOnTheBarTurnTheWheelAtTheirEnd) {
  // The sources differ in one flag each. `device` does not come from the bar, `overBar` and
  // `holding` are the user's own work on it, and `captured` is a device's step while another
  // window holds the mouse.
  VScrollSource device;
  device.fromBar = false;
  VScrollSource overBar;
  overBar.cursorOverBar = true;
  VScrollSource holding;
  holding.barHasCapture = true;
  VScrollSource barAway;  // names the bar, but neither under the cursor nor holding it
  VScrollSource captured = device;
  captured.otherHasCapture = true;
  struct Step {
    int action;
    VScrollSource source;
    bool scroll;
    int delta;
    int direction;  // remembered afterwards
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
  } kCases[] = {
      {"line down then end", {{kScrollLineDown, device, false, 0, -1}, {kScrollEnd, device, false, -1, -1}}},
      {"page up then end", {{kScrollPageUp, device, false, 0, 1}, {kScrollEnd, device, false, 1, 1}}},
      {"to the bottom, to the top", {{kScrollBottom, device, false, 0, -1}, {kScrollTop, device, false, 0, 1}}},
      {"an end alone", {{kScrollEnd, device, false, 0, 0}}},
      {"a thumb move keeps the direction",
       {{kScrollLineUp, device, false, 0, 1},
        {kScrollThumbTrack, device, false, 0, 1},
        {kScrollEnd, device, false, 1, 1}}},
      {"the bar away from the cursor", {{kScrollLineDown, barAway, false, 0, -1}}},
      {"the user's click forgets", {{kScrollLineDown, device, false, 0, -1}, {kScrollLineDown, overBar, true, 0, 0}}},
      {"the user's drag forgets", {{kScrollPageDown, device, false, 0, -1}, {kScrollThumbTrack, holding, true, 0, 0}}},
      {"another window's capture", {{kScrollLineUp, device, false, 0, 1}, {kScrollEnd, captured, true, 0, 0}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The direction outlives the call, so it is cleared before each case and once more at the end
    // of the test. Without that, "an end alone" would turn the wheel by what the case before left
    // behind.
    ResetVScrollWheelDirection();
    for (const Step& step : c.steps) {
      // The result has two parts that exclude each other in these cases: either the bar scrolls,
      // or a wheel delta comes out, and that only at the end of the scroll. An end without a
      // remembered direction gives neither.
      const VScrollWheelAction action = VScrollAsWheel(step.action, step.source);
      EXPECT_EQ(action.scroll, step.scroll) << step.action;
      EXPECT_EQ(action.wheelDelta, step.delta) << step.action;
      EXPECT_EQ(VScrollWheelDirection(), step.direction) << step.action;
    }
  }
  ResetVScrollWheelDirection();
}

// In the view: with the switch on, a device's step down on the vertical bar
// zooms out by the wheel's step instead of scrolling, the user's click on
// the bar scrolls; with it off every step scrolls.
TEST_F(ViewNavigationTest, TheVerticalBarTurnsTheWheelWhileItActsAsTheWheel) {
  // Wheel type 1 applies the step at once, so the factor can be read straight after the scroll's
  // end.
  RegCtrl::SetRegDouble(3003, 1.5);
  SetWheelType(1);
  VScrollSource device;
  device.fromBar = false;
  VScrollSource user;
  user.cursorOverBar = true;
  const struct {
    const char* name;
    bool asWheel;
    int action;
    VScrollSource source;
    double factor;  // of the zoom, 1: none
    int scrolled;   // pixels the window moved down
  } kCases[] = {
      {"a device's step down", true, kScrollLineDown, device, 1 / 1.5, 0},
      {"a device's page up", true, kScrollPageUp, device, 1.5, 0},
      {"the user's click", true, kScrollLineDown, user, 1, kScrollLinePixels},
      {"switched off", false, kScrollLineDown, device, 1, kScrollLinePixels},
  };
  WinCanvasR& canvas = view_.Canvas();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SetVScrollWheel(c.asWheel ? 1 : 0);
    ResetVScrollWheelDirection();
    ASSERT_TRUE(canvas.ApplyZoom(start_));
    // Starts at the top of the bitmap, where there is room below for a line of scrolling.
    canvas.m_nScrollY = canvas.m_nPixelTop;
    const int before = canvas.m_nScrollY;
    // A step and its end belong together: for a device the first call only remembers the direction
    // and the second one zooms. For the user's click the first call scrolls and the end must add
    // nothing.
    view_.OnVScroll(c.action, 0, c.source);
    view_.OnVScroll(kScrollEnd, 0, c.source);
    EXPECT_NEAR(canvas.m_dScaleX / start_.scaleX, c.factor, 1e-9);
    // A zoom about a point changes the scroll position too, so the pixels moved are compared only
    // in the rows without one.
    if (c.factor == 1) {
      EXPECT_EQ(canvas.m_nScrollY - before, c.scrolled);
    }
  }
  SetVScrollWheel(0);
  SetWheelType(0);
  ResetVScrollWheelDirection();
}

// The zoom commands keep the view before in the screen's slot: the
// previous zoom exchanges the two, so twice comes back.
TEST_F(ViewNavigationTest, ThePreviousZoomTwiceReturnsToTheFirstZoom) {
  RegCtrl::SetRegDouble(3003, 2.0);
  host_.cursorX = 100;
  host_.cursorY = 100;
  host_.cursorInside = true;
  WinCanvasR& canvas = view_.Canvas();
  // Nothing has been zoomed yet, so the slot of this screen is empty. The button is disabled for
  // that reason, but the command itself must still come through harmlessly when it is sent, as the
  // next lines show.
  EXPECT_FALSE(canvas.IsZoomSlotSet(canvas.m_nScreen - 1));
  CommandState state{true, false};
  EXPECT_TRUE(view_.OnUpdateCommand(kCmdPreviousZoom, state));
  EXPECT_FALSE(state.enabled) << "nothing to go back to";
  EXPECT_TRUE(view_.OnCommand(kCmdPreviousZoom));
  EXPECT_TRUE(ZoomUnchanged());
  EXPECT_TRUE(view_.OnCommand(kCmdZoomIn));
  state = CommandState{true, false};
  EXPECT_TRUE(view_.OnUpdateCommand(kCmdPreviousZoom, state));
  EXPECT_TRUE(state.enabled);
  ZoomData zoomed;
  canvas.GetZoom(&zoomed);
  EXPECT_NEAR(zoomed.scaleX / start_.scaleX, 2.0, 1e-9);
  ResetWindowMessages();
  // Exchanges the present zoom with the slot's, so the slot now holds the doubled view and the
  // next call can bring it back. A slot that was only read would give the first zoom again.
  EXPECT_TRUE(view_.OnCommand(kCmdPreviousZoom));
  EXPECT_TRUE(ZoomUnchanged()) << "back to the first zoom";
  EXPECT_TRUE(RedrawPosted());
  EXPECT_TRUE(view_.OnCommand(kCmdPreviousZoom));
  ZoomData again;
  canvas.GetZoom(&again);
  EXPECT_EQ(again.scaleX, zoomed.scaleX);
  EXPECT_EQ(again.originX, zoomed.originX);
  EXPECT_EQ(again.scrollY, zoomed.scrollY);
  // Zoom out by the step, about the centre when the cursor is elsewhere.
  host_.cursorInside = false;
  EXPECT_TRUE(view_.OnCommand(kCmdZoomOut));
  EXPECT_NEAR(canvas.m_dScaleX / zoomed.scaleX, 0.5, 1e-9);
  // Fitting the paper keeps the view before too.
  EXPECT_TRUE(view_.OnCommand(kCmdFitPaper));
  EXPECT_TRUE(ZoomUnchanged()) << "the first placement is the paper fitted";
  // The slot holds the view from before the fit. That is the doubled scale halved again, 2 x 0.5 =
  // 1 times the start, so compared with `zoomed` the ratio is 0.5.
  EXPECT_NEAR(canvas.m_zoomSlots[canvas.m_nScreen - 1].scaleX / zoomed.scaleX, 0.5, 1e-9);
}

// Pan commands move the visible area by setting 3002 of the window.
TEST_F(ViewNavigationTest, ThePanCommandsMoveByTheStepOfTheWindow) {
  // Half of the 400 by 300 window is 200 pixels sideways and 150 upwards, the numbers used below.
  RegCtrl::SetRegDouble(3002, 0.5);
  WinCanvasR& canvas = view_.Canvas();
  const DrawingPoint centre = At(199, 149);
  ResetWindowMessages();
  EXPECT_TRUE(view_.OnCommand(30812));  // right
  const DrawingPoint moved = At(199, 149);
  EXPECT_NEAR(moved.x - centre.x, 200 / canvas.m_dScaleX, 1e-9);
  EXPECT_NEAR(moved.y, centre.y, 1e-9);
  EXPECT_TRUE(RedrawPosted());
  EXPECT_TRUE(view_.OnCommand(30813));  // up and left
  const DrawingPoint back = At(199, 149);
  EXPECT_NEAR(back.x, centre.x, 1e-9);
  // The second command moves left by the same 200 pixels, so x is back where it began and only the
  // way up remains. The scale in y is negative, so its sign is turned to get a positive distance.
  EXPECT_NEAR(back.y - centre.y, 150 / -canvas.m_dScaleY, 1e-9) << "up: the drawing's y grows";
}

// The fill-mode button's arrow shows the menu; 8 turns every category on,
// 9 off, and the child frames' canvases are drawn again. The button
// itself toggles all at once.
TEST_F(ViewNavigationTest, TheFillModeMenuTurnsCategoriesOnAndOff) {
  // Choice 8 sets the five low bits (0x1F) and 9 clears them; the two bits above (0x60) are left
  // alone unless debug mode is on. Choice 2 flips one category: 0x03 becomes 0x01. A menu closed
  // without a choice changes nothing and asks for no redraw.
  struct Case {
    int mask, choice;
    bool debug;
    int expected;
  } cases[] = {{0x00, 8, false, 0x1F},
               {0x7F, 9, false, 0x60},
               {0x7F, 9, true, 0x00},
               {0x03, 2, false, 0x01},
               {0x03, 0, false, 0x03}};
  for (const Case& c : cases) {
    SetDebugMode(c.debug ? 1 : 0);
    SetDrawFillMode(c.mask);
    host_.popupChoice = c.choice;
    host_.popups.clear();
    ResetWindowMessages();
    // Two numbers packed into one 64-bit value, one in each half. The constant must be an int64_t,
    // because a 32-bit int cannot be shifted by 32.
    EXPECT_TRUE(view_.OnToolbarEvent(ToolbarEvent::kDropDown, kCmdFillMode, (int64_t{40} << 32) | 30));
    ASSERT_EQ(host_.popups.size(), 1u);
    EXPECT_EQ(host_.popups[0].size(), c.debug ? 10u : 8u);
    EXPECT_EQ(GetDrawFillMode(), c.expected) << c.mask << " " << c.choice;
    EXPECT_EQ(RedrawPosted(), c.choice != 0) << c.choice;
  }
  SetDebugMode(0);
  // With only some categories on, the button turns all of them off, and from 0 it turns all on.
  // The mixture 0x15 is not remembered.
  SetDrawFillMode(0x15);
  EXPECT_TRUE(view_.OnCommand(kCmdFillMode));
  EXPECT_EQ(GetDrawFillMode(), 0);
  EXPECT_TRUE(view_.OnCommand(kCmdFillMode));
  EXPECT_EQ(GetDrawFillMode(), kDrawFillModeAll);
}

// Covers the way from the window message to OnLeftDoubleClick. The choice among selection, default
// menu and history is tested above, so one case is enough here.
TEST_F(NaroViewTest, TheDoubleClickMessageRunsTheDoubleClickCommand) {
  DoubleClickHost host;
  host.selectionMenu = 4;
  CNAROView view(document_, host, target_);
  ResetWindowMessages();
  (void)view.HandleWindowMessage(kWmLButtonDblClk, kMouseLButton, MousePointParam(5, 5));
  EXPECT_EQ(PostedCommands(&host.mainFrame), std::vector<uint64_t>{32010});
}

// The flags take the low 16 bits, and the delta must come back as a signed 16-bit number. The
// cases include both ends of its range, where a lost sign would turn -32768 into 32768.
TEST(MouseWheelParamTest, TheDeltaKeepsItsSignBesideTheFlags) {
  for (int delta : {120, -120, 32767, -32768, 0}) {
    const uint64_t w = MouseWheelParam(kMouseShift | kMouseMButton, delta);
    EXPECT_EQ(MouseWheelDelta(w), delta);
    EXPECT_EQ(w & 0xFFFF, kMouseShift | kMouseMButton);
  }
}

// Points left of or above the window have negative coordinates while the mouse is captured, so
// each half has to be read with its sign.
TEST(MousePointParamTest, PointsGoThereAndBackWithTheirSign) {
  const std::pair<int, int> cases[] = {{0, 0}, {12, 34}, {-5, 7}, {300, -2}, {32767, -32768}};
  for (const auto& [x, y] : cases) {
    const int64_t p = MousePointParam(x, y);
    EXPECT_EQ(MousePointX(p), x);
    EXPECT_EQ(MousePointY(p), y);
    // A negative coordinate widened with its sign would fill the upper half with ones; -5 and
    // -32768 would show that.
    EXPECT_EQ(p & ~int64_t{0xFFFFFFFF}, 0) << "only the low 32 bits carry the point";
  }
}

}  // namespace

namespace {

// Two lines across the window, one on layer 3 (client row 100) and one on
// layer 4 (row 200), drawn in colour 1.
class HighlightBlinkTest : public ViewNavigationTest {
 protected:
  // The rows lie far enough apart that the search a pixel above and below cannot find the other
  // line. The column is the middle of the lines, which run from 50 to 350.
  static constexpr int kRowA = 100;
  static constexpr int kRowB = 200;
  static constexpr int kColumn = 200;

  void SetUp() override {
    ViewNavigationTest::SetUp();
    Database& db = document_.GetDatabase();
    // New entities go into the current drawing, so the document's database is made current for the
    // two lines and taken back directly after them. The commands that follow make it current
    // themselves.
    db.PushCurrent(&view_.Canvas());
    AddLine(3, kRowA);
    AddLine(4, kRowB);
    db.PopCurrent();
    // The bitmap is only brought up to date by a redraw. The two checks after it stop the set-up
    // if a line is not visible, since the tests would otherwise take a missing line for a
    // highlighted one.
    ASSERT_TRUE(view_.OnCommand(kCanvasRedrawId));
    ASSERT_TRUE(Ink(*view_.Canvas().MainBitmap(), kRowA));
    ASSERT_TRUE(Ink(*view_.Canvas().MainBitmap(), kRowB));
    host_.timers.clear();
    ResetWindowMessages();
  }

  void AddLine(int layer, int row) {
    // Turns client pixels into drawing units with the present zoom, so that the line is drawn back
    // onto the same row.
    const DrawingPoint from = At(50, row), to = At(350, row);
    Index* e = AllocEntity();
    ASSERT_NE(e, nullptr);
    // The entity is filled in before it is committed: layer, class and the line's subrecord first,
    // CommitEntity last. A failed ASSERT leaves this helper only, and the checks in SetUp then
    // notice the absent line.
    ASSERT_EQ(SetEntityMode(e, 0, 1), kDbOk);
    e->layer = static_cast<decltype(e->layer)>(layer);
    e->classNo = kClassLine;
    PLine line{};
    line.col = 1;
    line.s[0] = from.x;
    line.s[1] = from.y;
    line.e[0] = to.x;
    line.e[1] = to.y;
    ASSERT_EQ(AddSubrecords(e, kKindPline, {&line}), kDbOk);
    ASSERT_EQ(CommitEntity(e, kCommitAdd), kDbOk);
  }

  // Whether the bitmap shows a line (anything but the paper colour) at the
  // client row's middle, give or take a pixel of the line's placement.
  bool Ink(const DeviceBitmap& bitmap, int row) {
    // Bitmap positions need the scroll added to the client's row and column; WindowInk reads the
    // window itself and needs none. The mask removes the top byte, which Paper removes as well, so
    // only the 24 colour bits are compared.
    const WinCanvasR& canvas = view_.Canvas();
    for (int dy = -1; dy <= 1; ++dy)
      if ((bitmap.Pixel(kColumn + canvas.m_nScrollX, row + dy + canvas.m_nScrollY) & 0xFFFFFF) != Paper()) return true;
    return false;
  }
  // The same for what the window shows.
  bool WindowInk(int row) {
    for (int dy = -1; dy <= 1; ++dy)
      if ((host_.device.Surface().Pixel(kColumn, row + dy) & 0xFFFFFF) != Paper()) return true;
    return false;
  }
  // The blink draws highlighted layers in this same colour. A highlighted line therefore vanishes
  // into the paper on the back image, and "no ink" in these tests means "highlighted".
  static DeviceColor Paper() { return ColorPalette::GetDispColor(kHighlightBlinkColour) & 0xFFFFFF; }
  void Tick() { (void)view_.HandleWindowMessage(kWmTimer, kViewTimerBlink, 0); }
  // One byte per layer, for layers 0 to 7 only; the lines are on 3 and 4. Without layers it sets a
  // list of zeros, which still counts as a list and lets the blink start.
  void Highlight(std::vector<int> layers) {
    std::vector<uint8_t> list(8, 0);
    for (int layer : layers) list[layer] = 1;
    document_.SetHighlightLayers(list);
  }
};

}  // namespace

TEST_F(NaroViewTest, TheHighlightListKeepsAByteForEveryLayer) {
  EXPECT_EQ(document_.HighlightLayers(), nullptr);
  // A list shorter than the table is filled up with zeros, so a reader may index any layer below
  // kLayerMaskTableSize without knowing how long the given list was. An absent list is a null
  // pointer, which must be tested first.
  document_.SetHighlightLayers({0, 0, 0, 1});
  const uint8_t* layers = document_.HighlightLayers();
  ASSERT_NE(layers, nullptr);
  EXPECT_EQ(layers[3], 1);
  EXPECT_EQ(layers[kLayerMaskTableSize - 1], 0);
  // A list longer than the layers keeps only theirs.
  std::vector<uint8_t> longer(kLayerMaskTableSize + 10, 1);
  document_.SetHighlightLayers(longer);
  EXPECT_EQ(document_.HighlightLayers()[kLayerMaskTableSize - 1], 1);
  document_.ClearHighlightLayers();
  EXPECT_EQ(document_.HighlightLayers(), nullptr);
}

TEST_F(NaroViewTest, TheFirstUpdateStartsTheBlinkOnlyWithAHighlightList) {
  // The case without a list has to come first, because the list stays with the shared document
  // once it is set.
  for (bool withList : {false, true}) {
    SCOPED_TRACE(withList);
    if (withList) document_.SetHighlightLayers({0, 1});
    ResetWindowMessages();
    CNAROView view(document_, host_, target_);
    view.OnInitialUpdate();
    const std::vector<uint64_t> posted = PostedCommands(&view);
    EXPECT_EQ(std::count(posted.begin(), posted.end(), kCmdHighlightBlinkStart), withList ? 1 : 0);
    view.OnDestroy();
  }
}

TEST_F(HighlightBlinkTest, TheStartDrawsTheHighlightedLayersInThePaperColourOnTheBackImage) {
  // `backInkA` and `backInkB` tell whether the line on layer 3 or 4 is still visible on the back
  // image. A list that highlights nothing starts the blink all the same and gives a back image
  // with both lines.
  struct Case {
    const char* name;
    bool list;
    std::vector<int> layers;
    bool started;
    bool backInkA, backInkB;
  } cases[] = {
      {"no list", false, {}, false, false, false},
      {"layer 3", true, {3}, true, false, true},
      {"layers 3 and 4", true, {3, 4}, true, false, false},
      {"none highlighted", true, {}, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.list)
      Highlight(c.layers);
    else
      document_.ClearHighlightLayers();
    host_.timers.clear();
    EXPECT_TRUE(view_.OnCommand(kCmdHighlightBlinkStart));
    const WinCanvasR& canvas = view_.Canvas();
    EXPECT_EQ(view_.BlinkState(), c.started ? kBlinkHighlightShown : kBlinkOff);
    if (!c.started) {
      EXPECT_TRUE(host_.timers.empty());
      EXPECT_EQ(canvas.BackBitmap(), nullptr);
      continue;
    }
    EXPECT_EQ(host_.timers, (std::vector<std::pair<int, int>>{{kViewTimerBlink, kHighlightBlinkPeriodMs}}));
    ASSERT_NE(canvas.BackBitmap(), nullptr);
    EXPECT_EQ(Ink(*canvas.BackBitmap(), kRowA), c.backInkA);
    EXPECT_EQ(Ink(*canvas.BackBitmap(), kRowB), c.backInkB);
    // The drawing itself keeps both lines.
    EXPECT_TRUE(Ink(*canvas.MainBitmap(), kRowA));
    EXPECT_TRUE(Ink(*canvas.MainBitmap(), kRowB));
    // The back image is made by switching the canvas's drawing target for a while. It must be
    // switched back, or the next ordinary drawing would land on the wrong bitmap.
    EXPECT_EQ(canvas.m_nBitmapMode, kBitmapDrawMain);
    // Ends the blink so that the next case starts anew; a start while it still runs would be
    // ignored and keep the old image.
    EXPECT_TRUE(view_.OnCommand(kCmdHighlightBlinkStop));
  }
}

TEST_F(HighlightBlinkTest, TheTimerSwitchesTheWindowBetweenTheImagesUntilTheStop) {
  Highlight({3});
  ASSERT_TRUE(view_.OnCommand(kCmdHighlightBlinkStart));
  // A second start while it blinks changes nothing.
  ASSERT_TRUE(view_.OnCommand(kCmdHighlightBlinkStart));
  // Still the one timer from the first start, and no second entry that would have restarted it.
  EXPECT_EQ(host_.timers.size(), 1u);
  // The start already shows the highlight image, so the first tick brings the drawing back and
  // line A with it. Line B is on a layer that is not highlighted and has to stay visible in both
  // phases.
  struct Step {
    const char* what;
    int state;
    bool inkA;
  } steps[] = {
      {"first tick", kBlinkDrawingShown, true},
      {"second tick", kBlinkHighlightShown, false},
      {"third tick", kBlinkDrawingShown, true},
      {"fourth tick", kBlinkHighlightShown, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    Tick();
    EXPECT_EQ(view_.BlinkState(), s.state);
    EXPECT_EQ(WindowInk(kRowA), s.inkA);
    EXPECT_TRUE(WindowInk(kRowB));
  }
  // The canvas's own repaint shows the highlight image too while state 1
  // lasts.
  EXPECT_TRUE(view_.OnCommand(kCanvasRefreshId));
  EXPECT_FALSE(WindowInk(kRowA));
  EXPECT_EQ(view_.Canvas().m_nBitmapMode, kBitmapDrawMain);

  host_.timers.clear();
  EXPECT_TRUE(view_.OnCommand(kCmdHighlightBlinkStop));
  EXPECT_EQ(view_.BlinkState(), kBlinkOff);
  // The stop is a single entry with period 0. With the back image gone and the drawing shown
  // again, nothing of the blink is left behind.
  EXPECT_EQ(host_.timers, (std::vector<std::pair<int, int>>{{kViewTimerBlink, 0}}));
  EXPECT_EQ(view_.Canvas().BackBitmap(), nullptr);
  EXPECT_TRUE(WindowInk(kRowA));
  // A tick that was on its way when the timer went does nothing.
  Tick();
  // The view's state decides, not the arrival of the message: with the state off there is no back
  // image to switch to.
  EXPECT_EQ(view_.BlinkState(), kBlinkOff);
  EXPECT_TRUE(WindowInk(kRowA));
}

TEST_F(HighlightBlinkTest, AFullRedrawMakesTheHighlightImageAgain) {
  // Starts with layer 3 highlighted and later changes the list to layer 4, so the two lines change
  // roles and an image kept from before would be noticed on both rows.
  Highlight({3});
  ASSERT_TRUE(view_.OnCommand(kCmdHighlightBlinkStart));
  const WinCanvasR& canvas = view_.Canvas();
  ASSERT_FALSE(Ink(*canvas.BackBitmap(), kRowA));
  // The list changes: the next full redraw highlights the new layers.
  Highlight({4});
  ASSERT_TRUE(view_.OnCommand(kCanvasRedrawId));
  EXPECT_TRUE(Ink(*canvas.BackBitmap(), kRowA));
  EXPECT_FALSE(Ink(*canvas.BackBitmap(), kRowB));
  EXPECT_TRUE(Ink(*canvas.MainBitmap(), kRowB));
  // The redraw renews the image without ending or restarting the blink: the phase is the one from
  // before.
  EXPECT_EQ(view_.BlinkState(), kBlinkHighlightShown);
  // Without a running blink a redraw makes no back image.
  ASSERT_TRUE(view_.OnCommand(kCmdHighlightBlinkStop));
  ASSERT_TRUE(view_.OnCommand(kCanvasRedrawId));
  EXPECT_EQ(canvas.BackBitmap(), nullptr);
}
