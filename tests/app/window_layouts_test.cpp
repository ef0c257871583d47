// The drawing windows' stored layouts and the 2D face's scroll bars: a
// frame's layout taken and applied through its window system, the store
// over the drawing's windows and the restore onto them, the document
// commands 30912 and 30913 and the save, a layout that goes through a saved
// drawing file and comes back when the drawing opens again; the scroll bars'
// actions on the view's window.
#include "app/window_layouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/child_frame.h"
#include "app/command_router.h"
#include "app/document_commands.h"
#include "app/frame_customise.h"
#include "app/naro_doc.h"
#include "app/naro_view.h"
#include "app/process_state.h"
#include "app/view_scroll.h"
#include "canvas2d/image_device.h"
#include "document/database.h"
#include "document/drawing_tables.h"
#include "document/screen_tables.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/window_messages.h"
#include "render3d/render_wnd.h"
#include "tests/support/temp_folder.h"

namespace {

// The window system of a frame in an MDI client: its place and state, and
// what the frame asked of it.
class LayoutsFrameHost : public ChildFrameHost {
 public:
  // The size is fixed at 300 by 200. The scroll bar test relies on it for the page sizes 300 and
  // 200 and for the last origins right - 299 and bottom - 199.
  void ClientRect(int* left, int* top, int* right, int* bottom) const override {
    *left = 0, *top = 0, *right = 300, *bottom = 200;
  }
  std::unique_ptr<CRenderWnd> MakeRenderWindow(Database&, RenderProperty&) override { return nullptr; }
  bool CreatePart(Part) override { return true; }
  bool IsMaximised() const override { return maximised; }
  bool IsMinimised() const override { return minimised; }
  // With inClient false the outputs stay untouched. A clientWidth of 0 still answers true, so
  // refusing a client of no size is left to the caller.
  bool FrameRectInClient(int* left, int* top, int* right, int* bottom, int* width, int* height) const override {
    if (!inClient) return false;
    *left = rect[0], *top = rect[1], *right = rect[2], *bottom = rect[3];
    *width = clientWidth, *height = clientHeight;
    return true;
  }
  // The move is recorded and also becomes the frame's place, so a layout taken afterwards sees the
  // new rectangle.
  void MoveFrame(int left, int top, int right, int bottom) override {
    moves.push_back({left, top, right, bottom});
    rect = {left, top, right, bottom};
  }
  // The flags follow the command as a window system's would: a restore ends both the maximised and
  // the minimised state, so the frame's next question gets a consistent answer.
  void SystemCommand(int command) override {
    calls.push_back(command);
    if (command == kScMaximise) maximised = true;
    if (command == kScRestore) maximised = minimised = false;
  }
  // Slot 0 holds the horizontal bar and slot 1 the vertical one, each as minimum, maximum,
  // position, page.
  void SetScrollInfo(Part bar, int minimum, int maximum, int position, int page) override {
    scroll[bar == kVerticalScroll ? 1 : 0] = {minimum, maximum, position, page};
  }

  bool inClient = true;
  // Left, top, right, bottom in client pixels. In the 1000 by 800 client this gives the fractions
  // 0.1, 0.0625, 0.5 and 0.4375 that the tests expect.
  std::array<int, 4> rect{100, 50, 500, 350};
  int clientWidth = 1000, clientHeight = 800;
  bool maximised = false, minimised = false;
  std::vector<std::array<int, 4>> moves;
  std::vector<int> calls;
  std::array<std::array<int, 4>, 2> scroll{};
};

// One drawing window: its frame and the frame's real 2D view on an image.
struct LayoutsWindow {
  // The canvas size of 640 by 480 is larger than the 300 by 200 client, which leaves the view
  // something to scroll. The canvas window is set before the view is built over its host, and the
  // frame takes the view before the first update runs.
  LayoutsWindow(CNARODoc& document) : frame(document, host), viewHost(frame, nullptr, nullptr), target(document) {
    viewHost.SetCanvasWindow(&device, 640, 480);
    view = std::make_unique<CNAROView>(document, viewHost, target);
    (void)frame.OnCreateClient(view.get());  // every part is made
    // The first update posts a command to the view: the first placement, or the restore when the
    // drawing has layouts. The messages are recorded here, so a test runs that command itself.
    view->OnInitialUpdate();
  }
  // The frame lets go of the view before the view handles its destroy message, so the frame holds
  // no pointer to a view that is going away.
  ~LayoutsWindow() {
    frame.SetView(nullptr);
    view->HandleWindowMessage(kWmDestroy, 0, 0);
  }
  ZoomData Zoom() const {
    ZoomData zoom;
    view->Canvas().GetZoom(&zoom);
    return zoom;
  }

  // The order of the members matters: the frame is built on the host and the view host on the
  // frame. Destruction runs backwards, so the view goes first, while everything it was built on
  // still exists.
  LayoutsFrameHost host;
  CNAROFrame frame;
  ImageWindowDevice device{300, 200};
  ChildFrameViewHost viewHost;
  DocumentCommandTarget target;
  std::unique_ptr<CNAROView> view;
};

// The main window's drawing windows, top first; new windows come from the
// factory (none without one).
class LayoutsArea : public LayoutWindows {
 public:
  std::vector<CNAROFrame*> FramesTopFirst() override { return frames; }
  // The attempt is logged even when no window comes of it. A new frame goes to the end of the
  // list, below the others, so the factory must not list it as well.
  bool OpenWindowOf(Database& db) override {
    log.push_back("open");
    if (!open) return false;
    CNAROFrame* made = open(db);
    if (made) frames.push_back(made);
    return made != nullptr;
  }
  void SetRestoring(bool restoring) override { log.push_back(restoring ? "restoring" : "restored"); }
  // Raising is only logged and the list keeps its order, so the numbers in the log mean the same
  // window throughout a restore.
  void Raise(CNAROFrame& frame) override { log.push_back("raise " + Name(frame)); }
  void Activate(CNAROFrame& frame) override { log.push_back("activate " + Name(frame)); }
  // A frame is named by its place in the list, 0 being the top one; a frame that is not listed
  // gives "?".
  std::string Name(const CNAROFrame& frame) const {
    for (size_t i = 0; i < frames.size(); ++i)
      if (frames[i] == &frame) return std::to_string(i);
    return "?";
  }

  std::vector<CNAROFrame*> frames;
  std::function<CNAROFrame*(Database&)> open;
  std::vector<std::string> log;
};

// Joins the document's commands and its save to the real store and restore functions over the
// test's area. The remaining calls do nothing or answer with an empty or negative result.
class LayoutsDocumentHost : public DocumentHost {
 public:
  void EnableMainWindow(bool) override {}
  std::string CommandName(int) override { return std::string(); }
  bool RunSaveDialog(const std::string&, const std::string&, std::string*) override { return false; }
  void AddToRecentFiles(const std::string&) override {}
  void TitleChanged(CNARODoc&) override {}
  // False tells the document that there is no main window to take layouts from; the drawing's
  // stored layouts are then left alone.
  bool StoreLayouts(CNARODoc& document) override {
    if (!area) return false;
    StoreLayoutsInDrawing(&document.GetDatabase(), *area);
    return true;
  }
  bool RestoreLayouts(CNARODoc& document) override {
    if (!area) return false;
    (void)RestoreLayoutsFromDrawing(document.GetDatabase(), *area);  // the count is the test's to look at
    return true;
  }
  bool AutoSaveLayouts() override { return autoSave; }

  // Null stands for a program without a main window.
  LayoutsArea* area = nullptr;
  bool autoSave = true;
};

// Scales and origins may differ by floating-point rounding; the scroll positions are whole pixels
// and must match exactly.
void LayoutsExpectSameZoom(const ZoomData& a, const ZoomData& b) {
  EXPECT_DOUBLE_EQ(a.scaleX, b.scaleX);
  EXPECT_DOUBLE_EQ(a.scaleY, b.scaleY);
  EXPECT_DOUBLE_EQ(a.originX, b.originX);
  EXPECT_DOUBLE_EQ(a.originY, b.originY);
  EXPECT_EQ(a.scrollX, b.scrollX);
  EXPECT_EQ(a.scrollY, b.scrollY);
}

// Each test gets an empty drawing, a main window area without windows, recorded messages, and
// settings kept in a temporary folder. The process state is reset before and after, so nothing
// carries over between tests.
class WindowLayoutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    SetMessageBackend(&messages_);
    SetSettingsHomeForTest(folder_.path().c_str());
    RegCtrl::SetRegString(2, (std::string(VAMO_SOURCE_DIR) + "/data/base/").c_str());
    SetSoftwareType(0);
    host_.area = &area_;
    document_ = std::make_unique<CNARODoc>(host_);
    ASSERT_TRUE(document_->OnNewDocument());
  }
  void TearDown() override {
    // The windows go before the document is closed, because each one's frame, view and command
    // target refer to it.
    windows_.clear();
    if (document_) document_->OnCloseDocument();
    document_.reset();
    ResetProcessState();
  }
  // A window of the drawing, placed as its first update asks, on top of
  // the main window's others.
  LayoutsWindow& Open(CNARODoc& document, bool onTop = true) {
    // Each window is held by pointer, so the vector can grow without moving it; the area's frame
    // list and the references held by tests stay valid.
    windows_.push_back(std::make_unique<LayoutsWindow>(document));
    LayoutsWindow& window = *windows_.back();
    (void)window.view->OnCommand(kCmdInitialPlacement);  // placed, a redraw posted
    // The front of the list is the top window. With onTop false the frame is not listed here, and
    // the caller has to do it.
    if (onTop) area_.frames.insert(area_.frames.begin(), &window.frame);
    return window;
  }
  // Gives the ids of the commands posted to one window, in posting order. Messages that were sent
  // rather than posted are left out.
  std::vector<uint64_t> PostedTo(Window* window) const {
    std::vector<uint64_t> ids;
    for (const WindowMessageRecord& record : RecordedWindowMessages())
      if (!record.sent && record.window == window && record.message == kWmCommand) ids.push_back(record.wParam);
    return ids;
  }

  TempFolder folder_;
  RecordingMessages messages_;
  LayoutsArea area_;
  LayoutsDocumentHost host_;
  std::unique_ptr<CNARODoc> document_;
  std::vector<std::unique_ptr<LayoutsWindow>> windows_;
};

TEST_F(WindowLayoutsTest, AFrameGivesItsPlaceAsFractionsOfTheClientWithItsScreenAndZoom) {
  LayoutsWindow& window = Open(*document_);
  // Moves the zoom away from the first placement, so the comparison below cannot pass on a default
  // zoom.
  window.view->ZoomAboutCursor(2.0);
  LayoutData layout;
  ASSERT_TRUE(window.frame.GetLayout(&layout));
  EXPECT_DOUBLE_EQ(layout.left, 0.1);
  EXPECT_DOUBLE_EQ(layout.top, 50.0 / 800);
  EXPECT_DOUBLE_EQ(layout.right, 0.5);
  EXPECT_DOUBLE_EQ(layout.bottom, 350.0 / 800);
  EXPECT_EQ(layout.maximized, 0);
  // Screens count from 1 in a layout, while the canvas's zoom slots count from 0: screen 1 is slot
  // 0.
  EXPECT_EQ(layout.screen, 1);
  LayoutsExpectSameZoom(layout.zoom, window.Zoom());

  window.host.maximised = true;
  ASSERT_TRUE(window.frame.GetLayout(&layout));
  EXPECT_EQ(layout.maximized, 1);
  // Without an MDI client, or a client of no size, there is no layout.
  window.host.inClient = false;
  EXPECT_FALSE(window.frame.GetLayout(&layout));
  window.host.inClient = true;
  // The host still gives a rectangle here, so it is GetLayout that must refuse; a fraction of a
  // width of 0 has no value.
  window.host.clientWidth = 0;
  EXPECT_FALSE(window.frame.GetLayout(&layout));
}

TEST_F(WindowLayoutsTest, ALayoutMovesTheFrameByTheClientAsItIsNowAndGivesTheViewItsZoom) {
  LayoutsWindow& window = Open(*document_);
  const ZoomData placed = window.Zoom();
  LayoutData layout;
  layout.left = 0.1, layout.top = 0.25, layout.right = 0.6, layout.bottom = 0.75;
  layout.screen = 1;
  layout.zoom = placed;
  // The zoom differs from the placed one in scale and origin, so a layout that is not applied
  // shows up.
  layout.zoom.scaleX *= 2;
  layout.zoom.scaleY *= 2;
  layout.zoom.originX += 10;

  struct Case {
    const char* name;
    bool maximised, minimised;
    int recordMaximised;
    std::vector<int> calls;
  };
  const Case cases[] = {
      {"normal", false, false, 0, {}},
      {"a maximised frame is restored first", true, false, 0, {kScRestore}},
      {"a minimised frame is restored first", false, true, 0, {kScRestore}},
      {"a maximised record maximises", false, false, 1, {kScMaximise}},
      {"a maximised frame stays so", true, false, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.host.maximised = c.maximised;
    window.host.minimised = c.minimised;
    window.host.calls.clear();
    window.host.moves.clear();
    layout.maximized = c.recordMaximised;
    // The client is twice the size the frame was opened in, so fractions must be taken of the
    // present size: 0.1 and 0.6 of 2000 give 200 and 1200, 0.25 and 0.75 of 1600 give 400 and
    // 1200.
    window.host.clientWidth = 2000;
    window.host.clientHeight = 1600;
    // Forgets the messages of earlier cases, so the check below counts just what this ApplyLayout
    // posts.
    ResetWindowMessages();
    window.frame.ApplyLayout(layout, true);
    EXPECT_EQ(window.host.calls, c.calls);
    // A maximised window fills the client wherever it lay.
    if (c.recordMaximised)
      EXPECT_TRUE(window.host.moves.empty());
    else
      EXPECT_EQ(window.host.moves, (std::vector<std::array<int, 4>>{{200, 400, 1200, 1200}}));
    LayoutsExpectSameZoom(window.Zoom(), layout.zoom);
    // The zoom must also reach the screen's own slot, not just the current view.
    LayoutsExpectSameZoom(window.view->Canvas().m_zoomSlots[0], layout.zoom);
    // One redraw and no first placement, although the second argument says the view is waiting: a
    // usable zoom takes the placement's place.
    EXPECT_EQ(PostedTo(window.view.get()), std::vector<uint64_t>{kCanvasRedrawId});
  }
  // A damaged record: a rectangle turned inside out does not move the
  // frame; a screen out of range leaves the view's zoom, and a view that
  // waits for the layout takes its first placement instead.
  window.host.moves.clear();
  // The copy still has maximized set from the last case. It is cleared because a maximised record
  // moves no frame anyway, and the inverted rectangle would go untested.
  LayoutData damaged = layout;
  damaged.maximized = 0;
  damaged.screen = 64;
  // The view now shows layout.zoom, so a different zoom in the record would be noticed if it were
  // applied in spite of its screen.
  damaged.zoom = placed;
  damaged.right = 0.0;
  ResetWindowMessages();
  // With false the view is not waiting for a placement, so a record without a usable screen posts
  // nothing at all.
  window.frame.ApplyLayout(damaged, false);
  EXPECT_TRUE(window.host.moves.empty());
  LayoutsExpectSameZoom(window.Zoom(), layout.zoom);
  EXPECT_TRUE(PostedTo(window.view.get()).empty());
  window.frame.ApplyLayout(damaged, true);
  EXPECT_EQ(PostedTo(window.view.get()), std::vector<uint64_t>{kCmdInitialPlacement});
  // A zoom that is no number is none: the screen's paper fitted.
  damaged.screen = 1;
  // One bad number spoils the whole zoom: slot 0, set by the cases above, ends up unset and the
  // view returns to the zoom of its first placement.
  damaged.zoom.scaleX = std::nan("");
  window.frame.ApplyLayout(damaged, false);
  EXPECT_FALSE(window.view->Canvas().IsZoomSlotSet(0));
  LayoutsExpectSameZoom(window.Zoom(), placed);
}

TEST_F(WindowLayoutsTest, StoringKeepsTheDrawingsWindowsThatAreNotMinimisedTopFirst) {
  LayoutsWindow& lower = Open(*document_);
  LayoutsWindow& upper = Open(*document_);
  // In the 1000 by 800 client this gives left 0.0 and bottom 0.5, against left 0.1 for the lower
  // window, so the stored order can be told from the values.
  upper.host.rect = {0, 0, 500, 400};
  CNARODoc other(host_);
  ASSERT_TRUE(other.OnNewDocument());
  // This window lies on top in the same area but belongs to another drawing, so the store has to
  // pick frames by their database.
  LayoutsWindow& another = Open(other);
  document_->GetDatabase().AddLayout(LayoutData());  // replaced by the store

  StoreLayoutsInDrawing(&document_->GetDatabase(), area_);
  const auto& layouts = document_->GetDatabase().Tables().Layouts();
  // Two of the three open windows belong to this drawing, and the layout added by hand has gone.
  ASSERT_EQ(layouts.size(), 2u);
  EXPECT_DOUBLE_EQ(layouts[0]->left, 0.0) << "the upper window first";
  EXPECT_DOUBLE_EQ(layouts[0]->bottom, 0.5);
  EXPECT_DOUBLE_EQ(layouts[1]->left, 0.1);

  lower.host.minimised = true;
  StoreLayoutsInDrawing(&document_->GetDatabase(), area_);
  EXPECT_EQ(document_->GetDatabase().Tables().Layouts().size(), 1u);
  StoreLayoutsInDrawing(nullptr, area_);  // nothing to store into
  EXPECT_TRUE(other.GetDatabase().Tables().Layouts().empty());
  // The other drawing is local to this test and ends before TearDown, so its window, the last one
  // opened, must go first. Its frame is the first in the area's list because it was opened on top.
  windows_.pop_back();
  (void)another;
  area_.frames.erase(area_.frames.begin());
  other.OnCloseDocument();
}

TEST_F(WindowLayoutsTest, RestoringOpensWindowsUntilEveryLayoutHasOneAndStacksThemInOrder) {
  Database& db = document_->GetDatabase();
  EXPECT_EQ(RestoreLayoutsFromDrawing(db, area_), 0);
  EXPECT_TRUE(area_.log.empty()) << "a drawing without layouts keeps its windows";

  LayoutsWindow& first = Open(*document_);
  // The left edges are deliberately not in ascending order, so the checks below tell the stored
  // order from an order by position.
  for (const double left : {0.0, 0.5, 0.25}) {
    LayoutData layout;
    layout.left = left, layout.top = 0, layout.right = left + 0.25, layout.bottom = 0.5;
    layout.screen = 1;
    layout.zoom = first.Zoom();
    db.AddLayout(layout);
  }
  // The main window opens no further window: the one there takes the first.
  EXPECT_EQ(RestoreLayoutsFromDrawing(db, area_), 1);
  EXPECT_EQ(area_.log, (std::vector<std::string>{"restoring", "open", "restored", "raise 0", "activate 0"}));
  // The first layout in pixels: 0.25 of 1000 is 250 and 0.5 of 800 is 400.
  EXPECT_EQ(first.host.moves, (std::vector<std::array<int, 4>>{{0, 0, 250, 400}}));

  // It opens them: three windows, the first layout on the top one.
  area_.log.clear();
  // (A new window of this main window comes below the others.)
  area_.open = [this](Database&) { return &Open(*document_, false).frame; };
  EXPECT_EQ(RestoreLayoutsFromDrawing(db, area_), 3);
  // Two openings bring the one window up to three. Windows are raised from the last layout to the
  // first, so the first layout's window ends on top and is then activated.
  EXPECT_EQ(area_.log, (std::vector<std::string>{"restoring", "open", "open", "restored", "raise 2", "raise 1",
                                                 "raise 0", "activate 0"}));
  ASSERT_EQ(windows_.size(), 3u);
  // The second window takes the second layout, 0.5 to 0.75 of 1000, and the third window takes
  // 0.25 to 0.5.
  EXPECT_EQ(windows_[1]->host.moves.back(), (std::array<int, 4>{500, 0, 750, 400}));
  EXPECT_EQ(windows_[2]->host.moves.back(), (std::array<int, 4>{250, 0, 500, 400}));
}

TEST_F(WindowLayoutsTest, TheDocumentCommandsStoreAndRestoreAndTheRestoreIsEnabledByTheLayouts) {
  LayoutsWindow& window = Open(*document_);
  Database& db = document_->GetDatabase();
  // Enabled starts as false, so a true answer must come from the handler itself.
  CommandState state{false, false};
  // 30913 restores and needs a stored layout; 30912 stores and is enabled even when the drawing
  // has none.
  document_->OnUpdateDocumentCommand(30913, state);
  EXPECT_FALSE(state.enabled);
  state = {false, false};
  document_->OnUpdateDocumentCommand(30912, state);
  EXPECT_TRUE(state.enabled);

  EXPECT_EQ(document_->OnDocumentCommand(30912), 1);
  EXPECT_EQ(db.Tables().Layouts().size(), 1u);
  EXPECT_TRUE(db.IsDocumentModified()) << "a store changes the drawing";
  document_->OnUpdateDocumentCommand(30913, state);
  EXPECT_TRUE(state.enabled);

  // Puts the frame somewhere else, so that the restore has to bring it back to the stored 100, 50,
  // 500, 350.
  window.host.rect = {0, 0, 10, 10};
  window.host.moves.clear();
  EXPECT_EQ(document_->OnDocumentCommand(30913), 1);
  EXPECT_EQ(window.host.moves, (std::vector<std::array<int, 4>>{{100, 50, 500, 350}}));

  // Without a main window both do nothing and still answer.
  host_.area = nullptr;
  // Emptied first, so a store that happened without a main window would leave a layout behind.
  db.Tables().ClearLayouts();
  EXPECT_EQ(document_->OnDocumentCommand(30912), 1);
  EXPECT_TRUE(db.Tables().Layouts().empty());
  EXPECT_EQ(document_->OnDocumentCommand(30913), 1);
}

TEST_F(WindowLayoutsTest, ALayoutGoesThroughTheSavedDrawingAndComesBackWhenItOpens) {
  const std::string path = folder_.File("layouts.db");
  ZoomData zoomed;
  {
    LayoutsWindow& window = Open(*document_);
    window.view->ZoomAboutCursor(3.0);
    zoomed = window.Zoom();
    // The option off: the save keeps what the drawing stores (nothing).
    host_.autoSave = false;
    // The same open window is saved twice. With the option off no layout is taken; with it on, the
    // save takes the layouts before it writes, which is why the reopened file has one.
    ASSERT_TRUE(document_->OnSaveDocument(path.c_str()));
    EXPECT_TRUE(document_->GetDatabase().Tables().Layouts().empty());
    host_.autoSave = true;
    ASSERT_TRUE(document_->OnSaveDocument(path.c_str()));
    EXPECT_EQ(document_->GetDatabase().Tables().Layouts().size(), 1u);
  }
  // The windows go first, then the area's pointers to their frames, then the document they
  // referred to.
  windows_.clear();
  area_.frames.clear();
  document_->OnCloseDocument();
  document_ = std::make_unique<CNARODoc>(host_);
  ASSERT_TRUE(document_->OnOpenDocument(path.c_str())) << ::testing::PrintToString(messages_.BoxTextsUtf8());
  LayoutData stored;
  ASSERT_EQ(document_->GetDatabase().GetLayout(0, &stored), 1);
  EXPECT_DOUBLE_EQ(stored.left, 0.1);
  EXPECT_DOUBLE_EQ(stored.bottom, 350.0 / 800);
  EXPECT_EQ(stored.screen, 1);
  LayoutsExpectSameZoom(stored.zoom, zoomed);

  // The first window of the reopened drawing asks for the layouts instead
  // of its first placement, and takes its place and zoom from them.
  ResetWindowMessages();
  // Built directly and not through Open, which would run the first placement itself and hide which
  // command the window asked for.
  windows_.push_back(std::make_unique<LayoutsWindow>(*document_));
  LayoutsWindow& window = *windows_.back();
  // The restore finds its windows through the area, so the frame must be listed before the restore
  // command runs.
  area_.frames.push_back(&window.frame);
  const std::vector<uint64_t> posted = PostedTo(window.view.get());
  EXPECT_NE(std::find(posted.begin(), posted.end(), kCmdRestoreLayouts), posted.end());
  EXPECT_EQ(std::find(posted.begin(), posted.end(), kCmdInitialPlacement), posted.end());
  window.host.rect = {0, 0, 20, 20};
  ASSERT_TRUE(window.view->OnCommand(kCmdRestoreLayouts));
  EXPECT_EQ(window.host.moves, (std::vector<std::array<int, 4>>{{100, 50, 500, 350}}));
  LayoutsExpectSameZoom(window.Zoom(), zoomed);
}

// ---- The scroll bars ------------------------------------------------------------

TEST(ViewScrollBars, EachActionMovesTheWindowByItsOffset) {
  // A window 300 wide at 100 over a bitmap of 0..639.
  struct Case {
    int action, position, offset;
  };
  const Case cases[] = {
      {kScrollLineUp, 0, -10},       {kScrollLineDown, 0, 10},
      {kScrollPageUp, 0, -300},      {kScrollPageDown, 0, 300},
      {kScrollThumbTrack, 250, 150}, {kScrollThumbPosition, 40, -60},
      {kScrollTop, 0, -100},         {kScrollBottom, 0, 240},
      {kScrollEnd, 500, 0},          {99, 500, 0},
  };
  // The arguments are position 100, page 300 and the range 0 to 639. A thumb at 250 gives 250 -
  // 100 = 150, and the bottom gives 639 - 299 - 100 = 240. A page up gives -300 although that
  // would land at -200: the offset is not limited for pages. An unknown action gives 0.
  for (const Case& c : cases) EXPECT_EQ(ScrollBarOffset(c.action, c.position, 100, 300, 0, 639), c.offset) << c.action;
}

TEST_F(WindowLayoutsTest, TheScrollBarsMoveTheViewsWindowWithinTheBitmapAndFollowIt) {
  LayoutsWindow& window = Open(*document_);
  WinCanvasR& canvas = window.view->Canvas();
  // These are the last pixels of the bitmap, inclusive. A window of 300 therefore starts at right
  // - 299 at the latest, and one of 200 at bottom - 199.
  const int right = canvas.m_nPixelRight, bottom = canvas.m_nPixelBottom;
  ASSERT_GT(right - canvas.m_nPixelLeft + 1, 300) << "the bitmap is wider than the window";
  struct Case {
    bool vertical;
    int action, position, origin;
  };
  // The last column is the expected origin on the scrolled axis, starting from 100. Here the view
  // limits the result: a page up would reach -200 and stops at the left edge, and a thumb at 5000
  // stops at bottom - 199.
  const Case cases[] = {
      {false, kScrollLineDown, 0, 110},
      {false, kScrollLineUp, 0, 90},
      {false, kScrollPageUp, 0, canvas.m_nPixelLeft},
      {false, kScrollPageDown, 0, 400 <= right - 299 ? 400 : right - 299},
      {false, kScrollThumbTrack, 250, 250},
      {false, kScrollBottom, 0, right - 299},
      {false, kScrollTop, 0, canvas.m_nPixelLeft},
      {false, kScrollEnd, 0, 100},
      {true, kScrollLineDown, 0, 110},
      {true, kScrollBottom, 0, bottom - 199},
      {true, kScrollThumbTrack, 5000, bottom - 199},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vertical << " " << c.action);
    // Both axes start at 100 in each case, so the offsets do not add up and a move on the wrong
    // axis shows.
    canvas.m_nScrollX = canvas.m_nScrollY = 100;
    double x0 = 0, y0 = 0;
    // The model point under the window's top left pixel; its shift times the scale must equal the
    // pixels scrolled.
    canvas.ScreenToModel(0, 0, &x0, &y0);
    (void)window.view->HandleWindowMessage(c.vertical ? kWmVScroll : kWmHScroll, static_cast<uint64_t>(c.action),
                                           c.position);
    EXPECT_EQ(c.vertical ? canvas.m_nScrollY : canvas.m_nScrollX, c.origin);
    EXPECT_EQ(c.vertical ? canvas.m_nScrollX : canvas.m_nScrollY, 100);
    // The drawing moves under the window by the pixels scrolled.
    double x1 = 0, y1 = 0;
    canvas.ScreenToModel(0, 0, &x1, &y1);
    if (c.vertical)
      EXPECT_NEAR((y1 - y0) * canvas.m_dScaleY, c.origin - 100, 1e-6);
    else
      EXPECT_NEAR((x1 - x0) * canvas.m_dScaleX, c.origin - 100, 1e-6);
    // The bars span the bitmap and show the window.
    EXPECT_EQ(window.host.scroll[0], (std::array<int, 4>{canvas.m_nPixelLeft, right, canvas.m_nScrollX, 300}));
    EXPECT_EQ(window.host.scroll[1], (std::array<int, 4>{canvas.m_nPixelTop, bottom, canvas.m_nScrollY, 200}));
  }
}

TEST(FrameBarOptions, TheyStartWithTheTabSheetAloneAndAreResetWithTheProcess) {
  ResetProcessState();
  EXPECT_TRUE(IsHideScrollBar());
  EXPECT_FALSE(IsHideTabSheet());
  // Both options are set opposite to their starting values, so a reset that skips either one is
  // caught.
  SetHideScrollBar(false);
  SetHideTabSheet(true);
  ResetProcessState();
  EXPECT_TRUE(IsHideScrollBar());
  EXPECT_FALSE(IsHideTabSheet());
}

}  // namespace
