/*
 * Marks Brep difference as available, then passes the reset on to solids.
 */
#include "convert_arch_elec/layer_reset.h"

#include "convert_arch_elec/brep_difference.h"
#include "solids/layer_reset.h"

void ResetConvertArchElecLayer() {
  SetBrepDifferenceAvailable(true);
  ResetSolidsLayer();
}
