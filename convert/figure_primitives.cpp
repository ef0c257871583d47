// 2D figures kept as plain drawing entities, and the converter's style
// mapping: 2D colours to palette numbers, line fonts to line patterns, pen
// widths to pens, 2D layers to 3D layers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "convert/figure_services.h"
#include "convert/middle_file.h"
#include "convert/new_entities.h"
#include "convert/open_vamo2d.h"
#include "convert/primitive_converter.h"
#include "document/database.h"
#include "entitygeom/primitive_extents.h"
#include "entitygeom/text_geometry.h"
#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "geometry/vector.h"
#include "handover/pen_tables.h"
#include "platform/color_palette.h"
#include "platform/jtext.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

// One tolerance serves coordinates, radii and, in ArcAngles, degrees. Changing it also moves the
// point at which an arc turns into a full circle.
constexpr double kCoincidence = 0.001;

constexpr int32_t kClassPoint = 50;
constexpr int32_t kClassCircle = 52;
constexpr int32_t kClassArc = 53;
constexpr int32_t kClassEllipse = 54;
constexpr int32_t kClassEllipticArc = 55;
constexpr int32_t kFigurePrimitivesClassText = 56;

// Figures drawn by these classes carry outlines that duplicate their
// regions; their outline polylines are left out.
constexpr uint32_t kOutlineFreeClassA = 9228;
constexpr uint32_t kOutlineFreeClassB = 9229;

constexpr int kSymbolLayer = 1024;
// Applies to the Shift-JIS text before its conversion to EUC, so the converted text may be longer
// than this.
constexpr size_t kMaxTextBytes = 1000;
// A name must be shorter than this, so 31 bytes is the longest name looked up. Longer names leave
// the text without a face name.
constexpr size_t kMaxFontNameBytes = 32;

// Words of the polylines made here.
constexpr uint32_t kOutlineSur = 0x10u;
// Bits 5 to 20 stay clear here because ConvertPolyline puts the palette number of the region
// there.
constexpr uint32_t kRegionSur = (1u << 21) | (1u << 30) | (1u << 31);
// Words of the texts made here.
constexpr uint32_t kTextVerticalBit = 1u << 2;
constexpr uint32_t kTextFlagSet = 1u << 28;
constexpr uint32_t kTextFlagClear = 1u << 27;
constexpr uint8_t kTextByAxes = 2;
// End-mark fields of the mark word.
constexpr int kMarkEndShift = 13;
constexpr int kMarkStartShift = 19;
// Six bits per end: shift 13 covers bits 13 to 18 and shift 19 covers bits 19 to 24, so the two
// fields lie side by side without overlapping.
constexpr uint32_t kMarkField = 0x3Fu;

bool IsZero(double v) { return std::fabs(v) <= kCoincidence; }

// Compares each axis by itself, not the distance. Points that differ by 0.001 on all three axes
// still coincide, although they are about 0.0017 apart. The relation does not carry over a chain
// of points, which matters in ThinPoints.
bool Coincide(const FPoint& a, const FPoint& b) {
  return std::fabs(a.x - b.x) <= kCoincidence && std::fabs(a.y - b.y) <= kCoincidence &&
         std::fabs(a.z - b.z) <= kCoincidence;
}

void Put(double out[3], const FPoint& p) {
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}

FPoint Get(const double in[3]) { return FPoint(in[0], in[1], in[2]); }

// The polar angle of the vector in degrees, reduced to [0, 360).
double PlanAngle(const FPoint& v) { return NormalizeAngleDeg(v.GetAngleXY()); }

// The start and end angles of an arc from its end points, the end beyond
// the start; true when the arc closes into a full turn.
bool ArcAngles(const FPoint& start, const FPoint& end, const FPoint& centre, double* a, double* b) {
  *a = PlanAngle(start - centre);
  *b = PlanAngle(end - centre);
  // Both angles lie in [0, 360), so one turn is enough to put the end beyond the start. From 350
  // to 10 the end becomes 370 and the span 20. Equal angles give a span of 360, a full turn and
  // not an empty arc.
  if (*a >= *b) *b += 360.0;
  const double span = *b - *a;
  // The second test also closes arcs that miss the full turn by a hair: 0 to 359.9995 leaves a gap
  // of 0.0005 degrees and counts as closed.
  return span > 360.0 || 360.0 - span <= kCoincidence;
}

// Clears the six bits before setting them, so a later mark replaces an earlier one and a code of 0
// removes it. The other end's field and the remaining bits of the word stay as they were.
void SetMark(uint32_t* word, int shift, int code) {
  *word = (*word & ~(kMarkField << shift)) | ((static_cast<uint32_t>(code) & kMarkField) << shift);
}

// Points without neighbours that coincide with the last kept one.
FPointArray ThinPoints(const FPointArray& points) {
  FPointArray kept;
  for (const FPoint& p : points) {
    // Compares with the last kept point, not with the previous input point. For x = 0, 0.0008,
    // 0.0016 the second is dropped and the third kept; comparing neighbours in the input would
    // lose a long run of tiny steps altogether. A last point equal to the first is kept, and
    // ConvertPolyline deals with it.
    if (kept.empty() || !Coincide(p, kept.back())) kept.push_back(p);
  }
  return kept;
}

// The part of a full circle or ellipse from the start to the end angle.
template <typename Arc, typename Full>
Arc ArcOf(const Full& full, double start, double end) {
  Arc arc{};
  // The copy length comes from the arc's own arrays, so the circle or ellipse type must hold
  // arrays at least as large with the same element layout.
  std::memcpy(arc.o, full.o, sizeof arc.o);
  arc.r[0] = full.r[0];
  arc.r[1] = full.r[1];
  std::memcpy(arc.x, full.x, sizeof arc.x);
  std::memcpy(arc.y, full.y, sizeof arc.y);
  arc.s = start;
  arc.e = end;
  return arc;
}

// The Shift-JIS text with each line feed written as "\n" and carriage
// returns dropped, cut to the most a text subrecord takes.
std::string PrepareText(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  // Going byte by byte is sound for these two characters, since a Shift-JIS trail byte is 0x40 or
  // higher and cannot be mistaken for a line feed or carriage return.
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  if (out.size() > kMaxTextBytes) {
    // Cut between characters: walking whole characters from the start finds
    // whether byte kMaxTextBytes - 1 is a lead byte whose trail would be cut.
    size_t kept = 0;
    for (size_t i = 0; i < kMaxTextBytes;) {
      const size_t step = IsSjisLeadByte(static_cast<unsigned char>(out[i])) ? 2 : 1;
      // With a lead byte at offset 999 the step is 2 and 1001 exceeds 1000, so the loop stops and
      // 999 bytes are kept. The read of out[i] stays in range because the text is known to be
      // longer than 1000 bytes.
      if (i + step > kMaxTextBytes) break;
      i += step;
      kept = i;
    }
    out.resize(kept);
  }
  return out;
}

// The byte offset of the first character equal to `character` (one or two
// Shift-JIS bytes), walking whole characters; npos when none.
size_t FindSjisCharacter(const std::string& text, const char* character) {
  const size_t length = std::strlen(character);
  for (size_t i = 0; i < text.size();) {
    // A lead byte at the very end of the text has no trail and counts as a single byte, so the
    // walk does not step past the end. Walking by characters matters because the byte of "P",
    // 0x50, can also be the trail byte of a two-byte character.
    const size_t step = IsSjisLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    if (step == length && text.compare(i, length, character) == 0) return i;
    i += step;
  }
  return std::string::npos;
}

bool HasFont(const std::vector<std::string>& fonts, const std::string& name) {
  return std::find(fonts.begin(), fonts.end(), name) != fonts.end();
}

// The installed font that stands for the 2D font name (proportional and
// vertical variants fall back to the plain face), or empty.
std::string ChooseFontName(const std::vector<std::string>& fonts, const std::string& requested) {
  if (requested.size() >= kMaxFontNameBytes) return std::string();
  std::string name = requested;
  // The leading "@" names the vertical variant of a font. It is removed before the first look-up,
  // so the vertical form itself is not asked for.
  if (!name.empty() && name[0] == '@') name.erase(0, 1);
  if (HasFont(fonts, name)) return name;
  static const char kFullWidthP[] = "\x82\x6F";  // "Ｐ" in Shift-JIS
  // The full-width letter is tried before the ASCII one, and just the first occurrence found is
  // removed. "MS PMincho", when not installed, becomes "MS Mincho", which is returned if that face
  // is in the list.
  size_t at = FindSjisCharacter(name, kFullWidthP);
  size_t length = 2;
  if (at == std::string::npos) {
    at = FindSjisCharacter(name, "P");
    length = 1;
  }
  if (at == std::string::npos) return std::string();
  name.erase(at, length);
  return HasFont(fonts, name) ? name : std::string();
}

}  // namespace

// Takes over the entity: on failure it is freed here and the caller must not touch it again. Null
// passes through, so the result of a failed creation can be handed in directly.
Index* AddOrFree(Index* entity, int32_t kind, const void* data) {
  if (entity == nullptr) return nullptr;
  if (AddSubrecords(entity, kind, {data}) != 0) {
    FreeEntity(entity);
    return nullptr;
  }
  return entity;
}

// ---- The figure tree.

void PrimitiveConverter::ApplyEndMark(OTEndMarkAttribute* attribute, Index* entity, int* markType,
                                      const FPoint* reference) {
  if (!entity || !attribute) return;
  // One attribute can mark several line ends of a figure: scale a copy, so
  // the second end does not get the sizes scaled twice.
  OTEndMarkAttribute scaledCopy = *attribute;
  scaledCopy.Scale(m_zumen.scaleFactor);
  attribute = &scaledCopy;

  // Starts from the sizes the entity already has, so an arc marked at both ends keeps the first
  // mark's sizes in the fields the second does not write. Both ends share this one record; where
  // they write the same field, the later size wins. Without a record the database's sizes are the
  // starting point.
  MeasureSizeRecord size = {};
  if (GetSubrecord(entity, kKindMeasuresize, 1, &size) != 0) {
    size = MeasureSizeRecord{};
    if (m_db) m_db->GetMeasureSize(&size);
  }
  // d0..d6: the first seven doubles of the record.
  double* d[7] = {&size.dot, &size.arrow_w, &size.arrow_h, &size.extra1, &size.extra2, &size.extra3, &size.extra4};

  const double length = attribute->size;
  const double angle = DegToRad(attribute->angle);
  const double p = m_zumen.sheetFactor;
  // Types 9 and 10 are the two sides for codes 3 and 4. With a reference, the arc's centre here,
  // side 10 is chosen when the mark's location is farther from it than its direction point.
  int side = 9;
  if (reference) {
    const double toStart = (attribute->location - *reference).Length();
    const double toEnd = (attribute->direction - *reference).Length();
    if (toStart > toEnd) side = 10;
  } else {
    double planeAngle = (attribute->direction - attribute->location).GetAngleXY();
    if (planeAngle < 0.0) planeAngle += 360.0;
    // Without a reference the direction decides: angles above 0.1 and up to 180.1 degrees give 9,
    // the rest 10. So 90 and 180 give 9, while 0 and 270 give 10. The tenth of a degree keeps
    // nearly horizontal lines from flipping sides through rounding.
    if (planeAngle > 180.1 || planeAngle <= 0.1) side = 10;
  }

  // An unknown code keeps the type passed in, which is 0 for the callers in
  // ConvertFigurePrimitives.
  int type = markType ? *markType : 0;
  switch (attribute->code) {
    case 1:
    case 2:
    case 5:
    case 6:
    case 7:
      // The mark's length is the slanted side, split into its parts along and across the line.
      // Size 3 at 30 degrees with a sheet factor of 100 gives arrow_w = 259.8 and arrow_h = 150.
      type = attribute->code == 2 ? 3 : 2;
      *d[1] = std::cos(angle) * length * p;
      *d[2] = std::sin(angle) * length * p;
      break;
    case 3:
      type = side;
      *d[5] = std::cos(angle) * length * p;
      *d[6] = std::sin(angle) * length * p;
      break;
    case 4:
      // Code 4 states both sizes directly, where code 3 derives them from length and angle.
      type = side;
      *d[5] = attribute->secondSize * p;
      *d[6] = length * p;
      break;
    case 8:
    case 9:
      // The size is halved here, while codes 10 to 13 below store circleSize whole.
      type = attribute->code == 8 ? 1 : 6;
      *d[0] = length * 0.5 * p;
      break;
    case 10:
    case 11:
    case 12:
    case 13:
      type = attribute->code <= 11 ? 1 : 6;
      *d[0] = attribute->circleSize * p;
      break;
    case 14:
    case 15:
      // For code 15 the size is divided by the sine of 45 degrees: a size of 10 is stored as
      // 14.14, where code 14 stores 10, each times the sheet factor.
      type = 7;
      *d[4] = 45.0;
      *d[3] = (attribute->code == 14 ? length : length / std::sin(DegToRad(45.0))) * p;
      break;
    default:
      break;
  }
  // A mark whose sizes cannot be stored is left off (the type is not
  // handed back): drawn with other sizes it would be wrong.
  if (SetSubrecords(entity, kKindMeasuresize, {&size}) != kDbOk) return;
  if (markType) *markType = type;
}

// Depth first: the figures below are converted before the figure's own primitives, and all of it
// is joined into one chain for the caller. A branch that yields nothing leaves the chain
// unchanged; null means the whole tree yielded nothing.
Index* PrimitiveConverter::ConvertFigureTree(OTEntityProperty* figure, int layer, int elevationStep) {
  if (figure == nullptr) return nullptr;
  Index* result = nullptr;
  for (const std::unique_ptr<OTEntityProperty>& child : figure->children) {
    Index* chain = ConvertFigureTree(child.get(), layer, elevationStep);
    if (chain != nullptr) LinkEntityChain(&result, chain);
  }
  Index* own = ConvertFigurePrimitives(figure, layer, elevationStep);
  if (own != nullptr) LinkEntityChain(&result, own);
  return result;
}

// Works in three passes over one chain: first the primitives, then end marks on the lines and
// arcs, then text frames. The order matters, as frames are made of lines too and joining them
// earlier would expose them to the end-mark pass.
Index* PrimitiveConverter::ConvertFigurePrimitives(OTEntityProperty* figure, int layer, int elevationStep) {
  if (figure == nullptr) return nullptr;
  const int suppressOutline =
      figure->classCode == kOutlineFreeClassA || figure->classCode == kOutlineFreeClassB ? 1 : 0;
  Index* chain = nullptr;
  for (const std::unique_ptr<OTPrimitiveProperty>& primitive : figure->primitives) {
    if (!primitive) continue;
    // Changes the figure's own primitive, and must come before the conversion that reads its
    // coordinates.
    if (elevationStep != 0) primitive->SetElevation(m_sheetLevel);
    Index* made = ConvertPrimitive(primitive.get(), layer, suppressOutline);
    if (made != nullptr) LinkEntityChain(&chain, made);
  }

  // End marks: every end-mark attribute marks the line and arc ends that
  // lie on its location.
  for (int n = 1; chain != nullptr; ++n) {
    // Attributes are counted from 1 and the first missing one ends the loop. One of another type
    // is passed over without ending it.
    OTAttributeProperty* found = figure->FindAttribute(1, 0, n);
    if (found == nullptr) break;
    auto* mark = dynamic_cast<OTEndMarkAttribute*>(found);
    if (mark == nullptr) continue;
    for (Index* e = chain; e != nullptr; e = e->next) {
      void* data = nullptr;
      // Subrecords are counted from 1. The pointer leads to the stored data, so the mark word set
      // below changes the entity in place; it is reset after each round so that an old pointer
      // cannot pass for a new one.
      for (int32_t i = 1; GetSubrecordData(e, kKindPline, i, &data) == 0 && data != nullptr; ++i) {
        auto* line = static_cast<PLine*>(data);
        const FPoint s = Get(line->s);
        const FPoint t = Get(line->e);
        int code = 0;
        // A line is marked when the attribute's two points match its two ends in either direction,
        // so another line that merely starts at the same point is left alone.
        if (Coincide(s, mark->location) && Coincide(t, mark->direction)) {
          ApplyEndMark(mark, e, &code, nullptr);
          SetMark(&line->mea, kMarkStartShift, code);
        } else if (Coincide(t, mark->location) && Coincide(s, mark->direction)) {
          ApplyEndMark(mark, e, &code, nullptr);
          SetMark(&line->mea, kMarkEndShift, code);
        }
        data = nullptr;
      }
      for (int32_t i = 1; GetSubrecordData(e, kKindParc, i, &data) == 0 && data != nullptr; ++i) {
        auto* arc = static_cast<PArc*>(data);
        const FPoint centre = Get(arc->o);
        const double r = arc->r[0];
        // The end points are worked out along world X and Y. This fits because ConvertArc builds
        // its arcs from MakeCircle, whose axes are not rotated.
        const FPoint start = centre + FPoint(r * std::cos(DegToRad(arc->s)), r * std::sin(DegToRad(arc->s)), 0.0);
        const FPoint end = centre + FPoint(r * std::cos(DegToRad(arc->e)), r * std::sin(DegToRad(arc->e)), 0.0);
        int code = 0;
        // For arcs the location alone decides, and each end is tested on its own. The centre goes
        // along as the reference for choosing the side.
        if (Coincide(start, mark->location)) {
          ApplyEndMark(mark, e, &code, &centre);
          SetMark(&arc->mea, kMarkStartShift, code);
        }
        if (Coincide(end, mark->location)) {
          // Reset so that the code found for the start cannot carry over to the end when the
          // attribute sets no type or its sizes cannot be stored.
          code = 0;
          ApplyEndMark(mark, e, &code, &centre);
          SetMark(&arc->mea, kMarkEndShift, code);
        }
        data = nullptr;
      }
    }
  }

  // Text frames: the first frame attribute frames every text.
  auto* frame = dynamic_cast<OTTextFrameAttribute*>(figure->FindAttribute(2, 0, 1));
  if (frame != nullptr && chain != nullptr) {
    // Frames are gathered in a chain of their own, so the chain being walked does not change
    // during the loop.
    Index* frames = nullptr;
    for (Index* e = chain; e != nullptr; e = e->next) {
      void* data = nullptr;
      for (int32_t i = 1; GetSubrecordData(e, kKindPtext, i, &data) == 0 && data != nullptr; ++i) {
        const auto* text = static_cast<const PText*>(data);
        Point3d c[4];
        data = nullptr;
        if (ComputeTextFrameAt(*text, nullptr, nullptr, c) == 0) continue;
        FPoint corners[4];
        const bool vertical = (text->dec.flags & kTextVerticalBit) != 0;
        for (int k = 0; k < 4; ++k) {
          // ConvertText starts vertical text at box corner 3 instead of 0, so the corners are
          // taken one place on: k = 0, 1, 2, 3 reads c[1], c[2], c[3], c[0]. BuildTextFrame relies
          // on the order, reading 0 to 1 as the width direction and 0 to 3 as the height
          // direction.
          const Point3d& p = c[vertical ? (k + 1) % 4 : k];
          corners[k] = FPoint(p.x, p.y, p.z);
        }
        Index* built = BuildTextFrame(frame, corners, layer);
        if (built != nullptr) LinkEntityChain(&frames, built);
      }
    }
    if (frames != nullptr) LinkEntityChain(&chain, frames);
  }
  return chain;
}

Index* PrimitiveConverter::ConvertPrimitive(OTPrimitiveProperty* primitive, int layer, int suppressOutline) {
  if (primitive == nullptr) return nullptr;
  // Symbol primitives go to a layer of their own, whatever layer the caller asked for. The layer
  // record is added once per converter, at the first such primitive. Setting the group number to 0
  // replaces the special value, so the entity is stored with group 0.
  if (primitive->groupNumber == kSymbolGroupNumber) {
    if (!m_hasSymbolLayer) {
      auto record = std::make_unique<ConvLayerRecord>();
      record->layer = kSymbolLayer;
      record->flag1 = 1;
      record->flag2 = 1;
      record->name = JpEn("シンボル図形", "Symbol");
      record->kindName = JpEn("電気", "Electric");
      m_layers.push_back(std::move(record));
      m_hasSymbolLayer = true;
    }
    layer = kSymbolLayer;
    primitive->groupNumber = 0;
  }
  Index* made = nullptr;
  switch (primitive->GetKind()) {
    case kPrimPoint:
      made = ConvertPoint(static_cast<OTPrimPointProperty*>(primitive), layer);
      break;
    case kPrimLine:
      made = ConvertLine(static_cast<OTPrimLineProperty*>(primitive), layer);
      break;
    case kPrimPolyline:
      made = ConvertPolyline(static_cast<OTPrimPolylineProperty*>(primitive), layer, suppressOutline);
      break;
    case kPrimCircle:
      made = ConvertCircle(static_cast<OTPrimCircleProperty*>(primitive), layer);
      break;
    case kPrimArc:
      made = ConvertArc(static_cast<OTPrimArcProperty*>(primitive), layer);
      break;
    case kPrimEllipse:
      made = ConvertEllipse(static_cast<OTPrimEllipseProperty*>(primitive), layer);
      break;
    case kPrimEllipticArc:
      made = ConvertEllipticArc(static_cast<OTPrimEllipticArcProperty*>(primitive), layer);
      break;
    case kPrimText:
      made = ConvertText(static_cast<OTPrimTextProperty*>(primitive), layer);
      break;
    default:
      return nullptr;
  }
  // A negative group number means no group, and the entity then gets no group subrecord.
  if (made != nullptr && primitive->groupNumber >= 0) {
    // Without its group the primitive would be drawn in the wrong view: it
    // is dropped like one that cannot be made.
    const int32_t group = primitive->groupNumber;
    for (Index* e = made; e != nullptr; e = e->next) {
      if (AddSubrecords(e, kKindFiggroupno, {&group}) != kDbOk) {
        FreeEntityChain(made);
        return nullptr;
      }
    }
  }
  return made;
}

// ---- Primitives by kind.

Index* PrimitiveConverter::ConvertPoint(OTPrimPointProperty* primitive, int layer) {
  PPoint point{};
  Put(point.p, primitive->position);
  Index* e = AddOrFree(CreatePrimitiveEntity(kClassPoint, primitive, layer, false), kKindPpoint, &point);
  if (e != nullptr) ExtendDrawingBox(kKindPpoint, &point);
  return e;
}

Index* PrimitiveConverter::ConvertLine(OTPrimLineProperty* primitive, int layer) {
  // Lines without length yield no entity. The test comes before the entity is created, so there is
  // nothing to free.
  if (Coincide(primitive->start, primitive->end)) return nullptr;
  PLine line{};
  Put(line.s, primitive->start);
  Put(line.e, primitive->end);
  Index* e = AddOrFree(CreatePrimitiveEntity(kClassLine, primitive, layer, false), kKindPline, &line);
  if (e != nullptr) ExtendDrawingBox(kKindPline, &line);
  return e;
}

namespace {

PCircle MakeCircle(const FPoint& centre, double radius) {
  PCircle circle{};
  Put(circle.o, centre);
  circle.r[0] = radius;
  circle.r[1] = radius;
  // The other axis components stay zero from the initialisation, giving x = (1, 0, 0) and y = (0,
  // 1, 0): angles on this circle count from world X.
  circle.x[0] = 1.0;
  circle.y[1] = 1.0;
  return circle;
}

PEllipse MakeEllipse(const FPoint& centre, double a, double b, double rotationDeg) {
  PEllipse ellipse{};
  Put(ellipse.o, centre);
  ellipse.r[0] = a;
  ellipse.r[1] = b;
  const double t = DegToRad(rotationDeg);
  // The rotation is stored in the axis vectors: at 90 degrees x is (0, 1) and y is (-1, 0). Angles
  // on the ellipse therefore count from its own first axis.
  ellipse.x[0] = std::cos(t);
  ellipse.x[1] = std::sin(t);
  ellipse.y[0] = -std::sin(t);
  ellipse.y[1] = std::cos(t);
  return ellipse;
}

}  // namespace

Index* PrimitiveConverter::ConvertCircle(OTPrimCircleProperty* primitive, int layer) {
  if (IsZero(primitive->radius)) return nullptr;
  const PCircle circle = MakeCircle(primitive->center, primitive->radius);
  Index* e = AddOrFree(CreatePrimitiveEntity(kClassCircle, primitive, layer, false), kKindPcircle, &circle);
  if (e != nullptr) ExtendDrawingBox(kKindPcircle, &circle);
  return e;
}

Index* PrimitiveConverter::ConvertArc(OTPrimArcProperty* primitive, int layer) {
  if (IsZero(primitive->radius)) return nullptr;
  double a = 0.0;
  double b = 0.0;
  const PCircle circle = MakeCircle(primitive->center, primitive->radius);
  // An arc that closes is stored as a circle, with the class number and subrecord kind changed
  // together.
  if (ArcAngles(primitive->start, primitive->end, primitive->center, &a, &b)) {
    Index* e = AddOrFree(CreatePrimitiveEntity(kClassCircle, primitive, layer, false), kKindPcircle, &circle);
    if (e != nullptr) ExtendDrawingBox(kKindPcircle, &circle);
    return e;
  }
  const PArc arc = ArcOf<PArc>(circle, a, b);
  Index* e = AddOrFree(CreatePrimitiveEntity(kClassArc, primitive, layer, false), kKindParc, &arc);
  if (e != nullptr) ExtendDrawingBox(kKindParc, &arc);
  return e;
}

Index* PrimitiveConverter::ConvertEllipse(OTPrimEllipseProperty* primitive, int layer) {
  if (IsZero(primitive->axisA) || IsZero(primitive->axisB)) return nullptr;
  const PEllipse ellipse = MakeEllipse(primitive->center, primitive->axisA, primitive->axisB, primitive->rotation);
  Index* e = AddOrFree(CreatePrimitiveEntity(kClassEllipse, primitive, layer, false), kKindPellipse, &ellipse);
  if (e != nullptr) ExtendDrawingBox(kKindPellipse, &ellipse);
  return e;
}

Index* PrimitiveConverter::ConvertEllipticArc(OTPrimEllipticArcProperty* primitive, int layer) {
  if (IsZero(primitive->axisA) || IsZero(primitive->axisB)) return nullptr;
  const PEllipse ellipse = MakeEllipse(primitive->center, primitive->axisA, primitive->axisB, primitive->rotation);
  double a = 0.0;
  double b = 0.0;
  if (ArcAngles(primitive->start, primitive->end, primitive->center, &a, &b)) {
    Index* e = AddOrFree(CreatePrimitiveEntity(kClassEllipse, primitive, layer, false), kKindPellipse, &ellipse);
    if (e != nullptr) ExtendDrawingBox(kKindPellipse, &ellipse);
    return e;
  }
  // ArcAngles measures from world X, but the ellipse's axes already carry the rotation, so it is
  // taken off again. With a rotation of 30, angles of 90 to 120 become 60 to 90. The results are
  // not brought back into [0, 360): a start at 10 becomes -20.
  const PEllipArc arc = ArcOf<PEllipArc>(ellipse, a - primitive->rotation, b - primitive->rotation);
  Index* e = AddOrFree(CreatePrimitiveEntity(kClassEllipticArc, primitive, layer, false), kKindPelliparc, &arc);
  if (e != nullptr) ExtendDrawingBox(kKindPelliparc, &arc);
  return e;
}

Index* PrimitiveConverter::ConvertText(OTPrimTextProperty* primitive, int layer) {
  const std::string sjis = PrepareText(primitive->text);
  // Twice the length is enough, because a half-width kana byte becomes two bytes in EUC and a
  // two-byte character stays at two. The extra byte is the terminator.
  std::vector<char> euc(2 * sjis.size() + 1, '\0');
  if (SjisToEucString(sjis.c_str(), euc.data()) != 0) return nullptr;

  PText text{};
  text.text = euc.data();
  text.w = primitive->width;
  text.h = primitive->height;
  text.ow = primitive->spacing;
  text.oh = primitive->lineSpacing;
  // Cuts towards zero: a slant of 12.7 becomes 12 and -12.7 becomes -12.
  text.slope = static_cast<int16_t>(std::trunc(primitive->slant));
  double width = 0.0;
  double height = 0.0;
  // Measured with the sizes of the 2D text, before any stretching. The test below rejects text
  // without extent and also protects the divisions by width and height further down.
  MeasureTextExtents(text, &width, &height);
  if (width == 0.0 || height == 0.0) return nullptr;

  const FPoint* p = primitive->corners;
  FPoint base = p[0];
  FPoint xAxis = p[1] - p[0];
  FPoint yAxis = p[3] - p[0];
  uint32_t flags = 0;
  // The axes are turned by one corner for vertical text. For a box with corners (0,0), (10,0),
  // (10,4), (0,4) the base becomes (0,4), the x axis points down with length 4 and the y axis
  // points right with length 10.
  if (primitive->vertical != 0) {
    flags |= kTextVerticalBit;
    base = p[3];
    xAxis = p[0] - p[3];
    yAxis = p[2] - p[3];
  }
  flags = (flags | kTextFlagSet) & ~kTextFlagClear;
  text.dec.flags = flags;
  text.dec.p = 0;
  text.angle_mode = kTextByAxes;
  text.size_mode = 0;

  // The sizes stretch so that the text fills its 2D box exactly.
  const double kx = std::hypot(xAxis.x, xAxis.y) / width;
  const double ky = std::hypot(yAxis.x, yAxis.y) / height;
  text.w *= kx;
  text.ow *= kx;
  text.h *= ky;
  text.oh *= ky;
  Put(text.p, base);
  Put(text.xv, xAxis.ToUnitVector());
  Put(text.yv, yAxis.ToUnitVector());

  if (primitive->fontName.size() < kMaxFontNameBytes) {
    const std::string face = ChooseFontName(m_fontNames, primitive->fontName);
    // The record was zeroed at the start, and stopping one byte short of the field keeps a
    // terminator. With no matching font nothing is copied and the face name stays empty.
    std::memcpy(text.facename, face.data(), std::min(face.size(), kPTextFacenameSize - 1));
  }

  Index* e = AddOrFree(CreatePrimitiveEntity(kFigurePrimitivesClassText, primitive, layer, false), kKindPtext, &text);
  if (e != nullptr) ExtendDrawingBox(kKindPtext, &text);
  return e;
}

Index* PrimitiveConverter::ConvertPolyline(OTPrimPolylineProperty* primitive, int layer, int suppressOutline) {
  // A negative fill indicator makes an open or closed outline. Otherwise the polyline is a filled
  // region, which is made just when the pattern indicator is negative; regions with a pattern
  // yield nothing.
  const bool outline = primitive->fillIndicator < 0;
  if (!outline && primitive->patternIndicator >= 0) return nullptr;
  FPointArray points;
  if (outline) {
    if (primitive->points.size() < 2 || suppressOutline != 0) return nullptr;
    points = ThinPoints(primitive->points);
    // Counted again after thinning, since points lying on one another may leave too few for a
    // line.
    if (points.size() < 2) return nullptr;
  } else {
    if (primitive->points.size() < 3) return nullptr;
    points = ThinPoints(primitive->points);
    // A region is closed by its flag, so a repeated first point would add an edge of no length. A
    // square given as five points becomes four.
    if (points.size() > 1 && Coincide(points.back(), points.front())) points.pop_back();
    if (points.size() < 3) return nullptr;
  }

  std::vector<SPolylinePoint> list(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    list[i] = SPolylinePoint{};
    list[i].typ = 1;
    list[i].x = points[i].x;
    list[i].y = points[i].y;
    list[i].z = points[i].z;
  }
  SPolyline polyline{};
  polyline.cnt = static_cast<int32_t>(list.size());
  polyline.p = list.data();

  // Regions take their colour from the render palette, outlines from the display palette.
  Index* e = CreatePrimitiveEntity(kClassSurface, primitive, layer, !outline);
  if (e == nullptr) return nullptr;
  if (outline) {
    polyline.head.sur = kOutlineSur;
    polyline.flg = primitive->closeFlag == 0 ? 1u : 0u;
  } else {
    e->variant = static_cast<uint16_t>(kVariantColouredArea);
    polyline.flg = 1;
    uint32_t sur = kRegionSur;
    int32_t color = 0;
    // The entity's colour subrecord is read back, so the region word and the entity carry the same
    // palette number. Colour 9 is added as 9 << 5, or 0x120; the 16-bit mask keeps it below bit
    // 21, which kRegionSur sets.
    if (GetSubrecord(e, kKindColor, 1, &color) == 0 && color > 0) {
      sur |= (static_cast<uint32_t>(color) & 0xFFFFu) << 5;
    }
    polyline.head.sur = sur;
  }
  e = AddOrFree(e, kKindSpolyline, &polyline);
  if (e != nullptr) ExtendDrawingBox(kKindSpolyline, &polyline);
  return e;
}

// ---- Text frames.

Index* PrimitiveConverter::BuildTextFrame(OTTextFrameAttribute* attribute, const FPoint corners[4], int layer) {
  if (attribute == nullptr || attribute->shape < 1 || attribute->shape > 5) return nullptr;
  // Scaled on a copy: the figure's attribute frames every text of the
  // figure and must not grow by the sheet factor once per text.
  OTTextFrameAttribute frame = *attribute;
  frame.Scale(m_zumen.sheetFactor);

  // The midpoint of two opposite corners is the centre of the text also when it is turned; the
  // shapes below are built around it along the unit vectors u and v.
  const FPoint c = (corners[0] + corners[2]) * 0.5;
  const FPoint along = corners[1] - corners[0];
  const FPoint up = corners[3] - corners[0];
  const FPoint u = along.ToUnitVector();
  const FPoint v = up.ToUnitVector();
  const double w = along.Length();
  const double h = up.Length();

  // The circle has radius size1 whatever the extent of the text, and its axes follow the text's
  // direction.
  if (frame.shape == 1) {
    const double r = frame.size1;
    if (IsZero(r)) return nullptr;
    PCircle circle = MakeCircle(c, r);
    Put(circle.x, u);
    Put(circle.y, v);
    return AddOrFree(CreateAttributeEntity(kClassCircle, &frame, layer), kKindPcircle, &circle);
  }

  std::vector<FPoint> vertices;
  switch (frame.shape) {
    case 2:
    case 3: {
      // The margins are added to half the text's extent: width 20, height 6 and margins of 1 give
      // 11 and 4 on each side of the centre. Shape 3 uses the same values but draws just the lower
      // edge.
      const FPoint a = u * (w / 2 + frame.size1);
      const FPoint b = v * (h / 2 + frame.size2);
      if (frame.shape == 2) {
        vertices = {c - a - b, c + a - b, c + a + b, c - a + b, c - a - b};
      } else {
        vertices = {c - a - b, c + a - b};
      }
      break;
    }
    case 4: {
      const double r = frame.size1;
      // An equilateral triangle with its corners at distance r from the centre. For r = 10 the top
      // is 10 up, and the lower corners are 8.66 to each side and 5 down.
      const FPoint a = u * (r * std::cos(DegToRad(30.0)));
      const FPoint b = v * (r * std::sin(DegToRad(30.0)));
      const FPoint top = c + v * r;
      vertices = {top, c - a - b, c + a - b, top};
      break;
    }
    default: {
      // A diamond whose corners lie size1 along the text and size2 across it from the centre; the
      // text's own extent has no part in it.
      const FPoint a = u * frame.size1;
      const FPoint b = v * frame.size2;
      vertices = {c + a, c + b, c - a, c - b, c + a};
      break;
    }
  }
  Index* chain = nullptr;
  for (size_t i = 0; i + 1 < vertices.size(); ++i) {
    // Edges without length are skipped, so a frame with a size of zero does not produce points in
    // the guise of lines.
    if (Coincide(vertices[i], vertices[i + 1])) continue;
    PLine line{};
    Put(line.s, vertices[i]);
    Put(line.e, vertices[i + 1]);
    Index* e = AddOrFree(CreateAttributeEntity(kClassLine, &frame, layer), kKindPline, &line);
    if (e != nullptr) LinkEntityChain(&chain, e);
  }
  return chain;
}

// ---- Styled entities.

Index* PrimitiveConverter::CreatePrimitiveEntity(int classNo, const OTPrimitiveProperty* primitive, int layer,
                                                 bool renderColor) {
  if (primitive == nullptr) return nullptr;
  // Layer 0 means that the caller sets none, and the primitive's own 2D layer is mapped. Another
  // value, such as the symbol layer, overrides it.
  if (layer == 0) layer = m_figures.MapLayerNumber(primitive->layer);
  const int color = GetColorIndex(primitive->color, renderColor, false);
  const int pattern = m_figures.GetLineTypeNumber(primitive->lineFont);
  const int pen = GetPenIndex(m_sheetPenFactor * primitive->penWidth);
  return CreateEntityWithStyle(classNo, layer, color, pattern, pen);
}

Index* PrimitiveConverter::CreateAttributeEntity(int classNo, const OTTextFrameAttribute* attribute, int layer) {
  if (attribute == nullptr) return nullptr;
  if (layer == 0) layer = m_figures.MapLayerNumber(attribute->layer);
  const int color = GetColorIndex(attribute->color, false, false);
  const int pattern = m_figures.GetLineTypeNumber(attribute->lineFont);
  const int pen = GetPenIndex(m_sheetPenFactor * attribute->penWidth);
  return CreateEntityWithStyle(classNo, layer, color, pattern, pen);
}

// Values out of range are replaced, not refused: a bad layer becomes layer 1, while a bad colour,
// pattern or pen becomes 0, which stands for not set. The caller owns the entity returned; if any
// step fails it is freed here and null comes back.
Index* CreateEntityWithStyle(int classNo, int layer, int color, int pattern, int pen) {
  if (layer < 1 || layer > 1536) layer = 1;
  if (color < 1 || color > 256) color = 0;
  if (pattern < 1 || pattern > kLinePatternCount) pattern = 0;
  if (pen < 1 || pen > kPenCount) pen = 0;
  Index* e = nullptr;
  if (NewEntity(&e) != 0 || e == nullptr) return nullptr;
  bool ok = SetEntityMode(e, 1, 1) == 0 && SetEntityClass(e, classNo) == 0 && SetEntityLayer(e, layer) == 0;
  if (ok && (pattern != 0 || pen != 0)) {
    // Pattern and pen share one value, the pen above the low eight bits: pen 3 with pattern 2
    // gives 770. The subrecord is added if at least one of them is set.
    const int32_t style = pen << 8 | pattern;
    ok = AddSubrecords(e, kKindStyle, {&style}) == 0;
  }
  if (ok && color != 0) {
    const int32_t value = color;
    ok = AddSubrecords(e, kKindColor, {&value}) == 0;
  }
  if (!ok) {
    FreeEntity(e);
    return nullptr;
  }
  return e;
}

// ---- Style look-ups.

int PrimitiveConverter::GetColorIndex(uint32_t rgb, bool render, bool display) {
  // Each way of searching has its own cache, as the same colour can land on different palette
  // numbers. When render is set, display has no effect.
  std::map<uint32_t, int>& cache = render    ? m_renderColorCache
                                   : display ? m_displayColorCacheFlagged
                                             : m_displayColorCache;
  const auto hit = cache.find(rgb);
  if (hit != cache.end()) return hit->second;
  int index = 0;
  // The paper's own colour would vanish on the sheet: it becomes light grey.
  if ((rgb & 0x00FFFFFFu) == (ColorPalette::GetDispColor(kColorPaper) & 0x00FFFFFFu)) {
    index = 9;
  } else {
    index = render ? ColorPalette::FindNearOfRenderPaintMode(rgb, 1, 256)
                   : ColorPalette::FindNearOfDisp(rgb, 1, 256, display);
    // A search without a usable result falls back to 1, so callers get a valid palette number and
    // an entity with a colour.
    if (index < 1 || index > 256) index = 1;
  }
  cache[rgb] = index;
  return index;
}

int PrimitiveConverter::GetPenIndex(double width) {
  // The key is the exact width, so nearly equal widths are searched separately. A hit does not
  // consult the table again: a different m_penWidths has no effect on widths already in the cache.
  const auto hit = m_penCache.find(width);
  if (hit != m_penCache.end()) return hit->second;
  const PenWidth& table = m_penWidths != nullptr ? *m_penWidths : ApplicationPenWidth();
  int pen = table.FindNearOfPrint(width, 1, kPenCount);
  if (pen < 1 || pen > kPenCount) pen = 1;
  m_penCache[width] = pen;
  return pen;
}

int OpenVamo2D::GetLineTypeNumber(int lineFont) const { return m_zumen.GetLinePatterNumber(lineFont); }

// ---- Layers.

int OpenVamo2D::FindLayerNumber(const char* kindName, const char* layerName, int number) const {
  // A null name is treated as empty. Together with a positive number it matches every layer name,
  // so the number and, if given, the kind name decide.
  const std::string name = layerName != nullptr ? layerName : "";
  for (const std::unique_ptr<ConvLayerRecord>& record : m_layers) {
    if (!record) continue;
    if (kindName != nullptr && record->kindName != kindName) continue;
    // With a number, the name need just be contained in the record's name and the number must
    // agree; without one, the names must be equal. The first match in m_layers wins, and 0 means
    // none.
    const bool match =
        number > 0 ? record->name.find(name) != std::string::npos && record->layer == number : record->name == name;
    if (match) return record->layer;
  }
  return 0;
}

std::string OpenVamo2D::GetLayerName(int layer) const {
  // Layers made during the conversion come before those of the database, so a converter record
  // hides the database's name for the same number.
  for (const std::unique_ptr<ConvLayerRecord>& record : m_layers) {
    if (record && record->layer == layer) return record->name;
  }
  return m_db != nullptr ? m_db->GetLayerName(layer) : std::string();
}

// ---- Links, drawing box and small utilities.

void OpenVamo2D::LinkChainEntities(uint64_t elementNumber, Index* first, Index* stop) {
  if (m_db == nullptr) return;
  // The stop entity itself is not linked; a null stop runs to the end of the chain. Entities of
  // classes outside the list are passed over.
  for (Index* e = first; e != nullptr && e != stop; e = e->next) {
    switch (e->classNo) {
      case kClassSurface:
      case kClassPart:
      case kClassPipe:
      case kClassDuct:
      case kClassPartHead:
        break;
      default:
        continue;
    }
    const uint64_t id = EntityIdOf(*e);
    // An entity that already has a link keeps it, so running over the same chain again adds
    // nothing and does not move entities to another element.
    if (m_db->FindEntityLink(id) == 0) m_db->AddEntityLink(elementNumber, id);
  }
}

void PrimitiveConverter::ExtendDrawingBox(int kind, const void* data) {
  if (data == nullptr) return;
  Point3d lo{};
  Point3d hi{};
  switch (kind) {
    case kKindPtext: {
      const auto* text = static_cast<const PText*>(data);
      // A generous estimate that needs no text direction: the byte count times the character width
      // is taken to both sides of the base point. Six bytes of width 3 give 18 to the left and 18
      // to the right. A two-byte character counts twice.
      const double n = text->text != nullptr ? static_cast<double>(std::strlen(text->text)) : 0.0;
      lo = {text->p[0] - n * text->w, text->p[1] - text->h, text->p[2]};
      hi = {text->p[0] + n * text->w, text->p[1] + text->h, text->p[2]};
      break;
    }
    case kKindSpolyline: {
      const auto* polyline = static_cast<const SPolyline*>(data);
      if (polyline->cnt < 2 || polyline->p == nullptr) return;
      // Starts from the first point, not from zero, since a polyline far from the origin would
      // otherwise stretch the box back to it.
      lo = hi = {polyline->p[0].x, polyline->p[0].y, polyline->p[0].z};
      for (int32_t i = 1; i < polyline->cnt; ++i) {
        const SPolylinePoint& p = polyline->p[i];
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
      }
      break;
    }
    case kKindPellipse:
    case kKindPelliparc: {
      const double* o =
          kind == kKindPellipse ? static_cast<const PEllipse*>(data)->o : static_cast<const PEllipArc*>(data)->o;
      const double* r =
          kind == kKindPellipse ? static_cast<const PEllipse*>(data)->r : static_cast<const PEllipArc*>(data)->r;
      lo = {o[0] - r[0], o[1] - r[1], o[2]};
      hi = {o[0] + r[0], o[1] + r[1], o[2]};
      break;
    }
    default:
      // If the extents cannot be worked out, the drawing box is left as it was.
      if (GetPrimitiveExtents(static_cast<uint32_t>(kind), data, &lo, &hi) != 0) return;
      break;
  }
  const double low[3] = {lo.x, lo.y, lo.z};
  const double high[3] = {hi.x, hi.y, hi.z};
  for (int i = 0; i < 3; ++i) {
    // Elements 0 to 2 hold the low corner and 3 to 5 the high one. The box just grows here, so the
    // order in which entities are added does not matter.
    m_drawingBox[i] = std::min(m_drawingBox[i], low[i]);
    m_drawingBox[i + 3] = std::max(m_drawingBox[i + 3], high[i]);
  }
}

void OpenVamo2D::CloseMiddleFile() {
  if (m_middleFile != 0) MiddleFileClose(m_middleFile);
  // Zero marks the file as closed: a second call does nothing, and LoadPropertyByKey stops reading
  // from it.
  m_middleFile = 0;
}

void OpenVamo2D::ClearKeyframesAndActivate() {
  m_keyframes.clear();
  // There is no main window to bring to the front here.
}

void OpenVamo2D::LoadPropertyByKey(uint32_t key, OTLayerProperty* property) {
  if (property == nullptr) return;
  std::string text;
  // A failed read may have left part of a text behind, so it is cleared. The property is parsed
  // even then, from an empty text.
  if (m_middleFile == 0 || !MiddleFileGetTextByKey(m_middleFile, key, &text)) text.clear();
  property->Parse(text);
}

// The chain receives a copy, so the entity passed in keeps its own place and owner. If the copy
// cannot be made, the chain stays as it was and the caller is not told.
void PrependEntityCopy(const Index* entity, Index** head) {
  if (entity == nullptr || head == nullptr) return;
  Index* copy = CloneEntity(entity);
  if (copy != nullptr) LinkEntityChain(head, copy);
}
