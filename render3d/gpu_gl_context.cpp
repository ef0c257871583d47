// The immediate context of the GL back end: the bindings are kept as the
// layer's objects and put into GL at the next draw, only the kinds that
// changed (every kind after something else touched GL state).
#include <algorithm>
#include <cstring>

#include "render3d/gpu_gl_internal.h"

namespace {

// A blend state holds separate factors for colour and for alpha, and Apply passes both pairs
// through here. The two alpha factors read the alpha that the pixel shader puts out.
GLenum BlendFactor(GpuBlendFactor factor) {
  switch (factor) {
    case GpuBlendFactor::kZero:
      return GL_ZERO;
    case GpuBlendFactor::kOne:
      return GL_ONE;
    case GpuBlendFactor::kSrcAlpha:
      return GL_SRC_ALPHA;
    case GpuBlendFactor::kInvSrcAlpha:
      return GL_ONE_MINUS_SRC_ALPHA;
  }
  // Reached only by a value that no case names; the switch has no default label, so a compiler
  // that checks enum switches can point out a new factor without a case.
  return GL_ONE;
}

GLenum Comparison(GpuComparison comparison) {
  switch (comparison) {
    case GpuComparison::kNever:
      return GL_NEVER;
    case GpuComparison::kLess:
      return GL_LESS;
    case GpuComparison::kEqual:
      return GL_EQUAL;
    case GpuComparison::kLessEqual:
      return GL_LEQUAL;
    case GpuComparison::kGreater:
      return GL_GREATER;
    case GpuComparison::kNotEqual:
      return GL_NOTEQUAL;
    case GpuComparison::kGreaterEqual:
      return GL_GEQUAL;
    case GpuComparison::kAlways:
      return GL_ALWAYS;
  }
  return GL_LESS;
}

// The topology becomes an argument of the draw call itself, so it has no dirty bit and Apply does
// not deal with it.
GLenum Mode(GpuTopology topology) {
  switch (topology) {
    case GpuTopology::kTriangleList:
      return GL_TRIANGLES;
    case GpuTopology::kTriangleStrip:
      return GL_TRIANGLE_STRIP;
    case GpuTopology::kLineList:
      return GL_LINES;
    case GpuTopology::kLineStrip:
      return GL_LINE_STRIP;
  }
  return GL_TRIANGLES;
}

void Enable(GLenum capability, bool on) {
  if (on) {
    glEnable(capability);
  } else {
    glDisable(capability);
  }
}

// Name 0 is how GL unbinds. A null buffer gives it, and so does a staging buffer, which has memory
// but no GL object, so binding either leaves the slot empty.
GLuint NameOf(GpuBuffer* buffer) { return buffer != nullptr ? static_cast<GlBuffer*>(buffer)->name : 0; }

// Clears ignore the masks and the scissor, as the layer's clears do.
void OpenMasks() {
  // GL applies the scissor test and the write masks to glClearNamedFramebuffer too: after a draw
  // with depth writes off, a depth clear would change nothing. The masks are not restored here, so
  // each caller must mark the state kinds that set them.
  glDisable(GL_SCISSOR_TEST);
  glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
}

}  // namespace

// The factory keeps a plain pointer to this context in its list, without owning it, so the
// destructor has to take it out again or the list would keep a dangling entry.
GlImmediateContext::GlImmediateContext(std::shared_ptr<GlDeviceCore> core) : core_(std::move(core)) {
  core_->factory->immediates.push_back(this);
}

GlImmediateContext::~GlImmediateContext() {
  auto& list = core_->factory->immediates;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Removes an object from every place where it is bound. The bindings are plain pointers that the
// next Apply reads through, so none may outlive its object. Marking the kind as well makes Apply
// put 0 in the object's place in GL.
void GlImmediateContext::Forget(const GpuObject* object) {
  auto drop = [this, object](auto*& bound, uint32_t bits) {
    if (bound != nullptr && static_cast<const GpuObject*>(bound) == object) {
      bound = nullptr;
      Mark(bits);
    }
  };
  drop(b_.target, kTargets);
  drop(b_.depth, kTargets);
  drop(b_.layout, kLayout);
  // One buffer can sit in several slots, and in vertex, index and constant bindings at once, so
  // the search goes on after a match.
  for (auto& v : b_.vertex) drop(v.buffer, kVertexBuffers);
  drop(b_.indexBuffer, kIndexBuffer);
  drop(b_.vs, kPrograms);
  drop(b_.ps, kPrograms);
  for (int i = 0; i < kSlots; ++i) {
    drop(b_.constants[i], kConstants);
    drop(b_.vsConstants[i], kConstants);
    drop(b_.psConstants[i], kConstants);
    drop(b_.resources[i], kResources);
    drop(b_.samplers[i], kResources);
  }
  drop(b_.blend, kBlend);
  drop(b_.depthStencil, kDepth);
  drop(b_.rasterizer, kRaster);
}

// Makes no GL call: the bindings go back to their defaults, and the next draw that gets to Apply
// puts all of them into GL.
void GlImmediateContext::ClearState() {
  b_ = Bindings{};
  Mark(kAll);
}

// Clears through a scratch framebuffer instead of the one used for drawing, so the view need not
// be the bound target and the draw framebuffer keeps its attachments.
void GlImmediateContext::ClearRenderTargetView(GpuRenderTargetView* view, const float rgba[4]) {
  if (view == nullptr || !core_->MakeCurrent()) return;
  const GLuint fbo = core_->scratchFbo[0];
  // The depth attachment goes first: a leftover one with another sample count would make the
  // framebuffer incomplete, and the clear would fail.
  glNamedFramebufferTexture(fbo, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
  glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, static_cast<GlRenderTargetView*>(view)->texture->name, 0);
  glNamedFramebufferDrawBuffer(fbo, GL_COLOR_ATTACHMENT0);
  OpenMasks();
  glClearNamedFramebufferfv(fbo, GL_COLOR, 0, rgba);
  // A texture still attached to a framebuffer that is not bound keeps its storage after it is
  // deleted, so the scratch framebuffer lets go of it here.
  glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, 0, 0);
  // OpenMasks changed the colour mask, which the kBlend step sets, and the depth and stencil
  // masks, which the kDepth step sets. Without these marks the next draw would write with every
  // mask open. The scissor test can stay off, as Apply wants it off too.
  Mark(kBlend | kDepth | kRaster);
}

void GlImmediateContext::ClearDepthStencilView(GpuDepthStencilView* view, uint32_t clearFlags, float depth,
                                               uint8_t stencil) {
  if (view == nullptr || !core_->MakeCurrent()) return;
  const GLuint fbo = core_->scratchFbo[0];
  glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, 0, 0);
  glNamedFramebufferTexture(fbo, GL_DEPTH_STENCIL_ATTACHMENT, static_cast<GlDepthStencilView*>(view)->texture->name, 0);
  OpenMasks();
  // Depth and stencil share one attachment. When both flags are set, one call clears the pair;
  // with one flag the other part keeps its values, and with neither nothing is cleared.
  if ((clearFlags & kGpuClearDepth) && (clearFlags & kGpuClearStencil)) {
    glClearNamedFramebufferfi(fbo, GL_DEPTH_STENCIL, 0, depth, stencil);
  } else if (clearFlags & kGpuClearDepth) {
    glClearNamedFramebufferfv(fbo, GL_DEPTH, 0, &depth);
  } else if (clearFlags & kGpuClearStencil) {
    const GLint value = stencil;
    glClearNamedFramebufferiv(fbo, GL_STENCIL, 0, &value);
  }
  glNamedFramebufferTexture(fbo, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
  Mark(kBlend | kDepth | kRaster);
}

void GlImmediateContext::OMSetRenderTargets(GpuRenderTargetView* target, GpuDepthStencilView* depth) {
  b_.target = target;
  b_.depth = depth;
  Mark(kTargets);
}

void GlImmediateContext::RSSetViewport(const GpuViewport& viewport) {
  b_.viewport = viewport;
  Mark(kViewport);
}

void GlImmediateContext::IASetInputLayout(GpuInputLayout* layout) {
  b_.layout = layout;
  Mark(kLayout);
}

void GlImmediateContext::IASetVertexBuffer(uint32_t slot, GpuBuffer* buffer, uint32_t stride, uint32_t offset) {
  // A slot out of range is ignored, here and in the other setters that take a slot, so that the
  // arrays are not written past their end.
  if (slot >= kVertexSlots) return;
  b_.vertex[slot] = {buffer, stride, offset};
  Mark(kVertexBuffers);
}

void GlImmediateContext::IASetIndexBuffer(GpuBuffer* buffer, GpuFormat format, uint32_t offset) {
  b_.indexBuffer = buffer;
  b_.indexFormat = format;
  b_.indexOffset = offset;
  Mark(kIndexBuffer);
}

void GlImmediateContext::IASetPrimitiveTopology(GpuTopology topology) { b_.topology = topology; }

void GlImmediateContext::VSSetShader(GpuVertexShader* shader) {
  b_.vs = shader;
  Mark(kPrograms);
}

void GlImmediateContext::PSSetShader(GpuPixelShader* shader) {
  b_.ps = shader;
  Mark(kPrograms);
}

void GlImmediateContext::VSSetConstantBuffer(uint32_t slot, GpuBuffer* buffer) {
  if (slot >= kSlots) return;
  b_.vsConstants[slot] = buffer;
  // Apply binds only this shared entry. The last call for a slot wins, whichever stage it was for:
  // VSSetConstantBuffer(0, a) and then PSSetConstantBuffer(0, b) leaves b for both stages, and a
  // null in the second call empties the slot for both.
  b_.constants[slot] = buffer;
  Mark(kConstants);
}

void GlImmediateContext::PSSetConstantBuffer(uint32_t slot, GpuBuffer* buffer) {
  if (slot >= kSlots) return;
  b_.psConstants[slot] = buffer;
  b_.constants[slot] = buffer;
  Mark(kConstants);
}

void GlImmediateContext::PSSetShaderResource(uint32_t slot, GpuShaderResourceView* view) {
  if (slot >= kSlots) return;
  b_.resources[slot] = view;
  Mark(kResources);
}

void GlImmediateContext::PSSetSampler(uint32_t slot, GpuSamplerState* sampler) {
  if (slot >= kSlots) return;
  b_.samplers[slot] = sampler;
  Mark(kResources);
}

void GlImmediateContext::OMSetBlendState(GpuBlendState* state, [[maybe_unused]] const float factor[4],
                                         uint32_t sampleMask) {
  // factor goes unused: no blend factor of the layer uses the constant colour.
  b_.blend = state;
  b_.sampleMask = sampleMask;
  Mark(kBlend);
}

void GlImmediateContext::OMSetDepthStencilState(GpuDepthStencilState* state, uint32_t stencilRef) {
  b_.depthStencil = state;
  b_.stencilRef = stencilRef;
  Mark(kDepth);
}

void GlImmediateContext::RSSetState(GpuRasterizerState* state) {
  b_.rasterizer = state;
  Mark(kRaster);
}

// Replaces the whole content of a buffer, so data must hold at least as many bytes as the buffer
// has. An immutable buffer with a GL name is left as it is.
void GlImmediateContext::UpdateSubresource(GpuBuffer* buffer, const void* data) {
  auto* b = static_cast<GlBuffer*>(buffer);
  if (b == nullptr || data == nullptr) return;
  if (b->name == 0) {
    std::memcpy(b->memory.data(), data, b->memory.size());
    return;
  }
  if (b->desc.usage == GpuUsage::kImmutable || !core_->MakeCurrent()) return;
  glNamedBufferSubData(b->name, 0, b->desc.byteWidth, data);
}

void GlImmediateContext::UpdateTextureRegion(GpuTexture2D* texture, uint32_t x, uint32_t y, uint32_t width,
                                             uint32_t height, const void* data, uint32_t rowPitch) {
  auto* t = static_cast<GlTexture2D*>(texture);
  if (t == nullptr || data == nullptr || width == 0 || height == 0 || !core_->MakeCurrent()) return;
  const GpuTextureDesc& desc = t->core->desc;
  const uint32_t size = GlBytesPerPixel(desc.format);
  // A size of 0 means a format without a pixel size and would also be a divisor below.
  // Multisampled textures are refused because GL has no upload from memory for them.
  if (size == 0 || x + width > desc.width || y + height > desc.height || desc.sampleCount > 1) return;
  GLenum format = 0;
  GLenum type = 0;
  GlPixelFormat(desc.format, &format, &type);
  // With a buffer bound here, GL would take data as an offset into that buffer and not as a
  // pointer.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // GL wants the row length in pixels: a rowPitch of 1024 bytes at 4 bytes per pixel gives 256. 0
  // tells GL that the rows follow each other without a gap, each width pixels long.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPitch != 0 ? static_cast<GLint>(rowPitch / size) : 0);
  glTextureSubImage2D(t->core->name, 0, static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(width),
                      static_cast<GLsizei>(height), format, type, data);
  // Puts back GL's default values, because this state belongs to the context and would act on
  // later uploads as well.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Gives access to the whole buffer until Unmap. The output pointer is set to null before the other
// checks, so a caller sees null after a failure, and a buffer that is already mapped is refused.
int32_t GlImmediateContext::Map(GpuBuffer* buffer, GpuMapMode mode, void** data) {
  auto* b = static_cast<GlBuffer*>(buffer);
  if (data == nullptr) return kGpuInvalidArg;
  *data = nullptr;
  if (b == nullptr || b->mapped) return kGpuInvalidArg;
  if (b->name == 0) {  // staging: plain memory
    b->mapped = true;
    *data = b->memory.data();
    return kGpuOk;
  }
  if (b->desc.usage != GpuUsage::kDynamic) return kGpuInvalidArg;
  const bool canRead = (b->desc.cpuAccessFlags & kGpuCpuRead) != 0;
  GLbitfield access = 0;
  switch (mode) {
    case GpuMapMode::kRead:
      access = GL_MAP_READ_BIT;
      break;
    case GpuMapMode::kWrite:
      access = GL_MAP_WRITE_BIT;
      break;
    case GpuMapMode::kReadWrite:
      access = GL_MAP_READ_BIT | GL_MAP_WRITE_BIT;
      break;
    case GpuMapMode::kWriteDiscard:
      // Discarding lets the driver hand out fresh storage instead of waiting for draws that still
      // read the old one. The old content is lost, so the caller has to write everything that
      // later draws will read.
      access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
      break;
  }
  // Applies to kRead and kReadWrite alike: both need the CPU read flag from the buffer's
  // description.
  if ((access & GL_MAP_READ_BIT) && !canRead) return kGpuInvalidArg;
  if (!core_->MakeCurrent()) return kGpuDeviceRemoved;
  void* mapped = glMapNamedBufferRange(b->name, 0, b->desc.byteWidth, access);
  if (mapped == nullptr) return kGpuFail;
  // Set only once GL has returned a pointer, so after a failed Map the buffer can be mapped again
  // without an Unmap.
  b->mapped = true;
  *data = mapped;
  return kGpuOk;
}

void GlImmediateContext::Unmap(GpuBuffer* buffer) {
  auto* b = static_cast<GlBuffer*>(buffer);
  if (b == nullptr || !b->mapped) return;
  b->mapped = false;
  if (b->name != 0 && core_->MakeCurrent()) glUnmapNamedBuffer(b->name);
}

// Brings GL in line with the bindings before a draw. Only the kinds marked in dirty_ are sent.
// False means that no context could be made current; the marks then stay, and a later call still
// does the work.
bool GlImmediateContext::Apply() {
  if (!core_->MakeCurrent()) return false;
  if (!core_->factory->Offscreen() && !core_->stateLost) {
    // The host binds its own framebuffer when it makes the context current
    // and may have drawn since: then nothing of ours is in place.
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    // Our draw framebuffer being bound is the sign that the context is as we left it. An offscreen
    // device skips this query, since its context is its own.
    if (static_cast<GLuint>(bound) != core_->drawFbo) core_->stateLost = true;
  }
  if (core_->stateLost) {
    core_->stateLost = false;
    dirty_ = kAll;
  }
  // Runs only when every kind is to be set again. This is the fixed state that no binding
  // controls, so the later steps rely on it being in place.
  if (dirty_ == kAll) {
    // Gives Direct3D's conventions: clip depth runs from 0 to 1 and the top of the picture lands
    // in row 0 of the target.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    // A program set with glUseProgram takes precedence over a bound pipeline, so it has to be
    // cleared for ours to be used.
    glUseProgram(0);
    glBindProgramPipeline(core_->pipeline);
    glBindVertexArray(core_->vao);
    glEnable(GL_MULTISAMPLE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_PRIMITIVE_RESTART);
    glDisable(GL_RASTERIZER_DISCARD);
  }
  if (dirty_ & kTargets) {
    const GLuint fbo = core_->drawFbo;
    auto* target = static_cast<GlRenderTargetView*>(b_.target);
    auto* depth = static_cast<GlDepthStencilView*>(b_.depth);
    glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, target != nullptr ? target->texture->name : 0, 0);
    glNamedFramebufferTexture(fbo, GL_DEPTH_STENCIL_ATTACHMENT, depth != nullptr ? depth->texture->name : 0, 0);
    // Without a colour target the draw buffer is switched off, which allows drawing into depth
    // alone.
    glNamedFramebufferDrawBuffer(fbo, target != nullptr ? GL_COLOR_ATTACHMENT0 : GL_NONE);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  }
  if (dirty_ & kViewport) {
    const GpuViewport& v = b_.viewport;
    glViewportIndexedf(0, v.x, v.y, v.width, v.height);
    glDepthRangeIndexed(0, v.minDepth, v.maxDepth);
  }
  if (dirty_ & kPrograms) {
    auto* vs = static_cast<GlVertexShader*>(b_.vs);
    auto* ps = static_cast<GlPixelShader*>(b_.ps);
    glUseProgramStages(core_->pipeline, GL_VERTEX_SHADER_BIT, vs != nullptr ? vs->program : 0);
    glUseProgramStages(core_->pipeline, GL_FRAGMENT_SHADER_BIT, ps != nullptr ? ps->program : 0);
    const int clips = vs != nullptr ? vs->clipDistances : 0;
    // Only the distances that the vertex program writes are switched on, as an enabled one that is
    // not written gives undefined clipping. With clipDistances at 2, planes 0 and 1 are on and 2
    // to 7 are off.
    for (int i = 0; i < 8; ++i) Enable(GL_CLIP_DISTANCE0 + i, i < clips);
  }
  if (dirty_ & kLayout) {
    const auto* layout = static_cast<GlInputLayout*>(b_.layout);
    const size_t count = layout != nullptr ? layout->elements.size() : 0;
    for (GLuint i = 0; i < kAttributes; ++i) {
      // The vertex array object is shared by all layouts, so attributes beyond this layout's count
      // must be switched off or they would stay from the one before. With 3 elements, 0 to 2 are
      // set up and the rest disabled.
      if (i >= count) {
        glDisableVertexArrayAttrib(core_->vao, i);
        continue;
      }
      const GlInputLayout::Element& e = layout->elements[i];
      glEnableVertexArrayAttrib(core_->vao, i);
      switch (e.format) {
        case GpuFormat::kR32G32Float:
          glVertexArrayAttribFormat(core_->vao, i, 2, GL_FLOAT, GL_FALSE, e.byteOffset);
          break;
        case GpuFormat::kR32G32B32Float:
          glVertexArrayAttribFormat(core_->vao, i, 3, GL_FLOAT, GL_FALSE, e.byteOffset);
          break;
        case GpuFormat::kR32G32B32A32Float:
          glVertexArrayAttribFormat(core_->vao, i, 4, GL_FLOAT, GL_FALSE, e.byteOffset);
          break;
        case GpuFormat::kR8G8B8A8UnormAttr:
        case GpuFormat::kR8G8B8A8Unorm:
          // Normalized: a byte of 255 reaches the shader as 1.0 and 0 as 0.0.
          glVertexArrayAttribFormat(core_->vao, i, 4, GL_UNSIGNED_BYTE, GL_TRUE, e.byteOffset);
          break;
        case GpuFormat::kR32Uint:
          glVertexArrayAttribIFormat(core_->vao, i, 1, GL_UNSIGNED_INT, e.byteOffset);
          break;
        case GpuFormat::kR16Uint:
          glVertexArrayAttribIFormat(core_->vao, i, 1, GL_UNSIGNED_SHORT, e.byteOffset);
          break;
        default:
          glDisableVertexArrayAttrib(core_->vao, i);
          // Goes on to the next attribute of the outer loop, so a disabled one gets no buffer
          // binding.
          continue;
      }
      // Links the attribute to a buffer slot only. Buffer, stride and start offset come from the
      // vertex buffer step, so layouts and buffers can change independently.
      glVertexArrayAttribBinding(core_->vao, i, std::min<uint32_t>(e.inputSlot, kVertexSlots - 1));
    }
  }
  if (dirty_ & kVertexBuffers) {
    for (GLuint slot = 0; slot < kVertexSlots; ++slot) {
      const VertexBinding& v = b_.vertex[slot];
      glVertexArrayVertexBuffer(core_->vao, slot, NameOf(v.buffer), v.offset, static_cast<GLsizei>(v.stride));
    }
  }
  // The index buffer binding is part of the vertex array object, so it is set there and not on the
  // context.
  if (dirty_ & kIndexBuffer) glVertexArrayElementBuffer(core_->vao, NameOf(b_.indexBuffer));
  if (dirty_ & kConstants) {
    for (GLuint slot = 0; slot < kSlots; ++slot) glBindBufferBase(GL_UNIFORM_BUFFER, slot, NameOf(b_.constants[slot]));
  }
  if (dirty_ & kResources) {
    for (GLuint slot = 0; slot < kSlots; ++slot) {
      auto* view = static_cast<GlShaderResourceView*>(b_.resources[slot]);
      auto* sampler = static_cast<GlSamplerState*>(b_.samplers[slot]);
      glBindTextureUnit(slot, view != nullptr ? view->texture->name : 0);
      // Sampler 0 makes the unit fall back on the texture's own sampling parameters. Texture and
      // sampler share one dirty bit, so a change to either sends both for all slots.
      glBindSampler(slot, sampler != nullptr ? sampler->name : 0);
    }
  }
  if (dirty_ & kBlend) {
    const GpuBlendDesc d = b_.blend != nullptr ? static_cast<GlBlendState*>(b_.blend)->desc : GpuBlendDesc{};
    if (d.blendEnable) {
      glEnablei(GL_BLEND, 0);
    } else {
      glDisablei(GL_BLEND, 0);
    }
    glBlendFuncSeparatei(0, BlendFactor(d.srcColour), BlendFactor(d.dstColour), BlendFactor(d.srcAlpha),
                         BlendFactor(d.dstAlpha));
    glBlendEquationi(0, GL_FUNC_ADD);
    // Bits 1, 2, 4 and 8 stand for red, green, blue and alpha: a writeMask of 7 writes the colour
    // and keeps the target's alpha.
    glColorMaski(0, (d.writeMask & 1) != 0, (d.writeMask & 2) != 0, (d.writeMask & 4) != 0, (d.writeMask & 8) != 0);
    Enable(GL_SAMPLE_ALPHA_TO_COVERAGE, d.alphaToCoverage);
    // A mask of all ones excludes no sample, so the test is enabled only for other values.
    Enable(GL_SAMPLE_MASK, b_.sampleMask != 0xFFFFFFFFu);
    glSampleMaski(0, b_.sampleMask);
  }
  if (dirty_ & kDepth) {
    const GpuDepthStencilDesc d =
        b_.depthStencil != nullptr ? static_cast<GlDepthStencilState*>(b_.depthStencil)->desc : GpuDepthStencilDesc{};
    Enable(GL_DEPTH_TEST, d.depthEnable);
    // With the depth test off GL writes no depth at all, whatever this mask says.
    glDepthMask(d.depthWriteAll ? GL_TRUE : GL_FALSE);
    glDepthFunc(Comparison(d.depthFunc));
    Enable(GL_STENCIL_TEST, d.stencilEnable);
    glStencilFunc(GL_ALWAYS, static_cast<GLint>(b_.stencilRef), d.stencilReadMask);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(d.stencilWriteMask);
  }
  if (dirty_ & kRaster) {
    const GpuRasterizerDesc d =
        b_.rasterizer != nullptr ? static_cast<GlRasterizerState*>(b_.rasterizer)->desc : GpuRasterizerDesc{};
    glPolygonMode(GL_FRONT_AND_BACK, d.fill == GpuFillMode::kWireframe ? GL_LINE : GL_FILL);
    Enable(GL_CULL_FACE, d.cull != GpuCullMode::kNone);
    glCullFace(d.cull == GpuCullMode::kFront ? GL_FRONT : GL_BACK);
    // The upper-left clip origin makes GL judge the winding as it shows on
    // the screen (y down), as Direct3D does.
    glFrontFace(d.frontCounterClockwise ? GL_CCW : GL_CW);
    const bool bias = d.depthBias != 0 || d.slopeScaledDepthBias != 0;
    Enable(GL_POLYGON_OFFSET_FILL, bias);
    // GL has one switch per polygon mode, and a wireframe fill uses the line one. Both are set, so
    // the bias holds for triangles in either mode.
    Enable(GL_POLYGON_OFFSET_LINE, bias);
    glPolygonOffset(d.slopeScaledDepthBias, static_cast<float>(d.depthBias));
    // Clamping is the opposite of clipping here: with it on, GL no longer cuts at the near and far
    // planes and clamps the depth to the range instead.
    Enable(GL_DEPTH_CLAMP, !d.depthClip);
    Enable(GL_LINE_SMOOTH, d.antialiasedLines && !d.multisample);
  }
  dirty_ = 0;
  return true;
}

void GlImmediateContext::Draw(uint32_t vertexCount, uint32_t startVertex) {
  // The cheap checks come before Apply, so a draw that cannot show anything leaves the marks for
  // the next one. A missing pixel shader does not stop the draw.
  if (vertexCount == 0 || b_.vs == nullptr || !Apply()) return;
  glDrawArrays(Mode(b_.topology), static_cast<GLint>(startVertex), static_cast<GLsizei>(vertexCount));
}

void GlImmediateContext::DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) {
  if (indexCount == 0 || b_.vs == nullptr || b_.indexBuffer == nullptr || !Apply()) return;
  const bool wide = b_.indexFormat == GpuFormat::kR32Uint;
  // GL takes the start as a byte offset into the index buffer, passed as a pointer. With
  // indexOffset 64 and startIndex 10, 16-bit indices give 64 + 20 = 84 and 32-bit ones 64 + 40 =
  // 104. Any format other than kR32Uint counts as 16-bit.
  const uintptr_t offset = b_.indexOffset + static_cast<uintptr_t>(startIndex) * (wide ? 4 : 2);
  glDrawElementsBaseVertex(Mode(b_.topology), static_cast<GLsizei>(indexCount),
                           wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(offset),
                           baseVertex);
}

// Draws several index ranges with the same state and topology. Both arrays must hold drawCount
// entries, and the indices are used as they are, with no base vertex added.
void GlImmediateContext::DrawIndexedMany(const uint32_t* indexCounts, const uint32_t* startIndices,
                                         uint32_t drawCount) {
  if (drawCount == 0 || b_.vs == nullptr || b_.indexBuffer == nullptr || !Apply()) return;
  // One GL call for all: the driver then validates the state once.
  const bool wide = b_.indexFormat == GpuFormat::kR32Uint;
  // The two lists are members, so their memory is reused from call to call. They are filled
  // together and entry i of one belongs to entry i of the other.
  multiCounts_.clear();
  multiOffsets_.clear();
  for (uint32_t i = 0; i < drawCount; ++i) {
    // Empty ranges are left out of both lists: counts of 6, 0 and 3 become two draws, of 6 and 3.
    if (indexCounts[i] == 0) continue;
    multiCounts_.push_back(static_cast<GLsizei>(indexCounts[i]));
    const uintptr_t offset = b_.indexOffset + static_cast<uintptr_t>(startIndices[i]) * (wide ? 4 : 2);
    multiOffsets_.push_back(reinterpret_cast<const void*>(offset));
  }
  if (multiCounts_.empty()) return;
  glMultiDrawElements(Mode(b_.topology), multiCounts_.data(), wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                      multiOffsets_.data(), static_cast<GLsizei>(multiCounts_.size()));
}

// Hands the queued commands to the driver for execution without waiting for them to finish. The
// bindings are not applied here, so changes since the last draw stay pending.
void GlImmediateContext::Flush() {
  if (core_->MakeCurrent()) glFlush();
}
