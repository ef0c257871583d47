/*
 * Clears the pick dispatch state first, then resets the store layer.
 */
#include "entitygeom/layer_reset.h"

#include "entitygeom/pick_dispatch.h"
#include "store/layer_reset.h"

void ResetEntitygeomLayer() {
  ResetPickDispatchState();
  ResetStoreLayer();
}
