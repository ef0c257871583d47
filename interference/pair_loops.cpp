#include "interference/pair_loops.h"

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/database.h"
#include "interference/broad_phase.h"
#include "interference/check_groups.h"
#include "interference/element_test.h"
#include "interference/entity_test.h"
#include "interference/grouping_filter.h"
#include "interference/kanshou_command.h"
#include "interference/refer_list.h"
#include "interference/result_record.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/search.h"
#include "store/store.h"

namespace {

PairSearch g_pairSearch = PairSearch::kBroadPhase;

// The entities of a group in list order. The list's own cursor is left
// alone, so a caller walking the list keeps its place.
std::vector<Index*> Members(FReferEntityList* list) {
  std::vector<Index*> out;
  if (list == nullptr) return out;
  FReferEntityList copy(*list);
  for (Index* e = copy.GetFirst(); e != nullptr; e = copy.GetNext()) out.push_back(e);
  return out;
}

uint64_t IdOf(const Index* e) { return e != nullptr ? EntityIdOf(*e) : 0; }

// The element's system number (0 = none), kept in the upper half of the
// record's layer word.
uint32_t SystemNumberOf(const Index* e) { return e->layerHigh; }

bool IsHanger(const Index* e) { return e->classNo == kHangerClass && e->variant == kHangerVariant; }
bool IsDamper(const Index* e) { return e->classNo == kDuctElementClass && e->variant == kDamperVariant; }
bool IsPipeOrDuct(const Index* e) { return e->classNo == kClassPipe || e->classNo == kDuctElementClass; }

// The pair of owners, each element standing for itself when it has none.
KanshouKey OwnerPair(uint64_t idA, uint64_t ownerA, uint64_t idB, uint64_t ownerB) {
  return KanshouKey(ownerA != 0 ? ownerA : idA, ownerB != 0 ? ownerB : idB);
}

int32_t SaturatedProduct(size_t a, size_t b) {
  if (a != 0 && b > static_cast<size_t>(INT_MAX) / a) return INT_MAX;
  return static_cast<int32_t>(a * b);
}

// The frame every loop shares: the record, its hit count, the status text
// and the progress; the hit writer under the grouping condition; the count
// stored at the end. A hit that cannot be written ends the loop as ESC
// does, and its store status becomes the loop's answer.
class PairLoopFrame {
 public:
  PairLoopFrame(UCmd_T_Kanshou* command, Index* record) : command_(command), record_(record) {
    if (GetSubrecord(record_, kKindIndexcount, 1, &count_) != 0) count_ = 0;
  }

  // Status text with the label and the progress over `total` steps.
  void Start(bool elementWording, const char* label, int32_t total) {
    const std::string name = label != nullptr ? label : "";
    std::string text;
    if (IsEngMode())
      text = (elementWording ? "Checking element interference between " : "Checking interference between ") + name +
             "  <ESC>: Cancel";
    else
      text = name + Jp(elementWording ? "の要素の干渉検査中(ESC:中止)" : "の干渉検査中(ESC:中止)");
    SBarSetText(text.c_str());
    SBarStartProgress(0, total, 1);
  }

  // Passes `steps` more pairs that count as steps. True when the loop must
  // end: the user pressed ESC, or a hit could not be written (the store is
  // out of memory: the pairs after it would fail the same way). The
  // position is shown after the first step and then whenever
  // kPairLoopProgressPairs more steps have passed.
  bool Advance(int64_t steps) {
    position_ += steps;
    if (failed_ != kDbOk) return true;
    if (steps == 0 || (reported_ && position_ - reportedAt_ < kPairLoopProgressPairs)) return false;
    return Report();
  }

  // Writes the hit unless the grouping filter holds it back.
  void Hit(const KanshouKey& pair, const Point3d& contact) {
    if (command_ != nullptr && command_->m_bGrouping != 0 && !PassesGroupFilter(pair, command_->m_runMap)) return;
    const int32_t status = WriteKanshouHit(record_, pair.first, pair.second, contact, &count_);
    if (status == kDbOk)
      written_ = true;
    else if (failed_ == kDbOk)
      failed_ = status;
  }

  // Stores the count when a hit was written and ends the progress. The
  // first failed write of a hit, else that of the count, or kLoopDone.
  int Finish() {
    const DbStatus status = written_ ? SetSubrecords(record_, kKindIndexcount, {&count_}) : kDbOk;
    // The position reached, unless the user's ESC already ended the loop.
    if (!cancelled_ && position_ != reportedAt_) (void)SBarSetPosProgress(Clamped());
    SBarEndProgress();
    if (failed_ != kDbOk) return failed_;
    return status != kDbOk ? status : kLoopDone;
  }

 private:
  int Clamped() const { return static_cast<int>(std::min<int64_t>(position_, INT_MAX)); }
  bool Report() {
    reported_ = true;
    reportedAt_ = position_;
    cancelled_ = SBarSetPosProgress(Clamped()) != 0;
    return cancelled_;
  }

  UCmd_T_Kanshou* command_;
  Index* record_;
  int64_t position_ = 0;    // steps passed
  int64_t reportedAt_ = 0;  // the position last shown
  bool reported_ = false;
  bool cancelled_ = false;
  int32_t count_ = 0;
  bool written_ = false;
  DbStatus failed_ = kDbOk;  // the first hit that could not be written
};

// The inner elements of a loop that one outer element is tested against:
// with the broad phase, those whose boxes may meet the outer element's,
// else all of them; ascending places in the inner list, so that the pairs
// come in the order of the plain loops. Everything left out is apart.
class InnerCandidates {
 public:
  explicit InnerCandidates(const std::vector<Index*>& inner) {
    if (g_pairSearch == PairSearch::kAllPairs) {
      all_.resize(inner.size());
      for (uint32_t i = 0; i < all_.size(); ++i) all_[i] = i;
      return;
    }
    std::vector<ElementBox> boxes;
    boxes.reserve(inner.size());
    for (const Index* e : inner) boxes.push_back(ComputeElementBox(e));
    tree_ = std::make_unique<ElementBoxTree>(std::move(boxes));
  }

  bool AllPairs() const { return tree_ == nullptr; }

  // The box of an outer element; unused in all-pairs mode.
  static ElementBox BoxOf(const Index* e) {
    return g_pairSearch == PairSearch::kAllPairs ? ElementBox{} : ComputeElementBox(e);
  }
  // The box of the inner element at `place` (broad phase only).
  const ElementBox& InnerBox(size_t place) const { return tree_->box(place); }

  const std::vector<uint32_t>& For(const ElementBox& outer) {
    if (tree_ == nullptr) return all_;
    tree_->Query(outer, &places_);
    return places_;
  }

 private:
  std::vector<uint32_t> all_;
  std::unique_ptr<ElementBoxTree> tree_;
  std::vector<uint32_t> places_;
};

// The candidates after place i within one group: the outer element's own
// box against the group's tree.
const uint32_t* LaterCandidates(InnerCandidates* candidates, size_t i, const uint32_t** end) {
  const std::vector<uint32_t>& places =
      candidates->AllPairs() ? candidates->For(ElementBox{}) : candidates->For(candidates->InnerBox(i));
  const uint32_t* first = std::upper_bound(places.data(), places.data() + places.size(), static_cast<uint32_t>(i));
  *end = places.data() + places.size();
  return first;
}

// The four run links of a pipe or duct: the first numbers of its run's
// first two main-pipe records and first two end-pipe records.
struct RunLinks {
  uint64_t main1 = 0, main2 = 0, end1 = 0, end2 = 0;
};

// The run that a pipe or duct names with its first `ino`; null when it is
// not a pipe or duct, names none, or the run is not found.
Index* FindRun(const Index* element) {
  if (!IsPipeOrDuct(element)) return nullptr;
  uint64_t runId = 0;
  if (GetSubrecord(element, kKindIno, 1, &runId) != 0 || runId == 0) return nullptr;
  Index* run = nullptr;
  if (FindEntityByNumber(runId, &run) != 0) return nullptr;
  return run;
}

uint64_t FirstLink(const Index* run, int32_t kind, int32_t n) {
  MkanRecord rec{};
  if (GetSubrecord(run, kind, n, &rec) != 0) return 0;
  return rec.kanidx;
}

RunLinks ReadRunLinks(const Index* element) {
  RunLinks links;
  const Index* run = FindRun(element);
  if (run == nullptr) return links;
  links.main1 = FirstLink(run, kKindMkan, 1);
  links.main2 = FirstLink(run, kKindMkan, 2);
  links.end1 = FirstLink(run, kKindEkan, 1);
  links.end2 = FirstLink(run, kKindEkan, 2);
  return links;
}

// True when a record of `kind` (1 or 2) of the run starts with one of the
// two links; a link of 0 matches nothing.
bool RunRecordStartsWith(const Index* run, int32_t kind, uint64_t link1, uint64_t link2) {
  for (int32_t n = 1; n <= 2; ++n) {
    const uint64_t first = FirstLink(run, kind, n);
    if (first == 0) continue;
    if (first == link1 || first == link2) return true;
  }
  return false;
}

// Two pipes of one system whose runs join, end to main: y's run ends at a
// main link of x's run, or starts from one of its end links.
bool RunsJoin(const RunLinks& x, const Index* y) {
  const Index* run = FindRun(y);
  if (run == nullptr) return false;
  if (x.main1 != 0 && RunRecordStartsWith(run, kKindEkan, x.main1, x.main2)) return true;
  if (x.end1 != 0 && RunRecordStartsWith(run, kKindMkan, x.end1, x.end2)) return true;
  return false;
}

// True when the kinds of the two subrecord lists agree one by one as far
// as the shorter list reaches.
bool SubrecordKindsAgree(const Index* x, const Index* y) {
  const SubrecordNode* a = x->firstSubrecord;
  const SubrecordNode* b = y->firstSubrecord;
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next)
    if (a->kind != b->kind) return false;
  return true;
}

// A hanger must not be reported against the slabs of the architecture
// figures nor against the inserts cast into them.
bool IsHangerSupport(UCmd_T_Kanshou* command, const Index* b) {
  if (b->variant == kVariantArchitecture) {
    std::string name;
    if (GetPartHeadName(b, &name) && name == JpEn("スラブ", "Slab")) return true;
  }
  const Database* db = command != nullptr ? command->GetDatabase() : nullptr;
  if (db == nullptr) db = GetCurrentDatabase();
  if (db != nullptr && db->GetLayerName(b->layer & 0xffff) == JpEn("インサート", "Insert")) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Owners.

uint64_t GetOwnerHead(UCmd_T_Kanshou* command, const Index* element, bool onlyShapeHeads) {
  if (element == nullptr) return 0;
  const uint64_t id = IdOf(element);
  std::map<uint64_t, uint64_t>* cache = nullptr;
  if (command != nullptr) cache = onlyShapeHeads ? &command->m_shapeOwnerCache : &command->m_ownerCache;
  if (cache != nullptr) {
    auto it = cache->find(id);
    if (it != cache->end()) return it->second;
  }

  uint64_t answer = 0;
  if (element->classNo == kClassSurface) {
    // Follow the second link of each member's `group` to the part head.
    // Links of a damaged drawing may form a ring without a head: a member
    // met again ends the walk without owner.
    std::set<uint64_t> visited{id};
    const Index* current = element;
    uint64_t reached = 0;
    for (;;) {
      GroupLinks links{};
      if (GetSubrecord(current, kKindGroup, 1, &links) != 0) {
        answer = reached;
        break;
      }
      const uint64_t next = links.prev;  // the record's second number
      Index* found = nullptr;
      if (next == 0 || !visited.insert(next).second || FindEntityByNumber(next, &found) != 0 || found == nullptr) {
        answer = 0;
        break;
      }
      if (found->classNo == kClassPartHead) {
        answer = onlyShapeHeads && found->variant != kVariantShape ? 0 : IdOf(found);
        break;
      }
      reached = IdOf(found);
      current = found;
    }
  }
  if (cache != nullptr) (*cache)[id] = answer;
  return answer;
}

uint64_t GetOwnerKey(UCmd_T_Kanshou* command, const Index* element) { return GetOwnerHead(command, element, true); }

void SeedSkipSet(UCmd_T_Kanshou* command, const KanshouPairSet& connected, KanshouPairSet* skip) {
  if (skip == nullptr) return;
  for (const KanshouKey& pair : connected) {
    Index* a = nullptr;
    Index* b = nullptr;
    const uint64_t ownerA = FindEntityByNumber(pair.first, &a) == 0 ? GetOwnerKey(command, a) : 0;
    const uint64_t ownerB = FindEntityByNumber(pair.second, &b) == 0 ? GetOwnerKey(command, b) : 0;
    if (ownerA == 0 && ownerB == 0)
      skip->insert(pair);
    else
      skip->insert(OwnerPair(pair.first, ownerA, pair.second, ownerB));
  }
}

bool IsPairSkipped(UCmd_T_Kanshou* /*command*/, const KanshouPairSet& set, const KanshouKey& pair) {
  return set.count(pair) != 0;
}

// ---------------------------------------------------------------------------
// The hit writer.

int32_t WriteKanshouHit(Index* record, uint64_t id1, uint64_t id2, const Point3d& contact, int32_t* count) {
  if (record == nullptr || count == nullptr) return kStAddSubrecordsNullEntity;
  const KanshouKey pair(id1, id2);
  const int32_t number = *count + 1;
  // Each append adds the last subrecord of its kind; `appended` counts the
  // ones that went in (counting the record's subrecords for every hit would
  // make a check with many hits quadratic).
  int appended = 0;
  DbStatus st = AddSubrecords(record, kKindIno, {&pair.first});
  if (st == 0) {
    appended = 1;
    st = AddSubrecords(record, kKindIno, {&pair.second});
  }
  if (st == 0) {
    appended = 2;
    st = AddSubrecords(record, kKindLoc, {&contact});
  }
  if (st == 0) {
    appended = 3;
    st = AddSubrecords(record, kKindNumber, {&number});
  }
  if (st != 0) {
    // A hit without its number would shift the pairing of every later hit
    // in the record: take back what was appended.
    if (appended >= 3) DeleteSubrecord(record, kKindLoc, CountSubrecords(record, kKindLoc));
    for (int k = std::min(appended, 2); k > 0; --k)
      DeleteSubrecord(record, kKindIno, CountSubrecords(record, kKindIno));
    return st;
  }
  *count = number;
  return 0;
}

// ---------------------------------------------------------------------------
// The loops.

int CheckTwoGroups(UCmd_T_Kanshou* command, FReferEntityList* first, FReferEntityList* second,
                   FReferEntityList* sleeves, const char* label, const KanshouPairSet& connected) {
  Index* record = FindInterventionRecord();
  if (record == nullptr) return kLoopNoRecord;
  const std::vector<Index*> groupA = Members(first);
  const std::vector<Index*> groupB = Members(second);
  PairLoopFrame frame(command, record);
  frame.Start(true, label, SaturatedProduct(groupA.size(), groupB.size()));

  KanshouPairSet skip;
  SeedSkipSet(command, connected, &skip);
  InnerCandidates candidates(groupA);
  int64_t hangersInA = 0;
  for (const Index* a : groupA)
    if (a->variant == kHangerVariant) ++hangersInA;
  for (Index* b : groupB) {
    const uint64_t idB = IdOf(b);
    const uint64_t ownerB = GetOwnerKey(command, b);
    // Hangers against a support of b count no step.
    const bool support = hangersInA != 0 && IsHangerSupport(command, b);
    const int64_t rowSteps = static_cast<int64_t>(groupA.size()) - (support ? hangersInA : 0);
    int64_t counted = 0;
    for (const uint32_t place : candidates.For(InnerCandidates::BoxOf(b))) {
      Index* a = groupA[place];
      if (a->variant == kHangerVariant && support) continue;
      const uint64_t idA = IdOf(a);
      const KanshouKey pair(idA, idB);
      const KanshouKey owners = OwnerPair(idA, GetOwnerKey(command, a), idB, ownerB);
      if (!IsPairSkipped(command, skip, owners)) {
        Point3d contact{0, 0, 0};
        if (CheckElementPair(command, a, b, sleeves, &contact) == kElementsMeet) {
          if (!(owners == pair)) skip.insert(owners);
          frame.Hit(pair, contact);
        }
      }
      ++counted;
      if (frame.Advance(1)) return frame.Finish();  // cancelled or failed: every loop ends
    }
    if (frame.Advance(rowSteps - counted)) return frame.Finish();
  }
  return frame.Finish();
}

int CheckGroupPairs(UCmd_T_Kanshou* command, FReferEntityList* group, const char* label,
                    const KanshouPairSet& connected) {
  const std::vector<Index*> members = Members(group);
  if (members.empty()) return kLoopDone;
  Index* record = FindInterventionRecord();
  if (record == nullptr) return kLoopNoRecord;
  const size_t n = members.size();
  PairLoopFrame frame(command, record);
  frame.Start(false, label, SaturatedProduct(n, n + 1) / 2);

  KanshouPairSet skip;
  SeedSkipSet(command, connected, &skip);
  // Steps of each row: every later pair but those of two elements of one
  // owner (an element standing twice counts).
  std::vector<uint64_t> owners(n);
  std::vector<int64_t> rowSteps(n);
  {
    std::unordered_map<uint64_t, int64_t> ownerAfter;
    std::unordered_map<uint64_t, int64_t> idAfter;
    for (size_t i = n; i-- > 0;) {
      owners[i] = GetOwnerKey(command, members[i]);
      const uint64_t id = IdOf(members[i]);
      const auto o = ownerAfter.find(owners[i]);
      const auto d = idAfter.find(id);
      const int64_t sameOwner = o != ownerAfter.end() ? o->second : 0;
      const int64_t sameId = d != idAfter.end() ? d->second : 0;
      rowSteps[i] = static_cast<int64_t>(n - 1 - i) - (sameOwner - sameId);
      ++ownerAfter[owners[i]];
      ++idAfter[id];
    }
  }
  InnerCandidates candidates(members);
  for (size_t i = 0; i < n; ++i) {
    Index* x = members[i];
    const uint64_t idX = IdOf(x);
    const uint64_t ownerX = owners[i];
    int64_t counted = 0;
    const uint32_t* end = nullptr;
    for (const uint32_t* c = LaterCandidates(&candidates, i, &end); c != end; ++c) {
      Index* y = members[*c];
      const uint64_t idY = IdOf(y);
      if (idX != idY) {
        const uint64_t ownerY = owners[*c];
        // Surfaces of one shape, and elements without a shape, are never
        // tested against each other here.
        if (ownerX == ownerY) continue;
        const KanshouKey pair(idX, idY);
        const KanshouKey ownerPair = OwnerPair(idX, ownerX, idY, ownerY);
        if (!IsPairSkipped(command, skip, ownerPair)) {
          Point3d contact{0, 0, 0};
          if (EntitiesInterfere(x, y, &contact, CheckTessellation(command)) == kElementsMeet) {
            skip.insert(ownerPair);
            frame.Hit(pair, contact);
          }
        }
      }
      ++counted;
      if (frame.Advance(1)) return frame.Finish();  // cancelled or failed: every loop ends
    }
    if (frame.Advance(rowSteps[i] - counted)) return frame.Finish();
  }
  return frame.Finish();
}

int CheckSleevesAgainstGroup(UCmd_T_Kanshou* command, FReferEntityList* sleeves, FReferEntityList* group,
                             const char* label, const KanshouPairSet& connected) {
  Index* record = FindInterventionRecord();
  if (record == nullptr) return kLoopNoRecord;
  const std::vector<Index*> sleeveList = Members(sleeves);
  const std::vector<Index*> groupB = Members(group);
  PairLoopFrame frame(command, record);
  frame.Start(true, label, SaturatedProduct(sleeveList.size(), groupB.size()));

  // A sleeve that is b itself counts no step.
  std::unordered_map<uint64_t, int64_t> sleeveIds;
  for (const Index* s : sleeveList) ++sleeveIds[IdOf(s)];
  InnerCandidates candidates(sleeveList);
  for (Index* b : groupB) {
    const uint64_t idB = IdOf(b);
    const auto self = sleeveIds.find(idB);
    const int64_t rowSteps = static_cast<int64_t>(sleeveList.size()) - (self != sleeveIds.end() ? self->second : 0);
    int64_t counted = 0;
    for (const uint32_t place : candidates.For(InnerCandidates::BoxOf(b))) {
      Index* s = sleeveList[place];
      const uint64_t idS = IdOf(s);
      if (idS == idB) continue;
      const KanshouKey pair(idS, idB);
      if (!IsPairSkipped(command, connected, pair)) {
        Point3d contact{0, 0, 0};
        if (CheckSleeveAgainstElement(command, s, b, &contact) == kElementsMeet) frame.Hit(pair, contact);
      }
      ++counted;
      if (frame.Advance(1)) return frame.Finish();  // cancelled or failed: every loop ends
    }
    if (frame.Advance(rowSteps - counted)) return frame.Finish();
  }
  return frame.Finish();
}

int CheckSleeveGroupPairs(UCmd_T_Kanshou* command, FReferEntityList* sleeves, const char* label,
                          const KanshouPairSet& connected) {
  Index* record = FindInterventionRecord();
  if (record == nullptr) return kLoopNoRecord;
  const std::vector<Index*> members = Members(sleeves);
  const size_t n = members.size();
  PairLoopFrame frame(command, record);
  frame.Start(false, label, SaturatedProduct(n, n + 1) / 2);

  InnerCandidates candidates(members);
  for (size_t i = 0; i < n; ++i) {
    Index* x = members[i];
    const uint64_t idX = IdOf(x);
    int64_t counted = 0;
    const uint32_t* end = nullptr;
    for (const uint32_t* c = LaterCandidates(&candidates, i, &end); c != end; ++c) {
      Index* y = members[*c];
      const uint64_t idY = IdOf(y);
      const KanshouKey pair(idX, idY);
      if (idX != idY && !IsPairSkipped(command, connected, pair)) {
        Point3d contact{0, 0, 0};
        if (CheckSleeveAgainstElement(command, y, x, &contact) == kElementsMeet) frame.Hit(pair, contact);
      }
      ++counted;
      if (frame.Advance(1)) return frame.Finish();  // cancelled or failed: every loop ends
    }
    if (frame.Advance(static_cast<int64_t>(n - 1 - i) - counted)) return frame.Finish();
  }
  return frame.Finish();
}

int CheckRunGroupPairs(UCmd_T_Kanshou* command, FReferEntityList* group, int mode, const char* label,
                       const KanshouPairSet& connected) {
  const std::vector<Index*> members = Members(group);
  if (members.empty()) return kLoopDone;
  Index* record = FindInterventionRecord();
  if (record == nullptr) return kLoopNoRecord;
  const size_t n = members.size();
  PairLoopFrame frame(command, record);
  frame.Start(false, label, SaturatedProduct(n, n + 1) / 2);

  const bool withinSystem = command != nullptr && command->m_bWithinSystem != 0;
  FReferEntityList noSleeves;
  InnerCandidates candidates(members);
  for (size_t i = 0; i < n; ++i) {
    Index* x = members[i];
    const uint64_t idX = IdOf(x);
    const uint32_t systemX = SystemNumberOf(x);
    RunLinks links;
    if (withinSystem) links = ReadRunLinks(x);
    int64_t counted = 0;
    const uint32_t* end = nullptr;
    for (const uint32_t* c = LaterCandidates(&candidates, i, &end); c != end; ++c) {
      Index* y = members[*c];
      const uint64_t idY = IdOf(y);
      const uint32_t systemY = SystemNumberOf(y);
      bool test = false;
      const bool eligible =
          idX != idY && (IsHanger(x) || systemX != 0) && (IsHanger(y) || systemY != 0) && !(IsHanger(x) && IsHanger(y));
      if (eligible) {
        if (systemX != systemY) {
          test = true;
        } else if (withinSystem && mode == kRunLoopPipes && x->variant == y->variant &&
                   GetNthSubrecordKind(x, 1) == GetNthSubrecordKind(y, 1)) {
          // Pipes of one system are tested against each other only when
          // their runs do not join and their make-up agrees.
          test = !RunsJoin(links, y) && SubrecordKindsAgree(x, y);
        }
      }
      if (test) {
        const KanshouKey pair(idX, idY);
        if (!IsPairSkipped(command, connected, pair)) {
          Point3d contact{0, 0, 0};
          int result = kElementsApart;
          if (IsHanger(x) && IsDamper(y))
            result = CheckElementPair(command, y, x, &noSleeves, &contact);
          else if (IsHanger(y) && IsDamper(x))
            result = CheckElementPair(command, x, y, &noSleeves, &contact);
          else
            result = EntitiesInterfere(x, y, &contact, CheckTessellation(command));
          if (result == kElementsMeet) frame.Hit(pair, contact);
        }
      }
      ++counted;
      if (frame.Advance(1)) return frame.Finish();  // cancelled or failed: every loop ends
    }
    if (frame.Advance(static_cast<int64_t>(n - 1 - i) - counted)) return frame.Finish();
  }
  return frame.Finish();
}

// ---------------------------------------------------------------------------
// The pair search.

void SetPairSearch(PairSearch search) { g_pairSearch = search; }
PairSearch GetPairSearch() { return g_pairSearch; }
