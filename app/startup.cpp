#include "app/startup.h"

#include <sys/stat.h>

#include <ctime>
#include <string>

#include "app/document_commands.h"
#include "app/drawing_table_files.h"
#include "app/render_commands.h"
#include "app/temp_cleanup.h"
#include "canvas2d/gaiji_table.h"
#include "canvas2d/measure_ctrl.h"
#include "canvas2d/picture_canvas.h"
#include "commands/cmd_manager.h"
#include "convert/kosho_label_converter.h"
#include "convert/older_drawing_services.h"
#include "convert_arch_elec/primitive_pair_slot.h"
#include "document/shading_settings.h"
#include "document/view_fit.h"
#include "entitygeom/entity_transforms.h"
#include "entitygeom/pick_dispatch.h"
#include "entitygeom/text_geometry.h"
#include "interference/pair_dispatch.h"
#include "platform/atomic_file.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/single_instance.h"
#include "platform/text.h"
#include "render3d/render_property.h"
#include "render3d/shading.h"

namespace {

// Registry numbers start-up and exit use.
constexpr int kRegHomeFolder = 2;
constexpr int kRegTempFolder = 3;
constexpr int kRegDebugOptionFlag = 14;
constexpr int kRegUserOptionFlag = 15;
constexpr int kRegPrintPreviewPages = 25;
constexpr int kRegPaperLength = 2002;
constexpr int kRegArcChordLength = 2003;
constexpr int kRegArcMaxSegments = 2004;
constexpr int kRegArcMinSegments = 2005;
constexpr int kRegCanvasRatio = 3001;
constexpr int kRegFillTint = 3005;
constexpr int kRegHatchSwitch = 3007;

// The program runs under the 2D application, as its 3D viewer.
constexpr int kDefaultSoftwareType = 5;

// The transparency of translucent layers an installation starts with
// (0..255: the transparency is value / 255).
constexpr int kInstallationAlpha = 128;
// The palette number of doors and windows (cyan).
constexpr int kInstallationFixtureColour = 4;

// Define symbols and settings an installation sets. The solid builders make a view of a
// pipe, joint or single-line figure only when its switch is 1, and a
// missing switch reads 0: the 3D model (view 0) is on, the five drawn views
// stay off. Duct flanges take their widths (mm) from the angle flanges of
// the usual duct standards: rectangular by the longer side (up to 450, 750,
// 1500, 2200, beyond), round by the diameter in the two flange series. A
// user's own value is never replaced.
void SetInstallationDefaults() {
  static const struct {
    const char* key;
    double value;
  } kDefaults[] = {{"Jointcal0", 1.0},   {"Tansencal0", 1.0},  {"DChaba1", 25.0},    {"DChaba2", 30.0},
                   {"DChaba3", 40.0},    {"DChaba4", 40.0},    {"DChaba5", 50.0},    {"DCenhabat1", 25.0},
                   {"DCenhabat2", 30.0}, {"DCenhabat3", 40.0}, {"DCenhabak1", 25.0}, {"DCenhabak2", 30.0},
                   {"DCenhabak3", 40.0}};
  for (const auto& entry : kDefaults) {
    double value = 0.0;
    if (!GetIniDouble(entry.key, value)) SetIniDouble(entry.key, entry.value);
  }
  // Route labels read as the drawings of the trade do: the service, the
  // size in the notation of the material (nominal size "50A", rectangular
  // ducts "800×400", round ducts "φ200", refrigerant pairs
  // "φ9.52/φ15.88") and the height of the axis above the floor ("FL+2750").
  // Without them a label shows the service alone. A user's own format,
  // an empty one included, is kept.
  static const struct {
    const char* key;
    const char* value;  // UTF-8
  } kLabelFormats[] = {
      {"ApKoshoPipeFmt", "%サイズ(㎜)%A"},
      {"ApKoshoPipeFmtH", "FL%高さ(1)%"},
      {"ApKoshoKakuFmt", "%サイズ1%×%サイズ2%"},
      {"ApKoshoKakuFmtH", "FL%高さ(1)%"},
      {"ApKoshoMaruFmt", "φ%サイズ1%"},
      {"ApKoshoMaruFmtH", "FL%高さ(1)%"},
      {"ApKoshoReibaiFmt", "φ%サイズ1%/φ%サイズ2%"},
      {"ApKoshoReibaiFmtH", "FL%高さ(1)%"},
  };
  for (const auto& entry : kLabelFormats) {
    std::string value;
    if (!GetIniString(entry.key, value)) SetIniString(entry.key, Jp(entry.value));
  }
  // Translucent layers (the architecture and the accessory drawings a read
  // lays around the services) are drawn half transparent: at the fixed
  // default of 255 they would not be drawn at all.
  int alpha = 0;
  if (!GetIniInt("RenderAlpha", alpha)) SetIniInt("RenderAlpha", kInstallationAlpha);
  // Doors and windows drawn without a fill of their own take the fixture
  // colour: cyan, the colour of glazing in the drawings of the trade, so
  // that they stand out of the grey walls they are set in.
  int fixtureColour = 0;
  if (!GetIniInt("CGFillColorTATEGU", fixtureColour)) SetIniInt("CGFillColorTATEGU", kInstallationFixtureColour);
}

// "Compiled at YYYY/MM/DD" from the modification time of the running
// program's file; empty when it cannot be examined.
std::string BuildDate() {
  struct stat st {};
  if (::stat("/proc/self/exe", &st) != 0) return "";
  std::tm local{};
  if (!localtime_r(&st.st_mtime, &local)) return "";
  char date[32];
  if (std::strftime(date, sizeof date, "%Y/%m/%d", &local) == 0) return "";
  return FormatString("Compiled at %s", date);
}

// The exit steps that always run: nothing here may rely on a complete
// start, since each one is safe on a store that was never loaded and on a
// marker that was never made.
void FreeWhatStartupMade() {
  IniCtrl::Delete();
  SmpCtrl::Delete();
  Smp2Ctrl::Delete();
  DefCtrl::Delete();
  ReleaseSingleInstance();
}

}  // namespace

// ---- StartupHost: a program without windows ---------------------------------

int StartupHost::ScreenBitsPerPixel() { return 0; }
void StartupHost::SetWorkingFolder(const std::string&) {}
void StartupHost::RegisterDocumentTemplate(int) {}
bool StartupHost::CreateMainFrame(int) { return true; }
bool StartupHost::CreateBars() { return true; }
void StartupHost::ToolkitVersion(int* major, int* minor) {
  *major = 0;
  *minor = 0;
}
void StartupHost::InitializeMenus() {}
void StartupHost::SetMainWindow(bool) {}
void StartupHost::ShowMainFrameMaximized() {}
void StartupHost::UpdateFrameTitle() {}
void StartupHost::HandleCommandLineRequest() {}
bool StartupHost::CleansTemporaryFilesAtExit() { return false; }

// ---- NaroApp -----------------------------------------------------------------

NaroApp::NaroApp(StartupHost& host, const char* profile, bool english)
    : m_host(host), m_profile(profile && *profile ? profile : "NARO"), m_recentFiles(host, Smp2Ctrl::Store()) {
  SetEngMode(english ? 1 : 0);
}

NaroApp::~NaroApp() = default;

// The home folder must exist, and the temporary folder must be there or be
// made; the program cannot run without either. The base folder is not
// checked: what needs its tables reports a missing one itself.
bool NaroApp::FolderCheck() {
  const std::string home = RegCtrl::GetRegString(kRegHomeFolder);
  if (home.empty() || !IsDirectory(home.c_str())) {
    MBErrorO(
        GetSoftwareName(1),
        FormatString("%s\n%s", JpEn("ホームフォルダーがありません。", "The home folder does not exist."), home.c_str())
            .c_str());
    return false;
  }
  const std::string temp = RegCtrl::GetTempDirectory();
  if (!IsDirectory(temp.c_str())) {
    MBErrorO(GetSoftwareName(1),
             FormatString("%s\n%s", JpEn("一時フォルダーを作成できません。", "The temporary folder cannot be made."),
                          temp.c_str())
                 .c_str());
    return false;
  }
  return true;
}

// Below 16 bits per pixel the drawings' colours cannot be shown; the user
// decides whether to go on. The text exists in Japanese only.
bool NaroApp::ConfirmColorDepth() {
  const int bits = m_host.ScreenBitsPerPixel();
  if (bits <= 0 || bits >= 16) return true;
  std::string text = Jp("ハイカラー(16Bit=65,536色)以上で動作します。\n");
  text += Jp("256色では正常に表示されません。\n");
  text += Jp("色数を設定するにはWindowsのスタートメニューから設定－コントロールパネルを開き､\n");
  text += Jp("画面のプロパティで変更することができます。\n\n");
  text += GetSoftwareName(0);
  text += Jp("を終了します。");
  return MBWarningOC(GetSoftwareName(1), text.c_str(), 1) != kIdOk;
}

void NaroApp::ReportMainFrameFailure(bool withToolkitVersion) {
  const char* caption = JpEn("初期化", "Initialize");
  const char* text = JpEn("ﾒｲﾝﾌﾚｰﾑの作成に失敗しました", "Failed to create Main frame.");
  if (!withToolkitVersion) {
    MBErrorO(caption, text);
    return;
  }
  int major = 0;
  int minor = 0;
  m_host.ToolkitVersion(&major, &minor);
  MBErrorO(caption, FormatString("%s(Qt = %d.%d)", text, major, minor).c_str());
}

// The steps of the platform the program was first written for that have no
// counterpart here are left out: common controls, COM, OLE and RichEdit
// initialisation (and their messages), the operating-system type, the
// shell's open verb, the help file, the "Recent" folder's system attribute,
// the core library's own switches, set-up command slots and version steps.
// The tables load on their first look-up and report a missing file
// themselves, which does not end the program, so start-up has no table
// step that can fail. The canvas has no magnification values to take yet.
bool NaroApp::InitInstance() {
  m_startupComplete = false;
  // Lower layers reach higher ones through slots: the drawings reach the
  // renderer, the label converter, the dimension controls and the services
  // that convert older drawings; the store reaches the geometry of whole
  // entities.
  InstallShadingRenderer();
  InstallLabelConverter();
  InstallDimensionControls();
  InstallOlderDrawingServices();
  InstallEntityTransformHooks();
  // The opening editors match openings to walls and slabs with the
  // interference check's primitive-pair test.
  SetPrimitivePairTest(InterferePrimitivePair);
  // The view fit lays texts out as the canvas draws them.
  SetViewFitTextFrame(ComputeTextFrame);
  SetSearchTextFrame(ComputeTextFrame);
  // A saved drawing's thumbnail is its screen drawn small by the canvas.
  InstallThumbnailPainter();
  // The command classes of the drawings' command table.
  RegisterCommandClasses();

  SetSoftwareType(kDefaultSoftwareType);

  std::string root = "Software\\DIVAVAR\\" + m_profile;
  if (IsEngMode()) root += "_ENG";
  RegCtrl::SetRootKey(root.c_str());

  if (!FolderCheck()) return false;
  // What killed runs left in the temporary folder (thumbnails of the 3D
  // view, unfinished outputs) goes; the files of running ones stay.
  (void)RemoveDeadTemporaries(NativePath(RegCtrl::GetTempDirectory()), "");

  SetUserOptionFlag(RegCtrl::GetRegInt(kRegUserOptionFlag));
  SetDebugOptionFlag(RegCtrl::GetRegInt(kRegDebugOptionFlag));
  m_printPreviewPages = RegCtrl::GetRegInt(kRegPrintPreviewPages);
  RegCtrl::SetRegDouble(kRegCanvasRatio, 1.0);

  // A second running instance is only told that it is one.
  CheckSingleInstance();

  m_buildDate = BuildDate();

  if (!ConfirmColorDepth()) return false;

  m_host.SetWorkingFolder(RegCtrl::GetRegString(kRegHomeFolder));

  if (!IniCtrl::Load()) return false;
  SetIniDouble("Khkigoubangou", 0.0);
  SetInstallationDefaults();
  SmpCtrl::Load();
  Smp2Ctrl::Load();
  DefCtrl::Load();
  // The external characters of the vector font, from the installation's
  // "naro.ga"; without the file they draw blank, which is no reason to stop.
  (void)GaijiTableFile(kGaijiRead);
  // The user's colours, line patterns and pen widths, where the table
  // dialog kept them; without them the built-in tables.
  LoadDrawingTables();

  // The edition of the 2D application this program runs under.
  int softwareType = kDefaultSoftwareType;
  GetIniInt("SoftwareType", softwareType);
  SetSoftwareType(softwareType);
  int gas = 0;
  GetIniInt("VamoGas", gas);
  SetVamoGas(gas != 0);
  // The application types of the edition (the raster type carries scanned
  // raster underlays), the user's own template and drawings opened without
  // a recovery journal.
  int school = 0, debug = 0, raster = 0, customFrm = 0, notBackup = 0;
  GetIniInt("AppTypeSchool", school);
  GetIniInt("AppTypeDebug", debug);
  GetIniInt("AppTypeRaster", raster);
  SetAppTypes(school, debug, raster);
  GetIniInt("CustomFrm", customFrm);
  SetCustomFrm(customFrm);
  GetIniInt("DbNotBackup", notBackup);
  SetDbNotBackup(notBackup);

  // The shading settings the user saved (the 3D views, the VRML export).
  LoadRenderProperty(&ProgramShadingSettings());

  int fillMode = kDrawFillModeAll;
  GetSmp2Int("DrawFillModeFlag", fillMode);
  SetDrawFillMode(fillMode);
  int fillMode2 = kDrawFillModeAll;
  GetSmp2Int("DrawFillModeFlag2", fillMode2);
  SetDrawFillMode2(fillMode2);
  // The search word, the pitches, the rectangle mode and the mask switches.
  LoadCommandManagerSettings();
  // The tint of faces without a fill colour of their own and the hatch
  // switch of the 2D views.
  SetFillTintPercent(RegCtrl::GetRegInt(kRegFillTint));
  SetHatchSwitch(RegCtrl::GetRegInt(kRegHatchSwitch));

  m_paperLength = RegCtrl::GetRegInt(kRegPaperLength);
  // Arc and circle tessellation of the drawing code (picks, interference
  // check, conversions): every drawing takes it with the shading settings.
  TessellationSettings& division = ProgramShadingSettings().drawingDivision;
  division.chordLength = RegCtrl::GetRegDouble(kRegArcChordLength);
  division.maxSegments = RegCtrl::GetRegInt(kRegArcMaxSegments);
  division.minSegments = RegCtrl::GetRegInt(kRegArcMinSegments);

  const bool english = IsEngMode() != 0;
  m_host.RegisterDocumentTemplate(english ? kDocTemplateResourceEnglish : kDocTemplateResource);
  if (!m_host.CreateMainFrame(english ? kMainFrameResourceEnglish : kMainFrameResource)) {
    ReportMainFrameFailure(false);
    return false;
  }
  if (!m_host.CreateBars()) {
    ReportMainFrameFailure(true);
    return false;
  }
  m_host.InitializeMenus();
  int dragAccept = 0;
  GetDefInt("DragAccept", dragAccept);
  m_host.SetMainWindow(dragAccept != 0);
  m_host.ShowMainFrameMaximized();
  m_host.UpdateFrameTitle();

  m_startupComplete = true;
  m_host.HandleCommandLineRequest();
  return true;
}

void NaroApp::ExitInstance() { Exit(true); }

void NaroApp::Exit(bool saveSettings) {
  if (m_startupComplete && saveSettings) {
    RegCtrl::SetRegInt(kRegUserOptionFlag, GetUserOptionFlag());
    RegCtrl::SetRegInt(kRegDebugOptionFlag, GetDebugOptionFlag());
    RegCtrl::SetRegInt(kRegPrintPreviewPages, m_printPreviewPages);
    m_printPreviewPages = 0;
    SetSmp2Int("DrawFillModeFlag", GetDrawFillMode());
    SetSmp2Int("DrawFillModeFlag2", GetDrawFillMode2());
    SaveCommandManagerSettings();
    // The recent-file list lives in Smp2, so it is written before that
    // store is saved.
    m_recentFiles.Save();
    IniCtrl::Save();
    SmpCtrl::Save();
    Smp2Ctrl::Save();
    DefCtrl::Save();
  }
  // The main frame went: the temporary files it leaves behind that are old
  // enough go with it.
  if (m_startupComplete && m_host.CleansTemporaryFilesAtExit()) DeleteOldTempFiles();
  m_startupComplete = false;
  // Freeing answers 0 whatever the table held, read or not.
  (void)GaijiTableFile(kGaijiFree);
  FreeCommandTables();
  FreeWhatStartupMade();
}

void NaroApp::SetRecentFileCount(int count) { m_recentFiles.SetCount(count); }

// ---- The command-line jobs ---------------------------------------------------

namespace {
std::unique_ptr<NaroApp> g_app;
}  // namespace

int StartUp(const char* profile, bool english) {
  static StartupHost withoutWindows;
  g_app = std::make_unique<NaroApp>(withoutWindows, profile, english);
  return g_app->InitInstance() ? 1 : 0;
}

void ShutDown(bool startupComplete) {
  if (g_app) {
    g_app->Exit(startupComplete);
    g_app.reset();
    return;
  }
  FreeWhatStartupMade();
}
