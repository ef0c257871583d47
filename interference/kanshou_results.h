#pragma once
// The interference-check command's results in its bar: the result and
// exclusion lists filled from the interference record, naming the hit
// elements, moving selected hits to the exclusions, dropping hits whose
// ball marker was deleted, removing the interference colour of removed
// hits, selecting a hit from a picked ball, the vertical clearance message,
// the bar's pending action, and two helpers of the check itself.
//
// All take the command; without a bar the list operations do nothing.
// UI thread only.
#include <cstdint>

struct Index;
class FReferEntityList;
class UCmd_T_Kanshou;

// Clears the bar's list (ClearList with `clearFlag`) and adds one row per
// hit of the record that passes the list filter, whose names and position
// can be read and whose two elements both have a link to the 2D drawing.
// With grouping on, the row gets the members of the first rack run whose
// recorded hits hold the pair (an empty run map is rebuilt on the way
// through PassesGroupFilter). The list count is the number of hits in the
// record, listed or not.
void FillResultList(UCmd_T_Kanshou* command, int clearFlag);

// Refills the bar's exclusion list from the record's exclusions (81, with
// position loc hits + b). Exclusions whose elements can no longer be named
// are deleted from the record with their position.
void FillExclusionList(UCmd_T_Kanshou* command);

// Rewrites the record's names: deletes every string (99) and appends one
// per ino (139), the element's list name or "Unknown Element" ("不明な要素").
// 0 without a record, 1 when every element is named, else the store status
// of the name that could not be appended (the names stop there).
[[nodiscard]] int NameResultElements(UCmd_T_Kanshou* command);

// Moves the hits of the bar's selected rows to the exclusions (81 with its
// position as loc), removes the colour of their elements, drops the
// selected rows, sets the bar's count and the current hit to -1.
void ExcludeSelectedPairs(UCmd_T_Kanshou* command);

// When some shown ball carries a hit number: deletes every hit that passes
// the list filter and whose number no shown ball carries, and removes the
// colour of its elements.
void DropPairsWithoutMarker(UCmd_T_Kanshou* command);

// Removes the temporary colour of the element's connected run, and of the
// runs of every other member of each rack run (run map) holding the element.
void ClearPairElementColour(UCmd_T_Kanshou* command, uint64_t elementId);

// When the picked entity (may be null) carries a hit number (168): it
// becomes the current hit and the bar's selected row.
void SelectPairByMarker(UCmd_T_Kanshou* command, const Index* picked);

// The vertical clearance of the two picked elements as a message: "not
// interfering" when both heights are under 0.1 in size, else the heights.
void ReportVerticalClearance(UCmd_T_Kanshou* command, double above, double below);

// The bar takes its controls' values; its pending action becomes 10 (pick a
// ball) on pages 1, 2 and 3, else 0.
void ResetBarAction(UCmd_T_Kanshou* command);

// Removes from the list every entity outside the pipe application
// (IsNotPipeVersionPart). Used on the check groups under command id 32365.
void RemoveNonPipeVersionParts(UCmd_T_Kanshou* command, FReferEntityList& list);

// Deletes the ino (139) links of the settings entity (class 16) and stores
// the changed copy.
void ClearSettingsLinks(UCmd_T_Kanshou* command);

// The link of an element to its 2D element: the element's own ino (139)
// replaces the id when it has one; then the drawing's link of that id, or
// failing that the link of the part head of the element's run. 0 for none.
uint64_t GetElementLink(UCmd_T_Kanshou* command, uint64_t elementId);
