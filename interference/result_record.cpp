/*
 * Turns the stored interference record into an in-memory view and answers look-ups on it. Loading
 * finds the record, walks its subrecord chain once to sort the data pointers by kind, then
 * assembles pairs and exclusions by index from those lists. The pointers refer into the record
 * itself, so the record must not change between the walk and the last read. The finished view
 * holds its own copies, which the searches by number and by position scan in list order.
 */
#include "interference/result_record.h"

#include <cmath>
#include <cstring>
#include <new>

#include "store/dictionary.h"
#include "store/search.h"

namespace {

// Copies a fixed-size block out of the n-th subrecord of a kind; false when
// the entity has no such subrecord. The node's data may be unaligned for the
// target type, so it is copied byte by byte.
bool ReadBlock(Index* entity, int32_t kind, int32_t n, void* out, size_t size) {
  void* data = nullptr;
  if (GetSubrecordData(entity, kind, n, &data) != 0 || data == nullptr) return false;
  std::memcpy(out, data, size);
  return true;
}

// Height is ignored: points (0, 0, 0) and (3, 4, 9) are 5 apart.
double PlanDistance(const Point3d& a, const Point3d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

KanshouRecordNodes GatherKanshouRecord(const Index* record) {
  KanshouRecordNodes nodes;
  if (record == nullptr) return nodes;
  for (const SubrecordNode* node = record->firstSubrecord; node != nullptr; node = node->next) {
    std::vector<const void*>* list = nullptr;
    switch (static_cast<int32_t>(node->kind)) {
      case kKindNumber:
        list = &nodes.numbers;
        break;
      case kKindIno:
        list = &nodes.ids;
        break;
      case kKindString:
        list = &nodes.names;
        break;
      case kKindInt:
        list = &nodes.values;
        break;
      case kKindLoc:
        list = &nodes.points;
        break;
      case kKindChgidx:
        list = &nodes.excluded;
        break;
      default:
        break;
    }
    // A node without data is still pushed, as null, so the entries after it keep their index.
    if (list != nullptr) list->push_back(node->data);
  }
  return nodes;
}

bool KanshouRecordNodes::Read(const std::vector<const void*>& list, int32_t n, void* out, size_t size) {
  // The range test comes first because n = 0 would otherwise index before the start of the list.
  if (n < 1 || static_cast<size_t>(n) > list.size() || list[n - 1] == nullptr) return false;
  std::memcpy(out, list[n - 1], size);
  return true;
}

bool KanshouRecordNodes::ReadText(const std::vector<const void*>& list, int32_t n, std::string* out) {
  if (n < 1 || static_cast<size_t>(n) > list.size() || list[n - 1] == nullptr) return false;
  out->assign(static_cast<const char*>(list[n - 1]));
  return true;
}

Index* FindInterventionRecord() {
  EntityId id = 0;
  Index* cursor = nullptr;
  if (FindEntity(kSearchFirst, 0, kClassIntervention, 0, &id, &cursor) != 0) return nullptr;
  return cursor;
}

FKanshouEntity::~FKanshouEntity() {
  Clear();
  std::vector<KanshouPair*>().swap(pairs);
}

void FKanshouEntity::Clear() {
  lastNumber = 0;
  for (KanshouPair* pair : pairs) delete pair;
  pairs.clear();
  exclusions.clear();
}

int FKanshouEntity::Load() {
  try {
    return LoadRecord();
  } catch (const std::bad_alloc&) {
    // Out of memory: no partial view; callers see no result at all.
    Clear();
    return 0;
  }
}

int FKanshouEntity::LoadRecord() {
  // Clearing before the search means a store without a record leaves an empty view, not the
  // previous one.
  Clear();
  Index* record = FindInterventionRecord();
  if (record == nullptr) return 0;

  int32_t count = 0;
  if (ReadBlock(record, kKindIndexcount, 1, &count, sizeof count)) lastNumber = count;

  // Pair a is number a, ino/string/int 2a-1 and 2a, and loc a. Counting by
  // the `number` subrecords keeps a damaged record from looping or reading
  // past what it holds: every other look-up simply fails.
  const KanshouRecordNodes nodes = GatherKanshouRecord(record);
  const auto numbers = static_cast<int32_t>(nodes.numbers.size());
  pairs.reserve(nodes.numbers.size());
  for (int32_t a = 1; a <= numbers; ++a) {
    int32_t number = 0;
    // A missing number ends the loop, whereas the other gaps below skip just this pair.
    if (!KanshouRecordNodes::Read(nodes.numbers, a, &number, sizeof number)) break;
    KanshouPair pair;
    pair.number = number;
    double loc[3] = {0, 0, 0};
    // Indexes derive from a, not from the pairs loaded so far, so a skipped pair shifts nothing: a
    // = 3 reads names and ids 5 and 6 and point 3.
    if (!KanshouRecordNodes::ReadText(nodes.names, 2 * a - 1, &pair.name1) ||
        !KanshouRecordNodes::ReadText(nodes.names, 2 * a, &pair.name2) ||
        !KanshouRecordNodes::Read(nodes.ids, 2 * a - 1, &pair.id1, sizeof pair.id1) ||
        !KanshouRecordNodes::Read(nodes.ids, 2 * a, &pair.id2, sizeof pair.id2) ||
        !KanshouRecordNodes::Read(nodes.points, a, loc, sizeof loc))
      continue;
    pair.position = Point3d{loc[0], loc[1], loc[2]};
    int32_t v1 = 0;
    int32_t v2 = 0;
    // Both values are taken or neither; with one of them missing, both stay 0.
    if (KanshouRecordNodes::Read(nodes.values, 2 * a - 1, &v1, sizeof v1) &&
        KanshouRecordNodes::Read(nodes.values, 2 * a, &v2, sizeof v2)) {
      pair.value1 = v1;
      pair.value2 = v2;
    }
    // The slot exists before the pair is allocated, so the vector owns the pair at once. If the
    // allocation throws, the slot stays null, which Clear can delete harmlessly.
    pairs.push_back(nullptr);
    pairs.back() = new KanshouPair(std::move(pair));
  }

  const auto excluded = static_cast<int32_t>(nodes.excluded.size());
  for (int32_t b = 1; b <= excluded; ++b) {
    EntityId ids[2] = {0, 0};
    if (!KanshouRecordNodes::Read(nodes.excluded, b, ids, sizeof ids)) break;
    // The set collapses repeated exclusions into one.
    exclusions.insert(Exclusion(ids[0], ids[1]));
  }
  return 1;
}

KanshouPair* FKanshouEntity::FindById(int32_t number) const {
  for (KanshouPair* pair : pairs)
    if (pair->number == number) return pair;
  return nullptr;
}

KanshouPair* FKanshouEntity::FindNearest(const Point3d& point) const {
  KanshouPair* best = nullptr;
  double bestDistance = 0;
  for (KanshouPair* pair : pairs) {
    const double d = PlanDistance(pair->position, point);
    // The strict comparison keeps the earlier pair on a tie, and the null test accepts the first
    // pair whatever its distance.
    if (best == nullptr || d < bestDistance) {
      best = pair;
      bestDistance = d;
    }
  }
  return best;
}
