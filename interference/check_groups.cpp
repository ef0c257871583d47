/*
 * Runs one interference check: it sorts the drawing's entities into lists such as pipes,
 * obstacles, sleeves and cable ways, then hands pairs of those lists to the pair loops.
 * CollectKanshouGroups drives the stages, and their order matters: old results are cleared, runs
 * and branches are turned into pipes, the rest of the drawing is classified, the result record is
 * made ready, and the pairings run. Two things travel between the stages: the CheckGroups lists
 * and a set of connected or excluded pairs, which has to be complete before the first pairing. The
 * smaller functions at the end follow links between runs, branches and parts, or answer questions
 * about one entity.
 */
#include "interference/check_groups.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "document/database.h"
#include "handover/core_tables.h"
#include "interference/connected_runs.h"
#include "interference/element_test.h"
#include "interference/grouping_filter.h"
#include "interference/kanshou_command.h"
#include "interference/kanshou_record.h"
#include "interference/kanshou_results.h"
#include "interference/pair_loops.h"
#include "interference/refer_list.h"
#include "interference/result_record.h"
#include "parts/conveyance_helpers.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

// The record's hit subrecords; exclusions (81) stay.
constexpr int32_t kHitKinds[] = {kKindNumber, kKindIno, kKindString, kKindLoc, kKindInt};

// The line-string bit of the flags byte of a `spolyline`.
constexpr uint8_t kLineStringBit = 0x10;

// The range option's values.
constexpr int kRangePicked = 0;
// A range other than these two is passed on as it stands to FReferEntityList::CollectByKind.
constexpr int kRangeDrawing = 10;

// The walk of AddPipeReachedByLines visits at most this many entities.
constexpr int kLineWalkLimit = 3;

// The status is not looked at: if GetEntityId writes nothing the answer is 0, which FindLive takes
// as no entity.
uint64_t IdOf(const Index* entity) {
  EntityId id = 0;
  GetEntityId(entity, &id);
  return id;
}

// Turns a stored number into an entity. Numbers held in links and subrecords may be 0 or name an
// entity that is not found; both give null, so callers test the result before using it.
Index* FindLive(uint64_t id) {
  Index* entity = nullptr;
  if (id == 0 || FindEntityByNumber(id, &entity) != 0) return nullptr;
  return entity;
}

// ---- Shift-JIS text tests. Only ASCII letters fold; the trail byte of a
// double-byte character is never taken for a letter, and a match must
// start on a character.

std::string FoldSjis(const std::string& text) {
  std::string out = text;
  for (size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (IsSjisLeadByte(c)) {
      // Without this skip the second byte of a character could be changed. The katakana bytes 0x83
      // 0x41 end in the code of 'A'; folding that byte to 0x61 would make a different character.
      // The length of the text never changes, which StartsWithSjisNoCase relies on.
      ++i;  // its trail byte stays as it is
    } else if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

bool ContainsSjis(const std::string& haystack, const std::string& needle) {
  if (needle.empty()) return true;
  for (size_t i = 0; i + needle.size() <= haystack.size();) {
    if (haystack.compare(i, needle.size(), needle) == 0) return true;
    // Steps by whole characters, so a match cannot begin on a trail byte. Looking for "A" in the
    // bytes 0x83 0x41 compares at 0, moves on to 2 and ends with false. A needle longer than the
    // haystack never enters the loop.
    i += IsSjisLeadByte(static_cast<unsigned char>(haystack[i])) ? 2 : 1;
  }
  return false;
}

bool ContainsSjisNoCase(const std::string& haystack, const char* needle) {
  return ContainsSjis(FoldSjis(haystack), FoldSjis(needle));
}

bool StartsWithSjisNoCase(const std::string& text, const char* prefix) {
  const std::string p = FoldSjis(prefix);
  // The text is cut to the prefix's byte count before folding: "PIPE_20" against "Pipe_" is cut to
  // "PIPE_", and both sides fold to "pipe_". The size test keeps a shorter text from matching.
  return text.size() >= p.size() && FoldSjis(text.substr(0, p.size())) == p;
}

// ---- Layers.

int LayerOf(const Index* entity) { return entity->layer & 0xffff; }

std::string LayerGroupName(const Database* db, const Index* entity) {
  std::string name;
  // When the group has no name to give, the result is empty rather than whatever the call left
  // behind. Callers compare it with fixed names and take their "other group" branch.
  if (db->GetLayerGroupName(static_cast<int>(db->GetLayerGroupIndex(LayerOf(entity))), &name) == 0) name.clear();
  return name;
}

const char* ArchitectureGroup() { return JpEn("建築", "Architecture"); }
const char* OpeningWord() { return JpEn("開口部", "Opening"); }

// The layer groups of pipes, ducts and electrical parts.
bool IsServicesGroup(const std::string& group) {
  // The comparison with these names is exact, including case, unlike the part-name test below.
  const char* const names[] = {
      JpEn("衛生配管", "Plumbing pipe"),
      JpEn("空調配管", "HVAC pipe"),
      JpEn("衛生ダクト", "Plumbing duct"),
      JpEn("空調ダクト", "HVAC duct"),
      JpEn("衛生付属図形", "Accessory figure for plumbing"),
      JpEn("空調付属図形", "Accessory figure for HVAC"),
      JpEn("電気", "Electric"),
      JpEn("電気パイプ", "Conduit Pipe"),
      JpEn("基本", "Base"),
  };
  for (const char* name : names)
    if (group == name) return true;
  return false;
}

// A part name that makes a 3D shape a pipe, duct or electrical part.
bool HasServicePartPrefix(const std::string& name) {
  return StartsWithSjisNoCase(name, JpEn("配管_", "Pipe_")) || StartsWithSjisNoCase(name, JpEn("ダクト_", "Duct_")) ||
         StartsWithSjisNoCase(name, JpEn("電気搬送部材_", "Electrical parts_"));
}

// True when the entity has no facet set, or its first facet set is a line
// string: such a surface counts as a solid obstacle.
bool PassesFacetTest(Index* entity) {
  void* data = nullptr;
  if (GetSubrecordData(entity, kKindSpolyline, 1, &data) != 0 || data == nullptr) return true;
  const uint8_t flags = static_cast<const uint8_t*>(data)[offsetof(SPolyline, head.sur)];
  return (flags & kLineStringBit) == 0;
}

// ---- The check's lists.

struct CheckGroups {
  // Runs and branches are working lists: CollectPipes turns them into pipes and empties them, so
  // the pairings do not see them.
  FReferEntityList runs;
  FReferEntityList branches;
  FReferEntityList pipes;
  FReferEntityList obstacles;
  // The obstacles that sleeves are tested against too. What goes in here also goes into obstacles
  // through AddObstacle, but architecture goes into obstacles alone.
  FReferEntityList sleeveObstacles;
  FReferEntityList sleeves;
  FReferEntityList cableWays;
  FReferEntityList shapes;
  // Never filled. It stands in as the sleeve list of pairings whose first group is the sleeves
  // themselves.
  FReferEntityList empty;
};

// Adds the visible entities of the chain collected from `number` (the
// entity and the chains reached through its links). False when the chain
// cannot be collected.
bool AddChainOf(UCmd_T_Kanshou* command, uint64_t number, FReferEntityList* pipes, bool dropLoneDuctSection) {
  FReferEntityList chain;
  if (!chain.CollectChain(number)) return false;
  // The lone section still counts as collected, so the answer is true although nothing is added.
  // The rule needs a chain of a single duct; a duct in a chain of two entities is passed on to the
  // view filter as usual.
  if (dropLoneDuctSection && chain.GetCount() == 1) {
    // A duct drawn as one section only has no body to test.
    const Index* only = chain.GetFirst();
    if (only != nullptr && only->classNo == kClassDuct &&
        (CountSubrecords(only, kKindSrectangle) == 1 || CountSubrecords(only, kKindScircle) == 1))
      return true;
  }
  pipes->AddVisible(chain, command->m_pViewFilter);
  return true;
}

// Removes every entity of the list whose class is not a pipe or duct.
void KeepPipesAndDucts(FReferEntityList* pipes) {
  std::vector<Index*> drop;
  // The list keeps the position of GetFirst and GetNext itself, so entities are gathered first and
  // removed after the walk, not while it is under way. For the same reason two walks of one list
  // cannot be nested.
  for (Index* e = pipes->GetFirst(); e != nullptr; e = pipes->GetNext())
    if (e->classNo != kClassPipe && e->classNo != kClassDuct) drop.push_back(e);
  for (Index* e : drop) pipes->Remove(e);
}

void DeleteHitSubrecordKinds(Index* record) {
  for (int32_t kind : kHitKinds) DeleteSubrecordsOfKind(record, kind);
  const int32_t zero = 0;
  // A present count is zeroed in place; a record without one has no hits
  // to count either, so a failed append loses nothing.
  (void)SetSubrecords(record, kKindIndexcount, {&zero});
}

// Stage 2a: the runs and branches to check. False when the connection
// walk failed for the last picked run (no pairing runs then).
bool CollectRunsAndBranches(UCmd_T_Kanshou* command, const GetEnts& runInput, const KanshouSetting& setting,
                            CheckGroups* g) {
  const KanshouViewFilter* view = command->m_pViewFilter;
  if (setting.range == kRangePicked) {
    for (int i = 0; i < runInput.GetConfirmedCount(); ++i) {
      const ArgUnit* unit = runInput.GetUnit(i);
      if (unit == nullptr) continue;
      Index* entity = FindLive(unit->GetEntityRecord());
      // A picked unit may name an entity that can no longer be found; it is passed over and the
      // other picks still count.
      if (entity == nullptr) continue;
      if (entity->classNo == kClassRoute) {
        // A run already in the list, picked twice or added while extending an earlier pick, is not
        // added or followed again.
        if (g->runs.Find(IdOf(entity)) == nullptr) {
          g->runs.AddIfVisible(entity, view);
          ExtendFlexibleRun(command, &g->runs, entity);
        }
      } else if (entity->classNo == kClassBranch) {
        g->branches.AddIfVisible(entity, view);
      }
    }
    return true;
  }
  if (setting.range == kRangeDrawing) {
    for (int classNo : {kClassRoute, kClassBranch}) {
      FReferEntityList* list = classNo == kClassRoute ? &g->runs : &g->branches;
      EntityId id = 0;
      Index* cursor = nullptr;
      for (DbStatus st = FindEntity(kSearchFirst, 1, classNo, 0, &id, &cursor); st == 0;
           st = FindEntity(kSearchNext, 1, classNo, 0, &id, &cursor))
        list->AddIfVisible(cursor, view);
    }
    return true;
  }
  int result = 0;
  for (int i = 0; i < runInput.GetConfirmedCount(); ++i) {
    const ArgUnit* unit = runInput.GetUnit(i);
    // For the remaining ranges only picked runs serve as starting points; CollectByKind fills both
    // runs and branches from them. The two scratch lists take results that this check does not
    // use.
    if (unit == nullptr || unit->GetEntityKind() != kClassRoute) continue;
    FReferEntityList scratch1;
    FReferEntityList scratch2;
    result = FReferEntityList::CollectByKind(unit->GetEntityRecord(), setting.range, 1, &g->runs, &g->branches,
                                             &scratch1, &scratch2);
  }
  // With no run among the picks the result is still 0, so the pairings are allowed.
  return result == 0;
}

// Stage 2b: the pipes and ducts of the runs and branches.
void CollectPipes(UCmd_T_Kanshou* command, const KanshouSetting& setting, CheckGroups* g) {
  for (Index* run = g->runs.GetFirst(); run != nullptr; run = g->runs.GetNext()) AddRunPipes(command, run, &g->pipes);
  for (Index* branch = g->branches.GetFirst(); branch != nullptr; branch = g->branches.GetNext()) {
    AddBranchPipes(command, branch, &g->pipes, setting.withAllDuctBranches);
    if (setting.withJointParts) AddJointChains(command, branch, &g->pipes);
  }
  // The collected chains can hold entities of other classes, which are taken out here. Hangers and
  // pipe parts join this list later, in ClassifyPart, and therefore stay.
  KeepPipesAndDucts(&g->pipes);
  g->runs.RemoveAll();
  g->branches.RemoveAll();
}

// Obstacles meant for pipes but not for sleeves do not come through here; they are added to
// g->obstacles directly.
void AddObstacle(CheckGroups* g, Index* e, const KanshouViewFilter* view, bool alsoForSleeves) {
  g->obstacles.AddIfVisible(e, view);
  if (alsoForSleeves) g->sleeveObstacles.AddIfVisible(e, view);
}

void ClassifySurface(const Database* db, const KanshouSetting& setting, Index* e, const KanshouViewFilter* view,
                     CheckGroups* g) {
  const int variant = e->variant;
  if (variant == kVariantColouredArea) return;
  if (variant == kVariantShape) {
    // With both options off a shape can land in no list, so the layer and part name lookups are
    // spared.
    if (!setting.checkShapes && !setting.shapeObstacles) return;
    const std::string group = LayerGroupName(db, e);
    if (IsServicesGroup(group)) {
      std::string name;
      // Within the service layers the part name decides. Under the English names, a shape whose
      // part is called "pipe_45" matches "Pipe_" and goes to shapes; one called "Valve" goes to
      // the obstacles, as does a shape without a part head. Each destination has its own option.
      if (!GetPartHeadName(e, &name)) {
        if (setting.shapeObstacles) AddObstacle(g, e, view, true);
      } else if (HasServicePartPrefix(name)) {
        if (setting.checkShapes) g->shapes.AddIfVisible(e, view);
      } else if (setting.shapeObstacles) {
        AddObstacle(g, e, view, true);
      }
    } else if (group == ArchitectureGroup()) {
      if (setting.shapeObstacles && !ContainsSjisNoCase(db->GetLayerName(LayerOf(e)), OpeningWord()))
        g->obstacles.AddIfVisible(e, view);
    }
    // A shape on a layer of neither the services nor the architecture group ends here without
    // joining a list.
    return;
  }
  // Gathered whatever the options say; RunPairings decides from the settings whether the list is
  // used.
  if (variant == kVariantCableRack || variant == kVariantElectricFigure) {
    g->cableWays.AddIfVisible(e, view);
    return;
  }
  if (variant == kVariantArchitecture) {
    if (setting.architectureObstacles) g->obstacles.AddIfVisible(e, view);
    return;
  }
  if (variant == kVariantBall || !setting.partObstacles) return;
  if (LayerGroupName(db, e) == ArchitectureGroup()) {
    // On an architecture layer the surface becomes an obstacle for pipes but not for sleeves, and
    // a layer whose name holds the opening word is left out. The same surface on another layer
    // counts for both.
    if (!ContainsSjis(db->GetLayerName(LayerOf(e)), OpeningWord()) && PassesFacetTest(e))
      g->obstacles.AddIfVisible(e, view);
  } else if (PassesFacetTest(e)) {
    AddObstacle(g, e, view, true);
  }
}

void ClassifyPart(UCmd_T_Kanshou* command, const Database* db, const KanshouSetting& setting, Index* e,
                  KanshouPairSet* connected, CheckGroups* g) {
  const KanshouViewFilter* view = command->m_pViewFilter;
  if (e->variant == kVariantHanger) {
    if (setting.withHangers) g->pipes.AddIfVisible(e, view);
    return;
  }
  int32_t pipePart = 0;
  if (GetSubrecord(e, kKindInt186, 1, &pipePart) == 0) {
    // A value of 1 needs withJointParts, any other value except 0 is taken regardless of that
    // option, and 0 is left out. In all three cases the part is finished here and does not become
    // an obstacle.
    if (pipePart == 1 ? setting.withJointParts != 0 : pipePart != 0) g->pipes.AddIfVisible(e, view);
    return;
  }
  const uint64_t id = IdOf(e);
  FReferEntityList chain;
  // Without a chain there is no part head to ask about sleeves or excluded types, so the part is
  // simply an obstacle.
  if (!chain.CollectChain(id)) {
    if (setting.partObstacles) AddObstacle(g, e, view, true);
    return;
  }
  // The head may be null. IsSleevePart and IsExcludedPartType both answer false for null, so such
  // a part is treated as an ordinary obstacle.
  Index* head = chain.FindNth(kClassPartHead, 1);
  if (IsSleevePart(head)) {
    // Kept even when sleeves are not checked themselves, because RunPairings also passes this list
    // as the sleeve list of pairings such as pipes against obstacles.
    g->sleeves.AddIfVisible(e, view);
    return;
  }
  if (!setting.partObstacles || IsExcludedPartType(head)) return;
  AddObstacle(g, e, view, true);
  std::vector<uint64_t> linked;
  // Unlike the DbStatus calls around it, this one reports success with a nonzero answer. The pairs
  // found for the part go into the connected set, which each pairing receives.
  if (db->GetLinkedEntities(id, &linked) != 0 && !linked.empty())
    AddLinkedPipePairs(command, id, setting, linked, connected);
}

// Stage 2c: every entity of the drawing in store order.
void ClassifyDrawing(UCmd_T_Kanshou* command, const Database* db, const KanshouSetting& setting,
                     KanshouPairSet* connected, CheckGroups* g) {
  const KanshouViewFilter* view = command->m_pViewFilter;
  EntityId id = 0;
  Index* e = nullptr;
  for (DbStatus st = FindEntity(kSearchFirst, 0, 0, 0, &id, &e); st == 0;
       st = FindEntity(kSearchNext, 0, 0, 0, &id, &e)) {
    switch (e->classNo) {
      case kClassSurface:
        ClassifySurface(db, setting, e, view, g);
        break;
      case kClassPart:
        ClassifyPart(command, db, setting, e, connected, g);
        break;
      case kClassBuildingData:
        // Building data goes to the pipe obstacles alone, whereas steel below also counts against
        // sleeves.
        if (setting.architectureObstacles) g->obstacles.AddIfVisible(e, view);
        break;
      case kClassSteel:
        if (setting.steelObstacles) AddObstacle(g, e, view, true);
        break;
      default:
        break;
    }
  }
}

// Stage 3: the record, cleared of its hits or created. Null, with the
// store status in *status, when it neither exists nor can be created.
Index* PrepareRecord(DbStatus* status) {
  *status = kDbOk;
  if (Index* record = FindInterventionRecord()) {
    // Reusing the record keeps its exclusions, which AddExclusionPairs reads right afterwards.
    DeleteHitSubrecordKinds(record);
    return record;
  }
  Index* record = nullptr;
  *status = CreateEntity(kClassIntervention, 0, 0, 0, &record);
  if (*status != kDbOk) return nullptr;
  const int32_t zero = 0;
  *status = AddSubrecords(record, kKindIndexcount, {&zero});
  if (*status != kDbOk) {
    // The record is not linked into the store yet, so it can be freed without leaving a pointer to
    // it there. That is why the count is added before the linking.
    FreeEntity(record);
    return nullptr;
  }
  // The record goes behind every entity of the store: the store's chain is
  // linked in front of it.
  Index* head = record;
  LinkEntityChain(&head, CurrentStore().StoreHead);
  CurrentStore().StoreHead = head;
  return record;
}

// Stage 3b: the pairings in their fixed order. kLoopDone, or the answer of
// the first pairing that did not run to its end for want of the record or
// of memory: the pairings after it do not run.
int RunPairings(UCmd_T_Kanshou* command, const KanshouSetting& setting, CheckGroups* g,
                const KanshouPairSet& connected) {
  // Decides which row tests pipes against cable ways: the third when this is true, the fifth when
  // it is false. The two conditions exclude each other, so that pair of lists is not tested twice.
  const bool family = GetSoftwareType() == 5;
  const bool sleeves = setting.checkSleeves != 0;
  const bool cableWays = setting.checkCableWays != 0;

  // Pairings 1 to 10, then 11 to 15.
  struct TwoGroupPairing {
    bool runs;
    const char* label;
    FReferEntityList* first;
    FReferEntityList* second;
    FReferEntityList* sleeveList;  // null: CheckSleevesAgainstGroup
  };
  // The order of the rows is the order of the checks. For example, with family false,
  // partObstacles on, and sleeves and cable ways off, rows 1, 5, 6 and 10 run, followed after the
  // table by pipes against pipes and shapes against shapes.
  const TwoGroupPairing pairings[] = {
      {true, JpEn("管と干渉物", "Pipes, Interference objects"), &g->pipes, &g->obstacles, &g->sleeves},
      {sleeves, JpEn("スリーブと干渉物", "Sleeves, Interference objects"), &g->sleeves, &g->sleeveObstacles, &g->empty},
      {family && cableWays, JpEn("管と電気ラック", "Pipes,  Cable Trays/Ducts"), &g->pipes, &g->cableWays, &g->sleeves},
      {family && cableWays && sleeves, JpEn("スリーブと電気ラック", "Sleeves, Cable Trays/Ducts"), &g->sleeves,
       &g->cableWays, nullptr},
      {!family && setting.partObstacles != 0, JpEn("管と電気ラック", "Pipes, Cable Trays/Ducs"), &g->pipes,
       &g->cableWays, &g->sleeves},
      {true, JpEn("管と３Ｄ形状", "Pipes, 3D shapes"), &g->pipes, &g->shapes, &g->sleeves},
      {sleeves, JpEn("スリーブと３Ｄ形状", "Sleeves, 3D shapes"), &g->sleeves, &g->shapes, &g->empty},
      {cableWays && setting.range == kRangeDrawing,
       JpEn("電気ラックと干渉物", "Cable Trays/Ducts, Interference objects"), &g->cableWays, &g->obstacles,
       &g->sleeves},
      {cableWays, JpEn("電気ラックと３Ｄ形状", "Cable Trays/Ducts, 3D shapes"), &g->cableWays, &g->shapes, &g->sleeves},
      {true, JpEn("３Ｄ形状と干渉物", "3D shapes, Interference objecs"), &g->shapes, &g->obstacles, &g->sleeves},
  };
  for (const TwoGroupPairing& p : pairings) {
    if (!p.runs) continue;
    const int result = p.sleeveList == nullptr
                           ? CheckSleevesAgainstGroup(command, p.first, p.second, p.label, connected)
                           : CheckTwoGroups(command, p.first, p.second, p.sleeveList, p.label, connected);
    if (result != kLoopDone) return result;
  }

  // Each step below runs only while the result is still kLoopDone, so the first other answer
  // passes unchanged to the return.
  int result = CheckRunGroupPairs(command, &g->pipes, kRunLoopPipes, JpEn("管と管", "Pipes"), connected);
  if (result == kLoopDone && sleeves)
    result =
        CheckSleevesAgainstGroup(command, &g->sleeves, &g->pipes, JpEn("スリーブと管", "Sleeves, Pipes"), connected);
  if (result == kLoopDone && sleeves)
    result = CheckSleeveGroupPairs(command, &g->sleeves, JpEn("スリーブとスリーブ", "Sleeves, Sleeves"), connected);
  if (result == kLoopDone && cableWays)
    result =
        CheckRunGroupPairs(command, &g->cableWays, kRunLoopCableWays, JpEn("電気部材", "Electric Elements"), connected);
  if (result == kLoopDone)
    result = CheckGroupPairs(command, &g->shapes, JpEn("３Ｄ形状と３Ｄ形状", "3D shapes"), connected);
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------

int CollectKanshouGroups(UCmd_T_Kanshou* command, const GetEnts& runInput, const KanshouSetting& setting) {
  if (command == nullptr) return 0;

  // Stage 1: the previous results and colours go.
  command->m_runMap.clear();
  Index* recoloured = nullptr;
  if (SyncChainWithSettingsLinks(&recoloured, 0) == 0) {
    SetChainColor(recoloured, 0);
    // The chain is freed here only when adding it failed; once added it must not be freed by this
    // function.
    if (AddEntityChain(recoloured) != 0) FreeEntityChain(recoloured);
  } else {
    FreeEntityChain(recoloured);
  }
  ClearSettingsLinks(command);
  // Done before it is known whether pairings will run, so hits of the previous check do not remain
  // when the connection walk fails.
  ResetKanshouRecord(command);
  KanshouListFilter().clear();

  // Stage 2: the groups.
  CheckGroups g;
  // When this is false the lists are still filled and stage 4 still runs, but the record is not
  // prepared and no pairing adds hits.
  const bool pairingsAllowed = CollectRunsAndBranches(command, runInput, setting, &g);
  CollectPipes(command, setting, &g);

  Database* db = command->GetDatabase();
  if (db == nullptr) return 0;

  KanshouPairSet connected;
  // Has to come after CollectPipes, whose class filter would otherwise remove the hangers and pipe
  // parts that this stage adds to the pipes.
  ClassifyDrawing(command, db, setting, &connected, &g);

  if (command->m_nCommandId == kKanshouPipeCommandId) {
    // Runs once the lists are complete and before any pairing reads them. The run and branch lists
    // need no filtering, being empty by now.
    for (FReferEntityList* list : {&g.pipes, &g.obstacles, &g.sleeveObstacles, &g.sleeves, &g.cableWays, &g.shapes})
      RemoveNonPipeVersionParts(command, *list);
  }

  // Stage 3: the record, the exclusions and the pairings.
  int result = kLoopDone;
  if (pairingsAllowed) {
    DbStatus prepared = kDbOk;
    if (Index* record = PrepareRecord(&prepared)) {
      // The stored exclusions join the connected pairs before the first pairing, so one set
      // carries both to the pair loops.
      AddExclusionPairs(command, record, &connected);
      result = RunPairings(command, setting, &g, connected);
    } else {
      // The caller then receives the store's status in place of a pair loop's answer.
      result = prepared;
    }
  }

  // Stage 4: names, colour, dump.
  const int named = NameResultElements(command);
  // Hits without their names cannot be listed: the record is incomplete.
  if (named != 0 && named != 1 && result == kLoopDone) result = named;
  // A naming failure replaces the result only if the pairings themselves ended normally; an
  // earlier failure keeps its own code. Colouring follows in either case.
  if (setting.colourAfterCheck) SetKanshouColour(command, 1);
  if (IsDebugMode()) DumpInterventionRecord(command);
  return result;
}

// Climbs from a flexible or round run without a pipe number to the run it hangs from, until one
// with a pipe number is found. Say run A has none and the branch at its start names C as main
// pipe: if C is also flexible or round and has a pipe number, C is added and the answer is 1. If C
// is of another kind the climb ends with 0. An answer of 1 does not promise that the run was
// added, since the view filter may hide it.
int ExtendFlexibleRun(UCmd_T_Kanshou* command, FReferEntityList* runs, Index* run) {
  if (command == nullptr || runs == nullptr) return 0;
  std::set<uint64_t> visited;  // a damaged network must not loop
  for (Index* current = run; current != nullptr && IsFlexibleOrRoundRun(current);) {
    const uint64_t id = IdOf(current);
    if (!visited.insert(id).second) return 0;
    uint64_t branchIndex = 0;
    if (GetSubrecord(current, kKindBziidx, 1, &branchIndex) == 0) {
      if (runs->Find(id) == nullptr) runs->AddIfVisible(current, command->m_pViewFilter);
      return 1;
    }
    BidxRecord ends{};
    if (GetSubrecord(current, kKindBidx, 1, &ends) != 0) return 0;
    // The branch at the run's start holds the run it hangs from as its main pipe.
    Index* branch = FindLive(ends.ino[2]);
    if (branch == nullptr) return 0;
    MkanRecord main{};
    if (GetSubrecord(branch, kKindMkan, 1, &main) != 0) return 0;
    current = FindLive(main.kanidx);
  }
  return 0;
}

// Subrecords are numbered from 1. One that cannot be read, or whose chain cannot be collected, is
// passed over so that the run's other pipes still get in. This is the one caller that drops lone
// duct sections.
void AddRunPipes(UCmd_T_Kanshou* command, Index* run, FReferEntityList* pipes) {
  if (command == nullptr || run == nullptr || pipes == nullptr) return;
  const int32_t count = CountSubrecords(run, kKindBziidx);
  for (int32_t n = 1; n <= count; ++n) {
    uint64_t number = 0;
    if (GetSubrecord(run, kKindBziidx, n, &number) != 0) continue;
    AddChainOf(command, number, pipes, true);
  }
}

void AddBranchPipes(UCmd_T_Kanshou* command, Index* branch, FReferEntityList* pipes, int allDuctKinds) {
  if (command == nullptr || branch == nullptr || pipes == nullptr) return;
  const int32_t count = CountSubrecords(branch, kKindDuct);
  for (int32_t n = 1; n <= count; ++n) {
    DuctRecord duct{};
    if (GetSubrecord(branch, kKindDuct, n, &duct) != 0) continue;
    if (!allDuctKinds) {
      // Unless allDuctKinds is set, ducts of kinds 13 and 14 are left out; the others are taken
      // either way.
      const int kind = GetDuctType_Kind(duct.type);
      if (kind == 13 || kind == 14) continue;
    }
    AddChainOf(command, duct.bziidx, pipes, false);
  }
}

// Works like AddBranchPipes but starts from the branch's joints, and it is called only when
// withJointParts is set. KeepPipesAndDucts later thins out what it adds.
void AddJointChains(UCmd_T_Kanshou* command, Index* branch, FReferEntityList* pipes) {
  if (command == nullptr || branch == nullptr || pipes == nullptr) return;
  const int32_t count = CountSubrecords(branch, kKindJoint);
  for (int32_t n = 1; n <= count; ++n) {
    JointRecord joint{};
    if (GetSubrecord(branch, kKindJoint, n, &joint) != 0) continue;
    AddChainOf(command, joint.bziidx, pipes, false);
  }
}

void AddLinkedPipePairs(UCmd_T_Kanshou* /*command*/, uint64_t partNumber, const KanshouSetting& /*setting*/,
                        const std::vector<uint64_t>& linkedKeys, KanshouPairSet* pairs) {
  if (pairs == nullptr) return;
  // Finds the pipes that a part is attached to, one linked entity at a time. A run is followed
  // from each of its pipe numbers. A branch is asked for a joint first, then a duct, and only
  // without either for its main pipe's run. Links to other classes add nothing.
  for (uint64_t key : linkedKeys) {
    Index* linked = FindLive(key);
    if (linked == nullptr) continue;
    if (linked->classNo == kClassRoute) {
      const int32_t count = CountSubrecords(linked, kKindBziidx);
      for (int32_t n = 1; n <= count; ++n) {
        uint64_t start = 0;
        if (GetSubrecord(linked, kKindBziidx, n, &start) == 0) AddPipeReachedByLines(partNumber, start, pairs);
      }
    } else if (linked->classNo == kClassBranch) {
      JointRecord joint{};
      DuctRecord duct{};
      if (GetSubrecord(linked, kKindJoint, 1, &joint) == 0) {
        // The joint's number is paired as it stands, without the walk over lines; 0 means there is
        // no pipe to pair.
        if (joint.bziidx != 0) pairs->insert(KanshouKey(partNumber, joint.bziidx));
      } else if (GetSubrecord(linked, kKindDuct, 1, &duct) == 0) {
        if (duct.bziidx != 0) pairs->insert(KanshouKey(partNumber, duct.bziidx));
      } else {
        MkanRecord pipe{};
        // Both kinds are read into the same MkanRecord, so they must share its layout. The second
        // is tried only when the first is absent, and without either this link is passed over.
        if (GetSubrecord(linked, kKindMkan, 1, &pipe) != 0 && GetSubrecord(linked, kKindEkan, 1, &pipe) != 0) continue;
        Index* run = FindLive(pipe.kanidx);
        uint64_t start = 0;
        if (run != nullptr && GetSubrecord(run, kKindBziidx, 1, &start) == 0)
          AddPipeReachedByLines(partNumber, start, pairs);
      }
    }
  }
}

void AddPipeReachedByLines(uint64_t elementNumber, uint64_t startNumber, KanshouPairSet* pairs) {
  if (pairs == nullptr) return;
  uint64_t number = startNumber;
  // The starting entity counts as a visit: line, line, pipe reaches the pipe on the third and adds
  // the pair, while three lines before the pipe end the walk without one.
  for (int visits = 0; visits < kLineWalkLimit; ++visits) {
    Index* e = FindLive(number);
    if (e == nullptr) return;
    if (e->classNo == kClassPipe || e->classNo == kClassDuct) {
      pairs->insert(KanshouKey(elementNumber, IdOf(e)));
      return;
    }
    if (e->classNo != kClassLine) return;
    GroupLinks links{};
    if (GetSubrecord(e, kKindGroup, 1, &links) != 0) return;
    const uint64_t self = IdOf(e);
    // The next link is preferred, and a link to the line itself counts as none. At the end of a
    // group the walk may turn back through prev to the line it came from; the visit limit ends
    // such a back-and-forth.
    if (links.next != 0 && links.next != self)
      number = links.next;
    else if (links.prev != 0 && links.prev != self)
      number = links.prev;
    else
      return;
  }
}

void AddExclusionPairs(UCmd_T_Kanshou* command, Index* record, KanshouPairSet* pairs) {
  if (record == nullptr || pairs == nullptr) return;
  const int32_t count = CountSubrecords(record, kKindChgidx);
  for (int32_t n = 1; n <= count; ++n) {
    ChgidxRecord excluded{};
    if (GetSubrecord(record, kKindChgidx, n, &excluded) != 0) continue;
    pairs->insert(KanshouKey(excluded.ino[0], excluded.ino[1]));
    // With grouping on, one stored exclusion can stand for more pairs than its own two numbers,
    // and WidenExclusionPair receives the same set to add them to.
    if (command != nullptr && command->m_bGrouping) WidenExclusionPair(excluded.ino[0], excluded.ino[1], pairs);
  }
}

void ResetKanshouRecord(UCmd_T_Kanshou* command) {
  if (command == nullptr) return;
  // The colours and the colour state are reset even when there is no record to clear.
  ColourInterferingRuns(0);
  command->m_nColourState = 0;
  Index* record = FindInterventionRecord();
  if (record == nullptr) return;
  if (command->m_bGrouping) {
    RemoveRackRunColours(command);
    // The pointer from before RemoveRackRunColours is not used again; the record is looked up
    // afresh and may be gone.
    record = FindInterventionRecord();
    if (record == nullptr) return;
  }
  DeleteHitSubrecordKinds(record);
}

// ---------------------------------------------------------------------------

bool IsFlexibleOrRoundRun(const Index* run) {
  JktypeRecord joint{};
  if (run == nullptr || GetSubrecord(run, kKindJktype, 1, &joint) != 0) return false;
  const int material = joint.dat[jktype_field::kMaterial];
  // All four bits of 0xF000 must be set: 0xF012 passes, 0x7012 does not. The material must also
  // pass IsKanzai_FlexOrEnkan. A run without the joint type subrecord is answered false earlier.
  return (CheckMaterial(material, 3) & 0xF000) == 0xF000 && IsKanzai_FlexOrEnkan(material);
}

// Names the same class and variants that ClassifySurface puts into cableWays; a change to one
// belongs in the other too.
bool IsCableRack(const Index* entity) {
  return entity != nullptr && entity->classNo == kClassSurface &&
         (entity->variant == kVariantCableRack || entity->variant == kVariantElectricFigure);
}

bool IsSleevePart(const Index* head) {
  if (head == nullptr) return false;
  if (head->variant == kVariantSleeveHead) return true;
  int32_t value = 0;
  if (GetSubrecord(head, kKindSheetno, 1, &value) != 0) return false;
  // Both ends are included: 196 and 199 make a sleeve, 200 does not. The number is read only when
  // the head's variant has not already settled it.
  return value >= 196 && value <= 199;
}

bool IsExcludedPartType(const Index* head) {
  TypeRecord type{};
  if (head == nullptr || GetSubrecord(head, kKindType, 1, &type) != 0) return false;
  // Either group value keeps the part out of the obstacles. A head without a type subrecord is not
  // excluded.
  return type.dat[type_field::kGroup] == 310 || type.dat[type_field::kGroup] == 150;
}

bool GetPartHeadName(const Index* entity, std::string* name) {
  if (entity == nullptr || name == nullptr) return false;
  // The search runs on a copy of the entity's group, which belongs to this function and is freed
  // before it returns; head points into that copy and must not be handed out.
  Index* group = CopyCurrentGroup(entity);
  const Index* head = nullptr;
  for (const Index* e = group; e != nullptr; e = e->next) {
    if (e->classNo == kClassPartHead) {
      head = e;
      break;
    }
  }
  if (head != nullptr) {
    char* text = nullptr;
    // The stored EUC-JP name is converted to code page 932 so that the Shift-JIS prefix tests can
    // read it. A head without a readable name still gives true, with an empty name, which
    // ClassifySurface treats differently from having no head.
    if (GetSubrecord(head, kKindName, 1, &text) == 0 && text != nullptr)
      *name = ConvertText(text, TextCode::EucJp, TextCode::Cp932);
    else
      name->clear();
    DbFree(text);
  }
  FreeEntityChain(group);
  return head != nullptr;
}
