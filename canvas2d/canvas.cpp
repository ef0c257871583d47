/*
 * Handles the set-up side of drawing: lending a device context to the canvas, working out scale
 * and origin, turning drawing coordinates into pixels, and gathering the views a pass will show.
 * The fits store the two scales first and then derive the origin from them, and everything else
 * reads these four numbers. PrepareDrawing and CollectViews turn the pixel window back into
 * drawing coordinates by dividing by the scales, so a fit or other non-zero scales must be in
 * place before them. What the context held before is kept in the canvas between AttachDC and
 * DetachDC.
 */
#include "canvas2d/canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "document/database.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "platform/mode.h"
#include "platform/settings.h"

namespace {

// A default text face longer than this (bytes) is no face.
constexpr size_t kMaxFaceLength = 32;
// The face name that stands for the built-in vector font.
constexpr char kVectorFontFace[] = "NARO FONT";

// Horizontal and vertical anchors of the alignment modes.
enum class Anchor { kCentre, kLow, kHigh, kNone };

// Left (low) and right (high) of a mode.
Anchor HorizontalAnchor(int mode) {
  // Works together with VerticalAnchor on the same number: mode 5 gives left here and bottom
  // there, mode 8 right and top, mode 0 the centre in both.
  switch (mode) {
    case 0:
    case 3:
    case 4:
      return Anchor::kCentre;
    case 1:
    case 5:
    case 6:
      return Anchor::kLow;
    case 2:
    case 7:
    case 8:
      return Anchor::kHigh;
    default:
      return Anchor::kNone;
  }
}

// Top (low: the smaller pixel row) and bottom (high) of a mode.
Anchor VerticalAnchor(int mode) {
  switch (mode) {
    case 0:
    case 1:
    case 2:
      return Anchor::kCentre;
    case 4:
    case 6:
    case 8:
      return Anchor::kLow;
    case 3:
    case 5:
    case 7:
      return Anchor::kHigh;
    default:
      return Anchor::kNone;
  }
}

bool IsSheetScreen(int screen) { return screen >= 1 && screen <= 63; }

// The first placement's frame rectangle is the view's window on its screen
// (the rectangle the screen hit test reads too).
void ViewWindow(const ViewRecord& view, double* x0, double* y0, double* x1, double* y1) {
  // The corners are sorted on each axis because the overlap test in CollectViews needs the smaller
  // value first.
  const ViewPlacement& p = view.placement[0];
  *x0 = std::min(p.frameMin.x, p.frameMax.x);
  *x1 = std::max(p.frameMin.x, p.frameMax.x);
  *y0 = std::min(p.frameMin.y, p.frameMax.y);
  *y1 = std::max(p.frameMin.y, p.frameMax.y);
}

}  // namespace

Canvas::~Canvas() = default;

int32_t PixelFromValue(double v) {
  const double moved = v > 0 ? v + 0.1 : v - 0.1;
  // Far outside the device a pixel stays at the end of the range instead
  // of wrapping (NaN counts as 0).
  constexpr double kHigh = static_cast<double>(std::numeric_limits<int32_t>::max());
  constexpr double kLow = static_cast<double>(std::numeric_limits<int32_t>::min());
  // NaN fails every comparison, so without this line it would pass both range checks and reach the
  // cast, which is undefined for it. In range, 2.95 becomes 3.05 and gives 3, while 2.85 becomes
  // 2.95 and gives 2.
  if (!(moved == moved)) return 0;
  if (moved >= kHigh) return std::numeric_limits<int32_t>::max();
  if (moved <= kLow) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(moved);
}

int32_t ModelToPixelX(const Canvas& canvas, double x) {
  return PixelFromValue((x - canvas.m_dOriginX) * canvas.m_dScaleX);
}

int32_t ModelToPixelY(const Canvas& canvas, double y) {
  return PixelFromValue((y - canvas.m_dOriginY) * canvas.m_dScaleY);
}

PLCanvas::PLCanvas() = default;

PLCanvas::~PLCanvas() = default;

// --- device context ---

bool PLCanvas::AttachDC(DeviceContext* dc) {
  if (m_pDC || !dc) return false;
  // Set before the selection, which works on m_pDC and refuses when it is null.
  m_pDC = dc;
  if (!SelectDrawingObjects()) {
    m_pDC = nullptr;
    return false;
  }
  ResetDirtyRect();
  return true;
}

DeviceContext* PLCanvas::DetachDC() {
  DeviceContext* dc = m_pDC;
  if (dc) {
    // The context must not keep a font the canvas frees.
    ReleaseTextFont();
    // Must run while m_pDC is still set, since it returns at once without a context.
    RestoreDrawingObjects();
    m_pDC = nullptr;
  }
  m_fillBrush = DeviceBrush{};
  m_secondBrush = DeviceBrush{};
  return dc;
}

bool PLCanvas::SelectDrawingObjects() {
  if (!m_pDC) return false;
  DevicePen pen;
  pen.color = m_nPenColor;
  pen.width = m_nPenPixels;
  // Each setter answers the value it replaces, and that is what gets kept. A second call without
  // RestoreDrawingObjects between would overwrite the kept values with the canvas's own, and the
  // context's former state would be lost.
  m_bPrevBkTransparent = m_pDC->SetBkTransparent(true);
  m_nPrevTextColor = m_pDC->SetTextColor(m_nPenColor);
  m_prevPen = m_pDC->SelectPen(pen);
  m_prevBrush = m_pDC->SelectBrush(DeviceBrush{});
  m_bPenCreated = true;
  return true;
}

void PLCanvas::RestoreDrawingObjects() {
  // The flag makes a repeated call do nothing, so old kept values are not put into the context
  // twice.
  if (!m_pDC || !m_bPenCreated) return;
  (void)m_pDC->SetBkTransparent(m_bPrevBkTransparent);  // the canvas's own mode goes with its pen
  (void)m_pDC->SetTextColor(m_nPrevTextColor);          // likewise
  (void)m_pDC->SelectPen(m_prevPen);                    // the canvas pen is dropped
  (void)m_pDC->SelectBrush(m_prevBrush);                // the null brush is dropped
  m_bPenCreated = false;
}

void PLCanvas::SwapDrawingObjects() {
  if (!m_pDC) return;
  // Calls belong in pairs: after the first, the kept fields hold the canvas's own objects, and a
  // restore at that point would leave those in the context. The second call puts both sides back.
  m_bPrevBkTransparent = m_pDC->SetBkTransparent(m_bPrevBkTransparent);
  m_nPrevTextColor = m_pDC->SetTextColor(m_nPrevTextColor);
  m_prevPen = m_pDC->SelectPen(m_prevPen);
  m_prevBrush = m_pDC->SelectBrush(m_prevBrush);
}

void PLCanvas::PrepareDrawing() {
  m_nViews = CollectViews();
  m_visibleMin = Point3d{m_nPixelLeft / m_dScaleX + m_dOriginX, m_nPixelBottom / m_dScaleY + m_dOriginY, 0.0};
  m_visibleMax = Point3d{m_nPixelRight / m_dScaleX + m_dOriginX, m_nPixelTop / m_dScaleY + m_dOriginY, 0.0};
  m_bGreyMask = IsNotGrayMaskEnt() == 0 ? 1 : 0;
  // Cleared first, so a missing setting, a name over 32 bytes or the built-in font's name all end
  // as the empty face.
  m_defaultFace.clear();
  std::string face;
  if (GetIniString("TFaceName", face) && face.size() <= kMaxFaceLength && face != kVectorFontFace) m_defaultFace = face;
  ResetDirtyRect();
}

int PLCanvas::CollectViews() {
  m_nViews = 0;
  std::fill(std::begin(m_views), std::end(m_views), nullptr);
  if (!m_pDatabase) return 0;
  // The pixel window in drawing coordinates, smaller corner first.
  const double ax = m_nPixelLeft / m_dScaleX + m_dOriginX;
  const double bx = m_nPixelRight / m_dScaleX + m_dOriginX;
  const double ay = m_nPixelBottom / m_dScaleY + m_dOriginY;
  const double by = m_nPixelTop / m_dScaleY + m_dOriginY;
  const double wx0 = std::min(ax, bx), wx1 = std::max(ax, bx);
  const double wy0 = std::min(ay, by), wy1 = std::max(ay, by);
  const ViewRegistry& views = m_pDatabase->Views();
  // Screens 1 to 63 may show many views, so occurrences are asked for until none is found; any
  // other screen shows only its first.
  const int last = IsSheetScreen(m_nScreen) ? std::numeric_limits<int>::max() : 1;
  for (int occurrence = 1; occurrence <= last && m_nViews < kCanvasMaxViews; ++occurrence) {
    const ViewRecord* view = views.FindScreen(m_nScreen, occurrence);
    if (!view) break;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ViewWindow(*view, &x0, &y0, &x1, &y1);
    // Views that merely touch the window stay: with a window from 0 to 100, a view starting at 100
    // is kept and one starting at 101 is skipped. A skipped view takes no slot, so the limit
    // counts only collected ones.
    if (x1 < wx0 || x0 > wx1 || y1 < wy0 || y0 > wy1) continue;
    m_views[m_nViews++] = view;
  }
  return m_nViews;
}

// --- fits ---

bool PLCanvas::FitRect(double x1, double y1, double x2, double y2, int pL, int pB, int pR, int pT, int aspect,
                       int mode) {
  // All refusals come before the first field is written. A zero extent would divide by zero.
  if (x2 - x1 == 0 || y2 - y1 == 0) return false;
  double sX = static_cast<double>(pR - pL) / std::fabs(x2 - x1);
  // Taking the size of the extent lets the corners come in either order without mirroring the
  // image. The sign comes from the pixels alone: with bottom 500 and top 0 the scale is negative,
  // so drawing y grows upwards.
  double sY = static_cast<double>(pT - pB) / std::fabs(y2 - y1);
  if (sX == 0 || sY == 0 || !std::isfinite(sX) || !std::isfinite(sY)) return false;
  // Copysign changes only the size of a scale and keeps its direction. For scales 10 and -5,
  // aspect 0 keeps both, 1 gives 10 and -10, 3 the larger size (10 and -10), 4 the smaller (5 and
  // -5), and other values follow the vertical one (5 and -5).
  switch (aspect) {
    case 0:
      break;
    case 1:
      sY = std::copysign(std::fabs(sX), sY);
      break;
    case 3: {
      const double m = std::max(std::fabs(sX), std::fabs(sY));
      sX = std::copysign(m, sX);
      sY = std::copysign(m, sY);
      break;
    }
    case 4: {
      const double m = std::min(std::fabs(sX), std::fabs(sY));
      sX = std::copysign(m, sX);
      sY = std::copysign(m, sY);
      break;
    }
    default:
      sX = std::copysign(std::fabs(sY), sX);
      break;
  }
  m_dScaleX = sX;
  m_dScaleY = sY;
  double ax = 0, px = 0, ay = 0, py = 0;
  switch (HorizontalAnchor(mode)) {
    case Anchor::kCentre:
      ax = (x1 + x2) * 0.5;
      // Integer halving: pixels 0 and 999 give 499, so the centre lies on a whole pixel.
      px = (pL + pR) / 2;
      break;
    case Anchor::kLow:
      ax = std::min(x1, x2);
      px = pL;
      break;
    case Anchor::kHigh:
      ax = std::max(x1, x2);
      px = pR;
      break;
    // With an unknown mode the anchor and its pixel both stay 0, which makes the origin 0 on this
    // axis.
    case Anchor::kNone:
      break;
  }
  switch (VerticalAnchor(mode)) {
    case Anchor::kCentre:
      ay = (y1 + y2) * 0.5;
      py = (pB + pT) / 2;
      break;
    case Anchor::kHigh:  // bottom: the smaller drawing y on the bottom pixel
      ay = std::min(y1, y2);
      py = pB;
      break;
    case Anchor::kLow:  // top
      ay = std::max(y1, y2);
      py = pT;
      break;
    case Anchor::kNone:
      break;
  }
  // Comes after the scales are stored, because the origin is computed from them.
  SetOriginAt(ax, ay, px, py);
  return true;
}

bool PLCanvas::FitPaper(int pL, int pB, int pR, int pT, int aspect, int mode) {
  // Paper without width or height is refused by FitRect.
  return FitRect(0, 0, m_dPaperWidth, m_dPaperHeight, pL, pB, pR, pT, aspect, mode);
}

bool PLCanvas::FitPaperToBitmap(int aspect, int mode) {
  // The right and bottom pixels are inclusive, so a window of 0 to 999 scales the paper over 999
  // steps and its far edge falls on the last pixel.
  return FitPaper(m_nPixelLeft, m_nPixelBottom, m_nPixelRight, m_nPixelTop, aspect, mode);
}

void PLCanvas::SetOriginAt(double x, double y, double px, double py) {
  // Solves px = (x - origin) * scale for the origin. For x 50, pixel 200 and scale 10 it is 30,
  // and (50 - 30) * 10 gives 200 again. The scales must not be 0.
  m_dOriginX = x - px / m_dScaleX;
  m_dOriginY = y - py / m_dScaleY;
}

// Moves the origin only and leaves the scales alone. With an unknown mode the point lands on pixel
// 0, unlike in FitRect, where the drawing's zero does.
void PLCanvas::AnchorPoint(double x, double y, int mode) {
  double px = 0, py = 0;
  switch (HorizontalAnchor(mode)) {
    case Anchor::kCentre:
      px = (m_nPixelRight + m_nPixelLeft) / 2;
      break;
    case Anchor::kLow:
      px = m_nPixelLeft;
      break;
    case Anchor::kHigh:
      px = m_nPixelRight;
      break;
    case Anchor::kNone:
      break;
  }
  switch (VerticalAnchor(mode)) {
    case Anchor::kCentre:
      py = (m_nPixelBottom + m_nPixelTop) / 2;
      break;
    case Anchor::kLow:
      py = m_nPixelTop;
      break;
    case Anchor::kHigh:
      py = m_nPixelBottom;
      break;
    case Anchor::kNone:
      break;
  }
  SetOriginAt(x, y, px, py);
}
