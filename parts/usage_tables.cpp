/*
 * Settles the usage stored in the `zflag` records of a chain and groups the entities by it.
 * ApplyUsageChange works on a local copy of each record: a zero usage goes through
 * ReadUsageChangeTable, a non-zero one through FoldUsageCode, and the service combination is then
 * filled from the settled usage before the record is put back. AddYoutoNamePair reads whatever
 * usage is stored at that moment, so groups made before ApplyUsageChange carry the old numbers.
 * CollectYoutoNamesFromMap copies the entries of all groups into one sorted list; the entity
 * pointers in them are shared, not duplicated.
 */
#include "parts/usage_tables.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

#include "handover/material_classes.h"
#include "parts/field_accessors.h"
#include "parts/table_files.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/index.h"
#include "store/store.h"

namespace {

constexpr const char* kUsageChangeTable = "youtochg.tb";
// Stands in for a missing name while the keys are sorted, so that unnamed
// entities gather under one key.
constexpr const char* kDefaultYoutoName = "Default_YoutoName";
constexpr int32_t kCombinationFirst = 1;
constexpr int32_t kCombinationLast = 1000;

// The fields of one table line: old code, name, new usage, name. The
// number of fields read (sscanf's count, 0 for an empty line).
int ParseUsageLine(const std::string& line, int32_t* oldCode, int32_t* newUsage) {
  // Name buffers as long as the line, so %s cannot overrun.
  std::string name1(line.size() + 1, '\0');
  std::string name2(line.size() + 1, '\0');
  int code = 0;
  int usage = 0;
  // sscanf stops at the first field that does not fit, so "12 abc 205" counts 3 and callers treat
  // the line as short.
  const int n = std::sscanf(line.c_str(), "%d %s %d %s ", &code, name1.data(), &usage, name2.data());
  if (n < 0) return 0;
  *oldCode = code;
  *newUsage = usage;
  return n;
}

}  // namespace

int ReadUsageChangeTable(int32_t oldCode, int32_t material, int32_t* newUsage) {
  int32_t result = 0;
  int status = 0;
  {
    TableFile file;
    if (!file.Open(kFolderSystemTables, kUsageChangeTable)) {
      *newUsage = 0;
      return kUsageTableNotOpened;
    }
    std::string line;
    int32_t defaults[2] = {0, 0};
    for (int32_t& value : defaults) {
      if (!file.ReadLine(line)) {
        *newUsage = 0;
        return kUsageTableDefaultsMissing;
      }
      int32_t code = 0;
      if (ParseUsageLine(line, &code, &value) < 4) {
        *newUsage = 0;
        return kUsageTableDefaultsShort;
      }
    }
    // Stands until a row decides the matter; when the lines run out first, this is the status
    // returned.
    status = kUsageCodeNotFound;
    while (file.ReadLine(line)) {
      int32_t code = 0;
      int32_t usage = 0;
      // A short row ends the table: rows below it are not looked at, and the zero result leads to
      // the material's default.
      if (ParseUsageLine(line, &code, &usage) < 4) {
        status = 0;
        result = 0;
        break;
      }
      if (code == oldCode) {
        status = 0;
        result = usage;
        break;
      }
    }
    // Reached by a short row and by a match whose new usage is 0; kUsageCodeNotFound gets no
    // default.
    if (status == 0 && result == 0) {
      result = IsDuctMaterialClass(CheckMaterial(material, 3)) ? defaults[1] : defaults[0];
    }
  }
  *newUsage = status == 0 ? result : 0;
  return status;
}

void FoldUsageCode(int32_t* usage) {
  // 117 becomes 107 and 125 becomes 105; 110 and 120 both become 100.
  if (*usage >= 110 && *usage <= 129) *usage = 100 + *usage % 10;
}

int ApplyUsageChange(Index* chain) {
  for (Index* e = chain; e != nullptr; e = e->next) {
    ZflagRecord zflag{};
    if (GetSubrecord(e, kKindZflag, 1, &zflag) != 0) continue;
    // A reference into the local copy, so the lookup and the folding change nothing in the entity
    // until ReplaceSubrecord.
    int32_t& usage = zflag.dat[zflag_field::kUsage];
    if (usage == 0) {
      JktypeRecord jktype{};
      const DbStatus got = GetSubrecord(e, kKindJktype, 1, &jktype);
      // A zero usage without a readable `jktype` ends the whole walk; entities already passed keep
      // their new values.
      if (got != 0) return got;
      const int status =
          ReadUsageChangeTable(zflag.dat[zflag_field::kOldUsageCode], jktype.dat[jktype_field::kMaterial], &usage);
      if (status != 0) return status;
    } else {
      FoldUsageCode(&usage);
    }
    int32_t& combination = zflag.dat[zflag_field::kServiceCombination];
    if (combination == 0) {
      int32_t values[kServiceCombinationValues] = {};
      // A usage out of range or unknown to the table is no error: the combination just stays 0.
      if (usage >= kCombinationFirst && usage <= kCombinationLast && GetServiceCombination(usage, values) == 0) {
        combination = values[service_combination::kServiceCombination];
      }
    }
    const DbStatus put = ReplaceSubrecord(e, kKindZflag, 1, &zflag);
    if (put != 0) return put;
  }
  return 0;
}

int AddYoutoNamePair(YoutoNameList* list, Index* routes, Index* nodes) {
  if (routes == nullptr && nodes == nullptr) return 0;
  using Key = std::tuple<int32_t, std::string, int32_t>;
  std::map<Key, std::vector<Index*>> keys;
  for (Index* chain : {routes, nodes}) {
    for (Index* e = chain; e != nullptr; e = e->next) {
      ZflagRecord zflag{};
      if (GetSubrecord(e, kKindZflag, 1, &zflag) != 0) continue;
      const char* name = GetEntityName1(e);
      // The placeholder decides the order only inside this group. The entry's name is emptied
      // below, so CollectYoutoNamesFromMap sorts unnamed entries first within their usage.
      std::vector<Index*>& entities =
          keys[Key(zflag.dat[zflag_field::kUsage], name != nullptr ? name : kDefaultYoutoName, e->layer)];
      if (std::find(entities.begin(), entities.end(), e) == entities.end()) entities.push_back(e);
    }
  }
  YoutoNameGroup group;
  group.reserve(keys.size());
  for (auto& [key, entities] : keys) {
    YoutoNameEntry entry;
    entry.usage = std::get<0>(key);
    entry.name = std::get<1>(key) == kDefaultYoutoName ? std::string() : std::get<1>(key);
    entry.layer = std::get<2>(key);
    entry.entities = std::move(entities);
    group.push_back(std::move(entry));
  }
  // Chains without a single `zflag` still add a group, an empty one.
  list->push_back(std::move(group));
  return 1;
}

void CollectYoutoNamesFromMap(const YoutoNameList& list, std::vector<YoutoNameEntry>* entries) {
  entries->clear();
  for (const YoutoNameGroup& group : list) entries->insert(entries->end(), group.begin(), group.end());
  std::stable_sort(entries->begin(), entries->end(), [](const YoutoNameEntry& a, const YoutoNameEntry& b) {
    return std::tie(a.usage, a.name, a.layer) < std::tie(b.usage, b.name, b.layer);
  });
}

void ReleaseYoutoNameList(YoutoNameList* list) {
  list->clear();
  list->shrink_to_fit();
}
