#pragma once
// The built-in vector font of the canvas: the glyph table, the code
// conversions that pick a glyph, and the stroke walk of one glyph. The 2D
// canvas's text drawing and the 3D view's texts both draw with it; the
// external characters of "naro.ga" live in canvas2d/gaiji_table.h.
//
// A glyph is a stroke text: a zero-terminated text of 5-character records,
// 'm' (move to the point) or 'n' (line from the current point to it)
// followed by four hexadecimal digits, the first two the x, the last two
// the y of the point. A point maps to the character cell as x / 150 of the
// cell's width and y / 170 of its height, y upwards from the base line; the
// font's glyphs keep to x 0..144 and y 0..167. "m0000" is the blank glyph.
//
// The table's 6900 glyphs follow the EUC-JP rows (glyph index: EUC-JP
// code):
//   0..93 row 1 (0xA1A1..0xA1FE)        94..107 row 2, cells 1..14
//   108..117 digits (0xA3B0..)          118..143 capitals (0xA3C1..)
//   144..169 small letters (0xA3E1..)   170..252 hiragana (0xA4A1..0xA4F3)
//   253..338 katakana (0xA5A1..0xA5F6)  339..386 Greek (0xA6A1.., 0xA6C1..)
//   387..452 Cyrillic (0xA7A1.., 0xA7D1..)
//   453..544 row 13, cells 1..92 (0xADA1..0xADFC)
//   545..3509 first-level kanji (0xB0A1..0xCFD3)
//   3510..6899 second-level kanji (0xD0A1..0xF4A6)
// The glyphs are data made once from public stroke sources
// (data/src/font/); a glyph none of them has is blank.
#include <cstdint>

#include "geometry/vector.h"

// Number of glyphs of the table; glyph 0 is the blank glyph.
inline constexpr int kVectorFontGlyphCount = 6900;

// Codes from here on name external characters: 0x8F0000 + the character's
// code in "naro.ga".
inline constexpr int32_t kGaijiCodeBase = 0x8F0000;

// The full-width space, which every character without a full-width form
// becomes.
inline constexpr int32_t kFullWidthSpace = 0xA1A1;

// Glyph index of a two-byte EUC-JP code (high byte in bits 8..15, low byte
// in bits 0..7), or -1 when the high byte lies outside 0xA1..0xFE. The low
// byte is not tested: a code outside the table's rows gives an index that
// is negative, above 6899 or that of another glyph, and every answer
// outside 0..6899 draws the blank glyph (VectorFontGlyph).
int32_t EucToFontGlyphIndex(int32_t code);

// The full-width EUC-JP code of a single-byte character: digits and
// letters their full-width forms, the 32 other printable signs theirs;
// every other byte, the space included, the full-width space.
int32_t AsciiToFullWidthCode(unsigned char c);

// The full-width EUC-JP code of a half-width katakana byte (the byte behind
// 0x8E, 0xA1..0xDF); 0xA0 and every byte outside 0xA0..0xDF give the
// full-width space.
int32_t HalfKanaToFullCode(unsigned char kana);

// The stroke text of a glyph index; the blank glyph for an index outside
// 0..kVectorFontGlyphCount-1. Never null.
const char* VectorFontGlyph(int32_t index);

// The stroke text that draws the character `code` of a text: below
// 0x8F0001 the glyph of EucToFontGlyphIndex, from 0x8F0001 the external
// character's strokes (canvas2d/gaiji_table.h). The blank glyph when there
// is none, or the entry has no strokes. Never null. (Code 0 draws nothing
// at all: the text drawing skips it before asking.)
const char* VectorFontStrokesOfCode(int32_t code);

// ---- The stroke walk ------------------------------------------------------------------------------

// The cell a glyph is stroked into, in the coordinates of the caller (the
// drawing's for the canvas, the model's for the 3D view).
struct GlyphCell {
  Point3d origin{0.0, 0.0, 0.0};  // the cell's corner on the base line
  Point3d x{1.0, 0.0, 0.0};       // along the line (unit vector)
  Point3d y{0.0, 1.0, 0.0};       // upwards (unit vector)
  double width = 1.0;             // of a full-width character
  double height = 1.0;
  double slant = 0.0;  // radians
  double bold = 0.0;   // offset of the bold passes; 0: not bold
  bool vertical = false;
  bool half = false;  // a half-width character: the glyph at half the width
};

// A run holds at most this many points before it is drawn: the next line
// then starts a new run at the point the drawn one ended with.
inline constexpr int kStrokeRunLimit = 250;

// Takes each run of points of a glyph (the canvas hands it to its polyline
// drawing).
class StrokeRunSink {
 public:
  virtual ~StrokeRunSink() = default;
  // A run of `count` (2..kStrokeRunLimit + 1) points, valid for the call
  // only. A negative answer ends the walk, which answers it.
  virtual int DrawRun(const Point3d* points, int count) = 0;
};

// Strokes one glyph into `cell`:
// - once, or five times when `bold` is not 0: at the origin, then moved by
//   +bold x, -bold x, +bold y and -bold y;
// - a point (gx / 150, gy / 170) of a vertical full-width glyph is turned a
//   quarter turn counter-clockwise in the cell, to (1 - y, x); then x is
//   times the width (half of it for a half-width glyph), y times the height;
// - a slant that differs from 0 by more than 0.001 adds y tan(slant) to x,
//   and with a negative tangent also -tan(slant) height, so that the glyph
//   stays in its cell;
// - 'n' adds the point to the run, which is drawn once it holds more than
//   kStrokeRunLimit points and goes on from its last one; 'm' draws a run of
//   more than one point and starts a new one; the text's end draws the run.
// Records of another letter, and records whose four digits are not
// hexadecimal, are skipped; a record cut short by the text's end ends the
// glyph (nothing behind the terminating zero is read). A null text draws
// nothing. Answers 0, or the first negative answer of the sink.
int WalkGlyphStrokes(const char* strokes, const GlyphCell& cell, StrokeRunSink& sink);
