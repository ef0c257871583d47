// Layers and service layer groups of a conversion (convert/layer_converter.h).
#include "convert/layer_converter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "convert/service_layer_group.h"
#include "document/database.h"
#include "document/drawing_tables.h"
#include "document/shading_flags.h"
#include "document/view_list.h"
#include "handover/core_tables.h"
#include "handover/figure_props.h"
#include "parts/system_numbers.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/store.h"

namespace {

constexpr int kLastServiceGroup = 1536;
// Layer shading flags: hidden, and translucent (in the shading and in the
// VRML export alike).
constexpr uint8_t kShadingHidden = 0x22;
constexpr uint8_t kShadingTranslucent = 0x44;
constexpr int kAlwaysHiddenLayer = 1024;

const char* KindBase() { return JpEn("基本", "Base"); }
const char* KindArchitecture() { return JpEn("建築", "Architecture"); }
const char* KindElectric() { return JpEn("電気", "Electric"); }
const char* KindHvacAccessory() { return JpEn("空調付属図形", "Accessory figure for HVAC"); }
const char* KindPlumbingAccessory() { return JpEn("衛生付属図形", "Accessory figure for plumbing"); }
const char* KindGasAccessory() { return JpEn("ガス付属図形", "Accessory figure for Gas"); }
const char* KindOther() { return JpEn("その他", "etc"); }

const char* KindNameOfLayer(int kind) {
  switch (kind) {
    case 0:
      return KindBase();
    case 1:
      return KindArchitecture();
    case 3:
      return KindElectric();
    case 4:
      return KindHvacAccessory();
    case 5:
      return KindPlumbingAccessory();
    case 7:
      return KindGasAccessory();
    default:
      return KindOther();
  }
}

// Whether `needle` occurs in the CP932 text starting on a character
// boundary (a trail byte may look like a lead or a single byte).
bool ContainsSjis(const std::string& text, const char* needle) {
  const size_t n = std::strlen(needle);
  if (n == 0) return true;
  size_t i = 0;
  while (i + n <= text.size()) {
    if (text.compare(i, n, needle) == 0) return true;
    const auto c = static_cast<unsigned char>(text[i]);
    const bool lead = IsSjisLeadByte(c);
    i += lead ? 2 : 1;
  }
  return false;
}

// The shading flag of a new layer: hidden for openings and layer 1024,
// translucent for accessory, architecture and electric layers that no
// converted part claimed, shown otherwise.
uint8_t ShadingFlagOfLayer(const LayerConverter& converter, const ConvLayerRecord& record, const std::string& kind) {
  if (record.layer == kAlwaysHiddenLayer) return kShadingHidden;
  const bool architecture = kind == KindArchitecture();
  if (architecture && ContainsSjis(record.name, JpEn("開口部", "Opening"))) return kShadingHidden;
  const bool electric = kind == KindElectric();
  const bool accessory = kind == KindHvacAccessory() || kind == KindPlumbingAccessory() || kind == KindGasAccessory();
  if (!(accessory || architecture || electric)) return 0;
  if (record.name == JpEn("シンボル図形", "Symbol")) return 0;
  const bool claimed = electric ? converter.HasRecordedLayer(record.layer) : converter.HasLayerMark(record.layer);
  return claimed ? 0 : kShadingTranslucent;
}

void SetLayerShadingFlag(Database* db, int layer, uint8_t flag) {
  if (!db || layer < 1 || layer >= kShadingLayerFlagCount) return;
  std::array<uint8_t, kShadingLayerFlagCount> flags{};
  GetLayerShadingFlags(db, flags.data());
  flags[static_cast<size_t>(layer)] = flag;
  SetLayerShadingFlags(db, flags.data());
}

int SystemNoOf(const Index* entity) {
  int number = 0;
  if (!entity || GetSystemNo(entity, &number) != 0) return 0;
  return number;
}

// The parts a route's `bziidx` records or a branch node's `joint` and
// `duct` records lead to.
std::vector<EntityId> ReferencedParts(const Index* entity) {
  std::vector<EntityId> parts;
  for (const SubrecordNode* node = entity->firstSubrecord; node; node = node->next) {
    if (entity->classNo == kClassRoute && node->kind == static_cast<uint32_t>(kKindBziidx) &&
        node->length >= static_cast<int32_t>(sizeof(EntityId))) {
      EntityId part = 0;
      std::memcpy(&part, node->data, sizeof part);
      parts.push_back(part);
    } else if (entity->classNo == kClassBranch && node->kind == static_cast<uint32_t>(kKindJoint)) {
      parts.push_back(static_cast<const JointRecord*>(node->data)->bziidx);
    } else if (entity->classNo == kClassBranch && node->kind == static_cast<uint32_t>(kKindDuct)) {
      parts.push_back(static_cast<const DuctRecord*>(node->data)->bziidx);
    }
  }
  return parts;
}

// Brings every entity of system `from` (and the parts its routes and
// branch nodes lead to) over to number `to`; `from` leaves the map and its
// entities join the list of `to`.
void MergeSystem(SystemEntityMap* systems, int from, int to) {
  const auto found = systems->find(from);
  if (found == systems->end()) return;
  const std::vector<Index*> members = std::move(found->second);
  systems->erase(found);
  // Setting a number only refuses one out of range, which `to` (read from
  // a numbered entity) is only in a damaged drawing: the entity then keeps
  // its own number.
  for (Index* member : members) {
    if (!member) continue;
    (void)SetSystemNoField(member, static_cast<uint32_t>(to), nullptr);
    if (member->classNo == kClassRoute || member->classNo == kClassBranch) {
      for (EntityId part : ReferencedParts(member)) {
        if (part != 0) (void)SetSystemNoField(IndexMapFind(part), static_cast<uint32_t>(to), nullptr);
      }
    }
  }
  std::vector<Index*>& target = (*systems)[to];
  target.insert(target.end(), members.begin(), members.end());
}

// The system number an entity of a part service takes: that of the first
// numbered entity linked with it, whose system swallows the other systems
// met among the linked entities; a new number when none is numbered.
int SystemNoForPart(Database* db, SystemEntityMap* systems, uint64_t entityId) {
  std::vector<uint64_t> linked;
  if (db) db->FindLinkSet(entityId, &linked);
  int number = 0;
  for (uint64_t id : linked) {
    const int own = SystemNoOf(IndexMapFind(id));
    if (own <= 0) continue;
    if (number == 0)
      number = own;
    else if (own != number)
      MergeSystem(systems, own, number);
  }
  if (number > 0) return number;
  int fresh = 0;
  if (NewSystemNo(&fresh) != 0) fresh = 0;
  return fresh;
}

}  // namespace

// ---------------------------------------------------------------------------
// Layers of the figure loop.

void LayerConverter::ClearLayerEntryFlag(int layer) { m_layerMarks[layer] = false; }

bool LayerConverter::HasLayerMark(int layer) const {
  const auto found = m_layerMarks.find(layer);
  return found != m_layerMarks.end() && found->second;
}

bool LayerConverter::HasRecordedLayer(int layer) const { return m_recordedLayers.count(layer) != 0; }

int LayerConverter::MapLayerNumber(int layer2d) {
  const bool gas = IsVamoGas();
  const bool ownLayers = gas ? (m_conduitFigure || m_gasPipeFigure || m_gasEquipmentFigure) : m_conduitFigure != 0;
  std::map<int, int>& cache = ownLayers ? m_conduitLayerCache : m_layerCache;
  const bool generalFlags = m_figureFlag1 || m_figureFlag2;

  const auto cached = cache.find(layer2d);
  if (cached != cache.end()) {
    if (!ownLayers && !generalFlags) ClearLayerEntryFlag(cached->second);
    return cached->second;
  }

  int result = 1;  // once the free layers are used up
  if (!m_freeLayers.empty()) {
    const int candidate = m_freeLayers.front();
    OTLayerProperty property;
    m_loadLayerProperty(static_cast<uint32_t>(layer2d), &property);
    const std::string name = property.name.empty() ? FormatString("%d", layer2d) : property.name;
    const int flag1 = property.state1 != 0 || property.state2 != 0;
    const int flag2 = property.state1 > 1 || property.state2 != 0;
    const char* kindName = m_conduitFigure        ? JpEn("電気パイプ", "Conduit Pipe")
                           : m_gasPipeFigure      ? JpEn("ガス(内管)", "Gas(Pipe)")
                           : m_gasEquipmentFigure ? JpEn("ガス(機器)", "Gas(Equipment)")
                                                  : KindNameOfLayer(property.kind);

    // Adding to a drawing: a layer of an earlier read with the same name
    // and kind is taken again.
    int existing = 0;
    if (m_db && (m_readMode == 1 || m_readMode == 2)) {
      for (int layer = std::max(m_db->Tables().ReadFileLayer(), 1); layer < candidate && layer < kLayerTableSize;
           ++layer) {
        std::string style;
        if (!m_db->GetLayerGroupName(static_cast<int>(m_db->GetLayerGroupIndex(layer)), &style)) continue;
        if (style == kindName && m_db->GetLayerName(layer) == name) {
          existing = layer;
          break;
        }
      }
    }
    if (existing) {
      result = existing;
    } else {
      auto record = std::make_unique<ConvLayerRecord>();
      record->layer = candidate;
      record->flag1 = flag1;
      record->flag2 = flag2;
      record->name = name;
      record->kindName = kindName;
      m_layers.push_back(std::move(record));
      m_freeLayers.pop_front();
      result = candidate;
    }
  }

  if (gas) {
    if (!generalFlags && !m_conduitFigure && m_gasPipeFigure && m_gasEquipmentFigure) ClearLayerEntryFlag(result);
  } else if (!generalFlags && !m_conduitFigure) {
    ClearLayerEntryFlag(result);
  }
  cache[layer2d] = result;
  return result;
}

// ---------------------------------------------------------------------------
// Service groups of the converted equipment parts.

void LayerConverter::AssignPartServiceGroups() {
  YoutoTable services;
  services.Initialize(0);
  // The colours of the services come from the service-combination table of
  // the drawing's system; that table is not read here, so the groups take
  // no colour of their own (-1, the layer table's default colour).
  constexpr int kNoColor = -1;

  using GroupKey = std::tuple<int, std::string, std::string>;
  std::map<GroupKey, int> groups;
  for (const ServiceLayerGroupRecord& record : m_serviceGroups)
    groups.emplace(GroupKey{record.serviceCode, record.name, record.familyName}, record.group);

  int next = m_highestServiceGroup >= kLastServiceGroup ? kLastServiceGroup : m_highestServiceGroup + 1;
  int unnamed = 1;  // counts unnamed services of one code, never reset

  for (size_t i = 0; i < m_partServices.size(); ++i) {
    PartServiceRecord& service = m_partServices[i];
    bool mayCreate = true;
    if (next >= kLastServiceGroup) {
      next = kLastServiceGroup;
      mayCreate = false;
    }

    int group = next;
    if (i == 0 || mayCreate) {
      std::string name = service.name;
      if (name.empty()) {
        std::string tableName;
        if (services.GetName(service.serviceCode, &tableName)) {
          name = tableName;
          if (i > 0 && m_partServices[i - 1].serviceCode == service.serviceCode)
            name = FormatString("%s%d", tableName.c_str(), unnamed++);
        } else {
          // The same text in both languages: it names the code, not a word.
          name = FormatString("%s%d", Jp("用途なし"), service.serviceCode);
        }
      }
      if (mayCreate) {
        const std::string family = ServiceFamilyName(service.family);
        const GroupKey key{service.serviceCode, name, family};
        const auto found = groups.find(key);
        if (found != groups.end()) {
          group = found->second;
        } else {
          m_serviceGroups.push_back(NewServiceLayerGroup(next, kNoColor, service.serviceCode, name, family));
          if (m_db) m_db->SetViewScaleEntry(next, service.serviceCode);
          groups.emplace(key, next);
          group = next;
          ++next;
        }
      }
    }

    for (uint64_t id : service.entities) {
      Index* entity = IndexMapFind(id);
      if (!entity) continue;
      const int number = SystemNoForPart(m_db, &m_systemMap, id);
      SetEntityLayer(entity, group);
      // Refused only for 0, when no number was left: the part stays
      // without a system, as an unnumbered part is drawn.
      (void)SetSystemNoField(entity, static_cast<uint32_t>(number), nullptr);
      // A part head carries its part's layer and number along.
      if (entity->classNo == kClassPartHead && entity->next && entity->next->classNo == kClassPart) {
        SetEntityLayer(entity->next, group);
        (void)SetSystemNoField(entity->next, static_cast<uint32_t>(number), nullptr);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Writing the layer table.

void LayerConverter::WriteLayerTables() {
  if (!m_db) return;
  std::map<int, uint8_t> noted;

  for (size_t i = m_firstUnwrittenLayer; i < m_layers.size(); ++i) {
    const ConvLayerRecord& record = *m_layers[i];
    const int layer = record.layer;
    const std::string kind = record.kindName.empty() ? std::string(KindOther()) : record.kindName;
    m_db->SetLayerName(layer, record.name.c_str());
    m_db->SetLayerGroupByName(layer, kind.c_str(), 0);
    m_db->SetLayerColor(layer, 1);
    m_db->SetLayerPattern(layer, 1);
    m_db->SetLayerPenWidth(layer, 1);
    m_db->SetLayerValue(layer, 0);
    // A set flag shows the layer (bit 1 clear) and leaves it ungreyed
    // (bit 0 clear).
    m_db->SetLayerMaskBit2(layer, record.flag1);
    m_db->SetLayerMaskBit1(layer, record.flag2);
    const uint8_t flag = ShadingFlagOfLayer(*this, record, kind);
    SetLayerShadingFlag(m_db, layer, flag);
    noted[layer] = flag;
  }

  for (size_t i = m_firstUnwrittenServiceGroup; i < m_serviceGroups.size(); ++i) {
    const ServiceLayerGroupRecord& record = m_serviceGroups[i];
    const int group = record.group;
    const char* family = record.familyName.empty() ? JpEn("空調・衛生", "HVAC/Plumbing") : record.familyName.c_str();
    m_db->SetLayerName(group, record.name.c_str());
    m_db->SetLayerGroupByName(group, family, 0);
    m_db->SetLayerColor(group, record.color);
    m_db->SetLayerPattern(group, record.flag4);
    m_db->SetLayerPenWidth(group, record.flag3);
    m_db->SetLayerMaskBit2(group, record.flag1);
    m_db->SetLayerMaskBit1(group, record.flag2);
    m_db->SetGroupLayer(group, static_cast<uint32_t>(record.serviceCode), record.extraText.c_str());
    SetLayerShadingFlag(m_db, group, 0);
    noted[group] = 0;
  }

  m_firstUnwrittenLayer = m_layers.size();
  m_firstUnwrittenServiceGroup = m_serviceGroups.size();

  if (!noted.empty()) {
    std::array<uint8_t, kShadingLayerFlagCount> flags{};
    GetFrameLayerFlags(m_db, flags.data());
    for (const auto& [layer, flag] : noted) {
      if (layer >= 1 && layer < kShadingLayerFlagCount) flags[static_cast<size_t>(layer)] = flag;
    }
    m_db->SendToViews(flags.data());
  }
  RefitViews();
}

void LayerConverter::RefitViews() {
  if (!m_db) return;
  // The read has just made or changed the view frames: take a fresh
  // snapshot of them, then refit each frame as a new version of itself.
  m_db->BuildViewRecords();
  std::vector<EntityId> frames;
  for (const ViewRecord* record = m_db->Context().ViewListHead; record; record = record->next)
    frames.push_back(record->key);
  for (const EntityId id : frames) {
    Index* copy = nullptr;
    if (CopyEntityByNumber(id, &copy) != 0 || !copy) continue;
    if (m_db->FitViewToDrawing(copy) != 0 || CommitEntity(copy, kCommitAdd) != 0) FreeEntity(copy);
  }
}
