// The vector font: the glyph index arithmetic and the code conversions
// (checked against the platform's EUC-JP converter where it can tell), the
// glyph table's form and a few glyphs measured from outside, the stroke
// walk of one glyph, and the external-character table read from
// "naro.ga".
#include "canvas2d/vector_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "canvas2d/gaiji_table.h"
#include "canvas2d/layer_reset.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/support/temp_folder.h"

namespace {

// The UTF-8 text of a two-byte EUC-JP code, through the platform's
// converter.
std::string CodeText(int32_t code) {
  const char euc[3] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF), 0};
  return EucToUtf8(euc);
}

// ---- Codes and indices --------------------------------------------------------------------------

TEST(VectorFontCodesTest, GlyphIndexOfCodes) {
  struct Case {
    int32_t code;
    int32_t index;
  };
  const Case cases[] = {
      {0xA1A1, 0},
      {0xA1FE, 93},
      {0xA2A1, 94},
      {0xA2AE, 107},
      {0xA3B0, 108},
      {0xA3B9, 117},
      {0xA3C1, 118},
      {0xA3DA, 143},
      {0xA3E1, 144},
      {0xA3FA, 169},
      {0xA4A1, 170},
      {0xA4F3, 252},
      {0xA5A1, 253},
      {0xA5F6, 338},
      {0xA6A1, 339},
      {0xA6B8, 362},
      {0xA6C1, 363},
      {0xA6D8, 386},
      {0xA7A1, 387},
      {0xA7C1, 419},
      {0xA7D1, 420},
      {0xA7F1, 452},
      {0xADA1, 453},
      {0xADFC, 544},
      {0xB0A1, 545},
      {0xCFD3, 3509},
      {0xD0A1, 3510},
      {0xF4A6, 6899},
      {0xF4A7, 6900},
      {0x8140, -1},
      {0xA0A1, -1},
      {0xFFA1, -1},
      {0x41, -1},
      {0x8F0001, -1},
      // A valid high byte with a low byte below 0xA1 still answers an
      // index: the low byte is not tested.
      {0xA141, -96},
      {0xB041, 449},
  };
  for (const Case& c : cases) EXPECT_EQ(EucToFontGlyphIndex(c.code), c.index) << std::hex << c.code;
}

TEST(VectorFontCodesTest, EveryCodeOfTheRowsHasItsOwnIndex) {
  // The rows of the table in order give 0..6899 one after the other.
  const int32_t rows[][2] = {{0xA1A1, 0xA1FE}, {0xA2A1, 0xA2AE}, {0xA3B0, 0xA3B9}, {0xA3C1, 0xA3DA}, {0xA3E1, 0xA3FA},
                             {0xA4A1, 0xA4F3}, {0xA5A1, 0xA5F6}, {0xA6A1, 0xA6B8}, {0xA6C1, 0xA6D8}, {0xA7A1, 0xA7C1},
                             {0xA7D1, 0xA7F1}, {0xADA1, 0xADFC}, {0xB0A1, 0xCFD3}, {0xD0A1, 0xF4A6}};
  int32_t next = 0;
  for (const auto& row : rows) {
    for (int32_t code = row[0]; code <= row[1]; ++code) {
      if ((code & 0xFF) < 0xA1 || (code & 0xFF) > 0xFE) continue;
      ASSERT_EQ(EucToFontGlyphIndex(code), next) << std::hex << code;
      ++next;
    }
  }
  EXPECT_EQ(next, kVectorFontGlyphCount);
}

TEST(VectorFontCodesTest, SingleBytesBecomeFullWidthCodes) {
  // Digits and letters: the full-width forms, as the converter reads them.
  for (int c = 0x21; c <= 0x7E; ++c) {
    if (!std::isalnum(c)) continue;
    const char32_t wide = static_cast<char32_t>(0xFF00 + (c - 0x20));
    const char utf8[4] = {static_cast<char>(0xE0 | (wide >> 12)), static_cast<char>(0x80 | ((wide >> 6) & 0x3F)),
                          static_cast<char>(0x80 | (wide & 0x3F)), 0};
    EXPECT_EQ(CodeText(AsciiToFullWidthCode(static_cast<unsigned char>(c))), utf8) << static_cast<char>(c);
  }
  struct Case {
    unsigned char c;
    int32_t code;
  };
  const Case cases[] = {{'!', 0xA1AA},  {'"', 0xA1C8},  {'#', 0xA1F4},  {'$', 0xA1F0},  {'%', 0xA1F3},  {'&', 0xA1F5},
                        {'\'', 0xA1C7}, {'(', 0xA1CA},  {')', 0xA1CB},  {'*', 0xA1F6},  {'+', 0xA1DC},  {',', 0xA1A4},
                        {'-', 0xA1DD},  {'.', 0xA1A5},  {'/', 0xA1BF},  {':', 0xA1A7},  {';', 0xA1A8},  {'<', 0xA1E3},
                        {'=', 0xA1E1},  {'>', 0xA1E4},  {'?', 0xA1A9},  {'@', 0xA1F7},  {'[', 0xA1CE},  {'\\', 0xA1EF},
                        {']', 0xA1CF},  {'^', 0xA1B0},  {'_', 0xA1B2},  {'`', 0xA1C6},  {'{', 0xA1D0},  {'|', 0xA1C3},
                        {'}', 0xA1D1},  {'~', 0xA1C1},  {'0', 0xA3B0},  {'A', 0xA3C1},  {'a', 0xA3E1},  {'z', 0xA3FA},
                        {' ', 0xA1A1},  {0x00, 0xA1A1}, {0x09, 0xA1A1}, {0x1F, 0xA1A1}, {0x7F, 0xA1A1}, {0x8E, 0xA1A1},
                        {0xC0, 0xA1A1}, {0xFF, 0xA1A1}};
  for (const Case& c : cases) EXPECT_EQ(AsciiToFullWidthCode(c.c), c.code) << std::hex << int{c.c};
}

TEST(VectorFontCodesTest, HalfWidthKanaBecomeFullWidthCodes) {
  // The usual correspondence, but the prolonged sound mark is the
  // horizontal bar.
  const std::string expected =
      "。「」、・ヲァィゥェォャュョッ―アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリ"
      "ルレロワン゛゜";
  std::string got;
  for (int kana = 0xA1; kana <= 0xDF; ++kana) got += CodeText(HalfKanaToFullCode(static_cast<unsigned char>(kana)));
  EXPECT_EQ(got, expected);
  struct Case {
    unsigned char b;
    int32_t code;
  };
  const Case cases[] = {{0xB0, 0xA1BD}, {0xB1, 0xA5A2}, {0xDD, 0xA5F3}, {0xDE, 0xA1AB},
                        {0xDF, 0xA1AC}, {0xA0, 0xA1A1}, {0x41, 0xA1A1}, {0xE0, 0xA1A1}};
  for (const Case& c : cases) EXPECT_EQ(HalfKanaToFullCode(c.b), c.code) << std::hex << int{c.b};
}

// ---- The glyph table ----------------------------------------------------------------------------

struct GlyphInk {
  int minX = 1000, minY = 1000, maxX = -1, maxY = -1;
  int lines = 0;  // 'n' records
  int moves = 0;
};

// Reads a glyph as the font's form allows it: 'm' and 'n' records of four
// lowercase hexadecimal digits inside x 0..144, y 0..167. Fails the test
// otherwise.
GlyphInk ParseGlyph(const char* s, int index) {
  GlyphInk box;
  const size_t n = std::strlen(s);
  EXPECT_GT(n, 0u) << index;
  EXPECT_EQ(n % 5, 0u) << index;
  for (size_t i = 0; i + 5 <= n; i += 5) {
    EXPECT_TRUE(s[i] == 'm' || s[i] == 'n') << index << " record " << i / 5;
    int v[4];
    for (int k = 0; k < 4; ++k) {
      const char c = s[i + 1 + k];
      const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
      EXPECT_TRUE(digit) << index << " record " << i / 5;
      v[k] = c <= '9' ? c - '0' : c - 'a' + 10;
    }
    const int x = v[0] * 16 + v[1], y = v[2] * 16 + v[3];
    EXPECT_LE(x, 144) << index;
    EXPECT_LE(y, 167) << index;
    if (s[i] == 'm') {
      ++box.moves;
    } else {
      ++box.lines;
    }
    box.minX = std::min(box.minX, x), box.maxX = std::max(box.maxX, x);
    box.minY = std::min(box.minY, y), box.maxY = std::max(box.maxY, y);
  }
  return box;
}

bool IsBlank(const char* s) { return std::strcmp(s, "m0000") == 0; }

TEST(VectorFontGlyphsTest, EveryGlyphParsesAndGlyphZeroIsBlank) {
  EXPECT_STREQ(VectorFontGlyph(0), "m0000");
  int blank = 0;
  for (int i = 0; i < kVectorFontGlyphCount; ++i) {
    const char* s = VectorFontGlyph(i);
    ASSERT_NE(s, nullptr);
    const GlyphInk box = ParseGlyph(s, i);
    EXPECT_EQ(s[0], 'm') << i;
    if (IsBlank(s)) {
      ++blank;
    } else {
      EXPECT_GT(box.lines, 0) << i;
    }
  }
  // Most glyphs have strokes: the sources cover the kana, the Latin,
  // Greek and Cyrillic letters and most kanji.
  EXPECT_LT(blank, kVectorFontGlyphCount / 4);
  // Indices outside the table read the blank glyph.
  EXPECT_STREQ(VectorFontGlyph(-1), "m0000");
  EXPECT_STREQ(VectorFontGlyph(kVectorFontGlyphCount), "m0000");
}

TEST(VectorFontGlyphsTest, GlyphsHaveTheShapesOfTheirCharacters) {
  // Shapes a reader of the character knows, which a glyph at the wrong
  // index would not have. Ratios of the ink's width to its height.
  enum Shape { kWide, kTall, kInk };
  struct Case {
    const char* character;  // UTF-8
    Shape shape;
  };
  const Case cases[] = {
      {"Ａ", kInk}, {"Ｉ", kTall}, {"－", kWide}, {"｜", kTall}, {"ー", kWide}, {"一", kWide},
      {"三", kInk}, {"あ", kInk},  {"ア", kInk},  {"日", kTall}, {"Ω", kInk},   {"Я", kInk},
      {"①", kInk},  {"→", kInk},   {"↑", kTall},  {"漢", kInk},  {"字", kInk},  {"１", kTall},
  };
  for (const Case& c : cases) {
    const std::string euc = Utf8ToEuc(c.character);
    ASSERT_EQ(euc.size(), 2u) << c.character;
    const int32_t code = (static_cast<unsigned char>(euc[0]) << 8) | static_cast<unsigned char>(euc[1]);
    const char* s = VectorFontGlyph(EucToFontGlyphIndex(code));
    ASSERT_FALSE(IsBlank(s)) << c.character;
    const GlyphInk box = ParseGlyph(s, EucToFontGlyphIndex(code));
    const int w = box.maxX - box.minX, h = box.maxY - box.minY;
    SCOPED_TRACE(c.character);
    // Every glyph's ink is of a size that can be read in its cell.
    EXPECT_GE(std::max(w, h), 40);
    if (c.shape == kWide) {
      EXPECT_GT(w, 3 * h);
    } else if (c.shape == kTall) {
      EXPECT_GT(2 * h, 3 * w);
    }
  }
  // The capital A stands on the base line of the Latin letters, which
  // leaves room below it for the descenders, and reaches well up.
  const GlyphInk a = ParseGlyph(VectorFontGlyph(EucToFontGlyphIndex(0xA3C1)), 118);
  const GlyphInk g = ParseGlyph(VectorFontGlyph(EucToFontGlyphIndex(0xA3E7)), 150);
  EXPECT_GE(a.minY, 20);
  EXPECT_LT(g.minY, a.minY);
  EXPECT_GE(a.maxY, 120);
  EXPECT_GE(a.maxX - a.minX, 60);
  EXPECT_EQ(a.moves, 3);  // the two legs and the bar
  // The kana and a common kanji are drawn.
  EXPECT_FALSE(IsBlank(VectorFontGlyph(EucToFontGlyphIndex(0xA4A2))));  // あ
  EXPECT_FALSE(IsBlank(VectorFontGlyph(EucToFontGlyphIndex(0xC6FC))));  // 日
  // The glyph of 日 has its four strokes.
  EXPECT_EQ(ParseGlyph(VectorFontGlyph(EucToFontGlyphIndex(0xC6FC)), 0).moves, 4);
}

// ---- The stroke walk ----------------------------------------------------------------------------

// Keeps the runs; answers `answer` from the run numbered `failAt` on.
class RecordedRuns : public StrokeRunSink {
 public:
  int DrawRun(const Point3d* points, int count) override {
    runs.emplace_back(points, points + count);
    return static_cast<int>(runs.size()) >= failAt ? answer : 0;
  }
  std::vector<std::vector<Point3d>> runs;
  int failAt = 1 << 30;
  int answer = 0;
};

void ExpectRunPoint(const Point3d& got, Point3d want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << what;
  EXPECT_NEAR(got.y, want.y, 1e-9) << what;
  EXPECT_NEAR(got.z, want.z, 1e-9) << what;
}

std::string LongStroke(int lines) {
  std::string s = "m0000";
  for (int i = 1; i <= lines; ++i) {
    char record[6];
    std::snprintf(record, sizeof record, "n%02x%02x", i % 145, (i / 2) % 168);
    s += record;
  }
  return s;
}

TEST(GlyphStrokeWalkTest, LongStrokesAreDrawnInRunsThatShareAPoint) {
  struct Case {
    int lines;
    std::vector<int> runs;
  };
  const Case cases[] = {{249, {250}},     {250, {251}},      {251, {251, 2}},
                        {300, {251, 51}}, {500, {251, 251}}, {501, {251, 251, 2}}};
  for (const Case& c : cases) {
    RecordedRuns sink;
    ASSERT_EQ(WalkGlyphStrokes(LongStroke(c.lines).c_str(), GlyphCell{}, sink), 0);
    SCOPED_TRACE(c.lines);
    ASSERT_EQ(sink.runs.size(), c.runs.size());
    for (size_t k = 0; k < c.runs.size(); ++k) {
      EXPECT_EQ(static_cast<int>(sink.runs[k].size()), c.runs[k]);
      if (k > 0) ExpectRunPoint(sink.runs[k].front(), sink.runs[k - 1].back(), "shared point");
    }
  }
}

TEST(GlyphStrokeWalkTest, PointsMapIntoTheCell) {
  // The cell stands in the plane of x = (0, 1, 0) and y = (0, 0, 1), 30
  // wide and 17 high, at (5, 6, 7). The corner (150, 170) of the glyph
  // space is the cell's far corner.
  GlyphCell cell;
  cell.origin = {5, 6, 7};
  cell.x = {0, 1, 0};
  cell.y = {0, 0, 1};
  cell.width = 30;
  cell.height = 17;
  struct Case {
    bool vertical, half;
    double slant;
    Point3d first, second;  // of "m0000n96aa"
  };
  const double t = std::tan(0.5);
  const Case cases[] = {
      {false, false, 0.0, {5, 6, 7}, {5, 36, 24}},
      // Half width: x halves.
      {false, true, 0.0, {5, 6, 7}, {5, 21, 24}},
      // Vertical full width: a quarter turn counter-clockwise, (x, y) to
      // (1 - y, x).
      {true, false, 0.0, {5, 36, 7}, {5, 6, 24}},
      // A vertical half-width glyph stays upright.
      {true, true, 0.0, {5, 6, 7}, {5, 21, 24}},
      // Slant: x grows with y; a negative one keeps the glyph in its cell.
      {false, false, 0.5, {5, 6, 7}, {5, 36 + 17 * t, 24}},
      {false, false, -0.5, {5, 6 + 17 * t, 7}, {5, 36, 24}},
      // A slant within 0.001 of 0 is none.
      {false, false, 0.001, {5, 6, 7}, {5, 36, 24}},
  };
  for (const Case& c : cases) {
    cell.vertical = c.vertical;
    cell.half = c.half;
    cell.slant = c.slant;
    RecordedRuns sink;
    ASSERT_EQ(WalkGlyphStrokes("m0000n96aa", cell, sink), 0);
    SCOPED_TRACE(testing::Message() << c.vertical << c.half << " slant " << c.slant);
    ASSERT_EQ(sink.runs.size(), 1u);
    ASSERT_EQ(sink.runs[0].size(), 2u);
    ExpectRunPoint(sink.runs[0][0], c.first, "first");
    ExpectRunPoint(sink.runs[0][1], c.second, "second");
  }
}

TEST(GlyphStrokeWalkTest, BoldGlyphsAreDrawnFiveTimesShifted) {
  GlyphCell cell;
  cell.width = 150;
  cell.height = 170;
  cell.bold = 2;
  RecordedRuns sink;
  ASSERT_EQ(WalkGlyphStrokes("m0000n9600m0a0an0a14", cell, sink), 0);
  ASSERT_EQ(sink.runs.size(), 10u);
  const Point3d shifts[5] = {{0, 0, 0}, {2, 0, 0}, {-2, 0, 0}, {0, 2, 0}, {0, -2, 0}};
  for (int pass = 0; pass < 5; ++pass) {
    ExpectRunPoint(sink.runs[2 * pass][0], shifts[pass], "pass start");
    ExpectRunPoint(sink.runs[2 * pass][1], {150 + shifts[pass].x, shifts[pass].y, 0}, "pass line");
    ExpectRunPoint(sink.runs[2 * pass + 1][1], {10 + shifts[pass].x, 20 + shifts[pass].y, 0}, "second stroke");
  }
  cell.bold = 0;
  RecordedRuns plain;
  ASSERT_EQ(WalkGlyphStrokes("m0000n9600m0a0an0a14", cell, plain), 0);
  EXPECT_EQ(plain.runs.size(), 2u);
}

TEST(GlyphStrokeWalkTest, OddRecordsAreSkippedAndTheTextEndIsKept) {
  GlyphCell cell;
  cell.width = 150;
  cell.height = 170;
  struct Case {
    const char* strokes;
    std::vector<int> runs;
  };
  const Case cases[] = {
      {"m0000x1234n9600", {2}},  // another letter: skipped
      {"m0000n0zz0n9600", {2}},  // digits that are no digits: skipped
      {"m0000n9600n96", {2}},    // a record cut by the end ends the glyph
      {"m0000m9600n9696", {2}},  // a run of one point is not drawn
      {"m0000", {}},             // the blank glyph
      {"", {}},                  // nothing
      {"n0000n9600", {2}},       // lines without a move start at the first point
      {"M0000N9600n9696", {}},   // the commands are lowercase letters
      {"m0A0Bn0a0b", {2}},       // uppercase digits read as digits
      {"m0000n9600m0000n0096", {2, 2}},
  };
  for (const Case& c : cases) {
    RecordedRuns sink;
    ASSERT_EQ(WalkGlyphStrokes(c.strokes, cell, sink), 0);
    std::vector<int> sizes;
    for (const auto& r : sink.runs) sizes.push_back(static_cast<int>(r.size()));
    EXPECT_EQ(sizes, c.runs) << c.strokes;
  }
  RecordedRuns none;
  EXPECT_EQ(WalkGlyphStrokes(nullptr, cell, none), 0);
  EXPECT_TRUE(none.runs.empty());
}

TEST(GlyphStrokeWalkTest, AFailingSinkEndsTheWalk) {
  GlyphCell cell;
  cell.bold = 1;
  RecordedRuns sink;
  sink.failAt = 2;
  sink.answer = -7;
  EXPECT_EQ(WalkGlyphStrokes("m0000n9600m0000n0096", cell, sink), -7);
  EXPECT_EQ(sink.runs.size(), 2u);
}

// ---- The external characters --------------------------------------------------------------------

class GaijiTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCanvas2dLayer();
    SetSettingsHomeForTest(folder_.path().c_str());
    RegCtrl::SetRootKey("Software\\DIVAVAR\\TEST");
    RegCtrl::SetRegString(11, folder_.path().c_str());
  }
  void TearDown() override {
    ResetCanvas2dLayer();
    SetSettingsHomeForTest(nullptr);
  }
  void Write(const std::string& text) { WriteWholeFile(folder_.File("naro.ga"), text); }
  static std::vector<int32_t> Codes() {
    std::vector<int32_t> codes;
    for (const GaijiEntry* e = GaijiTable(); e->code != 0; ++e) codes.push_back(e->code);
    return codes;
  }

  TempFolder folder_;
};

TEST_F(GaijiTableTest, LinesOutOfOrderAreUsedInAscendingOrder) {
  Write("f001,m0000n9600\n0041,m0000n00aa\r\n12ab,m0000n96aa\n0002,m0a0an1414");  // no line end at the end
  ASSERT_EQ(GaijiTableFile(kGaijiRead), 0);
  EXPECT_EQ(Codes(), (std::vector<int32_t>{0x0002, 0x0041, 0x12ab, 0xf001}));
  EXPECT_STREQ(FindGaijiStrokes(0x8F0041), "m0000n00aa");  // the CR is not part of it
  EXPECT_STREQ(FindGaijiStrokes(0x8F0002), "m0a0an1414");
  EXPECT_STREQ(FindGaijiStrokes(0x8Ff001), "m0000n9600");
  EXPECT_EQ(FindGaijiStrokes(0x8F0003), nullptr);
  EXPECT_EQ(FindGaijiStrokes(0x0041), nullptr);  // without the base it is no external code
  // The text drawing's view: the strokes, or the blank glyph.
  EXPECT_STREQ(VectorFontStrokesOfCode(0x8F12ab), "m0000n96aa");
  EXPECT_STREQ(VectorFontStrokesOfCode(0x8F0003), "m0000");
  EXPECT_STREQ(VectorFontStrokesOfCode(0xF4A7), "m0000");
  EXPECT_STREQ(VectorFontStrokesOfCode(0xA3C1), VectorFontGlyph(118));
  // Freed, the table is empty again.
  EXPECT_EQ(GaijiTableFile(kGaijiFree), 0);
  EXPECT_TRUE(Codes().empty());
  EXPECT_EQ(FindGaijiStrokes(0x8F0041), nullptr);
}

TEST_F(GaijiTableTest, AMissingFileLeavesTheTableEmpty) {
  Write("0041,m0000n9600\n");
  ASSERT_EQ(GaijiTableFile(kGaijiRead), 0);
  ASSERT_EQ(Codes().size(), 1u);
  // Read again without the file: what the first read left goes.
  ASSERT_EQ(std::remove(folder_.File("naro.ga").c_str()), 0);
  EXPECT_EQ(GaijiTableFile(kGaijiRead), kGaijiNoFile);
  EXPECT_TRUE(Codes().empty());
  // No folder 11: nothing is looked for.
  Write("0041,m0000n9600\n");
  RegCtrl::SetRegString(11, "");
  EXPECT_EQ(GaijiTableFile(kGaijiRead), kGaijiNoFile);
  EXPECT_TRUE(Codes().empty());
  // A mode the table does not know.
  EXPECT_EQ(GaijiTableFile(1), kGaijiNoFile);
}

TEST_F(GaijiTableTest, MalformedLinesAreSkipped) {
  const std::string longStrokes(kGaijiMaxLine + 100, 'n');
  Write(std::string("12\n") +    // shorter than five characters
        "zz12,m0000n9600\n" +    // no code
        "12 4,m0000n9600\n" +    // a blank inside the code
        "0000,m0000n9600\n" +    // code 0 would end the table
        "\n" +                   // empty
        "0042,\n" +              // a code without strokes
        "0043\n" +               // four characters
        "0044," + longStrokes +  // cut at the line limit
        "\n0045,m0000n9600\n");
  ASSERT_EQ(GaijiTableFile(kGaijiRead), 0);
  EXPECT_EQ(Codes(), (std::vector<int32_t>{0x42, 0x44, 0x45}));
  EXPECT_STREQ(FindGaijiStrokes(0x8F0042), "");
  EXPECT_STREQ(VectorFontStrokesOfCode(0x8F0042), "m0000");  // no strokes: blank
  EXPECT_EQ(std::strlen(FindGaijiStrokes(0x8F0044)), kGaijiMaxLine - 5);
  EXPECT_STREQ(FindGaijiStrokes(0x8F0045), "m0000n9600");
}

TEST_F(GaijiTableTest, AFullTableKeepsRoomForItsEnd) {
  std::string text;
  for (int code = kGaijiTableCapacity + 10; code >= 1; --code) {
    char line[32];
    std::snprintf(line, sizeof line, "%04x,m0000n%04x\n", code, code % 0x96);
    text += line;
  }
  Write(text);
  ASSERT_EQ(GaijiTableFile(kGaijiRead), 0);
  const std::vector<int32_t> codes = Codes();
  ASSERT_EQ(codes.size(), static_cast<size_t>(kGaijiTableCapacity - 1));
  // The first lines of the file were read (the highest codes), sorted.
  EXPECT_EQ(codes.front(), 12);
  EXPECT_EQ(codes.back(), kGaijiTableCapacity + 10);
  EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
  EXPECT_EQ(GaijiTable()[kGaijiTableCapacity - 1].code, 0);
}

}  // namespace
