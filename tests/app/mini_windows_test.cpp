// The mini windows without a window system: their remembered places, the
// size limit of a drag, one window per kind in a drawing, the zoom
// window's screens and stored setting, and the last frame closing them.
#include "app/mini_windows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/child_frame.h"
#include "app/naro_doc.h"
#include "app/process_state.h"
#include "document/database.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "render3d/render_wnd.h"
#include "tests/app/null_document_host.h"

namespace {

TEST(MiniFramePlaceTest, TheDefaultsAndTheRememberedPlaces) {
  ResetProcessState();
  // The full window: the top quarter of the rightmost quarter.
  const MiniFrameRect full = DefaultMiniFrameRect(kViewFullWindow, 1920, 1080);
  // With a 1920 x 1080 screen the left edge is 1920 - 1920 / 4 = 1440 and the bottom 1080 / 4 =
  // 270. The right edge is the last pixel column, 1919, while the bottom is not reduced by one.
  EXPECT_EQ(full.left, 1440);
  EXPECT_EQ(full.top, 0);
  EXPECT_EQ(full.right, 1919);
  EXPECT_EQ(full.bottom, 270);
  // The others: the top a quarter of the width, not of the height.
  for (int kind : {kViewZoomWindow, kViewClipWindow, 7}) {
    // Kind 7 is none of the named kinds and gets the same default. The left and right edges are
    // one and two thirds of the width, 640 and 1280. The top is 1920 / 4 = 480, but the bottom is
    // three quarters of the height, 810.
    const MiniFrameRect r = DefaultMiniFrameRect(kind, 1920, 1080);
    EXPECT_EQ(r.left, 640) << kind;
    EXPECT_EQ(r.top, 480) << kind;
    EXPECT_EQ(r.right, 1280) << kind;
    EXPECT_EQ(r.bottom, 810) << kind;
  }

  // A stored place counts while its centre is on the screen, even if an edge is outside. The three
  // rejected places have their centres at x 2000 of 1920, at y 1100 of 1080 and at y -200.
  struct Case {
    const char* what;
    MiniFrameRect stored;
    bool dropRight;  // one key missing
    bool used;
  } cases[] = {
      {"a place on the screen", {100, 50, 400, 300}, false, true},
      {"a key missing", {100, 50, 400, 300}, true, false},
      {"its centre right of the screen", {1800, 50, 2200, 300}, false, false},
      {"its centre below the screen", {100, 1000, 400, 1200}, false, false},
      {"its centre above the screen", {100, -300, 400, -100}, false, false},
  };
  for (int kind : {kViewZoomWindow, kViewFullWindow, kViewClipWindow}) {
    for (const Case& c : cases) {
      // The store is emptied first, so that a right edge saved by the case before cannot stand in
      // for the key removed below.
      Smp2Ctrl::Store().Delete();
      SaveMiniFrameRect(kind, c.stored);
      if (c.dropRight) {
        const char* key = kind == kViewFullWindow   ? "FullFrameRight"
                          : kind == kViewClipWindow ? "ClipFrameRight"
                                                    : "ZoomFrameRight";
        // Three of the four keys remain. The load must then fall back to the whole default
        // rectangle and not mix stored edges with default ones.
        Smp2Ctrl::Store().Remove(key);
      }
      const MiniFrameRect got = LoadMiniFrameRect(kind, 1920, 1080);
      const MiniFrameRect want = c.used ? c.stored : DefaultMiniFrameRect(kind, 1920, 1080);
      EXPECT_EQ(got.left, want.left) << kind << " " << c.what;
      EXPECT_EQ(got.top, want.top) << kind << " " << c.what;
      EXPECT_EQ(got.right, want.right) << kind << " " << c.what;
      EXPECT_EQ(got.bottom, want.bottom) << kind << " " << c.what;
    }
  }
  // Each kind has its own keys.
  Smp2Ctrl::Store().Delete();
  SaveMiniFrameRect(kViewClipWindow, MiniFrameRect{1, 2, 300, 400});
  // The zoom window still gets its default left edge of 640, although a place for the clip window
  // has just been stored.
  EXPECT_EQ(LoadMiniFrameRect(kViewZoomWindow, 1920, 1080).left, 640);
  EXPECT_EQ(LoadMiniFrameRect(kViewClipWindow, 1920, 1080).left, 1);
  ResetProcessState();
}

TEST(MiniFramePlaceTest, ADragBeyondTheLargestSizeIsCutAtTheEdgeDragged) {
  // The side codes follow the Windows sizing edges: 1 left, 2 right, 3 top, 5 top right, 7 bottom
  // left, 8 bottom right. The edge opposite the dragged one stays. For side 3 a height of 1000 is
  // cut to 540, so the top becomes 300 - 540 = -240. For side 5 both directions are cut: the right
  // to 0 + 1920 and the top to 1000 - 1080 = -80.
  struct Case {
    int kind, side;
    MiniFrameRect dragged, limited;
  } cases[] = {
      // The full window is at most half the screen: its right edge dragged
      // keeps the left edge.
      {kViewFullWindow, 2, {100, 0, 1500, 200}, {100, 0, 1060, 200}},
      {kViewFullWindow, 8, {100, 0, 1500, 800}, {100, 0, 1060, 540}},
      // The left edge dragged keeps the right one.
      {kViewFullWindow, 1, {100, 0, 1500, 200}, {540, 0, 1500, 200}},
      {kViewFullWindow, 3, {0, -700, 500, 300}, {0, -240, 500, 300}},
      // A size inside the limit stays.
      {kViewFullWindow, 2, {100, 0, 900, 500}, {100, 0, 900, 500}},
      // The others may take the whole screen.
      {kViewZoomWindow, 5, {0, -100, 2000, 1000}, {0, -80, 1920, 1000}},
      {kViewClipWindow, 7, {-300, 0, 1900, 1200}, {-20, 0, 1900, 1080}},
  };
  for (const Case& c : cases) {
    MiniFrameRect r = c.dragged;
    // The limit changes the rectangle in place, so it works on a copy of the case.
    LimitMiniFrameSizing(c.kind, c.side, 1920, 1080, &r);
    EXPECT_EQ(r.left, c.limited.left) << c.kind << " side " << c.side;
    EXPECT_EQ(r.top, c.limited.top) << c.kind << " side " << c.side;
    EXPECT_EQ(r.right, c.limited.right) << c.kind << " side " << c.side;
    EXPECT_EQ(r.bottom, c.limited.bottom) << c.kind << " side " << c.side;
  }
}

// What the windows the fake maker made were asked.
struct MiniWindowsLog {
  std::vector<int> made;
  std::vector<int> destroyed;
  // Filled by SetParams alone. The parameters a window is made with go to its constructor and are
  // not recorded here, so an entry means that an open window was reused.
  std::vector<MiniWindowParams> updates;
  std::vector<int> directions;
  // One flag for all the fakes sharing this log: while it is set, the zoom window reports a redraw
  // as well as the clip window.
  bool redrawing = false;
};

// A mini window with a view (its canvas in the drawing's view list) and no
// window.
class FakeMiniWindow : public MiniFrameWindow {
 public:
  // OnInitialUpdate enters the view in the drawing's list, so an open fake raises the database's
  // view count by one, as a real mini window would.
  FakeMiniWindow(CNARODoc& document, int kind, const MiniWindowParams& params, MiniWindowsLog* log)
      : m_kind(kind), m_params(params), m_log(log), m_view(document, m_host, m_target, kind) {
    m_view.OnInitialUpdate();
    log->made.push_back(kind);
  }
  // The view must leave the drawing's list before it is destroyed, or the list would keep a canvas
  // that no longer exists. The kind is logged here, which gives the order of closing.
  ~FakeMiniWindow() override {
    m_view.OnDestroy();
    m_log->destroyed.push_back(m_kind);
  }
  void SetParams(const MiniWindowParams& params) override {
    m_params = params;
    m_log->updates.push_back(params);
  }
  MiniWindowParams GetParams() const override { return m_params; }
  void SetClipDirection(int direction) override { m_log->directions.push_back(direction); }
  bool IsRedrawing() override { return m_log->redrawing; }
  void ShowWindow(bool) override {}
  CNAROView* View() override { return &m_view; }

 private:
  int m_kind;
  MiniWindowParams m_params;
  MiniWindowsLog* m_log;
  // The view holds on to the host and the target, so both are declared before it: members are
  // built in this order and destroyed in reverse.
  NaroViewHost m_host;
  ViewCommandTarget m_target;
  CNAROView m_view;
};

// A child frame without windows.
class BareFrameHostForMiniWindows : public ChildFrameHost {
 public:
  void ClientRect(int* left, int* top, int* right, int* bottom) const override {
    *left = 0, *top = 0, *right = 640, *bottom = 480;
  }
  std::unique_ptr<CRenderWnd> MakeRenderWindow(Database&, RenderProperty&) override { return nullptr; }
};

class MiniWindowSlotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    SetMessageBackend(&messages_);
    // The maker captures the fixture and its log. TearDown therefore takes it out again before the
    // fixture is destroyed.
    SetMiniFrameMaker([this](CNARODoc& document, int kind, const MiniWindowParams& params) {
      return std::make_unique<FakeMiniWindow>(document, kind, params, &log_);
    });
  }
  void TearDown() override {
    SetMiniFrameMaker(nullptr);
    ResetProcessState();
  }
  // The y axis points up, so the top is the larger value: a sheet of 420 x 297 is passed as left
  // 0, top 297, right 420, bottom 0.
  static MiniWindowParams Params(int screen, double l, double t, double r, double b) {
    MiniWindowParams p;
    p.screen = screen;
    p.left = l;
    p.top = t;
    p.right = r;
    p.bottom = b;
    return p;
  }

  RecordingMessages messages_;
  MiniWindowsLog log_;
  // Each test's drawing is a local variable built on this host, so it and its mini windows are
  // gone before the host and the log are.
  NullDocumentHost host_;
};

TEST_F(MiniWindowSlotsTest, ASecondOpeningUpdatesTheOpenWindow) {
  CNARODoc drawing(host_);
  MiniWindowSlots& windowSlots = drawing.MiniWindows();
  ASSERT_TRUE(windowSlots.OpenZoomWindow(Params(3, 10, 20, 30, 5)));
  ASSERT_TRUE(windowSlots.OpenZoomWindow(Params(4, 1, 2, 3, 0)));
  EXPECT_EQ(log_.made, std::vector<int>{kViewZoomWindow}) << "no second window";
  // Two openings give one update: the first made the window, the second handed its parameters to
  // it.
  ASSERT_EQ(log_.updates.size(), 1u);
  EXPECT_EQ(log_.updates[0].screen, 4);
  EXPECT_EQ(windowSlots.Window(kViewZoomWindow)->GetParams().left, 1);
  // The clip window's bar takes the direction on every opening.
  ASSERT_TRUE(windowSlots.OpenClipWindow(2, Params(1, 0, 297, 420, 0)));
  ASSERT_TRUE(windowSlots.OpenClipWindow(5, Params(1, 0, 297, 420, 0)));
  // The first opening, which makes the window, sends the direction too, so both 2 and 5 are
  // logged.
  EXPECT_EQ(log_.directions, (std::vector<int>{2, 5}));
  ASSERT_TRUE(windowSlots.OpenFullWindow(Params(1, 0, 297, 420, 0)));
  EXPECT_EQ(windowSlots.OpenCount(), 3);
  EXPECT_EQ(log_.made, (std::vector<int>{kViewZoomWindow, kViewClipWindow, kViewFullWindow}));
  // A window the user closed opens anew.
  windowSlots.Destroy(kViewZoomWindow);
  // Destroying empties the slot, which lets the next opening make a window instead of updating
  // one.
  EXPECT_EQ(windowSlots.Window(kViewZoomWindow), nullptr);
  ASSERT_TRUE(windowSlots.OpenZoomWindow(Params(3, 10, 20, 30, 5)));
  EXPECT_EQ(log_.made.back(), kViewZoomWindow);
}

TEST_F(MiniWindowSlotsTest, TheZoomWindowOpensOnlyOnAScreenAndAStoredSetting) {
  CNARODoc drawing(host_);
  MiniWindowSlots& windowSlots = drawing.MiniWindows();
  // Sheets are numbered 1 to 63, so these are the values just outside that range and a negative
  // one.
  for (int screen : {0, 64, -1}) EXPECT_FALSE(windowSlots.OpenZoomWindow(Params(screen, 0, 10, 10, 0))) << screen;
  EXPECT_TRUE(log_.made.empty());
  // No setting stored: 30833 opens nothing, 30838 opens the clip window on
  // the asking view's paper.
  EXPECT_FALSE(windowSlots.OpenZoomWindowFromSettings());
  EXPECT_TRUE(log_.made.empty());
  ASSERT_TRUE(windowSlots.OpenClipWindowFromSettings(Params(2, 0, 297, 420, 0)));
  ASSERT_NE(windowSlots.Window(kViewClipWindow), nullptr);
  EXPECT_EQ(windowSlots.Window(kViewClipWindow)->GetParams().screen, 2);
  EXPECT_EQ(windowSlots.Window(kViewClipWindow)->GetParams().right, 420);
  // With no setting stored the clip window starts with direction 0.
  EXPECT_EQ(log_.directions, std::vector<int>{0});
  // Without a window system nothing opens.
  SetMiniFrameMaker(nullptr);
  EXPECT_FALSE(windowSlots.OpenFullWindow(Params(1, 0, 297, 420, 0)));
}

TEST_F(MiniWindowSlotsTest, TheLastFrameClosesTheMiniWindowsUnlessOneRedraws) {
  CNARODoc drawing(host_);
  BareFrameHostForMiniWindows frameHost;
  auto frame = std::make_unique<CNAROFrame>(drawing, frameHost);
  NaroViewHost viewHost;
  ViewCommandTarget target;
  CNAROView view(drawing, viewHost, target);
  view.OnInitialUpdate();
  MiniWindowSlots& windowSlots = drawing.MiniWindows();
  ASSERT_TRUE(windowSlots.OpenZoomWindow(Params(1, 0, 10, 10, 0)));
  ASSERT_TRUE(windowSlots.OpenClipWindow(0, Params(1, 0, 10, 10, 0)));
  // The frame's own view and the two mini windows' views.
  ASSERT_EQ(drawing.GetDatabase().GetViewCount(), 3);

  // While one redraws the frame stays, with the warning; the windows before
  // it in the order zoom, full, clip are gone.
  log_.redrawing = true;
  EXPECT_FALSE(drawing.CanCloseFrame(frame.get()));
  ASSERT_EQ(messages_.Boxes().size(), 1u);
  EXPECT_EQ(SjisToUtf8(messages_.Boxes()[0].caption), "閉じる");
  EXPECT_EQ(SjisToUtf8(messages_.Boxes()[0].text), "再描画中です。\n再描画終了後に閉じてください。");
  // The zoom window is asked first and already refuses, so the closing stops there and neither
  // window is destroyed.
  EXPECT_EQ(windowSlots.OpenCount(), 2) << "the zoom window redraws too";

  log_.redrawing = false;
  // The refusal left the drawing usable: once the redraw is over, the same call succeeds.
  EXPECT_TRUE(drawing.CanCloseFrame(frame.get()));
  EXPECT_EQ(windowSlots.OpenCount(), 0);
  // The full window was never opened, so its turn between the two leaves no entry.
  EXPECT_EQ(log_.destroyed, (std::vector<int>{kViewZoomWindow, kViewClipWindow}));
  EXPECT_EQ(drawing.GetDatabase().GetViewCount(), 1) << "the frame's view alone";
  view.OnDestroy();
}

TEST_F(MiniWindowSlotsTest, TheMiniWindowsFillByTheirFlagsAndTheirNavigationIsTheFramesToo) {
  CNARODoc drawing(host_);
  BareFrameHostForMiniWindows frameHost;
  CNAROFrame frame(drawing, frameHost);
  ChildFrameViewHost frameViewHost(frame, nullptr, nullptr);
  MiniWindowSlots& windowSlots = drawing.MiniWindows();
  ASSERT_TRUE(windowSlots.OpenZoomWindow(Params(1, 0, 10, 10, 0)));
  ASSERT_TRUE(windowSlots.OpenFullWindow(Params(1, 0, 10, 10, 0)));
  ASSERT_TRUE(windowSlots.OpenClipWindow(0, Params(1, 0, 10, 10, 0)));
  // The two flags get different values, so the canvases show which one they follow. They are set
  // after the windows were opened and must still reach them.
  SetDrawFillMode(0x01);
  SetDrawFillMode2(0x08);
  EXPECT_EQ(windowSlots.Window(kViewZoomWindow)->View()->Canvas().GetFillMode(), 0x01);
  EXPECT_EQ(windowSlots.Window(kViewFullWindow)->View()->Canvas().GetFillMode(), 0) << "the overview fills nothing";
  EXPECT_EQ(windowSlots.Window(kViewClipWindow)->View()->Canvas().GetFillMode(), 0x08) << "the second flag";
  EXPECT_FALSE(windowSlots.Window(kViewFullWindow)->View()->Canvas().m_bPrintPens);
  EXPECT_TRUE(windowSlots.Window(kViewClipWindow)->View()->Canvas().m_bUninterruptible);

  // Esc in the drawing window cancels a mini window's navigation.
  EXPECT_FALSE(frameViewHost.MiniWindowNavigating());
  // The navigation is started on the clip window's own view, yet the frame's view host must see it
  // through the drawing's mini windows.
  windowSlots.Window(kViewClipWindow)->View()->SetNavigationMode(kNavigationPan);
  EXPECT_TRUE(frameViewHost.MiniWindowNavigating());
  // The navigation is ended before the windows are destroyed with the drawing at the end of the
  // test.
  windowSlots.Window(kViewClipWindow)->View()->SetNavigationMode(kNavigationNone);
}

}  // namespace
