// Service layer groups and systems of the converted routes and branch
// nodes: during route building the connected systems are formed and
// numbered, every conveyance entity of one service goes to one layer group
// (1281..1536) and each new service gets a layer-group record that the
// layer table writer later puts into the drawing.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "convert/open_vamo2d.h"
#include "convert/route_builder.h"
#include "convert/service_layer_group.h"
#include "document/database.h"
#include "handover/core_tables.h"
#include "parts/field_accessors.h"
#include "parts/material_classes.h"
#include "parts/system_numbers.h"
#include "parts/table_files.h"
#include "parts/usage_tables.h"
#include "platform/jtext.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/store.h"

ServiceLayerGroupRecord NewServiceLayerGroup(int group, int color, int serviceCode, const std::string& name,
                                             const std::string& familyName) {
  ServiceLayerGroupRecord record;
  record.group = group;
  record.flag1 = 1;
  record.flag2 = 1;
  record.color = color;
  record.flag3 = 1;
  record.flag4 = 1;
  record.serviceCode = serviceCode;
  record.name = name;
  record.familyName = familyName;
  return record;
}

const char* ServiceFamilyName(int family) {
  switch (family) {
    case 1:
      return JpEn("衛生配管", "Plumbing pipe");
    case 2:
      return JpEn("空調配管", "HVAC pipe");
    case 3:
      return JpEn("衛生ダクト", "Plumbing duct");
    case 4:
      return JpEn("空調ダクト", "HVAC duct");
    default:
      return "";
  }
}

namespace {

constexpr int kNoServiceGroup = 1280;
constexpr int kFirstServiceGroup = 1281;
constexpr int kServiceGroupsLastServiceGroup = 1536;
constexpr int kNoColor = -1;
// Position of the colour among the ten values of a service-combination
// row (the service code is the first).
constexpr int kCombinationColorValue = 5;
// Read mode of a new drawing.
constexpr int kServiceGroupsReadModeNew = 0;

// The rows of the current system's service-combination table in file
// order (the first row of a number counts): service code and colour.
struct CombinationEntry {
  int32_t service = 0;
  int32_t color = 0;
};

std::vector<CombinationEntry> LoadCombinationEntries() {
  std::string path;
  if (GetJkTableName(&path) != 0 || path.empty()) path = GetTableFilePath(kFolderInstallTables, "ujk01.tb");
  std::vector<CombinationEntry> entries;
  if (path.empty()) return entries;
  TableFile table;
  if (!table.OpenPath(path.c_str())) return entries;
  std::vector<int32_t> seen;
  std::string line;
  while (table.ReadLine(line) && entries.size() < 200000) {
    int32_t number = 0;
    int32_t v[10] = {};
    if (std::sscanf(line.c_str(), "%d %d %d %d %d %d %d %d %d %d %d", &number, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                    &v[6], &v[7], &v[8], &v[9]) != 11)
      continue;
    bool repeated = false;
    for (int32_t s : seen) repeated = repeated || s == number;
    if (repeated) continue;
    seen.push_back(number);
    entries.push_back({v[0], v[kCombinationColorValue]});
  }
  return entries;
}

int ColorOfService(const std::vector<CombinationEntry>& entries, int32_t service) {
  for (const CombinationEntry& entry : entries) {
    if (entry.service == service) return entry.color;
  }
  return kNoColor;
}

// The system number kept for the 2D element the entity was made from (a
// replaced drawing keeps the numbers of the entities it deleted); 0 none.
int RecordedSystemNo(const Database* db, const Index* entity) {
  if (!db || !entity) return 0;
  uint64_t element = 0;
  if (GetSubrecord(entity, kKindT2dgroupno, 1, &element) != kDbOk || element == 0) return 0;
  int32_t number = 0;
  if (!db->GetNumberData(element, &number)) return 0;
  return number >= 1 && static_cast<uint32_t>(number) <= kMaxSystemNo ? number : 0;
}

// The service names of the entities are EUC-JP; layer names are Shift-JIS.
std::string EucToSjis(const std::string& euc) {
  std::string text = euc;
  EucToSjisString(text.c_str(), text.data());
  text.resize(std::strlen(text.c_str()));
  return text;
}

}  // namespace

bool RouteBuilder::FindServiceLayerGroup(int* group, const std::string& name, int color, int serviceCode) {
  if (!m_db) return false;
  // The layer table keeps colour 1 for a colour outside 1..256, so a group
  // made without a colour is found again by that.
  const int stored = color >= 1 && color <= 256 ? color : 1;
  for (int g = kFirstServiceGroup; g <= kServiceGroupsLastServiceGroup; ++g) {
    if (m_db->GetLayerName(g) != name || m_db->GetLayerColor(g) != stored || m_db->GetViewScaleEntry(g) != serviceCode)
      continue;
    if (group) *group = g;
    return true;
  }
  return false;
}

int RouteBuilder::AssignServiceLayerGroups(Index** routes, Index** nodes) {
  if (!routes || !nodes) return kNoServiceGroup;
  std::vector<int32_t> modelCounts(kLayerTableSize, 0);
  std::vector<int32_t> drawCounts(kLayerTableSize, 0);
  if (m_db) m_db->CountEntitiesByKind(modelCounts.data(), drawCounts.data(), 0);
  YoutoTable services;
  services.Initialize(0);

  // Systems: each seed route collects the routes and nodes connected to it.
  YoutoNameList collector;
  Index* doneRoutes = nullptr;
  Index* doneNodes = nullptr;
  bool numberingFailed = false;
  while (*routes && !numberingFailed) {
    Index* seed = *routes;
    UnlinkEntity(routes, seed);
    Index* systemRoutes = nullptr;
    Index* systemNodes = nullptr;
    LinkEntityChain(&systemRoutes, seed);
    DbStatus status = CollectSystemNetwork(&systemRoutes, &systemNodes, routes, nodes);
    if (status == kDbOk) {
      UnlinkEntity(&systemRoutes, seed);
      LinkEntityChain(&systemRoutes, seed);
      status = CollectSystemNetwork(&systemRoutes, &systemNodes, routes, nodes);
    }
    if (status == kDbOk) {
      // Parts on an override layer (conduits, gas) keep their layer.
      const bool overridden = m_db && ((systemRoutes && m_db->HasMarkedNumber(EntityIdOf(*systemRoutes))) ||
                                       (systemNodes && m_db->HasMarkedNumber(EntityIdOf(*systemNodes))));
      if (!overridden) AddYoutoNamePair(&collector, systemRoutes, systemNodes);

      int recorded = 0;
      if (m_readMode != kServiceGroupsReadModeNew) {
        recorded = RecordedSystemNo(m_db, systemRoutes);
        if (recorded == 0) recorded = RecordedSystemNo(m_db, systemNodes);
      }
      DbStatus numbered = 1;
      if (recorded != 0) {
        numbered = SetSystemNoOnChain(systemRoutes, static_cast<uint32_t>(recorded), &m_systemMap);
        if (numbered == kDbOk)
          numbered = SetSystemNoOnChain(systemNodes, static_cast<uint32_t>(recorded), &m_systemMap);
      }
      if (numbered != kDbOk && AssignSystemNo(systemRoutes, systemNodes, nullptr, &m_systemMap) != kDbOk)
        numberingFailed = true;
    }
    if (systemRoutes) LinkEntityChain(&doneRoutes, systemRoutes);
    if (systemNodes) LinkEntityChain(&doneNodes, systemNodes);
  }

  int result = kNoServiceGroup;
  if (!numberingFailed) {
    // First free layer group: one above the highest in use.
    int first = kFirstServiceGroup;
    for (int g = kServiceGroupsLastServiceGroup; g >= kFirstServiceGroup; --g) {
      const size_t i = static_cast<size_t>(g);
      bool used = modelCounts[i] != 0 || drawCounts[i] != 0 || (m_db && !m_db->GetLayerName(g).empty());
      for (const ServiceLayerGroupRecord& record : m_serviceGroups) used = used || record.group == g;
      if (used) {
        first = g + 1;
        break;
      }
    }
    if (first > kServiceGroupsLastServiceGroup) first = kServiceGroupsLastServiceGroup;

    const std::vector<CombinationEntry> combinations = LoadCombinationEntries();
    std::vector<YoutoNameEntry> records;
    CollectYoutoNamesFromMap(collector, &records);

    int next = first;
    int unnamed = 1;  // counts the unnamed services of one code
    int previousGroup = 0;
    for (size_t i = 0; i < records.size(); ++i) {
      const YoutoNameEntry& record = records[i];
      const YoutoNameEntry* previous = i > 0 ? &records[i - 1] : nullptr;
      int group = 0;
      if (previous && previous->usage == record.usage && previous->name == record.name &&
          previous->layer == record.layer) {
        group = previousGroup;
      } else {
        if (previous && previous->usage != record.usage) unnamed = 1;
        if (next > kServiceGroupsLastServiceGroup) {
          group = kServiceGroupsLastServiceGroup;  // no group left: shares the last one
        } else {
          std::string name = EucToSjis(record.name);
          if (name.empty()) {
            std::string tableName;
            if (services.GetName(record.usage, &tableName)) {
              name = tableName;
              if (previous && previous->usage == record.usage)
                name = FormatString("%s%d", tableName.c_str(), unnamed++);
            } else {
              name = FormatString("%s%d", JpEn("用途なし", "Service type none"), record.usage);
            }
          }
          const int color = ColorOfService(combinations, record.usage);
          int found = 0;
          if (m_readMode != kServiceGroupsReadModeNew && FindServiceLayerGroup(&found, name, color, record.usage)) {
            group = found;
          } else {
            m_serviceGroups.push_back(
                NewServiceLayerGroup(next, color, record.usage, name, ServiceFamilyName(record.layer)));
            if (m_db) m_db->SetViewScaleEntry(next, record.usage);
            group = next;
            result = next;
            ++next;
          }
        }
      }
      for (Index* entity : record.entities) SetEntityLayer(entity, group);
      previousGroup = group;
    }
  }
  ReleaseYoutoNameList(&collector);

  // Display sub-kinds.
  for (Index* route = doneRoutes; route; route = route->next)
    SetEntitySubKind(GetConveyanceKind(GetSubrec30Field3(route), GetSubrec11Field6(route)), route);
  for (Index* node = doneNodes; node; node = node->next) {
    const uint16_t variant = GetNodeVariantByRoutes(node, doneRoutes);
    if (variant != 0) SetEntitySubKind(variant, node);
  }

  if (doneRoutes) LinkEntityChain(routes, doneRoutes);
  if (doneNodes) LinkEntityChain(nodes, doneNodes);
  return result;
}
