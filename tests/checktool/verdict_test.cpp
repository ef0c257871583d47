/*
 * Feeds prepared devices, adapters and failures to the dialog's check and compares the finding
 * flags, the verdict text and the log. Check() starts a dialog, loads the page and runs the check,
 * leaving the results in dlg_ for Answer() and Log(). The first table covers findings about the
 * devices, the second a probe that fails part way. A fixed clock makes whole logs comparable, and
 * expected texts are UTF-8 while the dialog's own are Shift-JIS.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "checktool/vidscout_dlg.h"
#include "platform/clock.h"
#include "platform/layer_reset.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "tests/checktool/fake_probe.h"

namespace {

const std::string kHead = "【チェック結果】\n";
const std::string kUsable = "お使いのPCは、NAROの3D描画に対応しています。\n\n";
const std::string kNotUsable = "お使いのPCは、NAROの3D描画に対応していません。\n\n";
const std::string kCannot = "現在の設定では、3D描画に対応できません。";

// Takes the longer verdict texts from the program's own string table, so the tests check which
// text was chosen, not its wording.
std::string S(int id) { return SjisToUtf8(VidscoutString(id)); }

class VerdictTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatformLayer();
    messages_.emplace();
    // Set before a dialog exists, so the time written by the check comes from clock_.
    SetClock(&clock_);
  }
  void TearDown() override { ResetPlatformLayer(); }

  // Starts the dialog with `mode`, loads the page and runs the check.
  bool Check(FakeProbe& probe, const char* mode = "/NR") {
    // A new dialog for each call, so findings of an earlier check cannot carry over when a test
    // checks several times.
    dlg_ = std::make_unique<CVidscoutDlg>(probe, clipboard_);
    EXPECT_TRUE(dlg_->OnInitDialog({mode}));
    // The page must be loaded before the check, whose answer and log are compared with the page's
    // elements.
    dlg_->OnDocumentComplete();
    return dlg_->RunCheck();
  }
  std::string Answer() const { return SjisToUtf8(dlg_->Answer()); }
  std::string Log() const { return SjisToUtf8(dlg_->Log()); }

  // Hour 9, minute 7 and second 4 appear in the log as "09:07.04", padded to two digits.
  ManualClock clock_{LocalTime{2024, 3, 5, 9, 7, 4, 0, 2}};
  std::optional<RecordingMessages> messages_;
  FakeClipboard clipboard_;
  std::unique_ptr<CVidscoutDlg> dlg_;
};

// Starts from a good device and marks it as having no hardware. The two switches stay free,
// because each of them, when off, adds a finding of its own.
ProbeDisplayDevice SoftwareDevice(bool ddEnabled, bool d3Enabled) {
  ProbeDisplayDevice d = GoodDevice();
  d.noHardware = true;
  d.ddEnabled = ddEnabled;
  d.d3Enabled = d3Enabled;
  return d;
}

TEST_F(VerdictTest, FindingsGiveTheVerdictTheImageAndTheLog) {
  struct Case {
    const char* name;
    std::function<void(FakeProbe&)> setUp;
    // The exact set expected from DeviceFlags(), so a finding too many fails as well as one
    // missing.
    uint32_t flags;
    // RunCheck's return value. It does not simply follow from the error flags: a device with an
    // error beside one with a warning still gives false.
    bool notUsable;
    std::string answer;
    // Pieces that must occur in the log. Where a piece ends in a newline, it also proves that
    // nothing follows the value on its line.
    std::vector<std::string> inLog;
    std::vector<std::string> notInLog;
  };
  // An answer is the head plus either the usable or not usable sentence with at most one memory
  // text, or the texts of the findings in the order 119, 126 or 127, closed by kCannot. Text 122
  // stands alone, without that closing line.
  const Case cases[] = {
      {"8 MB is too little",
       [](FakeProbe& p) { p.devices = {GoodDevice("8 MB")}; },
       FLAG_MEMORY_ERROR,
       true,
       kHead + kNotUsable + S(115),
       {"8 MB (ERR_MEMORYSIZE)\n"},
       {}},
      {"32 MB limits the windows",
       [](FakeProbe& p) { p.devices = {GoodDevice("32 MB")}; },
       FLAG_MEMORY_WARNING,
       false,
       kHead + kUsable + S(116),
       {"32 MB (WARNING_MEMORYSIZE)\n"},
       {}},
      {"33 MB is enough",
       [](FakeProbe& p) { p.devices = {GoodDevice("33 MB")}; },
       0,
       false,
       kHead + kUsable,
       {"33 MB\n"},
       {"MEMORYSIZE"}},
      {"a memory text without a number counts as 0",
       [](FakeProbe& p) { p.devices = {GoodDevice("n/a")}; },
       FLAG_MEMORY_ERROR,
       true,
       kHead + kNotUsable + S(115),
       {"n/a (ERR_MEMORYSIZE)\n"},
       {}},
      {"an unknown memory is no finding",
       [](FakeProbe& p) { p.devices = {GoodDevice(nullptr)}; },
       0,
       false,
       kHead + kUsable,
       {"： unknown\n"},
       {"MEMORYSIZE"}},
      {"a warning outranks an error on another device",
       [](FakeProbe& p) {
         // The flags of both devices are gathered into one value. The log marks each device by its
         // own size, while the answer shows the warning text 116 and not 115.
         p.devices = {GoodDevice("8 MB"), GoodDevice("16 MB")};
       },
       FLAG_MEMORY_ERROR | FLAG_MEMORY_WARNING,
       false,
       kHead + kUsable + S(116),
       {"8 MB (ERR_MEMORYSIZE)\n", "16 MB (WARNING_MEMORYSIZE)\n"},
       {}},
      {"software renderer without a context",
       [](FakeProbe& p) { p.devices = {SoftwareDevice(true, false)}; },
       FLAG_ACCEL_LOW | FLAG_D3D_OFF,
       true,
       kHead + S(119) + S(127) + kCannot,
       {"NoHardType", "1(0x00000001)\n"},
       {"Description"}},
      {"software renderer that offers no OpenGL",
       [](FakeProbe& p) { p.devices = {SoftwareDevice(false, true)}; },
       FLAG_DDRAW_OFF,
       true,
       kHead + S(126) + kCannot,
       {},
       {}},
      {"hardware without any OpenGL context",
       [](FakeProbe& p) {
         // GoodDevice counts as hardware, so text 119 is absent and the answer goes straight to
         // 127.
         ProbeDisplayDevice d = GoodDevice();
         d.d3Enabled = false;
         p.devices = {d};
       },
       FLAG_D3D_OFF,
       true,
       kHead + S(127) + kCannot,
       {"D3EnableType", "0(0x00000000)\n"},
       {}},
      {"hardware without a 4.5 core context shows 122 alone",
       [](FakeProbe& p) {
         // The 8 MB are there on purpose: the memory flag is set as well, but its text 115 must
         // not reach the answer.
         ProbeDisplayDevice d = GoodDevice("8 MB");
         d.d3Exists = false;
         p.devices = {d};
       },
       FLAG_NO_D3D | FLAG_MEMORY_ERROR,
       true,
       kHead + S(122),
       {},
       {}},
      {"no display devices at all", [](FakeProbe& p) { p.devices.clear(); }, 0, false, kHead + kUsable, {}, {"Maker"}},
      {"no findings from a device read short of its bpp",
       [](FakeProbe& p) {
         // With both switches off and no hardware this device would raise findings, as the cases
         // above do. The missing bpp alone keeps the flags at 0, although NoHardType was read and
         // logged.
         ProbeDisplayDevice d = SoftwareDevice(false, false);
         d.bpp.reset();
         p.devices = {d};
       },
       0,
       false,
       kHead + kUsable,
       {"NoHardType"},
       {"Bpp"}},
      // The mode heads the chain: without it the switches are not read and
      // count as off, so a hardware device shows no OpenGL.
      {"the chain stops at the first value missing",
       [](FakeProbe& p) {
         // DriverName is still logged, so a break in the chain leaves out the values that hang on
         // it, not the rest of the device.
         ProbeDisplayDevice d = GoodDevice();
         d.displayMode.reset();
         p.devices = {d};
       },
       FLAG_D3D_OFF,
       true,
       kHead + S(127) + kCannot,
       {"DriverName"},
       {"Display Mode", "NoHardType", "D3ExistType"}},
      {"a device list that cannot be read is logged only",
       [](FakeProbe& p) {
         // The display device itself is good. Only the list of graphics devices fails, after the
         // version line was written, so the verdict stays usable.
         p.devices = {GoodDevice()};
         p.adaptersResult = kProbeNoDeviceList;
       },
       0,
       false,
       kHead + kUsable,
       {"CheckTool Version", "デバイス識別子の取得 ： [×] (EGL_EXT_device_enumeration)\n"},
       {"Description"}},
  };
  for (const auto& c : cases) {
    FakeProbe probe;
    c.setUp(probe);
    // Run before the flags and texts are read, since they belong to the dialog this call creates.
    const bool notUsable = Check(probe);
    EXPECT_EQ(notUsable, c.notUsable) << c.name;
    EXPECT_EQ(dlg_->DeviceFlags(), c.flags) << c.name;
    EXPECT_EQ(Answer(), c.answer) << c.name;
    for (const auto& s : c.inLog) EXPECT_NE(Log().find(s), std::string::npos) << c.name << ": " << s;
    for (const auto& s : c.notInLog) EXPECT_EQ(Log().find(s), std::string::npos) << c.name << ": " << s;
    // The page shows what the check wrote.
    EXPECT_EQ(dlg_->Page().Find("Text_Anser")->innerText, dlg_->Answer()) << c.name;
    EXPECT_EQ(dlg_->Page().Find("Text_DispLog")->innerText, dlg_->Log()) << c.name;
  }
}

TEST_F(VerdictTest, LogOfAUsableDisplayWithItsGraphicsDevices) {
  FakeProbe probe;
  probe.devices = {GoodDevice("33 MB")};
  ProbeAdapter gpu;
  gpu.description = "/dev/dri/renderD128";
  gpu.vendorId = 0x8086;
  gpu.deviceId = 0x9A49;
  gpu.subSysId = 0x1A2B;
  gpu.revision = 1;
  // 3 * 2^29 is 1610612736 bytes, logged as 1536 MB with the byte count behind it.
  gpu.dedicatedVideoMem = 3ull << 29;
  // Has no ids and no memory size, so its entry in the log is the Description line alone.
  ProbeAdapter software;
  software.description = "software renderer";
  probe.adapters = {gpu, software};
  EXPECT_FALSE(Check(probe));
  // Compared whole, which also fixes the order of the lines and the column of the separator: the
  // longest labels have 17 characters and two spaces follow them, so "Bpp" is filled up to 19
  // columns.
  EXPECT_EQ(Log(),
            "<<---------- デバイスの情報 ---------->>\n"
            "Computer Name      ： HOST1\n"
            "CPU                ： Test CPU (4 CPUs)\n"
            "Memory             ： 8192MB RAM\n"
            "OS Name            ： Debian GNU/Linux 12 (bookworm) [Linux 6.1.0]\n"
            "EGL Version        ： 1.5 (Mesa Project)\n"
            "Maker              ： Vendor\n"
            "Chip Type          ： Chip 9000\n"
            "Display Memory     ： 33 MB\n"
            "Display Mode       ： EGL device platform (/dev/dri/renderD128)\n"
            "NoHardType         ： 0(0x00000000)\n"
            "DDEnableType       ： 1(0x00000001)\n"
            "D3EnableType       ： 1(0x00000001)\n"
            "D3ExistType        ： 1(0x00000001)\n"
            "DriverName         ： iris\n"
            "EGLVendor          ： Mesa Project\n"
            "ClientAPIs         ： OpenGL OpenGL_ES\n"
            "GLVersion          ： 4.6 (Core Profile) Mesa 22.3.6\n"
            "GLSLVersion        ： 4.60\n"
            "Bpp                ： 32\n"
            "Check Time         ： 2024/03/05/09:07.04\n"
            "CheckTool Version  ： 1.2.0.0\n"
            "Description        ： /dev/dri/renderD128\n"
            "VendorId           ： 0x00008086\n"
            "DeviceID           ： 0x00009A49\n"
            "SubSysId           ： 0x00001a2b\n"
            "Revision           ： 1\n"
            "DedicatedVideoMem  ： 1536 MB (1610612736)\n"
            "Description        ： software renderer\n");
}

TEST_F(VerdictTest, AnAccelerationFindingRebuildsTheLogWithoutGraphicsDevices) {
  FakeProbe probe;
  probe.devices = {SoftwareDevice(true, true)};
  // An adapter is offered on purpose; its Description would show in the log if the section with
  // the graphics devices were kept.
  probe.adapters = {ProbeAdapter{"software renderer", {}, {}, {}, {}, {}}};
  EXPECT_TRUE(Check(probe));
  // Both switches are on, so neither 126 nor 127 joins the acceleration text.
  EXPECT_EQ(Answer(), kHead + S(119) + kCannot);
  // The probe ran a second time for the rebuilt section.
  EXPECT_EQ(probe.deviceReads, 2);
  const std::string log = Log();
  // The rebuilt log starts with an empty line, unlike the log of a usable display.
  EXPECT_EQ(log.rfind("\n<<---------- デバイスの情報 ---------->>\nComputer Name ", 0), 0u) << log;
  EXPECT_NE(log.find("CheckTool Version  ： 1.2.0.0\n"), std::string::npos);
  EXPECT_EQ(log.find("Description"), std::string::npos);
}

TEST_F(VerdictTest, FailuresOfTheProbe) {
  struct Case {
    const char* name;
    std::function<void(FakeProbe&)> setUp;
    // In UTF-8, like the result of Log().
    std::string log;  // the whole log, or the part it ends with
    bool wholeLog;
  };
  // The hexadecimal results are EGL error codes, which the log spells out: 0x3001 is
  // EGL_NOT_INITIALIZED, 0x3008 EGL_BAD_DISPLAY and 0x300E EGL_CONTEXT_LOST. A failure to obtain
  // the display gives a log of its own shape; the later failures follow the heading of the device
  // section.
  const Case cases[] = {
      {"the display cannot be obtained", [](FakeProbe& p) { p.createResult = kProbeNoDisplay; },
       S(106) + "\n【------- 処理結果 -------】\n初期化処理 ： [×] (EGL_NO_DISPLAY)\n", true},
      {"the display cannot be initialised", [](FakeProbe& p) { p.initializeResult = 0x3001; },
       "<<---------- デバイスの情報 ---------->>\nデバイス識別子の取得 ： [×] (EGL_NOT_INITIALIZED)\n", true},
      {"the system information cannot be read", [](FakeProbe& p) { p.systemInfoResult = 0x3008; },
       "<<---------- デバイスの情報 ---------->>\nデバイス識別子の取得 ： [×] (EGL_BAD_DISPLAY)\n", true},
      // The devices read before the failure stay in the log.
      {"the device list breaks off",
       [](FakeProbe& p) {
         // The one device is delivered and the error comes with it, so its lines are in the log
         // before the failure line.
         p.devices = {GoodDevice()};
         p.devicesResult = 0x300E;
       },
       // "Display Memory" is the longest label left.
       "Bpp             ： 32\nデバイス識別子の取得 ： [×] (EGL_CONTEXT_LOST)\n", false},
  };
  for (const auto& c : cases) {
    FakeProbe probe;
    c.setUp(probe);
    // A check that did not get through never says the display is usable.
    EXPECT_TRUE(Check(probe)) << c.name;
    // One general text for the four failures; the cause is told in the log only.
    EXPECT_EQ(Answer(), kHead + S(112)) << c.name;
    if (c.wholeLog) {
      EXPECT_EQ(Log(), c.log) << c.name;
    } else {
      // Keeps substr below from starting before the text: with a log shorter than the expected
      // end, the unsigned subtraction would wrap and substr would throw.
      ASSERT_GE(Log().size(), c.log.size()) << c.name;
      EXPECT_EQ(Log().substr(Log().size() - c.log.size()), c.log) << c.name;
      // The failure ends the log before the lines that close a full one.
      EXPECT_EQ(Log().find("Check Time"), std::string::npos) << c.name;
    }
  }
}

TEST_F(VerdictTest, TheProductNameFollowsTheSwitch) {
  FakeProbe probe;
  probe.devices = {GoodDevice()};
  // The return value is of no interest here; the answer below already shows the usable text.
  Check(probe, "/VM");
  EXPECT_EQ(Answer(), kHead + "お使いのPCは、MODUNの3D描画に対応しています。\n\n");
  Check(probe, "/NR");
  EXPECT_EQ(Answer(), kHead + kUsable);
}

TEST_F(VerdictTest, TextsOfTheMachineAreNarrowedIntoTheLog) {
  FakeProbe probe;
  probe.info.machineName = "設計室のPC";
  // The letter é has no place in Shift-JIS. The text ends there, so " CPU" is lost too and the
  // line reads "Caf".
  probe.info.processor = "Café CPU";
  ProbeDisplayDevice d = GoodDevice();
  // One byte per character, so the cut at 2047 characters is a cut in bytes. The run of 2047 must
  // be found and a run of 2048 must not.
  d.driverName = std::string(3000, 'd');
  probe.devices = {d};
  Check(probe);
  const std::string log = Log();
  EXPECT_NE(log.find("： 設計室のPC\n"), std::string::npos) << log;
  EXPECT_NE(log.find("： Caf\n"), std::string::npos) << log;
  EXPECT_NE(log.find("： " + std::string(2047, 'd') + "\n"), std::string::npos);
  EXPECT_EQ(log.find(std::string(2048, 'd')), std::string::npos);
}

}  // namespace
