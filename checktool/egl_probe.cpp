// The display probe of this machine: EGL and OpenGL, as the renderer uses
// them (an OpenGL 4.5 core context on an EGL display without a window).
#include <EGL/egl.h>
#include <EGL/eglext.h>
// Must stand before the include below, which declares functions such as glGetStringi only when
// this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

#include "checktool/display_probe.h"
#include "platform/clock.h"

namespace {

// Queries of the OpenGL memory extensions.
constexpr GLenum kGpuMemoryDedicatedVidmemNvx = 0x9047;  // kilobytes
constexpr GLenum kTextureFreeMemoryAti = 0x87FC;         // four values, kilobytes

// Finds a whole word in a list separated by blanks; a null list holds none. Searching for
// EGL_EXT_device_drm does not stop at EGL_EXT_device_drm_render_node, because the character after
// the match is an underscore.
bool HasToken(const char* list, const char* token) {
  if (!list) return false;
  const size_t n = std::strlen(token);
  for (const char* p = list; (p = std::strstr(p, token)) != nullptr; p += n) {
    const bool startOk = p == list || p[-1] == ' ';
    const bool endOk = p[n] == '\0' || p[n] == ' ';
    if (startOk && endOk) return true;
  }
  return false;
}

#if defined(__SANITIZE_ADDRESS__)
// The leak check runs at exit, after EGL's termination has unloaded its DRI
// driver: what the driver keeps for the life of the process would then look
// lost. The sanitizer build keeps every loaded driver until the end.
void KeepDriversLoaded() {
  std::vector<std::string> drivers;
  // The callback only collects names, and its return value of 0 keeps the iteration going through
  // all loaded objects.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) -> int {
        if (info->dlpi_name && std::strstr(info->dlpi_name, "/dri/"))
          static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
        return 0;
      },
      &drivers);
  // The loader lock is free again here. The handles are never closed: that
  // is the point.
  for (const std::string& driver : drivers) (void)dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#endif

// The error of the last EGL call, or `fallback` when EGL reports none.
int EglFailure(int fallback) {
  // Reading the error also resets it, so this has to follow the failed call directly. Elsewhere
  // eglGetError is called just to clear an error that has been dealt with.
  const EGLint e = eglGetError();
  return e == EGL_SUCCESS ? fallback : static_cast<int>(e);
}

// A text of the library without the blanks some drivers leave at its end.
std::string Text(const char* s) {
  // The library may return null for a text it cannot give; that becomes an empty string.
  std::string t = s ? s : "";
  while (!t.empty() && (t.back() == ' ' || t.back() == '\n')) t.pop_back();
  return t;
}

std::string ReadFirstLine(const std::string& path) {
  std::ifstream f(path);
  std::string line;
  std::getline(f, line);
  return line;
}

// Base 0 lets the prefix decide, so "0x1f" gives 31 and "31" gives the same. A missing file, an
// empty line or a line without a leading number gives no value.
std::optional<uint64_t> ReadNumber(const std::string& path) {
  const std::string text = ReadFirstLine(path);
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (end == text.c_str()) return std::nullopt;
  return v;
}

// Takes the first model name and counts the "processor" entries, which stand for logical
// processors: 8 of them add " (8 CPUs)". Where the kernel lists no model name, the machine type
// from uname takes its place.
std::string ProcessorName() {
  std::ifstream f("/proc/cpuinfo");
  std::string line, model;
  int count = 0;
  while (std::getline(f, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // The keys are padded with tabs before the colon and would not compare equal untrimmed.
    std::string key = line.substr(0, colon);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
    std::string value = line.substr(colon + 1);
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    if (key == "processor") ++count;
    if (key == "model name" && model.empty()) model = value;
  }
  if (model.empty()) {
    utsname u;
    model = ::uname(&u) == 0 ? u.machine : "unknown";
  }
  if (count > 0) model += " (" + std::to_string(count) + " CPUs)";
  return model;
}

std::string PhysicalMemory() {
  std::ifstream f("/proc/meminfo");
  std::string key;
  unsigned long long kb = 0;
  while (f >> key) {
    // The kernel gives the size in kilobytes, so 16316416 becomes "15934MB RAM". For other keys
    // the rest of the line is skipped, which puts the next read at the start of a line.
    if (key == "MemTotal:" && (f >> kb)) return std::to_string(kb / 1024) + "MB RAM";
    std::string rest;
    std::getline(f, rest);
  }
  return "unknown";
}

std::string OperatingSystem() {
  // The second path is tried when the first is missing or has no such entry.
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
      if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
      // 12 is the length of "PRETTY_NAME=". Quotes are removed only as a matching pair, and the
      // size test keeps a lone quote from counting as both ends.
      std::string v = line.substr(12);
      if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
      return v;
    }
  }
  return "Linux";
}

std::string KernelRelease() {
  utsname u;
  if (::uname(&u) != 0) return "unknown";
  return std::string(u.sysname) + " " + u.release;
}

// The renderers that draw on the processor.
bool IsSoftwareRenderer(const std::string& renderer, const std::string& driver) {
  // The renderer text carries more than the name, so it is searched, while the driver name must
  // match exactly. Without a context the renderer text is empty and the driver name alone decides.
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SWR"})
    if (renderer.find(name) != std::string::npos) return true;
  return driver == "swrast" || driver == "kms_swrast";
}

// What one context reports. The version stays 0.0 when its text does not start with two numbers,
// and memory stays empty when the driver does not tell it.
struct GlFacts {
  std::string vendor, renderer, version, glsl;
  int major = 0, minor = 0;
  std::optional<std::string> memory;
};

bool HasGlExtension(const GlFacts& gl, const char* name) {
  // From OpenGL 3 on the extensions are read one by one, because a core profile no longer accepts
  // the single string. Older contexts have only that string.
  if (gl.major >= 3) {
    GLint n = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &n);
    for (GLint i = 0; i < n; ++i) {
      const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
      if (e && std::strcmp(e, name) == 0) return true;
    }
    return false;
  }
  return HasToken(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), name);
}

// What the current context tells of itself.
GlFacts ReadGl() {
  GlFacts gl;
  gl.vendor = Text(reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
  gl.renderer = Text(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  gl.version = Text(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  gl.glsl = Text(reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION)));
  // A text such as "4.6 (Core Profile)" gives 4 and 6. If only one number can be read, both are
  // set back to 0 so that no half-read version is used.
  if (std::sscanf(gl.version.c_str(), "%d.%d", &gl.major, &gl.minor) != 2) gl.major = gl.minor = 0;
  // Errors left by the queries above are drained here, so that the test after the memory queries
  // speaks for those queries alone.
  while (glGetError() != GL_NO_ERROR) {
  }
  // The display memory where the driver tells it.
  GLint kb[4] = {0, 0, 0, 0};
  if (HasGlExtension(gl, "GL_NVX_gpu_memory_info")) {
    glGetIntegerv(kGpuMemoryDedicatedVidmemNvx, kb);
  } else if (HasGlExtension(gl, "GL_ATI_meminfo")) {
    // This query writes four values, which is why kb has four entries although only the first is
    // used.
    glGetIntegerv(kTextureFreeMemoryAti, kb);
  }
  // Kilobytes become megabytes: 2097152 gives "2048 MB".
  if (glGetError() == GL_NO_ERROR && kb[0] > 0) gl.memory = std::to_string(kb[0] / 1024) + " MB";
  return gl;
}

// Create collects possible displays in order of preference, Initialize settles on the first that
// works, and the system and device reads then use that one through current_. These two reads
// return EGL_NOT_INITIALIZED before that, whereas ReadAdapters needs only the function pointers
// that Create looks up.
class EglProbe : public DisplayProbe {
 public:
  ~EglProbe() override;
  int Create() override;
  int Initialize() override;
  int ReadSystemInfo(ProbeSystemInfo* info) override;
  int ReadDisplayDevices(std::vector<ProbeDisplayDevice>* devices) override;
  int ReadAdapters(std::vector<ProbeAdapter>* adapters) override;

 private:
  // A display that may be used, with the text that the log shows for it. softwareDevice is set
  // only for displays made from a listed device; for the others the renderer and driver names have
  // to tell.
  struct Candidate {
    EGLDisplay display;
    std::string mode;
    bool softwareDevice;
  };

  bool ListDevices(std::vector<EGLDeviceEXT>* devices);
  std::string DeviceFile(EGLDeviceEXT device);
  bool IsSoftwareDevice(EGLDeviceEXT device);
  // Makes a context with `attributes` current; false when it cannot.
  bool MakeCurrent(EGLConfig config, bool haveConfig, const EGLint* attributes, EGLContext* context,
                   EGLSurface* surface);
  void Release(EGLContext context, EGLSurface surface);

  std::vector<Candidate> candidates_;
  // Index of the display in use. It refers to an initialised display only while initialised_ is
  // true, so users test that flag first.
  size_t current_ = 0;
  bool initialised_ = false;
  const char* clientExtensions_ = nullptr;
  // These stay null when the library does not offer the extension, so each use tests them first.
  PFNEGLQUERYDEVICESEXTPROC queryDevices_ = nullptr;
  PFNEGLQUERYDEVICESTRINGEXTPROC queryDeviceString_ = nullptr;
  PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay_ = nullptr;
};

EglProbe::~EglProbe() {
  if (initialised_) eglTerminate(candidates_[current_].display);
  // Frees what EGL keeps for this thread, after the display has been terminated.
  eglReleaseThread();
}

bool EglProbe::ListDevices(std::vector<EGLDeviceEXT>* devices) {
  devices->clear();
  if (!queryDevices_) return false;
  EGLint count = 0;
  // The first call asks only for the number. A successful answer of 0 devices is an empty list and
  // returns true, unlike a failed query.
  if (!queryDevices_(0, nullptr, &count) || count <= 0) return count == 0 && eglGetError() == EGL_SUCCESS;
  devices->resize(static_cast<size_t>(count));
  if (!queryDevices_(count, devices->data(), &count)) {
    devices->clear();
    return false;
  }
  // The second call may report fewer devices than the first; the rest of the array would hold no
  // valid handles.
  devices->resize(static_cast<size_t>(count));
  return true;
}

bool EglProbe::IsSoftwareDevice(EGLDeviceEXT device) {
  return queryDeviceString_ && HasToken(queryDeviceString_(device, EGL_EXTENSIONS), "EGL_MESA_device_software");
}

std::string EglProbe::DeviceFile(EGLDeviceEXT device) {
  if (!queryDeviceString_) return {};
  const char* extensions = queryDeviceString_(device, EGL_EXTENSIONS);
  // The render node is preferred over the primary device file. Each file is asked for only when
  // the device lists its extension, since the query is an error otherwise. An empty result means
  // that no file is known.
  if (HasToken(extensions, "EGL_EXT_device_drm_render_node")) {
    if (const char* node = queryDeviceString_(device, EGL_DRM_RENDER_NODE_FILE_EXT)) return node;
  }
  if (HasToken(extensions, "EGL_EXT_device_drm")) {
    if (const char* file = queryDeviceString_(device, EGL_DRM_DEVICE_FILE_EXT)) return file;
  }
  eglGetError();
  return {};
}

int EglProbe::Create() {
  // Lets Create run again: the old display is terminated while the list that holds it still
  // exists.
  if (initialised_) eglTerminate(candidates_[current_].display);
  initialised_ = false;
  candidates_.clear();
  current_ = 0;
  // Without a display this asks for the client extensions. A library that does not know the query
  // returns null and sets an error; HasToken takes the null, and the error is cleared below.
  clientExtensions_ = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  eglGetError();
  if (HasToken(clientExtensions_, "EGL_EXT_platform_base"))
    getPlatformDisplay_ =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (HasToken(clientExtensions_, "EGL_EXT_device_enumeration") || HasToken(clientExtensions_, "EGL_EXT_device_base")) {
    queryDevices_ = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    queryDeviceString_ = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
  }

  // The renderer's order: a graphics device (hardware before software), the
  // surfaceless platform, the default display.
  std::vector<EGLDeviceEXT> devices;
  if (getPlatformDisplay_ && HasToken(clientExtensions_, "EGL_EXT_platform_device") && ListDevices(&devices)) {
    // Pass 0 takes the hardware devices and pass 1 the software ones, each in the library's order,
    // so a software device listed first still comes after all hardware.
    for (int pass = 0; pass < 2; ++pass) {
      for (EGLDeviceEXT device : devices) {
        const bool software = IsSoftwareDevice(device);
        if (software != (pass == 1)) continue;
        EGLDisplay d = getPlatformDisplay_(EGL_PLATFORM_DEVICE_EXT, device, nullptr);
        if (d == EGL_NO_DISPLAY) continue;
        std::string file = DeviceFile(device);
        std::string mode = "EGL device platform";
        // The text tells devices apart in the log, for example "EGL device platform
        // (/dev/dri/renderD128)".
        if (software)
          mode += " (software)";
        else if (!file.empty())
          mode += " (" + file + ")";
        candidates_.push_back({d, mode, software});
      }
    }
  }
  if (getPlatformDisplay_ && HasToken(clientExtensions_, "EGL_MESA_platform_surfaceless")) {
    EGLDisplay d = getPlatformDisplay_(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d != EGL_NO_DISPLAY) candidates_.push_back({d, "EGL surfaceless platform", false});
  }
  EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (d != EGL_NO_DISPLAY) candidates_.push_back({d, "EGL default display", false});
  eglGetError();
  return candidates_.empty() ? kProbeNoDisplay : kProbeOk;
}

int EglProbe::Initialize() {
  // A repeated call keeps the display that already works.
  if (initialised_) return kProbeOk;
  int first = kProbeOk;
  for (size_t i = current_; i < candidates_.size(); ++i) {
    EGLint major = 0, minor = 0;
    if (eglInitialize(candidates_[i].display, &major, &minor)) {
#if defined(__SANITIZE_ADDRESS__)
      KeepDriversLoaded();
#endif
      current_ = i;
      initialised_ = true;
      return kProbeOk;
    }
    // Read at once, before the next candidate's eglInitialize replaces the error.
    const int failure = EglFailure(EGL_NOT_INITIALIZED);
    // If all candidates fail, the first error is reported, as it belongs to the display the
    // renderer would prefer.
    if (first == kProbeOk) first = failure;
  }
  // No error was recorded only if there was no candidate to try.
  return first == kProbeOk ? kProbeNoDisplay : first;
}

int EglProbe::ReadSystemInfo(ProbeSystemInfo* info) {
  if (!initialised_) return EGL_NOT_INITIALIZED;
  EGLDisplay d = candidates_[current_].display;
  info->machineName = GetHostName();
  info->processor = ProcessorName();
  info->physicalMemory = PhysicalMemory();
  info->os = OperatingSystem();
  info->osRelease = KernelRelease();
  info->eglVersion = Text(eglQueryString(d, EGL_VERSION)) + " (" + Text(eglQueryString(d, EGL_VENDOR)) + ")";
  return kProbeOk;
}

// On success the caller owns the context and surface and must hand them to Release. On failure
// everything made here is already destroyed and both are set to their empty values.
bool EglProbe::MakeCurrent(EGLConfig config, bool haveConfig, const EGLint* attributes, EGLContext* context,
                           EGLSurface* surface) {
  EGLDisplay d = candidates_[current_].display;
  *context = eglCreateContext(d, haveConfig ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  *surface = EGL_NO_SURFACE;
  if (*context == EGL_NO_CONTEXT) {
    eglGetError();
    return false;
  }
  // A display that cannot make a context current without a surface gets a pixel buffer of 1 x 1.
  // That needs a configuration; if making it fails, eglMakeCurrent below fails as well and cleans
  // up.
  if (!HasToken(eglQueryString(d, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context") && haveConfig) {
    const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    *surface = eglCreatePbufferSurface(d, config, size);
  }
  if (!eglMakeCurrent(d, *surface, *surface, *context)) {
    eglGetError();
    Release(*context, *surface);
    *context = EGL_NO_CONTEXT;
    *surface = EGL_NO_SURFACE;
    return false;
  }
  return true;
}

void EglProbe::Release(EGLContext context, EGLSurface surface) {
  EGLDisplay d = candidates_[current_].display;
  // Unbound first, because EGL puts off destroying a context or surface while it is current.
  eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (surface != EGL_NO_SURFACE) eglDestroySurface(d, surface);
  if (context != EGL_NO_CONTEXT) eglDestroyContext(d, context);
  eglGetError();
}

int EglProbe::ReadDisplayDevices(std::vector<ProbeDisplayDevice>* devices) {
  if (!initialised_) return EGL_NOT_INITIALIZED;
  const Candidate& c = candidates_[current_];
  EGLDisplay d = c.display;
  const char* extensions = eglQueryString(d, EGL_EXTENSIONS);
  ProbeDisplayDevice device;
  device.displayMode = c.mode;
  device.eglVendor = Text(eglQueryString(d, EGL_VENDOR));
  const char* apis = eglQueryString(d, EGL_CLIENT_APIS);
  device.clientApis = Text(apis);
  std::string driver;
  if (HasToken(extensions, "EGL_MESA_query_driver")) {
    auto driverName = reinterpret_cast<PFNEGLGETDISPLAYDRIVERNAMEPROC>(eglGetProcAddress("eglGetDisplayDriverName"));
    if (driverName) {
      driver = Text(driverName(d));
      if (!driver.empty()) device.driverName = driver;
    }
  }
  eglGetError();

  // EGL creates contexts for the bound API, which is OpenGL ES unless changed, so this must come
  // before any context is made. "OpenGL_ES" in the list does not pass for "OpenGL", as HasToken
  // compares whole words.
  const bool openGlOffered = HasToken(apis, "OpenGL") && eglBindAPI(EGL_OPENGL_API);
  const bool surfaceless = HasToken(extensions, "EGL_KHR_surfaceless_context");
  EGLConfig config = nullptr;
  EGLint found = 0;
  if (openGlOffered) {
    // Must be given explicitly, because the default asks for configurations that support windows.
    // A mask of 0 asks for no kind of surface.
    const EGLint surfaceType = surfaceless ? 0 : EGL_PBUFFER_BIT;
    const EGLint full[] = {EGL_RENDERABLE_TYPE,
                           EGL_OPENGL_BIT,
                           EGL_SURFACE_TYPE,
                           surfaceType,
                           EGL_RED_SIZE,
                           8,
                           EGL_GREEN_SIZE,
                           8,
                           EGL_BLUE_SIZE,
                           8,
                           EGL_ALPHA_SIZE,
                           8,
                           EGL_DEPTH_SIZE,
                           24,
                           EGL_NONE};
    const EGLint any[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, surfaceType, EGL_NONE};
    // The renderer's wish of 8 bits per channel and 24 bits of depth comes first, then any
    // configuration that can do OpenGL. Found is set to 0 after a failure so that haveConfig
    // cannot rest on a stale count.
    if (!eglChooseConfig(d, full, &config, 1, &found) || found < 1) {
      found = 0;
      if (!eglChooseConfig(d, any, &config, 1, &found) || found < 1) found = 0;
    }
  }
  eglGetError();
  const bool haveConfig = found > 0;
  const bool configless = HasToken(extensions, "EGL_KHR_no_config_context");
  // Without a configuration no pixel buffer can be made, so the display must support both contexts
  // without a configuration and contexts without a surface.
  device.ddEnabled = openGlOffered && (haveConfig || (configless && surfaceless));
  EGLint bufferSize = 0;
  if (haveConfig) eglGetConfigAttrib(d, config, EGL_BUFFER_SIZE, &bufferSize);
  // Counts the colour bits only: four channels of 8 bits give 32, and the depth buffer adds
  // nothing.
  device.bpp = static_cast<uint32_t>(bufferSize > 0 ? bufferSize : 0);

  // The renderer's context first; any OpenGL context when there is none.
  bool core45 = false, anyContext = false;
  GlFacts gl;
  if (*device.ddEnabled) {
    const EGLint coreAttributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           4,       EGL_CONTEXT_MINOR_VERSION, 5, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    const EGLint plainAttributes[] = {EGL_NONE};
    EGLContext context;
    EGLSurface surface;
    if (MakeCurrent(config, haveConfig, coreAttributes, &context, &surface)) {
      gl = ReadGl();
      Release(context, surface);
      anyContext = true;
      // The version is checked as reported: 4.5, 4.6 and 5.0 count, 4.4 does not. The plain
      // context below leaves core45 false whatever its version is.
      core45 = gl.major > 4 || (gl.major == 4 && gl.minor >= 5);
    } else if (MakeCurrent(config, haveConfig, plainAttributes, &context, &surface)) {
      gl = ReadGl();
      Release(context, surface);
      anyContext = true;
    }
  }
  device.d3Enabled = anyContext;
  device.d3Exists = core45;
  // Works without a context too: gl is then empty, and the device flag and the driver name decide.
  device.noHardware = c.softwareDevice || IsSoftwareRenderer(gl.renderer, driver);
  // Without a context these values stay empty instead of becoming empty texts, which tells "not
  // read" from "read but blank".
  if (anyContext) {
    device.maker = gl.vendor;
    device.chipType = gl.renderer;
    device.glVersion = gl.version;
    device.glslVersion = gl.glsl;
    device.displayMemory = gl.memory;
  }
  devices->push_back(device);
  return kProbeOk;
}

int EglProbe::ReadAdapters(std::vector<ProbeAdapter>* adapters) {
  std::vector<EGLDeviceEXT> devices;
  // Works without Initialize, but Create must have run, as it looks up the query functions.
  if (!queryDevices_ || !ListDevices(&devices)) return EglFailure(kProbeNoDeviceList);
  for (EGLDeviceEXT device : devices) {
    ProbeAdapter a;
    const std::string file = DeviceFile(device);
    // A software device has no PCI identity, so its ids stay empty.
    if (IsSoftwareDevice(device)) {
      a.description = "software renderer";
    } else if (!file.empty()) {
      a.description = file;
      // The PCI identity of the device, as the kernel shows it.
      const std::string sys = "/sys/class/drm/" + file.substr(file.rfind('/') + 1) + "/device/";
      // Reads one file of the device's directory: /dev/dri/renderD128 leads to
      // /sys/class/drm/renderD128/device/vendor. A file that is missing or holds no number leaves
      // the field empty.
      auto id = [&](const char* name) -> std::optional<uint32_t> {
        if (auto v = ReadNumber(sys + name)) return static_cast<uint32_t>(*v);
        return std::nullopt;
      };
      a.vendorId = id("vendor");
      a.deviceId = id("device");
      a.subSysId = id("subsystem_device");
      a.revision = id("revision");
      // Given in bytes and kept in 64 bits, since 4 GB and more would not fit the 32 bits of the
      // ids. Only some kernel drivers provide this file.
      a.dedicatedVideoMem = ReadNumber(sys + "mem_info_vram_total");
    } else {
      a.description = "graphics device";
    }
    adapters->push_back(a);
  }
  return kProbeOk;
}

}  // namespace

std::unique_ptr<DisplayProbe> MakeEglProbe() { return std::make_unique<EglProbe>(); }
