#include "interference/connected_runs.h"

#include <string>

#include "interference/check_groups.h"
#include "interference/result_record.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/search.h"
#include "store/value_records.h"

namespace {

// The entity's `group` links, or false without one.
bool ReadGroup(const Index* entity, GroupLinks* links) {
  *links = GroupLinks{};
  return GetSubrecord(entity, kKindGroup, 1, links) == 0;
}

EntityId SideLink(const GroupLinks& links, int side) { return side == 0 ? links.next : links.prev; }

bool IsPartHead(const Index* entity) { return static_cast<int16_t>(entity->classNo) == kClassPartHead; }

// Applies the colour change of one pass to one entity of a run.
void ChangeTempColor(Index* entity, int set) {
  TempColorRecord first{};
  const bool hasFirst = GetSubrecord(entity, kKindTempcolor, 1, &first) == 0;
  if (set != 0) {
    if (hasFirst && first.typ == kTempColorModeInterference) return;
    const TempColorRecord colour{kTempColorModeInterference, kInterferenceColor};
    if (SetSubrecords(entity, kKindTempcolor, {&colour}) != kDbOk) return;  // left as it was
    // The earlier colour stays underneath and comes back when ours goes.
    // Without room for it the earlier colour is written back: losing it
    // would be worse than not marking the entity.
    if (hasFirst && AddSubrecords(entity, kKindTempcolor, {&first}) != kDbOk) {
      (void)ReplaceSubrecord(entity, kKindTempcolor, 1, &first);  // in place: cannot fail
    }
  } else if (hasFirst && first.typ == kTempColorModeInterference) {
    DeleteSubrecord(entity, kKindTempcolor, 1);
  }
}

// Stores a chain of changed copies; a chain the store refuses is freed.
void StoreChain(Index* chain) {
  if (chain != nullptr && AddEntityChain(chain) != 0) FreeEntityChain(chain);
}

}  // namespace

void CollectConnectedRun(Index* start, RunList* run, Index* changes) {
  if (start == nullptr || run == nullptr) return;
  run->push_back(start);
  GroupLinks links{};
  if (static_cast<int16_t>(start->classNo) != kClassSurface || !ReadGroup(start, &links)) return;

  // Links of a damaged drawing may form a ring: a piece met again ends its
  // side of the walk.
  std::set<EntityId> seen{EntityIdOf(*start)};
  EntityId cursor[2] = {links.next, links.prev};
  while (cursor[0] != 0 || cursor[1] != 0) {
    for (int side = 0; side < 2; ++side) {
      if (cursor[side] == 0) continue;
      const EntityId id = cursor[side];
      if (!seen.insert(id).second) {
        cursor[side] = 0;
        continue;
      }
      if (changes != nullptr && FindEntityInChain(changes, id) != nullptr) {
        cursor[side] = 0;
        continue;
      }
      Index* copy = nullptr;
      if (CopyEntityByNumber(id, &copy) != 0 || copy == nullptr) {
        cursor[side] = 0;
        continue;
      }
      if (IsPartHead(copy)) {
        cursor[side] = 0;
        FreeEntityChain(copy);
        continue;
      }
      run->push_back(copy);
      GroupLinks next{};
      cursor[side] = ReadGroup(copy, &next) ? SideLink(next, side) : 0;
    }
  }
}

void FreeRunCopies(RunList* run, const Index* start) {
  if (run == nullptr) return;
  for (Index* entity : *run) {
    if (entity != start) FreeEntity(entity);
  }
  run->clear();
}

int SetRunTempColor(Index** changes, EntityId id, int set) {
  if (changes == nullptr) return 0;
  if (FindEntityInChain(*changes, id) != nullptr) return 0;
  Index* element = nullptr;
  if (CopyEntityByNumber(id, &element) != 0 || element == nullptr) return 0;
  RunList run;
  CollectConnectedRun(element, &run, *changes);
  for (Index* entity : run) {
    ChangeTempColor(entity, set);
    LinkEntityChain(changes, entity);
  }
  return 1;
}

int ClearRunTempColor(EntityId id) {
  Index* element = nullptr;
  if (CopyEntityByNumber(id, &element) != 0 || element == nullptr) return 0;
  RunList run;
  CollectConnectedRun(element, &run, nullptr);
  for (Index* entity : run) {
    DeleteSubrecord(entity, kKindTempcolor, 1);
    StoreChain(entity);
  }
  return 1;
}

bool ColourInterferingRuns(int set) {
  FKanshouEntity record;
  if (record.Load() == 0) return false;
  Index* changes = nullptr;
  for (const KanshouPair* pair : record.pairs) {
    SetRunTempColor(&changes, pair->id1, set);
    SetRunTempColor(&changes, pair->id2, set);
  }
  StoreChain(changes);
  return true;
}

bool HasColouredPair() {
  FKanshouEntity record;
  if (record.Load() == 0) return false;
  for (const KanshouPair* pair : record.pairs) {
    for (EntityId id : {pair->id1, pair->id2}) {
      Index* entity = nullptr;
      if (FindEntityByNumber(id, &entity) != 0 || entity == nullptr) continue;
      TempColorRecord first{};
      if (GetSubrecord(entity, kKindTempcolor, 1, &first) != 0) return false;
      if (first.typ == kTempColorModeInterference) return true;
    }
  }
  return true;
}

Index* FindRack(EntityId id) {
  Index* entity = nullptr;
  if (FindEntityByNumber(id, &entity) != 0 || entity == nullptr) return nullptr;
  if (static_cast<int16_t>(entity->classNo) != kClassSurface ||
      static_cast<int16_t>(entity->variant) != kVariantElectricFigure) {
    return nullptr;
  }
  std::string name;
  if (!GetPartHeadName(entity, &name)) return nullptr;
  const char* word = IsEngMode() ? "Rack" : Jp("ラック");
  return name.find(word) != std::string::npos ? entity : nullptr;
}

namespace {

// Walks the group links from a rack to both sides; a side ends at a broken or
// circular link. With `stopAtHead` the walk ends at the first part head met,
// which is returned; otherwise the entities met, heads left out, go to
// `members` (when given).
const Index* WalkRackGroup(const Index* rack, bool stopAtHead, std::set<EntityId>* members) {
  for (int side = 0; side < 2; ++side) {
    std::set<const Index*> seen{rack};
    const Index* current = rack;
    GroupLinks links{};
    while (ReadGroup(current, &links)) {
      Index* next = nullptr;
      if (FindEntityByNumber(SideLink(links, side), &next) != 0 || next == nullptr) break;
      if (stopAtHead && IsPartHead(next)) return next;
      if (!seen.insert(next).second) break;
      if (members != nullptr && !IsPartHead(next)) members->insert(EntityIdOf(*next));
      current = next;
    }
  }
  return nullptr;
}

}  // namespace

void FindRackGroupHead(const Index* rack, EntityId* head) {
  if (rack == nullptr || head == nullptr) return;
  if (const Index* found = WalkRackGroup(rack, true, nullptr)) *head = EntityIdOf(*found);
}

void CollectRackGroup(const Index* rack, std::set<EntityId>* members) {
  if (rack == nullptr || members == nullptr) return;
  WalkRackGroup(rack, false, members);
}
