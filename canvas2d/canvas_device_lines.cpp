// The device lines, arcs, circles and marks of PLCanvas: drawing points
// become pixels, dashes are laid out here on pixel lengths (the pen is
// always solid), and each operation adds its pixel bounds to the dirty
// rectangle once.
#include <cmath>
#include <vector>

#include "canvas2d/canvas.h"
#include "canvas2d/device_pixels.h"
#include "handover/pen_tables.h"
#include "platform/color_palette.h"

namespace {

using device_pixels::Bounds;
using device_pixels::Device;

constexpr double kTwoPi = 6.283185307179586;

void Move(PLCanvas& c, int32_t x, int32_t y) {
  const DevicePoint p = Device(c, x, y);
  c.m_pDC->MoveTo(p.x, p.y);
}

void Line(PLCanvas& c, int32_t x, int32_t y) {
  const DevicePoint p = Device(c, x, y);
  c.m_pDC->LineTo(p.x, p.y);
}

// The last pixel of a line, which the device leaves out, for pens thinner
// than 2 pixels while the end-pixel flag is set. It takes the raster
// operation like the rest of the line, so that an exclusive-or line drawn
// twice leaves no pixel behind.
void EndPixel(PLCanvas& c, int32_t x, int32_t y) {
  if (c.m_bEndPixel == 0 || c.m_nPenPixels >= 2) return;
  const DevicePoint p = Device(c, x, y);
  DeviceColor color = c.m_nPenColor;
  const RasterOp op = c.m_pDC->GetRasterOp();
  if (op != RasterOp::kCopyPen) {
    const DeviceColor under = c.m_pDC->GetPixel(p.x, p.y);
    if (under == kInvalidColor) return;
    if (op == RasterOp::kXorPen) {
      color ^= under;
    } else if (op == RasterOp::kMaskPen) {
      color &= under;
    } else {
      color |= under;
    }
  }
  // A pixel off the surface answers kInvalidColor and changes nothing.
  (void)c.m_pDC->SetPixel(p.x, p.y, color);
}

void Pixel(PLCanvas& c, int32_t x, int32_t y) {
  const DevicePoint p = Device(c, x, y);
  // As above: off the surface nothing is set.
  (void)c.m_pDC->SetPixel(p.x, p.y, c.m_nPenColor);
}

void AddBounds(PLCanvas& c, const DeviceRect& canvasRect) {
  const DeviceRect r = Device(c, canvasRect);
  c.AddDirtyRect(&r, 1);
}

// The dash lengths of the current pattern in pixels; 0 when solid.
int LineDashes(const PLCanvas& c, double dashes[kLinePatternMaxDashes]) {
  if (c.m_pLinePattern == nullptr) return 0;
  const int count = c.m_pLinePattern->GetPattern(c.m_nLinePattern, dashes);
  return dashes[0] > 0 ? count : 0;
}

int NextEntry(const double dashes[kLinePatternMaxDashes], int entry) {
  ++entry;
  return entry >= kLinePatternMaxDashes || !(dashes[entry] > 0) ? 0 : entry;
}

// A point at `t` of `length` along a pixel segment, as the dash walk takes
// it: start + trunc(t / length * d + 0.5) on each axis.
int32_t Along(int32_t start, int32_t delta, double t, double length) {
  return start + static_cast<int32_t>(t / length * delta + 0.5);
}

// The square of a circle, right and bottom just outside: (cx - r, cy + r)
// is its top left under the usual negative y scale, and either way the
// smaller pixel comes first.
DeviceRect CircleSquare(const PLCanvas& c, double cx, double cy, double r) {
  return device_pixels::Bounds(device_pixels::X(c, cx - r), device_pixels::Y(c, cy + r), device_pixels::X(c, cx + r),
                               device_pixels::Y(c, cy - r));
}

// Circles of under 3 pixels: a pixel or a box of four lines, no
// trigonometry. False when the square is larger. A square's size here is
// the distance from its first to its last pixel (right - 1 - left), so that
// a circle of radius 1 pixel is a box of 3 x 3 pixels, never an ellipse.
bool TinyCircle(PLCanvas& c, const DeviceRect& s) {
  const int32_t w = s.right - 1 - s.left;
  const int32_t h = s.bottom - 1 - s.top;
  if (w <= 1 && h <= 1) {
    Pixel(c, s.left, s.top);
    return true;
  }
  if (w < 3 || h < 3) {
    Move(c, s.left, s.top);
    Line(c, s.right - 1, s.top);
    Line(c, s.right - 1, s.bottom - 1);
    Line(c, s.left, s.bottom - 1);
    Line(c, s.left, s.top);
    return true;
  }
  return false;
}

void Ellipse(PLCanvas& c, const DeviceRect& box) {
  const bool transparent = c.m_pDC->SetBkTransparent(true);
  const DeviceBrush brush = c.m_pDC->SelectBrush(DeviceBrush{});
  c.m_pDC->Ellipse(Device(c, box));
  (void)c.m_pDC->SelectBrush(brush);             // answers the null brush of the call
  (void)c.m_pDC->SetBkTransparent(transparent);  // answers the call's mode
}

// The arc walk of a square of 3 pixels or more, from a1 to a2 (a1 < a2).
void ArcWalk(PLCanvas& c, double cx, double cy, double r, double a1, double a2, const DeviceRect& s) {
  double dashes[kLinePatternMaxDashes] = {};
  const double half = std::min(s.right - s.left, s.bottom - s.top) / 2.0;
  if (c.m_pLinePattern == nullptr || c.m_pLinePattern->GetPattern(c.m_nLinePattern, half, dashes) == 0 ||
      !(dashes[0] > 0)) {
    dashes[0] = kTwoPi;
    dashes[1] = 0;
  }
  auto pixelAt = [&](double a) {
    return DevicePoint{device_pixels::X(c, cx + r * std::cos(a)), device_pixels::Y(c, cy + r * std::sin(a))};
  };
  int entry = 0;
  bool drawn = true;
  for (double start = a1; start < a2;) {
    const double end = std::min(start + dashes[entry], a2);
    if (drawn) {
      const DevicePoint ps = pixelAt(start);
      const DevicePoint pe = pixelAt(end);
      const bool near = std::abs(ps.x - pe.x) <= 1 && std::abs(ps.y - pe.y) <= 1;
      if (near && end - start < 3.14) {
        if (ps.x == pe.x && ps.y == pe.y) {
          Pixel(c, ps.x, ps.y);
        } else {
          Move(c, ps.x, ps.y);
          Line(c, pe.x, pe.y);
        }
      } else if (dashes[entry] < 0.1) {
        Move(c, ps.x, ps.y);
        Line(c, pe.x, pe.y);
      } else {
        c.DeviceArc(s.left, s.top, s.right, s.bottom, ps.x, ps.y, pe.x, pe.y);
      }
    }
    start = end;
    entry = NextEntry(dashes, entry);
    drawn = !drawn;
  }
}

}  // namespace

DeviceColor PLCanvas::PaletteColor(int number) const {
  if (m_pColorPalette == nullptr) return 0;
  return ColorPalette::GetDispColor(number >= kPaletteSize ? 0 : number) & 0xFFFFFF;
}

bool PLCanvas::SetStyle(int colour, int penWidth, int linePattern) {
  if (colour >= 0 && colour <= 299) m_nColor = colour;
  if (penWidth >= 0 && penWidth <= 29) m_nPenWidth = penWidth;
  if (linePattern >= 0 && linePattern <= 44) m_nLinePattern = linePattern;
  return UpdatePen();
}

bool PLCanvas::UpdatePen() {
  if (m_pDC == nullptr || !m_bPenCreated) return false;
  DeviceColor color = PaletteColor(m_nColor);
  // Over paper an exclusive-or line shows its own colour.
  if (m_pDC->GetRasterOp() == RasterOp::kXorPen) color ^= PaletteColor(kColorPaper);
  int32_t width = 0;
  if (m_pPenWidth != nullptr) {
    const double w = m_pPenWidth->GetWidth(m_nPenWidth);
    width = std::isfinite(w) ? static_cast<int32_t>(std::clamp(w, 0.0, 10000.0)) : 0;
  }
  if (color == m_nPenColor && width == m_nPenPixels) return true;
  // The previous pen is the canvas's own, which goes.
  (void)m_pDC->SelectPen(DevicePen{color, width, false});
  m_nPenColor = color;
  m_nPenPixels = width;
  // The previous colour is the old pen's.
  (void)m_pDC->SetTextColor(color);
  return true;
}

void PLCanvas::DrawDeviceLine(double x1, double y1, double x2, double y2) {
  if (m_pDC == nullptr) return;
  const int32_t X1 = device_pixels::X(*this, x1);
  const int32_t Y1 = device_pixels::Y(*this, y1);
  const int32_t X2 = device_pixels::X(*this, x2);
  const int32_t Y2 = device_pixels::Y(*this, y2);
  if (X1 == X2 && Y1 == Y2) return;
  Move(*this, X1, Y1);
  double dashes[kLinePatternMaxDashes] = {};
  if (LineDashes(*this, dashes) == 0) {
    Line(*this, X2, Y2);
    EndPixel(*this, X2, Y2);
  } else {
    const int32_t dx = X2 - X1;
    const int32_t dy = Y2 - Y1;
    const double r = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    double u = 0;
    int entry = 0;
    bool drawn = true;
    for (;;) {
      u += dashes[entry];
      if (u >= r) {
        if (drawn) {
          Line(*this, X2, Y2);
          EndPixel(*this, X2, Y2);
        } else {
          Move(*this, X2, Y2);
        }
        break;
      }
      const int32_t x = Along(X1, dx, u, r);
      const int32_t y = Along(Y1, dy, u, r);
      if (drawn) {
        Line(*this, x, y);
      } else {
        Move(*this, x, y);
      }
      entry = NextEntry(dashes, entry);
      drawn = !drawn;
    }
  }
  AddBounds(*this, Bounds(X1, Y1, X2, Y2));
}

void PLCanvas::DrawDevicePolyline(const Point3d* points, int n) {
  if (m_pDC == nullptr || points == nullptr || n < 2) return;
  std::vector<DevicePoint> pixels(static_cast<size_t>(n));
  DeviceRect bounds{};
  for (int i = 0; i < n; ++i) {
    pixels[i] = DevicePoint{device_pixels::X(*this, points[i].x), device_pixels::Y(*this, points[i].y)};
    const DeviceRect b = Bounds(pixels[i].x, pixels[i].y, pixels[i].x, pixels[i].y);
    if (i == 0) {
      bounds = b;
    } else {
      bounds = DeviceRect{std::min(bounds.left, b.left), std::min(bounds.top, b.top), std::max(bounds.right, b.right),
                          std::max(bounds.bottom, b.bottom)};
    }
  }
  Move(*this, pixels[0].x, pixels[0].y);
  double dashes[kLinePatternMaxDashes] = {};
  if (LineDashes(*this, dashes) == 0) {
    bool any = false;
    for (int i = 1; i < n; ++i) {
      if (pixels[i].x == pixels[i - 1].x && pixels[i].y == pixels[i - 1].y) continue;
      Line(*this, pixels[i].x, pixels[i].y);
      any = true;
    }
    if (any) EndPixel(*this, pixels[n - 1].x, pixels[n - 1].y);
  } else {
    // The phase runs on across the vertices.
    int entry = 0;
    bool drawn = true;
    double remaining = dashes[0];
    int last = -1;  // the last segment of non-zero length
    for (int i = 1; i < n; ++i) {
      if (pixels[i].x != pixels[i - 1].x || pixels[i].y != pixels[i - 1].y) last = i;
    }
    for (int i = 1; i < n; ++i) {
      const DevicePoint s = pixels[i - 1];
      const DevicePoint e = pixels[i];
      const int32_t dx = e.x - s.x;
      const int32_t dy = e.y - s.y;
      const double a = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
      if (a == 0) continue;
      double position = 0;
      while (position + remaining < a) {
        position += remaining;
        const int32_t x = Along(s.x, dx, position, a);
        const int32_t y = Along(s.y, dy, position, a);
        if (drawn) {
          Line(*this, x, y);
        } else {
          Move(*this, x, y);
        }
        entry = NextEntry(dashes, entry);
        drawn = !drawn;
        remaining = dashes[entry];
      }
      remaining -= a - position;
      if (drawn) {
        Line(*this, e.x, e.y);
        if (i == last) EndPixel(*this, e.x, e.y);
      } else {
        Move(*this, e.x, e.y);
      }
    }
  }
  AddBounds(*this, bounds);
}

void PLCanvas::DrawDeviceArc(double cx, double cy, double r, double a1, double a2) {
  if (m_pDC == nullptr) return;
  const DeviceRect s = CircleSquare(*this, cx, cy, r);
  AddBounds(*this, s);
  if (TinyCircle(*this, s)) return;
  if (!std::isfinite(a1) || !std::isfinite(a2)) return;
  double start = std::fmod(a1, kTwoPi);
  if (start < 0) start += kTwoPi;
  double end = std::fmod(a2, kTwoPi);
  if (end < 0) end += kTwoPi;
  if (start == end) return;
  if (end <= start) end += kTwoPi;
  ArcWalk(*this, cx, cy, r, start, end, s);
}

void PLCanvas::DrawDeviceCircle(double cx, double cy, double r) {
  if (m_pDC == nullptr) return;
  const DeviceRect s = CircleSquare(*this, cx, cy, r);
  AddBounds(*this, s);
  if (TinyCircle(*this, s)) return;
  double dashes[kLinePatternMaxDashes] = {};
  const double half = std::min(s.right - s.left, s.bottom - s.top) / 2.0;
  if (m_pLinePattern == nullptr || m_pLinePattern->GetPattern(m_nLinePattern, half, dashes) == 0 || !(dashes[0] > 0) ||
      dashes[0] >= kTwoPi) {
    Ellipse(*this, s);
    return;
  }
  ArcWalk(*this, cx, cy, r, 0, kTwoPi, s);
}

void PLCanvas::DrawDeviceEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (m_pDC == nullptr) return;
  const DeviceRect box{left, top, right, bottom};
  Ellipse(*this, box);
  AddBounds(*this, box);
}

void PLCanvas::DeviceArc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x1, int32_t y1, int32_t x2,
                         int32_t y2) {
  if (m_pDC == nullptr) return;
  const DeviceRect box = Device(*this, DeviceRect{left, top, right, bottom});
  const DevicePoint p1 = Device(*this, x1, y1);
  const DevicePoint p2 = Device(*this, x2, y2);
  if (m_bAxes != 0) {
    m_pDC->Arc(box, p1.x, p1.y, p2.x, p2.y);
  } else {
    // Exchanging x and y mirrors the turn: the same pixels run from the
    // second radial to the first.
    m_pDC->Arc(box, p2.x, p2.y, p1.x, p1.y);
  }
}

void PLCanvas::DrawDeviceMark(int kind, double x, double y) {
  if (m_pDC == nullptr) return;
  const int32_t px = device_pixels::X(*this, x);
  const int32_t py = device_pixels::Y(*this, y);
  auto segment = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Move(*this, x1, y1);
    Line(*this, x2, y2);
  };
  DeviceRect bounds{px - 5, py - 5, px + 6, py + 6};
  switch (kind) {
    case 1:
      segment(px - 5, py, px + 6, py);
      segment(px, py - 5, px, py + 6);
      break;
    case 2:
      segment(px, py, px + 11, py);
      segment(px, py, px, py - 11);
      bounds = DeviceRect{px, py - 10, px + 11, py + 1};
      break;
    case 3:
      segment(px - 5, py - 5, px + 6, py + 6);
      segment(px + 5, py - 5, px - 6, py + 6);
      break;
    case 4:
      Ellipse(*this, bounds);
      break;
    case 5:
      Move(*this, px - 5, py - 5);
      Line(*this, px + 5, py - 5);
      Line(*this, px + 5, py + 5);
      Line(*this, px - 5, py + 5);
      Line(*this, px - 5, py - 5);
      break;
    case 6:
      segment(px, py, px + 1, py);
      AddDirtyRect(nullptr, 1);
      return;
    default:
      segment(px - 1, py, px + 2, py);
      segment(px, py - 1, px, py + 2);
      bounds = DeviceRect{px - 1, py - 1, px + 2, py + 2};
      break;
  }
  AddBounds(*this, bounds);
}

double PLCanvas::DrawingUnitsPerMillimetre() const {
  if (m_pDC == nullptr || m_dScaleX == 0) return 0;
  return m_pDC->PixelsPerInchX() / 25.4 / m_dScaleX;
}
