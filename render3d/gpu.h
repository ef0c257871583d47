#pragma once
// The GPU layer of the 3D view: a device, its immediate context and a swap
// chain per 3D window, shaped like the Direct3D 11 calls the renderer was
// designed around (staged and immutable buffers, input layouts, vertex and
// pixel programs compiled at run time, constant buffers in numbered slots,
// blend / depth-stencil / rasterizer state objects, plain and indexed draws,
// read-back of the back buffer).
//
// Back ends:
// - OpenGL 4.5 core (render3d/gpu_gl.h) in whatever GL context the host
//   makes current: a QOpenGLWidget's in the window, an EGL context without a
//   window in tests and for pictures made without a window.
// - A recording back end (render3d/gpu_recording.h) that keeps every call,
//   so tests can check pass order, states and draws without a GPU.
//
// Conventions (the same on every back end):
// - Results are 32-bit codes: 0 (kGpuOk) or a positive status is success, a
//   negative value a failure (the codes below).
// - Objects are owned by std::unique_ptr; destroying one that is still bound
//   to a context unbinds it there first. Buffers and textures made by one
//   device may be used by every other device of the same factory (the GL
//   back end keeps all its contexts in one share group), so the shading data
//   of a drawing can be drawn by each of its windows.
// - Clip space is Direct3D's: depth 0..1, the origin of the viewport at the
//   top left; a triangle whose vertices run counter-clockwise on the screen
//   is front-facing when the rasterizer state says frontCounterClockwise.
// - Shader sources are GLSL 4.50 text without a #version line. One source
//   holds both programs: CompileShader puts "#version 450 core" and
//   "#define VS 1" (profile "vs_...") or "#define PS 1" (profile "ps_...")
//   in front, so the source selects its part with #ifdef VS / #ifdef PS.
//   Input element i of a layout feeds vertex attribute location i. Constant
//   buffer slot n is the std140 uniform block of binding n; shader resource
//   and sampler slot n are the sampler2D of binding n. A vertex program that
//   writes gl_ClipDistance switches the eight clip distances on for its
//   draws.
// - Matrices go into constant buffers as the renderer keeps them (row-vector
//   matrices uploaded transposed), so a GLSL program computes
//   `vec4(position, 1) * World * View * Projection`.
//
// UI thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// ---- Result codes ---------------------------------------------------------------

constexpr int32_t kGpuOk = 0;
constexpr int32_t kGpuFail = static_cast<int32_t>(0x80004005u);
constexpr int32_t kGpuOutOfMemory = static_cast<int32_t>(0x8007000Eu);
constexpr int32_t kGpuInvalidArg = static_cast<int32_t>(0x80070057u);
constexpr int32_t kGpuUnsupported = static_cast<int32_t>(0x887A0004u);
constexpr int32_t kGpuDeviceRemoved = static_cast<int32_t>(0x887A0005u);
constexpr int32_t kGpuDeviceReset = static_cast<int32_t>(0x887A0007u);
// Present: the window is covered; nothing was shown.
constexpr int32_t kGpuStatusOccluded = 0x087A0001;

inline bool GpuSucceeded(int32_t code) { return code >= 0; }

// ---- Descriptions ---------------------------------------------------------------

enum class GpuDriverType { kHardware, kSoftware, kReference };

enum class GpuFormat {
  kUnknown,
  kR8G8B8A8Unorm,   // colour targets, the glyph atlas
  kR8Unorm,         // single-channel textures
  kD24UnormS8Uint,  // depth-stencil
  kR32G32Float,     // vertex attributes
  kR32G32B32Float,
  kR32G32B32A32Float,
  kR8G8B8A8UnormAttr,  // a 32-bit colour attribute, normalised to 0..1
  kR32Uint,            // a 32-bit integer attribute; index buffers
  kR16Uint,            // index buffers
};

enum class GpuUsage { kDefault, kImmutable, kDynamic, kStaging };

enum GpuBindFlag : uint32_t {
  kGpuBindVertexBuffer = 0x1,
  kGpuBindIndexBuffer = 0x2,
  kGpuBindConstantBuffer = 0x4,
  kGpuBindShaderResource = 0x8,
  kGpuBindRenderTarget = 0x20,
  kGpuBindDepthStencil = 0x40,
};

enum GpuCpuAccessFlag : uint32_t {
  kGpuCpuWrite = 0x10000,
  kGpuCpuRead = 0x20000,
};

struct GpuBufferDesc {
  uint32_t byteWidth = 0;
  GpuUsage usage = GpuUsage::kDefault;
  uint32_t bindFlags = 0;
  uint32_t cpuAccessFlags = 0;
};

struct GpuTextureDesc {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t mipLevels = 1;
  uint32_t arraySize = 1;
  GpuFormat format = GpuFormat::kUnknown;
  uint32_t sampleCount = 1;
  uint32_t sampleQuality = 0;
  GpuUsage usage = GpuUsage::kDefault;
  uint32_t bindFlags = 0;
  uint32_t cpuAccessFlags = 0;
};

enum class GpuDepthViewDimension { kTexture2D, kTexture2DMS };

// One element of an input layout (slot 0, per vertex).
struct GpuInputElement {
  const char* semantic = "";  // "POSITION", "NORMAL", "COLOR", ...
  uint32_t semanticIndex = 0;
  GpuFormat format = GpuFormat::kUnknown;
  uint32_t inputSlot = 0;
  uint32_t byteOffset = 0;
};

enum class GpuTopology { kTriangleList, kTriangleStrip, kLineList, kLineStrip };

enum class GpuBlendFactor { kZero, kOne, kSrcAlpha, kInvSrcAlpha };

struct GpuBlendDesc {
  bool alphaToCoverage = false;
  bool independentBlend = false;
  bool blendEnable = false;  // render target 0
  GpuBlendFactor srcColour = GpuBlendFactor::kOne;
  GpuBlendFactor dstColour = GpuBlendFactor::kZero;
  GpuBlendFactor srcAlpha = GpuBlendFactor::kOne;
  GpuBlendFactor dstAlpha = GpuBlendFactor::kZero;
  uint8_t writeMask = 0xF;  // red 1, green 2, blue 4, alpha 8; operations are all "add"
};

enum class GpuComparison { kNever, kLess, kEqual, kLessEqual, kGreater, kNotEqual, kGreaterEqual, kAlways };

struct GpuDepthStencilDesc {
  bool depthEnable = true;
  bool depthWriteAll = true;  // false: the depth is tested but not written
  GpuComparison depthFunc = GpuComparison::kLess;
  bool stencilEnable = false;
  uint8_t stencilReadMask = 0;
  uint8_t stencilWriteMask = 0;
};

enum class GpuFillMode { kWireframe, kSolid };
enum class GpuCullMode { kNone, kFront, kBack };

struct GpuRasterizerDesc {
  GpuFillMode fill = GpuFillMode::kSolid;
  GpuCullMode cull = GpuCullMode::kBack;
  bool frontCounterClockwise = false;
  int32_t depthBias = 0;
  float depthBiasClamp = 0;
  float slopeScaledDepthBias = 0;
  bool depthClip = true;
  bool scissor = false;
  bool multisample = false;
  bool antialiasedLines = false;
};

enum class GpuFilter { kPoint, kLinear, kAnisotropic };

struct GpuSamplerDesc {
  GpuFilter filter = GpuFilter::kLinear;
  uint32_t maxAnisotropy = 1;
  bool clampToEdge = true;  // false: wrap
};

struct GpuViewport {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  float minDepth = 0;
  float maxDepth = 1;
};

// Where a swap chain shows its pictures: the 3D window (or nothing, for
// pictures made without a window). Implemented by the host.
class GpuPresentTarget {
 public:
  virtual ~GpuPresentTarget() = default;
  // The client area in pixels (0 x 0 while minimised or hidden).
  virtual void ClientSize(int* width, int* height) const = 0;
  // True while the window is covered completely, so presenting is useless.
  virtual bool IsOccluded() const = 0;
  // The GL back end: the framebuffer object a present copies into (0: the
  // context's default framebuffer). Other back ends ignore it.
  virtual uint32_t NativeFramebuffer() const { return 0; }
  // Called after every successful present (the host schedules its repaint).
  virtual void Presented() {}
  // True when a frame copied now would show only at the host's next paint,
  // which presents the kept back buffer again: the copy then waits for that
  // paint instead of being made twice.
  virtual bool DefersCopy() const { return false; }
};

struct GpuSwapChainDesc {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t refreshNumerator = 60;
  uint32_t refreshDenominator = 1;
  GpuFormat format = GpuFormat::kR8G8B8A8Unorm;
  uint32_t sampleCount = 1;
  uint32_t sampleQuality = 0;
  uint32_t bufferUsage = kGpuBindRenderTarget;
  uint32_t bufferCount = 1;
  GpuPresentTarget* outputWindow = nullptr;  // not owned
  bool windowed = true;
  uint32_t flags = 0;
};

// Present flags.
constexpr uint32_t kGpuPresentTest = 0x1;  // only asks whether presenting would show anything

// Clear flags of a depth-stencil view.
constexpr uint32_t kGpuClearDepth = 0x1;
constexpr uint32_t kGpuClearStencil = 0x2;

// ---- Objects ----------------------------------------------------------------------

class GpuObject {
 public:
  GpuObject() = default;
  GpuObject(const GpuObject&) = delete;
  GpuObject& operator=(const GpuObject&) = delete;
  virtual ~GpuObject() = default;
};

class GpuBuffer : public GpuObject {
 public:
  virtual GpuBufferDesc Desc() const = 0;
};

class GpuTexture2D : public GpuObject {
 public:
  virtual GpuTextureDesc Desc() const = 0;
};

class GpuRenderTargetView : public GpuObject {};
class GpuDepthStencilView : public GpuObject {};
class GpuShaderResourceView : public GpuObject {};
class GpuSamplerState : public GpuObject {};
class GpuBlendState : public GpuObject {};
class GpuDepthStencilState : public GpuObject {};
class GpuRasterizerState : public GpuObject {};
class GpuInputLayout : public GpuObject {};
class GpuVertexShader : public GpuObject {};
class GpuPixelShader : public GpuObject {};

// A compiled program part (what CompileShader hands to the shader and layout
// makers).
class GpuShaderCode : public GpuObject {
 public:
  virtual const std::string& Profile() const = 0;
};

// Access of a mapping.
enum class GpuMapMode { kRead, kWrite, kReadWrite, kWriteDiscard };

// The immediate context: every state change and draw of a device.
class GpuContext {
 public:
  virtual ~GpuContext() = default;

  // Unbinds everything and puts every state back to its default.
  virtual void ClearState() = 0;

  virtual void ClearRenderTargetView(GpuRenderTargetView* view, const float rgba[4]) = 0;
  virtual void ClearDepthStencilView(GpuDepthStencilView* view, uint32_t clearFlags, float depth, uint8_t stencil) = 0;
  // Null views unbind.
  virtual void OMSetRenderTargets(GpuRenderTargetView* target, GpuDepthStencilView* depth) = 0;
  virtual void RSSetViewport(const GpuViewport& viewport) = 0;

  virtual void IASetInputLayout(GpuInputLayout* layout) = 0;
  virtual void IASetVertexBuffer(uint32_t slot, GpuBuffer* buffer, uint32_t stride, uint32_t offset) = 0;
  virtual void IASetIndexBuffer(GpuBuffer* buffer, GpuFormat format, uint32_t offset) = 0;
  virtual void IASetPrimitiveTopology(GpuTopology topology) = 0;

  virtual void VSSetShader(GpuVertexShader* shader) = 0;
  virtual void PSSetShader(GpuPixelShader* shader) = 0;
  virtual void VSSetConstantBuffer(uint32_t slot, GpuBuffer* buffer) = 0;
  virtual void PSSetConstantBuffer(uint32_t slot, GpuBuffer* buffer) = 0;
  virtual void PSSetShaderResource(uint32_t slot, GpuShaderResourceView* view) = 0;
  virtual void PSSetSampler(uint32_t slot, GpuSamplerState* sampler) = 0;

  // Null: no blending (the default state).
  virtual void OMSetBlendState(GpuBlendState* state, const float factor[4], uint32_t sampleMask) = 0;
  // Null: the default state (depth test and write on, less).
  virtual void OMSetDepthStencilState(GpuDepthStencilState* state, uint32_t stencilRef) = 0;
  // Null: the default state (solid, cull back).
  virtual void RSSetState(GpuRasterizerState* state) = 0;

  // Replaces the whole content of a default-usage buffer.
  virtual void UpdateSubresource(GpuBuffer* buffer, const void* data) = 0;
  // Replaces a rectangle of mip level 0 of a texture (rows `rowPitch` bytes
  // apart).
  virtual void UpdateTextureRegion(GpuTexture2D* texture, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                   const void* data, uint32_t rowPitch) = 0;
  // Maps a staging or dynamic buffer; *data then points at its bytes until
  // Unmap.
  virtual int32_t Map(GpuBuffer* buffer, GpuMapMode mode, void** data) = 0;
  virtual void Unmap(GpuBuffer* buffer) = 0;

  virtual void Draw(uint32_t vertexCount, uint32_t startVertex) = 0;
  virtual void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) = 0;
  // Several indexed draws with the same bindings, one per (count, start)
  // pair, in order; the same as calling DrawIndexed for each (which is all
  // a back end without a batched call does).
  virtual void DrawIndexedMany(const uint32_t* indexCounts, const uint32_t* startIndices, uint32_t drawCount) {
    for (uint32_t i = 0; i < drawCount; ++i) DrawIndexed(indexCounts[i], startIndices[i], 0);
  }
  // Makes the work so far reach the GPU.
  virtual void Flush() = 0;
};

class GpuDevice {
 public:
  virtual ~GpuDevice() = default;

  virtual GpuContext* ImmediateContext() = 0;
  // kGpuOk while the device works, else why it stopped.
  virtual int32_t DeviceRemovedReason() = 0;
  // The renderer's name (for the log), e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
  virtual std::string AdapterName() = 0;

  // `initialData` (may be null except for immutable buffers) holds the
  // whole content.
  virtual int32_t CreateBuffer(const GpuBufferDesc& desc, const void* initialData,
                               std::unique_ptr<GpuBuffer>* buffer) = 0;
  virtual int32_t CreateTexture2D(const GpuTextureDesc& desc, const void* initialData,
                                  std::unique_ptr<GpuTexture2D>* texture) = 0;
  virtual int32_t CreateRenderTargetView(GpuTexture2D* texture, std::unique_ptr<GpuRenderTargetView>* view) = 0;
  virtual int32_t CreateDepthStencilView(GpuTexture2D* texture, GpuFormat format, GpuDepthViewDimension dimension,
                                         std::unique_ptr<GpuDepthStencilView>* view) = 0;
  virtual int32_t CreateShaderResourceView(GpuTexture2D* texture, std::unique_ptr<GpuShaderResourceView>* view) = 0;
  virtual int32_t CreateSamplerState(const GpuSamplerDesc& desc, std::unique_ptr<GpuSamplerState>* sampler) = 0;

  // Compiles one part of a source (see the conventions above). `entry` is
  // "VS" or "PS"; `profile` starts with "vs_" or "ps_". On failure the
  // compiler's log goes to `errors` (when not null).
  virtual int32_t CompileShader(const char* source, size_t length, const char* sourceName, const char* entry,
                                const char* profile, std::unique_ptr<GpuShaderCode>* code, std::string* errors) = 0;
  virtual int32_t CreateVertexShader(const GpuShaderCode& code, std::unique_ptr<GpuVertexShader>* shader) = 0;
  virtual int32_t CreatePixelShader(const GpuShaderCode& code, std::unique_ptr<GpuPixelShader>* shader) = 0;
  virtual int32_t CreateInputLayout(const GpuInputElement* elements, size_t count, const GpuShaderCode& vertexCode,
                                    std::unique_ptr<GpuInputLayout>* layout) = 0;

  virtual int32_t CreateBlendState(const GpuBlendDesc& desc, std::unique_ptr<GpuBlendState>* state) = 0;
  virtual int32_t CreateDepthStencilState(const GpuDepthStencilDesc& desc,
                                          std::unique_ptr<GpuDepthStencilState>* state) = 0;
  virtual int32_t CreateRasterizerState(const GpuRasterizerDesc& desc, std::unique_ptr<GpuRasterizerState>* state) = 0;

  // The number of quality levels of a sample count for a format (0: the
  // count is not supported).
  virtual int32_t CheckMultisampleQualityLevels(GpuFormat format, uint32_t sampleCount, uint32_t* levels) = 0;
};

class GpuSwapChain {
 public:
  virtual ~GpuSwapChain() = default;
  virtual int32_t GetDesc(GpuSwapChainDesc* desc) = 0;
  // Buffer 0, owned by the swap chain (null after a failed resize).
  virtual GpuTexture2D* BackBuffer() = 0;
  // Every view of the back buffer must be gone before a resize.
  virtual int32_t ResizeBuffers(uint32_t bufferCount, uint32_t width, uint32_t height, GpuFormat format,
                                uint32_t flags) = 0;
  // Shows the back buffer in the output window (kGpuPresentTest: only asks).
  // kGpuOk, kGpuStatusOccluded, or a failure.
  virtual int32_t Present(uint32_t syncInterval, uint32_t flags) = 0;
  // The back buffer as it would be shown (multisampling resolved): rows top
  // first, 4 bytes a pixel (red, green, blue, alpha).
  virtual int32_t ReadBack(std::vector<uint8_t>* rgba, uint32_t* width, uint32_t* height) = 0;
};

// Makes devices and swap chains of one back end.
class GpuFactory {
 public:
  virtual ~GpuFactory() = default;
  // feature levels are those of the back end; the first success wins.
  virtual int32_t CreateDeviceAndSwapChain(GpuDriverType type, const GpuSwapChainDesc& desc,
                                           std::unique_ptr<GpuDevice>* device,
                                           std::unique_ptr<GpuSwapChain>* swapChain) = 0;
  // A device without a swap chain (probes).
  virtual int32_t CreateDevice(GpuDriverType type, std::unique_ptr<GpuDevice>* device) = 0;
};

// The factory the 3D windows use: installed by the program at start-up
// (the GL back end) or by a test; null until then (window creation then
// fails like a machine without 3D).
GpuFactory* CurrentGpuFactory();
// Not owned; null uninstalls.
void SetGpuFactory(GpuFactory* factory);
