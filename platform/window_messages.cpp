/*
 * Routes messages according to a registry that Window's constructor and destructor keep. For a
 * live window a post goes to the installed delivery and a send calls the handler directly; other
 * messages with a non-null target join one shared record. The registry, record, delivery and pump
 * are plain globals without locking.
 */
#include "platform/window_messages.h"

#include <unordered_set>

namespace {
std::vector<WindowMessageRecord> g_messages;
WindowMessageDelivery* g_delivery = nullptr;
MessageQueuePump* g_pump = nullptr;

// The windows alive now. A pointer is only compared, never followed, until
// it is found here, so a stale or made-up pointer is harmless.
std::unordered_set<const Window*>& LiveWindows() {
  // Created on first use, so a Window constructed during static initialisation finds it ready.
  static std::unordered_set<const Window*> windows;
  return windows;
}
}  // namespace

Window::Window() { LiveWindows().insert(this); }

Window::~Window() { LiveWindows().erase(this); }

bool IsLiveWindow(const Window* window) { return window && LiveWindows().count(window) != 0; }

void SetWindowMessageDelivery(WindowMessageDelivery* delivery) { g_delivery = delivery; }

int PostWindowMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) {
  if (!window) return 0;
  if (g_delivery && IsLiveWindow(window)) {
    g_delivery->Post(window, message, wParam, lParam);
    return 1;
  }
  // A live window's post also lands here while no delivery is installed, and still answers 1.
  g_messages.push_back({window, message, wParam, lParam, false});
  return 1;
}

int64_t SendWindowMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) {
  if (!window) return 0;
  if (IsLiveWindow(window)) return window->HandleWindowMessage(message, wParam, lParam);
  g_messages.push_back({window, message, wParam, lParam, true});
  return 0;
}

void DeliverWindowMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) {
  // The window may have been destroyed while the message was queued.
  if (IsLiveWindow(window)) window->HandleWindowMessage(message, wParam, lParam);
}

const std::vector<WindowMessageRecord>& RecordedWindowMessages() { return g_messages; }

void ResetWindowMessages() {
  g_messages.clear();
  g_messages.shrink_to_fit();
}

void SetMessageQueuePump(MessageQueuePump* pump) { g_pump = pump; }

MessageQueuePump* CurrentMessageQueuePump() { return g_pump; }
