#pragma once
// The stored outcome of an interference check and its in-memory view.
//
// A drawing keeps its interference result as one entity of class 95
// (`intervention`), an ordinary entity saved with the drawing. Its
// subrecords hold the numbered pairs of interfering elements; "number n of a
// kind" always counts only the subrecords of that kind in list order, and
// kinds may interleave freely:
//
//   107 indexcount  int32        at most one: the highest pair number issued
//   168 number      int32        one per live pair: the pair's number
//   139 ino         EntityId     two per live pair (2a-1, 2a): smaller and
//                                larger element id, compared unsigned
//    99 string      text         two per live pair, in step with ino: the
//                                element names in Shift-JIS (not EUC-JP)
//   166 int         int32        optional, two per live pair
//    88 loc         3 doubles    1..N: contact positions of the N live pairs;
//                                N+b: position of excluded pair b
//    81 chgidx      2 EntityIds  one per excluded pair: smaller, larger id
//
// FKanshouEntity is a read-only snapshot of that record: build it on the
// stack, Load, read, drop it. Later changes to the record are not seen
// until the next Load.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "geometry/vector.h"
#include "store/entity_classes.h"
#include "store/store.h"

// The first live entity of class 95 in the current store (any layer, no
// display-mask filtering): the stored record itself, not a copy. Null when
// the store holds none.
Index* FindInterventionRecord();

// The hit subrecords of a record, gathered in one walk along it: entry n-1
// of a list is the data of the n-th subrecord of its kind (null where a node
// carries none). Reading hit a through "the n-th subrecord of a kind" would
// walk the record from its head for every hit, which makes every step over
// the hits quadratic in their number. Valid while the record is unchanged.
struct KanshouRecordNodes {
  std::vector<const void*> numbers;   // `number`
  std::vector<const void*> ids;       // `ino`
  std::vector<const void*> names;     // `string`
  std::vector<const void*> values;    // `int`
  std::vector<const void*> points;    // `loc`
  std::vector<const void*> excluded;  // `chgidx`

  // The n-th entry (1-based) of a list copied into `out` (`size` bytes);
  // false when the list is shorter or the entry has no data.
  static bool Read(const std::vector<const void*>& list, int32_t n, void* out, size_t size);
  // The n-th text of a list; false when there is none.
  static bool ReadText(const std::vector<const void*>& list, int32_t n, std::string* out);
};
KanshouRecordNodes GatherKanshouRecord(const Index* record);

// One interfering pair of the result. A new pair has all numbers 0, empty
// names and the position (0, 0, 0).
struct KanshouPair {
  int32_t number = 0;         // the pair number
  EntityId id1 = 0;           // the smaller element id
  EntityId id2 = 0;           // the larger element id
  std::string name1;          // name of the first element, Shift-JIS
  std::string name2;          // name of the second element, Shift-JIS
  Point3d position{0, 0, 0};  // contact position
  int32_t value1 = 0;         // the pair's first `int`, or 0
  int32_t value2 = 0;         // the pair's second `int`, or 0
};

class FKanshouEntity {
 public:
  // An excluded pair: smaller id, larger id, as stored.
  using Exclusion = std::pair<EntityId, EntityId>;

  FKanshouEntity() = default;
  virtual ~FKanshouEntity();
  FKanshouEntity(const FKanshouEntity&) = delete;
  FKanshouEntity& operator=(const FKanshouEntity&) = delete;

  // Back to the empty view: lastNumber 0, every owned pair deleted, pairs
  // emptied (its capacity kept) and exclusions emptied.
  void Clear();

  // Clear, then fill the view from the record of the current store. 1 when a
  // record was found (even one without pairs), 0 when there is none (the
  // view stays empty). A pair that lacks a name, an id or its position is
  // left out; the pairs after it still load.
  int Load();

  // The first pair in list order with this number, or null. Borrowed: valid
  // until the next Clear, Load or the end of the object.
  KanshouPair* FindById(int32_t number) const;

  // The pair whose position lies nearest to the point in plan (x and y
  // only); among equally near pairs the first in list order. Null when
  // there are no pairs. Borrowed like FindById's answer.
  KanshouPair* FindNearest(const Point3d& point) const;

  int32_t lastNumber = 0;           // `indexcount`, 0 when absent
  std::vector<KanshouPair*> pairs;  // owned, in record order
  std::set<Exclusion> exclusions;   // from `chgidx`, unsigned order

 private:
  int LoadRecord();
};
