/*
 * Clears the result text builder and joint size look-ups, then resets the parts layer.
 */
#include "solids/layer_reset.h"

#include "parts/layer_reset.h"
#include "solids/routes/route_cuts.h"
#include "solids/routes/route_split.h"

void ResetSolidsLayer() {
  SetCalcResultTextBuilder(nullptr);
  SetJointSizeLookups(JointSizeLookups{});
  ResetPartsLayer();
}
