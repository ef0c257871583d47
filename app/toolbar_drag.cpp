/*
 * Decides who answers a tool bar's notification and runs the drag of a tool-bar button. Routing is
 * a lookup by command id and message in a fixed table. The drag is a small state machine:
 * OnDragStart captures the mouse and sets the mode, OnMouseMove updates the cursor, and
 * OnLeftButtonUp or Cancel finishes it. Whether a drag is running is asked of the host each time,
 * not stored here.
 */
#include "app/toolbar_drag.h"

#include "app/main_frame_bars.h"

namespace {

// Both bounds belong to the range. The three receivers answer one message each.
struct ToolbarNoticeRange {
  uint32_t first;
  uint32_t last;
  ToolbarNoticeReceiver select;  // 1030
  ToolbarNoticeReceiver edit;    // 1031
  ToolbarNoticeReceiver fill;    // 1032
};

// The first range that holds the id decides; the command table's ids come
// before the trigger bar's.
constexpr ToolbarNoticeRange kToolbarNoticeRanges[] = {
    {31000, 31099, ToolbarNoticeReceiver::kFrame, ToolbarNoticeReceiver::kIgnored, ToolbarNoticeReceiver::kFrame},
    {30800, 30899, ToolbarNoticeReceiver::kView, ToolbarNoticeReceiver::kIgnored, ToolbarNoticeReceiver::kView},
    {30900, 30999, ToolbarNoticeReceiver::kView, ToolbarNoticeReceiver::kView, ToolbarNoticeReceiver::kView},
    {31100, 31299, ToolbarNoticeReceiver::kView, ToolbarNoticeReceiver::kView, ToolbarNoticeReceiver::kView},
    {31300, 31399, ToolbarNoticeReceiver::kView, ToolbarNoticeReceiver::kView, ToolbarNoticeReceiver::kView},
    {31500, 32767, ToolbarNoticeReceiver::kView, ToolbarNoticeReceiver::kView, ToolbarNoticeReceiver::kView},
    {31400, 31499, ToolbarNoticeReceiver::kView, ToolbarNoticeReceiver::kView, ToolbarNoticeReceiver::kView},
};

}  // namespace

// An id outside the ranges, such as 30799, and an unknown message both give kNone. Id 31050 with
// an edit text gives kIgnored, with a selection kFrame.
ToolbarNoticeReceiver RouteToolbarNotice(uint32_t message, uint32_t id) {
  for (const ToolbarNoticeRange& range : kToolbarNoticeRanges) {
    if (id < range.first || id > range.last) continue;
    switch (message) {
      case kFrameMsgToolBarSelect:
        return range.select;
      case kFrameMsgToolBarEditText:
        return range.edit;
      case kFrameMsgToolBarFill:
        return range.fill;
      default:
        return ToolbarNoticeReceiver::kNone;
    }
  }
  return ToolbarNoticeReceiver::kNone;
}

int64_t ToolBarButtonDrag::OnDragStart(uint64_t bar, int64_t button) {
  const int barId = static_cast<int>(bar);
  const int buttonIndex = static_cast<int>(button);
  m_host.CaptureMouse();
  const int result = m_host.StartDrag(barId, buttonIndex);
  if (result == 1 || result == 2) {
    m_mode = result;
    if (result == 1) {
      m_host.SetCursor(ToolBarDragCursor::kMove);
      if (m_host.CustomiseDialogOpen()) m_host.ShowCustomiseCommand(m_host.ButtonCommand(barId, buttonIndex));
    } else {
      m_host.SetCursor(ToolBarDragCursor::kCopy);
    }
    // Remembered so that a mouse move reported without any real movement does not count as the
    // first step of the drag.
    m_host.CursorClientPosition(&m_pointX, &m_pointY);
    return 1;
  }
  // No drag: a click on a button still tells the open dialog its command.
  m_mode = 0;
  // The mouse was captured before the answer was known, so it has to be given back here.
  m_host.ReleaseMouse();
  if (m_host.CustomiseDialogOpen() && barId != 0) m_host.ShowCustomiseCommand(m_host.ButtonCommand(barId, buttonIndex));
  return 1;
}

bool ToolBarButtonDrag::OnMouseMove(int clientX, int clientY, int screenX, int screenY) {
  if (!m_host.Dragging()) return false;
  if (clientX == m_pointX && clientY == m_pointY) return false;
  m_pointX = clientX;
  m_pointY = clientY;
  const bool overDialog = m_host.CustomiseDialogOpen() && m_host.OnCustomiseDialog(screenX, screenY);
  const int result = m_host.MoveDrag(screenX, screenY, overDialog);
  // A copy keeps its cursor all the way.
  if (m_mode == 1) {
    m_host.SetCursor(result == 1   ? ToolBarDragCursor::kMove
                     : result == 2 ? ToolBarDragCursor::kRemove
                                   : ToolBarDragCursor::kStandard);
  }
  return true;
}

// m_ending covers the release of the mouse: the capture change it causes would otherwise reach
// Cancel through OnCaptureChanged.
bool ToolBarButtonDrag::OnLeftButtonUp() {
  if (!m_host.Dragging()) return false;
  m_host.EndDrag();
  m_ending = true;
  m_host.ReleaseMouse();
  m_ending = false;
  m_host.SetCursor(ToolBarDragCursor::kStandard);
  m_mode = 0;
  return true;
}

// Here the mouse is released while the host still reports a drag, so without m_ending the capture
// change would enter Cancel a second time before CancelDrag has run.
bool ToolBarButtonDrag::Cancel() {
  if (!m_host.Dragging()) return false;
  m_ending = true;
  m_host.ReleaseMouse();
  m_ending = false;
  m_host.CancelDrag();
  m_host.SetCursor(ToolBarDragCursor::kStandard);
  m_mode = 0;
  return true;
}
