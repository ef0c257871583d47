#include "tools/write_vrml_command.h"

#include <spawn.h>
#include <sys/types.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <system_error>

#include "document/database.h"
#include "document/file_state.h"
#include "document/file_types.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/class_table.h"
#include "store/index.h"
#include "store/store.h"
#include "tools/open_vrml.h"

extern char** environ;

namespace {

constexpr int kClassMeasure = 57;
constexpr int kExportSoftwareType = 5;

// Layer flags of the shading settings.
constexpr uint8_t kLayerHidden = 0x02;
constexpr uint8_t kLayerTranslucent = 0x04;
// Mode-number flag of the shading settings.
constexpr uint8_t kModeNumberHidden = 0x01;

// Data-mask bits (a set bit leaves the output out).
constexpr int32_t kMaskLines = 0x01;
constexpr int32_t kMaskMeasures = 0x02;
constexpr int32_t kMask2DTexts = 0x04;
constexpr int32_t kMask3DTexts = 0x08;

// Transparency applies to layers 1..1548; layer 1549 keeps none.
constexpr int kLastTranslucentLayer = 1548;

const char* NothingToExportText() { return Jp("出力する要素がありません"); }

DesktopOpener g_opener = nullptr;

// The last component of a CP932 path: the text after the last '\' or '/'
// that is a character of its own (never the trail byte of a double-byte
// character, which may be 0x5C).
std::string PathLastComponent(const std::string& path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (IsSjisLeadByte(c)) {
      ++i;  // skip the trail byte
      continue;
    }
    if (c == '\\' || c == '/') start = i + 1;
  }
  return path.substr(start < path.size() ? start : path.size());
}

}  // namespace

void SetDesktopOpenerForTest(DesktopOpener opener) { g_opener = opener; }

bool OpenInDesktopViewer(const std::string& path) {
  if (g_opener) return g_opener(path);
  // The path goes to the viewer as one argument, never through a shell;
  // made absolute, it can never be taken for an option.
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(NativePath(path), ec);
  if (ec) return false;
  std::string arg = absolute.string();
  char program[] = "xdg-open";
  char* argv[] = {program, arg.data(), nullptr};
  pid_t pid = 0;
  // The viewer is not waited for: it runs on after the export.
  return posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) == 0;
}

bool KeyframeViewpoint(const float position[3], float elevation, float heading, Point3d* eye, Point3d* target) {
  if (!position || !eye || !target) return false;
  // (1, 0, 0) turned about z by 90 degrees minus the heading, levelled by
  // the elevation.
  const double turn = std::numbers::pi / 2.0 - static_cast<double>(heading);
  const double level = std::cos(static_cast<double>(elevation));
  const Point3d d = {std::cos(turn) * level, std::sin(turn) * level, std::sin(static_cast<double>(elevation))};
  *eye = {position[0], position[1], -static_cast<double>(position[2])};
  *target = {eye->x + d.x, eye->y + d.y, eye->z + d.z};
  return true;
}

std::vector<KeyframeView> DrawingKeyframeViews(const Database* /*db*/) {
  // The drawing's key frames keep only their image names so far: no
  // positions to look from.
  return {};
}

UCmd_F_WriteVRML::UCmd_F_WriteVRML(Database* db) : m_pDatabase(db) {}

UCmd_F_WriteVRML::~UCmd_F_WriteVRML() = default;

bool UCmd_F_WriteVRML::Begin(bool noSelection) {
  m_nStepState = noSelection ? 1 : 0;
  if (!m_pDatabase || GetFileTypeFromExtension(m_pDatabase) != kFileTypeVrml) return false;
  // Without the 2D CAD family there would be an options dialog; it does
  // not exist here, so only software type 5 can run.
  if (GetSoftwareType() != kExportSoftwareType) return false;
  GetFrameLayerFlags(m_pDatabase, m_abLayerFlags);
  GetShadingModelMask(m_pDatabase, m_abModeFlags);
  return true;
}

bool UCmd_F_WriteVRML::NextArg(int /*pass*/, int /*depth*/) { return true; }

bool UCmd_F_WriteVRML::IsExportable(const Index* e) const {
  if (!e || (e->flags & kFlagsDelBit)) return false;
  const EntityId id = EntityIdOf(*e);
  if (GetIdNumber(id) == 0) return false;
  if (GetIdMode(id) != 1) return false;
  if (e->layer < 1 || e->layer > kMaxEntityLayer) return false;
  if (m_abLayerFlags[e->layer] & kLayerHidden) return false;
  if (TestClassFlag(MakeTypeIndex(e->classNo, e->variant), kClassFlagNoShading)) return false;
  const int32_t mask = m_pDatabase ? m_pDatabase->Shading().settings.dataMask : 0;
  if (e->classNo == kClassMeasure && (mask & kMaskMeasures)) return false;
  const int32_t modeNumber = GetIdModeNo(id);
  if (modeNumber < 1 || modeNumber >= kShadingModeFlagCount) return false;
  return (m_abModeFlags[modeNumber] & kModeNumberHidden) == 0;
}

bool UCmd_F_WriteVRML::Execute(int /*pass*/) {
  m_nCollected = 0;
  m_bWritten = false;
  if (!m_pDatabase) return true;
  const std::string path = m_pDatabase->File().ExternalFile();
  m_mapVisibility.clear();
  SBarSetText(Jp("出力する要素の準備中"));

  // Copies of every exportable entity, each put in front of the chain, so
  // the chain runs opposite to the store's order. The figure-group filter
  // sees every entity in store order.
  Index* chain = nullptr;
  ShadingBuildState state;
  ShadingBuildState::Init(state, m_pDatabase->Shading().settings.dataMask);
  for (Index* e = CurrentStore().StoreHead; e; e = e->next) {
    const int v = GetShadingEntityInfo(state, e);
    if (state.active && v == -1) continue;
    if (!IsExportable(e)) continue;
    Index* copy = CopyCurrentVersion(e);
    if (!copy) continue;
    LinkEntityChain(&chain, copy);
    ++m_nCollected;
    if (v != 0) m_mapVisibility[copy] = v;
  }

  SBarSetText(Jp("VRML書き出し中(ESC:中止)"));
  SBarStartProgress(0, m_nCollected, 1);
  if (chain) {
    m_bWritten = WriteFile(path, chain);
    // The map's keys are the copies: forget them before they go.
    m_mapVisibility.clear();
    FreeEntityChain(chain);
    // Only a file that was created is handed to the viewer.
    if (m_bWritten && m_pDatabase->Shading().settings.openVrml) OpenInDesktopViewer(path);
  } else {
    FailMsg(NothingToExportText(), 1, 0);
  }
  SBarEndProgress();
  return true;
}

bool UCmd_F_WriteVRML::WriteFile(const std::string& path, Index* chain) {
  OpenVRML writer(&m_mapVisibility);
  writer.SetDatabase(m_pDatabase);
  const ShadingSettings& settings = m_pDatabase->Shading().settings;

  const int32_t mask = settings.dataMask;
  const int lines = (mask & kMaskLines) ? 0 : 1;
  const int texts2D = (mask & kMask2DTexts) ? 0 : 1;
  const int texts3D = (mask & kMask3DTexts) ? 0 : 1;
  const bool measures = (mask & kMaskMeasures) == 0;
  writer.SetDivisionPitch(settings.division.chordLength);
  writer.SetSegmentBounds(settings.division.minSegments, settings.division.maxSegments);
  writer.SetOutputs(lines, texts2D, texts3D);
  writer.SetTextScale(settings.scale > 0.0 ? 1.0 / settings.scale : 0.02);
  writer.SetTempColor(1);
  for (int layer = 1; layer <= kLastTranslucentLayer; ++layer) {
    if (m_abLayerFlags[layer] & kLayerTranslucent) writer.SetLayerTransparency(layer, settings.alpha / 255.0);
  }

  bool result = false;
  if (!chain) {
    FailMsg(NothingToExportText(), 1, 0);
  } else if (!writer.Open(path.c_str(), settings.vrmlUnit == 0)) {
    FailMsg(Jp("ファイルが作成できませんでした。同名のファイルが使用中ではないか確認してください"), 1, 0);
  } else {
    writer.WriteHeader();
    std::string title;
    std::vector<std::string> info;
    GetVersionTexts(this, &title, &info);
    writer.WriteWorldInfo(title.c_str(), info);
    WriteViewpoints(writer);
    for (const Index* e = chain; e; e = e->next) {
      // A measure carries its own lines: they are written even when line
      // output is off.
      const bool measure = e->classNo == kClassMeasure && measures;
      if (measure) writer.SetOutputs(1, texts2D, texts3D);
      writer.WriteEntity(e);
      if (measure) writer.SetOutputs(lines, texts2D, texts3D);
      if (SBarOffsetPosProgress(1) != 0) break;  // ESC: the file so far is kept
    }
    // Only now does the file take its name; a write that failed anywhere
    // (a full disk) fails the export and leaves an older file as it was.
    if (writer.Close()) {
      result = true;
    } else {
      FailMsg(Jp("ファイルの書き出しに失敗しました。ディスクの空き容量を確認してください"), 1, 0);
    }
  }

  return result;
}

void UCmd_F_WriteVRML::WriteViewpoints(OpenVRML& writer) {
  for (const KeyframeView& k : DrawingKeyframeViews(m_pDatabase)) {
    Point3d eye{};
    Point3d target{};
    if (KeyframeViewpoint(k.position, k.elevation, k.heading, &eye, &target))
      writer.WriteNearViewpoint(k.name.c_str(), eye, target);
  }
}

bool UCmd_F_WriteVRML::GetVersionTexts(const UCmd_F_WriteVRML* command, std::string* title,
                                       std::vector<std::string>* lines) {
  if (title) {
    title->clear();
    if (command && command->m_pDatabase) *title = PathLastComponent(command->m_pDatabase->File().ExternalFile());
  }
  if (lines) {
    lines->clear();
    lines->push_back(std::string("Application : ") + GetSoftwareName(0));
#ifdef VAMO3D_VERSION
    lines->push_back(std::string("Version : ") + VAMO3D_VERSION);
#endif
  }
  return true;
}
