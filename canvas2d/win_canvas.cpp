/*
 * Connects a drawing bitmap with the window that shows a part of it. Attach comes first, since it
 * makes the bitmap and stores the window, device and command ids the rest works with. A drawing
 * pass runs from BeginDraw to the matching EndDraw and works on the bitmap; PaintWindow and
 * FlushRect then copy from there to the window. Both read the scroll origin and m_stretchSource,
 * which SetMarginRect sets for a zoom preview. Markers go straight into the bitmap, and each keeps
 * the pixels it covers so that EraseMarker can put them back.
 */
#include "canvas2d/win_canvas.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/mode.h"
#include "platform/window_messages.h"

namespace {

constexpr DeviceColor kBandWhite = 0xFFFFFF;
// The window colour of the system, which fills what a live zoom preview
// leaves uncovered (white on this system).
constexpr DeviceColor kSystemWindowColor = 0xFFFFFF;
// The markers' colour numbers from this on take entry 0.
constexpr int kMarkerColorLimit = 300;
// A live zoom preview never shows fewer rows than this.
constexpr int kMinimumPreviewHeight = 30;

constexpr int kUprightCross = 0;
constexpr int kDiagonalCross = 1;

// The offset of arm `arm` (0..3) at distance i of a marker's cross.
void ArmOffset(int kind, int arm, int i, int* dx, int* dy) {
  static constexpr int kUpright[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  static constexpr int kDiagonal[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
  // Any kind but the upright one gets the diagonal offsets, so callers rule out unknown kinds
  // first. Arm 1 at distance 3 is (0, 3) upright and (-3, 3) diagonal.
  const int(*offsets)[2] = kind == kUprightCross ? kUpright : kDiagonal;
  *dx = offsets[arm][0] * i;
  *dy = offsets[arm][1] * i;
}

// EraseMarker skips entries of -1, so a marker reset here can be erased again without touching the
// image.
void ForgetSavedPixels(WCArgPointData& marker) {
  marker.centre = -1;
  for (auto& row : marker.saved)
    for (int32_t& pixel : row) pixel = -1;
}

// What a marker keeps of a pixel read: its colour, or -1 (nothing saved)
// for a pixel outside the image.
int32_t SavedPixel(DeviceColor color) { return color == kInvalidColor ? -1 : static_cast<int32_t>(color); }

}  // namespace

WinCanvas::WinCanvas() = default;

WinCanvas::~WinCanvas() {
  for (WCArgPointData* marker : m_markers) delete marker;
  m_markers.clear();
  // The drawing pass of a canvas that goes is given up with it.
  if (m_nRefCount > 0) {
    // However deeply the passes are nested, the base pass was begun once and is ended once.
    m_nRefCount = 0;
    BitmapCanvas::EndDraw();
  }
}

bool WinCanvas::Attach(Window* view, WindowDevice* device, int redrawId, int queuedId, int refreshId, int bitmapWidth,
                       int bitmapHeight, int clientWidth, int clientHeight, int screen) {
  m_pWindow = view;
  m_pDevice = device;
  m_nRedrawId = redrawId;
  m_nQueuedRedrawId = queuedId;
  m_nRefreshId = refreshId;
  if (!view || !device) return false;
  DeviceContext* dc = device->GetWindowContext();
  if (!dc) return false;
  // The window context is needed only while the bitmap is made, and is given back before the
  // result is tested so that a failure releases it too.
  const bool made = CreateMainBitmap(dc, bitmapWidth, bitmapHeight);
  device->ReleaseWindowContext(dc);
  if (!made) return false;
  (void)Resize(clientWidth, clientHeight, kAlignLeftTop);  // whether it clamped does not matter: placed next
  PlaceView(kAlignCentre);
  m_nScreen = screen;
  return true;
}

// --- drawing passes ---

bool WinCanvas::BeginDraw(DeviceContext* dc) {
  // Only the outermost pass begins the base canvas; a nested one just prepares the drawing state
  // again.
  if (m_nRefCount == 0) {
    if (!BitmapCanvas::BeginDraw(dc)) return false;
  } else {
    PrepareDrawing();
  }
  // Counted only after the base has begun, so a BeginDraw that returned false must not be matched
  // by an EndDraw.
  ++m_nRefCount;
  SelectStyleTables();
  return true;
}

void WinCanvas::SelectStyleTables() {
  if (m_bPrintPens && IsDrawPrintPen()) {
    // Line patterns and pen widths at their printed size: copies of the
    // program's tables in print mode, their millimetres times the pixels
    // of a drawing unit (a millimetre). The palette keeps one colour per
    // number whatever the mode, so its copy shows the program's colours.
    m_printLinePattern = ApplicationLinePattern();
    // The copies are taken afresh at each selection because they are scaled in place below.
    // Scaling the old copies again would compound: at 4 pixels per millimetre a second pass would
    // draw with a factor of 16.
    m_printPenWidth = ApplicationPenWidth();
    m_printLinePattern.SetMode(kPenModePrint);
    m_printPenWidth.SetMode(kPenModePrint);
    m_printLinePattern *= m_dScaleX;
    m_printPenWidth *= m_dScaleX;
    m_pColorPalette = &m_printPalette;
    m_pLinePattern = &m_printLinePattern;
    m_pPenWidth = &m_printPenWidth;
  } else {
    static const ColorPalette programPalette;
    m_pColorPalette = &programPalette;
    m_pLinePattern = &ApplicationLinePattern();
    m_pPenWidth = &ApplicationPenWidth();
  }
}

void WinCanvas::EndDraw() {
  // An EndDraw without an open pass is ignored, which keeps the count from going negative.
  if (m_nRefCount <= 0) return;
  if (--m_nRefCount == 0) BitmapCanvas::EndDraw();
}

// Returning 1 leaves a pass open that the caller must close with EndDraw; 0 means that none was
// begun.
int WinCanvas::BeginDrawOnWindow() {
  if (!m_pWindow || !m_pDevice) return 0;
  DeviceContext* dc = m_pDevice->GetWindowContext();
  if (!dc) return 0;
  const bool begun = BeginDraw(dc);
  m_pDevice->ReleaseWindowContext(dc);
  return begun ? 1 : 0;
}

// --- the window ---

void WinCanvas::PaintWindow(DeviceContext* dc) {
  if (!dc) return;
  // R and B are the last pixels inside the image, hence the + 1 below. With R = 99, sx = 50 and w
  // = 100 the white band starts at client column 50.
  const int L = m_nPixelLeft, T = m_nPixelTop, R = m_nPixelRight, B = m_nPixelBottom;
  const int sx = m_nScrollX, sy = m_nScrollY, w = m_nClientWidth, h = m_nClientHeight;
  if (m_stretchSource.IsEmpty()) {
    (void)CopyRectTo(dc, 0, 0, w, h, sx, sy, BlitOp::kSrcCopy);  // without an image the bands below still show
    if (sx < L)
      dc->FillRect(DeviceRect{0, 0, L - sx, h}, kBandWhite);
    else if (R + 1 < sx + w)
      dc->FillRect(DeviceRect{R - sx + 1, 0, w, h}, kBandWhite);
    if (sy < T)
      dc->FillRect(DeviceRect{0, 0, w, T - sy}, kBandWhite);
    else if (B + 1 < sy + h)
      dc->FillRect(DeviceRect{0, B - sy + 1, w, h}, kBandWhite);
  } else {
    const DeviceRect& s = m_stretchSource;
    // Window pixels per bitmap pixel. With w = 200 and a source from -10 to 90, kx is 2. For an
    // image of columns 0 to 79, m becomes 20 and d becomes 180, so 80 image columns fill 160
    // window columns between two bands.
    const double kx = static_cast<double>(w) / (s.right - s.left);
    const double ky = static_cast<double>(h) / (s.bottom - s.top);
    const int m = s.left < L ? static_cast<int>((L - s.left) * kx) : 0;
    const int d = R + 1 < s.right ? w + static_cast<int>((R - s.right + 1) * kx) : w;
    const int a = s.top < T ? static_cast<int>((T - s.top) * ky) : 0;
    const int g = B + 1 < s.bottom ? h + static_cast<int>((B - s.bottom + 1) * ky) : h;
    const int left = std::max(s.left, L), right = std::min(R + 1, s.right);
    const int top = std::max(s.top, T), bottom = std::min(B + 1, s.bottom);
    (void)StretchRectTo(dc, m, a, d - m, g - a, left, top, right - left, bottom - top,
                        BlitOp::kSrcCopy);  // the bands below show where nothing came
    for (const DeviceRect& band :
         {DeviceRect{0, 0, m, h}, DeviceRect{d, 0, w, h}, DeviceRect{0, 0, w, a}, DeviceRect{0, g, w, h}})
      if (!band.IsEmpty()) dc->FillRect(band, kSystemWindowColor);
  }
  // The whole client area has just been brought up to date, so no changed rectangle is left to
  // flush.
  ResetDirtyRect();
  m_excluded = DeviceRect{};
}

void WinCanvas::Repaint() {
  if (!m_pWindow || !m_pDevice) return;
  DeviceContext* dc = m_pDevice->GetWindowContext();
  if (!dc) return;
  PaintWindow(dc);
  m_pDevice->ReleaseWindowContext(dc);
}

void WinCanvas::FlushRect(const DeviceRect& rect) {
  // A live zoom preview shows the bitmap stretched: a flush would tear it.
  if (!m_stretchSource.IsEmpty()) return;
  if (m_pWindow && m_pDevice) {
    if (DeviceContext* dc = m_pDevice->GetWindowContext()) {
      if (!m_excluded.IsEmpty()) dc->ExcludeClipRect(m_excluded);
      // The rectangle comes in bitmap pixels and is clipped in client pixels. At scroll origin 100
      // a left edge of 120 becomes 20, and one of 80 becomes -20 and is cut to 0.
      const int left = std::max(rect.left - m_nScrollX, 0);
      const int top = std::max(rect.top - m_nScrollY, 0);
      const int right = std::min(rect.right - m_nScrollX, m_nClientWidth);
      const int bottom = std::min(rect.bottom - m_nScrollY, m_nClientHeight);
      if (left < right && top < bottom)
        (void)CopyRectTo(dc, left, top, right - left, bottom - top, m_nScrollX + left, m_nScrollY + top,
                         BlitOp::kSrcCopy);  // the next paint copies it again
      if (!m_excluded.IsEmpty()) dc->ResetClip();
      m_pDevice->ReleaseWindowContext(dc);
    }
  }
  ResetDirtyRect();
}

// --- requests to the view ---

void WinCanvas::PostCommand(int32_t id) const {
  // Id 0 is no command: a canvas that was never attached asks for nothing.
  if (m_pWindow && id != 0)
    (void)PostWindowMessage(m_pWindow, kWmCommand, static_cast<uint64_t>(id), 0);  // 1: queued, 0 only without window
}

void WinCanvas::PostRedraw() { PostCommand(m_nRedrawId); }

void WinCanvas::PostQueuedRedraw(uint64_t key) {
  // The key is stored before the command is posted, so that it is already there when the view
  // handles the command. Equal keys are not filtered out here.
  m_pendingKeys.push_back(key);
  PostCommand(m_nQueuedRedrawId);
}

void WinCanvas::PostRefresh() { PostCommand(m_nRefreshId); }

// --- markers ---

int WinCanvas::AddMarker(int kind, int colour, int screen, double x, double y) {
  auto* marker = new (std::nothrow) WCArgPointData;
  if (!marker) return -1;
  marker->kind = kind;
  marker->colour = colour;
  marker->screen = screen;
  marker->x = x;
  marker->y = y;
  // The list owns the marker only once push_back has succeeded; until then it must be deleted
  // here.
  try {
    m_markers.push_back(marker);
  } catch (const std::bad_alloc&) {
    delete marker;
    return -1;
  }
  if (m_bMarkersShown) ShowMarker(*marker);
  return static_cast<int>(m_markers.size()) - 1;
}

// Removes the n markers added last and returns how many remain. Of 5 markers, n = 2 leaves 3,
// while n = 0 or n = 9 removes them all.
int WinCanvas::RemoveMarkers(int n) {
  if (m_markers.empty()) return 0;
  const size_t count = n < 1 || static_cast<size_t>(n) >= m_markers.size() ? m_markers.size() : static_cast<size_t>(n);
  for (size_t i = 0; i < count; ++i) {
    // Taken from the back because a later marker may have saved pixels of an earlier one beneath
    // it. Undoing the newest first brings the image back.
    WCArgPointData* marker = m_markers.back();
    if (m_bMarkersShown) EraseMarker(*marker);
    delete marker;
    m_markers.pop_back();
  }
  return static_cast<int>(m_markers.size());
}

void WinCanvas::HideMarkers(int hide) {
  const int32_t wantHidden = hide ? 1 : 0;
  // The two flags have opposite senses, so they are equal exactly when something must change:
  // hiding (1) while shown (1), or showing (0) while hidden (0).
  if (wantHidden != m_bMarkersShown) return;
  for (WCArgPointData* marker : m_markers) {
    if (wantHidden)
      EraseMarker(*marker);
    else
      ShowMarker(*marker);
  }
  m_bMarkersShown = wantHidden ? 0 : 1;
}

// Appends to the markers already here and draws nothing. When memory runs out, the copies made so
// far stay. The other canvas must not be this one, since the loop walks its list while this one
// grows.
bool WinCanvas::CopyMarkersFrom(const WinCanvas& other) {
  for (const WCArgPointData* marker : other.m_markers) {
    auto* copy = new (std::nothrow) WCArgPointData(*marker);
    if (!copy) return false;
    try {
      m_markers.push_back(copy);
    } catch (const std::bad_alloc&) {
      delete copy;
      return false;
    }
  }
  return true;
}

// Expects that the marker is not in the image at the moment. Drawn twice in a row, it would save
// its own colour as the background.
void WinCanvas::ShowMarker(WCArgPointData& marker) {
  if (!m_pDC) return;
  marker.pixelX = ModelToPixelX(*this, marker.x);
  marker.pixelY = ModelToPixelY(*this, marker.y);
  // Done before the returns below, so that a marker of another screen or of unknown kind has
  // nothing for EraseMarker to put back.
  ForgetSavedPixels(marker);
  if (marker.screen != m_nScreen) return;
  if (marker.kind != kUprightCross && marker.kind != kDiagonalCross) return;
  const DeviceColor color = PaletteColor(marker.colour >= kMarkerColorLimit ? 0 : marker.colour);
  const int x = marker.pixelX, y = marker.pixelY;
  marker.centre = SavedPixel(m_pDC->GetPixel(x, y));
  (void)m_pDC->SetPixel(x, y, color);  // outside the image nothing is set, nor saved
  // Four arms of 5 pixels and the centre make 21 pixels. Each is read before it is set, and
  // distance i of an arm is kept in saved[i - 1][arm].
  for (int i = 1; i <= 5; ++i) {
    for (int arm = 0; arm < 4; ++arm) {
      int dx = 0, dy = 0;
      ArmOffset(marker.kind, arm, i, &dx, &dy);
      marker.saved[i - 1][arm] = SavedPixel(m_pDC->GetPixel(x + dx, y + dy));
      (void)m_pDC->SetPixel(x + dx, y + dy, color);  // likewise
    }
  }
}

void WinCanvas::EraseMarker(WCArgPointData& marker) {
  if (!m_pDC) return;
  if (marker.kind != kUprightCross && marker.kind != kDiagonalCross) return;
  // The position of the last drawing is used and not computed anew, because the saved pixels
  // belong there even if the view has moved since.
  const int x = marker.pixelX, y = marker.pixelY;
  if (marker.centre != -1) (void)m_pDC->SetPixel(x, y, static_cast<DeviceColor>(marker.centre));  // saved inside
  for (int i = 1; i <= 5; ++i) {
    for (int arm = 0; arm < 4; ++arm) {
      if (marker.saved[i - 1][arm] == -1) continue;
      int dx = 0, dy = 0;
      ArmOffset(marker.kind, arm, i, &dx, &dy);
      (void)m_pDC->SetPixel(x + dx, y + dy, static_cast<DeviceColor>(marker.saved[i - 1][arm]));  // saved inside
    }
  }
  ForgetSavedPixels(marker);
}

// --- client pixels ---

void WinCanvas::ScreenToModel(int clientX, int clientY, double* x, double* y) const {
  *x = (m_nScrollX + clientX) / m_dScaleX + m_dOriginX;
  *y = (m_nScrollY + clientY) / m_dScaleY + m_dOriginY;
}

bool WinCanvas::IsViewInsideBitmap() const {
  const auto inside = [this](int px, int py) {
    return px >= m_nPixelLeft && px <= m_nPixelRight && py >= m_nPixelTop && py <= m_nPixelBottom;
  };
  // Two opposite corners are enough for a rectangle. The last visible column is scroll + width -
  // 1, so 800 columns from 0 reach 799.
  return inside(m_nScrollX, m_nScrollY) && inside(m_nScrollX + m_nClientWidth - 1, m_nScrollY + m_nClientHeight - 1);
}

// A positive margin takes in more of the bitmap and so previews zooming out, a negative one
// zooming in; 0 ends the preview.
void WinCanvas::SetMarginRect(int margin) {
  const int w = m_nClientWidth, h = m_nClientHeight;
  if (margin == 0 || w <= 0 || h <= 0) {
    m_stretchSource = DeviceRect{};
    return;
  }
  // Widening the sides by margin * k keeps the window's proportions. A client area of 800 x 400
  // with margin 50 gives k = 2 and a source of 1000 x 500.
  const double k = static_cast<double>(w) / h;
  const int sx = m_nScrollX, sy = m_nScrollY;
  const int across = static_cast<int>(std::trunc(margin * k));
  m_stretchSource = DeviceRect{sx - across, sy - margin, sx + across + w, sy + h + margin};
  // Too small a source is replaced by one of 30 rows about the window's middle. At 800 x 400 a
  // margin of -190 would leave 20 rows; instead rows 185 to 215 and columns 370 to 430 are taken,
  // counted from the scroll origin.
  if (h + 2 * margin < kMinimumPreviewHeight) {
    const int half = kMinimumPreviewHeight / 2;
    const int f = h / 2;
    m_stretchSource = DeviceRect{sx + static_cast<int>(std::trunc((f - half) * k)), sy + f - half,
                                 sx + static_cast<int>(std::trunc((half - f) * k)) + w, sy + h - f + half};
  }
}
