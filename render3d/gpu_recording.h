#pragma once
// A GPU back end without a GPU: every call of the GPU layer (gpu.h) is kept
// as a readable line of a log, every draw as a snapshot of what was bound,
// and buffers and textures keep their bytes. Tests of the renderer run on
// it to check pass order, states and draws; a script decides the outcomes
// a real driver would (which driver types work, failed creations, compile
// errors, present results, a removed device).
//
// Objects are named "<kind>#<n>" in the order of their creation (one counter
// per kind and factory): device, swapchain, backbuffer, buffer, texture, rtv,
// dsv, srv, sampler, code, vs, ps, layout, blend, depthstencil, rasterizer. Log lines
// look like "CreateBuffer buffer#3 64 Dynamic 0x4 0x10000",
// "OMSetBlendState blend#2", "DrawIndexed 36 0 0"; a null object is "null".
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render3d/gpu.h"

// ---- Objects (tests may downcast what the back end made) -------------------------

// What every recorded object has: its name.
class RecordingNamed {
 public:
  virtual ~RecordingNamed() = default;
  std::string name;
};

struct RecordingShared;  // the state a factory shares with its objects

class RecordingBuffer : public GpuBuffer, public RecordingNamed {
 public:
  RecordingBuffer(std::shared_ptr<RecordingShared> shared, const GpuBufferDesc& desc);
  ~RecordingBuffer() override;
  GpuBufferDesc Desc() const override { return desc; }
  GpuBufferDesc desc;
  std::vector<uint8_t> bytes;  // byteWidth bytes
  bool mapped = false;

 private:
  std::shared_ptr<RecordingShared> shared_;
};

class RecordingTexture2D : public GpuTexture2D, public RecordingNamed {
 public:
  RecordingTexture2D(std::shared_ptr<RecordingShared> shared, const GpuTextureDesc& desc);
  ~RecordingTexture2D() override;
  GpuTextureDesc Desc() const override { return desc; }
  GpuTextureDesc desc;
  // Mip level 0 of every array slice, rows top first, tightly packed.
  std::vector<uint8_t> bytes;
  int liveViews = 0;  // views made of it that still exist
  // What its views hold: this texture, null once it is gone (a view may
  // outlive its texture, as a reference-counted one would).
  std::shared_ptr<RecordingTexture2D*> handle;

 private:
  std::shared_ptr<RecordingShared> shared_;
};

// Views, samplers, states, programs and layouts share one shape: a name, a
// description where they have one, and a hook that unbinds them when they go.
template <typename Base>
class RecordingObject : public Base, public RecordingNamed {
 public:
  explicit RecordingObject(std::shared_ptr<RecordingShared> shared) : shared_(std::move(shared)) {}
  ~RecordingObject() override;

 protected:
  std::shared_ptr<RecordingShared> shared_;
};

class RecordingRenderTargetView : public RecordingObject<GpuRenderTargetView> {
 public:
  RecordingRenderTargetView(std::shared_ptr<RecordingShared> shared, RecordingTexture2D* texture);
  ~RecordingRenderTargetView() override;
  RecordingTexture2D* texture() const { return *texture_; }  // null once the texture is gone

 private:
  std::shared_ptr<RecordingTexture2D*> texture_;

 public:
};

class RecordingDepthStencilView : public RecordingObject<GpuDepthStencilView> {
 public:
  RecordingDepthStencilView(std::shared_ptr<RecordingShared> shared, RecordingTexture2D* texture);
  ~RecordingDepthStencilView() override;
  RecordingTexture2D* texture() const { return *texture_; }  // null once the texture is gone

 private:
  std::shared_ptr<RecordingTexture2D*> texture_;

 public:
  GpuFormat format = GpuFormat::kUnknown;
  GpuDepthViewDimension dimension = GpuDepthViewDimension::kTexture2D;
  float clearedDepth = 1;  // the depth of its last clear
  uint8_t clearedStencil = 0;
};

class RecordingShaderResourceView : public RecordingObject<GpuShaderResourceView> {
 public:
  RecordingShaderResourceView(std::shared_ptr<RecordingShared> shared, RecordingTexture2D* texture);
  ~RecordingShaderResourceView() override;
  RecordingTexture2D* texture() const { return *texture_; }  // null once the texture is gone

 private:
  std::shared_ptr<RecordingTexture2D*> texture_;

 public:
};

class RecordingSamplerState : public RecordingObject<GpuSamplerState> {
 public:
  using RecordingObject::RecordingObject;
  GpuSamplerDesc desc;
};

class RecordingBlendState : public RecordingObject<GpuBlendState> {
 public:
  using RecordingObject::RecordingObject;
  GpuBlendDesc desc;
};

class RecordingDepthStencilState : public RecordingObject<GpuDepthStencilState> {
 public:
  using RecordingObject::RecordingObject;
  GpuDepthStencilDesc desc;
};

class RecordingRasterizerState : public RecordingObject<GpuRasterizerState> {
 public:
  using RecordingObject::RecordingObject;
  GpuRasterizerDesc desc;
};

class RecordingShaderCode : public RecordingObject<GpuShaderCode> {
 public:
  using RecordingObject::RecordingObject;
  const std::string& Profile() const override { return profile; }
  std::string profile;
  std::string entry;
  std::string sourceName;
  std::string text;  // the source with the lines CompileShader put in front
};

class RecordingVertexShader : public RecordingObject<GpuVertexShader> {
 public:
  using RecordingObject::RecordingObject;
  std::string codeName;  // the code it was made from
  std::string text;
};

class RecordingPixelShader : public RecordingObject<GpuPixelShader> {
 public:
  using RecordingObject::RecordingObject;
  std::string codeName;
  std::string text;
};

// An input element with its own copy of the semantic.
struct RecordedInputElement {
  std::string semantic;
  uint32_t semanticIndex = 0;
  GpuFormat format = GpuFormat::kUnknown;
  uint32_t inputSlot = 0;
  uint32_t byteOffset = 0;
};

class RecordingInputLayout : public RecordingObject<GpuInputLayout> {
 public:
  using RecordingObject::RecordingObject;
  std::vector<RecordedInputElement> elements;
  std::string codeName;
};

// The name of a recorded object ("null" for null, "?" for another back
// end's object).
std::string RecordingName(const GpuObject* object);

// ---- Draws --------------------------------------------------------------------------

constexpr int kRecordedSlots = 8;

// What a Draw / DrawIndexed saw bound.
struct RecordedDraw {
  bool indexed = false;
  GpuTopology topology = GpuTopology::kTriangleList;
  uint32_t count = 0;  // vertices or indices
  uint32_t start = 0;  // first vertex or first index
  int32_t baseVertex = 0;
  std::string device;  // the device whose context drew

  const GpuVertexShader* vertexShader = nullptr;
  const GpuPixelShader* pixelShader = nullptr;
  const GpuInputLayout* inputLayout = nullptr;
  const GpuBuffer* vertexBuffer = nullptr;  // slot 0
  uint32_t vertexStride = 0;
  uint32_t vertexOffset = 0;
  const GpuBuffer* indexBuffer = nullptr;
  GpuFormat indexFormat = GpuFormat::kUnknown;
  uint32_t indexOffset = 0;

  // The descriptions of the bound states (empty: the default state).
  std::optional<GpuBlendDesc> blend;
  std::optional<GpuDepthStencilDesc> depthStencil;
  std::optional<GpuRasterizerDesc> rasterizer;
  uint32_t stencilRef = 0;

  // The bytes of the constant buffers bound at draw time (empty: none).
  std::vector<uint8_t> vsConstants[kRecordedSlots];
  std::vector<uint8_t> psConstants[kRecordedSlots];
  const GpuBuffer* vsConstantBuffers[kRecordedSlots] = {};
  const GpuBuffer* psConstantBuffers[kRecordedSlots] = {};
  const GpuShaderResourceView* shaderResources[kRecordedSlots] = {};
  const GpuSamplerState* samplers[kRecordedSlots] = {};

  const GpuRenderTargetView* renderTarget = nullptr;
  const GpuDepthStencilView* depthView = nullptr;
  GpuViewport viewport;
};

// ---- The script -----------------------------------------------------------------------

// What the recording back end answers where a driver would decide.
struct RecordingScript {
  // The driver types CreateDeviceAndSwapChain / CreateDevice succeed with
  // (the others return kGpuUnsupported).
  std::vector<GpuDriverType> swapChainDrivers = {GpuDriverType::kHardware, GpuDriverType::kSoftware,
                                                 GpuDriverType::kReference};
  std::vector<GpuDriverType> deviceDrivers = {GpuDriverType::kHardware, GpuDriverType::kSoftware,
                                              GpuDriverType::kReference};
  // Quality levels per sample count (a count not listed has none).
  std::map<uint32_t, uint32_t> multisampleLevels = {{1, 1}, {2, 1}, {4, 1}, {8, 1}};
  std::string adapterName = "Recording adapter";
  // What DeviceRemovedReason answers (on every device).
  int32_t deviceRemovedReason = kGpuOk;
  // Results of the coming Presents, first first. When empty, Present
  // answers kGpuStatusOccluded while the output window is covered, else
  // kGpuOk.
  std::vector<int32_t> presentResults;
};

// ---- Factory -------------------------------------------------------------------------

class RecordingGpuFactory : public GpuFactory {
 public:
  RecordingGpuFactory();
  ~RecordingGpuFactory() override;

  int32_t CreateDeviceAndSwapChain(GpuDriverType type, const GpuSwapChainDesc& desc, std::unique_ptr<GpuDevice>* device,
                                   std::unique_ptr<GpuSwapChain>* swapChain) override;
  int32_t CreateDevice(GpuDriverType type, std::unique_ptr<GpuDevice>* device) override;

  // The outcomes; change them at any time.
  RecordingScript& Script();

  // Makes the n-th (1-based, counted from now) creation of a kind fail with
  // `code`; n = 0 makes every one fail until ClearFailures. Kinds: "device",
  // "swapchain" (of CreateDeviceAndSwapChain), "buffer", "texture", "rtv",
  // "dsv", "srv", "sampler", "compile", "vs", "ps", "layout", "blend",
  // "depthstencil", "rasterizer", and the operations "map" and "resize".
  void FailCreation(const std::string& kind, int nth, int32_t code = kGpuFail);
  // Makes CompileShader of an entry / profile fail with an error text (an
  // empty entry or profile matches every one).
  void FailCompile(const std::string& entry, const std::string& profile, const std::string& errors);
  void ClearFailures();

  // Every call so far, in order.
  const std::vector<std::string>& Log() const;
  // The lines that start with `prefix` (e.g. "Draw", "OMSetBlendState").
  std::vector<std::string> LogLines(const std::string& prefix) const;
  // True when a line contains `text`.
  bool LogContains(const std::string& text) const;
  const std::vector<RecordedDraw>& Draws() const;
  // Forgets the log and the draws (the names and the script stay).
  void ClearLog();

 private:
  std::shared_ptr<RecordingShared> shared_;
};
