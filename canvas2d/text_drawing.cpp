// Texts of the drawing: blocks of lines laid out in their text plane and
// drawn character by character with the built-in vector font, a TrueType
// face (device text in the drawing plane, filled glyph outlines out of
// it), or crosses for texts too small to read. A character the vector font
// has no strokes for is drawn with the Japanese face, so that no
// character of a text is ever blank.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "canvas2d/canvas.h"
#include "canvas2d/canvas_points.h"
#include "canvas2d/vector_font.h"
#include "document/view_fit.h"
#include "document/view_list.h"
#include "entitygeom/text_geometry.h"
#include "entitygeom/view_extents.h"
#include "geometry/plane2d.h"
#include "platform/jtext.h"
#include "platform/mode.h"
#include "store/primitives.h"
#include "store/value_records.h"

using canvas_points::Add;
using canvas_points::Along;
using canvas_points::Scale;
using canvas_points::Sub;

namespace {

constexpr double kTextDegree = 3.141592654 / 180.0;
constexpr double kTextQuarterTurn = 1.570796327;
// The face that stands in for the vector font's blank glyphs.
constexpr char kBlankGlyphFace[] = "IPAGothic";
constexpr char kTextVectorFontFace[] = "NARO FONT";

// The second `real` value of a view: the scale of its text sizes.
double TextLengthScale(const ViewRecord& view) { return view.placement[1].scale; }

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// One character of a text: its code and whether it is half-width.
struct Character {
  int32_t code = 0;
  bool half = false;
  bool lineEnd = false;
  int bytes = 1;
};

// Reads the character at `p` (not at the terminator). With `vector` the
// single-byte and half-width kana codes are the vector font's full-width
// ones.
Character ReadCharacter(const unsigned char* p, bool vector) {
  Character c;
  const unsigned char b = p[0];
  if (b == '\\') {
    const unsigned char next = p[1];
    if (next == 'n' || next == 'r') {
      c.lineEnd = true;
      c.bytes = 2;
      return c;
    }
    if (IsHexDigit(static_cast<char>(p[1])) && IsHexDigit(static_cast<char>(p[2])) &&
        IsHexDigit(static_cast<char>(p[3])) && IsHexDigit(static_cast<char>(p[4]))) {
      unsigned value = 0;
      const char digits[5] = {static_cast<char>(p[1]), static_cast<char>(p[2]), static_cast<char>(p[3]),
                              static_cast<char>(p[4]), 0};
      (void)std::sscanf(digits, "%04x", &value);  // (void): four hexadecimal digits always read
      c.code = kGaijiCodeBase + static_cast<int32_t>(value);
      c.bytes = 5;
      return c;
    }
    // Any other byte stands for itself; so does a backslash at the end.
    const unsigned char literal = next != 0 ? next : b;
    c.code = vector ? AsciiToFullWidthCode(literal) : literal;
    c.half = true;
    c.bytes = next != 0 ? 2 : 1;
    return c;
  }
  if (b == 0x0A) {
    c.lineEnd = true;
    return c;
  }
  if (b == 0x8E) {
    c.half = true;
    if (p[1] == 0) return c;  // a lead byte cut by the terminator: code 0
    c.code = vector ? HalfKanaToFullCode(p[1]) : 0x8E00 + p[1];
    c.bytes = 2;
    return c;
  }
  if (b == 0x8F) {
    if (p[1] == 0 || p[2] == 0) return c;
    c.code = kGaijiCodeBase + (p[1] << 8) + p[2];
    c.bytes = 3;
    return c;
  }
  if (b > 0xA0) {
    if (p[1] == 0) return c;
    c.code = (b << 8) + p[1];
    c.bytes = 2;
    return c;
  }
  c.code = vector ? AsciiToFullWidthCode(b) : b;
  c.half = true;
  return c;
}

// The Shift-JIS text of a character code (its non-zero bytes from the
// highest); empty when it has none.
std::string SjisOfCode(int32_t code) {
  char euc[4] = {};
  int n = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const int byte = (code >> shift) & 0xFF;
    if (byte != 0) euc[n++] = static_cast<char>(byte);
  }
  char sjis[4] = {};
  if (n == 0 || EucToSjisString(euc, sjis) != 0 || sjis[0] == '\0') return std::string();
  return std::string(sjis);
}

bool IsBlankGlyph(const char* strokes) { return strokes == nullptr || std::strcmp(strokes, "m0000") == 0; }

// Hands each run of a glyph's strokes to the canvas's polyline drawing.
class PolylineSink : public StrokeRunSink {
 public:
  explicit PolylineSink(PLCanvas& canvas) : canvas_(canvas) {}
  int DrawRun(const Point3d* points, int count) override {
    canvas_.DrawPolyline(points, count);
    return 0;
  }

 private:
  PLCanvas& canvas_;
};

// Reads little-endian words of a glyph outline.
uint32_t Word32(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}
uint16_t Word16(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}
double TextDrawingFixed(const char* p) { return static_cast<int32_t>(Word32(p)) / 65536.0; }

}  // namespace

int PLCanvas::DrawStrokes(const char* strokes, const Point3d& origin, const Point3d& xDir, const Point3d& yDir,
                          double w, double h, double slant, double bold, int vertical, int half) {
  GlyphCell cell;
  cell.origin = origin;
  cell.x = xDir;
  cell.y = yDir;
  cell.width = w;
  cell.height = h;
  cell.slant = slant;
  cell.bold = bold;
  cell.vertical = vertical != 0;
  cell.half = half != 0;
  PolylineSink sink(*this);
  return WalkGlyphStrokes(strokes, cell, sink);
}

void PLCanvas::DrawGlyphOutline(const char* buffer, int size, const Point3d& origin, const Point3d& xDir,
                                const Point3d& yDir) {
  if (buffer == nullptr || size <= 0) return;
  const int previousMode = SetFillMode(kFillCopy);
  // Exclusive or: the inner contours of a glyph cut its holes.
  const int previousCombine = SetRegionCombineMode(static_cast<int>(RegionCombine::kXor));
  SetFillColor(m_nColor, 100);
  const double ux = std::fabs(1.0 / m_dScaleX), uy = std::fabs(1.0 / m_dScaleY);
  auto map = [&](double x, double y) { return Along(Along(origin, xDir, x * ux), yDir, y * uy); };

  std::vector<Point3d> polygon;
  polygon.reserve(64);
  constexpr int kHeader = 16;
  int pos = 0;
  while (pos + kHeader <= size) {
    const uint32_t length = Word32(buffer + pos);
    if (length < kHeader || length > static_cast<uint32_t>(size - pos)) break;
    const int end = pos + static_cast<int>(length);
    double px = TextDrawingFixed(buffer + pos + 8), py = TextDrawingFixed(buffer + pos + 12);
    polygon.clear();
    polygon.push_back(map(px, py));
    int p = pos + kHeader;
    while (p + 4 <= end) {
      const uint16_t kind = Word16(buffer + p);
      const int n = Word16(buffer + p + 2);
      if (p + 4 + 8 * n > end) break;
      const char* pts = buffer + p + 4;
      auto x = [&](int i) { return TextDrawingFixed(pts + 8 * i); };
      auto y = [&](int i) { return TextDrawingFixed(pts + 8 * i + 4); };
      if (kind == kGlyphCurveQuadratic && n == 2) {
        for (double t : {0.25, 0.5, 0.75}) {
          polygon.push_back(map(px + 2 * (x(0) - px) * t + (px - 2 * x(0) + x(1)) * t * t,
                                py + 2 * (y(0) - py) * t + (py - 2 * y(0) + y(1)) * t * t));
        }
        polygon.push_back(map(x(1), y(1)));
      } else if (kind == kGlyphCurveCubic && n > 0 && n % 3 == 0) {
        // Cubic pieces are divided at the same steps as quadratic ones.
        for (int i = 0; i < n; i += 3) {
          for (double t : {0.25, 0.5, 0.75}) {
            const double s = 1 - t;
            const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
            polygon.push_back(
                map(a * px + b * x(i) + c * x(i + 1) + d * x(i + 2), a * py + b * y(i) + c * y(i + 1) + d * y(i + 2)));
          }
          polygon.push_back(map(x(i + 2), y(i + 2)));
          px = x(i + 2);
          py = y(i + 2);
        }
        p += 4 + 8 * n;
        continue;
      } else {
        for (int i = 0; i < n; ++i) polygon.push_back(map(x(i), y(i)));
      }
      if (n > 0) {
        px = x(n - 1);
        py = y(n - 1);
      }
      p += 4 + 8 * n;
    }
    if (polygon.size() > 2) FillPolygon(polygon.data(), static_cast<int>(polygon.size()));
    pos = end;
  }
  FlushFillRegion();
  SetRegionCombineMode(previousCombine);
  SetFillMode(previousMode);
}

void PLCanvas::DrawText(const char* text, const Point3d& base, const Point3d& xDir, const Point3d& yDir, double w,
                        double h, double s, double g, double mx, double my, double slant, double bold, int vertical,
                        int origin, int align, const char* face, Point3d* frame) {
  if (text == nullptr) return;
  Point3d n;
  UnitCrossProduct(xDir, yDir, &n);
  const bool offPlane = std::fabs(n.x) > 0.001 || std::fabs(n.y) > 0.001 || n.z < 0;

  double width = 0, height = 0;
  MeasureMultilineText(text, w, h, s, g, mx, my, slant, &width, &height);
  Point3d corners[4];
  BuildTextFrameCorners(base, xDir, yDir, origin, width, height, corners);
  if (frame != nullptr) {
    for (int i = 0; i < 4; ++i) frame[i] = corners[i];
  }
  ViewClipBox clipBox{};
  if (m_pCurrentClip != nullptr) GetViewClipBox(*m_pCurrentClip, &clipBox);
  if (QuadVisibleInRect(corners, m_pCurrentClip != nullptr ? &clipBox : nullptr, m_clipMin, m_clipMax) == 0) return;

  // How the characters are drawn.
  enum class Kind { kCrosses, kVector, kTrueType } kind = Kind::kCrosses;
  const double angle = offPlane ? 0.0 : NormalizeAngleDeg(VectorAngleDeg(xDir));
  auto selectFace = [&](const char* name) {
    return SelectTextFont(w / 2, h, angle, angle, bold != 0 ? 1 : 0, slant != 0 ? 1 : 0, name, offPlane ? 1 : 0,
                          m_clipMin.x, m_clipMin.y, m_clipMax.x, m_clipMax.y);
  };
  if (static_cast<int64_t>(std::fabs(h * m_dScaleY)) > 2 && static_cast<int64_t>(std::fabs(w * m_dScaleX)) > 2) {
    const char* chosen = face != nullptr && *face != '\0' ? face : m_defaultFace.c_str();
    if ((face != nullptr && std::strcmp(face, kTextVectorFontFace) == 0) || *chosen == '\0') {
      kind = Kind::kVector;
    } else {
      const std::string name = vertical != 0 ? std::string("@") + chosen : std::string(chosen);
      if (selectFace(name.c_str()) != kTextFontSelected) return;
      kind = Kind::kTrueType;
    }
  }

  // A character through the selected TrueType font: device text in the
  // drawing plane, its filled outline out of it or turned for vertical
  // text.
  auto drawTrueType = [&](const std::string& sjis, const Point3d& pen, double cellWidth, bool turned) {
    if (!offPlane && !turned) {
      DrawDeviceText(pen.x, pen.y, sjis.c_str());
      return;
    }
    int descent = 0;
    const std::string outline = GetGlyphOutline(sjis.c_str(), &descent);
    const double lift = descent * std::fabs(1.0 / m_dScaleY);
    if (turned) {
      // A quarter turn counter-clockwise in the cell, as the vector font
      // turns its vertical glyphs.
      DrawGlyphOutline(outline.data(), static_cast<int>(outline.size()), Along(pen, xDir, cellWidth - lift), yDir,
                       Scale(xDir, -1.0));
    } else {
      DrawGlyphOutline(outline.data(), static_cast<int>(outline.size()), Along(pen, yDir, lift), xDir, yDir);
    }
  };

  auto lineStart = [&](const Point3d& p0, const char* line) {
    if (align != 1 && align != 2) return p0;
    double l = 0;
    (void)ParseTextLine(line, w, h, s, mx, slant, &l);  // (void): only the width is wanted here
    return Along(p0, xDir, align == 1 ? -l / 2 : -l);
  };
  Point3d p0 = align == 1 ? Scale(Add(corners[3], corners[2]), 0.5) : align == 2 ? corners[2] : corners[3];
  p0 = Along(Along(p0, yDir, -(my + h)), xDir, mx);
  Point3d pen = lineStart(p0, text);
  double advance = 0;

  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    const Character c = ReadCharacter(p, kind == Kind::kVector);
    p += c.bytes;
    if (c.lineEnd) {
      p0 = Along(p0, yDir, -(g + h));
      pen = lineStart(p0, reinterpret_cast<const char*>(p));
      advance = 0;
      continue;
    }
    const double side = c.half ? s / 4 : s / 2;
    const double cellWidth = c.half ? w / 2 : w;
    if (advance != 0) pen = Along(pen, xDir, advance + side);
    advance = cellWidth + side;

    switch (kind) {
      case Kind::kCrosses: {
        if (c.code == 0 || c.code == 0x20 || c.code == kFullWidthSpace) break;
        const Point3d far = Along(Along(pen, xDir, cellWidth), yDir, h);
        const Point3d right = Along(pen, xDir, cellWidth), top = Along(pen, yDir, h);
        const Point3d d1 = Sub(far, pen), d2 = Sub(top, right);
        // (void) on the lines: a piece outside the window is simply not drawn.
        (void)DrawLine(Along(pen, d1, 0.1), Along(pen, d1, 0.9));
        (void)DrawLine(Along(right, d2, 0.1), Along(right, d2, 0.9));
        break;
      }
      case Kind::kVector: {
        if (c.code == 0) break;
        const char* strokes = VectorFontStrokesOfCode(c.code);
        if (!IsBlankGlyph(strokes) || c.code >= kGaijiCodeBase || c.code == kFullWidthSpace) {
          (void)DrawStrokes(strokes, pen, xDir, yDir, w, h, slant, bold, vertical,
                            c.half ? 1 : 0);  // (void): never stops
          break;
        }
        // The font has no strokes for this character: the Japanese face
        // draws it.
        const std::string sjis = SjisOfCode(c.code);
        if (sjis.empty() || selectFace(kBlankGlyphFace) != kTextFontSelected) break;
        drawTrueType(sjis, pen, cellWidth, vertical != 0 && !c.half);
        ReleaseTextFont();
        break;
      }
      case Kind::kTrueType: {
        if (c.code == 0) break;
        const std::string sjis = SjisOfCode(c.code);
        if (!sjis.empty()) drawTrueType(sjis, pen, cellWidth, false);
        break;
      }
    }
  }
  if (kind == Kind::kTrueType) ReleaseTextFont();
}

void PLCanvas::DrawPtext(const PText& text) {
  if (text.atr & 1) return;
  const Matrix4d* view = m_pCurrentView != nullptr ? &m_pCurrentView->modelToSheet : nullptr;
  Point3d base, x, y;
  int origin = 0, used = 0;
  if (ComputeTextAxes(text, view, &base, &x, &y, &origin, &used) == 0) return;
  if (IsDrawAxisArrows()) {
    if (text.angle_mode == 1) DrawAxisArrows(base, &x, nullptr, nullptr);
    if (text.angle_mode == 2) DrawAxisArrows(base, &x, &y, nullptr);
  }

  double sizes[6] = {text.w, text.h, text.ow, text.oh, text.lr, text.ud};
  double bold = text.thick / 10.0;
  std::string face;
  if (text.size_mode == 3) {
    if (m_pMeasureSize == nullptr) return;
    const MeasureSizeRecord& m = *m_pMeasureSize;
    const double fromSettings[6] = {m.text_w, m.text_h, m.text_ow, m.text_oh, m.text_lr, m.extra7};
    for (int i = 0; i < 6; ++i) sizes[i] = fromSettings[i];
    face.assign(m.extra_name, strnlen(m.extra_name, sizeof m.extra_name));
  } else {
    double f = 1.0;
    if (text.size_mode == 0 && m_pCurrentView != nullptr) f = TextLengthScale(*m_pCurrentView);
    if (text.size_mode == 2) {
      // Millimetres on the device.
      const double ppi = m_pDC != nullptr ? m_pDC->PixelsPerInchX() : 96.0;
      f = ppi / 25.4 / m_dScaleX;
      bold *= f;
    }
    for (double& v : sizes) v *= f;
    face.assign(text.facename, strnlen(text.facename, sizeof text.facename));
  }
  const double slant = text.slope * kTextDegree;
  const uint32_t flags = text.dec.flags;
  const int vertical = (flags & 4u) != 0 ? 1 : 0;
  const int align = static_cast<int>((flags >> 27) & 3u);

  SetPrimitivePen(text.col, text.sty >> 8, text.sty & 0xFF);
  Point3d c[4];
  DrawText(text.text, base, x, y, sizes[0], sizes[1], sizes[2], sizes[3], sizes[4], sizes[5], slant, bold, vertical,
           origin, align, face.c_str(), c);

  const uint32_t frameKind = flags >> 29;
  if (frameKind == 0 || frameKind > 4 || text.text == nullptr) return;
  // The frame pen: a word up to 255 is a line pattern alone.
  const int frameWidth = text.dec.sty <= 255 ? (text.sty >> 8) : (text.dec.sty >> 8);
  const int framePattern = (text.dec.sty & 0xFF) != 0 ? (text.dec.sty & 0xFF) : (text.sty & 0xFF);
  SetPrimitivePen(text.dec.col != 0 ? text.dec.col : text.col, frameWidth, framePattern);
  Point3d normal;
  UnitCrossProduct(x, y, &normal);
  // (void) on the lines below: a piece outside the window is simply not drawn.
  switch (frameKind) {
    case 1:
      (void)DrawLine(c[0], c[1]);
      break;
    case 2:
      for (int i = 0; i < 4; ++i) (void)DrawLine(c[i], c[(i + 1) % 4]);
      break;
    case 3: {
      (void)DrawLine(c[0], c[1]);
      (void)DrawLine(c[2], c[3]);
      const double r = GetDistance3D(c[0], c[3]) / 2;
      DrawArc(Scale(Add(c[0], c[3]), 0.5), x, normal, r, kTextQuarterTurn, -kTextQuarterTurn);
      DrawArc(Scale(Add(c[1], c[2]), 0.5), x, normal, r, -kTextQuarterTurn, kTextQuarterTurn);
      break;
    }
    case 4:
      DrawCircle(Scale(Add(c[0], c[2]), 0.5), x, normal, GetDistance3D(c[0], c[2]) / 2);
      break;
    default:
      break;
  }
}
