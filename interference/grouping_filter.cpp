#include "interference/grouping_filter.h"

#include <algorithm>
#include <cstring>

#include "interference/connected_runs.h"
#include "interference/result_record.h"
#include "store/dictionary.h"
#include "store/store.h"

namespace {

// The run of a rack: its members (CollectRackGroup) plus the rack itself,
// and the key of the run in the run map. The key is the run's part head;
// a run whose group links reach no part head is keyed by its smallest
// entity id instead, which every piece of that run shares, so that two
// headless runs never fall into one entry.
struct RackRun {
  uint64_t head = 0;
  std::set<uint64_t> members;
};

RackRun DescribeRun(Index* rack, uint64_t rackId) {
  RackRun run;
  CollectRackGroup(rack, &run.members);
  run.members.insert(rackId);
  uint64_t head = 0;
  FindRackGroupHead(rack, &head);
  run.head = head != 0 ? head : *run.members.begin();
  return run;
}

// True when a pair recorded for the run has `partner` as its second
// (first, when `second` is false) element.
bool HasPartner(const KanshouRackRun& entry, uint64_t partner, bool second) {
  for (const KanshouKey& key : entry.hits)
    if ((second ? key.second : key.first) == partner) return true;
  return false;
}

// The run entry of a rack's element; a run new to the map gets its members
// (*isNew then true).
KanshouRackRun& RunEntry(KanshouRunMap& runMap, Index* rack, uint64_t id, bool* isNew) {
  RackRun run = DescribeRun(rack, id);
  auto [it, inserted] = runMap.try_emplace(run.head);
  if (inserted) it->second.members = std::move(run.members);
  *isNew = inserted;
  return it->second;
}

}  // namespace

bool PassesGroupFilter(const KanshouKey& pair, KanshouRunMap& runMap) {
  const uint64_t a = pair.first;
  const uint64_t b = pair.second;
  bool aMetRack = false;

  if (Index* rackA = FindRack(a)) {
    bool isNew = false;
    KanshouRackRun& entry = RunEntry(runMap, rackA, a, &isNew);
    // The same partner met this run before: one hit stands for the run.
    const bool samePartner = !isNew && HasPartner(entry, b, true);
    entry.hits.insert(pair);
    if (samePartner) return false;
    aMetRack = true;
  }

  if (Index* rackB = FindRack(b)) {
    bool isNew = false;
    KanshouRackRun& entry = RunEntry(runMap, rackB, b, &isNew);
    const bool samePartner = !isNew && !aMetRack && HasPartner(entry, a, false);
    entry.hits.insert(pair);
    if (!isNew && (aMetRack || samePartner)) return false;
  }
  return true;
}

void SetKanshouColour(UCmd_T_Kanshou* command, int on) {
  ColourInterferingRuns(on);
  if (command == nullptr) return;
  command->m_nColourState = on;

  Index* chain = nullptr;
  for (const auto& [head, entry] : command->m_runMap)
    for (uint64_t rack : entry.members) SetRunTempColor(&chain, rack, on);
  if (chain != nullptr && AddEntityChain(chain) != 0) FreeEntityChain(chain);
}

void RemoveRackRunColours(UCmd_T_Kanshou* command) {
  if (command == nullptr || command->m_bGrouping == 0) return;
  Index* record = FindInterventionRecord();
  if (record == nullptr) return;

  // Only the elements of hits: the ino subrecords of the exclusions' pairs
  // are not kept here (they live in chgidx).
  std::set<uint64_t> racks;
  const int32_t elements = 2 * CountSubrecords(record, kKindNumber);
  for (int32_t n = 1; n <= elements; ++n) {
    void* data = nullptr;
    if (GetSubrecordData(record, kKindIno, n, &data) != 0 || data == nullptr) break;
    uint64_t id = 0;
    std::memcpy(&id, data, sizeof id);
    if (Index* rack = FindRack(id)) {
      CollectRackGroup(rack, &racks);
      racks.insert(id);
    }
  }

  Index* chain = nullptr;
  for (uint64_t rack : racks) SetRunTempColor(&chain, rack, 0);
  if (chain != nullptr && AddEntityChain(chain) != 0) FreeEntityChain(chain);
}

void WidenExclusionPair(uint64_t a, uint64_t b, std::set<KanshouKey>* pairs) {
  if (pairs == nullptr) return;
  if (Index* rackA = FindRack(a)) {
    std::set<uint64_t> members;
    CollectRackGroup(rackA, &members);
    members.insert(a);
    for (uint64_t m : members) pairs->insert(KanshouKey(m, b));
  }
  if (Index* rackB = FindRack(b)) {
    std::set<uint64_t> members;
    CollectRackGroup(rackB, &members);
    members.insert(b);
    for (uint64_t m : members) pairs->insert(KanshouKey(a, m));
  }
}
