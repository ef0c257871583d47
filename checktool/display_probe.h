#pragma once
// What the display check asks the machine, behind a small interface so that
// the verdict can be judged from fixed findings as well as from the real
// graphics library.
//
// The real probe (MakeEglProbe) asks what the renderer will use: an EGL
// display with OpenGL 4.5 core. It is the check's "provider": Create obtains
// the display, Initialize initialises it, and the Read... calls collect the
// system information, the display device the renderer would draw on, and the
// graphics devices the library lists. Texts of the findings are UTF-8, as
// the machine gives them; the check narrows them into its Shift_JIS log.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Results of the probe's steps: 0 for success, else an EGL error code
// (EGL_NOT_INITIALIZED 0x3001 ... EGL_CONTEXT_LOST 0x300E, EGL_BAD_DEVICE_EXT
// 0x322B) or one of these.
constexpr int kProbeOk = 0;
// No EGL display could be obtained on any platform.
constexpr int kProbeNoDisplay = 0x7D01;
// The library cannot list its graphics devices.
constexpr int kProbeNoDeviceList = 0x7D02;

struct ProbeSystemInfo {
  std::string machineName;     // "Computer Name"
  std::string processor;       // "CPU"
  std::string physicalMemory;  // "Memory", e.g. "15934MB RAM"
  std::string os;              // "OS Name", the distribution
  std::string osRelease;       // ... and the kernel release, in brackets
  std::string eglVersion;      // "EGL Version", e.g. "1.5 (Mesa Project)"
};

// One display device. A value that could not be read is left empty; its
// log line is then left out (see the check for the chain of the mode and
// the four switches).
struct ProbeDisplayDevice {
  std::optional<std::string> maker;     // GL vendor
  std::optional<std::string> chipType;  // GL renderer
  // The display memory as a text whose leading number is megabytes
  // ("2048 MB"); empty when the driver does not tell it.
  std::optional<std::string> displayMemory;
  std::optional<std::string> displayMode;  // the EGL platform in use
  std::optional<bool> noHardware;          // a software renderer
  std::optional<bool> ddEnabled;           // the display offers OpenGL
  std::optional<bool> d3Enabled;           // an OpenGL context can be made
  std::optional<bool> d3Exists;            // an OpenGL 4.5 core context can be made
  std::optional<std::string> driverName;   // the EGL driver
  std::optional<std::string> eglVendor;
  std::optional<std::string> clientApis;  // EGL client APIs
  std::optional<std::string> glVersion;
  std::optional<std::string> glslVersion;
  // Bits per pixel of the renderer's frame buffer configuration (0 when the
  // display offers none). The acceleration findings are taken only from a
  // device whose probe got this far.
  std::optional<uint32_t> bpp;
};

// A graphics device as the library lists it.
struct ProbeAdapter {
  std::string description;  // device file, or what kind of device it is
  std::optional<uint32_t> vendorId;
  std::optional<uint32_t> deviceId;
  std::optional<uint32_t> subSysId;
  std::optional<uint32_t> revision;
  std::optional<uint64_t> dedicatedVideoMem;  // bytes
};

class DisplayProbe {
 public:
  virtual ~DisplayProbe() = default;
  // Obtains the display; kProbeOk or the failure.
  virtual int Create() = 0;
  // Initialises it; may run more than once (the check probes twice when it
  // rebuilds its log).
  virtual int Initialize() = 0;
  virtual int ReadSystemInfo(ProbeSystemInfo* info) = 0;
  // The devices read before a failure are kept in *devices.
  virtual int ReadDisplayDevices(std::vector<ProbeDisplayDevice>* devices) = 0;
  virtual int ReadAdapters(std::vector<ProbeAdapter>* adapters) = 0;
};

// The probe of this machine through EGL and OpenGL.
std::unique_ptr<DisplayProbe> MakeEglProbe();
