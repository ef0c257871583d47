#include "convert_arch_elec/layer_reset.h"

#include "solids/layer_reset.h"

void ResetConvertArchElecLayer() {
  ResetSolidsLayer();
}
