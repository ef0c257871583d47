#pragma once
// Window messages between the program's own windows (frames, views, the 3D
// window). Until the headless window system delivers them, every message is
// only recorded, in the order it was posted or sent; tests read the record.
#include <cstdint>
#include <vector>

// A window of the program (defined by the window system).
class Window;

// First message number of the program's own messages.
constexpr uint32_t kWmUser = 0x0400;

struct WindowMessageRecord {
  Window* window;
  uint32_t message;
  uint64_t wParam;
  int64_t lParam;
  bool sent;  // true: sent (delivered at once), false: posted to the queue
};

// Queues the message for the window. 1 when queued, 0 for a null window
// (nothing is recorded then).
int PostWindowMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam);
// Delivers the message at once and answers the window's result; 0 for a
// null window (nothing recorded) and, while no window handles messages,
// for every window.
int64_t SendWindowMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam);

// Every message posted or sent since the last reset, oldest first.
const std::vector<WindowMessageRecord>& RecordedWindowMessages();
// Forgets the record (process reset).
void ResetWindowMessages();
