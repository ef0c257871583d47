#pragma once
// The interference check proper: the elements of the drawing are sorted into
// check groups by class, variant, layer group and part names as the check
// options say, the chosen pairings of groups are tested with the pair loops,
// every hit goes into the drawing's interference record (class 95), and the
// hits are named and, when asked, coloured.
//
// UI thread only; runs inside the command's undo step.
#include <cstdint>
#include <string>
#include <vector>

#include "interference/pair_loops.h"

struct Index;
class FReferEntityList;
class UCmd_T_Kanshou;
class GetEnts;

// The connected pairs (KanshouPairSet of the pair loops): ordered element
// pairs, smaller id first, that the pair loops never report. The check seeds
// them from the exclusions of the record and from the pipes that 3D parts
// are linked to.

// Runs one whole check for the command: reset of the previous results and
// colours, the groups, the pairings, the naming and (with the option) the
// colouring. `runInput` holds the picked runs (range 0 and the walk modes;
// ignored with range 10). A missing interference record is created (class
// 95, mode 0, unnumbered) behind every entity of the store. Without a
// drawing (no Database) only the reset happens. Returns kLoopDone (0), or
// the store status of the record that could not be created or of the first
// hit that could not be written: the pairings after it do not run, and the
// hits found before it are named and coloured as usual. A name that could
// not be written fails the check too (with its store status).
[[nodiscard]] int CollectKanshouGroups(UCmd_T_Kanshou* command, const GetEnts& runInput, const KanshouSetting& setting);

// For a picked run of flexible or round material: while the current run is
// of such material, a run with a branch index (17) ends the walk with 1 and
// is added to `runs` when it is not there yet; a run without one leads
// through the branch at its start (bidx, 12) and that branch's main pipe
// (31) to the next run. 0 when the walk ends otherwise (a missing record,
// an unknown number, a run of other material, a loop).
int ExtendFlexibleRun(UCmd_T_Kanshou* command, FReferEntityList* runs, Index* run);

// Adds to `pipes` the visible chains reached from the run's branch indexes
// (subrecord 17). A chain of one duct made of a single rectangle or circle
// is left out.
void AddRunPipes(UCmd_T_Kanshou* command, Index* run, FReferEntityList* pipes);

// Adds to `pipes` the visible chains reached from the branch's duct records
// (subrecord 34). Without `allDuctKinds` the duct types of kinds 13 and 14
// are skipped.
void AddBranchPipes(UCmd_T_Kanshou* command, Index* branch, FReferEntityList* pipes, int allDuctKinds);

// Adds to `pipes` the visible chains reached from the branch's joint records
// (subrecord 33).
void AddJointChains(UCmd_T_Kanshou* command, Index* branch, FReferEntityList* pipes);

// Enters the pipes and ducts that the 3D part `partNumber` is linked to
// (`linkedKeys`, from the drawing's link map) as connected pairs with it.
void AddLinkedPipePairs(UCmd_T_Kanshou* command, uint64_t partNumber, const KanshouSetting& setting,
                        const std::vector<uint64_t>& linkedKeys, KanshouPairSet* pairs);

// From `startNumber`, follows lines along their group links (at most three
// entities) to a pipe or duct and enters the pair (element, that pipe).
void AddPipeReachedByLines(uint64_t elementNumber, uint64_t startNumber, KanshouPairSet* pairs);

// Enters every exclusion pair (subrecord 81) of the record into the
// connected pairs; with the command's grouping flag also the pairs widened
// to the rack runs of the excluded elements.
void AddExclusionPairs(UCmd_T_Kanshou* command, Index* record, KanshouPairSet* pairs);

// Clears the previous results: the temporary colour of the stored pairs and
// their runs (and, with grouping, of the rack runs met), the colour state,
// and the hits of the record (exclusions stay).
void ResetKanshouRecord(UCmd_T_Kanshou* command);

// ---- Predicates.

// True when the material of the run's joint-type record (subrecord 30,
// fourth int) is of the round class (CheckMaterial mode 3) and flexible or
// round (IsKanzai_FlexOrEnkan).
bool IsFlexibleOrRoundRun(const Index* run);
// True for a surface of class 58 with variant 59 (cable rack) or 85
// (electrical figure).
bool IsCableRack(const Index* entity);
// True when the part head has variant 41 or its first kind-1 subrecord holds
// 196..199.
bool IsSleevePart(const Index* head);
// True when the part head's type (subrecord 8) begins with 310 or 150.
bool IsExcludedPartType(const Index* head);
// Finds the first part head (class 77) among the current versions of the
// entity and its group members and gives its name (subrecord 100) in
// Shift-JIS, empty when it has none; true. False without a part head, the
// name then left as it was.
bool GetPartHeadName(const Index* entity, std::string* name);
