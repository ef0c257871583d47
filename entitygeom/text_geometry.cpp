#include "entitygeom/text_geometry.h"

#include <cmath>
#include <cstring>

#include "geometry/plane2d.h"
#include "geometry/vector.h"
#include "platform/add_comma.h"
#include "platform/jtext.h"
#include "platform/paths.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

// A tenth of a degree about the quarter turns: an angle dimension's value text
// whose middle lies this close to an axis is centred on it.
constexpr double kAxisTolerance = 0.0017453292522222224;

// A terminator that points into the left half-plane flips its flag to keep
// it on the reading side.
constexpr double kLeftFrom = 90.1;
constexpr double kLeftTo = -89.9;

// The EUC-JP half-width degree mark written into dimension texts.
constexpr unsigned char kDegreeMark1 = 0x8E;
constexpr unsigned char kDegreeMark2 = 0xDF;

// Longest face name a text set may hand to a text record.
constexpr size_t kMaxTextSetFaceName = 30;

// v turned counter-clockwise about z by `degrees`; z kept.
Point3d TurnXY(const Point3d& v, double degrees) {
  Point3d out = v;
  RotateVector2D(v, DegToRad(degrees), &out);
  return out;
}

// The terminator frame: (x, y) turned by `degrees` and placed at the tip.
Point3d PlaceAt(const Point3d& tip, double degrees, double x, double y) {
  const Point3d v = TurnXY(Point3d{x, y, 0.0}, degrees);
  return {tip.x + v.x, tip.y + v.y, tip.z + v.z};
}

bool PointsLeft(double degrees) { return degrees > kLeftFrom || degrees <= kLeftTo; }

// The value rounded to the style's step (whole numbers for step 0 or no
// style); the quotient is truncated towards zero.
double RoundToStep(double v, const MeasureSizeRecord* style) {
  const double s = style ? style->round : 0.0;
  if (s != 0.0) return std::trunc((v + s / 2.0) / s) * s;
  return std::trunc(v + 0.5);
}

// Counter-clockwise sweep from `start` to `end` (radians) in [0, 2pi):
// equal angles sweep nothing.
double SweepCCW(double start, double end) {
  const double a = NormalizeAngleRad(start);
  const double b = NormalizeAngleRad(end);
  return a <= b ? b - a : k2Pi - (a - b);
}

// The world point of the arc's circle at `angle` (radians): the arc's frame
// has its first axis as x and the part of its second axis square to the
// first as y.
Point3d ArcPointAt(const PArc& arc, double angle) {
  Point3d x, y;
  if (NormalizeVector(PointFromArray(arc.x), &x) != 0) x = {1.0, 0.0, 0.0};
  const Point3d second = PointFromArray(arc.y);
  const double along = DotProduct(second, x);
  const Point3d square = {second.x - along * x.x, second.y - along * x.y, second.z - along * x.z};
  if (NormalizeVector(square, &y) != 0) UnitCrossProduct(Point3d{0.0, 0.0, 1.0}, x, &y);
  Matrix4d toFrame, fromFrame;
  AxisFrameMatrices(x, y, &toFrame, &fromFrame);
  const double r = arc.r[0];
  Point3d local = {r * std::cos(angle), r * std::sin(angle), 0.0}, world;
  MultiplyPointMatrix(local, fromFrame, &world);
  return {world.x + arc.o[0], world.y + arc.o[1], world.z + arc.o[2]};
}

// The header words a dimension's text record takes over from its line or
// arc: the four 16-bit words of the head and the surface word.
template <typename Primitive>
void CopyDimensionHeader(const Primitive& from, PText* out) {
  out->atr = from.atr;
  out->pad0 = from.pad0;
  out->col = from.col;
  out->sty = from.sty;
  out->histy = from.histy;
  out->sur = from.sur;
}

// The style's text sizes and face name (zero sizes and no name without a
// style), kind 3, direction mode 1 and the readability option.
void FillDimensionStyle(const MeasureSizeRecord* style, uint32_t mea, PText* out) {
  if (style) {
    out->w = style->text_w;
    out->h = style->text_h;
    out->ow = style->text_ow;
    out->oh = style->text_oh;
    out->lr = style->text_lr;
    out->ud = style->extra7;
    CopyBounded(out->facename, sizeof out->facename,
                std::string_view(style->extra_name, strnlen(style->extra_name, sizeof style->extra_name)));
  }
  out->angle_mode = 1;
  out->vector_flag = (mea & kDimensionTextReadBack) ? 9 : 1;
  out->size_mode = 3;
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

// The anchor of an angle dimension's value text from the angle of its
// position around the centre: outside the arc, or inside with `inside`.
int AngleTextAlignment(double theta, bool inside) {
  const auto near = [theta](double axis) { return std::fabs(theta - axis) <= kAxisTolerance; };
  if (near(0.0) || near(k2Pi)) return inside ? 5 : 3;
  if (near(kHalfPi)) return inside ? 7 : 1;
  if (near(kPi)) return inside ? 3 : 5;
  if (near(kThreeHalfPi)) return inside ? 1 : 7;
  if (theta < kHalfPi) return inside ? 8 : 0;
  if (theta < kPi) return inside ? 6 : 2;
  if (theta < kThreeHalfPi) return inside ? 0 : 8;
  return inside ? 2 : 6;
}

bool IsHexDigit(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Bytes of the character that starts at p by its EUC-JP lead byte (never
// past the terminator), and whether it is a full-width character.
int CharacterBytes(const unsigned char* p, bool* full) {
  int bytes = 1;
  switch (EucByteClass(*p)) {
    case 1:
      bytes = 2;
      *full = false;
      break;  // half-width kana
    case 2:
      bytes = 2;
      *full = true;
      break;
    case 3:
      bytes = 3;
      *full = true;
      break;  // JIS X 0212
    default:
      bytes = 1;
      *full = false;
      break;
  }
  int n = 1;
  while (n < bytes && p[n] != 0) ++n;
  return n;
}

// The paper-millimetre factor of texts of kind 2: the active view canvas's
// device pixels per millimetre over its scale. The view canvas does not yet
// carry a device resolution or scale, so texts measure as they do without
// an active view.
double PaperMillimetreFactor() { return 1.0; }

// A copy of the text set's style fields for a text record. Text sets are
// not loaded by this program: every number answers the defaults.
struct TextSetStyle {
  uint8_t kind = 0;
  double sizes[6] = {0, 0, 0, 0, 0, 0};
  int16_t slant = 0;
  int16_t weight = 0;
  char faceName[kPTextFacenameSize] = {};
};

TextSetStyle LoadTextSet(int /*number*/) { return TextSetStyle{}; }

}  // namespace

// ---- Terminators ----------------------------------------------------------

int BuildTerminatorLines(int kind, const Point3d& tip, const Point3d& reference, const Point3d* optional,
                         const MeasureSizeRecord& style, Point3d starts[3], Point3d ends[3]) {
  if (!starts || !ends) return 0;
  const double a = VectorAngleDeg(Point3d{reference.x - tip.x, reference.y - tip.y, 0.0});
  switch (kind) {
    case 2:
    case 3: {
      const double l = kind == 3 ? -style.arrow_w : style.arrow_w;
      const double w = style.arrow_h;
      starts[0] = tip;
      ends[0] = PlaceAt(tip, a, l, w);
      starts[1] = tip;
      ends[1] = PlaceAt(tip, a, l, -w);
      if (kind == 2) return 2;
      starts[2] = tip;
      ends[2] = PlaceAt(tip, a, 2.0 * l, 0.0);
      return 3;
    }
    case 7:
    case 8: {
      const double turn = kind == 7 ? a + style.extra2 : a - style.extra2;
      const Point3d v = TurnXY(Point3d{style.extra1 * 0.5, 0.0, 0.0}, turn);
      starts[0] = {tip.x + v.x, tip.y + v.y, tip.z + v.z};
      ends[0] = {tip.x - v.x, tip.y - v.y, tip.z - v.z};
      return 1;
    }
    case 9:
    case 10:
    case 11:
    case 12: {
      const double c = (kind == 10 || kind == 12) ? -style.extra4 : style.extra4;
      const double length = style.extra3;
      const Point3d foot = PlaceAt(tip, a, length, 0.0);
      Point3d flag;
      if (optional) {
        Point3d u = {tip.x - optional->x, tip.y - optional->y, 0.0};
        NormalizeVector(u, &u);
        flag = {foot.x + u.x * c, foot.y + u.y * c, foot.z + u.z * c};
      } else {
        flag = PlaceAt(tip, a, length, PointsLeft(a) ? -c : c);
      }
      starts[0] = tip;
      ends[0] = flag;
      if (kind <= 10) return 1;
      starts[1] = flag;
      ends[1] = foot;
      return 2;
    }
    case 13:
      starts[0] = tip;
      ends[0] = PlaceAt(tip, a, style.extra5, style.extra6);
      starts[1] = tip;
      ends[1] = PlaceAt(tip, a, style.extra5, -style.extra6);
      return 2;
    default:
      return 0;
  }
}

// ---- Numbered names -------------------------------------------------------

const char* FindNumberName(const Index* entity, int32_t id) {
  const int32_t n = FindNumberNameIndex(entity, id);
  if (n == 0) return nullptr;
  void* data = nullptr;
  if (GetSubrecordData(const_cast<Index*>(entity), kKindNumbername, n, &data) != kDbOk || !data) {
    return nullptr;
  }
  return static_cast<const NumberName*>(data)->text;
}

// ---- Dimensions -----------------------------------------------------------

int ComputeAngleDimensionPoints(const PArc& arc, int atEnd, Point3d* point, Point3d* reference) {
  if (!point || !reference) return -1;
  const double angle = DegToRad(atEnd ? arc.e : arc.s);
  // The reference lies one radius along the tangent that points into the
  // arc: a quarter turn on from the start, a quarter turn back from the end.
  const Point3d at = ArcPointAt(arc, angle);
  const Point3d quarter = ArcPointAt(arc, angle + (atEnd ? -kHalfPi : kHalfPi));
  const Point3d centre = PointFromArray(arc.o);
  *point = at;
  // at + (quarter - centre): the tangent of length r at `at`.
  *reference = {at.x + quarter.x - centre.x, at.y + quarter.y - centre.y, at.z + quarter.z - centre.z};
  return 0;
}

int FormatAngleLabel(const PArc& arc, const MeasureSizeRecord* style, char* out, size_t size) {
  if (!out || size == 0) return -1;
  const double sweep = SweepCCW(DegToRad(arc.s), DegToRad(arc.e));
  const double v = RoundToStep(RadToDeg(sweep), style);
  FormatBounded(out, size, "%lg%c%c", v, static_cast<char>(kDegreeMark1), static_cast<char>(kDegreeMark2));
  return 0;
}

int FormatLengthLabel(const PLine& line, const MeasureSizeRecord* style, char* out, size_t size) {
  if (!out || size == 0) return -1;
  const double v = RoundToStep(GetDistance3D(PointFromArray(line.s), PointFromArray(line.e)), style);
  char plain[kDimensionLabelSize];
  FormatBounded(plain, sizeof plain, "%lg", v);
  if (style && (style->extra_no & 1) && AddComma(plain, out, size)) return 0;
  CopyBounded(out, size, plain);
  return 0;
}

int FillLengthDimensionRecord(const PLine* line, const MeasureSizeRecord* style, PText* out, char* textBuffer,
                              size_t bufferSize) {
  static char ownBuffer[kDimensionLabelSize];
  if (!line || !out) return -1;
  if (!textBuffer || bufferSize == 0) {
    textBuffer = ownBuffer;
    bufferSize = sizeof ownBuffer;
  }
  std::memset(out, 0, sizeof *out);
  CopyDimensionHeader(*line, out);
  FillDimensionStyle(style, line->mea, out);
  out->dec.p = (line->mea & kDimensionTextOtherSide) ? 7 : 1;

  const Point3d s = PointFromArray(line->s), e = PointFromArray(line->e);
  Point3d mid;
  MidPoint(s, e, &mid);
  PointToArray(mid, out->p);
  Point3d direction = {e.x - s.x, e.y - s.y, e.z - s.z};
  if (NormalizeVector(direction, &direction) != 0) direction = {1.0, 0.0, 0.0};
  PointToArray(direction, out->xv);

  FormatLengthLabel(*line, style, textBuffer, bufferSize);
  out->text = textBuffer;
  return 0;
}

int FillAngleDimensionRecord(const PArc* arc, const MeasureSizeRecord* style, const Matrix4d& view,
                             const Matrix4d& direction, PText* out, char* textBuffer, size_t bufferSize) {
  static char ownBuffer[kDimensionLabelSize];
  if (!arc || !out) return -1;
  if (!textBuffer || bufferSize == 0) {
    textBuffer = ownBuffer;
    bufferSize = sizeof ownBuffer;
  }
  std::memset(out, 0, sizeof *out);
  CopyDimensionHeader(*arc, out);
  FillDimensionStyle(style, arc->mea, out);

  // The value sits at the middle of the arc's span.
  const double start = DegToRad(arc->s);
  double end = DegToRad(arc->e);
  if (end < start) end += k2Pi;
  const Point3d base = PointFromArray(arc->o);
  const Point3d at = ArcPointAt(*arc, start + (end - start) / 2.0);
  PointToArray(at, out->p);

  Point3d x = {direction.m[0][0], direction.m[0][1], direction.m[0][2]};
  if (NormalizeVector(x, &x) != 0) x = {1.0, 0.0, 0.0};
  PointToArray(x, out->xv);

  Point3d seenAt, seenCentre;
  TransformPoint(at, view, &seenAt);
  TransformPoint(base, view, &seenCentre);
  const double theta = NormalizeAngleRad(PointAngle2D(seenAt, seenCentre));
  out->dec.p = static_cast<uint8_t>(AngleTextAlignment(theta, (arc->mea & kDimensionTextOtherSide) != 0));

  FormatAngleLabel(*arc, style, textBuffer, bufferSize);
  out->text = textBuffer;
  return 0;
}

int GetLengthDimensionPoints(const PLine& line, const MeasureSizeRecord* style, double scale, Point3d* start,
                             Point3d* end) {
  if (!start || !end) return -1;
  Point3d p = PointFromArray(line.s), q = PointFromArray(line.e);
  if (style) {
    if (scale <= 0.0) scale = 1.0;
    const double extension = std::fabs(style->offset_u / scale);
    const double shortening = std::fabs(style->offset_d / scale);
    const int startKind = static_cast<int>((line.mea & kMeaStartMask) >> kMeaStartShift);
    const int endKind = static_cast<int>((line.mea & kMeaEndMask) >> kMeaEndShift);
    // Moves `from` along the line by `by`: away from `other` when positive,
    // towards it when negative.
    const auto shift = [](Point3d* from, const Point3d& other, double by) {
      Point3d d = {from->x - other.x, from->y - other.y, from->z - other.z};
      NormalizeVector(d, &d);
      from->x += d.x * by;
      from->y += d.y * by;
      from->z += d.z * by;
    };
    if (startKind == 4 && extension > 0.0 && GetDistance3D(p, q) >= kLengthTolerance) {
      shift(&p, q, extension);
    }
    if (endKind == 4 && extension > 0.0 && GetDistance3D(p, q) >= kLengthTolerance) {
      shift(&q, p, extension);
    }
    if (startKind == 5 && shortening > 0.0 && shortening < GetDistance3D(p, q)) {
      shift(&p, q, -shortening);
    }
    if (endKind == 5 && shortening > 0.0 && shortening < GetDistance3D(p, q)) {
      shift(&q, p, -shortening);
    }
  }
  *start = p;
  *end = q;
  return 0;
}

int GetLengthDimensionPointsInView(const PLine& line, const MeasureSizeRecord* style, const double* viewLengthScale,
                                   Point3d* start, Point3d* end) {
  return GetLengthDimensionPoints(line, style, viewLengthScale ? *viewLengthScale : 1.0, start, end);
}

// ---- Text measurement -----------------------------------------------------

const char* ParseTextLine(const char* text, double w, double h, double c, double m, double slant, double* width) {
  if (width) *width = 0.0;
  if (!text) return nullptr;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  double total = 0.0;
  double previousSpacing = 0.0;
  bool first = true;
  while (*p) {
    bool full = false;
    int advance = 0;
    if (*p == '\n') {
      ++p;
      break;
    }
    if (*p == '\\') {
      if (p[1] == 'n' || p[1] == 'r') {
        p += 2;
        break;
      }
      if (IsHexDigit(p[1]) && IsHexDigit(p[2]) && IsHexDigit(p[3]) && IsHexDigit(p[4])) {
        full = true;  // an external character counts as a full-width one
        advance = 5;
      } else if (p[1] != 0) {
        advance = 1 + CharacterBytes(p + 1, &full);
      } else {
        advance = 1;  // a backslash at the very end stands for itself
      }
    } else {
      advance = CharacterBytes(p, &full);
    }
    const double cw = full ? w : w / 2.0;
    const double cs = full ? c / 2.0 : c / 4.0;
    total += cw;
    if (!first) total += previousSpacing + cs;
    previousSpacing = cs;
    first = false;
    p += advance;
  }
  if (total != 0.0) total += std::fabs(std::tan(slant) * h) + 2.0 * m;
  if (width) *width = total;
  return reinterpret_cast<const char*>(p);
}

void MeasureMultilineText(const char* text, double w, double h, double c, double l, double m, double n, double slant,
                          double* width, double* height) {
  double widest = 0.0, total = 0.0;
  if (text && *text) {
    int lines = 0;
    const char* p = text;
    do {
      double lineWidth = 0.0;
      p = ParseTextLine(p, w, h, c, m, slant, &lineWidth);
      if (lineWidth > widest) widest = lineWidth;
      ++lines;
    } while (*p);
    total = h * lines + l * (lines - 1);
    if (total != 0.0) total += 2.0 * n;
  }
  if (width) *width = widest;
  if (height) *height = total;
}

void MeasureTextExtents(const PText& text, double* width, double* height) {
  MeasureMultilineText(text.text, text.w, text.h, text.ow, text.oh, text.lr, text.ud, DegToRad(text.slope), width,
                       height);
}

void MeasureTextExtentsByKind(const PText& text, const MeasureSizeRecord* style, const Matrix4d* matrix, double* width,
                              double* height) {
  double sizes[6] = {text.w, text.h, text.ow, text.oh, text.lr, text.ud};
  if (text.size_mode == 3) {
    // Dimension values take the dimension style's sizes; without a style
    // they are 0, so the text has no extent.
    const double fromStyle[6] = {style ? style->text_w : 0.0,  style ? style->text_h : 0.0,
                                 style ? style->text_ow : 0.0, style ? style->text_oh : 0.0,
                                 style ? style->text_lr : 0.0, style ? style->extra7 : 0.0};
    std::memcpy(sizes, fromStyle, sizeof sizes);
  } else {
    double factor = 1.0;
    if (text.size_mode == 2) {
      factor = PaperMillimetreFactor();
    } else if (text.size_mode == 0 && matrix) {
      factor = MatrixScaleFactor(*matrix);
    }
    for (double& s : sizes) s *= factor;
  }
  MeasureMultilineText(text.text, sizes[0], sizes[1], sizes[2], sizes[3], sizes[4], sizes[5], DegToRad(text.slope),
                       width, height);
}

int ComputeTextAxes(const PText& text, const Matrix4d* matrix, Point3d* base, Point3d* xAxis, Point3d* yAxis,
                    int* alignment, int* optionsUsed) {
  const Matrix4d& m = matrix ? *matrix : UnitMatrix;
  int align = text.dec.p;
  int used = 0;
  Point3d b, x, y;
  TransformPoint(PointFromArray(text.p), m, &b);
  switch (text.angle_mode) {
    case 2: {
      MultiplyPointMatrix(PointFromArray(text.xv), m, &x);
      MultiplyPointMatrix(PointFromArray(text.yv), m, &y);
      NormalizeVector(x, &x);
      NormalizeVector(y, &y);
      Point3d normal;
      UnitCrossProduct(x, y, &normal);
      if (std::fabs(normal.z) <= kLengthTolerance) return 0;  // seen edge-on
      break;
    }
    case 1: {
      MultiplyPointMatrix(PointFromArray(text.xv), m, &x);
      x.z = 0.0;
      if (NormalizeVector(x, &x) != 0) return 0;
      const int options = text.vector_flag;
      if ((options & (1 | 2 | 4)) && PointsLeft(VectorAngleDeg(x))) {
        if (options & 1) {
          x = {-x.x, -x.y, -x.z};
          used |= 1;
        }
        if (options & 2) {
          align = AlignmentLeftRight(align);
          used |= 2;
        }
        if (options & 4) {
          align = AlignmentTopBottom(align);
          used |= 4;
        }
      }
      if (options & 8) x = {-x.x, -x.y, -x.z};
      y = TurnXY(x, 90.0);
      break;
    }
    default:
      x = TurnXY(Point3d{1.0, 0.0, 0.0}, text.a);
      y = TurnXY(Point3d{0.0, 1.0, 0.0}, text.a);
      break;
  }
  if (base) *base = b;
  if (xAxis) *xAxis = x;
  if (yAxis) *yAxis = y;
  if (alignment) *alignment = align;
  if (optionsUsed) *optionsUsed = used;
  return 1;
}

void BuildTextFrameCorners(const Point3d& anchor, const Point3d& xAxis, const Point3d& yAxis, int alignment,
                           double width, double height, Point3d corners[4]) {
  if (!corners) return;
  const int column = alignment % 3;
  const int row = alignment / 3;
  const double along = column == 2 ? width : column == 1 ? width / 2.0 : 0.0;
  const double up = row == 2 ? height : row == 1 ? height / 2.0 : 0.0;
  const Point3d c0 = {anchor.x - along * xAxis.x - up * yAxis.x, anchor.y - along * xAxis.y - up * yAxis.y,
                      anchor.z - along * xAxis.z - up * yAxis.z};
  const Point3d wv = {width * xAxis.x, width * xAxis.y, width * xAxis.z};
  const Point3d hv = {height * yAxis.x, height * yAxis.y, height * yAxis.z};
  corners[0] = c0;
  corners[1] = {c0.x + wv.x, c0.y + wv.y, c0.z + wv.z};
  corners[2] = {c0.x + wv.x + hv.x, c0.y + wv.y + hv.y, c0.z + wv.z + hv.z};
  corners[3] = {c0.x + hv.x, c0.y + hv.y, c0.z + hv.z};
}

int ComputeTextFrame(const PText& text, const MeasureSizeRecord* style, const Matrix4d* matrix, Point3d corners[4]) {
  if (!corners) return 0;
  double width = 0.0, height = 0.0;
  MeasureTextExtentsByKind(text, style, matrix, &width, &height);
  if (width == 0.0 || height == 0.0) return 0;
  Point3d base, x, y;
  int alignment = 0, used = 0;
  if (!ComputeTextAxes(text, matrix, &base, &x, &y, &alignment, &used)) return 0;
  BuildTextFrameCorners(base, x, y, alignment, width, height, corners);
  return 1;
}

int ComputeTextFrameAt(const PText& text, const MeasureSizeRecord* style, const double* transformRecord,
                       Point3d corners[4]) {
  if (!transformRecord) return ComputeTextFrame(text, style, nullptr, corners);
  Matrix4d m;
  std::memcpy(m.m, transformRecord + 2, sizeof m.m);
  return ComputeTextFrame(text, style, &m, corners);
}

// ---- Text styles ----------------------------------------------------------

void InitTextStyle(int textSetNumber, PText* record) {
  if (!record) return;
  const TextSetStyle set = LoadTextSet(textSetNumber);
  record->size_mode = set.kind;
  record->w = set.sizes[0];
  record->h = set.sizes[1];
  record->ow = set.sizes[2];
  record->oh = set.sizes[3];
  record->lr = set.sizes[4];
  record->ud = set.sizes[5];
  record->slope = set.slant;
  record->thick = set.weight;
  const size_t length = strnlen(set.faceName, sizeof set.faceName);
  std::memset(record->facename, 0, sizeof record->facename);
  if (length >= 1 && length <= kMaxTextSetFaceName) {
    std::memcpy(record->facename, set.faceName, length);
  }
}
