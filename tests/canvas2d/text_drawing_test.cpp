// Texts on PLCanvas: the layout of characters and lines (checked against
// the glyphs stroked one by one), crosses for small texts, the choice
// between the vector font and TrueType faces, the Japanese face for the
// vector font's blank glyphs, glyph outlines filled like Qt fills their
// path, and text primitives with frames.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "canvas2d/canvas.h"
#include "canvas2d/image_device.h"
#include "canvas2d/layer_reset.h"
#include "canvas2d/recording_device.h"
#include "canvas2d/vector_font.h"
#include "document/view_list.h"
#include "handover/pen_tables.h"
#include "platform/color_palette.h"
#include "platform/mode.h"
#include "store/primitives.h"
#include "store/value_records.h"
#include "tests/canvas2d/gui_application.h"

namespace text_drawing_tests {

const Point3d kX{1, 0, 0};
const Point3d kY{0, 1, 0};

int TextDrawingCountPrefix(const std::vector<std::string>& log, const std::string& prefix) {
  int n = 0;
  for (const std::string& line : log) n += line.rfind(prefix, 0) == 0;
  return n;
}

bool HasLine(const std::vector<std::string>& log, const std::string& text) {
  for (const std::string& line : log) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// The text's parameters, with the defaults of these tests: w 10, h 12,
// no spacing, gap or margins, at the origin, origin code 0, left aligned,
// the vector font.
struct TextCase {
  const char* text = "";
  double w = 10, h = 12, s = 0, g = 0, mx = 0, my = 0, slant = 0;
  int vertical = 0, origin = 0, align = 0;
  const char* face = "";
  Point3d x = kX, y = kY;
};

class TextDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetCanvas2dLayer(); }
  void TearDown() override { ResetCanvas2dLayer(); }

  void Prepare(PLCanvas& canvas, DeviceContext& dc, double scale) {
    canvas.m_pColorPalette = &palette_;
    canvas.m_pLinePattern = &patterns_;
    canvas.m_pPenWidth = &pens_;
    canvas.m_clipMin = Point3d{-1000, -1000, 0};
    canvas.m_clipMax = Point3d{1000, 1000, 0};
    canvas.m_bEndPixel = 0;
    canvas.m_dScaleX = scale;
    canvas.m_dScaleY = -scale;  // y up
    canvas.m_dOriginY = 100 / scale;
    ASSERT_TRUE(canvas.AttachDC(&dc));
  }

  // The log of the text drawn on a recording canvas at `scale` pixels a
  // unit.
  std::vector<std::string> Draw(const TextCase& t, double scale = 4, const std::string& defaultFace = "") {
    RecordingDeviceContext rec;
    PLCanvas canvas;
    Prepare(canvas, rec, scale);
    canvas.m_defaultFace = defaultFace;
    rec.ClearLog();
    canvas.DrawText(t.text, Point3d{0, 0, 0}, t.x, t.y, t.w, t.h, t.s, t.g, t.mx, t.my, t.slant, 0, t.vertical,
                    t.origin, t.align, t.face, nullptr);
    std::vector<std::string> log = rec.Log();
    EXPECT_NE(canvas.DetachDC(), nullptr);
    return log;
  }

  // A glyph stroked into a cell at `pen`, as the text should stroke it.
  struct Glyph {
    int32_t code;
    Point3d pen;
    bool half;
  };
  std::vector<std::string> Stroked(const std::vector<Glyph>& glyphs, const TextCase& t, double scale = 4) {
    RecordingDeviceContext rec;
    PLCanvas canvas;
    Prepare(canvas, rec, scale);
    rec.ClearLog();
    for (const Glyph& g : glyphs) {
      (void)canvas.DrawStrokes(VectorFontStrokesOfCode(g.code), g.pen, t.x, t.y, t.w, t.h, t.slant, 0, t.vertical,
                               g.half ? 1 : 0);  // (void): the canvas's sink never stops the walk
    }
    std::vector<std::string> log = rec.Log();
    EXPECT_NE(canvas.DetachDC(), nullptr);
    return log;
  }

  ColorPalette palette_;
  LinePattern patterns_;
  PenWidth pens_;
};

TEST_F(TextDrawingTest, CharactersAndLinesAreLaidOutAsTheirWidthsAndSpacingSay) {
  const int32_t A = AsciiToFullWidthCode('A'), B = AsciiToFullWidthCode('B'), x = AsciiToFullWidthCode('x');
  struct Case {
    const char* name;
    TextCase text;
    std::vector<Glyph> glyphs;
  };
  TextCase ab;
  ab.text = "AB";
  ab.s = 2;
  TextCase external;
  external.text = "\\1234x";
  TextCase twoLines;
  twoLines.text = "AB\nA";
  twoLines.g = 3;
  twoLines.my = 1;
  twoLines.mx = 2;
  TextCase right = twoLines;
  right.align = 2;
  right.slant = 0.3;
  const double tanH = std::fabs(std::tan(0.3) * 12);
  const double rightEdge = 5 + 5 + tanH + 2 * 2;  // the wider line and both margins
  TextCase centred = twoLines;
  centred.align = 1;
  TextCase top = ab;
  top.origin = 8;  // the base point is the frame's top right
  const Case cases[] = {
      // Half-width A and B with w 10 and s 2: 10 / 2 + 2 / 4 + 2 / 4 apart.
      {"A then B", ab, {{A, {0, 0, 0}, true}, {B, {6, 0, 0}, true}}},
      // The external character is full-width (and blank without a
      // table); x follows it at 10 + 0 + 0.
      {"external character then x", external, {{kGaijiCodeBase + 0x1234, {0, 0, 0}, false}, {x, {10, 0, 0}, true}}},
      // Lines h + g apart below the top margin, after the left margin.
      {"two lines", twoLines, {{A, {2, 16, 0}, true}, {B, {7, 16, 0}, true}, {A, {2, 1, 0}, true}}},
      // Right aligned: each line ends at the right edge less the margin
      // and the slant's overhang.
      {"aligned right",
       right,
       {{A, {rightEdge - 2 - 10 - tanH, 16, 0}, true},
        {B, {rightEdge - 2 - 10 - tanH + 5, 16, 0}, true},
        {A, {rightEdge - 2 - 5 - tanH, 1, 0}, true}}},
      {"centred", centred, {{A, {2, 16, 0}, true}, {B, {7, 16, 0}, true}, {A, {4.5, 1, 0}, true}}},
      {"from the top right", top, {{A, {-11, -12, 0}, true}, {B, {-5, -12, 0}, true}}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> drawn = Draw(c.text);
    EXPECT_FALSE(drawn.empty()) << c.name;
    EXPECT_EQ(drawn, Stroked(c.glyphs, c.text)) << c.name;
  }
}

TEST_F(TextDrawingTest, TextsUnderThreePixelsAreDrawnAsCrosses) {
  struct Case {
    const char* name;
    double scale;
    const char* text;
    int lines;
  };
  // h 12 and w 10: at 0.245 the height is 2.94 pixels (taken as 2).
  const Case cases[] = {
      {"2.9 pixels high", 0.245, "AB", 4},
      {"spaces have no cross", 0.245, "A B\xA1\xA1", 4},
      {"full size", 4, "AB", -1},
  };
  for (const Case& c : cases) {
    TextCase t;
    t.text = c.text;
    const std::vector<std::string> log = Draw(t, c.scale);
    if (c.lines >= 0) {
      EXPECT_EQ(TextDrawingCountPrefix(log, "MoveTo"), c.lines) << c.name;
      EXPECT_EQ(TextDrawingCountPrefix(log, "CreateFont"), 0) << c.name;
    } else {
      EXPECT_GT(TextDrawingCountPrefix(log, "MoveTo"), 4) << c.name;
    }
  }
  // The cross spans 10 % to 90 % of the cell's diagonal.
  RecordingDeviceContext rec;
  PLCanvas canvas;
  Prepare(canvas, rec, 0.2);
  canvas.m_dOriginY = 500;
  rec.ClearLog();
  canvas.DrawText("A", Point3d{0, 0, 0}, kX, kY, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, "", nullptr);
  // A half cell of 5 x 10 at 0.2: from (0.5, 1) to (4.5, 9), pixels (0, 99)
  // and (1, 98).
  ASSERT_GE(rec.Log().size(), 2u);
  EXPECT_EQ(rec.Log()[0], "MoveTo 0 99");
  EXPECT_EQ(rec.Log()[1], "LineTo 1 98");
  EXPECT_NE(canvas.DetachDC(), nullptr);
}

TEST_F(TextDrawingTest, TheFaceDecidesBetweenTheVectorFontAndTrueType) {
  struct Case {
    const char* name;
    const char* face;
    std::string defaultFace;
    int vertical;
    Point3d x, y;
    // The face created (empty: none) and what the font is made with.
    std::string created;
    std::string call;
  };
  const double c30 = std::cos(3.141592653589793 / 6), s30 = std::sin(3.141592653589793 / 6);
  const Case cases[] = {
      {"NARO FONT beats the default face", "NARO FONT", "IPAGothic", 0, kX, kY, "", ""},
      {"no face at all: vector font", "", "", 0, kX, kY, "", ""},
      {"the default face", "", "IPAGothic", 0, kX, kY, "IPAGothic", "TextOut"},
      {"the text's own face", "IPAMincho", "IPAGothic", 0, kX, kY, "IPAMincho", "TextOut"},
      {"vertical: the at sign", "IPAGothic", "", 1, kX, kY, "@IPAGothic", "TextOut"},
      // 30 degrees in the drawing plane: escapement 300 tenths.
      {"turned 30 degrees", "IPAGothic", "", 0, {c30, s30, 0}, {-s30, c30, 0}, "CreateFont 48 21 300 300 ", "TextOut"},
      // Tilted out of the plane: unturned font, glyph outlines.
      {"tilted", "IPAGothic", "", 0, kX, {0, 0.6, 0.8}, "CreateFont 48 21 0 0 ", "GlyphOutline"},
  };
  for (const Case& c : cases) {
    TextCase t;
    t.text = "A";
    t.face = c.face;
    t.vertical = c.vertical;
    t.x = c.x;
    t.y = c.y;
    const std::vector<std::string> log = Draw(t, 4, c.defaultFace);
    if (c.created.empty()) {
      EXPECT_EQ(TextDrawingCountPrefix(log, "CreateFont"), 0) << c.name;
      EXPECT_GT(TextDrawingCountPrefix(log, "LineTo"), 0) << c.name;
    } else {
      EXPECT_TRUE(HasLine(log, c.created)) << c.name;

      EXPECT_EQ(TextDrawingCountPrefix(log, c.call), 1) << c.name;
      EXPECT_EQ(TextDrawingCountPrefix(log, "MoveTo"), 0) << c.name;
    }
  }
}

TEST_F(TextDrawingTest, BlankVectorGlyphsAreDrawnWithTheJapaneseFace) {
  // 気 (EUC-JP B5 A4) is blank in the vector font; 水 (BF E5) is not.
  ASSERT_STREQ(VectorFontStrokesOfCode(0xB5A4), "m0000");
  ASSERT_STRNE(VectorFontStrokesOfCode(0xBFE5), "m0000");
  TextCase t;
  t.text = "\xBF\xE5\xB5\xA4";
  const std::vector<std::string> log = Draw(t);
  EXPECT_TRUE(HasLine(log, " IPAGothic"));
  EXPECT_TRUE(HasLine(log, "TextOut"));
  EXPECT_TRUE(HasLine(log, "気"));
  EXPECT_GT(TextDrawingCountPrefix(log, "LineTo"), 0);  // 水 in strokes
  // Vertical text turns it as the vector font turns its glyphs: through
  // its outline.
  t.vertical = 1;
  EXPECT_EQ(TextDrawingCountPrefix(Draw(t), "GlyphOutline"), 1);
}

TEST_F(TextDrawingTest, DeviceTextStandsOnThePenAsQtsMetricsPlaceIt) {
  EnsureGuiApplication();
  auto bitmap = ImageDeviceContext::MakeBitmap(200, 120);
  ImageDeviceContext dc;
  dc.SelectBitmap(bitmap.get());
  dc.FillRect(DeviceRect{0, 0, 200, 120}, 0xFFFFFF);
  PLCanvas canvas;
  Prepare(canvas, dc, 4);
  ASSERT_TRUE(canvas.SetStyle(1, 0, 1));
  // h 12 at 4 pixels a unit: a font of 48 pixels, its bottom (descent
  // included) on the pen's row 100.
  canvas.DrawText("H", Point3d{5, 0, 0}, kX, kY, 10, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, "IPAGothic", nullptr);
  EXPECT_NE(canvas.DetachDC(), nullptr);
  struct Box {
    int top = 1000, bottom = -1, left = 1000, right = -1;
  };
  auto inkBox = [](auto inked) {
    Box b;
    for (int y = 0; y < 120; ++y) {
      for (int x = 0; x < 200; ++x) {
        if (!inked(x, y)) continue;
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
      }
    }
    return b;
  };
  const Box drawn = inkBox([&](int x, int y) { return bitmap->Pixel(x, y) != 0xFFFFFF; });

  // The oracle: QPainter's own text in the face at that size, unhinted
  // and aliased as the image contexts draw, the half width 5 (21 pixels)
  // as the font's stretch against its average character width, its
  // baseline the descent above the pen.
  QFont font("IPAGothic");
  font.setPixelSize(48);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setStyleStrategy(static_cast<QFont::StyleStrategy>(QFont::NoAntialias | QFont::NoFontMerging));
  font.setKerning(false);
  const int natural = QFontMetrics(font).averageCharWidth();
  font.setStretch((21 * 100 + natural / 2) / natural);
  QImage expected(200, 120, QImage::Format_RGB32);
  expected.fill(Qt::white);
  {
    QPainter painter(&expected);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(20, 100 - QFontMetrics(font).descent()), "H");
  }
  const Box want = inkBox([&](int x, int y) { return expected.pixel(x, y) != QColor(Qt::white).rgb(); });
  ASSERT_GE(want.bottom, 0);
  EXPECT_NEAR(drawn.top, want.top, 1);
  EXPECT_NEAR(drawn.bottom, want.bottom, 1);
  EXPECT_NEAR(drawn.left, want.left, 1);
  EXPECT_NEAR(drawn.right, want.right, 1);
}

// ---- Glyph outlines.

// A path in the outline layout of canvas2d/device_context.h (lines and
// quadratic or cubic pieces), y up from the baseline.
std::string Serialise(const QPainterPath& path) {
  std::string out;
  auto put32 = [](std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto put16 = [](std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
  };
  auto fixed = [](double v) { return static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536))); };
  std::string contour;
  auto flush = [&] {
    if (contour.empty()) return;
    std::string header;
    put32(header, static_cast<uint32_t>(contour.size() + 4));
    out += header + contour;
    contour.clear();
  };
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (e.isMoveTo()) {
      flush();
      put32(contour, kGlyphContourKind);
      put32(contour, fixed(e.x));
      put32(contour, fixed(-e.y));
    } else if (e.isLineTo()) {
      put16(contour, kGlyphCurveLine);
      put16(contour, 1);
      put32(contour, fixed(e.x));
      put32(contour, fixed(-e.y));
    } else if (e.isCurveTo()) {
      put16(contour, kGlyphCurveCubic);
      put16(contour, 3);
      for (int k = 0; k < 3; ++k) {
        const QPainterPath::Element p = path.elementAt(i + k);
        put32(contour, fixed(p.x));
        put32(contour, fixed(-p.y));
      }
      i += 2;
    }
  }
  flush();
  return out;
}

std::set<std::pair<int, int>> Ink(const QImage& image) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != QColor(Qt::white).rgb()) out.insert({x, y});
    }
  }
  return out;
}

TEST_F(TextDrawingTest, GlyphOutlinesFillLikeQtFillsTheGlyphsPath) {
  EnsureGuiApplication();
  QFont font("IPAGothic");
  font.setPixelSize(60);
  const QRawFont raw = QRawFont::fromFont(font);
  ASSERT_TRUE(raw.isValid());
  for (const char* character : {"気", "A", "8"}) {
    const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUtf8(character));
    ASSERT_EQ(glyphs.size(), 1);
    const QPainterPath path = raw.pathForGlyph(glyphs[0]);
    ASSERT_FALSE(path.isEmpty());

    // The oracle: Qt's own aliased fill of the path on the baseline y 70.
    QImage expected(80, 80, QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
      QPainter painter(&expected);
      painter.setRenderHint(QPainter::Antialiasing, false);
      painter.setPen(Qt::NoPen);
      painter.setBrush(Qt::black);
      painter.translate(5, 70);
      painter.drawPath(path);
    }

    auto bitmap = ImageDeviceContext::MakeBitmap(80, 80);
    ImageDeviceContext dc;
    dc.SelectBitmap(bitmap.get());
    dc.FillRect(DeviceRect{0, 0, 80, 80}, 0xFFFFFF);
    PLCanvas canvas;
    canvas.m_pColorPalette = &palette_;
    canvas.m_pLinePattern = &patterns_;
    canvas.m_pPenWidth = &pens_;
    canvas.m_clipMin = Point3d{-1000, -1000, 0};
    canvas.m_clipMax = Point3d{1000, 1000, 0};
    canvas.m_dScaleY = -1;
    canvas.m_dOriginY = 80;
    ASSERT_TRUE(canvas.AttachDC(&dc));
    ASSERT_TRUE(canvas.SetStyle(1, 0, 1));
    const std::string outline = Serialise(path);
    canvas.DrawGlyphOutline(outline.data(), static_cast<int>(outline.size()), Point3d{5, 10, 0}, kX, kY);
    EXPECT_EQ(canvas.m_nFillMode, kFillNone);
    EXPECT_EQ(canvas.m_nRegionCombine, 0);
    EXPECT_NE(canvas.DetachDC(), nullptr);

    // The curves are divided into four chords each and the corners fall
    // on whole pixels: the two fills may differ only along the outline
    // (next to a pixel that Qt's fill has on the other side), never inside
    // a stroke or a hole.
    const auto want = Ink(expected);
    auto ink = [&](int x, int y) { return want.count({x, y}) != 0; };
    int differ = 0, inner = 0;
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < 80; ++x) {
        const bool got = bitmap->Pixel(x, y) != 0xFFFFFF;
        if (got == ink(x, y)) continue;
        ++differ;
        bool edge = false;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) edge |= ink(x + dx, y + dy) != ink(x, y);
        }
        inner += !edge;
      }
    }
    EXPECT_GT(want.size(), 100u) << character;
    EXPECT_EQ(inner, 0) << character;
    EXPECT_LT(differ, static_cast<int>(want.size() / 4)) << character << " " << differ << " of " << want.size();
  }
}

// ---- Text primitives.

TEST_F(TextDrawingTest, TextPrimitivesDrawTheirFrames) {
  // "AB" of w 10 and h 10 from the origin: its frame is the square 0..10.
  const double r = 5 * std::sqrt(2.0);
  const double quarter = 1.570796327;
  std::string circle, leftHalf, rightHalf;
  {
    RecordingDeviceContext rec;
    PLCanvas canvas;
    Prepare(canvas, rec, 4);
    // The device call the drawing makes, from the log.
    auto call = [&](const std::string& prefix, auto draw) {
      rec.ClearLog();
      draw();
      for (const std::string& l : rec.Log()) {
        if (l.rfind(prefix, 0) == 0) return l;
      }
      return std::string();
    };
    circle = call("Ellipse", [&] { canvas.DrawDeviceCircle(5, 5, r); });
    // The rounded box's ends: half circles about the middles of the left
    // and right edges, turning through the outside.
    leftHalf = call("Arc", [&] { canvas.DrawDeviceArc(0, 5, 5, quarter, 3 * quarter); });
    rightHalf = call("Arc", [&] { canvas.DrawDeviceArc(10, 5, 5, 3 * quarter, quarter); });
    EXPECT_NE(canvas.DetachDC(), nullptr);
  }
  ASSERT_FALSE(circle.empty());
  ASSERT_FALSE(leftHalf.empty());
  ASSERT_NE(leftHalf, rightHalf);
  struct Case {
    uint32_t frameKind;
    int extraLines;
    bool circle;
  };
  // None, underline, box, rounded box (two lines and two half circles,
  // tessellated), circle through the corners, and the unused kinds.
  const Case cases[] = {{0, 0, false}, {1, 1, false}, {2, 4, false}, {3, 2, false},
                        {4, 0, true},  {5, 0, false}, {7, 0, false}};
  int plainLines = 0;
  for (const Case& c : cases) {
    RecordingDeviceContext rec;
    PLCanvas canvas;
    Prepare(canvas, rec, 4);
    rec.ClearLog();
    PText text{};
    char body[] = "AB";
    text.text = body;
    text.xv[0] = 1;
    text.yv[1] = 1;
    text.size_mode = 1;
    text.w = 10;
    text.h = 10;
    text.dec.flags = c.frameKind << 29;
    canvas.DrawPtext(text);
    const int lines = TextDrawingCountPrefix(rec.Log(), "MoveTo");
    if (c.frameKind == 0) plainLines = lines;
    EXPECT_EQ(lines, plainLines + c.extraLines) << c.frameKind;
    EXPECT_EQ(HasLine(rec.Log(), circle), c.circle) << c.frameKind;
    EXPECT_EQ(HasLine(rec.Log(), leftHalf), c.frameKind == 3) << c.frameKind;
    EXPECT_EQ(HasLine(rec.Log(), rightHalf), c.frameKind == 3) << c.frameKind;
    // Hidden: nothing at all.
    rec.ClearLog();
    text.atr = 1;
    canvas.DrawPtext(text);
    EXPECT_TRUE(rec.Log().empty()) << c.frameKind;
    EXPECT_NE(canvas.DetachDC(), nullptr);
  }
}

TEST_F(TextDrawingTest, TextPrimitiveSizesFollowTheirSizeMode) {
  // The width in pixels of an "H" drawn from a text record of w = h = 10.
  auto width = [&](int sizeMode, bool view, const MeasureSizeRecord* settings, int ppi) {
    RecordingDeviceContext rec(ppi, ppi);
    PLCanvas canvas;
    Prepare(canvas, rec, 4);
    ViewRecord record{};
    MatrixIdentity(&record.modelToSheet);
    MatrixIdentity(&record.sheetToModel);
    record.placement[0].scale = 1;
    record.placement[1].scale = 2;  // the length scale
    canvas.m_pCurrentView = view ? &record : nullptr;
    canvas.m_pMeasureSize = settings;
    rec.ClearLog();
    PText text{};
    char body[] = "H";
    text.text = body;
    text.xv[0] = 1;
    text.yv[1] = 1;
    text.size_mode = static_cast<uint8_t>(sizeMode);
    text.w = 10;
    text.h = 10;
    canvas.DrawPtext(text);
    int lo = 1 << 30, hi = -(1 << 30);
    for (const std::string& line : rec.Log()) {
      int x = 0, y = 0;
      if (std::sscanf(line.c_str(), "MoveTo %d %d", &x, &y) == 2 ||
          std::sscanf(line.c_str(), "LineTo %d %d", &x, &y) == 2) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    }
    EXPECT_NE(canvas.DetachDC(), nullptr);
    return hi >= lo ? hi - lo : 0;
  };
  MeasureSizeRecord settings{};
  settings.text_w = 20;
  settings.text_h = 20;
  const int plain = width(1, false, nullptr, 96);
  ASSERT_GT(plain, 10);
  struct Case {
    const char* name;
    int mode;
    bool view;
    const MeasureSizeRecord* settings;
    int ppi;
    double factor;
  };
  const Case cases[] = {
      {"drawing units without a view", 0, false, nullptr, 96, 1},
      {"drawing units through a view of length scale 2", 0, true, nullptr, 96, 2},
      {"unscaled through the view", 1, true, nullptr, 96, 1},
      // Millimetres on a device of 254 pixels an inch at 4 pixels a unit.
      {"device millimetres", 2, false, nullptr, 254, 2.5},
      {"from the dimension settings", 3, true, &settings, 96, 2},
      {"dimension settings missing", 3, false, nullptr, 96, 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(width(c.mode, c.view, c.settings, c.ppi), plain * c.factor, 2) << c.name;
  }
}

}  // namespace text_drawing_tests
