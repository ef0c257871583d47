// The display check of the sub-program: the probe's findings as a
// colon-aligned log, the device findings, and the verdict.
#include <algorithm>
#include <cstdlib>

#include "checktool/check_text.h"
#include "checktool/display_probe.h"
#include "checktool/vidscout_dlg.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

constexpr const char* kCheckToolVersion = "1.2.0.0";

// Field sizes of the probe's texts (bytes, terminator included).
constexpr size_t kName = 200;
constexpr size_t kShort = 100;
constexpr size_t kDriver = 2048;
constexpr size_t kLong = 1024;

void AddLine(std::string& r, const char* labelUtf8, std::string_view valueUtf8, size_t field) {
  r += Jp(labelUtf8);
  r += NarrowToField(valueUtf8, field);
  r += '\n';
}

// Writes the switch in decimal and hex: on gives "1(0x00000001)", off gives "0(0x00000000)".
void AddSwitch(std::string& r, const char* labelUtf8, bool on) {
  const int v = on ? 1 : 0;
  r += Jp(labelUtf8);
  r += FormatString("%d(0x%08X)\n", v, static_cast<unsigned>(v));
}

// Each name brings its leading blank and its line end, so AppendResultCode can put it straight
// behind a label.
struct ResultName {
  int code;
  const char* name;
};

// Failures of the graphics library by name.
const ResultName kResultNames[] = {
    {0x3001, " (EGL_NOT_INITIALIZED)\n"},
    {0x3002, " (EGL_BAD_ACCESS)\n"},
    {0x3003, " (EGL_BAD_ALLOC)\n"},
    {0x3004, " (EGL_BAD_ATTRIBUTE)\n"},
    {0x3005, " (EGL_BAD_CONFIG)\n"},
    {0x3006, " (EGL_BAD_CONTEXT)\n"},
    {0x3007, " (EGL_BAD_CURRENT_SURFACE)\n"},
    {0x3008, " (EGL_BAD_DISPLAY)\n"},
    {0x3009, " (EGL_BAD_MATCH)\n"},
    {0x300A, " (EGL_BAD_NATIVE_PIXMAP)\n"},
    {0x300B, " (EGL_BAD_NATIVE_WINDOW)\n"},
    {0x300C, " (EGL_BAD_PARAMETER)\n"},
    {0x300D, " (EGL_BAD_SURFACE)\n"},
    {0x300E, " (EGL_CONTEXT_LOST)\n"},
    {0x322B, " (EGL_BAD_DEVICE_EXT)\n"},
    {kProbeNoDisplay, " (EGL_NO_DISPLAY)\n"},
    {kProbeNoDeviceList, " (EGL_EXT_device_enumeration)\n"},
};

}  // namespace

// Maps a message number to its text. An unknown number gives an empty string, so appending the
// result then adds nothing.
const char* VidscoutString(int id) {
  switch (id) {
    case 106:
      return Jp("ライブラリの初期化に失敗しました。\n");
    case 112:
      return Jp("動作環境の状態が取得できないためチェックが行えませんでした。\n");
    case 115:
      return Jp(
          "ディスプレイメモリの容量が不足しています。\n"
          "3D描画中に、ディスプレイメモリ不足によるエラーが発生する可能性があります。\n");
    case 116:
      return Jp(
          "※シェーディング描画に問題はありませんが、ディスプレイメモリ不足により、"
          "開けるCG画面の枚数に制限があります。\n");
    case 119:
      return Jp(
          "画面のプロパティの詳細設定で、ハードウェアアクセラレータの3D機能が、なし、"
          "又は、低レベルに設定されています。\n\n");
    case 122:
      return Jp(
          "ディスプレイデバイスがDirect3D機能をサポートしていません。\n\n"
          "使用されているグラフィックボードは、3D描画に対応されていません。\n");
    case 126:
      return Jp("DirectDraw機能が無効です。\n\n");
    case 127:
      return Jp("Direct3D機能が無効です。\n\n");
  }
  return "";
}

// Returns true when the display is not usable. CreateProvider blanks the texts, WriteDeviceSection
// fills the log and m_nDeviceFlags, and the branches then turn status and flags into a verdict.
// The order of the branches is the ranking: a failed probe comes before the acceleration flags,
// and those before the memory findings.
bool CVidscoutDlg::RunCheck() {
  const int created = CreateProvider();
  // Reads the page back into m_strAnswer and m_strLog, so it has to run before either gets new
  // text; later it would overwrite the result with the blanked page.
  UpdateData(true);
  const std::string head = Jp("【チェック結果】\n");
  // Starts pessimistic: the memory warning and the branch without findings are the two that clear
  // it.
  bool notUsable = true;
  if (created != kProbeOk) {
    m_strAnswer = head + VidscoutString(112);
    m_strLog += VidscoutString(106);
    m_strLog += Jp("\n【------- 処理結果 -------】\n");
    AppendResultCode(created, Jp("初期化処理 ： [×]"), m_strLog);
  } else if (WriteDeviceSection(m_strLog) != kProbeOk) {
    // The probe stopped before it had seen the display: nothing it found
    // can vouch for it, so the check counts as not done.
    m_strAnswer = head + VidscoutString(112);
  } else if (m_nDeviceFlags & kAccelerationFlags) {
    m_strAnswer = head;
    // FLAG_NO_D3D gets its own text and hides the other switches. Otherwise the texts add up:
    // FLAG_ACCEL_LOW together with FLAG_D3D_OFF gives 119, then 127, then the closing sentence.
    if (m_nDeviceFlags & FLAG_NO_D3D) {
      m_strAnswer += VidscoutString(122);
    } else {
      if (m_nDeviceFlags & FLAG_ACCEL_LOW) m_strAnswer += VidscoutString(119);
      if (m_nDeviceFlags & FLAG_DDRAW_OFF) m_strAnswer += VidscoutString(126);
      if (m_nDeviceFlags & FLAG_D3D_OFF) m_strAnswer += VidscoutString(127);
      m_strAnswer += Jp("現在の設定では、3D描画に対応できません。");
    }
    // Probes a second time and replaces the log that WriteDeviceSection wrote, so the adapter
    // lines drop out here. The answer is already put together, so the outcome of this second pass
    // does not change it.
    m_strLog = GetDeviceInfoText();
  } else if (m_nDeviceFlags & FLAG_MEMORY_WARNING) {
    // A warning on one device outranks an error on another.
    m_strAnswer = head + Jp("お使いのPCは、MODUNの3D描画に対応しています。\n\n") + VidscoutString(116);
    notUsable = false;
  } else if (m_nDeviceFlags & FLAG_MEMORY_ERROR) {
    m_strAnswer = head + Jp("お使いのPCは、MODUNの3D描画に対応していません。\n\n") + VidscoutString(115);
  } else {
    m_strAnswer = head + Jp("お使いのPCは、MODUNの3D描画に対応しています。\n\n");
    notUsable = false;
  }
  // Mode 1 keeps the word as it stands. The replacement covers the whole log, values from the
  // probe included, and must come before UpdateData(false) puts the texts on the page.
  if (m_nMode != 1) {
    SjisReplaceAll(m_strAnswer, "MODUN", m_strProductName);
    SjisReplaceAll(m_strLog, "MODUN", m_strProductName);
  }
  UpdateData(false);
  return notUsable;
}

int CVidscoutDlg::CreateProvider() {
  // The page's texts go blank while the check runs.
  UpdateData(true);
  m_strAnswer.clear();
  m_strLog.clear();
  UpdateData(false);
  return m_pProbe->Create();
}

// Appends the aligned device section to `t`. A failed ProbeAndLog is returned to the caller,
// whereas a failed adapter list is just logged, because the verdict flags come from
// ReadDisplayDevices and are complete by then.
int CVidscoutDlg::WriteDeviceSection(std::string& t) {
  t += Jp("<<---------- デバイスの情報 ---------->>\n");
  std::string r;
  const int probed = ProbeAndLog(r);
  if (probed != kProbeOk) {
    // Aligned before the result line is added, so the long label of that line does not widen the
    // colon column. Lines gathered before the failure stay in the log.
    AlignColons(r);
    t += r;
    AppendResultCode(probed, Jp("デバイス識別子の取得 ： [×]"), t);
    return probed;
  }
  std::vector<ProbeAdapter> adapters;
  const int listed = m_pProbe->ReadAdapters(&adapters);
  if (listed != kProbeOk) {
    AlignColons(r);
    t += r;
    AppendResultCode(listed, Jp("デバイス識別子の取得 ： [×]"), t);
    return kProbeOk;
  }
  for (const ProbeAdapter& a : adapters) {
    r += Jp("Description ： ");
    r += Utf8ToSjis(a.description);
    r += '\n';
    if (a.vendorId) r += Jp("VendorId ： ") + FormatString("0x%08X\n", *a.vendorId);
    if (a.deviceId) r += Jp("DeviceID ： ") + FormatString("0x%08X\n", *a.deviceId);
    if (a.subSysId) r += Jp("SubSysId ： ") + FormatString("0x%08x\n", *a.subSysId);
    if (a.revision) r += Jp("Revision ： ") + FormatString("%u\n", *a.revision);
    if (a.dedicatedVideoMem) {
      const unsigned long long bytes = *a.dedicatedVideoMem;
      // The shift by 20 divides by 1048576 and drops the remainder: 2147483648 bytes print as
      // "2048 MB (2147483648)".
      r += Jp("DedicatedVideoMem ： ") + FormatString("%llu MB (%llu)\n", bytes >> 20, bytes);
    }
  }
  AlignColons(r);
  t += r;
  return kProbeOk;
}

// Runs the probe steps in order and stops at the first that fails, returning its code. `r` keeps
// the lines written so far, and a log without the check time and tool version at its end shows
// that the pass was cut short.
int CVidscoutDlg::ProbeAndLog(std::string& r) {
  int result = m_pProbe->Initialize();
  if (result != kProbeOk) return result;
  result = ReadSystemInfo(r);
  if (result != kProbeOk) return result;
  result = ReadDisplayDevices(r);
  if (result != kProbeOk) return result;
  const LocalTime now = GetLocalTimeNow();
  r += Jp("Check Time ： ");
  // A slash also separates day and hour, and a dot precedes the seconds: four minutes and seven
  // seconds past nine on the 5th ends in "/05/09:04.07".
  r += FormatString("%4d/%02d/%02d/%02d:%02d.%02d\n", now.year, now.month, now.day, now.hour, now.minute, now.second);
  r += Jp("CheckTool Version ： ");
  r += kCheckToolVersion;
  r += '\n';
  return kProbeOk;
}

int CVidscoutDlg::ReadSystemInfo(std::string& r) {
  ProbeSystemInfo info;
  const int result = m_pProbe->ReadSystemInfo(&info);
  if (result != kProbeOk) return result;
  AddLine(r, "Computer Name ： ", info.machineName, kName);
  AddLine(r, "CPU ： ", info.processor, kName);
  AddLine(r, "Memory ： ", info.physicalMemory, kShort);
  // Put together by hand because two values share the line, each with its own field size; AddLine
  // would end the line after the first.
  r += Jp("OS Name ： ");
  r += NarrowToField(info.os, kShort);
  r += " [";
  r += NarrowToField(info.osRelease, kName);
  r += "]\n";
  AddLine(r, "EGL Version ： ", info.eglVersion, kShort);
  return kProbeOk;
}

// Logs each device and ORs its findings into m_nDeviceFlags, so the flags describe all devices
// together. The status is returned after the loop: devices delivered before a failure still reach
// the log, and RunCheck tests the status before it looks at the flags.
int CVidscoutDlg::ReadDisplayDevices(std::string& r) {
  std::vector<ProbeDisplayDevice> devices;
  const int result = m_pProbe->ReadDisplayDevices(&devices);
  for (const ProbeDisplayDevice& d : devices) {
    if (d.maker) AddLine(r, "Maker ： ", *d.maker, kName);
    if (d.chipType) AddLine(r, "Chip Type ： ", *d.chipType, kShort);
    if (d.displayMemory) {
      const std::string memory = NarrowToField(*d.displayMemory, kShort);
      r += Jp("Display Memory ： ");
      r += memory;
      // The leading number is megabytes; a text without one counts as 0.
      const double megabytes = std::strtod(memory.c_str(), nullptr);
      // Both limits are inclusive: 8 is an error, 8.5 and 32 are warnings, 33 gets no mark. The
      // number is parsed from the narrowed text, the same one the log shows.
      if (megabytes <= 8) {
        r += " (ERR_MEMORYSIZE)";
        m_nDeviceFlags |= FLAG_MEMORY_ERROR;
      } else if (megabytes <= 32) {
        r += " (WARNING_MEMORYSIZE)";
        m_nDeviceFlags |= FLAG_MEMORY_WARNING;
      }
      r += '\n';
    } else {
      // The driver does not tell it: no finding either way.
      r += Jp("Display Memory ： unknown\n");
    }

    // The mode and the four switches are read one after the other while
    // each succeeds; a switch that was not read counts as off.
    bool noHardware = false, ddEnabled = false, d3Enabled = false, d3Exists = false;
    // The nesting makes a missing value hide the ones after it, even if the probe filled them in.
    // With no display mode all four switches stay false, which the test below turns into
    // FLAG_D3D_OFF once Bpp is known.
    if (d.displayMode) {
      AddLine(r, "Display Mode ： ", *d.displayMode, kShort);
      if (d.noHardware) {
        noHardware = *d.noHardware;
        AddSwitch(r, "NoHardType ： ", noHardware);
        if (d.ddEnabled) {
          ddEnabled = *d.ddEnabled;
          AddSwitch(r, "DDEnableType ： ", ddEnabled);
          if (d.d3Enabled) {
            d3Enabled = *d.d3Enabled;
            AddSwitch(r, "D3EnableType ： ", d3Enabled);
            if (d.d3Exists) {
              d3Exists = *d.d3Exists;
              AddSwitch(r, "D3ExistType ： ", d3Exists);
            }
          }
        }
      }
    }
    if (d.driverName) AddLine(r, "DriverName ： ", *d.driverName, kDriver);
    if (d.eglVendor) AddLine(r, "EGLVendor ： ", *d.eglVendor, kLong);
    if (d.clientApis) AddLine(r, "ClientAPIs ： ", *d.clientApis, kLong);
    if (d.glVersion) AddLine(r, "GLVersion ： ", *d.glVersion, kLong);
    if (d.glslVersion) AddLine(r, "GLSLVersion ： ", *d.glslVersion, kLong);
    // The switches are judged only for a device whose colour depth was read. With noHardware set,
    // ddEnabled on and d3Enabled off, both FLAG_ACCEL_LOW and FLAG_D3D_OFF are set; with ddEnabled
    // off as well, FLAG_DDRAW_OFF alone. Without noHardware, d3Exists matters only if d3Enabled is
    // on.
    if (d.bpp) {
      r += Jp("Bpp ： ");
      r += FormatString("%u\n", *d.bpp);
      if (noHardware) {
        if (ddEnabled) {
          m_nDeviceFlags |= FLAG_ACCEL_LOW;
          if (!d3Enabled) m_nDeviceFlags |= FLAG_D3D_OFF;
        } else {
          m_nDeviceFlags |= FLAG_DDRAW_OFF;
        }
      } else if (!d3Enabled) {
        m_nDeviceFlags |= FLAG_D3D_OFF;
      } else if (!d3Exists) {
        m_nDeviceFlags |= FLAG_NO_D3D;
      }
    }
  }
  return result;
}

std::string CVidscoutDlg::GetDeviceInfoText() {
  std::string text = Jp("\n<<---------- デバイスの情報 ---------->>\n");
  ProbeAndLog(text);
  AlignColons(text);
  return text;
}

void CVidscoutDlg::AppendResultCode(int result, std::string line, std::string& t) {
  if (result == kProbeOk) {
    t += line;
    t += '\n';
    return;
  }
  const ResultName* known = nullptr;
  // The loop runs to the end of the table, so if two entries had the same code, the later one
  // would win.
  for (const auto& entry : kResultNames)
    if (entry.code == result) known = &entry;
  if (known) {
    line += known->name;
  } else {
    // A code missing from the table is printed in both notations: 12 gives "12(0x0000000c)".
    line += FormatString(" (NOT FOUND ERR CODE %d(0x%08x)\n", result, static_cast<unsigned>(result));
  }
  t += line;
}

// Works in two passes: the first finds the rightmost label colon, the second pads each line to one
// byte beyond it. With "CheckTool Version ：" the column is 18; "CPU ：" has its colon at 4 and gets
// 15 blanks, the longest label gets 1, and both colons end at 19. Only the first colon of a line
// counts, so colons in values just move along.
void CVidscoutDlg::AlignColons(std::string& x) {
  const std::string colon = Jp("：");
  // The colon column: one byte right of the longest label. Head lines have
  // no colon and take no part in the measure.
  size_t column = 0;
  for (size_t start = 0; start <= x.size();) {
    size_t end = x.find('\n', start);
    if (end == std::string::npos) end = x.size();
    // Needs the character-aware search: in Shift-JIS the second byte of one character can equal
    // the first byte of another, so a plain byte search could match across two characters.
    const size_t at = SjisFind(std::string_view(x).substr(start, end - start), colon);
    if (at != std::string::npos) column = std::max(column, at);
    start = end + 1;
  }
  std::string out;
  out.reserve(x.size() + 64);
  for (size_t start = 0; start <= x.size();) {
    size_t end = x.find('\n', start);
    const bool last = end == std::string::npos;
    if (last) end = x.size();
    std::string line = x.substr(start, end - start);
    const size_t at = SjisFind(line, colon);
    if (at != std::string::npos && at <= column) {
      // The blanks go in front of the blank that separates label and colon.
      line.insert(at > 0 ? at - 1 : 0, column + 1 - at, ' ');
    }
    out += line;
    // The last piece has no line end of its own. Adding one would make the text grow by an empty
    // line at each call.
    if (!last) out += '\n';
    start = end + 1;
  }
  x.swap(out);
}
