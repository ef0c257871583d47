#include "commands/layer_reset.h"

#include "commands/cmd_manager.h"
#include "render3d/layer_reset.h"

void ResetCommandsLayer() {
  ResetCommandTables();
  ResetRender3dLayer();
}
