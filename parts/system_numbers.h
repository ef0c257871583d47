#pragma once
// System numbers of conveyance entities: a run of connected routes, branch
// nodes and parts shares one number (1..50000, 0 = none) held in the
// entity record itself. New numbers come from a counter in the drawing's
// settings entity; the setters write a number into one entity or a whole
// chain and may record the entities per number in a caller-owned map.
//
// Every function returns a store status (0 = success) or the codes below.
// UI thread only.
#include <cstdint>

#include "parts/system_map.h"
#include "store/status.h"

struct Index;

// The refusal of a number outside 1..50000 by the setters.
constexpr DbStatus kStSystemNoOutOfRange = 2;
// Every number 1..50000 is held by an entity of the drawing.
constexpr DbStatus kStSystemNoExhausted = 3;
// The largest system number.
constexpr uint32_t kMaxSystemNo = 50000;

// Allocates the next number of the drawing (1, 2, ..., 50000, then 1
// again), passing over the numbers entities of the drawing hold, so that a
// counter that went round never joins two systems.
// kStSystemNoExhausted when every number is held. *number = 0 on failure.
// Creates the settings entity when the drawing has none.
DbStatus NewSystemNo(int* number);

// *number = the entity's system number and 0; 1 when the entity is null.
DbStatus GetSystemNo(const Index* entity, int* number);

// Writes the number into every entity of the chain (along next) and, with
// a map, appends each entity to the map's list of that number. 2 when the
// number is outside 1..50000 (nothing written); else 0, also for an empty
// chain.
[[nodiscard]] DbStatus SetSystemNoOnChain(Index* chain, uint32_t number, SystemEntityMap* map);

// The same for one entity (a null entity writes nothing and returns 0).
[[nodiscard]] DbStatus SetSystemNoField(Index* entity, uint32_t number, SystemEntityMap* map);

// Gives chain A (the routes of one system) and chain B (its branch nodes,
// may be null) one number: the source entity's number when a source is
// given, else a new one. The status of the last setter call; a source
// whose number is 0 yields 2 and writes nothing.
DbStatus AssignSystemNo(Index* chainA, Index* chainB, const Index* source, SystemEntityMap* map);

// Resolves one end of the first route of *systemRoutes: finds (in the node
// pool, the store, or by cloning the other end's node) the branch node of
// the first not yet collected end, prepends it to *systemNodes and walks on
// through the routes that meet it, taking them from *routePool or the store.
// A run of any length is walked (with a work list, not by recursion).
// Callers call it twice for the seed route (moving it back to the front in
// between). The first failing store status, else 0.
DbStatus CollectSystemNetwork(Index** systemRoutes, Index** systemNodes, Index** routePool, Index** nodePool);
