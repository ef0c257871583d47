#pragma once
// An OpenGL 4.5 core context without a window, through EGL: the GL back end
// of the GPU layer draws in these when no host window lends it a context
// (tests, pictures made without a window).
//
// The display is opened once per process, trying in turn a hardware device
// of the device platform, Mesa's software device, Mesa's surfaceless
// platform and the default display; the first on which a 4.5 core context
// can be made wins. A context is made current without a surface when the
// display allows it, else with a 1 x 1 pixel buffer surface.
#include <memory>
#include <string>

class EglContext {
 public:
  // A new context; when `share` is not null the two share their buffers,
  // textures, programs and samplers (contexts made from one root form one
  // share group). Null with the reason in `error` when there is none.
  static std::unique_ptr<EglContext> Create(const EglContext* share, std::string* error);
  ~EglContext();
  EglContext(const EglContext&) = delete;
  EglContext& operator=(const EglContext&) = delete;

  // Makes this context current on the calling thread (nothing to do when it
  // already is).
  bool MakeCurrent() const;
  bool IsCurrent() const;
  // Leaves the calling thread without a current context.
  static void ReleaseCurrent();

  // GL_RENDERER of the context, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
  const std::string& Renderer() const { return renderer_; }
  // True for a renderer that draws on the processor.
  bool IsSoftware() const { return software_; }
  // The EGLContext.
  void* Handle() const { return context_; }

 private:
  EglContext() = default;
  void* context_ = nullptr;
  void* surface_ = nullptr;
  std::string renderer_;
  bool software_ = false;
};

// True when an EGL display with GL 4.5 core contexts can be opened here.
bool EglDisplayAvailable(std::string* error);

// True for the names of renderers that draw on the processor (llvmpipe,
// softpipe, Mesa's software rasteriser).
bool IsSoftwareRenderer(const std::string& renderer);
