#pragma once
// Operations of the interference-check command on the drawing's
// interference record (class 95): clearing the results, deleting the hits
// of selected list rows, deleting exclusions, and the debug dump of the
// record's counts.
//
// The record is found afresh by each operation (FindInterventionRecord) and
// edited where it lies in the store. UI thread only.
#include <cstdint>
#include <set>

#include "geometry/vector.h"
#include "interference/kanshou_bar.h"

struct Index;
class UCmd_T_Kanshou;

// Removes the interference colouring (SetKanshouColour with 0), deletes
// every number (168), ino (139), string (99), loc (88) and int (166)
// subrecord of the record, sets its hit count (107) to 0, empties the list
// filter and clears the bar's list (ClearList with 1). Without a record only
// the colour, filter and bar steps happen. Exclusions (81) are kept.
void ClearKanshouResults(UCmd_T_Kanshou* command);

// Deletes every hit whose ordered element pair is in `selected` (with its
// subrecords, see DeleteHitSubrecords) and removes the temporary colour of
// both elements and of the rack runs grouped with them
// (ClearPairElementColour). Then the bar drops its selected rows
// (DeleteListSelectedAll), gets the remaining hit count (SetListCount) and
// the current hit becomes -1. An empty selection changes nothing at all;
// without a record the bar gets the count 0 and the current hit -1.
void DeleteSelectedHits(UCmd_T_Kanshou* command, const std::set<KanshouKey>& selected);

// Deletes every exclusion pair (81) of the record. Their points (88) stay.
void ClearExclusions(UCmd_T_Kanshou* command);

// Deletes the first exclusion (81) equal to the pair and its point (88
// number hits + j). A pair that is not excluded changes nothing.
void RemoveExclusion(UCmd_T_Kanshou* command, const KanshouKey& pair);

// In debug mode writes the record's subrecord counts to the message bar
// ("DB_ENT_INTERVENTION" and the counts of 168, 139, 99, 88, 166, 81).
// Nothing without a record or outside debug mode.
void DumpInterventionRecord(UCmd_T_Kanshou* command);

// Deletes the subrecords of hit `hit` (1-based, counting number subrecords)
// from the record: number `hit`, ino 2hit-1 and 2hit, int 2hit-1 and 2hit,
// string 2hit-1 and 2hit, loc `hit`. The later hits move up by one. When
// `position` is given it receives loc `hit` first ((0,0,0) when missing).
// Missing subrecords are skipped. False for a null record or a hit number
// outside the record's number subrecords (nothing deleted).
bool DeleteHitSubrecords(Index* record, int32_t hit, Point3d* position);
