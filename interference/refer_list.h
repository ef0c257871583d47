#pragma once
// The referred-entity list of the interference check.
#include <cstddef>
#include <cstdint>

#include "store/entity_classes.h"

struct Index;
struct KanshouViewFilter;

// Results of the route-network walkers besides 0 and store statuses.
inline constexpr int kReferWrongClass = -10;
inline constexpr int kReferWrongClassAfterAdd = -9;  // FollowToMkanEnd only
inline constexpr int kReferBadType = 0x364DF;
inline constexpr int kReferBadStart = 0x42243001;

// The ordered list of entity records the interference check works with: the
// groups of elements to test, the elements picked, the parts of the route
// network selected from a picked route. The list never owns the records it
// points to (stored records of the current drawing); duplicates are
// allowed.
//
// The cursor is an open field, as a position handle of a node: a caller may
// copy another list's cursor into it and walk the rest of that other list
// through this object with GetNext.
//
// The route network, as the walkers read it: a route (class 91) names in
// its `bidx` (12) third key the branch whose `mkan` is the route (the
// route's mkan end) and in its fourth key the branch that lists it among its
// `ekan` (the ekan end); its `pline` (123) is its centre line. A branch
// (class 92) carries one `mkan` (31) and any number of `ekan` (32), each
// beginning with a route id. Two routes are parallel when IsParallel says so
// for their centre lines (same sense). The walkers take this list as the
// route list; results are 0, -10 for an id that names an entity of the
// wrong class, or the store status of a failed look-up or read. The lists
// keep what was appended before a failure.
class FReferEntityList {
 public:
  struct Node {
    Index* entity;
    Node* prev;
    Node* next;
  };
  using Position = Node*;

  FReferEntityList() = default;
  // An empty list that receives every entry of the other, in order; the
  // cursor is none.
  FReferEntityList(const FReferEntityList& other);
  FReferEntityList& operator=(const FReferEntityList&) = delete;
  virtual ~FReferEntityList();

  // ---- The list itself.

  // Appends the record; a null record is ignored.
  void Add(Index* entity);
  // Appends every entry of the other list in order.
  void AddAll(const FReferEntityList& other);
  // Removes every entry (the records are untouched); cursor none.
  void RemoveAll();
  // Removes the first occurrence of the record (pointer comparison): 1
  // when removed, 0 when not found. When the removed entry is under the
  // cursor, the cursor becomes none (take the next entry before removing).
  int Remove(const Index* entity);
  // The first entry whose id equals `id`, or null.
  Index* Find(uint64_t id) const;
  // The n-th entry (1-based) of the class, or null (also for n < 1).
  Index* FindNth(int32_t classNo, int n) const;

  // The first / last entry with the cursor on it, or null (cursor none) for
  // an empty list.
  Index* GetFirst();
  Index* GetLast();
  // The entry after the cursor (the cursor moves on to it); null when the
  // cursor is none or was on the last entry (the cursor becomes none).
  Index* GetNext();

  size_t GetCount() const { return m_count; }
  bool IsEmpty() const { return m_count == 0; }

  // ---- Visibility in a 3D view.

  // Visible when there is no view filter; else its sheet and its mode
  // number must be shown and its layer shown, or shown as a translucent
  // layer while translucency is on (the filter's alpha below 255).
  static bool IsVisible(const Index* entity, const KanshouViewFilter* filter);
  // Appends the record when it is visible.
  void AddIfVisible(Index* entity, const KanshouViewFilter* filter);
  // Appends every visible entry of the other list, in order.
  void AddVisible(const FReferEntityList& other, const KanshouViewFilter* filter);

  // ---- Group chain.

  // Empties the list, then appends the entity `id`, the members reached
  // along its first `group` links, then those along its second links (each
  // member once). 1 when the entity exists, else 0 (list empty).
  int CollectChain(uint64_t id);

  // ---- Route-network walkers (this list holds the routes).

  // Flood fill from the last route: opens one unknown end branch of it
  // (mkan end first), appends the branch to `branches` and every route of
  // the branch not yet here, and floods on from each route appended. 0 when
  // both ends are known already.
  int CollectNetwork(FReferEntityList* branches);
  // Adds the last route's mkan-end branch; each of its `ekan` routes not yet
  // here is appended and flooded. 0 at once when the branch was known.
  int CollectFromMkanEnd(FReferEntityList* branches);
  // From the last route's mkan end on, repeatedly: the branch's only `ekan`
  // route, or the ones parallel to the route when there are several.
  int FollowToMkanEnd(FReferEntityList* branches);
  // Adds the last route's ekan-end branch; its `mkan` route is appended and
  // flooded, and so is every `ekan` route not parallel to that route.
  int CollectAtEkanEnd(FReferEntityList* branches);
  // From the last route's ekan end on, repeatedly the branch's `mkan` route.
  int FollowToEkanEnd(FReferEntityList* branches);
  // The straight line through the last route: at each new end branch the
  // route parallel to the start route continues the line, the others go to
  // `side`.
  int FollowStraightLine(FReferEntityList* branches, FReferEntityList* side);
  // Appends to `side` the `mkan` route and the `ekan` routes of the branch
  // that are neither here nor in `side`.
  int CollectBranchRoutes(Index* branch, FReferEntityList* side);
  // Collects the routes, branches and side routes of the picked entity
  // `startId` by the walk of `type` (0..9); with `flag` the first end branch
  // goes to `extra` instead of `branches`. Then drops from `extra` what is
  // in `branches` and from `side` what is in `routes`. 0x364DF for another
  // type, 0x42243001 for a start that is neither a route nor (type 0) a
  // branch.
  static int CollectByKind(uint64_t startId, int type, int flag, FReferEntityList* routes, FReferEntityList* branches,
                           FReferEntityList* side, FReferEntityList* extra);

  Position m_position = nullptr;  // iteration cursor; null = none

 private:
  Index* Last() const { return m_tail != nullptr ? m_tail->entity : nullptr; }

  Node* m_head = nullptr;
  Node* m_tail = nullptr;
  size_t m_count = 0;
};

// Adds the route's mkan-end (third `bidx` key) or ekan-end (fourth key)
// branch to `branches` unless it is there: 0, the status of reading `bidx`
// or of the look-up, or -10 when the id names no branch.
int AddMkanEndBranch(const Index* route, FReferEntityList* branches);
int AddEkanEndBranch(const Index* route, FReferEntityList* branches);
