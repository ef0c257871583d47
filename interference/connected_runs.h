#pragma once
// Connected runs of surface pieces and the temporary interference colour.
//
// Surface entities (class 58), such as cable racks, may be stored as chains
// of pieces: each piece's `group` subrecord (105) names its neighbours (the
// first link one way, the second link the other way, 0 for none), and a
// part head (class 77) in the chain ends the run. When one piece takes part
// in an interference, the whole run is treated as the interfering element.
//
// The interference colour is the temporary colour subrecord `tempcolor`
// (176) = {mode, colour}; the first one of an entity is in force. Mode 1
// with colour 280 is the interference colouring; other modes belong to
// other commands (mode 2: the colour change). Colouring an entity whose
// first `tempcolor` has another mode writes (1, 280) over it and appends the
// old value, so that removing the interference colour (deleting the first
// one) brings the earlier colour back into force.
//
// Every change is made on copies of the stored entities, which are then
// added back to the store (AddEntityChain) so that they supersede the stored
// versions. A change chain collects the modified copies of one pass and
// doubles as the set of entities already handled in that pass.
//
// Walks along `group` links remember what they visited and stop at a
// repeat, so links that form a ring on damaged data end the walk.
//
// UI thread only.
#include <cstdint>
#include <set>
#include <vector>

#include "store/entity_classes.h"
#include "store/store.h"

// The interference colouring: `tempcolor` mode and palette colour.
inline constexpr int32_t kTempColorModeInterference = 1;
inline constexpr int32_t kInterferenceColor = 280;

// A run list: the start entity as the caller gave it, then fresh copies
// (CopyEntityByNumber) owned by the caller.
using RunList = std::vector<Index*>;

// Appends the start entity and, when it is a surface (class 58) with a
// `group` subrecord, the pieces of both sides alternately (a copy of each),
// each side stopping at a part head (not collected), a missing entity, an
// empty link, an entity held in `changes` (when given) or a piece already
// collected. The pieces reached may be of any class but 77.
void CollectConnectedRun(Index* start, RunList* run, Index* changes);

// Frees the copies of a run list (every entry except `start`) and empties
// the list.
void FreeRunCopies(RunList* run, const Index* start);

// Sets (`set` non-zero) or removes the interference colour on the run of
// the element and puts every entity of the run, changed or not, in front of
// *changes. 1 when processed; 0 when the element is already in *changes or
// is not stored. The caller adds *changes to the store once at the end.
int SetRunTempColor(Index** changes, EntityId id, int set);

// Deletes the first `tempcolor` of every entity of the element's run,
// whatever its mode, and stores each entity by itself. 1 when processed, 0
// when the element is not stored.
int ClearRunTempColor(EntityId id);

// Sets or removes the interference colour on the runs of both elements of
// every pair of the stored interference record, in one pass (each element
// and run once). False when the drawing has no interference record.
bool ColourInterferingRuns(int set);

// Whether the stored result is coloured: walking the pairs (first, then
// second element of each) the first stored element that carries a
// `tempcolor` decides: mode 1 true; another mode is passed over; no
// `tempcolor` at all false. Missing elements are passed over. True when the
// walk ends without a decision; false without an interference record.
bool HasColouredPair();

// The stored entity when the element is a cable rack: a surface of variant
// 85 whose part head name (GetPartHeadName) contains "Rack" in English mode
// or "ラック" (Shift-JIS) in Japanese mode. Null otherwise.
Index* FindRack(EntityId id);

// Writes the id of the part head that ends the rack's run, first looking
// along the first links, then along the second links; `head` is left as it
// was when neither side reaches one (callers preset 0).
void FindRackGroupHead(const Index* rack, EntityId* head);

// Inserts the ids of the members of the rack's run (both sides, part heads
// walked through but not inserted; the rack itself is not inserted).
void CollectRackGroup(const Index* rack, std::set<EntityId>* members);
