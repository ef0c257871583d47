#include "document/rubber.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "document/view_canvas.h"
#include "entitygeom/primitive_style.h"
#include "platform/jtext.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/value_records.h"

namespace {

// Classes of the pseudo-entities.
constexpr uint16_t kRubberClassLine = 51;
constexpr uint16_t kClassCircle = 52;
constexpr uint16_t kClassArc = 53;
constexpr uint16_t kClassEllipse = 54;
constexpr uint16_t kClassEllipticArc = 55;
constexpr uint16_t kClassText = 56;
constexpr uint16_t kClassSurface = 58;

// Terminator types of lines and arcs.
constexpr uint32_t kTerminatorArrow = 2;
constexpr uint32_t kTerminatorReversedArrow = 3;

// The face name that selects the built-in vector font.
constexpr char kVectorFontName[] = "NARO FONT";

// A pseudo-entity: an entity record and the nodes of its subrecords, all on
// the caller's stack; the nodes point at subrecord blocks the caller keeps
// alive while the entity is drawn. Never stored, never freed.
class PseudoEntity {
 public:
  static constexpr int kMaxNodes = 16;

  PseudoEntity(int mode, int modeNumber, int layer, uint16_t classNo) {
    m_index.flags = (static_cast<uint32_t>(mode) & 3u) << 30 | (static_cast<uint32_t>(modeNumber) & 63u) << 24;
    m_index.layer = layer;
    m_index.classNo = classNo;
  }
  PseudoEntity(const PseudoEntity&) = delete;
  PseudoEntity& operator=(const PseudoEntity&) = delete;

  Index* Entity() { return &m_index; }

  // Appends one subrecord to the chain (no figure has more than the table
  // holds; one more would be left out).
  void Add(uint32_t kind, void* data, size_t length) {
    if (m_count == kMaxNodes) return;
    SubrecordNode& node = m_nodes[m_count++];
    node = SubrecordNode{kind, static_cast<int32_t>(length), data, nullptr};
    if (m_index.lastSubrecord) {
      m_index.lastSubrecord->next = &node;
    } else {
      m_index.firstSubrecord = &node;
    }
    m_index.lastSubrecord = &node;
  }
  template <typename Block>
  void Add(uint32_t kind, Block* block) {
    Add(kind, block, sizeof(Block));
  }

 private:
  Index m_index{};
  SubrecordNode m_nodes[kMaxNodes]{};
  int m_count = 0;
};

// Drawing units per device pixel on the canvas.
double PixelSize(const ViewCanvas* canvas) {
  const double scale = canvas->m_dScaleX;
  return scale != 0.0 ? 1.0 / std::fabs(scale) : 1.0;
}

void Store(const Point3d& p, double out[3]) {
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}
Point3d Plus(const Point3d& a, const Point3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3d Minus(const Point3d& a, const Point3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3d Times(const Point3d& a, double f) { return {a.x * f, a.y * f, a.z * f}; }
double RubberLength(const Point3d& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
Point3d Unit(const Point3d& a) {
  Point3d u;
  (void)NormalizeVector(a, &u);  // (void): a zero vector stays zero, which draws a point
  return u;
}

void SetLine(PLine* line, double x1, double y1, double z1, double x2, double y2, double z2) {
  line->s[0] = x1;
  line->s[1] = y1;
  line->s[2] = z1;
  line->e[0] = x2;
  line->e[1] = y2;
  line->e[2] = z2;
}
void SetLine(PLine* line, const Point3d& a, const Point3d& b) { SetLine(line, a.x, a.y, a.z, b.x, b.y, b.z); }

uint32_t Terminators(uint32_t start, uint32_t end) {
  return (start & 0x3Fu) << kMeaStartShift | (end & 0x3Fu) << kMeaEndShift;
}

// The six strokes of a hatched corner mark at the top-left corner (l, t)
// of a box and, turned by 180 degrees, at its bottom-right corner (r, b),
// for a band of width g: twelve lines as x1, y1, x2, y2.
void CornerMarkStrokes(double l, double t, double r, double b, double g, double out[12][4]) {
  // The strokes at the top-left corner as offsets in units of g; the
  // bottom-right ones are the same offsets negated.
  static constexpr double kStrokes[6][4] = {{-1, 0.5, -0.5, 1},  {-1, -0.5, 0.5, 1}, {-1, -1.5, 0, -0.5},
                                            {-1, -2.5, 0, -1.5}, {0.5, 0, 1.5, 1},   {1.5, 0, 2.5, 1}};
  for (int i = 0; i < 6; ++i) {
    const double* k = kStrokes[i];
    out[i][0] = l + k[0] * g;
    out[i][1] = t + k[1] * g;
    out[i][2] = l + k[2] * g;
    out[i][3] = t + k[3] * g;
    out[6 + i][0] = r - k[0] * g;
    out[6 + i][1] = b - k[1] * g;
    out[6 + i][2] = r - k[2] * g;
    out[6 + i][3] = b - k[3] * g;
  }
}

// Copies a Shift-JIS text into an EUC-JP buffer of `size` bytes; a text
// too long for it is cut (a character cut in half is dropped).
constexpr size_t kTextBytes = 1024;
void SjisToEucBounded(const char* sjis, char* out, size_t size) {
  char source[kTextBytes / 2];
  const size_t room = std::min(sizeof source - 1, (size - 1) / 2);
  const size_t n = std::min(std::strlen(sjis), room);
  std::memcpy(source, sjis, n);
  source[n] = '\0';
  (void)SjisToEucString(source, out);  // (void): both buffers are ours and distinct
}

void SetFaceName(PText* text) { std::memcpy(text->facename, kVectorFontName, sizeof kVectorFontName); }

}  // namespace

// ---- BaseRubber

BaseRubber::BaseRubber(int xorMode) : m_bXorMode(xorMode) {}

BaseRubber::~BaseRubber() { DetachAll(); }

void BaseRubber::AddCanvas(ViewCanvas* canvas) {
  if (canvas && std::find(m_canvases.begin(), m_canvases.end(), canvas) == m_canvases.end()) {
    m_canvases.push_back(canvas);
  }
}

void BaseRubber::RemoveCanvas(ViewCanvas* canvas) {
  const auto it = std::find(m_canvases.begin(), m_canvases.end(), canvas);
  if (it != m_canvases.end()) m_canvases.erase(it);
}

void BaseRubber::DetachAll() {
  // Each canvas takes itself out of the list through RemoveCanvas; a canvas
  // that does not (the base view canvas keeps no rubbers) is dropped here.
  while (!m_canvases.empty()) {
    ViewCanvas* canvas = m_canvases.back();
    canvas->RemoveRubber(this);
    if (!m_canvases.empty() && m_canvases.back() == canvas) m_canvases.pop_back();
  }
}

void BaseRubber::Redraw() {
  if (!m_bVisible) return;
  for (ViewCanvas* canvas : m_canvases) {
    if (m_bXorMode) {
      (void)Draw(canvas);  // an XOR draw is never abandoned
    } else {
      canvas->PostRefresh();
    }
  }
}

void BaseRubber::Erase() {
  if (!m_bVisible || !m_bXorMode) return;
  for (ViewCanvas* canvas : m_canvases) (void)Draw(canvas);
}

void BaseRubber::SetVisible(int visible) {
  if ((visible != 0) == (m_bVisible != 0)) return;
  m_bVisible = visible;
  for (ViewCanvas* canvas : m_canvases) {
    if (m_bXorMode) {
      (void)Draw(canvas);
    } else {
      canvas->PostRefresh();
    }
  }
}

void BaseRubber::SetColor(int colour) {
  if (colour == m_nColor) return;
  Erase();
  m_nColor = colour;
  Redraw();
}

void BaseRubber::SetLinePattern(int pattern) {
  if (pattern == m_nLinePattern) return;
  Erase();
  m_nLinePattern = pattern;
  Redraw();
}

void BaseRubber::SetPenWidth(int width) {
  if (width == m_nPenWidth) return;
  Erase();
  m_nPenWidth = width;
  Redraw();
}

void BaseRubber::SetXorMode(int xorMode) {
  if (xorMode == m_bXorMode) return;
  Erase();
  // Out of bitmap mode the canvases' frames still show it: their next pass
  // composes them without it.
  if (m_bVisible && !m_bXorMode) {
    for (ViewCanvas* canvas : m_canvases) canvas->PostRefresh();
  }
  m_bXorMode = xorMode;
  Redraw();
}

int BaseRubber::DrawPseudoEntity(ViewCanvas* canvas, Index* entity, int colour, int pattern, int width, int flags) {
  if (!canvas) return 0;
  if (m_bXorMode) {
    (void)canvas->DrawEntityXor(entity, colour, pattern, width, flags);
    return 0;
  }
  return canvas->DrawEntityToRubberBitmap(entity, colour, pattern, width, flags);
}

// ---- RectRubber

RectRubber::RectRubber() : BaseRubber(1) {}

RectRubber::~RectRubber() { DetachAll(); }

int RectRubber::Draw(ViewCanvas* canvas) {
  if (!canvas) return 0;
  PseudoEntity entity(0, 0, kRubberLayer, kRubberClassLine);
  // A sheet's rectangle carries the sheet as its mode number; any other
  // screen goes into the entity number, so that only canvases of that
  // screen show it.
  if (m_nScreen >= 1 && m_nScreen <= 63) {
    entity.Entity()->flags = static_cast<uint32_t>(m_nScreen) << 24;
  } else {
    entity.Entity()->no = static_cast<uint32_t>(m_nScreen);
    entity.Entity()->flags = m_nScreen < 0 ? 0x7FFFFFu : 0u;
  }
  PLine lines[16]{};
  SetLine(&lines[0], m_dX1, m_dY1, 0, m_dX1, m_dY2, 0);
  SetLine(&lines[1], m_dX1, m_dY2, 0, m_dX2, m_dY2, 0);
  SetLine(&lines[2], m_dX2, m_dY2, 0, m_dX2, m_dY1, 0);
  SetLine(&lines[3], m_dX2, m_dY1, 0, m_dX1, m_dY1, 0);
  if (m_nDecoration != 0) {
    const bool inside = (m_nDecoration & 1) != 0;
    const bool small = (m_nDecoration & 4) != 0;
    const double g = 15.0 * PixelSize(canvas);
    const double h = ((inside ? 4 : 2) + (small ? 0 : 1)) * g;
    if (std::fabs(m_dX2 - m_dX1) >= h && std::fabs(m_dY2 - m_dY1) >= h) {
      double l = std::min(m_dX1, m_dX2), r = std::max(m_dX1, m_dX2);
      double b = std::min(m_dY1, m_dY2), t = std::max(m_dY1, m_dY2);
      // Marks inside move in from the corners; marks outside move out.
      const double d = inside ? -(small ? 0.8 : 1.5) * g : (small ? -0.2 : 0.5) * g;
      l -= d;
      r += d;
      b -= d;
      t += d;
      double strokes[12][4];
      CornerMarkStrokes(l, t, r, b, g, strokes);
      for (int i = 0; i < 12; ++i) {
        SetLine(&lines[4 + i], strokes[i][0], strokes[i][1], 0, strokes[i][2], strokes[i][3], 0);
      }
    }
  }
  for (PLine& line : lines) entity.Add(kKindPline, &line);
  // Always solid, whatever the rubber's line pattern.
  return DrawPseudoEntity(canvas, entity.Entity(), m_nColor, 1, m_nPenWidth, m_nDrawFlags);
}

void RectRubber::SetGeometry(int screen, double x1, double y1, double x2, double y2) {
  Erase();
  m_nScreen = screen;
  m_dX1 = x1;
  m_dY1 = y1;
  m_dX2 = x2;
  m_dY2 = y2;
  Redraw();
}

void RectRubber::SetCorner(double x2, double y2) {
  Erase();
  m_dX2 = x2;
  m_dY2 = y2;
  Redraw();
}

void RectRubber::SetDecoration(int type) {
  static constexpr int kDecorations[] = {1, 5, 2, 6};
  if (type >= 0 && type < 4) m_nDecoration = kDecorations[type];
}

// ---- EntRubber

EntRubber::EntRubber() : BaseRubber(0) {}

EntRubber::~EntRubber() { DetachAll(); }

int EntRubber::Draw(ViewCanvas* canvas) {
  if (!canvas) return 0;
  for (Index* entity = m_pEntity; entity; entity = m_bFollowChain ? entity->next : nullptr) {
    if (DrawPseudoEntity(canvas, entity, m_nColor, m_nLinePattern, m_nPenWidth, 0) != 0) return 1;
  }
  return 0;
}

void EntRubber::SetEntities(Index* entity, int followChain) {
  Erase();
  m_pEntity = entity;
  m_bFollowChain = followChain;
  m_nElementCount = 0;
  for (const Index* e = entity; e; e = followChain ? e->next : nullptr) m_nElementCount += CountShownPrimitives(e);
  Redraw();
}

int CountShownPrimitives(const Index* entity) {
  if (!entity) return 0;
  int count = 0;
  for (const SubrecordNode* node = entity->firstSubrecord; node; node = node->next) {
    int flags = 0, colour = 0, pattern = 0, width = 0;
    if (GetPrimitiveStyle(static_cast<int32_t>(node->kind), node->data, &flags, &colour, &pattern, &width) == 0 &&
        (flags & 1) == 0) {
      ++count;
    }
  }
  return count;
}

// ---- PrimRubber

namespace {

// The blocks a PrimRubber pseudo-entity may point at, zeroed for each draw.
struct PrimBlocks {
  PLine lines[13];
  PPoint point;
  PCircle circle;
  PArc arc;
  PEllipse ellipse;
  PEllipArc ellipticArc;
  SRectangle rectangle;
  SFan fan;
  SPolygon polygon;
  SBall ball;
  MeasureSizeRecord sizes;
  PText text;
  char textBytes[kTextBytes];  // EUC-JP
};

// The values of one figure that kind 19 takes from its point list instead
// of the rubber's fields.
struct FigureParams {
  Point3d p0, p1, p2;
  int modeNumber;
  double px;      // drawing units per pixel
  double pxView;  // the same divided by the view scale
};

constexpr uint16_t kKindClass[20] = {0,
                                     kRubberClassLine,
                                     kRubberClassLine,
                                     kClassSurface,
                                     kClassCircle,
                                     kClassArc,
                                     kClassSurface,
                                     kClassEllipse,
                                     kClassEllipticArc,
                                     kClassSurface,
                                     kRubberClassLine,
                                     kClassSurface,
                                     kClassSurface,
                                     kRubberClassLine,
                                     kRubberClassLine,
                                     kRubberClassLine,
                                     kRubberClassLine,
                                     kRubberClassLine,
                                     kClassText,
                                     kRubberClassLine};

// The solid's normal: unit(P3 x P4).
Point3d SolidNormal(const PrimRubber& r) {
  Point3d normal;
  UnitCrossProduct(r.m_p3, r.m_p4, &normal);
  return normal;
}

// The in-plane y axis of a curve whose normal is P4: normal x P3, so that
// P3, y and the normal form a right-handed frame.
Point3d CurveYAxis(const PrimRubber& r) {
  Point3d y;
  UnitCrossProduct(r.m_p4, r.m_p3, &y);
  return y;
}

void FillRectangle(const PrimRubber& r, const FigureParams& f, SRectangle* rect) {
  Store(f.p0, rect->o);
  Store(r.m_p3, rect->x);
  Store(SolidNormal(r), rect->z);
  rect->r[0] = r.m_v0;
  rect->r[1] = r.m_v1;
}

// Kind 12's corner marks in the rectangle's own frame, or none when the
// rectangle is too small for them.
void FillRectangleMarks(const PrimRubber& r, const FigureParams& f, PLine lines[12]) {
  const double e = 15.0 * f.pxView;
  const int inside = r.m_n & 1;
  const int small = (r.m_n >> 2) & 1;
  double w = r.m_v0, h = r.m_v1;
  const double least = e * (inside ? 2 : 4) + e * small;
  if (w < least || h < least) return;
  if (inside) {
    w += e * small;
    h += e * small;
  } else {
    w -= e * (2 + small);
    h -= e * (2 + small);
  }
  Matrix4d toFrame, fromFrame;
  AxisFrameMatricesZ(r.m_p3, SolidNormal(r), &toFrame, &fromFrame);
  const Point3d c = TransformedPoint(f.p0, toFrame);
  double strokes[12][4];
  CornerMarkStrokes(c.x - w / 2, c.y + h / 2, c.x + w / 2, c.y - h / 2, e, strokes);
  for (int i = 0; i < 12; ++i) {
    SetLine(&lines[i], TransformedPoint({strokes[i][0], strokes[i][1], c.z}, fromFrame),
            TransformedPoint({strokes[i][2], strokes[i][3], c.z}, fromFrame));
  }
}

void FillDimensionSizes(MeasureSizeRecord* sizes, double px, double round) {
  sizes->arrow_w = 12 * px;
  sizes->arrow_h = 6 * px;
  sizes->round = round;
  sizes->text_w = 12 * px;
  sizes->text_h = 12 * px;
}

// Kind 15 (and each figure of kind 19): the dimension line offset from the
// measured points, its two extension lines and the dimension settings.
void BuildLinearDimension(const PrimRubber& r, const FigureParams& f, PrimBlocks* b, PseudoEntity* entity) {
  const Point3d v = Times(f.p2, r.m_n * f.pxView);
  const Point3d w = Times(f.p2, (r.m_n + 12) * f.pxView);
  SetLine(&b->lines[0], Plus(f.p0, v), Plus(f.p1, v));
  b->lines[0].mea = Terminators(kTerminatorArrow, kTerminatorArrow) | (r.m_f ? kMeaN : 0u);
  SetLine(&b->lines[1], f.p0, Plus(f.p0, w));
  SetLine(&b->lines[2], f.p1, Plus(f.p1, w));
  FillDimensionSizes(&b->sizes, f.px, r.m_v4);
  entity->Add(kKindPline, &b->lines[0]);
  entity->Add(kKindMeasuresize, &b->sizes);
  entity->Add(kKindPline, &b->lines[1]);
  entity->Add(kKindPline, &b->lines[2]);
}

// Builds the pseudo-entity of kinds 1..17; false when the figure draws
// nothing.
bool BuildFigure(const PrimRubber& r, int kind, const FigureParams& f, PrimBlocks* b, PseudoEntity* entity) {
  switch (kind) {
    case 1:
      Store(f.p0, b->point.p);
      b->point.typ = static_cast<uint16_t>(r.m_n);
      entity->Add(kKindPpoint, &b->point);
      return true;
    case 2:
      SetLine(&b->lines[0], f.p0, f.p1);
      entity->Add(kKindPline, &b->lines[0]);
      return true;
    case 3:
    case 12:
      FillRectangle(r, f, &b->rectangle);
      entity->Add(kKindSrectangle, &b->rectangle);
      if (kind == 12) {
        FillRectangleMarks(r, f, b->lines);
        for (int i = 0; i < 12; ++i) entity->Add(kKindPline, &b->lines[i]);
      }
      return true;
    case 4:
      Store(f.p0, b->circle.o);
      b->circle.r[0] = b->circle.r[1] = r.m_v0;
      Store(r.m_p3, b->circle.x);
      Store(CurveYAxis(r), b->circle.y);
      entity->Add(kKindPcircle, &b->circle);
      return true;
    case 5:
      Store(f.p0, b->arc.o);
      b->arc.r[0] = b->arc.r[1] = r.m_v0;
      Store(r.m_p3, b->arc.x);
      Store(CurveYAxis(r), b->arc.y);
      b->arc.s = r.m_v2;
      b->arc.e = r.m_v3;
      entity->Add(kKindParc, &b->arc);
      return true;
    case 6:
      Store(f.p0, b->fan.o);
      Store(r.m_p3, b->fan.x);
      Store(SolidNormal(r), b->fan.z);
      b->fan.r[0] = b->fan.r[1] = r.m_v0;
      b->fan.s = r.m_v2;
      b->fan.e = r.m_v3;
      entity->Add(kKindSfan, &b->fan);
      return true;
    case 7:
      Store(f.p0, b->ellipse.o);
      b->ellipse.r[0] = r.m_v0;
      b->ellipse.r[1] = r.m_v1;
      Store(r.m_p3, b->ellipse.x);
      Store(CurveYAxis(r), b->ellipse.y);
      entity->Add(kKindPellipse, &b->ellipse);
      return true;
    case 8:
      Store(f.p0, b->ellipticArc.o);
      b->ellipticArc.r[0] = r.m_v0;
      b->ellipticArc.r[1] = r.m_v1;
      Store(r.m_p3, b->ellipticArc.x);
      Store(CurveYAxis(r), b->ellipticArc.y);
      b->ellipticArc.s = r.m_v2;
      b->ellipticArc.e = r.m_v3;
      entity->Add(kKindPelliparc, &b->ellipticArc);
      return true;
    case 9:
      Store(f.p0, b->polygon.o);
      Store(r.m_p3, b->polygon.x);
      Store(SolidNormal(r), b->polygon.z);
      b->polygon.r = r.m_v0;
      b->polygon.n = r.m_n;
      entity->Add(kKindSpolygon, &b->polygon);
      return true;
    case 10:
      SetLine(&b->lines[0], f.p0, Plus(f.p0, Times(Unit(Minus(f.p1, f.p0)), 72 * f.pxView)));
      b->lines[0].mea = Terminators(static_cast<uint32_t>(r.m_t1), static_cast<uint32_t>(r.m_t2));
      b->sizes.dot = 6 * f.px;
      b->sizes.arrow_w = 24 * f.px;
      b->sizes.arrow_h = 12 * f.px;
      entity->Add(kKindPline, &b->lines[0]);
      entity->Add(kKindMeasuresize, &b->sizes);
      return true;
    case 11:
      Store(f.p0, b->ball.o);
      // A radius in device millimetres is stored negative.
      b->ball.r = r.m_f && r.m_v0 > 0 ? -r.m_v0 : r.m_v0;
      b->ball.head.sur = (static_cast<uint32_t>(r.m_n) << kSurFillShift) & kSurFillMask;
      entity->Add(kKindSball, &b->ball);
      return true;
    case 13: {
      // Legs longer than three arrow lengths (k = 6 pixels) get arrows and
      // a small parallelogram in the corner.
      const double limit = 18 * f.pxView;
      const double leg1 = RubberLength(Minus(f.p0, f.p1)), leg2 = RubberLength(Minus(f.p1, f.p2));
      SetLine(&b->lines[0], f.p0, f.p1);
      SetLine(&b->lines[1], f.p1, f.p2);
      if (leg1 > limit) b->lines[0].mea |= Terminators(kTerminatorArrow, 0);
      if (leg2 > limit) b->lines[1].mea |= Terminators(0, kTerminatorArrow);
      if (leg2 < 0.1) b->lines[0].mea |= Terminators(0, kTerminatorArrow);
      if (leg1 > limit && leg2 > limit) {
        const double side = 12 * f.pxView;
        const Point3d u1 = Times(Unit(Minus(f.p0, f.p1)), side), u2 = Times(Unit(Minus(f.p2, f.p1)), side);
        const Point3d corner = Plus(Plus(f.p1, u1), u2);
        SetLine(&b->lines[2], Plus(f.p1, u1), corner);
        SetLine(&b->lines[3], Plus(f.p1, u2), corner);
      }
      b->sizes.arrow_w = 12 * f.px;
      b->sizes.arrow_h = 6 * f.px;
      for (int i = 0; i < 4; ++i) entity->Add(kKindPline, &b->lines[i]);
      entity->Add(kKindMeasuresize, &b->sizes);
      return true;
    }
    case 14:
      SetLine(&b->lines[0], f.p0, f.p1);
      b->lines[0].mea =
          Terminators(static_cast<uint32_t>(r.m_t1), static_cast<uint32_t>(r.m_t2)) | (r.m_f ? kMeaN : 0u);
      b->sizes.dot = 4 * f.px;
      FillDimensionSizes(&b->sizes, f.px, r.m_v4);
      entity->Add(kKindPline, &b->lines[0]);
      entity->Add(kKindMeasuresize, &b->sizes);
      return true;
    case 15:
      BuildLinearDimension(r, f, b, entity);
      return true;
    case 16: {
      const Point3d d = Minus(f.p1, f.p0);
      if (std::fabs(d.x) <= kLengthTolerance && std::fabs(d.y) <= kLengthTolerance &&
          std::fabs(d.z) <= kLengthTolerance) {
        return false;
      }
      const double e = r.m_n * f.px;
      double a = RadToDeg(std::atan2(d.y, d.x));
      if (a < 0) a += 360.0;
      if (a >= 360.0) a -= 360.0;
      Store(f.p0, b->arc.o);
      b->arc.r[0] = b->arc.r[1] = 0.75 * e;
      Store({1, 0, 0}, b->arc.x);
      Store({0, 1, 0}, b->arc.y);  // normal (0, 0, 1)
      if (a <= 180.1) {
        b->arc.s = 0;
        b->arc.e = a;
      } else {
        b->arc.s = a;
        b->arc.e = 360.0;
      }
      const uint32_t end = a < 20 || a > 340 ? kTerminatorReversedArrow : kTerminatorArrow;
      b->arc.mea = Terminators(end, end);
      FillDimensionSizes(&b->sizes, f.px, 0.1);
      SetLine(&b->lines[0], f.p0, Plus(f.p0, {e, 0, 0}));
      SetLine(&b->lines[1], f.p0, Plus(f.p0, Times(Unit(d), e)));
      entity->Add(kKindParc, &b->arc);
      entity->Add(kKindMeasuresize, &b->sizes);
      entity->Add(kKindPline, &b->lines[0]);
      entity->Add(kKindPline, &b->lines[1]);
      return true;
    }
    case 17: {
      const uint16_t pen = static_cast<uint16_t>(r.GetPenWidth() << 8);
      SetLine(&b->lines[0], f.p0, f.p1);
      b->lines[0].sty = static_cast<uint16_t>(pen | (r.GetLinePattern() & 0xFF));
      SjisToEucBounded(r.m_text.c_str(), b->textBytes, sizeof b->textBytes);
      b->text.text = b->textBytes;
      Store(Times(Plus(f.p0, f.p1), 0.5), b->text.p);
      b->text.dec.p = 1;
      const Point3d d = Minus(f.p1, f.p0);
      b->text.a = RadToDeg(std::atan2(d.y, d.x));
      b->text.w = b->text.h = 16 * f.px;
      b->text.sty = static_cast<uint16_t>(pen | 1);
      SetFaceName(&b->text);
      entity->Add(kKindPline, &b->lines[0]);
      entity->Add(kKindPtext, &b->text);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

PrimRubber::PrimRubber() : BaseRubber(1) {}

PrimRubber::~PrimRubber() { DetachAll(); }

int PrimRubber::Draw(ViewCanvas* canvas) {
  if (!canvas || m_nKind < 1 || m_nKind > 19) return 0;
  const double px = PixelSize(canvas);
  if (m_nKind == 12 && m_dViewScale == 0.0) m_dViewScale = 1.0;
  const double viewScale = m_dViewScale != 0.0 ? m_dViewScale : 1.0;
  // Kinds 12 and 13 draw solid lines, 17 and 18 with their subrecords' own
  // pen words, the others in the rubber's line pattern.
  const int pattern = m_nKind == 12 || m_nKind == 13 ? 1 : m_nKind == 17 || m_nKind == 18 ? 0 : m_nLinePattern;
  if (m_nKind == 18) {
    // One label per whole triple (position, direction, value).
    const char* caption = Jp("最大角度 ");
    for (size_t i = 0; i + 3 <= m_points.size(); i += 3) {
      const Point3d& a = m_points[i];
      const Point3d& b = m_points[i + 1];
      const Point3d& c = m_points[i + 2];
      PseudoEntity entity(m_nMode, m_nModeNumber, m_nLayer, kClassText);
      PText text{};
      char sjis[64];
      char euc[2 * sizeof sjis + 1];
      std::snprintf(sjis, sizeof sjis, "%s%.2lf", caption, c.x);
      SjisToEucBounded(sjis, euc, sizeof euc);
      text.text = euc;
      Store(a, text.p);
      text.dec.p = 7;
      text.a = RadToDeg(std::atan2(b.y, b.x));
      text.w = text.h = 14 * px;
      text.sty = static_cast<uint16_t>(m_nPenWidth << 8 | 1);
      SetFaceName(&text);
      entity.Add(kKindPtext, &text);
      if (DrawPseudoEntity(canvas, entity.Entity(), m_nColor, pattern, m_nPenWidth, m_nDrawFlags) != 0) return 1;
    }
    return 0;
  }
  if (m_nKind == 19) {
    // One linear dimension per whole quadruple (the two measured points,
    // the view scale in the third's x, the offset direction) that has a
    // mode number.
    for (size_t i = 0, n = 0; i + 4 <= m_points.size() && 2 * n < m_modeNumbers.size(); i += 4, ++n) {
      const double scale = m_points[i + 2].x != 0.0 ? m_points[i + 2].x : 1.0;
      const FigureParams f{m_points[i], m_points[i + 1], m_points[i + 3], static_cast<int>(m_modeNumbers[2 * n]),
                           px,          px / scale};
      PseudoEntity entity(m_nMode, f.modeNumber, m_nLayer, kRubberClassLine);
      PrimBlocks blocks{};
      BuildLinearDimension(*this, f, &blocks, &entity);
      if (DrawPseudoEntity(canvas, entity.Entity(), m_nColor, pattern, m_nPenWidth, m_nDrawFlags) != 0) return 1;
    }
    return 0;
  }
  const FigureParams f{m_p0, m_p1, m_p2, m_nModeNumber, px, px / viewScale};
  PseudoEntity entity(m_nMode, m_nModeNumber, m_nLayer, kKindClass[m_nKind]);
  PrimBlocks blocks{};
  if (!BuildFigure(*this, m_nKind, f, &blocks, &entity)) return 0;
  return DrawPseudoEntity(canvas, entity.Entity(), m_nColor, pattern, m_nPenWidth, m_nDrawFlags);
}
void PrimRubber::SetBall(int mode, int modeNumber, const Point3d& centre, double radius, int deviceMm,
                         int fillCategory) {
  Erase();
  m_nKind = 11;
  m_nMode = mode;
  m_nModeNumber = modeNumber;
  m_p0 = centre;
  m_v0 = radius;
  m_f = deviceMm;
  m_n = fillCategory;
  Redraw();
}

void PrimRubber::SetRectangle(int mode, int modeNumber, const Point3d& centre, const Point3d& widthDirection,
                              const Point3d& reference, double width, double height) {
  Erase();
  m_nKind = 3;
  m_nMode = mode;
  m_nModeNumber = modeNumber;
  m_p0 = centre;
  m_p3 = widthDirection;
  m_p4 = reference;
  m_v0 = width;
  m_v1 = height;
  Redraw();
}

void PrimRubber::SetAngleLegs(int mode, int modeNumber, const Point3d& p0, const Point3d& p1, const Point3d& p2,
                              double viewScale) {
  Erase();
  m_nKind = 13;
  m_nMode = mode;
  m_nModeNumber = modeNumber;
  m_p0 = p0;
  m_p1 = p1;
  m_p2 = p2;
  m_dViewScale = mode == 0 ? 1.0 : viewScale;
  Redraw();
}

void PrimRubber::SetLayer(int layer) {
  if (layer == m_nLayer) return;
  Erase();
  m_nLayer = layer;
  Redraw();
}
