#include "app/qt_window_system.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "app/qt_getter_input.h"
#include "app/qt_main_frame.h"
#include "app/qt_manager_toolbars.h"
#include "commands/toolbar_ui.h"
#include "platform/messages.h"
#include "platform/window_messages.h"

namespace {

const QEvent::Type kWindowMessageEvent = static_cast<QEvent::Type>(QEvent::User + 1);

struct WindowMessageEvent : QEvent {
  WindowMessageEvent(Window* w, uint32_t m, uint64_t wp, int64_t lp)
      : QEvent(kWindowMessageEvent), window(w), message(m), wParam(wp), lParam(lp) {}
  Window* window;
  uint32_t message;
  uint64_t wParam;
  int64_t lParam;
};

// Receives the posted messages and hands each to its window, if it still
// lives.
class MessagePump : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() != kWindowMessageEvent) return QObject::event(event);
    const auto* posted = static_cast<WindowMessageEvent*>(event);
    if (pending > 0) --pending;
    DeliverWindowMessage(posted->window, posted->message, posted->wParam, posted->lParam);
    return true;
  }
  // Posted messages not yet handed to their windows.
  int pending = 0;
};

// While work runs with progress, the user's input goes nowhere except ESC,
// which asks the work to stop.
class ProgressInputFilter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) cancelled = true;
        return true;
      case QEvent::KeyRelease:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::Shortcut:
      case QEvent::ShortcutOverride:
        return true;
      default:
        return QObject::eventFilter(watched, event);
    }
  }
  bool cancelled = false;
};

// What the drawings see of the queue: QCoreApplication::processEvents,
// at most once every kSliceMs (a drawing asks after every entity, and a
// pass over the queue costs more than most entities), with an event
// filter that counts the input handed on and notices a request to end.
class QueuePump : public QObject, public MessageQueuePump {
 public:
  explicit QueuePump(MainFrame** frame) : m_frame(frame) {
    // A new event loop starts with no request to end.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_quit = false; });
  }

  PumpOutcome PumpPending(bool (*stop)(void* context), void* context) override {
    // The request to end stays pending for the event loop; until it ends
    // the program, every pump reports it.
    if (m_quit) return PumpOutcome{true, 0};
    if (m_slice.isValid() && m_slice.elapsed() < kSliceMs) return PumpOutcome{};
    m_slice.start();
    const int inputBefore = m_input;
    if (m_depth++ == 0) qApp->installEventFilter(this);
    // Everything that waits now goes at once: Qt hands out no single
    // event, so the stop is asked once the pass is over.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (--m_depth == 0) qApp->removeEventFilter(this);
    (void)stop(context);  // the caller reads the stop again itself
    return PumpOutcome{m_quit, m_input - inputBefore};
  }

  void RunIdle() override {
    // Only the bars' states: the idle queue's work starts commands, which
    // must not run inside a drawing.
    if (*m_frame) (*m_frame)->UpdateCommandStates();
  }
  bool IsMainWindowEnabled() const override { return !*m_frame || (*m_frame)->isEnabled(); }
  void EnableMainWindow(bool enable) override {
    if (*m_frame) (*m_frame)->setEnabled(enable);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Quit:
        // QCoreApplication::quit sends it to the application, which then
        // tells the event loops to end: seen here, let through.
        if (watched == qApp) m_quit = true;
        break;
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
        // An input event reaches its window and then its widget: counted
        // once, at the widget.
        if (watched->isWidgetType()) ++m_input;
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // Often enough that a key is answered well within 50 ms.
  static constexpr qint64 kSliceMs = 8;

  MainFrame** m_frame;
  QElapsedTimer m_slice;  // since the last pass over the queue
  int m_depth = 0;        // passes under way (a handler may pump again)
  int m_input = 0;
  bool m_quit = false;
};

}  // namespace

class QtWindowSystem::Delivery : public WindowMessageDelivery {
 public:
  void Post(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) override {
    ++m_pump.pending;
    QCoreApplication::postEvent(&m_pump, new WindowMessageEvent(window, message, wParam, lParam));
  }
  bool HasPending() const { return m_pump.pending > 0; }

 private:
  MessagePump m_pump;
};

class QtWindowSystem::Messages : public MessageBackend {
 public:
  explicit Messages(QtWindowSystem& system) : m_system(system) {}

  int Box(BoxKind kind, BoxButtons buttons, const char* caption, const char* text, int defaultButton) override {
    QMessageBox box(Parent());
    box.setWindowTitle(FromProgramText(caption));
    box.setText(FromProgramText(text));
    switch (kind) {
      case BoxKind::Error:
      case BoxKind::Failure:
        box.setIcon(QMessageBox::Critical);
        break;
      case BoxKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
      case BoxKind::Question:
        box.setIcon(QMessageBox::Question);
        break;
      case BoxKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    }
    QMessageBox::StandardButton first = QMessageBox::Ok;
    QMessageBox::StandardButton second = QMessageBox::NoButton;
    if (buttons == BoxButtons::OkCancel) second = QMessageBox::Cancel;
    if (buttons == BoxButtons::YesNo) {
      first = QMessageBox::Yes;
      second = QMessageBox::No;
    }
    box.setStandardButtons(second == QMessageBox::NoButton ? first : (first | second));
    box.setDefaultButton(defaultButton == 2 && second != QMessageBox::NoButton ? second : first);
    switch (box.exec()) {
      case QMessageBox::Yes:
        return kIdYes;
      case QMessageBox::No:
        return kIdNo;
      case QMessageBox::Cancel:
        return kIdCancel;
      case QMessageBox::Ok:
        return kIdOk;
      default:
        // Closed without a button: the answer that changes nothing.
        return buttons == BoxButtons::YesNo ? kIdNo : (buttons == BoxButtons::OkCancel ? kIdCancel : kIdOk);
    }
  }

  // The failure list: each failure is a line of the message bar. A box per
  // failure would stop the work that reports it (a read reports many) until
  // someone answers it.
  void Fail(const char* text, int, int) override {
    if (m_system.m_frame) {
      m_system.m_frame->AppendMessageLine(text ? text : "");
      return;
    }
    // No message bar yet (start-up): the failure must still be seen.
    QMessageBox::warning(Parent(), QStringLiteral("Vamo3D"), FromProgramText(text));
  }

  void MessageBar(const char* line) override {
    if (m_system.m_frame) m_system.m_frame->AppendMessageLine(line);
  }

  void StatusText(const char* text) override {
    if (m_system.m_frame) m_system.m_frame->SetStatusText(text);
  }

  void ProgressStart(int start, int total) override {
    m_filter.cancelled = false;
    qApp->installEventFilter(&m_filter);
    if (m_system.m_frame) m_system.m_frame->ShowProgress(start, total);
    QCoreApplication::processEvents();
    m_shown.invalidate();
  }

  bool ProgressPosition(int position, int total) override {
    // The bar moves at most every kProgressIntervalMs (the first and the
    // last step always): a repaint of the bar recomposes the whole window,
    // the 3D view's picture with it, which costs more than most steps of
    // the work. ESC is heard at every step.
    const bool last = total > 0 && position >= total;
    if (last || !m_shown.isValid() || m_shown.elapsed() >= kProgressIntervalMs) {
      if (m_system.m_frame) m_system.m_frame->SetProgress(position, total);
      m_shown.start();
    }
    QCoreApplication::processEvents();
    return m_filter.cancelled;
  }

  void ProgressEnd() override {
    qApp->removeEventFilter(&m_filter);
    if (m_system.m_frame) m_system.m_frame->HideProgress();
  }

 private:
  QWidget* Parent() const { return m_system.m_frame; }

  // Often enough for the eye and for a key press to feel answered.
  static constexpr qint64 kProgressIntervalMs = 40;

  QtWindowSystem& m_system;
  ProgressInputFilter m_filter;
  QElapsedTimer m_shown;  // since the bar last repainted
};

QtWindowSystem::QtWindowSystem(bool messageBoxes)
    : m_delivery(std::make_unique<Delivery>()), m_pump(std::make_unique<QueuePump>(&m_frame)) {
  SetWindowMessageDelivery(m_delivery.get());
  SetMessageQueuePump(m_pump.get());
  m_keys = std::make_unique<QtKeyStateSource>();
  SetKeyStateSource(m_keys.get());
  // The getters place the cursor through the drawing's current view and
  // show their tooltips at it.
  InstallGetterInput(true);
  if (messageBoxes) {
    m_messages = std::make_unique<Messages>(*this);
    SetMessageBackend(m_messages.get());
  }
  // The idle pass: whenever the event loop is about to wait, the frame's
  // idle step runs; while it has more to do, a zero timer wakes the loop
  // again, so that one queued record goes per pass and events in between
  // are handled first.
  m_idleHook = new QObject;
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, m_idleHook, [this] {
      // Idle means the posted messages are all handled: a command's steps
      // run to their end before a queued command starts another.
      if (m_delivery->HasPending()) return;
      if (RunIdlePass()) QTimer::singleShot(0, m_idleHook, [] {});
    });
  }
}

QtWindowSystem::~QtWindowSystem() {
  delete m_idleHook;
  if (m_messages) SetMessageBackend(nullptr);
  if (CurrentMessageQueuePump() == m_pump.get()) SetMessageQueuePump(nullptr);
  SetWindowMessageDelivery(nullptr);
  InstallGetterInput(false);
  SetKeyStateSource(nullptr);
}

void QtWindowSystem::SetMainFrame(MainFrame* frame) { m_frame = frame; }

bool QtWindowSystem::RunIdlePass() { return m_frame && m_frame->OnIdle(); }
