/*
 * Carries the recording settings between the edited struct, the process-wide values and the Ini
 * store. Applying checks the whole struct first, then updates the process-wide values and the
 * store together. Loading instead judges stored values one by one, so a bad entry leaves the
 * current value in place without blocking the others.
 */
#include "render3d/video_settings.h"

#include "platform/settings.h"
#include "platform/text.h"
#include "render3d/video_writer.h"

namespace {

// The keys of the interval and the compressor are those the shading
// settings write too (render3d/render_property.cpp).
constexpr char kVideoSettingsKeyFrameMsec[] = "RenderVideoFrameMsec";
constexpr char kVideoSettingsKeyCompressor[] = "RenderVideoCompressor";
constexpr char kVideoSettingsKeyAskFile[] = "RenderVideoAskFile";
constexpr char kVideoSettingsKeyFolder[] = "RenderVideoFolder";
constexpr char kVideoSettingsKeyFileName[] = "RenderVideoFileName";

int VideoSettingsCompressorCount() { return static_cast<int>(RenderVideoFileProperty::s_pCompressor_info.size()); }

}  // namespace

VideoSettings CurrentVideoSettings() {
  VideoSettings settings;
  settings.compressor = RenderVideoFileProperty::s_selected_compressor;
  settings.frameMs = RenderVideoFileProperty::s_nFrame_msec;
  // Any mode other than 1 reads as not asking.
  settings.askFile = RenderVideoFileProperty::s_nDefFileNameSetMode == 1;
  settings.folder = RenderVideoFileProperty::s_strDefFolder;
  settings.fileName = RenderVideoFileProperty::s_strDefFileName;
  return settings;
}

std::string CheckVideoSettings(const VideoSettings& settings) {
  // The tests run in order and the first objection is the one returned.
  if (settings.compressor < 0 || settings.compressor >= VideoSettingsCompressorCount())
    return JpEn("圧縮方式を選択してください。", "Choose a compressor.");
  if (settings.frameMs < kVideoFrameMsMin || settings.frameMs > kVideoFrameMsMax)
    return JpEn("フレーム間隔は10～10000ミリ秒で指定してください。",
                "The frame interval must be 10 to 10000 milliseconds.");
  // An empty name passes while recordings ask for their file. The folder is not checked in either
  // case.
  if (!settings.askFile && settings.fileName.empty())
    return JpEn("ファイル名を指定してください。", "Enter a file name.");
  return std::string();
}

bool ApplyVideoSettings(const VideoSettings& settings) {
  // Checking before the first assignment keeps a refused struct from being half applied.
  if (!CheckVideoSettings(settings).empty()) return false;
  RenderVideoFileProperty::s_selected_compressor = settings.compressor;
  RenderVideoFileProperty::s_nFrame_msec = settings.frameMs;
  RenderVideoFileProperty::s_nDefFileNameSetMode = settings.askFile ? 1 : 0;
  RenderVideoFileProperty::s_strDefFolder = settings.folder;
  RenderVideoFileProperty::s_strDefFileName = settings.fileName;
  // A recording that does not ask goes to the default file, not to the
  // one an earlier recording asked for.
  if (!settings.askFile) RenderVideoFileProperty::s_strFilePath.clear();
  // The compressor is stored as a list position, so reordering s_pCompressor_info changes what
  // stored settings select.
  SetIniInt(kVideoSettingsKeyCompressor, settings.compressor);
  SetIniInt(kVideoSettingsKeyFrameMsec, settings.frameMs);
  SetIniInt(kVideoSettingsKeyAskFile, settings.askFile ? 1 : 0);
  SetIniString(kVideoSettingsKeyFolder, settings.folder.c_str());
  SetIniString(kVideoSettingsKeyFileName, settings.fileName.c_str());
  return true;
}

void LoadVideoSettings() {
  int value = 0;
  // A position beyond the present list is ignored: with two compressors, a stored 5 keeps the
  // current choice.
  if (GetIniInt(kVideoSettingsKeyCompressor, value) && value >= 0 && value < VideoSettingsCompressorCount())
    RenderVideoFileProperty::s_selected_compressor = value;
  if (GetIniInt(kVideoSettingsKeyFrameMsec, value) && value >= kVideoFrameMsMin && value <= kVideoFrameMsMax)
    RenderVideoFileProperty::s_nFrame_msec = value;
  // Folds any nonzero number to 1, the value CurrentVideoSettings compares with.
  if (GetIniInt(kVideoSettingsKeyAskFile, value)) RenderVideoFileProperty::s_nDefFileNameSetMode = value ? 1 : 0;
  std::string text;
  if (GetIniString(kVideoSettingsKeyFolder, text)) RenderVideoFileProperty::s_strDefFolder = text;
  // An empty name is skipped because it would fail the check once asking is off; an empty folder
  // is accepted.
  if (GetIniString(kVideoSettingsKeyFileName, text) && !text.empty()) RenderVideoFileProperty::s_strDefFileName = text;
}
