#include "solids/layer_reset.h"

#include "parts/layer_reset.h"

void ResetSolidsLayer() {
  ResetPartsLayer();
}
