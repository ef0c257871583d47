#pragma once
// Connections between the routes of a new conversion pass and the routes
// already stored in the drawing.
//
// A drawing may be converted in several passes: a run that continues from
// an earlier pass ends, in the new pass, at an open branch node facing the
// open end of a stored route. DetectPipeConnections finds every new open
// end that continues a stored open end of the same service and material in
// a straight line, merges the new route into the stored one (which is
// stored as a new version), removes both facing nodes, relinks the far node
// and gives the joined network the stored run's system number.
//
// An open end is a branch node (class 92) with exactly one `mkan`/`ekan`
// subrecord and neither a `joint` nor a `duct`. UI thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "geometry/vector.h"
#include "store/status.h"

struct Index;

// One open end: the node's position P0, the route's far end P1 and the
// unit direction D from P0 to P1; the node's usage (seventh value of its
// first `zflag`, -1 without one) and the route's material (fourth value of
// its `jktype`, -1 without one). The ids are kept so that an entity that
// was freed meanwhile is never touched through its pointer.
struct PortRecord {
  Point3d p0{};
  Point3d p1{};
  Point3d d{};
  int32_t usage = -1;
  int32_t material = -1;
  Index* node = nullptr;
  Index* route = nullptr;
  uint64_t nodeId = 0;
  uint64_t routeId = 0;
  bool taken = false;  // matched already (MatchPorts)
};

// Ports by usage, each usage in the order the ports were added.
using PortMap = std::map<int32_t, std::vector<std::unique_ptr<PortRecord>>>;
// (stored port, new port) pairs in the order they were found.
using PortPairList = std::vector<std::pair<PortRecord*, PortRecord*>>;
// System number of a stored run -> the far node of the merged new route.
using ConnectionResultMap = std::map<int, Index*>;

// True for an open end (see above).
bool IsOpenEndNode(const Index* node);

// Finds and merges the connections; see the header comment. `routes` and
// `nodes` are the new pass's chains (merged new routes and their facing
// nodes are taken out and freed), `changed` the chain of entities the pass
// changed (fitting parts found there get the system number).
void DetectPipeConnections(Index** routes, Index** nodes, Index** changed);

// Makes the port of the node and its route and files it under its usage: 1,
// or 0 (nothing filed) when the node has no position, the route no line or
// the route has no length.
int AddPort(PortMap* map, Index* node, Index* route);
// Fills the port from the node and route (always 1; missing records leave
// the points at the origin).
int BuildPortRecord(PortRecord* port, Index* node, Index* route);
// True when the new port B continues the stored port A: same usage and
// material, opposite directions (0.001), each node on the other's segment
// (0.001), and the two segments not the same (0.1).
bool PortsConnect(const PortRecord& a, const PortRecord& b);
// Pairs every stored port with the first free new port of its usage that
// continues it. The number of pairs found.
int MatchPorts(PortMap& stored, PortMap& fresh, PortPairList* pairs);
// Merges the pairs (see the header comment) and records the far node of
// each merged route under the stored node's system number.
void MergeConnections(Index** routes, Index** nodes, const PortPairList& pairs, ConnectionResultMap* result);
// The far node q names the new route instead of the old one: its `mkan`
// naming the old id, else its first `ekan` naming it, is removed; a record
// naming the new id is added, as `mkan` when the stored node s names the
// new id in its `mkan` and q has no `mkan` left, else as `ekan`. The store
// status; -1 when q or s is missing.
DbStatus SetConnectionLink(uint64_t oldId, uint64_t newId, Index* farNode, const Index* storedNode);
// Gives the network reached from the entity (through routes and nodes that
// carried the entity's old number) the system number: entities of the two
// chains are changed in place, stored ones are stored as new versions with
// their parts; parts of chain entities found in `changed` are numbered
// there. Nothing for a missing entity, one that has the number already, or
// a number outside 1..50000.
void PropagateSystemNumber(Index** routes, Index** nodes, Index** changed, int number, Index* entity);
