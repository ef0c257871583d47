/*
 * Opens an EGL display for off-screen OpenGL 4.5 core work and wraps contexts made on it.
 * OpenDisplay offers candidate displays to TryDisplay, which keeps the first that passes a probe
 * in the shared state behind State(). Later context creation, switching and destruction read the
 * display, the config and the surfaceless flag from there, so a successful OpenDisplay has to come
 * before a context can exist. Create then makes the context, adds a small surface where one is
 * needed, and makes it current for a moment to read the renderer name.
 */
#include "render3d/egl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
// Must come before the include: glcorearb.h declares its functions, glGetString among them, under
// this macro.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const EGLint kContextAttributes[] = {
    EGL_CONTEXT_MAJOR_VERSION,           4,       EGL_CONTEXT_MINOR_VERSION, 5, EGL_CONTEXT_OPENGL_PROFILE_MASK,
    EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};

// Looks for a whole word in a blank-separated list. A plain strstr would also accept a name that
// is the beginning of a longer one, so both ends of a hit are checked and the search goes on after
// a partial hit. A null list counts as empty. The name must not be empty, or the search could not
// advance.
bool HasExtension(const char* list, const char* name) {
  if (list == nullptr) return false;
  const size_t length = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
    const bool startOk = p == list || p[-1] == ' ';
    const bool endOk = p[length] == '\0' || p[length] == ' ';
    if (startOk && endOk) return true;
  }
  return false;
}

// eglGetError reports on the latest EGL call of this thread and resets it, so the text has to be
// made before any clean-up call such as eglTerminate.
std::string EglErrorText(const char* what) {
  char text[96];
  std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04x)", what, static_cast<unsigned>(eglGetError()));
  return text;
}

// The one display of the process and how contexts are made on it.
struct EglDisplayState {
  // Set before the first attempt, whatever its outcome: a failure is remembered with its text and
  // not tried again.
  bool tried = false;
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLConfig config = nullptr;  // null: contexts without a config
  bool surfaceless = false;    // contexts can be current without a surface
  std::string error;
};

EglDisplayState& State() {
  static EglDisplayState state;
  return state;
}

// Tries one display: initialised, with a 4.5 core context that can be made
// current. Fills the state and returns true on success; terminates it else.
bool TryDisplay(EGLDisplay display, std::string* error) {
  // The error is left as it was, so the reason given by an earlier candidate survives.
  if (display == EGL_NO_DISPLAY) return false;
  EGLint major = 0;
  EGLint minor = 0;
  if (!eglInitialize(display, &major, &minor)) {
    *error = EglErrorText("eglInitialize");
    return false;
  }
  if (!eglBindAPI(EGL_OPENGL_API)) {
    *error = EglErrorText("eglBindAPI");
    eglTerminate(display);
    return false;
  }
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  const bool surfaceless = HasExtension(extensions, "EGL_KHR_surfaceless_context");
  EGLConfig config = nullptr;
  // A config is needed for a pixel buffer surface or when contexts cannot be made without one. It
  // follows that the config is non-null whenever surfaceless is false, which Create relies on for
  // its surface.
  if (!surfaceless || !(HasExtension(extensions, "EGL_KHR_no_config_context") ||
                        HasExtension(extensions, "EGL_MESA_configless_context"))) {
    const EGLint wanted[] = {EGL_SURFACE_TYPE,
                             EGL_PBUFFER_BIT,
                             EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_BIT,
                             EGL_RED_SIZE,
                             8,
                             EGL_GREEN_SIZE,
                             8,
                             EGL_BLUE_SIZE,
                             8,
                             EGL_NONE};
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count is tested too.
    if (!eglChooseConfig(display, wanted, &config, 1, &count) || count < 1) {
      *error = "no EGL configuration with OpenGL and pixel buffers";
      eglTerminate(display);
      return false;
    }
  }
  // A probe context proves the display gives 4.5 core.
  EGLContext probe =
      eglCreateContext(display, config != nullptr ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, kContextAttributes);
  if (probe == EGL_NO_CONTEXT) {
    *error = EglErrorText("eglCreateContext (OpenGL 4.5 core)");
    eglTerminate(display);
    return false;
  }
  eglDestroyContext(display, probe);
  // The state is written after the last check that can fail, so a rejected display leaves no trace
  // in it. The accepted one stays initialised.
  EglDisplayState& state = State();
  state.display = display;
  state.config = config;
  state.surfaceless = surfaceless;
  return true;
}

bool OpenDisplay(std::string* error) {
  EglDisplayState& state = State();
  if (state.tried) {
    if (state.display == EGL_NO_DISPLAY && error != nullptr) *error = state.error;
    return state.display != EGL_NO_DISPLAY;
  }
  state.tried = true;
  std::string reason = "no EGL display";
  // Without a display this asks for the client extensions. The result is null where EGL cannot
  // answer, which HasExtension takes as no extensions.
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);

  // The device platform: hardware devices first, then Mesa's software one.
  const bool enumeration =
      HasExtension(client, "EGL_EXT_device_enumeration") || HasExtension(client, "EGL_EXT_device_base");
  if (enumeration && HasExtension(client, "EGL_EXT_platform_device")) {
    // Extension functions are fetched at run time. A non-null pointer alone does not prove
    // support, hence the extension test before it.
    auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    auto queryDeviceString =
        reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
    EGLint count = 0;
    // The first call gets just the count and the second fills the array. The resize below follows
    // the count the second call reports.
    if (queryDevices != nullptr && queryDeviceString != nullptr && queryDevices(0, nullptr, &count) && count > 0) {
      std::vector<EGLDeviceEXT> devices(static_cast<size_t>(count));
      queryDevices(count, devices.data(), &count);
      devices.resize(static_cast<size_t>(count));
      std::vector<EGLDeviceEXT> ordered;
      for (int pass = 0; pass < 2; ++pass) {
        for (EGLDeviceEXT device : devices) {
          const bool software = HasExtension(queryDeviceString(device, EGL_EXTENSIONS), "EGL_MESA_device_software");
          // Pass 0 takes the devices that are not software and pass 1 the software ones, each in
          // EGL's order: software, A, B becomes A, B, software.
          if (software == (pass == 1)) ordered.push_back(device);
        }
      }
      for (EGLDeviceEXT device : ordered) {
        if (TryDisplay(eglGetPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, device, nullptr), &reason)) return true;
      }
    }
  }
  if (HasExtension(client, "EGL_MESA_platform_surfaceless")) {
    if (TryDisplay(eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr), &reason)) {
      return true;
    }
  }
  if (TryDisplay(eglGetDisplay(EGL_DEFAULT_DISPLAY), &reason)) return true;
  // Holds the message of the last candidate that gave one, or the initial text when none did.
  state.error = reason;
  if (error != nullptr) *error = reason;
  return false;
}

}  // namespace

bool IsSoftwareRenderer(const std::string& renderer) {
  // A substring test, because drivers add versions and other details around the name. It is
  // case-sensitive.
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SWR"}) {
    if (renderer.find(name) != std::string::npos) return true;
  }
  return false;
}

bool EglDisplayAvailable(std::string* error) { return OpenDisplay(error); }

std::unique_ptr<EglContext> EglContext::Create(const EglContext* share, std::string* error) {
  std::string reason;
  if (!OpenDisplay(&reason)) {
    if (error != nullptr) *error = reason;
    return nullptr;
  }
  const EglDisplayState& state = State();
  // The bound API is per-thread state and starts as OpenGL ES. This thread may not be the one that
  // opened the display, so it is bound again.
  eglBindAPI(EGL_OPENGL_API);
  EGLContext context = eglCreateContext(state.display, state.config != nullptr ? state.config : EGL_NO_CONFIG_KHR,
                                        share != nullptr ? static_cast<EGLContext>(share->context_) : EGL_NO_CONTEXT,
                                        kContextAttributes);
  if (context == EGL_NO_CONTEXT) {
    if (error != nullptr) *error = EglErrorText("eglCreateContext");
    return nullptr;
  }
  // The constructor is private, so make_unique cannot be used. From here the object owns the
  // context, and the early returns below free it through the destructor.
  std::unique_ptr<EglContext> made(new EglContext());
  made->context_ = context;
  if (!state.surfaceless) {
    const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(state.display, state.config, size);
    if (surface == EGL_NO_SURFACE) {
      if (error != nullptr) *error = EglErrorText("eglCreatePbufferSurface");
      return nullptr;  // the destructor frees the context
    }
    made->surface_ = surface;
  }
  // The renderer is read in the new context; the caller's current context
  // comes back afterwards.
  const EGLContext previous = eglGetCurrentContext();
  // Draw and read surfaces can differ, and both are needed to restore the previous context
  // exactly.
  const EGLSurface previousDraw = eglGetCurrentSurface(EGL_DRAW);
  const EGLSurface previousRead = eglGetCurrentSurface(EGL_READ);
  if (!made->MakeCurrent()) {
    if (error != nullptr) *error = EglErrorText("eglMakeCurrent");
    return nullptr;
  }
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  made->renderer_ = renderer != nullptr ? renderer : "";
  made->software_ = IsSoftwareRenderer(made->renderer_);
  // With no previous context there is nothing to restore, and the new one stays current.
  if (previous != EGL_NO_CONTEXT) {
    eglMakeCurrent(state.display, previousDraw, previousRead, previous);
  }
  return made;
}

EglContext::~EglContext() {
  const EglDisplayState& state = State();
  if (context_ != nullptr) {
    // EGL puts off destroying a context while it is current, so it is released first. The surface
    // goes last, when this thread no longer draws to it.
    if (IsCurrent()) ReleaseCurrent();
    eglDestroyContext(state.display, static_cast<EGLContext>(context_));
  }
  if (surface_ != nullptr) eglDestroySurface(state.display, static_cast<EGLSurface>(surface_));
}

// The null test matters: eglGetCurrentContext returns null when no context is current, which would
// equal an empty context_.
bool EglContext::IsCurrent() const { return context_ != nullptr && eglGetCurrentContext() == context_; }

bool EglContext::MakeCurrent() const {
  if (IsCurrent()) return true;
  // No surface is passed when Create made none, which it does just on displays that allow
  // surfaceless contexts.
  const EGLSurface surface = surface_ != nullptr ? static_cast<EGLSurface>(surface_) : EGL_NO_SURFACE;
  return eglMakeCurrent(State().display, surface, surface, static_cast<EGLContext>(context_)) == EGL_TRUE;
}

void EglContext::ReleaseCurrent() {
  const EglDisplayState& state = State();
  if (state.display != EGL_NO_DISPLAY) eglMakeCurrent(state.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}
