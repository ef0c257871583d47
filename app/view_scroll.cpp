/*
 * Turns scroll bar actions into pixel offsets and moves the view's window by them, and stores or
 * restores the zoom of a screen. A vertical message may first be taken over as a wheel turn; what
 * is left goes through OnScroll, which serves both bars. The wheel emulation needs its messages in
 * order, as a step sets the direction that the later end of the scroll uses.
 */
#include "app/view_scroll.h"

#include <cmath>

#include "app/naro_doc.h"
#include "app/naro_view.h"
#include "app/screen_tabs.h"
#include "document/database.h"
#include "document/drawing_tables.h"
#include "platform/mode.h"

int ScrollBarOffset(int action, int position, int origin, int size, int low, int high) {
  switch (action) {
    case kScrollLineUp:
      return -kScrollLinePixels;
    case kScrollLineDown:
      return kScrollLinePixels;
    case kScrollPageUp:
      return -size;
    case kScrollPageDown:
      return size;
    case kScrollThumbPosition:
    case kScrollThumbTrack:
      // The result is a distance, not a target: thumb at 120 with origin 50 gives 70.
      return position - origin;
    case kScrollTop:
      return low - origin;
    case kScrollBottom:
      // The + 1 is there because high is inclusive. With high 999, size 400 and origin 100 the
      // offset is 500, so the window then shows 600 to 999.
      return high - size - origin + 1;
    default:
      return 0;
  }
}

namespace {

// Kept outside the calls because the step and the end of a scroll arrive as separate messages.
int g_vScrollWheelDirection = 0;

}  // namespace

bool VScrollFromUser(const VScrollSource& source) {
  // A capture by another window is enough alone; the cursor and the bar's own capture count only
  // for a message that names the bar.
  return source.otherHasCapture || (source.fromBar && (source.cursorOverBar || source.barHasCapture));
}

VScrollWheelAction VScrollAsWheel(int action, const VScrollSource& source) {
  VScrollWheelAction result;
  if (VScrollFromUser(source)) {
    g_vScrollWheelDirection = 0;
    return result;
  }
  result.scroll = false;
  switch (action) {
    case kScrollLineDown:
    case kScrollPageDown:
    case kScrollBottom:
      g_vScrollWheelDirection = -1;
      break;
    case kScrollLineUp:
    case kScrollPageUp:
    case kScrollTop:
      g_vScrollWheelDirection = 1;
      break;
    case kScrollEnd:
      // Reading does not clear the direction: it lasts until an opposite step, a scroll by the
      // user or ResetVScrollWheelDirection.
      result.wheelDelta = g_vScrollWheelDirection;
      break;
    // Thumb actions end here: they neither scroll nor change the direction.
    default:
      break;
  }
  return result;
}

int VScrollWheelDirection() { return g_vScrollWheelDirection; }
void ResetVScrollWheelDirection() { g_vScrollWheelDirection = 0; }

void CNAROView::OnVScroll(int action, int position, const VScrollSource& source) {
  if (IsVScrollWheel()) {
    const VScrollWheelAction wheel = VScrollAsWheel(action, source);
    if (!wheel.scroll) {
      // The wheel's point lies off the window: the zoom keeps the centre.
      if (wheel.wheelDelta != 0) OnMouseWheel(source.buttons, wheel.wheelDelta, -1, -1);
      return;
    }
  }
  OnScroll(true, action, position);
}

void CNAROView::OnScroll(bool vertical, int action, int position) {
  const WinCanvasR& c = m_canvas;
  const int offset =
      vertical ? ScrollBarOffset(action, position, c.m_nScrollY, c.m_nClientHeight, c.m_nPixelTop, c.m_nPixelBottom)
               : ScrollBarOffset(action, position, c.m_nScrollX, c.m_nClientWidth, c.m_nPixelLeft, c.m_nPixelRight);
  // kScrollEnd has offset 0, but the call is still made, as its last argument passes on that the
  // scroll has ended.
  ScrollByPixels(true, vertical ? 0 : offset, vertical ? offset : 0, action == kScrollEnd);
}

void CNAROView::UpdateScrollBars() {
  if (m_kind != kViewChildFrame || !m_canvas.MainBitmap()) return;
  const WinCanvasR& c = m_canvas;
  m_host.SetScrollBars(c.m_nPixelLeft, c.m_nPixelTop, c.m_nPixelRight, c.m_nPixelBottom, c.m_nScrollX, c.m_nScrollY,
                       c.m_nScrollX + c.m_nClientWidth, c.m_nScrollY + c.m_nClientHeight);
}

bool CNAROView::GetScreenZoom(int* screen, ZoomData* zoom) {
  // Screens count from 1. On false neither output is written; on true either pointer may be null.
  if (m_canvas.m_nScreen < 1 || m_canvas.m_nScreen > kZoomSlotCount) return false;
  if (screen) *screen = m_canvas.m_nScreen;
  if (zoom) m_canvas.GetZoom(zoom);
  return true;
}

void CNAROView::ApplyScreenZoom(int screen, const ZoomData& zoom, bool redraw) {
  if (screen < 1 || screen > kZoomSlotCount) {
    // A damaged layout names no screen: a view that waits for it takes its
    // first placement instead (its paper fitted into the window).
    if (redraw) PostWindowMessage(this, kWmCommand, kCmdInitialPlacement, 0);
    return;
  }
  // A zoom of a damaged drawing that is no number is none: the screen's
  // paper is fitted instead.
  const bool usable = std::isfinite(zoom.scaleX) && std::isfinite(zoom.scaleY) && std::isfinite(zoom.originX) &&
                      std::isfinite(zoom.originY);
  // Screen 1 uses slot 0. Slot and screen number are both set before ShowCurrentScreen, which
  // works from the canvas.
  m_canvas.SetZoomSlot(screen - 1, usable ? zoom : ZoomData());
  m_canvas.m_nScreen = screen;
  // Without a bitmap the zoom and screen are stored and the tab follows, but nothing is shown or
  // redrawn yet.
  const bool placed = m_canvas.MainBitmap() != nullptr;
  // The screen's paper and the zoom just stored (a zoom without scale: the
  // paper fitted into the window).
  if (placed) ShowCurrentScreen(m_canvas, m_document.GetDatabase().Tables().Papers());
  SyncScreenTab();
  if (redraw && placed) m_canvas.PostRedraw();
}
