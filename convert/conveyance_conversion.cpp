// Conveyance parts of a read drawing: pipes, ducts, fittings and valves
// become a work entity that carries the part's ports and records, which
// the structure builders split into routes and branch nodes for the route
// building after the figure loop. Attached drawings wait for their owner
// part; what cannot be converted is logged, counted and kept as 2D.
#include "convert/conveyance_conversion.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "convert/conveyance_attribute.h"
#include "convert/conveyance_converter.h"
#include "convert/equipment_converter.h"
#include "convert/figure_services.h"
#include "convert/open_vamo2d.h"
#include "convert/part_codes.h"
#include "convert_arch_elec/entity_kind.h"
#include "document/database.h"
#include "handover/core_tables.h"
#include "parts/field_accessors.h"
#include "parts/table_files.h"
#include "platform/jtext.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

constexpr int kConveyanceConversionClassRoute = 91;
constexpr int kClassNode = 92;

// Child figures nest in a file we do not trust: walks stop here.
constexpr int kConveyanceConversionMaxWalkDepth = 64;

// Names longer than this do not become entity names.
constexpr size_t kMaxEntityNameLength = 64;

// Material number that refrigerant pipes are built with, and the size
// (drawing units at scale 1) of their ports.
constexpr int32_t kRefrigerantBuildMaterial = 108;
constexpr double kRefrigerantPortSize = 0.3;

bool IsGasFigureKind(int kind) { return kind >= 9472 && kind <= 9475; }

// The service family a figure kind belongs to (1 plumbing pipe, 2 HVAC
// pipe, 3 plumbing duct, 4 HVAC duct), the work entity's temporary layer
// until the service layer groups replace it; 0 for any other kind.
int ServiceFamilyOfKind(int kind) {
  switch (kind) {
    case 8704:
    case 8705:
    case 8709:
      return 4;
    case 8706:
    case 8710:
    case 8712:
      return 2;
    case 8960:
    case 8961:
    case 8965:
      return 3;
    case 8962:
    case 8966:
    case 8968:
      return 1;
    default:
      return 0;
  }
}

bool IsSupportBaseCode(const std::string& code) {
  return code == "DSNTMSPACE" || code == "DSNTBASEO0" || code == "DSNTMOUNT0" || code == "DSNTKOZIP0";
}

// Shape codes whose attached drawings are dropped: the built part shows
// the part itself (straight runs, bends and plain ducts).
bool DropsAttachedFigures(int shapeCode) {
  return (shapeCode >= 0 && shapeCode <= 4) || shapeCode == 50 || shapeCode == 51 || shapeCode == 55;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// What a joint part takes from its length instead of the table unit.
struct JointSizing {
  std::string sizeText;  // size-code text of the joint record
  int tableNumber = 0;   // joint size-table number
  double length = 0.0;   // joint length of its branch nodes (0: none)
  std::string label;     // display size text (empty: none)
};

struct JointStep {
  double limit;  // the step holds lengths up to this one
  const char* text;
  int number;
};

// The first step that holds the length; false when it is longer than all.
bool PickJointStep(const JointStep* steps, size_t count, double length, JointSizing* out) {
  for (size_t i = 0; i < count; ++i) {
    if (length <= steps[i].limit) {
      out->sizeText = steps[i].text;
      out->tableNumber = steps[i].number;
      return true;
    }
  }
  return false;
}

// Joints sold by length: their size-code text and table number follow the
// part's length. `out` holds the table unit's values on entry.
void ApplyJointSizeRule(const ConveyancePartAttribute& part, JointSizing* out) {
  const std::string& code = part.partCode;
  const double length = part.length;
  if (code == "ZFJTSBMF1L" || code == "ZFJTSBMF5L") {
    static const JointStep kSteps[] = {
        {300, "1010", 510}, {400, "1011", 511}, {500, "1012", 512}, {600, "1013", 513}, {800, "1014", 514}};
    if (!PickJointStep(kSteps, std::size(kSteps), length, out)) {
      out->sizeText = "1015";
      out->tableNumber = 515;
    }
    out->length = length;
  } else if (code == "ZFJTRF3U00" || code == "ZFJTTJ100L" || code == "ZFJTUNSU0L") {
    static const JointStep kSteps[] = {{300, "1101", 601}, {350, "1102", 602}, {400, "1103", 603}, {450, "1104", 604},
                                       {500, "1105", 605}, {550, "1106", 606}, {600, "1107", 607}, {650, "1108", 608},
                                       {700, "1109", 609}, {750, "1110", 610}, {800, "1111", 611}, {850, "1112", 612},
                                       {900, "1113", 613}, {950, "1114", 614}};
    if (!PickJointStep(kSteps, std::size(kSteps), length, out)) {
      out->sizeText = "1115";
      out->tableNumber = 615;
    }
    if (code == "ZFJTTJ100L") {
      // A tee joint's length runs between its second and third point.
      out->length = part.points.size() >= 3 ? (part.points[2] - part.points[1]).Length() : 0.0;
    } else {
      out->length = length;
    }
  } else if (code == "ZFJTRSBF1L" || code == "ZFJTTSBF1L") {
    static const JointStep kSteps[] = {{800, "1051", 551},  {900, "1052", 552},  {1100, "1053", 553},
                                       {1200, "1054", 554}, {1400, "1055", 555}, {1500, "1056", 556},
                                       {1800, "1063", 563}, {2100, "1064", 564}};
    PickJointStep(kSteps, std::size(kSteps), length, out);  // longer: the unit's own values
    out->length = length;
  } else if (code == "JTOTT01DVY" || code == "JTOTT01YTC") {
    out->label = "75A-300L";
  } else if (code == "ZFJTRDTS0L") {
    out->length = length;
    if (!part.roundConnections.empty()) {
      out->label = FormatString("%.0fA-%.0fL", part.roundConnections.front().diameter, length);
    }
  } else if (code == "ZFJTRB1F1L" || code == "ZFJTRSTF1L") {
    out->length = length;
  }
}

// The figure's attribute of kind 8193 as it is stored in the figure.
OTAttributeProperty* FindPartAttribute(OTEntityProperty* figure) {
  return figure != nullptr ? figure->FindAttribute(kConveyancePartAttributeKind, 0, 1) : nullptr;
}

// The owner element number of an attached figure; false without an
// attribute of kind 8194 or when its "owner" does not read.
bool ReadAttachedOwner(const OTEntityProperty& figure, uint64_t* owner) {
  const OTAttributeProperty* attribute = figure.FindAttribute(kAttachedFigureAttributeKind, 0, 1);
  if (attribute == nullptr) return false;
  const std::string* value = attribute->fields.Find("owner");
  if (value == nullptr || value->empty()) return false;
  uint64_t number = 0;
  const char* first = value->data();
  const char* last = first + value->size();
  const auto [end, error] = std::from_chars(first, last, number);
  if (error != std::errc() || end != last) return false;
  *owner = number;
  return true;
}

bool HasDisplayName(const Index* entity) { return CountSubrecords(entity, kKindDispName) > 0; }

// Display name "part name + blank + size text", split at the size text.
DbStatus SetPartDisplayName(Index* entity, const ConveyancePartAttribute& part, const std::string& sizeText) {
  const std::string name = SjisToEucText(part.partName + " " + sizeText);
  const std::string code = SjisToEucText(part.partCode);
  return PackEntityKind(entity, name.c_str(), code.c_str(), kEntityKindConveyance, 0,
                        static_cast<int>(sizeText.size()));
}

// The size texts of the built entities' display names and which entities
// get them.
enum class DisplayNameRule { kNone, kWhereMissing, kEveryEntity };

DisplayNameRule PickDisplayName(const ConveyancePartAttribute& part, int figureKind, const JointSizing& joint,
                                std::string* sizeText) {
  if (IsVamoGas() && IsGasFigureKind(figureKind)) {
    if (part.pairConnections.size() < 2) {
      if (!part.rectConnections.empty()) {
        *sizeText = FormatString("%dA", static_cast<int>(part.rectConnections.front().width));
      } else if (!part.roundConnections.empty()) {
        *sizeText = FormatString("%dA", static_cast<int>(part.roundConnections.front().diameter));
      } else {
        return DisplayNameRule::kNone;
      }
    } else {
      const ConveyancePairConnection& pair = part.pairConnections.front();
      *sizeText = FormatString("%f(%f)A", pair.size1 / 100.0, pair.size2 / 100.0);
    }
    return DisplayNameRule::kWhereMissing;
  }
  if (StartsWith(part.partCode, "PLPP")) {
    if (part.roundConnections.empty()) return DisplayNameRule::kNone;
    *sizeText = FormatString("%dA", static_cast<int>(part.roundConnections.front().diameter));
    return DisplayNameRule::kEveryEntity;
  }
  if (!joint.label.empty()) {
    *sizeText = joint.label;
    return DisplayNameRule::kWhereMissing;
  }
  return DisplayNameRule::kNone;
}

// Everything one conveyance part needs while its work entity is built.
struct PartContext {
  OTEntityProperty* figure = nullptr;
  ConveyancePartAttribute part;
  int figureKind = 0;
  int shapeCode = 0;
  int material = 0;
  JointSizing joint;
  std::string logLine;
};

// Refrigerant pipes are built at a fixed port size and as the one
// refrigerant material whatever their drawn material.
DbStatus PrepareRefrigerantPipe(Index* work, double sheetScale) {
  const int32_t ports = CountSubrecords(work, kKindKazu);
  for (int32_t n = 1; n <= ports; ++n) {
    KazuRecord kazu{};
    if (const DbStatus st = GetSubrecord(work, kKindKazu, n, &kazu); st != 0) return st;
    kazu.dat[kazu_field::kSize1] = kRefrigerantPortSize / sheetScale;
    if (const DbStatus st = ReplaceSubrecord(work, kKindKazu, n, &kazu); st != 0) return st;
  }
  const int32_t types = CountSubrecords(work, kKindJktype);
  for (int32_t n = 1; n <= types; ++n) {
    JktypeRecord jktype{};
    if (const DbStatus st = GetSubrecord(work, kKindJktype, n, &jktype); st != 0) return st;
    jktype.dat[jktype_field::kSingleLineCode] = 0;
    jktype.dat[jktype_field::kMaterial] = kRefrigerantBuildMaterial;
    if (const DbStatus st = ReplaceSubrecord(work, kKindJktype, n, &jktype); st != 0) return st;
  }
  return 0;
}

}  // namespace

DbStatus SetKsanValue(Index* entity, double value) {
  KsanRecord ksan{};
  if (GetSubrecord(entity, kKindKsan, 1, &ksan) != 0) ksan = KsanRecord{};
  ksan.dat[ksan_field::kShapeCode] = value;
  return SetSubrecords(entity, kKindKsan, {&ksan});
}

// ---------------------------------------------------------------------------
// Dispatch.

int ConveyanceConverter::ConvertConveyanceFigure(OTEntityProperty* figure, Index** /*chain*/) {
  if (figure == nullptr) return 1;
  switch (figure->GetKind()) {
    case kConveyancePartAttributeKind:
      return ConvertConveyancePart(figure);
    case kAttachedFigureAttributeKind:
      return CollectAttachedFigure(figure);
    default:
      return m_figures.ConvertAs2DFigure(figure);
  }
}

int ConveyanceConverter::CollectAttachedFigure(OTEntityProperty* figure) {
  Index* chain = m_figures.ConvertFigureTree(figure, 0, 0);
  if (chain == nullptr) return 1;
  if (!NumberFigureChain(chain)) return 1;
  uint64_t owner = 0;
  if (!ReadAttachedOwner(*figure, &owner)) {
    m_figures.SetChainSheetNumber(chain);
    LinkEntityChain(&m_resultChain, chain);
    return 1;
  }
  // The route building drops them with their owner or raises them to the
  // sheet level of the first one.
  auto [entry, added] = m_attachedFigures.try_emplace(owner);
  if (added) entry->second.sheetLevel = m_sheetLevel;
  entry->second.chains.push_back(chain);
  return 1;
}

void ConveyanceConverter::AppendPartCodeSuffix(OTEntityProperty* figure) {
  OTAttributeProperty* attribute = FindPartAttribute(figure);
  if (attribute == nullptr) return;
  ConveyancePartAttribute part;
  if (!ReadConveyancePartFields(*attribute, &part)) return;
  const int kind = GetConveyanceFigureKind(*figure);
  std::string suffix;
  if (kind == 8710 || kind == 8966) {
    suffix = FormatString("%d", part.sizeNumber);
  } else if (kind == 8968) {
    suffix = FormatString("F%d", part.sizeNumber);
  } else {
    return;
  }
  attribute->fields.Remove("code");
  attribute->fields.AddText("code", part.partCode + suffix);
}

void ConveyanceConverter::FindChildLayerKind(const OTEntityProperty* figure, bool* found, int* layer) {
  // Depth first: children first, then the figure's own items; the depth
  // is bounded, since the tree comes from a file.
  struct Walk {
    ConveyanceConverter* self;
    bool Visit(const OTEntityProperty* f, int depth, int* out) {
      if (f == nullptr || depth > kConveyanceConversionMaxWalkDepth) return false;
      for (const auto& child : f->children) {
        if (Visit(child.get(), depth + 1, out)) return true;
      }
      for (const auto& primitive : f->primitives) {
        if (primitive == nullptr) continue;
        // A polyline with a fill bounds a painted area: not a drawn line.
        if (const auto* polyline = dynamic_cast<const OTPrimPolylineProperty*>(primitive.get())) {
          if (polyline->fillIndicator >= 0) continue;
        }
        *out = self->Context().m_figures.MapLayerNumber(primitive->layer);
        return true;
      }
      return false;
    }
  };
  int result = 0;
  Walk walk{this};
  if (!walk.Visit(figure, 0, &result)) return;
  if (found != nullptr) *found = true;
  if (layer != nullptr) *layer = result;
}

// ---------------------------------------------------------------------------
// One conveyance part.

namespace {

// The structure of one work entity has been built into `built`: the
// entities get their figure's records and links and join the converted
// parts; fittings keep a 2D copy of the figure. Store failures leave
// nothing behind (the caller frees `built`).
DbStatus FinishBuiltChain(ConveyanceConverter& conv, const PartContext& ctx, int shapeCode, int nearestBefore,
                          Index* built) {
  OTEntityProperty* figure = ctx.figure;
  const uint64_t element = figure->elementNumber;
  std::string sizeText;
  const DisplayNameRule nameRule = PickDisplayName(ctx.part, ctx.figureKind, ctx.joint, &sizeText);
  const std::string logEuc = SjisToEucText(ctx.logLine);

  Index* copies = nullptr;  // 2D copies of the fittings, newest first
  std::vector<EntityId> copyIds;
  auto fail = [&](DbStatus st) {
    FreeEntityChain(copies);
    return st;
  };

  for (Index* e = built; e != nullptr; e = e->next) {
    if (conv.Context().m_overrideLayer != 0) {
      if (const DbStatus st = SetEntityLayer(e, conv.Context().m_overrideLayer); st != 0) return fail(st);
    }
    if (CountSubrecords(e, kKindJoint) > 0 || CountSubrecords(e, kKindDuct) > 0) {
      // A fitting: its solid may fail later, and then its figure is shown
      // as drawn.
      const int previous = conv.Context().m_figureFlag1;
      conv.Context().m_figureFlag1 = 1;
      Index* copy = conv.Context().m_figures.ConvertFigureTree(figure, 0, 0);
      conv.Context().m_figureFlag1 = previous;
      if (copy != nullptr) {
        if (const DbStatus st = AssignEntityNumbers(copy); st != 0) {
          FreeEntityChain(copy);
          return fail(st);
        }
        SetGroupLinks(copy);
        conv.Context().m_figures.SetChainSheetNumber(copy);
        const EntityId copyId = EntityIdOf(*copy);
        LinkEntityChain(&copies, copy);
        copyIds.push_back(copyId);
        if (const DbStatus st = AddSubrecords(e, kKindIno, {&copyId}); st != 0) return fail(st);
        if (!logEuc.empty()) {
          if (const DbStatus st = AddSubrecords(e, kKindString, {logEuc.c_str()}); st != 0) return fail(st);
        }
      }
    }
    const bool nameIt =
        nameRule == DisplayNameRule::kEveryEntity || (nameRule == DisplayNameRule::kWhereMissing && !HasDisplayName(e));
    if (nameIt) {
      if (const DbStatus st = SetPartDisplayName(e, ctx.part, sizeText); st != 0) return fail(st);
    }
    const T2dGroupNoRecord group{element};
    if (const DbStatus st = SetSubrecords(e, kKindT2dgroupno, {&group}); st != 0) return fail(st);
    if (e->classNo == kClassNode && ctx.joint.length > 0.0) {
      const double length = ctx.joint.length;
      if (const DbStatus st = SetSubrecords(e, kKindLsun, {&length}); st != 0) return fail(st);
    }
  }

  // Nothing fails from here on.
  if (conv.Context().m_nearestSizePipes > nearestBefore) {
    for (const Index* e = built; e != nullptr; e = e->next) {
      if (e->classNo != kConveyanceConversionClassRoute) continue;
      conv.Context().m_logList.push_back(ctx.logLine);
      break;
    }
  }
  if (DropsAttachedFigures(shapeCode)) conv.Context().m_droppedAttachedOwners.insert(element);
  if (conv.Context().m_db != nullptr) {
    for (const Index* e = built; e != nullptr; e = e->next) {
      const EntityId id = EntityIdOf(*e);
      conv.Context().m_db->AddEntityLink(element, id);
      if (conv.Context().m_overrideLayer != 0) conv.Context().m_db->MarkNumber(id);
    }
    for (const EntityId id : copyIds) conv.Context().m_db->AddEntityLink(element, id);
    if (!ctx.part.links.empty()) {
      std::vector<uint64_t> linked;
      for (const ConveyanceLinkEntry& link : ctx.part.links) linked.push_back(link.element);
      conv.Context().m_db->SetPartLinks(element, linked);
    }
  }
  if (copies != nullptr) LinkEntityChain(&conv.Context().m_partCopies, copies);
  conv.Context().m_figures.SetChainSheetNumber(built);
  LinkEntityChain(&conv.Context().m_convertedParts, built);
  return 0;
}

}  // namespace

int ConveyanceConverter::ConvertConveyancePart(OTEntityProperty* figure) {
  if (figure == nullptr) return 1;
  m_conduitFigure = 0;
  m_gasPipeFigure = 0;
  m_gasEquipmentFigure = 0;
  m_overrideLayer = 0;
  const uint64_t element = figure->elementNumber;

  m_figures.RecordFigureSheet(element);

  PartContext ctx;
  ctx.figure = figure;
  if (!ReadConveyancePartAttribute(*figure, &ctx.part)) {
    m_logList.push_back(FormatPartLogLineBare(figure));
    ++m_failedParts;
    return m_figures.ConvertAs2DFigure(figure);
  }
  ctx.figureKind = GetConveyanceFigureKind(*figure);

  // Conduits and gas parts stay on the layer they are drawn on.
  if (IsVamoGas() && (ctx.figureKind == 9472 || ctx.figureKind == 9473)) {
    m_gasPipeFigure = 1;
  } else if (IsVamoGas() && (ctx.figureKind == 9474 || ctx.figureKind == 9475)) {
    m_gasEquipmentFigure = 1;
  } else if (IsElectricPartCode(ctx.part)) {
    m_conduitFigure = 1;
  }
  if (m_conduitFigure || m_gasPipeFigure || m_gasEquipmentFigure) {
    bool found = false;
    int layer = 0;
    FindChildLayerKind(figure, &found, &layer);
    if (found) m_overrideLayer = layer;
  }

  AppendPartCodeSuffix(figure);
  ReadConveyancePartAttribute(*figure, &ctx.part);
  int shapeCode = -1;
  int attributeFlag = 0;
  int material = 0;
  int partNumber = 0;
  int jointTable = 0;
  std::string partText;
  std::string secondText;
  FindConveyancePart(ctx.part.partCode, &shapeCode, &attributeFlag, &material, &partNumber, &jointTable, &partText,
                     &secondText);
  ctx.shapeCode = shapeCode;
  ctx.material = material;

  // The log line of a part that was not converted, with the service name
  // of its spec entry.
  auto logWithSpec = [&]() {
    std::string serviceName;
    FindFigureSpec(figure, nullptr, &serviceName, nullptr);
    m_logList.push_back(FormatPartLogLine(figure, serviceName, secondText));
  };

  if (IsSupportBaseCode(ctx.part.partCode)) {
    // A base whose solid could not be built keeps its outline itself.
    if (m_equipment->ConvertSupportBase(figure) != 0) {
      logWithSpec();
      ++m_failedParts;
    }
    return 1;
  }
  if (shapeCode < 0) {
    const int userClass = GetUtmPartClass(ctx.part.partCode);
    if (IsSpecialFigureKind(ctx.figureKind) || userClass != 0) {
      if (ConvertUserPart(figure, userClass) == 0) {
        logWithSpec();
        ++m_notConvertedParts;
      }
      return 1;
    }
    logWithSpec();
    ++m_unlistedParts;
    return m_figures.ConvertAs2DFigure(figure);
  }
  if (shapeCode >= 1000 && shapeCode <= 1099) {
    if (!ConvertSleeve(figure, shapeCode)) {
      m_logList.push_back(FormatPartLogLine(figure, std::string(), secondText));
      ++m_failedParts;
      return m_figures.ConvertAs2DFigure(figure);
    }
    return 1;
  }
  if (shapeCode >= 1100) {
    if (!ConvertEquipmentPart(figure, shapeCode, material, partNumber, jointTable)) {
      logWithSpec();
      ++m_unlistedParts;
      return m_figures.ConvertAs2DFigure(figure);
    }
    return 1;
  }

  ctx.joint.sizeText = partText;
  ctx.joint.tableNumber = jointTable;
  ApplyJointSizeRule(ctx.part, &ctx.joint);

  int serviceCode = -1;
  std::string serviceName;
  std::string pipeSymbol;
  FindFigureSpec(figure, &serviceCode, &serviceName, &pipeSymbol);
  ctx.logLine = FormatPartLogLine(figure, serviceName, secondText);
  if (serviceName.empty()) {
    m_logList.push_back(ctx.logLine);
    ++m_noServiceParts;
    return m_figures.ConvertAs2DFigure(figure);
  }
  const int combination = GetFigureServiceCode(figure, serviceCode);
  int symbolNumber = 0;
  FindPipeServiceSymbol(pipeSymbol, &symbolNumber);
  const int symbolMode = GetFigureSymbolMode(figure);

  Index* work = nullptr;  // the work chain: the part entity, after a split its clone first
  auto buildWork = [&]() -> DbStatus {
    if (const DbStatus st = NewEntity(&work); st != 0) return st;
    if (const DbStatus st = SetKsanValue(work, shapeCode); st != 0) return st;
    if (const int family = ServiceFamilyOfKind(ctx.figureKind); family != 0) {
      if (const DbStatus st = SetEntityLayer(work, family); st != 0) return st;
    }
    const bool duct = ctx.part.sizeClass == 2 || ctx.part.sizeClass == 3;
    if (const DbStatus st = SetEntityMode(work, 1, duct ? 3 : 4); st != 0) return st;
    if (duct && (serviceCode < 0 || serviceCode > 6)) {
      const double zero = 0.0;
      if (const DbStatus st = AddSubrecords(work, kKindReal, {&zero}); st != 0) return st;
    }

    int32_t color = -2;
    if (IsVamoGas() && ctx.part.gasColorFlag != 0) {
      color = m_figures.GetColorIndex(ctx.part.gasColor, true, false);
    } else {
      bool found = false;
      int flag = 0;
      int polylineColor = 0;
      FindPolylineColor(figure, &found, &flag, &polylineColor);
      if (found && flag != 0) color = polylineColor;
    }
    if (const DbStatus st = AddSubrecords(work, kKindColor, {&color}); st != 0) return st;

    if (attributeFlag != 0) {
      const int32_t flag = attributeFlag;
      if (const DbStatus st = AddSubrecords(work, kKindAtflg, {&flag}); st != 0) return st;
    }
    if (ctx.part.numberFlag > 0) {
      const int32_t one = 1;
      if (const DbStatus st = AddSubrecords(work, kKindNumber, {&one}); st != 0) return st;
    }
    if (serviceName.size() <= kMaxEntityNameLength) SetEntityName1(work, SjisToEucText(serviceName).c_str());
    if (pipeSymbol.size() <= kMaxEntityNameLength && IsAlphabeticName(pipeSymbol)) {
      SetEntityName2(work, SjisToEucText(pipeSymbol).c_str());
    }

    if (const int st = BuildPartPorts(work, figure, shapeCode); st != 0) return st;
    if (const int st =
            WritePartAttributes(work, combination, shapeCode, material, partNumber, ctx.joint.tableNumber,
                                ctx.joint.sizeText, symbolNumber, symbolMode, &ctx.part, ctx.figureKind, figure);
        st != 0) {
      return st;
    }
    if (IsKanzai_Haikan_Reibaikan(material)) {
      if (const DbStatus st = PrepareRefrigerantPipe(work, m_zumen.unitFactor / m_zumen.scaleFactor); st != 0) {
        return st;
      }
    }

    // Special duct shapes may split the part into two work entities, each
    // with its own shape code.
    int codes[2] = {shapeCode, shapeCode};
    if (const int st = ReshapeSpecialDuctFigure(codes, &work); st != 0) return st;
    int status = 0;
    int place = 0;
    for (Index* part = work; part != nullptr && place < 2; part = part->next, ++place) {
      const int nearestBefore = m_nearestSizePipes;
      Index* built = nullptr;
      status = BuildPartStructure(codes[place], part, &built);
      if (status == 0) status = FinishBuiltChain(*this, ctx, codes[place], nearestBefore, built);
      if (status != 0) FreeEntityChain(built);
    }
    return status;
  };

  const DbStatus status = buildWork();
  FreeEntityChain(work);
  if (status != 0) {
    m_logList.push_back(ctx.logLine);
    ++m_failedParts;
    return m_figures.ConvertAs2DFigure(figure);
  }
  return 1;
}
