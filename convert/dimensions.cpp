// Dimensions (figure category 1): the figure is drawn as 2D entities first,
// and those are then made into the measure entities of the store.
#include "convert/dimensions.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "convert/open_vamo2d.h"
#include "convert/region_boxes.h"
#include "document/database.h"
#include "document/table_entities.h"
#include "geometry/plane2d.h"
#include "geometry/vector.h"
#include "handover/figure_props.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

// Figure classes of the dimension category.
constexpr int kKindDimensionPart = 4098;  // one dimension of a chained group
constexpr int kKindChainedGroupA = 4112;  // chained dimensions
constexpr int kKindChainedGroupB = 4113;
constexpr int kKindKeptDimension = 4114;     // kept as drawn
constexpr int kKindFlaggedDimension = 4115;  // value form when its flag is 1
constexpr int kKindPlainDimension = 4116;    // value form when its flag is 0
constexpr int kKindTextDimension = 4119;     // always the text form

// The unit flag 1 gives values in hundredths.
constexpr double kHundredthsFactor = 0.01;

// Points within this distance are one point; the extension lines' crossing
// with the main line is judged with this angle tolerance (radians).
constexpr double kSamePointDistance = 0.1;
constexpr double kCrossingAngleTolerance = 0.1;

// The mark word of an extension line: no marks (bits 13-20 and 22-24) and
// bit 21, the extension line's own mark; a point drawn as an extension line
// gets exactly that word.
constexpr uint32_t kExtensionClearedBits = (0xFFu << 13) | (0x7u << 22);
constexpr uint32_t kExtensionLineBit = 1u << 21;

// The `ptext` that a text dimension puts on its main line lies flat (the
// first two bytes of the orientation block) with size mode 3.
constexpr uint8_t kFlatTextAngleMode = 1;
constexpr uint8_t kFlatTextVectorFlag = 1;
constexpr uint8_t kFlatTextSizeMode = 3;

bool IsExtensionLine(const Index* e) { return e->classNo == kClassMeasure && e->variant == kVariantExtensionLine; }

PLine* LineOf(Index* e) {
  void* data = nullptr;
  if (GetSubrecordData(e, kKindPline, 1, &data) != kDbOk) return nullptr;
  return static_cast<PLine*>(data);
}

Point3d StartOf(const PLine& line) { return PointFromArray(line.s); }
Point3d EndOf(const PLine& line) { return PointFromArray(line.e); }

void PutPoint(double out[3], const Point3d& p) {
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}

double PlanDistance(const Point3d& a, const Point3d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// An extension line as BuildDimensionEntities leaves it: ends swapped, marks
// cleared, and its first end moved onto the main line where the two cross
// in plan, with the overshoot cut off as its measure record's value.
DbStatus ShapeExtensionLine(Index* e, PLine* line, const PLine* mainLine, MeasureSizeRecord* record, double ratio) {
  const Point3d first = EndOf(*line);
  PutPoint(line->e, StartOf(*line));
  PutPoint(line->s, first);
  line->mea = (line->mea & ~kExtensionClearedBits) | kExtensionLineBit;
  if (mainLine == nullptr) return kDbOk;
  Point3d crossing{};
  if (LineLineIntersect2D(StartOf(*mainLine), EndOf(*mainLine), first, EndOf(*line), kCrossingAngleTolerance,
                          &crossing) != 0) {
    return kDbOk;
  }
  record->offset_u = PlanDistance(crossing, first) * ratio;
  // The record goes in first: the line's data may move when the entity's
  // list grows, and the line is not to be changed when it cannot be stored.
  const DbStatus status = SetSubrecords(e, kKindMeasuresize, {record});
  if (status != kDbOk) return status;
  line = LineOf(e);
  if (line == nullptr) return kDbOk;
  line->s[0] = crossing.x;  // in plan: the end keeps its height
  line->s[1] = crossing.y;
  return kDbOk;
}

// A point among the extension lines becomes a line of no length.
DbStatus PointToExtensionLine(Index* e) {
  PPoint point{};
  if (GetSubrecord(e, kKindPpoint, 1, &point) != kDbOk) return kDbOk;
  PLine line{};
  std::memcpy(line.s, point.p, sizeof line.s);
  std::memcpy(line.e, point.p, sizeof line.e);
  line.mea = kExtensionLineBit;
  const DbStatus status = AddSubrecords(e, kKindPline, {&line});
  if (status != kDbOk) return status;
  return DeleteSubrecordsOfKind(e, kKindPpoint);
}

// The main line's measure record takes the value text's sizes and string.
DbStatus AttachValueText(Index* text, Index* main, const MeasureSizeRecord& defaults, double ratio) {
  void* data = nullptr;
  if (GetSubrecordData(text, kKindPtext, 1, &data) != kDbOk || data == nullptr) return kDbOk;
  const auto* ptext = static_cast<const PText*>(data);
  MeasureSizeRecord record{};
  if (GetSubrecord(main, kKindMeasuresize, 1, &record) != kDbOk) record = defaults;
  record.text_w = ptext->w * ratio;
  record.text_h = ptext->h * ratio;
  record.text_ow = 0.0;
  record.text_oh = 0.0;
  record.text_lr = 0.0;
  record.extra7 = 0.0;
  std::memset(record.extra_name, 0, sizeof record.extra_name);
  if (ptext->text != nullptr) {
    const std::string value = CutEucText(ptext->text, sizeof record.extra_name - 1);
    std::memcpy(record.extra_name, value.data(), value.size());
  }
  // One record: the first is overwritten, any further ones go.
  DbStatus status = SetSubrecords(main, kKindMeasuresize, {&record});
  while (status == kDbOk && CountSubrecords(main, kKindMeasuresize) > 1) {
    status = DeleteSubrecord(main, kKindMeasuresize, 2);
  }
  return status;
}

// Takes the entity out of the unstored chain and frees it.
void DropEntity(Index** chain, Index* e) { RemoveEntity(chain, e); }

}  // namespace

DimensionFlags ReadDimensionFlags(const OTEntityProperty& figure) {
  const auto read = [&figure](const char* key) {
    int64_t value = 0;
    if (!figure.fields.GetInt(key, &value) || value < 0 || value > 0xFFFF) return 0;
    return static_cast<int>(value);
  };
  DimensionFlags flags;
  flags.dimension = read("dimensionFlag");
  flags.unit = read("unitFlag");
  return flags;
}

DbStatus BuildDimensionEntities(Index* chain, const MeasureSizeRecord& defaults, double ratio, Index** text,
                                Index** main) {
  Index* foundText = nullptr;
  Index* foundMain = nullptr;
  if (text != nullptr) *text = nullptr;
  if (main != nullptr) *main = nullptr;
  for (Index* e = chain; e != nullptr; e = e->next) {
    if (e->classNo != kClassText) {
      e->classNo = kClassMeasure;
      e->variant = kVariantExtensionLine;
      foundMain = e;
    } else if (CountSubrecords(e, kKindPtext) > 0) {
      foundText = e;
    }
  }
  if (text != nullptr) *text = foundText;
  if (foundMain == nullptr) return kDbOk;
  if (main != nullptr) *main = foundMain;
  foundMain->variant = kVariantDimensionLine;

  MeasureSizeRecord record = defaults;
  record.offset_u = 0.0;
  record.offset_d = 0.0;
  const PLine* mainData = LineOf(foundMain);
  // The extension lines are moved against the main line as it was drawn.
  PLine mainLine{};
  if (mainData != nullptr) mainLine = *mainData;

  for (Index* e = chain; e != nullptr; e = e->next) {
    if (!IsExtensionLine(e)) continue;
    DbStatus status = kDbOk;
    if (PLine* line = LineOf(e)) {
      status = ShapeExtensionLine(e, line, mainData != nullptr ? &mainLine : nullptr, &record, ratio);
    } else if (CountSubrecords(e, kKindPpoint) > 0) {
      status = PointToExtensionLine(e);
    }
    if (status != kDbOk) return status;
  }

  if (foundText == nullptr) return kDbOk;
  return AttachValueText(foundText, foundMain, defaults, ratio);
}

DbStatus MakeValueDimension(Index** chain, const MeasureSizeRecord& defaults, double ratio, double factor) {
  if (chain == nullptr) return kDbOk;
  Index* text = nullptr;
  Index* main = nullptr;
  const DbStatus status = BuildDimensionEntities(*chain, defaults, ratio, &text, &main);
  if (status != kDbOk) return status;
  // Texts alone make no dimension: they stay as drawn.
  if (main == nullptr) return kDbOk;

  if (text != nullptr) {
    void* data = nullptr;
    if (GetSubrecordData(main, kKindParc, 1, &data) == kDbOk && data != nullptr) {
      static_cast<PArc*>(data)->mea |= kMeaN;
    } else if (PLine* line = LineOf(main)) {
      line->mea |= kMeaN;
    }
    if (factor != kKeepValueFactor && GetSubrecordData(main, kKindMeasuresize, 1, &data) == kDbOk && data != nullptr) {
      static_cast<MeasureSizeRecord*>(data)->round = factor;
    }
    DropEntity(chain, text);
  }

  // The other texts go too, except one that closes the chain.
  for (Index* e = *chain; e != nullptr;) {
    Index* next = e->next;
    if (e->classNo == kClassText && next != nullptr) DropEntity(chain, e);
    e = next;
  }

  // Only the last two extension lines stay.
  int count = 0;
  for (Index* e = *chain; e != nullptr; e = e->next) {
    if (IsExtensionLine(e)) ++count;
  }
  while (count > 2) {
    Index* earliest = nullptr;
    for (Index* e = *chain; e != nullptr && e->next != nullptr; e = e->next) {
      if (IsExtensionLine(e)) {
        earliest = e;
        break;
      }
    }
    if (earliest == nullptr) break;
    DropEntity(chain, earliest);
    --count;
  }
  return kDbOk;
}

DbStatus MakeTextDimension(Index** chain, const MeasureSizeRecord& defaults, double ratio) {
  if (chain == nullptr) return kDbOk;
  Index* text = nullptr;
  Index* main = nullptr;
  DbStatus status = BuildDimensionEntities(*chain, defaults, ratio, &text, &main);
  if (status != kDbOk || text == nullptr || main == nullptr) return status;

  PText copy{};
  status = GetSubrecord(text, kKindPtext, 1, &copy);
  if (status != kDbOk) return status;
  copy.angle_mode = kFlatTextAngleMode;
  copy.vector_flag = kFlatTextVectorFlag;
  copy.size_mode = kFlatTextSizeMode;
  status = AddSubrecords(main, kKindPtext, {&copy});
  DbFree(copy.text);
  if (status != kDbOk) return status;
  DropEntity(chain, text);
  return kDbOk;
}

void FitMainDimensionLine(Index* chain) {
  PLine* mainLine = nullptr;
  for (Index* e = chain; e != nullptr; e = e->next) {
    if (e->classNo == kClassMeasure && e->variant == kVariantDimensionLine) {
      mainLine = LineOf(e);
      break;
    }
  }
  if (mainLine == nullptr) return;
  const PLine* extension[2] = {nullptr, nullptr};
  int count = 0;
  for (Index* e = chain; e != nullptr; e = e->next) {
    if (!IsExtensionLine(e)) continue;
    const PLine* line = LineOf(e);
    if (line == nullptr || count == 2) return;
    extension[count++] = line;
  }
  if (count != 2) return;
  const Point3d a = StartOf(*extension[0]);
  const Point3d b = StartOf(*extension[1]);
  if (GetDistance3D(a, b) < kSamePointDistance) return;
  PutPoint(mainLine->s, a);
  PutPoint(mainLine->e, b);
}

bool RemoveSharedExtensionLine(Index* previous, Index** current) {
  if (current == nullptr) return false;
  for (Index* a = previous; a != nullptr; a = a->next) {
    const PLine* kept = IsExtensionLine(a) ? LineOf(a) : nullptr;
    if (kept == nullptr) continue;
    for (Index* b = *current; b != nullptr; b = b->next) {
      const PLine* line = IsExtensionLine(b) ? LineOf(b) : nullptr;
      if (line == nullptr) continue;
      if (GetDistance3D(StartOf(*kept), StartOf(*line)) <= kSamePointDistance &&
          GetDistance3D(EndOf(*kept), EndOf(*line)) <= kSamePointDistance) {
        DropEntity(current, b);
        return true;
      }
    }
  }
  return false;
}

namespace {

enum class DimensionForm { kValue, kText };

// Scale ratio of the measure values: the sheet factor over the scale
// factor, i.e. the sheet's own scale (a scale factor of 0, which the
// drawing information never gives, counts as 1:1).
double DimensionRatio(const OTZumenProperty& zumen) {
  return zumen.scaleFactor != 0.0 ? zumen.sheetFactor / zumen.scaleFactor : 1.0;
}

MeasureSizeRecord DrawingMeasureSize(const Database* db) {
  MeasureSizeRecord record{};
  if (db != nullptr) {
    db->GetMeasureSize(&record);
  } else {
    SetDefaultMeasureSize(&record);
  }
  return record;
}

DbStatus ApplyForm(Index** chain, const MeasureSizeRecord& defaults, double ratio, DimensionForm form, double factor) {
  return form == DimensionForm::kValue ? MakeValueDimension(chain, defaults, ratio, factor)
                                       : MakeTextDimension(chain, defaults, ratio);
}

// The finished chain of a dimension is numbered, grouped, lifted to the
// sheet, linked to its 2D element (so that a figure sent again replaces
// it) and filed. 0 when it cannot be numbered (the chain is freed).
int FileDimensionChain(OpenVamo2D& conv, Index* chain, uint64_t element) {
  if (chain == nullptr) return 1;
  if (!NumberFigureChain(chain)) return 0;
  RaiseChain(chain, conv.Context().m_sheetLevel);
  conv.SetChainSheetNumber(chain);
  if (conv.Context().m_db != nullptr && element != 0) {
    for (Index* e = chain; e != nullptr; e = e->next) conv.Context().m_db->AddEntityLink(element, EntityIdOf(*e));
  }
  LinkEntityChain(&conv.Context().m_resultChain, chain);
  return 1;
}

int ConvertSingleDimension(OpenVamo2D& conv, OTEntityProperty* figure, double ratio, DimensionForm form,
                           double factor) {
  Index* chain = conv.ConvertFigureTree(figure, 0, 0);
  if (chain == nullptr) return 1;
  if (ApplyForm(&chain, DrawingMeasureSize(conv.Context().m_db), ratio, form, factor) != kDbOk) {
    FreeEntityChain(chain);
    return 0;
  }
  return FileDimensionChain(conv, chain, figure->elementNumber);
}

// Chained dimensions: each part is made on its own, fitted between its
// extension lines, and gives up an extension line the part before it has.
int ConvertDimensionGroup(OpenVamo2D& conv, OTEntityProperty* figure, double ratio) {
  const MeasureSizeRecord defaults = DrawingMeasureSize(conv.Context().m_db);
  Index* group = nullptr;
  Index* previous = nullptr;
  for (const auto& child : figure->children) {
    if (!child || child->GetKind() != kKindDimensionPart) continue;
    Index* chain = conv.ConvertFigureTree(child.get(), 0, 0);
    if (chain == nullptr) continue;
    const DimensionForm form = ReadDimensionFlags(*child).dimension != 0 ? DimensionForm::kText : DimensionForm::kValue;
    if (ApplyForm(&chain, defaults, ratio, form, kKeepValueFactor) != kDbOk) {
      FreeEntityChain(chain);
      FreeEntityChain(previous);
      FreeEntityChain(group);
      return 0;
    }
    FitMainDimensionLine(chain);
    RemoveSharedExtensionLine(previous, &chain);
    if (previous != nullptr) LinkEntityChain(&group, previous);
    previous = chain;
  }
  if (previous != nullptr) LinkEntityChain(&group, previous);
  return FileDimensionChain(conv, group, figure->elementNumber);
}

}  // namespace

int OpenVamo2D::ConvertDimensionCategory(OTEntityProperty* figure, Index** /*chain*/) {
  if (figure == nullptr) return 1;
  const double ratio = DimensionRatio(m_zumen);
  const DimensionFlags flags = ReadDimensionFlags(*figure);
  const double unitFactor = flags.unit == 1 ? kHundredthsFactor : 1.0;
  const auto formIf = [](bool value) { return value ? DimensionForm::kValue : DimensionForm::kText; };
  switch (figure->GetKind()) {
    case kKindChainedGroupA:
    case kKindChainedGroupB:
      return ConvertDimensionGroup(*this, figure, ratio);
    case kKindKeptDimension:
      return ConvertAs2DFigure(figure);
    case kKindFlaggedDimension:
      return ConvertSingleDimension(*this, figure, ratio, formIf(flags.dimension == 1), unitFactor);
    case kKindPlainDimension:
      return ConvertSingleDimension(*this, figure, ratio, formIf(flags.dimension == 0), unitFactor);
    case kKindTextDimension:
      return ConvertSingleDimension(*this, figure, ratio, DimensionForm::kText, kKeepValueFactor);
    default:
      return ConvertSingleDimension(*this, figure, ratio, formIf(flags.dimension == 0), kKeepValueFactor);
  }
}
