/*
 * Holds the display settings shared by the 3D views, answers whether a sheet, layer or mode number
 * is shown, and carries the settings to and from the Ini store. Most of the state is static, so a
 * change reaches each view that reads it. The visibility questions pass the flag arrays and the
 * hidden-sheet set on to the ShadingShows functions. Loading checks each stored value and leaves
 * the current one in place when it fails, so the defaults or a reset must come before
 * LoadRenderProperty.
 */
#include "render3d/render_property.h"

#include <bitset>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "document/shading_settings.h"
#include "platform/settings.h"
#include "render3d/video_settings.h"
#include "render3d/video_writer.h"

namespace {

// The sheet numbers accepted, those of a signed 16-bit value. Subtracting the minimum makes a set
// index: sheet -32768 is 0, sheet 0 is 32768 and sheet 32767 is 65535.
constexpr int32_t kSheetMin = -32768;
constexpr int32_t kSheetMax = 32767;

// The sheets hidden in every 3D view.
HiddenSheetSet& HiddenSheets() {
  // Created at the first call, so it is ready even for code that runs while other statics are
  // being set up.
  static HiddenSheetSet hidden;
  return hidden;
}

}  // namespace

// The starting values here and below are repeated in ResetRenderProperty; change both together, or
// a reset will differ from a fresh start.
int32_t RenderProperty::s_nDrawEdgeLine = 0;
int32_t RenderProperty::s_nEdgeLineColor = 0;
int32_t RenderProperty::s_bEnableAntiAliasing = 0;
int32_t RenderProperty::s_bDrawCenterMark = 0;
int32_t RenderProperty::s_bDrawDragMater = 0;
int32_t RenderProperty::s_bSimpleEnable = 0;
int32_t RenderProperty::s_bFixedCheckOperation = 0;

float RenderViewProperty::s_fFovY = 45.0f;
int32_t RenderViewProperty::s_bMouseCentering = 0;
int32_t RenderViewProperty::s_bAutoZoomPitch = 0;
float RenderViewProperty::s_fTimePerDot = 0.05f;
float RenderViewProperty::s_fZN = 10.0f;
float RenderViewProperty::s_fZF = 1000000.0f;

int32_t RenderLightProperty::s_nType = 0;
int32_t RenderLightProperty::s_nAmbient = 80;
int32_t RenderLightProperty::s_nDiffuse = 200;
int32_t RenderLightProperty::s_nSpecular = 60;
int32_t RenderLightProperty::s_nSpecularPower = 20;

uint8_t RenderProperty::s_abLayerFlags[1550] = {};
uint8_t RenderProperty::s_abModeNumberFlags[64] = {};

RenderProperty::RenderProperty() : m_view(std::make_unique<RenderViewProperty>()) {}
RenderProperty::~RenderProperty() = default;

const ShadingSettings* RenderProperty::Settings() const { return m_view->settings; }
// Keeps the pointer, not a copy: the settings must stay alive for as long as this object may be
// asked for them.
void RenderProperty::SetSettings(const ShadingSettings* settings) { m_view->settings = settings; }

bool RenderProperty::IsSelectRenderLayer(int32_t layer, int32_t selectionMode) {
  return IsSelectLayerIn(s_abLayerFlags, layer, selectionMode);
}

// A layer can be selected when it is shown as opaque; a selection mode other than 0 also accepts
// one that is shown as translucent. The flags come from the caller, so a view can use its own
// array in place of the shared one.
bool RenderProperty::IsSelectLayerIn(const uint8_t flags[1550], int32_t layer, int32_t selectionMode) {
  if (IsShowLayerIn(flags, layer, 0)) return true;
  return selectionMode != 0 && IsShowLayerIn(flags, layer, 1);
}

bool RenderProperty::IsShowRenderSheet(int32_t sheet) { return ShadingShowsSheet(HiddenSheets(), sheet); }

const HiddenSheetSet& RenderProperty::HiddenRenderSheets() { return HiddenSheets(); }

bool RenderProperty::IsShowRenderLayer(int32_t layer, int32_t translucent) {
  return IsShowLayerIn(s_abLayerFlags, layer, translucent);
}

bool RenderProperty::IsShowLayerIn(const uint8_t layerFlags[1550], int32_t layer, int32_t translucent) {
  return ShadingShowsLayer(layerFlags, layer, translucent);
}

bool RenderProperty::IsShowRenderModeNumber(int32_t modeNumber) {
  return ShadingShowsModeNumber(s_abModeNumberFlags, modeNumber);
}

// The set marks hidden sheets, so showing one clears its bit and an empty set shows all. A number
// out of range is ignored, as it would give an index outside the set.
void RenderProperty::SetShowRenderSheet(int32_t sheet, bool show) {
  if (sheet < kSheetMin || sheet > kSheetMax) return;
  HiddenSheets().set(static_cast<size_t>(sheet - kSheetMin), !show);
}

// Puts the static display, view and light settings back to their starting values and shows all
// sheets again. The video settings and any ShadingSettings object are left alone.
void ResetRenderProperty() {
  RenderProperty::s_nDrawEdgeLine = 0;
  RenderProperty::s_nEdgeLineColor = 0;
  RenderProperty::s_bEnableAntiAliasing = 0;
  RenderProperty::s_bDrawCenterMark = 0;
  RenderProperty::s_bDrawDragMater = 0;
  RenderProperty::s_bSimpleEnable = 0;
  RenderProperty::s_bFixedCheckOperation = 0;
  std::memset(RenderProperty::s_abLayerFlags, 0, sizeof RenderProperty::s_abLayerFlags);
  std::memset(RenderProperty::s_abModeNumberFlags, 0, sizeof RenderProperty::s_abModeNumberFlags);
  HiddenSheets().reset();
  RenderViewProperty::s_fFovY = 45.0f;
  RenderViewProperty::s_fZN = 10.0f;
  RenderViewProperty::s_fZF = 1000000.0f;
  RenderViewProperty::s_bMouseCentering = 0;
  RenderViewProperty::s_bAutoZoomPitch = 0;
  RenderViewProperty::s_fTimePerDot = 0.05f;
  RenderLightProperty::s_nType = 0;
  RenderLightProperty::s_nAmbient = 80;
  RenderLightProperty::s_nDiffuse = 200;
  RenderLightProperty::s_nSpecular = 60;
  RenderLightProperty::s_nSpecularPower = 20;
}

// ---- Saved settings ------------------------------------------------------------

namespace {

// Keys of the Ini store.
constexpr char kKeyDataMask[] = "RenderDataMask";
// These strings are the names under which values are already stored: changing one makes the saved
// value unreachable, and the default returns.
constexpr char kKeyDivlen[] = "RenderDivLen";
constexpr char kKeyDivMin[] = "RenderDivMin";
constexpr char kKeyDivMax[] = "RenderDivMax";
constexpr char kKeyScale[] = "RenderScale";
constexpr char kKeyAlpha[] = "RenderAlpha";
constexpr char kKeyVrmlUnit[] = "RenderVRMLUnit";
constexpr char kKeyOpenVrml[] = "RenderOpenVRML";
constexpr char kKeyEdgeLine[] = "RenderDrawEdgeLine";
constexpr char kKeyEdgeLineColor[] = "RenderEdgeLineColor";
constexpr char kKeyAntiAliasing[] = "RenderAntiAliasing";
constexpr char kKeyCenterMark[] = "RenderCenterMark";
constexpr char kKeyDragMeter[] = "RenderDragMeter";
constexpr char kKeySimple[] = "RenderSimple";
constexpr char kKeyFixedCheck[] = "RenderFixedCheck";
constexpr char kKeyAutoReverse[] = "RenderAutoReverse";
constexpr char kKeyReverse[] = "RenderReverse";
constexpr char kKeyMaxViewH[] = "RenderMaxViewH";
constexpr char kKeyFovY[] = "RenderFovY";
constexpr char kKeyZNear[] = "RenderZNear";
constexpr char kKeyZFar[] = "RenderZFar";
constexpr char kKeyLightType[] = "RenderLightType";
constexpr char kKeyLightAmbient[] = "RenderLightAmbient";
constexpr char kKeyLightDiffuse[] = "RenderLightDiffuse";
constexpr char kKeyLightSpecular[] = "RenderLightSpecular";
constexpr char kKeyLightSpecularPower[] = "RenderLightSpecularPower";
// The video settings: the frame interval (ms) and the chosen compressor.
constexpr char kKeyVideoFrameMsec[] = "RenderVideoFrameMsec";
constexpr char kKeyVideoCompressor[] = "RenderVideoCompressor";

// Upper limit for both the fewest and the most segments of a curve division.
constexpr int32_t kMostSegments = 180;

// The stored int of `key` into `setting` when there is one within
// [low, high].
void LoadInt(const char* key, int32_t low, int32_t high, int32_t* setting) {
  // A missing value and one out of range end the same way: the setting is not touched.
  int value = 0;
  if (GetIniInt(key, value) && value >= low && value <= high) *setting = value;
}

// Takes any int as it is, not just 0 and 1, which is why masks and colours are loaded with it too.
void LoadFlag(const char* key, int32_t* setting) { LoadInt(key, INT32_MIN, INT32_MAX, setting); }

// The stored number of `key` when it is finite (and above 0 if asked).
void LoadDouble(const char* key, bool positive, double* setting) {
  // NaN and infinity are refused even where the sign is free, since they would spread through all
  // later arithmetic.
  double value = 0.0;
  if (GetIniDouble(key, value) && std::isfinite(value) && (!positive || value > 0.0)) *setting = value;
}

// The stored field of view when it is finite and strictly between 0 and
// 180 degrees.
void LoadFovY(float* setting) {
  double value = 0.0;
  if (!GetIniDouble(kKeyFovY, value) || !std::isfinite(value) || !(value > 0.0) || !(value < 180.0)) return;
  const float degrees = static_cast<float>(value);
  // A stored 179.9999999 passes the test as a double but becomes 180 as a float, and a tiny value
  // such as 1e-50 becomes 0.
  if (degrees > 0.0f && degrees < 180.0f) *setting = degrees;  // still inside once rounded to a float
}

// The clip distances as a pair: each stored one replaces the current one,
// and the pair is taken only when it still satisfies 0 < near < far (and
// both fit a float), so that a near plane alone cannot pass the far one.
void LoadClipDistances(float* zNear, float* zFar) {
  // Starting from the current pair lets one stored distance be checked against the other's present
  // value. With 10 and 1000000, a stored near of 500 alone is taken, while a stored near of
  // 2000000 leaves both as they were.
  double n = *zNear;
  double f = *zFar;
  double value = 0.0;
  if (GetIniDouble(kKeyZNear, value)) n = value;
  if (GetIniDouble(kKeyZFar, value)) f = value;
  // Just below the largest float, so the casts below cannot overflow; near needs no test of its
  // own because it must be less than far.
  constexpr double kMostFloat = 3.0e38;
  if (!std::isfinite(n) || !std::isfinite(f) || !(n > 0.0) || !(n < f) || f > kMostFloat) return;
  const float fn = static_cast<float>(n);
  const float ff = static_cast<float>(f);
  // At 1000000 neighbouring floats are 0.0625 apart, so 1000000 and 1000000.01 become the same
  // number.
  if (!(fn > 0.0f) || !(fn < ff)) return;  // rounding to float made them meet
  *zNear = fn;
  *zFar = ff;
}

}  // namespace

// Fills the caller's settings and the static properties from the store. Values that pass a range
// test one by one can still clash, so the segment counts and the clip distances are also checked
// as pairs.
void LoadRenderProperty(ShadingSettings* settings) {
  LoadFlag(kKeyDataMask, &settings->dataMask);
  LoadDouble(kKeyDivlen, true, &settings->division.chordLength);
  LoadInt(kKeyDivMin, 1, kMostSegments, &settings->division.minSegments);
  LoadInt(kKeyDivMax, 1, kMostSegments, &settings->division.maxSegments);
  // The two counts are checked singly above and may cross: a minimum of 40 with a maximum of 12
  // raises the maximum to 40.
  if (settings->division.maxSegments < settings->division.minSegments) {
    settings->division.maxSegments = settings->division.minSegments;
  }
  // Unlike the chord length and the view height, the scale may be stored as 0 or below.
  LoadDouble(kKeyScale, false, &settings->scale);
  LoadInt(kKeyAlpha, 0, 255, &settings->alpha);
  LoadFlag(kKeyVrmlUnit, &settings->vrmlUnit);
  LoadFlag(kKeyOpenVrml, &settings->openVrml);
  // Three settings are known, 0 to 2; another stored number leaves the current one.
  LoadInt(kKeyEdgeLine, 0, 2, &RenderProperty::s_nDrawEdgeLine);
  LoadFlag(kKeyEdgeLineColor, &RenderProperty::s_nEdgeLineColor);
  LoadFlag(kKeyAntiAliasing, &RenderProperty::s_bEnableAntiAliasing);
  LoadFlag(kKeyCenterMark, &RenderProperty::s_bDrawCenterMark);
  LoadFlag(kKeyDragMeter, &RenderProperty::s_bDrawDragMater);
  LoadFlag(kKeySimple, &RenderProperty::s_bSimpleEnable);
  LoadFlag(kKeyFixedCheck, &RenderProperty::s_bFixedCheckOperation);
  LoadFlag(kKeyAutoReverse, &settings->autoReverse);
  LoadFlag(kKeyReverse, &settings->reverse);
  LoadDouble(kKeyMaxViewH, true, &settings->maxViewHeight);
  LoadFovY(&RenderViewProperty::s_fFovY);
  LoadClipDistances(&RenderViewProperty::s_fZN, &RenderViewProperty::s_fZF);
  LoadInt(kKeyLightType, 0, 255, &RenderLightProperty::s_nType);
  LoadInt(kKeyLightAmbient, 0, 255, &RenderLightProperty::s_nAmbient);
  LoadInt(kKeyLightDiffuse, 0, 255, &RenderLightProperty::s_nDiffuse);
  LoadInt(kKeyLightSpecular, 0, 255, &RenderLightProperty::s_nSpecular);
  LoadInt(kKeyLightSpecularPower, 0, 255, &RenderLightProperty::s_nSpecularPower);
  // Starts from the current interval, so a missing value or one outside 10 to 10000 ms writes the
  // same interval back.
  int32_t frameMs = RenderVideoFileProperty::s_nFrame_msec;
  LoadInt(kKeyVideoFrameMsec, 10, 10000, &frameMs);
  RenderVideoFileProperty::s_nFrame_msec = frameMs;
  int32_t compressor = RenderVideoFileProperty::s_selected_compressor;
  // The choice is an index into the compressor list, so that list must be filled before this call.
  // With an empty list the upper limit is -1 and no stored index passes.
  LoadInt(kKeyVideoCompressor, 0, static_cast<int32_t>(RenderVideoFileProperty::s_pCompressor_info.size()) - 1,
          &compressor);
  RenderVideoFileProperty::s_selected_compressor = compressor;
  // The rest of the recording's settings (its file).
  LoadVideoSettings();
}

// Writes the same keys that LoadRenderProperty reads, so a new setting needs a line in both.
// Nothing is checked here; the limits apply at the next load. The layer flags, mode-number flags
// and hidden sheets are not among the values written.
void SaveRenderProperty(const ShadingSettings& settings) {
  SetIniInt(kKeyDataMask, settings.dataMask);
  SetIniDouble(kKeyDivlen, settings.division.chordLength);
  SetIniInt(kKeyDivMin, settings.division.minSegments);
  SetIniInt(kKeyDivMax, settings.division.maxSegments);
  SetIniDouble(kKeyScale, settings.scale);
  SetIniInt(kKeyAlpha, settings.alpha);
  SetIniInt(kKeyVrmlUnit, settings.vrmlUnit);
  SetIniInt(kKeyOpenVrml, settings.openVrml);
  SetIniInt(kKeyEdgeLine, RenderProperty::s_nDrawEdgeLine);
  SetIniInt(kKeyEdgeLineColor, RenderProperty::s_nEdgeLineColor);
  SetIniInt(kKeyAntiAliasing, RenderProperty::s_bEnableAntiAliasing);
  SetIniInt(kKeyCenterMark, RenderProperty::s_bDrawCenterMark);
  SetIniInt(kKeyDragMeter, RenderProperty::s_bDrawDragMater);
  SetIniInt(kKeySimple, RenderProperty::s_bSimpleEnable);
  SetIniInt(kKeyFixedCheck, RenderProperty::s_bFixedCheckOperation);
  SetIniInt(kKeyAutoReverse, settings.autoReverse);
  SetIniInt(kKeyReverse, settings.reverse);
  SetIniDouble(kKeyMaxViewH, settings.maxViewHeight);
  SetIniDouble(kKeyFovY, RenderViewProperty::s_fFovY);
  SetIniDouble(kKeyZNear, RenderViewProperty::s_fZN);
  SetIniDouble(kKeyZFar, RenderViewProperty::s_fZF);
  SetIniInt(kKeyLightType, RenderLightProperty::s_nType);
  SetIniInt(kKeyLightAmbient, RenderLightProperty::s_nAmbient);
  SetIniInt(kKeyLightDiffuse, RenderLightProperty::s_nDiffuse);
  SetIniInt(kKeyLightSpecular, RenderLightProperty::s_nSpecular);
  SetIniInt(kKeyLightSpecularPower, RenderLightProperty::s_nSpecularPower);
  SetIniInt(kKeyVideoFrameMsec, RenderVideoFileProperty::s_nFrame_msec);
  SetIniInt(kKeyVideoCompressor, RenderVideoFileProperty::s_selected_compressor);
}
