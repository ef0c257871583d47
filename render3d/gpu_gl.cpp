// The GL back end: the factory, devices, resources, programs and the swap
// chain (the immediate context is in gpu_gl_context.cpp).
#include "render3d/gpu_gl.h"

#include <algorithm>
#include <cstring>

#include "render3d/gpu_gl_internal.h"

// ---- Formats ------------------------------------------------------------------------

GLenum GlInternalFormat(GpuFormat format) {
  // Only the formats a texture can have are mapped. The 0 makes CreateTexture2D refuse a format
  // and makes CheckMultisampleQualityLevels report no levels, so a vertex format such as
  // kR32G32Float does not get as far as GL.
  switch (format) {
    case GpuFormat::kR8G8B8A8Unorm:
      return GL_RGBA8;
    case GpuFormat::kR8Unorm:
      return GL_R8;
    case GpuFormat::kD24UnormS8Uint:
      return GL_DEPTH24_STENCIL8;
    default:
      return 0;
  }
}

// Knows the same three formats as GlInternalFormat; 0 marks a format that no texture can have, so
// check for it before using the result as a row size.
uint32_t GlBytesPerPixel(GpuFormat format) {
  switch (format) {
    case GpuFormat::kR8Unorm:
      return 1;
    case GpuFormat::kR8G8B8A8Unorm:
    case GpuFormat::kD24UnormS8Uint:
      return 4;
    default:
      return 0;
  }
}

// Cannot report an unknown format: whatever is not listed is described as four colour bytes. Check
// the format with GlInternalFormat first, as CreateTexture2D does.
void GlPixelFormat(GpuFormat format, GLenum* pixelFormat, GLenum* type) {
  switch (format) {
    case GpuFormat::kR8Unorm:
      *pixelFormat = GL_RED;
      *type = GL_UNSIGNED_BYTE;
      break;
    case GpuFormat::kD24UnormS8Uint:
      *pixelFormat = GL_DEPTH_STENCIL;
      *type = GL_UNSIGNED_INT_24_8;
      break;
    default:
      *pixelFormat = GL_RGBA;
      *type = GL_UNSIGNED_BYTE;
      break;
  }
}

namespace {

// Decides what CreateInputLayout accepts. The texture format kR8G8B8A8Unorm passes as a colour
// attribute too, next to kR8G8B8A8UnormAttr.
bool IsVertexFormat(GpuFormat format) {
  switch (format) {
    case GpuFormat::kR32G32Float:
    case GpuFormat::kR32G32B32Float:
    case GpuFormat::kR32G32B32A32Float:
    case GpuFormat::kR8G8B8A8UnormAttr:
    case GpuFormat::kR8G8B8A8Unorm:
    case GpuFormat::kR32Uint:
    case GpuFormat::kR16Uint:
      return true;
    default:
      return false;
  }
}

// Errors left by earlier calls are not ours to report.
void DrainErrors() {
  // glGetError hands out one error per call and several may be waiting. The bound ends the loop
  // even where each call reports an error again, as can happen without a working context.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

// Reports the first error since the last DrainErrors and drops the rest, so they are not charged
// to a later call. Call DrainErrors before the GL calls to be judged, or an old error counts as
// theirs. Whatever is not out of memory becomes kGpuInvalidArg.
int32_t ErrorCode() {
  const GLenum error = glGetError();
  DrainErrors();
  if (error == GL_NO_ERROR) return kGpuOk;
  return error == GL_OUT_OF_MEMORY ? kGpuOutOfMemory : kGpuInvalidArg;
}

// Asks GL itself, so it works the same whichever window system made the context.
bool AnyContextCurrent() { return glGetString(GL_VERSION) != nullptr; }

// The current context gives OpenGL 4.5 or later.
bool HasGl45() {
  // The zeros stay when a context is too old to know these queries, and 0.0 then fails the test
  // below. 4.4 fails as well, while 4.5, 4.6 and a later major version pass.
  GLint major = 0;
  GLint minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  return major > 4 || (major == 4 && minor >= 5);
}

// How many clip distances a linked vertex program writes. Drivers list the
// built-in outputs among the program's outputs; one that lists none (not
// even gl_Position) is taken at its source's word.
int ClipDistancesOf(GLuint program, const std::string& source) {
  GLint outputs = 0;
  glGetProgramInterfaceiv(program, GL_PROGRAM_OUTPUT, GL_ACTIVE_RESOURCES, &outputs);
  bool builtIns = false;
  for (GLint i = 0; i < outputs; ++i) {
    char name[64] = {};
    glGetProgramResourceName(program, GL_PROGRAM_OUTPUT, static_cast<GLuint>(i), sizeof name, nullptr, name);
    // Compares the 15 characters of the name only, so an array listed as "gl_ClipDistance[0]"
    // matches as well.
    if (std::strncmp(name, "gl_ClipDistance", 15) == 0) {
      const GLenum property = GL_ARRAY_SIZE;
      GLint size = 0;
      glGetProgramResourceiv(program, GL_PROGRAM_OUTPUT, static_cast<GLuint>(i), 1, &property, 1, nullptr, &size);
      // The lower bound counts a listed output as at least one distance even if the size query
      // left 0; the upper bound is the eight distances the draws can switch on.
      return std::clamp(size, 1, 8);
    }
    if (std::strncmp(name, "gl_", 3) == 0) builtIns = true;
  }
  // Three cases end here. Built-ins were listed without clip distances: the program writes none,
  // so 0. No built-ins were listed and the source names gl_ClipDistance: the size is unknown, so
  // all 8. The source does not name it: 0.
  return !builtIns && source.find("gl_ClipDistance") != std::string::npos ? 8 : 0;
}

}  // namespace

// ---- Shared state ---------------------------------------------------------------------

GlFactoryShared::~GlFactoryShared() {
  // The list holds plain pointers, the root's among them, so it is emptied before the root context
  // is destroyed.
  contexts.clear();
  root.reset();
}

// Buffers, textures, samplers, shaders and programs are shared by the contexts of a share group,
// so any one of them will do for deleting such an object. A context that is already current is
// kept, which saves a switch. On false the destructors below leave the GL name alone.
bool GlFactoryShared::MakeSharedCurrent() {
  if (Offscreen()) {
    for (const EglContext* context : contexts) {
      if (context->IsCurrent()) return true;
    }
    return root->MakeCurrent();
  }
  // With a host, a current context counts as one of the share group; the host is asked to provide
  // one only when there is none.
  if (AnyContextCurrent()) return true;
  return host != nullptr && host->MakeShareGroupCurrent();
}

// Tells the immediate contexts of all devices, not just the maker's, because an object made by one
// device may be bound in the context of another.
void GlFactoryShared::Forget(const GpuObject* object) {
  for (GlImmediateContext* context : immediates) context->Forget(object);
}

// Vertex arrays, program pipelines and framebuffers are not shared between contexts, so they can
// be deleted only in this device's own context. MakeSharedCurrent would not do here, as it may
// settle for another context of the group.
GlDeviceCore::~GlDeviceCore() {
  if (MakeCurrent()) {
    glDeleteVertexArrays(1, &vao);
    glDeleteProgramPipelines(1, &pipeline);
    glDeleteFramebuffers(1, &drawFbo);
    glDeleteFramebuffers(2, scratchFbo);
  }
  if (egl != nullptr) {
    // The pointer leaves the list before the context is destroyed, since MakeSharedCurrent calls
    // into each listed context.
    auto& list = factory->contexts;
    list.erase(std::remove(list.begin(), list.end(), egl.get()), list.end());
    egl.reset();
  }
}

// Copies the whole w x h source into the rectangle from (x0, y0) to (x1, y1) of the target; y0
// greater than y1 turns the picture upside down. The source goes through scratchFbo[1], which
// leaves scratchFbo[0] free to be the target, as Resolve uses it. The device's context must be
// current.
void GlDeviceCore::Blit(GLuint sourceTexture, int w, int h, GLuint targetFbo, int x0, int y0, int x1, int y1,
                        GLenum filter) {
  glNamedFramebufferTexture(scratchFbo[1], GL_COLOR_ATTACHMENT0, sourceTexture, 0);
  glNamedFramebufferReadBuffer(scratchFbo[1], GL_COLOR_ATTACHMENT0);
  // A scissor rectangle left from a draw would cut the blit.
  glDisable(GL_SCISSOR_TEST);
  glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBlitNamedFramebuffer(scratchFbo[1], targetFbo, 0, 0, w, h, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, filter);
  // A texture that stays attached to a framebuffer which is not bound keeps its storage even after
  // glDeleteTextures, so it is detached right away.
  glNamedFramebufferTexture(scratchFbo[1], GL_COLOR_ATTACHMENT0, 0, 0);
  // Scissor test and colour mask were changed without the immediate context knowing, so what it
  // remembers of the GL state no longer holds.
  stateLost = true;
}

// The core is shared by the texture object and its views, so this runs when the last of them is
// gone. The name is 0 if creation ended before glCreateTextures.
GlTextureCore::~GlTextureCore() {
  if (name != 0 && factory->MakeSharedCurrent()) glDeleteTextures(1, &name);
}

// Staging buffers have no GL name, yet they go through Forget like the others. Forget comes first
// so that no context still refers to the buffer when its name is deleted.
GlBuffer::~GlBuffer() {
  factory_->Forget(this);
  if (name != 0 && factory_->MakeSharedCurrent()) {
    if (mapped) glUnmapNamedBuffer(name);
    glDeleteBuffers(1, &name);
  }
}

GlSamplerState::~GlSamplerState() {
  if (name != 0 && factory_->MakeSharedCurrent()) glDeleteSamplers(1, &name);
}

// Programs linked from this shader keep working, because Link detaches it once the linking is
// done.
GlShaderCode::~GlShaderCode() {
  if (shader != 0 && factory_->MakeSharedCurrent()) glDeleteShader(shader);
}

// The name is 0 when Link refused the code before it made a program; a program that failed to link
// is deleted here.
GlVertexShader::~GlVertexShader() {
  factory_->Forget(this);
  if (program != 0 && factory_->MakeSharedCurrent()) glDeleteProgram(program);
}

GlPixelShader::~GlPixelShader() {
  factory_->Forget(this);
  if (program != 0 && factory_->MakeSharedCurrent()) glDeleteProgram(program);
}

namespace {

// ---- Device ----------------------------------------------------------------------------

class GlDevice : public GpuDevice {
 public:
  // Device, immediate context and swap chains work on the same core, which holds the GL context
  // and the helper objects.
  explicit GlDevice(std::shared_ptr<GlDeviceCore> core) : core_(core), context_(core) {}

  const std::shared_ptr<GlDeviceCore>& Core() const { return core_; }

  GpuContext* ImmediateContext() override { return &context_; }

  int32_t DeviceRemovedReason() override {
    if (!core_->MakeCurrent()) return kGpuDeviceRemoved;
    // GL reports resets per context, which is why the device's own one was made current. A reset
    // caused elsewhere is kGpuDeviceReset; a guilty or unknown cause counts as removed.
    switch (glGetGraphicsResetStatus()) {
      case GL_NO_ERROR:
        return kGpuOk;
      case GL_INNOCENT_CONTEXT_RESET:
        return kGpuDeviceReset;
      default:
        return kGpuDeviceRemoved;
    }
  }

  std::string AdapterName() override { return core_->renderer; }

  int32_t CreateBuffer(const GpuBufferDesc& desc, const void* initialData,
                       std::unique_ptr<GpuBuffer>* buffer) override {
    if (buffer == nullptr) return kGpuInvalidArg;
    buffer->reset();
    // The output is already empty here, so a refused call leaves null in it. Constant buffers must
    // be whole 16-byte units, the std140 block alignment: 80 bytes pass, 84 do not.
    if (desc.byteWidth == 0 || (desc.usage == GpuUsage::kImmutable && initialData == nullptr) ||
        ((desc.bindFlags & kGpuBindConstantBuffer) && desc.byteWidth % 16 != 0)) {
      return kGpuInvalidArg;
    }
    auto made = std::make_unique<GlBuffer>(core_->factory);
    made->desc = desc;
    // A staging buffer is plain memory, zero-filled unless data is given. It needs no GL object,
    // so it can be made without a current context.
    if (desc.usage == GpuUsage::kStaging) {
      made->memory.assign(desc.byteWidth, 0);
      if (initialData != nullptr) std::memcpy(made->memory.data(), initialData, desc.byteWidth);
      *buffer = std::move(made);
      return kGpuOk;
    }
    if (!core_->MakeCurrent()) return kGpuDeviceRemoved;
    // The storage cannot be resized or given other flags later. Immutable buffers keep 0, which
    // makes GL refuse later writes from the CPU; default ones take updates; dynamic ones can be
    // mapped for writing too, and for reading only if asked.
    GLbitfield flags = 0;
    if (desc.usage == GpuUsage::kDefault) flags = GL_DYNAMIC_STORAGE_BIT;
    if (desc.usage == GpuUsage::kDynamic) {
      flags = GL_DYNAMIC_STORAGE_BIT | GL_MAP_WRITE_BIT;
      if (desc.cpuAccessFlags & kGpuCpuRead) flags |= GL_MAP_READ_BIT;
    }
    // Makes ErrorCode below speak for the two creation calls alone.
    DrainErrors();
    glCreateBuffers(1, &made->name);
    glNamedBufferStorage(made->name, desc.byteWidth, initialData, flags);
    const int32_t result = ErrorCode();
    if (!GpuSucceeded(result)) return result;  // the buffer object goes with `made`
    *buffer = std::move(made);
    return kGpuOk;
  }

  int32_t CreateTexture2D(const GpuTextureDesc& desc, const void* initialData,
                          std::unique_ptr<GpuTexture2D>* texture) override {
    if (texture == nullptr) return kGpuInvalidArg;
    texture->reset();
    const GLenum internalFormat = GlInternalFormat(desc.format);
    // internalFormat is 0 for vertex formats, which are refused here together with empty sizes and
    // immutable textures without data.
    if (desc.width == 0 || desc.height == 0 || internalFormat == 0 ||
        (desc.usage == GpuUsage::kImmutable && initialData == nullptr)) {
      return kGpuInvalidArg;
    }
    if (!core_->MakeCurrent()) return kGpuDeviceRemoved;
    // The core owns the GL name from the start, so the early return on an error below deletes a
    // half-made texture.
    auto core = std::make_shared<GlTextureCore>();
    core->factory = core_->factory;
    core->desc = desc;
    DrainErrors();
    // A multisample texture has a single level and GL offers no upload into it, so neither
    // mipLevels nor initialData is used on this path.
    if (desc.sampleCount > 1) {
      core->target = GL_TEXTURE_2D_MULTISAMPLE;
      glCreateTextures(core->target, 1, &core->name);
      glTextureStorage2DMultisample(core->name, static_cast<GLsizei>(desc.sampleCount), internalFormat,
                                    static_cast<GLsizei>(desc.width), static_cast<GLsizei>(desc.height), GL_TRUE);
    } else {
      uint32_t levels = desc.mipLevels;
      if (levels == 0) {
        // Counts the full chain by halving the longer side down to 1: 256 x 64 gives 256, 128, 64,
        // 32, 16, 8, 4, 2, 1, so 9 levels. The count goes into the description, so that it tells
        // the real number instead of 0.
        for (uint32_t size = std::max(desc.width, desc.height); size > 0; size >>= 1) ++levels;
        core->desc.mipLevels = levels;
      }
      glCreateTextures(GL_TEXTURE_2D, 1, &core->name);
      glTextureStorage2D(core->name, static_cast<GLsizei>(levels), internalFormat, static_cast<GLsizei>(desc.width),
                         static_cast<GLsizei>(desc.height));
      if (initialData != nullptr && desc.format != GpuFormat::kD24UnormS8Uint) {
        GLenum format = 0;
        GLenum type = 0;
        GlPixelFormat(desc.format, &format, &type);
        // With a buffer bound here GL would take initialData as an offset into that buffer instead
        // of an address.
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        // The rows of initialData follow each other without padding. A kR8Unorm texture 5 pixels
        // wide has rows of 5 bytes, where GL's default alignment of 4 would step 8.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTextureSubImage2D(core->name, 0, 0, 0, static_cast<GLsizei>(desc.width), static_cast<GLsizei>(desc.height),
                            format, type, initialData);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // The data fills level 0 only; the smaller levels are computed from it.
        if (levels > 1) glGenerateTextureMipmap(core->name);
      }
    }
    const int32_t result = ErrorCode();
    if (!GpuSucceeded(result)) return result;
    *texture = std::make_unique<GlTexture2D>(std::move(core));
    return kGpuOk;
  }

  int32_t CreateRenderTargetView(GpuTexture2D* texture, std::unique_ptr<GpuRenderTargetView>* view) override {
    return MakeView<GlRenderTargetView>(texture, view);
  }

  int32_t CreateDepthStencilView(GpuTexture2D* texture, GpuFormat format,
                                 [[maybe_unused]] GpuDepthViewDimension dimension,
                                 std::unique_ptr<GpuDepthStencilView>* view) override {
    // The dimension goes unused: the texture knows whether it is multisampled.
    if (format != GpuFormat::kD24UnormS8Uint && format != GpuFormat::kUnknown) return kGpuInvalidArg;
    // The format is only checked, not passed on; kUnknown stands for the texture's own.
    return MakeView<GlDepthStencilView>(texture, view);
  }

  int32_t CreateShaderResourceView(GpuTexture2D* texture, std::unique_ptr<GpuShaderResourceView>* view) override {
    return MakeView<GlShaderResourceView>(texture, view);
  }

  int32_t CreateSamplerState(const GpuSamplerDesc& desc, std::unique_ptr<GpuSamplerState>* sampler) override {
    if (sampler == nullptr) return kGpuInvalidArg;
    sampler->reset();
    if (!core_->MakeCurrent()) return kGpuDeviceRemoved;
    auto made = std::make_unique<GlSamplerState>(core_->factory);
    glCreateSamplers(1, &made->name);
    const bool point = desc.filter == GpuFilter::kPoint;
    // The minifying filters use mip levels, and the anisotropic filter shares the linear settings.
    // A texture with one level still works, because its fixed storage limits the levels GL looks
    // for.
    glSamplerParameteri(made->name, GL_TEXTURE_MIN_FILTER, point ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(made->name, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
    const GLint wrap = desc.clampToEdge ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glSamplerParameteri(made->name, GL_TEXTURE_WRAP_S, wrap);
    glSamplerParameteri(made->name, GL_TEXTURE_WRAP_T, wrap);
    // Without the extension the sampler stays a plain linear one and creation still succeeds.
    if (desc.filter == GpuFilter::kAnisotropic && desc.maxAnisotropy > 1 && HasAnisotropy()) {
      glSamplerParameterf(made->name, GL_TEXTURE_MAX_ANISOTROPY, static_cast<float>(desc.maxAnisotropy));
    }
    *sampler = std::move(made);
    return kGpuOk;
  }

  int32_t CompileShader(const char* source, size_t length, [[maybe_unused]] const char* sourceName,
                        [[maybe_unused]] const char* entry, const char* profile, std::unique_ptr<GpuShaderCode>* code,
                        std::string* errors) override {
    // The entry point goes unused: the profile chooses the part.
    if (code == nullptr || source == nullptr || profile == nullptr) return kGpuInvalidArg;
    code->reset();
    const std::string profileText = profile;
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix.
    const bool vertex = profileText.rfind("vs_", 0) == 0;
    if (!vertex && profileText.rfind("ps_", 0) != 0) {
      if (errors != nullptr) *errors = "unknown profile " + profileText;
      return kGpuInvalidArg;
    }
    if (!core_->MakeCurrent()) return kGpuDeviceRemoved;
    const std::string text = std::string("#version 450 core\n") + (vertex ? "#define VS 1\n" : "#define PS 1\n") +
                             "#line 1\n" + std::string(source, length);
    auto made = std::make_unique<GlShaderCode>(core_->factory);
    made->profile = profileText;
    made->stage = vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER;
    // Kept because ClipDistancesOf may have to search the source after linking.
    made->text = text;
    made->shader = glCreateShader(made->stage);
    const char* strings[] = {text.c_str()};
    glShaderSource(made->shader, 1, strings, nullptr);
    glCompileShader(made->shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(made->shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
      if (errors != nullptr) {
        GLint logLength = 0;
        glGetShaderiv(made->shader, GL_INFO_LOG_LENGTH, &logLength);
        // At least one character, so that the buffer is valid even when the driver reports a log
        // of length 0.
        std::string log(static_cast<size_t>(std::max(logLength, 1)), '\0');
        glGetShaderInfoLog(made->shader, logLength, nullptr, log.data());
        // The reported length includes the terminating zero, which is cut off here.
        log.resize(std::strlen(log.c_str()));
        *errors = log;
      }
      return kGpuFail;
    }
    *code = std::move(made);
    return kGpuOk;
  }

  int32_t CreateVertexShader(const GpuShaderCode& code, std::unique_ptr<GpuVertexShader>* shader) override {
    if (shader == nullptr) return kGpuInvalidArg;
    shader->reset();
    auto made = std::make_unique<GlVertexShader>(core_->factory);
    // Link fills in the object step by step. If it fails, the output stays null and `made` takes
    // the unfinished program with it.
    const int32_t result = Link(code, GL_VERTEX_SHADER, made.get());
    if (GpuSucceeded(result)) *shader = std::move(made);
    return result;
  }

  int32_t CreatePixelShader(const GpuShaderCode& code, std::unique_ptr<GpuPixelShader>* shader) override {
    if (shader == nullptr) return kGpuInvalidArg;
    shader->reset();
    auto made = std::make_unique<GlPixelShader>(core_->factory);
    const int32_t result = Link(code, GL_FRAGMENT_SHADER, made.get());
    if (GpuSucceeded(result)) *shader = std::move(made);
    return result;
  }

  int32_t CreateInputLayout(const GpuInputElement* elements, size_t count, const GpuShaderCode& vertexCode,
                            std::unique_ptr<GpuInputLayout>* layout) override {
    if (layout == nullptr) return kGpuInvalidArg;
    layout->reset();
    // The vertex code is checked for its profile only, not compared with the elements. No elements
    // at all is allowed and gives an empty layout.
    if ((elements == nullptr && count > 0) || count > GlImmediateContext::kAttributes ||
        vertexCode.Profile().rfind("vs_", 0) != 0) {
      return kGpuInvalidArg;
    }
    auto made = std::make_unique<GlInputLayout>(core_->factory);
    for (size_t i = 0; i < count; ++i) {
      if (!IsVertexFormat(elements[i].format)) return kGpuInvalidArg;
      // The position in this list is the attribute location: the third element feeds location 2.
      // The semantic name and index are not kept, so the order must match the locations in the
      // shader source.
      made->elements.push_back({elements[i].format, elements[i].inputSlot, elements[i].byteOffset});
    }
    *layout = std::move(made);
    return kGpuOk;
  }

  // State objects only hold their description; making one calls no GL function and needs no
  // current context.
  int32_t CreateBlendState(const GpuBlendDesc& desc, std::unique_ptr<GpuBlendState>* state) override {
    return MakeState<GlBlendState>(desc, state);
  }
  int32_t CreateDepthStencilState(const GpuDepthStencilDesc& desc,
                                  std::unique_ptr<GpuDepthStencilState>* state) override {
    return MakeState<GlDepthStencilState>(desc, state);
  }
  int32_t CreateRasterizerState(const GpuRasterizerDesc& desc, std::unique_ptr<GpuRasterizerState>* state) override {
    return MakeState<GlRasterizerState>(desc, state);
  }

  int32_t CheckMultisampleQualityLevels(GpuFormat format, uint32_t sampleCount, uint32_t* levels) override {
    if (levels == nullptr) return kGpuInvalidArg;
    *levels = 0;
    const GLenum internalFormat = GlInternalFormat(format);
    // An unknown format or a count of 0 is an answer, not a failure: the call succeeds with 0
    // levels.
    if (internalFormat == 0 || sampleCount == 0) return kGpuOk;
    if (sampleCount == 1) {
      *levels = 1;
      return kGpuOk;
    }
    if (!core_->MakeCurrent()) return kGpuDeviceRemoved;
    GLint count = 0;
    // Asks first how many sample counts the format has, then fetches that many into a list of this
    // size.
    glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, internalFormat, GL_NUM_SAMPLE_COUNTS, 1, &count);
    if (count <= 0) return kGpuOk;
    std::vector<GLint> counts(static_cast<size_t>(count));
    glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, internalFormat, GL_SAMPLES, count, counts.data());
    // GL has no quality levels: a supported count has one.
    if (std::find(counts.begin(), counts.end(), static_cast<GLint>(sampleCount)) != counts.end()) *levels = 1;
    return kGpuOk;
  }

 private:
  // Anisotropic filtering became a core feature after OpenGL 4.5, so a 4.5 context has to be asked
  // for the extension, under either of its two names.
  bool HasAnisotropy() {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
      const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
      if (name != nullptr && (std::strcmp(name, "GL_ARB_texture_filter_anisotropic") == 0 ||
                              std::strcmp(name, "GL_EXT_texture_filter_anisotropic") == 0)) {
        return true;
      }
    }
    return false;
  }

  // Makes a view by sharing the texture's core, so the GL texture lives on while a view exists,
  // even if the texture object goes first. ResizeBuffers counts these references. The cast fails
  // for a null texture and for one of another back end, and both are refused.
  template <typename View, typename Out>
  int32_t MakeView(GpuTexture2D* texture, Out* view) {
    if (view == nullptr) return kGpuInvalidArg;
    view->reset();
    auto* t = dynamic_cast<GlTexture2D*>(texture);
    if (t == nullptr) return kGpuInvalidArg;
    auto made = std::make_unique<View>(core_->factory);
    made->texture = t->core;
    *view = std::move(made);
    return kGpuOk;
  }

  // Copies the description without checking its values.
  template <typename State, typename Desc, typename Out>
  int32_t MakeState(const Desc& desc, Out* state) {
    if (state == nullptr) return kGpuInvalidArg;
    auto made = std::make_unique<State>(core_->factory);
    made->desc = desc;
    *state = std::move(made);
    return kGpuOk;
  }

  // Links a single stage as a separable program, so that any vertex program can be paired with any
  // pixel program in the pipeline without linking again. Code of the wrong stage, or of another
  // back end, is refused before a program is made.
  int32_t Link(const GpuShaderCode& code, GLenum stage, GlProgram* program) {
    const auto* compiled = dynamic_cast<const GlShaderCode*>(&code);
    if (compiled == nullptr || compiled->stage != stage) return kGpuInvalidArg;
    if (!core_->MakeCurrent()) return kGpuDeviceRemoved;
    program->program = glCreateProgram();
    glProgramParameteri(program->program, GL_PROGRAM_SEPARABLE, GL_TRUE);
    glAttachShader(program->program, compiled->shader);
    glLinkProgram(program->program);
    // Lets the shader be freed when its code object goes, whatever happens to the program.
    glDetachShader(program->program, compiled->shader);
    GLint ok = GL_FALSE;
    glGetProgramiv(program->program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) return kGpuFail;  // the program goes with its object
    if (stage == GL_VERTEX_SHADER) program->clipDistances = ClipDistancesOf(program->program, compiled->text);
    return kGpuOk;
  }

  // Declared before context_ and therefore destroyed after it.
  std::shared_ptr<GlDeviceCore> core_;
  GlImmediateContext context_;
};

// ---- Swap chain ------------------------------------------------------------------------

class GlSwapChain : public GpuSwapChain {
 public:
  // Makes no textures yet: MakeBuffers has to succeed before the chain can be used.
  GlSwapChain(std::shared_ptr<GlDeviceCore> core, const GpuSwapChainDesc& desc) : core_(std::move(core)), desc_(desc) {}

  // Used for the first creation and for each resize. The old textures go before the new ones are
  // made, so the two sets do not need memory at the same time; after a failure BackBuffer returns
  // null.
  int32_t MakeBuffers() {
    backBuffer_.reset();
    resolved_.reset();
    // Only a side given as 0 comes from the window: 0 x 600 with a client area of 800 x 500
    // becomes 800 x 600.
    if ((desc_.width == 0 || desc_.height == 0) && desc_.outputWindow != nullptr) {
      int w = 0;
      int h = 0;
      desc_.outputWindow->ClientSize(&w, &h);
      if (desc_.width == 0) desc_.width = static_cast<uint32_t>(std::max(w, 0));
      if (desc_.height == 0) desc_.height = static_cast<uint32_t>(std::max(h, 0));
    }
    // A minimised window reports 0 x 0, and GL cannot make an empty texture, so the back buffer
    // becomes 1 x 1.
    desc_.width = std::max<uint32_t>(desc_.width, 1);
    desc_.height = std::max<uint32_t>(desc_.height, 1);
    if (desc_.format != GpuFormat::kR8G8B8A8Unorm) return kGpuInvalidArg;
    if (!core_->MakeCurrent()) return kGpuDeviceRemoved;
    auto colour = MakeTexture(desc_.sampleCount);
    if (colour == nullptr) return kGpuOutOfMemory;
    // A multisampled picture can be neither scaled by a blit nor read by glGetTextureImage, so
    // Present and ReadBack work from this single-sample copy.
    if (desc_.sampleCount > 1) {
      resolved_ = MakeTexture(1);
      if (resolved_ == nullptr) return kGpuOutOfMemory;
    }
    backBuffer_ = std::make_unique<GlTexture2D>(std::move(colour));
    return kGpuOk;
  }

  int32_t GetDesc(GpuSwapChainDesc* desc) override {
    if (desc == nullptr) return kGpuInvalidArg;
    *desc = desc_;
    return kGpuOk;
  }

  GpuTexture2D* BackBuffer() override { return backBuffer_.get(); }

  int32_t ResizeBuffers(uint32_t bufferCount, uint32_t width, uint32_t height, GpuFormat format,
                        uint32_t flags) override {
    // A view of the back buffer holds its texture.
    if (backBuffer_ != nullptr && backBuffer_->core.use_count() > 1) return kGpuInvalidArg;
    // A count of 0 and kUnknown keep the present values, while a width or height of 0 is stored
    // and makes MakeBuffers ask the window.
    if (bufferCount != 0) desc_.bufferCount = bufferCount;
    if (format != GpuFormat::kUnknown) desc_.format = format;
    desc_.width = width;
    desc_.height = height;
    desc_.flags = flags;
    return MakeBuffers();
  }

  int32_t Present([[maybe_unused]] uint32_t syncInterval, uint32_t flags) override {
    // The sync interval goes unused: the host's buffer swap decides the timing.
    // The host draws between our frames: the next frame sets every state.
    core_->stateLost = true;
    GpuPresentTarget* target = desc_.outputWindow;
    // Asked before the test flag, so that a test present also learns that the window is covered.
    if (target != nullptr && target->IsOccluded()) return kGpuStatusOccluded;
    if ((flags & kGpuPresentTest) || target == nullptr) return kGpuOk;
    if (backBuffer_ == nullptr) return kGpuFail;
    int w = 0;
    int h = 0;
    target->ClientSize(&w, &h);
    if (w <= 0 || h <= 0) return kGpuOk;  // hidden: nothing to show
    // The host is still told, since its repaint is what presents the kept back buffer again and
    // makes the copy.
    if (target->DefersCopy()) {
      target->Presented();
      return kGpuOk;
    }
    if (!core_->MakeCurrent()) return kGpuDeviceRemoved;
    const GLuint framebuffer = target->NativeFramebuffer();
    // A context without a window (EGL without a surface) has no default
    // framebuffer to show anything in.
    if (glCheckNamedFramebufferStatus(framebuffer, GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
      const GLuint source = Resolve();
      const int bw = static_cast<int>(desc_.width);
      const int bh = static_cast<int>(desc_.height);
      // Window and back buffer differ in size between a window change and the next ResizeBuffers;
      // the picture is then stretched smoothly. At equal size each pixel is copied as it is.
      const GLenum filter = (bw == w && bh == h) ? GL_NEAREST : GL_LINEAR;
      // Upside down: our first row is the top, GL shows row 0 at the bottom.
      core_->Blit(source, bw, bh, framebuffer, 0, h, w, 0, filter);
      if (!core_->factory->Offscreen()) {
        // Hand the context back to the host as it draws.
        glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
        // A pipeline or vertex array left bound would reach into the host's own drawing.
        glBindProgramPipeline(0);
        glBindVertexArray(0);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
      }
    }
    // Also reached when there was no complete framebuffer to copy into, so the host is told in
    // that case too.
    target->Presented();
    return kGpuOk;
  }

  int32_t ReadBack(std::vector<uint8_t>* rgba, uint32_t* width, uint32_t* height) override {
    if (rgba == nullptr || width == nullptr || height == nullptr || backBuffer_ == nullptr) return kGpuInvalidArg;
    if (!core_->MakeCurrent()) return kGpuDeviceRemoved;
    const GLuint source = Resolve();
    *width = desc_.width;
    *height = desc_.height;
    // The cast comes first so that the product is computed in size_t. 800 x 600 gives 1,920,000
    // bytes.
    rgba->assign(static_cast<size_t>(desc_.width) * desc_.height * 4, 0);
    // As with uploads, a bound buffer would turn the address below into an offset.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Row 0 is the top of the picture, because the device draws with an upper-left clip origin, so
    // no flip is needed here.
    glGetTextureImage(source, 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(rgba->size()), rgba->data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return kGpuOk;
  }

 private:
  // Makes a texture of the chain's current size, for the back buffer or its resolved copy. Null on
  // any GL error, which MakeBuffers reports as out of memory; the name made so far goes with the
  // core.
  std::shared_ptr<GlTextureCore> MakeTexture(uint32_t samples) {
    auto core = std::make_shared<GlTextureCore>();
    core->factory = core_->factory;
    core->desc.width = desc_.width;
    core->desc.height = desc_.height;
    core->desc.format = desc_.format;
    core->desc.sampleCount = samples;
    core->desc.sampleQuality = samples > 1 ? desc_.sampleQuality : 0;
    core->desc.bindFlags = kGpuBindRenderTarget;
    DrainErrors();
    if (samples > 1) {
      core->target = GL_TEXTURE_2D_MULTISAMPLE;
      glCreateTextures(core->target, 1, &core->name);
      glTextureStorage2DMultisample(core->name, static_cast<GLsizei>(samples), GL_RGBA8,
                                    static_cast<GLsizei>(desc_.width), static_cast<GLsizei>(desc_.height), GL_TRUE);
    } else {
      glCreateTextures(GL_TEXTURE_2D, 1, &core->name);
      glTextureStorage2D(core->name, 1, GL_RGBA8, static_cast<GLsizei>(desc_.width),
                         static_cast<GLsizei>(desc_.height));
    }
    if (!GpuSucceeded(ErrorCode())) return nullptr;
    return core;
  }

  // The single-sample texture holding the picture.
  GLuint Resolve() {
    // Without multisampling the back buffer is already the picture. Otherwise each call resolves
    // again, so the result shows the latest draws. The caller must have made the context current.
    if (resolved_ == nullptr) return backBuffer_->core->name;
    const int w = static_cast<int>(desc_.width);
    const int h = static_cast<int>(desc_.height);
    glNamedFramebufferTexture(core_->scratchFbo[0], GL_COLOR_ATTACHMENT0, resolved_->name, 0);
    // A depth attachment left on the framebuffer with another sample count would make it
    // incomplete.
    glNamedFramebufferTexture(core_->scratchFbo[0], GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
    glNamedFramebufferDrawBuffer(core_->scratchFbo[0], GL_COLOR_ATTACHMENT0);
    // A multisampled source needs rectangles of equal size, so this step neither scales nor flips;
    // Present does that in its own blit.
    core_->Blit(backBuffer_->core->name, w, h, core_->scratchFbo[0], 0, 0, w, h, GL_NEAREST);
    glNamedFramebufferTexture(core_->scratchFbo[0], GL_COLOR_ATTACHMENT0, 0, 0);
    return resolved_->name;
  }

  // Keeps the GL context alive while the chain exists, even if the device is destroyed first.
  // Being declared first, it is released after the textures below.
  std::shared_ptr<GlDeviceCore> core_;
  GpuSwapChainDesc desc_;
  std::unique_ptr<GlTexture2D> backBuffer_;
  std::shared_ptr<GlTextureCore> resolved_;
};

}  // namespace

// ---- Factory -------------------------------------------------------------------------------

GlGpuFactory::GlGpuFactory(std::shared_ptr<GlFactoryShared> shared) : shared_(std::move(shared)) {}

// Devices and their objects hold the shared state too, so it outlives the factory as long as one
// of them is left.
GlGpuFactory::~GlGpuFactory() = default;

// The host is kept as a plain pointer and has to outlive the objects made here, whose destructors
// may ask it for a context.
std::unique_ptr<GlGpuFactory> GlGpuFactory::ForHostContexts(GlContextHost* host) {
  auto shared = std::make_shared<GlFactoryShared>();
  shared->host = host;
  return std::unique_ptr<GlGpuFactory>(new GlGpuFactory(std::move(shared)));
}

std::unique_ptr<GlGpuFactory> GlGpuFactory::Offscreen(std::string* error) {
  // The root context belongs to no device; the context of each later device is made to share with
  // it.
  auto root = EglContext::Create(nullptr, error);
  if (root == nullptr) return nullptr;
  auto shared = std::make_shared<GlFactoryShared>();
  shared->contexts.push_back(root.get());
  shared->root = std::move(root);
  return std::unique_ptr<GlGpuFactory>(new GlGpuFactory(std::move(shared)));
}

int32_t GlGpuFactory::CreateDevice(GpuDriverType type, std::unique_ptr<GpuDevice>* device) {
  if (device == nullptr) return kGpuInvalidArg;
  device->reset();
  auto core = std::make_shared<GlDeviceCore>();
  core->factory = shared_;
  bool software = false;
  if (shared_->Offscreen()) {
    core->egl = EglContext::Create(shared_->root.get(), nullptr);
    if (core->egl == nullptr) return kGpuUnsupported;
    // From here on the core's destructor takes the pointer out again, so the returns below leave
    // no stale entry in the list.
    shared_->contexts.push_back(core->egl.get());
    if (!core->egl->MakeCurrent()) return kGpuUnsupported;
    software = core->egl->IsSoftware();
    core->renderer = core->egl->Renderer();
  } else {
    // A device of a host takes over the context that is current during this call, so the host must
    // make the right one current first.
    if (!AnyContextCurrent() || !HasGl45()) return kGpuUnsupported;
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    core->renderer = renderer != nullptr ? renderer : "";
    software = IsSoftwareRenderer(core->renderer);
  }
  // Only a request for hardware is strict: it fails on a software renderer, and the caller may try
  // again with another type. The other types accept whatever renderer is there.
  if (type == GpuDriverType::kHardware && software) return kGpuUnsupported;
  glCreateVertexArrays(1, &core->vao);
  glCreateProgramPipelines(1, &core->pipeline);
  glCreateFramebuffers(1, &core->drawFbo);
  glCreateFramebuffers(2, core->scratchFbo);
  // Gives clip space the Direct3D shape that gpu.h promises, with depth 0..1 and the origin at the
  // top. Row 0 of a rendered texture is therefore the top row, which Present and ReadBack rely on.
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  *device = std::make_unique<GlDevice>(std::move(core));
  return kGpuOk;
}

int32_t GlGpuFactory::CreateDeviceAndSwapChain(GpuDriverType type, const GpuSwapChainDesc& desc,
                                               std::unique_ptr<GpuDevice>* device,
                                               std::unique_ptr<GpuSwapChain>* swapChain) {
  if (device == nullptr || swapChain == nullptr) return kGpuInvalidArg;
  swapChain->reset();
  int32_t result = CreateDevice(type, device);
  if (!GpuSucceeded(result)) return result;
  // CreateDevice makes nothing but GlDevice objects, so the cast needs no check.
  auto* made = static_cast<GlDevice*>(device->get());
  uint32_t levels = 0;
  made->CheckMultisampleQualityLevels(desc.format, desc.sampleCount, &levels);
  // A supported sample count has one level, so only quality 0 passes. An unsupported count, or a
  // failed query, leaves 0 levels and even quality 0 is refused.
  if (desc.sampleQuality >= levels) {
    device->reset();
    return kGpuInvalidArg;
  }
  auto chain = std::make_unique<GlSwapChain>(made->Core(), desc);
  result = chain->MakeBuffers();
  if (!GpuSucceeded(result)) {
    // After a failure both outputs are null; the caller does not get a device without its chain.
    chain.reset();
    device->reset();
    return result;
  }
  *swapChain = std::move(chain);
  return kGpuOk;
}
