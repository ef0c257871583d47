// The 3D window's device and swap chain: creation with the multisample
// probe and the hardware-to-software fallback, the offer to run the display
// check when neither works, the render target and depth buffer of the
// client size, resizing, presenting and the release of every device object.
//
// Presenting never waits: a covered window skips the frame and the host
// presents again later; a present failure gets one recovery (resize and
// redraw) in that frame, and when that fails too the window closes.
#include <spawn.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "render3d/render_property.h"
#include "render3d/render_wnd_d3d.h"

extern char** environ;

namespace {

const char* ShadingCaption() { return JpEn("シェーディング", "Shading"); }

// A software rasteriser (Mesa's llvmpipe) bins every triangle of a frame
// in heap blocks it frees when the frame is drawn: some 150 MB for a
// frame of a million triangles. With the C library's default the freed
// heap top goes back to the system after every frame and the next frame
// faults all of it in again, which costs more than drawing. The process
// keeps up to this much freed heap instead (once, when the first device
// is made); large single blocks still come from and go back to the
// system as before.
constexpr int kDeviceHeapKept = 512 << 20;
constexpr int kDeviceHeapLargeBlock = 32 << 20;

void KeepFrameHeap() {
#ifdef __GLIBC__
  static bool kept = false;
  if (kept) return;
  kept = true;
  // Setting either fixes both thresholds (the C library then stops
  // adjusting them): the large-block one is set to the most it adjusts to.
  mallopt(M_MMAP_THRESHOLD, kDeviceHeapLargeBlock);
  mallopt(M_TRIM_THRESHOLD, kDeviceHeapKept);
#endif
}

bool SpawnDetached(const std::string& path, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The check tool runs on its own; the program does not wait for it.
  return posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
}

RenderProcessLauncher g_launcher = nullptr;
std::string g_programFolderForTest;

}  // namespace

void SetRenderProcessLauncher(RenderProcessLauncher launcher) { g_launcher = launcher; }

std::string RenderProgramFolder() {
  if (!g_programFolderForTest.empty()) return g_programFolderForTest;
  std::vector<char> buffer(4096);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return std::string();
  std::string path(buffer.data(), static_cast<size_t>(length));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void SetRenderProgramFolderForTest(const std::string& folder) {
  g_programFolderForTest = folder;
  if (!g_programFolderForTest.empty() && g_programFolderForTest.back() != '/') g_programFolderForTest += '/';
}

CRenderWndD3D::CRenderWndD3D(Database* document, RenderProperty* property) : CRenderWnd(document, property) {}

CRenderWndD3D::~CRenderWndD3D() {
  // The window system normally destroyed the window first; a window that
  // never got that far still lets go of its device here (the views before
  // the device, as teardown orders them).
  // A video still being written ends with its window.
  if (m_videoOwner) EndVideo();
  Teardown();
}

bool CRenderWndD3D::Create([[maybe_unused]] int childId, [[maybe_unused]] int left, [[maybe_unused]] int top,
                           [[maybe_unused]] int right, [[maybe_unused]] int bottom, Window* parent) {
  m_presentTarget = m_host ? m_host->PresentTarget() : nullptr;
  if (!m_presentTarget) {
    MBErrorO(ShadingCaption(),
             JpEn("シェーディングウィンドウの作成に失敗しました。", "Failed to create the shading window."));
    return false;
  }
  if (!CreateDevice()) return false;
  if (m_host) m_viewButtons = m_host->MakeViewButtons(parent);
  return true;
}

void CRenderWndD3D::ClientSize(int* width, int* height) const {
  *width = 0;
  *height = 0;
  if (m_host) {
    int left = 0, top = 0, right = 0, bottom = 0;
    m_host->ClientRect(&left, &top, &right, &bottom);
    *width = right - left;
    *height = bottom - top;
  } else if (m_presentTarget) {
    m_presentTarget->ClientSize(width, height);
  }
  if (*width < 0) *width = 0;
  if (*height < 0) *height = 0;
}

bool CRenderWndD3D::ProbeMultisample(std::vector<std::pair<uint32_t, uint32_t>>* list) {
  GpuFactory* factory = CurrentGpuFactory();
  if (!factory) return false;
  std::unique_ptr<GpuDevice> probe;
  const GpuDriverType types[] = {GpuDriverType::kHardware, GpuDriverType::kSoftware, GpuDriverType::kReference};
  for (GpuDriverType type : types) {
    if (GpuSucceeded(factory->CreateDevice(type, &probe)) && probe) break;
    probe.reset();
  }
  if (!probe) return false;
  for (uint32_t count = 1; count <= 32; ++count) {
    uint32_t levels = 0;
    if (GpuSucceeded(probe->CheckMultisampleQualityLevels(GpuFormat::kR8G8B8A8Unorm, count, &levels)) && levels > 0) {
      list->emplace_back(count, levels - 1);
    }
  }
  return true;
}

void CRenderWndD3D::FillSwapChainDesc(uint32_t width, uint32_t height, GpuSwapChainDesc* desc) {
  *desc = GpuSwapChainDesc();
  desc->width = width;
  desc->height = height;
  desc->refreshNumerator = 60;
  desc->refreshDenominator = 1;
  desc->format = GpuFormat::kR8G8B8A8Unorm;
  desc->sampleCount = m_sampleCount;
  desc->sampleQuality = m_sampleQuality;
  desc->bufferUsage = kGpuBindRenderTarget;
  desc->bufferCount = 1;
  desc->outputWindow = m_presentTarget;
  desc->windowed = true;
  desc->flags = 0;
}

void CRenderWndD3D::ReportDeviceFailure() {
  std::string text = JpEn("3D表示できませんでした。\n", "Could not display in 3D.\n");
  text += JpEn("3D表示に対応できないディスプレイ設定の可能性があります。",
               "There is a possibility that the current display adapter settings does not support 3D View.");
  text += JpEn("\n\n詳細な内容は、チェックツールで確認できます。\nチェックツールで診断を行いますか？\n",
               "\n\nDetail information can be viewed using the check tool.\nDo you want to diagnose using the check "
               "tool.\n");
  if (MBErrorYN(ShadingCaption(), text.c_str(), 1) == kIdYes) {
    // Only the check tool installed beside the program is ever started.
    const std::string path = RenderProgramFolder() + "vidscout-sub";
    const std::vector<std::string> arguments = {GetSoftwareType() == 5 ? "/VM" : "/NR"};
    const bool started = g_launcher ? g_launcher(path, arguments) : SpawnDetached(path, arguments);
    if (!started) {
      MBErrorO(ShadingCaption(), JpEn("チェックツールの実行ファイルが見つかりませんでした。",
                                      "The execution file of the check tool was not found."));
    }
  } else {
    MBErrorO(ShadingCaption(), JpEn("3D表示できなかったため、対象のウィンドウを閉じます。",
                                    "The window will be closed as the 3D display failed."));
  }
}

bool CRenderWndD3D::CreateDevice() {
  if (RenderProperty::s_bEnableAntiAliasing) {
    std::vector<std::pair<uint32_t, uint32_t>> list;
    if (ProbeMultisample(&list) && !list.empty()) {
      m_sampleCount = list.back().first;
      m_sampleQuality = list.back().second;
    }
  } else {
    m_sampleCount = 1;
    m_sampleQuality = 0;
  }

  int width = 0, height = 0;
  ClientSize(&width, &height);
  GpuSwapChainDesc desc;
  FillSwapChainDesc(static_cast<uint32_t>(width), static_cast<uint32_t>(height), &desc);

  GpuFactory* factory = CurrentGpuFactory();
  bool created = false;
  if (factory) {
    for (GpuDriverType type : {GpuDriverType::kHardware, GpuDriverType::kSoftware}) {
      std::unique_ptr<GpuDevice> device;
      std::unique_ptr<GpuSwapChain> swapChain;
      if (GpuSucceeded(factory->CreateDeviceAndSwapChain(type, desc, &device, &swapChain)) && device && swapChain) {
        m_device = std::move(device);
        m_swapChain = std::move(swapChain);
        m_context = m_device->ImmediateContext();
        created = true;
        break;
      }
    }
  }
  if (!created) {
    ReportDeviceFailure();
    return false;
  }
  KeepFrameHeap();

  bool ok = true;
  if (!m_clipPlaneBuffer) {
    GpuBufferDesc clipDesc;
    clipDesc.byteWidth = 128;
    clipDesc.usage = GpuUsage::kDefault;
    clipDesc.bindFlags = kGpuBindConstantBuffer;
    ok = GpuSucceeded(m_device->CreateBuffer(clipDesc, nullptr, &m_clipPlaneBuffer));
  }
  ok = ok && CreateRenderTargets(0, 0, width, height);
  ok = ok && GpuSucceeded(CreateLitShader(0)) && GpuSucceeded(CreateLitShader(1));
  ok = ok && GpuSucceeded(CreateFlatShader(0)) && GpuSucceeded(CreateFlatShader(1));
  ok = ok && GpuSucceeded(CreateDepthStates()) && GpuSucceeded(CreateRasterizerStates()) &&
       GpuSucceeded(CreateBlendState());
  ok = ok && GpuSucceeded(CreateLightBuffers());
  ok = ok && GpuSucceeded(CreateTextFont());
  if (!ok) {
    Teardown();
    return false;
  }
  return true;
}

bool CRenderWndD3D::CreateRenderTargets(int left, int top, int right, int bottom) {
  if (!m_device || !m_context || !m_swapChain) return false;
  const int width = right - left, height = bottom - top;
  if (!m_renderTargetView) {
    GpuTexture2D* backBuffer = m_swapChain->BackBuffer();
    if (!backBuffer || !GpuSucceeded(m_device->CreateRenderTargetView(backBuffer, &m_renderTargetView))) return false;
  }
  if (!m_depthTexture) {
    GpuTextureDesc desc;
    desc.width = static_cast<uint32_t>(width > 0 ? width : 0);
    desc.height = static_cast<uint32_t>(height > 0 ? height : 0);
    desc.mipLevels = 1;
    desc.arraySize = 1;
    desc.format = GpuFormat::kD24UnormS8Uint;
    desc.sampleCount = m_sampleCount;
    desc.sampleQuality = m_sampleQuality;
    desc.usage = GpuUsage::kDefault;
    desc.bindFlags = kGpuBindDepthStencil;
    desc.cpuAccessFlags = 0;
    if (!GpuSucceeded(m_device->CreateTexture2D(desc, nullptr, &m_depthTexture))) return false;
  }
  if (m_depthTexture && !m_depthView) {
    const GpuDepthViewDimension dimension = (m_sampleCount == 1 && m_sampleQuality == 0)
                                                ? GpuDepthViewDimension::kTexture2D
                                                : GpuDepthViewDimension::kTexture2DMS;
    if (!GpuSucceeded(m_device->CreateDepthStencilView(m_depthTexture.get(), GpuFormat::kD24UnormS8Uint, dimension,
                                                       &m_depthView))) {
      return false;
    }
  }
  m_context->OMSetRenderTargets(m_renderTargetView.get(), m_depthView.get());
  GpuViewport viewport;
  viewport.x = 0;
  viewport.y = 0;
  viewport.width = static_cast<float>(width);
  viewport.height = static_cast<float>(height);
  viewport.minDepth = 0.0f;
  viewport.maxDepth = 1.0f;
  m_context->RSSetViewport(viewport);
  m_viewportWidth = width;
  m_viewportHeight = height;
  if (m_property && height > 0) m_property->aspect = static_cast<float>(width) / static_cast<float>(height);
  return true;
}

bool CRenderWndD3D::ResizeBuffers() {
  if (!m_device || !m_swapChain || !m_context || !m_deviceReady) return false;
  GpuSwapChainDesc desc;
  if (!GpuSucceeded(m_swapChain->GetDesc(&desc))) return false;
  m_context->OMSetRenderTargets(nullptr, nullptr);
  m_renderTargetView.reset();
  m_depthView.reset();
  m_depthTexture.reset();
  int width = 0, height = 0;
  ClientSize(&width, &height);
  if (!GpuSucceeded(m_swapChain->ResizeBuffers(desc.bufferCount, static_cast<uint32_t>(width),
                                               static_cast<uint32_t>(height), desc.format, desc.flags))) {
    return false;
  }
  return CreateRenderTargets(0, 0, width, height);
}

void CRenderWndD3D::OnSize(uint32_t type, [[maybe_unused]] int cx, [[maybe_unused]] int cy) {
  if (type != kSizeRestored && type != kSizeMaximized) return;
  int width = 0, height = 0;
  ClientSize(&width, &height);
  if (width > 0 && height > 0 && ResizeBuffers()) Render();
}

bool CRenderWndD3D::Present() {
  if (!m_swapChain) return false;
  const int32_t hr = m_swapChain->Present(0, 0);
  if (hr == kGpuStatusOccluded) {
    // Covered: nothing was shown. Skip this frame and let the host present
    // again later (a hidden window needs no retry).
    int width = 0, height = 0;
    ClientSize(&width, &height);
    if (width > 0 && height > 0 && m_host) m_host->RetryPresentLater();
    return true;
  }
  if (GpuSucceeded(hr)) return true;

  // A failure inside the recovery's own frame: the recovery reports it.
  if (m_inPresentRecovery) return false;
  if (DeviceRemovedReason() == kGpuOk) {
    m_inPresentRecovery = true;
    const bool recovered = ResizeBuffers() && Render();
    m_inPresentRecovery = false;
    if (recovered) return true;
  }
  m_deviceReady = 0;
  std::string text = JpEn("3Dの再表示ができませんでした。\n", "Failed to re-display 3D View.\n");
  text += JpEn("システム的なエラーが発生している可能性があります。\nMODUNを終了し、再度、3D表示を行ってください。\n",
               "A system error might have occurred.\nPlease end the 3D View and try to display it again.\n");
  MBErrorO(ShadingCaption(), text.c_str());
  RequestClose();
  return false;
}

int32_t CRenderWndD3D::DeviceRemovedReason() { return m_device ? m_device->DeviceRemovedReason() : kGpuInvalidArg; }

void CRenderWndD3D::Teardown() {
  if (m_context) m_context->ClearState();
  ReleaseTextObjects();
  m_captureTexture.reset();
  m_backgroundVertices.clear();
  m_backgroundVertices.shrink_to_fit();
  m_colorLayout.reset();
  m_dynamicVertexBuffer.reset();
  m_colorVS.reset();
  m_colorPS.reset();
  for (int v = 0; v < 2; ++v) {
    m_litVS[v].reset();
    m_litLayout[v].reset();
    m_litPS[v].reset();
    m_flatVS[v].reset();
    m_flatLayout[v].reset();
    m_flatPS[v].reset();
  }
  m_lightBuffer1.reset();
  m_lightBuffer2.reset();
  m_clipPlaneBuffer.reset();
  m_blendState.reset();
  m_depthWriteState.reset();
  m_depthTestOnlyState.reset();
  m_depthOffState.reset();
  for (auto& state : m_rasterizer) state.reset();
  m_overlayRasterizer.reset();
  m_worldBuffer.reset();
  m_viewBuffer.reset();
  m_projectionBuffer.reset();
  m_depthView.reset();
  m_depthTexture.reset();
  m_renderTargetView.reset();
  m_swapChain.reset();
  m_context = nullptr;
  m_device.reset();
}

void CRenderWndD3D::OnDestroy() { Teardown(); }

int64_t CRenderWndD3D::HandleWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
  switch (message) {
    case kWmSize:
      OnSize(static_cast<uint32_t>(wParam), static_cast<int>(lParam & 0xFFFF),
             static_cast<int>((lParam >> 16) & 0xFFFF));
      return 0;
    case kWmDestroy:
      OnDestroy();
      return 0;
    case kWmCommandHelp:
      return OnCommandHelp();
    case kWmHelpHitTest:
      return OnHelpHitTest();
    case kWmCommand:
      if ((wParam & 0xFFFF) == kIdHelp) {
        OnHelp();
        return 0;
      }
      break;
    default:
      break;
  }
  return CRenderWnd::HandleWindowMessage(message, wParam, lParam);
}
