// Annotation texts of routes and branch nodes: the size, height and slope of
// a pipe or duct, or the results of a flow calculation, as a text record on
// the entity itself. The texts are rebuilt from the entity's records, so
// the builders keep no state; the settings are read at every build.
#include "convert/route_annotations.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "entitygeom/text_geometry.h"
#include "geometry/plane2d.h"
#include "geometry/vector.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "platform/failure.h"
#include "platform/jtext.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/status.h"
#include "store/store.h"

namespace {

// Material class bits (CheckMaterial of a material code, mode 3).
constexpr int kMaterialPipeWithOuter = 0x08;  // size printed with its outer size
constexpr int kMaterialPipeMetric = 0x20;     // size printed as a diameter

// The marker byte an annotation text record starts with.
constexpr uint8_t kAnnotationMarker = 120;
// Alignment byte of a text: bottom centre.
constexpr uint8_t kRouteAnnotationsAlignBottomCentre = 1;
// Frame shape bits of the text flags; 0b010 draws a box about the text.
constexpr uint32_t kFrameShapeMask = 0xE0000000u;
constexpr uint32_t kFrameShapeBox = 0x40000000u;

// Pressures are stored in millimetres of water.
constexpr double kMmWaterToPa = 9.80665;

// Two points closer than this in plan are one point; a height difference
// this small is no slope.
constexpr double kRouteAnnotationsPlanTolerance = 0.1;
constexpr double kRouteAnnotationsLevelTolerance = 0.1;
constexpr double kMinSlopeRatio = 0.1;

// Angles above this and up to kRouteAnnotationsUpsideDownEnd read upside down.
constexpr double kRouteAnnotationsUpsideDownStart = 90.1;
constexpr double kRouteAnnotationsUpsideDownEnd = 270.1;

// The highest annotation kind.
constexpr int kMaxAnnotationKind = 12;

// The data of the n-th subrecord of the kind, read in place; null when the
// entity has none. Blocks are allocated at their kind's full size, so a
// layout of that kind can be read whole.
template <typename T>
const T* RecordOf(const Index* entity, int32_t kind, int32_t n = 1) {
  if (entity == nullptr) return nullptr;
  const SubrecordNode* node = FindNthSubrecord(entity->firstSubrecord, kind, n);
  return node != nullptr ? static_cast<const T*>(node->data) : nullptr;
}

bool IsRouteEntity(const Index* entity) {
  int32_t classNo = 0;
  return entity != nullptr && GetEntityClass(entity, &classNo) == 0 && classNo == kClassRoute;
}

// A rounded value as printed: a negative zero prints as 0.
double Shown(double value, int decimals) {
  const double rounded = RoundForText(value, decimals);
  return rounded == 0.0 ? 0.0 : rounded;
}
double AsStored(double value) { return value == 0.0 ? 0.0 : value; }

// One line of the height or slope setting.
struct LineSetting {
  bool on = false;
  int decimals = 0;
};

LineSetting ReadLineSetting(const char* key) {
  int value = 1;
  GetIniInt(key, value);
  LineSetting setting;
  if (value == 3 || value < 0) return setting;
  setting.on = true;
  setting.decimals = value;
  return setting;
}

// The height of the route; false when a line it needs is missing.
bool RouteHeight(const Index* entity, int materialClass, double* height) {
  if ((materialClass & kMaterialClassRectDuct) != 0) {
    const PLine* middle = RecordOf<PLine>(entity, kKindPline, 2);
    const PLine* side1 = RecordOf<PLine>(entity, kKindPline, 3);
    const PLine* side2 = RecordOf<PLine>(entity, kKindPline, 4);
    if (middle == nullptr || side1 == nullptr || side2 == nullptr) return false;
    *height = (middle->s[2] + middle->e[2]) / 2.0 - std::fabs(side1->s[2] - side1->e[2]) / 2.0 -
              std::fabs(side2->s[2] - side2->e[2]) / 2.0;
    return true;
  }
  const int occurrence = (materialClass & kMaterialClassRoundDuct) != 0 ? 2 : 1;
  const PLine* line = RecordOf<PLine>(entity, kKindPline, occurrence);
  if (line == nullptr) return false;
  *height = (line->s[2] + line->e[2]) / 2.0;
  return true;
}

// The slope of the route's axis: false when the axis is missing; else
// *hasSlope, and with it the ratio k (plan length per unit of drop) and
// whether the line falls from its start to its end.
bool RouteSlope(const Index* entity, bool* hasSlope, double* ratio, bool* falling) {
  *hasSlope = false;
  const PLine* line = RecordOf<PLine>(entity, kKindPline, 1);
  if (line == nullptr) return false;
  const double dz = line->s[2] - line->e[2];
  if (std::fabs(dz) <= kRouteAnnotationsLevelTolerance) return true;
  const double dx = line->e[0] - line->s[0];
  const double dy = line->e[1] - line->s[1];
  const double k = std::sqrt(dx * dx + dy * dy) / std::fabs(dz);
  if (k < kMinSlopeRatio) return true;
  *hasSlope = true;
  *ratio = k;
  *falling = line->s[2] > line->e[2];
  return true;
}

// The height sign and value as printed: "+" for a height that prints as 0
// or more, none for a negative one (the number carries its minus sign).
const char* HeightSign(double shownHeight) { return shownHeight >= 0.0 ? "+" : ""; }

// The labels of the size, height and slope lines: the wide ones of the
// size block and the narrow ones of type 0.
struct SizeLabels {
  bool narrow;
  const char* duct;
  const char* pipeWithOuter;
  const char* pipeMetric;
  const char* roundDuct;
  const char* pipe;
  const char* height;
  const char* slope;
};

SizeLabels WideLabels() {
  return SizeLabels{false,
                    Jp("ダクトサイズ   "),
                    Jp("配管サイズ     "),
                    Jp("配管サイズ     "),
                    Jp("ダクトサイズ   "),
                    Jp("配管サイズ     "),
                    Jp("高さ           "),
                    Jp("勾配           ")};
}

SizeLabels NarrowLabels() {
  return SizeLabels{true,
                    Jp("ダクトサイズ "),
                    Jp("配管サイズ   "),
                    Jp("配管サイズ "),
                    Jp("ダクトサイズ "),
                    Jp("配管サイズ   "),
                    Jp("高さ         "),
                    Jp("勾配         ")};
}

// The size, height and slope lines shared by the size block and type 0.
int BuildSizeLines(const Index* entity, const SizeLabels& labels, std::string* text) {
  text->clear();
  const JktypeRecord* jk = RecordOf<JktypeRecord>(entity, kKindJktype);
  const KsizehiRecord* size = RecordOf<KsizehiRecord>(entity, kKindKsizehi);
  if (jk == nullptr || size == nullptr) return 0;

  const LineSetting heightLine = ReadLineSetting("SEktakasa");
  LineSetting slopeLine = ReadLineSetting("SEkkoubai");
  const int materialClass = CheckMaterial(jk->dat[jktype_field::kMaterial], 3);
  const char* times = Jp("×");
  const char* phi = Jp("φ");

  if ((materialClass & kMaterialClassRectDuct) != 0) {
    const double w = Shown(size->ksize[0], 1);
    const double h = Shown(size->ksize[1], 1);
    *text = labels.narrow ? FormatString("%s%gW%s%gH\\n", labels.duct, w, times, h)
                          : FormatString("%s%g W%s%g H\\n", labels.duct, w, times, h);
    slopeLine.on = false;  // a rectangular duct is laid level
  } else if ((materialClass & kMaterialPipeWithOuter) != 0) {
    const double d = Shown(size->ksize[0], 2);
    const double outer = Shown(size->ksize[1], 2);
    *text = labels.narrow ? FormatString("%s%g%s(%g%s)\\n", labels.pipeWithOuter, d, phi, outer, phi)
                          : FormatString("%s%g %s(%g%s)\\n", labels.pipeWithOuter, d, phi, outer, phi);
  } else if ((materialClass & kMaterialPipeMetric) != 0) {
    const double d = Shown(size->ksize[0], 2);
    *text = labels.narrow ? FormatString("%s%g%s\\n", labels.pipeMetric, d, phi)
                          : FormatString("%s%g %s\\n", labels.pipeMetric, d, phi);
  } else if ((materialClass & kMaterialClassRoundDuct) != 0) {
    const double d = Shown(size->ksize[0], 1);
    *text = labels.narrow ? FormatString("%s%g%s\\n", labels.roundDuct, d, phi)
                          : FormatString("%s%g %s\\n", labels.roundDuct, d, phi);
  } else {
    const double d = Shown(size->ksize[0], 1);
    *text = labels.narrow ? FormatString("%s%gA\\n", labels.pipe, d) : FormatString("%s%g A\\n", labels.pipe, d);
  }

  if (heightLine.on) {
    double height = 0.0;
    if (!RouteHeight(entity, materialClass, &height)) return 0;
    const double shown = Shown(height, heightLine.decimals);
    *text += FormatString("%sFL%s%g\\n", labels.height, HeightSign(shown), shown);
  }
  if (slopeLine.on) {
    bool hasSlope = false;
    double ratio = 0.0;
    bool falling = false;
    if (!RouteSlope(entity, &hasSlope, &ratio, &falling)) return 0;
    if (hasSlope) {
      const double k = Shown(ratio, slopeLine.decimals);
      *text += falling ? FormatString("%s1/%g\\n", labels.slope, k) : FormatString("%s-1/%g\\n", labels.slope, k);
    }
  }
  return 1;
}

// S of the calculation texts: the size block, empty when it fails.
std::string SizeHead(const Index* entity) {
  std::string head;
  if (ConfirmSizeBlock(entity, &head) != 1) head.clear();
  return head;
}

// One fixture line of type 6: label, count as stored, units.
std::string FixtureLine(const char* label, const double pair[2]) {
  return FormatString("%s%g %s(%g)\\n", label, AsStored(pair[0]), Jp("個"), Shown(pair[1], 1));
}

}  // namespace

double RoundForText(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  const double scaled = value * scale;
  // Beyond 2^53 a double has no fraction left to round.
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9007199254740992.0 || scale == 0.0) return value;
  double whole = 0.0;
  const double fraction = std::modf(scaled, &whole);
  if (fraction >= 0.5) {
    whole += 1.0;
  } else if (fraction <= -0.5) {
    whole -= 1.0;
  }
  return whole / scale;
}

int AnnotationTypeOfKind(int kind) {
  static constexpr int kTypes[kMaxAnnotationKind + 1] = {1, 10, 4, -1, 5, 8, 6, 7, -1, -1, 3, 9, 2};
  if (kind < 0 || kind > kMaxAnnotationKind) return -1;
  return kTypes[kind];
}

int ConfirmSizeBlock(const Index* entity, std::string* text) { return BuildSizeLines(entity, WideLabels(), text); }

int ConfirmTextPipeDuct(const Index* entity, std::string* text) { return BuildSizeLines(entity, NarrowLabels(), text); }

int ConfirmTextDimensions(const Index* entity, std::string* text) {
  text->clear();
  const JktypeRecord* jk = RecordOf<JktypeRecord>(entity, kKindJktype);
  const KsizehiRecord* size = RecordOf<KsizehiRecord>(entity, kKindKsizehi);
  if (jk == nullptr || size == nullptr) return 0;

  const LineSetting heightLine = ReadLineSetting("SEktakasa");
  LineSetting slopeLine = ReadLineSetting("SEkkoubai");
  const int materialClass = CheckMaterial(jk->dat[jktype_field::kMaterial], 3);
  const double size1 = Shown(size->ksize[0], 1);
  const double size2 = Shown(size->ksize[1], 1);
  if ((materialClass & kMaterialClassRectDuct) != 0) {
    *text = FormatString("%g%s%g", size1, Jp("×"), size2);
    slopeLine.on = false;
  } else if ((materialClass & kMaterialPipeWithOuter) != 0) {
    *text = FormatString("%g,%g", size1, size2);
  } else {
    *text = FormatString("%g", size1);
  }

  int result = 1;
  std::string slope;
  std::string height;
  bool axisMissing = false;
  if (slopeLine.on) {
    bool hasSlope = false;
    double ratio = 0.0;
    bool falling = false;
    if (!RouteSlope(entity, &hasSlope, &ratio, &falling)) {
      // Without its axis the route has neither bracket text.
      axisMissing = true;
      result = 0;
    } else if (hasSlope) {
      const double k = Shown(ratio, slopeLine.decimals);
      slope = falling ? FormatString("1/%g", k) : FormatString("-1/%g", k);
    }
  }
  if (heightLine.on && !axisMissing) {
    double value = 0.0;
    if (RouteHeight(entity, materialClass, &value)) {
      const double shown = Shown(value, heightLine.decimals);
      height = FormatString("%s%g", HeightSign(shown), shown);
    } else {
      result = 0;
    }
  }

  if (!height.empty() && !slope.empty()) {
    *text += FormatString("(%s,%s)\\n", height.c_str(), slope.c_str());
  } else if (!height.empty() || !slope.empty()) {
    *text += FormatString("(%s)\\n", height.empty() ? slope.c_str() : height.c_str());
  } else {
    *text += "\\n";
  }
  return result;
}

int ConfirmTextFlow(const Index* entity, std::string* text) {
  text->clear();
  const KryuuryouRecord* r = RecordOf<KryuuryouRecord>(entity, kKindKryuuryou);
  if (r == nullptr) return 0;
  const std::string head = SizeHead(entity);
  *text = FormatString("%s%s%g l/min\\n%s%g Pa/m\\n%s%g m/s\\n%s%g %s\\n", head.c_str(), Jp("流量           "),
                       Shown(r->ryuuryou, 1), Jp("圧損           "), Shown(r->athuson * kMmWaterToPa, 1),
                       Jp("流速           "), Shown(r->ryusoku, 1), Jp("温度           "), Shown(r->ondo, 1), Jp("℃"));
  return 1;
}

int ConfirmTextSupplyLoad(const Index* entity, std::string* text) {
  text->clear();
  const KfukaRecord* r = RecordOf<KfukaRecord>(entity, kKindKfuka);
  if (r == nullptr) return 0;
  const std::string head = SizeHead(entity);
  *text = FormatString("%s%s%g FU\\n%s%g l/min\\n%s%g Pa/m\\n", head.c_str(), Jp("給水負荷単位   "),
                       Shown(r->zathu[1], 1), Jp("同時使用流量   "), Shown(r->osui[0], 1), Jp("摩擦抵抗       "),
                       Shown(r->osui[1] * kMmWaterToPa, 1));
  return 1;
}

int ConfirmTextFixtures(const Index* entity, std::string* text) {
  text->clear();
  const KsethuzokuRecord* r = RecordOf<KsethuzokuRecord>(entity, kKindKsethuzoku);
  if (r == nullptr) return 0;
  const std::string head = SizeHead(entity);
  const char* pieces = Jp("個");
  *text = FormatString("%s%s%g %s\\n%s%g %s(%g)\\n%s%g %s(%g)\\n", head.c_str(), Jp("接続管口径     "),
                       Shown(r->size, 1), Jp("φ"), Jp("一般器具       "), AsStored(r->zathu[0]), pieces,
                       Shown(r->zathu[1], 1), Jp("大便器(洗浄弁) "), AsStored(r->osu[0]), pieces, Shown(r->osu[1], 1));
  return 1;
}

int ConfirmTextDrainLoad(const Index* entity, std::string* text) {
  text->clear();
  const HtaniRecord* r = RecordOf<HtaniRecord>(entity, kKindHtani);
  if (r == nullptr) return 0;
  const std::string head = SizeHead(entity);
  *text = FormatString("%s%s%g FUL\\n%s%g %s\\n%s%g %s\\n", head.c_str(), Jp("排水負荷単位   "), Shown(r->zathu[1], 1),
                       Jp("大便器の数　   "), AsStored(r->zathu[0]), Jp("個"), Jp("トラップ口径   "),
                       Shown(r->osui[0], 1), Jp("φ"));
  return 1;
}

int ConfirmTextVent(const Index* entity, std::string* text) {
  text->clear();
  const HryuuryouRecord* r = RecordOf<HryuuryouRecord>(entity, kKindHryuuryou);
  if (r == nullptr) return 0;
  const std::string head = SizeHead(entity);
  // A code of 1000 or more is a stack vent; the rest of the code is the
  // vent's gradient.
  const bool stackVent = r->koubai >= 1000;
  const int gradient = stackVent ? r->koubai - 1000 : r->koubai;
  *text = FormatString("%s%s     1/%d\\n%s%g l/min\\n%s%d %s\\n", head.c_str(),
                       stackVent ? Jp("伸頂通気  ") : Jp("ループ通気"), gradient, Jp("平均排水流量   "),
                       Shown(r->tei, 1), Jp("トラップ口径   "), r->syori, Jp("φ"));
  *text += FixtureLine(Jp("大便器　       "), r->dai);
  *text += FixtureLine(Jp("小便器　       "), r->syou);
  *text += FixtureLine(Jp("洗面器　       "), r->sen);
  *text += FixtureLine(Jp("浴槽　　       "), r->yoku);
  *text += FixtureLine(Jp("シャワー       "), r->sya);
  *text += FixtureLine(Jp("その他　       "), r->sonota);
  return 1;
}

int ConfirmTextPipeSection(const Index* entity, std::string* text) {
  text->clear();
  const KsonshithuRecord* r = RecordOf<KsonshithuRecord>(entity, kKindKsonshithu);
  if (r == nullptr) return 0;
  if (!IsRouteEntity(entity)) {
    *text = FormatString("%s%-2d\\n", Jp("区間Ｎｏ       "), r->sno);
    return 1;
  }
  const std::string head = SizeHead(entity);
  *text = FormatString("%s%-12d\\n%s%s%g l/min\\n%s%g m/s\\n%s%g kPa/m\\n", Jp("区間Ｎｏ       "), r->sno, head.c_str(),
                       Jp("流量　      　 "), Shown(r->ryuuryou, 1), Jp("流速　      　 "), Shown(r->ryuusoku, 1),
                       Jp("単位抵抗    　 "), Shown(r->tei * kMmWaterToPa / 1000.0, 2));
  return 1;
}

int ConfirmTextAirflow(const Index* entity, std::string* text) {
  text->clear();
  const DfuuryouRecord* r = RecordOf<DfuuryouRecord>(entity, kKindDfuuryou);
  if (r == nullptr) return 0;
  const std::string head = SizeHead(entity);
  *text = FormatString("%s%s%g m3/h\\n%s%g Pa/m\\n%s%g m/s\\n%s%g\\n", head.c_str(), Jp("風量　　       "),
                       Shown(r->fuuryou, 1), Jp("静圧　　       "), Shown(r->seiathu * kMmWaterToPa, 1),
                       Jp("風速　　       "), Shown(r->fuusoku, 1), Jp("アスペクト比   "), Shown(r->asupekuto, 1));
  return 1;
}

int ConfirmTextDuctSection(const Index* entity, std::string* text) {
  text->clear();
  const DsonshithuRecord* r = RecordOf<DsonshithuRecord>(entity, kKindDsonshithu);
  if (r == nullptr) return 0;
  if (!IsRouteEntity(entity)) {
    *text = FormatString("%s%d\\n%s%g\\n%s%g Pa\\n", Jp("区間Ｎｏ       "), r->sno, Jp("抵抗係数       "),
                         Shown(r->keisuu, 1), Jp("抵抗           "), Shown(r->tei * kMmWaterToPa, 1));
    return 1;
  }
  const std::string head = SizeHead(entity);
  *text = FormatString("%s%d\\n%s%s%g m3/h\\n%s%g m/s\\n%s%g Pa\\n", Jp("区間Ｎｏ       "), r->sno, head.c_str(),
                       Jp("風量　　       "), Shown(r->fuuryou, 1), Jp("風速　　       "), Shown(r->fuusoku, 1),
                       Jp("抵抗　　       "), Shown(r->tei * kMmWaterToPa, 1));
  return 1;
}

int ConfirmTextHeads(const Index* entity, std::string* text, int* errorBits) {
  text->clear();
  const SphedRecord* r = RecordOf<SphedRecord>(entity, kKindSphed);
  if (r == nullptr) return 0;
  const std::string head = SizeHead(entity);
  if (r->no == 2) {  // detector heads
    *text = FormatString("%s\\n%s", Jp("感知ヘッド"), head.c_str());
    return 1;
  }
  double flow = 0.0;
  if (const KryuuryouRecord* f = RecordOf<KryuuryouRecord>(entity, kKindKryuuryou)) {
    flow = f->ryuuryou;
  } else if (errorBits != nullptr) {
    *errorBits |= kConfirmErrorHeadsFlow;
  }
  *text = FormatString("%s%s     %g %s\\n%s%g l/min\\n", head.c_str(), r->no == 0 ? Jp("ＳＰヘッド") : Jp("泡ヘッド  "),
                       AsStored(r->kazu), Jp("個"), Jp("流量           "), Shown(flow, 1));
  return 1;
}

namespace {

// The confirmation texts built from one record, with the error bit of a
// missing record and whether the size block then stands in for the text.
struct ConfirmTextKind {
  int type;
  int (*build)(const Index* entity, std::string* text);
  int missingBit;
  bool sizeBlockStandsIn;
};
constexpr ConfirmTextKind kConfirmTextKinds[] = {
    {kConfirmTypePipeDuct, ConfirmTextPipeDuct, kConfirmErrorPipeDuct, false},
    {kConfirmTypeDimensions, ConfirmTextDimensions, kConfirmErrorDimensions, false},
    {kConfirmTypeFlow, ConfirmTextFlow, kConfirmErrorFlow, true},
    {kConfirmTypeSupplyLoad, ConfirmTextSupplyLoad, kConfirmErrorSupplyLoad, true},
    {kConfirmTypeFixtures, ConfirmTextFixtures, kConfirmErrorFixtures, true},
    {kConfirmTypeDrainLoad, ConfirmTextDrainLoad, kConfirmErrorDrainLoad, true},
    {kConfirmTypeVent, ConfirmTextVent, kConfirmErrorVent, true},
    {kConfirmTypePipeSection, ConfirmTextPipeSection, kConfirmErrorPipeSection, false},
    {kConfirmTypeAirflow, ConfirmTextAirflow, kConfirmErrorAirflow, true},
    {kConfirmTypeDuctSection, ConfirmTextDuctSection, kConfirmErrorDuctSection, false},
};

}  // namespace

int BuildCalcResultText(const Index* entity, std::string* text, int type, int* errorBits) {
  int ignoredBits = 0;
  int& bits = errorBits != nullptr ? *errorBits : ignoredBits;
  text->clear();

  if (type < 0) {
    if (const int32_t* number = RecordOf<int32_t>(entity, kKindNumber)) {
      type = *number;
    } else if (const PText* annotation = RecordOf<PText>(entity, kKindPtext)) {
      const int kind = annotation->col;
      if (kind > kMaxAnnotationKind) {
        bits |= kConfirmErrorKind;
        return VAMO_FAIL(kCalcTextUnknownType);
      }
      type = AnnotationTypeOfKind(kind);
    } else {
      return VAMO_FAIL(kCalcTextNoType);
    }
  }

  // Types whose missing record leaves the text as built, and types whose
  // missing record shows the size block instead.
  int built = 0;
  int missingBit = 0;
  bool sizeBlockStandsIn = false;
  if (type == kConfirmTypeHeads) {
    built = ConfirmTextHeads(entity, text, &bits);
    missingBit = kConfirmErrorHeads;
    sizeBlockStandsIn = true;
  } else {
    const ConfirmTextKind* found = nullptr;
    for (const ConfirmTextKind& k : kConfirmTextKinds) {
      if (k.type == type) found = &k;
    }
    if (found == nullptr) {
      bits |= kConfirmErrorType;
      return VAMO_FAIL(kCalcTextUnknownType);
    }
    built = found->build(entity, text);
    missingBit = found->missingBit;
    sizeBlockStandsIn = found->sizeBlockStandsIn;
  }
  if (built == 0) {
    bits |= missingBit;
    if (sizeBlockStandsIn) ConfirmSizeBlock(entity, text);
  }
  return 0;
}

int BuildConfirmText(Index* entity, int type, const Matrix4d& placement, const Matrix4d& view, int kind, int highByte,
                     int lowByte, int* errorBits) {
  PText record;
  std::memset(&record, 0, sizeof record);
  record.atr = kAnnotationMarker;

  int32_t classNo = 0;
  if (entity == nullptr || GetEntityClass(entity, &classNo) != 0) return 0;

  Point3d base{0.0, 0.0, 0.0};
  double angle = 0.0;
  if (classNo == kClassRoute) {
    JktypeRecord jk;
    DbStatus st = GetSubrecord(entity, kKindJktype, 1, &jk);
    if (st != 0) return st;
    const int materialClass = CheckMaterial(jk.dat[jktype_field::kMaterial], 3);
    // A duct drawn with double lines is annotated on its working line.
    const int occurrence =
        (!IsTansen(jk.dat[jktype_field::kSingleLineCode]) && IsDuctMaterialClass(materialClass)) ? 2 : 1;
    const PLine* line = RecordOf<PLine>(entity, kKindPline, occurrence);
    if (line == nullptr) return kStGetSubrecordMissing;
    const Point3d start = PointFromArray(line->s);
    const Point3d end = PointFromArray(line->e);
    Point3d viewStart;
    Point3d viewEnd;
    TransformPoint(start, view, &viewStart);
    TransformPoint(end, view, &viewEnd);
    if (Distance2D(viewStart, viewEnd) <= kRouteAnnotationsPlanTolerance) return 0;

    MidPoint(start, end, &base);
    angle = NormalizeAngleDeg(PointAngleDeg(viewStart, viewEnd));
    if (angle > kRouteAnnotationsUpsideDownStart && angle <= kRouteAnnotationsUpsideDownEnd)
      angle = NormalizeAngleDeg(angle + 180.0);

    const KsizehiRecord* size = RecordOf<KsizehiRecord>(entity, kKindKsizehi);
    if (!IsTansen(jk.dat[jktype_field::kSingleLineCode]) && !IsKanzai_Duct_Kaku(jk.dat[jktype_field::kMaterial], 0) &&
        size != nullptr) {
      // Beside the pipe, clear of its outline, on the left of the reading
      // direction.
      const double distance = IsKanzai_Haikan_Reibaikan(jk.dat[jktype_field::kMaterial], 0)
                                  ? (size->khi[0] + size->khi[1]) / 2.0
                                  : size->ksize[1] / 2.0;
      Point3d offset;
      PointAtAngle(DegToRad(angle + 90.0), distance, &offset);
      MultiplyPointMatrix(offset, placement, &offset);
      AddPoints(base, offset, &base);
    }
  } else if (classNo == kClassBranch) {
    const PPoint* point = RecordOf<PPoint>(entity, kKindPpoint);
    if (point == nullptr) return kStGetSubrecordMissing;
    base = PointFromArray(point->p);
  } else {
    return 0;
  }

  const int32_t number = type;
  const DbStatus numberStatus = SetSubrecords(entity, kKindNumber, {&number});
  std::string text;
  const int built = numberStatus == 0 ? BuildCalcResultText(entity, &text, type, errorBits) : 0;
  if (numberStatus != 0 || built != 0 || text.empty()) {
    // No stale annotation stays behind.
    DeleteSubrecordsOfKind(entity, kKindPtext);
    DeleteSubrecordsOfKind(entity, kKindNumber);
    if (numberStatus != 0) return numberStatus;
    return built;
  }

  // Every Shift-JIS byte becomes at most two EUC-JP bytes.
  std::vector<char> euc(text.size() * 2 + 1, '\0');
  SjisToEucString(text.c_str(), euc.data());

  int textSet = 0;
  GetIniInt("ConfirmTextSet", textSet);
  InitTextStyle(textSet, &record);
  if (kind > 0) record.col = static_cast<uint16_t>(kind);
  int boxed = 0;
  GetIniInt("APConfirmTextBox", boxed);
  if (boxed != 0) record.dec.flags = (record.dec.flags & ~kFrameShapeMask) | kFrameShapeBox;
  record.sty = static_cast<uint16_t>(((highByte & 0xff) << 8) | (lowByte & 0xff));
  record.dec.p = kRouteAnnotationsAlignBottomCentre;
  record.angle_mode = 0;  // turned by the direction angle
  record.a = angle;
  PointToArray(base, record.p);
  record.text = euc.data();
  return SetSubrecords(entity, kKindPtext, {&record});
}
