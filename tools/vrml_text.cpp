// The VRML97 text nodes: one `ptext` as a Transform holding a Text node,
// either facing the viewer (in a Billboard) or lying in the plane of its
// baseline and up directions (in nested rotating Transforms). The insertion
// point is moved first, so that VRML's own justification and first-line
// placement reproduce the drawing's anchor.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "entitygeom/text_geometry.h"
#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "geometry/vector.h"
#include "platform/jtext.h"
#include "platform/text.h"
#include "store/primitives.h"
#include "store/value_records.h"
#include "tools/open_vrml.h"

namespace {

// Bits of the text's decoration flags.
constexpr uint32_t kTextVertical = 1u << 2;  // vertical writing
constexpr int kJustifyShift = 27;            // line justification in bits 27-28
constexpr uint32_t kJustifyMask = 3u;

// Orientation kinds (the text's direction mode).
constexpr int kScreenFacing = 0;
constexpr int kText3D = 2;

// Size modes.
constexpr int kSizeModel = 0;
constexpr int kSizePaper = 1;
constexpr int kSizeFactored = 2;
constexpr int kSizeDimension = 3;

Point3d Unit(const Point3d& v) {
  Point3d u;
  NormalizeVector(v, &u);
  return u;
}

Point3d Add(const Point3d& a, const Point3d& b, double s) { return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s}; }

// Angle in degrees of a vector in the XY plane / in the YZ plane (y the
// first axis, z the second); 0 for a vector without a part in the plane.
double AngleXY(const Point3d& v) { return VectorAngleDeg(v); }

double AngleYZ(const Point3d& v) {
  if (std::fabs(v.y) <= kLengthTolerance && std::fabs(v.z) <= kLengthTolerance) return 0.0;
  return RadToDeg(std::atan2(v.z, v.y));
}

// Turns about z / in the YZ plane by degrees.
Point3d RotateXY(const Point3d& v, double degrees) {
  const double a = DegToRad(degrees), c = std::cos(a), s = std::sin(a);
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

Point3d RotateYZ(const Point3d& v, double degrees) {
  const double a = DegToRad(degrees), c = std::cos(a), s = std::sin(a);
  return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}

Point3d Apply(const Matrix4d& m, const Point3d& v) {
  Point3d out;
  MultiplyPointMatrix(v, m, &out);
  return out;
}

// Vertical writing: the baseline and up directions turned by `degrees`
// about the normal of their plane (the frame with u on x and v's square
// part on y).
void TurnInTextPlane(Point3d* u, Point3d* v, double degrees) {
  const Point3d x = Unit(*u);
  const double along = DotProduct(*v, x);
  Point3d y = Unit(Point3d{v->x - along * x.x, v->y - along * x.y, v->z - along * x.z});
  if (y.x == 0.0 && y.y == 0.0 && y.z == 0.0) UnitCrossProduct(Point3d{0.0, 0.0, 1.0}, x, &y);
  Matrix4d toFrame, fromFrame;
  AxisFrameMatrices(x, y, &toFrame, &fromFrame);
  *u = Apply(fromFrame, RotateXY(Apply(toFrame, *u), degrees));
  *v = Apply(fromFrame, RotateXY(Apply(toFrame, *v), degrees));
}

// Sign of a component, 0 within the length tolerance.
int SignOf(double v) {
  if (std::fabs(v) <= kLengthTolerance) return 0;
  return v < 0.0 ? -1 : 1;
}

// The text's lines as the contents of one VRML `string` field: each "\n"
// pair of the stored text closes one string and opens the next; quotes and
// backslashes of the text itself are escaped, so that they show as they
// are and cannot end the field. Works on the EUC-JP text, whose multi-byte
// characters never contain ASCII bytes, then converts to UTF-8 through
// Shift_JIS. False when the text does not convert.
bool TextToVrmlString(const char* euc, std::string* out) {
  std::string escaped;
  for (const char* p = euc ? euc : ""; *p; ++p) {
    if (p[0] == '\\' && p[1] == 'n') {
      escaped += "\",\"";
      ++p;
    } else if (*p == '\\' || *p == '"') {
      escaped += '\\';
      escaped += *p;
    } else {
      escaped += *p;
    }
  }
  std::string sjis(escaped.size() + 1, '\0');
  if (EucToSjisString(escaped.c_str(), sjis.data()) != 0) return false;
  sjis.resize(std::strlen(sjis.c_str()));
  bool exact = false;
  *out = SjisToUtf8(sjis, &exact);
  return exact;
}

// Number of "\n" line separators in the stored text.
int CountLineBreaks(const char* text) {
  int n = 0;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (p[0] == '\\' && p[1] == 'n') {
      ++n;
      ++p;
    }
  }
  return n;
}

}  // namespace

// Size factor of a text by its size mode; the anchor-column step takes 1
// for modes outside 0..3.
static double TextSizeFactor(int sizeMode, double outputScale, double textScale, double sizeFactor, bool anchorColumn) {
  switch (sizeMode) {
    case kSizePaper:
    case kSizeDimension:
      return outputScale / textScale;
    case kSizeFactored:
      return sizeFactor * outputScale;
    case kSizeModel:
      return outputScale;
    default:
      return anchorColumn ? 1.0 : outputScale;
  }
}

int OpenVRML::WriteText(int layer, const double rgb[3], bool fixed, const PText* text, bool figureGroup) {
  if (!text) return 0;
  if (!m_file) return 1;
  if (m_currentVisibility == -1) return 1;
  if (text->angle_mode == kText3D) {
    if (!m_output3DTexts && m_currentVisibility != 1) return 1;
  } else if (!m_output2DTexts && m_currentVisibility != 1) {
    return 1;
  }

  PText copy;
  AdjustTextAnchor(text, &copy);

  double colour[3] = {rgb[0], rgb[1], rgb[2]};
  if (!fixed) GetColor(text->col, colour);

  std::string lines;
  if (!TextToVrmlString(text->text, &lines)) return 1;

  char point[kVrmlPointTextSize];
  std::fputs("Transform {\n", m_file);
  const bool oriented = text->angle_mode != kScreenFacing;
  if (figureGroup) {
    std::fprintf(m_file, "\ttranslation %s\n", FormatPoint(PointFromArray(text->p), point, sizeof point));
    if (oriented) {
      // The text's own plane, with the model axes mapped to VRML's.
      Point3d u = Unit(PointFromArray(text->xv));
      Point3d v = Unit(PointFromArray(text->yv));
      if (text->dec.flags & kTextVertical) TurnInTextPlane(&u, &v, 90.0);
      Point3d uu = {u.x, u.z, -u.y};
      Point3d vv = {v.x, v.z, -v.y};
      Point3d n;
      UnitCrossProduct(uu, vv, &n);
      double a1 = 0.0;
      if (std::fabs(n.x) >= kLengthTolerance) {
        a1 = AngleXY(n) - 90.0;
        uu = RotateXY(uu, -a1);
        vv = RotateXY(vv, -a1);
        n = RotateXY(n, -a1);
      }
      double a2 = 0.0;
      if (std::fabs(n.y) >= kLengthTolerance || n.z <= 0.0) {
        a2 = AngleYZ(n) - 90.0;
        uu = RotateYZ(uu, -a2);
        vv = RotateYZ(vv, -a2);
        n = RotateYZ(n, -a2);
      }
      const double a3 = AngleXY(uu);
      std::fprintf(m_file, "rotation 0 0 1 %f\n", DegToRad(a3));

      Point3d p = {1.0, 0.0, 0.0}, q = {0.0, 0.0, 1.0};
      Point3d r = RotateXY(Point3d{1.0, 0.0, 0.0}, a3);
      Point3d s = RotateXY(Point3d{0.0, 0.0, 1.0}, a3);
      Matrix4d toFrame, fromFrame;
      AxisFrameMatricesZ(r, s, &toFrame, &fromFrame);
      p = Apply(toFrame, p);
      std::fprintf(m_file, "\tchildren [ Transform {\n\trotation %f %f %f %f\n", p.x, p.y, p.z, DegToRad(a2));
      r = RotateYZ(r, a2);
      s = RotateYZ(s, a2);
      AxisFrameMatricesZ(r, s, &toFrame, &fromFrame);
      q = Apply(toFrame, q);
      std::fprintf(m_file, "\tchildren [ Transform {\n\trotation %f %f %f %f\n", q.x, q.y, q.z, DegToRad(a1));
      // The block is placed at the record's own point: lines start there.
      copy.dec.p = 0;
    }
  } else {
    std::fprintf(m_file, "\ttranslation %s\n", FormatPoint(PointFromArray(copy.p), point, sizeof point));
    if (oriented) {
      Point3d u = PointFromArray(copy.xv);
      Point3d v = PointFromArray(copy.yv);
      Point3d p = {1.0, 0.0, 0.0};
      if (copy.dec.flags & kTextVertical) TurnInTextPlane(&u, &v, -90.0);
      const Point3d n0 = u;
      double b;
      if (std::sqrt(n0.x * n0.x + n0.y * n0.y) > kLengthTolerance) {
        b = DegToRad(AngleXY(n0));
      } else {
        const Point3d w = n0.z > 0.0 ? Point3d{-v.x, -v.y, -v.z} : v;
        b = DegToRad(AngleXY(w));
      }
      char s2[128];
      std::snprintf(s2, sizeof s2, "rotation 0 1 0 %f\n", b);
      if (std::fabs(b) > kLengthTolerance) {
        Matrix4d turn;
        MatrixRotateZ(b, &turn);
        p = Apply(turn, p);
      }
      Point3d g;
      UnitCrossProduct(Point3d{0.0, 0.0, 1.0}, p, &g);
      const double gy = g.y;
      g.y = -g.y;
      p.y = -p.y;
      Matrix4d m1, m2;
      AxisFrameMatricesZ(p, g, &m1, &m2);
      const Point3d n = Apply(m1, n0);
      const double c = DegToRad(AngleXY(n));
      char s3[128];
      std::snprintf(s3, sizeof s3, "rotation %f 0 %f %f\n", g.x, gy, c);
      Point3d x = Apply(m1, v);
      x = RotateXY(x, -RadToDeg(c));
      x = Apply(m2, x);
      x = RotateXY(x, -RadToDeg(b));
      const double d = DegToRad(AngleYZ(x) - 90.0);
      char s1[128];
      std::snprintf(s1, sizeof s1, "rotation 1 0 0 %f\n", d);
      std::fprintf(m_file, "\t%s", s3);
      std::fprintf(m_file, "\tchildren [ Transform {\n\t%s", s2);
      std::fprintf(m_file, "\tchildren [ Transform {\n\t%s", s1);
    }
  }

  if (oriented) {
    std::fputs("\tchildren [ Shape {\n", m_file);
  } else {
    std::fputs("\tchildren [ Billboard { axisOfRotation 0 0 0 \n\t\tchildren [ Shape {\n", m_file);
  }
  std::fputs("\t\tgeometry Text {\n", m_file);
  std::fprintf(m_file, "\t\t\tstring [ \"%s\" ]\n", lines.c_str());
  WriteFontStyle(&copy, 4);
  std::fputs("\t\t}\n", m_file);
  WriteAppearance(layer, colour, 2, true);
  std::fputs(oriented ? "\t} ] } ] } ]\n" : "\t} ] } ]\n", m_file);
  std::fputs("}\n", m_file);
  return 1;
}

void OpenVRML::AdjustTextAnchor(const PText* record, PText* copy) {
  if (!record || !copy) return;
  *copy = *record;
  if (record->angle_mode == kScreenFacing) return;

  Point3d u = PointFromArray(record->xv), v = PointFromArray(record->yv);
  LevelTextAxes(&u, &v);
  PointToArray(u, copy->xv);
  PointToArray(v, copy->yv);
  MoveTextAnchorColumn(copy);

  Point3d p = PointFromArray(copy->p);
  const bool useMeasure = copy->size_mode == kSizeDimension && m_measureSize;
  double h = useMeasure ? m_measureSize->text_oh + m_measureSize->text_h : copy->oh + copy->h;
  const int lines = 1 + CountLineBreaks(copy->text);
  double w = 0.0, unused = 0.0;
  MeasureTextExtents(*copy, &w, &unused);
  // The factor gives output units; the anchor is a model point, so the
  // output scale comes off again (it is 1 for millimetres).
  const double k = TextSizeFactor(copy->size_mode, m_outputScale, m_textScale, m_sizeFactor, false) / m_outputScale;
  h *= k;
  w *= k;

  const int row = copy->dec.p / 3;
  const int column = copy->dec.p % 3;
  if (!(copy->dec.flags & kTextVertical)) {
    if (row == 0) {
      p = Add(p, v, h * (lines - 1));
    } else if (row == 1) {
      p = Add(p, v, h * (lines * 0.5 - 1.0));
    } else if (row == 2) {
      p = Add(p, v, -h);
    }
  } else {
    if (row == 1) {
      p = Add(p, v, h * lines * 0.5);
    } else if (row == 2) {
      p = Add(p, v, h * lines);
    }
    if (copy->dec.p <= 8) {
      if (column == 0) {
        p = Add(p, u, -w);
      } else if (column == 2) {
        p = Add(p, u, w);
      }
    }
  }
  PointToArray(p, copy->p);
}

void OpenVRML::LevelTextAxes(Point3d* u, Point3d* v) {
  if (!u || !v) return;
  NormalizeVector(*u, u);
  if (std::fabs(u->x) <= kLengthTolerance && std::fabs(u->y) <= kLengthTolerance) {
    *v = {-1.0, 0.0, 0.0};
    return;
  }
  u->z = 0.0;
  NormalizeVector(*u, u);
  const int s = std::fabs(u->y) - std::fabs(u->x) > kLengthTolerance ? SignOf(u->y) : SignOf(u->x);
  if (s < 0) *u = {-u->x, -u->y, -u->z};
  *v = {-u->y, u->x, u->z};
}

void OpenVRML::MoveTextAnchorColumn(PText* copy) {
  if (!copy) return;
  const int alignment = copy->dec.p;
  if (alignment > 8) return;
  const Point3d u = PointFromArray(copy->xv);
  Point3d p = PointFromArray(copy->p);
  const int row = alignment / 3;
  const int c = alignment % 3;
  int t = static_cast<int>((copy->dec.flags >> kJustifyShift) & kJustifyMask);
  if (t == 3) t = 2;

  double sizes[6];
  if (copy->size_mode == kSizeDimension && m_measureSize) {
    const double f = m_outputScale / m_textScale;
    const MeasureSizeRecord& ms = *m_measureSize;
    const double from[6] = {ms.text_w, ms.text_h, ms.text_ow, ms.text_oh, ms.text_lr, ms.extra7};
    for (int i = 0; i < 6; ++i) sizes[i] = from[i] * f;
  } else {
    const double f = TextSizeFactor(copy->size_mode, m_outputScale, m_textScale, m_sizeFactor, true);
    const double from[6] = {copy->w, copy->h, copy->ow, copy->oh, copy->lr, copy->ud};
    for (int i = 0; i < 6; ++i) sizes[i] = from[i] * f;
  }
  double wt = 0.0, ht = 0.0;
  MeasureMultilineText(copy->text, sizes[0], sizes[1], sizes[2], sizes[3], sizes[4], sizes[5], DegToRad(copy->slope),
                       &wt, &ht);
  // Both measures are in output units; the anchor is a model point.
  wt /= m_outputScale;
  const double e = sizes[4] / m_outputScale;

  if (c == 1 && t == 1) return;
  if (!(copy->dec.flags & kTextVertical)) {
    p = Add(p, u, wt * (t - c) / 2.0);
    if (t == 0) {
      p = Add(p, u, e);
    } else if (t == 2) {
      p = Add(p, u, -e);
    }
  } else {
    const int target = 2 - t;
    p = Add(p, u, -wt * (target - c) / 2.0);
    if (target == 2) {
      p = Add(p, u, -e);
    } else if (target == 0) {
      p = Add(p, u, e);
    }
    t = target;
  }
  copy->dec.p = static_cast<uint8_t>(row * 3 + t);
  PointToArray(p, copy->p);
}

void OpenVRML::WriteFontStyle(const PText* copy, int indent) {
  if (!copy || !m_file) return;
  const auto line = [this, indent](const char* text) {
    for (int i = 0; i < indent; ++i) std::fputc('\t', m_file);
    std::fputs(text, m_file);
  };
  char buffer[128];

  line("fontStyle FontStyle {\n");

  double size;
  if (copy->size_mode == kSizeDimension && m_measureSize) {
    size = (m_measureSize->text_h + m_measureSize->text_w) * 0.5 * m_outputScale / m_textScale;
  } else {
    size = (copy->h + copy->w) * 0.5 * m_outputScale;
    if (copy->size_mode == kSizePaper || copy->size_mode == kSizeDimension) {
      size /= m_textScale;
    } else if (copy->size_mode == kSizeFactored) {
      size *= m_sizeFactor;
    }
  }
  std::snprintf(buffer, sizeof buffer, "\tsize %g\n", size);
  line(buffer);

  // A text without height has no line pitch to relate the gap to; its
  // lines are written at the plain pitch instead of a division by zero.
  const double spacing = copy->h != 0.0 ? (copy->h + copy->oh) / copy->h : 1.0;
  std::snprintf(buffer, sizeof buffer, "\tspacing\t%g\n", spacing);
  line(buffer);

  if (copy->dec.flags & kTextVertical) {
    line("\thorizontal\tFALSE\n");
    line("\ttopToBottom\tFALSE\n");
  } else {
    line("\thorizontal\tTRUE\n");
  }

  if (copy->dec.p <= 8) {
    static const char* const kJustify[3] = {"\tjustify\t\"BEGIN\"\n", "\tjustify\t\"MIDDLE\"\n",
                                            "\tjustify\t\"END\"\n"};
    line(kJustify[copy->dec.p % 3]);
  }

  if (copy->slope >= 1 && copy->thick >= 1) {
    line("\tstyle\t\"BOLDITALIC\"\n");
  } else if (copy->slope >= 1) {
    line("\tstyle\t\"ITALIC\"\n");
  } else if (copy->thick >= 1) {
    line("\tstyle\t\"BOLD\"\n");
  } else {
    line("\tstyle\t\"PLAIN\"\n");
  }
  line("}\n");
}
