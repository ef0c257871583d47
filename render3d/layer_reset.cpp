#include "render3d/layer_reset.h"

#include "canvas2d/layer_reset.h"
#include "render3d/render_property.h"
#include "render3d/stroke_glyphs.h"

void ResetRender3dLayer() {
  ResetRenderProperty();
  ClearExternalGlyphTable();
  // Then the folders below, whose services the resets above may use.
  ResetCanvas2dLayer();
}
