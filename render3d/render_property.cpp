#include "render3d/render_property.h"

#include <bitset>
#include <cstring>

namespace {

constexpr int kLayerHidden = 2;
constexpr int kLayerTranslucent = 4;
constexpr int32_t kSheetMin = -32768;
constexpr int32_t kSheetMax = 32767;

// Bit (sheet - kSheetMin) set: the sheet is hidden.
std::bitset<65536>& HiddenSheets() {
  static std::bitset<65536> hidden;
  return hidden;
}

}  // namespace

int32_t RenderProperty::s_nDataMask = 0;
double RenderProperty::s_dDivlen = 20.0;
int32_t RenderProperty::s_nDivMin = 8;
int32_t RenderProperty::s_nDivMax = 180;
double RenderProperty::s_dScale = 50.0;
int32_t RenderProperty::s_nAlpha = 255;
int32_t RenderProperty::s_nVRMLUnit = 0;
int32_t RenderProperty::s_bOpenVRML = 0;
int32_t RenderProperty::s_nDrawEdgeLine = 0;
int32_t RenderProperty::s_nEdgeLineColor = 0;
int32_t RenderProperty::s_bEnableAntiAliasing = 0;
int32_t RenderProperty::s_bDrawCenterMark = 0;
int32_t RenderProperty::s_bDrawDragMater = 0;
int32_t RenderProperty::s_bSimpleEnable = 0;
int32_t RenderProperty::s_bFixedCheckOperation = 0;
int32_t RenderProperty::s_bAutoReverse = 0;
int32_t RenderProperty::s_bReverse = 0;
double RenderProperty::s_dMaxViewH = 100000.0;

uint8_t RenderProperty::s_abLayerFlags[1550] = {};

double RenderProperty::RenderScale() { return s_dScale > 0.0 ? s_dScale : 50.0; }

bool RenderProperty::IsShowRenderSheet(int32_t sheet) {
  if (sheet < kSheetMin || sheet > kSheetMax) return true;
  return !HiddenSheets().test(static_cast<size_t>(sheet - kSheetMin));
}

bool RenderProperty::IsShowRenderLayer(int32_t layer, int32_t translucent) {
  const int flags = layer >= 1 && layer < 1550 ? s_abLayerFlags[layer] : 0;
  if (flags & kLayerHidden) return false;
  const bool isTranslucent = (flags & kLayerTranslucent) != 0;
  return translucent != 0 ? isTranslucent : !isTranslucent;
}

void RenderProperty::SetShowRenderSheet(int32_t sheet, bool show) {
  if (sheet < kSheetMin || sheet > kSheetMax) return;
  HiddenSheets().set(static_cast<size_t>(sheet - kSheetMin), !show);
}

void ResetRenderProperty() {
  RenderProperty::s_nDataMask = 0;
  RenderProperty::s_dDivlen = 20.0;
  RenderProperty::s_nDivMin = 8;
  RenderProperty::s_nDivMax = 180;
  RenderProperty::s_dScale = 50.0;
  RenderProperty::s_nAlpha = 255;
  RenderProperty::s_nVRMLUnit = 0;
  RenderProperty::s_bOpenVRML = 0;
  RenderProperty::s_nDrawEdgeLine = 0;
  RenderProperty::s_nEdgeLineColor = 0;
  RenderProperty::s_bEnableAntiAliasing = 0;
  RenderProperty::s_bDrawCenterMark = 0;
  RenderProperty::s_bDrawDragMater = 0;
  RenderProperty::s_bSimpleEnable = 0;
  RenderProperty::s_bFixedCheckOperation = 0;
  RenderProperty::s_bAutoReverse = 0;
  RenderProperty::s_bReverse = 0;
  RenderProperty::s_dMaxViewH = 100000.0;
  std::memset(RenderProperty::s_abLayerFlags, 0, sizeof RenderProperty::s_abLayerFlags);
  HiddenSheets().reset();
}
