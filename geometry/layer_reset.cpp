#include "geometry/layer_reset.h"

#include "geometry/meshes.h"
#include "platform/layer_reset.h"

void ResetGeometryLayer() {
  ResetKernelStaticState();
  // Then the folders below, whose services the resets above may use.
  ResetPlatformLayer();
}
