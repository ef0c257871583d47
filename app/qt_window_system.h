#pragma once
// The window system under the program's windows: posted window messages
// become Qt events (delivered after the events queued before them), the
// idle pass runs whenever the event queue has run dry, and message boxes,
// the message bar and the status bar's progress are Qt widgets. Long work
// on the UI thread (an interruptible drawing) reaches the event queue
// through the window system's MessageQueuePump (platform/window_messages.h).
#include <memory>

class MainFrame;
class MessageQueuePump;
class QObject;
class QtKeyStateSource;

class QtWindowSystem {
 public:
  // Needs a QApplication. Installs the message delivery and the source of
  // the modifier keys held; `messageBoxes` also makes the program's
  // messages Qt widgets (tests keep theirs).
  explicit QtWindowSystem(bool messageBoxes);
  ~QtWindowSystem();
  QtWindowSystem(const QtWindowSystem&) = delete;
  QtWindowSystem& operator=(const QtWindowSystem&) = delete;

  // The frame whose idle pass runs when the queue is empty, and which shows
  // the message bar and the progress (null: none).
  void SetMainFrame(MainFrame* frame);
  // Runs one idle pass now (tests); true while more idle work waits.
  bool RunIdlePass();

 private:
  class Delivery;
  class Messages;
  std::unique_ptr<Delivery> m_delivery;
  std::unique_ptr<Messages> m_messages;
  MainFrame* m_frame = nullptr;
  std::unique_ptr<MessageQueuePump> m_pump;  // reads m_frame
  QObject* m_idleHook = nullptr;
  std::unique_ptr<QtKeyStateSource> m_keys;
};
