#include "platform/window_messages.h"

namespace {
std::vector<WindowMessageRecord> g_messages;
}  // namespace

int PostWindowMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) {
  if (!window) return 0;
  g_messages.push_back({window, message, wParam, lParam, false});
  return 1;
}

int64_t SendWindowMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) {
  if (!window) return 0;
  g_messages.push_back({window, message, wParam, lParam, true});
  return 0;
}

const std::vector<WindowMessageRecord>& RecordedWindowMessages() { return g_messages; }

void ResetWindowMessages() {
  g_messages.clear();
  g_messages.shrink_to_fit();
}
