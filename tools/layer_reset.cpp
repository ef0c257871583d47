#include "tools/layer_reset.h"

#include "interference/layer_reset.h"
#include "render3d/layer_reset.h"
#include "tools/write_vrml_command.h"

void ResetToolsLayer() {
  SetDesktopOpenerForTest(nullptr);
  // Then the folders below, whose services the resets above may use.
  ResetInterferenceLayer();
  ResetRender3dLayer();
}
