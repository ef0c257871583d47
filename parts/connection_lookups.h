#pragma once
// Look-ups and predicates of the conveyance network: routes (class 91
// `kan`) joined at branch nodes (class 92 `bzi`), with parts attached.
//
// A node names its routes by `mkan` (31, the main one) and `ekan` (32, any
// number), each beginning with the route's id. A route names its nodes in
// its `bidx` (12): third word the node at its start, fourth the node at its
// end. A part group is chained by `group` (105): next member first,
// previous member second, 0 where there is none. A route or node names its
// parts by `joint` (33), `duct` (34) and `bziidx` (17).
//
// Look-ups in a chain find visible entities by id (FindEntityInChain);
// look-ups in the drawing go to the current drawing's live entities.
// Nothing here changes the store: only the given entities and chains
// change where a function says so. UI thread only.
//
// IsParallel (same sense within 0.1 degree) and IsNotPipeVersionPart live
// in parts/conveyance_helpers.h.
#include <cstdint>

#include "geometry/vector.h"
#include "store/store.h"

class ArgUnit;

// ---- Nodes and routes -----------------------------------------------------------------------------

// The route id of the node's `mkan`, else of its first `ekan`, else 0.
EntityId GetFirstConnection(const Index* node);
// That route looked up in the chain; null when it is not there.
Index* FindFirstConnectedRoute(const Index* node, Index* chain);
// *out = FindFirstConnectedRoute(node, chain). Returns 0.
int GetConnectionOf(Index** out, const Index* node, Index* chain);
// True when the entity has exactly one (two) `mkan`/`ekan` subrecords in
// all.
bool HasOneConnection(const Index* entity);
bool HasTwoConnections(const Index* entity);
// True when the entity's id equals the id.
bool IsOwnerEntity(const Index* entity, EntityId id);
// The id of the node at the route's other end from the node (the fourth
// `bidx` word when the third is the node's id, else the third); 0 when the
// route has no `bidx`.
EntityId GetLinkedEntity(const Index* route, const Index* node);
// True when the node is the route's start node (a route without `bidx`
// has 0 there).
bool IsSameLinkedEntity(const Index* node, const Index* route);
// The node at the route's other end: from the chain, else a copy of the
// stored node (class 92) put at the front of the chain; null when none.
Index* FindLinkedEntityInList(const Index* route, const Index* node, Index** chain);
// For a node with exactly two connections, the route other than `route`
// (from the route chain) and that route's far node (from the node chain):
// 0 with both; 1 when either is missing (both outputs null then).
int FindConnectionPair(const Index* node, const Index* route, Index* nodeChain, Index* routeChain, Index** outNode,
                       Index** outRoute);

// ---- Taking parts out of chains ---------------------------------------------------------------------

// Moves the entity with the id from *chain to the front of *out, or, when
// it is not there, puts a copy of the stored one there. Returns 0.
int TakeEntityById(Index** chain, EntityId id, Index** out);
// Takes the entity and every member of its part group (along the next
// links, then along the previous links) into *out. Members already in *out
// are not taken twice, and a ring of links ends the walk. Returns 0.
int CollectConnectedParts(Index** chain, EntityId id, Index** out);
// CollectConnectedParts for every part named by the entity's `joint`,
// `duct` and `bziidx` subrecords. Returns 0.
int CollectFittingParts(const Index* entity, Index** chain, Index** out);
// Removes what a node copied from a fitting must not keep: its `duct`,
// `loc2`, `joint`, `ksizehi` and `buzaiindex` subrecords, every `ppoint`
// after the first and all `measurepnt`.
void StripFittingData(Index* entity);

// ---- Centre lines and measure points -------------------------------------------------------------------

// True for the print centre line variants 81 and 82; else true when the
// entity's first `style` is pen 3 "dotdashed" and it is a line (class 51)
// without `jsize` or an arc (class 53).
bool IsCenterLineEntity(const Index* entity);
// Moves every centre-line entity of *chain to the front of *out. Returns
// the number moved.
int ExtractCenterLines(Index** chain, Index** out);
// Moves to the route each `measurepnt` of the entity whose point projects
// onto the route's line (its second `pline`, else its first) within 0.1.
// Returns 0, or the store status of a failed move.
int AddRouteProjection(Index* entity, Index* route);

// ---- Geometry and material predicates ------------------------------------------------------------------

// True when the angle between a1 -> a2 and b1 -> b2 is below 0.1 or above
// 179.9 degrees; a segment of zero length counts as parallel.
bool IsParallelOrAntiParallel(const Point3d& a1, const Point3d& a2, const Point3d& b1, const Point3d& b2);
// True when every route named by the node's `mkan` and `ekan` that can be
// found (in the chain, else in the drawing) has a material class
// (CheckMaterial mode 3 of its `jktype` material code) sharing a bit with
// the mask.
bool AllRoutesHaveMaterialClass(const Index* node, Index* routeChain, int mask);
// The same with the flexible classes 0x6000.
bool AllRoutesFlexible(const Index* node, Index* routeChain);
// 1 without a `joint`; 0 for a ductile fixed joint; 1 for a dummy part;
// else whether the part's summary class (GetPartHead's class value, 0
// without a part head) is a joint.
int IsInsulatedJoint(const Index* entity);

// ---- The interference check's partner ---------------------------------------------------------------

// The entity that owns the part of a picked unit: for a branch node (92) a
// copy of it; for a duct part (76) the route its `ino` names, or without
// one the branch node named by the first class-76 member of its group that
// has an `ino`. Flag 0: *out = the copy; flag set: the copy goes to the
// front of the chain *out unless an entity with its id is there (then it
// is freed). 0; 2 for another kind; 3 when nothing is found; a store
// status.
int CollectKanshouPartner(const ArgUnit& unit, Index** out, int flag);

// ---- Part code predicates of the CAD family's tables -------------------------------------------------
//
// The family's part tables are not read here: the predicates answer from
// codes their users (and tests) register, none at start.

// Ductile fixed joint (the joint's part code and its second value).
bool IsBuzai_Haikan_Teijayku_Dakutairu(int32_t partCode, int32_t value);
// Dummy part (the part code and its second value).
bool IsDamyBuzai(int32_t partCode, int32_t value);
// True when the summary class value is a joint class.
bool IsSyuukeiKubunNo_Joint(int32_t classValue);
void SetDuctileFixedJointPart(int32_t partCode, bool holds);
void SetDummyPart(int32_t partCode, bool holds);
void SetJointSummaryClass(int32_t classValue, bool holds);
// Empties the three registers (process reset).
void ResetJointPartPredicates();
