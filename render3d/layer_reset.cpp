#include "render3d/layer_reset.h"

#include "canvas2d/layer_reset.h"
#include "render3d/gpu.h"
#include "render3d/render_property.h"
#include "render3d/render_wnd_d3d.h"
#include "render3d/video_writer.h"

void ResetRender3dLayer() {
  ResetRenderProperty();
  SetGpuFactory(nullptr);
  SetRenderProcessLauncher(nullptr);
  SetRenderProgramFolderForTest("");
  RenderVideoFileProperty::Reset();
  // Then the folders below, whose services the resets above may use.
  ResetCanvas2dLayer();
}
