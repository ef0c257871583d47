#pragma once
// What the interference check takes as shown: the display filter of the
// 3D view the check runs for, as a value its caller fills (the program
// from the 3D view's flags and the drawing's settings). A check without
// one tests every element.
#include <cstdint>

#include "document/shading.h"

struct KanshouViewFilter {
  // Per layer 1..1549, as the drawing's shading flags: 2 hidden,
  // 4 translucent (all 0: every layer shown opaque).
  uint8_t layerFlags[kShadingLayerFlagCount] = {};
  // Per mode number 0..63: 1 hidden (all 0: every mode number shown).
  uint8_t modeNumberFlags[kShadingModeFlagCount] = {};
  // The sheets hidden in the view.
  HiddenSheetSet hiddenSheets;
  // The view's transparency: translucent layers are shown (and checked)
  // only while it is below 255.
  int32_t alpha = 255;

  // A sheet outside the signed 16-bit range counts as shown.
  bool ShowsSheet(int32_t sheet) const;
  // A mode number outside 0..63 counts as shown.
  bool ShowsModeNumber(int32_t modeNumber) const;
  // `translucent` 0: shown and not translucent; non-zero: shown and
  // translucent. A layer outside 1..1549 counts as shown opaque.
  bool ShowsLayer(int32_t layer, int32_t translucent) const;
};
