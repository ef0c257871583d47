/*
 * Answers each visibility question by passing the filter's own tables to the shared shading
 * functions.
 */
#include "interference/view_filter.h"

bool KanshouViewFilter::ShowsSheet(int32_t sheet) const { return ShadingShowsSheet(hiddenSheets, sheet); }

bool KanshouViewFilter::ShowsModeNumber(int32_t modeNumber) const {
  return ShadingShowsModeNumber(modeNumberFlags, modeNumber);
}

// `alpha` is not passed on, so it has no effect on this answer.
bool KanshouViewFilter::ShowsLayer(int32_t layer, int32_t translucent) const {
  return ShadingShowsLayer(layerFlags, layer, translucent);
}
