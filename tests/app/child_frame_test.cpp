// The child frame's 3D face: creating and destroying the 3D window through
// a recording host, the layout of the face, the render requests (0x413)
// and render control messages (0x414), the base point of the 2D
// application, and the screenshot arithmetic and writers. Its 2D face: the
// bar layout and the tab slider, the tab sheet's relays (0x401), dropped
// files, keys and the wheel, edge snapping, closing and window commands.
#include "app/child_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/command_router.h"
#include "app/naro_doc.h"
#include "app/process_state.h"
#include "app/render_control.h"
#include "commands/naro_cmd.h"
#include "document/database.h"
#include "document/render_keyframes.h"
#include "document/view_canvas.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/window_messages.h"
#include "render3d/render_property.h"
#include "render3d/render_screenshot.h"
#include "render3d/render_wnd.h"
#include "render3d/render_wnd_d3d.h"
#include "render3d/shading_build.h"
#include "tests/support/temp_folder.h"

namespace {

// What the stand-in 3D window was asked.
struct WindowLog {
  // The outcome switches come first: they decide what StubRenderWnd answers, and the counters
  // below record what it was asked. A test sets a switch before it sends the message that leads to
  // the call.
  bool createSucceeds = true;
  bool screenshotSucceeds = true;
  int creates = 0;
  int renders = 0;
  std::vector<std::string> screenshots;  // "path wxh report"
  int rebuilds = 0;
  // Starts at -1 so that a test can tell planes that were cleared, which record 0, from planes
  // that were never set.
  int clipCount = -1;
  bool clipping = false;
  bool viewButtonShown = false;
  int viewButtonChanges = 0;
  int checkPositions = 0;
  // Picks hit this entity (0: nothing is hit) with the last selection mode.
  uint64_t pickEntity = 0;
  // Stays -1 until a pick is made; afterwards it holds the selection mode the window passed down,
  // so a test can check that the command's pick option arrived.
  int pickMode = -1;
  std::string statusText;
};

// Stands in for the surface the 3D window draws on. Its client area is a fixed 640 x 480, whatever
// size RecordingFrameHost reports, so a click at (320, 240) lies at its centre.
class StubHost : public RenderWindowHost {
 public:
  void ClientRect(int* left, int* top, int* right, int* bottom) const override {
    *left = 0, *top = 0, *right = 640, *bottom = 480;
  }
  void SetStatusText(const std::string& text) override {
    // The pointer is null until the StubRenderWnd constructor sets it, so a status text that comes
    // earlier is dropped instead of written through a null pointer.
    if (log) log->statusText = text;
  }
  WindowLog* log = nullptr;
};

// A 3D window without a GPU: the renderer's operations are recorded.
class StubRenderWnd : public CRenderWnd {
 public:
  // The base class is built first, without a host; the host is attached in the body, once host_
  // exists and knows its log. The log belongs to the RecordingFrameHost and is held by reference,
  // so what was recorded can still be read after the frame has destroyed the window.
  StubRenderWnd(Database* db, RenderProperty* property, WindowLog& log) : CRenderWnd(db, property), log_(log) {
    host_.log = &log;
    SetHost(&host_);
  }
  bool Create(int, int, int, int, int, Window*) override {
    // Counted before the answer, so a refused creation shows up in the log as well.
    ++log_.creates;
    return log_.createSucceeds;
  }
  bool SaveScreenshot(const char* path, int width, int height, bool report) override {
    // A null path stands for the clipboard and is logged under that name. The request is written
    // down before the answer, so a save that is told to fail still leaves its entry, for example
    // "r.png 0x0 report".
    log_.screenshots.push_back(std::string(path ? path : "(clipboard)") + " " + std::to_string(width) + "x" +
                               std::to_string(height) + (report ? " report" : ""));
    return log_.screenshotSucceeds;
  }
  bool Render() override {
    ++log_.renders;
    return true;
  }
  bool Repaint() override { return true; }
  void ActivateViewButtons(bool) override {}
  // On a miss the mode is still logged, but entity, hit and normal are left untouched, so a caller
  // may read them only after true. On a hit the point and the normal are fixed values, whatever
  // ray was passed in.
  bool Pick(const float*, const float*, uint64_t* entity, float* hit, float*, float* normal, int mode) override {
    log_.pickMode = mode;
    if (log_.pickEntity == 0) return false;
    *entity = log_.pickEntity;
    hit[0] = 10, hit[1] = 20, hit[2] = -30;  // render coordinates: z negated
    normal[0] = 0, normal[1] = 0, normal[2] = -1;
    return true;
  }
  bool CreateEntityBuffers(RenderEntity&) override { return false; }
  void RebuildManagers() override { ++log_.rebuilds; }
  void CheckViewButtonPos() override { ++log_.checkPositions; }
  void ChangeViewButtons() override { ++log_.viewButtonChanges; }
  bool IsViewButtonShown() override { return log_.viewButtonShown; }
  void SetClipPlanes(const RenderClipPlaneRecord*, int count) override { log_.clipCount = count; }
  bool IsClipping() override { return log_.clipping; }
  // A fixed box from -1000 to 1000 on each axis takes the place of the extents of real geometry,
  // so camera results do not depend on what the drawing holds.
  void GetAreaMinMax(float minimum[3], float maximum[3]) override {
    for (int i = 0; i < 3; ++i) minimum[i] = -1000, maximum[i] = 1000;
  }
  bool BeginVideo(const char*) override { return false; }
  void EndVideo() override {}
  bool VideoOutput(bool) override { return true; }

 private:
  WindowLog& log_;
  StubHost host_;
};

// The window system of the frame: every part call recorded.
class RecordingFrameHost : public ChildFrameHost {
 public:
  // Reads the public width and height, so a test resizes the frame by changing them and then
  // asking for a new layout; nothing is laid out by the change itself.
  void ClientRect(int* left, int* top, int* right, int* bottom) const override {
    *left = 0, *top = 0, *right = width, *bottom = height;
  }
  // The layout numbers in the tests rest on this thickness: with the 640 x 480 client the area
  // beside the vertical bar ends at 640 - 17 = 623, and the area above the bottom row at 480 - 17
  // = 463.
  int BarThickness() const override { return 17; }
  int HorizontalDpi() const override { return dpi; }
  // The windows made through one host share that host's log, so counts such as creates and renders
  // add up over several windows. The caller receives ownership; ReleaseRenderWindow below only
  // counts and deletes nothing.
  std::unique_ptr<CRenderWnd> MakeRenderWindow(Database& db, RenderProperty& property) override {
    ++made;
    return std::make_unique<StubRenderWnd>(&db, &property, log);
  }
  void ReleaseRenderWindow(CRenderWnd&) override { ++released; }
  // The part is recorded even when the answer is false, so after a failed attempt the list is not
  // empty and has to be cleared before the order of a successful one is compared.
  bool CreatePart(Part part) override {
    created.push_back(part);
    return withParts;
  }
  void DestroyPart(Part part) override { destroyed.push_back(part); }
  // Only the last rectangle of a part is kept. A check therefore sees the final layout and not the
  // steps that led to it.
  void MovePart(Part part, int x, int y, int w, int h) override { moves[part] = {x, y, w, h}; }
  void ShowPart(Part part, bool show) override { shown[part] = show ? 1 : 0; }
  // Drawing and erasing share one list, with an erased position stored as -x-1. Erasing at 297
  // gives -298, and the extra 1 keeps an erased 0 (-1) apart from a drawn 0.
  void GuideLine(int x, bool draw) override { guideLines.push_back(draw ? x : -x - 1); }
  void StartTimer(int id, int) override { timers.push_back(id); }
  void CloseFrame() override { ++closes; }
  bool RunScreenshotDialog(const std::string&, std::string* path) override {
    // An empty answer plays the cancelled dialog and leaves the caller's path alone.
    if (dialogAnswer.empty()) return false;
    *path = dialogAnswer;
    return true;
  }
  int RunShadingMenu(int x, int y, bool, bool) override {
    shadingMenus.push_back({x, y});
    return shadingMenuAnswer;
  }
  bool RunModeNumberMask(uint8_t flags[64]) override {
    // The flags are copied before one of them is flipped, so the list holds the mask the frame
    // offered and not the one it gets back. A cancelled dialog is recorded too.
    modeMasks.emplace_back(flags, flags + 64);
    if (!modeMaskAnswer) return false;
    flags[6] ^= 1;  // mode number 6 shown or hidden
    return true;
  }
  bool HideScrollBars() const override { return hideScrollBars; }
  bool HideTabSheet() const override { return hideTabSheet; }
  std::string TabName(int tab) override { return "tab" + std::to_string(tab); }
  void ApplyTabColours() override { ++tabColours; }
  void FocusFrame() override { ++focuses; }
  void ActivateFrame() override { ++activations; }
  void SystemCommand(int command) override { systemCommands.push_back(command); }
  int RunDropMenu() override {
    ++dropMenus;
    return dropMenuAnswer;
  }
  void OpenDocument(const std::string& path) override { opened.push_back(path); }
  void UpdateViewList() override { ++viewLists; }
  bool IsMaximised() const override { return maximised; }
  bool IsMinimised() const override { return minimised; }
  // Slot 0 is the horizontal bar; any other part lands in slot 1. The four numbers are stored in
  // the order minimum, maximum, position, page.
  void SetScrollInfo(Part bar, int minimum, int maximum, int position, int page) override {
    scrollInfo[bar == kHorizontalScroll ? 0 : 1] = {minimum, maximum, position, page};
  }

  int width = 640;
  int height = 480;
  int dpi = 96;
  // Off by default, so CreatePart refuses the bars and panels. Tests that check positions of parts
  // switch it on before the parts are made.
  bool withParts = false;
  WindowLog log;
  int made = 0;
  int released = 0;
  int closes = 0;
  std::vector<Part> created;
  std::vector<Part> destroyed;
  std::array<std::array<int, 4>, ChildFrameHost::kPartCount> moves{};
  // Filled with -1 by a lambda called on the spot, because a plain {} would give 0, which means
  // hidden. With -1 a part that was never shown or hidden can be told from one that was hidden.
  std::array<int, ChildFrameHost::kPartCount> shown = [] {
    std::array<int, ChildFrameHost::kPartCount> all{};
    all.fill(-1);
    return all;
  }();
  std::vector<int> guideLines;  // drawn x, or -x-1 for an erased one
  std::vector<int> timers;
  std::string dialogAnswer;
  std::vector<std::array<int, 2>> shadingMenus;
  int shadingMenuAnswer = 0;
  std::vector<std::vector<uint8_t>> modeMasks;
  bool modeMaskAnswer = false;
  bool hideScrollBars = false;
  bool hideTabSheet = false;
  int tabColours = 0;
  int focuses = 0;
  int activations = 0;
  std::vector<int> systemCommands;
  int dropMenus = 0;
  int dropMenuAnswer = 0;
  std::vector<std::string> opened;
  bool maximised = false;
  bool minimised = false;
  std::array<std::array<int, 4>, 2> scrollInfo{};
  int viewLists = 0;
};

// Gives a document what it needs from the program without any window: a command name for its
// title, and a save dialog that acts as cancelled, so no test waits for a user.
class NewTitleDocumentHost : public DocumentHost {
 public:
  void EnableMainWindow(bool) override {}
  std::string CommandName(int) override { return "New"; }
  bool RunSaveDialog(const std::string&, const std::string&, std::string*) override { return false; }
  void AddToRecentFiles(const std::string&) override {}
  void TitleChanged(CNARODoc&) override {}
};

// The 2D application's shared data, scripted.
class ScriptedLink : public SharedProcessData {
 public:
  bool Create() override { return true; }
  bool Send(const std::string& request, const std::string& data) override {
    // The request is logged even when the link is set to be unreachable, so a test can check what
    // was asked in the failing case too.
    sent.push_back(request + " " + data);
    return reachable;
  }
  // Returns the scripted text whatever was sent; the test has to set the answer before it triggers
  // the request.
  std::string GetData() override { return answer; }

  bool reachable = true;
  std::string answer;
  std::vector<std::string> sent;
};

class ChildFrameTest : public ::testing::Test {
 protected:
  // The order matters. Process state is reset first, the message backend is in place before
  // anything can report, and the settings home points to the temporary folder before the first
  // setting is written. The document comes before the frame, because the frame is built on a
  // reference to it.
  void SetUp() override {
    ResetProcessState();
    SetMessageBackend(&messages_);
    SetSettingsHomeForTest(folder_.path().c_str());
    RegCtrl::SetRegString(2, (std::string(VAMO_SOURCE_DIR) + "/data/base/").c_str());
    SetSoftwareType(0);
    document_ = std::make_unique<CNARODoc>(documentHost_);
    // A failed assertion here ends SetUp before the frame exists. The test body is then skipped
    // but TearDown still runs, so TearDown has to cope with a fixture that is only partly built.
    ASSERT_TRUE(document_->OnNewDocument());
    frame_ = std::make_unique<CNAROFrame>(*document_, host_);
  }
  // The frame goes first because it refers to the document, and the document is closed before it
  // is deleted. The shared data pointer is cleared because a test may have set it to a local
  // ScriptedLink, which no longer exists at this point.
  void TearDown() override {
    frame_.reset();
    if (document_) document_->OnCloseDocument();
    document_.reset();
    SetSharedProcessData(nullptr);
    ResetProcessState();
  }

  // Goes through SendWindowMessage, so the frame's own message handling is tested and its answer
  // comes back directly. Integers choose this overload; pointers choose the template below.
  int64_t Send(uint32_t message, uint64_t code, int64_t data) {
    return SendWindowMessage(frame_.get(), message, code, data);
  }
  // Passes a pointer as the message's integer argument, string literals included. Type and length
  // are lost on the way, so the object must be what the code expects and must stay alive until the
  // call returns.
  template <typename T>
  int64_t Send(uint32_t message, uint64_t code, T* data) {
    return Send(message, code, reinterpret_cast<int64_t>(data));
  }
  // The messages posted to the frame since the last reset.
  std::vector<WindowMessageRecord> Posts() const {
    // Keeps records that were posted, not sent, and that are addressed to this frame. Nothing
    // delivers a posted message by itself: a test that wants its effect hands the record to
    // DeliverWindowMessage.
    std::vector<WindowMessageRecord> posts;
    for (const WindowMessageRecord& record : RecordedWindowMessages())
      if (!record.sent && record.window == frame_.get()) posts.push_back(record);
    return posts;
  }

  // Members are destroyed in reverse order, so the folder, the message recorder and the hosts
  // declared here outlive the document and the frame that use them.
  TempFolder folder_;
  RecordingMessages messages_;
  NewTitleDocumentHost documentHost_;
  RecordingFrameHost host_;
  std::unique_ptr<CNARODoc> document_;
  std::unique_ptr<CNAROFrame> frame_;
};

// ---- Creation and destruction ---------------------------------------------------

TEST_F(ChildFrameTest, CreatingTheFaceBuildsTheShadingDataInitialisesTheViewAndRendersOnce) {
  // A new document has no shading data. The check makes sure that the data found after the
  // creation was built by CreateRenderWindow and not already there.
  ASSERT_FALSE(document_->HasShadingData());
  ASSERT_TRUE(frame_->CreateRenderWindow());
  EXPECT_TRUE(frame_->HasRenderWindow());
  EXPECT_TRUE(document_->HasShadingData());
  EXPECT_EQ(host_.log.creates, 1);
  EXPECT_EQ(host_.log.renders, 1);
  EXPECT_TRUE(frame_->GetRenderWindow()->IsReady());
  EXPECT_EQ(frame_->GetRenderProperty().View().viewInitialised, 1);
  EXPECT_EQ(host_.shown[ChildFrameHost::kRenderArea], 1);
  EXPECT_EQ(host_.shown[ChildFrameHost::k2DFace], 0);
  // Comparing with the whole list also proves that exactly one timer was started.
  EXPECT_EQ(host_.timers, std::vector<int>{kFrameIdleTimer});
  // A second creation keeps the window.
  EXPECT_TRUE(frame_->CreateRenderWindow());
  // The second call answers true as well, so the count of windows made is what shows that the
  // existing one was reused.
  EXPECT_EQ(host_.made, 1);

  EXPECT_EQ(Send(kWmCommand, kCmdDestroyRenderWindow, 0), 1);
  EXPECT_FALSE(frame_->HasRenderWindow());
  EXPECT_EQ(host_.released, 1);
  EXPECT_EQ(host_.shown[ChildFrameHost::k2DFace], 1);
  EXPECT_TRUE(Posts().empty());  // not a viewer of the 2D application: the frame stays
}

TEST_F(ChildFrameTest, AFailedCreationDeletesTheWindowAndClosesAViewerFrame) {
  // Both editions run on the same frame: type 5 posts a close after the failure, type 0 posts
  // nothing. The posted messages are reset for each pass, so the second pass is judged by its own
  // messages alone.
  for (int softwareType : {0, 5}) {
    SCOPED_TRACE(softwareType);
    SetSoftwareType(softwareType);
    ResetWindowMessages();
    host_.log.createSucceeds = false;
    EXPECT_FALSE(frame_->CreateRenderWindow());
    EXPECT_FALSE(frame_->HasRenderWindow());
    const auto posts = Posts();
    if (softwareType == 5) {
      ASSERT_EQ(posts.size(), 1u);
      EXPECT_EQ(posts[0].message, kWmClose);
    } else {
      EXPECT_TRUE(posts.empty());
    }
  }
  // One release for each of the two failed attempts: a window whose creation fails is still given
  // back to the host before it is dropped.
  EXPECT_EQ(host_.released, 2);
}

// One command does both jobs, and which one is chosen depends on whether the window exists when
// the message arrives. That is why two queued toggles would cancel each other out.
TEST_F(ChildFrameTest, ToggleCommandCreatesThenDestroys) {
  EXPECT_EQ(Send(kWmCommand, kCmdToggleRenderWindow, 0), 1);
  EXPECT_TRUE(frame_->HasRenderWindow());
  EXPECT_EQ(Send(kWmCommand, kCmdToggleRenderWindow, 0), 1);
  EXPECT_FALSE(frame_->HasRenderWindow());
}

// ---- Layout --------------------------------------------------------------------

TEST_F(ChildFrameTest, LayoutGivesTheBarTheBottomStripAndThePanelItsShareOrItsMinimum) {
  struct Case {
    int width, dpi;
    int panelRight;  // where the panel ends
  };
  // 0.15 of (width - 6); at least 200 pixels at 96 dpi, scaled by the dpi.
  const Case cases[] = {{2006, 96, 300}, {640, 96, 200}, {300, 96, 200}, {640, 144, 300}};
  host_.withParts = true;
  frame_->GetRenderProperty().viewPanelShown = 1;
  ASSERT_TRUE(frame_->CreateRenderWindow());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    host_.width = c.width;
    host_.dpi = c.dpi;
    // The argument is the height of the control bar, so the panel, its slider and the 3D window
    // each end at 480 - 17 = 463.
    frame_->LayoutRenderArea(17);
    const auto& bar = host_.moves[ChildFrameHost::kControlBar];
    // The bar stops 17 pixels short of the right edge, which leaves the corner square to the size
    // grip checked below.
    EXPECT_EQ(bar, (std::array<int, 4>{0, 480 - 17, c.width - 17, 17}));
    EXPECT_EQ(host_.moves[ChildFrameHost::kViewPanel], (std::array<int, 4>{0, 0, c.panelRight, 463}));
    EXPECT_EQ(host_.moves[ChildFrameHost::kPanelSlider], (std::array<int, 4>{c.panelRight, 0, 6, 463}));
    EXPECT_EQ(host_.moves[ChildFrameHost::kRenderArea],
              (std::array<int, 4>{c.panelRight + 6, 0, std::max(0, c.width - c.panelRight - 6), 463}));
    EXPECT_EQ(host_.moves[ChildFrameHost::kSizeGrip], (std::array<int, 4>{c.width - 17, 463, 17, 17}));
  }
  // Without the panel flag the 3D window takes the whole width.
  host_.width = 640;
  host_.dpi = 96;
  frame_->GetRenderProperty().viewPanelShown = 0;
  // Changing the flag alone moves nothing. Control code 2 makes the frame lay out its face again,
  // and the 3D window then starts at 0 in place of 206.
  EXPECT_EQ(Send(kMsgRenderControl, 2, 0), 0);
  EXPECT_EQ(host_.shown[ChildFrameHost::kViewPanel], 0);
  EXPECT_EQ(host_.moves[ChildFrameHost::kRenderArea], (std::array<int, 4>{0, 0, 640, 463}));
}

TEST_F(ChildFrameTest, PanelSliderDragMovesTheGuideLineAndADropSetsTheSplit) {
  host_.withParts = true;
  frame_->GetRenderProperty().viewPanelShown = 1;
  ASSERT_TRUE(frame_->CreateRenderWindow());
  // The pointer holds the 6 pixel slider at its middle, so a pointer at 300 puts the guide at 297.
  // At 5000 the old line is erased (-298) before the new one is drawn at 634, so no more than one
  // line stands on the screen.
  Send(kMsgPanelSlider, 0, 300);   // guide at 297
  Send(kMsgPanelSlider, 0, 300);   // unchanged: nothing drawn
  Send(kMsgPanelSlider, 0, 5000);  // clamped to 640 - 6
  EXPECT_EQ(host_.guideLines, (std::vector<int>{297, -298, 634}));
  Send(kMsgPanelSlider, 2, 0);
  // The ratio is the slider's left edge over the range it can travel, 640 - 6 = 634; a drag to the
  // far right therefore gives exactly 1.
  EXPECT_DOUBLE_EQ(frame_->PanelSplitRatio(), 634.0 / 634.0);
  // A drop without a drag does nothing.
  host_.guideLines.clear();
  Send(kMsgPanelSlider, 3, 0);
  EXPECT_TRUE(host_.guideLines.empty());
}

// ---- Render requests (0x413) ---------------------------------------------------

TEST_F(ChildFrameTest, CameraBeforeTheWindowIsKeptAndTheWindowIsAskedFor) {
  RenderCameraRecord camera;
  // Eye and target are 4000 apart in y (-5000 to -1000), which is the target distance expected
  // below. The z values do not add to it: the eye's is stored negated, so -1600 and 1600 are the
  // same height.
  camera.eye[0] = 1000, camera.eye[1] = -5000, camera.eye[2] = -1600;
  camera.target[0] = 1000, camera.target[1] = -1000, camera.target[2] = 1600;
  camera.direction = 0;
  camera.elevation = -0.1f;
  EXPECT_EQ(Send(kMsgRenderRequest, 5, &camera), 0);
  // With no window to move, the frame keeps the camera and posts the toggle command. The window is
  // not opened inside the request itself, as the next check shows.
  EXPECT_TRUE(frame_->HasPendingCamera());
  EXPECT_FALSE(frame_->HasRenderWindow());
  auto posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].message, kWmCommand);
  EXPECT_EQ(posts[0].wParam, kCmdToggleRenderWindow);

  // The posted command opens the window with that camera.
  DeliverWindowMessage(frame_.get(), posts[0].message, posts[0].wParam, posts[0].lParam);
  ASSERT_TRUE(frame_->HasRenderWindow());
  // The kept camera is used up by the creation, so it is applied once.
  EXPECT_FALSE(frame_->HasPendingCamera());
  const RenderViewProperty& view = frame_->GetRenderProperty().View();
  EXPECT_FLOAT_EQ(view.eye[0], 1000);
  EXPECT_FLOAT_EQ(view.eye[1], -5000);
  EXPECT_FLOAT_EQ(view.eye[2], -1600);
  EXPECT_FLOAT_EQ(view.elevation, -0.1f);
  EXPECT_FLOAT_EQ(view.targetDistance, 4000);
  EXPECT_EQ(view.navigationType, 0);
}

TEST_F(ChildFrameTest, RequestWithoutCameraOnlyAsksForTheWindow) {
  // A null camera still asks for the window but leaves nothing pending, so the window opens with
  // the view it would have had anyway.
  EXPECT_EQ(Send(kMsgRenderRequest, 5, int64_t{0}), 0);
  EXPECT_FALSE(frame_->HasPendingCamera());
  EXPECT_EQ(Posts().size(), 1u);
}

TEST_F(ChildFrameTest, RequestsBeforeTheWindowOpensAskForItOnce) {
  // A read resets the camera and then asks for the window: two toggles
  // would open the window and close it again.
  Send(kMsgRenderRequest, 5, int64_t{0});
  Send(kMsgRenderRequest, 5, int64_t{0});
  auto posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  DeliverWindowMessage(frame_.get(), posts[0].message, posts[0].wParam, posts[0].lParam);
  ASSERT_TRUE(frame_->HasRenderWindow());
  // Closed again, the window is asked for anew.
  frame_->DestroyRenderWindow();
  // Earlier posts are cleared so that the count below shows the new request alone. It being posted
  // proves that the memory of having asked does not outlast the opening of the window.
  ResetWindowMessages();
  Send(kMsgRenderRequest, 5, int64_t{0});
  EXPECT_EQ(Posts().size(), 1u);
}

TEST_F(ChildFrameTest, RequestsThatNeedTheWindowAnswerZeroWithoutIt) {
  RenderCameraRecord camera;
  EXPECT_EQ(Send(kMsgRenderRequest, 2, int64_t{0}), 0);
  EXPECT_EQ(Send(kMsgRenderRequest, 4, &camera), 0);
  RenderKeyframeData keyframe;
  EXPECT_EQ(Send(kMsgRenderRequest, 14, &keyframe), 0);
  EXPECT_EQ(Send(kMsgIsViewButtonShown, 0, int64_t{0}), 0);
  EXPECT_EQ(Send(kMsgIsClipping, 0, int64_t{0}), 0);
  EXPECT_EQ(Send(kMsgChangeViewButtons, 0, int64_t{0}), 0);
  // Here 1 means failure: the screenshot code answers 0 for a saved picture, the opposite of the
  // request codes above, which answer 0 when there is no window.
  EXPECT_EQ(Send(kMsgRenderControl, 10, "shot.png"), 1);
  // Code 3 works without the window.
  RenderProperty* property = nullptr;
  // The caller passes the address of its own pointer and the frame writes the address of its
  // property into it. No copy is made, so later changes show through that pointer.
  EXPECT_EQ(Send(kMsgRenderRequest, 3, &property), 1);
  EXPECT_EQ(property, &frame_->GetRenderProperty());
}

TEST_F(ChildFrameTest, RequestsReachTheWindowAndThePropertyWithIt) {
  ASSERT_TRUE(frame_->CreateRenderWindow());
  EXPECT_EQ(Send(kMsgRenderRequest, 2, int64_t{0}), 1);
  // These flags only script the stub's answers. The two queries that follow show that the frame
  // passes the window's answer on unchanged.
  host_.log.viewButtonShown = true;
  host_.log.clipping = true;
  EXPECT_EQ(Send(kMsgIsViewButtonShown, 0, int64_t{0}), 1);
  EXPECT_EQ(Send(kMsgIsClipping, 0, int64_t{0}), 1);
  Send(kMsgChangeViewButtons, 0, int64_t{0});
  EXPECT_EQ(host_.log.viewButtonChanges, 1);
  // Taken as a base value and compared with one more, so rebuilds that happened during the
  // creation do not matter.
  const int rebuilds = host_.log.rebuilds;
  Send(kMsgRenderRequest, 18, int64_t{0});
  EXPECT_EQ(host_.log.rebuilds, rebuilds + 1);
  RenderClipPlaneRecord records[2];
  RenderClipPlaneList planes{records, 2};
  Send(kMsgRenderRequest, 16, &planes);
  EXPECT_EQ(host_.log.clipCount, 2);
  // A null list reaches the window as a count of 0 and so clears the planes; it is not ignored.
  // The -1 the log started with would show a call that never came.
  Send(kMsgRenderRequest, 16, int64_t{0});
  EXPECT_EQ(host_.log.clipCount, 0);

  // The message carries only the address of the flags and no length, so the sender must supply the
  // whole table even when a single layer, here number 7, is of interest.
  std::vector<uint8_t> flags(1550, 0);
  flags[7] = 2;
  Send(kMsgRenderRequest, 11, flags.data());
  EXPECT_EQ(frame_->GetRenderProperty().layerFlags[7], 2);
  int32_t params[32] = {};
  // The last of the 32 entries is set, so the check fails if the copy stops short.
  params[31] = 42;
  Send(kMsgRenderRequest, 17, params);
  EXPECT_EQ(frame_->GetRenderProperty().viewParams[31], 42);
  Send(kMsgRenderRequest, 10, "guide");
}

TEST_F(ChildFrameTest, CameraSetWhileTheWindowExistsMovesTheViewAndComesBack) {
  ASSERT_TRUE(frame_->CreateRenderWindow());
  RenderCameraRecord camera;
  camera.eye[0] = 100, camera.eye[1] = 200, camera.eye[2] = -1600;
  // The target lies at y 3200 and the eye at y 200, which gives the distance of 3000. Because the
  // window exists, the view changes at once and no command is posted, unlike the request before
  // the window opens.
  camera.target[0] = 100, camera.target[1] = 3200, camera.target[2] = 1600;  // 3000 ahead, level
  EXPECT_EQ(Send(kMsgRenderRequest, 5, &camera), 0);
  EXPECT_TRUE(Posts().empty());
  const RenderViewProperty& view = frame_->GetRenderProperty().View();
  EXPECT_FLOAT_EQ(view.targetDistance, 3000);
  RenderCameraRecord back;
  // Request 4 reads the camera back in the record that request 5 takes, with the target distance
  // worked out.
  EXPECT_EQ(Send(kMsgRenderRequest, 4, &back), 1);
  EXPECT_FLOAT_EQ(back.eye[1], 200);
  EXPECT_FLOAT_EQ(back.targetDistance, 3000);
  EXPECT_FLOAT_EQ(back.direction, 0);
}

TEST_F(ChildFrameTest, TheCameraIsStoredAsAKeyFrameAndTheFirstOneIsHandedOut) {
  ASSERT_TRUE(frame_->CreateRenderWindow());
  std::vector<std::string> thumbnails;
  // The first view was stored when the window was made.
  const int64_t stored = Send(kMsgRenderControl, 12, &thumbnails);
  EXPECT_EQ(stored, 1);
  Send(kMsgRenderControl, 13, int64_t{0});
  // The list is emptied before it is passed again, so it holds the second listing only.
  thumbnails.clear();
  EXPECT_EQ(Send(kMsgRenderControl, 12, &thumbnails), stored + 1);
  RenderKeyframeData first;
  // Marker values that the view is not expected to have: if the handler answered 1 without filling
  // in the position, the comparisons below would fail.
  first.position = {9, 9, 9};
  EXPECT_EQ(Send(kMsgRenderRequest, 14, &first), 1);
  const RenderViewProperty& view = frame_->GetRenderProperty().View();
  // Key frames hold positions as doubles and the view as floats, so the value is narrowed before
  // it is compared.
  EXPECT_FLOAT_EQ(static_cast<float>(first.position.x), view.eye[0]);
  EXPECT_FLOAT_EQ(static_cast<float>(first.position.z), view.eye[2]);
  // Jumping to a key frame moves the camera.
  RenderKeyframeData jump = first;
  jump.position.x += 500;
  EXPECT_EQ(Send(kMsgRenderRequest, 7, &jump), 0);
  // view is a reference into the property, so it shows the eye after the jump; the expected value
  // is the stored x plus 500.
  EXPECT_FLOAT_EQ(view.eye[0], static_cast<float>(first.position.x + 500));
}

TEST_F(ChildFrameTest, ThePlayButtonToursTheKeptViewsAndThePresetsTurnTheCamera) {
  ASSERT_TRUE(frame_->CreateRenderWindow());
  RenderProperty& property = frame_->GetRenderProperty();
  Database& db = document_->GetDatabase();
  // Only the home view is kept: nothing to play.
  EXPECT_FALSE(PrepareKeyframePlayback(&db, property));
  // Two more views; the list keeps them newest first behind the home view.
  property.View().eye[0] = 1000;
  Send(kMsgRenderControl, 13, int64_t{0});
  property.View().eye[0] = 2000;
  Send(kMsgRenderControl, 13, int64_t{0});
  ASSERT_TRUE(PrepareKeyframePlayback(&db, property));
  // Playback reverses the views behind the home view, so the tour runs home, 1000, 2000 in the
  // order they were taken.
  ASSERT_EQ(property.animationKeyframes.size(), 3u);
  EXPECT_DOUBLE_EQ(property.animationKeyframes[1].position.x, 1000);  // the oldest first
  EXPECT_DOUBLE_EQ(property.animationKeyframes[2].position.x, 2000);
  EXPECT_FLOAT_EQ(property.animationKeyframes[2].duration, 2.0f);
  CRenderWnd* window = frame_->GetRenderWindow();
  EXPECT_EQ(Send(kMsgRenderControl, 5, int64_t{0}), 0);
  EXPECT_EQ(window->Mode(), kNavAnimation);
  // Pause (request 8) and resume; stop (request 9).
  Send(kMsgRenderRequest, 8, int64_t{0});
  EXPECT_EQ(window->Mode(), kNavIdle);
  Send(kMsgRenderRequest, 8, int64_t{0});
  EXPECT_EQ(window->Mode(), kNavAnimation);
  Send(kMsgRenderRequest, 9, int64_t{0});
  EXPECT_EQ(window->Mode(), kNavIdle);
  // Request 1 plays the same key frames.
  Send(kMsgRenderRequest, 1, int64_t{0});
  EXPECT_EQ(window->Mode(), kNavAnimation);
  Send(kMsgRenderRequest, 9, int64_t{0});
  // Preset 1 looks straight down; preset 8 + i goes to kept view #i.
  Send(kMsgRenderControl, 14, int64_t{1});
  // The elevation is an angle in radians, and straight down is minus a quarter turn, -pi/2.
  EXPECT_NEAR(property.View().elevation, -1.5707963, 1e-5);
  // Value 10 means kept view 2. The index counts in the stored order (0 home, 1 the newest, 2 the
  // one before), so it leads to x 1000 and not to 2000.
  Send(kMsgRenderControl, 14, int64_t{8 + 2});
  EXPECT_NEAR(property.View().eye[0], 1000, 1e-3);
  // A fly to a key frame (request 6) starts from the home view.
  RenderKeyframeData to;
  to.position = {500, 0, -1600};
  to.duration = 4;
  Send(kMsgRenderRequest, 6, &to);
  EXPECT_EQ(window->Mode(), kNavAnimation);
  // The tour's three key frames are replaced, not extended: a flight has just its start and its
  // end.
  ASSERT_EQ(property.animationKeyframes.size(), 2u);
  RenderKeyframeData home;
  ASSERT_TRUE(GetStoredKeyframe(&db, 0, &home));
  EXPECT_DOUBLE_EQ(property.animationKeyframes[0].position.x, home.position.x);
  EXPECT_DOUBLE_EQ(property.animationKeyframes[1].position.x, 500);
}

TEST_F(ChildFrameTest, TheShadingMenusModeNumbersRemakeTheShadingData) {
  ASSERT_TRUE(frame_->CreateRenderWindow());
  Database& db = document_->GetDatabase();
  uint8_t before[64] = {};
  GetShadingModelMask(&db, before);
  // Menu answer 3 is the item that leads to the mode number mask. The mask dialog still answers
  // false at first, which is its cancel.
  host_.shadingMenuAnswer = 3;
  // Cancelled: nothing changes.
  Send(kMsgRenderControl, 1, int64_t{0});
  ASSERT_EQ(host_.modeMasks.size(), 1u);
  // The dialog is offered the mask the database holds, so what the user sees matches the drawing.
  EXPECT_EQ(host_.modeMasks[0], std::vector<uint8_t>(before, before + 64));
  host_.modeMaskAnswer = true;
  Send(kMsgRenderControl, 1, int64_t{0});
  uint8_t after[64] = {};
  GetShadingModelMask(&db, after);
  // The stub flips the lowest bit of entry 6, and the changed entry has to be found in the
  // database, not just in the dialog's buffer.
  EXPECT_EQ(after[6], before[6] ^ 1);
  // In the 3D edition the menu has no such item.
  SetSoftwareType(5);
  Send(kMsgRenderControl, 1, int64_t{0});
  // The stub menu still answers 3, but the count stays at 2: in edition 5 the frame does not run
  // the mask dialog even for that answer.
  EXPECT_EQ(host_.modeMasks.size(), 2u);
  SetSoftwareType(0);
}

TEST(RenderControlTextTest, SizedScreenshotsAndScreenPointsRoundTrip) {
  struct Case {
    int width, height;
    const char* text;
    int parsedWidth, parsedHeight;
    bool report;
  };
  // Writing and parsing are checked as a pair. A width of 15 is dropped although the height of 200
  // would do, so no size is written at all, and a text without a size is then read as a request
  // with a report.
  const Case cases[] = {
      {640, 480, "a.png>640,480", 640, 480, false},
      // Too small a size: the window's, reported.
      {15, 200, "a.png", 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = ScreenshotRequestText("a.png", c.width, c.height);
    EXPECT_EQ(text, c.text);
    const ScreenshotRequest request = ParseScreenshotRequest(text.c_str());
    EXPECT_EQ(request.path, "a.png");
    EXPECT_EQ(request.width, c.parsedWidth);
    EXPECT_EQ(request.height, c.parsedHeight);
    EXPECT_EQ(request.report, c.report);
  }
  // The frame reads the point back as two signed words.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{10, 20}, {-5, 700}, {1920, -1}}) {
    // x travels in the low 16 bits and y in the next 16. Reading them as signed words restores
    // negative points: -5 travels as 0xFFFB. Coordinates must therefore fit into 16 bits.
    const int64_t packed = PackScreenPoint(x, y);
    EXPECT_EQ(static_cast<int16_t>(packed & 0xFFFF), x);
    EXPECT_EQ(static_cast<int16_t>((packed >> 16) & 0xFFFF), y);
  }
}

// ---- A command's relays and picks ----------------------------------------------------

// A command as the tool commands use the frame: its view lies in the frame.
class RelayingCommand : public NaroCmd {
 public:
  // The database is the command's way to the frame: the command is given no window, and finds one
  // through a view registered with the database.
  explicit RelayingCommand(Database* db) : NaroCmd(false, false) { SetDatabase(db); }
  int OnPick3D(uint64_t pick, const double*) override {
    calls.push_back("pick " + std::to_string(pick));
    return 1;
  }
  int OnPick3DEx(uint64_t entity, const double* hit, const double* normal) override {
    // The point and the normal are cut to whole numbers for a readable log. The stub reports z -30
    // and normal -1, so "z 30 normal 1" proves that the sign was turned on the way to the command.
    calls.push_back("pickex " + std::to_string(entity) + " z " + std::to_string(static_cast<int>(hit[2])) + " normal " +
                    std::to_string(static_cast<int>(normal[2])));
    return 1;
  }
  int OnClick3D(const double*) override {
    calls.push_back("click");
    return 1;
  }
  std::vector<std::string> calls;
};

class CommandRelayTest : public ChildFrameTest {
 protected:
  void SetUp() override {
    ChildFrameTest::SetUp();
    // The canvas is tied to the frame and then added to the database. Without this, GetFrameWnd
    // would have no view to follow and the relays would not reach the frame.
    canvas_.m_pFrameWindow = frame_.get();
    Db().AddView(&canvas_);
  }
  void TearDown() override {
    // The view is taken out while the document still exists, because Db() goes through document_,
    // which the base TearDown deletes.
    Db().RemoveView(&canvas_);
    ChildFrameTest::TearDown();
  }
  Database& Db() { return document_->GetDatabase(); }
  ViewCanvas canvas_;
};

TEST_F(CommandRelayTest, TheCommandsCameraRelaysMoveTheFramesView) {
  RelayingCommand command(&Db());
  ASSERT_EQ(command.GetFrameWnd(), frame_.get());
  EXPECT_FALSE(command.HasRenderWnd());
  // The name is a marker: a failed GetRenderCamera must return false and leave the caller's record
  // as it was.
  RenderKeyframeData camera;
  camera.name = "kept";
  EXPECT_FALSE(command.GetRenderCamera(&camera));
  EXPECT_EQ(camera.name, "kept");
  EXPECT_EQ(command.GetRenderViewData(), &frame_->GetRenderProperty());
  // Without a 3D window a reset asks for one.
  command.ResetRenderCamera();
  EXPECT_EQ(Posts().size(), 1u);

  ASSERT_TRUE(frame_->CreateRenderWindow());
  EXPECT_TRUE(command.HasRenderWnd());
  ASSERT_TRUE(command.GetRenderCamera(&camera));
  const RenderViewProperty& view = frame_->GetRenderProperty().View();
  EXPECT_FLOAT_EQ(static_cast<float>(camera.position.x), view.eye[0]);
  // Moving, the camera flies there (an animation to the key frame);
  // otherwise it jumps.
  RenderKeyframeData there = camera;
  there.position.x += 1000;
  // The second argument chooses the way there. With 1 the window animates over two key frames, the
  // second being the target; with 0, used below, the view is set at once.
  command.SetRenderCamera(there, 1);
  CRenderWnd* window = frame_->GetRenderWindow();
  EXPECT_EQ(window->Mode(), kNavAnimation);
  const RenderProperty& property = frame_->GetRenderProperty();
  ASSERT_EQ(property.animationKeyframes.size(), 2u);
  EXPECT_DOUBLE_EQ(property.animationKeyframes[1].position.x, there.position.x);
  there.position.x += 500;
  command.SetRenderCamera(there, 0);
  // The jump comes while the flight is still running, and the idle mode shows that it ends the
  // animation instead of being overwritten by its next step.
  EXPECT_EQ(window->Mode(), kNavIdle);
  EXPECT_FLOAT_EQ(view.eye[0], static_cast<float>(there.position.x));
  command.SetRenderGuide("guide text");
  // The guide text is stored first and reaches the status line when the window refreshes it, so
  // the test asks for that refresh itself.
  frame_->GetRenderWindow()->UpdateStatusText();
  EXPECT_EQ(host_.log.statusText, "guide text");
}

TEST_F(CommandRelayTest, ClicksInTheFramesWindowReachThePickTargetCommand) {
  ASSERT_TRUE(frame_->CreateRenderWindow());
  CRenderWnd* window = frame_->GetRenderWindow();
  constexpr uint32_t kShiftKey = 0x0004;
  RelayingCommand command(&Db());
  // Registers the command with its database as the receiver of 3D picks. The database is returned,
  // which shows where the command was registered.
  EXPECT_EQ(command.SetPickTarget(&command), &Db());
  host_.log.pickEntity = 77;

  // A command that takes nothing leaves the clicks to the window.
  window->OnLButtonDown(kShiftKey, {320, 240});
  EXPECT_TRUE(command.calls.empty());
  // The press was left to the window and may have started a drag there. The matching release ends
  // it, so the next press starts from a clean mode.
  window->OnButtonUp(window->Mode());

  command.m_bPick3D = true;
  command.m_nPickOption = 3;
  window->OnLButtonDown(kShiftKey, {320, 240});
  EXPECT_EQ(host_.log.pickMode, 3);
  // One pick calls both handlers, the plain one first and then the one with point and normal. The
  // option 3 set above has arrived at the window as its selection mode.
  EXPECT_EQ(command.calls, (std::vector<std::string>{"pick 77", "pickex 77 z 30 normal 1"}));

  command.calls.clear();
  command.m_bClick3D = true;
  // Without Shift the press counts as a click: although m_bPick3D is still set, no pick is
  // delivered.
  window->OnLButtonDown(0, {320, 240});
  EXPECT_EQ(command.calls, std::vector<std::string>{"click"});

  // The database keeps a plain pointer to the command, which is a local of this test, so it has to
  // be unregistered before it goes out of scope.
  command.SetPickTarget(nullptr);
  EXPECT_EQ(Db().GetPickTarget(), nullptr);
}

// ---- Screenshots ---------------------------------------------------------------

TEST(ScreenshotRequestTest, PathAndOptionalSize) {
  struct Case {
    const char* text;
    const char* path;
    int width, height;
    bool report;
  };
  // Two rules show here. Whatever follows ">" is never part of the path, and an incomplete size
  // counts as none, giving 0 x 0. The report flag depends on the ">" being absent and not on
  // whether the size could be read.
  const Case cases[] = {
      {"p>640,480", "p", 640, 480, false},
      {"p>640", "p", 0, 0, false},
      {"/tmp/a.png", "/tmp/a.png", 0, 0, true},
      {"p>", "p", 0, 0, false},
      {"", "", 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ScreenshotRequest request = ParseScreenshotRequest(c.text);
    EXPECT_EQ(request.path, c.path);
    EXPECT_EQ(request.width, c.width);
    EXPECT_EQ(request.height, c.height);
    EXPECT_EQ(request.report, c.report);
  }
}

TEST_F(ChildFrameTest, ControlCode10SavesWithTheSizeItNamesAndAnswersOneOnFailure) {
  ASSERT_TRUE(frame_->CreateRenderWindow());
  host_.log.screenshots.clear();  // the first key frame's thumbnail
  EXPECT_EQ(Send(kMsgRenderControl, 10, "p>640,480"), 0);
  EXPECT_EQ(Send(kMsgRenderControl, 10, "p>640"), 0);
  EXPECT_EQ(Send(kMsgRenderControl, 10, "q.bmp"), 0);
  host_.log.screenshotSucceeds = false;
  EXPECT_EQ(Send(kMsgRenderControl, 10, "r.png"), 1);
  // The second entry shows the difference a bare ">" makes: "p>640" is saved at the window's size
  // like "q.bmp", but without a report.
  EXPECT_EQ(host_.log.screenshots,
            (std::vector<std::string>{"p 640x480", "p 0x0", "q.bmp 0x0 report", "r.png 0x0 report"}));
}

TEST_F(ChildFrameTest, ScreenshotCommandsWriteTheSeparatorAndAskForTheFile) {
  ASSERT_TRUE(frame_->CreateRenderWindow());
  host_.log.screenshots.clear();  // the first key frame's thumbnail
  // Messages from creating the window are dropped, so that the first bar entry read below belongs
  // to the screenshot commands.
  messages_.Clear();
  Send(kWmCommand, kCmdScreenshotFile, 0);  // cancelled dialog: nothing saved
  host_.dialogAnswer = folder_.path() + "/shot.png";
  Send(kWmCommand, kCmdScreenshotFile, 0);
  Send(kWmCommand, kCmdScreenshotClipboard, 0);
  EXPECT_EQ(host_.log.screenshots,
            (std::vector<std::string>{host_.dialogAnswer + " 0x0 report", "(clipboard) 0x0 report"}));
  std::string folder;
  Smp2Ctrl::Store().GetString("CaptureSaveFolder", folder);
  // The remembered folder is stored with its trailing slash: adding the bare file name gives the
  // full path again.
  EXPECT_EQ(folder + "shot.png", host_.dialogAnswer);
  const auto bar = messages_.MessageBarUtf8();
  ASSERT_FALSE(bar.empty());
  EXPECT_NE(bar[0].find("――――"), std::string::npos);
}

TEST(CapturePlanTest, SizesOfTheCapture) {
  struct Case {
    int clientWidth, clientHeight, width, height;
    CapturePlan expected;
  };
  // In both fitted cases the window's shorter side takes the larger thumbnail side. For 1000 x 600
  // and 124 x 100 the height is 124 and the width 124 x 1000 / 600 = 206.7, brought down to 204, a
  // multiple of 4. For 600 x 1000 and 200 x 300 the width is 300 and the height 500.
  const Case cases[] = {
      // Too small: the client size without fit.
      {640, 480, 15, 200, {false, 640, 480, 640, 480}},
      // The window's width rounded up to a multiple of 4.
      {801, 600, 0, 0, {false, 804, 600, 804, 600}},
      // A thumbnail keeps the centre of a capture with the window's aspect.
      {1000, 600, 124, 100, {true, 124, 100, 204, 124}},
      // A tall window.
      {600, 1000, 200, 300, {true, 200, 300, 300, 500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const CapturePlan plan = PlanCapture(c.clientWidth, c.clientHeight, c.width, c.height);
    EXPECT_EQ(plan.fit, c.expected.fit);
    EXPECT_EQ(plan.imageWidth, c.expected.imageWidth);
    EXPECT_EQ(plan.imageHeight, c.expected.imageHeight);
    EXPECT_EQ(plan.captureWidth, c.expected.captureWidth);
    EXPECT_EQ(plan.captureHeight, c.expected.captureHeight);
  }
}

// A 4 x 2 read-back: left half red, right half blue, the bottom row darker.
std::vector<uint8_t> SmallReadBack() {
  // Four bytes a pixel, rows from the top down, 32 bytes in all. Each of the four quarters has its
  // own colour, so a flipped, mirrored or channel-swapped image would be noticed.
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const uint8_t level = y == 0 ? 255 : 128;
      const bool left = x < 2;
      rgba.insert(rgba.end(), {static_cast<uint8_t>(left ? level : 0), 0, static_cast<uint8_t>(left ? 0 : level), 255});
    }
  return rgba;
}

TEST(CapturePlanTest, ImageStretchesTheClientAreaAndWritesPngAndBmp) {
  // No size is asked for and the width of 4 is already a multiple of 4, so the image has the size
  // of the read-back and its pixels can be compared one to one.
  const CapturePlan plan = PlanCapture(4, 2, 0, 0);
  const RenderImage image = MakeCaptureImage(SmallReadBack(), 4, 2, plan);
  ASSERT_EQ(image.width, 4);
  ASSERT_EQ(image.height, 2);
  EXPECT_EQ(image.rgb[0], 255);          // top left red
  EXPECT_EQ(image.rgb[3 * 3 + 2], 255);  // top right blue
  // The image has three bytes a pixel, so the second row starts at pixel 4, byte 12.
  EXPECT_EQ(image.rgb[4 * 3 + 0], 128);  // bottom left darker red

  TempFolder folder;
  std::string error;
  const std::string png = folder.path() + "/a.png";
  ASSERT_TRUE(WriteRenderImage(image, png, &error)) << error;
  RenderImage back;
  ASSERT_TRUE(ReadPngImage(png, &back));
  EXPECT_EQ(back.width, 4);
  EXPECT_EQ(back.rgb, image.rgb);

  // The upper-case extension is deliberate: the format is chosen by the extension without regard
  // to case.
  const std::string bmp = folder.path() + "/a.BMP";
  ASSERT_TRUE(WriteRenderImage(image, bmp, &error)) << error;
  std::ifstream in(bmp, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 54 bytes of headers and two rows of 4 x 3 = 12 bytes. BMP rows are padded to a multiple of 4,
  // and 12 needs no padding.
  ASSERT_EQ(bytes.size(), 54u + 2 * 12);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[28], 24);  // bits a pixel
  // Bottom-up rows, blue green red: the first pixel is the bottom left one.
  EXPECT_EQ(bytes[54 + 2], 128);
  EXPECT_EQ(bytes[54 + 0], 0);

  // An extension that is not supported is refused with an error that names a supported one; a
  // folder that does not exist is reported as a failure and not created.
  EXPECT_FALSE(WriteRenderImage(image, folder.path() + "/a.gif", &error));
  EXPECT_NE(error.find(".png"), std::string::npos);
  EXPECT_FALSE(WriteRenderImage(image, folder.path() + "/missing/a.png", &error));

  // A picture over an existing file replaces it whole and leaves nothing
  // beside it.
  const RenderImage wide = MakeCaptureImage(SmallReadBack(), 4, 2, PlanCapture(4, 2, 16, 16));
  ASSERT_TRUE(WriteRenderImage(wide, png, &error)) << error;
  ASSERT_TRUE(ReadPngImage(png, &back));
  EXPECT_EQ(back.width, wide.width);
  EXPECT_EQ(back.rgb, wide.rgb);
  int files = 0;
  // Each regular file adds 1. The refused .gif, the failed write and the replaced PNG must not
  // have left anything behind, temporary files included.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 2);  // a.png and a.BMP
}

// ---- Base point of the 2D application ------------------------------------------

TEST(BasePointAnswerTest, OnlyThreeReadableNumbersMakeAPoint) {
  struct Case {
    const char* answer;
    BasePointAnswer::Kind kind;
    double x, y;
    const char* error;
  };
  // Text after "ERROR:" is kept for the user. An answer that cannot be read, has too few numbers
  // or is empty is an error too, but with empty text, which lets the caller put its own message
  // there. The third number is required although only x and y are returned.
  const Case cases[] = {
      {"BASE:1,2,3", BasePointAnswer::kPoint, 1, 2, ""},
      {"BASE:-1500.5,2e3,0", BasePointAnswer::kPoint, -1500.5, 2000, ""},
      {"ERROR:text", BasePointAnswer::kError, 0, 0, "text"},
      {"BASE:x", BasePointAnswer::kError, 0, 0, ""},
      {"BASE:1,2", BasePointAnswer::kError, 0, 0, ""},
      {"", BasePointAnswer::kError, 0, 0, ""},
      {"garbage", BasePointAnswer::kError, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const BasePointAnswer answer = ParseBasePointAnswer(c.answer);
    EXPECT_EQ(answer.kind, c.kind);
    EXPECT_DOUBLE_EQ(answer.x, c.x);
    EXPECT_DOUBLE_EQ(answer.y, c.y);
    EXPECT_EQ(answer.error, c.error);
  }
}

TEST_F(ChildFrameTest, BasePointWarnsUnlessTheAnswerHoldsAPoint) {
  const std::string notFetched = "２Ｄの基準原点が取得できませんでした。";
  struct Case {
    bool reachable;
    const char* answer;
    int64_t result;
    std::string box;  // UTF-8; empty: none
  };
  // In the failing rows the box shows the other program's own text if it sent one, and the general
  // warning otherwise. The result is 0 only for a readable point.
  const Case cases[] = {
      {false, "", 1, notFetched},
      {true, "BASE:1,2,3", 0, ""},
      {true, "ERROR:図面がありません", 1, "図面がありません"},
      {true, "BASE:x", 1, notFetched},
      {true, "", 1, notFetched},
      {true, "garbage", 1, notFetched},
  };
  ScriptedLink link;
  SetSharedProcessData(&link);
  Database& db = document_->GetDatabase();
  // The drawing number 12 identifies the drawing to the 2D application; it comes back in the
  // request text checked below.
  db.SetDrawingInfo(12, "", "", {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    messages_.Clear();
    link.sent.clear();
    link.reachable = c.reachable;
    // The program handles its texts in Shift-JIS, so the UTF-8 literal is converted before it goes
    // in and the box text is converted back before it is compared.
    link.answer = Utf8ToSjis(c.answer);
    EXPECT_EQ(Send(kMsgRenderControl, 11, int64_t{1}), c.result);
    EXPECT_EQ(link.sent, std::vector<std::string>{"APP_VAMO_2D:BASEPOINT 12"});
    const auto boxes = messages_.BoxTextsUtf8();
    if (c.box.empty()) {
      EXPECT_TRUE(boxes.empty());
      // A fetched point is made visible as entities in the section shading list, so a list that is
      // not empty stands for the marker.
      EXPECT_FALSE(ShadingListEntities(db, ShadingList::kSection).empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0], c.box);
      EXPECT_EQ(SjisToUtf8(messages_.Boxes()[0].caption), "基準原点");
    }
  }
  // Show 0 removes the marker.
  EXPECT_EQ(Send(kMsgRenderControl, 11, int64_t{0}), 0);
  EXPECT_TRUE(ShadingListEntities(db, ShadingList::kSection).empty());
}

TEST_F(ChildFrameTest, WithoutThe2DApplicationTheBasePointIsNotFetched) {
  // No link has been installed in this test. The frame treats that like an application that does
  // not answer: the same warning and the same result of 1.
  EXPECT_EQ(Send(kMsgRenderControl, 11, int64_t{1}), 1);
  EXPECT_EQ(messages_.BoxTextsUtf8(), std::vector<std::string>{"２Ｄの基準原点が取得できませんでした。"});
}

// ---- Data mask and simple mode ---------------------------------------------------

TEST_F(ChildFrameTest, TextButtonsSwitchTheLowBitsOfTheDataMask) {
  ASSERT_TRUE(frame_->CreateRenderWindow());
  // Document and render property each hold a mask, so both start with the same value. Bits 4 and 5
  // are set to show that the text buttons leave them alone: 0x30 becomes 0x3F and then 0x30 again.
  document_->SetDataMask(0x30);
  frame_->GetRenderProperty().dataMask = 0x30;
  Send(kMsgRenderControl, 9, int64_t{0});
  EXPECT_EQ(document_->GetDataMask(), 0x3F);
  Send(kMsgRenderControl, 8, int64_t{0});
  EXPECT_EQ(document_->GetDataMask(), 0x30);
  EXPECT_TRUE(messages_.BoxTextsUtf8().empty());  // a small drawing: no warning
  Send(kMsgRenderControl, 15, int64_t{0});
  // The simple mode is a static of RenderProperty and not part of one frame, so it is switched off
  // again here and does not carry over.
  EXPECT_EQ(RenderProperty::s_bSimpleEnable, 1);
  Send(kMsgRenderControl, 16, int64_t{0});
  EXPECT_EQ(RenderProperty::s_bSimpleEnable, 0);
}

// ---- The 2D face -------------------------------------------------------------------

// The 2D view as the frame reaches it: every call written down.
class RecordingView : public ChildFrameView {
 public:
  // The words "send" and "post" keep calls that are carried out at once apart from those that wait
  // in the queue; the tests compare these texts exactly.
  int64_t SendCommand(uint32_t id, int64_t data) override {
    log.push_back("send " + std::to_string(id) + " " + std::to_string(data));
    return 0;
  }
  void PostCommand(uint32_t id, int64_t data) override {
    log.push_back("post " + std::to_string(id) + " " + std::to_string(data));
  }
  void RenameScreen(int tab, const std::string& name) override {
    log.push_back("rename " + std::to_string(tab) + " " + name);
  }
  void MoveTab(int tab, int position) override {
    log.push_back("move " + std::to_string(tab) + " " + std::to_string(position));
  }
  void InsertScreen(int tab, int side) override {
    log.push_back("insert " + std::to_string(tab) + " " + std::to_string(side));
  }
  void HideTab(int tab) override { log.push_back("hide " + std::to_string(tab)); }
  void TabMenu(int x, int y) override { log.push_back("menu " + std::to_string(x) + " " + std::to_string(y)); }
  bool IsBusyDrawing() override { return busy; }
  int DocumentViewCount() override { return viewCount; }
  void SetPendingReadPath(const std::string& path) override { log.push_back("path " + path); }
  void FrameClosing() override { log.push_back("closing"); }

  bool busy = false;
  int viewCount = 1;
  std::vector<std::string> log;
};

// One client size with different settings. The ratio is the share of the bottom row that goes to
// the tab sheet, from 0 to 1.
struct BarLayoutCase {
  const char* name;
  bool scrollBars, tabSheet;
  double ratio;
  FrameRect horizontalScroll, tabSheetRect, tabSlider;
  std::array<int, 4> view;  // left, top, right, bottom
};

TEST(BarLayout, TheBottomRowIsSharedByTabSheetAndScrollBarAsTheSettingsSay) {
  // A 640 x 480 client with bars 17 thick.
  const BarLayoutCase cases[] = {
      {"both, default split",
       true,
       true,
       0.75,
       {468, 463, 155, 17},
       {0, 463, 462, 17},
       {462, 463, 6, 17},
       {0, 0, 623, 463}},
      {"tab sheet hidden: the scroll bar spans the width",
       true,
       false,
       0.75,
       {0, 463, 623, 17},
       {0, 463, -6, 17},
       {-6, 463, 6, 17},
       {0, 0, 623, 463}},
      {"scroll bars hidden: the tab sheet spans the width",
       false,
       true,
       0.75,
       {646, 463, -6, 17},
       {0, 463, 640, 17},
       {640, 463, 6, 17},
       {0, 0, 640, 463}},
      {"both hidden: the view takes everything",
       false,
       false,
       0.75,
       {646, 480, -6, 17},
       {0, 480, 640, 17},
       {640, 480, 6, 17},
       {0, 0, 640, 480}},
      {"split at the right end",
       true,
       true,
       1.0,
       {623, 463, 0, 17},
       {0, 463, 617, 17},
       {617, 463, 6, 17},
       {0, 0, 623, 463}},
      {"split at the left end", true, true, 0.0, {6, 463, 617, 17}, {0, 463, 0, 17}, {0, 463, 6, 17}, {0, 0, 623, 463}},
  };
  // For the default split the slider can travel 640 - 17 - 6 = 617, and 0.75 x 617 = 462.75 is cut
  // to 462. The scroll bar starts after the slider at 468 and is 155 wide, up to 623. Negative
  // positions and widths occur in the rows where that part is hidden.
  for (const BarLayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const BarLayout layout = CalcBarLayout(0, 0, 640, 480, 17, c.scrollBars, c.tabSheet, c.ratio);
    EXPECT_EQ(layout.horizontalScroll, c.horizontalScroll);
    EXPECT_EQ(layout.tabSheet, c.tabSheetRect);
    EXPECT_EQ(layout.tabSlider, c.tabSlider);
    EXPECT_EQ((std::array<int, 4>{layout.left, layout.top, layout.right, layout.bottom}), c.view);
  }
  // The vertical scroll bar runs down the right edge above the row.
  EXPECT_EQ(CalcBarLayout(0, 0, 640, 480, 17, true, true, 0.75).verticalScroll, (FrameRect{623, 0, 17, 463}));
}

class ChildFrame2DTest : public ChildFrameTest {
 protected:
  void SetUp() override {
    ChildFrameTest::SetUp();
    // Switched on after the base SetUp has built the frame. That is early enough, because the bars
    // are made in OnCreateClient, which each test calls itself.
    host_.withParts = true;
  }
  std::array<int, 4> Moved(ChildFrameHost::Part part) const { return host_.moves[part]; }

  RecordingView view_;
};

TEST_F(ChildFrame2DTest, CreatingTheClientMakesEveryBarOrFailsTheFrame) {
  host_.withParts = false;
  EXPECT_FALSE(frame_->OnCreateClient(&view_));
  // A failed attempt leaves no view attached, so the frame can be given the same view again, as is
  // done below.
  EXPECT_EQ(frame_->View(), nullptr);
  // Without bars the tab sheet's messages have no target.
  EXPECT_EQ(Send(kMsgTabSheet, 0, int64_t{0}), 0);
  EXPECT_TRUE(view_.log.empty());

  host_.withParts = true;
  // The refused attempt has already recorded a request; it is cleared so that the list shows the
  // order of the successful attempt alone.
  host_.created.clear();
  ASSERT_TRUE(frame_->OnCreateClient(&view_));
  EXPECT_EQ(frame_->View(), &view_);
  EXPECT_EQ(host_.created, (std::vector<ChildFrameHost::Part>{
                               ChildFrameHost::kHorizontalScroll, ChildFrameHost::kVerticalScroll,
                               ChildFrameHost::kSizeGrip, ChildFrameHost::kTabSheet, ChildFrameHost::kTabSlider}));
  EXPECT_EQ(Moved(ChildFrameHost::kView), (std::array<int, 4>{0, 0, 623, 463}));
  EXPECT_EQ(Moved(ChildFrameHost::kTabSheet), (std::array<int, 4>{0, 463, 462, 17}));
}

TEST_F(ChildFrame2DTest, TheTabSliderIsShownOnlyWithBothScrollBarsAndTabSheet) {
  struct Case {
    bool hideScroll, hideTabs;
    int scroll, tabs, slider;
  };
  const Case cases[] = {{false, false, 1, 1, 1}, {true, false, 0, 1, 0}, {false, true, 1, 0, 0}, {true, true, 0, 0, 0}};
  ASSERT_TRUE(frame_->OnCreateClient(&view_));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hideScroll << c.hideTabs);
    host_.hideScrollBars = c.hideScroll;
    host_.hideTabSheet = c.hideTabs;
    // The frame asks the host for both settings on each call, so changing the flags has no effect
    // until this is called. The layout follows as well, as the last check shows.
    frame_->ApplyBarVisibility();
    EXPECT_EQ(host_.shown[ChildFrameHost::kHorizontalScroll], c.scroll);
    EXPECT_EQ(host_.shown[ChildFrameHost::kVerticalScroll], c.scroll);
    EXPECT_EQ(host_.shown[ChildFrameHost::kTabSheet], c.tabs);
    EXPECT_EQ(host_.shown[ChildFrameHost::kTabSlider], c.slider);
  }
  // Both hidden: the view has the whole client area.
  EXPECT_EQ(Moved(ChildFrameHost::kView), (std::array<int, 4>{0, 0, 640, 480}));
}

TEST_F(ChildFrame2DTest, DroppingTheTabSliderMovesTheSplitWithinTheRow) {
  ASSERT_TRUE(frame_->OnCreateClient(&view_));
  // The row runs from 0 to 623 - 6 = 617 for the slider's left edge; the
  // pointer holds the slider at its middle.
  struct Case {
    int x, split;
  };
  // 300 less half the slider's width is 297. 1 and -50 would fall below 0 and 2000 beyond 617, so
  // they are held at the ends of the row.
  for (const Case& c : {Case{300, 297}, Case{1, 0}, Case{-50, 0}, Case{2000, 617}}) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(Send(kMsgTabSlider, 0, int64_t{c.x}), 1);
    EXPECT_EQ(Moved(ChildFrameHost::kTabSheet), (std::array<int, 4>{0, 463, c.split, 17}));
    EXPECT_EQ(Moved(ChildFrameHost::kTabSlider), (std::array<int, 4>{c.split, 463, 6, 17}));
    EXPECT_EQ(Moved(ChildFrameHost::kHorizontalScroll), (std::array<int, 4>{c.split + 6, 463, 617 - c.split, 17}));
    // Stored as a share of the 617 pixel range and not in pixels, so the split keeps its place
    // when the frame changes size.
    EXPECT_DOUBLE_EQ(frame_->TabSplitRatio(), c.split / 617.0);
  }
  // The ratio outlives a resize of the frame.
  host_.width = 1240;
  frame_->OnSize();
  // The last drop left the ratio at 1, so at a width of 1240 the slider stands at the far end:
  // 1240 - 17 - 6 = 1217.
  EXPECT_EQ(Moved(ChildFrameHost::kTabSlider)[0], 1217);
  // Code 1 does nothing, any other code focuses the frame.
  EXPECT_EQ(Send(kMsgTabSlider, 1, int64_t{0}), 0);
  EXPECT_EQ(host_.focuses, 0);
  Send(kMsgTabSlider, 2, int64_t{0});
  EXPECT_EQ(host_.focuses, 1);
}

TEST_F(ChildFrame2DTest, TheTabSheetsCodesReachTheView) {
  ASSERT_TRUE(frame_->OnCreateClient(&view_));
  struct Case {
    uint64_t code;
    int a, b;
    const char* call;  // the view's call, "" for none
  };
  // The first value travels in the low word and the second in the high word. For the menu they are
  // signed screen coordinates, so 0xFFF6 arrives as -10. Codes 6 and 7 concern the host and not
  // the view, so no call is expected there.
  const Case cases[] = {
      {0, 2, 0, "send 30817 2"}, {1, 1, 0, "rename 1 tab1"}, {2, 1, 3, "move 1 3"},          {3, 4, 1, "insert 4 1"},
      {4, 3, 0, "hide 3"},       {5, 10, 20, "menu 10 20"},  {5, 0xFFF6, 20, "menu -10 20"}, {6, 0, 0, ""},
      {7, 30, 40, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    view_.log.clear();
    EXPECT_EQ(Send(kMsgTabSheet, c.code, int64_t{c.a} | (int64_t{c.b} << 16)), 1);
    EXPECT_EQ(view_.log, *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
  }
  // Checked after the loop: the colours were applied once and the shading menu opened once, at the
  // point packed into code 7.
  EXPECT_EQ(host_.tabColours, 1);
  EXPECT_EQ(host_.shadingMenus, (std::vector<std::array<int, 2>>{{30, 40}}));
}

// One drop and what must follow: the files opened as documents, the calls to the view, and whether
// the message about several files appears. menuAnswer scripts the user: 0 cancels, 1 opens, 2
// reads.
struct DropCase {
  const char* name;
  std::vector<std::string> paths;
  int menuAnswer;
  bool menuShown;
  std::vector<std::string> opened;
  std::vector<std::string> viewCalls;
  bool severalFilesError;
};

TEST_F(ChildFrame2DTest, DroppedFilesAreOpenedOrReadByTheirExtensions) {
  const DropCase cases[] = {
      {"two drawings of another program", {"/d/a.dwg", "/d/b.dwg"}, 0, false, {}, {}, true},
      {"a restored drawing opens without asking",
       {"/d/a.frm", "/d/b.tmp"},
       0,
       false,
       {"/d/a.frm", "/d/b.tmp"},
       {},
       false},
      {"open chosen", {"/d/a.db", "/d/b.FRM"}, 1, true, {"/d/a.db", "/d/b.FRM"}, {}, false},
      {"menu cancelled", {"/d/a.db"}, 0, true, {}, {}, false},
      {"read chosen for one drawing", {"/d/a.db"}, 2, true, {}, {"path /d/a.db", "send 31501 0"}, false},
      {"read chosen for two drawings", {"/d/a.db", "/d/b.db"}, 2, true, {}, {}, true},
      {"a file without extension is ignored",
       {"/d/plan", "/d/a.dxf"},
       0,
       false,
       {},
       {"path /d/a.dxf", "send 31504 0"},
       false},
      {"a dot in a folder is no extension", {"/d/v1.2/plan"}, 0, false, {}, {}, false},
      {"upper case", {"C:\\d\\A.DWG"}, 0, false, {}, {"path C:\\d\\A.DWG", "send 31503 0"}, false},
      {"jww", {"/d/a.jww"}, 0, false, {}, {"path /d/a.jww", "send 31529 0"}, false},
      {"2D family", {"/d/a.pvn"}, 0, false, {}, {"path /d/a.pvn", "send 31532 0"}, false},
      {"anything else", {"/d/a.wrl"}, 0, false, {}, {"path /d/a.wrl", "send 31509 0"}, false},
  };
  ASSERT_TRUE(frame_->OnCreateClient(&view_));
  // Opening takes several files at once, reading just one, because the view holds a single pending
  // path. Extensions are compared without regard to case, and a name without one is skipped before
  // files are counted: "plan" beside "a.dxf" still reads the DXF.
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    host_.dropMenus = 0;
    host_.dropMenuAnswer = c.menuAnswer;
    host_.opened.clear();
    view_.log.clear();
    messages_.Clear();
    // The path is handed to the view before the read command is sent. The command itself carries
    // 0, so the order of the two calls is part of what is checked.
    frame_->OnDropFiles(c.paths);
    EXPECT_EQ(host_.dropMenus, c.menuShown ? 1 : 0);
    EXPECT_EQ(host_.opened, c.opened);
    EXPECT_EQ(view_.log, c.viewCalls);
    EXPECT_EQ(messages_.BoxTextsUtf8(),
              c.severalFilesError ? std::vector<std::string>{"複数のファイルを同時に読み込むことはできません。"}
                                  : std::vector<std::string>{});
  }
  // With several views of the drawing the running command ends first.
  view_.viewCount = 2;
  // A second view changes the sequence: command 31112 is sent first, before the path is set and
  // the read begins.
  view_.log.clear();
  frame_->OnDropFiles({"/d/a.csv"});
  EXPECT_EQ(view_.log, (std::vector<std::string>{"send 31112 0", "path /d/a.csv", "send 31510 0"}));
}

TEST_F(ChildFrame2DTest, KeysGoToThe3DWindowAndEscapeEndsTheViewsStep) {
  ASSERT_TRUE(frame_->OnCreateClient(&view_));
  // Without the 3D window the frame translates no key.
  EXPECT_FALSE(frame_->PreTranslateKeyDown(kFrameKeyEscape, 0, false));
  ASSERT_TRUE(frame_->CreateRenderWindow());
  // Window switching stays with the MDI translation.
  EXPECT_FALSE(frame_->PreTranslateKeyDown(kFrameKeyTab, 0, true));
  EXPECT_FALSE(frame_->PreTranslateKeyDown(kFrameKeyF6, 0, true));
  // Page keys start the 3D window's key drive.
  EXPECT_TRUE(frame_->PreTranslateKeyDown(0x21, 0, false));
  EXPECT_TRUE(view_.log.empty());
  // An Esc the window does not use ends the view's step.
  EXPECT_TRUE(frame_->PreTranslateKeyDown(kFrameKeyEscape, 0, false));
  // The Esc counts as handled, and the view's command is posted and not sent, so it runs after
  // this key message is finished.
  EXPECT_EQ(view_.log, std::vector<std::string>{"post 31118 0"});
  // An Esc that stops an animation stays with the window.
  view_.log.clear();
  // Marks an animation as running. Esc is then used up by the 3D window, the answer is still true,
  // and the view's step must not end as well.
  frame_->GetRenderProperty().animationKind = 1;
  EXPECT_TRUE(frame_->PreTranslateKeyDown(kFrameKeyEscape, 0, false));
  EXPECT_TRUE(view_.log.empty());
}

TEST_F(ChildFrame2DTest, TheWheelDrawsSimplifiedUntilASecondHasPassed) {
  ASSERT_TRUE(frame_->CreateRenderWindow());
  CRenderWnd& window = *frame_->GetRenderWindow();
  // Simplified drawing has to be allowed first, so that the wheel can switch it on.
  window.SetSimplifiedAllowed(true);
  frame_->PreTranslateWheel(5000, 120, 10, 10, false, false);
  EXPECT_TRUE(window.IsSimplifiedNow());
  EXPECT_EQ(frame_->LastWheelTime(), 5000u);
  // 6000 is exactly 1000 ms after the wheel and still inside the period; 6001 is the first moment
  // past it. The time is then set to 0, which means that no wheel period is running.
  frame_->PreTranslateOther(6000);
  EXPECT_TRUE(window.IsSimplifiedNow());
  frame_->PreTranslateOther(6001);
  EXPECT_FALSE(window.IsSimplifiedNow());
  EXPECT_EQ(frame_->LastWheelTime(), 0u);
  // The message clock may wrap around.
  frame_->PreTranslateWheel(0xFFFFFF00u, 120, 10, 10, false, false);
  // Unsigned subtraction survives the wrap: 0x100 - 0xFFFFFF00 is 0x200, 512 ms, and still inside.
  // At 0x301 the difference is 0x401, 1025 ms, and the period is over.
  frame_->PreTranslateOther(0x100);
  EXPECT_TRUE(window.IsSimplifiedNow());
  frame_->PreTranslateOther(0x301);
  EXPECT_FALSE(window.IsSimplifiedNow());
  // A drag under way keeps drawing simplified when the period ends.
  frame_->PreTranslateWheel(10000, 120, 10, 10, false, false);
  ASSERT_TRUE(window.BeginDrag(kNavLeftDrag, false, {10, 10}));
  // Two seconds have passed, so the wheel time is cleared, but the drag is a reason of its own to
  // stay simplified.
  frame_->PreTranslateOther(12000);
  EXPECT_TRUE(window.IsSimplifiedNow());
  EXPECT_EQ(frame_->LastWheelTime(), 0u);
  // Without a 3D window the wheel is the default handling's.
  frame_->DestroyRenderWindow();
  // Both entry points answer false without a window, which leaves the message to the default
  // handling.
  EXPECT_FALSE(frame_->PreTranslateWheel(20000, 120, 10, 10, false, false));
  EXPECT_FALSE(frame_->OnMouseWheel(120, 10, 10, false, false));
}

TEST(FrameSnapping, EdgesNearTheClientOrANeighbourJumpOntoThem) {
  const SnapRect client{0, 0, 1000, 800};
  const std::vector<SnapRect> siblings{{300, 300, 600, 600}};
  const int all = kSnapLeft | kSnapTop | kSnapRight | kSnapBottom;
  struct Case {
    const char* name;
    SnapRect rect;
    int edges;
    bool moving;
    SnapRect expected;
  };
  // The client's edges attract directly, while a neighbour attracts with its 4 pixel border
  // overlapped. From the left, the right edge 295 goes to 300 + 4 = 304 and the frame moves by 9.
  // Moving shifts the whole rectangle and keeps its size; sizing changes the dragged edge alone.
  // An edge 11 away stays where it is.
  const Case cases[] = {
      {"near the client's top left", {8, -9, 208, 191}, all, true, {0, 0, 200, 200}},
      {"just out of reach", {11, 20, 211, 220}, all, true, {11, 20, 211, 220}},
      // The borders overlap: the left edge goes onto the neighbour's right
      // border (600 - 4).
      {"right of the neighbour", {603, 350, 803, 450}, all, true, {596, 350, 796, 450}},
      {"left of the neighbour", {95, 350, 295, 450}, all, true, {104, 350, 304, 450}},
      {"below the neighbour", {350, 605, 450, 705}, all, true, {350, 596, 450, 696}},
      {"edges on the same line", {305, 100, 405, 200}, all, true, {300, 100, 400, 200}},
      {"sizing moves only the dragged edge", {603, 350, 803, 450}, kSnapLeft, false, {596, 350, 803, 450}},
      {"sizing leaves other edges", {603, 350, 803, 450}, kSnapRight, false, {603, 350, 803, 450}},
      {"sizing the bottom onto the client", {10, 10, 100, 795}, kSnapBottom, false, {10, 10, 100, 800}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SnapFrameRect(c.rect, c.edges, c.moving, client, siblings, 4), c.expected);
  }
}

TEST_F(ChildFrame2DTest, ASnappedFrameStaysUntilThePointerHasMovedTenPixelsFurther) {
  const SnapRect client{0, 0, 2000, 2000};
  const std::vector<SnapRect> siblings{{300, 300, 600, 600}};
  // The frame is dragged to 7 pixels right of the neighbour's border.
  SnapRect rect{603, 350, 803, 450};
  frame_->OnMoving(&rect, client, siblings, false);
  EXPECT_EQ(rect, (SnapRect{596, 350, 796, 450}));
  // The pointer moves 3 more: still held.
  rect = {599, 350, 799, 450};
  frame_->OnMoving(&rect, client, siblings, false);
  EXPECT_EQ(rect, (SnapRect{596, 350, 796, 450}));
  // 8 more (18 from the border): the frame follows the pointer again.
  rect = {604, 350, 804, 450};
  frame_->OnMoving(&rect, client, siblings, false);
  EXPECT_EQ(rect, (SnapRect{614, 350, 814, 450}));
  // Shift: no snapping at all.
  rect = {598, 350, 798, 450};
  frame_->OnMoving(&rect, client, siblings, true);
  EXPECT_EQ(rect, (SnapRect{598, 350, 798, 450}));
  // Sizing obeys the same switch: with Shift the left edge stays at 598 although the neighbour's
  // border is 2 pixels away.
  frame_->OnSizing(kSnapLeft, &rect, client, siblings, true);
  EXPECT_EQ(rect, (SnapRect{598, 350, 798, 450}));
}

TEST_F(ChildFrame2DTest, AFrameWhoseViewIsDrawingIsNotClosed) {
  ASSERT_TRUE(frame_->OnCreateClient(&view_));
  // While the view is drawing, a close is answered with a message and dropped. It is not queued
  // for later, so after the drawing has ended the user has to close again, as the second Send
  // does.
  view_.busy = true;
  Send(kWmClose, 0, int64_t{0});
  EXPECT_EQ(host_.closes, 0);
  EXPECT_TRUE(Posts().empty());
  EXPECT_EQ(messages_.BoxTextsUtf8(), std::vector<std::string>{"再描画中です。\n再描画終了後に閉じてください。"});
  view_.busy = false;
  Send(kWmClose, 0, int64_t{0});
  EXPECT_EQ(host_.closes, 1);
  // The view is told once, for the close that went through; the refused one must not have reached
  // it.
  EXPECT_EQ(view_.log, std::vector<std::string>{"closing"});
}

TEST_F(ChildFrame2DTest, WindowCommandsBecomeSystemCommands) {
  ASSERT_TRUE(frame_->OnCreateClient(&view_));
  const std::pair<uint32_t, int> cases[] = {{kCmdNextWindow, kScNextWindow}, {kCmdPreviousWindow, kScPreviousWindow},
                                            {kCmdCloseWindow, kScClose},     {kCmdMaximiseWindow, kScMaximise},
                                            {kCmdRestoreWindow, kScRestore}, {kCmdMinimiseWindow, kScMinimise}};
  // The commands are cleared for each pass, so the comparison also proves that a window command
  // leads to exactly one system command.
  for (const auto& [command, system] : cases) {
    host_.systemCommands.clear();
    EXPECT_EQ(Send(kWmCommand, command, int64_t{0}), 1);
    EXPECT_EQ(host_.systemCommands, std::vector<int>{system}) << command;
  }
  Send(kWmCommand, kCmdPrintRenderView, int64_t{0});
  // Printing the 3D view is not done in the frame: it is handed to the view as a posted command.
  EXPECT_EQ(view_.log, std::vector<std::string>{"post 57607 0"});
  EXPECT_EQ(Send(kWmCommand, kCmdNewWindow, int64_t{0}), 0);
  // A command of the drawing's table (the part move a replacing read
  // posts, the figure information an answer posts) starts in the view.
  view_.log.clear();
  EXPECT_EQ(Send(kWmCommand, 32399, int64_t{0}), 1);
  EXPECT_EQ(Send(kWmCommand, 32402, int64_t{0}), 1);
  EXPECT_EQ(view_.log, (std::vector<std::string>{"post 32399 0", "post 32402 0"}));
  view_.log.clear();
  // Activation and deactivation reach the view as two different commands, sent and not posted, so
  // the view has reacted before the call returns.
  frame_->OnMdiActivate(true);
  frame_->OnMdiActivate(false);
  EXPECT_EQ(view_.log, (std::vector<std::string>{"send 30826 0", "send 30827 0"}));
}

TEST_F(ChildFrameTest, ASecondFrameOfTheDrawingNumbersBothTitles) {
  const std::string title = document_->GetTitle();
  EXPECT_EQ(frame_->Title(), title);
  {
    RecordingFrameHost secondHost;
    // The second frame registers with the document while it is built, and that alone changes the
    // first frame's title. Numbers follow the order of the document's frames. Leaving the block
    // destroys it, and the number disappears again.
    CNAROFrame second(*document_, secondHost);
    EXPECT_EQ(frame_->Title(), title + ":1");
    EXPECT_EQ(second.Title(), title + ":2");
  }
  EXPECT_EQ(frame_->Title(), title);
  EXPECT_EQ(document_->Frames(), std::vector<CNAROFrame*>{frame_.get()});
}

TEST_F(ChildFrameTest, ChangedSavedViewsAreListedAgainInEveryWindowOfTheDrawing) {
  RecordingFrameHost secondHost;
  // Shares the document with frame_, while otherFrame below belongs to another document and serves
  // as the counter-check.
  CNAROFrame second(*document_, secondHost);
  RecordingFrameHost otherHost;
  CNARODoc other(documentHost_);
  ASSERT_TRUE(other.OnNewDocument());
  {
    // The block destroys this frame before its document is closed, since the frame refers to the
    // document.
    CNAROFrame otherFrame(other, otherHost);
    // The request is sent to the second window only, yet the first one's list is updated too, so
    // the frame passes the change to the windows of its document and not just to itself.
    EXPECT_EQ(SendWindowMessage(&second, kMsgRenderRequest, 0, 0), 0);
  }
  other.OnCloseDocument();
  EXPECT_EQ(host_.viewLists, 1);
  EXPECT_EQ(secondHost.viewLists, 1);
  EXPECT_EQ(otherHost.viewLists, 0);
  // The drawing counts as changed: its next save writes the views.
  EXPECT_NE(document_->GetDatabase().IsDocumentModified(), 0);
}

TEST_F(ChildFrame2DTest, TheViewsExtentsSetTheScrollBars) {
  ASSERT_TRUE(frame_->OnCreateClient(&view_));
  // The arguments are the smallest x and y, the largest x and y, then left, top, right and bottom
  // of the part on show. The page is that part's size: 310 - 10 = 300 across and 220 - 20 = 200
  // down.
  frame_->SetScrollRanges(-100, -50, 900, 700, 10, 20, 310, 220);
  EXPECT_EQ(host_.scrollInfo[0], (std::array<int, 4>{-100, 900, 10, 300}));
  EXPECT_EQ(host_.scrollInfo[1], (std::array<int, 4>{-50, 700, 20, 200}));
}

TEST_F(ChildFrame2DTest, WindowCommandsAreEnabledByTheWindowsState) {
  ASSERT_TRUE(frame_->OnCreateClient(&view_));
  struct Case {
    const char* name;
    bool maximised, minimised, busy;
    // Enabled: close, maximise, restore, minimise.
    std::array<bool, 4> enabled;
  };
  // The rules behind the table: closing is barred only while the view draws, maximising only when
  // already maximised, minimising only when already minimised, and restoring needs one of these
  // two states.
  const Case cases[] = {
      {"normal", false, false, false, {true, true, false, true}},
      {"maximised", true, false, false, {true, false, true, true}},
      {"minimised", false, true, false, {true, true, true, false}},
      {"drawing", false, false, true, {false, true, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.maximised = c.maximised;
    host_.minimised = c.minimised;
    view_.busy = c.busy;
    const uint32_t ids[] = {kCmdCloseWindow, kCmdMaximiseWindow, kCmdRestoreWindow, kCmdMinimiseWindow};
    for (int i = 0; i < 4; ++i) {
      // Starts as enabled, so a false in the result must have been set by the frame.
      CommandState state{true, false};
      EXPECT_TRUE(frame_->UpdateCommand(ids[i], state, nullptr));
      EXPECT_EQ(state.enabled, c.enabled[i]) << ids[i];
    }
  }
  CommandState state{true, false};
  EXPECT_TRUE(frame_->UpdateCommand(kCmdNewWindow, state, nullptr));
  // The command counts as handled by the frame, but it is always offered as disabled here, which
  // matches the answer 0 it gives when it is sent.
  EXPECT_FALSE(state.enabled);
  // The 3D window's item: checked while it exists, indeterminate without
  // shading data.
  bool indeterminate = false;
  state = {true, false};
  EXPECT_TRUE(frame_->UpdateCommand(kCmdToggleRenderWindow, state, &indeterminate));
  EXPECT_EQ(state, (CommandState{true, false}));
  // The document has no shading data yet. Creating the window builds it, so afterwards the item is
  // checked and no longer indeterminate.
  EXPECT_TRUE(indeterminate);
  ASSERT_TRUE(frame_->CreateRenderWindow());
  EXPECT_TRUE(frame_->UpdateCommand(kCmdToggleRenderWindow, state, &indeterminate));
  EXPECT_EQ(state, (CommandState{true, true}));
  EXPECT_FALSE(indeterminate);
  // False means that the frame does not decide the state of this command, even with the 3D window
  // open.
  EXPECT_FALSE(frame_->UpdateCommand(kCmdRedrawRenderWindow, state, nullptr));
}

}  // namespace
