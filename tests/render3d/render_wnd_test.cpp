// The 3D window base over a recording window system: the mode machine, the
// timed drags and their dead zone, keys, the wheel, redraw scheduling,
// cursors and status texts, stored key frames and clicks for commands.
#include "render3d/render_wnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/database.h"
#include "document/render_keyframes.h"
#include "platform/clock.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/window_messages.h"
#include "render3d/keyframe_camera.h"
#include "render3d/layer_reset.h"
#include "render3d/render_property.h"
#include "render3d/shading_build.h"
#include "render3d/shading_model.h"
#include "tests/support/temp_folder.h"

namespace {

// The window tests drive a TestWnd, whose drawing side counts calls and gives canned answers,
// through a RecordingHost that stands in for the window system. Mouse, key, wheel and timer calls
// go straight to the window's handlers, while elapsed time comes from a manual clock and held keys
// from a set the test fills. Results are then read from the camera, the host's fields, the stored
// key frames and the recorded window messages. Posted messages are only recorded, so a test that
// wants a queued redraw carried out must hand kWmUser to the window itself.
constexpr int kShift = 0x10, kCtrl = 0x11, kAlt = 0x12, kEsc = 0x1B, kSpace = 0x20, kPageUp = 0x21;
constexpr int kHome = 0x24, kUp = 0x26, kF = 0x46, kF1 = 0x70;
// The Shift bit in the flags of a mouse message. It is separate from kShift, which is a key code
// looked up in RecordingHost::keys; a click test can set one without the other.
constexpr uint32_t kMkShift = 0x0004;
// Bit 30 of a key message's lParam tells that the key was down already, so kRepeat | 1 is an
// auto-repeat and a plain 1 a fresh press.
constexpr int64_t kRepeat = int64_t{1} << 30;

// The fake host keeps the last value of each request and answers questions from public fields. A
// test sets keys, frame or wheelHit before the call and reads the other fields after it.
class RecordingHost : public RenderWindowHost {
 public:
  // The fixed 800 by 600 area puts the window centre at (400, 300). The ray tests rely on that
  // point looking exactly along the view vector.
  void ClientRect(int* left, int* top, int* right, int* bottom) const override {
    *left = 0;
    *top = 0;
    *right = 800;
    *bottom = 600;
  }
  void CaptureMouse() override { capture = true; }
  void ReleaseMouse() override { capture = false; }
  bool HasMouseCapture() const override { return capture; }
  void StartTimer(int id, int periodMs) override {
    timerId = id;
    timerPeriod = periodMs;
    timerRunning = true;
  }
  // The id is not compared, so a stop for any timer clears the flag.
  void StopTimer(int) override { timerRunning = false; }
  bool IsKeyDown(int key) const override { return keys.count(key) != 0; }
  void SetCursor(int number) override { cursor = number; }
  void SetStatusCommand(const std::string& text) override { command = text; }
  void SetStatusText(const std::string& text) override { hint = text; }
  void SetStatusXYZ(double x, double y, double z, const std::string& argument) override {
    xyz[0] = x, xyz[1] = y, xyz[2] = z;
    xyzArgument = argument;
  }
  Window* ParentFrame() override { return frame; }
  // The target is whatever the test put in wheelHit; only the client point is filled in from the
  // arguments, without any conversion from screen coordinates.
  RenderWheelHit WheelTargetAt(int x, int y) override {
    RenderWheelHit hit = wheelHit;
    hit.client = {x, y};
    return hit;
  }
  bool ForwardWheelToEdit(int, int, int) override {
    ++editWheels;
    return true;
  }
  // lParam is dropped: the tests compare the message and its wParam only.
  void PostToMainWindow(uint32_t message, uint64_t wParam, int64_t) override { mainPosts.push_back({message, wParam}); }

  bool capture = false;
  int timerId = 0, timerPeriod = 0;
  bool timerRunning = false;
  std::set<int> keys;
  int cursor = 0;
  std::string command, hint;
  double xyz[3] = {};
  std::string xyzArgument;
  Window* frame = nullptr;
  RenderWheelHit wheelHit;
  int editWheels = 0;
  std::vector<std::pair<uint32_t, uint64_t>> mainPosts;
};

// The renderer's side: counts and canned answers.
class TestWnd : public CRenderWnd {
 public:
  using CRenderWnd::CRenderWnd;
  bool Create(int, int, int, int, int, Window*) override { return true; }
  // Records the path, with an empty string for null, and writes no picture. The file checks in the
  // thumbnail test therefore depend on files made outside this method.
  bool SaveScreenshot(const char* path, int width, int height, bool) override {
    screenshots.push_back(path ? path : "");
    thumbWidth = width, thumbHeight = height;
    return true;
  }
  bool Render() override {
    ++renders;
    return true;
  }
  bool Repaint() override {
    ++repaints;
    return true;
  }
  void ActivateViewButtons(bool) override {}
  // Counts the call and keeps the ray before deciding on a hit, so a missed pick is counted too.
  // On a miss the outputs stay untouched. The canned hit is in render coordinates, where z points
  // down: z -30 and normal z -1 reach a command as 30 and 1.
  bool Pick(const float origin[3], const float direction[3], uint64_t* entity, float hit[3], float far[3],
            float normal[3], int selectionMode) override {
    ++picks;
    pickMode = selectionMode;
    for (int i = 0; i < 3; ++i) pickDirection[i] = direction[i], pickOrigin[i] = origin[i];
    if (!pickHits) return false;
    *entity = 77;
    const float h[3] = {10, 20, -30}, f[3] = {10, 20, -40}, n[3] = {0, 0, -1};
    for (int i = 0; i < 3; ++i) hit[i] = h[i], far[i] = f[i], normal[i] = n[i];
    return true;
  }
  bool CreateEntityBuffers(RenderEntity&) override { return false; }
  void RebuildManagers() override { ++rebuilds; }
  void CheckViewButtonPos() override {}
  void ChangeViewButtons() override {}
  bool IsViewButtonShown() override { return false; }
  void SetClipPlanes(const RenderClipPlaneRecord*, int) override {}
  bool IsClipping() override { return false; }
  // A cube from 0 to 1000 on each axis. The plan view test expects its middle, 500, and the first
  // view test checks that its eight corners are in sight.
  void GetAreaMinMax(float minimum[3], float maximum[3]) override {
    for (int i = 0; i < 3; ++i) minimum[i] = 0, maximum[i] = 1000;
  }
  bool BeginVideo(const char*) override { return true; }
  void EndVideo() override {}
  bool VideoOutput(bool) override { return true; }

  // These two open protected state of the base class to the tests: whether the running mode is
  // driven by the timer, and where the drag began.
  bool TimerDriven() const { return m_timerDriven; }
  RenderPoint DragStart() const { return m_dragStart; }

  // pickMode starts at -1, a value neither the wheel (0) nor the receiver (1) asks for, so an
  // untouched field can be told from a real request.
  int renders = 0, repaints = 0, picks = 0, rebuilds = 0, pickMode = -1;
  bool pickHits = false;
  float pickDirection[3] = {}, pickOrigin[3] = {};
  std::vector<std::string> screenshots;
  int thumbWidth = 0, thumbHeight = 0;
};

// A frame or view panel the messages are recorded for.
class RecordingWindow : public Window {
 public:
  // Messages sent to the panel arrive here directly. Posted ones are looked up in
  // RecordedWindowMessages() instead, as the frame test does.
  int64_t HandleWindowMessage(uint32_t message, uint64_t wParam, int64_t) override {
    received.push_back({message, wParam});
    return 0;
  }
  std::vector<std::pair<uint32_t, uint64_t>> received;
};

// Gives each test its own drawing, view property and window, joined to the fake host and the
// manual clock. Tests that need a second window or drawing build it locally.
class RenderWndTest : public ::testing::Test {
 protected:
  // The layer is reset before anything registers with it. The drawing and the property come before
  // the window, because the window is constructed from pointers to both.
  void SetUp() override {
    ResetRender3dLayer();
    SetClock(&clock_);
    db_ = std::make_unique<Database>();
    property_ = std::make_unique<RenderProperty>();
    wnd_ = std::make_unique<TestWnd>(db_.get(), property_.get());
    wnd_->SetHost(&host_);
    wnd_->SetReady(true);
  }
  // The window goes first, while the drawing it is registered with still exists. The receiver is
  // cleared because the tests register local objects, which are gone by the time this runs.
  void TearDown() override {
    wnd_.reset();
    SetRenderPickReceiver(db_.get(), nullptr);
    db_.reset();
    ResetRender3dLayer();
  }
  RenderViewProperty& Camera() { return property_->View(); }
  // One timer tick after `ms` milliseconds.
  void Tick(uint64_t ms) {
    // The clock must move before the timer call: the window takes the elapsed time from the clock,
    // not from the 10 ms period. Tick(100) is thus a single callback worth 100 ms, not ten
    // callbacks.
    clock_.Advance(ms);
    wnd_->OnTimer(1);
  }
  // Counts the redraws posted since the records were last cleared, not those still waiting.
  // Handling kWmUser does not lower the number, so a second redraw after a handled one gives 2.
  int RedrawsPosted() const {
    int n = 0;
    for (const WindowMessageRecord& r : RecordedWindowMessages())
      if (r.window == wnd_.get() && r.message == kWmUser) ++n;
    return n;
  }
  // Compares place, angles and target distance, but not the navigation type. EXPECT_FLOAT_EQ
  // allows a few rounding steps, enough for values worked out by the same camera method on both
  // sides.
  static void ExpectSameCamera(const RenderViewProperty& a, const RenderViewProperty& b) {
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(a.eye[i], b.eye[i]) << i;
    EXPECT_FLOAT_EQ(a.direction, b.direction);
    EXPECT_FLOAT_EQ(a.elevation, b.elevation);
    EXPECT_FLOAT_EQ(a.targetDistance, b.targetDistance);
  }
  // Copies only the fields that matter for motion; the rest keep their defaults. The navigation
  // type is included because the expected camera is moved with the same On... methods, which must
  // take the same branch.
  static RenderViewProperty CopyOf(const RenderViewProperty& c) {
    RenderViewProperty copy;
    for (int i = 0; i < 3; ++i) copy.eye[i] = c.eye[i];
    copy.direction = c.direction;
    copy.elevation = c.elevation;
    copy.targetDistance = c.targetDistance;
    copy.navigationType = c.navigationType;
    return copy;
  }

  // Members are destroyed in reverse order, so the host, drawing and property that wnd_ holds
  // pointers to outlive it even without the explicit resets in TearDown.
  ManualClock clock_;
  RecordingHost host_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<RenderProperty> property_;
  std::unique_ptr<TestWnd> wnd_;
};

// ---- Registration with the drawing ---------------------------------------------

TEST_F(RenderWndTest, RegistersWithTheDrawingAndForwardsItsRequests) {
  // The drawing reaches its windows through this interface. The fixture registered nothing by
  // hand, so a non-null link shows that the window's constructor did it.
  ShadingWindow* link = FirstShadingWindow(*db_);
  ASSERT_NE(link, nullptr);

  link->Invalidate();
  link->Invalidate();
  EXPECT_EQ(RedrawsPosted(), 1);  // one queued redraw at most

  link->RebuildManagers();
  EXPECT_EQ(wnd_->rebuilds, 1);
  // A speed set through the drawing ends up as the camera's target distance.
  link->SetSpeed(1234.0f);
  EXPECT_FLOAT_EQ(Camera().targetDistance, 1234.0f);

  RecordingWindow frame;
  host_.frame = &frame;
  link->PostRecreate();
  SetSoftwareType(5);
  link->CloseFrame();
  link->CloseFrame();  // asked once only
  ASSERT_TRUE(wnd_->IsClosing());
  int recreate = 0, close = 0;
  for (const WindowMessageRecord& r : RecordedWindowMessages()) {
    // The records cover all windows. Without this filter the redraw that Invalidate posted to the
    // 3D window would be looked at as well.
    if (r.window != &frame) continue;
    recreate += r.message == kWmCommand && r.wParam == 31059;
    close += r.message == kWmClose;
  }
  EXPECT_EQ(recreate, 1);
  EXPECT_EQ(close, 1);

  // Destroying the window must also take it off the drawing's list, otherwise the drawing would
  // keep a dangling link.
  wnd_.reset();
  EXPECT_EQ(FirstShadingWindow(*db_), nullptr);
}

// Two drawings with different layer visibility: each view shows its own
// drawing's layers, whatever window of another drawing is made meanwhile.
TEST_F(RenderWndTest, EachViewTakesTheLayerFlagsOfItsOwnDrawing) {
  wnd_.reset();  // the drawing has no window now
  Database other;
  db_->Shading().layerFlags[1030] = 4;   // translucent here
  other.Shading().layerFlags[1030] = 2;  // hidden there
  other.Shading().layerFlags[1031] = 0;
  db_->Shading().layerFlags[1031] = 2;
  // The flags live in these property objects, not in the windows, which is why a window built
  // later on the same property can find them again.
  RenderProperty firstView, otherView;
  auto first = std::make_unique<TestWnd>(db_.get(), &firstView);
  auto second = std::make_unique<TestWnd>(&other, &otherView);
  // Both windows exist by now and the two drawings differ in both layers, 4 against 2 and 2
  // against 0, so flags taken from the wrong drawing would fail here.
  EXPECT_EQ(firstView.layerFlags[1030], 4);
  EXPECT_EQ(firstView.layerFlags[1031], 2);
  EXPECT_EQ(otherView.layerFlags[1030], 2);
  EXPECT_EQ(otherView.layerFlags[1031], 0);
  // Flag 4 shows the layer when the second argument is 1, flag 2 hides it for 0 and 1 alike, and
  // flag 0 shows it for 0.
  EXPECT_TRUE(firstView.ShowsLayer(1030, 1));
  EXPECT_FALSE(firstView.ShowsLayer(1031, 0));
  EXPECT_FALSE(otherView.ShowsLayer(1030, 0));
  EXPECT_FALSE(otherView.ShowsLayer(1030, 1));
  EXPECT_TRUE(otherView.ShowsLayer(1031, 0));

  // A window made again for a view keeps the flags the user set for it.
  uint8_t flags[1550] = {};
  // The drawing still says 4 for this layer. Reading 0 back from the second window proves that the
  // constructor did not copy the drawing's flags over those already set for the view.
  flags[1030] = 0;
  first->SetLayerFlags(flags);
  first.reset();
  first = std::make_unique<TestWnd>(db_.get(), &firstView);
  uint8_t now[1550] = {};
  first->GetLayerFlags(now);
  EXPECT_EQ(now[1030], 0);
  EXPECT_EQ(otherView.layerFlags[1030], 2);
  second.reset();
  first.reset();
}

// ---- The mode machine -------------------------------------------------------------

TEST_F(RenderWndTest, SetModeRefusesWhileAModeRuns) {
  // The second argument asks for a timer-driven drag. Beginning it must start the 10 ms timer and
  // take the mouse capture together, and ending it must give both back.
  ASSERT_TRUE(wnd_->BeginDrag(kNavLeftDrag, true, {100, 100}));
  EXPECT_TRUE(host_.timerRunning);
  EXPECT_EQ(host_.timerPeriod, 10);
  EXPECT_TRUE(host_.capture);

  // Only one mode runs at a time: a second one is refused with false rather than queued, and
  // EndMode works only for the mode that is running.
  EXPECT_FALSE(wnd_->SetMode(kNavArrowKeys, true));
  EXPECT_FALSE(wnd_->EndMode(kNavRightDrag));  // not the running mode
  EXPECT_EQ(wnd_->Mode(), kNavLeftDrag);

  // The right button during the left drag is ignored.
  wnd_->OnRButtonDown(0, {300, 300});
  EXPECT_EQ(wnd_->Mode(), kNavLeftDrag);
  // Still the left button's start point. Had the right press been taken, the drag would now
  // measure from (300, 300) and the camera would jump to a new speed.
  EXPECT_EQ(wnd_->DragStart().x, 100);

  wnd_->OnButtonUp(kNavLeftDrag);
  EXPECT_EQ(wnd_->Mode(), kNavIdle);
  EXPECT_FALSE(host_.timerRunning);
  EXPECT_FALSE(host_.capture);
  // Once the drag is over, the mode refused above is accepted, so the refusal left nothing behind.
  EXPECT_TRUE(wnd_->SetMode(kNavArrowKeys, true));
}

// The window system can take the capture away without a button release ever arriving.
// OnCaptureChanged therefore has to end the mode itself, or the window would stay in a drag nobody
// can finish.
TEST_F(RenderWndTest, LosingTheCaptureEndsTheDrag) {
  wnd_->OnMButtonDown(0, {10, 10});
  ASSERT_EQ(wnd_->Mode(), kNavMiddleDrag);
  wnd_->OnCaptureChanged();
  EXPECT_EQ(wnd_->Mode(), kNavIdle);
}

// In a timed drag the pointer's offset from the press point acts as a speed, and the ticks, not
// the mouse moves, move the camera. Ten pixels are taken off each axis towards zero, with right
// and up counted positive: a pointer at (387, 275) is -13 and 25 away from (400, 300) and drives
// with -3 and 15.
TEST_F(RenderWndTest, TimedDragHasATenPixelDeadZone) {
  const RenderViewProperty before = CopyOf(Camera());
  wnd_->OnLButtonDown(0, {400, 300});
  ASSERT_EQ(wnd_->Mode(), kNavLeftDrag);
  ASSERT_TRUE(wnd_->TimerDriven());

  // Ten pixels up and ten to the right: inside the zone, nothing moves.
  wnd_->OnMouseMove(0, {410, 290});
  Tick(100);
  ExpectSameCamera(Camera(), before);
  EXPECT_EQ(RedrawsPosted(), 0);

  // 25 up and 13 to the left: the camera moves as for 15 and -3, for the
  // 100 ms since the last tick.
  wnd_->OnMouseMove(0, {387, 275});
  Tick(100);
  RenderViewProperty expected = CopyOf(before);
  // The time is 0.1 s, not 0.2: the earlier tick inside the dead zone moved nothing but still used
  // up its 100 ms. Otherwise leaving the zone would start with a jump.
  expected.OnLButton(0, 0, -3, 15, 0.1f);
  ExpectSameCamera(Camera(), expected);
  EXPECT_EQ(RedrawsPosted(), 1);

  // Back inside the zone the drive stops and the still picture is shown.
  const int repaints = wnd_->repaints;
  wnd_->OnMouseMove(0, {400, 300});
  Tick(100);
  ExpectSameCamera(Camera(), expected);
  // The stop goes through Repaint rather than another posted redraw, since the camera did not
  // change.
  EXPECT_EQ(wnd_->repaints, repaints + 1);
}

// An immediate drag has no dead zone and no time factor. Each mouse move passes the difference
// from the last pointer position: from (100, 100) to (103, 95) that is 3 to the right and 5 up.
TEST_F(RenderWndTest, ImmediateDragMovesByThePointerMotion) {
  wnd_->OnMButtonDown(0, {100, 100});
  ASSERT_FALSE(wnd_->TimerDriven());
  RenderViewProperty expected = CopyOf(Camera());
  wnd_->OnMouseMove(0, {103, 95});
  expected.OnMButton(0, 0, 3, 5);
  ExpectSameCamera(Camera(), expected);
  wnd_->OnMouseMove(0, {103, 95});  // no motion: no call
  ExpectSameCamera(Camera(), expected);
  EXPECT_EQ(RedrawsPosted(), 1);
}

// Simplified drawing lasts only as long as the drag. The release must post a redraw even though
// the pointer never moved, or the reduced picture would stay on the screen.
TEST_F(RenderWndTest, SimplifiedDrawingDuringADragAndOneFullRedrawAfter) {
  wnd_->SetSimplifiedAllowed(true);
  wnd_->OnRButtonDown(0, {5, 5});
  EXPECT_TRUE(wnd_->IsSimplifiedNow());
  wnd_->OnButtonUp(kNavRightDrag);
  EXPECT_FALSE(wnd_->IsSimplifiedNow());
  EXPECT_EQ(RedrawsPosted(), 1);
}

// ---- Buttons during a transition ---------------------------------------------------

TEST_F(RenderWndTest, AnyButtonDuringATransitionOnlyStopsIt) {
  RecordingWindow panel;
  wnd_->SetViewPanel(&panel);
  struct Case {
    const char* button;
    int expectedKind;  // the left button leaves the animation to the panel
    size_t panelMessages;
  };
  // The left button leaves animationKind at 2 and sends the panel one message; the right and
  // middle buttons set it to 0 themselves and send nothing.
  for (const Case& c : {Case{"left", 2, 1}, Case{"right", 0, 0}, Case{"middle", 0, 0}}) {
    SCOPED_TRACE(c.button);
    // The cases share one window and one panel, so the messages are cleared and the animation is
    // set running again before each press.
    panel.received.clear();
    property_->animationKind = 2;
    const RenderViewProperty before = CopyOf(Camera());
    const std::string b = c.button;
    if (b == "left") wnd_->OnLButtonDown(0, {50, 50});
    if (b == "right") wnd_->OnRButtonDown(0, {50, 50});
    if (b == "middle") wnd_->OnMButtonDown(0, {50, 50});
    // The press is used up by stopping the animation: no drag begins and no capture is taken, so
    // the release that follows has nothing to end.
    EXPECT_EQ(wnd_->Mode(), kNavIdle);
    EXPECT_EQ(property_->animationKind, c.expectedKind);
    EXPECT_FALSE(host_.capture);
    ASSERT_EQ(panel.received.size(), c.panelMessages);
    if (c.panelMessages) {
      EXPECT_EQ(panel.received[0].first, 0x8BDu);
    }
    ExpectSameCamera(Camera(), before);
  }
}

// ---- Keys --------------------------------------------------------------------------

TEST_F(RenderWndTest, EscDuringATransitionStopsItAndIsNotPassedOn) {
  // Only animationKind is set and the mode stays idle, so Esc has to go by the animation itself.
  // The return value tells the caller whether the key was used: true here, false once nothing
  // runs.
  property_->animationKind = 3;
  EXPECT_TRUE(wnd_->HandleKey(kEsc, 1));
  EXPECT_EQ(property_->animationKind, 0);
  EXPECT_FALSE(wnd_->HandleKey(kEsc, 1));  // nothing running: the frame cancels
}

TEST_F(RenderWndTest, HoldingSpaceStoresOneKeyFrame) {
  wnd_->HandleKey(kSpace, 0);  // the home view, at the front
  // Moving the eye gives the second key frame a position of its own, so the order of the two can
  // be checked.
  Camera().eye[0] = 500;
  EXPECT_FALSE(wnd_->HandleKey(kSpace, 1));  // a press is not handled: the frame sees it too
  // These carry the repeat bit and must store nothing. Without that check, holding the key would
  // push older key frames out of the short list within a moment.
  for (int i = 0; i < 5; ++i) wnd_->HandleKey(kSpace, kRepeat | 1);
  ASSERT_EQ(StoredKeyframeCount(db_.get()), 2);
  EXPECT_EQ(wnd_->screenshots.size(), 2u);
  EXPECT_EQ(wnd_->thumbWidth, 124);
  EXPECT_EQ(wnd_->thumbHeight, 100);

  RenderKeyframeData first, second;
  ASSERT_TRUE(GetStoredKeyframe(db_.get(), 0, &first));
  ASSERT_TRUE(GetStoredKeyframe(db_.get(), 1, &second));
  EXPECT_EQ(first.position.x, 0);  // the home view stays first
  EXPECT_EQ(second.position.x, 500);
}

// The second argument of HandleKey decides the place: 0 puts the key frame at the front as the
// home view, 1 puts it right behind. With ten stored, the next one drops the last. After 0 to 9
// the list is 0, 9, 8 ... 1; storing 10 drops 1 and storing 11 drops 2, which leaves 0, 11, 10 ...
// 3.
TEST_F(RenderWndTest, StoredKeyFramesKeepTheHomeViewAndTheNewestTen) {
  for (int i = 0; i < 12; ++i) {
    Camera().eye[0] = static_cast<float>(i);
    wnd_->HandleKey(kSpace, i == 0 ? 0 : 1);
  }
  ASSERT_EQ(StoredKeyframeCount(db_.get()), 10);
  RenderKeyframeData k;
  ASSERT_TRUE(GetStoredKeyframe(db_.get(), 0, &k));
  EXPECT_EQ(k.position.x, 0);
  ASSERT_TRUE(GetStoredKeyframe(db_.get(), 1, &k));
  EXPECT_EQ(k.position.x, 11);  // newest first behind the home view
  ASSERT_TRUE(GetStoredKeyframe(db_.get(), 9, &k));
  EXPECT_EQ(k.position.x, 3);  // 1 and 2 dropped
}

TEST_F(RenderWndTest, TheEleventhKeyFrameDropsTheOldestAndItsThumbnail) {
  TempFolder temp;
  // Points the thumbnails at this test's own folder. The setting does not belong to the fixture,
  // so the last line of the test sets it again; otherwise later tests would inherit this path.
  RegCtrl::SetRegString(3, temp.path().c_str());
  // The home view, then ten Space presses.
  for (int i = 0; i <= 10; ++i) {
    Camera().eye[0] = static_cast<float>(i);
    wnd_->HandleKey(kSpace, i == 0 ? 0 : 1);
  }
  ASSERT_EQ(wnd_->screenshots.size(), 11u);
  // Every key frame had a thumbnail file of its own in the temporary folder.
  const std::set<std::string> distinct(wnd_->screenshots.begin(), wnd_->screenshots.end());
  // Each key frame needs a file name of its own. With a shared name, dropping one key frame would
  // delete the picture of another.
  EXPECT_EQ(distinct.size(), 11u);
  for (const std::string& path : wnd_->screenshots) {
    // rfind with start 0 can match only at the beginning, so this tests that the path starts with
    // the folder.
    EXPECT_EQ(path.rfind(temp.path() + "/", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".bmp");
  }
  // The first Space press behind the home view went, with its file.
  EXPECT_TRUE(FileExists(wnd_->screenshots[0].c_str()));
  // Of the eleven stored, the home view and the newest nine remain, so number 1 is the one dropped
  // and its file must go with it.
  EXPECT_FALSE(FileExists(wnd_->screenshots[1].c_str()));
  for (size_t i = 2; i < wnd_->screenshots.size(); ++i) EXPECT_TRUE(FileExists(wnd_->screenshots[i].c_str())) << i;
  RenderKeyframeData first, last;
  wnd_->GetFirstKeyframe(&first);
  EXPECT_EQ(first.position.x, 0);
  // The list is now 0, 10, 9 ... 2, so index 9 holds position 2.
  wnd_->GetKeyframe(&last, 9);
  EXPECT_EQ(last.position.x, 2);
  // An index outside the list gives the home view.
  RenderKeyframeData outside;
  wnd_->GetKeyframe(&outside, 10);
  EXPECT_EQ(outside.position.x, 0);

  // The file list skips a thumbnail that went meanwhile; the count is of
  // the key frames.
  RemoveFile(wnd_->screenshots[5].c_str());
  std::vector<std::string> files;
  // The return value and the size of the list can differ: ten key frames are stored, but only nine
  // still have a file. A caller must not use the returned count to index the list.
  EXPECT_EQ(wnd_->GetKeyframeFiles(&files), 10);
  EXPECT_EQ(files.size(), 9u);
  EXPECT_EQ(std::count(files.begin(), files.end(), wnd_->screenshots[5]), 0);
  EXPECT_EQ(files.front(), wnd_->screenshots[0]);
  // Dropping the key frame whose file went does no harm.
  Camera().eye[0] = 50;
  wnd_->HandleKey(kSpace, 1);
  EXPECT_EQ(StoredKeyframeCount(db_.get()), 10);
  RegCtrl::SetRegString(3, "");
}

TEST_F(RenderWndTest, WithoutKeyFramesTheAskedKeyFrameStaysAsItWas) {
  RenderKeyframeData keyframe;
  // A marker value. An empty list leaves the caller's structure alone, whereas an index outside a
  // filled list gives the home view.
  keyframe.position.x = 123;
  wnd_->GetKeyframe(&keyframe, 0);
  EXPECT_EQ(keyframe.position.x, 123);
  std::vector<std::string> files;
  EXPECT_EQ(wnd_->GetKeyframeFiles(&files), 0);
  EXPECT_TRUE(files.empty());
  // A window without a drawing stores none.
  TestWnd orphan(nullptr, property_.get());
  orphan.SetHost(&host_);
  // With no drawing there is nowhere to store the key frame, and the call ends before it asks for
  // a screenshot, so no thumbnail is left without an owner.
  orphan.InsertKeyframe(KeyframeFromCamera(Camera()), false);
  EXPECT_TRUE(orphan.screenshots.empty());
  EXPECT_EQ(orphan.GetKeyframeFiles(&files), 0);
}

TEST(RoundViewDirectionTest, TurnsToTheNearestFortyFiveDegrees) {
  struct Case {
    float degrees;
    float expected;
  };
  // The angle is divided by 45 and rounded to the nearest whole step: 67 / 45 is 1.49 and gives
  // 45, while 68 / 45 is 1.51 and gives 90. The result is not wrapped into one turn, so 359
  // becomes 360 and not 0. That lets a transition turn by the one missing degree instead of going
  // all the way back.
  const Case cases[] = {{30, 45}, {-30, -45}, {20, 0},      {-20, 0},   {0, 0},      {45, 45},  {67, 45},
                        {68, 90}, {170, 180}, {-170, -180}, {200, 180}, {-100, -90}, {359, 360}};
  // RoundViewDirection works in radians; the table is in degrees for easier reading.
  constexpr float kDegree = 3.14159265f / 180;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    EXPECT_NEAR(RoundViewDirection(c.degrees * kDegree) / kDegree, c.expected, 1e-3);
  }
}

TEST_F(RenderWndTest, ARightDoubleClickTurnsToTheNearestFortyFiveDegrees) {
  constexpr float kDegree = 3.14159265f / 180;
  struct Case {
    const char* name;
    float degrees;
    int navigationType;
    float expected;
    bool transition;
  };
  const Case cases[] = {
      {"30 to 45", 30, 0, 45, true},
      {"-30 to -45", -30, 0, -45, true},
      {"20 to 0", 20, 1, 0, true},
      {"already at 45: nothing", 45, 0, 45, false},
      // The plan navigation turns at once.
      {"plan navigation", 30, 2, 45, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wnd_->HandleWindowMessage(kWmUser, 0, 0);  // the last case's redraw
    // Both steps are needed between cases. Handling kWmUser lets the window post again, and
    // clearing the records brings RedrawsPosted back to 0.
    ResetWindowMessages();
    Camera().navigationType = c.navigationType;
    Camera().direction = c.degrees * kDegree;
    // Elevation and eye get values other than zero, so a turn that also levelled or moved the
    // camera would be noticed at the end.
    Camera().elevation = -0.2f;
    Camera().eye[0] = 300;
    wnd_->OnRButtonDblClk(0, {10, 10});
    if (c.transition) {
      ASSERT_EQ(wnd_->Mode(), kNavAnimation);
      EXPECT_EQ(property_->animationKind, 2);
      // The transition runs between two key frames: the camera as it is now and the same camera at
      // the rounded direction.
      ASSERT_EQ(property_->animationKeyframes.size(), 2u);
      EXPECT_NEAR(property_->animationKeyframes[0].Direction() / kDegree, c.degrees, 1e-3);
      // It turns from where it was: the first tick still looks nearly
      // that way.
      Tick(10);
      EXPECT_NEAR(Camera().direction / kDegree, c.degrees, 2);
      // At most 300 ticks of 10 ms, that is 3 seconds. A transition that never ends fails the next
      // check instead of hanging the test.
      for (int i = 0; i < 300 && wnd_->Mode() == kNavAnimation; ++i) Tick(10);
      EXPECT_EQ(wnd_->Mode(), kNavIdle);
    } else {
      EXPECT_EQ(wnd_->Mode(), kNavIdle);
      // A direction that is already a multiple of 45 degrees posts nothing. The plan navigation
      // changes the camera without a transition and so needs exactly one redraw.
      EXPECT_EQ(RedrawsPosted(), c.degrees == c.expected ? 0 : 1);
    }
    EXPECT_NEAR(Camera().direction / kDegree, c.expected, 1e-3);
    // Only the direction turns.
    EXPECT_NEAR(Camera().elevation, -0.2f, 1e-5);
    EXPECT_NEAR(Camera().eye[0], 300, 1e-3);
  }
}

TEST_F(RenderWndTest, ALeftDoubleClickLevelsTheCameraOrStartsThePlanViewAgain) {
  // A tilted walk camera levels in a transition.
  Camera().direction = 0.5f;
  // The direction of 0.5 rad is about 28.6 degrees, no multiple of 45. Finding it unchanged
  // afterwards shows that the left double-click levels the camera without also rounding its
  // direction.
  Camera().elevation = -0.4f;
  wnd_->OnLButtonDblClk(0, {10, 10});
  ASSERT_EQ(wnd_->Mode(), kNavAnimation);
  EXPECT_EQ(property_->animationKind, 2);
  for (int i = 0; i < 300 && wnd_->Mode() == kNavAnimation; ++i) Tick(10);
  EXPECT_EQ(wnd_->Mode(), kNavIdle);
  EXPECT_NEAR(Camera().elevation, 0, 1e-5);
  EXPECT_NEAR(Camera().direction, 0.5f, 1e-5);

  // Level already: nothing.
  wnd_->HandleWindowMessage(kWmUser, 0, 0);
  ResetWindowMessages();
  wnd_->OnLButtonDblClk(0, {10, 10});
  EXPECT_EQ(wnd_->Mode(), kNavIdle);
  EXPECT_EQ(RedrawsPosted(), 0);

  // Plan navigation: straight down on the middle of the shading area
  // (0..1000 on every axis here), at once.
  Camera().navigationType = 2;
  // The eye starts far outside the area, so reaching (500, 500) cannot be chance. The middle comes
  // from GetAreaMinMax: (0 + 1000) / 2.
  Camera().eye[0] = Camera().eye[1] = 9999;
  wnd_->OnLButtonDblClk(0, {10, 10});
  EXPECT_EQ(wnd_->Mode(), kNavIdle);
  EXPECT_EQ(RedrawsPosted(), 1);
  EXPECT_NEAR(Camera().eye[0], 500, 1e-2);
  EXPECT_NEAR(Camera().eye[1], 500, 1e-2);
  EXPECT_NEAR(Camera().elevation, -3.14159265f / 2, 1e-4);

  // While a drag runs a double-click does nothing.
  Camera().navigationType = 0;
  // The camera is tilted again, so the left double-click would have something to level if the
  // running drag did not block it.
  Camera().elevation = -0.4f;
  ASSERT_TRUE(wnd_->BeginDrag(kNavLeftDrag, true, {5, 5}));
  wnd_->OnLButtonDblClk(0, {10, 10});
  wnd_->OnRButtonDblClk(0, {10, 10});
  EXPECT_EQ(wnd_->Mode(), kNavLeftDrag);
  EXPECT_NEAR(Camera().elevation, -0.4f, 1e-6);
}

TEST_F(RenderWndTest, TheFirstViewSeesTheWholeAreaOnce) {
  Camera().direction = 0.3f;
  // Sets the elevation asked for, keeps the direction and moves the eye back until the area fits.
  // viewInitialised records that this has been done, and later calls return without touching the
  // camera.
  wnd_->InitViewOnce(-0.21816617f);
  EXPECT_EQ(Camera().viewInitialised, 1);
  EXPECT_NEAR(Camera().elevation, -0.21816617f, 1e-6);
  // The area's corners (0..1000, render coordinates) lie inside the field
  // of view: checked with the camera's own view vector.
  float eye[3], view[3];
  Camera().GetPosition(eye, view);
  // s_fFovY is the full vertical angle in degrees, so dividing by 360 instead of 180 gives half of
  // it in radians.
  const float halfFov = RenderViewProperty::s_fFovY * 3.14159265f / 360;
  for (int corner = 0; corner < 8; ++corner) {
    // The three bits of the corner number choose the end of each axis: corner 5 is binary 101 and
    // gives (1000, 0, 1000).
    const float p[3] = {corner & 1 ? 1000.0f : 0.0f, corner & 2 ? 1000.0f : 0.0f, corner & 4 ? 1000.0f : 0.0f};
    float v[3], length = 0, along = 0;
    for (int i = 0; i < 3; ++i) {
      v[i] = p[i] - eye[i];
      length += v[i] * v[i];
      // The view vector has length 1, so this sum is the corner's distance along the view. Divided
      // by the full distance it is the cosine of the angle between the corner and the view axis.
      along += v[i] * view[i];
    }
    length = std::sqrt(length);
    EXPECT_GT(along, 0) << corner;
    // Tests against a cone with half the vertical field of view. The window is wider than it is
    // high, so a corner inside the cone is inside the picture in every direction.
    EXPECT_LE(std::acos(along / length), halfFov + 1e-4) << corner;
  }
  // Later calls keep the camera the user moved.
  Camera().eye[0] = -5;
  // A different elevation is passed on purpose: it must be ignored just as the moved eye must be
  // kept.
  wnd_->InitViewOnce(0.5f);
  EXPECT_EQ(Camera().eye[0], -5);
  EXPECT_NEAR(Camera().elevation, -0.21816617f, 1e-6);
}

TEST_F(RenderWndTest, CentringOnThePointerTurnsOrWithEndSlidesThePointOntoTheAxis) {
  constexpr int kEnd = 0x23;
  struct Case {
    const char* name;
    bool end;
    bool hits;
    int picks;
  };
  const Case cases[] = {
      {"turn to the pointer", false, false, 0},
      {"End over the model: the picked point", true, true, 1},
      // Missed by the pointer's ray and the four beside it.
      {"End over nothing: the point at the target distance", true, false, 5},
  };
  // Well off the centre (400, 300), 200 pixels to the right and 150 up, so a call that did nothing
  // would fail in every case.
  const RenderPoint pointer{600, 150};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Camera().eye[0] = 100, Camera().eye[1] = -200, Camera().eye[2] = -1600;
    Camera().direction = 0.4f;
    Camera().elevation = -0.3f;
    Camera().targetDistance = 2500;
    host_.keys.clear();
    if (c.end) host_.keys.insert(kEnd);
    wnd_->pickHits = c.hits;
    wnd_->picks = 0;
    float origin[3], ray[3];
    // The ray has to be taken before centring. Afterwards the camera has changed and the same
    // pixel belongs to another ray.
    wnd_->GetClickedVector(pointer, origin, ray);
    wnd_->CenterOnPointer(pointer);
    EXPECT_EQ(wnd_->picks, c.picks);
    float eye[3], view[3];
    Camera().GetPosition(eye, view);
    if (!c.end) {
      // The eye stays and looks along the pointer's ray.
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(view[i], ray[i], 1e-4) << i;
      EXPECT_FLOAT_EQ(eye[0], 100);
      continue;
    }
    EXPECT_NEAR(Camera().direction, 0.4f, 1e-6);
    EXPECT_NEAR(Camera().elevation, -0.3f, 1e-6);
    float point[3];
    const float hit[3] = {10, 20, -30};  // the test window's hit
    // Without a hit the point is assumed to lie on the pointer's ray at the target distance, 2500
    // from the eye.
    for (int i = 0; i < 3; ++i) point[i] = c.hits ? hit[i] : origin[i] + 2500 * ray[i];
    // The point lies on the view axis now, and the eye moved only across
    // the view.
    float q[3], along = 0, moved = 0;
    const float before[3] = {100, -200, -1600};
    for (int i = 0; i < 3; ++i) {
      q[i] = point[i] - eye[i];
      along += q[i] * view[i];
      // Adds up the part of the eye's movement that lies along the view. It has to come out near
      // zero: the camera slides sideways and gets neither closer nor further away.
      moved += (eye[i] - before[i]) * view[i];
    }
    // For a point on the view axis, the vector from the eye equals its own length along the view
    // times the view vector. Any sideways rest would show up as a difference here.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(q[i], along * view[i], 0.05) << i;
    EXPECT_NEAR(moved, 0, 0.05);
  }
}

TEST_F(RenderWndTest, HomeReturnsToTheFirstStoredKeyFrame) {
  // Without a stored key frame: the default one.
  Camera().eye[1] = 999;
  Camera().direction = 1.0f;
  EXPECT_TRUE(wnd_->HandleKey(kHome, 1));
  // The return to the default camera happens within the call: no tick is needed, and one redraw is
  // posted.
  EXPECT_EQ(Camera().eye[1], 0);
  EXPECT_NEAR(Camera().direction, 0.0f, 1e-6);
  EXPECT_EQ(RedrawsPosted(), 1);

  Camera().eye[0] = 100, Camera().eye[1] = 200, Camera().eye[2] = -300;
  Camera().direction = 0.5f, Camera().elevation = -0.25f;
  // The 0 stores the present camera at the front of the list, which is where Home looks. The
  // camera is then moved away so that the way back can be seen.
  wnd_->HandleKey(kSpace, 0);
  Camera().eye[0] = 7, Camera().direction = 2.0f, Camera().elevation = 0.5f;
  wnd_->HandleKey(kHome, 1);
  EXPECT_FLOAT_EQ(Camera().eye[0], 100);
  EXPECT_FLOAT_EQ(Camera().eye[2], -300);
  EXPECT_NEAR(Camera().direction, 0.5f, 1e-6);
  EXPECT_NEAR(Camera().elevation, -0.25f, 1e-6);
}

TEST_F(RenderWndTest, KeyDrivesRunOnTheTimerUntilTheKeysAreUp) {
  // The ticks ask the host which keys are down, so the set must be filled as well as the key
  // message sent. The message only starts the mode.
  host_.keys = {kUp};
  EXPECT_TRUE(wnd_->HandleKey(kUp, 1));
  ASSERT_EQ(wnd_->Mode(), kNavArrowKeys);
  RenderViewProperty expected = CopyOf(Camera());
  Tick(50);
  // The 50 ms since the key press reach the camera as 0.05 s, so the speed does not depend on how
  // often the timer fires.
  expected.OnArrowKey(1, 0, 0, 0.05f);
  ExpectSameCamera(Camera(), expected);

  // Page Up takes over from the arrows while they are up.
  host_.keys = {kPageUp};
  // No key message is sent here. The tick itself finds the arrows up and Page Up down and changes
  // the mode without passing through idle.
  Tick(20);
  EXPECT_EQ(wnd_->Mode(), kNavPageKeys);
  expected.OnPageKey(1, 0, 0, 0.02f);
  ExpectSameCamera(Camera(), expected);

  host_.keys.clear();
  // With no drive key held, the tick ends the mode and stops its own timer. A key release that
  // never reaches the window therefore cannot leave the camera moving.
  Tick(10);
  EXPECT_EQ(wnd_->Mode(), kNavIdle);
  EXPECT_FALSE(host_.timerRunning);
}

TEST_F(RenderWndTest, RasterSwitchAndContextHelpNeedTheirModifiers) {
  EXPECT_FALSE(wnd_->HandleKey(kF, 1));
  // F needs all three modifiers at once. F1 needs Shift without the other two, so the same set
  // makes F work and F1 fail.
  host_.keys = {kShift, kCtrl, kAlt};
  EXPECT_TRUE(wnd_->HandleKey(kF, 1));
  EXPECT_EQ(property_->rasterSwitch, 1);
  EXPECT_FALSE(wnd_->HandleKey(kF1, 1));  // Ctrl and Alt held
  host_.keys = {kShift};
  EXPECT_TRUE(wnd_->HandleKey(kF1, 1));
  ASSERT_EQ(host_.mainPosts.size(), 1u);
  EXPECT_EQ(host_.mainPosts[0], (std::pair<uint32_t, uint64_t>{kWmCommand, 57669}));
}

TEST_F(RenderWndTest, ShiftSwapsTheTimedRightDragForAnImmediateOrbit) {
  wnd_->OnRButtonDown(0, {100, 100});
  ASSERT_TRUE(wnd_->TimerDriven());
  // Moves the pointer 40 pixels from the press point, so that a restart at the pointer can be told
  // from going on with the old start.
  wnd_->OnMouseMove(0, {140, 100});

  host_.keys = {kShift};
  // The mode stays the right drag and only its drive changes: the timer stops and the mouse moves
  // turn the camera directly. The cursor follows from the same state, 193 for the immediate right
  // drag and 191 for the timed one.
  wnd_->PreTranslateModifier(kShift, true);
  EXPECT_EQ(wnd_->Mode(), kNavRightDrag);
  EXPECT_FALSE(wnd_->TimerDriven());
  EXPECT_FALSE(host_.timerRunning);
  EXPECT_EQ(host_.cursor, 193);

  host_.keys.clear();
  wnd_->PreTranslateModifier(kShift, false);
  EXPECT_EQ(wnd_->Mode(), kNavRightDrag);
  EXPECT_TRUE(wnd_->TimerDriven());
  // Taking the present position as the new start puts the pointer back in the middle of the dead
  // zone. With the old start at 100 the camera would set off at once with 30 pixels of speed.
  EXPECT_EQ(wnd_->DragStart().x, 140);  // restarted at the pointer
  EXPECT_EQ(host_.cursor, 191);

  // With the fixed check operation Shift changes nothing but the state.
  wnd_->OnButtonUp(kNavRightDrag);
  RenderProperty::s_bFixedCheckOperation = 1;
  wnd_->OnRButtonDown(0, {100, 100});
  wnd_->PreTranslateModifier(kShift, true);
  EXPECT_TRUE(wnd_->TimerDriven());
}

// ---- The wheel ---------------------------------------------------------------------

TEST_F(RenderWndTest, WheelGoesToWhatIsUnderThePointer) {
  struct Case {
    const char* what;
    RenderWheelTarget kind;
    int delta;
    bool handled;
    uint64_t mainCommand;  // 0: none posted
    int editWheels;
    bool cameraMoves;
  };
  // For a 2D view the wheel becomes a command to the main window, and only a delta above zero
  // counts as forward, so 0 gives the backward command. In the last column only the 3D window
  // moves its camera.
  const Case cases[] = {
      {"nothing", RenderWheelTarget::kNothing, 120, false, 0, 0, false},
      {"2D view forward", RenderWheelTarget::kView2D, 120, true, 35599, 0, false},
      {"2D view backward", RenderWheelTarget::kView2D, -120, true, 35600, 0, false},
      {"2D view zero", RenderWheelTarget::kView2D, 0, true, 35600, 0, false},
      {"edit control", RenderWheelTarget::kEdit, 120, true, 0, 1, false},
      {"this 3D window", RenderWheelTarget::kRenderWindow, 120, true, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_.mainPosts.clear();
    host_.editWheels = 0;
    host_.wheelHit.kind = c.kind;
    const RenderViewProperty before = CopyOf(Camera());
    EXPECT_EQ(wnd_->HandleMouseWheel(c.delta, 400, 300, false, false), c.handled);
    if (c.mainCommand) {
      ASSERT_EQ(host_.mainPosts.size(), 1u);
      EXPECT_EQ(host_.mainPosts[0].second, c.mainCommand);
    } else {
      EXPECT_TRUE(host_.mainPosts.empty());
    }
    EXPECT_EQ(host_.editWheels, c.editWheels);
    // With direction 0 the camera looks along y, so a zoom step shows in eye[1].
    EXPECT_EQ(Camera().eye[1] != before.eye[1], c.cameraMoves);
  }
}

TEST_F(RenderWndTest, WheelOverAnotherThreeDWindowMovesThatOne) {
  RenderProperty otherProperty;
  TestWnd other(db_.get(), &otherProperty);
  // The host names the other window as the target. Both show the same drawing, but each has a
  // property and so a camera of its own.
  host_.wheelHit = {RenderWheelTarget::kRenderWindow, &other, {}};
  const float before = Camera().eye[1];
  EXPECT_TRUE(wnd_->HandleMouseWheel(240, 1, 1, false, false));
  EXPECT_EQ(Camera().eye[1], before);
  RenderViewProperty expected;
  // A wheel delta of 240 is two notches of 120.
  expected.OnWheel(0, 0, 2);
  EXPECT_FLOAT_EQ(otherProperty.View().eye[1], expected.eye[1]);
}

TEST_F(RenderWndTest, WheelDuringADragIsSwallowed) {
  wnd_->OnLButtonDown(0, {10, 10});
  const RenderViewProperty before = CopyOf(Camera());
  // Returns true although nothing moves: the wheel counts as handled, so the caller does not pass
  // it on while the drag controls the camera.
  EXPECT_TRUE(wnd_->HandleMouseWheel(120, 10, 10, false, false));
  ExpectSameCamera(Camera(), before);
}

TEST_F(RenderWndTest, WheelWithTheFixedCheckOperationMeasuresTheDistance) {
  RenderProperty::s_bFixedCheckOperation = 1;
  wnd_->pickHits = true;
  Camera().eye[0] = 10, Camera().eye[1] = 20, Camera().eye[2] = 0;
  Camera().direction = 0, Camera().elevation = 0;
  EXPECT_TRUE(wnd_->HandleMouseWheel(120, 400, 300, false, false));
  // After the zoom step the distance is measured to the hit the pick
  // answered, (10, 20, -30).
  const float* e = Camera().eye;
  // The expected distance uses the eye as it is after the step. Measuring before the zoom would
  // leave a target distance that no longer fits the camera.
  EXPECT_NEAR(Camera().targetDistance,
              std::sqrt((10 - e[0]) * (10 - e[0]) + (20 - e[1]) * (20 - e[1]) + (-30 - e[2]) * (-30 - e[2])), 1e-3);
  EXPECT_EQ(wnd_->pickMode, 0);
}

// ---- Redraw ------------------------------------------------------------------------

TEST_F(RenderWndTest, AtMostOneRedrawIsQueued) {
  ModelOf(*db_).dataMask = 0x5;
  wnd_->PostRedraw();
  wnd_->PostRedraw();
  EXPECT_EQ(RedrawsPosted(), 1);
  // Posting the redraw also brings the drawing's data mask into the view's property.
  EXPECT_EQ(property_->dataMask, 0x5);

  wnd_->HandleWindowMessage(kWmUser, 0, 0);
  // The first message cleared the queued state, so this one draws nothing and renders stays at 1.
  wnd_->HandleWindowMessage(kWmUser, 0, 0);  // nothing was queued any more
  EXPECT_EQ(wnd_->renders, 1);

  wnd_->PostRedraw();
  EXPECT_EQ(RedrawsPosted(), 2);
}

TEST_F(RenderWndTest, RedrawWithTheFixedCheckOperationKeepsToExamineAndWalk) {
  RenderProperty::s_bFixedCheckOperation = 1;
  // Type 2 is the plan navigation, which the fixed check operation does not offer; the redraw puts
  // the camera back to type 0.
  Camera().navigationType = 2;
  wnd_->PostRedraw();
  wnd_->HandleWindowMessage(kWmUser, 0, 0);
  EXPECT_EQ(Camera().navigationType, 0);
}

// ---- Status bar and cursors -----------------------------------------------------------

TEST_F(RenderWndTest, StatusCoordinatesShowModelHeightAndDegrees) {
  // Render z points down, so an eye at z -3000 is shown as a height of 3000.
  Camera().eye[0] = 1.5f, Camera().eye[1] = -2, Camera().eye[2] = -3000;
  Camera().direction = 3.1415927f / 2;
  Camera().elevation = -0.21816617f;  // -12.5 degrees
  SetEngMode(1);
  wnd_->UpdateStatusXYZ();
  EXPECT_EQ(host_.xyz[0], 1.5);
  EXPECT_EQ(host_.xyz[1], -2);
  EXPECT_EQ(host_.xyz[2], 3000);
  EXPECT_EQ(host_.xyzArgument, "90deg,    -12.5deg");

  SetEngMode(0);
  wnd_->UpdateStatusXYZ();
  // Jp turns the literal into the program's text encoding, so the expected string is built from
  // the converted sign rather than from the source bytes.
  const std::string degree = Jp("°");
  EXPECT_EQ(host_.xyzArgument, "90" + degree + ",     -12.5" + degree);
  // Offset 10 is made up of the two digits of 90, two bytes for the degree sign, the comma and
  // five spaces.
  EXPECT_EQ(host_.xyzArgument.find("-12.5"), 10u);

  // Idle mouse moves refresh them.
  Camera().eye[0] = 42;
  wnd_->OnMouseMove(0, {1, 1});
  EXPECT_EQ(host_.xyz[0], 42);
}

TEST(RenderCursorTable, NumbersByModeTypeAndKeys) {
  struct Row {
    int mode;
    bool timer;
    int type;
    bool shift;
    bool fixed;
    int cursor;
  };
  // The columns are mode, timer-driven, navigation type, Shift, fixed check operation and the
  // cursor expected without Ctrl. Shift turns the timed left drag of type 0 into 196, but with the
  // fixed check operation it stays at 193. An unknown type, 7 here, falls back to the plain arrow
  // 186.
  const Row rows[] = {
      {kNavIdle, false, 0, false, false, 186},      {kNavMiddleDrag, false, 0, true, false, 186},
      {kNavAnimation, true, -1, false, false, 187}, {kNavLeftDrag, true, -1, false, false, 193},
      {kNavLeftDrag, true, -1, true, false, 189},   {kNavLeftDrag, true, 0, true, true, 193},
      {kNavLeftDrag, true, 1, false, false, 188},   {kNavLeftDrag, true, 0, true, false, 196},
      {kNavLeftDrag, true, 2, true, false, 189},    {kNavLeftDrag, false, 0, false, true, 193},
      {kNavLeftDrag, false, 0, false, false, 186},  {kNavLeftDrag, false, 2, false, false, 186},
      {kNavRightDrag, true, -1, true, false, 190},  {kNavRightDrag, true, 1, true, true, 194},
      {kNavRightDrag, true, 0, false, false, 191},  {kNavRightDrag, false, 0, true, false, 193},
      {kNavRightDrag, true, 2, false, false, 194},  {kNavArrowKeys, true, -1, true, false, 193},
      {kNavArrowKeys, true, 0, true, false, 195},   {kNavArrowKeys, true, 1, false, false, 188},
      {kNavArrowKeys, true, 2, false, false, 194},  {kNavPageKeys, true, -1, false, false, 189},
      {kNavPageKeys, true, 0, false, false, 192},   {kNavPageKeys, true, 0, true, false, 196},
      {kNavPageKeys, true, 1, true, false, 189},    {kNavPageKeys, true, 2, true, false, 189},
      {kNavPageKeys, true, 7, false, false, 186},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << r.mode << " timer " << r.timer << " type " << r.type << " shift "
                                    << r.shift << " fixed " << r.fixed);
    EXPECT_EQ(RenderCursorNumber(r.mode, r.timer, r.type, r.shift, false, r.fixed), r.cursor);
    // Ctrl: the double-speed form, except for the plain arrow and the
    // animation.
    const int withCtrl = r.cursor == 186 || r.cursor == 187 ? r.cursor : r.cursor + 9;
    EXPECT_EQ(RenderCursorNumber(r.mode, r.timer, r.type, r.shift, true, r.fixed), withCtrl);
  }
}

TEST_F(RenderWndTest, StatusTextsNameTheMotionInBothLanguages) {
  struct Row {
    int mode;
    bool timer;
    int type;
    std::set<int> keys;
    bool fixed;
    const char* english;
    const char* japanese;
    const char* hintStart;  // English hint's beginning; "" empty; null the guide
  };
  // The command text depends on the mode, the type and the held keys; Ctrl adds the double-speed
  // mark, as in Walk(2X). The hint does not change with the held keys: the first three rows expect
  // the same beginning.
  const Row rows[] = {
      {kNavLeftDrag, true, 0, {}, false, "Walk", "歩く", "Hold <Shift> : Zoom. Hold"},
      {kNavLeftDrag, true, 0, {kShift}, false, "Zoom", "寄り", "Hold <Shift> : Zoom. Hold"},
      {kNavLeftDrag, true, 0, {kCtrl}, false, "Walk(2X)", "歩く×２", "Hold <Shift> : Zoom. Hold"},
      {kNavLeftDrag, true, -1, {}, false, "", "", "Hold <Shift> : Zoom. Hold"},
      {kNavLeftDrag, true, 0, {}, true, "Orbit", "回り込み", "Hold <Ctrl>"},
      {kNavLeftDrag, false, 2, {}, false, "Specify Viewpoint and Azimuth", "視点・方位角指示", ""},
      {kNavRightDrag, true, 0, {}, false, "Pan left-right", "横移動", "Hold  <Shift> : Orbit."},
      {kNavRightDrag, true, 1, {}, true, "Pan", "縦横移動", "Hold <Ctrl>"},
      {kNavArrowKeys, true, 0, {kShift}, false, "Pan", "縦横移動", "Hold <Shift> : Pan."},
      {kNavArrowKeys, true, -1, {}, false, "Rotation", "回転", "Hold <Ctrl>"},
      {kNavPageKeys, true, 0, {}, false, "Pivot (Up-Down)", "見渡し", "Hold <Shift> : Zoom.  Hold"},
      {kNavPageKeys, true, 1, {kShift}, false, "Zoom", "ズーム", "Hold <Shift> : Zoom. Hold"},
      {kNavAnimation, true, 0, {}, false, "", "", "Hold <Shift> : Half speed."},
      {kNavMiddleDrag, false, 0, {}, false, "", "", nullptr},
  };
  wnd_->SetGuideText("guide");
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << r.mode << " type " << r.type << " " << r.english);
    RenderProperty::s_bFixedCheckOperation = r.fixed;
    Camera().navigationType = r.type;
    host_.keys = r.keys;
    // SetMode refuses while another mode runs, so each row relies on the EndMode at the end of the
    // row before it.
    ASSERT_TRUE(wnd_->SetMode(r.mode, r.timer));
    SetEngMode(1);
    wnd_->UpdateStatusText();
    EXPECT_EQ(host_.command, r.english);
    if (!r.hintStart) {
      EXPECT_EQ(host_.hint, "guide");
    } else if (!*r.hintStart) {
      EXPECT_EQ(host_.hint, "");
    } else {
      EXPECT_EQ(host_.hint.rfind(r.hintStart, 0), 0u) << host_.hint;
    }
    // The language is looked up each time the texts are built, so the same window can be asked
    // again without being made anew.
    SetEngMode(0);
    wnd_->UpdateStatusText();
    EXPECT_EQ(host_.command, *r.japanese ? Jp(r.japanese) : "");
    ASSERT_TRUE(wnd_->EndMode(r.mode));
  }
}

// ---- Clicks for the running command ---------------------------------------------------

class RecordingReceiver : public RenderPickReceiver {
 public:
  bool AcceptsEntityPicks() const override { return picks; }
  // Reaches TestWnd::Pick as the selection mode, where the test reads it back from pickMode.
  int PickSelectionMode() const override { return 1; }
  bool AcceptsClicks() const override { return clicks; }
  // Keeps only the entity and the z of the hit, the one coordinate whose sign changes between
  // render and model space.
  void OnPick3D(uint64_t entity, const double hit[3], [[maybe_unused]] const double direction[3]) override {
    calls.push_back("pick " + std::to_string(entity) + " " + std::to_string(hit[2]));
  }
  void OnPick3DEx(uint64_t entity, const double[3], const double[3], const double normal[3]) override {
    calls.push_back("pickex " + std::to_string(entity) + " " + std::to_string(normal[2]));
  }
  void OnClick3D(const double direction[3]) override {
    calls.push_back("click");
    for (int i = 0; i < 3; ++i) clickDirection[i] = direction[i];
  }
  bool picks = false, clicks = false;
  std::vector<std::string> calls;
  double clickDirection[3] = {};
};

TEST_F(RenderWndTest, ShiftClickPicksForTheCommandInModelCoordinates) {
  // Only entity picks are accepted here; clicks stays false. That is why the plain click at the
  // end of the test starts a drag instead of reaching the command.
  RecordingReceiver receiver;
  receiver.picks = true;
  SetRenderPickReceiver(db_.get(), &receiver);

  wnd_->OnLButtonDown(kMkShift, {400, 300});  // nothing hit: nothing happens
  // A click sends a single ray. Unlike centring with End, it does not try four more beside it
  // after a miss.
  EXPECT_EQ(wnd_->picks, 1);
  EXPECT_TRUE(receiver.calls.empty());
  // A Shift click is used up by the command even when it misses, so no drag begins.
  EXPECT_EQ(wnd_->Mode(), kNavIdle);

  wnd_->pickHits = true;
  wnd_->OnLButtonDown(kMkShift, {400, 300});
  EXPECT_EQ(wnd_->pickMode, 1);
  // The canned hit z of -30 and normal z of -1 arrive with their signs turned. Both callbacks run
  // for one click, the plain one first.
  EXPECT_EQ(receiver.calls, (std::vector<std::string>{"pick 77 30.000000", "pickex 77 1.000000"}));
  EXPECT_EQ(wnd_->Mode(), kNavIdle);

  // Without Shift the click navigates.
  wnd_->OnLButtonDown(0, {400, 300});
  EXPECT_EQ(wnd_->Mode(), kNavLeftDrag);
}

TEST_F(RenderWndTest, PlainClickHandsTheCommandTheRay) {
  RecordingReceiver receiver;
  receiver.clicks = true;
  SetRenderPickReceiver(db_.get(), &receiver);
  // A camera looking upwards makes the sign of z visible: sin(0.3) is positive in model
  // coordinates, where z points up, and would be negative in render coordinates.
  Camera().elevation = 0.3f;
  wnd_->OnLButtonDown(0, {400, 300});
  ASSERT_EQ(receiver.calls, std::vector<std::string>{"click"});
  // The click belongs to the command, so the window does not start a drag as well.
  EXPECT_EQ(wnd_->Mode(), kNavIdle);
  // The centre's ray is the view vector; the command gets it with z up.
  EXPECT_NEAR(receiver.clickDirection[1], std::cos(0.3), 1e-6);
  EXPECT_NEAR(receiver.clickDirection[2], std::sin(0.3), 1e-6);

  SetRenderPickReceiver(db_.get(), nullptr);
  EXPECT_EQ(GetRenderPickReceiver(db_.get()), nullptr);
}

TEST_F(RenderWndTest, ClickedVectorOfTheWindowCentreIsTheViewVector) {
  Camera().direction = 0.7f;
  Camera().elevation = -0.4f;
  float origin[3], direction[3], eye[3], view[3];
  // (400, 300) is the middle of the fake host's client area, so the ray has no offset from the
  // view axis on either side.
  wnd_->GetClickedVector({400, 300}, origin, direction);
  Camera().GetPosition(eye, view);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(origin[i], eye[i]);
    EXPECT_NEAR(direction[i], view[i], 1e-6);
  }
  // The top edge's ray is half the field of view above it.
  wnd_->GetClickedVector({400, 0}, origin, direction);
  // Both vectors have length 1, so their dot product is the cosine of the angle between them.
  const float cosine = direction[0] * view[0] + direction[1] * view[1] + direction[2] * view[2];
  EXPECT_NEAR(std::acos(cosine), RenderViewProperty::s_fFovY / 2 * 3.14159265f / 180, 1e-5);
}

}  // namespace
