#pragma once
// The route building of a conversion, after the figure loop: the converted
// conveyance parts are sorted into routes and branch nodes, split and
// joined across figures, handed to the solid builders (fittings, routes,
// collars), put on their service layer groups, and the closing messages
// are shown. The duct and route helpers the part structures share are
// static: they need no conversion state.
//
// UI thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "convert/conversion_records.h"
#include "geometry/vector.h"
#include "parts/system_map.h"

class Database;
class OTZumenProperty;
struct FittingWorkRecord;  // parts/fitting_work_record.h
struct Index;

// What the route builder uses of a conversion
// (convert/conversion_context.h).
struct RouteContext : ConveyanceRunState {
  Database*& m_db;
  const int& m_readMode;
  bool& m_cancelled;
  Index*& m_resultChain;
  std::vector<std::string>& m_logList;
  const OTZumenProperty& m_zumen;
  const std::vector<std::unique_ptr<ConvLayerRecord>>& m_layers;
  std::vector<ServiceLayerGroupRecord>& m_serviceGroups;
  int& m_highestServiceGroup;
  SystemEntityMap& m_systemMap;
};

// The route steps work on their context as the converter's own state.
class RouteBuilder : private RouteContext {
 public:
  explicit RouteBuilder(const RouteContext& context) : RouteContext(context) {}

  void BuildRoutes();
  // After BuildRoutes: the figures whose routes were left without their
  // solid (m_failedRouteElements) count in the read summary as made
  // without a body, no longer as converted.
  void CountRoutesWithoutSolidInSummary();
  // Service layer groups and systems (service_groups.cpp), run by the
  // route building: forms the connected systems of the two chains, numbers
  // them, puts every entity of one service on one layer group 1281..1536
  // (new groups get a ServiceLayerGroupRecord in m_serviceGroups) and sets
  // the display sub-kinds. The chains keep every entity (the numbered
  // systems in front). The last group for which a record was made, 1280
  // when none.
  int AssignServiceLayerGroups(Index** routes, Index** nodes);
  // The first layer group 1281..1536 of the drawing whose name, colour and
  // service code (GetViewScaleEntry) are the given ones; false (out
  // untouched) when there is none.
  bool FindServiceLayerGroup(int* group, const std::string& name, int color, int serviceCode);
  // Duct and route helpers the builders share with the route steps
  // (duct_helpers.cpp; OffsetEntityPoint and SetJointSubKinds are free
  // functions of convert/duct_junctions.h).
  // Rewrites the first `duct` of every entity of the chain from the layout
  // the 2D application hands over into the one the builders read (values
  // by duct kind, damper and VAV/CAV letters, the smoke dampers' and beam
  // wraps' duct types). 0 or a store status.
  static int NormaliseDuctRecords(Index* chain);
  // The first rectangular-duct fitting of the chain of duct kind 1, 10 or
  // 11 (not single-line) gets its leg values, leg lengths and flange gaps
  // from its prepared routes. 0 (also when there is none) or the status of
  // the route collection, check or preparation.
  static int FitRectangularElbow(Index* chain);
  // Rebuilds the route's section lines; a vertical route turns them to
  // follow the neighbour. 0 or the status of the rebuild.
  static int OrientRouteSection(Index* route, const Index* neighbour);
  // OrientRouteSection on every route of the chain: level routes first,
  // then the vertical ones after the last level route. 0.
  static int OrientRouteSections(Index* chain);
  // Turns a vertical part (first line shorter than 0.1 in plan) about the
  // middle of its line `line` (from 1) so that the line runs along
  // `direction` (longer than 0.1); anything else is left as it is. 0.
  // duct_helpers.cpp.
  static int AlignLineToDirection(Index* entity, int line, const Point3d& direction);
  // ---- Route building: route_building.cpp (pipe connections between new and
  // stored routes: parts/pipe_connections.h)
  // Route building after the figure loop (BuildRoutes, declared above):
  // sorts the converted parts into routes and branch nodes, splits and
  // joins them, hands fittings and routes to the solid builders and shows
  // the closing messages. Chains are passed by address
  // because entities are taken out of them and prepended to them.
  // Splits a route where a joint node (ksan marker 22 with a joint record)
  // lies inside its first line; the node is replaced by the new one.
  void SplitRoutesAtJoints(Index** routes, Index** nodes);
  // Joins the pairs of fittings whose first connection records mirror each
  // other and that stand at one point; *position advances by `step` per
  // node. ESC sets m_cancelled. Lines (class 51) of the routes and class-50
  // entities of the nodes are freed afterwards.
  void JoinAdjacentFittings(Index** routes, Index** nodes, int* position, int step);
  void PropagateRouteAttributes(Index* routes, Index* nodes);
  // Gathers vertical runs and turns their sections to the horizontal route
  // they meet; the runs end up in front of the route chain.
  void JoinVerticalRoutes(Index** routes, Index** nodes);
  // Entities of the chain whose number is already stored are stored at once
  // as new versions; the rest stay in the chain.
  void StoreReplacedEntities(Index** chain);
  // (The `jktype` field copies CopyNodeJointTypeToRoute ... and
  // CalcRouteAirflow: convert/route_edits.h.)
  // The three closing messages of the conversion's counters.
  void ShowClosingMessages();
  // Steps of other topics that route building calls.
  void SplitRoutesAtFittings(Index** routes, Index** nodes);
  // Dissolves the branch joints of refrigerant pipes (nodes with several
  // `jktable`) into their main route: the joint's two ends join directly,
  // its side joints become further `jktable` of the main route. Every
  // joint node leaves *nodes and is freed; one that is not merged while
  // its main route exists keeps its 2D copy (into the result chain).
  // duct_helpers.cpp.
  void MergeRefrigerantBranches(Index** routes, Index** nodes);
  // The node after `node` whose first `jktable` mirrors the node's; null.
  Index* FindPartnerByJointTable(Index* node, Index* nodes);
  int JoinFittingPair(Index* first, Index* second, Index** routes, Index** nodes);
  // The route's end that referred to `oldNode` now refers to `newNode`
  // (rewritten in place). 0; 1 when the route's index does not name
  // `oldNode` (or a pointer is null); a store status without an index.
  [[nodiscard]] int RelinkRouteEnd(Index* route, const Index* oldNode, const Index* newNode);
  // Adds to *run the vertical routes connected at `node` and answers the
  // first horizontal route met (null when none).
  Index* GatherVerticalRun(Index* node, uint64_t routeId, const Point3d& lowPoint, Index** routes, Index** run);
  // Corrects a damper's side (value 2), a hagoita's sign (value 4) and a
  // VAV/CAV's sizes (values 1 and 3) from the node's first route.
  // duct_helpers.cpp. 0 or a store status.
  int AdjustDuctRecordByNeighbour(Index* node, Index* routes);
  int AddPartIndexReferences(Index* node, Index* routes);
  void SetLayerDisplayName(Index* entity);
  // The section mark of a vertical run (its nodes, searched before the
  // store; "平" EUC-JP text, sheet factor, the sheet matrix and its
  // inverse, the box of points it may use); null when none.
  // section_marks.cpp.
  Index* BuildSectionMark(Index* route, Index** nodes, const char* textEuc, double factor, const Matrix4d& first,
                          const Matrix4d& second, const Point3d& boxA, const Point3d& boxB);
  // Splits the route at the point: the part between the point and the end
  // node becomes *newRoute, *newNode is made at the point. 5113 when the
  // node is no end of the route.
  int SplitRouteAtBranch(Index* route, Index* endNode, const Point3d& point, Index** newRoute, Index** newNode);
  // ---- Solid hand-over: solid_handover.cpp
  // Hand-over of fittings and routes to the solid builders, called by
  // BuildRoutes: every fitting (class 92) goes to ConvertFittingSolids (the
  // pipe-joint builder takes it when that fails), then ConvertRouteSolids
  // once for all routes.
  // Statuses of ConvertFittingSolids besides those of the solid builders.
  static constexpr int kFittingAllRoutesFlexible = 251271;  // and not a box kind
  static constexpr int kFittingRoundPartNotAllowed = 251272;
  // ConvertRouteSolids left routes without solids (their builders
  // refused them); not a failure of the read.
  static constexpr int kRouteSolidNotBuilt = 251275;
  // One fitting entity -> the chain of its solid entities in *out (cleared
  // first; the caller links it into its chain). `routes` is the route chain
  // (routes loaded from the drawing are prepended). Runs the branch checks,
  // the half-length shift, PrepareFittingWorkRecord, RunFittingBuilder
  // (single-line builders' chains are reclassified to class 76 with pen
  // group 800), the hopper's route shortening, ApplyInsulation, the
  // sub-kinds, StoreFittingRecord and the `ino` links of the duct bodies.
  // 0, or a status with *out null: on a failure the fitting's `duct`
  // records are deleted, except when no builder exists for its kind
  // (kFittingNoBuilder), which leaves the fitting as it was.
  int ConvertFittingSolids(Index* fitting, Index** routes, Index** out);
  // The pipe joint builder (BuildPipeJoint) on a fitting the duct builders
  // refuse: 0 with its chain, or its status with *out null.
  int BuildPipeJointSolids(Index* node, Index** routes, Index** out);
  // Gathers the routes built together (CollectFlexRouteLinks: nodes read
  // from the drawing join *fittings, routes join *routes), then every
  // route of *routes, last first: the parts placed on it are refreshed
  // (FollowBranchLinks into *discard), its branch nodes get their
  // connection joints and it is cut at size changes and standard lengths
  // (ConvertBranchNode: each new piece joins *routes, each new node
  // *fittings, the node's joint *out), and it goes to the run builder of
  // its material (ConvertRouteSolid, with *out as the solid chain); the
  // entities it adds to *out take the sheet number of the first fitting
  // and the route's entity kind. *progressPos advances by progressStep per
  // route (SBarSetPosProgress); ESC sets m_cancelled and stops. 0 when
  // every route got its solids, kRouteSolidNotBuilt when routes were left
  // as they are (their entities stay in *routes); each such route is
  // counted, logged with the builder's status and its element noted
  // (NoteRouteSolidFailure).
  int ConvertRouteSolids(Index** routes, Index** fittings, Index** discard, Index** out, int* progressPos,
                         int progressStep);
  // Counts a route left without its solid: m_failedRouteSolids, its
  // element in m_failedRouteElements and a log line naming the element and
  // the builder's status.
  void NoteRouteSolidFailure(const Index* route, int status);
  // (StampRouteSolids, which marks the entities a route builder added:
  // convert/route_edits.h.)
  // ---- Route fittings: route_fittings.cpp, collars.cpp
  // Joining the networks of separate figures (SplitRoutesAtFittings,
  // FindPartnerByJointTable, JoinFittingPair, RelinkRouteEnd,
  // GatherVerticalRun, AddPartIndexReferences and SetLayerDisplayName are
  // declared with the route steps above). Nodes to drop get class 50,
  // routes class 51; the route building frees them. The steps that need
  // no converter: FindJointTablePartner, GetNodeDirection and
  // IntersectRouteSegments in convert/route_queries.h,
  // RemoveRouteReferences in convert/route_edits.h, GetCollarSegment in
  // convert/collar_geometry.h.
  // Moves r's first connection (`mkan`, else first `ekan`) to the keeper.
  // 0; 1 when r has no connection or its route is missing; 2 when the
  // route's `bidx` names neither node; a store status. On failure the
  // keeper and the route are restored.
  int MoveNodeConnections(Index* keeper, Index* removed, Index** routes);
  // The node at t's far end takes the pass-through node k's place. 0; 1
  // when t's `bidx` does not name k (or the far node's part index forbids
  // it, or k's other route is missing); 2 when the far node is missing;
  // a store status. On failure the touched entities are restored.
  int AbsorbPassThroughNode(Index* route, Index* node, Index** routes, Index** nodes);
  // GatherVerticalRun that goes on at the node at the far end of each
  // vertical route it takes (found in `nodes`; null: only the routes at
  // `node`). Routes taken are oriented upwards and leave *routes; the
  // lowest goes first in *run. Answers the first non-vertical route met.
  Index* GatherVerticalRunIn(Index* node, uint64_t routeId, const Point3d& lowPoint, Index** routes, Index* nodes,
                             Index** run);
  // Collars of round branches on a rectangular duct (duct kind 2, sub
  // types 517 fit-in and 518 insert). 0 with *out holding the centre
  // lines, the collar entity and its part heads (numbered, group links
  // set; work->mainEntityId the collar, each branch slot's
  // portEntityIds[0] its centre line); kCollarGeometry, kCollarMaterial or
  // a store status with *out null and nothing kept.
  static constexpr int kCollarGeometry = 5131;
  static constexpr int kCollarMaterial = 5132;
  int BuildCollars(Index* fitting, FittingWorkRecord* work, Index** out);
};
