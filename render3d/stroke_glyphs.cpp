/*
 * Turns single bytes into full-width codes, codes into cells of a grid with 94 columns, and cells
 * into stroke strings found by a linear search of a constant list. External characters take a
 * separate path: a process-wide list searched by code, without the grid. Bytes the conversions
 * don't cover become the full-width space, which lands on index 0 and so draws nothing instead of
 * failing.
 */
#include "render3d/stroke_glyphs.h"

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kFullWidthSpace = 0xA1A1;

// Full-width codes of the ASCII punctuation 0x20..0x2F, 0x3A..0x40,
// 0x5B..0x60 and 0x7B..0x7E (digits and letters are computed); the quote
// marks, the minus and the tilde take the characters that CP932 input
// gives for them.
constexpr int32_t kPunctuation20[16] = {0xA1A1, 0xA1AA, 0xA1C9, 0xA1F4, 0xA1F0, 0xA1F3, 0xA1F5, 0xA1C7,
                                        0xA1CA, 0xA1CB, 0xA1F6, 0xA1DC, 0xA1A4, 0xA1DD, 0xA1A5, 0xA1BF};
constexpr int32_t kPunctuation3A[7] = {0xA1A7, 0xA1A8, 0xA1E3, 0xA1E1, 0xA1E4, 0xA1A9, 0xA1F7};
constexpr int32_t kPunctuation5B[6] = {0xA1CE, 0xA1C0, 0xA1CF, 0xA1B0, 0xA1B2, 0xA1AE};
constexpr int32_t kPunctuation7B[4] = {0xA1D0, 0xA1C3, 0xA1D1, 0xA1C1};

// Full-width codes of the half-width katakana 0xA0..0xDF (0xA0 is none).
constexpr int32_t kHalfKana[64] = {
    0xA1A1, 0xA1A3, 0xA1D6, 0xA1D7, 0xA1A2, 0xA1A6, 0xA5F2, 0xA5A1, 0xA5A3, 0xA5A5, 0xA5A7, 0xA5A9, 0xA5E3,
    0xA5E5, 0xA5E7, 0xA5C3, 0xA1BC, 0xA5A2, 0xA5A4, 0xA5A6, 0xA5A8, 0xA5AA, 0xA5AB, 0xA5AD, 0xA5AF, 0xA5B1,
    0xA5B3, 0xA5B5, 0xA5B7, 0xA5B9, 0xA5BB, 0xA5BD, 0xA5BF, 0xA5C1, 0xA5C4, 0xA5C6, 0xA5C8, 0xA5CA, 0xA5CB,
    0xA5CC, 0xA5CD, 0xA5CE, 0xA5CF, 0xA5D2, 0xA5D5, 0xA5D8, 0xA5DB, 0xA5DE, 0xA5DF, 0xA5E0, 0xA5E1, 0xA5E2,
    0xA5E4, 0xA5E6, 0xA5E8, 0xA5E9, 0xA5EA, 0xA5EB, 0xA5EC, 0xA5ED, 0xA5EF, 0xA5F3, 0xA1AB, 0xA1AC};

// The glyphs the stand-in knows, by full-width code. Cell: x 0..0x96,
// y 0..0xaa; the glyphs keep a margin of 0x1e at the sides and 0x14 at the
// foot and head.
struct KnownGlyph {
  int32_t code;
  const char* strokes;
};
// For example "m2855n6e55" moves to x 0x28 = 40, y 0x55 = 85, half the cell height of 170, and
// draws a level line to x 0x6e = 110.
constexpr KnownGlyph kKnownGlyphs[] = {
    {0xA3B0, "m1e14n7814n7896n1e96n1e14"},                                     // 0
    {0xA3B1, "m3c82n4b96n4b14m3214n6414"},                                     // 1
    {0xA3B2, "m1e96n7896n7855n1e55n1e14n7814"},                                // 2
    {0xA3B3, "m1e96n7896n7814n1e14m1e55n7855"},                                // 3
    {0xA3B4, "m5a14n5a96n1e37n7837"},                                          // 4
    {0xA3B5, "m7896n1e96n1e55n7855n7814n1e14"},                                // 5
    {0xA3B6, "m7896n1e96n1e14n7814n7855n1e55"},                                // 6
    {0xA3B7, "m1e82n1e96n7896n4b14"},                                          // 7
    {0xA3B8, "m1e14n7814n7896n1e96n1e14m1e55n7855"},                           // 8
    {0xA3B9, "m1e14n7814n7896n1e96n1e55n7855"},                                // 9
    {0xA3C1, "m1e14n4b96n7814m2e41n6841"},                                     // A
    {0xA3C2, "m1e14n1e96n6496n7887n7864n6455n1e55m6455n7846n7823n6414n1e14"},  // B
    {0xA3C3, "m7882n6496n3296n1e82n1e28n3214n6414n7828"},                      // C
    {0xA3C5, "m7896n1e96n1e14n7814m1e55n6955"},                                // E
    {0xA3D8, "m1e14n7896m1e96n7814"},                                          // X
    {0xA1A5, "m4514n5014n501en451en4514"},                                     // .
    {0xA1A4, "m4b1en4b14n410a"},                                               // ,
    {0xA1DD, "m2855n6e55"},                                                    // -
    {0xA1DC, "m2855n6e55m4b32n4b78"},                                          // +
    {0xA1AC, "m3c96n5a96n5a78n3c78n3c96"},                                     // degree mark
};

// The external-character table (code, strokes), in the order given.
std::vector<std::pair<int32_t, std::string>>& ExternalTable() {
  // Built on first use, so static initialisers elsewhere may call in. There is no lock.
  static std::vector<std::pair<int32_t, std::string>> table;
  return table;
}

}  // namespace

int32_t AsciiToFullWidthCode(unsigned char c) {
  if (c >= '0' && c <= '9') return 0xA3B0 + (c - '0');
  if (c >= 'A' && c <= 'Z') return 0xA3C1 + (c - 'A');
  if (c >= 'a' && c <= 'z') return 0xA3E1 + (c - 'a');
  // The bounds match the array sizes: '-' is 0x2D, entry 13, giving 0xA1DD.
  if (c >= 0x20 && c <= 0x2F) return kPunctuation20[c - 0x20];
  if (c >= 0x3A && c <= 0x40) return kPunctuation3A[c - 0x3A];
  if (c >= 0x5B && c <= 0x60) return kPunctuation5B[c - 0x5B];
  if (c >= 0x7B && c <= 0x7E) return kPunctuation7B[c - 0x7B];
  return kFullWidthSpace;
}

int32_t HalfKanaToFullCode(unsigned char kana) {
  // The test keeps the index within 0..63; 0xB1 reads entry 17, 0xA5A2.
  if (kana < 0xA0 || kana > 0xDF) return kFullWidthSpace;
  return kHalfKana[kana - 0xA0];
}

int32_t EucToFontGlyphIndex(int32_t code) {
  const int32_t lead = code >> 8;
  const int32_t trail = code & 0xFF;
  // The trail byte needs its own test: 0xA2A0 lies inside the overall range but would compute to
  // 93, the index of 0xA1FE.
  if (code < 0xA1A1 || code > 0xFEFE || trail < 0xA1 || trail > 0xFE) return -1;
  // 0xA3B1 gives 2 * 94 + 16 = 204. The largest result, 8835, exceeds the font's glyph count, so
  // callers must expect indices without a glyph.
  return (lead - 0xA1) * 94 + (trail - 0xA1);
}

const char* VectorFontGlyph(int32_t index) {
  // Covers the -1 of EucToFontGlyphIndex too, so its result can be passed on untested.
  if (index <= 0 || index >= kVectorFontGlyphCount) return "";
  for (const KnownGlyph& g : kKnownGlyphs) {
    if (EucToFontGlyphIndex(g.code) == index) return g.strokes;
  }
  return "";
}

void SetExternalGlyphTable(const ExternalGlyph* table) {
  auto& out = ExternalTable();
  // Invalidates pointers that FindExternalGlyph returned earlier.
  out.clear();
  // An array without a closing entry of code 0 would be read past its end.
  for (const ExternalGlyph* e = table; e && e->code != 0; ++e) {
    // Null strokes are stored as an empty string, so the character is still found but draws
    // nothing.
    out.emplace_back(e->code, e->strokes ? e->strokes : "");
  }
}

void ClearExternalGlyphTable() {
  auto& table = ExternalTable();
  table.clear();
  table.shrink_to_fit();
}

const char* FindExternalGlyph(int32_t code) {
  for (const auto& [c, strokes] : ExternalTable()) {
    // The first of duplicate codes wins. The pointer belongs to the table and lasts until the
    // table is next set or cleared.
    if (c == code) return strokes.c_str();
  }
  return nullptr;
}
