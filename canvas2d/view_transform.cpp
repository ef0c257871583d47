// The view transform of a window canvas: zoom slots, the placement of the
// visible window in the bitmap, fits, zooms and pans.
#include <algorithm>
#include <cmath>

#include "canvas2d/win_canvas.h"

namespace {

// Slot calls with an index outside 0..kZoomSlotCount-1 are ignored, or answered with false.
bool IsSlot(int i) { return i >= 0 && i < kZoomSlotCount; }

// The side of the window that an alignment mode holds on one axis. kNone, from a mode not listed,
// leaves that axis of the scroll origin as it is.
enum class Side { kCentre, kLow, kHigh, kNone };

// Left or right of an alignment mode (low: left).
Side Horizontal(int mode) {
  switch (mode) {
    case kAlignCentre:
    case kAlignCentreBottom:
    case kAlignCentreTop:
      return Side::kCentre;
    case kAlignLeftCentre:
    case kAlignLeftBottom:
    case kAlignLeftTop:
      return Side::kLow;
    case kAlignRightCentre:
    case kAlignRightBottom:
    case kAlignRightTop:
      return Side::kHigh;
    default:
      return Side::kNone;
  }
}

// Top or bottom of an alignment mode (low: top, the smaller row).
Side Vertical(int mode) {
  switch (mode) {
    case kAlignCentre:
    case kAlignLeftCentre:
    case kAlignRightCentre:
      return Side::kCentre;
    case kAlignCentreTop:
    case kAlignLeftTop:
    case kAlignRightTop:
      return Side::kLow;
    case kAlignCentreBottom:
    case kAlignLeftBottom:
    case kAlignRightBottom:
      return Side::kHigh;
    default:
      return Side::kNone;
  }
}

// The aspect rule that makes the whole rectangle fit.
constexpr int kAspectFit = 4;

}  // namespace

void WinCanvas::GetZoom(ZoomData* data) const {
  data->scaleX = m_dScaleX;
  data->scaleY = m_dScaleY;
  data->originX = m_dOriginX;
  data->originY = m_dOriginY;
  data->scrollX = m_nScrollX;
  data->scrollY = m_nScrollY;
}

void WinCanvas::SaveZoomSlot(int i) {
  if (IsSlot(i)) GetZoom(&m_zoomSlots[i]);
}

// The data is stored unchecked: a zero scale on either axis makes the slot count as not set.
void WinCanvas::SetZoomSlot(int i, const ZoomData& data) {
  if (IsSlot(i)) m_zoomSlots[i] = data;
}

bool WinCanvas::IsZoomSlotSet(int i) const {
  return IsSlot(i) && m_zoomSlots[i].scaleX != 0 && m_zoomSlots[i].scaleY != 0;
}

// A zero scale is refused before anything is written, so the current view survives a false answer.
// The scroll origin is clamped afterwards because the window or the pixel bounds may have changed
// since the data was taken.
bool WinCanvas::ApplyZoom(const ZoomData& data) {
  if (data.scaleX == 0 || data.scaleY == 0) return false;
  m_dScaleX = data.scaleX;
  m_dScaleY = data.scaleY;
  m_dOriginX = data.originX;
  m_dOriginY = data.originY;
  m_nScrollX = data.scrollX;
  m_nScrollY = data.scrollY;
  (void)ClampScrollOrigin();  // whether it moved does not matter to the caller
  return true;
}

// A slot that was never filled falls back to fitting the paper; a bad index does nothing.
void WinCanvas::RestoreZoomSlot(int i) {
  if (!IsSlot(i)) return;
  if (!ApplyZoom(m_zoomSlots[i])) (void)FitPaperToWindow();  // a paper of no size keeps the view
}

// Sets only the scroll origin, the bitmap pixel shown at the window's top left; scale and drawing
// origin stay. The pixel bounds are inclusive, hence the + 1 and - 1: with L = 0, R = 1999 and w =
// 800, centre gives 999 - 399 = 600 and right gives 1200, whose last column is 1999.
void WinCanvas::PlaceView(int mode) {
  const int L = m_nPixelLeft, T = m_nPixelTop, R = m_nPixelRight, B = m_nPixelBottom;
  const int w = m_nClientWidth, h = m_nClientHeight;
  switch (Horizontal(mode)) {
    case Side::kCentre:
      m_nScrollX = (R + L) / 2 - (w - 1) / 2;
      break;
    case Side::kHigh:
      m_nScrollX = R - w + 1;
      break;
    case Side::kLow:
      m_nScrollX = L;
      break;
    case Side::kNone:
      break;
  }
  switch (Vertical(mode)) {
    case Side::kCentre:
      m_nScrollY = (B + T) / 2 - (h - 1) / 2;
      break;
    case Side::kHigh:
      m_nScrollY = B - h + 1;
      break;
    case Side::kLow:
      m_nScrollY = T;
      break;
    case Side::kNone:
      break;
  }
}

// Answers whether the scroll origin had to move.
bool WinCanvas::ClampScrollOrigin() {
  const int x = m_nScrollX, y = m_nScrollY;
  if (m_nScrollX < m_nPixelLeft)
    m_nScrollX = m_nPixelLeft;
  else if (m_nPixelRight < m_nScrollX + m_nClientWidth - 1)
    m_nScrollX = m_nPixelRight - m_nClientWidth + 1;
  if (m_nScrollY < m_nPixelTop)
    m_nScrollY = m_nPixelTop;
  else if (m_nPixelBottom < m_nScrollY + m_nClientHeight - 1)
    m_nScrollY = m_nPixelBottom - m_nClientHeight + 1;
  return x != m_nScrollX || y != m_nScrollY;
}

// Shifts the scroll origin so that the held side keeps its bitmap pixel: from width 800 to 600,
// centre adds 399 - 299 = 100 and right adds 200. The answer tells only whether the clamp moved
// the origin, not whether this shift did.
bool WinCanvas::Resize(int width, int height, int mode) {
  const int w = m_nClientWidth, h = m_nClientHeight;
  switch (Horizontal(mode)) {
    case Side::kCentre:
      m_nScrollX += (w - 1) / 2 - (width - 1) / 2;
      break;
    case Side::kHigh:
      m_nScrollX += w - width;
      break;
    default:
      break;
  }
  switch (Vertical(mode)) {
    case Side::kCentre:
      m_nScrollY += (h - 1) / 2 - (height - 1) / 2;
      break;
    case Side::kHigh:
      m_nScrollY += h - height;
      break;
    default:
      break;
  }
  // The new size must be stored before the clamp, which reads it.
  m_nClientWidth = width;
  m_nClientHeight = height;
  return ClampScrollOrigin();
}

bool WinCanvas::FitAll() {
  PlaceView(kAlignCentre);
  return FitPaperToBitmap(kAspectFit, kAlignLeftCentre);
}

bool WinCanvas::FitPaperToWindow() {
  // The target rectangle below is built from the scroll origin, so the window has to be placed
  // first. Its bottom row is passed before its top row.
  PlaceView(kAlignCentre);
  return FitPaper(m_nScrollX, m_nScrollY + m_nClientHeight - 1, m_nScrollX + m_nClientWidth - 1, m_nScrollY, kAspectFit,
                  kAlignCentre);
}

bool WinCanvas::ZoomToRect(double x1, double y1, double x2, double y2) {
  PlaceView(kAlignCentre);
  return FitRect(x1, y1, x2, y2, m_nScrollX, m_nScrollY + m_nClientHeight - 1, m_nScrollX + m_nClientWidth - 1,
                 m_nScrollY, kAspectFit, kAlignCentre);
}

// Shrinks the drawing: what the window shows now is fitted into the pixel rectangle spanned by the
// two points.
bool WinCanvas::ZoomOutToRect(double x1, double y1, double x2, double y2) {
  // Everything is measured with the old scroll origin, before PlaceView replaces it.
  const int sx = m_nScrollX, sy = m_nScrollY, w = m_nClientWidth, h = m_nClientHeight;
  // What shows now, in drawing coordinates.
  const double vx1 = sx / m_dScaleX + m_dOriginX;
  const double vy1 = sy / m_dScaleY + m_dOriginY;
  const double vx2 = (sx + w - 1) / m_dScaleX + m_dOriginX;
  const double vy2 = (sy + h - 1) / m_dScaleY + m_dOriginY;
  // The two points as client pixels.
  const int ax = ModelToPixelX(*this, x1) - sx, ay = ModelToPixelY(*this, y1) - sy;
  const int bx = ModelToPixelX(*this, x2) - sx, by = ModelToPixelY(*this, y2) - sy;
  const int minX = std::min(ax, bx), maxX = std::max(ax, bx);
  const int minY = std::min(ay, by), maxY = std::max(ay, by);
  PlaceView(kAlignCentre);
  // The client pixels become bitmap pixels again by adding the new scroll origin.
  return FitRect(vx1, vy1, vx2, vy2, minX + m_nScrollX, maxY + m_nScrollY, maxX + m_nScrollX, minY + m_nScrollY,
                 kAspectFit, kAlignCentre);
}

int WinCanvas::ScaleAt(double factor) {
  // The drawing point under the window's centre pixel, as pixel / scale + origin; it must be taken
  // before the scale changes. The halving is the integer one of PlaceView, so both mean the same
  // pixel.
  const double cx = ((m_nClientWidth - 1) / 2 + m_nScrollX) / m_dScaleX + m_dOriginX;
  const double cy = ((m_nClientHeight - 1) / 2 + m_nScrollY) / m_dScaleY + m_dOriginY;
  m_dScaleX *= factor;
  m_dScaleY *= factor;
  AnchorPoint(cx, cy, kAlignCentre);
  PlaceView(kAlignCentre);
  return 1;
}

void WinCanvas::Recentre() {
  const double cx = ((m_nClientWidth - 1) / 2 + m_nScrollX) / m_dScaleX + m_dOriginX;
  const double cy = ((m_nClientHeight - 1) / 2 + m_nScrollY) / m_dScaleY + m_dOriginY;
  AnchorPoint(cx, cy, kAlignCentre);
  PlaceView(kAlignCentre);
}

// Pans by fractions of the window, moving the drawing origin while the window stays centred in the
// bitmap. The step is cut to whole pixels: width 800, fx 0.25 and scale 2 give 200 pixels, or 100
// drawing units.
int WinCanvas::ScrollBy(double fx, double fy) {
  Recentre();
  m_dOriginX += std::trunc(m_nClientWidth * fx) / m_dScaleX;
  m_dOriginY += std::trunc(m_nClientHeight * fy) / m_dScaleY;
  return 1;
}
