// INTERIM: the canvas's device operations (dirty rectangle, background,
// palette colours) come with the device side of the canvas; until they are
// merged these least forms let the canvas classes build and run. This file
// goes when they arrive.
#include "canvas2d/canvas.h"
#include "platform/color_palette.h"

void PLCanvas::ResetDirtyRect() {
  if (!m_bAccumulateDirty) return;
  m_dirty = DeviceRect{};
  m_nDirtyCount = 0;
}

DeviceColor PLCanvas::PaletteColor(int number) const {
  if (!m_pColorPalette) return 0;
  return ColorPalette::GetRenderColor(number >= kPaletteSize ? 0 : number);
}

void PLCanvas::FillBackground() {}
