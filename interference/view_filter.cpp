#include "interference/view_filter.h"

namespace {

constexpr int kLayerHidden = 2;
constexpr int kLayerTranslucent = 4;
constexpr int kModeNumberHidden = 1;
constexpr int32_t kSheetMin = -32768;
constexpr int32_t kSheetMax = 32767;

}  // namespace

bool KanshouViewFilter::ShowsSheet(int32_t sheet) const {
  if (sheet < kSheetMin || sheet > kSheetMax) return true;
  return !hiddenSheets.test(static_cast<size_t>(sheet - kSheetMin));
}

bool KanshouViewFilter::ShowsModeNumber(int32_t modeNumber) const {
  if (modeNumber < 0 || modeNumber >= kShadingModeFlagCount) return true;
  return (modeNumberFlags[modeNumber] & kModeNumberHidden) == 0;
}

bool KanshouViewFilter::ShowsLayer(int32_t layer, int32_t translucent) const {
  const int flags = layer >= 1 && layer < kShadingLayerFlagCount ? layerFlags[layer] : 0;
  if (flags & kLayerHidden) return false;
  const bool isTranslucent = (flags & kLayerTranslucent) != 0;
  return translucent != 0 ? isTranslucent : !isTranslucent;
}
