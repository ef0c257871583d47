/*
 * Builds small drawing entities, edits the header words of primitive records in place, and reads
 * or reorders entity chains. The creators share one path: make an entity, attach its geometry,
 * then its optional subrecords, and free the entity if a step after creation fails, so the caller
 * gets either a finished entity or a null pointer. The editors walk an entity's subrecords and
 * check the stored length before they touch a block, since the data is untyped. Draw codes, marker
 * bit and hatch are packed into shared 32-bit words, so each edit masks its own bits and keeps the
 * rest. The solid builders fill a cleared record from two section lines, and the readers find
 * members through group links or derive points from stored locations.
 */
#include "parts/part_primitives.h"

#include <cstddef>
#include <cstring>
#include <unordered_set>

#include "entitygeom/entity_transforms.h"
#include "geometry/circle_plane2d.h"
#include "geometry/plane2d.h"
#include "parts/conveyance_helpers.h"
#include "parts/entity_helpers.h"
#include "parts/part_frames.h"
#include "parts/table_files.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/search.h"
#include "store/value_records.h"

namespace {

constexpr int32_t kClassArc = 53;
constexpr int32_t kClassFramePart = 18;
constexpr uint8_t kPointMarkerKind = 4;
constexpr int32_t kDefaultHiddenStyle = 7;
constexpr uint32_t kHiddenLineBit = 1u << 27;
constexpr uint32_t kFillBit = 1u << 28;
constexpr uint32_t kHatchBit = 1u << 29;
constexpr uint32_t kMarkerBit = 1u << 30;
// The hatch code takes the upper 20 bits; the lower 12 bits of the word must survive a change of
// code.
constexpr uint32_t kHatchCodeMask = 0xFFFFF000u;
constexpr int kHatchCodeShift = 12;
// Compared for exact equality with a double read from the material block, so a nearby value does
// not count.
constexpr double kSleeveMaterialKind = -24.0;

// Hands the caller's status back unchanged so that a failing step can free and return in one
// expression. The pointer is cleared because the caller's out parameter would otherwise still
// point to freed memory. Use it only on an entity that is not linked into a chain yet.
DbStatus FailAndFree(Index** entity, DbStatus status) {
  FreeEntity(*entity);
  *entity = nullptr;
  return status;
}

// Adds one subrecord to a half-made entity; frees it on failure.
DbStatus AddOrFree(Index** entity, int32_t kind, const void* data) {
  const DbStatus status = AddSubrecords(*entity, kind, {data});
  return status == kDbOk ? kDbOk : FailAndFree(entity, status);
}

// The value initialisation clears the line's remaining fields, so flags, style and colour are zero
// rather than stack contents.
PLine MakeLine(const Point3d& start, const Point3d& end) {
  PLine line{};
  PointToArray(start, line.s);
  PointToArray(end, line.e);
  return line;
}

// A line entity of the class, mode and mode number; the style is added
// when `withStyle` holds.
DbStatus MakeLineEntity(int32_t classNo, const Point3d& start, const Point3d& end, int32_t layer, int32_t style,
                        bool withStyle, int32_t mode, int32_t modeNo, Index** entity) {
  // A null out pointer is reported with the same status as a failed allocation. The test comes
  // first because CreateEntity and every later step work through the pointer.
  if (entity == nullptr) return kStNewEntityNoMemory;
  if (const DbStatus status = CreateEntity(classNo, layer, mode, modeNo, entity); status != kDbOk) return status;
  const PLine line = MakeLine(start, end);
  if (const DbStatus status = AddOrFree(entity, kKindPline, &line); status != kDbOk) return status;
  // Leaving out the style subrecord is not the same as storing style 0: CreateLinePrimitive leaves
  // it out for 0, while the other callers here store the value even when it is 0.
  if (!withStyle) return kDbOk;
  const StyleRecord record{static_cast<uint32_t>(style)};
  return AddOrFree(entity, kKindStyle, &record);
}

// The arc record holds two radii and two plane axes, so it could describe an ellipse; writing one
// radius to both makes it circular. The axes are stored as given, without being normalised or
// checked for a right angle, so the caller must pass suitable vectors.
DbStatus MakeArcEntity(int32_t classNo, const Point3d& centre, double radius, const Point3d& axis1,
                       const Point3d& axis2, double startDeg, double endDeg, int32_t layer, int32_t style, int32_t mode,
                       int32_t modeNo, Index** entity) {
  if (entity == nullptr) return kStNewEntityNoMemory;
  if (const DbStatus status = CreateEntity(classNo, layer, mode, modeNo, entity); status != kDbOk) return status;
  PArc arc{};
  PointToArray(centre, arc.o);
  arc.r[0] = radius;
  arc.r[1] = radius;
  PointToArray(axis1, arc.x);
  PointToArray(axis2, arc.y);
  arc.s = startDeg;
  arc.e = endDeg;
  if (const DbStatus status = AddOrFree(entity, kKindParc, &arc); status != kDbOk) return status;
  const StyleRecord record{static_cast<uint32_t>(style)};
  return AddOrFree(entity, kKindStyle, &record);
}

// Numbers a fresh entity; frees it when that fails.
DbStatus NumberOrFree(Index** entity) {
  // Runs as the last step of a creator, when the subrecords are already attached. Creators that do
  // not call it hand back an entity that has not been numbered here.
  const DbStatus status = AssignEntityNumbers(*entity);
  return status == kDbOk ? kDbOk : FailAndFree(entity, status);
}

// ---- Header words inside primitive blocks --------------------------------------------------------------

uint16_t ReadU16(const unsigned char* block, int offset) {
  uint16_t v = 0;
  std::memcpy(&v, block + offset, sizeof v);
  return v;
}
void WriteU16(unsigned char* block, int offset, uint16_t v) { std::memcpy(block + offset, &v, sizeof v); }
uint32_t ReadU32(const unsigned char* block, int offset) {
  uint32_t v = 0;
  std::memcpy(&v, block + offset, sizeof v);
  return v;
}
void WriteU32(unsigned char* block, int offset, uint32_t v) { std::memcpy(block + offset, &v, sizeof v); }

// Where the hidden-line styles and draw words of a primitive lie: the main
// header's style comes first.
struct HeaderLayout {
  size_t size;  // the block size the offsets need
  int styleCount;
  int styles[3];
  int wordCount;
  int words[6];
};

// Offsets of the headers of the primitive kinds that take the hidden-line
// style; size 0 for the others.
HeaderLayout HeaderLayoutOf(int32_t kind) {
  switch (kind) {
    case kKindPline:
      return {sizeof(PLine), 1, {6}, 1, {12}};
    case kKindParc:
      return {sizeof(PArc), 1, {6}, 1, {12}};
    case kKindPcircle:
      return {sizeof(PCircle), 1, {6}, 1, {8}};
    case kKindSarc:
      return {sizeof(SArc), 1, {6}, 1, {8}};
    case kKindScircle:
    case kKindSrectangle:
      return {sizeof(SCircle), 1, {6}, 1, {12}};
    case kKindSfan:
      return {sizeof(SFan), 1, {6}, 1, {12}};
    case kKindSpolygon:
      return {sizeof(SPolygon), 1, {6}, 1, {12}};
    case kKindSline2:
      return {sizeof(SLine2), 1, {6}, 1, {12}};
    case kKindSball:
      return {sizeof(SBall), 1, {6}, 1, {12}};
    case kKindSmesh:
      return {sizeof(SMesh), 1, {6}, 1, {12}};
    case kKindSpolyline:
      return {sizeof(SPolyline), 1, {6}, 1, {12}};
    case kKindSrectcircle:
      return {sizeof(SRectCircle), 1, {6}, 1, {12}};
    case kKindScircle2:
      return {sizeof(SCircle2), 3, {6, 38, 158}, 3, {12, 44, 164}};
    case kKindSpolygon2:
      return {sizeof(SPolygon2), 3, {6, 38, 158}, 3, {12, 44, 164}};
    case kKindSarc2:
      return {sizeof(SArc2), 3, {6, 38, 166}, 3, {12, 40, 168}};
    case kKindSfan2:
      return {sizeof(SFan2), 3, {6, 54, 190}, 5, {12, 16, 20, 60, 196}};
    case kKindSrectangle2:
      return {sizeof(SRectangle2), 3, {6, 62, 182}, 6, {12, 16, 20, 24, 68, 188}};
    case kKindSrectangle8:
      return {sizeof(SRectangle8), 3, {6, 62, 182}, 6, {12, 16, 20, 24, 68, 188}};
    default:
      return {0, 0, {}, 0, {}};
  }
}

// These checks tie several of the literal offsets in the table to the real structs. A change in a
// record's layout then stops the build instead of letting ConvertBlock write into the wrong bytes.
// When a struct changes, correct the table and the check together.
static_assert(offsetof(SCircle2, s) + offsetof(SCircle, head.histy) == 38);
static_assert(offsetof(SCircle2, s) + sizeof(SCircle) + offsetof(SCircle, head.sur) == 164);
static_assert(offsetof(SArc2, s) + sizeof(SArc) + offsetof(SArc, histy) == 166);
static_assert(offsetof(SFan2, s) + offsetof(SFan, head.histy) == 54);
static_assert(offsetof(SFan2, s) + sizeof(SFan) + offsetof(SFan, head.sur) == 196);
static_assert(offsetof(SRectangle2, s) + offsetof(SRectangle, head.histy) == 62);
static_assert(offsetof(SRectangle2, s) + sizeof(SRectangle) + offsetof(SRectangle, head.sur) == 188);

// The order in which the primitive kinds are converted.
constexpr int32_t kConvertOrder[] = {
    kKindParc,       kKindPcircle,     kKindPline,       kKindSarc,        kKindSarc2,
    kKindSball,      kKindScircle,     kKindScircle2,    kKindSfan,        kKindSfan2,
    kKindSline2,     kKindSmesh,       kKindSpolygon,    kKindSpolygon2,   kKindSpolyline,
    kKindSrectangle, kKindSrectangle2, kKindSrectangle8, kKindSrectcircle,
};

// Styles and draw words are handled separately: the hidden-line bit is set even when an existing
// style is kept. With onlyUnset on, a main style of 5 and end styles of 0 leave all three as they
// are, whereas a main style of 0 overwrites the ends too, even if they hold a value.
void ConvertBlock(unsigned char* block, const HeaderLayout& layout, int onlyUnset, uint16_t style) {
  // The main header decides for every header of the primitive.
  const bool setStyles = onlyUnset == 0 || ReadU16(block, layout.styles[0]) == 0;
  if (setStyles) {
    for (int i = 0; i < layout.styleCount; ++i) WriteU16(block, layout.styles[i], style);
  }
  for (int i = 0; i < layout.wordCount; ++i) {
    WriteU32(block, layout.words[i], ReadU32(block, layout.words[i]) | kHiddenLineBit);
  }
}

// Clears each bit field before filling it, so old codes cannot mix with new ones, and cuts values
// that are too wide instead of letting them spill into neighbouring bits. Starting from 0, kind 3
// and value 2 give 3 << 21 | 2 << 5 = 0x600040; kind 9 is stored as 1. Bits 0-4 and 24-31 stay as
// they were.
void SetDrawCodes(uint32_t* word, int32_t kind, int32_t value) {
  uint32_t w = *word;
  w = (w & ~(0x7u << 21)) | (static_cast<uint32_t>(kind) & 0x7u) << 21;
  w = (w & ~(0xFFFFu << 5)) | (static_cast<uint32_t>(value) & 0xFFFFu) << 5;
  *word = w;
}

// Only the lowest bit of the value counts: 3 sets the marker, while 2 clears it just as 0 does.
void SetMarkerBit(uint32_t* word, int32_t value) {
  *word = (value & 1) != 0 ? (*word | kMarkerBit) : (*word & ~kMarkerBit);
}

// The hatch flag in a draw word and the code in the hatch word after it.
void SetHatch(uint32_t* draw, uint32_t* hatch, uint32_t code) {
  *draw = (*draw & ~kFillBit) | kHatchBit;
  *hatch = (*hatch & ~kHatchCodeMask) | (code << kHatchCodeShift);
}

// Every draw word of the records that carry one per body side and end.
template <typename F>
void ForEachDrawWord(SRectangle2* r, F f) {
  // The body of this record has an array of draw words instead of the single one in its head, so
  // it needs its own loop. The overloads are chosen by record type, which lets the setters below
  // share one call.
  for (uint32_t& w : r->sur) f(&w);
  for (SRectangle& end : r->s) f(&end.head.sur);
}
template <typename F>
void ForEachDrawWord(SCircle2* r, F f) {
  f(&r->head.sur);
  for (SCircle& end : r->s) f(&end.head.sur);
}
template <typename F>
void ForEachDrawWord(SLine2* r, F f) {
  f(&r->head.sur);
  for (SLine2Section& end : r->s) f(&end.sur);
}

void ScaleArray(double* v, int n, double factor) {
  for (int i = 0; i < n; ++i) v[i] *= factor;
}

// Reads the first group subrecord. A false result covers a missing subrecord and any other read
// failure alike, and WalkGroup treats both as the end of the group.
bool ReadGroupLinks(const Index* entity, GroupLinks* links) {
  return GetSubrecord(entity, kKindGroup, 1, links) == kDbOk;
}

// Walks the group from `start` along one kind of link looking for a member
// of the class. 0 and *found; -1 at the end of the group; a store status
// when a member cannot be looked up. A group whose links run in a circle
// ends the walk where it returns.
DbStatus WalkGroup(Index* start, bool forward, int32_t classNo, Index** found) {
  // The start number is entered at once, so a closed ring ends when it comes back round. With
  // links 10 -> 11 -> 12 -> 10 and a start at 10, members 11 and 12 are tested, then inserting 10
  // fails and the walk returns -1. The start's own class is not tested here; FindPartByKindId does
  // that before it calls.
  std::unordered_set<EntityId> seen{EntityIdOf(*start)};
  Index* current = start;
  for (;;) {
    GroupLinks links{};
    if (!ReadGroupLinks(current, &links)) return -1;
    const EntityId next = forward ? links.next : links.prev;
    if (next == 0 || !seen.insert(next).second) return -1;
    Index* member = nullptr;
    if (const DbStatus status = FindEntityByNumber(next, &member); status != kDbOk) return status;
    // *found is written only on a match, so the null that FindPartByKindId stores beforehand
    // survives an unsuccessful walk.
    if (member->classNo == classNo) {
      *found = member;
      return kDbOk;
    }
    current = member;
  }
}

// Averages all three coordinates, height included.
Point3d Mid(const double a[3], const double b[3]) {
  return Point3d{(a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0, (a[2] + b[2]) / 2.0};
}

}  // namespace

// ---- Entity creators ----------------------------------------------------------------------------------

DbStatus CreateBranchNodeEntity(const Point3d& position, int32_t layer, int32_t modeNo, Index** entity) {
  if (entity == nullptr) return kStNewEntityNoMemory;
  if (const DbStatus status = CreateEntity(kClassBranch, layer, 1, modeNo, entity); status != kDbOk) return status;
  PPoint point{};
  point.atr = kPointMarkerKind;
  PointToArray(position, point.p);
  if (const DbStatus status = AddOrFree(entity, kKindPpoint, &point); status != kDbOk) return status;
  // Numbering comes last, so a failure in it frees the point subrecord together with the entity.
  return NumberOrFree(entity);
}

DbStatus CreateRouteLineEntity(const Point3d& start, const Point3d& end, int32_t layer, int32_t modeNo,
                               Index** entity) {
  const DbStatus status =
      MakeLineEntity(kClassRoute, start, end, layer, MakeStyleCode(3, "dotdashed"), true, 1, modeNo, entity);
  if (status != kDbOk) return status;
  return NumberOrFree(entity);
}

DbStatus CreateStyledLineEntity(const Point3d& start, const Point3d& end, int32_t layer, int32_t style, int32_t mode,
                                int32_t modeNo, Index** entity) {
  return MakeLineEntity(kClassLine, start, end, layer, style, true, mode, modeNo, entity);
}

DbStatus CreatePolylinePrimitive(const Point3d& start, const Point3d& end, int32_t layer, int32_t modeNo, int32_t style,
                                 Index** entity) {
  return MakeLineEntity(kClassLine, start, end, layer, style, true, 1, modeNo, entity);
}

DbStatus CreateLinePrimitive(const Point3d& a, const Point3d& b, int32_t classNo, double za, double zb, int32_t layer,
                             int32_t style, Index** entity) {
  // Replaces the z of both points with the separate heights, so whatever a.z and b.z hold has no
  // effect.
  return MakeLineEntity(classNo, Point3d{a.x, a.y, za}, Point3d{b.x, b.y, zb}, layer, style, style != 0, 1, 1, entity);
}

DbStatus CreateStyledArcEntity(const Point3d& centre, double radius, const Point3d& axis1, const Point3d& axis2,
                               double startDeg, double endDeg, int32_t layer, int32_t style, int32_t mode,
                               int32_t modeNo, Index** entity) {
  return MakeArcEntity(kClassArc, centre, radius, axis1, axis2, startDeg, endDeg, layer, style, mode, modeNo, entity);
}

DbStatus CreateArcEntity(const Point3d& centre, int32_t classNo, double startDeg, double endDeg, double radius,
                         int32_t layer, int32_t style, double z, int32_t /*reserved*/, Index** entity) {
  // Fixed world x and y axes keep the arc in a horizontal plane at height z; centre.z is ignored.
  return MakeArcEntity(classNo, Point3d{centre.x, centre.y, z}, radius, Point3d{1, 0, 0}, Point3d{0, 1, 0}, startDeg,
                       endDeg, layer, style, 1, 1, entity);
}

DbStatus CreatePartHeadEntity(const Point3d& position, int32_t sheetNo, const char* name, Index** entity,
                              const Index* layerHolder) {
  if (entity == nullptr) return kStNewEntityNoMemory;
  // Only the layer is taken from layerHolder; the entity itself is neither changed nor linked to
  // the new one.
  const int32_t layer = layerHolder != nullptr ? layerHolder->layer : 1;
  if (const DbStatus status = CreateEntity(kClassPartHead, layer, 1, 1, entity); status != kDbOk) return status;
  PPoint point{};
  point.atr = kPointMarkerKind;
  PointToArray(position, point.p);
  if (const DbStatus status = AddOrFree(entity, kKindPpoint, &point); status != kDbOk) return status;
  if (sheetNo != 0) {
    const SheetnoRecord record{sheetNo};
    // The optional subrecords follow the point, and a failure in either one frees everything
    // attached so far. The finished head is returned without numbers, unlike a branch node or a
    // route.
    if (const DbStatus status = AddOrFree(entity, kKindSheetno, &record); status != kDbOk) return status;
  }
  if (name != nullptr) {
    if (const DbStatus status = AddOrFree(entity, kKindName, name); status != kDbOk) return status;
  }
  return kDbOk;
}

// ---- Primitive adders and setters -----------------------------------------------------------------------

DbStatus AddCirclePrimitive(const Point3d& centre, double radius, int32_t style, Index* entity) {
  // The record starts cleared, so setting one component of each axis is enough to give the unit
  // vectors x and y. The entity belongs to the caller and is not freed on failure: if adding the
  // style fails, the circle stays attached.
  PCircle circle{};
  PointToArray(centre, circle.o);
  circle.r[0] = radius;
  circle.r[1] = radius;
  circle.x[0] = 1.0;
  circle.y[1] = 1.0;
  if (const DbStatus status = AddSubrecords(entity, kKindPcircle, {&circle}); status != kDbOk) return status;
  const StyleRecord record{static_cast<uint32_t>(style)};
  return AddSubrecords(entity, kKindStyle, {&record});
}

int ConvertPartPrimitives(int onlyUnset, Index* chain, int32_t style) {
  // The default replaces 0 before the value is narrowed to the 16 bits of the header field. Since
  // 0 marks an unset style for onlyUnset, writing it would make a converted primitive look
  // unconverted.
  const uint16_t value = static_cast<uint16_t>(style == 0 ? kDefaultHiddenStyle : style);
  for (Index* e = chain; e != nullptr; e = e->next) {
    // Each entity's subrecord list is walked once for every listed kind. A kind that is missing
    // from kConvertOrder is therefore skipped, even if HeaderLayoutOf has a layout for it.
    for (const int32_t kind : kConvertOrder) {
      const HeaderLayout layout = HeaderLayoutOf(kind);
      for (SubrecordNode* node = e->firstSubrecord; node != nullptr; node = node->next) {
        if (static_cast<int32_t>(node->kind) != kind || node->data == nullptr) continue;
        // The negative test must come before the cast, because a negative length would turn into a
        // huge unsigned number and pass the size comparison. Blocks shorter than the struct are
        // skipped, as the end offsets could lie outside them.
        if (node->length < 0 || static_cast<size_t>(node->length) < layout.size) continue;
        ConvertBlock(static_cast<unsigned char*>(node->data), layout, onlyUnset, value);
      }
    }
  }
  return 0;
}

// Works on this one entity only and does not follow its next pointer. Coordinates are multiplied
// directly, so a figure away from the origin moves as well as grows: with factor 2, a line from
// (1, 2, 0) to (3, 4, 0) becomes (2, 4, 0) to (6, 8, 0). The data is changed in place, so a second
// call scales again.
int ScalePartPrimitives(Index* entity, double factor) {
  if (entity == nullptr) return 0;
  for (SubrecordNode* node = entity->firstSubrecord; node != nullptr; node = node->next) {
    if (node->data == nullptr || node->length < 0) continue;
    const auto length = static_cast<size_t>(node->length);
    switch (node->kind) {
      case kKindPpoint:
        if (length >= sizeof(PPoint)) ScaleArray(static_cast<PPoint*>(node->data)->p, 3, factor);
        break;
      case kKindPline:
        if (length >= sizeof(PLine)) {
          auto* line = static_cast<PLine*>(node->data);
          ScaleArray(line->s, 3, factor);
          ScaleArray(line->e, 3, factor);
        }
        break;
      case kKindPcircle:
        if (length >= sizeof(PCircle)) {
          auto* circle = static_cast<PCircle*>(node->data);
          ScaleArray(circle->o, 3, factor);
          ScaleArray(circle->r, 2, factor);
        }
        break;
      case kKindParc:
        if (length >= sizeof(PArc)) {
          auto* arc = static_cast<PArc*>(node->data);
          ScaleArray(arc->o, 3, factor);
          // Both radii get the same factor, which keeps the shape; the angles and plane axes do
          // not depend on size and are left alone.
          ScaleArray(arc->r, 2, factor);
        }
        break;
      case kKindPtext:
        if (length >= sizeof(PText)) {
          // The first size value is the text angle: it does not scale.
          auto* text = static_cast<PText*>(node->data);
          ScaleArray(text->p, 3, factor);
          for (double* v : {&text->w, &text->h, &text->ow, &text->oh, &text->lr, &text->ud}) *v *= factor;
        }
        break;
      case kKindPpipe:
        if (length >= sizeof(PPipe)) {
          // The start circle's centre and radius; the end circle's centre
          // and both radii.
          auto* pipe = static_cast<PPipe*>(node->data);
          ScaleArray(pipe->sta.o, 3, factor);
          pipe->sta.r[0] *= factor;
          ScaleArray(pipe->end.o, 3, factor);
          ScaleArray(pipe->end.r, 2, factor);
        }
        break;
      default:
        break;
    }
  }
  return 0;
}

// Tests its conditions from the switch symbol to the material and leaves the chain untouched as
// soon as one fails. Each of these exits also returns 0, so the result does not tell the caller
// whether a hatch was applied.
int ApplySleeveHatch(int32_t material, Index* chain) {
  double enabled = 0.0;
  // The symbol must be exactly 1; any other number counts as off, just like a failed look-up.
  if (GetDefineSymbol("SEsayahat", &enabled) != 0 || enabled != 1.0) return 0;
  MaterialInfo info;
  if (GetMaterialInfo(material, &info) != 0) return 0;
  double sleeveKind = 0.0;
  // The kind is the double in the first eight bytes of the material block, copied out because the
  // block is raw storage.
  std::memcpy(&sleeveKind, info.block, sizeof sleeveKind);
  if (sleeveKind != kSleeveMaterialKind) return 0;

  // These presets stay in force if a look-up leaves its variable unwritten; the results of both
  // look-ups are deliberately not needed for going on.
  double angle = 45.0;
  double pitch = 2.0;
  GetDefineSymbol("SEsayaang", &angle);
  GetDefineSymbol("SEsayapit", &pitch);
  // Angle and pitch lose their fractions and keep only their low eight bits, so an angle of 300 is
  // stored as 44. With 45 and 2 the code is 0x10000 | 0x2D00 | 0x02 = 0x12D02, which SetHatch
  // shifts to 0x12D02000. The code needs 17 bits and so fits the 20 bits available.
  const uint32_t code = 1u << 16 | (static_cast<uint32_t>(static_cast<int32_t>(angle)) & 0xFFu) << 8 |
                        (static_cast<uint32_t>(static_cast<int32_t>(pitch)) & 0xFFu);

  for (Index* e = chain; e != nullptr; e = e->next) {
    for (SubrecordNode* node = e->firstSubrecord; node != nullptr; node = node->next) {
      if (node->data == nullptr || node->length < 0) continue;
      const auto length = static_cast<size_t>(node->length);
      if (node->kind == kKindScircle2 && length >= sizeof(SCircle2)) {
        auto* solid = static_cast<SCircle2*>(node->data);
        SetHatch(&solid->head.sur, &solid->head.hat, code);
        for (SCircle& end : solid->s) SetHatch(&end.head.sur, &end.head.hat, code);
      } else if (node->kind == kKindSline2 && length >= sizeof(SLine2)) {
        auto* solid = static_cast<SLine2*>(node->data);
        SetHatch(&solid->head.sur, &solid->head.hat, code);
      }
    }
  }
  return 0;
}

// This setter and the four after it accept a null record and do nothing. They change the end
// sections along with the body, whereas the two solid builders below give codes to the body word
// alone.
void PartFlagsSet(SRectangle2* record, int32_t kind, int32_t value) {
  if (record == nullptr) return;
  ForEachDrawWord(record, [&](uint32_t* w) { SetDrawCodes(w, kind, value); });
}

void SetStyleBitsC(SCircle2* record, int32_t kind, int32_t value) {
  if (record == nullptr) return;
  ForEachDrawWord(record, [&](uint32_t* w) { SetDrawCodes(w, kind, value); });
}

void SetPrimitiveStyleBitsA(SLine2* record, int32_t kind, int32_t value) {
  if (record == nullptr) return;
  ForEachDrawWord(record, [&](uint32_t* w) { SetDrawCodes(w, kind, value); });
}

void SetPrimitiveFlag30A(SLine2* record, int32_t value) {
  if (record == nullptr) return;
  ForEachDrawWord(record, [&](uint32_t* w) { SetMarkerBit(w, value); });
}

void SetPrimitiveFlag30B(SRectangle2* record, int32_t value) {
  if (record == nullptr) return;
  ForEachDrawWord(record, [&](uint32_t* w) { SetMarkerBit(w, value); });
}

int CopyPartTable15(int endIndex, const SRectangle* section, SRectangle2* record) {
  // The index is tested before the pointers, so a bad index is reported even when a record is
  // null. With a valid index, a null section or record copies nothing and still returns 0.
  if (endIndex != 0 && endIndex != 1) return kPartTableBadEnd;
  if (section != nullptr && record != nullptr) record->s[endIndex] = *section;
  return 0;
}

// The record is cleared through the pointer at once, so it must not be null. For lines
// (0,0,0)-(4,0,0) and (0,3,0)-(4,3,0) the centres are (2,0,0) and (2,3,0); both ends get x =
// (1,0,0), z = (0,1,0) and width 4. Unlike BuildSectionSweepLine, this keeps the direction of each
// line as given, even when the two run opposite ways.
int PartSectionIntersect(SLine2* record, const PLine& line1, const PLine& line2, int32_t kind, int32_t value) {
  *record = SLine2{};
  const PLine* lines[2] = {&line1, &line2};
  Point3d centres[2];
  for (int i = 0; i < 2; ++i) {
    MidPoint(Point3d{lines[i]->s[0], lines[i]->s[1], lines[i]->s[2]},
             Point3d{lines[i]->e[0], lines[i]->e[1], lines[i]->e[2]}, &centres[i]);
  }
  // A zero vector normalises to zero: a point line or coincident centres
  // leave that vector cleared.
  Point3d axis{};
  // One axis serves both ends. It is computed in a separate pass because it needs both centres
  // before either end can be filled.
  NormalizeVector(Point3d{centres[1].x - centres[0].x, centres[1].y - centres[0].y, centres[1].z - centres[0].z},
                  &axis);
  for (int i = 0; i < 2; ++i) {
    SLine2Section& end = record->s[i];
    const Point3d start{lines[i]->s[0], lines[i]->s[1], lines[i]->s[2]};
    const Point3d stop{lines[i]->e[0], lines[i]->e[1], lines[i]->e[2]};
    Point3d direction{};
    NormalizeVector(Point3d{stop.x - start.x, stop.y - start.y, stop.z - start.z}, &direction);
    PointToArray(centres[i], end.o);
    PointToArray(direction, end.x);
    PointToArray(axis, end.z);
    // Taken from the original end points, because the normalised direction no longer carries the
    // length.
    end.w = GetDistance3D(start, stop);
    end.sty = lines[i]->sty;
    end.col = lines[i]->col;
  }
  record->l[0] = 1;
  record->l[1] = 1;
  // The ends keep a draw word of 0 from the clearing above.
  SetDrawCodes(&record->head.sur, kind, value);
  return 0;
}

// Each end is built from its own section alone: centre at the middle, x along the section line, z
// across it and horizontal. The position of the other section has no influence until the twist
// test at the end.
int BuildSectionSweepLine(SLine2* record, const SweepSectionRecord& a, const SweepSectionRecord& b, int32_t kind,
                          int32_t value) {
  if (record == nullptr) return 0;
  *record = SLine2{};
  record->l[0] = 1;
  record->l[1] = 1;
  const SweepSectionRecord* sections[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    const SweepSectionRecord& section = *sections[i];
    SLine2Section& end = record->s[i];
    Point3d centre{};
    MidPoint(section.p1, section.p2, &centre);
    PointToArray(centre, end.o);
    Point3d axis{};
    NormalizeVector(Point3d{section.p2.x - section.p1.x, section.p2.y - section.p1.y, section.p2.z - section.p1.z},
                    &axis);
    PointToArray(axis, end.x);
    // A vertical section line has no horizontal normal: its second axis
    // stays cleared.
    if (!(axis.x == 0.0 && axis.y == 0.0 && axis.z == 1.0)) {
      Point3d normal{};
      // The cross product with the vertical is perpendicular to the section line and has no z
      // component, so the second axis stays level even when the section line slopes.
      UnitCrossProduct(axis, Point3d{0, 0, 1}, &normal);
      PointToArray(normal, end.z);
    }
    end.w = GetDistance3D(section.p1, section.p2);
    // Shifts bits 32-47 down and drops those above: an id of 0x0000000700000003 gives style 7.
    end.sty = static_cast<uint16_t>((section.id >> 32) & 0xFFFFu);
  }
  SetDrawCodes(&record->head.sur, kind, value);

  // When the sections themselves do not cross but the lines joining their
  // ends do, end 0 runs the other way round: turn it so the body is not
  // twisted.
  Point3d hit{};
  // A result of 0 means that the segments meet; the hit point itself is not used. Take A from
  // (0,0) to (2,0) and B from (2,4) to (0,4): the sections do not meet, but the joins (0,0)-(2,4)
  // and (2,0)-(0,4) cross at (1,2).
  const int r = LineLineIntersectOnSegments(a.p1, a.p2, b.p1, b.p2, ParallelAngleTolerance, &hit);
  const int t = LineLineIntersectOnSegments(a.p1, b.p1, a.p2, b.p2, ParallelAngleTolerance, &hit);
  if (r != 0 && t == 0) {
    // Both vectors are negated together, which is a half turn of the end in its own plane. Centre
    // and width do not depend on the direction and stay valid. In the example above, x of end 0
    // changes from (1,0,0) to (-1,0,0) and so agrees with end 1.
    for (double& v : record->s[0].x) v = -v;
    for (double& v : record->s[0].z) v = -v;
  }
  return 0;
}

// ---- Chain helpers and readers --------------------------------------------------------------------------

DbStatus SetChainEntityClass(Index* chain, int32_t classNo, int32_t newClass) {
  // Entities changed before a failure keep their new class, so an error can leave the chain partly
  // converted.
  for (Index* e = chain; e != nullptr; e = e->next) {
    int32_t current = 0;
    if (const DbStatus status = GetEntityClass(e, &current); status != kDbOk) return status;
    if (current != classNo) continue;
    if (const DbStatus status = SetEntityClass(e, newClass); status != kDbOk) return status;
  }
  return kDbOk;
}

int ReverseEntityChain(Index** head) {
  if (head == nullptr) return 0;
  Index* reversed = nullptr;
  // Takes the first entity off the old chain and links it in front of the new one, so A, B, C
  // becomes C, B, A. No entity is copied, and pointers to them stay valid. The loop ends only
  // because UnlinkEntity moves *head on; linking before unlinking would overwrite links the old
  // chain still needs.
  while (*head != nullptr) {
    Index* const e = *head;
    UnlinkEntity(head, e);
    LinkEntityChain(&reversed, e);
  }
  *head = reversed;
  return 0;
}

int ApplyMatrixToChain(Index* chain, const Matrix4d& matrix) {
  // The next pointer is read after the transform, so the call must leave the chain links intact.
  for (Index* e = chain; e != nullptr; e = e->next) TransformEntity(e, 1, &matrix);
  return 0;
}

DbStatus FindPartByKindId(EntityId id, int32_t classNo, Index** entity) {
  if (entity == nullptr) return -1;
  *entity = nullptr;
  Index* start = nullptr;
  if (const DbStatus status = FindEntityByNumber(id, &start); status != kDbOk) return status;
  // Testing the start first lets an entity of the wanted class be returned even if it has no
  // group.
  if (start->classNo == classNo) {
    *entity = start;
    return kDbOk;
  }
  const DbStatus forward = WalkGroup(start, true, classNo, entity);
  // Only -1, the normal end of the forward links, leads to the backward walk. A match or a failed
  // look-up is returned at once, so a broken link is not hidden by a later search.
  if (forward != -1) return forward;
  return WalkGroup(start, false, classNo, entity);
}

// Tries the sources in a fixed order and uses the first that is complete: four loc, then four
// loc2, then an arc. With fewer than four records a source is passed over, not partly used. If no
// source fits, the outputs are left unwritten.
int GetArcSpanOfPart(Index* chain, int32_t* kind, Point3d points[2], double heights[2]) {
  Index* part = nullptr;
  if (const DbStatus status = FindChainEntityByKind(kClassFramePart, chain, &part); status != kDbOk) return status;
  if (CountSubrecords(part, kKindLoc) >= 4) {
    Vec3Record loc[4]{};
    // Subrecord ordinals start at 1, array positions at 0.
    for (int i = 0; i < 4; ++i) GetSubrecord(part, kKindLoc, i + 1, &loc[i]);
    *kind = 0;
    // The heights come from the first two locations, not from the midpoints. With z = 0 at the
    // first location and z = 2 at the third, heights[0] is 0 while points[0] has z = 1.
    heights[0] = loc[0].v[2];
    heights[1] = loc[1].v[2];
    points[0] = Mid(loc[0].v, loc[2].v);
    points[1] = Mid(loc[1].v, loc[3].v);
    return 0;
  }
  if (CountSubrecords(part, kKindLoc2) >= 4) {
    Loc2Record loc[4]{};
    for (int i = 0; i < 4; ++i) GetSubrecord(part, kKindLoc2, i + 1, &loc[i]);
    *kind = 0;
    heights[0] = loc[0].v[0][2];
    // Only the first vector of each loc2 record is used, for heights and points alike.
    heights[1] = loc[1].v[0][2];
    points[0] = Mid(loc[0].v[0], loc[2].v[0]);
    points[1] = Mid(loc[1].v[0], loc[3].v[0]);
    return 0;
  }
  PArc arc{};
  if (GetSubrecord(part, kKindParc, 1, &arc) == kDbOk) {
    *kind = 1;
    // An arc supplies a single point: points[1] is not written, so callers must look at the kind
    // before they read it.
    points[0] = PointFromArray(arc.o);
    heights[0] = arc.o[2];
    heights[1] = arc.o[2];
    return 0;
  }
  return -1;
}

DbStatus CreateSymbolMarks(double size, double angle, int32_t selector, int32_t classNo, int32_t layer, int32_t style,
                           int32_t colour, Index** out) {
  if (out == nullptr) return kStNewEntityNoMemory;
  struct Signs {
    int l;
    int m;
  };
  // The first sign picks the side of the origin on which the arc's chord lies, at right angles to
  // the angle; the second picks the side to which the arc bulges. The second and third entries
  // share a chord and bulge opposite ways, so they enclose a lens; with selector 1 the lens stays
  // open.
  static constexpr Signs kArcs[3] = {{-1, -1}, {1, 1}, {1, -1}};
  const int count = selector == 1 ? 2 : 3;
  const int32_t arcClass = classNo == 0 ? kClassArc : classNo;
  const Point3d origin{0, 0, 0};

  // Built apart and handed over whole, so that a failure never touches
  // what the caller's chain already holds.
  Index* marks = nullptr;
  for (int k = 0; k < count; ++k) {
    const double phi = angle + kArcs[k].l * kPi / 2.0;
    Point3d q1{};
    Point3d q2{};
    Point3d q3{};
    PolarOffsetPoint(origin, phi, size / 2.0, &q1);
    PolarOffsetPoint(origin, phi, size / 4.0, &q2);
    // Gives the third point needed for a circle: the middle of the chord, moved sideways by an
    // eighth of the size. For size 8, angle 0 and the first arc, q1 is (0,-4), q2 is (0,-2) and q3
    // is (-1,-2). The circle through q1, q3 and the origin has its centre at (1.5,-2) and radius
    // 2.5.
    PolarOffsetPoint(q2, angle, kArcs[k].m * size / 8.0, &q3);
    Point3d centre = origin;
    Point3d found{};
    // Any result other than 1 leaves the centre at the origin; the separate variable keeps an
    // unusable result out of the arc.
    if (CircumCentre2D(q1, q3, origin, &found) == 1) centre = found;

    double radius = 0.0;
    double start = 0.0;
    double end = 0.0;
    Point3d onCircle{};
    // The third arc bulges the opposite way from the second over the same chord, so its end points
    // are swapped. With the same order, the sweep would take the long way round the circle instead
    // of the short bulge.
    if (k == 2) {
      ArcAnglesThroughPoints(centre, q1, origin, &radius, &start, &end, &onCircle);
    } else {
      ArcAnglesThroughPoints(centre, origin, q1, &radius, &start, &end, &onCircle);
    }
    Index* arc = nullptr;
    DbStatus status = CreateArcEntity(centre, arcClass, start, end, radius, layer, style, 0.0, 0, &arc);
    if (status == kDbOk && colour != 0) {
      status = AddSubrecords(arc, kKindColor, {&colour});
      // CreateArcEntity frees its own failures, so only an arc that was completed and then failed
      // to take its colour needs freeing here.
      if (status != kDbOk) FailAndFree(&arc, status);
    }
    if (status != kDbOk) {
      // The failed arc was never linked, so this frees just the arcs finished in earlier rounds.
      FreeEntityChain(marks);
      return status;
    }
    LinkEntityChain(&marks, arc);
  }
  LinkEntityChain(out, marks);
  return kDbOk;
}
