#pragma once
// The rack-run grouping of the interference check: one hit per cable-rack
// run and partner element, the colouring of the interfering figures with
// whole rack runs, the removal of rack colours before a check, and the
// widening of exclusion pairs to whole rack runs.
//
// UI thread only.
#include <cstdint>
#include <set>

#include "interference/kanshou_command.h"

// Records the pair (smaller id first) in the run map under the run of each
// of its elements that is a cable rack (FindRack, FindRackGroupHead; a new
// entry gets the run's members (CollectRackGroup) plus the rack). True to
// keep the hit; false when the run has already been met with the same
// partner, or, for a pair of two racks, when the second element's run was
// already met. The map is updated either way.
bool PassesGroupFilter(const KanshouKey& pair, KanshouRunMap& runMap);

// Colours (on = 1) or restores (on = 0) both elements of every stored hit
// with their connected runs (ColourInterferingRuns), stores `on` as the
// command's colour state, and does the same for the connected run of every
// rack of every entry of the run map (changed copies added to the store at
// once).
void SetKanshouColour(UCmd_T_Kanshou* command, int on);

// The reset of rack colours before a check: with the grouping flag on and
// a record present, removes the temporary colour from the connected runs of
// every rack run that an element of a stored hit belongs to (the rack
// itself and its run members) and adds the changed copies to the store.
// Does nothing with grouping off or without a record. Does not clear the
// hits (the caller does that next).
void RemoveRackRunColours(UCmd_T_Kanshou* command);

// The widening of one exclusion pair (a, b) to whole rack runs: when a is
// a rack, the pair of b with each of a's run members and a itself; when b
// is a rack, the pair of a with each of b's run members and b itself. Each
// pair is ordered (smaller id first) and entered into `pairs` (the
// connected pairs, KanshouPairSet). Enters nothing when neither element is
// a rack. The caller calls it only with grouping on.
void WidenExclusionPair(uint64_t a, uint64_t b, std::set<KanshouKey>* pairs);
