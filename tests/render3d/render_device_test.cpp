// The 3D window's device: multisampling, the driver fallback and the
// display-check offer, render targets, resizing, presenting and teardown.
#include <filesystem>

#include "tests/render3d/render_wnd_d3d_fixture.h"

namespace {

struct LaunchRecord {
  std::string path;
  std::vector<std::string> arguments;
};
// Global because RecordLaunch is a free function with no access to the fixture. SetUp resets both
// variables, so no launch carries over into the next test or case.
std::vector<LaunchRecord> g_launches;
bool g_launchSucceeds = true;

// Records the call before answering, so a launch that is told to fail is still listed. The "tool
// missing" case depends on that.
bool RecordLaunch(const std::string& path, const std::vector<std::string>& arguments) {
  g_launches.push_back({path, arguments});
  return g_launchSucceeds;
}

class RenderDeviceTest : public RenderWndD3DTest {
 protected:
  void SetUp() override {
    RenderWndD3DTest::SetUp();
    g_launches.clear();
    g_launchSucceeds = true;
  }
  // Null when there is no depth texture or it is not a recording one, so the tests check the
  // pointer before reading the description.
  const RecordingTexture2D* DepthTexture() const {
    return dynamic_cast<const RecordingTexture2D*>(window_->m_depthTexture.get());
  }
  const RecordingDepthStencilView* DepthView() const {
    return dynamic_cast<const RecordingDepthStencilView*>(window_->m_depthView.get());
  }
};

// ---- Multisampling -----------------------------------------------------------------

struct MultisampleCase {
  const char* name;
  int antiAliasing;
  // Maps a sample count to the number of quality levels the fake device reports for it. Qualities
  // count from 0, so the highest usable one is that number minus 1.
  std::map<uint32_t, uint32_t> levels;
  uint32_t count;
  uint32_t quality;
  GpuDepthViewDimension dimension;
};

// With 8 samples at 4 levels the window must choose count 8 and quality 3; with 1 level the
// quality is 0. When the setting is off the same support list is ignored and plain 1 sample at
// quality 0 is used.
TEST_F(RenderDeviceTest, MultisamplingTakesTheHighestCountWithItsHighestQuality) {
  const MultisampleCase cases[] = {
      {"on, 1 2 4 8", 1, {{1, 1}, {2, 1}, {4, 1}, {8, 1}}, 8, 0, GpuDepthViewDimension::kTexture2DMS},
      {"on, 8 has 4 levels", 1, {{1, 1}, {2, 2}, {4, 3}, {8, 4}}, 8, 3, GpuDepthViewDimension::kTexture2DMS},
      {"on, only 1", 1, {{1, 1}}, 1, 0, GpuDepthViewDimension::kTexture2D},
      {"off", 0, {{1, 1}, {2, 1}, {4, 1}, {8, 1}}, 1, 0, GpuDepthViewDimension::kTexture2D},
  };
  for (const MultisampleCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // The setting and the support list go in after SetUp, which starts the case afresh, and before
    // CreateWindow, which chooses the sampling.
    RenderProperty::s_bEnableAntiAliasing = c.antiAliasing;
    factory_.Script().multisampleLevels = c.levels;
    ASSERT_TRUE(CreateWindow());
    EXPECT_EQ(window_->SampleCount(), c.count);
    EXPECT_EQ(window_->SampleQuality(), c.quality);
    GpuSwapChainDesc desc;
    ASSERT_EQ(window_->SwapChain()->GetDesc(&desc), kGpuOk);
    EXPECT_EQ(desc.sampleCount, c.count);
    EXPECT_EQ(desc.sampleQuality, c.quality);
    ASSERT_NE(DepthTexture(), nullptr);
    // Direct3D needs the depth buffer to have the same sample count as the render target it is
    // bound with, and the view's dimension must say whether the texture is multisampled.
    EXPECT_EQ(DepthTexture()->desc.sampleCount, c.count);
    EXPECT_EQ(DepthTexture()->desc.format, GpuFormat::kD24UnormS8Uint);
    ASSERT_NE(DepthView(), nullptr);
    EXPECT_EQ(DepthView()->dimension, c.dimension);
  }
}

TEST_F(RenderDeviceTest, ProbeUsesTheFirstDriverThatWorksAndListsSupportedCounts) {
  // Only the reference driver works here, so the probe has to fail twice before it succeeds: three
  // CreateDevice calls in the log.
  factory_.Script().deviceDrivers = {GpuDriverType::kReference};
  factory_.Script().multisampleLevels = {{1, 1}, {4, 2}, {32, 1}};
  std::vector<std::pair<uint32_t, uint32_t>> list;
  ASSERT_TRUE(window_->ProbeMultisample(&list));
  // The second number is the highest quality, not the level count: 4 samples with 2 levels become
  // {4, 1}. Counts that are not offered, such as 2 and 8, are left out.
  EXPECT_EQ(list, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}, {4, 1}, {32, 0}}));
  EXPECT_EQ(factory_.LogLines("CreateDevice ").size(), 3u);

  factory_.Script().deviceDrivers = {};
  list.clear();
  EXPECT_FALSE(window_->ProbeMultisample(&list));
  EXPECT_TRUE(list.empty());
}

// ---- Driver fallback and the display check --------------------------------------

TEST_F(RenderDeviceTest, SoftwareDriverServesSilentlyWhenHardwareFails) {
  // Hardware is tried first and fails, as the log line below shows; the software driver then takes
  // over and the user sees no message.
  factory_.Script().swapChainDrivers = {GpuDriverType::kSoftware};
  ASSERT_TRUE(CreateWindow());
  EXPECT_NE(window_->Device(), nullptr);
  EXPECT_TRUE(messages_->Boxes().empty());
  EXPECT_TRUE(factory_.LogContains("CreateDeviceAndSwapChain Hardware"));
}

// One run of the failed start: what the user answers, what the launcher returns, and what must
// follow. The software type chooses the tool's argument: 5 gives /VM and 1 gives /NR. A launch
// that is attempted but fails still counts as launched.
struct FailureCase {
  const char* name;
  int answer;
  int softwareType;
  bool launchWorks;
  bool launched;
  const char* argument;
  const char* secondBox;  // null: only the question
};

TEST_F(RenderDeviceTest, BothDriversFailingOffersTheCheckToolFromTheProgramsOwnFolder) {
  const FailureCase cases[] = {
      {"yes, type 5", kIdYes, 5, true, true, "/VM", nullptr},
      {"yes, other type", kIdYes, 1, true, true, "/NR", nullptr},
      {"yes, tool missing", kIdYes, 5, false, true, "/VM", "The execution file of the check tool was not found."},
      {"no", kIdNo, 5, true, false, "", "The window will be closed as the 3D display failed."},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // Everything is set before CreateWindow, because the question, its answer and the launch all
    // happen inside that call.
    SetEngMode(1);
    SetSoftwareType(c.softwareType);
    SetRenderProcessLauncher(&RecordLaunch);
    SetRenderProgramFolderForTest("/opt/vamo3d/bin");
    g_launchSucceeds = c.launchWorks;
    factory_.Script().swapChainDrivers = {};
    messages_->ScriptAnswers({c.answer});

    EXPECT_FALSE(CreateWindow());
    EXPECT_EQ(window_->Device(), nullptr);
    const std::vector<std::string> texts = messages_->BoxTextsUtf8();
    // A second box appears only after "no" or a failed launch. When the tool starts, the question
    // stays the only message, yet CreateWindow still returns false.
    ASSERT_EQ(texts.size(), c.secondBox ? 2u : 1u);
    EXPECT_EQ(texts[0],
              "Could not display in 3D.\nThere is a possibility that the current display adapter settings does "
              "not support 3D View.\n\nDetail information can be viewed using the check tool.\nDo you want to "
              "diagnose using the check tool.\n");
    EXPECT_EQ(messages_->Boxes()[0].buttons, BoxButtons::YesNo);
    if (c.secondBox) {
      EXPECT_EQ(texts[1], c.secondBox);
    }
    if (c.launched) {
      ASSERT_EQ(g_launches.size(), 1u);
      // The full path is expected, so the tool comes from the program's folder and not from a
      // search path. The folder was set without a closing slash.
      EXPECT_EQ(g_launches[0].path, "/opt/vamo3d/bin/vidscout-sub");
      EXPECT_EQ(g_launches[0].arguments, std::vector<std::string>{c.argument});
    } else {
      EXPECT_TRUE(g_launches.empty());
    }
  }
}

TEST_F(RenderDeviceTest, ProgramFolderIsTheFolderOfTheRunningProgram) {
  // On Linux this link points to the running executable, whatever the working directory is. The
  // expected folder ends with a slash.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(RenderProgramFolder(), exe.parent_path().string() + "/");
}

TEST_F(RenderDeviceTest, DefaultLauncherReportsAMissingToolWithoutAShell) {
  // The real launcher, pointed at a folder without the tool.
  SetEngMode(1);
  SetRenderProgramFolderForTest("/nonexistent-vamo3d-folder");
  factory_.Script().swapChainDrivers = {};
  messages_->ScriptAnswers({kIdYes});
  EXPECT_FALSE(CreateWindow());
  const std::vector<std::string> texts = messages_->BoxTextsUtf8();
  // The question comes first; the second box shows that the real launcher reports the missing file
  // as a failure instead of appearing to succeed.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1], "The execution file of the check tool was not found.");
}

TEST_F(RenderDeviceTest, WindowWithoutPresentTargetFailsWithABox) {
  SetEngMode(1);
  host_.hasTarget = false;
  EXPECT_FALSE(CreateWindow());
  EXPECT_EQ(messages_->BoxTextsUtf8(), std::vector<std::string>{"Failed to create the shading window."});
  // The missing target is noticed before any driver is tried, so the log has no creation call and
  // the user gets this plain message instead of the offer to run the check tool.
  EXPECT_TRUE(factory_.LogLines("CreateDeviceAndSwapChain").empty());
}

TEST_F(RenderDeviceTest, LaterCreationFailureTearsEverythingDownWithoutABox) {
  const char* kinds[] = {"buffer", "rtv", "texture",      "dsv",        "vs",
                         "layout", "ps",  "depthstencil", "rasterizer", "blend"};
  // By the time one of these objects is created, the device and swap chain already exist. Each
  // failure must release them again, or the window would be left half built. Unlike a driver
  // failure, it shows no message.
  for (const char* kind : kinds) {
    SCOPED_TRACE(kind);
    TearDown();
    SetUp();
    factory_.FailCreation(kind, 1);
    EXPECT_FALSE(CreateWindow());
    EXPECT_EQ(window_->Device(), nullptr);
    EXPECT_EQ(window_->SwapChain(), nullptr);
    EXPECT_EQ(window_->m_litVS[0], nullptr);
    EXPECT_EQ(window_->m_blendState, nullptr);
    EXPECT_TRUE(messages_->Boxes().empty());
  }
}

TEST_F(RenderDeviceTest, CreationMakesEveryDeviceObjectAndTheViewButtons) {
  host_.panel = FakeRenderHost::Panel::kShown;
  ASSERT_TRUE(CreateWindow());
  EXPECT_TRUE(window_->IsDeviceReady());
  EXPECT_NE(window_->m_renderTargetView, nullptr);
  EXPECT_NE(window_->m_clipPlaneBuffer, nullptr);
  // Eight planes of four 4-byte floats: 8 * 4 * 4 = 128 bytes.
  EXPECT_EQ(window_->m_clipPlaneBuffer->Desc().byteWidth, 128u);
  for (int v = 0; v < 2; ++v) {
    EXPECT_NE(window_->m_litVS[v], nullptr);
    EXPECT_NE(window_->m_litPS[v], nullptr);
    EXPECT_NE(window_->m_flatVS[v], nullptr);
    EXPECT_NE(window_->m_flatPS[v], nullptr);
  }
  // The vertex-colour program waits for its first use.
  EXPECT_EQ(window_->m_colorVS, nullptr);
  EXPECT_NE(window_->m_lightBuffer1, nullptr);
  EXPECT_NE(window_->m_lightBuffer2, nullptr);
  EXPECT_TRUE(window_->IsViewButtonShown());
  // The aspect ratio is taken from the 640 x 480 client area, about 1.333.
  EXPECT_FLOAT_EQ(property_->aspect, 640.0f / 480.0f);
  const std::vector<std::string> viewports = factory_.LogLines("RSSetViewport");
  ASSERT_FALSE(viewports.empty());
  // rfind with start 0 tests for a prefix, so the values after the size are not compared.
  EXPECT_EQ(viewports.back().rfind("RSSetViewport 0 0 640 480", 0), 0u) << viewports.back();
}

// ---- Resizing ----------------------------------------------------------------------

TEST_F(RenderDeviceTest, OnlyRestoreAndMaximiseWithAClientAreaResize) {
  ASSERT_TRUE(CreateWindow());
  struct Case {
    const char* name;
    uint32_t type;
    int width, height;
    bool resized;
  };
  const Case cases[] = {
      {"minimised", kSizeMinimized, 320, 200, false},
      {"restored, zero size", kSizeRestored, 0, 0, false},
      {"restored", kSizeRestored, 320, 200, true},
      {"maximised", kSizeMaximized, 1024, 768, true},
  };
  // The cases share one window, so log and render count are cleared each time. The two cases
  // without a resize run first and must leave the original buffers in place.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    factory_.ClearLog();
    window_->renders = 0;
    host_.width = c.width;
    host_.height = c.height;
    // Compared only where no resize is expected: a new texture could be given the address of the
    // released one, so a changed pointer would be no reliable proof of a resize.
    const auto before = window_->m_depthTexture.get();
    // The size message carries the width in the low 16 bits and the height in the high 16 bits:
    // 320 x 200 is 200 * 65536 + 320. The host reports the same size, so both sources agree.
    window_->HandleWindowMessage(kWmSize, c.type, (c.height << 16) | c.width);
    EXPECT_EQ(factory_.LogLines("ResizeBuffers").size(), c.resized ? 1u : 0u);
    EXPECT_EQ(window_->renders, c.resized ? 1 : 0);
    if (c.resized) {
      ASSERT_NE(DepthTexture(), nullptr);
      EXPECT_EQ(DepthTexture()->desc.width, static_cast<uint32_t>(c.width));
      EXPECT_EQ(DepthTexture()->desc.height, static_cast<uint32_t>(c.height));
      EXPECT_FLOAT_EQ(property_->aspect, static_cast<float>(c.width) / static_cast<float>(c.height));
    } else {
      EXPECT_EQ(window_->m_depthTexture.get(), before);
    }
  }
}

// No window has been created in this test, so there is no swap chain to resize and the call
// reports false.
TEST_F(RenderDeviceTest, ResizeDoesNothingWithoutADevice) { EXPECT_FALSE(window_->ResizeBuffers()); }

// ---- Presenting --------------------------------------------------------------------

TEST_F(RenderDeviceTest, CoveredWindowSkipsTheFrameAndAsksForALaterPresent) {
  ASSERT_TRUE(CreateWindow());
  host_.occluded = true;
  factory_.ClearLog();
  // Being covered is not an error: the call returns true and the host is asked once to present
  // later.
  EXPECT_TRUE(window_->Present());
  EXPECT_EQ(host_.retries, 1);
  // One present only: no waiting loop.
  EXPECT_EQ(factory_.LogLines("Present").size(), 1u);
  EXPECT_TRUE(messages_->Boxes().empty());

  // A hidden (empty) window needs no retry.
  host_.width = 0;
  host_.height = 0;
  EXPECT_TRUE(window_->Present());
  // Still 1 from the covered present above, so the empty window added no request of its own.
  EXPECT_EQ(host_.retries, 1);
}

TEST_F(RenderDeviceTest, PresentFailureWithIntactDeviceRecoversOnce) {
  ASSERT_TRUE(CreateWindow());
  window_->SetReady(true);
  // The first present fails and the one after the recovery succeeds. In between, the buffers are
  // resized once and the scene is drawn once, since the new buffers no longer hold the old frame.
  factory_.Script().presentResults = {kGpuFail, kGpuOk};
  factory_.ClearLog();
  EXPECT_TRUE(window_->Present());
  EXPECT_EQ(factory_.LogLines("ResizeBuffers").size(), 1u);
  EXPECT_EQ(window_->renders, 1);
  EXPECT_TRUE(window_->IsDeviceReady());
  EXPECT_TRUE(messages_->Boxes().empty());
  EXPECT_FALSE(window_->IsClosing());
}

// With an intact device one recovery is tried: present, resize, present again, then give up. A
// removed device cannot be helped by new buffers, so it fails after the first present without any
// resize.
TEST_F(RenderDeviceTest, PersistentPresentFailureFailsOnceWithoutRecursion) {
  struct Case {
    const char* name;
    int32_t removedReason;
    size_t presents;
    size_t resizes;
  };
  const Case cases[] = {
      {"device intact", kGpuOk, 2, 1},
      {"device removed", kGpuDeviceRemoved, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    SetEngMode(1);
    ASSERT_TRUE(CreateWindow());
    // Four failures are scripted though at most two are used, so a recovery that called itself
    // again would show up as extra presents in the log.
    factory_.Script().presentResults = {kGpuFail, kGpuFail, kGpuFail, kGpuFail};
    factory_.Script().deviceRemovedReason = c.removedReason;
    factory_.ClearLog();
    EXPECT_FALSE(window_->Present());
    EXPECT_EQ(factory_.LogLines("Present").size(), c.presents);
    EXPECT_EQ(factory_.LogLines("ResizeBuffers").size(), c.resizes);
    EXPECT_FALSE(window_->IsDeviceReady());
    EXPECT_EQ(messages_->BoxTextsUtf8(),
              std::vector<std::string>{"Failed to re-display 3D View.\nA system error might have occurred.\nPlease "
                                       "end the 3D View and try to display it again.\n"});
    // After the single message the window is closing and its device is no longer ready, which is
    // why the later resize is refused.
    EXPECT_TRUE(window_->IsClosing());
    // Nothing more happens on a window whose device failed.
    EXPECT_FALSE(window_->ResizeBuffers());
  }
}

TEST_F(RenderDeviceTest, PresentWithoutSwapChainIsFalse) { EXPECT_FALSE(window_->Present()); }

TEST_F(RenderDeviceTest, DeviceRemovedReasonWithoutDeviceIsInvalidArgument) {
  // Without a device there is nothing to ask, so the answer is a fixed error code; once a device
  // exists, its own reason is passed on unchanged.
  EXPECT_EQ(window_->DeviceRemovedReason(), kGpuInvalidArg);
  ASSERT_TRUE(CreateWindow());
  factory_.Script().deviceRemovedReason = kGpuDeviceReset;
  EXPECT_EQ(window_->DeviceRemovedReason(), kGpuDeviceReset);
}

// ---- Teardown ----------------------------------------------------------------------

TEST_F(RenderDeviceTest, DestroyReleasesEverythingAndMayRunTwice) {
  ASSERT_TRUE(CreateWindow());
  GpuContext* context = window_->Context();
  RenderDrawState state;
  // The vertex-colour program is made on first use, so it is used here to give the teardown that
  // program to release as well. The log is cleared afterwards, so its first line belongs to the
  // teardown.
  window_->UseColorShader(context);
  factory_.ClearLog();
  window_->HandleWindowMessage(kWmDestroy, 0, 0);
  // The order matters: clearing the state first makes the context let go of the objects bound to
  // it, and the device goes last, after everything that was created from it.
  EXPECT_EQ(factory_.Log().front(), "ClearState");
  EXPECT_EQ(factory_.Log().back().rfind("Release device#", 0), 0u) << factory_.Log().back();
  EXPECT_EQ(window_->Device(), nullptr);
  EXPECT_EQ(window_->Context(), nullptr);
  EXPECT_EQ(window_->SwapChain(), nullptr);
  EXPECT_EQ(window_->m_colorVS, nullptr);
  EXPECT_EQ(window_->m_worldBuffer, nullptr);
  const size_t lines = factory_.Log().size();
  window_->Teardown();
  // The second teardown finds all pointers null and must not add a single log line, neither a
  // release nor a state change.
  EXPECT_EQ(factory_.Log().size(), lines);
}

}  // namespace
