// Texts of the shading data: sizes by size mode, the character layout
// (advances, lines, alignment, backslash sequences), the vector font and
// the TrueType characters, bold and slanted strokes, the three orientations
// and the frames; and the code conversions of the vector font.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "canvas2d/gaiji_table.h"
#include "canvas2d/vector_font.h"
#include "document/database.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "render3d/layer_reset.h"
#include "render3d/render_property.h"
#include "render3d/shading_converters.h"
#include "render3d/shading_model.h"
#include "store/primitives.h"
#include "store/value_records.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kKindPtextNumber = 126;

struct Pt {
  double x, y, z;
};

// Model point of stored floats (z back to its sign).
Pt FromStored(const float* f) { return {f[0], f[1], -static_cast<double>(f[2])}; }

void ExpectNear(const Pt& a, const Pt& b, const char* what, double tolerance = 1e-4) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// The polylines of a chain, oldest first, in model coordinates.
std::vector<std::vector<Pt>> Lines(const RenderLine* head) {
  std::vector<std::vector<Pt>> out;
  for (const RenderLine* l = head; l; l = l->next) {
    std::vector<Pt> pts;
    for (int i = 0; i < l->pointCount; ++i) pts.push_back(FromStored(&l->points[3 * i]));
    out.insert(out.begin(), pts);
  }
  return out;
}

std::vector<const RenderText*> Texts(const RenderText* head) {
  std::vector<const RenderText*> out;
  for (const RenderText* t = head; t; t = t->next) out.insert(out.begin(), t);
  return out;
}

// The vector font's glyph of a single-byte character, and what it holds:
// its runs (a move followed by lines) and the glyph coordinates of its
// records.
const char* GlyphOf(char c) { return VectorFontGlyph(EucToFontGlyphIndex(AsciiToFullWidthCode(c))); }
size_t RunsOf(const char* glyph) {
  size_t runs = 0;
  for (const char* r = glyph; r[0] && r[5]; r += 5) runs += r[0] == 'm' && r[5] == 'n';
  return runs;
}
int GlyphX(const char* glyph, int record) {
  unsigned x = 0;
  std::sscanf(glyph + 5 * record + 1, "%2x", &x);
  return static_cast<int>(x);
}
int GlyphY(const char* glyph, int record) {
  unsigned y = 0;
  std::sscanf(glyph + 5 * record + 3, "%2x", &y);
  return static_cast<int>(y);
}

// External characters of the tests: the cell's diagonal, its baseline, and
// a stroke of 300 points.
std::string LongStroke() {
  std::string s = "m0000";
  for (int i = 1; i < 300; ++i) {
    char command[6];
    std::snprintf(command, sizeof command, "n%02x%02x", i % 150, (i / 2) % 170);
    s += command;
  }
  return s;
}

class ShadingTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRender3dLayer();
    SetSettingsHomeForTest(folder_.path().c_str());
    RegCtrl::SetRootKey("Software\\DIVAVAR\\TEST");
    ASSERT_EQ(IniCtrl::Load(), 1);
    // The external characters come from "naro.ga" in folder 11, as at
    // start-up.
    RegCtrl::SetRegString(11, folder_.path().c_str());
    WriteWholeFile(folder_.File("naro.ga"),
                   "0001,m0000n96aa\n12ab,m0000n9600\n92ab,m0000n9600\n0002," + LongStroke() + "\n");
    ASSERT_EQ(GaijiTableFile(kGaijiRead), 0);
    ModelOf(db_).unconverted.currentKind = kKindPtextNumber;
  }
  void TearDown() override {
    ResetRender3dLayer();
    SetSettingsHomeForTest(nullptr);
  }

  // A text in the plane z = 0 (orientation 2), alignment 0 (its position
  // is the lower left of the block), size mode 0, character width and
  // height 10, nothing else set.
  PText Text(const char* text) {
    PText t;
    std::memset(&t, 0, sizeof t);
    t.col = 7;
    t.angle_mode = 2;
    t.xv[0] = 1.0;
    t.yv[1] = 1.0;
    t.w = 10.0;
    t.h = 10.0;
    buffer_ = text;
    t.text = buffer_.data();
    return t;
  }
  static void SetFace(PText& t, const char* face) {
    std::memset(t.facename, 0, sizeof t.facename);
    std::strncpy(t.facename, face, sizeof t.facename - 1);
  }

  int Convert(const PText& t, const MeasureSizeRecord* measure = nullptr) {
    return ConvertPtext(db_, &entity_, &t, measure);
  }
  const std::map<int32_t, int32_t>& Tally() { return ModelOf(db_).unconverted.counts; }

  TempFolder folder_;
  Database db_;
  RenderEntity entity_;
  std::string buffer_;
};

// ---- Sizes ----------------------------------------------------------------

TEST_F(ShadingTextsTest, SizeModesScaleTheSixSizesOrLeaveTheTextOut) {
  // The diagonal of one full-width cell, drawn from the lower left of the
  // block moved in by the margins, shows the width, height and margins.
  MeasureSizeRecord measure = {};
  measure.text_w = 1.0;
  measure.text_h = 2.0;
  measure.text_lr = 0.5;
  measure.extra7 = 0.25;
  struct Case {
    int mode;
    bool passMeasure;
    bool converted;
    Pt from, to;
  };
  const Case cases[] = {
      {0, true, true, {1, 4, 0}, {11, 24, 0}},
      {1, true, true, {50, 200, 0}, {550, 1200, 0}},  // render scale 50
      {3, true, true, {25, 12.5, 0}, {75, 112.5, 0}},
      {3, false, true, {50, 25, 0}, {150, 225, 0}},  // the drawing's default record
      {2, true, false, {}, {}},
      {4, true, false, {}, {}},
      {255, true, false, {}, {}},
  };
  MeasureSizeRecord fallback = {};
  fallback.text_w = 2.0;
  fallback.text_h = 4.0;
  fallback.text_lr = 1.0;
  fallback.extra7 = 0.5;
  ModelOf(db_).defaultMeasureSize = fallback;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    RenderEntity entity;
    PText t = Text("\\0001");
    t.size_mode = static_cast<uint8_t>(c.mode);
    t.w = 10, t.h = 20, t.ow = 2, t.oh = 3, t.lr = 1, t.ud = 4;
    EXPECT_EQ(ConvertPtext(db_, &entity, &t, c.passMeasure ? &measure : nullptr), c.converted ? 1 : 0);
    const auto lines = Lines(entity.lines);
    if (!c.converted) {
      EXPECT_TRUE(lines.empty());
      EXPECT_EQ(entity.billboards, nullptr);
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 2u);
    ExpectNear(lines[0][0], c.from, "from");
    ExpectNear(lines[0][1], c.to, "to");
  }
  EXPECT_TRUE(Tally().empty());  // a size mode left out is not counted
}

TEST_F(ShadingTextsTest, SizeMode3TakesTheFaceOfTheDimensionRecord) {
  MeasureSizeRecord measure = {};
  measure.text_w = 0.2;
  measure.text_h = 0.2;
  std::strcpy(measure.extra_name, "Gothic");
  PText t = Text("A");
  SetFace(t, "NARO FONT");
  t.size_mode = 3;
  ASSERT_EQ(Convert(t, &measure), 1);
  const auto texts = Texts(entity_.texts);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->face, "Gothic");
  EXPECT_DOUBLE_EQ(texts[0]->width, 10.0);
  EXPECT_EQ(entity_.lines, nullptr);
}

TEST_F(ShadingTextsTest, HiddenTextsAndPositionsOutOfRangeMakeNothing) {
  PText hidden = Text("A");
  hidden.atr = 1;
  EXPECT_EQ(Convert(hidden), 0);
  EXPECT_TRUE(Tally().empty());

  PText far = Text("A");
  far.p[0] = 1e39;
  far.dec.flags = 2u << 29;  // not even its frame
  EXPECT_EQ(Convert(far), 0);
  EXPECT_EQ(entity_.lines, nullptr);
  EXPECT_EQ(entity_.texts, nullptr);
  ASSERT_EQ(Tally().size(), 1u);
  EXPECT_EQ(Tally().at(kKindPtextNumber), 1);
}

TEST_F(ShadingTextsTest, ACharacterOutOfRangeIsCountedAndTheOthersStay) {
  // A spacing so wide that the second character lies beyond the float range.
  PText t = Text("AB");
  SetFace(t, "Gothic");
  t.ow = 2e39;
  EXPECT_EQ(Convert(t), 1);
  const auto texts = Texts(entity_.texts);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, "A");
  EXPECT_EQ(Tally().at(kKindPtextNumber), 1);
}

// ---- Layout ---------------------------------------------------------------

TEST_F(ShadingTextsTest, CharactersAdvanceByTheirWidthAndHalfTheSpacingOnEachSide) {
  // Width 10, spacing 2: a half-width character takes 5 and 0.5 on each
  // side, a full-width one 10 and 1.
  struct Case {
    const char* text;  // EUC-JP
    std::vector<double> x;
    std::vector<std::string> sjis;
  };
  const Case cases[] = {
      {"AB", {0, 6}, {"A", "B"}},
      {"A\xA4\xA2", {0, 6.5}, {"A", "\x82\xA0"}},
      {"\xA4\xA2\xA4\xA2", {0, 12}, {"\x82\xA0", "\x82\xA0"}},
      {"\xA4\xA2\x41", {0, 11.5}, {"\x82\xA0", "A"}},
      {"\x8E\xB1\x41", {0, 6}, {"\xB1", "A"}},  // half-width kana
      {"ABC", {0, 6, 12}, {"A", "B", "C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RenderEntity entity;
    PText t = Text(c.text);
    SetFace(t, "Gothic");
    t.ow = 2;
    ASSERT_EQ(ConvertPtext(db_, &entity, &t, nullptr), 1);
    const auto texts = Texts(entity.texts);
    ASSERT_EQ(texts.size(), c.x.size());
    for (size_t i = 0; i < texts.size(); ++i) {
      ExpectNear(FromStored(texts[i]->position), {c.x[i], 0, 0}, "position");
      EXPECT_EQ(texts[i]->text, c.sjis[i]);
    }
  }
}

TEST_F(ShadingTextsTest, JapaneseTextsDrawTheGlyphsOfTheirCharacters) {
  // "日あ" in EUC-JP, width and height 10: each character's strokes as its
  // glyph holds them, the kana's cell one full width after the kanji's.
  const std::string euc = Utf8ToEuc("日あ");
  PText t = Text(euc.c_str());
  ASSERT_EQ(Convert(t), 1);
  const auto lines = Lines(entity_.lines);
  const auto glyphOf = [&](size_t at) {
    const int32_t code = (static_cast<unsigned char>(euc[at]) << 8) | static_cast<unsigned char>(euc[at + 1]);
    return VectorFontGlyph(EucToFontGlyphIndex(code));
  };
  const char* kanji = glyphOf(0);
  const char* kana = glyphOf(2);
  ASSERT_EQ(RunsOf(kanji), 4u);  // 日 has four strokes
  ASSERT_GE(RunsOf(kana), 2u);
  ASSERT_EQ(lines.size(), RunsOf(kanji) + RunsOf(kana));
  ExpectNear(lines[0][0], {GlyphX(kanji, 0) / 15.0, GlyphY(kanji, 0) / 17.0, 0}, "the kanji's first point");
  ExpectNear(lines[RunsOf(kanji)][0], {10 + GlyphX(kana, 0) / 15.0, GlyphY(kana, 0) / 17.0, 0},
             "the kana's first point");
}

TEST_F(ShadingTextsTest, VectorGlyphsAdvanceAsTheTextsDo) {
  // "AB", width 10, height 10, spacing 2: B's cell starts 6 units after
  // A's; each glyph's first point lies where the font puts it in its cell.
  PText t = Text("AB");
  t.ow = 2;
  ASSERT_EQ(Convert(t), 1);
  const auto lines = Lines(entity_.lines);
  const char* a = GlyphOf('A');
  const char* b = GlyphOf('B');
  ASSERT_GE(RunsOf(a), 2u);
  ASSERT_EQ(lines.size(), RunsOf(a) + RunsOf(b));
  const Pt& bStart = lines[RunsOf(a)][0];
  EXPECT_NEAR(bStart.x - lines[0][0].x, 6.0 + (GlyphX(b, 0) - GlyphX(a, 0)) / 150.0 * 5.0, 1e-5);
  EXPECT_NEAR(bStart.y - lines[0][0].y, (GlyphY(b, 0) - GlyphY(a, 0)) / 170.0 * 10.0, 1e-5);
  // Half-width glyphs are drawn at half the width: A's first line spans
  // its glyph distance of the half cell, 5 wide.
  EXPECT_NEAR(lines[0][1].x - lines[0][0].x, (GlyphX(a, 1) - GlyphX(a, 0)) / 150.0 * 5.0, 1e-5);
  EXPECT_NEAR(lines[0][1].y - lines[0][0].y, (GlyphY(a, 1) - GlyphY(a, 0)) / 170.0 * 10.0, 1e-5);
}

TEST_F(ShadingTextsTest, LinesBreakAndAlignWithinTheBlock) {
  // Width 10, height 10, spacing 2, line spacing 3, margin 1: line 1 "AB"
  // is 13 wide with its margins, line 2 "A" 7, the block 13 x 23.
  struct Case {
    const char* text;
    int lineAlignment;
    double secondLineX;
  };
  const Case cases[] = {
      {"AB\\nA", 0, 1}, {"AB\nA", 0, 1}, {"AB\\rA", 0, 1}, {"AB\\nA", 1, 4}, {"AB\\nA", 2, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.lineAlignment));
    RenderEntity entity;
    PText t = Text(c.text);
    SetFace(t, "Gothic");
    t.ow = 2, t.oh = 3, t.lr = 1;
    t.dec.flags = static_cast<uint32_t>(c.lineAlignment) << 27;
    ASSERT_EQ(ConvertPtext(db_, &entity, &t, nullptr), 1);
    const auto texts = Texts(entity.texts);
    ASSERT_EQ(texts.size(), 3u);
    ExpectNear(FromStored(texts[0]->position), {1, 13, 0}, "A");
    ExpectNear(FromStored(texts[1]->position), {7, 13, 0}, "B");
    ExpectNear(FromStored(texts[2]->position), {c.secondLineX, 0, 0}, "second line");
  }
}

TEST_F(ShadingTextsTest, BlockAlignmentPlacesTheBlockAroundThePosition) {
  // One full-width character 10 x 10 with margins 1 and 2: the block is
  // 12 x 14; the character's cell lies at (1, 2) inside it.
  struct Case {
    int alignment;
    Pt cell;
  };
  const Case cases[] = {{0, {1, 2, 0}},   {1, {-5, 2, 0}},    {2, {-11, 2, 0}},
                        {4, {-5, -5, 0}}, {8, {-11, -12, 0}}, {6, {1, -12, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment);
    RenderEntity entity;
    PText t = Text("\xA4\xA2");
    SetFace(t, "Gothic");
    t.lr = 1, t.ud = 2;
    t.dec.p = static_cast<uint8_t>(c.alignment);
    ASSERT_EQ(ConvertPtext(db_, &entity, &t, nullptr), 1);
    ASSERT_NE(entity.texts, nullptr);
    ExpectNear(FromStored(entity.texts->position), c.cell, "cell");
  }
}

TEST_F(ShadingTextsTest, BackslashSequences) {
  struct Case {
    const char* text;
    std::vector<std::string> sjis;
  };
  const Case cases[] = {
      {"a\\bc", {"a", "b", "c"}},        // a backslash before another character stands for it
      {"\\\\", {"\\"}},                  // a doubled backslash is one
      {"a\\", {"a", "\\"}},              // a backslash at the end stands for itself
      {"\\\xA4\xA2", {"\x82\xA0"}},      // before a double-byte character too
      {"\\12x4", {"1", "2", "x", "4"}},  // not four hexadecimal digits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RenderEntity entity;
    PText t = Text(c.text);
    SetFace(t, "Gothic");
    ConvertPtext(db_, &entity, &t, nullptr);
    std::vector<std::string> got;
    for (const RenderText* r : Texts(entity.texts)) got.push_back(r->text);
    EXPECT_EQ(got, c.sjis);
  }
}

TEST_F(ShadingTextsTest, ExternalCharactersDrawTheirTableStrokes) {
  // Backslash and four hexadecimal digits, and the three-byte EUC-JP form,
  // name an external character; a code the table lacks draws glyph 0.
  struct Case {
    const char* text;
    bool drawn;
  };
  const Case cases[] = {
      {"\\12ab", true}, {"\\12AB", true}, {"\x8F\x92\xAB", true}, {"\\12ac", false}, {"\\0000", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RenderEntity entity;
    PText t = Text(c.text);
    EXPECT_EQ(ConvertPtext(db_, &entity, &t, nullptr), c.drawn ? 1 : 0);
    const auto lines = Lines(entity.lines);
    if (!c.drawn) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 2u);
    ExpectNear(lines[0][0], {0, 0, 0}, "from");
    ExpectNear(lines[0][1], {10, 0, 0}, "to: a full-width cell");
  }
}

TEST_F(ShadingTextsTest, LongStrokesAreSplitAndGoOnFromTheirLastPoint) {
  PText t = Text("\\0002");
  ASSERT_EQ(Convert(t), 1);
  const auto lines = Lines(entity_.lines);
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(lines[0].size(), 251u);
  ASSERT_EQ(lines[1].size(), 50u);
  ExpectNear(lines[1][0], lines[0][250], "continued");
}

// ---- Style ----------------------------------------------------------------

TEST_F(ShadingTextsTest, BoldVectorTextDrawsEveryStrokeFiveTimes) {
  PText t = Text("\\0001\\0001");
  t.thick = 500;  // offset 500 / 10 / render scale 50 = 1
  ASSERT_EQ(Convert(t), 1);
  const auto lines = Lines(entity_.lines);
  ASSERT_EQ(lines.size(), 10u);
  const Pt offsets[5] = {{0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(lines[i].size(), 2u);
    ExpectNear(lines[i][0], offsets[i], "from");
    ExpectNear(lines[i][1], {10 + offsets[i].x, 10 + offsets[i].y, 0}, "to");
  }
}

TEST_F(ShadingTextsTest, WeightAndItalicOfTrueTypeCharacters) {
  struct Case {
    int thick;
    int slope;
    uint32_t weight;
    uint8_t italic;
  };
  const Case cases[] = {{0, 0, 400, 0}, {3, 0, 700, 0}, {0, 15, 400, 1}, {0, -15, 400, 1}};
  for (const Case& c : cases) {
    RenderEntity entity;
    PText t = Text("A");
    SetFace(t, "Gothic");
    t.thick = static_cast<int16_t>(c.thick);
    t.slope = static_cast<int16_t>(c.slope);
    ASSERT_EQ(ConvertPtext(db_, &entity, &t, nullptr), 1);
    ASSERT_NE(entity.texts, nullptr);
    EXPECT_EQ(entity.texts->weight, c.weight) << c.thick;
    EXPECT_EQ(entity.texts->italic, c.italic) << c.slope;
    EXPECT_EQ(entity.lines, nullptr);  // bold TrueType is not stroked
  }
}

TEST_F(ShadingTextsTest, SlantShearsTheStrokesInsideTheCell) {
  // The cell's diagonal, 10 x 10: a positive slant leans it right, a
  // negative one keeps the foot of the cell's right edge in place.
  struct Case {
    int slope;
    Pt from, to;
  };
  const Case cases[] = {{45, {0, 0, 0}, {20, 10, 0}}, {-45, {10, 0, 0}, {10, 10, 0}}, {0, {0, 0, 0}, {10, 10, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slope);
    RenderEntity entity;
    PText t = Text("\\0001");
    t.slope = static_cast<int16_t>(c.slope);
    ASSERT_EQ(ConvertPtext(db_, &entity, &t, nullptr), 1);
    const auto lines = Lines(entity.lines);
    ASSERT_EQ(lines.size(), 1u);
    ExpectNear(lines[0][0], c.from, "from");
    ExpectNear(lines[0][1], c.to, "to");
  }
}

TEST_F(ShadingTextsTest, VerticalWritingTurnsFullWidthGlyphs) {
  PText t = Text("\\12ab");  // the cell's baseline
  t.dec.flags = 0x4;
  ASSERT_EQ(Convert(t), 1);
  const auto lines = Lines(entity_.lines);
  ASSERT_EQ(lines.size(), 1u);
  ExpectNear(lines[0][0], {10, 0, 0}, "from");
  ExpectNear(lines[0][1], {10, 10, 0}, "to: the cell's right edge");
}

TEST_F(ShadingTextsTest, FaceDecidesBetweenStrokesAndTrueType) {
  const std::string longName(33, 'F');
  const std::string longestName(32, 'F');
  struct Case {
    const char* face;
    std::string setting;  // "TFaceName"
    bool vertical;
    std::string expected;  // empty: strokes
  };
  const Case cases[] = {
      {"NARO FONT", "Mincho", false, ""}, {"", "", false, ""},
      {"", "Mincho", false, "Mincho"},    {"", "Mincho", true, "@Mincho"},
      {"", longName, false, ""},          {"", longestName, false, longestName},
      {"", "NARO FONT", false, ""},       {"Gothic", "Mincho", false, "Gothic"},
      {"Gothic", "", true, "@Gothic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.face) + " / " + c.setting);
    SetIniString("TFaceName", c.setting.c_str());
    RenderEntity entity;
    PText t = Text("A");
    SetFace(t, c.face);
    if (c.vertical) t.dec.flags = 0x4;
    ASSERT_EQ(ConvertPtext(db_, &entity, &t, nullptr), 1);
    if (c.expected.empty()) {
      EXPECT_NE(entity.lines, nullptr);
      EXPECT_EQ(entity.texts, nullptr);
    } else {
      EXPECT_EQ(entity.lines, nullptr);
      ASSERT_NE(entity.texts, nullptr);
      EXPECT_EQ(entity.texts->face, c.expected);
    }
  }
}

TEST_F(ShadingTextsTest, ColoursOfCharactersAndStrokes) {
  ModelOf(db_).tempColour = 0;
  PText t = Text("A");
  t.col = 12;
  ASSERT_EQ(Convert(t), 1);
  for (const RenderLine* l = entity_.lines; l; l = l->next) EXPECT_EQ(l->colour, 12u);

  ModelOf(db_).tempColour = 30;  // a temporary colour wins
  RenderEntity entity;
  SetFace(t, "Gothic");
  ASSERT_EQ(ConvertPtext(db_, &entity, &t, nullptr), 1);
  ASSERT_NE(entity.texts, nullptr);
  EXPECT_EQ(entity.texts->colour, 30u);
}

// ---- Orientation ----------------------------------------------------------

TEST_F(ShadingTextsTest, BillboardTextTurnsInItsPlaneAndStaysAtItsPosition) {
  PText t = Text("AB");
  SetFace(t, "Gothic");
  t.angle_mode = 0;
  t.ow = 2;
  t.p[0] = 100, t.p[1] = 200, t.p[2] = 300;
  t.a = 90;
  ASSERT_EQ(Convert(t), 1);
  EXPECT_EQ(entity_.texts, nullptr);
  ASSERT_NE(entity_.billboards, nullptr);
  const RenderBillboard& b = *entity_.billboards;
  EXPECT_EQ(b.next, nullptr);
  EXPECT_FLOAT_EQ(b.anchor[0], 100.0f);
  EXPECT_FLOAT_EQ(b.anchor[1], 200.0f);
  EXPECT_FLOAT_EQ(b.anchor[2], -300.0f);
  const auto texts = Texts(b.texts);
  ASSERT_EQ(texts.size(), 2u);
  ExpectNear(FromStored(texts[0]->xDirection), {0, 1, 0}, "x direction");
  ExpectNear(FromStored(texts[0]->yDirection), {-1, 0, 0}, "y direction");
  ExpectNear(FromStored(texts[0]->position), {0, 0, 0}, "first");
  ExpectNear(FromStored(texts[1]->position), {0, 6, 0}, "second, along the turned direction");
}

TEST_F(ShadingTextsTest, BillboardKeepsItsStrokesAndFrame) {
  PText t = Text("A");
  t.angle_mode = 0;
  t.dec.flags = 2u << 29;
  ASSERT_EQ(Convert(t), 1);
  EXPECT_EQ(entity_.lines, nullptr);
  ASSERT_NE(entity_.billboards, nullptr);
  EXPECT_EQ(Lines(entity_.billboards->lines).size(), RunsOf(GlyphOf('A')) + 1);  // the strokes and the box
}

TEST_F(ShadingTextsTest, EmptyTextMakesNothingAndKeepsNoBillboard) {
  PText t = Text("");
  t.angle_mode = 0;
  t.dec.flags = 2u << 29;
  EXPECT_EQ(Convert(t), 0);
  EXPECT_EQ(entity_.billboards, nullptr);
  EXPECT_EQ(entity_.lines, nullptr);
}

TEST_F(ShadingTextsTest, FlatTextsReadFromTheirDirection) {
  // Orientation 1, one half-width character (5 x 10) at the origin.
  struct Case {
    Pt direction;
    int flags;
    int alignment;
    Pt x, y, cell;
  };
  const double s = std::sqrt(0.5);
  const Case cases[] = {
      // Leftward with flip and mirror: reads left to right, alignment 0
      // becomes 2 (the block ends at the position).
      {{-1, 0, 0}, 1 | 2, 0, {1, 0, 0}, {0, 1, 0}, {-5, 0, 0}},
      // Leftward without flags: upside down.
      {{-1, 0, 0}, 0, 0, {-1, 0, 0}, {0, -1, 0}, {0, 0, 0}},
      // Only the top-bottom mirror: alignment 0 becomes 6.
      {{-1, 0, 0}, 4, 0, {-1, 0, 0}, {0, -1, 0}, {0, 10, 0}},
      // Bit 3 reverses any direction.
      {{1, 0, 0}, 8, 0, {-1, 0, 0}, {0, -1, 0}, {0, 0, 0}},
      // The flips start beyond 90.1 degrees and at -89.9.
      {{0, 1, 0}, 1, 0, {0, 1, 0}, {-1, 0, 0}, {0, 0, 0}},
      {{0, -1, 0}, 1, 0, {0, 1, 0}, {-1, 0, 0}, {0, 0, 0}},
      // The slope of the direction is dropped.
      {{1, 1, 5}, 0, 0, {s, s, 0}, {-s, s, 0}, {0, 0, 0}},
      // A vertical direction: the text stands up along it.
      {{0, 0, 1}, 1, 0, {0, 0, 1}, {-1, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.direction.x << "," << c.direction.y << "," << c.direction.z << " flags "
                                    << c.flags);
    RenderEntity entity;
    PText t = Text("A");
    SetFace(t, "Gothic");
    t.angle_mode = 1;
    t.xv[0] = c.direction.x, t.xv[1] = c.direction.y, t.xv[2] = c.direction.z;
    t.yv[1] = 0;
    t.vector_flag = static_cast<uint8_t>(c.flags);
    t.dec.p = static_cast<uint8_t>(c.alignment);
    ASSERT_EQ(ConvertPtext(db_, &entity, &t, nullptr), 1);
    EXPECT_EQ(entity.billboards, nullptr);
    ASSERT_NE(entity.texts, nullptr);
    ExpectNear(FromStored(entity.texts->xDirection), c.x, "x direction");
    ExpectNear(FromStored(entity.texts->yDirection), c.y, "y direction");
    ExpectNear(FromStored(entity.texts->position), c.cell, "cell");
  }
}

TEST_F(ShadingTextsTest, TextInThePlaneOfTwoVectorsUsesThemAsUnitVectors) {
  PText t = Text("A");
  SetFace(t, "Gothic");
  t.xv[0] = 2.0;
  t.yv[1] = 0.0;
  t.yv[2] = 3.0;
  t.p[2] = 5.0;
  ASSERT_EQ(Convert(t), 1);
  ASSERT_NE(entity_.texts, nullptr);
  const RenderText& r = *entity_.texts;
  EXPECT_FLOAT_EQ(r.xDirection[0], 1.0f);
  EXPECT_FLOAT_EQ(r.yDirection[2], -1.0f);  // stored with z negated
  EXPECT_FLOAT_EQ(r.position[2], -5.0f);
  EXPECT_DOUBLE_EQ(r.width, 10.0);
  EXPECT_DOUBLE_EQ(r.height, 10.0);
}

// ---- Frames ---------------------------------------------------------------

TEST_F(ShadingTextsTest, FramesAroundTheBlockWithItsMargins) {
  // "AB", width 10, height 10, spacing 2, margins 1 and 2: the block is
  // 13 x 14 with its lower left at the origin.
  const Pt c0{0, 0, 0}, c1{13, 0, 0}, c2{13, 14, 0}, c3{0, 14, 0};
  for (int kind = 0; kind < 8; ++kind) {
    SCOPED_TRACE(kind);
    RenderEntity entity;
    PText t = Text("AB");
    SetFace(t, "Gothic");  // the frame is the only line
    t.ow = 2, t.lr = 1, t.ud = 2;
    t.dec.flags = static_cast<uint32_t>(kind) << 29;
    t.dec.col = kind == 2 ? 0 : 5;
    ASSERT_EQ(ConvertPtext(db_, &entity, &t, nullptr), 1);
    const auto lines = Lines(entity.lines);
    if (kind == 0 || kind > 4) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    const auto& f = lines[0];
    EXPECT_EQ(entity.lines->colour, kind == 2 ? 7u : 5u);  // 0: the text colour
    switch (kind) {
      case 1:
        ASSERT_EQ(f.size(), 2u);
        ExpectNear(f[0], c0, "c0");
        ExpectNear(f[1], c1, "c1");
        break;
      case 2: {
        ASSERT_EQ(f.size(), 5u);
        const Pt ring[5] = {c0, c1, c2, c3, c0};
        for (int i = 0; i < 5; ++i) ExpectNear(f[i], ring[i], "box");
        break;
      }
      case 3: {
        // Half circles of radius 7 about the middles of the two ends,
        // starting at the top left and closed.
        ASSERT_GE(f.size(), 6u);
        ExpectNear(f.front(), c3, "start");
        ExpectNear(f.back(), f.front(), "closed");
        bool left = false, right = false;
        for (const Pt& p : f) {
          const Pt centre = p.x <= 6.5 ? Pt{0, 7, 0} : Pt{13, 7, 0};
          EXPECT_NEAR(std::hypot(p.x - centre.x, p.y - centre.y), 7.0, 1e-4);
          left = left || std::fabs(p.x + 7) < 1e-4;
          right = right || std::fabs(p.x - 20) < 1e-4;
        }
        EXPECT_TRUE(left && right);
        break;
      }
      case 4: {
        ASSERT_GE(f.size(), 5u);
        ExpectNear(f.back(), f.front(), "closed");
        const double r = std::hypot(13.0, 14.0) / 2;
        for (const Pt& p : f) EXPECT_NEAR(std::hypot(p.x - 6.5, p.y - 7), r, 1e-4);
        break;
      }
    }
  }
}

// ---- The vector font's external characters ---------------------------------

TEST(ShadingTextsResetTest, TheLayerResetEmptiesTheExternalCharacters) {
  // The 3D view's reset puts the font's table back to empty (the canvas
  // font's own tests cover its codes and glyphs).
  ResetRender3dLayer();
  TempFolder folder;
  SetSettingsHomeForTest(folder.path().c_str());
  RegCtrl::SetRootKey("Software\\DIVAVAR\\TEST");
  RegCtrl::SetRegString(11, folder.path().c_str());
  WriteWholeFile(folder.File("naro.ga"), "12ab,m0000n9600\n");
  ASSERT_EQ(GaijiTableFile(kGaijiRead), 0);
  EXPECT_STREQ(FindGaijiStrokes(0x8F12ab), "m0000n9600");
  ResetRender3dLayer();
  EXPECT_EQ(FindGaijiStrokes(0x8F12ab), nullptr);
  SetSettingsHomeForTest(nullptr);
}

}  // namespace
