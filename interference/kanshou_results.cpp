#include "interference/kanshou_results.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "document/database.h"
#include "interference/connected_runs.h"
#include "interference/element_names.h"
#include "interference/grouping_filter.h"
#include "interference/kanshou_balls.h"
#include "interference/kanshou_command.h"
#include "interference/kanshou_record.h"
#include "interference/pair_loops.h"
#include "interference/refer_list.h"
#include "interference/result_record.h"
#include "parts/conveyance_helpers.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/search.h"
#include "store/store.h"

namespace {

// Clearances under this size count as none.
constexpr double kNoClearance = 0.1;

bool ReadId(Index* entity, int32_t kind, int32_t n, uint64_t* id) {
  void* data = nullptr;
  if (GetSubrecordData(entity, kind, n, &data) != 0 || data == nullptr) return false;
  std::memcpy(id, data, sizeof *id);
  return true;
}

bool ReadInt(const Index* entity, int32_t kind, int32_t n, int32_t* value) {
  void* data = nullptr;
  if (GetSubrecordData(const_cast<Index*>(entity), kind, n, &data) != 0 || data == nullptr) return false;
  std::memcpy(value, data, sizeof *value);
  return true;
}

bool ReadPoint(Index* entity, int32_t n, Point3d* point) {
  void* data = nullptr;
  if (GetSubrecordData(entity, kKindLoc, n, &data) != 0 || data == nullptr) return false;
  double xyz[3];
  std::memcpy(xyz, data, sizeof xyz);
  *point = Point3d{xyz[0], xyz[1], xyz[2]};
  return true;
}

Database* DrawingOf(const UCmd_T_Kanshou* command) {
  Database* database = command != nullptr ? command->GetDatabase() : nullptr;
  return database != nullptr ? database : GetCurrentDatabase();
}

// The id under which an element is linked: the element's own ino (the
// source of its size, for a duct) replaces its id when it has one.
uint64_t LinkedIdOf(uint64_t elementId, Index** entity) {
  *entity = nullptr;
  if (FindEntityByNumber(elementId, entity) != 0 || *entity == nullptr) return elementId;
  uint64_t replaced = 0;
  if (ReadId(*entity, kKindIno, 1, &replaced)) {
    Index* other = nullptr;
    *entity = FindEntityByNumber(replaced, &other) == 0 ? other : nullptr;
    return replaced;
  }
  return elementId;
}

uint64_t LinkOfResolved(UCmd_T_Kanshou* command, uint64_t id, const Index* entity) {
  Database* database = DrawingOf(command);
  if (database == nullptr) return 0;
  const uint64_t link = database->FindEntityLink(id);
  if (link != 0 || entity == nullptr) return link;
  const uint64_t head = GetOwnerHead(command, entity, false);
  return head != 0 ? database->FindEntityLink(head) : 0;
}

// Keeps the hit's position beside the exclusion it becomes: the points of
// the exclusions follow those of the hits, one each, so points that a new
// check has deleted are filled with the origin first.
void PadExclusionPoints(Index* record) {
  const double zero[3] = {0, 0, 0};
  const int32_t wanted = CountSubrecords(record, kKindNumber) + CountSubrecords(record, kKindChgidx);
  for (int32_t have = CountSubrecords(record, kKindLoc); have < wanted; ++have)
    if (AddSubrecords(record, kKindLoc, {zero}) != 0) return;
}

// The hit numbers that the shown balls carry.
std::set<int32_t> ShownBallNumbers() {
  std::set<int32_t> numbers;
  EntityId id = 0;
  Index* cursor = nullptr;
  for (DbStatus st = FindEntity(kSearchFirst, 1, kClassSurface, 0, &id, &cursor); st == 0 && cursor != nullptr;
       st = FindEntity(kSearchNext, 1, kClassSurface, 0, &id, &cursor)) {
    int32_t number = 0;
    if (cursor->variant == kKanshouBallVariant && ReadInt(cursor, kKindNumber, 1, &number)) numbers.insert(number);
  }
  return numbers;
}

}  // namespace

uint64_t GetElementLink(UCmd_T_Kanshou* command, uint64_t elementId) {
  Index* entity = nullptr;
  const uint64_t id = LinkedIdOf(elementId, &entity);
  return LinkOfResolved(command, id, entity);
}

void FillResultList(UCmd_T_Kanshou* command, int clearFlag) {
  if (command == nullptr || command->m_pBar == nullptr) return;
  UCmdBar_T_Kanshou* bar = command->m_pBar;
  bar->ClearList(clearFlag);
  const bool rebuildMap = command->m_runMap.empty();

  Index* record = FindInterventionRecord();
  if (record == nullptr || CountSubrecords(record, kKindNumber) == 0) {
    if (record == nullptr && bar->m_nSizeFlag != 0) bar->OnBnClickedSSizebtn();
    bar->ChangePage(0);
    bar->SetListCount(0);
    bar->SetListSelected(0);
    return;
  }

  // One walk gathers the hits; the runs of the grouping filter are indexed
  // by pair once: looking each hit up from the head of the record, or in
  // every run, would make the list quadratic in the hits.
  const KanshouRecordNodes nodes = GatherKanshouRecord(record);
  const KanshouListFilterView filter;
  std::map<KanshouKey, const KanshouRackRun*> runOfPair;
  bool runsIndexed = false;
  int visited = 0;
  for (int32_t a = 1;; ++a) {
    int32_t number = 0;
    if (!KanshouRecordNodes::Read(nodes.numbers, a, &number, sizeof number)) break;
    ++visited;
    if (!filter.Passes(number)) continue;
    TKanshouData row;
    double xyz[3] = {0, 0, 0};
    if (!KanshouRecordNodes::ReadText(nodes.names, 2 * a - 1, &row.name1) ||
        !KanshouRecordNodes::ReadText(nodes.names, 2 * a, &row.name2) ||
        !KanshouRecordNodes::Read(nodes.points, a, xyz, sizeof xyz) ||
        !KanshouRecordNodes::Read(nodes.ids, 2 * a - 1, &row.id1, sizeof row.id1) ||
        !KanshouRecordNodes::Read(nodes.ids, 2 * a, &row.id2, sizeof row.id2))
      continue;
    row.position = Point3d{xyz[0], xyz[1], xyz[2]};
    row.number = number;
    Index* entity1 = nullptr;
    Index* entity2 = nullptr;
    const uint64_t linked1 = LinkedIdOf(row.id1, &entity1);
    const uint64_t linked2 = LinkedIdOf(row.id2, &entity2);
    row.link1 = LinkOfResolved(command, linked1, entity1);
    row.link2 = LinkOfResolved(command, linked2, entity2);
    if (row.link1 == 0 || row.link2 == 0) continue;
    if (command->m_bGrouping != 0) {
      const KanshouKey key(linked1, linked2);
      // A drawing opened with hits has no run map yet; colouring needs it.
      // The map grows row by row then, so each row looks through it.
      const KanshouRackRun* found = nullptr;
      if (rebuildMap) {
        PassesGroupFilter(key, command->m_runMap);
        for (const auto& [head, run] : command->m_runMap) {
          if (run.hits.count(key) != 0) {
            found = &run;
            break;
          }
        }
      } else {
        if (!runsIndexed) {
          // The first run in map order that holds a pair is its run.
          for (const auto& [head, run] : command->m_runMap)
            for (const KanshouKey& hit : run.hits) runOfPair.emplace(hit, &run);
          runsIndexed = true;
        }
        if (const auto at = runOfPair.find(key); at != runOfPair.end()) found = at->second;
      }
      if (found != nullptr) row.members = found->members;
    }
    bar->AddList(row);
  }

  if (visited > 0) {
    bar->EndList();
    bar->ChangePage(1);
  } else {
    bar->ChangePage(0);
  }
  bar->SetListCount(visited);
  bar->SetListSelected(0);
}

void FillExclusionList(UCmd_T_Kanshou* command) {
  if (command == nullptr || command->m_pBar == nullptr) return;
  UCmdBar_T_Kanshou* bar = command->m_pBar;
  bar->ClearExlist();
  Index* record = FindInterventionRecord();
  if (record == nullptr) return;
  const int32_t hits = CountSubrecords(record, kKindNumber);
  for (int32_t b = 1;;) {
    void* data = nullptr;
    if (GetSubrecordData(record, kKindChgidx, b, &data) != 0 || data == nullptr) break;
    uint64_t ids[2];
    std::memcpy(ids, data, sizeof ids);
    TKanshouExclusion row;
    row.id1 = ids[0];
    row.id2 = ids[1];
    if (!GetElementName(command, row.id1, &row.name1) || !GetElementName(command, row.id2, &row.name2)) {
      // The element is gone: the exclusion has no meaning any more.
      DeleteSubrecord(record, kKindChgidx, b);
      DeleteSubrecord(record, kKindLoc, hits + b);
      continue;
    }
    row.link1 = GetElementLink(command, row.id1);
    row.link2 = GetElementLink(command, row.id2);
    // A new check deletes the exclusions' points: the row then shows the
    // origin.
    ReadPoint(record, hits + b, &row.position);
    bar->AddExlist(row);
    ++b;
  }
}

int NameResultElements(UCmd_T_Kanshou* command) {
  Index* record = FindInterventionRecord();
  if (record == nullptr) return 0;
  DeleteSubrecordsOfKind(record, kKindString);
  // The ids in one walk along the record: looking each one up from the
  // head would make naming quadratic in the number of hits.
  std::vector<uint64_t> ids;
  for (const SubrecordNode* node = record->firstSubrecord; node != nullptr; node = node->next) {
    if (node->kind != kKindIno) continue;
    if (node->data == nullptr) break;
    uint64_t id = 0;
    std::memcpy(&id, node->data, sizeof id);
    ids.push_back(id);
  }
  // An element of many hits is named once.
  std::map<uint64_t, std::string> named;
  for (const uint64_t id : ids) {
    auto [at, fresh] = named.try_emplace(id);
    std::string& name = at->second;
    if (fresh && !GetElementName(command, id, &name)) name = JpEn("不明な要素", "Unknown Element");
    if (const DbStatus status = AddSubrecords(record, kKindString, {name.c_str()}); status != kDbOk) return status;
  }
  return 1;
}

void ExcludeSelectedPairs(UCmd_T_Kanshou* command) {
  if (command == nullptr) return;
  std::set<KanshouKey> selected;
  if (command->m_pBar != nullptr) command->m_pBar->GetListSelectedAll(selected);

  int32_t remaining = 0;
  if (Index* record = FindInterventionRecord()) {
    remaining = CountSubrecords(record, kKindNumber);
    for (int32_t a = 1; a <= CountSubrecords(record, kKindNumber);) {
      uint64_t id1 = 0;
      uint64_t id2 = 0;
      if (!ReadId(record, kKindIno, 2 * a - 1, &id1) || !ReadId(record, kKindIno, 2 * a, &id2)) break;
      const KanshouKey key(id1, id2);
      if (selected.count(key) == 0) {
        ++a;
        continue;
      }
      Point3d position{0, 0, 0};
      DeleteHitSubrecords(record, a, &position);
      PadExclusionPoints(record);
      const uint64_t pair[2] = {key.first, key.second};
      const double xyz[3] = {position.x, position.y, position.z};
      // An exclusion is a pair with its point: a pair whose point cannot be
      // stored is taken back.
      if (AddSubrecords(record, kKindChgidx, {pair}) == 0 && AddSubrecords(record, kKindLoc, {xyz}) != 0) {
        DeleteSubrecord(record, kKindChgidx, CountSubrecords(record, kKindChgidx));
      }
      ClearPairElementColour(command, id1);
      ClearPairElementColour(command, id2);
      --remaining;
    }
  }
  if (command->m_pBar != nullptr) {
    command->m_pBar->DeleteListSelectedAll();
    command->m_pBar->SetListCount(remaining);
  }
  command->m_nCurrentHit = -1;
}

void DropPairsWithoutMarker(UCmd_T_Kanshou* command) {
  const std::set<int32_t> shown = ShownBallNumbers();
  if (shown.empty()) return;
  Index* record = FindInterventionRecord();
  if (record == nullptr) return;
  // The hits to drop are picked in one walk along the record and dropped
  // from the last one back, so that the numbers of those before them stay.
  struct Dropped {
    int32_t hit;
    bool haveIds;
    uint64_t id1, id2;
  };
  std::vector<Dropped> dropped;
  {
    const KanshouRecordNodes nodes = GatherKanshouRecord(record);
    const KanshouListFilterView filter;
    int32_t number = 0;
    for (int32_t a = 1; KanshouRecordNodes::Read(nodes.numbers, a, &number, sizeof number); ++a) {
      if (!filter.Passes(number) || shown.count(number) != 0) continue;
      Dropped d{a, false, 0, 0};
      d.haveIds = KanshouRecordNodes::Read(nodes.ids, 2 * a - 1, &d.id1, sizeof d.id1) &&
                  KanshouRecordNodes::Read(nodes.ids, 2 * a, &d.id2, sizeof d.id2);
      dropped.push_back(d);
    }
  }
  for (auto d = dropped.rbegin(); d != dropped.rend(); ++d) {
    DeleteHitSubrecords(record, d->hit, nullptr);
    if (d->haveIds) {
      ClearPairElementColour(command, d->id1);
      ClearPairElementColour(command, d->id2);
    }
  }
}

void ClearPairElementColour(UCmd_T_Kanshou* command, uint64_t elementId) {
  // One pass with one change chain: each entity is visited once and loses
  // only the interference colour, so a colour the user painted underneath
  // comes back instead of being deleted by a second visit.
  Index* chain = nullptr;
  SetRunTempColor(&chain, elementId, 0);
  if (command != nullptr) {
    for (const auto& [head, run] : command->m_runMap) {
      if (run.members.count(elementId) == 0) continue;
      for (uint64_t member : run.members)
        if (member != elementId) SetRunTempColor(&chain, member, 0);
    }
  }
  if (chain != nullptr && AddEntityChain(chain) != 0) FreeEntityChain(chain);
}

void SelectPairByMarker(UCmd_T_Kanshou* command, const Index* picked) {
  if (command == nullptr || picked == nullptr) return;
  int32_t number = 0;
  if (!ReadInt(picked, kKindNumber, 1, &number)) return;
  command->m_nCurrentHit = number;
  if (command->m_pBar != nullptr) command->m_pBar->SetListSelected(number);
}

void ReportVerticalClearance(UCmd_T_Kanshou* /*command*/, double above, double below) {
  if (std::fabs(above) < kNoClearance && std::fabs(below) < kNoClearance) {
    MBarAddText("%s", Jp("選択された配管･ダクトは､干渉していません"));
    return;
  }
  char up[64];
  char down[64];
  std::snprintf(up, sizeof up, "%.1lf", above);
  std::snprintf(down, sizeof down, "%.1lf", below);
  std::string text = Jp("干渉している高さ ");
  text += up;
  text += Jp("㎜(上)、");
  text += down;
  text += Jp("㎜(下)");
  text += "\r\n";
  MBarAddText("%s", text.c_str());
}

void ResetBarAction(UCmd_T_Kanshou* command) {
  if (command == nullptr || command->m_pBar == nullptr) return;
  UCmdBar_T_Kanshou* bar = command->m_pBar;
  bar->UpdateData(1);
  const int page = bar->GetCurrentPage();
  bar->m_nAction = page >= 1 && page <= 3 ? 10 : 0;
}

void RemoveNonPipeVersionParts(UCmd_T_Kanshou* /*command*/, FReferEntityList& list) {
  // Decide on every entry first: removing while walking would disturb the
  // list's one cursor.
  std::vector<Index*> rejected;
  for (Index* entity = list.GetFirst(); entity != nullptr; entity = list.GetNext())
    if (IsNotPipeVersionPart(entity)) rejected.push_back(entity);
  for (Index* entity : rejected) list.Remove(entity);
}

void ClearSettingsLinks(UCmd_T_Kanshou* /*command*/) {
  EntityId id = 0;
  Index* settings = nullptr;
  if (FindEntity(kSearchFirst, 0, kClassSetData, 0, &id, &settings) != 0 || settings == nullptr) return;
  Index* copy = nullptr;
  if (CopyEntityByNumber(id, &copy) != 0 || copy == nullptr) return;
  DeleteSubrecordsOfKind(copy, kKindIno);
  if (CommitEntity(copy, kCommitAdd) != 0) FreeEntityChain(copy);
}
