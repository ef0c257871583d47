/*
 * Resolves a layer number to its layer group's name in the database and tests how that name
 * begins; the entity form passes its layer on, and a failed name look-up answers false.
 */
#include "convert/gas_layer_group.h"

#include <string>
#include <string_view>

#include "document/database.h"
#include "platform/text.h"
#include "store/index.h"

bool IsGasLayerGroup(const Database* database, const Index* entity) {
  if (entity == nullptr) return false;
  return IsGasLayerGroupOfLayer(database, entity->layer);
}

bool IsGasLayerGroupOfLayer(const Database* database, int layer) {
  if (database == nullptr) return false;
  std::string group;
  const uint32_t index = database->GetLayerGroupIndex(layer);
  if (database->GetLayerGroupName(static_cast<int>(index), &group) == 0) return false;
  const std::string_view gas = JpEn("ガス", "Gas");
  return group.compare(0, gas.size(), gas) == 0;
}
