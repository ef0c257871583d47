#pragma once
// The program's colour palette: one render colour per colour number
// 0..299. A colour is 32 bits with red in the low byte, then green, then
// blue (0x00BBGGRR); the top byte is left for an alpha that callers add.
//
// The palette starts with the built-in table described in docs/design.md
// (common CAD index colours for 1..16, grey levels for the rest,
// fixed-role colours at 275..281), which the program's own "color.tb"
// replaces at start (app/drawing_table_files.h), and callers may change
// entries while the program runs. ResetProcessState() puts the
// built-in table back.
#include <cstdint>

constexpr int kPaletteSize = 300;  // colour numbers 0..299

// Colour numbers with a fixed role in the 3D view and its exports.
constexpr int kColorBackground = 275;
constexpr int kColorEdgeLine = 276;
constexpr int kColorGround = 277;
constexpr int kColorSkyHorizon = 278;
constexpr int kColorSkyZenith = 279;
constexpr int kColorInterference = 280;
constexpr int kColorHighlight = 281;

// A render colour from its three bytes.
constexpr uint32_t MakeRenderColor(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<uint32_t>(red) | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue) << 16;
}
constexpr uint8_t RenderColorRed(uint32_t color) { return static_cast<uint8_t>(color & 0xFF); }
constexpr uint8_t RenderColorGreen(uint32_t color) { return static_cast<uint8_t>((color >> 8) & 0xFF); }
constexpr uint8_t RenderColorBlue(uint32_t color) { return static_cast<uint8_t>((color >> 16) & 0xFF); }

// The one palette of the process (all members static).
class ColorPalette {
 public:
  // The render colour of a colour number; a number outside 0..299 reads
  // entry 0.
  static uint32_t GetRenderColor(int number);
  // Changes one entry; a number outside 0..299 changes nothing.
  static void SetRenderColor(int number, uint32_t color);
  // The built-in colour of a number (what ResetColorPalette puts back);
  // outside 0..299 the built-in entry 0.
  static uint32_t GetDefaultRenderColor(int number);

  // The colour a number shows on screen (2D views, colour lists). The
  // palette keeps one colour per number, so this is the render colour;
  // outside 0..299 entry 0.
  static uint32_t GetDispColor(int number);
  // The number among first..last (clipped to 0..299) whose render colour
  // is nearest to the colour (squared distance of the three bytes; on a
  // tie the lower number). -1 when the range is empty.
  static int FindNearOfRenderPaintMode(uint32_t color, int first, int last);
  // The same over the display colours. With `skipPaper` set, numbers whose
  // display colour equals the paper's (299) are passed over, so that a
  // figure never gets a colour that vanishes on the sheet; -1 when nothing
  // is left.
  static int FindNearOfDisp(uint32_t color, int first, int last, bool skipPaper);
};

// The number of the paper colour (drawing in it erases).
constexpr int kColorPaper = 299;

// Puts the built-in table back (process reset).
void ResetColorPalette();
