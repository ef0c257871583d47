#pragma once
// A display probe that answers fixed findings, and a clipboard that keeps
// what it is given, for the check's tests.
#include <string>
#include <vector>

#include "checktool/display_probe.h"
#include "checktool/vidscout_dlg.h"

struct FakeProbe : DisplayProbe {
  int createResult = kProbeOk;
  int initializeResult = kProbeOk;
  int systemInfoResult = kProbeOk;
  int devicesResult = kProbeOk;
  int adaptersResult = kProbeOk;
  ProbeSystemInfo info{"HOST1",       "Test CPU (4 CPUs)", "8192MB RAM", "Debian GNU/Linux 12 (bookworm)",
                       "Linux 6.1.0", "1.5 (Mesa Project)"};
  std::vector<ProbeDisplayDevice> devices;
  std::vector<ProbeAdapter> adapters;
  int createCalls = 0;
  int deviceReads = 0;

  int Create() override {
    ++createCalls;
    return createResult;
  }
  int Initialize() override { return initializeResult; }
  int ReadSystemInfo(ProbeSystemInfo* out) override {
    if (systemInfoResult == kProbeOk) *out = info;
    return systemInfoResult;
  }
  int ReadDisplayDevices(std::vector<ProbeDisplayDevice>* out) override {
    ++deviceReads;
    *out = devices;
    return devicesResult;
  }
  int ReadAdapters(std::vector<ProbeAdapter>* out) override {
    if (adaptersResult == kProbeOk) *out = adapters;
    return adaptersResult;
  }
};

// A hardware device that can draw, with the given display memory text.
inline ProbeDisplayDevice GoodDevice(const char* memory = "2048 MB") {
  ProbeDisplayDevice d;
  d.maker = "Vendor";
  d.chipType = "Chip 9000";
  if (memory) d.displayMemory = memory;
  d.displayMode = "EGL device platform (/dev/dri/renderD128)";
  d.noHardware = false;
  d.ddEnabled = true;
  d.d3Enabled = true;
  d.d3Exists = true;
  d.driverName = "iris";
  d.eglVendor = "Mesa Project";
  d.clientApis = "OpenGL OpenGL_ES";
  d.glVersion = "4.6 (Core Profile) Mesa 22.3.6";
  d.glslVersion = "4.60";
  d.bpp = 32;
  return d;
}

// A clipboard that keeps what it was given.
struct FakeClipboard : Clipboard {
  std::vector<std::string> texts;
  bool SetText(const std::string& cp932) override {
    texts.push_back(cp932);
    return true;
  }
};
