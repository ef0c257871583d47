// Texts of the shading data: `ptext` primitives and the value texts of
// dimensions. A text is a billboard (it keeps facing the viewer at its
// position), lies flat along a horizontal direction, or lies in the plane of
// two vectors. Its characters are laid out one by one; each becomes strokes
// of the built-in vector font (lines) or one RenderText that the renderer
// draws with a TrueType face. An optional frame (underline, box, oval,
// circle) is added as lines.
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "canvas2d/vector_font.h"
#include "document/database.h"
#include "entitygeom/text_geometry.h"
#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "geometry/point_ops.h"
#include "geometry/tessellate.h"
#include "geometry/vector.h"
#include "platform/failure.h"
#include "platform/jtext.h"
#include "platform/settings.h"
#include "render3d/render_property.h"
#include "render3d/shading_build.h"
#include "render3d/shading_converters.h"
#include "render3d/shading_model.h"
#include "store/primitives.h"
#include "store/value_records.h"

using namespace pointops;

namespace {

// The face name that stands for the built-in vector font.
constexpr std::string_view kVectorFontFace = "NARO FONT";
// A "TFaceName" setting longer than this is not a face name.
constexpr size_t kMaxSettingFaceName = 32;

// The pi of the text angles.
constexpr double kTextPi = 3.141592654;

// Text-word bits (the decoration word of `ptext`).
constexpr uint32_t kTextVertical = 0x4u;
constexpr int kLineAlignShift = 27;
constexpr int kFrameShift = 29;

// Leftward directions: the readability flips apply from these angles on.
constexpr double kLeftFrom = 90.1;
constexpr double kLeftTo = -89.9;

// Frame kinds.
constexpr int kFrameUnderline = 1;
constexpr int kFrameBox = 2;
constexpr int kFrameOval = 3;
constexpr int kFrameCircle = 4;

void ToFloats(const Point3d& p, float out[3]) {
  out[0] = static_cast<float>(p.x);
  out[1] = static_cast<float>(p.y);
  out[2] = static_cast<float>(-p.z);
}

Point3d UnitOrZero(const Point3d& v) {
  Point3d out;
  NormalizeVector(v, &out);  // a zero vector stays zero
  return out;
}

// v turned counter-clockwise about Z by `degrees`.
Point3d TurnAboutZ(const Point3d& v, double degrees) {
  Point3d out = v;
  RotateVector2D(v, degrees * kTextPi / 180.0, &out);
  return out;
}

int AlignmentLeftRight(int a) {
  switch (a) {
    case 0:
      return 2;
    case 2:
      return 0;
    case 3:
      return 5;
    case 5:
      return 3;
    case 6:
      return 8;
    case 8:
      return 6;
    default:
      return a;
  }
}

int AlignmentTopBottom(int a) {
  switch (a) {
    case 0:
      return 6;
    case 6:
      return 0;
    case 1:
      return 7;
    case 7:
      return 1;
    case 2:
      return 8;
    case 8:
      return 2;
    default:
      return a;
  }
}

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Merges a converter result into the best so far (-1 wins, then 1).
int Better(int best, int result) {
  if (best < 0 || result < 0) return -1;
  return result > best ? result : best;
}

// Where the characters go: the billboard when there is one, else the entity.
struct TextTarget {
  ShadingModel& model;
  RenderEntity* entity;
  RenderBillboard* billboard;
  uint32_t colour;
};

// The layout of a text in its plane.
struct TextFrame {
  Point3d origin;
  Point3d x;  // unit writing direction
  Point3d y;  // unit up direction
};

// The sizes and style a text is drawn with.
struct TextStyle {
  double width = 0;
  double height = 0;
  double spacing = 0;
  double lineSpacing = 0;
  double marginX = 0;
  double marginY = 0;
  double slant = 0;  // radians
  double bold = 0;   // offset of the bold passes; 0 not bold
  bool vertical = false;
  int alignment = 0;
  int lineAlignment = 0;
  std::string face;
};

// The runs of the vector font's stroke walk become lines of the target.
class RenderLineSink : public StrokeRunSink {
 public:
  explicit RenderLineSink(const TextTarget& target) : target_(target) {}
  int DrawRun(const Point3d* points, int count) override {
    double flat[(kStrokeRunLimit + 1) * 3];
    for (int i = 0; i < count; ++i) {
      flat[3 * i] = points[i].x;
      flat[3 * i + 1] = points[i].y;
      flat[3 * i + 2] = points[i].z;
    }
    best_ = Better(best_, AddRenderLine(target_.model, target_.entity, target_.billboard, flat, count, target_.colour));
    return best_ < 0 ? kShadingNoMemory : 0;
  }
  int Best() const { return best_; }

 private:
  const TextTarget& target_;
  int best_ = 0;
};

// AddGlyphStrokes: the strokes of one vector-font glyph at the pen position
// (canvas2d/vector_font.h: bold passes, vertical turn, slant). `half` draws
// the glyph at half the width.
int AddGlyphStrokes(const TextTarget& target, const char* strokes, const TextFrame& frame, const Point3d& pen,
                    const TextStyle& style, bool half) {
  GlyphCell cell;
  cell.origin = pen;
  cell.x = frame.x;
  cell.y = frame.y;
  cell.width = style.width;
  cell.height = style.height;
  cell.slant = style.slant;
  cell.bold = style.bold;
  cell.vertical = style.vertical;
  cell.half = half;
  RenderLineSink sink(target);
  if (WalkGlyphStrokes(strokes, cell, sink) < 0) return kShadingNoMemory;
  return sink.Best();
}

// AddRenderText: one character for the renderer's font (Shift-JIS).
int AddRenderText(const TextTarget& target, const std::string& character, const TextFrame& frame, const Point3d& pen,
                  const TextStyle& style, const std::string& face) {
  const double at[3] = {pen.x, pen.y, pen.z};
  if (!IsFloatRangePoint(at)) {
    CountUnconverted(target.model.unconverted, 0);
    return 0;
  }
  RenderText* text = new (std::nothrow) RenderText;
  if (!text) return VAMO_FAIL(kShadingNoMemory);
  try {
    text->face = face;
    text->text = character;
  } catch (const std::bad_alloc&) {
    delete text;
    return VAMO_FAIL(kShadingNoMemory);
  }
  text->colour = ShadingColour(target.model, target.colour);
  text->weight = style.bold != 0.0 ? 700 : 400;
  text->italic = style.slant != 0.0 ? 1 : 0;
  ToFloats(pen, text->position);
  ToFloats(frame.x, text->xDirection);
  ToFloats(frame.y, text->yDirection);
  text->width = style.width;
  text->height = style.height;
  RenderText*& head = target.billboard ? target.billboard->texts : target.entity->texts;
  text->next = head;
  head = text;
  return 1;
}

// One character of the text as the layout reads it.
struct Character {
  int32_t code = 0;  // 0: nothing to draw
  bool full = false;
  bool newLine = false;
};

// Reads the character at `p` (not the terminator) and moves `p` behind it.
// `vector`: codes as the vector font wants them (single bytes and half-width
// kana turned into their full-width codes).
Character NextCharacter(const unsigned char*& p, bool vector) {
  Character c;
  if (p[0] == '\n') {
    ++p;
    c.newLine = true;
    return c;
  }
  if (p[0] == '\\') {
    if (p[1] == 'n' || p[1] == 'r') {
      p += 2;
      c.newLine = true;
      return c;
    }
    const int d0 = HexValue(p[1]);
    const int d1 = d0 >= 0 ? HexValue(p[2]) : -1;
    const int d2 = d1 >= 0 ? HexValue(p[3]) : -1;
    const int d3 = d2 >= 0 ? HexValue(p[4]) : -1;
    if (d3 >= 0) {
      c.code = kGaijiCodeBase + (((d0 * 16 + d1) * 16 + d2) * 16 + d3);
      c.full = true;
      p += 5;
      return c;
    }
    // A backslash before any other character stands for that character; at
    // the very end it stands for itself.
    if (p[1] != 0) ++p;
  }
  const unsigned char lead = p[0];
  switch (EucByteClass(lead)) {
    case 1:  // half-width kana
      if (p[1] == 0) {
        ++p;
        return c;
      }
      c.code = vector ? HalfKanaToFullCode(p[1]) : (0x8E00 | p[1]);
      p += 2;
      return c;
    case 2:
      c.full = true;
      if (p[1] == 0) {
        ++p;
        return c;
      }
      c.code = lead * 256 + p[1];
      p += 2;
      return c;
    case 3:
      c.full = true;
      if (p[1] == 0 || p[2] == 0) {
        p += p[1] == 0 ? 1 : 2;
        return c;
      }
      c.code = (p[1] + 0x8F00) * 256 + p[2];
      p += 3;
      return c;
    default:
      c.code = vector ? AsciiToFullWidthCode(lead) : lead;
      ++p;
      return c;
  }
}

// The face the characters are drawn with; empty for the vector font.
std::string ResolveFace(const TextStyle& style) {
  std::string face = style.face;
  if (face.empty()) {
    std::string setting;
    GetIniString("TFaceName", setting);
    if (setting.size() <= kMaxSettingFaceName && setting != kVectorFontFace) face = setting;
  }
  if (face.empty() || face == kVectorFontFace) return std::string();
  if (style.vertical) face.insert(face.begin(), '@');
  return face;
}

// Draws one character at the pen position.
int DrawCharacter(const TextTarget& target, const Character& c, const TextFrame& frame, const Point3d& pen,
                  const TextStyle& style, const std::string& face) {
  if (face.empty()) {
    if (c.code == 0) return 0;
    // A missing or empty external character, and a code outside the
    // table, draw the blank glyph.
    return AddGlyphStrokes(target, VectorFontStrokesOfCode(c.code), frame, pen, style, !c.full);
  }
  // The code's bytes without its leading zero bytes, then Shift-JIS.
  char euc[5] = {};
  int n = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto byte = static_cast<unsigned char>((static_cast<uint32_t>(c.code) >> shift) & 0xFF);
    if (byte == 0 && n == 0) continue;
    euc[n++] = static_cast<char>(byte);
  }
  char sjis[5] = {};
  if (n == 0 || EucToSjisString(euc, sjis) != 0 || sjis[0] == 0) return 0;
  try {
    return AddRenderText(target, std::string(sjis), frame, pen, style, face);
  } catch (const std::bad_alloc&) {
    return VAMO_FAIL(kShadingNoMemory);
  }
}

// ConvertText: lays the text out in its frame and draws its characters.
// `box` gets the corners of the text block (lower left, lower right, upper
// right, upper left) with its margins.
int ConvertText(const TextTarget& target, const char* string, const TextFrame& frame, const TextStyle& style,
                Point3d box[4], double* blockWidth, double* blockHeight) {
  const char* text = string ? string : "";
  double width = 0, height = 0;
  MeasureMultilineText(text, style.width, style.height, style.spacing, style.lineSpacing, style.marginX, style.marginY,
                       style.slant, &width, &height);
  BuildTextFrameCorners(frame.origin, frame.x, frame.y, style.alignment, width, height, box);
  *blockWidth = width;
  *blockHeight = height;

  std::string face;
  try {
    face = ResolveFace(style);
  } catch (const std::bad_alloc&) {
    return VAMO_FAIL(kShadingNoMemory);
  }
  const bool vector = face.empty();

  // Start of the first line before its alignment: the top edge at the line
  // alignment's point, down by the margin and one character height, in by
  // the margin.
  const double along = style.lineAlignment == 1 ? 0.5 : style.lineAlignment == 2 ? 1.0 : 0.0;
  Point3d lineBase = Add(box[3], Scale(Sub(box[2], box[3]), along));
  lineBase = Add(lineBase, Add(Scale(frame.y, -(style.marginY + style.height)), Scale(frame.x, style.marginX)));
  const auto alignedStart = [&](const char* line) {
    double lineWidth = 0;
    ParseTextLine(line, style.width, style.height, style.spacing, style.marginX, style.slant, &lineWidth);
    return Add(lineBase, Scale(frame.x, -along * lineWidth));
  };

  int best = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  Point3d pen = alignedStart(text);
  double remainder = 0;
  bool firstOfLine = true;
  while (*p) {
    const Character c = NextCharacter(p, vector);
    if (c.newLine) {
      lineBase = Add(lineBase, Scale(frame.y, -(style.lineSpacing + style.height)));
      pen = alignedStart(reinterpret_cast<const char*>(p));
      remainder = 0;
      firstOfLine = true;
      continue;
    }
    // The pen moves by the spacing before the character plus what the
    // previous one left (its width and the spacing behind it).
    const double before = c.full ? style.spacing / 2 : style.spacing / 4;
    if (!firstOfLine) pen = Add(pen, Scale(frame.x, before + remainder));
    remainder = c.full ? style.spacing / 2 + style.width : style.width / 2 + style.spacing / 4;
    firstOfLine = false;
    best = Better(best, DrawCharacter(target, c, frame, pen, style, face));
    if (best < 0) return kShadingNoMemory;
  }
  return best;
}

// The frame about the text block, as lines.
int AddTextFrame(const TextTarget& target, int kind, const Point3d box[4], const TextFrame& frame) {
  const auto line = [&](const Point3d* pts, int count) {
    double flat[(2 * kMaxCurvePoints + 1) * 3];
    for (int i = 0; i < count; ++i) {
      flat[3 * i] = pts[i].x;
      flat[3 * i + 1] = pts[i].y;
      flat[3 * i + 2] = pts[i].z;
    }
    return AddRenderLine(target.model, target.entity, target.billboard, flat, count, target.colour);
  };
  Point3d normal;
  UnitCrossProduct(frame.x, frame.y, &normal);
  switch (kind) {
    case kFrameUnderline:
      return line(box, 2);
    case kFrameBox: {
      const Point3d ring[5] = {box[0], box[1], box[2], box[3], box[0]};
      return line(ring, 5);
    }
    case kFrameOval: {
      // A half circle about the middle of each end, joined along the top and
      // bottom edges.
      const double r = Length(Sub(box[3], box[0])) / 2;
      Point3d left, right;
      MidPoint(box[0], box[3], &left);
      MidPoint(box[1], box[2], &right);
      Point3d ring[2 * kMaxCurvePoints + 1];
      int n = TessellateArc(left, r, kTextPi / 2, -kTextPi / 2, frame.x, normal, target.model.Tessellation(), ring);
      n += TessellateArc(right, r, -kTextPi / 2, kTextPi / 2, frame.x, normal, target.model.Tessellation(), ring + n);
      ring[n++] = ring[0];
      return line(ring, n);
    }
    case kFrameCircle: {
      Point3d centre;
      MidPoint(box[0], box[2], &centre);
      Point3d ring[kMaxCurvePoints];
      const int n =
          TessellateCircle(centre, Length(Sub(box[2], box[0])) / 2, normal, target.model.Tessellation(), ring);
      return line(ring, n);
    }
    default:
      return 0;
  }
}

}  // namespace

int ConvertPtext(Database& db, RenderEntity* entity, const PText* record, const MeasureSizeRecord* measureSize) {
  if (!entity || !record || (record->atr & 1)) return 0;
  ShadingModel* found = nullptr;
  try {
    found = &ModelOf(db);
  } catch (const std::bad_alloc&) {
    return VAMO_FAIL(kShadingNoMemory);
  }
  ShadingModel& model = *found;
  if (!IsFloatRangePoint(record->p)) {
    CountUnconverted(model.unconverted, 0);
    return 0;
  }

  TextStyle style;
  const double scale = db.Shading().settings.RenderScale();
  double sizes[6] = {record->w, record->h, record->ow, record->oh, record->lr, record->ud};
  double factor = 1.0;
  std::string_view face(record->facename, strnlen(record->facename, sizeof record->facename));
  switch (record->size_mode) {
    case 0:
      break;
    case 1:
      factor = scale;
      break;
    case 3: {
      const MeasureSizeRecord& m = measureSize ? *measureSize : model.defaultMeasureSize;
      const double fromRecord[6] = {m.text_w, m.text_h, m.text_ow, m.text_oh, m.text_lr, m.extra7};
      std::memcpy(sizes, fromRecord, sizeof sizes);
      face = std::string_view(m.extra_name, strnlen(m.extra_name, sizeof m.extra_name));
      factor = scale;
      break;
    }
    default:
      return 0;  // a size mode this view does not draw
  }
  style.width = sizes[0] * factor;
  style.height = sizes[1] * factor;
  style.spacing = sizes[2] * factor;
  style.lineSpacing = sizes[3] * factor;
  style.marginX = sizes[4] * factor;
  style.marginY = sizes[5] * factor;
  style.slant = record->slope * kTextPi / 180.0;
  style.bold = record->thick / 10.0 / scale;
  style.vertical = (record->dec.flags & kTextVertical) != 0;
  style.alignment = record->dec.p;
  style.lineAlignment = static_cast<int>((record->dec.flags >> kLineAlignShift) & 3u);
  const int frameKind = static_cast<int>((record->dec.flags >> kFrameShift) & 7u);

  TextFrame frame;
  RenderBillboard* billboard = nullptr;
  const Point3d position = PointFromArray(record->p);
  const Point3d first = PointFromArray(record->xv);
  try {
    style.face.assign(face);
    switch (record->angle_mode) {
      case 2:
        frame = {position, UnitOrZero(first), UnitOrZero(PointFromArray(record->yv))};
        break;
      case 1: {
        frame.origin = position;
        const Point3d level = {first.x, first.y, 0.0};
        if (std::fabs(level.x) <= 0.001 && std::fabs(level.y) <= 0.001) {
          // Seen along a vertical direction: the text stands up along it.
          frame.x = UnitOrZero(first);
          frame.y = {-1.0, 0.0, 0.0};
          break;
        }
        frame.x = UnitOrZero(level);
        const int flags = record->vector_flag;
        const double angle = VectorAngleDeg(frame.x);
        if ((flags & 7) && (angle > kLeftFrom || angle <= kLeftTo)) {
          // Keep a leftward text readable.
          if (flags & 1) frame.x = Neg(frame.x);
          if (flags & 2) style.alignment = AlignmentLeftRight(style.alignment);
          if (flags & 4) style.alignment = AlignmentTopBottom(style.alignment);
        }
        if (flags & 8) frame.x = Neg(frame.x);
        frame.y = TurnAboutZ(frame.x, 90.0);
        break;
      }
      default:
        billboard = new RenderBillboard;
        ToFloats(position, billboard->anchor);
        billboard->next = entity->billboards;
        entity->billboards = billboard;
        frame.origin = {0.0, 0.0, 0.0};
        frame.x = TurnAboutZ(Point3d{1.0, 0.0, 0.0}, record->a);
        frame.y = TurnAboutZ(Point3d{0.0, 1.0, 0.0}, record->a);
        break;
    }
  } catch (const std::bad_alloc&) {
    return VAMO_FAIL(kShadingNoMemory);
  }

  const TextTarget target{model, entity, billboard, record->col};
  Point3d box[4];
  double blockWidth = 0, blockHeight = 0;
  int result = ConvertText(target, record->text, frame, style, box, &blockWidth, &blockHeight);
  if (result >= 0 && (blockWidth != 0.0 || blockHeight != 0.0)) {
    // An empty text gets no frame.
    const TextTarget frameTarget{model, entity, billboard, record->dec.col ? record->dec.col : record->col};
    result = Better(result, AddTextFrame(frameTarget, frameKind, box, frame));
  }
  if (billboard && !billboard->texts && !billboard->lines && !billboard->faces) {
    // Nothing went into the billboard: it is not kept.
    entity->billboards = billboard->next;
    billboard->next = nullptr;
    delete billboard;
  }
  return result;
}
