#include "platform/color_palette.h"

#include <algorithm>

namespace {

// The first seventeen numbers: 0 (no colour) and the common 2D CAD index
// colours 1..16 (the seven full-intensity colours, two greys, the six
// half-intensity colours in the same order, black).
constexpr uint32_t kIndexColors[17] = {
    MakeRenderColor(0, 0, 0),        // 0
    MakeRenderColor(255, 0, 0),      // 1 red
    MakeRenderColor(255, 255, 0),    // 2 yellow
    MakeRenderColor(0, 255, 0),      // 3 green
    MakeRenderColor(0, 255, 255),    // 4 cyan
    MakeRenderColor(0, 0, 255),      // 5 blue
    MakeRenderColor(255, 0, 255),    // 6 magenta
    MakeRenderColor(255, 255, 255),  // 7 white
    MakeRenderColor(128, 128, 128),  // 8 grey
    MakeRenderColor(192, 192, 192),  // 9 light grey
    MakeRenderColor(128, 0, 0),      // 10 dark red
    MakeRenderColor(128, 128, 0),    // 11 olive
    MakeRenderColor(0, 128, 0),      // 12 dark green
    MakeRenderColor(0, 128, 128),    // 13 teal
    MakeRenderColor(0, 0, 128),      // 14 navy
    MakeRenderColor(128, 0, 128),    // 15 purple
    MakeRenderColor(0, 0, 0),        // 16 black
};

uint32_t BuiltInColor(int number) {
  if (number < 0 || number >= kPaletteSize) number = 0;
  if (number < 17) return kIndexColors[number];
  if (number <= 256) {
    // A ramp from light grey (17: 250) to dark grey (256: 11), one step per
    // number, so that neighbouring numbers stay distinguishable.
    const int level = 250 - (number - 17);
    const auto v = static_cast<uint8_t>(level);
    return MakeRenderColor(v, v, v);
  }
  switch (number) {
    case kColorBackground:
      return MakeRenderColor(192, 192, 192);
    case kColorEdgeLine:
      return MakeRenderColor(0, 0, 0);
    case kColorGround:
      return MakeRenderColor(128, 112, 96);
    case kColorSkyHorizon:
      return MakeRenderColor(200, 220, 255);
    case kColorSkyZenith:
      return MakeRenderColor(64, 128, 255);
    case kColorInterference:
      return MakeRenderColor(255, 0, 0);
    case kColorHighlight:
      return MakeRenderColor(255, 255, 0);
    case 299:
      return MakeRenderColor(255, 255, 255);  // the paper
    default:
      return MakeRenderColor(128, 128, 128);
  }
}

struct Table {
  uint32_t color[kPaletteSize];
  Table() { Reset(); }
  void Reset() {
    for (int i = 0; i < kPaletteSize; ++i) color[i] = BuiltInColor(i);
  }
};

Table& Palette() {
  static Table table;
  return table;
}

}  // namespace

uint32_t ColorPalette::GetRenderColor(int number) {
  return Palette().color[number >= 0 && number < kPaletteSize ? number : 0];
}

void ColorPalette::SetRenderColor(int number, uint32_t color) {
  if (number >= 0 && number < kPaletteSize) Palette().color[number] = color;
}

uint32_t ColorPalette::GetDefaultRenderColor(int number) { return BuiltInColor(number); }

void ResetColorPalette() { Palette().Reset(); }

uint32_t ColorPalette::GetDispColor(int number) { return GetRenderColor(number); }

namespace {

// Squared distance of two colours over their red, green and blue bytes
// (the top byte is ignored).
int64_t ColorDistance(uint32_t a, uint32_t b) {
  const int64_t dr = static_cast<int64_t>(RenderColorRed(a)) - RenderColorRed(b);
  const int64_t dg = static_cast<int64_t>(RenderColorGreen(a)) - RenderColorGreen(b);
  const int64_t db = static_cast<int64_t>(RenderColorBlue(a)) - RenderColorBlue(b);
  return dr * dr + dg * dg + db * db;
}

int FindNearest(uint32_t color, int first, int last, bool display, bool skipPaper) {
  first = std::max(first, 0);
  last = std::min(last, kPaletteSize - 1);
  const uint32_t paper = ColorPalette::GetDispColor(kColorPaper) & 0x00FFFFFFu;
  int best = -1;
  int64_t bestDistance = 0;
  for (int n = first; n <= last; ++n) {
    const uint32_t entry = display ? ColorPalette::GetDispColor(n) : ColorPalette::GetRenderColor(n);
    if (skipPaper && (entry & 0x00FFFFFFu) == paper) continue;
    const int64_t d = ColorDistance(color, entry);
    if (best < 0 || d < bestDistance) {
      best = n;
      bestDistance = d;
      if (d == 0) break;
    }
  }
  return best;
}

}  // namespace

int ColorPalette::FindNearOfRenderPaintMode(uint32_t color, int first, int last) {
  return FindNearest(color, first, last, false, false);
}

int ColorPalette::FindNearOfDisp(uint32_t color, int first, int last, bool skipPaper) {
  return FindNearest(color, first, last, true, skipPaper);
}
