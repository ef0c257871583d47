/*
 * Turns the subrecords of one entity into render records, in chain order. ConvertEntityPrimitives
 * asks EntityDisplayMask what may be shown, then sends each node through ConvertSubrecord, which
 * checks its length and picks the converter by kind. Lines, circles, arcs and ellipses are handled
 * here: they are tessellated into points and added as render lines, and lines and arcs can also
 * get arrow discs and a value text. Results share one scale, 1 for made, 0 for nothing and -1 for
 * no memory, which Merge combines; a -1 stops the walk and the caller discards the entity.
 */
#include "render3d/shading_dispatch.h"

#include <cmath>
#include <cstddef>
#include <new>

#include "document/database.h"
#include "document/dimension_control.h"
#include "entitygeom/text_geometry.h"
#include "geometry/kernel.h"
#include "geometry/tessellate.h"
#include "geometry/vector.h"
#include "platform/failure.h"
#include "render3d/render_property.h"
#include "render3d/shading_build.h"
#include "render3d/shading_converters.h"
#include "render3d/shading_model.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/value_records.h"

namespace {

// Below this a radius, or a distance between an arrow's two points, counts
// as zero.
constexpr double kDegenerateSize = 0.001;

// The six-bit arrow kinds of a mark word.
int StartArrowKind(uint32_t mea) { return static_cast<int>((mea & kMeaStartMask) >> kMeaStartShift); }
// Kind 0 means no mark at that end; ConvertPline and ConvertParc then leave out the call to
// AddArrowDot.
int EndArrowKind(uint32_t mea) { return static_cast<int>((mea & kMeaEndMask) >> kMeaEndShift); }

// Arrow kinds drawn as a disc; the others draw nothing at the point (4 and 5
// change the dimension line itself).
bool IsDiscArrow(int kind) { return (kind >= 1 && kind <= 3) || (kind >= 6 && kind <= 13); }

// Bit 0 of the attribute byte hides the primitive, which then makes nothing and is not counted as
// unconverted.
bool Hidden(uint8_t atr) { return (atr & 1) != 0; }

// The record of a subrecord node, or null when the node is too short for it.
template <typename Record>
const Record* ShadingDispatchRecordOf(const SubrecordNode* node) {
  // The sign is tested before the cast, because a length of -1 would become a huge size_t and pass
  // as long enough. A node longer than the record is accepted.
  if (!node->data || node->length < 0 || static_cast<size_t>(node->length) < sizeof(Record)) return nullptr;
  return static_cast<const Record*>(node->data);
}

// The dimension-size record of the entity (its first whole `measuresize`),
// else the drawing's default.
const MeasureSizeRecord* MeasureSizeOf(const ShadingModel& model, const Index* entity) {
  for (const SubrecordNode* node = entity->firstSubrecord; node; node = node->next) {
    if (node->kind != static_cast<uint32_t>(kKindMeasuresize)) continue;
    if (const auto* own = ShadingDispatchRecordOf<MeasureSizeRecord>(node)) return own;
    // A first measuresize node that is too short ends the search, so later ones are not tried and
    // the default applies. The answer is therefore never null.
    break;
  }
  return &model.defaultMeasureSize;
}

// Whether the value texts of dimension lines and arcs are made: the entity
// override shows (1) or hides (-1) them whatever the data mask says.
bool DimensionTextsShown(const ShadingModel& model) {
  // Tested ahead of the mask, so -1 hides the texts even where the drawing shows dimensions. The
  // test reads the model directly and not the mask that EntityDisplayMask made for the entity.
  if (model.entityOverride == -1) return false;
  return model.entityOverride == 1 || (model.dataMask & kDataMaskDimensions) == 0;
}

// Tessellated curve points as the record makers take them.
struct CurvePoints {
  int count = 0;
  double coords[3 * kMaxCurvePoints];

  void Take(const Point3d* points, int n) {
    // A negative count becomes 0 and a count above the capacity is cut, so the copy stays inside
    // coords. Callers then test count and not the tessellator's own answer.
    count = n < 0 ? 0 : (n > kMaxCurvePoints ? kMaxCurvePoints : n);
    for (int i = 0; i < count; ++i) {
      // Point i fills three slots from 3 * i on, so point 2 lands in 6, 7 and 8.
      coords[3 * i] = points[i].x;
      coords[3 * i + 1] = points[i].y;
      coords[3 * i + 2] = points[i].z;
    }
  }
};

// Adds a converter's result to the running one: -1 wins, then 1.
void Merge(int* total, int result) {
  // Once the total is negative nothing changes it. Results 0, 1, 0 give 1, while 1, -1, 1 give -1,
  // so a success cannot cover a memory failure.
  if (*total < 0) return;
  if (result < 0) {
    *total = -1;
  } else if (result > 0) {
    *total = 1;
  }
}

Point3d PlaneNormal(const double x[3], const double y[3]) {
  Point3d n;
  // The order of the two vectors sets the side the normal points to; swapping them would turn it
  // round.
  UnitCrossProduct(PointFromArray(x), PointFromArray(y), &n);
  return n;
}

// The converter of one subrecord under the entity's mask; 0 for kinds that
// are passed over.
int ConvertSubrecord(Database& db, RenderEntity* target, const SubrecordNode* node, int32_t mask,
                     const MeasureSizeRecord* measureSize) {
  // A set bit in the mask hides, so lines are shown while their bit is clear. This governs lines,
  // circles, arcs, ellipses and polylines drawn as lines.
  const bool linesShown = (mask & kDataMaskLines) == 0;
  switch (static_cast<int32_t>(node->kind)) {
    case kKindPline:
      if (const auto* r = ShadingDispatchRecordOf<PLine>(node); r && linesShown)
        return ConvertPline(db, target, r, measureSize);
      return 0;
    case kKindPcircle:
      if (const auto* r = ShadingDispatchRecordOf<PCircle>(node); r && linesShown) return ConvertPcircle(db, target, r);
      return 0;
    case kKindParc:
      if (const auto* r = ShadingDispatchRecordOf<PArc>(node); r && linesShown)
        return ConvertParc(db, target, r, measureSize);
      return 0;
    case kKindPtext: {
      const auto* r = ShadingDispatchRecordOf<PText>(node);
      // The orientation is read from the record just below, so a node that is too short has to
      // leave here.
      if (!r) return 0;
      // Orientations 0 (facing the viewer) and 1 (flat) are the 2D texts, 2
      // (in the plane of its two vectors) the 3D ones; any other is not shown.
      const bool shown = r->angle_mode <= 1   ? (mask & kDataMaskTexts2D) == 0
                         : r->angle_mode == 2 ? (mask & kDataMaskTexts3D) == 0
                                              : false;
      return shown ? ConvertPtext(db, target, r, measureSize) : 0;
    }
    case kKindPellipse:
      if (const auto* r = ShadingDispatchRecordOf<PEllipse>(node); r && linesShown)
        return ConvertPellipse(db, target, r);
      return 0;
    case kKindPelliparc:
      if (const auto* r = ShadingDispatchRecordOf<PEllipArc>(node); r && linesShown)
        return ConvertPelliparc(db, target, r);
      return 0;
    case kKindScircle:
      // The flat surfaces and solids are not tested against the mask, so they are converted even
      // under mask 0xF. The polyline is the exception, because it can be drawn as a line.
      if (const auto* r = ShadingDispatchRecordOf<SCircle>(node)) return ConvertScircle(db, target, r);
      return 0;
    case kKindSarc:
      if (const auto* r = ShadingDispatchRecordOf<SArc>(node)) return ConvertSarc(db, target, r);
      return 0;
    case kKindSrectangle:
      if (const auto* r = ShadingDispatchRecordOf<SRectangle>(node)) return ConvertSrectangle(db, target, r);
      return 0;
    case kKindSfan:
      if (const auto* r = ShadingDispatchRecordOf<SFan>(node)) return ConvertSfan(db, target, r);
      return 0;
    case kKindSpolygon:
      if (const auto* r = ShadingDispatchRecordOf<SPolygon>(node)) return ConvertSpolygon(db, target, r);
      return 0;
    case kKindSline2:
      if (const auto* r = ShadingDispatchRecordOf<SLine2>(node)) return ConvertSline2(db, target, r);
      return 0;
    case kKindScircle2:
      if (const auto* r = ShadingDispatchRecordOf<SCircle2>(node)) return ConvertScircle2(db, target, r);
      return 0;
    case kKindSarc2:
      if (const auto* r = ShadingDispatchRecordOf<SArc2>(node)) return ConvertSarc2(db, target, r);
      return 0;
    case kKindSrectangle2:
      if (const auto* r = ShadingDispatchRecordOf<SRectangle2>(node)) return ConvertSrectangle2(db, target, r);
      return 0;
    case kKindSfan2:
      if (const auto* r = ShadingDispatchRecordOf<SFan2>(node)) return ConvertSfan2(db, target, r);
      return 0;
    case kKindSpolygon2:
      if (const auto* r = ShadingDispatchRecordOf<SPolygon2>(node)) return ConvertSpolygon2(db, target, r);
      return 0;
    case kKindSball:
      if (const auto* r = ShadingDispatchRecordOf<SBall>(node)) return ConvertSball(db, target, r);
      return 0;
    case kKindSrectcircle:
      if (const auto* r = ShadingDispatchRecordOf<SRectCircle>(node)) return ConvertSrectcircle(db, target, r);
      return 0;
    case kKindSpolyline: {
      const auto* r = ShadingDispatchRecordOf<SPolyline>(node);
      if (!r) return 0;
      // Bit 4 of the render word draws the polyline as a line, which the
      // line mask hides; filled polylines are surfaces.
      if ((r->head.sur & 0x10u) != 0 && !linesShown) return 0;
      return ConvertSpolyline(db, target, r);
    }
    case kKindSrectangle8:
      if (const auto* r = ShadingDispatchRecordOf<SRectangle8>(node)) return ConvertSrectangle8(db, target, r);
      return 0;
    case kKindBrep:
      if (const auto* r = ShadingDispatchRecordOf<Brep>(node)) return ConvertBrep(db, target, r);
      return 0;
    default:
      // Nodes that carry data and no figure, such as colours or the dimension sizes, end here and
      // pass without a warning.
      return 0;
  }
}

}  // namespace

int32_t EntityDisplayMask(Database& db, int32_t classNo) {
  const ShadingModel& model = ModelOf(db);
  // The answer is -1 to skip the whole entity, or else a set of bits to hide, where 0 shows
  // everything. Only the low four bits of the data mask take part.
  int32_t mask = model.dataMask & 0xF;
  if (model.entityOverride == 1) {
    mask = 0;
  } else if (model.entityOverride == -1) {
    mask = 0xF;
  }
  // A dimension is shown or skipped as a whole. When shown it gets mask 0, so the line and text
  // bits do not take away parts of it.
  if (classNo == kDimensionClass) return (mask & kDataMaskDimensions) != 0 ? -1 : 0;
  // Pipes and ducts get mask 0 whatever the data mask or the override says.
  if (classNo == kClassPipe || classNo == kClassDuct) return 0;
  return mask;
}

int ConvertEntityPrimitives(Database& db, RenderEntity* renderEntity, const Index* entity) {
  if (!renderEntity || !entity) return 0;
  const int32_t mask = EntityDisplayMask(db, entity->classNo);
  if (mask < 0) return 0;
  ShadingModel& model = ModelOf(db);
  // Looked up once for the entity, so its texts and dimension values all use the same sizes
  // wherever the measuresize node stands in the chain.
  const MeasureSizeRecord* measureSize = MeasureSizeOf(model, entity);
  int result = 0;
  for (const SubrecordNode* node = entity->firstSubrecord; node; node = node->next) {
    // Must be set before the converter runs, since a point out of range is counted under this
    // kind, deep inside the call.
    model.unconverted.currentKind = static_cast<int32_t>(node->kind);
    Merge(&result, ConvertSubrecord(db, renderEntity, node, mask, measureSize));
    if (result < 0) return kShadingNoMemory;
  }
  return result;
}

// ---- Lines, curves and arrowheads ---------------------------------------------

int ConvertPline(Database& db, RenderEntity* entity, const PLine* record, const MeasureSizeRecord* measureSize) {
  if (!entity || !record || Hidden(record->atr)) return 0;
  ShadingModel& model = ModelOf(db);
  Point3d ends[2];
  // The factor is the reciprocal of the render scale: a scale of 50 gives 0.02. The line is drawn
  // between the two computed points, while the discs below sit on the record's own s and e.
  GetLengthDimensionPoints(*record, measureSize, 1.0 / db.Shading().settings.RenderScale(), &ends[0], &ends[1]);
  CurvePoints line;
  line.Take(ends, 2);
  int result = AddRenderLine(model, entity, nullptr, line.coords, 2, record->col);
  // Only a memory failure stops here. A line that made nothing (0) still gets its marks and value
  // text.
  if (result < 0) return kShadingNoMemory;

  const Point3d start = PointFromArray(record->s);
  const Point3d end = PointFromArray(record->e);
  if (const int kind = StartArrowKind(record->mea)) {
    // The far end goes along as the second point, so that AddArrowDot can refuse a line of no
    // length.
    Merge(&result, AddArrowDot(db, entity, kind, measureSize, record->col, start, end));
    if (result < 0) return kShadingNoMemory;
  }
  if (const int kind = EndArrowKind(record->mea)) {
    Merge(&result, AddArrowDot(db, entity, kind, measureSize, record->col, end, start));
    if (result < 0) return kShadingNoMemory;
  }
  if ((record->mea & kMeaN) != 0 && DimensionTextsShown(model)) {
    // The label and its text buffer live on the stack, so they are valid only until this block
    // ends.
    PText label{};
    char text[kDimensionLabelSize];
    // Any answer but 0 leaves out the value text and keeps the line and its marks.
    if (FillLengthDimensionRecord(record, measureSize, &label, text, sizeof text) == 0) {
      Merge(&result, ConvertPtext(db, entity, &label, measureSize));
    }
  }
  return result;
}

int ConvertPcircle(Database& db, RenderEntity* entity, const PCircle* record) {
  // Written as a negated comparison so that a radius that is not a number is refused together with
  // the small ones.
  if (!entity || !record || Hidden(record->atr) || !(record->r[0] > kDegenerateSize)) return 0;
  Point3d points[kMaxCurvePoints];
  CurvePoints ring;
  // The tessellation runs while the arguments are evaluated, so points is filled before Take
  // copies from it.
  ring.Take(points, TessellateCircle(PointFromArray(record->o), record->r[0], PlaneNormal(record->x, record->y),
                                     ShadingTessellationOf(db), points));
  if (ring.count < 2) return 0;
  return AddRenderLine(ModelOf(db), entity, nullptr, ring.coords, ring.count, record->col);
}

int ConvertParc(Database& db, RenderEntity* entity, const PArc* record, const MeasureSizeRecord* measureSize) {
  if (!entity || !record || Hidden(record->atr) || !(record->r[0] > kDegenerateSize)) return 0;
  ShadingModel& model = ModelOf(db);
  Point3d points[kMaxCurvePoints];
  CurvePoints arc;
  // The record keeps its angles in degrees and the tessellator takes radians: 90 becomes about
  // 1.5708.
  arc.Take(points, TessellateArc(PointFromArray(record->o), record->r[0], record->s * kRadiansPerDegree,
                                 record->e * kRadiansPerDegree, PointFromArray(record->x),
                                 PlaneNormal(record->x, record->y), ShadingTessellationOf(db), points));
  // An arc of no sweep is a single point: no line, and nothing to mark.
  if (arc.count < 2) return 0;
  int result = AddRenderLine(model, entity, nullptr, arc.coords, arc.count, record->col);
  if (result < 0) return kShadingNoMemory;

  const int kinds[2] = {StartArrowKind(record->mea), EndArrowKind(record->mea)};
  for (int atEnd = 0; atEnd < 2; ++atEnd) {
    if (kinds[atEnd] == 0) continue;
    Point3d tip, neighbour;
    // An end whose points cannot be computed is passed over, and the other end is still tried.
    if (ComputeAngleDimensionPoints(*record, atEnd, &tip, &neighbour) != 0) continue;
    Merge(&result, AddArrowDot(db, entity, kinds[atEnd], measureSize, record->col, tip, neighbour));
    if (result < 0) return kShadingNoMemory;
  }
  if ((record->mea & kMeaN) != 0 && DimensionTextsShown(model)) {
    PText label{};
    char text[kDimensionLabelSize];
    if (FillAngleDimensionRecord(record, measureSize, UnitMatrix, UnitMatrix, &label, text, sizeof text) == 0) {
      Merge(&result, ConvertPtext(db, entity, &label, measureSize));
    }
  }
  return result;
}

int ConvertPellipse(Database& db, RenderEntity* entity, const PEllipse* record) {
  if (!entity || !record || Hidden(record->atr)) return 0;
  // Both radii must exceed the limit; an ellipse flattened to a line makes nothing.
  if (!(record->r[0] > kDegenerateSize) || !(record->r[1] > kDegenerateSize)) return 0;
  Point3d points[kMaxCurvePoints];
  CurvePoints ring;
  ring.Take(points, TessellateEllipse(PointFromArray(record->o), record->r[0], record->r[1], PointFromArray(record->x),
                                      PlaneNormal(record->x, record->y), ShadingTessellationOf(db), points));
  if (ring.count < 2) return 0;
  return AddRenderLine(ModelOf(db), entity, nullptr, ring.coords, ring.count, record->col);
}

int ConvertPelliparc(Database& db, RenderEntity* entity, const PEllipArc* record) {
  if (!entity || !record || Hidden(record->atr)) return 0;
  if (!(record->r[0] > kDegenerateSize) || !(record->r[1] > kDegenerateSize)) return 0;
  Point3d points[kMaxCurvePoints];
  CurvePoints arc;
  // As for the circular arc, the angles go from degrees to radians. Arrow marks and value texts
  // are not made for this kind.
  arc.Take(points,
           TessellateEllipseArc(PointFromArray(record->o), record->r[0], record->r[1], record->s * kRadiansPerDegree,
                                record->e * kRadiansPerDegree, PointFromArray(record->x),
                                PlaneNormal(record->x, record->y), ShadingTessellationOf(db), points));
  if (arc.count < 2) return 0;
  return AddRenderLine(ModelOf(db), entity, nullptr, arc.coords, arc.count, record->col);
}

int AddArrowDot(Database& db, RenderEntity* entity, int arrowKind,
                [[maybe_unused]] const MeasureSizeRecord* measureSize, uint32_t colour, const Point3d& point,
                const Point3d& other) {
  // measureSize goes unused: every disc of the drawing takes the default record's size.
  if (!entity) return 0;
  // The points count as one only when all three differences are within the limit; 0.002 in x alone
  // is enough to keep them apart.
  if (std::fabs(point.x - other.x) <= kDegenerateSize && std::fabs(point.y - other.y) <= kDegenerateSize &&
      std::fabs(point.z - other.z) <= kDegenerateSize) {
    return 0;
  }
  if (!IsDiscArrow(arrowKind)) return 0;
  ShadingModel& model = ModelOf(db);
  // The disc grows with the render scale: a dot of 1.5 at scale 50 gives a radius of 75. A zero,
  // negative or undefined radius makes no disc.
  const double radius = db.Shading().settings.RenderScale() * model.defaultMeasureSize.dot;
  if (!(radius > 0.0)) return 0;

  // The disc in the billboard's plane: the ring about the origin with its
  // closing point turned into the centre, fanned from there.
  Point3d ring[kMaxCurvePoints];
  const int m =
      TessellateCircle(Point3d{0.0, 0.0, 0.0}, radius, Point3d{0.0, 0.0, 1.0}, ShadingTessellationOf(db), ring);
  if (m <= 2) return 0;
  // The last ring point repeats the first, so its slot can hold the centre without losing a
  // corner.
  ring[m - 1] = Point3d{0.0, 0.0, 0.0};
  CurvePoints disc;
  disc.Take(ring, m);
  int triangles[3 * kMaxCurvePoints];
  int t = 0;
  // With m = 5 the corners are 0 to 3 and the centre is 4. The loop makes (0,4,1), (1,4,2) and
  // (2,4,3).
  for (int i = 0; i <= m - 3; ++i, ++t) {
    triangles[3 * t] = i;
    triangles[3 * t + 1] = m - 1;
    triangles[3 * t + 2] = i + 1;
  }
  // Closes the fan from the last corner back to the first, (3,4,0) for m = 5, which gives m - 1
  // triangles in all.
  triangles[3 * t] = m - 2;
  triangles[3 * t + 1] = m - 1;
  triangles[3 * t + 2] = 0;
  ++t;

  const double anchor[3] = {point.x, point.y, point.z};
  // Tested in double before the casts below, because a coordinate beyond the float range could not
  // be stored. The disc is then counted as unconverted and the line it belongs to stays.
  if (!IsFloatRangePoint(anchor)) {
    CountUnconverted(model.unconverted, 0);
    return 0;
  }
  auto* billboard = new (std::nothrow) RenderBillboard;
  if (!billboard) return VAMO_FAIL(kShadingNoMemory);
  billboard->anchor[0] = static_cast<float>(point.x);
  billboard->anchor[1] = static_cast<float>(point.y);
  // Only z changes sign, so a point at z 10 has its anchor at -10.
  billboard->anchor[2] = static_cast<float>(-point.z);
  const int made = AddRenderFace(model, entity, billboard, disc.coords, m, triangles, t, colour);
  // The billboard is not yet linked to the entity, so it must be deleted here. The answer keeps 0
  // (no face made) apart from -1 (no memory).
  if (made <= 0) {
    delete billboard;
    return made;
  }
  // Linked at the head of the list only after its face exists, so the entity does not hold an
  // empty billboard.
  billboard->next = entity->billboards;
  entity->billboards = billboard;
  return 1;
}
