/*
 * Delivers deferred window messages and edit texts during idle time and decides when a hover tip
 * appears. Work enters through HandleFrameMessage or the two Queue methods; OnIdleStep hands it
 * out, messages before texts, and reaches the frame and status upkeep only once both queues are
 * empty. That upkeep also starts the hover timer, OnTimer turns a resting cursor into a tip, and
 * OnCursorMoved resets both. These three share m_hoverTimerRunning and m_hoverShown, which must
 * change together with the real timer and tip.
 */
#include "app/idle_queue.h"

#include <new>
#include <utility>

#include "app/document_list.h"
#include "platform/window_messages.h"

void FrameWindowSystem::PostMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) {
  PostWindowMessage(window, message, wParam, lParam);
}

void FrameWindowSystem::SendCommand(Window* window, uint64_t commandId) {
  SendWindowMessage(window, kWmCommand, commandId, 0);
}

std::string FrameWindowSystem::ClassName(Window*) { return {}; }
void FrameWindowSystem::SelectAllAndReplace(Window*, const std::string&) {}
void FrameWindowSystem::SetText(Window*, const std::string&) {}
bool FrameWindowSystem::ParentIsComboBox(Window*) { return false; }
void FrameWindowSystem::TellComboEditChanged(Window*) {}
bool FrameWindowSystem::InContextHelpMode() { return false; }
bool FrameWindowSystem::CustomizeDialogOpen() { return false; }
void FrameWindowSystem::CustomizeDialogFirstIdle() {}
bool FrameWindowSystem::FrameEnabled() { return true; }
bool FrameWindowSystem::FocusInMiniFrame() { return false; }
void FrameWindowSystem::FocusToFrame() {}
void FrameWindowSystem::UpdateChildFrameButtons() {}
void FrameWindowSystem::ActiveViewIdleUpdate() {}
void FrameWindowSystem::SetHoverTimer(int) {}
void FrameWindowSystem::KillHoverTimer() {}
void FrameWindowSystem::HideHoverTip() {}
bool FrameWindowSystem::CursorPosition(ScreenPoint*) { return false; }
Window* FrameWindowSystem::ViewAt(ScreenPoint) { return nullptr; }
// The leading :: selects the free function; without it the member would call itself endlessly.
bool FrameWindowSystem::AnyDocumentDrawing() { return ::AnyDocumentDrawing(); }
void FrameWindowSystem::PlayStatusAnimation() {}
void FrameWindowSystem::StopStatusAnimation() {}
bool FrameWindowSystem::MessageBarShown() { return false; }
void FrameWindowSystem::SetMessageBarAnimation() {}

MainFrameIdleQueue::MainFrameIdleQueue(FrameWindowSystem& windows) : m_windows(windows) {}

void MainFrameIdleQueue::QueuePostedMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) {
  try {
    m_posted.push_back({window, message, wParam, lParam});
  } catch (const std::bad_alloc&) {
    // A lost deferred message is preferable to failing the handler that
    // queued it; nothing is reported.
  }
}

void MainFrameIdleQueue::QueueEditText(Window* window, const std::string& text) {
  try {
    m_texts.push_back({window, text});
  } catch (const std::bad_alloc&) {
  }
}

bool MainFrameIdleQueue::HandleFrameMessage(uint32_t message, uint64_t wParam, int64_t lParam, int64_t* result) {
  Window* window = reinterpret_cast<Window*>(static_cast<uintptr_t>(wParam));
  switch (message) {
    case kFrameMsgIdleStep:
      OnIdleStep();
      break;
    // The id moves from lParam to the wParam of the queued command: lParam 30825 becomes
    // kWmCommand with wParam 30825 and lParam 0.
    case kFrameMsgQueueCommand:
      QueuePostedMessage(window, kWmCommand, static_cast<uint64_t>(lParam), 0);
      break;
    case kFrameMsgDeferEditText: {
      // A null text clears the window's text.
      const char* text = reinterpret_cast<const char*>(static_cast<intptr_t>(lParam));
      // Building the string can itself run out of memory, before QueueEditText's own handler is
      // entered, hence this second one. The message still counts as handled.
      try {
        QueueEditText(window, text ? std::string(text) : std::string());
      } catch (const std::bad_alloc&) {
      }
      break;
    }
    default:
      return false;
  }
  if (result) *result = 0;
  return true;
}

void MainFrameIdleQueue::DeliverText(const EditText& item) {
  if (m_windows.ClassName(item.window) == "Edit") {
    m_windows.SelectAllAndReplace(item.window, item.text);
  } else {
    m_windows.SetText(item.window, item.text);
  }
  // Asked last, so that the combo box hears of the change when the new text is already in place.
  if (m_windows.ParentIsComboBox(item.window)) m_windows.TellComboEditChanged(item.window);
}

void MainFrameIdleQueue::OnIdleStep() {
  // Nothing leaves the queues in help mode; the items wait in their order.
  if (m_windows.InContextHelpMode()) return;

  // With two messages and one text queued, steps one and two post, step three sets the text and
  // step four does the upkeep.
  if (!m_posted.empty()) {
    // Taken off the queue before posting, so that a window system that
    // delivers at once and queues again from the handler sees a consistent
    // queue.
    const PostedMessage item = m_posted.front();
    m_posted.pop_front();
    m_windows.PostMessage(item.window, item.message, item.wParam, item.lParam);
    return;
  }

  if (!m_texts.empty()) {
    const EditText item = std::move(m_texts.front());
    m_texts.pop_front();
    DeliverText(item);
    return;
  }

  if (m_windows.CustomizeDialogOpen()) {
    m_windows.CustomizeDialogFirstIdle();
  } else if (m_windows.FrameEnabled()) {
    if (m_windows.FocusInMiniFrame()) m_windows.FocusToFrame();
    m_windows.UpdateChildFrameButtons();
    m_windows.ActiveViewIdleUpdate();
    // A delay of 0 switches hovering off. A timer that ended without a tip is started again here
    // at a later step.
    if (!m_hoverTimerRunning && !m_hoverShown && m_hoverDelay != 0) {
      m_windows.SetHoverTimer(m_hoverDelay);
      m_hoverTimerRunning = true;
    }
  }

  if (m_windows.AnyDocumentDrawing()) {
    m_windows.PlayStatusAnimation();
  } else {
    m_windows.StopStatusAnimation();
  }
  if (m_windows.MessageBarShown()) m_windows.SetMessageBarAnimation();
}

bool MainFrameIdleQueue::OnTimer(unsigned timerId) {
  if (timerId != kHoverTimerId) return false;
  if (m_hoverShown) return true;
  // Killed at its first tick, so each start gives at most one attempt.
  m_windows.KillHoverTimer();
  m_hoverTimerRunning = false;
  ScreenPoint now;
  // A cursor last reported at (120,80) but now at (121,80) has not rested, so no tip is shown.
  if (!m_windows.CursorPosition(&now) || !(now == m_lastCursor)) return true;
  Window* view = m_windows.ViewAt(now);
  if (!view) return true;
  // Set before sending, so that an idle step run from within the command's handler starts no
  // second timer.
  m_hoverShown = true;
  m_windows.SendCommand(view, kCmdShowHoverInfo);
  return true;
}

void MainFrameIdleQueue::OnCursorMoved(ScreenPoint point) {
  // A repeated report of the same position must not cancel the running hover.
  if (point == m_lastCursor) return;
  if (m_hoverTimerRunning) {
    m_windows.KillHoverTimer();
    m_hoverTimerRunning = false;
  }
  if (m_hoverShown) {
    m_windows.HideHoverTip();
    m_hoverShown = false;
  }
  m_lastCursor = point;
}
