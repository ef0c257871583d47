// Mapped conveyance parts and user parts: a figure that the conveyance-part
// table does not build is looked up in the conveyance mapping table. A
// steel member becomes a steel section solid, a negative part number a
// parametric part, zero a region box over the kept drawing, anything else
// (or a code the table does not list) the kept drawing with a part head.
#include "convert/mapped_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>

#include "convert/conveyance_attribute.h"
#include "convert/conveyance_converter.h"
#include "convert/equipment_converter.h"
#include "convert/figure_services.h"
#include "convert/open_vamo2d.h"
#include "convert/parametric_parts.h"
#include "convert/part_codes.h"
#include "convert/part_mapping.h"
#include "convert_arch_elec/entity_kind.h"
#include "document/database.h"
#include "document/entity_links.h"
#include "parts/entity_helpers.h"
#include "parts/table_files.h"
#include "platform/jtext.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/entity_edits.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

// Written to the variant field of the built part entity, or of the region box when the part number
// is zero. Where a code is both a hanger or bolt and a user part, this value wins.
constexpr int kVariantHangerOrBolt = 91;
constexpr int kVariantUserPart = 92;
// The child drawing whose painted polyline colours a mapped part.
constexpr int kPaintedChildKind = 9229;
constexpr int kPaintedDrawKind = 3;
// Extra points and points the same within this are not corrected; a
// cylinder end within this of an extra point is one of its ends.
constexpr double kSamePoint = 0.001;
constexpr double kEndReach = 1.0;

const char* const kHangerOrBoltCodes[] = {"DSNTHANG01", "DSNTBOLT01"};
const char* const kSteelSectionCodes[] = {"DSNTKOZIL0", "DSNTKOZIC0", "DSNTKOZIH0", "DSNTKOZIO0", "DSNTKOZIB0"};

// Compares the whole code exactly, so a longer code that merely starts with a listed one does not
// match.
template <size_t N>
bool IsOneOf(const std::string& code, const char* const (&codes)[N]) {
  for (const char* c : codes) {
    if (code == c) return true;
  }
  return false;
}

// Up to `limit` numbers "a,b,..." into out[0..]; absent: nothing. False
// when a number does not read or there are more than `limit`.
bool ReadNumberList(const OTFieldBag& bag, const char* key, double* out, size_t limit) {
  const std::string* value = bag.Find(key);
  if (value == nullptr || value->empty()) return true;
  size_t start = 0;
  size_t n = 0;
  while (true) {
    // Checked before an item is stored, so a list that is too long never writes past out. With
    // limit 8, a ninth number makes the call fail after eight have been written; a failed call can
    // therefore leave out partly filled.
    if (n >= limit) return false;
    const size_t comma = value->find(',', start);
    const std::string item = value->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!ParseFieldNumber(item, &out[n])) return false;
    ++n;
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// An absent key counts as success and leaves *out alone, so the caller's initial value serves as
// the default. A key that is present must parse.
bool ReadInt(const OTFieldBag& bag, const char* key, int* out) {
  const std::string* value = bag.Find(key);
  if (value == nullptr) return true;
  int64_t v = 0;
  // The value is read as 64 bits and checked before narrowing, so a number beyond the int range is
  // refused instead of wrapping.
  if (!ParseFieldInt(*value, &v) || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

bool MappedPartsReadNumber(const OTFieldBag& bag, const char* key, double* out) {
  const std::string* value = bag.Find(key);
  return value == nullptr || ParseFieldNumber(*value, out);
}

bool Near(double a, double b, double reach) { return std::fabs(a - b) <= reach; }

// Tests each axis on its own, so the reach is a box and not a sphere. With reach 1.0, a point off
// by 0.9 on all three axes still matches, though it is about 1.56 away.
bool Within(const double p[3], const Point3d& q, double reach) {
  return Near(p[0], q.x, reach) && Near(p[1], q.y, reach) && Near(p[2], q.z, reach);
}

}  // namespace

bool IsHangerOrBoltName(const ConveyancePartAttribute& part) { return IsOneOf(part.partCode, kHangerOrBoltCodes); }

bool IsSteelSectionName(const ConveyancePartAttribute& part) { return IsOneOf(part.partCode, kSteelSectionCodes); }

// The result goes into the part's service record. AssignPartServiceGroups turns it into the family
// name, which is part of the key that decides whether two services share a layer group.
int GetUserPartFamily(int figureKind) {
  switch (figureKind) {
    case 8704:
    case 8705:
      return 4;
    case 8706:
      return 2;
    case 8960:
    case 8961:
      return 3;
    default:
      return 1;
  }
}

// Sizes are cut to whole numbers, duplicates dropped and the rest joined from largest to smallest:
// 50.8, 100 and 50 give "100X50A". Without sizes the text is just "A".
std::string MakeUserPartSizeText(const std::vector<double>& sizes) {
  std::set<int, std::greater<int>> distinct;
  for (double s : sizes) distinct.insert(static_cast<int>(s));
  std::string text;
  for (int s : distinct) text += (text.empty() ? "" : "X") + std::to_string(s);
  return text + "A";
}

// Gathers what the mapping table look-up and the parametric builder need. On false, values may
// already be partly filled and *renderPalette is untouched, so the caller must discard both.
bool ReadMappedPartValues(const OTAttributeProperty& attribute, const ConveyancePartAttribute& part,
                          ConveyancePartValues* values, int* renderPalette) {
  MappingFigureValues& f = values->figure;
  f.mainCode = part.partCode;
  const OTFieldBag& bag = attribute.fields;
  int palette = 0;
  for (int i = 0; i < 16; ++i) f.values[i] = part.partValues[i];
  if (!ReadNumberList(bag, "partParameters", f.parameters, 8) ||
      !MappedPartsReadNumber(bag, "coverThickness", &values->coverThickness) ||
      !ReadInt(bag, "coverFlag", &values->coverFlag) || !ReadInt(bag, "renderPalette", &palette)) {
    return false;
  }
  if (renderPalette != nullptr) *renderPalette = palette;
  // The lists are emptied first so that a values object used twice does not keep the connections
  // of the previous part.
  f.pipeSizes.clear();
  f.ductSizes.clear();
  f.refrigerantSizes.clear();
  for (const ConveyanceRoundConnection& c : part.roundConnections) f.pipeSizes.push_back(c.diameter);
  for (const ConveyanceRectConnection& c : part.rectConnections) f.ductSizes.emplace_back(c.width, c.height);
  for (const ConveyancePairConnection& c : part.pairConnections) f.refrigerantSizes.emplace_back(c.size1, c.size2);
  // Only the address is kept, so part must outlive values.
  values->attribute = &part;
  return true;
}

// Pairs points[i] with extraPoints[i] and moves the cylinder ends lying at the extra point onto
// the point. With point (0,0,100) and extra point (0,0,105), an end at (0,0,105.4) goes to
// (0,0,100). Returns the number of ends moved; pairs beyond the shorter list are ignored.
int CorrectCylinderEnds(Index* entity, const std::vector<Point3d>& points, const std::vector<Point3d>& extraPoints,
                        size_t count) {
  if (entity == nullptr) return 0;
  count = std::min({count, points.size(), extraPoints.size()});
  int moved = 0;
  for (size_t i = 0; i < count; ++i) {
    const Point3d& p = points[i];
    const Point3d& e = extraPoints[i];
    if (Near(p.x, e.x, kSamePoint) && Near(p.y, e.y, kSamePoint) && Near(p.z, e.z, kSamePoint)) continue;
    void* data = nullptr;
    // Subrecords count from 1 and the look-up failing ends the loop. The ends are edited in place,
    // so a later pair sees them where an earlier pair put them.
    for (int32_t n = 1; GetSubrecordData(entity, kKindScircle2, n, &data) == 0 && data != nullptr; ++n) {
      auto* cylinder = static_cast<SCircle2*>(data);
      for (SCircle& end : cylinder->s) {
        if (!Within(end.o, e, kEndReach)) continue;
        end.o[0] = p.x;
        end.o[1] = p.y;
        end.o[2] = p.z;
        ++moved;
      }
    }
  }
  return moved;
}

// Returns 1 when the figure was converted. With chainOut given, the caller takes over the numbered
// chain and must link or free it; on every failure *chainOut stays null.
int ConveyanceConverter::ConvertMappedPart(OTEntityProperty* figure, Index** chainOut) {
  if (chainOut != nullptr) *chainOut = nullptr;
  if (figure == nullptr) return 0;
  ConveyancePartAttribute part;
  if (!ReadConveyancePartAttribute(*figure, &part)) return 0;
  // Steel sections leave before a service record or chain is made. *chainOut is then null even on
  // success, which ConvertUserPart relies on to tell that nothing is left to link.
  if (IsSteelSectionName(part)) return ConvertSteelSection(figure);

  const OTAttributeProperty* attribute = figure->FindAttribute(kConveyancePartAttributeKind, 0, 1);
  ConveyancePartValues values;
  int renderPalette = 0;
  if (attribute == nullptr || !ReadMappedPartValues(*attribute, part, &values, &renderPalette)) return 0;

  int layer = 1;
  int colour = 0;
  m_equipment->FindFigureLayerAndColor(figure, &layer, &colour, renderPalette != 0);

  const int userClass = GetUtmPartClass(part.partCode);
  const bool hangerOrBolt = IsHangerOrBoltName(part);
  // Remembers the position of the record pushed below. An index stays valid when the vector grows,
  // where a pointer or reference might not.
  size_t userRecord = m_partServices.size();
  if (userClass != 0) {
    int specNumber = -1;
    std::string serviceName;
    FindFigureSpec(figure, &specNumber, &serviceName, nullptr);
    PartServiceRecord record;
    record.serviceCode = GetFigureServiceCode(figure, specNumber);
    record.name = serviceName;
    record.family = GetUserPartFamily(GetConveyanceFigureKind(*figure));
    m_partServices.push_back(record);
  }
  m_equipment->DumpConveyanceAttribute(values);

  MappingEntryValues entry;
  const bool found = m_equipment->ReadMappingEntry(values.figure, &entry) != 0;
  Index* chain = nullptr;
  Index* debugChain = nullptr;
  Index* regionBox = nullptr;
  Index* parametricFirst = nullptr;
  // The sign selects the way to build: -12 in the table asks for parametric part 12. If that build
  // fails, there is no fallback to the kept drawing.
  if (found && entry.partNumber < 0) {
    if (m_equipment->ConvertParametricPart(values, layer, colour, -entry.partNumber, entry.name, entry.rotationMode,
                                           entry.angles, entry.offset, entry.values, &chain) &&
        chain != nullptr) {
      parametricFirst = chain;
      // In debug mode the original drawing is converted as well. It stays a separate chain that
      // goes straight to the result chain and is not handed to the caller.
      if (IsDebugMode()) debugChain = m_figures.ConvertFigureTree(figure, 0, 0);
      Index* part3d = nullptr;
      if (FindChainEntityByKind(kClassPart, chain, &part3d) == 0 && part3d != nullptr) {
        const std::string nameEuc = SjisToEucText(part.partName);
        const std::string codeEuc = SjisToEucText(part.partCode);
        if (PackEntityKind(part3d, nameEuc.c_str(), codeEuc.c_str(), 2, 0, 0) != 0) {
          // A part without its kind cannot be told from others: not made.
          FreeEntityChain(chain);
          // The null chain makes the method return 0 further down, but a debug chain already built
          // is still added to the result.
          chain = nullptr;
          parametricFirst = nullptr;
        } else if (hangerOrBolt) {
          part3d->variant = kVariantHangerOrBolt;
        } else if (userClass != 0) {
          part3d->variant = kVariantUserPart;
        }
      }
    }
  } else if (found && entry.partNumber == 0) {
    chain = m_figures.ConvertFigureTree(figure, 0, 0);
    if (chain != nullptr) {
      // For a region box the first three mapping values are its size.
      const FPoint size(entry.values[0], entry.values[1], entry.values[2]);
      regionBox = m_equipment->BuildPartRegionBox(&part, entry.offset, size, layer, colour);
      if (regionBox != nullptr && hangerOrBolt) regionBox->variant = kVariantHangerOrBolt;
      Index* head = m_equipment->BuildMappedPartHead(&part, entry.values, layer, colour);
      // Runs before the head and the box are linked, so the chain passed here holds only the
      // entities of the drawing.
      m_equipment->LiftPartFigureOntoBox(&part, entry.offset, size, chain);
      if (head != nullptr) LinkEntityChain(&chain, head);
      if (regionBox != nullptr) LinkEntityChain(&chain, regionBox);
    }
  } else {
    chain = m_figures.ConvertFigureTree(figure, 0, 0);
    if (chain != nullptr) {
      // A code the table does not list gets a head with all parameters zero; a listed one with a
      // positive number gets the table's values.
      const double none[kMappingParameterCount] = {};
      if (Index* head = m_equipment->BuildMappedPartHead(&part, found ? entry.values : none, layer, colour)) {
        LinkEntityChain(&chain, head);
      }
    }
  }

  // A painted child drawing gives the whole part its fill colour.
  if (chain != nullptr) {
    if (const OTEntityProperty* painted = figure->FindChildEntity(kPaintedChildKind)) {
      const OTPrimPolylineProperty* polyline = painted->FindPrimPolyline();
      if (polyline != nullptr && polyline->fillIndicator >= 0 && polyline->patternIndicator < 0) {
        const int fill = m_figures.GetColorIndex(polyline->color, true, false);
        // Covers heads and region boxes too, since they are linked by now; the debug chain keeps
        // its own colours.
        for (Index* e = chain; e != nullptr; e = e->next) SetEntityDrawCodes(e, kPaintedDrawKind, fill);
      }
    }
  }

  if (debugChain != nullptr) {
    if (AssignEntityNumbers(debugChain) != 0) {
      FreeEntityChain(debugChain);  // unnumbered entities never enter the drawing
    } else {
      SetGroupLinks(debugChain);
      LinkEntityChain(&m_resultChain, debugChain);
    }
  }
  if (chain == nullptr) return 0;
  // Numbers must be assigned before the steps below, because the service record and the element
  // links store entity numbers.
  if (AssignEntityNumbers(chain) != 0) {
    FreeEntityChain(chain);
    return 0;
  }
  SetGroupLinks(chain);
  // Only the first entity of a parametric chain is recorded. AssignPartServiceGroups later looks
  // it up by number to set its layer and system, and carries both on to the part when that entity
  // is a part head directly followed by it. Other mapped user parts leave their record without
  // entities.
  if (userClass != 0 && parametricFirst != nullptr && userRecord < m_partServices.size()) {
    m_partServices[userRecord].entities.insert(EntityIdOf(*parametricFirst));
  }
  if (m_db != nullptr) {
    for (Index* e = chain; e != nullptr; e = e->next) m_db->AddEntityLink(figure->elementNumber, EntityIdOf(*e));
    if (regionBox != nullptr) {
      // The element's colour goes to its box (the number is the data word).
      m_db->SetEntityData(figure->elementNumber,
                          reinterpret_cast<void*>(static_cast<uintptr_t>(EntityIdOf(*regionBox))));
    }
  }
  if (chainOut != nullptr) {
    *chainOut = chain;
  } else {
    FreeEntityChain(chain);
  }
  return 1;
}

// Places the mapped part in the result chain and then adds the user part's data to its second
// entity. Once the chain is linked, every exit returns 1, because the part is already in the
// result even if its extra data cannot be added.
int ConveyanceConverter::ConvertUserPart(OTEntityProperty* figure, int userPartClass) {
  Index* chain = nullptr;
  if (ConvertMappedPart(figure, &chain) == 0) return 0;
  if (chain == nullptr) return 1;  // a steel member: its converter placed it
  // The second entity carries the user part's data; taken before the chain
  // joins the result chain, where its successor would be another part.
  Index* second = chain->next;
  m_figures.SetChainSheetNumber(chain);
  LinkEntityChain(&m_resultChain, chain);
  if (userPartClass == 0) return 1;

  ConveyancePartAttribute part;
  if (!ReadConveyancePartAttribute(*figure, &part)) return 1;
  if (m_db != nullptr) {
    for (const ConveyanceLinkEntry& link : part.links) {
      if (link.element != 0) m_db->Links().PartLinks()[figure->elementNumber].insert(link.element);
    }
  }
  if (second == nullptr) return 1;
  const int32_t userClass = userPartClass;
  // Only a lack of memory fails the write: the part then reads as an ordinary
  // mapped part.
  (void)AddSubrecords(second, kKindInt186, {&userClass});

  // Only round connections count towards the size text; rectangular and paired ones are left out.
  std::vector<double> sizes;
  for (const ConveyanceRoundConnection& c : part.roundConnections) sizes.push_back(c.diameter);
  const std::string sizeText = MakeUserPartSizeText(sizes);
  std::string service;
  std::string secondService;
  FindFigureSpec(figure, nullptr, &service, &secondService);
  // Converted before the lengths are taken, because the packing call below gets the byte lengths
  // of the EUC texts. The service stands first and the size last in the kind text, so these two
  // lengths mark off both ends around the part name.
  const std::string serviceEuc = SjisToEucText(service);
  const std::string sizeEuc = SjisToEucText(sizeText);
  const std::string kindEuc = serviceEuc + " " + SjisToEucText(part.partName) + " " + sizeEuc;
  const std::string codeEuc = SjisToEucText(part.partCode);
  // Only a lack of memory fails the write: the part then shows no name, code or
  // kind.
  (void)PackEntityKind(second, kindEuc.c_str(), codeEuc.c_str(), 1, static_cast<int>(serviceEuc.size()),
                       static_cast<int>(sizeEuc.size()));

  size_t count = part.extraPoints.size();
  // For codes starting with this prefix the last extra point takes no part in the correction:
  // three extra points give two pairs. The test for zero keeps the unsigned count from wrapping.
  if (part.partCode.rfind("UTMPBEN", 0) == 0 && count > 0) --count;
  std::vector<Point3d> points;
  std::vector<Point3d> extra;
  for (const FPoint& p : part.points) points.push_back({p.x, p.y, p.z});
  for (const FPoint& p : part.extraPoints) extra.push_back({p.x, p.y, p.z});
  CorrectCylinderEnds(second, points, extra, count);
  return 1;
}
