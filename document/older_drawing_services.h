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
// Results of CheckAutoArchitecture: convert, nothing to convert, or why the
// automatic architecture is refused (1..11; each refusal releases every
// architecture system).
constexpr int32_t kArchCheckConvert = 0;
constexpr int32_t kArchCheckNothing = -1;         // no grid or wall centre line at all
constexpr int32_t kArchCheckOldGrid = 1;          // a grid of format version 3 or older
constexpr int32_t kArchCheckOldReference = 2;     // a reference of format version 3 or older
constexpr int32_t kArchCheckOldLineMode = 3;      // a line of format version 3 or older
constexpr int32_t kArchCheckNoLineMode = 4;       // incomplete data: a line's mode
constexpr int32_t kArchCheckNoLineLayer = 5;      // incomplete data: a line's layer
constexpr int32_t kArchCheckNoLineLevels = 6;     // incomplete data: a line's levels
constexpr int32_t kArchCheckBadStoreyHeight = 7;  // a storey height not above 0
constexpr int32_t kArchCheckBadLayer = 8;         // a line outside the source layers
constexpr int32_t kArchCheckTooManySystems = 9;   // more systems than can be converted
constexpr int32_t kArchCheckMixedModes = 10;      // management records of different modes on one layer
constexpr int32_t kArchCheckVersion4 = 11;        // a layer without management data (format version 4)

// The number of slots CheckAutoArchitecture fills (kinds and counts; only
// the first ten, for source layers 25..34, are used).
constexpr int kArchCheckSlots = 16;

class OlderDrawingServices {
 public:
  virtual ~OlderDrawingServices() = default;

  // ---- Conveyance data of the older formats (parts/) ----------------------

  // Converts every sprinkler head group: the converted groups go to
  // *newChain, the entities they replace to *oldChain.
  virtual DbStatus CollectKind78Groups([[maybe_unused]] Index** newChain, [[maybe_unused]] Index** oldChain) {
    return 0;
  }
  // Converts the old routes, nodes and old branches in the three pools;
  // on failure the routes and nodes that failed go to the two out slots.
  virtual DbStatus ConvertOldRouteNetwork([[maybe_unused]] Index** routes, [[maybe_unused]] Index** nodes,
                                          [[maybe_unused]] Index** oldBranches, [[maybe_unused]] Index** failedRoutes,
                                          [[maybe_unused]] Index** failedNodes) {
    return 0;
  }
  // Strips every entity of the chain to a plain line.
  virtual DbStatus ReduceChainToLines([[maybe_unused]] Index* chain) { return 0; }
  // Rewrites the usage codes of the chain by the usage change table;
  // 0 or a store status.
  virtual int ApplyUsageChange([[maybe_unused]] Index* chain) { return 0; }
  // Folds a usage code 110..129 to 100 + code mod 10 (others unchanged).
  virtual void FoldUsageCode([[maybe_unused]] int32_t* usage) {}
  // Walks one end of the first route of *systemRoutes into the network,
  // taking routes and nodes from the pools.
  virtual DbStatus CollectSystemNetwork([[maybe_unused]] Index** systemRoutes, [[maybe_unused]] Index** systemNodes,
                                        [[maybe_unused]] Index** routePool, [[maybe_unused]] Index** nodePool) {
    return 0;
  }
  // Gives the routes and nodes of one system a new system number.
  virtual DbStatus AssignSystemNo([[maybe_unused]] Index* routes, [[maybe_unused]] Index* nodes) { return 0; }
  // Records the system's layer and usage entries on the work entity.
  virtual DbStatus SetLayerSystemNumbers([[maybe_unused]] Index* work, [[maybe_unused]] Index* routes,
                                         [[maybe_unused]] Index* nodes) {
    return 0;
  }
  // Give the recorded systems their layers from firstLayer on: one layer
  // per usage (1), per usage and source layer (2), per usage and system
  // (3). *overflow (1 and 3) = the systems that shared the last layer.
  virtual DbStatus SetSystemByLayer1([[maybe_unused]] Index* work, [[maybe_unused]] YoutoTable* table,
                                     [[maybe_unused]] int32_t firstLayer, int32_t* overflow) {
    if (overflow != nullptr) *overflow = 0;
    return 0;
  }
  virtual DbStatus SetSystemByLayer2([[maybe_unused]] Index* work, [[maybe_unused]] YoutoTable* table,
                                     [[maybe_unused]] int32_t firstLayer) {
    return 0;
  }
  virtual DbStatus SetSystemByLayer3([[maybe_unused]] Index* work, [[maybe_unused]] YoutoTable* table,
                                     [[maybe_unused]] int32_t firstLayer, int32_t* overflow) {
    if (overflow != nullptr) *overflow = 0;
    return 0;
  }
  // Moves the converted routes and nodes to their new layers; copies of
  // the entities they reference, renumbered and moved, go to *out.
  virtual DbStatus MergeLayerSystems([[maybe_unused]] Index* work, [[maybe_unused]] Index* routes,
                                     [[maybe_unused]] Index* nodes, [[maybe_unused]] Index** out) {
    return 0;
  }
  // Adds the value as an int subrecord unless one with it is present
  // (non-zero then).
  virtual DbStatus AddUniqueInt166([[maybe_unused]] Index* entity, [[maybe_unused]] int32_t value) { return 0; }
  // Completes the section marks without a view reference from the view
  // records.
  virtual void ConvertKind80Numbers([[maybe_unused]] ViewRecord* views, [[maybe_unused]] Index* chain) {}
  // The entity's ino := id, unless the id is 0 or the entity has a jsize.
  // Plain store work, so the default does it.
  virtual void SetLinkIfNoJsize(int64_t id, Index* entity);
  // The variant of a route of the material under the usage.
  virtual uint16_t GetConveyanceKind([[maybe_unused]] int32_t material, [[maybe_unused]] int32_t usage) { return 0; }
  // The variant of a branch node by the routes that meet it (0 = none).
  virtual uint16_t GetNodeVariantByRoutes([[maybe_unused]] const Index* node, [[maybe_unused]] Index* routes) {
    return 0;
  }
  // True when the node's first joint is a select joint (a valve branch).
  virtual bool IsSelectJoint([[maybe_unused]] const Index* node) { return false; }

  // ---- Duct airflow (solids/) -----------------------------------------------

  // Adds the airflow subrecord computed from the duct's size.
  virtual int CalcDuctAirflow([[maybe_unused]] Index* route) { return 0; }

  // ---- Duct junctions (convert/) --------------------------------------------

  virtual int AdjustBoxCoilJunction([[maybe_unused]] Index* node, [[maybe_unused]] Index** routes) { return 0; }
  virtual int ResolveDuctJunction([[maybe_unused]] Index* node, [[maybe_unused]] Index** routes,
                                  [[maybe_unused]] int flags) {
    return 0;
  }

  // ---- Automatic architecture (convert_arch_elec/) ---------------------------

  // Fills, for the source layers 25..34, the architecture kind and the
  // number of systems; one of the kArchCheck results above.
  // The default: no automatic architecture.
  virtual int32_t CheckAutoArchitecture([[maybe_unused]] int32_t kinds[kArchCheckSlots],
                                        [[maybe_unused]] int32_t counts[kArchCheckSlots]) {
    return kArchCheckNothing;
  }
  // Converts one system; the converted system's kind, 0 when nothing was
  // converted.
  virtual int32_t ConvertArchSystem([[maybe_unused]] int32_t kind, [[maybe_unused]] int32_t sourceLayer,
                                    [[maybe_unused]] int32_t firstLayer, [[maybe_unused]] int32_t hiddenColor,
                                    [[maybe_unused]] int32_t hiddenColor2,
                                    [[maybe_unused]] const uint16_t styles[kArchStyleCount]) {
    return 0;
  }
  virtual void ConvertArchSystemLayers([[maybe_unused]] int32_t kind, [[maybe_unused]] int32_t sourceLayer,
                                       [[maybe_unused]] int32_t firstLayer) {}
  virtual void FinishArchConversion([[maybe_unused]] int32_t hiddenColor2) {}
  virtual void ReleaseArchAttributes() {}
};

// Installs the services (null: none). The caller keeps ownership; the
// installed object must outlive its installation.
void SetOlderDrawingServices(OlderDrawingServices* services);
// The installed services, or a built-in one that does nothing (never null).
OlderDrawingServices* GetOlderDrawingServices();
