#pragma once
// The drawing-to-pixel step of the device operations of PLCanvas and the
// exchange of x and y while the canvas's axes flag is clear, shared by
// their files (canvas_device_lines.cpp, canvas_device_fills.cpp,
// canvas_dirty.cpp). The device operations compute the step inline instead
// of through ModelToPixelX/Y.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "canvas2d/canvas.h"

namespace device_pixels {

// v + 0.1 truncated toward zero when v > 0, else v - 0.1 truncated toward
// zero; values beyond the 32-bit range stop at a billion pixels either way
// (far outside any bitmap), a value that is not a number gives 0.
inline int32_t Round(double v) {
  if (std::isnan(v)) return 0;
  const double w = v > 0 ? v + 0.1 : v - 0.1;
  return static_cast<int32_t>(std::clamp(w, -1.0e9, 1.0e9));
}
inline int32_t X(const Canvas& c, double x) { return Round((x - c.m_dOriginX) * c.m_dScaleX); }
inline int32_t Y(const Canvas& c, double y) { return Round((y - c.m_dOriginY) * c.m_dScaleY); }

// A canvas pixel as the device receives it.
inline DevicePoint Device(const Canvas& c, int32_t x, int32_t y) {
  return c.m_bAxes != 0 ? DevicePoint{x, y} : DevicePoint{y, x};
}
// A canvas rectangle as the device receives it (normalised when the sides
// are exchanged).
inline DeviceRect Device(const Canvas& c, const DeviceRect& r) {
  if (c.m_bAxes != 0) return r;
  return DeviceRect{std::min(r.top, r.bottom), std::min(r.left, r.right), std::max(r.top, r.bottom),
                    std::max(r.left, r.right)};
}
// The rectangle of two pixels, right and bottom just outside.
inline DeviceRect Bounds(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return DeviceRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1};
}

}  // namespace device_pixels
