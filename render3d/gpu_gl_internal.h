#pragma once
// The GL back end's own classes, shared by render3d/gpu_gl*.cpp only (the
// one place besides egl_context.cpp that sees GL headers).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <memory>
#include <string>
#include <vector>

#include "render3d/egl_context.h"
#include "render3d/gpu_gl.h"

class GlImmediateContext;

// What a factory shares with all it made.
struct GlFactoryShared {
  GlContextHost* host = nullptr;                // host contexts
  std::unique_ptr<EglContext> root;             // offscreen: the share group's root
  std::vector<const EglContext*> contexts;      // offscreen: every context of the group
  std::vector<GlImmediateContext*> immediates;  // the live devices' contexts

  ~GlFactoryShared();
  bool Offscreen() const { return root != nullptr; }
  // Makes sure a context of the share group is current (for shared
  // objects). False when none can be.
  bool MakeSharedCurrent();
  // A destroyed object leaves every binding of every device.
  void Forget(const GpuObject* object);
};

// A device's own GL objects (not shared between contexts): its vertex array,
// program pipeline and framebuffers. Kept by the device and its swap chain.
struct GlDeviceCore {
  std::shared_ptr<GlFactoryShared> factory;
  std::unique_ptr<EglContext> egl;  // offscreen: the device's own context
  std::string renderer;
  GLuint vao = 0;
  GLuint pipeline = 0;
  GLuint drawFbo = 0;
  GLuint scratchFbo[2] = {0, 0};
  // Something other than the immediate context changed GL state (a present,
  // a clear, the host): the next draw sets every state again.
  bool stateLost = true;

  ~GlDeviceCore();
  // Makes the device's context current (offscreen); in host contexts the
  // host has done so.
  bool MakeCurrent() const { return egl == nullptr || egl->MakeCurrent(); }
  // Copies `source` (a 2D texture, or a multisampled one) into the
  // framebuffer `target`: the rectangle (0, 0, w, h) into (x0, y0, x1, y1).
  void Blit(GLuint sourceTexture, int w, int h, GLuint targetFbo, int x0, int y0, int x1, int y1, GLenum filter);
};

// The GL texture behind a texture object and its views (a view keeps it
// alive, as a reference-counted one would).
struct GlTextureCore {
  std::shared_ptr<GlFactoryShared> factory;
  GpuTextureDesc desc;
  GLuint name = 0;
  GLenum target = GL_TEXTURE_2D;
  ~GlTextureCore();
};

class GlBuffer : public GpuBuffer {
 public:
  explicit GlBuffer(std::shared_ptr<GlFactoryShared> factory) : factory_(std::move(factory)) {}
  ~GlBuffer() override;
  GpuBufferDesc Desc() const override { return desc; }
  GpuBufferDesc desc;
  GLuint name = 0;              // 0 for a staging buffer
  std::vector<uint8_t> memory;  // a staging buffer's bytes
  bool mapped = false;

 private:
  std::shared_ptr<GlFactoryShared> factory_;
};

class GlTexture2D : public GpuTexture2D {
 public:
  explicit GlTexture2D(std::shared_ptr<GlTextureCore> c) : core(std::move(c)) {}
  GpuTextureDesc Desc() const override { return core->desc; }
  std::shared_ptr<GlTextureCore> core;
};

// Objects that only need to leave the bindings when they go.
template <typename Base>
class GlObject : public Base {
 public:
  explicit GlObject(std::shared_ptr<GlFactoryShared> factory) : factory_(std::move(factory)) {}
  ~GlObject() override { factory_->Forget(this); }

 protected:
  std::shared_ptr<GlFactoryShared> factory_;
};

class GlRenderTargetView : public GlObject<GpuRenderTargetView> {
 public:
  using GlObject::GlObject;
  std::shared_ptr<GlTextureCore> texture;
};

class GlDepthStencilView : public GlObject<GpuDepthStencilView> {
 public:
  using GlObject::GlObject;
  std::shared_ptr<GlTextureCore> texture;
};

class GlShaderResourceView : public GlObject<GpuShaderResourceView> {
 public:
  using GlObject::GlObject;
  std::shared_ptr<GlTextureCore> texture;
};

class GlSamplerState : public GlObject<GpuSamplerState> {
 public:
  using GlObject::GlObject;
  ~GlSamplerState() override;
  GLuint name = 0;
};

class GlBlendState : public GlObject<GpuBlendState> {
 public:
  using GlObject::GlObject;
  GpuBlendDesc desc;
};

class GlDepthStencilState : public GlObject<GpuDepthStencilState> {
 public:
  using GlObject::GlObject;
  GpuDepthStencilDesc desc;
};

class GlRasterizerState : public GlObject<GpuRasterizerState> {
 public:
  using GlObject::GlObject;
  GpuRasterizerDesc desc;
};

class GlShaderCode : public GlObject<GpuShaderCode> {
 public:
  using GlObject::GlObject;
  ~GlShaderCode() override;
  const std::string& Profile() const override { return profile; }
  std::string profile;
  GLenum stage = GL_VERTEX_SHADER;
  GLuint shader = 0;  // the compiled shader object
  std::string text;   // what was compiled
};

// A separable program of one stage.
class GlProgram {
 public:
  GLuint program = 0;
  int clipDistances = 0;  // how many gl_ClipDistance a vertex program writes
};

class GlVertexShader : public GlObject<GpuVertexShader>, public GlProgram {
 public:
  using GlObject::GlObject;
  ~GlVertexShader() override;
};

class GlPixelShader : public GlObject<GpuPixelShader>, public GlProgram {
 public:
  using GlObject::GlObject;
  ~GlPixelShader() override;
};

class GlInputLayout : public GlObject<GpuInputLayout> {
 public:
  using GlObject::GlObject;
  struct Element {
    GpuFormat format = GpuFormat::kUnknown;
    uint32_t inputSlot = 0;
    uint32_t byteOffset = 0;
  };
  std::vector<Element> elements;
};

// The immediate context of a device: the bindings, put into GL at the draws.
class GlImmediateContext : public GpuContext {
 public:
  explicit GlImmediateContext(std::shared_ptr<GlDeviceCore> core);
  ~GlImmediateContext() override;

  void Forget(const GpuObject* object);

  void ClearState() override;
  void ClearRenderTargetView(GpuRenderTargetView* view, const float rgba[4]) override;
  void ClearDepthStencilView(GpuDepthStencilView* view, uint32_t clearFlags, float depth, uint8_t stencil) override;
  void OMSetRenderTargets(GpuRenderTargetView* target, GpuDepthStencilView* depth) override;
  void RSSetViewport(const GpuViewport& viewport) override;
  void IASetInputLayout(GpuInputLayout* layout) override;
  void IASetVertexBuffer(uint32_t slot, GpuBuffer* buffer, uint32_t stride, uint32_t offset) override;
  void IASetIndexBuffer(GpuBuffer* buffer, GpuFormat format, uint32_t offset) override;
  void IASetPrimitiveTopology(GpuTopology topology) override;
  void VSSetShader(GpuVertexShader* shader) override;
  void PSSetShader(GpuPixelShader* shader) override;
  void VSSetConstantBuffer(uint32_t slot, GpuBuffer* buffer) override;
  void PSSetConstantBuffer(uint32_t slot, GpuBuffer* buffer) override;
  void PSSetShaderResource(uint32_t slot, GpuShaderResourceView* view) override;
  void PSSetSampler(uint32_t slot, GpuSamplerState* sampler) override;
  void OMSetBlendState(GpuBlendState* state, const float factor[4], uint32_t sampleMask) override;
  void OMSetDepthStencilState(GpuDepthStencilState* state, uint32_t stencilRef) override;
  void RSSetState(GpuRasterizerState* state) override;
  void UpdateSubresource(GpuBuffer* buffer, const void* data) override;
  void UpdateTextureRegion(GpuTexture2D* texture, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                           const void* data, uint32_t rowPitch) override;
  int32_t Map(GpuBuffer* buffer, GpuMapMode mode, void** data) override;
  void Unmap(GpuBuffer* buffer) override;
  void Draw(uint32_t vertexCount, uint32_t startVertex) override;
  void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override;
  void DrawIndexedMany(const uint32_t* indexCounts, const uint32_t* startIndices, uint32_t drawCount) override;
  void Flush() override;

  static constexpr int kSlots = 14;
  static constexpr int kVertexSlots = 4;
  static constexpr int kAttributes = 16;

 private:
  enum Dirty : uint32_t {
    kTargets = 1u << 0,
    kViewport = 1u << 1,
    kPrograms = 1u << 2,
    kLayout = 1u << 3,
    kVertexBuffers = 1u << 4,
    kIndexBuffer = 1u << 5,
    kConstants = 1u << 6,
    kResources = 1u << 7,
    kBlend = 1u << 8,
    kDepth = 1u << 9,
    kRaster = 1u << 10,
    kAll = 0x7FF,
  };
  struct VertexBinding {
    GpuBuffer* buffer = nullptr;
    uint32_t stride = 0;
    uint32_t offset = 0;
  };
  struct Bindings {
    GpuRenderTargetView* target = nullptr;
    GpuDepthStencilView* depth = nullptr;
    GpuViewport viewport;
    GpuInputLayout* layout = nullptr;
    VertexBinding vertex[kVertexSlots];
    GpuBuffer* indexBuffer = nullptr;
    GpuFormat indexFormat = GpuFormat::kR16Uint;
    uint32_t indexOffset = 0;
    GpuTopology topology = GpuTopology::kTriangleList;
    GpuVertexShader* vs = nullptr;
    GpuPixelShader* ps = nullptr;
    GpuBuffer* constants[kSlots] = {};  // the last buffer set for each slot
    GpuBuffer* vsConstants[kSlots] = {};
    GpuBuffer* psConstants[kSlots] = {};
    GpuShaderResourceView* resources[kSlots] = {};
    GpuSamplerState* samplers[kSlots] = {};
    GpuBlendState* blend = nullptr;
    uint32_t sampleMask = 0xFFFFFFFFu;
    GpuDepthStencilState* depthStencil = nullptr;
    uint32_t stencilRef = 0;
    GpuRasterizerState* rasterizer = nullptr;
  };

  bool Apply();
  void Mark(uint32_t bits) { dirty_ |= bits; }

  std::shared_ptr<GlDeviceCore> core_;
  Bindings b_;
  uint32_t dirty_ = kAll;
  // The lists of a batched draw, kept between calls.
  std::vector<GLsizei> multiCounts_;
  std::vector<const void*> multiOffsets_;
};

// GL facts shared by the files of the back end.
GLenum GlInternalFormat(GpuFormat format);
uint32_t GlBytesPerPixel(GpuFormat format);
// The pixel format and type of a texture's client bytes.
void GlPixelFormat(GpuFormat format, GLenum* pixelFormat, GLenum* type);
