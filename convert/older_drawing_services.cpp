/*
 * Connects the conversion of older drawings to the functions that do its work. One object without
 * fields implements the OlderDrawingServices interface, and its methods forward to free functions,
 * mostly of the same name. Some adapt the call on the way: they turn a service table into usage
 * units, fill in arguments the interface does not offer, or accept null pointers.
 * InstallOlderDrawingServices registers the object, which has to happen before the interface can
 * lead here.
 */
#include "convert/older_drawing_services.h"

#include <cstdint>

#include "convert/duct_junctions.h"
#include "convert_arch_elec/auto_arch_check.h"
#include "convert_arch_elec/auto_arch_passes.h"
#include "convert_arch_elec/auto_arch_system.h"
#include "document/older_drawing_services.h"
#include "handover/core_tables.h"
#include "parts/material_classes.h"
#include "parts/older_conveyance.h"
#include "parts/system_numbers.h"
#include "parts/usage_tables.h"
#include "solids/common/fitting_geometry.h"
#include "solids/routes/route_airflow.h"

namespace {

// The usage units of the service table (none without a table).
UsageLayerTable UnitsOf(const YoutoTable* table) {
  // Read again from the table at every call and not kept, so a table changed between two layer
  // steps is seen by the next one. A null table still lets the step run, with default-made units.
  UsageLayerTable units;
  if (table != nullptr) GetUsageLayerUnits(*table, &units);
  return units;
}

// The leading :: in the methods is needed: inside the class the method's name hides the free
// function, so ReduceChainToLines(chain) without it would call itself without end. IsSelectJoint
// needs none, because the function it calls has another name.
class ConveyanceServices final : public OlderDrawingServices {
 public:
  DbStatus CollectKind78Groups(Index** newChain, Index** oldChain) override {
    return ::CollectKind78Groups(newChain, oldChain);
  }
  DbStatus ConvertOldRouteNetwork(Index** routes, Index** nodes, Index** oldBranches, Index** failedRoutes,
                                  Index** failedNodes) override {
    // The slot is put back by a process reset: fill it before each use.
    SetRouteOutlineBuilder(BuildRouteOutline);
    return ::ConvertOldRouteNetwork(routes, nodes, oldBranches, failedRoutes, failedNodes);
  }
  DbStatus ReduceChainToLines(Index* chain) override { return ::ReduceChainToLines(chain); }
  int ApplyUsageChange(Index* chain) override { return ::ApplyUsageChange(chain); }
  void FoldUsageCode(int32_t* usage) override {
    // The code is folded in place through the pointer; a null pointer is passed over here, so the
    // free function gets a real address.
    if (usage != nullptr) ::FoldUsageCode(usage);
  }
  DbStatus CollectSystemNetwork(Index** systemRoutes, Index** systemNodes, Index** routePool,
                                Index** nodePool) override {
    return ::CollectSystemNetwork(systemRoutes, systemNodes, routePool, nodePool);
  }
  DbStatus AssignSystemNo(Index* routes, Index* nodes) override {
    // The interface has no counterpart for the last two arguments, so callers coming through it
    // cannot supply them and null is passed each time.
    return ::AssignSystemNo(routes, nodes, nullptr, nullptr);
  }
  DbStatus SetLayerSystemNumbers(Index* work, Index* routes, Index* nodes) override {
    return ::SetLayerSystemNumbers(work, routes, nodes);
  }
  DbStatus SetSystemByLayer1(Index* work, YoutoTable* table, int32_t firstLayer, int32_t* overflow) override {
    // The units are a temporary that lives until the call returns. The first and third layer steps
    // also hand on `overflow`; the second has no such result.
    return ::SetSystemByLayer1(work, UnitsOf(table), firstLayer, overflow);
  }
  DbStatus SetSystemByLayer2(Index* work, YoutoTable* table, int32_t firstLayer) override {
    return ::SetSystemByLayer2(work, UnitsOf(table), firstLayer);
  }
  DbStatus SetSystemByLayer3(Index* work, YoutoTable* table, int32_t firstLayer, int32_t* overflow) override {
    return ::SetSystemByLayer3(work, UnitsOf(table), firstLayer, overflow);
  }
  DbStatus MergeLayerSystems(Index* work, Index* routes, Index* nodes, Index** out) override {
    // The 0 and the null are fixed here, so every merge asked for through the interface runs with
    // the same two settings; only the chains and the result vary.
    return ::MergeLayerSystems(work, routes, nodes, 0, nullptr, out);
  }
  DbStatus AddUniqueInt166(Index* entity, int32_t value) override { return ::AddUniqueInt166(entity, value); }
  void ConvertKind80Numbers(ViewRecord* views, Index* chain) override {
    // The conversion asks no status here: a failing store write leaves the
    // marks from that one on as they were.
    ::ConvertKind80Numbers(views, chain);
  }
  void SetLinkIfNoJsize(int64_t id, Index* entity) override { ::SetLinkIfNoJsize(static_cast<EntityId>(id), entity); }
  uint16_t GetConveyanceKind(int32_t material, int32_t usage) override { return ::GetConveyanceKind(material, usage); }
  uint16_t GetNodeVariantByRoutes(const Index* node, Index* routes) override {
    return ::GetNodeVariantByRoutes(node, routes);
  }
  bool IsSelectJoint(const Index* node) override { return HasSelectJoint(node); }

  int CalcDuctAirflow(Index* route) override { return ::CalcDuctAirflow(route); }

  int AdjustBoxCoilJunction(Index* node, Index** routes) override { return ::AdjustBoxCoilJunction(node, routes); }
  int ResolveDuctJunction(Index* node, Index** routes, int flags) override {
    return ::ResolveDuctJunction(node, routes, flags);
  }

  int32_t CheckAutoArchitecture(int32_t kinds[kArchCheckSlots], int32_t counts[kArchCheckSlots]) override {
    // The check gets full local arrays, so a caller may pass null for either result and still
    // receive the other and the returned code. Starting from zeros means that a slot the check
    // leaves alone reaches the caller as 0, not as a leftover value.
    int32_t modeCodes[kArchCheckSlots] = {};
    int32_t systems[kArchCheckSlots] = {};
    const int32_t code = ::CheckAutoArchitecture(modeCodes, systems);
    for (int i = 0; i < kArchCheckSlots; ++i) {
      // The first array of the check goes to `kinds` and the second to `counts`. An array that is
      // given must have room for kArchCheckSlots values, as all slots are written whatever the
      // returned code is.
      if (kinds != nullptr) kinds[i] = modeCodes[i];
      if (counts != nullptr) counts[i] = systems[i];
    }
    return code;
  }
  int32_t ConvertArchSystem(int32_t kind, int32_t sourceLayer, int32_t firstLayer, int32_t hiddenColor,
                            int32_t hiddenColor2, const uint16_t styles[kArchStyleCount]) override {
    return ::ConvertArchSystem(kind, sourceLayer, firstLayer, hiddenColor, hiddenColor2, styles);
  }
  void ConvertArchSystemLayers(int32_t kind, int32_t sourceLayer, int32_t firstLayer) override {
    ::ConvertArchSystemLayers(kind, sourceLayer, firstLayer);
  }
  void FinishArchConversion(int32_t hiddenColor2) override { ::FinishArchConversion(hiddenColor2); }
  void ReleaseArchAttributes() override { ::ReleaseArchAttributes(); }
};

}  // namespace

void InstallOlderDrawingServices() {
  // Made at the first call and kept until the process ends, so the registered pointer stays valid.
  // A later call registers the same object again.
  static ConveyanceServices services;
  SetOlderDrawingServices(&services);
  // Also set here so that the builder is in place before the first network conversion;
  // ConvertOldRouteNetwork sets it again for the time after a reset.
  SetRouteOutlineBuilder(BuildRouteOutline);
}
