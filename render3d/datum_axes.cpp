/*
 * Draws coordinate axes in the 3D model as lines with distance marks, numbers and a label giving
 * the origin's coordinates. The work has two stages: LayOutDatumAxes computes a list of DatumPiece
 * values without touching the database, then BuildDatumAxes converts them one by one into render
 * entities and puts these in one of the model's shading lists. Distances are multiplied onto the
 * direction vectors as they come, so the directions must have unit length for the marks to match
 * their numbers. Colours are picked from the caller's array by fixed position.
 */
#include "render3d/datum_axes.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

#include "document/database.h"
#include "entitygeom/text_geometry.h"
#include "platform/settings.h"
#include "render3d/shading_build.h"
#include "render3d/shading_converters.h"
#include "render3d/shading_dispatch.h"
#include "render3d/shading_model.h"
#include "store/primitives.h"

namespace {

// Must equal kMarkPitch * kLastMark (100 * 100) for the last mark to fall on the end of the axis
// line.
constexpr double kHalfAxis = 10000;
constexpr double kMarkPitch = 100;
constexpr int kLastMark = 100;
constexpr double kMinorMark = 200;
constexpr double kFifthMark = 250;
constexpr double kTenthMark = 350;
constexpr double kLabelOffset = 40;
// Added to x, y and z alike, so the leader is 144 * sqrt(3), about 249 units long.
constexpr double kLeader = 144;
// Mark labels: 300 paper units over the render scale, halved, in paper
// units; the coordinate label 120 model units.
constexpr double kMarkLabelPaperSize = 300 * 0.5;
constexpr double kCoordinateTextSize = 120;
// Text alignments: left middle and right middle of the block.
constexpr int kAlignLeftMiddle = 3;
constexpr int kAlignRightMiddle = 5;

Point3d Plus(const Point3d& a, const Point3d& b, double s) { return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s}; }
Point3d Negated(const Point3d& v) { return {-v.x, -v.y, -v.z}; }
// Compares squares, so the sign of z does not matter: (0.6, 0, 0.8) is vertical because 0.64 >
// 0.36. At exactly 45 degrees the answer is false.
bool MostlyVertical(const Point3d& v) { return v.z * v.z > v.x * v.x + v.y * v.y; }
// The vector, or its negation, whose y is negative (the vector itself when
// y is 0).
Point3d WithNegativeY(const Point3d& v) { return v.y > 0 ? Negated(v) : v; }
// The vector, or its negation, whose x is positive (the vector itself when
// x is 0).
Point3d WithPositiveX(const Point3d& v) { return v.x < 0 ? Negated(v) : v; }

std::string Blanks(const std::string& s) { return std::string(s.size(), ' '); }

// Rounds to a whole number: 1234.6 gives "1235", and -0.4 gives "-0".
std::string Coordinate(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

// One axis and the look of its marks. LayOutDatumAxes fills it by position, so the order of the
// fields must match the braces there.
struct AxisSpec {
  Point3d axis;
  Point3d mark1;
  Point3d mark2;
  uint32_t axisColour;
  uint32_t minorColour;
  // Used on every fifth labelled mark, that is at multiples of 5000 units, and not on the marks
  // numbered five.
  uint32_t fifthLabelColour;
  uint32_t labelColour;
  int extent;             // 0 both halves, 1 the positive half, negative: the negative half
  bool singleSideLabels;  // labels on the positive side only (from the origin's mark on)
  bool coordinateLabel;
};

void AddLine(std::vector<DatumPiece>& out, const Point3d& from, const Point3d& to, uint32_t colour) {
  DatumPiece piece;
  piece.kind = DatumPiece::Kind::kLine;
  piece.colour = colour;
  piece.from = from;
  piece.to = to;
  out.push_back(std::move(piece));
}

void AddLabel(std::vector<DatumPiece>& out, const std::string& text, const Point3d& position, const Point3d& along,
              const Point3d& up, int alignment, uint32_t colour) {
  DatumPiece piece;
  piece.kind = DatumPiece::Kind::kLabel;
  piece.colour = colour;
  piece.text = text;
  piece.position = position;
  piece.xDirection = along;
  piece.yDirection = up;
  piece.alignment = alignment;
  out.push_back(std::move(piece));
}

// The labels' up direction: the axis or its negation, upward for a mostly
// vertical axis, else pointing to +y (to -x when level across y).
Point3d LabelUp(const Point3d& a) {
  if (MostlyVertical(a)) return a.z >= 0 ? a : Negated(a);
  if (a.y != 0) return a.y > 0 ? a : Negated(a);
  return a.x < 0 ? a : Negated(a);
}

// The two labels of a labelled mark, beside its two mark lines.
void AddMarkLabels(std::vector<DatumPiece>& out, const AxisSpec& s, const Point3d& foot, const std::string& text,
                   uint32_t colour) {
  const Point3d up = LabelUp(s.axis);
  const Point3d& m1 = s.mark1;
  const Point3d& m2 = s.mark2;
  // The first label must read towards +x, or +y when x is 0. If mark1 points the other way, the
  // text direction is negated and the alignment changes to the right, so the text still extends
  // away from the axis: with mark1 (-1,0,0) it reads along (1,0,0) and ends 40 units from the
  // foot.
  const bool alongM1 = m1.x > 0 || (m1.x == 0 && m1.y > 0);
  AddLabel(out, text, Plus(foot, m1, kLabelOffset), alongM1 ? m1 : Negated(m1), up,
           alongM1 ? kAlignLeftMiddle : kAlignRightMiddle, colour);

  Point3d along2;
  int alignment2;
  // On a mostly vertical axis the second label follows the sign of its own x. On other axes the
  // choice made for the first label decides: right aligned and running down or level when that one
  // follows mark1, otherwise left aligned and running up or level.
  if (MostlyVertical(s.axis)) {
    along2 = m2.x > 0 ? m2 : Negated(m2);
    alignment2 = m2.x > 0 ? kAlignLeftMiddle : kAlignRightMiddle;
  } else if (alongM1) {
    along2 = m2.z <= 0 ? m2 : Negated(m2);
    alignment2 = kAlignRightMiddle;
  } else {
    along2 = m2.z > 0 ? m2 : Negated(m2);
    alignment2 = kAlignLeftMiddle;
  }
  AddLabel(out, text, Plus(foot, m2, kLabelOffset), along2, up, alignment2, colour);
}

void AddCoordinateLabel(std::vector<DatumPiece>& out, const Point3d& origin, const AxisSpec& s,
                        const uint32_t colours[kDatumColourCount]) {
  const Point3d end{origin.x + kLeader, origin.y + kLeader, origin.z + kLeader};
  const std::string x = Coordinate(origin.x);
  const std::string y = Coordinate(origin.y);
  const std::string z = Coordinate(origin.z);
  DatumPiece holder;
  holder.kind = DatumPiece::Kind::kCoordinateLabel;
  holder.colour = s.labelColour;
  holder.position = end;
  // Four strings share one position so that each number can have its own colour; blanks hold the
  // places of the others. For the origin (1200, -50, 0) the first is "(    ,   , )", and "-50"
  // follows six blanks, landing right after the first comma. This lines up only if a blank is as
  // wide as a digit. Colours 1, 3 and 5 are the minor mark colours of the three axes.
  holder.strings = {
      {"(" + Blanks(x) + "," + Blanks(y) + "," + Blanks(z) + ")", s.labelColour},
      {" " + x, colours[1]},
      {" " + Blanks(x) + " " + y, colours[3]},
      {" " + Blanks(x) + " " + Blanks(y) + " " + z, colours[5]},
  };
  out.push_back(std::move(holder));
  AddLine(out, origin, end, s.labelColour);
}

void AddDatumAxis(std::vector<DatumPiece>& out, const Point3d& origin, const AxisSpec& s,
                  const uint32_t colours[kDatumColourCount]) {
  const Point3d& a = s.axis;
  // Extent 0 runs from -10000 to 10000, 1 from the origin to 10000, and a negative one from -10000
  // to the origin.
  const Point3d start = s.extent < 1 ? Plus(origin, a, -kHalfAxis) : origin;
  const Point3d end = s.extent < 0 ? origin : Plus(origin, a, kHalfAxis);
  AddLine(out, start, end, s.axisColour);

  const bool positiveSide = s.extent >= 0;
  const bool negativeSide = s.extent < 1;
  const bool bothSidesLabelled = s.extent == 0 && !s.singleSideLabels;
  // When both sides are numbered the loop skips the origin, which would otherwise get its marks
  // and a zero from each side.
  for (int i = bothSidesLabelled ? 1 : 0; i <= kLastMark; ++i) {
    const double distance = kMarkPitch * i;
    // Mark 3 is minor and 200 long, mark 5 is 250, and mark 10 is 350 and may carry a number.
    const bool minor = i % 5 != 0;
    const bool tenth = i % 10 == 0;
    const uint32_t colour = minor ? s.minorColour : s.axisColour;
    const double length = minor ? kMinorMark : (tenth ? kTenthMark : kFifthMark);
    const uint32_t labelColour = i % 50 == 0 ? s.fifthLabelColour : s.labelColour;
    for (int side = 0; side < 2; ++side) {
      const bool positive = side == 0;
      if (positive ? !positiveSide : !negativeSide) continue;
      const Point3d foot = Plus(origin, a, positive ? distance : -distance);
      AddLine(out, foot, Plus(foot, s.mark1, length), colour);
      AddLine(out, foot, Plus(foot, s.mark2, length), colour);
      // Numbers stand only on every tenth mark, at 1000, 2000 and so on to 10000. An axis with
      // extent 1 and no single-side labels passes neither condition and so has marks without
      // numbers.
      if (!tenth || !(bothSidesLabelled || (s.singleSideLabels && positive))) continue;
      char text[32];
      const bool minus = !positive && s.extent == 0;
      // distance is not negative on either side, so the sign comes from the format: the foot at
      // -1000 gets "-1000".
      std::snprintf(text, sizeof text, minus ? "-%d" : "%d", static_cast<int>(distance));
      AddMarkLabels(out, s, foot, text, labelColour);
    }
  }
  if (s.coordinateLabel) AddCoordinateLabel(out, origin, s, colours);
}

// The part move's axis: its marks face up and towards the viewer.
void OneAxisMarks(const Point3d& d1, const Point3d& d2, const Point3d& n, Point3d* m1, Point3d* m2) {
  // For a mostly vertical axis the direction with the larger |y| becomes m2, turned to negative y;
  // a tie goes to the second branch. With d1 (0,0,1) and d2 (1,0,0), n lies along y, so m1 is
  // (1,0,0) and m2 is (0,-1,0). For other axes m2 is d2 or its negation, whichever does not point
  // down.
  if (MostlyVertical(d1) && std::abs(d2.y) > std::abs(n.y)) {
    *m1 = n.y == 0 ? WithPositiveX(n) : WithNegativeY(n);
    *m2 = WithNegativeY(d2);
  } else if (MostlyVertical(d1)) {
    *m1 = d2.y == 0 ? WithPositiveX(d2) : WithNegativeY(d2);
    *m2 = WithNegativeY(n);
  } else {
    *m1 = n.y == 0 ? WithPositiveX(n) : WithNegativeY(n);
    *m2 = d2.z > 0 ? d2 : Negated(d2);
  }
}

// Converts one piece into a RenderEntity: 1 made, 0 nothing, -1 memory.
int ConvertPiece(Database& db, RenderEntity* entity, const DatumPiece& piece, const PText& style, double scale) {
  ShadingModel& model = ModelOf(db);
  switch (piece.kind) {
    case DatumPiece::Kind::kLine: {
      PLine line{};
      // Only the low 16 bits of a piece's colour survive, here and in the texts below.
      line.col = static_cast<uint16_t>(piece.colour);
      line.s[0] = piece.from.x;
      line.s[1] = piece.from.y;
      line.s[2] = piece.from.z;
      line.e[0] = piece.to.x;
      line.e[1] = piece.to.y;
      line.e[2] = piece.to.z;
      return ConvertPline(db, entity, &line, &model.defaultMeasureSize);
    }
    case DatumPiece::Kind::kLabel: {
      PText text = style;
      std::string bytes = piece.text;
      // PText points into this copy, which therefore has to outlive the conversion call.
      text.col = static_cast<uint16_t>(piece.colour);
      text.text = bytes.data();
      text.angle_mode = 2;  // in the plane of its two directions
      text.size_mode = 1;   // paper units
      // Dividing by the scale turns paper size into the size passed on: 150 at scale 1, 75 at
      // scale 2. The scale must not be 0.
      text.w = text.h = kMarkLabelPaperSize / scale;
      text.dec.p = static_cast<uint8_t>(piece.alignment);
      const Point3d* v[3] = {&piece.position, &piece.xDirection, &piece.yDirection};
      double* out[3] = {text.p, text.xv, text.yv};
      for (int k = 0; k < 3; ++k) {
        out[k][0] = v[k]->x;
        out[k][1] = v[k]->y;
        out[k][2] = v[k]->z;
      }
      return ConvertPtext(db, entity, &text, &model.defaultMeasureSize);
    }
    case DatumPiece::Kind::kCoordinateLabel:
      break;
  }
  // The coordinate label: the strings overlaid on billboards at the
  // leader's end, the first underlined in the label colour.
  int result = 0;
  // Only the first string, the brackets and commas, gets the underline, so it is not drawn four
  // times over.
  bool first = true;
  for (const auto& [string, colour] : piece.strings) {
    PText text = style;
    std::string bytes = string;
    text.col = static_cast<uint16_t>(colour);
    text.text = bytes.data();
    text.angle_mode = 0;  // a billboard
    text.size_mode = 0;   // model units
    text.w = text.h = kCoordinateTextSize;
    text.a = 0;
    text.dec.p = 0;
    if (first) {
      constexpr uint32_t kFrameShift = 29;
      constexpr uint32_t kUnderline = 1;
      // The frame style sits in the top three bits; they are cleared first so that a value from
      // the user's text style cannot mix with the underline.
      text.dec.flags = (text.dec.flags & ~(7u << kFrameShift)) | (kUnderline << kFrameShift);
      text.dec.col = static_cast<uint16_t>(piece.colour);
      first = false;
    } else {
      text.dec.flags &= ~(7u << 29);
    }
    text.p[0] = piece.position.x;
    text.p[1] = piece.position.y;
    text.p[2] = piece.position.z;
    const int made = ConvertPtext(db, entity, &text, &model.defaultMeasureSize);
    // One failing string fails the whole label, and the caller then drops the entity with the
    // strings already in it. A string that yields nothing is passed over.
    if (made < 0) return -1;
    if (made > 0) result = 1;
  }
  return result;
}

}  // namespace

std::vector<DatumPiece> LayOutDatumAxes(const Point3d& origin, const Point3d& d1, const Point3d& d2,
                                        const uint32_t colours[kDatumColourCount], int kind) {
  std::vector<DatumPiece> out;
  Point3d n{};
  // The third direction, perpendicular to both; d1 and d2 must not be parallel.
  UnitCrossProduct(d1, d2, &n);
  const uint32_t* c = colours;
  if (kind == kDatumThreeAxes || kind == kDatumHalfAxes) {
    // Three axes run both ways, with numbers; half axes run the positive way only, without them.
    // The origin's coordinate label goes with the first of the three axes alone, so it appears
    // once. A kind not handled here gives an empty list.
    const int extent = kind == kDatumThreeAxes ? 0 : 1;
    const bool label = kind == kDatumThreeAxes;
    AddDatumAxis(out, origin, {d1, n, d2, c[0], c[1], c[6], c[7], extent, false, label}, colours);
    // The cross product is negated to complete the usual set: d1 (1,0,0) and d2 (0,0,1) have the
    // product (0,-1,0), so this axis points to +y.
    AddDatumAxis(out, origin, {Negated(n), d1, d2, c[2], c[3], c[6], c[7], extent, false, false}, colours);
    AddDatumAxis(out, origin, {d2, d1, n, c[4], c[5], c[6], c[7], extent, false, false}, colours);
  } else if (kind == kDatumOneAxis) {
    Point3d m1{};
    Point3d m2{};
    OneAxisMarks(d1, d2, n, &m1, &m2);
    // Both halves are drawn, but numbers stand on the positive side only, starting with 0 at the
    // origin.
    AddDatumAxis(out, origin, {d1, m1, m2, c[0], c[1], c[6], c[7], 0, true, true}, colours);
  }
  return out;
}

void BuildDatumAxes(Database& db, const Point3d& origin, const Point3d& d1, const Point3d& d2,
                    const uint32_t colours[kDatumColourCount], int kind) {
  // Half axes live in the section list and the other kinds in the tool list, so building one sort
  // leaves the other list alone.
  const ShadingList list = kind == kDatumHalfAxes ? ShadingList::kSection : ShadingList::kTool;
  ClearShadingList(db, list, 0);
  ShadingModel& model = ModelOf(db);
  // Both are fields of the shared model and are not restored at the end.
  model.tempColour = 0;
  model.entityColour = 0;

  int textSet = 0;
  GetIniInt("ConfirmTextSet", textSet);
  PText style{};
  InitTextStyle(textSet, &style);
  const double scale = GetShadingTextScale(db);

  auto& entities = list == ShadingList::kSection ? model.sectionEntities : model.toolEntities;
  for (const DatumPiece& piece : LayOutDatumAxes(origin, d1, d2, colours, kind)) {
    std::unique_ptr<RenderEntity> entity(new (std::nothrow) RenderEntity);
    // Running out of memory, here or in the conversion, ends the loop but not the function: the
    // pieces already made stay in the list and are still announced below.
    if (!entity) break;
    const int made = ConvertPiece(db, entity.get(), piece, style, scale);
    if (made < 0) break;
    // An entity for which nothing was made is freed with its unique_ptr at the end of the pass.
    if (made > 0) entities.push_back(std::move(entity));
  }
  // Runs after the list is complete; the pointers are borrowed, as the model's list owns the
  // entities.
  for (RenderEntity* e : ShadingListEntities(db, list)) NotifyEntityAdded(db, *e);
  InvalidateWindows(db);
}
