#pragma once
// The conveyance steps of the conversion of older drawings (data version 3
// and earlier).
//
// Such drawings keep pipe and duct runs in an older form: routes (class 91)
// and nodes (class 92) carry an old `type` (8) record instead of `jktype`,
// nodes name their routes through a `kidx` (14), branching lives in
// separate old-branch entities (class 22) that name their routes by
// `kanidx` (9) and `edakanidx` (16), and sprinkler heads (class 78) come
// without their connection port. The functions below turn these into the
// current form, give the systems their layers 1281..1536 by usage, strip
// what cannot be converted to plain lines and complete old section marks
// (class 80).
//
// The work entity W (an unstored entity of the caller) collects one
// `zflag` (11) entry per system, usage and source layer: a copy of the
// entity's `zflag` with value 2 the system number, value 3 the assigned
// layer (0: none yet), value 4 the ordinal within the usage (layer rules 2
// and 3), value 5 the source layer and value 7 the usage. W's `int` (166)
// subrecords hold the layers of systems that were stripped.
//
// Functions return a store status (0 = success) unless said otherwise;
// store failures pass through. UI thread only.
#include <cstdint>
#include <map>
#include <vector>

#include "store/store.h"

struct ViewRecord;
class YoutoTable;

// A route end or a node's old branch that names nothing that can be found.
inline constexpr DbStatus kOldRouteNetworkBroken = 608;
// MergeLayerSystems: a target layer outside the system layers.
inline constexpr DbStatus kSystemLayerOutOfRange = 2;
// AddUniqueInt166: the value is already there.
inline constexpr DbStatus kIntValuePresent = 1;

// The layers systems are placed on.
inline constexpr int32_t kFirstSystemLayer = 1281;
inline constexpr int32_t kLastSystemLayer = 1536;

// ---- The route outline builder ---------------------------------------------------------------
//
// The outline of a converted route (its cross lines from its nodes, sizes
// and material) is built by the solid generation, which lies above this
// folder: it installs its builder here (the program at start, tests with a
// stand-in). While the slot is empty the routes keep the lines they have.
// Put back to empty by ResetPartsLayer.
using RouteOutlineBuilder = int (*)(Index* route, Index* nodeChain, Index* routeChain);
void SetRouteOutlineBuilder(RouteOutlineBuilder builder);
RouteOutlineBuilder GetRouteOutlineBuilder();

// ---- Routes, nodes and old branches -----------------------------------------------------------

// Converts the old routes (with `type`), old nodes (with `type` and a
// `kidx` naming a route) and old branches (with `type` and a `kanidx` or
// `edakanidx`) taken from the three pools: records of the current form,
// the node heights from their old branches, a new node for each route end
// that lies at an old branch (one per branch; both ends at the same branch
// give two, at the route's two end heights), the routes' centre lines from
// their nodes and their outlines rebuilt. On success the converted routes
// and nodes go back into their pools; on failure they go to the failed
// chains (appended) and the pools keep the rest. The old branches always go
// back to their pool. kOldRouteNetworkBroken when a node's old branch or a
// route end's node cannot be found.
DbStatus ConvertOldRouteNetwork(Index** routePool, Index** nodePool, Index** branchPool, Index** failedRoutes,
                                Index** failedNodes);

// ---- Systems and their layers -----------------------------------------------------------------

// Adds W's entries for one system (its routes and nodes, numbered already):
// the first route's entry, then one for each usage and source layer of the
// system not yet recorded. The status of an entity without `zflag`.
DbStatus SetLayerSystemNumbers(Index* work, Index* routes, Index* nodes);

// One unit of the usage table: a usage and its type. Units come in display
// order; where the type changes the layers jump to the next ten.
struct UsageLayerUnit {
  int32_t usage = 0;
  int32_t type = 0;
};
using UsageLayerTable = std::vector<UsageLayerUnit>;

// The units of the service table: its services in ascending number, type 2
// for a duct (air) service and 1 for any other (the table knows no finer
// kinds).
void GetUsageLayerUnits(const YoutoTable& table, UsageLayerTable* units);

// Layer assignment from firstLayer on: one layer per usage (1), per usage
// and source layer (2), per usage and system (3), in the table's order;
// entries whose usage the table lacks get layers of their own after the
// table's. Layers end at kLastSystemLayer: what comes after lands there
// and counts as overflow (*overflow; shown once as a failure message).
DbStatus SetSystemByLayer1(Index* work, const UsageLayerTable& units, int32_t firstLayer, int32_t* overflow);
DbStatus SetSystemByLayer2(Index* work, const UsageLayerTable& units, int32_t firstLayer);
DbStatus SetSystemByLayer3(Index* work, const UsageLayerTable& units, int32_t firstLayer, int32_t* overflow);

// Id -> working entity, for MergeLayerSystems with a reference mode.
using ReferenceNumberMap = std::map<EntityId, Index*>;

// Moves each route, then each node, to the layer of its W entry (same
// system, usage and source layer, layer assigned) and gathers what it
// refers to (`joint` parts unless the joint's first value is -5, `duct`
// references, `bziidx`). Reference mode 0: copies of each referred entity
// with its group from the store, given the system number and the layer,
// are appended to *out (each id once); kSystemLayerOutOfRange for a layer
// outside 1281..1536 (those copies freed). Another mode: the referred
// entities found in the map (and their group members, both ways) are
// changed in place, also linked to their owner (SetLinkIfNoJsize). The
// status of an entity without `zflag`.
DbStatus MergeLayerSystems(Index* work, Index* routes, Index* nodes, int referenceMode,
                           const ReferenceNumberMap* numberMap, Index** out);

// Strips every entity of the chain to a plain line: only its first `pline`
// and first `style` stay; class 51, variant 0.
DbStatus ReduceChainToLines(Index* chain);

// Appends an `int` (166) with the value; kIntValuePresent (nothing added)
// when one holds it already.
DbStatus AddUniqueInt166(Index* entity, int32_t value);

// The entity's `ino` := id, when the id is not 0 and the entity has no
// `jsize` (37).
DbStatus SetLinkIfNoJsize(EntityId id, Index* entity);

// ---- Sprinkler heads and section marks ---------------------------------------------------------

// Converts every visible sprinkler head of the drawing that is not yet in
// *newChain: a copy of its group, converted (ConvertSprinklerHead), joins
// *newChain and the entities it no longer needs join *oldChain; a group
// that fails is freed. Always 0.
DbStatus CollectKind78Groups(Index** newChain, Index** oldChain);

// Converts one head group (copies; the head is its first class-78
// member): the head and its part head take the port's height, the head's
// own circle becomes a circle entity of its own, the group's circle becomes
// the head's, a port is made when the group has none, and the group gets
// fresh links. Entities dropped from the group go to *removed.
DbStatus ConvertSprinklerHead(Index** group, Index** removed);

// Every section mark (class 80) of the chain without an `int` (166) gets,
// from the first view record showing its mode number, the view's name
// (`string`, 99), scale (`real`, 118) and that mode number (`int`). Marks
// without such a view stay as they are. The first failing status.
DbStatus ConvertKind80Numbers(const ViewRecord* views, Index* chain);

// ---- Select joints ------------------------------------------------------------------------------
//
// The joint types that make a branch a valve branch: the CAD family's
// joint table is not read here, so the predicate answers from registered
// types (none at start).
bool IsJointType_Select(int32_t jointType);
void SetSelectJointType(int32_t jointType, bool holds);
// True when the node's first `joint` is of a select type.
bool HasSelectJoint(const Index* node);

// Empties the outline slot and the select joint types (process reset).
void ResetOlderConveyanceState();
