/*
 * Edits the hits and exclusions stored in the drawing's interference record. A hit is spread over
 * parallel subrecords that are tied together only by their position, so DeleteHitSubrecords
 * removes a whole hit at once and the positions behind it stay in step. Points of exclusions share
 * one kind with those of hits and come after them, which is why the exclusion code counts the hits
 * first. Operations that remove hits also bring the colours and the bar into line.
 */
#include "interference/kanshou_record.h"

#include <cstring>

#include "interference/grouping_filter.h"
#include "interference/kanshou_command.h"
#include "interference/kanshou_results.h"
#include "interference/result_record.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "store/dictionary.h"
#include "store/store.h"

namespace {

// Reads the n-th ino (element id); false when there is none.
bool ReadElementId(Index* record, int32_t n, uint64_t* id) {
  void* data = nullptr;
  if (GetSubrecordData(record, kKindIno, n, &data) != 0 || data == nullptr) return false;
  std::memcpy(id, data, sizeof *id);
  return true;
}

}  // namespace

bool DeleteHitSubrecords(Index* record, int32_t hit, Point3d* position) {
  // `hit` is the place of the hit in the record, not the value stored in its number subrecord; the
  // two can differ once earlier hits have been deleted.
  if (record == nullptr || hit < 1 || hit > CountSubrecords(record, kKindNumber)) return false;
  if (position != nullptr) {
    *position = Point3d{0, 0, 0};
    void* data = nullptr;
    if (GetSubrecordData(record, kKindLoc, hit, &data) == 0 && data != nullptr) {
      double xyz[3];
      std::memcpy(xyz, data, sizeof xyz);
      *position = Point3d{xyz[0], xyz[1], xyz[2]};
    }
  }
  // The second subrecord of each two moves into the place of the first once
  // that is gone, so the same index is deleted twice.
  const int32_t first = 2 * hit - 1;
  // For hit 3 `first` is 5: ino 5 goes, the old ino 6 becomes 5 and goes as well. The ids of hit
  // 4, once 7 and 8, are then 5 and 6, which fits its new place 3.
  DeleteSubrecord(record, kKindNumber, hit);
  DeleteSubrecord(record, kKindIno, first);
  DeleteSubrecord(record, kKindIno, first);
  DeleteSubrecord(record, kKindInt, first);
  DeleteSubrecord(record, kKindInt, first);
  DeleteSubrecord(record, kKindString, first);
  DeleteSubrecord(record, kKindString, first);
  // This also keeps the exclusion points in step: with 10 hits the point of exclusion 2 is loc 12,
  // and after the deletion it is loc 11, again hits + 2.
  DeleteSubrecord(record, kKindLoc, hit);
  return true;
}

void ClearKanshouResults(UCmd_T_Kanshou* command) {
  // Done first, while the record still holds the ids of the hit elements.
  if (command != nullptr) SetKanshouColour(command, 0);
  if (Index* record = FindInterventionRecord()) {
    for (int32_t kind : {kKindNumber, kKindIno, kKindString, kKindLoc, kKindInt}) DeleteSubrecordsOfKind(record, kind);
    const int32_t zero = 0;
    // Zeroed in place when present; without a count there are no hits.
    (void)SetSubrecords(record, kKindIndexcount, {&zero});
  }
  // Old hit numbers left in the filter would hide hits of the next check.
  KanshouListFilter().clear();
  if (command != nullptr && command->m_pBar != nullptr) command->m_pBar->ClearList(1);
}

void DeleteSelectedHits(UCmd_T_Kanshou* command, const std::set<KanshouKey>& selected) {
  if (selected.empty()) return;
  Index* record = FindInterventionRecord();
  int32_t remaining = 0;
  if (record != nullptr) {
    remaining = CountSubrecords(record, kKindNumber);
    // The count is read anew on each pass because deletions shrink it.
    for (int32_t a = 1; a <= CountSubrecords(record, kKindNumber);) {
      uint64_t id1 = 0;
      uint64_t id2 = 0;
      // A hit without both ids ends the walk; the hits from there on are kept.
      if (!ReadElementId(record, 2 * a - 1, &id1) || !ReadElementId(record, 2 * a, &id2)) break;
      // The match is by element pair, so several hits between the same two elements go together.
      if (selected.count(KanshouKey(id1, id2)) == 0) {
        ++a;
        continue;
      }
      DeleteHitSubrecords(record, a, nullptr);
      ClearPairElementColour(command, id1);
      ClearPairElementColour(command, id2);
      --remaining;
      // The next hit has moved up into place a.
    }
  }
  if (command == nullptr) return;
  if (command->m_pBar != nullptr) {
    if (record != nullptr) command->m_pBar->DeleteListSelectedAll();
    command->m_pBar->SetListCount(remaining);
  }
  // Places have shifted, so the old selection could point at another hit.
  command->m_nCurrentHit = -1;
}

void ClearExclusions(UCmd_T_Kanshou* /*command*/) {
  if (Index* record = FindInterventionRecord()) DeleteSubrecordsOfKind(record, kKindChgidx);
}

void RemoveExclusion(UCmd_T_Kanshou* /*command*/, const KanshouKey& pair) {
  Index* record = FindInterventionRecord();
  if (record == nullptr) return;
  // Exclusion j has its point at loc hits + j: with 5 hits, that of exclusion 2 is loc 7.
  const int32_t hits = CountSubrecords(record, kKindNumber);
  for (int32_t j = 1;; ++j) {
    void* data = nullptr;
    if (GetSubrecordData(record, kKindChgidx, j, &data) != 0 || data == nullptr) return;
    uint64_t ids[2];
    std::memcpy(ids, data, sizeof ids);
    if (KanshouKey(ids[0], ids[1]) == pair) {
      // Pair and point go together; otherwise the later exclusions would be matched with the wrong
      // points.
      DeleteSubrecord(record, kKindChgidx, j);
      DeleteSubrecord(record, kKindLoc, hits + j);
      return;
    }
  }
}

void DumpInterventionRecord(UCmd_T_Kanshou* /*command*/) {
  if (!IsDebugMode()) return;
  Index* record = FindInterventionRecord();
  if (record == nullptr) return;
  MBarAddText("DB_ENT_INTERVENTION\r\n");
  // In a consistent record with 4 hits, the ino, string and int counts are 8 each.
  MBarAddText("DB_SUB_NUMBER = %d\r\n", CountSubrecords(record, kKindNumber));
  MBarAddText("DB_SUB_INO = %d\r\n", CountSubrecords(record, kKindIno));
  MBarAddText("DB_SUB_STRING = %d\r\n", CountSubrecords(record, kKindString));
  MBarAddText("DB_SUB_LOC = %d\r\n", CountSubrecords(record, kKindLoc));
  MBarAddText("DB_SUB_INT = %d\r\n", CountSubrecords(record, kKindInt));
  MBarAddText("DB_SUB_CHGIDX = %d\r\n", CountSubrecords(record, kKindChgidx));
}
