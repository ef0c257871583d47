#include "canvas2d/vector_font.h"

#include <cmath>

#include "canvas2d/gaiji_table.h"
#include "canvas2d/vector_font_glyphs.h"

namespace {

// The index arithmetic packs the rows of the table: after the plain
// (row - 1) x 94 + (cell - 1), each step in turn closes the gap in front of
// the next block of glyphs.
struct GlyphIndexStep {
  int32_t above;
  int32_t minus;
};
constexpr GlyphIndexStep kGlyphIndexSteps[] = {{108, 95}, {118, 7},  {144, 6},  {170, 4},   {253, 11},  {339, 8},
                                               {363, 8},  {387, 38}, {420, 15}, {453, 483}, {545, 190}, {3511, 43}};

// Full-width codes of the 32 printable signs that are neither digits nor
// letters.
struct FullWidthSign {
  unsigned char sign;
  int32_t code;
};
constexpr FullWidthSign kFullWidthSigns[] = {
    {'!', 0xA1AA}, {'"', 0xA1C8}, {'#', 0xA1F4},  {'$', 0xA1F0}, {'%', 0xA1F3}, {'&', 0xA1F5}, {'\'', 0xA1C7},
    {'(', 0xA1CA}, {')', 0xA1CB}, {'*', 0xA1F6},  {'+', 0xA1DC}, {',', 0xA1A4}, {'-', 0xA1DD}, {'.', 0xA1A5},
    {'/', 0xA1BF}, {':', 0xA1A7}, {';', 0xA1A8},  {'<', 0xA1E3}, {'=', 0xA1E1}, {'>', 0xA1E4}, {'?', 0xA1A9},
    {'@', 0xA1F7}, {'[', 0xA1CE}, {'\\', 0xA1EF}, {']', 0xA1CF}, {'^', 0xA1B0}, {'_', 0xA1B2}, {'`', 0xA1C6},
    {'{', 0xA1D0}, {'|', 0xA1C3}, {'}', 0xA1D1},  {'~', 0xA1C1}};

// Full-width codes of the half-width katakana bytes 0xA0..0xDF: the usual
// correspondence, except that 0xA0 (no character) is the space and the
// prolonged sound mark 0xB0 becomes the horizontal bar 0xA1BD.
constexpr int32_t kHalfKana[64] = {
    0xA1A1, 0xA1A3, 0xA1D6, 0xA1D7, 0xA1A2, 0xA1A6, 0xA5F2, 0xA5A1, 0xA5A3, 0xA5A5, 0xA5A7, 0xA5A9, 0xA5E3,
    0xA5E5, 0xA5E7, 0xA5C3, 0xA1BD, 0xA5A2, 0xA5A4, 0xA5A6, 0xA5A8, 0xA5AA, 0xA5AB, 0xA5AD, 0xA5AF, 0xA5B1,
    0xA5B3, 0xA5B5, 0xA5B7, 0xA5B9, 0xA5BB, 0xA5BD, 0xA5BF, 0xA5C1, 0xA5C4, 0xA5C6, 0xA5C8, 0xA5CA, 0xA5CB,
    0xA5CC, 0xA5CD, 0xA5CE, 0xA5CF, 0xA5D2, 0xA5D5, 0xA5D8, 0xA5DB, 0xA5DE, 0xA5DF, 0xA5E0, 0xA5E1, 0xA5E2,
    0xA5E4, 0xA5E6, 0xA5E8, 0xA5E9, 0xA5EA, 0xA5EB, 0xA5EC, 0xA5ED, 0xA5EF, 0xA5F3, 0xA1AB, 0xA1AC};

// The glyph cell's units.
constexpr double kGlyphUnitsX = 150.0;
constexpr double kGlyphUnitsY = 170.0;
// A slant at or within this of 0 is none.
constexpr double kSlantTolerance = 0.001;

int GlyphHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Point3d AlongDirection(const Point3d& p, const Point3d& d, double t) {
  return {p.x + d.x * t, p.y + d.y * t, p.z + d.z * t};
}

// The current run of one pass.
class GlyphRun {
 public:
  explicit GlyphRun(StrokeRunSink& sink) : sink_(sink) {}
  // Draws the run when it has more than one point; it is empty then.
  int Flush() {
    const int n = count_;
    count_ = 0;
    return n > 1 ? sink_.DrawRun(points_, n) : 0;
  }
  // A move: the run so far is drawn, a new one starts at `p`.
  int MoveTo(const Point3d& p) {
    const int r = Flush();
    points_[count_++] = p;
    return r;
  }
  // A line: `p` joins the run; a full run is drawn and goes on from `p`.
  int LineTo(const Point3d& p) {
    points_[count_++] = p;
    if (count_ <= kStrokeRunLimit) return 0;
    const int r = Flush();
    points_[count_++] = p;
    return r;
  }

 private:
  StrokeRunSink& sink_;
  Point3d points_[kStrokeRunLimit + 1];
  int count_ = 0;
};

}  // namespace

int32_t EucToFontGlyphIndex(int32_t code) {
  const int32_t high = (code >> 8) & 0xFF;
  const int32_t low = code & 0xFF;
  if (high < 0xA1 || high > 0xFE) return -1;
  int32_t i = high * 94 + low - 15295;
  for (const GlyphIndexStep& step : kGlyphIndexSteps) {
    if (i > step.above) i -= step.minus;
  }
  return i;
}

int32_t AsciiToFullWidthCode(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return c + 0xA380;
  for (const FullWidthSign& s : kFullWidthSigns) {
    if (s.sign == c) return s.code;
  }
  return kFullWidthSpace;
}

int32_t HalfKanaToFullCode(unsigned char kana) {
  if (kana < 0xA0 || kana > 0xDF) return kFullWidthSpace;
  return kHalfKana[kana - 0xA0];
}

const char* VectorFontGlyph(int32_t index) {
  // Compared unsigned: a negative index is outside too.
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kVectorFontGlyphCount)) return kVectorFontGlyphs[0];
  return kVectorFontGlyphs[index];
}

const char* VectorFontStrokesOfCode(int32_t code) {
  if (code <= kGaijiCodeBase) return VectorFontGlyph(EucToFontGlyphIndex(code));
  const char* strokes = FindGaijiStrokes(code);
  return strokes && *strokes ? strokes : VectorFontGlyph(0);
}

int WalkGlyphStrokes(const char* strokes, const GlyphCell& cell, StrokeRunSink& sink) {
  if (!strokes) return 0;
  const double tangent = std::tan(cell.slant);
  const bool slanted = std::fabs(cell.slant) > kSlantTolerance;
  const bool turned = cell.vertical && !cell.half;
  const double width = cell.half ? cell.width * 0.5 : cell.width;
  const int passes = cell.bold != 0.0 ? 5 : 1;
  const Point3d starts[5] = {
      cell.origin, AlongDirection(cell.origin, cell.x, cell.bold), AlongDirection(cell.origin, cell.x, -cell.bold),
      AlongDirection(cell.origin, cell.y, cell.bold), AlongDirection(cell.origin, cell.y, -cell.bold)};
  for (int pass = 0; pass < passes; ++pass) {
    GlyphRun run(sink);
    for (const char* r = strokes; r[0] != '\0'; r += 5) {
      // Every record character is looked at before the next: a record cut
      // by the terminator ends the glyph there.
      int digits[4];
      bool whole = true, hex = true;
      for (int k = 0; k < 4; ++k) {
        if (r[1 + k] == '\0') {
          whole = false;
          break;
        }
        digits[k] = GlyphHexDigit(r[1 + k]);
        hex = hex && digits[k] >= 0;
      }
      if (!whole) break;
      if ((r[0] != 'm' && r[0] != 'n') || !hex) continue;
      double x = (digits[0] * 16 + digits[1]) / kGlyphUnitsX;
      double y = (digits[2] * 16 + digits[3]) / kGlyphUnitsY;
      if (turned) {
        const double across = 1.0 - y;
        y = x;
        x = across;
      }
      x *= width;
      y *= cell.height;
      if (slanted) {
        x += y * tangent;
        if (tangent < 0) x -= tangent * cell.height;
      }
      const Point3d at = AlongDirection(AlongDirection(starts[pass], cell.x, x), cell.y, y);
      const int result = r[0] == 'm' ? run.MoveTo(at) : run.LineTo(at);
      if (result < 0) return result;
    }
    const int result = run.Flush();
    if (result < 0) return result;
  }
  return 0;
}
