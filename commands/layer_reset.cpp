#include "commands/layer_reset.h"

#include "render3d/layer_reset.h"

void ResetCommandsLayer() {
  ResetRender3dLayer();
}
