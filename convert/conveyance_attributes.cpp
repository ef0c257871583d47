// Look-ups on conveyance figures: their part attribute, the classification
// tables of parts, services and symbols, the spec lists of the drawing's
// global properties, their log lines, a few predicates on part codes and
// entities, and the converter's conveyance state.
//
// Spec lists: a global property whose field "specKind" is 8193 (HVAC
// figures, kinds 8704..8959) or 8194 (the others) lists its entries as
// repeated fields "pipeSpec" and "ductSpec", each "used,number,name,
// secondName" (a text value: escapes as in every text; the second name is
// the rest of the value after the third comma).
#include <cmath>
#include <cstring>

#include "convert/conveyance_attribute.h"
#include "convert/conveyance_converter.h"
#include "convert/figure_services.h"
#include "convert/open_vamo2d.h"
#include "convert/part_codes.h"
#include "convert/route_queries.h"
#include "handover/conveyance_tables.h"
#include "parts/geometry_helpers.h"
#include "platform/jtext.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

// These two values are matched against the "specKind" field of a global property. Figure kinds
// 8704 to 8959 use the first and every other kind the second, so 8710 reads the 8193 lists and
// 8962 the 8194 lists.
constexpr int kSpecKindHvac = 8193;
constexpr int kSpecKindOther = 8194;
constexpr int kFirstHvacKind = 8704;
constexpr int kLastHvacKind = 8959;
constexpr int kPlumbingPipeKind = 8962;
constexpr int kPolylineColorKind = 9229;
// The number reported for a part without a spec entry. GetServiceCode has no special case for it:
// it is looked up like any other code, and a miss gives the default service.
constexpr int kNoSpecNumber = -1;
constexpr int kDefaultDuctService = 106;
constexpr int kDefaultPipeService = 65;
// Child figures nest in a file we do not trust: walks stop here.
constexpr int kMaxWalkDepth = 64;
// Bytes of a name that IsAlphabeticName looks at.
constexpr size_t kAlphabeticNameBytes = 65;

bool IsDuctClass(int sizeClass) { return sizeClass == 2 || sizeClass == 3; }

// These kinds prefer pair connections in ReadPortRecord. GetPartSymbolMode has its own list, which
// leaves out 8968, so a change here does not carry over to it.
bool IsPairedKind(int kind) { return kind == 8710 || kind == 8712 || kind == 8966 || kind == 8968; }

// One entry of a spec list.
struct SpecEntry {
  // An entry that is not used keeps its position in the list but is not matched by either spec
  // look-up.
  bool used = false;
  // The entry's own number, which FindSpecEntryByNumber compares. It is independent of the entry's
  // position, which FindSpecEntry takes as the spec index.
  int number = 0;
  std::string name;
  // ConvertConveyancePart takes this text as the pipe symbol and looks it up with
  // FindPipeServiceSymbol.
  std::string secondName;
};

// Reads "used,number,name,secondName"; false when it does not read.
bool ParseSpecEntry(const std::string& raw, SpecEntry* out) {
  // The value is unescaped first and split afterwards. "1,5,SA,Supply,Air" gives used, number 5,
  // name "SA" and second name "Supply,Air". `out` is written only after both numbers have read, so
  // a false result leaves it untouched.
  std::string value;
  if (!UnescapeFieldText(raw, &value)) return false;
  const size_t c1 = value.find(',');
  if (c1 == std::string::npos) return false;
  const size_t c2 = value.find(',', c1 + 1);
  if (c2 == std::string::npos) return false;
  // The third comma may be missing: "1,5,SA" is a complete entry with an empty second name, while
  // fewer than two commas make the entry unreadable.
  const size_t c3 = value.find(',', c2 + 1);
  int64_t used = 0;
  int64_t number = 0;
  if (!ParseFieldInt(value.substr(0, c1), &used) || !ParseFieldInt(value.substr(c1 + 1, c2 - c1 - 1), &number)) {
    return false;
  }
  // The field parses as 64 bits but is stored as an int, so a number out of range rejects the
  // entry rather than being cut to some other number.
  if (number < INT32_MIN || number > INT32_MAX) return false;
  out->used = used != 0;
  out->number = static_cast<int>(number);
  if (c3 == std::string::npos) {
    out->name = value.substr(c2 + 1);
    out->secondName.clear();
  } else {
    out->name = value.substr(c2 + 1, c3 - c2 - 1);
    out->secondName = value.substr(c3 + 1);
  }
  return true;
}

// Each output may be null, so callers ask only for what they need, as the failure log in
// ConvertConveyancePart does with the name alone.
void SetSpecOutputs(const SpecEntry& entry, int* number, std::string* name, std::string* secondName) {
  if (number != nullptr) *number = entry.number;
  if (name != nullptr) *name = entry.name;
  if (secondName != nullptr) *secondName = entry.secondName;
}

// Used for "no spec entry", which is a successful answer: the outputs are overwritten with -1 and
// empty texts. When a look-up fails they keep the caller's values instead.
void ClearSpecOutputs(int* number, std::string* name, std::string* secondName) {
  if (number != nullptr) *number = kNoSpecNumber;
  if (name != nullptr) name->clear();
  if (secondName != nullptr) secondName->clear();
}

// Walks the spec lists of the global properties that serve the figure
// kind; `match` sees (position, entry) and answers true to stop there.
template <typename Match>
bool WalkSpecEntries(const std::vector<std::unique_ptr<OTGlobalProperty>>& globals, int figureKind, int sizeClass,
                     Match match) {
  const int specKind = figureKind >= kFirstHvacKind && figureKind <= kLastHvacKind ? kSpecKindHvac : kSpecKindOther;
  const char* key = IsDuctClass(sizeClass) ? "ductSpec" : "pipeSpec";
  // Several properties may carry the same specKind. They are tried in order until `match` accepts
  // an entry, and positions start again at 0 in each of them.
  for (const std::unique_ptr<OTGlobalProperty>& global : globals) {
    if (global == nullptr) continue;
    int64_t kind = 0;
    if (!global->fields.GetInt("specKind", &kind) || kind != specKind) continue;
    const std::vector<std::string> values = global->fields.FindAll(key);
    for (size_t i = 0; i < values.size(); ++i) {
      SpecEntry entry;
      // An unreadable entry is passed over but still uses up its position. Closing the gap would
      // shift the spec index of every entry behind it.
      if (!ParseSpecEntry(values[i], &entry)) continue;
      if (match(i, entry)) return true;
    }
  }
  return false;
}

double Round4(double value) {
  // `out` starts as the value itself, so the size stays unrounded if the call does not write a
  // result.
  double out = value;
  RoundToDecimals(value, 4, 0, &out);
  return out;
}

// Only letters of `text` are raised to upper case, so the prefix must be given in upper case; a
// lower-case letter in it would match nothing.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Tests each child before going down into it, so the first hit in drawing order wins. The figure
// passed in is not tested itself. A hit must have the kind and also own a polyline, which lets
// FindPolylineColor use the polyline without another check.
const OTEntityProperty* FindKindDepthFirst(const OTEntityProperty* figure, int depth) {
  if (figure == nullptr || depth > kMaxWalkDepth) return nullptr;
  for (const std::unique_ptr<OTEntityProperty>& child : figure->children) {
    if (child == nullptr) continue;
    if (GetConveyanceFigureKind(*child) == kPolylineColorKind && child->FindPrimPolyline() != nullptr) {
      return child.get();
    }
    if (const OTEntityProperty* hit = FindKindDepthFirst(child.get(), depth + 1)) return hit;
  }
  return nullptr;
}

}  // namespace

// ---- Table look-ups.

int ConveyanceConverter::FindConveyancePart(const std::string& partCode, int* shapeCode, int* attributeFlag,
                                            int* material, int* secondCode, int* fourthCode, std::string* partText,
                                            std::string* secondText) {
  // The result is 0 for a hit and a miss alike. A caller recognises an unknown part code by the
  // shape code -1, as ConvertConveyancePart does with `shapeCode < 0`. On a miss the two texts are
  // not written and keep what the caller put there.
  const BuzaiChangeUnit* unit = VamoHansouBuzaiTable::FindUnit(partCode);
  auto set = [](int* out, int value) {
    if (out != nullptr) *out = value;
  };
  if (unit == nullptr) {
    set(shapeCode, -1);
    set(attributeFlag, -1);
    set(material, -1);
    set(secondCode, -1);
    set(fourthCode, -1);
    return 0;
  }
  set(shapeCode, unit->shapeCode);
  set(attributeFlag, unit->attributeFlag);
  set(material, unit->material);
  set(secondCode, unit->secondCode);
  set(fourthCode, unit->fourthCode);
  if (partText != nullptr) *partText = unit->partText;
  if (secondText != nullptr) *secondText = unit->secondText;
  return 0;
}

int ConveyanceConverter::FindPipeServiceSymbol(const std::string& symbol, int* value) {
  const KanYoutoKigouUnit* unit = VamoKanYoutoKigouTable::FindUnit(symbol);
  int result = unit != nullptr ? unit->value : 0;
  // A symbol that is unknown, or whose value is below 1, takes the value of the table's entry for
  // the empty symbol, and 0 if there is none.
  if (result < 1) {
    const KanYoutoKigouUnit* empty = VamoKanYoutoKigouTable::FindUnit(std::string());
    result = empty != nullptr ? empty->value : 0;
  }
  // The same number goes out both ways, so `value` may be null when the return value is enough.
  if (value != nullptr) *value = result;
  return result;
}

// The table is searched by duct or pipe, by a selector that is 2 for kind 8962 alone, and by the
// code. A code without a row, such as -1 from a part without spec entry, gives 106 for ducts and
// 65 for pipes.
int ConveyanceConverter::GetServiceCode(int figureKind, int sizeClass, int code) {
  const bool duct = IsDuctClass(sizeClass);
  const int selector = figureKind == kPlumbingPipeKind ? 2 : 1;
  const YoutoChangeUnit* unit = VamoYoutoTable::FindUnit(duct, selector, code);
  if (unit != nullptr) return unit->service;
  return duct ? kDefaultDuctService : kDefaultPipeService;
}

// The result -1 means the figure is null or its attribute does not read; a readable figure gets a
// table service or the default.
int ConveyanceConverter::GetFigureServiceCode(const OTEntityProperty* figure, int code) {
  ConveyancePartAttribute part;
  if (figure == nullptr || !ReadConveyancePartAttribute(*figure, &part)) return -1;
  return GetServiceCode(GetConveyanceFigureKind(*figure), part.sizeClass, code);
}

// The order of the tests decides: a duct size class gives 7 whatever the kind and flag, then the
// three listed kinds give 4 even with a flag set. Kind 8968 is not among them and goes by its
// flag.
int GetPartSymbolMode(int figureKind, int sizeClass, int flag) {
  if (IsDuctClass(sizeClass)) return 7;
  if (figureKind == 8710 || figureKind == 8712 || figureKind == 8966) return 4;
  if (flag != 0) return 1;
  return -1;
}

// A result of -1 has two causes: the attribute does not read, or the part is no duct, has none of
// the listed kinds and its flag is 0.
int ConveyanceConverter::GetFigureSymbolMode(const OTEntityProperty* figure) {
  ConveyancePartAttribute part;
  if (figure == nullptr || !ReadConveyancePartAttribute(*figure, &part)) return -1;
  return GetPartSymbolMode(GetConveyanceFigureKind(*figure), part.sizeClass, part.flag);
}

// ---- Spec entries.

int ConveyanceConverter::FindSpecEntry(int figureKind, int sizeClass, int specIndex, int* number, std::string* name,
                                       std::string* secondName) {
  // Index 254 is handled before the walk, so an entry at position 254 of a list cannot be reached
  // by index. The empty name it leaves makes ConvertConveyancePart log the part and keep it as 2D.
  if (specIndex == kNoSpecIndex) {
    ClearSpecOutputs(number, name, secondName);
    return 0;
  }
  if (specIndex < 0) return 1;
  const size_t position = static_cast<size_t>(specIndex);
  const bool found = WalkSpecEntries(m_globals, figureKind, sizeClass, [&](size_t i, const SpecEntry& entry) {
    // An unused entry at the right position does not end the walk. The same position in a later
    // property of the same specKind can still answer.
    if (i != position || !entry.used) return false;
    SetSpecOutputs(entry, number, name, secondName);
    return true;
  });
  // On 1 the outputs are untouched, so the caller must preset them. ConvertConveyancePart starts
  // with -1 and empty texts and therefore treats a missing entry like a part without one.
  return found ? 0 : 1;
}

int ConveyanceConverter::FindFigureSpec(const OTEntityProperty* figure, int* number, std::string* name,
                                        std::string* secondName) {
  ConveyancePartAttribute part;
  if (figure == nullptr || !ReadConveyancePartAttribute(*figure, &part)) return 1;
  return FindSpecEntry(GetConveyanceFigureKind(*figure), part.sizeClass, part.specIndex, number, name, secondName);
}

int ConveyanceConverter::FindSpecEntryByNumber(int figureKind, int sizeClass, int wanted, int* number,
                                               std::string* name, std::string* secondName) {
  // Both 254 and -1 stand for "no entry" here, since -1 is the number that ClearSpecOutputs hands
  // out. An entry that really carries one of these numbers is not found by this look-up.
  if (wanted == kNoSpecIndex || wanted == -1) {
    ClearSpecOutputs(number, name, secondName);
    return 0;
  }
  const bool found = WalkSpecEntries(m_globals, figureKind, sizeClass, [&](size_t, const SpecEntry& entry) {
    // Numbers may repeat within the lists; the first used entry with the wanted number wins.
    if (!entry.used || entry.number != wanted) return false;
    SetSpecOutputs(entry, number, name, secondName);
    return true;
  });
  return found ? 0 : 1;
}

// ---- Ports.

void ConveyanceConverter::ReadPortRecord(int connection, const OTEntityProperty* figure, double sizes[10],
                                         ConveyancePortLink* link) {
  ConveyancePartAttribute part;
  // Nothing is written for an unreadable figure, so the caller's presets in `sizes` and `link`
  // remain. The same holds for each value that the chosen list does not supply.
  if (figure == nullptr || !ReadConveyancePartAttribute(*figure, &part)) return;
  enum class List { kNone, kRect, kRound, kPair };
  const bool hasRect = !part.rectConnections.empty();
  const bool hasRound = !part.roundConnections.empty();
  const bool hasPair = !part.pairConnections.empty();
  List list = List::kNone;
  // One list is chosen for the whole figure by which lists have entries, not by which one holds
  // this connection. A round duct part that also has rectangular entries is read from the
  // rectangular list, and a connection found only in the round list then gets no sizes.
  if (IsDuctClass(part.sizeClass)) {
    list = hasRect ? List::kRect : hasRound ? List::kRound : List::kPair;
  } else if (!IsPairedKind(GetConveyanceFigureKind(*figure))) {
    list = hasRound ? List::kRound : hasPair ? List::kPair : hasRect ? List::kRect : List::kNone;
  } else {
    // The last choice of the duct and paired branches may be an empty list. `pick` then finds
    // nothing and the sizes stay as preset.
    list = hasPair ? List::kPair : hasRound ? List::kRound : List::kRect;
  }

  // The entry of the connection itself; else the last one drawn to it,
  // which gives only its third value.
  auto pick = [&](const auto& entries, auto fillOwn, auto fillThird) {
    for (const auto& e : entries) {
      // If several entries have the same own number, the first one is taken.
      if (e.own != connection) continue;
      if (link != nullptr) {
        link->own = connection;
        link->partner = e.partner;
      }
      if (sizes != nullptr) fillOwn(e);
      return;
    }
    // The pointer type follows the entry type of the list passed in, which lets one lambda serve
    // all three lists. It points into `part`, which lives until the method returns.
    const auto* partnerOf = static_cast<decltype(&entries[0])>(nullptr);
    for (const auto& e : entries) {
      if (e.partner == connection) partnerOf = &e;
    }
    // For connection 2, an entry with own 1 and partner 2 supplies only its third value.
    // `link->own` and `link->partner` stay as preset, so the caller can tell that connection 2 has
    // no entry of its own.
    if (partnerOf != nullptr && sizes != nullptr) fillThird(*partnerOf);
  };
  const double flowFactor = m_flowUnitFactor;
  switch (list) {
    case List::kRect:
      pick(
          part.rectConnections,
          [&](const ConveyanceRectConnection& e) {
            // Sizes are rounded to four decimals, while the third value and the flow are passed on
            // unrounded. With a factor of 60, a fifth value of 1200 becomes an airflow of 20.
            sizes[kazu_field::kSize1] = Round4(e.width);
            sizes[kazu_field::kSize2] = Round4(e.height);
            sizes[kazu_field::kWaterFlow] = e.value3;
            // A factor that is not a positive number would divide the flow
            // away; the flow is then taken as it stands.
            sizes[kazu_field::kAirflow] =
                std::isfinite(flowFactor) && flowFactor > 0.0 ? e.value5 / flowFactor : e.value5;
          },
          [&](const ConveyanceRectConnection& e) { sizes[kazu_field::kWaterFlow] = e.value3; });
      break;
    case List::kRound:
      pick(
          part.roundConnections,
          [&](const ConveyanceRoundConnection& e) {
            // A round connection has one size, so kSize2 and kAirflow keep the caller's presets.
            // Its second value is not passed on.
            sizes[kazu_field::kSize1] = Round4(e.diameter);
            sizes[kazu_field::kWaterFlow] = e.value3;
          },
          [&](const ConveyanceRoundConnection& e) { sizes[kazu_field::kWaterFlow] = e.value3; });
      break;
    case List::kPair:
      pick(
          part.pairConnections,
          [&](const ConveyancePairConnection& e) {
            sizes[kazu_field::kSize1] = Round4(e.size1);
            sizes[kazu_field::kSize2] = Round4(e.size2);
            sizes[kazu_field::kWaterFlow] = e.value3;
            // This fourth value is not divided by the flow unit factor, unlike the fifth value of
            // a rectangular connection.
            sizes[kazu_field::kAirflow] = e.value4;
          },
          [&](const ConveyancePairConnection& e) { sizes[kazu_field::kWaterFlow] = e.value3; });
      break;
    case List::kNone:
      break;
  }

  if (link == nullptr) return;
  // Link entries are matched by point index and independently of the connection lists, so a port
  // can get its connected element even when no size entry was found. The first matching entry
  // counts.
  for (const ConveyanceLinkEntry& entry : part.links) {
    if (entry.connection != connection) continue;
    link->connected = entry.element;
    link->values[0] = entry.value3;
    link->values[1] = entry.value4;
    link->values[2] = entry.value6;
    break;
  }
}

// ---- Styles of the figure's children.

void ConveyanceConverter::FindLineStyle(const OTEntityProperty* figure, bool* found, int* kindFlag, int* color) {
  if (figure == nullptr) {
    if (found != nullptr) *found = false;
    return;
  }
  const OTEntityProperty* inner = figure;
  // Follows the first child at each level down to a figure without children, or to one whose first
  // child is null. After 64 steps it stops and uses the figure it has reached.
  for (int depth = 0; depth < kMaxWalkDepth && !inner->children.empty() && inner->children.front() != nullptr;
       ++depth) {
    inner = inner->children.front().get();
  }
  // `found` says only that there was a figure. If the innermost figure has no first primitive,
  // `kindFlag` and `color` are left as the caller set them.
  if (found != nullptr) *found = true;
  if (inner->primitives.empty() || inner->primitives.front() == nullptr) return;
  const OTPrimitiveProperty& entry = *inner->primitives.front();
  if (kindFlag != nullptr) *kindFlag = m_figures.MapLayerNumber(entry.layer);
  if (color != nullptr) *color = m_figures.GetColorIndex(entry.color, false, false);
}

void ConveyanceConverter::FindPolylineColor(const OTEntityProperty* figure, bool* found, int* flag, int* color) {
  const OTEntityProperty* child = FindKindDepthFirst(figure, 0);
  if (found != nullptr) *found = child != nullptr;
  if (child == nullptr) return;
  const OTPrimPolylineProperty* polyline = child->FindPrimPolyline();
  // `flag` is read as well as written. A caller that passes a non-zero flag keeps it even if the
  // polyline is no plain fill, so it must be set to 0 beforehand when it is to report the polyline
  // alone.
  int region = flag != nullptr ? *flag : 0;
  // A fill indicator of 0 or more together with a negative pattern indicator makes it a region.
  // ConvertConveyancePart uses the colour only in that case, and otherwise stores -2.
  if (polyline->fillIndicator >= 0 && polyline->patternIndicator < 0) region = 1;
  if (flag != nullptr) *flag = region;
  if (color != nullptr) *color = m_figures.GetColorIndex(polyline->color, region != 0, false);
}

// ---- Log lines.

std::string ConveyanceConverter::FormatPartLogLine(const OTEntityProperty* figure, const std::string& specName,
                                                   const std::string& secondText) {
  if (figure == nullptr) return std::string();
  ConveyancePartAttribute part;
  // This method and FormatPartLogLineBare call each other, each for the case the other does not
  // handle. The pair ends only because both test the same read of the same figure; changing one
  // test alone could make them recurse without end.
  if (!ReadConveyancePartAttribute(*figure, &part)) return FormatPartLogLineBare(figure);
  std::string line = FormatString("%lld,%s,%s,%s", static_cast<long long>(figure->elementNumber), specName.c_str(),
                                  secondText.c_str(), part.partName.c_str());
  for (const ConveyanceRectConnection& c : part.rectConnections) {
    // A round duct is logged by its width alone. Width 400 and height 200 give ",400x200" for size
    // class 2 and ",400" for size class 3.
    line += part.sizeClass == 3 ? FormatString(",%g", c.width) : FormatString(",%gx%g", c.width, c.height);
  }
  for (const ConveyanceRoundConnection& c : part.roundConnections) line += FormatString(",%g", c.diameter);
  for (const ConveyancePairConnection& c : part.pairConnections) {
    // The second size stands in brackets, so sizes 9.5 and 15.9 are logged as ",9.5(15.9)".
    line += FormatString(",%g(%g)", c.size1, c.size2);
  }
  return line;
}

std::string ConveyanceConverter::FormatPartLogLineBare(const OTEntityProperty* figure) {
  if (figure == nullptr) return std::string();
  ConveyancePartAttribute part;
  // A readable attribute still gives the full line, with the spec name and second text left empty:
  // the element number is then followed by three commas and the part name.
  if (ReadConveyancePartAttribute(*figure, &part)) return FormatPartLogLine(figure, std::string(), std::string());
  return FormatString("%lld", static_cast<long long>(figure->elementNumber)) + JpEn(",不明(部材)", ",Unknown(Parts)");
}

// ---- Predicates.

bool IsElectricPartCode(const ConveyancePartAttribute& attribute) {
  // Upper and lower case are treated alike here, whereas GetUtmPartClass compares exactly.
  return attribute.partCode.size() >= 3 &&
         (StartsWithNoCase(attribute.partCode, "ELP") || StartsWithNoCase(attribute.partCode, "ELW"));
}

bool IsSpecialFigureKind(int figureKind) { return figureKind == 8455 || figureKind == 8709 || figureKind == 8965; }

// The value is 0 for a null entity, for one without the record and for one that stores 0. Shape
// code 0 is a valid code, so 0 does not prove that the record is missing.
double GetKsanValue(const Index* entity) {
  KsanRecord ksan{};
  if (entity == nullptr || GetSubrecord(entity, kKindKsan, 1, &ksan) != 0) return 0.0;
  return ksan.dat[ksan_field::kShapeCode];
}

// The exact comparison works because SetKsanValue is given the integer shape code, and a double
// holds such whole numbers exactly.
bool IsKsanMarker22(const Index* entity) { return GetKsanValue(entity) == 22.0; }

bool IsVerticalRoute(const Index* route) {
  PLine line{};
  if (route == nullptr || GetSubrecord(route, kKindPline, 1, &line) != 0) return false;
  // Only the first two coordinates count, with a tolerance of 0.1 in the distance between the
  // ends. An offset of 0.05 in both gives about 0.07 and still passes; 0.1 in both gives about
  // 0.14 and does not.
  return std::hypot(line.e[0] - line.s[0], line.e[1] - line.s[1]) < 0.1;
}

// "UTMPBEN" and longer codes starting with it give 2, other codes starting with "UTM" give 1,
// exactly "PIPEUTMP" gives 3 and the rest 0. ConvertConveyancePart sends a part without a table
// entry to ConvertUserPart when the class is not 0.
int GetUtmPartClass(const std::string& partCode) {
  if (partCode.compare(0, 3, "UTM") == 0 && partCode.size() >= 3) {
    return partCode.compare(3, 4, "PBEN") == 0 && partCode.size() >= 7 ? 2 : 1;
  }
  return partCode == "PIPEUTMP" ? 3 : 0;
}

bool IsAlphabeticName(const std::string& sjisText) {
  if (sjisText.empty()) return false;
  // The EUC-JP form is at most twice as long (half-width katakana).
  std::string source = sjisText.substr(0, sjisText.find('\0'));
  // The extra byte keeps the text terminated at its greatest length, which the strlen below
  // depends on.
  std::vector<char> euc(source.size() * 2 + 1, '\0');
  if (SjisToEucString(source.c_str(), euc.data()) != 0) return false;
  const size_t length = std::strlen(euc.data());
  if (length == 0) return false;
  // Letters beyond the first 65 bytes are not looked at. ConvertConveyancePart asks only about
  // symbols of at most 64 bytes, which are therefore checked whole unless conversion lengthens
  // them, and a lengthened one holds bytes that are no letters.
  const size_t n = length < kAlphabeticNameBytes ? length : kAlphabeticNameBytes;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(euc[i]);
    if (EucByteClass(c) != 0 || c >= 0x80) return false;
    // Digits, blanks and signs fail too: "CW" is alphabetic, "CW1" is not.
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

// ---- State of a conversion.

void ConveyanceConverter::ResetConveyanceState() {
  // A previous conversion empties these itself; whatever a failed one left
  // behind is freed rather than lost.
  FreeConveyanceLists();
  // The owners gathered here belong to one drawing. Left in place, an element number of the last
  // drawing could drop the attached figures of an unrelated part in the next.
  m_droppedAttachedOwners.clear();
  m_pendingPartHeads.clear();
  InitializeConveyanceTables();
  // The counters start from 0 for each conversion. FinishBuiltChain also compares
  // m_nearestSizePipes with its value before the build, so the count must not be reset between the
  // two.
  m_unlistedParts = 0;
  m_failedFittings = 0;
  m_failedParts = 0;
  m_noServiceParts = 0;
  m_nearestSizePipes = 0;
  m_notConvertedParts = 0;
  m_failedRouteSolids = 0;
  m_failedRouteElements.clear();
  MatrixIdentity(&m_conveyanceMatrices[0]);
  MatrixIdentity(&m_conveyanceMatrices[1]);
}

void ConveyanceConverter::FreeConveyanceLists() {
  FreeEntityChain(m_convertedParts);
  // The heads are set to null after freeing, because this method runs both from the reset and from
  // FreeConveyanceWork and must not free the same chain twice.
  m_convertedParts = nullptr;
  FreeEntityChain(m_partCopies);
  m_partCopies = nullptr;
  for (auto& [owner, entry] : m_attachedFigures) {
    // The map holds plain pointers, so clearing it would not free the entities. Each owner can
    // have several chains, one for each attached figure collected.
    for (Index* chain : entry.chains) FreeEntityChain(chain);
  }
  m_attachedFigures.clear();
}

void ConveyanceConverter::ResetConveyanceConverter() { ResetConveyanceState(); }

void ConveyanceConverter::FreeConveyanceWork() { FreeConveyanceLists(); }
