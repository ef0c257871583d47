#pragma once
// The services the conversion of older drawings needs from the folders
// above document/: the conveyance tables and system numbering (parts/), the
// duct airflow (solids/), the duct junction repairs (convert/) and the
// automatic-architecture conversion (convert_arch_elec/).
//
// document/ may not call those folders, so the conversion reaches them only
// through the OlderDrawingServices installed here; the program installs
// the real one at start (app/), tests install a recording fake. With none
// installed the conversion still runs: every call answers "nothing done"
// (the defaults below; only SetLinkIfNoJsize, plain store work, does its
// work), so only the drawing's own data is converted.
//
// Every chain argument is a chain of entities of the current store linked
// along next; an Index** is a chain slot the service may change. Status
// results are store statuses (0 = success) unless said otherwise.
//
// UI thread only.
#include <cstdint>

#include "store/status.h"

struct Index;
struct ViewRecord;
class YoutoTable;

// The number of entries of the style table of the automatic architecture
// (one word pen * 256 + line per architecture type 1..50).
constexpr int kArchStyleCount = 50;
// The number of slots CheckAutoArchitecture fills (kinds and counts; only
// the first ten, for source layers 25..34, are used).
constexpr int kArchCheckSlots = 16;

class OlderDrawingServices {
 public:
  virtual ~OlderDrawingServices() = default;

  // ---- Conveyance data of the older formats (parts/) ----------------------

  // Converts every sprinkler head group: the converted groups go to
  // *newChain, the entities they replace to *oldChain.
  virtual DbStatus CollectKind78Groups(Index** newChain, Index** oldChain) {
    (void)newChain;
    (void)oldChain;
    return 0;
  }
  // Converts the old routes, nodes and old branches in the three pools;
  // on failure the routes and nodes that failed go to the two out slots.
  virtual DbStatus ConvertOldRouteNetwork(Index** routes, Index** nodes, Index** oldBranches, Index** failedRoutes,
                                          Index** failedNodes) {
    (void)routes;
    (void)nodes;
    (void)oldBranches;
    (void)failedRoutes;
    (void)failedNodes;
    return 0;
  }
  // Strips every entity of the chain to a plain line.
  virtual DbStatus ReduceChainToLines(Index* chain) {
    (void)chain;
    return 0;
  }
  // Rewrites the usage codes of the chain by the usage change table;
  // 0 or a store status.
  virtual int ApplyUsageChange(Index* chain) {
    (void)chain;
    return 0;
  }
  // Folds a usage code 110..129 to 100 + code mod 10 (others unchanged).
  virtual void FoldUsageCode(int32_t* usage) { (void)usage; }
  // Walks one end of the first route of *systemRoutes into the network,
  // taking routes and nodes from the pools.
  virtual DbStatus CollectSystemNetwork(Index** systemRoutes, Index** systemNodes, Index** routePool,
                                        Index** nodePool) {
    (void)systemRoutes;
    (void)systemNodes;
    (void)routePool;
    (void)nodePool;
    return 0;
  }
  // Gives the routes and nodes of one system a new system number.
  virtual DbStatus AssignSystemNo(Index* routes, Index* nodes) {
    (void)routes;
    (void)nodes;
    return 0;
  }
  // Records the system's layer and usage entries on the work entity.
  virtual DbStatus SetLayerSystemNumbers(Index* work, Index* routes, Index* nodes) {
    (void)work;
    (void)routes;
    (void)nodes;
    return 0;
  }
  // Give the recorded systems their layers from firstLayer on: one layer
  // per usage (1), per usage and source layer (2), per usage and system
  // (3). *overflow (1 and 3) = the systems that shared the last layer.
  virtual DbStatus SetSystemByLayer1(Index* work, YoutoTable* table, int32_t firstLayer, int32_t* overflow) {
    (void)work;
    (void)table;
    (void)firstLayer;
    if (overflow != nullptr) *overflow = 0;
    return 0;
  }
  virtual DbStatus SetSystemByLayer2(Index* work, YoutoTable* table, int32_t firstLayer) {
    (void)work;
    (void)table;
    (void)firstLayer;
    return 0;
  }
  virtual DbStatus SetSystemByLayer3(Index* work, YoutoTable* table, int32_t firstLayer, int32_t* overflow) {
    (void)work;
    (void)table;
    (void)firstLayer;
    if (overflow != nullptr) *overflow = 0;
    return 0;
  }
  // Moves the converted routes and nodes to their new layers; copies of
  // the entities they reference, renumbered and moved, go to *out.
  virtual DbStatus MergeLayerSystems(Index* work, Index* routes, Index* nodes, Index** out) {
    (void)work;
    (void)routes;
    (void)nodes;
    (void)out;
    return 0;
  }
  // Adds the value as an int subrecord unless one with it is present
  // (non-zero then).
  virtual DbStatus AddUniqueInt166(Index* entity, int32_t value) {
    (void)entity;
    (void)value;
    return 0;
  }
  // Completes the section marks without a view reference from the view
  // records.
  virtual void ConvertKind80Numbers(ViewRecord* views, Index* chain) {
    (void)views;
    (void)chain;
  }
  // The entity's ino := id, unless the id is 0 or the entity has a jsize.
  // Plain store work, so the default does it.
  virtual void SetLinkIfNoJsize(int64_t id, Index* entity);
  // The variant of a route of the material under the usage.
  virtual uint16_t GetConveyanceKind(int32_t material, int32_t usage) {
    (void)material;
    (void)usage;
    return 0;
  }
  // The variant of a branch node by the routes that meet it (0 = none).
  virtual uint16_t GetNodeVariantByRoutes(const Index* node, Index* routes) {
    (void)node;
    (void)routes;
    return 0;
  }
  // True when the node's first joint is a select joint (a valve branch).
  virtual bool IsSelectJoint(const Index* node) {
    (void)node;
    return false;
  }

  // ---- Duct airflow (solids/) -----------------------------------------------

  // Adds the airflow subrecord computed from the duct's size.
  virtual int CalcDuctAirflow(Index* route) {
    (void)route;
    return 0;
  }

  // ---- Duct junctions (convert/) --------------------------------------------

  virtual int AdjustBoxCoilJunction(Index* node, Index** routes) {
    (void)node;
    (void)routes;
    return 0;
  }
  virtual int ResolveDuctJunction(Index* node, Index** routes, int flags) {
    (void)node;
    (void)routes;
    (void)flags;
    return 0;
  }

  // ---- Automatic architecture (convert_arch_elec/) ---------------------------

  // Fills, for the source layers 25..34, the architecture kind and the
  // number of systems; 0, -1 when there is none, 1..11 for a problem.
  // The default: no automatic architecture.
  virtual int32_t CheckAutoArchitecture(int32_t kinds[kArchCheckSlots], int32_t counts[kArchCheckSlots]) {
    (void)kinds;
    (void)counts;
    return -1;
  }
  // Converts one system; the converted system's kind, 0 when nothing was
  // converted.
  virtual int32_t ConvertArchSystem(int32_t kind, int32_t sourceLayer, int32_t firstLayer, int32_t hiddenColor,
                                    int32_t hiddenColor2, const uint16_t styles[kArchStyleCount]) {
    (void)kind;
    (void)sourceLayer;
    (void)firstLayer;
    (void)hiddenColor;
    (void)hiddenColor2;
    (void)styles;
    return 0;
  }
  virtual void ConvertArchSystemLayers(int32_t kind, int32_t sourceLayer, int32_t firstLayer) {
    (void)kind;
    (void)sourceLayer;
    (void)firstLayer;
  }
  virtual void FinishArchConversion(int32_t hiddenColor2) { (void)hiddenColor2; }
  virtual void ReleaseArchAttributes() {}
};

// Installs the services (null: none). The caller keeps ownership; the
// installed object must outlive its installation.
void SetOlderDrawingServices(OlderDrawingServices* services);
// The installed services, or a built-in one that does nothing (never null).
OlderDrawingServices* GetOlderDrawingServices();
