#include "entitygeom/layer_reset.h"

#include "store/layer_reset.h"

void ResetEntitygeomLayer() {
  ResetStoreLayer();
}
