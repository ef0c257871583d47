#pragma once
// A 3D window on the recording GPU back end, with a host that records what
// the renderer asks of the window system, for the renderer's device, shader,
// state and clip-plane tests.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/window_messages.h"
#include "render3d/gpu_recording.h"
#include "render3d/layer_reset.h"
#include "render3d/render_property.h"
#include "render3d/render_wnd_d3d.h"

// The frame a window asks to close.
class FakeFrame : public Window {
 public:
  int64_t HandleWindowMessage(uint32_t, uint64_t, int64_t) override { return 0; }
};

class FakeViewButtons : public RenderViewButtons {
 public:
  explicit FakeViewButtons(std::vector<std::string>* calls, bool hidden) : calls_(calls), hidden_(hidden) {}
  void CheckPosition() override { calls_->push_back("CheckPosition"); }
  void ChangeDisplay() override { calls_->push_back("ChangeDisplay"); }
  bool IsHidden() const override { return hidden_; }
  void Activate(bool active) override { calls_->push_back(active ? "Activate" : "Deactivate"); }

 private:
  std::vector<std::string>* calls_;
  bool hidden_;
};

class FakeRenderHost : public RenderWindowHost, public GpuPresentTarget {
 public:
  int width = 640;
  int height = 480;
  bool occluded = false;
  bool hasTarget = true;
  bool inDialog = false;
  int retries = 0;
  // What MakeViewButtons answers: none, a shown panel or a hidden one.
  enum class Panel { kNone, kShown, kHidden } panel = Panel::kNone;
  std::vector<std::string> panelCalls;
  FakeFrame frame;

  void Reset() {
    width = 640;
    height = 480;
    occluded = false;
    hasTarget = true;
    inDialog = false;
    retries = 0;
    panel = Panel::kNone;
    panelCalls.clear();
    videoDialogFolders.clear();
    videoDialogAnswer.clear();
    keysDown.clear();
  }

  void ClientRect(int* left, int* top, int* right, int* bottom) const override {
    *left = 0;
    *top = 0;
    *right = width;
    *bottom = height;
  }
  Window* ParentFrame() override { return &frame; }
  GpuPresentTarget* PresentTarget() override { return hasTarget ? this : nullptr; }
  void RetryPresentLater() override { ++retries; }
  std::unique_ptr<RenderViewButtons> MakeViewButtons(Window*) override {
    if (panel == Panel::kNone) return nullptr;
    return std::make_unique<FakeViewButtons>(&panelCalls, panel == Panel::kHidden);
  }
  bool IsInDialog() const override { return inDialog; }
  // The video file dialog: the folder it was opened in, and its answer
  // (empty: cancelled).
  // Keys held (virtual-key codes).
  std::vector<int> keysDown;
  bool IsKeyDown(int key) const override {
    for (int k : keysDown)
      if (k == key) return true;
    return false;
  }
  std::vector<std::string> videoDialogFolders;
  std::string videoDialogAnswer;
  bool RunVideoFileDialog(const std::string& folder, std::string* path) override {
    videoDialogFolders.push_back(folder);
    if (videoDialogAnswer.empty()) return false;
    *path = videoDialogAnswer;
    return true;
  }

  void ClientSize(int* w, int* h) const override {
    *w = width;
    *h = height;
  }
  bool IsOccluded() const override { return occluded; }
};

// The renderer with its members open to the tests. Its frame only presents
// (the frame passes have tests of their own), so present recovery can be
// followed call by call.
class TestRenderWnd : public CRenderWndD3D {
 public:
  using CRenderWndD3D::CRenderWndD3D;
  using CRenderWndD3D::m_alpha;
  using CRenderWndD3D::m_blendState;
  using CRenderWndD3D::m_clipPlaneBuffer;
  using CRenderWndD3D::m_colorLayout;
  using CRenderWndD3D::m_colorPS;
  using CRenderWndD3D::m_colorVS;
  using CRenderWndD3D::m_depthOffState;
  using CRenderWndD3D::m_depthTestOnlyState;
  using CRenderWndD3D::m_depthTexture;
  using CRenderWndD3D::m_depthView;
  using CRenderWndD3D::m_depthWriteState;
  using CRenderWndD3D::m_flatLayout;
  using CRenderWndD3D::m_flatPS;
  using CRenderWndD3D::m_flatVS;
  using CRenderWndD3D::m_lightBuffer1;
  using CRenderWndD3D::m_lightBuffer2;
  using CRenderWndD3D::m_litLayout;
  using CRenderWndD3D::m_litPS;
  using CRenderWndD3D::m_litVS;
  using CRenderWndD3D::m_projectionBuffer;
  using CRenderWndD3D::m_rasterizer;
  using CRenderWndD3D::m_renderTargetView;
  using CRenderWndD3D::m_viewBuffer;
  using CRenderWndD3D::m_worldBuffer;
  using CRenderWndD3D::RasterizerKind;

  bool Render() override {
    ++renders;
    return Present();
  }
  int renders = 0;
};

class RenderWndD3DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRender3dLayer();
    ResetWindowMessages();
    // Cases that start over in one test begin with a fresh script and host.
    factory_.ClearFailures();
    factory_.Script() = RecordingScript();
    host_.Reset();
    messages_ = std::make_unique<RecordingMessages>();
    SetGpuFactory(&factory_);
    property_ = std::make_unique<RenderProperty>();
    window_ = std::make_unique<TestRenderWnd>(nullptr, property_.get());
    window_->SetHost(&host_);
  }
  void TearDown() override {
    window_.reset();
    SetGpuFactory(nullptr);
    SetRenderProcessLauncher(nullptr);
    SetRenderProgramFolderForTest("");
    messages_.reset();
    ResetRender3dLayer();
  }
  bool CreateWindow() { return window_->Create(7, 0, 0, host_.width, host_.height, &host_.frame); }

  // The bytes of a recorded buffer as floats.
  static std::vector<float> Floats(const GpuBuffer* buffer) {
    const auto* recorded = dynamic_cast<const RecordingBuffer*>(buffer);
    if (!recorded) return {};
    std::vector<float> values(recorded->bytes.size() / sizeof(float));
    std::memcpy(values.data(), recorded->bytes.data(), values.size() * sizeof(float));
    return values;
  }
  static std::string Name(const GpuObject* object) { return RecordingName(object); }

  RecordingGpuFactory factory_;
  FakeRenderHost host_;
  std::unique_ptr<RecordingMessages> messages_;
  std::unique_ptr<RenderProperty> property_;
  std::unique_ptr<TestRenderWnd> window_;
};
