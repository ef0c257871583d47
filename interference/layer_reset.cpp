#include "interference/layer_reset.h"

#include "convert/layer_reset.h"
#include "interference/facet_kernel.h"
#include "interference/kanshou_command.h"

void ResetInterferenceLayer() {
  ResetFacetKernelState();
  ResetKanshouListFilter();
  // Then the folders below, whose services the resets above may use.
  ResetConvertLayer();
}
