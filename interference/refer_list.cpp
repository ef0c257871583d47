/*
 * Keeps a doubly linked list of stored entities and fills it by walking their links: the group
 * chain around one entity, or the network in which routes name an end branch on each side and
 * branches name their routes. The list owns its nodes but not the entities. The route walks start
 * from the last route in the list, so the start route must be appended first, and they use the
 * `branches` list as the record of what has been opened. They return 0 or the first failing
 * status, and what was collected before a failure stays in the lists. CollectByKind combines the
 * walks by type number.
 */
#include "interference/refer_list.h"

#include <set>
#include <vector>

#include "interference/view_filter.h"
#include "parts/conveyance_helpers.h"
#include "store/dictionary.h"
#include "store/display_masks.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/store.h"

// ---- The list itself ---------------------------------------------------------------------

FReferEntityList::FReferEntityList(const FReferEntityList& other) { AddAll(other); }

FReferEntityList::~FReferEntityList() { RemoveAll(); }

// Appends at the tail and ignores null. Duplicates are not looked for, so a caller that wants each
// entity once has to call Find first, as the route walks below do.
void FReferEntityList::Add(Index* entity) {
  if (entity == nullptr) return;
  Node* node = new Node{entity, m_tail, nullptr};
  if (m_tail != nullptr) {
    m_tail->next = node;
  } else {
    m_head = node;
  }
  m_tail = node;
  ++m_count;
}

void FReferEntityList::AddAll(const FReferEntityList& other) {
  // Counted, so that adding a list to itself stops at its old end.
  const Node* node = other.m_head;
  for (size_t n = other.m_count; n > 0 && node != nullptr; --n, node = node->next) Add(node->entity);
}

// Frees the nodes and leaves the entities alone. Head, tail, count and cursor are all reset, so
// the list can be filled again at once and GetNext cannot follow a freed node.
void FReferEntityList::RemoveAll() {
  Node* node = m_head;
  while (node != nullptr) {
    Node* next = node->next;
    delete node;
    node = next;
  }
  m_head = m_tail = nullptr;
  m_count = 0;
  m_position = nullptr;
}

// Unlinks the first node holding this very pointer; a second entry of the same entity would stay.
// Returns 1 when a node was removed and 0 when none matched. A loop that removes while it walks
// must read `next` beforehand, because the node is deleted here.
int FReferEntityList::Remove(const Index* entity) {
  for (Node* node = m_head; node != nullptr; node = node->next) {
    if (node->entity != entity) continue;
    if (node->prev != nullptr) {
      node->prev->next = node->next;
    } else {
      m_head = node->next;
    }
    if (node->next != nullptr) {
      node->next->prev = node->prev;
    } else {
      m_tail = node->prev;
    }
    // A cursor left on a freed node would be followed by the next GetNext.
    if (m_position == node) m_position = nullptr;
    delete node;
    --m_count;
    return 1;
  }
  return 0;
}

Index* FReferEntityList::Find(uint64_t id) const {
  for (const Node* node = m_head; node != nullptr; node = node->next) {
    if (EntityIdOf(*node->entity) == id) return node->entity;
  }
  return nullptr;
}

// Finds the n-th entry of a class, counted from 1; n below 1 or beyond the matches gives null. The
// class number is compared as a signed 16-bit value.
Index* FReferEntityList::FindNth(int32_t classNo, int n) const {
  if (n < 1) return nullptr;
  for (const Node* node = m_head; node != nullptr; node = node->next) {
    // `n` drops only on a class match, thanks to the short-circuit. With classes 5, 7, 5 and a
    // search for the second 5, n goes 2 to 1 at the first entry, stays 1 at the 7 and reaches 0 at
    // the third.
    if (static_cast<int16_t>(node->entity->classNo) == classNo && --n == 0) return node->entity;
  }
  return nullptr;
}

Index* FReferEntityList::GetFirst() {
  m_position = m_head;
  return m_position != nullptr ? m_position->entity : nullptr;
}

Index* FReferEntityList::GetLast() {
  m_position = m_tail;
  return m_position != nullptr ? m_position->entity : nullptr;
}

// Moves the shared cursor on and returns null past the end. From then on it keeps returning null,
// even if entries are added, until GetFirst or GetLast sets the cursor again. Entries appended
// while the cursor still stands on a node are reached.
Index* FReferEntityList::GetNext() {
  if (m_position == nullptr) return nullptr;
  m_position = m_position->next;
  return m_position != nullptr ? m_position->entity : nullptr;
}

// ---- Visibility --------------------------------------------------------------------------

bool FReferEntityList::IsVisible(const Index* entity, const KanshouViewFilter* filter) {
  if (entity == nullptr) return false;
  if (filter == nullptr) return true;
  // The record's third 16-bit header word is its sheet number.
  const int32_t sheet = static_cast<int16_t>(entity->spare);
  if (!filter->ShowsSheet(sheet)) return false;
  // Entities of a hidden mode number are not in the view at all.
  if (!filter->ShowsModeNumber(GetIdModeNo(EntityIdOf(*entity)))) return false;
  const int32_t layer = entity->layer & 0xFFFF;
  if (filter->ShowsLayer(layer, 0)) return true;
  // Reached only when the layer is not shown under the first query. Alpha 255 gives 0.0 and the
  // entity is hidden; alpha 204 gives 51 / 255 = 0.2, and the second query on the layer decides.
  const double transparency = (255.0 - filter->alpha) / 255.0;
  return transparency > 0.0 && filter->ShowsLayer(layer, 1);
}

void FReferEntityList::AddIfVisible(Index* entity, const KanshouViewFilter* filter) {
  if (IsVisible(entity, filter)) Add(entity);
}

void FReferEntityList::AddVisible(const FReferEntityList& other, const KanshouViewFilter* filter) {
  const Node* node = other.m_head;
  // The count is taken before the first append, so a list filtered into itself stops at its old
  // end.
  for (size_t n = other.m_count; n > 0 && node != nullptr; --n, node = node->next) {
    AddIfVisible(node->entity, filter);
  }
}

// ---- Group chain -------------------------------------------------------------------------

int FReferEntityList::CollectChain(uint64_t id) {
  // The old content goes first, so a start entity that is not found leaves an empty list and the
  // result 0.
  RemoveAll();
  Index* start = nullptr;
  if (FindEntityByNumber(id, &start) != 0 || start == nullptr) return 0;
  Add(start);
  // Links of a damaged drawing may form a ring: each member is taken once.
  std::set<const Index*> seen{start};
  // The order is the start, then its followers, then its predecessors from the nearest outwards,
  // which is not the order of the chain itself.
  for (int32_t mode : {kGroupNext, kGroupPrev}) {
    Index* cursor = start;
    while ((cursor = NavigateGroup(mode, cursor)) != nullptr) {
      // Stopping, not skipping, is what ends a ring. For A, B, C linked back to A, the first pass
      // adds B and C and stops at A; the backward pass meets C, already seen, and stops at once.
      if (!seen.insert(cursor).second) break;
      Add(cursor);
    }
  }
  return 1;
}

// ---- Route network -----------------------------------------------------------------------

namespace {

constexpr int kMkanEnd = 2;  // key of `bidx` naming the mkan-end branch
constexpr int kEkanEnd = 3;  // key naming the ekan-end branch

// The stored entity `id`, which must be of `classNo` (0: any class).
int LookUp(EntityId id, int32_t classNo, int wrongClass, Index** entity) {
  *entity = nullptr;
  Index* found = nullptr;
  const DbStatus status = FindEntityByNumber(id, &found);
  if (status != 0) return static_cast<int>(status);
  // A lookup that reports success but yields no entity is turned into the not-found status, so
  // callers may use the pointer whenever the result is 0.
  if (found == nullptr) return static_cast<int>(kStFindEntityByNumberNotFound);
  if (classNo != 0 && static_cast<int16_t>(found->classNo) != classNo) return wrongClass;
  *entity = found;
  return 0;
}

int ReadEndBranchId(const Index* route, int key, EntityId* id) {
  BidxRecord bidx{};
  const DbStatus status = GetSubrecord(route, kKindBidx, 1, &bidx);
  if (status != 0) return static_cast<int>(status);
  *id = bidx.ino[key];
  return 0;
}

int ReadLine(const Index* route, PLine* line) { return static_cast<int>(GetSubrecord(route, kKindPline, 1, line)); }

bool LinesParallel(const PLine& a, const PLine& b) { return IsParallel(a.s, a.e, b.s, b.e); }

// The route ids a branch names: its `mkan` route (the first `mkan` only),
// then its `ekan` routes in order. A missing `mkan` or a link of 0 names
// nothing.
EntityId MkanRoute(const Index* branch) {
  MkanRecord mkan{};
  return GetSubrecord(branch, kKindMkan, 1, &mkan) == 0 ? mkan.kanidx : 0;
}

// Subrecords are numbered from 1. One that cannot be read or that holds the link 0 is left out
// without an error, so the result may be shorter than the subrecord count.
std::vector<EntityId> EkanRoutes(const Index* branch) {
  std::vector<EntityId> ids;
  const int32_t count = CountSubrecords(branch, kKindEkan);
  for (int32_t n = 1; n <= count; ++n) {
    EkanRecord ekan{};
    if (GetSubrecord(branch, kKindEkan, n, &ekan) == 0 && ekan.kanidx != 0) ids.push_back(ekan.kanidx);
  }
  return ids;
}

std::vector<EntityId> BranchRoutes(const Index* branch) {
  std::vector<EntityId> ids;
  if (const EntityId mkan = MkanRoute(branch); mkan != 0) ids.push_back(mkan);
  for (EntityId id : EkanRoutes(branch)) ids.push_back(id);
  return ids;
}

// The route's end branch (`key`) in `branches`: the entry already there,
// or the stored branch appended. `added` tells which.
int EndBranch(const Index* route, int key, FReferEntityList* branches, Index** branch, bool* added) {
  *branch = nullptr;
  *added = false;
  EntityId id = 0;
  if (const int status = ReadEndBranchId(route, key, &id); status != 0) return status;
  // The list is searched before the store, which keeps a branch from being entered twice.
  // CollectFromMkanEnd and CollectAtEkanEnd stop when the branch was already there, since `added`
  // stays false.
  if (Index* known = branches->Find(id); known != nullptr) {
    *branch = known;
    return 0;
  }
  Index* found = nullptr;
  if (const int status = LookUp(id, kClassBranch, kReferWrongClass, &found); status != 0) return status;
  branches->Add(found);
  *branch = found;
  *added = true;
  return 0;
}

}  // namespace

// A branch that is already in the list also counts as success; the caller cannot tell the two
// cases apart from the result.
int AddMkanEndBranch(const Index* route, FReferEntityList* branches) {
  Index* branch = nullptr;
  bool added = false;
  return EndBranch(route, kMkanEnd, branches, &branch, &added);
}

int AddEkanEndBranch(const Index* route, FReferEntityList* branches) {
  Index* branch = nullptr;
  bool added = false;
  return EndBranch(route, kEkanEnd, branches, &branch, &added);
}

// Files the branch's routes into `side`, passing over those already in this list or in `side`.
// This list is only searched, not changed. A route named twice by the branch is found in `side`
// the second time.
int FReferEntityList::CollectBranchRoutes(Index* branch, FReferEntityList* side) {
  for (EntityId id : BranchRoutes(branch)) {
    if (Find(id) != nullptr || side->Find(id) != nullptr) continue;
    Index* route = nullptr;
    if (const int status = LookUp(id, kClassRoute, kReferWrongClass, &route); status != 0) return status;
    side->Add(route);
  }
  return 0;
}

// Floods the network from the last route. A route reached through a branch has that end in
// `branches` already, so `open` yields its far end. For the first route neither end may be known:
// then just its mkan end is opened, and the other stays closed unless a route found later leads to
// it. CollectByKind therefore floods twice for type 9.
int FReferEntityList::CollectNetwork(FReferEntityList* branches) {
  // Opens the one end of the last route that `branches` does not know yet
  // (mkan end first); none when both are known.
  auto open = [&](Index** branch) -> int {
    *branch = nullptr;
    const Index* route = Last();
    BidxRecord bidx{};
    if (const DbStatus status = GetSubrecord(route, kKindBidx, 1, &bidx); status != 0) {
      return static_cast<int>(status);
    }
    EntityId id = 0;
    if (branches->Find(bidx.ino[kMkanEnd]) == nullptr) {
      id = bidx.ino[kMkanEnd];
    } else if (branches->Find(bidx.ino[kEkanEnd]) == nullptr) {
      id = bidx.ino[kEkanEnd];
    } else {
      return 0;
    }
    Index* found = nullptr;
    if (const int status = LookUp(id, kClassBranch, kReferWrongClass, &found); status != 0) return status;
    branches->Add(found);
    *branch = found;
    return 0;
  };

  // Each opened branch with the routes it names still to visit; each route
  // appended opens its own far end in turn (depth first, without recursion
  // so that long runs cannot exhaust the stack).
  struct Frame {
    std::vector<EntityId> routes;
    size_t next;
  };
  std::vector<Frame> frames;
  Index* branch = nullptr;
  if (const int status = open(&branch); status != 0) return status;
  if (branch != nullptr) frames.push_back({BranchRoutes(branch), 0});
  while (!frames.empty()) {
    // This reference is valid only until the next push_back on `frames`, which may move the
    // elements. That is why `next` is advanced and the id copied before a new frame is pushed.
    Frame& frame = frames.back();
    if (frame.next >= frame.routes.size()) {
      frames.pop_back();
      continue;
    }
    const EntityId id = frame.routes[frame.next++];
    // A route already in the list is not opened again. Together with the check of `branches` in
    // `open`, this ends the flood on networks with loops.
    if (Find(id) != nullptr) continue;
    Index* route = nullptr;
    if (const int status = LookUp(id, kClassRoute, kReferWrongClass, &route); status != 0) return status;
    Add(route);
    if (const int status = open(&branch); status != 0) return status;
    if (branch != nullptr) frames.push_back({BranchRoutes(branch), 0});
  }
  return 0;
}

// Opens the mkan end of the last route and floods from each ekan route named there. The branch is
// in `branches` before the floods start, so each route added here is opened at its other end.
int FReferEntityList::CollectFromMkanEnd(FReferEntityList* branches) {
  Index* branch = nullptr;
  bool added = false;
  if (const int status = EndBranch(Last(), kMkanEnd, branches, &branch, &added); status != 0) return status;
  if (!added) return 0;
  for (EntityId id : EkanRoutes(branch)) {
    if (Find(id) != nullptr) continue;
    Index* route = nullptr;
    if (const int status = LookUp(id, kClassRoute, kReferWrongClass, &route); status != 0) return status;
    Add(route);
    if (const int status = CollectNetwork(branches); status != 0) return status;
  }
  return 0;
}

// Opens the ekan end of the last route, floods from the branch's mkan route, then from those ekan
// routes that are not parallel to it. A branch without a mkan route adds nothing further, as there
// is no line to compare with.
int FReferEntityList::CollectAtEkanEnd(FReferEntityList* branches) {
  Index* branch = nullptr;
  bool added = false;
  if (const int status = EndBranch(Last(), kEkanEnd, branches, &branch, &added); status != 0) return status;
  if (!added) return 0;
  const EntityId mkanId = MkanRoute(branch);
  if (mkanId == 0) return 0;
  Index* mkanRoute = Find(mkanId);
  if (mkanRoute == nullptr) {
    if (const int status = LookUp(mkanId, kClassRoute, kReferWrongClass, &mkanRoute); status != 0) {
      return status;
    }
    Add(mkanRoute);
    if (const int status = CollectNetwork(branches); status != 0) return status;
  }
  PLine mkanLine{};
  if (const int status = ReadLine(mkanRoute, &mkanLine); status != 0) return status;
  for (EntityId id : EkanRoutes(branch)) {
    if (Find(id) != nullptr) continue;
    Index* route = nullptr;
    if (const int status = LookUp(id, 0, kReferWrongClass, &route); status != 0) return status;
    PLine line{};
    if (const int status = ReadLine(route, &line); status != 0) return status;
    // Routes parallel to the mkan route are left out of this list and not followed, though a flood
    // from another route may still reach them.
    if (LinesParallel(line, mkanLine)) continue;
    Add(route);
    if (const int status = CollectNetwork(branches); status != 0) return status;
  }
  return 0;
}

// Walks on through the mkan end of the last route until nothing new is found. A single ekan route
// is taken whatever its direction; among several, only those parallel to the last route are. That
// line is read anew on each turn, so the walk can follow a bend. Each further turn needs a newly
// added route, which ends it on a ring.
int FReferEntityList::FollowToMkanEnd(FReferEntityList* branches) {
  for (;;) {
    const Index* last = Last();
    BidxRecord bidx{};
    if (const DbStatus status = GetSubrecord(last, kKindBidx, 1, &bidx); status != 0) {
      return static_cast<int>(status);
    }
    PLine lastLine{};
    if (const int status = ReadLine(last, &lastLine); status != 0) return status;
    Index* branch = nullptr;
    bool added = false;
    if (const int status = EndBranch(last, kMkanEnd, branches, &branch, &added); status != 0) return status;

    const std::vector<EntityId> ekan = EkanRoutes(branch);
    if (ekan.empty()) return 0;
    if (ekan.size() == 1) {
      if (Find(ekan[0]) != nullptr) return 0;
      Index* route = nullptr;
      if (const int status = LookUp(ekan[0], kClassRoute, kReferWrongClass, &route); status != 0) {
        return status;
      }
      Add(route);
      continue;
    }
    bool appended = false;
    for (EntityId id : ekan) {
      if (Find(id) != nullptr) continue;
      Index* route = nullptr;
      // The separate code tells the caller that a route of this same branch had already been
      // appended when the wrong class turned up.
      const int wrongClass = appended ? kReferWrongClassAfterAdd : kReferWrongClass;
      if (const int status = LookUp(id, kClassRoute, wrongClass, &route); status != 0) return status;
      PLine line{};
      if (const int status = ReadLine(route, &line); status != 0) return status;
      if (!LinesParallel(line, lastLine)) continue;
      // Several parallel routes can be appended at one branch. The next turn continues from the
      // last of them; the others stay in the list without their own ends being opened here.
      Add(route);
      appended = true;
    }
    if (!appended) return 0;
  }
}

// Follows the single mkan route of each branch, so no direction test is needed. It ends at a
// branch without one or at a route already collected, which also stops it on a ring.
int FReferEntityList::FollowToEkanEnd(FReferEntityList* branches) {
  for (;;) {
    Index* branch = nullptr;
    bool added = false;
    if (const int status = EndBranch(Last(), kEkanEnd, branches, &branch, &added); status != 0) return status;
    const EntityId id = MkanRoute(branch);
    if (id == 0 || Find(id) != nullptr) return 0;
    Index* route = nullptr;
    if (const int status = LookUp(id, kClassRoute, kReferWrongClass, &route); status != 0) return status;
    Add(route);
  }
}

// Extends the line by at most one route per branch, always compared with the start route, so small
// changes of direction do not add up along the way. The other routes met go to `side`.
int FReferEntityList::FollowStraightLine(FReferEntityList* branches, FReferEntityList* side) {
  PLine startLine{};
  if (const int status = ReadLine(Last(), &startLine); status != 0) return status;

  // Files a candidate route of the current branch: parallel to the start
  // route and wanted, it continues the line; otherwise it goes to `side`.
  auto place = [&](EntityId id, bool wanted, bool* continued) -> int {
    // Filing is final: a route already in `side` does not join the line later, even if it is
    // parallel.
    if (Find(id) != nullptr || side->Find(id) != nullptr) return 0;
    Index* route = nullptr;
    if (const int status = LookUp(id, kClassRoute, kReferWrongClass, &route); status != 0) return status;
    PLine line{};
    if (const int status = ReadLine(route, &line); status != 0) {
      // The route is kept in `side` even though its line could not be read; the status then ends
      // the walk.
      side->Add(route);
      return status;
    }
    if (wanted && LinesParallel(line, startLine)) {
      Add(route);
      *continued = true;
    } else {
      side->Add(route);
    }
    return 0;
  };

  Index* previous = nullptr;
  for (;;) {
    BidxRecord bidx{};
    if (const DbStatus status = GetSubrecord(Last(), kKindBidx, 1, &bidx); status != 0) {
      return static_cast<int>(status);
    }
    Index* branch = nullptr;
    EntityId id = 0;
    // The ekan end is tried first. A caller steers the walk to the mkan end by having the ekan end
    // branch in `branches` beforehand.
    if (branches->Find(bidx.ino[kEkanEnd]) == nullptr) {
      id = bidx.ino[kEkanEnd];
    } else if (branches->Find(bidx.ino[kMkanEnd]) == nullptr) {
      id = bidx.ino[kMkanEnd];
    } else if (previous == nullptr) {
      return 0;
    } else {
      // Both ends are known, so the branch of the previous turn is used again. Its routes were all
      // filed then, nothing continues the line, and the loop ends below.
      branch = previous;
    }
    if (branch == nullptr) {
      if (const int status = LookUp(id, kClassBranch, kReferWrongClass, &branch); status != 0) return status;
      branches->Add(branch);
    }
    previous = branch;

    bool continued = false;
    if (const EntityId mkan = MkanRoute(branch); mkan != 0) {
      if (const int status = place(mkan, true, &continued); status != 0) return status;
    }
    for (EntityId ekan : EkanRoutes(branch)) {
      // Once a route continues the line, `wanted` is false for the rest. If the branch names ekan
      // routes 11 and 12, both new and parallel, and its mkan route did not continue the line, 11
      // is appended and 12 goes to `side`.
      if (const int status = place(ekan, !continued, &continued); status != 0) return status;
    }
    if (!continued) return 0;
  }
}

// Collects around `startId` in the way chosen by `type`. `extra` may be null; the other three
// lists are used without a check. If the start is already in `routes`, no walk is made and only
// the clean-up at the end runs.
int FReferEntityList::CollectByKind(uint64_t startId, int type, int flag, FReferEntityList* routes,
                                    FReferEntityList* branches, FReferEntityList* side, FReferEntityList* extra) {
  // With `flag` set and `extra` given, the branches that close the start route go into `extra`,
  // apart from those the walks enter in `branches`.
  FReferEntityList* ends = flag != 0 && extra != nullptr ? extra : branches;
  int result = 0;

  // Puts the route's end branch into `ends` and its routes into `side`.
  auto endWithRoutes = [&](Index* route, int key) -> int {
    Index* branch = nullptr;
    bool added = false;
    if (const int status = EndBranch(route, key, ends, &branch, &added); status != 0) return status;
    return routes->CollectBranchRoutes(branch, side);
  };
  // The routes of every branch of `branches` into `side`.
  auto allBranchRoutes = [&]() -> int {
    for (Node* node = branches->m_head; node != nullptr; node = node->next) {
      if (const int status = routes->CollectBranchRoutes(node->entity, side); status != 0) return status;
    }
    return 0;
  };

  if (routes->Find(startId) == nullptr) {
    Index* start = nullptr;
    if (const DbStatus status = FindEntityByNumber(startId, &start); status != 0) return static_cast<int>(status);
    int32_t classNo = 0;
    if (const DbStatus status = GetEntityClass(start, &classNo); status != 0) return static_cast<int>(status);

    if (classNo == kClassRoute) {
      routes->Add(start);
      switch (type) {
        case 0:
          result = endWithRoutes(start, kMkanEnd);
          if (result == 0) result = endWithRoutes(start, kEkanEnd);
          break;
        case 1:
          result = endWithRoutes(start, kEkanEnd);
          if (result == 0) result = routes->FollowStraightLine(branches, side);
          break;
        case 2:
          result = endWithRoutes(start, kMkanEnd);
          if (result == 0) result = routes->FollowStraightLine(branches, side);
          break;
        case 3:
          result = endWithRoutes(start, kEkanEnd);
          if (result == 0) result = routes->FollowToMkanEnd(branches);
          // The walk before keeps no `side` list, so the neighbouring routes of the branches it
          // passed are gathered afterwards, when the routes of the line are known and can be
          // passed over.
          if (result == 0) result = allBranchRoutes();
          break;
        case 4:
          result = endWithRoutes(start, kMkanEnd);
          if (result == 0) result = routes->FollowToEkanEnd(branches);
          if (result == 0) result = allBranchRoutes();
          break;
        case 5:
          result = endWithRoutes(start, kEkanEnd);
          if (result == 0) result = routes->CollectFromMkanEnd(branches);
          break;
        case 6:
          result = endWithRoutes(start, kMkanEnd);
          if (result == 0) result = routes->CollectAtEkanEnd(branches);
          break;
        case 7:
          // Along the line one way, then again from the start route's other
          // end: its first end branch is known now.
          result = routes->FollowStraightLine(branches, side);
          if (result == 0) {
            // Removing and adding again moves the start route to the tail, where the walk picks up
            // its starting point. As a result it no longer stands first in `routes` when the first
            // walk found others.
            routes->Remove(start);
            routes->Add(start);
            result = routes->FollowStraightLine(branches, side);
          }
          break;
        case 8:
          break;
        case 9:
          // Each flood opens one end of the start route.
          result = routes->CollectNetwork(branches);
          if (result == 0) {
            routes->Remove(start);
            routes->Add(start);
            result = routes->CollectNetwork(branches);
          }
          break;
        default:
          result = kReferBadType;
          break;
      }
    } else if (classNo == kClassBranch && type == 0) {
      if (branches->Find(startId) == nullptr) branches->Add(start);
      result = routes->CollectBranchRoutes(start, side);
    } else {
      result = kReferBadStart;
    }
  }

  if (result == 0 && extra != nullptr) {
    for (Node* node = extra->m_head; node != nullptr;) {
      // The successor is read first because Remove deletes the node.
      Node* next = node->next;
      if (branches->Find(EntityIdOf(*node->entity)) != nullptr) extra->Remove(node->entity);
      node = next;
    }
  }
  // `routes` takes precedence over `side`. The overlap arises because CollectNetwork does not look
  // at `side`: a route filed there from the closed end can later be reached by the flood as well.
  // After a failure neither clean-up runs.
  if (result == 0) {
    for (Node* node = side->m_head; node != nullptr;) {
      Node* next = node->next;
      if (routes->Find(EntityIdOf(*node->entity)) != nullptr) side->Remove(node->entity);
      node = next;
    }
  }
  return result;
}
