// Renumbering a chain and rewriting the references of its subrecords.
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/index_map.h"
#include "store/renumber.h"
#include "store/store.h"
#include "store/value_lines.h"

namespace {

struct RenumberReport {
  std::vector<std::pair<EntityId, EntityId>> duplicates;  // old id, new id of the second holder
  std::vector<EntityId> dangling;                         // new ids of entities with broken links
};

void Advance(bool progress, int n) {
  // ESC is not honoured: stopping between the passes would leave the
  // references pointing at old numbers.
  if (progress) (void)SBarOffsetPosProgress(n);
}

// First pass, head first: the new id of every entity in chain order (the
// old id where it stays) and the map of old to new ids. Changes nothing but
// MaxNumberTable, so that running out of memory here leaves the chain whole.
void PlanNewNumbers(Index* chain, int count, FUIntMap& map, std::vector<EntityId>& newIds, RenumberReport& report,
                    bool progress) {
  newIds.reserve(static_cast<size_t>(count));
  report.dangling.reserve(static_cast<size_t>(count));
  for (Index* e = chain; e; e = e->next) {
    const EntityId oldId = EntityIdOf(*e);
    EntityId newId = oldId;
    if (!(e->flags & kFlagsDelBit) && GetEntityNumber(*e) != 0) {
      int32_t& entry = CurrentStore().MaxNumberTable[GetIdMode(oldId) * 64 + GetIdModeNo(oldId)];
      // A table that is already at the end of the range (never the case
      // after the drawing's command cleared it): the entity keeps its id.
      if (entry >= 0 && entry < kMaxGivenEntityNumber) {
        ++entry;
        newId = MakeEntityId(static_cast<uint64_t>(entry), GetIdMode(oldId), GetIdModeNo(oldId));
      }
      uint64_t first = 0;
      if (map.Get(oldId, first))
        report.duplicates.emplace_back(oldId, newId);
      else
        map.Add(oldId, newId);
    }
    newIds.push_back(newId);
    Advance(progress, 1);
  }
}

// Gives every entity its planned id; allocates nothing.
void ApplyNewNumbers(Index* chain, const std::vector<EntityId>& newIds) {
  size_t i = 0;
  for (Index* e = chain; e && i < newIds.size(); e = e->next, ++i) {
    e->no = static_cast<uint32_t>(newIds[i]);
    e->flags = static_cast<uint32_t>(newIds[i] >> 32);
  }
}

// Second pass: every subrecord's references through the map.
void RemapReferences(Index* chain, const FUIntMap& map, RenumberReport& report, bool progress) {
  RemapPass pass;
  pass.map = &map;
  for (Index* e = chain; e; e = e->next) {
    pass.dangling = 0;
    pass.owner = e;
    for (SubrecordNode* n = e->firstSubrecord; n; n = n->next) {
      const SubrecordHandler handler = LookupSubrecordHandler(static_cast<int32_t>(n->kind));
      RemapCall call{n->data, &pass};
      if (handler) handler(static_cast<int32_t>(n->kind), kSubrecordRemap, nullptr, &call);
    }
    if (pass.dangling > 0) report.dangling.push_back(EntityIdOf(*e));  // reserved: no allocation
    Advance(progress, 2);
  }
}

// After running out of memory while planning: the chain keeps its ids, and
// the table (which the caller may have cleared) must not give out numbers
// the chain still holds.
void KeepNumbersOfChain(const Index* chain) {
  for (const Index* e = chain; e; e = e->next) {
    int32_t& entry = CurrentStore().MaxNumberTable[(e->flags >> 30) * 64 + ((e->flags >> 24) & 0x3f)];
    if (static_cast<int32_t>(e->no) > entry) entry = static_cast<int32_t>(e->no);
  }
}

void ReportAnomalies(const RenumberReport& report) {
  if (!report.dangling.empty()) {
    const std::string text =
        FormatString("%s%d%s", Jp("存在しない要素とリンクしている要素が、"), static_cast<int>(report.dangling.size()),
                     Jp("個ありました。リンク情報に異常がある可能性があります。"));
    FailMsg(text.c_str(), 0, 0);
    for (EntityId id : report.dangling) MBarAddText("%016llx\r\n", static_cast<unsigned long long>(id));
  }
  if (!report.duplicates.empty()) {
    const std::string text =
        FormatString("%s%d%s", Jp("要素番号が重複している要素が、"), static_cast<int>(report.duplicates.size() * 2),
                     Jp("個ありました。重複しないように振り分けされます。リンク情報に異常がある可能性があります。"));
    FailMsg(text.c_str(), 0, 0);
    for (const auto& [oldId, newId] : report.duplicates)
      MBarAddText("%016llx , %016llx\r\n", static_cast<unsigned long long>(oldId),
                  static_cast<unsigned long long>(newId));
  }
}

}  // namespace

int RenumberEntities(Index* chain, int showProgress) {
  const bool progress = showProgress != 0;
  int count = 0;
  for (const Index* e = chain; e; e = e->next) ++count;
  if (progress) {
    SBarSetText(Jp("要素番号の再設定中"));
    SBarStartProgress(0, count * 3, 0);
  }
  FUIntMap map;
  RenumberReport report;
  bool planned = false;
  try {
    std::vector<EntityId> newIds;
    PlanNewNumbers(chain, count, map, newIds, report, progress);
    ApplyNewNumbers(chain, newIds);
    planned = true;
  } catch (const std::bad_alloc&) {
    KeepNumbersOfChain(chain);
  }
  if (planned) {
    RemapReferences(chain, map, report, progress);
  }
  if (progress) {
    SBarSetText("");
    SBarEndProgress();
  }
  try {
    ReportAnomalies(report);
  } catch (const std::bad_alloc&) {
    // The report is lost; the renumbering itself is complete.
  }
  return 0;
}
