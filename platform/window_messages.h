#pragma once
// Window messages between the program's own windows (frames, views, the 3D
// window), numbered and shaped as the system defines them (message, wParam,
// lParam). A window of the program derives from Window and handles the
// messages it is sent or posted. Posted messages go through the delivery the
// window system installs (its event queue, so they arrive after the events
// already queued); a message for a window that no longer exists is dropped.
// Without a window system, or for a pointer that is no live Window (a
// stand-in of a test), every message is only recorded, in the order it was
// posted or sent; tests read the record.
#include <cstdint>
#include <vector>

// Message numbers as the system defines them: a window is asked to close,
// a command id (wParam) reaches a window; the program's own messages start
// at kWmUser.
constexpr uint32_t kWmDestroy = 0x0002;
constexpr uint32_t kWmClose = 0x0010;
constexpr uint32_t kWmCommand = 0x0111;
constexpr uint32_t kWmUser = 0x0400;
// The render request a drawing's frame takes from its commands (code in
// wParam, data in lParam).
constexpr uint32_t kWmRenderRequest = 0x413;

// A window of the program. Constructing one makes it live for the message
// functions below; destroying it ends that before its members go.
class Window {
 public:
  Window();
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Handles a message; the answer is the result of a sent message (ignored
  // for a posted one).
  virtual int64_t HandleWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam) = 0;
};

// True while `window` points at a constructed, not yet destroyed Window.
bool IsLiveWindow(const Window* window);

// How posted messages reach their windows: the window system's queue.
class WindowMessageDelivery {
 public:
  virtual ~WindowMessageDelivery() = default;
  // Queues the message; the queue later hands it to DeliverWindowMessage.
  virtual void Post(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) = 0;
};

// Installs the delivery of the window system (null: none, messages are only
// recorded). Not owned; it must stay until it is uninstalled.
void SetWindowMessageDelivery(WindowMessageDelivery* delivery);

struct WindowMessageRecord {
  Window* window;
  uint32_t message;
  uint64_t wParam;
  int64_t lParam;
  bool sent;  // true: sent (delivered at once), false: posted to the queue
};

// Queues the message for the window. 1 when queued (or recorded), 0 for a
// null window.
int PostWindowMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam);
// Delivers the message at once and answers the window's result; 0 for a
// null window and for a pointer that is no live Window (the message is
// recorded then).
int64_t SendWindowMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam);
// The queue's end of a posted message: hands it to the window when that
// still lives, else drops it.
void DeliverWindowMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam);

// Every message recorded since the last reset, oldest first.
const std::vector<WindowMessageRecord>& RecordedWindowMessages();
// Forgets the record (process reset).
void ResetWindowMessages();

// What a long piece of work on the UI thread (an interruptible drawing, a
// slow rubber pass) sees of the thread's queue: it hands on what is
// waiting, as the event loop would (input included), so that the program
// stays alive and a handler may ask the work to stop.
struct PumpOutcome {
  bool quit = false;     // the program was asked to end; the request stays
                         // pending for the event loop
  int inputHandled = 0;  // keyboard and mouse messages handed on
};

class MessageQueuePump {
 public:
  virtual ~MessageQueuePump() = default;
  // Hands on the messages and events waiting now, asking `stop(context)`
  // after each one it can tell apart; stops early when that answers true
  // or when the program is asked to end.
  virtual PumpOutcome PumpPending(bool (*stop)(void* context), void* context) = 0;
  // The application's idle processing, once (after input was handled).
  virtual void RunIdle() = 0;
  // The main window's enabled state (work that must not be interrupted
  // disables it meanwhile).
  virtual bool IsMainWindowEnabled() const = 0;
  virtual void EnableMainWindow(bool enable) = 0;
};

// Installs the window system's pump (null: none; work then never sees the
// queue). Not owned; it must stay until it is uninstalled.
void SetMessageQueuePump(MessageQueuePump* pump);
// The pump installed, or null.
MessageQueuePump* CurrentMessageQueuePump();
