// The redraws a window canvas runs when its view answers the redraw and
// queued-redraw ids.
#include <algorithm>

#include "canvas2d/win_canvas.h"
#include "platform/mode.h"
#include "platform/window_messages.h"

bool WinCanvas::IsRedrawInterruptible() const { return m_bUninterruptible == 0 && IsNotInterruptDraw() == 0; }

int WinCanvas::RedrawImage() {
  const bool interruptible = IsRedrawInterruptible();
  FillBackground();
  FreeSavedImage();
  const int32_t accumulate = m_bAccumulateDirty;
  if (interruptible) {
    // The cleared image shows at once, unless the view asked to skip that
    // once.
    if (m_bRepaintFirst)
      Repaint();
    else
      m_bRepaintFirst = 1;
  } else {
    m_bAccumulateDirty = 0;
  }
  // The full drawing covers every view; the fill took the markers off.
  m_pendingKeys.clear();
  m_bMarkersShown = 0;
  const int done = DrawAll(interruptible ? 1 : 0);
  HideMarkers(0);
  if (!interruptible) {
    m_bAccumulateDirty = accumulate;
    Repaint();
  }
  PostRefresh();
  return done;
}

int WinCanvas::RedrawLoop() {
  if (m_pendingKeys.empty()) return 1;
  const bool interruptible = IsRedrawInterruptible();
  MessageQueuePump* pump = CurrentMessageQueuePump();
  bool wasEnabled = true;
  const int32_t accumulate = m_bAccumulateDirty;
  if (!interruptible) {
    // No input may arrive while nothing hears it.
    if (pump) {
      wasEnabled = pump->IsMainWindowEnabled();
      pump->EnableMainWindow(false);
    }
    m_bAccumulateDirty = 0;
  }
  HideMarkers(1);
  int done = 1;
  // Keys queued by a handler during a view's drawing are drawn in the same
  // loop.
  while (!m_pendingKeys.empty() && done) {
    const uint64_t key = m_pendingKeys.back();
    m_pendingKeys.erase(std::remove(m_pendingKeys.begin(), m_pendingKeys.end(), key), m_pendingKeys.end());
    done = DrawView(key, interruptible ? 1 : 0);
  }
  m_pendingKeys.clear();
  HideMarkers(0);
  if (!interruptible) {
    m_bAccumulateDirty = accumulate;
    if (pump) pump->EnableMainWindow(wasEnabled);
  }
  PostRefresh();
  return done;
}
