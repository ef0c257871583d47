#pragma once
// The built-in vector font as the shading data reads it: stroke strings of
// glyphs, the code conversions that pick a glyph, and the table of external
// (user-defined) characters.
//
// A stroke string is a sequence of five-character commands: 'm' (move) or
// 'n' (draw) followed by four lowercase hexadecimal digits, the first two
// the x coordinate in 1/150 of the character width, the last two the y
// coordinate in 1/170 of the character height (origin at the lower left of
// the character cell).
//
// STAND-IN: the 2D canvas owns the real font (6900 glyphs and the external
// characters of the file "naro.ga"); until it is part of this program the
// glyph table here holds only a handful of glyphs (the digits 0-9, the
// letters A, B, C, E and X, '.', ',', '-', '+' and the degree mark), each
// at its full-width code, and every other glyph is empty. The code
// conversions are complete. When the canvas's font arrives these functions
// become its own and this file goes.
#include <cstdint>

// Number of glyphs of the vector font; an index at or above it reads glyph 0.
constexpr int kVectorFontGlyphCount = 6900;

// The full-width double-byte EUC-JP code of an ASCII character (0x20-0x7E),
// 0xA1A1 (the full-width space) for any other byte.
int32_t AsciiToFullWidthCode(unsigned char c);

// The full-width double-byte EUC-JP code of a half-width katakana (the byte
// behind 0x8E, 0xA1-0xDF), 0xA1A1 for any other byte.
int32_t HalfKanaToFullCode(unsigned char kana);

// Index of a double-byte EUC-JP code (0xA1A1..0xFEFE, both bytes
// 0xA1..0xFE) in the glyph table, -1 outside that range. Glyph 0 is the
// full-width space, the empty glyph.
int32_t EucToFontGlyphIndex(int32_t code);

// The stroke string of a glyph: never null, empty for glyph 0, for a glyph
// without strokes and for an index outside 0..kVectorFontGlyphCount-1 (read
// as glyph 0).
const char* VectorFontGlyph(int32_t index);

// One external character: its code (1..0xFFFF) and its stroke string.
struct ExternalGlyph {
  int32_t code;
  const char* strokes;
};

// Replaces the process-wide external-character table by a copy of the
// entries of `table` up to the first entry of code 0 (null: empties it).
// The stroke strings are copied. ResetRender3dLayer empties the table.
void SetExternalGlyphTable(const ExternalGlyph* table);
void ClearExternalGlyphTable();

// The stroke string of the external character `code` (the table's code,
// without the 0x8F0000 of the text layout), or null when the table has no
// such code.
const char* FindExternalGlyph(int32_t code);
