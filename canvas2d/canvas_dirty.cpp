// The dirty rectangle of a canvas (what its primitives touched since the
// last flush, flushed to the window every 20000 primitives) and the paper
// background under a drawing.
#include <algorithm>

#include "canvas2d/canvas.h"
#include "canvas2d/device_pixels.h"
#include "platform/color_palette.h"

namespace {

DeviceRect Normalised(int32_t l, int32_t t, int32_t r, int32_t b) {
  return DeviceRect{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

DeviceRect Widened(DeviceRect r) {
  ++r.right;
  ++r.bottom;
  return r;
}

// The opaque-text fill: the background colour and an empty opaque text
// over the rectangle. While the axes are exchanged the text gets an empty
// rectangle, so nothing changes.
void OpaqueFill(PLCanvas& c, const DeviceRect& rect, DeviceColor color) {
  const DeviceRect r = c.m_bAxes != 0 ? rect : DeviceRect{};
  const DeviceColor previous = c.m_pDC->SetBkColor(color);
  c.m_pDC->TextOut(r.left, r.top, true, false, &r, "", 0);
  // Answers the fill's own colour.
  (void)c.m_pDC->SetBkColor(previous);
}

// The part of the pixel window on the paper, normalised and widened.
DeviceRect PaperRect(const PLCanvas& c) {
  int32_t left = c.m_nPixelLeft;
  int32_t top = c.m_nPixelTop;
  int32_t right = c.m_nPixelRight;
  int32_t bottom = c.m_nPixelBottom;
  if (c.m_dScaleX != 0) {
    if (left / c.m_dScaleX + c.m_dOriginX <= 0) left = device_pixels::X(c, 0);
    if (c.m_dPaperWidth <= right / c.m_dScaleX + c.m_dOriginX) right = device_pixels::X(c, c.m_dPaperWidth);
  }
  if (c.m_dScaleY != 0) {
    if (c.m_dPaperHeight <= top / c.m_dScaleY + c.m_dOriginY) top = device_pixels::Y(c, c.m_dPaperHeight);
    if (bottom / c.m_dScaleY + c.m_dOriginY <= 0) bottom = device_pixels::Y(c, 0);
  }
  return Widened(Normalised(left, top, right, bottom));
}

DeviceRect Intersection(const DeviceRect& a, const DeviceRect& b) {
  const DeviceRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom)};
  return r.IsEmpty() ? DeviceRect{} : r;
}

}  // namespace

void PLCanvas::AddDirtyRect(const DeviceRect* rect, int weight) {
  if (m_bAccumulateDirty == 0) return;
  if (rect != nullptr && !rect->IsEmpty()) {
    if (m_dirty.IsEmpty()) {
      m_dirty = *rect;
    } else {
      m_dirty = DeviceRect{std::min(m_dirty.left, rect->left), std::min(m_dirty.top, rect->top),
                           std::max(m_dirty.right, rect->right), std::max(m_dirty.bottom, rect->bottom)};
    }
  }
  m_nDirtyCount += weight;
}

void PLCanvas::ResetDirtyRect() {
  if (m_bAccumulateDirty == 0) return;
  m_dirty = DeviceRect{};
  m_nDirtyCount = 0;
}

void PLCanvas::FlushDirtyIfFull() {
  if (m_bAccumulateDirty == 0 || m_nDirtyCount <= kDirtyFlushCount) return;
  FlushRect(m_dirty);
  ResetDirtyRect();
}

void PLCanvas::FillBackground() {
  if (m_bDrawBackground == 0 || m_pDC == nullptr) return;
  const DeviceRect outer = Widened(Normalised(m_nPixelLeft, m_nPixelTop, m_nPixelRight, m_nPixelBottom));
  OpaqueFill(*this, outer, PaletteColor(kColorOutsidePaper));
  OpaqueFill(*this, PaperRect(*this), PaletteColor(kColorPaper));
}

void PLCanvas::FillBackgroundRect(double x1, double y1, double x2, double y2) {
  if (m_bDrawBackground == 0 || m_pDC == nullptr) return;
  const DeviceRect outer = Widened(Normalised(device_pixels::X(*this, x1), device_pixels::Y(*this, y1),
                                              device_pixels::X(*this, x2), device_pixels::Y(*this, y2)));
  OpaqueFill(*this, outer, PaletteColor(kColorOutsidePaper));
  OpaqueFill(*this, Intersection(PaperRect(*this), outer), PaletteColor(kColorPaper));
}
